// The bridge's run time: per-level bookkeeping, loading the library at level
// start, its frame update, the console word "bot" and the library-bot marks.
#include "g_vexabot.h"

#include <string.h>

// Keeps a mark for each client slot the library plays and drives the library from load to unload.
// A load creates the interface functions, loads the library and then replays the clients already
// connected as connect and respawn events. Each update sends time warnings and changed world
// settings, walks the clients, announces new entities and calls the library's own update last, so
// that it runs after the events of that frame. The marks decide who gets weapon and spectator
// events, and they must still be set when an unload drops the library's bots.
static int vkrVexaClients[MAX_CLIENTS];
// Weapon bits last recorded for each slot. Setting a mark zeroes the entry, so a bot that holds
// any weapon differs from it and gets its full list at the next update.
static unsigned long long vkrVexaWeaponBits[MAX_CLIENTS];
static kboolean vkrVexaTwoMinute;
static kboolean vkrVexaThirtySecond;
static float lastGravitySent;
static int lastCheatsSent;
static int vexabotPlayingCopy;
kboolean g_GoalSubmitReady;

void Bot_SendGlobalEvent(int id, void* payload, int size)
{
    // An absent library or entry point drops the event silently, so callers such as
    // SendWorldChanges need no check of their own.
    if (!IsVexabotLoaded() || !g_BotFunctions.pfnSendGlobalEvent)
        return;
    MessageHelper message(id, payload, (obuint32)size);
    g_BotFunctions.pfnSendGlobalEvent(message);
}

// An event without data passes nullptr and size 0, as ReTransmitWeapons does for its reset
// message.
void Bot_SendEvent(int client, int id, void* payload, int size)
{
    if (!IsVexabotLoaded() || !g_BotFunctions.pfnSendEvent)
        return;
    MessageHelper message(id, payload, (obuint32)size);
    g_BotFunctions.pfnSendEvent(client, message);
}

// Tests the entry point but not whether the library is loaded; Bot_Interface_Update has settled
// that before the warnings are sent.
static void SendTrigger(const char* tag, const char* action)
{
    if (!g_BotFunctions.pfnSendTrigger)
        return;
    TriggerInfo info = TriggerInfo();
    K_strncpyz(info.m_TagName, tag, sizeof(info.m_TagName));
    K_strncpyz(info.m_Action, action, sizeof(info.m_Action));
    info.m_Entity.FromInt(BOT_HANDLE_NONE);
    info.m_Activator.FromInt(BOT_HANDLE_NONE);
    g_BotFunctions.pfnSendTrigger(info);
}

void Bot_SetVexabotMark(int client, kboolean marked)
{
    if (client < 0 || client >= MAX_CLIENTS)
        return;
    vkrVexaClients[client] = marked ? 1 : 0;
    vkrVexaWeaponBits[client] = 0;
}

kboolean Bot_Interface_IsVexabot(int clientNum)
{
    return clientNum >= 0 && clientNum < MAX_CLIENTS && vkrVexaClients[clientNum] ? ktrue : kfalse;
}

// The key alone does not make a library bot: both callers also require the client to be a bot, so
// a human who carries the key stays unmarked.
static kboolean UserinfoMarksVexabot(int client)
{
    char userinfo[MAX_INFO_STRING];
    trap_GetUserinfo(client, userinfo, sizeof(userinfo));
    return !K_stricmp(Info_ValueForKey(userinfo, "vkr_vexabot"), "1") ? ktrue : kfalse;
}

void Bot_Interface_RestoreClient(int clientNum, int isBot)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    // For a client that is no bot the userinfo is not read at all, and any mark left on the slot
    // is cleared.
    Bot_SetVexabotMark(clientNum, isBot && UserinfoMarksVexabot(clientNum) ? ktrue : kfalse);
}

static void ClearMarks(void)
{
    memset(vkrVexaClients, 0, sizeof(vkrVexaClients));
    memset(vkrVexaWeaponBits, 0, sizeof(vkrVexaWeaponBits));
}

// Must run before Bot_Interface_Init, as "load" and "reload" do it: Init marks the connected
// clients, and clearing afterwards would lose those marks.
void Bot_Interface_InitHandles(void)
{
    vkrVexaTwoMinute = kfalse;
    vkrVexaThirtySecond = kfalse;
    ClearMarks();
    Bot_ResetHandles();
    VKR_ClearObjectiveRecords();
}

static void ReadHostPath(const char* name, char* out, int size)
{
    trap_Cvar_VariableStringBuffer(name, out, size);
}

static int LoadFrom(const char* folder)
{
    g_InterfaceFunctions = NDInterface_Create();
    return Vexabot_LoadLibrary(VEXABOT_VERSION, "vexabot_nd", Vexabot_FixPath(folder));
}

