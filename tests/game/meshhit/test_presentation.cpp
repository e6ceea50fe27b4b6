// The presentation handshake, the per-frame records and the query that rebuilds
// a target's presented pose at a shot's time, in the module driven by the
// recording host. The pose service's answers are set per test through the
// stand-in's entries, so a test can say which characters can be presented.
#include <cstdio>
#include <cstring>
#include <vector>

#include "../server/server_fixture.h"
#include "bg_vkr_pose_origin.h"
#include "g_combat.h"

namespace
{
struct FakePoseService
{
    bool running = false;
    uint32_t mapGeneration = 7;
    std::vector<uint32_t> profiles;
    bool metadata = false; // presentable characters
    uint32_t generation = 3;
    uint32_t profile = 0x1234;
    int moveSpeed = 40;
};
FakePoseService pose;
} // namespace

extern "C" void __wrap__Z14G_VKRPoseStatsP16g_vkrPoseStats_t(g_vkrPoseStats_t* out)
{
    memset(out, 0, sizeof(*out));
    out->initialized = pose.running ? 1 : 0;
    out->mapGeneration = pose.running ? pose.mapGeneration : 0;
}

extern "C" int __wrap__Z29G_VKRPosePresentationProfilesPji(uint32_t* out, int capacity)
{
    if (!pose.running)
        return 0;
    if ((int)pose.profiles.size() > capacity)
        return -1;
    for (size_t i = 0; i < pose.profiles.size(); i++)
        out[i] = pose.profiles[i];
    return (int)pose.profiles.size();
}

extern "C" int
__wrap__Z29G_VKRPosePresentationMetadataP9gentity_sP31g_vkrPosePresentationMetadata_t(
    gentity_t* ent, g_vkrPosePresentationMetadata_t* out)
{
    memset(out, 0, sizeof(*out));
    if (!pose.running || !pose.metadata || !ent->client)
        return 0;
    out->mapGeneration = pose.mapGeneration;
    out->generation = pose.generation;
    out->acceptedEpoch[0] = out->acceptedEpoch[1] = 1;
    out->profile = pose.profile;
    out->renderCharacter = out->animationCharacter = ent->client->pers.character;
    out->fullAnimation[0] = ent->client->ps.legsAnim;
    out->fullAnimation[1] = ent->client->ps.torsoAnim;
    out->moveSpeed[0] = out->moveSpeed[1] = pose.moveSpeed;
    return 1;
}

extern "C" int __wrap__Z29G_VKRPosePresentationIdentityP9gentity_sPjS1_(gentity_t* ent,
                                                                        uint32_t* mapGeneration,
                                                                        uint32_t* generation)
{
    (void)ent;
    *mapGeneration = pose.running ? pose.mapGeneration : 0;
    *generation = pose.running ? pose.generation : 0;
    return pose.running ? 1 : 0;
}

extern "C" int __wrap__Z18G_VKRPoseAssetInfoPK14bg_character_sP20g_vkrPoseAssetInfo_t(
    const bg_character_t* character, g_vkrPoseAssetInfo_t* out)
{
    memset(out, 0, sizeof(*out));
    if (!pose.running || !character)
        return 0;
    out->mapGeneration = pose.mapGeneration;
    out->profile = out->rawProfile = pose.profile;
    return 1;
}

