// Loading the bot library at level start: the console lines, the version handed
// over, the refusals, and the loader's result codes.
#include <sys/stat.h>

#include <cstring>

#include "bridge_fixture.h"
#include "g_vexabot.h"
#include "game/syscall_recorder.h"

namespace
{
// Builds the complete console line, colour code and newline included, so that a search for it
// checks the path and the outcome together. The found ending carries a full stop and the other one
// does not.
std::string lookingFor(const std::string& path, bool found)
{
    return "Vexa-bot: ^2Looking for " + path + (found ? ", found." : ", not found") + "\n";
}
} // namespace

TEST_F(BridgeTest, LevelStartLoadsTheDoubleAndInitialisesItWithVersion17)
{
    // A fatal assertion inside a helper returns from the helper alone; this wrapper ends the test
    // too when the install fails.
    ASSERT_NO_FATAL_FAILURE(installLibrary(DOUBLE_OK));
    start();
    EXPECT_NE(output.find(lookingFor(libPath, true)), std::string::npos) << output;
    BotDoubleState* state = doubleState();
    ASSERT_NE(state, nullptr);
    // Fatal because the lines below index the first two records. Their order matters as well: the
    // table export comes first, then Initialize.
    ASSERT_GE(state->calls.size(), 2u);
    EXPECT_EQ(state->calls[0].name, "ExportBotFunctionsFromDLL");
    // The expected number follows the pointer width: 11 pointers make 88 where a pointer takes 8
    // bytes and 44 where it takes 4.
    EXPECT_EQ(state->calls[0].id, (int)(11 * sizeof(void*)));
    EXPECT_EQ(state->calls[1].name, "Initialize");
    EXPECT_EQ(state->calls[1].id, 17);
    EXPECT_EQ(output.find("initialization failed"), std::string::npos) << output;
    frames(2);
    EXPECT_GE(countCalls("Update"), 2);
}

TEST_F(BridgeTest, LevelStartLoadsTheRealLibrary)
{
    ASSERT_NO_FATAL_FAILURE(installLibrary(VEXABOT_FILE));
    start();
    EXPECT_NE(output.find(lookingFor(libPath, true)), std::string::npos) << output;
    EXPECT_EQ(output.find("initialization failed"), std::string::npos) << output;
    EXPECT_EQ(output.find("Failed with Error"), std::string::npos) << output;
    EXPECT_TRUE(libraryOpen());
    frames(3);
    // The library is checked on both sides of this call, so the test also covers its release at
    // the end of a level.
    server.shutdownLevel();
    EXPECT_FALSE(libraryOpen());
}

TEST_F(BridgeTest, WrongBuildMarkerPrintsOnlyTheMismatchLine)
{
    ASSERT_NO_FATAL_FAILURE(installLibrary(DOUBLE_MARKER_FILE));
    start();
    EXPECT_NE(output.find("Vexa-bot: ^1Vexa-bot build mismatch: install the matching runtime from "
                          "the selected VKR2 Game/Editor package.\n"),
              std::string::npos)
        << output;
    // The mismatch text replaces the general error line, which the missing table export below does
    // print.
    EXPECT_EQ(output.find("Failed with Error"), std::string::npos) << output;
    EXPECT_NE(output.find("Vexa-bot initialization failed; check vexabot_path.\n"),
              std::string::npos);
    EXPECT_FALSE(libraryOpen());
}

TEST_F(BridgeTest, MissingTableExportPrintsTheLookupLine)
{
    ASSERT_NO_FATAL_FAILURE(installLibrary(DOUBLE_NOTABLE));
    start();
    EXPECT_NE(output.find("Vexa-bot: ^1GetProcAddress Failed with Error: "), std::string::npos)
        << output;
    EXPECT_NE(output.find("Vexa-bot: ^1Vexa-bot Failed with Error: Unable to get Bot Functions "
                          "from DLL\n"),
              std::string::npos)
        << output;
    EXPECT_FALSE(libraryOpen());
}

