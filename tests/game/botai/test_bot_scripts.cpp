// Bot characters of the map script: parsing at level start with its fatal errors, binding by
// script name and conditions, events running their actions across thinks, and the script log.
#include <string>

#include "bot_script_level.h"

namespace
{

const char* const kSentryScript = R"(world
{
	spawn
	{
		wait 50
	}
}

BOT sentry01 /team axis
{
	spawn
	{
		logging on
		wait 1000
		accum 3 abort_if_equal 0
		print never printed
	}
	trigger quick
	{
		accum 0 inc 1
	}
	trigger slow
	{
		wait 500
	}
	pain 50
	{
		accum 1 set 7
	}
}
)";

// The actions of all four events lie in one shared item list, and an event holds only a start
// index and a count. Spawn takes items 0 to 3 and "quick" item 4, so "slow" starts at 5. The world
// entry also has a spawn event, but it adds nothing here.
TEST_F(BotScriptTest, BotEntriesAreParsedAtLevelStartAndOtherEntriesSkipped)
{
    StartWithScript(kSentryScript);
    ASSERT_EQ(numScriptCharacters, 1);
    const bot_script_global_data_t& sentry = botCharacterScriptData[0];
    EXPECT_STREQ(sentry.name, "sentry01");
    EXPECT_STREQ(sentry.params, "/team axis");
    EXPECT_EQ(sentry.lineNum, 9);
    ASSERT_EQ(sentry.data->numEvents, 4);
    const bot_script_event_t& spawn = sentry.data->events[0];
    EXPECT_EQ(spawn.stack.numItems, 4);
    EXPECT_EQ(spawn.lineNum, 11);
    EXPECT_STREQ(sentry.data->items[3].params, "never printed");
    EXPECT_EQ(sentry.data->items[3].lineNum, 16);
    EXPECT_STREQ(sentry.data->events[1].params, "quick");
    EXPECT_EQ(sentry.data->events[2].stack.startIndex, 5);
    EXPECT_STREQ(sentry.data->events[3].params, "50");
}

// A bot whose name matches no character is left with null script data, which is not an error.
TEST_F(BotScriptTest, AMapScriptWithoutBotEntriesLeavesNoCharactersAndBindsNothing)
{
    StartWithScript("world\n{\n\tspawn\n\t{\n\t}\n}\n");
    EXPECT_EQ(numScriptCharacters, 0);
    bot_state_t& bs = ScriptedBot(1, "sentry01");
    Spawn(1);
    EXPECT_EQ(bs.script.data, nullptr);
}

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; i++)
        out += text;
    return out;
}

// A script that must fail and the whole text of its fatal error, line number included.
struct MalformedScript
{
    const char* what;
    std::string script;
    const char* fatal;
};

