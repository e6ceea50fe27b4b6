// The server's own bot clients: the bots file, `addbot` and `spawnbot` with its parameter
// language, removal, class and weapon words, and the delayed-begin queue.
#include <cstdlib>
#include <cstring>

#include "ai_calls.h"
#include "ai_combat.h"
#include "ai_main.h"
#include "g_bot_clients.h"
#include "g_bot_utils.h"
#include "g_clients.h"
#include "g_cmds.h"
#include "g_local.h"

// Loads bot infos from a text file and turns add requests into connected bot clients.
// Svcmd_AddBot_f and G_SpawnBot both end in G_AddBot, which fills a userinfo string from the
// default info, takes a client slot, connects it and sets its team. G_InitBots has to run first,
// since without a loaded default info no bot can be added. Removal queues a console kick by slot
// number. Begins can be delayed through a small queue that G_QueueBotBegin fills and
// G_CheckBotSpawn empties.
#define MAX_BOTS         64
#define MAX_BOTS_TEXT    8192
#define MAX_ARENAS       1024
#define BOT_BEGIN_QUEUE  16
#define BOT_NAMES_FILE   "botfiles/botnames.txt"
#define BOT_NAMES_MAX    1024
#define SPAWNBOT_TEXT    1024
#define SVF_BOT_POW      0x10
#define BOT_DEFAULT_INFO "korvbot"

// Entries below g_numBots are valid; G_InitBots refills the table, so pointers handed out by the
// lookups do not outlive a new load.
static char g_botInfos[MAX_BOTS][MAX_INFO_STRING];
static int g_numBots;
// arena infos; the server reads no arena files (the menu module does), so none are held
static char* g_arenaInfos[MAX_ARENAS];
// Nothing here raises this from zero, so G_GetArenaInfoByMap finds no match.
static int g_numArenas;
static vmCvar_t g_botsFile;
static vmCvar_t bot_debug;

typedef struct
{
    int clientNum;
    int spawnTime; // level time; 0 = free
} botSpawnQueue_t;

static botSpawnQueue_t botSpawnQueue[BOT_BEGIN_QUEUE];
// Milliseconds added to the next queued begin. Each G_QueueBotBegin call raises it by 1500, so
// three calls at level time 10000, from a delay of 0, give 10000, 11500 and 13000.
static int botBeginDelay;

// ---- bot infos

int G_InitBots(int restart)
{
    (void)restart;
    // Cleared before anything can fail, so disabled bots or an unreadable file leave no stale
    // infos.
    g_numBots = 0;
    if (bot_enable.integer)
    {
        trap_Cvar_Register(&g_botsFile, "g_botsFile", "", 80);
        const char* path = g_botsFile.string[0] ? g_botsFile.string : "scripts/bots.txt";
        fileHandle_t f = 0;
        const int len = trap_FS_FOpenFile(path, &f, FS_READ);
        // The handle is tested before the length, so a missing file is not reported as too large
        // and nothing is closed that was not opened.
        if (!f)
        {
            G_Printf("^1file not found: %s\n", path);
        }
        else if (len >= MAX_BOTS_TEXT || len < 0)
        {
            G_Printf("^1file too large: %s is %i, max allowed is %i", path, len, MAX_BOTS_TEXT);
            trap_FS_FCloseFile(f);
        }
        else
        {
            static char text[MAX_BOTS_TEXT];
            trap_FS_Read(text, len, f);
            // The length is at most 8191 here, so the terminator still fits in the 8192 bytes.
            text[len] = '\0';
            trap_FS_FCloseFile(f);
            g_numBots = Com_ParseInfos(text, MAX_BOTS, g_botInfos);
            G_Printf("%i bots parsed\n", g_numBots);
            Bot_ScriptLoad();
        }
    }
    trap_Cvar_Register(&bot_debug, "bot_debug", "0", 0);
    level.captureFlagMode = kfalse;
    level.initStaticEnts = kfalse;
    return 0;
}

int G_NumBotInfos(void)
{
    return g_numBots;
}

