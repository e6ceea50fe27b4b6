// The server cvar table, its registration and the per-frame change handling.
#include <cstdlib>
#include <climits>
#include <cstring>

#include "bg_pmove_calls.h"
#include "g_local.h"

// Keeps the server's settings in one table and reacts when they change. The macro defines a
// vmCvar_t mirror per setting, and the table ties most mirrors to a name, a default and flags.
// G_RegisterCvars must run first: it fills the mirrors and settles the game type with the values
// that depend on it. G_UpdateCvars then refreshes the mirrors, compares modification counts and
// runs the handler of a changed cvar, while CheckCvars derives further cvars from them. Values set
// through trap_Cvar_Set reach the mirror at its next trap_Cvar_Update, so code that needs them
// sooner has to update it itself.
#define G_DEFINE_CVAR_MIRROR(name) vmCvar_t name;
G_SERVER_CVAR_MIRRORS(G_DEFINE_CVAR_MIRROR)

// announced: changes are printed to every client; reset: G_wipeCvars restores the default
#define ANNOUNCED ktrue
#define RESET     ktrue

// clang-format off
cvarTable_t gameCvarTable[] = {
    {nullptr, "vexabot_vkr_explore", "1", 1, 0, kfalse, kfalse, kfalse},
    {&g_VexaBotEnable, "vexabot_enable", "0", 33, 0, kfalse, kfalse, kfalse},
    {&g_VexaBotPath, "vexabot_path", "", 33, 0, kfalse, kfalse, kfalse},
    {&g_VexaBotFlags, "vexabot_flags", "0", 1, 0, kfalse, kfalse, kfalse},
    {&g_VexaBotPlaying, "vexabot_playing", "0", 68, 0, kfalse, kfalse, kfalse},
    {&g_cheats, "sv_cheats", "", 0, 0, kfalse, kfalse, kfalse},
    {nullptr, "gamename", GAME_NAME, 68, 0, kfalse, kfalse, kfalse},
    {nullptr, "gamedate", GAME_BUILD_DATE, 64, 0, kfalse, kfalse, kfalse},
    {&g_restarted, "g_restarted", "0", 64, 0, kfalse, kfalse, kfalse},
    {nullptr, "sv_mapname", "", 68, 0, kfalse, kfalse, kfalse},
    {&g_gametype, "g_gametype", "5", 36, 0, kfalse, kfalse, kfalse},
    {&sv_gametype, "sv_gametype", "0", 64, 0, kfalse, RESET, kfalse},
    {&sv_official, "sv_official", "1", 4, 0, kfalse, kfalse, kfalse},
    {&g_redlimbotime, "g_redlimbotime", "30000", 36, 0, kfalse, kfalse, kfalse},
    {&g_bluelimbotime, "g_bluelimbotime", "30000", 36, 0, kfalse, kfalse, kfalse},
    {&g_medicChargeTime, "g_medicChargeTime", "45000", 36, 0, kfalse, RESET, kfalse},
    {&g_engineerChargeTime, "g_engineerChargeTime", "30000", 36, 0, kfalse, RESET, kfalse},
    {&g_LTChargeTime, "g_LTChargeTime", "40000", 36, 0, kfalse, RESET, kfalse},
    {&g_soldierChargeTime, "g_soldierChargeTime", "20000", 36, 0, kfalse, RESET, kfalse},
    {&vkr_version, "vkr_version", "1.0.4", 68, 0, ANNOUNCED, kfalse, kfalse},
    {&g_covertopsChargeTime, "g_covertopsChargeTime", "30000", 36, 0, kfalse, RESET, kfalse},
    {&g_landminetimeout, "g_landminetimeout", "1", 1, 0, kfalse, RESET, kfalse},
    {&g_maxclients, "sv_maxclients", "20", 37, 0, kfalse, kfalse, kfalse},
    {&g_maxGameClients, "g_maxGameClients", "0", 37, 0, kfalse, kfalse, kfalse},
    {&g_minGameClients, "g_minGameClients", "8", 4, 0, kfalse, kfalse, kfalse},
    {&g_fraglimit, "fraglimit", "0", 1025, 0, ANNOUNCED, kfalse, kfalse},
    {&g_timelimit, "timelimit", "0", 1029, 0, ANNOUNCED, kfalse, kfalse},
    {&g_friendlyFire, "g_friendlyFire", "1", 516, 0, kfalse, kfalse, kfalse},
    {&g_countryflags, "g_countryflags", "1", 33, 0, kfalse, kfalse, kfalse},
    {&g_oss, "g_oss", "2047", 4, 0, kfalse, kfalse, kfalse},
    {&g_teamForceBalance, "g_teamForceBalance", "0", 1, 0, kfalse, kfalse, kfalse},
    {&g_warmup, "g_warmup", "25", 1, 0, ANNOUNCED, kfalse, kfalse},
    {&g_doWarmup, "g_doWarmup", "0", 1, 0, ANNOUNCED, kfalse, kfalse},
    {&g_warmupLatch, "g_warmupLatch", "1", 0, 0, kfalse, kfalse, kfalse},
    {&g_nextTimeLimit, "g_nextTimeLimit", "0", 2048, 0, kfalse, kfalse, kfalse},
    {&g_currentRound, "g_currentRound", "0", 2048, 0, kfalse, RESET, kfalse},
    {&g_altStopwatchMode, "g_altStopwatchMode", "0", 1, 0, ANNOUNCED, RESET, kfalse},
    {&g_gamestate, "gamestate", "-1", 2112, 0, kfalse, kfalse, kfalse},
    {&g_noTeamSwitching, "g_noTeamSwitching", "0", 1, 0, ANNOUNCED, kfalse, kfalse},
    {&g_showHeadshotRatio, "g_showHeadshotRatio", "0", 0, 0, kfalse, kfalse, kfalse},
    {&g_userTimeLimit, "g_userTimeLimit", "0", 0, 0, kfalse, RESET, kfalse},
    {&g_userAlliedRespawnTime, "g_userAlliedRespawnTime", "0", 0, 0, kfalse, RESET, kfalse},
    {&g_userAxisRespawnTime, "g_userAxisRespawnTime", "0", 0, 0, kfalse, RESET, kfalse},
    {&g_swapteams, "g_swapteams", "0", 64, 0, kfalse, RESET, kfalse},
    {&g_newbbox, "g_newbbox", "1", 1028, 0, ANNOUNCED, kfalse, kfalse},
    {&g_leanmode, "g_leanmode", "1", 36, 0, ANNOUNCED, kfalse, kfalse},
    {&g_killmessage, "g_killmessage", "0", 36, 0, ANNOUNCED, kfalse, kfalse},
    {&g_starthonor, "g_starthonor", "0", 36, 0, ANNOUNCED, kfalse, kfalse},
    {&g_realism, "g_realism", "1", 36, 0, ANNOUNCED, RESET, kfalse},
    {&g_aabasetime, "g_aabasetime", "5", 64, 0, kfalse, RESET, kfalse},
    {&g_botvar, "g_botvar", "1.0", 0, 0, kfalse, RESET, kfalse},
    {&g_log, "g_log", "", 1, 0, kfalse, kfalse, kfalse},
    {&g_logSync, "g_logSync", "0", 1, 0, kfalse, kfalse, kfalse},
    {&g_password, "g_password", "none", 2, 0, kfalse, kfalse, kfalse},
    {&sv_privatepassword, "sv_privatepassword", "", 256, 0, kfalse, kfalse, kfalse},
    {&g_banIPs, "g_banIPs", "", 1, 0, kfalse, kfalse, kfalse},
    {&g_filterBan, "g_filterBan", "1", 1, 0, kfalse, kfalse, kfalse},
    {&g_dedicated, "dedicated", "0", 0, 0, kfalse, kfalse, kfalse},
    {&g_speed, "g_speed", "320", 512, 0, ANNOUNCED, RESET, kfalse},
    {&g_gravity, "g_gravity", "800", 512, 0, ANNOUNCED, RESET, kfalse},
    {&g_knockback, "g_knockback", "1000", 0, 0, ANNOUNCED, RESET, kfalse},
    {&g_quadfactor, "g_quadfactor", "3", 0, 0, ANNOUNCED, kfalse, kfalse},
    {&g_needpass, "g_needpass", "0", 68, 0, ANNOUNCED, kfalse, kfalse},
    {&g_balancedteams, "g_balancedteams", "0", 68, 0, ANNOUNCED, kfalse, kfalse},
    {&g_forcerespawn, "g_forcerespawn", "0", 0, 0, ANNOUNCED, kfalse, kfalse},
    {&g_forcerespawn, "g_forcerespawn", "0", 0, 0, ANNOUNCED, kfalse, kfalse},
    {&g_inactivity, "g_inactivity", "0", 0, 0, ANNOUNCED, kfalse, kfalse},
    {&g_debugMove, "g_debugMove", "0", 0, 0, kfalse, kfalse, kfalse},
    {&g_debugDamage, "g_debugDamage", "0", 512, 0, kfalse, kfalse, kfalse},
    {&g_debugAlloc, "g_debugAlloc", "0", 0, 0, kfalse, kfalse, kfalse},
    {&g_debugBullets, "g_debugBullets", "0", 512, 0, kfalse, kfalse, kfalse},
    {&g_debugBulletsClient, "g_debugBulletsClient", "-1", 512, 0, kfalse, kfalse, kfalse},
    {&g_motd, "g_motd", "", 1, 0, kfalse, kfalse, kfalse},
    {&g_podiumDist, "g_podiumDist", "80", 0, 0, kfalse, kfalse, kfalse},
    {&g_podiumDrop, "g_podiumDrop", "70", 0, 0, kfalse, kfalse, kfalse},
    {&voteFlags, "voteFlags", "0", 324, 0, kfalse, kfalse, kfalse},
    {&g_complaintlimit, "g_complaintlimit", "6", 1, 0, ANNOUNCED, kfalse, kfalse},
    {&g_ipcomplaintlimit, "g_ipcomplaintlimit", "3", 1, 0, ANNOUNCED, kfalse, kfalse},
    {&g_filtercams, "g_filtercams", "0", 1, 0, kfalse, kfalse, kfalse},
    {&g_maxlives, "g_maxlives", "0", 37, 0, ANNOUNCED, kfalse, kfalse},
    {&g_maxlivesRespawnPenalty, "g_maxlivesRespawnPenalty", "0", 37, 0, ANNOUNCED, kfalse, kfalse},
    {&g_voiceChatsAllowed, "g_voiceChatsAllowed", "4", 1, 0, kfalse, kfalse, kfalse},
    {&g_alliedmaxlives, "g_alliedmaxlives", "0", 36, 0, ANNOUNCED, kfalse, kfalse},
    {&g_axismaxlives, "g_axismaxlives", "0", 36, 0, ANNOUNCED, kfalse, kfalse},
    {&g_fastres, "g_fastres", "0", 1, 0, ANNOUNCED, RESET, kfalse},
    {&g_knifeonly, "g_knifeonly", "0", 0, 0, ANNOUNCED, kfalse, kfalse},
    {&g_enforcemaxlives, "g_enforcemaxlives", "1", 1, 0, ANNOUNCED, kfalse, kfalse},
    {&g_developer, "developer", "0", 256, 0, kfalse, kfalse, kfalse},
    {&g_rankings, "g_rankings", "0", 0, 0, kfalse, kfalse, kfalse},
    {&g_userAim, "g_userAim", "1", 512, 0, kfalse, kfalse, kfalse},
    {&g_smoothClients, "g_smoothClients", "1", 0, 0, kfalse, kfalse, kfalse},
    {&pmove_fixed, "pmove_fixed", "0", 8, 0, kfalse, kfalse, kfalse},
    {&pmove_msec, "pmove_msec", "8", 8, 0, kfalse, kfalse, kfalse},
    {&g_footstepAudibleRange, "g_footstepAudibleRange", "256", 512, 0, kfalse, kfalse, kfalse},
    {&g_scriptName, "g_scriptName", "", 512, 0, kfalse, kfalse, kfalse},
    {&g_mapScriptDirectory, "g_mapScriptDirectory", "", 0, 0, kfalse, kfalse, kfalse},
    {&g_antilag, "g_antilag", "1", 5, 0, kfalse, kfalse, kfalse},
    {nullptr, "P", "", 8192, 0, kfalse, kfalse, kfalse},
    {&refereePassword, "refereePassword", "none", 0, 0, kfalse, kfalse, kfalse},
    {&g_spectatorInactivity, "g_spectatorInactivity", "0", 0, 0, kfalse, kfalse, kfalse},
    {&match_latejoin, "match_latejoin", "1", 0, 0, kfalse, kfalse, kfalse},
    {&match_minplayers, "match_minplayers", "4", 0, 0, kfalse, kfalse, kfalse},
    {&match_mutespecs, "match_mutespecs", "0", 0, 0, kfalse, RESET, kfalse},
    {&match_readypercent, "match_readypercent", "100", 0, 0, kfalse, RESET, kfalse},
    {&match_timeoutcount, "match_timeoutcount", "3", 0, 0, kfalse, RESET, kfalse},
    {&match_timeoutlength, "match_timeoutlength", "180", 0, 0, kfalse, RESET, kfalse},
    {&match_warmupDamage, "match_warmupDamage", "1", 0, 0, kfalse, kfalse, kfalse},
    {&server_autoconfig, "server_autoconfig", "0", 0, 0, kfalse, kfalse, kfalse},
    {&server_motd0, "server_motd0", " ^NDunmoor ^7MOTD ", 0, 0, kfalse, kfalse, kfalse},
    {&server_motd1, "server_motd1", "", 0, 0, kfalse, kfalse, kfalse},
    {&server_motd2, "server_motd2", "", 0, 0, kfalse, kfalse, kfalse},
    {&server_motd3, "server_motd3", "", 0, 0, kfalse, kfalse, kfalse},
    {&server_motd4, "server_motd4", "", 0, 0, kfalse, kfalse, kfalse},
    {&server_motd5, "server_motd5", "", 0, 0, kfalse, kfalse, kfalse},
    {&team_maxPanzers, "team_maxPanzers", "-1", 0, 0, kfalse, kfalse, kfalse},
    {&team_maxplayers, "team_maxplayers", "0", 0, 0, kfalse, kfalse, kfalse},
    {&team_nocontrols, "team_nocontrols", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_comp, "vote_allow_comp", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_gametype, "vote_allow_gametype", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_kick, "vote_allow_kick", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_map, "vote_allow_map", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_matchreset, "vote_allow_matchreset", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_mutespecs, "vote_allow_mutespecs", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_nextmap, "vote_allow_nextmap", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_pub, "vote_allow_pub", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_referee, "vote_allow_referee", "0", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_shuffleteamsxp, "vote_allow_shuffleteamsxp", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_swapteams, "vote_allow_swapteams", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_friendlyfire, "vote_allow_friendlyfire", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_timelimit, "vote_allow_timelimit", "0", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_warmupdamage, "vote_allow_warmupdamage", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_antilag, "vote_allow_antilag", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_balancedteams, "vote_allow_balancedteams", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_allow_muting, "vote_allow_muting", "1", 0, 0, kfalse, kfalse, kfalse},
    {&vote_limit, "vote_limit", "5", 0, 0, kfalse, kfalse, kfalse},
    {&vote_percent, "vote_percent", "50", 0, 0, kfalse, kfalse, kfalse},
    {&z_serverflags, "z_serverflags", "0", 0, 0, kfalse, kfalse, kfalse},
    {&g_debugConstruct, "g_debugConstruct", "0", 512, 0, kfalse, kfalse, kfalse},
    {&g_scriptDebug, "g_scriptDebug", "0", 512, 0, kfalse, kfalse, kfalse},
    {&g_scriptDebugLevel, "g_scriptDebugLevel", "0", 512, 0, kfalse, kfalse, kfalse},
    {&g_movespeed, "g_movespeed", "76", 512, 0, kfalse, kfalse, kfalse},
    {&g_lms_teamForceBalance, "g_lms_teamForceBalance", "1", 1, 0, kfalse, kfalse, kfalse},
    {&g_lms_roundlimit, "g_lms_roundlimit", "5", 1, 0, kfalse, kfalse, kfalse},
    {&g_lms_matchlimit, "g_lms_matchlimit", "5", 1, 0, kfalse, kfalse, kfalse},
    {&g_lms_currentMatch, "g_lms_currentMatch", "0", 64, 0, kfalse, RESET, kfalse},
    {&g_lms_lockTeams, "g_lms_lockTeams", "0", 1, 0, kfalse, kfalse, kfalse},
    {&g_lms_followTeamOnly, "g_lms_followTeamOnly", "1", 1, 0, kfalse, kfalse, kfalse},
    {&g_axiswins, "g_axiswins", "0", 64, 0, kfalse, RESET, kfalse},
    {&g_alliedwins, "g_alliedwins", "0", 64, 0, kfalse, RESET, kfalse},
    {&g_axismapxp, "g_axismapxp", "0", 64, 0, kfalse, RESET, kfalse},
    {&g_alliedmapxp, "g_alliedmapxp", "0", 64, 0, kfalse, RESET, kfalse},
    {&g_oldCampaign, "g_oldCampaign", "", 64, 0, kfalse, kfalse, kfalse},
    {&g_currentCampaign, "g_currentCampaign", "", 2112, 0, kfalse, kfalse, kfalse},
    {&g_currentCampaignMap, "g_currentCampaignMap", "0", 2112, 0, kfalse, kfalse, kfalse},
    {&mod_url, "mod_url", "", 68, 0, kfalse, kfalse, kfalse},
    {&url, "URL", "", 5, 0, kfalse, kfalse, kfalse},
    {&g_letterbox, "cg_letterbox", "0", 256, 0, kfalse, kfalse, kfalse},
    {&bot_enable, "bot_enable", "0", 0, 0, kfalse, kfalse, kfalse},
    {&g_debugSkills, "g_debugSkills", "0", 0, 0, kfalse, kfalse, kfalse},
    {&g_heavyWeaponRestriction, "g_heavyWeaponRestriction", "100", 5, 0, kfalse, kfalse, kfalse},
    {&g_autoFireteams, "g_autoFireteams", "0", 1, 0, kfalse, kfalse, kfalse},
    {&g_nextmap, "nextmap", "", 256, 0, kfalse, kfalse, kfalse},
    {&g_nextcampaign, "nextcampaign", "", 256, 0, kfalse, kfalse, kfalse},
    {&g_disableComplaints, "g_disableComplaints", "0", 1, 0, kfalse, kfalse, kfalse},
};
// clang-format on

