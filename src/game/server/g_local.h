// The server module's own records and the functions its files share.
#pragma once

#include <cstddef>

#include "bg_animation.h"
#include "bg_characters.h"
#include "bg_items.h"
#include "bg_playerstate.h"
#include "bg_pmove.h"
#include "bg_public.h"
#include "bg_shared_misc.h"
#include "bg_speakers.h"
#include "bg_splines.h"
#include "bg_tracemap.h"
#include "bg_trajectory.h"
#include "bg_weapon_anims.h"
#include "g_print.h"
#include "g_syscalls.h"
#include "k_math.h"
#include "k_shared.h"

// the game types
typedef enum
{
    // The numbers are written out because the g_gametype cvar holds them as text:
    // G_LatchSupportedGametype sets "5" and "2" directly. GT_MAX_GAME_TYPE is one past the last
    // type and works as a bound, not as a type.
    GT_SINGLE_PLAYER = 0,
    GT_COOP = 1,
    GT_KORV = 2,
    GT_KORV_STOPWATCH = 3,
    GT_KORV_CAMPAIGN = 4,
    GT_KORV_LMS = 5,
    GT_VKR_RESERVED = 6,
    GT_VKR_BODYCOUNT = 7,
    GT_MAX_GAME_TYPE = 8
} gametype_t;

#define GAME_VERSION_TEXT  "VKR2 1.0.4"
#define GAME_BUILD_DATE    "Nov  8 2026"
// G_CheckClientPackage compares the manifest's contents with this text. The version also stands in
// GAME_VERSION_TEXT, in the manifest's path and in both error messages, so a new version has to
// change them together.
#define CLIENT_PACKAGE_VER "1.0.4"
#define CLIENT_MANIFEST    "vkr2/1.0.4/client.manifest"

#define FRAMETIME 100

// entity numbers
#define MAX_SERVER_ENTITIES    4096
// Server-only entities are numbered from where the g_entities indices end, so a single int can
// name either kind: below this value it is an index into g_entities, from here on a server entity.
#define SERVER_ENTITY_BASE     MAX_GENTITIES
// Bounds for one entity of the map text: 64 key and value pairs, whose characters together,
// terminators included, have to fit in the 2048 bytes of level.spawnVarChars.
#define MAX_SPAWN_VARS         64
#define MAX_SPAWN_VARS_CHARS   2048
#define BODY_QUEUE_SIZE        32
#define MAX_BRUSHMODELS        128
#define MAX_FIRETEAMS          12
#define MAX_LIMBO_CAMS         32
#define MAX_DEBRISCHUNKS       256
#define MAX_MULTI_SPAWNTARGETS 16
#define MAX_MVCLIENTS          16
#define MAX_COMPLAINTIPS       5
#define NUM_CLIENT_MARKERS     10

// host server flags
#define SVF_NOCLIENT     0x00000001
#define SVF_BOT          0x00000008
#define SVF_BROADCAST    0x00000020
#define SVF_SINGLECLIENT 0x00000800

// content bit of triggers
#define CONTENTS_TRIGGER 0x40000000

// trace surface flags: a sky surface, a surface that takes no impact
#define SURF_SKY_BIT      0x00000004
#define SURF_NOIMPACT_BIT 0x00000010

// entity flag set mirrored into EFL_NODRAW
#define FL_NODRAW 0x01000000

// entity flags (ent->flags)
#define FL_GODMODE      0x00000010
#define FL_NOTARGET     0x00000020
#define FL_TEAMSLAVE    0x00000400 // a member of an entity team, not its master
#define FL_DROPPED_ITEM 0x00001000
#define FL_NOFATIGUE    0x00010000

// entity-state flags only the server sets
#define EFL_READY          0x00000008
#define EFL_CONNECTION_BAD 0x00000400
#define EFL_VOTED          0x00004000
#define EFL_FROZEN         0x00200000 // commands emptied; set while viewing a camera

// ps.pm_flags bits of following and limbo
#define PMF_FOLLOW 0x1000
#define PMF_LIMBO  0x4000

// stats[STAT_VKR_FLAGS] roles and stats[STAT_XP] carrier bit
#define VKRF_VIP     0x0100
#define VKRF_HOSTAGE 0x0400
#define VKRXP_BOMB   0x0100

// The brackets keep the minus sign with the number when the macro stands inside a larger
// expression.
#define GIB_HEALTH (-175)

// host cvar flags
#define CVAR_ARCHIVE    1
#define CVAR_USERINFO   2
#define CVAR_SERVERINFO 4
#define CVAR_INIT       16
#define CVAR_LATCH      32
#define CVAR_ROM        64

// configuration strings
#define CS_MUSIC              2
#define CS_MESSAGE            3
#define CS_MOTD               4
#define CS_WARMUP             5
#define CS_GAME_VERSION       10
#define CS_LEVEL_START_TIME   11
#define CS_MULTI_INFO         13
#define CS_MULTI_MAPWINNER    14
#define CS_GLOBALFOGVARS      18
#define CS_AXIS_WINS          23
#define CS_ALLIED_WINS        24
#define CS_SCRIPT_MOVER_NAMES 28
#define CS_SERVERTOGGLES      32
#define CS_CHARGETIMES        38
#define CS_FILTERCAMS         39
// From here on most entries are the first slot of a range, and a range's size fixes the next base:
// 64 + 256 models = 320 for sounds, 320 + 256 = 576 for shaders, 576 + 32 = 608 for the shader
// state, 609 + 64 skins = 673 for characters. Raising a maximum without moving the bases after it
// would make two ranges share slots.
#define CS_MODELS             64
#define CS_SOUNDS             320
#define CS_SHADERS            576
#define CS_SHADERSTATE        608
#define CS_SKINS              609
#define CS_CHARACTERS         673
#define CS_PLAYERS            689
// Holds MAX_MULTI_SPAWNTARGETS strings, slots 753 to 768. G_InitGame empties each of them so that
// no target of the last map is left behind.
#define CS_MULTI_SPAWNTARGETS 753
#define CS_TAGCONNECTS        829
#define CS_STRINGS            911
#define MAX_MODELS            256
#define MAX_SOUNDS            256
#define MAX_CS_SHADERS        32
#define MAX_CS_SKINS          64
#define MAX_TAGCONNECTS       64
#define MAX_CSSTRINGS         32
// Not a range of slots: the remaps are joined into the single string at CS_SHADERSTATE, so their
// combined length matters as well as their number.
#define MAX_SHADER_REMAPS     128

// entity activity states
typedef enum
{
    // STATE_DEFAULT is 0, so an entity cleared with memset starts in the ordinary state without
    // being set.
    STATE_DEFAULT = 0,
    STATE_INVISIBLE = 1,
    STATE_UNDERCONSTRUCTION = 2,
    STATE_DYNAMITED = 3,
    STATE_INACTIVE = 4,
    STATE_LOCKED = 5
} entState_t;

