// Loads the built bot library with the dynamic loader, as the server does,
// and drives it through its two exports and the function table against the
// stand-in engine.
#include "StandInEngine.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{
// dlsym returns untyped addresses, so the casts in SetUp rest on these signatures alone; the
// compiler can't check them against the library.
typedef unsigned int (*BuildMarkerFunc)();
typedef evexabot_error (*ExportFunc)(Bot_EngineFuncs_t*, int);
typedef std::vector<std::string> Lines;

// the legacy table's entries by slot
typedef evexabot_error (*Initialise71Func)(IEngineInterface71*, int);
// The shutdown entries of both tables are called through this type, so TearDown needs a single
// pointer whichever table a test used.
typedef void (*VoidFunc)();
typedef void (*SendEventFunc)(int, const MessageHelper&);
typedef void (*SendGlobalEventFunc)(const MessageHelper&);

// The byte size given to the export selects the table layout: 11 pointers for the current one, 12
// for the legacy one.
const int kTableSize = static_cast<int>(sizeof(Bot_EngineFuncs_t)); // 88, or 44 on 32-bit
const int kLegacySize = 12 * static_cast<int>(sizeof(void*));       // 96, or 48 on 32-bit

// Builds the argument block the console entry takes, one row for each word. The caller must keep
// the list within the rows of m_Args.
Arguments Words(const std::vector<std::string>& words)
{
    Arguments args;
    // strncpy adds no terminator when a word fills its limit of MaxArgLength - 1, so the closing
    // zero comes from this memset, as does the starting count of 0.
    memset(&args, 0, sizeof(args));
    for (const std::string& word : words)
        strncpy(args.m_Args[args.m_NumArgs++], word.c_str(), Arguments::MaxArgLength - 1);
    return args;
}

