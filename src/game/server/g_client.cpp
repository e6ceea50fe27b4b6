// Client connection, user info, begin and disconnect.
#include <cstdlib>
#include <cstring>

#include "ai_calls.h"
#include "g_clients.h"
#include "g_combat.h"
#include "g_match.h"
#include "k_ext.h"

kboolean G_IsInLimbo(const gclient_t* client)
{
    return (client->ps.pm_flags & PMF_LIMBO) ? ktrue : kfalse;
}

static kboolean G_IsLoopback(const char* address)
{
    return !K_stricmp(address, LOOPBACK_ADDRESS) ? ktrue : kfalse;
}

// The host writes every human's address under "ip" at the front of the user
// info; without it nothing says where the client comes from (bans, the local
// client's rights), so such a user info is refused.
#define NO_ADDRESS_REFUSAL "Invalid user info: no address."

// ClientConnect must pass isBot, because the SVF_BOT flag is set only later in that function.
// Callers that run afterwards can pass kfalse and rely on the flag.
static kboolean G_IsBotClient(const gentity_t* ent, kboolean isBot)
{
    return (isBot || (ent->r.svFlags & SVF_BOT)) ? ktrue : kfalse;
}

// A printable copy of a user info, rebuilt pair by pair: control bytes dropped
// from keys and values (they would forge console and log lines), every
// "password" key left out whatever its case or position, the identity shortened.
static void G_UserinfoForLog(const char* userinfo, char* out, int outSize)
{
    char key[MAX_INFO_STRING], value[MAX_INFO_STRING];
    char cleanKey[MAX_INFO_STRING], cleanValue[MAX_INFO_STRING];
    // The pairs are appended, so the result must start out empty. It also stays empty for an empty
    // user info.
    out[0] = 0;
    const char* p = userinfo;
    while (*p)
    {
        Info_NextPair(&p, key, sizeof(key), value, sizeof(value));
        K_StripControlChars(key, cleanKey, sizeof(cleanKey));
        K_StripControlChars(value, cleanValue, sizeof(cleanValue));
        // The key is compared after cleaning, so a control byte inside the word "password" does
        // not let its value into the log.
        if (!K_stricmp(cleanKey, "password"))
            continue;
        if (!K_stricmp(cleanKey, "cl_guid") && cleanValue[0])
        {
            // An identity shorter than eight characters has already ended before this place, so it
            // stays whole: "ABC" becomes "ABC*".
            cleanValue[8] = 0; // the first eight characters and a star
            K_strcat(cleanValue, sizeof(cleanValue), "*");
        }
        K_strcat(out, outSize, va("\\%s\\%s", cleanKey, cleanValue));
    }
}

void G_LogUserinfo(int clientNum, const char* userinfo)
{
    (void)clientNum;
    // cut so that the line end still fits the print's 1024-character buffer
    char shown[MAX_STRING_CHARS - sizeof("Userinfo: \n") + 1];
    G_UserinfoForLog(userinfo, shown, sizeof(shown));
    G_Printf("Userinfo: %s\n", shown);
}

static const char* G_ShortGuid(const char* guid)
{
    // The buffer is shared by all calls, so a result must be used before the next one.
    static char shortGuid[16];
    // A size of 9 keeps eight characters and the closing zero. The star follows only when
    // something was cut off.
    K_strncpyz(shortGuid, guid, 9);
    if (strlen(guid) > 8)
        K_strcat(shortGuid, sizeof(shortGuid), "*");
    return shortGuid;
}

