// The sensory memory: what a bot learns of the entities around it, and what
// it keeps when they leave its view.
#include "SensesWorld.h"

#include "FilterSensory.h"
#include "SensoryMemory.h"

namespace
{
using AiState::SensoryMemory;

// The memory under test belongs to a real bot but is switched off in its tree, so records change
// only through Sense, a direct call or a query. That lets a test count sight traces and fix
// sensing times exactly.
class Memory : public SensesTest
{
  protected:
    void SetUp() override
    {
        SensesTest::SetUp();
        bot = AddBot(1, Vector3f(0.f, 0.f, 0.f));
        ASSERT_TRUE(bot);
        NothingToDo(bot);
        memory = SensoryMemory::Of(bot);
        ASSERT_TRUE(memory);
        // the memory of the bot's tree senses only when a test says so
        memory->SetEnable(false);
        // Targeting is switched off too: a query refreshes the records it looks at, so targeting
        // could change times and trace counts behind a test's back.
        TreeState<State>(bot, "TargetingSystem")->SetEnable(false);
        // every entity at the position the engine reports, without the
        // game's choice of what to sense and its aim height
        SensoryMemory::SetEntityAimOffsetCallback(nullptr);
        SensoryMemory::SetCanSensoreEntityCallback(nullptr);
        Frame();
    }

    // the memory's own update at the current game time
    void Sense()
    {
        // Moves the clock before the update, because a record already refreshed in the same
        // millisecond is not refreshed again. The 0.1 s passed on matches these 100 ms.
        Frame(100);
        memory->Update(0.1f);
    }

    // Velocity and weapon have values that stand out, so a record that merely kept its defaults
    // would fail the checks.
    WorldEntity Enemy(const Vector3f& at)
    {
        WorldEntity e;
        e.team = 2;
        e.position = at;
        e.velocity = Vector3f(0.f, 50.f, 0.f);
        e.weapon = 7;
        return e;
    }

    // Null if the memory holds no record. The pointer leads into the memory's own record array,
    // which is why the tests can subtract the address of record 0 to get an index.
    MemoryRecord* RecordOf(int id) { return memory->GetMemoryRecord(WorldEngine::Handle(id)); }

    // the closest remembered enemy by the memory's own span
    GameEntity ClosestEnemy()
    {
        // A new filter for every call, so no earlier result carries over. The query is not
        // passive: it also refreshes records that were not yet updated at this game time.
        FilterClosest filter(bot, SensoryMemory::EntEnemy);
        filter.Reset();
        memory->QueryMemory(filter);
        return filter.GetBestEntity();
    }

