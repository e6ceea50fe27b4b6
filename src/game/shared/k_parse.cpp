// The text tokenizer of the data files the modules parse themselves, and its
// parse sessions. White space is every byte whose value read as a signed 8-bit
// number is 32 or less, so bytes 128..255 separate words on every platform.
// Each token is stored in com_parseStorage.token until the next call.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "k_shared.h"

vkrParseStorage_t com_parseStorage;

static int com_lines;
static int backup_lines;
static const char* backup_text;

static inline int sbyte(const char* p)
{
    return (int)(signed char)*p;
}

void COM_BeginParseSession(const char* name)
{
    com_lines = 0;
    Com_sprintf(com_parseStorage.parseName, sizeof(com_parseStorage.parseName), "%s", name);
}

void COM_BackupParseSession(const char** data_p)
{
    backup_lines = com_lines;
    backup_text = *data_p;
}

void COM_RestoreParseSession(const char** data_p)
{
    com_lines = backup_lines;
    *data_p = backup_text;
}

void COM_SetCurrentParseLine(int line)
{
    com_lines = line;
}

int COM_GetCurrentParseLine(void)
{
    return com_lines;
}

char* COM_Parse(const char** data_p)
{
    return COM_ParseExt(data_p, ktrue);
}

void COM_ParseError(const char* format, ...)
{
    static char string[4096];
    va_list args;
    va_start(args, format);
    K_vsnprintf(string, sizeof(string), format, args);
    va_end(args);
    Com_Printf("ERROR: %s, line %d: %s\n", com_parseStorage.parseName, com_lines, string);
}

void COM_ParseWarning(const char* format, ...)
{
    static char string[4096];
    va_list args;
    va_start(args, format);
    K_vsnprintf(string, sizeof(string), format, args);
    va_end(args);
    Com_Printf("WARNING: %s, line %d: %s\n", com_parseStorage.parseName, com_lines, string);
}

// Skips white space and comments. Returns the first byte of the next token,
// null at the end of the text; *lineBreak tells whether a line feed was passed
// outside the comments. Without line breaks the skip stops at the first white
// space that held a line feed.
static const char* skipWhiteAndComments(const char* data, bool allowLineBreaks, bool* lineBreak)
{
    *lineBreak = false;
    for (;;)
    {
        int c;
        while ((c = sbyte(data)) <= ' ')
        {
            if (c == 0)
            {
                return nullptr;
            }
            if (c == '\n')
            {
                com_lines++;
                *lineBreak = true;
            }
            data++;
        }
        if (*lineBreak && !allowLineBreaks)
        {
            return data; // the line has ended before any comment is looked at
        }
        if (data[0] == '/' && data[1] == '/')
        {
            while (*data && *data != '\n')
            {
                data++;
            }
            continue;
        }
        if (data[0] == '/' && data[1] == '*')
        {
            data += 2;
            while (*data && !(data[0] == '*' && data[1] == '/'))
            {
                data++;
            }
            if (*data)
            {
                data += 2;
            }
            continue;
        }
        return data;
    }
}

// Reads a quoted string behind its opening quote; returns the position after it.
static const char* parseQuoted(const char* data, char* token)
{
    int len = 0;
    auto append = [&](char ch)
    {
        if (len < MAX_TOKEN_CHARS)
        {
            token[len++] = ch;
        }
    };
    for (;;)
    {
        char c = *data;
        if (c == '"')
        {
            data++;
            break;
        }
        if (c == '\0')
        {
            break;
        }
        if (c == '\\' && data[1] == '"')
        {
            // an inner string: every byte up to the closing backslash-quote counts
            append('"');
            data += 2;
            bool textEnded = false;
            for (;;)
            {
                c = *data;
                if (c == '\0')
                {
                    textEnded = true;
                    break;
                }
                if (c == '\\' && data[1] == '"')
                {
                    append('"');
                    data += 2;
                    break;
                }
                append(c);
                data++;
            }
            if (textEnded)
            {
                break;
            }
            // the byte right behind the inner string is taken as it is
            c = *data;
            if (c == '"')
            {
                data++;
                break;
            }
            if (c == '\0')
            {
                break;
            }
            append(c);
            data++;
            continue;
        }
        append(c);
        data++;
    }
    // the token has room for the terminator of a full-length string
    token[len] = '\0';
    return data;
}

