// Info strings: "\key\value\key\value"; the leading backslash is optional for
// readers. Keys match ignoring ASCII case. A normal string holds at most 1023
// characters, a big one 8191.
#include <cstring>

#include "k_shared.h"

// Reads the text up to the next backslash or the end into out (cut to
// outSize - 1); returns the position of the byte that ended it.
static const char* readInfoField(const char* s, char* out, int outSize)
{
    int n = 0;
    while (*s && *s != '\\')
    {
        if (n < outSize - 1)
        {
            out[n++] = *s;
        }
        s++;
    }
    if (outSize > 0)
    {
        out[n] = '\0';
    }
    return s;
}

const char* Info_ValueForKey(const char* s, const char* key)
{
    static char value[2][BIG_INFO_VALUE];
    static int valueIndex;
    static char pkey[BIG_INFO_KEY];

    if (!s || !key)
    {
        return "";
    }
    if (strlen(s) >= BIG_INFO_STRING)
    {
        Com_Error(ERR_DROP, "Info_ValueForKey: oversize infostring [%s] [%s]", s, key);
    }

    valueIndex ^= 1;
    char* out = value[valueIndex];
    if (*s == '\\')
    {
        s++;
    }
    while (*s)
    {
        s = readInfoField(s, pkey, sizeof(pkey));
        if (!*s)
        {
            break; // a key without a value
        }
        s++;
        s = readInfoField(s, out, BIG_INFO_VALUE);
        if (!K_stricmp(key, pkey))
        {
            return out;
        }
        if (!*s)
        {
            break;
        }
        s++;
    }
    out[0] = '\0';
    return out;
}

void Info_NextPair(const char** head, char* key, int keySize, char* value, int valueSize)
{
    const char* s = *head;
    if (*s == '\\')
    {
        s++;
    }
    if (keySize > 0)
    {
        key[0] = '\0';
    }
    if (valueSize > 0)
    {
        value[0] = '\0';
    }
    if (!*s)
    {
        *head = s;
        return;
    }
    s = readInfoField(s, key, keySize);
    if (!*s)
    {
        *head = s;
        return;
    }
    s++;
    s = readInfoField(s, value, valueSize);
    *head = s;
}

// Removes the first pair whose key matches, moving the rest down.
static void removeKey(char* s, const char* key)
{
    if (strchr(key, '\\'))
    {
        return;
    }
    char* pairStart = s;
    char* p = s;
    if (*p == '\\')
    {
        p++;
    }
    while (*p)
    {
        const char* keyStart = p;
        while (*p && *p != '\\')
        {
            p++;
        }
        size_t keyLen = (size_t)(p - keyStart);
        if (*p)
        {
            p++;
        }
        while (*p && *p != '\\')
        {
            p++;
        }
        // p is on the backslash of the next pair or on the terminator
        if (keyLen == strlen(key) && !K_stricmpn(keyStart, key, (int)keyLen))
        {
            memmove(pairStart, p, strlen(p) + 1);
            return;
        }
        pairStart = p;
        if (*p)
        {
            p++;
        }
    }
}

void Info_RemoveKey(char* s, const char* key)
{
    if (strlen(s) >= MAX_INFO_STRING)
    {
        Com_Error(ERR_DROP, "Info_RemoveKey: oversize infostring [%s] [%s]", s, key);
    }
    removeKey(s, key);
}

void Info_RemoveKey_Big(char* s, const char* key)
{
    if (strlen(s) >= BIG_INFO_STRING)
    {
        Com_Error(ERR_DROP, "Info_RemoveKey_Big: oversize infostring [%s] [%s]", s, key);
    }
    removeKey(s, key);
}

// the refusals of step 2; true when the pair may be stored
static bool infoTextAllowed(const char* key, const char* value)
{
    if (strchr(key, '\\') || (value && strchr(value, '\\')))
    {
        Com_Printf("Can't use keys or values with a \\\n");
        return false;
    }
    if (strchr(key, ';') || (value && strchr(value, ';')))
    {
        Com_Printf("Can't use keys or values with a semicolon\n");
        return false;
    }
    if (strchr(key, '"') || (value && strchr(value, '"')))
    {
        Com_Printf("Can't use keys or values with a \"\n");
        return false;
    }
    return true;
}

static void setValueForKey(char* s, const char* key, const char* value, int size, bool big)
{
    if ((int)strlen(s) >= size)
    {
        Com_Error(ERR_DROP, "Info_SetValueForKey: oversize infostring [%s] [%s] [%s]", s, key,
                  value ? value : "");
    }
    if (!infoTextAllowed(key, value))
    {
        return;
    }
    if (big)
    {
        Info_RemoveKey_Big(s, key);
    }
    else
    {
        Info_RemoveKey(s, key);
    }
    if (!value || !value[0])
    {
        return;
    }

    // measured whole, so a pair too long for the buffer is refused, never cut
    size_t pairLen = strlen(key) + strlen(value) + 2;
    size_t len = strlen(s);
    if (pairLen + len > (size_t)size - 1)
    {
        Com_Printf(big ? "BIG Info string length exceeded\n" : "Info string length exceeded\n");
        return;
    }
    Com_sprintf(s + len, size - (int)len, "\\%s\\%s", key, value);
}

void Info_SetValueForKey(char* s, const char* key, const char* value)
{
    setValueForKey(s, key, value, MAX_INFO_STRING, false);
}

void Info_SetValueForKey_Big(char* s, const char* key, const char* value)
{
    setValueForKey(s, key, value, BIG_INFO_STRING, true);
}

kboolean Info_Validate(const char* s)
{
    return (strchr(s, '"') || strchr(s, ';')) ? kfalse : ktrue;
}
