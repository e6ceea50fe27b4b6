// Parts of the level frame: entity flags, tag following, pauses, objectives,
// spawn phases, and the start-up paths that compose commands or read keys.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "g_clients.h"
#include "g_cmds.h"
#include "server_fixture.h"

namespace
{

// Runs single frames of a level and checks what they do to entities, clients and counters, then
// compares fast routines with their general versions. The fixture only sets the map text: each
// frame test starts the level itself, so it can set cvars first. After that it writes the state
// under test straight into the level, runs one or more frames of 50 ms and reads the result. The
// tests of boxes, velocities and score rows need no frames; they feed random and extreme values to
// both versions and ask for equal answers.
class FrameTest : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        host.SetEntityText("{ \"classname\" \"worldspawn\" }");
    }
};

void NoThink(gentity_t*) {}

TEST_F(FrameTest, NodrawFollowsTheFlagAboveTheClientSlots)
{
    StartLevel();
    gentity_t* e = G_Spawn();
    e->flags = FL_NODRAW;
    // The boundary case: the flag is carried over only for entity numbers above maxclients, so
    // this one must stay untouched.
    gentity_t* atMax = &g_entities[level.maxclients];
    atMax->inuse = ktrue;
    atMax->flags = FL_NODRAW;
    RunFrames(1);
    EXPECT_TRUE(e->s.eFlags & EFL_NODRAW);
    EXPECT_FALSE(atMax->s.eFlags & EFL_NODRAW) << "entity number equal to maxclients keeps its own";
    e->flags = 0;
    RunFrames(1);
    EXPECT_FALSE(e->s.eFlags & EFL_NODRAW);
}

TEST_F(FrameTest, TaggedEntityRidesOnItsParentsTag)
{
    StartLevel();
    gentity_t* parent = G_Spawn();
    VectorSet(parent->r.currentOrigin, 10, 0, 0);
    gentity_t* child = G_Spawn();
    child->tagParent = parent;
    strcpy(child->tagName, "tag_top");
    // Yaw of 30 degrees as the base of the angle trajectory. It shows in currentAngles only once
    // the tag is found.
    child->s.apos.trBase[1] = 30;

    RunFrames(1);
    EXPECT_EQ(child->r.currentOrigin[0], 10.0f) << "no tag: the parent's origin";
    EXPECT_EQ(child->r.currentAngles[1], 0.0f) << "no tag: no angle step";

    // From here on the fake host reports a tag. The parent is not turned, so the tag's offset is
    // simply added: 10 + 1 = 11 along the first axis.
    host.tagFound = true;
    VectorSet(host.tag.origin, 1, 2, 3);
    RunFrames(1);
    EXPECT_FLOAT_EQ(child->r.currentOrigin[0], 11.0f);
    EXPECT_FLOAT_EQ(child->r.currentOrigin[1], 2.0f);
    EXPECT_FLOAT_EQ(child->r.currentOrigin[2], 3.0f);
    EXPECT_FLOAT_EQ(child->r.currentAngles[1], 30.0f);
}

TEST_F(FrameTest, PauseShiftsMissileTrajectories)
{
    StartLevel();
    gentity_t* missile = G_Spawn();
    missile->s.eType = ET_MISSILE;
    missile->methodOfDeath = MOD_DYNAMITE;
    missile->s.pos.trTime = 500;
    missile->s.effect1Time = 700;
    missile->think = NoThink;
    level.match_pause = 1;
    // Two paused frames of 50 ms move both times on by 100: 500 becomes 600 and 700 becomes 800,
    // so the missile keeps the time it had left.
    RunFrames(2);
    EXPECT_EQ(missile->s.pos.trTime, 600);
    EXPECT_EQ(missile->s.effect1Time, 800);
}

TEST_F(FrameTest, SecondBombCarrierLosesTheBomb)
{
    StartLevel();
    level.vkrDemolitionTeam = TEAM_AXIS;
    level.vkrBombCarrierCount = 2;
    // The order of possession decides who keeps the bomb: client 2 had it first, and client 5
    // loses it.
    g_clients[2].vkrBombPossessionOrder = 1;
    // Bit 0x100 of this stat marks the bomb carrier. The frame clears it for client 5 together
    // with his place in the order.
    g_clients[2].ps.stats[STAT_XP] = 0x100;
    g_clients[5].vkrBombPossessionOrder = 2;
    g_clients[5].ps.stats[STAT_XP] = 0x100;
    RunFrames(1);
    EXPECT_EQ(level.vkrBombCarrierCount, 1);
    EXPECT_EQ(g_clients[5].ps.stats[STAT_XP] & 0x100, 0);
    EXPECT_EQ(g_clients[5].vkrBombPossessionOrder, 0);
    EXPECT_EQ(g_clients[2].ps.stats[STAT_XP] & 0x100, 0x100);
    EXPECT_TRUE(host.Printed("ZENRA DEBUG: removed additional bombcarrier\n"));
}

