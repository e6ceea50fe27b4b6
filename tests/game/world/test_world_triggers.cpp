// Triggers in the real module: players standing in volumes fire targets through
// their filters, heal and supply pools run down and regenerate, hurt volumes
// switch, timers start and stop, and spawn-time corrections of wait and random.
#include <cstring>

#include "world_level.h"

namespace
{

// clang-format off
const char* const kTriggerMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 0 25"
}
{
"classname" "info_player_deathmatch"
"origin" "1000 300 25"
}
{
"classname" "func_door"
"targetname" "gate"
"angle" "-1"
"speed" "100"
"wait" "-1"
box ( -1500 -32 0 ) ( -1484 32 128 )
}
{
"classname" "trigger_multiple"
"targetname" "axisonly"
"target" "gate"
"spawnflags" "3"
box ( -200 -32 0 ) ( -136 32 64 )
}
{
"classname" "trigger_multiple"
"targetname" "warned"
"wait" "1"
"random" "2"
box ( 1500 1500 0 ) ( 1564 1564 64 )
}
{
"classname" "trigger_multiple"
"targetname" "quiet"
"wait" "-1"
box ( 1500 1700 0 ) ( 1564 1764 64 )
}
{
"classname" "trigger_once"
"targetname" "once"
box ( -200 200 0 ) ( -136 264 64 )
}
{
"classname" "trigger_heal"
"targetname" "heal30"
"healtotal" "30"
box ( 200 -32 0 ) ( 264 32 64 )
}
{
"classname" "trigger_heal"
"targetname" "healall"
box ( 200 200 0 ) ( 264 264 64 )
}
{
"classname" "trigger_hurt"
"targetname" "barb"
"spawnflags" "40"
"dmg" "10"
box ( 400 -32 0 ) ( 464 32 64 )
}
{
"classname" "trigger_ammo"
"targetname" "dry"
"ammototal" "5"
"ammorate" "10"
box ( 600 -32 0 ) ( 664 32 64 )
}
{
"classname" "func_timer"
"targetname" "clock"
"origin" "0 600 0"
}
)";
// clang-format on

class WorldTriggers : public WorldLevelTest
{
  protected:
    // The wrapped calls stop SetUp() at the first fatal failure, so no test body runs on a level
    // that did not start.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_triggers", kTriggerMap));
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_triggers"));
    }

    // the events of the player's entity: what the other players see of him
    int entityEvents(int n) { return entity(n)->s.eventSequence; }

    int player(team_t team, const char* name)
    {
        // Returns the client number, or a negative one if the connect failed. An ASSERT cannot be
        // used in a function that returns a value, so the failure is only noted here, entering is
        // skipped, and callers check the number themselves before using it as an index.
        int n = connect(std::string("\\name\\") + name);
        EXPECT_GE(n, 0);
        if (n >= 0)
            enter(n, team, 0);
        return n;
    }

    // stands the player at (x, y) on the floor and runs one command there
    void standAt(int n, float x, float y)
    {
        server.runFrame(); // a command needs time to run
        // The position is written straight into the player state, with no path walked, so no
        // volume in between is touched. 25 is the height of the map's spawn points, just above the
        // floor at 0.
        client(n)->ps.origin[0] = x;
        client(n)->ps.origin[1] = y;
        client(n)->ps.origin[2] = 25;
        // Speed left over from an earlier command could carry him out of the volume or off the
        // tested spot.
        VectorClear(client(n)->ps.velocity);
        // A zeroed command holds no movement and no buttons. Volumes are touched while it runs, so
        // the tests can check the effects directly after the call.
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        server.clientThink(n, cmd);
    }
};

TEST_F(WorldTriggers, TeamFilterLetsTheTerroristFireAndIgnoresTheSpecops)
{
    int specops = player(TEAM_ALLIES, "Bravo");
    int terrorist = player(TEAM_AXIS, "Alpha");
    ASSERT_GE(specops, 0);
    ASSERT_GE(terrorist, 0);
    runUntil(500);
    gentity_t* trigger = named("axisonly");
    gentity_t* gate = named("gate");
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(gate, nullptr);

    // The volume's spawnflags are 3, so bits 0 and 1 are both set; only bit 0 counts, which lets
    // the axis team through and nobody else.
    standAt(specops, -168, 0);
    EXPECT_EQ(trigger->nextthink, 0) << "bit 1 is not looked at when bit 0 is set";
    EXPECT_EQ(gate->moverState, MOVER_POS1);
    // Moves him out of the volume, so that what follows can only come from the other player.
    standAt(specops, 1000, 300);

    standAt(terrorist, -168, 0);
    EXPECT_EQ(trigger->activator, entity(terrorist));
    // nextthink is the time the trigger re-arms. The map gives it no wait, so the default of half
    // a second applies and bounds it from above.
    EXPECT_GT(trigger->nextthink, server.levelTime()) << "waits half a second to re-arm";
    EXPECT_LE(trigger->nextthink, server.levelTime() + 500);
    EXPECT_EQ(gate->moverState, MOVER_1TO2);
}

