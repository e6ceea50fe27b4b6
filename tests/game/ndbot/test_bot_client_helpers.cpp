// The server bot helpers kept with the module: a random bot added or removed through the
// console, and a bot client whose built-in AI cannot be set up.
#include <gtest/gtest.h>

#include "g_bot_clients.h"
#include "game/clients/scripted_world.h"

namespace
{

class BotClientHelpers : public WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        level.maxclients = 8;
    }

    static void AddBot(int num, team_t team, clientConnected_t state = CON_CONNECTED)
    {
        gentity_t* e = AddClient(num, team);
        e->r.svFlags |= SVF_BOT;
        e->client->pers.connected = state;
    }
};

TEST_F(BotClientHelpers, RandomBotIsAddedWithTheTeamWord)
{
    const struct
    {
        int team;
        const char* command;
    } cases[] = {
        {TEAM_AXIS, "addbot 0 red 0\n"},
        {TEAM_ALLIES, "addbot 0 blue 0\n"},
        {-1, "addbot 0  0\n"},
        {TEAM_SPECTATOR, "addbot 0  0\n"},
    };
    for (const auto& c : cases)
    {
        world.commands.clear();
        G_AddRandomBot(c.team);
        EXPECT_EQ(world.commands, c.command) << c.team;
    }
}

TEST_F(BotClientHelpers, RandomBotRemovalKicksTheFirstConnectedBotOfTheTeam)
{
    player->client->pers.connected = CON_CONNECTED; // a human: never kicked
    AddBot(3, TEAM_AXIS, CON_CONNECTING);
    AddBot(4, TEAM_AXIS);
    AddBot(5, TEAM_ALLIES);
    const struct
    {
        int team;
        bool found;
        const char* command;
    } cases[] = {
        {TEAM_ALLIES, true, "clientkick 5\n"},
        {TEAM_AXIS, true, "clientkick 4\n"},
        {-1, true, "clientkick 4\n"},
        {TEAM_SPECTATOR, false, ""},
    };
    for (const auto& c : cases)
    {
        world.commands.clear();
        EXPECT_EQ(G_RemoveRandomBot(c.team) != kfalse, c.found) << c.team;
        EXPECT_EQ(world.commands, c.command) << c.team;
    }
}

TEST_F(BotClientHelpers, ABotWhoseAICannotBeSetUpIsDropped)
{
    AddBot(4, TEAM_AXIS);
    // the scripted host loads no bot character, so the set-up fails
    EXPECT_FALSE(G_BotConnect(4));
    ASSERT_EQ(world.dropped.size(), 1u);
    EXPECT_EQ(world.dropped[0].first, 4);
    EXPECT_EQ(world.dropped[0].second, "BotAISetupClient failed");
}

TEST_F(BotClientHelpers, NoArenaInfoIsHeldForAnyMap)
{
    // the server reads no arena files: every map lookup finds none
    EXPECT_EQ(G_GetArenaInfoByMap("oasis"), nullptr);
    EXPECT_EQ(G_GetArenaInfoByMap(""), nullptr);
}

} // namespace
