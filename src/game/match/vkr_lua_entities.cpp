// The nd library of Lua modules: printing, cvars, arguments, user info, commands,
// entity and player fields, configuration strings and team changes.
#include <cmath>
#include <cstring>

#include "g_clients.h"
#include "g_cmds.h"
#include "g_combat.h"
#include "g_match.h"
#include "vkr_lua.h"

// Lets Lua modules read and change the server's state: cvars, command arguments, info strings,
// configstrings, and the fields of entities and players. The calls check their arguments with
// small helpers, which raise a Lua error and do not return, and then hand the values to the engine
// or the game. gentity_get finds most player fields in tables of readers, while gentity_set has a
// branch with its own rules for each group of fields it can write. Console commands and cvar
// writes also pass the host's filters and allowances.
static const char* const kRangeError = "integer outside allowed range";

// ---- argument checks shared by the nd functions ----

const char* VKR_LuaCheckText(lua_State* L, int arg, size_t limit)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, arg, &len);
    // The limit counts the ending zero, so a limit of 16 allows 15 bytes. A zero inside the text
    // would make C code see a shorter string than Lua does, so the two lengths must agree.
    if (len >= limit || strlen(s) != len)
        luaL_argerror(L, arg, "text too long or contains NUL");
    return s;
}

// The value is compared as a lua_Integer and only then cast, so low and high must themselves fit
// an int for the result to be exact.
int VKR_LuaCheckRange(lua_State* L, int arg, lua_Integer low, lua_Integer high)
{
    lua_Integer v = luaL_checkinteger(L, arg);
    if (v < low || v > high)
        luaL_argerror(L, arg, kRangeError);
    return (int)v;
}

// The number must lie below level.num_entities as well as in the array, and the entity must be in
// use; a free slot raises an error instead of giving old data.
static gentity_t* CheckEntityInUse(lua_State* L, int arg)
{
    int n = VKR_LuaCheckRange(L, arg, 0, MAX_GENTITIES - 1);
    if (n >= level.num_entities || !g_entities[n].inuse)
        luaL_argerror(L, arg, "entity is not in use");
    return &g_entities[n];
}

// The slot comes from the entity's place in g_entities, so ent must point into that array. A
// client pointer alone is not enough: the slot must be one of the server's and its connection
// complete.
static kboolean IsConnectedPlayer(const gentity_t* ent)
{
    int n = (int)(ent - g_entities);
    return ent->client && n < level.maxclients && ent->client->pers.connected == CON_CONNECTED
               ? ktrue
               : kfalse;
}

static void CheckConnectedPlayer(lua_State* L, int arg, const gentity_t* ent)
{
    if (!IsConnectedPlayer(ent))
        luaL_argerror(L, arg, "connected player required");
}

// Reads ent->client without a test, so callers first make sure the entity is a connected player.
static kboolean IsAlive(const gentity_t* ent)
{
    return ent->health > 0 && ent->client->ps.pm_type != PM_DEAD ? ktrue : kfalse;
}

// no byte below 32, no 127 and no ';', so a module cannot start a second command
static kboolean HasCommandBreak(const char* s)
{
    // Read as unsigned bytes: with a signed char, bytes from 128 up would be negative and be
    // refused as control bytes.
    for (const unsigned char* p = (const unsigned char*)s; *p; p++)
        if (*p < 32 || *p == 127 || *p == ';')
            return ktrue;
    return kfalse;
}

// ---- core set ----

static int Lua_CvarGet(lua_State* L)
{
    const char* name = VKR_LuaCheckText(L, 1, MAX_STRING_CHARS);
    // A value longer than 255 bytes reaches the module cut to this buffer.
    char value[256];
    trap_Cvar_VariableStringBuffer(name, value, sizeof(value));
    lua_pushstring(L, value);
    return 1;
}

static int Lua_CvarSet(lua_State* L)
{
    const char* name = VKR_LuaCheckText(L, 1, MAX_STRING_CHARS);
    const char* value = VKR_LuaCheckText(L, 2, MAX_STRING_CHARS);
    if (!VKR_LuaCvarSettable(name))
        return luaL_error(L, "trap_Cvar_Set: %s is protected", name);
    // The charge comes before the set, because it counts cvars the server does not know yet; after
    // the set the name would be known.
    VKR_LuaChargeCvar(L, name, value);
    trap_Cvar_Set(name, value);
    return 0;
}