char* COM_ParseExt(const char** data_p, kboolean allowLineBreaks)
{
    char* token = com_parseStorage.token;
    token[0] = '\0';
    if (!*data_p)
    {
        return token;
    }
    COM_BackupParseSession(data_p);

    bool lineBreak;
    const char* data = skipWhiteAndComments(*data_p, allowLineBreaks != kfalse, &lineBreak);
    if (!data)
    {
        *data_p = nullptr;
        return token;
    }
    if (lineBreak && !allowLineBreaks)
    {
        // the line has ended; the next call starts on the new line
        *data_p = data;
        return token;
    }

    if (*data == '"')
    {
        *data_p = parseQuoted(data + 1, token);
        return token;
    }

    int len = 0;
    do
    {
        if (len < MAX_TOKEN_CHARS)
        {
            token[len] = *data;
        }
        len++;
        data++;
    } while (sbyte(data) > ' ');
    if (len >= MAX_TOKEN_CHARS)
    {
        len = 0; // an over-long word reads as no token
    }
    token[len] = '\0';
    *data_p = data;
    return token;
}

int COM_Compress(char* data_p)
{
    char* in = data_p;
    char* out = data_p;
    while (*in)
    {
        if (in[0] == '/' && in[1] == '/')
        {
            while (*in && *in != '\n')
            {
                in++;
            }
        }
        else if (in[0] == '/' && in[1] == '*')
        {
            in += 2;
            while (*in && !(in[0] == '*' && in[1] == '/'))
            {
                in++;
            }
            if (*in)
            {
                in += 2;
            }
        }
        else
        {
            *out++ = *in++;
        }
    }
    *out = '\0';
    return (int)(out - data_p);
}

void COM_MatchToken(const char** buf_p, const char* match)
{
    const char* token = COM_Parse(buf_p);
    if (strcmp(token, match))
    {
        Com_Error(ERR_DROP, "MatchToken: %s != %s", token, match);
    }
}

void SkipBracedSection_Depth(const char** program, int depth)
{
    do
    {
        const char* token = COM_ParseExt(program, ktrue);
        if (token[1] == '\0')
        {
            if (token[0] == '{')
            {
                depth++;
            }
            else if (token[0] == '}')
            {
                depth--;
            }
        }
    } while (depth && *program);
}

void SkipBracedSection(const char** program)
{
    SkipBracedSection_Depth(program, 0);
}

void SkipRestOfLine(const char** data)
{
    const char* p = *data;
    if (!p)
    {
        return;
    }
    while (*p)
    {
        if (*p++ == '\n')
        {
            com_lines++;
            break;
        }
    }
    *data = p;
}

// a decimal number, never infinite or undefined, held to the float range
static float Matrix_Entry(const char* token)
{
    const double v = K_DecimalNumber(token);
    if (!std::isfinite(v))
        return 0;
    return v > FLT_MAX ? FLT_MAX : v < -FLT_MAX ? -FLT_MAX : (float)v;
}

void Parse1DMatrix(const char** buf_p, int x, float* m)
{
    COM_MatchToken(buf_p, "(");
    for (int i = 0; i < x; i++)
        m[i] = Matrix_Entry(COM_Parse(buf_p));
    COM_MatchToken(buf_p, ")");
}

void Parse2DMatrix(const char** buf_p, int y, int x, float* m)
{
    COM_MatchToken(buf_p, "(");
    for (int i = 0; i < y; i++)
    {
        Parse1DMatrix(buf_p, x, m + i * x);
    }
    COM_MatchToken(buf_p, ")");
}

void Parse3DMatrix(const char** buf_p, int z, int y, int x, float* m)
{
    COM_MatchToken(buf_p, "(");
    for (int i = 0; i < z; i++)
    {
        Parse2DMatrix(buf_p, y, x, m + i * x * y);
    }
    COM_MatchToken(buf_p, ")");
}

int Com_ParseInfos(const char* buf, int max, char infos[][MAX_INFO_STRING])
{
    char key[MAX_TOKEN_CHARS];
    int count = 0;
    for (;;)
    {
        const char* token = COM_Parse(&buf);
        if (!token[0])
        {
            break;
        }
        if (strcmp(token, "{"))
        {
            Com_Printf("Missing { in info file\n");
            break;
        }
        if (count == max)
        {
            Com_Printf("Max infos exceeded\n");
            break;
        }
        infos[count][0] = '\0';
        for (;;)
        {
            token = COM_ParseExt(&buf, ktrue);
            if (!token[0])
            {
                Com_Printf("Unexpected end of info file\n");
                break;
            }
            if (!strcmp(token, "}"))
            {
                break;
            }
            K_strncpyz(key, token, sizeof(key));
            token = COM_ParseExt(&buf, kfalse);
            if (!token[0])
            {
                token = "<NULL>";
            }
            Info_SetValueForKey(infos[count], key, token);
        }
        count++;
    }
    return count;
}
