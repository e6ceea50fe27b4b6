// Popup queues and centre prints: what shows when, and what is dropped.
#include <climits>
#include <cstring>

#include "hud_host.h"

namespace hudtest
{
namespace
{

// Collects what is on screen, newest first: the head of the waiting list, then up to four lines of
// the old list. Popups queued behind the head are left out.
std::vector<std::string> shownLines(void)
{
    std::vector<std::string> out;
    if (const vkr_popup_draw_item_t* head = CG_PMWaitingList())
        out.push_back(head->message);
    int n = 0;
    for (const vkr_popup_draw_item_t* item = CG_PMOldList(); item && n < 4; item = item->next, n++)
        out.push_back(item->message);
    return out;
}

// Drives the popup queues with a simulated frame clock and reads alphas back from the recorded
// draw calls.
class HudPopupTest : public HudTest
{
  protected:
    // advances the frame clock to `t` in 16 ms steps, updating the queues each frame
    void runUntil(int t)
    {
        while (cg.time < t)
        {
            // The last step is shortened to land exactly on t, so a test can check a limit itself
            // and then the first frame past it. From t0 to t0 + 1000 that is 62 steps of 16 ms and
            // one of 8.
            cg.time = cg.time + 16 > t ? t : cg.time + 16;
            CG_UpdatePMLists();
        }
    }
    // the alpha the small-queue drawing gives each line this frame
    std::vector<float> smallAlphas(void)
    {
        clearDrawing();
        CG_DrawPMItems();
        std::vector<float> alphas;
        bool nextIsIcon = false;
        for (const HostRenderCall& c : drawing())
        {
            if (c.op == HOST_RENDER_SET_COLOR)
                nextIsIcon = true, alphas.push_back(c.v[3]);
            else
                nextIsIcon = false;
        }
        (void)nextIsIcon;
        // each line sets its colour for the icon, resets it, then paints: keep the icon's
        std::vector<float> perLine;
        // One line makes four colour calls, so the icon colours sit at 0, 4, 8 and so on. A
        // drawing change that adds or drops a colour call per line would break this stride. Index
        // 0 is the newest line and the last entry the oldest.
        for (size_t i = 0; i < alphas.size(); i += 4)
            perLine.push_back(alphas[i]);
        return perLine;
    }
};

TEST_F(HudPopupTest, FixedPopupTimesAndObjectiveRecordsByEntity)
{
    EXPECT_EQ(CG_TimeForPopup(0), 1000);
    EXPECT_EQ(CG_TimeForBigPopup(3), 2500);
    EXPECT_EQ(CG_PopupDuration(), 1000);
    EXPECT_EQ(CG_PopupBigDuration(), 2500);
    // The 18 records hold the entities 100 to 108 twice, in 0 to 8 and again in 9 to 17. The
    // lookup must return the first match, so 104 gives record 4 and not 13; 99 and 109 lie just
    // outside.
    for (int i = 0; i < 18; i++)
        cgs.oidInfo[i].entityNum = 100 + i % 9;
    const struct
    {
        int entity;
        int record; // -1 for none
    } cases[] = {{100, 0}, {108, 8}, {104, 4}, {99, -1}, {109, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CG_OIDInfoForEntityNum(c.entity), c.record < 0 ? nullptr : &cgs.oidInfo[c.record])
            << c.entity;
    // cgs is global, so the numbers are taken out again before another test looks at the records.
    for (int i = 0; i < 18; i++)
        cgs.oidInfo[i].entityNum = 0;
}

// A head moves to the old list once it has been up for more than 1000 ms and another popup waits.
// At t0 + 1000 "one" is therefore still the head, and the next frame brings "two", whose own
// second starts there. Fading counts from when a popup reached the head, not from its move to the
// old list.
TEST_F(HudPopupTest, ThreePopupsInOneFrameShowOneSecondApartAndFadeOut)
{
    const int t0 = cg.time;
    CG_AddPMItem(PM_MESSAGE, "one", 0);
    CG_AddPMItem(PM_MESSAGE, "two", 0);
    CG_AddPMItem(PM_MESSAGE, "three", 0);
    EXPECT_EQ(shownLines(), std::vector<std::string>{"one"});
    runUntil(t0 + 1000);
    EXPECT_EQ(shownLines(), std::vector<std::string>{"one"});
    runUntil(t0 + 1016);
    EXPECT_EQ(shownLines(), (std::vector<std::string>{"two", "one"}));
    runUntil(t0 + 2032);
    EXPECT_EQ(shownLines(), (std::vector<std::string>{"three", "two", "one"}));
    // "one" is fully shown until 3 s, half faded at 4.25 s, gone after 5.5 s
    runUntil(t0 + 3000);
    EXPECT_FLOAT_EQ(smallAlphas().back(), 1.0f);
    runUntil(t0 + 4250);
    EXPECT_NEAR(smallAlphas().back(), 0.5f, 1e-4f);
    runUntil(t0 + 5500);
    // At exactly 5500 ms "one" is fully faded but still listed. The limit has to be passed before
    // it is removed, which happens in the next frame.
    EXPECT_EQ(shownLines().size(), 3u);
    runUntil(t0 + 5516);
    EXPECT_EQ(shownLines(), (std::vector<std::string>{"three", "two"}));
}

// Starting 3000 ms before INT_MAX, a start time plus the 5500 ms of a popup's life no longer fits
// an int, so an end time computed that way would wrap and drop popups early. The clock itself
// stops 484 ms short of the end.
TEST_F(HudPopupTest, PopupsStartedNearTheClockEndKeepTheirTimes)
{
    const int t0 = INT_MAX - 3000;
    cg.time = t0;
    CG_AddPMItem(PM_MESSAGE, "one", 0);
    CG_AddPMItem(PM_MESSAGE, "two", 0);
    CG_AddPMItemBig(4, "big0", 0);
    CG_AddPMItemBig(4, "big1", 0);
    runUntil(t0 + 1000);
    EXPECT_EQ(shownLines(), std::vector<std::string>{"one"});
    EXPECT_FLOAT_EQ(smallAlphas()[0], 1.0f);
    runUntil(t0 + 1016);
    EXPECT_EQ(shownLines(), (std::vector<std::string>{"two", "one"}));
    // Big popups give way after more than 2500 ms when another one waits, so "big0" is still the
    // head at the limit itself.
    runUntil(t0 + 2500);
    EXPECT_STREQ(CG_PMWaitingListBig()->message, "big0");
    runUntil(t0 + 2516);
    EXPECT_STREQ(CG_PMWaitingListBig()->message, "big1");
    // "two" reached the head at t0 + 1016: fully shown for its three seconds, past the end
    EXPECT_FLOAT_EQ(smallAlphas()[0], 1.0f);
}

// frames that only draw the loading screen leave the popups where they are
TEST_F(HudPopupTest, LoadingFramesLeaveThePopupsAlone)
{
    const int t0 = cg.time;
    CG_AddPMItem(PM_MESSAGE, "one", 0);
    CG_AddPMItem(PM_MESSAGE, "two", 0);
    // A non-empty info text marks the frame as a loading one. The 1100 ms passed to it would
    // otherwise be enough to bring up "two".
    K_strncpyz(cg.infoScreenText, "sounds", sizeof(cg.infoScreenText));
    CG_DrawActiveFrame(t0 + 1100, STEREO_CENTER, kfalse);
    EXPECT_EQ(shownLines(), std::vector<std::string>{"one"});
    // Cleared again so that later frames in this process are not taken for loading frames.
    cg.infoScreenText[0] = 0;
}

// With nothing waiting behind it the popup never moves to the old list and fades as the head: at
// 5000 ms, 2000 of the 2500 ms fade are gone, which leaves 0.2. It goes in the first frame past
// 5500 ms.
TEST_F(HudPopupTest, LonePopupStaysOnTopUntilItIsGone)
{
    const int t0 = cg.time;
    CG_AddPMItem(PM_TEAM, "alone", 0);
    runUntil(t0 + 3000);
    EXPECT_FLOAT_EQ(smallAlphas()[0], 1.0f);
    runUntil(t0 + 5000);
    EXPECT_NEAR(smallAlphas()[0], 0.2f, 1e-4f);
    runUntil(t0 + 5500);
    EXPECT_EQ(shownLines(), std::vector<std::string>{"alone"});
    runUntil(t0 + 5516);
    EXPECT_TRUE(shownLines().empty());
}

// The console gets the whole text with both line breaks, while the message on screen ends before
// the first one.
TEST_F(HudPopupTest, TwoLinePopupEchoesBothAndShowsTheFirst)
{
    CG_AddPMItem(PM_MESSAGE, "first line\nsecond line\n", 0);
    EXPECT_EQ(shownLines(), std::vector<std::string>{"first line"});
    EXPECT_NE(host.consoleText().find("first line\nsecond line\n"), std::string::npos);
}

// A text with nothing before its first line break counts as empty, like "" and a null pointer.
TEST_F(HudPopupTest, PopupStartingWithALineBreakTakesNoSlot)
{
    CG_AddPMItem(PM_MESSAGE, "\nhidden", 0);
    CG_AddPMItem(PM_MESSAGE, "", 0);
    CG_AddPMItem(PM_MESSAGE, nullptr, 0);
    EXPECT_TRUE(shownLines().empty());
    // all 32 slots are still free: 32 popups queue without recycling
    for (int i = 0; i < 32; i++)
        CG_AddPMItem(PM_MESSAGE, va("p%d", i), 0);
    // Counts the whole waiting list, head included. A slot used up by one of the three calls above
    // would leave room for fewer than 32.
    int queued = 0;
    for (const vkr_popup_draw_item_t* item = CG_PMWaitingList(); item; item = item->next)
        queued++;
    EXPECT_EQ(queued, 32);
}

// Values on both sides of the valid range: each is named in the console and nothing is queued.
TEST_F(HudPopupTest, InvalidTypeIsReportedAndDropped)
{
    CG_AddPMItem(8, "x", 0);
    CG_AddPMItem(-1, "y", 0);
    EXPECT_TRUE(shownLines().empty());
    EXPECT_NE(host.consoleText().find("Invalid popup type: 8\n"), std::string::npos);
    EXPECT_NE(host.consoleText().find("Invalid popup type: -1\n"), std::string::npos);
}

// After 1016 ms p0 is in the old list and p1 to p30 wait, 31 slots in use. "fill" takes the last
// one, so "newest" can be stored by reusing p0's. That empties the old list and leaves 30 + 2 = 32
// waiting.
TEST_F(HudPopupTest, FullPoolRecyclesTheOldestShownItem)
{
    for (int i = 0; i < 31; i++)
        CG_AddPMItem(PM_MESSAGE, va("p%d", i), 0);
    runUntil(cg.time + 1016);
    ASSERT_NE(CG_PMOldList(), nullptr);
    EXPECT_STREQ(CG_PMOldList()->message, "p0");
    CG_AddPMItem(PM_MESSAGE, "fill", 0); // the 32nd slot
    EXPECT_NE(CG_PMOldList(), nullptr);
    CG_AddPMItem(PM_MESSAGE, "newest", 0); // takes p0's slot
    EXPECT_EQ(CG_PMOldList(), nullptr);
    const vkr_popup_draw_item_t* last = nullptr;
    int waiting = 0;
    // The list is walked to its end for both the count and the last item, as a recycled slot must
    // be queued at the back like a fresh one.
    for (const vkr_popup_draw_item_t* item = CG_PMWaitingList(); item; item = item->next)
        last = item, waiting++;
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->message, "newest");
    EXPECT_EQ(waiting, 32);
}

TEST_F(HudPopupTest, TheCentrePopupQueuesABigPopup)
{
    CG_CenterPopup(4, "centre", 0);
    const vkr_popup_draw_item_t* head = CG_PMWaitingListBig();
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->message, "centre");
    EXPECT_EQ(head->type, 4);
}

// Unlike the small queue, a full big queue gives up the new popup and keeps those already waiting,
// so the last one left is "big7".
TEST_F(HudPopupTest, NinthBigPopupIsDropped)
{
    for (int i = 0; i < 9; i++)
        CG_AddPMItemBig(4, va("big%d", i), 0);
    int queued = 0;
    std::string last;
    for (const vkr_popup_draw_item_t* item = CG_PMWaitingListBig(); item; item = item->next)
        queued++, last = item->message;
    EXPECT_EQ(queued, 8);
    EXPECT_EQ(last, "big7");
}

TEST_F(HudPopupTest, SkillPopupPlaysItsSoundWhenItReachesTheHead)
{
    setSnapshot();
    cgHudMedia.sndSkillUp = trap_S_RegisterSound("sound/hud/skillup.wav", kfalse);
    const int t0 = cg.time;
    // The centre print goes into the same big queue and holds the head, which keeps the skill
    // popup waiting behind it for the first 2500 ms.
    CG_CenterPrint("Objective reached", 0, 8);
    CG_AddPMItemBig(PM_SKILL, "Skill up", 0);
    auto skillSounds = [&]
    {
        // The comparison adds 1 for each recorded sound with the skill handle. The count covers
        // the whole test, so the final 1 also shows that the sound did not repeat while the popup
        // waited.
        int n = 0;
        for (const HostSoundCall& s : host.sounds())
            n += s.sfx == cgHudMedia.sndSkillUp;
        return n;
    };
    EXPECT_EQ(skillSounds(), 0);
    runUntil(t0 + 2500);
    EXPECT_EQ(skillSounds(), 0);
    runUntil(t0 + 2516);
    EXPECT_EQ(skillSounds(), 1);
    EXPECT_STREQ(CG_PMWaitingListBig()->message, "Skill up");
    // alone now: it stays 7 s from when it reached the head
    runUntil(t0 + 2516 + 7000);
    // The limit is exclusive here too: 7000 ms after reaching the head it is still listed, and it
    // is gone in the next frame.
    EXPECT_NE(CG_PMWaitingListBig(), nullptr);
    runUntil(t0 + 2516 + 7016);
    EXPECT_EQ(CG_PMWaitingListBig(), nullptr);
}

TEST_F(HudPopupTest, SmallPopupsStartAtTheAspectModeLineAndTwentyHigherWithLives)
{
    setSnapshot();
    trap_Cvar_Set("cg_wideScreen", "0");
    // Recomputes the viewport from the cvar just set; the positions below depend on it.
    CG_HudViewportUpdate();
    CG_AddPMItem(PM_MESSAGE, "x", 0);
    // the icon at (4, 10) on the wide canvas of a 640 x 480 screen
    clearDrawing();
    CG_DrawPMItems();
    std::vector<float> iconY;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && c.handle == cgHudMedia.pmImages[PM_MESSAGE])
            iconY.push_back(c.v[1]);
    // Having respawns left moves the popups up by 20, from y 10 to y -10 on the canvas.
    cg.snap->ps.persistant[PERS_RESPAWNS_LEFT] = 2;
    clearDrawing();
    CG_DrawPMItems();
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && c.handle == cgHudMedia.pmImages[PM_MESSAGE])
            iconY.push_back(c.v[1]);
    // One icon per drawing pass, so the two entries are the positions without and with lives.
    ASSERT_EQ(iconY.size(), 2u);
    // wide canvas on 4:3: y' = (y + 80) * 0.75
    EXPECT_NEAR(iconY[0], (10 + 80) * 0.75f, 0.01f);
    // Traced through, y 10 lands at 67.5 and y -10 at 52.5, 20 canvas units being 15 screen
    // pixels.
    EXPECT_NEAR(iconY[1], (-10 + 80) * 0.75f, 0.01f);
    // The bottom is given in canvas units, not screen pixels: the raised start plus one line of
    // 12.
    EXPECT_NEAR(CG_PopupMessageBottom(), -10 + 12, 0.01f);
}

