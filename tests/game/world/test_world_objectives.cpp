// Objectives in the real module: the two configuration strings of each objective
// info, the indicators spawned for their targets, objective brushes that fire for
// the right player once a second, and the limit of 18 objectives.
#include <cstring>

#include "world_level.h"

namespace
{

// clang-format off
const char* const kObjectiveMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "trigger_objective_info"
"track" "Blow up the radar"
"shortname" "Radar"
"objnumber" "2"
"objflags" "3"
"spawnflags" "1"
"target" "radar"
box ( -264 -64 0 ) ( -136 64 128 )
}
{
"classname" "func_obj_touch"
"targetname" "radar"
"target" "gate"
"spawnflags" "1"
box ( -232 -32 0 ) ( -168 32 64 )
}
{
"classname" "func_door"
"targetname" "gate"
"angle" "-1"
"speed" "100"
"wait" "-1"
box ( -1500 -32 0 ) ( -1484 32 128 )
}
{
"classname" "trigger_objective_info"
"track" "Not in this round"
"spawnflags" "64"
box ( 300 300 0 ) ( 364 364 64 )
}
{
"classname" "trigger_objective_info"
"track" "Hold the bridge"
"origin" "500 -500 8"
box ( -8 -8 -8 ) ( 8 8 8 )
}
)";
// clang-format on

class WorldObjectives : public WorldLevelTest
{
  protected:
    // The map has to be written before startLevel() can load it, and each step is wrapped so that
    // a failure in one keeps the next from running.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_objectives", kObjectiveMap));
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_objectives"));
    }

    // Puts a client on a spot and lets it touch what is there. The touch happens within
    // clientThink, so callers can check its effects at once, at the same level time.
    void standAt(int n, float x, float y)
    {
        // Moves the level time on, so that each call sends a command later than the one before;
        // two calls in a row are therefore one frame apart.
        server.runFrame();
        client(n)->ps.origin[0] = x;
        client(n)->ps.origin[1] = y;
        client(n)->ps.origin[2] = 25;
        // Speed left over from earlier would carry the player off the spot during the command.
        VectorClear(client(n)->ps.velocity);
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        server.clientThink(n, cmd);
    }
};

TEST_F(WorldObjectives, EachObjectivePublishesItsTextAndKeysInSpawnOrder)
{
    gentity_t* radar = ofClass("trigger_objective_info");
    ASSERT_NE(radar, nullptr);
    // Texts start at string 769 and key strings at 787, 18 places further on, so the objective
    // with index i owns 769 + i and 787 + i.
    EXPECT_EQ(server.configstring(769), "Blow up the radar");
    // the brush has no origin: its centre (-200, 0, 64) is published
    char expected[160];
    // The entity number is filled in at run time because it depends on the spawn order. o and s
    // repeat the map's objflags 3 and spawnflags 1, and z is the middle of 0 and 128.
    snprintf(expected, sizeof(expected),
             "\\e\\%d\\o\\3\\cix\\0\\cia\\0\\s\\1\\n\\Radar\\x\\-200\\y\\0\\z\\64",
             radar->s.number);
    EXPECT_EQ(server.configstring(787), expected);
    EXPECT_EQ(radar->s.eType, ET_OID_TRIGGER);
    EXPECT_EQ(radar->s.teamNum, 0);

    // flag 64: absent in game type 5, so the bridge takes index 1 with its own origin
    EXPECT_EQ(server.configstring(770), "Hold the bridge");
    // ofClass() counts entities, not published objectives: the skipped one still exists and is the
    // second of its class, although it uses up no index.
    gentity_t* skipped = ofClass("trigger_objective_info", 1);
    gentity_t* bridge = ofClass("trigger_objective_info", 2);
    ASSERT_NE(skipped, nullptr);
    ASSERT_NE(bridge, nullptr);
    EXPECT_NE(skipped->s.eType, ET_OID_TRIGGER) << "stays without strings or callbacks";
    // an empty short name leaves the key out of the info string
    snprintf(expected, sizeof(expected),
             "\\e\\%d\\o\\0\\cix\\0\\cia\\0\\s\\0\\x\\500\\y\\-500\\z\\8", bridge->s.number);
    EXPECT_EQ(server.configstring(788), expected);
    // Two objectives were published, so the third place of both ranges has to be empty; a string
    // here would mean that the skipped one had taken an index.
    EXPECT_EQ(server.configstring(771), "");
    EXPECT_EQ(server.configstring(789), "");
}

