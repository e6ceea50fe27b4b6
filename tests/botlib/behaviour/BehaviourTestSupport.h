// A connected bot of the library against the stand-in engine, for the
// behaviour states that act on a bot's view and movement.
#pragma once

#include "../core/CoreTestSupport.h"

#include "IGame.h"

class BehaviourTest : public CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        folder.Write("nav/testmap.way", OneWaypointFile());
        Initialise();
        Event_SystemClientConnected joined = {1, True, 1, 1};
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
        bot = g_GameManager->GetGame()->GetClientByIndex(1);
        ASSERT_TRUE(bot);
        Frame();
    }

    // one library frame of 50 ms: the bot reads its position and facing
    void Frame()
    {
        engine.gameTime += 50;
        BotUpdate();
    }

    Vector3f Eye() { return bot->GetEyePosition(); }
    Vector3f DirectionTo(const Vector3f& point)
    {
        Vector3f dir = point - Eye();
        dir.Normalize();
        return dir;
    }

    ClientPtr bot;
};
