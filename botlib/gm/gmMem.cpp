/*
 * Hands out memory in three layers. gmMemChain cuts chunks from large slabs and bumps a pointer
 * through them; gmMemFixed keeps a free list over one such chain; gmMemFixedSet rounds a request
 * up to a size class and takes it from that class's pool, or puts a larger one on the heap and
 * links it into a ring. The tag in front of a block leads Free back to the right pool or to the
 * ring. A freed element only goes back to its pool's list, while slabs are released all together
 * by ResetAndFreeMemory.
 */
#include "gmMem.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace
{
// Slabs start small, so that a small machine stays small, and double up to a size that
// spans whole huge pages.
const size_t kFirstSlabSize = 64 * 1024;
const size_t kHugeSpan = 2 * 1024 * 1024;
const size_t kLargestSlabSize = 2 * kHugeSpan;

// A big block (a large table's node array) is written through soon after it is handed out.
// Where the system offers huge pages on request, its whole 2 MB spans ask for them: one
// fault per span instead of one per 4 KB page. Only a hint; nothing depends on it.
void AdviseHugePages(unsigned char* a_block, size_t a_size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t span = (uintptr_t)2 * 1024 * 1024;
    if (a_size < span)
    {
        return;
    }
    // Both ends are rounded inwards, so nothing outside the block is advised. A 4 MB block at
    // address 3 MB gives first = 4 MB and last = 6 MB, one span; a 2 MB block at 1 MB gives 2 MB
    // for both, and no call is made.
    const uintptr_t first = ((uintptr_t)a_block + span - 1) & ~(span - 1);
    const uintptr_t last = ((uintptr_t)a_block + a_size) & ~(span - 1);
    if (last > first)
    {
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)a_block;
    (void)a_size;
#endif
}
} // namespace

// Takes no memory yet: the first AllocBytes or Presize cuts the root chunk.
gmMemChain::gmMemChain(gmuint32 a_elementSize, gmuint32 a_elementsPerChunk)
    : m_chunkSize(a_elementSize * a_elementsPerChunk), m_elementSize(a_elementSize),
      m_rootChunk(nullptr), m_currentChunk(nullptr), m_slabs(nullptr)
{
}

gmMemChain::~gmMemChain()
{
    ResetAndFreeMemory();
}

// A block of a megabyte or more (a large table's node array) asks for huge pages.
static bool IsHugeBlock(int a_size)
{
    // Passing this test is not enough: AdviseHugePages still returns early for less than one full
    // 2 MB span.
    return a_size >= (int)(kHugeSpan / 2);
}

// Allocation and release must name the same alignment, so both derive it here from the slab's
// size; that is why a slab records m_size. Slabs below 2 MB get 16 bytes, larger ones start on a 2
// MB boundary so that their first span is whole.
static size_t SlabAlignment(size_t a_size)
{
    return a_size >= kHugeSpan ? kHugeSpan : alignof(gmMemChain::Slab);
}

// Chunks are cut from slabs rather than asked of the heap one by one: a loop that makes
// many objects then touches memory in large runs, and a slab of whole 2 MB spans faults in
// as huge pages where the system offers them, one fault per span instead of per 4 KB page.
void* gmMemChain::CutFromSlab(size_t a_bytes)
{
    // Rounded up to a multiple of 16, so that the next piece starts aligned too: 100 bytes take
    // 112.
    a_bytes = (a_bytes + alignof(MemChunk) - 1) & ~(alignof(MemChunk) - 1);
    // Only the newest slab is cut from. What is left in an older one stays unused until the slabs
    // are freed.
    if (m_slabs == nullptr || (size_t)(m_slabs->m_end - m_slabs->m_cur) < a_bytes)
    {
        size_t size = m_slabs ? m_slabs->m_size * 2 : kFirstSlabSize;
        size = size < kLargestSlabSize ? size : kLargestSlabSize;
        // The doubling stops at 4 MB, but a single request that does not fit there with the slab
        // header may still push the size beyond it.
        while (size < sizeof(Slab) + a_bytes)
        {
            size *= 2;
        }
        void* block = ::operator new (size, std::align_val_t{SlabAlignment(size)});
        AdviseHugePages(static_cast<unsigned char*>(block), size);
        Slab* slab = static_cast<Slab*>(block);
        // Linked in only once the memory is there: if operator new throws, the chain is unchanged.
        slab->m_next = m_slabs;
        slab->m_cur = reinterpret_cast<unsigned char*>(slab + 1);
        slab->m_end = static_cast<unsigned char*>(block) + size;
        slab->m_size = size;
        m_slabs = slab;
    }
    void* piece = m_slabs->m_cur;
    m_slabs->m_cur += a_bytes;
    return piece;
}