TEST_F(WorldObjectives, TargetedBrushGetsAnIndicatorShowingTheObjectiveNumber)
{
    runUntil(500);
    gentity_t* radar = ofClass("trigger_objective_info");
    gentity_t* brush = named("radar");
    ASSERT_NE(radar, nullptr);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->s.eType, 63);
    // The links go both ways: the brush knows its objective as parent, and the objective its brush
    // as target_ent.
    EXPECT_EQ(brush->parent, radar);
    EXPECT_EQ(radar->target_ent, brush);
    gentity_t* indicator = ofClass("explosive_indicator");
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->s.eType, ET_EXPLOSIVE_INDICATOR);
    EXPECT_EQ(indicator->r.svFlags, SVF_BROADCAST);
    EXPECT_EQ(indicator->s.teamNum, 1);
    // The 2 is the map's "objnumber", not the index of the objective, which is 0 here.
    EXPECT_EQ(indicator->s.onFireStart, 2);
    EXPECT_EQ(indicator->r.ownerNum, radar->s.number);
    EXPECT_FLOAT_EQ(indicator->s.pos.trBase[0], -200.0f);

    // dynamited hides the number, default shows it again, inactive removes it
    brush->entstate = STATE_DYNAMITED;
    // The indicator follows the brush's state only as frames run; three of them give it time to
    // notice the change.
    runUntil(server.levelTime() + 150);
    EXPECT_EQ(indicator->s.onFireStart, 0);
    brush->entstate = STATE_DEFAULT;
    runUntil(server.levelTime() + 150);
    EXPECT_EQ(indicator->s.onFireStart, 2);
    brush->entstate = STATE_INACTIVE;
    runUntil(server.levelTime() + 150);
    // The entity is looked up anew by class because the indicator is gone by now, and the old
    // pointer must not be read any more.
    EXPECT_EQ(ofClass("explosive_indicator"), nullptr);
}

TEST_F(WorldObjectives, ObjectiveBrushFiresForItsTeamAtMostOnceASecond)
{
    int specops = connect("\\name\\Bravo");
    int terrorist = connect("\\name\\Alpha");
    ASSERT_GE(specops, 0);
    ASSERT_GE(terrorist, 0);
    enter(specops, TEAM_ALLIES, 0);
    enter(terrorist, TEAM_AXIS, 0);
    runUntil(500);
    gentity_t* brush = named("radar");
    gentity_t* gate = named("gate");
    ASSERT_NE(brush, nullptr);
    ASSERT_NE(gate, nullptr);

    standAt(specops, -200, 0);
    EXPECT_EQ(gate->moverState, MOVER_POS1) << "flag 1: terrorists only";
    EXPECT_EQ(brush->eventTime, 0);
    // Clears the spot, so that the next touch can only come from the terrorist.
    standAt(specops, 1000, 1000);

    standAt(terrorist, -200, 0);
    EXPECT_EQ(gate->moverState, MOVER_1TO2);
    // eventTime is the moment until which further touches are ignored. No frame has run since the
    // touch, so the level time is still the one it was computed from.
    EXPECT_EQ(brush->eventTime, server.levelTime() + 1000);
    int first = brush->eventTime;
    standAt(terrorist, -200, 0);
    // The gate is already moving and could not show a second firing, so it is read from eventTime,
    // which each accepted touch pushes on.
    EXPECT_EQ(brush->eventTime, first) << "a second touch within the second is ignored";
    runUntil(first + 50);
    standAt(terrorist, -200, 0);
    EXPECT_GT(brush->eventTime, first);
}

