// Configuration strings: the change handler of the "cs" command and the parsers of the
// strings the client acts on. Indexes from the server are checked against the table
// ranges before any array is touched.
#include <cstdlib>
#include <cstring>

#include "cg_players.h"

// Turns the server's configuration strings into client state in cgs and cg. When one string
// changes, CG_ConfigStringModified reads its index from the command, refreshes the local copy of
// the game state, then hands the string to a parser, a plain field or a media table. The parsers
// fetch their text again through CG_ConfigString, so that refresh has to come first.
// CG_SetConfigValues reads a fixed set of strings in one go and applies the fog as well.
extern vmCvar_t cg_autoAction;

// Filled from g_newbbox in the serverinfo. The entity pass reads it to choose the larger player
// box and to scale player models by 1.25.
int vkrSmokeNewBBox;

namespace
{
// A value that does not start with a number reads as 0, because atoi reports no errors.
int infoInt(const char* info, const char* key)
{
    return std::atoi(Info_ValueForKey(info, key));
}
} // namespace

void CG_ParseServerinfo(void)
{
    const char* info = CG_ConfigString(CS_SERVERINFO_INDEX);
    cgs.gametype = infoInt(info, "g_gametype");
    cgs.antilag = infoInt(info, "g_antilag");
    // Only a client of a remote server copies these values into its own cvars; with a local server
    // they are left alone.
    if (!cgs.localServer)
    {
        trap_Cvar_Set("g_gametype", va("%i", cgs.gametype));
        trap_Cvar_Set("g_antilag", va("%i", cgs.antilag));
    }
    cgs.timelimit = (float)std::atof(Info_ValueForKey(info, "timelimit"));
    cgs.maxclients = infoInt(info, "sv_maxclients");
    K_strncpyz(cgs.rawmapname, Info_ValueForKey(info, "mapname"), sizeof(cgs.rawmapname));
    // Built from rawmapname, which must be filled just before: "abc" becomes "maps/abc.bsp".
    Com_sprintf(cgs.mapname, sizeof(cgs.mapname), "maps/%s.bsp", cgs.rawmapname);
    // The server sends a percentage, stored as a fraction: 50 becomes 0.5.
    cgs.weaponRestrictions = infoInt(info, "g_heavyWeaponRestriction") * 0.01f;
    cgs.minclients = infoInt(info, "g_minGameClients");
    vkrSmokeNewBBox = infoInt(info, "g_newbbox");
    cgs.vkrLeanMode = infoInt(info, "g_leanmode");
    cgs.vkrKillMessage = infoInt(info, "g_killmessage");
    K_strncpyz(cgs.vkrVersion, Info_ValueForKey(info, "vkr_version"), sizeof(cgs.vkrVersion));
}

void CG_ParseKorvinfo(void)
{
    const char* info = CG_ConfigString(CS_KORVINFO);
    // Kept before gamestate is overwritten, so that the step into the countdown can be detected
    // below.
    int oldState = cgs.gamestate;
    cgs.currentRound = infoInt(info, "g_currentRound");
    cgs.nextTimeLimit = (float)std::atof(Info_ValueForKey(info, "g_nextTimeLimit"));
    cgs.gamestate = infoInt(info, "gamestate");
    K_strncpyz(cgs.currentCampaign, Info_ValueForKey(info, "g_currentCampaign"),
               sizeof(cgs.currentCampaign));
    cgs.currentCampaignMap = infoInt(info, "g_currentCampaignMap");
    if (!cgs.localServer)
        trap_Cvar_Set("gamestate", va("%i", cgs.gamestate));
    // Runs only on the change into the countdown, so a repeated string with the same state does
    // not parse the warmup again. The new gamestate is already stored because CG_ParseWarmup tests
    // it.
    if (oldState != GS_WARMUP_COUNTDOWN && cgs.gamestate == GS_WARMUP_COUNTDOWN)
        CG_ParseWarmup();
}

void CG_ParseWarmup(void)
{
    int warmup = std::atoi(CG_ConfigString(CS_WARMUP));
    // Announces only a countdown that is just starting: the new value is positive while the stored
    // one is not. The test needs the old cg.warmup, so the assignment must stay below it.
    if (warmup > 0 && cg.warmup <= 0 && cgs.gamestate != GS_WARMUP && cg.warmupCount >= 0)
    {
        const char* text = CG_LocalizeServerCommand("^3All players ready!^7\nMatch starting...");
        CG_Printf("[cgnotify]%s\n", text);
        CG_CenterPrint(text, 384, 8);
    }
    // During GS_WARMUP a stored value below 1 is kept. If the warmup string arrives before the
    // state change, CG_ParseKorvinfo parses it again on entering the countdown, and the
    // announcement still finds the old value.
    if (!(cgs.gamestate == GS_WARMUP && cg.warmup < 1))
        cg.warmup = warmup;
    cg.warmupCount++;
}

