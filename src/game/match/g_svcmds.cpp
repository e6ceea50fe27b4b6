// Server console commands: the dispatch of every console line the host does not
// know, and the small commands it runs itself.
#include <cstdlib>
#include <cstring>

#include "g_bot_utils.h"
#include "g_console_words.h"
#include "g_match.h"

// Control enters at ConsoleCommand, which offers a line to the Lua host, then to the bot words and
// then to two word tables. Table handlers take no parameters and read their own arguments through
// trap_Argv. Those that need a player turn a name or slot number into a client through the lookup
// helpers, which print the message for a bad name or slot themselves. Swaps, shuffles and resets
// act on the shared level state and, once play has begun, queue a map restart rather than
// restarting in place.
static const char* const entityTypeNames[] = {"ET_GENERAL          ",
                                              "ET_PLAYER           ",
                                              "ET_ITEM             ",
                                              "ET_MISSILE          ",
                                              "ET_MOVER            ",
                                              "ET_BEAM             ",
                                              "ET_PORTAL           ",
                                              "ET_SPEAKER          ",
                                              "ET_PUSH_TRIGGER     ",
                                              "ET_TELEPORT_TRIGGER ",
                                              "ET_INVISIBLE        ",
                                              "ET_CONCUSSIVE_TRIGGR",
                                              nullptr,
                                              nullptr,
                                              "ET_EXPLOSIVE        ",
                                              "ET_EF_SPOTLIGHT     ",
                                              "ET_ALARMBOX          "};

static const char* EntityTypeName(int type)
{
    int rows = (int)(sizeof(entityTypeNames) / sizeof(entityTypeNames[0]));
    // Rows 12 and 13 hold null, so those types come back like unknown ones. The types 18 and 60
    // set in g_team.cpp have no name either and are listed by number.
    if (type >= 0 && type < rows)
        return entityTypeNames[type];
    switch (type)
    {
    case 61:
        return "ET_SCANNER          ";
    case 62:
        return "ET_ENVIRONMENT      ";
    case 63:
        return "ET_OBJ_TOUCH      ";
    case 64:
        return "ET_OBJ_ITEM      ";
    case 65:
        return "ET_OBJ_USE      ";
    case 66:
        return "ET_OBJ_DESTROY      ";
    default:
        return nullptr;
    }
}

static void Svcmd_EntityList_f(void)
{
    // Starts at 1, so entity 0 is not listed.
    for (int e = 1; e < level.num_entities; e++)
    {
        gentity_t* check = &g_entities[e];
        if (!check->inuse)
            continue;
        G_Printf("%3i:", e);
        const char* name = EntityTypeName(check->s.eType);
        if (name)
            G_Printf("%s", name);
        else
            G_Printf("%3i                 ", check->s.eType);
        if (check->classname)
            G_Printf("%s", check->classname);
        G_Printf("\n");
    }
}

// The format must hold exactly one %s, because the cleaned text is its only argument.
static void PrintClean(const char* fmt, const char* text)
{
    char clean[MAX_TOKEN_CHARS];
    G_PrintableText(text, clean, sizeof(clean));
    G_Printf(fmt, clean);
}

// A whole name, compared without case, wins over a slot number: a player named "3" is found before
// slot 3 is tried. Null means that a message has been printed.
static gclient_t* ClientForString(const char* s)
{
    for (int i = 0; i < level.maxclients; i++)
    {
        gclient_t* cl = &level.clients[i];
        if (cl->pers.connected != CON_DISCONNECTED && !K_stricmp(cl->pers.netname, s))
            return cl;
    }
    if (s[0] >= '0' && s[0] <= '9')
    {
        // the digits it starts with, read over their full length
        char digits[MAX_TOKEN_CHARS];
        // Only the leading digits count, so "12abc" means slot 12 once no player has that name.
        // The loop stops one short of the buffer to leave room for the terminator.
        int n = 0;
        while (n < (int)sizeof(digits) - 1 && s[n] >= '0' && s[n] <= '9')
        {
            digits[n] = s[n];
            n++;
        }
        digits[n] = '\0';
        int idnum = 0;
        if (!G_ParseNumber(digits, &idnum))
        {
            G_Printf("Bad client slot: %s\n", digits);
            return nullptr;
        }
        if (idnum < 0 || idnum >= level.maxclients)
        {
            G_Printf("Bad client slot: %i\n", idnum);
            return nullptr;
        }
        if (level.clients[idnum].pers.connected == CON_DISCONNECTED)
        {
            G_Printf("Client %i is not connected\n", idnum);
            return nullptr;
        }
        return &level.clients[idnum];
    }
    PrintClean("User %s is not on the server\n", s);
    return nullptr;
}

