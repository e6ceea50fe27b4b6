// Console words of the client module: the host hands every word it does not know itself to
// the module, which runs the first matching row of the table. Start-up registers the table's
// words and the server's words so that the console completes them.
#include <cstdlib>
#include <cstring>

#include "bg_items.h"
#include "cg_commandmap.h"
#include "cg_consolecmds.h"
#include "cg_fireteams.h"
#include "cg_hud.h"
#include "cg_overlays.h"
#include "cg_players.h"
#include "cg_scoreboard.h"
#include "cg_speakers.h"
#include "cg_weapons.h"
#include "cg_world.h"

// Handlers for console words turn a key press or typed line into a change of the shared client
// state (cg, cgs, cgInput) or into another command for the host console or the server.
// CG_ConsoleCommand compares the word with the table and calls a handler without arguments; the
// handler then reads its arguments from the command being run. Words starting with + and - form
// pairs, where the release undoes what the press set up. Several handlers are limited by time
// stamps kept in that shared state, so the score and statistics requests and the fire mode key
// must update their stamp whenever they act.
extern vmCvar_t cg_quickMessageAlt, cg_useScreenshotJPEG, cg_specSwing;

namespace
{

const int kScoreRequestInterval = 2000;
const int kStatsDumpInterval = 2000;
const int kAutoMapSlideMsec = 250;
const int kFiremodeAfterSelect = 1600;
const int kFiremodeRepeat = 750;

const char* const aMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool inMultiview(void)
{
    return cg.mvTotalClients > 0;
}

bool snapshotIntermission(void)
{
    return cg.snap && cg.snap->ps.pm_type == PM_INTERMISSION;
}

// Reads the entry of cg.clientNum rather than the client number in the snapshot, which
// CG_wStatsDown_f uses when it looks for the player being viewed.
int consoleLocalTeam(void)
{
    return cgs.clientinfo[cg.clientNum].team;
}

// an argument cut to the length the handlers allow
const char* argvLimited(int n, char* buf, int size)
{
    // The size includes the terminating zero, so a buffer of 4 keeps at most three characters. The
    // caller owns the buffer, and the returned pointer is valid only as long as that buffer is.
    trap_Argv(n, buf, size);
    return buf;
}

// --- scores

void requestScores(void)
{
    // The time is stamped even when a demo or multiview keeps the command from being sent, so
    // scoreRequestDue limits those cases in the same way.
    cgs.scoresRequestTime = cg.time;
    if (!cg.demoPlayback && !inMultiview())
        trap_SendClientCommand("score");
}

// The comparison is strict: 2000 ms after the last request the answer is still no, and at 2001 ms
// it is yes. requestScores moves the stamp, so a caller that needs the answer afterwards has to
// keep it.
bool scoreRequestDue(void)
{
    return CG_TimeSince(cg.time, cgs.scoresRequestTime) > kScoreRequestInterval;
}

void hideScores(void)
{
    // The fade starts only on the change from shown to hidden. A second call while the board is
    // already hidden leaves cg_scoreFadeTime alone and so does not restart the fade.
    if (cgInput.showScores)
    {
        cgInput.showScores = kfalse;
        cg_scoreFadeTime = cg.time;
    }
}

void CG_ToggleScoreboard_f(void)
{
    if (cgInput.vkrScoreboardPinned)
    {
        CG_ClosePinnedScoreboard();
        return;
    }
    // Opening takes three steps: enter the scoreboard's input mode, set the pin, then show the
    // board through the same path as +scores, which also asks for fresh scores if they are due.
    // While the pin is set, CG_ScoresUp_f does nothing, so letting go of the +scores key does not
    // close the board.
    CG_EventHandling(CESTRA_EVENT_SCOREBOARD, kfalse);
    cgInput.vkrScoreboardPinned = ktrue;
    CG_ScoresDown_f();
}

// --- weapon statistics

void CG_wStatsDown_f(void)
{
    // Finds whose statistics to request. In multiview it is the client of the active window, and
    // without an active window nothing happens. Otherwise it is the client in the snapshot's
    // player state, unless that state is on the spectator team, which gets a notice instead.
    int client;
    if (inMultiview())
    {
        cg_window_t* active = cgMv.mvCurrentActive;
        if (!active)
            return;
        // Only the low eight bits of mvInfo hold the client number; for example 0x105 gives client
        // 5.
        client = active->mvInfo & 0xff;
    }
    else
    {
        if (!cg.snap)
            return;
        if (cg.snap->ps.persistant[PERS_TEAM] == TEAM_SPECTATOR)
        {
            CG_Printf(
                "[cgnotify]%s",
                CG_TranslateString("You must be a player or following a player to use +wstats\n"));
            return;
        }
        client = cg.snap->ps.clientNum;
    }
    cgWindows.showStats = ktrue;
    CG_VKRWeaponStatsRequest(client);
}

} // namespace

