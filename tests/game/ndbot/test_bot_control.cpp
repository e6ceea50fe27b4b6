// The library adds, moves and removes its bots through the engine interface;
// the console word "bot" unloads, reloads and loads the library.
#include <cstring>

#include "bridge_fixture.h"

namespace
{
// The tests play the library's part: they take the engine pointer that the server gave the double
// and call it directly, then look at the client state, session and user command on the server's
// side. SetUp has to install the library and start the level before that pointer exists. Most
// cases add a bot first and feed it hand-made inputs or messages. The console cases go through
// server commands instead and check the double's record and whether the library is open.
Msg_Addbot addbotRecord(const char* name)
{
    Msg_Addbot msg;
    std::memset(&msg, 0, sizeof(msg));
    // Copies one byte less than the field holds, so a long name is cut and the zero left by memset
    // ends it.
    std::strncpy(msg.m_Name, name, sizeof(msg.m_Name) - 1);
    return msg;
}

// Buttons are given as bit numbers, not masks, and the move as a world direction rather than one
// relative to the view.
ClientInput input(std::initializer_list<int> buttons, float mx = 0, float my = 0, float mz = 0)
{
    ClientInput in = ClientInput();
    in.m_Facing[0] = 1; // looking along +x
    in.m_MoveDir[0] = mx;
    in.m_MoveDir[1] = my;
    in.m_MoveDir[2] = mz;
    // The shift is done in 64 bits, since a plain int could not hold the higher button numbers.
    for (int b : buttons)
        in.m_ButtonFlags.m_Flags |= 1ull << b;
    return in;
}
} // namespace

