// Checkpoints in the real module: a touch, a spawn and a use checkpoint change
// hands through their transition states, settle one second after a capture, and a
// use checkpoint takes ten uses of the other team to change hands again.
#include <cstring>

#include "world_level.h"

namespace
{

// clang-format off
const char* const kCheckpointMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "team_KORV_checkpoint"
"scriptname" "touchcp"
"origin" "0 300 0"
}
{
"classname" "team_KORV_checkpoint"
"scriptname" "spawncp"
"spawnflags" "1"
"origin" "0 600 0"
}
{
"classname" "team_KORV_checkpoint"
"scriptname" "usecp"
"targetname" "usecp"
"spawnflags" "2"
"origin" "0 900 0"
}
{
"classname" "trigger_multiple"
"target" "usecp"
box ( -332 868 0 ) ( -268 932 64 )
}
{
"classname" "trigger_multiple"
"target" "usecp"
box ( 268 868 0 ) ( 332 932 64 )
}
)";
// clang-format on

class WorldCheckpoints : public WorldLevelTest
{
  protected:
    // The map file has to exist before startLevel loads it, and players join only once the level
    // runs. ASSERT_NO_FATAL_FAILURE is needed because a fatal assertion inside a helper ends only
    // that helper, so SetUp would otherwise carry on without a level.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_checkpoints", kCheckpointMap));
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_checkpoints"));
        axis = player(TEAM_AXIS, "Axis");
        allies = player(TEAM_ALLIES, "Allies");
        ASSERT_GE(axis, 0);
        ASSERT_GE(allies, 0);
    }

    // Scans the entity slots above the clients and skips free ones and those without a script
    // name, which strcmp could not take. The match is case-sensitive, and null means no such
    // checkpoint, so callers assert the result before using it.
    gentity_t* checkpoint(const char* scriptName)
    {
        for (int e = MAX_CLIENTS; e < server.numGameEntities(); e++)
            if (entity(e)->inuse && entity(e)->scriptName &&
                !strcmp(entity(e)->scriptName, scriptName))
                return entity(e);
        return nullptr;
    }

    // the player walks to the checkpoint's foot, then far away again
    void visit(int n, const gentity_t* cp)
    {
        standAt(n, cp->s.origin[0], cp->s.origin[1]);
        standAt(n, -1000, -1000);
    }

    // Client numbers; -1 fails SetUp's checks until player() has supplied a real slot.
    int axis = -1, allies = -1;
};

TEST_F(WorldCheckpoints, TouchAndSpawnCheckpointsChangeHandsAndSettleAfterASecond)
{
    // Frames expected right after a capture by each team. A full cycle reads 0 (unowned), 1 (axis
    // taking), 3 (axis holding), 5 (allies taking), 4 (allies holding).
    static const struct
    {
        const char* name;
        int axisTransition, alliesTransition;
    } rows[] = {
        {"touchcp", 1, 5},
        {"spawncp", 1, 5},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        gentity_t* cp = checkpoint(row.name);
        ASSERT_NE(cp, nullptr);
        EXPECT_EQ(cp->s.frame, 0);
        EXPECT_EQ(cp->count, -1) << "nobody owns it";

        visit(axis, cp);
        EXPECT_EQ(cp->s.frame, row.axisTransition);
        EXPECT_EQ(cp->count, TEAM_AXIS);
        visit(allies, cp); // not touchable while it settles
        EXPECT_EQ(cp->count, TEAM_AXIS);
        // 1100 ms outlasts the one-second settling by a small margin; only then can the other
        // team's touch count.
        runUntil(server.levelTime() + 1100);
        EXPECT_EQ(cp->s.frame, 3) << "held by team 1";

        visit(allies, cp);
        EXPECT_EQ(cp->s.frame, row.alliesTransition);
        EXPECT_EQ(cp->count, TEAM_ALLIES);
        runUntil(server.levelTime() + 1100);
        EXPECT_EQ(cp->s.frame, 4) << "held by team 2";
        visit(allies, cp);
        EXPECT_EQ(cp->s.frame, 4) << "the owners' touch changes nothing";
    }
}

TEST_F(WorldCheckpoints, UseCheckpointSettlesEvenWhenUsedDuringItsSettling)
{
    gentity_t* cp = checkpoint("usecp");
    ASSERT_NE(cp, nullptr);
    // x -300, y 900 lies inside the first trigger's box (-332 to -268, 868 to 932), so the
    // checkpoint is used through its targetname, not touched at its own origin.
    standAt(axis, -300, 900); // the first use of an unowned checkpoint captures it
    standAt(axis, -1000, -1000);
    EXPECT_EQ(cp->s.frame, 1);
    EXPECT_EQ(cp->count, TEAM_AXIS);
    // x 300 falls in the second trigger's box, 268 to 332.
    standAt(allies, 300, 900); // within its settling second
    standAt(allies, -1000, -1000);
    runUntil(server.levelTime() + 3000);
    EXPECT_EQ(cp->s.frame, 3) << "settled, not stuck in the transition";
    EXPECT_EQ(cp->count, TEAM_AXIS);
    EXPECT_EQ(cp->health, 0) << "the hold counter of team 1";
}

TEST_F(WorldCheckpoints, UseCheckpointChangesHandsAfterTenUsesInARow)
{
    gentity_t* cp = checkpoint("usecp");
    ASSERT_NE(cp, nullptr);
    standAt(axis, -300, 900);
    runUntil(server.levelTime() + 1100);
    ASSERT_EQ(cp->s.frame, 3);
    ASSERT_NE(cp->use, nullptr);
    // Nine uses, each in a new frame, raise health from 1 to 9. The second call within a frame
    // must leave it unchanged, so the owner stays the same until the tenth use.
    for (int use = 1; use < 10; use++)
    {
        server.runFrame();
        cp->use(cp, entity(allies), entity(allies));
        cp->use(cp, entity(allies), entity(allies)); // once per frame only
        EXPECT_EQ(cp->health, use);
    }
    // back() on an empty vector is undefined, hence the fatal check first.
    const std::vector<std::string>& told = server.client(allies).serverCommands;
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "cp \"Flag will be held in 1 seconds!\n\"") << "1 step left: 1 / 2 + 1";
    EXPECT_EQ(cp->count, TEAM_AXIS);
    // Without a new frame the tenth use would fall in the ninth's frame and not count.
    server.runFrame();
    cp->use(cp, entity(allies), entity(allies));
    EXPECT_EQ(cp->count, TEAM_ALLIES);
    EXPECT_EQ(cp->s.frame, 5);
    runUntil(server.levelTime() + 1100);
    EXPECT_EQ(cp->s.frame, 4);
}

TEST_F(WorldCheckpoints, UseHoldCounterResetsAfterTwoSecondsWithoutUse)
{
    gentity_t* cp = checkpoint("usecp");
    ASSERT_NE(cp, nullptr);
    standAt(axis, -300, 900);
    runUntil(server.levelTime() + 1100);
    // Four uses stay well below the ten needed, so a pause can discard the progress while the axis
    // still owns the checkpoint.
    for (int use = 0; use < 4; use++)
    {
        server.runFrame();
        cp->use(cp, entity(allies), entity(allies));
    }
    EXPECT_EQ(cp->health, 4);
    runUntil(server.levelTime() + 2100);
    EXPECT_EQ(cp->health, 0);
    EXPECT_EQ(cp->count, TEAM_AXIS);
}

} // namespace
