// Ally avoidance of the steering: bots step aside for human teammates, yield
// to each other head-on, and pass a blocked side step on as traffic pressure.
#include "SensesWorld.h"

#include "SteeringSystem.h"
#include "../Navigation/Path.h"

#include <climits>

namespace
{
using AiState::SteeringSystem;
using AiState::VkrTrafficPressure;
using AiState::vkrTrafficPressure;

// a path follower stand-in that hands the steering its path
class PathSource : public StateChild, public AiState::FollowedPathSource
{
  public:
    // Registers under the name "FollowPath", the same one the swap below passes to ReplaceState,
    // so a lookup by that name finds this state afterwards.
    PathSource() : StateChild("FollowPath") {}
    // Hands out the address of its own member: the path lives as long as this state, and a test
    // can edit it in place between two frames.
    const Path* GetFollowedPath() const override { return &path; }
    Path path;
};

// Allows 1e-4 of rounding, since most expected steps come from a normalisation. A failing X prints
// the actual Y and the other way round, so one message shows the whole horizontal step.
void ExpectMove(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.X(), expected.X(), 1e-4f) << actual.Y();
    EXPECT_NEAR(actual.Y(), expected.Y(), 1e-4f) << actual.X();
    EXPECT_NEAR(actual.Z(), expected.Z(), 1e-4f);
}

// Gives the direction of a step before its speed factor. (0.2, 1) has length 1.0198 and becomes
// (0.196, 0.981); times 0.65 the tests then expect a move of (0.127, 0.637).
Vector3f Normalised(float x, float y)
{
    Vector3f v(x, y, 0.f);
    v.Normalize();
    return v;
}

// Each test places bots and humans, runs frames and reads the resulting move vectors. A bot starts
// with its own position as target, so a move other than zero comes from avoidance until a test
// sets another target.
class Avoidance : public SensesTest
{
  protected:
    void SetUp() override
    {
        SensesTest::SetUp();
        // The pressure table and its clock are globals that outlive a test. Without this reset, an
        // entry left by one test could push a bot in the next.
        for (VkrTrafficPressure& entry : vkrTrafficPressure)
            entry = VkrTrafficPressure();
        AiState::vkrTrafficTime = -1;
        // A floor whose top lies at z = -24, so entities placed at z = 0 have ground 24 units
        // below their origin.
        engine.walls.push_back(
            {Vector3f(-5000.f, -5000.f, -64.f), Vector3f(5000.f, 5000.f, -24.f)});
    }

    // a bot with a steering state of its own, standing on its target
    Client* Bot(int id, const Vector3f& at)
    {
        Client* bot = AddBot(id, at);
        NothingToDo(bot);
        // a new bot starts dead; one frame brings it to life
        Frame();
        // The pointer is kept by id, because the tests later change the target or the avoid time
        // and read back whom the bot avoids and on which side.
        SteeringSystem* steering = TreeState<SteeringSystem>(bot, "SteeringSystem");
        EXPECT_TRUE(steering);
        steerings[id] = steering;
        steering->SetTarget(at);
        return bot;
    }

    WorldEntity& Human(int id, const Vector3f& at, const Vector3f& velocity)
    {
        WorldEntity human;
        human.position = at;
        human.velocity = velocity;
        // The scope operator is needed: inside this class the plain name would find the method
        // Human, not the global controller value.
        human.controller = ::Human;
        return AddEntity(id, human);
    }

    Vector3f MoveOf(int id)
    {
        return g_GameManager->GetGame()->GetClientByIndex(id)->GetMoveVector();
    }

    // Filled by Bot and keyed by game id. Indexing it with an id that never went through Bot would
    // insert a null pointer, and the call on it would crash.
    std::map<int, SteeringSystem*> steerings;
};

// Direction here means from the bot to the human, +x, although the human walks along -x. Left of
// +x is +y, and the fifth forward is +0.2 in x, towards the human.
TEST_F(Avoidance, AnArrivedBotStepsAsideForAHumanWalkingAtIt)
{
    Bot(1, Vector3f::ZERO);
    Human(5, Vector3f(60.f, 0.f, 0.f), Vector3f(-100.f, 0.f, 0.f));
    Frame();
    // odd game id: to the left of the human's direction, a fifth forward
    ExpectMove(MoveOf(1), Normalised(0.2f, 1.f) * 0.65f);
    EXPECT_EQ(steerings[1]->GetAvoidEntity(), WorldEngine::Handle(5));
    // walking away it is no threat
    engine.entities[5].velocity = Vector3f(100.f, 0.f, 0.f);
    // The step need not end in the first frame after the human turns; the test only requires the
    // bot to stand still once another 800 ms have passed.
    Frame();
    Frame(800);
    ExpectMove(MoveOf(1), Vector3f::ZERO);
}

