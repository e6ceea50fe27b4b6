// Events: the callback parameters, how the game routes events to the bots
// and to itself, what the game does with its own events, and the rewrite of
// events from an engine of the older generation.
#include "CoreTestSupport.h"

#include "BotMessages.h"
#include "IGame.h"
#include "ND_Game.h"

#include "gmFunctionObject.h"

#include <memory>
#include <string>

namespace
{
// Checks who receives an event, in what order, and what the game keeps of it. Recording bots and a
// recording game append to one shared log, so the sequence of entries shows the order of delivery
// between them. Entity, cheat, gravity and signal events are sent to a local game with their
// payloads, and the effects are read back through its getters or through script globals. Script
// effects show up only once the machine has been executed after the event. The legacy tests start
// the library with an older interface version and send through its own entry points, which rewrite
// the caller's data in place.
typedef std::vector<std::string> Log;

// Logs the name and message id of an event and does no other handling, so a delivery has no side
// effect that could disturb the log. A spawn message to "bot3" becomes the entry "bot3:35".
class RecordingBot : public ND_Client
{
  public:
    RecordingBot(const char* name, Log& log) : m_Name(name), m_Log(log) {}
    void ProcessEventImpl(const MessageHelper& message, obuint32) override
    {
        m_Log.push_back(m_Name + ":" + std::to_string(message.GetMessageId()));
    }

  private:
    std::string m_Name;
    // Held by reference, so the log has to outlive each bot and game that writes to it.
    Log& m_Log;
};

class RecordingGame : public ND_Game
{
  public:
    explicit RecordingGame(Log& log) : m_Log(log) {}
    void AddBot(int slot, const char* name)
    {
        m_ClientList[slot] = std::make_shared<RecordingBot>(name, m_Log);
    }
    // Logs before handing the event on, so an entry written by StartGame or ClientJoined during
    // the handling comes after the "game:" entry of its event.
    void ProcessEventImpl(const MessageHelper& message, obuint32 targetState) override
    {
        m_Log.push_back("game:" + std::to_string(message.GetMessageId()));
        IGame::ProcessEventImpl(message, targetState);
    }
    // Replaces the real work with a log entry, so a start event can be sent without any map or
    // script being set up.
    void StartGame() override { m_Log.push_back("StartGame"); }
    void ClientJoined(const Event_SystemClientConnected* joined) override
    {
        // A connect event that arrives without its record is logged as -1 instead of being
        // dereferenced.
        m_Log.push_back("ClientJoined " + std::to_string(joined ? joined->m_GameId : -1));
    }

  private:
    Log& m_Log;
};

class GameEvents : public CoreTest
{
  protected:
    // Sends a creation event with serial 1. The record lives on the stack, which is enough because
    // the tests look at the game's own entry afterwards and not at this record.
    void Created(int index, int entityClass, obint32 category = 1)
    {
        Event_EntityCreated created;
        created.m_Entity = GameEntity(static_cast<obint16>(index), 1);
        created.m_EntityCategory.m_Flags = category;
        created.m_EntityClass = entityClass;
        game.DispatchGlobalEvent(MessageHelper(GAME_ENTITYCREATED, &created, sizeof(created)));
    }
    void Deleted(int index)
    {
        Event_EntityDeleted deleted;
        // Uses the same index and serial as Created, so the handle matches that of the entity
        // recorded there.
        deleted.m_Entity = GameEntity(static_cast<obint16>(index), 1);
        game.DispatchGlobalEvent(MessageHelper(GAME_ENTITYDELETED, &deleted, sizeof(deleted)));
    }

