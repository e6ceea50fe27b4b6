/*
 * Keeps formatted messages as a linked list in the order they were logged, with nodes and texts
 * taken from one memory chain. LogEntry appends, GetEntry walks the list with m_curr as its single
 * cursor, and both resets drop list and memory together.
 */
#include "gmLog.h"

#include <cstdarg>
#include <cstdio>

gmLog::gmLog()
    : m_first(nullptr), m_last(nullptr), m_curr(nullptr), m_memApproxLimit(-1), m_mem(1, MAX_ENTRY)
{
}

void gmLog::LogEntry(const char* a_format, ...)
{
    char buffer[MAX_ENTRY];
    va_list args;
    va_start(args, a_format);
    vsnprintf(buffer, sizeof(buffer), a_format, args);
    va_end(args);
    buffer[MAX_ENTRY - 1] = '\0';

    // Tested before allocating, so the message that finds the log over its limit becomes the first
    // of the new one. Texts handed out earlier by GetEntry are gone then.
    if (m_memApproxLimit > 0 && m_mem.GetSystemMemUsed() > (gmuint32)m_memApproxLimit)
    {
        Reset();
    }
    Entry* entry = static_cast<Entry*>(m_mem.AllocBytes(sizeof(Entry), 16));
    size_t length = strlen(buffer);
    char* text = static_cast<char*>(m_mem.AllocBytes((unsigned int)length + 1, 16));
    if (entry == nullptr || text == nullptr)
    {
        return;
    }
    memcpy(text, buffer, length + 1);
    entry->m_text = text;
    entry->m_next = nullptr;
    if (m_last)
    {
        m_last->m_next = entry;
    }
    else
    {
        m_first = entry;
    }
    m_last = entry;
}

const char* gmLog::GetEntry(bool& a_first)
{
    if (a_first)
    {
        a_first = false;
        m_curr = m_first;
    }
    if (m_curr == nullptr)
    {
        return nullptr;
    }
    const char* text = m_curr->m_text;
    m_curr = m_curr->m_next;
    return text;
}

void gmLog::Reset()
{
    m_first = m_last = m_curr = nullptr;
    m_mem.Reset();
}

void gmLog::ResetAndFreeMemory()
{
    m_first = m_last = m_curr = nullptr;
    m_mem.ResetAndFreeMemory();
}