static int Lua_Argc(lua_State* L)
{
    lua_pushinteger(L, trap_Argc());
    return 1;
}

static int Lua_Argv(lua_State* L)
{
    int n = VKR_LuaCheckRange(L, 1, 0, 0x7fffffff);
    char arg[MAX_STRING_CHARS];
    trap_Argv(n, arg, sizeof(arg));
    lua_pushstring(L, arg);
    return 1;
}

// lowest is 0 where one client is meant and -1 where -1 may stand for all of them. The slot need
// not be connected.
static int CheckClientSlot(lua_State* L, int arg, int lowest)
{
    lua_Integer n = luaL_checkinteger(L, arg);
    if (n < lowest || n >= level.maxclients)
        luaL_argerror(L, arg, "invalid client slot");
    return (int)n;
}

static int Lua_GetUserinfo(lua_State* L)
{
    int n = CheckClientSlot(L, 1, 0);
    char info[MAX_INFO_STRING];
    trap_GetUserinfo(n, info, sizeof(info));
    lua_pushstring(L, info);
    return 1;
}

static int Lua_InfoValueForKey(lua_State* L)
{
    const char* info = VKR_LuaCheckText(L, 1, MAX_STRING_CHARS);
    const char* key = VKR_LuaCheckText(L, 2, MAX_STRING_CHARS);
    // lua_pushstring makes its own copy, so the module's string does not depend on the buffer
    // Info_ValueForKey returns.
    lua_pushstring(L, Info_ValueForKey(info, key));
    return 1;
}

static int Lua_SendServerCommand(lua_State* L)
{
    int n = CheckClientSlot(L, 1, -1);
    size_t len = 0;
    const char* text = luaL_checklstring(L, 2, &len);
    if (len >= MAX_STRING_CHARS)
        luaL_argerror(L, 2, "command too long");
    trap_SendServerCommand(n, text);
    return 0;
}

static int Lua_SendConsoleCommand(lua_State* L)
{
    // The first argument must be an integer, but its value is not used: the command is appended
    // whatever it says.
    luaL_checkinteger(L, 1);
    size_t len = 0;
    const char* text = luaL_checklstring(L, 2, &len);
    if (len >= MAX_STRING_CHARS || strlen(text) != len)
        luaL_argerror(L, 2, "invalid console command length");
    // the line end a module writes after its command
    char command[MAX_STRING_CHARS];
    // len + 1 takes the ending zero along; it fits because len is below MAX_STRING_CHARS.
    memcpy(command, text, len + 1);
    // One line end is removed, "\n" first and then "\r", so "status\r\n" becomes "status". This
    // has to come before HasCommandBreak, which would refuse it; a second line end, as in
    // "status\n\n", stays and is refused.
    if (len > 0 && command[len - 1] == '\n')
        command[--len] = '\0';
    if (len > 0 && command[len - 1] == '\r')
        command[--len] = '\0';
    if (HasCommandBreak(command))
        luaL_argerror(L, 2, "console command must be one line without ';'");
    if (!VKR_LuaConsoleCommandAllowed(command))
        luaL_argerror(L, 2, "console command may not run files or change protected cvars");
    // Both kinds of line are charged, and levelChange tells the charge which of them it is. This
    // follows the other checks, so a refused command does not use up the level's allowance.
    kboolean levelChange = VKR_LuaIsLevelLine(command);
    if (levelChange || VKR_LuaIsRestartLine(command))
        VKR_LuaChargeRestart(L, levelChange);
    // One byte more than the command's buffer, for the line end put back here: the longest
    // command, MAX_STRING_CHARS - 1 bytes, still fits with "\n" and the ending zero.
    char line[MAX_STRING_CHARS + 1];
    Com_sprintf(line, sizeof(line), "%s\n", command);
    // EXEC_APPEND queues the line, so the command has not run yet when the module's call returns.
    trap_SendConsoleCommand(EXEC_APPEND, line);
    return 0;
}

static int Lua_RegisterModname(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    vkrLuaVM* vm = VKR_LuaVM(L);
    // A name longer than the record's field is cut to 127 bytes.
    K_strncpyz(vm->name, name, sizeof(vm->name));
    return 0;
}

static int Lua_FindSelf(lua_State* L)
{
    lua_pushinteger(L, VKR_LuaVM(L)->slot);
    return 1;
}