typedef enum
{
    // Numbered from 0 in this order, so a zeroed entity rests at its first position. The names
    // with TO are the moves between two rests, and the ROTATE values repeat the two-position set
    // for movers that turn.
    MOVER_POS1,
    MOVER_POS2,
    MOVER_POS3,
    MOVER_1TO2,
    MOVER_2TO1,
    MOVER_2TO3,
    MOVER_3TO2,
    MOVER_POS1ROTATE,
    MOVER_POS2ROTATE,
    MOVER_1TO2ROTATE,
    MOVER_2TO1ROTATE
} moverState_t;

typedef enum
{
    PM_DYNAMITE,
    PM_CONSTRUCTION,
    PM_MINES,
    PM_DEATH,
    PM_MESSAGE,
    PM_OBJECTIVE,
    PM_DESTRUCTION,
    PM_TEAM
} popupMessageType_t;

typedef struct gentity_s gentity_t;
typedef struct gclient_s gclient_t;

// The server's events for a player himself wait here while his external event still shows
// an earlier one: it carries one at a time, each through two frames' snapshots.
typedef struct
{
    // A queue in two parallel arrays: eventParms[i] belongs to events[i], and entries below count
    // are in use. Moving or dropping an entry has to treat both arrays alike, and count must not
    // pass MAX_PS_EVENTS.
    int events[MAX_PS_EVENTS];
    int eventParms[MAX_PS_EVENTS];
    int count;
    int externalEventFrames; // frame ends the external event has been through
} waitingEvents_t;
typedef struct g_serverEntity_s g_serverEntity_t;

typedef struct
{
    // How far one entity has got in its script. It is kept by value inside the entity, apart from
    // the parsed events in scriptEvents, so clearing the entity also clears its progress.
    int scriptStackHead;
    int scriptStackChangeTime;
    int scriptEventIndex;
    int scriptId;
    int scriptFlags;
    int actionEndTime;
    char* animatingParams;
} g_script_status_t;

typedef struct g_script_event_s g_script_event_t;

typedef struct
{
    float chargebarreq;
    float constructxpbonus;
    float destructxpbonus;
    int health;
    int weaponclass;
    int duration;
} g_constructible_stats_t;

struct gentity_s
{
    // The host gets the array's address and the entity size through trap_LocateGameData and reads
    // these two members at their fixed places. They have to stay first and in this order; members
    // after them are private to the module and may move.
    entityState_t s;  // host layout, first
    entityShared_t r; // host layout, second

    // Set by G_InitEntityArrays for the first level.maxclients slots, where entity i points to
    // g_clients[i]. It is null for other entities, so code that takes any entity has to test it
    // before use.
    gclient_t* client;
    kboolean inuse;
    vec3_t instantVelocity;
    char* classname;
    int spawnflags;
    kboolean neverFree;
    int flags;
    char* model;
    char* model2;
    int freetime;
    // a free slot's last entity raised events: clients must see it gone before a new one comes
    kboolean freedWithEvents;
    // The level time of the last event. Together with the two flags below it decides when an
    // entity that exists for an event, such as one from G_TempEntity, may be freed or unlinked:
    // not before clients have had time to receive it.
    int eventTime;
    kboolean freeAfterEvent;
    kboolean unlinkAfterEvent;
    kboolean physicsObject;
    float physicsBounce;
    int clipmask;
    int realClipmask;
    int realContents;
    kboolean realNonSolidBModel;
    moverState_t moverState;
    // Sound indices as G_SoundIndex returns them, one for each rest or move of moverState_t's
    // first seven values plus the loop. The second row holds the soft variants.
    int soundPos1, sound1to2, sound2to1, soundPos2, soundLoop, sound2to3, sound3to2, soundPos3;
    int soundSoftopen, soundSoftendo, soundSoftclose, soundSoftendc;
    gentity_t* parent;
    gentity_t* nextTrain;
    gentity_t* prevTrain;
    vec3_t pos1, pos2, pos3;
    char* message;
    int timestamp;
    float angle;
    char* target;
    char* targetname;
    // Has to change together with targetname. Writing the name directly would leave the old hash
    // behind, and G_FindByTargetnameFast would then pass the entity over although its text
    // matches.
    int targetnamehash;
    char* team;
    gentity_t* target_ent;
    float speed;
    float closespeed;
    vec3_t movedir;
    int gDuration;
    int gDurationBack;
    vec3_t gDelta;
    vec3_t gDeltaBack;
    // The level time at which think is due. The two are set together, since a time without a
    // function, or a function without a time, has no use.
    int nextthink;
    // The entity's behaviour, given to it by its spawn function. A zeroed entity has none of
    // these, so a caller tests the pointer before calling through it. The entity itself is passed
    // as self, which lets many entities share a function.
    void (*free)(gentity_t* self);
    void (*think)(gentity_t* self);
    void (*reached)(gentity_t* self);
    void (*blocked)(gentity_t* self, gentity_t* other);
    void (*touch)(gentity_t* self, gentity_t* other, trace_t* trace);
    void (*use)(gentity_t* self, gentity_t* other, gentity_t* activator);
    void (*pain)(gentity_t* self, gentity_t* attacker, int damage, vec3_t point);
    void (*die)(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage, int mod);
    int pain_debounce_time;
    int fly_sound_debounce_time;
    int health;
    kboolean takedamage;
    int damage;
    int splashDamage;
    int splashRadius;
    int methodOfDeath;
    int splashMethodOfDeath;
    int count;
    int vkrObjectiveScore;
    gentity_t* chain;
    gentity_t* enemy;
    gentity_t* activator;
    // Entities with the same team name form a list: teammaster points to its head and teamchain to
    // the next member. Members other than the head carry FL_TEAMSLAVE, so that the team is moved
    // once, through its master.
    gentity_t* teamchain;
    gentity_t* teammaster;
    meansOfDeath_t deathType;
    int watertype;
    int waterlevel;
    int noise_index;
    float wait;
    float random;
    float delay;
    float duration;
    int radius;
    int TargetFlag;
    vec3_t rotate;
    vec3_t TargetAngles;
    // Points to an entry of a table the entities share, and is const because a change through it
    // would affect each entity with that item.
    const gitem_t* item;
    char* aiName;
    int aiTeam;
    void (*AIScript_AlertEntity)(gentity_t* self);
    char* aiSkin;
    vec3_t dl_color;
    char* dl_stylestring;
    char* dl_shader;
    int dl_atten;
    int key;
    kboolean active;
    float harc;
    float varc;
    int props_frame_state;
    int missionLevel;
    int start_size;
    int end_size;
    kboolean isProp;
    int mg42BaseEnt;
    gentity_t* melee;
    char* spawnitem;
    int flameQuota;
    int flameQuotaTime;
    int flameBurnEnt;
    int count2;
    int grenadeExplodeTime;
    int grenadeFired;
    char* track;
    char* scriptName;
    // The length of the scriptEvents array, which scriptStatus.scriptEventIndex points into.
    int numScriptEvents;
    g_script_event_t* scriptEvents;
    g_script_status_t scriptStatus;
    // Ten values private to this entity's script. The level's globalAccumBuffer, shared between
    // scripts, has eight, so an index valid here may be out of range there.
    int scriptAccumBuffer[10];
    kboolean AASblocking;
    vec3_t AASblocking_mins;
    vec3_t AASblocking_maxs;
    float accuracy;
    // An array inside the entity, unlike most names here, which are pointers. A longer tag name
    // has to be cut to MAX_QPATH - 1 characters.
    char tagName[MAX_QPATH];
    gentity_t* tagParent;
    gentity_t* tankLink;
    int lastHintCheckTime;
    int voiceChatSquelch;
    int voiceChatPreviousTime;
    int lastBurnedFrameNumber;
    entState_t entstate;
    char* constages;
    char* desstages;
    char* damageparent;
    // Brush models for the building stages, four of them, and for the destruction stages, three;
    // an index has to be checked against the right one.
    int conbmodels[4];
    int desbmodels[3];
    int partofstage;
    int allowteams;
    int spawnTime;
    gentity_t* dmgparent;
    kboolean dmginloop;
    gentity_t* botNextStaticEntity;
    int spawnCount;
    int botIgnoreTime;
    int awaitingHelpTime;
    int botIgnoreHealthTime;
    int botIgnoreAmmoTime;
    int botAltGoalTime;
    vec3_t botGetAreaPos;
    int botGetAreaNum;
    int aiInactive;
    int goalPriority[2];
    int tagNumber;
    int linkTagTime;
    splinePath_t* backspline;
    vec3_t backorigin;
    float backdelta;
    kboolean back;
    kboolean moving;
    int botLastAttackedTime;
    int botLastAttackedEnt;
    int botAreaNum;
    vec3_t botAreaPos;
    // The server-only counterpart of this entity, if it has one. Such records live in their own
    // array and do not use up g_entities slots.
    g_serverEntity_t* serverEntity;
    int surfaceFlags;
    char tagBuffer[16];
    int backupWeaponTime;
    int mg42weapHeat;
    vec3_t oldOrigin;
    kboolean runthisframe;
    g_constructible_stats_t constructibleStats;
    int ndpro_misc_1;
};

