// Who may be hurt in warm-up, and health set from outside the damage code (the Lua
// library's slap and health setter, the cheat "give health", spawn and revive) followed
// by a hit, in the real server module in the stand-in host.
#include <functional>

#include "match_host_fixture.h"

namespace
{
constexpr int kKnife = 6; // MOD_KNIFE: legs take the damage, the body half of it

// the match map with a first-aid station away from the spawn spots
std::string HealthMap()
{
    return std::string(match_test::kMatchMap) + R"({
"classname" "trigger_heal"
"targetname" "station"
box ( 600 -700 0 ) ( 700 -600 100 )
}
)";
}

class HealthHost : public MatchHostTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MatchHostTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_admin", HealthMap().c_str()));
        std::ifstream in(std::string(LUA_FIXTURE_DIR) + "/health.lua", std::ios::binary);
        ASSERT_TRUE(in.good());
        std::ofstream(home + "/health.lua", std::ios::binary) << in.rdbuf();
        server.cvars().set("lua_modules", "health.lua", HOST_SET_CONSOLE);
    }
    // red 0 and 2, blue 1, in the level's warm-up
    void threePlayers()
    {
        start();
        ASSERT_EQ(join("Alpha", "r"), 0);
        ASSERT_EQ(join("Bravo", "b"), 1);
        ASSERT_EQ(join("Charlie", "r"), 2);
        frames(1);
    }
    void play()
    {
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        frames(1);
    }
    void hurt(int victim, int attacker, int damage)
    {
        console("hurt " + std::to_string(victim) + " " + std::to_string(attacker) + " " +
                std::to_string(damage) + " " + std::to_string(kKnife));
    }
    int health(int n) { return entity(n)->health; }
    // the value worked out, or dead for one of 0 or less (the death handling takes over)
    void expectHealth(int n, int want)
    {
        if (want > 0)
        {
            EXPECT_EQ(health(n), want);
            EXPECT_EQ(client(n)->ps.stats[STAT_HEALTH], want);
        }
        else
            EXPECT_LE(health(n), 0);
    }
    int stat(int n) { return client(n)->ps.stats[STAT_HEALTH]; }
    // the player stands at (x, y) on the floor for one command: the triggers there touch him
    void standAt(int n, float x, float y)
    {
        frames(1);
        VectorSet(client(n)->ps.origin, x, y, 25);
        VectorClear(client(n)->ps.velocity);
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        server.clientThink(n, cmd);
    }
    bool inWarmup()
    {
        const int state = server.cvars().integer("gamestate");
        return state == GS_WARMUP || state == GS_WARMUP_COUNTDOWN;
    }
};

// ---- warm-up ----

// 0 "None", 1 "Enemies Only", 2 "Everyone": an enemy's hit, a fall (the world) and a team
// mate's hit (friendly fire is off on a server that is not official, in play too)
TEST_F(HealthHost, WarmupDamageHurtsWhomItsSettingNames)
{
    ASSERT_NO_FATAL_FAILURE(threePlayers());
    const struct
    {
        const char* setting;
        bool enemy, world;
    } rows[] = {{"0", false, false},
                {"1", true, false},
                {"2", true, true},
                {"-1", false, false},
                {"5", true, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.setting);
        server.cvars().set("match_warmupDamage", row.setting, HOST_SET_CONSOLE);
        frames(1);
        ASSERT_TRUE(inWarmup());
        for (int n = 0; n < 3; n++)
            ASSERT_EQ(health(n), 100) << n;
        hurt(0, 1, 10);
        EXPECT_EQ(health(0) < 100, row.enemy) << health(0);
        hurt(1, -1, 10);
        EXPECT_EQ(health(1) < 100, row.world) << health(1);
        hurt(2, 0, 10);
        EXPECT_EQ(health(2), 100);
        // back to full for the next row
        for (int n = 0; n < 3; n++)
        {
            for (int r = 2; r <= 4; r++)
                client(n)->ps.holdable[r] = 0;
            entity(n)->health = client(n)->ps.stats[STAT_HEALTH] = 100;
        }
    }
}

