// The hit-detection debugger: sample events of the hit volumes in batches of
// eight per layer and window, and log lines under a budget of 96 per 100 ms.
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../server/server_fixture.h"
#include "g_combat.h"

namespace
{

// Drives the hit debugger with a level clock set by hand and checks what it leaves behind: event
// entities in g_entities and text in host.printed. A test connects players, sets the debug cvars,
// then publishes presentations and samples through FrameAt, or calls the shot and trace functions
// directly. Samples counts an event only when its time equals level.time, so moving the clock
// hides earlier batches. The last test instead compares remembered damage volumes with freshly
// built ones.
class HitDebug : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        G_VKRPresentationReset();
        StartLevel();
    }

    // Fills slots 0 to count - 1, even slots on the Axis side and odd ones on the Allied side.
    // Each player gets an address of his own, and a connect answer other than 0 ends the helper at
    // once.
    void Players(int count)
    {
        for (int n = 0; n < count; n++)
        {
            char info[128];
            snprintf(info, sizeof(info), "\\ip\\192.0.2.%d\\name\\P%d", n + 1, n);
            host.userinfo[n] = info;
            ASSERT_EQ(CallVm(GAME_CLIENT_CONNECT, n, ktrue, kfalse), 0);
            // Set before GAME_CLIENT_BEGIN, so the player enters the game with his team already
            // chosen.
            level.clients[n].sess.sessionTeam = n % 2 ? TEAM_ALLIES : TEAM_AXIS;
            CallVm(GAME_CLIENT_BEGIN, n);
            g_entities[n].s.eType = ET_PLAYER;
            ASSERT_GE(g_entities[n].health, 1);
        }
    }

    // Writes the integer values directly, so they hold at once without a cvar update. In these
    // tests bullets 4 turns on periodic sampling and 8 the log, client -1 means no filter, and
    // antilag bit 2 opens shot layer 1.
    void Debug(int bullets, int client = -1, int antilag = 1)
    {
        g_debugBullets.integer = bullets;
        g_debugBulletsClient.integer = client;
        g_antilag.integer = antilag;
    }

    // the sample events raised at this level time, by sampled player
    std::vector<const entityState_t*> Samples(int layer)
    {
        std::vector<const entityState_t*> out;
        // Events are entities of their own behind the client slots; the sampled player is found in
        // otherEntityNum.
        for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        {
            const gentity_t* e = &g_entities[i];
            if (e->inuse && e->s.eType == ET_EVENTS + EV_RAILTRAIL && e->s.dmgFlags == 100 &&
                e->s.time == level.time && e->s.effect1Time == layer)
                out.push_back(&e->s);
        }
        return out;
    }

    std::set<int> Sampled(int layer)
    {
        // A set drops order and duplicates, so tests that care about the number of events look at
        // the size of Samples.
        std::set<int> out;
        for (const entityState_t* s : Samples(layer))
            out.insert(s->otherEntityNum);
        return out;
    }

    // the frame's publications of the players given, then the debugger's sampling
    void FrameAt(int time, std::initializer_list<int> published = {})
    {
        level.previousTime = time - 50;
        level.time = time;
        // Publishing comes before sampling because a player without a fresh record yields no
        // sample.
        for (int n : published)
            G_VKRPresentationPublish(&g_entities[n]);
        G_VKRHitDebugFrame();
    }
    // A plain number publishes slots 0 to players - 1, while a braced list such as {8, 9} picks
    // the other overload and publishes just those slots.
    void FrameAt(int time, int players)
    {
        level.previousTime = time - 50;
        level.time = time;
        for (int n = 0; n < players; n++)
            G_VKRPresentationPublish(&g_entities[n]);
        G_VKRHitDebugFrame();
    }

    int Lines(const std::string& text) const
    {
        int n = 0;
        // Searches everything printed since the text was last cleared, so counts add up over a
        // test.
        for (size_t at = host.printed.find(text); at != std::string::npos;
             at = host.printed.find(text, at + 1))
            n++;
        return n;
    }
};

