// The base game's game object: versions and names, the goal-script stem of a
// map, class and weapon names with and without the modification, its script
// constants, weapons added by scripts and the sensing offsets.
#include "CoreTestSupport.h"

#include "IGameManager.h"

#include "gmMachine.h"
#include "gmTableObject.h"

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Checks what the game object reports about itself under two mod names, where the same class,
// weapon or map yields different names, numbers and script files. engine.modName must be set
// before Initialise, so this fixture only prepares files and the game type and leaves the start to
// each test. Two derived fixtures start the library in SetUp: one adds a connected bot for voice
// macros, the other records the cvars that scripts set. Many checks read the constant tables that
// the library publishes as script globals.
class BaseGame : public CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // The waypoint file exists but is empty, which is enough for tests that ask only about
        // names and files.
        folder.Write("nav/testmap.way", "");
        // Game type 5 is where the _gt5 part of the expected stems comes from.
        engine.answers[ND_MSG_GETGAMETYPE] = AnswerWith(ND_GameType{5});
    }

    IGame* Game() { return g_GameManager->GetGame(); }
    gmTableObject* Table(const char* name)
    {
        return Machine()->GetGlobals()->Get(Machine(), name).GetTableObjectSafe();
    }
    int Constant(const char* table, const char* key)
    {
        gmTableObject* rows = Table(table);
        // The two failures stay distinct: -1 means the table lacks the key, -2 means there is no
        // such table.
        return rows ? rows->Get(Machine(), key).GetIntSafe(-1) : -2;
    }
};

TEST_F(BaseGame, AcceptsItsOwnAndTheLegacyInterfaceVersionOnly)
{
    Initialise();
    EXPECT_EQ(Game()->GetVersionNum(), 17);
    EXPECT_TRUE(Game()->CheckVersion(17));
    // Version 14 is accepted while 16 is refused, so the check is on two single values and not on
    // a range.
    EXPECT_TRUE(Game()->CheckVersion(14));
    EXPECT_FALSE(Game()->CheckVersion(16));
    EXPECT_STREQ(Game()->GetGameName(), "Dunmoor");
    // Only the start of the name is compared, which leaves the file extension free to vary by
    // platform.
    EXPECT_EQ(std::string(Game()->GetDLLName()).rfind("vexa-bot/vexabot_nd.", 0), 0u);
    EXPECT_EQ(Game()->DeprecatedNavigationFlags(), static_cast<NavFlags>(0x0026E80D1701E01CULL));
    EXPECT_FLOAT_EQ(IGame::GetGameVars().mPlayerHeight, 64.f);
}

// One set of files in the nav folder and what must follow from it. The loading stem is empty
// exactly in the cases that also expect an error.
struct StemCase
{
    const char* name;
    std::vector<const char*> files; // below nav/
    const char* loading;
    const char* error; // start of the printed error, or null
};

// A game-type file outranks the plain map files: as soon as one of that pair exists, both must. A
// lone testmap_gt5_goals.gm is therefore an error even beside a complete testmap pair. Without
// game-type files the plain pair is used, and it too must be complete or absent altogether.
TEST_F(BaseGame, ModificationStemFollowsTheNavigationPairRules)
{
    const StemCase cases[] = {
        {"both of the game-type pair",
         {"testmap_gt5.gm", "testmap_gt5_goals.gm"},
         "testmap_gt5",
         nullptr},
        {"only the game-type script", {"testmap_gt5.gm"}, "", "Incomplete VKR2 navigation pair:"},
        {"only the game-type goals",
         {"testmap_gt5_goals.gm", "testmap.gm", "testmap_goals.gm"},
         "",
         "Incomplete VKR2 navigation pair:"},
        {"neither pair", {}, "testmap", nullptr},
        {"the map's pair complete", {"testmap.gm", "testmap_goals.gm"}, "testmap", nullptr},
        {"only the map's script", {"testmap.gm"}, "", "Incomplete VKR2 legacy navigation pair:"},
        {"only the map's goals",
         {"testmap_goals.gm"},
         "",
         "Incomplete VKR2 legacy navigation pair:"},
    };
    Initialise();
    for (const StemCase& c : cases)
    {
        // The folder is emptied for each case, since files left from an earlier one would complete
        // or break the next pair.
        std::filesystem::remove_all(folder.mod() / "nav");
        folder.Write("nav/testmap.way", "");
        for (const char* file : c.files)
            folder.Write(std::string("nav/") + file, "");
        engine.errors.clear();
        // With true the game-type stem comes back whatever files exist. It prints nothing either,
        // as the two calls together must produce exactly one error.
        EXPECT_EQ(Game()->GetGoalScriptStem(true), "testmap_gt5") << c.name;
        EXPECT_EQ(Game()->GetGoalScriptStem(false), c.loading) << c.name;
        if (c.error)
        {
            ASSERT_EQ(engine.errors.size(), 1u) << c.name;
            EXPECT_EQ(engine.errors[0].rfind(c.error, 0), 0u) << c.name << ": " << engine.errors[0];
        }
        else
            EXPECT_TRUE(engine.errors.empty()) << c.name;
    }
}

