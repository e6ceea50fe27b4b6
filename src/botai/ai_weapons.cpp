// Weapon choice of the built-in bots: ranges, how much a weapon is wanted, and the choosers.
#include "ai_combat.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "ai_names.h"
#include "bg_items.h"
#include "bg_tracemap.h"
#include "g_combat.h"

namespace
{
// Chooses which weapon a bot selects. A weapon must first be usable, meaning held, charged and
// supplied with ammunition; then its range is compared with the distance, and BotWeaponWantScale
// ranks what is left. BotBestFightWeapon applies this against the enemy and BotChooseWeapon
// carries out the result, while BotCycleWeapon steps to the next wanted weapon and
// BotBestTargetWeapon picks one against a constructible or a mover. The choice is kept in
// bs->weaponnum, which is also the fallback when no weapon qualifies for the fight.
constexpr float kOutOfRange = -2;
constexpr float kUnlimited = 999999;

bool InList(int weapon, std::initializer_list<int> list)
{
    for (int w : list)
        if (w == weapon)
            return true;
    return false;
}

bool BotIsMoving(const bot_state_t* bs)
{
    // The velocity is squared, so 100 means a speed above 10 units per second.
    return VectorLengthSquared(bs->cur_ps.velocity) > 100.0f;
}

// the enemy's distance as the driver keeps it; without an enemy the slot still holds
// the last one's
float EnemyDistanceSlot(const bot_state_t* bs)
{
    return (float)bs->inventory[ENEMY_HORIZONTAL_DIST];
}

// any rounds at all in the clip or the reserve, whatever a shot uses
// weapons above the player state's 64 (the panzerfaust 65) read the slots the table gives them
bool HasAnyAmmo(const bot_state_t* bs, int weapon)
{
    const int clip = BG_FindClipForWeapon(weapon);
    const int ammo = BG_FindAmmoForWeapon(weapon);
    return (clip >= 0 && clip < MAX_WEAPONS && bs->cur_ps.ammoclip[clip] > 0) ||
           (ammo >= 0 && ammo < MAX_WEAPONS && bs->cur_ps.ammo[ammo] > 0);
}

// The enemy test must come first, as the distance slot may be stale and the origin is looked up by
// enemy number.
float AirSupportWant(bot_state_t* bs)
{
    if (bs->enemy < 0 || bs->inventory[ENEMY_HORIZONTAL_DIST] >= 400)
        return 0;
    const float sky = BG_GetSkyHeightAtPoint(BotGetOrigin(bs->enemy));
    return sky == 65536.0f ? 0.0f : 1.0f;
}

float GrenadeWant(bot_state_t* bs)
{
    const float dist = EnemyDistanceSlot(bs);
    if (bs->enemy < 0 || dist > 299)
        return 0.1f;
    const gentity_t* self = &g_entities[bs->client];
    const int maxHealth = self->client ? self->client->ps.stats[STAT_MAX_HEALTH] : 0;
    const float ratio = maxHealth > 0 ? (float)self->health / (float)maxHealth : 0.0f;
    // A badly wounded bot wants a grenade more the less health it has, unless the enemy carries a
    // flag. With 20 of 100 health the ratio is 0.2 and the want is (1 - 20 / 40) * 2 = 1.0; with
    // 10 health it is 1.5.
    if (ratio < 0.3f && !BotCarryingFlag(bs->enemy))
        return (1.0f - (float)bs->inventory[INVENTORY_HEALTH] / 40.0f) * 2.0f;
    return dist > 200 ? 0.5f : 0.3f;
}
} // namespace

kboolean BotHoldsWeapon(const bot_state_t* bs, int weapon)
{
    // The weapon bits end at MAX_WEAPONS, so a higher number is reported as not held instead of
    // being read past the array.
    if (weapon < 0 || weapon >= MAX_WEAPONS)
        return kfalse;
    return COM_BitCheck(bs->cur_ps.weapons, weapon) ? ktrue : kfalse;
}

kboolean BotScopedWeapon(int weapon)
{
    return InList(weapon, {20, 57, 58, 59}) ? ktrue : kfalse;
}

