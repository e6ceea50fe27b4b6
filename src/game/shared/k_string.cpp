// Bounded strings, colour codes, character classes, paths, bit sets, byte order
// and the temporary formatters. Comparisons read bytes as signed 8-bit numbers
// on every platform (plain char is unsigned on ARM), so bytes 128..255 order
// before ASCII.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "k_shared.h"

// ---- formatting ----

int K_vsnprintf(char* dest, int size, const char* fmt, va_list args)
{
    // With size below 1 there is no byte to hold even the terminator, so dest is left untouched
    // and the caller gets the same -1 as for cut text.
    if (size < 1)
    {
        return -1;
    }
    int len = vsnprintf(dest, (size_t)size, fmt, args);
    dest[size - 1] = '\0';
    // vsnprintf returns the length the whole text would have had. With size 8, a result of 7 just
    // fits beside the terminator, while 8 means a character was cut and becomes -1.
    if (len < 0 || len >= size)
    {
        return -1;
    }
    return len;
}

int Com_sprintf(char* dest, int size, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int len = K_vsnprintf(dest, size, fmt, args);
    va_end(args);
    // The cut text stays in dest, terminated, so a caller that ignores the -1 still has a usable
    // string.
    if (len == -1)
    {
        Com_Printf("Com_sprintf: overflow of %i bytes buffer\n", size);
    }
    return len;
}

#define VA_BUFFER_SIZE 32000

static char vaTemp[VA_BUFFER_SIZE];
static char vaRing[VA_BUFFER_SIZE];
static int vaIndex;

char* va(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The text is formatted in vaTemp first because an argument may itself be the result of an
    // earlier va call and lie in the part of vaRing about to be overwritten.
    int len = vsnprintf(vaTemp, sizeof(vaTemp), format, args);
    va_end(args);
    if (len < 0 || len >= VA_BUFFER_SIZE)
    {
        Com_Error(ERR_DROP, "Attempted to overrun string in call to va()\n");
    }
    // A string is kept in one piece: if it would not fit before the end, the ring restarts at 0.
    // With vaIndex 31990, a length of 8 still fits, but 9 gives 31999, above 31998, and wraps.
    // Older results are then overwritten, so a caller must copy text it wants to keep.
    if (vaIndex + len > VA_BUFFER_SIZE - 2)
    {
        vaIndex = 0;
    }
    char* out = vaRing + vaIndex;
    memcpy(out, vaTemp, (size_t)len + 1);
    vaIndex += len + 1;
    return out;
}

