// Stand-ins for weapons, ballistics and hit detection until that subsystem lands.
#include "g_combat.h"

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
void G_VKRHitDebugFrame(void) {}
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

void G_VKRPresentationUserinfo(int clientNum, const char* userinfo)
{
    (void)clientNum;
    (void)userinfo;
}

void G_VKRPresentationConnect(int clientNum)
{
    (void)clientNum;
}

unsigned G_VKRPresentationChallenge(int clientNum)
{
    (void)clientNum;
    return 0;
}

void G_VKRPresentationResetClient(gentity_t* ent)
{
    (void)ent;
}

void G_VKRPresentationClear(gentity_t* ent)
{
    (void)ent;
}

void G_VKRPresentationPublish(gentity_t* ent)
{
    (void)ent;
}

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

// ---- hit-detection debugging ----

void G_VKRHitDebugShot(gentity_t* ent, int layer)
{
    (void)ent;
    (void)layer;
}

void G_VKRHitDebugTrace(const char* stage, int shooter, int target, int region, const trace_t* tr)
{
    (void)stage;
    (void)shooter;
    (void)target;
    (void)region;
    (void)tr;
}

kboolean G_VKRHitDebugTarget(gentity_t* target)
{
    (void)target;
    return kfalse;
}

kboolean G_VKRHitDebugLogAllowed(void)
{
    return kfalse;
}

// ---- presentation query and pose trace: nothing is published yet, so every
// player is tested with his three boxes ----

int G_VKRPresentationQuery(int clientNum, unsigned shotTime, unsigned receiptCeiling,
                           g_vkrPresentationQuery_t* query)
{
    (void)shotTime;
    (void)receiptCeiling;
    if (query)
        query->clientNum = clientNum;
    return 0;
}

int G_VKRPosePresentationTrace(const g_vkrPresentationQuery_t* query, const vec3_t start,
                               const vec3_t end, g_vkrPoseTraceResult_t* result, double nearest)
{
    (void)query;
    (void)start;
    (void)end;
    (void)result;
    (void)nearest;
    return 0;
}

kboolean G_VKRPosePresentationTraceMatches(const g_vkrPoseTraceResult_t* trace,
                                           const g_vkrPresentationQuery_t* query,
                                           const vec3_t start, const vec3_t end, double maxFraction)
{
    (void)trace;
    (void)query;
    (void)start;
    (void)end;
    (void)maxFraction;
    return kfalse;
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

// no constructibles are in the game yet
void AutoBuildConstruction(gentity_t* constructible)
{
    (void)constructible;
}
