// Byte streams for code and library images: a growable buffer that owns its memory and a
// read-only view of caller memory. Values are written little-endian.
#ifndef GMSTREAM_H
#define GMSTREAM_H

#include "gmConfig.h"

// Common interface of the streams. Read() and Write() return the number of bytes actually moved,
// so callers detect a short transfer by comparing that with a_n or by testing m_flags.
class gmStream
{
  public:
    enum Flags
    {
        F_EOS = 1,
        F_READ = 2,
        F_WRITE = 4,
        F_ERROR = 8,
        F_SIZE = 16,
        F_SEEK = 32,
        F_TELL = 64,
        F_USER = 64
    };

    gmStream() : m_flags(0), m_swapEndian(false) {}
    virtual ~gmStream() {}

    // Returns the previous position, or all bits set when the position is refused.
    virtual unsigned int Seek(unsigned int a_pos) = 0;
    virtual unsigned int Tell() const = 0;
    virtual unsigned int GetSize() const = 0;
    virtual unsigned int Read(void* a_buffer, unsigned int a_n) = 0;
    virtual unsigned int Write(const void* a_buffer, unsigned int a_n) = 0;

    gmuint32 m_flags;
    bool m_swapEndian;
};

// Owns m_elem and frees it in the destructor. Cursor, size and capacity keep the order m_cursor <=
// m_count <= m_capacity.
class gmStreamBufferDynamic : public gmStream
{
  public:
    enum
    {
        DEFAULT_FLAGS = F_READ | F_WRITE | F_SIZE | F_SEEK | F_TELL
    };

    gmStreamBufferDynamic();
    ~gmStreamBufferDynamic() override;

    unsigned int Seek(unsigned int a_pos) override;
    unsigned int Tell() const override { return m_cursor; }
    unsigned int GetSize() const override { return m_count; }
    unsigned int Read(void* a_buffer, unsigned int a_n) override;
    unsigned int Write(const void* a_buffer, unsigned int a_n) override;

    void Reset();
    void ResetAndFreeMemory();
    // Null until something is written. A Write() that grows the buffer, or ResetAndFreeMemory(),
    // leaves an earlier pointer dangling.
    const char* GetData() const { return m_elem; }
    unsigned int GetCapacity() const { return m_capacity; }

  private:
    unsigned int m_cursor;
    char* m_elem;
    unsigned int m_count;
    unsigned int m_capacity;

    // A member-wise copy would make two objects delete the same m_elem, so copying is disabled.
    gmStreamBufferDynamic(const gmStreamBufferDynamic&) = delete;
    gmStreamBufferDynamic& operator=(const gmStreamBufferDynamic&) = delete;
};

// Keeps only a pointer to the caller's memory, which must outlive the stream's use and is not
// freed here. Write() transfers nothing, returns 0 and sets F_ERROR.
class gmStreamBufferStatic : public gmStream
{
  public:
    gmStreamBufferStatic() : m_cursor(0), m_size(0), m_stream(nullptr) {}
    gmStreamBufferStatic(const void* a_buffer, unsigned int a_size) { Open(a_buffer, a_size); }

    // Can be called again to point the stream at another block; cursor and flags start afresh.
    void Open(const void* a_buffer, unsigned int a_size);
    unsigned int Seek(unsigned int a_pos) override;
    unsigned int Tell() const override { return m_cursor; }
    unsigned int GetSize() const override { return m_size; }
    unsigned int Read(void* a_buffer, unsigned int a_n) override;
    unsigned int Write(const void* a_buffer, unsigned int a_n) override;

  private:
    unsigned int m_cursor;
    unsigned int m_size;
    const char* m_stream;
};

#endif
