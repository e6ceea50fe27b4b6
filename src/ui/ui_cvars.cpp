// The menu module's cvar table, its per-frame watch, the console commands the module
// answers and the settings derived when a menu changes one of a few cvars.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "ui_local.h"

// Drives the module from one static table. UI_RegisterCvars has to run first: it hands each row to
// the engine and fills the vmCvar_t globals, which UI_UpdateCvars then polls for changed
// modification counts, rebuilding the crosshair colours in uiInfo when one of their inputs moved.
// Console words come in through UI_ConsoleCommand, which also advances the clock in uiInfo.uiDC;
// its campaign commands reload the lists in uiInfo before searching them. UI_Update goes by name
// straight to the engine's cvars, so a value it sets shows up in a global here only after a later
// poll.
typedef struct
{
    // Null for a cvar that is only registered, so that its default and flags exist; UI_UpdateCvars
    // skips such a row and module code has to read the value by name.
    vmCvar_t* vmCvar;
    // The engine's name for the cvar, which need not match the name of the global that mirrors it.
    const char* cvarName;
    // Takes effect when the cvar does not exist yet; a value already set, for instance from a
    // config file, survives registration.
    const char* defaultString;
    // Bits handed to trap_Cvar_Register unchanged. Rows combine them, so 0x41 is 0x40 and 0x1
    // together.
    int cvarFlags;
    // The count last acted on, compared with the one inside vmCvar to detect a change. It carries
    // meaning only in rows whose vmCvar is set; in the others it stays 0.
    int modificationCount;
} cvarTable_t;

// These globals are local copies of engine cvars. Assigning to one does not change the cvar, and
// trap_Cvar_Set does not change the copy until trap_Cvar_Update next runs on it.
vmCvar_t ui_glCustom;
vmCvar_t ui_ffa_fraglimit;
vmCvar_t ui_ffa_timelimit;
vmCvar_t ui_team_fraglimit;
vmCvar_t ui_team_timelimit;
vmCvar_t ui_team_friendly;
vmCvar_t ui_ctf_capturelimit;
vmCvar_t ui_ctf_timelimit;
vmCvar_t ui_ctf_friendly;
// This one and the next mirror g_arenasFile and g_botsFile; the ui_sp globals below, up to
// ui_spSkill, likewise mirror g_ cvars.
vmCvar_t ui_arenasFile;
vmCvar_t ui_botsFile;
vmCvar_t ui_spScores1;
vmCvar_t ui_spScores2;
vmCvar_t ui_spScores3;
vmCvar_t ui_spScores4;
vmCvar_t ui_spScores5;
vmCvar_t ui_spAwards;
vmCvar_t ui_spVideos;
vmCvar_t ui_spSkill;
vmCvar_t ui_friendlyFire;
vmCvar_t ui_userTimeLimit;
vmCvar_t ui_userAlliedRespawnTime;
vmCvar_t ui_userAxisRespawnTime;
vmCvar_t ui_fenwoldFirstRun;
vmCvar_t ui_spSelection;
vmCvar_t ui_master;
vmCvar_t ui_brassTime;
vmCvar_t ui_drawCrosshair;
// Mirrors cg_drawCrosshairNames, not cg_drawTeamNames; the latter belongs to ui_drawOverheadNames
// below. Check the table before using either one.
vmCvar_t ui_drawTeamNames;
vmCvar_t ui_drawOverheadNames;
vmCvar_t ui_drawCrosshairPickups;
// Mirrors cg_marktime, so it holds that cvar's number (default 20000) rather than a plain on/off
// switch.
vmCvar_t ui_marks;
vmCvar_t ui_autoactivate;
// The sixteen server globals mirror cvars named server1 to server16, without the ui_ prefix.
vmCvar_t ui_server1;
vmCvar_t ui_server2;
vmCvar_t ui_server3;
vmCvar_t ui_server4;
vmCvar_t ui_server5;
vmCvar_t ui_server6;
vmCvar_t ui_server7;
vmCvar_t ui_server8;
vmCvar_t ui_server9;
vmCvar_t ui_server10;
vmCvar_t ui_server11;
vmCvar_t ui_server12;
vmCvar_t ui_server13;
vmCvar_t ui_server14;
vmCvar_t ui_server15;
vmCvar_t ui_server16;
vmCvar_t ui_dedicated;
vmCvar_t ui_selectedPlayer;
vmCvar_t ui_selectedPlayerName;
vmCvar_t ui_netSource;
vmCvar_t ui_menuFiles;
vmCvar_t ui_gameType;
vmCvar_t ui_joinGameType;
vmCvar_t ui_netGameType;
vmCvar_t ui_notebookCurrentPage;
vmCvar_t ui_clipboardName;
vmCvar_t ui_mapIndex;
vmCvar_t ui_currentMap;
vmCvar_t ui_currentNetMap;
vmCvar_t ui_browserMaster;
vmCvar_t ui_browserGameType;
vmCvar_t ui_browserSortKey;
vmCvar_t ui_browserShowEmptyOrFull;
vmCvar_t ui_browserShowPasswordProtected;
vmCvar_t ui_browserShowFriendlyFire;
vmCvar_t ui_browserShowMaxlives;
vmCvar_t ui_browserShowPunkBuster;
vmCvar_t ui_browserShowAntilag;
vmCvar_t ui_browserShowWeaponsRestricted;
vmCvar_t ui_browserShowTeamBalanced;
vmCvar_t ui_serverStatusTimeOut;
vmCvar_t ui_K3Model;
// Mirrors headModel, which has no ui_ prefix.
vmCvar_t ui_headModel;
vmCvar_t ui_limboOptions;
vmCvar_t ui_limboPrevOptions;
vmCvar_t ui_limboObjective;
vmCvar_t ui_cmd;
vmCvar_t ui_prevTeam;
vmCvar_t ui_prevClass;
vmCvar_t ui_prevWeapon;
vmCvar_t ui_limboMode;
vmCvar_t ui_objective;
vmCvar_t ui_team;
vmCvar_t ui_class;
vmCvar_t ui_weapon;
vmCvar_t ui_isSpectator;
vmCvar_t g_gameType;
vmCvar_t cl_profile;
vmCvar_t cl_defaultProfile;
vmCvar_t ui_profile;
vmCvar_t ui_currentCampaign;
vmCvar_t ui_currentNetCampaign;
vmCvar_t ui_campaignIndex;
vmCvar_t ui_currentCampaignCompleted;
vmCvar_t ui_blackout;
// The four alpha and colour copies from here on are the inputs of the crosshair colours in uiInfo.
// A change to any of them has to reach BG_setCrosshair, which UI_UpdateCvars sees to by comparing
// addresses of these globals.
vmCvar_t cg_crosshairAlpha;
vmCvar_t cg_crosshairAlphaAlt;
vmCvar_t cg_crosshairColor;
vmCvar_t cg_crosshairColorAlt;
vmCvar_t cg_crosshairSize;
vmCvar_t cl_bypassMouseInput;
vmCvar_t ui_autoredirect;

