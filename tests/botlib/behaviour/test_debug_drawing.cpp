// What the low-level states of a bot draw for debugging once their debug flag
// is set: the aim requests, the steering target, the targets, the remembered
// entities and the watched places, read from the engine's recorded shapes.
#include "SensesWorld.h"

#include "Aimer.h"
#include "DebugServices.h"
#include "FilterSensory.h"
#include "ProximityWatcher.h"
#include "SensoryMemory.h"
#include "SteeringSystem.h"
#include "TargetingSystem.h"

#include <string>
#include <vector>

namespace
{
using AiState::Aimer;
using AiState::ProximityWatcher;
using AiState::SensoryMemory;
using AiState::SteeringSystem;
using AiState::TargetingSystem;

// Takes a raw array of three floats, the form in which recorded shapes hold their points.
void ExpectAt(const float* actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual[0], expected.X(), 1e-3f);
    EXPECT_NEAR(actual[1], expected.Y(), 1e-3f);
    EXPECT_NEAR(actual[2], expected.Z(), 1e-3f);
}

// A test sets up a scene, turns on the debug flag of one state through Drawing, runs a frame and
// compares the recorded shapes. The other states keep their flag off, so the number of shapes can
// be checked exactly.
class StateDrawing : public SensesTest
{
  protected:
    void SetUp() override
    {
        SensesTest::SetUp();
        bot = AddBot(1, Vector3f::ZERO);
        ASSERT_TRUE(bot);
        NothingToDo(bot);
        // Both callbacks are static and thus shared by all bots. With no aim offset, a line to a
        // target ends at the plain entity position, which the expected values rely on.
        SensoryMemory::SetEntityAimOffsetCallback(nullptr);
        SensoryMemory::SetCanSensoreEntityCallback(nullptr);
        // a new bot starts dead; the next frames bring it to life
        Frame(100);
        Frame(100);
        // Stops early if the bot is not alive and in place: the lines of the steering, aim and
        // targeting tests are expected to start at this eye point.
        ASSERT_EQ(bot->GetEyePosition(), eye);
    }

    // the state draws from now on; earlier shapes are forgotten
    template <typename T> T* Drawing(const char* name)
    {
        // Returns null when the tree has no state of that name and type, so callers that use the
        // pointer assert it first. The shapes are cleared in either case.
        T* state = TreeState<T>(bot, name);
        if (state)
            state->SetStateFlag(State::State_DebugDraw, true);
        engine.drawings.clear();
        return state;
    }

    // Returns copies in the order they were drawn. They stay valid after the recorded list is
    // cleared, and the tests rely on that order when they index them.
    std::vector<DebugDrawing> Shapes(DebugDrawing::Kind kind) const
    {
        std::vector<DebugDrawing> found;
        for (const DebugDrawing& shape : engine.drawings)
            if (shape.kind == kind)
                found.push_back(shape);
        return found;
    }

    // targets anything of the other team, without asking the weapons
    void TargetEnemies()
    {
        auto filter = std::make_shared<FilterClosest>(bot, SensoryMemory::EntEnemy);
        TargetingSystem::Of(bot)->SetDefaultTargetingFilter(filter);
    }

    // Team 2 makes it an enemy of the bot; the fields not set here keep the defaults of
    // WorldEntity.
    WorldEntity Enemy(const Vector3f& at)
    {
        WorldEntity e;
        e.team = 2;
        e.position = at;
        return e;
    }

    // the stand-in reports every eye 40 units above the entity's position
    const Vector3f eye = Vector3f(0.f, 0.f, 40.f);
    Client* bot = nullptr;
};

TEST_F(StateDrawing, NoStateDrawsUntilItsFlagIsSet)
{
    // Frames run in SetUp may have recorded shapes, so the list is emptied before silence is
    // checked.
    engine.drawings.clear();
    AddEntity(5, Enemy(Vector3f(300.f, 0.f, 0.f)));
    TargetEnemies();
    for (int i = 0; i < 4; ++i)
        Frame(50);
    EXPECT_TRUE(engine.drawings.empty());

    // The same scene with one flag set must draw. That shows the four silent frames had something
    // to draw and were held back by the flag alone.
    Drawing<State>("TargetingSystem");
    Frame(50);
    EXPECT_FALSE(engine.drawings.empty());
}

