// The crosshair step: which reticle shows (scoped rifles, binoculars, mortar, the developer
// crosshair), the weapon switch a running scoped rifle gets, the fixed and portal scope
// reticles, and the mortar panel's yaw scale and request arrows.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bg_weapondefs.h"
#include "cg_hud_status.h"
#include "cg_weapons.h"
#include "hud_host.h"

namespace
{
// Draws the crosshair step from hand-set client state and checks the render calls the host
// recorded. Each test picks a weapon and view, calls draw(), which clears the old drawing first,
// and then looks for rectangles, pictures or painted digits. Weapon switches leave no picture, so
// a wrapper around CG_FinishWeaponChange notes them in this list and passes the call on. SetUp
// empties the list, and a test with several cases empties it again before each. The weapon table
// is shared by the whole program, so the fixture saves and restores it.
std::vector<std::pair<int, int>> g_weaponChanges;
} // namespace

extern "C" void __real__Z21CG_FinishWeaponChangeii(int lastweap, int newweap);
// The linker's wrap option sends calls to the __wrap_ name and makes the original reachable under
// __real_. extern "C" keeps the already mangled name as written: 21 is the length of
// CG_FinishWeaponChange and ii stands for the two int parameters, so a change to either means
// changing both names.
extern "C" void __wrap__Z21CG_FinishWeaponChangeii(int lastweap, int newweap)
{
    g_weaponChanges.push_back({lastweap, newweap});
    __real__Z21CG_FinishWeaponChangeii(lastweap, newweap);
}

namespace hudtest
{
namespace
{

struct Rect
{
    float x, y, w, h;
};

class CrosshairTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The copy is taken after the base set-up and put back before the base tear-down, so the
        // base class sees its own table both times.
        std::memcpy(savedDefs, weaponDef, sizeof(savedDefs));
        setSnapshot(PM_NORMAL);
        cg.snap->ps.stats[STAT_HEALTH] = 100;
        cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
        // The aim offset test relies on this angle: its expected position divides by 90 degrees.
        cg.refdef.fov_x = 90;
        g_weaponChanges.clear();
    }
    void TearDown() override
    {
        std::memcpy(weaponDef, savedDefs, sizeof(savedDefs));
        HudTest::TearDown();
    }
    // The weapon goes into both the snapshot and the predicted state, so that drawing code sees
    // the same one wherever it looks.
    void hold(int weapon)
    {
        cg.snap->ps.weapon = weapon;
        cg.predictedPlayerState.weapon = weapon;
    }
    void draw()
    {
        clearDrawing();
        CG_DrawCrosshair();
    }
    // the white fills in the given colour, as pixel rectangles
    std::vector<Rect> fills(const float* rgba)
    {
        std::vector<Rect> out;
        // A fill carries no colour of its own; it takes the one set last. The loop therefore
        // follows each colour change in order, starting from opaque white, before it filters the
        // fills.
        float colour[4] = {1, 1, 1, 1};
        for (const HostRenderCall& c : drawing())
        {
            if (c.op == HOST_RENDER_SET_COLOR)
                std::memcpy(colour, c.v, sizeof(colour));
            if (c.op != HOST_RENDER_STRETCH_PIC || c.handle != cgs.media.whiteShader)
                continue;
            bool same = true;
            for (int i = 0; i < 4; i++)
                same = same && std::fabs(colour[i] - rgba[i]) < 1e-4f;
            if (same)
                out.push_back({c.v[0], c.v[1], c.v[2], c.v[3]});
        }
        return out;
    }
    std::vector<HostRenderCall> pictures(const std::string& name)
    {
        std::vector<HostRenderCall> out;
        for (const HostRenderCall& c : drawing())
            if (c.op == HOST_RENDER_STRETCH_PIC && shaderName(c.handle) == name)
                out.push_back(c);
        return out;
    }
    std::string paintedText()
    {
        std::string out;
        for (const HostRenderCall& c : drawing())
        {
            if (c.op != HOST_RENDER_STRETCH_PIC)
                continue;
            std::string name = shaderName(c.handle);
            // A glyph's shader name ends in an underscore and the character code, so a name ending
            // in _57 adds the character 9. The text comes out in the order it was painted.
            size_t us = name.rfind('_');
            if (name.rfind("fonts/", 0) == 0 && us != std::string::npos)
                out += (char)std::atoi(name.c_str() + us + 1);
        }
        return out;
    }
    static bool hasRect(const std::vector<Rect>& rects, Rect want)
    {
        for (const Rect& r : rects)
            if (std::fabs(r.x - want.x) < 0.01f && std::fabs(r.y - want.y) < 0.01f &&
                std::fabs(r.w - want.w) < 0.01f && std::fabs(r.h - want.h) < 0.01f)
                return true;
        return false;
    }
    // a canvas rectangle as the screen gets it
    static Rect onScreen(float x, float y, float w, float h, int wide)
    {
        // Converts through the client's own CG_AdjustFrom640, so expected values hold for whatever
        // screen size is set. The canvas switch is a global, 1 for the 852 wide canvas and 0 for
        // 640, and must be put back afterwards.
        int saved = vkr_uiCoordinates;
        vkr_uiCoordinates = wide;
        CG_AdjustFrom640(&x, &y, &w, &h);
        vkr_uiCoordinates = saved;
        return {x, y, w, h};
    }
    void setCvarNow(const char* name, const char* value, vmCvar_t* cvar)
    {
        // No frame runs here to refresh the cvars, so the client's copy is updated by hand right
        // after the set.
        setCvar(name, value);
        trap_Cvar_Update(cvar);
    }
    vkr_weaponDef_t savedDefs[VKR_WEAPON_CAPACITY];
};

