// The HUD's text blocks: follow and deployment lines, key prompts, lives, team chat and the
// objective description.
#include <cstdlib>

#include "cg_display.h"
#include "hud_host.h"

extern vmCvar_t cg_redlimbotime, cg_bluelimbotime;

namespace hudtest
{
namespace
{

class HudMessageTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot();
        host.setConfigstring(0, "\\g_gametype\\2");
        trap_GetGameState(&cgs.gameState);
        cgs.gametype = 2;
        K_strncpyz(cgs.clientinfo[4].name, "Medic", sizeof(cgs.clientinfo[4].name));
    }
    // every glyph painted since the last clearDrawing, in order, without the black shadows
    std::string paintedText()
    {
        std::string out;
        bool shadow = false;
        for (const HostRenderCall& c : drawing())
        {
            if (c.op == HOST_RENDER_SET_COLOR)
                shadow = c.v[0] == 0 && c.v[1] == 0 && c.v[2] == 0;
            if (c.op != HOST_RENDER_STRETCH_PIC || shadow)
                continue;
            std::string name = shaderName(c.handle);
            size_t us = name.rfind('_');
            if (name.rfind("fonts/", 0) == 0 && us != std::string::npos)
                out += (char)std::atoi(name.c_str() + us + 1);
        }
        return out;
    }
};

TEST_F(HudMessageTest, DeploymentCountIsOneMoreThanTheWholeSecondsToTheWave)
{
    cg.snap->ps.pm_flags = CG_PMF_FOLLOW | CG_PMF_LIMBO;
    cg.snap->ps.clientNum = 4;
    cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
    cg.snap->ps.persistant[PERS_RESPAWNS_LEFT] = 3;
    cgs.levelStartTime = 1000;
    ASSERT_EQ(cg_redlimbotime.integer, 30000);
    // 1 + 0.001 x (30000 - time since the start mod 30000), truncated
    struct
    {
        int time, seconds;
    } cases[] = {{1000, 31}, {1001, 30}, {15999, 16}, {30999, 1}, {31000, 31}, {45678, 16}};
    for (const auto& c : cases)
    {
        cg.time = c.time;
        clearDrawing();
        ASSERT_TRUE(CG_DrawFollow());
        std::string text = paintedText();
        EXPECT_EQ(text.rfind("Deploying in " + std::to_string(c.seconds) + " seconds", 0), 0u)
            << c.time << ": " << text;
        EXPECT_NE(text.find("(Following Medic)"), std::string::npos);
    }
}

TEST_F(HudMessageTest, ZeroLimboTimeFromTheServerMeansNoWave)
{
    cg.snap->ps.pm_flags = CG_PMF_FOLLOW | CG_PMF_LIMBO;
    cg.snap->ps.persistant[PERS_TEAM] = TEAM_ALLIES;
    cg.snap->ps.persistant[PERS_RESPAWNS_LEFT] = 1;
    // the limbo-time entries have no cvar name: set the mirror as the server information does
    cg_bluelimbotime.integer = 0;
    ASSERT_TRUE(CG_DrawFollow());
    EXPECT_EQ(paintedText().rfind("Deploying in 0 seconds", 0), 0u);
}

TEST_F(HudMessageTest, FollowingAPlayerAlive)
{
    cg.snap->ps.pm_flags = CG_PMF_FOLLOW;
    cg.snap->ps.clientNum = 4;
    ASSERT_TRUE(CG_DrawFollow());
    EXPECT_EQ(paintedText(), "FollowingMedic");
    cg.snap->ps.pm_flags = 0;
    EXPECT_FALSE(CG_DrawFollow());
}