static int Lua_Milliseconds(lua_State* L)
{
    lua_pushinteger(L, trap_Milliseconds());
    return 1;
}

// ---- entity fields ----

static void PushVector(lua_State* L, const vec3_t v)
{
    // Leaves one new table on the stack, with v[0] to v[2] under the Lua keys 1 to 3. It is a
    // copy: a module that changes it does not move the entity.
    lua_createtable(L, 3, 0);
    for (int i = 0; i < 3; i++)
    {
        lua_pushnumber(L, v[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

static void CheckVector(lua_State* L, int arg, vec3_t out)
{
    static const char* const error = "finite vector components within +/-1000000 required";
    if (!lua_istable(L, arg))
        luaL_argerror(L, arg, error);
    for (int i = 0; i < 3; i++)
    {
        // A raw read runs no metamethod, so no code of the module runs in the middle of the check.
        lua_rawgeti(L, arg, i + 1);
        int isNumber = 0;
        lua_Number v = lua_tonumberx(L, -1, &isNumber);
        lua_pop(L, 1);
        // NaN needs its own test because its comparisons with the limits are both false; the
        // infinities fall to the limits. A string that Lua can convert, such as "12.5", counts as
        // a number.
        if (!isNumber || std::isnan(v) || v < -1000000 || v > 1000000)
            luaL_argerror(L, arg, error);
        out[i] = (float)v;
    }
}

// A readable whole-number field: the name a module gives and the function that fetches it from the
// client.
typedef struct
{
    const char* name;
    int (*read)(const gclient_t* cl);
} luaClientInt_t;

// The expression must call the client cl, the name of the lambda's parameter. The lambda captures
// nothing, which lets it turn into the plain function pointer of the row.
#define CLIENT_INT(field, expr)                                                                    \
    {                                                                                              \
        field, [](const gclient_t* cl) -> int { return (int)(expr); }                              \
    }

// Only gentity_get reads these rows; a field listed here is not writable unless Lua_GentitySet has
// a branch for it.
static const luaClientInt_t clientInts[] = {
    CLIENT_INT("sess.sessionTeam", cl->sess.sessionTeam),
    CLIENT_INT("sess.playerType", cl->sess.playerType),
    CLIENT_INT("sess.muted", cl->sess.muted),
    CLIENT_INT("sess.referee", cl->sess.referee),
    CLIENT_INT("sess.spec_invite", cl->sess.spec_invite),
    CLIENT_INT("sess.kills", cl->sess.kills),
    CLIENT_INT("sess.team_kills", cl->sess.team_kills),
    CLIENT_INT("sess.damage_given", cl->sess.damage_given),
    CLIENT_INT("sess.damage_received", cl->sess.damage_received),
    CLIENT_INT("sess.deaths", cl->sess.deaths),
    CLIENT_INT("sess.team_damage", cl->sess.team_damage),
    CLIENT_INT("sess.suicides", cl->sess.suicides),
    CLIENT_INT("ps.ping", cl->ps.ping),
    CLIENT_INT("ps.weapon", cl->ps.weapon),
};

typedef struct
{
    const char* name;
    // Points into the client itself, so the result is copied out at once and not kept.
    const float* (*read)(const gclient_t* cl);
} luaClientVector_t;

static const luaClientVector_t clientVectors[] = {
    {"ps.origin", [](const gclient_t* cl) -> const float* { return cl->ps.origin; }},
    {"ps.velocity", [](const gclient_t* cl) -> const float* { return cl->ps.velocity; }},
    {"ps.viewangles", [](const gclient_t* cl) -> const float* { return cl->ps.viewangles; }},
};

typedef struct
{
    const char* name;
    // The elements a module may index, 0 to size - 1. It must not exceed the real length of the
    // array, since it is the only bound on the read.
    int size;
    const int* (*read)(const gclient_t* cl);
} luaClientArray_t;

static const luaClientArray_t clientArrays[] = {
    {"ps.ammo", 64, [](const gclient_t* cl) -> const int* { return cl->ps.ammo; }},
    {"ps.ammoclip", 64, [](const gclient_t* cl) -> const int* { return cl->ps.ammoclip; }},
    {"ps.stats", 16, [](const gclient_t* cl) -> const int* { return cl->ps.stats; }},
    {"ps.powerups", 16, [](const gclient_t* cl) -> const int* { return cl->ps.powerups; }},
    {"ps.persistant", 16, [](const gclient_t* cl) -> const int* { return cl->ps.persistant; }},
};

// Goes by slot and not by an entity in use, so a module can walk every slot up to MAX_CLIENTS
// without an error. An empty slot, or one past level.maxclients, has no name and gives nil.
static int PersField(lua_State* L, const char* field)
{
    int n = VKR_LuaCheckRange(L, 1, 0, MAX_CLIENTS - 1);
    const gclient_t* cl = n < level.maxclients ? g_entities[n].client : nullptr;
    if (!strcmp(field, "pers.connected"))
        lua_pushinteger(L, cl ? (int)cl->pers.connected : 0);
    else if (cl && cl->pers.connected != CON_DISCONNECTED)
        lua_pushstring(L, cl->pers.netname);
    else
        lua_pushnil(L);
    return 1;
}

static const gclient_t* CheckClientEntity(lua_State* L, const gentity_t* ent)
{
    if (!ent->client)
        luaL_argerror(L, 1, "player field requires client entity");
    return ent->client;
}

// Looks the name up in the three tables in turn. The client is checked only after a name has
// matched, so an unknown field is reported as unsupported even on an entity without a client.
static int ClientField(lua_State* L, const gentity_t* ent, const char* field)
{
    for (const luaClientInt_t& f : clientInts)
        if (!strcmp(field, f.name))
        {
            lua_pushinteger(L, f.read(CheckClientEntity(L, ent)));
            return 1;
        }
    for (const luaClientVector_t& f : clientVectors)
        if (!strcmp(field, f.name))
        {
            PushVector(L, f.read(CheckClientEntity(L, ent)));
            return 1;
        }
    for (const luaClientArray_t& f : clientArrays)
        if (!strcmp(field, f.name))
        {
            const gclient_t* cl = CheckClientEntity(L, ent);
            // The index is the third Lua argument, counted from 0: for "ps.ammo" 63 is the last
            // one allowed and 64 raises an error.
            int index = VKR_LuaCheckRange(L, 3, 0, f.size - 1);
            lua_pushinteger(L, f.read(cl)[index]);
            return 1;
        }
    return luaL_error(L, "unsupported gentity field: %s", field);
}

static int Lua_GentityGet(lua_State* L)
{
    const char* field = VKR_LuaCheckText(L, 2, 128);
    // These two are answered before CheckEntityInUse, which would raise an error for the empty
    // slots they are meant to report.
    if (!strcmp(field, "pers.connected") || !strcmp(field, "pers.netname"))
        return PersField(L, field);
    const gentity_t* ent = CheckEntityInUse(L, 1);
    if (!strcmp(field, "health") || !strcmp(field, "s.number"))
        lua_pushinteger(L, !strcmp(field, "health") ? ent->health : ent->s.number);
    else if (!strcmp(field, "classname"))
        lua_pushstring(L, ent->classname ? ent->classname : "");
    else if (!strcmp(field, "targetname"))
        lua_pushstring(L, ent->targetname ? ent->targetname : "");
    else if (!strcmp(field, "r.currentOrigin"))
        PushVector(L, ent->r.currentOrigin);
    else if (!strcmp(field, "s.origin"))
        PushVector(L, ent->s.origin);
    else
        return ClientField(L, ent, field);
    return 1;
}

// the value position of a scalar setter: (value) or (0, value)
static int ScalarArg(lua_State* L)
{
    // The count includes the entity and the field: (5, "health", 50) makes 3 and the value is
    // argument 3, (5, "health", 0, 50) makes 4 and it is argument 4.
    int top = lua_gettop(L);
    if (top == 3)
        return 3;
    if (top == 4)
    {
        VKR_LuaCheckRange(L, 3, 0, 0);
        return 4;
    }
    return luaL_argerror(L, 3, "scalar setter accepts value or zero index and value");
}

static void SetAmmo(lua_State* L, gentity_t* ent, kboolean clip)
{
    if (lua_gettop(L) != 4)
        luaL_argerror(L, 3, "array setter requires index and value");
    CheckConnectedPlayer(L, 1, ent);
    // The range matches the 64 elements that clientArrays gives for both ammo fields; a change to
    // one needs the other.
    int index = VKR_LuaCheckRange(L, 3, 0, 63);
    int value = VKR_LuaCheckRange(L, 4, 0, 999);
    (clip ? ent->client->ps.ammoclip : ent->client->ps.ammo)[index] = value;
}

// The lowest value is 1, so this setter cannot kill, and the IsAlive check keeps it from reviving
// the dead. An entity without a client skips the player checks.
static void SetHealth(lua_State* L, gentity_t* ent)
{
    int arg = ScalarArg(L);
    int value = VKR_LuaCheckRange(L, arg, 1, 9999);
    if (ent->client)
    {
        CheckConnectedPlayer(L, 1, ent);
        if (!IsAlive(ent))
            luaL_error(L, "cannot resurrect dead player with health setter");
    }
    G_SetPlayerHealth(ent, value);
}

// The branches finish their checks before they write, so a call that raises an error leaves the
// field as it was. Fields without a branch, such as "ps.velocity", can be read but not set.
static int Lua_GentitySet(lua_State* L)
{
    gentity_t* ent = CheckEntityInUse(L, 1);
    const char* field = VKR_LuaCheckText(L, 2, 128);
    if (!strcmp(field, "ps.ammo") || !strcmp(field, "ps.ammoclip"))
        SetAmmo(L, ent, !strcmp(field, "ps.ammoclip") ? ktrue : kfalse);
    else if (!strcmp(field, "health"))
        SetHealth(L, ent);
    else if (!strcmp(field, "sess.muted"))
    {
        int value = VKR_LuaCheckRange(L, ScalarArg(L), 0, 1);
        CheckConnectedPlayer(L, 1, ent);
        ent->client->sess.muted = value ? ktrue : kfalse;
        // Called after the new value is stored, so it works from the changed session.
        ClientUserinfoChanged((int)(ent - g_entities));
    }
    else if (!strcmp(field, "ps.origin") || !strcmp(field, "r.currentOrigin"))
    {
        int arg = ScalarArg(L);
        vec3_t origin;
        CheckVector(L, arg, origin);
        CheckConnectedPlayer(L, 1, ent);
        if (!IsAlive(ent))
            luaL_error(L, "cannot teleport dead player");
        vec3_t angles;
        // The present view angles are handed back as a copy, so the teleport is asked for a new
        // place with the same view.
        VectorCopy(ent->client->ps.viewangles, angles);
        TeleportPlayer(ent, origin, angles);
    }
    else if (!strcmp(field, "ps.viewangles"))
    {
        int arg = ScalarArg(L);
        vec3_t angles;
        CheckVector(L, arg, angles);
        CheckConnectedPlayer(L, 1, ent);
        // Unlike a teleport, turning the view is also allowed for a dead player.
        SetClientViewAngle(ent, angles);
    }
    else
        return luaL_error(L, "readonly or unsupported gentity field: %s", field);
    return 0;
}

// ---- configuration strings, user info and teams ----

static int Lua_GetConfigstring(lua_State* L)
{
    int n = VKR_LuaCheckRange(L, 1, 0, MAX_CONFIGSTRINGS - 1);
    // A longer configstring reaches the module cut to this buffer.
    char text[MAX_STRING_CHARS];
    trap_GetConfigstring(n, text, sizeof(text));
    lua_pushstring(L, text);
    return 1;
}

static int Lua_SetConfigstring(lua_State* L)
{
    int n = VKR_LuaCheckRange(L, 1, 0, MAX_CONFIGSTRINGS - 1);
    trap_SetConfigstring(n, VKR_LuaCheckText(L, 2, MAX_STRING_CHARS));
    return 0;
}

static int Lua_SetUserinfo(lua_State* L)
{
    gentity_t* ent = CheckEntityInUse(L, 1);
    const char* info = VKR_LuaCheckText(L, 2, MAX_STRING_CHARS);
    CheckConnectedPlayer(L, 1, ent);
    if (!Info_Validate(info))
        luaL_argerror(L, 2, "invalid info string");
    int n = (int)(ent - g_entities);
    // Stored first: ClientUserinfoChanged then brings the game in line with the new text.
    trap_SetUserinfo(n, info);
    ClientUserinfoChanged(n);
    return 0;
}

// A backslash separates keys and values in an info string, so one inside a part would add or shift
// pairs.
static kboolean InfoPartOk(const char* s)
{
    return strchr(s, '\\') || strchr(s, ';') || strchr(s, '"') ? kfalse : ktrue;
}

static int Lua_InfoSetValueForKey(lua_State* L)
{
    const char* info = VKR_LuaCheckText(L, 1, MAX_STRING_CHARS);
    const char* key = VKR_LuaCheckText(L, 2, MAX_STRING_CHARS);
    const char* value = VKR_LuaCheckText(L, 3, MAX_STRING_CHARS);
    if (!Info_Validate(info))
        luaL_argerror(L, 1, "invalid info string");
    if (!key[0] || !InfoPartOk(key))
        luaL_argerror(L, 2, "invalid info key");
    if (!InfoPartOk(value))
        luaL_argerror(L, 3, "invalid info value");
    char buffer[MAX_INFO_STRING];
    K_strncpyz(buffer, info, sizeof(buffer));
    // The old pair goes first, which frees its room and keeps the key from appearing twice. The
    // new pair goes to the end: setting a to 3 in "\a\1\b\2" gives "\b\2\a\3". An empty value
    // stops after the removal, so it deletes the key.
    Info_RemoveKey(buffer, key);
    if (value[0])
    {
        // The 2 stands for the two backslashes. With 10 bytes left in the buffer, key "team" and
        // value "red" make 10 + 4 + 3 + 2 = 19; the sum must stay below MAX_INFO_STRING to leave
        // room for the ending zero.
        if (strlen(buffer) + strlen(key) + strlen(value) + 2 >= MAX_INFO_STRING)
            return luaL_error(L, "info string capacity exceeded");
        size_t used = strlen(buffer);
        Com_sprintf(buffer + used, (int)(sizeof(buffer) - used), "\\%s\\%s", key, value);
    }
    lua_pushstring(L, buffer);
    return 1;
}

static int Lua_SetTeam(lua_State* L)
{
    gentity_t* ent = CheckEntityInUse(L, 1);
    const char* team = VKR_LuaCheckText(L, 2, 16);
    CheckConnectedPlayer(L, 1, ent);
    // The whole word must match, in upper or lower case: "RED" is taken, "all" is not.
    static const char* const words[] = {"axis", "allies", "spectator", "red", "blue", "s"};
    for (const char* word : words)
        if (!K_stricmp(team, word))
        {
            // SetTeam gets the list's own spelling, not the module's, and its answer goes back to
            // the module, so a refused change gives false and not an error.
            kboolean done = SetTeam(ent, word, kfalse, (weapon_t)-1, (weapon_t)-1, -1, kfalse);
            lua_pushboolean(L, done);
            return 1;
        }
    return luaL_argerror(L, 2, "team must be axis, allies or spectator (red/blue/s aliases)");
}

// The names on the left are what modules call. The null pair ends the list for luaL_setfuncs.
static const luaL_Reg coreFunctions[] = {
    {"trap_Cvar_Get", Lua_CvarGet},
    {"trap_Cvar_Set", Lua_CvarSet},
    {"trap_Argc", Lua_Argc},
    {"trap_Argv", Lua_Argv},
    {"trap_GetUserinfo", Lua_GetUserinfo},
    {"Info_ValueForKey", Lua_InfoValueForKey},
    {"trap_SendServerCommand", Lua_SendServerCommand},
    {"trap_SendConsoleCommand", Lua_SendConsoleCommand},
    {"RegisterModname", Lua_RegisterModname},
    {"FindSelf", Lua_FindSelf},
    {"trap_Milliseconds", Lua_Milliseconds},
    {nullptr, nullptr},
};

static const luaL_Reg entityFunctions[] = {
    {"gentity_get", Lua_GentityGet},
    {"gentity_set", Lua_GentitySet},
    {"trap_GetConfigstring", Lua_GetConfigstring},
    {"trap_SetConfigstring", Lua_SetConfigstring},
    {"trap_SetUserinfo", Lua_SetUserinfo},
    {"Info_SetValueForKey", Lua_InfoSetValueForKey},
    {"G_SetTeam", Lua_SetTeam},
    {nullptr, nullptr},
};

// Expects the library's table on top of the stack and adds to it, as VKR_LuaRegisterEntities does,
// so both sets can share one table.
void VKR_LuaRegisterCore(lua_State* L)
{
    luaL_setfuncs(L, coreFunctions, 0);
}

void VKR_LuaRegisterEntities(lua_State* L)
{
    luaL_setfuncs(L, entityFunctions, 0);
}