// For these weapons BotBestFightWeapon allows no out-of-range fallback: while there is an enemy
// beyond their range they are skipped altogether.
kboolean BotWeaponOnlyUseIfInInRange(int weapon)
{
    return InList(weapon, {20, 22, 31, 35, 57, 58, 59, 65}) ? ktrue : kfalse;
}

// The least distance to an enemy at which BotBestFightWeapon considers the weapon; 0 means no
// lower limit.
float BotWeaponClosestDist(int weapon)
{
    if (BotScopedWeapon(weapon))
        return 1024;
    if (weapon == 55 || weapon == 56)
        return 256;
    if (weapon == 65)
        return 512;
    if (weapon == 4 || weapon == 9)
        return 128;
    return 0;
}

float BotWeaponRange(bot_state_t* bs, int weapon)
{
    (void)bs;
    if (weapon < 1 || weapon > 66)
        return kUnlimited;
    if (weapon == 1)
        return 256;
    if (InList(weapon, {2, 7, 14, 22, 30, 37, 38, 52, 53, 54, 66}))
        return 1000;
    if (InList(weapon, {3, 8, 10, 55, 56}))
        return 2000;
    if (weapon == 4 || weapon == 9)
        return 512;
    if (InList(weapon, {23, 24, 25, 31, 32, 33}))
        return 3000;
    if (weapon == 35 || weapon == 60)
        return 4500;
    if (BotScopedWeapon(weapon))
        return 6500;
    if (weapon == 65)
        return 7000;
    // The result is negative, so it fails the comparison with any real distance and also never
    // beats the starting range of 0 among the out-of-range weapons. The choosers therefore do not
    // pick these.
    if (InList(weapon, {11, 12, 15, 19, 21, 26, 27, 28, 29, 61, 63}))
        return kOutOfRange;
    return kUnlimited;
}

kboolean BotWeaponCharged(bot_state_t* bs, int weapon)
{
    return G_WeaponCharged(&bs->cur_ps, bs->sess.sessionTeam, weapon, bs->sess.skill);
}

kboolean BotGotEnoughAmmoForWeapon(bot_state_t* bs, int weapon)
{
    // the ammunition tables hold the 64 weapons of the player state only
    if (weapon < 0 || weapon >= MAX_WEAPONS)
        return kfalse;
    const int uses = ammoTableMP[weapon].uses;
    const int clip = BG_FindClipForWeapon(weapon);
    const int ammo = BG_FindAmmoForWeapon(weapon);
    // Clip and reserve are tested separately and not added up: with 10 rounds per use, 6 in the
    // clip and 6 in reserve are not enough.
    if (clip >= 0 && clip < MAX_WEAPONS && bs->cur_ps.ammoclip[clip] >= uses)
        return ktrue;
    if (ammo >= 0 && ammo < MAX_WEAPONS && bs->cur_ps.ammo[ammo] >= uses)
        return ktrue;
    return kfalse;
}

// BotHoldsWeapon comes first because it also rejects numbers outside the weapon tables before the
// other two checks use them.
static kboolean BotWeaponUsable(bot_state_t* bs, int weapon)
{
    return BotHoldsWeapon(bs, weapon) && BotWeaponCharged(bs, weapon) &&
                   BotGotEnoughAmmoForWeapon(bs, weapon)
               ? ktrue
               : kfalse;
}

// Counts living, connected team mates around the enemy, without the bot itself. The radius is the
// damage value of weapon 65, and a mate exactly on the edge counts.
int BotTeamMatesNearEnemy(bot_state_t* bs)
{
    if (bs->enemy < 0)
        return 0;
    const float* enemyOrigin = BotGetOrigin(bs->enemy);
    vec3_t target;
    VectorCopy(enemyOrigin, target);
    const float range = (float)G_GetWeaponDamage(65);
    int count = 0;
    for (int i = 0; i < level.maxclients; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (i == bs->client || !ent->client || ent->client->pers.connected != CON_CONNECTED)
            continue;
        if (ent->client->sess.sessionTeam != bs->sess.sessionTeam)
            continue;
        const bot_state_t* mate = &botstates[i];
        if ((mate->cur_ps.pm_flags & PMF_LIMBO) || mate->cur_ps.pm_type == PM_DEAD)
            continue;
        if (g_entities[mate->client].health <= 0)
            continue;
        if (VectorDistanceSquared(ent->client->ps.origin, target) <= range * range)
            count++;
    }
    return count;
}

