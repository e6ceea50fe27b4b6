// Connection helpers and session rules on their own.
#include <gtest/gtest.h>

#include <cstring>

#include "g_clients.h"

namespace
{
struct NameCase
{
    const char* in;
    const char* out;
};

TEST(ClientCleanName, Cases)
{
    const NameCase cases[] = {
        {"   ^1^2", "UnnamedPlayer"}, // blanks and colour codes only
        {"^1   x", "^1   x"},         // blanks after a colour code are not leading
        {"a    b", "a   b"},          // four blanks shrink to three
        {"name^", "name"},            // a trailing caret is dropped
        {"", "UnnamedPlayer"},
        {"Al\x01ph\x7f"
         "a\n",
         "Alpha"}, // control bytes never reach logs or chat
        {"line\nKill: 1 2 3", "lineKill: 1 2 3"},
    };
    for (const NameCase& c : cases)
    {
        char out[36];
        ClientCleanName(c.in, out, sizeof(out));
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST(ClientCleanName, LongNamesKeep35Characters)
{
    char out[36];
    ClientCleanName("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", out, sizeof(out));
    EXPECT_EQ(strlen(out), 35u);
    ClientCleanName("^1abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", out, sizeof(out));
    EXPECT_EQ(strlen(out), 35u);
    EXPECT_EQ(strncmp(out, "^1abc", 5), 0);
}

struct LivesCase
{
    float timelimit;
    int elapsed;
    int maxlives;
    int expected;
};

TEST(ComputeMaxLives, ShareOfTheRemainingTime)
{
    const LivesCase cases[] = {
        {10, 300000, 5, 2},              // 4 x 0.5
        {10, 300000, 4, 2},              // 3 x 0.5 = 1.5, raised
        {10, 0, 3, 2},                   // the full share
        {0, 300000, 5, (int)0x80000000}, // no time limit: unlimited
    };
    for (const LivesCase& c : cases)
    {
        level.startTime = 1000;
        level.time = 1000 + c.elapsed;
        g_timelimit.value = c.timelimit;
        EXPECT_EQ(G_ComputeMaxLives(nullptr, c.maxlives), c.expected) << c.timelimit;
    }
}

TEST(Session, RankFromSkillLevels)
{
    gclient_t cl = {};
    const float points[7] = {140, 0, 150, 0, 20, 0, 0};
    memcpy(cl.sess.skillpoints, points, sizeof(points));
    G_CalcRank(&cl);
    EXPECT_EQ(cl.sess.rank, 5);
    const float lower[7] = {90, 50, 0, 0, 0, 0, 0};
    memcpy(cl.sess.skillpoints, lower, sizeof(lower));
    G_CalcRank(&cl);
    EXPECT_EQ(cl.sess.rank, 3);
}

TEST(Session, RankRecomputesLevelsAndScore)
{
    gclient_t cl = {};
    const float points[7] = {19.9f, 20.5f, 49.9f, 90, 139.5f, 140, 0.75f};
    memcpy(cl.sess.skillpoints, points, sizeof(points));
    G_CalcRank(&cl);
    const int levels[7] = {0, 1, 1, 3, 3, 4, 0};
    for (int k = 0; k < 7; k++)
        EXPECT_EQ(cl.sess.skill[k], levels[k]) << k;
    // the running sum is cut to whole points after every skill
    EXPECT_EQ(cl.ps.persistant[PERS_SCORE], 19 + 20 + 49 + 90 + 139 + 140);
    EXPECT_EQ(cl.sess.rank, 4);

    // negative points leave the level as it was; 317 - 2.5 is cut to 314 before the
    // last 0.75 is added
    cl.sess.skillpoints[5] = -2.5f;
    G_CalcRank(&cl);
    EXPECT_EQ(cl.sess.skill[5], 4);
    EXPECT_EQ(cl.ps.persistant[PERS_SCORE], 314);
}

TEST(Session, SwapExchangesTeamsAndTeamBits)
{
    gclient_t cl = {};
    cl.sess.sessionTeam = TEAM_AXIS;
    cl.sess.spec_invite = 1 | 8;
    cl.sess.spec_team = 2;
    G_ClientSwap(&cl);
    EXPECT_EQ(cl.sess.sessionTeam, TEAM_ALLIES);
    EXPECT_EQ(cl.sess.spec_invite, 2);
    EXPECT_EQ(cl.sess.spec_team, 1);
    cl.sess.sessionTeam = TEAM_SPECTATOR;
    G_ClientSwap(&cl);
    EXPECT_EQ(cl.sess.sessionTeam, TEAM_SPECTATOR);
}
// the view's delta is the spawn angle in 16-bit units minus the command's angle, wrapping in
// 32 bits whatever the command held
TEST(ClientViewAngle, DeltaWrapsWhateverTheCommandHeld)
{
    static gentity_t ent;
    static gclient_t client;
    memset(&ent, 0, sizeof(ent));
    memset(&client, 0, sizeof(client));
    ent.client = &client;
    client.pers.cmd.angles[0] = -2147483647 - 1;
    client.pers.cmd.angles[1] = -2147473647;
    client.pers.cmd.angles[2] = 100;
    const vec3_t view = {0, 180, 90};
    SetClientViewAngle(&ent, view);
    EXPECT_EQ(client.ps.delta_angles[0], -2147483647 - 1);
    EXPECT_EQ(client.ps.delta_angles[1], -2147460881); // 32768 + 2147473647 - 2^32
    EXPECT_EQ(client.ps.delta_angles[2], 16384 - 100);
    EXPECT_EQ(client.ps.viewangles[1], 180.0f);
}

} // namespace
