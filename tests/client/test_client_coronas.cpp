// Coronas and the sun's flare in the recording host: the flare quad worked out by hand, the
// fade of a corona that goes out of sight and comes back, and the sun seen through the sky.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cg_coronas.h"
#include "cg_players.h"
#include "effects_host.h"
#include "k_math.h"

namespace
{

void expectCoronaAt(const float* v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v[0], x, 0.01f) << what;
    EXPECT_NEAR(v[1], y, 0.01f) << what;
    EXPECT_NEAR(v[2], z, 0.01f) << what;
}

class CoronaTest : public ::testing::Test
{
  protected:
    FxHost host;
    snapshot_t snap;
    centity_t* corona = &cg_entities[600];

    void SetUp() override
    {
        std::memset(&cg, 0, sizeof(cg));
        std::memset(&cgs, 0, sizeof(cgs));
        std::memset(&snap, 0, sizeof(snap));
        std::memset(cg_entities, 0, sizeof(centity_t) * MAX_GENTITIES);
        cg.snap = &snap;
        cg.refdef_current = &cg.refdef;
        cg.time = 1500;
        cg.clientFrame = 3;
        cg.vkrSparkIntensity = 1;
        for (int i = 0; i < 4; i++)
        {
            cgs.media.vkrCoronaFlare[i] = 70 + i;
            cgs.media.vkrCoronaCone[i] = 80 + i;
        }
        cgs.media.vkrLensFlare[0] = 90;
        cgs.media.vkrLensFlare[1] = 91;
        look(0, 0);
        world(false, false);
        corona->currentState.number = 600;
        corona->currentState.eType = ET_CORONA;
        corona->currentState.density = 255;
        corona->currentState.dl_intensity = 255 | (128 << 8); // orange
        VectorSet(corona->lerpOrigin, 100, 0, 50);
    }

    void look(float pitch, float yaw)
    {
        VectorSet(cg.refdef.vieworg, 0, 0, 50);
        vec3_t angles = {pitch, yaw, 0};
        AnglesToAxis(angles, cg.refdef.viewaxis);
    }

    // an empty world, optionally a wall between the view and the corona and a sky overhead
    void world(bool wall, bool sky)
    {
        host.world.clear();
        HostModel model;
        if (wall)
        {
            const float mins[3] = {60, -512, -512}, maxs[3] = {70, 512, 512};
            host.world.brushes().push_back(HostBoxBrush(mins, maxs, 1));
        }
        if (sky)
        {
            const float mins[3] = {-30000, -30000, 2000}, maxs[3] = {30000, 30000, 2100};
            HostBrush brush = HostBoxBrush(mins, maxs, 1);
            for (HostPlane& plane : brush.planes)
                plane.surfaceFlags = CG_SURF_SKY;
            host.world.brushes().push_back(brush);
        }
        model.numBrushes = (int)host.world.brushes().size();
        for (int i = 0; i < 3; i++)
        {
            model.mins[i] = -32768;
            model.maxs[i] = 32768;
        }
        host.world.models().push_back(model);
    }

    void drawAt(int time)
    {
        cg.time = time;
        cg.clientFrame++;
        host.clearScene();
        CG_Corona(corona);
    }
};

TEST_F(CoronaTest, QuadRunsFromTopToBottomAlongTheRightAxisInItsColour)
{
    const vec3_t top = {0, 0, 10}, bottom = {0, 0, -10}, right = {0, -1, 0};
    const vec3_t color = {0.5f, 1.0f, 2.0f};
    CG_VKRCoronaQuad(7, top, bottom, right, 3, color);
    ASSERT_EQ(host.polys.size(), 1u);
    const FxPoly& p = host.polys[0];
    EXPECT_EQ(p.shader, 7);
    ASSERT_EQ(p.verts.size(), 4u);
    const float corners[4][3] = {{0, -3, 10}, {0, 3, 10}, {0, 3, -10}, {0, -3, -10}};
    const float st[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; i++)
    {
        expectCoronaAt(p.verts[(size_t)i].xyz, corners[i][0], corners[i][1], corners[i][2],
                       "corner");
        EXPECT_EQ(p.verts[(size_t)i].st[0], st[i][0]);
        EXPECT_EQ(p.verts[(size_t)i].st[1], st[i][1]);
        EXPECT_EQ(p.verts[(size_t)i].modulate[0], 127);
        EXPECT_EQ(p.verts[(size_t)i].modulate[1], 255);
        EXPECT_EQ(p.verts[(size_t)i].modulate[2], 255) << "above full saturates";
        EXPECT_EQ(p.verts[(size_t)i].modulate[3], 255);
    }
}

