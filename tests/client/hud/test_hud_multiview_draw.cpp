// Multiview on screen: the scope overlays scaled into a window, a window's status text and
// border, the list of followed players at the right edge, a window's scene with its zoom
// animation and field of view, closing windows, and the cursor that picks and drags them.
#include <cmath>
#include <cstring>

#include "cg_effects.h"
#include "cg_overlays.h"
#include "hud_host.h"

using namespace hudtest;

namespace
{
struct Pic
{
    float x, y, w, h;
    float colour[4];
};

class MultiviewDrawTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        std::memset(&cgMv, 0, sizeof(cgMv));
        std::memset(cg_entities, 0, sizeof(cg_entities));
        CG_windowInit();
        setSnapshot(PM_SPECTATOR);
        cg.demoPlayback = ktrue; // no spectator help, cursor from the demo keys
        cg.refdef_current = &cg.refdef;
        CG_InitEffects(); // a window's scene takes in the live effects
    }

    // the pictures of one shader with the colour set when each was drawn
    std::vector<Pic> pictures(const char* shader)
    {
        std::vector<Pic> out;
        float colour[4] = {1, 1, 1, 1};
        for (const HostRenderCall& c : drawing())
        {
            if (c.op == HOST_RENDER_SET_COLOR)
                std::memcpy(colour, c.v, sizeof(colour));
            if (c.op == HOST_RENDER_STRETCH_PIC && shaderName(c.handle) == shader)
                out.push_back(
                    {c.v[0], c.v[1], c.v[2], c.v[3], {colour[0], colour[1], colour[2], colour[3]}});
        }
        return out;
    }
    bool hasPicture(const char* shader, float x, float y, float w, float h)
    {
        for (const Pic& p : pictures(shader))
            if (p.x == x && p.y == y && p.w == w && p.h == h)
                return true;
        return false;
    }
    // a glyph of the character sheet of the given size at (x, y), not its shadow
    bool glyphAt(float x, float y, float size)
    {
        for (const Pic& p : pictures("gfx/2d/bigchars2"))
            if (p.x == x && p.y == y && p.w == size && p.h == size &&
                p.colour[0] + p.colour[1] + p.colour[2] > 0)
                return true;
        return false;
    }
    std::vector<HostRenderCall> scenes()
    {
        std::vector<HostRenderCall> out;
        for (const HostRenderCall& c : drawing())
            if (c.op == HOST_RENDER_SCENE)
                out.push_back(c);
        return out;
    }
    void follow(int mask)
    {
        cg.snap->ps.powerups[PW_MVCLIENTLIST] = mask;
        CG_mvProcessClientList();
    }
    void player(int client, int team, int cls, const char* name)
    {
        cgs.clientinfo[client].team = team;
        K_strncpyz(cgs.clientinfo[client].name, name, sizeof(cgs.clientinfo[client].name));
        cg_entities[client].currentState.teamNum = cls;
    }
};

TEST_F(MultiviewDrawTest, BinocularLinesAreScaledIntoTheWindowWithOneUnitWidthsKept)
{
    CG_mvZoomBinoc(100, 50, 320, 240); // half size
    EXPECT_TRUE(hasPicture("gfx/misc/binocsimple", 100, 50, 320, 240));
    std::vector<Pic> lines = pictures("white");
    ASSERT_EQ(lines.size(), 8u);
    // (146, 239, 348 x 1): long horizontal line, its height of 1 unscaled
    EXPECT_FLOAT_EQ(lines[0].x, 173);
    EXPECT_FLOAT_EQ(lines[0].y, 169.5f);
    EXPECT_FLOAT_EQ(lines[0].w, 174);
    EXPECT_FLOAT_EQ(lines[0].h, 1);
    // (320, 213, 1 x 55): the centre tick
    EXPECT_FLOAT_EQ(lines[4].x, 260);
    EXPECT_FLOAT_EQ(lines[4].y, 156.5f);
    EXPECT_FLOAT_EQ(lines[4].w, 1);
    EXPECT_FLOAT_EQ(lines[4].h, 27.5f);
    for (const Pic& p : lines)
        EXPECT_EQ(p.colour[0] + p.colour[1] + p.colour[2], 0) << "scope lines are black";
}

