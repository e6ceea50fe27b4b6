// The HUD's text blocks beside popups and centre prints: spectator, follow, deployment and
// reinforcement messages at the left edge, the lives counter, team chat, the objective
// description under the compass and the voice menu's timeout. All on the wide canvas.
#include <cstring>

#include "cg_draw2d.h"
#include "cg_hud.h"
#include "cg_display.h"
#include "cg_players.h"
#include "ui_client_calls.h"

// Draws the HUD's text blocks from the current snapshot, the client info and a few cvars. Each
// drawing function checks for itself whether its block applies. The left-edge messages share one
// vertical offset so that they move down together, and their key names are looked up as they are
// drawn. Team chat, key binding refresh and the voice menu timeout keep their state in cgMessages
// between frames.
extern vmCvar_t cg_descriptiveText, cg_redlimbotime, cg_bluelimbotime, cg_teamChatTime,
    cg_teamChatHeight, cg_drawCompass;

namespace
{
const float kWhite[4] = {1, 1, 1, 1};
const int kObjectiveTexts = 943;

void paint(float x, float y, float scale, const char* text)
{
    CG_Text_Paint_Ext(x, y, scale, scale, kWhite, text, 0, 0, ITEM_TEXTSTYLE_SHADOWED,
                      &cgs.limboFont1);
}

// the key bound to a command in capitals; "ESCAPE" when none is
const char* boundKey(const char* command)
{
    static char name[2][32];
    static int which;
    char* out = name[which];
    which ^= 1;
    int first = -1, second = -1;
    trap_Key_KeysForBinding(command, &first, &second);
    if (first < 0)
        return "ESCAPE";
    trap_Key_KeynumToStringBuf(first, out, sizeof(name[0]));
    K_strupr(out);
    return out;
}

// A client number out of range counts as spectator, which keeps the clientinfo read in bounds and
// makes the limbo and objective blocks stay hidden.
int messageLocalTeam(void)
{
    return cg.clientNum >= 0 && cg.clientNum < MAX_CLIENTS ? cgs.clientinfo[cg.clientNum].team
                                                           : TEAM_SPECTATOR;
}

// the shift that keeps the left-edge messages below the fireteam overlay
float messageOffset(void)
{
    if (CG_VKRFireteamHeight() <= 0)
        return 0;
    float top = CG_VKRFireteamTextY(-480);
    if (CG_PopupMessageBottom() > 0 && CG_PopupMessageBottom() + 6 > top)
        top = CG_PopupMessageBottom() + 6;
    // 104 is the lowest edge that needs no shift. With a popup bottom of 120 that lies below the
    // fireteam text, top is 126 and the offset 22, so the line at 118 is drawn at 140.
    return top > 104 ? top - 104 : 0;
}

// seconds to the team's next deployment; a limbo time of 0 or less has no waves
int deploySeconds(int team)
{
    int limbo = team == TEAM_AXIS ? cg_redlimbotime.integer : cg_bluelimbotime.integer;
    if (limbo <= 0)
        return 0;
    int offset = team >= 0 && team < 4 ? cgs.aReinfOffset[team] : 0;
    // Widening the first operand makes the whole sum 64-bit, so it can't overflow an int.
    long long since = (long long)offset + cg.time - cgs.levelStartTime;
    // The second modulo keeps the phase in 0 to limbo - 1 even before the level start: with a
    // limbo of 30000 and since at -5000, the first remainder is -5000 and the phase 25000.
    int phase = (int)(((since % limbo) + limbo) % limbo);
    // one more than the whole seconds left, like the other wave counters
    return (int)(1 + 0.001 * (limbo - phase));
}
} // namespace

void CG_DrawSpectator(void)
{
    wideCanvas_t wide;
    paint(8, 118, 0.25f, CG_TranslateString("Spectating"));
}

