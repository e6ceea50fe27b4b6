// Traces of the stand-in collision world: a table of boxes and points against boxes,
// slopes, steps and corners, the map format's error reports, the bundled map, and entities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "host_map.h"
#include "host_world.h"

namespace
{
// The floor's top is z = 0, and every other shape stands on it. The cut takes a normal and a
// point, so the slope is the plane x + 2z = -128. It climbs from z = 0 at x = -128 to z = 64 at x
// = -256. Moving any shape changes the worked fractions and end positions in the cases below.
const char* kTestWorld = R"(
{
"classname" "worldspawn"
box ( -512 -512 -16 ) ( 512 512 0 ) material 1
box ( 128 -512 0 ) ( 144 512 128 )
box ( -64 -512 0 ) ( -32 512 16 )
box ( -256 -128 0 ) ( -128 128 64 ) cut ( 1 0 2 ) ( -128 -128 0 ) surface slick
box ( -400 200 0 ) ( -336 264 64 )
box ( 300 -100 0 ) ( 400 100 40 ) contents water
}
)";

// A parse failure is reported with EXPECT, because gtest's ASSERT macros cannot be used in a
// function that returns a value. Callers hand the world the address of the returned map's world,
// so the map has to stay in a variable that lives as long as the world is queried.
HostMapData loadWorld(const char* text)
{
    HostMapData map;
    std::string error;
    EXPECT_TRUE(HostParseMap("test.map", text, map, error)) << error;
    return map;
}

// One row of the trace table. Rows are filled by position, so a new field in the middle shifts the
// meaning of every initializer after it.
struct TraceCase
{
    const char* what;
    float start[3];
    float end[3];
    bool box; // player box (-16 -16 -24)..(16 16 32), else a point
    // The content bits the trace may stop at. In these rows 1 asks for solid brushes and 0x20 for
    // water.
    int mask;
    float fraction;  // -1: do not check
    float endpos[3]; // checked where fraction is checked
    float normal[3]; // checked when the trace hit (fraction < 1)
    // The start lies inside a brush the mask asks for. A trace can leave that brush and still run
    // its full length, so this may be true with a fraction of 1.
    bool startsolid;
    // The whole move stays inside a brush. The row that has it expects a fraction of 0 and an end
    // at the start.
    bool allsolid;
};

const float kMins[3] = {-16, -16, -24};
const float kMaxs[3] = {16, 16, 32};
const float kPoint[3] = {0, 0, 0};
// The cut's normal (1 0 2) has length sqrt(5) = 2.2360680, so its unit parts are 2 / sqrt(5) =
// 0.8944272 in z and 1 / sqrt(5) = 0.4472136 in x.
const float kSlopeZ = 0.89442719f;
const float kSlopeX = 0.44721360f;

// Expected stops are the contact position pulled back by 0.125. The dropped box touches at z = 24
// because its mins reach 24 below the origin, so it rests at 24.125 and the fraction is (100 -
// 24.125) / 200 = 0.379375. Into the wall, 128 - 16 - 0.125 = 111.875, over 300 units. In the
// corner row the planes x = -336 and y = 264 are reached at the same fraction, 35.875 / 80, and
// the x plane must supply the normal.
const TraceCase kCases[] = {
    {"box dropped on the floor rests an epsilon above it",
     {0, 0, 100},
     {0, 0, -100},
     true,
     1,
     0.379375f,
     {0, 0, 24.125f},
     {0, 0, 1},
     false,
     false},
    {"walking into a wall stops short of it",
     {0, 0, 40},
     {300, 0, 40},
     true,
     1,
     0.37291667f,
     {111.875f, 0, 40},
     {-1, 0, 0},
     false,
     false},
    {"a 16 unit step blocks a box at floor height",
     {0, 0, 24.125f},
     {-100, 0, 24.125f},
     true,
     1,
     0.15875f,
     {-15.875f, 0, 24.125f},
     {1, 0, 0},
     false,
     false},
    {"a box raised above the step passes",
     {0, 0, 41},
     {-100, 0, 41},
     true,
     1,
     1.0f,
     {-100, 0, 41},
     {0, 0, 0},
     false,
     false},
    {"a point falls onto the slope",
     {-192, 0, 100},
     {-192, 0, -10},
     false,
     1,
     -1,
     {0, 0, 0},
     {kSlopeX, 0, kSlopeZ},
     false,
     false},
    {"a box falls onto the slope by its low corner",
     {-192, 0, 100},
     {-192, 0, -10},
     true,
     1,
     -1,
     {0, 0, 0},
     {kSlopeX, 0, kSlopeZ},
     false,
     false},
    {"starting inside the floor and leaving it",
     {0, 0, -8},
     {0, 0, 50},
     false,
     1,
     1.0f,
     {0, 0, 50},
     {0, 0, 0},
     true,
     false},
    {"moving inside the floor is all solid",
     {0, 0, -8},
     {10, 0, -8},
     false,
     1,
     0.0f,
     {0, 0, -8},
     {0, 0, 0},
     true,
     true},
    {"a box flush against a block's side is stopped by its edge",
     {-416, 100, 40},
     {-416, 400, 40},
     true,
     1,
     0.27958333f,
     {-416, 183.875f, 40},
     {0, -1, 0},
     false,
     false},
    {"a box half a unit beside the block grazes past",
     {-416.5f, 100, 40},
     {-416.5f, 400, 40},
     true,
     1,
     1.0f,
     {-416.5f, 400, 40},
     {0, 0, 0},
     false,
     false},
    {"a point aimed at a block's corner stops at the corner",
     {-300, 300, 32},
     {-380, 220, 32},
     false,
     1,
     0.4484375f,
     {-335.875f, 264.125f, 32},
     {1, 0, 0},
     false,
     false},
    {"a position test in the air is clear",
     {0, 0, 200},
     {0, 0, 200},
     true,
     1,
     1.0f,
     {0, 0, 200},
     {0, 0, 0},
     false,
     false},
    {"water is not solid to a solid mask",
     {350, 0, 80},
     {350, 0, 20},
     false,
     1,
     1.0f,
     {350, 0, 20},
     {0, 0, 0},
     false,
     false},
    {"water stops a trace that asks for water",
     {350, 0, 80},
     {350, 0, 20},
     false,
     0x20,
     0.66458333f,
     {350, 0, 40.125f},
     {0, 0, 1},
     false,
     false},
};

TEST(HostTrace, TableOfBoxesAndPoints)
{
    HostMapData map = loadWorld(kTestWorld);
    HostWorld world;
    world.setMap(&map.world);
    for (const TraceCase& c : kCases)
    {
        SCOPED_TRACE(c.what);
        HostTraceResult tr;
        // The end comes after the box, not next to the start, and all four are plain float arrays,
        // so the compiler would accept them in the wrong order.
        world.trace(tr, c.start, c.box ? kMins : kPoint, c.box ? kMaxs : kPoint, c.end,
                    HOST_PASS_WORLD_ONLY, c.mask);
        EXPECT_EQ(tr.startsolid, c.startsolid);
        EXPECT_EQ(tr.allsolid, c.allsolid);
        // The two slope rows carry -1 and so check only the normal and the flags; their contact
        // heights are worked out in the test after this one.
        if (c.fraction >= 0)
        {
            EXPECT_NEAR(tr.fraction, c.fraction, 1e-5);
            for (int i = 0; i < 3; i++)
                EXPECT_NEAR(tr.endpos[i], c.endpos[i], 1e-3) << "axis " << i;
        }
        // An all-solid move has a fraction of 0 without having met any face, so its plane is not
        // compared.
        if (tr.fraction < 1.0f && !tr.allsolid)
        {
            for (int i = 0; i < 3; i++)
                EXPECT_NEAR(tr.plane.normal[i], c.normal[i], 1e-5) << "normal axis " << i;
            EXPECT_EQ(tr.entityNum, HOST_ENTITYNUM_WORLD);
        }
        // Where the trace starts solid but still reaches its end, neither this branch nor the one
        // above applies, and the entity number is left unchecked.
        if (tr.fraction == 1.0f && !tr.startsolid)
        {
            EXPECT_EQ(tr.entityNum, HOST_ENTITYNUM_NONE);
        }
    }
}

