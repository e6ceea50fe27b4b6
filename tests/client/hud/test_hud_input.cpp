// Input modes: mode switches with their set-up and tear-down, the key catcher, the cursor
// and key routing.
#include "display_context_probe.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

// Each test starts from a normal player snapshot, sends requests, mouse moves or key events to the
// module, then reads back the mode, the catcher bits, the panel flags and what the host recorded.
// Modes persist between calls, so a test that needs a known starting mode enters it first.
class HudInputTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot(PM_NORMAL);
    }
    // puts the module in a mode the way its own panels would
    void enter(int mode)
    {
        // The request is not forced, so this helper only reaches modes that the current mode gives
        // way to.
        CG_EventHandling(mode, kfalse);
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_EQ(cgInput.eventHandling, mode);
    }
    // Counts exact matches over the whole recorded command list, so later checks in a test compare
    // running totals, not new commands.
    int commandCount(const std::string& text) const
    {
        int n = 0;
        for (const std::string& c : host.clientCommands())
            n += c == text;
        return n;
    }
};

TEST_F(HudInputTest, ModeRequestsEndInTheirModeWithTheCatcher)
{
    struct
    {
        // A from of 0 means the request is made straight from the reset state.
        int from, request;
        bool forced;
        int mode;
        // Leaving is not symmetrical: mode 2 ignores a request for 0 even when forced and goes
        // only on a forced -2, while mode 3 lands in mode 1 whether 0 or 5 is asked for.
        bool catcher;
    } cases[] = {
        {0, 1, false, 1, true},  {1, 0, false, 0, false}, {0, 5, false, 5, true},
        {5, 0, true, 0, false},  {0, 6, false, 6, true},  {6, 0, false, 0, false},
        {0, 2, false, 2, true},  {2, 0, false, 2, true},  {2, 0, true, 2, true},
        {2, -2, true, 0, false}, {0, 3, false, 3, true},  {3, 0, false, 1, true},
        {3, 0, true, 1, true},   {3, 5, false, 1, true},  {1, 4, true, 4, true},
    };
    for (const auto& c : cases)
    {
        // The mode is written directly because a request for 0 would not get out of mode 2 or 3.
        // This skips the tear-down, so only the mode and the catcher are reset between rows.
        cgInput.eventHandling = 0;
        trap_Key_SetCatcher(0);
        if (c.from)
            enter(c.from);
        CG_EventHandling(c.request, c.forced ? ktrue : kfalse);
        EXPECT_EQ(cgInput.eventHandling, c.mode)
            << c.from << " -> " << c.request << (c.forced ? " forced" : "");
        EXPECT_EQ((catcher() & CG_KEYCATCH_CGAME) != 0, c.catcher)
            << c.from << " -> " << c.request << (c.forced ? " forced" : "");
    }
}

TEST_F(HudInputTest, LeavingModeZeroKeepsTheOtherCatcherBits)
{
    // Bit 2 stands for another owner of the catcher. Comparing the whole value afterwards shows
    // that only the module's own bit is removed.
    trap_Key_SetCatcher(2 | CG_KEYCATCH_CGAME);
    CG_EventHandling(0, kfalse);
    EXPECT_EQ(catcher(), 2);
}

TEST_F(HudInputTest, DeploymentPanelFlagsFollowTheMode)
{
    enter(1);
    EXPECT_TRUE(cgInput.vkrShowLimboPanel);
    // Set by hand so that the check after the exit proves the tear-down clears it.
    cgInput.showGameView = ktrue;
    CG_EventHandling(0, kfalse);
    EXPECT_FALSE(cgInput.vkrShowLimboPanel);
    EXPECT_FALSE(cgInput.showGameView);

    enter(5);
    EXPECT_TRUE(cg.showFireteamMenu);
    EXPECT_EQ(cgInput.ftMenuPos, -1);
    EXPECT_EQ(host.cvars().string("cl_bypassmouseinput"), "1");
    CG_EventHandling(0, kfalse);
    EXPECT_FALSE(cg.showFireteamMenu);
    EXPECT_EQ(host.cvars().string("cl_bypassmouseinput"), "0");
}

TEST_F(HudInputTest, ForcedExitFromAChangedLoadoutSendsRsOnce)
{
    enter(1);
    cgInput.limboLoadoutModified = ktrue;
    // This flag must survive the plain exit below, as the forced exit later is expected to clear
    // it without the test setting it again.
    cgInput.limboLoadoutSelected = ktrue;
    CG_EventHandling(0, kfalse);
    EXPECT_EQ(commandCount("rs"), 0);
    EXPECT_TRUE(cgInput.limboLoadoutSelected);

    enter(1);
    // opening the panel starts unmodified; a team change in it modifies the loadout again
    EXPECT_FALSE(cgInput.limboLoadoutModified);
    // Needed again because entering the panel has just cleared it, and the command is expected for
    // a modified loadout.
    cgInput.limboLoadoutModified = ktrue;
    CG_EventHandling(0, ktrue);
    EXPECT_EQ(commandCount("rs"), 1);
    EXPECT_FALSE(cgInput.limboLoadoutSelected);
    CG_EventHandling(0, ktrue); // already out of the panel: nothing more
    EXPECT_EQ(commandCount("rs"), 1);
}

TEST_F(HudInputTest, DemoPlaybackTurnsAPlainExitIntoTheDemoControls)
{
    cg.demoPlayback = ktrue;
    CG_EventHandling(0, kfalse);
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_DEMO);
    // Entering the demo controls sets their deadline ten seconds ahead of the current time.
    EXPECT_EQ(cgInput.cursorUpdate, cg.time + 10000);
    EXPECT_EQ(catcher(), CG_KEYCATCH_CGAME);
    // Only the forced request gets through to mode 0 during playback; the plain one above was
    // redirected.
    CG_EventHandling(0, ktrue);
    EXPECT_EQ(cgInput.eventHandling, 0);
    EXPECT_EQ(catcher() & CG_KEYCATCH_CGAME, 0);
}

