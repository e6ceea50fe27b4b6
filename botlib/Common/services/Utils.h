// The bot library's text toolkit: case folding, comparison, splitting,
// conversions, the 32-bit name hash and its registry, formatting buffers,
// folder discovery and the soft assertion.
#pragma once

#include "EngineInterface.h"

#include <Wm5Matrix3.h>
#include <Wm5Vector3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iosfwd>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

typedef Wm5::Vector3f Vector3f;
typedef std::vector<std::string> StringVector;

enum AssertMode
{
    FireOnce = 0,
    FireAlways = 1,
};

enum eMessageType
{
    kNormal = 0,
    kInfo,
    kWarning,
    kError,
    kDebug,
    kScript,
};

// A formatted temporary of at most 1023 characters.
class va
{
  public:
    va(const char* format, ...) __attribute__((format(printf, 2, 3)));
    operator const char*() const { return buffer; }
    const char* c_str() const { return buffer; }

  private:
    char buffer[1024];
};

// A path of at most 1023 characters whose separators are forward slashes.
class filePath
{
  public:
    filePath();
    filePath(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FixPath();
    const char* FileName() const;
    const char* c_str() const { return buffer; }
    operator const char*() const { return buffer; }

  private:
    char buffer[1024];
};

std::ostream& operator<<(std::ostream& stream, const filePath& path);

namespace Utils
{
// letters, digits and the underscore
bool IsWordChar(char c);
std::string StringToLower(const std::string& text);
int StringCompare(const char* a, const char* b);
int StringCompare(const std::string& a, const std::string& b);
int StringCompareNoCase(const char* a, const char* b);
int StringCompareNoCase(const std::string& a, const std::string& b);
bool IsWhiteSpace(char ch);
void StringCopy(char* dest, const char* src, int size);
// a wide integer held to the 32-bit range
int HoldToInt(long long value);
// game time wraps with its 32-bit counter: the time a span after now (a span past the int
// range is held to it), the milliseconds from then to now, and whether now has reached or
// passed a deadline
int TimeAfter(int now, long long spanMs);
int TimeSince(int now, int then);
bool TimeReached(int now, int deadline);
bool TimePassed(int now, int deadline);
char* VarArgs(char* buffer, int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void StringTrimCharacters(std::string& text, const std::string& set);

void Tokenize(const std::string& text, const std::string& separators, StringVector& tokens);
void Tokenize(const std::string& text, char separator, StringVector& tokens);

// "VexaBot[%i]" with a counter shared by every caller, from 0
std::string FindOpenPlayerName();
bool StringToTrue(const std::string& text);
bool StringToFalse(const std::string& text);
bool RegexMatch(const char* expression, const char* text);

std::string FormatEntityString(GameEntity entity);
std::string FormatVectorString(const Vector3f& v);
std::string FormatMatrixString(const Wm5::Matrix3f& m);
std::string FormatByteString(uint64_t bytes);

// Keeps names from the server or from scripts from adding folders to a path:
// every character outside letters, digits, '_', '-' and '.' becomes '_'.
std::string CleanFileName(const std::string& name);

// strict parsers: the whole text must be the number
bool ConvertString(const std::string& text, int& value);
bool ConvertString(const std::string& text, float& value);
// number to text with the stream's default formatting
bool ConvertString(int value, std::string& text);
bool ConvertString(float value, std::string& text);

// stream extraction: the value at the start of the text, the rest ignored
template <typename T> bool ConvertString(const std::string& text, T& value)
{
    std::istringstream stream(text);
    T read{};
    stream >> read;
    if (stream.fail() || stream.bad())
        return false;
    value = read;
    return true;
}
template <> bool ConvertString<Vector3f>(const std::string& text, Vector3f& value);

uint32_t Hash32(const char* text);
uint32_t MakeHash32(const std::string& text, bool registerText = true);
uint64_t Hash64(const char* text);
void AddHashedString(const std::string& text);
std::string HashToString(uint32_t hash);
uint32_t MakeId32(uint16_t hi, uint16_t lo);
uint32_t MakeId32(char a, char b, char c, char d);
uint32_t MakeId32(const char* text);
void SplitId32(uint32_t id, uint16_t& hi, uint16_t& lo);

// Fisher-Yates with the standard generator, from the back
template <typename It> void RandomShuffle(It first, It last)
{
    const long count = static_cast<long>(last - first);
    if (count < 2)
        return;
    for (long i = count - 1; i > 0; --i)
    {
        const long j = std::rand() % (i + 1);
        std::swap(first[i], first[j]);
    }
}

void OutputDebug(eMessageType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void OutputDebugBasic(eMessageType type, const char* text);
bool SoftAssertFunction(AssertMode mode, bool condition, const char* expression, const char* file,
                        int line, const char* format, ...) __attribute__((format(printf, 6, 7)));
bool AssertFunction(bool condition, const char* expression, const char* file, int line,
                    const char* format, ...) __attribute__((format(printf, 5, 6)));

// folder discovery; nothing is cached
std::filesystem::path GetBaseFolder();
std::filesystem::path GetModFolder();
std::filesystem::path GetNavFolder();
std::filesystem::path GetScriptFolder();
std::filesystem::path FindFile(const std::filesystem::path& file);
} // namespace Utils

// Reports once per call site for the whole process.
#define SOFTASSERT_ONCE(condition, ...)                                                            \
    do                                                                                             \
    {                                                                                              \
        static bool s_show = true;                                                                 \
        if (s_show)                                                                                \
            s_show = Utils::SoftAssertFunction(FireOnce, (condition), #condition, __FILE__,        \
                                               __LINE__, __VA_ARGS__);                             \
    } while (0)

namespace Priority
{
const char* AsString(int priority);
}

// A fixed pool of unique texts; texts live as long as the pool.
class StringBuffer
{
  public:
    StringBuffer(uint32_t maxStrings, uint32_t bufferSize);
    ~StringBuffer();
    StringBuffer(const StringBuffer&) = delete;
    StringBuffer& operator=(const StringBuffer&) = delete;

    const char* AddUniqueString(const std::string& text);
    const char* Find(const std::string& text) const;

  private:
    uint32_t m_BufferOffset;
    char** m_Strings;
    char* m_Buffer;
    uint32_t m_BufferSize;
    uint32_t m_MaxStrings;
};

// Error and information texts collected while loading, printed by the caller.
class ErrorObj
{
  public:
    void AddError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintToConsole() const;

    StringVector mInfo;
    StringVector mErrors;
};
