// The engine interface as the library meets it: the real server module in the
// stand-in host answering traces, classes and messages, and telling the double
// of a library bot's spawn.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bridge_fixture.h"

class EngineHostTest : public BridgeTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BridgeTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(installLibrary(DOUBLE_OK));
        start();
        BotDoubleState* state = doubleState();
        ASSERT_NE(state, nullptr);
        ASSERT_NE(state->engine, nullptr);
        engine = state->engine;
    }

    int axisBot()
    {
        Msg_Addbot msg;
        std::memset(&msg, 0, sizeof(msg));
        std::strncpy(msg.m_Name, "Axel", sizeof(msg.m_Name) - 1);
        int n = engine->AddBot(MessageHelper(0, &msg, sizeof(msg)));
        EXPECT_GE(n, 0) << output;
        if (n >= 0)
        {
            EXPECT_EQ(engine->ChangeTeam(n, ND_TEAM_AXIS, nullptr), Success) << output;
        }
        frames(3);
        return n;
    }

    IEngineInterface* engine = nullptr;
};

TEST_F(EngineHostTest, TraceDownHitsTheFloorOfTheMap)
{
    const float start[3] = {0, 0, 100};
    const float end[3] = {0, 0, -100};
    obTraceResult r;
    ASSERT_EQ(engine->TraceLine(r, start, end, nullptr, TR_MASK_SOLID, -1, False), Success);
    EXPECT_NEAR(r.m_Fraction, 0.5f, 0.01f);
    EXPECT_NEAR(r.m_Endpos[2], 0.0f, 0.2f);
    EXPECT_NEAR(r.m_Normal[2], 1.0f, 1e-4f);
    EXPECT_EQ(r.m_HitEntity.AsInt(), GameEntity(BOT_HANDLE_NONE).AsInt());
    const float inFloor[3] = {0, 0, -8};
    EXPECT_EQ(engine->GetPointContents(inFloor), CONT_SOLID);
    EXPECT_EQ(engine->GetPointContents(start), 0);
}

TEST_F(EngineHostTest, NonFiniteCapsuleIsStuck)
{
    const float start[3] = {0, 0, NAN};
    const float end[3] = {0, 0, -100};
    AABB box = {{-16, -16, -24}, {16, 16, 48}};
    obTraceResult r;
    ASSERT_EQ(engine->TraceLine(r, start, end, &box, TR_MASK_SOLID | TR_MASK_NAVCAPSULE, -1, False),
              Success);
    EXPECT_EQ(r.m_StartSolid, 1);
    EXPECT_EQ(r.m_Fraction, 0.0f);
}

TEST_F(EngineHostTest, RespawnTellsTeamClassSpawnThenWeaponsInOrder)
{
    BotDoubleState* state = doubleState();
    state->calls.clear();
    int n = axisBot();
    ASSERT_GE(n, 0);
    std::vector<int> ids;
    for (const BotDoubleCall& c : state->calls)
        if (c.name == "SendEvent" && c.value == n)
            ids.push_back(c.id);
    // the last spawn's events: change team, change class, spawn, reset, one add per weapon
    auto spawn = std::find(ids.begin(), ids.end(), (int)MESSAGE_SPAWN);
    ASSERT_NE(spawn, ids.end());
    ASSERT_GE(spawn - ids.begin(), 2);
    EXPECT_EQ(*(spawn - 2), MESSAGE_CHANGETEAM);
    EXPECT_EQ(*(spawn - 1), MESSAGE_CHANGECLASS);
    ASSERT_NE(spawn + 1, ids.end());
    EXPECT_EQ(*(spawn + 1), MESSAGE_RESETWEAPONS);
    int adds = 0;
    for (auto it = spawn + 2; it != ids.end() && *it == MESSAGE_ADDWEAPON; ++it)
        adds++;
    EXPECT_GT(adds, 0);

    // the bot is what the library expects of a spawned axis player
    GameEntity bot = engine->EntityFromID(n);
    BitFlag32 category;
    EXPECT_EQ(engine->GetEntityCategory(bot, category), Success);
    EXPECT_TRUE(category.CheckFlag(ENT_CAT_PLAYER));
    EXPECT_EQ(engine->GetEntityTeam(bot), (int)ND_TEAM_AXIS);
    Msg_IsAlive alive = {Invalid};
    EXPECT_EQ(
        engine->InterfaceSendMessage(MessageHelper(GEN_MSG_ISALIVE, &alive, sizeof(alive)), bot),
        Success);
    EXPECT_EQ(alive.m_IsAlive, True);
    int cur = -1, max = -1;
    EXPECT_EQ(engine->GetCurrentWeaponClip(bot, Primary, cur, max), Success);
}

TEST_F(EngineHostTest, MessagesThroughTheModule)
{
    char block[64] = {0};
    EXPECT_EQ(engine->InterfaceSendMessage(MessageHelper(66, block, sizeof(block)),
                                           engine->EntityFromID(0)),
              UnknownMessageType);
    ND_GameType type = {-1};
    EXPECT_EQ(engine->InterfaceSendMessage(MessageHelper(ND_MSG_GETGAMETYPE, &type, sizeof(type)),
                                           GameEntity(BOT_HANDLE_NONE)),
              Success);
    EXPECT_EQ(type.m_GameType, server.cvars().integer("g_gametype"));
    // a refused console command does not reach the host console
    Msg_ServerCommand cmd;
    std::memset(&cmd, 0, sizeof(cmd));
    std::strncpy(cmd.m_Command, "set vexabot_path /tmp", sizeof(cmd.m_Command) - 1);
    EXPECT_EQ(engine->InterfaceSendMessage(MessageHelper(GEN_MSG_SERVERCOMMAND, &cmd, sizeof(cmd)),
                                           GameEntity(BOT_HANDLE_NONE)),
              InvalidParameter);
    frames(1);
    EXPECT_EQ(server.cvars().string("vexabot_path"), libDir);
}