char* G_GetBotInfoByNumber(int num)
{
    if (num < 0 || num >= g_numBots)
    {
        G_Printf("^1Invalid bot number: %i\n", num);
        return nullptr;
    }
    return g_botInfos[num];
}

char* G_GetBotInfoByName(const char* name)
{
    // Names match without regard to case, and the first entry wins when two share a name.
    for (int n = 0; n < g_numBots; n++)
    {
        if (!K_stricmp(Info_ValueForKey(g_botInfos[n], "name"), name))
        {
            return g_botInfos[n];
        }
    }
    return nullptr;
}

char* G_GetArenaInfoByMap(const char* map)
{
    for (int n = 0; n < g_numArenas; n++)
    {
        if (!K_stricmp(Info_ValueForKey(g_arenaInfos[n], "map"), map))
        {
            return g_arenaInfos[n];
        }
    }
    return nullptr;
}

// An empty file name and an index of 0 from G_CharacterIndex both become -1, which G_AddBot reads
// as no character chosen; the result is stored and returned alike.
int G_BotParseCharacterParms(const char* characterFile, int* characterIndex)
{
    if (!characterFile || !characterFile[0])
    {
        *characterIndex = -1;
        return *characterIndex;
    }
    const int index = G_CharacterIndex(characterFile);
    *characterIndex = index ? index : -1;
    return *characterIndex;
}

// ---- class and weapon words

int G_ClassForString(const char* word)
{
    // ANY answers -1 and an unknown word -2, so callers can tell the two apart; lieutenant and
    // fieldops are two words for class 3.
    static const struct
    {
        const char* word;
        int cls;
    } classes[] = {{"ANY", -1},       {"soldier", 0},  {"medic", 1},    {"engineer", 2},
                   {"lieutenant", 3}, {"fieldops", 3}, {"covertops", 4}};
    for (const auto& c : classes)
    {
        if (!K_stricmp(word, c.word))
        {
            return c.cls;
        }
    }
    return G_BOT_CLASS_UNKNOWN;
}

// An unknown word and a weapon that BG_CanUseWeapon refuses for this class, team and game type
// both give -1. NONE maps to 0, so test the result for -1 and not for zero.
int Bot_GetWeaponForClassAndTeam(int classNum, int teamNum, const char* word)
{
    static const struct
    {
        const char* word;
        int weapon;
    } weapons[] = {
        {"MP40", 3},
        {"THOMPSON", 8},
        {"KAR98", 23},
        {"CARBINE", 24},
        {"PLIERS", 21},
        {"DYNAMITE", 15},
        {"LANDMINE", 26},
        {"STEN", 10},
        {"PANZERFAUST", 65},
        {"MORTAR", 35},
        {"MORTAR_DEPLOYED", 60},
        {"FLAMETHROWER", 66},
        {"FG42", 33},
        {"MOBILE_MG42", 31},
        {"SYRINGE", 11},
        {"MEDKIT", 19},
        {"K43", 32},
        {"GARAND", 25},
        {"SMOKEBOMB", 30},
        {"SATCHEL", 27},
        {"AMMOKIT", 12},
        {"NONE", 0},
        {"KNIFE", 1},
        {"LUGER", 2},
        {"COLT", 7},
    };
    for (const auto& w : weapons)
    {
        if (!K_stricmp(word, w.word))
        {
            return BG_CanUseWeapon(classNum, teamNum, w.weapon, g_gametype.integer) ? w.weapon : -1;
        }
    }
    return -1;
}

// ---- adding