TEST_F(StateDrawing, SteeringDrawsAGreenLineFromTheEyeToItsTargetForTwoFrames)
{
    SteeringSystem* steering = Drawing<SteeringSystem>("SteeringSystem");
    ASSERT_TRUE(steering);
    steering->SetTarget(Vector3f(200.f, 50.f, 0.f));
    Frame(50);
    // Exactly one shape: the other states draw nothing, and the steering does not repeat its line
    // within a frame.
    ASSERT_EQ(engine.drawings.size(), 1u);
    const DebugDrawing& line = engine.drawings[0];
    EXPECT_EQ(line.kind, DebugDrawing::Line);
    ExpectAt(line.start, eye);
    ExpectAt(line.end, Vector3f(200.f, 50.f, 0.f));
    EXPECT_EQ(line.color, COLOR::GREEN.m_RGBAi);
    // 0.1 s covers two frames of 50 ms, while aim, target and watch shapes last 0.05 s, a single
    // frame.
    EXPECT_FLOAT_EQ(line.duration, 0.1f);
}

TEST_F(StateDrawing, TheAimerDrawsEveryHeldRequestAndTheChosenOneInMagenta)
{
    Aimer* aimer = Drawing<Aimer>("Aimer");
    ASSERT_TRUE(aimer);
    const uint32_t owner = Utils::MakeHash32("DrawnOwner");
    // The request has High priority and so wins over the default one, which stays held and is
    // still drawn, but in white.
    ASSERT_TRUE(aimer->AddAimPositionRequest(Priority::High, owner, Vector3f(0.f, 500.f, 40.f)));
    Frame(50);
    const std::vector<DebugDrawing> lines = Shapes(DebugDrawing::Line);
    // Equal sizes mean that nothing but lines was drawn.
    ASSERT_EQ(lines.size(), engine.drawings.size());
    ASSERT_EQ(lines.size(), 2u) << "the default request and the new one";
    // slot 0, the default facing request: 128 units along the facing
    ExpectAt(lines[0].start, eye);
    ExpectAt(lines[0].end, eye + bot->GetFacingVector() * 128.f);
    EXPECT_EQ(lines[0].color, COLOR::WHITE.m_RGBAi);
    ExpectAt(lines[1].start, eye);
    ExpectAt(lines[1].end, Vector3f(0.f, 500.f, 40.f));
    EXPECT_EQ(lines[1].color, COLOR::MAGENTA.m_RGBAi);
    for (const DebugDrawing& line : lines)
        EXPECT_FLOAT_EQ(line.duration, 0.05f);

    // With the owner's request gone only the default is left, and its line turns from white to
    // magenta: the colour follows the choice, not the slot.
    aimer->ReleaseAimRequest(owner);
    engine.drawings.clear();
    Frame(50);
    ASSERT_EQ(engine.drawings.size(), 1u);
    EXPECT_EQ(engine.drawings[0].color, COLOR::MAGENTA.m_RGBAi) << "the default is chosen now";
}

