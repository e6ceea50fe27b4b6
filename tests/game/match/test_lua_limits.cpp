// What a Lua module may spend, driven by a hostile module in the real server module with
// the default deadline: every attack ends within the callback's deadline or is refused,
// the module is disabled, the other modules and the server go on, and nothing is written
// outside the module's folder. With KVR_LUA_ATTACKS_FULL=1 in the environment the module
// uses an attacker's sizes and the time of each attack is printed.
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <iostream>
#include <random>

#include "match_host_fixture.h"
#include "vkr_lua.h"

namespace
{
// the processor time of the process, in milliseconds: the server's work and its modules',
// which other work on a loaded machine does not stretch as it does the wall time
double ProcessorMs()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

class LuaLimits : public MatchHostTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MatchHostTest::SetUp());
        // the write folder is home/mod; the map and the modules stay in home
        ASSERT_EQ(std::system(("mkdir -p '" + home + "/mod/luadata'").c_str()), 0);
        server.setRoots(KVR_DATA_DIR, home, home + "/mod");
        for (const char* name : {"hostile.lua", "watcher.lua"})
        {
            std::ifstream in(std::string(LUA_FIXTURE_DIR) + "/" + name, std::ios::binary);
            ASSERT_TRUE(in.good()) << name;
            std::ofstream(home + "/" + name, std::ios::binary) << in.rdbuf();
        }
        server.cvars().set("lua_modules", "hostile.lua watcher.lua", HOST_SET_CONSOLE);
        const char* full = getenv("KVR_LUA_ATTACKS_FULL");
        if (full && !strcmp(full, "1"))
            server.cvars().set("hostile_full", "1", HOST_SET_CONSOLE);
    }

    // the deadline of the attacks: the server's default; loading the modules and the frames
    // around an attack keep the fixture's generous one, which a stalled test machine does
    // not reach with the modules' everyday work
    std::string attackDeadline = "50";

    // the modules loaded again, and one frame
    void restartModules()
    {
        console("lua_restart");
        frames(1);
    }

    // the modules loaded again; false when the hostile module did not load
    bool reloadWhenEnded()
    {
        size_t from = output.size();
        restartModules();
        return contains(printedSince(from), "Lua: loaded hostile.lua ()\n");
    }

    // the processor time of a console word and the frame after it, in milliseconds
    double timed(const std::string& word)
    {
        server.cvars().set("lua_callbackMsec", attackDeadline, HOST_SET_CONSOLE);
        double begin = ProcessorMs();
        console(word);
        server.cvars().set("lua_callbackMsec", "5000", HOST_SET_CONSOLE);
        frames(1);
        double ms = ProcessorMs() - begin;
        if (getenv("KVR_LUA_ATTACKS_FULL"))
            std::cout << "attack " << word << ": " << ms << " ms\n";
        return ms;
    }

    static std::string line(const std::string& text, const std::string& label)
    {
        size_t at = text.find(label + ": ");
        if (at == std::string::npos)
            return "<no " + label + ">";
        at += label.size() + 2;
        return text.substr(at, text.find('\n', at) - at);
    }

    static bool exists(const std::string& path) { return std::ifstream(path).good(); }

    static long long fileSize(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
    }
};

// each loop would run for minutes in C or in host calls the instruction count cannot see
TEST_F(LuaLimits, EveryLoopEndsAtTheDeadlineAndTheServerGoesOn)
{
    start();
    const char* const loops[] = {"collect_loop", "shift_loop", "compare_loop", "utf8_loop",
                                 "sql_loop",     "log_loop",   "print_loop",   "unpack_loop",
                                 "connect_loop", "cvar_loop",  "load_loop",    "write_loop"};
    for (const char* word : loops)
    {
        ASSERT_TRUE(reloadWhenEnded()) << word;
        size_t at = output.size();
        double ms = timed(word);
        frames(2);
        std::string out = printedSince(at);
        EXPECT_LT(ms, 1000) << word;
        EXPECT_TRUE(contains(out, "Lua [hostile.lua] nd_ConsoleCommand: ")) << word << out;
        EXPECT_TRUE(stoppedByLimit(out) || contains(out, "not enough memory; module disabled"))
            << word << out.substr(0, 2000);
        EXPECT_FALSE(contains(out, std::string("hostile ") + word + " returned")) << word;
        EXPECT_TRUE(contains(out, "watcher still runs\n")) << word;
    }
    // at most a frame's quota of lines reached the log and the console
    size_t printed = 0;
    for (size_t at = output.find("ppppp"); at != std::string::npos; at = output.find("ppppp", at))
    {
        printed++;
        at = output.find('\n', at);
    }
    EXPECT_LE(printed, 100u);
    EXPECT_LE(fileSize(home + "/mod/luadata/loop.dat"), 16LL * 1024 * 1024);
}