// clang-format off
static cvarTable_t cvarTable[] = {
    {nullptr, "cg_wideScreen", "1", 0x1, 0},
    {nullptr, "ui_menuScale", "1", 0x1, 0},
    {nullptr, "ui_menuMaxHeight", "1080", 0x1, 0},
    {nullptr, "cg_hudScale", ".85", 0x1, 0},
    {nullptr, "cg_compassScale", ".85", 0x1, 0},
    {nullptr, "cg_fireteamScale", ".85", 0x1, 0},
    {nullptr, "cg_commandMapScale", ".85", 0x1, 0},
    {nullptr, "cg_hudMaxHeight", "1080", 0x1, 0},
    {&ui_glCustom, "ui_glCustom", "4", 0x1, 0},
    {&ui_ffa_fraglimit, "ui_ffa_fraglimit", "20", 0x1, 0},
    {&ui_ffa_timelimit, "ui_ffa_timelimit", "0", 0x1, 0},
    {&ui_team_fraglimit, "ui_team_fraglimit", "0", 0x1, 0},
    {&ui_team_timelimit, "ui_team_timelimit", "20", 0x1, 0},
    {&ui_team_friendly, "ui_team_friendly", "1", 0x1, 0},
    {&ui_ctf_capturelimit, "ui_ctf_capturelimit", "8", 0x1, 0},
    {&ui_ctf_timelimit, "ui_ctf_timelimit", "30", 0x1, 0},
    {&ui_ctf_friendly, "ui_ctf_friendly", "0", 0x1, 0},
    {&ui_arenasFile, "g_arenasFile", "", 0x50, 0},
    {&ui_botsFile, "g_botsFile", "", 0x50, 0},
    {&ui_spScores1, "g_spScores1", "", 0x41, 0},
    {&ui_spScores2, "g_spScores2", "", 0x41, 0},
    {&ui_spScores3, "g_spScores3", "", 0x41, 0},
    {&ui_spScores4, "g_spScores4", "", 0x41, 0},
    {&ui_spScores5, "g_spScores5", "", 0x41, 0},
    {&ui_spAwards, "g_spAwards", "", 0x41, 0},
    {&ui_spVideos, "g_spVideos", "", 0x41, 0},
    {&ui_spSkill, "g_spSkill", "2", 0x21, 0},
    {&ui_friendlyFire, "g_friendlyFire", "1", 0x1, 0},
    {&ui_userTimeLimit, "ui_userTimeLimit", "0", 0x0, 0},
    {&ui_userAlliedRespawnTime, "ui_userAlliedRespawnTime", "0", 0x0, 0},
    {&ui_userAxisRespawnTime, "ui_userAxisRespawnTime", "0", 0x0, 0},
    {&ui_fenwoldFirstRun, "ui_fenwoldFirstRun", "0", 0x1, 0},
    {&ui_spSelection, "ui_spSelection", "", 0x40, 0},
    {&ui_master, "ui_master", "0", 0x1, 0},
    {&ui_brassTime, "cg_brassTime", "2500", 0x1, 0},
    {&ui_drawCrosshair, "cg_drawCrosshair", "4", 0x1, 0},
    {&ui_drawTeamNames, "cg_drawCrosshairNames", "0", 0x1, 0},
    {&ui_drawOverheadNames, "cg_drawTeamNames", "1", 0x1, 0},
    {&ui_drawCrosshairPickups, "cg_drawCrosshairPickups", "1", 0x1, 0},
    {&ui_marks, "cg_marktime", "20000", 0x1, 0},
    {&ui_autoactivate, "cg_autoactivate", "1", 0x1, 0},
    {&ui_server1, "server1", "", 0x1, 0},
    {&ui_server2, "server2", "", 0x1, 0},
    {&ui_server3, "server3", "", 0x1, 0},
    {&ui_server4, "server4", "", 0x1, 0},
    {&ui_server5, "server5", "", 0x1, 0},
    {&ui_server6, "server6", "", 0x1, 0},
    {&ui_server7, "server7", "", 0x1, 0},
    {&ui_server8, "server8", "", 0x1, 0},
    {&ui_server9, "server9", "", 0x1, 0},
    {&ui_server10, "server10", "", 0x1, 0},
    {&ui_server11, "server11", "", 0x1, 0},
    {&ui_server12, "server12", "", 0x1, 0},
    {&ui_server13, "server13", "", 0x1, 0},
    {&ui_server14, "server14", "", 0x1, 0},
    {&ui_server15, "server15", "", 0x1, 0},
    {&ui_server16, "server16", "", 0x1, 0},
    {&ui_dedicated, "ui_dedicated", "0", 0x1, 0},
    {&ui_selectedPlayer, "cg_selectedPlayer", "0", 0x1, 0},
    {&ui_selectedPlayerName, "cg_selectedPlayerName", "", 0x1, 0},
    {&ui_netSource, "ui_netSource", "1", 0x1, 0},
    {&ui_menuFiles, "ui_menuFiles", "ui/menus_gt5.txt", 0x1, 0},
    {&ui_gameType, "ui_gametype", "5", 0x1, 0},
    {&ui_joinGameType, "ui_joinGametype", "-1", 0x1, 0},
    {&ui_netGameType, "ui_netGametype", "5", 0x1, 0},
    {&ui_notebookCurrentPage, "ui_notebookCurrentPage", "1", 0x40, 0},
    {&ui_clipboardName, "cg_clipboardName", "", 0x40, 0},
    {&ui_mapIndex, "ui_mapIndex", "0", 0x1, 0},
    {&ui_currentMap, "ui_currentMap", "0", 0x1, 0},
    {&ui_currentNetMap, "ui_currentNetMap", "0", 0x1, 0},
    {&ui_browserMaster, "ui_browserMaster", "0", 0x1, 0},
    {&ui_browserGameType, "ui_browserGameType", "0", 0x1, 0},
    {&ui_browserSortKey, "ui_browserSortKey", "4", 0x1, 0},
    {&ui_browserShowEmptyOrFull, "ui_browserShowEmptyOrFull", "0", 0x1, 0},
    {&ui_browserShowPasswordProtected, "ui_browserShowPasswordProtected", "0", 0x1, 0},
    {&ui_browserShowFriendlyFire, "ui_browserShowFriendlyFire", "0", 0x1, 0},
    {&ui_browserShowMaxlives, "ui_browserShowMaxlives", "0", 0x1, 0},
    {&ui_browserShowPunkBuster, "ui_browserShowPunkBuster", "0", 0x1, 0},
    {&ui_browserShowAntilag, "ui_browserShowAntilag", "0", 0x1, 0},
    {&ui_browserShowWeaponsRestricted, "ui_browserShowWeaponsRestricted", "0", 0x1, 0},
    {&ui_browserShowTeamBalanced, "ui_browserShowTeamBalanced", "0", 0x1, 0},
    {&ui_serverStatusTimeOut, "ui_serverStatusTimeOut", "7000", 0x1, 0},
    {&ui_K3Model, "ui_K3Model", "1", 0x0, 0},
    {&ui_headModel, "headModel", "", 0x0, 0},
    {&ui_limboOptions, "ui_limboOptions", "0", 0x0, 0},
    {&ui_limboPrevOptions, "ui_limboPrevOptions", "0", 0x0, 0},
    {&ui_limboObjective, "ui_limboObjective", "0", 0x0, 0},
    {&ui_cmd, "ui_cmd", "", 0x0, 0},
    {&ui_prevTeam, "ui_prevTeam", "-1", 0x0, 0},
    {&ui_prevClass, "ui_prevClass", "-1", 0x0, 0},
    {&ui_prevWeapon, "ui_prevWeapon", "-1", 0x0, 0},
    {&ui_limboMode, "ui_limboMode", "0", 0x0, 0},
    {&ui_objective, "ui_objective", "", 0x0, 0},
    {&ui_team, "ui_team", "Axis", 0x0, 0},
    {&ui_class, "ui_class", "Soldier", 0x0, 0},
    {&ui_weapon, "ui_weapon", "MP 40", 0x0, 0},
    {&ui_isSpectator, "ui_isSpectator", "1", 0x0, 0},
    {&g_gameType, "g_gameType", "5", 0x24, 0},
    {nullptr, "cg_drawBuddies", "1", 0x1, 0},
    {nullptr, "cg_drawRoundTimer", "1", 0x1, 0},
    {nullptr, "cg_showblood", "1", 0x1, 0},
    {nullptr, "cg_bloodFlash", "1.0", 0x1, 0},
    {nullptr, "cg_autoReload", "1", 0x1, 0},
    {nullptr, "cg_noAmmoAutoSwitch", "1", 0x1, 0},
    {nullptr, "cg_useWeapsForZoom", "1", 0x1, 0},
    {nullptr, "cg_zoomDefaultSniper", "20", 0x1, 0},
    {nullptr, "cg_zoomstepsniper", "2", 0x1, 0},
    {nullptr, "cg_voicespritetime", "6000", 0x1, 0},
    {nullptr, "cg_complaintPopUp", "1", 0x1, 0},
    {nullptr, "cg_announcer", "1", 0x1, 0},
    {nullptr, "cg_printObjectiveInfo", "1", 0x1, 0},
    {nullptr, "cg_useScreenshotJPEG", "1", 0x1, 0},
    {nullptr, "cg_drawGun", "1", 0x1, 0},
    {nullptr, "cg_countryflags", "1", 0x1, 0},
    {nullptr, "cg_drawCompass", "1", 0x1, 0},
    {nullptr, "cg_drawRoundTimer", "1", 0x1, 0},
    {nullptr, "cg_drawReinforcementTime", "1", 0x1, 0},
    {nullptr, "cg_cursorHints", "1", 0x1, 0},
    {nullptr, "cg_crosshairPulse", "1", 0x1, 0},
    {nullptr, "cg_drawCrosshairNames", "0", 0x1, 0},
    {nullptr, "cg_crosshairColor", "White", 0x1, 0},
    {nullptr, "cg_crosshairAlpha", "1.0", 0x1, 0},
    {nullptr, "cg_crosshairColorAlt", "White", 0x1, 0},
    {nullptr, "cg_coronafardist", "1536", 0x1, 0},
    {nullptr, "cg_korvparticles", "1", 0x1, 0},
    // the hosting password stays on this machine: no user info, not archived
    {nullptr, "g_password", "none", 0, 0},
    {nullptr, "g_antilag", "1", 0x5, 0},
    {nullptr, "g_warmup", "60", 0x1, 0},
    {nullptr, "g_lms_roundlimit", "3", 0x1, 0},
    {nullptr, "g_lms_matchlimit", "2", 0x1, 0},
    {nullptr, "g_lms_followTeamOnly", "1", 0x1, 0},
    {nullptr, "g_heavyWeaponRestriction", "100", 0x5, 0},
    {&cl_profile, "cl_profile", "", 0x40, 0},
    {&cl_defaultProfile, "cl_defaultProfile", "", 0x40, 0},
    {&ui_profile, "ui_profile", "", 0x40, 0},
    {&ui_currentCampaign, "ui_currentCampaign", "0", 0x1, 0},
    {&ui_currentNetCampaign, "ui_currentNetCampaign", "0", 0x1, 0},
    {&ui_campaignIndex, "ui_campaignIndex", "0", 0x1, 0},
    {&ui_currentCampaignCompleted, "ui_currentCampaignCompleted", "0", 0x1, 0},
    {nullptr, "cg_botMenuType", "0", 0x100, 0},
    {&ui_blackout, "ui_blackout", "0", 0x40, 0},
    {&cg_crosshairAlpha, "cg_crosshairAlpha", "1.0", 0x1, 0},
    {&cg_crosshairAlphaAlt, "cg_crosshairAlphaAlt", "1.0", 0x1, 0},
    {&cg_crosshairColor, "cg_crosshairColor", "White", 0x1, 0},
    {&cg_crosshairColorAlt, "cg_crosshairColorAlt", "White", 0x1, 0},
    {&cg_crosshairSize, "cg_crosshairSize", "48", 0x1, 0},
    {nullptr, "bot_enable", "1", 0x1, 0},
    {nullptr, "bot_minplayers", "0", 0x1, 0},
    {nullptr, "g_altStopwatchMode", "0", 0x1, 0},
    {nullptr, "g_ipcomplaintlimit", "3", 0x1, 0},
    {nullptr, "g_complaintlimit", "6", 0x1, 0},
    {nullptr, "g_doWarmup", "0", 0x1, 0},
    {nullptr, "g_inactivity", "0", 0x1, 0},
    {nullptr, "g_maxLives", "0", 0x1, 0},
    // "none" disables it; a password the player sets is kept for the next start
    {nullptr, "refereePassword", "none", 0x1, 0},
    {nullptr, "g_teamForceBalance", "0", 0x1, 0},
    {nullptr, "sv_maxRate", "0", 0x1, 0},
    {nullptr, "g_spectatorInactivity", "0", 0x1, 0},
    {nullptr, "match_latejoin", "1", 0x1, 0},
    {nullptr, "match_minplayers", "4", 0x1, 0},
    {nullptr, "match_mutespecs", "0", 0x1, 0},
    {nullptr, "match_readypercent", "100", 0x1, 0},
    {nullptr, "match_timeoutcount", "3", 0x1, 0},
    {nullptr, "match_timeoutlength", "180", 0x1, 0},
    {nullptr, "match_warmupDamage", "1", 0x1, 0},
    {nullptr, "server_autoconfig", "0", 0x1, 0},
    {nullptr, "server_motd0", " ^NDunmoor ^7MOTD ", 0x1, 0},
    {nullptr, "server_motd1", "", 0x1, 0},
    {nullptr, "server_motd2", "", 0x1, 0},
    {nullptr, "server_motd3", "", 0x1, 0},
    {nullptr, "server_motd4", "", 0x1, 0},
    {nullptr, "server_motd5", "", 0x1, 0},
    {nullptr, "team_maxPanzers", "-1", 0x1, 0},
    {nullptr, "team_maxplayers", "0", 0x1, 0},
    {nullptr, "team_nocontrols", "0", 0x1, 0},
    {nullptr, "vote_allow_comp", "1", 0x1, 0},
    {nullptr, "vote_allow_gametype", "1", 0x1, 0},
    {nullptr, "vote_allow_kick", "1", 0x1, 0},
    {nullptr, "vote_allow_map", "1", 0x1, 0},
    {nullptr, "vote_allow_mutespecs", "1", 0x1, 0},
    {nullptr, "vote_allow_nextmap", "1", 0x1, 0},
    {nullptr, "vote_allow_pub", "1", 0x1, 0},
    {nullptr, "vote_allow_referee", "0", 0x1, 0},
    {nullptr, "vote_allow_shuffleteamsxp", "1", 0x1, 0},
    {nullptr, "vote_allow_swapteams", "1", 0x1, 0},
    {nullptr, "vote_allow_friendlyfire", "1", 0x1, 0},
    {nullptr, "vote_allow_timelimit", "0", 0x1, 0},
    {nullptr, "vote_allow_warmupdamage", "1", 0x1, 0},
    {nullptr, "vote_allow_antilag", "1", 0x1, 0},
    {nullptr, "vote_allow_muting", "1", 0x1, 0},
    {nullptr, "vote_allow_kick", "1", 0x1, 0},
    {nullptr, "vote_limit", "5", 0x1, 0},
    {nullptr, "vote_percent", "50", 0x1, 0},
    {nullptr, "ui_r_mode", "", 0x1, 0},
    {nullptr, "ui_r_gamma", "", 0x1, 0},
    {nullptr, "ui_rate", "", 0x1, 0},
    {nullptr, "ui_handedness", "", 0x1, 0},
    {nullptr, "ui_sensitivity", "", 0x1, 0},
    {nullptr, "ui_profile_mousePitch", "", 0x1, 0},
    {&cl_bypassMouseInput, "cl_bypassMouseInput", "0", 0x100, 0},
    {nullptr, "g_oldCampaign", "", 0x40, 0},
    {nullptr, "g_currentCampaign", "", 0x840, 0},
    {nullptr, "g_currentCampaignMap", "0", 0x840, 0},
    {nullptr, "ui_showtooltips", "1", 0x1, 0},
    {&ui_autoredirect, "ui_autoredirect", "0", 0x1, 0},
};
// clang-format on
static const int cvarTableSize = (int)(sizeof(cvarTable) / sizeof(cvarTable[0]));

