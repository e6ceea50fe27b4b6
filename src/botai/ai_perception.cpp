// How a built-in bot notices the world: enemy choice, the arc its weapon lets it look into,
// alert states, attack knowledge shared between team mates, and small perception tests.
#include "ai_combat.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "ai_areas.h"
#include "ai_names.h"
#include "ai_nodes.h"
#include "bg_items.h"

namespace
{
// These bits are tested against two different words: the entity flags in eFlags and the gentity
// flags in flags. That is why kMountedGun and kNoTarget can share the value 0x20 without clashing.
constexpr int kMountedGun = 0x20;   // entity flag: on a mounted gun
constexpr int kNoTarget = 0x20;     // gentity flag: never a target
constexpr int kMountedAim = 0x8000; // mounted weapon kinds of the player state
constexpr int kProneMount = 0x400000;
constexpr int kProne = 0x80000;

// Numbers outside the client range count as alive, so an enemy that is not a player is not dropped
// by this test. Callers that need a real client check the range first, as BotIsValidTarget does.
bool ClientAliveInUse(int num)
{
    if (num < 0 || num >= MAX_CLIENTS)
        return true;
    const gentity_t* ent = &g_entities[num];
    return ent->inuse && ent->health > 0;
}

// Brings an angle difference into -180 to 180 so it can be compared with an arc. For example 350
// becomes -10, and -200 becomes 160.
float WrapAngle180(float a)
{
    while (a > 180)
        a -= 360;
    while (a < -180)
        a += 360;
    return a;
}

// a client that is dead or gone is skipped unless it waits in limbo
bool DeadAndNotInLimbo(int num)
{
    if (num >= MAX_CLIENTS)
        return false;
    const gentity_t* ent = &g_entities[num];
    if (ent->inuse && ent->health > 0)
        return false;
    // An entity without client data has no limbo flag to save it, so here it counts as dead.
    return !(ent->client && (ent->client->ps.pm_flags & PMF_LIMBO));
}
} // namespace

// Returns a pointer into a ring of nine static vectors, so a result stays valid for the next eight
// calls and is overwritten by the ninth. Copy it if it has to last longer.
float* BotGetEye(int entnum)
{
    static vec3_t eyes[9];
    static int next;
    if (entnum < 0 || entnum >= level.maxclients)
        G_Error("BotGetEye: entnum out of range");
    float* out = eyes[next];
    next = (next + 1) % 9;
    const gclient_t* cl = g_entities[entnum].client;
    if (!cl)
    {
        // A slot without client data yields the world origin rather than a null pointer, so the
        // result can be read without a test.
        VectorClear(out);
        return out;
    }
    VectorCopy(cl->ps.origin, out);
    out[2] += (float)cl->ps.viewheight;
    return out;
}

float BotGetReactionTime(bot_state_t* bs)
{
    return bs->attribs[BOT_REACTION_TIME];
}

float BotGetEntitySurfaceSoundCoefficient(int clientNum)
{
    return g_entities[clientNum].surfaceFlags & 0x2000 ? 0.0f : 1.0f;
}

// Fills sorted with client numbers, nearest first, by repeatedly picking the smallest key not yet
// taken. The array needs room for MAX_CLIENTS entries, and entries past the connected count are
// left unset. Clients with equal keys keep their order from level.sortedClients.
void BotSortClientsByDistance(vec3_t srcpos, int* sorted, kboolean hasPanzer)
{
    const int count =
        level.numConnectedClients < MAX_CLIENTS ? level.numConnectedClients : MAX_CLIENTS;
    float keys[MAX_CLIENTS];
    bool taken[MAX_CLIENTS] = {};
    for (int i = 0; i < count; i++)
    {
        const gentity_t* ent = &g_entities[level.sortedClients[i]];
        // A slot without client data gets key 0 and therefore sorts to the front, so callers still
        // have to test each entry.
        keys[i] = ent->client ? VectorDistanceSquared(srcpos, ent->client->ps.origin) : 0;
        if (hasPanzer && ent->client && (ent->client->ps.eFlags & kMountedGun))
            keys[i] /= 9;
    }
    for (int n = 0; n < count; n++)
    {
        int best = -1;
        for (int i = 0; i < count; i++)
            if (!taken[i] && (best < 0 || keys[i] < keys[best]))
                best = i;
        taken[best] = true;
        sorted[n] = level.sortedClients[best];
    }
}

