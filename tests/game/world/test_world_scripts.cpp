// The map script of the stand-in map through the real server module: which file
// is loaded, blocks and events run frame by frame, and parse errors end the level.
#include <regex>

#include "world_level.h"

namespace
{
// The accumulators trace one path: spawn sets 0 to 2, open raises it to 3 after its wait, and done
// then aborts on that 3 before it can set accumulator 2 to 9. TRAIN and OPEN differ in letter case
// from the names they must match, the bot block holds nested braces to be read past, and nobody is
// a name no entity has.
const char* const kScript = R"(// doors and the train
slide
{
	spawn
	{
		accum 0 set 2
	}
	trigger open
	{
		wait 500
		accum 0 inc 1
		trigger self done
		accum 1 set 7
	}
	trigger done
	{
		accum 0 abort_if_equal 3
		accum 2 set 9
	}
}

bot alpha
{
	spawn { wait 5 { nested } }
}

entity TRAIN
{
	spawn
	{
		wait 1000
		trigger slide OPEN
		accum 5 set 1
		trigger nobody here
	}
}
)";

class WorldScripts : public WorldLevelTest
{
  protected:
    // the level time of the first debug line holding `text`, or -1
    int debugTime(const std::string& text) const
    {
        // Parentheses in `text` are escaped, so "(slide)" becomes "\(slide\)" and matches
        // literally instead of opening a group that captures; other regex characters keep their
        // special meaning. Group 1 takes the time, with a minus sign if there is one.
        std::regex line("(-?[0-9]+) : " + std::regex_replace(text, std::regex("[()]"), "\\$&"));
        std::smatch m;
        const std::string& console = server.consoleText();
        // The search stops at the first match and is not anchored at its end, so a later run of
        // the same command is not seen and `text` may be just the start of a line.
        return std::regex_search(console, m, line) ? std::stoi(m[1]) : -1;
    }
};

TEST_F(WorldScripts, GametypeScriptRunsBlocksEventsWaitsTriggersAndAccumulators)
{
    writeFile("maps/kv_movers_gt5.script", kScript);
    // This plain script would leave 99 in accumulator 0, so the 2 expected below also proves that
    // the gametype file was the one run.
    writeFile("maps/kv_movers.script", "slide { spawn {\naccum 0 set 99\n} }\n");
    // debugTime() reads the lines this cvar turns on, and the spawn events log theirs while the
    // level starts, so it has to be set before start().
    server.cvars().set("g_scriptDebug", "1", HOST_SET_MODULE);
    start();
    EXPECT_TRUE(printed("Loading map script: maps/kv_movers_gt5.script\n"));

    gentity_t* slide = named("slide");
    gentity_t* train = named("train");
    ASSERT_NE(slide, nullptr);
    ASSERT_NE(train, nullptr);
    // The three are spawn, trigger open and trigger done; both triggers count as events of their
    // own because their parameters differ.
    EXPECT_EQ(slide->numScriptEvents, 3);
    EXPECT_EQ(train->numScriptEvents, 1) << "the block name matches whatever its letter case";
    EXPECT_EQ(slide->scriptAccumBuffer[0], 2);

    // The train's first command is logged as its spawn event runs, which makes its time the zero
    // point for all the times below.
    int spawned = debugTime("(train) GScript command: wait 1000");
    ASSERT_GE(spawned, 0) << server.consoleText();
    runUntil(spawned + 2000);

    // Each wait takes 50 more than its length here: the train's 1000 ends at 1050, and the slide's
    // 500 then ends 550 later, at 1600.
    EXPECT_EQ(debugTime("(slide) GScript event: trigger OPEN"), spawned + 1050);
    EXPECT_EQ(debugTime("(slide) GScript command: wait 500"), spawned + 1050);
    EXPECT_EQ(debugTime("(slide) GScript command: accum 0 inc 1"), spawned + 1600);
    EXPECT_EQ(debugTime("(slide) GScript event: trigger done"), spawned + 1600);
    EXPECT_EQ(debugTime("(slide) GScript command: accum 0 abort_if_equal 3"), spawned + 1600);
    EXPECT_EQ(debugTime("(slide) GScript command: accum 2 set 9"), -1) << "aborted before it";
    // Here open triggers its own entity. The done handler starts and aborts within the same frame,
    // and open must then go on with its next command at that same time, 1600, instead of being
    // lost with the handler that replaced it.
    EXPECT_EQ(debugTime("(slide) GScript command: accum 1 set 7"), spawned + 1600)
        << "the handler that finished at once left the waiting one running";
    EXPECT_TRUE(printed("G_Scripting: trigger has unknown name: nobody\n"));

    // 2 from the spawn event plus 1 from open.
    EXPECT_EQ(slide->scriptAccumBuffer[0], 3);
    EXPECT_EQ(slide->scriptAccumBuffer[1], 7);
    EXPECT_EQ(slide->scriptAccumBuffer[2], 0);
    // This command stands after the train's trigger of the slide, so it shows that the train's own
    // event went on afterwards.
    EXPECT_EQ(train->scriptAccumBuffer[5], 1);
    // No event is left running: open reached its end, and the aborted done did not stay behind as
    // the current one.
    EXPECT_EQ(slide->scriptStatus.scriptEventIndex, -1);
}

