// Trigger shapes placed by scripts and game triggers handed to script
// functions, run through the library's frames against the stand-in engine.
#include "CoreTestSupport.h"

#include "IGame.h"
#include "TriggerManager.h"

#include "gmThread.h"

#include <map>

namespace
{
// answers each entity's world box and flags from the test's tables
class TriggerEngine : public StandInEngine
{
  public:
    // Keyed by entity index alone; the serial number of a handle plays no part in the lookup.
    std::map<int, AABB> boxes;
    std::map<int, obint64> flags;

    obResult GetEntityWorldAABB(const GameEntity entity, AABB& box) override
    {
        // An entity without an entry fails the query, which is how Deleted makes one vanish. The
        // caller's box is left untouched in that case.
        const auto it = boxes.find(entity.GetIndex());
        if (it == boxes.end())
            return InvalidEntity;
        box = it->second;
        return Success;
    }
    obResult GetEntityFlags(const GameEntity entity, BitFlag64& out) override
    {
        // An entity without an entry simply has no flags, and the query still succeeds, so a test
        // fills this table only when it needs a flag. The bits are added to those the caller
        // passed in.
        const auto it = flags.find(entity.GetIndex());
        if (it != flags.end())
            out.m_Flags |= it->second;
        return Success;
    }
};

// A cube given by its centre and half its edge, so the default is 32 units wide.
AABB BoxAround(float x, float y, float z, float half = 16.f)
{
    return AABB{{x - half, y - half, z - half}, {x + half, y + half, z + half}};
}

// Class 1 is matched by CLASS.ANYPLAYER in the tests below, while class 100 stands for things that
// are picked by category, entity or class table.
const int kPlayerClass = 1;
const int kThingClass = 100;

// Starts the library for each test with script functions that count entries and exits. A test adds
// a shape, places entities through the engine's tables, runs frames and reads the counters back
// from the script globals.
class Triggers : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Paths and default answers are set before BotInitialise, which already works with this
        // engine. The class and category hold for every entity the library asks about.
        engine.botPath = folder.library().string();
        engine.logPath = (folder.path / "home").string();
        engine.entityClass = kPlayerClass;
        engine.categoryBits = 1;
        g_EngineFuncs = &engine;
        ASSERT_EQ(BotInitialise(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
        // CountEnter and CountExit keep a running count and the last entity in globals, because a
        // script function run by the library has no other way to report to the test.
        Run("global Enters = 0; global Exits = 0; global Entered = null; global Left = null;"
            "global CountEnter = function(e) { global Enters = Enters + 1; global Entered = e; };"
            "global CountExit = function(e) { global Exits = Exits + 1; global Left = e; };");
    }
    void TearDown() override
    {
        // The library shuts down while its engine pointer is still set. The pointers are cleared
        // last, since the engine is a member of this fixture and is gone once the test ends.
        BotShutdown();
        ScriptManager::DeleteInstance();
        g_GameManager = nullptr;
        g_EngineFuncs = nullptr;
    }

    gmMachine* Machine() { return ScriptManager::GetInstance()->GetMachine(); }
    // ExecuteString returns the number of errors, so 0 means that the text compiled and ran. A
    // failed assertion in a helper leaves only the helper; the test itself goes on with its next
    // line.
    void Run(const char* text) { ASSERT_EQ(Machine()->ExecuteString(text), 0) << text; }
    int Global(const char* name) { return Machine()->GetGlobals()->Get(Machine(), name).GetInt(); }
    gmVariable GlobalValue(const char* name)
    {
        return Machine()->GetGlobals()->Get(Machine(), name);
    }
    // Gives null when the global is missing or holds something other than a table.
    gmTableObject* Table(const char* name) { return GlobalValue(name).GetTableObjectSafe(); }

    void Created(int index, int entityClass, obint32 category, const AABB& box)
    {
        Event_EntityCreated created;
        created.m_Entity = Entity(index);
        created.m_EntityCategory.m_Flags = category;
        created.m_EntityClass = entityClass;
        BotSendGlobalEvent(MessageHelper(GAME_ENTITYCREATED, &created, sizeof(created)));
        // The box is stored after the event, which is early enough because the shapes look at
        // entities only in the next frame.
        engine.boxes[index] = box;
    }
    void Deleted(int index)
    {
        Event_EntityDeleted deleted;
        deleted.m_Entity = Entity(index);
        BotSendGlobalEvent(MessageHelper(GAME_ENTITYDELETED, &deleted, sizeof(deleted)));
        // With the box gone, later queries for this entity fail, as they would for one that has
        // left the game.
        engine.boxes.erase(index);
    }
    static GameEntity Entity(int index) { return GameEntity(static_cast<obint16>(index), 1); }

    void Frame()
    {
        engine.gameTime += 50;
        BotUpdate();
    }
    TriggerManager& Manager() { return *TriggerManager::GetInstance(); }

    LibraryFolder folder;
    TriggerEngine engine;
};

// The centre of the entity's box is what counts, not whether the box overlaps. At 99.9 the entity
// is inside a radius of 100, and at 100.1 it is outside although its box still reaches in to 84.1.
// Staying inside does not call the enter function again, while coming back after an exit does.
TEST_F(Triggers, PlayerEntersStaysAndLeavesASphere)
{
    Run("global T = { OnEnter = CountEnter, OnExit = CountExit, TriggerOnClass = CLASS.ANYPLAYER "
        "};");
    ASSERT_NE(Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 100.f, Machine(), Table("T")), 0);
    Created(5, kPlayerClass, 1, BoxAround(99.9f, 0.f, 0.f));
    Frame();
    EXPECT_EQ(Global("Enters"), 1);
    EXPECT_EQ(GlobalValue("Entered").GetEntity(), Entity(5).AsInt());
    Frame();
    Frame();
    EXPECT_EQ(Global("Enters"), 1);
    EXPECT_EQ(Global("Exits"), 0);

