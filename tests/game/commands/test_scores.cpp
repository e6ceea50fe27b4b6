// Accuracy rankings: the leaders lists behind "topshots", "bottomshots" and
// "stshots", and the ranking of one weapon.
#include "commands_fixture.h"

class Rankings : public CommandsTest
{
  protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        // Alice 25 % with the Luger and the MP-40, Bob 60 % with the MP-40 and
        // 50 % with the Garand, Carl 12.5 % with the Luger and too few MP-40
        // shots, Sam a spectator with perfect numbers
        AddClient(0, TEAM_AXIS, "Alice");
        AddClient(1, TEAM_ALLIES, "Bob");
        AddClient(2, TEAM_AXIS, "Carl");
        AddClient(3, TEAM_SPECTATOR, "Sam");
        Stat(0, WS_LUGER, 20, 5, 1, 2);
        Stat(0, WS_MP40, 40, 10, 2, 1);
        Stat(1, WS_MP40, 50, 30, 5, 0);
        Stat(1, WS_GARAND, 30, 15, 3, 4);
        Stat(2, WS_LUGER, 16, 2, 0, 3);
        Stat(2, WS_MP40, 20, 20, 9, 9);
        Stat(3, WS_MP40, 100, 100, 1, 1);
        Stat(3, WS_LUGER, 100, 100, 1, 1);
    }

    static void Stat(int client, int weapon, unsigned shots, unsigned hits, unsigned kills,
                     unsigned deaths)
    {
        weapon_stat_t& ws = g_clients[client].sess.aWeaponStats[weapon];
        ws.atts = shots;
        ws.hits = hits;
        ws.kills = kills;
        ws.deaths = deaths;
    }
};

