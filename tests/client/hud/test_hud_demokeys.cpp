// Demo playback keys in the demo input mode: the cvars they write, the capture and
// screenshot commands, the help panel's slide, and the multiview status unpacked from a
// snapshot whose client mask a test sets.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cg_core_calls.h"
#include "cg_overlays.h"
#include "hud_trace.h"

// Drives the client's demo keys and multiview code through its real entry points against a fake
// host, then reads back the cvars, console commands, draw calls and shared state they leave. The
// demo half sends keys with CG_KeyEvent and moves g_hostMsec by hand, because the help slide runs
// on the host clock while the widgets' times are sums on cg.time. The multiview half packs client
// status into the snapshot's player state as a server would, sets the client mask, and has
// CG_mvProcessClientList take up the list before any status or window check that needs followed
// clients. Both halves share the globals cg, cgDemo, cgMv and cgInput, so the fixtures clear what
// an earlier test may have left.
extern vmCvar_t cg_specHelp;

namespace hudtest
{
namespace
{

// Or-ed into a key number this marks a character event: 'a' is 97 and arrives as 1121, outside the
// 0 to 255 range of plain keys.
const int kDemoCharFlag = 1024;
const int kDemoUp = 132, kDemoDown = 133, kDemoLeft = 134, kDemoRight = 135;
const int kDemoBackspace = 127, kDemoEnter = 13, kDemoF1 = 145, kDemoF3 = 147, kDemoF11 = 155;
const int kDemoKpDown = 167, kDemoKpUp = 161, kDemoKpLeft = 163, kDemoWheelDown = 183,
          kDemoShift = 138;

// Puts the client in demo playback with a spectator snapshot and its help panel hidden. Tests that
// look at one edge of a key, or at two events in the same millisecond, call CG_KeyEvent themselves
// instead of press().
class DemoKeysTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // Held keys, the capture rate and the slide's end live in this global, so a key left down
        // by one test would otherwise still count in the next.
        std::memset(&cgDemo, 0, sizeof(cgDemo));
        std::memset(&cgMv, 0, sizeof(cgMv));
        cg.demoPlayback = ktrue;
        setSnapshot(PM_SPECTATOR);
        CG_EventHandling(CESTRA_EVENT_NONE, kfalse); // a demo enters its key mode
        // Set after CG_EventHandling so that a test starts with the panel hidden, whatever that
        // call left here.
        cgInput.demohelpWindow = 0;
    }
    // The clock moves on after the release because the camera keys step at most once per
    // millisecond; without it a second press could be swallowed. As a result the events happened
    // at g_hostMsec - 1, which the slide tests allow for.
    void press(int key)
    {
        CG_KeyEvent(key, ktrue);
        CG_KeyEvent(key, kfalse);
        g_hostMsec += 1;
    }
    std::string cvar(const char* name) { return host.cvars().string(name); }
    float value(const char* name) { return host.cvars().value(name); }
    // Writes the host's cvar and nothing else. A test whose code under test works from the
    // module's own copy has to call CG_UpdateCvars afterwards.
    void set(const char* name, const char* text) { host.cvars().set(name, text, HOST_SET_MODULE); }
};

TEST_F(DemoKeysTest, TheDemoIsInItsKeyMode)
{
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_DEMO);
}

TEST_F(DemoKeysTest, CvarNumbersAreReadAsDecimalOnly)
{
    // The C library's strtod would read "0x10" and "0x1p4" as 16 and would accept "inf" and "nan".
    // Here hex stops at its leading 0 and the two words give 0, while a sign, a fraction and a
    // decimal exponent still count.
    const struct
    {
        const char* text;
        float value;
    } cases[] = {{"0x10", 0},   {"0x1p4", 0}, {"inf", 0},      {"nan", 0},
                 {"2.5", 2.5f}, {"", 0},      {"1e10", 1e10f}, {"-3", -3}};
    for (const auto& c : cases)
    {
        set("cg_thirdPersonRange", c.text);
        EXPECT_FLOAT_EQ(CG_Cvar_Get("cg_thirdPersonRange"), c.value) << c.text;
    }
}

