/*
 * Drives the chat commands as clients would send them and checks which clients receive a server
 * command and its exact text. Clients are put straight into their slots, their state is set by
 * hand, and the host's record is then read per client. That record grows through a test unless it
 * is cleared, so later counts include earlier messages.
 */
#include "commands_fixture.h"

using Chat = CommandsTest;

TEST_F(Chat, SayReachesEverybodyWithTheExactText)
{
    AddClient(0, TEAM_AXIS, "^1Al^7ice");
    AddClient(1, TEAM_ALLIES, "Bob");
    ClientSays(0, "say hello there");
    // The colour codes inside the name are gone: "^1Al^7ice" arrives as "Alice", and the ^7 codes
    // around the colon belong to the message format.
    EXPECT_EQ(LastCommandTo(1), "chat \"Alice^7: ^7hello there\" 0 0");
    EXPECT_EQ(LastCommandTo(0), "chat \"Alice^7: ^7hello there\" 0 0");
}

TEST_F(Chat, TeamChatReachesOnlyTheTeam)
{
    AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_ALLIES, "Bob");
    AddClient(2, TEAM_AXIS, "Carl");
    ClientSays(0, "say_team go");
    EXPECT_EQ(LastCommandTo(2), "tchat \"[lof]^1Alice^7: ^7go\" 0 1");
    EXPECT_TRUE(CommandsTo(1).empty());
    ClientSays(0, "say_teamnl quiet");
    // The nl form goes out as plain chat with the name in parentheses and a last number of 0
    // instead of 1, yet it is still kept within the team.
    EXPECT_EQ(LastCommandTo(2), "chat \"(^1Alice^7): ^7quiet\" 0 0");
    EXPECT_TRUE(CommandsTo(1).empty());
}

TEST_F(Chat, SpectatorsAndTheDeadReachOnlyTheirLike)
{
    AddClient(0, TEAM_SPECTATOR, "Spec");
    AddClient(1, TEAM_AXIS, "Alive");
    gentity_t* dead = AddClient(2, TEAM_ALLIES, "Dead");
    gentity_t* other = AddClient(3, TEAM_AXIS, "Other");
    Kill(dead);
    Kill(other);
    ClientSays(0, "say hi");
    EXPECT_EQ(CommandsTo(0).size(), 1u);
    EXPECT_TRUE(CommandsTo(1).empty());
    EXPECT_TRUE(CommandsTo(2).empty());
    host.serverCommands.clear();
    ClientSays(2, "say ouch");
    EXPECT_TRUE(CommandsTo(1).empty());
    // The two dead players are on opposite teams, so it is being dead that joins them here, not
    // the team.
    EXPECT_EQ(CommandsTo(3).size(), 1u);
    EXPECT_EQ(CommandsTo(0).size(), 0u); // a spectator is alive by its health stat

    host.serverCommands.clear();
    // Being a referee lifts the separation: the same spectator now reaches both the living and the
    // dead.
    g_clients[0].sess.referee = 1;
    ClientSays(0, "say listen");
    EXPECT_EQ(CommandsTo(1).size(), 1u);
    EXPECT_EQ(CommandsTo(2).size(), 1u);
}

TEST_F(Chat, IgnoreHidesTheSpeaker)
{
    AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_AXIS, "Bob");
    ClientSays(1, "ignore Alice");
    ClientSays(0, "say hi");
    EXPECT_TRUE(CommandsTo(1).empty());
    // The different case is deliberate: the name must match without regard to it.
    ClientSays(1, "unignore ALICE");
    ClientSays(0, "say hi");
    // A count of one covers the whole test so far: the first message stayed hidden, and neither
    // ignore nor unignore sent Bob a reply.
    EXPECT_EQ(CommandsTo(1).size(), 1u);
    ClientSays(1, "ignore");
    EXPECT_EQ(LastCommandTo(1), "print \"usage: Ignore <clientname>.\n\"\n");
}

