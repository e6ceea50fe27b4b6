// Items on the ground: map items set up from their keys and dropped to the
// floor, picked up on touch or activation, hidden until used again, and items
// launched into the world that fall, bounce and rest (riding what they rest on).
// A picked-up map item is only hidden; nothing brings it back but RespawnItem.
#include <cstdlib>
#include <cstring>

#include "g_items.h"

#include "bg_items.h"
#include "bg_playerstate.h"
#include "bg_trajectory.h"
#include "bg_weapondefs.h"
#include "g_clients.h"
#include "g_combat.h"
#include "g_script.h"
#include "g_script_entities.h"
#include "g_trigger.h"

// Runs items from spawn to pickup and the flight of thrown ones. A map item waits 200 ms in
// G_SpawnItem, then FinishSpawningItem places it or leaves it hidden until Use_Item. A touch goes
// through Touch_Item_Auto, which sets `active`, to Touch_Item, which clears it, checks the player
// and calls the pickup for the item's type; a map item is then hidden and a dropped one freed.
// LaunchItem starts thrown items, which G_RunItem moves each frame and G_BounceItem reflects or
// brings to rest.
#define ITEM_SUSPENDED       1
#define ITEM_SPINNING        2
#define EF_SPINNING          0x00000100
#define EF_LAUNCHED          0x08000000
#define ITEM_HIDDEN_CONTENTS 0
#define ITEM_RESPAWN_CONTS   0x40000000
#define ACTIVATE_BUTTON      0x40
#define ITEM_DROP_LIFE_MS    30000
#define ITEM_SPEEDSCALE_MIN  1
#define ITEM_SPEEDSCALE_FULL 100
#define PROP_CLIPMASK        0x6000081
#define PROP_SKY_SURF_BIT    0x10
#define NODROP_BIT           0x80000000u
#define WEAPON_ON_BACK_SLOT  10
#define LOADOUT_WEIGHT_SLOT  9
#define DROPPED_STATE_BITS   0x1E // bits 1 to 4 of stats slot 15
#define FIRE_MODE_SLOT       10

// The item must point into bg_itemlist, since the index is the distance from its start. Clients
// get this index as the model index.
static int Item_Index(const gitem_t* item)
{
    return (int)(item - bg_itemlist);
}

static kboolean Item_ValidWeapon(int weapon)
{
    return weapon > 0 && weapon < MAX_WEAPONS ? ktrue : kfalse;
}

// the shared table of alternate weapons has no entries
static int Item_AlternateWeapon(int weapon)
{
    (void)weapon;
    return 0;
}

// ---- spawning ----

// a carrier's speed in per cent of a runner's (0 is the default, 100): a map may slow him down
// to 1 per cent or speed him up, but neither stop nor reverse him
static int Item_CarrierSpeedScale(const gentity_t* ent, int percent)
{
    if (percent == 0)
        return ITEM_SPEEDSCALE_FULL;
    // A "speedscale" of 250 stays 250, while -20 is reported and becomes 1.
    if (percent >= ITEM_SPEEDSCALE_MIN)
        return percent;
    G_Printf("^3WARNING: %s at %s: \"speedscale\" %d is below %d, %d is used\n", ent->classname,
             vtos(ent->s.origin), percent, ITEM_SPEEDSCALE_MIN, ITEM_SPEEDSCALE_MIN);
    return ITEM_SPEEDSCALE_MIN;
}

void G_SpawnItem(gentity_t* ent, const gitem_t* item)
{
    ent->item = item;
    // The delay lets the rest of the map spawn before FinishSpawningItem traces for a floor.
    ent->nextthink = G_WrapTime(level.time, 200);
    ent->think = FinishSpawningItem;

    char* noise;
    // An index of 0 means no own sound, and Touch_Item then sends the ordinary pickup event.
    if (G_SpawnString("noise", nullptr, &noise))
        ent->noise_index = G_SoundIndex(noise);
    ent->physicsBounce = 0.5f;
    if (ent->model)
        ent->s.modelindex2 = G_ModelIndex(ent->model);

    if (item->giType == IT_TEAM)
    {
        G_SpawnInt("count", "1", &ent->s.density);
        // The carrier's speed scale is kept in `splashDamage`, so for a team item that field does
        // not hold damage.
        G_SpawnInt("speedscale", "100", &ent->splashDamage);
        ent->splashDamage = Item_CarrierSpeedScale(ent, ent->splashDamage);
    }
}