// The gap of 0.125 is measured along the normal, so straight up it is 0.125 / 0.8944 = 0.1398. The
// point therefore rests at z = 32.1398, not at 32.125.
TEST(HostTrace, SlopeContactPointsLieOnTheSlope)
{
    HostMapData map = loadWorld(kTestWorld);
    HostWorld world;
    world.setMap(&map.world);
    HostTraceResult tr;
    float start[3] = {-192, 0, 100}, end[3] = {-192, 0, -10};
    world.trace(tr, start, kPoint, kPoint, end, HOST_PASS_WORLD_ONLY, 1);
    // the slope's height at x = -192 is 32; the trace stops 0.125 off the plane
    EXPECT_NEAR(tr.endpos[2], 32.0f + 0.125f / kSlopeZ, 1e-3);
    // The flag is tested by its bit, so other bits in the surface flags do not disturb the check.
    EXPECT_EQ(tr.surfaceFlags & 0x2, 0x2); // the slope's cut face is slick
    // The slope faces +x, so the corner that meets it is the one at mins x, -192 - 16 = -208.
    // There the slope is (208 - 128) / 2 = 40 high, and the origin sits 24 above the box's bottom,
    // hence 64.
    world.trace(tr, start, kMins, kMaxs, end, HOST_PASS_WORLD_ONLY, 1);
    // the box's low corner at x = -208 meets the slope at height 40
    EXPECT_NEAR(tr.endpos[2], 64.0f + 0.125f / kSlopeZ, 1e-3);
}

TEST(HostTrace, FloorSurfaceCarriesTheMaterialInTheTopByte)
{
    HostMapData map = loadWorld(kTestWorld);
    HostWorld world;
    world.setMap(&map.world);
    HostTraceResult tr;
    // At x = 0, y = -300 nothing stands on the floor, so the first face met is the floor's top,
    // from the box written with material 1.
    float start[3] = {0, -300, 50}, end[3] = {0, -300, -50};
    world.trace(tr, start, kPoint, kPoint, end, HOST_PASS_WORLD_ONLY, 1);
    // The cast comes before the shift so that a material of 128 or more, which sets the sign bit,
    // would not be smeared with ones.
    EXPECT_EQ((unsigned)tr.surfaceFlags >> 24, 1u);
    EXPECT_EQ(tr.contents, 1);
}

TEST(HostTrace, PointContents)
{
    HostMapData map = loadWorld(kTestWorld);
    HostWorld world;
    world.setMap(&map.world);
    // The water's top is at z = 40 and the floor lies below z = 0, so the three points fall inside
    // the water, in open air above the floor, and one unit deep in the floor.
    float inWater[3] = {350, 0, 20}, inAir[3] = {0, 0, 20}, inFloor[3] = {0, 0, -1};
    EXPECT_EQ(world.pointContents(inWater, -1), 0x20);
    EXPECT_EQ(world.pointContents(inAir, -1), 0);
    EXPECT_EQ(world.pointContents(inFloor, -1), 1);
}

struct MapErrorCase
{
    const char* what;
    const char* text;
    // The test searches for this text inside the full error, so a row may leave out the line
    // number or the parts it does not care about.
    const char* message; // part of the error text
};

// Line numbers count from 1 at the opening brace, and unclosed braces are reported where they
// open, not where the text ends. Planes are counted from 1 too: in the L shape, plane 5 is x <=
// 20, which bounds nothing because a later plane already holds x <= 10. The open brush lacks its
// top, and the one that encloses nothing asks for x >= 8 and x <= 0 at once.
const MapErrorCase kMapErrors[] = {
    {"an unclosed entity brace", "{\n\"classname\" \"worldspawn\"\nbox ( 0 0 0 ) ( 8 8 8 )\n",
     "line 1: entity opened here is never closed"},
    {"an unclosed brush brace",
     "{\n\"classname\" \"worldspawn\"\nbrush {\nplane ( 0 0 1 ) ( 0 0 8 )\n",
     "line 3: brush opened here is never closed"},
    {"a non-convex brush (an L shape written as planes)",
     "{\n\"classname\" \"worldspawn\"\nbrush {\n"
     "plane ( -1 0 0 ) ( 0 0 0 )\nplane ( 0 -1 0 ) ( 0 0 0 )\nplane ( 0 0 -1 ) ( 0 0 0 )\n"
     "plane ( 0 0 1 ) ( 0 0 10 )\nplane ( 1 0 0 ) ( 20 0 0 )\nplane ( 0 1 0 ) ( 0 20 0 )\n"
     "plane ( 1 0 0 ) ( 10 0 0 )\nplane ( 0 1 0 ) ( 0 10 0 )\n}\n}\n",
     "line 3: bad brush: plane 5 (1 0 0) does not bound the brush: the brush is not convex"},
    {"a brush open on one side",
     "{\n\"classname\" \"worldspawn\"\nbrush {\n"
     "plane ( -1 0 0 ) ( 0 0 0 )\nplane ( 1 0 0 ) ( 8 0 0 )\nplane ( 0 -1 0 ) ( 0 0 0 )\n"
     "plane ( 0 1 0 ) ( 0 8 0 )\nplane ( 0 0 -1 ) ( 0 0 0 )\n}\n}\n",
     "the planes do not close the brush"},
    {"a brush whose planes enclose nothing",
     "{\n\"classname\" \"worldspawn\"\nbrush {\n"
     "plane ( -1 0 0 ) ( 8 0 0 )\nplane ( 1 0 0 ) ( 0 0 0 )\nplane ( 0 -1 0 ) ( 0 0 0 )\n"
     "plane ( 0 1 0 ) ( 0 8 0 )\nplane ( 0 0 -1 ) ( 0 0 0 )\nplane ( 0 0 1 ) ( 0 0 8 )\n}\n}\n",
     "no volume"},
    {"a box with mins above maxs", "{\n\"classname\" \"worldspawn\"\nbox ( 0 0 0 ) ( 8 -8 8 )\n}\n",
     "line 3: box mins must be below its maxs"},
    {"a word where a number belongs",
     "{\n\"classname\" \"worldspawn\"\nbox ( 0 zero 0 ) ( 8 8 8 )\n}\n",
     "line 3: expected a number"},
    {"a missing closing quote", "{\n\"classname\" \"worldspawn\n}\n", "line 2: missing closing"},
    {"an unknown content flag",
     "{\n\"classname\" \"worldspawn\"\nbox ( 0 0 0 ) ( 8 8 8 ) contents jelly\n}\n",
     "unknown flag 'jelly'"},
    {"a world that is not first", "{\n\"classname\" \"light\"\n}\n", "worldspawn"},
    {"an empty file", "// nothing here\n", "holds no entity"},
    {"a brace inside an entity", "{\n\"classname\" \"worldspawn\"\n{\n}\n", "line 3: '{' inside"},
};

