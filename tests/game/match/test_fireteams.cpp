// Fireteams in the real server module: the fireteam client command, its prompts
// answered through "vote", configuration strings 893 and up, and the
// once-a-second "vkrftinfo" status lines.
#include <sstream>

#include "match_host_fixture.h"

namespace
{
const int kFireteamCs = 893;

class Fireteams : public MatchHostTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MatchHostTest::SetUp());
        // several players on one team
        server.cvars().set("g_teamForceBalance", "0", HOST_SET_CONSOLE);
        server.cvars().set("g_lms_teamForceBalance", "0", HOST_SET_CONSOLE);
    }
    // players that read the status line (extended with gear)
    int player(const std::string& name, const char* team, bool gear = true)
    {
        return join(name + "\\vkrft\\1\\vkrftgear\\" + (gear ? "1" : "0"), team);
    }
    void say(int n, const std::string& command) { server.clientCommand(n, command); }
    std::string cs(int index) { return server.configstring(kFireteamCs + index); }
};

TEST_F(Fireteams, ApplyInviteAndLeaveKeepTheMemberMaskAndLeader)
{
    start();
    ASSERT_EQ(player("Alpha", "r"), 0);
    ASSERT_EQ(player("Bravo", "r"), 1);
    ASSERT_EQ(player("Charlie", "r"), 2);
    frames(2);
    say(0, "fireteam create");
    EXPECT_EQ(cs(0), "\\id\\0\\l\\0\\c\\0000000000000001");
    // application by identity name, answered by the leader
    size_t leaderSeen = mark(0), applicantSeen = mark(1);
    say(1, "fireteam apply alpha");
    EXPECT_EQ(received(1, applicantSeen), "application -1\n");
    EXPECT_EQ(received(0, leaderSeen), "application 1\n");
    say(0, "vote yes");
    EXPECT_EQ(cs(0), "\\id\\0\\l\\0\\c\\0000000000000003");
    // invitation by number n for client n - 1, answered by the invited player
    size_t invitedSeen = mark(2);
    say(0, "fireteam invite 3");
    EXPECT_EQ(received(2, invitedSeen), "invitation 0\n");
    say(2, "vote yes");
    EXPECT_EQ(cs(0), "\\id\\0\\l\\0\\c\\0000000000000007");
    // the leader leaves: the next in join order leads, the others are told
    size_t bravoSeen = mark(1);
    say(0, "fireteam leave");
    EXPECT_EQ(cs(0), "\\id\\0\\l\\1\\c\\0000000000000006");
    EXPECT_TRUE(contains(received(1, bravoSeen), "cpm \"Alpha has left the Fireteam\"\n\n"));
    say(1, "fireteam kick Charlie");
    EXPECT_EQ(cs(0), "\\id\\0\\l\\1\\c\\0000000000000002");
    say(1, "fireteam leave");
    EXPECT_EQ(cs(0), "\\id\\-1");
}

TEST_F(Fireteams, RefusalsAndUsageLinesGoToTheCaller)
{
    start();
    ASSERT_EQ(player("Alpha", "r"), 0);
    ASSERT_EQ(player("Delta", "b"), 1);
    int watcher = player("Watcher", "s");
    ASSERT_GE(watcher, 0);
    frames(2);
    struct Case
    {
        int who;
        const char* command;
        const char* reply;
    } cases[] = {
        {watcher, "fireteam create", "cpm \"Only players on a team can create a fireteam\"\n\n"},
        {0, "fireteam", "cpm \"usage: fireteam <create|leave|apply|invite>\"\n\n"},
        {0, "fireteam invite", "cpm \"usage: fireteam invite <clientname|clientnumber>\"\n\n"},
        {0, "fireteam apply", "cpm \"usage: fireteam apply <fireteamname|fireteamnumber>\"\n\n"},
        {0, "fireteam disband", "cpm \"You are not the leader of a fireteam\"\n\n"},
        {0, "fireteam invite 99", "cpm \"Invalid client selected\"\n\n"},
        {0, "fireteam apply 12", "cpm \"The Fireteam you requested does not exist\"\n\n"},
        {0, "fireteam create", ""},
        {0, "fireteam create", "cpm \"You are already on a fireteam, leave it first\"\n\n"},
        {0, "fireteam invite Delta",
         "cpm \"You are not on the same team as the other player\"\n\n"},
        {0, "fireteam nonsense", ""},
    };
    // each message carries its own line end
    for (const Case& c : cases)
    {
        size_t seen = mark(c.who);
        say(c.who, c.command);
        EXPECT_EQ(received(c.who, seen), c.reply) << c.command;
    }
}