TEST_F(MultiviewDrawTest, SniperOverlayHasSideBarsReticleAndScaledLines)
{
    CG_mvZoomSniper(100, 50, 320, 240);
    EXPECT_TRUE(hasPicture("gfx/misc/reticlesimple", 140, 50, 240, 240));
    EXPECT_TRUE(hasPicture("white", 100, 50, 40, 240));
    EXPECT_TRUE(hasPicture("white", 380, 50, 40, 240));
    EXPECT_TRUE(hasPicture("white", 259.5f, 200, 1, 89)); // (319, 300, 2 x 178)
    EXPECT_TRUE(hasPicture("white", 260, 171, 1, 29));    // (320, 242, 1 x 58)
}

TEST_F(MultiviewDrawTest, WindowOverlayPlacesNameClassLineAmmoAndClassBorder)
{
    player(3, TEAM_AXIS, 1, "Ada");
    cgMv.clients[3] = {};
    cgMv.clients[3].health = 75;
    cgMv.clients[3].ammoclip = 30;
    cgMv.clients[3].ammo = 90;
    cgMv.clients[3].hintTime = -1;
    cgMv.clients[3].chargeTime = -1;
    cgMv.clients[3].sprintTime = -1;
    CG_mvWindowOverlay(3, CGW_OPEN, 0, 100, 200, 128, 96, 1);
    EXPECT_TRUE(glyphAt(101, 277, 8)) << "name two lines up: 296 - (16 + 3)";
    EXPECT_TRUE(glyphAt(101, 286, 8)) << "class and health: 296 - 10";
    EXPECT_TRUE(glyphAt(187, 286, 8)) << "\"30/90\" right-aligned: 228 - (5 x 8 + 1)";
    // the border is 2 units wide around the window, medic grey
    std::vector<Pic> border = pictures("white");
    ASSERT_FALSE(border.empty());
    EXPECT_FLOAT_EQ(border[0].x, 99);
    EXPECT_FLOAT_EQ(border[0].y, 199);
    EXPECT_FLOAT_EQ(border[0].w, 130);
    EXPECT_FLOAT_EQ(border[0].colour[0], 0.5f);
    EXPECT_FLOAT_EQ(border[0].colour[2], 0.5f);
}

TEST_F(MultiviewDrawTest, WindowOverlayShowsTimersAboveTheIconAndTheHintCentred)
{
    player(3, TEAM_AXIS, 2, "Ada");
    cgMv.clients[3] = {};
    cgMv.clients[3].health = 75;
    cgMv.clients[3].sprintTime = 50;
    cgMv.clients[3].chargeTime = 20;
    cgMv.clients[3].hintTime = 40;
    CG_mvWindowOverlay(3, CGW_OPEN, 0, 100, 200, 128, 96, 1);
    // icon top 296 - 36 = 260; sprint one line (9) above, charge another above
    EXPECT_TRUE(glyphAt(228 - (4 * 8 + 1), 251, 8)) << "\"S50%\" right-aligned";
    EXPECT_TRUE(glyphAt(228 - (4 * 8 + 1), 242, 8)) << "\"C20%\" right-aligned";
    // "W:40%" in 7-unit characters, centred on the class line
    EXPECT_TRUE(glyphAt(100 + (128 - 35) / 2, 286, 7));
}