TEST_F(WorldTriggers, RandomNotBelowWaitIsCutUnlessTheWaitIsNegative)
{
    gentity_t* warned = named("warned");
    gentity_t* quiet = named("quiet");
    ASSERT_NE(warned, nullptr);
    ASSERT_NE(quiet, nullptr);
    // wait 1 with random 2 could give a negative delay, so random is cut to 0.1 below the wait: 1
    // - 0.1 = 0.9.
    EXPECT_FLOAT_EQ(warned->random, 0.9f);
    // one warning: the trigger with wait -1 and random 0 spawns quietly
    const std::string& text = server.consoleText();
    const char* warning = "trigger_multiple has random >= wait\n";
    ASSERT_NE(text.find(warning), std::string::npos);
    // First and last occurrence are the same, so the warning was printed exactly once. For the
    // quiet trigger random 0 is not below wait -1 either, but a negative wait is left out of the
    // correction.
    EXPECT_EQ(text.find(warning), text.rfind(warning));
    EXPECT_FLOAT_EQ(quiet->random, 0.0f);
    EXPECT_FLOAT_EQ(quiet->wait, -1.0f);
}

TEST_F(WorldTriggers, OnceTriggerFreesItselfAfterItsFirstFiring)
{
    int n = player(TEAM_AXIS, "Alpha");
    ASSERT_GE(n, 0);
    runUntil(500);
    gentity_t* once = named("once");
    ASSERT_NE(once, nullptr);
    standAt(n, -168, 232);
    // The touch is removed within the firing itself, so the trigger cannot fire twice, while the
    // entity is freed only a little later.
    EXPECT_EQ(once->touch, nullptr);
    runUntil(server.levelTime() + 150);
    // Looked up by name again, because the old pointer now refers to a freed entity.
    EXPECT_EQ(named("once"), nullptr);
}

TEST_F(WorldTriggers, LimitedHealPoolHandsOutItsRateThenTheRestAndRegenerates)
{
    int n = player(TEAM_AXIS, "Alpha");
    ASSERT_GE(n, 0);
    runUntil(500);
    gentity_t* pool = named("heal30");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->health, 30);
    EXPECT_EQ(pool->count, 30);
    int max = client(n)->ps.stats[STAT_MAX_HEALTH];
    ASSERT_GT(max, 60);
    // 60 short of full leaves room for everything the pool can give, 20 + 10, so his maximum never
    // limits the amounts; the check above keeps his health positive.
    entity(n)->health = max - 60;

    int sequence = entityEvents(n);
    standAt(n, 232, 0);
    // The first touch gives the rate of 20: max - 60 + 20, and the pool falls from 30 to 10.
    EXPECT_EQ(entity(n)->health, max - 40);
    EXPECT_EQ(pool->health, 10);
    EXPECT_EQ(entityEvents(n), sequence + 1);
    // The upper bits of an event change so that repeats of the same event can be told apart; they
    // are masked off before comparing.
    EXPECT_EQ(client(n)->ps.externalEvent & ~EV_EVENT_BITS, EV_ITEM_PICKUP);

    standAt(n, 232, 0);
    EXPECT_EQ(entity(n)->health, max - 40) << "once a second";
    runUntil(server.levelTime() + 1000);
    standAt(n, 232, 0);
    // Only 10 is left, less than the rate of 20, so he gets just that: max - 40 + 10.
    EXPECT_EQ(entity(n)->health, max - 30) << "the rest of the pool";
    EXPECT_EQ(pool->health, 0);
    // He leaves the volume, since his touches would drain the pool again as it fills.
    standAt(n, 1000, 0);

    runUntil(10050);
    // 0 + 20, the same rate by which it hands out.
    EXPECT_EQ(pool->health, 20) << "regains its rate ten seconds after spawn";
    runUntil(20050);
    // 20 + 20 would be 40, which is cut to the total of 30.
    EXPECT_EQ(pool->health, 30) << "never above its total";
}

