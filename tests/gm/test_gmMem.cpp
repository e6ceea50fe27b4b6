// Memory pools: size classes and their accounting, chunk reuse, alignment.
#include "gmMem.h"

#include <gtest/gtest.h>

namespace
{
// Exercises three allocators and pins their accounting to numbers worked out by hand: a set that
// sorts small requests into size classes and gives bigger ones a block of their own, a chain that
// hands out memory in order and rewinds as a whole, and a pool of one element size. Each test
// builds its own allocator, so counts start from zero. Two figures recur: m_memUsed follows the
// blocks held, while GetSystemMemUsed follows the chunks and big blocks behind them.
struct ClassCase
{
    int request;
    int counted;
};

TEST(gmMemFixedSet, RequestsCountTheirClassOrTheirOwnSize)
{
    // A request rounds up to its class, so 33 counts 64 and even 0 counts 8. 512 is the last
    // class: 513 counts exactly 513.
    const ClassCase cases[] = {{0, 8},     {8, 8},     {9, 16},     {24, 24},
                               {25, 32},   {33, 64},   {128, 128},  {200, 256},
                               {512, 512}, {513, 513}, {1000, 1000}};
    for (const ClassCase& c : cases)
    {
        gmMemFixedSet set;
        void* block = set.Alloc(c.request);
        EXPECT_EQ(c.counted, set.m_memUsed) << "request " << c.request;
        // Filling the whole request before Free shows that the block is really that large; a
        // request of 0 must still give a writable byte.
        memset(block, 0xab, (size_t)(c.request > 0 ? c.request : 1));
        set.Free(block);
        EXPECT_EQ(0, set.m_memUsed) << "request " << c.request;
    }
}

TEST(gmMemFixedSet, PooledBlocksComeFromOneChunkAndAreReusedLastInFirstOut)
{
    gmMemFixedSet set;
    unsigned char* first = static_cast<unsigned char*>(set.Alloc(8));
    unsigned char* second = static_cast<unsigned char*>(set.Alloc(8));
    // Neighbours lie 12 bytes apart, so an element of the 8-byte class takes 4 bytes more than
    // m_memUsed counts for it.
    EXPECT_EQ(12, second - first);
    set.Free(second);
    EXPECT_EQ(second, set.Alloc(8));
    EXPECT_EQ(16, set.m_memUsed);
}

TEST(gmMemFixedSet, SystemMemoryCountsChunksAndBigBlocks)
{
    gmMemFixedSet set;
    void* small = set.Alloc(4);
    void* big = set.Alloc(1000);
    // The 4-byte request brings in a whole chunk of 768 bytes, while the big block adds just its
    // own 1000.
    EXPECT_EQ(768u + 1000u, set.GetSystemMemUsed());
    set.Free(big);
    EXPECT_EQ(768u, set.GetSystemMemUsed());
    set.Free(small);
    set.ResetAndFreeMemory();
    EXPECT_EQ(0u, set.GetSystemMemUsed());
}

// Blocks of a megabyte and more take whole huge-page spans, yet count their own size.
TEST(gmMemFixedSet, HugeBlocksCountTheirOwnSizeAndAreWholeToTheLastByte)
{
    gmMemFixedSet set;
    // The second size is no power of two, so rounding it up to a span would show in the sums
    // below.
    const int sizes[] = {1 << 20, 3 * 1000 * 1000};
    void* blocks[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        blocks[i] = set.Alloc(sizes[i]);
        memset(blocks[i], 0x5a, (size_t)sizes[i]);
    }
    EXPECT_EQ(sizes[0] + sizes[1], set.m_memUsed);
    EXPECT_EQ((gmuint32)(sizes[0] + sizes[1]), set.GetSystemMemUsed());
    set.Free(blocks[0]);
    EXPECT_EQ(sizes[1], set.m_memUsed);
    EXPECT_EQ((gmuint32)sizes[1], set.GetSystemMemUsed());
    set.ResetAndFreeMemory(); // frees the other
    EXPECT_EQ(0u, set.GetSystemMemUsed());
}

TEST(gmMemChain, ResetReusesChunksInOrder)
{
    gmMemChain chain(16, 2);
    unsigned char* a = static_cast<unsigned char*>(chain.Alloc());
    chain.Alloc();
    unsigned char* c = static_cast<unsigned char*>(chain.Alloc()); // second chunk
    // A chunk holds 2 elements of 16 bytes, so the third allocation opens a second chunk: 2 * 32 =
    // 64.
    EXPECT_EQ(64u, chain.GetSystemMemUsed());
    chain.Reset();
    EXPECT_EQ(64u, chain.GetSystemMemUsed());
    EXPECT_EQ(a, chain.Alloc());
    EXPECT_EQ(a + 16, chain.Alloc());
    EXPECT_EQ(c, chain.Alloc());
    chain.ResetAndFreeMemory();
    EXPECT_EQ(0u, chain.GetSystemMemUsed());
}

TEST(gmMemChain, AlignedRequestsSkipToTheNextMultipleOrTheNextChunk)
{
    gmMemChain chain(1, 64);
    unsigned char* first = static_cast<unsigned char*>(chain.AllocBytes(3, 1));
    unsigned char* aligned = static_cast<unsigned char*>(chain.AllocBytes(20, 16));
    EXPECT_EQ(0u, (uintptr_t)aligned % 16);
    // The 3 bytes end at offset 3, and the next multiple of 16 is 16. The block then ends at 36.
    EXPECT_EQ(16, aligned - first);
    // the next multiple of 16 is 48, and 48 + 20 runs past the chunk: next chunk
    unsigned char* next = static_cast<unsigned char*>(chain.AllocBytes(20, 16));
    EXPECT_EQ(128u, chain.GetSystemMemUsed());
    // The new chunk may lie at a lower or higher address, so only being outside the first 64 bytes
    // can be checked.
    EXPECT_TRUE(next < first || next >= first + 64);
    EXPECT_EQ(0u, (uintptr_t)next % 16);
}

TEST(gmMemChain, RequestLargerThanAChunkIsRefused)
{
    gmMemChain chain(1, 2048);
    EXPECT_NE(nullptr, chain.AllocBytes(2048, 16));
    // A chunk never grows to fit: 2048 bytes fill one exactly, one byte more gives null.
    EXPECT_EQ(nullptr, chain.AllocBytes(2049, 16));
}

TEST(gmMemChain, PresizePreparesChunksAndKeepsTheCurrentOne)
{
    gmMemChain chain(1024, 1);
    unsigned char* first = static_cast<unsigned char*>(chain.Alloc());
    chain.Presize(3); // (3 * 1024 + 1024) / 1024 = 4 chunks
    EXPECT_EQ(4u * 1024u, chain.GetSystemMemUsed());
    // Presize must not rewind the chain, or this call would hand out the element still held in
    // first.
    EXPECT_NE(first, chain.Alloc());
    EXPECT_EQ(4u * 1024u, chain.GetSystemMemUsed());
}

TEST(gmMemFixed, FreedElementsAreReusedAndChunksKept)
{
    gmMemFixed pool(24, 4);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    pool.Free(a);
    pool.Free(b);
    // The element freed last comes back first, and both fit the one chunk of 4 * 24 = 96 bytes.
    EXPECT_EQ(b, pool.Alloc());
    EXPECT_EQ(a, pool.Alloc());
    EXPECT_EQ(96u, pool.GetSystemMemUsed());
}
// Growing a big block keeps its bytes and counts the new size; the list of big blocks follows
// it wherever it lands. A block of a class is not grown.
TEST(gmMemFixedSet, GrownBigBlocksKeepTheirBytesAndCountTheirNewSize)
{
    gmMemFixedSet set;
    void* small = set.Alloc(100);
    // The null return leaves small valid; it is still counted as 128 below and freed at the end.
    EXPECT_EQ(nullptr, set.GrowBig(small, 200));
    const gmuint32 pooled = set.GetSystemMemUsed();
    unsigned char* big = static_cast<unsigned char*>(set.Alloc(1000));
    // A second big block gives the list a neighbour whose links must survive each move of the
    // growing one.
    void* other = set.Alloc(3000);
    for (int i = 0; i < 1000; ++i)
    {
        big[i] = (unsigned char)(i * 7);
    }
    const int sizes[] = {2000, 64 * 1024, 3 * 1000 * 1000};
    for (int size : sizes)
    {
        big = static_cast<unsigned char*>(set.GrowBig(big, size));
        ASSERT_NE(nullptr, big);
        for (int i = 0; i < 1000; ++i)
        {
            ASSERT_EQ((unsigned char)(i * 7), big[i]) << "size " << size;
        }
        memset(big + 1000, 0x5a, (size_t)(size - 1000));
        // The old size must drop out of the count: after the first step it is 128 + 3000 + 2000 =
        // 5128, without the earlier 1000.
        EXPECT_EQ(128 + 3000 + size, set.m_memUsed);
        EXPECT_EQ(pooled + (gmuint32)(3000 + size), set.GetSystemMemUsed());
    }
    set.Free(other);
    set.Free(big);
    EXPECT_EQ(pooled, set.GetSystemMemUsed());
    set.Free(small);
    EXPECT_EQ(0, set.m_memUsed);
}

// Over the limit, growth fails as an allocation of the new size would while the block is held,
// and the block stays as it was.
TEST(gmMemFixedSet, GrowthPastTheLimitFailsAsTheAllocationWouldAndKeepsTheBlock)
{
    gmMemFixedSet set;
    unsigned char* big = static_cast<unsigned char*>(set.Alloc(1000));
    big[999] = 42;
    // Old and new block count together while growing: 1000 + 2000 = 3000 is one over this limit. A
    // limit of exactly 3000 lets the same growth through, and afterwards only 2000 stay counted.
    set.m_memLimit = 2999;
    try
    {
        set.GrowBig(big, 2000);
        FAIL() << "grown past the limit";
    }
    catch (const gmMemoryLimitError& error)
    {
        EXPECT_EQ(3000, error.m_wanted);
    }
    EXPECT_EQ(1000, set.m_memUsed);
    EXPECT_EQ(42, big[999]);
    set.m_memLimit = 3000;
    big = static_cast<unsigned char*>(set.GrowBig(big, 2000));
    EXPECT_EQ(2000, set.m_memUsed);
    EXPECT_EQ(42, big[999]);
    set.Free(big);
}
} // namespace
