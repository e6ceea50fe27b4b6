// The client's own display context as start-up fills it: every slot a menu may reach, the screen
// it maps to, the modern cursor and readable text through it, and the score lists as feeders.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "cg_display.h"
#include "cg_draw2d.h"
#include "display_context_probe.h"
#include "hud_host.h"

// Fills the client's display context with CG_InitDisplayContext and reads it back through probe
// functions. Tests that depend on the screen size set it before the fill. Two tests also switch
// the modern interface on through a file in a temporary folder, which the fixture deletes at
// tear-down. The feeder tests append rows to the shared cgScores and cgs.clientinfo, so their
// counts and indices rest on a list that starts empty.
void VKR_ModernUIReset(void);

namespace hudtest
{
namespace
{

class DisplayContextTest : public HudTest
{
  protected:
    // dir is filled by modernOn alone, so tests that never call it skip the clean-up. ADD_FAILURE
    // does not return, so HudTest::TearDown still runs when the folder cannot be removed.
    void TearDown() override
    {
        if (!dir.empty())
        {
            VKR_ModernUIReset();
            if (std::system(("rm -rf " + dir).c_str()) != 0)
                ADD_FAILURE() << "temporary folder left behind";
        }
        HudTest::TearDown();
    }
    // The file and the roots must be in place before the reset, and the last check proves the
    // setting took hold. An ASSERT that fails here leaves this helper, not the calling test, which
    // runs on with the failure recorded.
    void modernOn()
    {
        dir = "/tmp/kvr_client_dc_" + std::to_string(getpid());
        ASSERT_EQ(std::system(("mkdir -p " + dir + "/vkr2_ui").c_str()), 0);
        // The stream is a temporary, flushed and closed at the end of this statement, before the
        // setting is read.
        std::ofstream(dir + "/vkr2_ui/runtime.cfg") << "VKR2_MODERN_UI 1\n";
        host.setRoots("", dir, dir);
        VKR_ModernUIReset();
        ASSERT_TRUE(VKR_ModernUIEnabled());
    }
    std::string dir;
};

TEST_F(DisplayContextTest, OnlyTheTenSlotsWithoutMenuFilesStayEmpty)
{
    CG_InitDisplayContext();
    std::vector<std::string> expected = {"multiLineTextWidth", "multiLineTextHeight",
                                         "fileText",           "feederSelectionClick",
                                         "feederAddItem",      "checkAutoUpdate",
                                         "getAutoUpdate",      "keyIsDown",
                                         "executeText",        "Pause"};
    // Vectors compare by position, so the names must stand in the order the probe reports them.
    EXPECT_EQ(DisplayContextEmptySlots(), expected);
}

// a mouse move hands the context the cursor; its real time stays the frame's server time
TEST_F(DisplayContextTest, TheCursorMovesWithoutChangingTheRealTime)
{
    CG_InitDisplayContext();
    CG_DisplayContextSetRealTime(9968);
    // 30 differs from 9968, so a cursor move that took its real time from g_hostMsec would fail
    // the last check.
    g_hostMsec = 30;
    CG_DisplayContextSetCursor(10, 20);
    EXPECT_EQ(DisplayContextCursor().x, 10);
    EXPECT_EQ(DisplayContextCursor().y, 20);
    EXPECT_EQ(DisplayContextRealTime(), 9968);
}

TEST_F(DisplayContextTest, TheScreenSizeAndScalesAreTheClients)
{
    // 1920 x 1080 gives 1920 / 640 = 3 and 1080 / 480 = 2.25, the one case that would show the two
    // scales swapped.
    struct Case
    {
        int width, height;
        float xscale, yscale;
    } cases[] = {{640, 480, 1.0f, 1.0f}, {1280, 960, 2.0f, 2.0f}, {1920, 1080, 3.0f, 2.25f}};
    for (const Case& c : cases)
    {
        setScreen(c.width, c.height);
        CG_InitDisplayContext();
        DisplayContextScreen screen = DisplayContextScreenOf();
        EXPECT_EQ(screen.vidWidth, c.width);
        EXPECT_EQ(screen.vidHeight, c.height);
        EXPECT_FLOAT_EQ(screen.xscale, c.xscale) << c.width;
        EXPECT_FLOAT_EQ(screen.yscale, c.yscale) << c.width;
    }
}

TEST_F(DisplayContextTest, StretchedPicturesAreInScreenPixels)
{
    setScreen(1280, 960);
    CG_InitDisplayContext();
    clearDrawing();
    // At a scale of 2, virtual units would come out as 20, 40, 60 and 80; unchanged numbers show
    // that no scaling took place.
    DisplayContextStretchPic(10, 20, 30, 40, cgs.media.whiteShader);
    std::vector<HostRenderCall> calls = drawing();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FLOAT_EQ(calls[0].v[0], 10);
    EXPECT_FLOAT_EQ(calls[0].v[1], 20);
    EXPECT_FLOAT_EQ(calls[0].v[2], 30);
    EXPECT_FLOAT_EQ(calls[0].v[3], 40);
}

TEST_F(DisplayContextTest, TheModernCursorIsDrawnOnTheFittedCanvas)
{
    setScreen(1280, 960);
    CG_InitDisplayContext();
    modernOn();
    clearDrawing();
    // the wide canvas fits at 1.5 pixels a unit, 120 pixels from the top; the cursor is 20 units
    VKR_ModernCursor(1280.0f / 3.0f, 240, cgs.media.whiteShader, kfalse);
    std::vector<HostRenderCall> pics;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC)
            pics.push_back(c);
    ASSERT_EQ(pics.size(), 1u);
    // x is 426.67 x 1.5 = 640 and y is 240 x 1.5 + 120 = 480; the size is 20 x 1.5 = 30.
    EXPECT_NEAR(pics[0].v[0], 640, 0.01);
    EXPECT_NEAR(pics[0].v[1], 480, 0.01);
    EXPECT_NEAR(pics[0].v[2], 30, 0.01);
    EXPECT_NEAR(pics[0].v[3], 30, 0.01);
}

// 0.05 is raised to 8 / 7.5, about 1.067, while 2.0 already gives capitals of 15 pixels.
TEST_F(DisplayContextTest, ModernTextIsEnlargedToEightPixelCapitals)
{
    setScreen(640, 480);
    CG_InitDisplayContext();
    modernOn();
    // capitals 20 glyph units tall at glyph scale 0.5 on a canvas fitted at 0.75 pixels a unit
    EXPECT_NEAR(DisplayContextReadableScale(0.05f, 21, 0.5f), 8.0 / (20 * 0.5 * 0.75), 1e-5);
    // a scale already readable stays
    EXPECT_FLOAT_EQ(DisplayContextReadableScale(2.0f, 21, 0.5f), 2.0f);
}

TEST_F(DisplayContextTest, TheScoreListsServeAsFeeders)
{
    CG_InitDisplayContext();
    const struct
    {
        int client, team, score, ping;
        const char* name;
    } rows[] = {{4, TEAM_ALLIES, 7, 50, "Blue"},
                {2, TEAM_AXIS, 12, -1, "Red"},
                {9, TEAM_AXIS, 3, 80, "Rouge"}};
    for (const auto& r : rows)
    {
        vkr_score_t& s = cgScores.scores[cgScores.numScores++];
        s.client = r.client;
        s.team = r.team;
        s.score = r.score;
        s.ping = r.ping;
        s.time = 5;
        cgs.clientinfo[r.client].infoValid = ktrue;
        K_strncpyz(cgs.clientinfo[r.client].name, r.name, sizeof(cgs.clientinfo[0].name));
    }
    // Feeder 5 counts the two TEAM_AXIS rows, 6 the one TEAM_ALLIES row and 11 the whole list.
    EXPECT_EQ(CG_FeederCount(5), 2);
    EXPECT_EQ(CG_FeederCount(6), 1);
    EXPECT_EQ(CG_FeederCount(11), 3);
    EXPECT_EQ(CG_FeederCount(7), 0);
    qhandle_t handle = 0;
    EXPECT_STREQ(CG_FeederItemText(5, 1, 3, &handle, nullptr), "Rouge");
    EXPECT_EQ(handle, -1);
    // A ping of -1 reads as connecting; the ping 50 and the time 5 are padded to four characters,
    // the score 7 is not.
    EXPECT_STREQ(CG_FeederItemText(5, 0, 6, &handle, nullptr), "connecting");
    EXPECT_STREQ(CG_FeederItemText(6, 0, 6, &handle, nullptr), "  50");
    EXPECT_STREQ(CG_FeederItemText(6, 0, 4, &handle, nullptr), "7");
    EXPECT_STREQ(CG_FeederItemText(6, 0, 5, &handle, nullptr), "   5");
    // a feeder of no side reads the row itself
    EXPECT_STREQ(CG_FeederItemText(11, 2, 3, &handle, nullptr), "Rouge");
    EXPECT_STREQ(CG_FeederItemText(11, 7, 3, &handle, nullptr), "");
    // The row within a side is turned back into an index of the full list: row 1 of feeder 5 is
    // the second TEAM_AXIS row, entry 2.
    CG_FeederSelection(5, 1);
    EXPECT_EQ(cgScores.selectedScore, 2);
    EXPECT_EQ(CG_GetValue(3, 0), -1.0f);
    EXPECT_FALSE(CG_OwnerDrawVisible(1));
}

// A TEAM_FREE player belongs to neither side, so counting rows by side would never reach him; row
// 1 must still be entry 1.
TEST_F(DisplayContextTest, AFeederOfNoSideReadsTheRowItselfWhateverItsTeam)
{
    CG_InitDisplayContext();
    const struct
    {
        int client, team;
        const char* name;
    } rows[] = {{4, TEAM_ALLIES, "Blue"}, {6, TEAM_FREE, "Free"}};
    for (const auto& r : rows)
    {
        vkr_score_t& s = cgScores.scores[cgScores.numScores++];
        s.client = r.client;
        s.team = r.team;
        cgs.clientinfo[r.client].infoValid = ktrue;
        K_strncpyz(cgs.clientinfo[r.client].name, r.name, sizeof(cgs.clientinfo[0].name));
    }
    qhandle_t handle = 0;
    EXPECT_STREQ(CG_FeederItemText(11, 0, 3, &handle, nullptr), "Blue");
    EXPECT_STREQ(CG_FeederItemText(11, 1, 3, &handle, nullptr), "Free");
    // the scoreboard's selection counts the second side's scores
    CG_FeederSelection(11, 0);
    EXPECT_EQ(cgScores.selectedScore, 0);
}

} // namespace
} // namespace hudtest
