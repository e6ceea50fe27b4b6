// Input modes: which panel owns the keys and the mouse while the module holds the host's
// key catcher bit 8, switching between them with each mode's set-up and tear-down, the
// module's cursor on the wide canvas, and the routing of key events.
#include "cg_hud.h"

cg_input_t cgInput;

namespace
{
// Both limits are inclusive. 852 is the last whole unit on the wide canvas, which is 853.33 units
// across.
const int kCursorMaxX = 852;
const int kCursorMaxY = 480;
const int kKeyEscape = 27;

bool snapshotInIntermission(void)
{
    return cg.snap && cg.snap->ps.pm_type == PM_INTERMISSION;
}

// Changes one bit and writes the others back as read, so other holders of the catcher keep theirs.
// The panels do not use it on entry: they set the whole catcher to CG_KEYCATCH_CGAME, which drops
// the other bits.
void setCatcherBit(bool on)
{
    int catcher = trap_Key_GetCatcher();
    trap_Key_SetCatcher(on ? (catcher | CG_KEYCATCH_CGAME) : (catcher & ~CG_KEYCATCH_CGAME));
}

void moveCursor(int dx, int dy)
{
    int x = (int)cgs.cursorX + dx;
    int y = (int)cgs.cursorY + dy;
    cgs.cursorX = (float)(x < 0 ? 0 : (x > kCursorMaxX ? kCursorMaxX : x));
    cgs.cursorY = (float)(y < 0 ? 0 : (y > kCursorMaxY ? kCursorMaxY : y));
}

// the panels hit-test against the display context's cursor
void mirrorCursor(void)
{
    CG_DisplayContextSetCursor((int)cgs.cursorX, (int)cgs.cursorY);
}

// Undoes enterLimboPanel. The "rs" command goes out only when the panel is left by force with a
// modified loadout; an ordinary close sends nothing.
void leaveLimboPanel(kboolean fForced)
{
    cgInput.showGameView = kfalse;
    cgInput.vkrShowLimboPanel = kfalse;
    trap_S_FadeBackgroundTrack(0.0f, 500, 0);
    trap_S_StopStreamingSound(-1);
    cgInput.limboEndCinematicTime = 0;
    if (fForced && cgInput.limboLoadoutModified)
    {
        trap_SendClientCommand("rs");
        cgInput.limboLoadoutSelected = kfalse;
    }
}

void enterLimboPanel(void)
{
    cgInput.vkrShowLimboPanel = ktrue;
    CG_LimboPanel_Setup();
    trap_Key_SetCatcher(CG_KEYCATCH_CGAME);
}

// the steps that follow once the mode is `type`
void enterMode(int type)
{
    // The mode is stored before its set-up runs, so code called from the set-up already sees the
    // new mode.
    cgInput.eventHandling = type;
    switch (type)
    {
    case CESTRA_EVENT_FIRETEAMMSG:
        cgInput.ftMenuPos = -1;
        cgInput.ftMenuMode = 0;
        cg.showFireteamMenu = ktrue;
        // Paired with the "0" that CG_EventHandling sets when the fireteam menu is left.
        trap_Cvar_Set("cl_bypassmouseinput", "1");
        trap_Key_SetCatcher(CG_KEYCATCH_CGAME);
        break;
    case CESTRA_EVENT_GAMEVIEW:
        enterLimboPanel();
        break;
    case CESTRA_EVENT_NONE:
        // Clears just the module's own bit, so a console or menu that holds another bit keeps the
        // keys.
        setCatcherBit(false);
        cgInput.ccInitial = kfalse;
        if (cg.demoPlayback && cgInput.demohelpWindow)
            CG_ShowHelp_Off(&cgInput.demohelpWindow);
        break;
    default:
        trap_Key_SetCatcher(CG_KEYCATCH_CGAME);
        break;
    }
}

void closeScoreboard(void)
{
    CG_ScoresUp_f();
}
} // namespace

