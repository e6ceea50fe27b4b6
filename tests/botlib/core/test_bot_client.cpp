// The bot client's frame: stuck watch, held buttons, profiles, disabled bots.
#include "CoreTestSupport.h"

#include "IGame.h"

#include "gmMachine.h"

namespace
{
class BotClient : public CoreTest
{
  protected:
    // The waypoint file is written before Initialise so that it exists when the library starts.
    // The join event names client 1, the same number used to fetch the bot afterwards; the
    // assertion keeps a test from running on an empty pointer.
    void SetUp() override
    {
        CoreTest::SetUp();
        folder.Write("nav/testmap.way", OneWaypointFile());
        Initialise();
        Event_SystemClientConnected joined = {1, True, 1, 1};
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
        bot = g_GameManager->GetGame()->GetClientByIndex(1);
        ASSERT_TRUE(bot);
    }

    // One frame is 50 ms. The clock moves before BotUpdate, so the update already sees the new
    // time; the times expected in the tests below are multiples of this step.
    void Frame()
    {
        engine.gameTime += 50;
        BotUpdate();
    }

    bool InputHas(int button) const
    {
        return bot->GetClientInput().m_ButtonFlags.CheckFlag(button);
    }

    ClientPtr bot;
};

TEST_F(BotClient, StandingStillAddsUpTheFrameTimeAndMovingOutStartsAgain)
{
    // the base game's stuck box
    engine.modName = "ndmain";
    // The first frame starts the watch at 0 and the next two add 50 each, giving 100. At 32 units
    // the bot is still inside and reaches 150; one more unit, 33 in all, leaves the box and resets
    // the time.
    Frame();
    EXPECT_EQ(bot->GetStuckTime(), 0);
    Frame();
    Frame();
    EXPECT_EQ(bot->GetStuckTime(), 100);
    // the box reaches 32 units from where the watch began
    engine.position[0] += 32.f;
    Frame();
    EXPECT_EQ(bot->GetStuckTime(), 150);
    engine.position[0] += 1.f;
    Frame();
    EXPECT_EQ(bot->GetStuckTime(), 0);
}

// The box grows by 20 at its low x edge and by 40 at its top. The second jump must leave it there:
// growing again would put the edge 40 below the first value.
TEST_F(BotClient, JumpWidensTheStuckBoxOnce)
{
    engine.modName = "ndmain";
    Frame();
    const AABB before = bot->GetStuckBounds();
    bot->PressButton(BOT_BUTTON_JUMP);
    Frame();
    EXPECT_TRUE(bot->IsStuckExpanded());
    EXPECT_FLOAT_EQ(bot->GetStuckBounds().m_Mins[0], before.m_Mins[0] - 20.f);
    EXPECT_FLOAT_EQ(bot->GetStuckBounds().m_Maxs[2], before.m_Maxs[2] + 40.f);
    bot->PressButton(BOT_BUTTON_JUMP);
    Frame();
    EXPECT_FLOAT_EQ(bot->GetStuckBounds().m_Mins[0], before.m_Mins[0] - 20.f);
}

TEST_F(BotClient, HeldButtonsStayPressedUntilReleasedOrTheirTime)
{
    // a living bot past its spawn: the death branch would press respawn, and
    // the spawn drops held buttons
    Msg_IsAlive alive = {True};
    engine.answers[GEN_MSG_ISALIVE] = AnswerWith(alive);
    Frame();
    Frame();
    BitFlag64 jump;
    jump.SetFlag(BOT_BUTTON_JUMP);
    BitFlag64 crouch;
    crouch.SetFlag(BOT_BUTTON_CROUCH);
    // A time of 0 sets no end. The 120 ms of crouch run out between the second and third frame
    // from here: it is pressed at 50 and gone at 150.
    bot->HoldButton(jump, 0);
    bot->HoldButton(crouch, 120);
    Frame();
    EXPECT_TRUE(InputHas(BOT_BUTTON_JUMP));
    EXPECT_TRUE(InputHas(BOT_BUTTON_CROUCH));
    Frame();
    Frame();
    EXPECT_TRUE(InputHas(BOT_BUTTON_JUMP));
    EXPECT_FALSE(InputHas(BOT_BUTTON_CROUCH));

    // pressing respawn drops the held buttons for that frame only
    bot->PressButton(BOT_BUTTON_RESPAWN);
    Frame();
    EXPECT_TRUE(InputHas(BOT_BUTTON_RESPAWN));
    EXPECT_FALSE(InputHas(BOT_BUTTON_JUMP));
    // The hold itself was kept through the respawn frame, so jump returns without a new
    // HoldButton.
    Frame();
    EXPECT_TRUE(InputHas(BOT_BUTTON_JUMP));

    bot->ReleaseHeldButton(jump);
    Frame();
    EXPECT_FALSE(InputHas(BOT_BUTTON_JUMP));
}

TEST_F(BotClient, HoldingPastTheClocksEndHoldsUntilReleased)
{
    // This is 15 ms before the largest signed 32-bit value, so adding 1000 must stop at that value
    // instead of passing it.
    IGame::m_GameMsec = 0x7ffffff0;
    BitFlag64 jump;
    jump.SetFlag(BOT_BUTTON_JUMP);
    bot->HoldButton(jump, 1000);
    EXPECT_EQ(bot->GetHeldButtons().m_StopHoldTime[BOT_BUTTON_JUMP], 0x7fffffffu);
}

TEST_F(BotClient, ClassChangeLoadsTheClassProfileOfAnUnnamedBot)
{
    // The script stores its own this in a global, so comparing that with the bot's script object
    // shows that the profile ran for this very bot.
    folder.Write("scripts/medic.gm", "global Medic = this;");
    NameManager::GetInstance()->SetProfileForClass(4, "medic.gm");
    // the engine has no name for the bot: no profile yet
    EXPECT_EQ(bot->GetProfileType(), Client::PROFILE_NONE);
    engine.entityClass = 4;
    Frame();
    EXPECT_EQ(bot->GetClass(), 4);
    EXPECT_EQ(bot->GetProfileType(), Client::PROFILE_CLASS);
    gmVariable medic = Machine()->GetGlobals()->Get(Machine(), "Medic");
    EXPECT_EQ(medic.GetUserObjectSafe(), bot->GetScriptObject());
}

// The class still counts as having its profile, but the global stays null because the script
// behind the name was not executed.
TEST_F(BotClient, ProfileNamesLeavingTheScriptFoldersAreNotRun)
{
    NameManager::GetInstance()->SetProfileForClass(4, "../../escape.gm");
    folder.Write("escape.gm", "global Escaped = 1;");
    engine.entityClass = 4;
    Frame();
    EXPECT_TRUE(Machine()->GetGlobals()->Get(Machine(), "Escaped").IsNull());
    EXPECT_EQ(bot->GetProfileType(), Client::PROFILE_CLASS);
}

TEST_F(BotClient, DisabledBotStandsStillButStillHandsOverItsInput)
{
    bot->SetUserFlag(Client::FL_DISABLED, true);
    // Inputs from earlier frames are dropped, so the two frames below must leave exactly two
    // entries, both for client 1.
    engine.inputs.clear();
    Frame();
    Frame();
    EXPECT_EQ(engine.inputs, (std::vector<int>{1, 1}));
    EXPECT_EQ(bot->GetStuckTime(), 0);
    EXPECT_EQ(bot->GetClientInput().m_MoveDir[0], 0.f);
}

TEST_F(BotClient, LeavingBotIsGoneFromTheBotTable)
{
    // The same table is read before and after the event. The first check proves that the entry
    // existed, so the later null is the work of the disconnect.
    gmTableObject* bots = Machine()->GetGlobals()->Get(Machine(), "BotTable").GetTableObjectSafe();
    ASSERT_NE(bots, nullptr);
    EXPECT_FALSE(bots->Get(1).IsNull());
    Event_SystemClientDisConnected left = {1};
    BotSendGlobalEvent(MessageHelper(GAME_CLIENTDISCONNECTED, &left, sizeof(left)));
    EXPECT_TRUE(bots->Get(1).IsNull());
}
} // namespace