static void Svcmd_ForceTeam_f(void)
{
    char str[MAX_TOKEN_CHARS];
    trap_Argv(1, str, sizeof(str));
    gclient_t* cl = ClientForString(str);
    if (!cl)
        return;
    trap_Argv(2, str, sizeof(str));
    // A client's slot is also its entity number, so the pointer difference finds the entity. The
    // weapons the session already holds are passed back in.
    SetTeam(&g_entities[cl - level.clients], str, kfalse, (weapon_t)cl->sess.playerWeapon,
            (weapon_t)cl->sess.playerWeapon2, cl->sess.playerWeapon3, ktrue);
}

static kboolean ServerRunning(void)
{
    return trap_Cvar_VariableIntegerValue("sv_running") ? ktrue : kfalse;
}

// Returns null without a message when the server is not running; the other failures are printed.
// The range check must come before the slot is used as an index.
static gclient_t* G_GetPlayerByNum(int clientNum)
{
    if (!ServerRunning())
        return nullptr;
    if (trap_Argc() < 2)
    {
        G_Printf("No player specified.\n");
        return nullptr;
    }
    if (clientNum < 0 || clientNum >= level.maxclients)
    {
        G_Printf("Bad client slot: %i\n", clientNum);
        return nullptr;
    }
    gclient_t* cl = &level.clients[clientNum];
    if (cl->pers.connected == CON_DISCONNECTED)
    {
        G_Printf("Client %i is not connected\n", clientNum);
        return nullptr;
    }
    return cl;
}

// Compares the stored name first and then its cleaned form, so either spelling finds the player.
// The first match in sorted order wins.
static gclient_t* G_GetPlayerByName(const char* name)
{
    if (!ServerRunning())
        return nullptr;
    if (trap_Argc() < 2)
    {
        G_Printf("No player specified.\n");
        return nullptr;
    }
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gclient_t* cl = &level.clients[level.sortedClients[i]];
        if (!K_stricmp(cl->pers.netname, name))
            return cl;
        char clean[64];
        // K_CleanStr works in place, so it gets a copy and the player's stored name stays as it
        // is.
        K_strncpyz(clean, cl->pers.netname, sizeof(clean));
        K_CleanStr(clean);
        if (!K_stricmp(clean, name))
            return cl;
    }
    PrintClean("Player %s is not on the server\n", name);
    return nullptr;
}

// Ready marks are cleared on every call; the two arguments then choose the state reset and the
// restart independently.
void Svcmd_ResetMatch_f(kboolean fDoReset, kboolean fDoRestart)
{
    for (int i = 0; i < level.numConnectedClients; i++)
        level.clients[level.sortedClients[i]].pers.ready = kfalse;
    if (fDoReset)
    {
        G_resetRoundState();
        G_resetModeState();
    }
    if (fDoRestart)
        trap_SendConsoleCommand(
            EXEC_APPEND,
            va("map_restart 0 %i\n", g_gamestate.integer != GS_PLAYING ? GS_RESET : GS_WARMUP));
}

// Names the states in which a swap or shuffle needs no map restart.
static kboolean BeforePlay(void)
{
    int gs = g_gamestate.integer;
    return gs == GS_INITIALIZE || gs == GS_WARMUP || gs == GS_RESET ? ktrue : kfalse;
}