const int gameCvarTableSize = sizeof(gameCvarTable) / sizeof(gameCvarTable[0]);
// Adding or removing a table row stops the build until this number is changed to match.
static_assert(sizeof(gameCvarTable) / sizeof(gameCvarTable[0]) == 164, "server cvar table rows");

// Other game types, even ones the rest of the code has names for, are replaced with GT_KORV_LMS
// during registration.
static kboolean G_IsAcceptedGametype(int gametype)
{
    return gametype == GT_KORV || gametype == GT_KORV_LMS || gametype == GT_VKR_BODYCOUNT;
}

// the warmup length with the countdown arithmetic kept in range
int G_WarmupSeconds(void)
{
    // Only the upper end is limited. Small and negative values pass through, and G_UpdateCvars
    // gives those its shortest countdown.
    return g_warmup.integer > G_WARMUP_MAX_SECONDS ? G_WARMUP_MAX_SECONDS : g_warmup.integer;
}

int G_WarmupEndTime(int countdownMs)
{
    // The sum is made in 64 bits because level.time plus the countdown can exceed an int on a
    // server that has run for long. With level.time at 2147483000 and a countdown of 11000 the sum
    // is 2147494000, so INT_MAX is returned instead of a wrapped negative time.
    const long long end = (long long)level.time + countdownMs;
    return end > INT_MAX ? INT_MAX : (int)end;
}

