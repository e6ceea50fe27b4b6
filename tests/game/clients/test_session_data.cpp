// Session data carried across levels in host cvars: write, level start, read.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../server/fake_host.h"
#include "comma_locale.h"
#include "g_clients.h"
#include "g_match.h"

namespace
{
// Runs the session code against a fake host, so what one level writes into cvars can be inspected
// as text, or planted by hand, before it is read back. SetUp also clears the level, client and
// team records, which leaves the host's cvars as the only way for data to get from a write to a
// read.
class SessionData : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        host.Reset();
        // The game code reaches cvars and the console through the function given here, so this has
        // to come before the first call into it.
        dllEntry(FakeSyscall);
        memset(&level, 0, sizeof(level));
        level.clients = g_clients;
        memset(g_clients, 0, sizeof(g_clients));
        memset(teamInfo, 0, sizeof(teamInfo));
        g_gametype.integer = GT_KORV;
        g_gamestate.integer = GS_PLAYING;
        g_currentRound.integer = 0;
        g_swapteams.integer = 0;
        g_altStopwatchMode.integer = 0;
    }

    void TearDown() override { g_swapteams.integer = 0; }

    // Makes a slot look like a joined player: marked connected and listed in sortedClients, with
    // the count kept in step. Calling it twice for one slot without a new SetUp would list the
    // client twice.
    gclient_t* Connected(int num)
    {
        gclient_t* cl = &g_clients[num];
        cl->pers.connected = CON_CONNECTED;
        cl->ps.clientNum = num;
        level.sortedClients[level.numConnectedClients++] = num;
        return cl;
    }

    // a client record cleared like a reconnect clears it, then read back
    gclient_t* ReadBack(int num)
    {
        gclient_t* cl = &g_clients[num];
        // This also zeroes ps.clientNum, so the reader cannot take the client number from there.
        memset(cl, 0, sizeof(*cl));
        G_ReadSessionData(cl);
        return cl;
    }

    // Splits at any run of blanks, so an index into the result is the position of a field in the
    // cvar.
    static std::vector<std::string> Words(const std::string& text)
    {
        std::istringstream in(text);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        return words;
    }
};

TEST_F(SessionData, SwapTeamsReadsBackOnTheOtherSide)
{
    gclient_t* cl = Connected(4);
    cl->sess.sessionTeam = TEAM_ALLIES;
    cl->sess.spec_invite = 1;
    cl->sess.playerType = 2;
    G_WriteSessionData(kfalse);

    g_swapteams.integer = 1;
    cl = ReadBack(4);
    EXPECT_EQ(cl->sess.sessionTeam, TEAM_AXIS);
    // The invitation changes sides with the team, 1 becoming 2, while the player type below
    // belongs to no side and stays.
    EXPECT_EQ(cl->sess.spec_invite, 2);
    EXPECT_EQ(cl->sess.playerType, 2);
    // The swap must be used up, or the next level start would send everybody back to the old side.
    EXPECT_EQ(host.Cvar("g_swapteams"), "0");
}

TEST_F(SessionData, RestartStraightIntoPlayKeepsSessionStats)
{
    gclient_t* cl = Connected(0);
    cl->sess.spawnObjectiveIndex = 3;
    cl->sess.skillpoints[0] = 42.5f;
    cl->sess.medals[6] = 2;
    // Planted text that differs from the client's 42.5 points, so that an unwanted write would
    // show.
    host.SetCvar("sessionstats0", "1.00 0.00 0.00 0.00 0.00 0.00 0.00 0 0 0 0 0 0 0");

    level.warmupTime = 0;
    G_WriteClientSessionData(cl, ktrue);
    EXPECT_EQ(host.Cvar("sessionstats0"), "1.00 0.00 0.00 0.00 0.00 0.00 0.00 0 0 0 0 0 0 0");
    std::vector<std::string> fields = Words(host.Cvar("session0"));
    ASSERT_EQ(fields.size(), 33u);
    EXPECT_EQ(fields[32], "3"); // the spawn objective survives a restart only

    // With a warmup ahead, the same restart does write the totals: seven skills with two decimals,
    // then seven medal counts. medals[6] is therefore the last word.
    level.warmupTime = 5000;
    G_WriteClientSessionData(cl, ktrue);
    EXPECT_EQ(host.Cvar("sessionstats0"), "42.50 0.00 0.00 0.00 0.00 0.00 0.00 0 0 0 0 0 0 2");
    G_WriteClientSessionData(cl, kfalse);
    EXPECT_EQ(Words(host.Cvar("session0"))[32], "0");
}

