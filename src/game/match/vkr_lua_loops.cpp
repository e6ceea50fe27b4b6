// string.rep, table.move and table.sort under the budget. All three loop in C where the
// budget's count hook cannot see them: rep of an empty text with an empty separator
// allocates nothing, so the memory cap never stops it, move walks any integer range it is
// given, and sort compares as often as it needs, each comparison of two long strings
// reading them both. The guards make the library's argument checks first, in its order,
// so their errors name the call as before; the library's own function then runs unchanged.
#include <cstring>

#include "g_match.h"
#include "vkr_lua.h"

// upvalues of a guard
enum
{
    GUARD_LIBRARY = 1,
    GUARD_HANDLER
};

// the library's result, text and separator after each other, built in a few copies:
// the library copies each piece on its own, a million copies for a million one-byte pieces
static int RepeatByDoubling(lua_State* L, size_t total)
{
    size_t length = 0, separatorLength = 0;
    const char* text = lua_tolstring(L, 1, &length);
    const char* separator = luaL_optlstring(L, 3, "", &separatorLength);
    luaL_Buffer b;
    char* out = luaL_buffinitsize(L, &b, total);
    size_t filled = 0;
    // one piece, then the filled part copied after itself
    memcpy(out, text, length < total ? length : total);
    filled = length < total ? length : total;
    if (filled < total)
    {
        size_t n = separatorLength < total - filled ? separatorLength : total - filled;
        memcpy(out + filled, separator, n);
        filled += n;
    }
    while (filled < total)
    {
        size_t n = filled < total - filled ? filled : total - filled;
        memcpy(out + filled, out, n);
        filled += n;
    }
    luaL_pushresultsize(&b, total);
    return 1;
}

// upvalues: the library function, its VKR_LuaPlaceOwnError closure
static int GuardedRep(lua_State* L)
{
    size_t length = 0, separatorLength = 0;
    luaL_checklstring(L, 1, &length);
    lua_Integer count = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &separatorLength);
    // empty however often it is repeated
    if (length == 0 && separatorLength == 0)
    {
        lua_pushliteral(L, "");
        return 1;
    }
    // each piece is copied on its own; a result the memory cap refuses copies nothing
    size_t piece = length + separatorLength;
    if (count > 0 && piece >= length && (lua_Unsigned)count <= LUA_STATE_MEMORY / piece)
    {
        // built in a few copies
        size_t total = (size_t)count * piece - separatorLength;
        if (total <= LUA_MAX_BLOCK)
            return RepeatByDoubling(L, total);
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

// a range larger than a callback's instruction budget is refused before anything moves
static int GuardedMove(lua_State* L)
{
    lua_Integer first = luaL_checkinteger(L, 2);
    lua_Integer last = luaL_checkinteger(L, 3);
    lua_Integer to = luaL_checkinteger(L, 4);
    CheckTableLike(L, 1, "__index");
    CheckTableLike(L, lua_isnoneornil(L, 5) ? 1 : 5, "__newindex");
    if (last >= first)
    {
        luaL_argcheck(L, first > 0 || last < LUA_MAXINTEGER + first, 3,
                      "too many elements to move");
        lua_Integer elements = last - first + 1;
        luaL_argcheck(L, to <= LUA_MAXINTEGER - elements + 1, 4, "destination wrap around");
        if ((lua_Unsigned)elements > (lua_Unsigned)LUA_MAX_MOVE)
            return luaL_error(L, "table.move: %I elements are more than the callback's budget",
                              (LUAI_UACINT)elements);
    }
    return VKR_LuaCallLibrary(L, GUARD_LIBRARY, GUARD_HANDLER);
}

// the order of a sort (upvalue: the module's order function, or nil for '<'): the CPU time
// is looked at before each comparison
static int ChargedOrder(lua_State* L)
{
    VKR_LuaCheckDeadline(L);
    if (lua_isnil(L, lua_upvalueindex(1)))
    {
        lua_pushboolean(L, lua_compare(L, 1, 2, LUA_OPLT));
        return 1;
    }
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

// the library's sort with an order that looks at the CPU time; an order that is not a
// function reaches the library as given, which refuses it as before
static int GuardedSort(lua_State* L)
{
    if (lua_gettop(L) >= 1 && (lua_isnoneornil(L, 2) || lua_type(L, 2) == LUA_TFUNCTION))
    {
        lua_settop(L, 2);
        lua_pushcclosure(L, ChargedOrder, 1);
    }
    return VKR_LuaCallLibrary(L, GUARD_LIBRARY, GUARD_HANDLER);
}

// math.max, math.min, string.char, utf8.char and string.format turn each string argument into
// a number (or copy it) in one C loop: the strings longer than a numeral they read together
// are capped, so one call cannot read a long numeral thousands of times
#define LUA_LONG_NUMERAL  200
#define LUA_NUMERAL_BYTES (4 * 1024 * 1024)

static int GuardedNumerals(lua_State* L)
{
    size_t total = 0;
    for (int i = 1, n = lua_gettop(L); i <= n; i++)
    {
        size_t length = 0;
        if (lua_type(L, i) != LUA_TSTRING ||
            (lua_tolstring(L, i, &length), length) <= LUA_LONG_NUMERAL)
            continue;
        total += length;
        if (total > LUA_NUMERAL_BYTES)
        {
            return luaL_error(L, "string arguments too long for one call (over %d bytes)",
                              LUA_NUMERAL_BYTES);
        }
    }
    return VKR_LuaCallLibrary(L, GUARD_LIBRARY, GUARD_HANDLER);
}

static void Wrap(lua_State* L, const char* library, const char* name, lua_CFunction guard)
{
    // a library the state did not open
    if (lua_getglobal(L, library) != LUA_TTABLE)
    {
        lua_pop(L, 1);
        return;
    }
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
    Wrap(L, LUA_TABLIBNAME, "sort", GuardedSort);
    Wrap(L, LUA_MATHLIBNAME, "max", GuardedNumerals);
    Wrap(L, LUA_MATHLIBNAME, "min", GuardedNumerals);
    Wrap(L, LUA_STRLIBNAME, "char", GuardedNumerals);
    Wrap(L, LUA_STRLIBNAME, "format", GuardedNumerals);
    Wrap(L, LUA_UTF8LIBNAME, "char", GuardedNumerals);
}
