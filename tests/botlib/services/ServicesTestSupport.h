// Helpers shared by the bot library service tests: the stand-in engine, a game with this game's
// sub-folders, and a temporary folder below the test's own temp dir that is removed afterwards.
#pragma once

#include "BotSubsystems.h"
#include "ND_Game.h"
#include "FileSystem.h"
#include "Logger.h"
#include "Options.h"
#include "StandInEngine.h"

#include <gtest/gtest.h>
#include <physfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

class StandInGame : public ND_Game
{
  public:
    const char* GetModSubFolder() const override { return modSub.c_str(); }
    const char* GetNavSubfolder() const override { return "nd/nav"; }
    const char* GetScriptSubfolder() const override { return "nd/scripts"; }
    int32_t GetLogSize() override { return logSize; }

    std::string modSub = "nd";
    int32_t logSize = 100;
};

class TempFolder
{
  public:
    TempFolder()
    {
        static int counter = 0;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::ostringstream name;
        name << "botsvc_" << getpid() << "_" << counter++ << "_" << (info ? info->name() : "none");
        path = fs::path(::testing::TempDir()) / name.str();
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

inline void WriteFile(const fs::path& file, const std::string& content)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

inline void CopyFile(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to);
}

inline std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> ReadLines(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

inline fs::path TestData(const char* name)
{
    return fs::path(BOTLIB_TEST_DATA) / name;
}

// Reads a virtual file whole through the archive library.
inline std::string ReadVirtual(const char* name)
{
    PHYSFS_File* f = PHYSFS_openRead(name);
    if (!f)
        return "<missing>";
    std::string text(static_cast<size_t>(PHYSFS_fileLength(f)), '\0');
    PHYSFS_readBytes(f, &text[0], text.size());
    PHYSFS_close(f);
    return text;
}

// Puts the engine and a game in place and clears every service's global state
// afterwards, so tests may run in one process in any order.
class ServicesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        base = tmp.path / "base";
        home = tmp.path / "home";
        mod = base / "nd";
        fs::create_directories(mod);
        fs::create_directories(home);
        WriteFile(base / "vexabot_nd.so", "");
        engine.botPath = (base / "vexabot_nd.so").string();
        engine.logPath = home.string();
        game = std::make_shared<StandInGame>();
        // a new manager starts without an engine: name the engine after making it
        IGameManager::GetInstance()->m_Game = game;
        g_EngineFuncs = &engine;
        IGame::m_GameMsec = 0;
    }

    void TearDown() override
    {
        Options::Shutdown();
        if (PHYSFS_isInit())
            PHYSFS_deinit();
        g_Logger.Stop();
        g_Logger.SetLogMask(LOG_ALL);
        g_Logger.SetFileSizeLimit(-1);
        g_EngineFuncs = nullptr;
        IGameManager::DeleteInstance();
        IGame::m_GameMsec = 0;
    }

    // a file system whose write folder and only mount is the temp folder
    void StartRawFileSystem()
    {
        ASSERT_TRUE(FileSystem::InitRawFileSystem(tmp.path.string()));
        ASSERT_TRUE(FileSystem::SetWriteDirectory(tmp.path));
        ASSERT_TRUE(FileSystem::Mount(tmp.path));
    }

    void OpenLog(const char* name = "test.log")
    {
        logFile = tmp.path / name;
        g_Logger.Start(logFile.string(), true);
        ASSERT_TRUE(g_Logger.LogStarted());
    }

    TempFolder tmp;
    fs::path base, home, mod, logFile;
    StandInEngine engine;
    std::shared_ptr<StandInGame> game;
};