TEST_F(BotScriptTest, MalformedBotEntriesEndTheLevelWithTheirExactText)
{
    const std::string longText(500, 'x');
    const MalformedScript rows[] = {
        {"no name", "BOT\n{\n}\n",
         "Bot_ScriptParse(), Error (line 2): name expected, end of line found.\n"},
        {"brace for a name", "BOT {\n}\n",
         "Bot_ScriptParse(), Error (line 1): name expected, '{' found.\n"},
        {"unknown event", "BOT a\n{\n\tnonsense\n\t{\n\t}\n}\n",
         "Bot_ScriptParse(), Error (line 3): unknown event: nonsense.\n"},
        {"unknown action", "BOT a\n{\n\tspawn\n\t{\n\t\tjump high\n\t}\n}\n",
         "Bot_ScriptParse(), Error (line 5): unknown action: jump.\n"},
        {"end inside actions", "BOT a\n{\n\tspawn\n\t{\n\t\twait 5\n",
         "Bot_ScriptParse(), Error (line 6): '}' expected, end of script found.\n"},
        {"end before the action list", "BOT a\n{\n\tspawn\n",
         "Bot_ScriptParse(), Error (line 4): '}' expected, end of script found.\n"},
        {"brace for an event", "BOT a\n{\n\t{\n",
         "Bot_ScriptParse(), Error (line 3): '{' found, event name expected\n"},
        {"event outside the block", "BOT a\nspawn\n",
         "Bot_ScriptParse(), Error (line 2): 'spawn' found, '{' expected\n"},
        {"129 events", "BOT a\n{\n" + Repeat("\tdeath\n\t{\n\t}\n", 129) + "}\n",
         "Bot_ScriptParse(), Error (line 387): BOT_MAX_SCRIPT_EVENTS reached (128)\n"},
        {"513 actions", "BOT a\n{\n\tspawn\n\t{\n" + Repeat("\t\tresetscript\n", 513) + "\t}\n}\n",
         "Bot_ScriptParse(), Error (line 517): script exceeded BOT_MAX_SCRIPT_ITEMS (512)\n"},
        {"257 characters", Repeat("BOT a\n{\n}\n", 257),
         "Bot_ScriptParse(), Error (line 769): MAX_BOT_SCRIPT_CHARACTERS exceeded (256), too "
         "many bot script characters\n"},
        {"string pool",
         "BOT a\n{\n\tspawn\n\t{\n" + Repeat("\t\tprint " + longText + "\n", 33) + "\t}\n}\n",
         "Bot_ScriptParse(), Error (line 38): string pool size exceeded (MAX = 16384)\n"},
        {"a word that starts with a brace is an action name",
         "BOT a\n{\n\tspawn\n\t{\n\t\t}x\n\t}\n}\n",
         "Bot_ScriptParse(), Error (line 5): unknown action: }x.\n"},
    };
    for (const MalformedScript& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A fatal error breaks off the level start part way, so the host, the module and the bot
        // system are set up afresh for the next row. The cvar is set after the reset and before
        // the script starts.
        host.Reset();
        dllEntry(FakeSyscall);
        botSystem.Install();
        host.SetCvar("bot_enable", "1");
        EXPECT_EQ(FatalOfScript(row.script), row.fatal);
    }
}

// "{x" is an ordinary word of the parameters; the brace alone on the next line opens the action
// list.
TEST_F(BotScriptTest, OnlyABraceOnItsOwnEndsTheEventParameters)
{
    StartWithScript("BOT a\n{\n\ttrigger {x go\n\t{\n\t}\n}\n");
    ASSERT_EQ(numScriptCharacters, 1);
    ASSERT_EQ(botCharacterScriptData[0].data->numEvents, 1);
    EXPECT_STREQ(botCharacterScriptData[0].data->events[0].params, "{x go");
}

TEST_F(BotScriptTest, ABraceWhereAnEntryShouldStartIsFatal)
{
    StartLevel();
    char text[] = "BOT a\n{\n}\n}\n";
    level.scriptEntity = text;
    // The host's fatal error arrives here as an exception, so the line after the call is reached
    // only if the call wrongly returns. Later tests use the same pattern.
    try
    {
        Bot_ScriptParseAllCharacters();
        ADD_FAILURE() << "no fatal error";
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(),
                     "Bot_ScriptParse(), Error (line 4): entry identifier expected, '}' found.\n");
    }
}

// Two characters share a name, and the conditions decide between them in script order. The allied
// bot fails /team axis on the first and takes the second; the axis bot takes the first. "GUARD"
// binds to "guard", so the name match ignores case.
TEST_F(BotScriptTest, TheFirstCharacterWhoseConditionsHoldBinds)
{
    StartWithScript("BOT guard /team axis\n{\n\tspawn\n\t{\n\t}\n}\n"
                    "BOT guard /team allies /class soldier\n{\n\tdeath\n\t{\n\t}\n}\n");
    bot_state_t& allied = ScriptedBot(1, "GUARD", "allies");
    // early in a level the class choice makes engineers; this one plays a soldier
    allied.mpClass = 0;
    Spawn(1);
    EXPECT_EQ(allied.script.data, botCharacterScriptData[1].data);
    bot_state_t& axis = ScriptedBot(2, "guard", "axis");
    Spawn(2);
    EXPECT_EQ(axis.script.data, botCharacterScriptData[0].data);
}

