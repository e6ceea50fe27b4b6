// HUD viewport scopes: where canvas rectangles land on the screen.
#include <cmath>
#include <limits>

#include "hud_host.h"

namespace hudtest
{
namespace
{

// Opens viewport scopes on a chosen screen size and checks where known canvas rectangles land in
// pixels. CG_AdjustFrom640 follows the scope in force and falls back to plain stretching without
// one, while CG_HudViewportAdjust also reports whether a scope applied. Scopes are shared global
// state, so each Begin is matched by an End before the next check; widget scopes save the previous
// one in the caller's variable and restore it from there. Most expected numbers come from 1080 /
// 480 = 2.25 pixels per unit times a user scale of 0.85, which is 1.9125.
struct rect_t
{
    float x, y, w, h;
};

// Takes the rectangle by value, so the conversion works on a copy and the caller's numbers stay in
// canvas units.
rect_t adjusted(rect_t r)
{
    CG_AdjustFrom640(&r.x, &r.y, &r.w, &r.h);
    return r;
}

void expectRect(const rect_t& got, const rect_t& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.w, want.w, 0.01f) << what;
    EXPECT_NEAR(got.h, want.h, 0.01f) << what;
}

class HudViewportTest : public HudTest
{
};

TEST_F(HudViewportTest, BottomAnchoredHudBlockAt1080pCovers1224x918FromX348Y162)
{
    setScreen(1920, 1080);
    // The anchors share out the space left over: half of 1920 - 1224 gives x 348, and the whole of
    // 1080 - 918 gives y 162, which puts the block on the bottom edge.
    CG_HudViewportBegin(0.5f, 1.0f);
    // 2.25 pixels per unit capped at 1080 lines, times the user scale 0.85
    expectRect(adjusted({0, 0, 640, 480}), {348, 162, 1224, 918}, "whole canvas");
    expectRect(adjusted({10, 20, 30, 40}), {348 + 19.125f, 162 + 38.25f, 57.375f, 76.5f},
               "small rectangle");
    CG_HudViewportEnd();
    // the plain scaling once the block ends: 3 by 2.25
    expectRect(adjusted({10, 20, 30, 40}), {30, 45, 90, 90}, "after the block");
}

TEST_F(HudViewportTest, HeightCapKeepsTheHudScaleOnA4kScreen)
{
    setScreen(3840, 2160);
    CG_HudViewportBegin(0.5f, 0.5f);
    rect_t r = adjusted({0, 0, 640, 480});
    // Uncapped, 2160 lines would give 4.5 pixels per unit; the cap keeps 2.25, and 0.85 of that is
    // 1.9125.
    EXPECT_NEAR(r.w / 640, 1.9125f, 1e-4f);
    EXPECT_NEAR(r.x, (3840 - 1224) / 2.0f, 0.01f);
    CG_HudViewportEnd();
}

TEST_F(HudViewportTest, WideScreenOffLeavesHudWorldAndClassicMenuToPlainScaling)
{
    setScreen(1920, 1080);
    setCvar("cg_wideScreen", "0");
    float x = 10, y = 20, w = 30, h = 40;
    CG_HudViewportBegin(0.5f, 1.0f);
    EXPECT_EQ(CG_HudViewportAdjust(&x, &y, &w, &h, 0), 0);
    CG_HudViewportWorld();
    EXPECT_EQ(CG_HudViewportAdjust(&x, &y, &w, &h, 0), 0);
    CG_HudViewportEnd();
    CG_MenuViewportBegin();
    EXPECT_EQ(CG_HudViewportAdjust(&x, &y, &w, &h, 0), 0);
    CG_MenuViewportEnd();
    // The refused calls must leave the coordinates as they were, since the caller goes on to scale
    // them itself.
    EXPECT_EQ(x, 10);
    EXPECT_EQ(h, 40);
    expectRect(adjusted({10, 20, 30, 40}), {30, 45, 90, 90}, "plain scaling");

    // a widget scope still applies
    cg_hud_widget_scope_t previous;
    ASSERT_EQ(CG_HudWidgetBegin(&previous, CG_HUD_WIDGET_COMPASS, 742, 0, 100, 100, 1), 1);
    EXPECT_EQ(CG_HudViewportAdjust(&x, &y, &w, &h, 1), 1);
    CG_HudWidgetEnd(&previous);
}

TEST_F(HudViewportTest, WorldScopeCentresTheClassicCanvasAndDeclinesTheWideOne)
{
    setScreen(1920, 1080);
    CG_HudViewportWorld();
    // The full height gives 2.25 pixels per unit, so 640 units cover 1440 pixels and the remaining
    // 480 are split into 240 a side.
    expectRect(adjusted({0, 0, 640, 480}), {240, 0, 1440, 1080}, "classic canvas");
    float x = 0, y = 0, w = 10, h = 10;
    EXPECT_EQ(CG_HudViewportAdjust(&x, &y, &w, &h, 1), 0);
    CG_HudViewportEnd();
}

TEST_F(HudViewportTest, WorldScopeMasksTheMarginsInBlack)
{
    setScreen(1920, 1080);
    CG_HudViewportWorld();
    clearDrawing();
    CG_HudViewportMaskMargins(0);
    CG_HudViewportEnd();
    std::vector<rect_t> bands;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC)
            bands.push_back({c.v[0], c.v[1], c.v[2], c.v[3]});
    // the canvas spans the full height: only the left and right bands
    ASSERT_EQ(bands.size(), 2u);
    expectRect(bands[0], {0, 0, 240, 1080}, "left band");
    expectRect(bands[1], {1680, 0, 240, 1080}, "right band");
}