// The single entry point for mode changes. It closes a scoreboard being left, adjusts the
// requested type, runs the tear-down of the old mode and then enterMode for the new one. The old
// mode is read from cgInput.eventHandling, so callers must not change that field first unless they
// mean to skip the tear-down.
void CG_EventHandling(int type, kboolean fForced)
{
    if (type != CESTRA_EVENT_SCOREBOARD && cgInput.eventHandling == CESTRA_EVENT_SCOREBOARD)
    {
        cgInput.vkrScoreboardPinned = kfalse;
        closeScoreboard();
    }
    // In demo playback, leaving a panel leads back to the demo controls. A forced change is
    // exempt, which lets shutdown really reach CESTRA_EVENT_NONE.
    if (cg.demoPlayback && type == CESTRA_EVENT_NONE && !fForced)
        type = CESTRA_EVENT_DEMO;
    if (type != CESTRA_EVENT_NONE)
        trap_Cvar_Set("cl_bypassMouseInput", nullptr);

    // This branch does its own set-up and returns, so neither the switch below nor enterMode runs
    // for it.
    if (type == CESTRA_EVENT_DEMO)
    {
        cgInput.fResize = kfalse;
        cgInput.fSelect = kfalse;
        // shown for 10 s and 4 s, held at the clock's end rather than wrapped into the past
        cgInput.cursorUpdate = VKR_HoldToInt((long long)cg.time + 10000);
        cgInput.timescaleUpdate = VKR_HoldToInt((long long)cg.time + 4000);
        closeScoreboard();
        cgInput.eventHandling = CESTRA_EVENT_DEMO;
        trap_Key_SetCatcher(CG_KEYCATCH_CGAME);
        return;
    }

    switch (cgInput.eventHandling)
    {
    case CESTRA_EVENT_GAMEVIEW:
        leaveLimboPanel(fForced);
        break;
    case CESTRA_EVENT_SPEAKEREDITOR:
        // The speaker editor gives way only to its own close request. Any other type is refused:
        // the catcher is taken again and the mode stays.
        if (type != CESTRA_EVENT_CLOSE_SPEAKEREDITOR)
        {
            trap_Key_SetCatcher(CG_KEYCATCH_CGAME);
            return;
        }
        enterMode(CESTRA_EVENT_NONE);
        return;
    case CESTRA_EVENT_CAMPAIGNBREIFING:
        // the loading panel is left only towards the deployment panel
        cgInput.eventHandling = CESTRA_EVENT_GAMEVIEW;
        enterLimboPanel();
        return;
    case CESTRA_EVENT_FIRETEAMMSG:
        cg.showFireteamMenu = kfalse;
        trap_Cvar_Set("cl_bypassmouseinput", "0");
        break;
    default:
        // Reached from modes without a case above, such as CESTRA_EVENT_NONE: a forced change
        // during intermission opens the in-game menu.
        if (fForced && snapshotInIntermission())
            trap_UI_Popup(UIMENU_INGAME);
        break;
    }
    // The close request is a command, not a mode, so it must not end up in cgInput.eventHandling.
    if (type == CESTRA_EVENT_CLOSE_SPEAKEREDITOR)
        type = CESTRA_EVENT_NONE;
    enterMode(type);
}

// x and y are movements since the last event, not positions. The cursor is moved and clamped first
// and then mirrored, so that the panels hit-test against the new place.
void CG_MouseEvent(int x, int y)
{
    switch (cgInput.eventHandling)
    {
    case CESTRA_EVENT_GAMEVIEW:
    case CESTRA_EVENT_SPEAKEREDITOR:
    case CESTRA_EVENT_CAMPAIGNBREIFING:
    case CESTRA_EVENT_FIRETEAMMSG:
        moveCursor(x, y);
        if (cgInput.eventHandling == CESTRA_EVENT_SPEAKEREDITOR)
            CG_SpeakerEditorMouseMove_Handling(x, y);
        mirrorCursor();
        break;
    case CESTRA_EVENT_DEMO:
        moveCursor(x, y);
        // Real movement keeps the demo cursor up for 5 more seconds: at time 20000 it is held
        // until 25000. An event with no movement does not extend it.
        if (x || y)
            cgInput.cursorUpdate = VKR_HoldToInt((long long)cg.time + 5000);
        mirrorCursor();
        break;
    case CESTRA_EVENT_SCOREBOARD:
        break;
    default:
        // With no panel open the mouse belongs to the debriefing during intermission. In normal
        // play or spectating without scores, the module lets go of its catcher bit.
        if (snapshotInIntermission())
            CG_Debriefing_MouseEvent(x, y);
        else if ((cg.predictedPlayerState.pm_type == PM_NORMAL ||
                  cg.predictedPlayerState.pm_type == PM_SPECTATOR) &&
                 !cgInput.showScores)
            setCatcherBit(false);
        break;
    }
}

void CG_KeyEvent(int key, kboolean down)
{
    switch (cgInput.eventHandling)
    {
    case CESTRA_EVENT_GAMEVIEW:
        CG_LimboPanel_KeyHandling(key, down);
        break;
    case CESTRA_EVENT_SPEAKEREDITOR:
        CG_SpeakerEditor_KeyHandling(key, down);
        break;
    case CESTRA_EVENT_CAMPAIGNBREIFING:
        CG_LoadPanel_KeyHandling(key, down);
        break;
    case CESTRA_EVENT_DEMO:
        CG_DemoClick(key, down);
        break;
    case CESTRA_EVENT_FIRETEAMMSG:
        CG_Fireteams_KeyHandling(key, down);
        break;
    case CESTRA_EVENT_SCOREBOARD:
        if (key == kKeyEscape && down)
            CG_ClosePinnedScoreboard();
        break;
    default:
        if (snapshotInIntermission())
        {
            CG_Debriefing_KeyEvent(key, down);
            break;
        }
        if (!down)
            break;
        // A key press that still arrives here during play means the catcher is held without a
        // panel, so the mode is reset to release it. For spectators this waits until the scores
        // are hidden.
        if (cg.predictedPlayerState.pm_type == PM_NORMAL ||
            (cg.predictedPlayerState.pm_type == PM_SPECTATOR && !cgInput.showScores))
            CG_EventHandling(CESTRA_EVENT_NONE, kfalse);
        break;
    }
}

// Shutdown releases every mode: the speaker editor and the loading panel would otherwise
// keep the catcher or set up the deployment panel (and send its requests) on the way out.
void CG_EventHandlingShutdown(void)
{
    if (cgInput.eventHandling == CESTRA_EVENT_SPEAKEREDITOR ||
        cgInput.eventHandling == CESTRA_EVENT_CAMPAIGNBREIFING)
        cgInput.eventHandling = CESTRA_EVENT_NONE;
    // Forced, so that demo playback does not turn the request into CESTRA_EVENT_DEMO. An open
    // deployment panel is also left by force here and sends its modified loadout.
    CG_EventHandling(CESTRA_EVENT_NONE, ktrue);
}
