// Basic types and the records whose layout the host engine fixes.
//
// Both the game modules and the stand-in host include this header. The host
// reads and writes these records through pointers (and reads the entity and
// client arrays by stride), so their field order and sizes are a contract:
// every field is a 32-bit int or float unless its type says otherwise. Nothing
// here may reference a module global.
#pragma once

#include <cstdint>

typedef unsigned char byte;

typedef int kboolean;
enum
{
    kfalse = 0,
    ktrue = 1
};

typedef float vec_t;
typedef vec_t vec2_t[2];
typedef vec_t vec3_t[3];
typedef vec_t vec4_t[4];
typedef vec_t vec5_t[5];

typedef int fileHandle_t;
typedef int sfxHandle_t;
typedef int cvarHandle_t;
typedef int qhandle_t;

// sizes of the host's arrays and limits of its strings
#define MAX_CLIENTS          64
#define GENTITYNUM_BITS      10
#define MAX_GENTITIES        (1 << GENTITYNUM_BITS)
#define ENTITYNUM_NONE       (MAX_GENTITIES - 1)
#define ENTITYNUM_WORLD      (MAX_GENTITIES - 2)
#define ENTITYNUM_MAX_NORMAL (MAX_GENTITIES - 2)

#define MAX_QPATH             64
#define MAX_OSPATH            256
#define MAX_STRING_CHARS      1024
#define MAX_STRING_TOKENS     256
#define MAX_TOKEN_CHARS       1024
#define MAX_INFO_STRING       1024
#define MAX_INFO_KEY          1024
#define MAX_INFO_VALUE        1024
#define MAX_CVAR_VALUE_STRING 256
#define MAX_SAY_TEXT          150
#define MAX_CONFIGSTRINGS     1024

#define MAX_STATS      16
#define MAX_PERSISTANT 16
#define MAX_POWERUPS   16
#define MAX_HOLDABLE   16
#define MAX_WEAPONS    64
#define MAX_EVENTS     4
#define MAX_PS_EVENTS  4

// host's time units and angle encoding
#define ANGLE2SHORT(x) ((int)((x)*65536 / 360) & 65535)
#define SHORT2ANGLE(x) ((x) * (360.0 / 65536))

// mode of the host's file open call
typedef enum
{
    FS_READ = 0,
    FS_WRITE = 1,
    FS_APPEND = 2,
    FS_APPEND_SYNC = 3
} fsMode_t;

// Calendar time filled by the host (month from 0).
typedef struct
{
    int tm_sec;
    int tm_min;
    int tm_hour;
    int tm_mday;
    int tm_mon;
    int tm_year;
    int tm_wday;
    int tm_yday;
    int tm_isdst;
} ktime_t;

// The module's mirror of one host cvar; the host fills it on register and update.
typedef struct
{
    cvarHandle_t handle;
    int modificationCount;
    float value;
    int integer;
    char string[MAX_CVAR_VALUE_STRING];
} vmCvar_t;

// One token of the host's script parser.
typedef struct pc_token_s
{
    int type;
    int subtype;
    int intvalue;
    float floatvalue;
    char string[MAX_TOKEN_CHARS];
    int line;
    int linescrossed;
} pc_token_t;

// token types and subtypes of the host's script parser
#define TT_STRING      1
#define TT_LITERAL     2
#define TT_NUMBER      3
#define TT_NAME        4
#define TT_PUNCTUATION 5

#define TT_DECIMAL  0x0008
#define TT_HEX      0x0100
#define TT_OCTAL    0x0200
#define TT_BINARY   0x0400
#define TT_FLOAT    0x0800
#define TT_INTEGER  0x1000
#define TT_LONG     0x2000
#define TT_UNSIGNED 0x4000

// A tag's placement, filled by the host.
typedef struct
{
    vec3_t origin;
    vec3_t axis[3];
} orientation_t;

// A route goal filled by the host's navigation.
typedef struct
{
    vec3_t origin;
    int areanum;
    unsigned short starttraveltime;
    unsigned short goaltraveltime;
    unsigned short extratraveltime;
} aas_altroutegoal_t;

// A collision plane.
typedef struct cplane_s
{
    vec3_t normal;
    float dist;
    byte type;
    byte signbits;
    byte pad[2];
} cplane_t;

// Result of a swept-box trace. entityNum is ENTITYNUM_WORLD for the world,
// ENTITYNUM_NONE when nothing was hit.
typedef struct
{
    kboolean allsolid;
    kboolean startsolid;
    float fraction;
    vec3_t endpos;
    cplane_t plane;
    int surfaceFlags;
    int contents;
    int entityNum;
} trace_t;