// The axis bot fails /team allies and moves on to the second entry without reading the bad class
// name. So a mistake in a later condition shows up only for a bot that passes the ones before it.
TEST_F(BotScriptTest, ConditionsAreTestedAsTheyAreReadSoAFailedTeamSkipsTheRest)
{
    StartWithScript("BOT guard /team allies /class bogus\n{\n\tspawn\n\t{\n\t}\n}\n"
                    "BOT guard /team axis\n{\n\tdeath\n\t{\n\t}\n}\n");
    bot_state_t& axis = ScriptedBot(1, "guard", "axis");
    Spawn(1);
    EXPECT_EQ(axis.script.data, botCharacterScriptData[1].data);

    // an allied bot passes the first /team and reads on to the bad class
    ScriptedBot(2, "guard", "allies");
    try
    {
        Bot_ScriptInitBot(2);
        ADD_FAILURE() << "no fatal error";
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(), "BotScript, line 1: unknown class \"bogus\"");
    }
}

// The list goes on only while "or" follows a weapon, so its end is found by reading one token too
// many. That token, here /team, must be handled as a condition and not dropped. The second check
// proves it: the weapon is owned, and only the team can fail.
TEST_F(BotScriptTest, TheTokenAfterAWeaponListIsReadAsTheNextCondition)
{
    StartWithScript("BOT gunner /weapon g3 or ump45 /team axis\n{\n}\n");
    bot_state_t& bs = ScriptedBot(1, "gunner", "allies");
    Spawn(1);
    gclient_t* client = g_entities[1].client;
    // Cleared after the spawn, so that the bot owns neither listed weapon whatever it was given.
    memset(client->ps.weapons, 0, sizeof(client->ps.weapons));
    bs.mpTeam = TEAM_AXIS;
    EXPECT_FALSE(Bot_ScriptInitBot(1)) << "owns neither weapon";
    COM_BitSet(client->ps.weapons, BG_FindItem("UMP45")->giTag);
    bs.mpTeam = TEAM_ALLIES;
    EXPECT_FALSE(Bot_ScriptInitBot(1)) << "fails the /team read after the list";
    bs.mpTeam = TEAM_AXIS;
    EXPECT_TRUE(Bot_ScriptInitBot(1));
}

// The level starts without complaint because parsing keeps the conditions as plain text; they are
// read when a bot tries to bind.
TEST_F(BotScriptTest, BadConditionsAreFatalWhenABotTriesToBind)
{
    StartWithScript("BOT a /team blue\n{\n}\n");
    ScriptedBot(1, "a");
    try
    {
        Bot_ScriptInitBot(1);
        ADD_FAILURE() << "no fatal error";
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(), "BotScript, line 1: unknown team \"blue\"");
    }
}

// The wait is over only when more than its duration has passed. With runs 50 ms apart, the one at
// exactly 1000 still waits and the one at 1050 goes on, reaches the accum and ends the event. An
// event index of -1 means that no event is running.
TEST_F(BotScriptTest, WaitCompletesOnTheFirstRunAfterItsDurationAndAnAccumAbortEndsTheEvent)
{
    StartWithScript(kSentryScript);
    bot_state_t& bs = ScriptedBot(1, "sentry01");
    Spawn(1);
    ASSERT_NE(bs.script.data, nullptr);
    const int started = level.time;
    EXPECT_EQ(bs.script.status.eventIndex, 0);
    // "logging on" was done in the same run, so the head already stands on the wait, item 1.
    EXPECT_EQ(bs.script.status.stackHead, 1);

    RunScriptUntil(bs, started + 1000);
    EXPECT_EQ(bs.script.status.stackHead, 1) << "still waiting at exactly 1000 ms";
    RunScriptUntil(bs, started + 1050);
    EXPECT_EQ(bs.script.status.eventIndex, -1);
    EXPECT_FALSE(host.Printed("never printed"));
    const std::string log = ScriptLog();
    EXPECT_NE(log.find("** FINISHED **"), std::string::npos) << log;
}

