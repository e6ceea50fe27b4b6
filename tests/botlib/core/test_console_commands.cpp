// The "bot" console command: the word list the console entry builds, the
// public-word filter, native and script-defined commands, usage requests, the
// help listing and how argument words reach a script command.
#include "CoreTestSupport.h"

namespace
{
// These texts are compared whole, so a change of wording in the library has to be repeated here.
// kUnavailable answers a word that is not public; kUnrecognized answers a public word that neither
// a script command nor a receiver takes.
const char* const kHelpBegin = "---- Vexa-bot Command Help ----";
const char* const kHelpEnd = "---- End Vexa-bot Command Help ----";
const char* const kUnavailable = "Command unavailable in the Game build.";
const char* const kUnrecognized = "Unrecognized command. Use /bot help for a list of commands.";
const char* const kNativeUsage = "Usage info is available only for scripted commands.";

// a native command that remembers what it was called with
class CountingReceiver : public CommandReciever
{
  public:
    // Only this method keeps the words, so lastWords stays empty when a command is bound to
    // cmdSecond.
    void cmdFirst(const StringVector& words)
    {
        ++firstCalls;
        lastWords = words;
    }
    void cmdSecond(const StringVector&) { ++secondCalls; }

    int firstCalls = 0;
    int secondCalls = 0;
    StringVector lastWords;
};

class ConsoleCommands : public CoreTest
{
  protected:
    // The removals come after Initialise, because they undo what it registers. With them gone, a
    // help listing holds just what a test adds itself, and words such as kickbot are still public
    // but have no handler.
    void SetUp() override
    {
        CoreTest::SetUp();
        Initialise();
        // the command layer alone: without the library's own words
        for (const char* name :
             {"addbot", "kickbot", "kickall", "dontshoot", "reload_weapons", "version", "revision"})
            CommandReciever::Remove(name);
        // and without the empty script command table the script manager makes
        Machine()->GetGlobals()->Set(Machine(), "Commands", gmVariable::s_null);
    }
    // The receivers are locals of the test bodies and are already destroyed here, while the
    // command registry still holds functors that point to them. They are removed before the base
    // class tears the rest down.
    void TearDown() override
    {
        // natives outlive their receivers: drop the ones these tests add
        for (const char* name : {"dontshoot", "keepbot", "secretcmd", "time"})
            CommandReciever::Remove(name);
        CoreTest::TearDown();
    }

