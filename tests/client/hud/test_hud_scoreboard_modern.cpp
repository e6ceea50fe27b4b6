// The scoreboard in the modern look: paging of long rosters, short and long rows, bots,
// connecting players, hidden statistics, empty teams and the spectator list, read from the
// texts that reach the screen.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "cg_scoreboard.h"
#include "hud_trace.h"

void VKR_ModernUIReset(void);
kboolean VKR_ModernUIEnabled(void);
void CG_InitDisplayContext(void);

namespace hudtest
{
namespace
{

// Switches the modern look on through a configuration file in a temporary folder and fills the
// score table by hand, so the tests cover the drawing without the packet parser.
class ModernScoreboardTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        CG_InitDisplayContext();
        // The process number keeps test runs in parallel from sharing, and deleting, one folder.
        dir = "/tmp/kvr_modern_scores_" + std::to_string(getpid());
        ASSERT_EQ(std::system(("mkdir -p " + dir + "/vkr2_ui").c_str()), 0);
        std::ofstream(dir + "/vkr2_ui/runtime.cfg") << "VKR2_MODERN_UI 1\n";
        host.setRoots("", dir, dir);
        // The reset has to come after the file is written and the roots are set, so that the
        // switch is taken from this folder. The assertion below confirms that it was.
        VKR_ModernUIReset();
        ASSERT_TRUE(VKR_ModernUIEnabled());
        setSnapshot(PM_NORMAL);
        cg.snap->ps.stats[STAT_HEALTH] = 100;
        // The viewer is client 63, while the rosters number their players from 0, so no row in
        // these tests is the viewer's own.
        cg.clientNum = 63;
        cg.snap->ps.clientNum = 63;
        cgInput.showScores = ktrue;
        // The page shown depends on the time, so the clock starts at a known page.
        cg.time = 0;
    }
    void TearDown() override
    {
        // Resetting first keeps the modern setting from carrying over into the tests that follow.
        VKR_ModernUIReset();
        if (std::system(("rm -rf " + dir).c_str()) != 0)
            ADD_FAILURE() << "temporary folder left behind";
        HudTest::TearDown();
    }
    // Appends a row whose client number equals its index. Kills are always 7 and deaths 3, which
    // the joined cell texts further down rely on.
    void player(const std::string& name, int team, int score, int ping, bool extended)
    {
        int i = cgScores.numScores++;
        vkr_score_t& row = cgScores.scores[i];
        row.client = i;
        row.score = score;
        row.ping = ping;
        row.kills = 7;
        row.deaths = 3;
        // This flag tells the board whether the row came in long form; without it the statistics
        // are drawn as dashes.
        vkr_scoreExtended[i] = extended;
        clientInfo_t& ci = cgs.clientinfo[i];
        ci.infoValid = ktrue;
        ci.team = team;
        K_strncpyz(ci.name, name.c_str(), sizeof(ci.name));
    }
    // Clears the recorded drawing first, so the text belongs to this one frame even when a test
    // draws twice.
    std::string board()
    {
        clearDrawing();
        CG_DrawScoreboard();
        return GlyphText(drawing(), host.renderer());
    }
    static bool has(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }
    std::string dir;
};

TEST_F(ModernScoreboardTest, SeventeenPlayersPageEveryEightSeconds)
{
    // A page holds 16 rows, so 17 players need two. Alpha16 has the highest score and still lands
    // on page two, because rows keep the table's order.
    for (int i = 0; i < 17; i++)
        player(va("Alpha%02d", i), TEAM_AXIS, i, 40, true);
    std::string first = board();
    EXPECT_TRUE(has(first, "17 PLAYERS | 1/2")) << first;
    EXPECT_TRUE(has(first, "Alpha15"));
    EXPECT_FALSE(has(first, "Alpha16"));
    cg.time += 8000;
    std::string second = board();
    EXPECT_TRUE(has(second, "17 PLAYERS | 2/2")) << second;
    EXPECT_TRUE(has(second, "Alpha16"));
    EXPECT_FALSE(has(second, "Alpha15"));
    EXPECT_EQ(cg_teamPlayers[TEAM_AXIS], 17);
}

TEST_F(ModernScoreboardTest, AShortRowShowsOnlyScoreAndPing)
{
    player("Short", TEAM_AXIS, 42, 50, false);
    std::string text = board();
    // the name, then PING, the six other cells, SCORE
    EXPECT_TRUE(has(text, "Short50------42")) << text;
}

TEST_F(ModernScoreboardTest, TheHighestRatingIsShownPlusOneWrapping)
{
    player("Top", TEAM_AXIS, 5, 40, true);
    cgScores.scores[0].classRating = 2147483647;
    std::string text = board();
    EXPECT_TRUE(has(text, "Top")) << text;
    // INT_MAX plus one wraps to -2147483648, of which the narrow cell may show just the first
    // characters.
    EXPECT_TRUE(has(text, "-21")) << text; // the rating cell, however much of it fits
}

TEST_F(ModernScoreboardTest, BotsAreMarkedAndConnectingPlayersHaveNoPing)
{
    // A ping of -1 marks a player who is still connecting. The other team has no players, which
    // brings up the waiting text.
    player("Robo", TEAM_ALLIES, 1, -1, true);
    cgs.clientinfo[0].botSkill = 3;
    std::string text = board();
    EXPECT_TRUE(has(text, "[B] Robo")) << text;
    EXPECT_TRUE(has(text, "CONNECT"));
    EXPECT_TRUE(has(text, "Waiting for players"));
}

TEST_F(ModernScoreboardTest, ObjectiveModeHidesDeathsWhileTheViewerLives)
{
    player("Hidden", TEAM_AXIS, 9, 30, true);
    host.cvars().set("g_gametype", "5", HOST_SET_MODULE);
    CG_UpdateCvars();
    std::string text = board();
    // KILL, DTH, SUI, TK, SCORE, DR, AA after the name and ping
    EXPECT_TRUE(has(text, "Hidden307n/an/a0n/an/a1")) << text;
    cg.snap->ps.stats[STAT_HEALTH] = 0;
    text = board();
    // The same cells with nothing hidden: 30, 7, 3, 0, 0, 9, 0.00 and 1.
    EXPECT_TRUE(has(text, "Hidden30730090.001")) << text;
    host.cvars().set("g_gametype", "0", HOST_SET_MODULE);
    CG_UpdateCvars();
}

TEST_F(ModernScoreboardTest, SpectatorsAreListedUnderTheTeams)
{
    std::string empty = board();
    EXPECT_TRUE(has(empty, "No spectators")) << empty;
    player("Watcher", TEAM_SPECTATOR, 0, 20, false);
    std::string text = board();
    // The count and the first name are drawn one after the other, so they run together in the
    // glyph text.
    EXPECT_TRUE(has(text, "SPECTATORS  1Watcher")) << text;
}

} // namespace
} // namespace hudtest
