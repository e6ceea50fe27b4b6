// Runaway scripts in the machine: thread families past their thread limit or their frame
// budget, allocations past the memory limit, and call stacks cut in error messages. The
// offender is stopped at its line; other scripts run on.
#include "gmTestCode.h"
#include "gmTestMachine.h"

#include <string>
#include <vector>

namespace
{
int CountOf(const std::string& a_text, const std::string& a_part)
{
    int count = 0;
    for (size_t at = a_text.find(a_part); at != std::string::npos; at = a_text.find(a_part, at + 1))
    {
        ++count;
    }
    return count;
}
} // namespace

class gmRunawayTest : public ::testing::Test
{
  protected:
    void SetUp() override { M()->SetDebugMode(true); }

    gmMachine* M() { return m_machine.get(); }

    // Starts a script as the host does; it runs in the next Execute.
    void Start(const char* a_text, const char* a_file)
    {
        EXPECT_EQ(0, M()->ExecuteString(a_text, nullptr, false, a_file)) << gmTestLogText(M());
    }

    // An innocent script that counts the frames it ran in.
    void StartCounter()
    {
        Start("global count = 0; while (true) { count += 1; yield(); }", "ok.gm");
    }
    int Count() { return M()->Lookup("count").GetInt(); }

    void KillAll()
    {
        std::vector<int> ids;
        M()->ForEachThread(
            [](gmThread* a_thread, void* a_ids)
            {
                static_cast<std::vector<int>*>(a_ids)->push_back(a_thread->GetId());
                return true;
            },
            &ids);
        for (int id : ids)
        {
            M()->KillThread(id);
        }
        M()->Execute(0);
    }

    void Frames(int a_count)
    {
        for (int i = 0; i < a_count; ++i)
        {
            M()->Execute(10);
        }
    }

    gmTestMachine m_machine;
};

// A script may have at most the limit of threads running, itself and all started from it.
TEST_F(gmRunawayTest, AFamilyPastItsThreadLimitIsStoppedAtTheLineThatStartsOneMore)
{
    const struct
    {
        const char* text;
        const char* where;
    } cases[] = {
        {"x = 1;\nwhile (true) { thread(function() { }); }\n",
         "run.gm(2) : while (true) { thread(function() { }); }\n"},
        {"x = 1;\nwhile (true) { fork id { yield(); } }\n",
         "run.gm(2) : while (true) { fork id { yield(); } }\n"},
        {"global Fork = function() {\n while (true) { thread(Fork); yield(); } };\nFork();\n",
         "run.gm(2) :  while (true) { thread(Fork); yield(); } };\n"},
        // each thread starts another only now and then
        {"global Fork = function() {\n while (true) { thread(Fork); sleep(0.02); } };\nFork();\n",
         "run.gm(2) :  while (true) { thread(Fork); sleep(0.02); } };\n"},
    };
    M()->SetThreadFamilyLimit(50);
    for (const auto& c : cases)
    {
        StartCounter();
        Start(c.text, "run.gm");
        Frames(20);
        const std::string log = gmTestLogText(M());
        EXPECT_EQ(1, CountOf(log, "too many threads: a script and the threads it started may "
                                  "run 50 at once\n\r\n" +
                                      std::string(c.where)))
            << c.text << log;
        // only the counter is left, and it ran in every frame
        EXPECT_EQ(1, M()->GetNumThreads()) << c.text;
        EXPECT_EQ(20, Count()) << c.text;
        M()->GetLog().Reset();
        KillAll();
    }
}

// Threads of one script that each stay within a run's budget but together run far past the
// frame's: the script and its threads stop, a busy script of its own does not.
TEST_F(gmRunawayTest, AFamilyPastItsFrameBudgetIsStoppedAndOthersRunOn)
{
    M()->SetFamilyFrameBudget(200000);
    StartCounter();
    // some 40000 instructions a frame: within the budget
    Start("global busy = 0;\nwhile (true) { for (i = 0; i < 10000; i += 1) { } busy += 1; "
          "yield(); }\n",
          "busy.gm");
    Start("global Spin = function() { while (true) { for (i = 0; i < 30000; i += 1) { }\n "
          "yield(); } };\nfor (n = 0; n < 20; n += 1) { thread(Spin); }\n",
          "spin.gm");
    Frames(10);
    const std::string log = gmTestLogText(M());
    EXPECT_EQ(1, CountOf(log, "thread stopped: a script and the threads it started ran more "
                              "than 200000 instructions in one frame\n\r\nspin.gm(1) : "))
        << log;
    EXPECT_EQ(1, CountOf(log, "thread stopped")) << log;
    EXPECT_EQ(2, M()->GetNumThreads());
    EXPECT_EQ(10, Count());
    EXPECT_EQ(10, M()->Lookup("busy").GetInt());
}