// Counts world models up to the first gap and returns the highest stage index: three models give
// 2, one gives 0 and none gives -1.
static int Item_ModelStages(const gitem_t* item)
{
    int n = 0;
    while (n < 3 && item->world_model[n] && item->world_model[n][0])
        n++;
    return n - 1;
}

// Places the item on the first solid surface within 4096 units below. It returns false after
// freeing the entity, so the caller must not touch it again.
static kboolean Item_DropToFloor(gentity_t* ent)
{
    vec3_t maxs = {ent->r.maxs[0], ent->r.maxs[1], 5};
    vec3_t start, dest;
    VectorCopy(ent->s.origin, start);
    VectorSet(dest, start[0], start[1], start[2] - 4096);
    trace_t tr;
    trap_Trace(&tr, start, ent->r.mins, maxs, dest, ent->s.number, CONTENTS_SOLID);
    // A box stuck in solid gets one more try 10 units lower, which helps an item whose origin sits
    // slightly inside something above it.
    if (tr.allsolid)
    {
        start[2] -= 10;
        trap_Trace(&tr, start, ent->r.mins, maxs, dest, ent->s.number, CONTENTS_SOLID);
    }
    if (tr.allsolid)
    {
        G_Printf("FinishSpawningItem: %s startsolid at %s\n", ent->classname, vtos(ent->s.origin));
        G_FreeEntity(ent);
        return kfalse;
    }
    // The ground entity marks the item as supported; G_RunItem would otherwise let it fall.
    ent->s.groundEntityNum = tr.entityNum;
    G_SetOrigin(ent, tr.endpos);
    return ktrue;
}

void FinishSpawningItem(gentity_t* ent)
{
    const gitem_t* item = ent->item;
    // A suspended item has a box centred on its origin, while one on the floor has its origin at
    // the bottom.
    VectorSet(ent->r.mins, -10, -10, (ent->spawnflags & ITEM_SUSPENDED) ? -10 : 0);
    VectorSet(ent->r.maxs, 10, 10, 10);
    ent->r.contents = ITEM_CONTENTS;
    // Touch_Item ignores a touch until `active` is set. Touch_Item_Auto sets it itself, so those
    // items react to plain contact.
    ent->touch = item->giType == IT_TREASURE ? Touch_Item : Touch_Item_Auto;
    ent->use = Use_Item;
    ent->s.eType = ET_ITEM;
    ent->s.modelindex = Item_Index(item);
    ent->s.otherEntityNum2 = 0;
    G_SetAngle(ent, ent->s.angles);

    if (ent->spawnflags & ITEM_SUSPENDED)
        G_SetOrigin(ent, ent->s.origin);
    else if (!Item_DropToFloor(ent))
        return;

    if (ent->spawnflags & ITEM_SPINNING)
        ent->s.eFlags |= EF_SPINNING;

    // a hidden item shows its stages too once it is used
    if (item->giType == IT_HEALTH || item->giType == IT_AMMO)
        ent->s.density = Item_ModelStages(item);
    // Team slaves and named items start hidden and are never linked here. RespawnItem makes them
    // visible and links them when they are used.
    if ((ent->flags & FL_TEAMSLAVE) || ent->targetname)
    {
        ent->r.contents = ITEM_HIDDEN_CONTENTS;
        ent->flags |= FL_NODRAW;
        return;
    }
    trap_LinkEntity(ent);
}

// ---- touching and pickup ----

void Touch_Item_Auto(gentity_t* ent, gentity_t* other, trace_t* trace)
{
    if (!other->client || !other->client->pers.autoActivate)
        return;
    // Ammunition packs and weapons the player already holds pass this test. `active` is already
    // true here when activation set it beforehand.
    if (!ent->active && ent->item->giType == IT_WEAPON && ent->item->giTag != WP_AMMO &&
        !COM_BitCheck(other->client->ps.weapons, ent->item->giTag))
        return; // a new weapon is taken only by activation
    ent->active = ktrue;
    Touch_Item(ent, other, trace);
    // Mode 2 is good for one touch and is used up even if Touch_Item refuses the item.
    if (other->client->pers.autoActivate == 2)
        other->client->pers.autoActivate = 0;
}

// For these items contact alone is not enough: Touch_Item also wants the activate button down in
// the player's current command.
static kboolean Item_NeedsActivate(const gitem_t* item)
{
    if (item->giType == IT_WEAPON || item->giType == IT_AMMO)
        return ktrue;
    return item->giType == IT_TEAM && (item->giTag == 6 || item->giTag == 7) ? ktrue : kfalse;
}