// --- centre prints

class HudCenterPrintTest : public HudPopupTest
{
  protected:
    // Lists the whole big queue from its head, including the popups that are not on screen yet.
    std::vector<std::string> bigQueue(void)
    {
        std::vector<std::string> out;
        for (const vkr_popup_draw_item_t* item = CG_PMWaitingListBig(); item; item = item->next)
            out.push_back(item->message);
        return out;
    }
    // Moves the clock and draws the centre print but does not update the popup queues. Big popups
    // therefore stay listed however far the clock jumps, and bigQueue shows every print accepted
    // so far.
    void frameAt(int t)
    {
        cg.time = t;
        CG_DrawCenterString();
    }
};

// The hold is 5000 ms of centre time plus 2000 ms. A plain print at t0 + 6999 is dropped for good,
// not postponed, and one at t0 + 7000 gets through.
TEST_F(HudCenterPrintTest, PriorityPrintHoldsOffPlainPrintsForCentreTimePlusTwoSeconds)
{
    const int t0 = cg.time;
    CG_PriorityCenterPrint("urgent", 0, 8, 100);
    frameAt(t0 + 1000);
    CG_CenterPrint("plain", 0, 8);
    EXPECT_EQ(bigQueue(), std::vector<std::string>{"urgent"});
    frameAt(t0 + 6999);
    CG_CenterPrint("plain", 0, 8);
    EXPECT_EQ(bigQueue().size(), 1u);
    frameAt(t0 + 7000);
    CG_CenterPrint("later", 0, 8);
    EXPECT_EQ(bigQueue(), (std::vector<std::string>{"urgent", "later"}));
}

