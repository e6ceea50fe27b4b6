// The client game core's records and the operations its files share.
#pragma once

#include "bg_animation.h"
#include "bg_pmove.h"
#include "bg_public.h"
#include "cg_core_calls.h"
#include "cg_public.h"
#include "k_math.h"
#include "k_shared.h"

#define MAX_SOLID_ENTITIES 512
#define MAX_VIEW_DAMAGE    8
#define CG_MAX_INLINE      256

// trace masks and content bits the core uses
#define CG_MASK_SOLID       0x00000001
#define CG_MASK_PLAYERSOLID 0x00010001
#define CG_MASK_BODYSOLID   0x02010001
#define CG_SURF_SKY         0x4
#define CG_SOLID_BMODEL     0xffffff

// entity flags the core tests
#define CG_EF_DEAD             0x00000001
#define CG_EF_NONSOLID_BMODEL  0x00000002
#define CG_EF_TELEPORT_BIT     0x00000004
#define CG_EF_MG42_ACTIVE      0x00000020
#define CG_EF_MOUNTEDTANK      0x00008000
#define CG_EF_PRONE            0x00080000
#define CG_EF_AAGUN_ACTIVE     0x00400000
#define CG_EF_HOVER            0x01000000
#define CG_PMF_FOLLOW          0x1000
#define CG_PMF_LIMBO           0x4000
#define CG_PMF_TIME_LOCKPLAYER 0x8000

#define MAX_SPAWN_VARS           64
#define MAX_SPAWN_VARS_CHARS     2048
#define MAX_STATIC_GAMEMODELS    1024
#define MAX_STATIC_CLIENTSPRITES 4096
#define MAX_CC_LAYERS            4

// a static model placed by the map
typedef struct
{
    qhandle_t model;
    vec3_t org;
    vec3_t axes[3];
    float radius;
    vec3_t color;
    float billboardScale;
    int billboard;
    int fadeDistance;
    int drawDistance;
} cg_gamemodel_t;

// a static camera-facing sprite placed by the map
typedef struct
{
    qhandle_t shader;
    vec3_t org;
    vec3_t color;
    float halfWidth;
    float top;
    float bottom;
    int fadeDistance;
    int drawDistance;
} cg_clientsprite_t;

// the interpolation of one animated part
typedef struct
{
    int oldFrame;
    int oldFrameTime;
    qhandle_t oldFrameModel;
    int frame;
    int frameTime;
    qhandle_t frameModel;
    float backlerp;
    float yawAngle;
    int yawing; // 0 none, 1 towards a smaller angle, 2 towards a larger one
    float pitchAngle;
    int pitching;
    int animationNumber;
    int oldAnimationNumber;
    animation_t* animation;
    int animationTime;
    vec3_t oldFramePos;
    float animSpeedScale;
    int oldFrameSnapshotTime;
} lerpFrame_t;

typedef struct
{
    lerpFrame_t legs, torso, head, weap, hudhead;
    int painTime;
    int painDuration;
    int painDirection;
    int painAnimTorso;
    int painAnimLegs;
    float animSpeed;
    refEntity_t bodyRefEnt, headRefEnt, gunRefEnt;
    int gunRefEntFrame;
    int lastFiredWeaponTime;
    int weaponFireTime;
    kboolean lightningFiring;
} playerEntity_t;

