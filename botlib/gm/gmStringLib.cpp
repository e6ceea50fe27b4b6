// The string library (see gmStringLib.h).
#include "gmStringLib.h"

#include "gmLibHelpers.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
// The set Trim uses when the script names none. Members are looked up singly with strchr, so their
// order does not matter.
const char* const DEFAULT_TRIM_SET = " \t\v\r\n";
// The set gmfStringReplaceCharsInSet uses when the script names none. It must not contain '_', the
// default replacement, because that method fails when the replacement is itself in the set.
const char* const DEFAULT_REPLACE_SET = " \\/:-+";

// Both slash kinds count as separators on input, while the joining code below only ever inserts a
// backslash.
bool IsSeparator(char a_c)
{
    return a_c == '/' || a_c == '\\';
}

// Hands over the length along with the text instead of leaving it to be measured, and returns
// GM_OK so that a method can end with this call as its own result.
int PushText(gmThread* a_thread, const std::string& a_text)
{
    a_thread->PushNewString(a_text.c_str(), (int)a_text.size());
    return GM_OK;
}

// The receiver of a string method; a method taken to another value fails.
const gmStringObject* Receiver(gmThread* a_thread)
{
    const gmVariable* self = a_thread->GetThis();
    const gmStringObject* string = self->IsString() ? self->GetStringObjectSafe() : nullptr;
    if (string == nullptr)
    {
        a_thread->GetMachine()->GetLog().LogEntry("Script Function on NULL object");
    }
    return string;
}

