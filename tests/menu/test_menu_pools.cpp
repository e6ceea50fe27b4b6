// The menu pools: interning, the pool limits and their reset, the colour blend.
#include "menu_test_support.h"

namespace
{
class MenuPoolTest : public MenuHostTest
{
  protected:
    // interns distinct texts until the string pool holds exactly `used` bytes
    void fillStringPool(int used)
    {
        // The running number starts each text, so it does not match one stored earlier in the same
        // fill and has to take new room.
        int n = 0;
        while (UI_StringPoolUsed() < used)
        {
            int left = used - UI_StringPoolUsed();
            // Each stored text also takes a terminator. With more than 1000 bytes left, 999
            // characters use 1000; otherwise left - 1 characters land exactly on the target. From
            // an empty pool, 393200 takes 393 such texts and a last one of 199 characters.
            int length = left > 1000 ? 999 : left - 1;
            std::string text = std::to_string(n++) + "_";
            text.resize((size_t)length, 'x');
            ASSERT_NE(String_Alloc(text.c_str()), nullptr);
        }
        ASSERT_EQ(UI_StringPoolUsed(), used);
    }
};
} // namespace

TEST_F(MenuPoolTest, InterningSharesEqualTextsAndKeepsLetterCase)
{
    // EXPECT_EQ compares addresses here: equal texts must share one pointer, while another letter
    // case gets its own.
    const char* a = String_Alloc("Main");
    EXPECT_EQ(String_Alloc("Main"), a);
    EXPECT_NE(String_Alloc("main"), a);
    EXPECT_STREQ(String_Alloc("main"), "main");
    EXPECT_EQ(String_Alloc(nullptr), nullptr);
    int before = UI_StringPoolUsed();
    const char* empty = String_Alloc("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(String_Alloc(""), empty);
    EXPECT_EQ(UI_StringPoolUsed(), before);
    // "Main" (5 bytes) and "main" (5 bytes), each with one 16-byte chain node
    EXPECT_EQ(UI_StringPoolUsed(), 10);
    EXPECT_EQ(UI_MemoryPoolUsed(), 32);
}

TEST_F(MenuPoolTest, StringPoolKeepsTwoBytesFree)
{
    struct Case
    {
        // Length 15 plus its terminator would bring 393200 to 393216, the whole pool, and is
        // refused; length 14 ends at 393215 and is stored.
        int length;
        bool stored;
    };
    // 393,200 + 14 = 393,214 is the last byte a string may reach
    const Case cases[] = {{15, false}, {14, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        host.runGuarded([&] { String_Init(); });
        fillStringPool(393200);
        std::string text(c.length, 'q');
        const char* s = String_Alloc(text.c_str());
        EXPECT_EQ(s != nullptr, c.stored);
        EXPECT_EQ(UI_StringPoolUsed(), c.stored ? 393200 + c.length + 1 : 393200);
        // a full string pool is silent and is not an out-of-memory state
        EXPECT_FALSE(UI_OutOfMemory());
    }
}

TEST_F(MenuPoolTest, MemoryPoolTakesExactlyTheRemainingSize)
{
    ASSERT_NE(UI_Alloc(1000), nullptr); // takes 1008 bytes
    EXPECT_EQ(UI_MemoryPoolUsed(), 1008);
    // 1000 is rounded up to 1008, a multiple of 16, so the rest is one as well and a single
    // request can use it up.
    int remaining = UI_MEM_POOL_SIZE - 1008;

    size_t before = host.consoleText().size();
    // The refused request takes nothing: the exact remainder still fits afterwards, even with the
    // out-of-memory state set.
    EXPECT_EQ(UI_Alloc(remaining + 1), nullptr);
    EXPECT_TRUE(UI_OutOfMemory());
    EXPECT_NE(host.consoleText().find("UI_Alloc: Failure. Out of memory!\n", before),
              std::string::npos);

    void* last = UI_Alloc(remaining);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(UI_MemoryPoolUsed(), UI_MEM_POOL_SIZE);
    EXPECT_EQ(UI_Alloc(1), nullptr);
}

TEST_F(MenuPoolTest, StringNodeFailureGivesTheBytesBack)
{
    // Rounding to 16 makes this request take the whole memory pool, so a new string finds no room
    // for its chain node although the string pool has plenty.
    host.runGuarded([&] { UI_Alloc(UI_MEM_POOL_SIZE - 8); });
    int before = UI_StringPoolUsed();
    EXPECT_EQ(String_Alloc("needs a node"), nullptr);
    EXPECT_EQ(UI_StringPoolUsed(), before);
    EXPECT_TRUE(UI_OutOfMemory());
}

TEST_F(MenuPoolTest, InitEmptiesBothPoolsAndTheReportSaysSo)
{
    fillStringPool(5000);
    UI_Alloc(4096);
    host.runGuarded(
        [&]
        {
            String_Init();
            String_Report();
        });
    EXPECT_EQ(UI_StringPoolUsed(), 0);
    EXPECT_EQ(UI_MemoryPoolUsed(), 0);
    EXPECT_FALSE(UI_OutOfMemory());
    const std::string& out = host.consoleText();
    EXPECT_NE(out.find("Memory/String Pool Info\n----------------\n"), std::string::npos);
    EXPECT_NE(out.find("String Pool is 0.0% full, 0 bytes out of 393216 used.\n"),
              std::string::npos);
    EXPECT_NE(out.find("Memory Pool is 0.0% full, 0 bytes out of 4194304 used.\n"),
              std::string::npos);
}

TEST_F(MenuPoolTest, BlockStartsAreSixteenByteAligned)
{
    // A block's start shows whether the one before it was rounded up: if 1 byte took only 1, the
    // block of 15 would start off the 16-byte grid.
    for (int size : {1, 15, 16, 17, 33})
    {
        char* p = (char*)UI_Alloc(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % 16, 0u) << size;
    }
}

TEST(MenuColorBlend, BlendsAndClamps)
{
    struct Case
    {
        vec4_t a, b;
        float t;
        vec4_t out;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, {0, 0, 0, 1}, 0.5f, {0.5f, 0.5f, 0.5f, 1}},
        {{0, 0, 0, 0}, {1, 0.5f, 0.25f, 1}, 0.0f, {0, 0, 0, 0}},
        {{0.2f, 0.2f, 0.2f, 0.2f}, {0.6f, 0.6f, 0.6f, 0.6f}, 2.0f, {1, 1, 1, 1}},
        {{0.2f, 0.2f, 0.2f, 0.2f}, {0.6f, 0.6f, 0.6f, 0.6f}, -1.0f, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        vec4_t out;
        // The result is clamped and not t: t 2 gives 0.2 + 2 * 0.4 = 1, where a t held at 1 would
        // give 0.6; t -1 gives -0.2, which becomes 0.
        LerpColor(c.a, c.b, out, c.t);
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(out[i], c.out[i]) << "t " << c.t << " component " << i;
    }
}
