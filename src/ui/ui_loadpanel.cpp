// The load panel shown while connecting, downloading and loading a map (modern and classic
// looks), and the download status text.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui_local.h"

#define LOADPANEL_TEXT_SIZE 2560
#define DL_ESTIMATES        80
#define DL_INT_CEILING      2147483000

// Set by UI_DrawLoadPanel for the text builder, which is reached through a button's draw callback
// and so cannot be passed the flag directly.
static kboolean connect_ownerdraw = kfalse;

// A ring of the latest time estimates in seconds; dlIndex is the next slot to overwrite. Their
// average keeps the displayed time from jumping with each new rate.
static int dlEstimates[DL_ESTIMATES];
static bool dlEstimatesReady = false;
static int dlIndex = 0;

static const char* const kDlText = "Downloading:";
static const char* const kEtaText = "Estimated time left:";
static const char* const kXferText = "Transfer rate:";

static const float kLoadAmber[4] = {1.0f, 0.72f, 0.2f, 1.0f};
static const float kLoadWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
static const float kLoadMuted[4] = {0.72f, 0.72f, 0.72f, 1.0f};

// appends without ever failing: what does not fit is cut
static void LoadAppend(char* buffer, int size, const char* text)
{
    int used = (int)strlen(buffer);
    // The copy starts on the old terminator and is given only the room that remains. The buffer
    // must already hold a terminated string.
    if (used < size - 1)
    {
        K_strncpyz(buffer + used, text, size - used);
    }
}

static int LoadCvarInt(const char* name)
{
    char value[64];
    trap_Cvar_VariableStringBuffer(name, value, sizeof(value));
    // Text that does not start with a number yields 0, which the callers treat as unknown or not
    // started.
    return atoi(value);
}

// Seconds left, found as the total time at this rate less the share already copied. For size
// 10240, count 5120 and rate 1024 the total is 10, the share done 10 * 5 / 10 = 5, and 5 seconds
// remain.
int UI_DownloadTimeEstimate(int size, int count, int rate)
{
    if (size <= 0 || rate <= 0)
        return 0;
    // the share done is taken in 64 bits: the product passes 2^31 on large, slow downloads
    long long d = size / rate;
    // Sizes below 1024 would make the divisor zero, so for them nothing is counted as done.
    long long done = size < 1024 ? 0 : d * (count / 1024) / (size / 1024);
    long long left = d - done;
    // When more was counted than the stated size, the difference goes negative and is shown as 0.
    return left < 0 ? 0 : (int)left;
}

void MiniAngleToAxis(vec_t angle, vec2_t axes[2])
{
    // the axes of a turn by -angle degrees
    const double radians = -(double)angle * M_PI / 180.0;
    // For 40 degrees the first axis is (0.766, -0.643) and the second (0.643, 0.766). The second
    // is the first turned by a right angle, so no further trigonometry is needed.
    axes[0][0] = (vec_t)std::cos(radians);
    axes[0][1] = (vec_t)std::sin(radians);
    axes[1][0] = -axes[0][1];
    axes[1][1] = axes[0][0];
}

void SetupRotatedThing(polyVert_t* verts, const vec2_t org, float w, float h, vec_t angle)
{
    vec2_t axes[2];
    MiniAngleToAxis(angle, axes);
    // corners clockwise from the top left, centred on org
    static const float corner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < 4; i++)
    {
        const float cx = corner[i][0] * w, cy = corner[i][1] * h;
        // Each corner is its offset along both axes, added to the centre. With w = h = 100, org at
        // 0,0 and 40 degrees, the top left corner (-50, -50) lands at about (-70.4, -6.2).
        verts[i].xyz[0] = org[0] + cx * axes[0][0] + cy * axes[1][0];
        verts[i].xyz[1] = org[1] + cx * axes[0][1] + cy * axes[1][1];
        verts[i].xyz[2] = 0;
        // The unrotated corner moved by a half gives texture coordinates from 0 to 1, so the
        // picture turns together with the quad.
        verts[i].st[0] = corner[i][0] + 0.5f;
        verts[i].st[1] = corner[i][1] + 0.5f;
        for (int j = 0; j < 4; j++)
            verts[i].modulate[j] = 255;
    }
}