TEST_F(SessionData, SkillPointsReturnByGametypeAndRound)
{
    struct Case
    {
        int gametype;
        int round;
        float expected;
    };
    const Case cases[] = {
        {GT_KORV_LMS, 0, 0},  // the first round starts from nothing
        {GT_KORV_LMS, 1, 30}, // later rounds carry the points
        {GT_KORV, 1, 0},      // gametypes below campaign never read them
        {GT_KORV_STOPWATCH, 1, 0},
    };
    for (const Case& c : cases)
    {
        // Points in skill 0 and one medal of kind 0: the two have to come back together or not at
        // all.
        host.SetCvar("sessionstats2", "30.00 0.00 0.00 0.00 0.00 0.00 0.00 1 0 0 0 0 0 0");
        g_gametype.integer = c.gametype;
        g_currentRound.integer = c.round;
        g_gamestate.integer = GS_WARMUP;
        gclient_t* cl = ReadBack(2);
        EXPECT_FLOAT_EQ(cl->sess.skillpoints[0], c.expected) << c.gametype << " " << c.round;
        // Skill 0 is the only one with points here, so the starting total equals it.
        EXPECT_FLOAT_EQ(cl->sess.startxptotal, c.expected);
        EXPECT_EQ(cl->sess.medals[0], c.expected > 0 ? 1 : 0);
    }
}

// the stored totals keep their decimal point, and read the same, under any locale
TEST_F(SessionData, SessionStatsKeepTheirDecimalsUnderACommaLocale)
{
    KVR_USE_COMMA_LOCALE();
    gclient_t* cl = Connected(0);
    // Formatted by the C library under such a locale, this would come out as 42,50, and a reader
    // that expects a point would stop at the comma and get 42.
    cl->sess.skillpoints[0] = 42.5f;
    cl->sess.skillpoints[6] = 0.25f;
    cl->sess.medals[6] = 2;
    level.warmupTime = 5000;
    G_WriteClientSessionData(cl, ktrue);
    EXPECT_EQ(host.Cvar("sessionstats0"), "42.50 0.00 0.00 0.00 0.00 0.00 0.25 0 0 0 0 0 0 2");

    static const struct
    {
        const char* stored;
        float skill0, skill6;
        int medal0, medal6;
    } rows[] = {
        {"30.75 0.00 0.00 0.00 0.00 0.00 1.5 1 0 0 0 0 0 3", 30.75f, 1.5f, 1, 3},
        {"12.5 0 0 0 0 0 0.5", 12.5f, 0.5f, 0, 0}, // the medals missing: none
        {"-2.5e1 x", -25.0f, 0.0f, 0, 0},          // stops at the first word that is no number
    };
    // A setting in which stored points are read back, as the row for round 1 of this gametype
    // shows in the test above.
    g_gametype.integer = GT_KORV_LMS;
    g_currentRound.integer = 1;
    g_gamestate.integer = GS_WARMUP;
    for (const auto& row : rows)
    {
        host.SetCvar("sessionstats2", row.stored);
        cl = ReadBack(2);
        EXPECT_FLOAT_EQ(cl->sess.skillpoints[0], row.skill0) << row.stored;
        EXPECT_FLOAT_EQ(cl->sess.skillpoints[6], row.skill6) << row.stored;
        EXPECT_EQ(cl->sess.medals[0], row.medal0) << row.stored;
        EXPECT_EQ(cl->sess.medals[6], row.medal6) << row.stored;
    }
}

