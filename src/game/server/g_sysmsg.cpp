// Team system messages and the competition and public configuration sets.
#include "g_cmds.h"

// Sends team announcements as voice chat commands and applies one of two fixed cvar sets. A name's
// position in the table is its message number, so G_GetSysMessageNumber yields what
// G_SendSystemMessage takes. G_configSet walks the chosen table for one mode and then queues a map
// restart.
static const char* const systemMessages[] = {
    "SYS_NeedMedic",         "SYS_NeedEngineer",    "SYS_NeedLT",    "SYS_NeedCovertOps",
    "SYS_MenDown",           "SYS_ObjCaptured",     "SYS_ObjLost",   "SYS_ObjDestroyed",
    "SYS_ConstructComplete", "SYS_ConstructFailed", "SYS_Destroyed",
};
#define NUM_SYSTEM_MESSAGES ((int)(sizeof(systemMessages) / sizeof(systemMessages[0])))
// In milliseconds, the unit of level.time.
#define SYSTEM_MESSAGE_GAP  15000

typedef struct
{
    // Bit n stands for mode n; 511 sets bits 0 to 8 and so covers all modes G_configSet accepts.
    int modes;
    const char* cvar_name;
    const char* cvar_value;
} modeCvarTable_t;

static const modeCvarTable_t aPubSettings[] = {
    {511, "g_altStopwatchMode", "0"},
    {511, "g_complaintlimit", "6"},
    {511, "g_ipcomplaintlimit", "3"},
    {511, "g_doWarmup", "0"},
    {511, "g_maxlives", "0"},
    {511, "g_teamforcebalance", "1"},
    {511, "g_lms_teamForceBalance", "1"},
    {511, "g_voicechatsallowed", "50"},
    {511, "g_warmup", "25"},
    {511, "match_latejoin", "1"},
    {511, "match_mutespecs", "1"},
    {511, "match_timeoutcount", "0"},
    {511, "match_warmupDamage", "0"},
    {511, "team_maxplayers", "0"},
    {511, "team_nocontrols", "1"},
    {511, "sv_allowDownload", "1"},
    {511, "sv_floodProtect", "0"},
    {511, "sv_fps", "20"},
    {511, "vote_limit", "5"},
    {0, nullptr, nullptr},
};

static const modeCvarTable_t aCompSettings[] = {
    {511, "g_altStopwatchMode", "0"},
    {511, "g_complaintlimit", "0"},
    {511, "g_ipcomplaintlimit", "0"},
    {511, "g_doWarmup", "1"},
    {511, "g_inactivity", "0"},
    {511, "g_maxlives", "0"},
    {511, "g_teamforcebalance", "0"},
    {511, "g_lms_teamForceBalance", "0"},
    {511, "g_voicechatsallowed", "50"},
    {511, "g_warmup", "15"},
    {511, "match_latejoin", "0"},
    {511, "match_mutespecs", "0"},
    {511, "match_timeoutcount", "1"},
    {511, "match_warmupDamage", "0"},
    {511, "team_maxplayers", "10"},
    {511, "team_nocontrols", "0"},
    {511, "sv_allowDownload", "1"},
    {511, "sv_floodProtect", "0"},
    {511, "sv_fps", "20"},
    {511, "vote_limit", "10"},
    {0, nullptr, nullptr},
};

// Ignores case and returns -1 for null or unknown names, a value G_SendSystemMessage drops.
int G_GetSysMessageNumber(const char* sysMsg)
{
    if (!sysMsg)
        return -1;
    for (int i = 0; i < NUM_SYSTEM_MESSAGES; i++)
        if (!K_stricmp(sysMsg, systemMessages[i]))
            return i;
    return -1;
}

void G_SendSystemMessage(int message, int team)
{
    if (message < 0 || message >= NUM_SYSTEM_MESSAGES)
        return;
    // One time per side, shared by all messages: a message sent at 20000 blocks any other to that
    // side until 35000. Zero means none was sent yet.
    int* lastTime = &level.lastSystemMsgTime[team == TEAM_AXIS ? 0 : 1];
    if (*lastTime && level.time - *lastTime < SYSTEM_MESSAGE_GAP)
        return;
    *lastTime = level.time;
    for (int i = 0; i < level.maxclients; i++)
    {
        gentity_t* other = &g_entities[i];
        if (!other->client || !other->inuse || other->client->sess.sessionTeam != team)
            continue;
        trap_SendServerCommand(i, va("vschat 0 %d 3 %s 0 0 0", i, systemMessages[message]));
    }
}

void G_configSet(int dwMode, kboolean doComp)
{
    if (dwMode < 0 || dwMode > 7)
        return;
    G_wipeCvars();
    const modeCvarTable_t* set = doComp ? aCompSettings : aPubSettings;
    // The row with a null name ends the table, so new rows must go before it.
    for (int i = 0; set[i].cvar_name; i++)
    {
        if (!(set[i].modes & (1 << dwMode)))
            continue;
        trap_Cvar_Set(set[i].cvar_name, set[i].cvar_value);
        G_Printf("set %s %s\n", set[i].cvar_name, set[i].cvar_value);
    }
    // Refreshes the module's cvar copies after the host values changed, so that g_gamestate is
    // current when read below.
    G_UpdateCvars();
    G_Printf(">> %s settings loaded!\n", doComp ? "Competition" : "Public");
    if (doComp && g_gamestate.integer == GS_WARMUP_COUNTDOWN)
        level.lastRestartTime = (kboolean)level.time;
    // Appended, so the restart runs after this function has finished setting cvars.
    trap_SendConsoleCommand(EXEC_APPEND, va("map_restart 0 %i\n", GS_WARMUP));
}