TEST_F(DemoKeysTest, CameraKeysStepRangeAndAngleWithinTheirLimits)
{
    // A range step is 6 (30 to 24, 700 to 706), but from 20 the range goes straight to 6 instead
    // of 14, and 720 is the far end. An angle step is 4 and wraps: 358 + 4 = 362 becomes 2, and 2
    // - 4 becomes 358.
    struct
    {
        const char* cvar;
        const char* start;
        int key;
        float want;
    } cases[] = {
        {"cg_thirdPersonRange", "20", kDemoUp, 6},
        {"cg_thirdPersonRange", "30", kDemoUp, 24},
        {"cg_thirdPersonRange", "700", kDemoDown, 706},
        {"cg_thirdPersonRange", "720", kDemoDown, 720},
        {"cg_thirdPersonAngle", "358", kDemoLeft, 2},
        {"cg_thirdPersonAngle", "2", kDemoRight, 358},
    };
    for (const auto& c : cases)
    {
        set(c.cvar, c.start);
        // press and release each step once
        press(c.key);
        EXPECT_FLOAT_EQ(value(c.cvar), c.want) << c.cvar << " from " << c.start;
    }
}

TEST_F(DemoKeysTest, ACameraKeyStepsAtMostOncePerMillisecond)
{
    set("cg_thirdPersonRange", "120");
    CG_KeyEvent(kDemoUp, ktrue);
    CG_KeyEvent(kDemoUp, kfalse); // same millisecond
    // One step of 6 from 120. Had the release stepped as well, the range would be 108.
    EXPECT_FLOAT_EQ(value("cg_thirdPersonRange"), 114);
}

TEST_F(DemoKeysTest, KeypadSlowsDownInSteps)
{
    // Slowing takes whole steps above 1 (3 to 2) and tenths from 1 downwards (1.0 to 0.9). The
    // floor is 0.1, so a start at 0.1 must stay there and not reach 0, which would leave time
    // standing still.
    struct
    {
        const char* start;
        int key;
        float want;
    } cases[] = {
        {"1.0", kDemoKpDown, 0.9f}, {"0.1", kDemoKpDown, 0.1f}, {"3", kDemoKpDown, 2.0f},
        {"1", kDemoKpUp, 2.0f},     {"0.1", kDemoKpLeft, 0.1f}, {"0.5", kDemoKpLeft, 0.4f},
    };
    for (const auto& c : cases)
    {
        set("timescale", c.start);
        press(c.key);
        EXPECT_NEAR(value("timescale"), c.want, 1e-5f) << c.start << " key " << c.key;
    }
}

TEST_F(DemoKeysTest, TheWheelWithShiftSlowsDownAndTheTimeScaleWidgetStays)
{
    set("timescale", "2");
    CG_KeyEvent(kDemoShift, ktrue);
    press(kDemoWheelDown);
    EXPECT_NEAR(value("timescale"), 1.9f, 1e-5f);
    // The widget stays for 1000 ms times the new scale, so 1.9 gives 1900 and not the 2000 of the
    // old scale.
    EXPECT_EQ(cgInput.timescaleUpdate, cg.time + 1900);
}

// the widget's time of a huge scale is held at the int's end before it is added
TEST_F(DemoKeysTest, AHugeTimeScaleHoldsTheWidgetsTime)
{
    set("timescale", "1e10");
    press(kDemoKpUp);
    // A scale of 1e10 asks for about 1e13 ms, far beyond INT_MAX. Adding INT_MAX to a positive
    // cg.time with a plain + would overflow too, so the expected value goes through CG_TimeAfter.
    EXPECT_EQ(cgInput.timescaleUpdate, CG_TimeAfter(cg.time, INT_MAX));
}

TEST_F(DemoKeysTest, EnterTogglesTheExternalView)
{
    set("cg_thirdperson", "0");
    press(kDemoEnter);
    EXPECT_EQ(cvar("cg_thirdperson"), "1");
    press(kDemoEnter);
    EXPECT_EQ(cvar("cg_thirdperson"), "0");
}