typedef struct centity_s
{
    entityState_t currentState;
    entityState_t nextState;
    kboolean interpolate;
    kboolean currentValid;
    int previousEvent;
    int previousEventSequence;
    vec3_t lerpOrigin;
    vec3_t lerpAngles;
    vec3_t rawOrigin;
    vec3_t rawAngles;
    vec3_t fireRiseDir;
    int headJuncIndex;
    int headJuncIndex2;
    int trailTime;
    int muzzleFlashTime;
    int overheatTime;
    int miscTime;
    int soundTime;
    int lastFuseSparkTime;
    int highlightTime;
    kboolean highlighted;
    kboolean moving;
    kboolean akimboFire;
    int tagParent;
    // a tank: the mover of its mounted gun, and where that gun's flash sits
    int tankparent;
    orientation_t mountedMG42Flash;
    // dynamic-light style
    int dl_frame;
    int dl_oldframe;
    float dl_backlerp;
    int dl_time;
    char dl_stylestring[64];
    int dl_sound;
    int dl_atten;
    // presentation
    int processedFrame;
    lerpFrame_t lerpFrame;
    refEntity_t refEnt;
    playerEntity_t pe;
    int vkrVisible;
    int vkrVisibilityUntil;
    // the tank's place for its rider, kept by the tank
    orientation_t mountedMG42Player;
    // weapons: one-shot requests of firing served by the weapon assembly
    int vkrEjectPending;
    int vkrFireEffectPending;
    vec3_t vkrEntityMotion;
    // where the entity was drawn last frame
    vec3_t lastLerpOrigin;
    vec3_t lastLerpAngles;
    int lastTrailTime; // last smoke puff of the entity's smoke flags
    // the centre of an item's model, found once
    kboolean usehighlightOrigin;
    vec3_t highlightOrigin;
    // the icon of the last voice chat, shown until its time
    qhandle_t voiceChatSprite;
    int voiceChatSpriteTime;
    // the tag this entity rides on, from the tag connection strings
    char tagName[64];
    // the name tag over a team-mate: 0 hidden, 1 shown, 2 fading out until vkrTeamNameUntil
    int vkrTeamNameState;
    int vkrTeamNameUntil;
    vec3_t vkrTeamNameAnchor;
    // a smoke grenade's cloud colour, smoothed from frame to frame
    vec3_t vkrSmokeColor;
    // an entity following a path: its point ahead on the path and where it stands on the path
    vec3_t origin2;
    struct splinePath_s* backspline;
    float backdelta;
    kboolean back;
    // a tank: the frame its mounted gun was last placed in, and the gun's parts
    int tankframe;
    orientation_t mountedMG42Base;
    orientation_t mountedMG42Nest;
    orientation_t mountedMG42;
    // a corona: when it was last seen and its smoothed visibility
    int vkrCoronaLastVisible;
    float vkrCoronaVisibility;
} centity_t;

typedef struct
{
    int damageTime;
    int damageDuration;
    float damageX;
    float damageY;
    float damageValue;
} viewDamage_t;

typedef struct
{
    vec3_t normal;
    float dist;
} cgFrustumPlane_t;

// one squad, as the fireteam configuration strings describe it
typedef struct
{
    int ident;
    char joinOrder[MAX_CLIENTS];
    int leader;
    kboolean inuse;
    kboolean priv;
} fireteamData_t;

typedef struct
{
    kboolean infoValid;
    int clientNum;
    char name[64];
    char cleanname[64];
    int team;
    int botSkill;
    int cls;
    int rank;
    int fireteam;
    int medals[7];
    int skill[7];
    int skillpoints[7];
    char disguiseName[64];
    int disguiseRank;
    int weapon;
    int secondaryweapon;
    int latchedweapon;
    int refStatus;
    bg_character_t* character;
    // kept from the team status and the panels across a new player string
    int location[2];
    int health;
    int powerups;
    void* fireteamData;
    kboolean selected;   // chosen in the fireteam menu
    kboolean ccSelected; // chosen on the command map
    int totalWeapAcc;
    // end-of-match counts of the debriefing
    int kills;
    int deaths;
} clientInfo_t;

