// Map-script actions, script movers and models, the game manager, target chains
// and alarm boxes through the real server module on a map of their own.
#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "comma_locale.h"
#include "g_mover.h"
#include "g_script.h"
#include "world_level.h"

namespace
{
// clang-format off
const char* const kActionMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 0 25"
}
{
"classname" "script_multiplayer"
}
{
"classname" "script_mover"
"targetname" "lift"
"scriptName" "lift"
"origin" "0 0 100"
"spawnflags" "10"
"health" "50"
"description" "the lift"
box ( -8 -8 -8 ) ( 8 8 8 )
}
{
"classname" "script_mover"
"targetname" "tank"
"scriptName" "tank"
"origin" "800 -800 100"
"spawnflags" "226"
"tagent" "nothing"
"gun" "BROWNING"
"modelscale" "2"
"modelscale_vec" "1 1 1"
box ( -8 -8 -8 ) ( 8 8 8 )
}
{
"classname" "path_corner"
"targetname" "m100"
"origin" "100 0 100"
}
{
"classname" "path_corner"
"targetname" "m200"
"origin" "100 100 100"
}
{
"classname" "info_train_spline_main"
"targetname" "s1"
"target" "s2"
"origin" "0 0 300"
}
{
"classname" "info_train_spline_main"
"targetname" "s2"
"origin" "0 133 300"
}
{
"classname" "script_model_med"
"scriptName" "med"
"model" "models/mapobjects/crate.md3"
"origin" "0 300 40"
"spawnflags" "2"
}
{
"classname" "target_relay"
"targetname" "relay"
"target" "counter"
}
{
"classname" "target_counter"
"targetname" "counter"
"count" "3"
"target" "delay"
}
{
"classname" "target_delay"
"targetname" "delay"
"wait" "2"
"target" "print"
}
{
"classname" "target_print"
"targetname" "print"
"message" "Bridge down"
}
{
"classname" "target_speaker"
"targetname" "speaker"
"noise" "sound/world/bell.wav"
"origin" "300 300 50"
}
{
"classname" "target_laser"
"targetname" "laser"
"target" "floorpoint"
"spawnflags" "1"
"dmg" "7"
"origin" "500 500 100"
}
{
"classname" "target_position"
"targetname" "floorpoint"
"origin" "500 500 -100"
}
{
"classname" "target_kill"
"targetname" "killer"
"target" "victim"
}
{
"classname" "target_position"
"targetname" "victim"
"origin" "600 600 50"
}
{
"classname" "alarm_box"
"targetname" "alarm1"
"team" "alarms"
"target" "alarmtrig"
"origin" "-500 0 50"
box ( -4 -4 -4 ) ( 4 4 4 )
}
{
"classname" "alarm_box"
"targetname" "alarm2"
"team" "alarms"
"origin" "-500 100 50"
box ( -4 -4 -4 ) ( 4 4 4 )
}
{
"classname" "target_script_trigger"
"targetname" "kickgo"
"scriptName" "kickgo"
"target" "go"
}
{
"classname" "target_script_trigger"
"targetname" "kickspline"
"scriptName" "kickspline"
"target" "spline"
}
{
"classname" "target_script_trigger"
"targetname" "alarmtrig"
"scriptName" "alarmtrig"
"target" "bell"
}
)";

// Each block is bound to the map entity of the same scriptName. The accumulators serve as progress
// marks: in the lift's "go" handler, accum 0 becomes 1, 2, 3 and 4 after successive actions, so a
// test can tell from one number which action the script is waiting in. Accum 3 is different: the
// lift's spawn handler sets it so that followspline can read its direction from it later. Changing
// a distance, speed or duration here changes the times that the tests below expect.
const char* const kActionScript = R"(
game_manager
{
	spawn
	{
		km_number_of_objectives 3
		km_objective_status 2 0 1
		km_objective_status 4 1 2
		km_setwinner 1
		km_set_defending_team 0
		km_camo desert
		mu_queue sound/music/queue.wav
		mu_start sound/music/a.wav 500
		mu_fade 0.5 1000
		km_announce "Gate "open" now"
		setglobalfog 0 1000 ( 0.5 0.25 1 ) 2048
		setchargetimefactor 0 soldier 0.5
		setchargetimefactor 1 medic 2
		cvar g_scriptcount inc 5
		cvar sv_cheats inc 1
		cvar g_axismaxlives inc 1
		cvar g_debugDamage inc 1
		cvar g_scriptcount abort_if_not_equal 1
		accum 2 set 1
		remapshader textures/a textures/b
		remapshaderflush
		km_set_vip_team 1
		sethqstatus 1 3
	}
}

kickgo
{
	trigger go
	{
		trigger lift go
	}
}

kickspline
{
	trigger spline
	{
		trigger lift spline
	}
}

lift
{
	spawn
	{
		accum 3 set 1
	}
	trigger go
	{
		gotomarker m100 300
		accum 0 set 1
		gotomarker m200 100 wait
		accum 0 set 2
		faceangles 0 270 0 1000
		accum 0 set 3
		playanim 0 10 rate 10
		accum 0 set 4
	}
	trigger spline
	{
		followspline accum 3 s1 100
		accum 1 set 1
	}
	death
	{
		accum 5 inc 1
	}
	rebirth
	{
		accum 6 inc 1
	}
}

med
{
	spawn
	{
		gotomarker m100 50
	}
}

alarmtrig
{
	trigger bell
	{
		accum 7 inc 1
	}
}
)";
// clang-format on

class WorldActions : public WorldLevelTest
{
  protected:
    // Both files must be on disk before startLevel, which loads the map and runs the spawn
    // handlers, so their results can be read as soon as SetUp returns. Each step is wrapped
    // because a fatal assertion leaves just the function it stands in; without the wrapper SetUp
    // would carry on after a failed step.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_actions", kActionMap));
        // The script's file name is the map's name followed by the game type, here 5. Some
        // expected results depend on that game type.
        ASSERT_NO_FATAL_FAILURE(writeFile("maps/kv_actions_gt5.script", kActionScript));
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_actions"));
        lift = named("lift");
        // The manager has no targetname in the map, so it is looked up by its class.
        manager = ofClass("script_multiplayer");
        ASSERT_NE(lift, nullptr);
        ASSERT_NE(manager, nullptr);
    }
    // Calls the entity's use function directly, as a trigger or a player would. With no arguments
    // beyond the entity, both other and activator are null, which stands for a use by the map
    // itself. The entity must not be null. If it has no use function the failure is recorded, but
    // only this helper returns and the calling test goes on.
    static void use(gentity_t* ent, gentity_t* other = nullptr, gentity_t* activator = nullptr)
    {
        ASSERT_NE(ent->use, nullptr);
        ent->use(ent, other, activator);
    }
    std::string info(int index, const char* key)
    {
        const std::string& cs = server.configstring(index);
        std::string pattern = std::string("\\") + key + "\\";
        size_t at = cs.find(pattern);
        if (at == std::string::npos)
            return "<none>";
        size_t start = at + pattern.size();
        // For the last value in the string no backslash follows and find gives npos; npos minus
        // start is still larger than what is left, and substr then stops at the end of the string.
        return cs.substr(start, cs.find('\\', start) - start);
    }
    // Finds the number under which a shader name was registered by searching config strings 577 to
    // 607. Index 0 is not searched, and a name that is not found gives -1, which makes a
    // comparison built from it fail.
    int shaderIndex(const std::string& name)
    {
        for (int i = 1; i < 32; i++)
            if (server.configstring(576 + i) == name)
                return i;
        return -1;
    }
    // Compares whole commands, not parts of them, so the expected text must include the line break
    // for those commands that end with one and leave it out for the others.
    bool broadcast(const std::string& text) const
    {
        const auto& all = server.broadcastCommands();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    // Both pointers are null until SetUp has started the level and found the entities; they refer
    // to entities of that level.
    gentity_t* lift = nullptr;
    gentity_t* manager = nullptr;
};

