// A level in the fake host with the bots on and the bot-system double answering.
#pragma once

#include "bot_system_double.h"
#include "server_fixture.h"

class BotLevelTest : public ServerTest
{
  protected:
    BotSystemDouble botSystem;

    void SetUp() override
    {
        ServerTest::SetUp();
        botSystem.Install();
        host.SetCvar("bot_enable", "1");
    }

    // a connected bot client whose AI record is set up on `team`
    void AddBot(int clientNum, const char* team = "allies")
    {
        host.userinfo[clientNum] = "\\name\\Bot" + std::to_string(clientNum);
        ASSERT_EQ(CallVm(GAME_CLIENT_CONNECT, clientNum, ktrue, ktrue), 0);
        CallVm(GAME_CLIENT_BEGIN, clientNum);
        bot_settings_t settings = {};
        strcpy(settings.characterfile, "bots/default_c.c");
        settings.skill = 3;
        strcpy(settings.team, team);
        ASSERT_EQ(BotAISetupClient(clientNum, &settings), 1);
    }

    size_t ThinksOf(int clientNum) const
    {
        size_t n = 0;
        for (int c : botSystem.resetInputs)
            n += c == clientNum;
        return n;
    }
};