// Sets a cvar and refreshes its mirror in one go, so that the following lines already read the new
// value. With a null mirror the cvar is set and nothing is refreshed.
static void G_SetCvarInt(const char* name, int value, vmCvar_t* mirror)
{
    trap_Cvar_Set(name, va("%i", value));
    if (mirror)
        trap_Cvar_Update(mirror);
}

static void G_ClampPmoveMsec(void)
{
    // Keeps the value within 8 to 33, so 50 becomes 33 and 3 becomes 8. The mirror still holds the
    // old number until the next update. G_UpdateCvars then sees one more change and calls this
    // again, which finds the value in range and stops there.
    if (pmove_msec.integer < 8)
        trap_Cvar_Set("pmove_msec", "8");
    else if (pmove_msec.integer > 33)
        trap_Cvar_Set("pmove_msec", "33");
}

kboolean G_IsSinglePlayerGame(void)
{
    // The unsigned comparison covers both ends at once: a negative game type turns into a very
    // large number and fails, so it doesn't count as single player.
    return (unsigned)g_gametype.integer <= (unsigned)GT_COOP;
}

void G_RegisterCvars(void)
{
    level.server_settings = 0;

    for (int i = 0; i < gameCvarTableSize; i++)
    {
        cvarTable_t* cv = &gameCvarTable[i];
        trap_Cvar_Register(cv->vmCvar, cv->cvarName, cv->defaultString, cv->cvarFlags);
        // Rows without a mirror exist to register the name, default and flags. There is no
        // modification count to remember for them.
        if (!cv->vmCvar)
            continue;
        // Remembering the count here keeps the first G_UpdateCvars from announcing and handling
        // plain registration as a change. Cvars that are set further down can still show up there
        // as changed.
        cv->modificationCount = cv->vmCvar->modificationCount;
        // The mirror of g_gametype is filled when the loop reaches its own row. A toggle therefore
        // has to stand below that row to be tested against the registered game type.
        if (g_gametype.integer >= GT_KORV)
            G_checkServerToggle(cv->vmCvar);
    }

    // Comes before the comparison with sv_gametype, so a refused number is replaced before it can
    // be recorded there.
    if (!G_IsAcceptedGametype(g_gametype.integer))
    {
        G_Printf("g_gametype %i is out of range, defaulting to GT_KORV_LMS(%i)\n",
                 g_gametype.integer, GT_KORV_LMS);
        G_SetCvarInt("g_gametype", GT_KORV_LMS, &g_gametype);
    }

    // Zero means that no game type has been recorded yet, so the current one is stored. Later
    // registrations compare against it: with GT_KORV recorded and GT_KORV_LMS requested, GT_KORV
    // is put back. A non-zero developer cvar lets the new type through.
    if (sv_gametype.integer == 0)
    {
        G_SetCvarInt("sv_gametype", g_gametype.integer, &sv_gametype);
    }
    else if (sv_gametype.integer != g_gametype.integer && g_developer.integer == 0)
    {
        G_Printf("g_gametype can not be changed at runtime\n");
        G_SetCvarInt("g_gametype", sv_gametype.integer, &g_gametype);
    }

    // Read again here because either correction above may have replaced it.
    int gametype = g_gametype.integer;
    // The range test protects the index into bg_gametypeDefs. A limit of zero, from the table or
    // from a type outside it, leaves sv_maxclients as it is.
    int clientLimit =
        gametype >= 0 && gametype < NUM_GAMETYPES ? bg_gametypeDefs[gametype].maxClients : 0;
    // The client count is lowered to the limit but not raised to it: with a limit of 16, a setting
    // of 20 becomes 16 and a setting of 10 stays.
    if (clientLimit > 0 && g_maxclients.integer > clientLimit)
        G_SetCvarInt("sv_maxclients", clientLimit, &g_maxclients);

    if (g_gametype.integer == GT_KORV || g_gametype.integer == GT_VKR_BODYCOUNT)
    {
        // GT_KORV uses 30 seconds for both teams and GT_VKR_BODYCOUNT uses 5. The text form serves
        // the message and the cvar calls, and atoi turns it into a number for the comparison.
        const char* limbo = g_gametype.integer == GT_KORV ? "30000" : "5000";
        // an operator's own reinforcement times do not hold in this game type: say so
        if (g_redlimbotime.integer != atoi(limbo) || g_bluelimbotime.integer != atoi(limbo))
            G_Printf("g_redlimbotime %i and g_bluelimbotime %i replaced by %s: the game type "
                     "sets the reinforcement time\n",
                     g_redlimbotime.integer, g_bluelimbotime.integer, limbo);
        // Set after the message, which prints the operator's values from the mirrors. The updates
        // that follow make the new times visible to code that runs before the next G_UpdateCvars.
        trap_Cvar_Set("g_redlimbotime", limbo);
        trap_Cvar_Set("g_bluelimbotime", limbo);
        trap_Cvar_Update(&g_redlimbotime);
        trap_Cvar_Update(&g_bluelimbotime);
    }

    if (g_gametype.integer >= GT_KORV)
    {
        // Has to wait until the game type is final, since the corrections above can move it across
        // the GT_KORV boundary.
        G_publishServerSettings();
        // Only the lower bound is enforced at registration; the upper bound of 100 is applied when
        // G_UpdateCvars sees the cvar change.
        if (match_readypercent.integer < 1)
            trap_Cvar_Set("match_readypercent", "1");
    }

    G_ClampPmoveMsec();
}

