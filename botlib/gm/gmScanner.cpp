/*
 * Turns script text into a stream of token numbers and turns the text of literal tokens into
 * values. gm_scan_string copies the text into a buffer and makes it current, each gmlex call then
 * moves that buffer on by one token, and gm_delete_buffer frees it. A token's text is not copied
 * out: gmtext points into the buffer, and a NUL is written over the character after the token
 * until the next gmlex call puts it back. The gmScan...Value functions at the end read such
 * NUL-ended text and keep no state of their own.
 */
#include "gmScanner.h"

#include "gmLog.h"

#include <cstdlib>
#include <cstring>

// Moved on by gmlex only; neither gm_scan_string nor gm_delete_buffer touches it, so the count
// carries over from one buffer to the next unless the caller sets it.
int gmlineno = 1;
// Points into the current buffer, so the text holds only until the next gmlex call or until that
// buffer is deleted. Copy it to keep it longer.
char* gmtext = nullptr;
int gmleng = 0;

struct gmScanBuffer
{
    char* m_text;
    // Where the next gmlex call starts: just past the last token, which is also the place where
    // the NUL stands.
    char* m_pos;
    // the character replaced by the NUL that ends gmtext
    char* m_holdAt;
    char m_hold;
};

namespace
{
// Borrowed, not owned: a second gm_scan_string replaces this pointer without freeing the earlier
// buffer, so the caller deletes each buffer it was given.
gmScanBuffer* s_current = nullptr;

struct Keyword
{
    const char* m_text;
    int m_token;
};

// Matched against a whole identifier and case-sensitive, so "format" does not become "for" and
// "If" stays an identifier.
const Keyword s_keywords[] = {{"local", KEYWORD_LOCAL},
                              {"global", KEYWORD_GLOBAL},
                              {"member", KEYWORD_MEMBER},
                              {"and", KEYWORD_AND},
                              {"or", KEYWORD_OR},
                              {"if", KEYWORD_IF},
                              {"else", KEYWORD_ELSE},
                              {"while", KEYWORD_WHILE},
                              {"for", KEYWORD_FOR},
                              {"foreach", KEYWORD_FOREACH},
                              {"in", KEYWORD_IN},
                              {"break", KEYWORD_BREAK},
                              {"continue", KEYWORD_CONTINUE},
                              {"null", KEYWORD_NULL},
                              {"dowhile", KEYWORD_DOWHILE},
                              {"return", KEYWORD_RETURN},
                              {"function", KEYWORD_FUNCTION},
                              {"table", KEYWORD_TABLE},
                              {"this", KEYWORD_THIS},
                              {"true", KEYWORD_TRUE},
                              {"false", KEYWORD_FALSE},
                              {"fork", KEYWORD_FORK},
                              {"switch", KEYWORD_SWITCH},
                              {"case", KEYWORD_CASE},
                              {"default", KEYWORD_DEFAULT}};

struct Symbol
{
    const char* m_text;
    int m_token;
};

// Longest first, so the first match is the longest one.
const Symbol s_symbols[] = {
    {">>=", SYMBOL_ASGN_BSR},  {"<<=", SYMBOL_ASGN_BSL},   {"+=", SYMBOL_ASGN_ADD},
    {"-=", SYMBOL_ASGN_MINUS}, {"*=", SYMBOL_ASGN_TIMES},  {"/=", SYMBOL_ASGN_DIVIDE},
    {"%=", SYMBOL_ASGN_REM},   {"&=", SYMBOL_ASGN_BAND},   {"|=", SYMBOL_ASGN_BOR},
    {"^=", SYMBOL_ASGN_BXOR},  {">>", SYMBOL_RIGHT_SHIFT}, {"<<", SYMBOL_LEFT_SHIFT},
    {"++", SYMBOL_INC},        {"--", SYMBOL_DEC},         {"<=", SYMBOL_LTE},
    {">=", SYMBOL_GTE},        {"==", SYMBOL_EQ},          {"!=", SYMBOL_NEQ},
    {"&&", KEYWORD_AND},       {"||", KEYWORD_OR}};

// Characters that are tokens by themselves; gmlex returns their character code, which stays below
// KEYWORD_LOCAL (258) and so can't clash with the named tokens.
const char s_singles[] = ";{},=()[].!-+*/%<>&|^~:";

// These tests take unsigned char and compare ASCII ranges, so they don't depend on the locale.
// Bytes above 127 fail all of them and, outside comments and quotes, end up as TOKEN_ERROR.
bool IsLetter(unsigned char a_c)
{
    return (a_c >= 'a' && a_c <= 'z') || (a_c >= 'A' && a_c <= 'Z');
}
bool IsDigit(unsigned char a_c)
{
    return a_c >= '0' && a_c <= '9';
}
bool IsHexDigit(unsigned char a_c)
{
    return IsDigit(a_c) || (a_c >= 'a' && a_c <= 'f') || (a_c >= 'A' && a_c <= 'F');
}
bool IsSpace(unsigned char a_c)
{
    return a_c == ' ' || a_c == '\t' || a_c == '\r' || a_c == '\v' || a_c == '\f' || a_c == '\n';
}

int CountNewlines(const char* a_from, const char* a_to)
{
    int count = 0;
    for (const char* p = a_from; p < a_to; ++p)
    {
        count += (*p == '\n');
    }
    return count;
}

// Length of a float at p, or 0 when none starts there.
int MatchFloat(const char* a_p)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a_p);
    int i = 0;
    int whole = 0;
    while (IsDigit(p[i]))
    {
        ++i;
        ++whole;
    }
    bool point = false;
    int fraction = 0;
    if (p[i] == '.')
    {
        int j = i + 1;
        while (IsDigit(p[j]))
        {
            ++j;
            ++fraction;
        }
        // A lone point is no number, but digits on one side are enough: "1." and ".5" both match.
        if (whole > 0 || fraction > 0)
        {
            point = true;
            i = j;
        }
    }
    if (!point && whole == 0)
    {
        return 0;
    }
    bool exponent = false;
    if (p[i] == 'e' || p[i] == 'E')
    {
        int j = i + 1;
        if (p[j] == '+' || p[j] == '-')
        {
            ++j;
        }
        // The exponent counts only when a digit follows, so "1e" is left as the int 1 and the
        // identifier e, while "1e5" is a float without a point.
        if (IsDigit(p[j]))
        {
            while (IsDigit(p[j]))
            {
                ++j;
            }
            exponent = true;
            i = j;
        }
    }
    // Plain digits are left to the int rule, even before an f: "1f" gives the int 1 and then an
    // identifier.
    if (!point && !exponent)
    {
        return 0;
    }
    if (p[i] == 'f' || p[i] == 'F')
    {
        ++i;
    }
    return i;
}