    engine.boxes[5] = BoxAround(100.1f, 0.f, 0.f);
    Frame();
    EXPECT_EQ(Global("Exits"), 1);
    EXPECT_EQ(GlobalValue("Left").GetEntity(), Entity(5).AsInt());

    engine.boxes[5] = BoxAround(0.f, 0.f, 0.f);
    Frame();
    EXPECT_EQ(Global("Enters"), 2);
    // An entity that is deleted while inside still gets its exit call, so scripts can rely on
    // entries and exits pairing up in this case too.
    Deleted(5);
    Frame();
    EXPECT_EQ(Global("Exits"), 2);
}

// the shapes work on up to the end of the int clock
TEST_F(Triggers, ShapesTriggerLateInTheIntClock)
{
    Run("global T = { OnEnter = CountEnter, OnExit = CountExit, TriggerOnClass = CLASS.ANYPLAYER "
        "};");
    ASSERT_NE(Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 100.f, Machine(), Table("T")), 0);
    // The clock is set 2000 ms below the largest int. The 20 frames use 1000 ms of that, so the
    // last one runs 1000 ms before the limit, and a time computed as now plus a longer delay would
    // overflow.
    engine.gameTime = 2147483647 - 2000;
    Created(5, kPlayerClass, 1, BoxAround(0.f, 0.f, 0.f));
    for (int i = 0; i < 20; ++i)
    {
        // Even rounds put the entity at the centre and odd rounds at 200, outside the radius. That
        // makes ten entries and ten exits, so no frame may be skipped.
        engine.boxes[5] = BoxAround(i % 2 ? 200.f : 0.f, 0.f, 0.f);
        Frame();
    }
    EXPECT_EQ(Global("Enters"), 10);
    EXPECT_EQ(Global("Exits"), 10);
}

TEST_F(Triggers, DisabledPlayerCountsAsOutside)
{
    Run("global T = { OnEnter = CountEnter, OnExit = CountExit, TriggerOnClass = CLASS.ANYPLAYER "
        "};");
    Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 100.f, Machine(), Table("T"));
    Created(5, kPlayerClass, 1, BoxAround(0.f, 0.f, 0.f));
    Frame();
    // The box stays at the centre, so the exit can only come from the flag. The 1 is widened first
    // because the flags are 64 bits wide.
    engine.flags[5] = obint64(1) << ENT_FLAG_DISABLED;
    Frame();
    EXPECT_EQ(Global("Exits"), 1);
}

