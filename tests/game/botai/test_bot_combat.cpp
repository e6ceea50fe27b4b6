// The built-in bots' fighting in a stand-in arena: enemy choice and the field of view, the
// best fight weapon, the attack decision with its splash count, and the kill-streak calls.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "combat_arena.h"

namespace
{

// Weapon numbers as the game module indexes them. The distances in the tests lean on their
// reaches: 1000 units for the pistol and 3000 for the rifle.
constexpr int kPistol = 7;
constexpr int kRifle = 23;
constexpr int kScopedRifle = 57;
// The number alone brings no splash here: the arena answers an unlisted weapon with a zeroed
// record, so the attack test fills in speed, damage type and radius itself.
constexpr int kSplashWeapon = 35;

// a point at a distance and an angle (degrees, to the left) from the origin, looking along +x
void At(float dist, float degrees, float* x, float* y)
{
    // At(900, 40) gives about x 689 and y 579. Positive y lies to the left of a bot looking along
    // +x.
    const double r = degrees * M_PI / 180.0;
    *x = (float)(dist * cos(r));
    *y = (float)(dist * sin(r));
}

// The tests here call BotFindEnemyMP and read two results: the return value, 1 when the search
// yields an enemy, and bot->enemy, the client held afterwards.
class BotEnemyChoiceTest : public CombatArenaTest
{
  protected:
    // Points into the game's botstates array, so nothing is owned. Arena sets it anew for the
    // level it starts.
    bot_state_t* bot = nullptr;

