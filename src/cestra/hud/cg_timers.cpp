// What the player sees around a round: the warmup countdown and waiting lines, the
// intermission with its automatic actions, the level shot fading for a new spectator, and the
// connection-interrupted warning.
#include <cstring>

#include "cg_deploy.h"
#include "cg_players.h"

// Draws the messages around a round and triggers the delayed intermission actions. Each draw
// function takes its state from cg and cgs when called; little is kept here beyond two pending
// deadlines. CG_DrawWarmup shows either the countdown or the waiting line with the ready hint,
// both painted through CG_WarmupLineLinux. CG_DrawIntermission sets the deadlines on one call and
// fires them on a later one, so the actions depend on it being called repeatedly.
extern vmCvar_t cg_timescale;

namespace
{
const int kChanAnnouncer = 7;
const int kAutoActionDemoStop = 1;
const int kAutoActionScreenshot = 2;
const int kAutoActionStatsDump = 4;

// the pending automatic actions of the intermission; 0 when none
int pendingScreenshotTime;
int pendingDemoStopTime;

bool followingWithoutLimbo(void)
{
    // True when bit 0x1000 is set and bit 0x4000 is clear; with both set the masked value is
    // 0x5000 and the test fails.
    return (cg.snap->ps.pm_flags & 0x5000) == 0x1000;
}

void drawReadyHint(void)
{
    if (cg.demoPlayback || !cg.snap || cg.snap->ps.persistant[PERS_TEAM] == TEAM_SPECTATOR ||
        followingWithoutLimbo())
        return;
    char key[32] = "(?\?\?)";
    int first = -1, second = -1;
    trap_Key_KeysForBinding("ready", &first, &second);
    if (first >= 0)
        trap_Key_KeynumToStringBuf(first, key, sizeof(key));
    if (!key[0] || !std::strcmp(key, "(?\?\?)"))
        CG_WarmupLineLinux(CG_TranslateString("Type ^3\\ready^* in the console to start"), 208);
    else
        CG_WarmupLineLinux(va("Press ^3%s^* to start", key), 208);
}

void drawCountdown(void)
{
    // times are wrapping counters: the difference is taken modulo 2^32
    int left = (int)((unsigned)cg.warmup - (unsigned)cg.time);
    // The display adds one to the whole seconds left: 2500 ms gives sec 2 and shows 3. Once the
    // time has passed, sec stays 0 and the line shows 1.
    int sec = left < 0 ? 0 : left / 1000;
    CG_WarmupLineLinux(va("%s %i", CG_TranslateString("(WARMUP) Match begins in:"), sec + 1), 120);
    // The last second seen is remembered so that a beep sounds once per change, not on each draw.
    // The lateness test matters only when left is negative: -50 still beeps, -150 does not.
    if (sec == cg.warmupCount)
        return;
    cg.warmupCount = sec;
    // the beeps at 3, 2 and 1, unless the display is late
    if (sec <= 2 && left - sec * 1000 >= -99)
        trap_S_StartLocalSound(cgDeployMedia.vkrCountBeep, kChanAnnouncer);
}

void runAutoActions(void)
{
    // The latch lets this block run once. The statistics dump happens at once, while the
    // screenshot waits 1 second and the end of recording 5 seconds.
    if (!cg.latchAutoActions)
    {
        cg.latchAutoActions = ktrue;
        // near the clock's end the deadlines hold there instead of wrapping into the past
        if (cg_autoAction.integer & kAutoActionScreenshot)
            pendingScreenshotTime = VKR_HoldToInt((long long)cg.time + 1000);
        if (cg_autoAction.integer & kAutoActionStatsDump)
            CG_dumpStats_f();
        if (cg_autoAction.integer & kAutoActionDemoStop)
            pendingDemoStopTime = VKR_HoldToInt((long long)cg.time + 5000);
    }
    // The deadline is cleared before the action, so it fires a single time.
    if (pendingScreenshotTime && pendingScreenshotTime < cg.time)
    {
        pendingScreenshotTime = 0;
        CG_autoScreenShot_f();
    }
    if (pendingDemoStopTime && pendingDemoStopTime < cg.time)
    {
        pendingDemoStopTime = 0;
        trap_SendConsoleCommand("stoprecord\n");
    }
}
} // namespace