// Length of a quoted literal at p (quote ", ' or `), or 0 when it does not close.
int MatchQuoted(const char* a_p, char a_quote, bool a_needItem)
{
    const char* p = a_p + 1;
    if (a_quote == '`')
    {
        // Back-quoted text has no backslash escapes; a doubled back quote stands for one. lastEnd
        // remembers the latest place where the literal could end, so when `a``b never closes, the
        // match falls back to `a` with length 3 and the next token starts at the second back
        // quote.
        const char* lastEnd = nullptr;
        while (*p)
        {
            if (*p == '`')
            {
                lastEnd = p + 1;
                if (p[1] != '`')
                {
                    break;
                }
                p += 2;
                continue;
            }
            ++p;
        }
        return lastEnd ? (int)(lastEnd - a_p) : 0;
    }
    int items = 0;
    while (*p && *p != a_quote)
    {
        if (*p == '\\')
        {
            // A backslash takes the next character with it, so an escaped quote does not close the
            // literal. Stopping at the NUL keeps the step of two from running past the text. A
            // bare newline is allowed inside quotes, one after a backslash is not.
            if (p[1] == '\0' || p[1] == '\n')
            {
                return 0;
            }
            p += 2;
        }
        else
        {
            ++p;
        }
        // An escape pair counts as one item. The count matters for single quotes, where the empty
        // '' is refused.
        ++items;
    }
    if (*p != a_quote || (a_needItem && items == 0))
    {
        return 0;
    }
    return (int)(p + 1 - a_p);
}