namespace
{

const char* Connect(int clientNum, bool isBot)
{
    char info[128];
    snprintf(info, sizeof(info), "\\ip\\192.0.2.%d\\name\\P%d", clientNum + 1, clientNum);
    host.userinfo[clientNum] = info;
    return (const char*)CallVm(GAME_CLIENT_CONNECT, clientNum, ktrue, isBot ? ktrue : kfalse);
}

class Presentation : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        pose = FakePoseService();
        G_VKRPresentationReset();
    }
    void TearDown() override { pose = FakePoseService(); }

    // a playing client of a team, standing still at the origin given
    gentity_t* Player(int n, team_t team, bool isBot = false)
    {
        EXPECT_EQ(Connect(n, isBot), nullptr);
        level.clients[n].sess.sessionTeam = team;
        level.clients[n].sess.latchPlayerType = 0;
        CallVm(GAME_CLIENT_BEGIN, n);
        gentity_t* ent = &g_entities[n];
        EXPECT_TRUE(ent->client && ent->inuse);
        return ent;
    }

    // the player's entity state as the frame's end leaves it, then his publication
    void Publish(gentity_t* ent, int time, int previous)
    {
        level.previousTime = previous;
        level.time = time;
        ent->s.eType = ET_PLAYER;
        ent->s.legsAnim = ent->client->ps.legsAnim;
        ent->s.torsoAnim = ent->client->ps.torsoAnim;
        G_VKRPresentationClear(ent);
        G_VKRPresentationPublish(ent);
    }

    void Prone(gentity_t* ent) { ent->s.effect1Time |= 1 << 2; }

    int Query(int n, unsigned shot, unsigned ceiling, g_vkrPresentationQuery_t* q = nullptr)
    {
        g_vkrPresentationQuery_t local;
        return G_VKRPresentationQuery(n, shot, ceiling, q ? q : &local);
    }

    std::string Acknowledgement(uint32_t digest, uint32_t challenge)
    {
        char text[32];
        snprintf(text, sizeof(text), "2:%08x:%08x", digest, challenge);
        return text;
    }

    void Acknowledge(int n, const std::string& value)
    {
        char info[160];
        snprintf(info, sizeof(info), "\\ip\\192.0.2.%d\\name\\P%d\\vkr_pose\\%s", n + 1, n,
                 value.c_str());
        host.userinfo[n] = info;
        CallVm(GAME_CLIENT_USERINFO_CHANGED, n);
    }

    uint32_t Digest()
    {
        char text[VKR_POSE_MANIFEST_BYTES];
        std::vector<uint32_t> sorted = pose.profiles;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_TRUE(
            BG_VKRPosePresentationManifest(sorted.data(), (int)sorted.size(), text, sizeof(text)));
        return BG_VKRPosePresentationManifestDigest(text);
    }

    // every connected human acknowledges the manifest in force
    void AcknowledgeAll(std::initializer_list<int> clients)
    {
        for (int n : clients)
            Acknowledge(n, Acknowledgement(Digest(), G_VKRPresentationChallenge(n)));
    }
};

// ---- handshake ----

TEST_F(Presentation, EveryConnectionGetsANewChallengeShownInItsPlayerString)
{
    StartLevel();
    Player(0, TEAM_AXIS);
    Player(1, TEAM_ALLIES);
    const unsigned first = G_VKRPresentationChallenge(0);
    EXPECT_NE(first, 0u);
    EXPECT_NE(G_VKRPresentationChallenge(1), first);
    char expected[16];
    snprintf(expected, sizeof(expected), "%08x", first);
    EXPECT_EQ(Info_ValueForKey(host.Configstring(CS_PLAYERS + 0).c_str(), "vkrp"),
              std::string(expected));
    // a reconnection of the same slot is challenged afresh
    Connect(0, false);
    EXPECT_NE(G_VKRPresentationChallenge(0), first);
    EXPECT_EQ(G_VKRPresentationChallenge(64), 0u);
}

TEST_F(Presentation, ChallengeCounterHoldingNoUsableNumberSeedsAFreshOne)
{
    StartLevel();
    struct
    {
        const char* counter;
        bool timeBased;
        unsigned challenge;
    } cases[] = {
        {"41", false, 42}, {"4294967295", false, 1}, {"4294967296", true, 0},
        {"0", true, 0},    {"12ab", true, 0},        {"", true, 0},
    };
    for (const auto& c : cases)
    {
        host.SetCvar("vkr_poseChallengeCounter", c.counter);
        host.milliseconds = 777;
        Connect(2, false);
        const unsigned challenge = G_VKRPresentationChallenge(2);
        EXPECT_NE(challenge, 0u) << c.counter;
        if (!c.timeBased)
            EXPECT_EQ(challenge, c.challenge) << c.counter;
        else
            EXPECT_EQ(challenge, 778u) << c.counter; // the host's clock reads 0 here
        EXPECT_EQ(host.Cvar("vkr_poseChallengeCounter"), std::to_string(challenge));
    }
}