// A trigger on the bot itself replaces the running event. "quick" ends within the call, so the
// spawn event is taken up again at its next action. "slow" is still waiting when the call returns,
// so the spawn event is given up and its print is not reached. Event index 2 is "slow".
TEST_F(BotScriptTest, SelfTriggersResumeAnEventThatEndsAtOnceAndTerminateOnOneThatWaits)
{
    StartWithScript("BOT a\n{\n\tspawn\n\t{\n\t\tlogging on\n\t\ttrigger self quick\n"
                    "\t\ttrigger self slow\n\t\tprint never printed\n\t}\n"
                    "\ttrigger quick\n\t{\n\t\taccum 0 inc 1\n\t}\n"
                    "\ttrigger slow\n\t{\n\t\twait 500\n\t}\n}\n");
    bot_state_t& bs = ScriptedBot(1, "a");
    Spawn(1);
    EXPECT_EQ(bs.script.accumBuffer[0], 1);
    EXPECT_EQ(bs.script.status.eventIndex, 2);
    EXPECT_FALSE(host.Printed("never printed"));

    const std::string log = ScriptLog();
    const size_t resumed = log.find("**RESUMED**");
    const size_t terminated = log.find("**TERMINATED**");
    ASSERT_NE(resumed, std::string::npos) << log;
    ASSERT_NE(terminated, std::string::npos) << log;
    EXPECT_LT(resumed, terminated);
    // both markers name the spawn event's line in the pre-text column
    EXPECT_NE(log.find("spawn                                   **RESUMED**"), std::string::npos)
        << log;

    // The wait of 500 ms in "slow" is over by then, and the spawn event does not come back after
    // it.
    RunScriptUntil(bs, level.time + 600);
    EXPECT_EQ(bs.script.status.eventIndex, -1);
}

// The wait is still running when the log is read, so an action is logged when it is run, not when
// it completes.
TEST_F(BotScriptTest, LogEntriesShowTheActionLineAndTheLevelTime)
{
    StartWithScript("BOT a\n{\n\tspawn\n\t{\n\t\tlogging on\n\t\twait 100\n\t}\n}\n");
    ScriptedBot(1, "a");
    Spawn(1);
    const std::string log = ScriptLog();
    // the entry for the wait action: time, the event's line (its tab dropped) padded to
    // column 40, the action's own line
    const std::string expected = "(" + std::to_string(level.time) + ") " + "spawn" +
                                 std::string(35, ' ') + "(line 6: wait 100) \r\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
}

// The event parameters, health after the hit and then health before it, and whether the pain event
// should start.
struct PainRow
{
    const char* params;
    bool starts;
};

// The script's parameter is 50. A fall from 60 to 30 passes it, and so does one from exactly 50 to
// 10. A hit that leaves exactly 50 or 51 does not start the event.
TEST_F(BotScriptTest, APainEventStartsWhenAHitTakesTheHealthBelowItsParameter)
{
    StartWithScript(kSentryScript);
    bot_state_t& bs = ScriptedBot(1, "sentry01");
    Spawn(1);
    const PainRow rows[] = {{"30 60", true}, {"50 60", false}, {"10 50", true}, {"51 80", false}};
    for (const PainRow& row : rows)
    {
        SCOPED_TRACE(row.params);
        // The event sets this to 7, so it has to be cleared or a row that starts the event would
        // hide a later one that does not.
        bs.script.accumBuffer[1] = 0;
        Bot_ScriptEvent(1, "pain", row.params);
        EXPECT_EQ(bs.script.accumBuffer[1], row.starts ? 7 : 0);
    }
}

// No bot exists here, so the range check has to come before the search for a scripted bot.
TEST_F(BotScriptTest, AnEventForEntity64IsFatalEvenWithoutBots)
{
    StartLevel();
    try
    {
        Bot_ScriptEvent(64, "spawn", "");
        ADD_FAILURE() << "no fatal error";
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(), "Bot_ScriptEvent: entityNum out of range (64)");
    }
}

// Dots, the slash and the line break are dropped rather than replaced, so "../Evil\nBot_1-x"
// becomes "EvilBot_1-x". Without this a bot's name could lead the log file out of its directory.
TEST_F(BotScriptTest, TheLogFileNameKeepsOnlyLettersDigitsUnderscoresAndDashes)
{
    StartWithScript("BOT a\n{\n\tspawn\n\t{\n\t\tlogging on\n\t}\n}\n");
    ScriptedBot(1, "a");
    char aiName[] = "../Evil\nBot_1-x";
    // Set before the spawn, because "logging on" runs in the spawn event and the file name is
    // built from the name at that time.
    g_entities[1].aiName = aiName;
    Spawn(1);
    const std::string name = ScriptLogName();
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the name.
    EXPECT_EQ(name.rfind("BotLog_EvilBot_1-x_[1]_[", 0), 0u) << name;
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_LE(name.size(), 63u);
}

