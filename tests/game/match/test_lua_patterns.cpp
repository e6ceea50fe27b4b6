// Lua's string pattern functions as modules get them: everyday calls give what the
// library gives (results and errors), calls whose matching would run for minutes are
// refused with the function's name, and the work bound on hand-worked cases.
#include <cstring>
#include <random>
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
    EXPECT_EQ(text("three lazy fields"),
              "number:1|number:81|string:alpha|string:bravo charlie|string:delta;echo foxtrot "
              "golf hotel india,juliet kilo lima mike nov");
    EXPECT_EQ(text("trim only spaces"), "number:0");
    EXPECT_NE(text("back-reference to no capture").find("invalid capture index %1"),
              std::string::npos)
        << text("back-reference to no capture");
    EXPECT_NE(text("back-reference to no capture").find("pattern_cases.lua:"), std::string::npos);
    lua_close(plain);
    lua_close(guarded);
}

// calls of a few milliseconds that the matcher takes millions of steps for are accepted,
// and the library's own errors of such calls come back unchanged
TEST(LuaPatterns, CallsOfAFewMillisecondsAreAcceptedWithTheLibrarysResults)
{
    lua_State* plain = NewState(false);
    lua_State* guarded = NewState(true);
    std::vector<CaseResult> expected = RunCases(plain, "heavy");
    std::vector<CaseResult> got = RunCases(guarded, "heavy");
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_GE(got.size(), 9u);
    for (size_t i = 0; i < got.size(); i++)
    {
        EXPECT_EQ(got[i].ok, expected[i].ok) << got[i].name << ": " << got[i].text;
        EXPECT_EQ(got[i].text, expected[i].text) << got[i].name;
    }
    // by hand: errors of the library, not a refusal
    for (const CaseResult& r : got)
        EXPECT_EQ(r.text.find("pattern may run too long"), std::string::npos) << r.name;
    // a guard that refused a million steps refused these: the unclosed balances scan about
    // 1500 * 1501 / 2 bytes
    std::string open1500 = std::string(1500, '(') + ")";
    vkrLuaPatternArgs args = {
        LUA_PATTERN_FIND, open1500.data(), open1500.size(), "%b()", 4, 0, kfalse, -1, 0, 0};
    vkrLuaPatternRun run = VKR_LuaPatternSteps(&args, LUA_PATTERN_STEPS);
    EXPECT_EQ(run.end, LUA_PATTERN_DONE);
    EXPECT_GT(run.steps, 1000000u);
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

// the matcher's steps, worked by hand on small subjects: a step for each item tried at a
// place, one for each class test, the bytes a balance scans
TEST(LuaPatterns, TheCountFollowsTheMatchersSteps)
{
    const struct
    {
        vkrLuaPatternCall call;
        const char* subject;
        const char* pattern;
        size_t init;
        bool plain;
        long long lastMatch;
        unsigned long long limit;
        unsigned long long steps;
        vkrLuaPatternEnd end;
        long long start, stop; // gsub: stop is the replacements
    } cases[] = {
        // one start: the item, three class tests of the run and one past it, then 'b' on
        // the last place of the run, and the end of the pattern
        {LUA_PATTERN_MATCH, "aab", "^a*b", 0, false, -1, 1000, 8, LUA_PATTERN_DONE, 0, 3},
        // the first start fails on both items, the second matches
        {LUA_PATTERN_FIND, "xab", "a*b", 0, false, -1, 1000, 11, LUA_PATTERN_DONE, 1, 3},
        {LUA_PATTERN_FIND, "xab", "a*b", 0, false, -1, 10, 11, LUA_PATTERN_OVER, -1, -1},
        // from the third byte on: one start that skips the empty run and takes 'b'
        {LUA_PATTERN_FIND, "xab", "a*b", 2, false, -1, 1000, 5, LUA_PATTERN_DONE, 2, 3},
        // a back-reference to a capture that does not exist: the library's error
        {LUA_PATTERN_FIND, "ab", ".-%1", 0, false, -1, 1000, 3, LUA_PATTERN_ERROR, -1, -1},
        // a balance costs the bytes it scans past its opening byte
        {LUA_PATTERN_GSUB, "x(y)z", "%b()", 0, false, -1, 1000, 7, LUA_PATTERN_DONE, -1, 1},
        // plain: one memchr that finds "c" and the compare there
        {LUA_PATTERN_FIND, "abcabc", "ca", 0, true, -1, 1000, 1, LUA_PATTERN_DONE, 2, 4},
        // a gmatch step: the empty match at the start, then past it the next place
        {LUA_PATTERN_GMATCH, "abc", "x*", 0, false, -1, 1000, 3, LUA_PATTERN_DONE, 0, 0},
        {LUA_PATTERN_GMATCH, "abc", "x*", 0, false, 0, 1000, 6, LUA_PATTERN_DONE, 1, 1},
    };
    for (const auto& c : cases)
    {
        vkrLuaPatternArgs args = {c.call,
                                  c.subject,
                                  strlen(c.subject),
                                  c.pattern,
                                  strlen(c.pattern),
                                  c.init,
                                  c.plain ? ktrue : kfalse,
                                  c.lastMatch,
                                  1000,
                                  0};
        vkrLuaPatternRun run = VKR_LuaPatternSteps(&args, c.limit);
        EXPECT_EQ(run.end, c.end) << c.pattern << " on " << c.subject;
        if (c.end == LUA_PATTERN_OVER)
        {
            EXPECT_GT(run.steps, c.limit) << c.pattern << " on " << c.subject;
            continue;
        }
        EXPECT_EQ(run.steps, c.steps) << c.pattern << " on " << c.subject;
        if (c.call == LUA_PATTERN_GSUB)
            EXPECT_EQ(run.matches, c.stop) << c.pattern << " on " << c.subject;
        else
        {
            EXPECT_EQ(run.start, c.start) << c.pattern << " on " << c.subject;
            EXPECT_EQ(run.stop, c.stop) << c.pattern << " on " << c.subject;
        }
    }
}

// the count follows the library's search: on generated subjects and patterns it finds the
// match the library finds, and stops where the library raises an error
TEST(LuaPatterns, TheCountFindsWhatTheLibraryFinds)
{
    lua_State* L = NewState(false);
    std::mt19937 random(87);
    const char* const pieces[] = {"a", "b", ".", "%a", "[ab]", "[^a]", "*",    "+",     "-",
                                  "?", "(", ")", "()", "%1",   "%2",   "%b()", "%f[a]", "$",
                                  "^", "%", "[", "]",  "%s",   " ",    "(.-)"};
    const char alphabet[] = "aab() ";
    int matched = 0, errors = 0;
    for (int i = 0; i < 20000; i++)
    {
        std::string subject, pattern;
        int n = (int)(random() % 12), m = 1 + (int)(random() % 6);
        for (int k = 0; k < n; k++)
            subject += alphabet[random() % (sizeof(alphabet) - 1)];
        for (int k = 0; k < m; k++)
            pattern += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
        size_t init = random() % (subject.size() + 2);
        vkrLuaPatternArgs args = {LUA_PATTERN_FIND,
                                  subject.data(),
                                  subject.size(),
                                  pattern.data(),
                                  pattern.size(),
                                  init,
                                  kfalse,
                                  -1,
                                  0,
                                  0};
        vkrLuaPatternRun run = VKR_LuaPatternSteps(&args, 1u << 30);
        lua_getglobal(L, "string");
        lua_getfield(L, -1, "find");
        lua_pushlstring(L, subject.data(), subject.size());
        lua_pushlstring(L, pattern.data(), pattern.size());
        lua_pushinteger(L, (lua_Integer)init + 1);
        int status = lua_pcall(L, 3, 2, 0);
        std::string where =
            "find('" + subject + "', '" + pattern + "', " + std::to_string(init + 1) + ")";
        ASSERT_NE(run.end, LUA_PATTERN_OVER) << where;
        if (status != LUA_OK)
        {
            std::string error = lua_tostring(L, -1);
            // an unfinished capture is found only when the captures are handed out
            if (error.find("unfinished capture") == std::string::npos)
            {
                EXPECT_EQ(run.end, LUA_PATTERN_ERROR) << where << ": " << error;
            }
            errors++;
        }
        else
        {
            EXPECT_EQ(run.end, LUA_PATTERN_DONE) << where;
            long long start = lua_isnil(L, -2) ? -1 : (long long)lua_tointeger(L, -2) - 1;
            long long stop = lua_isnil(L, -2) ? -1 : (long long)lua_tointeger(L, -1);
            EXPECT_EQ(run.start, start) << where;
            EXPECT_EQ(run.stop, stop) << where;
            matched += start >= 0;
        }
        lua_settop(L, 0);
    }
    // the generated calls hold matches and errors both
    EXPECT_GT(matched, 1000);
    EXPECT_GT(errors, 2000);
    lua_close(L);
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
        // the library checks the positions before the tables, and the count before moving
        "return table.move(nil, 'a', 2, 3)",
        "return table.move(nil, 1, 2, nil)",
        "return table.move({}, math.mininteger, 0, 1)",
        "return table.move({}, -1, math.maxinteger, 1)",
        "return table.move({}, 1, 2, math.maxinteger)",
        "return table.move({}, 1, 0, 1, 5)",
        // sorts: the order of '<', of a function, and the library's errors
        "local t = {5, 3, 9, 1, 4} table.sort(t) return table.concat(t, ',')",
        "local t = {'b', 'a', 'c'} table.sort(t, function(x, y) return x > y end) "
        "return table.concat(t, ',')",
        "local t = {} for i = 1, 200 do t[i] = (i * 37) % 101 end table.sort(t) "
        "return table.concat(t, ',')",
        "table.sort({3, 1}, 5)",
        "table.sort({1}, 5) return 'one element'",
        "table.sort(nil)",
        "table.sort()",
        "table.sort({1, 'x', 2})",
        "table.sort({1, 2, 3}, function(x, y) error('no order') end)",
        "local t = {} for i = 1, 100 do t[i] = i % 7 end "
        "table.sort(t, function() return true end)",
        "local t = setmetatable({}, {__len = function() return 0 end}) table.sort(t) return 'ok'",
        // repeats built by copying the filled part after itself
        "return ('abc'):rep(1000, '-')",
        "return ('abc'):rep(1001)",
        "return string.rep('', 7, 'xy')",
        "return string.rep('q', 1, ';;')",
        "return #string.rep('x', 1000000) .. string.rep('x', 1000000):sub(-3)",
        "return #string.rep('ab', 300000, 'c')",
        "return string.rep(12, 3, 0)",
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