// Needs a_thread in scope and may return from the enclosing function. It expands to several
// statements and declares two locals, VARObject and VAR, so it must stand in a block of its own
// and never under an if without braces. VAR is a copy taken by length: methods may edit it freely
// without touching the string object the script still holds.
#define GM_STRING_RECEIVER(VAR)                                                                    \
    const gmStringObject* VAR##Object = Receiver(a_thread);                                        \
    if (VAR##Object == nullptr)                                                                    \
    {                                                                                              \
        return GM_EXCEPTION;                                                                       \
    }                                                                                              \
    std::string VAR(VAR##Object->GetString(), (size_t)VAR##Object->GetLength());

int Clamp(int a_value, int a_low, int a_high)
{
    return a_value < a_low ? a_low : (a_value > a_high ? a_high : a_value);
}

// atoi without its overflow: leading white space, a sign, the leading digits, saturated.
int TextToIntSaturate(const char* a_text)
{
    // The cast matters: isspace is undefined for negative values, which a plain char above 127 can
    // have.
    while (std::isspace((unsigned char)*a_text))
    {
        ++a_text;
    }
    bool negative = false;
    if (*a_text == '+' || *a_text == '-')
    {
        negative = *a_text == '-';
        ++a_text;
    }
    long long value = 0;
    while (*a_text >= '0' && *a_text <= '9')
    {
        value = value * 10 + (*a_text - '0');
        // Capping inside the loop keeps the next multiplication far within long long, however many
        // digits follow. The cap is one more than the largest int, so that "-2147483648" still
        // comes out exactly; the positive case is cut back by the final saturation.
        if (value > 2147483648LL)
        {
            value = 2147483648LL;
        }
        ++a_text;
    }
    return gmSaturateToInt(negative ? -value : value);
}

// -- conversions and type tests -----------------------------------------------------------

int gmfToInt(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& value = a_thread->Param(0);
    if (value.IsInt())
    {
        a_thread->PushInt(value.GetInt());
    }
    else if (value.IsFloat())
    {
        a_thread->PushInt(gmFloatToIntSaturate(value.GetFloat()));
    }
    else if (value.IsString())
    {
        // A string is always converted here and never reaches the fallback: "12abc" gives 12, and
        // "abc" gives 0 even when a second argument was passed.
        a_thread->PushInt(TextToIntSaturate(value.GetCStringSafe()));
    }
    else if (a_thread->GetNumParams() > 1)
    {
        const gmVariable& fallback = a_thread->Param(1);
        if (fallback.IsInt())
        {
            a_thread->PushInt(fallback.GetInt());
        }
        else if (fallback.IsFloat())
        {
            a_thread->PushInt(gmFloatToIntSaturate(fallback.GetFloat()));
        }
        else
        {
            // A fallback that is not a number is returned as it is, so a script can get a value of
            // another type back and use it to recognise a failed conversion.
            a_thread->Push(fallback);
        }
    }
    else
    {
        a_thread->GetMachine()->GetLog().LogEntry(
            "can't convert type %s to int", a_thread->GetMachine()->GetTypeName(value.m_type));
        return GM_EXCEPTION;
    }
    return GM_OK;
}

int gmfToFloat(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& value = a_thread->Param(0);
    if (value.IsInt() || value.IsFloat())
    {
        a_thread->PushFloat(value.GetFloatSafe());
    }
    else if (value.IsString())
    {
        // As in gmfToInt, text without a leading number becomes 0 and the fallback is not
        // consulted.
        a_thread->PushFloat((float)std::atof(value.GetCStringSafe()));
    }
    else if (a_thread->GetNumParams() > 1)
    {
        const gmVariable& fallback = a_thread->Param(1);
        if (fallback.IsInt() || fallback.IsFloat())
        {
            a_thread->PushFloat(fallback.GetFloatSafe());
        }
        else
        {
            a_thread->Push(fallback);
        }
    }
    else
    {
        a_thread->GetMachine()->GetLog().LogEntry(
            "can't convert type %s to float", a_thread->GetMachine()->GetTypeName(value.m_type));
        return GM_EXCEPTION;
    }
    return GM_OK;
}

int gmfToVector(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& value = a_thread->Param(0);
    if (value.IsVector())
    {
        a_thread->Push(value);
    }
    else if (value.IsString())
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        const char* text = value.GetCStringSafe();
        // All three numbers must be read, separated by nothing but white space. "1 2 3" gives a
        // vector, but "1,2,3" stops at the first comma with one number read, so the branch below
        // returns the float 1 instead.
        if (std::sscanf(text, "%f %f %f", &x, &y, &z) == 3)
        {
            a_thread->PushVector(x, y, z);
        }
        else
        {
            a_thread->PushFloat((float)std::atof(text));
        }
    }
    else if (a_thread->GetNumParams() > 1)
    {
        // The fallback is passed through with no conversion or type check.
        a_thread->Push(a_thread->Param(1));
    }
    else
    {
        a_thread->GetMachine()->GetLog().LogEntry(
            "can't convert type %s to vector", a_thread->GetMachine()->GetTypeName(value.m_type));
        return GM_EXCEPTION;
    }
    return GM_OK;
}

int gmfToString(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& value = a_thread->Param(0);
    if (value.IsString())
    {
        // A string is returned as the same value, which avoids formatting and copying it and keeps
        // it free of the buffer size below.
        a_thread->Push(value);
        return GM_OK;
    }
    char buffer[256];
    a_thread->PushNewString(value.AsString(a_thread->GetMachine(), buffer, 256));
    return GM_OK;
}

int gmfToStringWithType(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    char buffer[256];
    a_thread->PushNewString(
        a_thread->Param(0).AsStringWithType(a_thread->GetMachine(), buffer, 256));
    return GM_OK;
}

// Shared body of the type tests: it looks only at the type of the first argument, not its value,
// and pushes 1 or 0. a_test is a plain function pointer, so the lambdas passed in must not capture
// anything.
int TypeTest(gmThread* a_thread, bool (*a_test)(gmType))
{
    GM_CHECK_NUM_PARAMS(1);
    a_thread->PushInt(a_test(a_thread->ParamType(0)) ? 1 : 0);
    return GM_OK;
}

int gmfIsInt(gmThread* a_thread)
{
    return TypeTest(a_thread, [](gmType t) { return t == GM_INT; });
}
int gmfIsFloat(gmThread* a_thread)
{
    return TypeTest(a_thread, [](gmType t) { return t == GM_FLOAT; });
}
int gmfIsFloatOrInt(gmThread* a_thread)
{
    return TypeTest(a_thread, [](gmType t) { return t == GM_FLOAT || t == GM_INT; });
}
int gmfIsVec3(gmThread* a_thread)
{
    return TypeTest(a_thread, [](gmType t) { return t == GM_VEC3; });
}
int gmfIsString(gmThread* a_thread)
{
    return TypeTest(a_thread, [](gmType t) { return t == GM_STRING; });
}
int gmfIsTable(gmThread* a_thread)
{
    return TypeTest(a_thread, [](gmType t) { return t == GM_TABLE; });
}
int gmfIsFunction(gmThread* a_thread)
{
    return TypeTest(a_thread, [](gmType t) { return t == GM_FUNCTION; });
}
int gmfIsEntity(gmThread* a_thread)
{
    return TypeTest(a_thread, [](gmType t) { return t == GM_ENTITY; });
}
int gmfIsNull(gmThread* a_thread)
{
    return TypeTest(a_thread, [](gmType t) { return t == GM_NULL; });
}

// -- string methods -----------------------------------------------------------------------

int gmfStringIsEmpty(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    a_thread->PushInt(self.empty() ? 1 : 0);
    return GM_OK;
}

int gmfStringLength(gmThread* a_thread)
{
    // the length is known: no copy of the text
    const gmStringObject* self = Receiver(a_thread);
    if (self == nullptr)
    {
        return GM_EXCEPTION;
    }
    a_thread->PushInt(self->GetLength());
    return GM_OK;
}

int gmfStringLeft(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(n, 0);
    // Clamping makes odd counts harmless: on "abc", -2 gives the empty text and 9 gives all of
    // "abc".
    return PushText(a_thread, self.substr(0, (size_t)Clamp(n, 0, (int)self.size())));
}

int gmfStringRight(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(n, 0);
    // The clamp also keeps the unsigned subtraction below from wrapping. For "hello" and 2, the
    // copy starts at 5 - 2 = 3 and gives "lo".
    int count = Clamp(n, 0, (int)self.size());
    return PushText(a_thread, self.substr(self.size() - (size_t)count));
}

int gmfStringRightAt(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(i, 0);
    // The argument is a start position, not a count as in gmfStringRight: "hello" with 2 gives
    // "llo". substr throws when the start lies past the end, so the clamp is required; a start
    // equal to the size is allowed and gives the empty text.
    return PushText(a_thread, self.substr((size_t)Clamp(i, 0, (int)self.size())));
}

// An int or a float truncated toward zero; false for anything else.
bool NumberParam(gmThread* a_thread, int a_index, int& a_value)
{
    const gmVariable& value = a_thread->Param(a_index);
    if (value.IsInt())
    {
        a_value = value.GetInt();
        return true;
    }
    if (value.IsFloat())
    {
        a_value = gmFloatToIntSaturate(value.GetFloat());
        return true;
    }
    return false;
}

int gmfStringMid(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    GM_CHECK_NUM_PARAMS(2);
    int first = 0;
    int count = 0;
    if (!NumberParam(a_thread, 0, first) || !NumberParam(a_thread, 1, count))
    {
        return GM_EXCEPTION;
    }
    // A negative start is moved to 0 without shortening the count, so on "hello" a start of -2 and
    // a count of 3 give "hel".
    first = first < 0 ? 0 : first;
    count = count < 0 ? 0 : count;
    int length = (int)self.size();
    // Must come before the subtraction and substr below, which need a start no greater than the
    // length. A start equal to the length passes and takes zero characters.
    if (length < first)
    {
        return PushText(a_thread, "");
    }
    // Compares against the remaining length rather than adding start and count, a sum that could
    // overflow for a huge count. For "hello" with start 3 and count 10, 5 - 3 = 2 characters are
    // taken, giving "lo".
    int taken = count < length - first ? count : length - first;
    return PushText(a_thread, self.substr((size_t)first, (size_t)taken));
}

// Pushes the C library's ordering value, not a truth value: 0 means equal, and only the sign of
// other results has a meaning. Both functions stop at the first zero byte.
int CompareWith(gmThread* a_thread, bool a_noCase)
{
    GM_STRING_RECEIVER(self);
    GM_CHECK_NUM_PARAMS(1);
    if (!a_thread->Param(0).IsString())
    {
        return GM_EXCEPTION;
    }
    const char* other = a_thread->ParamString(0);
    a_thread->PushInt(a_noCase ? strcasecmp(self.c_str(), other)
                               : std::strcmp(self.c_str(), other));
    return GM_OK;
}

int gmfStringCompare(gmThread* a_thread)
{
    return CompareWith(a_thread, false);
}

int gmfStringCompareNoCase(gmThread* a_thread)
{
    return CompareWith(a_thread, true);
}

int gmfStringUpper(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    for (char& c : self)
    {
        if (c >= 'a' && c <= 'z')
        {
            // Lower and upper case ASCII letters differ only in bit 0x20, so 'a' (0x61) becomes
            // 'A' (0x41). The range test keeps all other bytes, accented letters included,
            // unchanged whatever the locale.
            c = (char)(c ^ 0x20);
        }
    }
    return PushText(a_thread, self);
}

int gmfStringLower(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    for (char& c : self)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = (char)(c ^ 0x20);
        }
    }
    return PushText(a_thread, self);
}

