// Stand-ins for the shared foundations (host call wrappers, printing, level
// pool, enumerations, string and math helpers) until the shared code lands.
// Only what the server skeleton uses is here; the shared code replaces this
// file and g_stub_shared.cpp as a whole.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "g_public.h"
#include "host_records.h"
#include "k_ext.h"

// Declares the constants, host calls and helpers that the server modules share, with the vector
// operations as macros. The entity record is only named here, which is enough because the host
// calls take it by pointer. Errors, allocation and logging depend on one another: a failed
// allocation goes through the error function, which ends in the host's error call and does not
// return. The host entry point must be set, and the level pool reset, before a level makes use of
// these.
struct gentity_s;

// ---- enumerations shared by the modules ----
typedef enum
{
    // The numbers are written out and have gaps, so a new name needs a value of its own. One added
    // after ET_FLAMEBARREL without a value would become 22 and collide with ET_FP_PARTS.
    ET_GENERAL = 0,
    ET_PLAYER = 1,
    ET_ITEM = 2,
    ET_MISSILE = 3,
    ET_MOVER = 4,
    ET_PORTAL = 6,
    ET_FLAMEBARREL = 21,
    ET_FP_PARTS = 22,
    ET_FIRE_COLUMN = 23,
    ET_FIRE_COLUMN_SMOKE = 24,
    ET_RAMJET = 25,
    ET_FLAMETHROWER_CHUNK = 26,
    ET_EXPLO_PART = 27,
    ET_PROP = 28,
    ET_CONSTRUCTIBLE = 33,
    ET_CORPSE = 41,
    ET_MG42_BARREL = 44,
    ET_HEALER = 53,
    ET_SUPPLIER = 54,
    ET_COMMANDMAP_MARKER = 59,
    ET_KORV_OBJECTIVE = 60,
    ET_EVENTS = 67
} entityType_t;

enum
{
    TR_STATIONARY = 0,
    TR_LINEAR = 2,
    VKR_TAG_LINEAR_PATH = 16
};

enum
{
    EV_ITEM_POP = 47,
    EV_GENERAL_SOUND = 51,
    EV_POPUPMESSAGE = 126
};

typedef enum
{
    MOD_UNKNOWN = 0,
    MOD_PANZERFAUST = 17,
    MOD_GRENADE_LAUNCHER = 18,
    MOD_GRENADE_PINEAPPLE = 20,
    MOD_DYNAMITE = 26,
    MOD_AIRSTRIKE = 27,
    MOD_ARTY = 30,
    MOD_TELEFRAG = 35,
    MOD_GPG40 = 43,
    MOD_M7 = 44,
    MOD_LANDMINE = 45,
    MOD_SATCHEL = 46,
    MOD_CRUSH_CONSTRUCTIONDEATH_NOATTACKER = 54,
    MOD_MORTAR = 57,
    MOD_SMOKEGRENADE = 62,
    // An upper bound, not a cause of death: valid values run from 0 to 64, and an array indexed by
    // cause needs this many entries.
    MOD_NUM_MODS = 65
} meansOfDeath_t;

typedef enum
{
    TEAM_FREE = 0,
    TEAM_AXIS = 1,
    TEAM_ALLIES = 2,
    TEAM_SPECTATOR = 3,
    // Counts the free and spectator entries too, so an array of this size can be indexed by each
    // team value above.
    TEAM_NUM_TEAMS = 4
} team_t;

typedef enum
{
    // Negative, so the state cannot index an array directly.
    GS_INITIALIZE = -1,
    GS_PLAYING = 0,
    GS_WARMUP_COUNTDOWN = 1,
    GS_WARMUP = 2,
    GS_INTERMISSION = 3,
    GS_WAITING_FOR_PLAYERS = 4,
    GS_RESET = 5
} gamestate_t;

typedef enum
{
    GT_SINGLE_PLAYER = 0,
    GT_COOP = 1,
    GT_KORV = 2,
    GT_KORV_STOPWATCH = 3,
    GT_KORV_CAMPAIGN = 4,
    GT_KORV_LMS = 5,
    GT_VKR_RESERVED = 6,
    GT_VKR_BODYCOUNT = 7,
    // Sizes the gametype table that BG_GetGametypeDef reads and is the first value it rejects; a
    // new gametype needs an entry there as well.
    GT_MAX_GAME_TYPE = 8
} gametype_t;

enum
{
    // Type of the single placeholder entry in bg_itemlist.
    IT_BAD = 0,
    IT_TEAM = 8
};

#define WP_LANDMINE      26
#define PW_OPS_DISGUISED 8
#define STAT_XP          8
#define SK_NUM_SKILLS    7
#define WS_MAX           22

// Each flag is one bit, so they are combined with | and tested with &. The prone and prone-moving
// bits are separate, and a test for one says nothing about the other.
#define EFL_NODRAW        0x00000040
#define EFL_TAG_CONNECTED 0x00008000
#define EFL_PATH_LINKED   0x00020000
#define EFL_PRONE         0x00080000
#define EFL_PRONE_MOVING  0x00100000