// 100 units ahead: near 1, g = 7 / 6.25, h = 156 / 240, size = 1 + 1.12 + 7 h² 0.6 1.6667
TEST_F(CoronaTest, PointCoronaInSightDrawsItsFlareWorkedOutByHand)
{
    drawAt(1500);
    ASSERT_EQ(host.polys.size(), 1u);
    const FxPoly& p = host.polys[0];
    EXPECT_EQ(p.shader, 70);
    const float h = 156.0f / 240.0f;
    const float size = 1 + 7 / 6.25f + 7 * h * h * 0.6f * 1.6667f;
    // centre 8 units toward the corona; bottom above it, top below: the quad is flipped
    expectCoronaAt(p.verts[0].xyz, 8, -size, 50 - size, "first corner");
    expectCoronaAt(p.verts[2].xyz, 8, size, 50 + size, "third corner");
    EXPECT_EQ(p.verts[0].modulate[0], 255);
    EXPECT_NEAR(p.verts[0].modulate[1], 128, 1);
    EXPECT_EQ(p.verts[0].modulate[2], 0);
    EXPECT_EQ(corona->vkrCoronaLastVisible, 1500);
    const float eyeDot = 0.96f;
    EXPECT_NEAR(cg.vkrEyeFlare, eyeDot * eyeDot * (1 + 128 / 255.0f) * size / 3, 0.01f);
}

TEST_F(CoronaTest, HiddenCoronaFadesOutThenFadesBackIn)
{
    drawAt(1500);
    world(true, false);
    struct Step
    {
        int time;
        int red; // -1: nothing drawn
    } steps[] = {
        {1900, 51}, // hidden 400 ms: 20 %
        {2000, -1}, // hidden 500 ms: gone
    };
    for (const Step& s : steps)
    {
        drawAt(s.time);
        if (s.red < 0)
        {
            EXPECT_TRUE(host.polys.empty()) << s.time;
            continue;
        }
        ASSERT_EQ(host.polys.size(), 1u) << s.time;
        EXPECT_NEAR(host.polys[0].verts[0].modulate[0], s.red, 1) << s.time;
    }
    EXPECT_EQ(corona->miscTime, 2000);
    world(false, false);
    drawAt(2020); // back in sight for 20 ms: 40 %
    ASSERT_EQ(host.polys.size(), 1u);
    EXPECT_NEAR(host.polys[0].verts[0].modulate[0], 102, 1);
    drawAt(2100);
    EXPECT_EQ(host.polys[0].verts[0].modulate[0], 255);
}

TEST_F(CoronaTest, CoronaOffToTheSideOrSwitchedOffDrawsNothing)
{
    look(0, 90); // looking along y: the corona is beside the view
    drawAt(1500);
    EXPECT_TRUE(host.polys.empty());
    look(0, 0);
    corona->currentState.clientNum = 2;
    drawAt(1600);
    EXPECT_TRUE(host.polys.empty());
}

