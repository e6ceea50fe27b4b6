// The log file writer: banners, tags, indentation, hex dumps and the size limit.

// GCC 12 reports false uninitialised reads inside std::regex's own code
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "ServicesTestSupport.h"
#include "Utils.h"

#include <clocale>
#include <regex>

namespace
{
// Matches 15 characters such as "12/31 23:59:59 ". The trailing blank belongs to the stamp, so
// patterns add their text straight after it.
const std::string STAMP = "\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ";

// The pattern has to cover the whole line, so stray text at either end fails the check. Literal
// '+' and '|' in a pattern must therefore be escaped.
bool Matches(const std::string& line, const std::string& pattern)
{
    return std::regex_match(line, std::regex(pattern));
}

using LoggerTest = ServicesTest;

TEST_F(LoggerTest, BannersTagsAndIndentBars)
{
    OpenLog();
    LOGINFO("first " << 1);
    {
        // The macro's scope object writes the opening line at the current depth and indents what
        // follows. Leaving the braces writes a closing line with no text after "+-  ". That is why
        // the two blocks add four lines to the log.
        LOGBLOCK("Outer");
        LOGWARN("inside");
        {
            LOGFLOW("Inner");
            LOGERR("deeper");
        }
        LOGCRIT("back");
    }
    // LogTex takes the level as an argument and still writes tag and stamp, while LogRaw writes
    // the bare text.
    g_Logger.LogTex(LOG_DATA, "data line");
    g_Logger.LogRaw("raw line");
    // Stop writes the end banner, so it has to come before the file is read.
    g_Logger.Stop();

    const std::vector<std::string> lines = ReadLines(logFile);
    const std::vector<std::string> patterns = {
        "---------------- Log begins on \\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4} "
        "---------------",
        "I " + STAMP + "first 1",
        "> " + STAMP + "\\+-  Begin block: Outer",
        "W " + STAMP + "\\|   inside",
        "F " + STAMP + "\\|   \\+-  Inner",
        "E " + STAMP + "\\|   \\|   deeper",
        "F " + STAMP + "\\|   \\+-  ",
        "! " + STAMP + "\\|   back",
        "< " + STAMP + "\\+-  ",
        "D " + STAMP + "data line",
        "raw line",
        "---------------- Log ends on \\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4} "
        "-----------------",
    };
    // An assertion rather than an expectation: the loop below uses one index for both lists and
    // would run past the shorter one.
    ASSERT_EQ(lines.size(), patterns.size()) << ReadFile(logFile);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(Matches(lines[i], patterns[i])) << "line " << i << ": '" << lines[i] << "'";
    EXPECT_EQ(g_Logger.GetIndentCount(), 0);
}

// The banners' date is the C library's calendar text, English whatever the
// process's time locale says.
TEST_F(LoggerTest, BannerDatesKeepTheCalendarTextUnderAnotherTimeLocale)
{
    // The constructor's initializer switches the locale and the destructor puts "C" back, also
    // when the test leaves early by a skip or a failed assertion. Later tests therefore don't
    // inherit German dates.
    struct TimeLocale
    {
        bool set = setlocale(LC_TIME, "de_DE.UTF-8") != nullptr;
        ~TimeLocale() { setlocale(LC_TIME, "C"); }
    } timeLocale;
    if (!timeLocale.set)
        GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    OpenLog();
    g_Logger.Stop();
    // The names are spelled out because \w{3} would also accept German ones such as "Mai" or
    // "Dez".
    const std::string days = "(Mon|Tue|Wed|Thu|Fri|Sat|Sun)";
    const std::string months = "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)";
    const std::string date = days + " " + months + " [ 1-3]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}";
    const std::vector<std::string> lines = ReadLines(logFile);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Matches(lines[0], "---------------- Log begins on " + date + " ---------------"))
        << lines[0];
    EXPECT_TRUE(Matches(lines[1], "---------------- Log ends on " + date + " -----------------"))
        << lines[1];
}

TEST_F(LoggerTest, DisabledLevelsWriteNothingAndKeepIndent)
{
    OpenLog();
    // Indent lines are masked out but undent lines are not, so the scope below ends without having
    // counted its start.
    g_Logger.SetLogMask(LOG_INFO | LOG_UNDENT);
    LOGWARN("hidden");
    {
        LOGBLOCK("not indented");
        // A masked Indent leaves the depth alone; otherwise later lines would be shifted under an
        // opening line nobody can see.
        EXPECT_EQ(g_Logger.GetIndentCount(), 0);
    }
    // A second undent at depth 0 must still write its line and must not take the count below zero.
    g_Logger.Undent("again", LOG_UNDENT);
    EXPECT_EQ(g_Logger.GetIndentCount(), 0);
    LOGINFO("shown");
    g_Logger.Stop();
    const std::vector<std::string> lines = ReadLines(logFile);
    // Begin banner, two undent lines, the info line and the end banner.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(Matches(lines[1], "< " + STAMP + "\\+-  ")) << lines[1];
    EXPECT_TRUE(Matches(lines[2], "< " + STAMP + "\\+-  again")) << lines[2];
    EXPECT_TRUE(Matches(lines[3], "I " + STAMP + "shown")) << lines[3];
}

TEST_F(LoggerTest, NothingIsWrittenWhileClosed)
{
    LOGINFO("nowhere");
    g_Logger.LogRaw("nowhere");
    // With no file open the depth isn't counted either, so a log started later begins at the left
    // edge.
    g_Logger.Indent("x", LOG_INDENT);
    EXPECT_EQ(g_Logger.GetIndentCount(), 0);
    EXPECT_FALSE(g_Logger.LogStarted());
}

