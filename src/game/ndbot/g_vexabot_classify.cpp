// What an entity is to the bot library: its class, its categories, its flags;
// the sphere search by class and the list of players.
#include "g_bot_utils.h"
#include "g_vexabot.h"

#include <cstddef>
#include <cstring>

// Translates game entities into the library's terms. The class and category questions resolve the
// handle, settle players first and then switch on the entity type, using the classname or weapon
// number where the type is too coarse. Flags are built in layers instead: general state from
// health and water first, then mounts, movers, guns and client state, and last the corrections by
// kind, so a later step may clear what an earlier one set. Categories and flags are added to the
// caller's value, not written over it. The sphere search goes the other way, from a class number
// to a classname, and the player list reuses the class lookup.
#define CONTENTS_ITEM_BIT   256
#define PW_INVULNERABLE_NUM 1
#define PW_OPS_DISGUISED    8
#define OBF_GIBBING         16

static kboolean Named(const gentity_t* e, const char* name)
{
    return e->classname && !strcmp(e->classname, name) ? ktrue : kfalse;
}

static kboolean NamedPrefix(const gentity_t* e, const char* prefix)
{
    return e->classname && !strncmp(e->classname, prefix, strlen(prefix)) ? ktrue : kfalse;
}

// Needs both a client and a slot below MAX_CLIENTS. An entity with a client but a higher number is
// handled by its type instead, as in the ET_INVISIBLE case of ND_GetEntityClass.
static kboolean IsPlayer(const gentity_t* e)
{
    return e->client && ENTINDEX(e) < MAX_CLIENTS ? ktrue : kfalse;
}

static kboolean IsChair(const gentity_t* e)
{
    return Named(e, "props_chair_hiback") || Named(e, "props_chair") || Named(e, "props_chair_side")
               ? ktrue
               : kfalse;
}

static kboolean IsSpawnPoint(const gentity_t* e)
{
    return Named(e, "info_player_deathmatch") || Named(e, "team_CTF_redspawn") ||
                   Named(e, "team_CTF_bluespawn") || Named(e, "info_player_spawn")
               ? ktrue
               : kfalse;
}

static kboolean Hidden(const gentity_t* e)
{
    return e->entstate == STATE_INVISIBLE || e->entstate == STATE_UNDERCONSTRUCTION ? ktrue
                                                                                    : kfalse;
}

static const gitem_t* ItemOf(const gentity_t* e)
{
    const int index = e->s.modelindex;
    // Index 0 counts as no item, and an index past the table yields null, so callers must test the
    // result before reading it.
    return index > 0 && index < bg_numItems ? &bg_itemlist[index] : nullptr;
}

static kboolean IsWeaponItem(const gentity_t* e)
{
    const gitem_t* item = ItemOf(e);
    return item && item->giType == IT_WEAPON ? ktrue : kfalse;
}

// an explosive that any weapon may break (not only dynamite or satchels)
static kboolean PlainBreakable(const gentity_t* e)
{
    const int weaponClass = e->constructibleStats.weaponclass;
    return !(e->spawnflags & 32) && weaponClass != 1 && weaponClass != 2 ? ktrue : kfalse;
}

// ---- class ----

static int PlayerClass(const gentity_t* e)
{
    const int team = e->client->sess.sessionTeam;
    // An invisible player, or one on neither of the two playing teams, is reported as a spectator
    // whatever class he has chosen.
    if (e->entstate == STATE_INVISIBLE || (team != TEAM_AXIS && team != TEAM_ALLIES))
        return ENT_CLASS_GENERIC_SPECTATOR;
    return Bot_PlayerClassGameToBot(e->client->sess.latchPlayerType);
}

