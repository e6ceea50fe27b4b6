// Sensory queries, the targeting system and the proximity watcher, run in a
// bot's tree against the small world.
#include "SensesWorld.h"

#include "FilterSensory.h"
#include "ProximityWatcher.h"
#include "SensoryMemory.h"
#include "TargetingSystem.h"

namespace
{
using AiState::ProximityWatcher;
using AiState::SensoryMemory;
using AiState::TargetingSystem;

// notes the proximity events the bot receives
class TriggerLog : public StateChild
{
  public:
    TriggerLog() : StateChild("TriggerLog") {}
    void ProcessEvent(const MessageHelper& message, CallbackParameters&) override
    {
        // Both the payload type and the message id must match. The event is stored by value, so
        // the log does not depend on the message after the call.
        if (const Event_ProximityTrigger* fired = message.Get<Event_ProximityTrigger>())
            if (message.GetMessageId() == MESSAGE_PROXIMITY_TRIGGER)
                events.push_back(*fired);
    }
    std::vector<Event_ProximityTrigger> events;
};

// Runs one bot of team 1 at the origin and keeps pointers to the sensing, targeting and watching
// states of its tree. Tests place entities, advance whole frames and then read those states or the
// events the log collected.
class Senses : public SensesTest
{
  protected:
    void SetUp() override
    {
        SensesTest::SetUp();
        bot = AddBot(1, Vector3f::ZERO);
        ASSERT_TRUE(bot);
        NothingToDo(bot);
        memory = SensoryMemory::Of(bot);
        targeting = TargetingSystem::Of(bot);
        watcher = TreeState<ProximityWatcher>(bot, "ProximityWatcher");
        // A failed assertion leaves SetUp here, before the pointers are used below.
        ASSERT_TRUE(memory && targeting && watcher);
        // every entity at the position the engine reports, without the
        // game's choice of what to sense and its aim height
        SensoryMemory::SetEntityAimOffsetCallback(nullptr);
        SensoryMemory::SetCanSensoreEntityCallback(nullptr);
        // the log listens beside the bot's own low-level systems
        State* low = TreeState<State>(bot, "LowLevel");
        ASSERT_TRUE(low);
        log = new TriggerLog;
        low->AppendState(log);
        // The log joins a tree that already exists, so the root link, the client and the
        // initialisation are made up for here, after the append and before the first frame.
        bot->GetStateRoot()->FixRoot();
        log->SetClient(bot);
        log->InitializeStates();
        // a new bot starts dead; the next frame brings it to life
        Frame(100);
        Frame(100);
    }

    WorldEntity Player(int team, const Vector3f& at)
    {
        WorldEntity e;
        e.team = team;
        e.position = at;
        return e;
    }

    // targeting by a filter that does not ask the weapons
    std::shared_ptr<FilterClosest> AnyEnemyFilter()
    {
        // Replaces the default filter with one that looks for the closest enemy, so that a bot
        // without weapons can still pick a target.
        auto filter = std::make_shared<FilterClosest>(bot, SensoryMemory::EntEnemy);
        targeting->SetDefaultTargetingFilter(filter);
        return filter;
    }

    GameEntity E(int id) { return WorldEngine::Handle(id); }

    // targeting runs before the memory in a frame: what is new is sensed in
    // one frame and can be targeted in the next
    void Meet()
    {
        Frame(100);
        Frame(100);
    }

