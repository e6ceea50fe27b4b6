// Demo playback: its keys (scores, camera, time scale, capture, screenshots, multiview),
// the help panel that slides up from the bottom edge and lists them, the multiview
// "Viewing:" label and the overlay pass of the 2D frame.
#include <climits>
#include <cstring>

#include "cg_deploy.h"
#include "cg_overlays.h"
#include "cg_panelbuttons.h"
#include "cg_scoreboard.h"
#include "cg_consolecmds.h"
#include "ui_client_calls.h"

// Turns key events during demo playback into camera, time scale, capture, screenshot and multiview
// commands, and draws the help panel that lists them. CG_DemoClick records the key in cgDemo,
// handles held and camera keys at once and leaves the rest to releaseKey when the key comes up.
// The panel's state is 0 hidden, 1 sliding out and 2 shown or sliding in. Key handling sets that
// state and the slide's end time, and CG_DemoHelpDraw derives position and opacity from them and
// moves 1 to 0 when the slide has run out.
extern vmCvar_t cg_useScreenshotJPEG;

// Shared by the key handlers and the drawing: the keys now held, the host time at which the slide
// ends, the host time of the last camera step and the capture rate read when an F key goes down.
cg_demoKeys_t cgDemo;

namespace
{
// The values are the host's key numbers and index fKeyPressed, so they cannot be renumbered
// freely. F1 to F5 must stay consecutive (145 to 149), because the capture code tests them as a
// range and subtracts KEY_F1.
enum demoKey_t
{
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_BACKSPACE = 127,
    KEY_UPARROW = 132,
    KEY_DOWNARROW = 133,
    KEY_LEFTARROW = 134,
    KEY_RIGHTARROW = 135,
    KEY_CTRL = 137,
    KEY_SHIFT = 138,
    KEY_INS = 139,
    KEY_DEL = 140,
    KEY_F1 = 145,
    KEY_F5 = 149,
    KEY_F11 = 155,
    KEY_F12 = 156,
    KEY_KP_UPARROW = 161,
    KEY_KP_PGUP = 162,
    KEY_KP_LEFTARROW = 163,
    KEY_KP_5 = 164,
    KEY_KP_RIGHTARROW = 165,
    KEY_KP_DOWNARROW = 167,
    KEY_KP_PGDN = 168,
    KEY_KP_INS = 170,
    KEY_MOUSE1 = 178,
    KEY_MOUSE2 = 179,
    KEY_MOUSE3 = 180,
    KEY_MOUSE4 = 181,
    KEY_MWHEELDOWN = 183,
    KEY_MWHEELUP = 184,
};

// CG_DemoHelpDraw multiplies the remaining time by 0.005, which is 1/200, so a new length here
// needs a new factor there.
#define HELP_SLIDE_MS 200

// the milliseconds of the slide still to run, on the wrapping host clock; a slide end further
// on than a whole slide is one left from long ago
int slideLeft(int now)
{
    int left = CG_TimeSince(cgDemo.fadeTime, now);
    return left > HELP_SLIDE_MS ? 0 : left;
}

// a slide from the panel's current point: mirrored while the opposite slide still runs; the
// host clock wraps, and the slide end with it
void startSlide(int* status, int opposite, int newStatus)
{
    int now = trap_Milliseconds();
    // Example: with 50 ms of a slide-out left the panel stands at a quarter of its way. The
    // slide-in then ends 200 - 50 = 150 ms from now, and 1 - 150 * 0.005 is again a quarter, so
    // the panel turns round without a jump.
    int left = slideLeft(now);
    if (*status == opposite && left > 0)
        cgDemo.fadeTime = CG_TimeAfter(now, HELP_SLIDE_MS - left);
    else
        cgDemo.fadeTime = CG_TimeAfter(now, HELP_SLIDE_MS);
    *status = newStatus;
}

void setCvarValue(const char* name, float value)
{
    // "%f" keeps six decimals, which is enough for the 0.1 steps of the time scale to come back as
    // the same value on the next read.
    trap_Cvar_Set(name, va("%f", value));
}

void setTimescale(float value)
{
    // cg.time runs at the scaled rate, so value * 1000 of its milliseconds last about one real
    // second at any speed. At 0.5 the stamp lies 500 ms ahead, at 4 it lies 4000 ms ahead.
    setCvarValue("timescale", value);
    cgInput.timescaleUpdate = CG_TimeAfter(cg.time, VKR_HoldFloatToInt(value * 1000));
}

void timescaleUp(float step)
{
    setTimescale(CG_Cvar_Get("timescale") + step);
}

void timescaleDownSmall(void)
{
    float ts = CG_Cvar_Get("timescale");
    // The step is taken only above 0.1, so stepping down from 1 ends at 0.1 and does not reach
    // zero, where the demo would stand still.
    if (ts > 0.1f)
        setTimescale(ts - 0.1f);
}

void timescaleDown(void)
{
    float ts = CG_Cvar_Get("timescale");
    // Whole steps are taken while the result stays above 0.1, tenths below that. From 3 the key
    // gives 2, 1, 0.9, 0.8 and so on down to 0.1.
    if (ts > 1.1f)
        setTimescale(ts - 1.0f);
    else if (ts > 0.1f)
        setTimescale(ts - 0.1f);
}

// the camera keys step at most once per millisecond of host time
void cameraKey(int key)
{
    int now = trap_Milliseconds();
    if (now <= cgDemo.thirdpersonUpdate)
        return;
    // The time is stored before the step, so a second event in the same millisecond is dropped
    // whichever arrow it comes from.
    cgDemo.thirdpersonUpdate = now;
    float range = CG_Cvar_Get("cg_thirdPersonRange");
    float angle = CG_Cvar_Get("cg_thirdPersonAngle");
    switch (key)
    {
    case KEY_UPARROW:
        // Below 24 the camera goes straight to 6 instead of stepping, so the nearest ranges run
        // 30, 24, 18, 6 and the range never becomes zero or negative.
        setCvarValue("cg_thirdPersonRange", range >= 24 ? range - 6 : 6);
        break;
    case KEY_DOWNARROW:
        if (range < 720)
            setCvarValue("cg_thirdPersonRange", range + 6);
        break;
    case KEY_LEFTARROW:
        angle += 4;
        // The angle is kept from 0 up to but not including 360 by a single wrap: 358 + 4 gives 2,
        // and for the right arrow 2 - 4 gives 358. One wrap is enough for a start value already in
        // that range.
        setCvarValue("cg_thirdPersonAngle", angle >= 360 ? angle - 360 : angle);
        break;
    // Only the right arrow gets here, as CG_DemoClick passes on just the four arrows.
    default:
        angle -= 4;
        setCvarValue("cg_thirdPersonAngle", angle < 0 ? angle + 360 : angle);
        break;
    }
}

// the capture rate cvar of F1 .. F5
const char* aviCvar(int key)
{
    // F3 is 147, so 147 - 145 + 1 gives "demo_avifpsF3". The string lies in va's shared buffer and
    // has to be used before later va calls overwrite it.
    return va("demo_avifpsF%d", key - KEY_F1 + 1);
}

void releaseKey(int key)
{
    // Runs on release, so a key held down acts once however often its press repeats. CG_DemoClick
    // has already cleared the key's own entry in fKeyPressed, while that of a Shift still held
    // remains set.
    switch (key)
    {
    case KEY_ENTER:
        trap_Cvar_Set("cg_thirdperson", CG_Cvar_Get("cg_thirdperson") != 0 ? "0" : "1");
        break;
    case KEY_SPACE:
    case KEY_KP_5:
    case KEY_KP_INS:
        trap_Cvar_Set("timescale", "1");
        // At normal speed 1000 ms of cg.time are one second, the same span setTimescale gives for
        // a value of 1.
        cgInput.timescaleUpdate = CG_TimeAfter(cg.time, 1000);
        break;
    case KEY_BACKSPACE:
        // State 1 counts as off here, so pressing the key again during a slide-out brings the
        // panel back from where it is.
        if (cgInput.demohelpWindow == 2)
            CG_ShowHelp_Off(&cgInput.demohelpWindow);
        else
            CG_ShowHelp_On(&cgInput.demohelpWindow);
        break;
    case KEY_INS:
    case KEY_KP_PGUP:
        CG_mvShowView_f();
        break;
    case KEY_DEL:
    case KEY_KP_PGDN:
        CG_mvHideView_f();
        break;
    case KEY_MOUSE2:
        CG_mvSwapViews_f();
        break;
    case KEY_MOUSE3:
        CG_mvToggleView_f();
        break;
    case KEY_F11:
        // Gives "screenshotJPEG" or plain "screenshot". The newline ends the command in the host's
        // command buffer.
        trap_SendConsoleCommand(va("screenshot%s\n", cg_useScreenshotJPEG.integer ? "JPEG" : ""));
        break;
    case KEY_F12:
        CG_autoScreenShot_f();
        break;
    case KEY_KP_UPARROW:
        timescaleUp(1.0f);
        break;
    case KEY_KP_RIGHTARROW:
        timescaleUp(0.1f);
        break;
    case KEY_KP_LEFTARROW:
        timescaleDownSmall();
        break;
    case KEY_KP_DOWNARROW:
        timescaleDown();
        break;
    case KEY_MWHEELDOWN:
        // The wheel steps the time scale while Shift is held and zooms otherwise.
        if (cgDemo.fKeyPressed[KEY_SHIFT])
            timescaleDownSmall();
        else
            CG_ZoomOut_f();
        break;
    case KEY_MWHEELUP:
        if (cgDemo.fKeyPressed[KEY_SHIFT])
            timescaleUp(0.1f);
        else
            CG_ZoomIn_f();
        break;
    default:
        if (key >= KEY_F1 && key <= KEY_F5)
        {
            char rate[MAX_CVAR_VALUE_STRING];
            // The rate is copied as text, so cl_avidemo gets exactly what the user's cvar holds.
            // This write on release is the one that hands the rate to the host.
            trap_Cvar_VariableStringBuffer(aviCvar(key), rate, sizeof(rate));
            trap_Cvar_Set("cl_avidemo", rate);
        }
        break;
    }
}

void helpColor(const float* base, float t, int surface, vec4_t out)
{
    // The slide's progress t scales only the alpha, and does so before the theme maps the colour,
    // so the panel fades and moves together in either look.
    vec4_t faded = {base[0], base[1], base[2], base[3] * t};
    VKR_ModernThemeColor(faded, out, surface);
}

void helpFill(float x, float y, float w, float h, const float* base, float t)
{
    vec4_t color = {base[0], base[1], base[2], base[3] * t};
    if (VKR_ModernUIEnabled())
        VKR_ModernFill(x, y, w, h, color);
    else
        CG_FillRect(x, y, w, h, color);
}

// offset is the distance of the text line from the panel's top, in virtual screen units.
struct helpLine_t
{
    const char* text;
    int offset;
};

const helpLine_t helpLines[] = {
    {"^nTAB       ^mscores", 22},         {"^nF1-F5     ^mavidemo record", 31},
    {"^nF11-F12   ^mscreenshot", 40},     {"^nKP_DOWN   ^mslow down (--)", 58},
    {"^nKP_LEFT   ^mslow down (-)", 67},  {"^nKP_UP     ^mspeed up (++)", 76},
    {"^nKP_RIGHT  ^mspeed up (+)", 85},   {"^nSPACE     ^mnormal speed", 94},
    {"^nENTER     ^mExternal view", 112}, {"^nLFT/RGHT  ^mChange angle", 121},
    {"^nUP/DOWN   ^mMove in/out", 130},
};
// Follows helpLines in the large panel and starts at 148, where the small panel has its closing
// line. That line then moves to 193 + 18 = 211 in the panel of height 216.
const helpLine_t multiviewHelpLines[] = {
    {"^nMOUSE1    ^mSelect/move view", 148}, {"^nMOUSE2    ^mSwap w/main view", 157},
    {"^nMOUSE3    ^mToggle on/off", 166},    {"^nSHIFT     ^mHold to resize", 175},
    {"^nKP_PGUP   ^mEnable a view", 184},    {"^nKP_PGDN   ^mClose a view", 193},
};
} // namespace