typedef struct
{
    int clientFrame;
    int clientNum;
    kboolean demoPlayback;
    kboolean loading;
    char infoScreenText[1024];

    // snapshots
    int latestSnapshotNum;
    int latestSnapshotTime;
    snapshot_t* snap;
    snapshot_t* nextSnap;
    snapshot_t activeSnapshots[2];
    kboolean thisFrameTeleport;
    kboolean nextFrameTeleport;
    int xp;
    int xpChangeTime;
    int levelshotFadeStart;
    int vkrShowObjectiveDesc;

    int time;
    int oldTime;
    float frameInterpolation;
    int frametime;
    int physicsTime;

    // prediction
    playerState_t predictedPlayerState;
    kboolean validPPS;
    vec3_t predictedError;
    int predictedErrorTime;
    pmoveExt_t pmext;
    kboolean hyperspace;
    int waterundertime;
    kboolean serverRespawning;
    // a command is being predicted: its animation sounds go into the predicted ring
    kboolean predictingCommand;
    int ltChargeTime[2];
    int soldierChargeTime[2];
    int engineerChargeTime[2];
    int medicChargeTime[2];
    int covertopsChargeTime[2];
    int cameraShakeTime;
    float cameraShakePhase;
    float cameraShakeScale;
    float cameraShakeLength;

    // input handed to the host
    int weaponSelect;
    int weaponSelectTime;
    float zoomSensitivity;
    int identifyClientRequest;

    // view
    kboolean renderingThirdPerson;
    refdef_t refdef;
    refdef_t* refdef_current;
    vec3_t refdefViewAngles;
    int bobcycle;
    float bobfracsin;
    int lastvalidBobcycle;
    float lastvalidBobfracsin;
    float xyspeed;
    vec3_t kickAVel;
    vec3_t kickAngles;
    float recoilPitch;
    float recoilPitchAngle;
    vec3_t kick_angles;
    vec3_t kick_origin;
    float v_dmg_pitch;
    float v_dmg_roll;
    int damageTime;
    // player-state transitions: damage records in use, firing and event bookkeeping
    int v_dmg_time;
    int damageIndex;
    int painTime;
    int weaponFireTime;
    int lastFiredWeaponTime;
    int lowAmmoWarning; // 0 none, 1 low, 2 empty
    int eventSequence;
    int predictableEvents[16];
    int vkrActionTransitionTime;
    int vkrHeartbeatNext;
    int vkrHeartbeatUntil;
    float duckChange;
    int duckTime;
    float landChange;
    int landTime;
    float stepChange;
    int stepTime;
    int vkrProneTime;
    vec3_t vkrWeaponViewOrigin;
    vec3_t vkrWeaponViewAngles;
    vec3_t vkrWeaponViewAxis[3];
    kboolean vkrWeaponViewValid;
    int vkrShotHoldUntil;
    kboolean cameraMode;
    refEntity_t testModelEntity;
    char testModelName[64];
    kboolean testGun;

    // zoom and aiming
    float zoomval;
    kboolean zoomedBinoc;
    int zoomTime;
    kboolean vkrAimRequested;
    kboolean vkrAimActive;
    kboolean vkrAimComplete;
    int vkrAimSyncTime;
    int vkrAimRetryTime;
    int vkrAimWeaponLatch;
    float vkrNameTanHalfFov;
    cgFrustumPlane_t frustum[4];

    // frame extras
    viewDamage_t viewDamage[MAX_VIEW_DAMAGE];
    int vkrSoundSampleTime;
    vec3_t vkrSoundLastOrigin;
    float vkrRoomExtent[3];
    float vkrRoomDistance;
    float vkrRoomSky;
    float vkrRoomHardness;
    float vkrRoomWeights[4];
    int vkrSoundEnvironment;
    int vkrSoundZoneSounds[2][2];
    int vkrSoundZoneEffects[2][2];
    int vkrSoundZoneVolume[2];
    int vkrSoundZoneActive;
    int vkrSoundZoneTransitionTime;
    float vkrEnvironmentOutdoor;
    float vkrEnvironmentDefault;
    float vkrEnvironmentSun;
    float vkrEyeProbeReset[2];
    int vkrEyeSkySamples;
    float vkrEyeSurfaceSamples;
    int vkrEyeTime;
    float vkrEyeLinear;
    float vkrEyeSmooth;
    float vkrEyeScale;
    float vkrEyeSky;
    float vkrEyeFlare;
    // the sun's direction, worked out once (vkrEyeFlareFrame), and the frame the flare sums
    vec3_t vkrSunDirection;
    kboolean vkrEyeFlareFrame;
    int vkrEyeSampleTime;
    float vkrScopeLightBoost;

    // objective descriptions of the map
    char objMapDescription_Axis[384];
    char objMapDescription_Allied[384];
    char objMapDescription_Neutral[384];
    char objDescription_Axis[8][256];
    char objDescription_Allied[8][256];

    // other services' state read here
    int crosshairClientNum;
    int crosshairClientTime;
    int crosshairSPClientTime;
    kboolean crosshairNotLookingAtClient;
    kboolean crosshairClientNoShoot;
    int vkrCrosshairTargetTime;
    int cursorHintIcon;
    int cursorHintTime;
    int cursorHintFade;
    int cursorHintValue;
    kboolean editingSpeakers;
    vec3_t vkrCoronaBlendColor;
    float vkrCoronaBlendAlpha;
    int v_noFireTime;
    int vkrAdsBreathTime;
    int attackerTime;
    int mvTotalClients;
    kboolean showFireteamMenu;
    kboolean lightstylesInited;
    int warmupCount;
    int warmup;
    kboolean latchAutoActions;
    int teamFirstBlood;
    int intermissionStarted;
    int selectedSpawnPoint;
    int botMenuIcons;
    kboolean mapRestart;
    int centerPrintTime;
    int timelimitWarnings;
    int teamWonRounds[2];
    // spawn points of the deployment panel: entry 0 is the automatic pick
    int spawnCount;
    char spawnPoints[32][128];
    vec3_t spawnCoordsUntransformed[32];
    vec3_t spawnCoords[32];
    int spawnTeams[32];
    int spawnTeams_old[32];
    int spawnTeams_changeTime[32];
    int spawnPlayerCounts[32];
    kboolean filtercams;
    vec4_t xhairColor;
    qhandle_t crosshairShaderAlt[10]; // second layer of each crosshair, 0 for none
    vec4_t xhairColorAlt;
    int artilleryRequestTime[MAX_CLIENTS];
    // weapons in hand
    centity_t predictedPlayerEntity;
    int lastFiredWeapon;
    int vkrSwayTime;
    vec3_t vkrPriorForward;
    float vkrSwayHorizontal;
    float vkrSwayVertical;
    float vkrTacticalScale;
    kboolean vkrScopeBlocked;
    int mortarImpactTime;
    vec3_t mortarFireAngles;
    vec3_t mortarImpactPos;
    kboolean mortarImpactOutOfMap;
    vec3_t artilleryRequestPos[MAX_CLIENTS];
    int binocZoomTime;
    vec3_t tankflashorg;
    refEntity_t vkrPortalScopeEntity;
    kboolean vkrPortalScopeRendering; // while the scope picture is drawn
    int proneMovingTime;
    int vkrStanceTime;
    int vkrWeaponDuckTime;
    int vkrFiremodeAnimationTime;
    int vkrSecondaryAimTime;
    float vkrSparkIntensity;
    int weaponAnimationTime;
    centity_t* satchelCharge; // the local player's charge, none without one
    // the map's client-side entities (cg_spawn.cpp)
    kboolean spawning;
    int numSpawnVars;
    char* spawnVars[MAX_SPAWN_VARS][2];
    int numSpawnVarChars;
    char spawnVarChars[MAX_SPAWN_VARS_CHARS];
    int numMiscGameModels;
    int numMiscClientSprites;
    char oidTriggerInfoAllies[18][256];
    char oidTriggerInfoAxis[18][256];
    int numOIDtriggers2;

    // the command map's frame: upper-left and lower-right corners in world units
    vec2_t mapcoordsMins;
    vec2_t mapcoordsMaxs;
    vec2_t mapcoordsScale;
    kboolean mapcoordsValid;
    fireteamData_t fireTeams[32];
    kboolean vkrTraceMapLoaded;
    char fiveMinuteSound_g[64], fiveMinuteSound_a[64];
    char twoMinuteSound_g[64], twoMinuteSound_a[64];
    char thirtySecondSound_g[64], thirtySecondSound_a[64];
    // scanner contacts per team index (0: team 1, 1: team 2) and client
    vec3_t vkrRadarPositions[2][MAX_CLIENTS];
    int vkrRadarTimes[2][MAX_CLIENTS];
    float vkrRadarYaw[2][MAX_CLIENTS];
    int vkrRadarViewerTeam;
    int vkrRadarTeamTimeout;
    // yaws turning with the clock, for models that spin in place
    vec3_t autoAnglesSlow, autoAngles, autoAnglesFast;
    vec3_t autoAxisSlow[3], autoAxis[3], autoAxisFast[3];
    // weapon selection memory
    int lastWeapSelInBank[10];
    int switchbackWeapon;
    int newCrosshairIndex; // a crosshair to restore, stored + 1
    // the weapon cycle and its bar
    int vkrCycleTime;
    int vkrCycleOffset;
    int vkrCycleSelected;
    float vkrWeaponBarAlpha;
    int zoomedScope;
    int vkrFiremodeTime; // the last fire-mode request of the console
    // a sky portal is in view: impact marks always take the polygon form
    kboolean skyboxEnabled;
} cg_t;