// a name from the names file that no client carries; false when there is none
static bool BotNameFromFile(char* out, int size)
{
    fileHandle_t f = 0;
    const int len = trap_FS_FOpenFile(BOT_NAMES_FILE, &f, FS_READ);
    if (!f)
    {
        return false;
    }
    // A file of exactly 8192 bytes passes, as the buffer holds one byte more for the terminator.
    if (len > MAX_BOTS_TEXT || len < 0)
    {
        trap_FS_FCloseFile(f);
        G_Printf("^1" BOT_NAMES_FILE " is too big (max = %i)\n", MAX_BOTS_TEXT);
        return false;
    }
    static char text[MAX_BOTS_TEXT + 1];
    static char names[BOT_NAMES_MAX][36];
    trap_FS_Read(text, len, f);
    text[len] = '\0';
    trap_FS_FCloseFile(f);
    int count = 0;
    const char* p = text;
    for (const char* token = COM_Parse(&p); token[0] && count < BOT_NAMES_MAX;
         token = COM_Parse(&p))
    {
        K_strncpyz(names[count++], token, sizeof(names[0]));
    }
    if (count <= 2)
    {
        return false;
    }
    // The walk begins one past start and stops on coming back to it, so start itself is not tried.
    // With five names and start 3 the order is 4, 0, 1, 2. The count test above keeps the divisor
    // at 2 or more.
    const int start = rand() % (count - 1);
    for (int i = (start + 1) % count; i != start; i = (i + 1) % count)
    {
        if (ClientFromName(names[i]) == -1)
        {
            Com_sprintf(out, size, "[bot]%s", names[i]);
            return true;
        }
    }
    return false;
}

// the first bot info named "korvbot": every server bot is made from it
static const char* DefaultBotInfo(void)
{
    return G_GetBotInfoByName(BOT_DEFAULT_INFO);
}

// The bot's settings come from the default info whatever name is; name only decides what the
// client is called. A failure is printed, not returned, and leaves no slot held.
void G_AddBot(const char* name, int skill, const char* team, const char* spawnPoint,
              int characterIndex, const char* scriptName, kboolean pow)
{
    const char* botinfo = DefaultBotInfo();
    if (!botinfo)
    {
        G_Printf("^1Error: Bot '%s' not defined\n", name);
        return;
    }
    char userinfo[MAX_INFO_STRING] = "";
    const char* funname = Info_ValueForKey(botinfo, "funname");
    Info_SetValueForKey(userinfo, "name", funname[0] ? funname : Info_ValueForKey(botinfo, "name"));
    Info_SetValueForKey(userinfo, "rate", "25000");
    Info_SetValueForKey(userinfo, "snaps", "20");
    Info_SetValueForKey(userinfo, "skill", va("%i", skill));
    // Checked before a slot is taken, so this exit has nothing to give back.
    const char* aifile = Info_ValueForKey(botinfo, "aifile");
    if (!aifile[0])
    {
        G_Printf("^1Error: bot has no aifile specified\n");
        return;
    }
    const int clientNum = trap_BotAllocateClient(0);
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
    {
        // A number past the game's own tables is still a slot the host handed out, so it must be
        // freed; a negative one holds nothing.
        if (clientNum >= MAX_CLIENTS)
        {
            trap_BotFreeClient(clientNum);
        }
        G_Printf("^1Unable to add bot.  All player slots are in use.\n");
        G_Printf("^1Start server with more 'open' slots (or check setting of sv_maxclients "
                 "cvar).\n");
        return;
    }
    if (!team || !team[0])
    {
        team = PickTeam(clientNum) == TEAM_AXIS ? "red" : "blue";
    }
    Info_SetValueForKey(userinfo, "characterfile", aifile);
    Info_SetValueForKey(userinfo, "team", team);
    if (spawnPoint && spawnPoint[0])
    {
        Info_SetValueForKey(userinfo, "spawnPoint", spawnPoint);
    }
    if (scriptName && scriptName[0])
    {
        Info_SetValueForKey(userinfo, "scriptName", scriptName);
    }
    char botName[64];
    // Any other name gets the [bot] prefix as it stands. The default name draws from the names
    // file instead, and when that gives none the slot number is used: slot 4 becomes
    // [bot]korvbot_5.
    if (K_stricmp(name, BOT_DEFAULT_INFO))
    {
        Com_sprintf(botName, sizeof(botName), "[bot]%s", name);
    }
    else if (!BotNameFromFile(botName, sizeof(botName)))
    {
        Com_sprintf(botName, sizeof(botName), "[bot]korvbot_%i", clientNum + 1);
    }
    Info_SetValueForKey(userinfo, "name", botName);
    if (characterIndex != -1)
    {
        Info_SetValueForKey(userinfo, "ch", va("%i", characterIndex));
    }

    gentity_t* bot = &g_entities[clientNum];
    // Set before ClientConnect, so the entity is already marked as a bot while that call runs.
    bot->r.svFlags |= SVF_BOT | (pow ? SVF_BOT_POW : 0);
    bot->inuse = ktrue;
    bot->aiName = level.clients[clientNum].pers.netname;
    trap_SetUserinfo(clientNum, userinfo);
    const char* refusal = ClientConnect(clientNum, ktrue, ktrue);
    if (refusal)
    {
        G_Printf("^1Unable to add bot: %s\n", refusal);
        // the mark comes off and the host's slot is given back, as for any refused bot
        bot->r.svFlags &= ~(SVF_BOT | SVF_BOT_POW);
        bot->inuse = kfalse;
        bot->aiName = nullptr;
        trap_BotFreeClient(clientNum);
        return;
    }
    SetTeam(bot, team, ktrue, (weapon_t)-1, (weapon_t)-1, -1, kfalse);
    // any class but covert ops
    const int cls = (int)((rand() & 0x7fff) * 3.99 / 32767);
    // cls falls in 0 to 3: the top draw, 32767, gives 3.99 and is cut to 3, while 16384 gives
    // about 1.995 and is cut to 1. Both fields get it, so they agree.
    bot->client->sess.playerType = cls;
    bot->client->sess.latchPlayerType = cls;
}

