// Configuration strings: the change handler of the "cs" command and the parsers of the
// strings the client acts on. Indexes from the server are checked against the table
// ranges before any array is touched.
#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_items.h"
#include "cg_consolecmds.h"
#include "cg_fireteams.h"
#include "cg_players.h"
#include "cg_soundscript.h"

// Turns the server's configuration strings into client state in cg and cgs.
// CG_ConfigStringModified handles a single change: it validates the index, fetches the new game
// state, then passes the string to the parser or table that owns it. Many parsers read their text
// again through CG_ConfigString, so the fetch has to come before them. CG_SetConfigValues reads a
// group of strings directly, without a change command. Missing keys read as empty text and so as
// 0, unless a parser tests for them.
extern vmCvar_t cg_autoAction, cg_gameType, cg_antilag, cg_redlimbotime, cg_bluelimbotime;

int vkrSmokeNewBBox;

namespace
{
int infoInt(const char* info, const char* key)
{
    return std::atoi(Info_ValueForKey(info, key));
}

// a mirror takes the server's value at once, not at the next cvar refresh
void setMirror(vmCvar_t* mirror, const char* text)
{
    // Text, integer and float are set together so that readers of any of the three agree.
    K_strncpyz(mirror->string, text, sizeof(mirror->string));
    mirror->integer = std::atoi(text);
    mirror->value = (float)std::atof(text);
}

// a limbo time goes to the cvar of its name and to its mirror
void setLimboTime(const char* info, const char* name, vmCvar_t* mirror)
{
    char value[MAX_CVAR_VALUE_STRING];
    // Info_ValueForKey returns a shared buffer, so the value is copied before it is used twice.
    K_strncpyz(value, Info_ValueForKey(info, name), sizeof(value));
    trap_Cvar_Set(name, value);
    // Only the integer is mirrored at once; the mirror's string and float are not touched here.
    mirror->integer = std::atoi(value);
}

void setVoteFlags(const char* info)
{
    char auth[16];
    trap_Cvar_VariableStringBuffer("authLevel", auth, sizeof(auth));
    // A non-zero authLevel writes "0" in place of the server's flags. Empty text counts as 0 and
    // lets the server's flags through.
    trap_Cvar_Set("cg_ui_voteFlags", std::atoi(auth) ? "0" : Info_ValueForKey(info, "voteFlags"));
}

// the announcer opens the round for a player on one of the two teams
void roundStartSound(void)
{
    // The player's team is read from the snapshot, so there is no sound before the first one
    // arrives.
    if (!cg.snap)
        return;
    int team = cg.snap->ps.persistant[PERS_TEAM];
    if (team != TEAM_AXIS && team != TEAM_ALLIES)
        return;
    // The check above leaves just the two playing teams, so team - 1 is a valid row; rand() % 2
    // picks one of its two sounds.
    trap_S_StartLocalSound(cgs.media.vkrRoundStart[team - 1][rand() % 2], CHAN_ANNOUNCER_CLIENT);
}
} // namespace

void CG_ParseServerinfo(void)
{
    const char* info = CG_ConfigString(CS_SERVERINFO_INDEX);
    cgs.gametype = infoInt(info, "g_gametype");
    setMirror(&cg_gameType, va("%i", cgs.gametype));
    cgs.antilag = infoInt(info, "g_antilag");
    setMirror(&cg_antilag, va("%i", cgs.antilag));
    // On a local server these cvars belong to the server running in the same process, so only a
    // remote client writes them. The update calls then bring the mirrors in line with the cvars.
    if (!cgs.localServer)
    {
        trap_Cvar_Set("g_gametype", va("%i", cgs.gametype));
        trap_Cvar_Set("g_antilag", va("%i", cgs.antilag));
        trap_Cvar_Update(&cg_gameType);
        trap_Cvar_Update(&cg_antilag);
    }
    cgs.timelimit = (float)std::atof(Info_ValueForKey(info, "timelimit"));
    cgs.maxclients = infoInt(info, "sv_maxclients");
    K_strncpyz(cgs.rawmapname, Info_ValueForKey(info, "mapname"), sizeof(cgs.rawmapname));
    Com_sprintf(cgs.mapname, sizeof(cgs.mapname), "maps/%s.bsp", cgs.rawmapname);
    setLimboTime(info, "g_redlimbotime", &cg_redlimbotime);
    setLimboTime(info, "g_bluelimbotime", &cg_bluelimbotime);
    // The server sends a percentage: 50 becomes 0.5.
    cgs.weaponRestrictions = infoInt(info, "g_heavyWeaponRestriction") * 0.01f;
    cgs.minclients = infoInt(info, "g_minGameClients");
    vkrSmokeNewBBox = infoInt(info, "g_newbbox");
    cgs.vkrLeanMode = infoInt(info, "g_leanmode");
    cgs.vkrKillMessage = infoInt(info, "g_killmessage");
    K_strncpyz(cgs.vkrVersion, Info_ValueForKey(info, "vkr_version"), sizeof(cgs.vkrVersion));
    setVoteFlags(info);
}