static int MissileClass(const gentity_t* e)
{
    switch (e->s.weapon)
    {
    case 4:
    case 9:
        return ND_CLASSEX_GRENADE;
    case 5:
        return ND_CLASSEX_ROCKET;
    case 13:
        return ND_CLASSEX_ARTY;
    case 15:
        return ND_CLASSEX_DYNAMITE;
    case 22:
        return ND_CLASSEX_SMOKEMARKER;
    case 26:
        return ND_CLASSEX_MINE;
    case 27:
        return ND_CLASSEX_SATCHEL;
    case 30:
        return ND_CLASSEX_SMOKEBOMB;
    case 39:
        return ND_CLASSEX_GPG40_GRENADE;
    case 40:
        return ND_CLASSEX_M7_GRENADE;
    case 45:
        return ND_CLASSEX_MORTAR;
    default:
        // An air strike is known by its classname, because its weapon number is not among the
        // cases above. Anything else gives 0, meaning no class.
        return Named(e, "air strike") ? ND_CLASSEX_AIRSTRIKE : 0;
    }
}

static int ItemClass(const gentity_t* e)
{
    // Matched by prefix, so a variant such as "item_health_small" counts too; the treasure below
    // needs the exact name.
    if (NamedPrefix(e, "item_health"))
        return ENT_CLASS_GENERIC_HEALTH;
    if (NamedPrefix(e, "weapon_magicammo"))
        return ENT_CLASS_GENERIC_AMMO;
    if (Named(e, "item_treasure"))
        return ND_CLASSEX_TREASURE;
    if (IsWeaponItem(e))
    {
        const int botWeapon = Bot_WeaponGameToBot(ItemOf(e)->giTag);
        // Weapon items get a class of their own, the base plus the library's weapon number: 7
        // gives ND_CLASSEX_WEAPON + 7. A weapon without a counterpart falls back to the base
        // itself, so a negative number cannot reach into other classes.
        return ND_CLASSEX_WEAPON + (botWeapon > 0 ? botWeapon : 0);
    }
    return 0;
}

int ND_GetEntityClass(const GameEntity ent)
{
    gentity_t* e = EntityFromHandle(ent);
    if (!e)
        return 0;
    // Settled before the switch, so the type of a player's entity has no say in his class.
    if (IsPlayer(e))
        return PlayerClass(e);
    switch (e->s.eType)
    {
    case ET_GENERAL:
        if (Named(e, "func_invisible_user") || Named(e, "func_button"))
            return ENT_CLASS_GENERIC_BUTTON;
        if (Named(e, "misc_mg42"))
            return ND_CLASSEX_MG42MOUNT;
        if (IsChair(e))
            return ND_CLASSEX_BROKENCHAIR;
        if (IsSpawnPoint(e))
            return ENT_CLASS_GENERIC_PLAYERSTART;
        return 0;
    case ET_MG42_BARREL:
        return ND_CLASSEX_MG42MOUNT;
    case ET_ITEM:
        return ItemClass(e);
    case ET_MISSILE:
        return MissileClass(e);
    case ET_MOVER:
        if (Named(e, "script_mover"))
        {
            // The count is tested first: a mover with count 0 takes no damage even if spawnflag 4
            // is set, while count 300 with that flag gives the heavy vehicle.
            if (e->count < 1)
                return ND_CLASSEX_VEHICLE_NODAMAGE;
            return (e->spawnflags & 4) ? ND_CLASSEX_VEHICLE_HVY : ND_CLASSEX_VEHICLE;
        }
        // A chair is breakable as a mover while it has health and takes damage; the same classname
        // under ET_GENERAL is reported as a broken chair.
        if (IsChair(e) && e->health >= 1 && e->takedamage)
            return ND_CLASSEX_BREAKABLE;
        return 0;
    case ET_INVISIBLE:
        return e->client ? ENT_CLASS_GENERIC_SPECTATOR : 0;
    case ET_OID_TRIGGER:
        return ENT_CLASS_GENERIC_GOAL;
    case ET_EXPLOSIVE:
        return PlainBreakable(e) ? ND_CLASSEX_BREAKABLE : 0;
    case ET_FLAMETHROWER_CHUNK:
        return ND_CLASSEX_FLAMECHUNK;
    case ET_CORPSE:
        return ND_CLASSEX_CORPSE;
    case ET_HEALER:
        return ND_CLASSEX_HEALTHCABINET;
    case ET_SUPPLIER:
        return ND_CLASSEX_AMMOCABINET;
    default:
        return 0;
    }
}