// A want of 0 means do not use, and weapons without a case get it too. The distance slot outlives
// the enemy it was measured for, which is why several cases test hasEnemy or movement as well.
float BotWeaponWantScale(bot_state_t* bs, int weapon)
{
    if (!HasAnyAmmo(bs, weapon) || !BotWeaponCharged(bs, weapon))
        return 0;
    const bool moving = BotIsMoving(bs);
    const float dist = EnemyDistanceSlot(bs);
    const bool hasEnemy = bs->enemy >= 0;
    switch (weapon)
    {
    case 1:
        // During warmup one client number in five prefers this weapon. With a warmupTime of 60000
        // the sum is the client number plus 600, so clients 0, 5 and 10 get 2.0 and the others
        // 0.2.
        if (level.warmupTime > level.time && (bs->client + level.warmupTime / 100) % 5 == 0)
            return 2.0f;
        return 0.2f;
    case 2:
    case 7:
        return 0.4f;
    case 3:
    case 8:
    case 10:
    case 23:
    case 24:
    case 25:
    case 32:
    case 33:
        return 0.6f;
    case 14:
    case 52:
        return 0.45f;
    case 37:
    case 38:
        return 0.5f;
    case 53:
    case 54:
        return 0.55f;
    case 4:
    case 9:
        return GrenadeWant(bs);
    case 55:
    case 56:
        return dist > 512 ? 1.0f : 0.1f;
    case 57:
    case 58:
    case 59:
        return moving || !hasEnemy || dist <= 300 ? 0.1f : 1.0f;
    case 31:
        // The highest fixed want in this table, given only to a bot that stands still; when it
        // moves the value falls to 0.3, below most ordinary weapons.
        return !moving && dist > 500 ? 3.0f : 0.3f;
    case 65:
        if (moving && !hasEnemy)
            return 0.1f;
        if (hasEnemy && BotTeamMatesNearEnemy(bs) > 1)
            return 0;
        return bs->inventory[INVENTORY_HEALTH] < 15 || dist > 400 ? 1.0f : 0.1f;
    case 66:
        return (moving && !hasEnemy) || dist >= 800 ? 0.1f : 1.0f;
    case 20:
        if (moving)
            return 0.01f;
        if (bs->sess.playerType == BOT_CLASS_COVERTOPS)
            return 1.0f;
        return bs->sess.playerType == BOT_CLASS_FIELDOPS ? AirSupportWant(bs) : 0.0f;
    case 22:
        return bs->sess.playerType == BOT_CLASS_FIELDOPS ? AirSupportWant(bs) : 0.0f;
    default:
        return 0;
    }
}

int BotBestFightWeapon(bot_state_t* bs)
{
    const bool hasEnemy = bs->enemy >= 0;
    const float dist = hasEnemy ? VectorDistance(bs->origin, BotGetOrigin(bs->enemy)) : -1.0f;
    const bool moving = BotIsMoving(bs);
    // Starts from the current weapon, so the bot keeps it when nothing passes the tests.
    int best = bs->weaponnum;
    float bestWant = 0, bestRange = 0;
    bool bestInRange = false;
    for (int w = 0; w < MAX_WEAPONS; w++)
    {
        if (!BotWeaponUsable(bs, w))
            continue;
        if (hasEnemy && w <= 59 && dist < BotWeaponClosestDist(w))
            continue;
        if (moving && w <= 59 && BotScopedWeapon(w))
            continue;
        const float range = BotWeaponRange(bs, w);
        // Without an enemy there is no distance to compare, so every weapon not marked kOutOfRange
        // counts as in range and the want alone decides.
        const bool inRange = hasEnemy ? range >= dist : range != kOutOfRange;
        if (hasEnemy && !inRange && BotWeaponOnlyUseIfInInRange(w))
            continue;
        if (!inRange && bestInRange)
            continue;
        const float want = BotWeaponWantScale(bs, w);
        // The first weapon in range replaces any out-of-range one whatever its want; after that
        // the higher want wins and a tie goes to the higher number. With an enemy at 1500 and
        // weapons 2, 3 and 8 usable, 2 is taken for its range of 1000, 3 replaces it as it reaches
        // 2000, and 8 wins the tie at 0.6.
        const bool take = inRange ? (want >= bestWant || !bestInRange) : range > bestRange;
        if (!take)
            continue;
        best = w;
        bestWant = want;
        bestRange = range;
        bestInRange = inRange;
    }
    return best;
}

