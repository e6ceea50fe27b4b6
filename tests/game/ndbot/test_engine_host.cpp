// The engine interface as the library meets it: the real server module in the
// stand-in host answering traces, classes and messages, and telling the double
// of a library bot's spawn.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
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

// The bot library's fireteam messages run through the server's own "fireteam" command: each row
// checks what the command did with the client or fireteam the message named.
class FireteamBridgeTest : public EngineHostTest
{
  protected:
    int teamBot(const char* name, int team)
    {
        Msg_Addbot msg;
        std::memset(&msg, 0, sizeof(msg));
        std::strncpy(msg.m_Name, name, sizeof(msg.m_Name) - 1);
        int n = engine->AddBot(MessageHelper(0, &msg, sizeof(msg)));
        EXPECT_GE(n, 0) << output;
        if (n >= 0)
        {
            EXPECT_EQ(engine->ChangeTeam(n, team, nullptr), Success) << output;
        }
        frames(3);
        return n;
    }

    template <typename T> void send(int id, T& record, int bot)
    {
        EXPECT_EQ(engine->InterfaceSendMessage(MessageHelper(id, &record, sizeof(record)),
                                               engine->EntityFromID(bot)),
                  Success);
        frames(1);
    }
    void target(int id, int bot, int other)
    {
        ND_FireTeam r = {engine->EntityFromID(other)};
        send(id, r, bot);
    }

    // the members of the fireteam in record `index`, from its configuration string
    std::vector<int> members(int index)
    {
        std::string cs = server.configstring(893 + index);
        size_t at = cs.find("\\c\\");
        std::vector<int> out;
        if (at == std::string::npos || cs.size() < at + 3 + 16)
            return out;
        unsigned long high = std::stoul(cs.substr(at + 3, 8), nullptr, 16);
        unsigned long low = std::stoul(cs.substr(at + 11, 8), nullptr, 16);
        for (int i = 0; i < 32; i++)
            if (low & (1ul << i))
                out.push_back(i);
        for (int i = 0; i < 32; i++)
            if (high & (1ul << i))
                out.push_back(32 + i);
        return out;
    }

    bool received(int client, const std::string& text)
    {
        for (const std::string& c : server.client(client).serverCommands)
            if (c == text)
                return true;
        return false;
    }
};

TEST_F(FireteamBridgeTest, TargetMessagesNameTheClientTheyCarry)
{
    // a player in client 0, the lowest number the command takes; the library's bots
    // take slots from the top
    const int human = connect("\\name\\Hugo");
    ASSERT_EQ(human, 0);
    enter(human, TEAM_AXIS, 0);
    const int leader = teamBot("Lina", ND_TEAM_AXIS);
    const int mate = teamBot("Marek", ND_TEAM_AXIS);
    const int other = teamBot("Otto", ND_TEAM_AXIS);
    ASSERT_GT(leader, 0);
    int none = 0;
    send(ND_MSG_FIRETEAM_CREATE, none, leader);
    ASSERT_EQ(members(0), (std::vector<int>{leader}));
    auto sorted = [](std::vector<int> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    };

    struct Row
    {
        const char* what;
        int id, from, to;
        bool accept;           // the player says yes to the prompt the row left
        std::vector<int> team; // the fireteam's members afterwards
        int told;              // who got the text below
        std::string text;
    } rows[] = {
        // a bot is taken in at once; a player is asked
        {"invite a bot", ND_MSG_FIRETEAM_INVITE, leader, mate, false, {leader, mate}, -1, ""},
        {"invite a player",
         ND_MSG_FIRETEAM_INVITE,
         leader,
         human,
         true,
         {human, leader, mate},
         human,
         "invitation " + std::to_string(leader)},
        {"propose",
         ND_MSG_FIRETEAM_PROPOSE,
         mate,
         other,
         false,
         {human, leader, mate},
         leader,
         "proposition " + std::to_string(other) + " " + std::to_string(mate)},
        {"warn",
         ND_MSG_FIRETEAM_WARN,
         leader,
         human,
         false,
         {human, leader, mate},
         human,
         "cpm \"You have been warned by your Fireteam Commander\n\""},
        // the bots left alone in it leave too
        {"kick",
         ND_MSG_FIRETEAM_KICK,
         leader,
         human,
         false,
         {},
         human,
         "cpm \"You have been kicked from the fireteam\"\n"},
    };
    for (const Row& r : rows)
    {
        target(r.id, r.from, r.to);
        if (r.accept)
            server.clientCommand(human, "vote yes");
        EXPECT_EQ(members(0), sorted(r.team)) << r.what;
        if (r.told >= 0)
        {
            EXPECT_TRUE(received(r.told, r.text)) << r.what;
        }
        EXPECT_FALSE(received(r.from, "cpm \"Invalid client selected\"\n")) << r.what;
    }
}

TEST_F(FireteamBridgeTest, ApplicationReachesTheFireteamTheInfoNamed)
{
    // an axis fireteam in the first record, an allied one in the second: both are their team's
    // first fireteam
    const int axisLeader = teamBot("Anton", ND_TEAM_AXIS);
    const int alliedLeader = teamBot("Bruno", ND_TEAM_ALLIES);
    const int mate = teamBot("Carla", ND_TEAM_ALLIES);
    const int applicant = teamBot("Dora", ND_TEAM_ALLIES);
    int none = 0;
    send(ND_MSG_FIRETEAM_CREATE, none, axisLeader);
    send(ND_MSG_FIRETEAM_CREATE, none, alliedLeader);
    ASSERT_EQ(members(1), (std::vector<int>{alliedLeader}));
    target(ND_MSG_FIRETEAM_INVITE, alliedLeader, mate);
    std::vector<int> allied = {alliedLeader, mate};
    std::sort(allied.begin(), allied.end());
    ASSERT_EQ(members(1), allied);

    // the applicant learns the number from a member of the fireteam it wants to join
    ND_FireTeamInfo info;
    info.m_InFireTeam = False;
    info.m_FireTeamNum = 0;
    send(ND_MSG_FIRETEAM_INFO, info, mate);
    ASSERT_EQ(info.m_InFireTeam, True);
    ND_FireTeamApply apply = {info.m_FireTeamNum};
    send(ND_MSG_FIRETEAM_APPLY, apply, applicant);
    EXPECT_TRUE(received(alliedLeader, "application " + std::to_string(applicant)));
    EXPECT_FALSE(received(axisLeader, "application " + std::to_string(applicant)));
    EXPECT_TRUE(received(applicant, "application -1"));
}