// In each pair, index 0 takes the "axs_" key and index 1 the "ald_" key.
void CG_ChargeTimesChanged(void)
{
    const char* info = CG_ConfigString(CS_CHARGETIMES);
    cg.soldierChargeTime[0] = infoInt(info, "axs_sld");
    cg.soldierChargeTime[1] = infoInt(info, "ald_sld");
    cg.medicChargeTime[0] = infoInt(info, "axs_mdc");
    cg.medicChargeTime[1] = infoInt(info, "ald_mdc");
    cg.engineerChargeTime[0] = infoInt(info, "axs_eng");
    cg.engineerChargeTime[1] = infoInt(info, "ald_eng");
    cg.ltChargeTime[0] = infoInt(info, "axs_lnt");
    cg.ltChargeTime[1] = infoInt(info, "ald_lnt");
    cg.covertopsChargeTime[0] = infoInt(info, "axs_cvo");
    cg.covertopsChargeTime[1] = infoInt(info, "ald_cvo");
}

void CG_ParseFog(void)
{
    const char* p = CG_ConfigString(CS_FOGVARS);
    // Each COM_Parse call moves p forward, so these eight reads must keep the order of the fields
    // in the string.
    float ne = (float)std::atof(COM_Parse(&p));
    float fa = (float)std::atof(COM_Parse(&p));
    float density = (float)std::atof(COM_Parse(&p));
    float r = (float)std::atof(COM_Parse(&p));
    float g = (float)std::atof(COM_Parse(&p));
    float b = (float)std::atof(COM_Parse(&p));
    int time = std::atoi(COM_Parse(&p));
    int mapFog = std::atoi(COM_Parse(&p));
    int kind = mapFog ? FOG_MAP : FOG_SERVER;
    // Fog parameters are sent only when mapFog is set or fa is not zero. The switch below is
    // always sent: with both at zero it selects FOG_MAP over the given time, and with mapFog 0 and
    // fa 2000 it selects the FOG_SERVER values just set.
    if (mapFog || fa != 0.0f)
        trap_R_SetFog(kind, (int)ne, (int)fa, r, g, b, density + 0.1f);
    trap_R_SetFog(FOG_CMD_SWITCHFOG, (mapFog || fa != 0.0f) ? kind : FOG_MAP, time, 0, 0, 0, 0);
}

void CG_SetConfigValues(void)
{
    cgs.levelStartTime = std::atoi(CG_ConfigString(CS_LEVEL_START_TIME));
    cgs.intermissionStartTime = std::atoi(CG_ConfigString(CS_INTERMISSION_START_TIME));
    cg.warmup = std::atoi(CG_ConfigString(CS_WARMUP));
    cgs.voteTime = std::atoi(CG_ConfigString(CS_VOTE_TIME));
    cgs.voteYes = std::atoi(CG_ConfigString(CS_VOTE_YES));
    cgs.voteNo = std::atoi(CG_ConfigString(CS_VOTE_NO));
    K_strncpyz(cgs.voteString, CG_ConfigString(CS_VOTE_STRING), sizeof(cgs.voteString));
    cg.teamFirstBlood = std::atoi(CG_ConfigString(CS_FIRSTBLOOD));
    // The numbering is crossed: ROUNDSCORES1 fills index 1 and ROUNDSCORES2 index 0. The change
    // handler uses the same mapping, and the two must agree.
    cg.teamWonRounds[1] = std::atoi(CG_ConfigString(CS_ROUNDSCORES1));
    cg.teamWonRounds[0] = std::atoi(CG_ConfigString(CS_ROUNDSCORES2));
    cgs.game_versioninfo = std::atoi(CG_ConfigString(CS_VERSIONINFO));
    CG_ParseFog();
}

// sound names: "*" names are left alone, ".wav" files registered, the rest are sound scripts
static void soundChanged(int num, const char* name)
{
    if (name[0] == '*')
        return;
    // Only names containing ".wav" fill a slot; for a sound script the slot keeps its earlier
    // value.
    if (std::strstr(name, ".wav"))
        cgs.gameSounds[num] = trap_S_RegisterSound(name, kfalse);
}

// A leading '*' selects the registration with mipmaps and is not part of the name, so "*abc" is
// registered and stored as "abc".
static void shaderChanged(int num, const char* name)
{
    if (name[0] == '*')
        cgs.gameShaders[num] = trap_R_RegisterShader(name + 1);
    else
        cgs.gameShaders[num] = trap_R_RegisterShaderNoMip(name);
    K_strncpyz(cgs.gameShaderNames[num], name[0] == '*' ? name + 1 : name,
               sizeof(cgs.gameShaderNames[num]));
}

static void characterChanged(int num, const char* name)
{
    // An empty name, or a character that is already loaded, needs no work.
    if (!name[0] || BG_FindCharacter(name))
        return;
    bg_character_t* character = BG_FindFreeCharacter(name);
    // CG_Error must not return here, since the lines below write through the pointer.
    if (!character)
        CG_Error("ERROR: CG_ConfigStringModified: failed to load character file '%s'\n", name);
    cgs.gameCharacters[num] = character;
    K_strncpyz(character->characterFile, name, sizeof(character->characterFile));
    if (!CG_RegisterCharacter(name, character))
        CG_Error("ERROR: CG_ConfigStringModified: failed to load character file '%s'\n", name);
}