TEST_F(CoronaTest, LightConeHangsUnderTheCoronaAndOnlyAViewFromBelowSeesItsFlare)
{
    corona->currentState.effect2Time = 32; // cone radius
    corona->currentState.effect1Time = 2;  // cone kind
    corona->currentState.frame = 64;       // cone height 1
    drawAt(1500);
    // seen level: the cone at half strength, no flare
    ASSERT_EQ(host.polys.size(), 1u);
    const FxPoly& cone = host.polys[0];
    EXPECT_EQ(cone.shader, 82);
    // from 4 units above the corona to 60 below, 32 to each side
    expectCoronaAt(cone.verts[0].xyz, 100, -32, 54, "top right");
    expectCoronaAt(cone.verts[2].xyz, 100, 32, -10, "bottom left");
    EXPECT_EQ(cone.verts[0].modulate[0], 127);
    // seen from below at 45 degrees: the cone dims by 1 - 1.082 sin 45, the flare shows
    VectorSet(corona->lerpOrigin, 100, 0, 150);
    drawAt(1600);
    ASSERT_EQ(host.polys.size(), 2u);
    const float c = 1 - 1.082f * std::sqrt(0.5f);
    EXPECT_NEAR(host.polys[0].verts[0].modulate[0], (int)(255 * 0.5f * c), 1);
    EXPECT_EQ(host.polys[1].shader, 70);
}

// the cone's shader comes from the server's 31 shaders, else from the cone table
TEST_F(CoronaTest, ConeShaderNumbersPastTheServersShadersTakeTheConeTable)
{
    corona->currentState.effect2Time = 32;
    corona->currentState.effect1Time = 2;
    corona->currentState.frame = 64;
    cgs.gameShaders[31] = 531;
    cgs.numInlineModels = 4242; // what lies after the table
    const struct
    {
        int modelindex;
        int shader;
    } cases[] = {{31, 531}, {32, 82}, {255, 82}};
    for (const auto& c : cases)
    {
        corona->currentState.modelindex = c.modelindex;
        drawAt(1500);
        ASSERT_EQ(host.polys.size(), 1u) << c.modelindex;
        EXPECT_EQ(host.polys[0].shader, c.shader) << c.modelindex;
    }
}

class SunTest : public CoronaTest
{
  protected:
    void SetUp() override
    {
        CoronaTest::SetUp();
        corona->currentState.clientNum = 1;
        corona->currentState.eventParm = 90; // straight up
        corona->currentState.density = 255;
        corona->currentState.dl_intensity = 255 | (255 << 8) | (255 << 16);
        look(-89, 0);
    }
};

TEST_F(SunTest, SunWithoutSkyInSightIsNotDrawn)
{
    drawAt(1500);
    EXPECT_TRUE(host.polys.empty());
    // two of seven count as seen without any sky: visibility creeps toward 2/7
    EXPECT_NEAR(corona->vkrCoronaVisibility, 0.1f * 2 / 7 / 1.1f, 1e-5f);
    expectCoronaAt(cg.vkrSunDirection, 0, 0, 1, "straight up");
}

TEST_F(SunTest, SunThroughTheSkyDrawsItsFlareGhostsAndGlare)
{
    world(false, true);
    corona->currentState.effect3Time = 255;
    drawAt(1500);
    ASSERT_EQ(host.polys.size(), 1u);
    const float visibility = 0.1f / 1.1f; // all five rays reach the sky
    EXPECT_NEAR(corona->vkrCoronaVisibility, visibility, 1e-5f);
    EXPECT_EQ(host.polys[0].verts[0].modulate[0], (int)(visibility * 255));
    // three lens ghosts in their two shaders
    ASSERT_EQ(host.entities.size(), 3u);
    EXPECT_EQ(host.entities[0].reType, RT_SPRITE);
    EXPECT_EQ(host.entities[0].customShader, 90);
    EXPECT_EQ(host.entities[1].customShader, 91);
    EXPECT_FLOAT_EQ(host.entities[1].radius, 0.7f);
    const float dot = std::cos(1.0f * (float)M_PI / 180.0f);
    const float k = (5 * (dot - 0.8f)) * (5 * (dot - 0.8f));
    EXPECT_NEAR(cg.vkrCoronaBlendAlpha, visibility * k, 1e-3f);
}

TEST_F(SunTest, SunDirectionIsWorkedOutOncePerStart)
{
    drawAt(1500);
    corona->currentState.eventParm = 10;
    drawAt(1600);
    expectCoronaAt(cg.vkrSunDirection, 0, 0, 1, "still straight up");
}

} // namespace