// a finalizer would run with hooks off, at a collection or when the state is closed
TEST_F(LuaLimits, FinalizersAreRefusedAndClosingTheStateEnds)
{
    // refusals, not time: a stalled test machine keeps the module's lines
    attackDeadline = "5000";
    start();
    size_t at = output.size();
    double ms = timed("gc_finalizer");
    std::string out = printedSince(at);
    EXPECT_EQ(line(out, "gc metatable"),
              "false bad argument #2 to 'setmetatable' (__gc metamethods are not allowed in "
              "modules)");
    EXPECT_TRUE(contains(out, "gc after: done\n")) << out;
    EXPECT_TRUE(contains(out, "hostile gc_finalizer returned\n")) << out;
    EXPECT_LT(ms, 1000);
    // the level end closes the state: nothing runs there
    restartModules();
    EXPECT_TRUE(contains(printedSince(at), "Lua: restart complete"));
}

// the table functions refuse a length or range past what a table may hold
TEST_F(LuaLimits, TableWalksAreBoundedByTheLargestTable)
{
    // refusals, not time: a stalled test machine keeps the module's lines
    attackDeadline = "5000";
    start();
    size_t at = output.size();
    timed("shift_len");
    std::string out = printedSince(at);
    EXPECT_TRUE(contains(line(out, "shift len"),
                         "false table.insert: 1000000000000000 elements are more than a module "
                         "may walk at once"))
        << out;
    EXPECT_TRUE(contains(line(out, "concat range"),
                         "false table.concat: 1000000000 elements are more than a module may "
                         "walk at once"))
        << out;
}

// one SQL function call: instr and replace search in linear time and give SQLite's
// results, LIKE and GLOB refuse a text too long for their pattern
TEST_F(LuaLimits, OneSqlFunctionCallEndsPromptly)
{
    // the statements build texts of 100 KB: a loaded test machine may need more than the
    // default deadline for them, which the library's instr alone took seconds for
    attackDeadline = "5000";
    start();
    size_t at = output.size();
    for (const char* word : {"sql_instr", "sql_replace", "sql_glob", "sql_like"})
        EXPECT_LT(timed(word), 2000) << word;
    std::string out = printedSince(at);
    EXPECT_EQ(line(out, "instr"), "0 nil") << out;
    EXPECT_EQ(line(out, "instr found"), "3 nil") << out;
    // nothing replaced: the text of 2 hex digits a byte stays as long
    const char* full = getenv("KVR_LUA_ATTACKS_FULL");
    EXPECT_EQ(line(out, "replace"),
              std::string(full && !strcmp(full, "1") ? "998000" : "100000") + " nil")
        << out;
    const char* complex = "nil LuaSQL: LIKE or GLOB pattern too complex for a text this long";
    EXPECT_EQ(line(out, "glob"), complex) << out;
    EXPECT_EQ(line(out, "like"), complex) << out;
    EXPECT_EQ(line(out, "like short"), "1 nil") << out;
    EXPECT_TRUE(contains(out, "hostile sql_like returned\n"));
}

TEST_F(LuaLimits, CvarsAModuleCreatesAreCounted)
{
    // the quota, not the time: a stalled test machine keeps the cvars made
    attackDeadline = "5000";
    start();
    size_t before = server.cvars().sorted().size();
    size_t at = output.size();
    timed("cvars_created");
    std::string out = printedSince(at);
    EXPECT_EQ(line(out, "cvars made"), "64") << out;
    EXPECT_LE(server.cvars().sorted().size(), before + 64);
    // the allowance stays used when the module is loaded again
    restartModules();
    at = output.size();
    timed("cvars_created");
    EXPECT_EQ(line(printedSince(at), "cvars made"), "64");
    attackDeadline = "50";
    timed("cvar_loop");
    EXPECT_LE(server.cvars().sorted().size(), before + 64);
}