// No frame is run here: the manager's spawn handler has no waiting action, so it is finished by
// the time the level has started.
TEST_F(WorldActions, GameManagerSpawnsOnceAndItsActionsSetStringsCommandsAndSettings)
{
    EXPECT_EQ(manager->s.eType, ET_GAMEMANAGER);
    EXPECT_STREQ(manager->scriptName, "game_manager");
    EXPECT_EQ(manager->s.otherEntityNum2, 10);

    EXPECT_EQ(info(13, "numobjectives"), "3");
    EXPECT_EQ(info(13, "defender"), "0");
    EXPECT_EQ(info(13, "camo"), "desert");
    EXPECT_EQ(info(14, "winner"), "1");
    // The objective number and the team together make the key: "km_objective_status 2 0 1" puts 1
    // under "x2", and "km_objective_status 4 1 2" puts 2 under "a4".
    EXPECT_EQ(info(15, "x2"), "1");
    EXPECT_EQ(info(15, "a4"), "2");
    EXPECT_EQ(server.configstring(27), "sound/music/queue.wav");
    EXPECT_EQ(server.configstring(33), "0 1000 0.500000 0.250000 1.000000 2048.000000");
    EXPECT_EQ(info(38, "axs_sld"), "10000") << "half of the 20000 ms soldier charge";
    // The medic line asks for a factor of 2. Without the clamp the value would be 90000, twice the
    // full charge time.
    EXPECT_EQ(info(38, "ald_mdc"), "45000") << "a factor above 1 is clamped to 1";
    EXPECT_TRUE(printed("^3WARNING: setchargetimefactor with factor > 1, clamped to 1\n"));
    // The remap string names shaders by their registered numbers, so the expected text is put
    // together from the numbers found in the config strings instead of fixed ones.
    std::string remap = std::to_string(shaderIndex("textures/a")) + "=" +
                        std::to_string(shaderIndex("textures/b")) + ":";
    // Searching backward from position 0 can match only at the very start, so this is a prefix
    // test. What stands between the colon and the closing "@" is not compared.
    EXPECT_EQ(server.configstring(608).rfind(remap, 0), 0u) << server.configstring(608);
    EXPECT_EQ(server.configstring(608).back(), '@');
    // The key is the lift's entity number written as text, and the value is the "description" key
    // of the map.
    EXPECT_EQ(info(28, std::to_string(lift->s.number).c_str()), "the lift");
    // sethqstatus is the last action of the handler, so this value also shows that the handler ran
    // to its end and was not stopped by the cvar test before it.
    EXPECT_EQ(manager->s.modelindex2, 3) << "headquarters status of team 1";

    EXPECT_TRUE(broadcast("mu_start sound/music/a.wav 500"));
    EXPECT_TRUE(broadcast("mu_fade 0.500000 1000\n"));
}

// a quote or line break of the map text would end the client's command early
TEST_F(WorldActions, AnnouncedTextLosesItsQuotesInsideTheCommand)
{
    // The blank after "cpm" matters: it keeps the search from stopping at a "cpmi" command, which
    // carries an icon number before its text.
    const auto& all = server.broadcastCommands();
    auto cpm = std::find_if(all.begin(), all.end(),
                            [](const std::string& c) { return c.rfind("cpm ", 0) == 0; });
    ASSERT_NE(cpm, all.end());
    // The script line holds four quotes, two around the text and two around the word open. The two
    // that remain are those that enclose the command's argument.
    EXPECT_EQ(std::count(cpm->begin(), cpm->end(), '"'), 2) << *cpm;
    EXPECT_EQ(cpm->front(), 'c');
    // The closing quote being the last character also shows that nothing, not even a line break,
    // follows it.
    EXPECT_EQ(cpm->back(), '"');
}

TEST_F(WorldActions, CvarIncAddsOneAndLeavesProtectedCvarsAlone)
{
    EXPECT_EQ(server.cvars().string("g_scriptcount"), "1") << "inc 5 adds 1";
    EXPECT_EQ(server.cvars().string("sv_cheats"), "0");
    // A latched cvar keeps its old value for now and holds the new one aside, so the increment is
    // looked for in the latched value.
    EXPECT_EQ(server.cvars().latchedString("g_axismaxlives"), "1") << "latched: changed";
    EXPECT_EQ(server.cvars().string("g_debugDamage"), "0") << "cheat-protected";
    EXPECT_TRUE(printed("G_Scripting: cvar sv_cheats is protected; not changed\n"));
    EXPECT_TRUE(printed("G_Scripting: cvar g_debugDamage is protected; not changed\n"));
    EXPECT_FALSE(printed("G_Scripting: cvar g_axismaxlives is protected"));
    // The handler aborts at abort_if_not_equal unless g_scriptcount is 1. Had "inc 5" added 5,
    // this accumulator would still be 0 and the actions after the test would not have run either.
    EXPECT_EQ(manager->scriptAccumBuffer[2], 1) << "the test on the new value passed";
}

// gotomarker without "wait" goes on at once and ends on a 50 ms frame; the next
// move waits for it; faceangles turns the short way; playanim counts its frames
TEST_F(WorldActions, LiftRunsItsMovesFrameByFrame)
{
    gentity_t* kick = named("kickgo");
    ASSERT_NE(kick, nullptr);
    runUntil(1000);
    // One use passes through two scripts: the target_script_trigger raises the event "go" in its
    // own block, and that handler raises "go" on the lift.
    use(kick);
    frames(1);
    ASSERT_EQ(lift->s.pos.trDuration, 350) << "333 ms at 300 u/s rounded up to 350";
    EXPECT_EQ(lift->scriptAccumBuffer[0], 1) << "the script went on in the same frame";
    // All later times are counted from the start of the first move, so the test does not depend on
    // which frame the trigger took effect in.
    int s = lift->s.pos.trTime;
    // The duration was rounded up, so at the full 300 units a second the lift would travel 105
    // units in 350 ms and overshoot. The delta is lowered to about 285.7 units a second, which
    // makes exactly 100.
    EXPECT_NEAR(lift->s.pos.trDelta[0] * 0.35f, 100.0f, 0.01f) << "delta slowed to match";

    runUntil(s + 150);
    // The expected position uses the level time actually reached. At 150 ms into the move it is
    // 100 * 150 / 350, about 42.9 units.
    EXPECT_NEAR(lift->r.currentOrigin[0], 100.0f * (server.levelTime() - s) / 350, 0.05f);
    EXPECT_EQ(lift->scriptAccumBuffer[0], 1) << "the second move waits for the first";
    runUntil(s + 350);
    EXPECT_FLOAT_EQ(lift->s.pos.trBase[0], 100.0f);
    EXPECT_EQ(lift->s.pos.trTime, s + 350) << "the second move starts where the first ends";
    // From m100 to m200 it is 100 units at 100 units a second: 1000 ms, already a multiple of 50,
    // so nothing is rounded.
    EXPECT_EQ(lift->s.pos.trDuration, 1000);

    // The second move ends at 350 + 1000 = 1350 ms. Looking one frame before and then at that
    // frame fixes the exact frame in which the waiting script goes on.
    runUntil(s + 1300);
    EXPECT_EQ(lift->scriptAccumBuffer[0], 1) << "with wait: the script waits";
    runUntil(s + 1350);
    EXPECT_EQ(lift->scriptAccumBuffer[0], 2);
    EXPECT_FLOAT_EQ(lift->r.currentOrigin[0], 100.0f);
    EXPECT_FLOAT_EQ(lift->r.currentOrigin[1], 100.0f);
    EXPECT_EQ(lift->s.pos.trType, TR_STATIONARY);
    // The turn takes 1000 ms, so the delta in degrees a second equals the whole angle. Turning the
    // long way would give 270 here.
    EXPECT_FLOAT_EQ(lift->s.apos.trDelta[1], -90.0f) << "to 270 from 0 is -90 degrees";

    // The turn began at 1350 ms and lasts 1000 ms, hence 2350.
    runUntil(s + 2350);
    EXPECT_EQ(lift->scriptAccumBuffer[0], 3);
    // The angle is brought into the range of -180 to 180 first, because 270 and -90 are the same
    // direction and either form may be stored.
    EXPECT_FLOAT_EQ(AngleNormalize180(lift->s.angles[1]), -90.0f);
    EXPECT_EQ(lift->s.apos.trType, TR_STATIONARY);

    runUntil(s + 2800);
    EXPECT_EQ(lift->scriptAccumBuffer[0], 3) << "10 frames at 50 ms last 500 ms";
    // The animation began at 2350 ms and ends 500 ms later. Its length is counted at 50 ms a frame
    // whatever the rate; the rate decides only which frame is shown.
    runUntil(s + 2850);
    EXPECT_EQ(lift->scriptAccumBuffer[0], 4);
    // At 10 frames a second 500 ms advance the animation by 5, so it ends on frame 5 and not on
    // the last frame of the range.
    EXPECT_EQ(lift->s.frame, 5) << "rate 10 for half a second";
}