TEST_F(Presentation, ManifestAndServerInfoArePublishedWithTheFirstFrame)
{
    pose.running = true;
    pose.profiles = {5, 3, 5};
    StartLevel();
    gentity_t* a = Player(0, TEAM_AXIS);
    Publish(a, 2000, 1950);
    char text[VKR_POSE_MANIFEST_BYTES];
    const uint32_t sorted[] = {3, 5};
    ASSERT_TRUE(BG_VKRPosePresentationManifest(sorted, 2, text, sizeof(text)));
    EXPECT_EQ(host.Configstring(VKR_PRESENTATION_MANIFEST_CS), std::string(text));
    EXPECT_EQ(host.Cvar("vkr_poseProtocol"), "2");
    EXPECT_EQ(host.Cvar("vkr_poseStep"), "50");
    // steps outside 1..100 ms publish the default
    Publish(a, 2000 + 150, 2000);
    EXPECT_EQ(host.Cvar("vkr_poseStep"), "50");
    Publish(a, 2150 + 20, 2150);
    EXPECT_EQ(host.Cvar("vkr_poseStep"), "20");
}

TEST_F(Presentation, MeshDetectionWaitsForEveryConnectedHuman)
{
    pose.running = true;
    pose.profiles = {3, 5};
    StartLevel();
    gentity_t* a = Player(0, TEAM_AXIS);
    Player(1, TEAM_ALLIES);
    Player(2, TEAM_ALLIES, true); // a bot never answers and is not waited for
    Publish(a, 2000, 1950);
    EXPECT_FALSE(G_VKRPresentationEnabled());
    AcknowledgeAll({0});
    Publish(a, 2050, 2000);
    EXPECT_FALSE(G_VKRPresentationEnabled());
    AcknowledgeAll({1});
    Publish(a, 2100, 2050);
    EXPECT_TRUE(G_VKRPresentationEnabled());
    // a human still connecting does not hold it back
    Connect(3, false);
    Publish(a, 2150, 2100);
    EXPECT_TRUE(G_VKRPresentationEnabled());
    // a changed user info without the value switches it off for everybody
    Acknowledge(1, "0");
    Publish(a, 2200, 2150);
    EXPECT_FALSE(G_VKRPresentationEnabled());
}

TEST_F(Presentation, OnlyAnExactAcknowledgementWithTheClientsOwnChallengeCounts)
{
    pose.running = true;
    pose.profiles = {3, 5};
    StartLevel();
    gentity_t* a = Player(0, TEAM_AXIS);
    Player(1, TEAM_ALLIES);
    const uint32_t digest = Digest();
    const uint32_t mine = G_VKRPresentationChallenge(0);
    const uint32_t theirs = G_VKRPresentationChallenge(1);
    std::string upper = Acknowledgement(digest, mine);
    for (char& c : upper)
        c = (char)toupper((unsigned char)c);
    const struct
    {
        std::string value;
        bool accepted;
    } cases[] = {
        {Acknowledgement(digest, mine), true},
        {upper, upper == Acknowledgement(digest, mine)}, // digits only: same text
        {Acknowledgement(digest, mine) + "0", false},
        {Acknowledgement(digest, theirs), false},
        {Acknowledgement(digest + 1, mine), false},
        {"1" + Acknowledgement(digest, mine).substr(1), false},
        {"0", false},
    };
    AcknowledgeAll({1});
    int time = 2000;
    for (const auto& c : cases)
    {
        Acknowledge(0, c.value);
        Publish(a, time, time - 50);
        time += 50;
        EXPECT_EQ(G_VKRPresentationEnabled() == ktrue, c.accepted) << c.value;
    }
}