float* tv(float x, float y, float z)
{
    static vec3_t vecs[8];
    static int index;
    // Eight vectors are handed out in turn and the mask wraps 7 back to 0, so the ninth call
    // overwrites the first result. One expression can hold up to eight at once.
    float* v = vecs[index];
    index = (index + 1) & 7;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

// ---- copy, append, compare ----

int K_strlenInt(const char* string)
{
    size_t len = strlen(string);
    // INT_MAX itself is refused too, so a caller may add one for the terminator without
    // overflowing an int.
    if (len >= 2147483647u)
    {
        Com_Error(ERR_FATAL, "K_strlenInt: string exceeds engine length limit");
    }
    return (int)len;
}

void K_strncpyz(char* dest, const char* src, int destsize)
{
    if (!src)
    {
        Com_Error(ERR_FATAL, "K_strncpyz: NULL src");
    }
    if (destsize < 1)
    {
        Com_Error(ERR_FATAL, "K_strncpyz: destsize < 1");
    }
    // strncpy fills the unused rest of dest with zeros, so destsize must not exceed the real
    // buffer even when src is short. It adds no terminator when src is too long, hence the next
    // line.
    strncpy(dest, src, (size_t)destsize - 1);
    dest[destsize - 1] = '\0';
}

void K_strcat(char* dest, int size, const char* src)
{
    // size is that of the whole buffer, not of the room left. With "abc" in 8 bytes, K_strncpyz
    // gets 5, which is four more characters and the terminator; a longer src is cut without a
    // message.
    int len = K_strlenInt(dest);
    if (len >= size)
    {
        Com_Error(ERR_FATAL, "K_strcat: already overflowed");
    }
    K_strncpyz(dest + len, src, size - len);
}

static inline int signedByte(char c)
{
    return (int)(signed char)c;
}

static inline int foldUpper(int c)
{
    // Just ASCII a to z change, so the negative values from signedByte pass through and the locale
    // plays no part.
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

int K_stricmpn(const char* s1, const char* s2, int n)
{
    for (int i = 0; i < n; i++)
    {
        // Folding goes to upper case, which decides where the characters between 'Z' and 'a' sort:
        // '_' (95) comes after 'B' (66), so "a_" orders after "ab".
        int c1 = foldUpper(signedByte(s1[i]));
        int c2 = foldUpper(signedByte(s2[i]));
        if (c1 != c2)
        {
            return c1 < c2 ? -1 : 1;
        }
        // Both bytes are equal here, so a zero means both strings end together; going on would
        // read past their terminators.
        if (c1 == 0)
        {
            break;
        }
    }
    return 0;
}

int K_strncmp(const char* s1, const char* s2, int n)
{
    for (int i = 0; i < n; i++)
    {
        int c1 = signedByte(s1[i]);
        int c2 = signedByte(s2[i]);
        if (c1 != c2)
        {
            return c1 < c2 ? -1 : 1;
        }
        if (c1 == 0)
        {
            break;
        }
    }
    return 0;
}

int K_stricmp(const char* s1, const char* s2)
{
    // A NULL on either side, or on both, counts as different, so -1 from this function does not
    // prove an order.
    if (!s1 || !s2)
    {
        return -1;
    }
    return K_stricmpn(s1, s2, 99999);
}

char* K_strlwr(char* s)
{
    for (char* p = s; *p; p++)
    {
        if (*p >= 'A' && *p <= 'Z')
        {
            *p = (char)(*p + ('a' - 'A'));
        }
    }
    return s;
}

char* K_strupr(char* s)
{
    for (char* p = s; *p; p++)
    {
        if (*p >= 'a' && *p <= 'z')
        {
            *p = (char)(*p - ('a' - 'A'));
        }
    }
    return s;
}

char* K_strrchr(const char* s, int c)
{
    const char* found = nullptr;
    char ch = (char)c;
    for (const char* p = s;; p++)
    {
        // The match is tested before the end, so searching for 0 finds the terminator, as strrchr
        // does.
        if (*p == ch)
        {
            found = p;
        }
        if (*p == '\0')
        {
            break;
        }
    }
    return const_cast<char*>(found);
}

// ---- colour codes and names ----

int K_PrintStrlen(const char* string)
{
    if (!string)
    {
        return 0;
    }
    int len = 0;
    const char* p = string;
    while (*p)
    {
        // A colour code takes two bytes and adds nothing to the length, so the result is the
        // number of visible bytes and not the size needed to store the string.
        if (K_IsColorString(p))
        {
            p += 2;
            continue;
        }
        p++;
        len++;
    }
    return len;
}

char* K_CleanStr(char* string)
{
    // The write pointer can't overtake the read pointer, since each step writes at most one byte
    // for each byte read. That is what allows cleaning in place.
    char* d = string;
    for (const char* s = string; *s;)
    {
        if (K_IsColorString(s))
        {
            s += 2;
            continue;
        }
        unsigned char c = (unsigned char)*s;
        if (c >= 0x20 && c <= 0x7e)
        {
            *d++ = (char)c;
        }
        s++;
    }
    *d = '\0';
    return string;
}

char* K_ZenraCleanStr(char* string)
{
    char* d = string;
    for (const char* s = string; *s;)
    {
        // Unlike K_CleanStr, this drops pairs of escape characters and leaves a single escape with
        // the character after it. Three escapes in a row therefore leave one.
        if (s[0] == K_COLOR_ESCAPE && s[1] == K_COLOR_ESCAPE)
        {
            s += 2;
            continue;
        }
        unsigned char c = (unsigned char)*s;
        if (c >= 0x20 && c <= 0x7e)
        {
            *d++ = (char)c;
        }
        s++;
    }
    *d = '\0';
    return string;
}

void K_StripControlChars(const char* in, char* out, int outSize)
{
    if (outSize < 1)
    {
        return;
    }
    int n = 0;
    // Bytes are read as unsigned so that 128..255 pass the test against 0x20 and are kept. Dropped
    // bytes use no room: outSize 4 gives up to three kept bytes, however many control characters
    // lie between them.
    for (const unsigned char* s = (const unsigned char*)in; *s && n < outSize - 1; s++)
    {
        if (*s >= 0x20 && *s != 0x7f)
        {
            out[n++] = (char)*s;
        }
    }
    out[n] = '\0';
}

int K_isBadDirChar(char c)
{
    static const char bad[] = " \"\\@!&'()*+/;<>?[]|~";
    // strchr also matches the terminator of its list, so without the first test a zero byte would
    // count as a bad character.
    return c != '\0' && strchr(bad, c) != nullptr;
}

char* K_CleanDirName(char* dirname)
{
    const char* s = dirname;
    // Just the leading run of dots is dropped; later ones stay, so "..my.mod" becomes "my.mod".
    while (*s == '.')
    {
        s++;
    }
    char* d = dirname;
    for (; *s; s++)
    {
        if (!K_isBadDirChar(*s))
        {
            *d++ = *s;
        }
    }
    *d = '\0';
    return dirname;
}

int K_isprint(int c)
{
    return c >= 0x20 && c <= 0x7e;
}

int K_islower(int c)
{
    return c >= 'a' && c <= 'z';
}

int K_isupper(int c)
{
    return c >= 'A' && c <= 'Z';
}

int K_isalpha(int c)
{
    return K_islower(c) || K_isupper(c);
}

int K_isnumeric(int c)
{
    return c >= '0' && c <= '9';
}

int K_isalphanumeric(int c)
{
    return K_isalpha(c) || K_isnumeric(c);
}

int K_isforfilename(int c)
{
    return K_isalphanumeric(c) || c == '_';
}

// ---- paths ----

void COM_FixPath(char* pathname)
{
    for (char* p = pathname; *p; p++)
    {
        if (*p == '\\')
        {
            *p = '/';
        }
    }
}

const char* COM_SkipPath(const char* pathname)
{
    // The result points into pathname: all of it when there is no slash, the empty string when it
    // ends in one. Backslashes don't count, so run COM_FixPath first on paths that may hold them.
    const char* last = pathname;
    for (const char* p = pathname; *p; p++)
    {
        if (*p == '/')
        {
            last = p + 1;
        }
    }
    return last;
}

// copies at most n bytes of in, cut to the output size
static void copyPrefix(const char* in, size_t n, char* out, int outSize)
{
    if (outSize < 1)
    {
        return;
    }
    if (n > (size_t)outSize - 1)
    {
        n = (size_t)outSize - 1;
    }
    // memmove lets a caller strip a path in place, with in and out the same buffer.
    memmove(out, in, n);
    out[n] = '\0';
}

void COM_StripExtension(const char* in, char* out, int outSize)
{
    // The first dot decides, not the last: "a.b.c" gives "a".
    const char* dot = strchr(in, '.');
    copyPrefix(in, dot ? (size_t)(dot - in) : strlen(in), out, outSize);
}

void COM_StripFilename(const char* in, char* out, int outSize)
{
    const char* slash = strrchr(in, '/');
    // The slash is kept, so "models/a.md3" gives "models/"; a name without a slash gives the empty
    // string.
    copyPrefix(in, slash ? (size_t)(slash - in) + 1 : 0, out, outSize);
}

void COM_DefaultExtension(char* path, int maxSize, const char* extension)
{
    // the first byte is never examined
    int len = (int)strlen(path);
    // The search runs back from the end and stops at the last slash, so a dot in a directory name
    // doesn't count: "dir.x/file" still gets the extension.
    for (int i = len - 1; i > 0 && path[i] != '/'; i--)
    {
        if (path[i] == '.')
        {
            return;
        }
    }
    char oldPath[MAX_QPATH];
    // path is both source and destination of the formatting below, so it must be copied first. The
    // copy holds at most MAX_QPATH - 1 characters.
    K_strncpyz(oldPath, path, sizeof(oldPath));
    Com_sprintf(path, maxSize, "%s%s", oldPath, extension);
}

// ---- bit sets, byte order, clamp ----

int COM_BitCheck(const int array[], int bitNum)
{
    // Bit 37 lies in word 1 (37 >> 5) at position 5 (37 & 31). The unsigned cast keeps bit 31 of a
    // word from being treated as a sign.
    return (((unsigned)array[bitNum >> 5] >> (bitNum & 31)) & 1u) != 0;
}

void COM_BitSet(int array[], int bitNum)
{
    array[bitNum >> 5] = (int)((unsigned)array[bitNum >> 5] | (1u << (bitNum & 31)));
}

void COM_BitClear(int array[], int bitNum)
{
    array[bitNum >> 5] = (int)((unsigned)array[bitNum >> 5] & ~(1u << (bitNum & 31)));
}

short ShortSwap(short l)
{
    // Unsigned so the right shift brings in zeros and not copies of the sign: 0x1234 becomes
    // 0x3412.
    uint16_t u = (uint16_t)l;
    return (short)(uint16_t)((u >> 8) | (u << 8));
}

short ShortNoSwap(short l)
{
    return l;
}

int LongSwap(int l)
{
    return (int)__builtin_bswap32((uint32_t)l);
}

int LongNoSwap(int l)
{
    return l;
}

kint64 Long64Swap(kint64 l)
{
    return (kint64)__builtin_bswap64((uint64_t)l);
}

kint64 Long64NoSwap(kint64 l)
{
    return l;
}

float FloatSwap(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    bits = __builtin_bswap32(bits);
    float out;
    memcpy(&out, &bits, sizeof(out));
    return out;
}

float FloatNoSwap(float f)
{
    return f;
}

void Swap_Init(void) {}

int32_t K_ReadLE32(const unsigned char* p)
{
    // Assembled from single bytes, so neither alignment nor host byte order matters: 78 56 34 12
    // gives 0x12345678.
    uint32_t u =
        (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
    int32_t v;
    memcpy(&v, &u, sizeof(v));
    return v;
}

int16_t K_ReadLE16(const unsigned char* p)
{
    uint16_t u = (uint16_t)(p[0] | (p[1] << 8));
    int16_t v;
    memcpy(&v, &u, sizeof(v));
    return v;
}

float Com_Clamp(float min, float max, float value)
{
    // A NaN fails both comparisons and is returned unchanged.
    if (value < min)
    {
        return min;
    }
    return value > max ? max : value;
}

// Map and script number text reads as the C library reads it in the "C" locale (blanks,
// a sign, then a decimal or hexadecimal form, "inf"/"infinity" or "nan"), whatever locale
// the host process has set.
static locale_t K_CLocale(void)
{
    // Created on the first call and kept for the life of the process. If creation fails it stays
    // null, and the readers fall back to the process locale.
    static locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return c;
}

double K_ReadNumber(const char* text, const char** end)
{
    char* stop = nullptr;
    locale_t c = K_CLocale();
    double v = c ? strtod_l(text, &stop, c) : strtod(text, &stop);
    if (end)
    {
        *end = stop;
    }
    return v;
}

float K_ReadFloat(const char* text, const char** end)
{
    char* stop = nullptr;
    locale_t c = K_CLocale();
    // Read straight to float, so the text is rounded once; going through K_ReadNumber would round
    // to double and then again.
    float v = c ? strtof_l(text, &stop, c) : strtof(text, &stop);
    if (end)
    {
        *end = stop;
    }
    return v;
}

double K_atof(const char* text)
{
    double v = K_ReadNumber(text, nullptr);
    // nothing computed from a map number may be infinite or undefined
    return std::isfinite(v) ? v : 0.0;
}

double K_DecimalNumber(const char* text)
{
    // the decimal form's span is copied and read in the "C" locale
    char buf[160];
    size_t n = 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
    {
        p++;
    }
    auto put = [&](char c)
    {
        if (n < sizeof(buf) - 1)
        {
            buf[n++] = c;
        }
    };
    if (*p == '-' || *p == '+')
    {
        put(*p++);
    }
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; digits++)
    {
        put(*p++);
    }
    if (*p == '.')
    {
        put(*p++);
        for (; *p >= '0' && *p <= '9'; digits++)
        {
            put(*p++);
        }
    }
    // Text such as "-", "." or "inf" has no digits and gives 0. "0x10" also gives 0, because the
    // span ends at the 'x'.
    if (!digits)
    {
        return 0;
    }
    if (*p == 'e' || *p == 'E')
    {
        // The exponent is taken just when a digit follows it: "2e+3" gives 2000, while "2e" and
        // "2e+" give 2.
        const char* q = p + 1;
        if (*q == '-' || *q == '+')
        {
            q++;
        }
        if (*q >= '0' && *q <= '9')
        {
            while (p < q)
            {
                put(*p++);
            }
            while (*p >= '0' && *p <= '9')
            {
                put(*p++);
            }
        }
    }
    buf[n] = '\0';
    return K_ReadNumber(buf, nullptr);
}

int K_atoi(const char* text)
{
    long v = strtol(text, nullptr, 10);
    // Where long has 64 bits strtol can return more than an int holds, so "3000000000" is held at
    // 2147483647. Where long has 32 bits strtol does this itself.
    if (v > 2147483647L)
    {
        return 2147483647;
    }
    if (v < -2147483647L - 1)
    {
        return -2147483647 - 1;
    }
    return (int)v;
}