// Names lose control bytes (they would forge log lines), leading blanks and
// blank runs over three; colour codes pass but do not count as visible.
void ClientCleanName(const char* in, char* out, int outSize)
{
    char clean[MAX_INFO_VALUE];
    int n = 0;
    // The bytes are read as unsigned. Where char is signed, those above 0x7f would be negative,
    // fail the test against 0x20 and be lost from names.
    for (const unsigned char* c = (const unsigned char*)in; *c && n < (int)sizeof(clean) - 1; c++)
        if (*c >= 0x20 && *c != 0x7f)
            clean[n++] = (char)*c;
    clean[n] = 0;

    // len counts the bytes written, colour codes included, and guards the buffer. visible counts
    // only what is not a colour code, and spaces the length of the current run of blanks.
    int len = 0, visible = 0, spaces = 0;
    char* p = out;
    for (const char* c = clean; *c; c++)
    {
        char ch = *c;
        // Only blanks before anything else are dropped: after a colour code len is no longer 0, so
        // a blank there stays.
        if (!len && ch == ' ')
            continue;
        if (ch == '^')
        {
            // A caret at the very end has no colour character. Kept, it would join with whatever
            // is printed after the name.
            if (!c[1])
                break;
            // A colour code needs two bytes and the closing zero. With an outSize of 36 it is
            // still written at len 33, filling bytes 33 and 34, and refused at 34, so a code is
            // never cut in half.
            if (len > outSize - 3)
                break;
            *p++ = ch;
            *p++ = c[1];
            len += 2;
            c++;
            continue;
        }
        if (ch == ' ')
        {
            // The fourth blank of a run and those after it are skipped. A colour code does not
            // reset the count, so it cannot be used to lengthen a run.
            if (++spaces > 3)
                continue;
        }
        else
        {
            spaces = 0;
        }
        if (len > outSize - 2)
            break;
        *p++ = ch;
        visible++;
        len++;
    }
    *p = 0;
    // A name made only of colour codes, such as "^1^2", shows nothing and is replaced too.
    if (!out[0] || !visible)
        K_strncpyz(out, "UnnamedPlayer", outSize);
}

// Copies three client settings into bits of one player state slot and leaves its other bits alone.
// A missing key reads as an empty string, hence 0, and clears its bit.
void G_VKRUserinfoOptions(playerState_t* ps, const char* userinfo)
{
    static const struct
    {
        const char* key;
        int bit;
    } options[] = {{"cg_toggleCrouch", VKR_OPT_TOGGLECROUCH},
                   {"cg_toggleAiming", VKR_OPT_TOGGLEAIMING},
                   {"cg_freeAim", VKR_OPT_FREEAIM}};
    for (const auto& o : options)
    {
        if (atoi(Info_ValueForKey(userinfo, o.key)))
            ps->persistant[PERS_VKR_OPTIONS] |= o.bit;
        else
            ps->persistant[PERS_VKR_OPTIONS] &= ~o.bit;
    }
}

// Scales the lives to the time left, so a late comer gets fewer. With 4 lives and half the time
// gone, (4 - 1) * 0.5 is 1.5, which rounds up to 2.
int G_ComputeMaxLives(gclient_t* cl, int maxRespawns)
{
    (void)cl;
    kext_t elapsed = (kext_t)(level.time - level.startTime);
    kext_t limit = (kext_t)g_timelimit.value * (kext_t)60000;
    kext_t remaining = (kext_t)1 - elapsed / limit;
    kext_t f = (kext_t)(maxRespawns - 1) * remaining;
    int whole = VKR_TruncateNativeInteger(f);
    // A time limit of 0 leaves no usable quotient. The most negative int is passed on before the
    // rounding, which would otherwise work on a meaningless remainder.
    if (whole == (int)0x80000000)
        return whole;
    if (f - (kext_t)whole >= (kext_t)0.5)
        whole++;
    return whole;
}

// Whoever takes the slot next must not be ignored because of the one who left. The lists are bit
// fields: client 37 is bit 5 of word 1.
void G_RemoveFromAllIgnoreLists(int clientNum)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
        level.clients[i].sess.ignoreClients[clientNum >> 5] &= ~(1 << (clientNum & 31));
}

// Writes the values side by side with no separator: 1, 0, 3 becomes "103".
static void G_DigitString(const int values[SK_NUM_SKILLS], char* out, int outSize)
{
    out[0] = 0;
    for (int i = 0; i < SK_NUM_SKILLS; i++)
        K_strcat(out, outSize, va("%i", values[i]));
}

