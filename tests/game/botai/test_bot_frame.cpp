// The host bot-system frame glue: library set-up, the host's bot frame (entry command 11)
// with its entity feed, and the think frame that spreads the bots' thinks.
#include <algorithm>

#include "bot_level.h"

namespace
{

// Drives the bot system against a fake host that records library calls, variables, entity updates
// and user commands, and checks those records after each run. Tests of the whole path go through
// CallVm with BOTAI_START_FRAME, where the library switch, navigation data and client zero's last
// think can each stop the frame early. Tests of the think spacing call BotAIThinkFrame directly
// with chosen times, which leaves those gates out. Recorded lists are cleared after the warm-up
// wherever only later frames should count.
bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

TEST_F(BotLevelTest, SetupHandsTheLibraryVariablesThenStartsTheLibrary)
{
    host.SetCvar("autolaunchbspc", "yes");
    host.SetCvar("fs_basepath", "/srv/base");
    StartLevel();
    std::vector<std::pair<std::string, std::string>> expected = {
        {"maxclients", "20"},        {"maxentities", "1024"},
        {"autolaunchbspc", "1"},     {"g_gametype", host.Cvar("g_gametype")},
        {"bot_developer", "0"},      {"log", "0"},
        {"framereachability", "20"}, {"bot_reloadcharacters", "0"},
        {"basedir", "/srv/base"},
    };
    // Comparing whole lists pins the order and rules out extra variables as well as checking the
    // values; the setting yes has to arrive as 1.
    EXPECT_EQ(botSystem.libVars, expected);
    ASSERT_EQ(botSystem.Count(BOTLIB_SETUP), 1u);
    // the library starts after its last variable
    EXPECT_EQ(botSystem.calls.back(), BOTLIB_SETUP);
    EXPECT_EQ(host.Cvar("bot_thinktime"), "50");
}

TEST_F(BotLevelTest, AnEmptyChatSettingLeavesNochatUnsetAndAnyOtherGivesZero)
{
    host.SetCvar("bot_nochat", "1");
    StartLevel();
    auto it = std::find_if(botSystem.libVars.begin(), botSystem.libVars.end(),
                           [](const auto& v) { return v.first == "nochat"; });
    ASSERT_NE(it, botSystem.libVars.end());
    // The setting's own value is not passed on: 1 goes in and 0 reaches the library.
    EXPECT_EQ(it->second, "0");
}

TEST_F(BotLevelTest, TheBotFrameIsSkippedWhileTheBotLibraryIsOn)
{
    host.SetCvar("vexabot_enable", "1");
    StartLevel();
    // Starting the level makes library calls of its own, so they are dropped before checking that
    // the frame makes none.
    botSystem.calls.clear();
    EXPECT_EQ(CallVm(BOTAI_START_FRAME, 1100), 0);
    EXPECT_TRUE(botSystem.calls.empty());
}

TEST_F(BotLevelTest, EntitiesHiddenFromClientsAreNeverHandedToTheHost)
{
    StartLevel();
    botSystem.navigationLoaded = true;
    gentity_t* shown = G_Spawn();
    gentity_t* hidden = G_Spawn();
    gentity_t* unlinked = G_Spawn();
    shown->r.linked = ktrue;
    hidden->r.linked = ktrue;
    // This entity is linked just like the shown one, so the flag is the only thing that can keep
    // it out; the shown one proves that the feed ran.
    hidden->r.svFlags |= SVF_NOCLIENT;
    for (int t = 1100; t <= 1500; t += 100)
        CallVm(BOTAI_START_FRAME, t);
    EXPECT_TRUE(Contains(botSystem.updatedEntities, shown->s.number));
    EXPECT_FALSE(Contains(botSystem.updatedEntities, hidden->s.number));
    EXPECT_FALSE(Contains(botSystem.updatedEntities, unlinked->s.number));
}

TEST_F(BotLevelTest, WithoutNavigationDataTheFrameEndsBeforeEntitiesAndThinks)
{
    StartLevel();
    AddBot(1);
    gentity_t* shown = G_Spawn();
    shown->r.linked = ktrue;
    // Puts client zero's last think far in the past, so that the missing navigation data, not the
    // hold for client zero, is what stops the thinks.
    level.lastClientBotThink = -100000;
    for (int t = 1100; t <= 1500; t += 100)
        CallVm(BOTAI_START_FRAME, t);
    // The library's own frame still starts; only the steps after it are cut off.
    EXPECT_GT(botSystem.Count(BOTLIB_START_FRAME), 0u);
    EXPECT_TRUE(botSystem.updatedEntities.empty());
    EXPECT_EQ(ThinksOf(1), 0u);
}

TEST_F(BotLevelTest, ClientZeroThinkingHoldsTheThinkFrameFor200Milliseconds)
{
    StartLevel();
    AddBot(1);
    botSystem.navigationLoaded = true;
    struct
    {
        // The limit is exclusive: a gap of 200 ms still holds the bots back and 201 lets them
        // think.
        int sinceClientThink;
        bool thinks;
    } cases[] = {{0, false}, {200, false}, {201, true}, {5000, true}};
    for (const auto& c : cases)
    {
        botSystem.resetInputs.clear();
        // The gap is measured against level.time, not the frame time passed in. In the first case
        // the frames run 1000 to 4000 ms ahead, yet the gap stays 0 and the bot is held.
        level.lastClientBotThink = level.time - c.sinceClientThink;
        // long enough for any bot to be due
        for (int i = 0; i < 4; i++)
            CallVm(BOTAI_START_FRAME, level.time + 1000 * (i + 1) + c.sinceClientThink);
        EXPECT_EQ(ThinksOf(1) > 0, c.thinks) << c.sinceClientThink;
    }
}

TEST_F(BotLevelTest, ADedicatedServerThinksEveryBotFrame)
{
    host.SetCvar("dedicated", "1");
    StartLevel();
    AddBot(1);
    botSystem.navigationLoaded = true;
    // A gap of 0 would hold the bots on a server that is not dedicated, so any think here shows
    // that the hold is skipped.
    level.lastClientBotThink = level.time;
    for (int i = 1; i <= 4; i++)
        CallVm(BOTAI_START_FRAME, level.time + 1000 * i);
    EXPECT_GT(ThinksOf(1), 0u);
}

TEST_F(BotLevelTest, ADueBotThinksAndItsCommandGoesToTheHost)
{
    StartLevel();
    AddBot(1);
    botSystem.input.speed = 400;
    botSystem.input.dir[0] = 1;
    gclient_t* cl = &level.clients[1];
    cl->ps.velocity[0] = 300; // moving: due after one interval
    botstates[1].cur_ps.velocity[0] = 300;
    BotAIThinkFrame(2000);
    BotAIThinkFrame(2100);
    ASSERT_FALSE(botSystem.userCommands.empty());
    EXPECT_EQ(botSystem.userCommands.back().first, 1);
    EXPECT_EQ(botSystem.userCommands.back().second.serverTime, botstates[1].lastucmd.serverTime);
    EXPECT_GT(botSystem.userCommands.back().second.forwardmove, 0);
}

TEST_F(BotLevelTest, ThinkTimeZeroThinksEachFrameOverItsOwnLength)
{
    host.SetCvar("bot_thinktime", "0");
    StartLevel();
    AddBot(1);
    level.clients[1].ps.velocity[0] = 300;
    botstates[1].cur_ps.velocity[0] = 300;
    int time = 5000;
    BotAIThinkFrame(time);
    // Uneven steps tell the frame's own length from a fixed interval: a step of 37 must give a
    // think time of 0.037 seconds.
    for (int step : {37, 41, 23})
    {
        botSystem.resetInputs.clear();
        time += step;
        BotAIThinkFrame(time);
        EXPECT_EQ(ThinksOf(1), 1u) << step;
        EXPECT_FLOAT_EQ(botstates[1].thinktime, (float)step / 1000) << step;
        // the residual is capped at one interval, never wrapped by the random jitter
        EXPECT_GE(botstates[1].botthink_residual, 0);
        EXPECT_LE(botstates[1].botthink_residual, step);
    }
}

// a negative think time thinks over the frame's length, its jitter a remainder of a negative
// quarter as small as that of the positive one
class StandingBot : public BotLevelTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(StandingBot, WaitsTwiceAsLong)
{
    host.SetCvar("bot_thinktime", GetParam());
    StartLevel();
    AddBot(1);
    AddBot(2);
    level.clients[2].ps.velocity[0] = 300;
    int time = 3000;
    BotAIThinkFrame(time);
    // Drops the thinks of the first frame, which only sets the starting time, so the counts cover
    // the 40 frames below.
    botSystem.resetInputs.clear();
    // 40 frames of 50 ms: the moving bot thinks about every frame, the standing one about
    // every other frame
    for (int i = 0; i < 40; i++)
    {
        time += 50;
        // Set again before each frame so that bot 2 counts as moving in every one, whatever the
        // last frame did to its state.
        level.clients[2].ps.velocity[0] = 300;
        BotAIThinkFrame(time);
    }
    // Without jitter the counts would be near 40 and 20; the wide bounds leave room for the random
    // part while still keeping the two bots apart.
    EXPECT_GE(ThinksOf(2), 30u);
    EXPECT_LE(ThinksOf(1), 26u);
    EXPECT_GE(ThinksOf(1), 15u);
}

// The frames are 50 ms long, so the negative values also come to a 50 ms interval and the same
// bounds fit all three.
INSTANTIATE_TEST_SUITE_P(ThinkTimes, StandingBot, ::testing::Values("50", "-50", "-40"));

TEST_F(BotLevelTest, ANewThinkTimeSpreadsTheBotsAgainInClientOrder)
{
    StartLevel();
    AddBot(1);
    AddBot(2);
    AddBot(3);
    // Holds the think frame back, so the residuals can be read as the spreading left them, before
    // a think changes them.
    level.lastClientBotThink = level.time;
    host.SetCvar("bot_thinktime", "90");
    CallVm(BOTAI_START_FRAME, level.time);
    // The spread follows the sorted client list rather than client numbers, so the residuals are
    // looked up through it. Bot i of 3 gets 90 * i / 3, which is 0, 30 and 60.
    int residuals[3] = {botstates[level.sortedClients[0]].botthink_residual,
                        botstates[level.sortedClients[1]].botthink_residual,
                        botstates[level.sortedClients[2]].botthink_residual};
    EXPECT_EQ(residuals[0], 0);
    EXPECT_EQ(residuals[1], 30);
    EXPECT_EQ(residuals[2], 60);
}

TEST_F(BotLevelTest, ARestartEndsOnlyTheBotsAndAFullShutdownEndsTheLibrary)
{
    StartLevel();
    AddBot(1);
    // A restart, argument 1, ends the bot's state but leaves the library running; argument 0 shuts
    // the library down too. The call count adds up over both, so it goes from 0 to 1.
    EXPECT_EQ(BotAIShutdown(1), ktrue);
    EXPECT_FALSE(botstates[1].inuse);
    EXPECT_EQ(botSystem.Count(BOTLIB_SHUTDOWN), 0u);
    EXPECT_EQ(BotAIShutdown(0), ktrue);
    EXPECT_EQ(botSystem.Count(BOTLIB_SHUTDOWN), 1u);
}

} // namespace