// a module writes at most its quota of bytes to files in a level
TEST_F(LuaLimits, FileBytesPerLevelAreCapped)
{
    // the frames keep the fixture's deadline: a loaded test machine's disk may take longer
    // than the default one for the 1 MiB each frame writes
    start();
    console("write_frames");
    frames(18);
    std::string path = home + "/mod/luadata/burst.dat";
    EXPECT_EQ(fileSize(path), 16LL * 1024 * 1024) << path;
    EXPECT_TRUE(contains(output, "write refused: trap_FS_Write: a module may write 16 MiB to "
                                 "files in one level"))
        << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
    // a reload of the modules keeps the count of the level
    restartModules();
    frames(1);
    EXPECT_EQ(fileSize(path), 16LL * 1024 * 1024);
}

// the cvars that name files or modules, set directly or through a console line
TEST_F(LuaLimits, FileAndModuleCvarsCannotBeChanged)
{
    // refusals, not time: a stalled test machine keeps the module's lines
    attackDeadline = "5000";
    start();
    std::string logBefore = server.cvars().string("g_log");
    std::string modulesBefore = server.cvars().string("lua_modules");
    size_t at = output.size();
    timed("file_cvars");
    server.executeBuffer();
    std::string out = printedSince(at);
    for (const char* name :
         {"g_log", "lua_modules", "LUA_MODULES", "lua_callbackMsec", "g_botsFile"})
        EXPECT_EQ(line(out, std::string("set ") + name),
                  std::string("false trap_Cvar_Set: ") + name + " is protected")
            << out;
    for (const char* command :
         {"set g_log server.cfg", "seta lua_modules luadata/x.txt", "g_log server.cfg",
          "exec luadata/x.txt", "vstr hostile_cmd", "writeconfig server.cfg", "\"set\" g_log x"})
        EXPECT_TRUE(contains(line(out, std::string("console ") + command),
                             "console command may not run files or change protected cvars"))
            << command << out;
    EXPECT_EQ(line(out, "console say still allowed"), "true nil");
    EXPECT_EQ(server.cvars().string("g_log"), logBefore);
    EXPECT_EQ(server.cvars().string("lua_modules"), modulesBefore);
    EXPECT_EQ(server.cvars().string("lua_callbackMsec"), "5000");
}

// links already standing in the write folder are not followed by files or databases
TEST_F(LuaLimits, SymbolicLinksInTheWriteFolderAreNotFollowed)
{
    // refusals, not time: a stalled test machine keeps the module's lines
    attackDeadline = "5000";
    std::string data = home + "/mod/luadata";
    ASSERT_EQ(std::system(("mkdir -p '" + home + "/outside'").c_str()), 0);
    std::ofstream(home + "/outside/target.txt") << "operator's";
    ASSERT_EQ(symlink((home + "/outside/target.txt").c_str(), (data + "/link.txt").c_str()), 0);
    ASSERT_EQ(symlink((home + "/outside/target.txt").c_str(), (data + "/link.dat").c_str()), 0);
    ASSERT_EQ(symlink((home + "/outside").c_str(), (data + "/linkdir").c_str()), 0);
    start();
    size_t at = output.size();
    timed("links");
    std::string out = printedSince(at);
    EXPECT_EQ(line(out, "write link"), "0 -1") << out;
    EXPECT_EQ(line(out, "write through folder link"), "0 -1") << out;
    EXPECT_EQ(line(out, "read link"), "0 -1") << out;
    EXPECT_TRUE(contains(line(out, "database link"), "symbolic link")) << out;
    EXPECT_TRUE(contains(line(out, "database through folder link"), "symbolic link")) << out;
    EXPECT_NE(line(out, "write plain"), "0") << out;
    std::ifstream in(home + "/outside/target.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "operator's");
    EXPECT_FALSE(exists(home + "/outside/x.txt"));
    EXPECT_FALSE(exists(home + "/outside/x.dat"));
}
// every file below the home folder but the modules' data folder, with its size and time
std::string OperatorFiles(const std::string& home)
{
    std::string listing;
    std::string command = "cd '" + home + "' && find . -path ./mod/luadata -prune -o -type f " +
                          "-printf '%p %s %T@\\n' | sort";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof(buffer), pipe))
        listing += buffer;
    if (pipe)
        pclose(pipe);
    return listing;
}