// the same moves started a second before the level clock wraps end where and when they
// would anywhere else
class WorldActionsAtTheWrap : public WorldLevelTest
{
  protected:
    // The clock settings have to come before startLevel, because the level takes its start time
    // from them.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        server.letClocksPassLimit();
        // The level starts 1000 ms below the largest int, while the lift's whole sequence takes
        // 2850 ms, so the wrap falls inside the moves.
        server.setClockStart(INT_MAX - 1000);
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_actions", kActionMap));
        ASSERT_NO_FATAL_FAILURE(writeFile("maps/kv_actions_gt5.script", kActionScript));
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_actions"));
        lift = named("lift");
        ASSERT_NE(lift, nullptr);
    }
    gentity_t* lift = nullptr;
};

TEST_F(WorldActionsAtTheWrap, TheLiftsMovesEndAcrossTheWrap)
{
    gentity_t* kick = named("kickgo");
    // This fixture has no use helper, so the entity and its use function are checked together
    // before the direct call.
    ASSERT_TRUE(kick && kick->use);
    kick->use(kick, nullptr, nullptr);
    frames(1);
    EXPECT_EQ(lift->scriptAccumBuffer[0], 1);
    // Together with the frame above these are 47 frames of 50 ms, or 2350 ms: 350 for the first
    // move, 1000 for the second and 1000 for the turn.
    frames(46); // 2350 ms: both moves and the turn are done
    EXPECT_EQ(lift->scriptAccumBuffer[0], 3);
    EXPECT_FLOAT_EQ(lift->r.currentOrigin[0], 100.0f);
    EXPECT_FLOAT_EQ(lift->r.currentOrigin[1], 100.0f);
    EXPECT_FLOAT_EQ(AngleNormalize180(lift->s.angles[1]), -90.0f);
    frames(10); // the 500 ms of the animation
    EXPECT_EQ(lift->scriptAccumBuffer[0], 4);
    // Adding to a time near INT_MAX continues from INT_MIN, so a negative level time proves that
    // the run did cross the limit.
    EXPECT_LT(server.levelTime(), 0) << "past the wrap";
}

TEST_F(WorldActions, FollowSplineRunsBackwardByTheAccumulatorAndRoundsItsDuration)
{
    gentity_t* kick = named("kickspline");
    ASSERT_NE(kick, nullptr);
    // Set by the lift's spawn handler. "followspline accum 3" takes its direction from this buffer
    // instead of from a number in the script.
    EXPECT_EQ(lift->scriptAccumBuffer[3], 1);
    use(kick);
    frames(1);
    EXPECT_EQ(lift->s.pos.trType, TR_SPLINE);
    EXPECT_EQ(lift->s.apos.trType, TR_SPLINE);
    EXPECT_LT(lift->s.effect2Time, 0) << "accumulator 3 is set: backward";
    // The spline runs from s1 at 0 0 300 to s2 at 0 133 300, so the 133 units are the distance
    // along y alone.
    EXPECT_EQ(lift->s.pos.trDuration, 1350) << "133 units at 100 u/s: 1330 ms to 1350";
    // Position and angles follow the spline together and must have the same duration, or one would
    // stop before the other.
    EXPECT_EQ(lift->s.apos.trDuration, 1350);
    EXPECT_EQ(lift->scriptAccumBuffer[1], 1) << "without wait the script goes on";
}

TEST_F(WorldActions, ScriptModelMovesLinearlyAndIsSolid)
{
    gentity_t* med = ofClass("script_model_med");
    ASSERT_NE(med, nullptr);
    EXPECT_EQ(med->s.eType, ET_GENERAL);
    EXPECT_EQ(med->r.contents, 1);
    EXPECT_EQ(server.configstring(CS_MODELS + med->s.modelindex), "models/mapobjects/crate.md3");
    // The move was started by the model's own spawn handler, so its trajectory is already in place
    // without running a frame.
    EXPECT_EQ(med->s.pos.trType, TR_LINEAR_STOP) << "not a mover: linear";
    // From 0 300 40 to 100 0 100 the offsets are 100, -300 and 60, which gives the square root of
    // 103600, about 321.9 units.
    EXPECT_EQ(med->s.pos.trDuration, 6450) << "321.9 units at 50 u/s: 6437 ms to 6450";
}

TEST_F(WorldActions, TankMarksItsKindAndItsTeamAndTagsItselfWhenItsTagEntityIsMissing)
{
    gentity_t* tank = named("tank");
    ASSERT_NE(tank, nullptr);
    runUntil(300);
    // The map gives a modelscale of 2 and also a modelscale_vec of 1 1 1. The expected value holds
    // the bits for the tank and its gun and none for scaling.
    EXPECT_EQ(tank->s.density, 4 | 8) << "a tank with a browning, not scaled";
    // The spawnflags 226 are 128 + 64 + 32 + 2, so both team flags are set at once and the order
    // in which they are tested decides.
    EXPECT_EQ(tank->s.teamNum, 2) << "flag 32 wins over 64";
    // The "tagent" key names "nothing", and no entity of the map has that name. The tank then
    // refers to itself, both by pointer and by entity number, so code that follows the link still
    // finds an entity.
    EXPECT_EQ(tank->nextTrain, tank);
    EXPECT_EQ(tank->s.effect3Time, tank->s.number);
    EXPECT_EQ(tank->s.powerups, -1);
    EXPECT_EQ(tank->r.contents, 1);
    // Compare the lift, whose "health" key of 50 ends up in count; the tank has no such key.
    EXPECT_EQ(tank->count, 0) << "no health";
}

TEST_F(WorldActions, ResurrectableMoverDiesOnceAndIsRebornByUse)
{
    runUntil(300);
    EXPECT_EQ(lift->s.eType, ET_MOVER);
    EXPECT_EQ(lift->r.contents, 1) << "spawnflag 2: solid";
    // count keeps the health the mover was spawned with. It is the value that the rebirth further
    // down restores.
    EXPECT_EQ(lift->count, 50);
    EXPECT_EQ(lift->s.dl_intensity, 255);
    ASSERT_NE(lift->die, nullptr);
    lift->die(lift, lift, lift, 50, 0);
    EXPECT_EQ(lift->scriptAccumBuffer[5], 1) << "the death handler ran";
    EXPECT_TRUE(lift->inuse) << "resurrectable: it stays";
    // Clearing the function on death keeps further damage from running the death handler a second
    // time before the mover is reborn.
    EXPECT_EQ(lift->die, nullptr) << "dies once per life";

    // die was called directly and not through damage, so the test lowers the health itself to put
    // the mover in the state that a real death leaves.
    lift->health = 0;
    use(lift);
    EXPECT_EQ(lift->health, 50);
    EXPECT_EQ(lift->scriptAccumBuffer[6], 1) << "the rebirth handler ran";
    // The rebirth puts the die function back, so the new life can end in the same way as the
    // first.
    EXPECT_NE(lift->die, nullptr);
}

TEST_F(WorldActions, RelayCounterDelayAndPrintFireOnTheThirdUseTwoSecondsLater)
{
    gentity_t* relay = named("relay");
    ASSERT_NE(relay, nullptr);
    // This hides the fixture's own function of the same name inside this test: here the text is
    // looked for among the broadcast commands, as a whole command with its quotes.
    auto printed = [&] { return broadcast("cp \"Bridge down\""); };
    use(relay);
    use(relay);
    // Two uses bring the counter from 3 to 1. Waiting 3000 ms, longer than the 2 second delay,
    // rules out that the chain had fired early and the print was merely still on its way.
    runUntil(server.levelTime() + 3000);
    EXPECT_FALSE(printed());
    int used = server.levelTime();
    use(relay);
    // The two checks lie 50 ms before and 50 ms after the planned 2000 ms, which leaves one frame
    // on either side.
    runUntil(used + 1950);
    EXPECT_FALSE(printed());
    runUntil(used + 2050);
    EXPECT_TRUE(printed());
    EXPECT_EQ(named("counter")->count, 0);
    use(relay);
    // The counter goes on falling below 0, so it does not start over and the next two uses cannot
    // make it fire again.
    EXPECT_EQ(named("counter")->count, -1) << "later uses do nothing";
}

