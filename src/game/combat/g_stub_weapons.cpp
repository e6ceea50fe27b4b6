// Stand-ins for weapons, ballistics and hit detection until that subsystem lands.
#include "g_combat.h"

int G_LandmineSnapshotCallback(int entityNum, int clientNum)
{
    (void)entityNum;
    (void)clientNum;
    return 1;
}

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

gentity_t* fire_mortar(gentity_t* self, vec3_t start, vec3_t dir)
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