TEST_F(Rankings, LeadersLists)
{
    struct Case
    {
        const char* command;
        const char* reply;
    } cases[] = {
        // per weapon: index + 1, client, hits, shots, kills, deaths
        {"topshots", "bstats  2 0 5 20 1 2 4 1 30 50 5 0 21 1 15 30 3 4 0"},
        {"stshots", "wbstats  2 0 5 20 1 2 4 1 30 50 5 0 21 1 15 30 3 4 0"},
        // the worst list needs two players who beat each other: only the Luger has them
        {"bottomshots", "bstatsb  2 2 2 16 0 3 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        ClientSays(0, c.command);
        EXPECT_EQ(LastCommandTo(0), c.reply);
    }
}

TEST_F(Rankings, NobodyQualifiedGivesAnEmptyList)
{
    for (int i = 0; i < 4; i++)
        memset(g_clients[i].sess.aWeaponStats, 0, sizeof(g_clients[i].sess.aWeaponStats));
    ClientSays(0, "topshots");
    EXPECT_EQ(LastCommandTo(0), "bstats  0");
}

TEST_F(Rankings, OneWeapon)
{
    struct Case
    {
        const char* command;
        const char* reply;
    } cases[] = {
        // count, weapon, best (or worst) whole percent; then client, hits, shots, kills, deaths
        {"topshots 3", "astats 2 3 60 1 30 50 5 0 0 10 40 2 1"},
        {"topshots mp40", "astats 2 3 60 1 30 50 5 0 0 10 40 2 1"},
        {"bottomshots MP40", "astatsb 2 3 25 1 30 50 5 0 0 10 40 2 1"},
        {"topshots 20", "astats 1 20 50 1 15 30 3 4"},
        {"bottomshots LUGR", "astatsb 2 1 12 0 5 20 1 2 2 2 16 0 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        ClientSays(0, c.command);
        EXPECT_EQ(LastCommandTo(0), c.reply);
    }
}

static std::string WeaponCodes()
{
    return "print \"^3Available weapon codes:^7\n  KNIF - Knife\n  LUGR - Luger\n  COLT - Colt\n"
           "  MP40 - MP-40\n  TMPS - Thompson\n  STEN - Sten\n  FG42 - FG-42\n  PNZR - Panzer\n"
           "  FLAM - F.Thrower\n  GRND - Grenade\n  MRTR - Mortar\n  DYNA - Dynamite\n"
           "  ARST - Airstrike\n  ARTY - Artillery\n  SRNG - Syringe\n  SMOK - SmokeScrn\n"
           "  STCH - Satchel\n  GRLN - G.Launchr\n  LNMN - Landmine\n  MG42 - MG-42 Gun\n"
           "  GARN - Garand\n  K-43 - K43 Rifle\n\"";
}

TEST_F(Rankings, UnknownWeaponListsTheCodes)
{
    // codes after the syringe are known by number only; the knife by code only
    for (const char* command : {"topshots GARN", "topshots 22", "bottomshots 0", "topshots x"})
    {
        SCOPED_TRACE(command);
        host.serverCommands.clear();
        ClientSays(0, command);
        ASSERT_EQ(CommandsTo(0).size(), 1u);
        EXPECT_EQ(LastCommandTo(0), WeaponCodes());
    }
    ClientSays(0, "topshots KNIF");
    EXPECT_EQ(LastCommandTo(0), "astats 0 0 0");
}

TEST_F(Rankings, QuestionMarkGivesTheHelpOfItsRow)
{
    const char* help = "print \"\n^3bottomshots:^7 Shows WORST player for each weapon. Add "
                       "^3<weapon_ID>^7 to show all stats for a weapon\n\n\"";
    // the dispatcher answers "?" with the row's help
    ClientSays(0, "bottomshots ?");
    EXPECT_EQ(CommandsTo(0), std::vector<std::string>{help});
    // the handler itself adds the codes
    host.serverCommands.clear();
    host.args = {"bottomshots", "?"};
    G_weaponRankings_cmd(&g_entities[0], 5, kfalse);
    EXPECT_EQ(CommandsTo(0), (std::vector<std::string>{help, WeaponCodes()}));
}

TEST_F(Rankings, SortIsConsistent)
{
    // 25 %, 60 %, too few shots, spectator, 25 % again, still connecting
    AddClient(4, TEAM_ALLIES, "Dana");
    Stat(4, WS_MP40, 80, 20, 0, 0);
    AddClient(5, TEAM_AXIS, "Eve");
    g_clients[5].pers.connected = CON_CONNECTING;
    Stat(5, WS_MP40, 50, 50, 0, 0);
    ClientSays(0, "topshots 3");
    int order[6] = {0, 1, 2, 3, 4, 5};
    qsort(order, 6, sizeof(int), SortStats);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[5], 5);
    EXPECT_EQ(order[4], 3);
    EXPECT_EQ(order[3], 2);
    for (int a = 0; a < 6; a++)
        for (int b = 0; b < 6; b++)
            EXPECT_EQ(SortStats(&a, &b), -SortStats(&b, &a)) << a << " " << b;
    EXPECT_EQ(SortStats(&order[1], &order[2]), 0); // Alice and Dana, both 25 %
}

// "imwa": each slot's hits x 100 over its shots, all weapons together, in single
// precision and truncated; 0 for an empty slot
TEST_F(Rankings, IntermissionAccuracies)
{
    // Dana: 50 000 000 of 100 000 000, where hits x 100 no longer fits 32 bits
    AddClient(4, TEAM_AXIS, "Dana");
    Stat(4, WS_MP40, 100000000u, 50000000u, 0, 0);
    ClientSays(0, "imwa");
    std::string expected = "imwa 25 56 61 100 50 ";
    for (int i = 5; i < MAX_CLIENTS; i++)
        expected += "0 ";
    EXPECT_EQ(LastCommandTo(0), expected);
}

// the statistics text read back at the next level: field by field, in the order written;
// a text cut short keeps what came before the cut
TEST_F(Rankings, StatisticsTextIsReadBackFieldByField)
{
    weapon_stat_t& knife = g_clients[4].sess.aWeaponStats[WS_KNIFE];
    AddClient(4, TEAM_AXIS, "Dora");
    char whole[] = "4 2 1 5 7 3 1 0 120 80 10";
    G_parseStats(whole);
    EXPECT_EQ(g_clients[4].sess.rounds, 2);
    EXPECT_EQ(knife.hits, 5u);
    EXPECT_EQ(knife.atts, 7u);
    EXPECT_EQ(knife.kills, 3u);
    EXPECT_EQ(knife.deaths, 1u);
    EXPECT_EQ(knife.headshots, 0u);
    EXPECT_EQ(g_clients[4].sess.damage_given, 120);
    EXPECT_EQ(g_clients[4].sess.damage_received, 80);
    EXPECT_EQ(g_clients[4].sess.team_damage, 10);

    AddClient(4, TEAM_AXIS, "Dora");
    char cut[] = "4 2 1 5 7";
    G_parseStats(cut);
    EXPECT_EQ(knife.hits, 5u);
    EXPECT_EQ(knife.atts, 7u);
    EXPECT_EQ(knife.kills, 0u);

    char outside[] = "64 9 0 1 2 3";
    G_parseStats(outside);
    EXPECT_EQ(g_clients[4].sess.rounds, 2) << "a client number past 63 is ignored";
}

// the half second between two pages of "wstats" counts across the wrap of the level clock
TEST_F(Rankings, WeaponStatisticsPagesKeepTheirHalfSecondAcrossTheClockWrap)
{
    g_entities[0].s.number = 0;
    level.time = 2147483647 - 100;
    ClientSays(0, "wstats 0 vkr1 7");
    EXPECT_EQ(LastCommandTo(0).compare(0, 7, "tws1 7 "), 0) << LastCommandTo(0);
    level.time = -2147483647 - 1 + 100; // 201 ms later
    ClientSays(0, "wstats 0 vkr1 8");
    EXPECT_EQ(LastCommandTo(0).compare(0, 7, "tws1 7 "), 0) << "within 500 ms: nothing";
    level.time += 400; // 601 ms after the first
    ClientSays(0, "wstats 0 vkr1 9");
    EXPECT_EQ(LastCommandTo(0).compare(0, 7, "tws1 9 "), 0) << LastCommandTo(0);
}
