// Services of the built-in AI: voice chats and their delayed answers, requests, areas of points
// over the host navigation, movement autonomy and reduced client names.
#include <string>

#include "ai_areas.h"
#include "ai_autonomy.h"
#include "ai_names.h"
#include "ai_voicechat.h"
#include "bot_level.h"
#include "g_cmds.h"

namespace
{

// Drives the bot AI services against a fake host: the tests place bots or humans in client slots,
// set bot_state_t fields by hand and call a service directly. A voice chat passes through two
// stages, a request recorded in the bot's vchats and an answer held by a spawned entity until its
// think time, so those tests look at both botstates and g_entities. Area and leader tests take
// their navigation from a grid of 64-unit cells. StartLevel comes before a bot is added or
// level.time is read, as both belong to the running level.
class BotServicesTest : public BotLevelTest
{
  protected:
    // Writes team and health straight into the entity instead of going through a team change.
    // Health is kept both in the player state and in the entity, so both are set for code that
    // reads either one.
    void PutOnTeam(int clientNum, team_t team)
    {
        gentity_t* ent = &g_entities[clientNum];
        ent->client->sess.sessionTeam = team;
        ent->client->ps.stats[STAT_HEALTH] = 100;
        ent->health = 100;
    }

    // The userinfo has to be in place before the connect call, where a result of 0 means the
    // client was accepted. The team is written last so that neither connect nor begin can replace
    // it. A failing ASSERT leaves only this helper; the calling test runs on.
    void AddHuman(int clientNum, team_t team)
    {
        host.userinfo[clientNum] = "\\ip\\192.0.2." + std::to_string(clientNum) + "\\name\\Human" +
                                   std::to_string(clientNum);
        ASSERT_EQ(CallVm(GAME_CLIENT_CONNECT, clientNum, ktrue, kfalse), 0);
        CallVm(GAME_CLIENT_BEGIN, clientNum);
        PutOnTeam(clientNum, team);
    }

    // A delayed chat is an ordinary entity past the client slots and is recognised by its think
    // function alone. The result points into g_entities, so inuse can still be read through it
    // once the entity is freed.
    static gentity_t* PendingChat()
    {
        for (int i = MAX_CLIENTS; i < level.num_entities; i++)
            if (g_entities[i].inuse && g_entities[i].think == BotDelayedVoiceChat)
                return &g_entities[i];
        return nullptr;
    }

    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test; each match adds 1 to the count.
    static size_t TeamChatsTo(int clientNum, const std::string& start)
    {
        size_t n = 0;
        for (const std::string& c : CommandsTo(clientNum))
            n += c.rfind(start, 0) == 0;
        return n;
    }

