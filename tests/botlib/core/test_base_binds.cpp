// The base game's script functions and bot methods against the stand-in
// engine: messages sent, preset answers, tables built and argument errors.
#include "CoreTestSupport.h"

#include "IGame.h"
#include "gmNDBinds.h"

#include <climits>
#include <algorithm>

namespace
{
class BaseBinds : public CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // The waypoint file has to be on disk before Initialise starts the library.
        folder.Write("nav/testmap.way", OneWaypointFile());
        Initialise();
        Event_SystemClientConnected joined = {1, True, 1, 1};
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
        bot = g_GameManager->GetGame()->GetClientByIndex(1);
        ASSERT_TRUE(bot);
        RunScript("global Bot = BotTable[1];");
        // Start-up and the join leave traffic of their own in these logs. Clearing them lets tests
        // count only what their scripts cause.
        engine.sent.clear();
        engine.calls.clear();
    }

    gmVariable Global(const char* name) { return Machine()->GetGlobals()->Get(Machine(), name); }
    // runs a script that is expected to fail inside a function call
    void RunFailing(const char* text)
    {
        // The result is ignored here, unlike in RunScript, because an error is the expected
        // outcome; callers look for it with ErrorSaid.
        Machine()->ExecuteString(text);
        Machine()->Execute(0);
    }
    bool ErrorSaid(const std::string& text) const
    {
        return std::any_of(engine.errors.begin(), engine.errors.end(),
                           [&](const std::string& e) { return e.find(text) != std::string::npos; });
    }
    std::vector<std::string> BotCommands() const
    {
        std::vector<std::string> commands;
        for (const std::string& call : engine.calls)
            if (call.rfind("BotCommand ", 0) == 0)
                commands.push_back(call.substr(11));
        return commands;
    }

    ClientPtr bot;
};

ND_FireTeamInfo NoFireTeam()
{
    // Each member is filled in explicitly, so a test only needs to change the slots it cares about
    // and the rest stay invalid entities.
    ND_FireTeamInfo info;
    info.m_InFireTeam = False;
    info.m_Leader = GameEntity();
    for (GameEntity& member : info.m_Members)
        member = GameEntity();
    info.m_FireTeamNum = 0;
    return info;
}

// Occupied slots 0, 5 and 9 of the game's answer must become table entries 0, 1 and 2 in the same
// order, so scripts can count upwards without meeting a hole.
TEST_F(BaseBinds, FireTeamMembersAreRenumberedWithoutGaps)
{
    RunScript("global Info = Bot.FireTeamGetInfo(); global In = Bot.IsInFireTeam();");
    EXPECT_TRUE(Global("Info").IsNull());
    EXPECT_EQ(Global("In").GetIntSafe(-1), 0);
    // the preset answer: nobody in any slot
    const std::vector<SentMessage> asked = engine.SentWithId(ND_MSG_FIRETEAM_INFO);
    ASSERT_FALSE(asked.empty());
    const ND_FireTeamInfo preset = asked.front().As<ND_FireTeamInfo>();
    // Slot 63 is the last one, so this shows the preset reaches the end of the array. An entity
    // whose low 16 bits are all set stands for nobody.
    EXPECT_EQ(preset.m_Members[63].AsInt() & 0xffff, 0xffff);

    ND_FireTeamInfo info = NoFireTeam();
    info.m_InFireTeam = True;
    info.m_Leader = GameEntity(2, 1);
    info.m_Members[0] = GameEntity(2, 1);
    info.m_Members[5] = GameEntity(7, 1);
    info.m_Members[9] = GameEntity(1, 1);
    info.m_FireTeamNum = 3;
    // The answer stays in force for later messages with this id until it is replaced, so both
    // script calls below receive it.
    engine.answers[ND_MSG_FIRETEAM_INFO] = AnswerWith(info);
    RunScript("global Info = Bot.FireTeamGetInfo(); global In = Bot.IsInFireTeam();");
    gmTableObject* table = Global("Info").GetTableObjectSafe();
    ASSERT_NE(table, nullptr);
    gmTableObject* members = table->Get(Machine(), "Members").GetTableObjectSafe();
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->Count(), 3);
    EXPECT_EQ(members->Get(0).GetEntity(), GameEntity(2, 1).AsInt());
    EXPECT_EQ(members->Get(1).GetEntity(), GameEntity(7, 1).AsInt());
    EXPECT_EQ(members->Get(2).GetEntity(), GameEntity(1, 1).AsInt());
    EXPECT_EQ(table->Get(Machine(), "FireTeamNum").GetIntSafe(-1), 3);
    EXPECT_EQ(table->Get(Machine(), "Leader").GetEntity(), GameEntity(2, 1).AsInt());
    EXPECT_EQ(Global("In").GetIntSafe(-1), 1);
}