// a centre time too long for an int in milliseconds lasts to the clock's end; a priority print
// near that end holds off lesser prints to it
TEST_F(HudCenterPrintTest, CentreTimesBeyondTheIntRangeHoldAtItsEnd)
{
    // Three million seconds are 3,000,000,000 ms, more than INT_MAX at 2,147,483,647. A wrapped
    // product would be negative and end the print at once.
    setCvar("cg_centertime", "3000000");
    const int t0 = cg.time;
    CG_PriorityCenterPrint("urgent", 0, 8, 100);
    frameAt(t0 + 16);
    frameAt(t0 + 1000);
    CG_CenterPrint("plain", 0, 8);
    EXPECT_EQ(bigQueue(), std::vector<std::string>{"urgent"});
    EXPECT_NE(cg.centerPrintTime, 0);

    // Ends the first print by hand so that the next one is judged on its own.
    cg.centerPrintTime = 0;
    frameAt(INT_MAX - 1000);
    CG_PriorityCenterPrint("late", 0, 8, 100);
    // Two seconds past a clock 1000 ms before the end would overflow, so the stored time stops at
    // INT_MAX.
    EXPECT_EQ(cg.centerPrintTime, INT_MAX);
    // Puts the centre time back to five seconds, which the hold test above relies on.
    setCvar("cg_centertime", "5");
}