// ---- client record ----
typedef enum
{
    // Zero on purpose for a cleared record: after G_InitEntityArrays each client slot counts as
    // disconnected until it is connected again.
    CON_DISCONNECTED,
    CON_CONNECTING,
    CON_CONNECTED
} clientConnected_t;

typedef enum
{
    // Zero again means the plain case, a player who is not a spectator. SPECTATOR_FOLLOW goes with
    // clientSession_t.spectatorClient, the player being watched.
    SPECTATOR_NOT,
    SPECTATOR_FREE,
    SPECTATOR_FOLLOW
} spectatorState_t;

typedef enum
{
    TEAM_BEGIN,
    TEAM_ACTIVE
} playerTeamStateState_t;

typedef int combatstate_t;

typedef struct
{
    playerTeamStateState_t state;
    int location[2];
    int captures;
    int basedefense;
    int carrierdefense;
    int flagrecovery;
    int fragcarrier;
    int assists;
    float lasthurtcarrier;
    float lastreturnedflag;
    float flagsince;
    float lastfraggedcarrier;
} playerTeamState_t;

typedef struct
{
    int kills;
    int teamkills;
    int killedby;
} weaponStats_t;

typedef struct
{
    weaponStats_t weaponStats[64];
    int suicides;
    int hitRegions[4];
    int objectiveStats[8];
} playerStats_t;

typedef struct
{
    kboolean fActive;
    int entID;
    gentity_t* camera;
} mview_t;

typedef struct
{
    // An address matches when its bits under mask equal compare. Bits that are clear in the mask
    // may take any value, so one filter can cover a whole range of addresses.
    unsigned mask;
    unsigned compare;
} ipFilter_t;

typedef struct
{
    unsigned atts;
    unsigned deaths;
    unsigned headshots;
    unsigned hits;
    unsigned kills;
} weapon_stat_t;

typedef struct
{
    // One remembered pose of a client: box, place, view and the flags that shape the body. The
    // client record keeps NUM_CLIENT_MARKERS of them, so a shot can be tested against where the
    // target stood earlier, and one more as the backup to go back to.
    vec3_t mins, maxs;
    vec3_t origin;
    vec3_t angles;
    vec3_t viewangles;
    int time;
    int serverTime;
    int pm_flags;
    int weaponFlags;
    int eFlags;
    float lean;
    int weapon;
} clientMarker_t;

typedef struct
{
    // The state of a client who is moved back in time for a test. What is changed for the test,
    // such as svFlags, lean and weapon, is kept here so that it can be put back afterwards; active
    // tells whether there is anything to put back.
    kboolean active;
    kboolean boundsScaled;
    kboolean shotQueryActive;
    int requestedTime;
    int receiptCeiling;
    int svFlags;
    float lean;
    float traceMaxZ;
    int weapon;
} vkrRewind_t;

typedef struct
{
    // Smaller than clientMarker_t: box, origin and time alone. The client record holds ten as a
    // history and one as a backup.
    vec3_t mins, maxs;
    vec3_t origin;
    int time;
} vkrFramePosition_t;

typedef struct
{
    // What belongs to the connection and outlasts a respawn. It does not outlast the level,
    // because G_InitEntityArrays clears the whole client array.
    clientConnected_t connected;
    usercmd_t cmd;
    usercmd_t oldcmd;
    kboolean localClient;
    kboolean initialSpawn;
    kboolean predictItemPickup;
    kboolean pmoveFixed;
    // Room for 35 characters and the terminator. disguiseNetname has the same size, so a name
    // copied from here fits there whole.
    char netname[36];
    int autoActivate;
    int maxHealth;
    int enterTime;
    int connectTime;
    playerTeamState_t teamState;
    int voteCount;
    int teamVoteCount;
    int complaints;
    int complaintClient;
    int complaintEndTime;
    int lastReinforceTime;
    kboolean teamInfo;
    kboolean bAutoReloadAux;
    int applicationClient;
    int applicationEndTime;
    int invitationClient;
    int invitationEndTime;
    int propositionClient;
    int propositionClient2;
    int propositionEndTime;
    int autofireteamEndTime;
    int autofireteamCreateEndTime;
    int autofireteamJoinEndTime;
    playerStats_t playerStats;
    int lastBattleSenseBonusTime;
    int lastHQMineReportTime;
    int lastCCPulseTime;
    int lastSpawnTime;
    char botScriptName[36];
    unsigned autoaction;
    unsigned clientFlags;
    unsigned clientMaxPackets;
    unsigned clientTimeNudge;
    int cmd_debounce;
    unsigned invite;
    // Up to 16 views; mvCount says how many are in use.
    mview_t mv[MAX_MVCLIENTS];
    int mvCount;
    int mvReferenceList;
    int mvScoreUpdate;
    int panzerDropTime;
    int panzerSelectTime;
    kboolean ready;
    bg_character_t* character;
    int characterIndex;
    ipFilter_t complaintips[MAX_COMPLAINTIPS];
} clientPersistant_t;

