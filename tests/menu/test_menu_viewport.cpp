// The menu viewport: fit, cover, project, cursor size and the mapping of menu rectangles
// to the screen over several screen sizes.
#include <cmath>
#include <limits>

#include "menu_test_support.h"

namespace
{
struct Rect
{
    float x, y, w, h;
};

class MenuViewportTest : public MenuHostTest
{
  protected:
    Rect adjust(Rect r)
    {
        host.runGuarded([&] { AdjustFrom640(&r.x, &r.y, &r.w, &r.h); });
        return r;
    }
    void switchOn()
    {
        writeGameFile("vkr2_ui/runtime.cfg", "VKR2_MODERN_UI 1\n");
        host.runGuarded([] { VKR_ModernUIReset(); });
    }
    void set(const char* name, const char* value)
    {
        host.cvars().set(name, value, HOST_SET_MODULE);
    }
    // one visible, focused menu of the given name
    void focusMenu(const char* name)
    {
        writeGameFile("ui/v.menu", std::string("menuDef { name \"") + name + "\" rect 0 0 10 10 }");
        host.runGuarded([] { String_Init(); });
        ASSERT_TRUE(loadMenuFile("ui/v.menu"));
        host.runGuarded([&] { Menus_ActivateByName(name, kfalse); });
    }
};
} // namespace

TEST(MenuViewportMaths, FitTable)
{
    struct Case
    {
        int width, height;
        float maxHeight, userScale, anchorX, anchorY;
        float scale, offsetX, offsetY;
    };
    const Case cases[] = {
        {1920, 1080, 0, 1, 0.5f, 0.5f, 2.25f, 0.0f, 0.0f},
        // a 720-line limit: 1.5, centred across, placed by the anchor down
        {1920, 1080, 720, 1, 0.5f, 0.5f, 1.5f, (1920 - 1.5 * 853.3333f) / 2, (1080 - 720) / 2.0f},
        {1920, 1080, 720, 1, 0.5f, 0.0f, 1.5f, (1920 - 1.5 * 853.3333f) / 2, 0.0f},
        // user scale 2 acts as 1.5 and never passes the fit scale
        {1920, 1080, 480, 2, 0.5f, 0.5f, 1.5f, (1920 - 1.5 * 853.3333f) / 2, 180.0f},
        {1920, 1080, 0, 2, 0.5f, 0.5f, 2.25f, 0.0f, 0.0f},
        // user scale 0.1 acts as 0.5
        {1920, 1080, 0, 0.1f, 0.5f, 0.5f, 1.125f, (1920 - 1.125 * 853.3333f) / 2, 270.0f},
        // anchors outside 0..1 are clamped
        {1920, 1080, 720, 1, 5.0f, -3.0f, 1.5f, 1920 - 1.5 * 853.3333f, 0.0f},
        // a 4:3 screen fits by width
        {1024, 768, 0, 1, 0.5f, 0.5f, 1024 / 853.3333f, 0.0f, (768 - 480 * (1024 / 853.3333f)) / 2},
    };
    for (const Case& c : cases)
    {
        vkr_viewport_t v = {};
        ASSERT_EQ(VKR_ViewportFit(&v, c.width, c.height, 853.3333f, 480.0f, c.maxHeight,
                                  c.userScale, c.anchorX, c.anchorY),
                  1);
        EXPECT_NEAR(v.scale, c.scale, 1e-5)
            << c.width << "x" << c.height << " max " << c.maxHeight << " user " << c.userScale;
        EXPECT_NEAR(v.offsetX, c.offsetX, 1e-3);
        EXPECT_NEAR(v.offsetY, c.offsetY, 1e-3);
    }
}

