/*
 * Runs the real menu module inside a host, in a temporary folder, on a generated menu that has one
 * server list and one button per script. SetUp prepares the host, its servers and the module's
 * entry; start then writes the menu files and initialises the module, so it has to come before
 * frames and clicks. Input and drawing go through call, which turns a module error into a test
 * failure. Results are read back from the module's global uiInfo and from the host's console text.
 */
#include "feature_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ui_keycodes.h"

namespace
{
void quietOutput(void*, const std::string&) {}

// A 48 wide button plus a gap of 2 makes a step of 50, so 17 buttons take 850 of the menu's 853
// units.
const int kButtonWidth = 48;
const int kButtonsPerRow = 17;

// start places the buttons with this and click aims with it, so the two always agree. Index 18
// gives column 1 of the second row: x 50, y 430. The first row's 410 keeps clear of the server
// list, which ends at 400.
void buttonRect(int index, int* x, int* y)
{
    *x = (index % kButtonsPerRow) * (kButtonWidth + 2);
    *y = 410 + (index / kButtonsPerRow) * 20;
}
} // namespace

std::string FeatureServerInfo(const std::string& hostname, const std::string& extra)
{
    return "\\hostname\\" + hostname +
           "\\game\\vkr2\\mapname\\obj_a\\clients\\3\\sv_maxclients\\16" +
           "\\needpass\\0\\friendlyFire\\1\\weaprestrict\\100\\gametype\\4" + extra;
}

// Servers 0 to 39 differ only in name, address and ping; 40 to 49 each change one further
// property, so a filter test can tell by name which one was kept or dropped.
std::vector<HostLanServer> FeatureServers()
{
    std::vector<HostLanServer> list;
    for (int i = 0; i < 50; i++)
    {
        HostLanServer s;
        char name[16];
        std::snprintf(name, sizeof(name), "srv%02d", i);
        char address[32];
        std::snprintf(address, sizeof(address), "10.0.0.%d:27960", i + 1);
        s.address = address;
        s.ping = 20 + i;
        std::string extra;
        switch (i)
        {
        case 40:
            extra = "\\game\\VKR2";
            break;
        case 41:
            extra = "\\game\\etmain";
            break;
        case 42:
            extra = "\\mapname\\OBJ_Upper";
            break;
        case 43:
            extra = "\\mapname\\kv_depot";
            break;
        case 44:
            extra = "\\clients\\0";
            break;
        case 45:
            extra = "\\clients\\16";
            break;
        case 46:
            extra = "\\needpass\\1";
            break;
        case 47:
            extra = "\\weaprestrict\\80";
            break;
        case 48:
            s.ping = 0;
            break;
        case 49:
            extra = "\\gametype\\5";
            break;
        default:
            break;
        }
        // a later key of the same name wins in the host's reading: put overrides first
        s.info = FeatureServerInfo(name, "");
        // Swaps the whole key and value in place, so the key still occurs once. For "\clients\0"
        // the key is "clients", and the text from "\clients\" up to the next backslash is
        // replaced. With gametype, the last key, no backslash follows and nothing is put back
        // after it.
        if (!extra.empty())
        {
            std::string key = extra.substr(1, extra.find('\\', 1) - 1);
            size_t at = s.info.find("\\" + key + "\\");
            size_t end = s.info.find('\\', at + key.size() + 2);
            s.info =
                s.info.substr(0, at) + extra + (end == std::string::npos ? "" : s.info.substr(end));
        }
        s.info += "\\addr\\" + s.address + "\\ping\\" + std::to_string(s.ping);
        list.push_back(s);
    }
    return list;
}

void FeatureTest::SetUp()
{
    char pattern[] = "/tmp/menufeat_test_XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    home = dir;
    host.setOutput(quietOutput, nullptr);
    host.setRoots(MODULE_DATA_DIR, home + "/game", home + "/write");
    host.setVideoSize(640, 480);
    // The 7 matches the menus_gt7.txt that start writes.
    host.cvars().set("g_gametype", "7", HOST_SET_COMMAND_LINE);
    host.cvars().set("fs_homepath", home + "/keys", HOST_SET_COMMAND_LINE);
    host.lan().setServers(UI_SOURCE_GLOBAL, FeatureServers());
    // The module reaches the host through this pointer, so it is set before the first vmMain.
    dllEntry((uiSyscall_t)HostMenu::systemCall);
}

void FeatureTest::TearDown()
{
    host.files().closeAll();
    if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
        ADD_FAILURE() << "could not remove " << home;
}

