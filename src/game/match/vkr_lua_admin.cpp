// The administration functions of the nd library: client lookup, drop, log
// lines, damage, slap, gib and sounds.
#include <cstring>

#include "g_combat.h"
#include "g_match.h"
#include "vkr_lua.h"

// Gives Lua modules functions that act on players for an administrator: finding a client,
// dropping, hurting, slapping or gibbing one, writing a log line and playing a sound. Arguments
// are checked before anything is changed, because a failed check raises a Lua error and does not
// return. CheckPresentClient lets through a client that is still connecting, while IsConnected
// wants the connection complete. Slap and gib share PunishableEntity and tell the module whether
// the player could be punished. The table at the end ties the functions to their Lua names.
static int CheckPresentClient(lua_State* L, int arg)
{
    int n = VKR_LuaCheckRange(L, arg, 0, level.maxclients - 1);
    if (!level.clients || level.clients[n].pers.connected == CON_DISCONNECTED)
        luaL_argerror(L, arg, "client is disconnected");
    return n;
}

static kboolean IsConnected(int n)
{
    return level.clients[n].pers.connected == CON_CONNECTED ? ktrue : kfalse;
}

// Expects digits only. The number stops growing once it reaches 64, so a long run of digits cannot
// overflow it: at most 63 * 10 + 9 = 639 comes out. Leading zeros do not count, "007" is slot 7.
static int SlotFromDigits(const char* text)
{
    int value = 0;
    for (const char* p = text; *p; p++)
        if (value < 64)
            value = value * 10 + (*p - '0');
    return value < level.maxclients && IsConnected(value) ? value : -1;
}

// Empty text is no number, so it goes on to the name search, which answers -1 for it.
static kboolean AllDigits(const char* text)
{
    if (!text[0])
        return kfalse;
    for (const char* p = text; *p; p++)
        if (*p < '0' || *p > '9')
            return kfalse;
    return ktrue;
}

static int Lua_ClientNumberFromString(lua_State* L)
{
    const char* text = VKR_LuaCheckText(L, 1, MAX_STRING_CHARS);
    // Digits are read as a slot, so a player whose name is only digits is not found by that name.
    if (AllDigits(text))
    {
        lua_pushinteger(L, SlotFromDigits(text));
        return 1;
    }
    char wanted[MAX_STRING_CHARS];
    K_strncpyz(wanted, text, sizeof(wanted));
    K_CleanStr(wanted);
    int found = -1;
    if (wanted[0])
        for (int i = 0; i < level.maxclients; i++)
        {
            if (!IsConnected(i))
                continue;
            char name[36];
            K_strncpyz(name, level.clients[i].pers.netname, sizeof(name));
            K_CleanStr(name);
            // Whole names are compared, both cleaned and without regard to case; a part of a name
            // does not match.
            if (K_stricmp(name, wanted))
                continue;
            // A second match makes the name ambiguous: the answer is -1, so a module does not act
            // on the wrong one of two players.
            if (found >= 0)
            {
                found = -1;
                break;
            }
            found = i;
        }
    lua_pushinteger(L, found);
    return 1;
}

static int Lua_DropClient(lua_State* L)
{
    int n = CheckPresentClient(L, 1);
    const char* reason = VKR_LuaCheckText(L, 2, MAX_STRING_CHARS);
    int seconds = lua_isnoneornil(L, 3) ? 0 : VKR_LuaCheckRange(L, 3, 0, 0x7fffffff);
    trap_DropClient(n, reason, seconds);
    return 0;
}

// one log entry: a trailing line end is the caller's, any other control byte or ';'
// could forge further lines
static int Lua_LogPrint(lua_State* L)
{
    const char* text = VKR_LuaCheckText(L, 1, MAX_STRING_CHARS);
    size_t len = strlen(text);
    for (size_t i = 0; i < len; i++)
    {
        unsigned char c = (unsigned char)text[i];
        if ((c == '\n' && i == len - 1))
            continue;
        if (c < 32 || c == 127 || c == ';')
            luaL_argerror(L, 1, "log text must be one line without ';'");
    }
    // Charged after the check, so refused text does not use up the callback's log lines.
    VKR_LuaChargeLine(L, ktrue);
    // The text is an argument and not the format, so a '%' in it is written as it stands.
    G_LogPrintf("%s", text);
    return 0;
}

static int Lua_UserinfoChanged(lua_State* L)
{
    ClientUserinfoChanged(CheckPresentClient(L, 1));
    return 0;
}

// -1 and the numbers from ENTITYNUM_WORLD up mean no source entity and give null; a lower number
// must name an entity in use.
static gentity_t* CheckDamageSource(lua_State* L, int arg)
{
    int n = VKR_LuaCheckRange(L, arg, -1, MAX_GENTITIES);
    if (n == -1 || n >= ENTITYNUM_WORLD)
        return nullptr;
    if (n >= level.num_entities || !g_entities[n].inuse)
        luaL_argerror(L, arg, "damage source entity is not in use");
    return &g_entities[n];
}