typedef struct
{
    // What has to last from one level to the next. The client array is cleared at start-up, so
    // these values survive just because G_ShutdownGame has them written out by G_WriteSessionData.
    // A new member that should carry over has to be added to that writing and to its reading.
    team_t sessionTeam;
    int spectatorTime;
    spectatorState_t spectatorState;
    int spectatorClient;
    int playerType;
    int playerWeapon;
    int playerWeapon2;
    int spawnObjectiveIndex;
    // The class and weapons the player has asked for. They are kept apart from playerType and
    // playerWeapon, which describe the life he is living, until a spawn takes them over.
    int latchPlayerType;
    int latchPlayerWeapon;
    int latchPlayerWeapon2;
    int ignoreClients[2];
    kboolean muted;
    // Indexed by skill, like skill and medals below. The start values are the totals from an
    // earlier moment, so the difference is what was earned since: 45 now against 30 at the start
    // is 15 gained.
    float skillpoints[SK_NUM_SKILLS];
    float startskillpoints[SK_NUM_SKILLS];
    float startxptotal;
    int skill[SK_NUM_SKILLS];
    int rank;
    int medals[SK_NUM_SKILLS];
    int coach_team;
    int damage_given;
    int damage_received;
    int deaths;
    int game_points;
    int kills;
    int referee;
    int rounds;
    int spec_invite;
    int spec_team;
    int suicides;
    int team_damage;
    int team_kills;
    // One more than WS_MAX, so that WS_MAX itself is a valid index.
    weapon_stat_t aWeaponStats[WS_MAX + 1];
    int vkrSetupFlags;
    int playerWeapon3;
    int latchPlayerWeapon3;
    int vkrSessionValues[4];
    kboolean versionOK;
} clientSession_t;

struct gclient_s
{
    playerState_t ps; // host reads it by stride, first
    clientPersistant_t pers;
    clientSession_t sess;
    kboolean noclip;
    int lastCmdTime;
    // The buttons held now, those held at the previous command, and the presses not yet acted on.
    // A new press is a bit set now and clear before: buttons 5 with oldbuttons 1 gives 5 & ~1 = 4.
    // The second row does the same for the second set of buttons.
    int buttons, oldbuttons, latched_buttons;
    int wbuttons, oldwbuttons, latched_wbuttons;
    vec3_t oldOrigin;
    // Damage is summed here over a frame and turned into the player's feedback once at its end, so
    // several hits in a frame give one reaction. The sums have to be cleared after that or they
    // would be shown again.
    int damage_blood;
    int damage_knockback;
    vec3_t damage_from;
    kboolean damage_fromWorld;
    int lastkilled_client;
    int lasthurt_client;
    int lasthurt_mod;
    int vkrObjectiveActivityUntil;
    kboolean vkrDefuseActive;
    int vkrDefuseEntity;
    int vkrRespawnNotBefore;
    int vkrBombPossessionOrder;
    int vkrObjectiveContact;
    int vkrObjectiveEntity;
    int vkrLastKillingWeapon;
    int vkrDamageVoiceTime;
    int vkrRadarHitTime;
    int vkrLastAppliedDamage;
    int vkrDamageSpawnTime;
    gentity_t* vkrLastSpawnPoint;
    int respawnTime;
    int inactivityTime;
    kboolean inactivityWarning;
    int rewardTime;
    int airOutTime;
    int lastKillTime;
    kboolean fireHeld;
    // inside this client's movement: its animation sounds are events of the movement
    kboolean predictedMove;
    // Events that could not be shown at once; G_PassWaitingEvent hands them on as the external
    // event becomes free.
    waitingEvents_t waiting;
    gentity_t* hook;
    int switchTeamTime;
    // Milliseconds gathered towards the next once-a-second action. At 50 ms a command, 20 commands
    // make up the 1000 that trigger it, and the remainder is carried on so that no time is lost.
    int timeResidual;
    float currentAimSpreadScale;
    gentity_t* persistantPowerup;
    int portalID;
    int ammoTimes[50];
    int invulnerabilityTime;
    gentity_t* cameraPortal;
    vec3_t cameraOrigin;
    int dropWeaponTime;
    int limboDropWeapon;
    int deployQueueNumber;
    int lastBurnTime;
    int PCSpecialPickedUpCount;
    // The same length as the persistant array of the player state, so that it can be saved and
    // restored as a whole.
    int saved_persistant[MAX_PERSISTANT];
    gentity_t* touchingTOI;
    int lastConstructibleBlockingWarnTime;
    int lastConstructibleBlockingWarnEnt;
    int soldierKillMarker;
    int soliderKillTimes[10];
    int landmineSpottedTime;
    gentity_t* landmineSpotted;
    int speedScale;
    combatstate_t combatState;
    int topMarker;
    // Used as a ring of ten: topMarker tells where the last one was stored, and after index 9 the
    // next goes to 0 over the oldest. backupMarker is outside the ring, so putting a client back
    // does not depend on what was overwritten.
    clientMarker_t clientMarkers[NUM_CLIENT_MARKERS];
    clientMarker_t backupMarker;
    vkrRewind_t vkrRewind;
    // The place in the ten-entry history below, which has to wrap before it reaches 10.
    int vkrPositionHistoryIndex;
    vkrFramePosition_t vkrPositionHistory[10];
    vkrFramePosition_t vkrPositionBackup;
    gentity_t* tempHead;
    gentity_t* tempLeg;
    int botSlotNumber;
    int flagParent;
    int torsoDeathAnim;
    int legsDeathAnim;
    int lastSpammyCentrePrintTime;
    // Movement state carried from one command to the next. It is not part of ps, so the host does
    // not send it along with the player state.
    pmoveExt_t pmext;
    kboolean isCivilian;
    int deathTime;
    int lastHealTimes[2];
    int lastAmmoTimes[2];
    char disguiseNetname[36];
    int disguiseRank;
    int medals;
    float acc;
    kboolean hasaward;
    kboolean wantsscore;
    kboolean maxlivescalced;
    kboolean vkrNavFreeClimbRequested;
};

// who paused the match: the console, a referee (plus his slot) or a team's time-out (plus the
// team); the referees' range ends below the teams'
#define PAUSE_BY_CONSOLE 100
// The referee's slot is added to this: slot 3 gives 101 + 3 = 104. MAX_CLIENTS slots fit before
// PAUSE_BY_TEAM begins, so a single number tells both the kind of pause and who called it. The
// values stay clear of 0 and 1, which match_pause uses for running and resuming.
#define PAUSE_BY_REFEREE 101
#define PAUSE_BY_TEAM    (PAUSE_BY_REFEREE + MAX_CLIENTS)

