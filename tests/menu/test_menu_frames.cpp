// The menu sets driven end to end over several frames: scripted mouse and key events
// (character events included), each frame's renderer trace compared with a golden trace
// that was read by hand, and the cvar, binding and command-buffer writes they cause.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "menu_paint_fixture.h"
#include "ui_keycodes.h"

namespace
{
std::vector<std::string> g_cvarWrites;

void recordCvar(const char* name, const char* value)
{
    g_cvarWrites.push_back(std::string(name) + "=" + value);
    trap_Cvar_Set(name, value);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class MenuFramesTest : public MenuPaintTest
{
  protected:
    void SetUp() override
    {
        MenuPaintTest::SetUp();
        g_cvarWrites.clear();
        dc.setCVar = recordCvar;
    }
    // a painted frame, appended to the record under a heading
    void paint(const std::string& what)
    {
        frame();
        record += "== frame " + std::to_string(frames++) + " at " + std::to_string(now) + ": " +
                  what + "\n" + MenuTest_FrameTrace(host);
        const char* pngs = std::getenv("MENU_FRAMES_PNG");
        if (pngs)
            host.renderer().writeFrame2DPng(std::string(pngs) + "_" + std::to_string(frames - 1) +
                                            ".png");
    }
    void writes()
    {
        record += "== cvar writes\n";
        for (const std::string& w : g_cvarWrites)
            record += w + "\n";
        record += "== binding writes\n";
        for (const std::string& b : bindingCalls())
            record += b + "\n";
        record += "== command buffer\n" + host.commandBuffer() + "\n";
    }
    // compares with the golden file; MENU_FRAMES_UPDATE=1 rewrites it (read its diff)
    void compare(const std::string& name)
    {
        std::string path = std::string(MENU_DATA_DIR) + "/golden/" + name;
        if (std::getenv("MENU_FRAMES_UPDATE"))
        {
            std::ofstream(path, std::ios::binary) << record;
            return;
        }
        std::string golden = readFile(path);
        ASSERT_FALSE(golden.empty()) << path;
        EXPECT_EQ(record, golden);
    }
    void clickAt(int x, int y)
    {
        moveTo(x, y);
        press(K_MOUSE1);
    }

    std::string record;
    int frames = 0;
};

TEST_F(MenuFramesTest, ControlsPageEditedByMouseAndKeys)
{
    ASSERT_TRUE(loadMenuFile("ui/controls/controls.menu"));
    MenuTest_FeederRows(4) = {"depot", "harbour", "station", "tunnels", "yard", "bridge"};
    setCvar("ui_showtooltips", "1");
    openMenu("controls");
    moveTo(0, 0);
    paint("opened");

    // the name field: click, type with character events, Enter ends editing
    clickAt(60, 60);
    EXPECT_TRUE(g_editingField);
    type("Ann");
    setTime(now + 16);
    paint("editing the name");
    press(K_ENTER);
    EXPECT_FALSE(g_editingField);

    // slider bar from 50 + 42 ("Volume:") + 8 = 100; x 148 is the middle
    clickAt(148, 90);
    clickAt(60, 120); // yes/no
    clickAt(60, 150); // multi: Low -> High
    clickAt(60, 180); // bind: now waiting for a key
    EXPECT_TRUE(g_waitingForKey);
    setTime(now + 16);
    paint("waiting for a key");
    press('j');
    EXPECT_FALSE(g_waitingForKey);

    // the map list: rows of 16 from y 200; two clicks on row 1 within 300 ms
    clickAt(60, 224);
    setTime(now + 100);
    clickAt(60, 224);
    moveTo(60, 310); // over Apply: the focus change clears the mouse-over once
    moveTo(61, 310);
    setTime(now + 16);
    paint("row selected, tooltip of Apply");
    press(K_MOUSE1);
    press(K_ESCAPE);
    setTime(now + 16);
    paint("closed");
    writes();

    EXPECT_EQ(cvar("ui_player"), "Ann");
    EXPECT_EQ(cvar("s_volume"), "0.500000");
    EXPECT_EQ(cvar("m_invert"), "1");
    EXPECT_EQ(cvar("r_quality"), "2");
    EXPECT_EQ(host.bindings().at('j'), "+moveup");
    std::vector<std::string> scripts = {"loadMap"};
    EXPECT_EQ(MenuTest_ModuleScripts(), scripts);

    // worked out by hand (640 x 480, classic mapping: px = 0.75 x, py = 0.75 (y + 80)):
    auto has = [&](const char* line) { return record.find(line) != std::string::npos; };
    // menu fill inset by its border: 41, 41, 398 x 318
    EXPECT_TRUE(has("DrawStretchPic 30.8 90.8 298.5 238.5 shader=1 (white)"));
    // slider bar at 50 + 42 + 8 = 100, y 81, 96 x 10
    EXPECT_TRUE(has("DrawStretchPic 75.0 120.8 72.0 7.5 shader=104 (ui/assets/slider2)"));
    // the caret after "Ann": 88 + 3 x 6 = 106
    EXPECT_TRUE(has("DrawStretchPic 79.5 101.3 4.5 9.0 shader=94 (fonts/testfont_24_124)"));
    // waiting bind at 1032 ms: p = 0.5 + 0.5 sin(13) = 0.710, white toward (0.8, 0, 0, 0.8)
    EXPECT_TRUE(has("SetColor 0.858 0.290 0.290 0.858"));
    // tooltip border: x 40 + 10 + 100 / 3, y 40 + 260 + 24 + 8, 18 x 4.8 = 86 + 6 wide
    EXPECT_TRUE(has("DrawStretchPic 62.5 309.0 69.0 0.8 shader=1 (white)"));
    compare("controls.trace");
}

TEST_F(MenuFramesTest, SmallSetOpensItsSecondMenuAndRunsTheButton)
{
    ASSERT_TRUE(loadMenuFile("ui/small/small.menu"));
    MenuTest_FeederRows(2) = {"alpha|12", "bravo|7", "charlie|31"};
    openMenu("main");
    moveTo(0, 0);
    paint("main and second open");
    // "play" sits at 20 + 10, 40 + 20 (menu origin plus its rectangle)
    clickAt(40, 70);
    setTime(now + 16);
    paint("after Play");
    writes();
    EXPECT_EQ(cvar("ui_seen"), "1");
    // "P" of Play: x 30, glyph top 60 - 18 x 2 x 0.55 = 40.2; 12 x 2 x 0.55 = 13.2 wide
    EXPECT_NE(record.find("DrawStretchPic 22.5 90.2 9.9 19.8 shader=50 (fonts/testfont_24_80)"),
              std::string::npos);
    // the second menu is full screen: its background (none) covers the canvas
    EXPECT_NE(record.find("DrawStretchPic 0.0 60.0 480.0 360.0 shader=0 ()"), std::string::npos);
    EXPECT_EQ(host.commandBuffer(), "map test ; ");
    compare("small.trace");
}
} // namespace
