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

void G_Script_ScriptLoad(void) {}
void G_LinkDebris(void) {}
void G_LinkDamageParents(void) {}

int G_Script_ScriptRun(gentity_t* ent)
{
    (void)ent;
    return 1;
}

void G_Script_ScriptEvent(gentity_t* ent, const char* eventStr, const char* params)
{
    (void)ent;
    (void)eventStr;
    (void)params;
}

void G_Script_ScriptParse(gentity_t* ent)
{
    (void)ent;
}

void G_RunItem(gentity_t* ent)
{
    G_RunThink(ent);
}

void G_RunMover(gentity_t* ent)
{
    G_RunThink(ent);
}

kboolean G_MoverPush(gentity_t* pusher, vec3_t move, vec3_t amove, gentity_t** obstacle)
{
    (void)pusher;
    (void)move;
    (void)amove;
    *obstacle = nullptr;
    return ktrue;
}

void script_mover_blocked(gentity_t* ent, gentity_t* other)
{
    (void)ent;
    (void)other;
}

void G_SpawnItem(gentity_t* ent, const gitem_t* item)
{
    (void)ent;
    (void)item;
}

void G_TryDoor(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)ent;
    (void)other;
    (void)activator;
}

gentity_t* G_TestEntityPosition(gentity_t* ent)
{
    (void)ent;
    return nullptr;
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

void mountedmg42_fire(gentity_t* ent)
{
    (void)ent;
}

void aagun_fire(gentity_t* ent)
{
    (void)ent;
}

void Use_BinaryMover(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)ent;
    (void)other;
    (void)activator;
}

void G_VKRManualDropObjective(gentity_t* ent)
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
