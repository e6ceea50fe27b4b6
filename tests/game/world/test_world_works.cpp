// The bundled obj_works with a scripted player: the handlers of its map script that a match of
// bots never raises, raised by the player doing what raises them.
#include "world_level.h"

namespace
{
class WorldWorks : public WorldLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        server.executeCommand("set g_gametype 2");
        server.executeCommand("set g_warmup 0");
        server.executeCommand("set g_scriptDebug 1");
        ASSERT_NO_FATAL_FAILURE(startLevel("obj_works"));
        runUntil(1000); // the spawn objectives and the objectives' brushes are set up
        ASSERT_EQ(server.levelError(), "");
    }
};

struct PlayerDoing
{
    const char* what;
    team_t team;
    float x, y;
    const char* raised; // the script debug line of the handler's event
};

// where a player walks to raise each handler (the map's own places)
const PlayerDoing kDoings[] = {
    {"a Terrorist walks onto the sheds' marker", TEAM_AXIS, -480, -528,
     "(obj_touch) GScript event: touched terrorists"},
    {"a Terrorist at the sheds' flag", TEAM_AXIS, 480, -528,
     "(mid_flag) GScript event: trigger axis_capture"},
};

TEST_F(WorldWorks, PlayersRaiseTheHandlersBotsNeverReach)
{
    // one player a side, entered before the script's reinforcement waves begin
    int players[TEAM_NUM_TEAMS] = {};
    players[TEAM_AXIS] = player(TEAM_AXIS, "Terrorist");
    players[TEAM_ALLIES] = player(TEAM_ALLIES, "Specops");
    ASSERT_GE(players[TEAM_AXIS], 0);
    ASSERT_GE(players[TEAM_ALLIES], 0);
    // in the game at the first reinforcement wave
    while (server.levelTime() < 30000 && (client(players[TEAM_AXIS])->ps.pm_type != PM_NORMAL ||
                                          client(players[TEAM_ALLIES])->ps.pm_type != PM_NORMAL))
        server.runFrame();
    ASSERT_EQ(client(players[TEAM_AXIS])->ps.pm_type, PM_NORMAL);
    ASSERT_EQ(client(players[TEAM_ALLIES])->ps.pm_type, PM_NORMAL);
    for (const PlayerDoing& doing : kDoings)
    {
        SCOPED_TRACE(doing.what);
        ASSERT_TRUE(server.levelRunning()) << server.levelError();
        EXPECT_FALSE(printed(doing.raised));
        for (int frame = 0; frame < 5; frame++)
            standAt(players[doing.team], doing.x, doing.y);
        EXPECT_TRUE(printed(doing.raised));
        standAt(players[doing.team], -600, 100); // off the spot again, clear of the triggers
    }

    // the first crossing of the middle opens the round, which scores the Specops a point; the
    // sixth drops a pack; a player standing in the middle is one crossing, however long
    const char* roundOn = "(game_manager) GScript event: trigger round_on";
    const char* sixth = "(crossing) GScript command: alertentity med_drop";
    const char* timeUp = "(game_manager) GScript event: trigger timelimit_hit";
    for (int crossing = 1; crossing <= 6; crossing++)
    {
        EXPECT_FALSE(printed(sixth)) << crossing;
        standAt(players[TEAM_ALLIES], 0, 100);
        standAt(players[TEAM_ALLIES], 0, 100); // still in the middle: not a crossing
        standAt(players[TEAM_ALLIES], 600, 100);
        EXPECT_TRUE(printed(roundOn)) << crossing;
        runUntil(server.levelTime() + 2100); // the middle trigger is armed again
    }
    EXPECT_TRUE(printed(sixth));
    EXPECT_EQ(server.configstring(18),
              "1.000000 4096.000000 1.000000 0.500000 0.500000 0.500000 2000 0")
        << "the fog rolls in when the round opens";

    // the jump pad throws a player up toward the ledge
    standAt(players[TEAM_ALLIES], 792, 512);
    EXPECT_GT(client(players[TEAM_ALLIES])->ps.velocity[2], 300.0f);

    // the time runs out with no gate taken and the scores apart: the manager's handler (a tied
    // score plays on)
    server.executeCommand("set timelimit 0.75"); // after the script set its own
    runUntil(44000);
    EXPECT_FALSE(printed(timeUp));
    runUntil(46000);
    EXPECT_TRUE(printed(timeUp));
}
} // namespace