static void AnnounceConnectedClients(void)
{
    for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (!ent->client || ent->client->pers.connected != CON_CONNECTED)
            continue;
        // The mark is set first because the connect event below carries it.
        Bot_SetVexabotMark(i,
                           (ent->r.svFlags & SVF_BOT) && UserinfoMarksVexabot(i) ? ktrue : kfalse);
        Bot_Event_ClientConnected(i, Bot_Interface_IsVexabot(i));
        Bot_Event_Respawn(i);
    }
}

// Returns 0 only when loading failed; a disabled or already loaded library counts as success with
// 1.
int Bot_Interface_Init(void)
{
    g_GoalSubmitReady = kfalse;
    if (!g_VexaBotEnable.integer)
    {
        Vexabot_Load_PrintMsg("Vexa-bot is currently disabled with \"vexabot_enable 0\"");
        return 1;
    }
    if (IsVexabotLoaded())
        return 1;

    // one folder only: the configured one, else the install's; the home folder
    // is the game user's own and never holds code to run
    char base[256], game[64], folder[MAX_QPATH * 8];
    ReadHostPath("fs_basepath", base, sizeof(base));
    ReadHostPath("fs_game", game, sizeof(game));
    if (!game[0])
        K_strncpyz(game, "vkr2", sizeof(game));
    char configured[256];
    K_strncpyz(configured, g_VexaBotPath.string, sizeof(configured));
    // A configured path is taken as it stands. Otherwise a base of "/srv/vkr" with an empty
    // fs_game gives "/srv/vkr/vkr2/vexa-bot".
    if (configured[0])
        K_strncpyz(folder, configured, sizeof(folder));
    else
        Com_sprintf(folder, sizeof(folder), "%s/%s/vexa-bot", base, game);

    if (LoadFrom(folder) != BOT_ERROR_NONE)
    {
        Vexabot_FreeLibrary();
        return 0;
    }
    Bot_MarkEntitiesNew();
    AnnounceConnectedClients();
    G_Printf("Vexa-bot: VKR compatibility weapon categories enabled; VK-specific weapon/objective "
             "scripts are still required.\n");
    return 1;
}

static void SendTimeWarnings(void)
{
    // No warnings without a time limit; with one, the clock is looked at on every 20th frame.
    if (!g_timelimit.value || level.framenum % 20)
        return;
    // In milliseconds: a limit of 20 minutes with 1,090,000 gone leaves 110,000, which is below
    // 120,000 and sends the two minute warning. The flags keep each warning to one sending until
    // InitHandles clears them.
    float remaining =
        g_timelimit.value * 60000.0f - (float)G_WrapTimeSince(level.time, level.startTime);
    if (remaining < 120000.0f && !vkrVexaTwoMinute)
    {
        vkrVexaTwoMinute = ktrue;
        SendTrigger("two minute warning.", "twominute");
    }
    if (remaining < 30000.0f && !vkrVexaThirtySecond)
    {
        vkrVexaThirtySecond = ktrue;
        SendTrigger("thirty second warning.", "thirtysecond");
    }
}

static void SendWorldChanges(void)
{
    if (g_gravity.value != lastGravitySent)
    {
        Event_SystemGravity gravity;
        // The sign is turned, so a setting of 800 reaches the library as -800.
        gravity.m_Gravity = -g_gravity.value;
        Bot_SendGlobalEvent(GAME_GRAVITY, &gravity, sizeof(gravity));
        lastGravitySent = g_gravity.value;
    }
    if (g_cheats.integer != lastCheatsSent)
    {
        Event_SystemCheats cheats;
        cheats.m_Enabled = g_cheats.integer ? True : False;
        Bot_SendGlobalEvent(GAME_CHEATS, &cheats, sizeof(cheats));
        lastCheatsSent = g_cheats.integer;
    }
}

static unsigned long long WeaponBits(const playerState_t* ps)
{
    // The cast through unsigned int prevents sign extension: with bit 31 of the first word set, a
    // plain widening would fill the upper half with ones and hide the second word.
    return (unsigned long long)(unsigned int)ps->weapons[0] |
           ((unsigned long long)(unsigned int)ps->weapons[1] << 32);
}

void ReTransmitWeapons(const gentity_t* bot)
{
    if (!bot || !bot->client)
        return;
    const int client = ENTINDEX(bot);
    if (client < 0 || client >= MAX_CLIENTS)
        return;
    const playerState_t* ps = &bot->client->ps;
    // Recorded before anything is sent, so the next UpdateClients sees no difference and does not
    // send the list again.
    vkrVexaWeaponBits[client] = WeaponBits(ps);
    if (!IsVexabotLoaded() || !Bot_Interface_IsVexabot(client))
        return;
    // The reset comes first because the loop sends the whole list anew; this way a weapon the bot
    // lost disappears as well.
    Bot_SendEvent(client, MESSAGE_RESETWEAPONS, nullptr, 0);
    for (int w = 1; w < MAX_WEAPONS; w++)
    {
        if (!COM_BitCheck(ps->weapons, w))
            continue;
        Event_AddWeapon add;
        add.m_WeaponId = Bot_WeaponGameToBot(w);
        if (add.m_WeaponId != 0)
            Bot_SendEvent(client, MESSAGE_ADDWEAPON, &add, sizeof(add));
    }
}

