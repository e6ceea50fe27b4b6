// The built-in AI's records: set-up over the host bot system, shutdown, the user command
// built from the host's input, view smoothing, travel flags and think spreading.
#include "bot_level.h"

namespace
{

// The two bots differ in team so that values set by team, such as the vision ranges, can be told
// from the shared ones. An index of -1 means none, as 0 would be a real client or slot.
TEST_F(BotLevelTest, SetupGivesTheStartingValuesAndTheTeamsSenses)
{
    StartLevel();
    // This has to be in place before AddBot, since set-up reads it once into walker.
    botSystem.characteristics[48] = 0.25f;
    AddBot(1, "AXIS");
    AddBot(2, "allies");
    const bot_state_t& axis = botstates[1];
    EXPECT_EQ(axis.client, 1);
    EXPECT_EQ(axis.entitynum, 1);
    EXPECT_EQ(axis.setupcount, 4);
    EXPECT_EQ(axis.mpTeam, TEAM_AXIS);
    EXPECT_EQ(botstates[2].mpTeam, TEAM_ALLIES);
    EXPECT_FLOAT_EQ(axis.walker, 0.25f);
    EXPECT_EQ(axis.enemy, -1);
    EXPECT_EQ(axis.weaponnum, -1);
    EXPECT_EQ(axis.seekCoverSpot, -1);
    EXPECT_EQ(axis.lastSeekCoverSpots[2], -1);
    EXPECT_EQ(axis.script.movementAutonomy, -1);
    EXPECT_EQ(axis.scriptAutonomy, BSA_QUITSCRIPT);
    EXPECT_EQ(axis.maxFireRateCycleTime, 2700);
    EXPECT_FLOAT_EQ(axis.visionRange, 750);
    EXPECT_FLOAT_EQ(axis.farSeeingRange, 750);
    EXPECT_FLOAT_EQ(botstates[2].visionRange, 1200);
    EXPECT_FLOAT_EQ(botstates[2].farSeeingRange, 1500);
    EXPECT_EQ(BotAI_GetNumBots(), 2);
    EXPECT_NE(axis.gs, 0);
    EXPECT_NE(axis.ms, 0);
}

// Three ways to fail, each returning 0: a record already in use, a character that won't load, and
// a chat file that won't load after other handles were taken. The last must hand back what it had
// loaded, or the handles would leak with no record left to free them.
TEST_F(BotLevelTest, SetupFailuresFreeWhatWasLoadedAndLeaveTheRecordFree)
{
    StartLevel();
    AddBot(1);
    bot_settings_t settings = {};
    strcpy(settings.characterfile, "bots/x_c.c");
    // The skill is cut to a whole number in the message below, so 3.7 prints as 3 and not 4.
    settings.skill = 3.7f;
    EXPECT_EQ(BotAISetupClient(1, &settings), 0);
    EXPECT_TRUE(host.Printed("client 1 already setup\n"));

    botSystem.failingLoad = BOTLIB_AI_LOAD_CHARACTER;
    EXPECT_EQ(BotAISetupClient(2, &settings), 0);
    EXPECT_TRUE(host.Printed("couldn't load skill 3 from bots/x_c.c\n"));

    botSystem.failingLoad = BOTLIB_AI_LOAD_CHAT_FILE;
    // Cleared so that the count below covers this attempt only.
    botSystem.freedHandles.clear();
    EXPECT_EQ(BotAISetupClient(2, &settings), 0);
    EXPECT_FALSE(botstates[2].inuse);
    // the goal, weapon and chat states and the character
    EXPECT_EQ(botSystem.freedHandles.size(), 4u);
    EXPECT_EQ(BotAI_GetNumBots(), 1);
}

// The result is 0 for a record that was in use and 23 for a free one. The second shutdown of
// client 1 also gives 23, so handles are not released twice. A full record gives back five
// handles, one more than the set-up that failed at its chat file.
TEST_F(BotLevelTest, ShutdownFreesAnInUseRecordAndIgnoresAFreeOne)
{
    StartLevel();
    AddBot(1);
    EXPECT_EQ(BotAIShutdownClient(2), 23);
    EXPECT_EQ(BotAIShutdownClient(1), 0);
    EXPECT_EQ(botSystem.freedHandles.size(), 5u);
    EXPECT_FALSE(botstates[1].inuse);
    EXPECT_EQ(BotAI_GetNumBots(), 0);
    EXPECT_EQ(BotAIShutdownClient(1), 23);
}

// The input is reset even though the record turns out to be free, so the reset must come before
// the check that returns 19.
TEST_F(BotLevelTest, ThinkingWithAFreeRecordSaysSoAfterResettingTheInput)
{
    StartLevel();
    EXPECT_EQ(BotAI(5, 0.05f), 19);
    EXPECT_TRUE(host.Printed("client 5 hasn't been setup\n"));
    ASSERT_EQ(botSystem.resetInputs.size(), 1u);
    EXPECT_EQ(botSystem.resetInputs[0], 5);
}

TEST_F(BotLevelTest, AHeldAttackDoesNotAlsoRespawn)
{
    StartLevel();
    AddBot(1);
    bot_state_t* bs = &botstates[1];
    // Attack was already down in the last command. With respawn asked for as well, the button has
    // to come up in the new command although the input still holds ACTION_ATTACK; the jump in the
    // same input is kept.
    bs->lastucmd.buttons = BUTTON_ATTACK;
    botSystem.input.actionflags = ACTION_ATTACK | ACTION_RESPAWN | ACTION_JUMP;
    BotUpdateInput(bs, 4000);
    EXPECT_FALSE(bs->lastucmd.buttons & BUTTON_ATTACK);
    EXPECT_GT(bs->lastucmd.upmove, 0);
    EXPECT_EQ(bs->lastucmd.serverTime, 4000);
}

// One input and the moves expected from it. A negative friction means that the row does not check
// friction.
struct MoveCase
{
    const char* what;
    int gametype;
    int team;
    float speed;
    float dir[3];
    int actions;
    int forward;
    int right;
    float friction;
};

// A speed of 400 straight ahead gives the full move of 127, and a forward action bit on top must
// leave it there, as 128 would not fit in a signed byte. Walking cuts the move to 64 in the team
// game, and to 24 for an axis bot in co-op, where friction is also written: 0.1 while moving and
// 1.0 while standing.
TEST_F(BotLevelTest, InputBecomesMovesWithinTheTeamsSpeedLimit)
{
    StartLevel();
    AddBot(1);
    const MoveCase cases[] = {
        {"full speed forward", 5, TEAM_ALLIES, 400, {1, 0, 0}, 0, 127, 0, -1},
        {"action bits on top stay in a byte",
         5,
         TEAM_ALLIES,
         400,
         {1, 0, 0},
         ACTION_MOVEFORWARD,
         127,
         0,
         -1},
        {"walking in a team game", 5, TEAM_ALLIES, 400, {1, 0, 0}, ACTION_WALK, 64, 0, -1},
        {"walking axis in co-op, diagonal",
         1,
         TEAM_AXIS,
         0,
         {0, 0, 0},
         ACTION_WALK | ACTION_MOVEFORWARD | ACTION_MOVERIGHT,
         24,
         24,
         0.1f},
        {"standing axis in co-op", 1, TEAM_AXIS, 0, {0, 0, 0}, ACTION_WALK, 0, 0, 1.0f},
    };
    for (const MoveCase& c : cases)
    {
        // Set to a value no row expects, so a friction left by an earlier row cannot satisfy a
        // later check.
        level.clients[1].ps.friction = -1;
        g_gametype.integer = c.gametype;
        bot_state_t* bs = &botstates[1];
        bs->mpTeam = c.team;
        bot_input_t bi = {};
        bi.speed = c.speed;
        VectorCopy(c.dir, bi.dir);
        bi.actionflags = c.actions;
        usercmd_t cmd;
        int delta[3] = {0, 0, 0};
        BotInputToUserCommand(bs, &bi, &cmd, delta, 100);
        EXPECT_EQ(cmd.forwardmove, c.forward) << c.what;
        EXPECT_EQ(cmd.rightmove, c.right) << c.what;
        if (c.friction >= 0)
        {
            EXPECT_FLOAT_EQ(level.clients[1].ps.friction, c.friction) << c.what;
        }
    }
}

// The limit scales both moves by one factor. The larger move, 100, becomes 24, so the factor is
// 0.24 and the sideways 50 becomes 12. Cutting each move to 24 on its own would give 24 and 24 and
// turn the bot's path.
TEST_F(BotLevelTest, AWalkingAxisBotInCoopKeepsItsDirectionAtTheLimit)
{
    StartLevel();
    AddBot(1);
    g_gametype.integer = GT_COOP;
    bot_state_t* bs = &botstates[1];
    bs->mpTeam = TEAM_AXIS;
    // forward 100 and right 50, in the bot's own frame at yaw 0 (right is -y)
    bot_input_t bi = {};
    bi.speed = 400;
    bi.dir[0] = 100.0f / 127;
    bi.dir[1] = -50.0f / 127;
    bi.actionflags = ACTION_WALK;
    usercmd_t cmd;
    int delta[3] = {0, 0, 0};
    BotInputToUserCommand(bs, &bi, &cmd, delta, 100);
    EXPECT_EQ(cmd.forwardmove, 24);
    EXPECT_EQ(cmd.rightmove, 12);
    EXPECT_FLOAT_EQ(level.clients[1].ps.friction, 0.1f);
}

// From 10 to 350 the short way is 20 degrees down, so a step of 5 gives 5; from 350 to 10 it is 20
// up, giving 355. A turn of 2 is smaller than the step and lands on its target. The tolerance of
// two wrap steps is about 0.011 degrees.
TEST(BotViewAngles, ATurnTakesTheShortWayAndStopsAtTheStep)
{
    // angles are kept to the 16-bit steps of the shared angle wrap
    const float step = 360.0f / 65536;
    EXPECT_NEAR(BotChangeViewAngle(10, 350, 5), 5, 2 * step);
    EXPECT_NEAR(BotChangeViewAngle(350, 10, 5), 355, 2 * step);
    EXPECT_NEAR(BotChangeViewAngle(20, 22, 5), 22, 2 * step);
    EXPECT_NEAR(BotChangeViewAngle(30, 30, 5), 30, 2 * step);
}

// Without an enemy the turn is 15 percent of the difference: 1.5 of the 10 degrees in yaw and 6 of
// the 40 in pitch. A full second allows far more than that, so the rate does not matter until the
// second call.
TEST_F(BotLevelTest, ViewSmoothingWithoutAnEnemyTurnsFifteenPercentWithinTheRate)
{
    StartLevel();
    AddBot(1);
    bot_state_t* bs = &botstates[1];
    bs->enemy = -1;
    // a difference of 350 degrees is a turn of -10
    bs->viewangles[YAW] = 350;
    bs->ideal_viewangles[YAW] = 0;
    bs->viewangles[PITCH] = 0;
    bs->ideal_viewangles[PITCH] = 40;
    BotChangeViewAngles(bs, 1.0f);
    EXPECT_NEAR(bs->viewangles[YAW], 351.5f, 0.012);
    EXPECT_NEAR(bs->viewangles[PITCH], 6.0f, 0.012);
    // the rate caps a large turn: 240 degrees a second over 0.01 s
    bs->viewangles[YAW] = 0;
    // Fifteen percent of 170 would be 25.5 degrees, but 240 degrees a second for 0.01 s allows
    // only 2.4.
    bs->ideal_viewangles[YAW] = 170;
    BotChangeViewAngles(bs, 0.01f);
    EXPECT_NEAR(bs->viewangles[YAW], 2.4f, 0.012);
}

// The door value is a set of bits: the allied flags grow by 0x02000000 with 6 but not with 5, and
// the axis flags by 0x10000000 with 5 but not with 6. Client 7, which was not added, gets no flags
// at all.
TEST_F(BotLevelTest, TravelFlagsFollowTeamDoorsAndDisguise)
{
    StartLevel();
    AddBot(1, "allies");
    AddBot(2, "axis");
    level.clients[1].sess.sessionTeam = TEAM_ALLIES;
    level.clients[2].sess.sessionTeam = TEAM_AXIS;
    level.clients[1].ps.powerups[PW_OPS_DISGUISED] = 1;
    level.clients[2].ps.powerups[PW_OPS_DISGUISED] = 1;
    struct
    {
        int client;
        int doors;
        int flags;
    } cases[] = {
        {1, 6, 0x0B3C0FBE}, {1, 0, 0x093C0FBE}, {1, 5, 0x093C0FBE},
        {2, 5, 0x153C0FBE}, {2, 6, 0x053C0FBE}, {7, 6, 0},
    };
    for (const auto& c : cases)
    {
        level.doorAllowTeams = c.doors;
        EXPECT_EQ(BotTravelFlagsForClient(c.client), c.flags) << c.client << " " << c.doors;
    }
    // Same client and doors as the first row, with only the disguise gone: 0x02000000 drops out,
    // so that flag needs both the door setting and the disguise.
    level.clients[1].ps.powerups[PW_OPS_DISGUISED] = 0;
    level.doorAllowTeams = 6;
    EXPECT_EQ(BotTravelFlagsForClient(1), 0x093C0FBE);
}

// Bot i of n starts with a residual of thinktime * i / n in whole milliseconds: 0, 33 and 66 for
// three bots and 100 ms. The position in sortedClients decides i, not the client number.
TEST_F(BotLevelTest, ThinksAreSpreadOverTheBotsInClientOrder)
{
    host.SetCvar("bot_thinktime", "100");
    StartLevel();
    AddBot(1);
    AddBot(2);
    AddBot(3);
    BotScheduleBotThink();
    EXPECT_EQ(botstates[level.sortedClients[0]].botthink_residual, 0);
    EXPECT_EQ(botstates[level.sortedClients[1]].botthink_residual, 33);
    EXPECT_EQ(botstates[level.sortedClients[2]].botthink_residual, 66);
}

// The hooks are called for clients that may have no bot, so they must not write into a free
// record.
TEST_F(BotLevelTest, HooksLeaveAFreeRecordAlone)
{
    StartLevel();
    vec3_t angles = {10, 20, 30};
    BotSetIdealViewAngles(4, angles);
    BotInitMovementAutonomyPos(&g_entities[4]);
    BotSpeedBonus(4);
    BotRecordTeamDeath(4);
    G_SetAASBlockingEntity(&g_entities[4], 1);
    bot_state_t empty;
    // Zeroed with memset because memcmp also compares padding bytes.
    memset(&empty, 0, sizeof(empty));
    EXPECT_EQ(memcmp(&botstates[4], &empty, sizeof(empty)), 0);
    AddBot(4);
    // The same call as above now takes effect, which shows that the free record was what stopped
    // it.
    BotSetIdealViewAngles(4, angles);
    EXPECT_FLOAT_EQ(botstates[4].ideal_viewangles[YAW], 20);
}

TEST_F(BotLevelTest, FindBotByNameIgnoresCaseAndSkipsFreeRecords)
{
    StartLevel();
    AddBot(3);
    char name[] = "Sniper_One";
    g_entities[3].scriptName = name;
    EXPECT_EQ(FindBotByName("sniper_one"), &botstates[3]);
    EXPECT_EQ(FindBotByName("nobody"), nullptr);
    // The entity keeps its script name after this, so the null result below comes from the record
    // being free.
    BotAIShutdownClient(3);
    EXPECT_EQ(FindBotByName("sniper_one"), nullptr);
}

} // namespace

namespace
{

// The cover spot text is made from the starting values, -1 for both the spot and the enemy. The
// call for client 9 must overwrite the texts, or those of bot 1 would still be showing.
TEST_F(BotLevelTest, DebugCvarsShowAnInUseBotAndNullForAFreeRecord)
{
    StartLevel();
    AddBot(1);
    botstates[1].ainodeText = "AIEnter_MP_Stand";
    botstates[1].alertState = AISTATE_ALERT;
    botstates[1].leader = 4;
    botstates[1].leader_tagent = -1;
    BotDebug(1);
    EXPECT_EQ(host.Cvar("bot_debug_curAINode"), "AIEnter_MP_Stand: leader = 4 tagent = -1");
    EXPECT_EQ(host.Cvar("bot_debug_alertState"), "ALERT");
    EXPECT_EQ(host.Cvar("bot_debug_cover_spot"), "-1()  Enemy = -1");
    BotDebug(9);
    EXPECT_EQ(host.Cvar("bot_debug_curAINode"), "NULL");
    EXPECT_EQ(host.Cvar("bot_debug_anim"), "NULL");
    EXPECT_EQ(host.Cvar("bot_debug_pos"), "(--,--,--)");
}

} // namespace