// Tests only whether the direction to the target lies in the arc the bot's present weapon or
// stance allows; walls are not considered. The mounted cases come first, then the held weapon,
// then the prone stance, and a bot in none of these can look anywhere.
kboolean BotEntityWithinView(bot_state_t* bs, int viewEnt)
{
    if (viewEnt < 0 || viewEnt >= level.maxclients)
        return kfalse;
    gclient_t* self = g_entities[bs->client].client;
    const gclient_t* target = g_entities[viewEnt].client;
    if (!target || target->pers.connected != CON_CONNECTED || !self)
        return kfalse;
    vec3_t dir, angles;
    VectorSubtract(BotGetOrigin(viewEnt), bs->origin, dir);
    VectorNormalize(dir);
    vectoangles(dir, angles);
    const int eFlags = bs->cur_ps.eFlags;
    const pmoveExt_t& ext = self->pmext;
    // The order of the inner tests matters when several flags are set: kProneMount wins over
    // kMountedAim, and the plain mounted gun is what remains.
    if (eFlags & (kMountedGun | kMountedAim | kProneMount))
    {
        float up, down;
        if (eFlags & kProneMount)
        {
            up = 0;
            down = ext.varc;
        }
        else if (eFlags & kMountedAim)
        {
            up = 20;
            down = 50;
        }
        else
        {
            // The pitch range is lopsided: with varc at 30, offsets from -30 to 15 around the
            // centre angle are accepted.
            up = ext.varc * 0.5f;
            down = ext.varc;
        }
        const float pitch = WrapAngle180(angles[PITCH] - ext.centerangles[PITCH]);
        if (pitch < -down || pitch > up)
            return kfalse;
        // These mounts turn freely, so yaw is not limited and only the pitch range of -50 to 20
        // counts.
        if (eFlags & kMountedAim)
            return ktrue;
        const float yaw = WrapAngle180(angles[YAW] - ext.centerangles[YAW]);
        return fabsf(yaw) <= ext.harc ? ktrue : kfalse;
    }
    if (BotHoldsWeapon(bs, 60))
    {
        // A raw difference can jump by a full turn at the 0/360 seam. A target at yaw 350 with the
        // weapon facing 10 gives 340, which becomes -20 and lies inside the 30 degree limit.
        float yaw = angles[YAW] - ext.mountedWeaponAngles[YAW];
        if (yaw > 180)
            yaw -= 360;
        else if (yaw < -180)
            yaw += 360;
        const float pitch = WrapAngle180(angles[PITCH] - ext.mountedWeaponAngles[PITCH]);
        return fabsf(yaw) <= 30 && pitch >= -40 && pitch <= 30 ? ktrue : kfalse;
    }
    if (!(eFlags & kProne))
        return ktrue;
    const float pitch = WrapAngle180(angles[PITCH] - ext.mountedWeaponAngles[PITCH]);
    if (BotHoldsWeapon(bs, 62))
    {
        const float yaw = WrapAngle180(angles[YAW] - ext.mountedWeaponAngles[YAW]);
        return fabsf(pitch) <= 20 && fabsf(yaw) <= 20 ? ktrue : kfalse;
    }
    // Other prone weapons limit pitch alone, to 40 degrees either way, and leave yaw open.
    return fabsf(pitch) <= 40 ? ktrue : kfalse;
}

// True when at least one held weapon is charged, has enough ammunition and reaches dist. On a
// mounted gun the carried weapons do not matter, and neither does the distance.
kboolean BotHasWeaponWithRange(bot_state_t* bs, float dist)
{
    if (g_entities[bs->entitynum].s.eFlags & kMountedGun)
        return ktrue;
    for (int w = 0; w < MAX_WEAPONS; w++)
    {
        if (!BotHoldsWeapon(bs, w) || !BotWeaponCharged(bs, w) || !BotGotEnoughAmmoForWeapon(bs, w))
            continue;
        if (BotWeaponRange(bs, w) >= dist)
            return ktrue;
    }
    return kfalse;
}

