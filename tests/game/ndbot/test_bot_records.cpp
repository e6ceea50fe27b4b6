// Node bots added with a class and weapon and carried over a level change through
// "botinfo%i" cvars, and the heap route search over a graph built in the test.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../server/server_fixture.h"
#include "g_bot_nodebot.h"
#include "g_bot_nodes.h"
#include "g_local.h"

namespace
{

// player classes
const int kSoldier = 0, kMedic = 1, kEngineer = 2;

class BotRecords : public ServerTest
{
  protected:
    int nextSlot = 5;
    void SetUp() override
    {
        ServerTest::SetUp();
        host.extraCalls = [this](int number, const intptr_t* a, intptr_t& result)
        {
            if (number == G_BOT_ALLOCATE_CLIENT)
            {
                result = nextSlot < MAX_CLIENTS ? nextSlot++ : -1;
                return true;
            }
            if (number == G_SET_USERINFO)
            {
                host.userinfo[(int)a[0]] = (const char*)a[1];
                return true;
            }
            return false;
        };
        host.SetCvar("g_gametype", "2");
        StartLevel();
    }
    std::string userinfo(int n, const char* key)
    {
        return Info_ValueForKey(host.userinfo[n].c_str(), key);
    }
};

TEST_F(BotRecords, AnAddedBotCarriesItsClassWeaponSkillAndTeam)
{
    const int before = vkrNumBots;
    ASSERT_TRUE(VKR_AddBot("Kurt", "red", "2", kEngineer, WP_THOMPSON, kfalse));
    const int n = 5;
    EXPECT_EQ(userinfo(n, "name"), "Kurt");
    EXPECT_EQ(userinfo(n, "rate"), "25000");
    EXPECT_EQ(userinfo(n, "snaps"), "20");
    EXPECT_EQ(userinfo(n, "skill"), "2");
    EXPECT_EQ(userinfo(n, "cg_autoactivate"), "1");
    EXPECT_EQ(userinfo(n, "cg_autoreload"), "1");
    gentity_t* bot = &g_entities[n];
    EXPECT_TRUE(bot->inuse);
    EXPECT_TRUE(bot->r.svFlags & SVF_BOT);
    EXPECT_TRUE(vkrBotInfo[n].active);
    EXPECT_EQ(vkrBotInfo[n].skill, 2);
    EXPECT_EQ(bot->client->ps.stats[STAT_PLAYER_CLASS], kEngineer);
    EXPECT_EQ(bot->client->sess.playerType, kEngineer);
    EXPECT_EQ(bot->client->sess.latchPlayerWeapon, WP_THOMPSON);
    EXPECT_EQ(bot->client->sess.sessionTeam, TEAM_AXIS);
    EXPECT_EQ(vkrNumBots, before + 1);

    // restoring does not count the bot again
    ASSERT_TRUE(VKR_AddBot("Otto", "blue", "1", kMedic, WP_MP40, ktrue));
    EXPECT_EQ(g_entities[6].client->sess.sessionTeam, TEAM_ALLIES);
    EXPECT_EQ(vkrNumBots, before + 1);
}

TEST_F(BotRecords, WithoutAFreeSlotNothingIsAdded)
{
    nextSlot = MAX_CLIENTS;
    EXPECT_FALSE(VKR_AddBot("Kurt", "red", "2", kSoldier, WP_MP40, kfalse));
    EXPECT_TRUE(host.Printed("^1Unable to add bot, all client spaces full"));
}

TEST_F(BotRecords, SavedBotsComeBackWithTheirLoadout)
{
    vkrNumBots = 0;
    ASSERT_TRUE(VKR_AddBot("Kurt", "red", "3", kEngineer, WP_MP40, kfalse));
    ASSERT_TRUE(VKR_AddBot("Otto", "blue", "1", kMedic, WP_MP40, kfalse));
    VKR_BotSaveInfo(5, 0);
    VKR_BotSaveInfo(6, 1);
    // a bot's spawn picks its own primary: the saved weapon is the one it holds
    const int kurtsWeapon = g_entities[5].client->sess.playerWeapon;
    EXPECT_EQ(host.cvars["botinfo0"].value, "Kurt " + std::to_string(TEAM_AXIS) + " " +
                                                std::to_string(kEngineer) + " " +
                                                std::to_string(kurtsWeapon) + " 3");
    // a third cvar past the bot count is not read
    host.SetCvar("botinfo2", "Extra 1 0 0 1");
    VKR_BotLoadInfo();
    ASSERT_EQ(nextSlot, 9);
    EXPECT_EQ(g_entities[7].client->pers.netname, std::string("Kurt"));
    EXPECT_EQ(g_entities[7].client->sess.latchPlayerWeapon, kurtsWeapon);
    EXPECT_EQ(g_entities[7].client->sess.playerType, kEngineer);
    EXPECT_EQ(g_entities[7].client->sess.sessionTeam, TEAM_AXIS);
    EXPECT_EQ(g_entities[8].client->sess.sessionTeam, TEAM_ALLIES);
    EXPECT_EQ(vkrNumBots, 2);

    // short or empty entries are skipped
    host.SetCvar("botinfo0", "Kurt 1 2");
    host.SetCvar("botinfo1", "");
    VKR_BotLoadInfo();
    EXPECT_EQ(nextSlot, 9);
}

// a square 0-1-2 / 0-3-2 with a long detour through 3, and a tail 2-4
void BuildSquare()
{
    VKR_ClearNodes();
    vec3_t at[5] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 1000, 0}, {200, 100, 0}};
    short none[3] = {1023, 1023, 1023};
    for (vec3_t& p : at)
        ASSERT_TRUE(VKR_AddNode(p, 0, none, 0));
    VKR_ConnectNodes(0, 1, 0);
    VKR_ConnectNodes(1, 2, 0);
    VKR_ConnectNodes(0, 3, 0);
    VKR_ConnectNodes(3, 2, 0);
    VKR_ConnectNodes(2, 4, 0);
}

