// Input scripts of the stand-in host: every kind of step, and bad lines refused with the
// file and line.
#include <gtest/gtest.h>

#include "host_input_script.h"

namespace
{

// Feeds script texts straight to HostParseInputScript and compares the steps and the error text
// that come back. The first test reads one good script and then tries the two name lookups,
// HostKeyNumber and HostButtonNumber; the other two tests are about refusal. Parsing is all or
// nothing: a single bad line makes the call return false and leaves the step list empty, however
// many good lines stand around it. Nothing is shared between tests, and each table row parses into
// a fresh vector and string.
TEST(HostInputScript, EveryKindOfStepIsRead)
{
    // Eight lines give six steps, as the first two are comments. The script also holds a blank
    // before a colon and two steps at 20 ms: equal times are accepted, only going back is refused.
    const std::string text = "// a comment\n"
                             "# another\n"
                             "at 0: key tab down\n"
                             "at 10 : button forward up\n"
                             "at 20: cmd say hello // there\n"
                             "at 20: mouse -818 12\n"
                             "at 30: menu-click 700 280\n"
                             "at 40: snap scoreboard\n";
    std::vector<HostInputStep> steps;
    std::string error;
    ASSERT_TRUE(HostParseInputScript("t.script", text, steps, error)) << error;
    // Fatal on purpose: the checks below index up to steps[5] and would read past the end of a
    // shorter list.
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].kind, HOST_STEP_KEY);
    EXPECT_EQ(steps[0].key, 9);
    EXPECT_TRUE(steps[0].down);
    EXPECT_EQ(steps[1].kind, HOST_STEP_BUTTON);
    EXPECT_EQ(steps[1].name, "forward");
    // In a button step the key field carries the button's number, not a keyboard key.
    EXPECT_EQ(steps[1].key, HOST_BUTTON_FORWARD);
    EXPECT_FALSE(steps[1].down);
    EXPECT_EQ(steps[1].at, 10);
    EXPECT_EQ(steps[2].kind, HOST_STEP_CMD);
    // The trailing "// there" is cut as a comment, together with the blank before it.
    EXPECT_EQ(steps[2].name, "say hello");
    EXPECT_EQ(steps[3].x, -818);
    EXPECT_EQ(steps[3].y, 12);
    EXPECT_EQ(steps[4].kind, HOST_STEP_MENU_CLICK);
    EXPECT_EQ(steps[4].x, 700);
    EXPECT_EQ(steps[5].kind, HOST_STEP_SNAP);
    EXPECT_EQ(steps[5].name, "scoreboard");
    EXPECT_EQ(steps[5].line, 8);
    // Capitals are accepted in names, a one-letter key is its own character code, and -1 means the
    // name is unknown.
    EXPECT_EQ(HostKeyNumber("MOUSE1"), 178);
    EXPECT_EQ(HostKeyNumber("q"), 'q');
    EXPECT_EQ(HostKeyNumber("nokey"), -1);
    EXPECT_EQ(HostButtonNumber("Crouch"), HOST_BUTTON_MOVEDOWN);
    EXPECT_EQ(HostButtonNumber("use"), HOST_BUTTON_ACTIVATE);
    EXPECT_EQ(HostButtonNumber("fly"), -1);
}

TEST(HostInputScript, BadLinesAreRefusedWithFileAndLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"at 10: key tab down\nat 5: key tab up\n", "s, line 2: the time goes back before 10 ms"},
        {"key tab down\n", "s, line 1: a step is \"at <ms>: <what> ...\""},
        {"at -1: key tab down\n",
         "s, line 1: the time is a whole number of milliseconds from 0 to 86400000 (24 h)"},
        {"at x: key tab down\n",
         "s, line 1: the time is a whole number of milliseconds from 0 to 86400000 (24 h)"},
        {"at 86400001: key tab down\n",
         "s, line 1: the time is a whole number of milliseconds from 0 to 86400000 (24 h)"},
        {"at 1: key nokey down\n", "s, line 1: unknown key 'nokey'"},
        {"at 1: key tab up\nat 2: button fly down\n", "s, line 2: unknown button 'fly'"},
        {"at 1: button forward\n", "s, line 1: button wants a name and down or up"},
        {"at 1: key tab sideways\n", "s, line 1: key wants a name and down or up"},
        {"at 1: mouse 1\n", "s, line 1: mouse wants two whole numbers"},
        {"at 1: menu-click -5 3\n", "s, line 1: menu-click wants two whole numbers"},
        {"at 1: snap ../escape\n",
         "s, line 1: snap wants one name of letters, digits, '-' and '_'"},
        {"at 1: cmd\n", "s, line 1: cmd without a console line"},
        {"at 1: cmd say \x1b[31m\n", "s, line 1: control character in a console line"},
        {"at 1: dance\n", "s, line 1: unknown step 'dance'"},
    };
    for (const Case& c : cases)
    {
        std::vector<HostInputStep> steps;
        std::string error;
        EXPECT_FALSE(HostParseInputScript("s", c.text, steps, error)) << c.text;
        // The whole message is compared, so any change of wording in the parser has to be made in
        // this table too.
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(steps.empty());
    }
}

// every bad line is named, each on a line of its own, in file order; the good lines between
// them are not run either
TEST(HostInputScript, EveryBadLineIsNamed)
{
    std::vector<HostInputStep> steps;
    std::string error;
    EXPECT_FALSE(HostParseInputScript("s",
                                      "at 1: key tab down\n"
                                      "at 2: dance\n"
                                      "at 3: key tab up\n"
                                      "at 90000000: key tab down\n"
                                      "// a comment\n"
                                      "at 4: key nokey down\n"
                                      "at 2: key tab up\n",
                                      steps, error));
    // Messages are joined by line ends with none after the last one.
    EXPECT_EQ(error, "s, line 2: unknown step 'dance'\n"
                     "s, line 4: the time is a whole number of milliseconds from 0 to 86400000 "
                     "(24 h)\n"
                     "s, line 6: unknown key 'nokey'\n"
                     "s, line 7: the time goes back before 4 ms");
    EXPECT_TRUE(steps.empty());
}

} // namespace