// Chunks lie inside the slabs, so every MemChunk pointer is dead after this; ResetAndFreeMemory
// clears the root and current ones.
void gmMemChain::FreeSlabs()
{
    while (m_slabs)
    {
        // The link lies inside the slab itself and has to be read before the delete.
        Slab* next = m_slabs->m_next;
        ::operator delete (m_slabs, std::align_val_t{SlabAlignment(m_slabs->m_size)});
        m_slabs = next;
    }
}

// The chunk comes back unlinked, with its header at the front of the piece and its data right
// behind. The caller puts it into the chain.
gmMemChain::MemChunk* gmMemChain::NewChunk()
{
    void* block = CutFromSlab(sizeof(MemChunk) + m_chunkSize);
    MemChunk* chunk = static_cast<MemChunk*>(block);
    chunk->m_nextChunk = nullptr;
    chunk->m_lastChunk = nullptr;
    chunk->m_minAddress = reinterpret_cast<unsigned char*>(chunk + 1);
    chunk->m_curAddress = chunk->m_minAddress;
    chunk->m_lastAddress = chunk->m_minAddress + m_chunkSize;
    return chunk;
}

// One step to the following chunk: a kept one is rewound, else a new one is appended.
void gmMemChain::AdvanceChunk()
{
    if (m_currentChunk->m_nextChunk)
    {
        m_currentChunk = m_currentChunk->m_nextChunk;
        m_currentChunk->m_curAddress = m_currentChunk->m_minAddress;
        return;
    }
    // Made before any link changes, so a throw here leaves the chain whole.
    MemChunk* chunk = NewChunk();
    chunk->m_lastChunk = m_currentChunk;
    m_currentChunk->m_nextChunk = chunk;
    m_currentChunk = chunk;
}

// a_alignment must be a power of two, or the mask is meaningless. Address 17 with alignment 16
// gives 32; an aligned address stays as it is.
unsigned char* gmMemChain::AlignUp(unsigned char* a_address, unsigned int a_alignment)
{
    uintptr_t address = (uintptr_t)a_address;
    uintptr_t mask = (uintptr_t)a_alignment - 1;
    return a_address + (((address + mask) & ~mask) - address);
}

void* gmMemChain::AllocBytes(unsigned int a_numBytes, unsigned int a_alignment)
{
    if (a_alignment == 0)
    {
        a_alignment = 1;
    }
    // Chunk data starts on the chunk alignment, so a request fits an empty chunk exactly
    // when it is no larger than the chunk. A larger one would run past the chunk's end.
    if (a_numBytes > m_chunkSize || a_alignment > alignof(MemChunk))
    {
        return nullptr;
    }
    if (m_rootChunk == nullptr)
    {
        m_rootChunk = NewChunk();
        m_currentChunk = m_rootChunk;
    }
    unsigned char* candidate = AlignUp(m_currentChunk->m_curAddress, a_alignment);
    // Aligning may carry the candidate past the chunk's end, where the difference turns negative
    // and wraps to a huge unsigned value, so the first test alone would accept it. In a 20-byte
    // chunk filled to offset 17, alignment 16 gives offset 32; the second test catches that.
    if ((uintptr_t)(m_currentChunk->m_lastAddress - candidate) < a_numBytes ||
        candidate > m_currentChunk->m_lastAddress)
    {
        // The rest of the old chunk stays unused until a Reset. The new one is empty, so after the
        // size check above the request must fit.
        AdvanceChunk();
        candidate = AlignUp(m_currentChunk->m_minAddress, a_alignment);
    }
    m_currentChunk->m_curAddress = candidate + a_numBytes;
    return candidate;
}

// Rewinds the first chunk only; AdvanceChunk rewinds each later one when it is reached. Memory is
// kept, and addresses handed out before will be handed out again.
void gmMemChain::Reset()
{
    m_currentChunk = m_rootChunk;
    if (m_currentChunk)
    {
        m_currentChunk->m_curAddress = m_currentChunk->m_minAddress;
    }
}

// Can run again on an emptied chain, which happens when a gmMemFixed is destroyed: its destructor
// calls this, and then the chain's own does.
void gmMemChain::ResetAndFreeMemory()
{
    FreeSlabs();
    m_rootChunk = nullptr;
    m_currentChunk = nullptr;
}