// The press puts the rate in cgDemo.aviDemoRate for display, and cl_avidemo is checked after the
// release. The lone release has to come first, while both still hold their starting values.
TEST_F(DemoKeysTest, CaptureRateShowsWhileF3IsHeldAndIsSetOnRelease)
{
    set("demo_avifpsF3", "15");
    CG_KeyEvent(kDemoF3, kfalse); // a release without its press does nothing
    EXPECT_EQ(cvar("cl_avidemo"), "");
    EXPECT_EQ(cgDemo.aviDemoRate, 0);
    CG_KeyEvent(kDemoF3, ktrue);
    EXPECT_EQ(cgDemo.aviDemoRate, 15);
    CG_KeyEvent(kDemoF3, kfalse);
    EXPECT_EQ(cvar("cl_avidemo"), "15");
}

// the characters of the sheet painted at a baseline row, in order, shadows left out
std::string sheetTextAt(const std::vector<HostRenderCall>& calls, HostRenderer& renderer, float y)
{
    // The sheet is a 16 by 16 grid, so a glyph's texture corner gives its code back: row 5/16 and
    // column 2/16 make 5 x 16 + 2 = 82, an 'R'. The row is compared exactly, which drops copies
    // painted at a shifted height.
    std::string out;
    for (const HostRenderCall& c : calls)
        if (c.op == HOST_RENDER_STRETCH_PIC &&
            renderer.shaderName(c.handle) == "gfx/2d/bigchars2" && c.v[1] == y)
            out += (char)(std::lround(c.v[5] * 16) * 16 + std::lround(c.v[4] * 16));
    return out;
}