// ---- level record ----
typedef struct
{
    // G_ResetLevelRecord copies this whole record around the memset, so a vote is carried through
    // the clearing of the level. A member added here is carried along without further work.
    char voteString[MAX_STRING_CHARS];
    int voteTime;
    int voteYes;
    int voteNo;
    int numVotingClients;
    int numVotingTeamClients[2];
    // The handler of the vote in progress. It serves both the call of the vote and its execution,
    // so it has to be read together with vote_index and vote_value, which belong to the same vote.
    int (*vote_fn)(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                   kboolean fRefereeCmd);
    unsigned vote_index; // the row of vote_fn, which handlers of two rows read when they run
    char vote_value[256];
} voteInfo_t;

typedef struct
{
    // Maps a model's name to its number for level.brushModelInfo. The name is cut to 31
    // characters, so two names that differ only after that would be taken for the same.
    char modelname[32];
    int model;
} brushmodelInfo_t;

typedef struct
{
    int ident;
    // Client numbers in the order they joined. The type is explicitly signed because plain char
    // may be unsigned, and then a -1 that marks a free place would read back as 255.
    signed char joinOrder[MAX_CLIENTS];
    int leader;
    kboolean inuse;
    kboolean priv;
} fireteamData_t;

typedef struct
{
    kboolean hasEnt;
    int targetEnt;
    vec3_t angles;
    vec3_t origin;
    kboolean spawn;
    int info;
} limbo_cam_t;

typedef struct
{
    // Collected from the map in level.debrisChunks. The names are stored in the record itself and
    // are resolved by G_LinkDebris, which G_InitGame calls after spawning so that the target
    // exists whatever its place in the map text.
    vec3_t origin;
    int model;
    vec3_t velocity;
    char target[32];
    char targetname[32];
} debrisChunk_t;

typedef struct
{
    int index;
} commanderTeamChat_t;

typedef struct
{
    // Both pointers refer to the static arrays of g_level.cpp and are null between the clearing of
    // this record and G_InitEntityArrays. Just the vote, spawning and server_settings are carried
    // over from the old record; a new member starts at zero unless G_ResetLevelRecord saves it.
    gclient_t* clients;
    gentity_t* gentities;
    int gentitySize;
    // Starts at MAX_CLIENTS and not at the number of clients, so loops up to it also pass empty
    // client slots and have to check inuse.
    int num_entities;
    int warmupTime;
    // Zero when no log is open, either because g_log is empty or because the file could not be
    // opened.
    fileHandle_t logFile;
    char rawmapname[MAX_QPATH];
    int maxclients;
    int framenum;
    // Level time in milliseconds. It starts at the value the host passes to G_InitGame, not at
    // zero, so the age of the level is time minus startTime. Spans should go through
    // G_WrapTimeSince, as the clock can wrap.
    int time;
    int previousTime;
    int frameTime;
    int startTime;
    int teamScores[TEAM_NUM_TEAMS];

    int vkrDemolitionTeam;
    kboolean vkrBombAssigned;
    // A client number, with -1 for nobody. It cannot be left at the zero of the cleared record,
    // since 0 is a real client; the same goes for vkrVipCarrier.
    int vkrBombCarrier;
    int vkrBombDropCount;
    int vkrVipTeam;
    kboolean vkrVipAssigned;
    int vkrVipCarrier;
    kboolean vkrCustomDMSpawns;
    int vkrSpawnPhase;
    int vkrSpawnPhaseTime;
    int vkrBombCarrierCount;
    kboolean vkrBombPlanted;
    int vkrTimelimitHitTime;
    int vkrEndRoundTime;
    int vkrExitRulesNotBefore;
    int vkrHostageTeam;
    kboolean vkrHostageActive;
    kboolean vkrHostageSecured;
    int vkrHostageRespawnCount;
    kboolean vkrOfficialChecked;
    int vkrFrameStartTime;

    kboolean locationLinked;
    gentity_t* locationHead;
    int lastTeamLocationTime;
    kboolean newSession;
    kboolean restarted;
    int numConnectedClients;
    int numNonSpectatorClients;
    int numPlayingClients;
    // Client numbers in ranking order. The first numConnectedClients entries are meaningful; those
    // after them are left over.
    int sortedClients[MAX_CLIENTS];
    int follow1, follow2;
    int warmupModificationCount;
    voteInfo_t voteInfo;
    int numTeamClients[2];
    int numVotingTeamClients[2];

    // True while the keys of an entity are available, which is when the G_Spawn... lookups may be
    // used.
    kboolean spawning;
    int numSpawnVars;
    // Pairs of pointers, key at [i][0] and value at [i][1], into spawnVarChars. The next entity's
    // text is parsed over the same characters, so a value that must last has to be copied, for
    // example with G_NewString.
    char* spawnVars[MAX_SPAWN_VARS][2];
    int numSpawnVarChars;
    char spawnVarChars[MAX_SPAWN_VARS_CHARS];
    int intermissionQueued;
    int intermissiontime;
    // the intermission's exit command is queued: the level change is awaited, not asked again
    kboolean intermissionExited;
    char* changemap;
    int exitTime;
    vec3_t intermission_origin;
    vec3_t intermission_angle;
    kboolean lmsDoNextMap;
    // The next body to use in the ring below. The 32 entities are used in turn, so after index 31
    // comes 0 and the oldest corpse is replaced.
    int bodyQueIndex;
    gentity_t* bodyQue[BODY_QUEUE_SIZE];
    int portalSequence;
    char* scriptAI;
    int reloadPauseTime;
    int reloadDelayTime;
    int capturetimes[4];
    int redReinforceTime, blueReinforceTime;
    int redNumWaiting, blueNumWaiting;
    vec3_t spawntargets[MAX_MULTI_SPAWNTARGETS];
    int numspawntargets;
    char* scriptEntity;
    kboolean scriptNameSet; // the map script named the script of the level's restarts
    // G_InitGame stores the sound and pose callbacks here after the record is cleared. The
    // animation code calls back through them, so it must not run before that.
    animScriptData_t animScriptData;

    int totalHeadshots;
    int missedHeadshots;
    kboolean lastRestartTime;
    int numFinalDead[2];
    int numOidTriggers;
    kboolean latchGametype;
    int attackingTeam;
    int explosiveTargets[2];
    kboolean captureFlagMode;
    kboolean initStaticEnts;
    kboolean initSeekCoverChains;
    char* botScriptBuffer;
    int globalAccumBuffer[8];
    // Two entries each, one per team, filled from the cvars by G_InitChargeTimes and handed out by
    // G_PublishChargeTimes. The modifiers further down are factors, where 1.0 leaves a time
    // unchanged.
    int soldierChargeTime[2];
    int medicChargeTime[2];
    int engineerChargeTime[2];
    int lieutenantChargeTime[2];
    int covertopsChargeTime[2];
    int lastMapEntityUpdate;
    int objectiveStatsAllies[8];
    int objectiveStatsAxis[8];
    int lastSystemMsgTime[2];
    float soldierChargeTimeModifier[2];
    float medicChargeTimeModifier[2];
    float engineerChargeTimeModifier[2];
    float lieutenantChargeTimeModifier[2];
    float covertopsChargeTimeModifier[2];
    // -1 until a team has drawn first blood, set so for GT_KORV_LMS at start-up because 0 could be
    // taken for a team.
    int firstbloodTeam;
    int teamEliminateTime;
    int lmsWinningTeam;
    int campaignCount;
    // An index into g_campaigns that is valid just below campaignCount as well as below
    // MAX_CAMPAIGNS; G_InitCampaignState checks both.
    int currentCampaign;
    kboolean newCampaign;
    brushmodelInfo_t brushModelInfo[MAX_BRUSHMODELS];
    int numBrushModels;
    // Found while the map spawns. It may stay null, as G_InitGame reports a map without it and
    // goes on, so users have to test it.
    gentity_t* gameManager;
    int lastLoadTime;
    kboolean doorAllowTeams;
    fireteamData_t fireTeams[MAX_FIRETEAMS];
    kboolean ccLayers;
    int dwBlueReinfOffset;
    int dwRedReinfOffset;
    kboolean fLocalHost;
    kboolean fResetStats;
    int match_pause; // 0 running, 1 resuming, else one of the pauses below
    kboolean ref_allready;
    int server_settings;
    int sortedStats[MAX_CLIENTS];
    int timeCurrent;
    int timeDelta;
    kboolean mapcoordsValid;
    kboolean tracemapLoaded;
    vec2_t mapcoordsMins;
    vec2_t mapcoordsMaxs;
    char tinfoAxis[1400];
    char tinfoAllies[1400];
    int numDebrisChunks;
    debrisChunk_t debrisChunks[MAX_DEBRISCHUNKS];
    kboolean disableTankExit;
    kboolean disableTankEnter;
    int axisBombCounter;
    int alliedBombCounter;
    int axisAutoSpawn;
    int alliesAutoSpawn;
    int axisMG42Counter;
    int alliesMG42Counter;
    int lastClientBotThink;
    limbo_cam_t limboCams[MAX_LIMBO_CAMS];
    int numLimboCams;
    int numActiveAirstrikes[2];
    float teamXP[SK_NUM_SKILLS][2];
    commanderTeamChat_t commanderSounds[2][16];
    int commanderSoundInterval[2];
    int commanderLastSoundTime[2];
    // One flag per entity number, for leaving entities out of a trace. A flag that is set for one
    // trace has to be cleared after it, or later traces would miss the entity too.
    kboolean tempTraceIgnoreEnts[MAX_GENTITIES];
} level_locals_t;

