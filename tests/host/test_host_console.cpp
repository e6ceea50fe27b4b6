// Argument splitting, the command buffer's splitting, info strings and the cvar rules.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "host_args.h"
#include "host_console_input.h"
#include "host_cvars.h"
#include "host_info.h"

namespace
{
// Pins down the text rules of the host's console: how commands are cut from a buffer and split
// into arguments, how typed lines arrive from a pipe, and how info strings and cvars accept or
// refuse values. HostNextCommand takes one command at a time off the front of a buffer, and
// HostArgs splits such a command into words. The cvar tests share a fixture that gives each a
// fresh table and gathers its messages in a string. In them the origin passed to set, such as
// console, module or command line, decides which flags hold a change back.
struct ArgsCase
{
    const char* text;
    std::vector<std::string> argv;
};

TEST(HostArgs, SplitsLikeTheConsole)
{
    const ArgsCase cases[] = {
        {"say hello world", {"say", "hello", "world"}},
        {"  set   name   \"two words\" ", {"set", "name", "two words"}},
        {"team r 2 43 39 0 0", {"team", "r", "2", "43", "39", "0", "0"}},
        {"echo a // a comment", {"echo", "a"}},
        {"echo \"// kept inside quotes\"", {"echo", "// kept inside quotes"}},
        {"say \"unclosed quote", {"say", "unclosed quote"}},
        {"say \"\" empty", {"say", "", "empty"}},
        {"", {}},
    };
    for (const ArgsCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        HostArgs args(c.text);
        // Stops this test on a wrong count, since the loop below indexes the expected words by
        // argc.
        ASSERT_EQ(args.argc(), (int)c.argv.size());
        for (int i = 0; i < args.argc(); i++)
            EXPECT_EQ(args.argv(i), c.argv[(size_t)i]);
    }
    HostArgs args("map kv_depot");
    // Indexes outside the list, negative ones included, give an empty string, so callers may ask
    // for a missing argument without checking argc.
    EXPECT_EQ(args.argv(5), "");
    EXPECT_EQ(args.argv(-1), "");
    // The words are joined again with single spaces; the double space of the input is not kept.
    EXPECT_EQ(HostArgs("a b  c").argsFrom(1), "b c");
}

TEST(HostArgs, BufferSplitsAtSemicolonsAndLineEndsOutsideQuotes)
{
    std::string buffer = "wait 2 ; map x; set a \"1;2\"\nvstr next\n\n";
    std::vector<std::string> got;
    std::string cmd;
    while (HostNextCommand(buffer, cmd))
        got.push_back(cmd);
    // Spaces before a command are dropped but those after it stay, hence "wait 2 ". The quoted
    // semicolon does not split, and the empty line yields no command.
    std::vector<std::string> want = {"wait 2 ", "map x", "set a \"1;2\"", "vstr next"};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(buffer.empty());
}

TEST(HostArgs, ACommentRunsToTheLineEndWhateverItHolds)
{
    // The lone quote inside the comment must not open a quoted part, or the line end would no
    // longer count and the next command would be swallowed. The slashes inside quotes on the
    // second line are plain text.
    std::string buffer = "set a 1 // a \"quoted; comment\nset b \"x // y\" // c\r\n// only\necho z";
    std::vector<std::string> got;
    std::string cmd;
    while (HostNextCommand(buffer, cmd))
        got.push_back(cmd);
    std::vector<std::string> want = {"set a 1 ", "set b \"x // y\" ", "echo z"};
    EXPECT_EQ(got, want);
}

TEST(HostConsoleInput, LinesArriveWithoutWaitingAndEndOfInputEndsOnlyTheReading)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    HostConsoleInput input(fds[0]);
    EXPECT_TRUE(HostConsoleInput::wanted(fds[0]));
    EXPECT_TRUE(input.poll().empty()) << "nothing typed: no wait";
    // Holds two complete lines and the start of a third. The escape byte is removed while the rest
    // of its sequence stays as text, and the tab turns into a space, as the next result shows.
    // "map kv_" must wait for its line end.
    const std::string typed = "status\nkick Bo\x1b[2Jb\r\n\tmap kv_";
    ASSERT_EQ(write(fds[1], typed.data(), typed.size()), (ssize_t)typed.size());
    EXPECT_EQ(input.poll(), (std::vector<std::string>{"status", "kick Bo[2Jb"}));
    // Finishes the waiting line, then sends one a single character over the limit, which is
    // dropped whole and counted. "quit" has no line end yet, so it is held back.
    const std::string rest =
        "depot\n" + std::string(HostConsoleInput::kMaxLine + 1, 'x') + "\nquit";
    ASSERT_EQ(write(fds[1], rest.data(), rest.size()), (ssize_t)rest.size());
    EXPECT_EQ(input.poll(), (std::vector<std::string>{" map kv_depot"}));
    EXPECT_EQ(input.takeDroppedLines(), 1) << "a line cut short is not run";
    EXPECT_FALSE(input.ended());
    // Closing the write end completes the last line: "quit" is delivered in the same poll that
    // notices the end of input.
    close(fds[1]);
    EXPECT_EQ(input.poll(), (std::vector<std::string>{"quit"}));
    EXPECT_TRUE(input.ended());
    EXPECT_TRUE(input.poll().empty());
    close(fds[0]);
    int null = open("/dev/null", O_RDONLY);
    EXPECT_FALSE(HostConsoleInput::wanted(null)) << "no console on /dev/null";
    close(null);
}

