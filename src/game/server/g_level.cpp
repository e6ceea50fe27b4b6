// Level start-up and shutdown, in the order the other subsystems rely on.
#include <cstdlib>
#include <cstring>

#include "g_local.h"

// Brings a level of the server module up and takes it down again. G_InitGame registers the cvars,
// clears the level record, fills it from cvars and configstrings, lays out the entity and client
// arrays for the host, spawns the map's entities, and then links what they refer to and starts the
// bots. The static helpers above it each do one of those steps and pass results on through the
// global level record, so their order matters: a step that ran before the record is cleared would
// lose what it wrote there. G_ShutdownGame closes the log and writes the session data before the
// next start wipes both arrays.
level_locals_t level;
gentity_t g_entities[MAX_GENTITIES];
gclient_t g_clients[MAX_CLIENTS];

#define LOG_RULE         "------------------------------------------------------------\n"
#define DEFAULT_MAP_NAME "dev_izuzedara"

// pending save of a single-player level: 0 none, 1 save, 2 loading a save
static int saveGamePending;

// The client package must carry the manifest of exactly this version.
static void G_CheckClientPackage(void)
{
    fileHandle_t f = 0;
    int len = trap_FS_FOpenFile(CLIENT_MANIFEST, &f, FS_READ);
    // The buffer below holds 32 bytes with its terminator, so 31 is the longest manifest that
    // fits. An empty file is refused as well as a missing one.
    if (!f || len < 1 || len >= 32)
    {
        if (f)
            trap_FS_FCloseFile(f);
        G_Error("Missing/invalid vkr2-1.0.4.pk3 client manifest");
    }

    char buf[32];
    trap_FS_Read(buf, len, f);
    trap_FS_FCloseFile(f);
    // The file has no terminator of its own and strcmp needs one. The text must match to the byte:
    // "1.0.4" passes with len 5, while the same text with a newline after it has len 6 and fails.
    buf[len] = '\0';
    if (strcmp(buf, CLIENT_PACKAGE_VER))
        G_Error("VKR2 client package version mismatch; expected 1.0.4");

    G_Printf("VKR2 %s: client package manifest referenced\n", CLIENT_PACKAGE_VER);
}

static void G_ResetLevelRecord(int levelTime)
{
    // Static keeps this record, with its two text buffers, off the stack. The next line overwrites
    // it on each call, so nothing carries over from an earlier one.
    static voteInfo_t votes;
    votes = level.voteInfo;
    kboolean spawning = level.spawning;
    int serverSettings = level.server_settings;

    // This also drops the log handle, the array pointers and the campaign fields. G_ShutdownGame
    // has to close the log before this runs, and level.gentities and level.clients stay null until
    // G_InitEntityArrays.
    memset(&level, 0, sizeof(level));
    level.voteInfo = votes;
    level.spawning = spawning;
    level.time = levelTime;
    level.startTime = levelTime;

    G_VKRPoseInit();
    G_VKRWeaponStatsResetAll();
    level.server_settings = serverSettings;

    // no objective carrier yet: 0 would name client 0
    level.vkrBombCarrier = -1;
    level.vkrVipCarrier = -1;

    // the shader remaps belong to the previous level
    G_ClearShaderRemaps();
}

static void G_InitChargeTimes(void)
{
    // Both teams start from the same cvar values. The modifiers have to be set to 1 here because
    // the reset left them at 0.
    for (int team = 0; team < 2; team++)
    {
        level.soldierChargeTime[team] = g_soldierChargeTime.integer;
        level.medicChargeTime[team] = g_medicChargeTime.integer;
        level.engineerChargeTime[team] = g_engineerChargeTime.integer;
        level.lieutenantChargeTime[team] = g_LTChargeTime.integer;
        level.covertopsChargeTime[team] = g_covertopsChargeTime.integer;
        level.soldierChargeTimeModifier[team] = 1.0f;
        level.medicChargeTimeModifier[team] = 1.0f;
        level.engineerChargeTimeModifier[team] = 1.0f;
        level.lieutenantChargeTimeModifier[team] = 1.0f;
        level.covertopsChargeTimeModifier[team] = 1.0f;
    }
    G_PublishChargeTimes();
}

static void G_ResetWinCounters(void)
{
    trap_Cvar_Set("g_axiswins", "0");
    trap_Cvar_Set("g_alliedwins", "0");
    // Setting a cvar changes the host's copy; the mirror follows at the update. G_InitGame reads
    // the mirrors' integers right after this call to publish the wins, and without the updates it
    // would publish the old ones.
    trap_Cvar_Update(&g_axiswins);
    trap_Cvar_Update(&g_alliedwins);
}