TEST_F(BaseBinds, EntityArgumentsTakeClientNumbersToo)
{
    // The entity is built with serial 0 because the plain number 3 is expected to turn into
    // GameEntity(3, 0), and the two targets are compared as whole values.
    Machine()->GetGlobals()->Set(Machine(), "Client3",
                                 gmVariable::Entity(GameEntity(3, 0).AsInt()));
    RunScript("global A = IsWaitingForMedic(3); global B = IsWaitingForMedic(Client3);");
    const std::vector<SentMessage> asked = engine.SentWithId(ND_MSG_ISWAITINGFORMEDIC);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].target, asked[1].target);
    EXPECT_EQ(asked[0].target, GameEntity(3, 0));
    EXPECT_EQ(Global("A").GetIntSafe(-1), 0);

    RunFailing("IsWaitingForMedic(\"three\");");
    EXPECT_TRUE(ErrorSaid("expecting param 0 gameentity or int param. got string"));
}

// The struct holds the mines laid first and the maximum second, so {3, 10} gives 7. Without an
// answer the result is 0.
TEST_F(BaseBinds, LandminesAvailableIsTheMaximumLessThoseLaid)
{
    RunScript("global Mines = Bot.TeamLandminesAvailable();");
    EXPECT_EQ(Global("Mines").GetIntSafe(-1), 0);
    engine.answers[ND_MSG_GNUMTEAMMINES] = AnswerWith(ND_TeamMines{3, 10});
    RunScript("global Mines = Bot.TeamLandminesAvailable();");
    EXPECT_EQ(Global("Mines").GetIntSafe(-1), 7);
    // numbers from the server at the ends of the int range: the difference is held to it
    engine.answers[ND_MSG_GNUMTEAMMINES] = AnswerWith(ND_TeamMines{-2, INT_MAX});
    RunScript("global Mines = Bot.TeamLandminesAvailable();");
    // INT_MAX less -2 would be 2147483649, two past the range, so the result stays at INT_MAX. The
    // next case runs off the other end and stays at INT_MIN.
    EXPECT_EQ(Global("Mines").GetIntSafe(-1), INT_MAX);
    engine.answers[ND_MSG_GNUMTEAMMINES] = AnswerWith(ND_TeamMines{INT_MAX, INT_MIN});
    RunScript("global Mines = Bot.TeamLandminesAvailable();");
    EXPECT_EQ(Global("Mines").GetIntSafe(-1), INT_MIN);
}

TEST_F(BaseBinds, MethodsOfABotThatLeftRaiseAnError)
{
    Event_SystemClientDisConnected left = {1};
    BotSendGlobalEvent(MessageHelper(GAME_CLIENTDISCONNECTED, &left, sizeof(left)));
    // The test's own reference has to go as well; otherwise it would keep the client object alive
    // after the disconnect.
    bot.reset();
    engine.errors.clear();
    RunFailing("global R = Bot.VoteYes();");
    EXPECT_TRUE(ErrorSaid("Script Function on NULL object"));
    EXPECT_TRUE(BotCommands().empty());
}

TEST_F(BaseBinds, WeaponChoiceWantsAnInt)
{
    RunFailing("Bot.ChangePrimaryWeapon(\"K43\");");
    EXPECT_TRUE(ErrorSaid("expecting param 0 as int, got string"));
    // The argument check comes before the message, so a refused call must not reach the game at
    // all.
    EXPECT_TRUE(engine.SentWithId(ND_MSG_PICKWEAPON).empty());

    engine.answers[ND_MSG_PICKWEAPON] = AnswerWith(ND_SelectWeapon{ND_Weapon(28), True});
    RunScript("global Picked = Bot.ChangePrimaryWeapon(28);");
    EXPECT_EQ(Global("Picked").GetIntSafe(-1), 1);
    EXPECT_EQ(engine.SentWithId(ND_MSG_PICKWEAPON).back().As<ND_SelectWeapon>().m_Selection,
              ND_Weapon(28));
}

