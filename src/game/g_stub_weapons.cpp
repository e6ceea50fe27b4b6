// Stand-ins for weapons, ballistics and hit detection until that subsystem lands.
#include "g_local.h"

// Supplies bodies for weapon, pose, damage, score and landmine entry points so that callers link
// and run. Most discard their arguments and change nothing: G_Damage leaves the target's health as
// it was, and AddScore leaves the score. G_RunMissile still passes its entity on to G_RunThink,
// and the two landmine queries answer with constants.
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
    // The missile gets no movement or impact test here, just its think step.
    G_RunThink(ent);
}
void G_RunFlamechunk(gentity_t* ent)
{
    (void)ent;
}

int G_CountTeamLandmines(team_t team)
{
    (void)team;
    // Zero for either team, so a caller that compares this with a limit sees no mines placed.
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

void player_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage, int meansOfDeath)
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
