// The GeoIP reader: the first line is an address as a client's would be written, the rest a
// country database; the parsed address and a few fixed ones are looked up in it.
#include <string>

#include "fuzz_target.h"
#include "g_match.h"

KVR_FUZZ_TARGET(geoip)
{
    std::string text = FuzzText(data, size);
    size_t end = text.find('\n');
    std::string address = text.substr(0, end);
    const unsigned char* database = end == std::string::npos ? data + size : data + end + 1;
    int length = (int)(data + size - database);
    unsigned addresses[4] = {0, 0x7F000001u, 0xC0A80001u, 0xFFFFFFFFu};
    VKR_GeoIPParseAddress(address.c_str(), &addresses[0]);
    for (unsigned a : addresses)
    {
        int country = VKR_GeoIPLookup(database, length, a);
        (void)country;
    }
    return 0;
}
