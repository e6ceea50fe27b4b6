// The two team flags of game type 2 in the real module, on a map without a game
// manager: stealing slows the carrier by the map's percentage, a carrier who dies
// or leaves throws the flag, his own team returns a dropped flag once, a dropped
// flag goes home after thirty seconds, and the flag triggers score deliveries.
#include <climits>
#include <cstring>

#include "world_level.h"

namespace
{

// clang-format off
const char* const kFlagMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
box ( -800 -200 0 ) ( -600 200 200 ) contents 2147483648
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "team_CTF_redflag"
"origin" "200 0 16"
"speedscale" "50"
}
{
"classname" "team_CTF_blueflag"
"origin" "-200 0 16"
}
{
"classname" "trigger_flagonly_multiple"
"spawnflags" "5"
"score" "20"
box ( 600 -32 0 ) ( 664 32 64 )
}
{
"classname" "trigger_flagonly"
"spawnflags" "2"
"score" "7"
box ( 600 368 0 ) ( 664 432 64 )
}
)";
// clang-format on

class WorldFlags : public WorldLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_flags", kFlagMap));
        server.setRandomSeed(7);
        server.executeCommand("set g_gametype 2");
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_flags"));
        runUntil(500);
        red = ofClass("team_CTF_redflag");
        blue = ofClass("team_CTF_blueflag");
        ASSERT_NE(red, nullptr);
        ASSERT_NE(blue, nullptr);
    }

    // one command at (x, y) holding activate, which the flags need
    void standAt(int n, float x, float y) { WorldLevelTest::standAt(n, x, y, BUTTON_ACTIVATE); }

    bool hidden(const gentity_t* item) const
    {
        return (item->r.svFlags & SVF_NOCLIENT) && item->r.contents == 0;
    }

    // the dropped copies of a flag in play
    std::vector<gentity_t*> droppedCopies(const char* classname)
    {
        std::vector<gentity_t*> found;
        for (int e = MAX_CLIENTS; e < server.numGameEntities(); e++)
        {
            gentity_t* ent = entity(e);
            if (ent->inuse && ent->classname && !strcmp(ent->classname, classname) &&
                (ent->flags & 0x1000))
                found.push_back(ent);
        }
        return found;
    }

    // an Allied player takes the red flag
    int thief()
    {
        int n = player(TEAM_ALLIES, "Thief");
        if (n >= 0)
            standAt(n, 200, 0);
        return n;
    }

    gentity_t* red = nullptr;
    gentity_t* blue = nullptr;
};

TEST_F(WorldFlags, StealingMarksTheCarrierAndSlowsHimByTheMapsPercentage)
{
    int n = thief();
    ASSERT_GE(n, 0);
    ASSERT_NE(client(n)->ps.powerups[PW_REDFLAG], 0) << server.consoleText();
    EXPECT_EQ(client(n)->flagParent, red->s.number);
    EXPECT_EQ(red->s.density, 0) << "the only flag at home is taken";
    EXPECT_TRUE(hidden(red));
    EXPECT_EQ(client(n)->speedScale, 50) << "\"speedscale\" \"50\" halves the carrier's speed";
    int runner = player(TEAM_ALLIES, "Runner");
    ASSERT_GE(runner, 0);
    standAt(runner, 400, 400);
    standAt(n, 200, 200);
    ASSERT_GT(client(runner)->ps.speed, 0);
    EXPECT_EQ(client(n)->ps.speed, client(runner)->ps.speed / 2);
}

TEST_F(WorldFlags, CarrierWhoLeavesThrowsTheFlagAndHisTeamTakesNoCopy)
{
    int n = thief();
    ASSERT_GE(n, 0);
    ASSERT_NE(client(n)->ps.powerups[PW_REDFLAG], 0);
    server.disconnectClient(n);
    std::vector<gentity_t*> dropped = droppedCopies("team_CTF_redflag");
    ASSERT_EQ(dropped.size(), 1u) << "the objective stays in the world";
    EXPECT_EQ(dropped[0]->s.otherEntityNum, red->s.number) << "points at its home";
    EXPECT_EQ(dropped[0]->s.density, 1);
    EXPECT_EQ(dropped[0]->s.pos.trType, TR_GRAVITY);
    EXPECT_EQ(dropped[0]->nextthink, server.levelTime() + 30000);
    EXPECT_EQ(red->s.density, 0);
}

