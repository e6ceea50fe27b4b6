// The address the host writes under "ip": a human's user info without one is
// refused, at connect and at a later change, while bots carry none.
#include "server_fixture.h"

namespace
{
// Compared word for word with both the connect's result and the drop reason, so the two paths must
// use the same text.
const char* const kNoAddress = "Invalid user info: no address.";

// The user info has to be in the host before the call, since that is where the host's user info
// call reads it. The result is the refusal text, or null when the client is let in.
const char* Connect(int clientNum, const std::string& userinfo, bool isBot)
{
    host.userinfo[clientNum] = userinfo;
    return (const char*)CallVm(GAME_CLIENT_CONNECT, clientNum, ktrue, isBot ? ktrue : kfalse);
}

TEST_F(ServerTest, AHumanUserinfoWithoutAnAddressIsRefusedAtConnect)
{
    // Set before the level starts, because registration keeps an existing value. The first row
    // lacks both address and password yet expects the address text, which fixes the order of the
    // two checks.
    host.SetCvar("g_password", "secret");
    StartLevel();
    struct
    {
        const char* userinfo;
        const char* refusal;
    } cases[] = {
        {"\\name\\Nobody", kNoAddress},
        {"\\name\\Nobody\\ip\\", kNoAddress},
        {"\\name\\Nobody\\password\\secret", kNoAddress},
        {"\\ip\\192.0.2.4\\name\\Dave", "Invalid password"},
        {"\\ip\\192.0.2.4\\name\\Dave\\password\\secret", nullptr},
    };
    // Each case connects in its own slot, so the connection state checked belongs to that case
    // alone.
    int slot = 0;
    for (const auto& c : cases)
    {
        const char* refusal = Connect(slot, c.userinfo, false);
        if (c.refusal)
        {
            EXPECT_STREQ(refusal, c.refusal) << c.userinfo;
            EXPECT_NE(level.clients[slot].pers.connected, CON_CONNECTING) << c.userinfo;
        }
        else
        {
            EXPECT_EQ(refusal, nullptr) << c.userinfo << ": " << refusal;
            EXPECT_EQ(level.clients[slot].pers.connected, CON_CONNECTING);
        }
        slot++;
    }
    // a bot has no peer address and needs none
    EXPECT_EQ(Connect(slot, "\\name\\Botty", true), nullptr);
}

TEST_F(ServerTest, AUserinfoChangeWithoutAnAddressDropsTheClientAndChangesNothing)
{
    StartLevel();
    ASSERT_EQ(Connect(3, "\\ip\\192.0.2.4\\name\\Carol", false), nullptr);
    std::string before = host.Configstring(CS_PLAYERS + 3);
    // rfind from position 0 tests for a prefix. It proves that the stored text really holds the
    // name, so finding it equal later means something.
    ASSERT_EQ(before.rfind("n\\Carol\\", 0), 0u) << before;

    // The name changes along with the missing address, so a module that applied the name before
    // refusing would be caught below.
    host.userinfo[3] = "\\name\\Mallory";
    CallVm(GAME_CLIENT_USERINFO_CHANGED, 3);
    // The host only records the drop and doesn't disconnect the client, so the player's data can
    // still be compared afterwards.
    ASSERT_EQ(host.drops.size(), 1u);
    EXPECT_EQ(host.drops[0].first, 3);
    EXPECT_EQ(host.drops[0].second, kNoAddress);
    EXPECT_EQ(host.Configstring(CS_PLAYERS + 3), before);
    EXPECT_STREQ(level.clients[3].pers.netname, "Carol");
}
} // namespace
