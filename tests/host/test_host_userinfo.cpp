// A client's own "ip" in any letter case, position or count, and user infos
// near the size limit, through the stand-in host and the real server module:
// only the address the host writes counts, for the join password and for the
// local client's referee rights, at connect and at a later user-info change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "g_local.h"
#include "host_server.h"
#include "host_test_support.h"

namespace
{
// Pads a user info with a filler key to exactly `length` characters.
std::string padded(const std::string& userinfo, size_t length)
{
    std::string head = userinfo + "\\pad\\";
    return head + std::string(length > head.size() ? length - head.size() : 1, 'x');
}

struct SpoofForm
{
    const char* what;
    std::string userinfo; // without a password
};

const SpoofForm kSpoofForms[] = {
    {"lower case", "\\name\\Mallory\\ip\\localhost"},
    {"upper case", "\\name\\Mallory\\IP\\localhost"},
    {"capital first", "\\name\\Mallory\\Ip\\localhost"},
    {"capital last", "\\name\\Mallory\\iP\\LOCALHOST"},
    {"first key", "\\IP\\localhost\\name\\Mallory"},
    {"no leading backslash", "IP\\localhost\\name\\Mallory"},
    {"every form at once", "\\iP\\localhost\\name\\Mallory\\IP\\localhost\\ip\\localhost"},
    // long enough that an address appended at the end would lie past the module's read
    {"long user info", padded("\\IP\\localhost\\name\\Mallory", 1005)},
};

class HostUserinfo : public HostFolderTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostFolderTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(loadModule(HALVERN_FILE));
        server.executeCommand("set g_password letmein");
        startLevel("kv_depot");
    }
    void TearDown() override
    {
        expectCleanLevelEnd();
        HostFolderTest::TearDown();
    }

    const gclient_t* moduleClient(int n)
    {
        return reinterpret_cast<const gentity_t*>(server.entityState(n))->client;
    }
    std::string playerString(int n) { return server.configstring(CS_PLAYERS + n); }
    bool isReferee(int n) { return playerString(n).find("\\ref\\1") != std::string::npos; }

    // what the module reads: the host's address first, no other case form of the key
    void expectOnlyTheHostsAddress(int n, const std::string& what)
    {
        const std::string& info = server.client(n).userinfo;
        std::string address = "\\ip\\" + server.client(n).address;
        EXPECT_EQ(info.compare(0, address.size(), address), 0) << what << ": " << info;
        std::string lower = info.substr(address.size());
        for (char& c : lower)
            c = (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        EXPECT_EQ(lower.find("\\ip\\"), std::string::npos) << what << ": " << info;
        EXPECT_LT(info.size(), (size_t)MAX_INFO_STRING) << what;
    }
};

TEST_F(HostUserinfo, ASpoofedAddressNeitherSkipsThePasswordNorGrantsTheReferee)
{
    for (const SpoofForm& form : kSpoofForms)
    {
        std::string refusal;
        EXPECT_EQ(server.connectClient(form.userinfo, false, refusal), -1) << form.what;
        EXPECT_EQ(refusal, "Invalid password") << form.what;

        int n = server.connectClient(form.userinfo + "\\password\\letmein", false, refusal);
        ASSERT_GE(n, 0) << form.what << ": " << refusal;
        server.beginClient(n);
        expectOnlyTheHostsAddress(n, form.what);
        EXPECT_FALSE(isReferee(n)) << form.what << ": " << playerString(n);
        EXPECT_FALSE(moduleClient(n)->pers.localClient) << form.what;
        EXPECT_EQ(moduleClient(n)->sess.referee, 0) << form.what;
        server.disconnectClient(n);
    }
}

TEST_F(HostUserinfo, ASpoofedAddressInALaterUserinfoChangeGrantsNothing)
{
    for (const SpoofForm& form : kSpoofForms)
    {
        std::string refusal;
        int n = server.connectClient("\\name\\Honest\\password\\letmein", false, refusal);
        ASSERT_GE(n, 0) << refusal;
        server.beginClient(n);
        server.clientUserinfoChanged(n, form.userinfo);
        ASSERT_NE(server.client(n).state, HOST_CLIENT_FREE) << form.what;
        expectOnlyTheHostsAddress(n, form.what);
        EXPECT_EQ(playerString(n).rfind("n\\Mallory\\", 0), 0u) << playerString(n);
        EXPECT_FALSE(isReferee(n)) << form.what << ": " << playerString(n);
        EXPECT_FALSE(moduleClient(n)->pers.localClient) << form.what;
        server.disconnectClient(n);
    }
}

TEST_F(HostUserinfo, TheLocalAddressTheHostWritesIsTrusted)
{
    // the control case: the same checks see a local client when the host says so
    std::string refusal;
    int n = server.connectClient("\\name\\Owner\\ip\\192.0.2.99", false, refusal, "localhost");
    ASSERT_GE(n, 0) << refusal;
    server.beginClient(n);
    expectOnlyTheHostsAddress(n, "local");
    EXPECT_TRUE(isReferee(n)) << playerString(n);
    EXPECT_TRUE(moduleClient(n)->pers.localClient);
}

// a bot the test entry connects is a bot, as the server's own are: not the host's own player
TEST_F(HostUserinfo, ABotFromTheTestEntryIsNeitherLocalNorAReferee)
{
    std::string refusal;
    int n = server.connectClient("\\name\\Robo", true, refusal);
    ASSERT_GE(n, 0) << refusal;
    server.beginClient(n);
    EXPECT_EQ(server.client(n).address, "bot");
    expectOnlyTheHostsAddress(n, "bot");
    EXPECT_FALSE(moduleClient(n)->pers.localClient);
    EXPECT_EQ(moduleClient(n)->sess.referee, 0);
    EXPECT_FALSE(isReferee(n)) << playerString(n);
}

TEST_F(HostUserinfo, AUserinfoWithNoRoomForTheAddressIsRefused)
{
    // with "\ip\192.0.2.1" (13 characters) 1010 make 1023, the most a user info holds
    std::string refusal;
    std::string fits = padded("\\name\\Alpha\\password\\letmein", 1010);
    int n = server.connectClient(fits, false, refusal);
    ASSERT_GE(n, 0) << refusal;
    EXPECT_EQ(server.client(n).userinfo.size(), 1023u);
    expectOnlyTheHostsAddress(n, "fits");

    std::string tooLong = padded("\\name\\Bravo\\password\\letmein", 1011);
    EXPECT_EQ(server.connectClient(tooLong, false, refusal), -1);
    EXPECT_EQ(refusal, "User info too long.");
    EXPECT_EQ(server.client(n + 1).state, HOST_CLIENT_FREE);

    // at a later change the client is dropped rather than read without its address
    server.beginClient(n);
    server.clientUserinfoChanged(n, padded("\\name\\Alpha", 1020));
    EXPECT_EQ(server.client(n).state, HOST_CLIENT_FREE);
    EXPECT_EQ(server.client(n).dropReason, "User info too long.");
}
} // namespace