static bool WeaponSwitching(const bot_state_t* bs)
{
    return bs->cur_ps.weaponstate == WEAPON_RAISING || bs->cur_ps.weaponstate == WEAPON_DROPPING ||
           bs->cur_ps.weaponDelay;
}

void BotChooseWeapon(bot_state_t* bs)
{
    if (WeaponSwitching(bs))
    {
        // While a weapon is being raised, lowered or delayed, the earlier choice is only repeated,
        // so the bot does not change its mind in the middle of a switch.
        trap_EA_SelectWeapon(bs->client, bs->weaponnum);
        return;
    }
    const int best = BotBestFightWeapon(bs);
    if (!best)
        return;
    // The time is stamped only on a real change; choosing the same weapon again leaves it alone.
    if (bs->weaponnum != best)
        bs->weaponchange_time = trap_AAS_Time();
    bs->weaponnum = best;
    trap_EA_SelectWeapon(bs->client, bs->weaponnum);
}

void BotCycleWeapon(bot_state_t* bs)
{
    const int current = bs->weaponnum;
    for (int step = 1; step < MAX_WEAPONS; step++)
    {
        // Wraps around the table: with 64 weapons and 62 in hand the order is 63, 0, 1 and so on.
        // With no current weapon the search starts at 1. If nothing is usable and wanted, the
        // selection stays as it was.
        const int w = current ? (current + step) % MAX_WEAPONS : step;
        if (current && w == current)
            break;
        if (!BotWeaponUsable(bs, w) || BotWeaponWantScale(bs, w) <= 0)
            continue;
        bs->commandedWeapon = w;
        bs->weaponnum = w;
        trap_EA_SelectWeapon(bs->client, w);
        return;
    }
}

// Returns 0 when the target is neither kind handled here, has no health left, or no suitable
// weapon is held or reaches it. Unlike the fight choice there is no fallback to a weapon that
// falls short.
int BotBestTargetWeapon(bot_state_t* bs, int targetNum)
{
    if (targetNum < 0 || targetNum >= MAX_GENTITIES)
        return 0;
    gentity_t* target = &g_entities[targetNum];
    // At most 15 entries are used: 7 common ones, 1 for field ops and 7 more for some movers.
    // Adding weapons to the lists below means checking this size.
    int candidates[16];
    int count = 0;
    const bool constructible =
        target->s.eType == ET_CONSTRUCTIBLE && target->health > 0 && (target->spawnflags & 0x10);
    const bool mover = target->s.eType == ET_MOVER && target->health > 0;
    if (!constructible && !mover)
        return 0;
    for (int w : {65, 4, 9, 22, 35, 55, 56})
        candidates[count++] = w;
    if (bs->sess.playerType == BOT_CLASS_FIELDOPS)
        candidates[count++] = 20;
    if (mover && !(target->spawnflags & 4))
        for (int w : {3, 8, 23, 24, 31, 32, 33})
            candidates[count++] = w;

    bool holdsAny = false;
    for (int i = 0; i < count; i++)
        holdsAny = holdsAny || BotHoldsWeapon(bs, candidates[i]);
    if (!holdsAny)
        return 0;

    const float dist = VectorDistance(bs->origin, BotGetOrigin(targetNum));
    int best = 0;
    // Starting below 0 lets a usable candidate with a want of 0 still be chosen when it is the
    // only one.
    float bestWant = -1;
    for (int w = 1; w < MAX_WEAPONS; w++)
    {
        bool candidate = false;
        for (int i = 0; i < count; i++)
            candidate = candidate || candidates[i] == w;
        if (!candidate || !BotWeaponUsable(bs, w) || BotWeaponRange(bs, w) < dist)
            continue;
        const float want = BotWeaponWantScale(bs, w);
        if (want >= bestWant)
        {
            best = w;
            bestWant = want;
        }
    }
    return best;
}