void CG_ConfigStringModified(void)
{
    char word[16];
    K_strncpyz(word, CG_Argv(1), sizeof(word));
    // decimal digits only, below the number of strings
    int num = word[0] ? 0 : -1;
    // A bad character sets num to -1, which ends the loop: "12x" goes 1, 12, -1. Checking the
    // limit after each digit also keeps a long number from overflowing.
    for (const char* c = word; *c && num >= 0; c++)
    {
        num = (*c >= '0' && *c <= '9') ? num * 10 + (*c - '0') : -1;
        if (num >= CS_MAX_INDEX)
            num = -1;
    }
    // The length is taken from the full argument because word holds at most 15 characters. Without
    // this, a longer argument would be judged by its cut-off copy, and sixteen zeros would pass as
    // index 0.
    if (num < 0 || std::strlen(CG_Argv(1)) >= sizeof(word))
    {
        CG_Printf("^3WARNING: configuration string index '%s' out of range\n", word);
        return;
    }
    // Must precede every CG_ConfigString call here and in the parsers, or they would read the
    // previous text.
    trap_GetGameState(&cgs.gameState);
    const char* str = CG_ConfigString(num);

    // There is no return after this call: a player string still goes on to CG_NewClientInfo below.
    if (num == CS_VKR_POSE || num == CS_PLAYERS + cg.clientNum)
        CG_VKRPresentationManifestChanged();

    switch (num)
    {
    case CS_SERVERINFO_INDEX:
        CG_ParseServerinfo();
        return;
    case CS_MUSIC_INDEX:
        CG_StartMusic();
        return;
    case CS_WARMUP:
        CG_ParseWarmup();
        return;
    case CS_VOTE_TIME:
        cgs.voteTime = std::atoi(str);
        // Raised for a new vote time or count, but not when only the vote text changes.
        cgs.voteModified = ktrue;
        return;
    case CS_VOTE_STRING:
        K_strncpyz(cgs.voteString, str, sizeof(cgs.voteString));
        return;
    case CS_VOTE_YES:
        cgs.voteYes = std::atoi(str);
        cgs.voteModified = ktrue;
        return;
    case CS_VOTE_NO:
        cgs.voteNo = std::atoi(str);
        cgs.voteModified = ktrue;
        return;
    case CS_LEVEL_START_TIME:
        cgs.levelStartTime = std::atoi(str);
        return;
    case CS_INTERMISSION:
        cg.intermissionStarted = std::atoi(str);
        return;
    case CS_SCREENFADE:
        CG_ParseScreenFade();
        return;
    case CS_FOGVARS:
        CG_ParseFog();
        return;
    case CS_KORVINFO:
        CG_ParseKorvinfo();
        return;
    case CS_FIRSTBLOOD:
        cg.teamFirstBlood = std::atoi(str);
        return;
    case CS_ROUNDSCORES1:
        cg.teamWonRounds[1] = std::atoi(str);
        return;
    case CS_ROUNDSCORES2:
        cg.teamWonRounds[0] = std::atoi(str);
        return;
    case CS_MUSIC_QUEUE:
        CG_QueueMusic();
        return;
    case CS_VERSIONINFO:
        cgs.game_versioninfo = std::atoi(str);
        return;
    case CS_GLOBALFOGVARS:
        CG_ParseGlobalFog();
        return;
    case CS_INTERMISSION_START_TIME:
        cgs.intermissionStartTime = std::atoi(str);
        return;
    case CS_CHARGETIMES:
        CG_ChargeTimesChanged();
        return;
    case CS_FILTERCAMS:
        cg.filtercams = std::atoi(str) ? ktrue : kfalse;
        return;
    default:
        break;
    }

    // Each range starts at its own base, which is subtracted to give the table slot. An index that
    // falls in none of the ranges changes nothing.
    if (num >= CS_MODELS && num < CS_SOUNDS)
        cgs.gameModels[num - CS_MODELS] = trap_R_RegisterModel(str);
    else if (num >= CS_SOUNDS && num < CS_SHADERS)
        soundChanged(num - CS_SOUNDS, str);
    else if (num >= CS_SHADERS && num < CS_SHADERSTATE)
        shaderChanged(num - CS_SHADERS, str);
    else if (num >= CS_SKINS && num < CS_CHARACTERS)
        cgs.gameModelSkins[num - CS_SKINS] = trap_R_RegisterSkin(str);
    else if (num >= CS_CHARACTERS && num < CS_PLAYERS)
        characterChanged(num - CS_CHARACTERS, str);
    else if (num >= CS_PLAYERS && num < CS_PLAYERS + MAX_CLIENTS)
        CG_NewClientInfo(num - CS_PLAYERS);
}
