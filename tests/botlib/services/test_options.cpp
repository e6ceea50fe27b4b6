// The options file: where it is found, typed queries, changes and saving.
#include "ServicesTestSupport.h"
#include "File.h"
#include "Utils.h"

#include <cstdlib>

namespace
{
// Builds a line as the saver writes it: the key padded to 30 columns, " = ", the value and CRLF.
// The key "b" gets 29 blanks before " = ".
std::string PairLine(const std::string& key, const std::string& value)
{
    std::string line = key;
    // Without this test a longer key would make the unsigned subtraction wrap to a huge count.
    if (line.size() < 30)
        line += std::string(30 - line.size(), ' ');
    return line + " = " + value + "\r\n";
}

class OptionsTest : public ServicesTest
{
  protected:
    // Tests write files before or after this call, as the options file is looked up at each load.
    // A failed ASSERT here only returns from this helper, and the calling test runs on.
    void StartUp()
    {
        fs::create_directories(base / "config");
        ASSERT_TRUE(FileSystem::InitFileSystem());
        FileSystem::MountLibraryFolders();
    }
};

TEST_F(OptionsTest, StartUpWithoutAnyFileWritesTheDefaults)
{
    fs::create_directories(mod / "logs");
    engine.mapName = "oasis";
    // The file system comes up before the log is open, so the steps are written out here instead
    // of calling StartUp, which has no place for the log between them.
    ASSERT_TRUE(FileSystem::InitFileSystem());
    StartLibraryLog(game->GetLogSize());
    FileSystem::MountLibraryFolders();
    // False means that no file was found. It isn't an error, and the defaults still reach the
    // store.
    EXPECT_FALSE(Options::LoadConfigFile());
    Options::ApplyLogLevels();
    {
        LOGBLOCK("CreateGame");
        FileSystem::LogInit();
    }
    // Without overwrite, a missing key is added and a present one kept, which is how a default is
    // registered.
    Options::SetValue("Script", "LiveUpdate", "false", false);
    // 23 is 1 + 2 + 4 + 16, so the bit of value 8 stays clear under the defaults.
    EXPECT_EQ(g_Logger.GetLogMask(), 23u | 32u | 64u | 128u);

    EXPECT_TRUE(Options::SaveConfigFileIfChanged());
    // Keys stay in the order they were added, not sorted, and an empty line ends each section.
    EXPECT_EQ(ReadFile(mod / "user/vexa-bot.cfg"),
              "[Log]\r\n" + PairLine("LogInfo", "true") + PairLine("LogWarnings", "true") +
                  PairLine("LogErrors", "true") + PairLine("LogCriticalErrors", "true") +
                  "\r\n[Script]\r\n" + PairLine("LiveUpdate", "false") + "\r\n");
    EXPECT_FALSE(fs::exists(home / "vexa-bot.cfg"));

    // The log closes last so that the file system's shutdown message still reaches it.
    Options::Shutdown();
    FileSystem::ShutdownFileSystem();
    g_Logger.Stop();
    const std::string log = ReadFile(mod / "logs/vexabot_oasis.log");
    EXPECT_NE(log.find("+-  Begin block: CreateGame"), std::string::npos) << log;
    EXPECT_NE(log.find("Initializing PhysFS: Version "), std::string::npos) << log;
    EXPECT_NE(log.find("PhysFS shut down successfully."), std::string::npos) << log;
    EXPECT_NE(log.find("---------------- Log ends on"), std::string::npos) << log;
}

TEST_F(OptionsTest, LogLevelsFollowTheFile)
{
    // The keys are found whatever their case, and "off" counts as false. The two levels not named
    // in the file stay on.
    WriteFile(mod / "user/vexa-bot.cfg", "[Log]\nloginfo = false\nLogErrors = off\n");
    StartUp();
    ASSERT_TRUE(Options::LoadConfigFile());
    Options::ApplyLogLevels();
    // Compared for equality, so no bit beyond these two may remain, although the default mask has
    // seven.
    EXPECT_EQ(g_Logger.GetLogMask(), uint32_t(LOG_WARN | LOG_CRIT));
}

TEST_F(OptionsTest, LocationsAreTriedInOrder)
{
    // The files are added from the lowest priority to the highest: config, then user, then home.
    // Each new one must win over those already there.
    WriteFile(base / "config/vexa-bot.cfg", "[Where]\nplace = config\n");
    StartUp();
    std::string where;
    ASSERT_TRUE(Options::LoadConfigFile());
    ASSERT_TRUE(Options::GetValue("Where", "place", where));
    EXPECT_EQ(where, "config");

    WriteFile(mod / "user/vexa-bot.cfg", "[Where]\nplace = user\n");
    // Loading again replaces the store and searches afresh, without mounting the folders a second
    // time.
    ASSERT_TRUE(Options::LoadConfigFile());
    ASSERT_TRUE(Options::GetValue("Where", "place", where));
    EXPECT_EQ(where, "user");

    WriteFile(home / "vexa-bot.cfg", "[Where]\nplace = home\n");
    ASSERT_TRUE(Options::LoadConfigFile());
    ASSERT_TRUE(Options::GetValue("Where", "place", where));
    EXPECT_EQ(where, "home");
}

TEST_F(OptionsTest, EmptyHomeFileCountsAndSavesGoToTheHomePath)
{
    WriteFile(home / "vexa-bot.cfg", "");
    WriteFile(mod / "user/vexa-bot.cfg", "[Where]\nplace = user\n");
    StartUp();
    EXPECT_TRUE(Options::LoadConfigFile());
    // The first file found is the only one read; an empty home file hides the user file instead of
    // being merged with it.
    EXPECT_EQ(Options::GetRawValue("Where", "place"), nullptr);
    EXPECT_TRUE(Options::SetValue("A", "b", 1, false));
    EXPECT_TRUE(Options::SaveConfigFileIfChanged());
    // The save goes back to the place the options were loaded from, which here is the home path
    // and not the mod folder.
    EXPECT_EQ(ReadFile(home / "vexa-bot.cfg"), "[A]\r\n" + PairLine("b", "1") + "\r\n");
    EXPECT_EQ(ReadFile(mod / "user/vexa-bot.cfg"), "[Where]\nplace = user\n");
    // the mod folder is the write folder again
    File f;
    EXPECT_TRUE(f.OpenForWrite("user/after.txt", File::Text));
    EXPECT_TRUE(fs::exists(mod / "user/after.txt"));
}

TEST_F(OptionsTest, SetValueWithoutOverwriteKeepsExistingKeys)
{
    WriteFile(mod / "user/vexa-bot.cfg", "[Log]\nloginfo = false\n");
    StartUp();
    ASSERT_TRUE(Options::LoadConfigFile());
    // The stored key is spelled "loginfo", yet it counts as present, so nothing changes and the
    // call returns false.
    EXPECT_FALSE(Options::SetValue("Log", "LogInfo", "true", false));
    EXPECT_TRUE(Options::SaveConfigFileIfChanged());
    // The plain line ends and unpadded key show that the file was not rewritten, because a save
    // would have used CRLF and padding.
    EXPECT_EQ(ReadFile(mod / "user/vexa-bot.cfg"), "[Log]\nloginfo = false\n");

    EXPECT_TRUE(Options::SetValue("Log", "LogInfo", "true", true));
    EXPECT_TRUE(Options::SaveConfigFileIfChanged());
    // Setting the other spelling with overwrite adds a second line after the old one, which keeps
    // its value.
    EXPECT_EQ(ReadFile(mod / "user/vexa-bot.cfg"),
              "[Log]\r\n" + PairLine("loginfo", "false") + PairLine("LogInfo", "true") + "\r\n");
}

TEST_F(OptionsTest, FloatOptionsAreDecimalOrExponentNumbers)
{
    StartUp();
    // Hex forms are refused even after a blank and a sign. Values too small for a float are
    // accepted as zero; "-1e-400" may give negative zero, which compares equal to 0.
    const struct
    {
        const char* text;
        bool ok;
        float value;
    } cases[] = {
        {"0x10", false, 0.f},  {"0x1p3", false, 0.f},  {" -0X2", false, 0.f},
        {"1e-320", true, 0.f}, {"-1e-400", true, 0.f}, {"  2.5e1", true, 25.f},
    };
    for (const auto& c : cases)
    {
        Options::SetValue("F", "v", c.text, true);
        // The 9 shows whether a refused text left the caller's variable alone.
        float f = 9.f;
        EXPECT_EQ(Options::GetValue("F", "v", f), c.ok) << c.text;
        EXPECT_EQ(f, c.ok ? c.value : 9.f) << c.text;
    }
}

TEST_F(OptionsTest, TypedQueries)
{
    // Section [T] appears twice on purpose: "later" from the second part must be found beside the
    // keys of the first.
    WriteFile(mod / "user/vexa-bot.cfg", "[T]\n"
                                         "upper = TRUE\n"
                                         "on = on\n"
                                         "zero = 0\n"
                                         "junk = 12abc\n"
                                         "big = 4294967297\n"
                                         "huge = 1e39\n"
                                         "half = 0.5\n"
                                         "neg = -3\n"
                                         "[T]\n"
                                         "later = 1\n"
                                         "[t2]\n");
    StartUp();
    ASSERT_TRUE(Options::LoadConfigFile());
    bool b = false;
    // Section and key names ignore case but truth words don't, so "TRUE" is no boolean.
    EXPECT_FALSE(Options::GetValue("T", "upper", b));
    EXPECT_TRUE(Options::GetValue("t", "ON", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(Options::GetValue("T", "zero", b));
    EXPECT_FALSE(b);
    int i = 77;
    EXPECT_FALSE(Options::GetValue("T", "junk", i));
    // 4294967297 is 2^32 + 1 and would come out as 1 if it were cut to 32 bits. It has to be
    // refused, with the variable still at 77.
    EXPECT_FALSE(Options::GetValue("T", "big", i));
    EXPECT_EQ(i, 77);
    EXPECT_TRUE(Options::GetValue("T", "neg", i));
    EXPECT_EQ(i, -3);
    float f = 9.f;
    // 1e39 lies above the largest float, about 3.4e38. Overflow is refused, unlike underflow.
    EXPECT_FALSE(Options::GetValue("T", "huge", f));
    EXPECT_EQ(f, 9.f);
    EXPECT_TRUE(Options::GetValue("T", "half", f));
    EXPECT_EQ(f, 0.5f);
    EXPECT_TRUE(Options::GetValue("T", "later", i));
    EXPECT_EQ(Options::GetRawValue("T", "missing"), nullptr);
    EXPECT_EQ(Options::GetRawValue("none", "x"), nullptr);

    // values with leading blanks come from program changes only
    Options::SetValue("T", "spaced", "  12", true);
    EXPECT_TRUE(Options::GetValue("T", "spaced", i));
    EXPECT_EQ(i, 12);
    Options::SetValue("T", "spacedbool", " true", true);
    // Numbers may have leading blanks, but a truth word has to match exactly.
    EXPECT_FALSE(Options::GetValue("T", "spacedbool", b));
    Options::SetValue("T", "flag", true, true);
    Options::SetValue("T", "ratio", 0.25f, true);
    EXPECT_STREQ(Options::GetRawValue("T", "flag"), "true");
    EXPECT_STREQ(Options::GetRawValue("T", "ratio"), "0.25");
}

TEST_F(OptionsTest, FileWithoutSectionsEmptiesTheStore)
{
    WriteFile(mod / "user/vexa-bot.cfg", "loose = 1\n");
    StartUp();
    // Put in before the load, to show that a file found without any section still replaces what
    // the store held.
    Options::SetValue("Before", "x", "1", false);
    EXPECT_TRUE(Options::LoadConfigFile());
    EXPECT_EQ(Options::GetRawValue("Before", "x"), nullptr);
}

// No value is set between the two saves. The second can only write the key if the failed one left
// the change pending.
TEST_F(OptionsTest, FailedSaveIsReportedAndRetried)
{
    engine.logPath = "";
    StartUp();
    OpenLog();
    Options::SetValue("Keep", "me", "1", false);
    // no write folder at all for this save
    EXPECT_FALSE(FileSystem::SetWriteDirectory(tmp.path / "missing"));
    EXPECT_FALSE(Options::SaveConfigFileIfChanged());
    EXPECT_FALSE(fs::exists(mod / "user/vexa-bot.cfg"));
    // the mod folder is back as the write folder and the change is still pending
    EXPECT_TRUE(Options::SaveConfigFileIfChanged());
    EXPECT_EQ(ReadFile(mod / "user/vexa-bot.cfg"), "[Keep]\r\n" + PairLine("me", "1") + "\r\n");
    g_Logger.Stop();
    EXPECT_NE(ReadFile(logFile).find("vexa-bot.cfg could not be saved"), std::string::npos);
}

TEST_F(OptionsTest, ShutdownDropsUnsavedChanges)
{
    StartUp();
    Options::SetValue("Lost", "x", "1", false);
    Options::Shutdown();
    // Shutdown clears the pending mark as well as the store, so this save has nothing to do and
    // succeeds without creating a file.
    EXPECT_TRUE(Options::SaveConfigFileIfChanged());
    EXPECT_FALSE(fs::exists(mod / "user/vexa-bot.cfg"));
    EXPECT_EQ(Options::GetRawValue("Lost", "x"), nullptr);
}

// Saving and loading is not a lossless round trip. Values are written as they stand, but the
// reader cuts at '#' and trims blanks at both ends, so "  x  " comes back as "x".
TEST_F(OptionsTest, SavedFileReadsBack)
{
    StartUp();
    Options::SetValue("S", "text", "a b c # not a comment here", false);
    Options::SetValue("S", "padded", "  x  ", false);
    ASSERT_TRUE(Options::SaveConfigFileIfChanged());
    Options::Shutdown();
    // Options::Shutdown leaves the file system running, so the file can be loaded again without
    // another StartUp.
    ASSERT_TRUE(Options::LoadConfigFile());
    EXPECT_STREQ(Options::GetRawValue("S", "text"), "a b c");
    EXPECT_STREQ(Options::GetRawValue("S", "padded"), "x");
}
} // namespace