void gmMemChain::Presize(int a_kbytes)
{
    if (m_chunkSize == 0 || a_kbytes < 0)
    {
        return;
    }
    // For elements of 12 bytes, 64 to a chunk, a chunk is 768 bytes: 3 KB gives (3072 + 1024) /
    // 768 = 5 chunks.
    gmuint32 wanted = ((gmuint32)a_kbytes * 1024u + 1024u) / m_chunkSize;
    gmuint32 have = 0;
    for (MemChunk* chunk = m_rootChunk; chunk; chunk = chunk->m_nextChunk)
    {
        ++have;
    }
    if (wanted <= have)
    {
        return;
    }
    MemChunk* previous = m_currentChunk;
    for (gmuint32 step = 0; step < wanted - have; ++step)
    {
        if (m_currentChunk == nullptr)
        {
            m_rootChunk = NewChunk();
            m_currentChunk = m_rootChunk;
        }
        else
        {
            AdvanceChunk();
        }
    }
    // Allocation goes on in the chunk that was being filled, not in the last one stepped to.
    if (previous)
    {
        m_currentChunk = previous;
    }
}

// Counts the data bytes of all chunks, filled or not, without chunk headers or the uncut part of
// slabs.
gmuint32 gmMemChain::GetSystemMemUsed() const
{
    gmuint32 chunks = 0;
    for (MemChunk* chunk = m_rootChunk; chunk; chunk = chunk->m_nextChunk)
    {
        ++chunks;
    }
    return chunks * m_chunkSize;
}

gmMemFixed::gmMemFixed(gmuint32 a_elementSize, gmuint32 a_elementsPerChunk)
    : m_freeList(nullptr), m_memChain(a_elementSize, a_elementsPerChunk)
{
}

gmMemFixed::~gmMemFixed()
{
    ResetAndFreeMemory();
}

// The free list has to go as well: its elements lie in chunks the chain will hand out afresh, and
// one address would otherwise be given out twice.
void gmMemFixed::Reset()
{
    m_freeList = nullptr;
    m_memChain.Reset();
}

void gmMemFixed::ResetAndFreeMemory()
{
    m_freeList = nullptr;
    m_memChain.ResetAndFreeMemory();
}

// Each element is its class size plus the tag, so the first pool deals in 12-byte elements. The
// sentinel starts linked to itself, which is what an empty ring looks like and spares the linking
// code any null checks.
gmMemFixedSet::gmMemFixedSet()
    : m_memUsed(0), m_mem8(8 + TAG_SIZE, 64), m_mem16(16 + TAG_SIZE, 64),
      m_mem24(24 + TAG_SIZE, 64), m_mem32(32 + TAG_SIZE, 64), m_mem64(64 + TAG_SIZE, 32),
      m_mem128(128 + TAG_SIZE, 32), m_mem256(256 + TAG_SIZE, 16), m_mem512(512 + TAG_SIZE, 16)
{
    SetBigNext(m_bigAllocs, m_bigAllocs);
    SetBigPrev(m_bigAllocs, m_bigAllocs);
    gmStore<gmint32>(m_bigAllocs + 16, 0);
    gmStore<gmint32>(m_bigAllocs + 20, 0);
}

gmMemFixedSet::~gmMemFixedSet()
{
    FreeBigAllocs();
    m_mem512.ResetAndFreeMemory();
    m_mem256.ResetAndFreeMemory();
    m_mem128.ResetAndFreeMemory();
    m_mem64.ResetAndFreeMemory();
    m_mem32.ResetAndFreeMemory();
    m_mem24.ResetAndFreeMemory();
    m_mem16.ResetAndFreeMemory();
    m_mem8.ResetAndFreeMemory();
}

void* gmMemFixedSet::BigNext(void* a_node) const
{
    return gmRefToPtr<void>(gmLoad<gmptr>(a_node));
}

void* gmMemFixedSet::BigPrev(void* a_node) const
{
    return gmRefToPtr<void>(gmLoad<gmptr>(static_cast<unsigned char*>(a_node) + 8));
}

void gmMemFixedSet::SetBigNext(void* a_node, void* a_next)
{
    gmStore<gmptr>(a_node, gmPtrToRef(a_next));
}

void gmMemFixedSet::SetBigPrev(void* a_node, void* a_prev)
{
    gmStore<gmptr>(static_cast<unsigned char*>(a_node) + 8, gmPtrToRef(a_prev));
}