typedef struct
{
    qhandle_t charsetShader;
    qhandle_t menucharsetShader;
    qhandle_t whiteShader;
    qhandle_t charsetProp;
    qhandle_t charsetPropGlow;
    qhandle_t charsetPropB;
    qhandle_t viewBloodAni[5];
    qhandle_t vkrEyeAdaptationShader;
    qhandle_t smokeParticleShader;
    sfxHandle_t underWaterSound;
    // the announcer's round start, two takes for each team (terrorists, specops)
    sfxHandle_t vkrRoundStart[2][2];
    qhandle_t skillPics[SK_NUM_SKILLS]; // the skill icons of the skill popups
    sfxHandle_t sounds[256];            // the fixed sound lists of start-up, in order
    int numSounds;
    qhandle_t shaders[512]; // the fixed shader and model lists of start-up, in order
    int numShaders;
    // time warnings named by the map: 0 none, -1 a sound script played by name
    sfxHandle_t fiveMinuteSound_g, fiveMinuteSound_a;
    sfxHandle_t twoMinuteSound_g, twoMinuteSound_a;
    sfxHandle_t thirtySecondSound_g, thirtySecondSound_a;
    // compass objective markers by set (plain, enemy), level (level, above, below) and kind
    qhandle_t vkrRadarMarkers[2][3][8];
    qhandle_t vkrRadarCarrier;
    qhandle_t voiceChatShader;
    qhandle_t railCoreShader;
    // players: sprites over the head, marks under the feet, gear on the back
    qhandle_t balloonShader;
    qhandle_t disconnectIcon;
    qhandle_t fireteamicons[6];
    qhandle_t vkrPlayerCarrierIcons[4];
    qhandle_t wakeMarkShader;
    qhandle_t shadowFootShader;
    qhandle_t shadowTorsoShader;
    qhandle_t thirdPersonBinocModel;
    qhandle_t vkrBackWeaponTagModel;
    qhandle_t vkrBackBombModel;
    qhandle_t vkrBackpackRedModel;
    qhandle_t vkrBackpackBlueModel;
    // world pieces: being built, rail beams and ropes
    qhandle_t genericConstructionShader;
    qhandle_t ropeShader;
    // a tank's mounted gun: its base, nest and the two guns
    qhandle_t hMountedMG42Base;
    qhandle_t hMountedMG42Nest;
    qhandle_t hMountedMG42;
    qhandle_t hMountedBrowning;
    // coronas: flares, light cones and lens ghosts
    qhandle_t vkrCoronaFlare[4];
    qhandle_t vkrCoronaCone[4];
    qhandle_t vkrLensFlare[2];
} cgMedia_t;

