// The 2D overlay frame over scripted snapshots: the blocks it calls, their viewport scopes
// and anchors in painter's order, and the pictures the renderer is handed. Every block call
// of the frame is wrapped at link time, recorded and passed on to the real block.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cg_draw2d.h"
#include "hud_host.h"

namespace
{
// Records which drawing blocks CG_Draw2D calls, and in what order, and compares them with lists of
// expected names. Each wrapper adds its entry to g_calls and then runs the real block, so the
// frame still draws and its pictures can be checked or written out; the scoreboard alone may
// answer from a test flag instead. A test sets up a player with alive() or spectator(), changes
// the shared cg, cgs or cvar state, and calls frame(), which clears the records, runs one frame
// and returns its calls. Expected lists are joined from parts that several tests share.
std::vector<std::string> g_calls;
bool g_scoreboardDrawn = false;

// The mark "[wide]" is added when vkr_uiCoordinates is set at the moment of the call, so a block
// run on the wrong canvas fails the comparison. Wrappers record before they pass the call on, so
// whatever a block calls itself is listed after it.
void recordCall(const std::string& name)
{
    g_calls.push_back(vkr_uiCoordinates ? name + "[wide]" : name);
}

// %g drops trailing zeros, which is why the expected lists say "Anchor(0.5,0.5)" and
// "Anchor(1,0)".
std::string anchorText(const char* what, float x, float y)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%s(%g,%g)", what, x, y);
    return text;
}
} // namespace