// waits at the ends of the int range: the longest never ends within a level, the most
// negative ends on the next frame like "wait 0"; none overflows the level time
TEST_F(WorldScripts, WaitsAtTheEndsOfTheIntRangeNeitherOverflowNorEndEarly)
{
    // `ends` tells whether the wait is over within the 2000 the level is run. The last row draws
    // from 2^32 values and a frame covers 50 of them, which gives the chance of 4294967296 / 50 =
    // 85899345 to one.
    const struct
    {
        const char* wait;
        bool ends;
    } cases[] = {
        {"2147483647", false},
        {"random 2147483647 2147483647", false},
        {"random 2147483000 99999999999", false},
        {"-2147483648", true},
        {"random -2147483648 -2147483648", true},
        {"random -2147483648 2147483647", false}, // min passed: a 1 in 85899345 chance a frame
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wait);
        // The wait stands before the accumulator command in the same event, so accumulator 0 can
        // turn 1 only once the wait has ended.
        writeFile("maps/kv_movers.script", std::string("slide\n{\n\tspawn\n\t{\n\t\twait ") +
                                               c.wait + "\n\t\taccum 0 set 1\n\t}\n}\n");
        start();
        gentity_t* slide = named("slide");
        ASSERT_NE(slide, nullptr);
        // Counted from the current level time, so each row gets the same span whatever time its
        // level started at.
        runUntil(server.levelTime() + 2000);
        EXPECT_EQ(slide->scriptAccumBuffer[0], c.ends ? 1 : 0);
        server.shutdownLevel();
    }
    // The loop shuts down the level of its last row, so one is started again and the test ends
    // with a level running.
    start();
}

TEST_F(WorldScripts, PlainScriptServesWhenThereIsNoGametypeOne)
{
    writeFile("maps/kv_movers.script", "slide { spawn {\naccum 0 set 99\n} }\n");
    start();
    EXPECT_TRUE(printed("Loading map script: maps/kv_movers.script\n"));
    // Only the plain file is written here, and 99 can come only from its spawn event.
    EXPECT_EQ(named("slide")->scriptAccumBuffer[0], 99);
}