// ---- categories ----

// the bits of an entity, or -1 for one of no category
static int PlayerCategory(const gentity_t* e)
{
    const int team = e->client->sess.sessionTeam;
    // Comes before the team and spectator tests, so a gibbed body is still reported as a
    // miscellaneous thing rather than as no category.
    if (e->health <= GIB_HEALTH)
        return 1 << ENT_CAT_MISC;
    if (e->entstate == STATE_INVISIBLE || e->client->ps.pm_type == PM_SPECTATOR ||
        (team != TEAM_AXIS && team != TEAM_ALLIES))
        return -1;
    int bits = 1 << ENT_CAT_PLAYER;
    // An invulnerable player stays in the player category but is not offered as something to
    // shoot.
    if (!e->client->ps.powerups[PW_INVULNERABLE_NUM])
        bits |= 1 << ENT_CAT_SHOOTABLE;
    return bits;
}

// Here 0 and -1 differ: 0 is a known entity that has no category bits at present, and the query
// succeeds; -1 makes ND_GetEntityCategory answer InvalidEntity.
static int GeneralCategory(const gentity_t* e)
{
    if (Named(e, "func_invisible_user"))
        return e->s.dmgFlags == 17 ? (1 << ENT_CAT_TRIGGER) | (1 << ENT_CAT_STATIC) : 0;
    if (Named(e, "func_button"))
        return (1 << ENT_CAT_TRIGGER) | (1 << ENT_CAT_STATIC);
    if (Named(e, "misc_mg42"))
        return e->health > 0 && !Hidden(e) ? (1 << ENT_CAT_SHOOTABLE) | (1 << ENT_CAT_MOUNTEDWEAPON)
                                           : 0;
    if (IsSpawnPoint(e))
        return 1 << ENT_CAT_INTERNAL;
    return -1;
}

static int ItemCategory(const gentity_t* e)
{
    // An item without this contents bit cannot be picked up at the moment, so it gets no category;
    // KindFlags marks it disabled by the same test.
    if (!(e->r.contents & CONTENTS_ITEM_BIT))
        return -1;
    if (NamedPrefix(e, "item_health"))
        return (1 << ENT_CAT_PICKUP) | (1 << ENT_CAT_PICKUP_HEALTH);
    if (NamedPrefix(e, "weapon_magicammo"))
        return (1 << ENT_CAT_PICKUP) | (1 << ENT_CAT_PICKUP_AMMO);
    if (Named(e, "item_treasure"))
        return 1 << ENT_CAT_PICKUP;
    if (IsWeaponItem(e))
        return (1 << ENT_CAT_PICKUP) | (1 << ENT_CAT_PICKUP_WEAPON);
    return -1;
}

static int MissileCategory(const gentity_t* e)
{
    switch (e->s.weapon)
    {
    case 4:
    case 5:
    case 9:
    case 13:
    case 15:
    case 22:
    case 27:
    case 39:
    case 40:
    case 45:
        return (1 << ENT_CAT_PROJECTILE) | (1 << ENT_CAT_AVOID);
    // A mine is an obstacle to avoid and not a projectile; the smoke bomb below is a projectile
    // that need not be avoided.
    case 26:
        return (1 << ENT_CAT_AVOID) | (1 << ENT_CAT_OBSTACLE) | (1 << ND_ENT_CAT_MINE);
    case 30:
        return 1 << ENT_CAT_PROJECTILE;
    default:
        return Named(e, "air strike") ? (1 << ENT_CAT_PROJECTILE) | (1 << ENT_CAT_AVOID) : -1;
    }
}