void Svcmd_AddBot_f(void)
{
    if (!bot_enable.integer)
    {
        return;
    }
    char skillText[MAX_TOKEN_CHARS], team[MAX_TOKEN_CHARS], delay[MAX_TOKEN_CHARS];
    trap_Argv(1, skillText, sizeof(skillText));
    if (!K_stricmp(skillText, "?"))
    {
        G_Printf("Usage: Addbot [skill 1-4] [team (RED/BLUE)] [msec delay]\n");
        return;
    }
    // No first argument means the cvar's value; text that is not a number reads as 0 through atoi.
    const int skill =
        skillText[0] ? atoi(skillText) : trap_Cvar_VariableIntegerValue("bot_defaultskill");
    trap_Argv(2, team, sizeof(team));
    trap_Argv(3, delay, sizeof(delay)); // read, as the usage promises, and not used
    G_AddBot(BOT_DEFAULT_INFO, skill, team, nullptr, -1, nullptr, kfalse);
}

// ---- spawnbot

enum
{
    // The order must match the rows of spawnBotParams, since SpawnBotParamIndex returns a row
    // number that is then used as one of these.
    SB_NAME,
    SB_SKILL,
    SB_TEAM,
    SB_CLASS,
    SB_WEAPON,
    SB_SPAWNPOINT,
    SB_RESPAWN,
    SB_SCRIPTNAME,
    SB_CHARACTER,
    SB_RANK,
    SB_SKILLS,
    SB_POW,
    SB_COUNT
};

typedef struct
{
    const char* name;
    const char* placeholder;
    const char* defaultValue;
} spawnBotParam_t;

// The default name equals BOT_DEFAULT_INFO but for case, so a request without /name gets a name
// from the names file.
static const spawnBotParam_t spawnBotParams[SB_COUNT] = {
    {"/name", "[name]", "korvBot"},
    {"/skill", "[0-4]", "4"},
    {"/team", "[AXIS/ALLIES]", ""},
    {"/class", "[SOLDIER/MEDIC/LIEUTENANT/ENGINEER/COVERTOPS/FIELDOPS]", ""},
    {"/weapon", "[weaponValue]", "0"},
    {"/spawnpoint", "[targetname]", ""},
    {"/respawn", "[ON/OFF]", ""},
    {"/scriptName", "[scriptName]", "korvBot"},
    {"/character", "[character]", ""},
    {"/rank", "[rank]", ""},
    {"/skills", "[botskills]", ""},
    {"/pow", "[yes/no]", "no"},
};