// Each bad map must be refused, name the file it was given and carry the row's message. EXPECT is
// used throughout, so one wrong row does not hide the rows after it.
TEST(HostMap, BadMapsAreReportedWithFileAndLine)
{
    for (const MapErrorCase& c : kMapErrors)
    {
        SCOPED_TRACE(c.what);
        HostMapData map;
        std::string error;
        EXPECT_FALSE(HostParseMap("bad.map", c.text, map, error));
        EXPECT_NE(error.find("bad.map"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Several rows hold a good box before the fault, so this also checks that a failed parse
        // hands back no half-built world.
        EXPECT_EQ(map.world.numModels(), 0);
    }
}

// Model 0 is the world, and each later entity with brushes takes the next number in file order.
// The player start has no brushes, so it takes no number: the door is *1 and the static is *2,
// although the static is the fourth entity.
TEST(HostMap, BrushEntitiesBecomeInlineModelsInTheEntityText)
{
    const char* text = "{\n\"classname\" \"worldspawn\"\nbox ( -64 -64 -8 ) ( 64 64 0 )\n}\n"
                       "{\n\"classname\" \"func_door\"\nbox ( 0 0 0 ) ( 8 32 64 )\n}\n"
                       "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 24\"\n}\n"
                       "{\n\"classname\" \"func_static\"\nbox ( 16 0 0 ) ( 24 8 8 )\n}\n";
    HostMapData map = loadWorld(text);
    // The checks below index models 1 and 2, so a wrong count has to end the test here and not
    // read past the vector.
    ASSERT_EQ(map.world.numModels(), 3);
    EXPECT_EQ(map.numEntities, 4);
    EXPECT_NE(map.entityText.find("\"classname\" \"func_door\"\n\"model\" \"*1\""),
              std::string::npos);
    EXPECT_NE(map.entityText.find("\"classname\" \"func_static\"\n\"model\" \"*2\""),
              std::string::npos);
    EXPECT_EQ(map.world.models()[1].maxs[2], 64.0f);
    EXPECT_EQ(map.world.models()[2].mins[0], 16.0f);
}

// --- the bundled map -----------------------------------------------------------------------

HostMapData loadBundled()
{
    // KVR_DATA_DIR is a macro that must expand to a string literal or something else std::string
    // accepts. If the file cannot be opened, the text stays empty, there is no worldspawn to find,
    // and the EXPECT on the parse reports it.
    std::ifstream in(std::string(KVR_DATA_DIR) + "/maps/kv_depot.map");
    std::stringstream text;
    text << in.rdbuf();
    HostMapData map;
    std::string error;
    EXPECT_TRUE(HostParseMap("maps/kv_depot.map", text.str(), map, error)) << error;
    return map;
}

TEST(HostBundledMap, ABoxDroppedInTheYardLandsOnTheFloor)
{
    HostMapData map = loadBundled();
    HostWorld world;
    world.setMap(&map.world);
    HostTraceResult tr;
    // The drop starts well above the floor at z = 0, so the box should come to rest at 24 + 0.125,
    // the same height as in the test world.
    float start[3] = {-800, 0, 200}, end[3] = {-800, 0, -100};
    world.trace(tr, start, kMins, kMaxs, end, HOST_PASS_WORLD_ONLY, 1);
    EXPECT_FALSE(tr.startsolid);
    EXPECT_NEAR(tr.endpos[2], 24.125f, 1e-3);
    EXPECT_EQ(tr.plane.normal[2], 1.0f);
    EXPECT_EQ(tr.entityNum, HOST_ENTITYNUM_WORLD);
}

TEST(HostBundledMap, APathIntoTheOuterWallStopsAtIt)
{
    HostMapData map = loadBundled();
    HostWorld world;
    world.setMap(&map.world);
    HostTraceResult tr;
    float start[3] = {-800, 0, 40}, end[3] = {-1200, 0, 40};
    world.trace(tr, start, kMins, kMaxs, end, HOST_PASS_WORLD_ONLY, 1);
    EXPECT_LT(tr.fraction, 1.0f);
    // The wall's inner face is at x = -1024. The box reaches 16 ahead of its origin and stops
    // 0.125 short, so the expected end is -1007.875.
    EXPECT_NEAR(tr.endpos[0], -1024.0f + 16.0f + 0.125f, 1e-3);
    EXPECT_EQ(tr.plane.normal[0], 1.0f);
}

TEST(HostBundledMap, HoldsWaterALadderAndTheDoorModel)
{
    HostMapData map = loadBundled();
    HostWorld world;
    world.setMap(&map.world);
    float inBasin[3] = {0, 400, 10};
    // Masked with the water bit, since the contents at a point may hold other bits as well.
    EXPECT_EQ(world.pointContents(inBasin, -1) & 0x20, 0x20);
    HostTraceResult tr;
    float start[3] = {0, -360, 40}, end[3] = {0, -200, 40};
    // This mask asks for bit 0x10000 alone, so solid brushes on the way do not stop the box before
    // the ladder.
    world.trace(tr, start, kMins, kMaxs, end, HOST_PASS_WORLD_ONLY, 0x10000);
    EXPECT_LT(tr.fraction, 1.0f);
    EXPECT_EQ(tr.surfaceFlags & 0x8, 0x8); // the ladder
    // Model 1 is read next, so the map must have at least one brush entity after the world.
    ASSERT_GE(map.world.numModels(), 2);
    EXPECT_EQ(map.world.models()[1].maxs[2], 112.0f); // the door
}

// --- entities in the world ------------------------------------------------------------------

struct EntityTable
{
    // Indexed by entity number. The tests change these records directly, and that is how a change
    // without a new link is staged.
    HostEntityView views[HOST_MAX_ENTITIES];
    // Copies the record as it stands at the moment of the call. There is no range check, so the
    // number must be from 0 to HOST_MAX_ENTITIES - 1, and ctx must point to the table the world
    // was given.
    static bool view(void* ctx, int n, HostEntityView& out)
    {
        out = ((EntityTable*)ctx)->views[n];
        return true;
    }
};

// a 16-unit box of the given contents at (x, y, z), linked into the world
void linkSmallBox(HostWorld& world, int n, HostEntityView& v, float x, float y, float z,
                  int contents)
{
    v.contents = contents;
    v.origin[0] = x;
    v.origin[1] = y;
    v.origin[2] = z;
    for (int i = 0; i < 3; i++)
    {
        v.mins[i] = -8;
        v.maxs[i] = 8;
    }
    // The link writes the absolute bounds back into the same record it reads, which keeps the
    // table's absmin and absmax those of the last link.
    world.link(n, v, v.absmin, v.absmax);
}

// The world holds the addresses of map.world and of the table, so the three live together as
// members. gtest builds a new fixture for each test, and links made by one test do not reach
// another.
class HostWorldEntities : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        map = loadWorld(kTestWorld);
        world.setMap(&map.world);
        world.setEntityView(EntityTable::view, &table);
    }
    // The owner is stored before the link and written on every call, so placing a number again
    // without an owner clears the old one.
    void placeBox(int n, float x, float y, float z, int contents, int owner = HOST_ENTITYNUM_NONE)
    {
        HostEntityView& v = table.views[n];
        v.ownerNum = owner;
        linkSmallBox(world, n, v, x, y, z, contents);
    }
    HostMapData map;
    HostWorld world;
    EntityTable table;
};

TEST_F(HostWorldEntities, TracesHitLinkedEntitiesUnlessPassedOrUnlinked)
{
    // The box spans -8 to 8 in x. Its linked bounds are one unit wider, yet the trace must stop
    // against the box itself, at -8 - 0.125 = -8.125.
    placeBox(70, 0, 0, 50, 0x2000000);
    EXPECT_EQ(table.views[70].absmin[0], -9.0f); // one unit of slack
    HostTraceResult tr;
    float start[3] = {-100, 0, 50}, end[3] = {100, 0, 50};
    // Pass entity 5 is not linked, so nothing is left out by number. The mask joins 1 for solid
    // with 0x2000000, the contents given to the box.
    world.trace(tr, start, kPoint, kPoint, end, 5, 0x2000001);
    EXPECT_EQ(tr.entityNum, 70);
    EXPECT_NEAR(tr.endpos[0], -8.125f, 1e-3);
    EXPECT_EQ(tr.contents, 0x2000000);

    world.trace(tr, start, kPoint, kPoint, end, 70, 0x2000001);
    EXPECT_EQ(tr.fraction, 1.0f) << "the pass entity is not hit";
    world.trace(tr, start, kPoint, kPoint, end, HOST_PASS_WORLD_ONLY, 0x2000001);
    EXPECT_EQ(tr.fraction, 1.0f) << "-2 tests the world alone";
    world.trace(tr, start, kPoint, kPoint, end, 5, 1);
    EXPECT_EQ(tr.fraction, 1.0f) << "the mask leaves bodies out";
    world.unlink(70);
    world.trace(tr, start, kPoint, kPoint, end, 5, 0x2000001);
    EXPECT_EQ(tr.fraction, 1.0f);
}

// A trace made on behalf of an entity skips that entity, whatever it owns, and its owner.
TEST_F(HostWorldEntities, OwnersAndOwnedPassThroughEachOther)
{
    placeBox(80, 0, 0, 50, 1, 81); // a missile owned by 81
    placeBox(81, 60, 0, 50, 0x2000000);
    HostTraceResult tr;
    float start[3] = {-100, 0, 50}, end[3] = {100, 0, 50};
    // With 81 passing, 81 is skipped as itself and 80 because it is owned by 81. The mask of -1
    // asks for every kind of contents, so only the pass rule can let the trace through.
    world.trace(tr, start, kPoint, kPoint, end, 81, -1);
    EXPECT_EQ(tr.fraction, 1.0f);
    // The other way round: 80 is skipped as itself and 81 as its owner.
    world.trace(tr, start, kPoint, kPoint, end, 80, -1);
    EXPECT_EQ(tr.fraction, 1.0f);
    // Entity 7 is neither owner nor owned, so both boxes count and the nearer one, starting at x =
    // -8, is hit before the one at x = 52.
    world.trace(tr, start, kPoint, kPoint, end, 7, -1);
    EXPECT_EQ(tr.entityNum, 80);
}

TEST_F(HostWorldEntities, BoxQueriesAndContact)
{
    placeBox(90, 0, 0, 50, 1);
    placeBox(91, 200, 0, 50, 1);
    int list[8];
    // The box reaches x = 20. Entity 90 ends at 9 with its slack, and entity 91 begins at 191, so
    // just one of them overlaps. The wider box below reaches 300 and takes in both.
    float lo[3] = {-20, -20, 40}, hi[3] = {20, 20, 60};
    ASSERT_EQ(world.entitiesInBox(lo, hi, list, 8), 1);
    EXPECT_EQ(list[0], 90);
    float wide[3] = {300, 20, 60};
    EXPECT_EQ(world.entitiesInBox(lo, wide, list, 8), 2);
    // The fourth argument is the room in the list; entities beyond it are dropped, not written
    // past the end.
    EXPECT_EQ(world.entitiesInBox(lo, wide, list, 1), 1) << "the count is capped";
    EXPECT_TRUE(world.entityContact(lo, hi, 90));
    EXPECT_FALSE(world.entityContact(lo, hi, 91));
    float inside[3] = {0, 0, 50};
    // The point lies in the air of the map, so the solid bit can come from the entity alone.
    EXPECT_EQ(world.pointContents(inside, -1), 1);
    EXPECT_EQ(world.pointContents(inside, 90), 0) << "the pass entity is left out";
}
} // namespace