static int MoverCategory(const gentity_t* e)
{
    if (Named(e, "script_mover"))
    {
        int bits = (1 << ENT_CAT_OBSTACLE) | (1 << ENT_CAT_STATIC);
        // Vehicle and mover exclude each other, and modelindex2 decides. With it set and health 0
        // the result is obstacle, static and vehicle, without the shootable bit.
        bits |= e->s.modelindex2 ? 1 << ENT_CAT_VEHICLE : 1 << ENT_CAT_MOVER;
        if (e->health > 0)
            bits |= 1 << ENT_CAT_SHOOTABLE;
        return bits;
    }
    if (IsChair(e))
        return e->health > 0 && e->takedamage ? 1 << ENT_CAT_SHOOTABLE : 0;
    return -1;
}

static int CategoryBits(const gentity_t* e)
{
    if (IsPlayer(e))
        return PlayerCategory(e);
    switch (e->s.eType)
    {
    case ET_CORPSE:
        return 1 << ENT_CAT_MISC;
    case ET_GENERAL:
        return GeneralCategory(e);
    case ET_MG42_BARREL:
        // A destroyed or hidden barrel has no category at all, whereas a "misc_mg42" of the
        // general type in that state yields 0 and so still succeeds.
        return e->health > 0 && !Hidden(e) ? (1 << ENT_CAT_SHOOTABLE) | (1 << ENT_CAT_MOUNTEDWEAPON)
                                           : -1;
    case ET_ITEM:
        return ItemCategory(e);
    case ET_MISSILE:
        return MissileCategory(e);
    case ET_FLAMETHROWER_CHUNK:
        return (1 << ENT_CAT_PROJECTILE) | (1 << ENT_CAT_AVOID);
    case ET_MOVER:
        return MoverCategory(e);
    case ET_EXPLOSIVE:
        return PlainBreakable(e) ? (1 << ENT_CAT_SHOOTABLE) | (1 << ENT_CAT_OBSTACLE) : -1;
    case ET_HEALER:
    case ET_SUPPLIER:
        return (1 << ENT_CAT_PICKUP) | (1 << ENT_CAT_OBSTACLE);
    default:
        return -1;
    }
}

obResult ND_GetEntityCategory(const GameEntity ent, BitFlag32& category)
{
    gentity_t* e = EntityFromHandle(ent);
    if (!e)
        return InvalidEntity;
    const int bits = CategoryBits(e);
    // Must come before the merge, since joining -1 would set every bit. It also means that
    // category numbers have to stay below 31: bit 31 would make the sum negative and look like a
    // failure.
    if (bits < 0)
        return InvalidEntity;
    // Joined to what the caller passed in, so a caller who wants this entity's bits alone has to
    // clear the value first.
    category.m_Flags = (obint32)((obuint32)category.m_Flags | (obuint32)bits);
    return Success;
}

// ---- flags ----

static kboolean Revivable(const gentity_t* e)
{
    return e->r.linked && e->s.modelindex <= 3 && e->health >= GIB_HEALTH && e->watertype < 250
               ? ktrue
               : kfalse;
}

gentity_t* ND_GunGunner(const gentity_t* gun)
{
    const int owner = gun->r.ownerNum;
    // A gun that names itself as owner has no gunner. The range test keeps the lookup below inside
    // g_entities.
    if (owner == ENTINDEX(gun) || owner < 0 || owner >= MAX_GENTITIES)
        return nullptr;
    gentity_t* gunner = &g_entities[owner];
    // active while he uses the gun; the mount mark alone may be left over
    return gunner->active && gunner->client && (gunner->s.eFlags & 0x20) ? gunner : nullptr;
}

