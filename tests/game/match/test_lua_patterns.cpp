// Lua's string pattern functions as modules get them: everyday calls give what the
// library gives (results and errors), calls whose matching would run for minutes are
// refused with the function's name, and the work bound on hand-worked cases.
#include <cstring>
#include <string>

#include "match_host_fixture.h"
#include "vkr_lua.h"

namespace
{
// the libraries the host opens; with guarded, the pattern functions the host installs
lua_State* NewState(bool guarded)
{
    lua_State* L = luaL_newstate();
    // no module record: nothing to spend a budget from
    *(vkrLuaVM**)lua_getextraspace(L) = nullptr;
    luaL_requiref(L, "_G", luaopen_base, 1);
    luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
    luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
    luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
    lua_pop(L, 4);
    if (guarded)
    {
        VKR_LuaGuardPatterns(L);
        VKR_LuaGuardLoops(L);
    }
    return L;
}

struct CaseResult
{
    std::string name;
    bool ok;
    std::string text;
};

// runs every case of one list of the fixture's cases
std::vector<CaseResult> RunCases(lua_State* L, const char* list)
{
    std::vector<CaseResult> results;
    std::string file = std::string(LUA_FIXTURE_DIR) + "/pattern_cases.lua";
    if (luaL_dofile(L, file.c_str()) != LUA_OK)
    {
        results.push_back({"load", false, lua_tostring(L, -1)});
        return results;
    }
    lua_getfield(L, -1, list);
    lua_Integer count = luaL_len(L, -1);
    for (lua_Integer i = 1; i <= count; i++)
    {
        lua_geti(L, -1, i);
        lua_getfield(L, -1, "name");
        std::string name = lua_tostring(L, -1);
        lua_pop(L, 1);
        lua_getfield(L, -1, "run");
        bool ok = lua_pcall(L, 0, 1, 0) == LUA_OK;
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        results.push_back({name, ok, text ? std::string(text, length) : "<no text>"});
        lua_pop(L, 2);
    }
    lua_settop(L, 0);
    return results;
}

TEST(LuaPatterns, EverydayCallsGiveWhatTheLibraryGives)
{
    lua_State* plain = NewState(false);
    lua_State* guarded = NewState(true);
    std::vector<CaseResult> expected = RunCases(plain, "everyday");
    std::vector<CaseResult> got = RunCases(guarded, "everyday");
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_GT(got.size(), 40u);
    for (size_t i = 0; i < got.size(); i++)
    {
        EXPECT_EQ(got[i].ok, expected[i].ok) << got[i].name << ": " << got[i].text;
        // the texts run to 50 KB: only the start is shown
        EXPECT_TRUE(got[i].text == expected[i].text)
            << got[i].name << ": " << got[i].text.substr(0, 300) << "\nexpected "
            << expected[i].text.substr(0, 300);
    }
    // a few answers by hand, so the oracle itself is checked
    auto text = [&](const std::string& name)
    {
        for (const CaseResult& r : got)
            if (r.name == name)
                return r.text;
        return std::string("<missing>");
    };
    EXPECT_EQ(text("trim short"), "string:hello world");
    EXPECT_EQ(text("key=value short"), "string:name|string:Alpha Bravo");
    EXPECT_EQ(text("gsub function"),
              "string:Hello Alpha, you have 3 points; $missing and $off stay|number:4");
    EXPECT_EQ(text("balanced"), "string:f g h(e|number:2");
    EXPECT_EQ(text("back-reference"), "string:say <hi> and <bye> or <it's>|number:3");
    EXPECT_EQ(text("repeated words"), "string:the cat sat|number:2");
    EXPECT_EQ(text("empty matches"), "4 string:|nil:nil|nil:nil;string:|nil:nil|nil:nil;"
                                     "string:|nil:nil|nil:nil;string:|nil:nil|nil:nil");
    EXPECT_NE(text("ends with percent").find("pattern_cases.lua:"), std::string::npos)
        << text("ends with percent");
    EXPECT_NE(text("ends with percent").find("malformed pattern (ends with '%')"),
              std::string::npos);
    EXPECT_NE(text("bad method argument").find("bad argument #1 to 'match'"), std::string::npos);
    lua_close(plain);
    lua_close(guarded);
}

TEST(LuaPatterns, CallsThatWouldRunForMinutesAreRefusedNamingTheFunction)
{
    lua_State* L = NewState(true);
    std::vector<CaseResult> got = RunCases(L, "pathological");
    ASSERT_GE(got.size(), 10u);
    for (const CaseResult& r : got)
    {
        EXPECT_FALSE(r.ok) << r.name;
        std::string text = "string." + r.name + ": pattern may run too long on a subject of ";
        EXPECT_NE(r.text.find(text), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("pattern_cases.lua:"), std::string::npos) << r.text;
    }
    EXPECT_NE(got[0].text.find("on a subject of 200000 bytes"), std::string::npos) << got[0].text;
    // the state goes on
    ASSERT_EQ(luaL_dostring(L, "return (' x '):match('^%s*(.-)%s*$')"), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -1), "x");
    lua_close(L);
}

