// The nd library of Lua modules in the real server module: entity and player
// fields, cvars, administration, files and SQL, driven by the fixture modules
// of data/lua through console words.

#include <sqlite3.h>

#include "match_host_fixture.h"
#include "vkr_lua.h"

namespace
{
// Each test copies a fixture module into home, starts the server, sends console words and compares
// the labelled lines that come back. module() comes before start(), so the file and the cvar are
// in place when the server starts. In the expectations an accepted call mostly reads "ok" and its
// results, and a refused one the error text alone.
class LuaLibrary : public MatchHostTest
{
  protected:
    // Copies the fixture into home under its own name and makes it the only entry of lua_modules.
    // A test that wants two modules sets the cvar again afterwards. The function is void because
    // ASSERT_TRUE returns from it on failure.
    void module(const std::string& name)
    {
        std::ifstream in(std::string(LUA_FIXTURE_DIR) + "/" + name, std::ios::binary);
        ASSERT_TRUE(in.good()) << name;
        std::ofstream(home + "/" + name, std::ios::binary) << in.rdbuf();
        server.cvars().set("lua_modules", name, HOST_SET_CONSOLE);
    }
    // runs a console word of the fixture and answers what it printed
    std::string run(const std::string& word)
    {
        // The mark is taken before the word runs, so the answer holds nothing printed earlier.
        // Text that comes in a later frame is not in it; such tests keep a mark of their own and
        // call printedSince().
        size_t at = output.size();
        console(word);
        return printedSince(at);
    }
    // the line of a label, without its end
    static std::string line(const std::string& text, const std::string& label)
    {
        // The ": " belongs to the search, so "console" does not stop at "console semicolon: ". The
        // first match anywhere in the text counts, so a label must not be the tail of an earlier
        // one. In "ammo 5: ok nil\n" the match is at 0, the value starts at 0 + 6 + 2 = 8 and the
        // line end at 14 leaves the six characters "ok nil".
        size_t at = text.find(label + ": ");
        // A missing label gives a marker such as "<no slap>", which matches no expected value and
        // names the label in the failure message.
        if (at == std::string::npos)
            return "<no " + label + ">";
        at += label.size() + 2;
        // Without a line end find() gives npos, and the oversized count makes substr() take all up
        // to the end of the text.
        return text.substr(at, text.find('\n', at) - at);
    }
};

TEST_F(LuaLibrary, EntityFieldsAreReadWithStrictRanges)
{
    module("nd_entities.lua");
    start();
    // The slots are asserted because the expectations below go by number: Alpha must be 0 and
    // Bravo 1.
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    frames(3);
    std::string out = run("fields");
    EXPECT_EQ(line(out, "netname 0"), "ok Alpha");
    EXPECT_EQ(line(out, "netname 70"), "integer outside allowed range");
    // A slot nobody has joined reads as nil without an error, while 70 above is refused as an
    // index.
    EXPECT_EQ(line(out, "netname 5"), "ok nil");
    EXPECT_EQ(line(out, "connected 1"), "ok 2");
    EXPECT_EQ(line(out, "team 1"), "ok 2");
    // The expected health comes from the server's own entity, so the test does not depend on the
    // amount a player spawns with.
    EXPECT_EQ(line(out, "health 0"), "ok " + std::to_string(entity(0)->health));
    // The spot is an entity but no client: player fields refuse it and blame the first argument,
    // while health works on it and reads back 5000.
    EXPECT_EQ(line(out, "spot player field"), "player field requires client entity");
    EXPECT_EQ(line(out, "spot player field kind"), "argument #1");
    EXPECT_EQ(line(out, "spot health"), "ok nil");
    EXPECT_EQ(line(out, "spot health read"), "ok 5000");
    EXPECT_EQ(line(out, "unknown field"), "unsupported gentity field: s.eType");
    EXPECT_EQ(line(out, "stats index 16"), "integer outside allowed range");
    // Only x and y are compared, z is left open. The trailing space ends the second number, so 0
    // cannot match the start of a longer one.
    EXPECT_TRUE(contains(out, "origin 0: -300 0 ")) << out;
}

TEST_F(LuaLibrary, SettersChangeOnlyLivePlayersWithinTheirRanges)
{
    module("nd_entities.lua");
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    frames(3);
    std::string out = run("setters");
    EXPECT_EQ(line(out, "ammo 5"), "ok nil");
    EXPECT_EQ(line(out, "ammo read"), "ok 30");
    // The value is checked twice, through the module's getter and in the player state itself, so a
    // setter that only changed what Lua sees would fail here.
    EXPECT_EQ(client(0)->ps.ammo[5], 30);
    EXPECT_EQ(line(out, "ammo value alone"), "array setter requires index and value");
    EXPECT_EQ(line(out, "ammo value alone kind"), "argument #3");
    EXPECT_EQ(line(out, "ammo 1000"), "integer outside allowed range");
    EXPECT_EQ(line(out, "muted 0 1"), "ok nil");
    EXPECT_EQ(line(out, "muted read"), "ok 1");
    EXPECT_EQ(line(out, "muted 1 1"), "integer outside allowed range");
    EXPECT_EQ(line(out, "health 0"), "integer outside allowed range");
    EXPECT_EQ(line(out, "health 77"), "ok nil");
    EXPECT_EQ(line(out, "health read"), "ok 77");
    EXPECT_EQ(entity(0)->health, 77);
    // NaN compares false with every limit, so a plain "greater than" check would let it pass. It
    // therefore has a case beside the far origin, and both must give the same message.
    const char* vectorError = "finite vector components within +/-1000000 required";
    EXPECT_EQ(line(out, "nan origin"), vectorError);
    EXPECT_EQ(line(out, "far origin"), vectorError);
    EXPECT_EQ(line(out, "teleport"), "ok nil");
    EXPECT_EQ(line(out, "classname set"), "readonly or unsupported gentity field: classname");
    EXPECT_EQ(line(out, "three args"), "scalar setter accepts value or zero index and value");
    EXPECT_EQ(line(out, "three args kind"), "argument #3");
}

// the safe forms: one-line console commands and log entries, kicks by slot
TEST_F(LuaLibrary, AdministrationActsOnSlotsAndRefusesInjectedLines)
{
    module("nd_entities.lua");
    start();
    // The colour codes split the name, so a lookup has to drop them to find "Alpha" in slot 0. The
    // last two names both come down to "twin" once codes and case are ignored, which makes that
    // name ambiguous.
    ASSERT_EQ(join("^1Al^7pha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    ASSERT_EQ(join("^1Twin", "r"), 2);
    ASSERT_EQ(join("^2tWin", "b"), 3);
    frames(3);
    int health = entity(1)->health;
    // The slap is expected to leave 1 health, which shows a loss only if the player had more than
    // that before.
    ASSERT_GT(health, 1);
    std::string out = run("admin probe");
    EXPECT_EQ(line(out, "lookup plain"), "ok 1");
    EXPECT_EQ(line(out, "lookup coloured"), "ok 0");
    EXPECT_EQ(line(out, "lookup digits"), "ok 1");
    // Every lookup without a single answer gives -1 and no error: the empty slot, the overlong
    // number and the name that fits two players.
    EXPECT_EQ(line(out, "lookup empty slot"), "ok -1");
    EXPECT_EQ(line(out, "lookup long digits"), "ok -1");
    EXPECT_EQ(line(out, "lookup twins"), "ok -1");
    EXPECT_EQ(line(out, "slap"), "ok true");
    EXPECT_EQ(line(out, "slapped health"), "ok 1");
    EXPECT_EQ(line(out, "damage rifle"), "bullet damage requires native hit geometry");
    EXPECT_EQ(line(out, "damage flag 4"), "unsupported damage flags");
    EXPECT_EQ(line(out, "damage gone"), "client is disconnected");
    EXPECT_EQ(line(out, "sound outside"), "relative sound/ path required");
    EXPECT_EQ(line(out, "sound"), "ok nil");
    EXPECT_EQ(line(out, "log newline"), "log text must be one line without ';'");
    EXPECT_EQ(line(out, "log"), "ok nil");
    EXPECT_EQ(line(out, "console semicolon"), "console command must be one line without ';'");
    EXPECT_EQ(line(out, "console"), "ok nil");
    // The line end is part of the expected text, as it separates this command from whatever is
    // queued after it.
    EXPECT_TRUE(queued("say hello\n"));
    // the line end a module writes is taken, a second line is not
    EXPECT_EQ(line(out, "console line end"), "ok nil");
    EXPECT_TRUE(queued("say line end\n"));
    EXPECT_EQ(line(out, "console two lines"), "console command must be one line without ';'");
    // A refused command is dropped as a whole: its first line must not be queued on its own.
    EXPECT_FALSE(queued("say one\n"));
    EXPECT_FALSE(queued("say hi; quit\n"));
    EXPECT_EQ(line(out, "cvar get"), "ok abc");
    EXPECT_EQ(line(out, "argv 1"), "ok probe");
    // Without the C++ escapes this is \b\2\a\9, keys and values in turn: b holds 2 and a holds 9,
    // in that order.
    EXPECT_EQ(line(out, "info set"), "ok \\b\\2\\a\\9");
    EXPECT_EQ(line(out, "info bad key"), "invalid info key");
    EXPECT_EQ(line(out, "info full"), "info string capacity exceeded");
    EXPECT_EQ(line(out, "team word"),
              "team must be axis, allies or spectator (red/blue/s aliases)");
    EXPECT_EQ(line(out, "server command"), "invalid client slot");
    EXPECT_EQ(line(out, "self"), "ok 0");
    // The lines from here tell how calls meet a dead player: a second gib and a slap just answer
    // false, while setting health and teleporting end in an error.
    EXPECT_EQ(line(out, "gib"), "ok true");
    EXPECT_EQ(line(out, "gib again"), "ok false");
    EXPECT_EQ(line(out, "slap dead"), "ok false");
    EXPECT_EQ(line(out, "health dead"), "cannot resurrect dead player with health setter");
    EXPECT_EQ(line(out, "teleport dead"), "cannot teleport dead player");
    EXPECT_EQ(line(out, "drop"), "ok nil");
    // The reason is read from the server's own slot 1, so the drop has to reach Bravo and carry
    // the module's text.
    EXPECT_EQ(server.client(1).dropReason, "bye");
    // The whole output is searched, not only the answer of the word, so the forged text may not
    // show up at any time in the test.
    EXPECT_FALSE(contains(output, "forged"));
    EXPECT_TRUE(contains(output, "admin note\n"));
}

// Gives the server separate read and write folders, home and home/mod, so that a test can tell
// from the place of a file which of the two was used.
class LuaFiles : public LuaLibrary
{
  protected:
    // The base runs first because home and server are used below. A fatal failure inside it would
    // only leave the base's function, so the macro is needed to end this one too.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LuaLibrary::SetUp());
        // The folder has to exist before local.txt is written, since an ofstream creates files but
        // no folders. The quotes keep a home path with spaces in one piece.
        ASSERT_EQ(std::system(("mkdir -p '" + home + "/mod'").c_str()), 0);
        // the write folder is home/mod: fs_homepath is home and fs_game "mod"; the map and
        // the modules stay in home, a folder the host reads
        server.setRoots(KVR_DATA_DIR, home, home + "/mod");
        std::ofstream(home + "/mod/local.txt") << "local text";
    }
    // True if the path can be opened for reading, so a file without read permission counts as
    // missing.
    static bool exists(const std::string& path) { return std::ifstream(path).good(); }
};

TEST_F(LuaFiles, PathsOutsideTheGameFolderAndConfigurationWritesAreRefused)
{
    module("nd_files.lua");
    start();
    std::string out = run("paths");
    // Three different breaches share one message, so these lines show that each is refused but not
    // which rule caught it.
    const char* traversal = "expected relative VFS path without traversal";
    EXPECT_EQ(line(out, "dotdot"), traversal);
    EXPECT_EQ(line(out, "colon"), traversal);
    EXPECT_EQ(line(out, "dollar"), traversal);
    EXPECT_EQ(line(out, "long"), "invalid VFS path length");
    EXPECT_EQ(line(out, "control"), "control character in VFS path");
    EXPECT_EQ(line(out, "mode 3"), "unsupported filesystem mode");
    const char* writes = "writes go to luadata/ with .txt, .log, .json, .csv or .dat";
    EXPECT_EQ(line(out, "write cfg"), writes);
    EXPECT_EQ(line(out, "write lua"), writes);
    // A missing file is no error: the call succeeds with handle 0 and length -1, where opening the
    // 11 bytes of "hello world" gives 1 and 11 in the next test.
    EXPECT_EQ(line(out, "missing"), "ok 0 -1");
    // The error text alone would not show that nothing was created, so the disk is checked as
    // well.
    EXPECT_FALSE(exists(home + "/server.cfg"));
    EXPECT_FALSE(exists(home + "/luadata/evil.lua"));
}

TEST_F(LuaFiles, ReadsStopAtTheEndAndHandlesKeepTheirMode)
{
    module("nd_files.lua");
    start();
    std::string out = run("readwrite");
    EXPECT_EQ(line(out, "write"), "ok 11 nil");
    EXPECT_EQ(line(out, "write too long"), "length exceeds string size");
    EXPECT_EQ(line(out, "read write handle"), "file is not open for reading");
    EXPECT_EQ(line(out, "closed"), "file handle is not open in this Lua VM");
    EXPECT_EQ(line(out, "read open"), "1 11");
    // The reads share one position: five bytes give "hello", the next read gives " world" with its
    // leading space, hence the two spaces after "ok". At the end the result is an empty string,
    // not an error, which again leaves two spaces before "nil".
    EXPECT_EQ(line(out, "read 5"), "ok hello nil");
    EXPECT_EQ(line(out, "read rest"), "ok  world nil");
    EXPECT_EQ(line(out, "read more"), "ok  nil");
    EXPECT_EQ(line(out, "read huge"), "length must be between 0 and 1048576 bytes");
    EXPECT_EQ(line(out, "write read handle"), "file is not open for writing");
    EXPECT_EQ(line(out, "local"), "ok local text nil");
    // The file is read back from the write folder without Lua, which shows where luadata/ lies and
    // that the refused calls added nothing to it.
    std::ifstream in(home + "/mod/luadata/notes.txt");
    // The extra parentheses keep the compiler from taking this line as the declaration of a
    // function.
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "hello world");
}

TEST_F(LuaFiles, TheThirtyThirdOpenFailsAndTheLowestFreeHandleIsReused)
{
    module("nd_files.lua");
    start();
    std::string out = run("handles");
    EXPECT_TRUE(contains(out, "last handle: 32\n"));
    EXPECT_EQ(line(out, "33rd"), "Lua VM file handle limit reached (32)");
    // The new handle is 5, a number within the 32 and not one past them. The 10 matches the size
    // of "local text" from SetUp.
    EXPECT_EQ(line(out, "reopen"), "ok 5 10");
}

TEST_F(LuaFiles, HandlesArePrivateToTheirModule)
{
    module("nd_files.lua");
    // This must follow module(), which sets the cvar to a single name. Listing the same file twice
    // loads it as two modules, and handle 1 held by slot 0 must mean nothing in the other one.
    server.cvars().set("lua_modules", "nd_files.lua nd_files.lua", HOST_SET_CONSOLE);
    start();
    std::string out = run("foreign");
    EXPECT_TRUE(contains(out, "slot 0 holds 1\n"));
    EXPECT_EQ(line(out, "foreign handle"), "file handle is not open in this Lua VM");
}

TEST_F(LuaFiles, ListsMergeTheHostAndLocalFoldersOnce)
{
    ASSERT_EQ(
        std::system(("mkdir -p '" + home + "/mod/luadata/sub' '" + home + "/mod/extra'").c_str()),
        0);
    // The first two names differ only in case and lie in different folders, so they test the
    // merge: a list that compared names exactly would show both. c.log is there to be left out by
    // the extension.
    std::ofstream(home + "/luadata/a.txt") << "1";
    std::ofstream(home + "/mod/luadata/A.TXT") << "2";
    std::ofstream(home + "/mod/luadata/b.txt") << "3";
    std::ofstream(home + "/mod/luadata/c.log") << "4";
    module("nd_files.lua");
    start();
    std::string out = run("list");
    // Either spelling of the shared name is accepted, but it may appear only once and b.txt must
    // follow it.
    EXPECT_TRUE(contains(out, "txt files: A.TXT,b.txt\n") ||
                contains(out, "txt files: a.txt,b.txt\n"))
        << out;
    EXPECT_TRUE(contains(out, "extra")) << out;
    EXPECT_EQ(line(out, "bad extension"), "invalid file extension");
}

TEST_F(LuaFiles, DatabasesAreStoredUnderTheGameFolderAndReadBack)
{
    module("nd_sql.lua");
    start();
    std::string out = run("store");
    EXPECT_TRUE(contains(out, "row: bravo 5\nrow: alpha 3\n")) << out;
    // the file as SQLite itself reads it
    sqlite3* db = nullptr;
    // Opened read-only, SQLite does not create a missing file. The open then fails here instead of
    // giving an empty database.
    ASSERT_EQ(sqlite3_open_v2((home + "/mod/luadata/stats.dat").c_str(), &db, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sum(n) FROM kills", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The sum of the two rows printed above, 5 + 3.
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 8);
    // The statement goes first, because sqlite3_close() refuses to close a connection that still
    // has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // ATTACH and VACUUM INTO are refused by the authorizer, schema edits by defensive mode
    EXPECT_TRUE(contains(line(out, "attach"), "ok nil LuaSQL: not authorized")) << out;
    EXPECT_TRUE(contains(line(out, "vacuum into"), "ok nil LuaSQL: authorization denied")) << out;
    EXPECT_TRUE(contains(line(out, "temp dir"), "ok nil LuaSQL: not authorized")) << out;
    EXPECT_TRUE(contains(line(out, "schema edit"), "may not be modified")) << out;
    // The refused statements must not leave a file behind either.
    EXPECT_FALSE(exists(home + "/mod/copy.db"));
    EXPECT_FALSE(exists(home + "/mod/other.db"));
}

// a write folder that does not exist yet is made for the first database
TEST_F(LuaFiles, TheWriteFolderIsMadeForTheFirstDatabase)
{
    // Replaces the folders of SetUp before the start. home/fresh is asserted to be absent, so its
    // later presence can only come from this run.
    server.setRoots(KVR_DATA_DIR, home, home + "/fresh");
    ASSERT_FALSE(exists(home + "/fresh"));
    module("nd_sql.lua");
    start();
    std::string out = run("store");
    EXPECT_TRUE(contains(out, "row: bravo 5\nrow: alpha 3\n")) << out;
    // Both levels are checked at once: the write folder and the luadata folder inside it had to be
    // made.
    EXPECT_TRUE(exists(home + "/fresh/luadata/stats.dat"));
}

TEST_F(LuaFiles, DatabasePathsOutsideTheGameFolderAreRefused)
{
    module("nd_sql.lua");
    start();
    std::string out = run("paths");
    EXPECT_EQ(line(out, "dotdot"), "LuaSQL: invalid database path");
    EXPECT_EQ(line(out, "inner dotdot"), "LuaSQL: invalid database path");
    EXPECT_EQ(line(out, "outside"), "LuaSQL: database must be under fs_homepath/fs_game");
    EXPECT_EQ(line(out, "uri"), "LuaSQL: database must be under fs_homepath/fs_game");
    EXPECT_TRUE(contains(line(out, "inside"), "ok SQLite3 connection")) << out;
    EXPECT_TRUE(contains(line(out, "missing folder"), "ok nil LuaSQL: unable to open")) << out;
    EXPECT_TRUE(contains(out, "memory: 42\n"));
    // The limit is the largest signed 32-bit number. Zero belongs to the range and is accepted
    // below, a fraction or a negative number is not.
    const char* timeout = "timeout must be an integer from 0 to 2147483647";
    EXPECT_EQ(line(out, "fraction timeout"), timeout);
    EXPECT_EQ(line(out, "negative timeout"), timeout);
    EXPECT_TRUE(contains(line(out, "zero timeout"), "ok SQLite3 connection")) << out;
    EXPECT_EQ(line(out, "not env"), "LuaSQL: environment expected");
    // databases go where the module's files go, with their extensions
    const char* dataOnly = "LuaSQL: databases go to luadata/ with .txt, .log, .json, .csv or .dat";
    EXPECT_EQ(line(out, "server config"), dataOnly);
    EXPECT_EQ(line(out, "outside data folder"), dataOnly);
    EXPECT_EQ(line(out, "other extension"), dataOnly);
    EXPECT_FALSE(exists(home + "/mod/server.cfg"));
    EXPECT_FALSE(exists(home + "/mod/stats.dat"));
    // The one file expected to exist: it shows that databases do get written in this run, so the
    // missing files around it mean a refusal.
    EXPECT_TRUE(exists(home + "/mod/luadata/abs.dat"));
    EXPECT_FALSE(exists(home + "/escape.db"));
    EXPECT_FALSE(exists("/tmp/outside.db"));
}

// a module that sets the folder cvars, or an operator, moves neither its files nor its
// databases: the host's folder cvars are write protected, and the Lua host takes them once
TEST_F(LuaFiles, TheFoldersAreFixedWhenTheHostStartsAndProtectedCvarsAreRefused)
{
    // The write folder is made of fs_homepath and fs_game. elsewhere/mod is where it would lie if
    // only the first had moved, elsewhere/elsewhere if both had.
    ASSERT_EQ(
        std::system(
            ("mkdir -p '" + home + "/elsewhere/mod' '" + home + "/elsewhere/elsewhere'").c_str()),
        0);
    // Each of the two places holds a secret.txt, so a folder that did move would show itself by a
    // successful open.
    std::ofstream(home + "/elsewhere/mod/secret.txt") << "secret";
    std::ofstream(home + "/elsewhere/elsewhere/secret.txt") << "secret";
    module("confine.lua");
    start();
    std::string out = run("cvars");
    // FS_GAME is in capitals on purpose: the protection has to ignore case, and the message
    // repeats the name as the module wrote it.
    for (const char* name :
         {"fs_homepath", "FS_GAME", "fs_basepath", "mapname", "gamename", "g_restarted"})
        EXPECT_EQ(line(out, std::string("set ") + name),
                  std::string("trap_Cvar_Set: ") + name + " is protected")
            << out;
    EXPECT_EQ(server.cvars().string("fs_homepath"), home);
    EXPECT_EQ(server.cvars().string("fs_game"), "mod");
    // An ordinary cvar can still be set, so the refusals above depend on the name and not on the
    // call.
    EXPECT_EQ(line(out, "set lua_note"), "ok nil nil");
    EXPECT_EQ(line(out, "note value"), "kept");

    // the module's console commands, then the level it asked for
    size_t at = output.size();
    // The answer of run() is not used. The text is cut later from the same mark, so it also holds
    // what the two frames after the word print.
    run("leave " + home + "/elsewhere");
    frames(2);
    std::string said = printedSince(at);
    // the module's lines are refused before they reach the console
    for (const char* name : {"fs_homepath", "fs_game", "fs_basepath"})
        EXPECT_EQ(line(said, std::string("leave ") + name),
                  "console command may not run files or change protected cvars")
            << said;
    EXPECT_EQ(server.cvars().string("fs_homepath"), home);
    EXPECT_EQ(server.cvars().string("fs_game"), "mod");
    EXPECT_EQ(server.cvars().string("fs_basepath"), KVR_DATA_DIR);
    out = run("escape");
    // -1 is the length given for a file that was not found, although secret.txt lies in both other
    // places.
    EXPECT_EQ(line(out, "secret"), "-1");
    EXPECT_TRUE(contains(line(out, "escaped"), "SQLite3 connection")) << out;
    // The database has to land in the first write folder, and the two checks after it rule out the
    // places it could have moved to.
    EXPECT_TRUE(exists(home + "/mod/luadata/escaped.dat"));
    EXPECT_FALSE(exists(home + "/elsewhere/mod/luadata/escaped.dat"));
    EXPECT_FALSE(exists(home + "/elsewhere/elsewhere/luadata/escaped.dat"));

    // the operator is refused the same way, from the console and from a config file
    at = output.size();
    console("set fs_homepath " + home + "/elsewhere");
    std::ofstream(home + "/mod/move.cfg") << "set fs_game elsewhere\n";
    console("exec move.cfg");
    // The buffer is run before the output is cut, so that the line of move.cfg has been carried
    // out and its refusal is in the text.
    server.executeBuffer();
    said = printedSince(at);
    EXPECT_TRUE(contains(said, "fs_homepath is write protected.\n")) << said;
    EXPECT_TRUE(contains(said, "fs_game is write protected.\n")) << said;
    // a reload of the modules keeps the folders
    console("lua_restart");
    frames(1);
    out = run("escape");
    // The same word gives the same answer after the reload, so the modules did not pick up folders
    // anew.
    EXPECT_EQ(line(out, "secret"), "-1");
    EXPECT_FALSE(exists(home + "/elsewhere/mod/luadata/escaped.dat"));
}

// names of letters, digits, '-', '.', '/' and '_' without ".." or a leading slash (or dot)
TEST_F(LuaFiles, RequireTakesEveryNameOfItsRule)
{
    ASSERT_EQ(std::system(("mkdir -p '" + home + "/lib'").c_str()), 0);
    // The table returned here gives the 42 expected at the end, which proves that this very file
    // was loaded.
    std::ofstream(home + "/lib/util.lua") << "return { answer = 42 }\n";
    module("confine.lua");
    start();
    std::string out = run("require");
    // Each name breaks one part of the rule: a leading dot, two dots in a row, a leading slash, a
    // space and a colon.
    for (const char* name : {".x.y", "a..b", "/x", "a b", "a:b"})
        EXPECT_EQ(line(out, std::string("require ") + name), "invalid module name") << out;
    // These look odd but keep the rule, so they must get as far as the search and fail there as
    // missing, not as invalid.
    for (const char* name : {"x.", "x/", "a./b", "a//b", "a/.b"})
        EXPECT_TRUE(contains(line(out, std::string("require ") + name), "module missing"))
            << name << out;
    // The doubled slash passes the rule, and the file system treats it as one, so lib/util.lua is
    // found.
    EXPECT_EQ(line(out, "require lib//util"), "42");
}

TEST_F(LuaFiles, AnEndlessStatementIsInterruptedAndTheServerGoesOn)
{
    module("sql_budget.lua");
    // the default deadline: the fixture's would let the statement run for ten times 5 s of
    // CPU time at the level start, many minutes on a loaded machine
    defaultDeadline();
    start();
    // the interrupted statement ends the callback, which disables the module
    EXPECT_TRUE(contains(output, "Lua [sql_budget.lua] nd_InitGame: ")) << output;
    EXPECT_TRUE(stoppedByLimit(output)) << output;
    // The mark is set after the start, so the two frames show whether the module is still called
    // once its first callback was stopped.
    size_t at = output.size();
    frames(2);
    EXPECT_FALSE(contains(printedSince(at), "sql_budget runs on\n"));
    // A level time above zero shows that the server went on running the level without the module.
    EXPECT_EQ(server.levelTime() > 0, true);
}

// one SQL step builds no value past SQLite's length limit, so it ends at once with SQLite's
// error; sorts, concatenations and formats over long strings end with the callback's CPU
// time; the module that overran is disabled and the others go on
TEST_F(LuaFiles, NativeWorkEndsPromptlyAndTheServerGoesOn)
{
    module("native_work.lua");
    // module() copies one file only, so the second module is brought over by hand and the cvar
    // then names both.
    std::ifstream in(std::string(LUA_FIXTURE_DIR) + "/watcher.lua", std::ios::binary);
    std::ofstream(home + "/watcher.lua", std::ios::binary) << in.rdbuf();
    server.cvars().set("lua_modules", "native_work.lua watcher.lua", HOST_SET_CONSOLE);
    start();
    std::string out = run("sql");
    // The call returns nil and SQLite's message instead of raising an error, so the module goes on
    // and can answer the next words.
    const char* tooBig = "nil LuaSQL: string or blob too big";
    EXPECT_TRUE(contains(line(out, "hex randomblob"), tooBig)) << out;
    EXPECT_TRUE(contains(line(out, "replace zeroblob"), tooBig)) << out;
    EXPECT_TRUE(contains(line(out, "printf"), tooBig)) << out;
    EXPECT_TRUE(contains(line(out, "long sql"), tooBig)) << out;
    EXPECT_EQ(line(out, "small"), "2000 nil");
    // printf and format as SQLite gives them below the limit
    EXPECT_EQ(line(out, "printf digits"), "id 12345678901  3.14 7  |xxx nil");
    // The quote comes out doubled, which is how SQL writes one inside a string literal.
    EXPECT_EQ(line(out, "format"), "name=it''s nil");
    out = run("small");
    EXPECT_EQ(line(out, "small sort"), "00000 01999 11999");

    // Set only after the small cases, which should finish under the fixture's longer deadline. The
    // words below are meant to overrun, and the default ends them sooner.
    defaultDeadline();
    frames(1);
    const char* const overruns[] = {"sort", "sortby", "concat", "format"};
    for (const char* word : overruns)
    {
        out = run(word);
        // Three things are checked for each word: the error names the module and its callback, the
        // limit was the cause, and the text printed on completion is absent.
        EXPECT_TRUE(contains(out, "Lua [native_work.lua] nd_ConsoleCommand: ")) << word << out;
        EXPECT_TRUE(stoppedByLimit(out)) << word << out;
        EXPECT_FALSE(contains(out, "sorted") || contains(out, "concatenated") ||
                     contains(out, "formatted"))
            << word << out;
        // The overrun disabled the module, so without a restart the next word of the list would
        // find nothing to answer it.
        console("lua_restart");
        frames(1);
    }
    // The mark follows the last restart, so lines the watcher printed earlier do not count.
    size_t at = output.size();
    frames(4);
    EXPECT_TRUE(contains(printedSince(at), "watcher still runs\n"));
}

// Calls the version check directly and needs no server, hence TEST without the fixture. Accepted
// are 2.6 releases with a numeric third part, with or without text after it.
TEST(LuaSqlDriver, OnlyTheVersionWhoseRecordsTheHostWritesIsAccepted)
{
    const struct
    {
        // "2.60.0" must not pass as a longer form of "2.6", while "2.6" and "2.6.x" lack a numeric
        // third part. An empty or null version is refused like any other mismatch.
        const char* version;
        bool ok;
    } cases[] = {
        {"LuaSQL 2.6.0 (for Lua 5.4)", true},
        {"LuaSQL 2.6.1", true},
        {"LuaSQL 2.7.0 (for Lua 5.4)", false},
        {"LuaSQL 2.60.0", false},
        {"LuaSQL 2.6", false},
        {"LuaSQL 2.6.x", false},
        {"LuaSQL 3.0.0", false},
        {"", false},
        {nullptr, false},
    };
    // The function's result is compared with 0 to match the bool of the table. A null version is
    // replaced in the message, as a null pointer must not be streamed as text.
    for (const auto& c : cases)
        EXPECT_EQ(VKR_LuaSqlDriverVersionOk(c.version) != 0, c.ok)
            << (c.version ? c.version : "null");
}
} // namespace
