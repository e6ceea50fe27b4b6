// Helpers of the library core tests: the stand-in engine in place, the
// library's entries at hand, argument blocks from words, and a clean slate of
// every process-wide object afterwards.
#pragma once

#include "BotSubsystems.h"
#include "ND_Game.h"
#include "BotExports.h"
#include "CommandReciever.h"
#include "StandInEngine.h"

#include "gmMachine.h"
#include "gmTableObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

typedef std::vector<std::string> Lines;

// a waypoint file of the latest version with one waypoint at the origin: the
// 293-byte header (version, count, time stamp, comments, world box), then the
// record (field bits, uid 1, position, facing, radius 50, no links)
inline std::string OneWaypointFile()
{
    std::string bytes(293, '\0');
    bytes[0] = 9;
    bytes[1] = 1;
    bytes += std::string("\x70\x81", 2) + std::string(24, '\0');
    bytes += std::string("\x00\x00\x48\x42\x80", 5);
    return bytes;
}

inline Arguments MakeArguments(const std::vector<std::string>& words)
{
    Arguments args;
    memset(&args, 0, sizeof(args));
    for (const std::string& word : words)
        strncpy(args.m_Args[args.m_NumArgs++], word.c_str(), Arguments::MaxArgLength - 1);
    return args;
}

// A folder of its own for the library of one test: base/vexabot_nd.so, the
// mod folder base/nd and a home folder; removed afterwards.
class LibraryFolder
{
  public:
    LibraryFolder()
    {
        static int counter = 0;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::ostringstream name;
        name << "botcore_" << getpid() << "_" << counter++ << "_" << (info ? info->name() : "none");
        path = std::filesystem::path(::testing::TempDir()) / name.str();
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(mod());
        std::filesystem::create_directories(path / "home");
        std::ofstream(library()).put('\n');
    }
    ~LibraryFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path base() const { return path / "base"; }
    std::filesystem::path mod() const { return base() / "nd"; }
    std::filesystem::path library() const { return base() / "vexabot_nd.so"; }
    // writes a file below the mod folder
    void Write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path file = mod() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }

    std::filesystem::path path;
};

class CoreTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        engine.botPath = folder.library().string();
        engine.logPath = (folder.path / "home").string();
        g_EngineFuncs = &engine;
        FreshLoad();
    }

    // each test stands for a fresh load of the library: the clock, the frame
    // count and the game states belong to the load, not to one game
    static void FreshLoad()
    {
        IGame::m_GameMsec = IGame::m_DeltaMsec = IGame::m_StartTimeMsec = 0;
        IGame::m_GameFrame = 0;
        IGame::m_GameState = IGame::m_LastGameState = GAME_STATE_INVALID;
    }

    void TearDown() override
    {
        BotShutdown();
        ScriptManager::DeleteInstance();
        g_GameManager = nullptr;
        g_EngineFuncs = nullptr;
    }

    // the library initialised against the stand-in, its greeting dropped
    void Initialise(int version = ND_VERSION_LATEST)
    {
        ASSERT_EQ(BotInitialise(&engine, version), BOT_ERROR_NONE);
        engine.messages.clear();
        engine.errors.clear();
        engine.calls.clear();
    }

    gmMachine* Machine() { return ScriptManager::GetInstance()->GetMachine(); }

    void RunScript(const char* text) { ASSERT_EQ(Machine()->ExecuteString(text), 0) << text; }

    void Console(const std::vector<std::string>& words)
    {
        const Arguments args = MakeArguments(words);
        BotConsoleCommand(args);
    }

    LibraryFolder folder;
    StandInEngine engine;
};
