// Text handling of the bot library: case, comparison, splitting, conversions
// and formatting.
#include "Utils.h"

#include "Logger.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Formats into a fixed array; text longer than sizeof(buffer) - 1 characters is cut.
va::va(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // vsnprintf terminates what it writes; this last zero bounds the text for readers even when
    // formatting fails.
    buffer[sizeof(buffer) - 1] = '\0';
}

filePath::filePath()
{
    buffer[0] = '\0';
}

filePath::filePath(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    buffer[sizeof(buffer) - 1] = '\0';
    // Has to come after the terminator is in place, since FixPath walks the buffer until it meets
    // a zero.
    FixPath();
}

// Replaces one character by one, so the length stays the same and the work is done in place.
void filePath::FixPath()
{
    for (char* p = buffer; *p; ++p)
        if (*p == '\\')
            *p = '/';
}

// Returns a pointer into buffer, not a copy, so it is valid only as long as the path. "a/b.txt"
// gives "b.txt", "a/" gives empty text, and a path without separators is returned whole.
const char* filePath::FileName() const
{
    const char* name = buffer;
    for (const char* p = buffer; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

std::ostream& operator<<(std::ostream& stream, const filePath& path)
{
    return stream << path.c_str();
}

namespace Utils
{
// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61). Bytes outside A to Z stay as they are,
// whatever the locale.
std::string StringToLower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c | 0x20);
    return out;
}

// Neither pointer may be null, as strcmp reads both.
int StringCompare(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

int StringCompare(const std::string& a, const std::string& b)
{
    return a.compare(b);
}

int StringCompareNoCase(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

// Compares up to the first zero byte, unlike the case-sensitive string overload, which compares
// the full length.
int StringCompareNoCase(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str());
}

bool IsWhiteSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647.
int HoldToInt(long long value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// Deadlines may wrap past INT_MAX: now 2147483000 plus 1000 gives -2147483296. TimeSince undoes
// the wrap, so compare deadlines with TimeReached or TimePassed, not with < or >.
int TimeAfter(int now, long long spanMs)
{
    // a span below zero is due at once: -1 keeps it so for the whole range
    if (spanMs < 0)
        spanMs = -1;
    // Adding as unsigned keeps the wrap defined. The clamp holds the deadline at most INT_MAX
    // ahead, a distance TimeSince still reads as being in the future.
    return static_cast<int>(static_cast<unsigned>(now) + static_cast<unsigned>(HoldToInt(spanMs)));
}

// The wrapped difference is right while both times lie within half the int range of each other:
// 2147483000 against the deadline -2147483296 gives -1000, so 1000 ms remain.
int TimeSince(int now, int then)
{
    return static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(then));
}

// The deadline itself counts: at now 500 and deadline 500 this is true, while TimePassed is still
// false.
bool TimeReached(int now, int deadline)
{
    return TimeSince(now, deadline) >= 0;
}

bool TimePassed(int now, int deadline)
{
    return TimeSince(now, deadline) > 0;
}

void StringCopy(char* dest, const char* src, int size)
{
    if (!dest || size <= 0)
        return;
    // a source of size characters or more leaves dest unterminated: readers bound it
    std::strncpy(dest, src ? src : "", static_cast<size_t>(size));
}

// Returns the buffer it was given, so a call can stand inside an expression. A null buffer or a
// size below 1 comes back without any formatting.
char* VarArgs(char* buffer, int size, const char* format, ...)
{
    if (!buffer || size <= 0)
        return buffer;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
    va_end(args);
    buffer[size - 1] = '\0';
    return buffer;
}

// Removes the characters wherever they stand, not just at the ends: " a b " with a space in the
// set becomes "ab".
void StringTrimCharacters(std::string& text, const std::string& set)
{
    size_t pos;
    while (!set.empty() && (pos = text.find_first_of(set)) != std::string::npos)
        text.erase(pos, 1);
}

// Appends to tokens without clearing it. Runs of separators count as one, so "a,,b," split at ","
// adds "a" and "b". Text made only of separators adds nothing, and an empty separator set adds the
// whole text as one token.
void Tokenize(const std::string& text, const std::string& separators, StringVector& tokens)
{
    if (text.empty())
        return;
    size_t start = separators.empty() ? 0 : text.find_first_not_of(separators);
    if (start == std::string::npos)
        return;
    size_t end = separators.empty() ? std::string::npos : text.find_first_of(separators, start);
    if (end == std::string::npos)
    {
        tokens.push_back(text);
        return;
    }
    tokens.push_back(text.substr(start, end - start));
    for (;;)
    {
        start = text.find_first_not_of(separators, end);
        if (start == std::string::npos)
            return;
        end = text.find_first_of(separators, start);
        if (end == std::string::npos)
        {
            tokens.push_back(text.substr(start));
            return;
        }
        tokens.push_back(text.substr(start, end - start));
    }
}

// Clears tokens first and keeps empty fields, unlike the overload above: "a,,b," gives "a", "",
// "b" and "". The result has one token more than there are separators, so even empty text yields
// one.
void Tokenize(const std::string& text, char separator, StringVector& tokens)
{
    tokens.clear();
    if (text.empty())
    {
        tokens.push_back(std::string());
        return;
    }
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(separator, start);
        if (end == std::string::npos)
        {
            tokens.push_back(text.substr(start));
            return;
        }
        tokens.push_back(text.substr(start, end - start));
        start = end + 1;
        if (start >= text.size())
        {
            tokens.push_back(std::string());
            return;
        }
    }
}

// Matches exact lower-case words. "True" satisfies neither this nor StringToFalse, so a false
// result does not mean that the text says false.
bool StringToTrue(const std::string& text)
{
    return text == "1" || text == "on" || text == "true";
}

bool StringToFalse(const std::string& text)
{
    return text == "0" || text == "off" || text == "false";
}

// Explicit ranges keep the answer independent of the locale and accept negative char values, which
// isalnum does not.
bool IsWordChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

std::string FormatEntityString(GameEntity entity)
{
    // The va temporary lives until the end of this statement, long enough for std::string to copy
    // its text.
    return std::string(va("%d:%d", entity.GetIndex(), entity.GetSerial()));
}

// The Vector3f conversion below does not read this form back: it expects bare numbers and stops at
// the parenthesis.
std::string FormatVectorString(const Vector3f& v)
{
    return std::string(va("(%.3f, %.3f, %.3f)", v.X(), v.Y(), v.Z()));
}

std::string FormatMatrixString(const Wm5::Matrix3f& m)
{
    std::string out;
    for (int row = 0; row < 3; ++row)
        out += va("(%.3f, %.3f, %.3f)", m[row][0], m[row][1], m[row][2]);
    return out;
}

std::string FormatByteString(uint64_t bytes)
{
    static const struct
    {
        double size;
        const char* unit;
    } units[] = {
        {1099511627776.0, " TB"}, {1073741824.0, " GB"}, {1048576.0, " MB"}, {1024.0, " KB"}};
    const double count = static_cast<double>(bytes);
    std::ostringstream stream;
    // Units run from largest to smallest, so the first that fits is the right one: 1536 fails the
    // first three and prints as "1.5 KB", while 1023 falls through to "1023 bytes".
    for (const auto& u : units)
    {
        if (count >= u.size)
        {
            stream << count / u.size << u.unit;
            return stream.str();
        }
    }
    stream << count << " bytes";
    return stream.str();
}

// Keeps the length, but different names can end up equal: "a b" and "a/b" both become "a_b".
std::string CleanFileName(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (!IsWordChar(c) && c != '-' && c != '.')
            c = '_';
    return out;
}

// The number must reach the end of the text: " 12" is accepted, "12 " and "0x10" are refused. On
// failure value keeps its old content.
bool ConvertString(const std::string& text, int& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// a hexadecimal float ("0x1p3"), which the standard parser also takes
static bool IsHexNumber(const char* text)
{
    // Skips the same leading space and sign that strtod skips, so " -0x1p3" is recognised too.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '+' || *text == '-')
        ++text;
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

bool ConvertString(const std::string& text, float& value)
{
    const char* begin = text.c_str();
    if (IsHexNumber(begin))
        return false;
    char* end = nullptr;
    // a value too small for a double reads as 0 or a denormal; only a huge one is refused
    const double v = std::strtod(begin, &end);
    // The comparisons are negated so that NaN, which fails both, is refused; infinity fails one of
    // the bounds. What passes fits the float cast.
    if (end == begin || *end != '\0' || !(v >= -3.4028234663852886e38) ||
        !(v <= 3.4028234663852886e38))
        return false;
    value = static_cast<float>(v);
    return true;
}

bool ConvertString(int value, std::string& text)
{
    std::ostringstream stream;
    stream << value;
    if (stream.fail() || stream.bad())
        return false;
    text = stream.str();
    return true;
}

// Streams write six significant digits by default, so 0.1234567 becomes "0.123457" and reading it
// back may give a slightly different value.
bool ConvertString(float value, std::string& text)
{
    std::ostringstream stream;
    stream << value;
    if (stream.fail() || stream.bad())
        return false;
    text = stream.str();
    return true;
}

// Reads three numbers separated by white space. "1 2" is refused and leaves value alone; text
// after the third number is not looked at.
template <> bool ConvertString<Vector3f>(const std::string& text, Vector3f& value)
{
    std::istringstream stream(text);
    float x = 0.f, y = 0.f, z = 0.f;
    stream >> x >> y >> z;
    if (stream.fail() || stream.bad())
        return false;
    value = Vector3f(x, y, z);
    return true;
}
} // namespace Utils

namespace Priority
{
// Out of range gives empty text, not null, so the result can be printed directly. The bound 9 must
// follow the table when a name is added.
const char* AsString(int priority)
{
    static const char* const names[] = {"Zero",   "Min",    "Idle", "VeryLow",  "Low",
                                        "LowMed", "Medium", "High", "VeryHigh", "Override"};
    if (priority < 0 || priority > 9)
        return "";
    return names[priority];
}
} // namespace Priority

namespace Utils
{
std::string FindOpenPlayerName()
{
    // Kept between calls, so successive names carry 0, 1, 2 and so on for the life of the process.
    static int s_NextBotNumber = 0;
    char name[64];
    snprintf(name, sizeof(name), "VexaBot[%i]", s_NextBotNumber);
    // Stops at the top instead of overflowing; from then on the same name is returned again.
    if (s_NextBotNumber < INT32_MAX)
        ++s_NextBotNumber;
    return name;
}
} // namespace Utils