// --- the linked set, read through the full view alone or with the records' layout ----------

struct LiveTable : EntityTable
{
    // Describes the records by base, stride and byte offsets, so a field of entity n is found at
    // base + n * stride + offset. The offsets refer to HostEntityView, the very array the view
    // callback copies from, and both routes therefore see the same data.
    static bool layout(void* ctx, HostEntityTable& table)
    {
        table.base = (const char*)((LiveTable*)ctx)->views;
        table.stride = sizeof(HostEntityView);
        table.count = HOST_MAX_ENTITIES;
        table.contentsOffset = offsetof(HostEntityView, contents);
        table.absminOffset = offsetof(HostEntityView, absmin);
        table.absmaxOffset = offsetof(HostEntityView, absmax);
        table.linkedOffset = offsetof(HostEntityView, linked);
        // The flag's width is given along with its offset, because the offset alone does not say
        // how many bytes to read.
        table.linkedSize = sizeof(bool);
        return true;
    }
    // also the live shape, read before the full view
    static bool layoutWithShape(void* ctx, HostEntityTable& table)
    {
        // Fills the bounds, contents and linked offsets first; the lines below add only what
        // describes the shape and the owner.
        layout(ctx, table);
        table.bmodelOffset = offsetof(HostEntityView, bmodel);
        table.bmodelSize = sizeof(bool);
        table.originOffset = offsetof(HostEntityView, origin);
        table.minsOffset = offsetof(HostEntityView, mins);
        table.maxsOffset = offsetof(HostEntityView, maxs);
        table.ownerOffset = offsetof(HostEntityView, ownerNum);
        return true;
    }
};

// The door's brush is water on purpose: a result of 0x20 can then come only from the brush, since
// the tests here do not give an entity those contents.
const char* kWorldWithADoor = R"(
{
"classname" "worldspawn"
box ( -512 -512 -16 ) ( 512 512 0 )
}
{
"classname" "func_door"
box ( -8 -32 0 ) ( 8 32 64 ) contents water
}
)";

// the full view alone, the records' bounds, the records' bounds and shape
class HostWorldLinkedSet : public ::testing::TestWithParam<int>
{
  protected:
    // The parameter picks how entity records are read. For 0 no layout is set and the view
    // callback is the one source. The view is set in all three cases, as the layouts describe only
    // some of a record's fields.
    void SetUp() override
    {
        map = loadWorld(kWorldWithADoor);
        world.setMap(&map.world);
        world.setEntityView(LiveTable::view, &table);
        if (GetParam() == 1)
            world.setEntityTable(LiveTable::layout);
        if (GetParam() == 2)
            world.setEntityTable(LiveTable::layoutWithShape);
    }
    // Places a 16-unit box on the line y = 0, z = 50, along which the traces and boxes of these
    // tests run.
    void placeBox(int n, float x, int contents)
    {
        linkSmallBox(world, n, table.views[n], x, 0, 50, contents);
    }
    HostMapData map;
    HostWorld world;
    LiveTable table;
};

// Every TEST_P on this fixture runs three times, and all three ways of reading the records must
// give the same answers.
INSTANTIATE_TEST_SUITE_P(ViewOnlyBoundsAndShape, HostWorldLinkedSet, ::testing::Values(0, 1, 2));

TEST_P(HostWorldLinkedSet, BoxQueryListsEveryLinkedNumberInOrderWhateverItsContents)
{
    // The numbers include both ends of the table's use and neighbours on either side of multiples
    // of 64, where a set kept in words passes from one word to the next.
    const int numbers[] = {0, 63, 64, 65, 127, 128, 700, 1021};
    // The boxes stand 50 apart from x = 100, so number 0 is at 100, 63 at 150, 64 at 200 and 1021
    // at 450. Number 700 gets contents 0 and must still be listed, because a box query goes by
    // bounds alone.
    for (int i = 0; i < 8; i++)
        placeBox(numbers[i], 100.0f + 50.0f * (float)i, numbers[i] == 700 ? 0 : 1);
    world.unlink(65);
    // A second unlink in a row must change nothing, and neither must the unlink of a number that
    // was never in the set.
    world.unlink(65);
    world.unlink(66);     // never linked
    placeBox(64, 200, 1); // linked again where it is
    int list[HOST_MAX_ENTITIES];
    float lo[3] = {0, -20, 0}, hi[3] = {2000, 20, 100};
    // Eight were placed and 65 was taken out. Linking 64 twice must not list it twice, which would
    // give 8 here.
    ASSERT_EQ(world.entitiesInBox(lo, hi, list, HOST_MAX_ENTITIES), 7);
    const int expected[] = {0, 63, 64, 127, 128, 700, 1021};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(list[i], expected[i]);
    // The far edge at x = 170 lies beyond entity 63, which ends at 159 with its slack, and short
    // of entity 64, which begins at 191.
    float nearOnly[3] = {170, 20, 100};
    ASSERT_EQ(world.entitiesInBox(lo, nearOnly, list, HOST_MAX_ENTITIES), 2);
    EXPECT_EQ(list[1], 63);
}

TEST_P(HostWorldLinkedSet, TraceStopsAtTheNearestEntityAndReadsContentsLive)
{
    // numbered against their order along the trace, across words of the linked set
    placeBox(1000, 40, 0x2000000);
    // Boxes 1000, 300 and 5 stand at x = 40, 80 and 120, so going by the lowest number would pick
    // the farthest. The nearest face gives 40 - 8 - 0.125 = 31.875.
    placeBox(300, 80, 0x2000000);
    placeBox(5, 120, 0x2000000);
    HostTraceResult tr;
    float start[3] = {0, 0, 50}, end[3] = {200, 0, 50};
    world.trace(tr, start, kPoint, kPoint, end, 7, 0x2000001);
    EXPECT_EQ(tr.entityNum, 1000);
    EXPECT_NEAR(tr.endpos[0], 31.875f, 1e-3);
    // a changed contents counts without a new link
    table.views[1000].contents = 0;
    world.trace(tr, start, kPoint, kPoint, end, 7, 0x2000001);
    EXPECT_EQ(tr.entityNum, 300);
    // With 1000 emptied in its record and 300 unlinked, the trace runs on to the last box. The two
    // ways of dropping out must work side by side.
    world.unlink(300);
    world.trace(tr, start, kPoint, kPoint, end, 7, 0x2000001);
    EXPECT_EQ(tr.entityNum, 5);
}

// hidden by its own flag, without an unlink: every query passes it until it is shown again
TEST_P(HostWorldLinkedSet, AnEntityItsRecordHidesIsSkippedUntilShownAgain)
{
    placeBox(300, 80, 0x2000000);
    placeBox(5, 120, 0x2000000);
    HostTraceResult tr;
    float start[3] = {0, 0, 50}, end[3] = {200, 0, 50};
    float inside[3] = {80, 0, 50};
    float lo[3] = {70, -10, 40}, hi[3] = {90, 10, 60};
    int list[4];
    // Changes the record alone; the world is not told. The answers below show whether each query
    // reads this flag when it is asked.
    table.views[300].linked = false;
    world.trace(tr, start, kPoint, kPoint, end, 7, 0x2000001);
    EXPECT_EQ(tr.entityNum, 5);
    // Entity 5 is at x = 120, so the stop is 120 - 8 - 0.125 = 111.875, well past the hidden box
    // at 80.
    EXPECT_NEAR(tr.endpos[0], 111.875f, 1e-3);
    EXPECT_EQ(world.pointContents(inside, -1), 0);
    EXPECT_EQ(world.entitiesInBox(lo, hi, list, 4), 0);
    // linked() answers from the world's own set, which only link and unlink change, and not from
    // the flag in the record.
    EXPECT_TRUE(world.linked(300)) << "still in the world's sectors";

    table.views[300].linked = true;
    world.trace(tr, start, kPoint, kPoint, end, 7, 0x2000001);
    EXPECT_EQ(tr.entityNum, 300);
    EXPECT_NEAR(tr.endpos[0], 71.875f, 1e-3);
    EXPECT_EQ(world.pointContents(inside, -1), 0x2000000);
    EXPECT_EQ(world.entitiesInBox(lo, hi, list, 4), 1);
}