typedef struct
{
    int spawnflags;
    qhandle_t customimageallies;
    qhandle_t customimageaxis;
    int entityNum;
    int objflags;
    char name[64];
    vec3_t origin;
} oidInfo_t;

// a campaign as its file names it: identifier, name, description and maps in order
#define CG_MAX_CAMPAIGN_MAPS 10
typedef struct
{
    char shortname[64];
    char name[256];
    char description[MAX_TOKEN_CHARS];
    char mapnames[CG_MAX_CAMPAIGN_MAPS][64];
    int mapCount;
} cg_campaignInfo_t;

typedef struct
{
    kboolean initing;
    gameState_t gameState;
    glconfig_t glconfig;
    float screenXScale;
    float screenYScale;
    int processedSnapshotNum;
    int serverCommandSequence;
    int levelStartTime;
    int intermissionStartTime;
    int maxclients;
    char mapname[MAX_QPATH];
    char rawmapname[MAX_QPATH];
    int gametype;
    int localServer;
    int vkrLeanMode;
    float ccZoomFactor;
    int ccCurrentCamObjective;
    int ccRequestedObjective;
    kboolean campaignInfoLoaded;
    cg_campaignInfo_t campaignData; // the running campaign's maps (game type 4)
    float smokeWindDir;
    cgMedia_t media;
    sfxHandle_t gameSounds[256];
    qhandle_t gameModels[256];
    qhandle_t gameModelSkins[256];
    qhandle_t gameShaders[32];
    int numInlineModels;
    qhandle_t inlineDrawModel[CG_MAX_INLINE];
    vec3_t inlineModelMidpoints[CG_MAX_INLINE];
    clientInfo_t clientinfo[MAX_CLIENTS];
    bg_character_t* gameCharacters[MAX_CHARACTERS];
    animScriptData_t animScriptData;
    // server information and game state
    int antilag;
    float timelimit;
    float weaponRestrictions;
    int minclients;
    int vkrKillMessage;
    char vkrVersion[64];
    int gamestate;
    int currentRound;
    float nextTimeLimit;
    char currentCampaign[64];
    int currentCampaignMap;
    int voteTime;
    int voteYes;
    int voteNo;
    kboolean voteModified;
    char voteString[256];
    int game_versioninfo;
    char gameShaderNames[32][64];
    int aReinfOffset[4];
    oidInfo_t oidInfo[18];
    int tdbAxisMapsXP[7][10];
    int tdbAlliedMapsXP[7][10];
    int ccLayers;
    // prompts and screen fade of the server commands
    int complaintClient, complaintEndTime;
    int applicationClient, applicationEndTime;
    int invitationClient, invitationEndTime;
    int propositionClient, propositionClient2, propositionEndTime;
    int autoFireteamCreateEndTime, autoFireteamJoinEndTime;
    int autoFireteamNum, autoFireteamEndTime, autoFireteamCreateNum, autoFireteamJoinNum;
    float fadeAlpha, fadeAlphaCurrent;
    int fadeStartTime, fadeDuration;
    vec3_t ccPortalPos, ccPortalAngles;
    int ccPortalEnt;
    int scoresRequestTime, numScores, statsRequestTime;
    fontInfo_t limboFont1;
    fontInfo_t limboFont1_lo;
    fontInfo_t limboFont2;
    fontInfo_t limboWeaponCountFont;
    float cursorX;
    float cursorY;
    kboolean dbShowing;
    int dumpStatsFile;
    int dumpStatsTime;
    // command map and deployment panel selection
    int ccSelectedLayer;
    int ccSelectedTeam;
    int ccSelectedObjective;
    int ccSelectedClass;
    int ccSelectedWeaponNumber;
    int ccSelectedWeapon;
    int ccSelectedWeapon2;
    int ccSelectedWeapon3;
    int ccLastObjectiveRequestTime;
    int ccFilter;
    kboolean autoMapExpanded;
    int autoMapExpandTime;
    kboolean autoMapOff;
    // static map models and sprites (cg_spawn.cpp)
    cg_gamemodel_t miscGameModels[MAX_STATIC_GAMEMODELS];
    cg_clientsprite_t miscClientSprites[MAX_STATIC_CLIENTSPRITES];
    int ccLayerCeils[MAX_CC_LAYERS];
    centity_t* gameManager; // the game-manager entity, or none
} cgs_t;

