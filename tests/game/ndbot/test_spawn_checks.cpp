// Spawn validation against small brush worlds answered by the stand-in host's
// collision code, with the module's calls routed to it in this process.
#include <gtest/gtest.h>

#include <cmath>

#include "g_vexabot.h"
#include "game/syscall_recorder.h"
#include "host_map.h"
#include "host_world.h"

namespace
{
// The collision world and the module's entity table must both know the hurt volume by this one
// number.
const int kHurtEntity = 100;

// A brush world with at most one extra entity, which answers the module's collision calls. The
// world is given a pointer to the map held beside it, so after a SpawnWorld is assigned, setMap
// and setEntityView must be called again, as validate does.
struct SpawnWorld
{
    HostMapData map;
    HostWorld world;
    HostEntityView hurt;
    bool hasHurt = false;

    // Callback through which the world looks up entities. It is static, so the SpawnWorld arrives
    // as ctx. False means there is no such entity, and out is then left alone.
    static bool view(void* ctx, int n, HostEntityView& out)
    {
        SpawnWorld* self = static_cast<SpawnWorld*>(ctx);
        if (n != kHurtEntity || !self->hasHurt)
            return false;
        out = self->hurt;
        return true;
    }

    intptr_t answer(const RecordedCall& c)
    {
        // The arguments arrive as plain integers in the order of the module's call, and pointers
        // are cast back by position.
        const intptr_t* a = c.args.data();
        switch (c.number)
        {
        case G_TRACE:
        // Capsule traces take the same path as box traces, so the two get equal answers here.
        case G_TRACECAPSULE:
        {
            HostTraceResult tr;
            world.trace(tr, (const float*)a[1], (const float*)a[2], (const float*)a[3],
                        (const float*)a[4], (int)a[5], (int)a[6]);
            // The module reads its own trace_t, so the host's result is converted into the
            // caller's memory.
            HostFillTrace((trace_t*)a[0], tr);
            return 0;
        }
        case G_POINT_CONTENTS:
            return world.pointContents((const float*)a[0], (int)a[1]);
        case G_ENTITIES_IN_BOX:
            return world.entitiesInBox((const float*)a[0], (const float*)a[1], (int*)a[2],
                                       (int)a[3]);
        // Other calls get 0 and do nothing. A spawn check that comes to depend on another call
        // needs a case here.
        default:
            return 0;
        }
    }
};

// a 512-unit square floor at height 0, whatever the row adds
std::string floorWith(const std::string& extra)
{
    // Only wraps the brush text in a worldspawn entity. A row that wants the floor passes kFlat
    // itself, and the void row leaves it out.
    return "{\n\"classname\" \"worldspawn\"\n" + extra + "\n}\n";
}
const char* kFlat = "box ( -256 -256 -64 ) ( 256 256 0 )";
} // namespace

class SpawnCheckTest : public ::testing::Test
{
  protected:
    void SetUp() override { recorder::install(); }
    void TearDown() override
    {
        // The entity table is global, so the trigger_hurt must not stay behind for the next test.
        g_entities[kHurtEntity] = gentity_t();
        recorder::install();
    }

    // Builds the world from the text, routes the module's calls to it and returns the refusal
    // word, or null for a valid spawn. A parse error is recorded as a failure but does not stop
    // the call.
    const char* validate(const std::string& worldText, const float origin[3], bool hurt = false)
    {
        std::string error;
        EXPECT_TRUE(HostParseMap("spawn.map", floorWith(worldText), space.map, error)) << error;
        space.world.setMap(&space.map.world);
        space.world.setEntityView(SpawnWorld::view, &space);
        space.hasHurt = hurt;
        if (hurt)
        {
            // a hurting volume over the middle of the floor
            space.hurt.contents = 0x40000000;
            for (int i = 0; i < 3; i++)
            {
                space.hurt.mins[i] = -32;
                space.hurt.maxs[i] = 32;
            }
            float absmin[3], absmax[3];
            // Linking works out the absolute bounds. They are copied back into hurt because view
            // hands out that struct.
            space.world.link(kHurtEntity, space.hurt, absmin, absmax);
            for (int i = 0; i < 3; i++)
            {
                space.hurt.absmin[i] = absmin[i];
                space.hurt.absmax[i] = absmax[i];
            }
            // The world only knows a volume with contents; what marks it as a hurt trigger is the
            // class name in the module's table.
            gentity_t* ent = &g_entities[kHurtEntity];
            ent->inuse = ktrue;
            ent->classname = (char*)"trigger_hurt";
        }
        // Must be set before the validation, which traces through it. It captures this fixture and
        // must not be called after the test ends.
        recorder::setHandler([this](const RecordedCall& c) { return space.answer(c); });
        vec3_t feet = {0, 0, 0};
        int traces = 0;
        return VKR_NavValidateSpawn(origin, feet, &traces);
    }

    SpawnWorld space;
};

