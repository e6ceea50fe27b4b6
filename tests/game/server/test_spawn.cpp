// The map's entity text: blocks, spawn variables, fields and the world block.
#include <cmath>
#include <cstring>

#include "comma_locale.h"
#include "server_fixture.h"

namespace
{

// The count includes the classname pair, which is why the loop starts at 1: ManyPairs(64) writes
// classname and key1 to key63, 64 pairs in all.
std::string ManyPairs(int count)
{
    std::string text = "{ \"classname\" \"worldspawn\" ";
    for (int i = 1; i < count; i++)
        text += "\"key" + std::to_string(i) + "\" \"v\" ";
    return text + "}";
}

// One malformed map text. The name ends up in the test's own name, and the error is compared whole
// with the fatal message, so a changed wording in the game fails the case.
struct BadTextCase
{
    const char* name;
    std::string text;
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadTextCase. Without it a failure would show the struct's raw bytes.
void PrintTo(const BadTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadEntityTextTest : public ServerTest, public ::testing::WithParamInterface<BadTextCase>
{
};

TEST_P(BadEntityTextTest, EndsTheLevelWithItsMessage)
{
    // The text has to be in place before GAME_INIT, because the entities are parsed during that
    // call.
    host.SetEntityText(GetParam().text);
    EXPECT_EQ(ExpectFatal([] { CallVm(GAME_INIT, 1000, 1, 0); }), GetParam().error);
}

// GoogleTest accepts only unique names of letters, digits and underscores from the naming lambda.
// The chars case has just four pairs, but its tokens take 2060 characters with a terminator each,
// so it fails on the stored text and not on the number of pairs.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadEntityTextTest,
    ::testing::Values(
        BadTextCase{"empty", "", "SpawnEntities: no entities"},
        BadTextCase{"notworld", "{ \"classname\" \"info_null\" }",
                    "SP_worldspawn: The first entity isn't 'worldspawn'"},
        BadTextCase{"pairs65", ManyPairs(65), "G_ParseSpawnVars: MAX_SPAWN_VARS"},
        BadTextCase{"noclose", "{ \"classname\" \"worldspawn\"",
                    "G_ParseSpawnVars: EOF without closing brace"},
        BadTextCase{"nodata", "{ \"classname\" }", "G_ParseSpawnVars: closing brace without data"},
        BadTextCase{"nobrace", "\"classname\" \"worldspawn\"",
                    "G_ParseSpawnVars: found classname when expecting {"},
        BadTextCase{"chars",
                    "{ \"classname\" \"worldspawn\" \"a\" \"" + std::string(1000, 'x') +
                        "\" \"b\" \"" + std::string(1000, 'y') + "\" \"c\" \"" +
                        std::string(30, 'z') + "\" }",
                    "G_AddSpawnVarToken: MAX_SPAWN_VARS"}),
    [](const auto& info) { return std::string(info.param.name); });

// The accepting side of the limit: 64 pairs load, while the pairs65 case above ends the level.
TEST_F(ServerTest, SixtyFourPairsAreAccepted)
{
    host.SetEntityText(ManyPairs(64));
    StartLevel();
    EXPECT_STREQ(g_entities[ENTITYNUM_WORLD].classname, "worldspawn");
}

TEST_F(ServerTest, GettersRefuseToRunOutsideSpawning)
{
    // Spawning is over once the level has started, so the getter below is called too late on
    // purpose. The file name and line number passed to it come back in the message.
    StartLevel();
    std::string error = ExpectFatal(
        []
        {
            char* s;
            G_SpawnStringExt("model", "", &s, "g_test.cpp", 12);
        });
    EXPECT_EQ(error, "G_SpawnString() called while not spawning, file g_test.cpp, line 12");
}

TEST_F(ServerTest, FieldsAreParsedByTheirType)
{
    StartLevel();
    gentity_t* e = G_Spawn();
    // A single angle goes to index 1, the yaw, and leaves index 0 at zero.
    G_ParseField("angle", "90", e);
    EXPECT_EQ(e->s.angles[0], 0.0f);
    EXPECT_EQ(e->s.angles[1], 90.0f);
    // The key is matched without regard to case, and the two numbers fill the components in order.
    G_ParseField("ANGLES", "10 20", e);
    EXPECT_EQ(e->s.angles[0], 10.0f);
    EXPECT_EQ(e->s.angles[1], 20.0f);
    EXPECT_EQ(e->s.angles[2], 0.0f) << "a missing component is zero";
    G_ParseField("spawnflags", "12", e);
    EXPECT_EQ(e->spawnflags, 12);
    G_ParseField("wait", "2.5", e);
    EXPECT_EQ(e->wait, 2.5f);
    // A key need not share its field's name: time is stored in speed, and popup below in message.
    G_ParseField("time", "3", e);
    EXPECT_EQ(e->speed, 3.0f);
    G_ParseField("popup", "hello", e);
    EXPECT_STREQ(e->message, "hello");
    // an ignored key and an unknown one leave every field as it was
    static unsigned char before[sizeof(gentity_t)];
    // Copying the raw bytes takes in the padding too, so the memcmp below compares like with like
    // and notices a write to any field.
    memcpy(before, e, sizeof(before));
    G_ParseField("light", "300", e);
    G_ParseField("unknownkey", "1", e);
    EXPECT_EQ(memcmp(before, e, sizeof(before)), 0);
}

// map numbers read with a decimal point whatever the process locale
TEST_F(ServerTest, MapNumbersReadTheSameUnderACommaLocale)
{
    // This comes before StartLevel so that the map text itself is parsed under the comma locale,
    // as are the getter calls further down.
    KVR_USE_COMMA_LOCALE();
    host.SetEntityText("{ \"classname\" \"worldspawn\" }"
                       "{ \"classname\" \"info_notnull\" \"targetname\" \"probe\" "
                       "\"origin\" \"1.5 -2.25 3.75\" \"wait\" \"2.5\" \"angle\" \"22.5\" }");
    StartLevel();
    gentity_t* probe = G_FindByTargetname(nullptr, "probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->s.origin[0], 1.5f);
    EXPECT_EQ(probe->s.origin[1], -2.25f);
    EXPECT_EQ(probe->s.origin[2], 3.75f);
    EXPECT_EQ(probe->wait, 2.5f);
    EXPECT_EQ(probe->s.angles[1], 22.5f);

    // the getters, as a spawn function calls them
    level.numSpawnVars = 2;
    level.spawnVars[0][0] = G_AddSpawnVarToken("scale");
    level.spawnVars[0][1] = G_AddSpawnVarToken("0.75");
    level.spawnVars[1][0] = G_AddSpawnVarToken("mins");
    level.spawnVars[1][1] = G_AddSpawnVarToken("-0.5 1.25");
    // The getters end the level with a fatal error while this flag is off, so it is raised just
    // around the three calls.
    level.spawning = ktrue;
    float scale = 0;
    vec2_t mins = {0, 0};
    // The nines mark components that were never written. The key is absent, so the default text is
    // parsed: 0.5 replaces the first nine, and the second survives the word that follows.
    vec3_t unset = {9, 9, 9};
    G_SpawnFloat("scale", "0", &scale);
    G_SpawnVector2D("mins", "0 0", mins);
    G_SpawnVector("absent", "0.5 nonsense", unset);
    level.spawning = kfalse;
    EXPECT_EQ(scale, 0.75f);
    EXPECT_EQ(mins[0], -0.5f);
    EXPECT_EQ(mins[1], 1.25f);
    EXPECT_EQ(unset[0], 0.5f);
    EXPECT_EQ(unset[1], 9.0f) << "a word that is no number ends the reading";
}

// a number the text cannot mean ("inf", also at the start of a word, "nan", past the float
// range) reads as zero, so nothing computed from it is infinite or undefined
TEST_F(ServerTest, NumbersThatAreNotFiniteReadAsZero)
{
    StartLevel();
    gentity_t* e = G_Spawn();
    // Unlike a word that is no number, inf takes up its component as zero and the reading goes on,
    // so 64 still lands in the third.
    G_ParseField("origin", "8 inf 64", e);
    EXPECT_EQ(e->s.origin[0], 8.0f);
    EXPECT_EQ(e->s.origin[1], 0.0f);
    EXPECT_EQ(e->s.origin[2], 64.0f);
    G_ParseField("wait", "nan", e);
    EXPECT_EQ(e->wait, 0.0f);
    // The value fits a double but not a float, whose range ends near 3.4e38.
    G_ParseField("angle", "-1e99", e);
    EXPECT_EQ(e->s.angles[1], 0.0f);
}

// a float key reads as atof and a vector as "%f %f %f" read them: hexadecimal forms are
// numbers, and each number follows the one before wherever it ends
TEST_F(ServerTest, MapNumbersReadAsTheCLibraryReadsThem)
{
    host.SetEntityText(
        "{ \"classname\" \"worldspawn\" \"enableFog\" \"1\" \"fogNear\" \"0x100\" }");
    StartLevel();
    // Searching with rfind from position 0 is a prefix test: the string has to begin with 0x100
    // read as 256.
    EXPECT_EQ(host.Configstring(18).rfind("256.000000 ", 0), 0u) << host.Configstring(18);
    gentity_t* e = G_Spawn();
    G_ParseField("wait", "0x10", e);
    EXPECT_EQ(e->wait, 16.0f);
    // In "1-2 3" the first number ends at the minus sign, which starts the next one. 0x1p4 is 1
    // times 2 to the 4th, 16, and -0x.8 is minus 8/16, -0.5.
    static const struct
    {
        const char* text;
        float x, y, z;
    } rows[] = {
        {"0x10 0x20 8", 16, 32, 8},
        {"1-2 3", 1, -2, 3},
        {"  .5e1,7 9", 5, 0, 0}, // the comma is no number: the reading ends there
        {"0x1p4 -0x.8 0X2", 16, -0.5f, 2},
    };
    for (const auto& row : rows)
    {
        // All rows reuse one entity, so the zeros expected of the third row prove that missing
        // components are overwritten and not left at the -2 and 3 of the row before.
        G_ParseField("origin", row.text, e);
        EXPECT_EQ(e->s.origin[0], row.x) << row.text;
        EXPECT_EQ(e->s.origin[1], row.y) << row.text;
        EXPECT_EQ(e->s.origin[2], row.z) << row.text;
    }
}

TEST_F(ServerTest, ADoorAtAnInfiniteOriginMovesFromAFiniteOne)
{
    host.SetEntityText("{ \"classname\" \"worldspawn\" }\n"
                       "{ \"classname\" \"func_door\" \"origin\" \"0 info_camp0 64\" }");
    StartLevel();
    const gentity_t* door = nullptr;
    // The search starts past the client slots, and classname is checked for null before strcmp
    // reads it.
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        if (g_entities[i].inuse && g_entities[i].classname &&
            !strcmp(g_entities[i].classname, "func_door"))
            door = &g_entities[i];
    ASSERT_NE(door, nullptr);
    for (int i = 0; i < 3; i++)
    {
        EXPECT_TRUE(std::isfinite(door->pos1[i]));
        EXPECT_TRUE(std::isfinite(door->pos2[i]));
    }
    EXPECT_GE(door->s.pos.trDuration, 1);
}

TEST(NewString, EscapesAreResolved)
{
    // This test has no server fixture, so it has to set up the game's memory itself before
    // G_NewString allocates.
    G_InitMemory();
    EXPECT_STREQ(G_NewString("a\\nb"), "a\nb");
    // Only \n becomes a newline. With another letter the backslash stays and the letter is
    // dropped, so the four characters a, \, t, b become a, \, b.
    EXPECT_STREQ(G_NewString("a\\tb"), "a\\b");
    EXPECT_STREQ(G_NewString("end\\"), "end\\");
    EXPECT_STREQ(G_NewString(""), "");
}

TEST_F(ServerTest, NotteamRemovesTheEntitySilently)
{
    host.SetEntityText("{ \"classname\" \"worldspawn\" }"
                       "{ \"classname\" \"func_door\" \"notteam\" \"1\" }");
    StartLevel();
    EXPECT_FALSE(host.Printed("func_door"));
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        EXPECT_FALSE(g_entities[i].inuse && g_entities[i].classname &&
                     !strcmp(g_entities[i].classname, "func_door"));
}

TEST_F(ServerTest, WorldBlockSetsBoundsFogAndFlags)
{
    host.serverinfo = "\\mapname\\DEM_Railhouse";
    host.SetEntityText("{ \"classname\" \"worldspawn\" \"mapcoordsmins\" \"1 2\""
                       " \"mapcoordsmaxs\" \"3 4\" \"enableFog\" \"1\" \"fogNear\" \"100\""
                       " \"cclayers\" \"1\" }");
    StartLevel();
    EXPECT_TRUE(level.mapcoordsValid);
    // The corners in the text, 1 2 and 3 4, are not what this map name ends up with; under
    // obj_delta in the next test the given 1 is kept.
    EXPECT_EQ(level.mapcoordsMins[0], -2560.0f);
    EXPECT_EQ(level.mapcoordsMins[1], 5632.0f);
    EXPECT_EQ(level.mapcoordsMaxs[0], 3072.0f);
    EXPECT_EQ(level.mapcoordsMaxs[1], 0.0f);
    EXPECT_TRUE(level.ccLayers);
    // The text gives only fogNear, 100; the remaining distances and colours are defaults.
    EXPECT_EQ(host.Configstring(CS_GLOBALFOGVARS),
              "100.000000 1024.000000 1.000000 0.700000 0.700000 0.700000 20 1");
    EXPECT_TRUE(host.Printed("Set WORLDFOG\n"));
    EXPECT_EQ(host.Cvar("g_newbbox"), "1");
    EXPECT_EQ(host.Cvar("g_gravity"), "800");
}

TEST_F(ServerTest, MapBoundsNeedBothCorners)
{
    host.serverinfo = "\\mapname\\obj_delta";
    host.SetEntityText("{ \"classname\" \"worldspawn\" \"mapcoordsmins\" \"1 2\" }");
    StartLevel();
    // One corner alone leaves the bounds invalid, although its value is still stored.
    EXPECT_FALSE(level.mapcoordsValid);
    EXPECT_EQ(level.mapcoordsMins[0], 1.0f);
    EXPECT_EQ(host.Cvar("g_newbbox"), "0");
}

TEST_F(ServerTest, RecipientScannersAreOnePerTeamForEveryClientSlot)
{
    host.SetEntityText("{ \"classname\" \"worldspawn\" }");
    StartLevel();
    int scanners = 0;
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        if (g_entities[i].inuse && g_entities[i].s.eType == 61)
        {
            // Scanners come in pairs in slot order: numbers 0 and 1 belong to client 0, 2 and 3 to
            // client 1.
            EXPECT_EQ(g_entities[i].r.singleClient, scanners / 2);
            EXPECT_TRUE(g_entities[i].r.svFlags & SVF_SINGLECLIENT);
            scanners++;
        }
    EXPECT_EQ(scanners, 2 * level.maxclients);

    // The second level reads the same entity text, so the cvar set to 0 is what makes the scanners
    // disappear.
    host.Reset();
    host.SetCvar("vkr_scannerRecipientPackets", "0");
    host.SetEntityText("{ \"classname\" \"worldspawn\" }");
    StartLevel();
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        EXPECT_FALSE(g_entities[i].inuse && g_entities[i].s.eType == 61)
            << "no deathmatch spawn: no scanner";
}

TEST_F(ServerTest, RestartedLevelClearsItsWarmup)
{
    // Set before the level starts, since StartLevel is what consumes the flag and puts it back to
    // 0.
    host.SetCvar("g_restarted", "1");
    StartLevel();
    EXPECT_EQ(host.Cvar("g_restarted"), "0");
    EXPECT_EQ(level.warmupTime, 0);
}

} // namespace