// Returns the longest prefix made only of characters in the set, or only of characters outside it.
// The argument is a set of single characters, not a text to search for: "aab c" gives "aab" both
// when including "ab" and when excluding " ". If the first character already fails the test, the
// result is empty.
int Span(gmThread* a_thread, bool a_including)
{
    GM_STRING_RECEIVER(self);
    GM_CHECK_NUM_PARAMS(1);
    if (!a_thread->Param(0).IsString())
    {
        return GM_EXCEPTION;
    }
    const char* set = a_thread->ParamString(0);
    size_t length = a_including ? std::strspn(self.c_str(), set) : std::strcspn(self.c_str(), set);
    return PushText(a_thread, self.substr(0, length));
}

int gmfStringSpanIncluding(gmThread* a_thread)
{
    return Span(a_thread, true);
}

int gmfStringSpanExcluding(gmThread* a_thread)
{
    return Span(a_thread, false);
}

int gmfStringAppendPath(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    GM_CHECK_NUM_PARAMS(1);
    if (!a_thread->Param(0).IsString())
    {
        return GM_EXCEPTION;
    }
    std::string result = self;
    // The emptiness test must come first, since back() is undefined on an empty string. It also
    // means that an empty receiver gets no separator put in front of the part.
    if (!result.empty() && !IsSeparator(result.back()))
    {
        result += '\\';
    }
    const char* part = a_thread->ParamString(0);
    // One leading separator of the part is dropped so that the joint does not double it: "maps\"
    // and "/x" give "maps\x". This happens for an empty receiver too, where "/x" becomes "x". An
    // empty part is handled as well, as its first character is the terminator.
    if (IsSeparator(*part))
    {
        ++part;
    }
    result += part;
    if (!result.empty())
    {
        const gmVariable& trailing = a_thread->Param(1);
        // A nonzero int asks for a result that ends in a separator; otherwise one trailing
        // separator is removed. "a" joined with "b/" gives "a\b" without the flag and keeps "a\b/"
        // with it.
        if (trailing.IsInt() && trailing.GetInt() != 0)
        {
            if (!IsSeparator(result.back()))
            {
                result += '\\';
            }
        }
        else if (IsSeparator(result.back()))
        {
            result.pop_back();
        }
    }
    return PushText(a_thread, result);
}