// Charge time of one team slot: the cvar times the map script's modifier,
// truncated toward zero; out of range gives the integer minimum.
static int G_ScaledChargeTime(int cvarValue, float modifier)
{
    // Both factors are widened before the multiplication. A cvar of 15001 with a modifier of 0.5
    // gives 7500.5 and is stored as 7500; a negative product such as -1.5 becomes -1.
    return VKR_TruncateNativeInteger((kext_t)cvarValue * (kext_t)modifier);
}

// Recomputes both team slots of one class from its cvar and the level's modifiers. The results
// stay on the server until G_PublishChargeTimes sends them.
static void G_ApplyChargeTime(vmCvar_t* cv)
{
    int* slots = nullptr;
    float* modifiers = nullptr;
    if (cv == &g_soldierChargeTime)
    {
        slots = level.soldierChargeTime;
        modifiers = level.soldierChargeTimeModifier;
    }
    else if (cv == &g_medicChargeTime)
    {
        slots = level.medicChargeTime;
        modifiers = level.medicChargeTimeModifier;
    }
    else if (cv == &g_engineerChargeTime)
    {
        slots = level.engineerChargeTime;
        modifiers = level.engineerChargeTimeModifier;
    }
    else if (cv == &g_LTChargeTime)
    {
        slots = level.lieutenantChargeTime;
        modifiers = level.lieutenantChargeTimeModifier;
    }
    else
    {
        // The covert ops arrays are the fallback, not a tested case. Callers have to filter with
        // G_IsChargeTimeCvar first, or an unrelated cvar would overwrite the covert ops times.
        slots = level.covertopsChargeTime;
        modifiers = level.covertopsChargeTimeModifier;
    }
    for (int team = 0; team < 2; team++)
        slots[team] = G_ScaledChargeTime(cv->integer, modifiers[team]);
}

