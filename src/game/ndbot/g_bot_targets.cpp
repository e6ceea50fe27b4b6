// Bot services around objectives and emplacements: the sniper check, dynamite
// that threatens a target, standing spots behind mounted guns and the landmine
// count of each landmine area.
#include "g_bot_utils.h"
#include "g_clients.h"
#include "g_combat.h"

#include <cstddef>
#include <cstring>

// Answers questions bots ask about weapons and objectives, and prepares data they read later. The
// dynamite query walks the live missiles and tests each against one target, or against the targets
// of all linked objectives for both teams. BotCalculateMg42Spots ties each mounted gun to a
// standing spot through the melee pointers, and BotCountLandMines leaves its totals in count2 and
// pos3 of the area entities. Both depend on the static entity lists, which return nothing during
// the first half second of a level.
#define PC_COVERTOPS_CLASS 4
#define WP_DYNAMITE_NUM    15

// ---- sniping ----

static kboolean HasShotFor(const playerState_t& ps, int weapon)
{
    const int uses = ammoTableMP[weapon].uses;
    const int clip = BG_FindClipForWeapon(weapon);
    const int ammo = BG_FindAmmoForWeapon(weapon);
    // Either source is enough on its own: with uses at 1, an empty clip and 5 rounds in reserve
    // still count as a shot.
    const kboolean clipOk = (clip >= 0 && clip < MAX_WEAPONS && ps.ammoclip[clip] >= uses);
    const kboolean ammoOk = (ammo >= 0 && ammo < MAX_WEAPONS && ps.ammo[ammo] >= uses);
    return (clipOk || ammoOk) ? ktrue : kfalse;
}

// Returns the number of the first usable scoped weapon, or 0 for none, so the result also works as
// a truth value.
int BotCanSnipe(gentity_t* bot, kboolean checkAmmo)
{
    if (!bot || !bot->client || bot->client->sess.playerType != PC_COVERTOPS_CLASS)
        return 0;
    gclient_t* client = bot->client;
    // The order is the preference: 57 is returned even if 58 and 59 are usable too.
    static const int scoped[] = {57, 58, 59};
    for (int weapon : scoped)
    {
        if (!COM_BitCheck(client->ps.weapons, weapon))
            continue;
        if (!G_WeaponCharged(&client->ps, client->sess.sessionTeam, weapon, client->sess.skill))
            continue;
        if (checkAmmo && !HasShotFor(client->ps, weapon))
            continue;
        return weapon;
    }
    return 0;
}

// ---- dynamite ----

static kboolean BoxesTouch(const gentity_t* a, const gentity_t* b)
{
    // Boxes are apart if they are separated on any one axis. Touching faces still count as
    // contact, so a top at 10 meets a bottom at 10.
    for (int i = 0; i < 3; i++)
        if (a->r.absmin[i] > b->r.absmax[i] || a->r.absmax[i] < b->r.absmin[i])
            return kfalse;
    return ktrue;
}

static kboolean DynamiteThreatens(gentity_t* dynamite, gentity_t* target)
{
    // An explosive is judged by its parent's box, and without a parent it cannot be threatened.
    if (target->s.eType == ET_EXPLOSIVE)
        return target->parent ? BoxesTouch(dynamite, target->parent) : kfalse;
    vec3_t v;
    G_AdjustedDamageVec(target, dynamite->r.currentOrigin, v);
    // A target exactly at the splash radius still counts; CanDamage then decides whether something
    // shields it.
    if (VectorLength(v) > dynamite->splashRadius)
        return kfalse;
    return CanDamage(target, dynamite->r.currentOrigin);
}

static kboolean InactiveFor(const gentity_t* ent, int team)
{
    // One bit for each team: team 1 uses value 2, team 2 uses value 4.
    return (ent->aiInactive & (1 << team)) ? ktrue : kfalse;
}

// the target of an objective that the team could blow up, or null
static gentity_t* BlowableTargetFor(gentity_t* toi, int team)
{
    gentity_t* target = toi->target_ent;
    if (target->s.eType == ET_CONSTRUCTIBLE)
    {
        // The objective may hold a separate constructible for each team, so the team's own one is
        // looked up. It must carry flag 0x20, be at least partly built, have angles2[0] at zero
        // and be active for the team.
        gentity_t* c = G_ConstructionForTeam(toi, team);
        if (!c || !(c->spawnflags & 0x20) || !G_ConstructionIsPartlyBuilt(c) ||
            c->s.angles2[0] != 0 || InactiveFor(c, team))
            return nullptr;
        return c;
    }
    if (target->s.eType == ET_EXPLOSIVE)
    {
        if (!(target->spawnflags & 0x40) || !target->parent || InactiveFor(target, team))
            return nullptr;
        // Bits 1 and 2 on the parent rule the target out for team 1 and team 2 respectively.
        if ((target->parent->spawnflags & 1) && team == 1)
            return nullptr;
        if ((target->parent->spawnflags & 2) && team == 2)
            return nullptr;
        return target;
    }
    return nullptr;
}