// the limbo line of a follower: the next wave, the penalty lives or none left
static const char* deploymentLine(const playerState_t* ps)
{
    int team = ps->persistant[PERS_TEAM];
    // Any count but zero takes this branch, negative ones included; the penalty value matters only
    // once the respawns are used up.
    if (ps->persistant[PERS_RESPAWNS_LEFT] != 0)
        return va(CG_TranslateString("Deploying in %d seconds"), deploySeconds(team));
    if (ps->persistant[PERS_RESPAWNS_PENALTY] < 0)
        return CG_TranslateString("No more deployments this round");
    // Each penalty life costs one full wave on top of the running one: 2 lives at a limbo time of
    // 30000 and 12 seconds to the next wave give 2 * 30 + 12 = 72. The division comes first, so
    // part seconds of the limbo time are dropped.
    int limbo = team == TEAM_AXIS ? cg_redlimbotime.integer : cg_bluelimbotime.integer;
    return va(CG_TranslateString("Bonus Life! Deploying in %d seconds"),
              ps->persistant[PERS_RESPAWNS_PENALTY] * (limbo / 1000) +
                  CG_CalculateReinfTime(kfalse));
}

// Returns ktrue when the follow state or CG_ViewingDraw has claimed this spot, and kfalse without
// a snapshot or when nobody is followed.
kboolean CG_DrawFollow(void)
{
    wideCanvas_t wide;
    float offset = messageOffset();
    if (CG_ViewingDraw())
        return ktrue;
    if (!cg.snap || !(cg.snap->ps.pm_flags & CG_PMF_FOLLOW))
        return kfalse;
    const playerState_t* ps = &cg.snap->ps;
    // An out-of-range number falls back to slot 0 to keep the clientinfo index valid.
    int followed = ps->clientNum >= 0 && ps->clientNum < MAX_CLIENTS ? ps->clientNum : 0;
    const char* name = cgs.clientinfo[followed].name;
    if (ps->pm_flags & CG_PMF_LIMBO)
    {
        // the last-man-standing rounds have no deployment wave, yet the follow line stays
        if (cgs.gametype != GT_KORV_LMS_HUD)
            paint(8, 118 + offset, 0.25f, deploymentLine(ps));
        if (followed != cg.clientNum)
            paint(8, 136 + offset, 0.25f, va("(%s %s)", CG_TranslateString("Following"), name));
        return ktrue;
    }
    paint(8, 118 + offset, 0.25f, CG_TranslateString("Following"));
    paint(84, 118 + offset, 0.25f, name);
    return ktrue;
}

// the binding table follows the host's keys; read again at most once a second
static void refreshBindings(void)
{
    cg_messages_t* m = &cgMessages;
    // If cg.time has moved back behind the last read, the table is read again at once instead of
    // waiting for the clock to catch up.
    if (m->bindingsRead && cg.time >= m->bindingsReadTime &&
        CG_TimeSince(cg.time, m->bindingsReadTime) < 1000)
        return;
    // Leaving before the time is stored means the read is tried again on the next call.
    if (!CG_DisplayContextReady())
        return;
    Controls_GetConfig();
    m->bindingsReadTime = cg.time;
    m->bindingsRead = ktrue;
}

void CG_DrawSpectatorMessage(void)
{
    if (!cg_descriptiveText.integer || !cg.snap)
        return;
    // Shown to spectators and to players in limbo. CG_DrawLimboMessage excludes both, so the two
    // never share the rows at 154 and 168.
    if (!(cg.snap->ps.pm_flags & CG_PMF_LIMBO) && messageLocalTeam() != TEAM_SPECTATOR)
        return;
    refreshBindings();
    wideCanvas_t wide;
    float offset = messageOffset();
    CG_Text_Paint_Ext(
        8, 154 + offset, 0.2f, 0.2f, kWhite,
        va(CG_TranslateString("Press %s to open Deploy Menu"), boundKey("openlimbomenu")), 0, 0,
        ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont1);
    CG_Text_Paint_Ext(8, 168 + offset, 0.2f, 0.2f, kWhite,
                      va(CG_TranslateString("Press %s to follow next player"), boundKey("+attack")),
                      0, 0, ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont1);
}

