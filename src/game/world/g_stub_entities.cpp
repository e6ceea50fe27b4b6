// Stand-ins for world entities and map scripts until that subsystem lands: its
// spawn functions spawn nothing yet.
#include "g_local.h"

void G_SpawnNotBuilt(gentity_t* ent, kboolean* logged)
{
    if (!*logged)
    {
        *logged = ktrue;
        G_Printf("%s: not built yet, nothing spawned\n", ent->classname ? ent->classname : "?");
    }
    G_FreeEntity(ent);
}

G_SPAWN_FUNCTIONS_ENTITIES(G_DEFINE_SPAWN_STUB)

void G_LinkDebris(void) {}
void G_LinkDamageParents(void) {}

void Spawn_Shard(gentity_t* ent, gentity_t* inflictor, int quantity, int type)
{
    (void)ent;
    (void)inflictor;
    (void)quantity;
    (void)type;
}

void mg42_stopusing(gentity_t* self)
{
    (void)self;
}

// ---- called by clients in the world ----

void mg42_fire(gentity_t* ent)
{
    (void)ent;
}

void aagun_fire(gentity_t* ent)
{
    (void)ent;
}

// ---- called by script movers, targets and alarm boxes ----

// a mounted-gun bullet: no mounted guns yet, so no shot
void Fire_Lead_Ext(gentity_t* gun, gentity_t* user, float spread, int damage, vec3_t muzzle,
                   vec3_t forward, vec3_t right, vec3_t up, int mod)
{
    (void)gun;
    (void)user;
    (void)spread;
    (void)damage;
    (void)muzzle;
    (void)forward;
    (void)right;
    (void)up;
    (void)mod;
}

void propExplosion(gentity_t* ent)
{
    (void)ent;
}

// ---- props, not built yet ----

void Prop_Break_Sound(gentity_t* ent)
{
    (void)ent;
}

void Props_Chair_Skyboxtouch(gentity_t* ent)
{
    (void)ent;
}