class BotControlTest : public BridgeTest
{
  protected:
    void SetUp() override
    {
        // A fatal failure in a called function only leaves that function, so each step is wrapped
        // to stop SetUp as well.
        ASSERT_NO_FATAL_FAILURE(BridgeTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(installLibrary(DOUBLE_OK));
        start();
        // Can only be read after start(), because doubleState finds the library only while it is
        // open.
        BotDoubleState* state = doubleState();
        ASSERT_NE(state, nullptr);
        // Set by the double's Initialize and cleared by its Shutdown, so a non-null pointer shows
        // that the library is running.
        ASSERT_NE(state->engine, nullptr);
        engine = state->engine;
    }

    int addBot(const char* name)
    {
        Msg_Addbot msg = addbotRecord(name);
        // The message refers to a local record, which lives until AddBot returns.
        return engine->AddBot(MessageHelper(0, &msg, sizeof(msg)));
    }

    // a bot on the axis side, spawned
    int axisBot()
    {
        int n = addBot("Axel");
        // EXPECT and not ASSERT, as ASSERT cannot be used in a function that returns a value;
        // callers check the returned number themselves.
        EXPECT_GE(n, 0);
        if (n >= 0)
        {
            EXPECT_EQ(engine->ChangeTeam(n, ND_TEAM_AXIS, nullptr), Success) << output;
        }
        frames(2);
        return n;
    }

    IEngineInterface* engine = nullptr;
};

TEST_F(BotControlTest, AddBotConnectsAMarkedClientWithTheFixedIdentifier)
{
    int n = addBot("Axel");
    ASSERT_GE(n, 0) << output;
    const HostClient& c = server.client(n);
    EXPECT_TRUE(c.isBot);
    EXPECT_EQ(std::string(Info_ValueForKey(c.userinfo.c_str(), "vkr_vexabot")), "1");
    char expected[64];
    // Seven letters, two digits for the client number and 23 zeros make the 32 characters checked
    // below; client 3 starts with VEXABOT03.
    std::snprintf(expected, sizeof(expected), "VEXABOT%02d%s", n, "00000000000000000000000");
    std::string guid = Info_ValueForKey(c.userinfo.c_str(), "cl_guid");
    EXPECT_EQ(guid, expected);
    EXPECT_EQ(guid.size(), 32u);
    EXPECT_EQ(std::string(Info_ValueForKey(c.userinfo.c_str(), "name")), "Axel");
    EXPECT_NE(entity(n)->client, nullptr);
    EXPECT_TRUE(entity(n)->inuse);
}

TEST_F(BotControlTest, ChangeTeamLatchesALoadoutTheGearAllows)
{
    int n = addBot("Axel");
    ASSERT_GE(n, 0);
    EXPECT_EQ(engine->ChangeTeam(n, ND_TEAM_AXIS, nullptr), Success) << output;
    const clientSession_t& s = client(n)->sess;
    EXPECT_EQ(s.sessionTeam, TEAM_AXIS);
    // Any of the three types passes, so the test does not depend on which one the server picks.
    EXPECT_TRUE(s.latchPlayerType == 0 || s.latchPlayerType == 2 || s.latchPlayerType == 4)
        << s.latchPlayerType;
    EXPECT_EQ(s.latchPlayerWeapon, 43);  // the terrorists' rifle; the specops gun is not theirs
    EXPECT_EQ(s.latchPlayerWeapon2, 39); // the pistol; never the knife
    EXPECT_EQ(s.latchPlayerWeapon3, 0);

    // The refused class comes first; the accepted one after it must then latch type 2.
    EXPECT_EQ(engine->ChangeClass(n, ND_CLASS_MEDIC, nullptr), InvalidParameter);
    EXPECT_EQ(engine->ChangeClass(n, ND_CLASS_ENGINEER, nullptr), Success);
    EXPECT_EQ(client(n)->sess.latchPlayerType, 2);
}

// The same calls that succeed for a bot must fail with InvalidEntity for a client that connected
// as a player.
TEST_F(BotControlTest, HumansAreNotDrivenByTheLibrary)
{
    int human = connect("\\name\\Hugo\\ip\\127.0.0.1");
    ASSERT_GE(human, 0);
    EXPECT_EQ(engine->ChangeTeam(human, ND_TEAM_AXIS, nullptr), InvalidEntity);
    EXPECT_EQ(engine->ChangeClass(human, ND_CLASS_SOLDIER, nullptr), InvalidEntity);
}

TEST_F(BotControlTest, HumanWithTheReservedIdentifierIsRefused)
{
    std::string refusal;
    // The identifier has the form given to the library's own bots, so a player using it could be
    // taken for one.
    int n = server.connectClient(
        "\\name\\Mallory\\ip\\127.0.0.1\\cl_guid\\VEXABOT0300000000000000000000000", false,
        refusal);
    EXPECT_LT(n, 0);
    EXPECT_EQ(refusal, "Reserved client identifier.");
}

TEST_F(BotControlTest, InputsBecomeUserCommandBytes)
{
    int n = axisBot();
    ASSERT_GE(n, 0);
    // The five numbers after each input are the expected command fields, in the order buttons,
    // wbuttons, forward, right, up.
    struct Row
    {
        const char* what;
        ClientInput in;
        int buttons, wbuttons, forward, right, up;
    };
    // With the view along +x, a move of (1, 0, 0) is forward and (0, -1, 0) is to the right. Full
    // speed is 127 and walking gives 64; a move of length 3 still gives 127. Where two opposite
    // buttons are held, the row's name tells which one wins.
    const Row rows[] = {
        {"attack", input({BOT_BUTTON_ATTACK1}), 1, 0, 0, 0, 0},
        {"use", input({BOT_BUTTON_USE}), 64, 0, 0, 0, 0},
        {"walk forward", input({BOT_BUTTON_WALK, BOT_BUTTON_FWD}), 16, 0, 64, 0, 0},
        {"back beats forward", input({BOT_BUTTON_SPRINT, BOT_BUTTON_FWD, BOT_BUTTON_BACK}), 32, 0,
         -127, 0, 0},
        {"left beats right", input({BOT_BUTTON_RSTRAFE, BOT_BUTTON_LSTRAFE}), 0, 0, 0, -127, 0},
        {"crouch beats jump", input({BOT_BUTTON_JUMP, BOT_BUTTON_CROUCH}), 0, 0, 0, 0, -127},
        {"weapon buttons",
         input({BOT_BUTTON_ATTACK2, BOT_BUTTON_AIM, BOT_BUTTON_LEANLEFT, BOT_BUTTON_LEANRIGHT,
                BOT_BUTTON_RELOAD, BOT_BUTTON_DROP}),
         0, 1 | 2 | 8 | 16 | 64, 0, 0, 0},
        {"prone toggles", input({BOT_BUTTON_PRONE}), 0, 128, 0, 0, 0},
        {"move along the view", input({}, 1, 0, 0), 0, 0, 127, 0, 0},
        {"move to the right", input({}, 0, -1, 0), 0, 0, 0, 127, 0},
        {"long move clamps", input({}, 3, 0, 0), 0, 0, 127, 0, 0},
    };
    // All rows use one bot with no frame in between, so each command must come from its own input
    // alone: the 128 of the prone row must be gone in the next.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        engine->UpdateBotInput(n, row.in);
        const usercmd_t& cmd = server.client(n).cmd;
        EXPECT_EQ(cmd.buttons, row.buttons);
        EXPECT_EQ(cmd.wbuttons, row.wbuttons);
        EXPECT_EQ(cmd.forwardmove, row.forward);
        EXPECT_EQ(cmd.rightmove, row.right);
        EXPECT_EQ(cmd.upmove, row.up);
        EXPECT_EQ(cmd.identClient, n);
    }
}