TEST_P(HostWorldLinkedSet, ABrushModelGivesItsContentsToPointsWhateverTheEntitySays)
{
    HostEntityView& door = table.views[40];
    door.bmodel = true;
    // Model 1 is the brush model of the one func_door in this map. The box set below matches its
    // brush, so the link covers the whole door.
    door.model = 1;
    door.contents = 0; // an open door still holds its brushes
    door.mins[0] = -8, door.mins[1] = -32, door.mins[2] = 0;
    door.maxs[0] = 8, door.maxs[1] = 32, door.maxs[2] = 64;
    world.link(40, door, door.absmin, door.absmax);
    float inDoor[3] = {0, 0, 30}, beside[3] = {0, 60, 30};
    // The entity's contents are 0, yet the point reports the water of the brush it stands in.
    EXPECT_EQ(world.pointContents(inDoor, -1), 0x20);
    // The point is at y = 60 and the door ends at y = 32, so it lies in open air.
    EXPECT_EQ(world.pointContents(beside, -1), 0);
    EXPECT_EQ(world.pointContents(inDoor, 40), 0) << "the pass entity is left out";
}

// --- the grid of linked entities against the full scan ---------------------------------------

TEST_P(HostWorldLinkedSet, QueriesGoByTheBoundsOfTheLastLink)
{
    placeBox(12, 100, 1);
    // moved far away without a new link: still met where it was linked, not where it is
    table.views[12].origin[0] = 3000;
    int list[4];
    // One row for each axis, low then high. The first box surrounds the place of the link at x =
    // 100, the second the place it is moved to at x = 3000.
    float nearLink[3][2] = {{80, 120}, {-20, 20}, {40, 60}};
    float nearMove[3][2] = {{2980, 3020}, {-20, 20}, {40, 60}};
    float lo[3], hi[3];
    // Spreads the rows into lo and hi, which the lambda holds by reference, so the queries after
    // each call use the new box.
    auto box = [&](float(*b)[2])
    {
        for (int i = 0; i < 3; i++)
            lo[i] = b[i][0], hi[i] = b[i][1];
    };
    box(nearLink);
    ASSERT_EQ(world.entitiesInBox(lo, hi, list, 4), 1);
    EXPECT_EQ(list[0], 12);
    box(nearMove);
    EXPECT_EQ(world.entitiesInBox(lo, hi, list, 4), 0);
    // linked again where it now is
    world.link(12, table.views[12], table.views[12].absmin, table.views[12].absmax);
    EXPECT_EQ(world.entitiesInBox(lo, hi, list, 4), 1);
    box(nearLink);
    EXPECT_EQ(world.entitiesInBox(lo, hi, list, 4), 0);

    // a copy of the world keeps its own grid
    HostWorld copy = world;
    // Only the first world unlinks 12. Both worlds still read the same table, so a difference
    // between their answers has to come from what each keeps for itself.
    world.unlink(12);
    box(nearMove);
    EXPECT_EQ(world.entitiesInBox(lo, hi, list, 4), 0);
    EXPECT_EQ(copy.entitiesInBox(lo, hi, list, 4), 1);
}

namespace
{
// Compares the bytes and not the values: two NaNs of the same pattern count as equal, which ==
// would deny, and 0 and -0 count as different, which == would miss.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// every field of two trace results alike, bit for bit
::testing::AssertionResult sameTrace(const HostTraceResult& a, const HostTraceResult& b)
{
    bool same = a.allsolid == b.allsolid && a.startsolid == b.startsolid &&
                sameBits(a.fraction, b.fraction) && sameBits(a.plane.dist, b.plane.dist) &&
                a.plane.surfaceFlags == b.plane.surfaceFlags && a.plane.bevel == b.plane.bevel &&
                a.surfaceFlags == b.surfaceFlags && a.contents == b.contents &&
                a.entityNum == b.entityNum;
    for (int i = 0; i < 3; i++)
        same = same && sameBits(a.endpos[i], b.endpos[i]) &&
               sameBits(a.plane.normal[i], b.plane.normal[i]);
    if (same)
        return ::testing::AssertionSuccess();
    // Written out only on a mismatch, so the many thousands of matching comparisons build no text.
    auto text = [](const HostTraceResult& t)
    {
        std::ostringstream out;
        out << "fraction " << t.fraction << " endpos " << t.endpos[0] << " " << t.endpos[1] << " "
            << t.endpos[2] << " normal " << t.plane.normal[0] << " " << t.plane.normal[1] << " "
            << t.plane.normal[2] << " dist " << t.plane.dist << " contents " << t.contents
            << " surface " << t.surfaceFlags << " entity " << t.entityNum << " startsolid "
            << t.startsolid << " allsolid " << t.allsolid;
        return out.str();
    };
    // Callers must pass the quick result first and the full one second, or these labels are the
    // wrong way round.
    return ::testing::AssertionFailure() << "quick: " << text(a) << "\nfull:  " << text(b);
}

// Random links, unlinks, moves without a new link and changed contents, each followed by box
// queries, point contents and traces asked of the quick path (the grid, the boxes a trace
// surely misses skipped) and of the full scan alike.
class QuickAgainstFullScan
{
  public:
    // Keeps references only, so the world and the table must outlive the checker.
    QuickAgainstFullScan(HostWorld& world, LiveTable& table) : world_(world), table_(table) {}

    // A failed ASSERT inside compareQueries returns from that method alone, and this loop goes on.
    // Such a round does not reach compared_++, so the caller can tell by the count that something
    // differed.
    void run(int steps)
    {
        for (int step = 0; step < steps; step++)
        {
            change();
            for (int q = 0; q < 4; q++)
                compareQueries();
        }
    }

  private:
    float uniform(float lo, float hi)
    {
        return std::uniform_real_distribution<float>(lo, hi)(rng_);
    }
    // Gives 0 to n - 1 with both ends included, so n must be at least 1. below(8) == 0 is thus
    // true about one time in eight.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    int anyEntity() { return kNumbers[below((int)(sizeof(kNumbers) / sizeof(kNumbers[0])))]; }
    // mostly on the map's ground, some far beyond the grid's edge cells
    float coordinate() { return below(8) == 0 ? uniform(-20000, 20000) : uniform(-1500, 1500); }

    void link(int n)
    {
        HostEntityView& v = table_.views[n];
        // About a quarter of the links have no contents. The rest are split between 1 and
        // 0x2000000, and the traces' mask accepts both.
        v.contents = below(4) == 0 ? 0 : (below(2) ? 1 : 0x2000000);
        // One link in ten is 400 to 6000 units across, enough to reach over much of the map and
        // beyond it.
        const float half = below(10) == 0 ? uniform(200, 3000) : uniform(4, 40);
        for (int i = 0; i < 3; i++)
        {
            v.origin[i] = i == 2 ? uniform(-50, 200) : coordinate();
            v.mins[i] = -half;
            v.maxs[i] = half;
        }
        if (below(40) == 0)
            std::swap(v.mins[0], v.maxs[0]); // a box turned inside out
        // The NaN spreads from the origin into any bounds worked out from it, and the quick path
        // has to treat such bounds just as the full scan does.
        if (below(30) == 0)
            v.origin[below(3)] = std::numeric_limits<float>::quiet_NaN();
        world_.link(n, v, v.absmin, v.absmax);
    }

    void change()
    {
        const int n = anyEntity();
        HostEntityView& v = table_.views[n];
        switch (below(5))
        {
        case 0:
        case 1:
            link(n);
            break;
        case 2:
            world_.unlink(n);
            break;
        case 3: // moved without a new link
            // Only the origin changes; the bounds from the last link stay. An origin that is
            // already NaN remains NaN until the number is linked again.
            for (int i = 0; i < 3; i++)
                v.origin[i] += uniform(-600, 600);
            break;
        default:
            v.contents = v.contents ? 0 : 0x2000000;
            break;
        }
    }

    void queryBox(float* lo, float* hi)
    {
        const float reach = below(6) == 0 ? uniform(1000, 9000) : uniform(0, 300);
        for (int i = 0; i < 3; i++)
        {
            // The two sides are drawn separately, so the box is seldom centred on c. With a reach
            // near 0 it shrinks to almost a point.
            const float c = coordinate();
            lo[i] = c - reach * uniform(0, 1);
            hi[i] = c + reach * uniform(0, 1);
        }
        if (below(20) == 0)
            std::swap(lo[0], hi[0]); // corners swapped
        // lo also serves as the point for pointContents, so this tries a NaN point as well as a
        // NaN box.
        if (below(40) == 0)
            lo[1] = std::numeric_limits<float>::quiet_NaN();
    }