TEST_F(HudViewportTest, WidgetScaleCvarIsClampedAndNotANumberFallsBack)
{
    setScreen(1920, 1080);
    struct
    {
        const char* value;
        // The expected scale is the cvar limited to the range 0.5 to 1.5, times 2.25. A value that
        // is not a number cannot be limited by comparison and becomes the default 0.85.
        float scale;
    } cases[] = {{"5", 1.5f * 2.25f}, {"nan", 0.85f * 2.25f}, {"0.1", 0.5f * 2.25f}};
    for (const auto& c : cases)
    {
        setCvar("cg_compassScale", c.value);
        cg_hud_widget_scope_t previous;
        ASSERT_EQ(CG_HudWidgetBegin(&previous, CG_HUD_WIDGET_COMPASS, 742, 0, 100, 100, 1), 1);
        // A width of one unit comes back as the number of pixels per unit.
        float x = 0, y = 0, w = 1, h = 1;
        CG_HudViewportAdjust(&x, &y, &w, &h, 1);
        EXPECT_NEAR(w, c.scale, 1e-4f) << c.value;
        CG_HudWidgetEnd(&previous);
    }
}

TEST_F(HudViewportTest, WidgetWiderThanTheScreenShrinksToIt)
{
    setScreen(1920, 1080);
    setCvar("cg_compassScale", "5");
    cg_hud_widget_scope_t previous;
    // At the limit of 1.5 the widget would be 1500 * 3.375 = 5062.5 pixels wide, so its scale
    // drops to 1920 / 1500 = 1.28.
    ASSERT_EQ(CG_HudWidgetBegin(&previous, CG_HUD_WIDGET_COMPASS, 0, 0, 1500, 100, 0), 1);
    rect_t r = adjusted({0, 0, 1500, 100});
    EXPECT_NEAR(r.w, 1920, 0.01f);
    EXPECT_GE(r.x, -0.01f);
    CG_HudWidgetEnd(&previous);
}