TEST_F(Avoidance, AHumanStandingCloseIsAvoidedStraightSidewaysAndTheStepRemembered)
{
    Bot(2, Vector3f::ZERO);
    Human(5, Vector3f(40.f, 0.f, 0.f), Vector3f::ZERO);
    Frame();
    // even game id: to the right, no forward share when this close
    ExpectMove(MoveOf(2), Vector3f(0.f, -0.65f, 0.f));
    // the human moves round; the remembered step is kept while it is safe
    engine.entities[5].position = Vector3f(40.f, -10.f, 0.f);
    // A step worked out afresh for the human at (40, -10) would point right of that direction,
    // about (-0.158, -0.631). Getting exactly (0, -0.65) again shows that the first step was kept.
    Frame();
    ExpectMove(MoveOf(2), Vector3f(0.f, -0.65f, 0.f));
}

// Both bots get far targets and approach each other. Bot 1 keeps its full move of 1 along +x; bot
// 2 has the even id and steps right of its direction to bot 1, which is +y, with -0.2 in x towards
// it.
TEST_F(Avoidance, OfTwoBotsMeetingHeadOnOnlyTheHigherGameIdYields)
{
    Client* first = Bot(1, Vector3f::ZERO);
    Client* second = Bot(2, Vector3f(60.f, 0.f, 0.f));
    Frame();
    steerings[1]->SetTarget(Vector3f(500.f, 0.f, 0.f));
    steerings[2]->SetTarget(Vector3f(-500.f, 0.f, 0.f));
    engine.entities[1].velocity = Vector3f(100.f, 0.f, 0.f);
    engine.entities[2].velocity = Vector3f(-100.f, 0.f, 0.f);
    Frame();
    ASSERT_TRUE(first && second);
    ExpectMove(MoveOf(1), Vector3f(1.f, 0.f, 0.f));
    ExpectMove(MoveOf(2), Normalised(-0.2f, 1.f) * 0.65f);
    // The avoided entity can be a bot as well as a human.
    EXPECT_EQ(steerings[2]->GetAvoidEntity(), first->GetGameEntity());
}

TEST_F(Avoidance, ABlockedSideStepPressesTheBlockingBot)
{
    Bot(1, Vector3f::ZERO);
    Bot(3, Vector3f(6.f, 50.f, 0.f));
    Human(5, Vector3f(60.f, 0.f, 0.f), Vector3f(-100.f, 0.f, 0.f));
    Frame();
    // the left step runs into bot 3: bot 1 steps right instead
    ExpectMove(MoveOf(1), Normalised(0.2f, -1.f) * 0.65f);
    // Side -1 stands for the right. Bot 1 has an odd id and would go left, so this value shows the
    // change of side.
    EXPECT_EQ(steerings[1]->GetAvoidSide(), -1);
    // The table is indexed by the id of the pressed bot, not of the one that presses. Its entry
    // names the human behind it all and lasts 1200 ms; its direction is the blocked left step at
    // unit length, without the 0.65.
    const VkrTrafficPressure& pressure = vkrTrafficPressure[3];
    EXPECT_EQ(pressure.bot, WorldEngine::Handle(3));
    EXPECT_EQ(pressure.human, WorldEngine::Handle(5));
    EXPECT_EQ(pressure.depth, 1);
    EXPECT_EQ(pressure.until, engine.gameTime + 1200);
    ExpectMove(pressure.direction, Normalised(0.2f, 1.f));
}