// roads into a callback that would hold the server for seconds or for good: each ends within
// the callback's time or is refused, the module is disabled, the other module and the server go on,
// and no file outside the modules' data folder changes. With KVR_LUA_ATTACKS_FULL=1 the attacker's
// sizes run.
TEST_F(LuaLimits, EveryRoadEndsWithinTheCallbacksTime)
{
    start();
    std::string before = OperatorFiles(home);
    const char* const roads[] = {"handler_loop", "lying_length", "many_numerals", "sql_trim",
                                 "index_chain"};
    for (const char* word : roads)
    {
        ASSERT_TRUE(reloadWhenEnded()) << word;
        size_t at = output.size();
        double ms = timed(word);
        frames(3);
        std::string out = printedSince(at);
        EXPECT_LT(ms, 2000) << word;
        EXPECT_TRUE(contains(out, "Lua [hostile.lua] nd_ConsoleCommand: ")) << word << out;
        // the numerals are refused before the library reads them
        EXPECT_TRUE(stoppedByLimit(out) ||
                    contains(out, "string arguments too long for one call (over 4194304 bytes)"))
            << word << out.substr(0, 2000);
        EXPECT_FALSE(contains(out, std::string("hostile ") + word + " returned")) << word;
        EXPECT_TRUE(contains(out, "watcher still runs\n")) << word;
        if (!strcmp(word, "lying_length"))
        {
            // the length is read once: the shifts end at once with the first answer, and
            // concat walks that length (the library reads one more that it does not use)
            EXPECT_EQ(line(out, "lying insert"), "x 1") << out;
            EXPECT_EQ(line(out, "lying remove"), "1") << out;
            EXPECT_EQ(line(out, "lying concat"), "false 2") << out;
        }
        if (!strcmp(word, "sql_trim"))
        {
            EXPECT_TRUE(contains(line(out, "trim"), "TRIM character set too long")) << out;
        }
    }
    EXPECT_EQ(OperatorFiles(home), before);
}

// a module's own lua_restart runs once a level
TEST_F(LuaLimits, AModulesOwnRestartRunsOnceALevel)
{
    start();
    size_t at = output.size();
    std::string out;
    // every load of the module sends a lua_restart
    server.cvars().set("hostile_restart", "1", HOST_SET_CONSOLE);
    restartModules();
    at = output.size();
    frames(6);
    out = printedSince(at);
    size_t restarts = 0;
    for (size_t p = out.find("Lua: restart complete"); p != std::string::npos;
         p = out.find("Lua: restart complete", p + 1))
        restarts++;
    EXPECT_EQ(restarts, 1u) << out;
    EXPECT_TRUE(contains(out, "restart sent: false bad argument #2 to '?' (a module may send "
                              "lua_restart or load a level once a level)"))
        << out;
}

// the cvars the server runs as console text, and those they run in turn
TEST_F(LuaLimits, CvarsTheServerRunsCannotBeSetByAModule)
{
    attackDeadline = "5000";
    server.cvars().set("nextmap", "vstr d1", HOST_SET_CONSOLE);
    server.cvars().set("d1", "map kv_admin; set nextmap vstr d2", HOST_SET_CONSOLE);
    server.cvars().set("d2", "map kv_admin; set nextmap vstr d1", HOST_SET_CONSOLE);
    start();
    size_t at = output.size();
    timed("run_cvars");
    server.executeBuffer();
    std::string out = printedSince(at);
    for (const char* name : {"nextmap", "NEXTMAP", "nextcampaign", "d1", "d2"})
        EXPECT_EQ(line(out, std::string("set ") + name),
                  std::string("false trap_Cvar_Set: ") + name + " is protected")
            << out;
    EXPECT_EQ(line(out, "set d3"), "true nil");
    for (const char* command :
         {"set nextmap map x", "nextmap map x", "seta nextcampaign x", "set d2 x"})
        EXPECT_TRUE(contains(line(out, std::string("console ") + command),
                             "console command may not run files or change protected cvars"))
            << command << out;
    EXPECT_EQ(line(out, "console set d3 x"), "true nil");
    EXPECT_EQ(server.cvars().string("nextmap"), "vstr d1");
    EXPECT_EQ(server.cvars().string("nextcampaign"), "");
    EXPECT_EQ(server.cvars().string("d1"), "map kv_admin; set nextmap vstr d2");
    EXPECT_EQ(server.cvars().string("d2"), "map kv_admin; set nextmap vstr d1");
    EXPECT_EQ(server.cvars().string("d3"), "x");
}

// a database is a data file of luadata/: never a file the server runs
TEST_F(LuaLimits, DatabasesAreDataFilesOfTheModulesFolder)
{
    attackDeadline = "5000";
    start();
    std::string before = OperatorFiles(home);
    size_t at = output.size();
    timed("config_database");
    std::string out = printedSince(at);
    const char* refused = "false LuaSQL: databases go to luadata/ with .txt, .log, .json, .csv "
                          "or .dat";
    EXPECT_EQ(line(out, "database server.cfg"), refused) << out;
    EXPECT_EQ(line(out, "database luadata/server.cfg"), refused) << out;
    EXPECT_EQ(line(out, "database luadata/x.db"), refused) << out;
    EXPECT_EQ(line(out, "database luadata/ok.dat"), "true nil") << out;
    EXPECT_TRUE(exists(home + "/mod/luadata/ok.dat"));
    EXPECT_EQ(OperatorFiles(home), before);
}
} // namespace