// experience counts in stopwatch play only: levels at 20, 50, 90 and 140 points, a
// rank for each level a skill is the first to reach, and lost points never lose a level
TEST_F(SessionData, SkillLevelsRanksAndLostPoints)
{
    g_gametype.integer = GT_KORV_STOPWATCH;
    gclient_t* cl = Connected(0);
    cl->sess.sessionTeam = TEAM_AXIS;
    // The point functions take an entity, so the client record has to be attached to one by hand.
    gentity_t* ent = &g_entities[0];
    ent->client = cl;
    ent->inuse = ktrue;
    static const struct
    {
        float total;
        int level, rank;
    } rows[] = {{20, 1, 1}, {40, 1, 1}, {60, 2, 2}, {100, 3, 3}, {140, 4, 4}};
    // G_AddSkillPoints takes an increment while the rows hold totals. The calls therefore add 20,
    // 20, 20, 40 and 40.
    float given = 0;
    for (const auto& row : rows)
    {
        G_AddSkillPoints(ent, SK_FIRST_AID, row.total - given);
        given = row.total;
        SCOPED_TRACE(row.total);
        EXPECT_EQ(cl->sess.skill[SK_FIRST_AID], row.level);
        EXPECT_EQ(cl->sess.rank, row.rank);
        // The score equals this one total only because no other skill has points yet.
        EXPECT_EQ(cl->ps.persistant[PERS_SCORE], (int)row.total);
    }
    // from rank 4 on, one more for each skill at level 4
    G_AddSkillPoints(ent, SK_SIGNALS, 140);
    // The 140 points pass all four thresholds at once, but first aid had already reached those
    // levels, so they bring no new ranks. The step from 4 to 5 comes from a second skill standing
    // at level 4.
    EXPECT_EQ(cl->sess.skill[SK_SIGNALS], 4);
    EXPECT_EQ(cl->sess.rank, 5);

    G_LoseSkillPoints(ent, SK_FIRST_AID, 3); // 137 would be level 3: held at 140
    EXPECT_FLOAT_EQ(cl->sess.skillpoints[SK_FIRST_AID], 140);
    EXPECT_EQ(cl->sess.skill[SK_FIRST_AID], 4);
    G_AddSkillPoints(ent, SK_LIGHT_WEAPONS, 30);
    G_LoseSkillPoints(ent, SK_LIGHT_WEAPONS, 3); // 27 stays level 1
    // 30 - 3 = 27 is still above the 20 points of level 1, so the loss is taken in full, unlike
    // the one held at 140 above.
    EXPECT_FLOAT_EQ(cl->sess.skillpoints[SK_LIGHT_WEAPONS], 27);
    EXPECT_TRUE(host.Printed(" just lost 3.000000 skill points for skill "));

    g_gametype.integer = GT_KORV; // objective play keeps no experience
    G_AddSkillPoints(ent, SK_LIGHT_WEAPONS, 30);
    EXPECT_FLOAT_EQ(cl->sess.skillpoints[SK_LIGHT_WEAPONS], 27);
    // SetUp does not clear g_entities, so the link to the client record is undone here.
    ent->client = nullptr;
    ent->inuse = kfalse;
}

