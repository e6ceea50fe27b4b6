// The deployment panel of the client module, driven by its host's mouse and key entries,
// talking to the real server module through loopback: the team command it sends is accepted
// and the player spawns on the chosen side with the chosen class and loadout; the painted
// frame shows the chosen class highlighted.
#include "client_fixture.h"

#include <cstdlib>
#include <string>

#include "host_loopback.h"
#include "k_shared.h"

namespace clienttest
{
namespace
{

const int kMouse1 = 178;

class DeployLoopbackTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvr_deploy_loopback_XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_TRUE(dir);
        home = dir;
        server.setOutput(quiet, nullptr);
        server.setRoots(KVR_DATA_DIR, home + "/assets", home + "/server");
        client.setOutput(quiet, nullptr);
        client.setRoots(KVR_DATA_DIR, home + "/assets", home + "/client");
        ASSERT_TRUE(server.loadModule(HALVERN_FILE));
        ASSERT_TRUE(client.loadModule(CESTRA_FILE));
        server.executeCommand("set sv_official 0");
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        server.executeCommand("map kv_depot");
        ASSERT_TRUE(server.levelRunning()) << server.levelError();
        std::string error;
        ASSERT_TRUE(loop.connect("\\name\\Player\\rate\\25000\\snaps\\20", error)) << error;
    }
    void TearDown() override
    {
        client.shutdown();
        server.shutdownLevel();
        if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
            ADD_FAILURE() << "could not remove " << home;
    }
    bool frames(int n)
    {
        usercmd_t still = {};
        for (int i = 0; i < n; i++)
            if (!loop.frame(kFrameMsec, still))
                return false;
        return true;
    }
    // the module's cursor moves by deltas: push it into the top-left corner first
    void moveCursorTo(int x, int y)
    {
        client.callModule(CG_MOUSE_EVENT, -2000, -2000);
        client.callModule(CG_MOUSE_EVENT, x, y);
    }
    void clickAt(int x, int y)
    {
        moveCursorTo(x, y);
        client.callModule(CG_KEY_EVENT, kMouse1, 1);
        client.callModule(CG_KEY_EVENT, kMouse1, 0);
    }
    const playerState_t& serverPlayer() { return *server.playerState(loop.clientNum()); }
    // a pixel of the painted frame at a point of the wide canvas (853.33 x 480 on the screen)
    const uint8_t* canvasPixel(const HostImage& frame, float x, float y) const
    {
        return frame.pixel((int)(x * frame.width / (480.0f * 16 / 9)),
                           (int)(y * frame.height / 480));
    }
    static bool near(const uint8_t* p, int r, int g, int b)
    {
        return std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6;
    }
    std::string sentTeamCommand() const
    {
        for (const std::string& c : client.clientCommands())
            if (c.rfind("team ", 0) == 0)
                return c;
        return std::string();
    }

    std::string home;
    HostServer server;
    HostClientGame client;
    HostLoopback loop{server, client};
};

TEST_F(DeployLoopbackTest, PanelChoiceIsAcceptedAndThePlayerSpawnsWithIt)
{
    ASSERT_TRUE(frames(20)) << client.errorText();
    ASSERT_EQ(serverPlayer().persistant[PERS_TEAM], TEAM_SPECTATOR);

    // open the panel, pick the Terrorists and the first Recon class, and deploy
    client.callModule(CG_EVENT_HANDLING, 1);
    clickAt(731, 215); // the Terrorists' team button
    clickAt(716, 285); // class 2
    ASSERT_TRUE(frames(1));

    // the six class buttons (636 + 32 i, 274, 32 x 22): the bundled dark button (44 46 48,
    // alpha 235) on each, the amber highlight (232 176 64, alpha 110) over class 2 only;
    // looked at 8 units right of and 6 below each button's corner, clear of the cursor
    {
        const HostImage frame = client.renderer().paintFrame2D();
        for (int i = 0; i < 6; i++)
        {
            const uint8_t* p = canvasPixel(frame, 636.0f + 32 * i + 8, 280);
            if (i == 2)
                EXPECT_TRUE(near(p, 125, 102, 55))
                    << (int)p[0] << " " << (int)p[1] << " " << (int)p[2];
            else
                EXPECT_TRUE(near(p, 44, 46, 48))
                    << "class " << i << ": " << (int)p[0] << " " << (int)p[1] << " " << (int)p[2];
        }
    }
    clickAt(685, 397); // OK
    ASSERT_TRUE(client.errorText().empty()) << client.errorText();

    std::string team = sentTeamCommand();
    ASSERT_FALSE(team.empty());
    int cls = -1, primary = -1, sidearm = -1, special = -1, last = -1;
    char letter = 0;
    ASSERT_EQ(std::sscanf(team.c_str(), "team %c %d %d %d %d %d", &letter, &cls, &primary, &sidearm,
                          &special, &last),
              6)
        << team;
    EXPECT_EQ(letter, 'r');
    EXPECT_EQ(cls, 2);
    EXPECT_GT(primary, 0);
    EXPECT_GT(sidearm, 0);
    EXPECT_EQ(last, 0);

    bool spawned = false;
    usercmd_t still = {};
    for (int i = 0; i < 600 && !spawned; i++)
    {
        ASSERT_TRUE(loop.frame(kFrameMsec, still)) << client.errorText();
        const playerState_t& ps = serverPlayer();
        spawned = ps.persistant[PERS_TEAM] == TEAM_AXIS && ps.stats[STAT_HEALTH] > 0 &&
                  ps.pm_type == PM_NORMAL;
    }
    ASSERT_TRUE(spawned);
    const playerState_t& ps = serverPlayer();
    EXPECT_EQ(ps.stats[STAT_PLAYER_CLASS], 2);
    EXPECT_TRUE(COM_BitCheck(ps.weapons, primary)) << "primary " << primary;
    EXPECT_TRUE(COM_BitCheck(ps.weapons, sidearm)) << "sidearm " << sidearm;
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

} // namespace
} // namespace clienttest