TEST_F(MultiviewDrawTest, TheSelectedOpenWindowsBorderPulses)
{
    player(3, TEAM_AXIS, 0, "Ada");
    cgMv.clients[3].health = 75;
    const struct
    {
        int msec;
        float red; // soldier border (0.5, 0, 0)
        float green;
    } cases[] = {
        {0, 0.25f, 0},                     // m = 0.5 darkens
        {1024, 0.5f + 0.40031f, 0.40031f}, // m = 1.4003 lightens every channel
        {2047, 0.25f, 0},                  // folded back to p = 0
    };
    for (const auto& c : cases)
    {
        g_hostMsec = c.msec;
        clearDrawing();
        CG_mvWindowOverlay(3, CGW_OPEN, CGW_SELECTED, 100, 200, 128, 96, 1);
        std::vector<Pic> border = pictures("white");
        ASSERT_FALSE(border.empty());
        EXPECT_NEAR(border[0].colour[0], c.red, 1e-4) << c.msec;
        EXPECT_NEAR(border[0].colour[1], c.green, 1e-4) << c.msec;
    }
}

TEST_F(MultiviewDrawTest, PlayerListGroupsFollowedClientsByTeamAtTheRightEdge)
{
    player(1, TEAM_AXIS, 0, "Ada");
    player(4, TEAM_ALLIES, 2, "Bo");
    follow(1 << 1 | 1 << 4); // client 1 becomes the main view
    cgMv.mvOverlay[1].fActive = ktrue;
    clearDrawing();
    CG_mvOverlayDisplay();
    EXPECT_TRUE(hasPicture("ui/assets/ger_flag.tga", 617, 100, 20, 10));
    EXPECT_TRUE(hasPicture("ui/assets/usa_flag.tga", 617, 133, 20, 10));
    EXPECT_STREQ(cgMv.mvOverlay[0].info, "^1* 1");
    EXPECT_TRUE(glyphAt(607, 111, 10)) << "\"* 1\" is 30 wide: 637 - 30";
    // " 4" without a window is 20 wide; team 2 starts 22 below team 1's last line
    EXPECT_STREQ(cgMv.mvOverlay[1].info, "^> 4");
    EXPECT_TRUE(glyphAt(627, 144, 10)) << "the blank at 617 draws nothing";
    // the highlighted entry: a yellow box and the name on grey to its left
    EXPECT_TRUE(hasPicture("white", 616, 144, 22, 12));
    EXPECT_TRUE(hasPicture("white", 630 - 20 - 18, 145, 20, 11));
    EXPECT_TRUE(glyphAt(631 - 20 - 18, 145, 9));
    EXPECT_EQ(cgMv.mvTotalTeam[1], 1);
    EXPECT_EQ(cgMv.mvTotalTeam[2], 1);
    EXPECT_EQ(cgMv.mvTeamList[2][0], 1);
}

TEST_F(MultiviewDrawTest, AnOpeningWindowIsRenderedFromItsPlayersEyeAtHalfSizeHalfway)
{
    follow(1 << 1 | 1 << 2);
    cg_window_t* second = CG_mvCreate(2);
    ASSERT_NE(second, nullptr); // (54, 310) 128 x 96, opening from now
    VectorSet(cg_entities[2].lerpOrigin, 10, 20, 30);
    cg.snap->ps.clientNum = 7;
    g_hostMsec += 50;
    clearDrawing();
    CG_windowDraw();
    std::vector<HostRenderCall> drawn = scenes();
    ASSERT_EQ(drawn.size(), 1u) << "the main view is drawn by the frame, not the window list";
    const HostRenderCall& s = drawn[0];
    EXPECT_FLOAT_EQ(s.v[0], 86); // 54 + 64 x 0.5 / 2... centred: 54 + (128 - 64) / 2
    EXPECT_FLOAT_EQ(s.v[1], 334);
    EXPECT_FLOAT_EQ(s.v[2], 64);
    EXPECT_FLOAT_EQ(s.v[3], 48);
    EXPECT_FLOAT_EQ(s.v[4], 90);
    // 64 / tan(45) = 64 across: 2 x atan(48 / 64)
    EXPECT_NEAR(s.v[5], 2 * std::atan(0.75) * 180 / M_PI, 1e-3);
    EXPECT_FLOAT_EQ(s.v[8], 72) << "eye 42 above a standing player";
    EXPECT_EQ(cg.snap->ps.clientNum, 7) << "the snapshot's client comes back";
    EXPECT_EQ(second->state, CGW_OPENING);
    g_hostMsec += 60;
    CG_windowDraw();
    EXPECT_EQ(second->state, CGW_OPEN);
}

