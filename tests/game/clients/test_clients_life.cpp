// A player's life through the real server module in the stand-in host: where it
// spawns and whether it stays there, corpses, waves, following, revival
// pushes and tank guns.
#include <gtest/gtest.h>

#include <sstream>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "g_clients.h"
#include "g_local.h"
#include "game/host_level_fixture.h"

namespace
{
// A floor with two spawn spots: "near" is the one nearest the origin, the point
// the spawn choice avoids. The intermission point and a patch of floor far
// to the east lie in no-drop volumes.
const char* const kMap = R"(
{
"classname" "worldspawn"
"spawnflags" "0"
box ( -1024 -1024 -16 ) ( 1024 1024 0 ) material 1
box ( -1040 -1040 1000 ) ( 1040 1040 1016 ) surface sky
box ( -100 -100 150 ) ( 100 100 300 ) contents 0x80000000
box ( 500 -200 0 ) ( 800 200 200 ) contents 0x80000000
}
{
"classname" "info_player_deathmatch"
"origin" "-200 0 25"
"angle" "0"
}
{
"classname" "info_player_deathmatch"
"origin" "-400 300 25"
"angle" "0"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
)";

constexpr float kNearX = -200;
constexpr float kFarX = -400;
constexpr int BUTTON_ACTIVATE_BIT = 0x40;

class ClientsLife : public HostLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_life", kMap));
        ASSERT_NO_FATAL_FAILURE(loadServerModule());
        server.executeCommand("set dedicated 1");
    }
    void TearDown() override
    {
        expectCleanLevelEnd();
        HostLevelTest::TearDown();
    }

    // a level in play (warmup would hold players still)
    void start(int gametype = GT_KORV_LMS)
    {
        if (server.levelRunning())
            server.shutdownLevel();
        server.cvars().set("g_gametype", std::to_string(gametype), HOST_SET_MODULE);
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_life"));
        ASSERT_EQ(g_gametype(), gametype);
    }
    int g_gametype() { return server.cvars().integer("g_gametype"); }

    int join(const std::string& name, team_t team, int cls = 1)
    {
        int n = connect("\\name\\" + name);
        if (n >= 0)
            enter(n, team, cls);
        return n;
    }

    void think(int n, int buttons = 0, int identClient = 0)
    {
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        cmd.buttons = (byte)buttons;
        cmd.identClient = (byte)identClient;
        server.clientThink(n, cmd);
    }
    // frames with an empty command from each listed client
    void frames(int count, const std::vector<int>& thinking = {})
    {
        for (int i = 0; i < count; i++)
        {
            for (int n : thinking)
                think(n);
            server.runFrame();
        }
    }

    // death as the damage path leaves it; the next end of frame takes the
    // player to limbo with a corpse
    void kill(int n)
    {
        entity(n)->health = 0;
        client(n)->ps.stats[STAT_HEALTH] = 0;
        for (int i = 0; i < 10 && !inLimbo(n); i++)
        {
            think(n);
            server.runFrame();
        }
        ASSERT_TRUE(inLimbo(n));
    }
    bool inLimbo(int n) { return (client(n)->ps.pm_flags & 0x4000) != 0; }
    int spawns(int n) { return client(n)->ps.persistant[PERS_SPAWN_COUNT]; }

    std::vector<gentity_t*> corpses()
    {
        std::vector<gentity_t*> found;
        for (int e = MAX_CLIENTS; e < server.numGameEntities(); e++)
            if (server.entityState(e)->eType == ET_CORPSE && server.entityShared(e)->linked)
                found.push_back(entity(e));
        return found;
    }
};