// the crosshair colours from their cvars
static void UI_BuildCrosshairColors(void)
{
    // Reads the local copies, so it must run after they have been filled by registration. The main
    // and the alternate crosshair are built separately, each from its own colour string and alpha.
    BG_setCrosshair(cg_crosshairColor.string, uiInfo.xhairColor, "cg_crosshairColor",
                    cg_crosshairAlpha.value);
    BG_setCrosshair(cg_crosshairColorAlt.string, uiInfo.xhairColorAlt, "cg_crosshairColorAlt",
                    cg_crosshairAlphaAlt.value);
}

// Registers the whole table, then performs by hand the work that UI_UpdateCvars does only on a
// change. It must run before the first poll, because trap_Cvar_Update works on the handle that
// registration stores in the vmCvar.
void UI_RegisterCvars(void)
{
    for (int i = 0; i < cvarTableSize; i++)
    {
        cvarTable_t* cv = &cvarTable[i];
        // Called for null rows too: the engine still creates the cvar but has no local copy to
        // fill.
        trap_Cvar_Register(cv->vmCvar, cv->cvarName, cv->defaultString, cv->cvarFlags);
        if (cv->vmCvar)
        {
            // Taking over the count here keeps the first poll from treating the initial value as a
            // change. If registration leaves the count at 7, the row starts at 7 and stays quiet
            // until the cvar is modified again.
            cv->modificationCount = cv->vmCvar->modificationCount;
        }
    }
    // Clears any value left from before. It comes after the loop, so the cvar already exists with
    // the flags from its table row; the ui_blackout global follows at the next poll.
    trap_Cvar_Set("ui_blackout", "0");
    // Needed because the counts were just synchronised: with no difference left to notice, the
    // poll would leave the colours unbuilt until the player edited one of the cvars.
    UI_BuildCrosshairColors();
}