TEST_F(FrameTest, AirStrikeCountersStopAtZero)
{
    StartLevel();
    // A frame takes 50 from each counter: 70 leaves 20, while 20 stops at 0 instead of going to
    // -30.
    level.axisBombCounter = 70;
    level.alliedBombCounter = 20;
    RunFrames(1);
    EXPECT_EQ(level.axisBombCounter, 20);
    EXPECT_EQ(level.alliedBombCounter, 0);
}

TEST_F(FrameTest, SpawnPhaseTakesOnlyOneToThree)
{
    host.SetCvar("g_gametype", "2");
    host.SetCvar("g_redlimbotime", "1000");
    StartLevel();
    for (int i = 0; i < 400; i++)
    {
        RunFrames(1);
        // The phase is only checked once a phase time has been set; before that it need not be in
        // range.
        if (level.vkrSpawnPhaseTime)
        {
            ASSERT_TRUE(level.vkrSpawnPhase >= 1 && level.vkrSpawnPhase <= 3)
                << level.vkrSpawnPhase;
        }
    }
    // Without this the test would also pass if no phase ever began and the check in the loop never
    // ran.
    EXPECT_GT(level.vkrSpawnPhaseTime, 0);
}

TEST_F(FrameTest, DefaultMapKeepsASafeNextmap)
{
    StartLevel();
    host.consoleCommands.clear();
    // A harmless value is carried across the map change, in quotes within the same command line.
    host.SetCvar("nextmap", "vstr d2");
    G_QueueDefaultMap();
    ASSERT_EQ(host.consoleCommands.size(), 1u);
    EXPECT_EQ(host.consoleCommands[0], "wait 2 ; map dev_izuzedara; set nextmap \"vstr d2\"\n");
    EXPECT_TRUE(host.Printed("nextmap is: vstr d2\n"));
    ASSERT_FALSE(host.serverCommands.empty());
    EXPECT_EQ(host.serverCommands.back().second,
              "print \"Unofficial map was specified on official server, loading default map\n\"");
}

TEST_F(FrameTest, DefaultMapDropsANextmapThatWouldEndItsQuotes)
{
    StartLevel();
    host.consoleCommands.clear();
    // The first quote would end the quoted value, and what follows the semicolon would run as
    // console commands. The whole set command is therefore left out and just the map change
    // remains.
    host.SetCvar("nextmap", "x\" ; rcon_password y ; \"");
    G_QueueDefaultMap();
    ASSERT_EQ(host.consoleCommands.size(), 1u);
    EXPECT_EQ(host.consoleCommands[0], "wait 2 ; map dev_izuzedara\n");

    host.consoleCommands.clear();
    host.SetCvar("nextmap", "");
    G_QueueDefaultMap();
    EXPECT_EQ(host.consoleCommands[0], "wait 2 ; map dev_izuzedara\n");
}

TEST_F(FrameTest, AllowteamsNamesTeamsInAnyCase)
{
    StartLevel();
    // Each team found adds its bit: axis 1 and allies 2 make 3, and cvops gives 4. An unknown word
    // adds nothing.
    const std::pair<const char*, int> cases[] = {
        {"Axis Allies", 3}, {"CVOPS", 4}, {"allies", 2}, {"", 0}, {"nobody", 0}};
    for (const auto& c : cases)
    {
        // The spawn variables hold plain char pointers, so the key and value are writable local
        // arrays that outlive the call.
        char key[] = "allowteams";
        char value[64];
        strcpy(value, c.first);
        // Puts the level in its spawning state with one key, as if the map text were being read,
        // and ends that state after the call.
        level.spawning = ktrue;
        level.numSpawnVars = 1;
        level.spawnVars[0][0] = key;
        level.spawnVars[0][1] = value;
        gentity_t e = {};
        G_SpawnAllowTeams(&e);
        level.spawning = kfalse;
        EXPECT_EQ(e.allowteams, c.second) << c.first;
    }
}