    // Time moves in whole frames, so this stops at the first frame at or after the given time and
    // runs none if that time has already come.
    void RunUntil(int time)
    {
        while (level.time < time)
            RunFrames(1);
    }
};

TEST_F(BotServicesTest, AHiFromATeamMateIsAnsweredLaterByAThinkerThatFreesItself)
{
    host.SetCvar("sv_official", "0");
    StartLevel();
    AddBot(1, "allies");
    PutOnTeam(1, TEAM_ALLIES);
    AddHuman(2, TEAM_ALLIES);
    bot_state_t& bs = botstates[1];

    // about half of the greetings are answered
    gentity_t* chat = nullptr;
    int heardAt = 0;
    // With about one greeting in two answered, forty silent tries in a row have a chance of
    // roughly 1 in 2^40, so the random choice does not make the test unreliable.
    for (int attempt = 0; attempt < 40 && !chat; attempt++)
    {
        // The last chat time and the recorded requests are wiped before each try, or an earlier
        // greeting could keep this one from being answered.
        bs.last_voice_chat = 0;
        memset(bs.vchats, 0, sizeof(bs.vchats));
        heardAt = level.time;
        G_Voice(&g_entities[2], nullptr, CHAT_TEAM, "hi", kfalse);
        chat = PendingChat();
    }
    ASSERT_NE(chat, nullptr);
    EXPECT_STREQ(chat->spawnitem, "Hi");
    EXPECT_EQ(chat->missionLevel, 1);
    EXPECT_EQ(chat->r.ownerNum, 1);
    EXPECT_GE(chat->nextthink, heardAt + 1000);
    EXPECT_LT(chat->nextthink, heardAt + 7000);

    // a second greeting within 7 s is not answered
    G_Voice(&g_entities[2], nullptr, CHAT_TEAM, "Hi", kfalse);
    int pending = 0;
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        pending += g_entities[i].inuse && g_entities[i].think == BotDelayedVoiceChat;
    EXPECT_EQ(pending, 1);

    host.serverCommands.clear();
    // The due time is copied first because the entity is freed once it has thought.
    const int due = chat->nextthink;
    RunUntil(due - 50);
    // The space that ends the prefix keeps client number 1 from also matching 10 or 12.
    EXPECT_EQ(TeamChatsTo(2, "vtchat 0 1 "), 0u);
    RunUntil(due + 100);
    EXPECT_FALSE(chat->inuse);
    EXPECT_EQ(TeamChatsTo(2, "vtchat 0 1 "), 1u);
    EXPECT_GE(bs.last_voice_chat, due);
}

// Things can change between queuing a chat and saying it, so the thinker checks again: a different
// connectTime or a set intermissiontime makes it free its entity without sending anything.
TEST_F(BotServicesTest, ADelayedChatOfAReconnectedSlotOrDuringIntermissionIsNotSaid)
{
    host.SetCvar("sv_official", "0");
    StartLevel();
    AddBot(1, "allies");
    PutOnTeam(1, TEAM_ALLIES);
    AddHuman(2, TEAM_ALLIES);
    bot_state_t& bs = botstates[1];

    BotSendVoiceChat(&bs, "FollowMe", 1, 200, 2, kfalse);
    gentity_t* chat = PendingChat();
    ASSERT_NE(chat, nullptr);
    g_entities[1].client->pers.connectTime += 1; // another connection took the slot
    host.serverCommands.clear();
    RunFrames(8);
    EXPECT_FALSE(chat->inuse);
    EXPECT_EQ(TeamChatsTo(2, "vtchat"), 0u);

    BotSendVoiceChat(&bs, "FollowMe", 1, 200, 2, kfalse);
    chat = PendingChat();
    ASSERT_NE(chat, nullptr);
    level.intermissiontime = level.time;
    // Calling the thinker directly skips the wait for nextthink and avoids running a whole frame
    // with the intermission set.
    chat->think(chat);
    EXPECT_FALSE(chat->inuse);
    EXPECT_EQ(TeamChatsTo(2, "vtchat"), 0u);
}

TEST_F(BotServicesTest, ASeventeenthRequestReplacesTheOldestSlot)
{
    StartLevel();
    AddBot(1, "allies");
    AddBot(2, "allies");
    bot_state_t& bs = botstates[1];
    // Slot 5 is stamped level.time + 100, the others from + 1000 for slot 0 upwards. The oldest
    // entry thus sits in the middle, and simply replacing the first or last slot would fail the
    // test.
    for (int i = 0; i < MAX_BOT_VCHATS; i++)
        bs.vchats[i] = {level.time + 100 * (i == 5 ? 1 : i + 10), VCHAT_NEEDAMMO, 3, 1};
    BotRecordVoiceChat(2, 1, "needbackup", 1, kfalse);
    EXPECT_EQ(bs.vchats[5].id, VCHAT_NEEDBACKUP);
    EXPECT_EQ(bs.vchats[5].client, 2);
    EXPECT_EQ(bs.vchats[4].id, VCHAT_NEEDAMMO);
}

TEST_F(BotServicesTest, AmmoRequestsAreForgottenAfter8SecondsAndFollowRequestsAfter30)
{
    StartLevel();
    AddBot(1, "allies");
    AddBot(2, "allies");
    bot_state_t& bs = botstates[1];
    // One millisecond past the limit: the lookup fails and also empties the slot by zeroing its
    // time.
    bs.vchats[0] = {level.time - 8001, VCHAT_NEEDAMMO, 2, 1};
    // At 20000 ms this would be too old for an ammo request, but it is within the 30 seconds of a
    // follow request.
    bs.vchats[1] = {level.time - 20000, VCHAT_FOLLOWME, 2, 1};
    EXPECT_FALSE(G_RequestedAmmo(&bs, 2));
    EXPECT_EQ(bs.vchats[0].time, 0);
    bs.vchats[0] = {level.time - 7000, VCHAT_NEEDAMMO, 2, 1};
    EXPECT_TRUE(G_RequestedAmmo(&bs, 2));
    // Client 2 is passed as -(2 + 1) = -3, which asks for the request to be used up. The added one
    // lets client 0 be encoded too, as plain negation would leave it 0.
    EXPECT_TRUE(G_RequestedAmmo(&bs, -(2 + 1)));
    EXPECT_FALSE(G_RequestedAmmo(&bs, 2)) << "the encoded client cleared the request";
    EXPECT_TRUE(G_RequestedFollow(&bs, 2));
    EXPECT_FALSE(G_RequestedFollow(&bs, 2)) << "a follow request is used up once found";
}

struct FollowerRow
{
    const char* what;
    int followerTarget; // target_goal.entitynum of the four team mates near the candidate
    int followerLeader;
    int leader; // BotGetLeader's answer
};

// A mate counts as a follower through its target_goal, not its leader field. With four mates
// targeting client 2 the answer is -1; with the same four merely naming it as leader, client 2 is
// still chosen.
TEST_F(BotServicesTest, ACandidateIsPassedOverWhenEnoughBotsTargetingItAreNearer)
{
    const FollowerRow rows[] = {
        {"four nearer mates target the candidate", 2, -1, -1},
        {"four nearer mates follow it but target something else", 99, 2, 2},
    };
    for (const FollowerRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each row starts from a reset host and a new level, so followers set up for the previous
        // row cannot be counted.
        host.Reset();
        dllEntry(FakeSyscall);
        botSystem.Install();
        host.SetCvar("bot_enable", "1");
        StartLevel();
        botSystem.gridNavigation = true;
        botSystem.inView = true;
        for (int c = 1; c <= 6; c++)
        {
            AddBot(c, "allies");
            PutOnTeam(c, TEAM_ALLIES);
            g_entities[c].client->sess.playerType = 0; // soldiers: no class duty to follow
            botstates[c].leader = -1;
        }
        bot_state_t& bs = botstates[1];
        VectorSet(g_entities[1].r.currentOrigin, 32, 32, 0);
        VectorCopy(g_entities[1].r.currentOrigin, bs.origin);
        bs.areanum = BotSystemDouble::GridArea(bs.origin);
        VectorSet(g_entities[2].r.currentOrigin, 160, 32, 0);
        // The followers stand 10 units from the candidate at x = 160, while the asking bot at x =
        // 32 is 128 units away, so all four are nearer.
        for (int c = 3; c <= 6; c++)
        {
            VectorSet(g_entities[c].r.currentOrigin, 170, 32, 0);
            botstates[c].target_goal.entitynum = row.followerTarget;
            botstates[c].leader = row.followerLeader;
        }
        // the candidate asked to be followed: important, so up to four followers are allowed
        bs.vchats[0] = {level.time, VCHAT_FOLLOWME, 2, 1};
        EXPECT_EQ(BotGetLeader(&bs, kfalse), row.leader);
    }
}

TEST_F(BotServicesTest, AnAreaAskedTwiceForOneEntityAndPointComesFromTheCache)
{
    StartLevel();
    botSystem.gridNavigation = true;
    gentity_t* ent = G_Spawn();
    vec3_t point = {100, 100, 10};
    const int area = BotPointAreaNum(ent->s.number, point);
    // Areas are numbered 1 + column + 16 * row. At 64 units a cell, (100, 100) is column 1, row 1,
    // giving area 18.
    EXPECT_EQ(area, 1 + 1 + 16 * 1);
    // With the call log emptied here, a log that is still empty after the second query shows that
    // the host was not asked.
    botSystem.calls.clear();
    EXPECT_EQ(BotPointAreaNum(ent->s.number, point), area);
    EXPECT_TRUE(botSystem.calls.empty());
    // another point asks the host again
    vec3_t other = {300, 100, 10};
    EXPECT_EQ(BotPointAreaNum(ent->s.number, other), 1 + 4 + 16 * 1);
    EXPECT_FALSE(botSystem.calls.empty());
}

TEST_F(BotServicesTest, APointInAnUnreachableAreaTakesTheNearestReachableOneAround)
{
    StartLevel();
    botSystem.gridNavigation = true;
    const int own = 1 + 2 + 16 * 2; // the cell of (160, 160)
    // The point's own cell, area 35, is made unreachable. Since x = 190 is just short of the
    // border at 192, the nearest other cell is the one to the right, area 36.
    botSystem.unreachableAreas = {own};
    vec3_t point = {190, 160, 0}; // 30 units from the cell to its right
    const int found = BotPointAreaNum(-1, point);
    EXPECT_EQ(found, own + 1);
}

struct AutonomyRow
{
    int gametype;
    float distance;
    int urgency;
    bool within;
};

TEST_F(BotServicesTest, MovementAutonomyLimitsPointsOnlyInTheSinglePlayerGameTypes)
{
    StartLevel();
    AddBot(1, "allies");
    bot_state_t& bs = botstates[1];
    // The bot's own autonomy and its leader are both unset, which leaves the script's level 1,
    // measured from the script position at the origin, to decide. A row's distance is therefore
    // simply the point's x.
    bs.movementAutonomy = -1;
    bs.leader = -1;
    bs.script.movementAutonomy = 1;
    VectorClear(bs.script.movementAutonomyPos);
    // The rows bracket each limit: 700 passes and 701 fails in game type 0, while urgency 2 moves
    // that edge to between 1562 and 1563. Game type 5 accepts even a million units.
    const AutonomyRow rows[] = {
        {0, 700, 0, true},  {0, 701, 0, false}, {1, 99999, 0, true}, {1, 100001, 0, false},
        {5, 1e6f, 0, true}, {0, 1562, 2, true}, {0, 1563, 2, false},
    };
    // The rows write to the global cvar copy, so its value is put back after the loop.
    const int saved = g_gametype.integer;
    for (const AutonomyRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.gametype << " " << row.distance);
        g_gametype.integer = row.gametype;
        bot_goal_t goal = {};
        goal.urgency = row.urgency;
        vec3_t point = {row.distance, 0, 0};
        EXPECT_EQ(BotPointWithinMovementAutonomy(&bs, &goal, point) != 0, row.within);
    }
    g_gametype.integer = saved;
}