TEST_F(WorldTriggers, UnlimitedHealPoolHealsEveryoneInsideAndTheToucherGetsTheEvents)
{
    int a = player(TEAM_AXIS, "Alpha");
    int b = player(TEAM_AXIS, "Bravo");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    runUntil(500);
    gentity_t* pool = named("healall");
    ASSERT_NE(pool, nullptr);
    // No healtotal is given, and -9999 marks a pool without a limit. It is a marker and not an
    // amount, so healing must leave it as it is, which the last line of the test checks.
    EXPECT_EQ(pool->health, -9999);
    int max = client(a)->ps.stats[STAT_MAX_HEALTH];
    entity(a)->health = max - 50;
    entity(b)->health = max - 50;
    // The two stand in opposite corners of the box from 200 to 264, so both are inside without
    // standing in each other.
    standAt(b, 254, 254);
    EXPECT_EQ(entity(b)->health, max - 30);
    entity(b)->health = max - 50;
    standAt(a, 210, 210);
    // The limit of once a second belongs to the pool and not to the player: B's touch has used up
    // this second for A as well.
    EXPECT_EQ(entity(a)->health, max - 50) << "once a second";

    // the next second: whoever of the two touches first heals both
    int sequenceA = entityEvents(a);
    int sequenceB = entityEvents(b);
    // timestamp is the time from which the pool serves again.
    runUntil(pool->timestamp);
    EXPECT_EQ(entity(a)->health, max - 30);
    EXPECT_EQ(entity(b)->health, max - 30);
    int eventsA = entityEvents(a) - sequenceA;
    int eventsB = entityEvents(b) - sequenceB;
    // The product is 0 when at least one of them got no event and the sum is 2 when two were sent,
    // so together one player got both. The order of touching is left open.
    EXPECT_EQ(eventsA * eventsB, 0);
    EXPECT_EQ(eventsA + eventsB, 2);
    EXPECT_EQ(pool->health, -9999);
}

TEST_F(WorldTriggers, AmmoPoolSmallerThanItsRateServesNobody)
{
    int n = player(TEAM_AXIS, "Alpha");
    ASSERT_GE(n, 0);
    runUntil(500);
    gentity_t* pool = named("dry");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->health, 5);
    // He is out of ammunition, so the pool's refusal cannot come from his being full.
    client(n)->ps.ammo[client(n)->ps.weapon] = 0;
    int sequence = client(n)->ps.eventSequence;
    standAt(n, 632, 0);
    // 5 / 10 is less than one full serving, so nothing is handed out and the 5 stay in the pool.
    EXPECT_EQ(pool->health, 5);
    EXPECT_EQ(client(n)->ps.eventSequence, sequence);
}

// a pool of exactly its rate serves one player: the quotient 1 / rate × pool is worked out
// in extended precision, where it comes to 1 for these rates
TEST_F(WorldTriggers, AmmoPoolOfExactlyItsRateServesOnePlayer)
{
    int n = player(TEAM_AXIS, "Alpha");
    ASSERT_GE(n, 0);
    runUntil(500);
    gentity_t* pool = named("dry");
    ASSERT_NE(pool, nullptr);
    for (int rate : {10, 41})
    {
        SCOPED_TRACE(rate);
        // All three are set alike: the pool as it stands, the amount per player and the total.
        // With 10 in the pool and 10 a player, exactly one can be served, leaving 0.
        pool->health = pool->damage = pool->count = rate;
        memset(client(n)->ps.ammo, 0, sizeof(client(n)->ps.ammo)); // every weapon takes more
        int sequence = entityEvents(n);
        standAt(n, 632, 0);
        EXPECT_EQ(pool->health, 0);
        EXPECT_EQ(entityEvents(n), sequence + 1);
        // He steps out and more than a second passes, so the pool's limit of once a second does
        // not block the next rate.
        standAt(n, 0, 0);
        runUntil(server.levelTime() + 1100);
    }
}

TEST_F(WorldTriggers, HurtOnceHurtsItsFirstToucherThenWaitsForItsUse)
{
    int n = player(TEAM_AXIS, "Alpha");
    ASSERT_GE(n, 0);
    runUntil(500);
    gentity_t* barb = named("barb");
    ASSERT_NE(barb, nullptr);
    int health = entity(n)->health;
    standAt(n, 432, 0);
    int hurt = entity(n)->health;
    EXPECT_LT(hurt, health) << "through spawn protection";
    // The touch function is taken away after the one hurt, so standing in the volume does nothing
    // until a use puts it back.
    EXPECT_EQ(barb->touch, nullptr);
    // Time is left between the touches, so the missing damage comes from the removed touch and not
    // from the pause between two hurts.
    runUntil(server.levelTime() + 200);
    standAt(n, 432, 0);
    EXPECT_EQ(entity(n)->health, hurt) << "off after one hurt";

    barb->use(barb, nullptr, nullptr);
    standAt(n, 432, 0);
    EXPECT_LT(entity(n)->health, hurt) << "its use installs the touch again";
    EXPECT_EQ(barb->touch, nullptr);
    // Use switches by looking at the touch function itself: none installed means on, one installed
    // means off. As the last hurt removed it, this use turns the volume on and the next one turns
    // it off.
    barb->use(barb, nullptr, nullptr);
    EXPECT_NE(barb->touch, nullptr) << "the once flag removed it, so this use turns it on";
    barb->use(barb, nullptr, nullptr);
    EXPECT_EQ(barb->touch, nullptr);
}