TEST_F(BaseGame, IncompletePairNamesBothFilesOfTheStem)
{
    folder.Write("nav/testmap_gt5.gm", "");
    Initialise();
    engine.errors.clear();
    Game()->GetGoalScriptStem(false);
    ASSERT_EQ(engine.errors.size(), 1u);
    // The message names both files whichever one is missing; here only the first of them exists.
    EXPECT_EQ(engine.errors[0], "Incomplete VKR2 navigation pair: testmap_gt5.gm / "
                                "testmap_gt5_goals.gm; no legacy mixing");
}

// Outside the modification the game type plays no part and pairs are not checked, so a lone
// testmap.gm and a stray game-type script cause no error.
TEST_F(BaseGame, WithoutTheModificationTheStemIsTheMapName)
{
    engine.modName = "ndmain";
    folder.Write("nav/testmap_gt5.gm", "");
    folder.Write("nav/testmap.gm", "");
    Initialise();
    EXPECT_EQ(Game()->GetGoalScriptStem(true), "testmap");
    EXPECT_EQ(Game()->GetGoalScriptStem(false), "testmap");
    EXPECT_TRUE(engine.errors.empty());
}

// One class number with its name under each mod; a null name means that the lookup must find
// nothing.
struct NameCase
{
    int classId;
    const char* withModification;
    const char* without;
};

// A weapon's class number is the weapon id added to ND_CLASSEX_WEAPON, so the name depends on the
// weapon list in use: id 10 is SH7 in one and THOMPSON in the other.
TEST_F(BaseGame, ClassNamesFollowTheModification)
{
    const NameCase cases[] = {
        {1, "ASSAULT", "SOLDIER"},
        {3, "RECON", "ENGINEER"},
        {5, "SNIPER", "COVERTOPS"},
        {2, "MEDIC", "MEDIC"},
        {16, "BREAKABLE", "BREAKABLE"},
        // weapon classes: the first weapon with id 10 of the enumeration in use
        {ND_CLASSEX_WEAPON + 10, "SH7", "THOMPSON"},
        {ND_CLASSEX_WEAPON + 127, "MOUNTABLE_MG42", nullptr},
    };
    for (const char* mod : {"vkr2", "ndmain"})
    {
        // The name is set before each start, and the shutdown at the end of the round lets the
        // next start build its game under the other name.
        engine.modName = mod;
        Initialise();
        const bool vkr = engine.modName == "vkr2";
        for (const NameCase& c : cases)
        {
            const char* expected = vkr ? c.withModification : c.without;
            const char* found = Game()->FindClassName(c.classId);
            // Null on either side is replaced by the same text, so a missing name matches an
            // expected null and still prints legibly.
            EXPECT_STREQ(found ? found : "<none>", expected ? expected : "<none>")
                << mod << " class " << c.classId;
        }
        BotShutdown();
    }
}