// A parameter of 0 still advances by one, as 4 becomes 5. The largest int wraps round to the
// smallest. The ban covers g_debugDamage but not bot_debug, which goes from 0 to 1.
TEST_F(BotScriptTest, CvarIncAdvancesAnyCvarButTheProtectedOnes)
{
    StartWithScript("BOT a\n{\n\tspawn\n\t{\n\t\tcvar mycounter inc 0\n"
                    "\t\tcvar othercounter inc 0\n\t\tcvar bot_debug inc 0\n"
                    "\t\tcvar g_debugDamage inc 0\n\t}\n}\n");
    host.SetCvar("mycounter", "2147483647");
    host.SetCvar("othercounter", "4");
    host.SetCvar("bot_debug", "0");
    host.SetCvar("g_debugDamage", "0");
    ScriptedBot(1, "a");
    Spawn(1);
    EXPECT_EQ(host.Cvar("mycounter"), "-2147483648");
    EXPECT_EQ(host.Cvar("othercounter"), "5");
    EXPECT_EQ(host.Cvar("bot_debug"), "1");
    EXPECT_EQ(host.Cvar("g_debugDamage"), "0") << "cheat-protected";
}

// Both negative waits are passed in the same run, and the bot stops at the third, item 2.
TEST_F(BotScriptTest, WaitOfANegativeDurationCompletesAtOnceWhateverItsSize)
{
    StartWithScript("BOT a\n{\n\tspawn\n\t{\n\t\twait -2000000000\n"
                    "\t\twait -2147483648\n\t\twait 1000\n\t}\n}\n");
    bot_state_t& bs = ScriptedBot(1, "a");
    // The late time matters for the arithmetic: 200000000 minus -2000000000 is 2200000000, more
    // than the int maximum of 2147483647. A comparison worked out that way in 32 bits would
    // overflow and could leave the bot waiting.
    level.time = 200000000; // some 55 hours into the level
    Spawn(1);
    RunScriptUntil(bs, level.time + 50);
    EXPECT_EQ(bs.script.status.stackHead, 2);
}

// An action and the fatal text expected when it runs. The texts of setprone and trigger carry no
// line number.
struct ActionErrorRow
{
    const char* action;
    const char* fatal;
};

TEST_F(BotScriptTest, BadActionParametersEndTheLevelWithTheActionLine)
{
    const ActionErrorRow rows[] = {
        {"wait 0", "BotScript (line 5): Wait has invalid duration."},
        {"accum 8 inc 1", "BotScript (line 5): accum: buffer is outside range (0 - 8)"},
        {"accum 1 inc", "BotScript (line 5): accum:: inc requires a parameter"},
        {"globalaccum 1 trigger_if_equal 0 self x",
         "BotScript (line 5): globalAccum: 1 trigger_if_equal 0 self x: unknown command"},
        {"setclass pilot", "BotScript (line 5): unknown class \"pilot\""},
        {"setprone maybe", "Bot_ScriptAction_SetProne: syntax: SetProne <On/Off>\n"},
        {"trigger self", "G_Scripting: trigger must have a name and an identifier\n"},
    };
    for (const ActionErrorRow& row : rows)
    {
        SCOPED_TRACE(row.action);
        // As with the malformed scripts, the previous row ended in a fatal error, so everything is
        // set up again.
        host.Reset();
        dllEntry(FakeSyscall);
        botSystem.Install();
        host.SetCvar("bot_enable", "1");
        StartWithScript(std::string("BOT a\n{\n\tspawn\n\t{\n\t\t") + row.action + "\n\t}\n}\n");
        ScriptedBot(1, "a");
        try
        {
            Spawn(1);
            ADD_FAILURE() << "no fatal error";
        }
        catch (const HostError& e)
        {
            EXPECT_STREQ(e.what(), row.fatal);
        }
    }
}