// Walks the clients from nearest to farthest and takes the first that passes every test, so the
// sort order decides between several good candidates. Returns 1 and sets bs->enemy on success; on
// failure it returns 0.
int BotFindEnemyMP(bot_state_t* bs, int curenemy, kboolean ignoreViewRestrictions)
{
    // The search runs once per level time. A later call in the same frame gets the stored answer,
    // even if it passes a different setting for ignoreViewRestrictions.
    if (bs->last_findenemy == level.time)
    {
        if (!(bs->last_findenemy_enemy < 0 && curenemy < 0))
            bs->enemy = bs->last_findenemy_enemy;
        return bs->last_findenemy_enemy >= 0 ? 1 : 0;
    }
    const int started = bot_profile.integer == 1 ? trap_Milliseconds() : 0;
    bs->last_findenemy = level.time;
    const float alertness =
        trap_Characteristic_BFloat(bs->character, CHARACTERISTIC_ALERTNESS, 0, 1);
    // The old value has to be saved before lasthealth is overwritten, because the field of view
    // further down compares it with the present health to tell whether the bot was just hurt.
    const int previousHealth = bs->lasthealth;
    bs->lasthealth = bs->inventory[INVENTORY_HEALTH];

    float curdist = 0;
    if (curenemy >= 0)
    {
        // With the old enemy dead, curenemy becomes -1 as well, so the rest of the search runs as
        // for a bot without an enemy: no distance limit and possibly a full circle of view.
        if (curenemy < MAX_CLIENTS && !ClientAliveInUse(curenemy))
        {
            bs->enemy = -1;
            curenemy = -1;
        }
        else
        {
            // measured to where the host places the enemy, as the candidates are
            aas_entityinfo_t held;
            BotEntityInfo(curenemy, &held);
            curdist = VectorDistance(bs->origin, held.origin);
        }
    }

    const kboolean hasPanzer = BotHoldsWeapon(bs, 65);
    int sorted[MAX_CLIENTS];
    BotSortClientsByDistance(bs->origin, sorted, hasPanzer);
    // Has to be the same limit that BotSortClientsByDistance uses, since it fills only that many
    // entries of sorted.
    const int count =
        level.numConnectedClients < MAX_CLIENTS ? level.numConnectedClients : MAX_CLIENTS;
    int found = -1;
    for (int n = 0; n < count && found < 0; n++)
    {
        const int i = sorted[n];
        if (i == curenemy || i == bs->client)
            continue;
        aas_entityinfo_t info;
        BotEntityInfo(i, &info);
        if (!info.valid)
            continue;
        gentity_t* ent = &g_entities[i];
        if (ent->flags & kNoTarget)
            continue;
        if (OnSameTeam(&g_entities[bs->client], ent))
            continue;
        if (DeadAndNotInLimbo(i))
            continue;
        if (ent->client && ent->client->ps.powerups[PW_OPS_DISGUISED])
            continue;
        // Bots with alertness below 0.5 leave players who are chatting alone; from 0.5 upward they
        // attack them too.
        if (alertness < 0.5f && EntityIsChatting(&info))
            continue;
        if (!ignoreViewRestrictions && !BotEntityWithinView(bs, i))
            continue;

        float dist = VectorDistance(bs->origin, info.origin);
        // Keeps the distance in step with the sort, which already moved these clients forward. The
        // shortened value is also the one used below for the comparison with the current enemy,
        // weapon range and field of view.
        if (ent->client && hasPanzer && (ent->client->ps.eFlags & kMountedGun))
            dist /= 3;
        if (ent->client && ent->client->ps.weapon == VKR_ITEM_WEAPON_CLASS_SPECIAL &&
            ent->client->touchingTOI)
            dist /= 3;
        // A new enemy may replace the current one only if it is no farther away. An equal distance
        // passes.
        if (curenemy >= 0 && dist > curdist)
            continue;

        bool rangePassed = false;
        if (g_gametype.integer >= 2 && (BotIsDead(bs) || !BotCarryingFlag(bs->client)) &&
            bs->enemy >= 0 && ClientAliveInUse(bs->enemy) && BotCarryingFlag(bs->enemy))
        {
            const int area = BotGetArea(i);
            // The area test comes first because area 0 means no usable position in the navigation
            // data. A travel time of 0 means there is no route, so the range test then still
            // applies.
            rangePassed =
                area && trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, area, bs->tfl);
        }
        if (!rangePassed && !BotHasWeaponWithRange(bs, dist))
            continue;

        float fov;
        // A bot without an enemy that has lost health, or whose candidate is shooting, notices all
        // round instead of in front only.
        if (curenemy < 0 &&
            (previousHealth > bs->inventory[INVENTORY_HEALTH] || EntityIsShooting(&info)))
            fov = 360;
        else
            fov = 360 - (dist < 810 ? dist : 810) / 3;
        // Placed after the choice above so that a scope narrows the view even when the bot was
        // hurt or is being shot at.
        if (BG_IsScopedWeapon(bs->weaponnum))
            fov = 10;
        // Visibility is asked last, so it is worked out only for candidates that passed the
        // simpler tests.
        if (BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, fov, i, nullptr) <= 0)
            continue;
        found = i;
    }

    int result = 0;
    if (found >= 0)
    {
        bs->enemy = found;
        // Must be computed before last_enemysight is set below, or every find would look like a
        // running fight. The two windows are in milliseconds of level time, while enemysight_time
        // is in seconds of AAS time.
        const bool fighting = curenemy >= 0 || bs->last_fire > level.time - 2000 ||
                              bs->last_enemysight > level.time - 2000;
        // In a running fight the sighting is dated two seconds back, so a wait counted from it
        // already has those two seconds behind it.
        bs->enemysight_time = trap_AAS_Time() - (fighting ? 2.0f : 0.0f);
        bs->enemydeath_time = 0;
        bs->last_findenemy_enemy = found;
        bs->last_enemysight = level.time;
        result = 1;
    }
    else
        bs->last_findenemy_enemy = -1;
    if (bot_profile.integer == 1)
        botTime_FindEnemy += trap_Milliseconds() - started;
    return result;
}