// A fresh movement record holds no dodge: nothing pushes a player who gives no
// input, also in the first 350 ms of the level clock.
TEST_F(ClientsLife, SpawnedPlayersWithoutInputStayWhereTheyLand)
{
    start();
    int a = join("Alpha", TEAM_AXIS);
    int b = join("Bravo", TEAM_ALLIES);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(client(a)->ps.origin[0], client(b)->ps.origin[0]) << "one at each spot";
    float spawned[2][2];
    for (int i = 0; i < 2; i++)
    {
        const playerState_t& ps = client(i == 0 ? a : b)->ps;
        EXPECT_EQ(ps.velocity[0], 0);
        EXPECT_EQ(ps.velocity[1], 0);
        spawned[i][0] = ps.origin[0];
        spawned[i][1] = ps.origin[1];
    }
    frames(6, {a, b});
    for (int i = 0; i < 2; i++)
    {
        const playerState_t& ps = client(i == 0 ? a : b)->ps;
        EXPECT_EQ(ps.origin[0], spawned[i][0]);
        EXPECT_EQ(ps.origin[1], spawned[i][1]);
        EXPECT_EQ(ps.groundEntityNum, ENTITYNUM_WORLD) << "landed";
    }
}

// The spawn choice draws a deathmatch spot at random and draws again, up to
// three draws in all, while it gets the spot nearest the point to avoid.
struct DrawCase
{
    const char* name;
    std::vector<int> draws; // candidate indexes of the first draws: 0 near, 1 far
    float x;
};