    // This name hides the base class's Arena, which answers the host calls. The handler installed
    // by InstallArena is written in the base class and still reaches its own one.
    void Arena(float dist, float degrees, int weaponnum = kPistol)
    {
        // Clears hostOrigins and the recorded calls, so a test places host origins after Arena,
        // not before.
        FreshLevel();
        bot = Fighter(1, TEAM_ALLIES, 0, 0);
        Give(1, kPistol);
        Give(1, kRifle);
        float x, y;
        At(dist, degrees, &x, &y);
        Fighter(2, TEAM_AXIS, x, y);
        // Fighter took its copy of the player state before Give added the weapons. Without this
        // second Sync the bot's record would show it unarmed.
        Sync(bot);
        bot->weaponnum = weaponnum;
        // Equal to the present health, so the first search sees no wound. A wound would let the
        // bot see behind itself and spoil the field of view rows.
        bot->lasthealth = bot->inventory[INVENTORY_HEALTH];
    }
};

// The two ranges meet at 810 units, where the nearer rule gives 360 - 810 / 3 = 90 degrees, the
// same as farther out. An enemy is seen when its angle is within half the field, so 40 passes and
// 50 fails against 45.
TEST_F(BotEnemyChoiceTest, TheFieldOfViewNarrowsWithDistanceAndWithAScope)
{
    struct Row
    {
        const char* what;
        float dist;
        float degrees;
        int weapon;
        bool seen;
    } rows[] = {
        // 90 degrees from 810 units on: 45 each side
        {"far, 40 degrees off", 900, 40, kPistol, true},
        {"far, 50 degrees off", 900, 50, kPistol, false},
        {"at 810, 50 degrees off", 810, 50, kPistol, false},
        // 360 - 600 / 3 = 160 degrees nearer in: 80 each side
        {"near, 70 degrees off", 600, 70, kPistol, true},
        {"near, 85 degrees off", 600, 85, kPistol, false},
        // a scope leaves 10 degrees: 5 each side
        {"scoped, 4 degrees off", 600, 4, kScopedRifle, true},
        {"scoped, 8 degrees off", 600, 8, kScopedRifle, false},
    };
    for (const Row& row : rows)
    {
        // A new level for each row keeps one row's remembered search and held enemy out of the
        // next.
        Arena(row.dist, row.degrees, row.weapon);
        // The second argument is the client of the enemy held so far, -1 for none.
        EXPECT_EQ(BotFindEnemyMP(bot, -1, kfalse), row.seen ? 1 : 0) << row.what;
        EXPECT_EQ(bot->enemy, row.seen ? 2 : -1) << row.what;
    }
}

TEST_F(BotEnemyChoiceTest, AHurtBotWithoutAnEnemySeesBehindItself)
{
    // 170 degrees off is far outside the 45 each side at this distance, so an unhurt bot must miss
    // it.
    Arena(900, 170);
    EXPECT_EQ(BotFindEnemyMP(bot, -1, kfalse), 0);
    // A search is remembered for its frame. Without moving the clock the next call would repeat
    // the miss whatever the health.
    level.time += 50;
    // health fell since the previous search
    g_entities[1].health = 60;
    // Carries the 60 into the inventory slot the search reads, against the 100 remembered before.
    Sync(bot);
    EXPECT_EQ(BotFindEnemyMP(bot, -1, kfalse), 1);
    EXPECT_EQ(bot->enemy, 2);
}

TEST_F(BotEnemyChoiceTest, ADisguisedEnemyIsNeverChosen)
{
    // Straight ahead and within the pistol's reach, so the disguise alone can rule this enemy out.
    Arena(300, 0);
    g_entities[2].client->ps.powerups[PW_OPS_DISGUISED] = 1;
    EXPECT_EQ(BotFindEnemyMP(bot, -1, ktrue), 0);
    EXPECT_EQ(bot->enemy, -1);
}

TEST_F(BotEnemyChoiceTest, AnEnemyOutOfReachOfEveryWeaponIsNotChosen)
{
    // the pistol reaches 1000 and the rifle 3000
    Arena(3100, 0);
    EXPECT_EQ(BotFindEnemyMP(bot, -1, kfalse), 0);
    Arena(2900, 0);
    // The bot holds the pistol, which reaches 1000. The enemy at 2900 is still chosen because the
    // rifle it carries counts too.
    EXPECT_EQ(BotFindEnemyMP(bot, -1, kfalse), 1);
}

// The distances to the held enemy and to each candidate are measured to where the host's
// entity information places them, not to their player states.
TEST_F(BotEnemyChoiceTest, DistancesAreMeasuredToTheHostsEntityOrigins)
{
    // the pistol reaches 1000 and the rifle 3000: a candidate the host places within reach
    Arena(3100, 0);
    // Player state says 3100, beyond the rifle, and the host says 2900, within it. The next case
    // swaps the two, so neither result could come from the player state.
    hostOrigins[2] = {2900, 0, 0};
    EXPECT_EQ(BotFindEnemyMP(bot, -1, kfalse), 1);
    Arena(2900, 0);
    hostOrigins[2] = {3100, 0, 0};
    EXPECT_EQ(BotFindEnemyMP(bot, -1, kfalse), 0);

    // a held enemy the host places at 500 units is nearer than a candidate at 700
    Arena(900, 0);
    hostOrigins[2] = {500, 0, 0};
    // Client 3 has no host origin of its own, so the entity information gives its player state,
    // 700 units off. Measured by player states the held enemy would be the farther, 900 against
    // 700, and would be dropped.
    Fighter(3, TEAM_AXIS, 700, 0);
    bot->enemy = 2;
    // 0 here means no new enemy was taken, while the held one stays.
    EXPECT_EQ(BotFindEnemyMP(bot, 2, kfalse), 0);
    EXPECT_EQ(bot->enemy, 2);
}

TEST_F(BotEnemyChoiceTest, ASecondSearchInTheSameFrameRepeatsTheFirst)
{
    Arena(900, 0);
    EXPECT_EQ(BotFindEnemyMP(bot, -1, kfalse), 1);
    // Kept to show that the repeated search restores the enemy without stamping a new sighting.
    const float sight = bot->enemysight_time;
    // the enemy leaves view, but nothing is looked at again in this frame
    VectorSet(g_entities[2].client->ps.origin, -900, 0, 0);
    // Cleared by hand, so the 2 found below can come from nowhere but the remembered search.
    bot->enemy = -1;
    EXPECT_EQ(BotFindEnemyMP(bot, -1, kfalse), 1);
    EXPECT_EQ(bot->enemy, 2);
    EXPECT_EQ(bot->enemysight_time, sight);

    // a remembered miss clears a held enemy
    level.time += 50;
    // A new frame looks afresh and finds the enemy behind the bot, so a miss is now what this
    // frame remembers.
    EXPECT_EQ(BotFindEnemyMP(bot, -1, kfalse), 0);
    bot->enemy = 2;
    EXPECT_EQ(BotFindEnemyMP(bot, 2, kfalse), 0);
    // The return value is 0 both when a held enemy is kept and when it is dropped. Callers have to
    // read bot->enemy to tell the two apart.
    EXPECT_EQ(bot->enemy, -1);
}

class BotFightWeaponTest : public CombatArenaTest
{
  protected:
    // Builds a bot with the given weapons, 30 rounds in each clip, and an enemy straight ahead.
    // Tests that change ammunition or velocity write to cur_ps afterwards, since another Sync
    // would overwrite it from the client.
    bot_state_t* Armed(float enemyDist, std::initializer_list<int> weapons)
    {
        FreshLevel();
        bot_state_t* bs = Fighter(1, TEAM_ALLIES, 0, 0);
        for (int w : weapons)
            Give(1, w);
        Fighter(2, TEAM_AXIS, enemyDist, 0);
        Sync(bs);
        bs->enemy = 2;
        // Set by hand because Sync fills the health slot and leaves the distance alone.
        bs->inventory[ENEMY_HORIZONTAL_DIST] = (int)enemyDist;
        // The pistol counts as the weapon in hand even in rows that never give it to the bot.
        bs->weaponnum = kPistol;
        return bs;
    }
};

TEST_F(BotFightWeaponTest, TheBestWeaponByRangeAndWant)
{
    struct Row
    {
        const char* what;
        float dist;
        // An initializer_list only refers to its numbers. Their storage lasts as long as rows, so
        // a copy of the list must not be kept beyond it.
        std::initializer_list<int> weapons;
        int chosen;
    } rows[] = {
        {"rifle and pistol at 900: the rifle is wanted more", 900, {kPistol, kRifle}, kRifle},
        {"rifle and pistol at 1500: only the rifle reaches", 1500, {kPistol, kRifle}, kRifle},
        {"pistol alone at 1500: the longest reach", 1500, {kPistol}, kPistol},
        {"scoped rifle and pistol at 900: too near for the scope",
         900,
         {kPistol, kScopedRifle},
         kPistol},
        {"scoped rifle and pistol at 1500", 1500, {kPistol, kScopedRifle}, kScopedRifle},
    };
    for (const Row& row : rows)
    {
        bot_state_t* bs = Armed(row.dist, row.weapons);
        // Reach comes before want: at 1500 the pistol's 1000 falls short and the rifle wins. With
        // the pistol alone nothing reaches, and it is returned all the same rather than no weapon.
        EXPECT_EQ(BotBestFightWeapon(bs), row.chosen) << row.what;
    }
}

TEST_F(BotFightWeaponTest, AScopedRifleIsNotChosenOnTheMove)
{
    bot_state_t* bs = Armed(1500, {kPistol, kScopedRifle});
    // The same weapons and distance give the scoped rifle when the bot stands still, so the speed
    // alone turns the choice to the pistol.
    bs->cur_ps.velocity[0] = 200;
    EXPECT_EQ(BotBestFightWeapon(bs), kPistol);
}

TEST_F(BotFightWeaponTest, AWeaponWithoutAmmunitionIsPassedOver)
{
    bot_state_t* bs = Armed(900, {kPistol, kRifle});
    // Both stores have to be emptied, because rounds in reserve alone keep a weapon wanted.
    bs->cur_ps.ammoclip[BG_FindClipForWeapon(kRifle)] = 0;
    bs->cur_ps.ammo[BG_FindAmmoForWeapon(kRifle)] = 0;
    EXPECT_EQ(BotBestFightWeapon(bs), kPistol);
}

TEST_F(BotFightWeaponTest, AWeaponIsWantedOnlyWithSomeRoundsInItsClipOrReserve)
{
    // the knife uses no rounds a blow, the pistol one a shot
    struct Row
    {
        const char* what;
        int weapon;
        int clip, reserve;
        float want;
    } rows[] = {
        {"knife with neither", 1, 0, 0, 0},
        {"knife with a clip", 1, 1, 0, 0.2f},
        {"knife with a reserve", 1, 0, 1, 0.2f},
        {"pistol with neither", kPistol, 0, 0, 0},
        {"pistol with a reserve", kPistol, 0, 1, 0.4f},
    };
    for (const Row& row : rows)
    {
        bot_state_t* bs = Armed(900, {row.weapon});
        // Replaces the 30 rounds that Armed gave. Clip and reserve have their own indices, looked
        // up from the weapon number.
        bs->cur_ps.ammoclip[BG_FindClipForWeapon(row.weapon)] = row.clip;
        bs->cur_ps.ammo[BG_FindAmmoForWeapon(row.weapon)] = row.reserve;
        EXPECT_FLOAT_EQ(BotWeaponWantScale(bs, row.weapon), row.want) << row.what;
    }
}

TEST_F(BotFightWeaponTest, WithoutAnEnemyTheWantsReadTheLastEnemysDistance)
{
    // after a fight at 600 units the driver's slot still holds 600
    struct Row
    {
        int weapon;
        float want;
    } rows[] = {{55, 1.0f}, {31, 3.0f}};
    for (const Row& row : rows)
    {
        bot_state_t* bs = Armed(600, {row.weapon});
        // Drops the enemy but leaves the 600 that Armed stored in the distance slot, which the
        // wants go on reading.
        bs->enemy = -1;
        bs->cur_ps.classWeaponTime = level.time - 100000; // charged
        EXPECT_FLOAT_EQ(BotWeaponWantScale(bs, row.weapon), row.want) << row.weapon;
    }
}

// Facing leaves a bot with nothing to hold its fire. The attack tests then spoil one condition at
// a time, and the aim tests replace the measure the bot keeps of its enemy.
class BotAttackTest : public CombatArenaTest
{
  protected:
    bot_state_t* bot = nullptr;