// Types that may be taken while the game state is not GS_PLAYING; team items have to wait for
// play.
static kboolean Item_TakenOutsidePlay(const gitem_t* item)
{
    return item->giType == IT_WEAPON || item->giType == IT_AMMO || item->giType == IT_HEALTH
               ? ktrue
               : kfalse;
}

// the type's pickup; false when it refused the item. A team item is always taken:
// its 0 (a returned own flag) still hides the touched copy and frees a dropped one.
static kboolean Item_Pickup(gentity_t* ent, gentity_t* other)
{
    switch (ent->item->giType)
    {
    case IT_WEAPON:
        return Pickup_Weapon(ent, other) != 0 ? ktrue : kfalse;
    case IT_HEALTH:
        return Pickup_Health(ent, other) != 0 ? ktrue : kfalse;
    case IT_TEAM:
        Pickup_Team(ent, other);
        return ktrue;
    case IT_AMMO:
        return Pickup_Ammo(ent, other) != 0 ? ktrue : kfalse;
    default:
        return kfalse;
    }
}

// Makes the item unseen and untouchable but keeps the entity for RespawnItem. Clearing the think
// also cancels the expiry of a dropped item, which is why Touch_Item sets `freeAfterEvent` on
// those.
static void Item_Hide(gentity_t* ent)
{
    ent->r.svFlags |= SVF_NOCLIENT;
    ent->flags |= FL_NODRAW;
    ent->r.contents = ITEM_HIDDEN_CONTENTS;
    ent->think = nullptr;
    ent->nextthink = 0;
    trap_LinkEntity(ent);
}

void Touch_Item(gentity_t* ent, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (!ent->active)
        return;
    // Cleared before the checks, so a refused attempt does not leave the item armed for the next
    // touch.
    ent->active = kfalse;
    gclient_t* client = other->client;
    if (!client || other->health <= 0)
        return;
    const gitem_t* item = ent->item;
    if (Item_NeedsActivate(item) && !(client->pers.cmd.buttons & ACTIVATE_BUTTON))
        return;
    // Asks the shared rules first, because some pickup functions, such as Pickup_Health, never
    // refuse.
    if (!BG_CanItemBeGrabbed(&ent->s, &client->ps, client->sess.skill, client->sess.sessionTeam))
        return;
    if (g_gamestate.integer != GS_PLAYING)
    {
        if (!Item_TakenOutsidePlay(item))
            return;
    }
    else
        G_LogPrintf("Item: %i %s\n", other->s.number, item->classname);

    // Events, targets and hiding come only after the pickup succeeded, so a refused item stays as
    // it was.
    if (!Item_Pickup(ent, other))
        return;

    if (ent->noise_index)
    {
        // the picker's external event holds one event a frame: the noise travels on its own
        G_Sound(other, ent->noise_index);
        G_AddEvent(other, EV_ITEM_PICKUP_QUIET, ent->s.modelindex);
    }
    else
        G_AddEvent(other, EV_ITEM_PICKUP, ent->s.modelindex);
    // The temporary entity is broadcast, so clients outside the picker's view learn of it too.
    if (item->giType == IT_TEAM)
    {
        gentity_t* te = G_TempEntity(ent->s.pos.trBase, EV_GLOBAL_ITEM_PICKUP);
        te->s.eventParm = ent->s.modelindex;
        te->r.svFlags |= SVF_BROADCAST;
    }

    G_UseTargets(ent, other);
    // Dropped items go away once their event has been sent; freeing them at once would lose it.
    if (ent->flags & FL_DROPPED_ITEM)
        ent->freeAfterEvent = ktrue;
    Item_Hide(ent);
}

// ---- weapons ----

static void Item_AddSecondaryClip(gentity_t* ent, gentity_t* other)
{
    if (ent->s.otherEntityNum == other->client->ps.clientNum)
        return; // his own throw carries no extra clip
    int secondary = G_GetSecondaryWeaponForClient(other->client);
    if (secondary)
        Add_Ammo(other, secondary, weaponDef[secondary].maxclip, kfalse);
}

static void Item_AddAlternateAmmo(gentity_t* ent, gentity_t* other, int weapon)
{
    int alternate = Item_AlternateWeapon(weapon);
    if (ent->delay != 0 && alternate)
        Add_Ammo(other, alternate, VKR_TruncateNativeInteger((kext_t)ent->delay), kfalse);
}

