// Player movement: the call record, the per-player state kept between
// commands, the per-step locals and the movement's sub-steps.
//
// Server and client run this code on the same input and must reach the same
// player state, so every step computes in kext_t and rounds to float at the
// points where a value is stored. The movement is not re-entrant: `pm` and
// `pml` are module-wide and belong to the step being run.
#pragma once

#include "host_records.h"
#include "bg_pmove_support.h"

#include "k_ext.h"

struct bg_character_s;

#define MAXTOUCH 32

// pm_flags
#define PMF_CROUCHED          0x0001
#define PMF_JUMP_LATCHED      0x0002
#define PMF_ON_LADDER         0x0004
#define PMF_JUMPED_BACKWARD   0x0008
#define PMF_MOVING_BACKWARD   0x0010
#define PMF_LAND_TIMER        0x0020
#define PMF_KNOCKBACK_TIMER   0x0040
#define PMF_WATERJUMP_TIMER   0x0100
#define PMF_SPAWN_ATTACK_HOLD 0x0200
#define PMF_DEAD_FLAILING     0x0800
#define PMF_VIEW_HELD         0x4000
#define PMF_REVIVE_HOLD       0x8000
#define PMF_ALL_TIMERS                                                                             \
    (PMF_LAND_TIMER | PMF_KNOCKBACK_TIMER | PMF_WATERJUMP_TIMER | PMF_REVIVE_HOLD)

// usercmd_t buttons and wbuttons
#define BUTTON_ATTACK     0x01
#define BUTTON_TALK       0x02
#define BUTTON_FREELOOK   0x04
#define BUTTON_WALKING    0x10
#define BUTTON_SPRINT     0x20
#define WBUTTON_LEANLEFT  0x10
#define WBUTTON_LEANRIGHT 0x20
#define WBUTTON_PRONE     0x80

// stats[STAT_VKR_FLAGS] bits used by the movement
#define VKRF_STEEP_LANDING  0x0004
#define VKRF_HELD_STILL     0x0010
#define VKRF_LEDGE_IN_REACH 0x0020
#define VKRF_LEDGE_TOO_LOW  0x0040
#define VKRF_CLIMBING       0x0080
#define VKRF_LARGE_BOX      0x0200
#define VKRF_BOT            0x0800

// persistant[14]: the player's option bits
#define PERS_VKR_OPTIONS     14
#define VKR_OPT_TOGGLECROUCH 0x04
#define VKR_OPT_TOGGLEAIMING 0x08
#define VKR_OPT_FREEAIM      0x10

// stats[STAT_XP]: the aim and latch word
#define VKRXP_SILENT         0x0002
#define VKRXP_MOVE_ANIM      0x0020
#define VKRXP_FENCE          0x0080
#define VKRXP_CROUCH_TOGGLED 0x0200
#define VKRXP_CROUCH_HELD    0x0400

// contents and surface bits the movement reads
#define CONTENTS_SOLID      0x00000001
#define CONTENTS_LAVA       0x00000008
#define CONTENTS_SLIME      0x00000010
#define CONTENTS_WATER      0x00000020
#define MASK_WATER          (CONTENTS_WATER | CONTENTS_LAVA | CONTENTS_SLIME)
#define CONTENTS_RESTRICT_3 0x00000400
#define CONTENTS_RESTRICT_2 0x00000800
#define CONTENTS_RESTRICT_1 0x00001000
#define CONTENTS_BODY       0x02000000
#define CONTENTS_CORPSE     0x04000000
#define SURF_NODAMAGE       0x00000001
#define SURF_SLICK          0x00000002
#define SURF_LADDER         0x00000008
#define SURF_OWN_FOOTSTEP   0x00002000
#define SURF_NOT_CLIMBABLE  0x00040000
#define MASK_LEAN           0x02010001

#define MIN_WALK_NORMAL 0.7
#define STEPSIZE        18
#define OVERCLIP        1.001f

typedef void (*pmTrace_t)(trace_t* results, const vec3_t start, const vec3_t mins,
                          const vec3_t maxs, const vec3_t end, int passEntityNum, int contentMask);
typedef int (*pmPointContents_t)(const vec3_t point, int passEntityNum);

// Per-player movement state kept between commands (all 32-bit fields).
typedef struct
{
    kboolean bAutoReload;
    int jumpTime;
    int weapAnimTimer;
    int silencedSideArm;
    int sprintTime;
    int airleft;
    float varc;
    float harc;
    vec3_t centerangles;
    int dtmove;
    int dodgeTime;
    int proneTime;
    int proneGroundTime;
    float proneLegsOffset;
    vec3_t mountedWeaponAngles;
    int weapRecoilTime;
    int weapRecoilDuration;
    float weapRecoilYaw;
    float weapRecoilPitch;
    int lastRecoilDeltaTime;
    kboolean releasedFire;
    vec3_t vkrShotAngles;
    float vkrFreelookRecoil[2];
    int vkrReloadWeapon;
    int vkrReloadRequestedAt;
    int thrownFuse; // the cook time a throw of this command took along (the server's fuse)
} pmoveExt_t;