TEST_F(LoggerTest, HexDumpGroupsOfTwenty)
{
    OpenLog();
    // One byte more than a full group. Byte 1 is the printable 'A', the last is 0xFF, and the rest
    // are control codes that show as dots.
    unsigned char bytes[21];
    for (int i = 0; i < 21; ++i)
        bytes[i] = static_cast<unsigned char>(i == 1 ? 'A' : (i == 20 ? 0xFF : i));
    g_Logger.LogHex(bytes, 21, LOG_INFO);
    // A null pointer or a zero length adds no line, which leaves two banners and two dump lines.
    g_Logger.LogHex(nullptr, 5, LOG_INFO);
    g_Logger.LogHex(bytes, 0, LOG_INFO);
    g_Logger.Stop();
    const std::vector<std::string> lines = ReadLines(logFile);
    ASSERT_EQ(lines.size(), 4u);
    // A dump row ends in 20 cells of three characters and 20 text characters, 60 + 20 = 80.
    // Counting from the end skips tag and stamp.
    const std::string first = lines[1].substr(lines[1].size() - 80);
    EXPECT_EQ(first.substr(0, 9), "00 41 02 ");
    EXPECT_EQ(first.substr(60), ".A..................");
    const std::string second = lines[2].substr(lines[2].size() - 80);
    // The short row is filled up to full width: "FF ", 19 cells of "-- ", a dot for 0xFF and 19
    // more dots.
    EXPECT_EQ(
        second, "FF " +
                    []
                    {
                        std::string s;
                        for (int i = 0; i < 19; ++i)
                            s += "-- ";
                        return s;
                    }() +
                    "." + std::string(19, '.'));
}

TEST_F(LoggerTest, SizeLimitRestartsTheFileWithoutBanner)
{
    OpenLog();
    g_Logger.SetFileSizeLimit(200);
    // Each line has 48 characters before its line end, so six of them pass 200 and force at least
    // one restart.
    for (int i = 0; i < 6; ++i)
        LOGINFO("line number " << i << " with some padding");
    g_Logger.Stop();
    const std::vector<std::string> lines = ReadLines(logFile);
    ASSERT_FALSE(lines.empty());
    // The restart drops the begin banner along with the old lines and doesn't write it again.
    EXPECT_EQ(lines.front().find("---------------- Log begins"), std::string::npos);
    EXPECT_NE(lines.back().find("---------------- Log ends"), std::string::npos);
    // The limit isn't exact to the byte; the end banner still has to fit, so the check leaves room
    // up to twice the limit.
    EXPECT_LE(fs::file_size(logFile), 400u);
    EXPECT_NE(ReadFile(logFile).find("line number 5"), std::string::npos);
}

TEST_F(LoggerTest, ResetTruncatesAndAppendKeepsOldContent)
{
    WriteFile(tmp.path / "old.log", "old content\n");
    g_Logger.Start((tmp.path / "old.log").string(), false);
    // A Start while a log is open is ignored: the second file isn't created and the end banner
    // goes to the first.
    g_Logger.Start((tmp.path / "other.log").string(), true);
    EXPECT_FALSE(fs::exists(tmp.path / "other.log"));
    g_Logger.Stop();
    std::vector<std::string> lines = ReadLines(tmp.path / "old.log");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "old content");

    // True as the second argument empties an existing file, so only the two new banners are left;
    // false above appended to it.
    g_Logger.Start((tmp.path / "old.log").string(), true);
    g_Logger.Stop();
    lines = ReadLines(tmp.path / "old.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Log begins"), std::string::npos);
}

TEST_F(LoggerTest, LibraryLogGoesToModLogsWithACleanMapName)
{
    fs::create_directories(mod / "logs");
    // The slashes must become underscores, or the map name would lead the log out of its folder.
    engine.mapName = "../../escape";
    StartLibraryLog(game->GetLogSize());
    ASSERT_TRUE(g_Logger.LogStarted());
    g_Logger.Stop();
    EXPECT_TRUE(fs::exists(mod / "logs" / "vexabot_.._.._escape.log"));
    EXPECT_EQ(fs::directory_iterator(mod / "logs")->path().filename(), "vexabot_.._.._escape.log");
    EXPECT_FALSE(fs::exists(tmp.path / "escape.log"));
}

TEST_F(LoggerTest, LibraryLogFallsBackToTheEngineLogPath)
{
    // A size of 0 keeps the library log off, while 1 is enough to open it.
    StartLibraryLog(0);
    EXPECT_FALSE(g_Logger.LogStarted());
    StartLibraryLog(1);
    ASSERT_TRUE(g_Logger.LogStarted());
    g_Logger.Stop();
    EXPECT_TRUE(fs::exists(home / "vexabot_testmap.log"));
}
TEST_F(LoggerTest, LibraryLogWithoutALogPathGoesToTheWriteFolder)
{
    engine.logPath = "";
    StartLibraryLog(1);
    ASSERT_TRUE(g_Logger.LogStarted());
    g_Logger.Stop();
    // The name is read after Stop, so closing the log must not clear it.
    EXPECT_EQ(g_FileName, (mod / "vexabot_testmap.log").string());
    EXPECT_TRUE(fs::exists(mod / "vexabot_testmap.log"));
    EXPECT_FALSE(fs::exists(home / "vexabot_testmap.log"));
}
} // namespace
