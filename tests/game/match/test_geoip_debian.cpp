// The tree walk over Debian's country database, with the GeoIP library as the
// outside oracle: random addresses get the same country number from both.
#include <GeoIP.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "g_match.h"

namespace
{

const char* const kDatabase = "/usr/share/GeoIP/GeoIP.dat";

class DebianGeoIP : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::ifstream in(kDatabase, std::ios::binary);
        ASSERT_TRUE(in) << kDatabase << " is missing: scripts/install-deps installs it";
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        oracle = GeoIP_open(kDatabase, GEOIP_STANDARD);
        ASSERT_NE(oracle, nullptr);
    }
    void TearDown() override
    {
        if (oracle)
            GeoIP_delete(oracle);
    }
    int Ours(unsigned address) const
    {
        return VKR_GeoIPLookup(reinterpret_cast<const unsigned char*>(bytes.data()),
                               (int)bytes.size(), address);
    }
    std::string Code(unsigned address) const
    {
        const char* code = GeoIP_code_by_id(Ours(address));
        return code ? code : "";
    }

    std::vector<char> bytes;
    GeoIP* oracle = nullptr;
};

TEST_F(DebianGeoIP, RandomAddressesGetTheLibrarysCountry)
{
    std::mt19937 random(20261214);
    int known = 0;
    for (int i = 0; i < 600; i++)
    {
        const unsigned address = (unsigned)random();
        const int expected = GeoIP_id_by_ipnum(oracle, address);
        EXPECT_EQ(Ours(address), expected) << std::hex << address;
        known += expected > 0;
    }
    // the database covers most of the address space
    EXPECT_GT(known, 300);
}

TEST_F(DebianGeoIP, WellKnownAddressesByHand)
{
    unsigned address = 0;
    ASSERT_TRUE(VKR_GeoIPParseAddress("8.8.8.8", &address));
    EXPECT_EQ(Code(address), "US");
    ASSERT_TRUE(VKR_GeoIPParseAddress("193.0.6.139:27960", &address)); // RIPE, Amsterdam
    EXPECT_EQ(Code(address), "NL");
    ASSERT_TRUE(VKR_GeoIPParseAddress("202.12.27.33", &address)); // APNIC root server, Japan
    EXPECT_EQ(Code(address), "JP");
}

} // namespace