TEST_F(WorldActions, SpeakerLaserAndKillTargets)
{
    gentity_t* speaker = named("speaker");
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->s.eType, ET_SPEAKER);
    int sequence = speaker->s.eventSequence;
    use(speaker);
    // This check is fatal because the slot below is only meaningful if exactly one event was
    // added.
    ASSERT_EQ(speaker->s.eventSequence, sequence + 1);
    // Events are kept in a ring whose size is a power of two, so masking the count gives the slot.
    // The count from before the use is the right one, since an event is stored first and counted
    // afterwards.
    int slot = sequence & (MAX_EVENTS - 1);
    // The masked bits only tell repeats of the same event apart and are not part of the event's
    // number.
    EXPECT_EQ(speaker->s.events[slot] & ~EV_EVENT_BITS, EV_GENERAL_SOUND_VOLUME);
    EXPECT_EQ(server.configstring(CS_SOUNDS + speaker->s.eventParms[slot]), "sound/world/bell.wav");

    runUntil(300);
    gentity_t* laser = named("laser");
    ASSERT_NE(laser, nullptr);
    EXPECT_EQ(laser->s.eType, ET_BEAM);
    EXPECT_TRUE(laser->r.linked) << "spawnflag 1: on";
    EXPECT_FLOAT_EQ(laser->s.origin2[0], 500.0f);
    // The laser stands at height 100 and its target at -100, straight below. The top of the floor
    // brush is at 0, so the beam has to end there and not at the target.
    EXPECT_NEAR(laser->s.origin2[2], 0.0f, 0.2f) << "aimed down at its target: stops on the floor";
    EXPECT_EQ(laser->damage, 7);
    use(laser);
    EXPECT_FALSE(laser->r.linked) << "used again: off";

    gentity_t* victim = named("victim");
    ASSERT_NE(victim, nullptr);
    use(named("killer"));
    // The victim is disarmed at once, before it is freed, so nothing can use it in between.
    EXPECT_EQ(victim->use, nullptr);
    // 150 ms is one frame more than the 100 ms after which the entity is freed.
    runUntil(server.levelTime() + 150);
    EXPECT_FALSE(victim->inuse) << "freed 100 ms later";
}

TEST_F(WorldActions, AlarmBoxesOfOneTeamSwitchTogetherUntilOneIsDestroyed)
{
    // team members hand their names to the team master: found by class
    gentity_t* one = ofClass("alarm_box", 0);
    gentity_t* two = ofClass("alarm_box", 1);
    gentity_t* trig = named("alarmtrig");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(trig, nullptr);
    runUntil(300);
    EXPECT_EQ(one->s.eType, ET_ALARMBOX);
    EXPECT_EQ(one->health, 10);
    EXPECT_EQ(one->teammaster, two->teammaster);
    // The count is taken before the use and compared by difference, so the test does not rely on
    // the trigger never having run before.
    int triggered = trig->scriptAccumBuffer[7];

    int sequence = one->s.eventSequence;
    use(one);
    // The frame is the state of the box: 0 is off, 1 is on and 2 is destroyed.
    EXPECT_EQ(one->s.frame, 1);
    EXPECT_EQ(two->s.frame, 1) << "the team switches together";
    // alarm1 targets the script trigger "alarmtrig", whose "bell" handler adds 1 to accumulator 7.
    // That single step shows the event fired once for the whole team.
    EXPECT_EQ(trig->scriptAccumBuffer[7], triggered + 1) << "its script trigger fired";
    EXPECT_EQ(one->s.eventSequence, sequence) << "a map event switches silently";

    // The box is on at this point. Its death must therefore change two states: its own to
    // destroyed and its mate's from on to off.
    one->die(one, nullptr, nullptr, 10, 0);
    EXPECT_EQ(one->s.frame, 2);
    EXPECT_FALSE(one->takedamage);
    EXPECT_EQ(two->s.frame, 0) << "a destroyed box turns its mates off";
    EXPECT_EQ(trig->scriptAccumBuffer[7], triggered + 1) << "not fired by a broken box";

    use(one);
    EXPECT_EQ(one->s.frame, 2) << "destroyed: no longer switches";
    use(two);
    // The mate still works on its own, and switching the team leaves the destroyed box in its
    // state.
    EXPECT_EQ(two->s.frame, 1);
    EXPECT_EQ(one->s.frame, 2);

    // a player's own switch sounds; a trigger relaying a player's touch does not
    int n = player(TEAM_AXIS, "Switcher");
    ASSERT_GE(n, 0);
    sequence = two->s.eventSequence;
    // The player is only the activator here; the entity that touches the box is the trigger.
    // Whether the switch sounds is decided by the second of these.
    use(two, trig, entity(n));
    EXPECT_EQ(two->s.frame, 0);
    EXPECT_EQ(two->s.eventSequence, sequence) << "relayed: silent";
    use(two, entity(n));
    EXPECT_EQ(two->s.frame, 1);
    // The sequence is still the one from before the relayed use, which is correct because that use
    // added no event. The list therefore holds the sound of the player's switch alone.
    EXPECT_EQ(soundsSince(two, sequence), std::vector<std::string>{"sound/world/alarmswitch.wav"});
}
} // namespace