// Turns the user info into the server's settings for the client, then publishes name, team, class
// and the rest as the player's configuration string. ClientConnect calls it, and so does code that
// changes published values, such as the medal cheat.
void ClientUserinfoChanged(int clientNum)
{
    gentity_t* ent = &g_entities[clientNum];
    gclient_t* client = &level.clients[clientNum];
    char userinfo[CLIENT_USERINFO];

    client->ps.clientNum = clientNum;
    client->medals = 0;
    // The total is rebuilt from the session's medals each time, so code that changes a medal need
    // only call this function.
    for (int i = 0; i < SK_NUM_SKILLS; i++)
        client->medals += client->sess.medals[i];

    trap_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
    kboolean isBot = G_IsBotClient(ent, kfalse);
    // The tests made at connection are repeated, since the user info may have changed since then.
    // A client that fails is dropped before anything of it is published.
    if (!isBot && !Info_ValueForKey(userinfo, "ip")[0])
    {
        trap_DropClient(clientNum, NO_ADDRESS_REFUSAL, 0);
        return;
    }
    if (!isBot && Bot_ReservedGuid(userinfo))
    {
        trap_DropClient(clientNum, "Reserved client identifier.", 0);
        return;
    }
    // Nothing of a malformed user info is used. The lookups below then find only a name, with no
    // address and no options.
    if (!Info_Validate(userinfo))
        K_strncpyz(userinfo, "\\name\\badinfo", sizeof(userinfo));
    G_VKRPresentationUserinfo(clientNum, userinfo);
    if (g_developer.integer || g_log.string[0] || g_dedicated.integer)
        G_LogUserinfo(clientNum, userinfo);

    // the host writes "ip" itself, first, replacing whatever a client sent
    if (G_IsLoopback(Info_ValueForKey(userinfo, "ip")))
    {
        // A client on the server's own machine is marked local and made referee without asking for
        // it.
        client->pers.localClient = ktrue;
        level.fLocalHost = ktrue;
        client->sess.referee = 1;
    }

    if (isBot)
    {
        // A bot gets fixed values here, where a human's come from the client's own settings.
        client->pers.bAutoReloadAux = ktrue;
        client->pmext.bAutoReload = ktrue;
        client->pers.autoActivate = 1;
        client->pers.predictItemPickup = kfalse;
    }
    else
    {
        unsigned flags = 0, nudge = 0, packets = 0;
        const char* s = Info_ValueForKey(userinfo, "cg_uinfo");
        char* end;
        // read as "%i": a leading 0x is hexadecimal, a leading 0 octal
        flags = (unsigned)strtol(s, &end, 0);
        nudge = (unsigned)strtol(end, &end, 0);
        packets = (unsigned)strtol(end, &end, 0);
        client->pers.clientFlags = flags;
        client->pers.clientTimeNudge = nudge;
        client->pers.clientMaxPackets = packets;
        client->pers.bAutoReloadAux = (flags & 0x1) ? ktrue : kfalse;
        client->pmext.bAutoReload = client->pers.bAutoReloadAux;
        client->pers.autoActivate = (flags & 0x4) ? 1 : 0;
        client->pers.predictItemPickup = (flags & 0x8) ? ktrue : kfalse;
    }

    char oldname[36];
    // The old name must be saved before the cleaning overwrites it. A rename is announced only for
    // a client that has begun, so the naming during ClientConnect goes unannounced.
    K_strncpyz(oldname, client->pers.netname, sizeof(oldname));
    ClientCleanName(Info_ValueForKey(userinfo, "name"), client->pers.netname,
                    sizeof(client->pers.netname));
    if (client->pers.connected == CON_CONNECTED && strcmp(oldname, client->pers.netname))
        trap_SendServerCommand(
            -1, va("print \"[lof]%s^7 [lon]renamed to[lof] %s\n\"", oldname, client->pers.netname));

    char medals[16], skills[16];
    G_DigitString(client->sess.medals, medals, sizeof(medals));
    G_DigitString(client->sess.skill, skills, sizeof(skills));
    client->ps.stats[STAT_MAX_HEALTH] = client->pers.maxHealth;
    // Must come before the string is built, since it sets the characterIndex published under "ch"
    // for bots.
    G_UpdateCharacter(client);
    G_VKRUserinfoOptions(&client->ps, userinfo);
    client->ps.stats[STAT_PLAYER_CLASS] = client->sess.playerType;

    char s[MAX_INFO_STRING];
    const clientSession_t& ss = client->sess;
    if (isBot)
    {
        char ch[16] = "";
        if (client->pers.characterIndex >= 0)
            Com_sprintf(ch, sizeof(ch), "\\ch\\%i", client->pers.characterIndex);
        Com_sprintf(
            s, sizeof(s),
            "n\\%s\\t\\%i\\skill\\%s\\c\\%i\\r\\%i\\m\\%s\\s\\%s%s\\dn\\%s\\dr\\%i\\w\\%i\\lw\\%"
            "i\\sw\\%i\\mu\\%i",
            client->pers.netname, (int)ss.sessionTeam, Info_ValueForKey(userinfo, "skill"),
            ss.playerType, ss.rank, medals, skills, ch, client->disguiseNetname,
            client->disguiseRank, ss.playerWeapon, ss.latchPlayerWeapon, ss.latchPlayerWeapon2,
            ss.muted ? 1 : 0);
    }
    else
    {
        Com_sprintf(s, sizeof(s),
                    "n\\%s\\t\\%i\\c\\%i\\r\\%i\\m\\%s\\s\\%s\\dn\\%s\\dr\\%i\\w\\%i\\lw\\%i\\sw\\%"
                    "i\\mu\\%i\\ref\\%i",
                    client->pers.netname, (int)ss.sessionTeam, ss.playerType, ss.rank, medals,
                    skills, client->disguiseNetname, client->disguiseRank, ss.playerWeapon,
                    ss.latchPlayerWeapon, ss.latchPlayerWeapon2, ss.muted ? 1 : 0, ss.referee);
    }
    int country = G_GeoIPCountry(Info_ValueForKey(userinfo, "ip"), isBot);
    // A negative country means none is known, and the key is then left out.
    if (country >= 0)
        Info_SetValueForKey(s, "u", va("%d", country));
    Info_SetValueForKey(s, "vkrp", va("%08x", G_VKRPresentationChallenge(clientNum)));

    char oldcs[MAX_INFO_STRING];
    // The old string is fetched before it is replaced, so that an unchanged one is not logged
    // again.
    trap_GetConfigstring(CS_PLAYERS + clientNum, oldcs, sizeof(oldcs));
    trap_SetConfigstring(CS_PLAYERS + clientNum, s);
    if (K_stricmp(oldcs, s))
    {
        G_LogPrintf("ClientUserinfoChanged: %i %s\n", clientNum, s);
        G_DPrintf("ClientUserinfoChanged: %i :: %s\n", clientNum, s);
    }
    VKR_LuaClientEvent("nd_ClientUserinfoChanged", clientNum);
}