// Before play the teams change sides at once. Later the swap is only noted in g_swapteams and a
// restart is queued.
void Svcmd_SwapTeams_f(void)
{
    G_resetRoundState();
    if (BeforePlay())
    {
        G_swapTeams();
        return;
    }
    G_resetModeState();
    trap_Cvar_Set("g_swapteams", "1");
    // The first argument is false because the round and mode resets have already been done here.
    Svcmd_ResetMatch_f(kfalse, ktrue);
}

// Unlike a swap, the shuffle is carried out at once in every state; only the mode reset and
// restart depend on BeforePlay.
void Svcmd_ShuffleTeams_f(void)
{
    G_resetRoundState();
    G_shuffleTeams();
    if (BeforePlay())
        return;
    G_resetModeState();
    Svcmd_ResetMatch_f(kfalse, ktrue);
}

static void Svcmd_Campaign_f(void)
{
    char str[MAX_TOKEN_CHARS];
    trap_Argv(1, str, sizeof(str));
    for (int i = 0; i < level.campaignCount; i++)
    {
        g_campaignInfo_t* c = &g_campaigns[i];
        // The bit of value 4 must be set as well as the name matching. Svcmd_ListCampaigns_f tests
        // the same bit, so each name it lists can be started here.
        if (K_stricmp(c->shortname, str) || !(c->typeBits & 4))
            continue;
        trap_Cvar_Set("g_oldCampaign", g_currentCampaign.string);
        trap_Cvar_Set("g_currentCampaign", c->shortname);
        // Index 0 goes with mapnames[0], the map loaded below.
        trap_Cvar_Set("g_currentCampaignMap", "0");
        level.newCampaign = ktrue;
        trap_Cvar_Set("g_gametype", "4");
        trap_SendConsoleCommand(EXEC_APPEND, va("map %s\n", c->mapnames[0]));
        return;
    }
    PrintClean("Can't find campaign '%s'\n", str);
}

static void Svcmd_ListCampaigns_f(void)
{
    int count = 0;
    // Counted in a pass of its own because the heading prints the total ahead of the names.
    for (int i = 0; i < level.campaignCount; i++)
        if (g_campaigns[i].typeBits & 4)
            count++;
    if (!count)
    {
        G_Printf("No campaigns found.\n");
        return;
    }
    G_Printf("%i campaigns found:\n", count);
    for (int i = 0; i < level.campaignCount; i++)
        if (g_campaigns[i].typeBits & 4)
            G_Printf(" %s\n", g_campaigns[i].shortname);
}

static void Svcmd_RevivePlayer(const char* name)
{
    if (!g_cheats.integer)
    {
        trap_SendServerCommand(-1, "print \"Cheats are not enabled on this server.\n\"");
        return;
    }
    // A negative number means no single client was found, and nothing is revived.
    const int num = FindClientByName(name);
    if (num >= 0)
        G_RevivePlayer(&g_entities[num], &g_entities[num]);
}

// Bots get 0 whatever was typed. For a human 120 stays 120, while -1 becomes 0 only if the caller
// asks for it: kicking by name does, kicking by number does not.
static int BanTime(const gentity_t* ent, int timeout, kboolean minusOneIsZero)
{
    if ((ent->r.svFlags & SVF_BOT) || (minusOneIsZero && timeout == -1))
        return 0;
    return timeout;
}

static void DropByKick(gclient_t* cl, int timeout, kboolean minusOneIsZero)
{
    int num = (int)(cl - level.clients);
    trap_DropClient(num, "player kicked", BanTime(&g_entities[num], timeout, minusOneIsZero));
}

static kboolean KickArgumentsOk(const char* usage)
{
    if (!ServerRunning())
    {
        G_Printf("Server is not running.\n");
        return kfalse;
    }
    // The count includes the command word, so 2 or 3 means a target with or without a timeout.
    if (trap_Argc() < 2 || trap_Argc() > 3)
    {
        G_Printf("%s", usage);
        return kfalse;
    }
    return ktrue;
}