namespace
{
// an action of the lift's spawn handler that stops the level with its message
struct FatalRow
{
    // Put as the single line of the spawn handler, so the level stops because of this action and
    // no other.
    const char* action;
    // Compared as a whole with the level's error, line break included; some messages end with one
    // and some do not.
    const char* message;
};

class WorldActionErrors : public WorldLevelTest, public ::testing::WithParamInterface<FatalRow>
{
};

// Each row gets its own server run: a script with the one bad action must stop the level while it
// starts, and a valid script must then start a level on the same server. The second half shows
// that the error leaves no state behind that blocks the next start.
TEST_P(WorldActionErrors, BadParametersEndTheLevelWithTheActionsMessage)
{
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_actions", kActionMap));
    std::string script =
        std::string("lift\n{\n\tspawn\n\t{\n\t\t") + GetParam().action + "\n\t}\n}\n";
    ASSERT_NO_FATAL_FAILURE(writeFile("maps/kv_actions_gt5.script", script));
    // startMap is called directly because the start is expected to fail; the fixture's startLevel
    // would count that as a failed test.
    EXPECT_FALSE(server.startMap("kv_actions"));
    EXPECT_EQ(server.levelError(), GetParam().message) << GetParam().action;
    ASSERT_NO_FATAL_FAILURE(
        writeFile("maps/kv_actions_gt5.script", "lift\n{\n\tspawn\n\t{\n\t\twait 1\n\t}\n}\n"));
    ASSERT_TRUE(server.startMap("kv_actions")) << "a fixed script starts again";
}

// Some rows are chosen to get past an earlier check. "gotomarker lift" names an existing entity,
// so the missing speed is what stops it. The coordinates 131073 and 0x20001 are the same number,
// one above the limit of 131072, written in both notations. "1.2.3", "10x" and "0x" begin like
// numbers but are not numbers as whole words.
INSTANTIATE_TEST_SUITE_P(
    Rows, WorldActionErrors,
    ::testing::Values(
        FatalRow{"accum -1 set 1", "G_Scripting: accum buffer is outside range (0 - 10)\n"},
        FatalRow{"globalaccum 8 set 1", "G_Scripting: accum buffer is outside range (0 - 8)\n"},
        FatalRow{"followspline globalaccum 8 s1 100",
                 "G_Scripting: accum buffer is outside range (0 - 7)\n"},
        FatalRow{"gotomarker nowhere 100",
                 "G_Scripting: can't find entity with \"targetname\" = \"nowhere\"\n"},
        FatalRow{"gotomarker lift", "G_Scripting: gotomarker must have a speed\n"},
        FatalRow{"faceangles 0 90 0",
                 "G_Scripting: faceangles requires a <pitch> <yaw> <roll> <duration/GOTOTIME>\n"},
        FatalRow{"mu_fade 1.0 100",
                 "G_Scripting: syntax: mu_fade <target volume 0.0-1.0> <fadeout time>"},
        FatalRow{"km_setwinner 2", "G_ScriptAction_SetWinner: Invalid team number\n"},
        FatalRow{"cvar g_x bogus 1", "G_Scripting: cvar g_x bogus 1: unknown command\n"},
        FatalRow{"cvar g_x inc", "G_Scripting: cvar inc requires a parameter\n"},
        FatalRow{"constructible_health 0",
                 "G_Scripting: \"constructible_health\" has a bad value 0\n"},
        FatalRow{"vkr_dmspawn 131073 0 0 0", "Invalid vkr_dmspawn coordinate\n"},
        FatalRow{"vkr_dmspawn 1.2.3 0 0 0", "Invalid vkr_dmspawn coordinate\n"},
        FatalRow{"vkr_dmspawn 10x 0 0 0", "Invalid vkr_dmspawn coordinate\n"},
        FatalRow{"vkr_dmspawn 0x 0 0 0", "Invalid vkr_dmspawn coordinate\n"},
        FatalRow{"vkr_dmspawn 0x20001 0 0 0", "Invalid vkr_dmspawn coordinate\n"},
        FatalRow{"setstate lift broken", "G_Scripting: setstate with invalid state 'broken'\n"},
        FatalRow{"km_announce_icon 8 hello",
                 "G_ScriptAction_Announce_Icon: icon index parameter out of range 8\n"},
        FatalRow{"setchargetimefactor 0 soldier",
                 "G_Scripting: setchargetimefactor must have a factor\n"}));

class WorldActionEdges : public WorldLevelTest
{
  protected:
    // the lift's spawn handler runs `actions`; the level starts
    void run(const std::string& actions)
    {
        // The map is the same for each test here, but the script holds nothing but the lift's
        // block, so the manager, the tank and the model have no handlers unless a test writes its
        // own script.
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_actions", kActionMap));
        ASSERT_NO_FATAL_FAILURE(writeFile("maps/kv_actions_gt5.script",
                                          "lift\n{\n\tspawn\n\t{\n" + actions + "\n\t}\n}\n"));
        // The spawn handler runs during the start, up to its first waiting action. Tests can read
        // the results of everything before that action as soon as this returns, and need frames
        // only for what comes after it.
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_actions"));
        lift = named("lift");
        ASSERT_NE(lift, nullptr);
    }
    gentity_t* lift = nullptr;
};

// a comma-decimal process locale changes nothing in how map scripts read their numbers
TEST_F(WorldActionEdges, SpawnCoordinatesReadTheSameUnderACommaLocale)
{
    // The object has to exist before the level starts and stay until the script has been read,
    // hence a local variable of the test's whole scope.
    CommaLocale comma;
    if (!comma.set)
        KVR_COMMA_LOCALE_MISSING();
    // With a comma as the decimal sign, a locale-dependent reading of "10.5" would stop at the
    // point. The word would then not be a whole number and the level would end with an error, so
    // the successful start is the check.
    ASSERT_NO_FATAL_FAILURE(run("vkr_dmspawns 1\nvkr_dmspawn 10.5 -2e1 30 90"));
}

// every whole-word number the C library reads is a coordinate, hexadecimal ones too
TEST_F(WorldActionEdges, HexadecimalSpawnCoordinatesAreNumbers)
{
    CommaLocale comma;
    // The values are 16, -3 (1.5 times 2 to the power 1) and 131072. The last is the largest
    // coordinate allowed, so the limit itself is tested from its accepted side.
    ASSERT_NO_FATAL_FAILURE(run("vkr_dmspawn 0x10 -0x1.8p1 0X20000 90\naccum 0 set 1"));
    // A bad coordinate would have stopped the level; this mark shows that the handler went on past
    // the spawn point.
    EXPECT_EQ(lift->scriptAccumBuffer[0], 1);
}

// the fog colour reads decimal numbers only: a hexadecimal word stops at its "x"
TEST_F(WorldActionEdges, ScriptFogColourReadsDecimalNumbers)
{
    ASSERT_NO_FATAL_FAILURE(run("setglobalfog 0 1000 ( 0x10 0x1p3 .25e1x ) 2048"));
    // "0x10" and "0x1p3" both give 0, the digit before the "x", and ".25e1x" gives 2.5 because the
    // exponent is still read before the "x" ends the number.
    EXPECT_EQ(server.configstring(33), "0 1000 0.000000 0.000000 2.500000 2048.000000");
}

// 100 units at 1e-38 units a second would take longer than any time the level can hold:
// the move lasts the longest a move may (0x3FFFFFFF ms) and creeps instead of jumping
TEST_F(WorldActionEdges, ATinySpeedGivesTheLongestMoveAndNoJump)
{
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_actions", kActionMap));
    // Two blocks try the same speed on a mover that waits for its move and on a model that does
    // not, since the two kinds get different durations. The lift waits 50 ms before it starts.
    ASSERT_NO_FATAL_FAILURE(
        writeFile("maps/kv_actions_gt5.script",
                  "lift\n{\n\tspawn\n\t{\n\t\twait 50\n\t\tgotomarker m100 1e-38 wait\n"
                  "\t\taccum 0 set 1\n\t}\n}\n"
                  "med\n{\n\tspawn\n\t{\n\t\tgotomarker m100 1e-38\n"
                  "\t\taccum 0 set 1\n\t}\n}\n"));
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_actions"));
    lift = named("lift");
    gentity_t* med = ofClass("script_model_med");
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(med, nullptr);
    runUntil(server.levelTime() + 500);

    EXPECT_EQ(lift->s.pos.trDuration, 0x3FFFFFFF) << "a mover";
    EXPECT_EQ(lift->scriptAccumBuffer[0], 0) << "with wait: still waiting";
    // In the half second that is run the lift covers well under a thousandth of a unit, so it
    // counts as not moved within the tolerance.
    EXPECT_NEAR(lift->r.currentOrigin[0], 0.0f, 0.01f);
    // without wait the longest move is still raised to the next 50 ms frame
    EXPECT_EQ(med->s.pos.trDuration, 0x3FFFFFFF + 27) << "not a mover";
    EXPECT_EQ(med->scriptAccumBuffer[0], 1);
    EXPECT_NEAR(med->r.currentOrigin[0], 0.0f, 0.01f);
    EXPECT_NEAR(med->r.currentOrigin[1], 300.0f, 0.01f);
}

// a speed beyond the float range is held to the largest float, as map numbers are held: the
// move takes no time (100 0 100 lies about 321 units from the model); the model that is no
// mover keeps a finite delta and, its move over at once, stays where it stood; the mover
// takes its shortest leg of 1 ms and arrives
TEST_F(WorldActionEdges, ASpeedBeyondTheFloatRangeIsHeldAndEveryOriginStaysFinite)
{
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_actions", kActionMap));
    // 1e39 is beyond the largest float, about 3.4e38. Read without a limit it would become
    // infinite, and an infinite delta multiplied by a time of 0 is not a number.
    ASSERT_NO_FATAL_FAILURE(
        writeFile("maps/kv_actions_gt5.script",
                  "lift\n{\n\tspawn\n\t{\n\t\twait 50\n\t\tgotomarker m100 1e39 wait\n"
                  "\t\taccum 0 set 1\n\t}\n}\n"
                  "med\n{\n\tspawn\n\t{\n\t\tgotomarker m100 1e39\n"
                  "\t\taccum 0 set 1\n\t}\n}\n"));
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_actions"));
    lift = named("lift");
    gentity_t* med = ofClass("script_model_med");
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(med, nullptr);
    runUntil(server.levelTime() + 500);

    // The two kinds of entity end in different places: the model's end is the origin it was
    // spawned at, while the lift's end is the marker m100.
    const struct
    {
        const char* what;
        gentity_t* ent;
        float end[3];
    } cases[] = {{"not a mover", med, {0, 300, 40}}, {"a mover", lift, {100, 0, 100}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.ent->scriptAccumBuffer[0], 1) << "the move is over";
        for (int i = 0; i < 3; i++)
        {
            EXPECT_TRUE(std::isfinite(c.ent->s.pos.trDelta[i])) << i;
            EXPECT_NEAR(c.ent->r.currentOrigin[i], c.end[i], 0.01f) << i;
            // The base is checked as well as the current origin, because later positions are
            // computed from it and a bad value there would show up only in the next move.
            EXPECT_NEAR(c.ent->s.pos.trBase[i], c.end[i], 0.01f) << i;
        }
    }
}

// a turn longer than any time the level can hold lasts the longest a move may and waits
TEST_F(WorldActionEdges, FaceanglesOfTheLargestDurationTurnsForTheLongestMove)
{
    ASSERT_NO_FATAL_FAILURE(run("wait 50\nfaceangles 0 90 0 2147483647\naccum 0 set 1"));
    frames(20);
    EXPECT_EQ(lift->s.apos.trDuration, MOVER_LONGEST_MOVE);
    EXPECT_EQ(lift->scriptAccumBuffer[0], 0) << "still turning";
    // 20 frames are about a second out of more than a billion milliseconds, so of the 90 degrees
    // less than a ten-thousandth has been turned. Above 0 shows that the turn runs, below 0.001
    // that it does not jump.
    EXPECT_GT(lift->r.currentAngles[YAW], 0.0f);
    EXPECT_LT(lift->r.currentAngles[YAW], 0.001f);
}

// sums of script numbers at the ends of the int range end there
TEST_F(WorldActionEdges, TankAmmoAndRollDampingSumsEndAtTheIntRange)
{
    ASSERT_NO_FATAL_FAILURE(run("wait 50\nsettankammo lift 2147483647\naddtankammo lift 10\n"
                                "followspline 0 s1 100 roll -2147483647 0 dampout\naccum 0 set 1"));
    frames(2); // the splines are built after the lift spawned
    EXPECT_EQ(lift->s.effect1Time, INT_MAX);
    // Comparing floats exactly is fine here: INT_MIN is a power of two and has an exact float
    // value.
    EXPECT_EQ(lift->s.apos.trBase[1], (float)INT_MIN) << "-2147483647 - 10000, lowered";
    EXPECT_EQ(lift->scriptAccumBuffer[0], 1);
}

// a user respawn time in seconds too large for milliseconds gives the largest time
TEST_F(WorldActionEdges, UserRespawnTimeBeyondTheIntRangeInMillisecondsEndsThere)
{
    // 3000000 seconds are 3000000000 ms, above the int range, and the negative value lies below
    // it. The cvars must be set before the level starts, because the spawn handler reads them;
    // they take precedence over the 30 and 25 seconds of the script.
    server.cvars().set("g_userAxisRespawnTime", "3000000", HOST_SET_CONSOLE);
    server.cvars().set("g_userAlliedRespawnTime", "-3000000", HOST_SET_CONSOLE);
    ASSERT_NO_FATAL_FAILURE(run("km_axis_respawntime 30\nkm_allied_respawntime 25"));
    EXPECT_EQ(server.cvars().string("g_redlimbotime"), "2147483647");
    EXPECT_EQ(server.cvars().string("g_bluelimbotime"), "-2147483648");
}

// the frame time is 1000 / fps in whole milliseconds for any rate but 0
TEST_F(WorldActionEdges, StartanimationFrameTimeForEveryRate)
{
    // The division drops the fraction: 1000 / 3 is 333 and 1000 / 2000 is 0. A rate of 0 has to be
    // caught before dividing and gives 0 as well.
    const struct
    {
        const char* fps;
        int msec;
    } cases[] = {{"20", 50}, {"3", 333}, {"-20", -50}, {"2000", 0}, {"0", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fps);
        ASSERT_NO_FATAL_FAILURE(run(std::string("startanimation 4 8 ") + c.fps + " norandom"));
        EXPECT_EQ(lift->s.weapon, c.msec);
        EXPECT_EQ(lift->s.frame, 0);
        // Each case starts a level of its own, so the one before has to be shut down first.
        server.shutdownLevel();
    }
    // The loop leaves no level running; this starts a plain one, so the test ends in the same
    // state as the others.
    ASSERT_NO_FATAL_FAILURE(run("wait 1"));
}

TEST_F(WorldActionEdges, AccumulatorAbortEndsTheHandlerThere)
{
    // Accumulator 0 is still 0 and the test asks for 1, so the handler stops there and the second
    // line must not run.
    run("accum 0 abort_if_not_equal 1\naccum 1 set 5");
    EXPECT_EQ(lift->scriptAccumBuffer[1], 0);
    // -1 means that no handler is active. An aborted handler that was still held would be run
    // again in the next frame.
    EXPECT_EQ(lift->scriptStatus.scriptEventIndex, -1) << "ended without waiting";
}

TEST_F(WorldActionEdges, PlaysoundVolumeAndLoopAndFreezeShareTheirFields)
{
    run("playsound sound/a.wav volume 200\naccum 0 set 1\nplaysound sound/b.wav looping\n"
        "freezeanimation");
    EXPECT_EQ(lift->s.onFireStart, 127) << "the loop's 255 halved after the volume's 100";
    EXPECT_EQ(lift->s.loopSound, 1) << "freezeanimation writes the loop sound field";
    // The slot before the current count is that of the newest event. It holds a.wav although b.wav
    // was played later, so the looping sound is not sent as an event.
    int slot = (lift->s.eventSequence - 1) & (MAX_EVENTS - 1);
    EXPECT_EQ(lift->s.events[slot] & ~EV_EVENT_BITS, EV_GENERAL_SOUND_VOLUME);
    EXPECT_EQ(server.configstring(CS_SOUNDS + lift->s.eventParms[slot]), "sound/a.wav");
}

TEST_F(WorldActionEdges, HaltCostsOneFrameAndAbortmoveNone)
{
    // The two actions differ in whether they give up the frame: halt ends the handler's turn and
    // the mark after it is set one frame later, while the mark after abortmove is set in the same
    // frame.
    run("halt\naccum 0 set 1\nabortmove\naccum 1 set 1");
    EXPECT_EQ(lift->scriptAccumBuffer[0], 0) << "halt waits one frame";
    frames(1);
    EXPECT_EQ(lift->scriptAccumBuffer[0], 1);
    EXPECT_EQ(lift->scriptAccumBuffer[1], 1) << "abortmove goes straight on";
}

TEST_F(WorldActionEdges, WaitingSpawnpointSetupAndStatesAndDamage)
{
    run("setdamagable lift 0\nsetstate lift invisible\nsetstate nobody default\n"
        "allowtankexit no\nsettankammo lift 40\naddtankammo lift 30 50");
    // The five actions touch separate fields, so they can share one handler. The setstate on
    // "nobody" finds no entity and only warns; the tank ammo lines after it still run.
    EXPECT_FALSE(lift->takedamage);
    EXPECT_EQ(lift->entstate, STATE_INVISIBLE);
    EXPECT_TRUE(printed("^1Warning: setstate called and no entities found\n"));
    EXPECT_EQ(lift->s.effect1Time, 50) << "40 + 30 lowered to the maximum";
}

TEST_F(WorldActionEdges, PrintLevelsAndAccumulatorPrints)
{
    // Set before the level starts, because the prints happen during the start. A print with a
    // level above this cvar is left out: /2 is hidden and /1 is shown.
    server.cvars().set("g_scriptDebugLevel", "1", HOST_SET_MODULE);
    run("print /2 hidden text\nprint /1 shown text\naccum 4 set 9\nprintaccum 4");
    EXPECT_FALSE(printed("hidden text"));
    EXPECT_TRUE(printed("(G_Script) lift-> shown text\n"));
    EXPECT_TRUE(printed("(G_Script) lift: Accum[4] = 9\n"));
}

// the level set by "setdebuglevel" holds for the very next print of the same handler
TEST_F(WorldActionEdges, SetdebuglevelCountsForTheNextPrintAtOnce)
{
    // The level is raised and lowered within one handler that never waits. A value refreshed just
    // once a frame would hide the first text.
    run("setdebuglevel 2\nprint /2 raised text\nsetdebuglevel 0\nprint /1 lowered text");
    EXPECT_TRUE(printed("(G_Script) lift-> raised text\n"));
    EXPECT_FALSE(printed("lowered text"));
    EXPECT_EQ(server.cvars().string("g_scriptDebugLevel"), "0");
}

// the frame a playanim shows a given time after it became the head, while its handler
// still waits; numbers of any size neither overflow nor end the animation early
TEST_F(WorldActionEdges, PlayanimFramesAndEndTimesForNumbersOfAnySize)
{
    // At 20 frames a second, 150 ms are 3 frames and 350 ms are 7. For "10 4" the length is -6, so
    // 7 mod -6 is 1 and frame 11 is shown. With "rate 1e30" the frame is held at the end of the
    // range, 10. From -2000000000 to 2000000000 the length itself is larger than an int can hold,
    // yet after 50 ms exactly one frame has passed.
    const struct
    {
        const char* params;
        int at;
        int frame;
    } cases[] = {
        // a loop whose end is below its start counts up from the start: 3 mod -6 is 3
        {"10 4 looping 1000", 150, 13}, {"10 4 looping 1000", 350, 11},
        {"0 999999999 x", 150, 3},      {"0 10 looping 99999999999", 600, 2},
        {"0 10 rate 1e30", 150, 10},    {"-2000000000 2000000000 looping 100", 50, -1999999999},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.params);
        ASSERT_NO_FATAL_FAILURE(run(std::string("playanim ") + c.params + "\naccum 0 set 1"));
        // The time at which playanim became the current action. Frames are counted from here and
        // not from the start of the level.
        const int head = lift->scriptStatus.scriptStackChangeTime;
        // Makes sure the moment to look at is still ahead; otherwise runUntil would have nothing
        // to run and a later frame would be compared.
        ASSERT_LT(server.levelTime(), head + c.at);
        runUntil(head + c.at);
        EXPECT_EQ(lift->s.frame, c.frame);
        EXPECT_EQ(lift->scriptAccumBuffer[0], 0) << "still playing";
        server.shutdownLevel();
    }
    ASSERT_NO_FATAL_FAILURE(run("wait 1"));
}

