// Snapshot faults the client cannot go on from, and the zone ambience a frame plays from the
// environment entities of a snapshot, as the host's sound recorder hears it.
#include "client_fixture.h"

#include <cmath>
#include <cstring>

namespace clienttest
{
namespace
{

class SnapshotTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        setGameState();
        host.setConfigstring(321, "sound/world/wind_1.wav");
        host.setConfigstring(322, "sound/world/wind_2.wav");
        ASSERT_TRUE(startClient()) << host.errorText();
    }

    snapshot_t snapshotAt(int serverTime)
    {
        snapshot_t snap;
        std::memset(&snap, 0, sizeof(snap));
        snap.serverTime = serverTime;
        snap.ps = ps;
        snap.ps.commandTime = serverTime;
        return snap;
    }
};

// The first snapshot of a new map in campaign play opens the deployment panel (which takes
// the keys); outside a campaign, or when the map is the one of the last start, it does not.
TEST_F(ClientHostTest, FirstSnapshotOfANewCampaignMapOpensTheDeploymentPanel)
{
    const std::string campaign = "\\mapname\\kv_depot\\sv_maxclients\\8\\g_gametype\\4";
    const std::string plain = "\\mapname\\kv_depot\\sv_maxclients\\8\\g_gametype\\5";
    const struct
    {
        const std::string& serverInfo;
        const char* mapname;
        bool panel;
    } cases[] = {
        {plain, "obj_yard", false},    // a new map, no campaign
        {campaign, "kv_depot", true},  // a new map of a campaign
        {campaign, "KV_Depot", false}, // the same map again (letter case aside)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mapname);
        host.shutdown();
        setGameState();
        host.setConfigstring(0, c.serverInfo);
        host.setConfigstring(21, "\\g_currentCampaign\\depotrun");
        host.cvars().set("mapname", c.mapname, HOST_SET_HOST);
        ASSERT_TRUE(startClient()) << host.errorText();
        spawnPlayer();
        sendSnapshot();
        ASSERT_TRUE(host.frame(time)) << host.errorText();
        EXPECT_EQ((host.keyCatcher() & 8) != 0, c.panel);
    }
}

TEST_F(SnapshotTest, ServerTimeGoingBackwardsIsFatal)
{
    host.addSnapshot(snapshotAt(kStartTime + 100));
    ASSERT_TRUE(host.frame(kStartTime + 100));
    host.addSnapshot(snapshotAt(kStartTime + 50));
    EXPECT_FALSE(host.frame(kStartTime + 110));
    EXPECT_EQ(host.errorText(), "CG_ProcessSnapshots: Server time went backwards");
}

TEST_F(SnapshotTest, SnapshotsOlderThanTheHostKeepsAreSkippedWithoutAFault)
{
    host.addSnapshot(snapshotAt(kStartTime));
    ASSERT_TRUE(host.frame(kStartTime));
    // 40 snapshots arrive at once: the host keeps the last 32, the client skips the rest
    for (int i = 1; i <= 40; i++)
        host.addSnapshot(snapshotAt(kStartTime + 50 * i));
    ASSERT_TRUE(host.frame(kStartTime + 50 * 40)) << host.errorText();
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    ASSERT_FALSE(host.scenes().empty());
    EXPECT_EQ(host.scenes().back().time, kStartTime + 50 * 40);
}