// Each mount bit sets the general mounted flag together with the one for its kind, so the library
// can ask either question.
static void MountFlags(const gentity_t* e, BitFlag64& flags)
{
    const int ef = e->s.eFlags;
    if (ef & 0x40000)
    {
        flags.SetFlag(ENT_FLAG_ZOOMING);
        flags.SetFlag(ENT_FLAG_AIMING);
    }
    if (ef & 0x20)
    {
        flags.SetFlag(ND_ENT_FLAG_MOUNTED);
        flags.SetFlag(ND_ENT_FLAG_MNT_MG42);
    }
    if (ef & 0x8000)
    {
        flags.SetFlag(ND_ENT_FLAG_MOUNTED);
        flags.SetFlag(ND_ENT_FLAG_MNT_TANK);
    }
    if (ef & 0x400000)
    {
        flags.SetFlag(ND_ENT_FLAG_MOUNTED);
        flags.SetFlag(ND_ENT_FLAG_MNT_AAGUN);
    }
}

// A nonzero frame is what counts as a broken gun here, not its health; GunFlags derives the dead
// flag from this answer.
kboolean Simple_EmplacedGunIsRepairable(const gentity_t* ent)
{
    return ent && Named(ent, "misc_mg42") && ent->s.frame != 0 ? ktrue : kfalse;
}

// Bit 2 of the bot flags switches tank mounting off everywhere, and level.disableTankEnter does
// the same for the level.
kboolean Simple_TankIsMountable(const gentity_t* ent)
{
    return ent && (ent->spawnflags & 128) && !level.disableTankEnter &&
                   !(g_VexaBotFlags.integer & 2) && ent->health > 0
               ? ktrue
               : kfalse;
}

// The gun itself is not looked at: bit 4 of the bot flags forbids mounting for all of them at
// once.
kboolean Simple_EmplacedGunIsMountable(const gentity_t*)
{
    return (g_VexaBotFlags.integer & 4) ? kfalse : ktrue;
}

static void MoverFlags(gentity_t* e, BitFlag64& flags)
{
    flags.SetFlag(ENT_FLAG_VISTEST);
    // The two answers are independent, so an occupied tank may be reported as mounted and
    // mountable together.
    if (Simple_TankIsMountable(e))
        flags.SetFlag(ND_ENT_FLAG_ISMOUNTABLE);
    if (G_TankIsOccupied(e))
        flags.SetFlag(ND_ENT_FLAG_MOUNTED);
}

static void GunFlags(const gentity_t* e, BitFlag64& flags)
{
    flags.SetFlag(ENT_FLAG_VISTEST);
    // Replaces the dead flag that was set from health. A gun with health 0 and frame 0 ends up
    // alive here; with health -5, KindFlags, which runs later, marks a "misc_mg42" dead again.
    if (Simple_EmplacedGunIsRepairable(e))
        flags.SetFlag(ENT_FLAG_DEAD);
    else
        flags.ClearFlag(ENT_FLAG_DEAD);
    if (Simple_EmplacedGunIsMountable(e))
        flags.SetFlag(ND_ENT_FLAG_ISMOUNTABLE);
    if (ND_GunGunner(e))
        flags.SetFlag(ND_ENT_FLAG_MOUNTED);
}

static void ClientFlags(const gentity_t* e, BitFlag64& flags)
{
    const playerState_t& ps = e->client->ps;
    if (ps.pm_flags & 4)
        flags.SetFlag(ENT_FLAG_ONLADDER);
    if (ps.eFlags & 0x80000)
        flags.SetFlag(ENT_FLAG_PRONED);
    if (ps.pm_flags & 1)
        flags.SetFlag(ENT_FLAG_CROUCHED);
    if (ps.groundEntityNum != ENTITYNUM_NONE)
        flags.SetFlag(ENT_FLAG_ONGROUND);
    if (ps.weaponstate == WEAPON_RELOADING)
        flags.SetFlag(ENT_FLAG_RELOADING);
    if (ps.powerups[PW_OPS_DISGUISED])
        flags.SetFlag(ND_ENT_FLAG_DISGUISED);
    if (ps.powerups[PW_REDFLAG] || ps.powerups[PW_BLUEFLAG])
        flags.SetFlag(ND_ENT_FLAG_CARRYINGGOAL);
    if (ps.pm_flags & 0x4000)
        flags.SetFlag(ND_ENT_FLAG_INLIMBO);
    // These weapons count as zooming whenever they are held, even without the zoom bit in eFlags.
    if (ps.weapon == 42 || ps.weapon == 43 || ps.weapon == 44 || (ps.eFlags & 0x40000))
        flags.SetFlag(ENT_FLAG_ZOOMING);
}