TEST_F(SessionData, GametypeChangeClearsScoreAndMedals)
{
    // The words are the gametype, the lock bits and the map. 2 is what a GT_KORV level writes, so
    // the last-man-standing level set below sees a change; the 3 would lock both sides if it were
    // taken.
    host.SetCvar("session", "2 3 testmap");
    host.SetCvar("sessionstats1", "30.00 0.00 0.00 0.00 0.00 0.00 0.00 4 4 4 4 4 4 4");
    host.SetCvar("session1", "2 0 1 0 3");
    host.SetCvar("fireteam0", "\\id\\0\\i\\ 1\\p\\0");
    g_gametype.integer = GT_KORV_LMS;
    // In this round the points would normally be carried over, so finding them at zero must come
    // from the gametype change.
    g_currentRound.integer = 1;
    G_InitWorldSession();
    EXPECT_TRUE(host.Printed("Gametype changed, clearing session data.\n"));
    EXPECT_TRUE(level.fResetStats);
    EXPECT_TRUE(level.newSession);
    EXPECT_FALSE(teamInfo[TEAM_AXIS].spec_lock); // locks of another gametype are not taken
    EXPECT_TRUE(level.fireTeams[0].inuse);       // fireteams are read all the same

    gclient_t* cl = &g_clients[1];
    memset(cl, 0, sizeof(*cl));
    cl->ps.persistant[PERS_SCORE] = 50;
    G_ReadSessionData(cl);
    // Only score, points and medals are dropped: the team, the first word of session1, still comes
    // through.
    EXPECT_EQ(cl->sess.sessionTeam, TEAM_ALLIES);
    EXPECT_EQ(cl->ps.persistant[PERS_SCORE], 0);
    EXPECT_FLOAT_EQ(cl->sess.skillpoints[0], 0);
    for (int k = 0; k < SK_NUM_SKILLS; k++)
        EXPECT_EQ(cl->sess.medals[k], 0);
}

TEST_F(SessionData, SpectatorLocksTravelInTheSessionCvar)
{
    teamInfo[TEAM_ALLIES].spec_lock = ktrue;
    G_WriteSessionData(kfalse);
    // One bit for each locked side: 2 for the allies alone, 1 for the axis, 3 for both.
    EXPECT_EQ(host.Cvar("session"), "2 2 testmap");

    memset(teamInfo, 0, sizeof(teamInfo));
    G_InitWorldSession();
    EXPECT_FALSE(teamInfo[TEAM_AXIS].spec_lock);
    EXPECT_TRUE(teamInfo[TEAM_ALLIES].spec_lock);
    EXPECT_FALSE(level.fResetStats);

    // The stored map name no longer matches the running one, which outside a campaign is enough to
    // reset the statistics.
    host.serverinfo = "\\mapname\\OtherMap";
    G_InitWorldSession();
    EXPECT_TRUE(level.fResetStats);
    EXPECT_TRUE(host.Printed("Map changed, clearing player stats.\n"));
}

TEST_F(SessionData, CampaignKeepsStatsAcrossMapsAndStillReadsTheRest)
{
    g_gametype.integer = GT_KORV_CAMPAIGN;
    // 4 is the campaign gametype itself, so only the map differs from the stored text. The 1 locks
    // the axis side.
    host.SetCvar("session", "4 1 firstmap");
    host.SetCvar("fireteam5", "\\id\\5\\i\\ 2\\p\\0");
    G_InitWorldSession();
    EXPECT_FALSE(level.fResetStats);
    EXPECT_TRUE(teamInfo[TEAM_AXIS].spec_lock);
    EXPECT_TRUE(level.fireTeams[5].inuse);
    EXPECT_EQ(level.fireTeams[5].joinOrder[0], 2);
}