static void SpawnBotUsage(void)
{
    G_Printf("Spawns a bot into the game, with the given parameters.\n\nSPAWNBOT [/param "
             "[value]] [/param [value]] ...\n\n  where [/param [value]] may consist of:\n\n");
    for (const spawnBotParam_t& p : spawnBotParams)
    {
        G_Printf("  %s %s\n", p.name, p.placeholder);
    }
}

static int SpawnBotParamIndex(const char* token)
{
    for (int i = 0; i < SB_COUNT; i++)
    {
        if (!K_stricmp(token, spawnBotParams[i].name))
        {
            return i;
        }
    }
    return -1;
}

static bool EndsValue(const char* token)
{
    return !token[0] || token[0] == '/' || !K_stricmp(token, "or");
}

// the team word as the class rules count it
static int SpawnBotTeamNumber(const char* word)
{
    if (!K_stricmp(word, "red") || !K_stricmp(word, "r") || !K_stricmp(word, "axis"))
    {
        return TEAM_AXIS;
    }
    if (!K_stricmp(word, "blue") || !K_stricmp(word, "b") || !K_stricmp(word, "allies"))
    {
        return TEAM_ALLIES;
    }
    return PickTeam(-1);
}

// Starts from the defaults, overlays what the text gives, then hands the result to G_AddBot.
// kfalse comes back for the usage request, an unknown parameter or an unknown class; ktrue says
// that the text was accepted, not that a slot was found.
kboolean G_SpawnBot(const char* text)
{
    char values[SB_COUNT][MAX_TOKEN_CHARS];
    int seen[SB_COUNT] = {};
    for (int i = 0; i < SB_COUNT; i++)
    {
        K_strncpyz(values[i], spawnBotParams[i].defaultValue, sizeof(values[i]));
    }
    const char* p = text;
    char token[MAX_TOKEN_CHARS];
    K_strncpyz(token, COM_Parse(&p), sizeof(token));
    if (!K_stricmp(token, "?") || !K_stricmp(token, "/?"))
    {
        SpawnBotUsage();
        return kfalse;
    }
    int param = -1;
    while (token[0])
    {
        // The word "or" keeps the current parameter, so /skill 2 or 4 offers two values for one.
        // At the very start there is no parameter to keep, and "or" is then looked up and refused
        // as unknown.
        if (K_stricmp(token, "or") || param < 0)
        {
            param = SpawnBotParamIndex(token);
        }
        if (param < 0)
        {
            G_Printf("G_SpawnBot: unknown parameter: %s\nFor usage info, use \"spawnbot /?\"\n",
                     token);
            return kfalse;
        }
        // the value: every token up to the next parameter or "or"
        char value[MAX_TOKEN_CHARS] = "";
        // Words are joined with single spaces: /name Big Rex /skill 3 gives Big Rex, and the loop
        // leaves token at /skill for the next round.
        K_strncpyz(token, COM_Parse(&p), sizeof(token));
        while (!EndsValue(token))
        {
            if (value[0])
            {
                K_strcat(value, sizeof(value), " ");
            }
            K_strcat(value, sizeof(value), token);
            K_strncpyz(token, COM_Parse(&p), sizeof(token));
        }
        if (!value[0])
        {
            break; // a parameter without a value ends the text
        }
        if (!seen[param])
        {
            K_strncpyz(values[param], value, sizeof(values[param]));
            seen[param] = 1;
        }
        else if (param == SB_SPAWNPOINT)
        {
            // Repeated spawn points are gathered, not drawn from: /spawnpoint a or b keeps "a b".
            K_strcat(values[param], sizeof(values[param]), " ");
            K_strcat(values[param], sizeof(values[param]), value);
        }
        else
        {
            // "or": each further alternative replaces the kept one by a shrinking chance
            seen[param]++;
            // The counter rises twice per alternative, so the second value wins 1 time in 2, the
            // third 1 in 4 and the fourth 1 in 6. With three values the first two each end with 3
            // in 8 and the third with 2 in 8. Naming the parameter again without "or" is drawn the
            // same way.
            if (rand() % seen[param] == 0)
            {
                K_strncpyz(values[param], value, sizeof(values[param]));
            }
            seen[param]++;
        }
    }

    int cls = -1;
    if (values[SB_CLASS][0])
    {
        cls = G_ClassForString(values[SB_CLASS]);
        if (cls == G_BOT_CLASS_UNKNOWN)
        {
            G_Printf("^1G_SpawnBot: unknown player class: %s\n", values[SB_CLASS]);
            return kfalse;
        }
    }
    const char* weapon = values[SB_WEAPON];
    if (cls != -1 && K_stricmp(weapon, "NONE") && !(weapon[0] >= '0' && weapon[0] <= '9'))
    {
        Bot_GetWeaponForClassAndTeam(cls, SpawnBotTeamNumber(values[SB_TEAM]), weapon);
    }
    int character = -1;
    if (values[SB_CHARACTER][0])
    {
        G_BotParseCharacterParms(values[SB_CHARACTER], &character);
    }
    G_AddBot(values[SB_NAME], atoi(values[SB_SKILL]), values[SB_TEAM], values[SB_SPAWNPOINT],
             character, values[SB_SCRIPTNAME], !K_stricmp(values[SB_POW], "yes") ? ktrue : kfalse);
    return ktrue;
}

