#include "commands_fixture.h"

using Team = CommandsTest;

TEST_F(Team, DeploymentCommandJoinsAndLatchesTheLoadout)
{
    Cvar("gamestate", "2");
    gentity_t* ent = AddClient(0, TEAM_SPECTATOR, "Alice");
    ClientSays(0, "team r 2 43 39 0 0");
    EXPECT_EQ(ent->client->sess.sessionTeam, TEAM_AXIS);
    EXPECT_EQ(ent->client->sess.latchPlayerType, 2);
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon2, 39);
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon3, 0);
    EXPECT_EQ(ent->client->sess.vkrSetupFlags, 0);

    ent->client->ps.stats[STAT_CAPTUREHOLD_BLUE] = 0x1234;
    ent->client->ps.clientNum = 0;
    int answer = G_DeployHandshake(0x1234, 0);
    ClientSays(0, va("team r 9 43 40 0 %d", answer));
    EXPECT_EQ(ent->client->sess.vkrSetupFlags, 2);
    EXPECT_EQ(ent->client->sess.latchPlayerType, 0); // class 9 is out of range
    EXPECT_EQ(ent->client->sess.latchPlayerWeapon2, 40);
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
    EXPECT_EQ(CommandsTo(0).front(),
              "cp \"You cannot switch during a match, please wait until the round ends.\n\"");
}

TEST_F(Team, BalanceRefusesTheLargerTeam)
{
    Cvar("gamestate", "2");
    Cvar("g_teamForceBalance", "1");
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
    Cmd_FollowCycle_f(ent, 1);
    EXPECT_EQ(ent->client->sess.spectatorState, SPECTATOR_FREE);
    EXPECT_EQ(ent->client->sess.spectatorClient, 0);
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
    a->client->sess.spawnObjectiveIndex = 2;
    g_clients[1].sess.spawnObjectiveIndex = 0;
    G_UpdateSpawnCounts();
    EXPECT_EQ(host.Configstring(CS_MULTI_SPAWNTARGETS), "\\t\\1\\c\\1");
    EXPECT_EQ(host.Configstring(CS_MULTI_SPAWNTARGETS + 1), "\\t\\257\\c\\1");
}