// Without a third word the timeout is 300. atoi yields 0 for text that does not start with a
// number.
static int KickTimeout(void)
{
    if (trap_Argc() < 3)
        return 300;
    char sTimeout[MAX_TOKEN_CHARS];
    trap_Argv(2, sTimeout, sizeof(sTimeout));
    return atoi(sTimeout);
}

static void Svcmd_Kick_f(void)
{
    if (!KickArgumentsOk("Usage: kick <player name> [timeout]\n"))
        return;
    int timeout = KickTimeout();
    char name[MAX_TOKEN_CHARS];
    trap_Argv(1, name, sizeof(name));
    // The name is tried as a player first, so someone called "all" is kicked alone and the group
    // words are not reached.
    gclient_t* cl = G_GetPlayerByName(name);
    if (cl)
    {
        if (cl->pers.localClient)
            G_Printf("Cannot kick host player\n");
        else
            DropByKick(cl, timeout, ktrue);
        return;
    }
    kboolean all = !K_stricmp(name, "all") ? ktrue : kfalse;
    kboolean allbots = !K_stricmp(name, "allbots") ? ktrue : kfalse;
    if (!all && !allbots)
        return;
    // Walks the slots rather than the sorted list, whose order could change as clients are
    // dropped.
    for (int i = 0; i < level.maxclients; i++)
    {
        gclient_t* other = &level.clients[i];
        if (other->pers.connected == CON_DISCONNECTED)
            continue;
        kboolean bot = (g_entities[i].r.svFlags & SVF_BOT) ? ktrue : kfalse;
        // "all" spares the local client and passes the timeout on, with bots reduced to 0 by
        // BanTime; "allbots" passes 0 directly.
        if (all && !other->pers.localClient)
            DropByKick(other, timeout, ktrue);
        else if (allbots && bot)
            trap_DropClient(i, "player kicked", 0);
    }
}

static void Svcmd_KickNum_f(void)
{
    if (!KickArgumentsOk("Usage: kick <client number> [timeout]\n"))
        return;
    int timeout = KickTimeout();
    char str[MAX_TOKEN_CHARS];
    trap_Argv(1, str, sizeof(str));
    // a number read over its full length: no text and no length of digits names slot 0
    int clientNum = 0;
    if (!G_ParseNumber(str, &clientNum))
    {
        PrintClean("Bad client slot: %s\n", str);
        return;
    }
    gclient_t* cl = G_GetPlayerByNum(clientNum);
    if (!cl)
        return;
    if (cl->pers.localClient)
    {
        G_Printf("Cannot kick host player\n");
        return;
    }
    // Here a timeout of -1 reaches the drop call unchanged for a human player.
    DropByKick(cl, timeout, kfalse);
}

// the node bots' own word: by name part, kicked by slot
static void Svcmd_KickBot_f(void)
{
    VKR_SvcmdKickBot();
}

static void Svcmd_Ref_f(void)
{
    char cmd[MAX_TOKEN_CHARS];
    trap_Argv(1, cmd, sizeof(cmd));
    // The null entity stands for the console, which has no player. A word that is not a referee
    // command brings up the help.
    if (!G_refCommandCheck(nullptr, cmd))
        G_refHelp_cmd(nullptr);
}

static void Svcmd_Say_f(void)
{
    char text[MAX_STRING_CHARS];
    G_PrintableText(ConcatArgs(1), text, sizeof(text));
    // A double quote would end the quoted argument of the cpm command early, so it becomes a
    // single one.
    for (char* p = text; *p; p++)
        if (*p == '"')
            *p = '\'';
    trap_SendServerCommand(-1, va("cpm \"server: %s\n\"", text));
    G_LogPrintf("say: server: %s\n", text);
}

// One console word and its handler. Functions that need arguments get a small wrapper, as
// Svcmd_ResetMatch_f does.
typedef struct
{
    const char* word;
    void (*run)(void);
} svcmd_t;