// of two brush models of one name the first is taken
TEST_F(WorldActionEdges, SetModelFromBrushmodelTakesTheFirstOfTwoOfOneName)
{
    // the lift, the tank and the two alarm boxes are *1 to *4
    const std::string map = std::string(kActionMap) + R"(
{
"classname" "func_brushmodel"
"targetname" "stage"
box ( 0 0 0 ) ( 8 8 8 )
}
{
"classname" "func_brushmodel"
"targetname" "STAGE"
box ( 0 0 0 ) ( 16 16 16 )
}
)";
    // The two brush models are appended after the whole map, so they follow the four existing ones
    // and become *5 and *6.
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_actions", map.c_str()));
    // The script writes "Stage", which equals neither "stage" nor "STAGE". Names are matched
    // without regard to case, so both are candidates and the order in the map decides.
    ASSERT_NO_FATAL_FAILURE(writeFile("maps/kv_actions_gt5.script",
                                      "lift\n{\n\tspawn\n\t{\n\t\twait 50\n"
                                      "\t\tsetmodelfrombrushmodel Stage\n\t}\n}\n"));
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_actions"));
    lift = named("lift");
    ASSERT_NE(lift, nullptr);
    frames(3); // the brush models are listed after the lift spawned
    EXPECT_EQ(lift->s.modelindex, 5);
}