TEST_F(HudViewportTest, FireteamHugsTheLeftEdgeAndCompassTheRight)
{
    setScreen(1920, 1080);
    cg_hud_widget_scope_t previous;
    ASSERT_EQ(CG_HudWidgetBegin(&previous, CG_HUD_WIDGET_FIRETEAM, 8, 8, 220, 50, 0), 1);
    rect_t fireteam = adjusted({8, 8, 220, 50});
    CG_HudWidgetEnd(&previous);
    EXPECT_NEAR(fireteam.x, 8 * 1.9125f, 0.01f);
    EXPECT_NEAR(fireteam.y, 8 * 1.9125f, 0.01f);

    // The rectangle ends at 540 + 100 = 640, the canvas's right edge, and therefore has to end at
    // pixel 1920.
    ASSERT_EQ(CG_HudWidgetBegin(&previous, CG_HUD_WIDGET_COMPASS, 540, 0, 100, 100, 0), 1);
    rect_t compass = adjusted({540, 0, 100, 100});
    CG_HudWidgetEnd(&previous);
    EXPECT_NEAR(compass.x + compass.w, 1920, 0.01f);

    // a rectangle past the right edge is shifted back, one past the left pinned at 0
    ASSERT_EQ(CG_HudWidgetBegin(&previous, CG_HUD_WIDGET_COMMANDMAP, 600, 0, 100, 100, 0), 1);
    rect_t shifted = adjusted({600, 0, 100, 100});
    CG_HudWidgetEnd(&previous);
    EXPECT_NEAR(shifted.x + shifted.w, 1920, 0.01f);
    ASSERT_EQ(CG_HudWidgetBegin(&previous, CG_HUD_WIDGET_COMMANDMAP, -700, 0, 100, 100, 0), 1);
    rect_t pinned = adjusted({-700, 0, 100, 100});
    CG_HudWidgetEnd(&previous);
    EXPECT_NEAR(pinned.x, 0, 0.01f);
}

TEST_F(HudViewportTest, RefusedWidgetStillSavesTheOuterScope)
{
    setScreen(1920, 1080);
    cg_hud_widget_scope_t outer, inner;
    ASSERT_EQ(CG_HudWidgetBegin(&outer, CG_HUD_WIDGET_FIRETEAM, 8, 8, 220, 50, 0), 1);
    // NaN makes w <= 0 false, so a test for a positive width has to be written with this value in
    // mind.
    float nan = std::numeric_limits<float>::quiet_NaN();
    struct
    {
        int widget;
        float w;
    } refused[] = {{4, 10}, {0, 10}, {CG_HUD_WIDGET_COMPASS, 0}, {CG_HUD_WIDGET_COMPASS, nan}};
    for (const auto& r : refused)
    {
        // The fill pattern makes sure that the 1 read back was written by the refused call.
        std::memset(&inner, 0xff, sizeof(inner));
        EXPECT_EQ(CG_HudWidgetBegin(&inner, r.widget, 0, 0, r.w, 10, 0), 0);
        EXPECT_EQ(inner.active, 1) << "widget " << r.widget;
        // A caller may end the scope without looking at the result: after a refusal this puts back
        // the outer scope that was saved.
        CG_HudWidgetEnd(&inner);
    }
    // the outer scope is still in force
    rect_t r = adjusted({8, 8, 220, 50});
    EXPECT_NEAR(r.x, 8 * 1.9125f, 0.01f);
    CG_HudWidgetEnd(&outer);
    EXPECT_EQ(CG_HudWidgetBegin(nullptr, CG_HUD_WIDGET_COMPASS, 0, 0, 10, 10, 0), 0);
}

TEST_F(HudViewportTest, MenuScopeDepthNeverGoesBelowZero)
{
    // An End without a Begin must leave the depth at 0. Had it dropped to -1, the two Begins and
    // one End that follow would reach 0 and the check for 1 would fail.
    CG_MenuViewportEnd();
    EXPECT_EQ(CG_MenuViewportActive(), 0);
    CG_MenuViewportBegin();
    CG_MenuViewportBegin();
    CG_MenuViewportEnd();
    EXPECT_EQ(CG_MenuViewportActive(), 1);
    CG_MenuViewportEnd();
    CG_MenuViewportEnd();
    CG_MenuViewportBegin();
    CG_MenuViewportEnd();
    EXPECT_EQ(CG_MenuViewportActive(), 0);
}

TEST_F(HudViewportTest, BorderStripsKeepTheirWidthInScreenPixelsOfTheScope)
{
    setScreen(1920, 1080);
    CG_HudViewportBegin(0.5f, 1.0f);
    clearDrawing();
    CG_DrawSides(0, 0, 100, 50, 1);
    CG_HudViewportEnd();
    std::vector<HostRenderCall> pics;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC)
            pics.push_back(c);
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_NEAR(pics[0].v[2], 1.9125f, 1e-4f);
    // The right strip starts one strip width inside the edge: 348 + 191.25 - 1.9125 = 537.3375.
    EXPECT_NEAR(pics[1].v[0], 348 + 100 * 1.9125f - 1.9125f, 0.01f);
}

} // namespace
} // namespace hudtest