// the vote and the referee set the type they announce, and the next hit in warm-up follows it
TEST_F(HealthHost, APassedWarmupDamageVoteDecidesTheNextHitInWarmup)
{
    ASSERT_NO_FATAL_FAILURE(threePlayers());
    ASSERT_EQ(server.cvars().integer("match_warmupDamage"), 1);
    // 10 to the legs and 5 to the body: 100 x 95 x 90 x 0.0001f = 85.49999
    hurt(0, 1, 10);
    EXPECT_EQ(health(0), 85);
    EXPECT_EQ(stat(0), 85);

    size_t seen = mark(1);
    server.clientCommand(0, "callvote warmupdamage 0");
    server.clientCommand(1, "vote yes");
    server.clientCommand(2, "vote yes");
    frames(25);
    EXPECT_TRUE(contains(received(1, seen), "print \"^3Warmup Damage set to: ^5None\n\""))
        << received(1, seen);
    EXPECT_EQ(server.cvars().integer("match_warmupDamage"), 0);
    ASSERT_TRUE(inWarmup());
    hurt(0, 1, 10);
    EXPECT_EQ(health(0), 85);

    client(2)->sess.referee = 1;
    seen = mark(1);
    server.clientCommand(2, "ref warmupdamage 2");
    frames(2);
    EXPECT_TRUE(contains(received(1, seen), "print \"^3Warmup Damage set to: ^5Everyone\n\""));
    ASSERT_TRUE(inWarmup());
    // a fall now hurts too: legs 20, body 10, 100 x 90 x 80 x 0.0001f = 71.99999
    hurt(0, -1, 10);
    EXPECT_EQ(health(0), 71);
}

// ---- health set from outside the damage code ----

// the slap never kills; the next hit goes on from what it left (hits of the knife: the legs
// take the damage, the body half of it)
TEST_F(HealthHost, ASlapIsNotUndoneByTheNextHit)
{
    ASSERT_NO_FATAL_FAILURE(threePlayers());
    play();
    const struct
    {
        int slap, left, hit, after;
    } rows[] = {
        {9999, 1, 5, -1}, // body 99 + 2 passes 99: dead
        {30, 70, 1, 69},  // body 30, legs 1: 100 x 70 x 99 x 0.0001f = 69.29999
        {1, 99, 2, 96},   // body 1 + 1, legs 2: 100 x 98 x 98 x 0.0001f = 96.03999
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.slap);
        ASSERT_EQ(join("Echo", "b"), 3);
        frames(1);
        size_t at = output.size();
        console("slap 3 " + std::to_string(row.slap));
        EXPECT_TRUE(contains(printedSince(at), "slapped true\n")) << printedSince(at);
        EXPECT_EQ(health(3), row.left);
        EXPECT_EQ(stat(3), row.left);
        hurt(3, -1, row.hit);
        expectHealth(3, row.after);
        server.disconnectClient(3);
    }
}

TEST_F(HealthHost, HealthSetByALuaModuleIsNotUndoneByTheNextHit)
{
    ASSERT_NO_FATAL_FAILURE(threePlayers());
    play();
    const struct
    {
        int set, hit, after;
    } rows[] = {
        {10, 1, 9},      // body 90, legs 1: 100 x 10 x 99 x 0.0001f = 9.89999
        {1, 1, 0},       // body 99, legs 1: 100 x 1 x 99 x 0.0001f = 0.98999: dead
        {99, 1, 98},     // body 1, legs 1: 100 x 99 x 99 x 0.0001f = 98.00999
        {100, 1, 98},    // as fresh from the spawn
        {250, 1, 247},   // body -150, legs 1: 100 x 250 x 99 x 0.0001f = 247.49999
        {5000, 1, 4949}, // body -4900, legs 1: 100 x 5000 x 99 x 0.0001f = 4949.99987
        {9999, 1, 9899}, // body -9899, legs 1: 100 x 9999 x 99 x 0.0001f = 9899.00999
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.set);
        ASSERT_EQ(join("Echo", "b"), 3);
        frames(1);
        hurt(3, -1, 20); // counters of an earlier hit the setter must not keep
        console("sethealth 3 " + std::to_string(row.set));
        EXPECT_EQ(health(3), row.set);
        EXPECT_EQ(stat(3), row.set);
        hurt(3, -1, row.hit);
        expectHealth(3, row.after);
        server.disconnectClient(3);
    }
}