static int Lua_Damage(lua_State* L)
{
    int target = CheckPresentClient(L, 1);
    gentity_t* inflictor = CheckDamageSource(L, 2);
    gentity_t* attacker = CheckDamageSource(L, 3);
    int damage = VKR_LuaCheckRange(L, 4, 0, 10000);
    int dflags = VKR_LuaCheckRange(L, 5, 0, 127);
    int mod = VKR_LuaCheckRange(L, 6, 0, 64);
    gentity_t* ent = &g_entities[target];
    // A client still connecting has passed CheckPresentClient and is turned away here.
    if (!ent->inuse || !ent->client || ent->client->pers.connected != CON_CONNECTED)
        return luaL_argerror(L, 1, "connected player entity required");
    // Within 0 to 127 the mask leaves out one bit, 4: flags 8 pass, flags 12 (8 + 4) are refused.
    if (dflags & ~0x7b)
        luaL_argerror(L, 5, "unsupported damage flags");
    if (IsHeadShotWeapon(mod))
        luaL_argerror(L, 6, "bullet damage requires native hit geometry");
    // the damage callback skips the module that is calling
    vkrLuaVM* vm = VKR_LuaVM(L);
    // Raised only once the checks are done: a Lua error between the two lines would skip the
    // decrement and leave the module marked busy.
    vm->busy++;
    G_Damage(ent, inflictor, attacker, nullptr, nullptr, damage, dflags, mod);
    vm->busy--;
    return 0;
}

static gentity_t* PunishableEntity(int n)
{
    gentity_t* ent = &g_entities[n];
    if (!ent->inuse || !ent->client || ent->health <= 0 || ent->client->ps.pm_type == PM_DEAD ||
        ent->client->sess.sessionTeam == TEAM_SPECTATOR || g_gamestate.integer == GS_INTERMISSION)
        return nullptr;
    return ent;
}

static int Lua_AdminSlap(lua_State* L)
{
    int n = CheckPresentClient(L, 1);
    int amount = VKR_LuaCheckRange(L, 2, 1, 9999);
    gentity_t* ent = PunishableEntity(n);
    if (ent)
    {
        // A slap leaves at least 1 health: at 100 health an amount of 150 costs 99. At 1 health it
        // costs nothing, though damage_blood still goes up by 1.
        int loss = amount < ent->health - 1 ? amount : ent->health - 1;
        G_SetPlayerHealth(ent, ent->health - loss);
        ent->client->damage_fromWorld = ktrue;
        ent->client->damage_blood += loss > 1 ? loss : 1;
        // Set, not added, so repeated slaps do not build up speed.
        ent->client->ps.velocity[2] = 200;
    }
    lua_pushboolean(L, ent != nullptr);
    return 1;
}

static int Lua_AdminGib(lua_State* L)
{
    gentity_t* ent = PunishableEntity(CheckPresentClient(L, 1));
    if (ent)
    {
        // player_die is called directly and not through G_Damage, so the health is lowered here
        // first.
        G_SetPlayerHealth(ent, -999);
        gentity_t* world = &g_entities[ENTITYNUM_WORLD];
        player_die(ent, world, world, 10000, MOD_UNKNOWN);
    }
    lua_pushboolean(L, ent != nullptr);
    return 1;
}

static kboolean SoundPathOk(const char* path)
{
    return !strncmp(path, "sound/", 6) && !strstr(path, "..") && !strpbrk(path, "\\:;\"") ? ktrue
                                                                                          : kfalse;
}

static void SoundFor(int n, int index)
{
    gentity_t* ent = &g_entities[n];
    // The loop for all clients passes every slot, so the empty ones are skipped here.
    if (!ent->client || ent->client->pers.connected != CON_CONNECTED)
        return;
    gentity_t* te = G_TempEntity(ent->r.currentOrigin, EV_GENERAL_SOUND);
    te->s.eventParm = index;
    te->s.clientNum = n;
    te->r.singleClient = n;
    te->r.svFlags |= SVF_SINGLECLIENT | SVF_BROADCAST;
}

// whether that many event entities can be made
static kboolean EntitiesFor(int count)
{
    int free = 0;
    // Client slots are left out, and the count ends as soon as enough free entities are found.
    for (int i = MAX_CLIENTS; i < ENTITYNUM_MAX_NORMAL && free < count; i++)
        if (!g_entities[i].inuse)
            free++;
    return free >= count ? ktrue : kfalse;
}

static int Lua_AdminSound(lua_State* L)
{
    lua_Integer n = luaL_checkinteger(L, 1);
    // Compared as a lua_Integer, before the cast to int could cut a large number down to a valid
    // slot.
    if (n < -1 || n >= level.maxclients)
        luaL_argerror(L, 1, "integer outside allowed range");
    const char* path = VKR_LuaCheckText(L, 2, 64);
    if (!SoundPathOk(path))
        luaL_argerror(L, 2, "relative sound/ path required");
    // a full table or entity array would end the level: the module's call fails instead
    if (!G_ConfigstringRoom(path, CS_SOUNDS, MAX_SOUNDS))
        luaL_error(L, "G_AdminSound: the server's %d sounds are all registered", MAX_SOUNDS - 1);
    // A sound for everyone asks for one entity per slot, connected or not: 20 slots need 20 free
    // entities even with three players on.
    if (!EntitiesFor(n >= 0 ? 1 : level.maxclients))
        luaL_error(L, "G_AdminSound: no free entities for the sound events");
    int index = G_SoundIndex(path);
    if (n >= 0)
        SoundFor((int)n, index);
    else
        for (int i = 0; i < level.maxclients; i++)
            SoundFor(i, index);
    return 0;
}

static const luaL_Reg adminFunctions[] = {
    {"ClientNumberFromString", Lua_ClientNumberFromString},
    {"trap_DropClient", Lua_DropClient},
    {"G_LogPrint", Lua_LogPrint},
    {"ClientUserinfoChanged", Lua_UserinfoChanged},
    {"G_Damage", Lua_Damage},
    {"G_AdminSlap", Lua_AdminSlap},
    {"G_AdminGib", Lua_AdminGib},
    {"G_AdminSound", Lua_AdminSound},
    {nullptr, nullptr},
};

// The library's table must be on top of the stack.
void VKR_LuaRegisterAdmin(lua_State* L)
{
    luaL_setfuncs(L, adminFunctions, 0);
}