    Client* bot = nullptr;
    SensoryMemory* memory = nullptr;
};

TEST_F(Memory, AnEnemyInViewIsRememberedWithWhatTheBotSees)
{
    AddEntity(5, Enemy(Vector3f(300.f, 0.f, 0.f)));
    Sense();
    MemoryRecord* record = RecordOf(5);
    ASSERT_TRUE(record);
    // The player records come first in the array, so an index below NumPlayerRecords proves that
    // the enemy went into their range.
    EXPECT_LT(record - &memory->GetRecord(0), SensoryMemory::NumPlayerRecords);
    EXPECT_TRUE(record->m_IsShootable);
    EXPECT_TRUE(record->m_InFOV);
    EXPECT_FALSE(record->m_IsAllied);
    EXPECT_EQ(record->m_TimeLastSensed, engine.gameTime);
    EXPECT_EQ(record->m_TimeBecameVisible, engine.gameTime);
    EXPECT_EQ(record->m_TargetInfo.m_CurrentWeapon, 7);
    EXPECT_EQ(record->m_TargetInfo.m_LastPosition, Vector3f(300.f, 0.f, 0.f));
    EXPECT_EQ(record->m_TargetInfo.m_LastVelocity, Vector3f(0.f, 50.f, 0.f));
    // from the eye 40 units up: 300 across, 40 down
    EXPECT_NEAR(record->m_TargetInfo.m_DistanceTo, std::sqrt(300.f * 300.f + 40.f * 40.f), 1e-3f);
    // one second on at 50 units/s
    Frame(1000);
    // No sensing took place in that second, so the age of the record counts: 0 + 50 units/s * 1 s
    // = 50 in y, even with a look-ahead of 0.
    EXPECT_EQ(record->PredictPosition(0.f), Vector3f(300.f, 50.f, 0.f));
    EXPECT_TRUE(record->IsMovingTowards(Vector3f(300.f, 100.f, 0.f)));
    EXPECT_FALSE(record->IsMovingTowards(Vector3f(300.f, -100.f, 0.f)));
}

// Each case hides the enemy in another way, yet the record must keep the position and time of the
// last real sighting. Only the line of sight is learned anew.
TEST_F(Memory, AnEntityThatLeavesTheViewKeepsItsLastStateUntilTheSpanRunsOut)
{
    const struct
    {
        const char* name;
        Vector3f moveTo;
        bool wall;
    } cases[] = {
        {"behind the bot", Vector3f(-300.f, 0.f, 0.f), false},
        {"beyond the view distance", Vector3f(20000.f, 0.f, 0.f), false},
        {"behind a wall", Vector3f(300.f, 0.f, 0.f), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine.walls.clear();
        AddEntity(5, Enemy(Vector3f(300.f, 0.f, 0.f)));
        Sense();
        const int seen = engine.gameTime;
        engine.entities[5].position = c.moveTo;
        if (c.wall)
            engine.walls.push_back({Vector3f(100.f, -50.f, -50.f), Vector3f(110.f, 50.f, 200.f)});
        Sense();
        MemoryRecord* record = RecordOf(5);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->m_TimeLastSensed, seen);
        EXPECT_EQ(record->m_TargetInfo.m_LastPosition, Vector3f(300.f, 0.f, 0.f));
        // Shootable means an open line of sight, not being in view: behind the bot or too far away
        // it stays true, and only the wall makes it false.
        EXPECT_EQ(record->m_IsShootable, !c.wall);
        EXPECT_EQ(ClosestEnemy(), WorldEngine::Handle(5));
        // One Sense has used up 100 ms, so 4900 remain and the age becomes exactly 5000 ms, which
        // still counts. One more millisecond makes 5001 and the enemy drops out of the query.
        Frame(5000 - (engine.gameTime - seen));
        EXPECT_EQ(ClosestEnemy(), WorldEngine::Handle(5)) << "still within 5000 ms";
        Frame(1);
        EXPECT_FALSE(ClosestEnemy().IsValid()) << "forgotten after 5000 ms";
        // Clears the enemy out of the memory, so that the next case starts with a first sighting.
        Remove(5);
        Sense();
    }
}

TEST_F(Memory, ADeathOutOfSightIsNotLearned)
{
    AddEntity(5, Enemy(Vector3f(300.f, 0.f, 0.f)));
    Sense();
    engine.walls.push_back({Vector3f(100.f, -50.f, -50.f), Vector3f(110.f, 50.f, 200.f)});
    // The flag changes while the wall hides the enemy. The record must go on showing it alive
    // until the wall is gone and the next update sees it.
    engine.entities[5].flags |= 1ll << ENT_FLAG_DEAD;
    Sense();
    EXPECT_FALSE(RecordOf(5)->m_TargetInfo.m_EntityFlags.CheckFlag(ENT_FLAG_DEAD));
    engine.walls.clear();
    Sense();
    EXPECT_TRUE(RecordOf(5)->m_TargetInfo.m_EntityFlags.CheckFlag(ENT_FLAG_DEAD));
}

TEST_F(Memory, StaticEntitiesAreSensedAnywhereButShootablesOnlyInSight)
{
    WorldEntity objective;
    objective.entityClass = ENT_CLASS_GENERIC_START + 40;
    // The shifts bind tighter than the |, so this sets two category bits. The marker below keeps
    // only the static one.
    objective.category = 1 << ENT_CAT_STATIC | 1 << ENT_CAT_SHOOTABLE;
    objective.position = Vector3f(-30000.f, 0.f, 0.f);
    WorldEntity marker = objective;
    marker.category = 1 << ENT_CAT_STATIC;
    marker.position = Vector3f(0.f, -500.f, 0.f);
    AddEntity(100, objective);
    AddEntity(101, marker);
    Sense();
    EXPECT_TRUE(RecordOf(100)->m_IsShootable) << "far behind, yet in line of sight";
    EXPECT_TRUE(RecordOf(101)->m_IsShootable);
    // Blocks the line to the objective at x = -30000 but not the one to the marker, which lies off
    // to the side at y = -500.
    engine.walls.push_back({Vector3f(-1000.f, -50.f, -50.f), Vector3f(-990.f, 50.f, 200.f)});
    Sense();
    EXPECT_FALSE(RecordOf(100)->m_IsShootable);
    EXPECT_FALSE(RecordOf(100)->m_InFOV);
    // Now the marker is hidden as well. It still counts as shootable and freshly sensed, as only
    // shootable static entities are tested for sight.
    engine.walls.push_back({Vector3f(-50.f, -300.f, -50.f), Vector3f(50.f, -290.f, 200.f)});
    Sense();
    EXPECT_TRUE(RecordOf(101)->m_IsShootable) << "a static non-shootable needs no sight";
    EXPECT_EQ(RecordOf(101)->m_TimeLastSensed, engine.gameTime);
}

TEST_F(Memory, NonPlayersHaveTheirOwnRangeOfRecords)
{
    WorldEntity pickup;
    pickup.entityClass = ENT_CLASS_GENERIC_START + 50;
    pickup.category = 1 << ENT_CAT_PICKUP;
    pickup.position = Vector3f(200.f, 0.f, 0.f);
    // Fills the whole non-player range with 192 pickups at one spot.
    for (int i = 0; i < 192; ++i)
        AddEntity(100 + i, pickup);
    Sense();
    EXPECT_EQ(memory->GetNumRecordsInUse(), 192);
    // A further pickup finds no room, while an enemy added at the same time still gets a record,
    // because players use a range of their own.
    AddEntity(400, pickup);
    AddEntity(6, Enemy(Vector3f(200.f, 0.f, 0.f)));
    Sense();
    EXPECT_FALSE(RecordOf(400)) << "no record left for another pickup";
    ASSERT_TRUE(RecordOf(6));
    EXPECT_LT(RecordOf(6) - &memory->GetRecord(0), SensoryMemory::NumPlayerRecords);
    // a lookup that may add takes the non-player range too
    EXPECT_FALSE(memory->GetMemoryRecord(WorldEngine::Handle(401), true));
}

TEST_F(Memory, HandlesOutliveNoResetAndRecordListsLeaveRoom)
{
    AddEntity(5, Enemy(Vector3f(300.f, 0.f, 0.f)));
    AddEntity(6, Enemy(Vector3f(300.f, 40.f, 0.f)));
    AddEntity(7, Enemy(Vector3f(300.f, -40.f, 0.f)));
    Sense();
    MemoryRecord* record = RecordOf(5);
    const int index = static_cast<int>(record - &memory->GetRecord(0));
    // A handle pairs the index with the serial of the record, so it can tell the entity it was
    // made for from a later use of the same slot.
    const RecordHandle handle(index, record->m_Serial);
    EXPECT_EQ(memory->GetMemoryRecord(handle), record);
    Remove(5);
    Sense();
    // The slot still exists, but its record was reset when entity 5 went, so the old handle must
    // give null and not someone else's record.
    EXPECT_FALSE(memory->GetMemoryRecord(handle));
    EXPECT_FALSE(memory->GetMemoryRecord(RecordHandle(300, 1))) << "index beyond the records";

    MemoryRecord copies[3];
    EXPECT_EQ(memory->GetAllRecords(copies, 3), 2);
    // Two records do not fit into room for one; the result is 0, not a partial list.
    EXPECT_EQ(memory->GetAllRecords(copies, 1), 0);
    GameEntity found[8];
    BitFlag32 players;
    players.SetFlag(ENT_CAT_PLAYER);
    // Both remaining enemies are a little over 300 units away, inside 400 and outside 100. A
    // result array of size 0 must yield 0 as well.
    EXPECT_EQ(memory->FindEntityByCategoryInRadius(400.f, players, found, 8), 2);
    EXPECT_EQ(memory->FindEntityByCategoryInRadius(100.f, players, found, 8), 0);
    EXPECT_EQ(memory->FindEntityByCategoryInRadius(400.f, players, found, 0), 0);
}

// the question starts answered "allied": an engine that leaves it unanswered
// makes every sensed or felt entity an ally
TEST_F(Memory, AnUnansweredAllianceQuestionCountsAsAllied)
{
    WorldEntity friendly = Enemy(Vector3f(300.f, 0.f, 0.f));
    friendly.team = 1;
    AddEntity(5, friendly);
    AddEntity(8, Enemy(Vector3f(300.f, -50.f, 0.f)));
    Sense();
    EXPECT_TRUE(RecordOf(5)->m_IsAllied);
    EXPECT_FALSE(RecordOf(8)->m_IsAllied);
    // Entity 8 was known as an enemy and turns into an ally at the next update: the alliance is
    // asked again at each refresh, not remembered.
    engine.answersAllied = false;
    AddEntity(6, Enemy(Vector3f(300.f, 50.f, 0.f)));
    Sense();
    EXPECT_TRUE(RecordOf(5)->m_IsAllied);
    EXPECT_TRUE(RecordOf(6)->m_IsAllied);
    EXPECT_TRUE(RecordOf(8)->m_IsAllied);
    // the one that hurt the bot, felt from behind
    AddEntity(7, Enemy(Vector3f(-300.f, 0.f, 0.f)));
    // Entity 7 stands behind the bot and was never seen. The touch alone creates a record that is
    // shootable and sensed at the present time.
    memory->UpdateWithTouchSource(WorldEngine::Handle(7));
    ASSERT_TRUE(RecordOf(7));
    EXPECT_TRUE(RecordOf(7)->m_IsAllied);
    EXPECT_TRUE(RecordOf(7)->m_IsShootable);
    EXPECT_EQ(RecordOf(7)->m_TimeLastSensed, engine.gameTime);
}

TEST_F(Memory, TouchesFromNobodyOrTheBotItselfAreIgnored)
{
    memory->UpdateWithTouchSource(GameEntity());
    memory->UpdateWithTouchSource(bot->GetGameEntity());
    memory->UpdateWithTouchSource(WorldEngine::Handle(77)); // no such entity: class 0
    // The single record belongs to handle 77. The empty handle and the bot itself have left none.
    EXPECT_EQ(memory->GetNumRecordsInUse(), 1);
    EXPECT_EQ(RecordOf(77)->m_TargetInfo.m_EntityClass, 0);
}

TEST_F(Memory, AnEngineFailureKeepsTheRecordOutOfQueries)
{
    AddEntity(5, Enemy(Vector3f(300.f, 0.f, 0.f)));
    Sense();
    engine.entities[5].failing = true;
    Frame();
    EXPECT_FALSE(ClosestEnemy().IsValid());
    // Moves the clock on so that the direct update really asks the engine again instead of relying
    // on the refresh the query has just tried.
    Frame();
    EXPECT_FALSE(memory->UpdateRecord(*RecordOf(5)));
    engine.entities[5].failing = false;
    Frame();
    // The failure only hid the record. It was not dropped, and the first refresh that succeeds
    // brings the enemy back into the query.
    EXPECT_EQ(ClosestEnemy(), WorldEngine::Handle(5));
}

TEST_F(Memory, ARecordIsRefreshedOncePerMillisecond)
{
    AddEntity(5, Enemy(Vector3f(300.f, 0.f, 0.f)));
    Sense();
    // Taken right after an update, so the direct refresh and the query that follow at the same
    // game time must add no trace.
    const int traces = engine.sightTraces;
    EXPECT_TRUE(memory->UpdateRecord(*RecordOf(5)));
    ClosestEnemy();
    EXPECT_EQ(engine.sightTraces, traces);
    Frame(1);
    ClosestEnemy();
    // Exactly one more, for the one record. Frame itself adds none, as the memory and the
    // targeting of the tree are switched off.
    EXPECT_EQ(engine.sightTraces, traces + 1);
}

TEST_F(Memory, LeavingTheStateMarksEverythingUnsensed)
{
    AddEntity(5, Enemy(Vector3f(300.f, 0.f, 0.f)));
    Sense();
    // Leaving keeps the record and its slot but sets the time to -1 and clears both sight flags,
    // so nothing still passes as currently sensed.
    memory->Exit();
    MemoryRecord* record = RecordOf(5);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->m_TimeLastSensed, -1);
    EXPECT_FALSE(record->m_IsShootable);
    EXPECT_FALSE(record->m_InFOV);
}
} // namespace