// a block with no arguments, recorded and passed on
#define HUD_BLOCK(name, mangled)                                                                   \
    extern "C" void __real_##mangled(void);                                                        \
    extern "C" void __wrap_##mangled(void)                                                         \
    {                                                                                              \
        recordCall(#name);                                                                         \
        __real_##mangled();                                                                        \
    }

// The second argument is the C++ symbol: _Z, the length of the name, the name, and v for no
// parameters, so 19 counts the letters of CG_DrawIntermission. The linker's wrap option sends
// calls to __wrap_ plus the symbol and keeps the block itself under __real_ plus the symbol;
// extern "C" stops those names from being mangled again. Renaming a block or giving it a parameter
// changes its symbol, and the entry here must follow.
HUD_BLOCK(Intermission, _Z19CG_DrawIntermissionv)
HUD_BLOCK(DebriefingShutdown, _Z22CG_Debriefing_Shutdownv)
HUD_BLOCK(SpeakerEditor, _Z20CG_SpeakerEditorDrawv)
HUD_BLOCK(World, _Z19CG_HudViewportWorldv)
HUD_BLOCK(Crosshair, _Z16CG_DrawCrosshairv)
HUD_BLOCK(Full, _Z18CG_HudViewportFullv)
HUD_BLOCK(UnderHudBlends, _Z21CG_DrawUnderHudBlendsv)
HUD_BLOCK(End, _Z17CG_HudViewportEndv)
HUD_BLOCK(NameTags, _Z19CG_DrawTeamNameTagsv)
HUD_BLOCK(Spectator, _Z16CG_DrawSpectatorv)
HUD_BLOCK(CrosshairNames, _Z21CG_DrawCrosshairNamesv)
HUD_BLOCK(NoShootIcon, _Z18CG_DrawNoShootIconv)
HUD_BLOCK(TeamInfo, _Z15CG_DrawTeamInfov)
HUD_BLOCK(Menus, _Z13Menu_PaintAllv)
HUD_BLOCK(TimedMenus, _Z17CG_DrawTimedMenusv)
HUD_BLOCK(Vote, _Z11CG_DrawVotev)
HUD_BLOCK(Lagometer, _Z16CG_DrawLagometerv)
HUD_BLOCK(Disconnect, _Z17CG_DrawDisconnectv)
HUD_BLOCK(PlayerStatus, _Z19CG_DrawPlayerStatusv)
HUD_BLOCK(LivesLeft, _Z16CG_DrawLivesLeftv)
HUD_BLOCK(StatsDebug, _Z17CG_DrawStatsDebugv)
HUD_BLOCK(UpperRight, _Z17CG_DrawUpperRightv)
HUD_BLOCK(CenterString, _Z19CG_DrawCenterStringv)
HUD_BLOCK(PMItems, _Z14CG_DrawPMItemsv)
HUD_BLOCK(PMItemsBig, _Z17CG_DrawPMItemsBigv)
HUD_BLOCK(Follow, _Z13CG_DrawFollowv)
HUD_BLOCK(Warmup, _Z13CG_DrawWarmupv)
HUD_BLOCK(Compass, _Z12CG_DrawRadarv)
HUD_BLOCK(AutoMap, _Z22CG_DrawExpandedAutoMapv)
HUD_BLOCK(ObjectiveDesc, _Z20CG_DrawObjectiveDescv)
HUD_BLOCK(ObjectiveInfo, _Z20CG_DrawObjectiveInfov)
HUD_BLOCK(SpectatorMessage, _Z23CG_DrawSpectatorMessagev)
HUD_BLOCK(LimboMessage, _Z19CG_DrawLimboMessagev)
HUD_BLOCK(FireteamHud, _Z18CG_DrawFireteamHUDv)
HUD_BLOCK(MenuViewportBegin, _Z20CG_MenuViewportBeginv)
HUD_BLOCK(MenuViewportEnd, _Z18CG_MenuViewportEndv)
HUD_BLOCK(Overlays, _Z15CG_DrawOverlaysv)
HUD_BLOCK(Windows, _Z13CG_windowDrawv)
HUD_BLOCK(FireAndDamage, _Z26CG_DrawFireAndDamageBlendsv)
HUD_BLOCK(FlashBang, _Z20VKR_CG_DrawFlashBangv)
HUD_BLOCK(DemoRecording, _Z20CG_DrawDemoRecordingv)
HUD_BLOCK(LevelShotFade, _Z20CG_DrawLevelShotFadev)
HUD_BLOCK(AspectMatte, _Z18CG_DrawAspectMattev)
HUD_BLOCK(BodySounds, _Z19CG_UpdateBodySoundsv)
HUD_BLOCK(FlashRinging, _Z25VKR_CG_UpdateFlashRingingv)

extern "C" void __real__Z19CG_HudViewportBeginff(float x, float y);
// The ff in the symbol stands for the two float parameters. Entries for Begin and Anchor go
// straight to g_calls, so they carry no "[wide]" mark whatever the canvas.
extern "C" void __wrap__Z19CG_HudViewportBeginff(float x, float y)
{
    g_calls.push_back(anchorText("Begin", x, y));
    __real__Z19CG_HudViewportBeginff(x, y);
}

extern "C" void __real__Z20CG_HudViewportAnchorff(float x, float y);
extern "C" void __wrap__Z20CG_HudViewportAnchorff(float x, float y)
{
    g_calls.push_back(anchorText("Anchor", x, y));
    __real__Z20CG_HudViewportAnchorff(x, y);
}

extern "C" void __real__Z17CG_DrawCursorhintP9rectDef_t(rectDef_t* rect);
// The rectangle is written down before the real block runs, so the entry shows what the caller
// passed even if the block alters it.
extern "C" void __wrap__Z17CG_DrawCursorhintP9rectDef_t(rectDef_t* rect)
{
    char text[160];
    std::snprintf(text, sizeof(text), "Cursorhint %g %g %g %g", rect->x, rect->y, rect->w, rect->h);
    recordCall(text);
    __real__Z17CG_DrawCursorhintP9rectDef_t(rect);
}

extern "C" void __real__Z20CG_DrawWeapStabilityP9rectDef_t(rectDef_t* rect);
extern "C" void __wrap__Z20CG_DrawWeapStabilityP9rectDef_t(rectDef_t* rect)
{
    char text[160];
    std::snprintf(text, sizeof(text), "WeapStability %g %g %g %g", rect->x, rect->y, rect->w,
                  rect->h);
    recordCall(text);
    __real__Z20CG_DrawWeapStabilityP9rectDef_t(rect);
}

// Lets a test run the real scoreboard in place of the answer in g_scoreboardDrawn. SetUp turns it
// off again, because it outlives the fixture.
bool g_realScoreboard = false;

// the scoreboard's answer is the test's, unless the real board is asked for
extern "C" int __real__Z17CG_DrawScoreboardv(void);
// The call is recorded in both modes. The result steers the frame: when it is 1, the status, upper
// right, message and fireteam blocks are left out.
extern "C" int __wrap__Z17CG_DrawScoreboardv(void)
{
    g_calls.push_back("Scoreboard");
    if (g_realScoreboard)
        return __real__Z17CG_DrawScoreboardv();
    return g_scoreboardDrawn ? 1 : 0;
}

namespace hudtest
{
namespace
{

typedef std::vector<std::string> Calls;

// Puts the parts end to end in the order given, so a test can mix shared lists with entries
// written in place.
Calls join(std::initializer_list<Calls> parts)
{
    Calls out;
    for (const Calls& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// the parts of the frame as a player meets them, worked out from the block order
const Calls kWorld = {"World",          "Crosshair", "Begin(0.5,0.5)", "Full",
                      "UnderHudBlends", "End",       "NameTags",       "Begin(0.5,0.5)"};
// The team info hangs from the bottom left corner, so the centre anchor has to be set again before
// the menus.
const Calls kAliveNames = {"CrosshairNames",  "NoShootIcon", "Anchor(0,1)", "TeamInfo",
                           "Anchor(0.5,0.5)", "Menus",       "TimedMenus"};
// Compared with a living player, this has the spectator block in front and neither the no-shoot
// icon nor the menus.
const Calls kSpectatorNames = {"Anchor(0,0)", "Spectator", "Anchor(0.5,0.5)", "CrosshairNames",
                               "Anchor(0,1)", "TeamInfo",  "Anchor(0.5,0.5)"};
// The vote is drawn in wide coordinates and the two blocks after it are not, so the canvas must be
// switched back between them.
const Calls kVoteAndLag = {"Anchor(0,0)", "Vote[wide]", "Anchor(1,1)",
                           "Lagometer",   "Disconnect", "Anchor(0.5,0.5)"};
// the status block moves its corner groups: bottom right, bottom left, centre
const Calls kStatus = {"PlayerStatus",
                       "Anchor(1,1)",
                       "Anchor(0,1)",
                       "Anchor(0.5,0.5)",
                       "Anchor(0.5,0.5)",
                       "LivesLeft",
                       "Cursorhint 402 260 48 48[wide]",
                       "WeapStability 50 208 10 64",
                       "StatsDebug"};
// Kept apart from the messages because a paused game leaves out these two entries and still draws
// the messages.
const Calls kUpperRight = {"Anchor(1,0)", "UpperRight"};
// An anchor is listed even when no block follows under it, as with (0,0) right before the (1,0) of
// the compass. Removing such a call from the frame changes this list.
const Calls kMessages = {"Anchor(0.5,0.5)", "CenterString",  "Anchor(0,0)", "PMItems",
                         "Anchor(0,1)",     "PMItemsBig",    "Anchor(0,0)", "Follow",
                         "Anchor(0.5,0.5)", "Warmup",        "Anchor(0,0)", "Anchor(1,0)",
                         "Compass",         "Anchor(1,0)",   "AutoMap",     "ObjectiveDesc",
                         "Anchor(0.5,0.5)", "ObjectiveInfo", "Anchor(0,0)", "SpectatorMessage",
                         "LimboMessage"};
// "Full" comes twice: the windows move the anchor to a corner, and the fire and damage blends need
// the whole screen again.
const Calls kOverlays = {"Full",          "Overlays",  "Anchor(0,1)", "Windows",      "Full",
                         "FireAndDamage", "FlashBang", "Anchor(0,1)", "DemoRecording"};
// These close the frame even in camera mode, but not after the intermission screen, the speaker
// editor or a hidden overlay.
const Calls kTail = {"AspectMatte", "BodySounds", "FlashRinging"};

class HudFrameTest : public HudTest
{
  protected:
    // The base set-up runs first and its state is then adjusted. The three g_ variables live
    // outside the fixture, so without the reset here one test's records and scoreboard answer
    // would reach the next.
    void SetUp() override
    {
        HudTest::SetUp();
        g_calls.clear();
        g_scoreboardDrawn = false;
        g_realScoreboard = false;
        cg.clientNum = 0;
        // refdef_current is a pointer, so the view size set below is seen through it as well.
        cg.refdef_current = &cg.refdef;
        cg.refdef.width = 640;
        cg.refdef.height = 480;
        AxisClear(cg.refdef.viewaxis);
        cg.vkrNameTanHalfFov = 1.0f;
    }
    // alive on the first side with a rifle in hand
    void alive(int weapon = 25)
    {
        setSnapshot(PM_NORMAL);
        cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
        cg.snap->ps.stats[STAT_HEALTH] = 100;
        cg.snap->ps.weapon = weapon;
        // Copied once the snapshot is complete. A test that changes cg.snap->ps after alive(),
        // such as setting the health to 0, leaves this copy as it was.
        cg.predictedPlayerState = cg.snap->ps;
        cgs.clientinfo[0].infoValid = ktrue;
        cgs.clientinfo[0].team = TEAM_AXIS;
    }
    // The team is set both in the snapshot and in the client's info, so the two agree whichever
    // the frame reads.
    void spectator()
    {
        setSnapshot(PM_SPECTATOR);
        cg.snap->ps.persistant[PERS_TEAM] = TEAM_SPECTATOR;
        cgs.clientinfo[0].team = TEAM_SPECTATOR;
    }
    Calls frame()
    {
        g_calls.clear();
        clearDrawing();
        // Stands in for the caller of CG_Draw2D, which opens the viewport scope around the frame.
        // These two calls are recorded as well, as the first and last entries, and are cut off
        // below.
        CG_HudViewportBegin(0.5f, 0.5f);
        CG_Draw2D();
        CG_HudViewportEnd();
        Calls out;
        // the caller's own Begin and End are not the frame's
        out.assign(g_calls.begin() + 1, g_calls.end() - 1);
        return out;
    }
    // Checks that the picture could be written, not what it shows; the files are there to be
    // looked at.
    void writePng(const std::string& name)
    {
        EXPECT_TRUE(host.renderer().writeFrame2DPng(std::string(HUD_PNG_DIR) + "/hud_frame_" +
                                                    name + ".png"));
    }
    // Setting a cvar on the host does not change the client's own copies, so the five that these
    // tests depend on are refreshed here. A test that sets another cvar must add its copy to the
    // list.
    void setHostCvar(const char* name, const char* value)
    {
        host.cvars().set(name, value, HOST_SET_MODULE);
        for (vmCvar_t* cvar : {&cg_draw2D, &developer, &cg_drawStatus, &cg_drawCompass, &cg_paused})
            trap_Cvar_Update(cvar);
    }
};

TEST_F(HudFrameTest, AliveWithARifleDrawsEveryBlockInPainterOrder)
{
    alive();
    // The first anchor is set by CG_Draw2D itself before it chooses what to draw, so it opens each
    // expected list in these tests.
    Calls want = join({{"Anchor(0.5,0.5)"},
                       kWorld,
                       kAliveNames,
                       kVoteAndLag,
                       {"Scoreboard"},
                       kStatus,
                       kUpperRight,
                       kMessages,
                       {"FireteamHud"},
                       kOverlays,
                       kTail});
    EXPECT_EQ(frame(), want);
    writePng("alive_640x480");
}

TEST_F(HudFrameTest, SpectatorGetsCrosshairNamesAndTheLevelShotFadeButNoStatus)
{
    spectator();
    // kStatus is missing, and the level shot fade comes after the overlays with a full viewport of
    // its own, ahead of the closing blocks.
    Calls want = join({{"Anchor(0.5,0.5)"},
                       kWorld,
                       kSpectatorNames,
                       kVoteAndLag,
                       {"Scoreboard"},
                       kUpperRight,
                       kMessages,
                       {"FireteamHud"},
                       kOverlays,
                       {"Full", "LevelShotFade"},
                       kTail});
    EXPECT_EQ(frame(), want);
}

TEST_F(HudFrameTest, DeadPlayerKeepsLivesAndHintsButNotNamesOrStatus)
{
    alive();
    cg.snap->ps.stats[STAT_HEALTH] = 0;
    // The same as kAliveNames without the crosshair names and the no-shoot icon.
    Calls names = {"Anchor(0,1)", "TeamInfo", "Anchor(0.5,0.5)", "Menus", "TimedMenus"};
    // The tail of kStatus: the player status block is gone, and with it the four anchors it sets.
    Calls status = {"LivesLeft", "Cursorhint 402 260 48 48[wide]", "WeapStability 50 208 10 64",
                    "StatsDebug"};
    Calls want = join({{"Anchor(0.5,0.5)"},
                       kWorld,
                       names,
                       kVoteAndLag,
                       {"Scoreboard"},
                       status,
                       kUpperRight,
                       kMessages,
                       {"FireteamHud"},
                       kOverlays,
                       kTail});
    EXPECT_EQ(frame(), want);
}

TEST_F(HudFrameTest, FollowingAnotherPlayerStillNamesTheCrosshairTarget)
{
    alive();
    cg.snap->ps.stats[STAT_HEALTH] = 0;
    // With this flag set, the crosshair names and the icon come back although the health is 0; the
    // test before shows that health alone removes them.
    cg.snap->ps.pm_flags = 0x1000;
    Calls got = frame();
    EXPECT_NE(std::find(got.begin(), got.end(), "CrosshairNames"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "NoShootIcon"), got.end());
}

TEST_F(HudFrameTest, IntermissionDrawsOnlyTheIntermissionScreen)
{
    alive();
    // Changes the player alive() has just set up, so the blocks of a living player would be drawn
    // if this type were not tested first.
    cg.snap->ps.pm_type = PM_INTERMISSION;
    cgs.dbShowing = ktrue;
    // the intermission screen is the debriefing's scoreboard
    EXPECT_EQ(frame(), Calls({"Anchor(0.5,0.5)", "Intermission", "Scoreboard"}));
}

TEST_F(HudFrameTest, SpeakerEditingDrawsOnlyTheEditorAfterClosingTheDebriefing)
{
    alive();
    // An open debriefing is what makes the shutdown call appear in front of the editor.
    cgs.dbShowing = ktrue;
    cg.editingSpeakers = ktrue;
    EXPECT_EQ(frame(), Calls({"Anchor(0.5,0.5)", "DebriefingShutdown", "SpeakerEditor"}));
}

TEST_F(HudFrameTest, Draw2DOffHidesTheOverlayOnlyForDevelopers)
{
    alive();
    setHostCvar("cg_draw2D", "0");
    Calls full = frame();
    // The frame of a living player has 68 entries, so more than 60 rules out a hidden overlay
    // without fixing the exact list.
    EXPECT_GT(full.size(), 60u);
    setHostCvar("developer", "1");
    // With the overlay hidden, even the matte and the sound updates that close a normal frame are
    // missing.
    EXPECT_EQ(frame(), Calls({"Anchor(0.5,0.5)"}));
}

TEST_F(HudFrameTest, CameraModeSkipsTheWorldBlocksButKeepsTheHudAndBodySounds)
{
    alive();
    cg.cameraMode = ktrue;
    // The world, name and vote parts are dropped together, so the frame goes from its first anchor
    // straight to the scoreboard.
    Calls want = join({{"Anchor(0.5,0.5)", "Scoreboard"},
                       kStatus,
                       kUpperRight,
                       kMessages,
                       {"FireteamHud"},
                       kOverlays,
                       kTail});
    EXPECT_EQ(frame(), want);
}

TEST_F(HudFrameTest, PausedGameHidesTheUpperRightAndTheFireteamHud)
{
    alive();
    setHostCvar("cl_paused", "1");
    // The cvar is set as cl_paused and read through cg_paused. This stops the test early if the
    // value did not arrive, rather than letting the list comparison fail for an unclear reason.
    ASSERT_EQ(cg_paused.integer, 1);
    Calls want = join({{"Anchor(0.5,0.5)"},
                       kWorld,
                       kAliveNames,
                       kVoteAndLag,
                       {"Scoreboard"},
                       kStatus,
                       kMessages,
                       kOverlays,
                       kTail});
    EXPECT_EQ(frame(), want);
}

TEST_F(HudFrameTest, StatusOffDrawsNoMenusAndNoCompassWhenTheCompassIsOff)
{
    alive();
    setHostCvar("cg_drawStatus", "0");
    setHostCvar("cg_drawCompass", "0");
    Calls got = frame();
    // Looks for single names, so the test does not depend on the anchors around them.
    for (const char* gone : {"Menus", "TimedMenus", "Compass"})
        EXPECT_EQ(std::find(got.begin(), got.end(), gone), got.end()) << gone;
    // The compass and the expanded map are switched separately: hiding one must not hide the
    // other.
    EXPECT_NE(std::find(got.begin(), got.end(), "AutoMap"), got.end());
}

TEST_F(HudFrameTest, FireteamMenuHidesFollowAndTheSpectatorAndLimboLines)
{
    alive();
    cg.showFireteamMenu = ktrue;
    Calls got = frame();
    for (const char* gone : {"Follow", "SpectatorMessage", "LimboMessage"})
        EXPECT_EQ(std::find(got.begin(), got.end(), gone), got.end()) << gone;
    // The open menu hides single lines, not the fireteam list itself.
    EXPECT_NE(std::find(got.begin(), got.end(), "FireteamHud"), got.end());
}

// the cursor over a scoreboard: only with an input mode, 32 units centred 14 units in
TEST_F(HudFrameTest, ScoreboardWithAnInputModeDrawsTheCursorInsteadOfThePlayerHud)
{
    // Both modes expect the same block calls; the input mode decides only whether the cursor
    // picture is drawn.
    struct Case
    {
        int mode;
        bool cursor;
    } cases[] = {{CESTRA_EVENT_NONE, false}, {CESTRA_EVENT_SCOREBOARD, true}};
    for (const Case& c : cases)
    {
        alive();
        // The wrapper now answers 1 without drawing a board, so the pictures of a real scoreboard
        // cannot get in the way of the cursor check.
        g_scoreboardDrawn = true;
        cgInput.eventHandling = c.mode;
        cgs.cursorX = 300;
        cgs.cursorY = 200;
        Calls want = join({{"Anchor(0.5,0.5)"},
                           kWorld,
                           kAliveNames,
                           kVoteAndLag,
                           {"Scoreboard"},
                           kOverlays,
                           kTail});
        EXPECT_EQ(frame(), want) << c.mode;
        int cursors = 0;
        // The cursor is not a wrapped block and leaves no entry in g_calls, so it is counted by
        // the name of its picture.
        for (const HostRenderCall& call : drawing())
            if (call.op == HOST_RENDER_STRETCH_PIC &&
                shaderName(call.handle) == "ui/assets/3_cursor3")
            {
                cursors++;
                // 640 x 480 with the HUD at 0.85, centred: 48 + 0.85 x 286, 36 + 0.85 x 186
                EXPECT_NEAR(call.v[0], 291.1f, 1e-3);
                // 200 - 14 = 186, and 36 + 158.1 = 194.1. The margins 48 and 36 are half of the 15
                // percent left free by a HUD at 0.85.
                EXPECT_NEAR(call.v[1], 194.1f, 1e-3);
                EXPECT_NEAR(call.v[2], 27.2f, 1e-3);
                // The 32 units of the cursor become 32 x 0.85 = 27.2 pixels.
                EXPECT_NEAR(call.v[3], 27.2f, 1e-3);
            }
        EXPECT_EQ(cursors, c.cursor ? 1 : 0) << c.mode;
    }
}

// the frame as it reaches the renderer at two screen sizes: a burning, hurt player
TEST_F(HudFrameTest, BurningAndHurtBlendsCoverTheScreenAtBothSizes)
{
    struct Case
    {
        int width, height;
    } cases[] = {{1920, 1080}, {1024, 768}};
    for (const Case& c : cases)
    {
        setScreen(c.width, c.height);
        alive();
        // The times are set around cg.time, so the fire and damage effects are running in this
        // frame whatever the clock shows.
        cg.snap->ps.onFireStart = cg.time + 500;
        cg.v_noFireTime = cg.time - 5000;
        cg.v_dmg_time = cg.time + 1000;
        cg.v_dmg_pitch = 10;
        // The list of blocks is not needed here; the call is made for the pictures it leaves in
        // drawing().
        frame();
        bool fire = false, tint = false;
        for (const HostRenderCall& call : drawing())
        {
            if (call.op != HOST_RENDER_STRETCH_PIC)
                continue;
            std::string name = shaderName(call.handle);
            // the pictures overshoot the screen on every side
            if (name.rfind("viewFlashFire", 0) == 0)
            {
                fire = true;
                EXPECT_LT(call.v[0], 0);
                EXPECT_GT(call.v[0] + call.v[2], c.width);
            }
            // "white" can serve for other filled areas too, so the tint is known by its reach: it
            // starts above the screen and ends below it.
            if (name == "white" && call.v[1] < 0 && call.v[1] + call.v[3] > c.height)
                tint = true;
        }
        EXPECT_TRUE(fire) << c.width;
        EXPECT_TRUE(tint) << c.width;
        writePng("burning_" + std::to_string(c.width) + "x" + std::to_string(c.height));
    }
}

// the frames a player meets with the board and the map up, written for a look
TEST_F(HudFrameTest, ScoreboardAndAutomapFramesAtBothScreenSizes)
{
    struct Case
    {
        int width, height;
    } cases[] = {{1920, 1080}, {1024, 768}};
    for (const Case& c : cases)
    {
        setScreen(c.width, c.height);
        alive();
        cg.snap->ps.stats[STAT_HEALTH] = 100;
        cgs.gametype = 5;
        // Clients 1 and 3 join client 0 on TEAM_AXIS and client 2 goes to TEAM_ALLIES, so the
        // board has rows on both sides.
        for (int i = 1; i < 4; i++)
        {
            cgs.clientinfo[i].infoValid = ktrue;
            cgs.clientinfo[i].team = i == 2 ? TEAM_ALLIES : TEAM_AXIS;
        }
        K_strncpyz(cgs.clientinfo[0].name, "Alpha", sizeof(cgs.clientinfo[0].name));
        K_strncpyz(cgs.clientinfo[1].name, "Bravo", sizeof(cgs.clientinfo[1].name));
        K_strncpyz(cgs.clientinfo[2].name, "Charlie", sizeof(cgs.clientinfo[2].name));
        // The two literals join into one command; the second begins with a space to keep the
        // numbers at the seam apart.
        serverCommand("sc0 3 4 3 0 42 50 7 0 1 -1 11 10 1234 5 6 1 0"
                      " 1 17 80 7 0 2 -1 3 3 250 2 9 0 1 2 8 30 7 0 1 -1 0 0 0 1 2 0 0");
        // Stays on for the rest of the test, so in the map frame too the real board decides
        // whether it is shown.
        g_realScoreboard = true;
        cgInput.showScores = ktrue;
        Calls board = frame();
        // The real board reported itself as drawn, which takes the status block out of the frame.
        EXPECT_EQ(std::find(board.begin(), board.end(), "PlayerStatus"), board.end());
        std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        writePng("scoreboard_" + size);

        cgInput.showScores = kfalse;
        // Puts the board's fade a second into the past, so that it no longer counts as shown and
        // the status block returns, as checked below.
        cg_scoreFadeTime = cg.time - 1000;
        cg.mapcoordsValid = ktrue;
        cg.mapcoordsMins[0] = 0;
        // The map's y runs downwards: its minimum is 2400 and its maximum 0. The scale is one over
        // the difference, 1 / (0 - 2400), hence the minus sign, and a point at y = 600 gives (600
        // - 2400) x (-1 / 2400) = 0.75.
        cg.mapcoordsMins[1] = 2400;
        cg.mapcoordsMaxs[0] = 2400;
        cg.mapcoordsMaxs[1] = 0;
        cg.mapcoordsScale[0] = 1.0f / 2400;
        cg.mapcoordsScale[1] = -1.0f / 2400;
        cgs.ccZoomFactor = 1;
        // The map state is not taken back at the end of a round, so the board frame of the second
        // size is drawn with it already set.
        cgs.autoMapExpanded = ktrue;
        // A second in the past, so the map is not caught at the start of its opening.
        cgs.autoMapExpandTime = cg.time - 1000;
        serverCommand("entnfo 2 0 0 5 10 90 1 6 15 3 0 1");
        Calls map = frame();
        EXPECT_NE(std::find(map.begin(), map.end(), "PlayerStatus"), map.end());
        writePng("automap_" + size);
    }
}

} // namespace
} // namespace hudtest