TEST_F(WorldScripts, ScriptFolderCvarIsUsedOnlyAsACleanRelativePath)
{
    // The same map script lies in both folders with a different number, so accumulator 0 tells
    // which was loaded: 1 for scripts/, 2 for maps/.
    writeFile("scripts/kv_movers_gt5.script", "slide { spawn {\naccum 0 set 1\n} }\n");
    writeFile("maps/kv_movers_gt5.script", "slide { spawn {\naccum 0 set 2\n} }\n");
    const char* const warning =
        "Invalid g_mapScriptDirectory; using maps/. Use a relative game-directory path.\n";
    // Trailing slashes are dropped, but a folder of slashes alone is refused, as are a leading
    // slash, "..", a colon and a backslash. The empty value and "nowhere" fall back to maps/
    // without a warning: the first names no folder, the second is a valid path that holds no
    // script.
    struct Row
    {
        const char* folder;
        int accum;
        bool warned;
    } rows[] = {
        {"scripts//", 1, false}, {"", 2, false},         {"/scripts", 2, true},
        {"../scripts", 2, true}, {"c:scripts", 2, true}, {"scripts\\x", 2, true},
        {"///", 2, true},        {"nowhere", 2, false},
    };
    for (const Row& row : rows)
    {
        server.cvars().set("g_mapScriptDirectory", row.folder, HOST_SET_MODULE);
        // The console text keeps growing over the rows, so only what is added after this point is
        // searched; otherwise the warning of the third row would count for all the later ones.
        size_t before = server.consoleText().size();
        start();
        std::string said = server.consoleText().substr(before);
        EXPECT_EQ(named("slide")->scriptAccumBuffer[0], row.accum) << row.folder;
        EXPECT_EQ(said.find(warning) != std::string::npos, row.warned) << row.folder;
    }
}

TEST_F(WorldScripts, ScriptNameFromTheCvarIsHeldToTheFolderRuleAndCleared)
{
    writeFile("maps/kv_movers_gt5.script", "slide { spawn {\naccum 0 set 2\n} }\n");
    writeFile("maps/other_gt5.script", "slide { spawn {\naccum 0 set 3\n} }\n");
    // "../secret" taken from maps/ would lead to this file and give 4. Because the file exists,
    // the 2 expected below shows that the name was refused and not merely that nothing was found.
    writeFile("secret_gt5.script", "slide { spawn {\naccum 0 set 4\n} }\n");

    server.cvars().set("g_scriptName", "other", HOST_SET_MODULE);
    start();
    EXPECT_EQ(named("slide")->scriptAccumBuffer[0], 3);
    // The name is used up by the start that reads it, so it does not carry over to the next one.
    EXPECT_EQ(server.cvars().string("g_scriptName"), "");

    server.cvars().set("g_scriptName", "../secret", HOST_SET_MODULE);
    start();
    EXPECT_EQ(named("slide")->scriptAccumBuffer[0], 2);
    EXPECT_TRUE(printed("Invalid g_scriptName \"../secret\"; using the map's own script.\n"));
    // A refused name is cleared as well, so it is not tried again at the next start.
    EXPECT_EQ(server.cvars().string("g_scriptName"), "");
}

// A map script's entityscriptname picks the script of the restarts of its own map; the next
// map plays its own script, whichever map the name was set on. A name the operator set is
// still taken at the next map.
TEST_F(WorldScripts, ScriptNameFromTheMapScriptHoldsForItsRestartsOnly)
{
    // The second map is built from the same text, so it has a "slide" too and its accumulator can
    // be compared directly.
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_next", kMoverMap));
    writeFile("maps/kv_movers_gt5.script",
              "slide { spawn {\naccum 0 set 2\nentityscriptname other\n} }\n");
    writeFile("maps/other_gt5.script", "slide { spawn {\naccum 0 set 3\n} }\n");
    writeFile("maps/kv_next_gt5.script", "slide { spawn {\naccum 0 set 5\n} }\n");

    start();
    EXPECT_EQ(named("slide")->scriptAccumBuffer[0], 2);
    // The spawn event has already run, so its entityscriptname has written the cvar although this
    // level itself plays the map's own script.
    EXPECT_EQ(server.cvars().string("g_scriptName"), "other");
    server.executeCommand("map_restart 0");
    EXPECT_EQ(named("slide")->scriptAccumBuffer[0], 3) << "the restart plays the named script";

    // A new start plays the map's own script again, which sets the name anew; the change to
    // kv_next therefore happens with a name still pending.
    start();
    EXPECT_EQ(server.cvars().string("g_scriptName"), "other");
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_next"));
    EXPECT_EQ(named("slide")->scriptAccumBuffer[0], 5) << "the next map plays its own script";
    EXPECT_EQ(server.cvars().string("g_scriptName"), "");

    // The same value as before, but now set from outside the script, and this time it must survive
    // the change of map: 3 instead of the 2 of the map's own script.
    server.cvars().set("g_scriptName", "other", HOST_SET_MODULE);
    start();
    EXPECT_EQ(named("slide")->scriptAccumBuffer[0], 3) << "the operator's name is taken";
}

