#include "fuzz_botlib.h"
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "BotExports.h"
#include "BotMessages.h"
#include "FileSystem.h"
#include "IGame.h"
#include "IGameManager.h"
#include "MapGoal.h"
#include "ND_Game.h"
#include "ScriptManager.h"
#include "StandInEngine.h"
#include "WeaponSystem.h"

namespace fs = std::filesystem;

namespace fuzzBotlib
{
namespace
{
// the bot library's script threads may run this many instructions an update: a script that
// never yields ends within a millisecond or so
const int kInstructionBudget = 20000;

// Empty until makeRoot has made the folder, which is also how makeRoot knows that its work is
// done.
fs::path& root()
{
    static fs::path path;
    return path;
}

bool g_started = false;

void removeRoot()
{
    // With an error code a failed removal is reported rather than thrown; an exception leaving an
    // exit handler would terminate the program.
    std::error_code ec;
    fs::remove_all(root(), ec);
}

void makeRoot()
{
    if (!root().empty())
        return;
    // in memory where there is such a folder: a game writes and removes its folder each input
    std::string pattern =
        fs::is_directory("/dev/shm") ? "/dev/shm/kvr_fuzzbot_XXXXXX" : "/tmp/kvr_fuzzbot_XXXXXX";
    // mkdtemp writes the chosen name over the six X characters in place, so the pattern has to be
    // a writable string.
    const char* dir = mkdtemp(pattern.data());
    if (!dir)
    {
        perror("mkdtemp");
        abort();
    }
    root() = dir;
    // Registered after root() has built its static path, so at exit the handler runs before that
    // path is destroyed.
    atexit(removeRoot);
}

void mountRoot()
{
    if (!FileSystem::InitRawFileSystem(root().string()) || !FileSystem::SetWriteDirectory(root()) ||
        !FileSystem::Mount(root()))
    {
        fprintf(stderr, "fuzz: the bot library's file system did not start\n");
        abort();
    }
}

void writeText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// every entity is alive: bots think and use their weapons
class GameEngine : public StandInEngine
{
  public:
    obResult InterfaceSendMessage(const MessageHelper& data, const GameEntity) override
    {
        // The answer travels in the message data alone: the return value is the same for every
        // message.
        if (data.m_MessageId == GEN_MSG_ISALIVE)
            if (Msg_IsAlive* alive = data.Get<Msg_IsAlive>())
                alive->m_IsAlive = True;
        return UnknownMessageType;
    }
    // the records of the stand-in would grow through the frames
    void UpdateBotInput(int, const ClientInput&) override {}
};

// The connect event has to go out before the lookup, which finds the client by the same slot.
// Without a client or weapon system the bot gets no weapons and the game goes on.
void joinBot(int slot, int team)
{
    Event_SystemClientConnected joined = {slot, True, 1, team};
    BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
    ClientPtr bot = g_GameManager && g_GameManager->GetGame()
                        ? g_GameManager->GetGame()->GetClientByIndex(slot)
                        : ClientPtr();
    if (!bot || !bot->GetWeaponSystem())
        return;
    for (int id = 0; id < AiState::WeaponSystem::NumWeaponIds; ++id)
        bot->GetWeaponSystem()->AddWeaponToInventory(id);
}
} // namespace

// runGame does not come through here, so in a program that only plays games g_started stays false
// and no root is mounted between them.
void start()
{
    if (g_started)
        return;
    makeRoot();
    static StandInEngine* engine = new StandInEngine;
    g_EngineFuncs = engine;
    mountRoot();
    g_started = true;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    start();
    fs::path file = root() / path;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
}

std::string bundled(const std::string& path)
{
    std::ifstream in(fs::path(KVR_DATA_DIR) / "vexa-bot" / "nd" / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder is read once and kept, and callers get a copy, so a target may replace or add files
// without changing what the next input starts from.
ModFiles bundledGame()
{
    static ModFiles files;
    if (!files.empty())
        return files;
    const fs::path mod = fs::path(KVR_DATA_DIR) / "vexa-bot" / "nd";
    for (const auto& entry : fs::recursive_directory_iterator(mod))
        if (entry.is_regular_file())
        {
            // Paths are kept relative to the mod folder with forward slashes, such as
            // nav/kv_depot_goals.gm, the form in which targets look files up and runGame writes
            // them.
            const std::string path = entry.path().lexically_relative(mod).generic_string();
            files.emplace_back(path, bundled(path));
        }
    return files;
}

void runGame(const ModFiles& files, int frames)
{
    makeRoot();
    const fs::path game = root() / "game";
    std::error_code ec;
    // Removes the previous input's game, or its scripts would still lie in the mod folder and load
    // with this one.
    fs::remove_all(game, ec);
    const fs::path modFolder = game / "base" / "nd";
    fs::create_directories(modFolder);
    writeText(game / "base" / "vexabot_nd.so", "\n");
    writeText(game / "home" / "vexa-bot.cfg",
              "[Script]\nInstructionBudget = " + std::to_string(kInstructionBudget) + "\n");
    for (const auto& file : files)
        writeText(modFolder / file.first, file.second);

    // Null if nothing has set an engine yet; it is put back below because the engine made here is
    // destroyed when this function returns.
    IEngineInterface* before = g_EngineFuncs;
    auto engine = std::make_unique<GameEngine>();
    engine->botPath = (game / "base" / "vexabot_nd.so").string();
    engine->logPath = (game / "home").string();
    engine->mapName = "kv_depot";
    g_EngineFuncs = engine.get();
    // These lists are static and outlive a game, so they are cleared before the start and after
    // the shutdown to keep one input's entries out of the next.
    MapGoal::gPriorityList.clear();
    MapGoal::gRoleList.clear();
    // the library starts its own file system
    if (g_started)
        FileSystem::ShutdownFileSystem();
    const evexabot_error started = BotInitialise(engine.get(), ND_VERSION_LATEST);
    // a game the harness could not start fuzzes nothing
    KVR_FUZZ_CHECK(started == BOT_ERROR_NONE || started == BOT_ERROR_CANTINITBOT);
    // A start refused with BOT_ERROR_CANTINITBOT skips the frames but still goes through the whole
    // shutdown below.
    if (started == BOT_ERROR_NONE)
    {
        CurrentGameObject()->InitMapScript();
        joinBot(1, 1);
        joinBot(2, 2);
        for (int i = 0; i < frames; ++i)
        {
            // Game time moves on 50 a frame, so a run of 6 frames covers 300. The engine's records
            // are emptied each time to keep them from growing.
            engine->gameTime += 50;
            engine->calls.clear();
            engine->sent.clear();
            BotUpdate();
        }
    }
    BotShutdown();
    ScriptManager::DeleteInstance();
    g_GameManager = nullptr;
    MapGoal::gPriorityList.clear();
    MapGoal::gRoleList.clear();
    g_EngineFuncs = before;
    if (g_started)
        mountRoot();
}
} // namespace fuzzBotlib