TEST_F(SnapshotTest, ZoneAmbienceFadesInOverOneSecondAtBothEars)
{
    snapshot_t base = snapshotAt(kStartTime);
    entityState_t& env = base.entities[base.numEntities++];
    env.number = 100;
    env.eType = ET_ENVIRONMENT;
    env.onFireEnd = 1;   // left-ear loop: configuration-string sound 1
    env.modelindex2 = 2; // right-ear loop
    env.onFireStart = 200;
    env.dmgFlags = 256;
    VectorSet(env.origin, ps.origin[0] + 50, ps.origin[1], ps.origin[2]);

    int start = -1;
    for (int t = kStartTime; t <= kStartTime + 1600; t += 16)
    {
        snapshot_t snap = base;
        snap.serverTime = t;
        host.addSnapshot(snap);
        ASSERT_TRUE(host.frame(t)) << host.errorText();
        const HostSoundCall* left = nullptr;
        const HostSoundCall* right = nullptr;
        for (const HostSoundCall& s : host.sounds())
            if (s.number == CG_S_ADDLOOPINGSOUND)
                (s.name == "sound/world/wind_1.wav" ? left : right) = &s;
        if (!left)
            continue;
        if (start < 0)
            start = t; // the probe chose the zone in this frame
        int elapsed = t - start;
        int expected = elapsed >= 1000 ? 200 : (int)(elapsed * 0.001f * 200);
        EXPECT_EQ(left->volume, expected) << elapsed << " ms after the change";
        ASSERT_TRUE(right);
        EXPECT_EQ(right->name, "sound/world/wind_2.wav");
        EXPECT_EQ(right->range, 1250);
        const auto& eye = host.lerpOrigins().back();
        EXPECT_FLOAT_EQ(left->origin[1], eye[1] + 64);
        EXPECT_FLOAT_EQ(right->origin[1], eye[1] - 64);
        host.clearCallLog();
    }
    EXPECT_GE(start, 0) << "no zone sound was played";
}

// A map whose only sound environment is the global one: in the open yard its loop plays at
// its full volume without a break once faded in; inside the warehouse it fades to silence.
TEST_F(SnapshotTest, GlobalEnvironmentPlaysSteadilyOutdoorsAndFadesToSilenceIndoors)
{
    snapshot_t base = snapshotAt(kStartTime);
    entityState_t& env = base.entities[base.numEntities++];
    env.number = 100;
    env.eType = ET_ENVIRONMENT;
    env.otherEntityNum2 = 1; // the map's global environment
    env.onFireEnd = 1;
    env.modelindex2 = 2;
    env.onFireStart = 200;
    const struct
    {
        const char* where;
        float x, y;
        bool fading;      // the loop's volume never rises here
        int steadyFrom;   // ms after arriving from which every frame plays this volume
        int steadyVolume; // -1: no zone loop at all
    } places[] = {
        {"west yard", -700, 0, false, 1500, 200},
        {"west room", -160, 150, true, 2400, -1},
        {"east yard", 700, 0, false, 1500, 200},
    };
    int t = kStartTime;
    for (const auto& p : places)
    {
        SCOPED_TRACE(p.where);
        VectorSet(base.ps.origin, p.x, p.y, 24.125f);
        const int start = t;
        int last = 255;
        for (; t < start + 3000; t += 16)
        {
            snapshot_t snap = base;
            snap.serverTime = snap.ps.commandTime = t;
            const size_t before = host.sounds().size(); // the host keeps every sound
            host.addSnapshot(snap);
            ASSERT_TRUE(host.frame(t)) << host.errorText();
            int volume = -1;
            for (size_t i = before; i < host.sounds().size(); i++)
                if (host.sounds()[i].number == CG_S_ADDLOOPINGSOUND &&
                    host.sounds()[i].name == "sound/world/wind_1.wav")
                    volume = host.sounds()[i].volume;
            if (p.fading)
            {
                ASSERT_LE(volume, last) << t - start << " ms after arriving";
            }
            last = volume;
            if (t - start >= p.steadyFrom)
            {
                ASSERT_EQ(volume, p.steadyVolume) << t - start << " ms after arriving";
            }
        }
    }
}