TEST(MenuViewportMaths, FailuresLeaveTheOutputAlone)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    vkr_viewport_t v = {7, 8, 9};
    EXPECT_EQ(VKR_ViewportFit(nullptr, 640, 480, 640, 480, 0, 1, 0.5f, 0.5f), 0);
    EXPECT_EQ(VKR_ViewportFit(&v, 0, 480, 640, 480, 0, 1, 0.5f, 0.5f), 0);
    EXPECT_EQ(VKR_ViewportFit(&v, 640, 480, 0, 480, 0, 1, 0.5f, 0.5f), 0);
    EXPECT_EQ(VKR_ViewportFit(&v, 640, 480, nan, 480, 0, 1, 0.5f, 0.5f), 0);
    EXPECT_EQ(VKR_ViewportCover(&v, 640, 480, 640, inf), 0);
    EXPECT_FLOAT_EQ(v.scale, 7);
    EXPECT_FLOAT_EQ(v.offsetY, 9);
    // non-finite user scale and anchors fall back to 1 and the centre
    ASSERT_EQ(VKR_ViewportFit(&v, 1280, 480, 640, 480, nan, nan, nan, inf), 1);
    EXPECT_FLOAT_EQ(v.scale, 1.0f);
    EXPECT_FLOAT_EQ(v.offsetX, 320.0f);
    EXPECT_FLOAT_EQ(v.offsetY, 0.0f);
}

TEST(MenuViewportMaths, CoverCropsEquallyOnBothSides)
{
    vkr_viewport_t v = {};
    ASSERT_EQ(VKR_ViewportCover(&v, 1024, 768, 853.3333f, 480), 1);
    EXPECT_FLOAT_EQ(v.scale, 1.6f);
    EXPECT_NEAR(v.offsetX, (1024 - 1.6 * 853.3333f) / 2, 1e-3);
    EXPECT_LT(v.offsetX, 0.0f);
    EXPECT_FLOAT_EQ(v.offsetY, 0.0f);
}