int EscapedChar(unsigned char a_c)
{
    switch (a_c)
    {
    case 'a':
        return 7;
    case 'b':
        return 8;
    case 'f':
        return 12;
    case 'n':
        return 10;
    case 'r':
        return 13;
    case 't':
        return 9;
    case 'v':
        return 11;
    default:
        // Any other character stands for itself, which covers escaped quotes and backslashes.
        return a_c;
    }
}

gmuint32 LowBitsOfUnsigned(const char* a_digits, int a_base)
{
    // Values that fit 64 bits wrap: "4294967297" gives 1. Beyond that strtoull returns its
    // maximum, whose low 32 bits are all ones, so the int result is -1.
    unsigned long long value = strtoull(a_digits, nullptr, a_base);
    return (gmuint32)(value & 0xffffffffull);
}
} // namespace

gmScanBuffer* gm_scan_string(const char* a_text)
{
    size_t length = strlen(a_text);
    // A private, writable copy is needed because gmlex writes NULs into it; the caller's text is
    // neither changed nor needed after this call.
    gmScanBuffer* buffer = new gmScanBuffer;
    buffer->m_text = new char[length + 2];
    memcpy(buffer->m_text, a_text, length);
    buffer->m_text[length] = '\0';
    buffer->m_text[length + 1] = '\0';
    buffer->m_pos = buffer->m_text;
    buffer->m_holdAt = nullptr;
    buffer->m_hold = '\0';
    s_current = buffer;
    gmtext = buffer->m_text;
    gmleng = 0;
    return buffer;
}

void gm_delete_buffer(gmScanBuffer* a_buffer)
{
    if (a_buffer == nullptr)
    {
        return;
    }
    // Clears the globals only when they belong to this buffer, so deleting an older one does not
    // disturb the scan in progress. After the current one is gone, gmlex returns 0.
    if (s_current == a_buffer)
    {
        s_current = nullptr;
        gmtext = nullptr;
        gmleng = 0;
    }
    delete[] a_buffer->m_text;
    delete a_buffer;
}

