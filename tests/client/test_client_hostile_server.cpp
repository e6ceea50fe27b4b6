// Numbers no server of ours sends, sent to the client module through its snapshots: the ends
// of the float and int ranges and the non-finite floats. The module draws on and holds each
// value where it becomes a whole number (toward zero, held to the int range, NaN as 0).
#include "client_fixture.h"

#include <climits>
#include <cmath>
#include <limits>

namespace clienttest
{
namespace
{

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// a float and the colour channel the client makes of it: times 255, held, its low byte (a
// float that is not finite reads as 0 when the snapshot arrives)
struct ExtremeFloat
{
    float value;
    int colourByte;
};

const ExtremeFloat kExtremeFloats[] = {
    {1.0f, 255}, {0.5f, 127}, {3.4e38f, 255},    {-3.4e38f, 0},       {kInf, 0},
    {-kInf, 0},  {kNaN, 0},   {8421505.0f, 255}, {-2147483904.0f, 0},
};

class HostileServerTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        setGameState();
        ASSERT_TRUE(startClient()) << host.errorText();
        for (int i = 0; i < kSnapshotEvery * 2; i++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
    }

    // an entity standing `ahead` units in front of the player's eye
    entityState_t standing(int number, int type, float ahead = 100) const
    {
        entityState_t es = {};
        es.number = number;
        es.eType = type;
        es.pos.trType = TR_STATIONARY;
        VectorSet(es.pos.trBase, ps.origin[0] + ahead, ps.origin[1], ps.origin[2] + 40);
        return es;
    }

    // the entity sent alone until the client draws it
    void show(const entityState_t& es)
    {
        snapEntities.assign(1, es);
        for (int i = 0; i < kSnapshotEvery * 3; i++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
    }

    const refEntity_t* lastOfType(int reType) const
    {
        const refEntity_t* found = nullptr;
        for (const refEntity_t& re : host.sceneEntities())
            if (re.reType == reType)
                found = &re;
        return found;
    }

    // the volume of the last looping sound of that call
    int lastLoopVolume(int call) const
    {
        int volume = -1;
        for (const HostSoundCall& s : host.sounds())
            if (s.number == call)
                volume = s.volume;
        return volume;
    }
};

TEST_F(HostileServerTest, BeamColoursHoldTheEndsOfTheFloatRange)
{
    const int types[] = {ET_BEAM, ET_BEAM_2};
    for (int type : types)
        for (const ExtremeFloat& c : kExtremeFloats)
        {
            SCOPED_TRACE("type " + std::to_string(type) + ", " + std::to_string(c.value));
            entityState_t es = standing(100, type);
            VectorSet(es.angles2, c.value, c.value, c.value);
            VectorCopy(es.pos.trBase, es.origin2);
            es.origin2[1] += 50;
            es.apos = es.pos;
            show(es);
            const refEntity_t* beam = lastOfType(RT_RAIL_CORE);
            ASSERT_NE(beam, nullptr);
            EXPECT_EQ(beam->shaderRGBA[0], c.colourByte);
            EXPECT_EQ(beam->shaderRGBA[2], c.colourByte);
        }
}

TEST_F(HostileServerTest, PortalRollHoldsTheEndsOfTheIntRange)
{
    const int rolls[][2] = {{64, 90}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
    for (const auto& r : rolls)
    {
        entityState_t es = standing(100, ET_PORTAL);
        es.clientNum = r[0];
        show(es);
        const refEntity_t* portal = lastOfType(RT_PORTALSURFACE);
        ASSERT_NE(portal, nullptr) << r[0];
        EXPECT_EQ(portal->skinNum, r[1]) << r[0];
    }
}

// A speaker's looping volume and a sound zone's both come as a whole number the client scales;
// at the ends of the int range they hold there. A zone fades in over a second.
TEST_F(HostileServerTest, LoopingVolumesHoldTheEndsOfTheIntRange)
{
    host.setCallLogging(true);
    const int volumes[] = {200, INT_MAX, INT_MIN};
    for (int volume : volumes)
    {
        SCOPED_TRACE(volume);
        entityState_t speaker = standing(100, ET_SPEAKER);
        speaker.loopSound = 1;
        speaker.onFireStart = volume;
        show(speaker);
        EXPECT_EQ(lastLoopVolume(CG_S_ADDREALLOOPINGSOUND), volume);

        entityState_t zone = standing(101, ET_ENVIRONMENT);
        zone.onFireEnd = 1; // its sound
        zone.onFireStart = volume;
        snapEntities.assign(1, zone);
        for (int t = 0; t < 1200; t += kFrameMsec)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
        EXPECT_EQ(lastLoopVolume(CG_S_ADDLOOPINGSOUND), volume);
        snapEntities.clear();
        host.clearCallLog();
    }
}

// The server holds a corona's dust motes to 32; the client holds any other count there too.
TEST_F(HostileServerTest, CoronaDrawsAtMostThirtyTwoDustMotes)
{
    auto polysPerFrame = [this](int motes)
    {
        entityState_t corona = standing(100, ET_CORONA);
        corona.density = 255;
        corona.dl_intensity = 0xffffff;
        corona.modelindex2 = motes;
        show(corona);
        int before = host.callCount(CG_R_ADDPOLYTOSCENE);
        EXPECT_TRUE(walkFrame(0)) << host.errorText();
        return host.callCount(CG_R_ADDPOLYTOSCENE) - before;
    };
    const int none = polysPerFrame(0);
    EXPECT_GE(none, 1); // the flare
    EXPECT_EQ(polysPerFrame(5), none + 5);
    EXPECT_EQ(polysPerFrame(32), none + 32);
    // a count past the bound stops at it; checked before the one that would not end
    ASSERT_EQ(polysPerFrame(1000), none + 32);
    EXPECT_EQ(polysPerFrame(INT_MAX), none + 32);
    EXPECT_EQ(polysPerFrame(INT_MIN), none);
}

} // namespace
} // namespace clienttest