TEST_F(WorldFlags, OwnTeamReturnsADroppedFlagOnceHoweverOftenItIsTouched)
{
    int axis = player(TEAM_AXIS, "Keeper");
    int n = thief();
    ASSERT_GE(axis, 0);
    ASSERT_GE(n, 0);
    int carrierSpot[2] = {(int)client(n)->ps.origin[0], (int)client(n)->ps.origin[1]};
    entity(n)->die(entity(n), entity(n), entity(n), 200, MOD_SUICIDE);
    EXPECT_EQ(client(n)->ps.powerups[PW_REDFLAG], 0);
    std::vector<gentity_t*> dropped = droppedCopies("team_CTF_redflag");
    ASSERT_EQ(dropped.size(), 1u) << "thrown at death";
    EXPECT_EQ(dropped[0]->s.density, 1) << "one flag to take, whatever the carried model";
    server.disconnectClient(n); // he would take it again once respawned
    runUntil(server.levelTime() + 1000);
    ASSERT_EQ(dropped[0]->s.pos.trType, TR_STATIONARY);
    float x = dropped[0]->r.currentOrigin[0], y = dropped[0]->r.currentOrigin[1];
    EXPECT_NEAR(x, carrierSpot[0], 64.0f);
    EXPECT_NEAR(y, carrierSpot[1], 64.0f);

    for (int touch = 0; touch < 5; touch++)
        standAt(axis, x, y);
    EXPECT_EQ(red->s.density, 1) << "returned once: the count at home";
    EXPECT_FALSE(hidden(red)) << "back at home";
    frames(2);
    EXPECT_TRUE(droppedCopies("team_CTF_redflag").empty()) << "the touched copy is freed";
    size_t returned = 0;
    for (size_t at = 0;
         (at = server.consoleText().find("touched dropped flag\n", at)) != std::string::npos; at++)
        returned++;
    EXPECT_EQ(returned, 1u);
}

TEST_F(WorldFlags, DroppedFlagGoesHomeAfterThirtySeconds)
{
    int n = thief();
    ASSERT_GE(n, 0);
    server.disconnectClient(n);
    ASSERT_EQ(droppedCopies("team_CTF_redflag").size(), 1u);
    runUntil(server.levelTime() + 29900);
    EXPECT_EQ(droppedCopies("team_CTF_redflag").size(), 1u);
    EXPECT_EQ(red->s.density, 0);
    runUntil(server.levelTime() + 200);
    EXPECT_TRUE(droppedCopies("team_CTF_redflag").empty());
    EXPECT_EQ(red->s.density, 1);
    EXPECT_FALSE(hidden(red));
}

TEST_F(WorldFlags, FlagThrownIntoANoDropVolumeGoesHomeAtOnce)
{
    int n = thief();
    ASSERT_GE(n, 0);
    standAt(n, -700, 0);
    server.disconnectClient(n);
    ASSERT_EQ(droppedCopies("team_CTF_redflag").size(), 1u);
    frames(20);
    EXPECT_TRUE(droppedCopies("team_CTF_redflag").empty()) << "returned, not left lying";
    EXPECT_EQ(red->s.density, 1);
    EXPECT_FALSE(hidden(red));
}

TEST_F(WorldFlags, DeliveriesScoreAndClearOrReturnTheFlag)
{
    // red into the returning trigger: the powerup goes, the flag is back at home
    int n = thief();
    ASSERT_GE(n, 0);
    standAt(n, 632, 0);
    EXPECT_EQ(client(n)->ps.powerups[PW_REDFLAG], 0);
    EXPECT_EQ(client(n)->speedScale, 0);
    EXPECT_EQ(client(n)->ps.persistant[PERS_SCORE], 20) << "game type 2 scores the delivery only";
    EXPECT_EQ(red->s.density, 1);
    EXPECT_FALSE(hidden(red));

    // blue into the single-use trigger without flag 4: scored, the carrier keeps it
    int axis = player(TEAM_AXIS, "Raider");
    ASSERT_GE(axis, 0);
    standAt(axis, -200, 0);
    ASSERT_NE(client(axis)->ps.powerups[PW_BLUEFLAG], 0);
    EXPECT_EQ(client(axis)->speedScale, 100) << "no \"speedscale\": 100 per cent";
    standAt(axis, 632, 400);
    EXPECT_EQ(client(axis)->ps.persistant[PERS_SCORE], 7);
    EXPECT_NE(client(axis)->ps.powerups[PW_BLUEFLAG], 0);
    frames(3);
    EXPECT_EQ(ofClass("trigger_flagonly"), nullptr) << "one delivery only";
}

// a "score" past the int range is truncated as a float outside it is: to the lowest int
TEST_F(WorldFlags, DeliveryScorePastTheIntRangeCountsAsTheLowestInt)
{
    gentity_t* returning = ofClass("trigger_flagonly_multiple");
    ASSERT_NE(returning, nullptr);
    returning->accuracy = 3000000000.0f; // "score" "3000000000"
    int n = thief();
    ASSERT_GE(n, 0);
    standAt(n, 632, 0);
    EXPECT_EQ(client(n)->ps.powerups[PW_REDFLAG], 0) << "delivered";
    EXPECT_EQ(client(n)->ps.persistant[PERS_SCORE], -2147483647 - 1);
}