TEST_F(BotControlTest, ReloadingKeepsTheCurrentWeaponAndDropsTheReloadButton)
{
    int n = axisBot();
    ASSERT_GE(n, 0);
    playerState_t* ps = server.playerState(n);
    // The bot must carry weapon 39 but hold another, or the switch asked for below would prove
    // nothing.
    ASSERT_TRUE(COM_BitCheck(ps->weapons, 39) && ps->weapon != 39) << ps->weapon;
    ClientInput in = input({BOT_BUTTON_RELOAD});
    in.m_CurrentWeapon = 39;

    // While the bot is not reloading, both the weapon change and the reload bit, 8, pass through.
    engine->UpdateBotInput(n, in);
    EXPECT_EQ(server.client(n).cmd.weapon, 39);
    EXPECT_EQ(server.client(n).cmd.wbuttons & 8, 8);

    ps = server.playerState(n);
    // Forced by hand, so the very same input now meets a reload in progress: the held weapon must
    // stay and bit 8 must go.
    ps->weaponstate = WEAPON_RELOADING;
    int current = ps->weapon;
    engine->UpdateBotInput(n, in);
    EXPECT_EQ(server.client(n).cmd.weapon, current);
    EXPECT_EQ(server.client(n).cmd.wbuttons & 8, 0);
}

TEST_F(BotControlTest, DeadBotGetsNoAttackAndNoMovement)
{
    int n = axisBot();
    ASSERT_GE(n, 0);
    // Set directly instead of killing the bot; the input then asks to attack and to move by button
    // and by direction, and none of it may reach the command.
    server.playerState(n)->pm_type = PM_DEAD;
    engine->UpdateBotInput(
        n,
        input({BOT_BUTTON_ATTACK1, BOT_BUTTON_ATTACK2, BOT_BUTTON_FWD, BOT_BUTTON_JUMP}, 1, 1, 0));
    const usercmd_t& cmd = server.client(n).cmd;
    EXPECT_EQ(cmd.buttons & 1, 0);
    EXPECT_EQ(cmd.wbuttons & 1, 0);
    EXPECT_EQ(cmd.forwardmove, 0);
    EXPECT_EQ(cmd.rightmove, 0);
    EXPECT_EQ(cmd.upmove, 0);
}