// Tries both teams, because the same objective can offer each of them a different target or none.
static kboolean DynamiteThreatensObjective(gentity_t* dynamite)
{
    for (int team = 1; team <= 2; team++)
    {
        gentity_t* toi = nullptr;
        while ((toi = BotFindNextStaticEntity(toi, BOTSTATICENTITY_OBJECTIVE_INFO)) != nullptr)
        {
            if (!toi->r.linked || !toi->target_ent)
                continue;
            gentity_t* target = BlowableTargetFor(toi, team);
            if (target && DynamiteThreatens(dynamite, target))
                return ktrue;
        }
    }
    return kfalse;
}

// With a null list it only counts and listSize is ignored; otherwise it also stores entity numbers
// and stops when the list is full. A null target means any objective that can be blown up.
int BotGetTargetDynamite(int* list, int listSize, gentity_t* target)
{
    if (list && listSize <= 0)
        return 0;
    int count = 0;
    gentity_t* dynamite = nullptr;
    while ((dynamite = G_FindMissile(dynamite, WP_DYNAMITE_NUM)) != nullptr)
    {
        if (dynamite->s.teamNum > 3) // not armed yet
            continue;
        const kboolean threat =
            target ? DynamiteThreatens(dynamite, target) : DynamiteThreatensObjective(dynamite);
        if (!threat)
            continue;
        if (list)
            list[count] = dynamite->s.number;
        count++;
        // Checked right after the count rises, so the next store cannot run past the list.
        if (list && count >= listSize)
            break;
    }
    return count;
}

// ---- mounted-gun spots ----

static kboolean BoxFits(const vec3_t at, const vec3_t mins, const vec3_t maxs, int skip)
{
    // Start and end are the same point, so the trace only reports whether the box already overlaps
    // something solid.
    trace_t tr;
    trap_Trace(&tr, at, mins, maxs, at, skip, MASK_PLAYERSOLID);
    return (tr.startsolid || tr.allsolid) ? kfalse : ktrue;
}

// Moves a box down until it hits something or has fallen the full depth. The input is no longer
// needed once the output is written, so callers may pass the same vector for both.
static void Drop(const vec3_t from, float depth, const vec3_t mins, const vec3_t maxs, int skip,
                 vec3_t out)
{
    vec3_t to;
    VectorCopy(from, to);
    to[2] -= depth;
    trace_t tr;
    trap_Trace(&tr, from, mins, maxs, to, skip, MASK_PLAYERSOLID);
    VectorCopy(tr.endpos, out);
}

// the first clear place behind the gun for a standing player
static kboolean PlaceBehindGun(gentity_t* gun, const vec3_t back, vec3_t place)
{
    const int skip = gun->s.number;
    // A slab as wide as a player but 4 units high looks for a gap first; the full body is tested
    // only after the drop.
    const vec3_t slabMins = {playerMins[0], playerMins[1], -2};
    const vec3_t slabMaxs = {playerMaxs[0], playerMaxs[1], 2};
    float d = gun->r.maxs[0] - gun->r.mins[0];
    const float playerSize = playerMaxs[0] - playerMins[0];
    if (playerSize > d)
        d = playerSize;
    // Starts just beyond the larger of gun and player width and moves back 2 units at a time. For
    // a gun 24 wide and a player 36 wide the tries are 38, 40 and so on up to 78.
    for (d += 2; d < 80; d += 2)
    {
        vec3_t at;
        VectorMA(gun->r.currentOrigin, d, back, at);
        if (!BoxFits(at, slabMins, slabMaxs, skip))
            continue;
        Drop(at, 48, slabMins, slabMaxs, skip, at);
        if (BoxFits(at, playerMins, playerMaxs, skip))
        {
            VectorCopy(at, place);
            return ktrue;
        }
    }
    return kfalse;
}

static int SpawnsInFront(gentity_t* gun, const vec3_t forward, const char* classname)
{
    int count = 0;
    gentity_t* spawn = nullptr;
    while ((spawn = G_Find(spawn, offsetof(gentity_t, classname), classname)) != nullptr)
    {
        if (!(spawn->spawnflags & 2))
            continue;
        vec3_t dir;
        VectorSubtract(spawn->s.origin, gun->r.currentOrigin, dir);
        VectorNormalize(dir);
        // A positive product means less than 90 degrees off the gun's facing, so a spawn point
        // exactly to the side is not counted.
        if (DotProduct(forward, dir) > 0)
            count++;
    }
    return count;
}