// a rate past the int range is held at its end, as the other settings are
TEST_F(DemoKeysTest, AHugeCaptureRateIsHeldAtTheIntsEnd)
{
    // The fraction is cut, not rounded, so 30.9 gives 30. A negative rate draws no line at all,
    // which is why the INT_MIN case expects an empty text.
    const struct
    {
        const char* text;
        int rate;
        const char* shown;
    } cases[] = {
        {"1e10", INT_MAX, "RecordAVI@2147483647fps"},
        {"-1e10", INT_MIN, ""},
        {"30.9", 30, "RecordAVI@30fps"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        set("demo_avifpsF1", c.text);
        CG_KeyEvent(kDemoF1, ktrue);
        EXPECT_EQ(cgDemo.aviDemoRate, c.rate);
        clearDrawing();
        CG_windowDraw();
        EXPECT_EQ(sheetTextAt(drawing(), host.renderer(), 425), c.shown);
        // Released inside the loop so that the next rate is taken from a fresh press.
        CG_KeyEvent(kDemoF1, kfalse);
    }
}

TEST_F(DemoKeysTest, HeldCaptureKeyShowsTheRateItWillSet)
{
    set("demo_avifpsF3", "25");
    CG_KeyEvent(kDemoF3, ktrue);
    clearDrawing();
    CG_windowDraw();
    // spaces paint no glyph
    EXPECT_EQ(sheetTextAt(drawing(), host.renderer(), 425), "RecordAVI@25fps");

    // The rate is zeroed by hand while the key is still held and the cvar still says 25, which
    // shows that the label is chosen from aviDemoRate at draw time.
    cgDemo.aviDemoRate = 0;
    clearDrawing();
    CG_windowDraw();
    EXPECT_EQ(sheetTextAt(drawing(), host.renderer(), 425), "StopAVIRecording");

    CG_KeyEvent(kDemoF3, kfalse);
    clearDrawing();
    CG_windowDraw();
    EXPECT_EQ(sheetTextAt(drawing(), host.renderer(), 425), "");
}

TEST_F(DemoKeysTest, F11TakesAScreenshot)
{
    set("cg_useScreenshotJPEG", "0");
    // Brings the new value into the module before the key is pressed; the command expected below
    // is the plain one, for a setting of 0.
    CG_UpdateCvars();
    press(kDemoF11);
    ASSERT_FALSE(host.consoleCommands().empty());
    EXPECT_EQ(host.consoleCommands().back(), "screenshot\n");
}

TEST_F(DemoKeysTest, CharacterEventsAreNotDemoKeys)
{
    // The low eight bits of the flagged code are 97, so code that masked the number would mark the
    // key 'a' as held. The -1 would index in front of the key table if it were not turned away.
    CG_KeyEvent(kDemoCharFlag | 'a', ktrue);
    CG_KeyEvent(kDemoCharFlag | 'a', kfalse);
    CG_KeyEvent(-1, ktrue);
    for (int key = 0; key < 256; key++)
        EXPECT_FALSE(cgDemo.fKeyPressed[key]) << key;
}

// demohelpWindow is 0 when hidden, 2 when sliding in or at rest, and 1 when sliding out. fadeTime
// is the moment the slide ends, and a full slide takes 200 ms. Reversing sets it to now plus the
// part already travelled: at 60 ms there are 140 left, 200 - 140 = 60, so the end is start + 60 +
// 60.
TEST_F(DemoKeysTest, BackspaceTwiceReversesTheSlideFromWhereItIs)
{
    cg.demoPlayback = ktrue;
    press(kDemoBackspace);
    EXPECT_EQ(cgInput.demohelpWindow, 2);
    int start = g_hostMsec - 1;
    EXPECT_EQ(cgDemo.fadeTime, start + 200);
    g_hostMsec = start + 60;
    press(kDemoBackspace);
    EXPECT_EQ(cgInput.demohelpWindow, 1);
    // 60 ms up, so 60 ms back down
    EXPECT_EQ(cgDemo.fadeTime, start + 120);

    // the panel is drawn part way out, then gone once the slide ends
    g_hostMsec = start + 90;
    clearDrawing();
    CG_DrawOverlays();
    EXPECT_NE(GlyphText(drawing(), host.renderer()).find(Shadowed("DEMO CONTROLS")),
              std::string::npos);
    // One millisecond past the end. It is the drawing that turns state 1 into 0, so the state has
    // to be read after CG_DrawOverlays.
    g_hostMsec = start + 121;
    clearDrawing();
    CG_DrawOverlays();
    EXPECT_EQ(cgInput.demohelpWindow, 0);
    EXPECT_TRUE(drawing().empty());
}

TEST_F(DemoKeysTest, EscapeSlidesOutOnlyAShownHelpPanel)
{
    const int kDemoEscape = 27;
    press(kDemoBackspace);
    g_hostMsec += 300; // at rest
    press(kDemoEscape);
    EXPECT_EQ(cgInput.demohelpWindow, 1);
    // Kept to compare with after the second Escape: restarting the slide there would move its end
    // 51 ms later.
    int slideEnd = cgDemo.fadeTime;
    EXPECT_EQ(slideEnd, g_hostMsec - 1 + 200);
    // a second Escape while it slides out leaves the slide where it is
    g_hostMsec += 50;
    press(kDemoEscape);
    EXPECT_EQ(cgInput.demohelpWindow, 1);
    EXPECT_EQ(cgDemo.fadeTime, slideEnd);
    // Escape is taken by the panel and must not leave the demo's key mode.
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_DEMO);
}

TEST_F(DemoKeysTest, TheRestingHelpPanelListsTheKeys)
{
    CG_ShowHelp_On(&cgInput.demohelpWindow);
    // More than the 200 ms of the slide, so the panel is at rest and its full text is on screen.
    g_hostMsec += 500;
    clearDrawing();
    CG_DemoHelpDraw();
    std::string text = GlyphText(drawing(), host.renderer());
    // the colour codes are not painted
    EXPECT_NE(text.find(Shadowed("SPACE     normal speed")), std::string::npos) << text;
    EXPECT_NE(text.find(Shadowed("BACKSPACE help on/off")), std::string::npos) << text;
    EXPECT_EQ(text.find(Shadowed("MOUSE1")), std::string::npos);
}

