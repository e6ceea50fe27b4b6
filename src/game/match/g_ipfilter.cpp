// Address bans and the max-lives lists: masks, the cvar text that keeps them
// across levels, and the console commands addip, removeip and listmaxlivesip.
#include "g_match.h"

#include <cstring>

#include "g_cmds.h"

// Matches client addresses against mask and compare pairs, and GUIDs against a list of texts. A
// typed mask goes through StringToFilter into a slot, and UpdateIPBans then writes the list back
// to its cvar, from which G_ProcessIPBans rebuilds the bans. Bans and max-lives addresses share
// the same code on separate lists. Each list must go through ResetList before entries are added,
// since that sets the cvar name to write to.
#define MAX_IPFILTERS    1024
#define MAX_GUID_FILTERS 1024
#define GUID_CHARS       33
// Marks a slot in the compare field as removed. The slot stays in the array until AddIP uses it
// again.
#define FILTER_FREE      0xffffffffu
#define CVAR_LIST_CHARS  256

typedef struct
{
    ipFilter_t ipFilters[MAX_IPFILTERS];
    // Slots in use so far, removed ones included, so every walk has to skip the free ones.
    int numIPFilters;
    char cvarIPList[32];
} ipFilterList_t;

typedef struct
{
    char compare[GUID_CHARS];
} ipGUID_t;

static ipFilterList_t ipFilters;
static ipFilterList_t ipMaxLivesFilters;
static ipGUID_t guidMaxLivesFilters[MAX_GUID_FILTERS];
static int numMaxLivesFilters;

static bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// one decimal octet at *p; false when it has no digits or is above 255
static bool ReadOctet(const char** p, unsigned* value)
{
    unsigned v = 0;
    int digits = 0;
    while (IsDigit(**p))
    {
        v = v * 10 + (unsigned)(**p - '0');
        // Testing inside the loop keeps a long run of digits from overflowing.
        if (v > 255)
            return false;
        digits++;
        (*p)++;
    }
    *value = v;
    return digits > 0;
}

static void BadFilter(const char* rest)
{
    char clean[MAX_TOKEN_CHARS];
    G_PrintableText(rest, clean, sizeof(clean));
    G_Printf("Bad filter address: %s\n", clean);
}

// Packs the first octet into the lowest byte. "192.168.*.*" gives mask 0x0000FFFF and compare
// 0x0000A8C0. Octets left out at the end act like stars, so "10" equals "10.*.*.*". The filter is
// written only on success.
kboolean StringToFilter(const char* s, ipFilter_t* f)
{
    unsigned char m[4] = {0, 0, 0, 0};
    unsigned char b[4] = {0, 0, 0, 0};
    const char* p = s;
    for (int i = 0; i < 4; i++)
    {
        if (IsDigit(*p))
        {
            // ReadOctet moves p even when it fails, so the start is kept for the message.
            const char* part = p;
            unsigned octet;
            if (!ReadOctet(&p, &octet))
            {
                BadFilter(part);
                return kfalse;
            }
            b[i] = (unsigned char)octet;
            m[i] = 0xff;
        }
        else if (*p == '*')
        {
            p++;
        }
        else
        {
            BadFilter(p);
            return kfalse;
        }
        if (!*p)
            break;
        p++;
    }
    f->mask = (unsigned)m[0] | (unsigned)m[1] << 8 | (unsigned)m[2] << 16 | (unsigned)m[3] << 24;
    f->compare = (unsigned)b[0] | (unsigned)b[1] << 8 | (unsigned)b[2] << 16 | (unsigned)b[3] << 24;
    return ktrue;
}

// a client address "a.b.c.d[:port]": each octet the run of digits at its place, modulo 256
// (none: 0), one separator between them; missing octets are 0
static unsigned AddressToNumber(const char* from)
{
    unsigned char m[4] = {0, 0, 0, 0};
    const char* p = from;
    for (int i = 0; i < 4 && *p && *p != ':'; i++)
    {
        unsigned octet = 0;
        for (; IsDigit(*p); p++)
            octet = (octet * 10 + (unsigned)(*p - '0')) & 0xff;
        m[i] = (unsigned char)octet;
        if (!*p || *p == ':')
            break;
        p++;
    }
    // Must use the same byte order as StringToFilter, or no mask would fit.
    return (unsigned)m[0] | (unsigned)m[1] << 8 | (unsigned)m[2] << 16 | (unsigned)m[3] << 24;
}

static kboolean FilterPacket(const ipFilterList_t* list, const char* from)
{
    if (!from)
        return kfalse;
    const unsigned in = AddressToNumber(from);
    for (int i = 0; i < list->numIPFilters; i++)
    {
        const ipFilter_t* f = &list->ipFilters[i];
        if (f->compare != FILTER_FREE && (in & f->mask) == f->compare)
            return ktrue;
    }
    return kfalse;
}

kboolean G_FilterIPBanPacket(const char* from)
{
    kboolean match = FilterPacket(&ipFilters, from);
    // A nonzero g_filterBan makes the list a ban list. Zero turns it round: only listed addresses
    // pass, and an empty list refuses everybody.
    return (match ? g_filterBan.integer != 0 : g_filterBan.integer == 0) ? ktrue : kfalse;
}

kboolean G_FilterMaxLivesIPPacket(const char* from)
{
    return FilterPacket(&ipMaxLivesFilters, from);
}

kboolean G_FilterMaxLivesPacket(const char* guid)
{
    if (!guid)
        return kfalse;
    for (int i = 0; i < numMaxLivesFilters; i++)
        if (!K_stricmp(guidMaxLivesFilters[i].compare, guid))
            return ktrue;
    return kfalse;
}