// One user command. Moves are signed -127..127; angles are 16-bit angle units.
typedef struct usercmd_s
{
    int serverTime;
    byte buttons;
    byte wbuttons;
    byte weapon;
    byte flags;
    int angles[3];
    signed char forwardmove;
    signed char rightmove;
    signed char upmove;
    byte doubleTap;
    byte identClient;
} usercmd_t;

// A motion: type, start time, duration, base and delta.
typedef struct
{
    int trType;
    int trTime;
    int trDuration;
    vec3_t trBase;
    vec3_t trDelta;
} trajectory_t;

// The networked state of one entity, delta-sent to the clients.
typedef struct entityState_s
{
    int number;
    int eType;
    int eFlags;
    trajectory_t pos;
    trajectory_t apos;
    int time;
    int time2;
    vec3_t origin;
    vec3_t origin2;
    vec3_t angles;
    vec3_t angles2;
    int otherEntityNum;
    int otherEntityNum2;
    int groundEntityNum;
    int constantLight;
    int dl_intensity;
    int loopSound;
    int modelindex;
    int modelindex2;
    int clientNum;
    int frame;
    int solid;
    int event;
    int eventParm;
    int eventSequence;
    int events[MAX_EVENTS];
    int eventParms[MAX_EVENTS];
    int powerups;
    int weapon;
    int legsAnim;
    int torsoAnim;
    int density;
    int dmgFlags;
    int onFireStart;
    int onFireEnd;
    int nextWeapon;
    int teamNum;
    int effect1Time;
    int effect2Time;
    int effect3Time;
    int aiState;
    int animMovetype;
} entityState_t;

// The part of an entity that the host's collision world reads and writes.
typedef struct
{
    kboolean linked;
    int linkcount;
    int svFlags;
    int singleClient;
    kboolean bmodel;
    vec3_t mins;
    vec3_t maxs;
    int contents;
    vec3_t absmin;
    vec3_t absmax;
    vec3_t currentOrigin;
    vec3_t currentAngles;
    int ownerNum;
    int eventTime;
    int worldflags;
    kboolean snapshotCallback;
} entityShared_t;

// The networked and predicted state of one player. The modification keeps
// some of its own values in spare slots (holdable, stats, persistant); the
// shared packing code says which.
typedef struct playerState_s
{
    int commandTime;
    int pm_type;
    int bobCycle;
    int pm_flags;
    int pm_time;

    vec3_t origin;
    vec3_t velocity;
    int weaponTime;
    int weaponDelay;
    int grenadeTimeLeft;
    int gravity;
    float leanf;
    int speed;
    int delta_angles[3];
    int groundEntityNum;

    int legsTimer;
    int legsAnim;
    int torsoTimer;
    int torsoAnim;
    int movementDir;

    int eFlags;
    int eventSequence;
    int events[MAX_PS_EVENTS];
    int eventParms[MAX_PS_EVENTS];
    int oldEventSequence;
    int externalEvent;
    int externalEventParm;
    int externalEventTime;
    int entityEventSequence;

    int clientNum;
    int weapon;
    int weaponstate;
    int nextWeapon;
    int weapAnim;

    vec3_t viewangles;
    int viewheight;

    int damageEvent;
    int damageYaw;
    int damagePitch;
    int damageCount;

    int stats[MAX_STATS];
    int persistant[MAX_PERSISTANT];
    int powerups[MAX_POWERUPS];
    int ammo[MAX_WEAPONS];
    int ammoclip[MAX_WEAPONS];
    int holdable[MAX_HOLDABLE];
    int weapons[MAX_WEAPONS / (sizeof(int) * 8)];

    int weapHeat[MAX_WEAPONS];
    int curWeapHeat;
    int aimSpreadScale;
    float aimSpreadScaleFloat;
    int lastFireTime;
    int classWeaponTime;
    int jumpTime;
    int sprintExertTime;

    vec3_t mins;
    vec3_t maxs;
    float crouchMaxZ;
    float standViewHeight;
    float crouchViewHeight;
    float deadViewHeight;
    float runSpeedScale;
    float sprintSpeedScale;
    float crouchSpeedScale;
    float friction;

    int viewlocked;
    int viewlocked_entNum;
    int serverCursorHint;
    int serverCursorHintVal;
    int identifyClient;
    int identifyClientHealth;

    int onFireStart;
    int teamNum;
    int aiState;
    int ping;
    int pmove_framecount;
} playerState_t;

static_assert(sizeof(int) == 4 && sizeof(float) == 4, "the host records use 32-bit fields");
static_assert(sizeof(usercmd_t) == 28, "usercmd_t layout");
static_assert(sizeof(trace_t) == 56, "trace_t layout");
static_assert(sizeof(pc_token_t) == 1048, "pc_token_t layout");
static_assert(sizeof(vmCvar_t) == 272, "vmCvar_t layout");
