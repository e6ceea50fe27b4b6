// The lines around a round (warmup countdown and beeps, waiting line and ready hint), the
// intermission's automatic demo stop, the level-shot fade, the connection warning, and the
// mortar's command-map markers.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cg_deploy.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

// Calls the drawing code and judges it by what reached the host: drawing() holds the render calls
// since the last clearDrawing, and the helpers pick text, pictures and alpha out of them. A colour
// stays in force until the next one is set, so order matters when they walk the calls. SetUp
// clears last, so its own calls are not counted.
class TimersTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        CG_LimboPanel_Init();
        setSnapshot();
        cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
        cg.warmupCount = -1;
        clearDrawing();
    }
    // every glyph painted since the last clearDrawing, without the black shadows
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
            // The number after the last underscore of a font shader's name is the character code:
            // a name ending in _65 adds an A.
            size_t us = name.rfind('_');
            if (name.rfind("fonts/", 0) == 0 && us != std::string::npos)
                out += (char)std::atoi(name.c_str() + us + 1);
        }
        return out;
    }
    int beeps()
    {
        int n = 0;
        for (const HostSoundCall& s : host.sounds())
            if (s.sfx == cgDeployMedia.vkrCountBeep && s.channel == 7)
                n++;
        return n;
    }
    int picturesOf(qhandle_t shader)
    {
        int n = 0;
        for (const HostRenderCall& c : drawing())
            if ((c.op == HOST_RENDER_STRETCH_PIC || c.op == HOST_RENDER_ROTATED_PIC) &&
                c.handle == shader)
                n++;
        return n;
    }
    // the alpha set before the last picture of this shader
    float alphaOf(qhandle_t shader)
    {
        // -1 remains if the shader was not drawn; the last picture wins when there are several.
        float alpha = -1, current = 1;
        for (const HostRenderCall& c : drawing())
        {
            if (c.op == HOST_RENDER_SET_COLOR)
                current = c.v[3];
            if ((c.op == HOST_RENDER_STRETCH_PIC || c.op == HOST_RENDER_ROTATED_PIC) &&
                c.handle == shader)
                alpha = current;
        }
        return alpha;
    }
};

TEST_F(TimersTest, CountdownShowsTheSecondsLeftPlusOne)
{
    // Whole seconds left plus one: 10200 ms gives 10 + 1, 9999 ms gives 9 + 1 and 400 ms gives 0 +
    // 1.
    struct
    {
        int left;
        const char* text;
    } cases[] = {{10200, "(WARMUP) Match begins in: 11"},
                 {9999, "(WARMUP) Match begins in: 10"},
                 {400, "(WARMUP) Match begins in: 1"}};
    for (const auto& c : cases)
    {
        clearDrawing();
        cg.warmup = cg.time + c.left;
        CG_DrawWarmup();
        EXPECT_EQ(paintedText(), c.text);
    }
    EXPECT_EQ(vkr_uiCoordinates, 0);
}

TEST_F(TimersTest, CountdownCountsFarEndsAndAcrossTheWrapOfTheClock)
{
    // The time left is the difference of two clock values and may run across the wrap. A start
    // already past counts as 0 ms left, so the last case reads 1; -1000 ms taken as it is would
    // give 0.
    struct
    {
        int time, warmup;
        const char* text;
    } cases[] = {
        {50000, 50000 + 200000000, "(WARMUP) Match begins in: 200001"},
        // the clock is about to wrap; the match starts 5001 ms later, past the wrap
        {2147483647 - 1000, -2147483647 - 1 + 4000, "(WARMUP) Match begins in: 6"},
        {50000, 49000, "(WARMUP) Match begins in: 1"},
    };
    for (const auto& c : cases)
    {
        clearDrawing();
        cg.time = c.time;
        cg.warmup = c.warmup;
        CG_DrawWarmup();
        EXPECT_EQ(paintedText(), c.text);
    }
}

TEST_F(TimersTest, CountdownBeepsAtThreeTwoAndOne)
{
    // The loop counts from 50000, so this start time fits only while the base fixture leaves the
    // clock there. At 16 ms a frame a second is drawn some 60 times, yet it may beep once at most.
    cg.warmup = cg.time + 5000;
    for (int t = 0; t < 5000; t += 16)
    {
        cg.time = 50000 + t;
        CG_DrawWarmup();
    }
    EXPECT_EQ(beeps(), 3);
}

TEST_F(TimersTest, WaitingLineCountsPlayersAndAsksToTypeReadyWithoutABoundKey)
{
    cgs.gamestate = GS_WARMUP;
    cgs.minclients = 1;
    CG_DrawWarmup();
    // The two lines are painted one after the other, so they run together here.
    EXPECT_EQ(paintedText(), "WARMUP: Waiting on 1 playerType \\ready in the console to start");
    clearDrawing();
    cgs.minclients = 2;
    cg.snap->ps.persistant[PERS_TEAM] = TEAM_SPECTATOR; // no hint for a spectator
    CG_DrawWarmup();
    EXPECT_EQ(paintedText(), "WARMUP: Waiting on 2 players");
    clearDrawing();
    cgs.gamestate = 0;
    CG_DrawWarmup();
    EXPECT_EQ(paintedText(), "");
}