// a preplaced allied charge inside the allied objective, and a terrorist objective at the
// world's origin that the charge does not touch
const char* const kChargeMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "trigger_objective_info"
"track" "Terrorist depot"
"scriptname" "axisdepot"
"spawnflags" "1"
box ( -32 -32 -32 ) ( 32 32 32 )
}
{
"classname" "trigger_objective_info"
"track" "Allied depot"
"scriptname" "alliesdepot"
"spawnflags" "2"
box ( 499 -100 0 ) ( 701 100 64 )
}
{
"classname" "misc_dynamite"
"spawnflags" "2"
"origin" "600 0 10"
}
)";

// Both objectives count their own "dynamited" events in accumulator 0, which lets the test see
// which of them was alerted and how often.
const char* const kChargeScript = R"(
axisdepot
{
    dynamited
    {
        accum 0 inc 1
    }
}
alliesdepot
{
    dynamited
    {
        accum 0 inc 1
    }
}
)";

class WorldObjectiveCharges : public WorldLevelTest
{
};

TEST_F(WorldObjectiveCharges, APreplacedChargeAlertsTheObjectiveItLiesIn)
{
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_charge", kChargeMap));
    // The script is written before the level starts, under the map's name, so that it is there
    // when the level loads.
    writeFile("maps/kv_charge.script", kChargeScript);
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_charge"));
    gentity_t* axis = ofClass("trigger_objective_info", 0);
    gentity_t* allies = ofClass("trigger_objective_info", 1);
    ASSERT_TRUE(axis && allies);
    runUntil(550); // the charge settles 500 ms after the spawn
    gentity_t* popup = ofClass("messageent");
    ASSERT_NE(ofClass("dynamite"), nullptr);
    EXPECT_EQ(allies->scriptAccumBuffer[0], 1);
    // This objective's box surrounds the world's origin: a charge tested at (0, 0, 0) instead of
    // its own place at (600, 0, 10) would raise this counter.
    EXPECT_EQ(axis->scriptAccumBuffer[0], 0);
    ASSERT_NE(popup, nullptr);
    // the allied objective is the second spawned: its name is configuration string 769 + 1
    EXPECT_EQ(popup->s.effect3Time, 1) << "the allied objective's index";
    EXPECT_EQ(server.configstring(769 + popup->s.effect3Time), "Allied depot");
    EXPECT_EQ(popup->s.teamNum, 2);
    // One charge gives one message; a second would mean that the other objective had been
    // announced too.
    EXPECT_EQ(ofClass("messageent", 1), nullptr);
}

// 19 objective infos: the level ends at the 19th before it writes anything
class WorldObjectiveLimit : public HostLevelTest
{
};

TEST_F(WorldObjectiveLimit, NineteenthObjectiveEndsTheLevelWithoutWritingPastTheRange)
{
    std::string map = "{\n\"classname\" \"worldspawn\"\nbox ( -512 -512 -16 ) ( 512 512 0 )\n}\n";
    // The boxes are 8 units wide and 20 apart, so they do not overlap, and the last, from 360 to
    // 368, still lies above the floor.
    for (int i = 0; i < 19; i++)
        map += "{\n\"classname\" \"trigger_objective_info\"\n\"track\" \"Objective " +
               std::to_string(i) + "\"\nbox ( " + std::to_string(i * 20) + " 0 0 ) ( " +
               std::to_string(i * 20 + 8) + " 8 8 )\n}\n";
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_objectives19", map.c_str()));
    ASSERT_NO_FATAL_FAILURE(loadServerModule());
    server.executeCommand("set sv_official 0");
    server.startMap("kv_objectives19");
    // The error text decides here rather than the result of startMap(), so that a start failing
    // for another reason does not pass.
    EXPECT_NE(
        server.levelError().find("Exceeded maximum number of 'trigger_objective_info' entities"),
        std::string::npos)
        << server.levelError();
    // The 18th objective has index 17 and so fills the last places, 769 + 17 = 786 and 787 + 17 =
    // 804. String 805 is the first one behind them, where a 19th would have put its keys.
    EXPECT_EQ(server.configstring(786), "Objective 17");
    EXPECT_NE(server.configstring(804).find("\\e\\"), std::string::npos);
    EXPECT_EQ(server.configstring(805), "") << "nothing written past the objectives' strings";
}

} // namespace