void PrintTo(const DrawCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpawnDraws : public ClientsLife, public ::testing::WithParamInterface<DrawCase>
{
  protected:
    // a seed of the system generator that starts with these draws of two spots
    static unsigned seedFor(const std::vector<int>& draws)
    {
        for (unsigned seed = 1; seed < 100000; seed++)
        {
            srand(seed);
            bool match = true;
            for (int d : draws)
                match = match && rand() % 2 == d;
            if (match)
                return seed;
        }
        return 0;
    }
};

TEST_P(SpawnDraws, NearestSpotIsDrawnAgainTwiceAtMost)
{
    start();
    int n = connect("\\name\\Alpha");
    ASSERT_GE(n, 0);
    unsigned seed = seedFor(GetParam().draws);
    ASSERT_NE(seed, 0u);
    srand(seed);
    enter(n, TEAM_AXIS, 1);
    EXPECT_EQ(client(n)->ps.origin[0], GetParam().x);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, SpawnDraws,
    ::testing::Values(DrawCase{"FarAtOnce", {1}, kFarX}, DrawCase{"FarAtTheSecond", {0, 1}, kFarX},
                      DrawCase{"FarAtTheThird", {0, 0, 1}, kFarX},
                      DrawCase{"NearThreeTimesKeepsTheThird", {0, 0, 0}, kNearX}),
    [](const auto& info) { return std::string(info.param.name); });

// Corpses sink 10 s after death and leave 11.5 s later; in game type 5 they stay.
struct CorpseCase
{
    const char* name;
    int gametype;
    bool sinks;
};

void PrintTo(const CorpseCase& c, std::ostream* os)
{
    *os << c.name;
}

class Corpses : public ClientsLife, public ::testing::WithParamInterface<CorpseCase>
{
};

TEST_P(Corpses, SinkThenLeaveOnlyOutsideLastManStanding)
{
    start(GetParam().gametype);
    int a = join("Alpha", TEAM_AXIS);
    int b = join("Bravo", TEAM_ALLIES);
    ASSERT_GE(b, 0);
    kill(a);
    std::vector<gentity_t*> found = corpses();
    ASSERT_EQ(found.size(), 1u);
    gentity_t* body = found[0];
    const int died = body->timestamp;
    EXPECT_STREQ(body->classname, "corpse");
    EXPECT_EQ(body->s.modelindex, TEAM_AXIS);

    const int sinkAt = died + 10000;
    const int leaveAt = sinkAt + 11500;
    bool sank = false, left = false;
    while (server.levelTime() < leaveAt + 500)
    {
        server.runFrame();
        const int t = server.levelTime();
        if (body->s.pos.trType == TR_LINEAR && !sank)
        {
            sank = true;
            EXPECT_GE(t, sinkAt);
            EXPECT_LT(t, sinkAt + server.frameMsec());
            EXPECT_EQ(body->s.pos.trDelta[2], -0.8f);
            EXPECT_EQ(body->s.pos.trTime, t);
        }
        if (!body->r.linked && !left)
        {
            left = true;
            EXPECT_GE(t, leaveAt);
            EXPECT_LT(t, leaveAt + server.frameMsec());
        }
    }
    EXPECT_EQ(sank, GetParam().sinks);
    EXPECT_EQ(left, GetParam().sinks);
}

INSTANTIATE_TEST_SUITE_P(GameTypes, Corpses,
                         ::testing::Values(CorpseCase{"Objective", GT_KORV, true},
                                           CorpseCase{"LastManStanding", GT_KORV_LMS, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The corpse takes the death pose of the player's legs animation when the player's
// character has that pose; a pose it lacks (the bundled characters have ten animations)
// would be a bad animation number to every client, so the body keeps the player's own.
// A gibbed player (a knife in the back of a wounded one) never plays its death animation
// and reaches the corpse with its running legs: that pose is 194.
struct CorpsePoseCase
{
    const char* name;
    int legsAnim;
    int torsoAnim;
    int corpseLegs;
    int corpseTorso;
};

void PrintTo(const CorpsePoseCase& c, std::ostream* os)
{
    *os << c.name;
}

class CorpsePoses : public ClientsLife, public ::testing::WithParamInterface<CorpsePoseCase>
{
};

TEST_P(CorpsePoses, CorpseShowsOnlyAnimationsOfTheCharacter)
{
    const CorpsePoseCase& c = GetParam();
    start(GT_KORV);
    int n = join("Alpha", TEAM_AXIS);
    ASSERT_GE(n, 0);
    frames(2, {n});
    const bg_character_t* character = client(n)->pers.character;
    ASSERT_NE(character, nullptr);
    ASSERT_NE(character->animModelInfo, nullptr);
    ASSERT_EQ(character->animModelInfo->numAnimations, 10);

    client(n)->ps.legsAnim = c.legsAnim;
    client(n)->ps.torsoAnim = c.torsoAnim;
    entity(n)->s.legsAnim = c.legsAnim;
    entity(n)->s.torsoAnim = c.torsoAnim;
    // dead as a gib leaves it: no death animation played
    entity(n)->health = -180;
    client(n)->ps.stats[STAT_HEALTH] = 0;
    client(n)->ps.pm_type = PM_DEAD;
    client(n)->ps.eFlags |= EFL_DEAD;
    server.runFrame();
    ASSERT_FALSE(inLimbo(n));
    // a gibbed player reaches limbo by tapping out, and leaves a corpse
    server.clientCommand(n, "forcetapout");
    ASSERT_TRUE(inLimbo(n));
    std::vector<gentity_t*> found = corpses();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->s.legsAnim, c.corpseLegs);
    EXPECT_EQ(found[0]->s.torsoAnim, c.corpseTorso);
}

INSTANTIATE_TEST_SUITE_P(
    Poses, CorpsePoses,
    ::testing::Values(CorpsePoseCase{"RunningGibbedKeepsItsOwn", 2, 0x200 | 0, 2, 0x200},
                      CorpsePoseCase{"RunningToggledKeepsItsOwn", 0x200 | 2, 6, 0x202, 6},
                      CorpsePoseCase{"PoseTheCharacterHas", 5, 5, 6, 6},
                      CorpsePoseCase{"DeathAnimationLiesInPoseOne", 0x200 | 8, 8, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The no-drop test looks where the player is, not at an older place in its
// entity state (after a spectator begin: the intermission point, here in a
// no-drop volume).
TEST_F(ClientsLife, NoCorpseOnlyWhereThePlayerDiesInANoDropArea)
{
    start(GT_KORV);
    int open = connect("\\name\\Open");
    int nodrop = connect("\\name\\NoDrop");
    ASSERT_GE(open, 0);
    ASSERT_GE(nodrop, 0);
    for (int n : {open, nodrop})
    {
        // a spectator's think leaves its place in the entity state
        think(n);
        ASSERT_NEAR(entity(n)->s.origin[2], 200, 1);
        enter(n, TEAM_AXIS, 1);
    }
    VectorSet(client(nodrop)->ps.origin, 650, 0, 40);
    VectorCopy(client(nodrop)->ps.origin, entity(nodrop)->r.currentOrigin);
    frames(3, {open, nodrop});

    kill(open);
    EXPECT_EQ(corpses().size(), 1u) << "died on open floor";
    kill(nodrop);
    EXPECT_EQ(corpses().size(), 1u) << "died in the no-drop area";
    EXPECT_FALSE(entity(nodrop)->r.linked);
}

// The reinforcement offset of team 1 in milliseconds, as the clients decode it
// from configuration string 31: "blue*8+x red*4+y" and eight seed multiples.
static int RedReinforcementOffset(const std::string& cs)
{
    static const int seeds[8] = {11, 3, 13, 7, 2, 5, 1, 17};
    std::istringstream in(cs);
    int blueCode = 0, redCode = 0, values[8] = {};
    in >> blueCode >> redCode;
    for (int& v : values)
        in >> v;
    int red = redCode / 4;
    return 1000 * values[red] / seeds[red];
}

// Waves bring waiting players back each time the level clock, shifted by the
// team's reinforcement offset, passes a multiple of the limbo time (30 s by
// default); a player held back misses one.
TEST_F(ClientsLife, WavesBringWaitingPlayersBackEveryLimboTime)
{
    start(GT_KORV);
    const int begin = server.levelTime();
    const int firstWave = 30000 - RedReinforcementOffset(server.configstring(31)) % 30000;
    int heldWave = firstWave;
    while (heldWave < 31000)
        heldWave += 30000;
    int a = join("Alpha", TEAM_AXIS);
    int c = join("Charlie", TEAM_AXIS);
    int b = join("Bravo", TEAM_ALLIES);
    ASSERT_GE(b, 0);
    kill(a);
    kill(c);
    client(c)->vkrRespawnNotBefore = begin + 31000;
    const int spawnsA = spawns(a), spawnsC = spawns(c);

    int backA = 0, backC = 0;
    while (server.levelTime() < begin + heldWave + 1000 && !(backA && backC))
    {
        frames(1, {b});
        if (!backA && spawns(a) != spawnsA)
            backA = server.levelTime() - begin;
        if (!backC && spawns(c) != spawnsC)
            backC = server.levelTime() - begin;
    }
    EXPECT_GE(backA, firstWave);
    EXPECT_LT(backA, firstWave + server.frameMsec());
    EXPECT_GE(backC, heldWave);
    EXPECT_LT(backC, heldWave + server.frameMsec());
    EXPECT_FALSE(inLimbo(a));
    EXPECT_EQ(entity(a)->health, 100);
}

// In game type 5 nobody comes back during play while the other team stands,
// waves or not.
TEST_F(ClientsLife, LastManStandingKeepsTheDeadWaitingDuringPlay)
{
    start(GT_KORV_LMS);
    int a = join("Alpha", TEAM_AXIS);
    int b = join("Bravo", TEAM_ALLIES);
    ASSERT_GE(b, 0);
    kill(a);
    const int spawnsA = spawns(a);
    frames(31000 / server.frameMsec(), {b});
    EXPECT_TRUE(inLimbo(a));
    EXPECT_EQ(spawns(a), spawnsA);
    EXPECT_EQ(entity(a)->health, 0);
}

// Out of play in game type 5 a player whose death time is not over yet comes
// back with the wave.
TEST_F(ClientsLife, OutOfPlayTheWaveDecidesUntilTheDeathTimeIsOver)
{
    server.cvars().set("g_redlimbotime", "1000", HOST_SET_MODULE);
    start(GT_KORV_LMS);
    const int begin = server.levelTime();
    int a = join("Alpha", TEAM_AXIS);
    int b = join("Bravo", TEAM_ALLIES);
    ASSERT_GE(b, 0);
    kill(a);
    server.cvars().set("gamestate", std::to_string(GS_WARMUP), HOST_SET_MODULE);
    client(a)->respawnTime = begin + 100000;
    const int spawnsA = spawns(a);
    int back = 0;
    while (server.levelTime() < begin + 1500 && !back)
    {
        frames(1, {b});
        if (spawns(a) != spawnsA)
            back = server.levelTime() - begin;
    }
    EXPECT_GE(back, 1000);
    EXPECT_LT(back, 1000 + server.frameMsec());
}

// A player in limbo shows the followed player's view but keeps its own
// counters; a following spectator takes the view and keeps its ping.
TEST_F(ClientsLife, FollowersCopyTheFollowedPlayerState)
{
    start(GT_KORV_LMS);
    int a = join("Alpha", TEAM_AXIS, 2);
    int c = join("Charlie", TEAM_AXIS, 1);
    int b = join("Bravo", TEAM_ALLIES);
    int s = connect("\\name\\Spec");
    ASSERT_GE(s, 0);
    ASSERT_EQ(client(s)->sess.sessionTeam, TEAM_SPECTATOR);
    frames(3, {a, b, c});
    kill(a);
    ASSERT_EQ(client(a)->sess.spectatorClient, c);
    ASSERT_EQ(client(a)->sess.spectatorState, SPECTATOR_FOLLOW);
    client(s)->sess.spectatorState = SPECTATOR_FOLLOW;
    client(s)->sess.spectatorClient = c;

    client(a)->ps.persistant[PERS_SCORE] = 7;
    client(a)->ps.ping = 42;
    client(a)->ps.eFlags |= EFL_VOTED;
    client(s)->ps.ping = 55;
    client(c)->ps.persistant[PERS_SCORE] = 3;
    client(c)->ps.ping = 9;
    frames(1, {b, c});

    const playerState_t& followed = client(c)->ps;
    const playerState_t& limboView = client(a)->ps;
    EXPECT_EQ(limboView.clientNum, c);
    EXPECT_TRUE(VectorCompare(limboView.origin, followed.origin));
    EXPECT_EQ(limboView.weapon, followed.weapon);
    EXPECT_EQ(limboView.persistant[PERS_SCORE], 7);
    EXPECT_EQ(limboView.stats[STAT_PLAYER_CLASS], 2);
    EXPECT_EQ(limboView.ping, 42);
    EXPECT_TRUE(limboView.eFlags & EFL_VOTED);
    EXPECT_EQ(limboView.pm_flags & 0x5000, 0x5000);

    const playerState_t& specView = client(s)->ps;
    EXPECT_EQ(specView.clientNum, c);
    EXPECT_TRUE(VectorCompare(specView.origin, followed.origin));
    EXPECT_EQ(specView.persistant[PERS_SCORE], 3);
    EXPECT_EQ(specView.ping, 55);
    EXPECT_EQ(specView.pm_flags & 0x5000, 0x1000);

    // the followed player leaves: the spectator starts again on its own
    server.disconnectClient(c);
    frames(1, {b});
    EXPECT_EQ(client(s)->sess.spectatorState, SPECTATOR_FREE);
    EXPECT_FALSE(client(s)->ps.pm_flags & 0x1000);
}

// Two players stuck in each other turn non-solid and push apart each frame
// until they are free, then become solid again.
TEST_F(ClientsLife, PlayersStuckInEachOtherPushApartUntilFree)
{
    start(GT_KORV);
    int a = join("Alpha", TEAM_AXIS);
    int b = join("Bravo", TEAM_ALLIES);
    ASSERT_GE(b, 0);
    frames(3, {a, b});
    playerState_t& pa = client(a)->ps;
    playerState_t& pb = client(b)->ps;
    VectorSet(pb.origin, pa.origin[0] + 10, pa.origin[1], pa.origin[2]);
    VectorCopy(pb.origin, entity(b)->r.currentOrigin);

    frames(1, {a, b});
    EXPECT_EQ(entity(a)->r.contents, CONTENTS_CORPSE);
    EXPECT_EQ(entity(b)->r.contents, CONTENTS_CORPSE);
    EXPECT_LT(pa.velocity[0], 0) << "pushed away from the other";
    EXPECT_GT(pb.velocity[0], 0);

    for (int i = 0; i < 200 && entity(b)->r.contents != CONTENTS_BODY; i++)
        frames(1, {a, b});
    EXPECT_EQ(entity(a)->r.contents, CONTENTS_BODY);
    EXPECT_EQ(entity(b)->r.contents, CONTENTS_BODY);
    const float apart = pb.origin[0] - pa.origin[0];
    EXPECT_GT(apart, 28) << "the boxes no longer touch";
    EXPECT_NEAR(pa.origin[1], pb.origin[1], 1e-3) << "pushed straight apart";
}

// The identified client's health is reported with the identified client.
TEST_F(ClientsLife, IdentifiedClientHealthIsReported)
{
    start();
    int a = join("Alpha", TEAM_AXIS);
    int c = join("Charlie", TEAM_AXIS);
    ASSERT_GE(c, 0);
    entity(c)->health = 57;
    server.runFrame();
    think(a, 0, c);
    EXPECT_EQ(client(a)->ps.identifyClient, c);
    EXPECT_EQ(client(a)->ps.identifyClientHealth, 57);

    server.runFrame();
    think(a, 0, 200); // no such client
    EXPECT_EQ(client(a)->ps.identifyClient, -1);
    EXPECT_EQ(client(a)->ps.identifyClientHealth, 0);
}

// "cg_uinfo" holds three integers read as "%i" would: decimal, 0x hexadecimal or 0 octal
TEST_F(ClientsLife, UserInfoFlagsAreReadAsIntegersOfAnyBase)
{
    const struct
    {
        const char* uinfo;
        unsigned flags, nudge, packets;
    } cases[] = {
        {"13 0 30", 13, 0, 30},
        {"0x5 010 0x1e", 5, 8, 30},
        {"9 -20 30", 9, (unsigned)-20, 30},
        {"4", 4, 0, 0},
    };
    start();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.uinfo);
        int n = connect(std::string("\\name\\Alpha\\cg_uinfo\\") + c.uinfo);
        ASSERT_GE(n, 0);
        EXPECT_EQ(client(n)->pers.clientFlags, c.flags);
        EXPECT_EQ(client(n)->pers.clientTimeNudge, c.nudge);
        EXPECT_EQ(client(n)->pers.clientMaxPackets, c.packets);
        EXPECT_EQ(client(n)->pers.bAutoReloadAux, (c.flags & 1) ? ktrue : kfalse);
        EXPECT_EQ(client(n)->pers.autoActivate, (c.flags & 4) ? 1 : 0);
        EXPECT_EQ(client(n)->pers.predictItemPickup, (c.flags & 8) ? ktrue : kfalse);
        server.disconnectClient(n);
    }
}

// The inactivity deadline is the level time plus g_inactivity seconds; one past the int range
// is held at the largest time, so a very long limit never warns or drops the player.
// a client's command carries its angles in 16 bits, whatever it sent; the spawn of a team change
// then looks along the spawn spot as usual
TEST_F(ClientsLife, CommandAnglesKeepSixteenBitsAndATeamChangeSpawnsLookingAhead)
{
    start();
    int n = join("Alpha", TEAM_AXIS);
    ASSERT_GE(n, 0);
    usercmd_t cmd = {};
    cmd.serverTime = server.levelTime();
    cmd.angles[0] = -2147473647;
    cmd.angles[1] = 0x12345678;
    cmd.angles[2] = 70000;
    server.clientThink(n, cmd);
    EXPECT_EQ(client(n)->pers.cmd.angles[0], 0x2711); // -2147473647 = 0x80002711
    EXPECT_EQ(client(n)->pers.cmd.angles[1], 0x5678);
    EXPECT_EQ(client(n)->pers.cmd.angles[2], 70000 - 65536);
    server.clientCommand(n, "team b");
    server.runFrame();
    ASSERT_EQ(client(n)->sess.sessionTeam, TEAM_ALLIES);
    const float yaw = client(n)->ps.viewangles[YAW];
    const int units = (client(n)->ps.delta_angles[YAW] + 0x5678) & 0xffff;
    EXPECT_EQ(units, ANGLE2SHORT(yaw));
}

TEST_F(ClientsLife, InactivityDeadlinesFollowTheLimitAndStayInRange)
{
    const struct
    {
        const char* limit;
        long long seconds;
        bool held; // past the int range: held at the largest time
        bool warnedWhenIdle;
    } cases[] = {
        {"15", 15, false, false},
        {"3000000", 3000000, true, false},
        {"2147483647", 2147483647, true, false},
        {"-5", -5, false, true}, // a negative limit lies in the past: the warning comes at once
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limit);
        server.cvars().set("g_inactivity", c.limit, HOST_SET_CONSOLE);
        start();
        int n = join("Alpha", TEAM_AXIS);
        ASSERT_GE(n, 0);
        const long long spawnedAt = server.levelTime();
        const long long expected = c.held ? 2147483647LL : spawnedAt + c.seconds * 1000;
        EXPECT_EQ(client(n)->inactivityTime, expected) << "set at the spawn";

        server.runFrame();
        usercmd_t moving = {};
        moving.serverTime = server.levelTime();
        moving.forwardmove = 127;
        server.clientThink(n, moving);
        const long long movedAt = server.levelTime();
        const long long renewed = c.held ? 2147483647LL : movedAt + c.seconds * 1000;
        EXPECT_EQ(client(n)->inactivityTime, renewed) << "renewed by a moving command";
        EXPECT_FALSE(client(n)->inactivityWarning);

        server.runFrame();
        think(n);
        EXPECT_EQ(client(n)->inactivityWarning ? true : false, c.warnedWhenIdle);
        server.disconnectClient(n);
    }
}

// a pause holds the inactivity deadline back by every paused frame; one held at the largest
// time stays there, so the idle player is neither warned nor dropped
TEST_F(ClientsLife, APauseKeepsAnInactivityDeadlineBeyondTheClock)
{
    server.cvars().set("g_inactivity", "9999999", HOST_SET_CONSOLE);
    start(GT_KORV);
    int n = join("Alpha", TEAM_AXIS);
    ASSERT_GE(n, 0);
    ASSERT_EQ(client(n)->inactivityTime, INT_MAX);
    server.executeCommand("ref pause");
    frames(3, {n});
    EXPECT_EQ(client(n)->inactivityTime, INT_MAX);
    server.executeCommand("ref unpause");
    frames(20, {n});
    EXPECT_EQ(client(n)->inactivityTime, INT_MAX);
    EXPECT_FALSE(client(n)->inactivityWarning);
    EXPECT_EQ(client(n)->pers.connected, CON_CONNECTED);
}

// A dead player whose body may leave goes to limbo once more than g_forcerespawn seconds have
// passed since; a limit beyond the int range in milliseconds never runs out.
TEST_F(ClientsLife, ForcedRespawnWaitsItsSecondsWhateverTheirNumber)
{
    const struct
    {
        const char* limit;
        bool limbo; // 5 s after the body could leave
    } cases[] = {{"3", true}, {"10", false}, {"3000000", false}, {"2147483647", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limit);
        server.cvars().set("g_forcerespawn", c.limit, HOST_SET_CONSOLE);
        start();
        int n = join("Alpha", TEAM_AXIS);
        ASSERT_GE(n, 0);
        frames(2, {n});
        entity(n)->health = 0;
        client(n)->ps.stats[STAT_HEALTH] = 0;
        client(n)->ps.pm_time = 100000; // still in its death animation: no limbo at frame end
        client(n)->respawnTime = server.levelTime() - 5000;
        server.runFrame();
        think(n);
        EXPECT_EQ(inLimbo(n), c.limbo);
        server.disconnectClient(n);
    }
    server.cvars().set("g_forcerespawn", "0", HOST_SET_CONSOLE);
}

// A tank gun placed into the module (the map format cannot spawn one yet):
// activation mounts it, activation again leaves it, and a player who leaves the
// server leaves the gun free.
class TankGun : public ClientsLife
{
  protected:
    gentity_t* place(int number, const char* classname, int eType, const vec3_t origin)
    {
        gentity_t* e = entity(0) + number;
        e->inuse = ktrue;
        e->s.number = number;
        e->classname = const_cast<char*>(classname);
        e->s.eType = eType;
        e->r.ownerNum = ENTITYNUM_NONE;
        VectorCopy(origin, e->r.currentOrigin);
        VectorCopy(origin, e->s.pos.trBase);
        return e;
    }
    // the gun 60 units ahead of the player, at body height, facing +y
    void placeGun(const playerState_t& ps)
    {
        vec3_t origin = {ps.origin[0] + 60, ps.origin[1], ps.origin[2]};
        body = place(MAX_GENTITIES - 9, "script_mover", ET_GENERAL, origin);
        gun = place(MAX_GENTITIES - 8, "script_mover", ET_MOVER, origin);
        gun->spawnflags = 128;
        gun->health = 100;
        gun->s.angles[YAW] = 90;
        gun->nextTrain = body;
        gun->r.contents = CONTENTS_SOLID;
        VectorSet(gun->r.mins, -10, -10, -24);
        VectorSet(gun->r.maxs, 10, 10, 60);
        intptr_t args[2] = {(intptr_t)gun, -1337};
        server.dispatch(G_LINKENTITY, args);
    }
    void activate(int n)
    {
        think(n, BUTTON_ACTIVATE_BIT);
        server.runFrame();
        think(n);
        server.runFrame();
    }
    gentity_t* gun = nullptr;
    gentity_t* body = nullptr;
};

TEST_F(TankGun, ActivationMountsAndLeavesAndDisconnectFreesTheGun)
{
    start();
    int n = join("Alpha", TEAM_AXIS);
    ASSERT_GE(n, 0);
    frames(3, {n});
    placeGun(client(n)->ps);
    gentity_t* player = entity(n);
    vec3_t spot;
    int delta[3];
    VectorCopy(client(n)->ps.origin, spot);
    memcpy(delta, client(n)->ps.delta_angles, sizeof(delta));

    activate(n);
    ASSERT_EQ(gun->tankLink, player);
    EXPECT_EQ(player->tankLink, gun);
    EXPECT_EQ(player->tagParent, body);
    EXPECT_TRUE(client(n)->ps.eFlags & EFL_TAG_CONNECTED);

    activate(n);
    EXPECT_EQ(gun->tankLink, nullptr);
    EXPECT_EQ(player->tankLink, nullptr);
    EXPECT_EQ(player->tagParent, nullptr);
    EXPECT_FALSE(client(n)->ps.eFlags & EFL_TAG_CONNECTED);
    EXPECT_FALSE(player->s.eFlags & EFL_TAG_CONNECTED);
    EXPECT_EQ(gun->s.powerups, -1);

    // leaving teleports him beside the tank; back to his first spot and view to mount again
    VectorCopy(spot, client(n)->ps.origin);
    memcpy(client(n)->ps.delta_angles, delta, sizeof(delta));
    activate(n);
    ASSERT_EQ(gun->tankLink, player);
    server.disconnectClient(n);
    EXPECT_EQ(gun->tankLink, nullptr);
    frames(1);
}
} // namespace
