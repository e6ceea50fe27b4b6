// Country of a client's IPv4 address from a legacy GeoIP country database:
// a binary tree of 6-byte records, one bit of the address per step.
#include <cstdlib>
#include <cstring>

#include "g_match.h"

// Turns a client address into a country number. G_GeoIPCountry settles disabled flags, bots,
// loopback and reserved ranges first, then makes sure the database is loaded and walks it with
// VKR_GeoIPLookup. The file is held whole in memory, and a failed load is not tried again until
// G_GeoIPShutdown clears the flag.
#define GEOIP_MIN_LENGTH 6
#define GEOIP_MAX_LENGTH (16 * 1024 * 1024)
// Values from here up are results, not record numbers: 0xFFFF39 stands for country 57.
#define GEOIP_LEAF       0xFFFF00u
#define COUNTRY_LOCAL    254
#define COUNTRY_UNKNOWN  255

static unsigned char* countryDatabase;
static int countryDatabaseLength;
static kboolean countryDatabaseAttempted;

void G_GeoIPShutdown(void)
{
    free(countryDatabase);
    countryDatabase = nullptr;
    countryDatabaseLength = 0;
    countryDatabaseAttempted = kfalse;
}

void G_GeoIPInit(void)
{
    if (countryDatabaseAttempted || !g_countryflags.integer)
        return;
    // Set before the file is opened, so a missing file is reported once and not for every client.
    countryDatabaseAttempted = ktrue;
    fileHandle_t f = 0;
    int len = trap_FS_FOpenFile("GeoIP.dat", &f, FS_READ);
    if (!f || len < GEOIP_MIN_LENGTH || len > GEOIP_MAX_LENGTH)
    {
        if (f)
            trap_FS_FCloseFile(f);
        G_Printf("GeoIP: no valid GeoIP.dat found; country flags use unknown/local only.\n");
        return;
    }
    countryDatabase = (unsigned char*)malloc((size_t)len);
    if (countryDatabase)
    {
        trap_FS_Read(countryDatabase, len, f);
        countryDatabaseLength = len;
        G_Printf("GeoIP: loaded IPv4 country database (%d bytes).\n", len);
    }
    else
        G_Printf("GeoIP: country database allocation failed.\n");
    trap_FS_FCloseFile(f);
}

// 1 to `maxDigits` decimal digits, at most `maxValue`
static const char* ParseNumber(const char* p, int maxDigits, unsigned maxValue, unsigned* out)
{
    unsigned value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < maxDigits)
    {
        value = value * 10 + (unsigned)(*p++ - '0');
        digits++;
    }
    // A digit left over after the limit means the number was too long: "1234" with three digits
    // allowed is refused.
    if (!digits || (*p >= '0' && *p <= '9') || value > maxValue)
        return nullptr;
    *out = value;
    return p;
}

kboolean VKR_GeoIPParseAddress(const char* text, unsigned* address)
{
    const char* p = text;
    unsigned result = 0;
    for (int i = 0; i < 4; i++)
    {
        unsigned octet = 0;
        if (i > 0 && *p++ != '.')
            return kfalse;
        if (!(p = ParseNumber(p, 3, 255, &octet)))
            return kfalse;
        result = (result << 8) | octet;
    }
    if (*p == ':')
    {
        unsigned port = 0;
        if (!(p = ParseNumber(p + 1, 5, 65535, &port)))
            return kfalse;
    }
    if (*p)
        return kfalse;
    *address = result;
    return ktrue;
}

static unsigned ReadNumber(const unsigned char* record)
{
    return (unsigned)record[0] | ((unsigned)record[1] << 8) | ((unsigned)record[2] << 16);
}

int VKR_GeoIPLookup(const unsigned char* database, int length, unsigned address)
{
    if (!database)
        return COUNTRY_UNKNOWN;
    unsigned record = 0;
    for (int bit = 31; bit >= 0; bit--)
    {
        // Stops before a record that does not lie fully inside the data. The 64-bit product cannot
        // overflow.
        if ((long long)record * 6 + 6 > length)
            break;
        // Bytes 0 to 2 lead on for a 0 bit, bytes 3 to 5 for a 1 bit.
        const unsigned char* at = database + (size_t)record * 6 + ((address >> bit) & 1 ? 3 : 0);
        unsigned next = ReadNumber(at);
        if (next >= GEOIP_LEAF)
            return (int)(next - GEOIP_LEAF);
        record = next;
    }
    return COUNTRY_UNKNOWN;
}

static kboolean IsLoopbackName(const char* text)
{
    return !K_stricmp(text, "localhost") || !K_stricmp(text, "::1") || !K_stricmp(text, "[::1]")
               ? ktrue
               : kfalse;
}

static kboolean IsPrivateOrReserved(unsigned a)
{
    return a == 0 || (a >> 24) == 10 || (a >> 20) == 0xAC1 || (a >> 16) == 0xC0A8 ||
                   (a >> 16) == 0xA9FE || a >= 0xE0000000u
               ? ktrue
               : kfalse;
}

int G_GeoIPCountry(const char* address, int isBot)
{
    if (!g_countryflags.integer)
        return -1;
    // Mode 2 gives each bot a random number from 3 to 243.
    if (isBot && g_countryflags.integer == 2)
        return 3 + rand() % 241;
    char own[MAX_CVAR_VALUE_STRING];
    if (isBot)
    {
        trap_Cvar_VariableStringBuffer("net_ip", own, sizeof(own));
        // Bots have no address of their own, so the server's is used.
        address = own;
    }
    if (IsLoopbackName(address))
        return COUNTRY_LOCAL;
    unsigned a = 0;
    if (!VKR_GeoIPParseAddress(address, &a))
        return COUNTRY_UNKNOWN;
    if ((a >> 24) == 127)
        return COUNTRY_LOCAL;
    if (IsPrivateOrReserved(a))
        return COUNTRY_UNKNOWN;
    G_GeoIPInit();
    int country = VKR_GeoIPLookup(countryDatabase, countryDatabaseLength, a);
    // Without a database the lookup gives 255, which this range turns into unknown as well.
    return country >= 1 && country <= 253 ? country : COUNTRY_UNKNOWN;
}