// (100 - 0)(100 - 0)(100 - 1) x the float 0.0001 (9.99999974737875e-05) = 98.9999975
TEST_F(WorldTriggers, OnePointOfHurtOnAnUntouchedPlayerRaisesHisLegsAndLeaves98)
{
    int n = player(TEAM_AXIS, "Alpha");
    ASSERT_GE(n, 0);
    runUntil(500);
    gentity_t* barb = named("barb");
    ASSERT_NE(barb, nullptr);
    barb->damage = 1;
    // The wounds of the regions are cleared first, so each factor of the health product starts
    // from a full 100.
    for (int region = 2; region <= 4; region++)
        client(n)->ps.holdable[region] = 0;
    standAt(n, 432, 0);
    EXPECT_EQ(client(n)->ps.holdable[2], 0) << "head";
    // Half of 1 becomes 0 in whole numbers, so only the legs, with the full point, change the
    // result.
    EXPECT_EQ(client(n)->ps.holdable[3], 0) << "body: half of one point";
    EXPECT_EQ(client(n)->ps.holdable[4], 1) << "legs";
    // 98.9999975 is cut to a whole number and not rounded, so one point of damage costs two points
    // of health.
    EXPECT_EQ(entity(n)->health, 98);
    EXPECT_EQ(client(n)->ps.stats[STAT_HEALTH], 98);
}

TEST_F(WorldTriggers, TimerFiresAtOnceWhenUsedAndStopsOnTheNextUse)
{
    runUntil(500);
    gentity_t* clock = named("clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->nextthink, 0) << "starts off";
    clock->use(clock, nullptr, nullptr);
    // The time of the next firing after the one made by the use itself. It lies about a second
    // ahead; the bounds of 800 and 1100 leave room for the random part and the frame.
    int first = clock->nextthink;
    EXPECT_GT(first, server.levelTime() + 800);
    EXPECT_LE(first, server.levelTime() + 1100);
    runUntil(first + 50);
    // Each firing sets the time of the next, so a value past the first shows that the timer has
    // fired again and is still running.
    EXPECT_GT(clock->nextthink, first) << "goes on firing";
    clock->use(clock, nullptr, nullptr);
    // A nextthink of 0 means that no think is planned, which is how the timer is off; the use
    // after this starts it anew.
    EXPECT_EQ(clock->nextthink, 0);
    clock->use(clock, nullptr, nullptr);
    EXPECT_GT(clock->nextthink, server.levelTime());
}

} // namespace

// the regeneration of pools without a target starts at a time that wraps with the level
// clock: ten seconds for health, a minute for ammunition, from a spawn 5 s before the wrap
TEST_F(WorldLevelTest, PoolRegenerationTimesWrapWithTheLevelClock)
{
    // The test is built on WorldLevelTest because the fixture above starts its level in SetUp(),
    // while the clock has to be set before the level starts and its pools take their times from
    // it.
    server.letClocksPassLimit();
    server.setClockStart(INT_MAX - 5000);
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_triggers", kTriggerMap));
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_triggers"));
    gentity_t* heal = named("heal30");
    gentity_t* ammo = named("dry");
    ASSERT_TRUE(heal && ammo);
    // Differences are taken unsigned, since they stay right across the wrap: a time 10000 after
    // INT_MAX - 5000 is stored as a large negative int, yet subtracting still gives 10000.
    const uint32_t now = (uint32_t)server.levelTime();
    EXPECT_LT(heal->nextthink, 0) << "past the wrap";
    // At most 10000 and not exactly, as the level clock may have moved on since the pool spawned.
    EXPECT_LE((uint32_t)heal->nextthink - now, 10000u);
    // 60000 for ammunition less 10000 for health, both counted from the same spawn time.
    EXPECT_EQ((uint32_t)ammo->nextthink - (uint32_t)heal->nextthink, 50000u);
}