static kboolean G_IsChargeTimeCvar(const vmCvar_t* cv)
{
    // Compares addresses of mirrors, not names. A new charge time cvar needs an entry here and a
    // branch in G_ApplyChargeTime.
    return cv == &g_soldierChargeTime || cv == &g_medicChargeTime || cv == &g_engineerChargeTime ||
           cv == &g_LTChargeTime || cv == &g_covertopsChargeTime;
}

// Sends the charge times of the five classes to the clients as one info string. Slot 0 goes under
// the axs keys and slot 1 under the ald keys, so G_ApplyChargeTime has to fill the arrays in that
// order.
void G_PublishChargeTimes(void)
{
    char info[MAX_INFO_STRING];
    // Info_SetValueForKey edits the string it is given, so the buffer must be a valid empty string
    // before the first key is added.
    info[0] = '\0';
    Info_SetValueForKey(info, "axs_sld", va("%i", level.soldierChargeTime[0]));
    Info_SetValueForKey(info, "ald_sld", va("%i", level.soldierChargeTime[1]));
    Info_SetValueForKey(info, "axs_mdc", va("%i", level.medicChargeTime[0]));
    Info_SetValueForKey(info, "ald_mdc", va("%i", level.medicChargeTime[1]));
    Info_SetValueForKey(info, "axs_eng", va("%i", level.engineerChargeTime[0]));
    Info_SetValueForKey(info, "ald_eng", va("%i", level.engineerChargeTime[1]));
    Info_SetValueForKey(info, "axs_lnt", va("%i", level.lieutenantChargeTime[0]));
    Info_SetValueForKey(info, "ald_lnt", va("%i", level.lieutenantChargeTime[1]));
    Info_SetValueForKey(info, "axs_cvo", va("%i", level.covertopsChargeTime[0]));
    Info_SetValueForKey(info, "ald_cvo", va("%i", level.covertopsChargeTime[1]));
    trap_SetConfigstring(CS_CHARGETIMES, info);
}