void CG_ShowHelp_On(int* status)
{
    // A panel already shown or sliding in is left alone, as a new start would make it slide in
    // again.
    if (*status == 2)
        return;
    startSlide(status, 1, 2);
}

void CG_ShowHelp_Off(int* status)
{
    // Only the hidden state is refused. A call in state 1 would begin a full slide-out again, so
    // the callers here test for state 2 first.
    if (*status == 0)
        return;
    startSlide(status, 2, 1);
}

void CG_DemoClick(int key, kboolean down)
{
    // character events and other numbers outside the key table are not demo keys
    if (key < 0 || key > 255)
        return;
    // A release whose press was not seen here is ignored, so a key already held when the demo keys
    // took over does not fire its command.
    if (!down && !cgDemo.fKeyPressed[key])
        return;
    cgDemo.fKeyPressed[key] = down;

    switch (key)
    {
    case KEY_TAB:
        if (down)
            CG_ScoresDown_f();
        else
            CG_ScoresUp_f();
        return;
    case KEY_ESCAPE:
        // a slide-out already running goes on from where it is
        if (cgInput.demohelpWindow == 2)
            CG_ShowHelp_Off(&cgInput.demohelpWindow);
        CG_keyOff_f();
        return;
    case KEY_UPARROW:
    case KEY_DOWNARROW:
    case KEY_LEFTARROW:
    case KEY_RIGHTARROW:
        // Reached on press, on key repeat and on release alike, so holding an arrow keeps the
        // camera moving.
        cameraKey(key);
        return;
    case KEY_CTRL:
    case KEY_SHIFT:
    case KEY_MOUSE4:
        // The three keys share one flag, which follows the latest event of any of them.
        cgInput.fResize = down;
        return;
    case KEY_MOUSE1:
        cgInput.fSelect = down;
        return;
    default:
        break;
    }
    if (key >= KEY_F1 && key <= KEY_F5 && down)
    {
        // The press only notes the rate as a number. Capture itself is set by releaseKey when the
        // key comes up.
        cgDemo.aviDemoRate = VKR_HoldFloatToInt(CG_Cvar_Get(aviCvar(key)));
        return;
    }
    if (!down)
        releaseKey(key);
}

