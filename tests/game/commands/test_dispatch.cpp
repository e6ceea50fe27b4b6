/*
 * Drives client commands from the typed words to their visible result. Most tests add clients,
 * send a line as one of them with ClientSays, then compare the server command recorded for that
 * client or the fields the command changed. A few call the argument, text and client lookup
 * helpers directly. Recorded commands pile up in the host, so a test that expects silence needs a
 * list that is empty beforehand.
 */
#include "commands_fixture.h"
#include "comma_locale.h"

using Dispatch = CommandsTest;

TEST_F(Dispatch, UnknownAndClientSideWordsGetTheUnknownReply)
{
    AddClient(0, TEAM_AXIS, "Alice");
    // The "commands" reply lists this word, yet sent to the game it gets the same answer as a
    // made-up one.
    ClientSays(0, "currenttime");
    EXPECT_EQ(LastCommandTo(0), "print \"unknown cmd[lof] currenttime\n\"");
    ClientSays(0, "nosuchthing");
    EXPECT_EQ(LastCommandTo(0), "print \"unknown cmd[lof] nosuchthing\n\"");
}

TEST_F(Dispatch, VsayProducesNothing)
{
    AddClient(0, TEAM_AXIS, "Alice");
    // Bob is on Alice's team, so a voice message passed on to him would show up in the recorded
    // commands as well.
    AddClient(1, TEAM_AXIS, "Bob");
    ClientSays(0, "vsay hello");
    EXPECT_TRUE(host.serverCommands.empty());
}

TEST_F(Dispatch, HelpOfTheTeamRow)
{
    AddClient(0, TEAM_SPECTATOR, "Alice");
    ClientSays(0, "team ?");
    EXPECT_EQ(LastCommandTo(0),
              "print \"\n^3team <b|r|s|none>:^7 Joins a team (b = allies, r = axis, "
              "s = spectator)\n\n\"");
    // The "?" has to be taken as a request for help before any team is parsed, so the player stays
    // a spectator.
    EXPECT_EQ(g_clients[0].sess.sessionTeam, TEAM_SPECTATOR);
}

TEST_F(Dispatch, IntermissionRefusesLaterWordsButNotAnytimeRows)
{
    Cvar("gamestate", "3");
    AddClient(0, TEAM_AXIS, "Alice");
    level.intermissiontime = level.time;
    ClientSays(0, "follow 1");
    EXPECT_EQ(LastCommandTo(0), "print \"^3follow^7 not allowed during intermission.\n\"");
    // A word that no row knows is refused in the same way, so the intermission check comes before
    // the unknown reply.
    ClientSays(0, "whatever");
    EXPECT_EQ(LastCommandTo(0), "print \"^3whatever^7 not allowed during intermission.\n\"");
    host.serverCommands.clear();
    ClientSays(0, "ready");
    // handled by its row: the match is not in warmup, so it is in progress
    EXPECT_EQ(LastCommandTo(0), "cpm \"Match is already in progress!\n\"");
}

TEST_F(Dispatch, CommandListHasEightLines)
{
    AddClient(0, TEAM_AXIS, "Alice");
    ClientSays(0, "commands");
    std::vector<std::string> out = CommandsTo(0);
    // One heading, eight rows of names and the closing hint make ten commands; out[1] to out[8]
    // are the rows.
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(out[0], "cpm \"^5\nAvailable Pelm Game-Commands:\n----------------------------\n\"");
    // Each name is padded to 17 characters, four to a row: "+stats" takes 11 spaces, "currenttime"
    // 6.
    EXPECT_EQ(out[1],
              "print \"^3+stats           currenttime      ref              team             \n\"");
    EXPECT_EQ(out[9], "cpm \"\nType: ^3\\command_name ?^7 for more information\n\"");
}

