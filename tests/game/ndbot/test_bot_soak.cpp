// The soak of `make soak` for a few seconds of game time, so it keeps working, and the
// verdict it gives, over results whose figures are known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot_soak.h"

namespace
{
// the objective game type, the soak's, admits 36 players
const int kObjectivePlayers = 36;

BotSoakSetup shortSoak(const std::string& writeDir)
{
    BotSoakSetup setup;
    setup.match.modulePath = HALVERN_FILE;
    setup.match.dataDir = KVR_DATA_DIR;
    setup.match.vexabotDir = VEXABOT_DIR;
    setup.match.writeDir = writeDir;
    setup.match.bots = 64;
    setup.settleSeconds = 1;
    setup.seconds = 3;
    // the sanitizer build holds freed memory back for a while: here the bound only
    // catches a runaway; the soak's own bound is for the optimised build
    setup.growthBoundKiB = 512 * 1024;
    return setup;
}

// a passing result of a 64-bot soak for the verdict cases to spoil
BotSoakResult cleanResult()
{
    BotSoakResult result;
    result.started = true;
    result.slots = kObjectivePlayers;
    result.atStart = {kObjectivePlayers, 18, 18};
    result.atEnd = result.atStart;
    result.startKiB = 100000;
    result.endKiB = 100000;
    result.frames = 72000;
    result.gameMsec = 3600 * 1000;
    return result;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
} // namespace

TEST(BotSoakRun, ShortSoakKeepsEveryAdmittedBotAndPasses)
{
    const std::string home = BotMatch_MakeTempDir("kvr_soak_test");
    ASSERT_FALSE(home.empty());
    const BotSoakSetup setup = shortSoak(home);
    const BotSoakResult result = BotSoak_Run(setup);
    BotMatch_RemoveDir(home);

    ASSERT_TRUE(result.started) << result.startError;
    EXPECT_EQ(result.slots, kObjectivePlayers);
    EXPECT_EQ(result.atStart.inGame, kObjectivePlayers);
    EXPECT_EQ(result.atStart.axis, kObjectivePlayers / 2);
    EXPECT_EQ(result.atStart.allies, kObjectivePlayers / 2);
    EXPECT_EQ(result.atEnd.inGame, kObjectivePlayers);
    // 20 frames a second at the host's default rate
    EXPECT_EQ(result.frames, 3 * 20);
    EXPECT_EQ(result.gameMsec, 3000);
    EXPECT_GT(result.startKiB, 0);
    EXPECT_GT(result.endKiB, 0);
    EXPECT_TRUE(BotSoak_Failures(setup, result).empty()) << joined(BotSoak_Failures(setup, result));
}

TEST(BotSoakVerdict, GrowthUpToTheBoundPassesAndOneKiBMoreFails)
{
    EXPECT_TRUE(BotSoak_GrowthWithin(100000, 116384, 16384));
    EXPECT_FALSE(BotSoak_GrowthWithin(100000, 116385, 16384));
    // shrinking is fine; a reading that failed is not
    EXPECT_TRUE(BotSoak_GrowthWithin(100000, 90000, 0));
    EXPECT_FALSE(BotSoak_GrowthWithin(0, 100000, 16384));
    EXPECT_FALSE(BotSoak_GrowthWithin(100000, 0, 16384));
}

TEST(BotSoakVerdict, EachFaultOfARunFailsItWithItsReason)
{
    BotSoakSetup setup;
    setup.match.bots = 64;
    setup.growthBoundKiB = 16384;
    ASSERT_TRUE(BotSoak_Failures(setup, cleanResult()).empty())
        << joined(BotSoak_Failures(setup, cleanResult()));

    struct Case
    {
        const char* what;
        void (*spoil)(BotSoakResult&);
        const char* reason;
    };
    const Case cases[] = {
        {"not started",
         [](BotSoakResult& r)
         {
             r.started = false;
             r.startError = "the map kv_depot did not start";
         },
         "the match did not start: the map kv_depot did not start"},
        {"a bot missing from the start",
         [](BotSoakResult& r)
         {
             r.atStart.inGame = 35;
             r.atEnd.inGame = 35;
         },
         "35 of 36 bots in the game after settling"},
        {"a team empty",
         [](BotSoakResult& r)
         {
             r.atStart.axis = 36;
             r.atStart.allies = 0;
         },
         "a team without bots: 36 axis, 0 allies"},
        {"a bot gone by the end", [](BotSoakResult& r) { r.atEnd.inGame = 35; },
         "35 bots in the game at the end, 36 after settling"},
        {"the level stopped",
         [](BotSoakResult& r)
         {
             r.levelStopped = true;
             r.gameMsec = 90500;
         },
         "the level stopped after 90 s of game time"},
        {"a host fault", [](BotSoakResult& r) { r.hostFaults.push_back("bad entity 9999"); },
         "host fault: bad entity 9999"},
        {"a level error", [](BotSoakResult& r) { r.levelError = "^1G_Error\x07 boom"; },
         "level error: G_Error boom"},
        {"a console fault line",
         [](BotSoakResult& r) { BotMatch_ScanText(r.console, "ok\nVexa-bot: ^1FATAL: x\n"); },
         "console: Vexa-bot: FATAL: x"},
        {"a log fault line", [](BotSoakResult& r) { BotMatch_ScanText(r.log, "1:02 Error y"); },
         "server log: 1:02 Error y"},
        {"memory past the bound", [](BotSoakResult& r) { r.endKiB = 116385; },
         "resident memory went from 100000 KiB to 116385 KiB"},
    };
    for (const Case& c : cases)
    {
        BotSoakResult result = cleanResult();
        c.spoil(result);
        const std::vector<std::string> reasons = BotSoak_Failures(setup, result);
        ASSERT_EQ(reasons.size(), 1u) << c.what << ":\n" << joined(reasons);
        EXPECT_EQ(reasons[0], c.reason) << c.what;
    }
}

TEST(BotSoakVerdict, FaultLinesAreFoundAcrossPiecesAndKeptPlain)
{
    BotMatchFaults faults;
    // output arrives in pieces that split lines anywhere
    for (const char* piece : {"all fine\nan ER", "ROR in\x01 the ^3middle\n", "no fault\n",
                              "a fatal end without newline"})
        BotMatch_CollectFaults(&faults, piece);
    BotMatch_ScanText(faults, "");
    ASSERT_EQ(faults.lines.size(), 2u);
    EXPECT_EQ(faults.lines[0], "an ERROR in the middle");
    EXPECT_EQ(faults.lines[1], "a fatal end without newline");
    EXPECT_EQ(faults.count, 2);

    // a flood keeps its count but only the first lines
    BotMatchFaults flood;
    for (int i = 0; i < 1000; i++)
        BotMatch_CollectFaults(&flood, "error\n");
    EXPECT_EQ(flood.count, 1000);
    EXPECT_LT(flood.lines.size(), 100u);
}