int gmfStringReplaceCharsInSet(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    if (!gmCheckOptionalParam(a_thread, 0, GM_INT) || !gmCheckOptionalParam(a_thread, 1, GM_STRING))
    {
        return GM_EXCEPTION;
    }
    char replacement = (char)(a_thread->ParamInt(0, '_') & 0xff);
    const char* set = a_thread->ParamString(1, DEFAULT_REPLACE_SET);
    // A zero replacement would end the text early for C string functions, and a replacement from
    // the set would leave characters in the result that the call is meant to remove.
    if (replacement == '\0' || std::strchr(set, replacement) != nullptr)
    {
        return GM_EXCEPTION;
    }
    for (char& c : self)
    {
        // strchr also finds the terminator of the set, so without the first test a zero byte
        // inside the text would count as a member.
        if (c != '\0' && std::strchr(set, c) != nullptr)
        {
            c = replacement;
        }
    }
    return PushText(a_thread, self);
}

int gmStringFind(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    int count = a_thread->GetNumParams();
    if (count < 1 || count > 2 || (count == 2 && !a_thread->Param(1).IsInt()))
    {
        return GM_EXCEPTION;
    }
    int start = a_thread->ParamInt(1, 0);
    const char* text = selfObject->GetString();
    int length = (int)self.size();
    // A start equal to the length is accepted, since it points at the terminator. An empty
    // receiver gives -1 whatever is searched for. This test runs before the type of the first
    // argument is looked at, so a start out of range gives -1 even for an argument that would
    // otherwise fail.
    if (length == 0 || start < 0 || start > length)
    {
        a_thread->PushInt(-1);
        return GM_OK;
    }
    const gmVariable& what = a_thread->Param(0);
    const char* found = nullptr;
    if (what.IsString())
    {
        found = std::strstr(text + start, what.GetCStringSafe());
    }
    else if (what.IsInt())
    {
        // An int is a character code of which only the low byte counts. Code 0 matches the
        // terminator and so gives the position just after the text.
        found = std::strchr(text + start, (char)(what.GetInt() & 0xff));
    }
    else
    {
        return GM_EXCEPTION;
    }
    // The position counts from the beginning of the whole text, not from start: "banana" searched
    // for "an" from 2 finds it one character into "nana" and pushes 3.
    a_thread->PushInt(found ? (int)(found - text) : -1);
    return GM_OK;
}

