// What the stand-in's console shows of printed text, and the summary of a dedicated run
// gathered from it.
#include <gtest/gtest.h>

#include "host_console_text.h"
#include "host_match_summary.h"

namespace
{

TEST(HostConsoleText, ColourCodesAndMarkersAreNotShown)
{
    struct Case
    {
        const char* printed;
        const char* shown;
    } cases[] = {
        {"[skipnotify]LocalPlayer entered the game\n", "LocalPlayer entered the game\n"},
        {"[cgnotify]^3>>> Stats recorded\n", ">>> Stats recorded\n"},
        {"[skipnotify]\nDamage Given: 0\n", "\nDamage Given: 0\n"},
        {"^1red^7 and [lon]Specops[lof] won\n", "red and Specops won\n"},
        // a marker inside the text or a caret before a blank or another caret stays
        {"say [skipnotify] is a word\n", "say [skipnotify] is a word\n"},
        {"a ^^ b ^ c\n", "a ^^ b ^ c\n"},
        {"Weapon  Acrcy\n------\nMP-40 :  0\n", "Weapon  Acrcy\n------\nMP-40 :  0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostConsoleShown(c.printed), c.shown) << c.printed;
}

TEST(HostMatchSummary, LevelsRoundsBestPlayersAndFaults)
{
    HostMatchSummary summary;
    int winner = -1; // the map winner the server holds
    summary.setWinnerReader([](void* ctx) { return *static_cast<int*>(ctx); }, &winner);
    // lines as the console shows them, some in pieces
    summary.feed("------ level kv_depot: 25 entities, 33 brushes, 1 inline models ------\n");
    summary.feed("Kill: 14 13 9: Vex killed Ada by MOD_MP40 (ak47)\nKill: 19 14 9: Bo");
    summary.feed("b killed Vex by MOD_MP40 (m590)\n");
    summary.feed("Kill: 19 13 9: Bob killed Ada by MOD_MP40 (m590)\n");
    summary.feed("Kill: 1022 19 34: <world> killed Bob by MOD_FALLING\n");
    summary.feed("Kill: 13 13 37: Ada killed Ada by MOD_SUICIDE\n");
    winner = 0;
    summary.feed("Exit: Specops eliminated.\nred:2  blue:-1\nscore: 2  ping: 0  client: 19 Bob\n");
    summary.feed("==== ShutdownGame ====\n");
    winner = -1;
    summary.feed("------ level kv_depot: 25 entities, 33 brushes, 1 inline models ------\n");
    summary.feed("Exit: Timelimit hit.\nred:0  blue:1\n");
    summary.feed("Kill: 99 13 9: bad numbers\nKill: nonsense\n");
    EXPECT_EQ(summary.report({"trap_Trace: bad entity 3000"}),
              "---- match summary ----\n"
              "levels: 2 (kv_depot, kv_depot)\n"
              "rounds finished: 2\n"
              "  1. kv_depot: Specops eliminated. Terrorists won (scores: Terrorists 2, "
              "Specops -1)\n"
              "  2. kv_depot: Timelimit hit. No winner (scores: Terrorists 0, Specops 1)\n"
              "best players (kills/deaths): Bob 2/1, Vex 1/1\n"
              "faults: 1\n"
              "  trap_Trace: bad entity 3000\n");
    EXPECT_EQ(HostMatchSummary().report({}), "---- match summary ----\n"
                                             "levels: 0\n"
                                             "rounds finished: 0\n"
                                             "best players (kills/deaths): none\n"
                                             "faults: 0\n");
}

// A server that is not dedicated shows no log records on its console: they come from the
// server log, each after its level time.
TEST(HostMatchSummary, ServerLogRecordsCountAsTheConsoleLines)
{
    HostMatchSummary summary;
    summary.feed("------ level obj_yard: 15 entities, 15 brushes, 2 inline models ------\n");
    summary.feedLog("0:33 Kill: 18 17 9: Wenche killed Ivar by MOD_MP40 (ak47)\n0:37 Kill: 15 ");
    summary.feedLog("18 9: Magnus killed Wenche by MOD_MP40 (mp5sd)\n");
    summary.feedLog("1:02 Exit: Korv EndRound.\n1:02 red:1  blue:-1\n");
    summary.feedLog("Kill: 15 17 9: Magnus killed Ivar without a time\n");
    EXPECT_EQ(summary.report({}), "---- match summary ----\n"
                                  "levels: 1 (obj_yard)\n"
                                  "rounds finished: 1\n"
                                  "  1. obj_yard: Korv EndRound. No winner (scores: Terrorists 1, "
                                  "Specops -1)\n"
                                  "best players (kills/deaths): Magnus 1/0, Wenche 1/1\n"
                                  "faults: 0\n");
}

// The winner is the one the players' debriefing shows: the map winner the server holds when
// the round's level shuts down (the map script may name it after the exit line), not the
// team scores, which can point the other way.
TEST(HostMatchSummary, ARoundsWinnerIsTheServersMapWinnerUntilItsLevelShutsDown)
{
    HostMatchSummary summary;
    int winner = -1;
    summary.setWinnerReader([](void* ctx) { return *static_cast<int*>(ctx); }, &winner);
    summary.feed("------ level obj_yard: 15 entities, 15 brushes, 2 inline models ------\n");
    summary.feedLog("1:02 Exit: Korv EndRound.\n1:02 red:1  blue:-1\n");
    winner = 1; // set by the map script's round-end event
    summary.feed("==== ShutdownGame ====\n");
    winner = -1; // the next round starts without one
    summary.feed("InitGame: \\mapname\\obj_yard\n");
    winner = 0;
    summary.feedLog("2:10 Exit: Korv EndRound.\n2:10 red:2  blue:0\n");
    summary.feed("==== ShutdownGame ====\n");
    winner = 1;
    summary.feed("some later line\n");
    EXPECT_EQ(summary.report({}),
              "---- match summary ----\n"
              "levels: 1 (obj_yard)\n"
              "rounds finished: 2\n"
              "  1. obj_yard: Korv EndRound. Specops won (scores: Terrorists 1, "
              "Specops -1)\n"
              "  2. obj_yard: Korv EndRound. Terrorists won (scores: Terrorists "
              "2, Specops 0)\n"
              "best players (kills/deaths): none\n"
              "faults: 0\n");
}

} // namespace