// Applies to any entity number, not just clients. The range check has to come first because the
// number is used as an index below, and pass -1 as curenemy to exclude nobody.
kboolean BotIsValidTarget(bot_state_t* bs, int target, int curenemy)
{
    if (target == curenemy || target == bs->client || target < 0 || target >= MAX_GENTITIES)
        return kfalse;
    aas_entityinfo_t info;
    BotEntityInfo(target, &info);
    if (!info.valid)
        return kfalse;
    gentity_t* ent = &g_entities[target];
    if (ent->flags & kNoTarget)
        return kfalse;
    if (OnSameTeam(&g_entities[bs->client], ent))
        return kfalse;
    if (ent->client && ent->client->isCivilian)
        return kfalse;
    if (target < MAX_CLIENTS && !ClientAliveInUse(target))
        return kfalse;
    if (target == bs->entitynum)
        return kfalse;
    if (ent->client && ent->client->ps.powerups[PW_OPS_DISGUISED])
        return kfalse;
    // A bot on a mounted gun, or with this flag set, accepts a target outside the navigation
    // areas; otherwise the target must stand in one.
    if ((bs->cur_ps.eFlags & kMountedGun) || (bs->flags & 0x1000))
        return ktrue;
    return BotGetArea(target) ? ktrue : kfalse;
}

// Appends the area of each valid target within 2000 units and raises the count, which the caller
// must have initialised. The array needs room for up to level.maxclients more entries, and two
// targets in one area give the same number twice.
void BotFindEnemies(bot_state_t* bs, int* dangerSpots, int* dangerSpotCount)
{
    for (int i = 0; i < level.maxclients; i++)
    {
        if (!BotIsValidTarget(bs, i, -1))
            continue;
        if (VectorDistanceSquared(bs->origin, BotGetOrigin(i)) > 2000.0f * 2000.0f)
            continue;
        dangerSpots[(*dangerSpotCount)++] = BotGetArea(i);
    }
}

// keeps or finds an enemy and its weapon; false when there is nobody to fight
static bool BotReadyToFight(bot_state_t* bs)
{
    // An enemy already held is kept without a new search, and a missing one is sought with the
    // view limits in force.
    if (bs->enemy < 0 && !BotFindEnemyMP(bs, -1, kfalse))
        return false;
    // A dead enemy is kept for a further 0.3 seconds. The first call that sees the death stores
    // the time, and a call more than 0.3 seconds later clears it and lets the enemy go.
    if (bs->enemydeath_time)
    {
        if (bs->enemydeath_time < trap_AAS_Time() - 0.3f)
        {
            bs->enemydeath_time = 0;
            bs->enemy = -1;
            return false;
        }
    }
    else if (bs->enemy < MAX_CLIENTS && !ClientAliveInUse(bs->enemy))
        bs->enemydeath_time = trap_AAS_Time();
    // The full circle means an enemy already chosen is lost when something hides it, not when the
    // bot turns away.
    if (BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 360, bs->enemy, nullptr) <= 0)
    {
        bs->enemy = -1;
        return false;
    }
    // Sets weaponnum, which both callers then compare with the weapon in hand.
    BotChooseWeapon(bs);
    return true;
}

