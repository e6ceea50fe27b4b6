// Stand-ins for weapons, ballistics and hit detection until that subsystem lands.
#include "g_local.h"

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
void G_VKRWeaponStatsResetAll(void) {}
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

void G_Damage(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker, vec3_t dir, vec3_t point,
              int damage, int dflags, int mod)
{
    (void)targ;
    (void)inflictor;
    (void)attacker;
    (void)dir;
    (void)point;
    (void)damage;
    (void)dflags;
    (void)mod;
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

void G_StoreClientPosition(gentity_t* ent)
{
    (void)ent;
}

void G_ResetMarkers(gentity_t* ent)
{
    (void)ent;
}

void G_VKRResetFrameMarkers(gentity_t* ent)
{
    (void)ent;
}

void FireWeapon(gentity_t* ent)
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

void player_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
                int meansOfDeath)
{
    (void)self;
    (void)inflictor;
    (void)attacker;
    (void)damage;
    (void)meansOfDeath;
}

void body_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
              int meansOfDeath)
{
    (void)self;
    (void)inflictor;
    (void)attacker;
    (void)damage;
    (void)meansOfDeath;
}

void AddScore(gentity_t* ent, int score)
{
    (void)ent;
    (void)score;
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

// without the damage code nothing is in reach of damage
kboolean CanDamage(gentity_t* targ, vec3_t origin)
{
    (void)targ;
    (void)origin;
    return kfalse;
}
