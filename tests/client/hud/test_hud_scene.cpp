// Submitting the frame's views: the sky portal string and view, tag connections, the
// camera shake worked out by hand, billboards at their draw distance and the portal
// scope's picture, over the host's renderer records.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "bg_weapondefs.h"
#include "cg_local.h"
#include "cg_scene.h"
#include "cg_weapons.h"
#include "hud_host.h"

extern vmCvar_t cg_portalScopes;

namespace hudtest
{
namespace
{

// Fixture for the view code: it starts from a zeroed cgScene and a fixed 640 x 480 view, so what a
// test parses or sets is the whole scene state it sees.
class SceneTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // Sky and fog values parsed by an earlier test would otherwise still be in cgScene.
        std::memset(&cgScene, 0, sizeof(cgScene));
        cg.refdef_current = &cg.refdef;
        cg.refdef.width = 640;
        cg.refdef.height = 480;
        cg.refdef.fov_x = 90;
        // This is the vertical angle that goes with 90 degrees across on a 4:3 view: 2 * atan(480
        // / 640) is about 73.74 degrees.
        cg.refdef.fov_y = 73.74f;
        AnglesToAxis(cg.refdefViewAngles, cg.refdef.viewaxis);
    }
    void setString(int index, const std::string& text)
    {
        // The host's string and the module's cgs.gameState are separate, so the game state has to
        // be fetched again before a parse function runs.
        host.setConfigstring(index, text);
        trap_GetGameState(&cgs.gameState);
    }
};

TEST_F(SceneTest, TheSkyPortalRendersAtItsScaleAndAZeroScaleMeans25)
{
    // The fields are origin x, y, z, then scale, angle and the fog state. The scale here is 0,
    // which the parser turns into 25.
    setString(CS_SKYBOXORG, "100 200 300 0 45 0");
    CG_ParseSkyBox();
    ASSERT_TRUE(cgScene.skyboxEnabled);
    EXPECT_FLOAT_EQ(cgScene.skyboxViewFov, 25.0f);
    EXPECT_FLOAT_EQ(cgScene.vkrSkyboxAngle, 45.0f);
    // The portal's eye is the sky origin plus the view origin divided by the scale: 100 + 250 / 25
    // = 110, 200 - 500 / 25 = 180 and 300 + 0 = 300.
    VectorSet(cg.refdef.vieworg, 250, -500, 0);
    CG_DrawSkyBoxPortal(ktrue);
    ASSERT_FALSE(host.scenes().empty());
    const refdef_t& sky = host.scenes().back();
    EXPECT_FLOAT_EQ(sky.vieworg[0], 110.0f);
    EXPECT_FLOAT_EQ(sky.vieworg[1], 180.0f);
    EXPECT_FLOAT_EQ(sky.vieworg[2], 300.0f);
    EXPECT_EQ(sky.rdflags, 8);

    setString(CS_SKYBOXORG, "");
    CG_ParseSkyBox();
    EXPECT_FALSE(cgScene.skyboxEnabled);
    // An empty string switches the portal off, so the draw call must leave the number of scenes as
    // it was.
    const size_t scenes = host.scenes().size();
    CG_DrawSkyBoxPortal(ktrue);
    EXPECT_EQ(host.scenes().size(), scenes);
}

// from a fuzzed configuration string: origin numbers past the float range read as zero; scale
// and angle are integers, held at the int ends
TEST_F(SceneTest, SkyNumbersTheTextCannotMeanReadAsZero)
{
    // 1e40 overflows a float and nan is no number, so both become 0. The scale 15000030000 is past
    // INT_MAX and is held there.
    setString(CS_SKYBOXORG, "1e40 nan 300 15000030000 -1e20 0");
    CG_ParseSkyBox();
    ASSERT_TRUE(cgScene.skyboxEnabled);
    EXPECT_FLOAT_EQ(cgScene.skyboxViewOrg[0], 0.0f);
    EXPECT_FLOAT_EQ(cgScene.skyboxViewOrg[1], 0.0f);
    EXPECT_FLOAT_EQ(cgScene.skyboxViewOrg[2], 300.0f);
    EXPECT_FLOAT_EQ(cgScene.skyboxViewFov, 2147483647.0f);
    EXPECT_FLOAT_EQ(cgScene.vkrSkyboxAngle, -1.0f); // the integer "-1" of "-1e20"
}

TEST_F(SceneTest, SkyScaleAndAngleAreReadAsIntegers)
{
    // Integer reading stops at the first character that is no digit: "1e2" gives 1 and "7.9" gives
    // 7. "0x10" gives 0, which leaves the angle at 0 but turns the scale into 25.
    const struct
    {
        const char* text;
        float scale, angle;
    } cases[] = {
        {"0 0 0 1e2 40 0", 1, 40}, {"0 0 0 0x10 0x10 0", 25, 0}, {"0 0 0 40 7.9 0", 40, 7}};
    for (const auto& c : cases)
    {
        setString(CS_SKYBOXORG, c.text);
        CG_ParseSkyBox();
        EXPECT_FLOAT_EQ(cgScene.skyboxViewFov, c.scale) << c.text;
        EXPECT_FLOAT_EQ(cgScene.vkrSkyboxAngle, c.angle) << c.text;
    }
}

