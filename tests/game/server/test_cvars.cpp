// The server cvar table: registration, start-up checks and per-frame changes.
#include "server_fixture.h"

namespace
{

// Checks the server's cvars against expected rows, then the corrections made to their values. A
// value set before StartLevel goes through the start-up checks; one set after it is noticed by the
// next RunFrames, so the order of these calls decides which path a test covers. Tests that start
// several levels call host.Reset() between them to drop what the last start wrote. Results are
// read back from the fake host as cvar values, printed text, configuration strings and queued
// commands.
struct CvarRow
{
    const char* name;
    const char* defaultValue;
    int flags;
    bool mirrored;
};

const CvarRow kRows[] = {
#include "cvar_rows.inc"
};

TEST_F(ServerTest, EveryRowIsRegisteredInTableOrder)
{
    StartLevel();
    constexpr size_t rows = sizeof(kRows) / sizeof(kRows[0]);
    // A row gained or lost in the included list stops the build here, before the offsets from rows
    // below could point at the wrong registration.
    static_assert(rows == 164, "one expectation per table row");
    // then the map script load's two, the scanner switch and the six cvars of the Lua host
    ASSERT_EQ(host.registrations.size(), rows + 7);
    for (size_t i = 0; i < rows; i++)
    {
        // The host keeps registrations in the order of the calls, so a row moved within the table
        // fails here even if its contents are unchanged.
        const Registration& r = host.registrations[i];
        EXPECT_EQ(r.name, kRows[i].name) << i;
        EXPECT_EQ(r.defaultValue, kRows[i].defaultValue) << kRows[i].name;
        EXPECT_EQ(r.flags, kRows[i].flags) << kRows[i].name;
        EXPECT_EQ(r.mirrored, kRows[i].mirrored) << kRows[i].name;
    }
    const Registration& scriptDebug = host.registrations[rows];
    EXPECT_EQ(scriptDebug.name, "g_scriptDebug");
    EXPECT_EQ(scriptDebug.defaultValue, "0");
    EXPECT_EQ(scriptDebug.flags, 0);
    const Registration& mapname = host.registrations[rows + 1];
    EXPECT_EQ(mapname.name, "mapname");
    EXPECT_EQ(mapname.flags, CVAR_SERVERINFO | CVAR_ROM);
    const Registration& scanner = host.registrations[rows + 2];
    EXPECT_EQ(scanner.name, "vkr_scannerRecipientPackets");
    EXPECT_EQ(scanner.defaultValue, "1");
    EXPECT_EQ(scanner.flags, CVAR_SERVERINFO | CVAR_LATCH);
    EXPECT_EQ(host.registrations[rows + 3].name, "lua_modules");
    EXPECT_EQ(host.registrations[rows + 3].flags, CVAR_ARCHIVE);
    EXPECT_EQ(host.registrations[rows + 4].name, "korvadmin_password");
    EXPECT_EQ(host.registrations[rows + 5].name, "g_korvadminTrustGuid");
    EXPECT_EQ(host.registrations[rows + 6].name, "lua_callbackMsec");
    EXPECT_EQ(host.registrations[rows + 6].defaultValue, "50");
    EXPECT_EQ(host.registrations[rows + 6].flags, CVAR_ARCHIVE);
}

TEST_F(ServerTest, TableRowsCarryTheirAnnounceAndResetMarks)
{
    ASSERT_EQ(gameCvarTableSize, 164);
    int announced = 0, reset = 0;
    for (int i = 0; i < gameCvarTableSize; i++)
    {
        announced += gameCvarTable[i].trackChange ? 1 : 0;
        reset += gameCvarTable[i].fConfigReset ? 1 : 0;
        EXPECT_FALSE(gameCvarTable[i].teamShader);
    }
    // Just the sums are compared. A row meant to gain or lose a mark needs the number here changed
    // with it.
    EXPECT_EQ(announced, 30);
    EXPECT_EQ(reset, 29);
}

TEST_F(ServerTest, OutOfRangeGametypeFallsBackToLastManStanding)
{
    // 3 is refused and 5 takes its place in both g_gametype and sv_gametype, so the two agree
    // after the start.
    host.SetCvar("g_gametype", "3");
    StartLevel();
    EXPECT_TRUE(host.Printed("g_gametype 3 is out of range, defaulting to GT_KORV_LMS(5)\n"));
    EXPECT_EQ(g_gametype.integer, 5);
    EXPECT_EQ(host.Cvar("sv_gametype"), "5");
}

TEST_F(ServerTest, GametypeCannotChangeAtRunTime)
{
    // sv_gametype holds the type already in force. It differs from the wanted 5, so the change is
    // refused and g_gametype returns to 2.
    host.SetCvar("sv_gametype", "2");
    host.SetCvar("g_gametype", "5");
    StartLevel();
    EXPECT_TRUE(host.Printed("g_gametype can not be changed at runtime\n"));
    EXPECT_EQ(g_gametype.integer, 2);
}

TEST_F(ServerTest, ClientLimitFollowsTheGametype)
{
    host.SetCvar("sv_maxclients", "32");
    StartLevel();
    EXPECT_EQ(host.Cvar("sv_maxclients"), "20");
    EXPECT_EQ(level.maxclients, 20);

    // Starts over so that the 20 written by the first start does not carry into the second; 32 has
    // to be asked for again.
    host.Reset();
    host.SetCvar("sv_maxclients", "32");
    host.SetCvar("g_gametype", "2");
    StartLevel();
    EXPECT_EQ(host.Cvar("sv_maxclients"), "32");
    EXPECT_EQ(host.Cvar("g_redlimbotime"), "30000");
}

TEST_F(ServerTest, BodyCountShortensLimboTimes)
{
    host.SetCvar("g_gametype", "7");
    StartLevel();
    EXPECT_EQ(host.Cvar("g_redlimbotime"), "5000");
    EXPECT_EQ(host.Cvar("g_bluelimbotime"), "5000");
}

// the game type's reinforcement times replace an operator's, and the console says so
TEST_F(ServerTest, OverriddenLimboTimesAreTold)
{
    struct Case
    {
        const char* gametype;
        const char* red;
        const char* blue;
        const char* limbo;
        // True when at least one of the two times differs from the one the game type sets.
        bool told;
    };
    for (const Case& c :
         {Case{"2", "5000", "5000", "30000", true}, Case{"2", "30000", "20000", "30000", true},
          Case{"2", "30000", "30000", "30000", false}, Case{"7", "30000", "30000", "5000", true},
          Case{"7", "5000", "5000", "5000", false}})
    {
        host.Reset();
        host.SetCvar("g_gametype", c.gametype);
        host.SetCvar("g_redlimbotime", c.red);
        host.SetCvar("g_bluelimbotime", c.blue);
        StartLevel();
        EXPECT_EQ(host.Cvar("g_redlimbotime"), c.limbo) << c.gametype << " " << c.red;
        EXPECT_EQ(host.Cvar("g_bluelimbotime"), c.limbo) << c.gametype << " " << c.blue;
        // The message names both old values even if just one was wrong: 30000 and 20000 under type
        // 2 are both listed as replaced by 30000.
        std::string told = std::string("g_redlimbotime ") + c.red + " and g_bluelimbotime " +
                           c.blue + " replaced by " + c.limbo +
                           ": the game type sets the reinforcement time\n";
        // Comparing with told also checks the silent cases, where both times were right already
        // and nothing may be printed.
        EXPECT_EQ(host.Printed(told), c.told) << host.printed;
    }
}

TEST_F(ServerTest, PmoveMsecIsClamped)
{
    // One step outside each end, then the ends themselves: 7 rises to 8 and 34 falls to 33, while
    // 8 and 33 stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"7", "8"}, {"34", "33"}, {"8", "8"}, {"33", "33"}};
    for (const auto& c : cases)
    {
        host.Reset();
        host.SetCvar("pmove_msec", c.first);
        StartLevel();
        EXPECT_EQ(host.Cvar("pmove_msec"), c.second) << c.first;
    }
}

TEST_F(ServerTest, WarmupChangeRestartsTheCountdown)
{
    StartLevel();
    // 20 seconds give 21000 ms, one second more than asked. 5 seconds give 11000 and not 6000, the
    // same as 10 would by that rule, so a short warmup is held to a floor.
    for (auto [warmup, countdown] : {std::pair{5, 11000}, std::pair{20, 21000}})
    {
        host.SetCvar("g_warmup", std::to_string(warmup));
        RunFrames(1);
        // The countdown is published as the level time at which it ends, not as a duration, so it
        // is measured from the frame that saw the change.
        EXPECT_EQ(level.warmupTime, level.time + countdown);
        EXPECT_EQ(host.Configstring(CS_WARMUP), std::to_string(level.time + countdown));
    }
}

TEST_F(ServerTest, AnnouncedChangesReachEveryClientUnlessLatched)
{
    StartLevel();
    // Start-up sends commands of its own; clearing them leaves just those caused by the two
    // changes below.
    host.serverCommands.clear();
    host.SetCvar("vkr_version", "1.0.5");
    host.SetCvar("g_leanmode", "0");
    RunFrames(1);
    ASSERT_EQ(host.serverCommands.size(), 1u) << host.serverCommands[1].second;
    // Client number -1 addresses everyone. The change of g_leanmode in the same frame adds no
    // command, as the size of 1 shows.
    EXPECT_EQ(host.serverCommands[0].first, -1);
    EXPECT_EQ(host.serverCommands[0].second,
              "print \"Server:[lof] vkr_version [lon]changed to[lof] 1.0.5\n\"");
}

TEST_F(ServerTest, PasswordNoneCountsAsNoPassword)
{
    host.SetCvar("g_password", "None");
    StartLevel();
    RunFrames(1);
    EXPECT_EQ(host.Cvar("g_needpass"), "0");
    host.SetCvar("g_password", "secret");
    RunFrames(1);
    EXPECT_EQ(host.Cvar("g_needpass"), "1");
}

TEST_F(ServerTest, OfficialModeNeedsAnOfficialMap)
{
    host.SetCvar("sv_official", "0");
    StartLevel();
    // Set after the start so that the per-frame check finds it: testmap is not an official map,
    // and the value falls back to 0 in that same frame.
    host.SetCvar("sv_official", "1");
    RunFrames(1);
    EXPECT_TRUE(host.Printed("Map 'testmap' isn't an official map, resetting sv_official to 0\n"));
    EXPECT_EQ(host.Cvar("sv_official"), "0");
}

TEST_F(ServerTest, FriendlyFireFollowsTheOfficialMode)
{
    host.SetCvar("sv_official", "0");
    StartLevel();
    RunFrames(1);
    EXPECT_EQ(host.Cvar("g_friendlyfire"), "0");
}

TEST_F(ServerTest, ChargeTimeModifierScalesOneTeam)
{
    StartLevel();
    // 45000 is the default, so the detour through 40000 is needed: without it the later set would
    // be no change, and nothing would make the frame apply the new modifier.
    host.SetCvar("g_medicChargeTime", "40000");
    RunFrames(1);
    level.medicChargeTimeModifier[0] = 0.5f;
    host.SetCvar("g_medicChargeTime", "45000");
    RunFrames(1);
    // Index 0 gets 45000 * 0.5 = 22500; index 1 has no modifier set here and keeps the full 45000.
    // The configuration string must carry the scaled numbers too.
    EXPECT_EQ(level.medicChargeTime[0], 22500);
    EXPECT_EQ(level.medicChargeTime[1], 45000);
    EXPECT_NE(host.Configstring(CS_CHARGETIMES).find("\\axs_mdc\\22500\\ald_mdc\\45000"),
              std::string::npos);
}

TEST_F(ServerTest, WipePutsResetRowsBackToTheirDefaults)
{
    StartLevel();
    // This row carries the reset mark and g_warmup does not, so the wipe restores the first to
    // 45000 and leaves the second at 99.
    host.SetCvar("g_medicChargeTime", "1");
    host.SetCvar("g_warmup", "99");
    G_wipeCvars();
    EXPECT_EQ(host.Cvar("g_medicChargeTime"), "45000");
    EXPECT_EQ(host.Cvar("g_warmup"), "99");
    EXPECT_TRUE(host.Printed("set g_medicChargeTime 45000\n"));
}

TEST_F(ServerTest, LatchedGametypeTheMapCannotRunRestartsOnce)
{
    host.SetCvar("gamestate", "0");
    host.SetEntityText("{ \"classname\" \"worldspawn\" \"spawnflags\" \"8\" }");
    StartLevel();
    // Both lists are emptied after the start, so the exact counts below cover just what the
    // latched game type causes.
    host.consoleCommands.clear();
    host.serverCommands.clear();

    host.LatchCvar("g_gametype", "2");
    RunFrames(1);
    ASSERT_EQ(host.consoleCommands.size(), 1u);
    EXPECT_EQ(host.consoleCommands[0], "wait 2 ; g_gametype 2 ; map_restart 10 0\n");
    ASSERT_EQ(host.serverCommands.size(), 1u);
    EXPECT_EQ(host.serverCommands[0].second,
              "print \"Invalid gametype was specified, Restarting\n\"");

    // The command list is not cleared in between, so a total still at 1 means that the second
    // latched type queued nothing.
    host.LatchCvar("g_gametype", "7");
    RunFrames(1);
    EXPECT_EQ(host.consoleCommands.size(), 1u) << "at most once per level";
}

TEST_F(ServerTest, SinglePlayerTestIgnoresNegativeGametypes)
{
    StartLevel();
    // The integer is written directly and no frame runs, so the range check of the start cannot
    // replace these values before they are tested.
    g_gametype.integer = 1;
    EXPECT_TRUE(G_IsSinglePlayerGame());
    g_gametype.integer = -1;
    EXPECT_FALSE(G_IsSinglePlayerGame());
    g_gametype.integer = 5;
    EXPECT_FALSE(G_IsSinglePlayerGame());
}

} // namespace