// ---- server-only entities ----
struct g_serverEntity_s
{
    kboolean inuse;
    char* classname;
    int spawnflags;
    g_serverEntity_t* parent;
    g_serverEntity_t* nextServerEntity;
    g_serverEntity_t* target_ent;
    g_serverEntity_t* chain;
    char* name;
    char* target;
    vec3_t origin;
    vec3_t angles;
    // Numbered from SERVER_ENTITY_BASE up, so that it cannot be mistaken for an index into
    // g_entities.
    int number;
    int team;
    int areaNum;
    int botIgnoreTime;
    // Runs from InitialServerEntitySetup, after the map has been spawned, so that it can look up
    // other entities that come later in the map.
    void (*setup)(g_serverEntity_t* self);
};

// ---- cvar table ----
typedef struct
{
    // The module's mirror of the host's cvar. Code reads the mirror, which changes when it is
    // updated, not at the moment the host's value is set.
    vmCvar_t* vmCvar;
    const char* cvarName;
    const char* defaultString;
    int cvarFlags;
    // The count seen at the last check. When the mirror's own count differs the value has changed
    // since then, and trackChange asks for the change to be announced.
    int modificationCount;
    kboolean trackChange;
    kboolean fConfigReset;
    kboolean teamShader;
} cvarTable_t;

extern cvarTable_t gameCvarTable[];
// Needed because the table is declared without a length: a file that includes this header cannot
// take sizeof of it.
extern const int gameCvarTableSize;

extern level_locals_t level;
extern gentity_t g_entities[MAX_GENTITIES];
extern gclient_t g_clients[MAX_CLIENTS];