// Refreshes every mirrored cvar and reacts to the ones that changed. Rows are handled in table
// order, so while one row is being processed, the globals of later rows may still hold their
// previous values.
void UI_UpdateCvars(void)
{
    for (int i = 0; i < cvarTableSize; i++)
    {
        cvarTable_t* cv = &cvarTable[i];
        if (!cv->vmCvar)
        {
            continue;
        }
        trap_Cvar_Update(cv->vmCvar);
        // Only inequality matters, not which count is larger, so several changes between two polls
        // lead to a single reaction with the latest value.
        if (cv->modificationCount == cv->vmCvar->modificationCount)
        {
            continue;
        }
        cv->modificationCount = cv->vmCvar->modificationCount;
        // Colour and alpha go into one result, so a change of either rebuilds it. If both change
        // between polls, the alpha row comes first and builds with the new alpha and the old
        // colour; the colour row then refreshes its string and builds again with both new values.
        if (cv->vmCvar == &cg_crosshairColor || cv->vmCvar == &cg_crosshairAlpha)
        {
            BG_setCrosshair(cg_crosshairColor.string, uiInfo.xhairColor, "cg_crosshairColor",
                            cg_crosshairAlpha.value);
        }
        // The same pairing for the alternate crosshair, kept apart so that editing one crosshair
        // does not rebuild the other.
        if (cv->vmCvar == &cg_crosshairColorAlt || cv->vmCvar == &cg_crosshairAlphaAlt)
        {
            BG_setCrosshair(cg_crosshairColorAlt.string, uiInfo.xhairColorAlt,
                            "cg_crosshairColorAlt", cg_crosshairAlphaAlt.value);
        }
    }
}