TEST_F(WorldScripts, ParseErrorEndsTheLevelWithItsLine)
{
    writeFile("maps/kv_movers_gt5.script", "slide\n{\n\tspawn\n\t{\n\t\tbogus 1\n\t}\n}\n");
    // The start itself fails, and the message is then read from the level error and not from the
    // console.
    EXPECT_FALSE(server.startMap("kv_movers"));
    // The number counts the line ends passed before the word: "bogus" stands on the fifth line of
    // the text, so 4 is reported.
    EXPECT_EQ(server.levelError(),
              "G_Script_ScriptParse(), Error (line 4): unknown action: bogus.\n");

    // a fixed script starts the level again
    writeFile("maps/kv_movers_gt5.script", "slide\n{\n\tspawn\n\t{\n\t\twait 1\n\t}\n}\n");
    start();
}

// The tokenizer cuts a quoted token at 1024 characters and reads a longer word as no
// token at all: compiling stops at that line instead of reading on from a wrong place.
TEST_F(WorldScripts, ATokenOf1024CharactersOrMoreEndsTheLevelWithItsLine)
{
    // 1023 is the longest word still accepted and 1024 the first refused; 1100 lies well past the
    // limit.
    const std::string word1023(1023, 'w'), word1024(1024, 'w'), word1100(1100, 'w');
    // Closes the event and then the entity block, so the long token is the only thing wrong in
    // each row.
    const std::string rest = "\n\t}\n}\n";
    // The rows put the long token at each place where the compiler reads one, including the block
    // of an entity other than the slide, which must be checked all the same.
    struct Row
    {
        const char* where;
        std::string script;
        int line; // lines passed before the token
    } rows[] = {
        {"block name", word1024 + "\n{\n}\nslide\n{\n\tspawn\n\t{\n\t\twait 1" + rest, 0},
        {"event parameter", "slide\n{\n\ttrigger " + word1100 + "\n\t{\n\t\twait 1" + rest, 2},
        {"action parameter", "slide\n{\n\tspawn\n\t{\n\t\taccum 0 set " + word1024 + rest, 4},
        {"another entity's block",
         "other\n{\n\tspawn\n\t{\n\t\tprint " + word1100 + rest +
             "slide\n{\n\tspawn\n\t{\n\t\twait 1" + rest,
         4},
        {"quoted", "slide\n{\n\tspawn\n\t{\n\t\tprint \"" + word1100 + "\"" + rest, 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.where);
        writeFile("maps/kv_movers_gt5.script", row.script.c_str());
        EXPECT_FALSE(server.startMap("kv_movers"));
        EXPECT_EQ(server.levelError(), "G_Script_ScriptParse(), Error (line " +
                                           std::to_string(row.line) +
                                           "): token of 1024 characters or more.\n");
    }
    // one character shorter is still a word
    writeFile(
        "maps/kv_movers_gt5.script",
        ("slide\n{\n\tspawn\n\t{\n\t\tprint " + word1023 + "\n\t\taccum 0 set 2" + rest).c_str());
    start();
    // The command after the 1023-character word has run, so reading went on at the right place.
    EXPECT_EQ(named("slide")->scriptAccumBuffer[0], 2);
}
} // namespace
