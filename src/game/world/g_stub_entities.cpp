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

// the use of an invisible use area; nothing spawns one yet
void use_invisible_user(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)ent;
    (void)other;
    (void)activator;
}

void G_LinkDebris(void) {}
void G_LinkDamageParents(void) {}

void G_RunItem(gentity_t* ent)
{
    G_RunThink(ent);
}

void G_SpawnItem(gentity_t* ent, const gitem_t* item)
{
    (void)ent;
    (void)item;
}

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

void G_VKRReleaseObjectives(gentity_t* ent, int a, int b)
{
    (void)ent;
    (void)a;
    (void)b;
}

void G_VKRDropBomb(gentity_t* ent)
{
    (void)ent;
}

int Add_Ammo(gentity_t* ent, int weapon, int count, kboolean fillClip)
{
    (void)ent;
    (void)weapon;
    (void)count;
    (void)fillClip;
    return 0;
}

void TeleportPlayer(gentity_t* player, vec3_t origin, vec3_t angles)
{
    (void)player;
    (void)origin;
    (void)angles;
}

void G_VKRManualDropBomb(gentity_t* ent)
{
    (void)ent;
}

void G_VKRDropVip(gentity_t* ent)
{
    (void)ent;
}

void mg42_fire(gentity_t* ent)
{
    (void)ent;
}

void aagun_fire(gentity_t* ent)
{
    (void)ent;
}

void G_VKRManualDropObjective(gentity_t* ent)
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

// no items are armed for pickup while items are not in the game
void Touch_Item(gentity_t* ent, gentity_t* other, trace_t* trace)
{
    (void)ent;
    (void)other;
    (void)trace;
}

void propExplosion(gentity_t* ent)
{
    (void)ent;
}

// ---- called by the cursor hints ----

kboolean G_CanPickupWeapon(weapon_t weapon, gentity_t* ent)
{
    (void)weapon;
    (void)ent;
    return kfalse;
}

// a returned flag stays away until items land
void RespawnItem(gentity_t* ent)
{
    (void)ent;
}
// ---- called by death ----

int G_GetPrimaryWeaponForClient(gclient_t* client)
{
    (void)client;
    return 0;
}

void G_DropWeapon(gentity_t* ent, int weapon)
{
    (void)ent;
    (void)weapon;
}

void G_VKRDropHealth(gentity_t* ent)
{
    (void)ent;
}

gentity_t* LaunchItem(const gitem_t* item, vec3_t origin, vec3_t velocity, int ownerNum)
{
    (void)item;
    (void)origin;
    (void)velocity;
    (void)ownerNum;
    return nullptr;
}
