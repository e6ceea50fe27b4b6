// string.rep and table.move under the budget. Both loop in C where the budget's count
// hook cannot see them: rep of an empty text with an empty separator allocates nothing,
// so the memory cap never stops it, and move walks any integer range it is given. The
// guards make the library's argument checks first, in its order, so their errors name
// the call as before; the library's own function then runs unchanged.
#include "g_match.h"
#include "vkr_lua.h"

// upvalues of a guard
enum
{
    GUARD_LIBRARY = 1,
    GUARD_HANDLER
};

// upvalues: the library function, its VKR_LuaPlaceOwnError closure
static int GuardedRep(lua_State* L)
{
    size_t length = 0, separatorLength = 0;
    luaL_checklstring(L, 1, &length);
    luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &separatorLength);
    // empty however often it is repeated
    if (length == 0 && separatorLength == 0)
    {
        lua_pushliteral(L, "");
        return 1;
    }
    return VKR_LuaCallLibrary(L, GUARD_LIBRARY, GUARD_HANDLER);
}

// a table, or anything whose metatable has the field the access needs
static void CheckTableLike(lua_State* L, int arg, const char* field)
{
    if (lua_type(L, arg) == LUA_TTABLE)
        return;
    bool served = false;
    if (lua_getmetatable(L, arg))
    {
        lua_pushstring(L, field);
        served = lua_rawget(L, -2) != LUA_TNIL;
        lua_pop(L, 2);
    }
    if (!served)
        luaL_checktype(L, arg, LUA_TTABLE);
}

// each element moved is spent as one instruction; a range the budget cannot pay for is
// refused before anything moves
static int GuardedMove(lua_State* L)
{
    CheckTableLike(L, 1, "__index");
    lua_Integer first = luaL_checkinteger(L, 2);
    lua_Integer last = luaL_checkinteger(L, 3);
    luaL_checkinteger(L, 4);
    CheckTableLike(L, lua_isnoneornil(L, 5) ? 1 : 5, "__newindex");
    vkrLuaVM* vm = VKR_LuaVM(L);
    if (vm && last >= first)
    {
        lua_Unsigned elements = (lua_Unsigned)last - (lua_Unsigned)first + 1u;
        lua_Unsigned ticks = elements / LUA_BUDGET_COUNT;
        if (ticks >= (lua_Unsigned)vm->budget)
            return luaL_error(L, "table.move: %I elements are more than the callback's budget",
                              (LUAI_UACINT)elements);
        vm->budget -= (int)ticks;
    }
    return VKR_LuaCallLibrary(L, GUARD_LIBRARY, GUARD_HANDLER);
}

static void Wrap(lua_State* L, const char* library, const char* name, lua_CFunction guard)
{
    lua_getglobal(L, library);
    lua_getfield(L, -1, name);
    lua_pushvalue(L, -1);
    lua_pushfstring(L, "%s.%s", library, name);
    lua_pushcclosure(L, VKR_LuaPlaceOwnError, 2);
    lua_pushcclosure(L, guard, 2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

void VKR_LuaGuardLoops(lua_State* L)
{
    Wrap(L, LUA_STRLIBNAME, "rep", GuardedRep);
    Wrap(L, LUA_TABLIBNAME, "move", GuardedMove);
}