TEST_F(StateDrawing, TargetingDrawsRedToTheCurrentAndOrangeToTheLastTarget)
{
    TargetEnemies();
    AddEntity(5, Enemy(Vector3f(300.f, 0.f, 0.f)));
    // Gives the bot two frames to sense the enemy and choose it. The flag is set only afterwards,
    // so the next frame is the first to draw.
    Frame(100);
    Frame(100);
    ASSERT_EQ(TargetingSystem::Of(bot)->GetCurrentTarget(), WorldEngine::Handle(5));
    Drawing<TargetingSystem>("TargetingSystem");
    Frame(50);
    // There is no last target yet, so the orange line must not appear.
    ASSERT_EQ(engine.drawings.size(), 1u);
    ExpectAt(engine.drawings[0].start, eye);
    ExpectAt(engine.drawings[0].end, Vector3f(300.f, 0.f, 0.f));
    EXPECT_EQ(engine.drawings[0].color, COLOR::RED.m_RGBAi);
    EXPECT_FLOAT_EQ(engine.drawings[0].duration, 0.05f);

    // a nearer enemy takes over; the first becomes the last target
    AddEntity(6, Enemy(Vector3f(0.f, -150.f, 0.f)));
    // The filter takes the closest enemy: 150 units beats 300, so entity 6 becomes current and
    // entity 5 moves to last.
    Frame(100);
    Frame(100);
    ASSERT_EQ(TargetingSystem::Of(bot)->GetLastTarget(), WorldEngine::Handle(5));
    engine.drawings.clear();
    Frame(50);
    // The current target is drawn first and the last target second; the checks below depend on
    // that order.
    ASSERT_EQ(engine.drawings.size(), 2u);
    ExpectAt(engine.drawings[0].end, Vector3f(0.f, -150.f, 0.f));
    EXPECT_EQ(engine.drawings[0].color, COLOR::RED.m_RGBAi);
    ExpectAt(engine.drawings[1].start, eye);
    ExpectAt(engine.drawings[1].end, Vector3f(300.f, 0.f, 0.f));
    EXPECT_EQ(engine.drawings[1].color, COLOR::ORANGE.m_RGBAi);
}

TEST_F(StateDrawing, RememberedEntitiesGetTheirBoxAndClassName)
{
    engine.drawsBoxes = true;
    AddEntity(5, Enemy(Vector3f(300.f, 0.f, 0.f)));
    // a dead player: black whatever the sight of it
    WorldEntity dead = Enemy(Vector3f(0.f, 300.f, 0.f));
    // Both the alive field and the dead flag are set, so the entity counts as dead whichever of
    // them is read.
    dead.alive = false;
    dead.flags |= 1ll << ENT_FLAG_DEAD;
    AddEntity(6, dead);
    // a flat thing behind a wall, of a class the game has no name for: 8 x 8 x 0
    WorldEntity flat;
    flat.entityClass = 900;
    flat.category = 1 << ENT_CAT_MISC;
    flat.position = Vector3f(-200.f, 0.f, 0.f);
    flat.box = AABB{{-4.f, -4.f, 0.f}, {4.f, 4.f, 0.f}};
    AddEntity(70, flat);
    // The wall spans x from -110 to -100, between the eye at x = 0 and the flat thing at x = -200.
    // It blocks the sight, which turns that box red instead of green.
    engine.walls.push_back(
        WorldWall{Vector3f(-110.f, -50.f, -100.f), Vector3f(-100.f, 50.f, 200.f)});
    Frame(100);
    Frame(100);
    SensoryMemory* memory = Drawing<SensoryMemory>("SensoryMemory");
    ASSERT_TRUE(memory);
    // Two players and the flat thing: the bot holds no record of itself.
    ASSERT_EQ(memory->GetNumRecordsInUse(), 3);
    Frame(100);

    // Corners are in world space. For the enemy 300 - 16 = 284 and 300 + 16 = 316; for the flat
    // thing -200 - 4 - 10 = -214 and, in height, 0 - 10 = -10.
    struct Expected
    {
        const char* what;
        Vector3f mins, maxs;
        obint32 color;
        const char* text;
    };
    // Kept in a named string because the table stores only c_str() pointers, which would dangle if
    // they came from a temporary.
    const std::string soldier = g_GameManager->GetGame()->FindClassName(ND_CLASS_SOLDIER);
    const Expected expected[] = {
        {"the enemy in sight", Vector3f(284.f, -16.f, -24.f), Vector3f(316.f, 16.f, 48.f),
         COLOR::GREEN.m_RGBAi, soldier.c_str()},
        {"the dead one", Vector3f(-16.f, 284.f, -24.f), Vector3f(16.f, 316.f, 48.f),
         COLOR::BLACK.m_RGBAi, soldier.c_str()},
        {"the flat thing, grown by 10", Vector3f(-214.f, -14.f, -10.f),
         Vector3f(-186.f, 14.f, 10.f), COLOR::RED.m_RGBAi, "<unknown>"},
    };
    std::vector<DebugDrawing> boxes, texts;
    // Boxes without a duration are left out; those expected from the memory last 0.3 s.
    for (const DebugDrawing& shape : Shapes(DebugDrawing::Box))
        if (shape.duration > 0.f)
            boxes.push_back(shape);
    texts = Shapes(DebugDrawing::Text);
    ASSERT_EQ(boxes.size(), 3u);
    ASSERT_EQ(texts.size(), 3u);
    // Box, text and table entry are matched by index, so this also checks the drawing order: both
    // players first, then the flat thing.
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        SCOPED_TRACE(expected[i].what);
        ExpectAt(boxes[i].start, expected[i].mins);
        ExpectAt(boxes[i].end, expected[i].maxs);
        EXPECT_EQ(boxes[i].color, expected[i].color);
        EXPECT_FLOAT_EQ(boxes[i].duration, 0.3f);
        // The class name sits in the middle of the drawn box, for the enemy at (300, 0, 12), as
        // half of -24 + 48 is 12.
        ExpectAt(texts[i].start, (expected[i].mins + expected[i].maxs) * 0.5f);
        EXPECT_EQ(texts[i].text, expected[i].text);
        EXPECT_EQ(texts[i].color, expected[i].color);
    }

    // without its box switch the memory draws nothing
    memory->m_DebugFlags.ClearFlag(1);
    // The debug flag of the state is still set here, so clearing the box switch alone must stop
    // the names as well as the boxes.
    engine.drawings.clear();
    Frame(100);
    EXPECT_TRUE(engine.drawings.empty());
}