extern cg_t cg;
extern cgs_t cgs;
extern centity_t cg_entities[MAX_GENTITIES];

// --- cvars (cg_cvars.cpp)
extern vmCvar_t cg_fov, cg_letterbox, cg_aspectMode, cg_aspectFovMode, cg_errorDecay, cg_nopredict,
    cg_showmiss, cg_stats, cg_norender, pmove_fixed, pmove_msec, cg_gameType, cg_movespeed,
    developer, cg_thirdPerson, cg_thirdPersonRange, cg_thirdPersonAngle, cg_thirdPersonOffset,
    cg_portalScopes, cg_dynamicEye, cg_bloodDamageBlend, cg_zoomStepSniper, cg_gun_x, cg_gun_y,
    cg_gun_z, cg_autoReload, cg_autoAction, cg_autoactivate, cg_predictItems, int_cl_maxpackets,
    int_cl_timenudge, cg_drawNotifyText, cg_rconPassword, cg_refereePassword, demo_infoWindow,
    cg_crosshairColor, cg_crosshairAlpha, cg_crosshairColorAlt, cg_crosshairAlphaAlt;
void CG_RegisterCvars(void);
void CG_UpdateCvars(void);
void CG_setClientFlags(void);

// --- core services (cg_main.cpp)
void CG_Printf(const char* fmt, ...) PRINTF_LIKE(1, 2);
[[noreturn]] void CG_Error(const char* fmt, ...) PRINTF_LIKE(1, 2);
const char* CG_Argv(int arg);
const char* CG_ConfigString(int index);
// the first objective record of an entity number, or null
oidInfo_t* CG_OIDInfoForEntityNum(int num);
int CG_findClientNum(const char* s);
const char* CG_generateFilename(void);
kboolean CG_IsSinglePlayer(void);
void CG_Init(int serverMessageNum, int serverCommandSequence, int clientNum);
void CG_Shutdown(void);