// the ammunition pack: clips for the picker, credit for the medic who threw it
static void Item_PickupAmmoPack(gentity_t* ent, gentity_t* other)
{
    gclient_t* client = other->client;
    AddMagicAmmo(other, ent->count);
    gentity_t* parent = ent->parent;
    if (!parent || !parent->client || parent->client->sess.sessionTeam != client->sess.sessionTeam)
        return;
    // Tested before the increment, so the thrower scores on the first, fourth and seventh pack.
    // The skill point below is given for every pack.
    if (parent->client->PCSpecialPickedUpCount % 3 == 0)
    {
        AddScore(parent, 1);
        G_LogPrintf("Ammo_Pack: %d %d\n", parent->s.number, other->s.number);
    }
    parent->client->PCSpecialPickedUpCount++;
    G_AddSkillPoints(parent, SK_SIGNALS, 1.f);
    G_DebugAddSkillPoints(parent, SK_SIGNALS, 1.f, "ammo pack picked up");
}

// Swaps the picker's primary weapon for this one and restores the state stored on the dropped
// entity. It returns false, with nothing changed, within a second of the last swap or while weapon
// 60 or 62 is in hand.
static kboolean Item_TakeNewWeapon(gentity_t* ent, gentity_t* other, int weapon)
{
    gclient_t* client = other->client;
    playerState_t* ps = &client->ps;
    if (G_WrapTimeSince(level.time, client->dropWeaponTime) < 1000 || ps->weapon == 60 ||
        ps->weapon == 62)
        return kfalse;
    // The old weapon has to leave before the new bit is set, or the lookup could find the new one.
    int primary = G_GetPrimaryWeaponForClient(client);
    if (primary)
        G_DropWeapon(other, primary);

    client->dropWeaponTime = level.time;
    COM_BitSet(ps->weapons, weapon);
    ps->holdable[WEAPON_ON_BACK_SLOT] = BG_WeapToWeaponOnBack(weapon);
    ps->holdable[LOADOUT_WEIGHT_SLOT] = weaponDef[weapon].loadoutWeight;
    // Only bits 1 to 4 come from the item. With stats 0x21 and `effect1Time` 0x46, the result is
    // 0x21 | 0x06 = 0x27.
    ps->stats[15] =
        (ps->stats[15] & ~DROPPED_STATE_BITS) | (ent->s.effect1Time & DROPPED_STATE_BITS);
    ps->persistant[FIRE_MODE_SLOT] = ent->soundPos3;
    int clip = BG_FindClipForWeapon(weapon);
    ps->ammoclip[clip] = 0;
    ps->ammo[BG_FindAmmoForWeapon(weapon)] = 0;

    // Weapon 35 gets no secondary clip and ignores `count2`, so its clip stays at the 0 set above.
    if (weapon == 35)
    {
        ps->ammo[clip] = ent->count;
        Item_AddAlternateAmmo(ent, other, weapon);
        return ktrue;
    }
    Item_AddSecondaryClip(ent, other);
    ps->ammo[clip] = ent->count;
    if (ent->count2)
        ps->ammoclip[clip] = ent->count2;
    int alternate = Item_AlternateWeapon(weapon);
    if (ent->delay != 0 && alternate)
        ps->ammo[BG_FindAmmoForWeapon(alternate)] = VKR_TruncateNativeInteger((kext_t)ent->delay);
    return ktrue;
}

// Returns -1 when the item was taken and 0 when it was refused; Item_Pickup tests only for
// non-zero.
int Pickup_Weapon(gentity_t* ent, gentity_t* other)
{
    gclient_t* client = other->client;
    int weapon = ent->item->giTag;
    if (!Item_ValidWeapon(weapon))
        return 0;
    // Players of class 3 skip this branch and take the pack as a weapon.
    if (weapon == WP_AMMO && client->ps.stats[STAT_PLAYER_CLASS] != 3)
    {
        Item_PickupAmmoPack(ent, other);
        return -1;
    }
    // Read before Item_TakeNewWeapon sets the bit, since BotPickupWeapon is told whether the
    // weapon was held beforehand.
    kboolean held = COM_BitCheck(client->ps.weapons, weapon) ? ktrue : kfalse;
    if (held)
    {
        Item_AddSecondaryClip(ent, other);
        Add_Ammo(other, weapon, ent->count, kfalse);
        Item_AddAlternateAmmo(ent, other, weapon);
    }
    else if (!Item_TakeNewWeapon(ent, other, weapon))
        return 0;
    if (other->r.svFlags & SVF_BOT)
        BotPickupWeapon(other->s.number, weapon, held);
    return -1;
}

