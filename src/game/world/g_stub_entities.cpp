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

void Spawn_Shard(gentity_t* ent, gentity_t* inflictor, int quantity, int type)
{
    (void)ent;
    (void)inflictor;
    (void)quantity;
    (void)type;
}

// ---- called by clients in the world ----

// ---- called by script movers, targets and alarm boxes ----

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