// With ten players and batches of eight the cursor wraps: 0 to 7 first, then 8, 9 and 0 to 5, so
// the third batch starts at 6.
TEST_F(HitDebug, PeriodicBatchesSampleEightPlayersAndContinueTheRoundRobin)
{
    Players(10);
    Debug(4);
    FrameAt(5000, 10);
    EXPECT_EQ(Sampled(0), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // within the window nothing more
    FrameAt(5050, 10);
    EXPECT_TRUE(Samples(0).empty());
    FrameAt(5100, 10);
    EXPECT_EQ(Sampled(0), (std::set<int>{8, 9, 0, 1, 2, 3, 4, 5}));
    // cleared, then set again: sampling starts at once
    Debug(0);
    // The debugger has to run one frame with the cvar at 0 to notice the change. That ends the
    // window opened at 5100, so 5120 samples again although only 20 ms have passed, while the
    // cursor keeps its place at 6.
    FrameAt(5110, 10);
    Debug(4);
    FrameAt(5120, 10);
    EXPECT_EQ(Sampled(0), (std::set<int>{6, 7, 8, 9, 0, 1, 2, 3}));
}

TEST_F(HitDebug, SamplesCarryTheThreeBoxesOfTheBoxTest)
{
    Players(1);
    Debug(4, 0);
    FrameAt(5000, 1);
    std::vector<const entityState_t*> samples = Samples(0);
    ASSERT_EQ(samples.size(), 1u);
    const entityState_t* s = samples[0];
    vkrDamageVolume_t v[3];
    G_VKRDamageVolumes(&g_entities[0], v, kfalse);
    // Each region's lower and upper corner travel in a pair of vectors of the entity state: region
    // 0 in pos.trBase and origin2, region 1 in angles and angles2, region 2 in apos.trBase and
    // apos.trDelta. The corners are world positions, that is origin plus mins or maxs.
    const float* low[3] = {s->pos.trBase, s->angles, s->apos.trBase};
    const float* high[3] = {s->origin2, s->angles2, s->apos.trDelta};
    for (int region = 0; region < 3; region++)
        for (int k = 0; k < 3; k++)
        {
            EXPECT_FLOAT_EQ(low[region][k], v[region].origin[k] + v[region].mins[k]);
            EXPECT_FLOAT_EQ(high[region][k], v[region].origin[k] + v[region].maxs[k]);
        }
    EXPECT_EQ(s->time2, 5000);
    EXPECT_EQ(s->effect2Time, 0); // boxes
    // sent to everybody
    const gentity_t* event = (const gentity_t*)((const char*)s - offsetof(gentity_t, s));
    EXPECT_TRUE(event->r.svFlags & SVF_BROADCAST);
}

TEST_F(HitDebug, TargetsWithoutHistoryGiveNoSampleButUseUpTheBatch)
{
    Players(10);
    Debug(0);
    // Gives all ten players a record that is 200 ms old by the next frame, with sampling still off
    // so that the cursor does not move.
    FrameAt(4800, 10);
    Debug(4);
    // only players 8 and 9 have fresh records: everybody else answers -1
    FrameAt(5000, {8, 9});
    EXPECT_TRUE(Samples(0).empty()); // 0..7 were looked at
    // This batch looks at 8, 9 and 0 to 5; the latter six still lack a fresh record, so two
    // samples remain.
    FrameAt(5100, {8, 9});
    EXPECT_EQ(Sampled(0), (std::set<int>{8, 9}));
}

TEST_F(HitDebug, ShotLayersHaveTheirOwnBatchesPerWindow)
{
    Players(10);
    Debug(0, -1, 1 | 2 | 4);
    FrameAt(6000, 10);
    gentity_t* shooter = &g_entities[0];
    G_VKRHitDebugShot(shooter, 1);
    std::set<int> first = Sampled(1);
    // The shooter is left out without using a place in the batch, so slots 1 to 8 are sampled
    // rather than 1 to 7.
    EXPECT_EQ(first, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    G_VKRHitDebugShot(shooter, 1);
    EXPECT_EQ(Samples(1).size(), 8u); // no more this window
    G_VKRHitDebugShot(shooter, 2);
    EXPECT_EQ(Sampled(2).size(), 8u);
    // the next window starts afresh
    FrameAt(6100, 10);
    G_VKRHitDebugShot(shooter, 1);
    EXPECT_EQ(Samples(1).size(), 8u);
    // without the layer's antilag bit nothing
    FrameAt(6200, 10);
    // The clock has already moved to a new window, so the empty results come from the missing bits
    // and not from a spent batch.
    Debug(0, -1, 1);
    G_VKRHitDebugShot(shooter, 1);
    G_VKRHitDebugShot(shooter, 2);
    EXPECT_TRUE(Samples(1).empty());
    EXPECT_TRUE(Samples(2).empty());
    // one client only
    Debug(0, 5, 1 | 2);
    // Same level time as the refused shots above: a refused shot must not use up its layer's
    // window.
    G_VKRHitDebugShot(shooter, 1);
    EXPECT_EQ(Sampled(1), (std::set<int>{5}));
}

TEST_F(HitDebug, LogBudgetAllowsNinetySixLinesAWindowAndSaysSoOnce)
{
    Debug(8);
    level.time = 7000;
    trace_t tr = {};
    tr.entityNum = ENTITYNUM_NONE;
    tr.fraction = 1;
    const vec3_t a = {0, 0, 0}, b = {1, 2, 3};
    // Of the 100 calls the last four are over the budget; they write no trace line and together
    // cause a single notice.
    for (int i = 0; i < 100; i++)
        G_VKRHitDebugTrace("world", 1, -1, -1, &tr, a, b);
    EXPECT_EQ(Lines("VKRHIT world "), 96);
    EXPECT_EQ(Lines("VKRHIT log budget exhausted for this 100 ms interval\n"), 1);
    EXPECT_FALSE(G_VKRHitDebugLogAllowed());
    level.time = 7100;
    G_VKRHitDebugTrace("world", 1, -1, -1, &tr, a, b);
    // The 96 lines of the first window are still in the text, so one new line makes 97.
    EXPECT_EQ(Lines("VKRHIT world "), 97);
    EXPECT_TRUE(G_VKRHitDebugLogAllowed());
    // off: nothing, whatever the budget
    Debug(0);
    EXPECT_FALSE(G_VKRHitDebugLogAllowed());
}

TEST_F(HitDebug, TraceLineNamesTheBlockerClassOrNone)
{
    Debug(8);
    level.time = 8000;
    trace_t tr = {};
    tr.fraction = 0.5f;
    tr.entityNum = 900;
    // A null class name must be printed as "none" instead of being read as a string.
    g_entities[900].classname = nullptr;
    VectorSet(tr.endpos, 4, 5, 6);
    const vec3_t a = {1, 2, 3}, b = {7, 8, 9};
    G_VKRHitDebugTrace("world", 2, -1, -1, &tr, a, b);
    EXPECT_TRUE(host.Printed("VKRHIT world frame=8000 shooter=2 target=-1 region=-1 blocker=900 "
                             "class=none contents=0x0 surface=0x0 fraction=0.5 startsolid=0 "
                             "allsolid=0 start=(1 2 3) end=(7 8 9) hit=(4 5 6)\n"))
        << host.printed;
    // The line break in the name has to come out as a question mark, so that one trace stays one
    // log line. It is a writable array because classname takes a non-const pointer.
    char name[] = "func_\nexplosive";
    g_entities[900].classname = name;
    G_VKRHitDebugTrace("world", 2, -1, -1, &tr, a, b);
    EXPECT_TRUE(host.Printed("class=func_?explosive ")) << host.printed;
    // Cleared again because the name is a local array and the entity outlives it.
    g_entities[900].classname = nullptr;
    // a line about another client than the one watched is not written
    Debug(8, 3);
    host.printed.clear();
    G_VKRHitDebugTrace("world", 2, 4, 1, &tr, a, b);
    EXPECT_TRUE(host.printed.empty());
    // The filter goes by the target here: the shooter is 2 in both calls, and only the target
    // changes from 4 to 3.
    G_VKRHitDebugTrace("world", 2, 3, 1, &tr, a, b);
    EXPECT_TRUE(host.Printed("target=3 region=1"));
}

// The boxes of a pose seen before come from a memo: after any change of what the boxes are built
// from (one input at a time, or none), they equal the boxes built afresh, bit for bit.
TEST_F(HitDebug, RememberedBoxesEqualBoxesBuiltAfreshAfterEveryPoseChange)
{
    Players(3);
    // A fixed seed repeats the same sequence with the same library, so the round number in a
    // failure can be reached again.
    std::mt19937 random(20261215);
    std::uniform_real_distribution<float> coordinate(-4096.f, 4096.f);
    std::uniform_real_distribution<float> angle(-400.f, 400.f);
    std::uniform_real_distribution<float> lean(-40.f, 40.f);
    // Values where comparing floats and comparing bits disagree, or where angles wrap: 0 equals -0
    // though their bits differ, and a NaN does not even equal itself.
    const float edges[] = {0.f,
                           -0.f,
                           180.f,
                           180.00002f,
                           359.99997f,
                           -1e-30f,
                           1e30f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
    const int weapons[] = {0, 1, 2, 3, 4, 7, 8, 9, 10, 14, 30, 37, 38, 39, 40, 52, 53, 54, 60};
    auto edge = [&]() { return edges[random() % (sizeof(edges) / sizeof(edges[0]))]; };
    auto maybeEdge = [&](float value) { return random() % 8 == 0 ? edge() : value; };
    for (int round = 0; round < 6000; round++)
    {
        // Switching among three players also shows whether one player's remembered boxes are ever
        // returned for another.
        gentity_t* e = &g_entities[random() % 3];
        gclient_t* c = e->client;
        switch (random() % 12)
        {
        case 0:
            e->r.currentOrigin[random() % 3] = maybeEdge(coordinate(random));
            break;
        case 1:
        case 2:
            c->ps.viewangles[random() % 3] = maybeEdge(angle(random));
            break;
        case 3:
            c->ps.leanf = maybeEdge(lean(random));
            break;
        case 4:
            c->ps.weapon = weapons[random() % (sizeof(weapons) / sizeof(weapons[0]))];
            break;
        case 5:
            // Toggles whether the rewound pose is active and replaces its lean and weapon in the
            // same step, so both change even when the toggle turns it off.
            c->vkrRewind.active = !c->vkrRewind.active;
            c->vkrRewind.lean = maybeEdge(lean(random));
            c->vkrRewind.weapon = weapons[random() % (sizeof(weapons) / sizeof(weapons[0]))];
            break;
        case 6:
            c->ps.eFlags ^= EF_PRONE_BIT;
            break;
        case 7:
            c->ps.pm_flags ^= 1;
            break;
        case 8:
            c->ps.stats[STAT_XP] ^= VKRXP_MOVE_ANIM;
            break;
        case 9:
            c->ps.stats[9] ^= VKRF_LARGE_BOX;
            break;
        // Draws 10 and 11 land here, so about one round in six asks for a player's boxes with
        // nothing changed since the last round.
        default: // unchanged: the memo answers
            break;
        }
        vkrDamageVolume_t remembered[3], fresh[3];
        // The two arrays start with different bytes, so a byte that either function leaves
        // unwritten makes the comparison fail instead of matching by chance.
        memset(remembered, 0xA5, sizeof(remembered));
        memset(fresh, 0x5A, sizeof(fresh));
        G_VKRDamageVolumes(e, remembered, kfalse);
        G_VKRBuildDamageVolumes(e, fresh, kfalse);
        // Compared as bytes because a float comparison would reject equal NaNs and accept 0 for
        // -0.
        ASSERT_EQ(memcmp(remembered, fresh, sizeof(fresh)), 0) << "round " << round;
    }
}

} // namespace