    // Must stay declared before the game: members are built in order and destroyed in reverse, so
    // the log exists for as long as the game refers to it.
    Log log;
    RecordingGame game{log};
};

TEST_F(GameEvents, EventForOneBotReachesOnlyThatBot)
{
    game.AddBot(0, "bot0");
    game.AddBot(3, "bot3");
    game.DispatchEvent(3, MessageHelper(MESSAGE_SPAWN));
    EXPECT_EQ(log, (Log{"bot3:35"}));
}

TEST_F(GameEvents, EventForABadDestinationIsDropped)
{
    game.AddBot(0, "bot0");
    // Only slot 0 holds a bot. The list covers a negative index, a slot without a bot (1) and an
    // index far too large, and none of them may reach bot0 or fail.
    for (int destination : {-1, 1, 63, 64, 100000})
        game.DispatchEvent(destination, MessageHelper(MESSAGE_SPAWN));
    EXPECT_TRUE(log.empty());
}

struct RouteCase
{
    // Sent without a payload, so the cases test routing alone.
    int id;
    // The complete log in order; an empty list means that nobody gets the event.
    Log expected;
};

class GlobalRouting : public GameEvents, public ::testing::WithParamInterface<RouteCase>
{
};

TEST_P(GlobalRouting, GoesToTheListedReceiversInOrder)
{
    game.AddBot(0, "bot0");
    game.AddBot(2, "bot2");
    game.DispatchGlobalEvent(MessageHelper(GetParam().id));
    EXPECT_EQ(log, GetParam().expected);
}

// Entity creation and deletion go to the game alone, and a script change goes to nobody. Other
// events reach the bots in slot order. The game follows only for ids strictly between
// GAME_ID_FIRST (4) and GAME_ID_LAST (20): 5 and 19 are handed to it, while 4, 20 and 40 stop at
// the bots.
INSTANTIATE_TEST_SUITE_P(
    ById, GlobalRouting,
    ::testing::Values(RouteCase{GAME_ENTITYCREATED, {"game:12"}},
                      RouteCase{GAME_ENTITYDELETED, {"game:13"}},
                      RouteCase{SYSTEM_SCRIPT_CHANGED, {}},
                      RouteCase{GAME_STARTGAME, {"bot0:5", "bot2:5", "game:5", "StartGame"}},
                      RouteCase{GAME_ADD_ENTITY_CONNECTION, {"bot0:19", "bot2:19", "game:19"}},
                      RouteCase{GAME_ID_FIRST, {"bot0:4", "bot2:4"}},
                      RouteCase{GAME_ID_LAST, {"bot0:20", "bot2:20"}},
                      RouteCase{MESSAGE_DEATH, {"bot0:40", "bot2:40"}}));

TEST_F(GameEvents, ConnectReachesTheBotsBeforeTheGame)
{
    game.AddBot(1, "bot1");
    // The first value is the game id, which ClientJoined later logs as 5.
    Event_SystemClientConnected joined = {5, True, 1, 2};
    game.DispatchGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
    EXPECT_EQ(log, (Log{"bot1:10", "game:10", "ClientJoined 5"}));
    EXPECT_TRUE(game.PlayersChanged());
}

TEST_F(GameEvents, StartGameWaitsForPlayers)
{
    game.DispatchGlobalEvent(MessageHelper(GAME_STARTGAME));
    // StartGame only logs in this fixture, so the state seen here must have been set by the event
    // handling around it.
    EXPECT_EQ(game.GetGameState(), GAME_STATE_WAITINGFORPLAYERS);
}

TEST_F(GameEvents, CheatsAreOnOnlyForTrue)
{
    // Invalid comes between two True values, so cheats must go on, off, on and off again. A
    // handler that ignored Invalid, or took any non-zero value as true, would fail at the second
    // step.
    for (obBool value : {True, Invalid, True, False})
    {
        Event_SystemCheats cheats = {value};
        game.DispatchGlobalEvent(MessageHelper(GAME_CHEATS, &cheats, sizeof(cheats)));
        EXPECT_EQ(game.GetCheatsEnabled(), value == True) << value;
    }
}

TEST_F(GameEvents, GravityIsTaken)
{
    Event_SystemGravity gravity = {-800.f};
    game.DispatchGlobalEvent(MessageHelper(GAME_GRAVITY, &gravity, sizeof(gravity)));
    EXPECT_FLOAT_EQ(game.GetGravity(), -800.f);
}

TEST_F(GameEvents, EventsWithoutPayloadChangeNothing)
{
    // The handlers of these ids read a record, so each must notice that there is none before
    // touching it.
    for (int id : {GAME_GRAVITY, GAME_CHEATS, GAME_ENTITYCREATED, GAME_ENTITYDELETED,
                   GAME_SCRIPTSIGNAL, GAME_ADD_ENTITY_CONNECTION})
        game.DispatchGlobalEvent(MessageHelper(id));
    // a payload shorter than its record is no payload either
    int small = 5;
    // The four bytes of an int are fewer than the creation record needs; reading the record anyway
    // would run past the variable.
    game.DispatchGlobalEvent(MessageHelper(GAME_ENTITYCREATED, &small, sizeof(small)));
    EXPECT_EQ(game.GetMaxEntity(), 0);
    EXPECT_FLOAT_EQ(game.GetGravity(), 0.f);
    EXPECT_FALSE(game.GetCheatsEnabled());
}

TEST_F(GameEvents, GoalMarkerDoesNotReplaceARecordedEntity)
{
    // An entry in use with another class wins over a later goal marker: index 5 keeps both the
    // health class and its category 0x10.
    Created(5, ENT_CLASS_GENERIC_HEALTH, 0x10);
    Created(5, ENT_CLASS_GENERIC_GOAL, 0x80000);
    EXPECT_EQ(game.GetEntity(5)->m_EntityClass, ENT_CLASS_GENERIC_HEALTH);
    EXPECT_EQ(game.GetEntity(5)->m_EntityCategory.m_Flags, 0x10);

    // Index 6 is free, so here the same marker is recorded like any other entity.
    Created(6, ENT_CLASS_GENERIC_GOAL, 0x80000);
    EXPECT_TRUE(game.GetEntity(6)->m_InUse);
    EXPECT_EQ(game.GetEntity(6)->m_EntityClass, ENT_CLASS_GENERIC_GOAL);
    // The count is the highest index in use plus one, so index 6 gives 7.
    EXPECT_EQ(game.GetMaxEntity(), 7);
}

TEST_F(GameEvents, CreatedEntityKeepsTheGameTime)
{
    IGame::m_GameMsec = 1234;
    Created(2, ENT_CLASS_GENERIC_AMMO);
    // The game time is static and shared with other tests, so it is put back. Resetting it before
    // the check also shows that the entry stored 1234 at creation and doesn't follow the clock.
    IGame::m_GameMsec = 0;
    EXPECT_EQ(game.GetEntity(2)->m_TimeStamp, 1234);
    EXPECT_EQ(game.GetEntity(2)->m_Entity, GameEntity(2, 1));
}

TEST_F(GameEvents, DeletingTheHighestEntityLowersTheCountPastFreeEntries)
{
    Created(1, ENT_CLASS_GENERIC_AMMO);
    Created(3, ENT_CLASS_GENERIC_AMMO);
    Created(9, ENT_CLASS_GENERIC_AMMO);
    EXPECT_EQ(game.GetMaxEntity(), 10);
    // Index 9 is still in use, so freeing 3 in the middle leaves the count at 10.
    Deleted(3);
    EXPECT_EQ(game.GetMaxEntity(), 10);
    // The count drops past the free entries 8 down to 2, including 3 which was freed before, and
    // stops at index 1, giving 2 and not 9.
    Deleted(9);
    EXPECT_EQ(game.GetMaxEntity(), 2);
    Deleted(9); // already free
    EXPECT_EQ(game.GetMaxEntity(), 2);
}

TEST_F(GameEvents, DeletingTheOnlyEntityZeroLeavesNone)
{
    Created(0, ENT_CLASS_GENERIC_AMMO);
    EXPECT_EQ(game.GetMaxEntity(), 1);
    // The search for a lower entry in use has to end below index 0, with a count of 0.
    Deleted(0);
    EXPECT_EQ(game.GetMaxEntity(), 0);
    const EntityInstance* entry = game.GetEntity(0);
    EXPECT_FALSE(entry->m_InUse);
    // a freed entry keeps nothing of the entity
    EXPECT_EQ(entry->m_Entity.AsInt(), 0xFFFF);
    EXPECT_EQ(entry->m_EntityClass, 0);
    EXPECT_EQ(entry->m_EntityCategory.m_Flags, 0);
    EXPECT_EQ(entry->m_TimeStamp, 0);
}

TEST_F(GameEvents, HandlesOutsideTheEntityTableAreRefused)
{
    // 4095 is the last index of the table, so the count reaches its maximum of 4096.
    Created(4095, ENT_CLASS_GENERIC_AMMO);
    EXPECT_EQ(game.GetMaxEntity(), 4096);
    // The handles are built from a whole number here, not from index and serial. 4096 is the first
    // index past the table, so a bounds check that is off by one shows up there.
    for (int index : {0xFFFF, 4096, 0x7FFF})
    {
        Event_EntityCreated created;
        created.m_Entity = GameEntity(static_cast<obint32>(index));
        created.m_EntityClass = ENT_CLASS_GENERIC_AMMO;
        game.DispatchGlobalEvent(MessageHelper(GAME_ENTITYCREATED, &created, sizeof(created)));
        Event_EntityDeleted deleted = {created.m_Entity};
        game.DispatchGlobalEvent(MessageHelper(GAME_ENTITYDELETED, &deleted, sizeof(deleted)));
    }
    EXPECT_EQ(game.GetMaxEntity(), 4096);
    // An index outside the table gives null, while a free entry inside it gives a pointer whose
    // m_InUse is false.
    EXPECT_EQ(game.GetEntity(4096), nullptr);
}

TEST_F(GameEvents, ScriptSignalWakesTheBlockedThread)
{
    RunScript("global woke = 0; thread(function() { block(\"go\"); global woke = 1; });");
    // Lets the thread run as far as its block call, so that it is already waiting when the signals
    // are sent.
    Machine()->Execute(0);
    Event_ScriptSignal signal;
    memset(&signal, 0, sizeof(signal));
    // A signal of another name must leave the thread blocked, which the 0 in "woke" shows.
    strcpy(signal.m_SignalName, "other");
    game.DispatchGlobalEvent(MessageHelper(GAME_SCRIPTSIGNAL, &signal, sizeof(signal)));
    Machine()->Execute(0);
    EXPECT_EQ(Machine()->GetGlobals()->Get(Machine(), "woke").GetIntSafe(-1), 0);

    strcpy(signal.m_SignalName, "go");
    game.DispatchGlobalEvent(MessageHelper(GAME_SCRIPTSIGNAL, &signal, sizeof(signal)));
    // The signal only makes the thread ready to go on; the assignment after block happens when the
    // machine executes again.
    Machine()->Execute(0);
    EXPECT_EQ(Machine()->GetGlobals()->Get(Machine(), "woke").GetIntSafe(-1), 1);
}

TEST_F(GameEvents, SignalNameFillingItsFieldIsReadWithinTheField)
{
    Event_ScriptSignal signal;
    // Exactly as long as the field, which leaves no room for a terminator.
    const std::string full(sizeof(signal.m_SignalName), 'x');
    // one thread waits on the whole field, one on a name a letter longer
    RunScript(("global whole = 0; global longer = 0;"
               "thread(function() { block(\"" +
               full +
               "\"); global whole = 1; });"
               "thread(function() { block(\"" +
               full + "x\"); global longer = 1; });")
                  .c_str());
    Machine()->Execute(0);
    // The reader must stop at the end of the field. Running on into the following bytes would give
    // a longer name, and the first thread would not wake.
    memset(signal.m_SignalName, 'x', sizeof(signal.m_SignalName)); // not terminated
    game.DispatchGlobalEvent(MessageHelper(GAME_SCRIPTSIGNAL, &signal, sizeof(signal)));
    Machine()->Execute(0);
    EXPECT_EQ(Machine()->GetGlobals()->Get(Machine(), "whole").GetIntSafe(-1), 1);
    EXPECT_EQ(Machine()->GetGlobals()->Get(Machine(), "longer").GetIntSafe(-1), 0);
}

class Callbacks : public CoreTest
{
};

TEST_F(Callbacks, StartEmptyAndPropagating)
{
    CallbackParameters params(MESSAGE_DEATH, Machine());
    EXPECT_EQ(params.GetMessageId(), MESSAGE_DEATH);
    EXPECT_EQ(params.GetNumParameters(), 0);
    EXPECT_EQ(params.GetTargetState(), 0u);
    EXPECT_EQ(params.GetMessageName(), nullptr);
    EXPECT_TRUE(params.ShouldPropogateEvent());
    EXPECT_FALSE(params.ShouldCallScript());
    EXPECT_FALSE(params.CallImmediate());
    // One call sets two flags: the script is to be called, and with true it is to be called at
    // once.
    params.CallScript(true);
    params.DontPropogateEvent();
    EXPECT_TRUE(params.ShouldCallScript());
    EXPECT_TRUE(params.CallImmediate());
    EXPECT_FALSE(params.ShouldPropogateEvent());
}

TEST_F(Callbacks, ValuesKeepTheirKindsAndOrder)
{
    CallbackParameters params(MESSAGE_DEATH, Machine());
    params.AddInt("n", 7);
    params.AddString("missing", nullptr);
    // A handle without an entity is passed to scripts as null, not as an entity value. The missing
    // string above becomes the text "<unknown>", so scripts always get a string there.
    params.AddEntity("none", GameEntity());
    params.AddEntity("who", GameEntity(5, 2));
    // As a signed 16-bit index 0x8001 is negative, so this handle is passed as null too.
    params.AddEntity("high bit", GameEntity(static_cast<obint16>(0x8001), 0));
    params.AddVector("at", 1.f, 2.f, 3.f);
    params.AddString("name", "knife");
    ASSERT_EQ(params.GetNumParameters(), 7);
    EXPECT_EQ(params.GetVariable(0).GetIntSafe(-1), 7);
    EXPECT_STREQ(params.GetVariable(1).GetCStringSafe(), "<unknown>");
    EXPECT_TRUE(params.GetVariable(2).IsNull());
    ASSERT_TRUE(params.GetVariable(3).IsEntity());
    EXPECT_EQ(params.GetVariable(3).GetEntity(), GameEntity(5, 2).AsInt());
    EXPECT_TRUE(params.GetVariable(4).IsNull());
    float x = 0, y = 0, z = 0;
    params.GetVariable(5).GetVector(x, y, z);
    EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{1.f, 2.f, 3.f}));
    EXPECT_STREQ(params.GetVariable(6).GetCStringSafe(), "knife");
}