int gmStringReverse(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    if (self.empty())
    {
        return GM_OK;
    }
    return PushText(a_thread, std::string(self.rbegin(), self.rend()));
}

int gmStringReverseFind(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    GM_CHECK_NUM_PARAMS(1);
    const char* text = selfObject->GetString();
    const gmVariable& what = a_thread->Param(0);
    int result = -1;
    if (what.IsString())
    {
        const char* needle = what.GetCStringSafe();
        size_t needleLength = std::strlen(needle);
        if (needleLength == 0)
        {
            // the empty text matches last just after the end; searching would not advance
            result = (int)std::strlen(text);
        }
        else
        {
            // Each search resumes after the whole previous match, so the matches do not overlap:
            // "aa" is found last at 2 in "aaaa" and at 0 in "aaa".
            for (const char* found = std::strstr(text, needle); found;
                 found = std::strstr(found + needleLength, needle))
            {
                result = (int)(found - text);
            }
        }
    }
    else if (what.IsInt())
    {
        const char* found = std::strrchr(text, (char)(what.GetInt() & 0xff));
        result = found ? (int)(found - text) : -1;
    }
    else
    {
        return GM_EXCEPTION;
    }
    a_thread->PushInt(result);
    return GM_OK;
}

int gmStringGetAt(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(index, 0);
    if (index >= 0 && index < (int)self.size())
    {
        // Without the cast, bytes above 127 would come out negative where char is signed; 0xE9
        // gives 233.
        a_thread->PushInt((unsigned char)self[(size_t)index]);
    }
    return GM_OK;
}

int gmStringSetAt(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_INT_PARAM(index, 0);
    GM_CHECK_INT_PARAM(character, 1);
    // An index outside the text is not an error: the script gets the receiver back unchanged.
    if (index < 0 || index >= (int)self.size())
    {
        a_thread->Push(*a_thread->GetThis());
        return GM_OK;
    }
    // Only the local copy changes. The receiver keeps its text, so a script has to use the
    // returned string.
    self[(size_t)index] = (char)(character & 0xff);
    return PushText(a_thread, self);
}

int Trim(gmThread* a_thread, bool a_left)
{
    GM_STRING_RECEIVER(self);
    if (!gmCheckOptionalParam(a_thread, 0, GM_STRING))
    {
        return GM_EXCEPTION;
    }
    if (self.empty())
    {
        a_thread->Push(*a_thread->GetThis());
        return GM_OK;
    }
    const char* set = a_thread->ParamString(0, DEFAULT_TRIM_SET);
    // The zero test is needed because strchr would report the terminator of the set as a match.
    auto inSet = [set](char a_c) { return a_c != '\0' && std::strchr(set, a_c) != nullptr; };
    if (a_left)
    {
        size_t first = 0;
        while (first < self.size() && inSet(self[first]))
        {
            ++first;
        }
        // If every character was in the set, first equals the size here, which substr accepts and
        // turns into the empty text.
        return PushText(a_thread, self.substr(first));
    }
    size_t end = self.size();
    // The test for 0 stops a text made up entirely of trimmed characters before end - 1 wraps
    // around.
    while (end > 0 && inSet(self[end - 1]))
    {
        --end;
    }
    return PushText(a_thread, self.substr(0, end));
}

int gmStringTrimLeft(gmThread* a_thread)
{
    return Trim(a_thread, true);
}

int gmStringTrimRight(gmThread* a_thread)
{
    return Trim(a_thread, false);
}