// ---- console commands

static int UI_ConnectionState(void)
{
    // Filled afresh on each call, so the answer is the state at this moment and nothing is cached
    // between commands.
    uiClientState_t cstate;
    trap_GetClientState(&cstate);
    return cstate.connState;
}

// "vkr_mode <3..22>": the whole argument must be plain decimal digits (no blanks, no sign)
static void UI_VideoModeCommand(void)
{
    // Holds 31 characters and the terminator, ample for a valid mode of one or two digits.
    char arg[32];
    trap_Argv(1, arg, sizeof(arg));
    // Starts false for an empty argument, since the digit loop below would not run and could not
    // reject it. "12" stays true; "-5", "+7", " 7" and "7x" each turn it false at the first
    // character that is not a digit.
    bool whole = arg[0] != '\0';
    for (const char* c = arg; *c; c++)
        whole = whole && *c >= '0' && *c <= '9';
    // strtol reports overflow through errno but does not clear it on success, so an error left by
    // an earlier call would otherwise reject a good number.
    errno = 0;
    // Base 10 makes leading zeros harmless: "010" is 10, not octal 8. An argument that failed the
    // digit test skips the conversion and counts as 0.
    long mode = whole ? strtol(arg, nullptr, 10) : 0;
    whole = whole && errno == 0;
    // The count of 2 includes the command word itself, so "vkr_mode 7 8" prints the usage text
    // although its first argument is valid. Both 3 and 22 are accepted.
    if (trap_Argc() != 2 || !whole || mode < 3 || mode > 22)
    {
        trap_Print("Usage: vkr_mode <3..22> (VK resolution, then vid_restart)\n");
        return;
    }
    // The cast cannot lose anything, as mode is within 3..22 here. The mode is applied before the
    // restart is queued, so the restart comes up with the new setting.
    VKR_UI_ApplyVideoMode((int)mode);
    // EXEC_INSERT puts the restart ahead of commands already waiting in the buffer, where
    // EXEC_APPEND would put it behind them.
    trap_Cmd_ExecuteText(EXEC_INSERT, "vid_restart\n");
}