TEST_F(SpawnCheckTest, ReasonWordsOverSmallWorlds)
{
    // The cut plane runs through the origin, with its normal leaning by the given angle: for 50
    // degrees it is about (0.766, 0, 0.643). The ground under the spawn point therefore stays at
    // height 0.
    const float s50 = std::sin(50 * M_PI / 180), c50 = std::cos(50 * M_PI / 180);
    const float s5 = std::sin(5 * M_PI / 180), c5 = std::cos(5 * M_PI / 180);
    char slope50[200], slick5[200];
    std::snprintf(slope50, sizeof(slope50),
                  "box ( -256 -256 -300 ) ( 256 256 300 ) cut ( %f 0 %f ) ( 0 0 0 )", s50, c50);
    std::snprintf(slick5, sizeof(slick5),
                  "box ( -256 -256 -64 ) ( 256 256 64 ) cut ( %f 0 %f ) ( 0 0 0 ) surface slick",
                  s5, c5);
    struct Row
    {
        const char* what;
        std::string world;
        float origin[3];
        bool hurt;
        const char* reason; // null: the spawn is valid
    };
    // An origin of 24 puts the hull's feet on the floor at 0, so 34 hangs 10 above it. Some rows
    // work as pairs: slick ground fails at 5 degrees but passes when flat, and water passes at 10
    // deep but fails at 100.
    const Row rows[] = {
        {"flat floor", kFlat, {0, 0, 24}, false, nullptr},
        {"void", "box ( 300 300 -64 ) ( 400 400 0 )", {0, 0, 24}, false, "gap_or_drop"},
        {"50 degree slope", slope50, {0, 0, 24}, false, "steep_ground"},
        {"slick 5 degrees", slick5, {0, 0, 24}, false, "slippery_ground"},
        {"flat slick floor",
         "box ( -256 -256 -64 ) ( 256 256 0 ) surface slick",
         {0, 0, 24},
         false,
         nullptr},
        {"deep water",
         std::string(kFlat) + "\nbox ( -256 -256 0 ) ( 256 256 100 ) contents water",
         {0, 0, 24},
         false,
         "water_or_hazard"},
        {"shallow water",
         std::string(kFlat) + "\nbox ( -256 -256 0 ) ( 256 256 10 ) contents water",
         {0, 0, 24},
         false,
         nullptr},
        {"hurt trigger", kFlat, {0, 0, 24}, true, "hurt_trigger"},
        {"10 units above the floor", kFlat, {0, 0, 34}, false, "spawn_not_on_selected_floor"},
        {"coordinate 200000", kFlat, {200000, 0, 24}, false, "invalid_coordinates"},
        {"low ceiling",
         std::string(kFlat) + "\nbox ( -256 -256 40 ) ( 256 256 60 )",
         {0, 0, 24},
         false,
         "blocked_clearance"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        space = SpawnWorld();
        // Without this, the rows after the hurt trigger would still find it in the table.
        g_entities[kHurtEntity] = gentity_t();
        const char* reason = validate(row.world, row.origin, row.hurt);
        if (row.reason)
            EXPECT_STREQ(reason, row.reason);
        else
            EXPECT_EQ(reason, nullptr) << reason;
    }
}

TEST(NavGround, WorldIsStaticGroundAndClientsAreNot)
{
    EXPECT_EQ(VKR_NavGroundKind(ENTITYNUM_WORLD), 1);
    // Slot 3 is in the client range.
    EXPECT_EQ(VKR_NavGroundKind(3), 0);
}

// The rows bracket the hull heights: the large one is blocked at 80 but fits under 90, while the
// small one fits under 80. Their origins stand 30 and 24 above the floor, so the small hull at 30
// floats by 6.
TEST_F(SpawnCheckTest, LargerHullStandsHigherAndTaller)
{
    struct Row
    {
        const char* what;
        int newbbox;
        const char* ceiling;
        float originHeight;
        const char* reason;
    } rows[] = {
        {"large hull origin 30 above the floor", 1, "box ( -256 -256 90 ) ( 256 256 120 )", 30,
         nullptr},
        {"large hull under a ceiling at 80", 1, "box ( -256 -256 80 ) ( 256 256 120 )", 30,
         "blocked_clearance"},
        {"small hull fits under a ceiling at 80", 0, "box ( -256 -256 80 ) ( 256 256 120 )", 24,
         nullptr},
        {"small hull origin 30 above the floor", 0, "box ( -256 -256 90 ) ( 256 256 120 )", 30,
         "spawn_not_on_selected_floor"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        space = SpawnWorld();
        g_newbbox.integer = row.newbbox;
        const float origin[3] = {0, 0, row.originHeight};
        const char* reason = validate(std::string(kFlat) + "\n" + row.ceiling, origin, false);
        // The cvar is global, so it goes back to the small hull right after the call.
        g_newbbox.integer = 0;
        if (row.reason)
            EXPECT_STREQ(reason, row.reason);
        else
            EXPECT_EQ(reason, nullptr) << reason;
    }
}