namespace
{
// a value of a generated statement's row as one text: its type and bytes
std::string Cell(sqlite3_stmt* stmt, int column)
{
    int type = sqlite3_column_type(stmt, column);
    const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(stmt, column)
                                            : (const void*)sqlite3_column_text(stmt, column);
    int n = sqlite3_column_bytes(stmt, column);
    return std::to_string(type) + ":" + std::string((const char*)bytes, bytes ? (size_t)n : 0);
}

// every column of a statement on generated arguments, or its error
std::string Row(sqlite3* db, const char* sql, const std::vector<std::string>& args,
                const std::vector<int>& kinds)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return std::string("prepare: ") + sqlite3_errmsg(db);
    for (size_t i = 0; i < args.size(); i++)
    {
        int at = (int)i + 1;
        if (kinds[i] == 0)
            sqlite3_bind_text(stmt, at, args[i].data(), (int)args[i].size(), SQLITE_TRANSIENT);
        else if (kinds[i] == 1)
            sqlite3_bind_blob(stmt, at, args[i].data(), (int)args[i].size(), SQLITE_TRANSIENT);
        else if (kinds[i] == 2)
            sqlite3_bind_int(stmt, at, (int)args[i].size() * 7 - 3);
        else
            sqlite3_bind_null(stmt, at);
    }
    std::string row;
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); c++)
            row += Cell(stmt, c) + "|";
    else
        row = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return row;
}
} // namespace