const float kBlack[4] = {0, 0, 0, 1};
const float kScaleWhite[4] = {1, 1, 1, 0.5f};

TEST_F(CrosshairTest, RunningWithAScopedRifleSwitchesToItsUnscopedForm)
{
    struct Case
    {
        int scoped, unscoped;
    } cases[] = {{57, 25}, {58, 32}, {59, 33}};
    for (const Case& c : cases)
    {
        g_weaponChanges.clear();
        hold(c.scoped);
        // 128 units per second is the lowest speed tested that forces the switch; 127 at the end
        // of the test does not.
        VectorSet(cg.snap->ps.velocity, 128, 0, 0);
        draw();
        ASSERT_EQ(g_weaponChanges.size(), 1u) << c.scoped;
        EXPECT_EQ(g_weaponChanges[0].first, c.scoped);
        EXPECT_EQ(g_weaponChanges[0].second, c.unscoped);
    }
    g_weaponChanges.clear();
    VectorSet(cg.snap->ps.velocity, 127, 0, 0);
    draw();
    EXPECT_TRUE(g_weaponChanges.empty()) << "127 units/s is walking";
}

TEST_F(CrosshairTest, MountedBitsStopTheSwitchAndTheScope)
{
    setCvarNow("cg_portalScopes", "0", &cg_portalScopes);
    hold(57);
    weaponDef[57].scopeReticleType = 1;
    // At this speed a scoped rifle would switch, so an empty list below is due to the bit under
    // test and not to a slow player.
    VectorSet(cg.snap->ps.velocity, 300, 0, 0);
    for (int bit : {0x20, 0x8000, 0x400000})
    {
        g_weaponChanges.clear();
        cg.snap->ps.eFlags = bit;
        draw();
        EXPECT_TRUE(g_weaponChanges.empty()) << bit;
        EXPECT_TRUE(fills(kBlack).empty()) << bit;
    }
    // The control case: with the bits cleared the same set-up draws its reticle, which shows that
    // the empty results above came from the bits.
    cg.snap->ps.eFlags = 0;
    draw();
    EXPECT_FALSE(fills(kBlack).empty());
}