void CG_wStatsUp_f(void)
{
    // The pending request is cancelled before the window goes, and the pointer is cleared
    // afterwards so that later code cannot follow it to a released window.
    CG_VKRWeaponStatsCancel();
    cgWindows.showStats = kfalse;
    CG_windowFree(cgWindows.statsWindow);
    cgWindows.statsWindow = nullptr;
}

namespace
{

// --- small words

void useItem(char sign)
{
    // With fewer than two arguments the bare word is sent on. Otherwise both arguments pass
    // through atoi, so only numbers can reach the new command line: "+freelook 32 1500" becomes
    // "+useitem 32 1500", and text that is not a number becomes 0.
    if (trap_Argc() < 3)
    {
        trap_SendConsoleCommand(sign == '+' ? "+useitem\n" : "-useitem\n");
        return;
    }
    char a[33], b[33];
    trap_Argv(1, a, sizeof(a));
    trap_Argv(2, b, sizeof(b));
    trap_SendConsoleCommand(va("%cuseitem %d %d\n", sign, std::atoi(a), std::atoi(b)));
}

void CG_FreelookDown_f(void)
{
    useItem('+');
}

void CG_FreelookUp_f(void)
{
    useItem('-');
}

void CG_Viewpos_f(void)
{
    CG_Printf("(%i %i %i) : %i\n", VKR_HoldFloatToInt(cg.refdef.vieworg[0]),
              VKR_HoldFloatToInt(cg.refdef.vieworg[1]), VKR_HoldFloatToInt(cg.refdef.vieworg[2]),
              VKR_HoldFloatToInt(cg.refdefViewAngles[YAW]));
}

void CG_Minimize_f(void)
{
    trap_SendConsoleCommand("minimize\n");
}

void tellClient(int client)
{
    // The range check also covers the case where no player was found, provided the lookup reports
    // it with a number outside 0 to MAX_CLIENTS - 1. For client 3, "tell_target hello" sends "tell
    // 3 hello"; the message is cut to 127 characters.
    if (client < 0 || client >= MAX_CLIENTS)
        return;
    char message[128];
    trap_Args(message, sizeof(message));
    trap_SendClientCommand(va("tell %i %s", client, message));
}

void CG_TellTarget_f(void)
{
    tellClient(CG_CrosshairPlayer());
}

void CG_TellAttacker_f(void)
{
    tellClient(CG_LastAttacker());
}

void CG_TeamCommand_f(void)
{
    int client = CG_CrosshairPlayer();
    if (client < 0 || client >= MAX_CLIENTS)
        return;
    char number[4];
    // The argument is cut to three characters before conversion, so "1234" is sent as 123. With
    // client 5 under the crosshair, "tcmd 12" becomes "gc 5 12".
    trap_SendConsoleCommand(va("gc %i %i", client, std::atoi(argvLimited(1, number, 4))));
}

void CG_Fade_f(void)
{
    // The count includes the word itself, so six means all five arguments are there: red, green,
    // blue, alpha and a duration in seconds. A duration of 1.5 is passed on as 1500 ms.
    if (trap_Argc() < 6)
        return;
    int r = std::atoi(CG_Argv(1));
    int g = std::atoi(CG_Argv(2));
    int b = std::atoi(CG_Argv(3));
    int a = std::atoi(CG_Argv(4));
    float seconds = (float)std::atof(CG_Argv(5));
    // truncated as every float becomes an int here: out of range gives the smallest int
    CG_Fade(r, g, b, a, cg.time, VKR_TruncateNativeInteger((kext_t)(seconds * 1000)));
}

// A row with this handler does nothing, yet CG_ConsoleCommand still reports the word as handled.
// Removing such a row would make the word count as unknown.
void CG_IgnoredConsoleCommand(void) {}

void CG_LoadWeapons_f(void)
{
    for (int i = 1; i < 64; i++)
        if (BG_WeaponInKorvMP(i))
            CG_RegisterWeapon(i, ktrue);
}

// --- fireteam menus

void fireteamMenu(int mode)
{
    // While the menu is showing, asking for the mode it already has closes it, and asking for the
    // other mode switches it in place without entering the input mode again. The conditions
    // further down apply only to opening: mode 0 needs a fireteam, and mode 1 needs a team other
    // than spectator.
    if (cg.showFireteamMenu)
    {
        if (cgInput.ftMenuMode == mode)
            CG_EventHandling(CESTRA_EVENT_NONE, kfalse);
        else
            cgInput.ftMenuMode = mode;
        return;
    }
    if (mode == 0 && !cgs.clientinfo[cg.clientNum].fireteamData)
        return;
    if (mode == 1 && consoleLocalTeam() == TEAM_SPECTATOR)
        return;
    CG_EventHandling(CESTRA_EVENT_FIRETEAMMSG, kfalse);
    cgInput.ftMenuMode = mode;
}

void CG_QuickFireteamAdmin_f(void)
{
    trap_UI_Popup(UIMENU_NONE);
    fireteamMenu(1);
}

// --- voice chats

bool viewInLiquid(void)
{
    return (CG_PointContents(cg.refdef.vieworg, -1) & MASK_WATER) != 0;
}

void voiceChat(bool team)
{
    // Exactly one argument is accepted, the chat to play. The checks that follow let only a living
    // Axis or Allied player through who is not following someone and whose view is not in liquid;
    // apart from the spectator notice, refusals are silent.
    if (trap_Argc() != 2 || !cg.snap)
        return;
    int myTeam = consoleLocalTeam();
    // At intermission the notice is skipped, but a spectator or a client without a team still gets
    // no further, because the team test below accepts only Axis and Allies.
    if (!snapshotIntermission() && (myTeam == TEAM_SPECTATOR || myTeam == TEAM_FREE))
    {
        CG_Printf("%s", CG_TranslateString(team ? "Can't team voice chat as a spectator.\n"
                                                : "Can't voice chat as a spectator.\n"));
        return;
    }
    const playerState_t& ps = cg.snap->ps;
    if ((ps.pm_flags & CG_PMF_FOLLOW) || ps.stats[STAT_HEALTH] <= 0)
        return;
    if ((myTeam != TEAM_AXIS && myTeam != TEAM_ALLIES) || viewInLiquid())
        return;
    char chat[65];
    argvLimited(1, chat, sizeof(chat));
    trap_SendConsoleCommand(va(team ? "cmd vsay_team %s\n" : "cmd vsay %s\n", chat));
}

void CG_VoiceChat_f(void)
{
    voiceChat(false);
}

void CG_TeamVoiceChat_f(void)
{
    voiceChat(true);
}

// --- message modes

void messageMode(const char* type)
{
    // Does nothing while another input mode is active. The type is stored and the old text cleared
    // before the popup is requested, so the entry starts empty; CG_MessageSend_f later reads the
    // type back to choose between say, say_team and say_buddy.
    if (cgInput.eventHandling != CESTRA_EVENT_NONE)
        return;
    trap_Cvar_Set("cg_messageType", type);
    trap_Cvar_Set("cg_messageText", "");
    trap_UI_Popup(UIMENU_INGAME_MESSAGEMODE);
}

void CG_MessageMode_f(void)
{
    messageMode("1");
}

void CG_MessageMode2_f(void)
{
    messageMode("2");
}

void CG_MessageMode3_f(void)
{
    messageMode("3");
}

// A quote or a line break would end the quoted text and start a command of its own.
void chatTextForCommand(const char* in, char* out, int size)
{
    // Copies the text while dropping control characters and turning each double quote into an
    // apostrophe. The loop stops one short of size to leave room for the final zero, so overlong
    // text is cut.
    int n = 0;
    for (; *in && n < size - 1; in++)
    {
        // The unsigned copy matters for bytes above 127: where char is signed they would be
        // negative, fall below 32 and be dropped from the message.
        unsigned char c = (unsigned char)*in;
        if (c < 32 || c == 127)
            continue;
        out[n++] = c == '"' ? '\'' : (char)c;
    }
    out[n] = 0;
}

void CG_MessageSend_f(void)
{
    char type[256], text[256];
    // Both values are copied out before the variables are cleared. Clearing happens even if
    // nothing is sent in the end, so an abandoned text does not turn up in the next message.
    trap_Cvar_VariableStringBuffer("cg_messageType", type, sizeof(type));
    trap_Cvar_VariableStringBuffer("cg_messageText", text, sizeof(text));
    trap_Cvar_Set("cg_messageText", "");
    trap_Cvar_Set("cg_messageType", "");
    trap_Cvar_Set("cg_messagePlayer", "");
    char safe[256];
    chatTextForCommand(text, safe, sizeof(safe));
    // Text that was empty or held nothing but control characters ends here without a command.
    if (!safe[0])
        return;
    // Type 2 goes to the team and 3 to the fireteam. Every other value, including an empty or
    // non-numeric one, falls back to the public say.
    int t = std::atoi(type);
    if (t == 2)
        trap_SendConsoleCommand(va("say_team \"%s\"\n", safe));
    else if (t == 3)
        trap_SendConsoleCommand(va("say_buddy \"%s\"\n", safe));
    else
        trap_SendConsoleCommand(va("say \"%s\"\n", safe));
}

void CG_SetWeaponCrosshair_f(void)
{
    // The index is stored one higher than the argument, so argument 0 stores 1 and -1 stores 0.
    cg.newCrosshairIndex = std::atoi(CG_Argv(1)) + 1;
}

// --- recording, time and demo keys

void CG_currentTime_f(void)
{
    ktime_t ct;
    std::memset(&ct, 0, sizeof(ct));
    trap_RealTime(&ct);
    // Months count from 0, and a value outside 0 to 11 falls back to January so that aMonths is
    // not read out of bounds. The year counts from 1900, so 125 prints as 2025.
    int month = ct.tm_mon >= 0 && ct.tm_mon < 12 ? ct.tm_mon : 0;
    CG_Printf("[cgnotify]Current time: ^3%02d:%02d:%02d (%02d %s %d)\n", ct.tm_hour, ct.tm_min,
              ct.tm_sec, ct.tm_mday, aMonths[month], 1900 + ct.tm_year);
}

} // namespace