// every single-player campaign unlocked with all its maps done
static void UI_UnlockCampaigns(void)
{
    // Touches only campaigns already in uiInfo; with none loaded it does nothing. The change is
    // made in memory and this function does not save it.
    for (int i = 0; i < uiInfo.campaignCount; i++)
    {
        campaignInfo_t* c = &uiInfo.campaignList[i];
        if (c->typeBits & (1 << 0))
        {
            c->unlocked = ktrue;
            c->progress = c->mapCount;
        }
    }
}

// Returns ktrue when the word has been dealt with and kfalse when it is left to the caller. The
// clock update happens for every word, including those that are not recognised.
kboolean UI_ConsoleCommand(int realTime)
{
    // as a frame does: the host's clock wraps and the difference with it
    uiInfo.uiDC.frameTime = (int)((unsigned)realTime - (unsigned)uiInfo.uiDC.realTime);
    // Must follow the subtraction, or the frame time would always be 0. Across the wrap, a
    // previous 2147483640 and a new -2147483646 still give 10, because the unsigned difference is
    // taken modulo 2^32.
    uiInfo.uiDC.realTime = realTime;

    char cmd[MAX_STRING_CHARS];
    trap_Argv(0, cmd, sizeof(cmd));
    if (!K_stricmp(cmd, "vkr_mode"))
    {
        UI_VideoModeCommand();
        return ktrue;
    }
    if (!K_stricmp(cmd, "ui_test"))
    {
        UI_ShowPostGame(ktrue); // and the word goes on unanswered
    }
    if (!K_stricmp(cmd, "ui_report"))
    {
        UI_Report();
        return ktrue;
    }
    if (!K_stricmp(cmd, "ui_load"))
    {
        UI_Load();
        return ktrue;
    }
    // Claimed without any action, so the caller sees these words as handled.
    if (!K_stricmp(cmd, "postgame") || !K_stricmp(cmd, "ui_teamOrders"))
    {
        return ktrue;
    }
    if (!K_stricmp(cmd, "ui_cache"))
    {
        Display_CacheAll();
        return ktrue;
    }
    if (!K_stricmp(cmd, "iamacheater"))
    {
        UI_UnlockCampaigns();
        return ktrue;
    }
    if (!K_stricmp(cmd, "campaign") || !K_stricmp(cmd, "listcampaigns"))
    {
        // Outside the disconnected state both words are left unclaimed and the lists in uiInfo are
        // not reloaded.
        if (UI_ConnectionState() != CA_DISCONNECTED)
        {
            return kfalse;
        }
        if (!K_stricmp(cmd, "campaign"))
        {
            UI_Campaign_f();
        }
        else
        {
            UI_ListCampaigns_f();
        }
        return ktrue;
    }
    return kfalse;
}