// Base names stay usable beside the modification's own: SOLDIER and ASSAULT are both class 1.
// Weapon rows are written as 30 plus the weapon id, so MK32A with id 9 is class 39.
TEST_F(BaseGame, ConstantTablesWithTheModification)
{
    Initialise();
    struct
    {
        const char* table;
        const char* key;
        int value;
    } const rows[] = {
        {"CLASS", "SOLDIER", 1},
        {"CLASS", "ASSAULT", 1},
        {"CLASS", "SNIPER", 5},
        {"CLASS", "BROKENCHAIR", 29},
        {"CLASS", "MK32A", 30 + 9},
        {"CLASS", "MOUNTABLE_MG42", 30 + 127},
        {"TEAM", "AXIS", 1},
        {"TEAM", "ALLIES", 2},
        {"SKILL", "BATTLE_SENSE", 0},
        {"SKILL", "COVERTOPS", 6},
        {"EVENT", "FIRETEAM_CHAT_MSG", 68},
        {"EVENT", "AMMO_RECIEVED", 85},
        {"EVENT", "DEATH", 40},
        {"ENTFLAG", "DISGUISED", 32},
        {"ENTFLAG", "POISONED", 40},
        {"ENTFLAG", "ON_ICE", 16},
        {"CAT", "MINE", 20},
        {"CAT", "OBSTACLE", 18},
        {"VOICE", "PATH_CLEARED", 1},
        {"VOICE", "IMA_COVERTOPS", 48},
        {"VOICE", "G_AFFIRMATIVE", 50},
        {"VOICE", "G_GOODGAME", 62},
        {"VOICE", "P_DEPLOYMORTAR", 64},
        {"VOICE", "P_FALLBACK", 85},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Constant(row.table, row.key), row.value) << row.table << "." << row.key;
    // The macro numbers have gaps at 49 and 63. The ranges 1 to 48, 50 to 62 and 64 to 85 hold 48
    // + 13 + 22 = 83 names.
    EXPECT_EQ(Table("VOICE")->Count(), 83);
    EXPECT_EQ(Table("POWERUP")->Count(), 0);
}

TEST_F(BaseGame, ConstantTablesWithoutTheModification)
{
    engine.modName = "ndmain";
    Initialise();
    EXPECT_EQ(Constant("CLASS", "SOLDIER"), 1);
    // Here -1 means that the name is absent, so a script using the modification's class names
    // finds nothing under the base game.
    EXPECT_EQ(Constant("CLASS", "ASSAULT"), -1);
    EXPECT_EQ(Constant("CLASS", "RECON"), -1);
    EXPECT_EQ(Constant("CLASS", "THOMPSON"), 30 + 10);
    EXPECT_EQ(Constant("CLASS", "MK32A"), -1);
    EXPECT_EQ(Constant("WEAPON", "MOUNTABLE_MG42"), 43);
    EXPECT_EQ(Constant("WEAPON", "GARAND_SCOPE"), 33);
    EXPECT_EQ(Constant("WEAPON", "AK47"), -1);
    const IntEnum* weapons = nullptr;
    int count = 0;
    Game()->GetWeaponEnumeration(weapons, count);
    EXPECT_EQ(count, 44);
}

// The same weapon name can carry another id than in the base game: MOUNTABLE_MG42 is 127 here and
// 43 there. Scripts should therefore go by the names and not by the numbers.
TEST_F(BaseGame, ModificationWeaponsMapBaseNamesOntoItsIds)
{
    Initialise();
    const IntEnum* weapons = nullptr;
    int count = 0;
    Game()->GetWeaponEnumeration(weapons, count);
    EXPECT_EQ(count, 109);
    EXPECT_EQ(Constant("WEAPON", "AK47"), 33);
    EXPECT_EQ(Constant("WEAPON", "THOMPSON"), 8);
    EXPECT_EQ(Constant("WEAPON", "PANZERFAUST"), 0);
    EXPECT_EQ(Constant("WEAPON", "MOUNTABLE_MG42"), 127);
}

TEST_F(BaseGame, AddedWeaponsFillTheEnumerationUpTo128)
{
    engine.modName = "ndmain";
    Initialise();
    EXPECT_TRUE(Game()->AddWeaponId("RAILGUN", 60));
    EXPECT_STREQ(Game()->FindClassName(ND_CLASSEX_WEAPON + 60), "RAILGUN");
    // An empty name and a null one are both refused without using up a place, as the count further
    // down confirms.
    EXPECT_FALSE(Game()->AddWeaponId("", 61));
    EXPECT_FALSE(Game()->AddWeaponId(nullptr, 61));
    // The counter starts at 1 and stops at the first refused name. RAILGUN and EXTRA1 to EXTRA63
    // take the 64 pooled names, so EXTRA64 fails and the counter reads 64.
    int added = 1;
    while (Game()->AddWeaponId(("EXTRA" + std::to_string(added)).c_str(), 61))
        ++added;
    // 44 base entries, then as many as fit in 128 places or the 64 pooled names
    const IntEnum* weapons = nullptr;
    int count = 0;
    Game()->GetWeaponEnumeration(weapons, count);
    // The 108 entries are still below 128, so in this case it is the limit on names that ends the
    // loop. Sharing id 61 is no obstacle, as names are what must differ.
    EXPECT_EQ(count, 44 + 64);
    EXPECT_EQ(added, 64);
    // a name already pooled takes no new room
    EXPECT_TRUE(Game()->AddWeaponId("RAILGUN", 62));
}