TEST_F(BotRecords, TheHeapSearchFindsRoutesGoalFirstAndRefusesBadEnds)
{
    BuildSquare();
    short route[VKR_ASTAR_MAX_ROUTE];
    srand(7);
    ASSERT_EQ(VKR_CreatePathAStar(nullptr, 0, 4, route), 4);
    EXPECT_EQ(route[0], 4);
    EXPECT_EQ(route[1], 2);
    EXPECT_EQ(route[3], 0);
    EXPECT_EQ(VKR_CreatePathAStar(nullptr, 2, 2, route), -1);
    EXPECT_EQ(VKR_CreatePathAStar(nullptr, -1, 2, route), -1);
    EXPECT_EQ(VKR_CreatePathAStar(nullptr, 0, 1024, route), -1);
    // against the links
    EXPECT_EQ(VKR_CreatePathAStar(nullptr, 4, 0, route), -1);
    // a blocked link leaves only the detour
    vkrNodes[1].links[0].flags = LF_BLOCKED;
    ASSERT_EQ(VKR_CreatePathAStar(nullptr, 0, 2, route), 3);
    EXPECT_EQ(route[1], 3);
    EXPECT_EQ(VKR_GetCost(), -1);
}

TEST_F(BotRecords, TheHeapSearchCostsAreHandWorked)
{
    BuildSquare();
    float costs[VKR_MAX_NODES];
    costs[0] = 0;
    // g(1) = 0 + 100; f lies between 0.5 and 1.5 times g plus 0.5..1.5 times 100 to the goal
    for (int i = 0; i < 50; i++)
    {
        const int f = VKR_GetFCost(2, 1, 0, costs);
        EXPECT_FLOAT_EQ(costs[1], 100.0f);
        EXPECT_GE(f, 100);
        EXPECT_LE(f, 300);
    }
    // without a parent the cost is 0: only the estimate remains
    const int f = VKR_GetFCost(2, 0, -1, costs);
    EXPECT_FLOAT_EQ(costs[0], 0.0f);
    EXPECT_GE(f, 70);
    EXPECT_LE(f, 213);
}

TEST_F(BotRecords, ASentCommandStoresTheStateAndRunsTheClient)
{
    ASSERT_TRUE(VKR_AddBot("Kurt", "red", "2", kSoldier, WP_MP40, kfalse));
    gentity_t* bot = &g_entities[5];
    bot->s.angles[YAW] = 90;
    int state = 3;
    usercmd_t cmd = {};
    cmd.forwardmove = 127;
    VKR_BotSendCommand(bot, &state, &cmd);
    EXPECT_EQ(vkrBotInfo[5].mode, 3);
    EXPECT_EQ(bot->client->pers.cmd.forwardmove, 127);
    EXPECT_EQ(bot->client->pers.cmd.serverTime, level.time);
    EXPECT_EQ(bot->client->pers.cmd.angles[YAW], 16384);
}