// Double quotes and the semicolon are dropped from the text, and further arguments are appended
// with no space. The text hold "here"; kick all followed by 5 therefore becomes one quoted
// argument, hold here kick all5.
TEST_F(BaseBinds, FireteamChatCannotBreakOutOfItsQuotes)
{
    RunScript("Bot.SayFireTeam(\"hold \\\"here\\\"; kick all\", 5);");
    RunScript("Bot.VoteNo();");
    EXPECT_EQ(BotCommands(),
              (std::vector<std::string>{"say_buddy \"hold here kick all5\"", "vote no"}));

    engine.calls.clear();
    // Forty rounds of ten characters make 400, which is longer than the limit. The expected size
    // is the 12 characters of the empty command plus ND_MAX_SAY_LENGTH.
    RunScript("global Long = \"\"; for (i = 0; i < 40; i = i + 1) { Long = Long + \"abcdefghij\"; }"
              "Bot.SayFireTeam(Long);");
    ASSERT_EQ(BotCommands().size(), 1u);
    EXPECT_EQ(BotCommands()[0].size(), std::string("say_buddy \"\"").size() + ND_MAX_SAY_LENGTH);

    RunFailing("Bot.SayFireTeam();");
    EXPECT_TRUE(ErrorSaid("Expected 1+ parameters"));
}

TEST_F(BaseBinds, BreakableTargetDistanceIsABotProperty)
{
    // The script assigns an int; the client holds it as a float and the property reads back as a
    // float.
    RunScript("Bot.TargetBreakableDist = 250; global D = Bot.TargetBreakableDist;");
    EXPECT_FLOAT_EQ(static_cast<ND_Client*>(bot.get())->GetBreakableTargetDist(), 250.f);
    EXPECT_FLOAT_EQ(Global("D").GetFloatSafe(-1.f), 250.f);
}

// An unanswered query must give null and not some default, so that scripts can tell a missing
// reply from a real one. Once answered, GetCabinetData returns 1 and fills the table passed to it
// in place.
TEST_F(BaseBinds, GunAndCabinetQueriesLeaveNullWhenUnanswered)
{
    RunScript("global Gunner = Bot.GetMountedPlayerOnMG42(40); global T = {};"
              "global Got = GetCabinetData(41, T); global Info = Bot.GetMG42Info(T);");
    EXPECT_TRUE(Global("Gunner").IsNull());
    EXPECT_TRUE(Global("Got").IsNull());
    EXPECT_TRUE(Global("Info").IsNull());

    engine.answers[ND_MSG_ISGUNMOUNTED] =
        AnswerWith(ND_MG42MountedPlayer{GameEntity(40, 0), GameEntity(6, 2)});
    engine.answers[ND_MSG_CABINETDATA] = AnswerWith(ND_CabinetData{20, 100, 5});
    RunScript("global Gunner = Bot.GetMountedPlayerOnMG42(40); global T = {};"
              "global Got = GetCabinetData(41, T);");
    // The struct pairs the gun with its gunner; the script receives the second entity, serial
    // included.
    EXPECT_EQ(Global("Gunner").GetEntity(), GameEntity(6, 2).AsInt());
    EXPECT_EQ(Global("Got").GetIntSafe(-1), 1);
    gmTableObject* cabinet = Global("T").GetTableObjectSafe();
    ASSERT_NE(cabinet, nullptr);
    EXPECT_EQ(cabinet->Get(Machine(), "MaxAmount").GetIntSafe(-1), 100);
    EXPECT_EQ(cabinet->Get(Machine(), "Rate").GetIntSafe(-1), 5);
}

TEST_F(BaseBinds, ReinforceTimeIsInSeconds)
{
    // The game replies in milliseconds, so 2500 reaches the script as 2.5.
    engine.answers[ND_MSG_REINFORCETIME] = AnswerWith(ND_ReinforceTime{2500});
    RunScript("global T = Bot.GetReinforceTime();");
    EXPECT_FLOAT_EQ(Global("T").GetFloatSafe(-1.f), 2.5f);
}
} // namespace