// a handler that finishes at once keeps the animation and the move its actions
// started, and the handler that waited goes on waiting to its planned time
TEST_F(WorldActionEdges, AHandlerThatEndsAtOnceKeepsItsAnimationAndItsMove)
{
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_actions", kActionMap));
    // In both blocks the spawn handler triggers a second handler on its own entity and then waits.
    // That second handler holds a single action that does not wait, so it ends in the frame it
    // began and the outer handler takes over again.
    ASSERT_NO_FATAL_FAILURE(writeFile("maps/kv_actions_gt5.script", R"(
lift
{
	spawn
	{
		trigger lift anim
		wait 5000
		accum 0 set 1
	}
	trigger anim
	{
		playanim 0 6 forever
	}
}
med
{
	spawn
	{
		trigger med go
		wait 5000
		accum 0 set 1
	}
	trigger go
	{
		gotomarker m100 50
	}
}
)"));
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_actions"));
    lift = named("lift");
    gentity_t* med = ofClass("script_model_med");
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(med, nullptr);
    const int head = lift->scriptStatus.scriptStackChangeTime;

    // 20 frames a second at 50 ms a frame: six frames in a row show 0 to 5 each once
    std::set<int> shown;
    // Six frames that yield six different numbers must have shown each of them exactly once,
    // whichever came first. A restart of the animation by the outer handler would repeat a number
    // and leave a gap.
    for (int i = 0; i < 6; i++)
    {
        server.runFrame();
        shown.insert(lift->s.frame);
    }
    EXPECT_EQ(shown, (std::set<int>{0, 1, 2, 3, 4, 5}));
    // The flag belongs to the entity and not to the handler, so it outlives the handler that ran
    // playanim.
    EXPECT_TRUE(lift->scriptStatus.scriptFlags & SCRIPTFLAG_ANIMATING);

    // the model's server position follows the move its clients see: 321.9 units to m100
    runUntil(head + 1000);
    vec3_t seen;
    // Evaluates the same trajectory that is sent to the clients. If the server stopped moving the
    // model when the handler ended, the two positions would drift apart.
    BG_EvaluateTrajectory(&med->s.pos, server.levelTime(), seen, kfalse, med->s.effect2Time);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(med->r.currentOrigin[i], seen[i], 0.01f) << i;
    const vec3_t spawned = {0, 300, 40};
    // A second at 50 units a second is about 50 units; the limit of 40 leaves room for the time
    // before the move began and for the slowing by the rounded duration.
    EXPECT_GT(Distance(med->r.currentOrigin, spawned), 40.0f) << "50 u/s for a second";

    // a wait of 5000 ends on the first frame after head + 5000
    runUntil(head + 5000);
    EXPECT_EQ(lift->scriptAccumBuffer[0], 0);
    EXPECT_EQ(med->scriptAccumBuffer[0], 0);
    runUntil(head + 5050);
    EXPECT_EQ(lift->scriptAccumBuffer[0], 1) << "the wait ends at its planned time";
    EXPECT_EQ(med->scriptAccumBuffer[0], 1);
}

// a charge time scaled from the largest cvar value a server may set stays the largest
TEST_F(WorldActionEdges, ChargeTimeFactorOfTheLargestChargeTimeStaysInRange)
{
    server.cvars().set("g_soldierChargeTime", "2147483647", HOST_SET_CONSOLE);
    // as a float the cvar is 2147483648: whole, it ends at the largest int; half of it
    // is 1073741824
    ASSERT_NO_FATAL_FAILURE(
        run("setchargetimefactor 0 soldier 1\nsetchargetimefactor 1 soldier 0.5"));
    const std::string& cs = server.configstring(CS_CHARGETIMES);
    // The search includes the backslash after the number, so a longer number that begins with the
    // same digits does not pass.
    EXPECT_NE(cs.find("\\axs_sld\\2147483647\\"), std::string::npos) << cs;
    EXPECT_NE(cs.find("\\ald_sld\\1073741824\\"), std::string::npos) << cs;
}

// the remaining rows in one handler of the script mover: each leaves its mark
TEST_F(WorldActionEdges, EveryOtherRowRunsOnTheScriptMover)
{
    // The order of these lines matters. resetscript gives up the frame, so everything before it is
    // done when run returns and everything after it needs more frames. startcam stands next to
    // last because the handler stays there; the accumulator line after it must not be reached.
    run("setrotation 10 20 30\nsetspeed 1 2 3 gravity\nattatchtotrain lift 64\n"
        "startanimation 4 8 20 norandom noloop nolerp\nunfreezeanimation\n"
        "changemodel models/mapobjects/other.md3\nstopsound\nfadeallsounds down 500\n"
        "mu_play sound/music/b.wav 300\nmu_stop 250\ntogglespeaker nobody\n"
        "setdebuglevel 3\nkm_announce_icon 2 \"Hold\"\nkm_teamvoiceannounce 1 sound/v.wav\n"
        "km_addteamvoiceannounce 1 sound/v.wav\nkm_addteamvoiceannounce 1 sound/v.wav\n"
        "km_removeteamvoiceannounce 1 sound/w.wav\nresetscript\nprintglobalaccum 0\n"
        "entityscriptname nextmap\naiscriptname x\nkm_axis_respawntime 20\n"
        "km_allied_respawntime 25\nkm_set_main_objective 1\nkm_endround\nkm_endwait\n"
        "km_set_round_timelimit 20\nkm_set_round_fraglimit 30\nkm_set_round_AAbasetime 40\n"
        "km_set_demolition_team 0\nkm_set_hostage_team 1\nkm_addscore 1 5\nscore 12\n"
        "disablemessage lift\nset { \"count\" \"77\" }\nspawnrubble nothing\n"
        "repairmg42 lift\nallowtankenter 2\nconstructible_class 2\nconstructible_duration 0\n"
        "constructible_weaponclass 3\nconstructible_chargebarreq 0.5\n"
        "constructible_constructxpbonus 4\nconstructible_destructxpbonus 6\nspawnbot /name x\n"
        "removebot x\nbotgebugging ON\nsetbotgoalstate lift allies active\n"
        "setbotgoalpriority lift axis level 3\nsetaasstate lift avoid\nvkr_dmspawns 1\n"
        "vkr_dmspawn 10 20 30 90\nstoprotation\naccum 9 set 1\nstartcam cam.camera 1\n"
        "accum 9 set 2");
    // These values are read before the next frames because stoprotation, which comes after the
    // pause, sets the angles to stationary again.
    EXPECT_EQ(lift->s.apos.trType, TR_LINEAR);
    EXPECT_FLOAT_EQ(lift->s.apos.trDelta[2], 30.0f);
    EXPECT_EQ(lift->s.pos.trType, TR_GRAVITY);
    EXPECT_FLOAT_EQ(lift->s.pos.trDelta[2], 3.0f);
    EXPECT_EQ(lift->scriptAccumBuffer[9], 0) << "resetscript pauses one frame";
    frames(2);
    EXPECT_EQ(lift->s.apos.trType, TR_STATIONARY) << "stoprotation after setrotation";
    // attatchtotrain writes this field first and startanimation then overwrites it, so the value
    // left is the 8 of "startanimation 4 8 20".
    EXPECT_EQ(lift->s.torsoAnim, 8) << "startanimation's frame count after the train number";
    EXPECT_EQ(lift->s.eFlags & 0x20000, 0x20000);
    EXPECT_FLOAT_EQ(lift->s.angles2[0], 64.0f);
    EXPECT_EQ(lift->s.legsAnim, 4);
    EXPECT_EQ(lift->s.weapon, 50);
    EXPECT_EQ(lift->s.frame, 0);
    EXPECT_EQ(lift->s.clientNum, 1);
    EXPECT_EQ(lift->s.animMovetype, 1);
    EXPECT_EQ(server.configstring(CS_MODELS + lift->s.modelindex2), "models/mapobjects/other.md3");
    EXPECT_TRUE(server.broadcastCommands().size() >= 2);
    const auto& all = server.broadcastCommands();
    for (const char* text : {"snd_fade 0.000000 500 1", "mu_play sound/music/b.wav 0",
                             "mu_stop 250\n", "cpmi 2 \"Hold\""})
        EXPECT_NE(std::find(all.begin(), all.end(), text), all.end()) << text;
    EXPECT_EQ(server.cvars().string("g_scriptDebugLevel"), "3");
    EXPECT_EQ(server.cvars().string("g_scriptName"), "nextmap");
    EXPECT_EQ(server.cvars().string("g_redlimbotime"), "20000");
    EXPECT_EQ(server.cvars().string("g_bluelimbotime"), "25000");
    EXPECT_EQ(server.cvars().string("timelimit"), "20");
    EXPECT_EQ(server.cvars().string("fraglimit"), "30");
    EXPECT_EQ(server.cvars().string("g_aabasetime"), "40");
    EXPECT_EQ(server.cvars().string("bot_debug"), "1");
    EXPECT_EQ(lift->vkrObjectiveScore, 12);
    EXPECT_EQ(lift->s.aiState, 1);
    // count held the spawn health of 50 until the action read its block of key and value as the
    // map's own keys are read.
    EXPECT_EQ(lift->count, 77) << "set applies a spawn key";
    EXPECT_EQ(lift->health, 100) << "class 2's health";
    EXPECT_EQ(lift->constructibleStats.duration, 0);
    // The script counts weapon classes from 1 and the stored number counts from 0, so 3 becomes 2.
    EXPECT_EQ(lift->constructibleStats.weaponclass, 2);
    EXPECT_FLOAT_EQ(lift->constructibleStats.chargebarreq, 0.5f);
    EXPECT_FLOAT_EQ(lift->constructibleStats.destructxpbonus, 6.0f);
    // The priorities are kept per team, and the action names the axis only; the entry of the other
    // team stays 0.
    EXPECT_EQ(lift->goalPriority[0], 3);
    EXPECT_EQ(lift->goalPriority[1], 0);
    EXPECT_TRUE(printed("VKR GT7 custom deathmatch spawns: disabled\n")) << "game type 5";
    EXPECT_TRUE(printed("(G_Script) GlobalAccum[0] = 0\n"));
    // The last line of the handler would set 2, so 1 shows both that the pause of resetscript
    // ended and that startcam still holds the handler.
    EXPECT_EQ(lift->scriptAccumBuffer[9], 1) << "startcam never finishes on a mover";
}
// clang-format off
const char* const kAlertMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 0 25"
}
{
"classname" "script_multiplayer"
}
{
"classname" "func_explosive"
"targetname" "crate"
"scriptName" "crate"
box ( 100 100 0 ) ( 140 140 40 )
}
{
"classname" "info_notnull"
"targetname" "plane"
"origin" "0 0 500"
}
{
"classname" "misc_firetrails"
"targetname" "trails"
"target" "plane"
}
)";

