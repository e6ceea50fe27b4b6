// The tracemap reader on a TGA written by Pillow (data/make_tracemap.py).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bg_tracemap.h"
#include "g_public.h"
#include "syscall_recorder.h"

namespace
{
// Feeds a prepared image to the tracemap reader and checks the heights found at chosen world
// points, then the edges, refused files and loading through the host's file calls. The parsed map
// is the global tracemap, which outlives a test, so the fixture clears its loaded flag before each
// one. Tests pass the file bytes with the two world corners and then query points, mostly made
// from grid cells by cellPoint.
std::vector<unsigned char> fixture()
{
    std::ifstream in(TRACEMAP_FIXTURE, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

const vec2_t mins = {-1024, 1024}; // top left
const vec2_t maxs = {1024, -1024}; // bottom right

// the world point at the centre of grid cell (x, y): 8 units a cell
void cellPoint(float x, float y, vec3_t out)
{
    // World y falls as the row number grows: cell (100, 50) is the point (-224, 624). Lookups
    // round to the nearest cell, so no half cell is added.
    out[0] = -1024 + 8 * x;
    out[1] = 1024 - 8 * y;
    out[2] = 0;
}

class Tracemap : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
        tracemap.loaded = kfalse;
    }
};

TEST_F(Tracemap, ReadsThePillowImage)
{
    std::vector<unsigned char> file = fixture();
    // 18 header bytes, 256 x 256 x 4 = 262144 pixel bytes and a 26-byte TGA footer. A fixture that
    // cannot be opened gives an empty vector and stops the test here.
    ASSERT_EQ(file.size(), 262188u);
    ASSERT_TRUE(BG_ReadTraceMap(file.data(), (int)file.size(), mins, maxs));
    EXPECT_EQ(BG_GetTracemapGroundFloor(), 0);
    EXPECT_EQ(tracemap.groundceil, 508);

    vec3_t p;
    cellPoint(100, 50, p);
    EXPECT_EQ(BG_GetSkyHeightAtPoint(p), 1101.0f);      // 101 + 1000
    EXPECT_EQ(BG_GetSkyGroundHeightAtPoint(p), 151.0f); // 51 + 100 (equal limits)
    EXPECT_EQ(BG_GetGroundHeightAtPoint(p), 302.0f);    // 151 x 2

    cellPoint(10, 20, p); // no presence: only the sky is kept
    EXPECT_EQ(BG_GetSkyHeightAtPoint(p), 1011.0f);
    // 65536 for the sky and -65536 for the ground mean that the point has no height.
    EXPECT_EQ(BG_GetSkyGroundHeightAtPoint(p), 65536.0f);
    EXPECT_EQ(BG_GetGroundHeightAtPoint(p), -65536.0f);

    cellPoint(30, 40, p); // a zero sky byte
    EXPECT_EQ(BG_GetSkyHeightAtPoint(p), 65536.0f);
    EXPECT_EQ(BG_GetGroundHeightAtPoint(p), 142.0f);

    cellPoint(3, 255, p); // the limit pixels hold no heights
    EXPECT_EQ(BG_GetSkyHeightAtPoint(p), 65536.0f);
    EXPECT_EQ(BG_GetGroundHeightAtPoint(p), -65536.0f);
    cellPoint(6, 255, p);
    EXPECT_EQ(BG_GetSkyHeightAtPoint(p), 1007.0f);
}

TEST_F(Tracemap, EdgesAndOutsidePoints)
{
    std::vector<unsigned char> file = fixture();
    ASSERT_TRUE(BG_ReadTraceMap(file.data(), (int)file.size(), mins, maxs));
    vec3_t p;
    cellPoint(100, 0, p); // top edge: row 0
    EXPECT_EQ(BG_GetSkyGroundHeightAtPoint(p), 101.0f);
    cellPoint(100, 256, p); // bottom edge: index 256 limited to 255
    EXPECT_EQ(BG_GetSkyGroundHeightAtPoint(p), 156.0f);
    vec3_t outside = {5000, 5000, 0}; // nearest border cell (255, 0)
    EXPECT_EQ(BG_GetSkyHeightAtPoint(outside), 1006.0f);
    cellPoint(2.5f, 50, p); // halfway between cells: ties to even
    EXPECT_EQ(BG_GetSkyHeightAtPoint(p), 1003.0f);
    cellPoint(3.5f, 50, p);
    EXPECT_EQ(BG_GetSkyHeightAtPoint(p), 1005.0f);
    vec3_t nan = {NAN, NAN, 0};
    EXPECT_EQ(BG_GetSkyHeightAtPoint(nan), 1001.0f);
}

TEST_F(Tracemap, ShortOrForeignFilesAreRefused)
{
    std::vector<unsigned char> file = fixture();
    // One byte less than header and pixels need: 262161. Only the length passed is short; the
    // buffer stays whole.
    EXPECT_FALSE(BG_ReadTraceMap(file.data(), 18 + 256 * 1024 - 1, mins, maxs));
    EXPECT_FALSE(tracemap.loaded);
    EXPECT_EQ(recorder::prints().back(),
              "^1ERROR: BG_LoadTraceMap: not a 256x256 32-bit uncompressed tracemap\n");
    std::vector<unsigned char> rle = file;
    // Byte 2 of a TGA header is the image type, and 10 is run-length coded true colour. This copy
    // and the next two each change one header field and keep the full length, so that field alone
    // causes the refusal.
    rle[2] = 10;
    EXPECT_FALSE(BG_ReadTraceMap(rle.data(), (int)rle.size(), mins, maxs));
    std::vector<unsigned char> small = file;
    // The width is little-endian, so bytes 128 and 0 make it 128.
    small[12] = 128;
    small[13] = 0;
    EXPECT_FALSE(BG_ReadTraceMap(small.data(), (int)small.size(), mins, maxs));
    std::vector<unsigned char> rgb = file;
    rgb[16] = 24;
    EXPECT_FALSE(BG_ReadTraceMap(rgb.data(), (int)rgb.size(), mins, maxs));

    // Without a loaded map the getters still answer, with the no-height values, and the ground
    // floor is -65536 too.
    vec3_t p = {0, 0, 0};
    EXPECT_EQ(BG_GetSkyHeightAtPoint(p), 65536.0f);
    EXPECT_EQ(BG_GetGroundHeightAtPoint(p), -65536.0f);
    EXPECT_EQ(BG_GetTracemapGroundFloor(), -65536);
}

TEST_F(Tracemap, LoadsThroughTheHostFilesWithALoweredName)
{
    std::vector<unsigned char> file = fixture();
    std::string opened;
    recorder::setHandler(
        [&](const RecordedCall& call) -> intptr_t
        {
            if (call.number == G_FS_FOPEN_FILE)
            {
                opened = reinterpret_cast<const char*>(call.args[0]);
                bool found = opened == "maps/obj_test_tracemap.tga";
                *reinterpret_cast<fileHandle_t*>(call.args[1]) = found ? 9 : 0;
                return found ? (intptr_t)file.size() : -1;
            }
            if (call.number == G_FS_READ)
            {
                // Each read copies from the start of the file, which suits a reader that takes it
                // all at once.
                memcpy(reinterpret_cast<void*>(call.args[0]), file.data(), (size_t)call.args[1]);
            }
            return 0;
        });
    // Must be writable, as the name is lowered in place. The handler finds only the path built
    // from the lowered name.
    char name[] = "Obj_TEST";
    EXPECT_TRUE(BG_LoadTraceMap(name, mins, maxs));
    EXPECT_STREQ(name, "obj_test");
    char missing[] = "nowhere";
    EXPECT_FALSE(BG_LoadTraceMap(missing, mins, maxs));
    // The failed load also gives up the map loaded just before.
    EXPECT_FALSE(tracemap.loaded);
    EXPECT_TRUE(recorder::prints().empty()); // a missing file is not an error
}
} // namespace