    void compareQueries()
    {
        float lo[3], hi[3];
        queryBox(lo, hi);
        int grid[HOST_MAX_ENTITIES], scan[HOST_MAX_ENTITIES];
        // Each comparison sets the mode itself and does not rely on what the last one left. An
        // ASSERT below can return while the full scan is still on.
        world_.setFullScan(false);
        const int gridCount = world_.entitiesInBox(lo, hi, grid, HOST_MAX_ENTITIES);
        const int gridContents = world_.pointContents(lo, -1);
        world_.setFullScan(true);
        const int scanCount = world_.entitiesInBox(lo, hi, scan, HOST_MAX_ENTITIES);
        const int scanContents = world_.pointContents(lo, -1);
        // Comparing the lists as vectors checks the count, the numbers and their order together.
        ASSERT_EQ(std::vector<int>(grid, grid + gridCount),
                  std::vector<int>(scan, scan + scanCount));
        ASSERT_EQ(gridContents, scanContents);

        float start[3], end[3], mins[3], maxs[3];
        for (int i = 0; i < 3; i++)
        {
            start[i] = i == 2 ? uniform(-50, 200) : coordinate();
            // One axis in three moves by at most 100 from the start, which mixes short and nearly
            // straight moves in with the long ones.
            end[i] = below(3) == 0 ? start[i] + uniform(-100, 100)
                                   : (i == 2 ? uniform(-50, 200) : coordinate());
            // Decided for each axis, so besides points and full boxes there are plates and rods
            // with no width on one or two axes.
            const bool point = below(2) == 0;
            mins[i] = point ? 0 : -uniform(0, 30);
            maxs[i] = point ? 0 : uniform(0, 30);
        }
        if (below(40) == 0)
            std::swap(mins[2], maxs[2]);
        const int pass = below(3) == 0 ? anyEntity() : HOST_ENTITYNUM_NONE;
        // Nothing changes in the world or the table between the two traces, so any difference
        // comes from the path taken.
        HostTraceResult a, b;
        world_.setFullScan(false);
        world_.trace(a, start, mins, maxs, end, pass, 0x2000001);
        world_.setFullScan(true);
        world_.trace(b, start, mins, maxs, end, pass, 0x2000001);
        world_.setFullScan(false);
        ASSERT_TRUE(sameTrace(a, b));
        compared_++;
        // Counts hits on entities alone, leaving out the world and traces that met nothing. The
        // test uses it to show that the comparison was not mostly empty.
        if (a.entityNum >= 0 && a.entityNum < HOST_ENTITYNUM_WORLD)
            entityHits_++;
    }

    // Few numbers for many steps, so the same ones are linked, moved and unlinked over and over.
    // Several are neighbours across multiples of 64.
    static constexpr int kNumbers[] = {0,   1,   2,   5,   63,  64,  65,  100, 127,  128, 200,
                                       300, 301, 400, 511, 512, 600, 700, 899, 1000, 1021};
    HostWorld& world_;
    LiveTable& table_;
    // The fixed seed replays the same draws on every run with the same standard library, so a
    // failure can be repeated. Adding or removing a draw anywhere shifts all those that follow.
    std::mt19937 rng_{20261215};
    int compared_ = 0;
    int entityHits_ = 0;

  public:
    int compared() const { return compared_; }
    int entityHits() const { return entityHits_; }
};
} // namespace

TEST_P(HostWorldLinkedSet, QuickQueriesAnswerAsTheFullScanThroughLinksUnlinksAndMoves)
{
    QuickAgainstFullScan check(world, table);
    check.run(3000);
    // 3000 steps of 4 comparisons make 12000. A lower count means that some comparison stopped at
    // a failed ASSERT.
    EXPECT_EQ(check.compared(), 3000 * 4) << "a query differed";
    EXPECT_GT(check.entityHits(), 1000) << "the traces meet entities often enough to tell";
}

// --- a box traced on its axes against its six planes ----------------------------------------

TEST(HostTrace, ABoxTracedOnItsAxesAnswersAsItsSixPlanes)
{
    std::mt19937 rng(4242);
    auto uniform = [&](float lo, float hi)
    { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // whole and half units often, so starts and ends lie on the planes and fractions tie
    bool small = false; // a few whole units: corners met square on, planes' fractions tied
    auto value = [&](float reach)
    {
        // For a reach of 64 this gives the whole numbers from -4 to 4. With so few values, a box,
        // a start and an end often share a coordinate exactly.
        if (small)
            return (float)below(2 * (int)(reach / 16) + 1) - reach / 16;
        const float v = uniform(-reach, reach);
        switch (below(4))
        {
        case 0:
            return std::round(v);
        case 1:
            return std::round(v * 8) / 8;
        default:
            return v;
        }
    };
    // Values that upset ordinary comparisons and arithmetic: NaN compares false with everything,
    // -0 equals 0 with other bits, and 3e38 overflows to infinity when doubled.
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), -0.0f, 1e-30f, 3e38f};
    int hits = 0, solid = 0, all = 0;
    for (int round = 0; round < 100000; round++)
    {
        float boxMins[3], boxMaxs[3], start[3], end[3], mins[3], maxs[3];
        small = below(2) == 0;
        for (int i = 0; i < 3; i++)
        {
            boxMins[i] = value(64);
            // The size is never negative here, and one axis in thirty has none, which puts two
            // opposite planes at the same place.
            boxMaxs[i] = below(30) == 0 ? boxMins[i] : boxMins[i] + std::fabs(value(64));
            start[i] = value(100);
            // An axis without motion has no crossing to work out: the start is either between its
            // two planes for the whole move or outside for all of it.
            end[i] = below(3) == 0 ? start[i] : (below(2) ? start[i] + value(8) : value(100));
            const bool point = below(3) == 0;
            mins[i] = point ? 0 : -std::fabs(value(32));
            maxs[i] = point ? 0 : std::fabs(value(32));
        }
        // The two indices are drawn apart, so this may trade corners on one axis or mix two axes.
        // Either way the box may end up inside out.
        if (below(50) == 0)
            std::swap(boxMins[below(3)], boxMaxs[below(3)]);
        if (below(100) == 0)
        {
            float* fields[] = {boxMins, boxMaxs, start, end, mins, maxs};
            fields[below(6)][below(3)] = odd[below(5)];
        }
        HostTraceResult quick, planes;
        // A trace adds to the result it is handed. A fraction below 1 plays an earlier hit, which
        // a farther box must leave alone, and both results have to begin alike for the comparison
        // to mean anything.
        quick.fraction = planes.fraction = below(3) == 0 ? uniform(0, 1) : 1.0f;
        quick.contents = planes.contents = below(2) ? 0 : 0x20;
        HostPlane box[6];
        // The planes are built from the same corners the quick trace gets, so both calls describe
        // one box. The six planes are the reference answer.
        HostBoxPlanes(boxMins, boxMaxs, box);
        HostTracePlanes(box, 6, 0x2000000, start, end, mins, maxs, planes);
        HostTraceBox(boxMins, boxMaxs, 0x2000000, start, end, mins, maxs, quick);
        // Here the ASSERT stands in the test body itself, so the first mismatch ends the test and
        // its round number is the one to look at.
        ASSERT_TRUE(sameTrace(quick, planes)) << "round " << round;
        hits += planes.fraction < 1 && !planes.startsolid;
        solid += planes.startsolid;
        all += planes.allsolid;
    }
    // Guards the draws and not the code under test: if a change to the ranges made nearly every
    // trace miss, the comparison would pass while checking little.
    EXPECT_GT(hits, 5000);
    EXPECT_GT(solid, 1000);
    EXPECT_GT(all, 250);
}