// Index of the first character after the last separator of either kind: "maps/a\b.bsp" gives 7.
// Without a separator the whole text is the name and the result is 0. With a separator at the very
// end the result equals the size, so callers taking substr from it get an empty name.
size_t FileNameStart(const std::string& a_path)
{
    size_t separator = a_path.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

int gmStringGetFilename(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    return PushText(a_thread, self.substr(FileNameStart(self)));
}

int gmStringGetFilenameNoExt(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    std::string name = self.substr(FileNameStart(self));
    // The dot is searched for after the folders have been cut off, so in "cfg.d/file" the folder's
    // dot does not shorten the name. Only the last extension goes: "a.tar.gz" gives "a.tar", and
    // ".cfg" gives an empty name.
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
    {
        name.resize(dot);
    }
    return PushText(a_thread, name);
}

int gmStringGetExtension(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    if (!gmCheckOptionalParam(a_thread, 0, GM_INT))
    {
        return GM_EXCEPTION;
    }
    size_t dot = self.rfind('.');
    if (dot == std::string::npos)
    {
        return PushText(a_thread, "");
    }
    bool withDot = a_thread->ParamInt(0, 0) != 0;
    // For "a.cfg" the dot is at 1, so the result is ".cfg" with a nonzero argument and "cfg"
    // without. If the dot is the last character, dot + 1 equals the size, which substr still
    // allows.
    return PushText(a_thread, self.substr(withDot ? dot : dot + 1));
}

// Builds the result without a fixed buffer, so any extension length is safe.
int gmStringSetExtension(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    if (!gmCheckOptionalParam(a_thread, 0, GM_STRING))
    {
        return GM_EXCEPTION;
    }
    const char* extension = a_thread->ParamString(0, "");
    // The argument may be written with or without its dot: "cfg" and ".cfg" both turn "a.txt" into
    // "a.cfg".
    if (*extension == '.')
    {
        ++extension;
    }
    size_t dot = self.rfind('.');
    if (dot != std::string::npos)
    {
        self.resize(dot);
    }
    // With nothing left to append, no dot is added either, so an empty extension simply strips the
    // old one: "a.txt" becomes "a".
    if (*extension)
    {
        self += '.';
        self += extension;
    }
    return PushText(a_thread, self);
}

int gmStringGetPath(gmThread* a_thread)
{
    GM_STRING_RECEIVER(self);
    if (!gmCheckOptionalParam(a_thread, 0, GM_INT))
    {
        return GM_EXCEPTION;
    }
    size_t separator = self.find_last_of("/\\");
    if (separator == std::string::npos)
    {
        return PushText(a_thread, "");
    }
    bool keep = a_thread->ParamInt(0, 0) != 0;
    // For "a/b.c" the separator is at 1, giving "a/" with a nonzero argument and "a" without.
    return PushText(a_thread, self.substr(0, keep ? separator + 1 : separator));
}

// -- operators ----------------------------------------------------------------------------

int gmStringOpGetInd(gmThread*, gmVariable* a_operands)
{
    // Operators take their operands from the array and leave their result in its first element, so
    // the string pointer must be fetched before that element is overwritten.
    const gmStringObject* string =
        a_operands[0].IsString() ? a_operands[0].GetStringObjectSafe() : nullptr;
    if (string && a_operands[1].IsInt())
    {
        int index = a_operands[1].GetInt();
        if (index >= 0 && index < string->GetLength())
        {
            // Gives the character code from 0 to 255, as gmStringGetAt does. Unlike that method,
            // an index out of range here ends in an exception.
            a_operands[0].SetInt((unsigned char)string->GetString()[index]);
            return GM_OK;
        }
    }
    a_operands[0].Nullify();
    return GM_EXCEPTION;
}

int gmStringOpAppendPath(gmThread* a_thread, gmVariable* a_operands)
{
    if (!a_operands[0].IsString() || !a_operands[1].IsString())
    {
        a_operands[0].Nullify();
        a_thread->GetMachine()->GetLog().LogEntry("expected 2 strings");
        return GM_EXCEPTION;
    }
    const gmStringObject* left = a_operands[0].GetStringObjectSafe();
    const gmStringObject* right = a_operands[1].GetStringObjectSafe();
    // An empty side returns the other one untouched. So an empty left keeps a leading separator of
    // the right, unlike gmfStringAppendPath, and an empty right adds no separator to the left.
    // Past both tests, back() below has a character to read.
    if (left->GetLength() == 0)
    {
        a_operands[0] = a_operands[1];
        return GM_OK;
    }
    if (right->GetLength() == 0)
    {
        return GM_OK;
    }
    std::string result(left->GetString(), (size_t)left->GetLength());
    if (!IsSeparator(result.back()))
    {
        result += '\\';
    }
    const char* part = right->GetString();
    if (IsSeparator(*part))
    {
        ++part;
    }
    result += part;
    // The joined text becomes a string object of the machine, and replacing the first operand
    // makes it the result.
    a_operands[0].SetString(
        a_thread->GetMachine()->AllocStringObject(result.c_str(), (int)result.size()));
    return GM_OK;
}

// IsBool shares the test of IsInt, as the tests here report truth as the ints 1 and 0.
const gmFunctionEntry s_conversionLib[] = {
    {"ToInt", gmfToInt, nullptr},       {"ToFloat", gmfToFloat, nullptr},
    {"ToVector", gmfToVector, nullptr}, {"ToString", gmfToString, nullptr},
    {"IsInt", gmfIsInt, nullptr},       {"IsBool", gmfIsInt, nullptr},
    {"IsFloat", gmfIsFloat, nullptr},   {"IsFloatOrInt", gmfIsFloatOrInt, nullptr},
    {"IsVec3", gmfIsVec3, nullptr},     {"IsString", gmfIsString, nullptr},
    {"IsTable", gmfIsTable, nullptr},   {"IsFunction", gmfIsFunction, nullptr},
    {"IsEntity", gmfIsEntity, nullptr}, {"IsNull", gmfIsNull, nullptr},
};

// The conversions are the same functions as in the global table. They work on their first argument
// and do not look at the receiver.
const gmFunctionEntry s_stringLib[] = {
    {"IsEmpty", gmfStringIsEmpty, nullptr},
    {"Length", gmfStringLength, nullptr},
    {"Left", gmfStringLeft, nullptr},
    {"Right", gmfStringRight, nullptr},
    {"RightAt", gmfStringRightAt, nullptr},
    {"Mid", gmfStringMid, nullptr},
    {"Compare", gmfStringCompare, nullptr},
    {"CompareNoCase", gmfStringCompareNoCase, nullptr},
    {"ToInt", gmfToInt, nullptr},
    {"ToFloat", gmfToFloat, nullptr},
    {"ToVector", gmfToVector, nullptr},
    {"ToString", gmfToString, nullptr},
    {"String", gmfToString, nullptr},
    {"ToStringWithType", gmfToStringWithType, nullptr},
    {"Upper", gmfStringUpper, nullptr},
    {"Lower", gmfStringLower, nullptr},
    {"SpanIncluding", gmfStringSpanIncluding, nullptr},
    {"SpanExcluding", gmfStringSpanExcluding, nullptr},
    {"AppendPath", gmfStringAppendPath, nullptr},
    {"ReplaceCharsInSet", gmfStringReplaceCharsInSet, nullptr},
    {"Find", gmStringFind, nullptr},
    {"Reverse", gmStringReverse, nullptr},
    {"ReverseFind", gmStringReverseFind, nullptr},
    {"GetAt", gmStringGetAt, nullptr},
    {"SetAt", gmStringSetAt, nullptr},
    {"TrimLeft", gmStringTrimLeft, nullptr},
    {"TrimRight", gmStringTrimRight, nullptr},
    {"GetFilenameNoExt", gmStringGetFilenameNoExt, nullptr},
    {"GetFilename", gmStringGetFilename, nullptr},
    {"GetExtension", gmStringGetExtension, nullptr},
    {"SetExtension", gmStringSetExtension, nullptr},
    {"GetPath", gmStringGetPath, nullptr},
};

// These counts are repeated as literals in gmBindStringLib. When an entry is added or removed, the
// build stops here until the number is changed, and the matching call below must be changed with
// it.
static_assert(sizeof(s_conversionLib) / sizeof(s_conversionLib[0]) == 14, "14 conversions");
static_assert(sizeof(s_stringLib) / sizeof(s_stringLib[0]) == 32, "32 string methods");
} // namespace

void gmBindStringLib(gmMachine* a_machine)
{
    a_machine->RegisterLibrary(s_conversionLib, 14);
    // Makes a ^ b on strings join paths.
    a_machine->RegisterTypeOperator(GM_STRING, O_BIT_XOR, nullptr, gmStringOpAppendPath);
    a_machine->RegisterTypeOperator(GM_STRING, O_GETIND, nullptr, gmStringOpGetInd);
    a_machine->RegisterTypeLibrary(GM_STRING, s_stringLib, 32);
}
