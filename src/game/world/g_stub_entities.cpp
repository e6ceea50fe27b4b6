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

G_DEFINE_SPAWN_STUB(SP_SmokeDust)
G_DEFINE_SPAWN_STUB(SP_Dust)
G_DEFINE_SPAWN_STUB(SP_props_sparks)
G_DEFINE_SPAWN_STUB(SP_props_gunsparks)
G_DEFINE_SPAWN_STUB(SP_Props_DamageInflictor)
G_DEFINE_SPAWN_STUB(SP_props_snowGenerator)
G_DEFINE_SPAWN_STUB(SP_props_decoration)
G_DEFINE_SPAWN_STUB(SP_props_decorBRUSH)
G_DEFINE_SPAWN_STUB(SP_props_statue)
G_DEFINE_SPAWN_STUB(SP_props_statueBRUSH)
G_DEFINE_SPAWN_STUB(SP_skyportal)
G_DEFINE_SPAWN_STUB(SP_props_flamethrower)
G_DEFINE_SPAWN_STUB(SP_props_decor_Scale)

// ---- called by clients in the world ----
