// The bundled map's tracemap: the level finds it, and its heights are those of
// the map's brushes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bg_tracemap.h"
#include "host_level_fixture.h"
#include "syscall_recorder.h"

namespace
{
// "x y" of a worldspawn key in the entity text the host hands the module
bool worldKey(const std::string& entityText, const std::string& key, vec2_t out)
{
    size_t at = entityText.find("\"" + key + "\" \"");
    return at != std::string::npos &&
           std::sscanf(entityText.c_str() + at + key.size() + 4, "%f %f", &out[0], &out[1]) == 2;
}

class DepotTracemap : public HostLevelTest
{
  protected:
    void SetUp() override
    {
        recorder::install();
        tracemap.loaded = kfalse;
        ASSERT_NO_FATAL_FAILURE(HostLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(loadServerModule());
        startLevel("kv_depot");
    }
};

TEST_F(DepotTracemap, LevelStartFindsTheTracemap)
{
    EXPECT_TRUE(server.levelError().empty()) << server.levelError();
    EXPECT_EQ(output.find("No tracemap found for map"), std::string::npos) << output;
    EXPECT_EQ(output.find("BG_LoadTraceMap"), std::string::npos) << output;
}

TEST_F(DepotTracemap, HeightsReadBackAsTheMapBuildsThem)
{
    // the cell rule of the level: the worldspawn's command-map corners
    vec2_t mins, maxs;
    ASSERT_TRUE(worldKey(server.map().entityText, "mapcoordsmins", mins));
    ASSERT_TRUE(worldKey(server.map().entityText, "mapcoordsmaxs", maxs));
    std::ifstream in(std::string(KVR_DATA_DIR) + "/maps/kv_depot_tracemap.tga", std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_TRUE(BG_ReadTraceMap(file.data(), (int)file.size(), mins, maxs));

    // ground runs from the yard floor (0) to the warehouse roof (176): a byte b
    // reads back as b x 176 / 254, where b = 1 + 254 x height / 176 cut down
    EXPECT_EQ(BG_GetTracemapGroundFloor(), 0);
    EXPECT_EQ(tracemap.groundceil, 176);
    struct Row
    {
        const char* where;
        float x, y;
        float height; // the top surface there, from the map's boxes
        int byte;
    };
    const Row rows[] = {
        {"west yard floor", -800, 0, 0, 1},
        {"warehouse roof", 0, 0, 176, 255},
        {"crate on a crate", -528, -128, 112, 162},
        {"east yard crate", 528, 128, 64, 93},
        {"basin water", 0, 400, 28, 41},
        {"ramp a third of the way up", 496, -440, 32, 47},
        {"loading platform", 640, -440, 64, 93},
    };
    const float step = 176.0f / 254.0f;
    for (const Row& row : rows)
    {
        const vec3_t p = {row.x, row.y, 0};
        const float ground = BG_GetGroundHeightAtPoint(p);
        EXPECT_FLOAT_EQ(ground, row.byte * step) << row.where;
        // the byte is cut down: a cell reads above its surface by at most one step
        EXPECT_GT(ground, row.height) << row.where;
        EXPECT_LE(ground, row.height + step + 1e-3f) << row.where;
        EXPECT_FLOAT_EQ(BG_GetSkyGroundHeightAtPoint(p), ground) << row.where;
        // the sky shell's underside is 272 everywhere; the generator's upward trace stops
        // 1/8 unit short and keeps 271: equal limits read 1 + 271
        EXPECT_EQ(BG_GetSkyHeightAtPoint(p), 272.0f) << row.where;
    }

    // north of the outer wall there is nothing: no sky, ground byte 1
    const vec3_t outside = {0, 800, 0};
    EXPECT_EQ(BG_GetSkyHeightAtPoint(outside), TRACEMAP_NO_SKY);
    EXPECT_FLOAT_EQ(BG_GetGroundHeightAtPoint(outside), step);
}
} // namespace