// A print is refused when its priority is below that of the running one. An equal priority is let
// through and queues behind it.
TEST_F(HudCenterPrintTest, EqualPriorityShowsTheSecondAndLowerIsIgnored)
{
    CG_PriorityCenterPrint("a", 0, 8, 3);
    CG_PriorityCenterPrint("b", 0, 8, 3);
    CG_PriorityCenterPrint("c", 0, 8, 2);
    EXPECT_EQ(bigQueue(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(HudCenterPrintTest, ServerCentrePrintAndPopupCommands)
{
    cgs.media.voiceChatShader = 77; // the server's popup carries the voice-chat icon
    // The two commands feed different queues: cp goes to the big centre queue with its priority
    // argument, cpm to the small one as a PM_MESSAGE.
    serverCommand("cp \"Bomb planted\" 2");
    serverCommand("cpm \"Engineer joined\"");
    EXPECT_EQ(bigQueue(), std::vector<std::string>{"Bomb planted"});
    ASSERT_NE(CG_PMWaitingList(), nullptr);
    EXPECT_STREQ(CG_PMWaitingList()->message, "Engineer joined");
    EXPECT_EQ(CG_PMWaitingList()->shader, 77);
    EXPECT_EQ(CG_PMWaitingList()->type, PM_MESSAGE);
}

TEST_F(HudCenterPrintTest, PopupTextReachesTheConsoleWithoutControlCharacters)
{
    // The carriage return and the escape byte are removed while the printable "[2J" after it
    // stays, so the text can no longer move the cursor or clear a terminal. The \x1b escape ends
    // at the bracket, which is not a hex digit.
    CG_AddPMItem(PM_MESSAGE, "evil\rline\x1b[2J", 0);
    const std::string& console = host.consoleText();
    EXPECT_NE(console.find("evilline[2J\n"), std::string::npos);
    EXPECT_EQ(console.find('\x1b'), std::string::npos);
    EXPECT_EQ(console.find('\r'), std::string::npos);
}

// A space turns into a line break once its line has at least 36 characters. The space at 10 comes
// too early and the one at 38 breaks. The next line starts at 39, so 60 is too early again, and 75
// has exactly 36 characters before it. Spaces are replaced in place, which keeps the length at 80.
TEST_F(HudCenterPrintTest, ObjectivePrintBreaksAfterEachThirtySixthCharacter)
{
    std::string text(80, 'x');
    for (int i : {10, 38, 60, 75})
        text[i] = ' ';
    CG_ObjectivePrint(text.c_str(), 8);
    std::string got = cgMessages.oidPrint;
    ASSERT_EQ(got.size(), 80u);
    EXPECT_EQ(got[10], ' ');
    EXPECT_EQ(got[38], '\n');
    EXPECT_EQ(got[60], ' ');
    EXPECT_EQ(got[75], '\n');
    EXPECT_EQ(cgMessages.oidPrintLines, 3);
}

// While a centre print is up the objective text is discarded, not kept for later: both the time
// and the text stay empty.
TEST_F(HudCenterPrintTest, ObjectivePrintIsIgnoredDuringACentrePrint)
{
    CG_CenterPrint("busy", 0, 8);
    CG_ObjectivePrint("You are near the gate\n", 8);
    EXPECT_EQ(cgMessages.oidPrintTime, 0);
    EXPECT_STREQ(cgMessages.oidPrint, "");
}

// At 100 ms something is still drawn. At 250 ms nothing is, and that drawing call also resets the
// time to 0, which marks the print as over.
TEST_F(HudCenterPrintTest, ObjectivePrintFadesWithinAQuarterSecond)
{
    CG_ObjectivePrint("You are near the gate", 8);
    const int t0 = cg.time;
    cg.time = t0 + 100;
    clearDrawing();
    CG_DrawObjectiveInfo();
    EXPECT_FALSE(drawing().empty());
    cg.time = t0 + 250;
    clearDrawing();
    CG_DrawObjectiveInfo();
    EXPECT_TRUE(drawing().empty());
    EXPECT_EQ(cgMessages.oidPrintTime, 0);
}

// The first fade ended 1000 ms ago, so the current alpha jumps to its target of 255 / 255. The
// second starts now: its target is 0, but the current alpha stays at 1 until the fade has run.
TEST_F(HudCenterPrintTest, FadeRequestInThePastAppliesAtOnce)
{
    CG_Fade(0, 0, 0, 255, cg.time - 2000, 1000);
    EXPECT_FLOAT_EQ(cgs.fadeAlphaCurrent, 1.0f);
    CG_Fade(0, 0, 0, 0, cg.time, 1000);
    EXPECT_FLOAT_EQ(cgs.fadeAlpha, 0.0f);
    EXPECT_FLOAT_EQ(cgs.fadeAlphaCurrent, 1.0f);
}

// a fade whose end lies past the int range is still a fade in the future
TEST_F(HudCenterPrintTest, AFadeEndingPastTheIntRangeIsNotAppliedAtOnce)
{
    // Start and duration add up to 4,000,000,000, which would wrap to a negative int and look like
    // a fade long finished. The alpha would then jump to 1 at once instead of staying at 0.
    cgs.fadeAlphaCurrent = 0;
    cg.time = 2000000000;
    CG_Fade(0, 0, 0, 255, cg.time, 2000000000);
    EXPECT_EQ(cgs.fadeDuration, 2000000000);
    EXPECT_FLOAT_EQ(cgs.fadeAlpha, 1.0f);
    EXPECT_FLOAT_EQ(cgs.fadeAlphaCurrent, 0.0f);
}

} // namespace
} // namespace hudtest

namespace hudtest
{
namespace
{

// Feeds hand-made event entities to the text and icon functions, with two place names and one
// player name set up for them to look up.
class HudPopupEventTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot();
        cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
        // Event numbers are offsets: 2 finds "the Gate" from base 769, and 4 finds "the Documents"
        // from base 911.
        host.setConfigstring(769 + 2, "the Gate");
        host.setConfigstring(911 + 4, "the Documents");
        // The client looks strings up in its own copy of the game state, so the copy has to be
        // taken after the strings are set.
        trap_GetGameState(&cgs.gameState);
        K_strncpyz(cgs.clientinfo[5].name, "Rook", sizeof(cgs.clientinfo[5].name));
        cgs.clientinfo[0].team = TEAM_AXIS;
    }
    // Packs the arguments into the entity fields the popup code reads: kind, action and number
    // travel in the three effect times. The entity is cleared first, so nothing carries over from
    // an earlier call.
    const char* text(int kind, int action, int n, int density = 0)
    {
        std::memset(&cent, 0, sizeof(cent));
        cent.currentState.effect1Time = kind;
        cent.currentState.effect2Time = action;
        cent.currentState.effect3Time = n;
        cent.currentState.density = density;
        return CG_GetPMItemText(&cent);
    }
    // A member, so a test can call text() to fill it and then hand the same entity to the icon
    // lookup.
    centity_t cent;
};

TEST_F(HudPopupEventTest, EventTextsByKind)
{
    // A null text means the event gives no popup. For PM_MESSAGE the density picks the sentence,
    // and the viewer's side has to match the action. For PM_CONSTRUCTION an action of -1 takes the
    // string at the second base as the whole text.
    struct
    {
        int kind, action, n, density;
        const char* text;
    } cases[] = {
        {PM_DYNAMITE, 0, 2, 0, "Planted at the Gate."},
        {PM_DYNAMITE, 1, 2, 0, "Defused at the Gate."},
        {PM_DYNAMITE, 2, 2, 0, nullptr},
        {PM_CONSTRUCTION, 0, 2, 0, "the Gate has been constructed."},
        {PM_CONSTRUCTION, -1, 4, 0, "the Documents"},
        {PM_MINES, TEAM_AXIS, 5, 0, nullptr}, // the local team's own mines
        {PM_MESSAGE, TEAM_AXIS, 5, 3, "Rook^7 is the VIP^7!"},
        {PM_MESSAGE, TEAM_ALLIES, 5, 3, nullptr},
        {PM_MESSAGE, TEAM_AXIS, 5, 5, nullptr},
        {PM_OBJECTIVE, TEAM_ALLIES, 4, 0, "Specops have stolen the Documents!"},
        {PM_OBJECTIVE, TEAM_AXIS, 4, 1, "Terrorist have returned the Documents!"},
        {PM_DESTRUCTION, 1, 2, 0, "the Gate has been destroyed."},
        {PM_TEAM, TEAM_ALLIES, 5, 0, "Rook^7 has joined the Specops^7!"},
        {PM_TEAM, 0, 5, 1, "Rook^7 disconnected"},
        {PM_DEATH, 0, 5, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        const char* got = text(c.kind, c.action, c.n, c.density);
        if (!c.text)
            EXPECT_EQ(got, nullptr) << c.kind << "/" << c.action;
        else
        {
            ASSERT_NE(got, nullptr) << c.text;
            EXPECT_STREQ(got, c.text);
        }
    }
}

TEST_F(HudPopupEventTest, NetworkIndicesOutOfRangeGiveNoText)
{
    // These are added to a base before the lookup. From 769, -1 and -769 give 768 and 0, real
    // indices outside the range meant, and 255 gives 1024, one past the end. The largest int would
    // overflow in the sum, so the number has to be checked before adding.
    for (int n : {-1, -769, 255, 1000, 0x7fffffff, (int)0x80000000})
    {
        EXPECT_EQ(text(PM_DYNAMITE, 0, n), nullptr) << n;
        EXPECT_EQ(text(PM_CONSTRUCTION, -1, n), nullptr) << n;
        EXPECT_EQ(text(PM_OBJECTIVE, 0, n), nullptr) << n;
    }
    // Below the clients, the first number after them, and one far beyond.
    for (int client : {-1, 64, 1 << 20})
    {
        EXPECT_EQ(text(PM_TEAM, 1, client), nullptr) << client;
        EXPECT_EQ(text(PM_MINES, TEAM_ALLIES, client), nullptr) << client;
        EXPECT_EQ(text(PM_MESSAGE, TEAM_AXIS, client), nullptr) << client;
    }
    // Bad numbers must be turned down quietly: the host recorded neither a fault nor an error.
    EXPECT_TRUE(host.faults().empty());
    EXPECT_TRUE(host.errorText().empty());
}

// the same texts from a plain record and three callbacks, formatted into the caller's buffer
const char* recordConfig(int index)
{
    if (index == 769 + 2)
        return "the Gate";
    if (index == 911 + 4)
        return "the Documents";
    // An index inside the table without a text gives an empty string, one outside it gives null,
    // so the formatter meets both kinds of missing text.
    return index >= 0 && index < 1024 ? "" : nullptr;
}

// Null stands for a client that does not exist, as client 6 does in the table below.
const char* recordName(int client)
{
    return client == 5 ? "Rook" : nullptr;
}

// Depends on the sign of x alone, which is enough to show that the record's origin reaches the
// callback: 10 gives "B4".
const char* recordLocation(const vec3_t origin)
{
    return origin[0] > 0 ? "B4" : "A1";
}

// Runs the formatter with no client state behind it: everything it knows comes in through the
// record and the three callbacks.
TEST(PopupTextRecordTest, TextsComeFromTheRecordAndItsCallbacks)
{
    const vkr_popup_text_api_t api = {recordConfig, recordName, recordLocation};
    struct
    {
        // The two teams are set apart to show which one counts. Mines are checked against
        // localTeam: action 2 gives no text once localTeam is 2. Messages are checked against
        // snapshotTeam: action 1 passes with snapshotTeam 1 even though localTeam is 2.
        int kind, action, client, density, localTeam, snapshotTeam;
        float x;
        const char* text;
    } cases[] = {
        {PM_DYNAMITE, 0, 2, 0, 1, 1, 0, "Planted at the Gate."},
        {PM_CONSTRUCTION, -1, 4, 0, 1, 1, 0, "the Documents"},
        {PM_MINES, 2, 5, 0, 1, 1, 10, "Spotted by Rook^7 at B4"},
        {PM_MINES, 2, 5, 0, 2, 1, 10, ""}, // the local team's own mines
        {PM_MESSAGE, 1, 5, 4, 2, 1, 0, "Rook^7 has dropped the VIP's files^7!"},
        {PM_MESSAGE, 1, 5, 4, 1, 2, 0, ""}, // another team's message
        {PM_OBJECTIVE, 2, 4, 1, 1, 1, 0, "Specops have returned the Documents!"},
        {PM_DESTRUCTION, 0, 2, 0, 1, 1, 0, "the Gate has been damaged."},
        {PM_TEAM, 3, 5, 0, 1, 1, 0, "Rook^7 has joined the Spectators^7!"},
        {PM_TEAM, 1, 6, 1, 1, 1, 0, ""}, // no such client
        {PM_DYNAMITE, 0, 0x7fffffff, 0, 1, 1, 0, ""},
        {PM_DEATH, 0, 5, 0, 1, 1, 0, ""},
    };
    for (const auto& c : cases)
    {
        vkr_popup_text_t record = {c.kind,      c.action,       c.client,   c.density,
                                   c.localTeam, c.snapshotTeam, {c.x, 0, 0}};
        // Starts with old text, so a case without a popup also proves that the buffer is emptied
        // and not just left alone.
        char out[128] = "stale";
        kboolean has = VKR_GetPMItemText(&record, &api, out, sizeof(out));
        EXPECT_EQ(has != kfalse, c.text[0] != 0) << c.kind << "/" << c.action;
        EXPECT_STREQ(out, c.text);
    }
    // a short buffer keeps what fits
    vkr_popup_text_t planted = {PM_DYNAMITE, 0, 2, 0, 1, 1, {0, 0, 0}};
    // Seven characters and the terminator fill it exactly. The shortened text still counts as a
    // popup, so the call returns true.
    char shortOut[8];
    EXPECT_TRUE(VKR_GetPMItemText(&planted, &api, shortOut, sizeof(shortOut)));
    EXPECT_STREQ(shortOut, "Planted");
}

TEST_F(HudPopupEventTest, IconsByKind)
{
    // Called for its effect on cent; the text it returns is not needed. An action of TEAM_AXIS
    // gives the allied mine icon, so here the action names the opposite side.
    text(PM_MINES, TEAM_AXIS, 0);
    EXPECT_EQ(CG_GetPMItemIcon(&cent), cgHudMedia.pmImageAlliesMine);
    // Density 1 selects the axis construction icon, while the objective below, with density 0,
    // falls back to the general icon of its kind.
    text(PM_CONSTRUCTION, 0, 0, 1);
    EXPECT_EQ(CG_GetPMItemIcon(&cent), cgHudMedia.pmImageAxisConstruct);
    text(PM_OBJECTIVE, 0, 0);
    EXPECT_EQ(CG_GetPMItemIcon(&cent), cgHudMedia.pmImages[PM_OBJECTIVE]);
    // A kind outside the known ones gives handle 0, no icon, instead of reading past the icon
    // table.
    text(99, 0, 0);
    EXPECT_EQ(CG_GetPMItemIcon(&cent), 0);
}

} // namespace
} // namespace hudtest