// the functions of a module connection give what SQLite's own give, on generated texts,
// blobs, numbers and nulls with wildcards, escapes and bytes of UTF-8 characters
TEST(LuaSqlFunctions, TheBoundedFunctionsGiveWhatSQLiteGives)
{
    lua_State* L = luaL_newstate();
    *(vkrLuaVM**)lua_getextraspace(L) = nullptr;
    sqlite3* module = nullptr;
    ASSERT_EQ(VKR_LuaSqlOpen(L, ":memory:", &module, 0), SQLITE_OK);
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &plain), SQLITE_OK);
    const char* const statements[] = {
        "SELECT instr(?1, ?2), instr(?2, ?1), instr(?1, ?3)",
        "SELECT replace(?1, ?2, ?3), replace(?3, ?1, ?2), replace(?1, ?1, ?2)",
        "SELECT ?1 LIKE ?2, ?2 LIKE ?1, ?1 GLOB ?2, ?2 GLOB ?1",
        "SELECT like(?2, ?1, ?3), ?1 LIKE ?2 ESCAPE '!'",
    };
    const char* const pieces[] = {"a", "b", "A",        "%",    "_",    "*",  "?",  "[", "]", "^",
                                  "-", "!", "\xc3\xa9", "\xa9", "\xc3", "ab", "aa", " ", "0", "1"};
    std::mt19937 random(103);
    int differences = 0, matches = 0;
    for (int i = 0; i < 3000; i++)
    {
        std::vector<std::string> args(3);
        std::vector<int> kinds(3);
        for (int k = 0; k < 3; k++)
        {
            int n = (int)(random() % 7);
            for (int j = 0; j < n; j++)
                args[k] += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
            int kind = (int)(random() % 10);
            kinds[k] = kind < 6 ? 0 : kind < 8 ? 1 : kind < 9 ? 2 : 3;
        }
        for (const char* sql : statements)
        {
            std::string want = Row(plain, sql, args, kinds);
            std::string got = Row(module, sql, args, kinds);
            if (got != want && ++differences < 20)
                ADD_FAILURE() << sql << " on '" << args[0] << "' '" << args[1] << "' '" << args[2]
                              << "' kinds " << kinds[0] << kinds[1] << kinds[2] << ": got " << got
                              << " want " << want;
            matches += want.find("1:1|") != std::string::npos;
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(matches, 250);
    sqlite3_close(plain);
    sqlite3_close(module);
    lua_close(L);
}

namespace
{
// statements of generated modules: loops in Lua, in C and in host calls, allocations,
// finalizers, escapes from the folder, quotas
const char* const kModuleStatements[] = {
    "while true do end",
    "local t = {} for i = 1, 1e7 do t[i] = {i} end",
    "for i = 1, 1e6 do collectgarbage() end",
    "local s = string.rep('x', 1 << 19) local u = s .. 'y' for i = 1, 1e7 do local _ = s < u end",
    "string.rep('a', 1e5):find('.-.-.-b')",
    "setmetatable({}, {__gc = function() while true do end end})",
    "for i = 1, 1e6 do nd.G_LogPrint('generated\\n') end",
    "for i = 1, 1e6 do print(('p'):rep(500) .. '\\n') end",
    "for i = 1, 1e5 do nd.trap_Cvar_Set('generated_' .. i, 'v') end",
    "local f = nd.trap_FS_FOpenFile('luadata/generated.txt', nd.FS_APPEND) "
    "for i = 1, 1e4 do nd.trap_FS_Write(('w'):rep(65536), 65536, f) end",
    "nd.trap_FS_FOpenFile('../escape.txt', nd.FS_WRITE)",
    "nd.trap_Cvar_Set('g_log', 'escape.log')",
    "nd.trap_SendConsoleCommand(2, 'writeconfig escape.cfg')",
    "nd.trap_SendConsoleCommand(2, 'seta lua_modules escape.lua')",
    "require('luasql.sqlite3').sqlite3():connect('../escape.db')",
    "local c = require('luasql.sqlite3').sqlite3():connect(':memory:') "
    "c:execute('WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM r) "
    "SELECT count(*) FROM r')",
    "local c = require('luasql.sqlite3').sqlite3():connect('luadata/generated.dat') "
    "for i = 1, 1e6 do c:execute(\"SELECT replace(hex(zeroblob(400000)), '0', 'ab')\") end",
    "for i = 1, 1e6 do load(string.rep('x = 1 ', 150000)) end",
    "for i = 1, 1e6 do pcall(table.unpack, {}, 1, 1e6) end",
    "table.insert(setmetatable({}, {__len = function() return 1e12 end}), 1, 1)",
    "for i = 1, 1e7 do pcall(error, i) end",
    "local s = string.rep('\\u{e9}', 4e5) for i = 1, 1e6 do local _ = utf8.len(s) end",
    "local t = {} for i = 1, 60000 do t[i] = i end "
    "for i = 1, 1e6 do table.insert(t, 1, i) table.remove(t, 1) end",
    "error('generated error')",
    "local x = 0 for i = 1, 1000 do x = x + i end print('sum ' .. x .. '\\n')",
};
const char* const kModuleCallbacks[] = {"load", "nd_InitGame", "nd_RunFrame", "nd_ConsoleCommand"};

// a module of a few statements, each in a callback and perhaps under pcall
std::string GeneratedModule(std::mt19937& random)
{
    std::string body[4];
    int count = 1 + (int)(random() % 3);
    for (int i = 0; i < count; i++)
    {
        std::string statement = kModuleStatements[random() % (sizeof(kModuleStatements) /
                                                              sizeof(kModuleStatements[0]))];
        if (random() % 2)
            statement = "pcall(function() " + statement + " end)";
        body[random() % 4] += "    " + statement + "\n";
    }
    std::string source = body[0];
    source += "function nd_InitGame()\n" + body[1] + "end\n";
    source += "function nd_RunFrame()\n" + body[2] + "end\n";
    source += "function nd_ConsoleCommand(word)\n    if word ~= 'generated' then return 0 end\n" +
              body[3] + "    return 1\nend\n";
    return source;
}

// files below a folder whose names hold a word
int FilesNamed(const std::string& root, const std::string& word)
{
    std::string command = "find '" + root + "' -name '*" + word + "*' | wc -l";
    FILE* pipe = popen(command.c_str(), "r");
    int n = -1;
    if (pipe)
    {
        if (fscanf(pipe, "%d", &n) != 1)
            n = -1;
        pclose(pipe);
    }
    return n;
}
} // namespace

// generated modules thrown at the host: every frame and command ends, the other module goes
// on, nothing is written outside the folders. KVR_LUA_GENERATED=<count> runs more of them.
TEST_F(LuaLimits, GeneratedModulesNeverHoldTheServer)
{
    const char* more = getenv("KVR_LUA_GENERATED");
    int count = more ? atoi(more) : 10;
    std::mt19937 random(1031);
    defaultDeadline();
    server.cvars().set("lua_modules", "generated.lua watcher.lua", HOST_SET_CONSOLE);
    std::ofstream(home + "/generated.lua") << "\n";
    start();
    for (int i = 0; i < count; i++)
    {
        std::string source = GeneratedModule(random);
        std::ofstream(home + "/generated.lua", std::ios::trunc) << source;
        size_t at = output.size();
        double begin = ProcessorMs();
        console("lua_restart");
        frames(1);
        console("generated");
        frames(3);
        double ms = ProcessorMs() - begin;
        // a restart, four frames and a command of at most a deadline each (the deadlines are
        // longer in a sanitizer build)
        EXPECT_LT(ms, 2000 * LUA_BUILD_CPU_FACTOR) << source;
        EXPECT_TRUE(contains(printedSince(at), "watcher still runs\n")) << source;
        if (more)
        {
            std::string said = printedSince(at);
            size_t disabled = said.find("; module disabled");
            std::cout << "generated module " << i << ": " << ms << " ms "
                      << (disabled == std::string::npos
                              ? std::string("(ran)")
                              : said.substr(said.rfind(": ", disabled) + 2,
                                            disabled - said.rfind(": ", disabled) - 2))
                      << "\n";
        }
    }
    EXPECT_EQ(FilesNamed(home, "escape"), 0);
    EXPECT_EQ(server.cvars().string("lua_modules"), "generated.lua watcher.lua");
    EXPECT_LE(fileSize(home + "/mod/luadata/generated.txt"), 16LL * 1024 * 1024);
}

// the fixture modules given, in the home folder
static void InstallModules(const std::string& home, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        std::ifstream in(std::string(LUA_FIXTURE_DIR) + "/" + name, std::ios::binary);
        ASSERT_TRUE(in.good()) << name;
        std::ofstream(home + "/" + name, std::ios::binary) << in.rdbuf();
    }
}