// The crate's death handler leads back to the manager and would set its accumulator 0, so that
// number tells whether a death event was raised. The wait of 500 ms gives the test time to see the
// entities before they are alerted.
const char* const kAlertScript = R"(
game_manager
{
	spawn
	{
		wait 500
		alertentity crate
		alertentity trails
	}
	trigger crate_death
	{
		accum 0 set 1
	}
}

crate
{
	death
	{
		trigger game_manager crate_death
	}
}
)";
// clang-format on

// An entity with an alert entry of its own is alerted through it: an explosive brush blows
// up without its script's death event (that is its use), the fire trails go away.
TEST_F(WorldActionEdges, AlertentityRunsAnEntitysOwnAlertEntry)
{
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_alerts", kAlertMap));
    ASSERT_NO_FATAL_FAILURE(writeFile("maps/kv_alerts_gt5.script", kAlertScript));
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_alerts"));
    gentity_t* manager = ofClass("script_multiplayer");
    ASSERT_NE(manager, nullptr);
    // 4 frames are 200 ms: the fire trails have been created by then, and the alerts after 500 ms
    // are still to come.
    frames(4);
    ASSERT_NE(ofClass("left_firetrail"), nullptr);
    ASSERT_NE(ofClass("right_firetrail"), nullptr);
    // 1000 ms more take the level past the manager's wait, so both alerts have run.
    runUntil(server.levelTime() + 1000);
    // Fatal, and with the level's error as its text: if an alert stopped the level, the entity
    // checks below would say nothing useful.
    ASSERT_TRUE(server.levelRunning()) << server.levelError();
    EXPECT_EQ(named("crate"), nullptr) << "the brush blew up";
    // The brush is gone and yet the trigger chain from its death handler to the manager did not
    // run, so it was blown up through its own alert entry.
    EXPECT_EQ(manager->scriptAccumBuffer[0], 0) << "no death event";
    EXPECT_EQ(ofClass("left_firetrail"), nullptr);
    EXPECT_EQ(ofClass("right_firetrail"), nullptr);
}
} // namespace