void FeatureTest::start(const std::vector<std::string>& words)
{
    words_ = words;
    std::string menu =
        "assetGlobalDef\n{\n font 0 \"fixture\" 16\n cursor \"ui/assets/3_cursor3\"\n}\n"
        "menuDef\n{\n name \"main_opener\"\n rect 0 0 853 480\n fullscreen 1\n"
        " visible 0\n";
    menu += " itemDef\n {\n name \"servers\"\n type 6\n rect 0 0 700 400\n feeder 2\n"
            " elementheight 8\n elementwidth 700\n"
            " columns 7 0 100 20 100 100 20 200 40 10 240 40 10 300 40 10 340 100 0 440 16 0\n"
            " visible 1\n }\n";
    for (size_t i = 0; i < words.size(); i++)
    {
        int x, y;
        buttonRect((int)i, &x, &y);
        // A conditionalscript is a menu command of its own and goes in as written; other words are
        // arguments of uiScript.
        bool framework = words[i].rfind("conditionalscript ", 0) == 0;
        menu += " itemDef\n {\n name \"b" + std::to_string(i) + "\"\n type 1\n rect " +
                std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(kButtonWidth) +
                " 16\n text \"w\"\n visible 1\n action { " + (framework ? "" : "uiScript ") +
                words[i] + " }\n }\n";
    }
    menu += "}\n";
    writeGameFile("ui/features.menu", menu);
    writeGameFile("ui/menus_gt7.txt", "loadmenu { \"ui/features.menu\" }\n");
    // The menu files must exist by now, as UI_INIT loads them. uiInfo is a global that outlives a
    // test, so it is cleared first.
    ASSERT_TRUE(host.runGuarded(
        []
        {
            std::memset(&uiInfo, 0, sizeof(uiInfo));
            String_Init();
            vmMain(UI_INIT, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            vmMain(UI_SET_ACTIVE_MENU, UIMENU_MAIN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        }))
        << host.lastError();
    frame(100);
}

// After a module error the result stays 0 and the test goes on with the failure recorded.
intptr_t FeatureTest::call(int command, intptr_t a0, intptr_t a1)
{
    intptr_t result = 0;
    EXPECT_TRUE(
        host.runGuarded([&] { result = vmMain(command, a0, a1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }))
        << host.lastError();
    return result;
}

void FeatureTest::frame(int realTime)
{
    host.renderer().beginFrame();
    call(UI_REFRESH, realTime);
}

void FeatureTest::reopen()
{
    call(UI_SET_ACTIVE_MENU, UIMENU_MAIN);
    frame(500);
}

void FeatureTest::loadMaps()
{
    ASSERT_TRUE(host.runGuarded(
        []
        {
            UI_LoadArenas();
            UI_LoadCampaigns();
        }))
        << host.lastError();
}

// Mouse events carry movement, not a position: the huge negative move pins the cursor at the top
// left corner, and x, y from there is then absolute.
void FeatureTest::clickAt(int x, int y)
{
    call(UI_MOUSE_EVENT, -100000, -100000);
    call(UI_MOUSE_EVENT, x, y);
    call(UI_KEY_EVENT, K_MOUSE1, 1);
    call(UI_KEY_EVENT, K_MOUSE1, 0);
}

// The word must equal one given to start; of duplicates the first is clicked. The aim is the
// button's middle, 24 across and 8 down.
void FeatureTest::click(const std::string& word)
{
    for (size_t i = 0; i < words_.size(); i++)
    {
        if (words_[i] == word)
        {
            int x, y;
            buttonRect((int)i, &x, &y);
            clickAt(x + kButtonWidth / 2, y + 8);
            return;
        }
    }
    ADD_FAILURE() << "no button for " << word;
}

void FeatureTest::writeGameFile(const std::string& path, const std::string& text)
{
    std::string full = home + "/game/" + path;
    std::string folder = full.substr(0, full.rfind('/'));
    if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0)
        ADD_FAILURE() << "could not make " << folder;
    std::ofstream out(full, std::ios::binary);
    out << text;
}

// Names come in display order. displayServers holds indexes into the host's list for the current
// source, and one out of range, or an info without a hostname, gives "?". The 10 is the length of
// "\hostname\".
std::vector<std::string> FeatureTest::displayNames()
{
    std::vector<std::string> names;
    const std::vector<HostLanServer>& list = host.lan().servers(UI_NetSource());
    for (int i = 0; i < uiInfo.serverStatus.numDisplayServers; i++)
    {
        int n = uiInfo.serverStatus.displayServers[i];
        std::string info = n >= 0 && n < (int)list.size() ? list[(size_t)n].info : "";
        size_t at = info.find("\\hostname\\");
        names.push_back(at == std::string::npos
                            ? "?"
                            : info.substr(at + 10, info.find('\\', at + 10) - at - 10));
    }
    return names;
}

int FeatureTest::countOf(const std::string& text) const
{
    int count = 0;
    const std::string& console = host.consoleText();
    // Stepping by one character counts overlapping matches too: "aa" is found twice in "aaa".
    for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + 1))
        count++;
    return count;
}
