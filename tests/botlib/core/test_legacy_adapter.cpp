// The adapter that serves an engine of the older generation: trace masks,
// category bits, message ids and the bounds the older engine does not have.
#include "CoreTestSupport.h"

namespace
{
class LegacyAdapter : public ::testing::Test
{
  protected:
    void SetUp() override { adapter.base = &old; }

    // Declared before the adapter, so it is destroyed after it and the adapter's base pointer
    // stays valid for as long as the adapter lives.
    StandInEngine71 old;
    IEngineInterface71wrapper adapter;
};

struct MaskCase
{
    int mask;
    int expected;
};

class TraceMasks : public LegacyAdapter, public ::testing::WithParamInterface<MaskCase>
{
};

// Start and end are the same point and there is no box, as only the mask matters. The call count
// is asserted first because the next line reads element 0.
TEST_P(TraceMasks, ReachTheOlderEngineInItsNumbering)
{
    obTraceResult result = obTraceResult();
    const float start[3] = {0.f, 0.f, 0.f};
    adapter.TraceLine(result, start, start, nullptr, GetParam().mask, -1, False);
    ASSERT_EQ(old.traceMasks.size(), 1u);
    EXPECT_EQ(old.traceMasks[0], GetParam().expected) << std::hex << GetParam().mask;
}

// The low six bits pass unchanged, as 0x3F shows. Higher bits change place and need not map one to
// one: FLOODFILLENT arrives as two bits, 0x240, and SLIME with GRATE arrives as 0.
INSTANTIATE_TEST_SUITE_P(
    Bits, TraceMasks,
    ::testing::Values(MaskCase{TR_MASK_SHOT | TR_MASK_PLAYERCLIP, 0x48}, MaskCase{0x3F, 0x3F},
                      MaskCase{TR_MASK_SLIME | TR_MASK_GRATE, 0},
                      MaskCase{TR_MASK_FLOODFILLENT, 0x40 | 0x200},
                      MaskCase{TR_MASK_SMOKEBOMB, 0x80}, MaskCase{TR_MASK_FLOODFILL, 0x100},
                      MaskCase{TR_MASK_NAVCAPSULE, 0x400}, MaskCase{TR_MASK_START_USER, 1 << 22},
                      MaskCase{TR_MASK_VISIBLE, TR_MASK_SOLID | TR_MASK_OPAQUE}));

// The older engine answers 0x10 and the caller receives 0x90, which is 0x10 and 0x80 together. The
// class is asked for after the category, as the order of the recorded calls shows.
TEST_F(LegacyAdapter, CategoryBitsAreConvertedOnSuccessWithTheEntityClass)
{
    old.categoryBits = 0x10;
    old.entityClass = ENT_CLASS_GENERIC_HEALTH;
    BitFlag32 category;
    EXPECT_EQ(adapter.GetEntityCategory(GameEntity(3, 0), category), Success);
    EXPECT_EQ(category.m_Flags, 0x90);
    EXPECT_EQ(old.calls, (Lines{"GetEntityCategory", "GetEntityClass"}));
}

// The id is changed inside the caller's own message, so sending one helper twice would convert it
// twice: 15 becomes 44, and 44 then becomes 45. That is why the loop makes a new helper for each
// case.
TEST_F(LegacyAdapter, MessageIdsAreRewrittenInTheCallersEnvelope)
{
    const std::pair<int, int> cases[] = {{3, 3},   {14, 14}, {15, 44}, {16, 16},
                                         {43, 43}, {44, 45}, {65, 66}, {66, 67}};
    for (const std::pair<int, int>& c : cases)
    {
        MessageHelper message(c.first);
        adapter.InterfaceSendMessage(message, GameEntity());
        EXPECT_EQ(message.m_MessageId, c.second) << c.first;
        EXPECT_EQ(old.messageIds.back(), c.second) << c.first;
    }
}

TEST_F(LegacyAdapter, LocalBoundsAreWorldBoundsLessThePosition)
{
    AABB box = AABB();
    EXPECT_EQ(adapter.GetEntityLocalAABB(GameEntity(3, 0), box), Success);
    EXPECT_EQ(box.m_Mins[0], -2.f);
    EXPECT_EQ(box.m_Mins[1], -4.f);
    EXPECT_EQ(box.m_Mins[2], 0.f);
    EXPECT_EQ(box.m_Maxs[0], 2.f);
    EXPECT_EQ(box.m_Maxs[1], 4.f);
    EXPECT_EQ(box.m_Maxs[2], 10.f);
}

// The world box is asked for first, and its error is returned as it is. The single recorded call
// shows that the position is then not asked for.
TEST_F(LegacyAdapter, LocalBoundsReportTheFirstFailure)
{
    old.worldBoxResult = InvalidEntity;
    AABB box = AABB();
    EXPECT_EQ(adapter.GetEntityLocalAABB(GameEntity(3, 0), box), InvalidEntity);
    EXPECT_EQ(old.calls, (Lines{"GetEntityWorldAABB"}));
}

// The centre is the middle of the world box and the extents are half its size: 30 to 40 on the
// third axis gives 35 and 5. The axes are the unit vectors, so an entity's rotation does not show.
TEST_F(LegacyAdapter, OrientedBoxIsTheWorldBoxAlongTheAxes)
{
    float center[3], axis0[3], axis1[3], axis2[3], extents[3];
    EXPECT_EQ(adapter.GetEntityWorldOBB(GameEntity(3, 0), center, axis0, axis1, axis2, extents),
              Success);
    EXPECT_EQ((std::vector<float>{center[0], center[1], center[2]}),
              (std::vector<float>{12.f, 24.f, 35.f}));
    EXPECT_EQ((std::vector<float>{extents[0], extents[1], extents[2]}),
              (std::vector<float>{2.f, 4.f, 5.f}));
    EXPECT_EQ((std::vector<float>{axis0[0], axis1[1], axis2[2], axis0[1], axis2[0]}),
              (std::vector<float>{1.f, 1.f, 1.f, 0.f, 0.f}));
}

TEST_F(LegacyAdapter, DrawingStaysInTheLibraryScreenTextIsForwarded)
{
    const float at[3] = {0.f, 0.f, 0.f};
    const obColor red = {{255, 0, 0, 255}};
    EXPECT_FALSE(adapter.DebugLine(at, at, red, 1.f));
    EXPECT_FALSE(adapter.DebugArrow(at, at, red, 1.f));
    EXPECT_FALSE(adapter.DebugBox(at, at, red, 1.f));
    EXPECT_FALSE(adapter.DebugRadius(at, 5.f, red, 1.f));
    // Checked before the text call, which adds an entry of its own to the record.
    EXPECT_TRUE(old.calls.empty());
    EXPECT_TRUE(adapter.PrintScreenText(at, 1.f, red, "hi"));
    EXPECT_EQ(old.calls, (Lines{"PrintScreenText"}));
}

TEST_F(LegacyAdapter, AmmoQueryDropsTheFireMode)
{
    int cur = 0, max = 0;
    EXPECT_EQ(adapter.GetCurrentAmmo(GameEntity(3, 0), 5, Secondary, cur, max), Success);
    EXPECT_EQ(old.calls, (Lines{"GetCurrentAmmo"}));
}

// The mapping is not a plain offset: 3 and 4 both become 3, ids 13 and 47 move down by one, 48 and
// 53 stay, and 54 and 82 move up by four. Since two ids share a result, it cannot be turned back.
TEST(LegacyIds, EventIdsMoveToTheCurrentNumbering)
{
    const std::pair<int, int> cases[] = {{0, 0},   {3, 3},   {4, 3},   {13, 12}, {47, 46},
                                         {48, 48}, {53, 53}, {54, 58}, {82, 86}};
    for (const std::pair<int, int>& c : cases)
        EXPECT_EQ(LegacyInterface::ConvertEventId(c.first), c.second) << c.first;
}

// The bytes FF 00 00 FF read the same from either end, so the expected value does not depend on
// byte order. The cast makes the comparison unsigned.
TEST(RedColour, ReadsAsOneInt)
{
    const obColor red = {{255, 0, 0, 255}};
    EXPECT_EQ(static_cast<obuint32>(red.m_RGBAi), 0xFF0000FFu);
}
} // namespace
