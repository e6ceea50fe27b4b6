// Client text with control bytes (chat, names, user-info keys) through the stand-in
// host and the real server module: every record of the server log and every console
// line stays one line, and no "password" key is ever printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_server.h"
#include "host_test_support.h"

namespace
{
// Drives the real server module with client text that holds control bytes, then reads back the
// console text and the log file line by line. The fixture loads the module, sets its cvars and
// starts a level; a test connects clients, sends its text and looks at the console. The log comes
// last, through closedLog, because that ends the level. Text is split at line feeds before it is
// searched for control bytes, so a line feed that got through shows up as an extra line, not as a
// control byte.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
// below 0x20. A tab counts as a control byte too.
bool hasControlByte(const std::string& line)
{
    for (char c : line)
        if ((unsigned char)c < 0x20 || c == 0x7f)
            return true;
    return false;
}

class HostLogLines : public HostFolderTest
{
  protected:
    void SetUp() override
    {
        // A fatal assertion only leaves the function it stands in, so this wrapper is what stops
        // SetUp when the base class fails.
        ASSERT_NO_FATAL_FAILURE(HostFolderTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(loadModule(HALVERN_FILE));
        // Both cvars are set before startLevel, so the level already starts with them.
        server.executeCommand("set dedicated 1");
        server.executeCommand("set g_log server.log");
        startLevel("kv_depot");
    }
    void TearDown() override
    {
        // After a test that used closedLog this is the second call for the same level, so
        // shutdownLevel has to bear being called twice.
        server.shutdownLevel();
        // The message is built only when the check fails, so front() is not reached on an empty
        // list.
        EXPECT_TRUE(server.faults().empty()) << server.faults().front();
        HostFolderTest::TearDown();
    }

    // the log as written when the level ends
    std::string closedLog()
    {
        server.shutdownLevel();
        std::ifstream in(home + "/server.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(HostLogLines, ChatWithLineEndsCannotForgeARecord)
{
    int a = connect("\\name\\Alpha");
    int b = connect("\\name\\Bravo");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const char* const forged[] = {
        "say \"hi\n0:00 Kill: 1 0 12: Bravo killed Alpha by MOD_KNIFE\"",
        "say \"hi\r\n0:00 Kill: 1 0 12: Bravo killed Alpha by MOD_KNIFE\"",
        "say_teamnl \"x\n0:00 Kill: 1 0 12: Bravo killed Alpha by MOD_KNIFE\"",
        "say \"\x1b[2Jwiped\"",
    };
    for (const char* line : forged)
        server.clientCommand(b, line);

    // the console echo of the dedicated server: one line per chat
    for (const std::string& line : linesOf(server.consoleText()))
    {
        EXPECT_FALSE(hasControlByte(line)) << line;
        // rfind with position 0 can match only at the start of the line, so this is a "begins
        // with" test.
        EXPECT_NE(line.rfind("0:00 Kill:", 0), 0u) << line;
    }
    // what the other players receive carries no line end either
    int chats = 0;
    for (const std::string& command : server.client(a).serverCommands)
    {
        if (command.rfind("chat ", 0) != 0)
            continue;
        chats++;
        EXPECT_FALSE(hasControlByte(command)) << command;
    }
    // One chat for each forged line, the team message included; the count also proves that the
    // loop above had something to check.
    EXPECT_EQ(chats, 4);
    // Line ends are removed, not replaced by a blank, so "hi" and "0:00" run together.
    EXPECT_TRUE(server.consoleText().find("Bravo^7: hi0:00 Kill: 1 0 12") != std::string::npos)
        << server.consoleText();

    std::string log = closedLog();
    std::vector<std::string> lines = linesOf(log);
    int says = 0;
    for (const std::string& line : lines)
    {
        EXPECT_FALSE(hasControlByte(line)) << line;
        // a genuine record is the time, one blank, then the record's own word
        size_t blank = line.find(' ');
        // Fatal because npos + 1 wraps to 0, and the next check would then look at the whole line.
        ASSERT_NE(blank, std::string::npos) << line;
        EXPECT_NE(line.substr(blank + 1).rfind("Kill:", 0), 0u) << "forged record: " << line;
        if (line.find("say: Bravo: hi0:00 Kill: 1 0 12") != std::string::npos ||
            line.find("sayteamnl: Bravo: x0:00 Kill:") != std::string::npos ||
            line.find("say: Bravo: [2Jwiped") != std::string::npos)
            says++;
    }
    // The "\n" and "\r\n" messages both end up as the first pattern, and the other two patterns
    // match once each. Of the escape sequence only the escape byte goes; "[2Jwiped" stays.
    EXPECT_EQ(says, 4) << log;
}

TEST_F(HostLogLines, UserinfoPrintHidesEveryPasswordAndDropsControlBytes)
{
    // The literal is split after \x0d because the "a" that follows is a hex digit and would be
    // read as part of the escape. The password key comes three times, once in mixed case, so
    // hiding only the first or only the exact spelling would fail.
    int n = connect("\\name\\Al\x01pha\\password\\first1\\PassWord\\second2\\password\\third3"
                    "\\cl_guid\\0123456789ABCDEF\\evil\x0akey\\v\x0d"
                    "al\\x\\0:00 Kill: fake");
    ASSERT_GE(n, 0);
    const std::string& console = server.consoleText();
    size_t at = console.find("Userinfo: ");
    ASSERT_NE(at, std::string::npos) << console;
    std::string printed = console.substr(at, console.find('\n', at) - at);
    // Searched in the whole console text, not just in the print line. The full cl_guid is among
    // the secrets, as only its first eight characters and a star may show.
    for (const char* secret : {"first1", "second2", "third3", "0123456789ABCDEF"})
        EXPECT_EQ(console.find(secret), std::string::npos) << secret << " in " << console;
    EXPECT_FALSE(hasControlByte(printed)) << printed;
    // the keys after the control bytes are still in the same print line
    EXPECT_NE(printed.find("\\evilkey\\val"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\\x\\0:00 Kill: fake"), std::string::npos) << printed;
    EXPECT_NE(printed.find("01234567*"), std::string::npos) << printed;
    for (const std::string& line : linesOf(console))
        EXPECT_NE(line.rfind("al\\", 0), 0u) << "a user-info value began a line: " << line;

    std::string log = closedLog();
    for (const std::string& line : linesOf(log))
        EXPECT_FALSE(hasControlByte(line)) << line;
    EXPECT_EQ(log.find("first1"), std::string::npos);
}

TEST_F(HostLogLines, AFullUserinfoPrintStillEndsItsLine)
{
    std::string userinfo = "\\name\\Long\\pad\\";
    // Pads the string to exactly 1010 characters: 15 are there already, so 995 are added. The
    // print puts "Userinfo: " and an ip key in front, which makes the text to print longer still.
    userinfo += std::string(1010 - userinfo.size(), 'x');
    int n = connect(userinfo);
    ASSERT_GE(n, 0);
    std::vector<std::string> lines = linesOf(server.consoleText());
    bool seen = false;
    // Written as i + 1 < size() so that lines[i + 1] exists and an empty list does not wrap below
    // zero.
    for (size_t i = 0; i + 1 < lines.size(); i++)
    {
        if (lines[i].rfind("Userinfo: \\ip\\", 0) != 0 ||
            lines[i].find("Long") == std::string::npos)
            continue;
        seen = true;
        // Had the long print lost its line end, this record would be glued to it and the following
        // line would begin with something else.
        EXPECT_EQ(lines[i + 1].rfind("ClientUserinfoChanged: " + std::to_string(n), 0), 0u)
            << lines[i + 1];
    }
    // Without this the test would pass when no matching print line was found at all.
    EXPECT_TRUE(seen) << server.consoleText();
}
} // namespace