static void KindFlags(const gentity_t* e, BitFlag64& flags)
{
    if (IsPlayer(e))
    {
        flags.SetFlag(ENT_FLAG_VISTEST);
        if (e->health > 0)
            return;
        // The dead flag is already set at this point; a body beyond revival gets the disabled flag
        // on top of it.
        if (!Revivable(e))
            flags.SetFlag(ENT_FLAG_DISABLED);
        else if (g_VexaBotFlags.integer & OBF_GIBBING)
        {
            // With this bot flag a downed but revivable player is reported as alive and prone,
            // which undoes the dead flag taken from his health.
            flags.ClearFlag(ENT_FLAG_DEAD);
            flags.SetFlag(ENT_FLAG_PRONED);
        }
        return;
    }
    switch (e->s.eType)
    {
    case ET_CORPSE:
        flags.SetFlag(ENT_FLAG_VISTEST);
        if (!Revivable(e))
            flags.SetFlag(ENT_FLAG_DISABLED);
        break;
    case ET_ITEM:
        flags.SetFlag(ENT_FLAG_VISTEST);
        if (!(e->r.contents & CONTENTS_ITEM_BIT))
            flags.SetFlag(ENT_FLAG_DISABLED);
        break;
    case ET_MISSILE:
    case ET_EXPLOSIVE:
        flags.SetFlag(ENT_FLAG_VISTEST);
        break;
    case ET_GENERAL:
    case ET_MG42_BARREL:
        if (Named(e, "misc_mg42") && (e->health < 0 || e->entstate == STATE_INVISIBLE))
            flags.SetFlag(ENT_FLAG_DEAD);
        break;
    default:
        break;
    }
}

obResult ND_GetEntityFlags(const GameEntity ent, BitFlag64& flags)
{
    gentity_t* e = EntityFromHandle(ent);
    // A handle without an entity leaves the flags untouched and still answers Success, unlike the
    // category query.
    if (!e)
        return Success;
    // Set early on purpose of order: the gun, construction and player steps further down may clear
    // it again.
    if (e->health <= 0)
        flags.SetFlag(ENT_FLAG_DEAD);
    if (e->client && !(e->r.svFlags & SVF_BOT))
        flags.SetFlag(ENT_FLAG_HUMANCONTROLLED);
    // Level 3 is under water, 1 and 2 are in water; the two flags are not set together here.
    if (e->waterlevel > 2)
        flags.SetFlag(ENT_FLAG_UNDERWATER);
    else if (e->waterlevel > 0)
        flags.SetFlag(ENT_FLAG_INWATER);
    MountFlags(e, flags);

    if ((e->s.eType == ET_HEALER || e->s.eType == ET_SUPPLIER) && e->entstate == STATE_INVISIBLE)
        flags.SetFlag(ENT_FLAG_DISABLED);
    else if (e->s.eType == ET_MOVER)
        MoverFlags(e, flags);
    if (e->s.eType == ET_CONSTRUCTIBLE)
    {
        // For a constructible, dead means not fully built. Its health does not matter, as either
        // branch overwrites the flag.
        if (G_ConstructionIsFullyBuilt(e))
            flags.ClearFlag(ENT_FLAG_DEAD);
        else
            flags.SetFlag(ENT_FLAG_DEAD);
    }
    if (e->s.eType == ET_MG42_BARREL || (e->s.eType == ET_GENERAL && Named(e, "misc_mg42")))
        GunFlags(e, flags);
    if (e->client)
        ClientFlags(e, flags);
    KindFlags(e, flags);
    return Success;
}