// a bot whose user info says it does not come back after a level change
static kboolean BotMayNotReturn(const char* userinfo)
{
    const char* again = Info_ValueForKey(userinfo, "respawn");
    // A user info without the "respawn" key lets the bot return.
    return !K_stricmp(again, "NO") || !K_stricmp(again, "DISCONNECT") ? ktrue : kfalse;
}

// Returns the reason for a refusal, or nullptr when the client is accepted. The refusals all come
// before this function clears the client record, so a refused connection leaves the record's
// contents for the forced disconnect below out of account.
const char* ClientConnect(int clientNum, kboolean firstTime, kboolean isBot)
{
    gentity_t* ent = &g_entities[clientNum];
    char userinfo[CLIENT_USERINFO];

    Bot_Interface_RestoreClient(clientNum, isBot);
    trap_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
    // the peer address is what the host put under "ip"; the module never reads it elsewhere
    char address[64];
    K_strncpyz(address, Info_ValueForKey(userinfo, "ip"), sizeof(address));
    kboolean botClient = G_IsBotClient(ent, isBot);
    if (!botClient && !address[0])
        return NO_ADDRESS_REFUSAL;
    // the identifier prefix belongs to library bots
    if (!botClient && Bot_ReservedGuid(userinfo))
        return "Reserved client identifier.";

    if (G_FilterIPBanPacket(address))
        return "You are banned from this server.";

    if (g_gametype.integer != GT_KORV_LMS && g_enforcemaxlives.integer &&
        (g_maxlives.integer > 0 || g_axismaxlives.integer > 0 || g_alliedmaxlives.integer > 0))
    {
        // by identity where the host checks identities, else by address; bots are never held
        kboolean banned = kfalse;
        // ClientBegin records both the identity and the address of a player who used his lives;
        // which of the two is tested depends on the host setting.
        if (!botClient)
            banned = trap_Cvar_VariableIntegerValue("sv_punkbuster")
                         ? G_FilterMaxLivesPacket(Info_ValueForKey(userinfo, "cl_guid"))
                         : G_FilterMaxLivesIPPacket(address);
        if (banned)
            return "Max Lives Enforcement Temp Ban. You will be able to reconnect when the next "
                   "round starts. This ban is enforced to ensure you don't reconnect to get "
                   "additional lives.";
    }

    if (!botClient && !G_IsLoopback(address))
    {
        const char* value = Info_ValueForKey(userinfo, "password");
        // An empty password or the word "none" leaves the server open. Otherwise either the public
        // or the private password admits, and an empty private password matches nobody.
        if (g_password.string[0] && K_stricmp(g_password.string, "none") &&
            strcmp(g_password.string, value))
        {
            char privatePassword[MAX_CVAR_VALUE_STRING];
            trap_Cvar_VariableStringBuffer("sv_privatepassword", privatePassword,
                                           sizeof(privatePassword));
            if (!privatePassword[0] || strcmp(privatePassword, value))
                return "Invalid password";
        }
    }

    // decided before the modules are asked, so they hear of no connection that does not happen
    if (isBot && !firstTime && BotMayNotReturn(userinfo))
        return "BotConnectFailed (no respawn)";

    const char* luaRefusal = VKR_LuaClientConnect(clientNum, firstTime, isBot);
    if (luaRefusal)
        return luaRefusal;

    // a slot marked in use ahead of its connection (a bot being added) has nobody to disconnect
    if (ent->inuse && ent->client && ent->client->pers.connected != CON_DISCONNECTED)
    {
        G_LogPrintf("Forcing disconnect on active client: %i\n", clientNum);
        // The disconnect works on the old client's team, objectives and followers, so it has to
        // run before the record is cleared below.
        ClientDisconnect(clientNum);
    }

    gclient_t* client = &level.clients[clientNum];
    ent->client = client;
    memset(client, 0, sizeof(*client));
    client->pers.connected = CON_CONNECTING;
    client->pers.connectTime = level.time;
    // Zero is a valid character slot, so the cleared record needs -1 to say that none is chosen.
    client->pers.characterIndex = -1;
    G_VKRPresentationConnect(clientNum);

    if (firstTime)
    {
        client->pers.initialSpawn = ktrue;
        client->pers.localClient = G_IsLoopback(address);
        G_InitSessionData(client);
        client->ps.persistant[PERS_SCORE] = 0;
        client->pers.enterTime = level.time;
    }
    else
    {
        // A returning client takes up the session kept from the previous level instead of starting
        // a new one.
        G_ReadSessionData(client);
    }
    // Past the first map of a running campaign the enter time of a returning client is left as it
    // is. In all other cases it starts now.
    if (!(g_gametype.integer == GT_KORV_CAMPAIGN &&
          g_campaigns[level.currentCampaign & (MAX_CAMPAIGNS - 1)].current != 0 &&
          !level.newCampaign))
        client->pers.enterTime = level.time;

    if (isBot)
    {
        const char* scriptName = Info_ValueForKey(userinfo, "scriptName");
        if (scriptName[0])
        {
            K_strncpyz(client->pers.botScriptName, scriptName, sizeof(client->pers.botScriptName));
            // The entity points into the client record, not into the user info, which is a local
            // buffer of this function.
            ent->scriptName = client->pers.botScriptName;
        }
        ent->s.number = clientNum;
        ent->aiName = ent->scriptName;
        // The flag must be set before ClientUserinfoChanged runs below. That function recognises a
        // bot by it alone and would drop one without an address as a human.
        ent->r.svFlags |= SVF_BOT;
        ent->inuse = ktrue;
    }
    else if (g_gametype.integer == GT_SINGLE_PLAYER || g_gametype.integer == GT_COOP)
    {
        client->sess.sessionTeam = TEAM_ALLIES;
        client->sess.spectatorState = SPECTATOR_NOT;
        client->sess.spectatorClient = 0;
    }
    else if (firstTime)
    {
        // A human new to the server starts as a free spectator. One who returns keeps the team
        // from the session data.
        client->sess.sessionTeam = TEAM_SPECTATOR;
        client->sess.spectatorState = SPECTATOR_FREE;
        client->sess.spectatorClient = 0;
        trap_UnlinkEntity(ent);
    }

    G_LogPrintf("ClientConnect: %i\n", clientNum);
    G_UpdateCharacter(client);
    ClientUserinfoChanged(clientNum);

    if (g_gametype.integer == GT_SINGLE_PLAYER && !isBot)
    {
        // The entity is named before its script is parsed, and the spawn event follows only once
        // the script is there.
        ent->scriptName = (char*)"player";
        ent->aiName = (char*)"player";
        G_Script_ScriptParse(ent);
        G_Script_ScriptEvent(ent, "spawn", "");
    }
    // Clients carried over from the previous level are not announced again.
    if (firstTime && !G_IsSinglePlayerGame())
        trap_SendServerCommand(-1, va("cpm \"%s^7 connected\n\"", client->pers.netname));

    CalculateRanks();
    Bot_Event_ClientConnected(clientNum, isBot);
    return nullptr;
}