static kboolean Ammo_GivesWeapon(int ammoIndex)
{
    return ammoIndex == 4 || ammoIndex == 9 || ammoIndex == 15 || ammoIndex == 28 ? ktrue : kfalse;
}

// Adds rounds to the reserve, optionally topping up the clip from the existing reserve first. It
// returns true only if the reserve ends higher than it began; rounds moved into the clip do not
// count as a gain.
int Add_Ammo(gentity_t* ent, int weapon, int count, kboolean fillClip)
{
    if (!ent->client || !Item_ValidWeapon(weapon))
        return kfalse;
    playerState_t* ps = &ent->client->ps;
    int ammoIndex = BG_FindAmmoForWeapon(weapon);
    int clipIndex = BG_FindClipForWeapon(weapon);
    if (ammoIndex < 0 || ammoIndex >= MAX_WEAPONS || clipIndex < 0 || clipIndex >= MAX_WEAPONS)
        return kfalse;
    int before = ps->ammo[ammoIndex];
    int maxAmmo = BG_MaxAmmoForWeapon(weapon);

    // For these ammunition indexes the rounds come with the weapon itself, so it is given and its
    // clip filled.
    if (Ammo_GivesWeapon(ammoIndex))
    {
        COM_BitSet(ps->weapons, weapon);
        fillClip = ktrue;
    }
    if (fillClip && weapon >= 2 && weapon <= 63)
    {
        // Moves the smaller of free clip space and reserve. With 10 of 30 in the clip and 15 in
        // reserve, 15 move, leaving 25 and 0. A clip above its maximum gives negative room, and
        // nothing moves.
        int room = weaponDef[weapon].maxclip - ps->ammoclip[clipIndex];
        int moved = room < ps->ammo[ammoIndex] ? room : ps->ammo[ammoIndex];
        if (moved > 0)
        {
            ps->ammoclip[clipIndex] += moved;
            ps->ammo[ammoIndex] -= moved;
        }
    }
    // A count of 999 or more replaces the reserve and ignores the weapon's maximum.
    if (count >= 999)
        ps->ammo[ammoIndex] = count;
    else
    {
        // Summed in 64 bits so a large count cannot overflow before the cap. A reserve of 80 plus
        // 30 with a maximum of 90 ends at 90.
        long long reserve = (long long)ps->ammo[ammoIndex] + count;
        ps->ammo[ammoIndex] = reserve > maxAmmo ? maxAmmo : (int)reserve;
    }
    return ps->ammo[ammoIndex] > before ? ktrue : kfalse;
}

// ---- health ----

int Pickup_Health(gentity_t* ent, gentity_t* other)
{
    playerState_t* ps = &other->client->ps;
    int* counters = &ps->holdable[2];
    // only damage is healed: a counter below 0 holds health set above full
    kext_t total = 0;
    for (int i = 0; i < 3; i++)
        total += counters[i] > 0 ? E(counters[i]) : E(0);
    // With no damage the block is skipped, which also keeps the division below from dividing by
    // zero.
    if (total > 0)
    {
        kext_t quantity = E(ent->item->quantity);
        for (int i = 0; i < 3; i++)
        {
            if (counters[i] <= 0)
                continue;
            // Each counter loses its share of the healing. Counters 30, 10 and 0 with quantity 20
            // lose 15, 5 and 0, leaving 15, 5 and 0.
            int taken = G_TruncInt(E(counters[i]) * quantity / total);
            int left = counters[i] - taken;
            // When the quantity exceeds the total damage a share is larger than its counter, so
            // the result is held at 0.
            counters[i] = left > 0 ? left : 0;
        }
    }
    int health = G_HealthFromCounters(counters[0], counters[1], counters[2]);
    if (health > ps->stats[STAT_MAX_HEALTH])
        G_SetPlayerHealth(other, ps->stats[STAT_MAX_HEALTH]); // the counters follow the cap
    else
        other->health = ps->stats[STAT_HEALTH] = health;
    return -1;
}

// ---- respawning ----

static gentity_t* Item_PickFromTeam(gentity_t* ent)
{
    gentity_t* master = G_TeamMaster(ent);
    if (!master)
        G_Error("RespawnItem: bad teammaster");
    int count = 0;
    // The chain includes the master, so the count is at least 1 and the modulo below is valid.
    for (gentity_t* e = master; e; e = e->teamchain)
        count++;
    int choice = rand() % count;
    gentity_t* e = master;
    for (int i = 0; i < choice; i++)
        e = e->teamchain;
    return e;
}