TEST_F(Chat, MutedPlayersAreSilent)
{
    gentity_t* ent = AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_AXIS, "Bob");
    ent->client->sess.muted = ktrue;
    ClientSays(0, "say hi");
    ClientSays(0, "say_team hi");
    // Nothing went to anyone, so the muted speaker gets no refusal text either.
    EXPECT_TRUE(host.serverCommands.empty());
    ClientSays(0, "say_teamnl hi"); // the row skips the dispatcher's checks
    EXPECT_EQ(CommandsTo(1).size(), 1u);
}

TEST_F(Chat, TeamChatRefusals)
{
    AddClient(0, TEAM_SPECTATOR, "Spec");
    gentity_t* dead = AddClient(1, TEAM_AXIS, "Dead");
    gentity_t* follower = AddClient(2, TEAM_AXIS, "Follower");
    AddClient(3, TEAM_AXIS, "Alive");
    Kill(dead);
    // Health stays at 100, so the refusal below can only come from the follow flag and not from
    // the check for the dead.
    follower->client->ps.pm_flags |= PMF_FOLLOW;
    ClientSays(0, "say_team x");
    EXPECT_EQ(LastCommandTo(0), "print \"Can't team chat as spectator\n\"\n");
    ClientSays(1, "say_buddy x");
    EXPECT_EQ(LastCommandTo(1), "print \"Can't team chat when dead\n\"\n");
    ClientSays(2, "say_team x");
    EXPECT_EQ(LastCommandTo(2), "print \"Can't team chat when following\n\"\n");
    Cvar("gamestate", "2");
    ClientSays(3, "vsay_team Medic");
    EXPECT_EQ(LastCommandTo(3), "print \"Can't voice chat in intermission\n\"\n");
    // Both refusals apply to this client, a spectator during intermission; the answer shows that
    // the spectator check comes first.
    ClientSays(0, "vsay_team Medic");
    EXPECT_EQ(LastCommandTo(0), "print \"Can't voice chat as spectator\n\"\n");
}

TEST_F(Chat, VoiceBudgetAllowsFourQuickChats)
{
    Cvar("gamestate", "0");
    Cvar("g_voiceChatsAllowed", "4");
    gentity_t* ent = AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_AXIS, "Bob");
    AddClient(2, TEAM_ALLIES, "Carl");
    // The fractions show how the position is sent: it is cut toward zero, so 10.7 becomes 10 and
    // -3.5 becomes -3, where rounding down would give -4.
    VectorSet(ent->s.pos.trBase, 10.7f, -3.5f, 64);
    for (int i = 0; i < 4; i++)
        ClientSays(0, "vsay_team NeedAmmo");
    EXPECT_EQ(CommandsTo(1).size(), 4u);
    EXPECT_EQ(LastCommandTo(1), "vtchat 0 0 49 NeedAmmo 10 -3 64");
    EXPECT_TRUE(CommandsTo(2).empty());
    // No frame runs between the calls, so no level time passes in which the budget could recover,
    // and the fifth message is refused to the speaker alone.
    ClientSays(0, "vsay_team NeedAmmo");
    EXPECT_EQ(LastCommandTo(0), "cpm \"^1Spam Protection^7: VoiceChat ignored\n\"");
    EXPECT_EQ(CommandsTo(1).size(), 4u);
}

TEST_F(Chat, VoiceToEverybodyCarriesTheTeamColourCode)
{
    gentity_t* ent = AddClient(0, TEAM_ALLIES, "Alice");
    AddClient(1, TEAM_AXIS, "Bob");
    // Called directly, with null as the second argument, the message reaches a player of the other
    // team; unlike vtchat, the text carries no position.
    G_Voice(ent, nullptr, CHAT_ALL, "Hi", kfalse);
    EXPECT_EQ(LastCommandTo(1), "vchat 0 0 52 Hi");
}