static void G_ApplyTeamLifeLimit(gclient_t* client)
{
    int limit =
        client->sess.sessionTeam == TEAM_AXIS ? g_axismaxlives.integer : g_alliedmaxlives.integer;
    // The team limit only lowers the count: with a limit of 5, 7 lives become 5 while 3 stay 3.
    if (limit > 0 && client->ps.persistant[PERS_RESPAWNS_LEFT] > limit)
        client->ps.persistant[PERS_RESPAWNS_LEFT] = limit;
}

// Puts a connected client into the game: the entity and player state are rebuilt, the player is
// spawned and his lives are counted. One who begins too late is then moved to limbo.
void ClientBegin(int clientNum)
{
    gentity_t* ent = &g_entities[clientNum];
    gclient_t* client = &level.clients[clientNum];

    if (ent->r.linked)
        trap_UnlinkEntity(ent);
    G_InitGentity(ent);
    ent->touch = nullptr;
    ent->pain = nullptr;
    ent->client = client;

    client->pers.connected = CON_CONNECTED;
    client->pers.teamState.state = TEAM_BEGIN;
    // The flags, the spawn count and the lives must survive the clearing of the player state, so
    // they are taken out first. The full copy serves G_KeepEventRing, which needs the old state
    // after the memset.
    int eFlags = client->ps.eFlags;
    int spawnCount = client->ps.persistant[PERS_SPAWN_COUNT];
    int respawnsLeft = client->ps.persistant[PERS_RESPAWNS_LEFT];
    const playerState_t before = client->ps;
    memset(&client->ps, 0, sizeof(client->ps));
    G_KeepEventRing(ent, &before);
    client->ps.eFlags = eFlags;
    client->ps.persistant[PERS_SPAWN_COUNT] = spawnCount;
    // wide: the unlimited count is the most negative int and must stay negative
    client->ps.persistant[PERS_RESPAWNS_LEFT] = VKR_HoldToInt((long long)respawnsLeft - 1);
    client->pers.complaintClient = -1;
    client->pers.complaintEndTime = -1;

    G_VKRPoseResetClient(ent);
    // The Lua side is told further down, once it is known whether the player stays spawned or goes
    // to limbo.
    ClientSpawnUntold(ent);
    G_ResetMarkers(ent);
    client->backupMarker.serverTime = 0;
    client->vkrDefuseActive = kfalse;

    team_t team = client->sess.sessionTeam;
    if (g_gametype.integer != GT_KORV_LMS && (team == TEAM_AXIS || team == TEAM_ALLIES))
    {
        // The scaled count is computed once per client record. A later begin keeps what is left
        // and only cuts it to the team limit, otherwise beginning again would refill the lives.
        if (client->maxlivescalced)
        {
            if (g_axismaxlives.integer > 0 || g_alliedmaxlives.integer > 0)
                G_ApplyTeamLifeLimit(client);
        }
        else
        {
            // Without a general limit the count is -1. If either team limit is set, the figure for
            // the player's own team then replaces this one.
            client->ps.persistant[PERS_RESPAWNS_LEFT] =
                g_maxlives.integer >= 1 ? G_ComputeMaxLives(client, g_maxlives.integer) : -1;
            if (g_axismaxlives.integer > 0 || g_alliedmaxlives.integer > 0)
            {
                int limit = team == TEAM_AXIS ? g_axismaxlives.integer : g_alliedmaxlives.integer;
                client->ps.persistant[PERS_RESPAWNS_LEFT] = G_ComputeMaxLives(client, limit);
            }
            client->maxlivescalced = ktrue;
        }
    }

    // a late comer waits in limbo, dead: he has not spawned
    kboolean spawned = ktrue;
    if (team != TEAM_SPECTATOR)
    {
        // The times are in milliseconds, so only those who begin within the first 0.6 seconds of
        // the level stay spawned.
        if (level.time - level.startTime <= 600)
        {
            trap_SendServerCommand(
                -1, va("print \"[lof]%s^7 [lon]entered the game\n\"", client->pers.netname));
        }
        else
        {
            G_SetPlayerHealth(ent, 0);
            ent->r.contents = CONTENTS_CORPSE;
            client->ps.pm_type = PM_DEAD;
            // The late comer has not used a life yet, so one is added before he waits in limbo.
            if (g_gametype.integer != GT_KORV_LMS && g_maxlives.integer >= 1)
                client->ps.persistant[PERS_RESPAWNS_LEFT] =
                    VKR_HoldToInt((long long)client->ps.persistant[PERS_RESPAWNS_LEFT] + 1);
            limbo(ent, kfalse);
            spawned = kfalse;
            // The team is read again from the session, because limbo has run since the local copy
            // was made.
            if (client->sess.sessionTeam != TEAM_SPECTATOR)
                trap_SendServerCommand(
                    -1, va("print \"[lof]%s^7 [lon]entered the game\n\"", client->pers.netname));
        }
    }
    if (spawned)
        VKR_LuaSpawn(clientNum, 0, 0);

    G_LogPrintf("ClientBegin: %i\n", clientNum);

    if (g_gametype.integer != GT_KORV_LMS && g_enforcemaxlives.integer == 1 &&
        !(ent->r.svFlags & SVF_BOT) &&
        (g_maxlives.integer > 0 || g_axismaxlives.integer > 0 || g_alliedmaxlives.integer > 0))
    {
        char userinfo[CLIENT_USERINFO];
        trap_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
        const char* guid = Info_ValueForKey(userinfo, "cl_guid");
        G_LogPrintf("EnforceMaxLives-GUID: %s\n", G_ShortGuid(guid));
        // These two records are what ClientConnect tests when the player comes back before the
        // next round. Bots are not recorded.
        AddMaxLivesGUID(guid);
        const char* address = Info_ValueForKey(userinfo, "ip");
        G_LogPrintf("EnforceMaxLives-IP: %s\n", address);
        AddMaxLivesBan(address);
    }

    CalculateRanks();
    ent->surfaceFlags = 0;
    G_smvUpdateClientCSList(ent);
    VKR_LuaClientEvent("nd_ClientBegin", clientNum);
    level.tinfoAxis[0] = 0;
    level.tinfoAllies[0] = 0;
}