void Svcmd_SpawnBot(void)
{
    char text[SPAWNBOT_TEXT] = "";
    char arg[MAX_TOKEN_CHARS];
    for (int i = 1; i < trap_Argc(); i++)
    {
        trap_Argv(i, arg, sizeof(arg));
        if (i > 1)
        {
            K_strcat(text, sizeof(text), " ");
        }
        // The console has split the line and dropped its quotes, so an argument holding a space
        // gets them back and COM_Parse reads it as one token again.
        const bool quoted = strchr(arg, ' ') != nullptr;
        if (quoted)
        {
            K_strcat(text, sizeof(text), "\"");
        }
        K_strcat(text, sizeof(text), arg);
        if (quoted)
        {
            K_strcat(text, sizeof(text), "\"");
        }
    }
    G_SpawnBot(text);
}

// ---- removal: by slot, never by a command built from a name

static void KickBotClient(int clientNum)
{
    // Inserted into the console buffer, so the client is still connected when this returns; a
    // second search before the buffer runs can find the same slot.
    trap_SendConsoleCommand(EXEC_INSERT, va("clientkick %d\n", clientNum));
}

static bool IsConnectedBot(int n)
{
    const gentity_t* ent = &g_entities[n];
    return ent->inuse && ent->client && ent->client->pers.connected == CON_CONNECTED &&
           (ent->r.svFlags & SVF_BOT);
}

kboolean G_RemoveNamedBot(const char* name)
{
    // Matches botScriptName, not the name shown to players, without regard to case; the first
    // match alone is kicked. ktrue means the kick was queued.
    for (int n = 0; n < level.maxclients && n < MAX_CLIENTS; n++)
    {
        if (IsConnectedBot(n) && !K_stricmp(level.clients[n].pers.botScriptName, name))
        {
            KickBotClient(n);
            return ktrue;
        }
    }
    return kfalse;
}

void Svcmd_RemoveBot_f(void)
{
    if (!bot_enable.integer)
    {
        return;
    }
    char name[MAX_TOKEN_CHARS];
    trap_Argv(1, name, sizeof(name));
    if (!name[0])
    {
        G_Printf("Usage: Removebot name\n");
        return;
    }
    G_RemoveNamedBot(name);
}

// ---- begin queue

void G_QueueBotBegin(int clientNum)
{
    // Takes the first free entry. With all 16 in use the client begins at once, and the delay
    // still grows for the next one.
    for (botSpawnQueue_t& q : botSpawnQueue)
    {
        if (!q.spawnTime)
        {
            q.clientNum = clientNum;
            q.spawnTime = level.time + botBeginDelay;
            botBeginDelay += 1500;
            return;
        }
    }
    G_Printf("^3Unable to delay spawn\n");
    ClientBegin(clientNum);
    botBeginDelay += 1500;
}