// Null means a big block: ChargeFor returns one of these eight values or a size above 512.
gmMemFixed* gmMemFixedSet::PoolForClass(int a_classSize)
{
    switch (a_classSize)
    {
    case 8:
        return &m_mem8;
    case 16:
        return &m_mem16;
    case 24:
        return &m_mem24;
    case 32:
        return &m_mem32;
    case 64:
        return &m_mem64;
    case 128:
        return &m_mem128;
    case 256:
        return &m_mem256;
    case 512:
        return &m_mem512;
    default:
        return nullptr;
    }
}

// The smallest class that fits: 20 gives 24, 33 gives 64, while 600 stays 600.
int gmMemFixedSet::ChargeFor(int a_size)
{
    static const int s_classes[] = {8, 16, 24, 32, 64, 128, 256, 512};
    for (int classSize : s_classes)
    {
        if (a_size <= classSize)
        {
            return classSize;
        }
    }
    return a_size;
}

void* gmMemFixedSet::AllocBlock(int a_size)
{
    const int charge = ChargeFor(a_size);
    if (gmMemFixed* pool = PoolForClass(charge))
    {
        unsigned char* element = static_cast<unsigned char*>(pool->Alloc());
        // Written on every allocation, because the free-list link overwrote the tag while the
        // element was free.
        gmStore<gmint32>(element, charge);
        return element + TAG_SIZE;
    }
    // A plain heap block, not one aligned to a huge page: the heap can then serve a later
    // node array from the space freed by earlier ones. Only the whole 2 MB spans inside a
    // big block ask for huge pages.
    unsigned char* block =
        static_cast<unsigned char*>(std::malloc((size_t)a_size + BIG_HEADER_SIZE));
    if (block == nullptr)
    {
        throw std::bad_alloc();
    }
    if (IsHugeBlock(a_size))
    {
        AdviseHugePages(block, (size_t)a_size + BIG_HEADER_SIZE);
    }
    // The new block goes right behind the sentinel. In an empty ring first is the sentinel itself,
    // and the same four stores still close the ring.
    void* first = BigNext(m_bigAllocs);
    SetBigNext(block, first);
    SetBigPrev(block, m_bigAllocs);
    SetBigPrev(first, block);
    SetBigNext(m_bigAllocs, block);
    gmStore<gmint32>(block + 16, 0);
    gmStore<gmint32>(block + 20, a_size);
    return block + BIG_HEADER_SIZE;
}

void* gmMemFixedSet::Alloc(int a_size)
{
    return AllocWithTail(a_size, 0);
}

// The limit is tested before anything is taken and the count raised only after AllocBlock
// succeeds, so a throw from either leaves the count as it was.
void* gmMemFixedSet::AllocWithTail(int a_counted, int a_tail)
{
    if (a_counted > m_memLimit - m_memUsed)
    {
        throw gmMemoryLimitError((long long)m_memUsed + a_counted);
    }
    void* block = AllocBlock(a_counted + a_tail);
    m_memUsed += ChargeFor(a_counted);
    return block;
}

void gmMemFixedSet::FreeWithTail(void* a_ptr, int a_counted)
{
    // Free lowers the count by the whole block's charge
    const int whole = ChargeFor(gmLoad<gmint32>(static_cast<unsigned char*>(a_ptr) - TAG_SIZE));
    // With 40 counted and 30 tail bytes, 64 was charged but the 70-byte block is tagged 128.
    // Adding 128 - 64 here and letting Free subtract 128 takes off exactly 64.
    m_memUsed += whole - ChargeFor(a_counted);
    Free(a_ptr);
}

// a_ptr must be an address this set handed out and still holds, since the bytes before it are read
// as its tag.
void gmMemFixedSet::Free(void* a_ptr)
{
    unsigned char* address = static_cast<unsigned char*>(a_ptr);
    gmint32 tag = gmLoad<gmint32>(address - TAG_SIZE);
    int classSize = tag;
    // A tag of 32 comes through here and stays 32.
    if (tag <= 32 && tag != 8 && tag != 16 && tag != 24)
    {
        classSize = 32;
    }
    if (gmMemFixed* pool = PoolForClass(classSize))
    {
        pool->Free(address - TAG_SIZE);
        m_memUsed -= classSize;
        return;
    }
    m_memUsed -= tag;
    unsigned char* block = address - BIG_HEADER_SIZE;
    void* next = BigNext(block);
    void* prev = BigPrev(block);
    SetBigNext(prev, next);
    SetBigPrev(next, prev);
    DeleteBigBlock(block);
}