TEST_F(Callbacks, NinthValueIsDropped)
{
    CallbackParameters params(MESSAGE_DEATH, Machine());
    // Values beyond MaxVariables are dropped without an error. Slot 7 still holding 7 shows that
    // late values don't overwrite earlier ones.
    for (int i = 0; i < 10; ++i)
        params.AddInt("i", i);
    params.AddString("s", "late");
    EXPECT_EQ(params.GetNumParameters(), CallbackParameters::MaxVariables);
    EXPECT_EQ(params.GetVariable(7).GetIntSafe(-1), 7);
}

TEST_F(Callbacks, CallFunctionPassesTheValuesInOrder)
{
    // The sum depends on the argument order: 1 + 2 * 3 gives 7, while the reversed order would
    // give 3 + 2 * 1 = 5.
    RunScript("global got = null; global f = function(a, b, c) { global got = a + b * c; };");
    gmFunctionObject* f = Machine()->GetGlobals()->Get(Machine(), "f").GetFunctionObjectSafe();
    ASSERT_NE(f, nullptr);
    CallbackParameters params(MESSAGE_DEATH, Machine());
    params.AddInt("a", 1);
    params.AddInt("b", 2);
    params.AddInt("c", 3);
    // With true as the last argument the call only creates the script thread. It returns a
    // non-zero id, and "got" stays null until the machine executes.
    EXPECT_NE(params.CallFunction(f, gmVariable::s_null, true), 0);
    EXPECT_TRUE(Machine()->GetGlobals()->Get(Machine(), "got").IsNull());
    Machine()->Execute(0);
    EXPECT_EQ(Machine()->GetGlobals()->Get(Machine(), "got").GetIntSafe(-1), 7);
}