void CG_DrawLimboMessage(void)
{
    if (!cg.snap)
        return;
    const playerState_t* ps = &cg.snap->ps;
    if (ps->stats[STAT_HEALTH] > 0 || (ps->pm_flags & CG_PMF_LIMBO) ||
        messageLocalTeam() == TEAM_SPECTATOR || !cg_descriptiveText.integer ||
        cgs.gametype == GT_KORV_LMS_HUD)
        return;
    wideCanvas_t wide;
    float offset = messageOffset();
    if (cgs.gametype == 2 || cgs.gametype == 7)
    {
        CG_Text_Paint_Ext(
            8, 154 + offset, 0.2f, 0.2f, kWhite,
            va(CG_TranslateString("Press %s to open Deploment Menu"), boundKey("openlimbomenu")), 0,
            0, ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont1);
        CG_Text_Paint_Ext(
            8, 168 + offset, 0.2f, 0.2f, kWhite,
            va(CG_TranslateString("Press %s to go into reinforcement queue"), boundKey("+moveup")),
            0, 0, ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont1);
        return;
    }
    const char* line = ps->persistant[PERS_RESPAWNS_LEFT] == 0
                           ? CG_TranslateString("No more reinforcements this round.")
                           : va(CG_TranslateString("Reinforcements deploy in %d seconds."),
                                CG_CalculateReinfTime(kfalse));
    // This call gets a whole-number y, so a fractional offset is rounded up: 22.4 gives 141, while
    // no offset stays at 118.
    CG_DrawSmallStringColor(8, (int)(118 + offset + 0.999f), line, kWhite);
}

void CG_DrawLivesLeft(void)
{
    // A negative count hides the counter, while 0 is still drawn.
    if (cg_gameType.integer == GT_KORV_LMS_HUD || !cg.snap ||
        cg.snap->ps.persistant[PERS_RESPAWNS_LEFT] < 0)
        return;
    wideCanvas_t wide;
    CG_DrawPic(4, 360, 48, 24,
               cg.snap->ps.persistant[PERS_TEAM] == TEAM_ALLIES ? cgHudMedia.hudAlliedHelmet
                                                                : cgHudMedia.hudAxisHelmet);
    CG_DrawField(44, 360, 3, cg.snap->ps.persistant[PERS_RESPAWNS_LEFT], 14, 20, ktrue, ktrue);
}

// Chat positions are running counters and a line's slot is its position modulo the line count.
// teamChatPos is one past the newest line and teamLastChatPos is the oldest still shown; when they
// are equal there is nothing to draw.
void CG_DrawTeamInfo(void)
{
    cg_messages_t& m = cgMessages;
    if (cg_teamChatHeight.integer <= 0 || m.teamLastChatPos == m.teamChatPos)
        return;
    int lines = cg_teamChatHeight.integer < CG_TEAMCHAT_LINES ? cg_teamChatHeight.integer
                                                              : CG_TEAMCHAT_LINES;
    // At least 1, because the fade below divides by it.
    int life = cg_teamChatTime.integer > 0 ? cg_teamChatTime.integer : 1;
    // the oldest line still shown ages out, one line per frame
    if (CG_TimeSince(cg.time, m.teamChatMsgTimes[m.teamLastChatPos % lines]) > life)
        m.teamLastChatPos++;
    // After a burst of messages the oldest position jumps forward, so no slot is drawn twice.
    if (m.teamChatPos - m.teamLastChatPos > lines)
        m.teamLastChatPos = m.teamChatPos - lines;
    wideCanvas_t wide;
    for (int i = m.teamChatPos - 1; i >= m.teamLastChatPos; i--)
    {
        int slot = i % lines;
        // Lines fade linearly over their life: at a life of 8000 and an age of 2000 the text has
        // alpha 0.75 and its bar 0.45. The clamp covers ages outside the life span.
        float alpha = 1 - (float)CG_TimeSince(cg.time, m.teamChatMsgTimes[slot]) / life;
        alpha = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
        float bar[4] = {0, 0, 0, 0.6f * alpha};
        float text[4] = {1, 1, 1, alpha};
        trap_R_SetColor(bar);
        // The newest line is lowest, with its bar at 356 and text at 364; each older one sits 9
        // units higher.
        CG_DrawPic(2, (float)(365 - (m.teamChatPos - i) * 9), 318, 9, cgHudMedia.teamStatusBar);
        trap_R_SetColor(nullptr);
        CG_Text_Paint_Ext(4, (float)(365 - (m.teamChatPos - i - 1) * 9 - 1), 0.2f, 0.2f, text,
                          m.teamChatMsgs[slot], 0, 0, 0, &cgs.limboFont2);
    }
}