// from a fuzzed configuration string: fog distances no int holds read as zero
TEST_F(SceneTest, FogDistancesTheTextCannotMeanReadAsZero)
{
    // The first two fields are the distances under test. INT_MIN, infinity, nan and 3e9 all come
    // out as 0, and a bad first distance does not disturb the second, as the 1e40 case shows.
    const struct
    {
        const char* text;
        const char* set;
    } cases[] = {
        {"100 2000 0.5 1 1 1 300 0", "100 2000"},
        {"1e40 2000 0.5 1 1 1 300 0", "0 2000"},
        {"-2147483648 inf 0.5 1 1 1 300 1", "0 0"},
        {"nan 3e9 0.5 1 1 1 300 1", "0 0"},
    };
    for (const auto& c : cases)
    {
        // The log is emptied for each case, so the count of two below covers just this parse.
        host.clearCallLog();
        setString(CS_FOGVARS, c.text);
        CG_ParseFog();
        std::vector<std::string> fogs;
        for (const HostCallRecord& call : host.callLog())
            if (call.number == CG_R_SETFOG)
                fogs.push_back(call.text);
        ASSERT_EQ(fogs.size(), 2u) << c.text;
        // The first word of the recorded call is cut off at the space, which leaves the two
        // distances to compare.
        EXPECT_EQ(fogs[0].substr(fogs[0].find(' ') + 1), c.set) << c.text;
    }
}

TEST_F(SceneTest, ShortSkyAndTagStringsStopTheModuleWithTheirMessages)
{
    // Each sky string stops one field further on, so each reaches a later check: four fields lack
    // the angle, five lack the fog state, and a fog state of 1 with a single value after it lacks
    // the next one. The tag strings fail on the entity number, the parent number and the absent
    // tag name.
    const struct
    {
        int index;
        const char* text;
        const char* error;
    } cases[] = {
        {CS_SKYBOXORG, "1 2 3 4", "CG_ParseSkyBox: error parsing skybox configstring\n"},
        {CS_SKYBOXORG, "1 2 3 4 5",
         "CG_ParseSkyBox: error parsing skybox configstring.  No fog state\n"},
        {CS_SKYBOXORG, "1 2 3 4 5 1 0.5",
         "CG_DrawSkyBoxPortal: error parsing skybox configstring.  No fog[1]\n"},
        {CS_TAGCONNECTS, "2000 1 tag_gun", "Invalid TAGCONNECT entitynum\n"},
        {CS_TAGCONNECTS, "5 1024 tag_gun", "Invalid TAGCONNECT tagparent\n"},
        {CS_TAGCONNECTS, "5 7", "Invalid TAGCONNECT configstring\n"},
    };
    for (const auto& c : cases)
    {
        setString(c.index, c.text);
        // FatalOf gives back the text of the fatal error, or an empty string when the call
        // returned normally, as the check after the loop relies on.
        const std::string fatal = FatalOf(
            [&]
            {
                if (c.index == CS_SKYBOXORG)
                    CG_ParseSkyBox();
                else
                    CG_ParseTagConnects();
            });
        EXPECT_EQ(fatal, c.error) << c.text;
    }
    // The loop left "5 7" in the first tag slot, which would be fatal again, so that slot is
    // emptied. The entry three slots on must still be read, so an empty slot does not end the
    // scan.
    setString(CS_TAGCONNECTS + 3, "5 7 tag_gun");
    setString(CS_TAGCONNECTS, "");
    EXPECT_EQ(FatalOf([] { CG_ParseTagConnects(); }), "");
    EXPECT_EQ(cg_entities[5].tagParent, 7);
    EXPECT_STREQ(cg_entities[5].tagName, "tag_gun");
}

TEST_F(SceneTest, TheCameraShakeFollowsItsCurveAndEnds)
{
    cg.time = 10000;
    CG_StartShakeCamera(1.0f);
    EXPECT_FLOAT_EQ(cg.cameraShakeLength, 1000.0f);
    EXPECT_EQ(cg.cameraShakeTime, 11000);
    // With the phase at 0 the expected offsets depend on the remaining fraction alone: (11000 -
    // 10750) / 1000 = 0.25.
    cg.cameraShakePhase = 0;
    cg.time = 10750; // a quarter of the shake remains
    VectorClear(cg.refdef.vieworg);
    CG_ShakeCamera();
    const float f = 0.25f, pi = (float)M_PI;
    EXPECT_NEAR(cg.refdef.vieworg[2], 4 * f * std::sin(7 * pi * f), 1e-4f);
    EXPECT_NEAR(cg.refdef.vieworg[1], 4 * f * std::sin(13 * pi * f), 1e-4f);
    EXPECT_NEAR(cg.refdef.vieworg[0], 4 * f * std::cos(17 * pi * f), 1e-4f);
    // One millisecond past the end the shake sets its scale to 0 and leaves the view origin alone.
    cg.time = 11001;
    VectorClear(cg.refdef.vieworg);
    CG_ShakeCamera();
    EXPECT_FLOAT_EQ(cg.cameraShakeScale, 0.0f);
    EXPECT_FLOAT_EQ(cg.refdef.vieworg[0], 0.0f);
}

