// The map's world data on the client: entity text served by the host, the world entity's
// settings, the client-side classes, and the light grid read from a synthetic BSP file.
#include "client_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "bg_animation.h"
#include "bg_splines.h"
#include "bg_trajectory.h"
#include "cg_deploy.h"
#include "cg_display.h"
#include "cg_hud.h"
#include "cg_items.h"
#include "cg_world.h"
#include "startup_probe.h"
#include "ui_client_calls.h"

// entity tokens a test hands the entity reader in place of the host's
static std::vector<std::string> g_entityTokens;
// A flag apart from the list, because an empty list has its own meaning while scripting is on: the
// entity text has ended. With the flag down, calls go through to the host.
static bool g_scriptedTokens = false;

// These names fit the linker's symbol wrapping: calls to trap_GetEntityToken(char*, int) land in
// the __wrap_ function, and __real_ reaches the wrapped one. The mangled name is written out by
// hand under extern "C", so a change to the function's parameters changes the symbol and both
// names here must follow.
extern "C" kboolean __real__Z19trap_GetEntityTokenPci(char* buffer, int size);
extern "C" kboolean __wrap__Z19trap_GetEntityTokenPci(char* buffer, int size)
{
    if (!g_scriptedTokens)
        return __real__Z19trap_GetEntityTokenPci(buffer, size);
    // Running out of scripted tokens is reported as the end of the entity text, not as an error.
    if (g_entityTokens.empty())
        return kfalse;
    // The copy has to come before the erase, which destroys the string it reads from. K_strncpyz
    // gets the caller's size, so a long token is bounded by the caller's buffer.
    K_strncpyz(buffer, g_entityTokens.front().c_str(), size);
    g_entityTokens.erase(g_entityTokens.begin());
    return ktrue;
}