static kboolean G_IsVoteAllowCvar(const char* name)
{
    // A new vote_allow cvar has to be listed here as well as in the table. Otherwise its change
    // goes to G_checkServerToggle and doesn't cause G_voteFlags to run. The comparison is case
    // sensitive and expects the table's spelling.
    static const char* const voteCvars[] = {"vote_allow_muting",     "vote_allow_balancedteams",
                                            "vote_allow_antilag",    "vote_allow_warmupdamage",
                                            "vote_allow_timelimit",  "vote_allow_friendlyfire",
                                            "vote_allow_swapteams",  "vote_allow_shuffleteamsxp",
                                            "vote_allow_referee",    "vote_allow_pub",
                                            "vote_allow_nextmap",    "vote_allow_mutespecs",
                                            "vote_allow_matchreset", "vote_allow_map",
                                            "vote_allow_kick",       "vote_allow_comp",
                                            "vote_allow_gametype"};
    for (const char* vote : voteCvars)
        if (!strcmp(name, vote))
            return ktrue;
    return kfalse;
}

// support bit of the world's spawnflags for a gametype; 0 when it has none
static int G_GametypeSupportBit(int gametype)
{
    // GT_KORV and its campaign form share a bit. In G_LatchedGametypeChanged a set bit is what
    // makes the running game type restart as another one, and 0 exempts a type from that test.
    switch (gametype)
    {
    case GT_KORV:
    case GT_KORV_CAMPAIGN:
        return 1;
    case GT_KORV_STOPWATCH:
        return 2;
    case GT_VKR_BODYCOUNT:
        return 16;
    case GT_KORV_LMS:
        return 8;
    default:
        return 0;
    }
}