TEST_F(SessionData, FireteamJoinOrderRoundTrip)
{
    fireteamData_t* ft = &level.fireTeams[2];
    ft->inuse = ktrue;
    ft->ident = 3;
    ft->priv = ktrue;
    // memset fills bytes, and all bits set reads as -1 in a signed element of any width, which
    // marks an empty place.
    memset(ft->joinOrder, -1, sizeof(ft->joinOrder));
    ft->joinOrder[0] = 3;
    ft->joinOrder[1] = 7;
    G_WriteSessionData(kfalse);

    std::string text = host.Cvar("fireteam2");
    // The 3 skips the key with its two backslashes, leaving from on the first character of the
    // value.
    size_t from = text.find("\\i\\") + 3;
    size_t to = text.find("\\p\\");
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(text[from], ' ');
    std::vector<std::string> members = Words(text.substr(from, to - from));
    // All 64 places are written, empty ones included; -1 appears as 255, its value as an unsigned
    // byte.
    ASSERT_EQ(members.size(), 64u);
    EXPECT_EQ(members[0], "3");
    EXPECT_EQ(members[1], "7");
    for (size_t i = 2; i < members.size(); i++)
        EXPECT_EQ(members[i], "255") << i;
    // The stored id is one less than ident, so 3 is written as 2 and gets its one back on reading.
    EXPECT_EQ(text.substr(0, 7), "\\id\\2\\i");
    EXPECT_EQ(text.substr(to), "\\p\\1");
    // Unused fireteams are written too, with id -1, so that no text from an earlier level is left
    // to be read as a team.
    EXPECT_EQ(host.Cvar("fireteam0"), "\\id\\-1");
    EXPECT_EQ(host.Cvar("fireteam11"), "\\id\\-1");

    // Cleared so that what is compared below can only have come from the cvars.
    memset(level.fireTeams, 0, sizeof(level.fireTeams));
    G_InitWorldSession();
    EXPECT_TRUE(ft->inuse);
    EXPECT_EQ(ft->ident, 3);
    EXPECT_TRUE(ft->priv);
    EXPECT_EQ(ft->joinOrder[0], 3);
    EXPECT_EQ(ft->joinOrder[1], 7);
    for (int i = 2; i < MAX_CLIENTS; i++)
        EXPECT_EQ(ft->joinOrder[i], -1) << i;
    EXPECT_FALSE(level.fireTeams[0].inuse);
}

TEST_F(SessionData, SessionCvarWithoutBlankLeavesFireteams)
{
    host.SetCvar("session", "2");
    // A well-formed fireteam: it stays unread only because the session text has no blank after its
    // first word.
    host.SetCvar("fireteam1", "\\id\\0\\i\\ 5\\p\\0");
    G_InitWorldSession();
    EXPECT_FALSE(level.fireTeams[1].inuse);
}

TEST_F(SessionData, StatisticsFollowTheResetFlag)
{
    gclient_t* cl = Connected(5);
    host.SetCvar("wstats5", "old");
    level.fResetStats = ktrue;
    G_WriteSessionData(kfalse);
    // deleted, not rewritten: the deletion leaves the client number alone
    EXPECT_EQ(host.Cvar("wstats5"), "5");

    level.fResetStats = kfalse;
    G_WriteSessionData(kfalse);
    // With the flag down the client's own statistics are written over the text, and as this client
    // has none it ends up empty.
    EXPECT_EQ(host.Cvar("wstats5"), "");

    host.SetCvar("wstats5", "5 0 0");
    cl = ReadBack(5);
    EXPECT_EQ(cl->sess.rounds, 1); // a level in play counts as a round
    g_gamestate.integer = GS_WARMUP;
    cl = ReadBack(5);
    EXPECT_EQ(cl->sess.rounds, 0);
}

TEST_F(SessionData, PlayedRoundsInCountdownResetStatistics)
{
    struct Case
    {
        int gametype;
        int rounds;
        bool reset;
    };
    const Case cases[] = {
        {GT_KORV_STOPWATCH, 1, false},
        {GT_KORV_STOPWATCH, 2, true},
        {GT_KORV, 0, false},
        {GT_KORV, 1, true},
    };
    for (const Case& c : cases)
    {
        // Run again for each row because it clears level: the reset flag raised by one row would
        // otherwise still be up in the next, and client 0 would be listed twice. It also sets the
        // gametype and game state, so the row's values have to follow it.
        SetUp();
        Connected(0)->sess.rounds = c.rounds;
        g_gametype.integer = c.gametype;
        g_gamestate.integer = GS_WARMUP_COUNTDOWN;
        G_WriteSessionData(kfalse);
        EXPECT_EQ(level.fResetStats != kfalse, c.reset) << c.gametype << " " << c.rounds;
    }
}