// An allocation past the limit fails the thread that asked, at its line; the machine goes on.
TEST_F(gmRunawayTest, AnAllocationPastTheMemoryLimitFailsTheThreadAtItsLine)
{
    const struct
    {
        const char* text;
        const char* where;
    } cases[] = {
        {"s = \"abc\";\nwhile (true) { s = s + s; }\n", "mem.gm(2) : while (true) { s = s + s; }"},
        {"s = \"abc\";\nwhile (true) { s = s + s + \"d\"; }\n",
         "mem.gm(2) : while (true) { s = s + s + \"d\"; }"},
        {"t = {};\nfor (i = 0; true; i += 1) { t[i] = i; }\n",
         "mem.gm(2) : for (i = 0; true; i += 1) { t[i] = i; }"},
        {"t = {};\nfor (i = 0; true; i += 1) { t[\"k\" + i] = i; }\n",
         "mem.gm(2) : for (i = 0; true; i += 1) { t[\"k\" + i] = i; }"},
    };
    M()->SetScriptMemoryLimit(4 << 20);
    for (const auto& c : cases)
    {
        StartCounter();
        Start(c.text, "mem.gm");
        Frames(3);
        const std::string log = gmTestLogText(M());
        EXPECT_EQ(1, CountOf(log, "out of memory: the scripts would hold ")) << c.text << log;
        EXPECT_EQ(1, CountOf(log, "more than their limit of 4194304\n")) << c.text << log;
        EXPECT_EQ(1, CountOf(log, c.where)) << c.text << log;
        EXPECT_EQ(1, M()->GetNumThreads()) << c.text;
        EXPECT_EQ(3, Count()) << c.text;
        M()->GetLog().Reset();
        KillAll();
        M()->CollectGarbage(true);
        // the garbage is gone and scripts may allocate again
        EXPECT_LT(M()->GetFixedSet().m_memUsed, 1 << 20) << c.text;
        EXPECT_EQ(0, M()->ExecuteString("global r = \"x\" + 1;", nullptr, true, "ok.gm"));
        EXPECT_EQ("", gmTestLogText(M()));
    }
    // the host is not held to the limit
    const std::string big(8 << 20, 'h');
    EXPECT_NE(nullptr, M()->AllocStringObject(big.c_str()));
}

// A call stack in an error shows its innermost frames and counts the rest.
TEST_F(gmRunawayTest, AnErrorShowsAtMostTwentyFourFramesOfItsCallStack)
{
    const struct
    {
        int depth;
        int shown;
        const char* more;
    } cases[] = {{3, 5, nullptr},
                 {22, 24, nullptr},
                 {23, 24, "... 1 more frames\n"},
                 {100, 24, "... 78 more frames\n"}};
    M()->SetDebugMode(true);
    for (const auto& c : cases)
    {
        // the script's function, then depth + 1 frames of f, the last failing
        const std::string text = "global f = function(k) { if (k > 0) { return f(k - 1); }\n"
                                 "return null(); };\nf(" +
                                 std::to_string(c.depth) + ");\n";
        M()->ExecuteString(text.c_str(), nullptr, true, "deep.gm");
        const std::string log = gmTestLogText(M());
        // the error's line, then the frames shown
        EXPECT_EQ(1 + c.shown, CountOf(log, "\ndeep.gm(")) << c.depth << log;
        EXPECT_EQ(c.more ? 1 : 0, CountOf(log, " more frames\n")) << c.depth << log;
        if (c.more)
        {
            EXPECT_NE(std::string::npos, log.find(c.more)) << c.depth << log;
        }
        M()->GetLog().Reset();
    }
}