static void G_LatchedGametypeChanged(void)
{
    char latched[32];
    // The mirror holds the game type in force, while this reads the one waiting for the next
    // restart. The campaign test below needs both.
    trap_Cvar_LatchedVariableStringBuffer("g_gametype", latched, sizeof(latched));
    int wanted = atoi(latched);
    int worldflags = g_entities[ENTITYNUM_WORLD].spawnflags;

    // Applies to a switch into campaign mode on a map that can't start a campaign; a server
    // already running a campaign isn't held back.
    if (wanted == GT_KORV_CAMPAIGN && g_gametype.integer != GT_KORV_CAMPAIGN &&
        !G_MapIsValidCampaignStartMap())
    {
        int fallback;
        // With bit 1 set in the world's flags GT_KORV is not offered, so the fallback is
        // GT_KORV_LMS. It is also kept when that type is already running.
        if (g_gametype.integer == GT_KORV_LMS || (worldflags & 1))
            fallback = GT_KORV_LMS;
        else
            fallback = GT_KORV;
        G_Printf("Map '%s' isn't a valid campaign start map, resetting game type to '%i'\n",
                 level.rawmapname, fallback);
        trap_Cvar_Set("g_gametype", va("%i", fallback));
        // The pending type has just been replaced, so the restart test below is left out for this
        // change.
        return;
    }

    int bit = G_GametypeSupportBit(g_gametype.integer);
    // The latch lets the restart be queued once; later calls skip this block while it stays set.
    // The test looks at the type being played, not at the pending one.
    if (!level.latchGametype && g_gamestate.integer == GS_PLAYING && bit && (worldflags & bit))
    {
        level.latchGametype = ktrue;
        trap_SendServerCommand(-1, "print \"Invalid gametype was specified, Restarting\n\"");
        int restartType;
        // Picks a type whose own bit is clear where it can. GT_KORV with flags 1 restarts as
        // GT_KORV_LMS because bit 8 is clear; with flags 9 it becomes GT_VKR_BODYCOUNT;
        // GT_KORV_LMS with flags 8 becomes GT_KORV.
        if (!(worldflags & 8))
            restartType = GT_KORV_LMS;
        else if (worldflags & 1)
            restartType = GT_VKR_BODYCOUNT;
        else
            restartType = GT_KORV;
        // Appended to the console buffer, so the game type is set and the map restarted after the
        // current game code has returned.
        trap_SendConsoleCommand(EXEC_APPEND,
                                va("wait 2 ; g_gametype %i ; map_restart 10 0\n", restartType));
    }
}

void G_UpdateCvars(void)
{
    // The three flags gather changes during the loop, so that several cvars changed together cause
    // one publication after it.
    kboolean voteFlagsChanged = kfalse;
    kboolean togglesChanged = kfalse;
    kboolean chargeTimesChanged = kfalse;

    for (int i = 0; i < gameCvarTableSize; i++)
    {
        cvarTable_t* cv = &gameCvarTable[i];
        if (!cv->vmCvar)
            continue;
        trap_Cvar_Update(cv->vmCvar);
        // A count is compared instead of the value, so setting a cvar and putting it back between
        // two calls can still register as a change.
        if (cv->modificationCount == cv->vmCvar->modificationCount)
            continue;
        // Stored before the handlers run. When a handler corrects the same cvar, its count moves
        // on again, and the next call handles the corrected value as a fresh change.
        cv->modificationCount = cv->vmCvar->modificationCount;

        // A latched cvar takes its new value at a restart, so announcing it now would report
        // something that isn't in force yet.
        if (cv->trackChange && !(cv->cvarFlags & CVAR_LATCH))
            trap_SendServerCommand(-1, va("print \"Server:[lof] %s [lon]changed to[lof] %s\n\"",
                                          cv->cvarName, cv->vmCvar->string));

        vmCvar_t* mirror = cv->vmCvar;
        // The chain takes the first match. A cvar with a branch of its own doesn't reach the vote
        // and toggle checks at the end.
        if (mirror == &g_filtercams)
        {
            trap_SetConfigstring(CS_FILTERCAMS, va("%i", g_filtercams.integer));
        }
        else if (G_IsChargeTimeCvar(mirror))
        {
            // The level's slots are updated at once for each changed cvar, while the info string
            // with the times of all classes is built once after the loop.
            G_ApplyChargeTime(mirror);
            chargeTimesChanged = ktrue;
        }
        else if (mirror == &match_readypercent)
        {
            // The percentage is kept within 1 to 100, so 0 becomes 1 and 150 becomes 100. The
            // mirror follows at the next update.
            if (match_readypercent.integer < 1)
                trap_Cvar_Set("match_readypercent", "1");
            else if (match_readypercent.integer > 100)
                trap_Cvar_Set("match_readypercent", "100");
        }
        else if (mirror == &g_warmup)
        {
            // Changing the length restarts the countdown from now, but not while a round is being
            // played.
            if (g_gamestate.integer != GS_PLAYING && g_gametype.integer >= GT_KORV)
            {
                const int seconds = G_WarmupSeconds();
                // One second is added to the length, with 11000 ms as the minimum: 5 gives 11000,
                // 10 gives 11000 as well, and 25 gives 26000. A zero or negative setting ends up
                // at the minimum too.
                int countdown = seconds < 10 ? 11000 : seconds * 1000 + 1000;
                level.warmupTime = G_WarmupEndTime(countdown);
                trap_SetConfigstring(CS_WARMUP, va("%i", level.warmupTime));
            }
        }
        else if (mirror == &sv_official)
        {
            // Official mode can't stay on for a map that isn't official. Once the mirror reads 0,
            // G_FriendlyFireFollowsOfficialMode switches friendly fire off as well.
            if (sv_official.integer && !BG_MapIsOfficial(level.rawmapname))
            {
                G_Printf("Map '%s' isn't an official map, resetting sv_official to 0\n",
                         level.rawmapname);
                trap_Cvar_Set("sv_official", "0");
            }
        }
        else if (mirror == &g_gametype)
        {
            G_LatchedGametypeChanged();
        }
        else if (mirror == &pmove_msec)
        {
            G_ClampPmoveMsec();
        }
        else if (g_gametype.integer >= GT_KORV)
        {
            // Vote permissions are tested first and by name. The rest go to G_checkServerToggle,
            // whose true result means the server settings have to be published again.
            if (G_IsVoteAllowCvar(cv->cvarName))
                voteFlagsChanged = ktrue;
            else if (G_checkServerToggle(mirror))
                togglesChanged = ktrue;
        }
    }

    // Published after the loop, when the mirrors have been refreshed, so the results don't mix new
    // values with ones from before this call.
    if (voteFlagsChanged)
        G_voteFlags();
    if (togglesChanged)
        G_publishServerSettings();
    if (chargeTimesChanged)
        G_PublishChargeTimes();
}