// a move sets its axis: added to a move already made this frame, two forwards would wrap
// the byte to -2 and send the bot backwards
TEST_F(BotRecords, AMoveSetsItsAxisInsteadOfAddingToIt)
{
    ASSERT_TRUE(VKR_AddBot("Kurt", "red", "2", kSoldier, WP_MP40, kfalse));
    gentity_t* bot = &g_entities[5];
    const struct
    {
        int direction, flags;
        signed char forward, right, up; // already in the command
        int wantForward, wantRight, wantUp;
    } cases[] = {
        {BOTDIR_FORWARD, -1, 127, 0, 0, 127, 0, 0},
        {BOTDIR_BACK, -1, -127, 0, 0, -127, 0, 0},
        {BOTDIR_RIGHT, -1, 0, 127, 0, 0, 127, 0},
        {BOTDIR_LEFT, -1, 0, -127, 0, 0, -127, 0},
        {BOTDIR_BACK, -1, 127, 0, 0, -127, 0, 0},
        {BOTDIR_FORWARD, LF_CROUCH, 0, 0, -127, 127, 0, -127},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.direction << " " << int(c.forward));
        usercmd_t cmd = {};
        cmd.forwardmove = c.forward, cmd.rightmove = c.right, cmd.upmove = c.up;
        VKR_BotMove(bot, &cmd, c.direction, c.flags);
        EXPECT_EQ(cmd.forwardmove, c.wantForward);
        EXPECT_EQ(cmd.rightmove, c.wantRight);
        EXPECT_EQ(cmd.upmove, c.wantUp);
    }
}

// Seed 120632 makes glibc's first rand() a multiple of 0x8000, so the first draw is 0.
TEST_F(BotRecords, WithoutSightChanceAnEnemyIsNeverNoticedBySight)
{
    ASSERT_TRUE(VKR_AddBot("Kurt", "red", "3", kSoldier, WP_MP40, kfalse));
    ASSERT_TRUE(VKR_AddBot("Hans", "blue", "3", kSoldier, WP_THOMPSON, kfalse));
    gentity_t* bot = &g_entities[5];
    gentity_t* other = &g_entities[6];
    ASSERT_EQ(other->client->sess.sessionTeam, TEAM_ALLIES);
    for (gentity_t* e : {bot, other})
    {
        e->health = 100;
        e->client->vkrDamageSpawnTime = level.time - 10000;
        e->client->ps.persistant[PERS_ATTACKER] = ENTITYNUM_NONE;
        VectorClear(e->s.angles);
    }
    VectorSet(bot->r.currentOrigin, 0, 0, 0);
    VectorSet(other->r.currentOrigin, 100, 0, 0); // straight ahead: view factor 1
    auto previous = host.extraCalls;
    host.extraCalls = [previous](int number, const intptr_t* a, intptr_t& result)
    {
        if (number == G_TRACE)
        {
            trace_t* tr = (trace_t*)a[0];
            memset(tr, 0, sizeof(*tr));
            tr->fraction = 0.5f;
            tr->entityNum = 6;
            return true;
        }
        return previous(number, a, result);
    };
    const float botvar = g_botvar.value;
    const struct
    {
        float botvar;
        gentity_t* enemy;
    } cases[] = {{0.0f, nullptr}, {1.0f, other}};
    for (const auto& c : cases)
    {
        bot->enemy = nullptr;
        g_botvar.value = c.botvar;
        srand(120632);
        EXPECT_EQ(VKR_LocateEnemy(bot) != kfalse, c.enemy != nullptr) << c.botvar;
        EXPECT_EQ(bot->enemy, c.enemy) << c.botvar;
    }
    g_botvar.value = botvar;
}

// One search of the box around an enemy-objective node takes the first flag of either
// team in the host's list, whichever its colour.
TEST_F(BotRecords, TheGoalChoiceTakesTheFirstFlagOfEitherColourNearAnObjectiveNode)
{
    ASSERT_TRUE(VKR_AddBot("Kurt", "red", "2", kSoldier, WP_MP40, kfalse));
    gentity_t* bot = &g_entities[5];
    VKR_ClearBotInfo(5); // nothing left from an earlier test
    ASSERT_EQ(bot->client->sess.sessionTeam, TEAM_AXIS);
    bot->health = 100;
    bot->client->ps.pm_type = PM_NORMAL;
    bot->client->respawnTime = level.time - 5000;
    gentity_t* red = G_Spawn();
    red->classname = (char*)"team_CTF_redflag";
    gentity_t* blue = G_Spawn();
    blue->classname = (char*)"team_CTF_blueflag";
    VKR_ClearNodes();
    vkrNodes[0].number = 0;
    vkrNodes[0].flags = 0x0004; // action node
    vkrNodes[0].team = TEAM_AXIS;
    vkrNodes[0].moverType = 1; // take the enemy's objective
    vkrNodes[0].moverEntity = ENTITYNUM_NONE;
    vkrNumNodes = 1;
    const struct
    {
        gentity_t* first;
        gentity_t* second;
    } cases[] = {{red, blue}, {blue, red}};
    auto previous = host.extraCalls;
    for (const auto& c : cases)
    {
        host.extraCalls = [previous, c](int number, const intptr_t* a, intptr_t& result)
        {
            if (number == G_ENTITIES_IN_BOX)
            {
                int* list = (int*)a[2];
                list[0] = c.first->s.number;
                list[1] = c.second->s.number;
                result = 2;
                return true;
            }
            return previous(number, a, result);
        };
        vkrNodes[0].moverEntity = ENTITYNUM_NONE;
        vkrBotInfo[5].goalNode = vkrBotInfo[5].currentNode = vkrBotInfo[5].nextNode = -1;
        int state = 0;
        usercmd_t cmd = {};
        srand(7);
        VKR_BotStateActions(bot, &state, &cmd);
        EXPECT_EQ(vkrNodes[0].moverEntity, c.first->s.number) << c.first->classname;
        EXPECT_EQ(vkrBotInfo[5].goalNode, 0) << c.first->classname;
    }
    host.extraCalls = previous;
}

