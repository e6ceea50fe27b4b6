// Compass-map picture names, disc points and texture coordinates, the normalised map point
// and the mortar map's projection and clipping.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "cg_commandmap.h"

namespace
{

// Mode 1 gives the plain picture and mode 2 the blueprint one. The name lands in the caller's
// buffer, so each text is compared after its call has reported success.
TEST(CompassMapPath, NamesThePictureOfEachMode)
{
    char path[64];
    ASSERT_TRUE(VKR_CompassMapPath(1, "testmap", path, sizeof(path)));
    EXPECT_STREQ(path, "levelshots/testmap_cc.tga");
    ASSERT_TRUE(VKR_CompassMapPath(2, "testmap", path, sizeof(path)));
    EXPECT_STREQ(path, "levelshots/testmap_cc_blueprint.tga");
}

// A refusal must also clear the buffer, so that a caller who ignores the result draws no old name.
// Modes 0 and 3 lie just outside the valid pair, and the map names fail on a space, a dot, a
// slash, bytes outside ASCII, no text and null.
TEST(CompassMapPath, RefusesBadInputWithAnEmptyBuffer)
{
    struct
    {
        int mode;
        const char* map;
        // The size handed to the call, not the real size of the buffer.
        // "levelshots/testmap_cc.tga" has 25 characters, so 25 leaves no room for the terminator.
        size_t size;
    } cases[] = {
        {1, "testmap", 25},     {0, "testmap", 64},  {3, "testmap", 64},
        {1, "test map", 64},    {1, "test.map", 64}, {1, "../testmap", 64},
        {1, "t\xc3\xa9st", 64}, {1, "", 64},         {1, nullptr, 64},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.map ? c.map : "(null)");
        char path[64];
        // Old text in the buffer makes the empty string below proof that the call cleared it.
        std::strcpy(path, "stale");
        EXPECT_FALSE(VKR_CompassMapPath(c.mode, c.map, path, c.size));
        EXPECT_STREQ(path, "");
    }
    // 25 characters and the terminator fill these 26 bytes exactly, the smallest size that is
    // accepted.
    char exact[26];
    EXPECT_TRUE(VKR_CompassMapPath(1, "testmap", exact, sizeof(exact)));
    EXPECT_FALSE(VKR_CompassMapPath(1, "testmap", nullptr, 64));
}

// With radius 1000 and the map visible, 500 units give 0.5, a linear scale. With the map hidden
// they give 0.7071, the square root of 0.5. A target 2000 units away is held at the rim, length 1,
// in both cases.
TEST(CompassPoint, DistanceMapsToTheDisc)
{
    const float origin[2] = {100, 200};
    struct
    {
        float tx, ty;
        int mapVisible;
        float length;
    } cases[] = {
        {100, 200, 1, 0},  {100, 200, 0, 0},    {100, 2200, 1, 1},
        {100, 2200, 0, 1}, {100, 700, 1, 0.5f}, {100, 700, 0, 0.70710678f},
    };
    for (const auto& c : cases)
    {
        const float target[2] = {c.tx, c.ty};
        float point[2];
        ASSERT_TRUE(VKR_CompassPoint(origin, target, 0, 1000, c.mapVisible, point));
        EXPECT_NEAR(std::hypot(point[0], point[1]), c.length, 1e-5);
    }
}

// Yaw 90 looks along plus y, so a target 500 units along plus x lies to the right, at 500 / 1000 =
// 0.5.
TEST(CompassPoint, YawNinetyPutsPlusXToTheRight)
{
    const float origin[2] = {0, 0};
    const float target[2] = {500, 0};
    float point[2];
    ASSERT_TRUE(VKR_CompassPoint(origin, target, 90, 1000, 1, point));
    EXPECT_NEAR(point[0], 0.5f, 1e-6);
    EXPECT_NEAR(point[1], 0.0f, 1e-6);
}

TEST(CompassPoint, RefusesBadRadiusOrYaw)
{
    const float origin[2] = {0, 0};
    const float target[2] = {1, 1};
    float point[2];
    EXPECT_FALSE(VKR_CompassPoint(origin, target, 0, 0, 1, point));
    EXPECT_FALSE(VKR_CompassPoint(origin, target, 0, -5, 1, point));
    EXPECT_FALSE(VKR_CompassPoint(origin, target, 0, INFINITY, 1, point));
    EXPECT_FALSE(VKR_CompassPoint(origin, target, NAN, 100, 1, point));
    EXPECT_FALSE(VKR_CompassPoint(nullptr, target, 0, 100, 1, point));
}

