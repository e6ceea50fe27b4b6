// Soft assertions, the loading error collector, debug output and the pool of
// unique texts.
#include "Utils.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Utils
{
// Builds the texts of failed checks and loading messages, sends them to stdout or the engine, and
// keeps a fixed pool of distinct strings. Both assertion functions return the tested condition, so
// a caller can branch on it. The error collector holds its messages until PrintToConsole hands
// them to g_EngineFuncs, which may still be null while they are gathered. Texts are formatted in
// fixed stack buffers, so long ones are cut.
void OutputDebug(eMessageType, const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
}

void OutputDebugBasic(eMessageType, const char*) {}

bool SoftAssertFunction(AssertMode, bool condition, const char* expression, const char* file,
                        int line, const char* format, ...)
{
    if (condition)
        return true;
    char message[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    message[sizeof(message) - 1] = '\0';

    std::string block = "--------------------\nAssertion: ";
    block += expression ? expression : "";
    block += "\n";
    block += message;
    block += "\n";
    block += file ? file : "";
    block += " : " + std::to_string(line) + "\n--------------------\n";
    // the block's buffer holds 2303 characters
    if (block.size() > 2303)
        block.resize(2303);
    // The report goes to stdout, so it does not need the engine functions. The flush brings it out
    // at once, even if the process stops right afterwards.
    std::fputs(block.c_str(), stdout);
    std::fflush(stdout);
    return false;
}

bool AssertFunction(bool condition, const char* expression, const char* file, int line,
                    const char* format, ...)
{
    if (condition)
        return true;
    char message[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    std::string text = std::string(file ? file : "") + "(" + std::to_string(line) + "): " + message;
    // The cut falls on the end of the message, because file and line stand in front.
    if (text.size() > 2047)
        text.resize(2047);
    (void)expression;
    if (g_EngineFuncs)
        g_EngineFuncs->PrintError(text.c_str());
    return false;
}
} // namespace Utils

// Both arrays start zeroed: a null slot means free, which Find and AddUniqueString rely on.
StringBuffer::StringBuffer(uint32_t maxStrings, uint32_t bufferSize)
    : m_BufferOffset(0), m_Strings(new char*[maxStrings]()), m_Buffer(new char[bufferSize]()),
      m_BufferSize(bufferSize), m_MaxStrings(maxStrings)
{
}

StringBuffer::~StringBuffer()
{
    delete[] m_Strings;
    delete[] m_Buffer;
}

const char* StringBuffer::Find(const std::string& text) const
{
    for (uint32_t i = 0; i < m_MaxStrings; ++i)
    {
        const char* s = m_Strings[i];
        if (s && std::strlen(s) == text.size() && std::memcmp(s, text.data(), text.size()) == 0)
            return s;
    }
    return nullptr;
}

// The pointer returned points into m_Buffer and lives as long as the pool; null means that the
// text did not fit.
const char* StringBuffer::AddUniqueString(const std::string& text)
{
    if (const char* found = Find(text))
        return found;
    const uint64_t length = text.size();
    // The 64-bit sum cannot wrap. The comparison keeps one byte spare: an empty pool of 16 bytes
    // takes 14 characters (15 with the terminator) but refuses 15.
    if (static_cast<uint64_t>(m_BufferOffset) + length + 1 >= m_BufferSize || m_MaxStrings == 0)
        return nullptr;
    for (uint32_t i = 0; i < m_MaxStrings; ++i)
    {
        if (m_Strings[i])
            continue;
        char* dest = m_Buffer + m_BufferOffset;
        std::memcpy(dest, text.c_str(), length + 1);
        m_Strings[i] = dest;
        m_BufferOffset += static_cast<uint32_t>(length + 1);
        return dest;
    }
    return nullptr;
}

void ErrorObj::AddError(const char* format, ...)
{
    char buffer[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    mErrors.push_back(buffer);
}

void ErrorObj::AddInfo(const char* format, ...)
{
    char buffer[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    mInfo.push_back(buffer);
}

// Prints infos before errors and keeps both lists, so a second call prints them again.
void ErrorObj::PrintToConsole() const
{
    if (!g_EngineFuncs)
        return;
    for (const std::string& text : mInfo)
        g_EngineFuncs->PrintMessage(text.c_str());
    for (const std::string& text : mErrors)
        g_EngineFuncs->PrintError(text.c_str());
}
