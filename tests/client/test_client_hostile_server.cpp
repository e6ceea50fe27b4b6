// Numbers no server of ours sends, sent to the client module through its snapshots: the ends
// of the float and int ranges and the non-finite floats. The module draws on and holds each
// value where it becomes a whole number (toward zero, held to the int range, NaN as 0). And the
// weapon numbers of entities, where what our server sends meets what names no weapon.
#include "client_fixture.h"

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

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

// A weapon number on an entity, as a missile and then as the weapon of a shot: the client has
// media for the numbers below 64 (the gear here names 48 and 51, with their fire sounds); 65
// and 66 are weapons our server sends (the rocket and the flamethrower) that have none; 64 and
// the numbers past 66 name no weapon.
struct WeaponNumberRow
{
    int weapon;
    const char* fireSound; // played for the shot, null for none
    bool fatal;            // the shot ends the client's game
};

const WeaponNumberRow kWeaponNumberRows[] = {
    {0, nullptr, false},
    {48, "sound/weapons/m590/fire.wav", false},
    {49, nullptr, false},
    {50, nullptr, false},
    {51, "sound/weapons/m76/fire.wav", false},
    {63, nullptr, false},
    {64, nullptr, true},
    {65, nullptr, false},
    {66, nullptr, false},
    {67, nullptr, true},
    {-1, nullptr, true},
};

void PrintTo(const WeaponNumberRow& row, std::ostream* out)
{
    *out << "weapon " << row.weapon;
}

class WeaponNumberTest : public HostileServerTest,
                         public ::testing::WithParamInterface<WeaponNumberRow>
{
};

TEST_P(WeaponNumberTest, MissileIsDrawnAndTheShotEndsTheGameOnlyForNoWeapon)
{
    const WeaponNumberRow& row = GetParam();
    entityState_t missile = standing(101, ET_MISSILE);
    missile.weapon = row.weapon;
    missile.pos.trType = TR_LINEAR;
    missile.pos.trTime = time;
    VectorSet(missile.pos.trDelta, 0, 2500, 0);
    show(missile);
    EXPECT_GT(host.soundPosition(101)[1], ps.origin[1]) << "the missile is drawn in flight";

    entityState_t shooter = standing(100, ET_GENERAL);
    shooter.weapon = row.weapon;
    show(shooter);
    const size_t heard = host.sounds().size();
    shooter.events[0] = EV_FIRE_WEAPON;
    shooter.eventSequence = 1;
    snapEntities.assign(1, shooter);
    bool alive = true;
    for (int i = 0; i < kSnapshotEvery * 3 && alive; i++)
        alive = walkFrame(0);
    EXPECT_EQ(alive, !row.fatal) << host.errorText();
    if (row.fatal)
    {
        EXPECT_EQ(host.errorText(), "CG_FireWeapon: ent->weapon >= WP_NUM_WEAPONS");
        return;
    }
    std::vector<std::string> played;
    for (size_t i = heard; i < host.sounds().size(); i++)
        if (host.sounds()[i].entityNum == 100)
            played.push_back(host.soundName(host.sounds()[i].sfx));
    if (row.fireSound)
        EXPECT_EQ(played, std::vector<std::string>{row.fireSound});
    else
        EXPECT_TRUE(played.empty()) << played.front();
}

INSTANTIATE_TEST_SUITE_P(Rows, WeaponNumberTest, ::testing::ValuesIn(kWeaponNumberRows),
                         [](const ::testing::TestParamInfo<WeaponNumberRow>& info)
                         {
                             const int w = info.param.weapon;
                             return w < 0 ? std::string("minus") + std::to_string(-w)
                                          : "weapon" + std::to_string(w);
                         });

} // namespace
} // namespace clienttest