    Client* bot = nullptr;
    SensoryMemory* memory = nullptr;
    TargetingSystem* targeting = nullptr;
    ProximityWatcher* watcher = nullptr;
    TriggerLog* log = nullptr;
};

TEST_F(Senses, WithoutWeaponsTheDefaultTargetingFindsNothingToShoot)
{
    ASSERT_TRUE(targeting->GetTargetingFilter());
    AddEntity(5, Player(2, Vector3f(300.f, 0.f, 0.f)));
    Meet();
    Frame(100);
    // The record proves that the enemy was sensed, so the missing target is due to the default
    // filter and not to perception.
    EXPECT_TRUE(memory->GetMemoryRecord(E(5)));
    EXPECT_FALSE(targeting->HasTarget());
}

TEST_F(Senses, TheNearestEnemyIsTargetedAndTheFirstOfEqualsStays)
{
    AnyEnemyFilter();
    // Entities 5 and 6 are equally far away, about 316.2 units, on either side of the x axis.
    // Entity 7 is much nearer but belongs to the bot's own team and must be passed over.
    AddEntity(5, Player(2, Vector3f(300.f, 100.f, 0.f)));
    AddEntity(6, Player(2, Vector3f(300.f, -100.f, 0.f)));
    AddEntity(7, Player(1, Vector3f(100.f, 0.f, 0.f)));
    Meet();
    EXPECT_EQ(targeting->GetCurrentTarget(), E(5)) << "met first in record order";
    // Moving 6 by one unit brings it to about 315.3 units. That is enough to win, since only a tie
    // favours the target met first.
    engine.entities[6].position = Vector3f(299.f, -100.f, 0.f);
    Frame(100);
    EXPECT_EQ(targeting->GetCurrentTarget(), E(6)) << "strictly closer";
    EXPECT_EQ(targeting->GetLastTarget(), E(5));
    ASSERT_TRUE(targeting->GetCurrentTargetRecord());
    EXPECT_EQ(targeting->GetCurrentTargetRecord()->m_Entity, E(6));
}

// The last target changes only when one valid target directly takes the place of another. Going
// from 5 to none and then from none to 6 leaves it invalid; going from 6 to 5 finally stores 6.
TEST_F(Senses, LosingEveryTargetKeepsTheLastOne)
{
    AnyEnemyFilter();
    AddEntity(5, Player(2, Vector3f(300.f, 0.f, 0.f)));
    Meet();
    EXPECT_EQ(targeting->GetCurrentTarget(), E(5));
    EXPECT_FALSE(targeting->GetLastTarget().IsValid());
    // ENT_FLAG_DISABLED is a bit number, so it is shifted into a mask, in 64 bits because of the
    // ll suffix.
    engine.entities[5].flags |= 1ll << ENT_FLAG_DISABLED;
    Frame(100);
    EXPECT_FALSE(targeting->HasTarget());
    EXPECT_FALSE(targeting->GetLastTarget().IsValid()) << "no valid target was replaced";
    EXPECT_FALSE(targeting->GetCurrentTargetRecord());
    AddEntity(6, Player(2, Vector3f(200.f, 100.f, 0.f)));
    Meet();
    EXPECT_EQ(targeting->GetCurrentTarget(), E(6));
    EXPECT_FALSE(targeting->GetLastTarget().IsValid());
    engine.entities[5].flags &= ~(1ll << ENT_FLAG_DISABLED);
    // Entity 6 now stands about 412 units away and 5, enabled again, at 300, so 5 replaces 6
    // without a frame in between that has no target.
    engine.entities[6].position = Vector3f(400.f, 100.f, 0.f);
    Frame(100);
    EXPECT_EQ(targeting->GetCurrentTarget(), E(5));
    EXPECT_EQ(targeting->GetLastTarget(), E(6));
}

TEST_F(Senses, AForcedTargetWinsUntilItDies)
{
    AnyEnemyFilter();
    AddEntity(5, Player(2, Vector3f(200.f, 0.f, 0.f)));
    // An ally more than 600 units away would lose to the enemy at 200 on both counts, so only the
    // forcing can make it the target.
    AddEntity(6, Player(1, Vector3f(600.f, 200.f, 0.f)));
    Meet();
    targeting->ForceTarget(E(6));
    Frame(100);
    EXPECT_EQ(targeting->GetCurrentTarget(), E(6)) << "forced, ally or not";
    engine.entities[6].flags |= 1ll << ENT_FLAG_DEAD;
    Frame(100);
    EXPECT_EQ(targeting->GetCurrentTarget(), E(5)) << "dropped and chosen anew at once";
    EXPECT_EQ(targeting->GetLastTarget(), E(6));
    // Entity 6 is alive again here, which shows that its death cancelled the forcing instead of
    // merely suspending it.
    engine.entities[6].flags = 0;
    Frame(100);
    EXPECT_EQ(targeting->GetCurrentTarget(), E(5)) << "the forced target is gone for good";
}

TEST_F(Senses, AnAttackerFeltFromBehindIsRemembered)
{
    // The enemy stands behind the bot. It gets a record all the same, but its sensed time keeps
    // the initial -999 until the pain event arrives.
    AddEntity(5, Player(2, Vector3f(-300.f, 0.f, 0.f)));
    Meet();
    ASSERT_TRUE(memory->GetMemoryRecord(E(5)));
    EXPECT_EQ(memory->GetMemoryRecord(E(5))->m_TimeLastSensed, -999) << "out of view";
    Event_TakeDamage hurt = {E(5)};
    BotSendEvent(1, MessageHelper(PERCEPT_FEEL_PAIN, &hurt, sizeof(hurt)));
    // The record is looked up again after the event, which has to fill in the time, the shootable
    // and allied marks and the last position without the enemy ever coming into view.
    const MemoryRecord* record = memory->GetMemoryRecord(E(5));
    EXPECT_EQ(record->m_TimeLastSensed, engine.gameTime);
    EXPECT_TRUE(record->m_IsShootable);
    EXPECT_FALSE(record->m_IsAllied);
    EXPECT_EQ(record->m_TargetInfo.m_LastPosition, Vector3f(-300.f, 0.f, 0.f));
}

TEST_F(Senses, ExitClearsTheCurrentTarget)
{
    AnyEnemyFilter();
    AddEntity(5, Player(2, Vector3f(200.f, 0.f, 0.f)));
    Meet();
    ASSERT_TRUE(targeting->HasTarget());
    // Exit is called directly, with no frame after it, so the target must be cleared by Exit
    // itself and not by a later choice.
    targeting->Exit();
    EXPECT_FALSE(targeting->HasTarget());
}

// One row of the filter table. An empty configure function also selects the type: such a row
// searches allies, the others enemies.
struct FilterCase
{
    const char* name;
    std::function<void(FilterSensory&)> configure;
    std::vector<int> expected; // collected, in record order; the closest is first
};

TEST_F(Senses, FiltersKeepWhatPassesEveryTest)
{
    // 5: enemy soldier, 6: enemy medic, 7: ally, 8: enemy far away,
    // 100: an enemy pickup; none hides another from the bot
    AddEntity(5, Player(2, Vector3f(300.f, 50.f, 0.f)));
    // The medic is about 583 units from the bot, just inside the limit of 600 used below; entity 5
    // is at about 304 and the pickup at about 209.
    WorldEntity medic = Player(2, Vector3f(500.f, -300.f, 0.f));
    medic.entityClass = ND_CLASS_SOLDIER + 1;
    AddEntity(6, medic);
    AddEntity(7, Player(1, Vector3f(100.f, 100.f, 0.f)));
    AddEntity(8, Player(2, Vector3f(3000.f, 0.f, 0.f)));
    WorldEntity box = Player(2, Vector3f(200.f, -60.f, 0.f));
    // The pickup is on the enemy team, so it passes the plain enemy filter. Its class and category
    // keep it out of the rows that ask for players.
    box.entityClass = ENT_CLASS_GENERIC_START + 60;
    box.category = 1 << ENT_CAT_PICKUP;
    AddEntity(100, box);
    Meet();

    // Each row configures two filters alike, one that collects and one that keeps the closest.
    // Reference points replace the bot as the origin of the distance: seen from (2900, 0, 0),
    // entity 8 is only 100 units away and becomes the closest, while the collected set stays the
    // same.
    const FilterCase cases[] = {
        {"enemies, no limit (-1)", [](FilterSensory&) {}, {100, 5, 6, 8}},
        {"allies", nullptr, {7}},
        {"within 600", [](FilterSensory& f) { f.SetMaxDistance(600.f); }, {100, 5, 6}},
        {"any player class",
         [](FilterSensory& f) { f.AddClass(FilterSensory::ANYPLAYERCLASS); },
         {5, 6, 8}},
        {"medics only", [](FilterSensory& f) { f.AddClass(ND_CLASS_SOLDIER + 1); }, {6}},
        {"players by category", [](FilterSensory& f) { f.AddCategory(ENT_CAT_PLAYER); }, {5, 6, 8}},
        {"two ignored",
         [](FilterSensory& f)
         {
             f.AddIgnoreEntity(WorldEngine::Handle(100));
             f.AddIgnoreEntity(WorldEngine::Handle(5));
         },
         {6, 8}},
        {"nearest to a point",
         [](FilterSensory& f)
         {
             f.AddPosition(Vector3f(0.f, 9000.f, 0.f));
             f.AddPosition(Vector3f(2900.f, 0.f, 0.f));
         },
         {100, 5, 6, 8}},
        {"sorted lists collect nothing",
         [](FilterSensory& f) { f.SetSortType(FilterSensory::Sort_NearToFar); },
         {}},
    };
    // Runs parallel to the rows above, one closest entity for each. The last row collects nothing
    // because of its sort type, yet its closest is still the pickup.
    const int closestOf[] = {100, 7, 100, 5, 6, 5, 6, 8, 100};
    int row = 0;
    for (const FilterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SensoryMemory::Type type =
            c.configure ? SensoryMemory::EntEnemy : SensoryMemory::EntAlly;
        MemoryRecords list;
        FilterAllType all(bot, type, list);
        FilterClosest closest(bot, type);
        if (c.configure)
        {
            c.configure(all);
            c.configure(closest);
        }
        all.Reset();
        memory->QueryMemory(all);
        closest.Reset();
        memory->QueryMemory(closest);
        std::vector<int> got;
        for (const RecordHandle& handle : list)
            got.push_back(memory->GetMemoryRecord(handle)->m_Entity.GetIndex());
        // Sorting by x makes the comparison independent of the order of collection: the pickup at
        // 200, then 5 at 300, 6 at 500 and 8 at 3000. The expected lists must follow the same
        // order.
        std::sort(got.begin(), got.end(),
                  [&](int a, int b)
                  { return engine.entities[a].position.X() < engine.entities[b].position.X(); });
        EXPECT_EQ(got, c.expected);
        // The row index advances in this line alone, once for each case, and keeps both tables in
        // step.
        EXPECT_EQ(closest.GetBestEntity(), WorldEngine::Handle(closestOf[row++]));
    }
}

TEST_F(Senses, FilterSettersStopAtEightEntries)
{
    FilterClosest filter(bot, SensoryMemory::EntAny);
    // Nine entries are offered and the ninth is dropped without an error: handles 10 to 17 are
    // kept and 18 is not.
    for (int i = 0; i < 9; ++i)
    {
        filter.AddPosition(Vector3f(static_cast<float>(i), 0.f, 0.f));
        filter.AddIgnoreEntity(WorldEngine::Handle(10 + i));
    }
    EXPECT_EQ(filter.GetNumPositions(), 8);
    EXPECT_TRUE(filter.IsBeingIgnored(WorldEngine::Handle(17)));
    EXPECT_FALSE(filter.IsBeingIgnored(WorldEngine::Handle(18)));
    EXPECT_FALSE(filter.IsBeingIgnored(GameEntity()));
    filter.ResetIgnoreEntity();
    EXPECT_FALSE(filter.IsBeingIgnored(WorldEngine::Handle(10)));
    filter.ClearPositions();
    EXPECT_EQ(filter.GetTriggerPosition(), Vector3f::ZERO);
    // Neither adding nor clearing positions touches the distance limit, which starts at -1 for no
    // limit.
    EXPECT_EQ(filter.GetMaxDistance(), -1.f);
}

TEST_F(Senses, AWatchFiresEveryUpdateUntilRemoved)
{
    auto filter = std::make_shared<FilterClosest>(bot, SensoryMemory::EntEnemy);
    // The radius is measured from this point and not from the bot. An enemy at x 300 is 100 units
    // away and fires the watch, one at x 200 is 200 units away and does not.
    filter->AddPosition(Vector3f(400.f, 0.f, 0.f));
    filter->SetMaxDistance(150.f);
    EXPECT_EQ(watcher->GetPriority(), 0.f);
    ASSERT_TRUE(watcher->AddWatch(0x1234, filter, false));
    EXPECT_EQ(watcher->GetPriority(), 1.f);
    AddEntity(5, Player(2, Vector3f(300.f, 0.f, 0.f)));
    Frame(100);
    Frame(100);
    // Two frames give two events, so the watch already fires in the frame in which the enemy
    // appears, unlike targeting, which needs one more.
    ASSERT_EQ(log->events.size(), 2u);
    EXPECT_EQ(log->events[1].m_OwnerState, 0x1234u);
    EXPECT_EQ(log->events[1].m_Entity, E(5));
    EXPECT_EQ(Vector3f(log->events[1].m_Position[0], log->events[1].m_Position[1],
                       log->events[1].m_Position[2]),
              Vector3f(400.f, 0.f, 0.f));
    engine.entities[5].position = Vector3f(200.f, 0.f, 0.f);
    Frame(100);
    EXPECT_EQ(log->events.size(), 2u) << "out of the watched radius";
    // The enemy returns to the radius before the watch is removed, so the silence that follows can
    // only come from the removal.
    engine.entities[5].position = Vector3f(300.f, 0.f, 0.f);
    watcher->RemoveWatch(0x1234);
    Frame(100);
    EXPECT_EQ(log->events.size(), 2u);
    EXPECT_EQ(watcher->GetPriority(), 0.f);
}

TEST_F(Senses, AOneShotWatchFiresOnceAndReportsTheZeroPointWithoutReferences)
{
    ASSERT_TRUE(
        watcher->AddWatch(7, std::make_shared<FilterClosest>(bot, SensoryMemory::EntEnemy), true));
    AddEntity(5, Player(2, Vector3f(300.f, 0.f, 0.f)));
    Frame(100);
    Frame(100);
    ASSERT_EQ(log->events.size(), 1u);
    EXPECT_EQ(Vector3f(log->events[0].m_Position[0], log->events[0].m_Position[1],
                       log->events[0].m_Position[2]),
              Vector3f::ZERO);
    // A one-shot watch frees its slot after firing; an empty filter pointer marks the slot as
    // free.
    EXPECT_FALSE(watcher->GetTrigger(0).m_SensoryFilter);
}

TEST_F(Senses, WatchesAreLimitedToEightAndRemovedByOwner)
{
    // The first two watches share the owner 99 and the others use 2 to 7, which fills all eight
    // slots. A single RemoveWatch(99) must therefore clear both slot 0 and slot 1.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(watcher->AddWatch(i < 2 ? 99u : static_cast<uint32_t>(i),
                                      std::make_shared<FilterClosest>(bot, SensoryMemory::EntAny),
                                      false));
    EXPECT_FALSE(
        watcher->AddWatch(100, std::make_shared<FilterClosest>(bot, SensoryMemory::EntAny), false));
    watcher->RemoveWatch(99);
    EXPECT_FALSE(watcher->GetTrigger(0).m_SensoryFilter);
    EXPECT_FALSE(watcher->GetTrigger(1).m_SensoryFilter);
    EXPECT_TRUE(watcher->GetTrigger(2).m_SensoryFilter);
    EXPECT_TRUE(
        watcher->AddWatch(100, std::make_shared<FilterClosest>(bot, SensoryMemory::EntAny), false));
    // A new watch takes the first free slot, not the one after the last used.
    EXPECT_EQ(watcher->GetTrigger(0).m_OwnerState, 100u);
}
} // namespace