TEST_F(Triggers, BoxesTouchingAtAFaceCountAsInside)
{
    // TriggerOnCategory takes the number of a bit, not a mask: 3 matches the entities created
    // below with 1 << 3.
    Run("global T = { OnEnter = CountEnter, TriggerOnCategory = 3 };");
    const AABB shape = {{0.f, 0.f, 0.f}, {100.f, 100.f, 100.f}};
    Manager().AddTrigger(shape, Machine(), Table("T"));
    // Entity 70 begins exactly where the shape ends, at 100, and counts as inside. Entity 71
    // begins half a unit further out and does not. Box shapes therefore compare box with box,
    // unlike spheres.
    Created(70, kThingClass, 1 << 3, AABB{{100.f, 10.f, 10.f}, {120.f, 20.f, 20.f}});
    Created(71, kThingClass, 1 << 3, AABB{{100.5f, 10.f, 10.f}, {120.f, 20.f, 20.f}});
    Frame();
    EXPECT_EQ(Global("Enters"), 1);
    EXPECT_EQ(GlobalValue("Entered").GetEntity(), Entity(70).AsInt());
}

// Both entities are inside in the same frame, but the first call returns 1 and the shape is gone
// before the second entity is handled. The entity that did enter gets no exit call.
TEST_F(Triggers, EnterFunctionReturningOneRemovesTheShape)
{
    Run("global T = { OnEnter = function(e) { global Enters = Enters + 1; return 1; },"
        " OnExit = CountExit, TriggerOnCategory = 3 };");
    Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 100.f, Machine(), Table("T"));
    Created(70, kThingClass, 1 << 3, BoxAround(0.f, 0.f, 0.f));
    Created(71, kThingClass, 1 << 3, BoxAround(10.f, 0.f, 0.f));
    Frame();
    EXPECT_EQ(Global("Enters"), 1);
    EXPECT_TRUE(Manager().GetShapes().empty());
    Frame();
    EXPECT_EQ(Global("Exits"), 0);
}

// A table needs at least one real function and one condition. NoFunction has an OnEnter, but it is
// the number 5, which does not count. A refused table gives 0, so 0 can never be a valid shape
// number.
TEST_F(Triggers, TablesWithoutFunctionOrConditionAreRefused)
{
    Run("global Accepted = { OnEnter = CountEnter, TriggerOnCategory = 3 };"
        "global NoCondition = { OnEnter = CountEnter };"
        "global NoFunction = { TriggerOnCategory = 3, OnEnter = 5 };");
    const int first =
        Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 10.f, Machine(), Table("Accepted"));
    EXPECT_EQ(Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 10.f, Machine(), Table("NoCondition")),
              0);
    EXPECT_EQ(Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 10.f, Machine(), Table("NoFunction")),
              0);
    const int next =
        Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 10.f, Machine(), Table("Accepted"));
    EXPECT_GT(first, 0);
    // the refused shapes used up their numbers
    EXPECT_EQ(next, first + 3);
    EXPECT_EQ(Manager().GetShapes().size(), 2u);
}

TEST_F(Triggers, EveryEntityOfATableTriggersAndClassZeroMatchesNothing)
{
    gmMachine* machine = Machine();
    gmTableObject* shape = Table("Accepted");
    ASSERT_EQ(shape, nullptr);
    Run("global ByEntity = { OnEnter = CountEnter };"
        "global ByClassZero = { OnEnter = CountEnter, TriggerOnClass = 0 };");
    gmTableObject* entities = machine->AllocTableObject();
    for (int i = 0; i < 3; ++i)
        entities->Set(machine, i, gmVariable::Entity(Entity(80 + i).AsInt()));
    Table("ByEntity")->Set(machine, "TriggerOnEntity", gmVariable(entities));
    // The shapes stand 500 apart with a radius of 100, so neither group of entities can touch the
    // other shape. The table with class 0 is accepted and gets a number even though it matches
    // nothing.
    ASSERT_NE(Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 100.f, machine, Table("ByEntity")), 0);
    ASSERT_NE(Manager().AddTrigger(Vector3f(500.f, 0.f, 0.f), 100.f, machine, Table("ByClassZero")),
              0);
    for (int i = 0; i < 4; ++i)
        Created(80 + i, kThingClass, 0, BoxAround(0.f, 0.f, 0.f));
    for (int i = 0; i < 4; ++i)
        Created(90 + i, 0, 0, BoxAround(500.f, 0.f, 0.f));
    Frame();
    // entities 80, 81 and 82 are listed, 83 is not; nothing has class 0 in the list
    EXPECT_EQ(Global("Enters"), 3);
}