// A float whose bits are drawn at random: any exponent, denormals, infinities and NaNs.
float AnyFloat(std::mt19937& rng)
{
    // The bits are copied with memcpy, since reading an integer through a float pointer is
    // undefined in C++.
    const uint32_t bits = rng();
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// A coordinate as the game has them: a few thousand units, a box edge of tens of units,
// and now and then an extreme value.
float GameFloat(std::mt19937& rng, float range)
{
    std::uniform_real_distribution<float> any(-range, range);
    // Of 16 draws on average, one has random bits, one is scaled by a power of two from -100 to
    // 99, one is a whole number and the other 13 are ordinary values in range.
    switch (rng() % 16)
    {
    case 0:
        return AnyFloat(rng);
    case 1:
        return std::ldexp(any(rng), (int)(rng() % 200) - 100);
    case 2:
        return std::round(any(rng));
    default:
        return any(rng);
    }
}

TEST(BoxesTouch, AnswersAsTheExtendedComparisonForRandomBoxes)
{
    // The fixed seed gives the same boxes on each run, so a case number in a failure can be found
    // again.
    std::mt19937 rng(20261215);
    for (int i = 0; i < 200000; i++)
    {
        float box[6][3];
        // The six vectors are origin, mins and maxs of the first box, then of the second. Mins are
        // not kept below maxs: the two functions only have to agree, whatever they are given.
        const float ranges[6] = {4096, 64, 64, 4096, 64, 64};
        for (int b = 0; b < 6; b++)
            for (int k = 0; k < 3; k++)
                box[b][k] = GameFloat(rng, ranges[b]);
        // half the cases put the second box on or next to the first
        if (i % 2)
            for (int k = 0; k < 3; k++)
                box[3][k] = box[0][k] + (float)((int)(rng() % 97) - 48);
        ASSERT_EQ(G_BoxesTouch(box[0], box[1], box[2], box[3], box[4], box[5]),
                  G_BoxesTouchExtended(box[0], box[1], box[2], box[3], box[4], box[5]))
            << "case " << i;
    }
}

TEST(BoxesTouch, EdgesTouchingAndSumsDoubleCannotHold)
{
    const float inf = INFINITY, nan = NAN;
    const float zero[3] = {0, 0, 0};
    // Two such boxes touch up to 16 + 16 = 32 units apart sideways and 48 + 24 = 72 units apart in
    // height.
    const float mins[3] = {-16, -16, -24}, maxs[3] = {16, 16, 48};
    struct Case
    {
        float originA[3], originB[3];
        bool touch; // worked out by hand
    } cases[] = {
        {{0, 0, 0}, {32, 0, 0}, true},          // faces touch
        {{0, 0, 0}, {32.000004f, 0, 0}, false}, // one step apart
        {{0, 0, 0}, {0, 0, 72}, true},          // head on feet
        {{0, 0, 0}, {0, 0, 72.00001f}, false},  // just above
        {{1e30f, 0, 0}, {1e30f, 0, 0}, true},   // same place, sums rounded away
        {{1e30f, 0, 0}, {-1e30f, 0, 0}, false}, // far apart
        {{1e-40f, 0, 0}, {32, 0, 0}, true},     // a denormal origin
        {{nan, 0, 0}, {0, 0, 0}, true},         // NaN compares false: no gap found
        {{inf, 0, 0}, {inf, 0, 0}, true},       // inf + 16 and inf - 16 are inf
        {{inf, 0, 0}, {0, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        // The general version is held to the answers worked out by hand, and the fast one then to
        // the general one, so a mistake common to both cannot pass.
        EXPECT_EQ(G_BoxesTouchExtended(c.originA, mins, maxs, c.originB, mins, maxs) != 0, c.touch)
            << c.originA[0] << " " << c.originB[0];
        EXPECT_EQ(G_BoxesTouch(c.originA, mins, maxs, c.originB, mins, maxs),
                  G_BoxesTouchExtended(c.originA, mins, maxs, c.originB, mins, maxs))
            << c.originA[0] << " " << c.originB[0];
    }
    // a point box on a face
    const float onFace[3] = {16, 0, 0};
    EXPECT_TRUE(G_BoxesTouch(zero, mins, maxs, onFace, zero, zero));
}

TEST(InstantVelocity, StillAxisAnswersAsTheExtendedWay)
{
    std::mt19937 rng(1215);
    // Both zeros, denormals, values near the float limit, infinities and NaN. Each is paired with
    // each, itself included, so the case of a still axis is met for all of them.
    const float fixed[] = {0.0f,     -0.0f,    1.0f,      -1.0f, 1e-45f,  -1e-45f,  3.4e38f,
                           -3.4e38f, INFINITY, -INFINITY, NAN,   4096.5f, -8191.75f};
    const int msecs[] = {1, 7, 8, 50, 1000, 2147483647};
    for (float a : fixed)
        for (float b : fixed)
            for (int msec : msecs)
            {
                const float fast = G_InstantVelocityAxis(a, b, msec);
                const float general = G_InstantVelocityAxisExtended(a, b, msec);
                // Compared by bits, because == takes 0 and -0 as equal and never finds a NaN equal
                // to itself.
                EXPECT_EQ(std::memcmp(&fast, &general, sizeof(float)), 0) << a << " " << b;
            }
    for (int i = 0; i < 100000; i++)
    {
        const float a = i % 3 ? GameFloat(rng, 8192) : AnyFloat(rng);
        // Odd cases repeat a, which gives the still axis; even cases nearly always move.
        const float b = i % 2 ? a : GameFloat(rng, 8192);
        // At least 1, so the time divided by is never zero.
        const int msec = 1 + (int)(rng() % 1000);
        const float fast = G_InstantVelocityAxis(a, b, msec);
        const float general = G_InstantVelocityAxisExtended(a, b, msec);
        // A NaN can have many bit patterns, so for random input it is enough that both results are
        // NaN.
        if (std::isnan(general))
            ASSERT_TRUE(std::isnan(fast)) << "case " << i;
        else
            ASSERT_EQ(std::memcmp(&fast, &general, sizeof(float)), 0) << "case " << i;
    }
    // worked by hand: still is +0, a negative zero against a positive one moves nothing but
    // keeps its sign, 5 units in 50 ms is 100 units a second
    const float still = G_InstantVelocityAxis(-0.0f, -0.0f, 50);
    EXPECT_FALSE(std::signbit(still));
    // -0 minus +0 is -0 in IEEE arithmetic, while -0 minus -0 is +0. An early return of plain zero
    // for equal values would lose the sign here.
    EXPECT_TRUE(std::signbit(G_InstantVelocityAxis(-0.0f, 0.0f, 50)));
    EXPECT_EQ(G_InstantVelocityAxis(105.0f, 100.0f, 50), 100.0f);
}

// a cut row warns through the host: the fake host stands by
TEST_F(FrameTest, ScoreRowIntegersAreWrittenAsComSprintfWritesThem)
{
    std::mt19937 rng(2412);
    // INT_MIN has no positive counterpart in an int, so a writer that simply negates negative
    // numbers would fail on it.
    const int edges[] = {0, -1, 1, 9, 10, -10, 999, -999, INT_MAX, INT_MIN, INT_MIN + 1};
    for (int i = 0; i < 20000; i++)
    {
        int v[14];
        for (int& x : v)
        {
            switch (rng() % 3)
            {
            case 0:
                x = edges[rng() % (sizeof(edges) / sizeof(edges[0]))];
                break;
            case 1:
                x = (int)(rng() % 2000) - 1000;
                break;
            default:
                x = (int)rng();
            }
        }
        // the row sizes of the score packet, and small ones that cut the row
        const int size = i % 4 ? 256 : 1 + (int)(rng() % 40);
        char want[256], got[256];
        // Filled with a letter so that a missing terminator shows as extra text instead of being
        // hidden by a zero left in the buffer.
        memset(want, 'x', sizeof(want));
        memset(got, 'x', sizeof(got));
        Com_sprintf(want, size, " %i %i %i %i %i %i %i %i %i %i %i %i %i %i", v[0], v[1], v[2],
                    v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13]);
        G_FormatScoreInts(got, size, v, 14);
        ASSERT_STREQ(got, want) << "case " << i;
        Com_sprintf(want, size, " %i %i %i %i %i %i %i", v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        G_FormatScoreInts(got, size, v, 7);
        ASSERT_STREQ(got, want) << "case " << i;
    }
    char row[64];
    const int values[] = {3, -2, INT_MIN};
    G_FormatScoreInts(row, sizeof(row), values, 3);
    EXPECT_STREQ(row, " 3 -2 -2147483648");
    // With no values the row must still be terminated, or the text of the call before would
    // remain.
    G_FormatScoreInts(row, sizeof(row), values, 0);
    EXPECT_STREQ(row, "");
}

} // namespace