int BotFindAndAttackEnemy(bot_state_t* bs)
{
    if (!BotReadyToFight(bs))
        return 0;
    BotAimAtEnemy(bs);
    // The chosen weapon may not be in hand yet. Until the switch is done the bot aims but does not
    // fire, and the result is 0.
    if (bs->weaponnum == bs->cur_ps.weapon)
        return BotCheckAttack(bs);
    return 0;
}

// Works like BotFindAndAttackEnemy but leaves the aim untouched, and does not fire when the chosen
// weapon is number 1.
int BotEnemyFire(bot_state_t* bs)
{
    if (!BotReadyToFight(bs))
        return 0;
    if (bs->weaponnum != 1 && bs->weaponnum == bs->cur_ps.weapon)
        return BotCheckAttack(bs);
    return 0;
}

// Returns true only when the state really changes. alertStateChangeTime records the last change,
// while alertStateSetTime is also refreshed when the same state is asked for again. With force
// set, all waiting rules are bypassed.
kboolean ChangeBotAlertState(bot_state_t* bs, aistateEnum_t newAlertState, kboolean force)
{
    if (force)
    {
        const kboolean changed = bs->alertState != newAlertState ? ktrue : kfalse;
        bs->alertState = newAlertState;
        bs->alertStateChangeTime = level.time;
        bs->alertStateSetTime = level.time;
        return changed;
    }
    if (newAlertState == bs->alertState)
    {
        bs->alertStateSetTime = level.time;
        return kfalse;
    }
    if (bs->alertStateAllowChangeTime >= level.time)
        return kfalse;
    // Going up is immediate, but going down has to wait. After a change at 10000, a lower state is
    // refused through 12000 and accepted from 12001.
    if (newAlertState < bs->alertState && bs->alertStateChangeTime >= level.time - 2000)
        return kfalse;
    bs->alertState = newAlertState;
    bs->alertStateChangeTime = level.time;
    bs->alertStateSetTime = level.time;
    return ktrue;
}

void BotUpdateAlertStateSquadSensingInfo(bot_state_t* bs, kboolean canSeeTarget)
{
    (void)bs;
    (void)canSeeTarget;
}

// Copies the latest attack known to nearby team mates into this bot's own entity, at most once
// every 400 milliseconds. It pulls rather than pushes, so the other bots learn of this bot's
// attacks when they make the call themselves.
void BotShareLastAttacked(bot_state_t* bs)
{
    if (bs->lastAttackShared > level.time - 400)
        return;
    bs->lastAttackShared = level.time;
    gentity_t* self = &g_entities[bs->entitynum];
    for (int i = 0; i < MAX_BOTSTATES; i++)
    {
        bot_state_t* other = &botstates[i];
        if (!other->inuse || other == bs)
            continue;
        gentity_t* otherEnt = &g_entities[other->client];
        if (!otherEnt->client || otherEnt->client->sess.sessionTeam != bs->sess.sessionTeam)
            continue;
        gentity_t* otherBot = &g_entities[other->entitynum];
        // self's time is raised inside the loop, so after all bots are visited the newest attack
        // among those in reach remains.
        if (otherBot->botLastAttackedTime <= self->botLastAttackedTime)
            continue;
        // The limit is 2048 units, squared to avoid a root.
        if (VectorDistanceSquared(bs->origin, other->origin) > 4194304.0f)
            continue;
        if (!trap_InPVS(bs->origin, other->origin))
            continue;
        self->botLastAttackedTime = otherBot->botLastAttackedTime;
        self->botLastAttackedEnt = otherBot->botLastAttackedEnt;
    }
}

int BotLastAttacked(bot_state_t* bs)
{
    const int t = g_entities[bs->entitynum].botLastAttackedTime;
    // A stored 0 means never attacked. Early in a level it would look recent: at time 500 the age
    // would be 500, whereas -99999 makes it 100499.
    return t ? t : -99999;
}

int BotLastHurt(bot_state_t* bs)
{
    return bs->last_pain ? bs->last_pain : -99999;
}