TEST_F(HudInputTest, CursorIsClampedToTheWideCanvas)
{
    enter(1);
    cgs.cursorX = 10;
    cgs.cursorY = 10;
    // 10 - 50 gives -40, held at 0; 10 + 900 gives 910, held at 480. The next move starts from
    // these clamped values, and both limits are themselves valid positions.
    CG_MouseEvent(-50, 900);
    EXPECT_EQ(cgs.cursorX, 0);
    EXPECT_EQ(cgs.cursorY, 480);
    CG_MouseEvent(2000, -2000);
    EXPECT_EQ(cgs.cursorX, 852);
    EXPECT_EQ(cgs.cursorY, 0);
}

// panels hit-test against the display context's cursor, so every move reaches it at once
TEST_F(HudInputTest, EveryCursorMoveReachesTheDisplayContext)
{
    CG_InitDisplayContext();
    struct
    {
        int mode, dx, dy, x, y;
    } cases[] = {
        {1, 3, 4, 13, 14},
        {3, -50, 900, 0, 480},
        {5, 2000, -2000, 852, 0},
        {4, 7, 0, 17, 10},
    };
    for (const auto& c : cases)
    {
        cgInput.eventHandling = 0;
        // Mode 4 is requested with force and during playback, which enter cannot do.
        if (c.mode == 4)
        {
            cg.demoPlayback = ktrue;
            CG_EventHandling(4, ktrue);
        }
        else
            enter(c.mode);
        cgs.cursorX = 10;
        cgs.cursorY = 10;
        CG_MouseEvent(c.dx, c.dy);
        DisplayContextPoint at = DisplayContextCursor();
        EXPECT_EQ(at.x, c.x) << "mode " << c.mode;
        EXPECT_EQ(at.y, c.y) << "mode " << c.mode;
        // Cleared so that a following row's plain requests would not be treated as made during
        // playback.
        cg.demoPlayback = kfalse;
    }
}

TEST_F(HudInputTest, DemoControlsStayFiveSecondsAfterTheLastMove)
{
    cg.demoPlayback = ktrue;
    CG_EventHandling(4, ktrue);
    cg.time += 100;
    CG_MouseEvent(0, 0);
    // A move of 0, 0 is no move: the deadline is still the one set on entry, 100 ms ago.
    EXPECT_EQ(cgInput.cursorUpdate, cg.time - 100 + 10000);
    CG_MouseEvent(3, 0);
    // A real move replaces the deadline rather than extending it. If entry was at time T, it goes
    // from T + 10000 to T + 5100, which is earlier.
    EXPECT_EQ(cgInput.cursorUpdate, cg.time + 5000);
}

TEST_F(HudInputTest, PinnedScoreboardClosesOnlyOnEscapePressed)
{
    enter(6);
    cgInput.vkrScoreboardPinned = ktrue;
    // Neither the release of Escape (27) nor the press of another key may close the board.
    CG_KeyEvent(27, kfalse);
    CG_KeyEvent('a', ktrue);
    EXPECT_EQ(cgInput.eventHandling, 6);
    CG_KeyEvent(27, ktrue);
    EXPECT_EQ(cgInput.eventHandling, 0);
    EXPECT_FALSE(cgInput.vkrScoreboardPinned);
}

TEST_F(HudInputTest, StrayKeyPressInModeZeroReleasesTheCatcher)
{
    trap_Key_SetCatcher(CG_KEYCATCH_CGAME);
    CG_KeyEvent('a', kfalse);
    // The release leaves the catcher alone; only the press that follows gives it up.
    EXPECT_EQ(catcher(), CG_KEYCATCH_CGAME);
    CG_KeyEvent('a', ktrue);
    EXPECT_EQ(catcher(), 0);
    // a spectator looking at the scores keeps it
    cg.predictedPlayerState.pm_type = PM_SPECTATOR;
    cgInput.showScores = ktrue;
    trap_Key_SetCatcher(CG_KEYCATCH_CGAME);
    CG_KeyEvent('a', ktrue);
    // The mouse path is tried as well, since it must not drop the catcher here either.
    CG_MouseEvent(1, 1);
    EXPECT_EQ(catcher(), CG_KEYCATCH_CGAME);
}

TEST_F(HudInputTest, ShutdownLeavesEveryModeWithoutSettingUpThePanel)
{
    // These are the modes a plain request for 0 does not bring to 0: mode 2 stays and mode 3 moves
    // to mode 1.
    for (int mode : {2, 3})
    {
        enter(mode);
        CG_EventHandlingShutdown();
        EXPECT_EQ(cgInput.eventHandling, 0) << mode;
        EXPECT_EQ(catcher() & CG_KEYCATCH_CGAME, 0) << mode;
        // Passing through mode 1 on the way out would set this flag.
        EXPECT_FALSE(cgInput.vkrShowLimboPanel) << mode;
    }
}

TEST_F(HudInputTest, ForcedExitAtIntermissionOpensTheInGameMenu)
{
    setSnapshot(PM_INTERMISSION);
    // The test compares against this count, so calls made during set-up do not matter.
    int before = host.callCount(CG_INGAME_POPUP);
    CG_EventHandling(0, kfalse);
    EXPECT_EQ(host.callCount(CG_INGAME_POPUP), before);
    CG_EventHandling(0, ktrue);
    EXPECT_EQ(host.callCount(CG_INGAME_POPUP), before + 1);
}

} // namespace
} // namespace hudtest