void CG_ParseKorvinfo(void)
{
    const char* info = CG_ConfigString(CS_KORVINFO);
    // The old state is kept because the sound and the warmup parse below belong to entering a
    // state. A string that repeats the same gamestate triggers neither.
    int oldState = cgs.gamestate;
    cgs.currentRound = infoInt(info, "g_currentRound");
    cgs.nextTimeLimit = (float)std::atof(Info_ValueForKey(info, "g_nextTimeLimit"));
    cgs.gamestate = infoInt(info, "gamestate");
    K_strncpyz(cgs.currentCampaign, Info_ValueForKey(info, "g_currentCampaign"),
               sizeof(cgs.currentCampaign));
    cgs.currentCampaignMap = infoInt(info, "g_currentCampaignMap");
    if (oldState != GS_PLAYING && cgs.gamestate == GS_PLAYING)
        roundStartSound();
    if (!cgs.localServer)
        trap_Cvar_Set("gamestate", va("%i", cgs.gamestate));
    // CG_ParseWarmup tests cgs.gamestate, so it can run only after the new state is stored.
    if (oldState != GS_WARMUP_COUNTDOWN && cgs.gamestate == GS_WARMUP_COUNTDOWN)
        CG_ParseWarmup();
}

void CG_ParseWarmup(void)
{
    int warmup = std::atoi(CG_ConfigString(CS_WARMUP));
    // cg.warmup still holds the previous value here, so this is true only when a countdown begins.
    // Once the value is stored below, a second call for the same countdown, from the other string,
    // announces nothing.
    if (warmup > 0 && cg.warmup <= 0 && cgs.gamestate != GS_WARMUP)
    {
        // Bit 1 of cg_autoAction starts a recording, but not while a demo is being played back.
        if (!cg.demoPlayback && (cg_autoAction.integer & 1))
            CG_autoRecord_f();
        if (cg.warmupCount >= 0)
        {
            CG_Printf("[cgnotify]%s",
                      CG_LocalizeServerCommand("^3All players ready!^7\nMatch starting...\n"));
            CG_CenterPrint(CG_LocalizeServerCommand("^3All players ready!^7\nMatch starting..."),
                           384, 8);
        }
    }
    // During GS_WARMUP a value below 1 is left alone. If the string says 60000 while cg.warmup is
    // 0, it stays 0, so the later change to the countdown state still counts as a beginning and is
    // announced.
    if (!(cgs.gamestate == GS_WARMUP && cg.warmup < 1))
        cg.warmup = warmup;
    // Counts every call, whether or not a countdown began; the messages above are held back while
    // the count is negative.
    cg.warmupCount++;
}

