// Console commands of the real menu module: the video mode word, the campaign words and
// the words that are answered without effect.
#include <climits>

#include "module_fixture.h"

namespace
{
// Puts the module through UI_INIT before each test, so console() always talks to a started menu.
// In the answers checked below, 1 means the module took the word and 0 leaves it to the host.
class ModuleCommandTest : public ModuleHostTest
{
  protected:
    void SetUp() override
    {
        ModuleHostTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no word is sent to a module
        // that failed to start.
        ASSERT_TRUE(init()) << host.lastError();
    }
};

const char* const kUsage = "Usage: vkr_mode <3..22> (VK resolution, then vid_restart)\n";

TEST_F(ModuleCommandTest, VideoModeThirteenIsACustomWideMode)
{
    host.cvars().set("r_mode", "4", HOST_SET_CONSOLE);
    // The word is sent in capitals here and in small letters below; both must match.
    EXPECT_EQ(console({"VKR_MODE", "13"}), 1);
    EXPECT_EQ(cvar("r_mode"), "-1");
    EXPECT_EQ(cvar("r_customwidth"), "1280");
    EXPECT_EQ(cvar("r_customheight"), "720");
    EXPECT_EQ(cvar("cg_aspectMode"), "0");
    ASSERT_FALSE(host.commands().empty());
    // EXEC_INSERT puts the restart ahead of text already waiting, hence the check that the buffer
    // begins with it.
    EXPECT_EQ(host.commands().back().when, EXEC_INSERT);
    EXPECT_EQ(host.commandBuffer().rfind("vid_restart\n", 0), 0u);
    EXPECT_EQ(countOf(kUsage), 0);
}

TEST_F(ModuleCommandTest, BadVideoModeArgumentsPrintTheUsage)
{
    // 2 and 23 lie one step outside the range. The blank, tab and plus rows hold a valid 13, so
    // they prove that only bare digits pass.
    const std::vector<std::vector<std::string>> calls = {
        {"vkr_mode"},
        {"vkr_mode", "2"},
        {"vkr_mode", "23"},
        {"vkr_mode", "12x"},
        {"vkr_mode", ""},
        {"vkr_mode", "-5"},
        {"vkr_mode", "13", "1"},
        {"vkr_mode", "99999999999999999999"},
        {"vkr_mode", " 13"},
        {"vkr_mode", "\t13"},
        {"vkr_mode", "+13"},
    };
    host.cvars().set("r_mode", "4", HOST_SET_CONSOLE);
    for (const auto& words : calls)
    {
        SCOPED_TRACE(words.size() > 1 ? words[1] : "(none)");
        EXPECT_EQ(console(words), 1);
    }
    EXPECT_EQ(countOf(kUsage), (int)calls.size());
    EXPECT_EQ(cvar("r_mode"), "4");
    EXPECT_TRUE(host.commandBuffer().empty());
}

TEST_F(ModuleCommandTest, CommandsAcrossTheHostClockWrapAdvanceTheClockAsAFrameDoes)
{
    host.cvars().set("r_mode", "4", HOST_SET_CONSOLE);
    // The second time is 8 ms after the first on a wrapping 32-bit clock: 3 steps reach INT_MIN, 5
    // more reach INT_MIN + 5. A plain signed subtraction would overflow.
    EXPECT_EQ(console({"vkr_mode", "13"}, INT_MAX - 2), 1);
    EXPECT_EQ(console({"vkr_mode", "14"}, INT_MIN + 5), 1);
    EXPECT_EQ(cvar("r_mode"), "-1");
}

TEST_F(ModuleCommandTest, ListCampaignsNamesTheObjectiveCampaignsInOrder)
{
    EXPECT_EQ(console({"listcampaigns"}), 1);
    EXPECT_NE(host.consoleText().find("2 campaigns found:\n coast\n inland\n"), std::string::npos)
        << host.consoleText();
}

TEST_F(ModuleCommandTest, CampaignWordsAreTheHostsWhileConnected)
{
    // The uninitialised state is listed too: the campaign words are declined there just as during
    // a connection.
    for (int state : {CA_UNINITIALIZED, CA_CONNECTING, CA_ACTIVE})
    {
        host.setConnState(state);
        EXPECT_EQ(console({"listcampaigns"}), 0) << state;
        EXPECT_EQ(console({"campaign", "coast"}), 0) << state;
    }
    EXPECT_TRUE(host.commandBuffer().empty());
}

TEST_F(ModuleCommandTest, CampaignStartsItsFirstMap)
{
    EXPECT_EQ(console({"campaign", "COAST"}), 1);
    // The cvar gets the campaign's own spelling, not the capitals that were typed.
    EXPECT_EQ(cvar("g_currentCampaign"), "coast");
    EXPECT_EQ(cvar("g_currentCampaignMap"), "0");
    EXPECT_EQ(cvar("g_gametype"), "4");
    EXPECT_EQ(host.commandBuffer(), "map kv_depot\n");
}

TEST_F(ModuleCommandTest, UnknownCampaignIsReportedWithoutControlCharacters)
{
    // The hex escape ends before the w, which is no hex digit, so the name holds a single byte of
    // value 1.
    EXPECT_EQ(console({"campaign", "no\x01where"}), 1);
    EXPECT_EQ(countOf("Can't find campaign 'nowhere'\n"), 1);
    EXPECT_TRUE(host.commandBuffer().empty());
}

TEST_F(ModuleCommandTest, WordsAnsweredWithoutEffectAndWordsLeftToTheHost)
{
    EXPECT_EQ(console({"postgame"}), 1);
    EXPECT_EQ(console({"ui_teamOrders"}), 1);
    EXPECT_EQ(console({"ui_report"}), 1);
    EXPECT_EQ(console({"ui_cache"}), 1);
    EXPECT_EQ(console({"map", "kv_depot"}), 0);
    // the post-game set-up runs, but the word stays the host's
    EXPECT_EQ(console({"ui_test"}), 0);
    EXPECT_EQ(cvar("sv_killserver"), "1");
    EXPECT_EQ(host.callModule(UI_GET_ACTIVE_MENU), UIMENU_POSTGAME);
}

TEST_F(ModuleCommandTest, ReloadKeepsTheFocusedMenuOpen)
{
    host.callModule(UI_SET_ACTIVE_MENU, UIMENU_MAIN);
    EXPECT_EQ(console({"ui_load"}), 1);
    frame(200);
    // the opener is active again after the reload and paints the whole screen
    bool full = false;
    // The limits sit 0.1 below 1920 x 1080 to allow for float rounding.
    for (const auto& r : picturesOf("white"))
        full = full || (r[2] > 1919.9f && r[3] > 1079.9f);
    EXPECT_TRUE(full);
}
} // namespace
