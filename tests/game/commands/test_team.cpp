/*
 * Sends the commands for joining, following and leaving teams as a client would, and checks the
 * session fields, the replies and the calls to other services that follow. The tests set the match
 * state where it matters, fill slots with AddClient and then speak through ClientSays; a few call
 * the game functions directly. Clients and level data are globals, so a test that runs several
 * cases has to put back what the previous case changed.
 */
#include "commands_fixture.h"

using Team = CommandsTest;

TEST_F(Team, DeploymentCommandJoinsAndLatchesTheLoadout)
{
    Cvar("gamestate", "2");
    gentity_t* ent = AddClient(0, TEAM_SPECTATOR, "Alice");
    // The words after the team are the class, the two weapons, a third weapon and the answer to
    // the deployment handshake. An answer of 0 leaves the setup flags at 0.
    ClientSays(0, "team r 2 43 39 0 0");
    EXPECT_EQ(ent->client->sess.sessionTeam, TEAM_AXIS);
    EXPECT_EQ(ent->client->sess.latchPlayerType, 2);
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon2, 39);
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon3, 0);
    EXPECT_EQ(ent->client->sess.vkrSetupFlags, 0);

    ent->client->ps.stats[STAT_CAPTUREHOLD_BLUE] = 0x1234;
    ent->client->ps.clientNum = 0;
    // The answer is computed from the value placed in the player's stats and from the client
    // number, so both must agree with what was set just above. The matching answer turns the flags
    // to 2.
    int answer = G_DeployHandshake(0x1234, 0);
    ClientSays(0, va("team r 9 43 40 0 %d", answer));
    EXPECT_EQ(ent->client->sess.vkrSetupFlags, 2);
    EXPECT_EQ(ent->client->sess.latchPlayerType, 0); // class 9 is out of range
    // The bad class falls back to 0 by itself; the weapons of the same command are still taken.
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon2, 40);
}

TEST_F(Team, WeaponNumbersPastTheWeaponCapacityAreNoChoice)
{
    Cvar("gamestate", "2");
    gentity_t* ent = AddClient(0, TEAM_SPECTATOR, "Alice");
    // One number is too high and one is negative. Both choices become WP_NONE, but the join itself
    // goes through.
    ClientSays(0, "team r 1 203 -4 0 0");
    EXPECT_EQ(ent->client->sess.sessionTeam, TEAM_AXIS);
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon, WP_NONE);
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon2, WP_NONE);
    // every number of the 64 weapon slots is a choice, also past the classic list
    ClientSays(0, "team r 1 50 53 0 0");
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon, 50);
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon2, 53);
    // The edge of the range: 63 is the last slot and is accepted, 64 is the first number past it
    // and is not.
    ClientSays(0, "team r 1 63 64 0 0");
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon, 63);
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon2, WP_NONE);
}

TEST_F(Team, TeamWordAloneNamesTheTeam)
{
    AddClient(0, TEAM_ALLIES, "Alice");
    ClientSays(0, "team");
    EXPECT_EQ(LastCommandTo(0), "print \"Allies team\n\"");
}

TEST_F(Team, NoSwitchingDuringPlay)
{
    Cvar("gamestate", "0");
    Cvar("g_noTeamSwitching", "1");
    gentity_t* ent = AddClient(0, TEAM_ALLIES, "Alice");
    ClientSays(0, "team r 0 0 0 0 0");
    EXPECT_EQ(ent->client->sess.sessionTeam, TEAM_ALLIES);
    // Checks the first command rather than the last, so anything sent after the refusal does not
    // matter.
    EXPECT_EQ(CommandsTo(0).front(),
              "cp \"You cannot switch during a match, please wait until the round ends.\n\"");
}

TEST_F(Team, BalanceRefusesTheLargerTeam)
{
    Cvar("gamestate", "2");
    Cvar("g_teamForceBalance", "1");
    // Axis has one player and allies none, so another axis player would widen the gap.
    AddClient(1, TEAM_AXIS, "A");
    gentity_t* ent = AddClient(0, TEAM_SPECTATOR, "Alice");
    ClientSays(0, "team r 0 0 0 0 0");
    EXPECT_EQ(ent->client->sess.sessionTeam, TEAM_SPECTATOR);
    EXPECT_EQ(LastCommandTo(0), "cp \"The Terrorists have too many players.\n\"");
}

TEST_F(Team, TeamWordsResolve)
{
    team_t team;
    spectatorState_t state;
    // Starts at a value that "follow2" cannot produce, so reading -2 afterwards proves that it was
    // written.
    int spec = 5;
    G_TeamDataForString("follow2", 0, &team, &state, &spec);
    EXPECT_EQ(team, TEAM_SPECTATOR);
    EXPECT_EQ(state, SPECTATOR_FOLLOW);
    EXPECT_EQ(spec, -2);
    G_TeamDataForString("BLUE", 0, &team, &state, &spec);
    EXPECT_EQ(team, TEAM_ALLIES);
    EXPECT_EQ(state, SPECTATOR_NOT);
}

TEST_F(Team, FollowAnEmptyTeam)
{
    AddClient(0, TEAM_AXIS, "Alice");
    // Alice is the only axis player and cannot follow herself, which leaves nobody on that team to
    // watch.
    ClientSays(0, "follow axis");
    EXPECT_EQ(LastCommandTo(0),
              "print \"The ^1Terrorists^7 team would be empty!  Follow command ignored.\n\"");
}