void G_CheckBotSpawn(void)
{
    for (botSpawnQueue_t& q : botSpawnQueue)
    {
        if (!q.spawnTime || q.spawnTime > level.time)
        {
            continue;
        }
        // Freed before ClientBegin runs, so the entry cannot fire again and may be reused during
        // that call.
        q.spawnTime = 0;
        ClientBegin(q.clientNum);
    }
}

// ---- set-up kept with the module (no caller)

kboolean G_BotConnect(int clientNum)
{
    char userinfo[MAX_INFO_STRING];
    trap_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
    bot_settings_t settings;
    memset(&settings, 0, sizeof(settings));
    K_strncpyz(settings.characterfile, Info_ValueForKey(userinfo, "characterfile"),
               sizeof(settings.characterfile));
    settings.skill = (float)atof(Info_ValueForKey(userinfo, "skill"));
    K_strncpyz(settings.team, Info_ValueForKey(userinfo, "team"), sizeof(settings.team));
    if (!BotAISetupClient(clientNum, &settings))
    {
        trap_DropClient(clientNum, "BotAISetupClient failed", 0);
        return kfalse;
    }
    return ktrue;
}

void G_BotDelayedInit(gentity_t* ent)
{
    // The entity is freed first; nothing after this line may use ent.
    G_FreeEntity(ent);
    BotBuildStaticEntityCache();
    level.explosiveTargets[0] = GetTargetExplosives(TEAM_AXIS, ktrue);
    level.explosiveTargets[1] = GetTargetExplosives(TEAM_ALLIES, ktrue);
    BotCalculateMg42Spots();
}

// ---- counts kept with the module (no caller)

int G_CountHumanPlayers(int team)
{
    int count = 0;
    for (int n = 0; n < level.maxclients && n < MAX_CLIENTS; n++)
    {
        const gentity_t* ent = &g_entities[n];
        if (ent->inuse && ent->client && ent->client->pers.connected == CON_CONNECTED &&
            !(ent->r.svFlags & SVF_BOT) && (team < 0 || (int)ent->client->sess.sessionTeam == team))
        {
            count++;
        }
    }
    return count;
}

int G_CountBotPlayers(int team)
{
    int count = 0;
    for (int n = 0; n < level.maxclients && n < MAX_CLIENTS; n++)
    {
        if (IsConnectedBot(n) && (team < 0 || (int)level.clients[n].sess.sessionTeam == team))
        {
            count++;
        }
    }
    // Entries whose time has come but which G_CheckBotSpawn has not yet cleared are added to the
    // connected bots; later ones are not.
    for (const botSpawnQueue_t& q : botSpawnQueue)
    {
        if (q.spawnTime && q.spawnTime <= level.time &&
            (team < 0 || (int)level.clients[q.clientNum].sess.sessionTeam == team))
        {
            count++;
        }
    }
    return count;
}

void G_AddRandomBot(int team)
{
    const char* word = team == TEAM_AXIS ? "red" : (team == TEAM_ALLIES ? "blue" : "");
    // Goes through addbot instead of calling G_AddBot, so the bot joins when the console buffer
    // runs. Skill 3 for the axis gives addbot 3 red 0.
    trap_SendConsoleCommand(
        EXEC_INSERT,
        va("addbot %i %s %i\n", trap_Cvar_VariableIntegerValue("bot_defaultskill"), word, 0));
}

kboolean G_RemoveRandomBot(int team)
{
    // Takes the lowest matching slot; there is no random draw. A negative team matches a bot of
    // any team.
    for (int n = 0; n < level.maxclients && n < MAX_CLIENTS; n++)
    {
        if (IsConnectedBot(n) && (team < 0 || (int)g_entities[n].client->sess.sessionTeam == team))
        {
            KickBotClient(n);
            return ktrue;
        }
    }
    return kfalse;
}
