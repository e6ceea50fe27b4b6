// Printing, the server log line and the level memory pool.
#include <gtest/gtest.h>

#include <string>

#include "g_local.h"
#include "g_print.h"
#include "g_public.h"
#include "syscall_recorder.h"

// the printing reads the level time and log file from the level record

namespace
{
// The level record and the settings are globals, so each test puts them back to no log, no
// developer output and an empty pool.
class PrintAndPool : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
        level.time = 0;
        level.logFile = 0;
        g_dedicated.integer = 0;
        g_developer.integer = 0;
        g_debugAlloc.integer = 0;
        G_InitMemory();
    }
};

TEST_F(PrintAndPool, LogPrefixIsMinutesAndTwoDigitSeconds)
{
    struct
    {
        // Milliseconds are cut to whole seconds, so 59999 is still 0:59. Minutes never roll over
        // into hours: 7261 seconds give 121:01.
        int time;
        const char* line;
    } cases[] = {
        {75500, "1:15 Kill: x\n"}, {59999, "0:59 Kill: x\n"},     {600000, "10:00 Kill: x\n"},
        {0, "0:00 Kill: x\n"},     {7261000, "121:01 Kill: x\n"},
    };
    level.logFile = 3;
    for (const auto& c : cases)
    {
        // Emptying the record lets the size check below prove that one log line makes exactly one
        // host call.
        recorder::clear();
        level.time = c.time;
        G_LogPrintf("Kill: %s\n", "x");
        EXPECT_EQ(recorder::fileWrites(), c.line);
        ASSERT_EQ(recorder::calls().size(), 1u);
        // The third argument of the write is the log file handle.
        EXPECT_EQ(recorder::calls()[0].args[2], (intptr_t)3);
    }
}

TEST_F(PrintAndPool, LogEchoesOnlyOnADedicatedServer)
{
    level.time = 1000;
    G_LogPrintf("hello\n");
    EXPECT_TRUE(recorder::prints().empty());
    EXPECT_TRUE(recorder::fileWrites().empty()); // no log open: skipped silently
    // The log is still closed, so the echo does not depend on the file. It also lacks the time
    // prefix.
    g_dedicated.integer = 1;
    G_LogPrintf("hello\n");
    ASSERT_EQ(recorder::prints().size(), 1u);
    EXPECT_EQ(recorder::prints()[0], "hello\n");
}

TEST_F(PrintAndPool, LogRecordIsCutTo1023CharactersAndKeepsItsLineEnd)
{
    level.logFile = 1;
    std::string text(2000, 'z');
    G_LogPrintf("say: Alpha: %s\n", text.c_str());
    G_LogPrintf("ClientBegin: %i\n", 3);
    const std::string& log = recorder::fileWrites();
    // The first record is 17 characters of prefix and name, 1005 of the 2000 letters and the line
    // end, 1023 together. The second is 20 long and must start on its own line.
    ASSERT_EQ(log.size(), 1023u + 20u);
    EXPECT_EQ(log.substr(0, 17), "0:00 say: Alpha: ");
    EXPECT_EQ(log.substr(1021, 2), "z\n"); // the cut record still ends its line
    EXPECT_EQ(log.substr(1023), "0:00 ClientBegin: 3\n");
}

// Text from clients (chat, names, vote strings) passes through the log records:
// each record stays one line, and its console echo too.
TEST_F(PrintAndPool, LogRecordsDropControlBytesSoNoLineCanBeForged)
{
    // Line feed, carriage return, tab, escape and delete are removed while the printable text
    // around them stays. Only the line end closing the caller's text is kept.
    struct
    {
        const char* text;
        const char* record;
    } cases[] = {
        {"hi\n0:00 Kill: 0 1 2: a killed b by MOD_KNIFE", "0:00 say: a: hi0:00 Kill: 0 1 2: a "
                                                          "killed b by MOD_KNIFE\n"},
        {"\r0:00 ClientConnect: 5", "0:00 say: a: 0:00 ClientConnect: 5\n"},
        {"tab\there\x7f\x1b", "0:00 say: a: tabhere\n"},
    };
    level.logFile = 2;
    g_dedicated.integer = 1;
    for (const auto& c : cases)
    {
        recorder::clear();
        G_LogPrintf("say: %s: %s\n", "a", c.text);
        EXPECT_EQ(recorder::fileWrites(), c.record);
        ASSERT_EQ(recorder::prints().size(), 1u);
        // Skipping five characters removes "0:00 ", leaving what the console echo should hold.
        EXPECT_EQ(recorder::prints()[0], std::string(c.record).substr(5));
    }
    // a caller's text without a line end gets none
    recorder::clear();
    G_LogPrintf("part");
    EXPECT_EQ(recorder::fileWrites(), "0:00 part");
}

