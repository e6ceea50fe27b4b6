// Country lookup: the strict address parser, the tree walk of a database built
// here from a prefix table (checked against a longest-prefix match of the same
// table), and the "u" key of the player configuration string in the real module.
#include <cstdint>
#include <random>

#include "g_match.h"
#include "match_host_fixture.h"

namespace
{
// One prefix table feeds two independent answers: BuildDatabase turns it into a binary tree in
// bytes for VKR_GeoIPLookup, and LongestPrefixCountry scans it directly, so an error in either
// shows as a disagreement. The GeoIPHost tests write the same bytes to GeoIP.dat before start()
// and then read the country back from each player's configuration string. Changing a table row
// therefore also changes the expected numbers written out in the lookup and host tests.
struct Prefix
{
    uint32_t network;
    int bits;
    int country;
};

// The casts come before the shifts because an octet of 128 or more shifted left by 24 would not
// fit a signed int.
uint32_t Ip(int a, int b, int c, int d)
{
    return ((uint32_t)a << 24) | ((uint32_t)b << 16) | ((uint32_t)c << 8) | (uint32_t)d;
}

// shorter prefixes first: a longer one splits the leaf it lands in
const Prefix kPrefixes[] = {
    {Ip(0, 0, 0, 0), 1, 7},      {Ip(8, 0, 0, 0), 8, 10},     {Ip(8, 8, 8, 0), 24, 20},
    {Ip(100, 64, 0, 0), 10, 30}, {Ip(200, 0, 0, 0), 7, 40},   {Ip(201, 2, 3, 4), 32, 253},
    {Ip(150, 0, 0, 0), 8, 0},    {Ip(160, 10, 0, 0), 16, 99},
};

// A child from this value up is a leaf holding kLeaf + country, so 0xFFFF14 is country 20; a
// smaller child is the index of another node.
const uint32_t kLeaf = 0xFFFF00;

// the legacy country layout: records of two 3-byte little-endian numbers
std::string BuildDatabase()
{
    // The root starts with both sides as leaves of country 0, the answer for addresses no prefix
    // covers.
    std::vector<uint32_t> nodes = {kLeaf, kLeaf};
    for (const Prefix& p : kPrefixes)
    {
        size_t node = 0;
        for (int bit = 0; bit < p.bits; bit++)
        {
            // Bits are taken from the highest down, so the first octet decides the first eight
            // steps.
            int side = (p.network >> (31 - bit)) & 1;
            uint32_t& child = nodes[node * 2 + side];
            if (bit == p.bits - 1)
            {
                // This overwrites whatever stood here, so a shorter prefix placed after a longer
                // one inside it would cut off the longer one's subtree.
                child = kLeaf + (uint32_t)p.country;
                break;
            }
            if (child >= kLeaf)
            {
                uint32_t leaf = child;
                child = (uint32_t)(nodes.size() / 2);
                nodes.push_back(leaf);
                nodes.push_back(leaf);
            }
            // Read again by index, since child may no longer be valid after the split.
            node = nodes[node * 2 + side];
        }
    }
    std::string bytes;
    for (uint32_t n : nodes)
        for (int i = 0; i < 3; i++)
            bytes.push_back((char)((n >> (8 * i)) & 0xff));
    return bytes;
}

// the country by the longest matching prefix of the table
int LongestPrefixCountry(uint32_t address)
{
    // Starting at -1 lets even a prefix of 0 bits win; with no match the result is 0, like the
    // tree's untouched leaves.
    int best = -1, country = 0;
    for (const Prefix& p : kPrefixes)
    {
        uint32_t mask = p.bits == 0 ? 0 : 0xFFFFFFFFu << (32 - p.bits);
        if ((address & mask) == (p.network & mask) && p.bits > best)
        {
            best = p.bits;
            country = p.country;
        }
    }
    return country;
}

TEST(GeoIPParse, AcceptsFourOctetsAndAnOptionalPortOnly)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t address;
    } cases[] = {
        {"192.168.1.20:27960", true, Ip(192, 168, 1, 20)},
        {"1.2.3.4", true, Ip(1, 2, 3, 4)},
        {"255.255.255.255:65535", true, 0xFFFFFFFFu},
        {"001.002.003.004", true, Ip(1, 2, 3, 4)},
        {"1.2.3.4:65536", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.256", false, 0},
        {"1.2.3.4:", false, 0},
        {"1.2.3.4:123456", false, 0},
        {"1.2.3.4 ", false, 0},
        {"0001.2.3.4", false, 0},
        {"1..2.3", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        unsigned address = 0;
        EXPECT_EQ(VKR_GeoIPParseAddress(c.text, &address) != 0, c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
}

TEST(GeoIPLookup, TheTreeWalkAgreesWithTheLongestPrefixOfItsTable)
{
    std::string db = BuildDatabase();
    const unsigned char* bytes = (const unsigned char*)db.data();
    // The fixed seed gives the same addresses on every run, so a failure can be repeated.
    std::mt19937 random(31);
    for (int i = 0; i < 600; i++)
    {
        uint32_t address = (uint32_t)random();
        // half of them inside a listed prefix
        if (i % 2)
        {
            const Prefix& p = kPrefixes[random() % (sizeof(kPrefixes) / sizeof(kPrefixes[0]))];
            // Needs at least 1 bit, which every row of the table has.
            uint32_t mask = 0xFFFFFFFFu << (32 - p.bits);
            address = (p.network & mask) | (address & ~mask);
        }
        EXPECT_EQ(VKR_GeoIPLookup(bytes, (int)db.size(), address), LongestPrefixCountry(address))
            << std::hex << address;
    }
    // worked by hand
    EXPECT_EQ(VKR_GeoIPLookup(bytes, (int)db.size(), Ip(8, 8, 8, 8)), 20);
    EXPECT_EQ(VKR_GeoIPLookup(bytes, (int)db.size(), Ip(8, 8, 9, 8)), 10);
    EXPECT_EQ(VKR_GeoIPLookup(bytes, (int)db.size(), Ip(201, 2, 3, 4)), 253);
    EXPECT_EQ(VKR_GeoIPLookup(bytes, (int)db.size(), Ip(201, 2, 3, 5)), 40);
    EXPECT_EQ(VKR_GeoIPLookup(bytes, (int)db.size(), Ip(9, 0, 0, 1)), 7);
}

TEST(GeoIPLookup, ACutOrLoopingTreeStopsWithUnknown)
{
    std::string db = BuildDatabase();
    const unsigned char* bytes = (const unsigned char*)db.data();
    EXPECT_EQ(VKR_GeoIPLookup(nullptr, 0, Ip(8, 8, 8, 8)), 255);
    // the first record only: its children lie outside the data
    EXPECT_EQ(VKR_GeoIPLookup(bytes, 6, Ip(8, 8, 8, 8)), 255);
    // One byte short of a single 6-byte record, so not even the root can be read whole.
    EXPECT_EQ(VKR_GeoIPLookup(bytes, 5, Ip(8, 8, 8, 8)), 255);
    // a record pointing at itself runs out of bits
    const unsigned char loop[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(VKR_GeoIPLookup(loop, 6, Ip(1, 2, 3, 4)), 255);
}

class GeoIPHost : public MatchHostTest
{
  protected:
    std::string countryOf(int n)
    {
        std::string cs = server.configstring(CS_PLAYERS + n);
        size_t at = cs.find("\\u\\");
        // An empty result marks a missing key, distinct from "255" for an unknown country.
        if (at == std::string::npos)
            return "";
        at += 3;
        // When the key is the last one, find returns npos and substr stops at the end of the
        // string.
        return cs.substr(at, cs.find('\\', at) - at);
    }
};

TEST_F(GeoIPHost, PlayersGetTheirCountryLocalAndPrivateAddressesFixedValues)
{
    // The temporary stream closes at the end of this statement, so the file is complete before
    // start() reads it.
    std::ofstream(home + "/GeoIP.dat", std::ios::binary) << BuildDatabase();
    start();
    EXPECT_TRUE(contains(output, "GeoIP: loaded IPv4 country database ("));
    ASSERT_EQ(join("Alpha", "r", "8.8.8.8:27960"), 0);
    ASSERT_EQ(join("Bravo", "b", "192.168.1.20:27960"), 1);
    ASSERT_EQ(join("Charlie", "r", "127.0.0.1"), 2);
    ASSERT_EQ(join("Delta", "b", "150.1.2.3"), 3);
    EXPECT_EQ(countryOf(0), "20");
    EXPECT_EQ(countryOf(1), "255");
    EXPECT_EQ(countryOf(2), "254");
    // index 0 is no country
    EXPECT_EQ(countryOf(3), "255");
}

TEST_F(GeoIPHost, ATooShortDatabaseIsRefused)
{
    std::ofstream(home + "/GeoIP.dat", std::ios::binary) << "12345";
    start();
    EXPECT_TRUE(contains(
        output, "GeoIP: no valid GeoIP.dat found; country flags use unknown/local only.\n"));
    ASSERT_EQ(join("Alpha", "r", "8.8.8.8"), 0);
    EXPECT_EQ(countryOf(0), "255");
}

TEST_F(GeoIPHost, CountryFlagsOffLoadNothingAndSendNoKey)
{
    std::ofstream(home + "/GeoIP.dat", std::ios::binary) << BuildDatabase();
    server.cvars().set("g_countryflags", "0", HOST_SET_CONSOLE);
    start();
    // The loaded and the refused messages both begin with this text, so its absence rules out
    // either; a valid file is in place, so the setting alone accounts for the silence.
    EXPECT_FALSE(contains(output, "GeoIP:"));
    ASSERT_EQ(join("Alpha", "r", "8.8.8.8"), 0);
    EXPECT_EQ(countryOf(0), "");
}
} // namespace