// the bound of the guard's header comment, worked by hand on small subjects; with a limit
// below the bound that takes every run as long as the subject, the subject is scanned
TEST(LuaPatterns, TheBoundCountsStartsRunsAndBackReferences)
{
    const unsigned long long above = ~0ull;
    const struct
    {
        vkrLuaPatternCall call;
        const char* subject;
        const char* pattern;
        bool plain;
        unsigned long long limit;
        unsigned long long bound; // `above`: some value above the limit
    } cases[] = {
        // 4 starts x 4 + 4 starts x (3 + 1) x 4 + (3 + 4) x 4; scanned: a run of 2 'a'
        {LUA_PATTERN_FIND, "aab", "a*b", false, 1000, 108},
        {LUA_PATTERN_FIND, "aab", "a*b", false, 100, 92},
        {LUA_PATTERN_FIND, "aab", "a*b", false, 91, above},
        // anchored: one start
        {LUA_PATTERN_MATCH, "aab", "^a*b", false, 1000, 1 * 5 + 1 * 4 * 5 + 8 * 5},
        // gsub of a pattern that takes a byte: 9 starts, %b costs the subject; scanned: 2 '('
        {LUA_PATTERN_GSUB, "x(y)z(w)", "%b()", false, 1000, 9 * 5 + 9 * 13 + 13 * 5},
        {LUA_PATTERN_GSUB, "x(y)z(w)", "%b()", false, 200, 9 * 5 + 2 * 13 + 13 * 5},
        // a back-reference costs its capture's longest text: one byte here
        {LUA_PATTERN_FIND, "abab", "(%a)%1", false, 1000, 5 * 7 + 5 * 8 + 11 * 7},
        {LUA_PATTERN_FIND, "abab", "(%a)%1", false, 150, 5 * 7 + 4 * 8 + 11 * 7},
        // a '-' before the last item that can fail stops at its first match: run of 2
        {LUA_PATTERN_GMATCH, "ab\ncd\n", "(.-)\n", false, 1000, 7 * 6 + 7 * 7 * 6 + 12 * 6},
        {LUA_PATTERN_GMATCH, "ab\ncd\n", "(.-)\n", false, 400, 7 * 6 + 7 * 3 * 6 + 12 * 6},
        // runs followed by a byte of another class: one try of each passes it, so the tries
        // are 1 + 7 + 7 rather than 7 x 7; scanned, 1 + 3 + 3
        {LUA_PATTERN_FIND, "aa=bbd", "a*=b*c", false, 1000, 7 * 7 + 7 * 15 * 7 + 13 * 7},
        {LUA_PATTERN_FIND, "aa=bbd", "a*=b*c", false, 800, 7 * 7 + 7 * 7 * 7 + 13 * 7},
        // plain: a memchr, then a compare at each hit of the first byte
        {LUA_PATTERN_FIND, "abcabc", "ca", true, 100, 6 + 5 * 2},
        {LUA_PATTERN_FIND, "abcabc", "ca", true, 10, 6 + 1 * 2},
        {LUA_PATTERN_FIND, "a.b.c.", ".", true, 10, 6 + 3 * 1},
        // items after the last one that can fail do not multiply
        {LUA_PATTERN_FIND, "aaaa", "a*", false, 1000, 5 * 3 + 5 * 3 + 7 * 3},
        // a malformed tail is never reached when the items before it fail: they count
        {LUA_PATTERN_FIND, "aaaa", "a*[", false, 1000, 5 * 4 + 5 * 5 * 4 + 8 * 4},
    };
    for (const auto& c : cases)
    {
        unsigned long long bound =
            VKR_LuaPatternWork(c.call, c.subject, strlen(c.subject), c.pattern, strlen(c.pattern),
                               c.plain ? ktrue : kfalse, c.limit);
        if (c.bound == above)
            EXPECT_GT(bound, c.limit) << c.pattern << " on " << c.subject;
        else
            EXPECT_EQ(bound, c.bound) << c.pattern << " on " << c.subject;
    }
}

