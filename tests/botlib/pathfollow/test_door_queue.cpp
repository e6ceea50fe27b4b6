// The door queue shared by all bots: one bot at a time per door, in the order
// they came, never past a human in the doorway.
#include "PathWorld.h"

namespace
{
using AiState::VkrDoorQueue;

class DoorQueue : public ::testing::Test
{
  protected:
    VkrDoorQueue::Result Ask(int now, int bot, int botId, bool permit = true)
    {
        return queue.Request(now, bot, botId, 40, 7, permit);
    }
    VkrDoorQueue queue;
};

TEST_F(DoorQueue, FirstComerIsGrantedOnItsSecondRequestAndOthersQueueBehind)
{
    // never on the call that creates the ticket
    VkrDoorQueue::Result a = Ask(1000, 101, 1);
    EXPECT_EQ(a.rank, 0);
    EXPECT_FALSE(a.owner);
    const VkrDoorQueue::Result b = Ask(1050, 102, 2);
    EXPECT_EQ(b.rank, 1);
    const VkrDoorQueue::Result c = Ask(1060, 103, 3);
    EXPECT_EQ(c.rank, 2);

    a = Ask(1100, 101, 1);
    EXPECT_EQ(a.rank, 0);
    EXPECT_TRUE(a.owner);
    // the holder counts ahead of everybody
    EXPECT_EQ(Ask(1150, 102, 2).rank, 1);
    EXPECT_FALSE(Ask(1150, 102, 2).owner);
    EXPECT_EQ(Ask(1160, 103, 3).rank, 2);

    // the holder goes: the next in line gets the door on its next request
    queue.Release(101);
    EXPECT_EQ(Ask(1200, 102, 2).rank, 0);
    EXPECT_TRUE(Ask(1200, 102, 2).owner);
    EXPECT_EQ(Ask(1210, 103, 3).rank, 1);
}

TEST_F(DoorQueue, SameMillisecondArrivalsGoByGameId)
{
    Ask(1000, 201, 9);
    Ask(1000, 202, 4);
    EXPECT_EQ(Ask(1050, 201, 9).rank, 1);
    const VkrDoorQueue::Result low = Ask(1050, 202, 4);
    EXPECT_EQ(low.rank, 0);
    EXPECT_TRUE(low.owner);
}

TEST_F(DoorQueue, HumanInTheDoorwayHoldsEveryBack)
{
    Ask(1000, 101, 1, false);
    Ask(1000, 102, 2, false);
    for (int t = 1050; t < 3000; t += 50)
    {
        EXPECT_FALSE(Ask(t, 101, 1, false).owner);
        EXPECT_FALSE(Ask(t, 102, 2, false).owner);
    }
    // the doorway clears
    EXPECT_TRUE(Ask(3000, 101, 1, true).owner);
}

struct LimitCase
{
    const char* name;
    int firstAsk;
    int lastAsk;
    bool refused;
};

TEST_F(DoorQueue, TicketsExpireWithoutHeartbeatAndAfterTheirLimits)
{
    const LimitCase cases[] = {
        {"heartbeat within 2000 keeps the place", 1000, 3000, false},
        {"heartbeat after 2000 starts a new ticket", 1000, 3001, false},
    };
    for (const LimitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        queue.Clear();
        Ask(c.firstAsk, 101, 1);
        Ask(c.firstAsk + 10, 102, 2);
        const VkrDoorQueue::Result later = Ask(c.lastAsk, 102, 2);
        EXPECT_EQ(later.rank < 0, c.refused);
        // bot 101 stopped asking: after 2000 ms it no longer stands in line
        EXPECT_EQ(later.rank, c.lastAsk - c.firstAsk > VkrDoorQueue::HeartbeatMs ? 0 : 1);
    }

    // a waiting bot gives up after 60000 ms in line
    queue.Clear();
    Ask(0, 301, 1);
    Ask(0, 302, 2);
    int t = 0;
    for (; t < 60000; t += 1000)
    {
        Ask(t, 301, 1);
        ASSERT_GE(Ask(t, 302, 2).rank, 0) << t;
    }
    EXPECT_LT(Ask(60000, 302, 2).rank, 0);

    // a holder keeps the door at most 45000 ms
    queue.Clear();
    Ask(100, 401, 1);
    ASSERT_TRUE(Ask(200, 401, 1).owner);
    for (t = 1200; t < 45200; t += 1000)
        ASSERT_TRUE(Ask(t, 401, 1).owner) << t;
    EXPECT_LT(Ask(45200, 401, 1).rank, 0);
}

TEST_F(DoorQueue, ClockGoingBackClearsTheWholeQueue)
{
    Ask(5000, 101, 1);
    ASSERT_TRUE(Ask(5050, 101, 1).owner);
    Ask(5060, 102, 2);
    // a new map: time starts again
    const VkrDoorQueue::Result fresh = Ask(100, 102, 2);
    EXPECT_EQ(fresh.rank, 0);
    EXPECT_FALSE(fresh.owner);
    EXPECT_FALSE(queue.Get(0).owner && queue.Get(0).bot == 101);
    EXPECT_LT(queue.Request(-1, 102, 2, 40, 7, true).rank, 0);
}

TEST_F(DoorQueue, DifferentDoorsQueueApart)
{
    queue.Request(1000, 101, 1, 40, 7, true);
    queue.Request(1000, 102, 2, 50, 7, true);
    EXPECT_TRUE(queue.Request(1050, 101, 1, 40, 7, true).owner);
    EXPECT_TRUE(queue.Request(1050, 102, 2, 50, 7, true).owner);
}

// ---- bots at a door ---------------------------------------------------------

class DoorWaiting : public PathWorldTest
{
  protected:
    Path DoorPath()
    {
        Path path;
        Path::PathPoint& entry = AddWaypoint(path, Vector3f(200.f, 0.f, 0.f), 8.f, 2);
        entry.m_VkrDoor = DirectRecipe(Path::DOOR_ROLE_ENTRY);
        Path::PathPoint& exit = AddWaypoint(path, Vector3f(300.f, 0.f, 0.f), 8.f, 3);
        exit.m_VkrDoor = DirectRecipe(Path::DOOR_ROLE_EXIT);
        return path;
    }
};

TEST_F(DoorWaiting, BotsBehindTheHolderWaitBackFromTheDoorOnTheirIdsSide)
{
    DirectDoor();
    move = false;
    // another bot holds the door already
    AiState::vkrDoorQueue.Request(IGame::GetTime() - 100, 900, 8, 40, 7, true);
    AiState::vkrDoorQueue.Request(IGame::GetTime(), 900, 8, 40, 7, true);

    struct SideCase
    {
        int gameId;
        float side;
    };
    for (const SideCase& c : {SideCase{1, 1.f}, SideCase{2, -1.f}})
    {
        SCOPED_TRACE(c.gameId);
        bot->m_GameID = c.gameId;
        Stand(Vector3f(150.f, 0.f, 0.f));
        ASSERT_TRUE(follower->Goto(&user, DoorPath()));
        Frame(); // first queue frame: someone is ahead, so it looks for a spot
        // one bot ahead: 96 + 48 back from the entry and 64 to the side,
        // pulled to 32 from the bot
        const Vector3f spot(200.f - 144.f, 64.f * c.side, 0.f);
        Vector3f toward = spot - Feet();
        toward.Normalize();
        const Vector3f expected = bot->GetPosition() + toward * 32.f;
        EXPECT_NEAR(steering->GetTarget().X(), expected.X(), 0.01f);
        EXPECT_NEAR(steering->GetTarget().Y(), expected.Y(), 0.01f);
        EXPECT_FLOAT_EQ(steering->GetTargetRadius(), 6.f);
        EXPECT_EQ(steering->GetMoveMode(), Client::Walk);
        follower->Stop(true);
    }
}

TEST_F(DoorWaiting, ADeadHoldersTicketIsReleasedAtOnce)
{
    DirectDoor();
    move = false;
    // another bot holds the door, then dies
    AiState::vkrDoorQueue.Request(IGame::GetTime() - 100, 900, 8, 40, 7, true);
    AiState::vkrDoorQueue.Request(IGame::GetTime(), 900, 8, 40, 7, true);
    dead.insert(900);
    Stand(Vector3f(150.f, 0.f, 0.f));
    ASSERT_TRUE(follower->Goto(&user, DoorPath()));
    Frame();
    Frame();
    // the live bot is first in line and holds the door on its second request
    const int32_t self = bot->GetGameEntity().AsInt();
    bool holds = false;
    for (int i = 0; i < VkrDoorQueue::Capacity; ++i)
    {
        const VkrDoorQueue::Ticket& ticket = AiState::vkrDoorQueue.Get(i);
        EXPECT_FALSE(ticket.active && ticket.bot == 900);
        holds = holds || (ticket.active && ticket.bot == self && ticket.owner);
    }
    EXPECT_TRUE(holds);
}

TEST_F(DoorWaiting, HumanTeamMateInTheDoorwayKeepsTheBotOut)
{
    DirectDoor();
    move = false;
    // a living human of the bot's team, in the doorway
    engine.playerInfo.m_Players[5].m_Team = 1;
    engine.playerInfo.m_Players[5].m_Controller = Human;
    engine.position[0] = 250.f;
    engine.position[1] = 20.f;
    engine.position[2] = 10.f;
    Stand(Vector3f(190.f, 0.f, 0.f));
    ASSERT_TRUE(follower->Goto(&user, DoorPath()));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Frame(), State::State_Busy);
    EXPECT_FALSE(AiState::vkrDoorQueue.Get(0).owner);
    EXPECT_EQ(follower->GetDoorPhase(), 0);

    // out of the doorway (57 to the side): the door is granted
    engine.position[1] = 57.f;
    Frame();
    Frame();
    EXPECT_TRUE(AiState::vkrDoorQueue.Get(0).owner);
}
} // namespace