TEST_F(BotControlTest, RemoveBotDropsOnlyLibraryBots)
{
    int bot = addBot("Axel");
    // The player shares the bot's name, so a removal by name alone would hit both.
    int human = connect("\\name\\Axel\\ip\\127.0.0.1");
    ASSERT_GE(bot, 0);
    ASSERT_GE(human, 0);
    Msg_Kickbot kick;
    std::memset(&kick, 0, sizeof(kick));
    // Lower case on purpose: the match has to ignore case to find "Axel".
    std::strcpy(kick.m_Name, "axel");
    // Not a client number, so the name has to pick the bot.
    kick.m_GameId = -1;
    engine->RemoveBot(MessageHelper(0, &kick, sizeof(kick)));
    // The server runs a frame before the clients' states are checked.
    frames(1);
    EXPECT_EQ(server.client(bot).state, HOST_CLIENT_FREE);
    EXPECT_NE(server.client(human).state, HOST_CLIENT_FREE);
}

TEST_F(BotControlTest, ConsoleUnloadReloadAndLoad)
{
    int n = addBot("Axel");
    ASSERT_GE(n, 0);

    // Words the server passes on reach the double whole, the leading "bot" included.
    server.executeCommand("bot help me");
    BotDoubleState* state = doubleState();
    ASSERT_NE(state, nullptr);
    ASSERT_FALSE(state->calls.empty());
    EXPECT_EQ(state->calls.back().name, "ConsoleCommand");
    EXPECT_EQ(state->calls.back().text, "bot help me");

    server.executeCommand("bot unload");
    // A frame runs before the library is expected to be closed and its bot gone.
    frames(1);
    EXPECT_FALSE(libraryOpen());
    EXPECT_EQ(server.client(n).state, HOST_CLIENT_FREE);

    // Only output after this point is searched, so an earlier message cannot satisfy the check.
    size_t mark = output.size();
    server.executeCommand("bot help");
    EXPECT_NE(output.find("^1Vexa-bot not loaded.\n", mark), std::string::npos) << output;

    server.executeCommand("bot load");
    ASSERT_TRUE(libraryOpen()) << output;
    // The earlier pointer went into the unloaded copy and must not be used again.
    state = doubleState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(countCalls("Initialize"), 1);

    server.executeCommand("bot reload");
    ASSERT_TRUE(libraryOpen()) << output;
    // the library's state went with the unload; the reloaded copy starts afresh
    EXPECT_EQ(countCalls("Initialize"), 1);
    // The old copy's calls are gone with its record, so a Shutdown counted here would mean the new
    // copy had been shut down.
    EXPECT_EQ(countCalls("Shutdown"), 0);
}

// The player connects without an identifier and sends the reserved one later, in lower case, so
// the check must also run on userinfo changes and ignore case.
TEST_F(BotControlTest, HumanTakingTheReservedIdentifierLaterIsDropped)
{
    int n = connect("\\name\\Mallory\\ip\\127.0.0.1");
    ASSERT_GE(n, 0);
    server.clientUserinfoChanged(
        n, "\\name\\Mallory\\ip\\127.0.0.1\\cl_guid\\vexabot0300000000000000000000000");
    EXPECT_EQ(server.client(n).state, HOST_CLIENT_FREE);
}

TEST_F(BotControlTest, AssistedMovementTurnsToTheMoveAndDropsLeanAndStrafe)
{
    int n = axisBot();
    ASSERT_GE(n, 0);
    // The view is along +x and the move along +y, which is to the left, while the strafe button
    // asks for the right.
    ClientInput in = input({BOT_BUTTON_LEANLEFT, BOT_BUTTON_AIM, BOT_BUTTON_RSTRAFE}, 0, 1, 0);
    // Bit 62 is what sets this input apart from the plain ones above: with it the bot turns
    // towards the move and walks forward instead of strafing.
    in.m_ButtonFlags.m_Flags |= 1ull << 62;
    engine->UpdateBotInput(n, in);
    const usercmd_t& cmd = server.client(n).cmd;
    EXPECT_EQ(cmd.wbuttons & (2 | 16 | 32), 0);
    EXPECT_EQ(cmd.rightmove, 0);
    EXPECT_EQ(cmd.upmove, 0);
    EXPECT_GT(cmd.forwardmove, 0);
    // Yaw 90 is +y, the direction of the move. Normalizing first lets -270 count as 90 too.
    EXPECT_NEAR(AngleNormalize360(server.playerState(n)->viewangles[YAW]), 90.0f, 1.0f);
}