void CG_ChargeTimesChanged(void)
{
    const char* info = CG_ConfigString(CS_CHARGETIMES);
    // In these tables index 0 is the axis and index 1 the allies.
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

// a fog distance the renderer takes as a whole number; one no int holds (or no number)
// reads as zero
static float FogDistance(const char** p)
{
    float value = (float)std::atof(COM_Parse(p));
    // Keeps the later casts to int defined. 8192 passes unchanged, 3e9 becomes 0, and infinity and
    // NaN fail the comparison too.
    return std::fabs(value) < 2147483520.0f ? value : 0.0f;
}

void CG_ParseFog(void)
{
    const char* p = CG_ConfigString(CS_FOGVARS);
    // Each parse moves p past one token, so these statements must keep the order of the string:
    // near, far, density, three colours, time, map flag.
    float ne = FogDistance(&p);
    float fa = FogDistance(&p);
    float density = (float)std::atof(COM_Parse(&p));
    float r = (float)std::atof(COM_Parse(&p));
    float g = (float)std::atof(COM_Parse(&p));
    float b = (float)std::atof(COM_Parse(&p));
    int time = std::atoi(COM_Parse(&p));
    int mapFog = std::atoi(COM_Parse(&p));
    int kind = mapFog ? FOG_MAP : FOG_SERVER;
    // Without the map flag, a far distance of 0 means there is no server fog: nothing is defined,
    // and the switch below goes back to FOG_MAP over the given time.
    if (mapFog || fa != 0.0f)
        trap_R_SetFog(kind, (int)ne, (int)fa, r, g, b, density + 0.1f);
    trap_R_SetFog(FOG_CMD_SWITCHFOG, (mapFog || fa != 0.0f) ? kind : FOG_MAP, time, 0, 0, 0, 0);
}

void CG_SetConfigValues(void)
{
    cgs.levelStartTime = std::atoi(CG_ConfigString(CS_LEVEL_START_TIME));
    cgs.intermissionStartTime = std::atoi(CG_ConfigString(CS_INTERMISSION_START_TIME));
    // Stored directly and not through CG_ParseWarmup, so a countdown already running brings no
    // announcement and no recording.
    cg.warmup = std::atoi(CG_ConfigString(CS_WARMUP));
    cgs.voteTime = std::atoi(CG_ConfigString(CS_VOTE_TIME));
    cgs.voteYes = std::atoi(CG_ConfigString(CS_VOTE_YES));
    cgs.voteNo = std::atoi(CG_ConfigString(CS_VOTE_NO));
    K_strncpyz(cgs.voteString, CG_ConfigString(CS_VOTE_STRING), sizeof(cgs.voteString));
    cg.teamFirstBlood = std::atoi(CG_ConfigString(CS_FIRSTBLOOD));
    // the server writes the axis' won rounds first: each count to its team's index
    cg.teamWonRounds[0] = std::atoi(CG_ConfigString(CS_ROUNDSCORES1));
    cg.teamWonRounds[1] = std::atoi(CG_ConfigString(CS_ROUNDSCORES2));
    cgs.game_versioninfo = std::atoi(CG_ConfigString(CS_VERSIONINFO));
    CG_ParseReinforcementTimes(CG_ConfigString(CS_REINFSEEDS));
    CG_ParseFog();
}

// "A X v0 .. v7" separated by single blanks; the allies' row is A >> 3, the axis's X / 4
void CG_ParseReinforcementTimes(const char* text)
{
    int values[10];
    int count = 0;
    const char* p = text;
    // Stops at ten values or at the last blank. count tells how many were really sent, and the row
    // check below depends on it.
    while (count < 10)
    {
        values[count++] = std::atoi(p);
        const char* blank = std::strchr(p, ' ');
        if (!blank)
            break;
        p = blank + 1;
    }
    if (count < 2)
        return;
    // With 40 and 12 as the first two values, the allies' row is 40 >> 3 = 5 and the axis's is 12
    // / 4 = 3.
    int rows[2] = {values[1] / 4, values[0] >> 3}; // axis, then allies
    int teams[2] = {TEAM_AXIS, TEAM_ALLIES};
    for (int t = 0; t < 2; t++)
    {
        int row = rows[t];
        // A row needs to lie within 0 to 7 and its value must have arrived: row 5 reads values[7],
        // so it needs at least 8 values. A bad row skips its own team only.
        if (row < 0 || row > 7 || 2 + row >= count)
            continue;
        // Integer division drops the remainder before the scaling, so a quotient of 7 gives 7000.
        // Unsigned arithmetic wraps where a signed product would overflow.
        cgs.aReinfOffset[teams[t]] =
            (int)(((unsigned)values[2 + row] / (unsigned)aReinfSeeds[row]) * 1000u);
    }
}

void CG_ParseTeamXPs(int n)
{
    const char* p = CG_ConfigString(n ? CS_ALLIED_MAPS_XP : CS_AXIS_MAPS_XP);
    // The text runs map by map with seven skills each, while the table is indexed by skill first.
    // The ninth token therefore belongs to map 1, skill 1 and lands in table[1][1].
    int(*table)[10] = n ? cgs.tdbAlliedMapsXP : cgs.tdbAxisMapsXP;
    for (int map = 0; map < 10; map++)
        for (int skill = 0; skill < 7; skill++)
        {
            const char* token = COM_ParseExt(&p, kfalse);
            // A short string ends the parse, and the entries not reached keep their earlier
            // values.
            if (!token[0])
                return;
            table[skill][map] = std::atoi(token);
        }
}

// entries "a=b:t@": a and b index the shader names, t a time offset
void CG_ShaderStateChanged(void)
{
    const char* p = CG_ConfigString(CS_SHADERSTATE);
    for (;;)
    {
        // Each separator is searched for after the previous one. If one is missing the loop ends,
        // so an empty string or a cut-off last entry changes nothing.
        const char* eq = std::strchr(p, '=');
        const char* colon = eq ? std::strchr(eq, ':') : nullptr;
        const char* at = colon ? std::strchr(colon, '@') : nullptr;
        if (!at)
            return;
        char a[64], b[64], t[16];
        // The size passed includes the terminator and is capped at the buffer. For "3=12:5.5@" the
        // sizes are 2, 3 and 4, giving "3", "12" and "5.5".
        K_strncpyz(a, p, (int)std::min<ptrdiff_t>(eq - p + 1, sizeof(a)));
        K_strncpyz(b, eq + 1, (int)std::min<ptrdiff_t>(colon - eq, sizeof(b)));
        K_strncpyz(t, colon + 1, (int)std::min<ptrdiff_t>(at - colon, sizeof(t)));
        int from = std::atoi(a), to = std::atoi(b);
        // A bad pair is reported and skipped, and the entries after it are still applied.
        if (from >= 0 && from < 32 && to >= 0 && to < 32)
            trap_R_RemapShader(cgs.gameShaderNames[from], cgs.gameShaderNames[to], t);
        else
            CG_Printf("^3WARNING: shader remap of unknown shaders %d and %d ignored\n", from, to);
        p = at + 1;
    }
}

static qhandle_t shaderByIndex(const char* text)
{
    int index = std::atoi(text);
    // An index outside 0 to 31 gives handle 0 and never reaches the array.
    return (index >= 0 && index < 32) ? cgs.gameShaders[index] : 0;
}

void CG_ParseOIDInfo(int num)
{
    if (num < CS_OID_DATA || num >= CS_OID_DATA + MAX_OID_TRIGGERS)
        return;
    oidInfo_t* info = &cgs.oidInfo[num - CS_OID_DATA];
    // Cleared before anything is read, so an emptied string wipes the slot and a key that is no
    // longer sent falls back to 0.
    std::memset(info, 0, sizeof(*info));
    const char* cs = CG_ConfigString(num);
    if (!cs[0])
        return;
    const char* v;
    // A missing key comes back as empty text, so testing the first character is enough. Each value
    // is used before the next lookup, because lookups share their buffers.
    if ((v = Info_ValueForKey(cs, "s"))[0])
        info->spawnflags = std::atoi(v);
    if ((v = Info_ValueForKey(cs, "cia"))[0])
        info->customimageallies = shaderByIndex(v);
    if ((v = Info_ValueForKey(cs, "cix"))[0])
        info->customimageaxis = shaderByIndex(v);
    if ((v = Info_ValueForKey(cs, "o"))[0])
        info->objflags = std::atoi(v);
    if ((v = Info_ValueForKey(cs, "e"))[0])
        info->entityNum = std::atoi(v);
    if ((v = Info_ValueForKey(cs, "n"))[0])
        K_strncpyz(info->name, v, sizeof(info->name));
    // Coordinates are read as whole numbers: "12.7" becomes 12.
    if ((v = Info_ValueForKey(cs, "x"))[0])
        info->origin[0] = (float)std::atoi(v);
    if ((v = Info_ValueForKey(cs, "y"))[0])
        info->origin[1] = (float)std::atoi(v);
    if ((v = Info_ValueForKey(cs, "z"))[0])
        info->origin[2] = (float)std::atoi(v);
}

void CG_ParseOIDInfos(void)
{
    for (int i = 0; i < MAX_OID_TRIGGERS; i++)
        CG_ParseOIDInfo(CS_OID_DATA + i);
}

oidInfo_t* CG_OIDInfoForEntityNum(int num)
{
    // The lowest slot wins if several carry the same entity number.
    for (int i = 0; i < MAX_OID_TRIGGERS; i++)
        if (cgs.oidInfo[i].entityNum == num)
            return &cgs.oidInfo[i];
    return nullptr;
}

// the spawn targets of strings 753 onward; the count is held to the 16 strings there are
void CG_ParseSpawns(void)
{
    // Without the key the present spawn list stays as it is.
    const char* s = Info_ValueForKey(CG_ConfigString(CS_MULTI_INFO), "numspawntargets");
    if (!s[0])
        return;
    int targets = std::atoi(s);
    if (targets < 0 || targets > MAX_SPAWN_TARGETS)
    {
        CG_Printf("^3WARNING: %d spawn targets held to %d\n", targets, MAX_SPAWN_TARGETS);
        targets = targets < 0 ? 0 : MAX_SPAWN_TARGETS;
    }
    K_strncpyz(cg.spawnPoints[0], CG_TranslateString("Auto Pick"), sizeof(cg.spawnPoints[0]));
    // Entry 0 is the automatic choice, so targets occupy 1 to targets, and entry i comes from
    // string i - 1 of the block. Sixteen targets make a count of 17.
    cg.spawnCount = targets + 1;
    for (int i = 1; i < cg.spawnCount; i++)
    {
        const char* info = CG_ConfigString(CS_MULTI_SPAWNTARGETS + i - 1);
        char name[128];
        // Copied because the lookups that follow can overwrite the buffer the name was returned
        // in.
        K_strncpyz(name, Info_ValueForKey(info, "spawn_targ"), sizeof(name));
        const char* x = Info_ValueForKey(info, "x");
        // The first incomplete string ends the pass. Later entries keep their earlier contents,
        // although spawnCount already includes them.
        if (!name[0] || !x[0])
            return;
        float fx = (float)std::atof(x);
        const char* y = Info_ValueForKey(info, "y");
        if (!y[0])
            return;
        float fy = (float)std::atof(y);
        float fz = 0;
        // The height is required only when the command map has layers; otherwise it stays 0 and a
        // missing "z" does no harm.
        if (cgs.ccLayers)
        {
            const char* z = Info_ValueForKey(info, "z");
            if (!z[0])
                return;
            fz = (float)std::atof(z);
        }
        K_strncpyz(cg.spawnPoints[i], CG_TranslateString(name), sizeof(cg.spawnPoints[i]));
        VectorSet(cg.spawnCoordsUntransformed[i], fx, fy, fz);
        // The world position is kept above, since the transform overwrites x and y of this copy in
        // place.
        VectorSet(cg.spawnCoords[i], fx, fy, fz);
        CG_TransformToCommandMapCoord(&cg.spawnCoords[i][0], &cg.spawnCoords[i][1]);
        int team = std::atoi(Info_ValueForKey(info, "t"));
        // The old team and the time are recorded only on a real change, so a repeated string does
        // not restart the change time.
        if (team != cg.spawnTeams[i])
        {
            cg.spawnTeams_old[i] = cg.spawnTeams[i];
            cg.spawnTeams_changeTime[i] = cg.time;
            cg.spawnTeams[i] = team;
        }
        cg.spawnPlayerCounts[i] = std::atoi(Info_ValueForKey(info, "c"));
    }
}

// sound names: "*" names are left alone, ".wav" files registered, the rest are sound scripts
static void soundChanged(int num, const char* name)
{
    if (name[0] == '*')
        return;
    if (std::strstr(name, ".wav"))
        cgs.gameSounds[num] = trap_S_RegisterSound(name, kfalse);
    else
        CG_SoundScriptPrecache(name);
}

static void shaderChanged(int num, const char* name)
{
    // A leading '*' selects the registration with mipmaps and is not part of the shader's name.
    if (name[0] == '*')
        cgs.gameShaders[num] = trap_R_RegisterShader(name + 1);
    else
        cgs.gameShaders[num] = trap_R_RegisterShaderNoMip(name);
    // The name is stored without the '*', as CG_ShaderStateChanged hands it to the renderer for
    // remapping.
    K_strncpyz(cgs.gameShaderNames[num], name[0] == '*' ? name + 1 : name,
               sizeof(cgs.gameShaderNames[num]));
}

static void characterChanged(int num, const char* name)
{
    // An empty name or an already known character file needs no loading and leaves the table entry
    // alone.
    if (!name[0] || BG_FindCharacter(name))
        return;
    bg_character_t* character = BG_FindFreeCharacter(name);
    // CG_Error must not come back here, because the lines below use the pointer without a further
    // test.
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
    // A bad character or a number that reaches CS_MAX_INDEX sets -1, which ends the loop. "12x"
    // goes 1, 12, -1. Checking the limit at each digit also keeps the multiplication from
    // overflowing.
    for (const char* c = word; *c && num >= 0; c++)
    {
        num = (*c >= '0' && *c <= '9') ? num * 10 + (*c - '0') : -1;
        if (num >= CS_MAX_INDEX)
            num = -1;
    }
    // The length test catches text that was cut to fit: seventeen zeros followed by 12 would
    // otherwise be read as index 0.
    if (num < 0 || std::strlen(CG_Argv(1)) >= sizeof(word))
    {
        CG_Printf("^3WARNING: configuration string index '%s' out of range\n", word);
        return;
    }
    // CG_ConfigString has to return the new text for str and for the parsers below, so the state
    // is fetched first.
    trap_GetGameState(&cgs.gameState);
    const char* str = CG_ConfigString(num);

    // Done ahead of the switch and without returning, so a change of the local player's string
    // renews the acknowledgement and still reaches CG_NewClientInfo below.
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
        // Read from the new text directly; voteModified marks the change for the code that shows
        // the vote.
        cgs.voteTime = std::atoi(str);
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
        cg.teamWonRounds[0] = std::atoi(str);
        return;
    case CS_ROUNDSCORES2:
        cg.teamWonRounds[1] = std::atoi(str);
        return;
    case CS_MUSIC_QUEUE:
        CG_QueueMusic();
        return;
    case CS_VERSIONINFO:
        cgs.game_versioninfo = std::atoi(str);
        return;
    case CS_REINFSEEDS:
        CG_ParseReinforcementTimes(str);
        return;
    case CS_AXIS_MAPS_XP:
    case CS_ALLIED_MAPS_XP:
        // The difference is 0 for the axis string and non-zero for the allied one, which is all
        // the parser tests.
        CG_ParseTeamXPs(num - CS_AXIS_MAPS_XP);
        return;
    case CS_SHADERSTATE:
        CG_ShaderStateChanged();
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

    // Block strings are matched by half-open ranges, and subtracting the start of the block gives
    // the table index. These bounds are what keep the index inside its table, so a table must be
    // as long as its block. An index that matches no range changes nothing beyond the state
    // already fetched.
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
    else if (num >= CS_MULTI_SPAWNTARGETS && num < CS_MULTI_SPAWNTARGETS + MAX_SPAWN_TARGETS)
        CG_ParseSpawns();
    else if (num >= CS_OID_DATA && num < CS_OID_DATA + MAX_OID_TRIGGERS)
        CG_ParseOIDInfo(num);
    else if (num >= CS_FIRETEAMS && num < CS_FIRETEAMS + MAX_FIRETEAMS_CS)
        CG_ParseFireteams();
    else if (num == CS_SKYBOXORG)
        CG_ParseSkyBox();
    else if (num >= CS_TAGCONNECTS && num < CS_TAGCONNECTS + MAX_TAGCONNECTS)
        CG_ParseTagConnect(num);
}
