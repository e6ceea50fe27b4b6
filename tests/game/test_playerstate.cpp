// Player state to entity state: what crosses, the packed values of the
// modification, the event ring and the snapped coordinates.
#include <gtest/gtest.h>

#include <cstring>

#include "bg_playerstate.h"
#include "k_math.h"

namespace
{
// Every test starts from zeroed states and a living player. The entity is not reset between
// conversions inside a test, so later checks also show that old values are overwritten.
struct Packing : public ::testing::Test
{
    playerState_t ps;
    entityState_t es;
    void SetUp() override
    {
        memset(&ps, 0, sizeof(ps));
        memset(&es, 0, sizeof(es));
        ps.stats[STAT_HEALTH] = 100;
        ps.clientNum = 7;
    }
};

TEST_F(Packing, InvisibleFromHealthMinus175)
{
    // The limit is inclusive: -175 hides the player, while -174 still gives a visible body with
    // the dead flag set.
    ps.stats[STAT_HEALTH] = -175;
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
    EXPECT_EQ(es.eType, ET_INVISIBLE);
    ps.stats[STAT_HEALTH] = -174;
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
    EXPECT_EQ(es.eType, ET_PLAYER);
    EXPECT_TRUE(es.eFlags & EFL_DEAD);
    ps.stats[STAT_HEALTH] = 5;
    // A stale dead flag on a player with health 5 must not reach the entity, since the flag there
    // follows the health. The entity is invisible this time because of the spectator movement
    // type.
    ps.eFlags = EFL_DEAD;
    ps.pm_type = PM_SPECTATOR;
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
    EXPECT_EQ(es.eType, ET_INVISIBLE);
    EXPECT_FALSE(es.eFlags & EFL_DEAD);
    EXPECT_EQ(es.number, 7);
}

TEST_F(Packing, SnappedCoordinates)
{
    // 2147483648 is one past the largest int and must snap to the lowest int. Ordinary values are
    // cut toward zero, so -3.7 gives -3 and 12.9 gives 12.
    VectorSet(ps.origin, 2147483648.0f, -3.7f, 12.9f);
    // -2147483904 is the next float below the int range, as floats of this size lie 256 apart. It
    // also ends at the lowest int.
    VectorSet(ps.viewangles, -2147483904.0f, 0.5f, 359.99f);
    // With snapping on, 200 comes out as a signed byte, 200 - 256 = -56. The unsnapped conversion
    // further down keeps 200.
    ps.movementDir = 200;
    BG_PlayerStateToEntityState(&ps, &es, ktrue);
    EXPECT_EQ(es.pos.trBase[0], -2147483648.0f);
    EXPECT_EQ(es.pos.trBase[1], -3.0f);
    EXPECT_EQ(es.pos.trBase[2], 12.0f);
    EXPECT_EQ(es.apos.trBase[0], -2147483648.0f);
    EXPECT_EQ(es.apos.trBase[2], 359.0f);
    EXPECT_EQ(es.angles2[1], -56.0f);
    EXPECT_EQ(es.pos.trType, TR_INTERPOLATE);

    // This variant stamps the given time into the trajectory and uses a stopping linear path.
    // Without snapping, -3.7 passes through unchanged.
    BG_PlayerStateToEntityStateExtraPolate(&ps, &es, 5000, kfalse);
    EXPECT_EQ(es.pos.trType, TR_LINEAR_STOP);
    EXPECT_EQ(es.pos.trTime, 5000);
    EXPECT_EQ(es.pos.trDuration, 50);
    EXPECT_EQ(es.pos.trBase[1], -3.7f);
    EXPECT_EQ(es.angles2[1], 200.0f);
}

TEST_F(Packing, HeavyWeaponFlagsAndDisguise)
{
    // The conversion also writes to its source: the value 1 swaps the anti-aircraft flag for the
    // MG42 flag in ps itself, and the disguise is cleared there too.
    ps.persistant[PERS_HWEAPON_USE] = 1;
    ps.powerups[PW_OPS_DISGUISED] = 1;
    ps.eFlags = EFL_AAGUN_ACTIVE;
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
    EXPECT_EQ(ps.eFlags & (EFL_MG42_ACTIVE | EFL_AAGUN_ACTIVE), EFL_MG42_ACTIVE);
    EXPECT_EQ(ps.powerups[PW_OPS_DISGUISED], 0);
    ps.persistant[PERS_HWEAPON_USE] = 2;
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
    EXPECT_EQ(es.eFlags & (EFL_MG42_ACTIVE | EFL_AAGUN_ACTIVE), EFL_AAGUN_ACTIVE);
    // The stored value is still 2, yet being tag-connected wins and removes both weapon flags.
    ps.eFlags |= EFL_TAG_CONNECTED;
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
    EXPECT_EQ(ps.eFlags & (EFL_MG42_ACTIVE | EFL_AAGUN_ACTIVE), 0);
}

TEST_F(Packing, FourNewestEventsAreSentOnePerConversion)
{
    // Event i goes to slot (i - 1) & 3, so events 5 and 6 overwrite 1 and 2, and only the last
    // four can still be sent.
    for (int i = 1; i <= 6; i++)
    {
        BG_AddPredictableEventToPlayerstate(EV_STEP_4 + i, i * 10, &ps);
    }
    EXPECT_EQ(ps.eventSequence, 6);
    int sent[4][2];
    // A conversion sends at most one pending event, so four calls are needed. The first skips the
    // two overwritten events and starts at event 3.
    for (int n = 0; n < 4; n++)
    {
        BG_PlayerStateToEntityState(&ps, &es, kfalse);
        // The low bits of the event's sequence number are packed above its number, which keeps two
        // equal events in a row distinguishable.
        sent[n][0] = es.event;
        sent[n][1] = es.eventParm;
    }
    // events 3..6 sit in slots 2, 3, 0, 1
    EXPECT_EQ(sent[0][0], (EV_STEP_4 + 3) | (2 << 8));
    EXPECT_EQ(sent[0][1], 30);
    EXPECT_EQ(sent[3][0], (EV_STEP_4 + 6) | (1 << 8));
    EXPECT_EQ(ps.entityEventSequence, 6);
    // the ring copied all six in order; the entity keeps the last four
    EXPECT_EQ(es.eventSequence, 6);
    EXPECT_EQ(es.events[1], EV_STEP_4 + 6);
    EXPECT_EQ(ps.oldEventSequence, 6);

    // No predictable event is left to send here. The external one goes out as it is, without
    // sequence bits.
    ps.externalEvent = EV_PAIN;
    ps.externalEventParm = 77;
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
    EXPECT_EQ(es.event, EV_PAIN);
    EXPECT_EQ(es.eventParm, 77);
}

TEST_F(Packing, EventCountersWrapWithoutFault)
{
    // All three counters start at the largest int, so adding one event must wrap to the lowest
    // int. The closing conversion has to cope with a negative sequence.
    ps.eventSequence = 2147483647;
    ps.entityEventSequence = 2147483647;
    ps.oldEventSequence = 2147483647;
    BG_AddPredictableEventToPlayerstate(EV_JUMP, 0, &ps);
    EXPECT_EQ(ps.eventSequence, -2147483647 - 1);
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
}

// from a fuzzed snapshot: a sequence far ahead of the last one converted takes four steps, and
// leaves the ring as the whole run would
TEST_F(Packing, ARunOfEventsFarAheadKeepsTheLastFour)
{
    for (int i = 0; i < MAX_PS_EVENTS; i++)
        ps.events[i] = EV_STEP_4 + i;
    // The last converted sequence is still 0, so a loop over the whole gap would take two billion
    // steps.
    ps.eventSequence = 2000000002;
    // Equal counters mean no single event is pending, which leaves the ring copy as the only event
    // work.
    ps.entityEventSequence = ps.eventSequence;
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
    EXPECT_EQ(es.eventSequence, 2000000002);
    EXPECT_EQ(ps.oldEventSequence, 2000000002);
    for (int i = 0; i < MAX_EVENTS; i++)
        EXPECT_EQ(es.events[i], EV_STEP_4 + i) << i;
}

TEST_F(Packing, PowerupsBecomeABitSet)
{
    // Only whether a value is nonzero survives: a large time and -1 both become a single set bit.
    ps.powerups[PW_REDFLAG] = 123456;
    ps.powerups[PW_MVCLIENTLIST] = -1;
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
    EXPECT_EQ(es.powerups, (1 << PW_REDFLAG) | (1 << PW_MVCLIENTLIST));
}

TEST_F(Packing, ModificationValues)
{
    ps.leanf = -12.5f;
    // The two angles are stored as hundredths around 8000: 9050 gives (9050 - 8000) / 100 = 10.5
    // and 7000 gives -10. A stored 0 means no angle, not -80.
    ps.holdable[14] = 8000;
    ps.holdable[15] = 0;
    // Flags from several player fields are gathered into effect1Time at new bit positions, so
    // source and target masks differ.
    ps.pm_flags = 0x1 | 0x4;
    ps.eFlags = EFL_PRONE;
    ps.stats[STAT_XP] = 0x20 | 0x100;
    // Only the low eight bits cross, so 0x1ff arrives as 0xff.
    ps.stats[15] = 0x1ff;
    ps.weapon = 3;
    ps.holdable[10] = 43;
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
    EXPECT_EQ(es.angles2[2], -12.5f);
    EXPECT_EQ(es.angles[0], 0.0f);
    EXPECT_EQ(es.angles[1], 0.0f);
    EXPECT_EQ(es.effect1Time, 0x2 | 0x4 | 0x8 | 0x10 | 0x400);
    EXPECT_EQ(es.effect2Time, 43);
    EXPECT_EQ(es.effect3Time, 0xff);

    ps.holdable[14] = 9050;
    ps.holdable[15] = 7000;
    ps.weapon = 43;
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
    EXPECT_EQ(es.angles[0], 10.5f);
    EXPECT_EQ(es.angles[1], -10.0f);
    EXPECT_EQ(es.effect2Time, 0); // held, so not on the back

    // Back to weapon 3, so that the hidden back weapon can only come from the flag set next and
    // not from being held.
    ps.weapon = 3;
    ps.stats[STAT_VKR_FLAGS] = 0x100;
    BG_PlayerStateToEntityState(&ps, &es, kfalse);
    EXPECT_EQ(es.effect2Time, 0); // a VIP carrier never shows it
    EXPECT_TRUE(es.effect1Time & 0x20);
}

TEST_F(Packing, DamageLevels)
{
    struct
    {
        // Each body part has two levels with their own bits, and the higher replaces the lower:
        // head 66 gives 0x2, head 67 gives 0x4 alone. The last row shows that the three parts
        // combine.
        int head, body, legs, bits;
    } cases[] = {
        {33, 0, 0, 0},    {34, 0, 0, 0x2},  {66, 0, 0, 0x2},
        {67, 0, 0, 0x4},  {0, 50, 0, 0x8},  {0, 100, 0, 0x10},
        {0, 0, 40, 0x20}, {0, 0, 99, 0x40}, {67, 67, 67, 0x4 | 0x10 | 0x40},
    };
    for (const auto& c : cases)
    {
        ps.holdable[2] = c.head;
        ps.holdable[3] = c.body;
        ps.holdable[4] = c.legs;
        BG_PlayerStateToEntityState(&ps, &es, kfalse);
        // The entity is reused from row to row, so a bit left from the previous row would fail
        // here.
        EXPECT_EQ(es.modelindex2, c.bits) << c.head << " " << c.body << " " << c.legs;
    }
}
} // namespace
