// Players and bodies hidden from one trace and shown again: only what was linked
// is hidden, and a reset restores exactly that.
#include "g_trigger.h"
#include "game/clients/scripted_world.h"

namespace
{

class TraceIgnore : public WorldTest
{
  protected:
    // The body is known as one through level.bodyQue, set in SetUp(); the crate is linked but is
    // neither a player nor a body, so it must stay visible to the trace.
    static constexpr int kBody = 80;
    static constexpr int kCrate = 90;

    void SetUp() override
    {
        WorldTest::SetUp();
        g_entities[kPlayer].r.linked = ktrue;
        g_entities[kMate].r.linked = kfalse; // in limbo
        g_entities[kEnemy].r.linked = ktrue;
        g_entities[kBody].r.linked = ktrue;
        g_entities[kCrate].r.linked = ktrue;
        level.bodyQue[0] = &g_entities[kBody];
    }
};

TEST_F(TraceIgnore, HidesLinkedPlayersAndBodiesAndRestoresOnlyThem)
{
    G_TempTraceIgnorePlayersAndBodies();
    EXPECT_FALSE(g_entities[kPlayer].r.linked);
    EXPECT_FALSE(g_entities[kEnemy].r.linked);
    EXPECT_FALSE(g_entities[kBody].r.linked);
    EXPECT_TRUE(g_entities[kCrate].r.linked) << "not a player or a body";
    // The marks are what the reset goes by. A mark on an unlinked entity would make the reset link
    // a player who was not in the world before.
    EXPECT_FALSE(level.tempTraceIgnoreEnts[kMate]) << "was not linked, so not marked";

    G_ResetTempTraceIgnoreEnts();
    EXPECT_TRUE(g_entities[kPlayer].r.linked);
    EXPECT_TRUE(g_entities[kEnemy].r.linked);
    EXPECT_TRUE(g_entities[kBody].r.linked);
    EXPECT_FALSE(g_entities[kMate].r.linked) << "stays unlinked after the reset";
    // The reset must also take its marks away; one left behind would link that entity at a later
    // reset even if it had been unlinked since.
    for (int i = 0; i < MAX_GENTITIES; i++)
        ASSERT_FALSE(level.tempTraceIgnoreEnts[i]) << i;
}

TEST_F(TraceIgnore, ResetWithoutAHideChangesNothing)
{
    // With no marks set there is nothing to restore, so linked and unlinked entities both keep
    // their state.
    G_ResetTempTraceIgnoreEnts();
    EXPECT_TRUE(g_entities[kPlayer].r.linked);
    EXPECT_FALSE(g_entities[kMate].r.linked);
    EXPECT_TRUE(g_entities[kBody].r.linked);
}

} // namespace