// spectators following a library bot, weapon changes and queued server commands
static int UpdateClients(void)
{
    int count = 0;
    for (int i = 0; i < g_maxclients.integer && i < MAX_CLIENTS; i++)
    {
        gentity_t* ent = &g_entities[i];
        gclient_t* client = ent->client;
        if (!ent->inuse || !client || client->pers.connected != CON_CONNECTED)
            continue;
        if (client->sess.sessionTeam == TEAM_SPECTATOR &&
            client->sess.spectatorState == SPECTATOR_FOLLOW &&
            Bot_Interface_IsVexabot(client->sess.spectatorClient))
        {
            Event_Spectated spectated;
            spectated.m_WhoSpectatingMe = i;
            Bot_SendEvent(client->sess.spectatorClient, MESSAGE_SPECTATED, &spectated,
                          sizeof(spectated));
        }
        if (ent->inuse != 1 || !Bot_Interface_IsVexabot(i))
            continue;
        if (vkrVexaWeaponBits[i] != WeaponBits(&client->ps))
            ReTransmitWeapons(ent);
        // Reads and discards the bot's queued server commands; unread, they would pile up in its
        // queue.
        while (trap_BotGetServerCommand(i, nullptr, 0))
        {
        }
        count++;
    }
    return count;
}

static void PublishBotCount(int count)
{
    // Bit 8 of the flags publishes -1 in place of the real count.
    int shown = (g_VexaBotFlags.integer & 8) ? -1 : count;
    if (shown == vexabotPlayingCopy)
        return;
    vexabotPlayingCopy = shown;
    trap_Cvar_Set("vexabot_playing", va("%i", shown));
}

void Bot_Interface_Update(void)
{
    if (!IsVexabotLoaded())
        return;
    SendTimeWarnings();
    SendWorldChanges();
    PublishBotCount(UpdateClients());
    Bot_AnnounceNewEntities();
    if (g_BotFunctions.pfnUpdate)
        g_BotFunctions.pfnUpdate();
}

static void DropMarkedClients(void)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
        if (vkrVexaClients[i])
            trap_DropClient(i, "Vexa-bot unloaded", 0);
}

static void UnloadLibrary(kboolean dropClients)
{
    // Dropping reads the marks, so it has to come before ClearMarks. Likewise the library's
    // shutdown must be called before the library is freed, since the pointer leads into its code.
    if (dropClients)
        DropMarkedClients();
    ClearMarks();
    if (IsVexabotLoaded() && g_BotFunctions.pfnShutdown)
        g_BotFunctions.pfnShutdown();
    Vexabot_FreeLibrary();
}

void Bot_Interface_Shutdown(int dropBots)
{
    UnloadLibrary(dropBots ? ktrue : kfalse);
}

static void PassCommand(void)
{
    static Arguments args;
    // The buffer is static and would otherwise still hold the words of the previous command.
    memset(&args, 0, sizeof(args));
    int count = trap_Argc();
    // Words beyond the library's limit are cut off, which keeps the loop inside m_Args.
    if (count > Arguments::MaxArgs)
        count = Arguments::MaxArgs;
    for (int i = 0; i < count; i++)
        trap_Argv(i, args.m_Args[i], Arguments::MaxArgLength);
    args.m_NumArgs = count;
    g_BotFunctions.pfnConsoleCommand(args);
}

void Bot_Interface_ConsoleCommand(void)
{
    char word[32];
    trap_Argv(1, word, sizeof(word));
    if (IsVexabotLoaded())
    {
        if (!K_stricmp(word, "unload") || !K_stricmp(word, "reload"))
        {
            UnloadLibrary(ktrue);
            if (!K_stricmp(word, "reload"))
            {
                // Repeats the steps of "load" after the unload. The marked bots were dropped by
                // then, so the new library does not get them back.
                Bot_Interface_InitHandles();
                Bot_Interface_Init();
            }
        }
        else if (g_BotFunctions.pfnConsoleCommand)
            PassCommand();
        return;
    }
    if (!K_stricmp(word, "load"))
    {
        Bot_Interface_InitHandles();
        Bot_Interface_Init();
        return;
    }
    G_Printf("^1Vexa-bot not loaded.\n");
}

// Counts marks, whether or not the client has finished connecting; UpdateClients counts connected
// bots only.
int Bot_ClientCount(void)
{
    int count = 0;
    for (int marked : vkrVexaClients)
        count += marked ? 1 : 0;
    return count;
}