static void Svcmd_ListIP_f(void)
{
    // A cvar name alone on a console line prints its value. EXEC_INSERT puts it ahead of commands
    // already waiting.
    trap_SendConsoleCommand(EXEC_INSERT, "g_banIPs\n");
}

static void Svcmd_StartMatch_f(void)
{
    G_refAllReady_cmd(nullptr);
}

static void Svcmd_ResetMatchConsole_f(void)
{
    Svcmd_ResetMatch_f(ktrue, ktrue);
}

static void Svcmd_Revive_f(void)
{
    char name[MAX_TOKEN_CHARS];
    trap_Argv(1, name, sizeof(name));
    Svcmd_RevivePlayer(name);
}

// Makes one table row; the trailing comma lets the row lists set many side by side.
#define G_CONSOLE_ROW(word, run) {word, run},

// the plain words, before and after the built-in bots' words
static const svcmd_t svcmds[] = {G_CONSOLE_ROWS_BEFORE_BOTS(G_CONSOLE_ROW)};
static const svcmd_t svcmdsAfterBots[] = {G_CONSOLE_ROWS_AFTER_BOTS(G_CONSOLE_ROW)};

// The first row that matches without regard to case wins. A true result says that the word was
// known, not that its command succeeded.
static kboolean RunFromTable(const svcmd_t* table, int rows, const char* cmd)
{
    for (int i = 0; i < rows; i++)
        if (!K_stricmp(cmd, table[i].word))
        {
            table[i].run();
            return ktrue;
        }
    return kfalse;
}

// Valid for real arrays only. RunFromTable sees a mere pointer, which is why the row count is
// passed to it.
#define ROWS(t) ((int)(sizeof(t) / sizeof((t)[0])))

// True means the line has been dealt with. The order of the tests decides who owns a word that
// several of them know.
kboolean ConsoleCommand(void)
{
    // Asked first, so a script can take over any word handled below.
    if (VKR_LuaCommand(-1, ktrue))
        return ktrue;
    char cmd[MAX_TOKEN_CHARS];
    trap_Argv(0, cmd, sizeof(cmd));
    kboolean vexabot = trap_Cvar_VariableIntegerValue("vexabot_enable") ? ktrue : kfalse;
    // The word is used up even when the bot is switched off, so the user gets the hint and no
    // later handler sees it.
    if (!K_stricmp(cmd, "bot"))
    {
        if (vexabot)
            Bot_Interface_ConsoleCommand();
        else
            G_Printf("Vexa-bot is disabled; set vexabot_enable 1 and restart the map.\n");
        return ktrue;
    }
    kboolean botWord = !K_stricmp(cmd, "addbot") || !K_stricmp(cmd, "kickbot") ? ktrue : kfalse;
    // Must come before the tables and the built-in bot branch, or addbot and kickbot could still
    // run in this mode.
    if (vexabot && botWord)
    {
        G_Printf("Vexa-bot mode: use bot addbot or bot kickbot; the internal bot commands are "
                 "disabled.\n");
        return ktrue;
    }
    if (RunFromTable(svcmds, ROWS(svcmds), cmd))
        return ktrue;
    // On a dedicated server, or with bot_enable at 0, these two words go on to the second table.
    if (!g_dedicated.integer && bot_enable.integer && botWord)
    {
        if (!K_stricmp(cmd, "addbot"))
            Svcmd_AddBot_f();
        else
            Svcmd_KickBot_f();
        return ktrue;
    }
    if (RunFromTable(svcmdsAfterBots, ROWS(svcmdsAfterBots), cmd))
        return ktrue;
    // Only a dedicated server takes "say" here; otherwise the word passes on to the last call.
    if (g_dedicated.integer && !K_stricmp(cmd, "say"))
    {
        Svcmd_Say_f();
        return ktrue;
    }
    return VKR_LuaDisabledCommand(-1, ktrue);
}
