// The confined require of Lua modules and the reduced os table.
#include <cstdlib>
#include <cstring>

#include "vkr_lua.h"

// Gives a Lua state a require that loads text sources by a checked name and runs each module once,
// plus an os table cut down to four time functions. Results are cached under the key in a registry
// table, which registration must create before require is called. While a module loads, its entry
// holds a marker, and every failure path clears it so a later require tries again.
static const char* const kModulesKey = "vkr.modules";
static const char loadingMarker = 0;

// letters, digits, '-', '.', '/' and '_', no "..", no leading slash and no leading dot
// (which the key would turn into a leading slash)
static kboolean ModuleNameOk(const char* name, size_t len)
{
    // The cap of 58 leaves room for ".lua" and the terminator: 58 + 4 + 1 = 63 bytes of a 64-byte
    // buffer. The strlen test refuses names with a zero byte inside.
    if (len < 1 || len > 58 || strlen(name) != len || name[0] == '/' || name[0] == '.' ||
        strstr(name, ".."))
        return kfalse;
    for (size_t i = 0; i < len; i++)
    {
        unsigned char c = (unsigned char)name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.' || c == '/' || c == '_'))
            return kfalse;
    }
    return ktrue;
}

static void ForgetModule(lua_State* L, int modules, const char* key)
{
    // Leaves the stack as it was, so an error message on top is still there for lua_error.
    lua_pushnil(L);
    lua_setfield(L, modules, key);
}

// pushes the loader of a module, or raises after forgetting the key
static void PushLoader(lua_State* L, int modules, const char* key)
{
    if (!strcmp(key, "luasql/sqlite3"))
    {
        lua_CFunction driver = VKR_LuaSqlDriverLoader();
        if (driver)
        {
            lua_pushcfunction(L, driver);
            return;
        }
    }
    char file[64];
    if (Com_sprintf(file, sizeof(file), "%s.lua", key) >= (int)sizeof(file))
    {
        ForgetModule(L, modules, key);
        luaL_error(L, "module missing or exceeds 1 MiB: %s.lua", key);
    }
    int length = 0;
    char* source = VKR_LuaReadSource(file, &length);
    if (!source)
    {
        ForgetModule(L, modules, key);
        luaL_error(L, "module missing or exceeds 1 MiB: %s", file);
    }
    int status = luaL_loadbufferx(L, source, (size_t)length, file, "t");
    // Freed before any raise, since lua_error does not return.
    free(source);
    if (status != LUA_OK)
    {
        ForgetModule(L, modules, key);
        lua_error(L);
    }
}

static int Require(lua_State* L)
{
    size_t len = 0;
    const char* name = luaL_checklstring(L, 1, &len);
    if (!ModuleNameOk(name, len))
        return luaL_argerror(L, 1, "invalid module name");
    char key[64];
    K_strncpyz(key, name, sizeof(key));
    // "a.b" and "a/b" become the same key, so they share one cache entry.
    for (char* p = key; *p; p++)
        if (*p == '.')
            *p = '/';

    lua_getfield(L, LUA_REGISTRYINDEX, kModulesKey);
    int modules = lua_gettop(L);
    lua_getfield(L, modules, key);
    if (lua_touserdata(L, -1) == &loadingMarker)
        return luaL_error(L, "circular require: %s", name);
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);

    lua_pushlightuserdata(L, (void*)&loadingMarker);
    lua_setfield(L, modules, key);
    PushLoader(L, modules, key);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK)
    {
        ForgetModule(L, modules, key);
        return lua_error(L);
    }
    // A nil result would look like an unloaded module, so true is stored; false is kept as
    // returned.
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, modules, key);
    return 1;
}

void VKR_LuaRegisterModules(lua_State* L)
{
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kModulesKey);
    lua_pushcfunction(L, Require);
    lua_setglobal(L, "require");

    luaL_requiref(L, "os", luaopen_os, 0);
    lua_newtable(L);
    static const char* const kept[] = {"time", "date", "difftime", "clock"};
    for (const char* name : kept)
    {
        // The name is read from the full library at -2; once the value is pushed, -2 is the new
        // table.
        lua_getfield(L, -2, name);
        lua_setfield(L, -2, name);
    }
    lua_setglobal(L, "os");
    lua_pop(L, 1);
}