TEST_F(BaseGame, WeaponClassesOfHugeIdsDoNotWrap)
{
    engine.modName = "ndmain";
    Initialise();
    ASSERT_TRUE(Game()->AddWeaponId("HUGE_GUN", INT_MAX - 10));
    // the class number would lie past the int range: no class of the int range names it
    const long long wrapped =
        static_cast<long long>(ND_CLASSEX_WEAPON) + INT_MAX - 10 - 4294967296LL;
    EXPECT_EQ(Game()->FindClassName(static_cast<obint32>(wrapped)), nullptr);
    EXPECT_EQ(Game()->FindClassName(INT_MAX), nullptr);
}

TEST_F(BaseGame, LongWeaponNamesFillTheNamePoolByItsBytes)
{
    engine.modName = "ndmain";
    Initialise();
    // 1024 bytes of names: ten names of 100 characters (101 bytes each) fit, the eleventh not
    int added = 0;
    // Each name uses another letter, because a name that is already pooled would take no new bytes
    // and the loop would not measure the pool.
    while (Game()->AddWeaponId(std::string(100, static_cast<char>('A' + added)).c_str(), 61))
        ++added;
    // Ten names use 1010 of the 1024 bytes. The 14 left are too few for another 101 but enough for
    // RAILGUN, which needs 8 with its terminator.
    EXPECT_EQ(added, 10);
    const IntEnum* weapons = nullptr;
    int count = 0;
    Game()->GetWeaponEnumeration(weapons, count);
    EXPECT_EQ(count, 44 + 10);
    // a short name still fits in the bytes left
    EXPECT_TRUE(Game()->AddWeaponId("RAILGUN", 62));
}

TEST_F(BaseGame, AddedWeaponNamesDoNotOutliveTheirGame)
{
    engine.modName = "ndmain";
    Initialise();
    std::string name = "RAILGUN";
    ASSERT_TRUE(Game()->AddWeaponId(name.c_str(), 60));
    // Overwriting the caller's string in place would show up in the lookup below if the game had
    // kept the pointer.
    name.assign(name.size(), 'x');
    // the game keeps its own copy of the name
    EXPECT_STREQ(Game()->FindClassName(ND_CLASSEX_WEAPON + 60), "RAILGUN");
    BotShutdown();

    // The mod name is unchanged, so the second game uses the same base list and must be back at 44
    // entries, with neither a class name nor a script constant left over.
    Initialise();
    const IntEnum* weapons = nullptr;
    int count = 0;
    Game()->GetWeaponEnumeration(weapons, count);
    EXPECT_EQ(count, 44);
    EXPECT_EQ(Game()->FindClassName(ND_CLASSEX_WEAPON + 60), nullptr);
    EXPECT_EQ(Constant("WEAPON", "RAILGUN"), -1);
}

// Expected offsets for one entity class in one posture. Prone and crouched are given as the number
// of the flag bit and not as a mask.
struct OffsetCase
{
    int entityClass;
    int flagBit; // -1 for none
    float trace;
    float aim;
    float avoid;
};