void CheckCvars(void)
{
    // The counts are static and outlast a single call. Starting at -1 makes the first call differ
    // from a registered cvar's count, so g_needpass and g_balancedteams are worked out once
    // without waiting for a change.
    static int lastPasswordCount = -1;
    static int lastBalanceCount = -1;
    static int lastLmsBalanceCount = -1;

    if (g_password.modificationCount != lastPasswordCount)
    {
        lastPasswordCount = g_password.modificationCount;
        // An empty password and the word none, in upper or lower case, both mean that no password
        // is needed.
        kboolean needPass = g_password.string[0] && K_stricmp(g_password.string, "none");
        trap_Cvar_Set("g_needpass", needPass ? "1" : "0");
    }

    // GT_KORV_LMS has a team balance cvar of its own. The other game types share the general one,
    // and g_balancedteams reports whichever applies.
    vmCvar_t* watched =
        g_gametype.integer == GT_KORV_LMS ? &g_lms_teamForceBalance : &g_teamForceBalance;
    // Must point to the count that belongs to the watched cvar, since the counts of two different
    // cvars can't be compared meaningfully.
    int* lastCount = watched == &g_lms_teamForceBalance ? &lastLmsBalanceCount : &lastBalanceCount;
    if (watched->modificationCount != *lastCount)
    {
        lastLmsBalanceCount = g_lms_teamForceBalance.modificationCount;
        lastBalanceCount = g_teamForceBalance.modificationCount;
        trap_Cvar_Set("g_balancedteams", watched->integer ? "1" : "0");
    }

    // Runs on each call without a count test, so friendly fire changed by hand is brought back in
    // line the next time.
    G_FriendlyFireFollowsOfficialMode();
}

void G_FriendlyFireFollowsOfficialMode(void)
{
    // With sv_official at 1, friendly fire must be exactly 1, so a value of 2 is also reset. At 0
    // it is switched off. Another number in sv_official leaves friendly fire to the operator.
    if (sv_official.integer == 1 && g_friendlyFire.integer != 1)
        trap_Cvar_Set("g_friendlyfire", "1");
    else if (sv_official.integer == 0 && g_friendlyFire.integer)
        trap_Cvar_Set("g_friendlyfire", "0");
}

// Puts the rows marked RESET back to their defaults. Neither the mirrors nor the remembered counts
// are touched, so the next G_UpdateCvars sees the differences and runs the usual handlers and
// announcements.
void G_wipeCvars(void)
{
    for (int i = 0; i < gameCvarTableSize; i++)
    {
        const cvarTable_t* cv = &gameCvarTable[i];
        if (!cv->fConfigReset)
            continue;
        G_Printf("set %s %s\n", cv->cvarName, cv->defaultString);
        // Resetting sv_gametype to 0 also clears the recorded game type, so a G_RegisterCvars that
        // follows records the current one afresh instead of putting the old one back.
        trap_Cvar_Set(cv->cvarName, cv->defaultString);
    }
}

// The shared movement's view of the server settings: the game type and, in
// game types 0 and 1, the speed scale.
int PM_ModuleMoveSpeed(void)
{
    // Reads the mirror, as PM_ModuleGametype does, so the shared movement works with the values of
    // the last update and doesn't ask the engine on each call.
    return g_movespeed.integer;
}

int PM_ModuleGametype(void)
{
    return g_gametype.integer;
}