// ---- sphere search and players ----

static const char* SphereClassName(int classId)
{
    // Indexed by class number, so the order is fixed and the bound in the return must follow the
    // size. Entries 0, 15, 16 and 18 are null and make the search find nothing. Several numbers
    // share a name; SphereCandidate separates some of them.
    static const char* const names[29] = {
        nullptr,
        "player",
        "player",
        "player",
        "player",
        "player",
        "player",
        "misc_mg42",
        "dynamite",
        "landmine",
        "satchel_charge",
        "smoke_bomb",
        "air strike",
        "script_mover",
        "script_mover",
        nullptr,
        nullptr,
        "corpse",
        nullptr,
        "grenade",
        "rocket",
        "mortar_grenade",
        "air strike",
        "air strike",
        "flamechunk",
        "m7_grenade",
        "gpg40_grenade",
        "misc_cabinet_health",
        "misc_cabinet_supply",
    };
    return classId >= 0 && classId < 29 ? names[classId] : nullptr;
}

static kboolean SphereCandidate(const gentity_t* e, int classId)
{
    // Classes 13 and 14 both search for "script_mover"; 14 accepts only those with spawnflag 4,
    // while 13 accepts either sort.
    if (classId == 14 && !(e->spawnflags & 4))
        return kfalse;
    if (classId == 17)
    {
        if (!e->physicsObject)
            return kfalse;
        // A corpse whose activator is a disguised player is passed over.
        if (e->activator && e->activator->client &&
            e->activator->client->ps.powerups[PW_OPS_DISGUISED])
            return kfalse;
    }
    // players of classes 1..5 are told apart by their team
    if (classId >= 1 && classId <= 5 && e->client && (int)e->client->sess.sessionTeam != classId)
        return kfalse;
    return ktrue;
}

GameEntity ND_FindEntityInSphere(const float* pos, float radius, GameEntity start, int classId)
{
    const GameEntity none(BOT_HANDLE_NONE);
    const char* name = SphereClassName(classId);
    if (!name || !pos)
        return none;
    gentity_t* e = EntityFromHandle(start);
    // The search continues after the start entity, so passing the last result back gives the next
    // match. A start without an entity begins at the front of the list.
    while ((e = G_Find(e, offsetof(gentity_t, classname), name)) != nullptr)
    {
        if (!SphereCandidate(e, classId))
            continue;
        // Compares squares and so needs no root: a radius of 100 is tested against 10,000. An
        // entity exactly on the radius is outside.
        if (VectorDistanceSquared(e->r.currentOrigin, pos) < radius * radius)
            return HandleFromEntity(e);
    }
    return none;
}

void ND_GetPlayerInfo(obPlayerInfo& info)
{
    info.m_AvailableTeams |= (1 << ND_TEAM_AXIS) | (1 << ND_TEAM_ALLIES);
    info.m_MaxPlayers = level.maxclients;
    int limit = g_maxclients.integer;
    if (limit > MAX_CLIENTS)
        limit = MAX_CLIENTS;
    for (int i = 0; i < limit; i++)
    {
        gentity_t* e = &g_entities[i];
        if (!e->inuse || !e->client || e->client->pers.connected != CON_CONNECTED)
            continue;
        const GameEntity handle = HandleFromEntity(e);
        // Entries are placed by client number and not packed together; a slot that is skipped
        // keeps whatever the caller had in it.
        info.m_Players[i].m_Team = _GetEntityTeam(e);
        info.m_Players[i].m_Class = ND_GetEntityClass(handle);
        info.m_Players[i].m_Controller = (e->r.svFlags & SVF_BOT) ? Bot : Human;
    }
}