// from a fuzzed snapshot: a state's floats may hold any bit pattern, and none that means no
// number may reach a position, a view or a volume
TEST_F(SnapshotTest, FloatsThatAreNoNumbersReadAsZero)
{
    const float nan = std::nanf(""), inf = INFINITY;
    snapshot_t base = snapshotAt(kStartTime);
    entityState_t& other = base.entities[base.numEntities++];
    other.number = 1;
    other.eType = ET_PLAYER;
    other.eFlags = 0x7fffffff;
    VectorSet(other.pos.trBase, nan, inf, -inf);
    VectorSet(other.pos.trDelta, nan, nan, nan);
    VectorSet(other.apos.trBase, inf, nan, 0);
    VectorSet(other.origin, nan, 0, 0);
    VectorSet(base.ps.velocity, nan, inf, 0);
    for (int t = kStartTime; t <= kStartTime + 160; t += 16)
    {
        snapshot_t snap = base;
        snap.serverTime = t;
        snap.ps.commandTime = t;
        host.addSnapshot(snap);
        ASSERT_TRUE(host.frame(t)) << host.errorText();
        for (const refEntity_t& re : host.sceneEntities())
            for (int i = 0; i < 3; i++)
                ASSERT_TRUE(std::isfinite(re.origin[i])) << "a scene entity at " << t;
        for (const HostSoundCall& sound : host.sounds())
            for (int i = 0; i < 3; i++)
                ASSERT_TRUE(std::isfinite(sound.origin[i])) << sound.name << " at " << t;
        for (const auto& eye : host.lerpOrigins())
            for (int i = 0; i < 3; i++)
                ASSERT_TRUE(std::isfinite(eye[i])) << "the view at " << t;
        host.clearCallLog();
    }
}

TEST_F(SnapshotTest, HostCountsACallWithoutItsEndMarkerAsAFault)
{
    // the marker must follow the arguments the call number takes
    HostClientGame::systemCall(CG_R_SETCOLOR, (intptr_t)0, (intptr_t)7);
    ASSERT_EQ(host.faults().size(), 1u);
    EXPECT_NE(host.faults()[0].find("-1337 does not follow argument 1"), std::string::npos);
    HostClientGame::systemCall(CG_MEMSET, (intptr_t)0, (intptr_t)CG_SYSCALL_TERMINATOR);
    EXPECT_EQ(host.faults().size(), 2u); // a number no wrapper calls
}

} // namespace
} // namespace clienttest

namespace clienttest
{
namespace
{

TEST_F(SnapshotTest, GapOfMoreThanAThousandSnapshotsWarnsAndGoesOn)
{
    host.addSnapshot(snapshotAt(kStartTime));
    ASSERT_TRUE(host.frame(kStartTime));
    for (int i = 1; i <= 1100; i++)
        host.addSnapshot(snapshotAt(kStartTime + 50 * i));
    ASSERT_TRUE(host.frame(kStartTime + 50 * 1100)) << host.errorText();
    EXPECT_NE(host.consoleText().find("WARNING: CG_ReadNextSnapshot: way out of range, 1101 > 1"),
              std::string::npos);
    EXPECT_EQ(host.scenes().back().time, kStartTime + 50 * 1100);
}

// Third person with the west wall 34 units behind the player: the camera stops 4 units off
// the wall (its box) and rises by the part of the way it could not go.
TEST_F(ClientHostTest, ThirdPersonCameraStopsAtTheWallAndRises)
{
    setGameState();
    host.cvars().registerVar("cg_thirdPerson", "1", 0);
    ASSERT_TRUE(startClient()) << host.errorText();
    spawnPlayer(-990, 0);
    sendSnapshot();
    ASSERT_TRUE(walkFrame(0));
    const auto& eye = host.lerpOrigins().back();
    // wanted: 80 back from x -990 at height 24.125 + 40 + 8; the wall face is at -1024
    float fraction = (1020.0f - 990.0f) / 80.0f;
    EXPECT_NEAR(eye[0], -1020.0f, 0.2f);
    EXPECT_NEAR(eye[1], 0.0f, 0.01f);
    EXPECT_NEAR(eye[2], 24.125f + 40 + 8 * fraction + (1 - fraction) * 32, 0.2f);
}

} // namespace
} // namespace clienttest