// Creates the standing spot for one gun, or leaves gun->melee null when no place fits, in which
// case a later call tries again.
static void SpotForGun(gentity_t* gun)
{
    vec3_t forward, back, place;
    AngleVectors(gun->s.angles, forward, nullptr, nullptr);
    VectorNegate(forward, back);
    if (!PlaceBehindGun(gun, back, place))
        return;
    Drop(place, 128, playerMins, playerMaxs, gun->s.number, place);
    // The drop may have moved the place, so the fit is tested again, and a place over 48 units
    // from the gun is given up.
    if (!BoxFits(place, playerMins, playerMaxs, gun->s.number) ||
        VectorDistance(place, gun->r.currentOrigin) > 48)
        return;

    gentity_t* spot = G_Spawn();
    spot->classname = (char*)"bot_mg42_spot";
    VectorCopy(place, spot->s.origin);
    VectorCopy(place, spot->r.currentOrigin);
    // The spot is not linked here, so its absolute bounds are filled in by hand.
    VectorAdd(place, playerMins, spot->r.absmin);
    VectorAdd(place, playerMaxs, spot->r.absmax);
    VectorCopy(gun->s.angles, spot->r.currentAngles);
    // The two point at each other; the gun's pointer also marks it as done for
    // BotCalculateMg42Spots.
    gun->melee = spot;
    spot->melee = gun;

    const int blue = SpawnsInFront(gun, forward, "team_CTF_bluespawn");
    const int red = SpawnsInFront(gun, forward, "team_CTF_redspawn");
    // Both sides need a lead of at least five. Seven blue against two red gives 1, while six
    // against two stays neutral at 0.
    if (blue - red > 4)
        spot->aiTeam = 1;
    else if (red - blue >= 5)
        spot->aiTeam = 2;
    else
        spot->aiTeam = 0;
}

void BotCalculateMg42Spots(void)
{
    // construction markers must not block the standing spots
    static gentity_t* unlinked[MAX_GENTITIES];
    int numUnlinked = 0;
    gentity_t* marker = nullptr;
    while ((marker = G_Find(marker, offsetof(gentity_t, classname), "misc_constructiblemarker")) !=
           nullptr)
    {
        // Only markers that were linked are recorded, so the loop at the end does not link one
        // that was off before.
        if (!marker->r.linked)
            continue;
        trap_UnlinkEntity(marker);
        unlinked[numUnlinked++] = marker;
    }

    gentity_t* gun = nullptr;
    while ((gun = BotFindNextStaticEntity(gun, BOTSTATICENTITY_MG42)) != nullptr)
        if (!gun->melee)
            SpotForGun(gun);

    for (int i = 0; i < numUnlinked; i++)
        trap_LinkEntity(unlinked[i]);
}

// ---- landmines ----

void BotCountLandMines(void)
{
    static int lastCount = -1;
    // Recounts at most once a second. After a count at 5000, a call at 5900 returns early and one
    // at 6000 counts. A time below the last one, as when the level clock starts over, also counts.
    if (lastCount >= 0 && level.time >= lastCount && level.time - lastCount < 1000)
        return;
    lastCount = level.time;

    gentity_t* area = nullptr;
    while ((area = BotFindNextStaticEntity(area, BOTSTATICENTITY_BOT_LANDMINE_AREA)) != nullptr)
    {
        // Both fields are running totals for this pass, so they must start from zero.
        area->count2 = 0;
        VectorClear(area->pos3);
    }

    // The finder begins after the entity it is given, so this skips the client slots.
    gentity_t* mine = &g_entities[MAX_CLIENTS - 1];
    while ((mine = G_FindLandmine(mine)) != nullptr)
    {
        vec3_t point;
        VectorCopy(mine->r.currentOrigin, point);
        point[2] += 16;
        // The loop before left area null, so this walk starts at the head of the list; it ends
        // null again for the next mine. Overlapping areas each count the mine.
        while ((area = BotFindNextStaticEntity(area, BOTSTATICENTITY_BOT_LANDMINE_AREA)) != nullptr)
        {
            if (!PointInBounds(point, area->r.absmin, area->r.absmax))
                continue;
            area->count2++;
            VectorAdd(area->pos3, point, area->pos3);
        }
    }

    // the offset from the area's origin to the mines' mean point, mirrored
    while ((area = BotFindNextStaticEntity(area, BOTSTATICENTITY_BOT_LANDMINE_AREA)) != nullptr)
    {
        // An area without mines keeps its zero vector, and the division below is avoided.
        if (area->count2 <= 0)
            continue;
        vec3_t origin;
        VectorCopy(BotGetOrigin((int)(area - g_entities)), origin);
        // With the origin at 100 and mines at 110 and 130 the sum is 240 and the mean 120, so the
        // stored value is -20.
        for (int i = 0; i < 3; i++)
            area->pos3[i] = origin[i] - area->pos3[i] / area->count2;
    }
}
