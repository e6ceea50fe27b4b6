// Centre prints (shown as big popups, with a priority that holds off lesser prints for a
// while), the objective print near an objective, and the screen-fade request.
#include <climits>
#include <cstring>

#include "cg_hud.h"
#include "cg_players.h"

// Holds the state of the objective print and the priority of the centre print, whose time stamp
// lives in cg. A centre print passes a priority test, goes to the popup list and stamps its time;
// CG_DrawCenterString must then run regularly to expire the stamp and release the priority.
// Objective text is wrapped once when posted and painted line by line until its short fade ends.
// CG_Fade merely records a target, which the blend code approaches frame by frame.
cg_messages_t cgMessages;

namespace
{
const int kCenterPopupType = 4;
const int kObjectiveWrap = 36;
const int kObjectiveLineChars = 56;

void postCenterPrint(const char* text, qhandle_t shader, vkr_centerPopup_t popup)
{
    if (popup)
        popup(kCenterPopupType, text, shader);
}
} // namespace

void CG_CenterPopup(int type, const char* text, qhandle_t shader)
{
    CG_AddPMItemBig(type, text, shader);
}

// An active print with a priority above 0 blocks this one. Otherwise the new print replaces the
// old and resets the priority to 0, so later plain prints can replace it in turn.
void VKR_CenterPrint(const char* text, int time, int* printTime, int* priority, qhandle_t shader,
                     vkr_centerPopup_t popup)
{
    if (*printTime && *priority > 0)
        return;
    postCenterPrint(text, shader, popup);
    *printTime = time;
    *priority = 0;
}

void VKR_PriorityCenterPrint(const char* text, int time, int requested, int* printTime,
                             int* priority, qhandle_t shader, vkr_centerPopup_t popup)
{
    // Equal priority gets through: with 2 held, a request of 2 replaces it and a request of 1 is
    // dropped.
    if (*printTime && requested < *priority)
        return;
    postCenterPrint(text, shader, popup);
    *printTime = VKR_HoldToInt((long long)time + 2000);
    *priority = requested;
}

void CG_CenterPrint(const char* str, int y, int charWidth)
{
    (void)y, (void)charWidth;
    VKR_CenterPrint(str, cg.time, &cg.centerPrintTime, &cgMessages.centerPrintPriority,
                    cgHudMedia.pmImages[kCenterPopupType], CG_CenterPopup);
}

void CG_PriorityCenterPrint(const char* str, int y, int charWidth, int priority)
{
    (void)y, (void)charWidth;
    VKR_PriorityCenterPrint(str, cg.time, priority, &cg.centerPrintTime,
                            &cgMessages.centerPrintPriority, cgHudMedia.pmImages[kCenterPopupType],
                            CG_CenterPopup);
}

// the centre-print time in milliseconds, a setting too long for an int held at its end
static int centerPrintMsec(void)
{
    kext_t msec = (kext_t)cg_centertime.value * 1000;
    if (kext_isnan(msec))
        return 0;
    // The limits are tested before the cast, because converting an out-of-range value to int is
    // undefined. A setting of 2.5 gives 2500, and 3000000 gives INT_MAX.
    if (msec >= (kext_t)2147483647.0)
        return INT_MAX;
    if (msec <= (kext_t)-2147483648.0)
        return INT_MIN;
    return (int)msec;
}

// Paints nothing: CG_FadeColor serves here as a clock, and its null result ends the print and
// frees the priority.
void CG_DrawCenterString(void)
{
    if (!cg.centerPrintTime)
        return;
    if (!CG_FadeColor(cg.centerPrintTime, centerPrintMsec()))
    {
        cg.centerPrintTime = 0;
        cgMessages.centerPrintPriority = 0;
    }
}

void CG_ObjectivePrint(const char* str, int charWidth)
{
    // A centre print still being timed keeps the objective text from being replaced.
    if (cg.centerPrintTime)
        return;
    char* text = cgMessages.oidPrint;
    K_strncpyz(text, CG_TranslateString(str), sizeof(cgMessages.oidPrint));
    int len = (int)std::strlen(text);
    int lines = 1;
    bool armed = false;
    for (int i = 1; i < len; i++)
    {
        // Counts from the start of the text, not of the line. The break falls on the first space
        // at or after each multiple of 36, so a space at 40 ends the first line there and the next
        // break is sought from 72.
        if (i % kObjectiveWrap == 0)
            armed = true;
        if (armed && text[i] == ' ')
        {
            text[i] = '\n';
            armed = false;
        }
        if (text[i] == '\n')
            lines++;
    }
    cgMessages.oidPrintTime = cg.time;
    cgMessages.oidPrintY = 360;
    cgMessages.oidPrintCharWidth = charWidth;
    cgMessages.oidPrintLines = lines;
}

void CG_DrawObjectiveInfo(void)
{
    if (!cgMessages.oidPrintTime)
        return;
    // The text lasts 250 ms after posting, so it has to be posted again and again to stay up.
    const float* fade = CG_FadeColor(cgMessages.oidPrintTime, 250);
    if (!fade)
    {
        cgMessages.oidPrintTime = 0;
        return;
    }
    float color[4];
    Vector4Copy(fade, color);
    const fontInfo_t* font = &cgs.limboFont1;
    int saved = vkr_uiCoordinates;
    vkr_uiCoordinates = 1;
    // More lines start higher: one line begins at 402, three at 386.
    int y = 410 - 8 * cgMessages.oidPrintLines;
    for (const char* start = cgMessages.oidPrint; *start;)
    {
        char line[kObjectiveLineChars + 1];
        int n = 0;
        while (start[n] && start[n] != '\n' && n < kObjectiveLineChars)
        {
            line[n] = start[n];
            n++;
        }
        line[n] = 0;
        int width = CG_Text_Width_Ext(line, 0.2f, 0, font);
        CG_Text_Paint_Ext((float)(426 - width / 2), (float)y, 0.2f, 0.2f, color, line, 0, 0,
                          ITEM_TEXTSTYLE_SHADOWED, font);
        y += (int)(cgMessages.oidPrintCharWidth * 1.5f);
        // A line cut at 56 characters resumes with the next character, while a newline is skipped.
        // Either way start advances, so the loop ends.
        start += n;
        if (*start == '\n')
            start++;
    }
    vkr_uiCoordinates = saved;
    trap_R_SetColor(nullptr);
}

void CG_Fade(int r, int g, int b, int a, int time, int duration)
{
    (void)r, (void)g, (void)b;
    cgs.fadeStartTime = time;
    cgs.fadeAlpha = (float)a / 255.0f;
    cgs.fadeDuration = duration;
    // A fade whose end has already come takes effect at once; otherwise the current alpha is left
    // for stepFade to move.
    if ((long long)time + duration <= cg.time)
        cgs.fadeAlphaCurrent = cgs.fadeAlpha;
}