// Brushes that are boxes on the axes, some with a normal's zero negative, some with their
// planes out of the box order or with one plane turned off the axes, each face with a
// surface of its own: the quick trace of the world answers as every brush traced in full.
TEST(HostTrace, BoxBrushesAnswerAsTheirPlanesTracedInFull)
{
    std::mt19937 rng(16122026);
    auto uniform = [&](float lo, float hi)
    { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // whole and eighth units often, so starts and ends lie on the faces and fractions tie
    auto value = [&](float reach)
    {
        const float v = uniform(-reach, reach);
        // About a third of the values are whole, a third are eighths, and the rest are left as
        // drawn.
        return below(3) == 0 ? std::round(v) : below(2) ? std::round(v * 8) / 8 : v;
    };
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -0.0f,
                         0.0f,
                         1e-30f,
                         3e38f,
                         -3e38f};
    // The kinds below go by n % 6, so 48 gives 8 brushes of each.
    const int kBrushes = 48;
    HostBrushWorld world;
    for (int n = 0; n < kBrushes; n++)
    {
        float lo[3], hi[3];
        for (int i = 0; i < 3; i++)
        {
            lo[i] = below(10) == 0 ? 0.0f : value(400);
            // At least one unit thick, so each brush begins as a proper box whatever is drawn.
            hi[i] = lo[i] + 1 + std::fabs(value(150));
        }
        HostBrush b = HostBoxBrush(lo, hi, below(3) == 0 ? 0x20 : 1);
        // With a random surface on every face, the surface flags of a result show which plane was
        // chosen, even where two faces are met at the same fraction.
        for (HostPlane& p : b.planes)
            p.surfaceFlags = 1 + below(1 << 20);
        const int k = below(6);
        switch (n % 6)
        {
        case 0:
            // Planes come in pairs for each axis, so k / 2 is the plane's own axis and the next
            // one holds a zero. For k = 5 that is axis 2, and component 0 is made negative zero.
            b.planes[(size_t)k].normal[(k / 2 + 1) % 3] = -0.0f;
            break;
        case 1: // the faces of an axis the other way round
            // k ^ 1 is the other plane of the pair: 4 and 5 trade places, for example.
            std::swap(b.planes[(size_t)k], b.planes[(size_t)(k ^ 1)]);
            break;
        case 2:
            // A slight tilt makes the brush no longer a box on the axes, so treating it as one
            // would give a different answer from its planes.
            b.planes[(size_t)k].normal[(k / 2 + 1) % 3] = 1e-3f;
            break;
        case 3:
            // The step from k is 2 to 5, taken modulo 6, so it never leads back to k and two
            // different planes always trade places.
            std::swap(b.planes[(size_t)k], b.planes[(size_t)((k + 2 + below(4)) % 6)]);
            break;
        default:
            break;
        }
        world.brushes().push_back(b);
    }
    HostModel all;
    all.numBrushes = kBrushes;
    world.models().push_back(all);
    // Called once the brushes and the model that covers them are in place, and before the first
    // trace.
    world.index();
    // The cast picks the const overload, so the loop only reads the brushes and does not use the
    // one that was used to fill the world.
    const std::vector<HostBrush>& brushes = ((const HostBrushWorld&)world).brushes();

    int hits = 0, solid = 0, allSolid = 0;
    for (int round = 0; round < 40000; round++)
    {
        float origin[3] = {0, 0, 0}, start[3], end[3], mins[3], maxs[3];
        const bool placed = below(4) == 0;
        for (int i = 0; i < 3; i++)
        {
            if (placed)
                origin[i] = value(50);
            start[i] = value(500);
            end[i] = below(3) == 0 ? start[i] + value(20) : value(500);
            const bool point = below(3) == 0;
            mins[i] = point ? 0 : -std::fabs(value(32));
            maxs[i] = point ? 0 : std::fabs(value(32));
        }
        if (below(6) == 0) // from a face, just short of it or just in it
        {
            const HostBrush& b = brushes[(size_t)below(kBrushes)];
            const int axis = below(3);
            // Puts the moving box against a face. With mins of -16 and a face at 100, the origin
            // belongs at 116, shifted by the model's origin. The spread of 0.25 to either side
            // covers the gap of 0.125 that traces keep.
            start[axis] = (below(2) ? b.maxs[axis] - mins[axis] : b.mins[axis] - maxs[axis]) +
                          origin[axis] + uniform(-0.25f, 0.25f);
        }
        else if (below(5) == 0) // from inside a brush, resting or leaving it
        {
            const HostBrush& b = brushes[(size_t)below(kBrushes)];
            const bool resting = below(2) == 0;
            for (int i = 0; i < 3; i++)
            {
                // The brush's bounds are in the model's own space, so the origin is added to get
                // the start in the space of the trace.
                start[i] = uniform(b.mins[i], b.maxs[i]) + origin[i];
                end[i] = resting ? start[i] : start[i] + value(40);
            }
        }
        if (below(60) == 0)
        {
            float* fields[] = {start, end, mins, maxs, origin};
            fields[below(5)][below(3)] = odd[below(7)];
        }
        // Water a quarter of the time, solid half of the time, and everything for the remaining
        // quarter. The brushes are of both kinds, so some must be passed over.
        const int mask = below(4) == 0 ? 0x20 : below(3) ? 1 : -1;
        HostTraceResult quick, full;
        // Both results start from the same fraction, now and then below 1 as if something nearer
        // had already been hit.
        quick.fraction = full.fraction = below(4) == 0 ? uniform(0, 1) : 1.0f;
        world.traceModel(0, origin, start, end, mins, maxs, mask, quick);
        world.traceModelFull(0, origin, start, end, mins, maxs, mask, full);
        ASSERT_TRUE(sameTrace(quick, full)) << "round " << round;
        hits += full.fraction < 1 && !full.startsolid;
        solid += full.startsolid;
        allSolid += full.allsolid;
    }
    EXPECT_GT(hits, 8000);
    EXPECT_GT(solid, 3000);
    EXPECT_GT(allSolid, 2000);
}

// The library's pick between two zeros varies with how the call is compiled; no comparison
// of the trace bounds tells the zeros apart.
TEST(HostTrace, InlineMinAndMaxAnswerAsTheLibrary)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Beside the plain numbers stand both zeros, both infinities, NaNs of either sign and a
    // signaling one, a subnormal, and a value near the top of the float range.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 inf,
                                 -inf,
                                 nan,
                                 -nan,
                                 1e-45f,
                                 3e38f,
                                 std::numeric_limits<float>::signaling_NaN()};
    std::mt19937 rng(1215);
    // Rounding to quarters between -4 and 4 leaves 33 different values for 500 draws, so equal
    // pairs are common.
    for (int i = 0; i < 500; i++) // ties among them often
        values.push_back(std::round(std::uniform_real_distribution<float>(-4, 4)(rng) * 4) / 4);
    // Equal values pass, which lets 0 stand for -0. a != a is true only for a NaN, and then the
    // bits must match, so the same NaN has to be handed back.
    auto same = [](float a, float b) { return a == b || (a != a && sameBits(a, b)); };
    // Each value meets every value, itself included, in both orders: 511 * 511 pairs. The order
    // matters because a NaN may be the first or the second argument.
    for (float x : values)
        for (float y : values)
        {
            ASSERT_TRUE(same(HostFmin(x, y), std::fmin(x, y))) << x << " " << y;
            ASSERT_TRUE(same(HostFmax(x, y), std::fmax(x, y))) << x << " " << y;
        }
}

// --- quick traces against the full scan on the bundled map -----------------------------------

namespace
{
// Players, missiles, triggers and the door placed about the bundled map, moved with and without
// a new link; line traces across the map and short ones, sight lines between the players,
// moving and resting boxes, with and without pass entities, under the masks the game uses:
// the quick path (entities through the grid, boxes and brushes kept clear of skipped) answers
// field by field as the full scan of every entity and brush.
class BundledMapTraces
{
  public:
    // The bundled map must already be set on the world when run is called, since placing the door
    // reads that map's model 1.
    BundledMapTraces(HostWorld& world, LiveTable& table) : world_(world), table_(table) {}

    void run(int steps)
    {
        for (int n = 0; n < kPlayers + kOthers; n++)
            place(n);
        placeDoor();
        for (int step = 0; step < steps; step++)
        {
            change();
            for (int q = 0; q < 8; q++)
                compare();
        }
    }

    // Tallied from the full scan's results, and only after a comparison has matched. The test
    // reads them to see that every kind of outcome was met.
    int worldHits = 0, entityHits = 0, doorHits = 0, startSolid = 0, allSolid = 0, clear = 0;

  private:
    // Numbers 0 to 35 are players, 36 to 75 the other entities, and 900 is the door, so the kind
    // of entity hit can be told from its number alone.
    static const int kPlayers = 36;
    static const int kOthers = 40;
    static const int kDoor = 900;

    float uniform(float lo, float hi)
    {
        return std::uniform_real_distribution<float>(lo, hi)(rng_);
    }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // on the map, now and then a little beyond its walls
    void spot(float* p)
    {
        p[0] = uniform(-1100, 1100);
        p[1] = uniform(-560, 560);
        p[2] = uniform(-20, 300);
    }