TEST(MenuViewportMaths, ProjectAndCursor)
{
    vkr_viewport_t v = {2.0f, 10.0f, 20.0f};
    float x = 1, y = 2, w = 3, h = 4;
    VKR_ViewportProject(&v, &x, &y, &w, &h);
    EXPECT_FLOAT_EQ(x, 12);
    EXPECT_FLOAT_EQ(y, 24);
    EXPECT_FLOAT_EQ(w, 6);
    EXPECT_FLOAT_EQ(h, 8);
    // no x and y: the sizes are still scaled
    VKR_ViewportProject(&v, nullptr, nullptr, &w, &h);
    EXPECT_FLOAT_EQ(w, 12);
    // a result beyond the float range changes nothing
    float big = 3e38f;
    VKR_ViewportProject(&v, &big, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(big, 3e38f);
    vkr_viewport_t bad = {0.0f, 0, 0};
    VKR_ViewportProject(&bad, &x, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(x, 12);

    EXPECT_FLOAT_EQ(VKR_ViewportCursorSize(0, 1080), 0.0f);
    EXPECT_FLOAT_EQ(VKR_ViewportCursorSize(1920, 1080), 45.0f);
    EXPECT_NEAR(VKR_ViewportCursorSize(1024, 768), 20 * 1024 / 853.3333f, 1e-4);
}

TEST(MenuViewportMaths, DrawModeIsSetAndRestored)
{
    int previous = VKR_ViewportSetDrawMode(VKR_VIEWPORT_BACKDROP);
    EXPECT_EQ(VKR_ViewportDrawMode(), VKR_VIEWPORT_BACKDROP);
    EXPECT_EQ(VKR_ViewportSetDrawMode(previous), VKR_VIEWPORT_BACKDROP);
    EXPECT_EQ(VKR_ViewportDrawMode(), previous);
}

struct AdjustCase
{
    int width, height;
    Rect in, out;
};

TEST_F(MenuViewportTest, ClassicMappingOverScreenSizes)
{
    // one uniform scale of width / 853.3333, the canvas centred vertically
    const AdjustCase cases[] = {
        // exact 4:3: canvas x 640 lands at pixel 768, the 576-line picture 96 from the top
        {1024, 768, {640, 0, 853.3333f, 480}, {768, 96, 1024, 576}},
        {640, 480, {0, 0, 640, 480}, {0, 60, 480, 360}},
        {1920, 1080, {0, 0, 640, 480}, {0, 0, 1440, 1080}},
        {1280, 1024, {100, 100, 10, 10}, {150, 100 * 1.5f + (1024 - 720) / 2.0f, 15, 15}},
    };
    for (const AdjustCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        setVideo(c.width, c.height);
        Rect r = adjust(c.in);
        EXPECT_NEAR(r.x, c.out.x, 0.01);
        EXPECT_NEAR(r.y, c.out.y, 0.01);
        EXPECT_NEAR(r.w, c.out.w, 0.01);
        EXPECT_NEAR(r.h, c.out.h, 0.01);
    }
}

TEST_F(MenuViewportTest, ClassicMappingIsTheStandAloneFunction)
{
    float x = 640, y = 0, w = 10, h = 10;
    VKR_UI_AdjustCoordinates(&x, &y, &w, &h, 1024, 768, 1.6f, 1.6f);
    EXPECT_FLOAT_EQ(x, 640 * 1.6f * 0.75000006f);
    EXPECT_FLOAT_EQ(y, 80 * 1.6f * 0.75000006f);
}

TEST_F(MenuViewportTest, WideFitUsesTheMenuCvars)
{
    set("cg_wideScreen", "1");
    set("ui_menuScale", "1");
    set("ui_menuMaxHeight", "720");
    setVideo(1920, 1080);
    Rect r = adjust({0, 0, 853.3333f, 480});
    EXPECT_NEAR(r.w, 1280, 0.01);
    EXPECT_NEAR(r.h, 720, 0.01);
    EXPECT_NEAR(r.x, 320, 0.01);
    EXPECT_NEAR(r.y, 180, 0.01);

    set("ui_menuMaxHeight", "0");
    r = adjust({10, 0, 853.3333f, 480});
    EXPECT_NEAR(r.x, 22.5f, 0.01);
    EXPECT_NEAR(r.w, 1920, 0.01);
}

TEST_F(MenuViewportTest, ModernMenusChooseTheirViewportByName)
{
    switchOn();
    set("ui_menuScale", "1");
    set("ui_menuMaxHeight", "720");
    setVideo(1920, 1080);

    // the options menu sits at the top
    focusMenu("options");
    Rect r = adjust({0, 0, 853.3333f, 480});
    EXPECT_NEAR(r.y, 0, 0.01);
    EXPECT_NEAR(r.h, 720, 0.01);

    // the main menu ignores the limit and the user scale
    focusMenu("MAIN");
    r = adjust({0, 0, 853.3333f, 480});
    EXPECT_NEAR(r.h, 1080, 0.01);

    // a voice menu is a 640-wide canvas flush left
    focusMenu("km_quickmessage");
    r = adjust({0, 0, 640, 480});
    EXPECT_NEAR(r.x, 0, 0.01);
    EXPECT_NEAR(r.w, 1440, 0.01);
    EXPECT_NEAR(r.h, 1080, 0.01);
    // that test cares about letter case
    focusMenu("KM_QUICKmessage");
    r = adjust({0, 0, 640, 480});
    EXPECT_NEAR(r.x, 320, 0.01); // the wide fit with the 720-line limit
    EXPECT_NEAR(r.w, 960, 0.01);
}

TEST_F(MenuViewportTest, BackdropMenusCoverTheScreen)
{
    switchOn();
    setVideo(1024, 768);
    focusMenu("background_1");
    host.runGuarded([] { vkrMenuViewportPaintMenu = Menus_FindByName("background_1"); });
    Rect r = adjust({0, 0, 852, 480});
    vkrMenuViewportPaintMenu = nullptr;
    EXPECT_NEAR(r.h, 768, 0.01);
    EXPECT_NEAR(r.w, 852 * 1.6f, 0.01);
    EXPECT_NEAR(r.x, (1024 - 852 * 1.6f) / 2, 0.01);

    // without the paint menu the predicate is false: the backdrop draw mode still covers
    int previous = VKR_ViewportSetDrawMode(VKR_VIEWPORT_BACKDROP);
    r = adjust({0, 0, 853.3333f, 480});
    VKR_ViewportSetDrawMode(previous);
    EXPECT_NEAR(r.h, 768, 0.01);
    EXPECT_NEAR(r.x, (1024 - 853.3333f * 1.6f) / 2, 0.01);
}

TEST_F(MenuViewportTest, PredicatesAreOffWithTheLayerOff)
{
    focusMenu("km_quickmessage");
    host.runGuarded(
        []
        {
            EXPECT_EQ(VKR_MenuViewportVoice(), 0);
            EXPECT_EQ(VKR_MenuViewportMain(), 0);
            EXPECT_FLOAT_EQ(VKR_MenuViewportAnchorY(), 0.5f);
        });
}