TEST_F(Presentation, UpperCaseHexDigitsAreRefused)
{
    pose.running = true;
    pose.profiles = {0xABCDEF01u};
    StartLevel();
    gentity_t* a = Player(0, TEAM_AXIS);
    const uint32_t digest = Digest();
    std::string value = Acknowledgement(digest, G_VKRPresentationChallenge(0));
    std::string upper = value;
    for (char& c : upper)
        c = (char)toupper((unsigned char)c);
    ASSERT_NE(upper, value) << "the digest or the challenge must hold a letter";
    Acknowledge(0, upper);
    Publish(a, 2000, 1950);
    EXPECT_FALSE(G_VKRPresentationEnabled());
    Acknowledge(0, value);
    Publish(a, 2050, 2000);
    EXPECT_TRUE(G_VKRPresentationEnabled());
}

// ---- records and the query ----

TEST_F(Presentation, BeforeAnyPublicationEveryTargetGoesToTheBoxes)
{
    StartLevel();
    Player(0, TEAM_AXIS);
    G_VKRPresentationReset();
    EXPECT_EQ(Query(0, level.time, level.time), G_VKR_PRESENTATION_LEGACY);
}

TEST_F(Presentation, StandingTargetGoesToTheBoxesUntilHeRespawns)
{
    pose.running = true;
    pose.profiles = {3};
    StartLevel();
    gentity_t* t = Player(0, TEAM_AXIS);
    AcknowledgeAll({0});
    Publish(t, 2000, 1950); // the frame that switches detection on
    Publish(t, 2050, 2000);
    ASSERT_TRUE(G_VKRPresentationEnabled());
    EXPECT_EQ(Query(0, 2050, 2050), G_VKR_PRESENTATION_LEGACY);
    EXPECT_EQ(Query(0, 2080, 2080), G_VKR_PRESENTATION_LEGACY);
    // a new life after the record: that record is no longer his
    t->client->ps.persistant[PERS_SPAWN_COUNT]++;
    EXPECT_EQ(Query(0, 2080, 2080), G_VKR_PRESENTATION_UNKNOWN);
}

TEST_F(Presentation, RecordTimesBoundTheShotsTheyAnswer)
{
    StartLevel();
    gentity_t* t = Player(0, TEAM_AXIS);
    G_VKRPresentationResetClient(t); // nothing from the level start
    Publish(t, 2000, 1900);          // a step of 100 ms
    EXPECT_EQ(Query(0, 2000, 2000), G_VKR_PRESENTATION_LEGACY);
    EXPECT_EQ(Query(0, 2100, 2100), G_VKR_PRESENTATION_LEGACY);
    EXPECT_EQ(Query(0, 2101, 2101), G_VKR_PRESENTATION_UNKNOWN);
    EXPECT_EQ(Query(0, 1999, 1999), G_VKR_PRESENTATION_UNKNOWN);
    // the shooter cannot have received a record stamped after his ceiling
    EXPECT_EQ(Query(0, 2010, 2005), G_VKR_PRESENTATION_UNKNOWN);
    EXPECT_EQ(Query(0, 2010, 1999), G_VKR_PRESENTATION_UNKNOWN);
    EXPECT_EQ(Query(64, 2010, 2010), G_VKR_PRESENTATION_UNKNOWN);
    EXPECT_EQ(Query(1, 2010, 2010), G_VKR_PRESENTATION_UNKNOWN); // nobody there
}

TEST_F(Presentation, SlowServerFramesDoNotMakeEveryTargetUnhittable)
{
    StartLevel();
    gentity_t* t = Player(0, TEAM_AXIS);
    host.SetCvar("sv_fps", "5");
    Publish(t, 2000, 1800);
    EXPECT_EQ(host.Cvar("vkr_poseStep"), "50");
    EXPECT_EQ(Query(0, 2150, 2150), G_VKR_PRESENTATION_LEGACY);
    EXPECT_EQ(Query(0, 2201, 2201), G_VKR_PRESENTATION_LEGACY);
    EXPECT_EQ(Query(0, 2202, 2202), G_VKR_PRESENTATION_UNKNOWN);
    // 20 frames a second and the usual limits hold
    host.SetCvar("sv_fps", "20");
    EXPECT_EQ(Query(0, 2051, 2051), G_VKR_PRESENTATION_LEGACY);
    EXPECT_EQ(Query(0, 2052, 2052), G_VKR_PRESENTATION_UNKNOWN);
    // nonsense settings fall back to the usual limits
    for (const char* fps : {"0", "-3", "abc", "5000"})
    {
        host.SetCvar("sv_fps", fps);
        EXPECT_EQ(Query(0, 2052, 2052), G_VKR_PRESENTATION_UNKNOWN) << fps;
    }
}