// Events from an engine of the older generation arrive with the current ids.
class LegacyEvents : public CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        Initialise(ND_VERSION_0_71);
    }
};

TEST_F(LegacyEvents, IdsAreRewrittenInTheCallersEnvelope)
{
    // The pairs sit at the edges of the ranges: 4 to 47 move down by one, 48 to 53 stay, and from
    // 54 on the ids move up by four. Ids 3 and 4 both end as 3.
    const std::pair<int, int> cases[] = {{0, 0},   {3, 3},   {4, 3},   {5, 4},  {47, 46},
                                         {48, 48}, {53, 53}, {54, 58}, {80, 84}};
    for (const std::pair<int, int>& c : cases)
    {
        MessageHelper toOne(c.first);
        // The envelope is passed by reference and changed there, so a caller that wants to send
        // the same event twice has to set the id again.
        BotSendEvent71(0, toOne);
        EXPECT_EQ(toOne.m_MessageId, c.second) << c.first;
        MessageHelper toAll(c.first);
        BotSendGlobalEvent71(toAll);
        EXPECT_EQ(toAll.m_MessageId, c.second) << c.first;
    }
}

struct CategoryCase
{
    obint32 oldBits;
    int entityClass;
    obint32 expected;
};

class LegacyCategories : public LegacyEvents, public ::testing::WithParamInterface<CategoryCase>
{
};