TEST(HostInfo, SetReplacesAndRefusesDelimiters)
{
    std::string info = "\\name\\Tester\\ip\\1.2.3.4";
    EXPECT_TRUE(HostInfoSet(info, "ip", "192.0.2.7"));
    EXPECT_EQ(HostInfoValue(info, "ip"), "192.0.2.7");
    EXPECT_EQ(HostInfoValue(info, "name"), "Tester");
    EXPECT_EQ(info, "\\name\\Tester\\ip\\192.0.2.7");
    // A backslash separates keys from values, so one inside a value would shift all that follows.
    // A quote is refused as well, in keys too.
    EXPECT_FALSE(HostInfoSet(info, "name", "a\\b"));
    EXPECT_FALSE(HostInfoSet(info, "na\"me", "x"));
    EXPECT_EQ(HostInfoValue(info, "missing"), "");
}

class HostCvarsTest : public ::testing::Test
{
  protected:
    // Passes the string as the untyped context that collect casts back, so the two must agree on
    // the type.
    void SetUp() override { cvars.setPrinter(collect, &printed); }
    static void collect(void* ctx, const std::string& text) { *(std::string*)ctx += text; }
    HostCvars cvars;
    std::string printed;
};

TEST_F(HostCvarsTest, RegisterKeepsAValueSetBeforeAndCountsChanges)
{
    // Set before anything registers the name. Registration then keeps 320 as the value and records
    // 270 only as the reset value.
    cvars.set("g_speed", "320", HOST_SET_COMMAND_LINE);
    int handle = cvars.registerVar("g_speed", "270", HOST_CVAR_ARCHIVE);
    const HostCvar* var = cvars.byHandle(handle);
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->string, "320");
    EXPECT_EQ(var->resetString, "270");
    EXPECT_EQ(var->integer, 320);
    // The count is compared with its earlier value instead of a fixed number, because registration
    // may already have raised it.
    int count = var->modificationCount;
    cvars.set("g_speed", "400.5", HOST_SET_MODULE);
    EXPECT_EQ(var->modificationCount, count + 1);
    EXPECT_EQ(var->integer, 400);
    EXPECT_FLOAT_EQ(var->value, 400.5f);
    cvars.set("g_speed", "400.5", HOST_SET_MODULE);
    EXPECT_EQ(var->modificationCount, count + 1) << "the same value is no change";
    EXPECT_EQ(cvars.registerVar("G_SPEED", "1", 0), handle) << "names ignore case";
}

TEST_F(HostCvarsTest, LatchedValuesWaitForTheNextRegistration)
{
    cvars.registerVar("g_gametype", "5", HOST_CVAR_SERVERINFO | HOST_CVAR_LATCH);
    // Succeeds although the current value stays 5: the 2 is stored as pending until the variable
    // is registered again.
    EXPECT_TRUE(cvars.set("g_gametype", "2", HOST_SET_CONSOLE));
    EXPECT_EQ(cvars.string("g_gametype"), "5");
    EXPECT_EQ(cvars.latchedString("g_gametype"), "2");
    EXPECT_NE(printed.find("will be changed upon restarting"), std::string::npos);
    cvars.registerVar("g_gametype", "5", HOST_CVAR_SERVERINFO | HOST_CVAR_LATCH);
    EXPECT_EQ(cvars.string("g_gametype"), "2");
    // With nothing pending any more, the latched text is the same as the current value.
    EXPECT_EQ(cvars.latchedString("g_gametype"), "2");
    // the module's own set is not held back
    cvars.set("g_gametype", "7", HOST_SET_MODULE);
    EXPECT_EQ(cvars.integer("g_gametype"), 7);
}

TEST_F(HostCvarsTest, ANewLevelTakesEveryLatchedValue)
{
    cvars.registerVar("dedicated", "1", HOST_CVAR_LATCH);
    cvars.registerVar("sv_maxclients", "20", HOST_CVAR_LATCH);
    cvars.set("dedicated", "2", HOST_SET_CONSOLE);
    cvars.set("sv_maxclients", "8", HOST_SET_CONSOLE);
    cvars.set("sv_maxclients", "20", HOST_SET_CONSOLE); // the current value again: no change
    EXPECT_EQ(cvars.integer("dedicated"), 1);
    // Takes over pending values without a new registration. For sv_maxclients the second set
    // withdrew the pending 8, so it stays at 20.
    cvars.applyLatched();
    EXPECT_EQ(cvars.integer("dedicated"), 2);
    EXPECT_FALSE(cvars.find("dedicated")->hasLatched);
    EXPECT_EQ(cvars.integer("sv_maxclients"), 20);
}