TEST_F(MultiviewDrawTest, FieldOfViewFollowsZoomCrewgunAndCrouch)
{
    follow(1 << 1 | 1 << 2);
    cg_window_t* second = CG_mvCreate(2);
    ASSERT_NE(second, nullptr);
    second->state = CGW_OPEN;
    const struct
    {
        int eFlags;
        int crewgun;
        float fov;
        float eye;
    } cases[] = {
        {0x40000, 0, 20, 42}, // zooming: the sniper zoom
        {0, 1, 55, 42},       // on a mounted gun
        {0x10, 0, 90, 21},    // crouching: a lower eye
    };
    for (const auto& c : cases)
    {
        cg_entities[2].currentState.eFlags = c.eFlags;
        int id = 63 - 4;
        cg.snap->ps.ammo[id] = 100;
        cg.snap->ps.ammo[id - 1] = c.crewgun << 13;
        clearDrawing();
        CG_mvDraw(second);
        std::vector<HostRenderCall> drawn = scenes();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_FLOAT_EQ(drawn[0].v[4], c.fov) << c.eFlags;
        EXPECT_FLOAT_EQ(drawn[0].v[8], c.eye) << c.eFlags;
    }
}

TEST_F(MultiviewDrawTest, AClosedWindowIsFreedAndTheLastViewClearsTheMainView)
{
    follow(1 << 1 | 1 << 2);
    cg_window_t* main = cgMv.mvCurrentMainview;
    cg_window_t* second = CG_mvCreate(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(cgMv.mv_cnt, 2);
    follow(1 << 1); // client 2 dropped: its window starts closing
    EXPECT_EQ(second->state, CGW_CLOSING);
    g_hostMsec += 100;
    clearDrawing();
    CG_mvDraw(second);
    EXPECT_TRUE(scenes().empty()) << "a finished close draws nothing";
    EXPECT_EQ(CG_mvClientLocate(2), nullptr);
    EXPECT_EQ(cgMv.mv_cnt, 1);
    follow(0);
    EXPECT_EQ(main->state, CGW_CLOSING);
    g_hostMsec += 100;
    EXPECT_TRUE(CG_DrawMultiview()) << "the closing main view is still the frame's view";
    EXPECT_EQ(cgMv.mv_cnt, 0);
    EXPECT_EQ(cgMv.mvCurrentMainview, nullptr);
    EXPECT_EQ(cgMv.mvCurrentActive, nullptr);
    EXPECT_FALSE(CG_DrawMultiview()) << "without a main view the normal view is drawn";
}

TEST_F(MultiviewDrawTest, NoMultiviewInIntermission)
{
    follow(1 << 1);
    ASSERT_NE(cgMv.mvCurrentMainview, nullptr);
    cg.snap->ps.pm_type = PM_INTERMISSION;
    EXPECT_FALSE(CG_DrawMultiview());
    cg.snap->ps.pm_type = PM_SPECTATOR;
    EXPECT_TRUE(CG_DrawMultiview());
}

TEST_F(MultiviewDrawTest, TheCursorSelectsAWindowAndRaisesIt)
{
    follow(1 << 1 | 1 << 2 | 1 << 3);
    cg_window_t* two = CG_mvCreate(2);   // (54, 310) 128 x 96
    cg_window_t* three = CG_mvCreate(3); // (66, 315) 128 x 96, on top
    ASSERT_TRUE(two && three);
    two->mvInfo &= ~CGW_SELECTED;
    three->mvInfo &= ~CGW_SELECTED;
    cgs.cursorX = 60; // inside client 2's window only
    cgs.cursorY = 320;
    CG_cursorUpdate();
    EXPECT_EQ(cgMv.mvCurrentActive, two);
    EXPECT_TRUE(two->mvInfo & CGW_SELECTED);
    EXPECT_FALSE(three->mvInfo & CGW_SELECTED);
    const cg_windowHandler_t& wh = cgWindows.winHandler;
    EXPECT_EQ(&wh.window[wh.activeWindows[wh.numActiveWindows - 1]], two) << "raised on top";
    EXPECT_TRUE(cgMv.mvOverlay[1].fActive) << "its client is highlighted in the list";
    // the cursor in the open: the main view is active and the window loses the selection
    cgs.cursorX = 400;
    cgs.cursorY = 100;
    CG_cursorUpdate();
    EXPECT_EQ(cgMv.mvCurrentActive, cgMv.mvCurrentMainview);
    EXPECT_FALSE(two->mvInfo & CGW_SELECTED);
}

TEST_F(MultiviewDrawTest, DraggingAndResizingStayInsideTheScreen)
{
    follow(1 << 1 | 1 << 2);
    cg_window_t* w = CG_mvCreate(2);
    ASSERT_NE(w, nullptr);
    w->mvInfo |= CGW_SELECTED;
    const struct
    {
        bool resize;
        float toX, toY;
        float x, y, width, height;
    } cases[] = {
        {false, -500, -500, 2, 2, 128, 96},     // dragged far up-left stops 2 from the edge
        {false, 2000, 2000, 510, 382, 128, 96}, // far down-right stops at 638 x 478
        {true, -500, -500, 54, 310, 64, 48},    // shrinking stops at 64 x 48
        {true, 2000, 2000, 54, 310, 584, 168},  // growing stops at 638 x 478
    };
    for (const auto& c : cases)
    {
        w->x = 54, w->y = 310, w->w = 128, w->h = 96;
        w->m_x = 100;
        w->m_y = 350;
        cgInput.fSelect = ktrue;
        cgInput.fResize = c.resize ? ktrue : kfalse;
        cgs.cursorX = c.toX;
        cgs.cursorY = c.toY;
        CG_cursorUpdate();
        EXPECT_FLOAT_EQ(w->x, c.x) << c.toX << " resize " << c.resize;
        EXPECT_FLOAT_EQ(w->y, c.y) << c.toX << " resize " << c.resize;
        EXPECT_FLOAT_EQ(w->w, c.width) << c.toX << " resize " << c.resize;
        EXPECT_FLOAT_EQ(w->h, c.height) << c.toX << " resize " << c.resize;
        EXPECT_EQ(cgMv.mvCurrentActive, w);
    }
}

TEST_F(MultiviewDrawTest, SelectingAListEntrySwapsItsWindowIntoTheMainView)
{
    player(1, TEAM_AXIS, 0, "Ada");
    player(2, TEAM_AXIS, 0, "Bo");
    follow(1 << 1 | 1 << 2);
    cg_window_t* main = cgMv.mvCurrentMainview;
    cg_window_t* second = CG_mvCreate(2);
    ASSERT_NE(second, nullptr);
    CG_mvOverlayUpdate();
    CG_mvOverlayDisplay(); // builds the team lists the cursor reads
    // team 1's second entry (client 2) spans y 122..132
    cgs.cursorX = 620;
    cgs.cursorY = 125;
    cgInput.fSelect = ktrue;
    CG_cursorUpdate();
    EXPECT_TRUE(cgMv.mvOverlay[1].fActive);
    EXPECT_EQ(main->mvInfo & 0xff, 2);
    EXPECT_EQ(second->mvInfo & 0xff, 1);
}
} // namespace
