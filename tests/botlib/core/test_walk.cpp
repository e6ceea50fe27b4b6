// Bot walk tests, turning, sight and bot-local space against brush worlds of
// the stand-in host: floors, ledges, ramps, slick ground, water and walls.
#include "WalkWorld.h"

#include "IGame.h"
#include "Waypoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const AABB kStandingHull = {{-15.f, -15.f, -30.f}, {15.f, 15.f, 40.f}};

enum WalkGround
{
    FlatFloor,
    LedgeOf1,
    LedgeOf19,
    RampOf069,
    RampOf071,
    SlickOf0999,
    SlickOf099995,
    WaterBelowMiddle,
    WaterAboveMiddle,
    ShallowSlime,
};

// One ground with the answer expected from each game. The name becomes the suffix of the generated
// test's name, so it has to be unique and made of letters, digits or underscores.
struct WalkCase
{
    const char* name;
    WalkGround ground;
    bool validated; // the modification's walk test
    bool plain;     // the base game's
};

class WalkTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_EngineFuncs = &engine;
        engine.worldBox = kStandingHull;
        // The slab reaches 1024 units each way, so the longest walk asked for, 513 units, still
        // ends above it.
        engine.Box(-1024.f, -1024.f, -64.f, 1024.f, 1024.f, 0.f);
        // The hull's bottom is 30 below the origin, so the feet start 0.125 above the floor.
        bot.Place(0.f, 0.f, 30.125f);
    }
    // The engine is a member of the fixture and dies with it; the global pointer would otherwise
    // dangle into the next test.
    void TearDown() override { g_EngineFuncs = nullptr; }

    // Adds one obstacle to the floor of SetUp. The boxes start at x = 100, well past the hull's
    // front at x = 15, so the bot starts on plain floor and the destination at x = 150 lies inside
    // the obstacle.
    void Build(WalkGround ground)
    {
        switch (ground)
        {
        case FlatFloor:
            break;
        case LedgeOf1:
            engine.Box(100.f, -512.f, 0.f, 512.f, 512.f, 1.f);
            break;
        case LedgeOf19:
            engine.Box(100.f, -512.f, 0.f, 512.f, 512.f, 19.f);
            break;
        case RampOf069:
            // 0.69 and 0.71 bracket the steepness limit: the table expects the first to be refused
            // and the second to pass in both games.
            engine.Ramp(64.f, 500.f, 0.69f);
            break;
        case RampOf071:
            engine.Ramp(64.f, 500.f, 0.71f);
            break;
        case SlickOf0999:
            engine.Ramp(64.f, 500.f, 0.999f, SURFACE_SLICK);
            break;
        case SlickOf099995:
            engine.Ramp(64.f, 500.f, 0.99995f, SURFACE_SLICK);
            break;
        case WaterBelowMiddle:
            // the middle sample of this hull is 41 above the feet
            engine.Box(100.f, -512.f, 0.f, 512.f, 512.f, 30.f, CONT_WATER);
            break;
        case WaterAboveMiddle:
            // A surface at 50 covers the sample at about 41, while the one at 30 stays below it.
            // Only the modification accepts the lower water; both refuse this one.
            engine.Box(100.f, -512.f, 0.f, 512.f, 512.f, 50.f, CONT_WATER);
            break;
        case ShallowSlime:
            // Slime only 10 deep is refused by both games although the modification accepts water
            // 30 deep, so the kind of liquid counts and not just its depth.
            engine.Box(100.f, -512.f, 0.f, 512.f, 512.f, 10.f, CONT_SLIME);
            break;
        }
    }

    // Gives the point where the standing hull rests at x, so call it after the brushes are added.
    // It measures with kStandingHull even if a test has changed the engine's box.
    Vector3f Destination(float x)
    {
        return Vector3f(x, 0.f, engine.RestingHeight(kStandingHull, x, 0.f));
    }

    WorldEngine engine;
    WalkBot bot;
};

class WalkTable : public WalkTest, public ::testing::WithParamInterface<WalkCase>
{
};

// Both games are asked about the same world and destination; only the mod name changes between the
// two calls, so a differing answer comes from the rules alone.
TEST_P(WalkTable, WalkTestAnswersForTheGround)
{
    const WalkCase& c = GetParam();
    Build(c.ground);
    const Vector3f destination = Destination(150.f);

    engine.modName = "vkr2";
    EXPECT_EQ(bot.CanWalkTo(destination, 0), c.validated) << "modification";
    engine.modName = "ndmain";
    EXPECT_EQ(bot.CanWalkTo(destination, 0), c.plain) << "base game";
}

