// The library's entries called in-process: initialisation and its failure,
// the older engine generation, goal records, and the boundary records.
#include "CoreTestSupport.h"

#include "IGame.h"
#include "GoalManager.h"
#include "Logger.h"

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <regex>

namespace
{
class EntryPoints : public CoreTest
{
  protected:
    // Use it after an initialisation: GetInstance makes a manager when there is none, and that one
    // has had no CreateGame yet.
    const EntityInstance* Entity(int index)
    {
        return IGameManager::GetInstance()->GetGame()->GetEntity(index);
    }
};

TEST_F(EntryPoints, InitialisationGreetsThroughTheEngine)
{
    ASSERT_EQ(BotInitialise(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
    // An ASSERT, because messages[0] is read below and must exist.
    ASSERT_EQ(engine.messages.size(), 1u);
    // regex_match has to cover the whole message, so the time must carry exactly two decimals, as
    // in 0.05, and nothing may follow the full stop.
    EXPECT_TRUE(std::regex_match(
        engine.messages[0], std::regex("Vexa-bot .* initialized in [0-9]+\\.[0-9]{2} seconds\\.")))
        << engine.messages[0];
    EXPECT_EQ(g_GameManager, IGameManager::GetInstance());
    EXPECT_EQ(g_EngineFuncs, &engine);
}

TEST_F(EntryPoints, InitialisationIsLoggedWhenTheLogTakesInformation)
{
    // The process id in the name keeps test processes running side by side from writing to the
    // same log.
    const std::string file =
        ::testing::TempDir() + "botcore_init_" + std::to_string(getpid()) + ".log";
    // The log has to be open before BotInitialise, since the line looked for is written during
    // that call.
    g_Logger.Start(file, true);
    ASSERT_TRUE(g_Logger.LogStarted());
    ASSERT_EQ(BotInitialise(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
    // The log is stopped before the file is read back, and the text is copied out before the file
    // is removed, so a mismatch can still print it.
    g_Logger.Stop();
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    // A search rather than a full match, as the log may hold other text. The number may be in
    // exponent form, such as 1.5e-05.
    EXPECT_TRUE(std::regex_search(text, std::regex("Bot Initialized in [0-9.e-]+ seconds\\.")))
        << text;
}

TEST_F(EntryPoints, FailedInitialisationShutsDownBeforeReturningItsCode)
{
    // 9 is a version the library refuses. By the time the code comes back the manager is gone,
    // both pointers to it are null, the log is closed and the engine has printed nothing.
    EXPECT_EQ(BotInitialise(&engine, 9), BOT_ERROR_WRONGVERSION);
    EXPECT_TRUE(engine.messages.empty());
    EXPECT_EQ(IGameManager::m_Instance, nullptr);
    EXPECT_EQ(g_GameManager, nullptr);
    EXPECT_FALSE(g_Logger.LogStarted());

    // the server unloads now; stray calls before that find nothing to run
    BotUpdate();
    BotSendGlobalEvent(MessageHelper(GAME_STARTGAME));
    BotSendEvent(0, MessageHelper(MESSAGE_SPAWN));
    EXPECT_TRUE(engine.calls.empty());

    // and a later initialisation starts afresh
    EXPECT_EQ(BotInitialise(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
}

// BotInitialise71 takes the older interface, yet g_EngineFuncs must still offer the current one.
// The test calls through that pointer and looks at what reaches the old engine.
TEST_F(EntryPoints, OlderEngineIsServedThroughTheAdapter)
{
    StandInEngine71 old;
    old.botPath = engine.botPath;
    ASSERT_EQ(BotInitialise71(&old, ND_VERSION_0_71), BOT_ERROR_NONE);
    ASSERT_EQ(old.messages.size(), 1u);
    // rfind with position 0 can match at the very start alone, so this is a test for a prefix.
    EXPECT_EQ(old.messages[0].rfind("Vexa-bot ", 0), 0u);
    ASSERT_NE(g_EngineFuncs, nullptr);
    const float at[3] = {0.f, 0.f, 0.f};
    obTraceResult result = obTraceResult();
    // The two current mask names go in together and must arrive as 0x48, which is 0x40 | 0x08, in
    // a single recorded trace.
    g_EngineFuncs->TraceLine(result, at, at, nullptr, TR_MASK_SHOT | TR_MASK_PLAYERCLIP, -1, False);
    EXPECT_EQ(old.traceMasks, (std::vector<int>{0x48}));
}

TEST_F(EntryPoints, GoalWithAnEntityAnnouncesAGoalMarker)
{
    Initialise();
    MapGoalDef def;
    // The handle is index 40 with serial 2. The index picks the entity record read back below, and
    // the whole handle must be stored in it.
    def.Props.SetEntity("Entity", GameEntity(40, 2));
    def.Props.SetString("Type", "flag");
    BotAddGoal(def);
    const EntityInstance* entry = Entity(40);
    EXPECT_TRUE(entry->m_InUse);
    EXPECT_EQ(entry->m_EntityClass, ENT_CLASS_GENERIC_GOAL);
    // 0x80000 is bit 19 alone, so no other category may be set on the marker.
    EXPECT_EQ(entry->m_EntityCategory.m_Flags, 0x80000);
    EXPECT_EQ(entry->m_Entity, GameEntity(40, 2));
}

TEST_F(EntryPoints, GoalWithTheNoneHandleAnnouncesNothing)
{
    Initialise();
    MapGoalDef def;
    // The key is present but holds the none handle, whose index is -1. The highest entity in use
    // must therefore stay at 0.
    def.Props.SetEntity("Entity", GameEntity());
    BotAddGoal(def);
    EXPECT_EQ(IGameManager::GetInstance()->GetGame()->GetMaxEntity(), 0);
}

TEST_F(EntryPoints, LegacyGoalAnnouncesItsEntity)
{
    Initialise(ND_VERSION_0_71);
    // Value initialisation zeroes the record, so the fields not set below hold zero rather than
    // stack contents.
    MapGoalDef71 def = MapGoalDef71();
    def.m_Entity = GameEntity(17, 1);
    def.m_GoalType = 1006;
    def.m_Team = 1;
    // Every byte of the field is a letter, so a reader that trusted a terminator would run on into
    // whatever follows it.
    memset(def.m_TagName, 'g', sizeof(def.m_TagName)); // not terminated
    BotAddGoal71(def);
    EXPECT_TRUE(Entity(17)->m_InUse);
    EXPECT_EQ(Entity(17)->m_EntityClass, ENT_CLASS_GENERIC_GOAL);
}

// Pairs a legacy goal number with the goal types it must produce. An empty list means the number
// makes no goal.
struct LegacyGoalCase
{
    int goalType;
    std::vector<std::string> types; // the goals made, in order
};

TEST_F(EntryPoints, LegacyGoalTypesNameTheGoalsTheyMake)
{
    // 1006 makes two goals, mount before repair, while 1002 and 1010 both make a plant goal. 1007,
    // 1014, 9 and 1019 make none.
    const LegacyGoalCase cases[] = {
        {8, {"flag"}},       {11, {"flagreturn"}},
        {1001, {"build"}},   {1002, {"plant"}},
        {1003, {"defuse"}},  {1004, {"revive"}},
        {1005, {"mover"}},   {1006, {"mountmg42", "repairmg42"}},
        {1010, {"plant"}},   {1015, {"healthcab"}},
        {1016, {"ammocab"}}, {1017, {"checkpoint"}},
        {1018, {"explode"}}, {1007, {}},
        {1014, {}},          {9, {}},
        {1019, {}},
    };
    // The goal scripts are written before Initialise so they are in place when goals are added.
    // Each sets GoalType to its own name, which GetGoalType hands back below. The plant script is
    // written twice with the same text.
    for (const LegacyGoalCase& c : cases)
        for (const std::string& type : c.types)
            folder.Write("scripts/mapgoals/mapgoal_" + type + ".gm",
                         "this.GoalType = \"" + type + "\";");
    Initialise(ND_VERSION_0_71);
    // The 17 cases take entities 20 to 36, so no two share a handle.
    int entity = 20;
    for (const LegacyGoalCase& c : cases)
    {
        // The list is held by reference and grows from case to case. Its size before the call
        // marks where this case's goals begin.
        const std::vector<MapGoalPtr>& goals = GoalManager::GetInstance()->GetGoalList();
        const size_t before = goals.size();
        MapGoalDef71 def = MapGoalDef71();
        def.m_Entity = GameEntity(entity++, 1);
        def.m_GoalType = c.goalType;
        def.m_Team = 1;
        // The number goes into the tag, as in legacy_goal_1006_tagname, so the cases have
        // different names.
        snprintf(def.m_TagName, sizeof(def.m_TagName), "legacy_goal_%d_tagname", c.goalType);
        BotAddGoal71(def);
        std::vector<std::string> made;
        for (size_t i = before; i < goals.size(); ++i)
        {
            made.push_back(goals[i]->GetGoalType());
            // Where one record makes two goals, both must carry the same entity.
            EXPECT_EQ(goals[i]->GetEntity(), def.m_Entity) << c.goalType;
        }
        // Comparing the vectors checks the order as well as the types, and for an empty list that
        // nothing was made.
        EXPECT_EQ(made, c.types) << c.goalType;
    }
}

TEST_F(EntryPoints, FlagReturnGoalAnnouncesTheDroppedFlag)
{
    folder.Write("scripts/mapgoals/mapgoal_flagreturn.gm", "this.GoalType = \"flagreturn\";");
    Initialise();
    // The handler is registered before the goal is added, because the trigger is sent from within
    // BotAddGoal. It copies the action into a global that the test can read.
    RunScript("global Dropped = \"\";"
              "OnTrigger(\"Flag dropped axis_obj!\", function(t) { global Dropped = t.Action; });");
    MapGoalDef def;
    def.Props.SetString("Type", "flagreturn");
    def.Props.SetEntity("Entity", GameEntity(12, 3));
    // Without its last 8 characters the tag becomes axis_obj, which gives the trigger name the
    // handler waits for: "Flag dropped axis_obj!".
    def.Props.SetString("TagName", "axis_obj_dropped"); // 16 characters: 8 kept
    BotAddGoal(def);
    Machine()->Execute(0); // the callbacks run as threads
    EXPECT_STREQ(Machine()->GetGlobals()->Get(Machine(), "Dropped").GetCStringSafe("<none>"),
                 "dropped");
}

TEST_F(EntryPoints, UnterminatedTriggerNamesAreReadWithinTheirFields)
{
    Initialise();
    TriggerInfo info = TriggerInfo();
    // a field's last byte is its terminator: the names arrive one letter short
    const std::string kept(sizeof(info.m_TagName) - 1, 'x');
    const std::string whole(sizeof(info.m_TagName), 'x');
    // Two handlers listen, one for the name a letter short of the field and one for the full field
    // length. The first must run and the second must not.
    RunScript(("global Kept = \"\"; global Whole = 0;"
               "OnTrigger(\"" +
               kept +
               "\", function(t) { global Kept = t.Action; });"
               "OnTrigger(\"" +
               whole + "\", function(t) { global Whole = 1; });")
                  .c_str());
    memset(info.m_TagName, 'x', sizeof(info.m_TagName));
    memset(info.m_Action, 'x', sizeof(info.m_Action));
    BotSendTrigger(info);
    Machine()->Execute(0); // the callbacks run as threads
    gmTableObject* globals = Machine()->GetGlobals();
    EXPECT_STREQ(globals->Get(Machine(), "Kept").GetCStringSafe("<none>"),
                 std::string(sizeof(info.m_Action) - 1, 'x').c_str());
    // Whole starts at 0 and the fallback is -1, so 0 shows that the global exists and its handler
    // never ran.
    EXPECT_EQ(globals->Get(Machine(), "Whole").GetIntSafe(-1), 0);

    // entries without a name or a record change nothing
    const int goals = static_cast<int>(GoalManager::GetInstance()->GetGoalList().size());
    BotDeleteMapGoal(nullptr);
    BotAddBBRecord(bbk_DelayGoal, 1, 2, nullptr);
    EXPECT_EQ(static_cast<int>(GoalManager::GetInstance()->GetGoalList().size()), goals);
}

TEST_F(EntryPoints, ANewGameManagerTalksToNoEngineUntilTheGameIsCreated)
{
    ASSERT_EQ(IGameManager::m_Instance, nullptr);
    ASSERT_EQ(g_EngineFuncs, &engine);
    g_GameManager = IGameManager::GetInstance(); // the shutdown of the fixture takes it down
    EXPECT_EQ(g_EngineFuncs, nullptr);
    EXPECT_EQ(g_GameManager->CreateGame(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
    EXPECT_EQ(g_EngineFuncs, &engine);
}

TEST_F(EntryPoints, ShutdownDropsTheGameManager)
{
    Initialise();
    BotShutdown();
    EXPECT_EQ(IGameManager::m_Instance, nullptr);
    EXPECT_EQ(g_GameManager, nullptr);
    EXPECT_FALSE(g_Logger.LogStarted());
    BotUpdate();
    BotSendGlobalEvent(MessageHelper(GAME_STARTGAME));
    EXPECT_TRUE(engine.calls.empty());
}

// One tag length and its expected outcome. keptCharacters counts the tag characters left in the
// trigger name and is not read when announced is false.
struct DroppedFlagCase
{
    size_t tagLength;
    bool announced;
    size_t keptCharacters;
};

// Built on plain googletest rather than CoreTest: DroppedFlagTrigger fills a TriggerInfo from a
// goal record and is called here without an initialisation.
class DroppedFlag : public ::testing::TestWithParam<DroppedFlagCase>
{
};

TEST_P(DroppedFlag, AnnouncesTheTagWithoutItsLastEightCharacters)
{
    std::string tag;
    // The letters run through the alphabet, so a cut at the wrong place changes the text and not
    // just its length.
    for (size_t i = 0; i < GetParam().tagLength; ++i)
        tag += static_cast<char>('a' + i % 26);
    MapGoalDef def;
    obUserData text;
    text.m_DataType = obUserData::dtString;
    // The value carries a bare pointer, so tag has to outlive the call to DroppedFlagTrigger.
    // SetString would cut the text to 63 characters and the 65 and 70 cases would not be reached.
    text.udata.m_String = tag.c_str(); // longer than the record's own string slots
    def.Props.SetKeyVal("TagName", text);
    def.Props.SetEntity("Entity", GameEntity(6, 1));

    TriggerInfo info;
    ASSERT_EQ(DroppedFlagTrigger(def, info), GetParam().announced);
    // A refused tag leaves no trigger to check.
    if (!GetParam().announced)
        return;
    EXPECT_EQ(std::string(info.m_TagName),
              "Flag dropped " + tag.substr(0, GetParam().keptCharacters) + "!");
    EXPECT_STREQ(info.m_Action, "dropped");
    EXPECT_EQ(info.m_Entity, GameEntity(6, 1));
    EXPECT_EQ(info.m_Activator, GameEntity());
}

// 19 - 8 = 11 and 9 - 8 = 1 are announced; 8 leaves nothing and is refused, as is 0. 65 - 8 = 57
// is the longest part kept: 70 would leave 62 but is cut to 57. The "!" still follows, making 13 +
// 57 + 1 = 71 characters.
INSTANTIATE_TEST_SUITE_P(
    TagLengths, DroppedFlag,
    ::testing::Values(DroppedFlagCase{19, true, 11}, DroppedFlagCase{9, true, 1},
                      DroppedFlagCase{8, false, 0}, DroppedFlagCase{0, false, 0},
                      DroppedFlagCase{65, true, 57}, DroppedFlagCase{70, true, 57}));

TEST(DroppedFlagRecord, WithoutTagNameNothingIsAnnounced)
{
    MapGoalDef def;
    TriggerInfo info;
    EXPECT_FALSE(DroppedFlagTrigger(def, info));
    // A number under the key is no text, so it is refused just like a missing key.
    def.Props.SetInt("TagName", 5);
    EXPECT_FALSE(DroppedFlagTrigger(def, info));
}

TEST(GoalRecord, KeysIgnoreCaseAndStringsAreCut)
{
    MapGoalDef def;
    // A text of 80 characters is accepted and stored as its first 63, with no sign of the cut in
    // the return value.
    EXPECT_TRUE(def.Props.SetString("TagName", std::string(80, 't').c_str()));
    obUserData value;
    ASSERT_TRUE(def.Props.GetKeyVal("tagname", value));
    EXPECT_EQ(value.m_DataType, obUserData::dtString);
    EXPECT_EQ(strlen(value.udata.m_String), 63u);

    // The same key in other letters replaces both the value and its type, turning the text into an
    // integer.
    EXPECT_TRUE(def.Props.SetInt("TAGNAME", 5));
    ASSERT_TRUE(def.Props.GetKeyVal("TagName", value));
    EXPECT_EQ(value.m_DataType, obUserData::dtInt);
    EXPECT_FALSE(def.Props.GetKeyVal("Missing", value));
    EXPECT_FALSE(def.Props.SetInt(nullptr, 1));
    EXPECT_FALSE(def.Props.GetKeyVal(nullptr, value));
}

TEST(GoalRecord, KeysMatchWholeAndTheTypedGettersReadTheUnion)
{
    MapGoalDef def;
    EXPECT_TRUE(def.Props.SetInt("Team", 2));
    // The value is replaced, but the key keeps its first spelling. The empty key at position 1
    // shows that no second entry was made.
    EXPECT_TRUE(def.Props.SetInt("team", 4));
    const char* key = nullptr;
    obUserData value;
    def.Props.GetKV(0, key, value);
    EXPECT_STREQ(key, "Team");
    EXPECT_EQ(value.udata.m_Int, 4);
    def.Props.GetKV(1, key, value);
    EXPECT_STREQ(key, "");

    // The 40-letter key is stored as its first 31 letters. Looking it up at full length finds
    // nothing, since the whole key is compared; 31 letters match, in either case.
    const std::string longKey(40, 'k');
    EXPECT_TRUE(def.Props.SetInt(longKey.c_str(), 7));
    int number = 0;
    EXPECT_FALSE(def.Props.GetInt(longKey.c_str(), number));
    EXPECT_TRUE(def.Props.GetInt(std::string(31, 'K').c_str(), number));
    EXPECT_EQ(number, 7);

    EXPECT_TRUE(def.Props.SetFloat("Scale", 1.0f));
    EXPECT_TRUE(def.Props.GetInt("scale", number));
    // GetInt does not check the stored type. It returns the bits of 1.0f, 0x3F800000, which is
    // 1065353216 as an integer.
    EXPECT_EQ(number, 1065353216);
    float f = 0;
    EXPECT_TRUE(def.Props.GetFloat("Scale", f));
    EXPECT_EQ(f, 1.0f);
    const float where[3] = {1, 2, 3};
    EXPECT_TRUE(def.Props.SetVector("Position", where));
    float v[3] = {};
    EXPECT_TRUE(def.Props.GetVector("position", v));
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_TRUE(def.Props.SetEntity("Entity", GameEntity(5, 9)));
    GameEntity entity;
    EXPECT_TRUE(def.Props.GetEntity("Entity", entity));
    EXPECT_EQ(entity.AsInt(), GameEntity(5, 9).AsInt());

    def.Props.Reset();
    const char* text = nullptr;
    EXPECT_FALSE(def.Props.GetInt("Team", number));
    EXPECT_FALSE(def.Props.GetFloat("Scale", f));
    EXPECT_FALSE(def.Props.GetVector("Position", v));
    EXPECT_FALSE(def.Props.GetEntity("Entity", entity));
    EXPECT_FALSE(def.Props.GetString("Team", text));
    // The number still holds the bits read from Scale, because the failed GetInt after Reset did
    // not write to it.
    EXPECT_EQ(number, 1065353216) << "a missed lookup leaves the output alone";
}

TEST(GoalRecord, EveryTextTakesItsOwnSlot)
{
    MapGoalDef def;
    EXPECT_TRUE(def.Props.SetString("Name", "first"));
    // Replacing a text does not reuse its slot: the two calls for Name use up two.
    EXPECT_TRUE(def.Props.SetString("Name", "second"));
    const char* text = nullptr;
    ASSERT_TRUE(def.Props.GetString("name", text));
    EXPECT_STREQ(text, "second");
    // Starting at 2 allows for the slots already taken by Name, so these 30 texts bring the total
    // to 32.
    for (int i = 2; i < KeyVals::MaxArgs; ++i)
        EXPECT_TRUE(def.Props.SetString(("k" + std::to_string(i)).c_str(), "x")) << i;
    // There are 31 keys here, so the key table still has room and it is the texts that have run
    // out. The refused call leaves the earlier value in place.
    EXPECT_FALSE(def.Props.SetString("Name", "third")) << "all 32 text slots are taken";
    ASSERT_TRUE(def.Props.GetString("Name", text));
    EXPECT_STREQ(text, "second");
}

// an empty text keeps its slot: a later text of another key never shows under the first
TEST(GoalRecord, EmptyTextKeepsItsSlot)
{
    MapGoalDef def;
    ASSERT_TRUE(def.Props.SetString("Group", ""));
    ASSERT_TRUE(def.Props.SetString("Name", "bridge"));
    const char* group = nullptr;
    const char* name = nullptr;
    ASSERT_TRUE(def.Props.GetString("Group", group));
    ASSERT_TRUE(def.Props.GetString("Name", name));
    EXPECT_STREQ(group, "");
    EXPECT_STREQ(name, "bridge");
    // empty texts count against the 32 slots like any other
    for (int i = 2; i < KeyVals::MaxArgs; ++i)
        EXPECT_TRUE(def.Props.SetString(("k" + std::to_string(i)).c_str(), "")) << i;
    EXPECT_FALSE(def.Props.SetString("Tag", "x")) << "all 32 text slots are taken";
    ASSERT_TRUE(def.Props.GetString("k2", name));
    EXPECT_STREQ(name, "");
}

TEST(GoalRecord, HoldsThirtyTwoKeys)
{
    MapGoalDef def;
    // key0 to key31 fill the table. A new key is then refused, while an existing one can still be
    // changed.
    for (int i = 0; i < KeyVals::MaxArgs; ++i)
        EXPECT_TRUE(def.Props.SetInt(("key" + std::to_string(i)).c_str(), i));
    EXPECT_FALSE(def.Props.SetInt("one more", 1));
    EXPECT_TRUE(def.Props.SetInt("key31", 99)); // replacing still works
    obUserData value;
    ASSERT_TRUE(def.Props.GetKeyVal("KEY31", value));
    EXPECT_EQ(value.udata.m_Int, 99);
}

TEST(EntityHandle, NoneHandleNamesNoEntity)
{
    const GameEntity none;
    // The index takes the low 16 bits and the serial the high 16, so index -1 with serial 0 reads
    // as 0x0000FFFF.
    EXPECT_EQ(none.AsInt(), 0x0000FFFF);
    EXPECT_EQ(none.GetIndex(), -1);
    EXPECT_EQ(none.GetSerial(), 0);
    EXPECT_FALSE(none.IsValid());
    // 0x8000 is -32768 as a signed 16-bit index, so a negative index other than -1 is invalid too.
    EXPECT_FALSE(GameEntity(static_cast<obint16>(0x8000), 0).IsValid());
    const GameEntity handle(5, 9);
    EXPECT_TRUE(handle.IsValid());
    // Serial 9 and index 5 give 9 * 65536 + 5 = 589829, and FromInt must rebuild an equal handle
    // from it.
    EXPECT_EQ(handle.AsInt(), (9 << 16) | 5);
    GameEntity copy;
    copy.FromInt(handle.AsInt());
    EXPECT_EQ(copy, handle);
    copy.Reset();
    EXPECT_EQ(copy, none);
}

// These records cross the boundary as raw memory, so both sides must agree on each field's place.
// Reordering or resizing a field shows up here instead of as misread data at run time.
TEST(BoundaryRecords, FieldOffsetsMatchTheServer)
{
    EXPECT_EQ(offsetof(MessageHelper, m_pVoid), sizeof(void*));
    // Offsets given in pointer sizes hold for 32-bit and 64-bit builds alike: here 8 or 16 bytes.
    EXPECT_EQ(offsetof(MessageHelper, m_BlockSize), 2 * sizeof(void*));
    EXPECT_EQ(offsetof(obUserData, udata), sizeof(void*));
    EXPECT_EQ(offsetof(obTraceResult, m_HitEntity), 28u);
    EXPECT_EQ(offsetof(obTraceResult, m_Surface), 40u);
    EXPECT_EQ(offsetof(TriggerInfo, m_Entity), 144u);
    EXPECT_EQ(offsetof(Arguments, m_NumArgs), 8192u);
    EXPECT_EQ(offsetof(ClientInput, m_ButtonFlags), 24u);
    EXPECT_EQ(offsetof(ClientInput, m_CurrentWeapon), 32u);
    EXPECT_EQ(offsetof(obPlayerInfo, m_MaxPlayers), 768u);
    EXPECT_EQ(offsetof(Msg_Addbot, m_Profile), 264u);
    EXPECT_EQ(offsetof(Msg_Kickbot, m_GameId), 64u);
    EXPECT_EQ(offsetof(Event_Sound, m_Source), 76u);
    EXPECT_EQ(offsetof(ND_FireTeamInfo, m_FireTeamNum), 264u);
    EXPECT_EQ(offsetof(ND_CvarGet, m_Value), sizeof(void*));
    // With 8-byte pointers this is 12 bytes, where natural alignment would pad to 16, so the
    // record's packing must be kept.
    EXPECT_EQ(sizeof(ND_CvarGet), sizeof(void*) + 4);
    EXPECT_EQ(sizeof(Event_DynamicPathsChanged), 16u);
    EXPECT_EQ(sizeof(Event_ProximityTrigger), 20u);
    EXPECT_EQ(sizeof(Event_ScriptMessage), 256u);
    // This record's size also depends on the pointer width, so each build has its own expected
    // number.
    EXPECT_EQ(sizeof(Msg_TeamStat), sizeof(void*) == 8 ? 104u : 84u);
}
} // namespace