// a 0 in a class table leaves its slot free: the next class takes it
TEST_F(Triggers, ClassTableFillsTheFirstFreeSlot)
{
    Run("global ZeroFirst = { OnEnter = CountEnter };");
    gmMachine* machine = Machine();
    gmTableObject* classes = machine->AllocTableObject();
    // The zero comes first, so the shape works only if the class after it is still taken in.
    classes->Set(machine, 0, gmVariable(0));
    classes->Set(machine, 1, gmVariable(kThingClass));
    Table("ZeroFirst")->Set(machine, "TriggerOnClass", gmVariable(classes));
    ASSERT_NE(Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 100.f, machine, Table("ZeroFirst")), 0);
    Created(80, kThingClass, 0, BoxAround(0.f, 0.f, 0.f));
    Frame();
    EXPECT_EQ(Global("Enters"), 1);
}

// A shape tracks at most 128 entities at once. Of the 129 created, numbered 100 to 228, the last
// finds no slot. Once entity 100 is deleted and its exit has run, 228 takes the free place and
// brings the count of entries to 129.
TEST_F(Triggers, EntityBeyondTheSlotsWaitsForAFreeOne)
{
    Run("global T = { OnEnter = CountEnter, OnExit = CountExit, TriggerOnCategory = 3 };");
    Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 100.f, Machine(), Table("T"));
    for (int i = 0; i < 129; ++i)
        Created(100 + i, kThingClass, 1 << 3, BoxAround(0.f, 0.f, 0.f));
    Frame();
    EXPECT_EQ(Global("Enters"), 128);
    EXPECT_EQ(Manager().GetShapes().front()->NumInside(), 128);
    Deleted(100);
    Frame();
    EXPECT_EQ(Global("Exits"), 1);
    // The test allows one more frame after the exit before it expects the waiting entity to enter.
    Frame();
    EXPECT_EQ(Global("Enters"), 129);
    EXPECT_EQ(GlobalValue("Entered").GetEntity(), Entity(228).AsInt());
}

// The enter function adds shapes while the manager is still going through its own, so the list
// grows from 1 to 21 during the walk. In the second frame the 20 new shapes each see entity 70
// enter. The first shape stays silent, as the entity is already inside, so no further shapes are
// added.
TEST_F(Triggers, ShapesAddedByAnEnterFunctionJoinTheNextFrame)
{
    // The lambda captures nothing, so it converts to the plain function pointer that the script
    // library expects.
    static const gmFunctionEntry addShape = {
        "AddShape",
        [](gmThread* thread)
        {
            gmTableObject* table = thread->Param(0).GetTableObjectSafe();
            thread->PushInt(TriggerManager::GetInstance()->AddTrigger(
                Vector3f(0.f, 0.f, 0.f), 100.f, thread->GetMachine(), table));
            // The cast gives the lambda the return type int. Returning the enumerator itself would
            // give it another type, and the conversion to the function pointer would fail.
            return static_cast<int>(GM_OK);
        },
        nullptr};
    Machine()->RegisterLibrary(&addShape, 1);
    Run("global Second = { OnEnter = CountEnter, TriggerOnCategory = 3 };"
        "global T = { OnEnter = function(e) { for (i = 0; i < 20; i = i + 1) { AddShape(Second); } "
        "},"
        " TriggerOnCategory = 3 };");
    Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 100.f, Machine(), Table("T"));
    Created(70, kThingClass, 1 << 3, BoxAround(0.f, 0.f, 0.f));
    Frame();
    EXPECT_EQ(Manager().GetShapes().size(), 21u);
    Frame();
    EXPECT_EQ(Global("Enters"), 20);
}

// The enter function runs with CallbackObject as its "this", so this.tag reads the field of that
// table. Two full collections run between adding the shape and the entry.
TEST_F(Triggers, CallbackObjectOutlivesItsLastScriptReference)
{
    Run("global T = { OnEnter = function(e) { global Got = this.tag; }, TriggerOnCategory = 3,"
        " CallbackObject = { tag = \"kept\" } };");
    Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 100.f, Machine(), Table("T"));
    Run("T = null; global Got = null;");
    Machine()->CollectGarbage(true);
    Machine()->CollectGarbage(true);
    Created(70, kThingClass, 1 << 3, BoxAround(0.f, 0.f, 0.f));
    Frame();
    EXPECT_STREQ(GlobalValue("Got").GetCStringSafe(""), "kept");
}

