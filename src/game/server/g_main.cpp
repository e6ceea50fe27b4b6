// Server module entry point: the host's commands arrive here (dllEntry, which
// keeps the host's system-call function, is in g_syscalls.cpp).
#include <cstdint>

#include "g_local.h"
#include "g_cmds.h"

// Turns each numbered host command into a game call, casting the pointer-sized arguments to the
// types the handler takes and handing back its result, or 0 where there is none. The client
// commands and the snapshot query test arg0 against the array limits before using it. Start, frame
// and shutdown also drive Lua in a fixed order around the game's own calls.
int G_SnapshotCallback(int entityNum, int clientNum)
{
    const gentity_t* ent = &g_entities[entityNum];
    if (ent->s.eType == ET_MISSILE && ent->s.weapon == WP_LANDMINE)
        return G_LandmineSnapshotCallback(entityNum, clientNum);
    if (ent->s.eType == ET_SCANNER)
        return G_ScannerSnapshotCallback(entityNum, clientNum);
    return 1;
}

static void G_GameInit(int levelTime, int randomSeed, int restart)
{
    Bot_Interface_InitHandles();
    G_InitGame(levelTime, randomSeed, restart);
    VKR_LuaInit(levelTime, randomSeed, restart);
    // The bot switch is read only after G_InitGame has run. A failed bot start prints a message
    // and the server carries on.
    if (g_VexaBotEnable.integer && !Bot_Interface_Init())
        G_Printf("Vexa-bot initialization failed; check vexabot_path.\n");
}

static void G_GameRunFrame(int levelTime)
{
    // Bots update before the game frame and Lua runs after it, so scripts see the state this frame
    // left behind.
    if (g_VexaBotEnable.integer)
        Bot_Interface_Update();
    G_RunFrame(levelTime);
    VKR_LuaRunFrame(levelTime);
}

static kboolean G_ValidEntityNumber(intptr_t num)
{
    // Callers narrow the argument to int before this test, so the number checked is the same one
    // used as an index.
    return num >= 0 && num < MAX_GENTITIES;
}

static kboolean G_ValidClientNumber(intptr_t num)
{
    return num >= 0 && num < MAX_CLIENTS;
}

extern "C" __attribute__((visibility("default"))) intptr_t
vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t arg2, intptr_t arg3, intptr_t arg4,
       intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)
{
    switch (command)
    {
    case GAME_INIT:
        G_GameInit((int)arg0, (int)arg1, (int)arg2);
        return 0;
    case GAME_SHUTDOWN:
        // Lua closes before the game does, the reverse of the order in G_GameInit.
        VKR_LuaShutdown((int)arg0);
        G_ShutdownGame((int)arg0);
        return 0;
    case GAME_CLIENT_CONNECT:
        // The refusal travels back as a pointer in the integer result. A string literal lives for
        // the whole run, so it stays valid after the return.
        if (!G_ValidClientNumber((int)arg0))
            return (intptr_t) "Invalid client slot";
        return (intptr_t)ClientConnect((int)arg0, (kboolean)arg1, (kboolean)arg2);
    case GAME_CLIENT_BEGIN:
        if (G_ValidClientNumber((int)arg0))
            ClientBegin((int)arg0);
        return 0;
    case GAME_CLIENT_USERINFO_CHANGED:
        if (G_ValidClientNumber((int)arg0))
            ClientUserinfoChanged((int)arg0);
        return 0;
    case GAME_CLIENT_DISCONNECT:
        if (G_ValidClientNumber((int)arg0))
            ClientDisconnect((int)arg0);
        return 0;
    case GAME_CLIENT_COMMAND:
        if (G_ValidClientNumber((int)arg0))
            ClientCommand((int)arg0);
        return 0;
    case GAME_CLIENT_THINK:
        if (G_ValidClientNumber((int)arg0))
            ClientThink((int)arg0);
        return 0;
    case GAME_RUN_FRAME:
        G_GameRunFrame((int)arg0);
        return 0;
    case GAME_CONSOLE_COMMAND:
        return ConsoleCommand();
    case GAME_SNAPSHOT_CALLBACK:
        if (!G_ValidEntityNumber((int)arg0))
            return 1;
        return G_SnapshotCallback((int)arg0, (int)arg1);
    case BOTAI_START_FRAME:
        // With the Vexa bot on, bots are updated from GAME_RUN_FRAME instead, so this AI frame is
        // skipped.
        if (g_VexaBotEnable.integer)
            return 0;
        return BotAIStartFrame((int)arg0);
    case BOT_VISIBLEFROMPOS:
        return BotVisibleFromPos((float*)arg0, (int)arg1, (float*)arg2, (int)arg3, (kboolean)arg4);
    case BOT_CHECKATTACKATPOS:
        return BotCheckAttackAtPos((int)arg0, (int)arg1, (float*)arg2, (kboolean)arg3,
                                   (kboolean)arg4);
    default:
        return -1;
    }
}