// An unofficial map on an official server: queue the default map, keeping the
// rotation's next map when its text can be quoted safely.
void G_QueueDefaultMap(void)
{
    trap_SendServerCommand(
        -1, "print \"Unofficial map was specified on official server, loading default map\n\"");

    char nextmap[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer("nextmap", nextmap, sizeof(nextmap));
    G_Printf("nextmap is: %s\n", nextmap);

    // The suffix may point into va's own storage while the last line formats again, so this relies
    // on va using another buffer for the next call.
    const char* suffix = "";
    if (nextmap[0])
    {
        if (G_IsSafeQuotedCommandValue(nextmap))
            suffix = va("; set nextmap \"%s\"", nextmap);
        else
            G_Printf("nextmap holds characters that cannot be quoted; not kept\n");
    }
    // Appended to the command buffer, so it runs after this start-up has gone on. With a nextmap
    // of "vstr d2" the text is: wait 2 ; map dev_izuzedara; set nextmap "vstr d2".
    trap_SendConsoleCommand(EXEC_APPEND, va("wait 2 ; map %s%s\n", DEFAULT_MAP_NAME, suffix));
}

static void G_InitCampaignState(void)
{
    // The index must lie inside the array and below the number of campaigns parsed. The test below
    // checks this first, so g_campaigns is not read with an index out of range.
    kboolean hasRecord = level.currentCampaign >= 0 && level.currentCampaign < MAX_CAMPAIGNS &&
                         level.currentCampaign < level.campaignCount;
    // The first map of a campaign, a new campaign or a missing record starts from zero wins and
    // cleared experience; a later map takes up the stored experience instead.
    if (!hasRecord || g_campaigns[level.currentCampaign].current == 0 || level.newCampaign)
    {
        trap_Cvar_Set("g_axiswins", "0");
        trap_Cvar_Set("g_alliedwins", "0");
        tarsk_clearmapxp();
        trap_Cvar_Update(&g_axiswins);
        trap_Cvar_Update(&g_alliedwins);
    }
    else
    {
        tarsk_getmapxp();
    }
}

static void G_OpenServerLog(const char* serverinfo)
{
    if (!g_log.string[0])
    {
        G_Printf("Not logging to disk.\n");
        return;
    }
    // Both modes append, so the log of earlier levels is kept. The handle stays 0 when the open
    // fails, which is also how G_ShutdownGame knows there is nothing to close.
    trap_FS_FOpenFile(g_log.string, &level.logFile, g_logSync.integer ? FS_APPEND_SYNC : FS_APPEND);
    if (!level.logFile)
    {
        G_Printf("WARNING: Couldn't open logfile: %s\n", g_log.string);
        return;
    }
    G_LogPrintf(LOG_RULE);
    G_LogPrintf("InitGame: %s\n", serverinfo);
}

static void G_InitEntityArrays(void)
{
    memset(g_entities, 0, sizeof(g_entities));
    level.gentities = g_entities;
    level.gentitySize = sizeof(gentity_t);

    // the host's slot count must never index past the client array
    level.maxclients = g_maxclients.integer;
    if (level.maxclients > MAX_CLIENTS)
        level.maxclients = MAX_CLIENTS;
    if (level.maxclients < 0)
        level.maxclients = 0;

    memset(g_clients, 0, sizeof(g_clients));
    level.clients = g_clients;
    // Entity i belongs to client i. Slots from maxclients up keep the null client pointer the
    // memset gave them.
    for (int i = 0; i < level.maxclients; i++)
        g_entities[i].client = &g_clients[i];
    // Counts from MAX_CLIENTS even when maxclients is lower, so that the slots below it stay
    // reserved for clients and map entities get higher numbers.
    level.num_entities = MAX_CLIENTS;

    // The host is given base addresses and strides: it finds the player state of client i at the
    // base plus i * sizeof(gclient_t).
    trap_LocateGameData(level.gentities, level.num_entities, sizeof(gentity_t),
                        &level.clients[0].ps, sizeof(gclient_t));
}

void G_InitGame(int levelTime, int randomSeed, int restart)
{
    G_Printf("------- Game Initialization -------\n");
    G_Printf("gamename: %s\n", GAME_NAME);
    G_Printf("gamedate: %s\n", GAME_BUILD_DATE);

    G_CheckClientPackage();

    // The same seed gives the same sequence of rand() values for the level.
    srand((unsigned)randomSeed);
    fileHandle_t pak = 0;
    trap_FS_FOpenFile("pak2.dat", &pak, FS_READ);
    if (pak)
        trap_FS_FCloseFile(pak);

    BG_InitializeGametypeDef();
    // Fills the cvar mirrors, so it has to come before the first read of a g_ value below.
    G_RegisterCvars();
    G_GeoIPShutdown();
    G_GeoIPInit();
    ClearMaxLivesBans();

    // The test decides on the message alone; ClearMaxLivesBans has already run whatever the cvars
    // say.
    if (g_gametype.integer != GT_KORV_LMS && g_enforcemaxlives.integer &&
        (g_maxlives.integer > 0 || g_axismaxlives.integer > 0 || g_alliedmaxlives.integer > 0))
        G_Printf("EnforceMaxLives-Cleared GUID List\n");

    G_ProcessIPBans();
    G_InitMemory();

    // a new map never starts in the intermission the last one ended in
    if (g_gamestate.integer == GS_INITIALIZE ||
        (!restart && g_gamestate.integer == GS_INTERMISSION))
        trap_Cvar_Set("gamestate", va("%i", GS_WARMUP));

    G_ResetLevelRecord(levelTime);

    // Set after the record was cleared, which would otherwise have wiped these callbacks.
    level.animScriptData.soundIndex = G_SoundIndex;
    level.animScriptData.playSound = G_AnimScriptSound;
    level.animScriptData.animationAssigned = G_VKRPoseAnimationAssigned;

    level.warmupModificationCount = g_warmup.modificationCount;

    G_InitChargeTimes();
    trap_SetConfigstring(CS_FILTERCAMS, va("%i", g_filtercams.integer));

    G_SoundIndex("sound/misc/referee.wav");
    G_SoundIndex("sound/misc/vote.wav");
    G_SoundIndex("sound/player/gurp1.wav");
    G_SoundIndex("sound/player/gurp2.wav");

    char cs[MAX_INFO_STRING];
    trap_GetConfigstring(CS_MULTI_MAPWINNER, cs, sizeof(cs));
    // Read, changed and written back so that the other keys of the string survive; -1 stands for
    // no winner yet.
    Info_SetValueForKey(cs, "winner", "-1");
    trap_SetConfigstring(CS_MULTI_MAPWINNER, cs);

    if (g_gametype.integer == GT_KORV_LMS)
    {
        level.firstbloodTeam = -1;
        // Round 0 opens a match, so the wins of the last one are dropped; later rounds publish the
        // counters as they stand.
        if (g_currentRound.integer == 0)
            G_ResetWinCounters();
        trap_SetConfigstring(CS_AXIS_WINS, va("%i", g_axiswins.integer));
        trap_SetConfigstring(CS_ALLIED_WINS, va("%i", g_alliedwins.integer));
    }

    if (g_gametype.integer == GT_KORV || g_gametype.integer == GT_KORV_STOPWATCH)
        tarsk_clearmapxp();

    // the server info logged below states the friendly fire the level runs
    G_FriendlyFireFollowsOfficialMode();
    char serverinfo[MAX_INFO_STRING];
    trap_GetServerinfo(serverinfo, sizeof(serverinfo));
    K_strncpyz(level.rawmapname, Info_ValueForKey(serverinfo, "mapname"), sizeof(level.rawmapname));

    // This just queues a command: the start-up goes on with the current map until the host runs
    // it.
    if (sv_official.integer && !BG_MapIsOfficial(level.rawmapname))
        G_QueueDefaultMap();

    // The reset zeroed the campaign count and index, so the campaigns have to be parsed before
    // their state is read.
    G_ParseCampaigns();
    if (g_gametype.integer == GT_KORV_CAMPAIGN)
        G_InitCampaignState();

    trap_SetConfigstring(CS_SCRIPT_MOVER_NAMES, "");
    G_DebugOpenSkillLog();
    G_OpenServerLog(serverinfo);
    G_InitWorldSession();

    trap_GetConfigstring(CS_MULTI_INFO, cs, sizeof(cs));
    Info_SetValueForKey(cs, "numspawntargets", "0");
    trap_SetConfigstring(CS_MULTI_INFO, cs);
    for (int i = 0; i < MAX_MULTI_SPAWNTARGETS; i++)
        trap_SetConfigstring(CS_MULTI_SPAWNTARGETS + i, "");

    G_ResetTeamMapData();
    G_InitEntityArrays();

    if (g_gametype.integer == GT_SINGLE_PLAYER)
    {
        // Room for three characters and the terminator. An empty or non-numeric value reads as 0
        // and gives 1, a save.
        char loading[4];
        trap_Cvar_VariableStringBuffer("savegame_loading", loading, sizeof(loading));
        saveGamePending = atoi(loading) ? 2 : 1;
    }
    else
    {
        saveGamePending = 0;
    }

    G_Script_ScriptLoad();
    InitBodyQue();
    // These counts start again from zero before the spawning below, since BG_BuildSplinePaths
    // later works on what the new map added.
    numSplinePaths = 0;
    numPathCorners = 0;
    Props_ResetLevelSounds();
    InitServerEntities();
    G_SpawnEntitiesFromString();
    InitialServerEntitySetup();
    // Links are resolved by name, so they wait until the map's entities have been spawned.
    G_LinkDebris();
    G_LinkDamageParents();

    BG_ClearScriptSpeakerPool();
    BG_LoadSpeakerScript(va("sound/maps/%s.sps", level.rawmapname));

    if (!level.gameManager)
        G_Printf("^1ERROR No 'script_multiplayer' found in map\n");

    level.tracemapLoaded = kfalse;
    if (BG_LoadTraceMap(level.rawmapname, level.mapcoordsMins, level.mapcoordsMaxs))
        level.tracemapLoaded = ktrue;
    else
        G_Printf("^1ERROR No tracemap found for map\n");

    BG_BuildSplinePaths();
    G_FindTeams();
    G_Printf("-----------------------------------\n");
    char pbCategory[] = "INIT";
    char pbValues[] = "GAME";
    trap_PbStat(-1, pbCategory, pbValues);

    if (bot_enable.integer && !g_VexaBotEnable.integer)
    {
        BotAISetup(restart);
        G_InitBots(restart);
    }

    G_VKRPoseResetCharacters();
    // The pools are emptied before the player classes are registered, so that no entries of the
    // last level remain in them.
    BG_ClearAnimationPool();
    BG_ClearCharacterPool();
    G_LoadGearDef();
    G_LoadWeaponDef();
    BG_InitWeaponStrings();
    G_RegisterPlayerClasses();
    G_loadMatchGame();

    // The first run is due two seconds from now, on a clock that may wrap.
    G_spawnPrintf(DP_MVSPAWN, G_WrapTime(level.time, 2000), nullptr);

    // node bots are a listen-server feature: no graph on a dedicated server
    if (bot_enable.integer && trap_Cvar_VariableIntegerValue("dedicated") == 0)
    {
        vkrNumBots = trap_Cvar_VariableIntegerValue("numBots");
        VKR_InitNodes();
        VKR_InitBotInfo();
    }
}

// A map that does not support the running gametype falls back to one it does.
static void G_LatchSupportedGametype(void)
{
    // The world entity's flags name the game types a map does not support. With g_gametype 2 and
    // bit 1 set, the cvar becomes "5"; with g_gametype 3 and bit 2 alone, it becomes "2".
    int worldflags = g_entities[ENTITYNUM_WORLD].r.worldflags;
    int gt = g_gametype.integer;
    kboolean unsupported = ((gt == GT_KORV || gt == GT_KORV_CAMPAIGN) && (worldflags & 1)) ||
                           (gt == GT_KORV_STOPWATCH && (worldflags & 2)) ||
                           (gt == GT_KORV_LMS && (worldflags & 8));
    if (!unsupported)
        return;
    // The values are the numbers of GT_KORV_LMS and GT_KORV as text, so they must follow the enum.
    trap_Cvar_Set("g_gametype", (worldflags & 1) ? "5" : "2");
    trap_Cvar_Update(&g_gametype);
}

void G_ShutdownGame(int restart)
{
    Bot_Interface_Shutdown(0);
    G_LatchSupportedGametype();

    G_Printf("==== ShutdownGame ====\n");
    G_DebugCloseSkillLog();

    if (level.logFile)
    {
        G_LogPrintf("ShutdownGame:\n");
        G_LogPrintf(LOG_RULE);
        trap_FS_FCloseFile(level.logFile);
        // Zero marks the log as closed, so a second shutdown does not close the handle again.
        level.logFile = 0;
    }

    // The next G_InitGame clears g_clients, so what has to outlast the level must be written while
    // the clients are still filled in.
    G_WriteSessionData(restart);
    // a script name the map script chose holds for the restarts of its own map only
    if (!restart && level.scriptNameSet)
        trap_Cvar_Set("g_scriptName", "");

    if (bot_enable.integer && !g_VexaBotEnable.integer)
        BotAIShutdown(restart);

    G_GeoIPShutdown();
    G_VKRPoseShutdown();
}