void BotUpdateReconInfo(bot_state_t* bs)
{
    if (g_gametype.integer != 0 && g_gametype.integer != 1)
        return;
    // BotFindEnemyMP stores the present health in lasthealth, so a loss of health shows here only
    // while that search has not yet run after it.
    if (bs->inventory[INVENTORY_HEALTH] < bs->lasthealth)
    {
        bs->reconInfo = 3;
        return;
    }
    // Only state 1 looks for enemies. Seeing one within 120 degrees moves it to 2, and being hurt
    // moves any state to 3.
    if (bs->reconInfo != 1)
        return;
    for (int i = 0; i < level.maxclients; i++)
    {
        if (i == bs->entitynum)
            continue;
        aas_entityinfo_t info;
        BotEntityInfo(i, &info);
        if (!info.valid || !ClientAliveInUse(i))
            continue;
        if (OnSameTeam(&g_entities[bs->client], &g_entities[i]))
            continue;
        if (BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 120, i, nullptr) > 0)
        {
            bs->reconInfo = 2;
            return;
        }
    }
}

int BotCheckEmergencyTargets(bot_state_t* bs)
{
    const int started = bot_profile.integer == 1 ? trap_Milliseconds() : 0;
    const int result = BotMP_CheckEmergencyGoals(bs);
    // Reads the cvar again, so the time is added only while profiling is on; the total is in
    // milliseconds.
    if (bot_profile.integer == 1)
        botTime_EmergencyGoals += trap_Milliseconds() - started;
    return result;
}

kboolean EnemyIsCloseEnoughToFight(bot_state_t* bs)
{
    if (bs->weaponnum == 1 || bs->enemy < 0)
        return kfalse;
    if (BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 360, bs->enemy, nullptr) <= 0)
        return kfalse;
    // The limit is 1200 units, compared as squares; exactly 1200 still counts as close enough.
    return VectorDistanceSquared(bs->origin, BotGetOrigin(bs->enemy)) > 1440000.0f ? kfalse : ktrue;
}

// Looks for a living flag carrier that is not on entnum's team, among the clients with a bot state
// in use. Game types 0 and 1 answer false at once.
kboolean BotEnemyCarryingFlag(int entnum)
{
    if (entnum < 0 || entnum >= MAX_GENTITIES || g_gametype.integer <= 1)
        return kfalse;
    gentity_t* ent = &g_entities[entnum];
    for (int i = 0; i < level.maxclients && i < MAX_BOTSTATES; i++)
    {
        const bot_state_t* bs = &botstates[i];
        if (!bs->inuse)
            continue;
        gentity_t* bot = &g_entities[bs->client];
        if (!bot->client || bot->client->sess.sessionTeam == TEAM_SPECTATOR)
            continue;
        if (OnSameTeam(bot, ent) || bot->health <= 0)
            continue;
        if (bot->client->ps.powerups[PW_REDFLAG] || bot->client->ps.powerups[PW_BLUEFLAG])
            return ktrue;
    }
    return kfalse;
}

// Returns the first entity in number order that this team may damage, has a weapon for and can
// see, which need not be the nearest. The search starts past the client slots, so players are
// never returned.
gentity_t* BotGetVisibleDamagableScriptMover(bot_state_t* bs)
{
    const int teamBit = 1 << bs->sess.sessionTeam;
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
    {
        gentity_t* ent = &g_entities[i];
        // aiInactive holds one bit per team, so an entity can be switched off for one side and
        // still be a target for the other.
        if (!ent->inuse || ent->health <= 0 || (ent->aiInactive & teamBit))
            continue;
        if (ent->s.eType == ET_CONSTRUCTIBLE)
        {
            if (!(ent->spawnflags & 0x10))
                continue;
            if (bs->sess.sessionTeam == TEAM_ALLIES && (ent->spawnflags & 8))
                continue;
            if (bs->sess.sessionTeam == TEAM_AXIS && (ent->spawnflags & 4))
                continue;
        }
        else if (ent->s.eType == ET_MOVER)
        {
            if (bs->sess.sessionTeam == TEAM_AXIS && (ent->spawnflags & 0x40))
                continue;
            if (bs->sess.sessionTeam == TEAM_ALLIES && (ent->spawnflags & 0x20))
                continue;
        }
        else
            continue;
        if (!BotBestTargetWeapon(bs, i))
            continue;
        if (BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 360, i, nullptr) > 0)
            return ent;
    }
    return nullptr;
}