int gmlex()
{
    gmScanBuffer* buffer = s_current;
    if (buffer == nullptr)
    {
        return 0;
    }
    // Must come before any reading: m_pos points at this same character, and with the NUL still
    // there the scan would end after the first token.
    if (buffer->m_holdAt)
    {
        *buffer->m_holdAt = buffer->m_hold;
        buffer->m_holdAt = nullptr;
    }
    char* p = buffer->m_pos;
    // Repeats until neither white space nor a comment is next, since either can follow the other.
    for (;;)
    {
        while (IsSpace((unsigned char)*p))
        {
            gmlineno += (*p == '\n');
            ++p;
        }
        if (p[0] == '/' && p[1] == '/')
        {
            // Stops on the newline, not past it, so that the white space loop counts the line.
            while (*p && *p != '\n')
            {
                ++p;
            }
            continue;
        }
        if (p[0] == '/' && p[1] == '*')
        {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/'))
            {
                gmlineno += (*p == '\n');
                ++p;
            }
            // An unclosed comment runs to the end of the text; the test keeps p from stepping over
            // the final NUL.
            if (*p)
            {
                p += 2;
            }
            continue;
        }
        break;
    }

    int token = 0;
    int length = 0;
    const unsigned char c = (unsigned char)*p;
    if (c == '\0')
    {
        // m_pos stays on the NUL and no character is held, so further calls return 0 again.
        buffer->m_pos = p;
        gmtext = p;
        gmleng = 0;
        return 0;
    }
    if (IsLetter(c) || c == '_')
    {
        while (IsLetter((unsigned char)p[length]) || IsDigit((unsigned char)p[length]) ||
               p[length] == '_')
        {
            ++length;
        }
        token = IDENTIFIER;
        for (const Keyword& keyword : s_keywords)
        {
            if ((int)strlen(keyword.m_text) == length &&
                strncmp(keyword.m_text, p, (size_t)length) == 0)
            {
                token = keyword.m_token;
                break;
            }
        }
    }
    else if (IsDigit(c) || (c == '.' && IsDigit((unsigned char)p[1])))
    {
        int floatLength = MatchFloat(p);
        int intLength = 0;
        while (IsDigit((unsigned char)p[intLength]))
        {
            ++intLength;
        }
        // Starts as an int and gives way to a longer match. "0x1F" is hex with length 4, but "0x"
        // without a hex digit is the int 0 followed by an identifier. For ".5" the int length is
        // 0, and the float match always replaces it.
        token = CONSTANT_INT;
        length = intLength;
        if (c == '0' && (p[1] == 'x' || p[1] == 'X') && IsHexDigit((unsigned char)p[2]))
        {
            int hexLength = 2;
            while (IsHexDigit((unsigned char)p[hexLength]))
            {
                ++hexLength;
            }
            if (hexLength >= length)
            {
                token = CONSTANT_HEX;
                length = hexLength;
            }
        }
        else if (c == '0' && (p[1] == 'b' || p[1] == 'B') && (p[2] == '0' || p[2] == '1'))
        {
            int binaryLength = 2;
            while (p[binaryLength] == '0' || p[binaryLength] == '1')
            {
                ++binaryLength;
            }
            if (binaryLength >= length)
            {
                token = CONSTANT_BINARY;
                length = binaryLength;
            }
        }
        if (floatLength > length)
        {
            token = CONSTANT_FLOAT;
            length = floatLength;
        }
    }
    else if (c == '\'' || c == '"' || c == '`')
    {
        length = MatchQuoted(p, (char)c, c == '\'');
        token = length ? (c == '\'' ? CONSTANT_CHAR : CONSTANT_STRING) : TOKEN_ERROR;
        if (length == 0)
        {
            // An unclosed quote is consumed alone, so the scan still advances and goes on with the
            // text after it.
            length = 1;
        }
    }
    else
    {
        for (const Symbol& symbol : s_symbols)
        {
            size_t symbolLength = strlen(symbol.m_text);
            if (strncmp(symbol.m_text, p, symbolLength) == 0)
            {
                token = symbol.m_token;
                length = (int)symbolLength;
                break;
            }
        }
        if (token == 0)
        {
            length = 1;
            // strchr would also find the string's own NUL, but c is not zero here because the end
            // of the text was handled above.
            token = strchr(s_singles, c) ? (int)c : TOKEN_ERROR;
        }
    }

    // Counts newlines inside quoted literals, so gmlineno is the line on which the token ends, not
    // where it starts.
    gmlineno += CountNewlines(p, p + length);
    gmtext = p;
    gmleng = length;
    buffer->m_holdAt = p + length;
    buffer->m_hold = p[length];
    p[length] = '\0';
    buffer->m_pos = p + length;
    return token;
}

const char* gmTokenName(int a_token)
{
    // Indexed by distance from KEYWORD_LOCAL, so the order must follow the gmToken enum entry for
    // entry. Single-character tokens and 0 lie below the range and give an empty name.
    static const char* const s_names[] = {
        "KEYWORD_LOCAL",     "KEYWORD_GLOBAL",     "KEYWORD_MEMBER",     "KEYWORD_AND",
        "KEYWORD_OR",        "KEYWORD_IF",         "KEYWORD_ELSE",       "KEYWORD_WHILE",
        "KEYWORD_FOR",       "KEYWORD_FOREACH",    "KEYWORD_IN",         "KEYWORD_BREAK",
        "KEYWORD_CONTINUE",  "KEYWORD_NULL",       "KEYWORD_DOWHILE",    "KEYWORD_RETURN",
        "KEYWORD_FUNCTION",  "KEYWORD_TABLE",      "KEYWORD_THIS",       "KEYWORD_TRUE",
        "KEYWORD_FALSE",     "KEYWORD_FORK",       "KEYWORD_SWITCH",     "KEYWORD_CASE",
        "KEYWORD_DEFAULT",   "IDENTIFIER",         "CONSTANT_HEX",       "CONSTANT_BINARY",
        "CONSTANT_INT",      "CONSTANT_CHAR",      "CONSTANT_FLOAT",     "CONSTANT_STRING",
        "SYMBOL_ASGN_BSR",   "SYMBOL_ASGN_BSL",    "SYMBOL_ASGN_ADD",    "SYMBOL_ASGN_MINUS",
        "SYMBOL_ASGN_TIMES", "SYMBOL_ASGN_DIVIDE", "SYMBOL_ASGN_REM",    "SYMBOL_ASGN_BAND",
        "SYMBOL_ASGN_BOR",   "SYMBOL_ASGN_BXOR",   "SYMBOL_RIGHT_SHIFT", "SYMBOL_LEFT_SHIFT",
        "SYMBOL_INC",        "SYMBOL_DEC",         "SYMBOL_LTE",         "SYMBOL_GTE",
        "SYMBOL_EQ",         "SYMBOL_NEQ",         "TOKEN_ERROR"};
    if (a_token >= KEYWORD_LOCAL && a_token <= TOKEN_ERROR)
    {
        return s_names[a_token - KEYWORD_LOCAL];
    }
    return "";
}