// Undoes the hiding done by Item_Hide or FinishSpawningItem. For a team, a random member appears,
// which need not be the entity that was used.
void RespawnItem(gentity_t* ent)
{
    if (ent->team)
        ent = Item_PickFromTeam(ent);
    ent->r.contents = ITEM_RESPAWN_CONTS;
    ent->flags &= ~FL_NODRAW;
    ent->r.svFlags &= ~SVF_NOCLIENT;
    trap_LinkEntity(ent);
    G_AddEvent(ent, EV_ITEM_RESPAWN, 0);
    ent->nextthink = 0;
}

void Use_Item(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    RespawnItem(ent);
}

// ---- launching and dropping ----

// steps the origin back toward the owner while the box is stuck in solid
static void Item_UnstickTowardOwner(gentity_t* dropped, vec3_t origin, int ownerNum)
{
    static const float steps[3] = {16, 32, 48};
    trace_t tr;
    // Start and end are the same point, so this only asks whether the box fits where it is.
    trap_Trace(&tr, origin, dropped->r.mins, dropped->r.maxs, origin, ownerNum, CONTENTS_SOLID);
    if (!tr.allsolid || ownerNum < 0 || ownerNum >= MAX_GENTITIES)
        return;
    vec3_t dir;
    VectorSubtract(g_entities[ownerNum].r.currentOrigin, origin, dir);
    VectorNormalize(dir);
    for (int i = 0; i < 3 && tr.allsolid; i++)
    {
        // The steps add up because `origin` itself moves: 16, then 48, then 96 units from the
        // start. If the box is still stuck after that, the last position stands.
        VectorMA(origin, steps[i], dir, origin);
        trap_Trace(&tr, origin, dropped->r.mins, dropped->r.maxs, origin, ownerNum, CONTENTS_SOLID);
    }
}

static kboolean Item_NeverExpires(const gitem_t* item)
{
    if (item->giType == IT_AMMO &&
        (!strcmp(item->classname, "ammo_dynamite") || !strcmp(item->classname, "ammo_VIP")))
        return ktrue;
    return item->giType == IT_WEAPON && g_gametype.integer == GT_KORV_LMS ? ktrue : kfalse;
}

static void Item_LaunchTeamItem(gentity_t* dropped, gentity_t* owner)
{
    // Without an owning client the base is -1, and the steps that need the base entity are
    // skipped.
    int base = owner && owner->client ? owner->client->flagParent : -1;
    gentity_t* baseEnt = base >= 0 && base < MAX_GENTITIES ? &g_entities[base] : nullptr;
    if (baseEnt)
        dropped->s.modelindex2 = baseEnt->s.modelindex2;
    dropped->s.density = 1;
    // Replaces the thrower's number set in LaunchItem with that of the base, so for team items
    // this field does not name a player. G_ReleaseThrownItems leaves it alone for that reason.
    dropped->s.otherEntityNum = base;
    dropped->think = Team_DroppedFlagThink;
    dropped->nextthink = G_WrapTime(level.time, ITEM_DROP_LIFE_MS);
    if (level.gameManager && baseEnt && baseEnt->item)
        G_Script_ScriptEvent(level.gameManager, "trigger",
                             baseEnt->item->giTag == 6 ? "allied_object_dropped"
                                                       : "axis_object_dropped");
    if (baseEnt)
        G_Script_ScriptEvent(baseEnt, "trigger", "dropped");
}

// Creates a thrown item already linked and moving. `origin` may be shifted in place, so the
// caller's vector can change.
gentity_t* LaunchItem(const gitem_t* item, vec3_t origin, vec3_t velocity, int ownerNum)
{
    gentity_t* dropped = G_Spawn();
    dropped->s.eType = ET_ITEM;
    dropped->s.modelindex = Item_Index(item);
    dropped->s.otherEntityNum = ownerNum;
    dropped->s.otherEntityNum2 = 1;
    dropped->classname = (char*)item->classname;
    dropped->item = item;
    VectorSet(dropped->r.mins, -10, -10, 0);
    VectorSet(dropped->r.maxs, 10, 10, 20);
    dropped->r.contents = ITEM_CONTENTS;
    dropped->clipmask = ITEM_CLIPMASK;
    dropped->touch = Touch_Item_Auto;
    // Movement traces pass through the owner, so the item does not collide with the player who
    // threw it.
    dropped->r.ownerNum = ownerNum;

    Item_UnstickTowardOwner(dropped, origin, ownerNum);
    G_SetOrigin(dropped, origin);
    // Set after G_SetOrigin, which makes the trajectory stationary and clears its velocity.
    dropped->s.pos.trType = TR_GRAVITY;
    dropped->s.pos.trTime = level.time;
    VectorCopy(velocity, dropped->s.pos.trDelta);
    gentity_t* owner = ownerNum >= 0 && ownerNum < MAX_GENTITIES ? &g_entities[ownerNum] : nullptr;
    vec3_t angles = {0, owner ? owner->s.angles[YAW] : 0, 0};
    G_SetAngle(dropped, angles);
    dropped->s.eFlags |= EF_LAUNCHED;

    if (item->giType == IT_TEAM)
        Item_LaunchTeamItem(dropped, owner);
    else
    {
        dropped->think = G_FreeEntity;
        // The largest int as think time means the item is not removed by age.
        dropped->nextthink =
            Item_NeverExpires(item) ? 2147483647 : G_WrapTime(level.time, ITEM_DROP_LIFE_MS);
    }
    dropped->flags |= FL_DROPPED_ITEM;
    trap_LinkEntity(dropped);
    return dropped;
}