// ---- host calls ----
void trap_Printf(const char* text);
// Callers rely on noreturn and place no recovery code after the call, so the definition must never
// come back.
[[noreturn]] void trap_Error(const char* text);
int trap_Milliseconds(void);
void trap_Cvar_Register(vmCvar_t* cvar, const char* var_name, const char* value, int flags);
void trap_Cvar_Update(vmCvar_t* cvar);
void trap_Cvar_Set(const char* var_name, const char* value);
int trap_Cvar_VariableIntegerValue(const char* var_name);
void trap_Cvar_VariableStringBuffer(const char* var_name, char* buffer, int bufsize);
void trap_Cvar_LatchedVariableStringBuffer(const char* var_name, char* buffer, int bufsize);
int trap_FS_FOpenFile(const char* qpath, fileHandle_t* f, fsMode_t mode);
void trap_FS_Read(void* buffer, int len, fileHandle_t f);
int trap_FS_Write(const void* buffer, int len, fileHandle_t f);
void trap_FS_FCloseFile(fileHandle_t f);
void trap_SendConsoleCommand(int exec_when, const char* text);
void trap_LocateGameData(struct gentity_s* gEnts, int numGEntities, int sizeofGEntity_t,
                         playerState_t* clients, int sizeofGClient);
void trap_SendServerCommand(int clientNum, const char* text);
void trap_SetConfigstring(int num, const char* string);
void trap_GetConfigstring(int num, char* buffer, int bufferSize);
void trap_GetServerinfo(char* buffer, int bufferSize);
void trap_LinkEntity(struct gentity_s* ent);
void trap_UnlinkEntity(struct gentity_s* ent);
// list must have room for maxcount entries.
int trap_EntitiesInBox(const vec3_t mins, const vec3_t maxs, int* list, int maxcount);
kboolean trap_GetEntityToken(char* buffer, int bufferSize);
int trap_DebugPolygonCreate(int color, int numPoints, vec3_t* points);
kboolean trap_GetTag(int clientNum, int tagFileNumber, char* tagName, orientation_t* orientation);
void trap_PbStat(int clientNum, const char* category, const char* values);

// ---- printing, log, errors, level pool ----
void G_Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The attribute lets the compiler check the arguments against the format, with the format as
// parameter 1 and the values from parameter 2.
void G_DPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void G_Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void G_LogPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Com_Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Blocks last until G_InitMemory is next called; there is no call to free one.
void* G_Alloc(int size);
void G_InitMemory(void);

// ---- strings and info strings ----
char* va(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The format is the third parameter here, so the attribute numbers differ from those of the
// printing functions.
void Com_sprintf(char* dest, int size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void K_strncpyz(char* dest, const char* src, int destsize);
void K_strcat(char* dest, int size, const char* src);
int K_stricmp(const char* s1, const char* s2);
char* K_strlwr(char* s1);
const char* Info_ValueForKey(const char* s, const char* key);
void Info_SetValueForKey(char* s, const char* key, const char* value);

// ---- math ----
#define DotProduct(x, y) ((x)[0] * (y)[0] + (x)[1] * (y)[1] + (x)[2] * (y)[2])
// These macros evaluate their arguments several times, so do not pass an expression with side
// effects such as i++. The output may be one of the inputs, because each component depends only on
// the same component of the inputs.
#define VectorSubtract(a, b, c)                                                                    \
    ((c)[0] = (a)[0] - (b)[0], (c)[1] = (a)[1] - (b)[1], (c)[2] = (a)[2] - (b)[2])
#define VectorAdd(a, b, c)                                                                         \
    ((c)[0] = (a)[0] + (b)[0], (c)[1] = (a)[1] + (b)[1], (c)[2] = (a)[2] + (b)[2])
#define VectorCopy(a, b)     ((b)[0] = (a)[0], (b)[1] = (a)[1], (b)[2] = (a)[2])
#define VectorScale(v, s, o) ((o)[0] = (v)[0] * (s), (o)[1] = (v)[1] * (s), (o)[2] = (v)[2] * (s))
// Computes o = v + b * s: from (1, 2, 3) with s 10 along (1, 0, 0) it gives (11, 2, 3).
#define VectorMA(v, s, b, o)                                                                       \
    ((o)[0] = (v)[0] + (b)[0] * (s), (o)[1] = (v)[1] + (b)[1] * (s), (o)[2] = (v)[2] + (b)[2] * (s))
#define VectorClear(a)        ((a)[0] = (a)[1] = (a)[2] = 0)
#define VectorSet(v, x, y, z) ((v)[0] = (x), (v)[1] = (y), (v)[2] = (z))
// Compares exactly, without a tolerance, so vectors that differ only by rounding count as
// different.
#define VectorCompare(a, b)   ((a)[0] == (b)[0] && (a)[1] == (b)[1] && (a)[2] == (b)[2])

// Shared and not const, so it must never be passed as an output.
extern vec3_t vec3_origin;
vec_t VectorNormalize(vec3_t v);
void CrossProduct(const vec3_t v1, const vec3_t v2, vec3_t cross);
void AngleVectors(const vec3_t angles, vec3_t forward, vec3_t right, vec3_t up);
void AnglesToAxis(const vec3_t angles, vec3_t axis[3]);
void vectoangles(const vec3_t value1, vec3_t angles);
void SnapVector(vec3_t v);
int VKR_TruncateNativeInteger(kext_t value);
// The three random functions all advance the seed they are given, so calls that share a seed
// affect each other's results.
int K_rand(int* seed);
float K_random(int* seed);
float K_crandom(int* seed);