// Decimal constants wrap to their low 32 bits, as the hex and binary ones do.
int gmScanIntValue(const char* a_text)
{
    return (int)LowBitsOfUnsigned(a_text, 10);
}

int gmScanHexValue(const char* a_text)
{
    // Skips the two-character prefix, which the text must have.
    return (int)LowBitsOfUnsigned(a_text + 2, 16);
}

int gmScanBinaryValue(const char* a_text)
{
    return (int)LowBitsOfUnsigned(a_text + 2, 2);
}

float gmScanFloatValue(const char* a_text)
{
    // atof stops at the first character that is not part of the number, so a trailing f is
    // ignored.
    return (float)atof(a_text);
}

int gmScanCharValue(const char* a_text, gmLog* a_log, int a_line)
{
    gmuint32 value = 0;
    int items = 0;
    for (const char* p = a_text; *p; ++p)
    {
        // Unescaped quotes are skipped wherever they stand; an escaped one is taken by the branch
        // below and counts as an item.
        if (*p == '\'')
        {
            continue;
        }
        unsigned char item = (unsigned char)*p;
        if (*p == '\\' && p[1])
        {
            ++p;
            item = (unsigned char)EscapedChar((unsigned char)*p);
        }
        // The first character ends up highest: 'ab' gives 0x6162. A fifth item pushes the first
        // one out of the 32 bits.
        value = (value << 8) | item;
        ++items;
    }
    if (items > 4 && a_log)
    {
        a_log->LogEntry("truncated char, line %d", a_line);
    }
    return (int)value;
}

std::string gmScanStringValue(const char* a_text)
{
    std::string out;
    size_t length = strlen(a_text);
    if (length < 2)
    {
        return out;
    }
    const char* p = a_text + 1;
    // Points at the closing quote, so the loops below copy only what lies between the quotes.
    const char* end = a_text + length - 1;
    if (a_text[0] == '`')
    {
        while (p < end)
        {
            out += *p;
            // A pair of back quotes yields one and skips both: `a``b` becomes a`b.
            p += (p[0] == '`' && p + 1 < end && p[1] == '`') ? 2 : 1;
        }
        return out;
    }
    while (p < end)
    {
        if (*p != '\\' || p + 1 >= end)
        {
            out += *p++;
            continue;
        }
        ++p;
        if (IsDigit((unsigned char)*p))
        {
            int code = 0;
            // Up to three decimal digits form one byte: \65 gives A, \1234 gives byte 123 and then
            // the character 4, and \300 wraps to 44. \0 puts a NUL inside the result, so its size,
            // not strlen, tells the length.
            for (int digits = 0; digits < 3 && p < end && IsDigit((unsigned char)*p); ++digits)
            {
                code = code * 10 + (*p - '0');
                ++p;
            }
            out += (char)(code % 256);
            continue;
        }
        out += (char)EscapedChar((unsigned char)*p);
        ++p;
    }
    return out;
}