TEST_F(BaseGame, SensingOffsetsOfTheEntityClasses)
{
    Initialise();
    // Posture matters for the player classes: tracing aims at 48 standing, 24 crouched and 16
    // prone, with the aim point 8 lower each time. Class 17 gets 2 even with the prone flag set,
    // and an unknown class such as 99 gets zeros.
    const OffsetCase cases[] = {
        {1, -1, 48.f, 40.f, 0.f},
        {5, ENT_FLAG_PRONED, 16.f, 8.f, 0.f},
        {3, ENT_FLAG_CROUCHED, 24.f, 16.f, 0.f},
        {6, -1, 0.f, 0.f, 0.f},
        {8, -1, 2.f, 0.f, 400.f},
        {9, -1, 2.f, 0.f, 225.f},
        {10, -1, 2.f, 0.f, 300.f},
        {11, -1, 2.f, 0.f, 0.f},
        {14, -1, 0.f, 0.f, 0.f},
        {17, ENT_FLAG_PRONED, 2.f, 0.f, 0.f},
        {99, -1, 0.f, 0.f, 0.f},
    };
    for (const OffsetCase& c : cases)
    {
        BitFlag64 flags;
        // The 1 is widened before the shift because the flag set has 64 bits; shifting a plain int
        // would be undefined for bits from 32 up.
        if (c.flagBit >= 0)
            flags = BitFlag64(static_cast<obint64>(1) << c.flagBit);
        EXPECT_FLOAT_EQ(ND_Game::GetEntityClassTraceOffset(c.entityClass, flags), c.trace)
            << c.entityClass;
        EXPECT_FLOAT_EQ(ND_Game::GetEntityClassAimOffset(c.entityClass, flags), c.aim)
            << c.entityClass;
        EXPECT_FLOAT_EQ(ND_Game::GetEntityClassAvoidRadius(c.entityClass), c.avoid)
            << c.entityClass;
    }
}

// Starts the library in SetUp and connects a client in slot 1, so its tests run under the engine's
// default mod name.
class BaseGameBot : public BaseGame
{
  protected:
    void SetUp() override
    {
        BaseGame::SetUp();
        Initialise();
        Event_SystemClientConnected joined = {1, True, 1, 1};
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
        bot = Game()->GetClientByIndex(1);
        ASSERT_TRUE(bot);
    }

    std::vector<std::string> BotCommands()
    {
        std::vector<std::string> commands;
        // Keeps only calls that begin with the prefix and cuts off its 11 characters, leaving the
        // command as the server would see it.
        for (const std::string& call : engine.calls)
            if (call.rfind("BotCommand ", 0) == 0)
                commands.push_back(call.substr(11));
        return commands;
    }

    ClientPtr bot;
};

// The number decides the audience as well as the text: 28 and 50 both say Affirmative, the first
// to the team and the second to everyone.
TEST_F(BaseGameBot, VoiceMacrosGoToTheTeamOrToAll)
{
    const struct
    {
        int macro;
        const char* command;
    } cases[] = {
        {1, "vsay_team PathCleared"}, {48, "vsay_team IamCovertOps"}, {28, "vsay_team Affirmative"},
        {50, "vsay Affirmative"},     {62, "vsay GoodGame"},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so the comparison below also proves that a macro sends exactly
        // one command.
        engine.calls.clear();
        bot->SendVoiceMacro(c.macro);
        EXPECT_EQ(BotCommands(), std::vector<std::string>{c.command}) << c.macro;
    }
}

TEST_F(BaseGameBot, VoiceMacrosOutsideTheTeamAndGlobalRangesSendNothing)
{
    engine.calls.clear();
    // The list takes in both gaps, 49 and 63, and also 64 and 85, which have names in the VOICE
    // table yet send nothing.
    for (int macro : {0, 49, 63, 64, 85, 86, 87, -1, 100000})
        bot->SendVoiceMacro(macro);
    EXPECT_TRUE(BotCommands().empty());
}

// Affirmative occurs twice among the macros and must give 28, the lower number, not 50. The match
// is case-sensitive, and unknown or empty text gives 0. FTFallBack is recognised as 85 although
// sending 85 does nothing.
TEST_F(BaseGameBot, HeardVoiceChatsMapToTheFirstMacroWithTheirText)
{
    const struct
    {
        const char* text;
        int id;
    } cases[] = {{"PathCleared", 1}, {"Affirmative", 28}, {"Hi", 53},
                 {"FTFallBack", 85}, {"pathcleared", 0},  {"", 0},
                 {"Nope", 0}};
    for (const auto& c : cases)
    {
        Event_VoiceMacro heard = {};
        // The struct starts zeroed and one byte is held back, so the text stays terminated
        // whatever its length.
        strncpy(heard.m_MacroString, c.text, sizeof(heard.m_MacroString) - 1);
        EXPECT_EQ(bot->HandleVoiceMacroEvent(MessageHelper(0, &heard, sizeof(heard))), c.id)
            << c.text;
    }
}