// the host clock wraps after 24.8 days: a slide that starts or runs across the wrap moves as
// any other, the slide end a wrapping sum and its distance from now a wrapping difference
TEST_F(DemoKeysTest, HelpSlidesAcrossTheClocksWrapAsAtAnyOtherTime)
{
    // Gives the clock ms after INT_MAX: wrapped(0) is INT_MAX and wrapped(1) is INT_MIN. The sum
    // is done unsigned because signed overflow is undefined in C++.
    const auto wrapped = [](int ms) { return (int)((unsigned)INT_MAX + (unsigned)ms); };
    // The first picture's top stands for the panel's position, and -1 tells an empty drawing from
    // a real height.
    auto firstPictureY = [&]
    {
        clearDrawing();
        CG_DemoHelpDraw();
        for (const HostRenderCall& c : drawing())
            if (c.op == HOST_RENDER_STRETCH_PIC)
                return c.v[1];
        return -1.0f; // nothing drawn
    };
    // The state is put back to 0 first, so that CG_ShowHelp_On starts a full slide and does not
    // reverse one left by the previous case.
    auto openAt = [&](int now)
    {
        cgInput.demohelpWindow = 0;
        g_hostMsec = now;
        CG_ShowHelp_On(&cgInput.demohelpWindow);
    };
    // Heights taken at an ordinary time serve as the reference for the cases across the wrap, so
    // these depend on no fixed pixel value.
    openAt(10000);
    g_hostMsec = 10100; // half way up: top 480 - 0.5 x 213
    const float halfWay = firstPictureY();
    g_hostMsec = 10500;
    const float resting = firstPictureY();
    // Without these checks a panel that draws nothing would give -1 for both references, and the
    // cases below would match it emptily.
    ASSERT_GE(halfWay, 0.0f);
    ASSERT_GE(resting, 0.0f);
    ASSERT_GT(halfWay, resting);

    // For the slide opened at wrapped(-50) the end is wrapped(150), a large negative number.
    // Compared directly with the opening time it looks long past, but the wrapping difference at
    // wrapped(50) is 100 ms, which is half way. A close of 0 can mean none because no case closes
    // at clock 0.
    struct Case
    {
        const char* what;
        int open;  // the slide in starts
        int close; // the slide out starts (0: none)
        int draw;
        float y;
    } cases[] = {
        {"opened in the last 200 ms, drawn 100 ms on", wrapped(-100), 0, wrapped(0), halfWay},
        {"opened 50 ms before the wrap, drawn 100 ms on", wrapped(-50), 0, wrapped(50), halfWay},
        {"opened 300 ms before the wrap, drawn 350 ms on", wrapped(-300), 0, wrapped(50), resting},
        {"closed 50 ms before the wrap, drawn 100 ms on", wrapped(-1000), wrapped(-50), wrapped(50),
         halfWay},
        {"closed 50 ms before the wrap, drawn 250 ms on", wrapped(-1000), wrapped(-50),
         wrapped(200), -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        openAt(c.open);
        if (c.close)
        {
            g_hostMsec = c.close;
            CG_ShowHelp_Off(&cgInput.demohelpWindow);
        }
        g_hostMsec = c.draw;
        EXPECT_FLOAT_EQ(firstPictureY(), c.y);
    }

    // a slide out reversed 60 ms after it started across the wrap comes back up from there
    openAt(wrapped(-1000));
    // The slide out would end at wrapped(170). At wrapped(30) 140 ms are left, so 60 were
    // travelled, and the way back ends 60 ms later at wrapped(90).
    g_hostMsec = wrapped(-30);
    CG_ShowHelp_Off(&cgInput.demohelpWindow);
    g_hostMsec = wrapped(30);
    CG_ShowHelp_On(&cgInput.demohelpWindow);
    EXPECT_EQ(cgDemo.fadeTime, wrapped(90));
}

// the demo controls and the time-scale widget stay up near the clock's end
TEST_F(DemoKeysTest, DemoControlsNearTheClocksEndStayUp)
{
    // Only 100 ms remain before the int's end, so adding seconds must stop at INT_MAX. A wrapped
    // sum would be negative and the controls would count as expired at once.
    cg.time = INT_MAX - 100;
    CG_EventHandling(CESTRA_EVENT_DEMO, kfalse);
    EXPECT_EQ(cgInput.cursorUpdate, INT_MAX);
    EXPECT_EQ(cgInput.timescaleUpdate, INT_MAX);
    // Cleared so that the INT_MAX found next must come from CG_MouseEvent.
    cgInput.cursorUpdate = 0;
    CG_MouseEvent(3, 4);
    EXPECT_EQ(cgInput.cursorUpdate, INT_MAX);
    // an ordinary time: 10 s, 4 s and 5 s on
    cg.time = 70000;
    CG_EventHandling(CESTRA_EVENT_DEMO, kfalse);
    EXPECT_EQ(cgInput.cursorUpdate, 80000);
    EXPECT_EQ(cgInput.timescaleUpdate, 74000);
    CG_MouseEvent(3, 4);
    EXPECT_EQ(cgInput.cursorUpdate, 75000);
}

TEST_F(DemoKeysTest, TheHelpFollowsItsSwitch)
{
    set("demo_infoWindow", "0");
    CG_UpdateCvars();
    EXPECT_EQ(cgInput.demohelpWindow, 0);
    set("demo_infoWindow", "2");
    CG_UpdateCvars();
    EXPECT_EQ(cgInput.demohelpWindow, 2);
    set("demo_infoWindow", "0");
    CG_UpdateCvars();
    // Switching off starts the slide out, hence 1 and not 0; the panel is gone after a later draw
    // finds the slide over.
    EXPECT_EQ(cgInput.demohelpWindow, 1);
}

// ---- multiview status

class MultiviewTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // cgMv holds pointers to windows, such as mvCurrentMainview, so it is cleared together
        // with the window setup that follows.
        std::memset(&cgMv, 0, sizeof(cgMv));
        CG_windowInit();
        setSnapshot(PM_SPECTATOR);
    }
    // the server's packing of one followed client
    void pack(int client, int health, int hint, int heat, int ammo, int state, int crew, int cursor,
              int clip, int charge, int sprint)
    {
        // Each client takes two neighbouring slots counted down from the top: client 5 uses 53 and
        // 52, client 0 uses 63 and 62, and client 31 is the last that fits, with 1 and 0.
        int id = 63 - 2 * client;
        // Nothing is masked here, so an argument too big for its field spills into the next.
        // Health has 8 bits, the hint 4, ammo 11, the state 2, the crew flag 1, the clip 9 and the
        // charge 4. With the values 87, 1 and 15 this word is 87 + 256 + 61440 = 61783.
        cg.snap->ps.ammo[id] = health | hint << 8 | heat << 12;
        cg.snap->ps.ammo[id - 1] = ammo | state << 11 | crew << 13 | cursor << 14;
        cg.snap->ps.ammoclip[id - 1] = clip | charge << 9 | sprint << 13;
    }
};