// The keyword is accepted in capitals, and the value is stored in the user info as text after its
// key.
TEST_F(BotScriptTest, SetClassAnyWritesMinusOneIntoTheUserInfo)
{
    StartWithScript("BOT a\n{\n\tspawn\n\t{\n\t\tsetclass ANY\n\t}\n}\n");
    ScriptedBot(1, "a");
    Spawn(1);
    EXPECT_NE(host.userinfo[1].find("\\pClass\\-1"), std::string::npos) << host.userinfo[1];
}

// Bot 1 is on the axis team but has no weapon, bot 3 has a listed weapon but is allied, and bot 2
// meets both conditions. The count is therefore 1; testing only the team would give 2, and only
// the weapon also 2.
TEST_F(BotScriptTest, CountingPlayersAppliesEveryCondition)
{
    StartWithScript("BOT a\n{\n\tspawn\n\t{\n\t\tSetAccumToPlayerCount 2 /team axis /weapon g3 "
                    "or ump45\n\t}\n}\n");
    bot_state_t& bs = ScriptedBot(1, "a", "axis");
    ScriptedBot(2, "b", "axis");
    ScriptedBot(3, "c", "allies");
    const int g3 = BG_FindItem("G3")->giTag;
    const int ump45 = BG_FindItem("UMP45")->giTag;
    for (int c = 1; c <= 3; c++)
        memset(g_entities[c].client->ps.weapons, 0, sizeof(g_entities[c].client->ps.weapons));
    COM_BitSet(g_entities[2].client->ps.weapons, ump45);
    COM_BitSet(g_entities[3].client->ps.weapons, g3);
    // The bot is bound afresh and its spawn event fired directly, with the weapons handed out
    // above still in place.
    bs.script.data = nullptr;
    EXPECT_TRUE(Bot_ScriptInitBot(1));
    Bot_ScriptEvent(1, "spawn", "");
    EXPECT_EQ(bs.script.accumBuffer[2], 1);
}

// The trigger events hold one action each, so an event ends exactly when its action completes, and
// a test can read the action's state from whether the event is still running. The names are the
// ones passed to Fire.
const char* const kRunnerScript = R"(BOT runner
{
	trigger marker
	{
		movetomarker spot
	}
	trigger wide
	{
		movetomarker spot radius 100
	}
	trigger beam
	{
		movetomarker spot radius 5 instant
	}
	trigger beamfirst
	{
		movetomarker spot instant radius
	}
	trigger follow
	{
		followleader boss 1000 /CROUCHING
	}
	trigger followforever
	{
		followleader boss forever
	}
	trigger fire
	{
		fireattarget boss
	}
	trigger fireforever
	{
		fireattarget boss forever
	}
	trigger firetimed
	{
		fireattarget boss 500
	}
}
)";

// a scripted bot 1 and a player 2 named "boss" 400 units ahead at eye height, both standing
// still; a marker "spot"
class BotScriptActionTest : public BotScriptTest
{
  protected:
    bot_state_t* bot = nullptr;
    g_serverEntity_t* marker = nullptr;
    // The entity keeps only a pointer to this name, so it has to live as long as the test does.
    char bossName[8] = "boss";

    void SetUp() override
    {
        BotScriptTest::SetUp();
        StartWithScript(kRunnerScript);
        bot = &ScriptedBot(1, "runner");
        Spawn(1);
        ASSERT_NE(bot->script.data, nullptr);
        // No character has this name, so the second client stays without a script and serves only
        // as leader and target.
        ScriptedBot(2, "nobody");
        Spawn(2);
        gentity_t* boss = &g_entities[2];
        boss->aiName = bossName;
        boss->health = 100;
        Place(1, 0, 0);
        g_entities[1].client->ps.viewheight = 40;
        VectorClear(g_entities[1].client->ps.viewangles);
        boss->s.pos.trType = TR_STATIONARY;
        // The target lies straight ahead at the bot's eye height of 40, so the ideal view is pitch
        // 0 and yaw 0, and the view angles a test sets are themselves the aiming error.
        VectorSet(boss->s.pos.trBase, 400, 0, 40);
        VectorClear(boss->s.pos.trDelta);
        const vec3_t at = {200, 100, 0}, angles = {0, 0, 0};
        marker = CreateServerEntityFromData("info_notnull", "spot", nullptr, at, 0, angles);
    }

