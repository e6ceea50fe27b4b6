// The server's statistics commands on the client: weapon and skill texts worked out by
// hand, accuracy lists, the panels' lines, the player's counters and a statistics dump
// written into a temporary folder.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bg_items.h"
#include "cg_local.h"
#include "cg_statcmds.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

// Feeds server command strings to the client's handlers and checks where the numbers end up. The
// fixture zeroes cgStats and fills client slot 3, the player the commands name, whose rank and
// skill levels shape the text. Console output is searched as text, while the panel commands are
// checked through what they leave in cgStats. Arguments are positional and bit masks tell how many
// numbers follow, so reading one too few shifts the meaning of the rest. The dump test needs its
// order: statistics first, then score lines, the last of which closes the file.
class StatCommandsTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        std::memset(&cgStats, 0, sizeof(cgStats));
        cgs.gametype = 2;
        clientInfo_t& ci = cgs.clientinfo[3];
        K_strncpyz(ci.name, "P3", sizeof(ci.name));
        ci.team = TEAM_AXIS;
        ci.rank = 2;
        ci.skill[0] = 1;
        // A level 1 skill prints its points against the next threshold, as in 30/50, while a level
        // 4 skill prints the points alone, as in 60, so the two levels cover both layouts.
        ci.skill[1] = 4;
    }
    // Searches everything the console has received so far, so text from an earlier command in the
    // same test also counts as a match.
    bool printed(const std::string& text) const
    {
        return host.consoleText().find(text) != std::string::npos;
    }
};

TEST_F(StatCommandsTest, WeaponStatsTextIsWorkedOutByHand)
{
    // Luger and Thompson; damage figures follow since the Luger has hits
    serverCommand("ws 3 2 18 5 10 2 1 3 0 0 0 0 0 100 50 10 3 30 60");
    // After client 3 and 2 rounds, mask 18 has bits 1 and 4 set, so two groups of five follow:
    // hits, attempts, kills, deaths, headshots. Then come damage given 100, received 50 and team
    // 10, and skill mask 3 with the points 30 and 60, whose sum is the 90 XP of the rank line.
    const std::string lines[] = {
        "^7Overall stats for: ^3P3 ^7(^22^7 Rounds)\n\n",
        "Weapon     Acrcy Hits/Atts Kills Deaths Headshots\n",
        "^3Luger    : ^7 50.0 ^5   5/10   ^2    2 ^1     1 ^3        3\n",
        "^3Thompson :                 ^2    0 ^1     0 ^3        0\n",
        "\n^3Damage Given: ^7100     ^3Team Damage: ^710\n",
        "^3Damage Recvd: ^750\n",
        "\n^2Rank: ^7Gefreiter (90 XP)\n",
        "Battle Sense   ^31 (30/50)   \n",
        "Engineering    ^34 (60)      \n",
    };
    for (const std::string& line : lines)
        EXPECT_TRUE(printed("[skipnotify]" + line)) << line;
    EXPECT_EQ(cgs.clientinfo[3].skillpoints[1], 60);
}

