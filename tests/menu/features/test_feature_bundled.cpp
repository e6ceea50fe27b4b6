// The bundled menu files in the module: the menus the module opens or looks up by name are
// there and do what their word asks.
#include "feature_fixture.h"

#include <cstring>

namespace
{
class BundledMenuNames : public FeatureTest
{
  protected:
    void SetUp() override
    {
        FeatureTest::SetUp();
        host.setRoots(BUNDLED_DATA_DIR, home + "/game", home + "/write");
        host.cvars().set("g_gametype", "2", HOST_SET_COMMAND_LINE);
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
    void word(const char* text)
    {
        EXPECT_TRUE(host.runGuarded(
            [&]
            {
                const char* args = text;
                UI_RunMenuScript(&args);
            }))
            << text;
    }
    static bool open(const char* menu)
    {
        menuDef_t* m = Menus_FindByName(menu);
        return m && (m->window.flags & WINDOW_VISIBLE);
    }
    static bool shown(const char* menu, const char* item)
    {
        itemDef_t* i = Menu_FindItemByName(Menus_FindByName(menu), item);
        return i && (i->window.flags & WINDOW_VISIBLE);
    }
};

TEST_F(BundledMenuNames, EveryMenuTheModuleNamesIsBundled)
{
    for (const char* name : {"setup_menu2", "skirmish", "selectcampaign", "ingame_options",
                             "error_popmenu_diagnose", "serverinfo_popmenu", "km_limboChat",
                             "km_autoupdate_modal", "ingame_main", "team", "main", "popupError"})
        EXPECT_NE(Menus_FindByName(name), nullptr) << name;
}

TEST_F(BundledMenuNames, TheNamedMenusOpenAndShowTheirItems)
{
    // the host's update notice opens over what is open
    call(UI_SET_ACTIVE_MENU, UIMENU_KM_AUTOUPDATE);
    EXPECT_TRUE(open("km_autoupdate_modal"));
    EXPECT_TRUE(open("main"));

    // the keys in a game: paused, the menus closed but the keys
    word("Controls");
    EXPECT_TRUE(open("setup_menu2"));
    EXPECT_FALSE(open("main"));
    EXPECT_EQ(cvar("cl_paused"), "1");

    // the deployment panel's chat line takes the keys at once
    ASSERT_TRUE(host.runGuarded([] { KM_ActivateLimboChat(); }));
    EXPECT_TRUE(open("km_limboChat"));
    EXPECT_TRUE(g_editingField);
    itemDef_t* field = Menu_FindItemByName(Menus_FindByName("km_limboChat"), "window_limbo_chat");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->type, ITEM_TYPE_EDITFIELD);

    // SERVER INFO and the status list after a failed connection to another machine only
    setCvar("com_errorDiagnoseIP", "10.0.0.7:27960");
    word("check_ServerStatus");
    EXPECT_TRUE(shown("ingame_options", "ctr_serverinfo"));
    word("ServerStatus_diagnose");
    EXPECT_TRUE(shown("error_popmenu_diagnose", "serverinfo"));
    setCvar("com_errorDiagnoseIP", "localhost");
    word("check_ServerStatus");
    EXPECT_FALSE(shown("ingame_options", "ctr_serverinfo"));
    word("ServerStatus_diagnose");
    EXPECT_FALSE(shown("error_popmenu_diagnose", "serverinfo"));

    // the single-player pages' lists are found and selected
    word("updateSPMenu");
    EXPECT_EQ(cvar("ui_mapIndex"), "0");
}
} // namespace