TEST_F(Fireteams, ATeamsSeventhFireteamIsRefused)
{
    start();
    for (int i = 0; i < 7; i++)
        ASSERT_EQ(player("P" + std::to_string(i), "r"), i);
    frames(2);
    for (int i = 0; i < 6; i++)
        say(i, "fireteam create");
    EXPECT_EQ(cs(5), "\\id\\5\\l\\5\\c\\0000000000000020");
    size_t seen = mark(6);
    say(6, "fireteam create");
    EXPECT_EQ(received(6, seen), "cpm \"No free fireteams available\"\n\n");
    // the other team still has its own six
    ASSERT_EQ(player("Blue", "b"), 7);
    frames(1);
    say(7, "fireteam create");
    EXPECT_EQ(cs(6), "\\id\\0\\l\\7\\c\\0000000000000080");
}

TEST_F(Fireteams, MembersGetTheStatusLineInTheFormTheyAskFor)
{
    start();
    ASSERT_EQ(player("Alpha", "r"), 0);
    ASSERT_EQ(player("Bravo", "r", false), 1);
    ASSERT_EQ(join("Charlie", "r"), 2);
    frames(2);
    say(0, "fireteam create");
    say(0, "fireteam invite Bravo");
    say(1, "vote yes");
    say(0, "fireteam invite Charlie");
    say(2, "vote yes");
    ASSERT_EQ(cs(0), "\\id\\0\\l\\0\\c\\0000000000000007");
    gentity_t* a = entity(0);
    gentity_t* b = entity(1);
    size_t seenA = mark(0), seenB = mark(1), seenC = mark(2);
    frames(30);
    char expectA[64], expectB[64];
    snprintf(expectA, sizeof(expectA), " 0 %d 0 %d %d %d 0", a->health, (int)a->r.currentOrigin[0],
             (int)a->r.currentOrigin[1], (int)a->r.currentOrigin[2]);
    snprintf(expectB, sizeof(expectB), " 1 %d 0 %d %d %d 0", b->health, (int)b->r.currentOrigin[0],
             (int)b->r.currentOrigin[1], (int)b->r.currentOrigin[2]);
    std::string weaponA = " " + std::to_string(a->client->ps.weapon) + " " +
                          std::to_string(a->client->sess.playerType);
    std::string gotA = received(0, seenA), gotB = received(1, seenB);
    EXPECT_TRUE(contains(gotA, std::string("vkrftinfo 0 3") + expectA + weaponA)) << gotA;
    EXPECT_TRUE(contains(gotB, std::string("vkrftinfo 0 3") + expectA + expectB)) << gotB;
    // without vkrft nothing is sent
    EXPECT_FALSE(contains(received(2, seenC), "vkrftinfo"));
}
// the fireteam voice chat lists its receivers first: the voice text starts after the list,
// however long it is, and a list longer than the command is no chat at all
TEST_F(Fireteams, BuddyVoiceTextStartsAfterTheWholeList)
{
    server.cvars().set("g_voiceChatsAllowed", "1000", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(player("Alpha", "r"), 0);
    ASSERT_EQ(player("Bravo", "r"), 1);
    server.cvars().set("gamestate", "0", HOST_SET_MODULE); // voice chats are for play
    frames(2);
    say(0, "fireteam create");
    say(0, "fireteam invite 2");
    say(1, "vote yes");
    ASSERT_EQ(cs(0), "\\id\\0\\l\\0\\c\\0000000000000003");
    const struct
    {
        const char* count;
        int listed;     // numbers written after the count
        const char* id; // the voice text Bravo hears, null for none
    } cases[] = {
        {"1", 1, "Medic"}, {"64", 64, "Medic"}, {"65", 65, "Medic"},        {"200", 200, "Medic"},
        {"0", 0, "Medic"}, {"5", 1, nullptr},   {"2147483647", 3, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        std::string command = std::string("vsay_buddy -1 ") + c.count;
        for (int i = 0; i < c.listed; i++)
            command += " 1";
        command += " Medic";
        const size_t seen = mark(1);
        say(0, command);
        const std::string got = received(1, seen);
        if (!c.id)
        {
            EXPECT_EQ(got, "");
            continue;
        }
        // "vbchat <voice only> <sender> <colour> <id> <x> <y> <z>"
        const size_t at = got.find("vbchat 0 0 ");
        ASSERT_NE(at, std::string::npos) << got;
        std::istringstream words(got.substr(at + 11));
        std::string colour, id, x;
        words >> colour >> id >> x;
        EXPECT_EQ(id, c.id) << got;
    }
}

} // namespace