// every byte a class matches in the library is a member of the class the bound scans for
TEST(LuaPatterns, ClassesHoldEveryByteTheLibraryMatches)
{
    std::vector<std::string> classes = {".",      "x",       "%%",     "%.",   "[abc]",
                                        "[^abc]", "[a-f%d]", "[]]",    "[^]]", "[%]-]",
                                        "[a-]",   "[%a_]",   "[^%s%p]"};
    // every letter but b and f, which start a balance and a frontier
    for (char letter = 'a'; letter <= 'z'; letter++)
    {
        if (letter == 'b' || letter == 'f')
            continue;
        classes.push_back(std::string("%") + letter);
        classes.push_back(std::string("%") + char(letter - 'a' + 'A'));
    }
    lua_State* L = NewState(false);
    for (const std::string& cls : classes)
    {
        unsigned char member[256];
        ASSERT_TRUE(VKR_LuaPatternClass(cls.data(), cls.size(), member)) << cls;
        for (int c = 0; c < 256; c++)
        {
            lua_getglobal(L, "string");
            lua_getfield(L, -1, "find");
            char byte = (char)c;
            lua_pushlstring(L, &byte, 1);
            lua_pushstring(L, ("^" + cls + "$").c_str());
            ASSERT_EQ(lua_pcall(L, 2, 1, 0), LUA_OK) << cls;
            bool matched = !lua_isnil(L, -1);
            lua_settop(L, 0);
            EXPECT_EQ(member[c] != 0, matched) << cls << " byte " << c;
        }
    }
    unsigned char member[256];
    for (const char* bad : {"[a", "%", "", "ab"})
        EXPECT_FALSE(VKR_LuaPatternClass(bad, strlen(bad), member)) << bad;
    lua_close(L);
}
} // namespace

namespace
{
// what a chunk returns, or its error, as one text
std::string Outcome(lua_State* L, const char* chunk)
{
    int status = luaL_loadstring(L, chunk);
    if (status == LUA_OK)
        status = lua_pcall(L, 0, 1, 0);
    std::string text = (status == LUA_OK ? "ok:" : "error:") +
                       std::string(lua_tostring(L, -1) ? lua_tostring(L, -1) : "<no text>");
    lua_settop(L, 0);
    return text;
}
} // namespace

TEST(LuaLoops, RepeatAndMoveGiveWhatTheLibraryGives)
{
    lua_State* plain = NewState(false);
    lua_State* guarded = NewState(true);
    const char* const chunks[] = {
        "return ('ab'):rep(3, ',')",
        "return string.rep('', 3, '-')",
        "return string.rep('x', 0) .. '|' .. string.rep('x', -5, ',')",
        "return string.rep('', 4)",
        "return string.rep('x', 2.0)",
        "return string.rep('x', 1.5)",
        "return string.rep('x', '3')",
        "return string.rep(nil, 2)",
        "return ('x'):rep()",
        "return string.rep('x', 2, {})",
        "return string.rep('x', 1 << 62)",
        "return table.concat(table.move({1, 2, 3}, 1, 3, 2), ',')",
        "return table.concat(table.move({1, 2, 3}, 2, 3, 1, {9}), ',')",
        "return #table.move({1, 2}, 3, 1, 1)",
        "return table.move(nil, 1, 2, 3)",
        "return table.move({}, 'a', 2, 3)",
        "return table.move({}, 1, 2)",
        "return table.move({}, 1, 2, 3, 7)",
        "return table.move({}, 1, math.maxinteger, 2)",
        "return table.move({}, math.mininteger, -1, 1)",
        "return pcall(table.move, {}, 1, math.maxinteger, 2)",
        "return select(2, pcall(table.move, {}, 1, math.maxinteger, 2))",
        "local t = setmetatable({}, {__index = function(_, k) return k * 2 end}) "
        "return table.concat(table.move(t, 1, 3, 1, {}), ',')",
    };
    for (const char* chunk : chunks)
        EXPECT_EQ(Outcome(guarded, chunk), Outcome(plain, chunk)) << chunk;
    // by hand
    EXPECT_EQ(Outcome(guarded, chunks[0]), "ok:ab,ab,ab");
    EXPECT_EQ(Outcome(guarded, chunks[1]), "ok:--");
    EXPECT_EQ(Outcome(guarded, chunks[11]), "ok:1,1,2,3");
    EXPECT_EQ(Outcome(guarded, "return table.move(nil, 1, 2, 3)"),
              "error:[string \"return table.move(nil, 1, 2, 3)\"]:1: bad argument #1 to 'move' "
              "(table expected, got nil)");
    // the repeat that loops without allocating ends at once
    EXPECT_EQ(Outcome(guarded, "return string.rep('', 1e15) .. (''):rep(1e15, '')"), "ok:");
    lua_close(plain);
    lua_close(guarded);
}