// A bot that stood still past its stall time turns back the way it came and wanders:
// 5 s from the move state, 10 s from the wander state.
TEST_F(BotRecords, AStalledBotTurnsBackAndWanders)
{
    ASSERT_TRUE(VKR_AddBot("Kurt", "red", "2", kSoldier, WP_MP40, kfalse));
    gentity_t* bot = &g_entities[5];
    VKR_ClearBotInfo(5); // nothing left from an earlier test
    bot->health = 100;
    bot->client->ps.pm_type = PM_NORMAL;
    bot->client->respawnTime = level.time - 5000;
    VKR_ClearNodes();
    for (int i = 0; i < 4; i++)
    {
        vkrNodes[i].number = (int16_t)i;
        vkrNodes[i].flags = 0;
        VectorSet(vkrNodes[i].origin, 500.0f * (float)i, 0, 0);
    }
    vkrNumNodes = 4;
    const struct
    {
        int state;
        int wander; // ms of wandering after the turn
        int previous, last, current, next;
    } cases[] = {
        {BOTSTATE_MOVE, 5000, 2, 2, 2, 1},
        {BOTSTATE_WANDER, 10000, 2, 2, 0, 1},
    };
    for (const auto& c : cases)
    {
        vkrBotInfo_t* b = &vkrBotInfo[5];
        VectorSet(bot->r.currentOrigin, 750, 0, 0);
        VectorClear(bot->client->ps.velocity);
        b->previousNode = -1;
        b->lastNode = 0;
        b->currentNode = 1;
        b->nextNode = 2;
        b->goalNode = 3;
        b->route[0] = 3;
        b->routeCount = 1;
        b->wanderUntil = level.time + 60000;
        b->stallTime = level.time - 1;
        b->stallCount = 0;
        b->blockedCount = 0;
        b->atNodeEntity = kfalse;
        int state = c.state;
        usercmd_t cmd = {};
        srand(7);
        VKR_BotStateActions(bot, &state, &cmd);
        EXPECT_EQ(state, BOTSTATE_WANDER) << c.state;
        EXPECT_EQ(b->wanderUntil, level.time + c.wander) << c.state;
        EXPECT_EQ(b->previousNode, c.previous) << c.state;
        EXPECT_EQ(b->lastNode, c.last) << c.state;
        EXPECT_EQ(b->currentNode, c.current) << c.state;
        EXPECT_EQ(b->nextNode, c.next) << c.state;
        EXPECT_EQ(b->stallCount, 0) << c.state;
    }
}

// In the first second of a life the bot gives no input and forgets its attacker; in the
// first 100 ms its record starts afresh.
TEST_F(BotRecords, TheFirstSecondAfterARespawnIsQuiet)
{
    ASSERT_TRUE(VKR_AddBot("Kurt", "red", "2", kSoldier, WP_MP40, kfalse));
    gentity_t* bot = &g_entities[5];
    VKR_ClearBotInfo(5); // nothing left from an earlier test
    bot->health = 100;
    bot->client->ps.pm_type = PM_NORMAL;
    const struct
    {
        int sinceRespawn;
        int state, goal;
    } cases[] = {{50, BOTSTATE_IDLE, -1}, {500, BOTSTATE_MOVE, 3}, {999, BOTSTATE_MOVE, 3}};
    for (const auto& c : cases)
    {
        bot->client->respawnTime = level.time - c.sinceRespawn;
        bot->client->ps.persistant[PERS_ATTACKER] = 6;
        vkrBotInfo[5].goalNode = 3;
        int state = BOTSTATE_MOVE;
        usercmd_t cmd = {};
        VKR_BotStateActions(bot, &state, &cmd);
        EXPECT_EQ(state, c.state) << c.sinceRespawn;
        EXPECT_EQ(vkrBotInfo[5].goalNode, c.goal) << c.sinceRespawn;
        EXPECT_EQ(bot->client->ps.persistant[PERS_ATTACKER], -1) << c.sinceRespawn;
        EXPECT_EQ(cmd.forwardmove, 0) << c.sinceRespawn;
        EXPECT_EQ(cmd.rightmove, 0) << c.sinceRespawn;
        EXPECT_EQ(cmd.upmove, 0) << c.sinceRespawn;
        EXPECT_EQ(cmd.buttons, 0) << c.sinceRespawn;
    }
}