    void place(int n)
    {
        HostEntityView& v = table_.views[n];
        // Starts from a fresh record, so no owner, shape or contents remain from what this number
        // was before.
        v = HostEntityView();
        spot(v.origin);
        if (n < kPlayers)
        {
            // Half of the players stand at 24 + 0.125, the height at which a box whose mins are 24
            // below its origin rests on a floor at z = 0.
            v.origin[2] = below(2) ? 24.125f : uniform(0, 200);
            v.contents = below(8) == 0 ? 0 : 0x2000000; // the dead are not solid
            v.mins[0] = v.mins[1] = -15, v.mins[2] = -24;
            v.maxs[0] = v.maxs[1] = 15, v.maxs[2] = below(3) == 0 ? 16 : 32;
        }
        else
        {
            // missiles owned by players, solid props, triggers, large and small
            const int kind = below(3);
            v.contents = kind == 0 ? 0x2000000 : (kind == 1 ? 1 : 0x40000000);
            // The owner is one of the player numbers, and traces often pass a player, so the rule
            // that skips owned entities is put to use.
            v.ownerNum = kind == 0 ? below(kPlayers) : HOST_ENTITYNUM_NONE;
            const float half = below(6) == 0 ? uniform(40, 400) : uniform(1, 20);
            for (int i = 0; i < 3; i++)
                v.mins[i] = -half, v.maxs[i] = half;
            if (below(10) == 0)
                v.mins[0] = v.maxs[0] = 0; // flat
        }
        world_.link(n, v, v.absmin, v.absmax);
    }

    void placeDoor()
    {
        HostEntityView& door = table_.views[kDoor];
        door = HostEntityView();
        // Marked as a brush model, so the door is met by the brushes of model 1. The box copied
        // from the model's bounds covers those brushes for the link.
        door.bmodel = true;
        door.model = 1;
        door.contents = 1;
        const HostModel& m = world_.map()->models()[1];
        for (int i = 0; i < 3; i++)
            door.mins[i] = m.mins[i], door.maxs[i] = m.maxs[i];
        world_.link(kDoor, door, door.absmin, door.absmax);
    }

    void change()
    {
        const int n = below(kPlayers + kOthers);
        HostEntityView& v = table_.views[n];
        switch (below(6))
        {
        case 0:
            place(n);
            break;
        case 1:
            world_.unlink(n);
            break;
        case 2: // moved without a new link, a step or far
            for (int i = 0; i < 3; i++)
                v.origin[i] += below(2) ? uniform(-20, 20) : uniform(-800, 800);
            break;
        case 3:
            // A trigger or a solid prop that goes through this twice comes back as 0x2000000, so
            // the mix of contents drifts as the steps go by.
            v.contents = v.contents ? 0 : 0x2000000;
            break;
        case 4: // the door slides open or shut, linked or not
        {
            HostEntityView& door = table_.views[kDoor];
            door.origin[2] = below(2) ? 0 : uniform(0, 100);
            // Half of the time the origin has moved but the linked bounds have not, and the quick
            // path must then still agree with the full scan.
            if (below(2))
                world_.link(kDoor, door, door.absmin, door.absmax);
            break;
        }
        default: // moved and linked again
            for (int i = 0; i < 2; i++)
                v.origin[i] += uniform(-60, 60);
            world_.link(n, v, v.absmin, v.absmax);
            break;
        }
    }

    void compare()
    {
        // Single kinds of contents, two pairs of them, and -1 for everything.
        static const int kMasks[] = {1, 0x2000001, 0x20, 0x10000, -1, 0x2000000, 0x10001};
        float start[3], end[3], mins[3] = {0, 0, 0}, maxs[3] = {0, 0, 0};
        spot(start);
        // Kinds 0, 1, 5, 6 and 7 have branches of their own; 2, 3 and 4 fall through to the short
        // move, which makes up three traces in eight.
        const int kind = below(8);
        if (kind == 0) // across the map
            spot(end);
        else if (kind == 1) // a sight line from one player's eye to another
        {
            const HostEntityView& a = table_.views[below(kPlayers)];
            const HostEntityView& b = table_.views[below(kPlayers)];
            for (int i = 0; i < 3; i++)
                start[i] = a.origin[i], end[i] = b.origin[i];
            // Only the start is raised; the end stays at the other player's origin. Both picks may
            // be the same player, which gives a drop of 26 units.
            start[2] += 26;
        }
        else if (kind == 5) // resting
            for (int i = 0; i < 3; i++)
                end[i] = start[i];
        else if (kind == 7) // heading for a brush's face, ending just short of it or just in it
        {
            const std::vector<HostBrush>& brushes = world_.map()->brushes();
            const HostBrush& brush = brushes[(size_t)below((int)brushes.size())];
            const int axis = below(3), side = below(2);
            // The start lies within 20 units of the brush on each axis, and one axis is then
            // replaced, so the move runs straight along that axis.
            for (int i = 0; i < 3; i++)
                start[i] = end[i] = uniform(brush.mins[i] - 20, brush.maxs[i] + 20);
            const float face = side ? brush.maxs[axis] : brush.mins[axis];
            const float out = side ? 1.0f : -1.0f;
            start[axis] = face + out * uniform(1, 60);
            // Within 0.3 on either side of the face, which covers the face itself and the gap of
            // 0.125 before it. A skip test that is slightly too eager would show here.
            end[axis] = face + out * uniform(-0.3f, 0.3f);
        }
        else if (kind == 6) // through the doorway between the rooms
        {
            start[0] = uniform(-300, -20), end[0] = uniform(20, 300);
            start[1] = uniform(-60, 60), end[1] = uniform(-60, 60);
            start[2] = uniform(10, 120), end[2] = uniform(10, 120);
        }
        else // a short move
            for (int i = 0; i < 3; i++)
                end[i] = start[i] + uniform(-40, 40);
        if (below(2)) // the player's box, crouched or standing, or a random one
        {
            mins[0] = mins[1] = -15, mins[2] = -24;
            maxs[0] = maxs[1] = 15, maxs[2] = below(2) ? 16 : 32;
            // A quarter of the boxes replace the player's size with one drawn freely on each side,
            // so the box need not be centred on its origin.
            if (below(4) == 0)
                for (int i = 0; i < 3; i++)
                    mins[i] = -uniform(0, 40), maxs[i] = uniform(0, 40);
        }
        if (below(200) == 0)
            start[below(3)] = std::numeric_limits<float>::quiet_NaN();
        const int passKind = below(4);
        // One trace in four passes no entity, one in four tests the world alone, and half pass a
        // player or another entity. The door is never the one passed.
        const int pass = passKind == 0   ? HOST_ENTITYNUM_NONE
                         : passKind == 1 ? HOST_PASS_WORLD_ONLY
                                         : below(kPlayers + kOthers);
        const int mask = kMasks[below((int)(sizeof(kMasks) / sizeof(kMasks[0])))];
        HostTraceResult quick, full;
        world_.trace(quick, start, mins, maxs, end, pass, mask);
        world_.setFullScan(true);
        world_.trace(full, start, mins, maxs, end, pass, mask);
        // Put back before the ASSERT, which may return, so the next comparison begins on the quick
        // path.
        world_.setFullScan(false);
        ASSERT_TRUE(sameTrace(quick, full))
            << "start " << start[0] << " " << start[1] << " " << start[2] << " end " << end[0]
            << " " << end[1] << " " << end[2] << " pass " << pass << " mask " << mask;
        worldHits += full.entityNum == HOST_ENTITYNUM_WORLD && full.fraction < 1;
        entityHits += full.entityNum >= 0 && full.entityNum < kPlayers + kOthers;
        doorHits += full.entityNum == kDoor;
        startSolid += full.startsolid;
        allSolid += full.allsolid;
        clear += full.fraction == 1 && !full.startsolid;
    }

    HostWorld& world_;
    LiveTable& table_;
    std::mt19937 rng_{151220261};
};
} // namespace

TEST_P(HostWorldLinkedSet, QuickTracesOnTheBundledMapAnswerAsTheFullScan)
{
    HostMapData bundled = loadBundled();
    // Replaces the small map that SetUp gave the world. The entity view and the layout chosen by
    // the parameter stay in place.
    world.setMap(&bundled.world);
    BundledMapTraces check(world, table);
    // 2500 steps of 8 traces make 20000 comparisons, against which the counts below are to be
    // read.
    check.run(2500);
    // each way a trace can end is met often enough to tell
    EXPECT_GT(check.worldHits, 2000);
    EXPECT_GT(check.entityHits, 600);
    EXPECT_GT(check.doorHits, 20);
    EXPECT_GT(check.startSolid, 500);
    EXPECT_GT(check.allSolid, 200);
    EXPECT_GT(check.clear, 2000);
    // The bundled map is a local and is destroyed when this test body ends, before the fixture's
    // world. Setting the fixture's own map again keeps the world from holding a dangling pointer.
    world.setMap(&map.world);
}