void CG_keyOn_f(void)
{
    if (!cg.demoPlayback)
    {
        CG_Printf("[cgnotify]^3*** NOT PLAYING A DEMO!!\n");
        return;
    }
    if (demo_infoWindow.integer > 0)
        CG_ShowHelp_On(&cgInput.demohelpWindow);
    CG_EventHandling(CESTRA_EVENT_DEMO, ktrue);
}

namespace
{

void CG_ToggleSwing_f(void)
{
    trap_Cvar_Set("cg_specSwing", cg_specSwing.integer > 0 ? "0" : "1");
}

// the host appends the key to a bound +command, so a complete use has four arguments
void vstr(bool down)
{
    if (trap_Argc() != 4)
    {
        CG_Printf("[cgnotify]Usage: +vstr [down_vstr] [up_vstr]\n");
        return;
    }
    // The press runs the variable named first and the release the one named second: with "+vstr a
    // b" bound to a key, pressing sends "vstr a;" and letting go sends "vstr b;".
    trap_SendConsoleCommand(va("vstr %s;", CG_Argv(down ? 1 : 2)));
}

void CG_vstrDown_f(void)
{
    vstr(true);
}

void CG_vstrUp_f(void)
{
    vstr(false);
}

// --- fireteam selection

void CG_SelectBuddy_f(void)
{
    if (!cgs.clientinfo[cg.clientNum].fireteamData)
        return;
    // Positions 0 to 5 toggle one member, -1 deselects the whole fireteam, -2 selects it, and any
    // other number is ignored. Text that is not a number converts to 0 and so toggles the first
    // position.
    int pos = std::atoi(CG_Argv(1));
    if (pos >= 0 && pos <= 5)
    {
        if (clientInfo_t* ci = CG_SortedFireTeamPlayerForPosition(pos, 6))
            ci->selected = ci->selected ? kfalse : ktrue;
        return;
    }
    if (pos != -1 && pos != -2)
        return;
    for (int i = 0; i < 6; i++)
    {
        clientInfo_t* ci = CG_SortedFireTeamPlayerForPosition(i, 6);
        // The walk ends at the first position without a member, so it relies on the sorted list
        // being filled from position 0 without gaps.
        if (!ci)
            return;
        ci->selected = pos == -2 ? ktrue : kfalse;
    }
}

// --- command map

void CG_MapZoomIn_f(void)
{
    CG_AdjustAutomapZoom(1);
}

void CG_MapZoomOut_f(void)
{
    CG_AdjustAutomapZoom(0);
}

// A reversal in mid-slide continues from where the map stands.
void setAutoMapExpanded(kboolean expanded)
{
    cgs.autoMapExpanded = expanded;
    // After a finished slide, 250 ms or more, the new one starts now. Otherwise the start time is
    // set back so that the part already covered becomes the part still to go. A slide begun at 900
    // and reversed at 1000 has run 100 ms; the new start is 1000 + 100 - 250 = 850, so the reverse
    // slide counts as 150 ms old and needs 100 ms more.
    int elapsed = CG_TimeSince(cg.time, cgs.autoMapExpandTime);
    if (elapsed > kAutoMapSlideMsec - 1)
        cgs.autoMapExpandTime = cg.time;
    else
        cgs.autoMapExpandTime = CG_TimeAfter(CG_TimeAfter(cg.time, elapsed), -kAutoMapSlideMsec);
}

void CG_ToggleMapExpand_f(void)
{
    setAutoMapExpanded(cgs.autoMapExpanded ? kfalse : ktrue);
}

void CG_MapExpandDown_f(void)
{
    // The state is tested first because setAutoMapExpanded treats every call as a reversal. A
    // repeated press in mid-slide would otherwise shift the start time and make the map jump.
    if (!cgs.autoMapExpanded)
        setAutoMapExpanded(ktrue);
}

void CG_MapExpandUp_f(void)
{
    if (cgs.autoMapExpanded)
        setAutoMapExpanded(kfalse);
}

void CG_ToggleAutoMap_f(void)
{
    cgs.autoMapOff = cgs.autoMapOff ? kfalse : ktrue;
}

// --- speaker editor

void CG_EditSpeakers_f(void)
{
    // Leaving the editor is possible at any time; only entering it depends on sv_cheats, which is
    // read from the server info string, so the server's setting decides and not a local variable.
    if (cg.editingSpeakers)
    {
        CG_DeActivateEditSoundMode();
        return;
    }
    const char* cheats = Info_ValueForKey(CG_ConfigString(CS_SERVERINFO_INDEX), "sv_cheats");
    if (cheats[0] == '1')
        CG_ActivateEditSoundMode();
    else
        CG_Printf("editSpeakers is cheat protected.\n");
}

void CG_DumpSpeaker_f(void)
{
    if (!cg.editingSpeakers)
    {
        CG_Printf("Speaker Edit mode needs to be activated to dump speakers\n");
        return;
    }
    bg_speaker_t speaker;
    // Fields that are not set below stay zero in the stored speaker.
    std::memset(&speaker, 0, sizeof(speaker));
    speaker.volume = 127;
    speaker.range = 20000;
    vec3_t end;
    // The speaker goes 32 units in front of the view. If something solid is in between, it is
    // placed 4 units back from the point of impact along the view direction, so that it does not
    // sit in the surface: a wall 20 units ahead puts it about 16 units away.
    VectorMA(cg.refdef.vieworg, 32, cg.refdef.viewaxis[0], end);
    trace_t tr;
    CG_Trace(&tr, cg.refdef.vieworg, nullptr, nullptr, end, -1, CG_MASK_SOLID);
    if (tr.fraction < 1.0f)
        VectorMA(tr.endpos, -4, cg.refdef.viewaxis[0], speaker.origin);
    else
        VectorCopy(tr.endpos, speaker.origin);
    if (!BG_SS_StoreSpeaker(&speaker))
        CG_Printf("^1ERROR: Failed to store speaker\n");
}

void CG_ModifySpeaker_f(void)
{
    if (cg.editingSpeakers)
        CG_ModifyEditSpeaker();
}

void CG_UndoSpeaker_f(void)
{
    if (cg.editingSpeakers)
        CG_UndoEditSpeaker();
}

void CG_CPM_f(void)
{
    CG_AddPMItem(PM_MESSAGE, CG_Argv(1), cgs.media.voiceChatShader);
}

void CG_ToggleObjectiveDesc_f(void)
{
    cg.vkrShowObjectiveDesc = cg.vkrShowObjectiveDesc ? 0 : 1;
}

// --- fire mode

bool firemodeAllowed(void)
{
    // Every condition must hold before the fire mode key acts: a snapshot exists, the player is
    // not following anyone, the weapon has fire modes, and both waiting times are over. At 1599 ms
    // after a weapon selection the key is refused, at 1600 ms it is accepted.
    if (!cg.snap)
        return false;
    const playerState_t& snap = cg.snap->ps;
    const playerState_t& pred = cg.predictedPlayerState;
    if (snap.pm_flags & CG_PMF_FOLLOW)
        return false;
    if (!BG_FiremodeWeapon(snap.weapon))
        return false;
    if (CG_TimeSince(cg.time, cg.weaponSelectTime) < kFiremodeAfterSelect ||
        CG_TimeSince(cg.time, cg.vkrFiremodeTime) < kFiremodeRepeat)
        return false;
    // The server's snapshot and the local prediction must both show a ready weapon, and both must
    // agree with the selected one. This keeps the key from acting in the middle of a weapon
    // change, when the three can differ.
    if (snap.weaponstate != WEAPON_READY || pred.weaponstate != WEAPON_READY)
        return false;
    return snap.weapon == cg.weaponSelect && snap.weapon == pred.weapon;
}

void CG_FiremodeDown_f(void)
{
    if (!firemodeAllowed())
        return;
    // The stamp starts the 750 ms wait before the next press. The request itself travels as a
    // special value in weaponSelect, which stays there until CG_FiremodeUp_f or another selection
    // replaces it.
    cg.vkrFiremodeTime = cg.time;
    cg.weaponSelect = VKR_FIREMODE_WEAPON;
}

void CG_FiremodeUp_f(void)
{
    // Only the special value is replaced by the predicted weapon. If another weapon was selected
    // while the key was down, that choice is kept.
    if (cg.weaponSelect == VKR_FIREMODE_WEAPON)
        cg.weaponSelect = cg.predictedPlayerState.weapon;
}

// One row of the table: the word, compared without regard to case, and its handler. Handlers take
// no parameters because they fetch the arguments themselves.
typedef struct
{
    const char* cmd;
    void (*function)(void);
} consoleCommand_t;

// A new row is both registered and run without a second list to maintain. Since the first match
// wins and case is ignored, a word that differs from an earlier row only in case would never be
// reached. Several words may share a handler, as MapZoomIn and CompassZoomIn do.
const consoleCommand_t commands[] = {
    {"+freelook", CG_FreelookDown_f},
    {"-freelook", CG_FreelookUp_f},
    {"testgun", CG_TestGun_f},
    {"testmodel", CG_TestModel_f},
    {"nextframe", CG_TestModelNextFrame_f},
    {"prevframe", CG_TestModelPrevFrame_f},
    {"nextskin", CG_TestModelNextSkin_f},
    {"prevskin", CG_TestModelPrevSkin_f},
    {"viewpos", CG_Viewpos_f},
    {"+scores", CG_ScoresDown_f},
    {"-scores", CG_ScoresUp_f},
    {"toggleScoreboard", CG_ToggleScoreboard_f},
    {"vkr_minimize", CG_Minimize_f},
    {"+wstats", CG_wStatsDown_f},
    {"-wstats", CG_wStatsUp_f},
    {"zoomin", CG_ZoomIn_f},
    {"zoomout", CG_ZoomOut_f},
    {"weaplastused", CG_LastWeaponUsed_f},
    {"weapnextinbank", CG_NextWeaponInBank_f},
    {"weapprevinbank", CG_PrevWeaponInBank_f},
    {"weapnext", CG_NextWeaponBar_f},
    {"weapprev", CG_PrevWeaponBar_f},
    {"weapalt", CG_AltWeapon_f},
    {"weapon", CG_Weapon_f},
    {"weaponbank", CG_WeaponBank_f},
    {"tell_target", CG_TellTarget_f},
    {"tell_attacker", CG_TellAttacker_f},
    {"tcmd", CG_TeamCommand_f},
    {"fade", CG_Fade_f},
    {"loadhud", CG_IgnoredConsoleCommand},
    {"loadweapons", CG_LoadWeapons_f},
    {"mp_QuickMessage", CG_QuickMessage_f},
    {"mp_fireteammsg", CG_FireteamMessageMenu_f},
    {"mp_fireteamadmin", CG_QuickFireteamAdmin_f},
    {"VoiceChat", CG_VoiceChat_f},
    {"VoiceTeamChat", CG_TeamVoiceChat_f},
    {"km_sayPlayerClass", CG_IgnoredConsoleCommand},
    {"km_ftsayPlayerClass", CG_IgnoredConsoleCommand},
    {"VoiceFireTeamChat", CG_IgnoredConsoleCommand},
    {"messageMode", CG_MessageMode_f},
    {"messageMode2", CG_MessageMode2_f},
    {"messageMode3", CG_MessageMode3_f},
    {"messageSend", CG_MessageSend_f},
    {"SetWeaponCrosshair", CG_SetWeaponCrosshair_f},
    {"+stats", CG_IgnoredConsoleCommand},
    {"-stats", CG_IgnoredConsoleCommand},
    {"+topshots", CG_IgnoredConsoleCommand},
    {"-topshots", CG_IgnoredConsoleCommand},
    {"openlimbomenu", CG_LimboMenu_f},
    {"autoRecord", CG_autoRecord_f},
    {"autoScreenshot", CG_autoScreenShot_f},
    {"currentTime", CG_currentTime_f},
    {"keyoff", CG_keyOff_f},
    {"keyon", CG_keyOn_f},
    {"statsdump", CG_dumpStats_f},
    {"toggleswing", CG_ToggleSwing_f},
    {"+vstr", CG_vstrDown_f},
    {"-vstr", CG_vstrUp_f},
    {"selectbuddy", CG_SelectBuddy_f},
    {"MapZoomIn", CG_MapZoomIn_f},
    {"CompassZoomIn", CG_MapZoomIn_f},
    {"MapZoomOut", CG_MapZoomOut_f},
    {"CompassZoomOut", CG_MapZoomOut_f},
    {"commandmap", CG_ToggleMapExpand_f},
    {"+mapexpand", CG_MapExpandDown_f},
    {"-mapexpand", CG_MapExpandUp_f},
    {"generateTracemap", CG_GenerateTracemap},
    {"ToggleAutoMap", CG_ToggleAutoMap_f},
    {"editSpeakers", CG_EditSpeakers_f},
    {"dumpSpeaker", CG_DumpSpeaker_f},
    {"modifySpeaker", CG_ModifySpeaker_f},
    {"undoSpeaker", CG_UndoSpeaker_f},
    {"cpm", CG_CPM_f},
    {"forcetapout", CG_ForceTapOut_f},
    {"toggleobjectivedesc", CG_ToggleObjectiveDesc_f},
    {"+firemode", CG_FiremodeDown_f},
    {"-firemode", CG_FiremodeUp_f},
};

// server words the console completes
const char* const serverWords[] = {
    "kill",       "dropobj",     "say",         "say_limbo",     "tell",
    "give",       "god",         "notarget",    "noclip",        "team",
    "follow",     "addbot",      "setviewpos",  "callvote",      "vote",
    "nofatigue",  "follownext",  "followprev",  "start_match",   "reset_match",
    "swap_teams", "?",           "bottomshots", "commands",      "follow",
    "lock",       "notready",    "pause",       "players",       "readyteam",
    "ready",      "ref",         "say_teamnl",  "say_team",      "scores",
    "specinvite", "speclock",    "specunlock",  "statsall",      "statsdump",
    "timein",     "timeout",     "topshots",    "unlock",        "unpause",
    "unready",    "weaponstats", "fireteam",    "buddylist",     "showstats",
    "ignore",     "unignore",    "addtt",       "selectbuddy",   "selectNextBuddy",
    "loadgame",   "savegame",    "campaign",    "listcampaigns", "setweapons",
    "setclass",   "kickbot",
};

} // namespace