TEST_F(TimersTest, IntermissionStopsTheDemoOnceAfterFiveSeconds)
{
    setCvar("cg_autoAction", "7");
    // The code under test reads the copy in cg_autoAction, which takes the new value at this
    // update.
    trap_Cvar_Update(&cg_autoAction);
    auto stops = [&]()
    {
        int n = 0;
        for (const std::string& c : host.consoleCommands())
            if (c == "stoprecord\n")
                n++;
        return n;
    };
    // The wait runs from the first frame at 50000: at 5000 ms nothing is sent yet, at 5500 the
    // stop goes out, and at 6000 it must not go out again.
    for (int t = 0; t <= 6000; t += 500)
    {
        cg.time = 50000 + t;
        CG_DrawIntermission();
        EXPECT_EQ(stops(), t > 5000 ? 1 : 0) << t;
    }
    EXPECT_TRUE(cg.latchAutoActions);
}

// an intermission in the last seconds of the clock's range waits for its deadlines
TEST_F(TimersTest, IntermissionAtTheEndOfTheClockSendsNothingAtOnce)
{
    setCvar("cg_autoAction", "3"); // demo stop and screenshot
    trap_Cvar_Update(&cg_autoAction);
    size_t before = host.consoleCommands().size();
    // Five seconds after INT_MAX - 4000 does not fit an int. A deadline wrapped to a negative
    // number and compared by value would count as reached, on the first frame or on the next one
    // 16 ms later.
    for (int t : {INT_MAX - 4000, INT_MAX - 3984})
    {
        cg.time = t;
        CG_DrawIntermission();
    }
    EXPECT_EQ(host.consoleCommands().size(), before);
}

TEST_F(TimersTest, LevelshotFadesOutOverTwoSecondsForASpectator)
{
    cg.snap->ps.persistant[PERS_TEAM] = TEAM_SPECTATOR;
    cg.levelshotFadeStart = cg.time;
    CG_DrawLevelShotFade();
    EXPECT_FLOAT_EQ(alphaOf(cgDeployMedia.levelshotShader), 1.0f);
    clearDrawing();
    // Alpha falls evenly over 2000 ms, so half is left at 1000; at 2001 ms the picture is not
    // drawn at all.
    cg.time += 1000;
    CG_DrawLevelShotFade();
    EXPECT_FLOAT_EQ(alphaOf(cgDeployMedia.levelshotShader), 0.5f);
    clearDrawing();
    cg.time += 1001;
    CG_DrawLevelShotFade();
    EXPECT_EQ(picturesOf(cgDeployMedia.levelshotShader), 0);
    // a player in the game sees no level shot
    cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
    cg.time = cg.levelshotFadeStart;
    CG_DrawLevelShotFade();
    EXPECT_EQ(picturesOf(cgDeployMedia.levelshotShader), 0);
}

TEST_F(TimersTest, ConnectionWarningWhenTheOldCommandIsNotAcknowledged)
{
    // Seventy commands make sure that the one 63 before the current exists, the oldest in a window
    // of 64. The warning needs a commandTime before that command's time; an equal one is enough to
    // keep the icon away.
    for (int i = 0; i < 70; i++)
    {
        usercmd_t cmd = {};
        cmd.serverTime = 40000 + i * 10;
        host.addUserCmd(cmd);
    }
    int oldest = host.userCmd(host.currentCmdNumber() - 63)->serverTime;
    // Bit 0x200 flips every 512 ms. 50000 has it set, so clearing it gives 49488.
    cg.time = 50000 & ~0x200; // the icon's blink is on
    cg.snap->ps.commandTime = oldest - 1;
    CG_DrawDisconnect();
    EXPECT_EQ(picturesOf(cgDeployMedia.disconnectIcon), 1);
    clearDrawing();
    cg.snap->ps.commandTime = oldest;
    CG_DrawDisconnect();
    EXPECT_EQ(picturesOf(cgDeployMedia.disconnectIcon), 0);
    cg.snap->ps.commandTime = oldest - 1;
    cg.serverRespawning = ktrue;
    CG_DrawDisconnect();
    EXPECT_EQ(picturesOf(cgDeployMedia.disconnectIcon), 0);
}

// ---- mortar markers

class MortarMarkerTest : public TimersTest
{
  protected:
    void SetUp() override
    {
        TimersTest::SetUp();
        // The left edge is x -1024 and the top edge y 1024, so the y scale is negative: (512 -
        // 1024) * -1 / 2048 is a quarter down.
        cg.mapcoordsMins[0] = -1024;
        cg.mapcoordsMins[1] = 1024;
        cg.mapcoordsMaxs[0] = 1024;
        cg.mapcoordsMaxs[1] = -1024;
        cg.mapcoordsScale[0] = 1.0f / 2048;
        cg.mapcoordsScale[1] = -1.0f / 2048;
        // Old enough to be past the fade, so a request shows only where a test sets its time.
        for (int i = 0; i < MAX_CLIENTS; i++)
            cg.artilleryRequestTime[i] = -99999;
        // -1 means no predicted impact; 0 would count as one.
        cg.mortarImpactTime = -1;
        COM_BitSet(cg.snap->ps.weapons, 60);
    }
};