// Names are compared without regard to letter case and a deletion takes every match, so "DOOR"
// removes both shapes named "Door". An empty name matches nothing, which keeps the shape without a
// name in place.
TEST_F(Triggers, ShapesAreDeletedByNameOrSerial)
{
    Run("global A = { Name = \"Door\", OnEnter = CountEnter, TriggerOnCategory = 3 };"
        "global B = { OnEnter = CountEnter, TriggerOnCategory = 3 };");
    Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 10.f, Machine(), Table("A"));
    const int unnamed = Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 10.f, Machine(), Table("B"));
    Manager().AddTrigger(Vector3f(0.f, 0.f, 0.f), 10.f, Machine(), Table("A"));
    Manager().DeleteTrigger(std::string("DOOR"));
    Manager().DeleteTrigger(std::string(""));
    Created(70, kThingClass, 0, BoxAround(900.f, 0.f, 0.f));
    // A frame runs between a deletion and the look at the list.
    Frame();
    ASSERT_EQ(Manager().GetShapes().size(), 1u);
    EXPECT_EQ(Manager().GetShapes().front()->GetSerialNum(), unnamed);
    Manager().DeleteTrigger(unnamed);
    Frame();
    EXPECT_TRUE(Manager().GetShapes().empty());
}

TEST_F(Triggers, GameTriggerStartsEveryFunctionOfItsTagName)
{
    Run("global Seen = 0; global First = null; global SameRecord = true;"
        "global OnDoor = function(t) { global Seen = Seen + 1; global Tag = t.Name;"
        " global Action = t.Action;"
        " if (First == null) { global First = t; } else { global SameRecord = (First == t); } };");
    gmFunctionObject* function = GlobalValue("OnDoor").GetFunctionObjectSafe();
    ASSERT_NE(function, nullptr);
    // The root keeps the function from being collected while C++ code holds it.
    gmGCRoot<gmFunctionObject> root(function, Machine());
    // Registering the same function twice is not merged: one trigger then starts it twice, which
    // is where the expected count of 2 comes from.
    Manager().SetScriptCallback("door_open", root);
    Manager().SetScriptCallback("door_open", root);

    TriggerInfo info = TriggerInfo();
    strcpy(info.m_TagName, "door_open");
    strcpy(info.m_Action, "opened");
    Manager().HandleTrigger(info);
    // Tag names are compared with their letter case, so this second trigger starts nothing.
    // Counted without case, Seen would reach 4.
    strcpy(info.m_TagName, "Door_Open");
    Manager().HandleTrigger(info);
    // the functions run at the next script update, each in its own thread
    EXPECT_EQ(Global("Seen"), 0);
    Frame();
    EXPECT_EQ(Global("Seen"), 2);
    EXPECT_STREQ(GlobalValue("Tag").GetCStringSafe(""), "door_open");
    EXPECT_STREQ(GlobalValue("Action").GetCStringSafe(""), "opened");
    // Each started function receives a table of its own, so a change made by one is not seen by
    // the other.
    EXPECT_EQ(Global("SameRecord"), 0);
}

// The tag fills its field to the last byte without a terminator. Reading has to stop at
// MaxNameLength, and the name found that way must equal the registered one of the same length.
TEST_F(Triggers, UnterminatedTagNameIsReadWithinItsField)
{
    Run("global Seen = 0; global OnLong = function(t) { global Seen = Seen + 1; };");
    gmGCRoot<gmFunctionObject> root(GlobalValue("OnLong").GetFunctionObjectSafe(), Machine());
    const std::string tag(TriggerInfo::MaxNameLength, 'x');
    Manager().SetScriptCallback(tag, root);
    TriggerInfo info = TriggerInfo();
    memset(info.m_TagName, 'x', sizeof(info.m_TagName));
    // The action is filled with another letter, so a tag read on into it would no longer match the
    // registered name.
    memset(info.m_Action, 'y', sizeof(info.m_Action));
    Manager().HandleTrigger(info);
    Frame();
    EXPECT_EQ(Global("Seen"), 1);
}
} // namespace
