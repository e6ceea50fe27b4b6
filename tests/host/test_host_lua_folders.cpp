// The folders the stand-in host gives the server module: fs_basepath, fs_homepath and fs_game
// come from its own folders, fs_homepath/fs_game being its write folder, and nothing but the
// host may change them; run as a user runs it, a Lua module keeps its database and its files
// together in that folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host_server.h"
#include "host_test_support.h"
#include "server_process.h"

namespace
{
bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class HostFolderCvars : public HostFolderTest
{
};

TEST_F(HostFolderCvars, TheHostSetsTheFolderCvarsFromItsFolders)
{
    size_t slash = home.find_last_of('/');
    EXPECT_EQ(server.cvars().string("fs_basepath"), KVR_DATA_DIR);
    EXPECT_EQ(server.cvars().string("fs_homepath"), home.substr(0, slash));
    EXPECT_EQ(server.cvars().string("fs_game"), home.substr(slash + 1));
    // relative folders are taken from the working folder, without "." and ".." parts
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    std::string here = cwd;
    server.setRoots("data/./maps/..", "", "out/../home/");
    EXPECT_EQ(server.cvars().string("fs_basepath"), here + "/data");
    EXPECT_EQ(server.cvars().string("fs_homepath"), here);
    EXPECT_EQ(server.cvars().string("fs_game"), "home");
}

// no source but the host changes them: console and config lines (set, seta, sets, setu),
// the command line and the module
TEST_F(HostFolderCvars, NothingButTheHostChangesThem)
{
    std::vector<std::string> output;
    server.setOutput([](void* ctx, const std::string& text)
                     { static_cast<std::vector<std::string>*>(ctx)->push_back(text); },
                     &output);
    const std::string before[] = {server.cvars().string("fs_basepath"),
                                  server.cvars().string("fs_homepath"),
                                  server.cvars().string("fs_game")};
    const char* const names[] = {"fs_basepath", "fs_homepath", "fs_game"};
    for (const char* name : names)
    {
        const std::string n = name;
        for (const std::string& line :
             {"set " + n + " /tmp", "seta " + n + " x", "sets " + n + " x", "setu " + n + " x"})
        {
            output.clear();
            server.executeCommand(line);
            server.executeBuffer();
            std::string said;
            for (const std::string& text : output)
                said += text;
            EXPECT_NE(said.find(n + " is write protected.\n"), std::string::npos)
                << line << ": " << said;
        }
        EXPECT_FALSE(server.cvars().set(name, "/", HOST_SET_MODULE)) << name;
        EXPECT_FALSE(server.cvars().set(name, "/", HOST_SET_COMMAND_LINE)) << name;
        EXPECT_FALSE(server.cvars().set(name, "/", HOST_SET_CONSOLE)) << name;
    }
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(server.cvars().string(names[i]), before[i]) << names[i];
    // and they are not saved with the settings
    EXPECT_EQ(server.cvars().archiveText().find("fs_"), std::string::npos);
}

// a user's run: a module in the game folder, listed in the write folder's server.cfg; no
// folder cvar is set
// the level start may take ten deadlines (databases opened and set up there); a frame that
// takes as long is stopped at the deadline and the module disabled
TEST(HostLuaModules, TheLevelStartHasTenDeadlinesAFrameOne)
{
    std::string dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    std::string game = dir + "/game", home = dir + "/home";
    ASSERT_EQ(std::system(("mkdir -p '" + game + "' '" + home + "'").c_str()), 0);
    std::ofstream(home + "/server.cfg") << "set sv_official 0\nset lua_modules slow.lua\n";
    // each turn of the spin is a copy of a mebibyte: a few instructions for a tenth of a
    // millisecond or so, so its CPU time, never its instruction budget, ends it on any machine
    std::ofstream(game + "/slow.lua") << R"lua(local function spin(seconds)
    local start = os.clock()
    while os.clock() - start < seconds do local _ = string.rep("x", 1 << 20) end
end
function nd_InitGame(levelTime, randomSeed, restart)
    spin(0.12)
    print("started\n")
end
function nd_RunFrame(levelTime)
    spin(1.2)
    print("frame done\n")
end
)lua";
    ServerProcess server;
    ASSERT_TRUE(server.start({HALVERN_HOST_FILE, "--module", HALVERN_FILE, "--basedir",
                              KVR_DATA_DIR, "--gamedir", game, "--writedir", home, "--clients", "0",
                              "--seconds", "1", "+map", "kv_depot"}));
    server.closeInput();
    EXPECT_EQ(server.finish(), 0) << server.output();
    const std::string& out = server.output();
    EXPECT_NE(out.find("started\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("frame done\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Lua [slow.lua] nd_RunFrame: "), std::string::npos) << out;
    EXPECT_NE(out.find("callback ran past its CPU time of 50 ms; module disabled"),
              std::string::npos)
        << out;
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// a config of ten timelimit lines run on a dedicated server beside sixteen modules that look at
// every console line with some milliseconds of fixed work: every line reaches the host, which
// sets the cvar to the last value
TEST(HostLuaModules, ATenLineConfigReachesTheHostWhole)
{
    std::string dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    std::string game = dir + "/game", home = dir + "/home";
    ASSERT_EQ(std::system(("mkdir -p '" + game + "' '" + home + "'").c_str()), 0);
    std::string modules;
    for (int i = 0; i < 16; i++)
        modules += "look.lua ";
    std::ofstream(home + "/server.cfg")
        << "set sv_official 0\nset lua_modules \"" << modules << "\"\n";
    std::ofstream config(home + "/limits.cfg");
    for (int i = 101; i <= 110; i++)
        config << "timelimit " << i << "\n";
    config << "timelimit\n";
    config.close();
    std::ofstream(game + "/look.lua") << R"lua(function nd_ConsoleCommand(word)
    local x = 0
    for i = 1, 150000 do x = (x * 31 + i) % 1000003 end
    return 0
end
)lua";
    ServerProcess server;
    ASSERT_TRUE(server.start({HALVERN_HOST_FILE, "--module", HALVERN_FILE, "--basedir",
                              KVR_DATA_DIR, "--gamedir", game, "--writedir", home, "--clients", "0",
                              "--seconds", "1", "+map", "kv_depot", "+exec", "limits.cfg"}));
    server.closeInput();
    EXPECT_EQ(server.finish(), 0) << server.output();
    const std::string& out = server.output();
    EXPECT_NE(out.find("\"timelimit\" is:\"110\""), std::string::npos) << out;
    EXPECT_EQ(out.find("Unknown command"), std::string::npos) << out;
    EXPECT_EQ(out.find("module disabled"), std::string::npos) << out;
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST(HostLuaModules, AModuleKeepsItsDatabaseAndFilesInTheWriteFolder)
{
    std::string dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    std::string game = dir + "/game", home = dir + "/home";
    ASSERT_EQ(std::system(("mkdir -p '" + game + "' '" + home + "'").c_str()), 0);
    std::ofstream(home + "/server.cfg") << "set sv_official 0\nset lua_modules seen.lua\n";
    std::ofstream(game + "/seen.lua") << R"lua(local luasql = require("luasql.sqlite3")
local env = luasql.sqlite3()
function nd_InitGame(levelTime, randomSeed, restart)
    local con, err = env:connect("luadata/players.dat")
    print("connect: " .. tostring(con ~= nil) .. " " .. tostring(err) .. "\n")
    assert(con:execute("CREATE TABLE seen(name TEXT)"))
    assert(con:execute("INSERT INTO seen VALUES('Alpha')"))
    local cur = assert(con:execute("SELECT count(*), printf('%05d', 42) FROM seen"))
    print("rows: " .. table.concat({cur:fetch()}, " ") .. "\n")
    cur:close()
    con:close()
    local h = nd.trap_FS_FOpenFile("luadata/seen.txt", nd.FS_WRITE)
    nd.trap_FS_Write("Alpha\n", 6, h)
    nd.trap_FS_FCloseFile(h)
    local ok, err = pcall(nd.trap_SendConsoleCommand, 2, "set fs_homepath /tmp")
    print("set line: " .. tostring(ok) .. " " .. tostring(err) .. "\n")
    print("home: " .. nd.trap_Cvar_Get("fs_homepath") .. "/" .. nd.trap_Cvar_Get("fs_game") .. "\n")
end
)lua";
    ServerProcess server;
    ASSERT_TRUE(server.start({HALVERN_HOST_FILE, "--module", HALVERN_FILE, "--basedir",
                              KVR_DATA_DIR, "--gamedir", game, "--writedir", home, "--clients", "0",
                              "--seconds", "2", "+map", "kv_depot"}));
    server.closeInput();
    EXPECT_EQ(server.finish(), 0) << server.output();
    const std::string& out = server.output();
    EXPECT_NE(out.find("connect: true nil\n"), std::string::npos) << out;
    EXPECT_NE(out.find("rows: 1 00042\n"), std::string::npos) << out;
    EXPECT_NE(out.find("home: " + home + "\n"), std::string::npos) << out;
    // the Lua host refuses the module's line before the console sees it
    EXPECT_NE(out.find("set line: false "), std::string::npos) << out;
    EXPECT_NE(out.find("console command may not run files or change protected cvars"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("module disabled"), std::string::npos) << out;
    EXPECT_TRUE(exists(home + "/luadata/players.dat"));
    EXPECT_TRUE(exists(home + "/luadata/seen.txt"));
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}
} // namespace