TEST_F(CrosshairTest, FixedScopesStayCentredOnTheFourByThreeCanvas)
{
    setCvarNow("cg_portalScopes", "0", &cg_portalScopes);
    hold(57);
    weaponDef[57].scopeReticleType = 1;
    draw();
    std::vector<Rect> black = fills(kBlack);
    // Two bars of 80 leave a 480 by 480 square in the middle of the 640 canvas.
    EXPECT_TRUE(hasRect(black, onScreen(0, 0, 80, 480, 0)));
    EXPECT_TRUE(hasRect(black, onScreen(560, 0, 80, 480, 0)));
    EXPECT_TRUE(hasRect(black, onScreen(224, 239, 3, 3, 0)));
    EXPECT_TRUE(hasRect(black, onScreen(319, 335, 3, 3, 0)));
    ASSERT_EQ(pictures("gfx/misc/reticlesimple").size(), 1u);
    EXPECT_EQ(vkr_uiCoordinates, 0) << "the caller's canvas is restored";

    weaponDef[57].scopeReticleType = 2; // the M76 picture stays on the wide canvas
    draw();
    black = fills(kBlack);
    // On the wide canvas the bars are (852 - 480) / 2 = 186, so the right one starts at 666. The
    // picture is centred as well: 206 + 440 / 2 = 426.
    EXPECT_TRUE(hasRect(black, onScreen(666, 0, 186, 480, 1)));
    ASSERT_EQ(pictures("gfx/misc/m76_reticle").size(), 1u);
    HostRenderCall m76 = pictures("gfx/misc/m76_reticle")[0];
    Rect want = onScreen(206, 225, 440, 220, 1);
    EXPECT_NEAR(m76.v[0], want.x, 0.01f);
    EXPECT_NEAR(m76.v[2], want.w, 0.01f);
}

TEST_F(CrosshairTest, PortalReticlesWithoutAWidthUseTheirDefaultSizes)
{
    hold(57);
    // 2000 in these two fields is the zero point of the aim offset, with 100 units to a degree.
    cg.predictedPlayerState.holdable[5] = 2000; // no aim offset
    cg.predictedPlayerState.holdable[6] = 2000;
    struct Case
    {
        int type;
        float length;
    } cases[] = {{1, 300}, {3, 250}};
    for (const Case& c : cases)
    {
        weaponDef[57].scopeReticleType = c.type;
        // A width of 0 selects the default for the reticle type. The line is centred on 426, so
        // length 300 starts at 276 and length 250 at 301.
        vkr_cg_weapons[57].portalScopeWidth = 0;
        draw();
        // looking straight ahead the reticle centres on the wide canvas
        EXPECT_TRUE(hasRect(fills(kBlack), onScreen(426 - c.length / 2, 240, c.length, 1, 1)))
            << c.type;
        ASSERT_EQ(pictures("gfx/misc/portalscope").size(), 1u);
    }
    weaponDef[57].scopeReticleType = 2;
    draw();
    HostRenderCall m76 = pictures("gfx/misc/m76_reticle").at(0);
    EXPECT_NEAR(m76.v[2], onScreen(0, 0, 264, 132, 1).w, 0.01f);
}

TEST_F(CrosshairTest, AimOffsetMovesThePortalReticle)
{
    hold(57);
    weaponDef[57].scopeReticleType = 3;
    vkr_cg_weapons[57].portalScopeWidth = 100;
    cg.predictedPlayerState.holdable[5] = 2000;
    cg.predictedPlayerState.holdable[6] = 2000 - 1000; // 10 degrees to the right
    draw();
    // The offset is a share of the field of view: 10 of 90 degrees across 852 gives about 94.7, so
    // the centre moves from 426 to about 520.7.
    float x = (float)(426 + 852 * (10 * M_PI / 180) / (M_PI / 2));
    EXPECT_TRUE(hasRect(fills(kBlack), onScreen(x - 50, 240, 100, 1, 1)));
}

TEST_F(CrosshairTest, BinocularsDrawTheRangeScale)
{
    cg.zoomedBinoc = ktrue;
    draw();
    // The horizontal line is centred on the 640 canvas: 146 + 348 / 2 = 320.
    std::vector<Rect> black = fills(kBlack);
    EXPECT_TRUE(hasRect(black, onScreen(146, 239, 348, 1, 0)));
    EXPECT_TRUE(hasRect(black, onScreen(320, 213, 1, 55, 0)));
    EXPECT_EQ(pictures("gfx/misc/binocsimple").size(), 1u);
}