void CG_autoRecord_f(void)
{
    trap_SendConsoleCommand(va("record %s\n", CG_generateFilename()));
}

// --- operations other services call

void CG_ScoresDown_f(void)
{
    // The answer is kept because requestScores resets the stamp, after which a second check would
    // say no.
    bool due = scoreRequestDue();
    if (due)
        requestScores();
    if (!cgInput.showScores)
    {
        cgInput.showScores = ktrue;
        // The old rows are dropped only when the board was hidden and a request was really sent,
        // under the same conditions as in requestScores. In a demo or multiview no request goes
        // out, so the existing list is kept rather than left empty.
        if (due && !cg.demoPlayback && !inMultiview())
            cgScores.numScores = 0;
    }
}

void CG_ScoresUp_f(void)
{
    if (!cgInput.vkrScoreboardPinned)
        hideScores();
}

// Escape in the scoreboard's input mode also ends a mode the host entered without a pin.
void CG_ClosePinnedScoreboard(void)
{
    // With the pin cleared, +scores and -scores work normally again. The input mode is ended only
    // if it is still the scoreboard's, so a different mode that has since taken over is left
    // running.
    cgInput.vkrScoreboardPinned = kfalse;
    hideScores();
    if (cgInput.eventHandling == CESTRA_EVENT_SCOREBOARD)
        CG_EventHandling(CESTRA_EVENT_NONE, kfalse);
}