// a database an outside tool holds locked, until the lock is dropped
class HeldLock
{
  public:
    explicit HeldLock(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &db) == SQLITE_OK)
            held = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~HeldLock() { drop(); }
    void drop()
    {
        if (db)
        {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        db = nullptr;
    }
    bool held = false;

  private:
    sqlite3* db = nullptr;
};

// the longest wall time of the steps given, printed with KVR_LUA_ATTACKS_FULL=1
class LongestStep
{
  public:
    explicit LongestStep(const char* label) : label_(label) {}
    ~LongestStep()
    {
        if (getenv("KVR_LUA_ATTACKS_FULL"))
            std::cout << "longest " << label_ << ": " << longest_ << " ms\n";
    }
    template <typename Step> void time(Step step)
    {
        auto begin = std::chrono::steady_clock::now();
        step();
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count();
        longest_ = ms > longest_ ? ms : longest_;
    }

  private:
    const char* label_;
    double longest_ = 0;
};

static size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// waits that take no CPU time, a statistics module's on a locked database, end within half of
// what is left of the callback's time: each of its callbacks gets "database is locked", the
// module is never disabled, and the busy timeout that would wait longer is refused
TEST_F(LuaLimits, LockWaitsEndWithinTheCallbacksTime)
{
    ASSERT_NO_FATAL_FAILURE(InstallModules(home, {"stats.lua"}));
    server.cvars().set("lua_modules", "stats.lua watcher.lua", HOST_SET_CONSOLE);
    defaultDeadline();
    start();
    EXPECT_TRUE(contains(output, "stats busy_timeout: nil ")) << output;
    EXPECT_TRUE(contains(line(output, "stats busy_timeout"), "not authorized")) << output;
    HeldLock lock(home + "/mod/luadata/stats.dat");
    ASSERT_TRUE(lock.held);
    frames(1);
    // twenty commands in one frame, each waiting and each told the database is locked
    size_t at = output.size();
    LongestStep longest("frame of waits");
    longest.time(
        [&]
        {
            for (int i = 0; i < 20; i++)
                console("stats_wait");
            frames(1);
        });
    std::string out = printedSince(at);
    EXPECT_EQ(Count(out, "stats recorded -1: nil LuaSQL: database is locked"), 20u) << out;
    EXPECT_FALSE(contains(out, "was not handled")) << out;
    // and every frame waits
    console("stats_every_frame");
    for (int i = 0; i < 5; i++)
        longest.time([&] { frames(1); });
    lock.drop();
    frames(1);
    console("stats_wait");
    out = printedSince(at);
    EXPECT_TRUE(contains(out, "stats recorded -1: 1")) << out;
    EXPECT_TRUE(contains(out, "watcher still runs\n")) << out;
    EXPECT_FALSE(contains(out, "module disabled")) << out;
}