// started 50 ms before the clock wraps, the shake's end wraps too: INT_MAX - 50 + 1000
TEST_F(SceneTest, AShakeStartedAtTheClocksEndEndsOnTheWrappedClock)
{
    cg.time = INT_MAX - 50;
    CG_StartShakeCamera(1.0f);
    // The sum passes INT_MAX by 950, and the first step past it lands on INT_MIN, hence INT_MIN +
    // 949.
    EXPECT_EQ(cg.cameraShakeTime, INT_MIN + 949);
}

TEST_F(SceneTest, ABillboardAtItsDrawDistanceIsDrawnAndOneBeyondIsNot)
{
    cg.numMiscGameModels = 2;
    for (int i = 0; i < 2; i++)
    {
        cg_gamemodel_t& m = cgs.miscGameModels[i];
        m.model = 7 + i;
        m.billboard = 1;
        m.billboardScale = 2;
        m.drawDistance = 100;
        m.fadeDistance = 50;
        VectorSet(m.color, 0.5f, 0.5f, 0.5f);
        AnglesToAxis(vec3_origin, m.axes);
    }
    // The two models lie 100 and 100.5 units out against a draw distance of 100, so the limit
    // itself still counts as visible.
    VectorSet(cgs.miscGameModels[0].org, 100, 0, 0);
    VectorSet(cgs.miscGameModels[1].org, 0, 100.5f, 0);
    CG_DrawMiscGamemodels();
    ASSERT_EQ(host.sceneEntities().size(), 1u);
    const refEntity_t& drawn = host.sceneEntities()[0];
    EXPECT_EQ(drawn.hModel, 7);
    // at the far end of the fade band: alpha 0; facing the viewer, scaled by 2
    EXPECT_EQ(drawn.shaderRGBA[3], 0);
    // The colour 0.5 * 255 = 127.5 is truncated, not rounded.
    EXPECT_EQ(drawn.shaderRGBA[0], 127);
    EXPECT_FLOAT_EQ(drawn.axis[0][0], 2.0f);
    EXPECT_FLOAT_EQ(drawn.axis[1][1], 2.0f);
}

TEST_F(SceneTest, AnAimedPortalScopeWithoutAWidthUsesA300PixelPicture)
{
    const int weapon = 41;
    // The value 4 is also the divisor in the expected angle: 300 * 0.10563380 / 4 is about 7.92
    // degrees.
    weaponDef[weapon].scoped = 4;
    vkr_cg_weapons[weapon].portalScopeWidth = 0;
    trap_Cvar_Set("cg_portalScopes", "1");
    trap_Cvar_Update(&cg_portalScopes);
    setSnapshot();
    cg.predictedPlayerState.weapon = weapon;
    cg.predictedPlayerState.holdable[5] = 2000;
    cg.predictedPlayerState.holdable[6] = 2000;
    cg.vkrAimActive = cg.vkrAimComplete = ktrue;
    cgInput.showGameView = ktrue; // no overlay in this frame
    cg.hyperspace = ktrue;        // and no entities or effects in the scope
    CG_DrawActive(STEREO_CENTER);
    // Scene 0 is the main view and scene 1 the scope. The main view must keep its 90 degrees, and
    // the rendering flag must be down again once the scope is done.
    ASSERT_EQ(host.scenes().size(), 2u);
    const refdef_t& scope = host.scenes()[1];
    EXPECT_NEAR(scope.fov_x, 300 * 0.10563380f / 4, 1e-4f);
    // straight ahead: centred on the wide 852 x 480 screen, 300 virtual pixels across
    EXPECT_EQ(scope.width, (int)(300 * 640.0f / 852.0f));
    EXPECT_FALSE(cg.vkrPortalScopeRendering);
    EXPECT_EQ(host.scenes()[0].fov_x, 90.0f);
    // weaponDef is a global table that later tests share, so the entry is put back.
    weaponDef[weapon].scoped = 0;
}

TEST_F(SceneTest, AnUnknownStereoEyeIsFatal)
{
    setSnapshot();
    EXPECT_EQ(FatalOf([] { CG_DrawActive((stereoFrame_t)7); }),
              "CG_DrawActive: Undefined stereoView");
}

} // namespace
} // namespace hudtest