TEST_F(Dispatch, ConcatArgsStopsBeforeAnArgumentThatDoesNotFit)
{
    // With the separator the first two arguments need 1000 + 1 + 30 = 1031 characters. Joining
    // stops for good at the one that does not fit: the short "c" after it is left out too, and the
    // space already written stays.
    host.args = {"say", std::string(1000, 'a'), std::string(30, 'b'), "c"};
    std::string line = ConcatArgs(1);
    EXPECT_EQ(line, std::string(1000, 'a') + " ");
    host.args = {"say", "one", "two"};
    EXPECT_EQ(std::string(ConcatArgs(1)), "one two");
    // A start index past the last argument gives an empty string.
    EXPECT_EQ(std::string(ConcatArgs(5)), "");
}

TEST_F(Dispatch, SanitizeStringDropsColoursAndControls)
{
    char out[64];
    // The colour codes ^1 and ^7 go as pairs, the escape character takes the X after it along, and
    // the tab and the final lone ^ are dropped. What is left, "RedMan", is lowered because of the
    // last argument.
    SanitizeString("^1Re^7d\x1b"
                   "X\tMan^",
                   out, sizeof(out), ktrue);
    EXPECT_STREQ(out, "redman");
}

TEST_F(Dispatch, SanitizeStringStopsAtTheOutputSize)
{
    char out[8];
    memset(out, 'z', sizeof(out));
    // The size counts the terminator: 5 leaves room for four letters, and the colour code uses up
    // none of it.
    SanitizeString("^1ABCDEFGHIJKLMNOP", out, 5, kfalse);
    EXPECT_STREQ(out, "ABCD");
    EXPECT_EQ(out[5], 'z'); // nothing written past the given size
    // A size of 1 has room for the terminator alone.
    SanitizeString("Name", out, 1, ktrue);
    EXPECT_STREQ(out, "");
}

TEST_F(Dispatch, ClientNumberFromStringNamesBeforeNumbers)
{
    gentity_t* alice = AddClient(0, TEAM_AXIS, "Alice");
    // Without its colour code this name is "3", which is also the client's slot number.
    AddClient(3, TEAM_AXIS, "^23");
    AddClient(5, TEAM_AXIS, "Bob");
    char three[] = "3", five[] = "5", seven[] = "7", big[] = "99", bob[] = "^4BOB",
         nobody[] = "zed";
    EXPECT_EQ(ClientNumberFromString(alice, three), 3);
    // No player is called "5", so the text is read as a slot number.
    EXPECT_EQ(ClientNumberFromString(alice, five), 5);
    // Colour codes and case are ignored in the comparison, so "^4BOB" finds "Bob".
    EXPECT_EQ(ClientNumberFromString(alice, bob), 5);
    EXPECT_EQ(ClientNumberFromString(alice, seven), -1);
    EXPECT_EQ(LastCommandTo(0), "print \"Client[lof] 7 [lon]is not active\n\"");
    // An existing slot without a player and a number outside the slot range both return -1, but
    // with different replies.
    EXPECT_EQ(ClientNumberFromString(alice, big), -1);
    EXPECT_EQ(LastCommandTo(0), "print \"Bad client slot: [lof]99\n\"");
    EXPECT_EQ(ClientNumberFromString(alice, nobody), -1);
    EXPECT_EQ(LastCommandTo(0), "print \"User [lof]zed [lon]is not on the server\n\"");
}

TEST_F(Dispatch, CheatsRefusedWithoutSvCheats)
{
    gentity_t* ent = AddClient(0, TEAM_AXIS, "Alice");
    for (const char* word :
         {"give all", "god", "notarget", "noclip", "nofatigue on", "setviewpos 1 2 3 4"})
    {
        // Without this the refusal of the previous word would satisfy the check for the next one.
        host.serverCommands.clear();
        ClientSays(0, word);
        EXPECT_EQ(LastCommandTo(0), "print \"Cheats are not enabled on this server.\n\"") << word;
    }
    EXPECT_EQ(ent->flags & (FL_GODMODE | FL_NOTARGET | FL_NOFATIGUE), 0);
    EXPECT_FALSE(ent->client->noclip);
}