// Undoes what the client left in the level, then marks the slot free. Scripts, followers and
// carried objectives are dealt with first, because they still need the team and client state that
// the end of the function resets.
void ClientDisconnect(int clientNum)
{
    gentity_t* ent = &g_entities[clientNum];
    G_VKRPresentationUserinfo(clientNum, "");
    // The presentation data is reset even for a slot without a client; the rest needs one.
    if (!ent->client)
        return;
    gclient_t* client = ent->client;

    VKR_LuaClientEvent("nd_ClientDisconnect", clientNum);
    G_VKRPresentationResetClient(ent);
    G_RemoveClientFromFireteams(clientNum, ktrue, kfalse);
    G_RemoveFromAllIgnoreLists(clientNum);
    G_LeaveTank(ent, kfalse);

    for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
    {
        gclient_t* other = &level.clients[i];
        if (other->pers.connected != CON_CONNECTED)
            continue;
        // A spectator who followed the leaver is set free, while a player in limbo is moved on to
        // someone else to watch.
        if (other->sess.sessionTeam == TEAM_SPECTATOR &&
            other->sess.spectatorState == SPECTATOR_FOLLOW &&
            other->sess.spectatorClient == clientNum)
            StopFollowing(&g_entities[i]);
        else if (G_IsInLimbo(other) && other->sess.spectatorClient == clientNum)
            Cmd_FollowCycle_f(&g_entities[i], 1);
        // A complaint prompt about the leaver has lost its subject, so it is withdrawn and the
        // client is told.
        if (other->pers.complaintClient == clientNum)
        {
            other->pers.complaintClient = -1;
            other->pers.complaintEndTime = 0;
            trap_SendServerCommand(i, "complaint -2");
        }
    }

    if (g_landminetimeout.integer)
        G_ExplodeMines(ent);
    G_FadeItems(ent, MOD_SATCHEL);
    G_ClearCommandMapEntries(clientNum);

    // Only one who was really playing has objectives to drop and stats to log. A follower's player
    // state mirrors the player he watches, so acting on it would release things that are not his.
    if (client->pers.connected == CON_CONNECTED && client->sess.sessionTeam != TEAM_SPECTATOR &&
        !(client->ps.pm_flags & PMF_FOLLOW) && client->sess.spectatorState != SPECTATOR_FOLLOW)
    {
        G_VKRReleaseObjectives(ent, 1, 1);
        G_DropCarriedFlags(ent);
        const char* stats = G_createStats(ent);
        if (stats)
            G_LogPrintf("WeaponStats: %s\n", stats);
    }
    G_ReleaseThrownItems(clientNum);

    G_LogPrintf("ClientDisconnect: %i\n", clientNum);
    trap_UnlinkEntity(ent);
    ent->s.modelindex = 0;
    ent->inuse = kfalse;
    ent->classname = (char*)"disconnected";
    // ClientConnect looks at this state, so the next client in the slot does not force a second
    // disconnect.
    client->pers.connected = CON_DISCONNECTED;
    client->ps.persistant[PERS_TEAM] = TEAM_FREE;
    // The team is saved before it is overwritten, because G_verifyMatchState needs the one the
    // player left.
    team_t oldTeam = client->sess.sessionTeam;
    client->sess.sessionTeam = TEAM_FREE;
    ent->active = kfalse;
    trap_SetConfigstring(CS_PLAYERS + clientNum, "");

    // The ranks are counted after the slot is marked disconnected, so the leaver is no longer seen
    // as connected.
    CalculateRanks();
    // SVF_BOT has not been cleared above, so it still tells whether the leaver was a bot.
    if ((ent->r.svFlags & SVF_BOT) && !Bot_Interface_IsVexabot(clientNum))
        BotAIShutdownClient(clientNum);
    Bot_Event_ClientDisConnected(clientNum);
    G_verifyMatchState(oldTeam);
    G_smvAllRemoveSingleClient(clientNum);
}
