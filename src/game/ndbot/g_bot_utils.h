// Small services the bots and several game systems share.
#pragma once
#include "g_local.h"

// Gathers the lookups that bots share with other game systems: finding entities by name, number,
// kind or weapon, reading construction state, comparing angles and asking what a bot can see. The
// finders take the last hit as `start`, so a caller can walk the matches by handing each result
// back in. A sight query draws on two records declared here: BotEntityInfo fills an
// aas_entityinfo_t with the target's box and origin, BotAI_Trace fills a bsp_trace_t for a line,
// and BotEntityVisible turns both into one figure.
enum botStaticEntityEnum_t
{
    BOTSTATICENTITY_CHECKPOINT,
    BOTSTATICENTITY_FLAGONLY,
    BOTSTATICENTITY_MG42,
    BOTSTATICENTITY_OBJECTIVE_INFO,
    BOTSTATICENTITY_CTF_REDFLAG,
    BOTSTATICENTITY_CTF_BLUEFLAG,
    BOTSTATICENTITY_FUNC_EXPLOSIVE,
    BOTSTATICENTITY_FUNC_DOOR,
    BOTSTATICENTITY_FUNC_DOOR_ROTATING,
    BOTSTATICENTITY_FUNC_CONSTRUCTIBLE,
    BOTSTATICENTITY_TRIGGER_MULTIPLE,
    BOTSTATICENTITY_FLAGONLY_MULTIPLE,
    BOTSTATICENTITY_BOT_LANDMINE_AREA,
    BOTSTATICENTITY_BOT_ATTRACTOR,
    BOTSTATICENTITY_BOT_SNIPERSPOT,
    BOTSTATICENTITY_BOT_LANDMINESPOTINGSPOT,
    // The kinds count up from 0 to 15, so this comes out as 16. Add a new kind above it, without
    // an explicit value, or it stops being the count.
    NUM_BOTSTATICENTITY
};

// The two numbers give the positions of the format and of the first variadic argument. They must
// shift if a parameter is put in front.
void BotAI_Print(int type, const char* fmt, ...) PRINTF_LIKE(2, 3);

char* ClientName(int client, char* name, int size);
int ClientFromName(const char* name);
int FindClientByName(const char* name);
const char* stristr(const char* str, const char* sub);
gentity_t* BotFindEntityForName(const char* name);
gentity_t* BotGetEntity(int num);
float* BotGetOrigin(int num);

kboolean InFieldOfVision(vec3_t viewangles, float fov, vec3_t angles);
kboolean G_WeaponCharged(playerState_t* ps, int team, int weapon, int* skills);

gentity_t* BotFindNextStaticEntity(gentity_t* start, int kind);
// builds the per-kind lists now rather than at the first search
void BotBuildStaticEntityCache(void);
gentity_t* G_FindMissile(gentity_t* start, int weapon);
gentity_t* G_FindDynamite(gentity_t* start);
// Start with null and pass each grenade back in to get the next; null ends the walk.
gentity_t* G_FindSmokeBomb(gentity_t* start);
gentity_t* G_FindLandmine(gentity_t* start);
gentity_t* G_FindSatchels(gentity_t* start);

kboolean G_ConstructionIsFullyBuilt(gentity_t* ent);
kboolean G_ConstructionIsPartlyBuilt(gentity_t* ent);
kboolean G_ConstructionBegun(gentity_t* ent);
kboolean G_ConstructionIsDestroyable(gentity_t* ent);
gentity_t* G_ConstructionForTeam(gentity_t* toi, int team);
gentity_t* G_IsConstructible(team_t team, gentity_t* toi);

float AngleDifference(float ang1, float ang2);
float VKR_BotAngleDifferenceValue(kext_t a, kext_t b);
kboolean BotSinglePlayer(void);
kboolean BotCoop(void);

// the host bot library's trace record, as the bots read it
struct bsp_plane_t
{
    vec3_t normal;
    float dist;
    int type;
    int signbits;
};

struct bsp_surface_t
{
    int value;
};

struct bsp_trace_t
{
    kboolean allsolid;
    kboolean startsolid;
    float fraction;
    vec3_t endpos;
    bsp_plane_t plane;
    // BotAI_Trace has no source for this, `sidenum` or `contents` and leaves them zero, so a zero
    // there says nothing about what was hit.
    float exp_dist;
    int sidenum;
    bsp_surface_t surface;
    int contents;
    int ent;
};

// what the host's bot system knows of an entity
struct aas_entityinfo_t
{
    int valid;
    int type;
    int flags;
    int number;
    vec3_t origin;
    vec3_t angles;
    // The box is relative to `origin`: its world middle is `origin` plus half the sum of `mins`
    // and `maxs`.
    vec3_t mins;
    vec3_t maxs;
    int groundent;
    vec3_t lastvisorigin; // where it was seen before `origin`
    float update_time;    // seconds between the two origins
};

void BotAI_Trace(bsp_trace_t* bsptrace, vec3_t start, vec3_t mins, vec3_t maxs, vec3_t end,
                 int passent, int contentmask);
void BotEntityInfo(int num, aas_entityinfo_t* info);

// Returns 0 for unseen up to 1 for clear sight. A `fov` of 360 or more, or null `viewangles`,
// skips the angle test; a null `entorigin` means the entity's own origin.
float BotEntityVisible(int viewer, vec3_t eye, vec3_t viewangles, float fov, int ent,
                       vec3_t entorigin);
kboolean BotEntInvisibleBySmokeBomb(vec3_t start, vec3_t end);
kboolean BotVisibleFromPos(vec3_t srcorigin, int srcnum, vec3_t destorigin, int destent,
                           kboolean dummy);
kboolean BotCheckAttackAtPos(int entnum, int enemy, vec3_t pos, kboolean ducking,
                             kboolean allowHitWorld);

int BotCanSnipe(gentity_t* bot, kboolean checkAmmo);
int BotGetTargetDynamite(int* list, int listSize, gentity_t* target);
void BotCalculateMg42Spots(void);
void BotCountLandMines(void);