void CG_DemoHelpDraw(void)
{
    int* status = &cgInput.demohelpWindow;
    if (*status == 0)
        return;
    // Both sizes end at the same right edge, 460 + 160 = 472 + 148 = 620, and at the same bottom,
    // 204 + 216 = 267 + 153 = 420.
    bool large = cg.mvTotalClients >= 2;
    float x = large ? 460 : 472;
    float w = large ? 160 : 148;
    float h = large ? 216 : 153;
    int top = large ? 204 : 267;
    int diff = slideLeft(trap_Milliseconds());
    float t = 1;
    if (diff < 1)
    {
        // A finished slide-out becomes hidden here, in the drawing, and not by a timer. A finished
        // slide-in keeps state 2, with t at 1 and the resting top.
        if (*status == 1)
        {
            *status = 0;
            return;
        }
    }
    else
    {
        // t is the share of the panel's way up. Sliding in with 50 ms left, t is 1 - 0.25 = 0.75
        // and the large panel's top is 480 - 0.75 * 276 = 273. At t = 1 the top is 204, its
        // resting place, so the slide ends without a jump.
        t = (float)diff * 0.005f;
        if (*status == 2)
            t = 1 - t;
        top = (int)(480 - t * (large ? 276 : 213));
    }

    static const vec4_t outline = {0.5f, 0.5f, 0.5f, 0.5f};
    static const vec4_t panel = {0, 0, 0, 0.6f};
    static const vec4_t band = {0.16f, 0.2f, 0.17f, 0.8f};
    static const vec4_t bandOutline = {0.1f, 0.1f, 0.1f, 0.2f};
    static const vec4_t title = {0.6f, 0.6f, 0.4f, 1};
    static const vec4_t lineText = {0.625f, 0.625f, 0.6f, 1};
    vec4_t color;
    float y = (float)top;
    helpColor(outline, t, 2, color);
    CG_DrawRect(x, y, w, h, 1, color);
    helpFill(x, y, w, h, panel, t);
    helpFill(x, y, w, 13, band, t);
    helpColor(bandOutline, t, 2, color);
    CG_DrawRect(x, y, w, 13, 1, color);
    helpColor(title, t, 0, color);
    CG_Text_Paint_Ext(x + 4, y + 10, 0.16f, 0.21f, color, "DEMO CONTROLS", 0, 0,
                      ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont1);

    // One colour serves all the lines below, and the ^n and ^m codes in the texts colour the key
    // and its meaning.
    helpColor(lineText, t, 0, color);
    int last = 0;
    for (const helpLine_t& line : helpLines)
    {
        CG_Text_Paint_Ext(x + 4, y + line.offset, 0.19f, 0.19f, color, line.text, 0, 0,
                          ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont2);
        last = line.offset;
    }
    if (large)
        for (const helpLine_t& line : multiviewHelpLines)
        {
            CG_Text_Paint_Ext(x + 4, y + line.offset, 0.19f, 0.19f, color, line.text, 0, 0,
                              ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont2);
            last = line.offset;
        }
    CG_Text_Paint_Ext(x + 4, y + last + 18, 0.19f, 0.19f, color, "^nBACKSPACE ^mhelp on/off", 0, 0,
                      ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont2);
}