TEST_F(Avoidance, PressureRunsDownAQueueOfBotsAndStopsAfterDepthSeven)
{
    // nine bots in a corridor along +y, a human behind the first
    engine.walls.push_back({Vector3f(-100.f, -200.f, -24.f), Vector3f(-17.f, 600.f, 100.f)});
    // The walls leave x from -17 to 17, too narrow for a step to either side, so the bots can only
    // pass the pressure on.
    engine.walls.push_back({Vector3f(17.f, -200.f, -24.f), Vector3f(100.f, 600.f, 100.f)});
    // Bots stand 40 units apart, from y = 0 for bot 1 to y = 320 for bot 9.
    for (int id = 1; id <= 9; ++id)
        Bot(id, Vector3f(0.f, 40.f * static_cast<float>(id - 1), 0.f));
    Human(20, Vector3f(0.f, -100.f, 0.f), Vector3f::ZERO);
    Frame();
    // Only the first entry is set by hand, with depth 1. One frame must then fill entries 2 to 8,
    // the depth growing by one per bot; the entry with depth 7 is the last to be passed on, giving
    // bot 8 depth 8.
    vkrTrafficPressure[1] = {WorldEngine::Handle(1), WorldEngine::Handle(20),
                             Vector3f(0.f, 1.f, 0.f), engine.gameTime + 1000, 1};
    Frame();
    for (int id = 2; id <= 8; ++id)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(vkrTrafficPressure[id].bot, WorldEngine::Handle(id));
        EXPECT_EQ(vkrTrafficPressure[id].depth, id);
        ExpectMove(vkrTrafficPressure[id].direction, Vector3f(0.f, 1.f, 0.f));
    }
    EXPECT_FALSE(vkrTrafficPressure[9].human.IsValid()) << "the eighth passes nothing on";
    for (int id = 1; id <= 9; ++id)
        ExpectMove(MoveOf(id), Vector3f::ZERO);
    // the pressure runs out, the human goes away: the entries are emptied
    engine.entities[20].alive = false;
    Frame();
    EXPECT_FALSE(vkrTrafficPressure[2].human.IsValid());
}

// The human stands 300 units away and does not move; the entry set by hand makes the bot step.
// Left of the pressed direction +y is -x, and the avoided entity is the human named in the entry.
TEST_F(Avoidance, APressedBotMakesRoomWithoutAHumanOfItsOwn)
{
    Bot(3, Vector3f::ZERO);
    Human(20, Vector3f(0.f, -300.f, 0.f), Vector3f::ZERO);
    Frame();
    vkrTrafficPressure[3] = {WorldEngine::Handle(3), WorldEngine::Handle(20),
                             Vector3f(0.f, 1.f, 0.f), engine.gameTime + 1200, 1};
    Frame();
    // odd id: left of the pressed direction, a fifth along it
    ExpectMove(MoveOf(3), Normalised(-1.f, 0.2f) * 0.65f);
    EXPECT_EQ(steerings[3]->GetAvoidEntity(), WorldEngine::Handle(20));
}

// One change to an otherwise avoiding bot. The name labels a failure, and apply gets all four
// objects though a case uses only those it needs.
struct QuietCase
{
    const char* name;
    std::function<void(WorldEngine&, Client*, SteeringSystem*, PathSource*)> apply;
};