TEST_F(CrosshairTest, DeveloperCrosshairForSpectatorsWithoutAWeapon)
{
    setCvarNow("developer", "1", &developer);
    // The same empty hands give no crosshair to a team player and one to a spectator. The exit
    // hint and then developer 0 each take it away again.
    hold(0);
    draw();
    EXPECT_TRUE(pictures("gfx/2d/crosshaira").empty()) << "a player with no weapon sees none";
    cg.snap->ps.persistant[PERS_TEAM] = TEAM_SPECTATOR;
    draw();
    EXPECT_EQ(pictures("gfx/2d/crosshaira").size(), 1u);
    cg.snap->ps.serverCursorHint = HINT_EXIT;
    draw();
    EXPECT_TRUE(pictures("gfx/2d/crosshaira").empty());
    cg.snap->ps.serverCursorHint = 0;
    setCvarNow("developer", "0", &developer);
    draw();
    EXPECT_TRUE(pictures("gfx/2d/crosshaira").empty());
}

TEST_F(CrosshairTest, MortarYawScaleAtHeadingNorth)
{
    hold(60);
    cg.predictedPlayerState.weaponstate = 0;
    cg.predictedPlayerState.viewangles[YAW] = 90; // heading 360
    // The mortar's base yaw equals the view yaw, which puts the limits at equal distances from the
    // centre.
    cg.pmext.mountedWeaponAngles[YAW] = 90;
    draw();
    // labels every 15 degrees from the right end; the centre box hides 15, 0 and 345
    EXPECT_EQ(paintedText().rfind("9075604530330315300285", 0), 0u) << paintedText();
    for (const Rect& r : fills(kScaleWhite))
    {
        bool tick = r.w < 2 && (std::fabs(r.y - 248) < 0.01f || std::fabs(r.y - 256) < 0.01f);
        EXPECT_FALSE(tick && r.x > 290 && r.x < 350) << r.x;
    }
    const float yellow[4] = {0.77f, 0.73f, 0.1f, 1};
    std::vector<Rect> limits = fills(yellow);
    // The scale has 2 units to a degree, so 45 degrees is 90 units to either side of 320: 230 and
    // 410.
    EXPECT_TRUE(hasRect(limits, {230, 252, 2, 18})); // 45 degrees to either side
    EXPECT_TRUE(hasRect(limits, {410, 252, 2, 18}));
}

TEST_F(CrosshairTest, RequestsBeyondTheRightLimitShowOneMirroredArrow)
{
    hold(60);
    cg.predictedPlayerState.viewangles[YAW] = 90;
    cg.pmext.mountedWeaponAngles[YAW] = 90;
    VectorSet(cg.predictedPlayerEntity.lerpOrigin, 0, 0, 0);
    // Each request is first made 40 seconds old, so that only the four set below can show.
    for (int i = 0; i < MAX_CLIENTS; i++)
        cg.artilleryRequestTime[i] = cg.time - 40000; // too old to show
    for (int i = 0; i < 3; i++)
    {
        cg.artilleryRequestTime[i] = cg.time - 1000;
        // With the view at yaw 90 these points lie about 84 to 96 degrees to the right, past the
        // 45 degree limit. Three requests there still share a single arrow.
        VectorSet(cg.artilleryRequestPos[i], 100, 10 * i - 10, 0); // about east: past the limit
    }
    cg.artilleryRequestTime[5] = cg.time - 1000;
    VectorSet(cg.artilleryRequestPos[5], 0, 500, 0); // straight ahead
    draw();
    std::vector<HostRenderCall> arrows = pictures("gfx/limbo/mort_targetarrow");
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0].v[4], 1) << "mirrored";
    std::vector<HostRenderCall> targets = pictures("gfx/limbo/mort_target");
    ASSERT_EQ(targets.size(), 1u);
    // The left edge at 312 lies 8 units before the centre at 320.
    EXPECT_NEAR(targets[0].v[0], 312, 0.01f);
}

TEST_F(CrosshairTest, ThirdPersonDrawsNoReticle)
{
    cg.renderingThirdPerson = ktrue;
    // Binoculars would fill the screen in first person, so an empty drawing shows that the third
    // person check comes before them.
    cg.zoomedBinoc = ktrue;
    draw();
    EXPECT_TRUE(drawing().empty());
}

} // namespace
} // namespace hudtest