// A flag carrier that moved and then stood still past its 6 s stall time kills itself;
// moving keeps pushing the stall time on, and one that never moved waits.
TEST_F(BotRecords, AStalledCarrierKillsItself)
{
    ASSERT_TRUE(VKR_AddBot("Kurt", "red", "2", kSoldier, WP_MP40, kfalse));
    gentity_t* bot = &g_entities[5];
    VKR_ClearBotInfo(5); // nothing left from an earlier test
    bot->client->respawnTime = level.time - 5000;
    VKR_ClearNodes();
    vkrNodes[0].number = 0;
    vkrNodes[0].flags = 0x0080; // the axis capture node
    vkrNumNodes = 1;
    const struct
    {
        float speed;
        int stallTime; // from now; 0 for none
        bool dies;
        int stallAfter; // from now; 0 for none
    } cases[] = {
        {0, 0, false, 0},
        {0, 100, false, 100},
        {100, -1, false, 6000},
        {0, -1, true, -1},
    };
    for (const auto& c : cases)
    {
        bot->health = 100;
        bot->client->ps.stats[STAT_HEALTH] = 100;
        bot->client->ps.pm_type = PM_NORMAL;
        bot->client->ps.powerups[PW_REDFLAG] = level.time + 100000;
        VectorSet(bot->r.currentOrigin, 500, 0, 0);
        VectorSet(bot->client->ps.velocity, c.speed, 0, 0);
        vkrBotInfo_t* b = &vkrBotInfo[5];
        b->goalNode = 0;
        b->currentNode = b->lastNode = b->previousNode = -1;
        b->nextNode = 0;
        b->linkFlags = -1;
        b->stallTime = c.stallTime ? level.time + c.stallTime : 0;
        int state = BOTSTATE_CARRY;
        usercmd_t cmd = {};
        srand(7);
        VKR_BotStateActions(bot, &state, &cmd);
        EXPECT_EQ(bot->health <= 0, c.dies) << c.speed << " " << c.stallTime;
        EXPECT_EQ(b->stallTime, c.stallAfter ? level.time + c.stallAfter : 0)
            << c.speed << " " << c.stallTime;
    }
}

// Facing an enemy sets the aim-state mark of the movement code's stat word; a frame without
// an enemy clears it again. The word's other bits, such as the crouch latch, stay as they were.
TEST_F(BotRecords, FacingAnEnemySetsTheAimMarkAndAFrameWithoutOneClearsIt)
{
    const int kCrouchLatch = 0x10;
    ASSERT_TRUE(VKR_AddBot("Kurt", "red", "3", kSoldier, WP_MP40, kfalse));
    ASSERT_TRUE(VKR_AddBot("Hans", "blue", "3", kSoldier, WP_THOMPSON, kfalse));
    gentity_t* bot = &g_entities[5];
    gentity_t* other = &g_entities[6];
    VKR_ClearBotInfo(5);
    bot->health = other->health = 100;
    VectorSet(bot->r.currentOrigin, 0, 0, 0);
    VectorSet(other->r.currentOrigin, 300, 0, 0);
    int& word = bot->client->ps.stats[STAT_XP];
    word = kCrouchLatch;
    bot->enemy = other;
    int state = BOTSTATE_ATTACK;
    usercmd_t cmd = {};
    VKR_HandleAttackState(bot, &state, &cmd);
    EXPECT_EQ(word, kCrouchLatch | vkrAimActive);

    // the enemy gone and none in sight
    const float botvar = g_botvar.value;
    g_botvar.value = 0;
    other->health = 0;
    bot->enemy = nullptr;
    state = BOTSTATE_IDLE;
    cmd = usercmd_t{};
    srand(7);
    VKR_BotStateActions(bot, &state, &cmd);
    g_botvar.value = botvar;
    EXPECT_EQ(word, kCrouchLatch);
}

} // namespace
