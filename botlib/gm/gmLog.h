// The machine's message log: entries and their texts are bump-allocated from a chain and
// forgotten all at once. With a limit set, the log starts afresh rather than grow past it.
#ifndef GMLOG_H
#define GMLOG_H

#include "gmMem.h"

class gmLog
{
  public:
    enum
    {
        MAX_ENTRY = 2048
    };

    gmLog();
    ~gmLog() {}

    void LogEntry(const char* a_format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    const char* GetEntry(bool& a_first);
    void Reset();
    void ResetAndFreeMemory();
    void SetMemLimit(int a_bytes)
    {
        m_memApproxLimit = a_bytes;
    }
    int GetMemLimit() const
    {
        return m_memApproxLimit;
    }

  private:
    struct Entry
    {
        const char* m_text;
        Entry* m_next;
    };

    Entry* m_first;
    Entry* m_last;
    Entry* m_curr;
    int m_memApproxLimit;
    gmMemChain m_mem;
};

#endif