// the server cvar mirrors: one list for their declarations and definitions
// clang-format off
#define G_SERVER_CVAR_MIRRORS(X) \
    X(g_VexaBotEnable) X(g_VexaBotPath) X(g_VexaBotFlags) X(g_VexaBotPlaying) X(g_cheats) \
    X(g_restarted) X(g_gametype) X(sv_gametype) X(sv_official) X(g_redlimbotime) \
    X(g_bluelimbotime) X(g_medicChargeTime) X(g_engineerChargeTime) X(g_LTChargeTime) \
    X(g_soldierChargeTime) X(vkr_version) X(g_covertopsChargeTime) X(g_landminetimeout) \
    X(g_maxclients) X(g_maxGameClients) X(g_minGameClients) X(g_fraglimit) X(g_timelimit) \
    X(g_friendlyFire) X(g_countryflags) X(g_oss) X(g_teamForceBalance) X(g_warmup) \
    X(g_doWarmup) X(g_warmupLatch) X(g_nextTimeLimit) X(g_currentRound) X(g_altStopwatchMode) \
    X(g_gamestate) X(g_noTeamSwitching) X(g_showHeadshotRatio) X(g_userTimeLimit) \
    X(g_userAlliedRespawnTime) X(g_userAxisRespawnTime) X(g_swapteams) X(g_newbbox) \
    X(g_leanmode) X(g_killmessage) X(g_starthonor) X(g_realism) X(g_aabasetime) X(g_botvar) \
    X(g_log) X(g_logSync) X(g_password) X(sv_privatepassword) X(g_banIPs) X(g_filterBan) \
    X(g_dedicated) X(g_speed) X(g_gravity) X(g_knockback) X(g_quadfactor) X(g_needpass) \
    X(g_balancedteams) X(g_forcerespawn) X(g_inactivity) X(g_debugMove) X(g_debugDamage) \
    X(g_debugAlloc) X(g_debugBullets) X(g_debugBulletsClient) X(g_motd) X(g_podiumDist) \
    X(g_podiumDrop) X(voteFlags) X(g_complaintlimit) X(g_ipcomplaintlimit) X(g_filtercams) \
    X(g_maxlives) X(g_maxlivesRespawnPenalty) X(g_voiceChatsAllowed) X(g_alliedmaxlives) \
    X(g_axismaxlives) X(g_fastres) X(g_knifeonly) X(g_enforcemaxlives) X(g_developer) \
    X(g_rankings) X(g_userAim) X(g_smoothClients) X(pmove_fixed) X(pmove_msec) \
    X(g_footstepAudibleRange) X(g_scriptName) X(g_mapScriptDirectory) X(g_antilag) \
    X(refereePassword) X(g_spectatorInactivity) X(match_latejoin) X(match_minplayers) \
    X(match_mutespecs) X(match_readypercent) X(match_timeoutcount) X(match_timeoutlength) \
    X(match_warmupDamage) X(server_autoconfig) X(server_motd0) X(server_motd1) X(server_motd2) \
    X(server_motd3) X(server_motd4) X(server_motd5) X(team_maxPanzers) X(team_maxplayers) \
    X(team_nocontrols) X(vote_allow_comp) X(vote_allow_gametype) X(vote_allow_kick) \
    X(vote_allow_map) X(vote_allow_matchreset) X(vote_allow_mutespecs) X(vote_allow_nextmap) \
    X(vote_allow_pub) X(vote_allow_referee) X(vote_allow_shuffleteamsxp) \
    X(vote_allow_swapteams) X(vote_allow_friendlyfire) X(vote_allow_timelimit) \
    X(vote_allow_warmupdamage) X(vote_allow_antilag) X(vote_allow_balancedteams) \
    X(vote_allow_muting) X(vote_limit) X(vote_percent) X(z_serverflags) X(g_debugConstruct) \
    X(g_scriptDebug) X(g_scriptDebugLevel) X(g_movespeed) X(g_lms_teamForceBalance) \
    X(g_lms_roundlimit) X(g_lms_matchlimit) X(g_lms_currentMatch) X(g_lms_lockTeams) \
    X(g_lms_followTeamOnly) X(g_axiswins) X(g_alliedwins) X(g_axismapxp) X(g_alliedmapxp) \
    X(g_oldCampaign) X(g_currentCampaign) X(g_currentCampaignMap) X(mod_url) X(url) \
    X(g_letterbox) X(bot_enable) X(g_debugSkills) X(g_heavyWeaponRestriction) \
    X(g_autoFireteams) X(g_nextmap) X(g_nextcampaign) X(g_disableComplaints)
// clang-format on

#define G_DECLARE_CVAR_MIRROR(name) extern vmCvar_t name;
// Expands to one extern line per name of the list. The macro brings its own semicolon, so none
// follows here. Passing another macro to the same list makes the definitions, which is why a new
// mirror is added in one place and cannot be declared without being defined.
G_SERVER_CVAR_MIRRORS(G_DECLARE_CVAR_MIRROR)

// ---- g_cvars.cpp ----
void G_RegisterCvars(void);
void G_UpdateCvars(void);
void CheckCvars(void);
// friendly fire on in official mode and off outside it
void G_FriendlyFireFollowsOfficialMode(void);
void G_wipeCvars(void);
kboolean G_IsSinglePlayerGame(void);
void G_PublishChargeTimes(void);

// ---- g_configstrings.cpp ----
int G_FindConfigstringIndex(const char* name, int start, int max, kboolean create);
// whether the name has an index in the range or one can be made for it without overflow
kboolean G_ConfigstringRoom(const char* name, int start, int max);
// The Index functions find a name in their range of configstrings or add it there, and return the
// place inside the range: sound 3 is configstring 320 + 3 = 323. G_InitGame calls G_SoundIndex
// without using the result, just to have the name registered at start-up.
int G_ModelIndex(const char* name);
int G_SoundIndex(const char* name);
int G_ShaderIndex(const char* name);
int G_SkinIndex(const char* name);
int G_CharacterIndex(const char* name);
int G_StringIndex(const char* name);
void AddRemap(const char* oldShader, const char* newShader, float timeOffset);
const char* BuildShaderStateConfig(void);
void G_ClearShaderRemaps(void);

// ---- g_utils.cpp ----
void G_InitGentity(gentity_t* e);
gentity_t* G_Spawn(void);
kboolean G_EntitiesFree(void);
void G_FreeEntity(gentity_t* ed);
// The entity exists to carry one event to the clients and is freed after it, so a pointer to it
// should not be kept beyond the current frame.
gentity_t* G_TempEntity(const vec3_t origin, int event);
void G_AddEvent(gentity_t* ent, int event, int eventParm);
// For events the player's own client also produces while predicting his movement. They go through
// the player state, so the client can recognise them and does not play them twice; G_AddEvent is
// for events it cannot foresee.
void G_AddPredictableEvent(gentity_t* ent, int event, int eventParm);
void G_PassWaitingEvent(gentity_t* ent);
void G_Sound(gentity_t* ent, int soundIndex);
void G_AnimScriptSound(int soundIndex, const vec3_t org, int client);
gentity_t* G_PopupMessage(popupMessageType_t type);
void G_SetOrigin(gentity_t* ent, const vec3_t origin);
void G_SetAngle(gentity_t* ent, const vec3_t angle);
void G_SetMovedir(vec3_t angles, vec3_t movedir);
void G_ClientViewVectors(const gentity_t* ent, vec3_t forward, vec3_t right, vec3_t up);
kboolean infront(gentity_t* self, gentity_t* other);
// Searches the entities after from, or from the start when it is null, for one whose string at the
// byte offset fieldofs matches. Passing each result back in walks through the matches until null
// comes back.
gentity_t* G_Find(gentity_t* from, int fieldofs, const char* match);
// Every target name is given here: the lookups compare the name's hash before the text.
// A null or empty name keeps the pointer and sets the hash to -1 (found by no lookup).
void G_SetTargetName(gentity_t* ent, char* name);
gentity_t* G_FindByTargetname(gentity_t* from, const char* match);
// Takes the hash ready-made, so a loop over many matches computes it once. It must be the hash of
// the same text, or nothing is found.
gentity_t* G_FindByTargetnameFast(gentity_t* from, const char* match, int hash);
gentity_t* G_PickTarget(const char* targetname);
kboolean G_AllowTeamsAllowed(gentity_t* ent, gentity_t* activator);
void G_UseEntity(gentity_t* ent, gentity_t* other, gentity_t* activator);
void G_UseTargets(gentity_t* ent, gentity_t* activator);
void G_KillBox(gentity_t* ent);
void G_ProcessTagConnect(gentity_t* ent, kboolean clearAngles);
void G_SetEntState(gentity_t* ent, entState_t state);
int G_GetTeamFromEntity(gentity_t* ent);
void G_TeamCommand(team_t team, const char* cmd);
void G_PrintClientSpammyCenterPrint(int entityNum, const char* text);
// Returns storage of its own that later calls reuse. It is meant for print arguments; text that
// has to last must be copied.
char* vtos(const vec3_t v);
char* vtosf(const vec3_t v);
void DebugLine(const vec3_t start, const vec3_t end, int color);