TEST_P(LegacyCategories, CreatedEntityGetsTheCurrentCategoryBits)
{
    Event_EntityCreated created;
    created.m_Entity = GameEntity(9, 1);
    created.m_EntityCategory.m_Flags = GetParam().oldBits;
    created.m_EntityClass = GetParam().entityClass;
    // 13 is the older id of a creation event and becomes 12. Sent as a current id, 13 would mean
    // deletion.
    MessageHelper message(13, &created, sizeof(created));
    BotSendGlobalEvent71(message);
    EXPECT_EQ(message.m_MessageId, GAME_ENTITYCREATED);
    // The category is rewritten in the caller's own record, and the game's entry below gets the
    // same bits.
    EXPECT_EQ(created.m_EntityCategory.m_Flags, GetParam().expected);
    const EntityInstance* entry = IGameManager::GetInstance()->GetGame()->GetEntity(9);
    EXPECT_TRUE(entry->m_InUse);
    EXPECT_EQ(entry->m_EntityCategory.m_Flags, GetParam().expected);
}

// Bits 0 to 4 stay, 5 to 10 move up by 5, 11 moves to 17, and 12 to 24 move up by 7. If bit 0x10
// is set, the class adds one more: 0x20 for ammo, 0x40 for a weapon, 0x80 for health. In the last
// case 0x1F stays, the weapon adds 0x40, and the moved bits give 0xFC00, 0x20000 and 0xFFF80000,
// together 0xFFFAFC5F; bits 25 and 26 are lost.
INSTANTIATE_TEST_SUITE_P(Bits, LegacyCategories,
                         ::testing::Values(CategoryCase{0x10, ENT_CLASS_GENERIC_WEAPON, 0x50},
                                           CategoryCase{0x10, ENT_CLASS_GENERIC_AMMO, 0x30},
                                           CategoryCase{0x10, ENT_CLASS_GENERIC_HEALTH, 0x90},
                                           CategoryCase{0x10, ENT_CLASS_GENERIC_ARMOR, 0x10},
                                           CategoryCase{0x08, ENT_CLASS_GENERIC_WEAPON, 0x08},
                                           CategoryCase{0x20, 0, 0x400},    // old 5 -> 10
                                           CategoryCase{0x400, 0, 0x8000},  // old 10 -> 15
                                           CategoryCase{0x800, 0, 0x20000}, // old 11 -> 17
                                           CategoryCase{0x1000, 0, 0x80000},
                                           CategoryCase{0x1000000, 0,
                                                        static_cast<obint32>(0x80000000u)},
                                           CategoryCase{0x7FFFFFF, ENT_CLASS_GENERIC_WEAPON,
                                                        static_cast<obint32>(0xFFFAFC5Fu)}));
} // namespace