// Loads the library afresh for each test and unloads it afterwards. A test that initialises the
// library stores its shutdown entry in the shutdown member, and TearDown then ends the session
// before the code is unmapped.
class LoadedLibrary : public ::testing::Test
{
  protected:
    // The process id and test name keep the folders of parallel runs apart. A failed ASSERT here
    // skips the test body, yet TearDown still runs, so it has to cope with a half-built fixture.
    void SetUp() override
    {
        // the library's folder: a file standing for the library and its mod folder
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("botloader_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        // A parameterised test's name holds a slash, as in PrintsThroughTheEngine/0, so the folder
        // can lie two levels down; create_directories makes the levels between.
        std::filesystem::create_directories(folder / "nd");
        std::ofstream(folder / "vexabot_nd.so").put('\n');
        // Both engines report the placeholder's path, while the code itself is loaded from
        // VEXABOT_FILE.
        engine.botPath = (folder / "vexabot_nd.so").string();
        old.botPath = engine.botPath;
        // RTLD_NOW resolves every symbol at load, so a missing one fails here with a dlerror text
        // and not in the middle of a test.
        handle = dlopen(VEXABOT_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        marker = reinterpret_cast<BuildMarkerFunc>(dlsym(handle, "VKR2_VexabotBuild"));
        exportTable = reinterpret_cast<ExportFunc>(dlsym(handle, "ExportBotFunctionsFromDLL"));
        ASSERT_NE(marker, nullptr);
        ASSERT_NE(exportTable, nullptr);
    }

    void TearDown() override
    {
        // The pointer leads into the library's own code, so this call has to come before dlclose.
        // It is null when no test step initialised the library.
        if (shutdown)
            shutdown();
        if (handle)
            dlclose(handle);
        // With an error code remove_all reports failure without throwing, so a leftover file can't
        // fail the test.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // the current table, initialised against the stand-in
    void Start()
    {
        memset(&funcs, 0, sizeof(funcs));
        ASSERT_EQ(exportTable(&funcs, kTableSize), BOT_ERROR_NONE);
        ASSERT_EQ(funcs.pfnInitialize(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
        // Stored after both asserts, so a refused initialisation leaves it null and TearDown skips
        // the shutdown.
        shutdown = funcs.pfnShutdown;
        // Initialisation prints a greeting; clearing the lists lets a test compare just what its
        // own calls print.
        engine.messages.clear();
        engine.errors.clear();
    }

    void* handle = nullptr;
    BuildMarkerFunc marker = nullptr;
    ExportFunc exportTable = nullptr;
    VoidFunc shutdown = nullptr;
    // Has no initial value; the tests zero it before they hand it to the export.
    Bot_EngineFuncs_t funcs;
    // The library is given pointers to these engines. As members they outlive TearDown, so they
    // still exist during shutdown.
    StandInEngine engine;
    StandInEngine71 old;
    std::filesystem::path folder;
};

TEST_F(LoadedLibrary, ExportsTheBuildMarker)
{
    EXPECT_EQ(marker(), 0x564B5200u);
    // The second call checks that the value stays the same from one call to the next.
    EXPECT_EQ(marker(), 0x564B5200u);
}

TEST_F(LoadedLibrary, TableOfTheCurrentSizeIsFilledInFull)
{
    EXPECT_EQ(kTableSize, sizeof(void*) == 8 ? 88 : 44);
    // Seen as plain pointers, the slots can be checked in a loop without naming the entries. The
    // size assert below guards this view against a change in the struct.
    void* slots[11];
    memset(slots, 0, sizeof(slots));
    ASSERT_EQ(sizeof(slots), sizeof(Bot_EngineFuncs_t));
    EXPECT_EQ(exportTable(reinterpret_cast<Bot_EngineFuncs_t*>(slots), kTableSize), BOT_ERROR_NONE);
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_NE(slots[i], nullptr) << i;
        // Comparing each slot with those before it, 55 pairs in all, catches one function stored
        // under two entries.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(slots[i], slots[j]) << i << " " << j;
    }
}

TEST_F(LoadedLibrary, LegacyTableLeavesTheCallersSlotSeven)
{
    void* slots[12];
    memset(slots, 0, sizeof(slots));
    // The array's own address is non-null and can't equal a function's address, so finding it in
    // slot 7 afterwards proves the export didn't write there.
    void* const mine = reinterpret_cast<void*>(&slots);
    slots[7] = mine;
    EXPECT_EQ(exportTable(reinterpret_cast<Bot_EngineFuncs_t*>(slots), kLegacySize),
              BOT_ERROR_NONE);
    EXPECT_EQ(slots[7], mine);
    for (int i : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11})
        EXPECT_NE(slots[i], nullptr) << i;

    // the shared entries sit where the current table has them
    Bot_EngineFuncs_t current;
    // Equal addresses show that one function serves both tables. Slots 0, 4, 8 and 9 aren't
    // compared; LegacyLoaded calls 0, 8 and 9 through their own types.
    ASSERT_EQ(exportTable(&current, kTableSize), BOT_ERROR_NONE);
    EXPECT_EQ(slots[1], reinterpret_cast<void*>(current.pfnUpdate));
    EXPECT_EQ(slots[2], reinterpret_cast<void*>(current.pfnShutdown));
    EXPECT_EQ(slots[3], reinterpret_cast<void*>(current.pfnConsoleCommand));
    EXPECT_EQ(slots[5], reinterpret_cast<void*>(current.pfnSendTrigger));
    EXPECT_EQ(slots[6], reinterpret_cast<void*>(current.pfnAddBlackboardRecord));
    EXPECT_EQ(slots[10], reinterpret_cast<void*>(current.pfnUpdateEntity));
    EXPECT_EQ(slots[11], reinterpret_cast<void*>(current.pfnDeleteGoal));
}

TEST_F(LoadedLibrary, OtherSizesLeaveTheTableUntouched)
{
    // Covers zero, a negative size, one byte either side of both valid sizes (87, 89, 95 and 97 on
    // 64-bit) and a larger one. The match must be exact.
    for (int size : {0, -1, kTableSize - 1, kTableSize + 1, kLegacySize - 1, kLegacySize + 1, 200})
    {
        // At 256 bytes the buffer exceeds the largest size tried, so a stray write within the
        // stated size lands inside it and shows as a changed byte.
        unsigned char table[256];
        memset(table, 0xA5, sizeof(table));
        EXPECT_EQ(exportTable(reinterpret_cast<Bot_EngineFuncs_t*>(table), size),
                  BOT_ERROR_BAD_INTERFACE)
            << size;
        // ASSERT stops at the first changed byte, where EXPECT could report up to 256 failures for
        // one size.
        for (unsigned char byte : table)
            ASSERT_EQ(byte, 0xA5) << size;
    }
}

struct ConsoleCase
{
    // The words as typed, prefix included, and the exact output expected on each of the engine's
    // two channels.
    std::vector<std::string> words;
    Lines messages;
    Lines errors;
};

// LoadedLibrary already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class ConsoleThroughTheTable : public LoadedLibrary,
                               public ::testing::WithParamInterface<ConsoleCase>
{
};

TEST_P(ConsoleThroughTheTable, PrintsThroughTheEngine)
{
    Start();
    const Arguments args = Words(GetParam().words);
    funcs.pfnConsoleCommand(args);
    // Whole lists are compared, so an extra line or a changed order fails as well.
    EXPECT_EQ(engine.messages, GetParam().messages);
    EXPECT_EQ(engine.errors, GetParam().errors);
}

// the words of the library itself, then the script manager's empty script
// command table
const Lines kListing = {"---- Vexa-bot Command Help ----",
                        "addbot : Adds a bot to the game",
                        "dontshoot : Enables/disables all bot shooting ability.",
                        "kickall : Kick all bots from the game",
                        "kickbot : Removes a bot from the game",
                        "reload_weapons : Reloads the weapon database from script files on disc.",
                        "revision : Prints out the bot version number.",
                        "version : Prints out the bot version number.",
                        "---- Script Commands ----",
                        "---- End Script Commands ----",
                        "---- End Vexa-bot Command Help ----"};

// Either prefix alone, or no words at all, prints the listing. "Bot AddBot" shows that case is
// ignored: it gets the refusal for a known command, not the error that update_nav gets. kickall
// with no bots prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ConsoleThroughTheTable,
    ::testing::Values(
        ConsoleCase{{"bot"}, kListing, {}}, ConsoleCase{{"vxbot"}, kListing, {}},
        ConsoleCase{{"Bot", "AddBot"}, {}, {"Command unavailable in the Game build."}},
        ConsoleCase{{}, kListing, {}}, ConsoleCase{{"bot", "kickall"}, {}, {}},
        ConsoleCase{{"bot", "update_nav"},
                    {},
                    {"Unrecognized command. Use /bot help for a list of commands."}}));

TEST_F(LoadedLibrary, InitialisationGreetsAndShutdownAllowsAnother)
{
    // Start would clear the greeting this test looks for, so the same steps are written out here.
    memset(&funcs, 0, sizeof(funcs));
    ASSERT_EQ(exportTable(&funcs, kTableSize), BOT_ERROR_NONE);
    ASSERT_EQ(funcs.pfnInitialize(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
    ASSERT_EQ(engine.messages.size(), 1u);
    // rfind from position 0 can match only at the start, which makes this a prefix test; the text
    // after it is left open.
    EXPECT_EQ(engine.messages[0].rfind("Vexa-bot ", 0), 0u) << engine.messages[0];
    funcs.pfnUpdate();
    funcs.pfnShutdown();
    // The same table is used again without a new export call. The first session was ended above,
    // so shutdown is stored for this second one.
    ASSERT_EQ(funcs.pfnInitialize(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
    shutdown = funcs.pfnShutdown;
}

TEST_F(LoadedLibrary, WrongVersionFailsWithoutAGreeting)
{
    memset(&funcs, 0, sizeof(funcs));
    ASSERT_EQ(exportTable(&funcs, kTableSize), BOT_ERROR_NONE);
    // After this refusal the shutdown member stays null, so TearDown just unloads the library.
    EXPECT_EQ(funcs.pfnInitialize(&engine, 9), BOT_ERROR_WRONGVERSION);
    EXPECT_TRUE(engine.messages.empty());
}

TEST_F(LoadedLibrary, EventsAndGoalsReachTheLibrary)
{
    // Nothing is read back from the library: the test passes when each call returns and no error
    // is printed. Start emptied the error list, so an entry found at the end comes from these
    // calls.
    Start();
    Event_EntityCreated created;
    created.m_Entity = GameEntity(30, 1);
    created.m_EntityCategory.m_Flags = 1;
    created.m_EntityClass = ENT_CLASS_GENERIC_AMMO;
    funcs.pfnSendGlobalEvent(MessageHelper(GAME_ENTITYCREATED, &created, sizeof(created)));
    funcs.pfnSendEvent(0, MessageHelper(MESSAGE_SPAWN));
    MapGoalDef def;
    def.Props.SetEntity("Entity", GameEntity(31, 1));
    funcs.pfnAddGoal(def);
    funcs.pfnDeleteGoal("goal");
    funcs.pfnUpdateEntity(GameEntity(31, 1), GameEntity(31, 2));
    TriggerInfo trigger = TriggerInfo();
    funcs.pfnSendTrigger(trigger);
    funcs.pfnAddBlackboardRecord(bbk_DelayGoal, 0, 1, nullptr);
    funcs.pfnUpdate();
    EXPECT_TRUE(engine.errors.empty());
}

// Drives the 12-slot table against the older engine interface. The entries whose signatures differ
// from the current table are cast by slot number.
class LegacyLoaded : public LoadedLibrary
{
  protected:
    void StartLegacy()
    {
        memset(slots, 0, sizeof(slots));
        ASSERT_EQ(exportTable(reinterpret_cast<Bot_EngineFuncs_t*>(slots), kLegacySize),
                  BOT_ERROR_NONE);
        ASSERT_EQ(reinterpret_cast<Initialise71Func>(slots[0])(&old, ND_VERSION_0_71),
                  BOT_ERROR_NONE);
        // Stored once initialisation has succeeded, as in Start; from here on TearDown ends the
        // legacy session.
        shutdown = reinterpret_cast<VoidFunc>(slots[2]);
        sendEvent = reinterpret_cast<SendEventFunc>(slots[8]);
        sendGlobalEvent = reinterpret_cast<SendGlobalEventFunc>(slots[9]);
    }

    // Kept as raw pointers because Bot_EngineFuncs_t describes the 11-entry layout and has no room
    // for the twelfth.
    void* slots[12];
    SendEventFunc sendEvent = nullptr;
    SendGlobalEventFunc sendGlobalEvent = nullptr;
};

TEST_F(LegacyLoaded, GreetsThroughTheOlderEngine)
{
    StartLegacy();
    // StartLegacy doesn't clear the messages, so the greeting is still there, and it must have
    // gone to the older engine.
    ASSERT_EQ(old.messages.size(), 1u);
    EXPECT_EQ(old.messages[0].rfind("Vexa-bot ", 0), 0u);
}

TEST_F(LegacyLoaded, EventIdsArriveInTheCurrentNumbering)
{
    StartLegacy();
    // Each pair is the id sent and the id expected back: 47 becomes 46, 54 becomes 58 and 4
    // becomes 3, while 48 and 53 stay as they are.
    const std::pair<int, int> cases[] = {{47, 46}, {54, 58}, {48, 48}, {53, 53}, {4, 3}};
    for (const std::pair<int, int>& c : cases)
    {
        // The entry takes a const reference, yet the new id is written into the caller's own
        // message, which is why it can be read after the call.
        MessageHelper toOne(c.first);
        sendEvent(0, toOne);
        EXPECT_EQ(toOne.m_MessageId, c.second) << c.first;
        // A fresh message is needed, since the first one already carries the translated id.
        MessageHelper toAll(c.first);
        sendGlobalEvent(toAll);
        EXPECT_EQ(toAll.m_MessageId, c.second) << c.first;
    }
}

TEST_F(LegacyLoaded, CreatedEntityGetsTheCurrentCategoryBits)
{
    StartLegacy();
    Event_EntityCreated created;
    created.m_Entity = GameEntity(9, 1);
    // 0x30 goes in and 0x450 must come out: 0x10 survives, 0x20 is gone, and 0x40 and 0x400 are
    // set.
    created.m_EntityCategory.m_Flags = 0x10 | 0x20; // pickup, old trigger bit
    created.m_EntityClass = ENT_CLASS_GENERIC_WEAPON;
    // The old id is a plain number because the enum holds the current numbering. The message
    // refers to the local struct, so the rewritten flags show up in it.
    MessageHelper message(13, &created, sizeof(created));
    sendGlobalEvent(message);
    EXPECT_EQ(message.m_MessageId, GAME_ENTITYCREATED);
    EXPECT_EQ(created.m_EntityCategory.m_Flags, 0x10 | 0x40 | 0x400);
}
} // namespace