kboolean CG_ViewingDraw(void)
{
    // Without multiview clients or a main view there is nothing to name, and the result tells the
    // caller that no label was drawn.
    if (!cg.mvTotalClients || !cgMv.mvCurrentMainview)
        return kfalse;
    static const vec4_t colorBg = {0.16f, 0.2f, 0.17f, 0.8f};
    static const vec4_t colorBorder = {0.2f, 0.2f, 0.2f, 0.4f};
    static const vec4_t colorHdr = {0.6f, 0.6f, 0.4f, 1};
    static const vec4_t colorName = {0.625f, 0.625f, 0.6f, 1};
    // The low byte of mvInfo is the client number. It can be as high as 255, so it is checked
    // against MAX_CLIENTS before it indexes clientinfo, and a number beyond that shows an empty
    // name.
    int client = cgMv.mvCurrentMainview->mvInfo & 0xff;
    const char* name = client < MAX_CLIENTS ? cgs.clientinfo[client].name : "";
    int w1 = CG_Text_Width_Ext("Viewing:", 0.25f, 0, &cgs.limboFont1);
    int w2 = CG_Text_Width_Ext(name, 0.3f, 0, &cgs.limboFont2);
    // With widths 40 and 60 the box is 110 wide and runs from 2 to 112. The label covers 4 to 44
    // and the name 49 to 109, which leaves a gap of 5 between them and 3 at the right.
    CG_DrawRect(2, 78, (float)(w1 + w2 + 10), 19, 1, colorBorder);
    CG_FillRect(2, 78, (float)(w1 + w2 + 10), 19, colorBg);
    CG_Text_Paint_Ext(4, 93, 0.25f, 0.3f, colorHdr, "Viewing:", 0, 0, ITEM_TEXTSTYLE_SHADOWED,
                      &cgs.limboFont1);
    CG_Text_Paint_Ext((float)(w1 + 9), 93, 0.3f, 0.3f, colorName, name, 0, 0,
                      ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont2);
    return ktrue;
}

void CG_DrawOverlays(void)
{
    if (cg.demoPlayback)
        CG_DemoHelpDraw();
}