    // a bot facing its enemy 400 units ahead, past its reaction time
    void Facing(int weapon, float enemyX = 400)
    {
        FreshLevel();
        level.time = 60000;
        bot = Fighter(1, TEAM_ALLIES, 0, 0);
        Give(1, weapon);
        // Set in the client before Sync, so the weapon in the copied player state agrees with
        // weaponnum below.
        g_entities[1].client->ps.weapon = weapon;
        Fighter(2, TEAM_AXIS, enemyX, 0);
        Sync(bot);
        bot->weaponnum = weapon;
        bot->enemy = 2;
        bot->attribs[BOT_REACTION_TIME] = 0.2f;
        // These times run on the host's navigation clock, not on level.time. The double leaves
        // that clock at 0, so -10 is ten seconds ago, well past the 0.2 s reaction time.
        bot->enemysight_time = -10;
        bot->teleport_time = -10;
        bot->weaponchange_time = -10;
        // The attack check takes the aim point as it finds it. It is set here because these tests
        // call the check without BotAimAtEnemy before it.
        VectorCopy(g_entities[2].client->ps.origin, bot->aimtarget);
        VectorClear(bot->viewangles);
    }
};

TEST_F(BotAttackTest, AReadyBotFiresAndMarksItsEnemy)
{
    Facing(kRifle);
    EXPECT_TRUE(BotCheckAttack(bot));
    // Facing starts with an empty record of calls, so the count covers this bot's shots alone.
    EXPECT_EQ(Attacks(), 1u);
    EXPECT_EQ(bot->last_fire, level.time);
    EXPECT_EQ(g_entities[2].botLastAttackedTime, level.time);
    EXPECT_EQ(g_entities[2].botLastAttackedEnt, 1);
}

TEST_F(BotAttackTest, AnEnemyJustSeenIsHeldForTheReactionTime)
{
    Facing(kRifle);
    // Seen at this very moment: 0 s have passed of the 0.2 s reaction time.
    bot->enemysight_time = trap_AAS_Time();
    EXPECT_TRUE(BotCheckAttack(bot)) << "holding fire is still an attack";
    EXPECT_EQ(Attacks(), 0u);
}

TEST_F(BotAttackTest, NoAttackOutOfRangeOrOutOfView)
{
    Facing(1, 257);
    EXPECT_FALSE(BotCheckAttack(bot)) << "a knife 257 units away";
    Facing(kRifle, 3100);
    EXPECT_FALSE(BotCheckAttack(bot)) << "beyond the rifle's 3000";
    Facing(kRifle);
    bot->viewangles[YAW] = 90;
    EXPECT_FALSE(BotCheckAttack(bot)) << "the enemy to the side";
    EXPECT_EQ(Attacks(), 0u);
}

// The target counts among the enemies, and a tie holds the shot as well: the third row has two
// team mates against two enemies. The impact at x = 420 lies about 20 units from the target, 72
// from each team mate and 108 from the extra enemy, all inside the radius of 200, while the bot
// itself is outside.
TEST_F(BotAttackTest, ASplashShotIsWithheldWhenItWouldHurtMoreTeamMatesThanEnemies)
{
    struct Row
    {
        const char* what;
        int mates;
        int enemies; // besides the target
        bool fires;
    } rows[] = {
        {"two team mates and the enemy near the impact", 2, 0, false},
        {"one team mate and two enemies", 1, 1, true},
        {"as many team mates as enemies", 2, 1, false},
    };
    for (const Row& row : rows)
    {
        Facing(kSplashWeapon);
        weaponinfo_t wi = {};
        wi.speed = 1000;
        wi.proj.damagetype = DAMAGETYPE_RADIAL;
        wi.proj.radius = 200;
        weaponInfo[kSplashWeapon] = wi;
        // the shot stops at a wall just behind the enemy
        botSystem.wall = true;
        botSystem.wallX = 420;
        // Clients 1 and 2 are the bot and its target. The number runs on through both loops, so no
        // slot is used twice.
        int client = 3;
        for (int i = 0; i < row.mates; i++, client++)
            Fighter(client, TEAM_ALLIES, 380, i ? 60.0f : -60.0f);
        for (int i = 0; i < row.enemies; i++, client++)
            Fighter(client, TEAM_AXIS, 380, 100);
        const size_t before = Attacks();
        EXPECT_EQ(BotCheckAttack(bot), row.fires ? ktrue : kfalse) << row.what;
        EXPECT_EQ(Attacks() - before, row.fires ? 1u : 0u) << row.what;
        // A fresh level does not reset the double, so the wall has to be taken down before the
        // next row is set up.
        botSystem.wall = false;
    }
}

TEST_F(BotAttackTest, AShotSoonAfterTheLastCheckFiresAtOnce)
{
    Facing(kRifle);
    ASSERT_TRUE(BotCheckAttack(bot));
    // within 250 ms and the same weapon and enemy: no reaction or throttle wait
    bot->last_botcheckattack = level.time - 10;
    // The same sighting held the fire in the reaction test, so the second shot shows that the wait
    // is skipped.
    bot->enemysight_time = trap_AAS_Time();
    // The last check now lies 110 ms back, inside the 250 ms window.
    level.time += 100;
    EXPECT_TRUE(BotCheckAttack(bot));
    EXPECT_EQ(Attacks(), 2u);
}

// Halfway along, the line of sight has dropped from 40 to 20 units, inside a player's box, which
// reaches 32 up and 15 to each side, so a player 20 aside is missed. The level line of fire passes
// 8 units above that box and touches it only by its own 12: 32 + 12 = 44 in height and 15 + 12 =
// 27 sideways. That takes in the player 20 aside and clears the one at 60.
TEST_F(BotAttackTest, APlayerOnTheLineOfSightOrATeamMateOnTheLineOfFireHoldsTheShot)
{
    // the eye is 40 units up and aims down at the enemy's feet 400 ahead; the line of fire runs
    // level from the eye with a box of 12, so a player 20 units aside is in it but not on the
    // line of sight
    struct Row
    {
        const char* what;
        team_t team;
        float x, y;
        bool fires;
    } rows[] = {
        {"nobody in the way", TEAM_FREE, 0, 0, true},
        {"a team mate on the line of sight", TEAM_ALLIES, 200, 0, false},
        {"another enemy on the line of sight", TEAM_AXIS, 200, 0, false},
        {"a team mate beside it, on the line of fire", TEAM_ALLIES, 200, 20, false},
        {"another enemy on the line of fire", TEAM_AXIS, 200, 20, true},
        {"a team mate clear of both", TEAM_ALLIES, 200, 60, true},
    };
    botSystem.playersBlock = true;
    for (const Row& row : rows)
    {
        Facing(kRifle);
        // TEAM_FREE marks the row without a third player.
        if (row.team != TEAM_FREE)
            Fighter(3, row.team, row.x, row.y);
        EXPECT_EQ(BotCheckAttack(bot), row.fires ? ktrue : kfalse) << row.what;
        EXPECT_EQ(Attacks(), row.fires ? 1u : 0u) << row.what;
    }
}

TEST_F(BotAttackTest, AnEnemyTurningAgainstTheKeptMeasureSpoilsTheAim)
{
    // the enemy 400 ahead runs on at 100 units/s: with accuracy 1, seen long ago, the accuracy
    // stays 1 and the view snaps onto it unless the 0.45 penalty for a turn applies; a measure
    // taken this think is the enemy's own, so it shows no turn
    struct Row
    {
        const char* what;
        // The navigation clock stands at 0, so -1 is overdue and 1 is still to come.
        float measureDue;     // enemyposition_time
        // The gap from keptX to the enemy at 400 is how far it has moved since. 100 units against
        // the kept velocity count as a turn, 40 units do not.
        float keptX, keptVel; // enemyorigin and enemyvelocity along x
        bool snaps;
    } rows[] = {
        {"a measure due is taken first", -1, 300, -100, true},
        {"a kept measure of a turn 100 units back", 1, 300, -100, false},
        {"a kept measure running the same way", 1, 300, 100, true},
        {"a kept measure of a turn 40 units back", 1, 360, -100, true},
    };
    for (const Row& row : rows)
    {
        Facing(kRifle);
        botSystem.characteristics[CHARACTERISTIC_AIM_SKILL] = 0.9f;
        botSystem.characteristics[CHARACTERISTIC_AIM_ACCURACY] = 1;
        // The entity information puts the previous origin 0.1 s back, at x = 390, so the measured
        // speed is (400 - 390) / 0.1 = 100.
        velocities[2] = {100, 0, 0};
        bot->enemyposition_time = row.measureDue;
        VectorSet(bot->enemyorigin, row.keptX, 0, 0);
        VectorSet(bot->enemyvelocity, row.keptVel, 0, 0);
        // Starts the view 10 degrees off. A snap brings it to 0, and a spoilt aim leaves it at 10
        // in this one call.
        bot->viewangles[YAW] = 10;
        BotAimAtEnemy(bot);
        EXPECT_NEAR(AngleNormalize180(bot->viewangles[YAW]), row.snaps ? 0 : 10, 0.01f) << row.what;
    }
    // the measure taken
    EXPECT_FLOAT_EQ(bot->enemyorigin[0], 360) << "the last row keeps its measure";
    Facing(kRifle);
    velocities[2] = {100, 0, 0};
    bot->enemyposition_time = -1;
    BotAimAtEnemy(bot);
    EXPECT_FLOAT_EQ(bot->enemyorigin[0], 400);
    EXPECT_FLOAT_EQ(bot->enemyvelocity[0], 100);
    EXPECT_FLOAT_EQ(bot->enemyposition_time, trap_AAS_Time() + 0.5f);
}

// The sideways row shows where the lead gets its direction: the enemy has moved along x since the
// kept measure, yet the lead runs along y, as its velocity does. The upward 50 adds nothing to it.
TEST_F(BotAttackTest, AProjectileLeadsAMovingEnemyByItsTravelInTheShotsFlight)
{
    // a 1000 units/s projectile at an enemy about 401 units off: it flies 0.401 s, so a
    // 100 units/s runner is led by 40 units along its horizontal travel
    struct Row
    {
        const char* what;
        float skill;
        float keptX; // where the kept measure saw the enemy
        float vx, vy, vz;
        float aimX, aimY;
    } rows[] = {
        {"running away", 0.6f, 300, 100, 0, 0, 440.1f, 0},
        {"running sideways and up", 0.6f, 300, 0, 100, 50, 400, 40.1f},
        {"an unskilled bot aims at the enemy", 0.3f, 300, 100, 0, 0, 400, 0},
        {"hardly moved since the kept measure", 0.6f, 390, 100, 0, 0, 400, 0},
    };
    for (const Row& row : rows)
    {
        Facing(kRifle);
        weaponInfo[kRifle].speed = 1000;
        botSystem.characteristics[CHARACTERISTIC_AIM_SKILL] = row.skill;
        botSystem.characteristics[CHARACTERISTIC_AIM_ACCURACY] = 1;
        velocities[2] = {row.vx, row.vy, row.vz};
        // Not yet due, so the kept measure given below stays in place. Otherwise the bot would
        // first measure the enemy where it is now and see no movement.
        bot->enemyposition_time = 1;
        VectorSet(bot->enemyorigin, row.keptX, 0, 0);
        VectorSet(bot->enemyvelocity, row.vx, row.vy, row.vz);
        BotAimAtEnemy(bot);
        EXPECT_NEAR(bot->aimtarget[0], row.aimX, 0.3f) << row.what;
        EXPECT_NEAR(bot->aimtarget[1], row.aimY, 0.3f) << row.what;
    }
}

class BotKillStreakTest : public CombatArenaTest
{
  protected:
    void Kill(int atTime)
    {
        level.time = atTime;
        // Records client 2 as killed by client 1. Nobody dies, so the same pair can be used again
        // and only the clock matters.
        BotRecordKill(1, 2);
    }
};

// The first kill of a streak counts as 0. The kills at 50, 55, 60 and 70 s make 0, 1, 2 and 3,
// with a call at 2 and another at 3. The gap of exactly 10 s before the fourth still belongs to
// the streak.
TEST_F(BotKillStreakTest, QuickKillsCallEnemyWeakThenYeahAndAPauseStartsAgain)
{
    StartLevel();
    g_gametype.integer = 5;
    Fighter(1, TEAM_ALLIES, 0, 0);
    Fighter(2, TEAM_AXIS, 500, 0);
    Kill(50000);
    Kill(55000);
    EXPECT_TRUE(PendingVoiceChats().empty());
    Kill(60000);
    EXPECT_EQ(PendingVoiceChats(), std::vector<std::string>{"EnemyWeak"});
    Kill(70000);
    // No frame runs between the kills, so the first call is still waiting in its thinker and the
    // list grows.
    EXPECT_EQ(PendingVoiceChats(), (std::vector<std::string>{"EnemyWeak", "Yeah"}));
    EXPECT_EQ(botstates[1].shorterm_kill_count, 3);
    // 10.001 s later the count starts again
    Kill(80001);
    EXPECT_EQ(botstates[1].shorterm_kill_count, 0);
    EXPECT_EQ(PendingVoiceChats().size(), 2u);
}

TEST_F(BotKillStreakTest, ATeamKillSaysSorryOnlyInTeamGames)
{
    StartLevel();
    Fighter(1, TEAM_ALLIES, 0, 0);
    Fighter(2, TEAM_ALLIES, 500, 0);
    level.time = 50000;
    g_gametype.integer = 1;
    BotRecordKill(1, 2);
    EXPECT_TRUE(PendingVoiceChats().empty());
    g_gametype.integer = 5;
    // The same kill at the same time as before: the game type is all that has changed.
    BotRecordKill(1, 2);
    EXPECT_EQ(PendingVoiceChats(), std::vector<std::string>{"Sorry"});
    EXPECT_EQ(botstates[1].shorterm_kill_count, 0) << "a team kill is no kill";
}

} // namespace