void UI_LoadPanel_RenderPercentageMeter(panel_button_t* button)
{
    float x = button->rect.x, y = button->rect.y, w = button->rect.w, h = button->rect.h;
    // The scaling works on local copies, so the button's own rectangle is not scaled again on the
    // next draw. It has to come before the centre is computed.
    AdjustFrom640(&x, &y, &w, &h);
    // 40 degrees: cosine 0.76604444, sine 0.64278764
    const vec2_t org = {x + w * 0.5f, y + h * 0.5f};
    polyVert_t verts[4];
    SetupRotatedThing(verts, org, w, h, 40.0f);
    trap_R_Add2dPolys(verts, 4, button->hShaderNormal);
}

const char* UI_DownloadInfo(const char* downloadName)
{
    // The text lives in a static buffer: the next call overwrites it, so a caller that wants to
    // keep it must copy it.
    static char result[MAX_STRING_CHARS];
    if (!dlEstimatesReady)
    {
        for (int& e : dlEstimates)
        {
            // The ring starts full of one-minute guesses, so the average can always divide by 80.
            // After a first real estimate of 20 the average is (79 * 60 + 20) / 80 = 59, and it
            // moves towards real values over further calls.
            e = 60;
        }
        dlEstimatesReady = true;
    }
    int size = LoadCvarInt("cl_downloadSize");
    int count = LoadCvarInt("cl_downloadCount");
    int time = LoadCvarInt("cl_downloadTime");
    char name[MAX_STRING_CHARS];
    char safeName[MAX_STRING_CHARS];
    K_StripControlChars(downloadName, safeName, sizeof(safeName));
    if (size > 0)
    {
        // The percentage is worked out in float because count * 100 would overflow an int beyond
        // about 21 million bytes.
        Com_sprintf(name, sizeof(name), "%s (%d%%)", safeName,
                    (int)((float)count * 100.0f / (float)size));
    }
    else
    {
        K_strncpyz(name, safeName, sizeof(name));
    }
    char copied[64];
    char total[64];
    UI_ReadableSize(copied, sizeof(copied), count);
    UI_ReadableSize(total, sizeof(total), size);
    // With under 4096 bytes copied or no start time, a rate would mean little, so no estimate is
    // made and the ring is left as it is.
    if (count < 4096 || !time)
    {
        Com_sprintf(result, sizeof(result), "%s, %s %s, %s estimating...\n%s, %s copied", kDlText,
                    name, total, kEtaText, kXferText, copied);
        return result;
    }
    int elapsed = uiInfo.uiDC.realTime - time;
    int seconds = elapsed / 1000;
    // In the first second the whole-second count is 0; the rate then stays 0 and the text falls
    // back to "estimating".
    int rate = seconds ? count / seconds : 0;
    char timeLeft[64] = "";
    if (size && rate)
    {
        // One estimate is stored for each call that has a size and a rate, so the average covers
        // the last 80 such calls, not a fixed span of time.
        dlEstimates[dlIndex] = UI_DownloadTimeEstimate(size, count, rate);
        dlIndex = (dlIndex + 1) % DL_ESTIMATES;
        long long sum = 0;
        for (int e : dlEstimates)
        {
            sum += e;
        }
        UI_PrintTime(timeLeft, sizeof(timeLeft), (int)(sum / DL_ESTIMATES));
    }
    if (rate)
    {
        char xfer[64];
        UI_ReadableSize(xfer, sizeof(xfer), rate);
        Com_sprintf(result, sizeof(result), "%s, %s %s, %s, %s, %s\n %s/sec, %s copied", kDlText,
                    name, total, kEtaText, timeLeft, kXferText, xfer, copied);
    }
    else if (size == 0)
    {
        // Without a known size the total is left out of the line.
        Com_sprintf(result, sizeof(result), "%s, %s, %s estimating...\n%s, %s copied", kDlText,
                    name, kEtaText, kXferText, copied);
    }
    else
    {
        Com_sprintf(result, sizeof(result), "%s, %s %s, %s estimating...\n%s, %s copied", kDlText,
                    name, total, kEtaText, kXferText, copied);
    }
    return result;
}

