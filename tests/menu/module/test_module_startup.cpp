// The real menu module's entry points and start-up against the fixture game folder: the
// version, the order of the start-up calls, the cvar table, menu lists and game types,
// and the client identity.
#include "module_fixture.h"

#include <algorithm>

#include "display_slots.h"

namespace
{
class ModuleStartupTest : public ModuleHostTest
{
  protected:
    // position of the first logged call with this number at or after `from`, or -1
    int firstCall(int number, int from = 0) const
    {
        const auto& log = host.callLog();
        for (int i = from; i < (int)log.size(); i++)
            if (log[i].number == number)
                return i;
        return -1;
    }
    // a key file of 28 bytes whose bytes 10..27 are the key text (zero padded)
    void writeKey(const std::string& folder, const std::string& keyText)
    {
        std::string bytes = "0123456789" + keyText;
        bytes.resize(28, '\0');
        ModuleTest_WriteFile(folder + "/ndmain/ndkey", bytes);
    }
};

TEST_F(ModuleStartupTest, VersionIsFourAndUnknownCommandsAnswerMinusOne)
{
    EXPECT_EQ(host.callModule(UI_GETAPIVERSION), 4);
    EXPECT_EQ(host.callModule(11), -1);
    EXPECT_EQ(host.callModule(14), -1);
    EXPECT_EQ(host.callModule(-1), -1);
    EXPECT_TRUE(host.faults().empty());
}

TEST_F(ModuleStartupTest, StartUpMakesItsHostCallsInOrder)
{
    ASSERT_TRUE(init()) << host.lastError();
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    // game type read, cvars, defines cleared, menu list chosen, video read, pictures,
    // menu lists read, cached servers, console commands last
    const int order[] = {
        UI_CVAR_VARIABLEVALUE, UI_CVAR_REGISTER,         UI_PC_REMOVE_ALL_GLOBAL_DEFINES,
        UI_CVAR_SET,           UI_GETGLCONFIG,           UI_R_REGISTERSHADERNOMIP,
        UI_FS_FOPENFILE,       UI_PC_ADD_GLOBAL_DEFINE,  UI_PC_LOAD_SOURCE,
        UI_R_REGISTERFONT,     UI_LAN_LOADCACHEDSERVERS, UI_ADDCOMMAND};
    int at = 0;
    for (int number : order)
    {
        int found = firstCall(number, at);
        ASSERT_GE(found, 0) << "call " << number << " missing after position " << at;
        at = found;
    }
    EXPECT_EQ(host.callCount(UI_ADDCOMMAND), 2);
    EXPECT_EQ(host.callLog().back().number, UI_ADDCOMMAND);
    EXPECT_EQ(cvar("ui_menuFiles"), "ui/menus_gt5.txt");
    // the menus of both loadmenu blocks are known by name
    EXPECT_EQ(host.callModule(UI_SET_ACTIVE_MENU, UIMENU_MAIN), 0);
    EXPECT_EQ(host.callModule(UI_GET_ACTIVE_MENU), UIMENU_MAIN);
    EXPECT_EQ(host.pictureHandle("ui/assets/3_cursor3") != 0, true);
    EXPECT_NE(host.soundHandle("sound/menu/enter.wav"), 0);
}

TEST_F(ModuleStartupTest, CvarsAreRegisteredWithTheirDefaultsAndFlags)
{
    ASSERT_TRUE(init()) << host.lastError();
    struct Row
    {
        const char* name;
        const char* value;
        int flags;
    };
    const Row rows[] = {
        {"cg_wideScreen", "1", 0x1},
        {"ui_menuMaxHeight", "1080", 0x1},
        {"g_arenasFile", "", 0x50},
        {"g_spSkill", "2", 0x21},
        {"ui_browserSortKey", "4", 0x1},
        {"ui_team", "Axis", 0x0},
        {"g_gameType", "5", 0x24},
        {"cg_crosshairColor", "White", 0x1},
        {"server_motd0", " ^NDunmoor ^7MOTD ", 0x1},
        {"cl_bypassMouseInput", "0", 0x100},
        {"g_currentCampaign", "", 0x840},
        {"g_currentCampaignMap", "0", 0x840},
        {"ui_autoredirect", "0", 0x1},
        // the hosting password never goes out as user info nor into the config file
        {"g_password", "none", 0x0},
        // "none" disables it; a password set is kept in the config file
        {"refereePassword", "none", 0x1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const HostCvar* var = host.cvars().find(row.name);
        ASSERT_NE(var, nullptr);
        EXPECT_EQ(var->resetString, row.value);
        EXPECT_EQ(var->flags, row.flags);
    }
    // first run: the sound levels, and the run marker under either letter case
    EXPECT_EQ(cvar("ui_fenwoldFirstRun"), "1");
    EXPECT_EQ(cvar("s_volume"), "0.8");
    EXPECT_EQ(cvar("s_musicvolume"), "0.5");
    EXPECT_EQ(cvar("ui_blackout"), "0");
    EXPECT_EQ(cvar("ui_mousePitch"), "0");
}

TEST_F(ModuleStartupTest, TwentyGameTypesKeepSixteenWithFourWarnings)
{
    ASSERT_TRUE(init()) << host.lastError();
    EXPECT_EQ(countOf("Too many game types, last one replace!\n"), 4);
}

TEST_F(ModuleStartupTest, MissingMenuListsEndTheStartUpWithAHostError)
{
    host.cvars().set("g_gametype", "7", HOST_SET_COMMAND_LINE);
    EXPECT_FALSE(init());
    EXPECT_EQ(cvar("ui_menuFiles"), "ui/menus_gt7.txt");
    EXPECT_EQ(countOf("menu file not found: ui/menus_gt7.txt, using default"), 1);
    EXPECT_NE(host.lastError().find("ui/menus.txt"), std::string::npos);
}

TEST_F(ModuleStartupTest, IdentityComesFromTheKeyFileChain)
{
    writeKey(home + "/keys", "secret-key-18bytes");
    ASSERT_TRUE(init()) << host.lastError();
    EXPECT_EQ(cvar("cl_guid"), ModuleTest_ReferenceGuid("secret-key-18bytes"));
    EXPECT_EQ(host.cvars().find("cl_guid")->flags, 2);
    EXPECT_EQ(countOf("Velkor: cl_guid initialized from ndkey (Corwen compatible).\n"), 1);
}

TEST_F(ModuleStartupTest, IdentityKeyTable)
{
    struct Case
    {
        const char* name;
        std::string homeKey; // "" for no file
        std::string baseKey;
        std::string present;
        std::string expected; // "" for unchanged
        const char* message;
    };
    const Case cases[] = {
        {"lower-case valid kept", "abc", "", "0123456789abcdef0123456789abcdef",
         "0123456789abcdef0123456789abcdef", nullptr},
        {"all zeros counts as absent", "abc", "", std::string(32, '0'),
         ModuleTest_ReferenceGuid("abc"), "initialized from ndkey"},
        {"wrong length replaced", "abc", "", "ABC", ModuleTest_ReferenceGuid("abc"), nullptr},
        {"home wins over base", "home", "base", "", ModuleTest_ReferenceGuid("home"), nullptr},
        {"base when home has none", "", "base", "", ModuleTest_ReferenceGuid("base"), nullptr},
        {"empty key text", std::string(1, '\0'), "", "", ModuleTest_ReferenceGuid(""), nullptr},
        {"no key file", "", "", "XYZ", "XYZ", "no ndmain/ndkey found"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostMenu fresh;
        std::string dir = ModuleTest_TempDir();
        fresh.setRoots(MODULE_DATA_DIR, dir + "/game", dir + "/write");
        fresh.cvars().set("fs_homepath", dir + "/home", HOST_SET_COMMAND_LINE);
        fresh.cvars().set("fs_basepath", dir + "/base", HOST_SET_COMMAND_LINE);
        if (!c.present.empty())
            fresh.cvars().set("cl_guid", c.present, HOST_SET_COMMAND_LINE);
        if (!c.homeKey.empty())
            writeKey(dir + "/home", c.homeKey);
        if (!c.baseKey.empty())
            writeKey(dir + "/base", c.baseKey);
        ASSERT_TRUE(fresh.loadModule(UI_FILE));
        fresh.callModule(UI_INIT);
        EXPECT_EQ(fresh.cvars().string("cl_guid"), c.expected);
        if (c.message)
        {
            EXPECT_NE(fresh.consoleText().find(c.message), std::string::npos);
        }
        EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
    }
}

TEST_F(ModuleStartupTest, ShortKeyFileMakesNoIdentity)
{
    ModuleTest_WriteFile(home + "/keys/ndmain/ndkey", "0123456789short");
    ASSERT_TRUE(init()) << host.lastError();
    EXPECT_EQ(cvar("cl_guid"), "");
    EXPECT_EQ(countOf("Velkor: ndmain/ndkey is too short; no GUID generated.\n"), 1);
}
// the module's compiled copy started as the host starts it: every slot of the display
// context and of the conditional scripts' services filled; the HUD viewport hooks are the
// client's alone
TEST_F(ModuleCopyTest, StartUpFillsEveryDisplaySlotAndService)
{
    host.cvars().set("fs_homepath", home + "/keys", HOST_SET_COMMAND_LINE);
    run([] { vmMain(UI_INIT, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); });
    EXPECT_EQ(DisplaySlotsLeftEmpty(uiInfo.uiDC), std::vector<std::string>());
    EXPECT_EQ(ServiceSlotsLeftEmpty(*UI_FrameworkModuleServices()), std::vector<std::string>());
    const std::vector<std::string> clientHooks = {"menuViewportActive", "hudViewportAdjust"};
    EXPECT_EQ(ServiceSlotsLeftEmpty(*VKR_ClientViewportServices()), clientHooks);
}
} // namespace
