// Allocators between the script machine and the heap: a chunked bump allocator, a pool of
// equal-sized elements on top of it, and a set of eight pools for blocks of 8 to 512 bytes
// with a list of larger blocks. Every block of the set carries its size class in the 4 bytes
// before the address handed out, so Free needs only the address.
#ifndef GMMEM_H
#define GMMEM_H

#include "gmConfig.h"

#include <climits>
#include <new>

// Thrown by a set's allocation that would pass its limit: the bytes the set would then hold.
class gmMemoryLimitError : public std::bad_alloc
{
  public:
    explicit gmMemoryLimitError(long long a_wanted) : m_wanted(a_wanted) {}
    const char* what() const noexcept override { return "script memory limit"; }
    long long m_wanted;
};

class gmMemChain
{
  public:
    // Chunk header; the data follows directly. Aligned so that chunk data starts on a
    // 16-byte boundary and a whole chunk can serve a 16-aligned request.
    struct alignas(16) MemChunk
    {
        MemChunk* m_nextChunk;
        MemChunk* m_lastChunk;
        unsigned char* m_curAddress;
        unsigned char* m_minAddress;
        unsigned char* m_lastAddress;
    };

    // A span of system memory that chunks are cut from, one after another; the data follows
    // the header.
    struct alignas(16) Slab
    {
        Slab* m_next;
        unsigned char* m_cur;
        unsigned char* m_end;
        size_t m_size;
    };

    gmMemChain(gmuint32 a_elementSize, gmuint32 a_elementsPerChunk);
    virtual ~gmMemChain();

    void* Alloc() { return AllocBytes(m_elementSize, 1); }
    void* Alloc(unsigned int a_count) { return AllocBytes(m_elementSize * a_count, 1); }
    // Returns null for a request that no chunk could hold.
    void* AllocBytes(unsigned int a_numBytes, unsigned int a_alignment);

    void Reset();
    void ResetAndFreeMemory();
    void Presize(int a_kbytes);

    gmuint32 GetSystemMemUsed() const;
    gmuint32 GetElementSize() const { return m_elementSize; }
    gmuint32 GetChunkSize() const { return m_chunkSize; }

  private:
    MemChunk* NewChunk();
    void* CutFromSlab(size_t a_bytes);
    void FreeSlabs();
    void AdvanceChunk();
    static unsigned char* AlignUp(unsigned char* a_address, unsigned int a_alignment);

    gmuint32 m_chunkSize;
    gmuint32 m_elementSize;
    MemChunk* m_rootChunk;
    MemChunk* m_currentChunk;
    Slab* m_slabs;

    gmMemChain(const gmMemChain&) = delete;
    gmMemChain& operator=(const gmMemChain&) = delete;
};

class gmMemFixed
{
  public:
    gmMemFixed(gmuint32 a_elementSize, gmuint32 a_elementsPerChunk);
    ~gmMemFixed();

    // inline: every object, frame and block passes here
    void* Alloc()
    {
        if (m_freeList)
        {
            void* element = m_freeList;
            m_freeList = gmLoad<void*>(element);
            return element;
        }
        return m_memChain.Alloc();
    }
    void Free(void* a_ptr)
    {
        gmStore<void*>(a_ptr, m_freeList);
        m_freeList = a_ptr;
    }
    void Reset();
    void ResetAndFreeMemory();
    void Presize(int a_kbytes) { m_memChain.Presize(a_kbytes); }
    gmuint32 GetElementSize() const { return m_memChain.GetElementSize(); }
    gmuint32 GetSystemMemUsed() const { return m_memChain.GetSystemMemUsed(); }

  private:
    // A free element holds the link to the next one in its first bytes, read and written
    // by byte copy since elements may be only 4-byte aligned.
    void* m_freeList;
    gmMemChain m_memChain;
};

class gmMemFixedSet
{
  public:
    enum
    {
        TAG_SIZE = 4,
        BIG_HEADER_SIZE = 24
    };

    gmMemFixedSet();
    ~gmMemFixedSet();

    void* Alloc(int a_size);
    void Free(void* a_ptr);
    // A block of a_counted bytes followed by a_tail bytes of the owner's own bookkeeping:
    // the count and the limit see only what Alloc(a_counted) would. Give it back with
    // FreeWithTail and the same a_counted.
    void* AllocWithTail(int a_counted, int a_tail);
    void FreeWithTail(void* a_ptr, int a_counted);
    // A big block (one above the largest class) grown to a_size bytes, its bytes kept, in
    // place where the heap allows; null, with nothing done, for a block of a class. Fails as
    // Alloc of a_size would while the block is held.
    void* GrowBig(void* a_ptr, int a_size);
    void Reset();
    void ResetAndFreeMemory();
    void FreeBigAllocs();
    gmuint32 GetSystemMemUsed() const;
    void Presize(int a_k8, int a_k16, int a_k24, int a_k32, int a_k64, int a_k128, int a_k256,
                 int a_k512);
    void PrintStats() const {}

    int m_memUsed;
    // Alloc throws gmMemoryLimitError rather than hold more than this many bytes
    int m_memLimit = INT_MAX;

  private:
    // Big block header: next and previous link (8 bytes each), a spare word (0) and the
    // size tag; BIG_HEADER_SIZE bytes on every ABI, read and written by byte copy.
    void* BigNext(void* a_node) const;
    void* BigPrev(void* a_node) const;
    void SetBigNext(void* a_node, void* a_next);
    void SetBigPrev(void* a_node, void* a_prev);

    gmMemFixed* PoolForClass(int a_classSize);
    // what a block of a_size bytes adds to the count: its class, or its size when big
    static int ChargeFor(int a_size);
    // a block of a_size bytes, neither checked against the limit nor counted
    void* AllocBlock(int a_size);
    static void DeleteBigBlock(void* a_block);

    gmMemFixed m_mem8, m_mem16, m_mem24, m_mem32, m_mem64, m_mem128, m_mem256, m_mem512;
    // sentinel of the circular list of big blocks
    unsigned char m_bigAllocs[BIG_HEADER_SIZE];
};

#endif