void CG_LimboMenu_f(void)
{
    // The word works as a toggle on the panel's present state, and a due score request goes out on
    // closing as well as on opening.
    if (scoreRequestDue())
        requestScores();
    if (!cgInput.vkrShowLimboPanel)
        CG_EventHandling(CESTRA_EVENT_GAMEVIEW, kfalse);
    else
        CG_EventHandling(CESTRA_EVENT_NONE, kfalse);
}

void CG_QuickMessage_f(void)
{
    if (consoleLocalTeam() == TEAM_SPECTATOR)
        return;
    // The current input mode is ended before the popup is requested, so the menu does not open on
    // top of it.
    CG_EventHandling(CESTRA_EVENT_NONE, kfalse);
    trap_UI_Popup(cg_quickMessageAlt.integer ? UIMENU_KM_QUICKMESSAGEALT : UIMENU_KM_QUICKMESSAGE);
    // the voice menu's timeout counts from here
    cgMessages.voiceTime = cg.time;
}

void CG_QuickFireteamMessage_f(void)
{
    if (consoleLocalTeam() == TEAM_SPECTATOR)
        return;
    CG_EventHandling(CESTRA_EVENT_NONE, kfalse);
    trap_UI_Popup(cg_quickMessageAlt.integer ? UIMENU_KM_FTQUICKMESSAGEALT
                                             : UIMENU_KM_FTQUICKMESSAGE);
}