// Most rows come in pairs on either side of a limit. The games differ in two rows, SlickOf099995
// and WaterBelowMiddle, and those show that the mod name really switches the rules.
INSTANTIATE_TEST_SUITE_P(
    Ground, WalkTable,
    ::testing::Values(WalkCase{"FlatFloor", FlatFloor, true, true},
                      WalkCase{"LedgeOf1", LedgeOf1, true, true},
                      WalkCase{"LedgeOf19", LedgeOf19, false, false},
                      WalkCase{"RampOf069", RampOf069, false, false},
                      WalkCase{"RampOf071", RampOf071, true, true},
                      WalkCase{"SlickOf0999", SlickOf0999, false, false},
                      WalkCase{"SlickOf099995", SlickOf099995, true, false},
                      WalkCase{"WaterBelowMiddle", WaterBelowMiddle, true, false},
                      WalkCase{"WaterAboveMiddle", WaterAboveMiddle, false, false},
                      WalkCase{"ShallowSlime", ShallowSlime, false, false}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// The distance limit is inclusive: 512 passes and 513 fails. The trace list is checked before the
// accepted walk, which records traces of its own.
TEST_F(WalkTest, TooFarOrTooHighIsRefusedWithoutTracing)
{
    engine.modName = "vkr2";
    EXPECT_FALSE(bot.CanWalkTo(Vector3f(513.f, 0.f, 30.125f), 0));
    EXPECT_FALSE(bot.CanWalkTo(Vector3f(0.f, 0.f, 30.125f + 129.f), 0));
    EXPECT_TRUE(engine.traces.empty());
    EXPECT_TRUE(bot.CanWalkTo(Vector3f(512.f, 0.f, 30.125f), 0));
}

// A walk of zero length is not waved through: the hull is still swept and the ground below it
// probed, once each.
TEST_F(WalkTest, OwnSpotTakesOneStep)
{
    engine.modName = "vkr2";
    EXPECT_TRUE(bot.CanWalkTo(Vector3f(0.f, 0.f, 30.125f), 0));
    // sweep, probe down
    EXPECT_EQ(engine.traces.size(), 2u);
}

TEST_F(WalkTest, ModificationRefusesHullsItDoesNotUse)
{
    engine.modName = "vkr2";
    engine.worldBox = {{-15.f, -15.f, -20.f}, {15.f, 15.f, 40.f}};
    // The hull's bottom is now 20 below the origin, so the bot is lowered to keep its feet 0.125
    // above the floor. The box is then the only thing that can cause the refusal.
    bot.Place(0.f, 0.f, 20.125f);
    EXPECT_FALSE(bot.CanWalkTo(Vector3f(100.f, 0.f, 20.125f), 0));
    engine.modName = "ndmain";
    EXPECT_TRUE(bot.CanWalkTo(Vector3f(100.f, 0.f, 20.125f), 0));
}

// The wall fills x from 100 to 110 and is taller than the hull. A bot at x = 80 reaches forward to
// 95 and stops 5 units short of it, while x = 200 lies beyond it.
TEST_F(WalkTest, WallInTheWayStopsTheWalk)
{
    engine.Box(100.f, -512.f, 0.f, 110.f, 512.f, 200.f);
    for (const char* mod : {"vkr2", "ndmain"})
    {
        engine.modName = mod;
        EXPECT_FALSE(bot.CanWalkTo(Destination(200.f), 0)) << mod;
        EXPECT_TRUE(bot.CanWalkTo(Destination(80.f), 0)) << mod;
    }
}

TEST_F(WalkTest, CrouchLinksOfTheModificationLowerTheHull)
{
    engine.modName = "vkr2";
    AABB hull;
    ASSERT_TRUE(bot.GetNavigationHull(hull, F_NAV_CROUCH));
    EXPECT_FLOAT_EQ(hull.m_Maxs[2], 31.f);
    ASSERT_TRUE(bot.GetNavigationHull(hull, 0));
    EXPECT_FLOAT_EQ(hull.m_Maxs[2], 40.f);
    // With the bottom at -20 this is no longer the hull the modification expects, so it refuses to
    // give one, while the base game still does.
    engine.worldBox.m_Mins[2] = -20.f;
    EXPECT_FALSE(bot.GetNavigationHull(hull, F_NAV_CROUCH));
    engine.modName = "ndmain";
    EXPECT_TRUE(bot.GetNavigationHull(hull, F_NAV_CROUCH));
}

TEST_F(WalkTest, ResolvedDestinationReportsWhereTheBotArrives)
{
    engine.modName = "vkr2";
    // a point 30 units above the floor: the ground under it is close enough
    // for a radius of 32, not for 16, and too far below for a plain walk test
    const Vector3f destination(200.f, 0.f, 60.125f);
    EXPECT_FALSE(bot.CanWalkTo(destination, 0));
    Vector3f supported;
    EXPECT_FALSE(bot.ResolveWalkDestination(destination, 16.f, 0, supported));
    // The supported spot is about 60.125 - 30.25 = 29.875 below the requested point, which lies
    // between the two radii tried.
    ASSERT_TRUE(bot.ResolveWalkDestination(destination, 32.f, 0, supported));
    EXPECT_FLOAT_EQ(supported.X(), 200.f);
    EXPECT_NEAR(supported.Z(), 30.25f, 0.01f);
}

// The bot is 10 units from the destination and the radius is 32, so it has already arrived: the
// result is its own origin and not the requested point.
TEST_F(WalkTest, BotWithinTheRadiusStandsOnItsOwnSpot)
{
    engine.modName = "vkr2";
    bot.m_EntityFlags.SetFlag(ENT_FLAG_ONGROUND);
    Vector3f supported;
    ASSERT_TRUE(bot.ResolveWalkDestination(Vector3f(10.f, 0.f, 30.125f), 32.f, 0, supported));
    EXPECT_EQ(supported, Vector3f(0.f, 0.f, 30.125f));
    // floating above the floor is no spot to stand on
    bot.Place(0.f, 0.f, 40.f);
    // The on-ground flag is still set and the distance is still 10, but the feet are now 10 above
    // the floor. The flag alone must not be enough.
    EXPECT_FALSE(bot.ResolveWalkDestination(Vector3f(10.f, 0.f, 40.f), 32.f, 0, supported));
}

TEST_F(WalkTest, ResolveRefusesRadiiOutOfRange)
{
    engine.modName = "vkr2";
    Vector3f supported;
    const Vector3f destination(50.f, 0.f, 30.125f);
    EXPECT_FALSE(bot.ResolveWalkDestination(destination, -1.f, 0, supported));
    EXPECT_FALSE(bot.ResolveWalkDestination(destination, 100001.f, 0, supported));
    // Comparisons with NaN are false, so a check for too small or too large would let it pass
    // unless it is written to catch this case.
    EXPECT_FALSE(bot.ResolveWalkDestination(destination, std::numeric_limits<float>::quiet_NaN(), 0,
                                            supported));
    // After the refusals the output holds the requested destination, so a caller has to go by the
    // return value and not by the output.
    EXPECT_EQ(supported, destination);
    EXPECT_TRUE(bot.ResolveWalkDestination(destination, 0.f, 0, supported));
}

// ---- turning, sight, local space ------------------------------------------------

float AngleBetween(const Vector3f& a, const Vector3f& b)
{
    // Expects unit vectors. Rounding can push their dot product slightly past 1, where acos would
    // return NaN, so it is clamped first.
    const float cosine = std::max(-1.f, std::min(1.f, a.Dot(b)));
    return std::acos(cosine);
}

TEST_F(WalkTest, TurningConvergesWithinTheTurnSpeed)
{
    // The frame time is static and shared by all tests, so it is put back to 0 at the end.
    IGame::m_DeltaMsec = 50;
    bot.SetUserFlag(Client::FL_DIRTYEYEPOS, true);
    const Vector3f eye(1.f, 2.f, 3.f);
    bot.Face(Vector3f(1.f, 0.f, 0.f));
    bot.m_MaxTurnSpeed = 180.f;
    const Vector3f target = eye + Vector3f(0.f, 500.f, 0.f);
    const Vector3f wanted(0.f, 1.f, 0.f);
    // 180 degrees a second over 50 ms is 9 degrees, about 0.157 radians.
    const float maxStep = 180.f * Wm5::Mathf::DEG_TO_RAD * 0.05f;

    bool onTarget = false;
    int frames = 0;
    // The cap of 200 frames keeps a turn that never settles from hanging the test; the check after
    // the loop then fails instead.
    for (; frames < 200 && !onTarget; ++frames)
    {
        const Vector3f before = bot.GetFacingVector();
        onTarget = bot.TurnTowardPosition(target);
        EXPECT_LE(AngleBetween(before, bot.GetFacingVector()), maxStep + 1e-3f);
        EXPECT_NEAR(bot.GetFacingVector().Length(), 1.f, 1e-4f);
    }
    EXPECT_TRUE(onTarget);
    // a quarter turn at 9 degrees a frame needs at least 10 frames
    EXPECT_GE(frames, 10);
    // Being on target allows some remaining error, so further turns are made before the facing is
    // held to half a degree.
    for (int i = 0; i < 100; ++i)
        bot.TurnTowardPosition(target);
    EXPECT_LT(AngleBetween(bot.GetFacingVector(), wanted), 0.5f * Wm5::Mathf::DEG_TO_RAD);
    IGame::m_DeltaMsec = 0;
}

// With the target exactly at the eye there is no direction to turn to. The facing and turn speed
// have to stay as they were, without a NaN from normalising a zero vector.
TEST_F(WalkTest, TargetAtTheEyeLeavesTheFacing)
{
    IGame::m_DeltaMsec = 50;
    bot.SetUserFlag(Client::FL_DIRTYEYEPOS, true);
    bot.Face(Vector3f(1.f, 0.f, 0.f));
    EXPECT_FALSE(bot.TurnTowardPosition(Vector3f(1.f, 2.f, 3.f)));
    EXPECT_EQ(bot.GetFacingVector(), Vector3f(1.f, 0.f, 0.f));
    EXPECT_FLOAT_EQ(bot.m_CurrentTurnSpeed, 0.f);
    IGame::m_DeltaMsec = 0;
}

// The target shares the eye's y and z, so the line runs along +x at height 3 and meets the wall at
// x = 100. The same target is visible before the wall is added, which rules out other causes.
TEST_F(WalkTest, SightIsBlockedByWalls)
{
    bot.SetUserFlag(Client::FL_DIRTYEYEPOS, true);
    EXPECT_TRUE(bot.HasLineOfSightTo(Vector3f(300.f, 2.f, 3.f)));
    engine.Box(100.f, -512.f, 0.f, 110.f, 512.f, 200.f);
    EXPECT_FALSE(bot.HasLineOfSightTo(Vector3f(300.f, 2.f, 3.f)));
    ASSERT_FALSE(engine.traces.empty());
    EXPECT_EQ(engine.traces.back().mask, TR_MASK_SHOT | TR_MASK_SMOKEBOMB);
    EXPECT_EQ(engine.traces.back().usePvs, True);
}

// A 90 degree field allows 45 degrees to each side. The points are 40 above the eye, so the full
// angle to the one at 44 degrees is about 48.1 and would fail; it passes because only the
// horizontal part counts. A point straight overhead has no horizontal direction and counts as in
// view.
TEST_F(WalkTest, FieldOfViewUsesTheHorizontalAngle)
{
    bot.SetUserFlag(Client::FL_DIRTYEYEPOS, true);
    bot.Face(Vector3f(1.f, 0.f, 0.f));
    bot.m_FieldOfView = 90.f;
    const Vector3f eye(1.f, 2.f, 3.f);
    const auto at = [&](float degrees)
    {
        const float r = degrees * Wm5::Mathf::DEG_TO_RAD;
        return eye + Vector3f(100.f * std::cos(r), 100.f * std::sin(r), 40.f);
    };
    EXPECT_TRUE(bot.InFieldOfView(at(44.f)));
    EXPECT_FALSE(bot.InFieldOfView(at(46.f)));
    EXPECT_FALSE(bot.InFieldOfView(at(180.f)));
    EXPECT_TRUE(bot.InFieldOfView(eye + Vector3f(0.f, 0.f, 100.f)));
}

TEST_F(WalkTest, LocalSpaceRoundTrips)
{
    const float s = std::sqrt(0.5f);
    bot.Place(10.f, -20.f, 30.f);
    bot.SetAxes(Vector3f(s, -s, 0.f), Vector3f(s, s, 0.f), Vector3f(0.f, 0.f, 1.f));
    const Vector3f point(50.f, 5.f, -7.f);
    // Each local coordinate is the offset from the bot's origin projected on one axis, in the
    // order given to SetAxes. X is 15 * 0.7071, about 10.6, and Y is 65 * 0.7071, about 46.
    const Vector3f local = bot.ToLocalSpace(point);
    // the offset (40, 25, -37) seen along axes turned 45 degrees
    EXPECT_NEAR(local.X(), (40.f - 25.f) * s, 1e-3f);
    EXPECT_NEAR(local.Y(), (40.f + 25.f) * s, 1e-3f);
    EXPECT_NEAR(local.Z(), -37.f, 1e-3f);
    const Vector3f back = bot.ToWorldSpace(local);
    EXPECT_NEAR((back - point).Length(), 0.f, 1e-3f);
}

// Without an entry in the engine's answers the bot takes the entity for an ally; only an explicit
// False turns that round.
TEST_F(WalkTest, AllyAnswerStandsWhenTheServerIsSilent)
{
    EXPECT_TRUE(bot.IsAllied(GameEntity(3, 1)));
    Msg_IsAllied enemy = {GameEntity(3, 1), False};
    engine.answers[GEN_MSG_ISALLIED] = AnswerWith(enemy);
    EXPECT_FALSE(bot.IsAllied(GameEntity(3, 1)));
}

// ---- blockable links ------------------------------------------------------------

class PathCheckTest : public WalkTest
{
  protected:
    // Links two waypoints 200 apart along x, so the middle is at x = 100, where the tests put
    // their wall or bridge from 90 to 110. The check is static and needs no bot, but it still
    // traces through the global engine pointer.
    BlockableStatus Check(NavFlags fromFlags, NavFlags toFlags)
    {
        Waypoint from(Vector3f(0.f, 0.f, 32.f), 0.f, Vector3f(1.f, 0.f, 0.f));
        Waypoint to(Vector3f(200.f, 0.f, 32.f), 0.f, Vector3f(1.f, 0.f, 0.f));
        from.AddFlag(fromFlags);
        to.AddFlag(toFlags);
        return ND_Game::PathCheck(&from, &to, false);
    }
};

// A bridge flag on the start alone does not make a bridge link, so the check leaves the decision
// to others.
TEST_F(PathCheckTest, LinksWithoutBlockableFlagsAreNotDecided)
{
    EXPECT_EQ(Check(0, 0), B_INVALID_FLAGS);
    EXPECT_EQ(Check(F_ND_NAV_BRIDGE, 0), B_INVALID_FLAGS);
}

TEST_F(PathCheckTest, WallClosesTheLinkWhileItStands)
{
    EXPECT_EQ(Check(0, F_ND_NAV_WALL), B_PATH_OPEN);
    engine.Box(90.f, -64.f, 0.f, 110.f, 64.f, 100.f);
    EXPECT_EQ(Check(0, F_ND_NAV_WALL), B_PATH_CLOSED);
    // a standing wall decides even a link that is also a bridge
    EXPECT_EQ(Check(F_ND_NAV_BRIDGE, F_ND_NAV_WALL | F_ND_NAV_BRIDGE), B_PATH_CLOSED);
    ASSERT_FALSE(engine.traces.empty());
    EXPECT_TRUE(engine.traces.front().hasBox);
    // The box is traced 25 above the waypoints, which are at z = 32.
    EXPECT_FLOAT_EQ(engine.traces.front().start[2], 57.f);
    EXPECT_EQ(engine.traces.front().mask, TR_MASK_SOLID | TR_MASK_PLAYERCLIP);
}

TEST_F(PathCheckTest, BridgeIsOpenOnlyWithGroundUnderItsMiddle)
{
    engine.world.brushes().clear();
    // The first model keeps its own brush count, which has to drop to 0 together with the list or
    // it would refer to brushes that are gone.
    engine.world.models()[0].numBrushes = 0;
    EXPECT_EQ(Check(F_ND_NAV_BRIDGE, F_ND_NAV_BRIDGE), B_PATH_CLOSED);
    engine.Box(90.f, -64.f, -16.f, 110.f, 64.f, 0.f);
    EXPECT_EQ(Check(F_ND_NAV_BRIDGE, F_ND_NAV_BRIDGE), B_PATH_OPEN);
}

TEST_F(PathCheckTest, WaterAtTheStartClosesAWaterLink)
{
    EXPECT_EQ(Check(F_ND_NAV_BRIDGE, F_ND_NAV_BRIDGE | F_ND_NAV_WATERBLOCKABLE), B_PATH_OPEN);
    // The box holds the start waypoint at (0, 0, 32) but ends at x = 32, far from the bridge's
    // middle.
    engine.Box(-32.f, -32.f, 0.f, 32.f, 32.f, 64.f, CONT_WATER);
    // the bridge stands; the water at the start decides
    EXPECT_EQ(Check(F_ND_NAV_BRIDGE, F_ND_NAV_BRIDGE | F_ND_NAV_WATERBLOCKABLE), B_PATH_CLOSED);
    // The water is still there, but the flag is on the start only and the link is left undecided.
    EXPECT_EQ(Check(F_ND_NAV_WATERBLOCKABLE, 0), B_INVALID_FLAGS);
}

TEST_F(PathCheckTest, BaseGameInstallsItsPathCheck)
{
    ND_Game game;
    pfbWpPathCheck check = nullptr;
    game.RegisterPathCheck(check);
    EXPECT_EQ(check, &ND_Game::PathCheck);
}
} // namespace