TEST_F(HudMessageTest, InGameTypeFiveALimboFollowerGetsOnlyTheFollowLine)
{
    cgs.gametype = 5;
    cg.snap->ps.pm_flags = CG_PMF_FOLLOW | CG_PMF_LIMBO;
    cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
    cg.snap->ps.persistant[PERS_RESPAWNS_LEFT] = 3;
    cg.snap->ps.clientNum = 4;
    ASSERT_TRUE(CG_DrawFollow());
    // no deployment line, the follow line where it always stands
    EXPECT_EQ(paintedText(), "(Following Medic)");
    std::vector<float> ys;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && shaderName(c.handle).rfind("fonts/", 0) == 0)
            ys.push_back(c.v[1]);
    ASSERT_FALSE(ys.empty());
    // the same place as under the deployment line of another game type
    clearDrawing();
    cgs.gametype = 2;
    ASSERT_TRUE(CG_DrawFollow());
    std::vector<float> deployYs;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && shaderName(c.handle).rfind("fonts/", 0) == 0)
            deployYs.push_back(c.v[1]);
    EXPECT_GT(ys.back(), deployYs.front());
    EXPECT_FLOAT_EQ(ys.back(), deployYs.back());
    // the local player's own view in limbo draws nothing there
    clearDrawing();
    cgs.gametype = 5;
    cg.snap->ps.clientNum = cg.clientNum;
    ASSERT_TRUE(CG_DrawFollow());
    EXPECT_EQ(paintedText(), "");
}

TEST_F(HudMessageTest, UnboundDeployPromptNamesEscape)
{
    cgs.clientinfo[0].team = TEAM_SPECTATOR;
    CG_DrawSpectatorMessage();
    std::string text = paintedText();
    EXPECT_NE(text.find("Press ESCAPE to open Deploy Menu"), std::string::npos) << text;
}

// the spectator prompt reads the binding table again from the host, at most once a second
TEST_F(HudMessageTest, SpectatorPromptRefreshesTheBindingsAtMostOnceASecond)
{
    CG_InitDisplayContext(); // as the module's start-up does
    cgs.clientinfo[0].team = TEAM_SPECTATOR;
    // "+forward" is a row of the table the prompt itself never names
    auto tableReads = [&]
    {
        int n = 0;
        for (const HostCallRecord& c : host.callLog())
            n += c.number == CG_KEY_BINDINGTOKEYS && c.text == "+forward";
        return n;
    };
    const struct
    {
        int time, reads;
    } frames[] = {{5000, 1}, {5500, 1}, {5999, 1}, {6000, 2}, {6999, 2}, {7000, 3}};
    host.clearCallLog();
    for (const auto& f : frames)
    {
        cg.time = f.time;
        CG_DrawSpectatorMessage();
        EXPECT_EQ(tableReads(), f.reads) << f.time;
    }
    // a player in the game is not prompted and nothing is read
    cgs.clientinfo[0].team = TEAM_AXIS;
    cg.time = 9000;
    CG_DrawSpectatorMessage();
    EXPECT_EQ(tableReads(), 3);
}

TEST_F(HudMessageTest, LivesCounterShowsHelmetAndClampedCount)
{
    cg.snap->ps.persistant[PERS_RESPAWNS_LEFT] = 1234;
    cg.snap->ps.persistant[PERS_TEAM] = TEAM_ALLIES;
    CG_DrawLivesLeft();
    std::vector<int> handles;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC)
            handles.push_back(c.handle);
    std::vector<int> want = {cgHudMedia.hudAlliedHelmet, cgHudMedia.numberShaders[9],
                             cgHudMedia.numberShaders[9], cgHudMedia.numberShaders[9]};
    EXPECT_EQ(handles, want);
    clearDrawing();
    cg.snap->ps.persistant[PERS_RESPAWNS_LEFT] = -1;
    CG_DrawLivesLeft();
    EXPECT_TRUE(drawing().empty());
}

TEST_F(HudMessageTest, NinthTeamChatLineReusesTheFirstSlot)
{
    for (int i = 0; i < 9; i++)
    {
        int slot = i % 8;
        K_strncpyz(cgMessages.teamChatMsgs[slot], va("m%d", i), CG_TEAMCHAT_WIDTH);
        cgMessages.teamChatMsgTimes[slot] = cg.time;
        cgMessages.teamChatPos++;
    }
    CG_DrawTeamInfo();
    EXPECT_EQ(paintedText(), "m8m7m6m5m4m3m2m1");
}

TEST_F(HudMessageTest, ObjectiveTextIndexFromTheSnapshotIsBounded)
{
    cgs.clientinfo[0].team = TEAM_AXIS;
    for (int holdable : {-5, 80, 100000})
    {
        cg.snap->ps.holdable[13] = holdable;
        CG_DrawObjectiveDesc();
    }
    EXPECT_TRUE(host.errorText().empty());
}

} // namespace
} // namespace hudtest