// Maps are loaded before campaigns because campaign entries refer to map entries through mapInfos.
// Pointers into these lists should be taken after this call, not kept across it.
static void UI_ReloadMapsAndCampaigns(void)
{
    UI_LoadArenas();
    UI_MapCountByGameType(kfalse);
    UI_LoadCampaigns();
}

// Accepts a name only if it is non-empty and free of control characters, semicolons and double
// quotes. "oasis" passes, while "oasis;quit" fails at the semicolon. Spaces are allowed.
bool UI_LoadNameIsSafe(const char* name)
{
    if (!name || !*name)
    {
        return false;
    }
    // a name placed into a command line may not end it, open a quote or start a new command
    for (const char* p = name; *p; p++)
    {
        // Without the cast, a byte such as 0xE9 would be -23 where char is signed, fall below 0x20
        // and be refused; as 233 it passes.
        unsigned char c = (unsigned char)*p;
        if (c < 0x20 || c == 0x7f || c == ';' || c == '"')
        {
            return false;
        }
    }
    return true;
}

// Starts the named campaign at its first map. All checks come before the first trap_Cvar_Set, so a
// refused name leaves the campaign cvars and the game type as they were.
void UI_Campaign_f(void)
{
    UI_ReloadMapsAndCampaigns();
    char name[MAX_STRING_CHARS];
    trap_Argv(1, name, sizeof(name));
    campaignInfo_t* found = nullptr;
    for (int i = 0; i < uiInfo.campaignCount; i++)
    {
        const char* shortName = uiInfo.campaignList[i].campaignShortName;
        // The first match ends the search. An entry without a short name is skipped before the
        // comparison can touch the null pointer.
        if (shortName && !K_stricmp(shortName, name))
        {
            found = &uiInfo.campaignList[i];
            break;
        }
    }
    // Bit 2 is the same test UI_ListCampaigns_f uses, so a campaign missing from that list is
    // reported here as not found, even when its name matched.
    if (!found || !(found->typeBits & (1 << 2)))
    {
        Com_Printf("Can't find campaign '%s'\n", UI_ConsoleSafe(name));
        return;
    }
    // The null test has to come first, since mapLoadName is read through mapInfos[0]. The load
    // name is checked because it is pasted into the map command below.
    if (!found->mapInfos[0] || !UI_LoadNameIsSafe(found->mapInfos[0]->mapLoadName))
    {
        Com_Printf("Corrupted campaign '%s'\n", UI_ConsoleSafe(found->campaignShortName));
        return;
    }
    // The cvars are set at once, while the map command only joins the end of the command buffer,
    // so they are in place when the map starts. Index "0" agrees with mapInfos[0], the map being
    // loaded.
    trap_Cvar_Set("g_oldCampaign", "");
    trap_Cvar_Set("g_currentCampaign", found->campaignShortName);
    trap_Cvar_Set("g_currentCampaignMap", "0");
    trap_Cvar_Set("g_gametype", "4");
    trap_Cmd_ExecuteText(EXEC_APPEND, va("map %s\n", found->mapInfos[0]->mapLoadName));
}