// The server's statistics text always carries the three damage figures after the weapon
// lines, whatever the weapon mask; they are shown only when a weapon line has numbers.
TEST_F(StatCommandsTest, EmptyMasksAndZeroWeaponLinesSkipTheirParts)
{
    // If an empty weapon mask left the damage figures unread, 120 would be taken as the skill
    // mask; its bit 0 is clear, so the Battle Sense line would be missing. In the second row the
    // mask would read 0 instead.
    struct Case
    {
        const char* command;
        const char* skills;
        bool noWeapons;
    } cases[] = {
        // no weapons: the damage figures come before the skill mask all the same
        {"ws 3 1 0 120 80 5 1 20", "Battle Sense   ^31 (20/50)   \n", true},
        {"ws 3 1 0 0 0 0 1 20", "Battle Sense   ^31 (20/50)   \n", true},
        // an all-zero weapon line: its damage figures are read but not shown
        {"ws 3 1 1 0 0 0 0 0 120 80 5 0", "^3No skills acquired!\n", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        // The console still holds the output of the earlier cases, so the checks look at what was
        // added after this length.
        size_t before = host.consoleText().size();
        serverCommand(c.command);
        const std::string text = host.consoleText().substr(before);
        EXPECT_NE(text.find("(^21^7 Round)\n\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("^3No weapon info available.\n") != std::string::npos, c.noWeapons)
            << text;
        EXPECT_NE(text.find(c.skills), std::string::npos) << text;
        EXPECT_EQ(text.find("Damage Given"), std::string::npos) << text;
    }

    serverCommand("gstats 3 1 0 120 80 5 1 20");
    const gameStats_t& gs = cgStats.gamestats;
    EXPECT_EQ(gs.cWeapons, 0);
    EXPECT_FALSE(gs.fHasStats);
    EXPECT_STREQ(gs.strRank, "Gefreiter     20");
    ASSERT_EQ(gs.cSkills, 1);
    EXPECT_STREQ(gs.strSkillz[0], "Battle Sense      1   20/50  ");
}

TEST_F(StatCommandsTest, AccuracyListsNameTheWeaponAndHighlightTheLeaders)
{
    serverCommand("astats 0 22 0");
    EXPECT_TRUE(printed("Weapon accuracies for: ^3UNKNOWN\n"));
    EXPECT_TRUE(printed("NO QUALIFYING WEAPON INFO AVAILABLE.\n"));
    // worst first: highlighted while best + 0.999 reaches the accuracy
    serverCommand("astatsb 2 1 40 3 81 200 1 2 3 41 100 0 0");
    // 81 of 200 is 40.5, which is below 40 + 0.999, so the row is highlighted; 41 of 100 is 41.0
    // and just misses it.
    EXPECT_TRUE(printed("^3 40.5 ^5  81/200  ^2    1 ^1     2 ^3P3\n"));
    EXPECT_TRUE(printed("^7 41.0 ^5  41/100  ^2    0 ^1     0 ^7P3\n"));
    serverCommand("bstats 0");
    EXPECT_TRUE(printed("^3No qualifying topshot info available.\n"));
    // One record: weapon 2, client 3, 5 hits of 10, 1 kill, 0 deaths. The final 0 stands where the
    // next weapon number would be and ends the list.
    serverCommand("bstatsb 2 3 5 10 1 0 0");
    EXPECT_TRUE(printed("^2WORST Match Accuracies:\n"));
    EXPECT_TRUE(printed("^3LUGR ^7 50.0 ^5   5/10   ^2    1 ^1     0 ^7P3\n"));
}

TEST_F(StatCommandsTest, PanelsKeepTheirLinesAndTheTopShotsStopAt44)
{
    serverCommand("gstats 3 1 2 5 10 2 1 3 100 50 10 1 30");
    const gameStats_t& gs = cgStats.gamestats;
    ASSERT_EQ(gs.cWeapons, 1);
    EXPECT_STREQ(gs.strWS[0], "Luger          50.0    5/10       2      1         3");
    EXPECT_TRUE(gs.fHasStats);
    EXPECT_STREQ(gs.strExtra[0], "Damage Given: 100     Team Damage: 10");
    EXPECT_STREQ(gs.strRank, "Gefreiter     30");
    ASSERT_EQ(gs.cSkills, 1);
    EXPECT_STREQ(gs.strSkillz[0], "Battle Sense      1   30/50  ");

    std::string records = "wbstats 2";
    // Each piece ends with the weapon number of the next record, the first one being supplied by
    // the command's own 2. With the closing piece that makes 51 records, of which the panel keeps
    // 44.
    for (int i = 0; i < 50; i++)
        records += " 3 5 10 1 0 2";
    serverCommand(records + " 3 5 10 1 0 0");
    EXPECT_EQ(cgStats.topshots.cWeapons, 44);
    EXPECT_STREQ(cgStats.topshots.strWS[0], "Luger         50.0    5/10       1  P3");

    // Shots come before hits here, the reverse of the order in the weapon groups.
    serverCommand("rws 120 30");
    EXPECT_EQ(cgStats.ccWeaponShots, 120);
    EXPECT_EQ(cgStats.ccWeaponHits, 30);
}

TEST_F(StatCommandsTest, PlayerCountersFollowTheStatisticWeaponsInOrder)
{
    std::string text = "WeaponStats";
    int statWeapons = 0;
    // The nth statistic weapon gets n as its kills and 0 for its other two numbers, so a value
    // stored under the wrong weapon is noticed.
    for (int w = 0; w < 64; w++)
        if (BG_ValidStatWeapon(w))
            text += " " + std::to_string(++statWeapons) + " 0 0";
    // suicides, four hit regions, ten objectives (eight are kept)
    text += " 7 1 2 3 4 10";
    for (int k = 0; k < 10; k++)
        text += " " + std::to_string(100 + k) + " " + std::to_string(200 + k);
    serverCommand(text);
    int first = -1;
    for (int w = 0; w < 64 && first < 0; w++)
        if (BG_ValidStatWeapon(w))
            first = w;
    ASSERT_GE(first, 0);
    EXPECT_EQ(cgStats.playerStats.weaponStats[first].kills, 1);
    EXPECT_EQ(cgStats.playerStats.suicides, 7);
    EXPECT_EQ(cgStats.playerStats.hitRegions[3], 4);
    // The count stays at 10 although the player's own list keeps eight: its last entry, index 7,
    // holds 107, while the team list reaches index 9 with 209.
    EXPECT_EQ(cgStats.numOIDtriggers, 10);
    EXPECT_EQ(cgStats.playerStats.objectiveStats[7], 107);
    EXPECT_EQ(cgStats.teamobjectiveStats[9], 209);
}

TEST_F(StatCommandsTest, ADumpWritesTheStatisticsAndScoresWithoutColours)
{
    char dir[] = "/tmp/kvr_stats_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string home = dir;
    host.setRoots("", "", home);
    host.setConfigstring(0, "\\mapname\\kv_depot");
    // Copies the new configstring into the client's game state; without it the client would not
    // know the map name expected in the heading.
    trap_GetGameState(&cgs.gameState);
    cgs.dumpStatsTime = cg.time + 5000;
    // With the dump time still ahead, handling this command opens the file and asks the server for
    // the scores.
    serverCommand("ws 3 1 0 0 0 0 0");
    EXPECT_NE(cgs.dumpStatsFile, 0);
    EXPECT_EQ(host.clientCommands().back(), "scores");
    serverCommand("sc \"^1red line\n\"");
    // The extra argument 1 marks the last score line: it closes the file and clears the pending
    // time, whereas the line before left the dump open.
    serverCommand("sc \"last\n\" 1");
    EXPECT_EQ(cgs.dumpStatsFile, 0);
    EXPECT_EQ(cgs.dumpStatsTime, 0);
    const std::string name = cgStats.dumpStatsFileName;
    // With position 0, rfind can match at the very start alone, so this is a prefix test.
    EXPECT_EQ(name.rfind("stats/", 0), 0u) << name;
    EXPECT_TRUE(printed("^3>>> Stats recorded to: ^7" + name));
    std::ifstream in(home + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    EXPECT_EQ(dump.rfind(">>> Map: kv_depot\n\n", 0), 0u) << dump;
    EXPECT_NE(dump.find("Overall stats for: P3 (1 Round)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("red line\nlast\n\nStats recorded: "), std::string::npos) << dump;
    std::system(("rm -rf '" + home + "'").c_str());
}

} // namespace
} // namespace hudtest