TEST_F(MultiviewTest, AFollowedClientsStatusIsUnpackedFromTheAmmunitionWords)
{
    // Bit n of the mask stands for client n. The list has to be processed before the update, which
    // ignores clients that are not followed.
    cg.snap->ps.powerups[PW_MVCLIENTLIST] = 1 << 5;
    CG_mvProcessClientList();
    EXPECT_EQ(cg.mvTotalClients, 1);
    pack(5, 87, 1, 15, 1000, 3, 1, 2, 300, 15, 7);
    CG_mvUpdateClientInfo(5);
    const cg_mvClient_t& ci = cgMv.clients[5];
    EXPECT_EQ(ci.health, 87);
    EXPECT_EQ(cgs.clientinfo[5].health, 87);
    EXPECT_EQ(ci.hintTime, 0); // nibble 1 is 0 %
    // Heat is a plain share, 15 x 100 / 15. The hint, charge and sprint fields are stored one
    // higher, so that 0 is free to mean no value and unpacks to -1 below.
    EXPECT_EQ(ci.weapHeat, 100);
    EXPECT_EQ(ci.ammo, 1000);
    EXPECT_EQ(ci.weaponState, 3);
    EXPECT_EQ(ci.fCrewgun, 1);
    EXPECT_EQ(ci.cursorHint, 2);
    EXPECT_EQ(ci.ammoclip, 300);
    EXPECT_EQ(ci.chargeTime, 93); // 14 x 100 / 15
    EXPECT_EQ(ci.sprintTime, 85); // 6 x 100 / 7
    pack(5, 87, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    CG_mvUpdateClientInfo(5);
    EXPECT_EQ(cgMv.clients[5].hintTime, -1);
    EXPECT_EQ(cgMv.clients[5].chargeTime, -1);
    EXPECT_EQ(cgMv.clients[5].sprintTime, -1);
}

TEST_F(MultiviewTest, AHugeServerChargeTimeGivesTheWideWeaponTime)
{
    cg.snap->ps.powerups[PW_MVCLIENTLIST] = 1 << 5;
    CG_mvProcessClientList();
    pack(5, 87, 0, 0, 0, 0, 0, 0, 0, 15, 0); // charge 93 %
    CG_mvUpdateClientInfo(5);
    cg_entities[5].currentState.teamNum = 1; // a medic
    cgs.clientinfo[5].team = TEAM_AXIS;
    // Put back at the end because the value lives in a global. The check in between is an EXPECT,
    // which carries on after a mismatch, so the restore is still reached.
    const int saved = cg.medicChargeTime[0];
    cg.medicChargeTime[0] = 100000000;
    playerState_t ps;
    std::memset(&ps, 0, sizeof(ps));
    CG_mvTransitionPlayerState(&ps);
    // 93 x 100000000 / 100 worked out wide
    EXPECT_EQ(ps.classWeaponTime, cg.time - 93000000);
    cg.medicChargeTime[0] = saved;
}

TEST_F(MultiviewTest, TheSpectatorHelpIsNotTheDemoHelp)
{
    const int saved = cg_specHelp.integer;
    // Written straight into the module's copy, past the host's cvar, so the test has to restore it
    // by hand, and the opened help window with it.
    cg_specHelp.integer = 1;
    cg.snap->ps.powerups[PW_MVCLIENTLIST] = 1 << 1;
    CG_mvProcessClientList();
    EXPECT_NE(cgInput.spechelpWindow, 0);
    EXPECT_EQ(cgInput.demohelpWindow, 0);
    cg_specHelp.integer = saved;
    cgInput.spechelpWindow = 0;
}

TEST_F(MultiviewTest, AClientNotFollowedIsLeftAlone)
{
    pack(5, 87, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    CG_mvUpdateClientInfo(5);
    // For client 40 the slot would be 63 - 80 = -17, so the followed check must come before any
    // status word is read.
    CG_mvUpdateClientInfo(40);
    EXPECT_EQ(cgMv.clients[5].health, 0);
}

TEST_F(MultiviewTest, AGrenadeTimerStartsWhenTheThrowBeginsAndAStateChangeClearsIt)
{
    cg.snap->ps.powerups[PW_MVCLIENTLIST] = 1 << 2;
    CG_mvProcessClientList();
    cg_entities[2].currentState.weapon = 9;
    pack(2, 100, 0, 0, 0, 2, 0, 0, 0, 0, 0);
    CG_mvUpdateClientInfo(2);
    EXPECT_EQ(cgMv.clients[2].grenadeTimeLeft, 4000);
    cg.time += 1500;
    // The packed state is still 2, so the start time is kept and the timer counts down from it:
    // 4000 - 1500 = 2500.
    CG_mvUpdateClientInfo(2);
    EXPECT_EQ(cgMv.clients[2].grenadeTimeLeft, 2500);
    pack(2, 100, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    CG_mvUpdateClientInfo(2);
    EXPECT_EQ(cgMv.clients[2].grenadeTimeLeft, 0);
    EXPECT_EQ(cgMv.clients[2].grenadeTimeStart, 0);
}

TEST_F(MultiviewTest, TheFirstClientFillsTheScreenAndASecondGetsASmallWindow)
{
    cg.demoPlayback = ktrue; // no spectator help
    cg.snap->ps.powerups[PW_MVCLIENTLIST] = 1 << 1;
    CG_mvProcessClientList();
    // The mask is the whole list, not a change to it, so client 1's bit must stay set for it to
    // remain followed.
    cg.snap->ps.powerups[PW_MVCLIENTLIST] = 1 << 1 | 1 << 2;
    CG_mvProcessClientList();
    cg_window_t* main = CG_mvClientLocate(1);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, cgMv.mvCurrentMainview);
    EXPECT_EQ(main->w, 640);
    EXPECT_EQ(main->h, 480);
    cg_window_t* second = CG_mvCreate(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->x, 54);
    EXPECT_EQ(second->y, 310);
    EXPECT_EQ(second->w, 128);
    EXPECT_EQ(second->h, 96);
    EXPECT_TRUE(CG_mvMergedClientLocate(2));
    EXPECT_FALSE(CG_mvMergedClientLocate(3));
    EXPECT_STREQ(cgMv.mvOverlay[0].info, "^1* 1");
}

TEST_F(MultiviewTest, ClosingTheMainViewMovesAnotherWindowsClientIntoIt)
{
    cg.demoPlayback = ktrue;
    cg.snap->ps.powerups[PW_MVCLIENTLIST] = 1 << 1 | 1 << 2;
    CG_mvProcessClientList();
    cg_window_t* main = cgMv.mvCurrentMainview;
    ASSERT_NE(main, nullptr);
    cg_window_t* second = CG_mvCreate(2);
    ASSERT_NE(second, nullptr);
    CG_mvOverlayUpdate();
    // every followed client has a window: the other window swaps in and is the one to close
    EXPECT_EQ(CG_mvFindNonMainview(), second);
    // The low byte of mvInfo is the number of the client shown; the mask drops the bits above it.
    // The windows stay where they are and trade clients, 1 and 2.
    EXPECT_EQ(main->mvInfo & 0xff, 2);
    EXPECT_EQ(second->mvInfo & 0xff, 1);
}

TEST_F(MultiviewTest, AFollowedClientWithoutAWindowTakesOverTheMainView)
{
    cg.demoPlayback = ktrue;
    cg.snap->ps.powerups[PW_MVCLIENTLIST] = 1 << 1 | 1 << 4;
    CG_mvProcessClientList();
    cg_window_t* main = cgMv.mvCurrentMainview;
    ASSERT_NE(main, nullptr);
    // Client 4 is followed but has no window, so there is nothing to swap: the main view changes
    // from client 1 to 4 and is itself the window returned.
    EXPECT_EQ(CG_mvFindNonMainview(), main);
    EXPECT_EQ(main->mvInfo & 0xff, 4);
}

TEST_F(MultiviewTest, ServerRequestsNameFollowedClientsOnly)
{
    cg.snap->ps.powerups[PW_MVCLIENTLIST] = 1 << 1;
    CG_mvProcessClientList();
    cgs.maxclients = 64;
    cgs.clientinfo[1].infoValid = ktrue;
    cgs.clientinfo[3].infoValid = ktrue;
    // The handlers read their client number from the command arguments. Fetching this server
    // command splits it into arguments, so the 3 stands where a typed one would and the x merely
    // fills the command's place.
    host.addServerCommand("x 3");
    trap_GetServerCommand(host.serverCommandSequence());
    CG_mvNew_f();    // 3 is not followed yet
    CG_mvDelete_f(); // nor can it be dropped
    CG_mvToggleAll_f();
    // Two commands from three calls: dropping client 3 sends nothing, and the toggle asks for none
    // because client 1 is already followed.
    EXPECT_EQ(host.clientCommands(), std::vector<std::string>({"mvadd 3\n", "mvnone\n"}));
}

} // namespace
} // namespace hudtest