void UI_ListCampaigns_f(void)
{
    // Reloading first makes the list reflect the campaign data as it is now, and gives the same
    // entries the campaign command would search.
    UI_ReloadMapsAndCampaigns();
    int count = 0;
    for (int i = 0; i < uiInfo.campaignCount; i++)
    {
        // With typeBits of 1, 4 and 5, the test passes for 4 and 5, giving a count of 2.
        if (uiInfo.campaignList[i].typeBits & (1 << 2))
        {
            count++;
        }
    }
    if (!count)
    {
        Com_Printf("No campaigns found.\n");
        return;
    }
    Com_Printf("%i campaigns found:\n", count);
    // A second pass is needed because the total is printed ahead of the names. It repeats the test
    // of the first pass, so the number of lines matches the total.
    for (int i = 0; i < uiInfo.campaignCount; i++)
    {
        if (uiInfo.campaignList[i].typeBits & (1 << 2))
        {
            Com_Printf(" %s\n", UI_ConsoleSafe(uiInfo.campaignList[i].campaignShortName));
        }
    }
}

// ---- derived settings

static void UI_CopyCvar(const char* to, const char* from)
{
    // The destination comes first in the parameters, as in strcpy. The value travels through this
    // buffer, so text longer than MAX_STRING_CHARS - 1 is cut.
    char text[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer(from, text, sizeof(text));
    trap_Cvar_Set(to, text);
}

// The name both picks the branch and names the cvar read into val. A name that matches no branch
// changes nothing.
void UI_Update(const char* name)
{
    // Read up front for all names, though the name and rate branches do not use it.
    int val = UI_FloatToInt(trap_Cvar_VariableValue(name));
    if (!K_stricmp(name, "ui_SetName"))
    {
        UI_CopyCvar("name", "ui_Name");
    }
    else if (!K_stricmp(name, "ui_setRate"))
    {
        // The rate comes from ui_rate, not from the cvar that was passed in. The higher limit is
        // tested first, as 25000 would also satisfy the lower one. Thus 25000 gives 30 packets and
        // 1 duplicate, 4500 gives 15 and 2, and 3000 gives 15 and 1.
        float rate = trap_Cvar_VariableValue("ui_rate");
        if (rate >= 5000)
        {
            trap_Cvar_Set("ui_cl_maxpackets", "30");
            trap_Cvar_Set("ui_cl_packetdup", "1");
        }
        else if (rate >= 4000)
        {
            trap_Cvar_Set("ui_cl_maxpackets", "15");
            trap_Cvar_Set("ui_cl_packetdup", "2");
        }
        else
        {
            trap_Cvar_Set("ui_cl_maxpackets", "15");
            trap_Cvar_Set("ui_cl_packetdup", "1");
        }
    }
    else if (!K_stricmp(name, "ui_GetName"))
    {
        UI_CopyCvar("ui_Name", "name");
    }
    else if (!K_stricmp(name, "r_colorbits"))
    {
        // 16 sets depth to 16 and stencil to 0, and 0 sets both to 0. 32 sets depth to 24 and
        // leaves stencil alone; any other value leaves both as they are.
        if (val == 0 || val == 16)
        {
            trap_Cvar_SetValue("r_depthbits", (float)val);
            trap_Cvar_SetValue("r_stencilbits", 0);
        }
        else if (val == 32)
        {
            trap_Cvar_SetValue("r_depthbits", 24);
        }
    }
    else if (!K_stricmp(name, "ui_r_lodbias"))
    {
        // Indexed by the bias: 0 gives 4, 1 gives 12 and 2 gives 20. The range test below keeps
        // other values from reading outside the array.
        static const int subdivisions[3] = {4, 12, 20};
        if (val >= 0 && val <= 2)
        {
            trap_Cvar_SetValue("ui_r_subdivisions", (float)subdivisions[val]);
        }
    }
    else if (!K_stricmp(name, "ui_glCustom"))
    {
        // Each entry ends in a newline so that it stands as a complete command in the buffer.
        // Order matters, since the cvar's value is the index.
        static const char* const presets[4] = {
            "exec preset_high_ui.cfg\n", "exec preset_normal_ui.cfg\n", "exec preset_fast_ui.cfg\n",
            "exec preset_fastest_ui.cfg\n"};
        // The table's default of 4 lies just outside this range, so that setting runs no preset
        // and leaves the player's own values alone.
        if (val >= 0 && val <= 3)
        {
            trap_Cmd_ExecuteText(EXEC_APPEND, presets[val]);
        }
    }
    else if (!K_stricmp(name, "ui_mousePitch"))
    {
        // Any non-zero value selects the negative, inverted pitch. The magnitude is fixed, so a
        // custom m_pitch of 0.015 becomes 0.022 or -0.022.
        trap_Cvar_SetValue("m_pitch", val == 0 ? 0.022f : -0.022f);
    }
}