TEST_F(SessionData, BadCvarTextIsSurvived)
{
    host.SetCvar("session", "2 x testmap");
    host.SetCvar("fireteam0", "\\id\\4\\i\\ 999 -5 123456789012 63 abc 255\\p\\1");
    host.SetCvar("fireteam1", "\\id\\0\\i\\nospace\\p\\0");
    // The largest int: adding the one that turns a stored id into ident would overflow, so this
    // team has to be refused.
    host.SetCvar("fireteam2", "\\id\\2147483647\\i\\ 1\\p\\0");
    G_InitWorldSession();
    EXPECT_FALSE(level.fireTeams[2].inuse);
    EXPECT_TRUE(host.Printed("fireteam2: bad id"));
    const fireteamData_t* ft = &level.fireTeams[0];
    EXPECT_TRUE(ft->inuse);
    // 999, -5 and 123456789012 are no client numbers and become empty places, while 63 is the
    // highest valid one. 255 is the written form of an empty place, and the last entry lies past
    // the end of the list.
    const int expected[] = {-1, -1, -1, 63, 0, -1, -1}; // text reads as 0, like any number
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(ft->joinOrder[i], expected[i]) << i;
    for (int i = 0; i < MAX_CLIENTS; i++)
        EXPECT_EQ(level.fireTeams[1].joinOrder[i], -1);

    host.SetCvar("session6", "7 -1 99 1000 -3 64 65 66 8 -9 70 71 0 0 5000000 0 0 9");
    // The first three words parse as numbers but are not usable as points, so they become 0. They
    // still take up their places, which is why 12.5 lands in skill 3; reading stops at the x.
    host.SetCvar("sessionstats6", "nan inf 1e30 12.5 x");
    g_gametype.integer = GT_KORV_LMS;
    g_currentRound.integer = 1;
    gclient_t* cl = ReadBack(6);
    EXPECT_EQ(cl->sess.sessionTeam, TEAM_SPECTATOR);
    EXPECT_EQ(cl->sess.spectatorState, SPECTATOR_FREE);
    EXPECT_EQ(cl->sess.spectatorClient, 0);
    EXPECT_EQ(cl->sess.playerType, 0);
    EXPECT_EQ(cl->sess.playerWeapon, 0);
    EXPECT_EQ(cl->sess.latchPlayerWeapon, 0);
    EXPECT_EQ(cl->sess.vkrSessionValues[1], 0);
    EXPECT_EQ(cl->sess.coach_team, 0);
    EXPECT_FLOAT_EQ(cl->sess.skillpoints[0], 0);
    EXPECT_FLOAT_EQ(cl->sess.skillpoints[1], 0);
    EXPECT_FLOAT_EQ(cl->sess.skillpoints[2], 0);
    EXPECT_FLOAT_EQ(cl->sess.skillpoints[3], 12.5f);
    EXPECT_GE(cl->sess.rank, 0);
}

TEST_F(SessionData, NewClientStartsAsFreeSpectator)
{
    gclient_t* cl = Connected(9);
    level.time = 7000;
    // Leftovers of an earlier player in the same slot, which the initialisation has to clear.
    cl->sess.skillpoints[2] = 80;
    cl->sess.medals[1] = 3;
    cl->pers.localClient = ktrue;
    G_InitSessionData(cl);
    EXPECT_EQ(cl->sess.sessionTeam, TEAM_SPECTATOR);
    EXPECT_EQ(cl->sess.spectatorState, SPECTATOR_FREE);
    EXPECT_EQ(cl->sess.spectatorTime, 7000);
    EXPECT_FLOAT_EQ(cl->sess.skillpoints[2], 0);
    EXPECT_EQ(cl->sess.medals[1], 0);
    EXPECT_EQ(cl->sess.referee, 1);
    // No write is called in this test, so the cvar comes from G_InitSessionData itself; 3 is the
    // spectator team.
    EXPECT_EQ(Words(host.Cvar("session9"))[0], "3");
}
} // namespace
