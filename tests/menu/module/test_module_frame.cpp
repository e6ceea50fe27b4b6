// Frames, input and the menus the host opens, in the real menu module: where canvas
// rectangles land on the screen, the cursor's limits, the connecting and blackout frames,
// and the error messages of the main menu.
#include "module_fixture.h"

namespace
{
class ModuleFrameTest : public ModuleHostTest
{
  protected:
    void openMain()
    {
        ASSERT_TRUE(init()) << host.lastError();
        host.callModule(UI_SET_ACTIVE_MENU, UIMENU_MAIN);
    }
    void mouse(int dx, int dy) { host.callModule(UI_MOUSE_EVENT, dx, dy); }
    static void expectRect(const std::vector<float>& got, float x, float y, float w, float h)
    {
        ASSERT_EQ(got.size(), 4u);
        EXPECT_NEAR(got[0], x, 0.01f);
        EXPECT_NEAR(got[1], y, 0.01f);
        EXPECT_NEAR(got[2], w, 0.01f);
        EXPECT_NEAR(got[3], h, 0.01f);
    }
    bool hasRect(const std::string& shader, float x, float y, float w, float h)
    {
        for (const auto& r : picturesOf(shader))
            if (fabsf(r[0] - x) < 0.01f && fabsf(r[1] - y) < 0.01f && fabsf(r[2] - w) < 0.01f &&
                fabsf(r[3] - h) < 0.01f)
                return true;
        return false;
    }
};

TEST_F(ModuleFrameTest, FullCanvasCoversAWideScreen)
{
    openMain();
    frame(100);
    // the opener's background spans the canvas (0, 0, 853.333, 480)
    EXPECT_TRUE(hasRect("white", 0, 0, 1920, 1080));
}

TEST_F(ModuleFrameTest, ClassicPathOnAFourByThreeScreenKeepsTheCanvasCentred)
{
    setVideo(1440, 1080);
    host.cvars().set("cg_wideScreen", "0", HOST_SET_COMMAND_LINE);
    openMain();
    mouse(-5000, -5000);
    frame(100);
    // 1440 / 853.333 = 1.6875: 810 high, (1080 - 810) / 2 = 135 from the top
    EXPECT_TRUE(hasRect("white", 0, 135, 1440, 810));
    auto cursor = picturesOf("ui/assets/3_cursor3");
    ASSERT_EQ(cursor.size(), 1u);
    expectRect(cursor[0], 0, 135, 54, 54);
}

TEST_F(ModuleFrameTest, CursorStaysOnTheCanvas)
{
    openMain();
    struct Move
    {
        int dx, dy;
        float x, y; // screen position of the cursor picture at 2.25 per canvas unit
    };
    const Move moves[] = {
        {-5000, 5000, 0, 480 * 2.25f}, {5000, 0, 852 * 2.25f, 480 * 2.25f}, {-852, -480, 0, 0},
        {10, 20, 22.5f, 45},           {-2147483647, -2147483647, 0, 0},
    };
    int time = 100;
    for (const Move& m : moves)
    {
        SCOPED_TRACE(std::to_string(m.dx) + "," + std::to_string(m.dy));
        mouse(m.dx, m.dy);
        frame(time += 16);
        auto cursor = picturesOf("ui/assets/3_cursor3");
        ASSERT_EQ(cursor.size(), 1u);
        expectRect(cursor[0], m.x, m.y, 72, 72);
    }
}

TEST_F(ModuleFrameTest, AWrappingHostClockAndAColourOutOfRangeKeepTheModuleRunning)
{
    host.cvars().set("color", "nan", HOST_SET_COMMAND_LINE); // the smallest int, less one
    openMain();
    const int times[] = {2147483647 - 20,  2147483647 - 4,   -2147483647 + 10,
                         -2147483647 + 26, -2147483647 + 42, -2147483647 + 58};
    for (int t : times)
    {
        SCOPED_TRACE(t);
        frame(t);
        EXPECT_EQ(picturesOf("ui/assets/3_cursor3").size(), 1u);
    }
}

TEST_F(ModuleFrameTest, ConnectingFrameDrawsNoMenuAndKeepsTheFlag)
{
    openMain();
    host.cvars().set("ui_connecting", "1", HOST_SET_CONSOLE);
    frame(100);
    EXPECT_TRUE(picturesOf("white").empty());
    EXPECT_TRUE(picturesOf("ui/assets/3_cursor3").empty());
    EXPECT_EQ(cvar("ui_connecting"), "1");
}

TEST_F(ModuleFrameTest, BlackoutFillsBeyondTheCanvasEdges)
{
    setVideo(1440, 1080);
    host.cvars().set("cg_wideScreen", "0", HOST_SET_COMMAND_LINE);
    openMain();
    host.cvars().set("ui_blackout", "1", HOST_SET_MODULE); // read-only for the console
    frame(100);

    // (-10, -10, 650, 490) at 1.6875 per unit, 135 down
    EXPECT_TRUE(hasRect("white", -16.875f, 118.125f, 1096.875f, 826.875f));
}

TEST_F(ModuleFrameTest, FramesWithoutMenusDrawNothing)
{
    writeGameFile("ui/menus_gt5.txt", "// nothing listed\n");
    ASSERT_TRUE(init()) << host.lastError();
    host.callModule(UI_SET_ACTIVE_MENU, UIMENU_MAIN);
    EXPECT_EQ(host.callModule(UI_GET_ACTIVE_MENU), UIMENU_NONE);
    frame(100);
    for (const HostRenderCall& call : host.renderer().frameCalls())
        EXPECT_NE(call.op, HOST_RENDER_STRETCH_PIC);
}

TEST_F(ModuleFrameTest, KeysBeyondTheScriptTableAreNeverExecutable)
{
    openMain();
    for (int key : {-1, 255, 256, 100000})
        EXPECT_EQ(host.callModule(UI_CHECKEXECKEY, key), 0) << key;
    EXPECT_EQ(host.callModule(UI_WANTSBINDKEYS), 0);
}

// Without a focused menu, every key up to 256 releases a stale mouse bypass; a key above
// 256 is refused before that.
TEST_F(ModuleFrameTest, ExecKeysWithoutAFocusedMenuReleaseTheMouseBypass)
{
    struct Case
    {
        int key;
        const char* bypassAfter;
    };
    const Case cases[] = {{-1, "0"}, {'a', "0"}, {255, "0"}, {256, "0"}, {257, "1"}, {100000, "1"}};
    ASSERT_TRUE(init()) << host.lastError();
    host.callModule(UI_SET_ACTIVE_MENU, UIMENU_MAIN);
    host.callModule(UI_SET_ACTIVE_MENU, UIMENU_NONE);
    ASSERT_EQ(host.catcher(), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        host.cvars().set("cl_bypassMouseInput", "1", HOST_SET_CONSOLE);
        frame(100); // the module's copy sees the setting
        EXPECT_EQ(host.callModule(UI_CHECKEXECKEY, c.key), 0);
        EXPECT_EQ(cvar("cl_bypassMouseInput"), c.bypassAfter);
    }
}

TEST_F(ModuleFrameTest, KeysWithoutAFocusedMenuHandInputBackToTheHost)
{
    ASSERT_TRUE(init()) << host.lastError();
    host.callModule(UI_SET_ACTIVE_MENU, UIMENU_MAIN);
    host.callModule(UI_SET_ACTIVE_MENU, UIMENU_NONE);
    EXPECT_EQ(host.catcher() & 2, 0);
    host.cvars().set("cl_bypassMouseInput", "1", HOST_SET_CONSOLE);
    host.cvars().set("cl_paused", "1", HOST_SET_CONSOLE);
    frame(100); // the module's copy sees the setting
    host.callModule(UI_KEY_EVENT, 'a', 1);
    // the bypass returns to its default once the host catches no keys
    EXPECT_EQ(cvar("cl_bypassMouseInput"), "0");
    EXPECT_EQ(cvar("cl_paused"), "0");
}

TEST_F(ModuleFrameTest, OtherMenuCommandsAreOnlyRemembered)
{
    openMain();
    host.callModule(UI_SET_ACTIVE_MENU, UIMENU_POSTGAME);
    EXPECT_EQ(host.callModule(UI_GET_ACTIVE_MENU), UIMENU_POSTGAME);
}

TEST_F(ModuleFrameTest, RedirectMessagesConnectOnlyToPlainAddresses)
{
    struct Case
    {
        const char* message;
        const char* autoredirect;
        const char* buffer;       // the command buffer afterwards
        const char* errorMessage; // com_errorMessage afterwards
    };
    const Case cases[] = {
        {"nD://192.0.2.7:27960", "1", "connect 192.0.2.7:27960\n", ""},
        {"ND://192.0.2.7:27960", "0", "", "192.0.2.7:27960"},
        // a command separator or line break in server text never reaches the buffer
        {"ND://192.0.2.7;quit", "1", "", "Invalid redirect address"},
        {"ND://1.2.3.4\nquit", "1", "", "Invalid redirect address"},
        // exactly the prefix is no redirect
        {"ND://", "1", "", "ND://"},
        {";", "1", "", ";"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        HostMenu fresh;
        fresh.setRoots(MODULE_DATA_DIR, home + "/game", home + "/write");
        ASSERT_TRUE(fresh.loadModule(UI_FILE));
        fresh.callModule(UI_INIT);
        fresh.cvars().set("ui_autoredirect", c.autoredirect, HOST_SET_CONSOLE);
        fresh.cvars().set("com_errorMessage", c.message, HOST_SET_CONSOLE);
        fresh.callModule(UI_REFRESH, 10); // the module copies see the new settings
        fresh.callModule(UI_SET_ACTIVE_MENU, UIMENU_MAIN);
        EXPECT_EQ(fresh.commandBuffer(), c.buffer);
        EXPECT_EQ(fresh.cvars().string("com_errorMessage"), c.errorMessage);
    }
}
} // namespace