// the map's percentage scales the carrier's speed: a negative one would reverse him and is
// held at 1 per cent with a line on the console; any other is his, faster ones too, and a
// product past the int range is the most negative int as every speed truncation gives it
TEST_F(WorldFlags, SpeedscaleBelowOnePerCentIsHeldAtOneAndAnyOtherIsKept)
{
    const struct
    {
        const char* key;
        int percent;
        bool warned;
    } cases[] = {
        {"50", 50, false},
        {"1", 1, false},
        {"100", 100, false},
        {"0", 100, false},
        {"101", 101, false},
        {"150", 150, false},
        {"2147483647", 2147483647, false},
        {"-50", 1, true},
        {"-2147483648", 1, true},
    };
    const int kRunnerSpeed = 400; // 320 with the larger boxes' 1.25
    std::string map = kFlagMap;
    const std::string key = "\"speedscale\" \"50\"";
    const size_t at = map.find(key);
    ASSERT_NE(at, std::string::npos);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        std::string text = map;
        text.replace(at, key.size(), std::string("\"speedscale\" \"") + c.key + "\"");
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_speed", text.c_str()));
        const size_t printedBefore = server.consoleText().size();
        server.shutdownLevel();
        server.cvars().set("gamestate", "0", HOST_SET_MODULE); // in play, as in the set-up
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_speed"));
        runUntil(server.levelTime() + 500);
        int n = thief();
        ASSERT_GE(n, 0);
        ASSERT_NE(client(n)->ps.powerups[PW_REDFLAG], 0);
        EXPECT_EQ(client(n)->speedScale, c.percent);
        standAt(n, 200, 200);
        const long long speed = (long long)kRunnerSpeed * c.percent / 100;
        EXPECT_EQ(client(n)->ps.speed, speed > INT_MAX ? INT_MIN : (int)speed);
        const bool warned =
            server.consoleText().find("\"speedscale\" " + std::string(c.key) + " is below 1",
                                      printedBefore) != std::string::npos;
        EXPECT_EQ(warned, c.warned) << server.consoleText().substr(printedBefore);
        server.disconnectClient(n);
    }
}

// a flag's thrower owns the thrown item only while he is there: whoever takes his slot next
// picks it up by activation like anyone else (traces pass through what their entity owns)
TEST_F(WorldFlags, ANewPlayerInTheThrowersSlotTakesTheThrownFlag)
{
    // reinforcements every second, so the newcomer is up while the flag still lies
    server.shutdownLevel();
    server.executeCommand("set g_bluelimbotime 1000");
    server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_flags"));
    runUntil(server.levelTime() + 500);
    red = ofClass("team_CTF_redflag");
    ASSERT_NE(red, nullptr);

    int n = thief();
    ASSERT_GE(n, 0);
    ASSERT_NE(client(n)->ps.powerups[PW_REDFLAG], 0);
    server.disconnectClient(n);
    std::vector<gentity_t*> dropped = droppedCopies("team_CTF_redflag");
    ASSERT_EQ(dropped.size(), 1u);

    // without automatic pickup: only the activation's trace reaches the flag
    int next = connect("\\name\\Newcomer\\cg_uinfo\\0 0 30");
    ASSERT_EQ(next, n) << "the freed slot is taken again";
    enter(next, TEAM_ALLIES, 0);
    for (int i = 0; i < 100 && client(next)->ps.stats[STAT_HEALTH] <= 0; i++)
        standAt(next, 1000, 1000);
    ASSERT_GT(client(next)->ps.stats[STAT_HEALTH], 0) << "reinforced";
    runUntil(server.levelTime() + 1000); // the flag comes to rest
    ASSERT_EQ(droppedCopies("team_CTF_redflag").size(), 1u);
    const float x = dropped[0]->r.currentOrigin[0], y = dropped[0]->r.currentOrigin[1];

    // 48 units short of it, looking down at it
    playerState_t* ps = &client(next)->ps;
    ps->delta_angles[PITCH] = ANGLE2SHORT(48);
    ps->delta_angles[YAW] = 0;
    WorldLevelTest::standAt(next, x - 48, y);
    EXPECT_EQ(ps->powerups[PW_REDFLAG], 0) << "not by touch";
    WorldLevelTest::standAt(next, x - 48, y, BUTTON_ACTIVATE);
    EXPECT_NE(ps->powerups[PW_REDFLAG], 0);
    EXPECT_EQ(client(next)->flagParent, red->s.number);
    frames(2);
    EXPECT_TRUE(droppedCopies("team_CTF_redflag").empty()) << "the only copy was taken";
}

} // namespace