// the client moves its map-script camera every frame: no cheat, but only with a camera
TEST_F(Dispatch, CameraOriginFollowsTheClientWithoutSvCheats)
{
    gentity_t* ent = AddClient(0, TEAM_AXIS, "Alice");
    host.serverCommands.clear();
    ClientSays(0, "setCameraOrigin 1 2 3");
    EXPECT_TRUE(CommandsTo(0).empty()) << "no camera: nothing, and no reply";
    Cmd_StartCamera_f(ent);
    ASSERT_NE(ent->client->cameraPortal, nullptr);
    ClientSays(0, "setCameraOrigin 100 -200 300");
    // Points into the live entity state, so the check after the two-number command below would see
    // a change made by it.
    const float* origin = ent->client->cameraPortal->s.origin2;
    EXPECT_EQ(origin[0], 100.0f);
    EXPECT_EQ(origin[1], -200.0f);
    EXPECT_EQ(origin[2], 300.0f);
    ClientSays(0, "setCameraOrigin 1 2");
    EXPECT_EQ(origin[0], 100.0f) << "exactly three numbers";
    EXPECT_TRUE(CommandsTo(0).empty());
}

// "setviewpos" reads its numbers with the same helper; its teleport is not built yet
TEST_F(Dispatch, CameraOriginReadsNumbersTheSameUnderACommaLocale)
{
    Cvar("sv_cheats", "1");
    gentity_t* ent = AddClient(0, TEAM_AXIS, "Alice");
    Cmd_StartCamera_f(ent);
    ASSERT_NE(ent->client->cameraPortal, nullptr);
    // In such a locale the C library's number parsing expects a comma and stops at the point,
    // which would turn 10.5 into 10.
    KVR_USE_COMMA_LOCALE();
    ClientSays(0, "setCameraOrigin 10.5 -20.25 3e1");
    const float* origin = ent->client->cameraPortal->s.origin2;
    EXPECT_EQ(origin[0], 10.5f);
    EXPECT_EQ(origin[1], -20.25f);
    EXPECT_EQ(origin[2], 30.0f);
}

TEST_F(Dispatch, CheatsWithSvCheats)
{
    Cvar("sv_cheats", "1");
    gentity_t* ent = AddClient(0, TEAM_AXIS, "Alice");
    ClientSays(0, "god");
    EXPECT_EQ(LastCommandTo(0), "print \"godmode ON\n\"");
    ClientSays(0, "god all"); // not game type 0: an unknown word toggles
    EXPECT_EQ(LastCommandTo(0), "print \"godmode OFF\n\"");
    ClientSays(0, "noclip 2");
    EXPECT_TRUE(ent->client->noclip);
    ClientSays(0, "noclip");
    EXPECT_FALSE(ent->client->noclip);
    ClientSays(0, "notarget");
    EXPECT_EQ(LastCommandTo(0), "print \"notarget ON\n\"");

    ent->health = 50;
    ClientSays(0, "give all");
    EXPECT_EQ(ent->health, 100);
    // 262142 is 2^18 - 2: bits 1 to 17 are set and bit 0 stays clear.
    EXPECT_EQ(ent->client->ps.stats[STAT_KEYS], 262142);
    EXPECT_EQ(ent->client->sess.medals[0], 0);

    // The alive check applies even with cheats enabled.
    Kill(ent);
    ClientSays(0, "god");
    EXPECT_EQ(LastCommandTo(0), "print \"You must be alive to use this command.\n\"");
}

TEST_F(Dispatch, SetSpawnPointStoresZeroOutsideRange)
{
    gentity_t* ent = AddClient(0, TEAM_AXIS, "Alice");
    ClientSays(0, "setspawnpt 16");
    EXPECT_EQ(ent->client->sess.spawnObjectiveIndex, 0);
    // A valid value is stored in between, so the 0 checked last must come from the -2 and not from
    // the first command.
    ClientSays(0, "setspawnpt 3");
    EXPECT_EQ(ent->client->sess.spawnObjectiveIndex, 3);
    ClientSays(0, "setspawnpt -2");
    EXPECT_EQ(ent->client->sess.spawnObjectiveIndex, 0);
}