void CG_DrawTimedMenus(void)
{
    if (cgMessages.voiceTime && CG_TimeSince(cg.time, cgMessages.voiceTime) > 2500)
    {
        Menus_CloseByName("voiceMenu");
        trap_Cvar_Set("cl_conXOffset", "0");
        // Zero means no menu is pending, so the close and the cvar reset run once per opening.
        cgMessages.voiceTime = 0;
    }
}

void CG_DrawFireteamHUD(void)
{
    // The flag is shared, so it is cleared only for these draws and then put back for later
    // callers.
    int saved = vkr_uiCoordinates;
    vkr_uiCoordinates = 0;
    if (!cg.showFireteamMenu)
        CG_DrawFireTeamOverlay(8, 8, 220, 0);
    else if (cgInput.eventHandling == CESTRA_EVENT_FIRETEAMMSG)
        CG_Fireteams_Draw();
    vkr_uiCoordinates = saved;
}

void CG_DrawObjectiveDesc(void)
{
    if (!cg.snap || (cg.snap->ps.pm_flags & CG_PMF_LIMBO) || messageLocalTeam() == TEAM_SPECTATOR ||
        cg.mvTotalClients > 0)
        return;
    wideCanvas_t wide;
    int aspect = CG_HudAspectMode();
    float base = aspect == 1 ? 74.33f : (aspect == 2 ? 21.0f : 101.0f);
    int h = CG_Text_Height_Ext("ABCDEFGHIJKLMNOPQRSTUVWXYZgjpqy", 0.19f, 0, &cgs.limboFont1);
    // Line spacing is the text height plus 3 but at least 12: a height of 7 gives 12, a height of
    // 11 gives 14.
    int advance = h + 3 < 12 ? 12 : h + 3;
    float y = base - h;
    if (cg_drawCompass.integer)
    {
        // The compass centre, 51 units above base in each aspect mode.
        float c = aspect == 1 ? 23.33f : (aspect == 2 ? -30.0f : 50.0f);
        cg_hud_widget_scope_t previous;
        if (CG_HudWidgetBegin(&previous, CG_HUD_WIDGET_COMPASS, 742, c - 50, 100, 100, 1))
        {
            // A point 8 units below the compass box is mapped while the widget scope is active, so
            // it follows the widget's placement.
            float px = 0, py = c + 58, pw = 0, ph = 0;
            CG_AdjustFrom640(&px, &py, &pw, &ph);
            CG_HudWidgetEnd(&previous);
            // Mapping the origin and a unit height gives the offset and scale needed to turn that
            // point back into canvas units: py 240 with oy 0 and uh 2 becomes 120. The text only
            // ever moves down from its default.
            float ox = 0, oy = 0, uw = 0, uh = 1;
            CG_AdjustFrom640(&ox, &oy, &uw, &uh);
            if (uh > 0 && (py - oy) / uh > y)
                y = (py - oy) / uh;
        }
        else
            CG_HudWidgetEnd(&previous);
    }
    float baseline = y + h;
    int holdable = cg.snap->ps.holdable[13];
    // the index comes from the network: only configuration strings that exist are read
    if (holdable > 0 && holdable < MAX_CONFIGSTRINGS - kObjectiveTexts &&
        CG_ConfigString(kObjectiveTexts + holdable)[0])
        baseline =
            CG_DrawVKRCompassText(CG_ConfigString(kObjectiveTexts + holdable), baseline, advance);
    else
        baseline += advance;
    if (cgs.gametype == 7 || !cg.vkrShowObjectiveDesc)
        return;
    baseline = CG_DrawVKRCompassText(
        va(CG_TranslateString("Press %s to hide"), boundKey("toggleobjectivedesc")), baseline,
        advance);
    int team = messageLocalTeam();
    const char* desc = team == TEAM_AXIS     ? cg.objDescription_Axis[0]
                       : team == TEAM_ALLIES ? cg.objDescription_Allied[0]
                                             : "";
    CG_DrawVKRCompassText(desc[0] ? desc : CG_TranslateString("No Objective Supplied"), baseline,
                          advance);
}