TEST_F(HostCvarsTest, ArchiveTextHoldsWhatTheNextStartCanSetBack)
{
    cvars.registerVar("g_banIPs", "", HOST_CVAR_ARCHIVE);
    cvars.set("g_banIPs", "192.0.2.9 198.51.100.7", HOST_SET_CONSOLE);
    // Read-only variables are left out even when marked for the archive, since the next start
    // could not set them back.
    cvars.registerVar("gamename", "vkr2", HOST_CVAR_ARCHIVE | HOST_CVAR_ROM);
    cvars.registerVar("g_private", "1", 0);
    cvars.registerVar("g_gametype", "5", HOST_CVAR_ARCHIVE | HOST_CVAR_LATCH);
    // The pending 7 is written instead of the current 5, so a latched change is not lost when the
    // host stops first.
    cvars.set("g_gametype", "7", HOST_SET_CONSOLE);
    // Quotes and line ends would break the saved line when it is read back, so they are removed.
    // The semicolon can stay because it ends up inside quotes.
    cvars.setWithFlags("sv_hostname", "say \"hi\"\n;x", HOST_CVAR_ARCHIVE, HOST_SET_MODULE);
    EXPECT_EQ(cvars.archiveText(), "seta g_banIPs \"192.0.2.9 198.51.100.7\"\n"
                                   "seta g_gametype \"7\"\n"
                                   "seta sv_hostname \"say hi;x\"\n");
}

TEST_F(HostCvarsTest, FlagRulesForTheConsole)
{
    cvars.registerVar("gamename", "vkr2", HOST_CVAR_ROM | HOST_CVAR_SERVERINFO);
    cvars.registerVar("g_cheatvar", "0", HOST_CVAR_CHEAT);
    cvars.registerVar("fs_game", "", HOST_CVAR_INIT);
    cvars.registerVar("sv_cheats", "0", 0);
    EXPECT_FALSE(cvars.set("gamename", "other", HOST_SET_CONSOLE));
    EXPECT_NE(printed.find("gamename is read only."), std::string::npos);
    // The read-only flag binds the console but not the module that owns the value.
    EXPECT_TRUE(cvars.set("gamename", "vkr2b", HOST_SET_MODULE));
    EXPECT_FALSE(cvars.set("g_cheatvar", "1", HOST_SET_CONSOLE));
    // Unlocks cheat variables: the same console set that failed above succeeds on the next line.
    cvars.set("sv_cheats", "1", HOST_SET_CONSOLE);
    EXPECT_TRUE(cvars.set("g_cheatvar", "1", HOST_SET_CONSOLE));
    EXPECT_FALSE(cvars.set("fs_game", "x", HOST_SET_CONSOLE));
    // This flag admits a value from the command line, while the console is refused.
    EXPECT_TRUE(cvars.set("fs_game", "x", HOST_SET_COMMAND_LINE));
    EXPECT_FALSE(cvars.set("bad name", "1", HOST_SET_CONSOLE));
    // A name with a backslash is refused even from the module, since names become keys in info
    // strings.
    EXPECT_FALSE(cvars.set("bad\\name", "1", HOST_SET_MODULE));
}

TEST_F(HostCvarsTest, ServerInfoHoldsTheFlaggedCvarsOnly)
{
    cvars.registerVar("mapname", "kv_depot", HOST_CVAR_SERVERINFO);
    cvars.registerVar("g_private", "1", 0);
    // The whole entry is left out when its value holds a quote; it is not stored in a shortened
    // form.
    cvars.registerVar("sv_hostname", "a \"quoted\" name", HOST_CVAR_SERVERINFO);
    std::string info = cvars.infoString(HOST_CVAR_SERVERINFO);
    EXPECT_EQ(HostInfoValue(info, "mapname"), "kv_depot");
    EXPECT_EQ(info.find("g_private"), std::string::npos);
    EXPECT_EQ(info.find("sv_hostname"), std::string::npos) << "a quote would break the info string";
}

TEST_F(HostCvarsTest, LongValuesAreCutToTheMirrorSize)
{
    cvars.set("long", std::string(400, 'x'), HOST_SET_MODULE);
    // 255 characters and a terminator fill a 256-byte buffer; the rest of the 400 is cut off and
    // the set is not refused.
    EXPECT_EQ(cvars.string("long").size(), 255u);
}
} // namespace