TEST_F(MortarMarkerTest, ArtilleryRequestShowsFor25SecondsThenFadesOverFive)
{
    // The fade is (30000 - age) / 5000: 27500 gives 0.5 and 29999 gives 0.0002. At 30000 the
    // marker is gone rather than drawn with alpha 0.
    struct
    {
        int age;
        float alpha; // -1: not drawn
    } cases[] = {{1000, 1.0f}, {25000, 1.0f}, {27500, 0.5f}, {29999, 0.0002f}, {30000, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.age);
        clearDrawing();
        cg.artilleryRequestTime[5] = cg.time - c.age;
        cg.artilleryRequestPos[5][0] = 0;
        cg.artilleryRequestPos[5][1] = 0;
        CG_DrawMortarMarker(100, 50, 200, 200, nullptr);
        if (c.alpha < 0)
            EXPECT_EQ(picturesOf(cgDeployMedia.ccMortarTarget), 0);
        else
            EXPECT_NEAR(alphaOf(cgDeployMedia.ccMortarTarget), c.alpha, 1e-4);
    }
}

TEST_F(MortarMarkerTest, RequestIsPlacedOnTheMapCentredOnItsPosition)
{
    cg.artilleryRequestTime[0] = cg.time;
    cg.artilleryRequestPos[0][0] = 512; // three quarters across, a quarter down
    cg.artilleryRequestPos[0][1] = 512;
    CG_DrawMortarMarker(100, 50, 200, 200, nullptr);
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && c.handle == cgDeployMedia.ccMortarTarget)
        {
            // The map is 200 wide and starts at 100, 50, so the centre is 250, 100; half the 16
            // unit size comes off for the corner. CG_AdjustFrom640 then brings it to the units of
            // the recorded calls.
            float x = 100 + 150 - 8, y = 50 + 50 - 8, w = 16, h = 16;
            CG_AdjustFrom640(&x, &y, &w, &h);
            EXPECT_NEAR(c.v[0], x, 0.01f);
            EXPECT_NEAR(c.v[1], y, 0.01f);
        }
    // With no matching picture the checks in the loop would not have run, so the count is needed
    // as well.
    EXPECT_EQ(picturesOf(cgDeployMedia.ccMortarTarget), 1);
}

TEST_F(MortarMarkerTest, SwitchingAwayFromTheMortarClearsThePrediction)
{
    cg.lastFiredWeapon = 60;
    cg.mortarImpactTime = cg.time;
    cg.snap->ps.weapon = 60;
    CG_DrawMortarMarker(100, 50, 200, 200, nullptr);
    EXPECT_EQ(picturesOf(cgDeployMedia.ccMortarHit), 1);
    clearDrawing();
    // Drawing with another weapon in hand writes 0 to mortarImpactTime, not -1, so the marker is
    // back when weapon 60 returns.
    cg.snap->ps.weapon = 10;
    CG_DrawMortarMarker(100, 50, 200, 200, nullptr);
    EXPECT_EQ(picturesOf(cgDeployMedia.ccMortarHit), 0);
    EXPECT_EQ(cg.mortarImpactTime, 0);
    cg.snap->ps.weapon = 60;
    CG_DrawMortarMarker(100, 50, 200, 200, nullptr);
    EXPECT_EQ(picturesOf(cgDeployMedia.ccMortarHit), 1); // time 0 is still a prediction
}

TEST_F(MortarMarkerTest, OutOfMapImpactIsHalfSeenAndPulledInsideTheEdge)
{
    cg.lastFiredWeapon = 60;
    cg.mortarImpactTime = cg.time;
    cg.snap->ps.weapon = 60;
    cg.mortarImpactOutOfMap = ktrue;
    cg.mortarImpactPos[0] = 1024; // the right edge
    cg.mortarImpactPos[1] = 0;
    CG_DrawMortarMarker(100, 50, 200, 200, nullptr);
    // alphaOf gives -1 without a picture, so this also keeps the loop below from passing with
    // nothing to check.
    EXPECT_FLOAT_EQ(alphaOf(cgDeployMedia.ccMortarHit), 0.5f);
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_ROTATED_PIC && c.handle == cgDeployMedia.ccMortarHit)
        {
            // x 300 pulled to 292, drawn from 284
            float x = 284, y = 142, w = 16, h = 16;
            CG_AdjustFrom640(&x, &y, &w, &h);
            EXPECT_NEAR(c.v[0], x, 0.01f);
        }
}

} // namespace
} // namespace hudtest