TEST_F(BridgeTest, LibraryInAGroupWritableFolderIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(installLibrary(DOUBLE_OK));
    // 0770 adds write permission for the group on the folder alone. The refusal comes before the
    // search, which is why no lookup line may appear.
    ASSERT_EQ(chmod(libDir.c_str(), 0770), 0);
    start();
    EXPECT_NE(output.find("writable by group or others"), std::string::npos) << output;
    EXPECT_EQ(output.find("Looking for"), std::string::npos) << output;
    EXPECT_FALSE(libraryOpen());
}

TEST_F(BridgeTest, WorldWritableLibraryFileIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(installLibrary(DOUBLE_OK));
    // 0757 leaves the group without write permission but gives it to others. The folder keeps its
    // mode, so it is the file's own mode that decides here.
    ASSERT_EQ(chmod(libPath.c_str(), 0757), 0);
    start();
    EXPECT_NE(output.find("Refusing " + libPath), std::string::npos) << output;
    EXPECT_FALSE(libraryOpen());
}

TEST_F(BridgeTest, DisabledBridgeLoadsNothing)
{
    ASSERT_NO_FATAL_FAILURE(installLibrary(DOUBLE_OK));
    // Has to come before start(), since the library is loaded during the level start.
    server.cvars().set("vexabot_enable", "0", HOST_SET_CONSOLE);
    start();
    EXPECT_EQ(output.find("Looking for"), std::string::npos) << output;
    EXPECT_FALSE(libraryOpen());
}

// ---- the loader in this process, for its result codes ----

class LoaderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
        dir = makeTempDir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        // Unloads before the folder that holds the library is deleted. Tests that have already
        // freed it, or never loaded one, come through here as well.
        Vexabot_FreeLibrary();
        ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
    }

    // the double's file under the folder; the loader looks only there
    int load(const char* file)
    {
        // Copies under the file's own base name. The temporary output stream is destroyed at the
        // end of its statement, so the bytes are written out and the file is closed before the
        // mode is set and the loader opens it.
        std::string target = dir + "/" + bridge_test::baseName(file);
        std::ifstream in(file, std::ios::binary);
        std::ofstream(target, std::ios::binary) << in.rdbuf();
        chmod(target.c_str(), 0755);
        // Made anew for each load, because a failed load leaves this pointer null.
        g_InterfaceFunctions = NDInterface_Create();
        return Vexabot_LoadLibrary(17, "vexabot_nd", dir.c_str());
    }

    std::string printed() const
    {
        std::string all;
        for (const std::string& p : recorder::prints())
            all += p;
        return all;
    }

    std::string dir;
};

TEST_F(LoaderTest, ResultCodesOfEachOutcome)
{
    struct Row
    {
        const char* file;
        int result;
        bool loaded;
    };
    const Row rows[] = {
        {DOUBLE_OK, 0, true},
        {DOUBLE_MARKER_FILE, 5, false},
        {DOUBLE_NOTABLE, 2, false},
    };
    for (const Row& row : rows)
    {
        // Adds the row's file to each failure message in this pass, as the checks below look the
        // same for all rows.
        SCOPED_TRACE(row.file);
        EXPECT_EQ(load(row.file), row.result) << printed();
        EXPECT_EQ(IsVexabotLoaded() ? true : false, row.loaded);
        EXPECT_EQ(g_InterfaceFunctions != nullptr, row.loaded);
        if (!row.loaded)
        {
            // After a failed load the function table must hold no pointer into a library that is
            // gone.
            EXPECT_EQ(g_BotFunctions.pfnUpdate, nullptr);
        }
        // Brings the next row back to the same start: nothing loaded, an empty folder and no
        // recorded prints. The star stands outside the quotes so that the shell expands it.
        Vexabot_FreeLibrary();
        ASSERT_EQ(std::system(("rm -f '" + dir + "'/*").c_str()), 0);
        recorder::clear();
    }
}