TEST_F(StateDrawing, EachWatchCirclesItsPlacesAtLeastTenUnitsWide)
{
    ProximityWatcher* watcher = Drawing<ProximityWatcher>("ProximityWatcher");
    ASSERT_TRUE(watcher);
    // This watch has two places and a distance of 4, below the smallest drawn radius, so it gives
    // two circles of radius 10. The other one has a single place and keeps its 250.
    auto near = std::make_shared<FilterClosest>(bot, SensoryMemory::EntEnemy);
    near->AddPosition(Vector3f(100.f, 0.f, 0.f));
    near->AddPosition(Vector3f(0.f, 100.f, 0.f));
    near->SetMaxDistance(4.f);
    auto wide = std::make_shared<FilterClosest>(bot, SensoryMemory::EntEnemy);
    wide->AddPosition(Vector3f(-100.f, 0.f, 8.f));
    wide->SetMaxDistance(250.f);
    ASSERT_TRUE(watcher->AddWatch(Utils::MakeHash32("A"), near, false));
    ASSERT_TRUE(watcher->AddWatch(Utils::MakeHash32("B"), wide, false));
    Frame(50);
    const std::vector<DebugDrawing> circles = Shapes(DebugDrawing::Radius);
    ASSERT_EQ(circles.size(), engine.drawings.size());
    ASSERT_EQ(circles.size(), 3u);
    const Vector3f centres[] = {Vector3f(100.f, 0.f, 0.f), Vector3f(0.f, 100.f, 0.f),
                                Vector3f(-100.f, 0.f, 8.f)};
    // Circles come in the order the watches were added and, within a watch, in the order of its
    // places.
    const float radii[] = {10.f, 10.f, 250.f};
    for (size_t i = 0; i < circles.size(); ++i)
    {
        ExpectAt(circles[i].start, centres[i]);
        EXPECT_FLOAT_EQ(circles[i].radius, radii[i]);
        EXPECT_EQ(circles[i].color, COLOR::MAGENTA.m_RGBAi);
        EXPECT_FLOAT_EQ(circles[i].duration, 0.05f);
    }
}
} // namespace
