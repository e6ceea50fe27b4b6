/*
 * Drives the menu framework the way a running game would: a test loads menu text, moves the
 * cursor, sends keys and paints frames, then looks at what was recorded. The base fixture sets up
 * the host and the display context, and this one adds the drawing slots, a recording binding slot
 * and a clean input state. Cursor position and time live in the display context, so moveTo and
 * setTime shape what later key and paint calls see.
 */
#include "menu_paint_fixture.h"

#include "ui_keycodes.h"

namespace
{
std::vector<std::string> g_bindingCalls;

// Notes the call and still passes it on, so the host's bindings change as well. A null command is
// noted with nothing after the equals sign.
void recordBinding(int key, const char* command)
{
    g_bindingCalls.push_back(std::to_string(key) + "=" + (command ? command : ""));
    trap_Key_SetBinding(key, command);
}
} // namespace

void MenuPaintTest::SetUp()
{
    MenuHostTest::SetUp();
    MenuTest_ClearFeeders();
    g_bindingCalls.clear();
    useVideo(640, 480);
    host.runGuarded(
        [&]
        {
            // These globals outlive a single test's fixture, so whatever the previous test left
            // captured or half edited must be cleared here.
            captureFunc = nullptr;
            captureData = nullptr;
            itemCapture = nullptr;
            g_waitingForKey = kfalse;
            g_bindItem = nullptr;
            debugMode = kfalse;
            lastListBoxClickTime = 0;
            BG_PanelButtons_SetFocusButton(nullptr);
            Controls_SetDefaults(kfalse);
            // Runs after the defaults are set, so every control starts with both key slots at -1.
            for (int i = 0; i < g_bindingCount; i++)
                g_bindings[i].bind1 = g_bindings[i].bind2 = -1;
        });
    setTime(now);
}

void MenuPaintTest::TearDown()
{
    MenuHostTest::TearDown();
}

void MenuPaintTest::useVideo(int width, int height)
{
    setVideo(width, height);
    host.runGuarded([&] { MenuTest_FillDrawing(&dc); });
    // setVideo wipes and refills the whole context, so the recorder has to be put back after each
    // change of size.
    dc.setBinding = recordBinding;
}

void MenuPaintTest::loadMenus(const std::string& text)
{
    // The counter runs across all tests, so each load gets its own file name and several loads in
    // one test do not overwrite each other.
    static int serial = 0;
    std::string path = "ui/test" + std::to_string(serial++) + ".menu";
    // The outer braces are the file's own block; loadMenuFile stops at the closing one.
    writeGameFile(path, "{\n" + text + "\n}\n");
    ASSERT_TRUE(loadMenuFile(path));
}

menuDef_t* MenuPaintTest::menu(const char* name)
{
    menuDef_t* found = nullptr;
    host.runGuarded([&] { found = Menus_FindByName(name); });
    return found;
}

itemDef_t* MenuPaintTest::item(const char* menuName, const char* itemName)
{
    menuDef_t* m = menu(menuName);
    itemDef_t* found = nullptr;
    if (m)
        host.runGuarded([&] { found = Menu_FindItemByName(m, itemName); });
    return found;
}

void MenuPaintTest::openMenu(const char* name)
{
    host.runGuarded([&] { Menus_ActivateByName(name, ktrue); });
}

void MenuPaintTest::setTime(int ms)
{
    now = ms;
    dc.realTime = ms;
    host.setMilliseconds(ms);
}

void MenuPaintTest::moveTo(int x, int y)
{
    dc.cursorx = x;
    dc.cursory = y;
    host.runGuarded([&] { Display_MouseMove(nullptr, x, y); });
}

void MenuPaintTest::keyDown(int key)
{
    host.runGuarded([&] { Display_HandleKey(key, ktrue, dc.cursorx, dc.cursory); });
}

void MenuPaintTest::keyUp(int key)
{
    host.runGuarded([&] { Display_HandleKey(key, kfalse, dc.cursorx, dc.cursory); });
}

void MenuPaintTest::press(int key)
{
    keyDown(key);
    keyUp(key);
}

void MenuPaintTest::type(const std::string& text)
{
    // Going through unsigned char keeps bytes above 127 positive; a negative value would set all
    // the high bits and swamp the flag.
    for (unsigned char c : text)
        keyDown(c | K_CHAR_FLAG);
}

void MenuPaintTest::frame()
{
    // Both records are reset before painting, so afterwards they describe this frame alone.
    host.renderer().beginFrame();
    MenuTest_DrawnTexts().clear();
    host.runGuarded([&] { Menu_PaintAll(); });
}

std::string MenuPaintTest::cvar(const char* name)
{
    char buffer[1024] = "";
    host.runGuarded([&] { trap_Cvar_VariableStringBuffer(name, buffer, sizeof(buffer)); });
    return buffer;
}

void MenuPaintTest::setCvar(const char* name, const char* value)
{
    host.runGuarded([&] { trap_Cvar_Set(name, value); });
}

std::vector<std::string>& MenuPaintTest::bindingCalls()
{
    return g_bindingCalls;
}