TEST_F(PrintAndPool, PrintsAndDeveloperPrints)
{
    // Four calls give three prints, because the developer print is dropped while its setting is 0.
    G_Printf("a %d\n", 1);
    G_DPrintf("hidden\n");
    g_developer.integer = 1;
    G_DPrintf("shown\n");
    Com_Printf("%s", "com\n");
    ASSERT_EQ(recorder::prints().size(), 3u);
    EXPECT_EQ(recorder::prints()[0], "a 1\n");
    EXPECT_EQ(recorder::prints()[1], "shown\n");
    EXPECT_EQ(recorder::prints()[2], "com\n");
}

TEST_F(PrintAndPool, ErrorsReachTheHostsErrorCall)
{
    try
    {
        // The host's error call does not return. The recorder imitates that by throwing, so
        // reaching FAIL would mean the error came back to its caller.
        Com_Error(ERR_DROP, "bad %s", "thing");
        FAIL();
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(), "bad thing");
    }
    EXPECT_EQ(recorder::calls().back().number, G_ERROR);
}

TEST_F(PrintAndPool, AllocRoundsTo32Bytes)
{
    struct
    {
        // Sizes are rounded up to the next multiple of 32, so 33 takes 64 and 100 takes 128. A
        // size of 0 takes nothing but still yields a usable address.
        int size;
        int advance;
    } cases[] = {{1, 32}, {32, 32}, {33, 64}, {0, 0}, {100, 128}};
    for (const auto& c : cases)
    {
        // Restarting the pool makes the amount in use equal to this one allocation.
        G_InitMemory();
        char* p = (char*)G_Alloc(c.size);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(G_MemoryInUse(), c.advance) << c.size;
        // Rounding the sizes is not enough for this: the start of the pool has to be aligned to 32
        // as well.
        EXPECT_EQ((uintptr_t)p % 32, 0u);
    }
    G_InitMemory();
    char* a = (char*)G_Alloc(1);
    char* b = (char*)G_Alloc(1);
    EXPECT_EQ(b - a, 32);
}

TEST_F(PrintAndPool, AllocFillsThePoolExactlyAndRefusesMore)
{
    // Both sizes are multiples of 32, so nothing is added by rounding and exactly 32 bytes remain.
    G_Alloc(G_POOL_SIZE - 64);
    G_Alloc(32);
    EXPECT_EQ(G_MemoryInUse(), G_POOL_SIZE - 32);
    try
    {
        // 33 rounds to 64 and does not fit, yet the message gives the size asked for. The refusal
        // must not move the counter, or the 32 byte request after it would fail too.
        G_Alloc(33);
        FAIL();
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(), "G_Alloc: failed on allocation of 33 bytes\n");
    }
    char* last = (char*)G_Alloc(32);
    last[31] = 1; // the last block lies inside the pool
    EXPECT_EQ(G_MemoryInUse(), G_POOL_SIZE);
    // With the pool full, even one byte is refused until the pool is initialised again.
    EXPECT_THROW(G_Alloc(1), HostError);
    G_InitMemory();
    EXPECT_EQ(G_MemoryInUse(), 0);
}

TEST_F(PrintAndPool, AllocRefusesSizesThatWouldWrap)
{
    // Adding 31 for the rounding would overflow the largest int and could slip past a limit check
    // as a negative number.
    EXPECT_THROW(G_Alloc(2147483647), HostError);
    // -32 is already a multiple of 32, so accepting it would move the counter backwards and hand
    // out memory twice.
    EXPECT_THROW(G_Alloc(-32), HostError);
    EXPECT_EQ(G_MemoryInUse(), 0);
}

TEST_F(PrintAndPool, DebugAllocAndMemoryStatus)
{
    g_debugAlloc.integer = 1;
    // 40 bytes take 64 from the pool. The message names the 40 but subtracts the 64: 4194304 - 64
    // = 4194240.
    G_Alloc(40);
    Svcmd_GameMem_f();
    ASSERT_EQ(recorder::prints().size(), 2u);
    EXPECT_EQ(recorder::prints()[0], "G_Alloc of 40 bytes (4194240 left)\n");
    EXPECT_EQ(recorder::prints()[1], "Game memory status: 64 out of 4194304 bytes allocated\n");
}
} // namespace