    gmVariable Global(const char* name) { return Machine()->GetGlobals()->Get(Machine(), name); }
};

// One console call and everything it may print: messages and errors are compared as whole lists,
// so an extra line fails the case as much as a missing one.
struct WordsCase
{
    std::vector<std::string> words;
    Lines messages;
    Lines errors;
};

class ConsoleWords : public ConsoleCommands, public ::testing::WithParamInterface<WordsCase>
{
};

TEST_P(ConsoleWords, PrintsTheExpectedTexts)
{
    Console(GetParam().words);
    EXPECT_EQ(engine.messages, GetParam().messages);
    EXPECT_EQ(engine.errors, GetParam().errors);
}

// With no natives and no Commands table, the listing is its two frame lines, without even the
// script section.
const Lines kEmptyListing = {kHelpBegin, kHelpEnd};

// A leading "bot" or "vxbot" is dropped in any case, and no words at all means help. "HELP" works
// as the first word but not after "bot", where case counts and the word is therefore not public.
// "kickbot" and "update_nav" pass the public filter and then find no handler, hence the other
// error. "help" followed by one word asks for that word's usage, which a native such as help
// itself does not have.
INSTANTIATE_TEST_SUITE_P(
    FirstWord, ConsoleWords,
    ::testing::Values(WordsCase{{}, kEmptyListing, {}}, WordsCase{{"bot"}, kEmptyListing, {}},
                      WordsCase{{"BoT"}, kEmptyListing, {}},
                      WordsCase{{"VXBOT"}, kEmptyListing, {}},
                      WordsCase{{"HELP"}, kEmptyListing, {}},
                      WordsCase{{"bot", "help"}, kEmptyListing, {}},
                      // the command word after "bot" keeps its case
                      WordsCase{{"Bot", "AddBot"}, {}, {kUnavailable}},
                      WordsCase{{"bot", "HELP"}, {}, {kUnavailable}},
                      WordsCase{{"vxbot", "kickbot"}, {}, {kUnrecognized}},
                      WordsCase{{"update_nav"}, {}, {kUnrecognized}},
                      WordsCase{{"bot", "help", "help"}, {}, {kNativeUsage}},
                      WordsCase{{"bot", "help", "nosuch"}, {}, {kUnavailable}}));

// A block of zeros has a count of 0 and empty rows, the state of a call without even the command's
// own name.
TEST_F(ConsoleCommands, NoArgumentsAtAllMeansHelp)
{
    Arguments args;
    memset(&args, 0, sizeof(args));
    BotConsoleCommand(args);
    EXPECT_EQ(engine.messages, kEmptyListing);
}

TEST_F(ConsoleCommands, ArgumentCountOutsideTheBlockIsBounded)
{
    Arguments args = MakeArguments({"bot", "help"});
    // The count claims far more arguments than were filled in. It has to be bounded, and the
    // unterminated row must not be read beyond its end; the words that matter still ask for the
    // listing.
    args.m_NumArgs = 100000;
    memset(args.m_Args[63], 'x', sizeof(args.m_Args[63])); // a row without terminator
    BotConsoleCommand(args);
    EXPECT_EQ(engine.messages, kEmptyListing);

    // A negative count is treated like no arguments, which again means help.
    args.m_NumArgs = -5;
    engine.messages.clear();
    BotConsoleCommand(args);
    EXPECT_EQ(engine.messages, kEmptyListing);
}

TEST_F(ConsoleCommands, NativeCommandRunsWithTheWholeWordList)
{
    CountingReceiver receiver;
    CommandReciever::SetEx("dontshoot", "Stops shooting", &receiver, &CountingReceiver::cmdFirst);
    // The leading "bot" is dropped but the command's own name stays, so a native finds its first
    // argument at index 1.
    Console({"bot", "dontshoot", "1"});
    EXPECT_EQ(receiver.firstCalls, 1);
    EXPECT_EQ(receiver.lastWords, (StringVector{"dontshoot", "1"}));
    EXPECT_TRUE(engine.errors.empty());
}

// Registering a name again replaces the functor but not the help text. The counters show that
// cmdSecond ran alone, and the listing still shows the first text.
TEST_F(ConsoleCommands, SecondRegistrationKeepsTheHelpTextAndRunsTheNewFunctor)
{
    CountingReceiver receiver;
    CommandReciever::SetEx("dontshoot", "first help", &receiver, &CountingReceiver::cmdFirst);
    CommandReciever::SetEx("dontshoot", "second help", &receiver, &CountingReceiver::cmdSecond);
    Console({"dontshoot"});
    EXPECT_EQ(receiver.firstCalls, 0);
    EXPECT_EQ(receiver.secondCalls, 1);
    Console({"help"});
    EXPECT_EQ(engine.messages, (Lines{kHelpBegin, "dontshoot : first help", kHelpEnd}));
}

TEST_F(ConsoleCommands, HelpListsPublicNativesInNameOrder)
{
    CountingReceiver receiver;
    // The names are registered out of order on purpose, so the sorted listing cannot come from the
    // order of registration. "secretcmd" is left out because it is not a public word.
    CommandReciever::SetEx("time", "Shows the time", &receiver, &CountingReceiver::cmdFirst);
    CommandReciever::SetEx("secretcmd", "Never listed", &receiver, &CountingReceiver::cmdFirst);
    CommandReciever::SetEx("dontshoot", "Stops shooting", &receiver, &CountingReceiver::cmdFirst);
    CommandReciever::SetEx("keepbot", "Keeps a bot", &receiver, &CountingReceiver::cmdFirst);
    // Two words after "help" give the listing; a single one would be taken as a request for that
    // command's usage.
    Console({"help", "a", "b"});
    EXPECT_EQ(engine.messages, (Lines{kHelpBegin, "dontshoot : Stops shooting",
                                      "keepbot : Keeps a bot", "time : Shows the time", kHelpEnd}));

    // registered but not public: never run
    engine.errors.clear();
    Console({"secretcmd"});
    EXPECT_EQ(engine.errors, (Lines{kUnavailable}));
    EXPECT_EQ(receiver.firstCalls, 0);
}

TEST_F(ConsoleCommands, ScriptCommandUsagePrintsEveryHelpLine)
{
    RunScript(
        "global Commands = {};"
        "Commands[\"kt\"] = { Func = function(args) {}, Help = { \"one\", \"two\", \"three\" } };");
    // A "?" after the command and "help" before it are two ways to the same usage text. Here all
    // entries of the Help table are printed, while the general listing shows just the first.
    Console({"kt", "?"});
    EXPECT_EQ(engine.messages, (Lines{"one", "two", "three"}));
    EXPECT_TRUE(engine.errors.empty());

    engine.messages.clear();
    Console({"help", "kt"});
    EXPECT_EQ(engine.messages, (Lines{"one", "two", "three"}));
}

TEST_F(ConsoleCommands, HelpListsScriptCommandsWithHelpTextsInNameOrder)
{
    // A Help string is listed as it is, and a Help table gives its entry 0, so "kt" shows "kt
    // one". "ip" has no help, "time" has its text at key 1 with nothing at 0, and "hidden" is not
    // a public word; these three are left out.
    RunScript("global Commands = {};"
              "Commands[\"kt\"] = { Func = function(args) {}, Help = { \"kt one\", \"kt two\" } };"
              "Commands[\"ab\"] = { Func = function(args) {}, Help = \"ab help\" };"
              "Commands[\"ip\"] = function(args) {};"
              "Commands[\"time\"] = { Func = function(args) {}, Help = { [1] = \"from one\" } };"
              "Commands[\"hidden\"] = { Func = function(args) {}, Help = \"not public\" };");
    Console({"help"});
    EXPECT_EQ(engine.messages, (Lines{kHelpBegin, "---- Script Commands ----", "ab : ab help",
                                      "kt : kt one", "---- End Script Commands ----", kHelpEnd}));
}

TEST_F(ConsoleCommands, PlainFunctionCommandHasNoUsageButRuns)
{
    // The function must say global, since a GameMonkey function otherwise assigns to a local of
    // its own. The final count of 1 also shows that the usage request did not start the command;
    // had it done so, the result would be 2.
    RunScript("global Commands = {}; global ran = 0;"
              "Commands[\"ip\"] = function(args) { global ran = ran + 1; };");
    Console({"ip", "?"});
    EXPECT_EQ(engine.errors, (Lines{"No Usage Info For Command: ip"}));

    Console({"ip"});
    Machine()->Execute(0);
    EXPECT_EQ(Global("ran").GetIntSafe(-1), 1);
    EXPECT_EQ(CommandReciever::m_ConsoleCommand, "ip");
    EXPECT_NE(CommandReciever::m_ConsoleCommandThreadId, 0);
}

// Console only creates the script thread. The function body waits for the machine's next Execute,
// so its effects cannot be seen right after the console call returns.
TEST_F(ConsoleCommands, ScriptCommandStartsDelayed)
{
    RunScript("global Commands = {}; global ran = 0;"
              "Commands[\"ab\"] = { Func = function(args) { global ran = 1; } };");
    Console({"ab"});
    EXPECT_EQ(Global("ran").GetIntSafe(-1), 0);
    Machine()->Execute(0);
    EXPECT_EQ(Global("ran").GetIntSafe(-1), 1);
}

// The public filter comes before the script table is consulted. Execute runs before the check so
// that a thread started by mistake would have set the global.
TEST_F(ConsoleCommands, WordNotPublicIsRefusedEvenWhenScriptsDefineIt)
{
    RunScript("global Commands = {}; global ran = 0;"
              "Commands[\"secretcmd\"] = function(args) { global ran = 1; };");
    Console({"secretcmd"});
    Machine()->Execute(0);
    EXPECT_EQ(engine.errors, (Lines{kUnavailable}));
    EXPECT_EQ(Global("ran").GetIntSafe(-1), 0);
}

// An entry without Func is not a script command, so the word goes on to the receivers; as none
// claims it, the usual error follows.
TEST_F(ConsoleCommands, ScriptTableWithoutFunctionFallsToTheReceivers)
{
    RunScript("global Commands = {}; Commands[\"ab\"] = { Help = 5 };");
    Console({"ab"});
    EXPECT_EQ(engine.errors, (Lines{kUnrecognized}));
}

// SetUp has set the Commands table to null. Without the debug switch the same call gives the
// second error alone, as the "vxbot kickbot" case shows.
TEST_F(ConsoleCommands, MissingCommandsTableIsReportedOnlyWithScriptDebugging)
{
    ScriptManager::GetInstance()->m_ScriptDebug = true;
    Console({"kickbot"});
    EXPECT_EQ(engine.errors, (Lines{"Global commands table lost", kUnrecognized}));
}

TEST_F(ConsoleCommands, ControlCharactersInScriptHelpDoNotReachTheConsole)
{
    RunScript("global Commands = {}; Commands[\"ab\"] = { Func = function(args) {} };");
    gmTableObject* command =
        Global("Commands").GetTableObjectSafe()->Get(Machine(), "ab").GetTableObjectSafe();
    ASSERT_NE(command, nullptr);
    gmVariable help;
    // The text is built here and put into the script's table, so that an escape byte and a line
    // break are certain to be in it.
    help.SetString(Machine()->AllocStringObject("red\x1b[31m\nline"));
    command->Set(Machine(), "Help", help);
    Console({"ab", "?"});
    ASSERT_EQ(engine.messages.size(), 1u);
    // The cast matters where char is signed: a byte of 0x80 or more would be negative and fail the
    // comparison although it is no control character.
    for (char c : engine.messages[0])
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << engine.messages[0];
}

// how each argument word reaches the script function
struct ArgumentCase
{
    const char* word;
    const char* type; // the script's typeId name
    const char* text; // the value as script text
};

class ArgumentTyping : public ConsoleCommands, public ::testing::WithParamInterface<ArgumentCase>
{
};

TEST_P(ArgumentTyping, WordBecomesTheExpectedValue)
{
    // The script keeps its first argument in a global, where the test can look at both the type
    // and the value after Execute.
    RunScript("global Commands = {}; global got = null;"
              "Commands[\"kt\"] = function(args) { global got = args[0]; };");
    Console({"kt", GetParam().word});
    Machine()->Execute(0);
    const gmVariable got = Global("got");
    const std::string type = GetParam().type;
    // The type is asserted before the value is read, since a gmVariable holds one kind of value at
    // a time.
    if (type == "int")
    {
        ASSERT_TRUE(got.IsInt()) << GetParam().word;
        EXPECT_EQ(got.GetInt(), atoi(GetParam().text));
    }
    else if (type == "float")
    {
        ASSERT_TRUE(got.IsFloat()) << GetParam().word;
        EXPECT_FLOAT_EQ(got.GetFloat(), static_cast<float>(atof(GetParam().text)));
    }
    else
    {
        ASSERT_TRUE(got.IsString()) << GetParam().word;
        EXPECT_STREQ(got.GetCStringSafe(), GetParam().text);
    }
}

// A word is an int if it fits one, then a float, else a string. 2147483647 is the largest int;
// 3000000000 is beyond it and becomes a float, as does hexadecimal 0x1A, 26. 1e39 exceeds the
// float range of about 3.4e38 and stays text, like "nan", "inf" and "12abc", which is a number
// only in part.
INSTANTIATE_TEST_SUITE_P(
    Words, ArgumentTyping,
    ::testing::Values(ArgumentCase{"12", "int", "12"}, ArgumentCase{"-3", "int", "-3"},
                      ArgumentCase{"2147483647", "int", "2147483647"},
                      ArgumentCase{"1.5", "float", "1.5"}, ArgumentCase{"1e3", "float", "1000"},
                      ArgumentCase{"0x1A", "float", "26"},
                      ArgumentCase{"3000000000", "float", "3000000000"},
                      ArgumentCase{"1e39", "string", "1e39"}, ArgumentCase{"nan", "string", "nan"},
                      ArgumentCase{"inf", "string", "inf"}, ArgumentCase{"word", "string", "word"},
                      ArgumentCase{"12abc", "string", "12abc"}));

TEST_F(ConsoleCommands, ArgumentWordsKeepTheirOrder)
{
    RunScript("global Commands = {}; global got = null;"
              "Commands[\"kt\"] = function(args) { global got = args; };");
    // Neither "bot" nor the command name is passed on: the arguments start at index 0 with "a",
    // and index 3 is already null.
    Console({"bot", "kt", "a", "2", "c"});
    Machine()->Execute(0);
    gmTableObject* args = Global("got").GetTableObjectSafe();
    ASSERT_NE(args, nullptr);
    EXPECT_STREQ(args->Get(0).GetCStringSafe(), "a");
    EXPECT_EQ(args->Get(1).GetIntSafe(-1), 2);
    EXPECT_STREQ(args->Get(2).GetCStringSafe(), "c");
    EXPECT_TRUE(args->Get(3).IsNull());
}

TEST_F(ConsoleCommands, ReceiverThatClaimsAWordAnswersTheCommand)
{
    // Constructing the object is enough for it to be asked; the test registers nothing. Returning
    // true ends the search, so no error is printed, and the single entry in seen shows that it was
    // asked once, with the command name first.
    class Claiming : public CommandReciever
    {
      public:
        bool UnhandledCommand(const StringVector& words) override
        {
            seen.push_back(words[0]);
            return true;
        }
        StringVector seen;
    } claiming;
    Console({"minbots", "3"});
    EXPECT_EQ(claiming.seen, (StringVector{"minbots"}));
    EXPECT_TRUE(engine.errors.empty());
}
} // namespace