void CG_FireteamMessageMenu_f(void)
{
    fireteamMenu(0);
}

void CG_autoScreenShot_f(void)
{
    // The format setting is joined directly to the word, giving either "screenshotJPEG name" or
    // "screenshot name".
    trap_SendConsoleCommand(
        va("screenshot%s %s\n", cg_useScreenshotJPEG.integer ? "JPEG" : "", CG_generateFilename()));
}

void CG_keyOff_f(void)
{
    // Outside a demo this does nothing, so the word cannot end an input mode that belongs to
    // normal play.
    if (cg.demoPlayback)
        CG_EventHandling(CESTRA_EVENT_NONE, kfalse);
}

// The deadline also tells the statistics reply that it belongs to a dump.
void CG_dumpStats_f(void)
{
    // A dump is refused until its deadline has passed: one started at 5000 sets the deadline to
    // 7000, and the next is accepted from 7001. In multiview the statistics of all players are
    // requested instead of one player's.
    if (cgs.dumpStatsTime >= cg.time)
        return;
    cgs.dumpStatsTime = CG_TimeAfter(cg.time, kStatsDumpInterval);
    trap_SendClientCommand(inMultiview() ? "statsall" : "weaponstats");
}

void CG_ForceTapOut_f(void)
{
    trap_SendClientCommand("forcetapout");
}

kboolean CG_ConsoleCommand(void)
{
    // Before the first snapshot even known words are reported as not handled, so a handler started
    // from here can count on cg.snap being set.
    if (!cg.snap)
        return kfalse;
    const char* cmd = CG_Argv(0);
    for (const consoleCommand_t& c : commands)
    {
        if (!K_stricmp(cmd, c.cmd))
        {
            // The word is not read again once the handler has run, so a handler may call CG_Argv
            // freely even if that reuses the buffer cmd points to.
            c.function();
            return ktrue;
        }
    }
    return kfalse;
}

void CG_InitConsoleCommands(void)
{
    for (const consoleCommand_t& c : commands)
        trap_AddCommand(c.cmd);
    for (const char* word : serverWords)
        trap_AddCommand(word);
}