TEST_F(Presentation, AProneTargetThatCannotBePresentedIsStillTestedWithTheBoxes)
{
    pose.running = true;
    pose.profiles = {3};
    pose.metadata = false; // his assets give no mesh
    StartLevel();
    gentity_t* t = Player(0, TEAM_AXIS);
    AcknowledgeAll({0});
    Publish(t, 2000, 1950);
    Prone(t);
    Publish(t, 2050, 2000);
    ASSERT_TRUE(G_VKRPresentationEnabled());
    EXPECT_EQ(t->s.time, 0);
    EXPECT_EQ(Query(0, 2060, 2060), G_VKR_PRESENTATION_LEGACY);
}

TEST_F(Presentation, AProneTargetPublishesCodesAndIsRebuiltAtTheShotTime)
{
    pose.running = true;
    pose.profiles = {pose.profile};
    pose.metadata = true;
    StartLevel();
    gentity_t* t = Player(0, TEAM_AXIS);
    AcknowledgeAll({0});
    Publish(t, 2000, 1950);
    Prone(t);
    VectorSet(t->s.pos.trBase, 100, 20, 8);
    t->s.pos.trType = TR_INTERPOLATE;
    t->s.groundEntityNum = ENTITYNUM_WORLD;
    Publish(t, 2050, 2000);
    ASSERT_TRUE(G_VKRPresentationEnabled());
    EXPECT_EQ((uint32_t)t->s.time & 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_EQ((uint32_t)t->s.time2 & 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_EQ(t->client->ps.holdable[7], t->s.time);
    EXPECT_EQ(t->client->ps.holdable[8], t->s.time2);

    g_vkrPresentationQuery_t q;
    ASSERT_EQ(Query(0, 2070, 2070, &q), G_VKR_PRESENTATION_AFFECTED);
    EXPECT_EQ(q.mode, VKR_POSE_PRESENT_PRONE);
    EXPECT_EQ(q.sourceTime, 2050u);
    EXPECT_EQ(q.serverTime, 2070u);
    EXPECT_EQ(q.profile, pose.profile);
    EXPECT_EQ(q.clientNum, 0);
    EXPECT_FLOAT_EQ(q.origin[0], 100);
    EXPECT_FLOAT_EQ(q.origin[1], 20);
    EXPECT_FLOAT_EQ(q.origin[2], 8);
    EXPECT_EQ(q.code[0], (uint16_t)t->s.time);

    // new assets after the record: the record no longer describes him
    pose.generation++;
    EXPECT_EQ(Query(0, 2070, 2070), G_VKR_PRESENTATION_UNKNOWN);
    pose.generation--;
    // gate switched off in the next frame: boxes
    Acknowledge(0, "0");
    Publish(t, 2100, 2050);
    EXPECT_EQ(Query(0, 2110, 2110), G_VKR_PRESENTATION_LEGACY);
}

TEST_F(Presentation, TwoPublicationsInOneFrameLeaveOneRecord)
{
    pose.running = true;
    pose.profiles = {pose.profile};
    pose.metadata = true;
    StartLevel();
    gentity_t* t = Player(0, TEAM_AXIS);
    AcknowledgeAll({0});
    Publish(t, 2000, 1950);
    Prone(t);
    VectorSet(t->s.pos.trBase, 10, 0, 0);
    Publish(t, 2050, 2000);
    VectorSet(t->s.pos.trBase, 30, 0, 0);
    Publish(t, 2050, 2000);
    g_vkrPresentationQuery_t q;
    ASSERT_EQ(Query(0, 2050, 2050, &q), G_VKR_PRESENTATION_AFFECTED);
    EXPECT_FLOAT_EQ(q.origin[0], 30);
    // the record before it is the standing one
    EXPECT_EQ(Query(0, 2049, 2049), G_VKR_PRESENTATION_LEGACY);
}

// a rider at (x y) on a platform that slides along x from x0 to x1 and turns by
// degrees to the left: turned about the later origin and shifted by the slide
void ExpectCarried(const float origin[3], double x, double y, double x0, double x1, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    const double vx = x - x1, vy = y;
    const double rx = vx * cos(a) - vy * sin(a);
    const double ry = vx * sin(a) + vy * cos(a);
    EXPECT_NEAR(origin[0], (rx - vx) + (x1 - x0) + x, 1e-3);
    EXPECT_NEAR(origin[1], (ry - vy) + y, 1e-3);
}

TEST_F(Presentation, AProneTargetOnATurningMoverIsCarriedAlong)
{
    pose.running = true;
    pose.profiles = {pose.profile};
    pose.metadata = true;
    StartLevel();
    gentity_t* t = Player(0, TEAM_AXIS);
    AcknowledgeAll({0});
    Publish(t, 2000, 1950);

    // a platform at (0 0 0) turning 90 degrees of yaw a second, sliding 100 units a second along x
    gentity_t* mover = &g_entities[200];
    memset(mover, 0, sizeof(*mover));
    mover->inuse = ktrue;
    mover->s.number = 200;
    mover->s.eType = ET_MOVER;
    mover->s.pos.trType = TR_LINEAR;
    mover->s.pos.trTime = 2050;
    VectorSet(mover->s.pos.trDelta, 100, 0, 0);
    mover->s.apos.trType = TR_LINEAR;
    mover->s.apos.trTime = 2050;
    VectorSet(mover->s.apos.trDelta, 0, 90, 0);

    Prone(t);
    t->s.pos.trType = TR_STATIONARY;
    VectorSet(t->s.pos.trBase, 10, 0, 0);
    t->s.groundEntityNum = 200;
    Publish(t, 2050, 2000);

    g_vkrPresentationQuery_t q;
    // 40 ms later the platform slid 4 units and turned 3.6 degrees; the player stood 10 units
    // ahead of its first origin, 6 ahead of the later one
    ASSERT_EQ(Query(0, 2090, 2090, &q), G_VKR_PRESENTATION_AFFECTED);
    ExpectCarried(q.origin, 10, 0, 0, 4, 3.6);

    // a player to the side of the platform turns about its later origin
    VectorSet(t->s.pos.trBase, 20, 10, 0);
    Publish(t, 2100, 2050);
    ASSERT_EQ(Query(0, 2140, 2140, &q), G_VKR_PRESENTATION_AFFECTED);
    // between 2100 and 2140 the platform goes from x 5 to x 9 and turns 3.6 degrees
    ExpectCarried(q.origin, 20, 10, 5, 9, 3.6);
}

TEST_F(Presentation, AGroundMoverThatCannotBeFollowedSendsTheTargetToTheBoxes)
{
    pose.running = true;
    pose.profiles = {pose.profile};
    pose.metadata = true;
    StartLevel();
    gentity_t* t = Player(0, TEAM_AXIS);
    AcknowledgeAll({0});
    Publish(t, 2000, 1950);
    Prone(t);
    t->s.groundEntityNum = 300;
    // a car that names itself as its train: the chain cannot be evaluated
    gentity_t* car = &g_entities[300];
    memset(car, 0, sizeof(*car));
    car->inuse = ktrue;
    car->s.number = 300;
    car->s.eType = ET_MOVER;
    car->s.eFlags = VKR_POSE_MOVER_ATTACHED;
    car->s.torsoAnim = 300;
    Publish(t, 2050, 2000);
    EXPECT_NE(t->s.time, 0); // the codes went out
    EXPECT_EQ(Query(0, 2060, 2060), G_VKR_PRESENTATION_LEGACY);
    // and in a later life that record answers nothing
    t->client->ps.persistant[PERS_SPAWN_COUNT]++;
    EXPECT_EQ(Query(0, 2060, 2060), G_VKR_PRESENTATION_UNKNOWN);
}

} // namespace