void CG_WarmupLineLinux(const char* text, int y)
{
    static const float kWhite[4] = {1, 1, 1, 1};
    // Centres the line on x = 426: a text 100 units wide starts at 376.
    int width = CG_Text_Width_Ext(text, 0.2f, 0, &cgs.limboFont1);
    CG_Text_Paint_Ext((float)(426 - width / 2), (float)y, 0.2f, 0.2f, kWhite, text, 0, 0,
                      ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont1);
}

void CG_DrawWarmup(void)
{
    wideCanvas_t wide;
    if (cg.warmup)
    {
        drawCountdown();
        return;
    }
    if (cgs.gamestate != GS_WAITING_FOR_PLAYERS && cgs.gamestate != GS_WARMUP)
        return;
    const char* players = cgs.minclients == 1 ? "player" : "players";
    CG_WarmupLineLinux(
        va(CG_TranslateString("^3WARMUP:^7 Waiting on ^2%i^7 %s"), cgs.minclients, players), 194);
    drawReadyHint();
}

void CG_DrawIntermission(void)
{
    // Playing a demo shows the debriefing without triggering screenshots, dumps or the stop
    // command.
    if (cg.demoPlayback)
    {
        CG_Debriefing_Draw();
        return;
    }
    runAutoActions();
    CG_Debriefing_Draw();
}

void CG_DrawLevelShotFade(void)
{
    if (!cg.snap || cg.snap->ps.persistant[PERS_TEAM] != TEAM_SPECTATOR)
        return;
    int t = CG_TimeSince(cg.time, cg.levelshotFadeStart);
    if (t > 2000)
        return;
    // Opacity falls from 1 at the start to 0.5 after 1000 ms and 0 at 2000 ms; the clamp also
    // covers a negative elapsed time.
    float a = 1.0f - 0.0005f * (float)t;
    a = a < 0 ? 0 : (a > 1 ? 1 : a);
    wideCanvas_t wide;
    const float white[4] = {1, 1, 1, a};
    const float black[4] = {0, 0, 0, a};
    CG_HudViewportFull();
    trap_R_SetColor(white);
    CG_DrawPic(0, 58, 854, 364, cgDeployMedia.levelshotShader);
    trap_R_SetColor(nullptr);
    // The black bands meet the picture exactly: the upper one ends at -85 + 143 = 58, and the
    // lower one starts at 58 + 364 = 422.
    CG_FillRect(-5, -85, 862, 143, black);
    CG_FillRect(-5, 422, 862, 143, black);
}

void CG_DrawDisconnect(void)
{
    if ((cg.demoPlayback && cg_timescale.value != 1.0f) || cg.serverRespawning || !cg.snap)
        return;
    usercmd_t cmd;
    // Looks 63 commands back. If even that one is newer than the last command the snapshot reports
    // as executed, the server has not answered for a long run of input.
    int number = trap_GetCurrentCmdNumber() - 63;
    if (!trap_GetUserCmd(number, &cmd))
        return;
    if (cmd.serverTime <= cg.snap->ps.commandTime || cmd.serverTime > cg.time)
        return;
    wideCanvas_t wide;
    CG_HudViewportAnchor(0.5f, 0.5f);
    const char* text = CG_TranslateString("Connection Interrupted");
    // Half of a 16-unit character is 8, so 22 characters start at 426 - 176 = 250.
    CG_DrawBigString(426 - 8 * CG_DrawStrlen(text), 100, text, 1.0f);
    CG_HudViewportAnchor(1.0f, 1.0f);
    // Bit 9 of the clock makes the icon blink, 512 ms on and 512 ms off.
    if (!(cg.time & 0x200))
        CG_DrawPic(804, 280, 48, 48, cgDeployMedia.disconnectIcon);
}