    // The origin is held both in the player state and in the entity, and the two must agree. The
    // velocity is cleared as well, so a test that needs movement sets it after this call.
    void Place(int clientNum, float x, float y)
    {
        gclient_t* client = g_entities[clientNum].client;
        VectorSet(client->ps.origin, x, y, 0);
        VectorClear(client->ps.velocity);
        VectorCopy(client->ps.origin, g_entities[clientNum].r.currentOrigin);
    }

    // an event fired at the idle bot (an event that ends at once would resume a waiting one)
    void Fire(const char* id)
    {
        bot->script.status.eventIndex = -1;
        Bot_ScriptEvent(1, "trigger", id);
    }
    // False also for an event that started and completed within the same call.
    bool Waiting() const { return bot->script.status.eventIndex >= 0; }
    // A running total for the whole test, so callers compare it with a count taken before.
    size_t Attacks() const { return botSystem.Count(BOTLIB_EA_ATTACK); }
};

// The radius is 24 unless the script gives one, and the distance must be less than it: 23
// completes and 24 does not, 99 completes and 100 does not. With "instant" the bot is put on the
// marker from 500 units away, whether the word comes before or after "radius", and one unit above
// it.
TEST_F(BotScriptActionTest, MoveToMarkerEndsWithinItsRadiusOrTeleportsOnInstant)
{
    struct Row
    {
        const char* event;
        float dist; // from the marker along x
        bool completes;
    } rows[] = {
        {"marker", 23, true}, {"marker", 24, false}, {"wide", 99, true},
        {"wide", 100, false}, {"beam", 500, true},   {"beamfirst", 500, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.event) + " at " + std::to_string(row.dist));
        Place(1, marker->origin[0] + row.dist, marker->origin[1]);
        Fire(row.event);
        EXPECT_EQ(Waiting(), !row.completes);
        // Only the rows with "instant" use 500, so the distance is enough to tell them apart.
        const bool teleports = row.dist == 500;
        const float* origin = g_entities[1].client->ps.origin;
        EXPECT_FLOAT_EQ(origin[0], teleports ? marker->origin[0] : marker->origin[0] + row.dist);
        if (teleports)
        {
            EXPECT_FLOAT_EQ(origin[1], marker->origin[1]);
            EXPECT_FLOAT_EQ(origin[2], marker->origin[2] + 1);
        }
        if (!row.completes)
        {
            // An unfinished move leaves its request for the bot's movement code: the flag, the
            // entity to go to and the way of moving.
            EXPECT_TRUE(bot->script.frameFlags & BSFFL_MOVETOTARGET);
            EXPECT_EQ(bot->script.entityNum, marker->number);
            EXPECT_EQ(bot->script.moveType, BSMT_DEFAULT);
        }
    }
}

// At 40 units the bot is outside the radius of 24, so only the rule about moving away can end the
// action, and only after more than 500 ms. The velocity is just a value here: the script runs do
// not move the bot, which stays 40 units out. That is why it still waits in the second half, where
// the velocity points at the marker.
TEST_F(BotScriptActionTest, MoveToMarkerEndsNearTheMarkerWhenMovingAwayAfterHalfASecond)
{
    Place(1, marker->origin[0] + 40, marker->origin[1]);
    g_entities[1].client->ps.velocity[0] = 100; // away from the marker
    const int started = level.time;
    Fire("marker");
    RunScriptUntil(*bot, started + 500);
    EXPECT_TRUE(Waiting()) << "not after exactly 500 ms";
    RunScriptUntil(*bot, started + 550);
    EXPECT_FALSE(Waiting());

    // moving towards it, the bot goes on until it is within the radius
    g_entities[1].client->ps.velocity[0] = -100;
    Fire("marker");
    RunScriptUntil(*bot, level.time + 1000);
    EXPECT_TRUE(Waiting());
}

