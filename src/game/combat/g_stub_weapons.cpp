// Stand-ins for weapons, ballistics and hit detection until that subsystem lands.
#include "g_combat.h"

#include <cstring>

void G_VKRPoseAnimationAssigned(playerState_t* ps, animModelInfo_t* model, animBodyPart_t part,
                                int previous, int animation)
{
    (void)ps;
    (void)model;
    (void)part;
    (void)previous;
    (void)animation;
}

int G_LandmineSnapshotCallback(int entityNum, int clientNum)
{
    (void)entityNum;
    (void)clientNum;
    return 1;
}

void G_VKRPoseInit(void) {}
void G_VKRPoseResetCharacters(void) {}
void G_VKRPoseShutdown(void) {}
void G_RunMissile(gentity_t* ent)
{
    G_RunThink(ent);
}
void G_RunFlamechunk(gentity_t* ent)
{
    (void)ent;
}

void LandMineTrigger(gentity_t* trigger)
{
    (void)trigger;
}

int G_CountTeamLandmines(team_t team)
{
    (void)team;
    return 0;
}

// ---- called by clients in the world ----

void G_VKRPoseResetClient(gentity_t* ent)
{
    (void)ent;
}

void G_VKRPoseCharacterChanged(gclient_t* client)
{
    (void)client;
}

kboolean G_VKRPoseRegisterCharacter(bg_character_t* character, const bg_characterDef_t* definition)
{
    (void)character;
    (void)definition;
    return ktrue;
}

void* G_VKRPoseBeginCommand(gentity_t* ent)
{
    (void)ent;
    return nullptr;
}

void G_VKRPoseEndCommand(gentity_t* ent)
{
    (void)ent;
}

gentity_t* weapon_grenadelauncher_fire(gentity_t* ent, int grenType)
{
    (void)ent;
    (void)grenType;
    return nullptr;
}

void Weapon_Engineer(gentity_t* ent)
{
    (void)ent;
}

kboolean G_SweepForLandmines(vec3_t origin, float radius, int team)
{
    (void)origin;
    (void)radius;
    (void)team;
    return kfalse;
}

void G_ExplodeMines(gentity_t* ent)
{
    (void)ent;
}

void G_FadeItems(gentity_t* ent, int modType)
{
    (void)ent;
    (void)modType;
}

void CalcMuzzlePointForActivate(gentity_t* ent, vec_t* forward, vec_t* right, vec_t* up,
                                vec_t* muzzlePoint)
{
    (void)ent;
    (void)forward;
    (void)right;
    (void)up;
    (void)muzzlePoint;
}

// the console's revive: without the revive code nobody comes back
void G_RevivePlayer(gentity_t* ent, gentity_t* reviver)
{
    (void)ent;
    (void)reviver;
}

// ---- pose service: not running, so no character can be posed or presented ----

void G_VKRPoseStats(g_vkrPoseStats_t* out)
{
    if (out)
        memset(out, 0, sizeof(*out));
}

int G_VKRPoseAssetInfo(const bg_character_t* character, g_vkrPoseAssetInfo_t* out)
{
    (void)character;
    if (out)
        memset(out, 0, sizeof(*out));
    return 0;
}

int G_VKRPosePresentationIdentity(gentity_t* ent, uint32_t* mapGeneration, uint32_t* generation)
{
    (void)ent;
    if (mapGeneration)
        *mapGeneration = 0;
    if (generation)
        *generation = 0;
    return 0;
}

int G_VKRPosePresentationMetadata(gentity_t* ent, g_vkrPosePresentationMetadata_t* out)
{
    (void)ent;
    if (out)
        memset(out, 0, sizeof(*out));
    return 0;
}

int G_VKRPosePresentationProfiles(uint32_t* out, int capacity)
{
    (void)out;
    return capacity < 0 ? -1 : 0;
}

int G_VKRPosePresentationTrace(const g_vkrPresentationQuery_t* query, const vec3_t start,
                               const vec3_t end, g_vkrPoseTraceResult_t* out, double maxFraction)
{
    (void)query;
    (void)start;
    (void)end;
    (void)maxFraction;
    if (out)
        memset(out, 0, sizeof(*out));
    return G_VKR_POSE_TRACE_UNSUPPORTED;
}

kboolean G_VKRPosePresentationTraceMatches(const g_vkrPoseTraceResult_t* result,
                                           const g_vkrPresentationQuery_t* query,
                                           const vec3_t start, const vec3_t end, double maxFraction)
{
    (void)result;
    (void)query;
    (void)start;
    (void)end;
    (void)maxFraction;
    return kfalse;
}

int G_VKRPosePresentationBounds(const g_vkrPresentationQuery_t* query, float mins[3][3],
                                float maxs[3][3])
{
    (void)query;
    (void)mins;
    (void)maxs;
    return 0;
}

void G_VKRPoseCapture(gentity_t* ent)
{
    (void)ent;
}

void G_VKRPoseResetHistory(gentity_t* ent)
{
    (void)ent;
}

// ---- support tools, fire support, projectiles, explosives, flamethrower ----

void Weapon_Artillery(gentity_t* ent)
{
    (void)ent;
}

gentity_t* weapon_gpg40_fire(gentity_t* ent, int grenType)
{
    (void)ent;
    (void)grenType;
    return nullptr;
}

gentity_t* weapon_mortar_fire(gentity_t* ent, int grenType)
{
    (void)ent;
    (void)grenType;
    return nullptr;
}

gentity_t* fire_rocket(gentity_t* self, vec3_t start, vec3_t dir)
{
    (void)self;
    (void)start;
    (void)dir;
    return nullptr;
}

gentity_t* fire_grenade(gentity_t* self, vec3_t start, vec3_t velocity, int grenadeWPID)
{
    (void)self;
    (void)start;
    (void)velocity;
    (void)grenadeWPID;
    return nullptr;
}

kboolean G_ExplodeSatchels(gentity_t* ent)
{
    (void)ent;
    return kfalse;
}

void G_PlaceTripmine(gentity_t* ent)
{
    (void)ent;
}

void Weapon_Syringe(gentity_t* ent)
{
    (void)ent;
}

void Weapon_MagicAmmo(gentity_t* ent)
{
    (void)ent;
}

void Weapon_Medic(gentity_t* ent)
{
    (void)ent;
}

void Weapon_FlamethrowerFire(gentity_t* ent)
{
    (void)ent;
}

void G_ExplodeMissile(gentity_t* ent)
{
    (void)ent;
}