// --- snapshots (cg_snapshot.cpp)
void CG_ProcessSnapshots(void);
// --- prediction and traces (cg_predict.cpp)
void CG_BuildSolidList(void);
void CG_Trace(trace_t* result, const vec3_t start, const vec3_t mins, const vec3_t maxs,
              const vec3_t end, int skipNumber, int mask);
void CG_TraceCapsule(trace_t* result, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                     const vec3_t end, int skipNumber, int mask);
void CG_TraceCapsule_World(trace_t* result, const vec3_t start, const vec3_t mins,
                           const vec3_t maxs, const vec3_t end, int skipNumber, int mask);
int CG_PointContents(const vec3_t point, int passEntityNum);
void CG_PredictPlayerState(void);
void CG_InterpolatePlayerState(kboolean grabAngles);
extern int cg_numSolidEntities;
extern int cg_numTriggerEntities;
// --- view (cg_view.cpp) and field of view (cg_fov.cpp)
int CG_CalcViewValues(void);
void CG_CalcVrect(void);
void CG_KickAngles(void);
void CG_Letterbox(float xsize, float ysize, kboolean center);
void CG_Concussive(centity_t* cent);
void CG_AddTestModel(void);
void CG_AdjustZoomVal(float val, int type);
void CG_ZoomIn_f(void);
void CG_ZoomOut_f(void);
int CG_CalcFov(void);
void CG_Zoom(void);
void CG_ToggleAiming(void);
void CG_SetupFrustum(void);
kboolean CG_CullPoint(const vec3_t pt);
kboolean CG_CullPointAndRadius(const vec3_t pt, float radius);
// --- frame (cg_frame.cpp)
void CG_DrawActiveFrame(int serverTime, stereoFrame_t stereoView, kboolean demoPlayback);
// the level clock is 32 bits and wraps: a time some milliseconds on (or back), and the
// milliseconds from one time to a later one
int CG_TimeAfter(int time, int msec);
int CG_TimeSince(int later, int earlier);
// the firing-effect flags of the snapshot entities (cg_snapshot.cpp)
extern int cg_fxflags;
// --- host entries (cg_main.cpp)
int CG_CheckExecKey(int key);

// --- services of the other folders
void CG_DrawInformation(kboolean forcerefresh);
void CG_LoadingString(const char* s);
void CG_ParseServerinfo(void);
void CG_ExecuteNewServerCommands(int latestSequence);
void CG_TransitionPlayerState(playerState_t* ps, playerState_t* ops);
void CG_Respawn(kboolean revived);
void CG_CheckEvents(centity_t* cent);
kboolean CG_EntOnFire(centity_t* cent);
void CG_ResetPlayerEntity(centity_t* cent);
void CG_AddPacketEntities(void);
void CG_DrawActive(stereoFrame_t stereoView);
void CG_AdjustPositionForMover(const vec3_t in, int moverNum, int fromTime, int toTime, vec3_t out,
                               vec3_t outDeltaAngles);
// a place or turn no float holds (a broken trajectory) reads as zero, axis by axis
void CG_ZeroNonFinite(vec3_t v);
// the frame a model lerps from: the one before, or the frame itself at the lowest number
int CG_PreviousFrame(int frame);
void CG_EventHandling(int type, kboolean fForced);
void CG_ObjectivePrint(const char* str, int charWidth);
void CG_SetupDlightstyles(void);
void CG_LoadObjectiveData(void);
void CG_StartMusic(void);
void CG_QueueMusic(void);
void CG_FinishWeaponChange(int lastweap, int newweap);
kboolean CG_DrawMultiview(void);
float VKR_CG_Deafness(void);
void VKR_CG_LightForPointDirected(const vec3_t point, const vec3_t normal, vec3_t light);
kboolean CG_CalcMuzzlePoint(int entityNum, vec3_t muzzle);
void CG_Fade(int r, int g, int b, int a, int time, int duration);

// --- host calls (cg_syscalls.cpp)
#include "cg_syscalls.h"