static void LoadServerInfo(char* info, int size)
{
    trap_GetConfigString(0, info, size);
}

static const char* LoadStateLine(const uiClientState_t* cs)
{
    // The two counted lines come from va, whose storage is reused by later calls, so the result
    // should be used or copied soon.
    switch (cs->connState)
    {
    case CA_CONNECTING:
        return va(trap_TranslateString("Awaiting connection...%i"), cs->connectPacketCount);
    case CA_CHALLENGING:
        return va(trap_TranslateString("Awaiting challenge...%i"), cs->connectPacketCount);
    case CA_CONNECTED:
        return trap_TranslateString("Awaiting gamestate...");
    case CA_LOADING:
        return "Loading map and game assets";
    case CA_PRIMED:
        return "Waiting for first snapshot";
    case CA_ACTIVE:
        return "Connected";
    default:
        return "Preparing connection";
    }
}

static int LoadClampInt(int value)
{
    // Brings a cvar value into a range fit for the arithmetic of the modern look: -5 becomes 0,
    // 1000 stays, and 2147483647 becomes 2147483000.
    if (value <= 0)
    {
        return 0;
    }
    return value >= 2147483008 ? DL_INT_CEILING : value;
}

// ---- modern look

static void LoadDrawModern(kboolean ownerdraw)
{
    // The previous draw mode is kept and put back on the last line; a return added in between
    // would leave mode 1 active for later drawing.
    int oldMode = VKR_ViewportSetDrawMode(1);
    uiClientState_t cs;
    trap_GetClientState(&cs);
    char info[MAX_INFO_STRING];
    LoadServerInfo(info, sizeof(info));
    char downloadName[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer("cl_downloadName", downloadName, sizeof(downloadName));
    char mapName[64] = "";
    // The map name is only taken from the loading state onwards, which relies on the connection
    // states being declared in order. Before that the name stays empty and the heading and picture
    // use their defaults.
    if (cs.connState >= CA_LOADING)
    {
        K_strncpyz(mapName, Info_ValueForKey(info, "mapname"), sizeof(mapName));
    }
    const char* heading = mapName[0] ? mapName : "CONNECTING";
    VKR_ModernBackdrop("vkr2_ui/background");
    VKR_ModernPanel(0, 0, 852, 480, 0.62f);
    VKR_ModernText(26, 42, 0.23f, 800, kLoadAmber, "vkr2 Unofficial community Project", ktrue);
    VKR_ModernText(26, 76, 0.42f, 800, kLoadWhite, heading, ktrue);

    VKR_ModernPanel(24, 96, 516, 284, 0.96f);
    const char* picture = va("levelshots/%s", mapName[0] ? mapName : "unknownmap");
    // A map without its own picture yields handle 0 and gets the general one instead.
    if (!trap_R_RegisterShaderNoMip(picture))
    {
        picture = "levelshots/unknownmap";
    }
    VKR_ModernImage(picture, 30, 102, 504, 252);
    VKR_ModernText(38, 371, 0.17f, 480, kLoadMuted,
                   mapName[0] ? mapName : "Map preview available after server gamestate", kfalse);

    VKR_ModernPanel(556, 96, 272, 284, 0.96f);
    VKR_ModernText(572, 121, 0.16f, 240, kLoadAmber, "SERVER CONNECTION", ktrue);
    VKR_ModernParagraph(572, 145, 0.22f, 240, 16, 3, kLoadWhite, cs.servername);
    VKR_ModernParagraph(572, 199, 0.17f, 240, 13, 7, kLoadMuted,
                        Info_ValueForKey(cs.updateInfoString, "motd"));
    // The message is shown only up to the challenge state; in later states it is not drawn even if
    // it is still set.
    if (cs.connState <= CA_CHALLENGING && cs.messageString[0])
    {
        VKR_ModernParagraph(572, 300, 0.17f, 240, 12, 6, kLoadAmber, cs.messageString);
    }
    char status[MAX_STRING_CHARS];
    // The state line is copied because it may lie in va's shared storage and more formatting
    // follows.
    K_strncpyz(status, LoadStateLine(&cs), sizeof(status));
    // A negative value stands for no measurable progress; it is what the bar receives unless a
    // download is being shown.
    float progress = -1.0f;
    char footer[MAX_STRING_CHARS] = "";
    if (!ownerdraw && downloadName[0])
    {
        int count = LoadClampInt(LoadCvarInt("cl_downloadCount"));
        int size = LoadClampInt(LoadCvarInt("cl_downloadSize"));
        int start = LoadClampInt(LoadCvarInt("cl_downloadTime"));
        progress = VKR_ModernProgress(count, size);
        int elapsed = uiInfo.uiDC.realTime - start;
        // Needs a start time and at least one second, which also rules out division by zero.
        // 3000000 bytes in 1500 ms give 2000000 a second; the double keeps count * 1000 from
        // overflowing.
        int rate = start <= 0 || elapsed < 1000 ? 0 : (int)((double)count * 1000.0 / elapsed);
        char timeLeft[64];
        if (rate > 0 && count < size)
        {
            // Both conditions above matter: the rate is not zero and the remainder is positive.
            // With 7000000 bytes left at 2000000 a second this gives 3 seconds.
            UI_PrintTime(timeLeft, sizeof(timeLeft), (size - count) / rate);
        }
        else
        {
            K_strncpyz(timeLeft, "estimating", sizeof(timeLeft));
        }
        char done[64];
        char total[64];
        char speed[64];
        UI_ReadableSize(done, sizeof(done), count);
        if (size > 0)
        {
            UI_ReadableSize(total, sizeof(total), size);
        }
        else
        {
            K_strncpyz(total, "unknown size", sizeof(total));
        }
        if (rate > 0)
        {
            UI_ReadableSize(speed, sizeof(speed), rate);
        }
        else
        {
            K_strncpyz(speed, "--", sizeof(speed));
        }
        Com_sprintf(footer, sizeof(footer), "%s / %s  |  %s/s  |  %s %s", done, total, speed,
                    trap_TranslateString(kEtaText), timeLeft);
        VKR_ModernText(572, 288, 0.17f, 240, kLoadAmber, "DOWNLOADING CONTENT", ktrue);
        // During a download the file name takes the place of the state line, with its control
        // characters removed.
        K_StripControlChars(downloadName, status, sizeof(status));
    }
    VKR_ModernPanel(24, 394, 804, 70, 0.96f);
    VKR_ModernText(38, 415, 0.19f, 770, kLoadWhite, status, ktrue);
    VKR_ModernBar(38, 429, 776, 5, progress, trap_Milliseconds());
    // The footer is filled only by the download branch, so in other states the hint about
    // cancelling appears here.
    VKR_ModernText(38, 452, 0.15f, 770, kLoadMuted, footer[0] ? footer : "ESC / cancel connection",
                   kfalse);
    VKR_ViewportSetDrawMode(oldMode);
}

// ---- classic look

static fontInfo_t bg_loadscreenfont1;
static fontInfo_t bg_loadscreenfont2;
static kboolean bg_loadscreeninited = kfalse;

// The style refers to the font by address, so it can be set up statically while the font itself is
// registered on the first classic draw.
static panel_button_text_t projectHeaderTxt = {0.32f, 0.32f, {1, 1, 1, 0.9f},
                                               0,     1,     &bg_loadscreenfont1};
static panel_button_text_t campaignpTxt = {0.2f, 0.2f, {1, 1, 1, 0.6f}, 0, 0, &bg_loadscreenfont2};

// the loading text of the classic look
const char* UI_LoadPanel_LoadingText(void)
{
    // The result is static and is rebuilt by each call, so the caller must copy it before changing
    // it.
    static char buffer[LOADPANEL_TEXT_SIZE];
    uiClientState_t cs;
    trap_GetClientState(&cs);
    char info[MAX_INFO_STRING];
    LoadServerInfo(info, sizeof(info));
    Com_sprintf(buffer, sizeof(buffer), "Connecting to:\n %s^*\n", cs.servername);
    LoadAppend(buffer, sizeof(buffer), Info_ValueForKey(cs.updateInfoString, "motd"));
    // In owner-draw mode the text ends after the server name and its message of the day; status
    // and download lines are left out.
    if (connect_ownerdraw)
    {
        return buffer;
    }
    char downloadName[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer("cl_downloadName", downloadName, sizeof(downloadName));
    const char* line = "";
    // When ui_connecting is 0 the connection state chooses the line; otherwise only a running
    // download supplies one. UI_DrawLoadPanel may reset this cvar after drawing, so the next frame
    // can take the other path.
    if (trap_Cvar_VariableValue("ui_connecting") == 0)
    {
        switch (cs.connState)
        {
        case CA_DISCONNECTED:
            // A download can be going on while disconnected, so this state shows download
            // information and not a waiting line.
            line = UI_DownloadInfo(downloadName);
            break;
        case CA_CONNECTING:
        case CA_CHALLENGING:
            line = LoadStateLine(&cs);
            break;
        case CA_CONNECTED:
            line = downloadName[0] ? UI_DownloadInfo(downloadName)
                                   : trap_TranslateString("Awaiting gamestate...");
            break;
        default:
            break;
        }
    }
    else if (trap_Cvar_VariableValue("ui_dl_running") != 0)
    {
        line = UI_DownloadInfo(downloadName);
    }
    LoadAppend(buffer, sizeof(buffer), "\n");
    LoadAppend(buffer, sizeof(buffer), line);
    LoadAppend(buffer, sizeof(buffer), "^*");
    if (cs.connState <= CA_CHALLENGING && cs.messageString[0])
    {
        LoadAppend(buffer, sizeof(buffer), "\n");
        LoadAppend(buffer, sizeof(buffer), cs.messageString);
        LoadAppend(buffer, sizeof(buffer), "^*");
    }
    return buffer;
}

static void UI_LoadPanel_RenderLoadingText(panel_button_t* button)
{
    char buffer[LOADPANEL_TEXT_SIZE];
    // Fitting and splitting both write into the text, so they work on a copy and not on the
    // builder's static buffer.
    K_strncpyz(buffer, UI_LoadPanel_LoadingText(), sizeof(buffer));
    BG_FitTextToWidth_Ext(buffer, button->font->scalex, button->rect.w, sizeof(buffer),
                          button->font->font);
    float y = button->rect.y + 12;
    char* line = buffer;
    // Cuts the text at each newline and paints piece by piece. For "a\n\nb" the middle piece is
    // empty but still moves y down by 8, so blank lines keep their height; a newline at the very
    // end adds no further line.
    while (*line)
    {
        char* end = strchr(line, '\n');
        if (end)
        {
            *end = '\0';
        }
        Text_Paint_Ext(button->rect.x + 4, y, button->font->scalex, button->font->scaley,
                       button->font->colour, line, 0, 0, 0, button->font->font);
        y += 8;
        if (!end)
        {
            break;
        }
        line = end + 1;
    }
}

static void UI_LoadPanel_RenderHeaderText(panel_button_t* button)
{
    uiClientState_t cs;
    trap_GetClientState(&cs);
    char downloadName[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer("cl_downloadName", downloadName, sizeof(downloadName));
    // A file name alone is not enough: the heading says "Downloading..." only in the two states in
    // which the loading text can show download information for it.
    bool downloading =
        downloadName[0] && (cs.connState == CA_DISCONNECTED || cs.connState == CA_CONNECTED);
    BG_PanelButtonsRender_TextExt(button, downloading ? "Downloading..." : "Connecting...");
}

static char loadProjectText[] = "vkr2 Unofficial community Project";

// one row a button: picture, text, rectangle, data, font, key down, key up, draw, finish, shader
// clang-format off
static panel_button_t loadScreenBack    = {"gfx/loading/camp_side", nullptr,         {-5, -110, 862, 700}, {}, nullptr,           nullptr, nullptr, BG_PanelButtonsRender_Img,      nullptr, 0};
static panel_button_t loadScreenMap     = {"levelshots/unknownmap", nullptr,         {0, 58, 854, 364},    {}, nullptr,           nullptr, nullptr, BG_PanelButtonsRender_Img,      nullptr, 0};
static panel_button_t projectHeader     = {nullptr,                 loadProjectText, {20, 42, 812, 16},    {}, &projectHeaderTxt, nullptr, nullptr, BG_PanelButtonsRender_Text,     nullptr, 0};
static panel_button_t loadingPanelText  = {nullptr,                 nullptr,         {20, 300, 160, 244},  {}, &campaignpTxt,     nullptr, nullptr, UI_LoadPanel_RenderLoadingText, nullptr, 0};
static panel_button_t campaignPanelText = {nullptr,                 nullptr,         {20, 402, 140, 32},   {}, &campaignpTxt,     nullptr, nullptr, UI_LoadPanel_RenderHeaderText,  nullptr, 0};
// clang-format on

static panel_button_t* loadpanelButtons[] = {&loadScreenBack,   &loadScreenMap,     &projectHeader,
                                             &loadingPanelText, &campaignPanelText, nullptr};

static void LoadDrawClassic(void)
{
    // Done once, on the first classic draw: the fonts must be registered and the buttons set up
    // before the first render uses them. The modern look does not come through here.
    if (!bg_loadscreeninited)
    {
        trap_R_RegisterFont("courbd", 30, &bg_loadscreenfont1);
        trap_R_RegisterFont("courbd", 30, &bg_loadscreenfont2);
        BG_PanelButtonsSetup(loadpanelButtons);
        bg_loadscreeninited = ktrue;
    }
    BG_PanelButtonsRender(loadpanelButtons);
}

static void LoadClearConnecting(kboolean uihack)
{
    // A caller that passes uihack keeps ui_connecting as it is. The cvar is written only when it
    // is not already 0.
    if (!uihack && trap_Cvar_VariableValue("ui_connecting") != 0)
    {
        trap_Cvar_Set("ui_connecting", "0");
    }
}

void UI_DrawLoadPanel(kboolean forcerefresh, kboolean ownerdraw, kboolean uihack)
{
    static kboolean inside = kfalse;
    (void)forcerefresh;
    // Guards against drawing the panel from within its own drawing: a nested call only does the
    // cvar reset and returns, which prevents endless recursion.
    if (inside)
    {
        LoadClearConnecting(uihack);
        return;
    }
    // Must be set before drawing, because the classic text builder reads it during the render.
    connect_ownerdraw = ownerdraw;
    inside = ktrue;
    if (VKR_ModernUIEnabled())
    {
        LoadDrawModern(ownerdraw);
    }
    else
    {
        LoadDrawClassic();
    }
    LoadClearConnecting(uihack);
    // Cleared last, so the guard covers the whole draw; leaving it set would stop the panel from
    // being drawn again.
    inside = kfalse;
}