TEST_F(BotServicesTest, AutonomyWordsReadWholeWordsOnly)
{
    EXPECT_EQ(BotMovementAutonomyForString("Medium"), 1);
    EXPECT_EQ(BotMovementAutonomyForString("med"), -1);
    EXPECT_EQ(BotScriptAutonomyForString("NOCHASE"), BSA_NOCHASE);
    EXPECT_STREQ(BotStringForWeaponAutonomy(7), "(unknown)");
}

struct NameRow
{
    const char* name;
    const char* reduced;
};

// Text between brackets goes whichever bracket comes first, so "ab]cd[ef" loses "cd". Colour
// codes, spaces and the title also go and letters become lower case, but underscores and digits
// stay.
TEST_F(BotServicesTest, ReducedNamesDropTagsTitlesAndPunctuation)
{
    StartLevel();
    const NameRow rows[] = {
        {"[TAG] Mr. John Smith", "johnsmith"},
        {"ab]cd[ef", "abef"},
        {"^1Red^7 Baron_2", "redbaron_2"},
    };
    for (const NameRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // No client 3 is connected; the name is read from the player configstring, under its n
        // key.
        host.configstrings[CS_PLAYERS + 3] = std::string("n\\") + row.name;
        char buf[64];
        EXPECT_STREQ(EasyClientName(3, buf, sizeof(buf)), row.reduced);
    }
    char buf[64];
    // the whole stand-in text lies in brackets
    EXPECT_STREQ(EasyClientName(64, buf, sizeof(buf)), "");
}

TEST_F(BotServicesTest, TheWaypointPoolRefusesThe129thWaypoint)
{
    StartLevel();
    BotInitWaypoints();
    vec3_t origin = {1, 2, 3};
    bot_waypoint_t* first = nullptr;
    for (int i = 0; i < MAX_BOT_WAYPOINTS; i++)
    {
        bot_waypoint_t* wp = BotCreateWayPoint("spot", origin, 7);
        ASSERT_NE(wp, nullptr);
        first = first ? first : wp;
    }
    EXPECT_EQ(BotCreateWayPoint("more", origin, 7), nullptr);
    EXPECT_TRUE(host.Printed("BotCreateWayPoint: Out of waypoints\n"));
    // Cutting the link makes a list of one, so exactly one waypoint returns to the pool and the
    // next creation can succeed.
    first->next = nullptr;
    BotFreeWaypoints(first);
    EXPECT_NE(BotCreateWayPoint("again", origin, 7), nullptr);
}

} // namespace