namespace
{

class BotMoveTest : public CombatArenaTest
{
  protected:
    bot_state_t* bot = nullptr;

    void Standing(float enemyX, int weapon = kRifle)
    {
        FreshLevel();
        g_gametype.integer = 5; // a team game: strafing at any distance
        bot = Fighter(1, TEAM_ALLIES, 0, 0);
        Fighter(2, TEAM_AXIS, enemyX, 0);
        // Puts the bot on the ground, and has to come before Sync to reach the copied player
        // state.
        g_entities[1].client->ps.groundEntityNum = ENTITYNUM_WORLD;
        Sync(bot);
        bot->enemy = 2;
        bot->weaponnum = weapon;
        // a skilled fighter that never crouches or jumps on its own
        botSystem.characteristics[CHARACTERISTIC_ATTACK_SKILL] = 0.5f;
        botSystem.characteristics[CHARACTERISTIC_CROUCHER] = 0;
        botSystem.characteristics[CHARACTERISTIC_JUMPER] = 0;
    }
};

// The limit of 1350 is inclusive. With the croucher trait at 0, a crouch can be put down to the
// bot not strafing.
TEST_F(BotMoveTest, BeyondStrafingRangeOrWithAHeavyWeaponTheBotOnlyCrouches)
{
    struct Row
    {
        const char* what;
        float dist;
        int weapon;
        bool strafes;
    } rows[] = {
        {"1351 units away", 1351, kRifle, false},
        {"1350 units away", 1350, kRifle, true},
        {"a scoped rifle", 600, kScopedRifle, false},
        {"the mortar", 600, kSplashWeapon, false},
    };
    for (const Row& row : rows)
    {
        Standing(row.dist, row.weapon);
        BotAttackMove(bot, 0);
        EXPECT_EQ(botSystem.Count(BOTLIB_EA_CROUCH), row.strafes ? 0u : 1u) << row.what;
        EXPECT_EQ(sideMoves.size(), row.strafes ? 1u : 0u) << row.what;
    }
}

TEST_F(BotMoveTest, AStrafeThatFailsTriesTheOtherSide)
{
    Standing(600);
    movesInDirection = false;
    // Bit 0 of flags holds the side to strafe to. Two failed sides toggle it twice, which brings
    // it back.
    const int side = bot->flags & 1;
    BotAttackMove(bot, 0);
    EXPECT_EQ(sideMoves.size(), 2u);
    EXPECT_EQ(bot->flags & 1, side) << "toggled for each failed side";
}

TEST_F(BotMoveTest, AStrafeStoppedByTheHostsPredictionTurnsRoundWithoutMoving)
{
    // the stop events that rule a side out
    for (int stop : {2, 64, 4096})
    {
        Standing(600);
        predictedStop = stop;
        const int side = bot->flags & 1;
        BotAttackMove(bot, 0);
        EXPECT_TRUE(sideMoves.empty()) << stop;
        // A failed move tries the other side in the same call, but a side ruled out by the
        // prediction ends the call and leaves the other for the next one.
        EXPECT_EQ(botSystem.Count(BOTLIB_AAS_PREDICT_CLIENT_MOVEMENT), 1u) << "one side: " << stop;
        EXPECT_NE(bot->flags & 1, side) << "turned round: " << stop;
        EXPECT_EQ(bot->attackstrafe_time, 0) << stop;
    }
}

// From 100 to 150 units the speed rises by 125, or 2.5 for each unit. At 150 it is already above
// the 400 used at 300 units, so the speed near the goal is not capped at the far one.
TEST_F(BotMoveTest, ADirectMoveSlowsNearTheGoal)
{
    struct Row
    {
        float dist;
        float speed;
    } rows[] = {{100, 330}, {150, 455}, {300, 400}};
    for (const Row& row : rows)
    {
        Standing(2000);
        // The prediction has to end on an event the move accepts. 512 and 1024 let it go ahead in
        // these tests, and 2 refuses it.
        predictedStop = 512;
        bot_goal_t goal = {};
        VectorSet(goal.origin, row.dist, 0, 0);
        bot_moveresult_t result = {};
        ASSERT_TRUE(BotDirectMoveToGoal(bot, &goal, &result)) << row.dist;
        // Stops the test here if no move was made, since the next line reads the first entry.
        ASSERT_EQ(moveSpeeds.size(), 1u);
        EXPECT_FLOAT_EQ(moveSpeeds[0], row.speed) << row.dist;
        EXPECT_TRUE(result.flags & 0x200);
    }
}

TEST_F(BotMoveTest, ADirectMoveNeedsTheGoalInViewAndWithin1400Units)
{
    struct Row
    {
        bool inView;
        float dist;
        bool moves;
    } rows[] = {{true, 1400, true}, {true, 1401, false}, {false, 300, false}};
    for (const Row& row : rows)
    {
        Standing(2000);
        predictedStop = 512;
        // Has to follow Standing, whose fresh level puts everything back in view.
        botSystem.inView = row.inView;
        bot_goal_t goal = {};
        VectorSet(goal.origin, row.dist, 0, 0);
        bot_moveresult_t result = {};
        EXPECT_EQ(BotDirectMoveToGoal(bot, &goal, &result), row.moves ? ktrue : kfalse)
            << row.dist << (row.inView ? " in view" : " out of view");
        EXPECT_EQ(moveSpeeds.size(), row.moves ? 1u : 0u);
        EXPECT_EQ(botSystem.Count(BOTLIB_AAS_PREDICT_CLIENT_MOVEMENT), row.moves ? 1u : 0u)
            << "nothing is predicted for a goal out of reach";
    }
}

TEST_F(BotMoveTest, ADirectMoveIntoAPlayerWithin30UnitsIsBlockedByHim)
{
    struct Row
    {
        // The distance runs from box to box, each reaching 15 units: 55 - 30 leaves 25, within the
        // limit of 30, and 65 - 30 leaves 35.
        float playerX; // a team mate ahead on the way to the goal
        bool blocked;
    } rows[] = {{55, true}, {65, false}};
    botSystem.playersBlock = true;
    for (const Row& row : rows)
    {
        Standing(2000);
        Fighter(3, TEAM_ALLIES, row.playerX, 0);
        predictedStop = 1024;
        bot_goal_t goal = {};
        VectorSet(goal.origin, 300, 0, 0);
        bot_moveresult_t result = {};
        // Being blocked is not a failure: the move still reports success and names the player in
        // its way.
        ASSERT_TRUE(BotDirectMoveToGoal(bot, &goal, &result)) << row.playerX;
        EXPECT_EQ(result.blocked, row.blocked ? ktrue : kfalse) << row.playerX;
        EXPECT_EQ(result.blockentity, row.blocked ? 3 : 0) << row.playerX;
        EXPECT_TRUE(result.flags & 0x200);
    }
}

TEST_F(BotMoveTest, ASecondBlockedThinkWithin400msOnlyStepsAsideByTheThreeSecondClock)
{
    Standing(2000);
    Fighter(3, TEAM_ALLIES, 40, 0);
    bot->leader = -1;
    bot_moveresult_t result = {};
    result.blocked = ktrue;
    result.blockentity = 3;
    VectorSet(result.movedir, 1, 0, 0);
    level.time = 30000;
    BotAIBlocked(bot, &result, ktrue);
    EXPECT_EQ(bot->blockent, 3);
    // The wait lasts 400 ms from the first blocked think: 30000 + 400.
    EXPECT_EQ(bot->blockentTime, 30400);
    EXPECT_TRUE(moveSpeeds.empty()) << "the first think only starts the wait";

    // 30200 % 3000 is 200: the left half of the clock
    level.time = 30200;
    BotAIBlocked(bot, &result, ktrue);
    EXPECT_EQ(bot->blockentTime, 30400) << "the wait is not renewed";
    // The list has not been cleared since the first think, so this one stop is the whole of both.
    EXPECT_EQ(moveSpeeds, std::vector<float>{0}) << "the bot stands";
    EXPECT_EQ(botSystem.Count(BOTLIB_EA_MOVE_LEFT), 1u);
    EXPECT_EQ(botSystem.Count(BOTLIB_EA_MOVE_RIGHT), 0u);
    EXPECT_TRUE(sideMoves.empty());

    // once the wait is over the block is looked at again
    level.time = 30400;
    BotAIBlocked(bot, &result, ktrue);
    // The wait is over at its very end, 30400, not one step later, and a new 400 ms begins.
    EXPECT_EQ(bot->blockentTime, 30800);
}

TEST_F(BotMoveTest, RoamOffsetsRunFromMinus650To750OnEachAxis)
{
    Standing(2000);
    // A fixed seed makes the draws repeat from run to run with the same library.
    srand(11);
    float lowest = 1e9f, highest = -1e9f;
    int nearZero = 0;
    for (int i = 0; i < 3000; i++)
    {
        vec3_t goal, d;
        BotRoamGoal(bot, goal);
        VectorSubtract(goal, bot->origin, d);
        // Skipping these also keeps len above zero for the division below.
        if (d[0] == 0)
            continue; // no offset drawn on x
        // in the open the point is 40 units short of the drawn one, on the line from the bot
        const float len = VectorLength(d);
        // Scales x back to the full length. A point drawn at (300, 400) is 500 away and comes back
        // 460 away with x = 276, and 276 * 500 / 460 = 300.
        const float drawn = d[0] * (len + 40) / len;
        lowest = std::min(lowest, drawn);
        highest = std::max(highest, drawn);
        nearZero += std::fabs(drawn) < 50;
    }
    EXPECT_GE(lowest, -650.5f);
    // The outer bounds alone would also pass for a narrower spread, so the draws have to come near
    // both ends too.
    EXPECT_LT(lowest, -600.0f);
    EXPECT_LE(highest, 750.5f);
    EXPECT_GT(highest, 700.0f);
    // A size of 0 to 700 with a side gives -700 to 700, and adding 50 shifts that to -650 to 750.
    // Added before the side, the 50 would keep the offsets at least 50 from zero and this count
    // would stay 0.
    EXPECT_GT(nearZero, 0) << "the 50 is added after the side is applied";
}

TEST_F(BotMoveTest, NoDirectMoveWhenThePredictionStopsOtherwise)
{
    Standing(2000);
    // The goal 300 units ahead is in view and within range, as in the slowing test, so the stop
    // event alone refuses the move.
    predictedStop = 2;
    bot_goal_t goal = {};
    VectorSet(goal.origin, 300, 0, 0);
    bot_moveresult_t result = {};
    EXPECT_FALSE(BotDirectMoveToGoal(bot, &goal, &result));
    EXPECT_TRUE(moveSpeeds.empty());
}

} // namespace