TEST_F(Dispatch, ObjectiveCameraNearestToItsTargetAfterAnUntargetedOne)
{
    AddClient(0, TEAM_AXIS, "Alice");
    gentity_t* target = &g_entities[100];
    // With the target at the world origin, the distance of each camera is its x coordinate: 500
    // for the first and 100 for the second.
    VectorSet(target->r.currentOrigin, 0, 0, 0);
    level.numLimboCams = 3;
    level.limboCams[0] = {ktrue, 100, {0, 90, 0}, {500, 0, 0}, kfalse, 1};
    level.limboCams[1] = {ktrue, 100, {0, 45, 0}, {100, 0, 0}, kfalse, 1};
    level.limboCams[2] = {kfalse, 0, {10, 0, 0}, {7, 8, 9}, kfalse, 1};
    ClientSays(0, "obj 0");
    std::vector<std::string> out = CommandsTo(0);
    ASSERT_EQ(out.size(), 2u);
    // The camera without a target comes first, as position 7 8 9, angles 10 0 0 and -1 in place of
    // a target entity. Of the two aimed at entity 100 just the nearer follows.
    EXPECT_EQ(out[0], "portalcampos 0 7 8 9 10 0 0 -1");
    EXPECT_EQ(out[1], "portalcampos 0 100 0 0 0 45 0 100");
}

TEST_F(Dispatch, KillDuringPauseDoesNothing)
{
    gentity_t* ent = AddClient(0, TEAM_AXIS, "Alice");
    level.match_pause = 130;
    ClientSays(0, "kill");
    EXPECT_EQ(ent->health, 100);
    level.match_pause = 0;
    // The same command works once the pause value is 0, so it was the pause alone that held it
    // back.
    ClientSays(0, "kill");
    EXPECT_EQ(ent->health, 0);
    EXPECT_EQ(ent->client->ps.holdable[3], 100);
}

TEST_F(Dispatch, WeaponStatIndexIsBounded)
{
    gentity_t* ent = AddClient(0, TEAM_AXIS, "Alice");
    ent->client->sess.aWeaponStats[3].atts = 12;
    ent->client->sess.aWeaponStats[3].hits = 5;
    ClientSays(0, "ws 3");
    EXPECT_EQ(LastCommandTo(0), "rws 12 5");
    // the record past the last weapon exists too and is answered
    ent->client->sess.aWeaponStats[WS_MAX].atts = 7;
    ent->client->sess.aWeaponStats[WS_MAX].hits = 2;
    // WS_MAX is 22 here, so the accepted indexes run from 0 to 22 and 23 is the first one refused.
    ClientSays(0, "ws 22");
    EXPECT_EQ(LastCommandTo(0), "rws 7 2");
    host.serverCommands.clear();
    for (const char* bad : {"ws 23", "ws -1", "ws 100000", "ws"})
        ClientSays(0, bad);
    EXPECT_TRUE(host.serverCommands.empty());
}

TEST_F(Dispatch, IntermissionStatsIgnoreBadClientNumbers)
{
    AddClient(0, TEAM_AXIS, "Alice");
    ClientSays(0, "imws 64");
    ClientSays(0, "imws -1");
    EXPECT_TRUE(host.serverCommands.empty());
    ClientSays(0, "imws 0");
    // The compared prefix is exactly 11 characters long; the rest of the reply is left unchecked.
    EXPECT_EQ(LastCommandTo(0).substr(0, 11), "imws 0 0 0 ");
}

TEST_F(Dispatch, ImreadyMarksReady)
{
    gentity_t* ent = AddClient(0, TEAM_AXIS, "Alice");
    ClientSays(0, "imready");
    EXPECT_TRUE(ent->client->pers.ready);
    // The flag has to be set in both the entity state, which other clients receive, and the player
    // state, which goes to the player.
    EXPECT_TRUE(ent->s.eFlags & EFL_READY);
    EXPECT_TRUE(ent->client->ps.eFlags & EFL_READY);
}