// A target projected on the disc and turned back into texture coordinates must match its direct
// map point. For (900, -400) that is (900 + 2048) / 4096 = 0.7197 and (-400 - 2048) / -4096 =
// 0.5977.
TEST(CompassMapTexCoord, IsTheInverseOfTheCompassPoint)
{
    const float mins[2] = {-2048, 2048};
    const float maxs[2] = {2048, -2048};
    const float origin[2] = {300, -400};
    // Each target is less than 1000 units from the origin. One beyond the radius would be pulled
    // to the rim, and its distance could not be recovered.
    const float targets[][2] = {{900, -400}, {300, 100}, {-200, -900}, {650, 250}};
    for (float yaw : {0.0f, 37.0f, 90.0f, 215.0f})
    {
        for (const auto& t : targets)
        {
            float point[2], st[2], expected[2];
            ASSERT_TRUE(VKR_CompassPoint(origin, t, yaw, 1000, 1, point));
            ASSERT_TRUE(
                VKR_CompassMapTexCoord(origin, mins, maxs, yaw, 1000, point[0], point[1], st));
            ASSERT_TRUE(VKR_CommandMapPoint(t, mins, maxs, expected));
            EXPECT_NEAR(st[0], expected[0], 1e-4);
            EXPECT_NEAR(st[1], expected[1], 1e-4);
        }
    }
}

// The first call has bounds without extent, which would divide by zero. The second has usable
// bounds but a radius of 0.
TEST(CompassMapTexCoord, RefusesDegenerateBounds)
{
    const float origin[2] = {0, 0};
    const float flat[2] = {5, 5};
    const float maxs[2] = {10, -10};
    float st[2];
    EXPECT_FALSE(VKR_CompassMapTexCoord(origin, flat, flat, 0, 100, 0, 0, st));
    EXPECT_FALSE(VKR_CompassMapTexCoord(origin, flat, maxs, 0, 0, 0, 0, st));
}

// The bounds are inclusive: 128 maps to (128 + 128) / 256 = 1 and passes, while 129 fails.
TEST(CommandMapPoint, CornersAreInsideAndOutsideFails)
{
    const float mins[2] = {-128, 128};
    const float maxs[2] = {128, -128};
    float point[2];
    const float corner[2] = {128, -128};
    ASSERT_TRUE(VKR_CommandMapPoint(corner, mins, maxs, point));
    EXPECT_FLOAT_EQ(point[0], 1.0f);
    EXPECT_FLOAT_EQ(point[1], 1.0f);
    const float centre[2] = {0, 0};
    ASSERT_TRUE(VKR_CommandMapPoint(centre, mins, maxs, point));
    EXPECT_FLOAT_EQ(point[0], 0.5f);
    const float outside[2] = {129, 0};
    EXPECT_FALSE(VKR_CommandMapPoint(outside, mins, maxs, point));
    EXPECT_FALSE(VKR_CommandMapPoint(centre, mins, mins, point));
}

TEST(MortarMap, ProjectsWithAndWithoutAClippingWindow)
{
    // The scale is one over the map's extent, negative for y because world y falls as the map runs
    // down.
    cg.mapcoordsMins[0] = -1024;
    cg.mapcoordsMins[1] = 1024;
    cg.mapcoordsScale[0] = 1.0f / 2048;
    cg.mapcoordsScale[1] = -1.0f / 2048;
    const float position[3] = {0, 512, 0};
    float point[2];
    // Without a window the rectangle's corner is added: 10 + 0.5 x 200 = 110 and 20 + 0.25 x 400 =
    // 120.
    VKR_MortarMapProject(position, 10, 20, 200, 400, nullptr, point);
    EXPECT_FLOAT_EQ(point[0], 110.0f);
    EXPECT_FLOAT_EQ(point[1], 120.0f);
    mapScissor_t scissor = {};
    scissor.zoomFactor = 2;
    // With a window the zoom multiplies the size and the corner is left out: 0.5 x 200 x 2 = 200
    // and 0.25 x 400 x 2 = 200.
    VKR_MortarMapProject(position, 10, 20, 200, 400, &scissor, point);
    EXPECT_FLOAT_EQ(point[0], 200.0f);
    EXPECT_FLOAT_EQ(point[1], 200.0f);
}

TEST(MortarMap, CullsOutsideTheSquareOrTheCircle)
{
    mapScissor_t scissor = {};
    scissor.tl[0] = 0;
    scissor.tl[1] = 0;
    scissor.br[0] = 100;
    scissor.br[1] = 100;
    const float corner[2] = {95, 95};
    const float outside[2] = {101, 50};
    EXPECT_FALSE(VKR_MortarMapCulled(corner, &scissor));
    EXPECT_TRUE(VKR_MortarMapCulled(outside, &scissor));
    // The circle has its centre at (50, 50) and radius 50. The corner point is about 63.6 away and
    // is culled, while the rim point at exactly 50 stays.
    scissor.circular = ktrue;
    EXPECT_TRUE(VKR_MortarMapCulled(corner, &scissor));
    const float rim[2] = {100, 50};
    EXPECT_FALSE(VKR_MortarMapCulled(rim, &scissor));
    float moved[2];
    scissor.tl[0] = 30;
    scissor.tl[1] = 40;
    // The offset is added and the window's top left taken away: 100 + 5 - 30 = 75 and 50 + 6 - 40
    // = 16.
    VKR_MortarMapOffset(rim, 5, 6, &scissor, moved);
    EXPECT_FLOAT_EQ(moved[0], 75.0f);
    EXPECT_FLOAT_EQ(moved[1], 16.0f);
    EXPECT_FLOAT_EQ(VKR_MortarMapAngle(45), 0.25f);
}

} // namespace