// The block may move, so the caller must replace its pointer by the returned one. On either throw
// the old block is still valid and still linked.
void* gmMemFixedSet::GrowBig(void* a_ptr, int a_size)
{
    unsigned char* address = static_cast<unsigned char*>(a_ptr);
    const gmint32 tag = gmLoad<gmint32>(address - TAG_SIZE);
    if (tag <= 512 || a_size < tag)
    {
        return nullptr;
    }
    // the same limit as an Alloc of the new size made while the old block is still held
    if (a_size > m_memLimit - m_memUsed)
    {
        throw gmMemoryLimitError((long long)m_memUsed + a_size);
    }
    unsigned char* block = address - BIG_HEADER_SIZE;
    // Read before realloc, as the old header may be gone afterwards.
    void* next = BigNext(block);
    void* prev = BigPrev(block);
    unsigned char* grown =
        static_cast<unsigned char*>(std::realloc(block, (size_t)a_size + BIG_HEADER_SIZE));
    if (grown == nullptr)
    {
        throw std::bad_alloc();
    }
    // realloc copied the block's own links, but its neighbours still point to the old address.
    if (grown != block)
    {
        SetBigNext(prev, grown);
        SetBigPrev(next, grown);
    }
    if (IsHugeBlock(a_size))
    {
        AdviseHugePages(grown, (size_t)a_size + BIG_HEADER_SIZE);
    }
    gmStore<gmint32>(grown + 20, a_size);
    m_memUsed += a_size - tag;
    return grown + BIG_HEADER_SIZE;
}

void gmMemFixedSet::DeleteBigBlock(void* a_block)
{
    std::free(a_block);
}

void gmMemFixedSet::FreeBigAllocs()
{
    void* node = BigNext(m_bigAllocs);
    while (node != m_bigAllocs)
    {
        void* next = BigNext(node);
        DeleteBigBlock(node);
        node = next;
    }
    // Leaves an empty ring rather than links to freed blocks, so the set can be used again.
    SetBigNext(m_bigAllocs, m_bigAllocs);
    SetBigPrev(m_bigAllocs, m_bigAllocs);
}

// Pools keep their chunks for reuse, but big blocks go back to the heap. No block from before may
// be used or freed afterwards.
void gmMemFixedSet::Reset()
{
    m_mem8.Reset();
    m_mem16.Reset();
    m_mem24.Reset();
    m_mem32.Reset();
    m_mem64.Reset();
    m_mem128.Reset();
    m_mem256.Reset();
    m_mem512.Reset();
    FreeBigAllocs();
}

void gmMemFixedSet::ResetAndFreeMemory()
{
    m_mem8.ResetAndFreeMemory();
    m_mem16.ResetAndFreeMemory();
    m_mem24.ResetAndFreeMemory();
    m_mem32.ResetAndFreeMemory();
    m_mem64.ResetAndFreeMemory();
    m_mem128.ResetAndFreeMemory();
    m_mem256.ResetAndFreeMemory();
    m_mem512.ResetAndFreeMemory();
    FreeBigAllocs();
}

// Sums the pools' chunk data and the tagged sizes of big blocks, without their 24-byte headers.
gmuint32 gmMemFixedSet::GetSystemMemUsed() const
{
    gmuint32 total = m_mem8.GetSystemMemUsed() + m_mem16.GetSystemMemUsed() +
                     m_mem24.GetSystemMemUsed() + m_mem32.GetSystemMemUsed() +
                     m_mem64.GetSystemMemUsed() + m_mem128.GetSystemMemUsed() +
                     m_mem256.GetSystemMemUsed() + m_mem512.GetSystemMemUsed();
    const void* node = BigNext(const_cast<unsigned char*>(m_bigAllocs));
    while (node != m_bigAllocs)
    {
        total += (gmuint32)gmLoad<gmint32>(static_cast<const unsigned char*>(node) + 20);
        node = BigNext(const_cast<void*>(node));
    }
    return total;
}

void gmMemFixedSet::Presize(int a_k8, int a_k16, int a_k24, int a_k32, int a_k64, int a_k128,
                            int a_k256, int a_k512)
{
    const int kbytes[] = {a_k8, a_k16, a_k24, a_k32, a_k64, a_k128, a_k256, a_k512};
    gmMemFixed* pools[] = {&m_mem8,  &m_mem16,  &m_mem24,  &m_mem32,
                           &m_mem64, &m_mem128, &m_mem256, &m_mem512};
    for (int i = 0; i < 8; ++i)
    {
        // A zero must be skipped here: Presize rounds up by 1 KB and would still make a chunk for
        // the 8-byte class.
        if (kbytes[i] != 0)
        {
            pools[i]->Presize(kbytes[i]);
        }
    }
}
