/*
 * Implements two in-memory byte streams that share the same cursor rules: one grows as it is
 * written, the other reads a caller's block. Reads and writes start at the cursor and advance it,
 * and Seek() keeps it between 0 and the size, so size minus cursor cannot wrap below zero. A read
 * that asks for more than is left returns the remainder and sets F_EOS, which stays set until
 * Reset() or Open().
 */
#include "gmStream.h"

gmStreamBufferDynamic::gmStreamBufferDynamic()
    : m_cursor(0), m_elem(nullptr), m_count(0), m_capacity(0)
{
    m_flags = DEFAULT_FLAGS;
}

gmStreamBufferDynamic::~gmStreamBufferDynamic()
{
    delete[] m_elem;
}

unsigned int gmStreamBufferDynamic::Seek(unsigned int a_pos)
{
    // The cast refuses positions with the top bit set, including the ~0u that a failed Seek()
    // returns.
    if ((int)a_pos < 0 || a_pos > m_count)
    {
        return ~0u;
    }
    unsigned int previous = m_cursor;
    m_cursor = a_pos;
    return previous;
}

unsigned int gmStreamBufferDynamic::Read(void* a_buffer, unsigned int a_n)
{
    unsigned int left = m_count - m_cursor;
    if (left < a_n)
    {
        m_flags |= F_EOS;
        a_n = left;
    }
    // a stream nothing was written to holds no memory
    if (a_n)
    {
        memcpy(a_buffer, m_elem + m_cursor, a_n);
    }
    m_cursor += a_n;
    return a_n;
}

unsigned int gmStreamBufferDynamic::Write(const void* a_buffer, unsigned int a_n)
{
    // Writing inside the existing data overwrites it; the size changes only when the write runs
    // past the end.
    if (m_count - m_cursor < a_n)
    {
        unsigned int newSize = m_cursor + a_n;
        if (newSize > m_capacity)
        {
            unsigned int capacity = 4;
            // Doubles until strictly larger than needed: 10 bytes give 16, and 16 bytes give 32.
            while (capacity <= newSize)
            {
                capacity *= 2;
            }
            char* grown = new char[capacity];
            if (m_count)
            {
                memcpy(grown, m_elem, m_count);
            }
            delete[] m_elem;
            m_elem = grown;
            m_capacity = capacity;
        }
        m_count = newSize;
    }
    // nothing to copy on a stream that may hold no memory yet
    if (a_n)
    {
        memcpy(m_elem + m_cursor, a_buffer, a_n);
    }
    m_cursor += a_n;
    return a_n;
}

// Keeps the allocation, so the next writes can reuse it.
void gmStreamBufferDynamic::Reset()
{
    m_cursor = 0;
    m_count = 0;
    m_flags = DEFAULT_FLAGS;
}

void gmStreamBufferDynamic::ResetAndFreeMemory()
{
    Reset();
    delete[] m_elem;
    m_elem = nullptr;
    m_capacity = 0;
}

void gmStreamBufferStatic::Open(const void* a_buffer, unsigned int a_size)
{
    m_stream = static_cast<const char*>(a_buffer);
    m_size = a_size;
    m_cursor = 0;
    m_flags = F_READ | F_SIZE | F_SEEK | F_TELL;
}

unsigned int gmStreamBufferStatic::Seek(unsigned int a_pos)
{
    if ((int)a_pos < 0 || a_pos > m_size)
    {
        return ~0u;
    }
    unsigned int previous = m_cursor;
    m_cursor = a_pos;
    return previous;
}

unsigned int gmStreamBufferStatic::Read(void* a_buffer, unsigned int a_n)
{
    unsigned int left = m_size - m_cursor;
    if (left < a_n)
    {
        m_flags |= F_EOS;
        a_n = left;
    }
    if (a_n)
    {
        memcpy(a_buffer, m_stream + m_cursor, a_n);
    }
    m_cursor += a_n;
    return a_n;
}

unsigned int gmStreamBufferStatic::Write(const void*, unsigned int)
{
    m_flags |= F_ERROR;
    return 0;
}
