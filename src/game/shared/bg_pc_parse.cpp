// Value readers on top of the host's script parser. A minus sign arrives as a
// token of its own and negates the number that follows. In the server module a
// malformed value ends the level (PC_SourceError is fatal there); the client and
// menu modules print it and go on with the reader's false result.
#include <cstring>

#include "k_shared.h"

// Reads an optional minus token and the token after it; false when none is left.
static bool readSignedToken(int handle, pc_token_t* token, bool* negative)
{
    *negative = false;
    if (!trap_PC_ReadToken(handle, token))
    {
        return false;
    }
    if (token->string[0] == '-')
    {
        if (!trap_PC_ReadToken(handle, token))
        {
            return false;
        }
        *negative = true;
    }
    return true;
}

kboolean PC_Int_Parse(int handle, int* i)
{
    pc_token_t token;
    bool negative;
    if (!readSignedToken(handle, &token, &negative))
    {
        return kfalse;
    }
    if (token.type != TT_NUMBER)
    {
        PC_SourceError(handle, "expected integer but found %s\n", token.string);
        return kfalse;
    }
    // negated without overflow: the most negative value stays itself
    *i = negative ? (int)(0u - (unsigned)token.intvalue) : token.intvalue;
    return ktrue;
}

kboolean PC_Float_Parse(int handle, float* f)
{
    pc_token_t token;
    bool negative;
    if (!readSignedToken(handle, &token, &negative))
    {
        return kfalse;
    }
    if (token.type != TT_NUMBER)
    {
        PC_SourceError(handle, "expected float but found %s\n", token.string);
        return kfalse;
    }
    *f = negative ? -token.floatvalue : token.floatvalue;
    return ktrue;
}

kboolean PC_Vec_Parse(int handle, vec3_t* c)
{
    for (int i = 0; i < 3; i++)
    {
        if (!PC_Float_Parse(handle, &(*c)[i]))
        {
            return kfalse;
        }
    }
    return ktrue;
}

kboolean PC_Color_Parse(int handle, vec4_t* c)
{
    for (int i = 0; i < 4; i++)
    {
        if (!PC_Float_Parse(handle, &(*c)[i]))
        {
            return kfalse;
        }
    }
    return ktrue;
}

kboolean PC_String_ParseNoAlloc(int handle, char* out, int size)
{
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token))
    {
        return kfalse;
    }
    if (size < 1)
    {
        return kfalse;
    }
    token.string[sizeof(token.string) - 1] = '\0';
    K_strncpyz(out, token.string, size);
    return ktrue;
}

const char* PC_String_Parse(int handle)
{
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token))
    {
        return nullptr;
    }
    token.string[sizeof(token.string) - 1] = '\0';
#if defined(BUILD_SERVER)
    static char buffer[MAX_TOKEN_CHARS];
    K_strncpyz(buffer, token.string, sizeof(buffer));
    return buffer;
#else
    return String_Alloc(token.string);
#endif
}

// The message without the control bytes a file's words may carry; a line end
// closing the message stays.
static void PC_CleanMessage(char* message)
{
    int len = K_strlenInt(message);
    bool lineEnd = len > 0 && message[len - 1] == '\n';
    static char clean[4096];
    K_StripControlChars(message, clean, sizeof(clean));
    int n = K_strlenInt(clean);
    if (lineEnd && n < (int)sizeof(clean) - 1)
    {
        clean[n++] = '\n';
        clean[n] = '\0';
    }
    memcpy(message, clean, (size_t)n + 1);
}

// "<file>, line <n>: <message>" for the source's current position
static void PC_FormatSourceError(int handle, char* out, int size, const char* format, va_list args)
{
    static char string[4096];
    K_vsnprintf(string, sizeof(string), format, args);
    PC_CleanMessage(string);

    char filename[MAX_STRING_CHARS];
    char cleanName[MAX_STRING_CHARS];
    int line = 0;
    filename[0] = '\0';
    trap_PC_SourceFileAndLine(handle, filename, &line);
    filename[sizeof(filename) - 1] = '\0';
    K_StripControlChars(filename, cleanName, sizeof(cleanName));
    Com_sprintf(out, size, "^1ERROR: %s, line %d: %s\n", cleanName, line, string);
}

void PC_ReportSourceError(int handle, const char* format, va_list args)
{
    static char text[4096 + MAX_STRING_CHARS + 64];
    PC_FormatSourceError(handle, text, sizeof(text), format, args);
    Com_Printf("%s", text);
    trap_PC_FreeSource(handle);
}

void PC_SourceError(int handle, const char* format, ...)
{
    static char text[4096 + MAX_STRING_CHARS + 64];
    va_list args;
    va_start(args, format);
    PC_FormatSourceError(handle, text, sizeof(text), format, args);
    va_end(args);

#if defined(BUILD_SERVER)
    Com_Error(ERR_DROP, "%s", text);
#else
    Com_Printf("%s", text);
#endif
}