TEST_F(Avoidance, NoAvoidanceWhereStepsAsideAreUnsafeOrUnwanted)
{
    const QuietCase cases[] = {
        {"on a ladder", [](WorldEngine& w, Client*, SteeringSystem*, PathSource*)
         { w.entities[1].flags |= 1ll << ENT_FLAG_ONLADDER; }},
        {"in the air", [](WorldEngine& w, Client*, SteeringSystem*, PathSource*)
         { w.entities[1].flags &= ~(1ll << ENT_FLAG_ONGROUND); }},
        {"on ice", [](WorldEngine& w, Client*, SteeringSystem*, PathSource*)
         { w.entities[1].flags |= 1ll << ENT_FLAG_ON_ICE; }},
        {"dead", [](WorldEngine& w, Client*, SteeringSystem*, PathSource*)
         { w.entities[1].flags |= 1ll << ENT_FLAG_DEAD; }},
        {"at a door", [](WorldEngine&, Client*, SteeringSystem*, PathSource* p)
         { p->path.AddPt(Vector3f(100.f, 0.f, 0.f), 32.f).m_NavFlags = F_NAV_DOOR; }},
        {"before a jump",
         [](WorldEngine&, Client*, SteeringSystem*, PathSource* p)
         {
             // The first point is plain and the jump is on the second, so avoidance has to stop
             // one point ahead of the jump.
             p->path.AddPt(Vector3f(100.f, 0.f, 0.f), 32.f);
             p->path.AddPt(Vector3f(200.f, 0.f, 0.f), 32.f).m_NavFlags = F_NAV_JUMP;
         }},
        {"before a free climb",
         [](WorldEngine&, Client*, SteeringSystem*, PathSource* p)
         {
             p->path.AddPt(Vector3f(100.f, 0.f, 0.f), 32.f);
             // A free climb is marked by a field of its own, not by a navigation flag, so it needs
             // its own case.
             p->path.AddPt(Vector3f(200.f, 0.f, 0.f), 32.f).m_VkrFreeClimb = true;
         }},
        {"scaled input", [](WorldEngine&, Client* b, SteeringSystem* s, PathSource*)
         { s->SetTarget(b->GetPosition(), 32.f, Client::Run, false, 0.99f); }},
        {"height target", [](WorldEngine&, Client* b, SteeringSystem* s, PathSource*)
         { s->SetTarget(b->GetPosition(), 32.f, Client::Run, true); }},
        {"small radius", [](WorldEngine&, Client* b, SteeringSystem* s, PathSource*)
         { s->SetTarget(b->GetPosition(), 15.f); }},
        {"told not to",
         [](WorldEngine&, Client*, SteeringSystem* s, PathSource*) { s->SetNoAvoidTime(1000); }},
        {"told not to, for ever",
         [](WorldEngine&, Client*, SteeringSystem* s, PathSource*) { s->SetNoAvoidTime(INT_MAX); }},
    };
    Client* bot = Bot(1, Vector3f::ZERO);
    // the stand-in takes the path follower's place in the bot's tree
    PathSource* source = new PathSource;
    State* motor = TreeState<State>(bot, "MotorControl");
    ASSERT_TRUE(motor);
    State* follower = motor->ReplaceState("FollowPath", source);
    // Had the call handed back the new state itself, the delete below would free the state just
    // placed in the tree.
    ASSERT_NE(follower, source);
    delete follower;
    // Root and client must be set for the new state before a frame runs it. The bot then resolves
    // its built-in states again, as a pointer to the old follower would now be dangling.
    bot->GetStateRoot()->FixRoot();
    source->SetClient(bot);
    bot->ResolveBuiltInStates();
    Human(5, Vector3f(40.f, 0.f, 0.f), Vector3f(-100.f, 0.f, 0.f));
    for (const QuietCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every round starts from the same state: on the ground, empty path, target underfoot and
        // no avoid ban. Otherwise the change of one case would leak into the next.
        engine.entities[1].flags = 1ll << ENT_FLAG_ONGROUND;
        engine.answersAllied = true;
        source->path.Clear();
        steerings[1]->SetTarget(bot->GetPosition());
        steerings[1]->SetNoAvoidTime(0);
        Frame();
        // Proves that the bot does avoid before the change; without this check a bot that never
        // avoids would pass all cases.
        ExpectMove(MoveOf(1), Vector3f(0.f, 0.65f, 0.f));
        // Adds pressure on the bot itself, so a case must silence both reasons to step aside: the
        // human nearby and the entry in the table.
        vkrTrafficPressure[1] = {bot->GetGameEntity(), WorldEngine::Handle(5),
                                 Vector3f(0.f, 1.f, 0.f), engine.gameTime + 1200, 1};
        c.apply(engine, bot, steerings[1], source);
        Frame();
        ExpectMove(MoveOf(1), Vector3f::ZERO);
        EXPECT_FALSE(vkrTrafficPressure[1].human.IsValid()) << "own pressure cleared";
        EXPECT_FALSE(steerings[1]->GetAvoidEntity().IsValid());
        Frame(1000);
    }
}

// an unanswered alliance question counts as allied: the teammate is avoided
TEST_F(Avoidance, AnUnansweredAllianceQuestionStillMakesWayForATeammate)
{
    Bot(1, Vector3f::ZERO);
    Human(5, Vector3f(40.f, 0.f, 0.f), Vector3f(-100.f, 0.f, 0.f));
    engine.answersAllied = false;
    Frame();
    ExpectMove(MoveOf(1), Vector3f(0.f, 0.65f, 0.f));
    EXPECT_EQ(steerings[1]->GetAvoidEntity(), WorldEngine::Handle(5));
}

TEST_F(Avoidance, APassAfterTheClockWentBackEmptiesThePressureTable)
{
    Bot(1, Vector3f::ZERO);
    Frame();
    // the last pass was made on a clock that has since restarted
    AiState::vkrTrafficTime = engine.gameTime + 100000;
    // This entry would stay valid for another 100000 ms, so it cannot simply expire in the next
    // frame. It goes because the last pass lies in the future, and the pass then sets its clock to
    // the present time.
    vkrTrafficPressure[7] = {WorldEngine::Handle(7), WorldEngine::Handle(20),
                             Vector3f(0.f, 1.f, 0.f), engine.gameTime + 100000, 3};
    Frame();
    EXPECT_FALSE(vkrTrafficPressure[7].human.IsValid());
    EXPECT_EQ(AiState::vkrTrafficTime, engine.gameTime);
}
} // namespace