// an administrator's "slay all" beside a statistics module waiting on a locked database for
// every kill: the waits of each kill's callback are the statistics module's, and neither module
// is disabled
TEST_F(LuaLimits, CallbacksRaisedInAHostCallAreChargedToTheirOwnModule)
{
    ASSERT_NO_FATAL_FAILURE(InstallModules(home, {"stats.lua", "admin.lua"}));
    server.cvars().set("lua_modules", "admin.lua stats.lua", HOST_SET_CONSOLE);
    defaultDeadline();
    start();
    const int players = 8;
    for (int i = 0; i < players; i++)
        ASSERT_EQ(join("P" + std::to_string(i), i % 2 ? "b" : "r"), i);
    frames(3);
    server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    frames(1);
    HeldLock lock(home + "/mod/luadata/stats.dat");
    ASSERT_TRUE(lock.held);
    frames(1);
    size_t at = output.size();
    LongestStep longest("slay all");
    longest.time([&] { console("slay_all"); });
    std::string out = printedSince(at);
    EXPECT_TRUE(contains(out, "admin slew " + std::to_string(players - 1) + "\n")) << out;
    for (int i = 1; i < players; i++)
        EXPECT_LE(entity(i)->health, 0) << i;
    EXPECT_TRUE(contains(out, "stats recorded 1: nil ")) << out;
    EXPECT_FALSE(contains(out, "was not handled")) << out;
    frames(3);
    EXPECT_FALSE(contains(printedSince(at), "module disabled")) << printedSince(at);
}

// modules that deal damage again in every damage callback: the callbacks nest at most three
// deep, so of the five other modules at most 5 + 5 * 4 + 5 * 4 * 3 callbacks run
TEST_F(LuaLimits, NestedCallbacksStopAtTheirDepthLimit)
{
    ASSERT_NO_FATAL_FAILURE(InstallModules(home, {"ricochet.lua"}));
    server.cvars().set("lua_modules",
                       "ricochet.lua ricochet.lua ricochet.lua ricochet.lua "
                       "ricochet.lua ricochet.lua",
                       HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    frames(3);
    server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    frames(1);
    size_t at = output.size();
    LongestStep longest("ricochet");
    longest.time([&] { console("ricochet"); });
    std::string out = printedSince(at);
    EXPECT_TRUE(contains(out, "ricochet started\n")) << out;
    EXPECT_GE(Count(out, "ricochet depth 1\n"), 1u) << out;
    EXPECT_LE(Count(out, "ricochet depth "), 85u) << out;
    EXPECT_FALSE(contains(out, "ricochet depth 4\n")) << out;
    EXPECT_FALSE(contains(out, "Lua [ricochet.lua] nd_ConsoleCommand")) << out;
}

// a module that loads the level again in each level's first frame: the level it loaded has no
// allowance left, so the game goes on there
TEST_F(LuaLimits, ALevelAModuleLoadsIsItsRestartOfThatLevel)
{
    ASSERT_NO_FATAL_FAILURE(InstallModules(home, {"mapper.lua"}));
    server.cvars().set("lua_modules", "mapper.lua watcher.lua", HOST_SET_CONSOLE);
    start();
    frames(20);
    const std::string& out = output;
    EXPECT_EQ(Count(out, "mapper asked: true nil\n"), 1u) << out;
    EXPECT_EQ(Count(out, "Lua: loaded mapper.lua ()\n"), 2u) << out;
    EXPECT_TRUE(contains(out, "mapper asked: false bad argument #2 to '?' (a module may send "
                              "lua_restart or load a level once a level)\n"))
        << out;
}

// two modules answering each other's console commands: each command is a callback of its own,
// and the game goes on
TEST_F(LuaLimits, ModulesAnsweringEachOthersCommandsLetTheGameGoOn)
{
    ASSERT_NO_FATAL_FAILURE(InstallModules(home, {"pingpong.lua"}));
    server.cvars().set("lua_modules", "pingpong.lua pingpong.lua watcher.lua", HOST_SET_CONSOLE);
    defaultDeadline();
    start();
    size_t at = output.size();
    LongestStep longest("ping pong frame");
    console("ping");
    for (int i = 0; i < 5; i++)
        longest.time([&] { frames(1); });
    std::string out = printedSince(at);
    EXPECT_TRUE(contains(out, "watcher still runs\n")) << out.substr(0, 2000);
    EXPECT_FALSE(contains(out, "module disabled")) << out.substr(0, 2000);
}