// Every way a player's health is set outside the damage code, each after a hit whose
// counters it must not keep, then a knife hit (legs take it, the body half of it). The
// writer leaves the body counter at 100 - health, below 0 above full health.
TEST_F(HealthHost, EveryWriterOfAPlayersHealthIsNotUndoneByTheNextHit)
{
    server.cvars().set("sv_cheats", "1", HOST_SET_CONSOLE);
    ASSERT_NO_FATAL_FAILURE(threePlayers());
    play();
    const int n = 3;
    const struct
    {
        const char* writer;
        int before; // a hit first
        std::function<void()> write;
        int set, hit, after;
    } rows[] = {
        // body -150, legs 1: 100 x 250 x 99 x 0.0001f = 247.49999 (98 when the setter
        // clears the counters)
        {"module sets 250", 20, [&] { console("sethealth 3 250"); }, 250, 1, 247},
        // 250 - 50, body -100, legs 1: 100 x 200 x 99 x 0.0001f = 197.99999
        {"slap from 250", 0,
         [&]
         {
             console("sethealth 3 250");
             console("slap 3 50");
         },
         200, 1, 197},
        // legs 8 and body 4 leave 88; the station heals 12 to full; then legs 2 and body 1:
        // 100 x 99 x 98 x 0.0001f = 97.01999 (85 when the old counters stay)
        {"first-aid station", 8, [&] { standAt(n, 650, -650); }, 100, 2, 97},
        // full: legs 1, 100 x 100 x 99 x 0.0001f = 98.99999
        {"give health", 20, [&] { server.clientCommand(n, "give health"); }, 100, 1, 98},
        // back from the dead with half his most health: body 50, legs 1:
        // 100 x 50 x 99 x 0.0001f = 49.49999
        {"revive", 20,
         [&]
         {
             server.clientCommand(n, "kill");
             frames(1);
             console("revive Echo");
         },
         50, 1, 49},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.writer);
        std::string refusal;
        ASSERT_EQ(server.connectClient("\\name\\Echo", false, refusal), n) << refusal;
        enter(n, TEAM_ALLIES, 0); // in the game at once, not waiting for the next wave
        frames(1);
        if (row.before)
            hurt(n, -1, row.before);
        row.write();
        EXPECT_EQ(health(n), row.set);
        EXPECT_EQ(stat(n), row.set);
        // away from the station, so only the hit counts
        standAt(n, 0, -500);
        ASSERT_EQ(health(n), row.set);
        hurt(n, -1, row.hit);
        expectHealth(n, row.after);
        server.disconnectClient(n);
    }
}

TEST_F(HealthHost, GiveHealthIsNotUndoneByTheNextHit)
{
    server.cvars().set("sv_cheats", "1", HOST_SET_CONSOLE);
    ASSERT_NO_FATAL_FAILURE(threePlayers());
    play();
    // 85 after the first hit, then full: legs 1, 100 x 100 x 99 x 0.0001f = 98.99999
    hurt(0, -1, 10);
    ASSERT_EQ(health(0), 85);
    server.clientCommand(0, "give health");
    EXPECT_EQ(health(0), 100);
    hurt(0, -1, 1);
    EXPECT_EQ(health(0), 98);

    // with an amount: 85 + 5 = 90, body 10, then legs 1: 100 x 90 x 99 x 0.0001f = 89.09999
    hurt(1, -1, 10);
    ASSERT_EQ(health(1), 85);
    server.clientCommand(1, "give health 5");
    EXPECT_EQ(health(1), 90);
    EXPECT_EQ(stat(1), 90);
    hurt(1, -1, 1);
    EXPECT_EQ(health(1), 89);
}

// a player of battle sense 3 spawns with 85: the body counter at 15, then legs 1:
// 100 x 85 x 99 x 0.0001f = 84.14999
TEST_F(HealthHost, ASpawnBelowFullHealthIsNotUndoneByTheNextHit)
{
    ASSERT_NO_FATAL_FAILURE(threePlayers());
    play();
    std::string refusal;
    int n = server.connectClient("\\name\\Echo", false, refusal);
    ASSERT_EQ(n, 3) << refusal;
    client(n)->sess.skill[SK_BATTLE_SENSE] = 3;
    enter(n, TEAM_ALLIES, 0);
    frames(1);
    ASSERT_EQ(health(n), 85);
    hurt(n, -1, 1);
    expectHealth(n, 84);
}

} // namespace