static void FilterText(const ipFilter_t* f, char* out, int size)
{
    char parts[4][4];
    for (int i = 0; i < 4; i++)
    {
        if (((f->mask >> (8 * i)) & 0xff) == 0xff)
            Com_sprintf(parts[i], sizeof(parts[i]), "%u", (f->compare >> (8 * i)) & 0xff);
        else
            K_strncpyz(parts[i], "*", sizeof(parts[i]));
    }
    // The space at the end is the separator that G_ProcessIPBans splits on.
    Com_sprintf(out, size, "%s.%s.%s.%s ", parts[0], parts[1], parts[2], parts[3]);
}

void UpdateIPBans(ipFilterList_t* list)
{
    char text[CVAR_LIST_CHARS];
    text[0] = '\0';
    int len = 0;
    for (int i = 0; i < list->numIPFilters; i++)
    {
        const ipFilter_t* f = &list->ipFilters[i];
        if (f->compare == FILTER_FREE)
            continue;
        char entry[24];
        FilterText(f, entry, sizeof(entry));
        int add = (int)strlen(entry);
        // Leaves room for the terminator. Entries that do not fit stay active in memory but are
        // missing from the cvar.
        if (len + add >= CVAR_LIST_CHARS)
        {
            G_Printf("%s overflowed at MAX_CVAR_VALUE_STRING\n", list->cvarIPList);
            break;
        }
        memcpy(text + len, entry, (size_t)add + 1);
        len += add;
    }
    trap_Cvar_Set(list->cvarIPList, text);
}

static void AddIP(ipFilterList_t* list, const char* str)
{
    int i = 0;
    while (i < list->numIPFilters && list->ipFilters[i].compare != FILTER_FREE)
        i++;
    // No removed slot was found, so the list grows by one.
    if (i == list->numIPFilters)
    {
        if (list->numIPFilters == MAX_IPFILTERS)
        {
            G_Printf("IP filter list is full\n");
            return;
        }
        list->numIPFilters++;
    }
    // A bad text gives the slot back as free, so the next call can take it.
    if (!StringToFilter(str, &list->ipFilters[i]))
        list->ipFilters[i].compare = FILTER_FREE;
    UpdateIPBans(list);
}

void AddIPBan(const char* str)
{
    AddIP(&ipFilters, str);
}

void AddMaxLivesBan(const char* str)
{
    AddIP(&ipMaxLivesFilters, str);
}

void AddMaxLivesGUID(const char* str)
{
    if (numMaxLivesFilters == MAX_GUID_FILTERS)
    {
        G_Printf("MaxLives GUID filter list is full\n");
        return;
    }
    // Keeps at most 32 characters and the terminator; null is stored as an empty text.
    K_strncpyz(guidMaxLivesFilters[numMaxLivesFilters].compare, str ? str : "", GUID_CHARS);
    numMaxLivesFilters++;
}

static void ResetList(ipFilterList_t* list, const char* cvarName)
{
    list->numIPFilters = 0;
    K_strncpyz(list->cvarIPList, cvarName, sizeof(list->cvarIPList));
}

void G_ProcessIPBans(void)
{
    ResetList(&ipFilters, "g_banIPs");
    char text[MAX_CVAR_VALUE_STRING];
    // AddIPBan rewrites the g_banIPs cvar after each entry, so the parsing works on its own copy.
    K_strncpyz(text, g_banIPs.string, sizeof(text));
    // every entry counts, also a last one without the separator after it
    char* p = text;
    while (*p)
    {
        while (*p == ' ')
            p++;
        if (!*p)
            break;
        char* start = p;
        while (*p && *p != ' ')
            p++;
        // The separator is put back after the call; if the terminator stayed, the outer loop would
        // end after the first entry.
        char saved = *p;
        *p = '\0';
        AddIPBan(start);
        *p = saved;
    }
}

void ClearMaxLivesBans(void)
{
    numMaxLivesFilters = 0;
    ResetList(&ipMaxLivesFilters, "g_maxlivesbanIPs");
}

void Svcmd_AddIP_f(void)
{
    if (trap_Argc() < 2)
    {
        G_Printf("Usage:  addip <ip-mask>\n");
        return;
    }
    char str[MAX_TOKEN_CHARS];
    trap_Argv(1, str, sizeof(str));
    AddIPBan(str);
}

void Svcmd_RemoveIP_f(void)
{
    if (trap_Argc() < 2)
    {
        G_Printf("Usage:  removeip <ip-mask>\n");
        return;
    }
    char str[MAX_TOKEN_CHARS];
    trap_Argv(1, str, sizeof(str));
    ipFilter_t f;
    if (!StringToFilter(str, &f))
        return;
    for (int i = 0; i < ipFilters.numIPFilters; i++)
    {
        ipFilter_t* slot = &ipFilters.ipFilters[i];
        // Mask and compare must both be equal, so removing "10.*.*.*" leaves "10.1.*.*" alone. If
        // an entry was added twice, one call removes one of them.
        if (slot->compare != FILTER_FREE && slot->mask == f.mask && slot->compare == f.compare)
        {
            slot->compare = FILTER_FREE;
            G_Printf("Removed.\n");
            UpdateIPBans(&ipFilters);
            return;
        }
    }
    char clean[MAX_TOKEN_CHARS];
    SanitizeString(str, clean, sizeof(clean), kfalse);
    G_Printf("Didn't find %s.\n", clean);
}

void PrintMaxLivesGUID(void)
{
    for (int i = 0; i < numMaxLivesFilters; i++)
        G_LogPrintf("%i. %s\n", i, guidMaxLivesFilters[i].compare);
    G_LogPrintf("--- End of list\n");
}