TEST_F(Team, FollowCycleWithOnlySpectatorsChangesNothing)
{
    gentity_t* ent = AddClient(0, TEAM_SPECTATOR, "Alice");
    AddClient(1, TEAM_SPECTATOR, "Bob");
    ent->client->sess.spectatorState = SPECTATOR_FREE;
    ent->client->sess.spectatorClient = 0;
    // With no player to watch, the search has to come to an end and leave both fields as they
    // were.
    Cmd_FollowCycle_f(ent, 1);
    EXPECT_EQ(ent->client->sess.spectatorState, SPECTATOR_FREE);
    EXPECT_EQ(ent->client->sess.spectatorClient, 0);
}

// The walk wraps at both ends of the slot range and skips empty slots and the spectator. From 15,
// "follownext" passes 16 to 19 and starts again at 0 until it meets 2; from 2, "followprev" passes
// 1 and 0 and comes down from 19 to 15. The states -1 and -2 name no slot, so from them the first
// hit is 2 going up and 15 going down.
TEST_F(Team, FollowCycleVisitsEverySlotFromAnyStart)
{
    // players in slots 2 and 15 of 20 (game type 5); the spectator in slot 5
    struct Case
    {
        int from; // -1 and -2: the follow1 and follow2 states
        const char* word;
        int to;
    } cases[] = {
        {-1, "follownext", 2},  {-1, "followprev", 15}, {-2, "follownext", 2},
        {-2, "followprev", 15}, {2, "follownext", 15},  {15, "follownext", 2},
        {2, "followprev", 15},  {15, "followprev", 2},  {5, "follownext", 15},
    };
    AddClient(2, TEAM_AXIS, "Alice");
    AddClient(15, TEAM_ALLIES, "Bob");
    // The slots passed in a wrap depend on this count.
    ASSERT_EQ(level.maxclients, 20);
    gentity_t* sam = AddClient(5, TEAM_SPECTATOR, "Sam");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.word);
        sam->client->sess.spectatorState = SPECTATOR_FOLLOW;
        // Set again for every case, since the command before moved it to another player.
        sam->client->sess.spectatorClient = c.from;
        ClientSays(5, c.word);
        EXPECT_EQ(sam->client->sess.spectatorClient, c.to);
        EXPECT_EQ(sam->client->sess.spectatorState, SPECTATOR_FOLLOW);
    }
}

TEST_F(Team, LeavingFreesTheClientsCommandMapEntries)
{
    struct Case
    {
        const char* how;
        void (*leave)(int clientNum);
    } cases[] = {
        {"disconnect", [](int n) { CallVm(GAME_CLIENT_DISCONNECT, n); }},
        {"team change", [](int n) { ClientSays(n, "team b 0 0 0 0 0"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        // Both ways of leaving need a fresh map, because the lists are compared whole and Bob's
        // entries of the first round could still be in them.
        ResetServiceCalls();
        AddClient(3, TEAM_AXIS, "Alice");
        AddClient(4, TEAM_AXIS, "Bob");
        for (int team = 0; team < 2; team++)
        {
            AddCommandMapEntry(team, 3, -1);
            AddCommandMapEntry(team, 4, -1);
        }
        // seen alone by two viewers of the first team, and Bob by one
        AddCommandMapEntry(0, 3, 5);
        AddCommandMapEntry(0, 4, 5);
        AddCommandMapEntry(0, 3, 7);
        c.leave(3);
        typedef std::vector<std::pair<int, int>> Entries;
        // All three entries of client 3 are gone, the shared one and those for viewers 5 and 7,
        // while Bob's two keep their order.
        EXPECT_EQ(CommandMapEntries(0), (Entries{{4, -1}, {4, 5}}));
        EXPECT_EQ(CommandMapEntries(1), (Entries{{4, -1}}));
    }
}

TEST_F(Team, DisconnectShutsDownTheBuiltInAIOfHostBotsOnly)
{
    AddClient(3, TEAM_AXIS, "Alice");
    gentity_t* bot = AddClient(4, TEAM_AXIS, "Robo");
    bot->r.svFlags |= SVF_BOT;
    // A human leaves first to show that nothing is shut down without the bot flag; the bot's
    // disconnect then records exactly its own number.
    CallVm(GAME_CLIENT_DISCONNECT, 3);
    EXPECT_TRUE(serviceCalls.botAIShutdowns.empty());
    CallVm(GAME_CLIENT_DISCONNECT, 4);
    EXPECT_EQ(serviceCalls.botAIShutdowns, std::vector<int>{4});
}

TEST_F(Team, ResetSetupCopiesTheWeaponsInUse)
{
    gentity_t* ent = AddClient(0, TEAM_AXIS, "Alice");
    ent->client->sess.playerType = 3;
    ent->client->sess.playerWeapon = 12;
    ClientSays(0, "rs");
    EXPECT_EQ(ent->client->sess.latchPlayerType, 3);
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon, 12);
}

TEST_F(Team, SpawnCountsFollowChoices)
{
    level.numspawntargets = 2;
    host.configstrings[CS_MULTI_SPAWNTARGETS] = "\\t\\1\\c\\0";
    host.configstrings[CS_MULTI_SPAWNTARGETS + 1] = "\\t\\257\\c\\0";
    level.axisAutoSpawn = 0;
    gentity_t* a = AddClient(0, TEAM_AXIS, "A");
    AddClient(1, TEAM_AXIS, "B");
    // Choices count from 1, so 2 means the second target. Player B's 0 is no choice and falls to
    // the axis default, target 0, which gives each target a count of 1.
    a->client->sess.spawnObjectiveIndex = 2;
    g_clients[1].sess.spawnObjectiveIndex = 0;
    G_UpdateSpawnCounts();
    EXPECT_EQ(host.Configstring(CS_MULTI_SPAWNTARGETS), "\\t\\1\\c\\1");
    EXPECT_EQ(host.Configstring(CS_MULTI_SPAWNTARGETS + 1), "\\t\\257\\c\\1");
}