// Cuts the ties between thrown items and a client slot, so that a later player with the same
// number is not taken for their owner or thrower.
void G_ReleaseThrownItems(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (!ent->inuse || ent->s.eType != ET_ITEM || !(ent->flags & FL_DROPPED_ITEM))
            continue;
        // traces pass through what their entity owns
        if (ent->r.ownerNum == clientNum)
            ent->r.ownerNum = ENTITYNUM_NONE;
        // a weapon's own thrower takes no extra clip with it
        if (ent->item && ent->item->giType != IT_TEAM && ent->s.otherEntityNum == clientNum)
            ent->s.otherEntityNum = ENTITYNUM_NONE;
    }
}

gentity_t* Drop_Item(gentity_t* ent, const gitem_t* item, float angle, kboolean novelocity)
{
    // Pitch is 0, so the forward speed of 150 is level and the upward part comes only from the
    // random term below.
    vec3_t angles = {0, ent->s.apos.trBase[YAW] + angle, ent->s.apos.trBase[ROLL]};
    vec3_t velocity;
    if (novelocity)
        VectorClear(velocity);
    else
    {
        AngleVectors(angles, velocity, nullptr, nullptr);
        VectorScale(velocity, 150, velocity);
        // The mask keeps 15 bits, so `r` runs from 0 to 1 whatever RAND_MAX is. The upward speed
        // then lies between 150 and 250.
        float r = (rand() & 0x7fff) / 32767.0f;
        velocity[2] += 200 + 50 * (2.0f * (r - 0.5f));
    }
    vec3_t origin;
    VectorCopy(ent->s.pos.trBase, origin);
    return LaunchItem(item, origin, velocity, ent->s.number);
}

// ---- moving ----

static kboolean Item_PushedOff(const gentity_t* ent)
{
    return ent->s.groundEntityNum == -1 || ent->s.groundEntityNum == ENTITYNUM_NONE ? ktrue
                                                                                    : kfalse;
}

// A linear mover with neither clip mask nor contents also counts as resting, as it has nothing to
// collide with.
static kboolean Item_Resting(const gentity_t* ent)
{
    int type = ent->s.pos.trType;
    if (type == TR_STATIONARY || type == TR_GRAVITY_PAUSED)
        return ktrue;
    return type == TR_LINEAR && !ent->clipmask && !ent->r.contents ? ktrue : kfalse;
}

void G_RunItem(gentity_t* ent)
{
    // Checked before the resting case, so a still item whose support is gone starts to fall from
    // its current place.
    if (Item_PushedOff(ent) && ent->s.pos.trType != TR_GRAVITY)
    {
        VectorCopy(ent->r.currentOrigin, ent->s.pos.trBase);
        ent->s.pos.trType = TR_GRAVITY;
        ent->s.pos.trTime = level.time;
    }
    else if (Item_Resting(ent))
    {
        G_RunThink(ent);
        return;
    }

    vec3_t origin;
    VKR_BG_EvaluateTrajectory(&ent->s.pos, level.time, origin, kfalse, ent->s.effect2Time, 1.0f);
    int mask = ent->clipmask ? ent->clipmask : CONTENTS_SOLID;
    trace_t tr;
    trap_Trace(&tr, ent->r.currentOrigin, ent->r.mins, ent->r.maxs, origin, ent->r.ownerNum, mask);
    // Props are tested before `currentOrigin` advances, because G_RunItemProp traces from the old
    // position to the new one.
    if (ent->isProp && ent->takedamage)
        G_RunItemProp(ent, origin);
    // A move that starts in solid counts as blocked at once, so it reaches the bounce instead of
    // passing as free flight.
    if (tr.startsolid)
        tr.fraction = 0;
    VectorCopy(tr.endpos, ent->r.currentOrigin);
    trap_LinkEntity(ent);
    G_RunThink(ent);
    // The think may have freed the entity, so it must be checked before further use. A fraction of
    // 1 means nothing was hit.
    if (!ent->inuse || tr.fraction == 1)
        return;

    if ((unsigned)trap_PointContents(ent->r.currentOrigin, -1) & NODROP_BIT)
    {
        const kboolean team = ent->item && ent->item->giType == IT_TEAM ? ktrue : kfalse;
        if (team)
            Team_ReturnFlag(ent);
        // a returned copy goes too, or the flag would be in play twice
        if (!team || (ent->flags & FL_DROPPED_ITEM))
            G_FreeEntity(ent);
        return;
    }
    G_BounceItem(ent, &tr);
}