TEST_F(LoaderTest, OnlyTheConfiguredFolderIsSearched)
{
    // nothing in the folder: no current folder, HOME or bare name is tried
    g_InterfaceFunctions = NDInterface_Create();
    EXPECT_EQ(Vexabot_LoadLibrary(17, "vexabot_nd", dir.c_str()), 1);
    // A failed search leaves an empty path, not the last one tried.
    EXPECT_EQ(std::string(Vexabot_GetLibraryPath()), "");
    int lookups = 0;
    for (const std::string& p : recorder::prints())
        lookups += p.find("Looking for") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lookups, 1) << printed();
    Vexabot_FreeLibrary();

    // An empty folder, a relative one and an absolute one with a parent step give the same code as
    // a folder without the library.
    const char* refused[] = {"", "relative/dir", "/tmp/../tmp"};
    for (const char* folder : refused)
    {
        g_InterfaceFunctions = NDInterface_Create();
        EXPECT_EQ(Vexabot_LoadLibrary(17, "vexabot_nd", folder), 1) << folder;
        Vexabot_FreeLibrary();
    }
}

TEST(LoaderText, ErrorStringsFixPathAndFormattingRing)
{
    EXPECT_STREQ(Vexabot_ErrorString(2), "Unable to get Bot Functions from DLL");
    EXPECT_STREQ(Vexabot_ErrorString(6), "Error Initializing File System");
    // Numbers without a text, here 7 and -1, give an empty string and not null, so the result can
    // be printed directly.
    EXPECT_STREQ(Vexabot_ErrorString(7), "");
    EXPECT_STREQ(Vexabot_ErrorString(-1), "");

    EXPECT_STREQ(Vexabot_FixPath("C:\\games\\vkr2\\vexa-bot"), "C:/games/vkr2/vexa-bot");
    std::string longPath(600, 'a');
    // 600 characters are cut to 511, which with the terminator makes 512 bytes.
    EXPECT_EQ(std::strlen(Vexabot_FixPath(longPath.c_str())), 511u);

    // The fourth call gets the first call's buffer back, so the first pointer now reads 4. A
    // result has to be used or copied before three more calls are made.
    const char* first = OB_VA("%d", 1);
    OB_VA("%d", 2);
    OB_VA("%d", 3);
    const char* fourth = OB_VA("%d", 4);
    EXPECT_EQ(first, fourth);
    EXPECT_STREQ(first, "4");

    char dest[8];
    std::memset(dest, 'x', sizeof(dest));
    // With a count of 6 the three letters are followed by three zeros, and bytes 6 and 7 keep
    // their x. The comparison uses memcmp because it must look past the terminator.
    Vexabot_strncpy(dest, "abc", 6);
    EXPECT_EQ(std::memcmp(dest, "abc\0\0\0xx", 8), 0);
}

TEST_F(BridgeTest, FirstUpdatesAnnounceGravityAndTheTwoMinuteWarningOnce)
{
    ASSERT_NO_FATAL_FAILURE(installLibrary(DOUBLE_OK));
    // With a limit of one minute the level is inside the last two minutes from its start, so that
    // warning is due at once, while 45 frames must not yet reach the last thirty seconds.
    server.cvars().set("timelimit", "1", HOST_SET_CONSOLE);
    start();
    frames(45);
    BotDoubleState* state = doubleState();
    ASSERT_NE(state, nullptr);
    // Counted over the whole call record, so a repeat in a later update would show as 2.
    int gravity = 0, twoMinute = 0, thirtySecond = 0;
    for (const BotDoubleCall& c : state->calls)
    {
        gravity += c.name == "SendGlobalEvent" && c.id == GAME_GRAVITY ? 1 : 0;
        twoMinute += c.name == "SendTrigger" && c.text == "two minute warning.|twominute" ? 1 : 0;
        thirtySecond += c.name == "SendTrigger" && c.text == "thirty second warning.|thirtysecond";
    }
    EXPECT_EQ(gravity, 1);
    EXPECT_EQ(twoMinute, 1);
    EXPECT_EQ(thirtySecond, 0);
}