// As with a wait, a follow of 1000 ms is still running at exactly 1000 and over at 1050. The flag
// lasts for one frame, so the action has to set it again while it runs. The second event names no
// way of moving and must go back to the default instead of keeping the crouch of the first.
TEST_F(BotScriptActionTest, FollowLeaderRunsForItsDurationOrForeverUntilTheLeaderDies)
{
    int started = level.time;
    Fire("follow");
    EXPECT_TRUE(bot->script.frameFlags & BSFFL_FOLLOW_LEADER);
    EXPECT_EQ(bot->script.moveType, BSMT_CROUCHING);
    EXPECT_EQ(bot->script.entityNum, 2);
    RunScriptUntil(*bot, started + 1000);
    EXPECT_TRUE(Waiting());
    EXPECT_TRUE(bot->script.frameFlags & BSFFL_FOLLOW_LEADER) << "set again at every run";
    RunScriptUntil(*bot, started + 1050);
    EXPECT_FALSE(Waiting());

    started = level.time;
    Fire("followforever");
    EXPECT_EQ(bot->script.moveType, BSMT_DEFAULT);
    RunScriptUntil(*bot, started + 100000);
    EXPECT_TRUE(Waiting());
    g_entities[2].health = 0;
    RunScriptUntil(*bot, level.time + 50);
    EXPECT_FALSE(Waiting()) << "a dead leader ends it";
}

// Both pitch and yaw must be close enough. For a still target 0.9 degrees fires and 1 does not;
// for a moving one 25.9 fires and 26 does not, as if the error were cut to whole degrees and
// compared with 0 or 25. A yaw of 359.5 is half a degree off, so the difference has to be taken
// the short way round.
TEST_F(BotScriptActionTest, FireAtTargetAimsWithinNoDegreeOfAStillTargetAnd25OfAMovingOne)
{
    struct Row
    {
        bool moving;
        float pitch, yaw; // the bot's view, the target lying at 0 0
        bool fires;
    } rows[] = {
        {false, 0, 0.9f, true}, {false, 0, 1, false},     {false, 1, 0, false},
        {true, 0, 25.9f, true}, {true, 0, 26, false},     {true, 25.9f, 0, true},
        {true, 26, 0, false},   {false, 0, 359.5f, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.moving ? "moving" : "still") + " pitch " +
                     std::to_string(row.pitch) + " yaw " + std::to_string(row.yaw));
        gentity_t* boss = &g_entities[2];
        boss->s.pos.trType = row.moving ? TR_LINEAR : TR_STATIONARY;
        // The movement starts at the current time, so the target has not left its base position
        // when the shot is judged. Only its speed marks it as moving, and the ideal yaw stays 0.
        boss->s.pos.trTime = level.time;
        VectorSet(boss->s.pos.trDelta, 0, row.moving ? 100.0f : 0.0f, 0);
        VectorSet(g_entities[1].client->ps.viewangles, row.pitch, row.yaw, 0);
        // Both the flag and the attack count outlast a row, so one is cleared and the other
        // compared with its earlier value.
        bot->flags &= ~BFL_ATTACKED;
        const size_t before = Attacks();
        Fire("fire");
        EXPECT_EQ(Attacks() - before, row.fires ? 1u : 0u);
        EXPECT_EQ((bot->flags & BFL_ATTACKED) != 0, row.fires);
        EXPECT_EQ(Waiting(), !row.fires) << "without a duration one shot completes it";
        EXPECT_FLOAT_EQ(bot->ideal_viewangles[YAW], 0);
    }
}

// Firing the event runs the action once, and the script then runs at 50 ms steps. Over 1000 ms
// that makes 1 + 20 = 21 shots.
TEST_F(BotScriptActionTest, FireAtTargetForeverNeverEndsAndATimedFireEndsAfterItsTime)
{
    int started = level.time;
    size_t before = Attacks();
    Fire("fireforever");
    RunScriptUntil(*bot, started + 1000);
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(Attacks() - before, 21u) << "a shot at every run";

    started = level.time;
    before = Attacks();
    Fire("firetimed");
    RunScriptUntil(*bot, started + 500);
    EXPECT_TRUE(Waiting());
    RunScriptUntil(*bot, started + 550);
    EXPECT_FALSE(Waiting());
    // One shot at the start and 11 runs up to 550 ms: the run that ends the action still fires.
    EXPECT_EQ(Attacks() - before, 12u);
}

} // namespace