// The call record of one command.
typedef struct pmove_s
{
    playerState_t* ps;
    pmoveExt_t* pmext;
    struct bg_character_s* character;
    usercmd_t cmd;
    usercmd_t oldcmd;
    int tracemask;
    int debugLevel;
    kboolean noFootsteps;
    kboolean noWeapClips;
    kboolean gauntletHit;
    int gametype;
    int ltChargeTime;
    int soldierChargeTime;
    int engineerChargeTime;
    int medicChargeTime;
    int covertopsChargeTime;
    int numtouch;
    int touchents[MAXTOUCH];
    vec3_t mins;
    vec3_t maxs;
    int watertype;
    int waterlevel;
    float xyspeed;
    int* skill;
#if defined(BUILD_SERVER)
    kboolean leadership;
#endif
    int pmove_fixed;
    int pmove_msec;
    pmTrace_t trace;
    pmPointContents_t pointcontents;
#if defined(BUILD_SERVER)
    kboolean vkrBotFreeClimb;
#endif
} pmove_t;

// The locals of one step, zeroed at its start.
typedef struct
{
    vec3_t forward, right, up;
    float frametime;
    int msec;
    kboolean walking;
    kboolean groundPlane;
    trace_t groundTrace;
    float impactSpeed;
    vec3_t previous_origin;
    vec3_t previous_velocity;
    int previous_waterlevel;
    kboolean ladder;
    int vkrContentRestriction;
    kboolean vkrGroundExtension;
    int vkrLadderSurfaceFlags;
} pml_t;

// Input of the speed rule outside a movement step (bot speed prediction).
typedef struct
{
    int forward, right, up;
    int commandButtons;
    int moveButtons;
    int speed;
    int ducked;
    int ladder;
    int sprintTime;
    int noclip;
    int tactical;
    int weaponWeight;
    int carriedWeight;
    int gametype;
    int movespeed;
    float lean;
    float runScale;
    float sprintScale;
    float crouchScale;
} vkr_moveScale_t;

extern pmove_t* pm;
extern pml_t pml;
extern int c_pmove;

extern const float pm_stopspeed, pm_accelerate, pm_airaccelerate, pm_wateraccelerate;
extern const float pm_slagaccelerate, pm_flyaccelerate, pm_friction, pm_waterfriction;
extern const float pm_slagfriction, pm_ladderfriction, pm_spectatorfriction, pm_flightfriction;
extern const float pm_VC100friction, pm_waterSwimScale, pm_waterWadeScale, pm_slagSwimScale;
extern const float pm_slagWadeScale, pm_proneSpeedScale;
extern const vec3_t playerlegsProneMins;
extern const vec3_t playerlegsProneMaxs;

// driver
int Pmove(pmove_t* pmove);
void PmoveSingle(pmove_t* pmove);

// view angles, free look, lean
void PM_UpdateViewAngles(playerState_t* ps, pmoveExt_t* pmext, usercmd_t* cmd, pmTrace_t trace);
void PM_VKRUpdateViewAngles(playerState_t* ps, pmoveExt_t* pmext, usercmd_t* cmd, pmTrace_t trace);
void PM_VKRProneView(playerState_t* ps, pmoveExt_t* pmext, usercmd_t* cmd, float oldYaw);
void PM_UpdateLean(playerState_t* ps, usercmd_t* cmd, pmove_t* tpm);

// ground, water level, stance, legs
void PM_SetWaterLevel(void);
void PM_CheckDuck(void);
void PM_GroundTrace(void);
int PM_FootstepForSurface(void);
// the prone legs box, grown with a large player box; returns the growth factor
kext_t PM_ProneLegsBox(const playerState_t* ps, vec3_t mins, vec3_t maxs);
void PM_TraceLegs(trace_t* trace, float* legsOffset, const vec3_t start, const vec3_t end,
                  const trace_t* bodytrace, const vec3_t viewangles, pmTrace_t tracefunc,
                  int ignoreent, int tracemask);
void PM_TraceAllLegs(trace_t* trace, float* legsOffset, const vec3_t start, const vec3_t end);
void PM_TraceAll(trace_t* trace, const vec3_t start, const vec3_t end);

// speed, friction, stamina
kext_t PM_CmdScale(const usercmd_t* cmd);
float VKR_PM_CmdScale(const vkr_moveScale_t* s);
void PM_Friction(void);
void PM_Sprint(void);
void PM_SetMovementDir(void);

// moves
void PM_AccelerateHeld(const vec3_t wishdir, float wishspeed, float accelerate);
void PM_WalkMove(void);
void PM_AirMove(void);
void PM_WaterMove(void);
void PM_LadderMove(void);
void PM_CheckLadderMove(void);
kboolean PM_ClimbSlideMove(int unused, const vec3_t normal, kboolean wasClimbing);

// slide and step
void PM_ClipVelocity(const vec3_t in, const vec3_t normal, vec3_t out, float overbounce);
void PM_AddTouchEnt(int entityNum);
kboolean PM_SlideMove(kboolean gravity);
void PM_StepSlideMove(kboolean gravity);
kboolean PM_SlideMoveProne(kboolean gravity);
kboolean PM_ProneLegProbeNative(const vec3_t bodyEnd, kboolean advance, const vec3_t legsMins,
                                const vec3_t legsMaxs, float scale);
void PM_StepSlideMoveProne(kboolean gravity);

// small shared helpers of the movement files
void PM_DropTimers(void);
void PM_WaterJumpMove(void);