void G_BounceItem(gentity_t* ent, trace_t* trace)
{
    // Finds the moment of impact inside the frame, since gravity keeps changing the speed. With
    // frames at 1000 and 1050 and a fraction of 0.5, that is 1025.
    int hitTime = G_WrapTime(
        level.previousTime,
        G_TruncInt(E(G_WrapTimeSince(level.time, level.previousTime)) * E(trace->fraction)));
    vec3_t velocity;
    VKR_BG_EvaluateTrajectoryDelta(&ent->s.pos, hitTime, velocity, 1.0f);
    kext_t dot = E(velocity[0]) * E(trace->plane.normal[0]) +
                 E(velocity[1]) * E(trace->plane.normal[1]) +
                 E(velocity[2]) * E(trace->plane.normal[2]);
    // Mirrors the velocity on the plane and scales it by the bounce factor. Falling at (100, 0,
    // -200) onto a level floor with factor 0.5 gives (50, 0, 100).
    for (int i = 0; i < 3; i++)
        ent->s.pos.trDelta[i] = (float)((E(velocity[i]) - E(2) * dot * E(trace->plane.normal[i])) *
                                        E(ent->physicsBounce));

    // On an upward-facing surface with less than 40 units of upward speed left, the item stops. It
    // is lifted by one unit and snapped, and the recorded ground entity keeps G_RunItem from
    // dropping it again.
    if (trace->plane.normal[2] > 0 && ent->s.pos.trDelta[2] < 40)
    {
        trace->endpos[2] += 1.0f;
        trap_SnapVector(trace->endpos);
        G_SetOrigin(ent, trace->endpos);
        ent->s.groundEntityNum = trace->entityNum;
        return;
    }
    // One unit along the normal keeps the next trace from starting inside the surface; the
    // trajectory then restarts from there with the new velocity.
    VectorAdd(ent->r.currentOrigin, trace->plane.normal, ent->r.currentOrigin);
    VectorCopy(ent->r.currentOrigin, ent->s.pos.trBase);
    ent->s.pos.trTime = level.time;
}

// Extra collision for props that take damage. It traces to one unit above the planned position and
// notes a damageable entity in the way as `enemy`.
void G_RunItemProp(gentity_t* ent, vec3_t origin)
{
    vec3_t end = {origin[0], origin[1], origin[2] + 1};
    gentity_t* owner = ent->r.ownerNum >= 0 && ent->r.ownerNum < MAX_GENTITIES
                           ? &g_entities[ent->r.ownerNum]
                           : nullptr;
    trace_t tr;
    trap_Trace(&tr, ent->r.currentOrigin, ent->r.mins, ent->r.maxs, end, ent->r.ownerNum,
               PROP_CLIPMASK);
    if (tr.entityNum < 0 || tr.entityNum >= MAX_GENTITIES)
        return;
    gentity_t* hit = &g_entities[tr.entityNum];
    if (hit->takedamage && hit != ent)
        ent->enemy = hit;
    // A prop owned by a client breaks when its whole path is solid because of something other than
    // the owner or itself. Damage is switched off before `die` runs, so it is not hurt again
    // meanwhile.
    if (owner && owner->client && tr.allsolid && hit != owner && hit != ent)
    {
        ent->takedamage = kfalse;
        if (ent->die)
            ent->die(ent, ent, ent, 10, 0);
        Prop_Break_Sound(ent);
        return;
    }
    if (tr.surfaceFlags & PROP_SKY_SURF_BIT)
    {
        ent->takedamage = kfalse;
        Props_Chair_Skyboxtouch(ent);
    }
}