// ---- g_spawn.cpp ----
typedef enum
{
    // How the text of a map key becomes a member. F_ANGLEHACK turns a single number into a vector
    // with that yaw, so "90" is stored as (0, 90, 0), while F_VECTOR reads three numbers. F_IGNORE
    // accepts a key and stores nothing.
    F_INT,
    F_FLOAT,
    F_LSTRING,
    F_GSTRING,
    F_VECTOR,
    F_ANGLEHACK,
    F_ENTITY,
    F_ITEM,
    F_CLIENT,
    F_IGNORE
} fieldtype_t;

typedef struct
{
    // One row of the table G_ParseField looks keys up in. ofs is the byte offset of the member and
    // type has to match that member, because the value is written through the offset and the
    // compiler cannot check it.
    const char* name;
    int ofs;
    fieldtype_t type;
    int flags;
} field_t;

typedef struct
{
    // Pairs a classname of the map text with the function that sets up such an entity.
    const char* name;
    void (*spawn)(gentity_t* ent);
} spawn_t;

// Returns whether the map gave the key; if it did not, the default is used and the result is
// false. The string handed out lies in the spawn variables' buffer, so it has to be copied if it
// must outlast the entity's parsing.
kboolean G_SpawnStringExt(const char* key, const char* defaultString, char** out, const char* file,
                          int line);
kboolean G_SpawnFloatExt(const char* key, const char* defaultString, float* out, const char* file,
                         int line);
kboolean G_SpawnIntExt(const char* key, const char* defaultString, int* out, const char* file,
                       int line);
kboolean G_SpawnVectorExt(const char* key, const char* defaultString, float* out, const char* file,
                          int line);
kboolean G_SpawnVector2DExt(const char* key, const char* defaultString, float* out,
                            const char* file, int line);
// These pass the caller's own file and line, so that a lookup made at the wrong time can be traced
// to where it was written. As macros they have to be expanded at the call, which a function could
// not do.
#define G_SpawnString(key, def, out)   G_SpawnStringExt(key, def, out, __FILE__, __LINE__)
#define G_SpawnFloat(key, def, out)    G_SpawnFloatExt(key, def, out, __FILE__, __LINE__)
#define G_SpawnInt(key, def, out)      G_SpawnIntExt(key, def, out, __FILE__, __LINE__)
#define G_SpawnVector(key, def, out)   G_SpawnVectorExt(key, def, out, __FILE__, __LINE__)
#define G_SpawnVector2D(key, def, out) G_SpawnVector2DExt(key, def, out, __FILE__, __LINE__)

// up to `count` numbers of a map text as "%f %f %f" reads them (also "nan" and "inf"),
// the same under any locale; stops at the first text that is no number and returns how
// many were read
int G_ParseFloats(const char* text, float* out, int count);

void G_SpawnEntitiesFromString(void);
// Reads the keys of one entity into level.spawnVars and returns false when the map text has no
// more, which ends the loop over the entities.
kboolean G_ParseSpawnVars(void);
char* G_AddSpawnVarToken(const char* string);
void G_SpawnGEntityFromSpawnVars(void);
void G_SpawnAllowTeams(gentity_t* ent);
void G_ParseField(const char* key, const char* value, gentity_t* ent);
kboolean G_CallSpawn(gentity_t* ent);
// The copy lives in the level's memory, which G_InitMemory starts afresh, so it is not freed one
// by one and must not be used after the level ends.
char* G_NewString(const char* string);
void SP_worldspawn(void);

// ---- g_svent.cpp ----
void InitServerEntities(void);
g_serverEntity_t* GetFreeServerEntity(void);
g_serverEntity_t* CreateServerEntity(gentity_t* ent);
g_serverEntity_t* CreateServerEntityFromData(const char* classname, const char* targetname,
                                             const char* target, const vec3_t origin,
                                             int spawnflags, const vec3_t angles);
void InitServerEntitySetupFunc(g_serverEntity_t* ent);
g_serverEntity_t* GetServerEntity(int num);
g_serverEntity_t* FindServerEntity(g_serverEntity_t* from, int fieldofs, const char* match);
// Comes after G_SpawnEntitiesFromString in G_InitGame, and InitServerEntities before it: the
// records must be empty before the map fills them, and filled before they are set up.
void InitialServerEntitySetup(void);
void CreateMapServerEntities(void);
extern int numServerEntities;

// ---- g_level.cpp, g_frame.cpp, g_vmmain.cpp ----
void G_InitGame(int levelTime, int randomSeed, int restart);
void G_QueueDefaultMap(void);
// A nonzero restart means the same map starts again. The script name the map chose is then kept,
// and it is cleared when another map follows.
void G_ShutdownGame(int restart);
int G_SnapshotCallback(int entityNum, int clientNum);
void G_RunFrame(int levelTime);
void G_RunEntity(gentity_t* ent, int msec);
// One axis of the velocity measured over a frame: (current - old) * 1000 / msec in extended
// precision, stored as float; the first gives the same answer faster for a still axis.
float G_InstantVelocityAxis(float current, float old, int msec);
// Going from 10 to 12.5 in 50 ms gives 2.5 * 1000 / 50 = 50 units per second. msec is the divisor,
// so a frame of zero length must not get here.
float G_InstantVelocityAxisExtended(float current, float old, int msec);
void G_RunThink(gentity_t* ent);
// a time plus an offset, wrapping like the host's 32-bit clock does
int G_WrapTime(int time, int offset);
// The span from `earlier` to `later` on the wrapping level clock.
int G_WrapTimeSince(int later, int earlier);
// the longest warmup whose countdown (seconds + 1, in ms) an int holds
#define G_WARMUP_MAX_SECONDS 2147482
// At the bound above, (2147482 + 1) * 1000 = 2147483000 still fits below 2147483647; one second
// more would give 2147484000, which does not.
int G_WarmupSeconds(void);
// the level time a countdown of countdownMs ends at, held to the largest int
int G_WarmupEndTime(int countdownMs);
kboolean G_PositionEntityOnTag(gentity_t* ent, gentity_t* parent, char* tagName);
void G_TagLinkEntity(gentity_t* ent, int msec);
void G_TagFollowPoint(gentity_t* ent, vec3_t point, vec3_t origin, vec3_t angles);
kboolean G_IsSafeCommandName(const char* name);
// G_QueueDefaultMap asks this before it puts a cvar's text between quotes in a console command. A
// quote inside the text would end it early, and the rest would be read as further commands.
kboolean G_IsSafeQuotedCommandValue(const char* value);

// what each folder of the server offers the others
#include "g_bot_calls.h"
#include "g_combat_calls.h"
#include "g_match_calls.h"
#include "g_world_calls.h"
#include "g_server_calls.h"