namespace clienttest
{

namespace
{

// Makes the directories above a file: for "/a/b/c.map" it makes "/a" and "/a/b" and leaves the
// last part alone. A path meant as a directory therefore needs a trailing slash.
void makeDirs(const std::string& path)
{
    // Starting at 1 skips the leading slash of an absolute path, which would give an empty name.
    // The result of mkdir is not looked at, since a directory that exists already makes it fail as
    // well.
    for (size_t i = 1; i < path.size(); i++)
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
}

// Replaces an existing file of that name. The stream closes when the function returns, so the
// bytes are written out before a client started afterwards reads them.
void writeFile(const std::string& path, const std::string& bytes)
{
    makeDirs(path);
    // Binary mode keeps the bytes as given, which the BSP images built further down depend on.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// one entity block from key/value pairs
std::string entity(const std::vector<std::pair<std::string, std::string>>& keys,
                   const std::string& brushes = "")
{
    // Pairs are written in the order given, and brush text follows them inside the same braces.
    // Quotes are not escaped, so a key or value holding one would split into other tokens.
    std::string text = "{\n";
    for (const auto& kv : keys)
        text += "\"" + kv.first + "\" \"" + kv.second + "\"\n";
    return text + brushes + "}\n";
}

// A slab 1024 units square with its top at z = 0. The sprite test relies on that height when it
// expects a sprite to be set down on the floor.
const char* kFloor = "box ( -512 -512 -16 ) ( 512 512 0 ) material 1\n";

// Fixture for tests that need their own map. It writes wtest.map under the test's home directory,
// points the server's strings at it and starts the client; the caller checks the result and shuts
// the host down before starting another level in the same test.
class WorldDataTest : public ClientHostTest
{
  protected:
    // a map of the given entities after a world entity with these keys
    bool startOnMap(const std::vector<std::pair<std::string, std::string>>& world,
                    const std::string& others = "")
    {
        // A copy, so that classname can go in front without touching the caller's list. The world
        // entity must be the first block of the file, hence the other entities are appended after
        // it.
        auto keys = world;
        keys.insert(keys.begin(), {"classname", "worldspawn"});
        // The map must be on disk before startClient, which reads it.
        writeFile(home + "/maps/wtest.map", entity(keys, kFloor) + others);
        setGameState();
        // Set after setGameState so that these values stand: mapname has to match the file written
        // above. Tests that need another game type write the map themselves instead of coming
        // through here.
        host.setConfigstring(0, "\\mapname\\wtest\\sv_maxclients\\8\\g_gametype\\5");
        return startClient();
    }
};

// the host keeps the module loaded from one level to the next
TEST_F(WorldDataTest, NextLevelStartsTheMenuLayerAndItsStringPoolAfresh)
{
    setGameState();
    ASSERT_TRUE(startClient()) << host.errorText();
    EXPECT_FALSE(VKR_ModernUIEnabled()); // no switch file: the answer is kept
    // Kept for its address. The comparison after the second start is between pointers, not texts.
    const char* first = StartupProbeString("level one text");
    // Moves the pool on past its first string. If the pool were not reset between levels, the next
    // level's first string would get a later address than the one kept above.
    StartupProbeString("more level one text");
    host.shutdown();

    // the modern layer is switched on between the levels
    mkdir((home + "/vkr2_ui").c_str(), 0755);
    // Written after the shutdown and before the next start, so the new answer can come only from
    // asking again, not from the one kept during the first level.
    writeFile(home + "/vkr2_ui/runtime.cfg", "VKR2_MODERN_UI 1\n");
    ASSERT_TRUE(startClient()) << host.errorText();
    EXPECT_TRUE(VKR_ModernUIEnabled());
    // the pool starts where the first level's did
    EXPECT_EQ(StartupProbeString("level two text"), first);
    EXPECT_EQ(StartupProbeMenuCount(), 0);
    host.shutdown();
    // The kept answer outlives a level's shutdown unless it is dropped, so it is reset here and
    // does not carry over into a later test.
    VKR_ModernUIReset();
}

// the characters' animation scripts name sound scripts: the parse keeps their numbers, and a
// command predicted on the player's state adds its sound to his event ring as the server
// does, numbered as the server numbers the script (its second sound here); nothing plays yet
// and nothing happens outside prediction
TEST_F(WorldDataTest, AnimationScriptSoundsAreNumberedAndPredictedAsEventsAfterStartUp)
{
    setGameState();
    host.setConfigstring(320 + 1, "sound/misc/vo_revive.wav");
    // Sound strings are numbered from 320, so this one is number 2, the value expected in the
    // event below. The lookup for "rifleShot" must ignore case to find it.
    host.setConfigstring(320 + 2, "RIFLESHOT"); // the server keeps the script's name as written
    ASSERT_TRUE(startClient()) << host.errorText();
    // Both callbacks must be set by start-up; these are assertions because the next lines call
    // through them.
    ASSERT_NE(cgs.animScriptData.soundIndex, nullptr);
    ASSERT_NE(cgs.animScriptData.playSound, nullptr);
    EXPECT_GT(cgs.animScriptData.soundIndex("rifleShot"), 0);

    const animScriptCommand_t* withSound = nullptr;
    animModelInfo_t* model = nullptr;
    // Finds the first script command that kept a sound, together with the model it belongs to. The
    // two inner loops stop once it is found; the outer one runs on but does no more work, so model
    // stays paired with the command.
    for (animModelInfo_t& info : cgs.animScriptData.modelInfo)
        for (int i = 0; i < info.numScriptItems && !withSound; i++)
            for (int c = 0; c < info.scriptItems[i].numCommands && !withSound; c++)
                if (info.scriptItems[i].commands[c].soundIndex)
                {
                    withSound = &info.scriptItems[i].commands[c];
                    model = &info;
                }
    ASSERT_NE(withSound, nullptr) << "no script command kept its sound";

    // A reference, so that the commands run on the client's own predicted state. The state named
    // other below is a separate one with a different client number.
    playerState_t& player = cg.predictedPlayerState;
    player = playerState_t{};
    player.clientNum = 3;
    // A starting count other than zero shows where the event goes: it is stored in slot 6 of the
    // ring, masked by the ring's size, and the count then moves to 7. The mask works because the
    // ring's size is a power of two.
    player.eventSequence = 6;
    size_t before = host.sounds().size();
    BG_ExecuteCommand(&player, model, withSound, kfalse, kfalse, kfalse);
    EXPECT_EQ(player.eventSequence, 6) << "outside prediction";

    // Raised just around the two calls that should count as prediction and lowered again before
    // the checks. The same command was run before this without effect, so the flag alone makes the
    // difference.
    cg.predictingCommand = ktrue;
    BG_ExecuteCommand(&player, model, withSound, kfalse, kfalse, kfalse);
    // a sound of another player's state goes nowhere
    playerState_t other{};
    other.clientNum = 4;
    BG_ExecuteCommand(&other, model, withSound, kfalse, kfalse, kfalse);
    cg.predictingCommand = kfalse;
    ASSERT_EQ(player.eventSequence, 7);
    EXPECT_EQ(player.events[6 & (MAX_PS_EVENTS - 1)], EV_GENERAL_SOUND);
    // The event carries the server's number for the script, 2 from string 320 + 2, not a sound
    // handle of the client.
    EXPECT_EQ(player.eventParms[6 & (MAX_PS_EVENTS - 1)], 2);
    EXPECT_EQ(other.eventSequence, 0);
    // Covers all three calls above: the sound is left to the event and none is started directly.
    EXPECT_EQ(host.sounds().size(), before);
    host.shutdown();
}

// a run that builds a package registers the break sounds at start-up; a plain run on first use
TEST_F(WorldDataTest, BuildScriptRunsRegisterTheBreakSoundsAtStartUp)
{
    for (const char* build : {"0", "1"})
    {
        // Must be set before the client starts, because the registration under test happens during
        // start-up.
        host.cvars().set("com_buildScript", build, HOST_SET_COMMAND_LINE);
        setGameState();
        // Empties the log of the previous pass; otherwise the sounds registered in one run would
        // be counted again in the next.
        host.clearCallLog();
        ASSERT_TRUE(startClient()) << host.errorText();
        std::vector<std::string> registered;
        for (const HostCallRecord& call : host.callLog())
            if (call.number == CG_S_REGISTERSOUND)
                registered.push_back(call.text);
        // The expected count is the digit itself: "0" asks for no registration at start-up and "1"
        // for exactly one of each name, so registering a sound twice fails too.
        for (const char* name : {"sound/world/boardbreak.wav", "sound/world/glassbreak3.wav",
                                 "sound/world/metalbreak.wav", "sound/world/stonefall.wav"})
            EXPECT_EQ(std::count(registered.begin(), registered.end(), name), *build - '0')
                << name << " " << build;
        host.shutdown();
    }
}

// Checks the values the world entity leaves in place on the bundled map.
TEST_F(WorldDataTest, WorldEntityDefaultsOnTheBundledMap)
{
    setGameState();
    ASSERT_TRUE(startClient()) << host.errorText();
    // kv_depot's command map: 2048 units square
    EXPECT_TRUE(cg.mapcoordsValid);
    // The frame runs from the upper left corner to the lower right one, so y falls from mins to
    // maxs. The vertical scale is 1 / (-1024 - 1024), which is the negative value expected below.
    EXPECT_FLOAT_EQ(cg.mapcoordsMins[0], -1024);
    EXPECT_FLOAT_EQ(cg.mapcoordsMaxs[1], -1024);
    EXPECT_FLOAT_EQ(cg.mapcoordsScale[0], 1.0f / 2048);
    EXPECT_FLOAT_EQ(cg.mapcoordsScale[1], -1.0f / 2048);
    EXPECT_TRUE(cg.vkrTraceMapLoaded);
    EXPECT_FLOAT_EQ(vkr_lightGridSpacing[2], 128);
    EXPECT_FLOAT_EQ(cg.vkrEyeScale, 1.0f);
    EXPECT_EQ(host.cvars().string("r_ambientscale"), "1.3");
    // default warning names are sound scripts
    EXPECT_STREQ(cg.fiveMinuteSound_g, "axis_hq_5minutes");
    EXPECT_STREQ(cg.thirtySecondSound_a, "allies_hq_30seconds");
    // A handle of -1 marks a warning that is a sound script, to be played by name. The test of the
    // two-minute keys shows the other two values: a positive handle for a sound file and 0 for an
    // empty key.
    EXPECT_EQ(cgs.media.twoMinuteSound_a, -1);
    // Entity keys can be read just while this flag is up, so it must be down again once start-up
    // is over.
    EXPECT_FALSE(cg.spawning);
}

// A frame with no width or no height would mean dividing by zero for the scale, so the client must
// warn and use its default corners.
TEST_F(WorldDataTest, MapCornersSpanningNothingKeepTheDefaultFrame)
{
    // In turn: no width (x is 512 in both corners), no height (y is 512 in both), and neither.
    struct
    {
        const char* mins;
        const char* maxs;
    } cases[] = {{"512 512", "512 -512"}, {"-512 512", "512 512"}, {"0 0", "0 0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mins);
        ASSERT_TRUE(startOnMap({{"mapcoordsmins", c.mins}, {"mapcoordsmaxs", c.maxs}}))
            << host.errorText();
        EXPECT_FALSE(cg.mapcoordsValid);
        // The default corners are (-128, 128) and (128, -128), a frame 256 units on a side.
        EXPECT_FLOAT_EQ(cg.mapcoordsMins[0], -128);
        EXPECT_FLOAT_EQ(cg.mapcoordsMaxs[1], -128);
        // a finite scale: 1 / 256 across, -1 / 256 down
        EXPECT_FLOAT_EQ(cg.mapcoordsScale[0], 1.0f / 256);
        EXPECT_FLOAT_EQ(cg.mapcoordsScale[1], -1.0f / 256);
        EXPECT_NE(host.consoleText().find("span no area"), std::string::npos);
        host.shutdown();
    }
}

// The expected numbers fit 50 divided by the exposure, held between 0.33 and 1: 125 gives 0.4, 20
// gives 2.5 and is cut to 1, 1000 gives 0.05 and is raised to 0.33. A negative exposure ends at
// the lower limit.
TEST_F(WorldDataTest, ExposureGivesTheSparkIntensityWithinItsLimits)
{
    struct Case
    {
        const char* exposure;
        float intensity;
    } cases[] = {{nullptr, 0.5f}, {"10", 1.0f},  {"1000", 0.33f},
                 {"20", 1.0f},    {"125", 0.4f}, {"-5", 0.33f}};
    for (const Case& c : cases)
    {
        std::vector<std::pair<std::string, std::string>> world;
        // A null exposure leaves the key out altogether, which is how the default of 0.5 is
        // reached.
        if (c.exposure)
            world.push_back({"exposure", c.exposure});
        ASSERT_TRUE(startOnMap(world)) << host.errorText();
        EXPECT_NEAR(cg.vkrSparkIntensity, c.intensity, 1e-6f)
            << (c.exposure ? c.exposure : "default");
        host.shutdown();
    }
}

TEST_F(WorldDataTest, WarningSoundsFollowTheTwoMinuteKeys)
{
    ASSERT_TRUE(startOnMap({{"twoMinuteSound_axis", "sound/hq/axis_two.wav"},
                            {"thirtySecondSound_allied", ""},
                            {"gridsize", "32 48 96"},
                            {"eyeadaptation_sky", "0.25"}}))
        << host.errorText();
    // the five-minute warning of the axis takes the two-minute key too
    EXPECT_STREQ(cg.fiveMinuteSound_g, "sound/hq/axis_two.wav");
    EXPECT_STREQ(cg.twoMinuteSound_g, "sound/hq/axis_two.wav");
    EXPECT_GT(cgs.media.fiveMinuteSound_g, 0);
    // One file name gives one handle, whichever warning registers it.
    EXPECT_EQ(cgs.media.fiveMinuteSound_g, cgs.media.twoMinuteSound_g);
    // No key was given for this one, so it stays a sound script.
    EXPECT_EQ(cgs.media.fiveMinuteSound_a, -1);
    // An empty value is not the same as a missing key: it replaces the default script name and
    // leaves no sound at all.
    EXPECT_EQ(cgs.media.thirtySecondSound_a, 0);
    // The three numbers of gridsize go to x, y and z in that order; they are given different
    // values so that a swap shows.
    EXPECT_FLOAT_EQ(vkr_lightGridSpacing[0], 32);
    EXPECT_FLOAT_EQ(vkr_lightGridSpacing[1], 48);
    EXPECT_FLOAT_EQ(vkr_lightGridSpacing[2], 96);
    EXPECT_FLOAT_EQ(cg.vkrEyeSky, 0.25f);
}

// Tries the two halves of the pair alone. Either way the map has no valid frame, but what is left
// in the fields differs.
TEST_F(WorldDataTest, MapCoordinatesNeedTheirMinimumKey)
{
    ASSERT_TRUE(startOnMap({{"mapcoordsmaxs", "512 -512"}})) << host.errorText();
    EXPECT_FALSE(cg.mapcoordsValid);
    // the maximum is not read without the minimum
    EXPECT_FLOAT_EQ(cg.mapcoordsMaxs[0], 0);
    host.shutdown();
    ASSERT_TRUE(startOnMap({{"mapcoordsmins", "-256 256"}})) << host.errorText();
    EXPECT_FALSE(cg.mapcoordsValid);
    // With the minimum present the maximum is looked up, found missing, and the default corner
    // takes its place.
    EXPECT_FLOAT_EQ(cg.mapcoordsMaxs[0], 128);
    EXPECT_FLOAT_EQ(cg.mapcoordsMaxs[1], -128);
}

TEST_F(WorldDataTest, AnEntityOpenedByATokenThatOnlyStartsWithABraceIsFatal)
{
    // The first block is well formed, so the reader gets past the world entity; the fifth token
    // then stands where an opening brace is due. Comparing just the first character would let it
    // through.
    g_entityTokens = {"{", "classname", "worldspawn", "}", "{x", "classname", "path_corner_2", "}"};
    g_scriptedTokens = true;
    bool started = startOnMap({});
    // Lowered straight after the start, because the flag is global and tokens after the faulty one
    // are still in the list. Left up, it would feed them to the next reader.
    g_scriptedTokens = false;
    EXPECT_FALSE(started);
    EXPECT_EQ(host.errorText(), "CG_ParseSpawnVars: found {x when expecting {");
}

TEST_F(WorldDataTest, SixtyFourKeyPairsLoadAndOneMoreIsFatal)
{
    // The class and target name count towards the 64 pairs. The target name is needed for another
    // reason as well: a path corner without one is fatal by itself.
    std::vector<std::pair<std::string, std::string>> keys = {{"classname", "path_corner_2"},
                                                             {"targetname", "c1"}};
    // Fills up with k2 to k63; the names come from the list's size, so no key is repeated.
    while (keys.size() < 64)
        keys.push_back({"k" + std::to_string(keys.size()), "v"});
    ASSERT_TRUE(startOnMap({}, entity(keys))) << host.errorText();
    // Shows that the full entity was really spawned, not just accepted by the parser.
    EXPECT_EQ(numPathCorners, 1);
    host.shutdown();

    // The 65th pair.
    keys.push_back({"k64", "v"});
    EXPECT_FALSE(startOnMap({}, entity(keys)));
    EXPECT_EQ(host.errorText(), "CG_ParseSpawnVars: MAX_SPAWN_VARS");
}

TEST_F(WorldDataTest, KeyTextReaching2048CharactersIsFatal)
{
    // every key and value with its terminator: 2047 characters in all
    std::vector<std::pair<std::string, std::string>> keys = {{"classname", "info_null"}};
    // "classname" and "info_null" are nine characters each, ten with the terminator.
    int used = 10 + 10;
    // A pair takes 302 characters: a two-letter key and its terminator, then 298 characters and
    // theirs. Six pairs fit, bringing the total from 20 to 1832; a seventh would make 2134. With
    // eight pairs in the end, the limit of 64 pairs stays out of reach.
    for (int i = 0; used + 2 + 300 <= 2047 - 0; i++)
    {
        keys.push_back({"k" + std::to_string(i), std::string(298, 'x')});
        used += (int)keys.back().first.size() + 1 + 299;
    }
    // Here 2047 - 1832 - 4 = 211, so the last value fills the text to exactly 2047. The world
    // entity's keys are not in this sum: the text is counted afresh for each entity.
    int rest = 2047 - used - 4; // "kz" and two terminators
    keys.push_back({"kz", std::string(rest, 'y')});
    ASSERT_TRUE(startOnMap({}, entity(keys))) << host.errorText();
    host.shutdown();

    keys.back().second += "y"; // one more character reaches 2048
    EXPECT_FALSE(startOnMap({}, entity(keys)));
    EXPECT_EQ(host.errorText(), "CG_AddSpawnVarToken: MAX_SPAWN_VARS");
}

// The messages are compared whole, with their closing newline. The origin "1.9 -2.7 3" is printed
// as (1 -2 3): the parts are cut towards zero, where rounding would give 2 and -3.
TEST_F(WorldDataTest, EntityTextFaultsAreFatalWithTheirMessages)
{
    struct Case
    {
        std::string map;
        const char* error;
    } cases[] = {
        {entity({{"classname", "worldspawn"}}, kFloor) +
             entity({{"classname", "path_corner_2"}, {"origin", "1.9 -2.7 3"}}),
         "path_corner_2 with no targetname at (1 -2 3)\n"},
        {entity({{"classname", "worldspawn"}}, kFloor) +
             entity({{"classname", "info_train_spline_main"}, {"targetname", "s"}}),
         "info_train_spline_main with no origin\n"},
    };
    for (const Case& c : cases)
    {
        // Written directly and not through startOnMap, because each case brings its own world
        // entity.
        writeFile(home + "/maps/wtest.map", c.map);
        setGameState();
        host.setConfigstring(0, "\\mapname\\wtest\\sv_maxclients\\8\\g_gametype\\5");
        EXPECT_FALSE(startClient());
        EXPECT_EQ(host.errorText(), c.error);
        // Needed although the start failed, so that the next case begins from a host that is shut
        // down.
        host.shutdown();
    }
}

// Six entities, of which one becomes a game model and one a sprite. The brush entity at the end is
// the first with brushes after the world, which makes it inline model "*1", the one the sprite
// names.
TEST_F(WorldDataTest, GameModelsAndSpritesByClassAndFlags)
{
    std::string others =
        // class names ignore case, keys do not: "Origin" is not the origin
        entity({{"classname", "MISC_GAMEMODEL"},
                {"model", "models/mapobjects/crate.md3"},
                {"Origin", "5 5 5"},
                {"angle", "90"},
                {"modelscale", "2"}}) +
        // a sprite even with a target name; its bounds come from the inline model, scaled
        entity({{"classname", "misc_gamemodel"},
                {"spawnflags", "4"},
                {"targetname", "s"},
                {"model", "*1"},
                {"origin", "10 20 30"},
                {"modelscale_vec", "1 2 3"},
                {"drawdistance", "500"}}) +
        // the server's
        entity({{"classname", "misc_gamemodel"}, {"spawnflags", "1"}, {"model", "a.md3"}}) +
        entity({{"classname", "misc_gamemodel"}, {"scriptname", "x"}, {"model", "b.md3"}}) +
        // another team's entity is skipped
        entity({{"classname", "misc_gamemodel"}, {"notteam", "1"}, {"model", "c.md3"}}) +
        entity({{"classname", "func_static"}}, "box ( -8 -16 -4 ) ( 8 16 12 ) material 1\n");
    ASSERT_TRUE(startOnMap({}, others)) << host.errorText();
    ASSERT_EQ(cg.numMiscGameModels, 1);
    const cg_gamemodel_t& gm = cgs.miscGameModels[0];
    EXPECT_EQ(host.renderer().modelName(gm.model), "models/mapobjects/crate.md3");
    // The position stays at zero because the key was spelled "Origin".
    EXPECT_FLOAT_EQ(gm.org[0], 0);
    // yaw 90: forward is +y, doubled
    EXPECT_NEAR(gm.axes[0][1], 2, 1e-5);
    EXPECT_NEAR(gm.axes[1][0], -2, 1e-5);
    EXPECT_NEAR(gm.axes[2][2], 2, 1e-5);

    ASSERT_EQ(cg.numMiscClientSprites, 1);
    const cg_clientsprite_t& sp = cgs.miscClientSprites[0];
    // The model key serves as the shader's name for a sprite.
    EXPECT_EQ(host.renderer().shaderName(sp.shader), "*1");
    // lit after registration: set down until its bottom (-12) rests on the floor at 0
    EXPECT_NEAR(sp.org[2], 12, 0.2);
    // Sideways the origin is kept; it is the height alone that changes, from 30 in the map to 12.
    EXPECT_FLOAT_EQ(sp.org[1], 20);
    // The box reaches 8 in x and 16 in y; scaled by 1 and 2 that is 8 and 32, and the larger one
    // is taken.
    EXPECT_FLOAT_EQ(sp.halfWidth, 32);
    // The box's top 12 and bottom -4, both times the vertical scale 3.
    EXPECT_FLOAT_EQ(sp.top, 36);
    EXPECT_FLOAT_EQ(sp.bottom, -12);
    EXPECT_EQ(sp.drawDistance, 500);
    // No key was given for this one, so it is the default, unlike the draw distance above.
    EXPECT_EQ(sp.fadeDistance, 8192);
}

// Controls are looked up as control, control2, control3 and so on until a name is missing. Here
// control2 is left out, so c3 is not reached although both the key and its entity exist.
TEST_F(WorldDataTest, SplineControlsStopAtTheFirstMissingName)
{
    std::string others = entity({{"classname", "info_train_spline_main"},
                                 {"targetname", "s1"},
                                 {"origin", "0 0 0"},
                                 {"control", "c1"},
                                 {"control3", "c3"},
                                 {"end", "1"}}) +
                         entity({{"classname", "Info_Train_Spline_Control"},
                                 {"targetname", "c1"},
                                 {"origin", "8 0 0"}}) +
                         entity({{"classname", "info_train_spline_control"},
                                 {"targetname", "c3"},
                                 {"origin", "16 0 0"}});
    ASSERT_TRUE(startOnMap({}, others)) << host.errorText();
    ASSERT_EQ(numSplinePaths, 1);
    // Both control entities are stored as path corners, whether or not a spline uses them; the
    // mixed case of the first class name makes no difference.
    EXPECT_EQ(numPathCorners, 2);
    EXPECT_EQ(splinePaths[0].numControls, 1);
    EXPECT_TRUE(splinePaths[0].isEnd);
    EXPECT_FALSE(splinePaths[0].isStart);
}

// a path from the map's entities is joined and measured at start-up: a mover halfway along
// it stands halfway between its two points, as a spline and as a path of segments
TEST_F(WorldDataTest, SplinePathsOfTheMapAreBuiltAtStartUp)
{
    std::string others = entity({{"classname", "info_train_spline_main"},
                                 {"targetname", "s1"},
                                 {"target", "s2"},
                                 {"origin", "0 0 0"}}) +
                         entity({{"classname", "info_train_spline_main"},
                                 {"targetname", "s2"},
                                 {"origin", "256 0 128"}});
    ASSERT_TRUE(startOnMap({}, others)) << host.errorText();
    ASSERT_EQ(numSplinePaths, 2);
    // The first path is joined to the second by its target, s2, which appears later in the text;
    // the join therefore has to wait until the entities have been read.
    EXPECT_EQ(splinePaths[0].next, &splinePaths[1]);
    EXPECT_EQ(splinePaths[1].prev, &splinePaths[0]);
    // About 286.2. With no control points the spline is the straight line between the two origins.
    EXPECT_NEAR(splinePaths[0].length, std::sqrt(256.0f * 256 + 128 * 128), 0.5f);
    for (int type : {(int)TR_SPLINE, (int)VKR_TAG_LINEAR_PATH})
    {
        trajectory_t tr = {};
        tr.trType = (trType_t)type;
        // Starting at 1000 and lasting 1000, the move is half done at time 1500, and half of (256,
        // 0, 128) is (128, 0, 64).
        tr.trTime = 1000;
        tr.trDuration = 1000;
        vec3_t at = {0, 0, 0};
        BG_EvaluateTrajectory(&tr, 1500, at, kfalse, 1);
        EXPECT_NEAR(at[0], 128, 0.5f) << type;
        EXPECT_NEAR(at[1], 0, 0.01f) << type;
        EXPECT_NEAR(at[2], 64, 0.5f) << type;
    }
}

// "map_restart" from the server: the level's state of the last round is reset, the map's
// paths are joined again
TEST_F(WorldDataTest, MapRestartResetsTheRoundsStateAndRebuildsThePaths)
{
    std::string others =
        entity({{"classname", "info_train_spline_main"},
                {"targetname", "s1"},
                {"target", "s2"},
                {"origin", "0 0 0"}}) +
        entity(
            {{"classname", "info_train_spline_main"}, {"targetname", "s2"}, {"origin", "256 0 0"}});
    ASSERT_TRUE(startOnMap({}, others)) << host.errorText();
    // The client needs a snapshot and a frame behind it before the fields are changed, so that it
    // is the restart that clears them and not the first frame.
    sendSnapshot();
    ASSERT_TRUE(walkFrame(0)) << host.errorText();
    // One piece of state: dirty puts in a value that a reset must remove, and reset tells whether
    // it is gone. The lambdas capture nothing, which lets them be stored as plain function
    // pointers. A new field needs just one more row.
    struct Field
    {
        const char* name;
        void (*dirty)();
        bool (*reset)();
    };
    const Field fields[] = {
        {"auto actions latch", [] { cg.latchAutoActions = ktrue; },
         [] { return !cg.latchAutoActions; }},
        {"statistics window", [] { cgWindows.showStats = ktrue; },
         [] { return !cgWindows.showStats; }},
        {"weapon bank memory", [] { cg.lastWeapSelInBank[2] = 7; },
         [] { return cg.lastWeapSelInBank[2] == 0; }},
        {"cursor hint fade", [] { cg.cursorHintFade = 500; },
         [] { return cg.cursorHintFade == 0; }},
        {"scope zoom", [] { cg.zoomedScope = 1; }, [] { return cg.zoomedScope == 0; }},
        {"tactical scale", [] { cg.vkrTacticalScale = 0.5f; },
         [] { return cg.vkrTacticalScale == 0; }},
        {"corona blend", [] { cg.vkrCoronaBlendAlpha = 0.5f; },
         [] { return cg.vkrCoronaBlendAlpha == 0; }},
        {"speaker editing", [] { cg.editingSpeakers = ktrue; }, [] { return !cg.editingSpeakers; }},
        {"damage time", [] { cg.v_dmg_time = cg.time + 5000; }, [] { return cg.v_dmg_time == 0; }},
        {"scoreboard rows", [] { cgScores.numScores = 12; },
         [] { return cgScores.numScores == 0; }},
        {"spline joins", [] { splinePaths[0].next = nullptr; },
         [] { return splinePaths[0].next == &splinePaths[1]; }},
    };
    // Everything is changed before the single restart, so one restart has to clear all the rows
    // together.
    for (const Field& f : fields)
        f.dirty();
    host.addServerCommand("map_restart");
    // Two snapshots' worth of frames, which gives the client time to receive the command and carry
    // it out.
    for (int i = 0; i < kSnapshotEvery * 2; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    // An expectation and not an assertion, so that one run names every field that was missed.
    for (const Field& f : fields)
        EXPECT_TRUE(f.reset()) << f.name;
}

// a client joining a level with a shader remap in place: the server's shader names are
// kept at start-up for the remap; a map without a level shot shows the unknown map's
TEST_F(WorldDataTest, StartUpKeepsTheServersShaderNamesAndFallsBackToTheUnknownLevelShot)
{
    // The strings from 577 on are numbered from 1, as the two names checked below show. The
    // leading star is not part of the name that is kept.
    host.setConfigstring(577, "*textures/props/sign_a");
    host.setConfigstring(578, "textures/props/sign_b");
    // The remap refers to its shaders by number, 1 and 2, which is why the names above have to be
    // kept before it can be applied.
    host.setConfigstring(608, "1=2:0.5@");
    // Must be marked before the start, when the level shot is registered.
    host.renderer().markMissing("levelshots/wtest");
    ASSERT_TRUE(startOnMap({})) << host.errorText();
    EXPECT_STREQ(cgs.gameShaderNames[1], "textures/props/sign_a");
    EXPECT_STREQ(cgs.gameShaderNames[2], "textures/props/sign_b");
    // Exactly one: the remap is applied at start-up and not repeated.
    EXPECT_EQ(host.callCount(CG_R_REMAP_SHADER), 1);
    EXPECT_EQ(host.renderer().shaderName(cgDeployMedia.levelshotShader), "levelshots/unknownmap");
}

// a campaign level (game type 4) finds its campaign by the server's short name in the
// campaign files and keeps its maps; a name no file has leaves the list empty
TEST_F(WorldDataTest, CampaignLevelReadsTheMapsOfItsCampaign)
{
    // Two campaigns in one file, with the short name before the name in one and after it in the
    // other, so the search cannot depend on the order of keys. The first campaign is there to be
    // passed over.
    writeFile(home + "/scripts/kv.campaign",
              "{\n shortname \"cmp1\"\n name \"One\"\n maps \"a;b\"\n}\n"
              "{\n name \"Two\"\n shortname \"cmp2\"\n maps \"kv_depot;wtest;kv_yard\"\n"
              " description \"Through the yards.\"\n type \"korvmp\"\n}\n");
    // Written once for both cases. startOnMap is not used because it would set game type 5, and
    // the campaign is read at game type 4.
    writeFile(home + "/maps/wtest.map", entity({{"classname", "worldspawn"}}, kFloor));
    struct Case
    {
        const char* campaign;
        bool loaded;
        int maps;
    } cases[] = {{"cmp2", true, 3}, {"nosuch", false, 0}};
    for (const Case& c : cases)
    {
        setGameState();
        host.setConfigstring(0, "\\mapname\\wtest\\sv_maxclients\\8\\g_gametype\\4");
        host.setConfigstring(21, std::string("\\g_currentCampaign\\") + c.campaign +
                                     "\\g_currentCampaignMap\\1");
        ASSERT_TRUE(startClient()) << host.errorText();
        EXPECT_EQ(cgs.campaignInfoLoaded != 0, c.loaded) << c.campaign;
        // The map list is split at the semicolons: "kv_depot;wtest;kv_yard" gives three maps.
        EXPECT_EQ(cgs.campaignData.mapCount, c.maps) << c.campaign;
        if (c.loaded)
        {
            EXPECT_STREQ(cgs.campaignData.mapnames[1], "wtest");
            // The map number counts from 0, so 1 is wtest, the level being played.
            EXPECT_EQ(cgs.currentCampaignMap, 1);
            // the campaign's own name and description, not its short name
            ASSERT_NE(CG_NameForCampaign(), nullptr);
            EXPECT_STREQ(CG_NameForCampaign(), "Two");
            ASSERT_NE(CG_DescriptionForCampaign(), nullptr);
            EXPECT_STREQ(CG_DescriptionForCampaign(), "Through the yards.");
        }
        else
        {
            // Without a campaign both functions return null, not an empty string, and callers have
            // to allow for that.
            EXPECT_EQ(CG_NameForCampaign(), nullptr);
            EXPECT_EQ(CG_DescriptionForCampaign(), nullptr);
        }
    }
    EXPECT_NE(host.consoleText().find("no campaign file names the campaign 'nosuch'"),
              std::string::npos);
}

// start-up caches the menu framework's own pictures, and a character file of the server's
// list that does not load ends the start-up with the graphics stage's error
TEST_F(WorldDataTest, StartUpCachesTheMenuAssetsAndNamesAMissingCharacterFile)
{
    // Switched on before the start so that the registrations made during start-up are recorded.
    host.setCallLogging(true);
    ASSERT_TRUE(startOnMap({})) << host.errorText();
    std::vector<std::string> pictures;
    for (const HostCallRecord& call : host.callLog())
        if (call.number == CG_R_REGISTERSHADERNOMIP)
            pictures.push_back(call.text);
    host.setCallLogging(false);
    for (const char* asset : {"ui/assets/gradientbar2.tga", "menu/art/fx_base", "menu/art/fx_white",
                              "ui/assets/scrollbar_thumb.tga", "ui/assets/sliderbutt_1.tga"})
        EXPECT_NE(std::find(pictures.begin(), pictures.end(), asset), pictures.end()) << asset;

    // String 674 lies in the server's list of character files; the name is one that has no file
    // behind it.
    host.setConfigstring(674, "characters/temperate/axis/nosuch.char");
    EXPECT_FALSE(startOnMap({}));
    EXPECT_NE(host.errorText().find("ERROR: CG_RegisterGraphics: failed to load character file "
                                    "'characters/temperate/axis/nosuch.char'"),
              std::string::npos)
        << host.errorText();
}

// Gives 20 texts to a table that holds 18: the first 18 are kept in order and the rest dropped, so
// the last slot still has text 17 and not 19. The layer count is limited in the same way, from 6
// to 4.
TEST_F(WorldDataTest, ObjectiveTextsBeyondTheTableAreLeftOut)
{
    std::string others;
    for (int i = 0; i < 20; i++)
        others += entity({{"classname", "trigger_objective_info"},
                          {"infoAllied", "allied " + std::to_string(i)}});
    ASSERT_TRUE(startOnMap({{"cclayers", "6"}, {"cclayerceil3", "400"}}, others))
        << host.errorText();
    EXPECT_EQ(cg.numOIDtriggers2, 18);
    EXPECT_STREQ(cg.oidTriggerInfoAllies[17], "allied 17");
    // These entities have no infoAxis key, and this is the text that stands in for it.
    EXPECT_STREQ(cg.oidTriggerInfoAxis[0], "^1No Text Supplied");
    EXPECT_EQ(cgs.ccLayers, 4);
    // The key's own number is the index: cclayerceil3 fills the last of the four layers.
    EXPECT_EQ(cgs.ccLayerCeils[3], 400);
}

TEST_F(WorldDataTest, MapRestartReadsTheEntitiesAgainWithoutDoubling)
{
    std::string others =
        entity({{"classname", "path_corner_2"}, {"targetname", "p"}, {"origin", "1 2 3"}}) +
        entity({{"classname", "trigger_objective_info"}, {"infoAxis", "axis"}});
    spawnPlayer(0, 0);
    ASSERT_TRUE(startOnMap({}, others)) << host.errorText();
    // Three restarts in a row. If the tables were not emptied before the entities are read again,
    // the counts below would be 4 instead of 1.
    for (int i = 0; i < 3; i++)
    {
        host.addServerCommand("map_restart");
        for (int f = 0; f < kSnapshotEvery * 5; f++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
    }
    EXPECT_EQ(numPathCorners, 1);
    EXPECT_EQ(cg.numOIDtriggers2, 1);
}

// --- light grid

void putInt(std::string& b, size_t at, int v)
{
    // Copies four bytes in the machine's own order, and works at an offset that is not aligned.
    // The string must already reach at + 4; nothing here makes it longer.
    std::memcpy(&b[at], &v, 4);
}
void putFloat(std::string& b, size_t at, float v)
{
    std::memcpy(&b[at], &v, 4);
}

// One light grid sample as it lies in the file: ambient red, green and blue, directed red, green
// and blue, then the two direction bytes. It is appended to the file as raw bytes, so it has to
// stay eight bytes long.
struct Sample
{
    unsigned char bytes[8];
};

// A BSP with the shader lump at 300, the models lump at 2000 and the light grid at 4000;
// world bounds 0..128 x 0..128 x 0..256, so spacing 64 64 128 gives 3 x 3 x 3 cells.
std::string makeBsp(const std::vector<Sample>& samples, int lumpLength = -1,
                    const float maxs[3] = nullptr)
{
    // Exactly 4000 zero bytes, so that the samples appended at the end begin at the light grid's
    // offset.
    std::string b(4000, '\0');
    // The header holds an offset and a length for each lump. Offsets are filled in for three lumps
    // and a length for the grid alone; the other lengths stay zero.
    putInt(b, 16, 300);
    putInt(b, 64, 2000);
    putInt(b, 128, 4000);
    // A negative lumpLength means the true size. Any other value is written as it is, whatever the
    // samples take up, which is how a mismatch is made.
    putInt(b, 132, lumpLength >= 0 ? lumpLength : (int)samples.size() * 8);
    float top[3] = {128, 128, 256};
    for (int i = 0; i < 3; i++)
    {
        // The world model's bounds: three floats of minimum at 2000, then three of maximum at
        // 2012.
        putFloat(b, 2000 + 4 * i, 0);
        putFloat(b, 2012 + 4 * i, maxs ? maxs[i] : top[i]);
    }
    for (const Sample& s : samples)
        b.append((const char*)s.bytes, 8);
    return b;
}

// One sample for each of the 3 x 3 x 3 cells. As they are equal, blending between cells gives the
// sample's own values back at an inner point.
std::vector<Sample> uniformSamples()
{
    // ambient (100, 50, 20), directed (40, 40, 40), straight up
    return std::vector<Sample>(27, Sample{{100, 50, 20, 40, 40, 40, 0, 0}});
}

// Fixture for maps with a light grid: it puts a BSP file beside the map of the same name and keeps
// the result of the last lookup in its members.
class LightGridTest : public WorldDataTest
{
  protected:
    bool startWithBsp(const std::string& bsp)
    {
        // The BSP goes first because the grid is loaded while the client starts.
        writeFile(home + "/maps/wtest.bsp", bsp);
        return startOnMap({});
    }
    void lightAt(float x, float y, float z)
    {
        vec3_t p = {x, y, z};
        // No unit direction looks like (9, 9, 9), so a lookup that leaves the direction alone can
        // be told from one that sets it.
        VectorSet(direction, 9, 9, 9);
        VKR_CG_LightForPoint(VKR_CG_MapLightGrid(), p, ambient, directed, direction);
    }
    vec3_t ambient, directed, direction;
};

TEST_F(LightGridTest, LoadsTheGridOfTheWorldBounds)
{
    ASSERT_TRUE(startWithBsp(makeBsp(uniformSamples()))) << host.errorText();
    const vkr_lightGrid_t* grid = VKR_CG_MapLightGrid();
    ASSERT_NE(grid, nullptr);
    // Cells along an axis are the extent divided by the spacing, plus one: 128 / 64 + 1 across and
    // 256 / 128 + 1 upwards.
    EXPECT_FLOAT_EQ(grid->bounds[0], 3);
    EXPECT_FLOAT_EQ(grid->bounds[2], 3);
    EXPECT_FLOAT_EQ(grid->spacing[2], 128);
    EXPECT_EQ(host.consoleText().find("lightgrid"), std::string::npos) << host.consoleText();

    lightAt(32, 32, 64);
    EXPECT_FLOAT_EQ(ambient[0], 100);
    EXPECT_FLOAT_EQ(ambient[2], 20);
    EXPECT_FLOAT_EQ(directed[1], 40);
    EXPECT_NEAR(direction[2], 1, 1e-6);
    // just below the first cell: lit from cell 0
    lightAt(-10, 32, 64);
    // -10 / 64 is about -0.16 and is cut to cell 0, whereas -70 further down is more than a whole
    // cell outside.
    EXPECT_FLOAT_EQ(ambient[0], 100);
    // in the last cell of an axis: the outside light, direction untouched
    lightAt(130, 32, 64);
    // 130 / 64 lies in cell 2, the last one, which has no neighbour to blend with.
    EXPECT_FLOAT_EQ(ambient[0], 96);
    EXPECT_FLOAT_EQ(directed[0], 48);
    EXPECT_FLOAT_EQ(direction[0], 9);
    lightAt(-70, 32, 64);
    EXPECT_FLOAT_EQ(ambient[0], 96);

    vec3_t color, up = {0, 0, 1}, down = {0, 0, -1}, p = {32, 32, 64};
    VKR_CG_LightForParticleSimple(grid, p, color);
    // The simple form adds ambient and directed light whatever the direction: 100 + 40.
    EXPECT_FLOAT_EQ(color[0], 140 / 255.0f);
    VKR_CG_LightForParticleDirected(grid, p, up, color);
    // Green is ambient 50 plus directed 40, in full because the surface faces the light.
    EXPECT_FLOAT_EQ(color[1], 90 / 255.0f);
    VKR_CG_LightForParticleDirected(grid, p, down, color);
    // Facing away, the directed part drops to zero and does not subtract, so the ambient 50
    // remains.
    EXPECT_FLOAT_EQ(color[1], 50 / 255.0f);
}

TEST_F(LightGridTest, OnlyAMissileMarkedSeventeenMakesTheSmokeCloud)
{
    ASSERT_TRUE(startWithBsp(makeBsp(uniformSamples()))) << host.errorText();
    ASSERT_NE(VKR_CG_MapLightGrid(), nullptr);
    // The smoke needs both the mark 17 and a start time that has been reached: startsIn is added
    // to the present time, so -1000 began a second ago and 1000 is still to come.
    const struct
    {
        int otherEntityNum;
        int startsIn;
        bool smoke;
    } cases[] = {{17, -1000, true}, {17, 1000, false}, {16, -1000, false}, {0, -1000, false}};
    centity_t* cent = &cg_entities[300];
    for (const auto& c : cases)
    {
        // Cleared for each case, so that nothing the previous missile left in the slot can affect
        // this one.
        std::memset(cent, 0, sizeof(*cent));
        cent->currentState.number = 300;
        cent->currentState.eType = ET_MISSILE;
        cent->currentState.otherEntityNum = c.otherEntityNum;
        cent->currentState.time = cg.time + c.startsIn;
        VectorSet(cent->lerpOrigin, 64, 64, 64);
        // The scene list keeps what was added earlier, so the count starts from here.
        size_t before = host.sceneEntities().size();
        VKR_CG_Missile(cent);
        int sprites = 0;
        for (size_t i = before; i < host.sceneEntities().size(); i++)
            if (host.sceneEntities()[i].reType == RT_SPRITE)
                sprites++;
        EXPECT_EQ(sprites > 0, c.smoke) << c.otherEntityNum << " " << c.startsIn;
    }
    // cg_entities is global; the missile must not stay behind in the slot.
    std::memset(cent, 0, sizeof(*cent));
}

TEST_F(LightGridTest, SolidCornersDoNotDarkenAPoint)
{
    std::vector<Sample> samples = uniformSamples();
    // A sample with no ambient light counts as solid. Its strong directed light shows that this
    // part must be left out as well.
    samples[0] = Sample{{0, 0, 0, 200, 200, 200, 0, 0}};
    ASSERT_TRUE(startWithBsp(makeBsp(samples))) << host.errorText();
    lightAt(32, 32, 64); // halfway in every axis: the solid corner weighed 1/8
    // The seven other corners weigh 7/8 together; their sum, 87.5, is divided by that weight and
    // gives 100 again. Without the division the point would be darker, and with the solid corner
    // counted the directed light would be 60 instead of 40.
    EXPECT_FLOAT_EQ(ambient[0], 100);
    EXPECT_FLOAT_EQ(directed[0], 40);
}

// A direction byte covers the full circle in 256 steps, so 64 is a quarter turn.
TEST_F(LightGridTest, DirectionBytesTurnTheLight)
{
    // a = 64 (90 degrees from up), b = 64 (toward +y)
    std::vector<Sample> samples(27, Sample{{100, 100, 100, 50, 50, 50, 64, 64}});
    ASSERT_TRUE(startWithBsp(makeBsp(samples))) << host.errorText();
    lightAt(40, 40, 40);
    EXPECT_NEAR(direction[0], 0, 1e-2); // the table steps by 360/1023 degrees
    EXPECT_NEAR(direction[1], 1, 1e-2);
    EXPECT_NEAR(direction[2], 0, 1e-2);
}

// A BSP that cannot be used must not stop the level: the client starts, warns, and has no grid.
TEST_F(LightGridTest, BadFilesLeaveNoGridAndTheOutsideLight)
{
    const float huge[3] = {16384, 16384, 16384}; // 257 x 257 x 129 cells
    // The cut-off case ends at 2500: the bounds at 2000 can still be read, but the light grid's
    // offset of 4000 lies past the end of the file.
    struct Case
    {
        const char* what;
        std::string bsp;
        bool write;
    } cases[] = {
        {"missing", "", false},
        {"short", std::string(100, '\0'), true},
        {"too many cells", makeBsp(uniformSamples(), -1, huge), true},
        {"truncated models lump", makeBsp({}).substr(0, 2500), true},
    };
    for (const Case& c : cases)
    {
        if (c.write)
            writeFile(home + "/maps/wtest.bsp", c.bsp);
        else
            std::remove((home + "/maps/wtest.bsp").c_str());
        // Console text piles up over the cases. Searching from this point makes sure the warning
        // belongs to the present one.
        size_t before = host.consoleText().size();
        ASSERT_TRUE(startOnMap({})) << c.what << ": " << host.errorText();
        EXPECT_EQ(VKR_CG_MapLightGrid(), nullptr) << c.what;
        EXPECT_NE(
            host.consoleText().find("VKR lightgrid unavailable or invalid: maps/wtest.bsp", before),
            std::string::npos)
            << c.what;
        vec3_t color, p = {0, 0, 0};
        // The null grid is passed on purpose: the lookup has to accept it and answer with the
        // outside light, 96 + 48 = 144.
        VKR_CG_LightForParticleSimple(VKR_CG_MapLightGrid(), p, color);
        EXPECT_FLOAT_EQ(color[0], 144 / 255.0f) << c.what;
        host.shutdown();
    }
}

TEST_F(LightGridTest, LumpSizeMismatchWarnsAndKeepsTheGrid)
{
    // The header claims 100 bytes while 27 samples take 216. The samples themselves are complete,
    // and the grid is kept with a warning.
    ASSERT_TRUE(startWithBsp(makeBsp(uniformSamples(), 100))) << host.errorText();
    EXPECT_NE(VKR_CG_MapLightGrid(), nullptr);
    EXPECT_NE(host.consoleText().find("WARNING: lightgrid size mismatch"), std::string::npos);
}

} // namespace

} // namespace clienttest