TEST_F(BaseGameBot, UnterminatedOrShortVoiceChatIsSurvived)
{
    Event_VoiceMacro heard = {};
    // The whole array is filled, leaving no terminator inside it; the handler has to stop at the
    // array's end by itself.
    memset(heard.m_MacroString, 'A', sizeof(heard.m_MacroString));
    EXPECT_EQ(bot->HandleVoiceMacroEvent(MessageHelper(0, &heard, sizeof(heard))), 0);
    // A message of 4 bytes is smaller than the struct and must be answered with 0 like unknown
    // text.
    EXPECT_EQ(bot->HandleVoiceMacroEvent(MessageHelper(0, &heard, 4)), 0);
}

class BaseGameScript : public BaseGame
{
  protected:
    void SetUp() override
    {
        BaseGame::SetUp();
        // The hook is in place before Initialise, so a cvar set during the start would be recorded
        // too. The exact lists expected below therefore also show that the start sets none.
        engine.onMessage = [this](const MessageHelper& message)
        {
            if (message.m_MessageId != ND_MSG_SETCVAR)
                return;
            const ND_CvarSet* set = message.Get<ND_CvarSet>();
            ASSERT_NE(set, nullptr);
            // The strings are copied, so the record does not depend on the message's own memory
            // after the call.
            cvarsSet.push_back(std::string(set->m_Cvar) + "=" + set->m_Value);
        };
        Initialise();
    }

    std::vector<std::string> cvarsSet;
};

// The arguments after the name are turned into text and joined without a separator: "a", 1 and 2
// become a12, and 4.5 keeps its fraction.
TEST_F(BaseGameScript, SetCvarJoinsTheValuePartsOfAnOpenCvar)
{
    RunScript("global r = SetCvar(\"vexabot_skill\", \"a\", 1, 2);");
    EXPECT_EQ(cvarsSet, std::vector<std::string>{"vexabot_skill=a12"});
    EXPECT_EQ(Machine()->GetGlobals()->Get(Machine(), "r").GetIntSafe(-1), 1);
    RunScript("SetCvar(\"bot_minplayers\", 4.5);");
    ASSERT_EQ(cvarsSet.size(), 2u);
    EXPECT_EQ(cvarsSet[1], "bot_minplayers=4.5");
}

// A name needs an allowed prefix with something after it, so bot_ alone fails. A semicolon, space
// or line break in the name is refused too, as it could end the name early and begin another
// command.
TEST_F(BaseGameScript, SetCvarRefusesServerCvarsAndBadNames)
{
    for (const char* name : {"rconpassword", "sv_hostname", "g_password", "bot_", "vexabot_a;quit",
                             "bot_x y", "", "vexabot_\\nquit"})
    {
        const std::string script = std::string("SetCvar(\"") + name + "\", \"1\");";
        Machine()->ExecuteString(script.c_str());
        // The calls are expected to fail, so the script's result is not asserted and only the
        // absence of a recorded cvar counts.
        Machine()->Execute(0);
    }
    EXPECT_TRUE(cvarsSet.empty());
    EXPECT_FALSE(ND_Game::IsScriptCvar("rconpassword"));
    // The prefix is compared without regard to case.
    EXPECT_TRUE(ND_Game::IsScriptCvar("VexaBot_LogSize"));
}

TEST_F(BaseGameScript, SetCvarWithOneArgumentRaisesAnError)
{
    Machine()->ExecuteString("SetCvar(\"vexabot_skill\");");
    Machine()->Execute(0);
    // With no value given nothing may be sent, not even an empty setting.
    EXPECT_TRUE(cvarsSet.empty());
}

TEST_F(BaseGameScript, GetGameTypeAndGetCvarAskTheServer)
{
    engine.answers[ND_MSG_GETCVAR] = AnswerWith(ND_CvarGet{nullptr, 7});
    RunScript("global t = GetGameType(); global c = GetCvar(\"vexabot_skill\");");
    // The 5 is the game type stored by the base fixture's SetUp; the 7 is the cvar answer set in
    // this test.
    EXPECT_EQ(Machine()->GetGlobals()->Get(Machine(), "t").GetIntSafe(-1), 5);
    EXPECT_EQ(Machine()->GetGlobals()->Get(Machine(), "c").GetIntSafe(-1), 7);
}
} // namespace
