// Multiview rendering: each window is a scene rendered from its followed player's position,
// opening and closing with a short zoom, and the cursor that picks, drags and swaps windows.
#include <cmath>
#include <cstring>

#include "cg_effects.h"
#include "cg_hud.h"
#include "cg_overlays.h"
#include "cg_scene.h"

// CG_mvDraw refreshes the client's status, steps the window's animation, builds a view from the
// client's entity, adds the world and draws it, with 2D on top. Meanwhile the snapshot's client
// number and cg.refdef_current belong to that window and are put back before it returns. A closing
// window is freed here once its animation has run out. CG_cursorUpdate makes the main view active,
// lets at most one smaller window take the cursor, then tests the two team lists, whose rows come
// from the last CG_mvOverlayDisplay.
extern vmCvar_t cg_zoomDefaultSniper, int_m_pitch;

#define MV_CLOSE_MS 100

namespace
{
struct mvRect
{
    // s is the zoom from 0 to 1, which also scales the text drawn over the window.
    float x, y, w, h, s;
};

// the animated rectangle of a window: it grows about its centre while opening and shrinks
// while closing; false once a close has finished
bool mvAnimate(cg_window_t* sw, mvRect* r)
{
    *r = {sw->x, sw->y, sw->w, sw->h, 1};
    int t = trap_Milliseconds() - sw->time;
    if (sw->state == CGW_OPENING)
    {
        // A targetTime of 0 fails this test and opens the window at once, so the division never
        // sees a zero.
        if (t < sw->targetTime)
            r->s = (float)t / (float)sw->targetTime;
        else
            sw->state = CGW_OPEN;
    }
    else if (sw->state == CGW_CLOSING)
    {
        if (t >= sw->targetTime)
            return false;
        r->s = 1 - (float)t / (float)sw->targetTime;
    }
    // A quarter of the way through opening, a 128 x 96 window at 66, 315 is drawn 32 x 24 at 114,
    // 351.
    r->x += r->w * (1 - r->s) / 2;
    r->y += r->h * (1 - r->s) / 2;
    r->w *= r->s;
    r->h *= r->s;
    return true;
}

// a finished close: the main view takes a replacement client and opens again; any other
// window (or the last view) goes away. True when the main view stays.
bool mvFinishClose(cg_window_t* sw)
{
    cg_window_t* gone = sw;
    if (sw == cgMv.mvCurrentMainview)
    {
        cg_window_t* replacement = CG_mvFindNonMainview();
        // With nobody followed the main view isn't reopened. Each draw then frees one other window
        // and finds the main view's close still run out, until the main view is the last one and
        // is freed itself.
        if (cg.mvTotalClients > 0)
        {
            sw->targetTime = MV_CLOSE_MS;
            sw->time = trap_Milliseconds();
            sw->state = CGW_OPENING;
            if (replacement == sw)
                return true;
        }
        if (replacement)
            gone = replacement;
    }
    // The active pointer must not outlive its window, so it falls back to the main view.
    if (cgMv.mvCurrentActive == gone)
        cgMv.mvCurrentActive = gone == cgMv.mvCurrentMainview ? nullptr : cgMv.mvCurrentMainview;
    CG_windowFree(gone);
    if (--cgMv.mv_cnt <= 0)
    {
        cgMv.mv_cnt = 0;
        cgMv.mvCurrentMainview = nullptr;
        cgMv.mvCurrentActive = nullptr;
        if (cgInput.spechelpWindow)
            CG_ShowHelp_Off(&cgInput.spechelpWindow);
    }
    // Done after the free, so that no listed entry keeps a pointer to the freed window.
    CG_mvOverlayUpdate();
    return false;
}

float mvFovX(int pID)
{
    const cg_mvClient_t* ci = &cgMv.clients[pID];
    // Tested first, so the zoom value wins over the fixed 55 of fCrewgun; a client without health
    // gets no zoom.
    if (ci->health > 0 && (cg_entities[pID].currentState.eFlags & 0x40000))
        return cg_zoomDefaultSniper.value;
    if (ci->fCrewgun)
        return 55;
    return cg_fov.value;
}

void mvSetupScene(refdef_t* scene, const mvRect& r, int pID)
{
    float x = r.x, y = r.y, w = r.w, h = r.h;
    CG_AdjustFrom640(&x, &y, &w, &h);
    scene->x = (int)x;
    scene->y = (int)y;
    scene->width = (int)w;
    scene->height = (int)h;
    scene->fov_x = mvFovX(pID);
    // The vertical angle follows from the window's shape: 640 x 480 pixels with fov_x 90 gives
    // across 640 and fov_y about 73.7.
    double across = std::trunc(scene->width / std::tan(scene->fov_x / 360.0 * M_PI));
    scene->fov_y = (float)(std::atan2((double)scene->height, across) * 360.0 / M_PI);
    scene->time = cg.time;
    scene->rdflags = cg.refdef.rdflags;
    std::memcpy(scene->areamask, cg.snap->areamask, sizeof(scene->areamask));
    const centity_t* cent = &cg_entities[pID];
    VectorCopy(cent->lerpOrigin, scene->vieworg);
    // These angles are shared by all windows and hold the view of the one set up last.
    VectorCopy(cent->lerpAngles, cg.refdefViewAngles);
    AnglesToAxis(cg.refdefViewAngles, scene->viewaxis);
}
} // namespace

void CG_mvDraw(cg_window_t* sw)
{
    if (!sw || !cg.snap)
        return;
    int pID = sw->mvInfo & 0xff;
    if (pID >= 32)
        return;
    // The drawing below runs with the followed client as the snapshot's own, so each way out after
    // the change has to put this number back.
    int savedClient = cg.snap->ps.clientNum;
    CG_mvUpdateClientInfo(pID);
    cg.snap->ps.clientNum = pID;
    bool mainView = sw == cgMv.mvCurrentMainview;

    mvRect r;
    if (!mvAnimate(sw, &r))
    {
        mvFinishClose(sw);
        cg.snap->ps.clientNum = savedClient;
        return;
    }
    if (mainView && sw->state == CGW_CLOSING)
        trap_R_ClearScene();

    refdef_t local;
    std::memset(&local, 0, sizeof(local));
    // The main view is built in cg.refdef, which CG_DrawActive works from; a smaller window uses a
    // local scene so that cg.refdef isn't overwritten.
    refdef_t* scene = mainView ? &cg.refdef : &local;
    mvSetupScene(scene, r, pID);
    cg.refdef_current = scene;

    trap_R_ClearScene();
    if (mainView && cg_thirdPerson.integer)
    {
        cg.renderingThirdPerson = ktrue;
        CG_OffsetThirdPersonView();
        // The axes were made from the angles before the third person offset, so they are made
        // again.
        AnglesToAxis(cg.refdefViewAngles, scene->viewaxis);
    }
    else
    {
        cg.renderingThirdPerson = kfalse;
        // The entity's origin is raised to eye level: 42 units, or 21 with this flag set.
        scene->vieworg[2] += (cg_entities[pID].currentState.eFlags & 0x10) ? 21 : 42;
    }

    // Must come after the last change to origin and axes, and before the entities are added.
    CG_SetupFrustum();
    CG_DrawSkyBoxPortal(ktrue);
    if (!cg.hyperspace)
    {
        CG_AddPacketEntities();
        CG_AddEffectsToScene();
    }

    bool active = sw == cgMv.mvCurrentActive;
    if (mainView)
    {
        CG_DrawActive(STEREO_CENTER);
        // Sound is heard from one place only, so just the active window sets the listener.
        if (active)
            trap_S_Respatialize(cg.clientNum, scene->vieworg, scene->viewaxis, 0);
    }
    else
    {
        trap_SetClientLerpOrigin(scene->vieworg[0], scene->vieworg[1], scene->vieworg[2]);
        trap_R_RenderScene(scene);
        CG_mvWindowOverlay(pID, sw->state, sw->mvInfo & CGW_SELECTED, r.x, r.y, r.w, r.h, r.s);
        if (active)
            trap_S_Respatialize(cg.clientNum, scene->vieworg, scene->viewaxis, 0);
    }

    // The local scene ends with this call, so the shared pointer must not be left on it.
    cg.refdef_current = &cg.refdef;
    cg.renderingThirdPerson = kfalse;
    cg.snap->ps.clientNum = savedClient;
}

// the main multiview window replaces the normal view outside intermission
kboolean CG_DrawMultiview(void)
{
    if (!cgMv.mvCurrentMainview || !cg.snap || cg.snap->ps.pm_type == PM_INTERMISSION)
        return kfalse;
    // Draws the main view only. The result is ktrue even when the call just finished a close and
    // drew no scene.
    CG_mvDraw(cgMv.mvCurrentMainview);
    return ktrue;
}

// ---- the multiview cursor

namespace
{
bool mvCursorInside(const cg_window_t* w, float x, float y)
{
    // Tests the window's resting rectangle, edges included, not the animated one.
    return x >= w->x && x <= w->x + w->w && y >= w->y && y <= w->y + w->h;
}

void mvDrag(cg_window_t* w, float x, float y)
{
    float dx = x - w->m_x;
    float dy = y - w->m_y;
    if (cgInput.fResize)
    {
        w->w += dx;
        if (w->x + w->w > 638)
            w->w = 638 - w->x;
        // The minimum is applied after the screen limit and so wins: at x 600 the limit allows 38,
        // but the width becomes 64.
        if (w->w < 64)
            w->w = 64;
        w->h += dy;
        if (w->y + w->h > 478)
            w->h = 478 - w->y;
        if (w->h < 48)
            w->h = 48;
    }
    else
    {
        w->x += dx;
        // Keeps a margin of 2 units: a 128 wide window dragged to x 600 is put back to 510.
        if (w->x + w->w > 638)
            w->x = 638 - w->w;
        if (w->x < 2)
            w->x = 2;
        w->y += dy;
        if (w->y + w->h > 478)
            w->y = 478 - w->h;
        if (w->y < 2)
            w->y = 2;
    }
    // Remembered so that the next call moves by the difference only.
    w->m_x = x;
    w->m_y = y;
}

// a window under the cursor, or the selected one being dragged, takes the cursor
bool mvTakesCursor(cg_window_t* w, float x, float y, cg_window_t** raised)
{
    bool selected = (w->mvInfo & CGW_SELECTED) != 0;
    // Positive m_x and m_y mean a drag is under way. It goes on even if the cursor has left the
    // window; -1 means no drag.
    if (selected && cgInput.fSelect && w->m_x > 0 && w->m_y > 0)
    {
        mvDrag(w, x, y);
        return true;
    }
    if (!mvCursorInside(w, x, y))
        return false;
    if (selected && cgInput.fSelect)
    {
        // the drag starts here and moves the window from the next frame on
        w->m_x = x;
        w->m_y = y;
        return true;
    }
    // A button already down when the cursor reaches an unselected window doesn't pick it, so
    // hovering has to come first.
    if (cgInput.fSelect)
        return false;
    if (!selected)
        *raised = w;
    w->mvInfo |= CGW_SELECTED;
    w->m_x = -1;
    w->m_y = -1;
    return true;
}

// the cursor position: the demo keys' own in demo playback, else the view angles of the
// current command. False when nothing moved or was pressed.
bool mvReadCursor(void)
{
    if (cg.demoPlayback)
        return true;
    usercmd_t cmd;
    std::memset(&cmd, 0, sizeof(cmd));
    if (!trap_GetUserCmd(trap_GetCurrentCmdNumber(), &cmd))
        return false;
    // Yaw grows to the left while x grows to the right, hence the subtraction: 16384 gives 480.
    float x = (float)(65536 - cmd.angles[YAW]) * 640 / 65536;
    int pitch = int_m_pitch.value < 0 ? 65536 - cmd.angles[PITCH] : cmd.angles[PITCH];
    float y = (float)pitch * 480 / 65536;
    // The button flags are stored before the test for movement, so a release is noted even when
    // the cursor stands still.
    cgInput.fResize = (cmd.buttons & (1 << 5)) ? ktrue : kfalse;
    cgInput.fSelect = (cmd.buttons & 1) ? ktrue : kfalse;
    if (x == cgs.cursorX && y == cgs.cursorY && !cgInput.fSelect)
        return false;
    cgs.cursorX = x;
    cgs.cursorY = y;
    cgInput.cursorUpdate = CG_TimeAfter(cg.time, 5000);
    return true;
}

void mvHighlightClient(int pID)
{
    for (int i = 0; i < cg.mvTotalClients && i < 32; i++)
        if (cgMv.mvOverlay[i].pID == pID)
            cgMv.mvOverlay[i].fActive = ktrue;
}

// the entries of one side's list under the cursor
void mvCursorOnList(int team, float top, float x, float y, bool* update)
{
    for (int i = 0; i < cgMv.mvTotalTeam[team] && i < 32; i++)
    {
        int index = cgMv.mvTeamList[team][i];
        if (index < 0 || index >= 32)
            continue;
        cg_mvinfo_t* o = &cgMv.mvOverlay[index];
        // The text is right-aligned, so a narrower entry has a narrower target: a width of 20
        // starts at 617.
        if (x < 607 || x > 636 || x < 637 - o->width)
            continue;
        // Rows are 11 units apart: with top 111, row 2 covers 133 to 143.
        if (y < top + 11 * i || y > top + 10 + 11 * i)
            continue;
        o->fActive = ktrue;
        if (o->w)
        {
            cgMv.mvCurrentActive = o->w;
            // While the button stays down the entry's window is now the main view, so the next
            // call returns early and doesn't swap back.
            if (cgInput.fSelect)
                CG_mvMainviewSwap(o->w);
        }
        else if (cgInput.fSelect && cgMv.mvCurrentMainview)
        {
            cg_window_t* main = cgMv.mvCurrentMainview;
            // The client takes over the main view directly, and the one shown there is left
            // without that window.
            main->mvInfo = (main->mvInfo & ~0xff) | o->pID;
            *update = true;
        }
    }
}

// a window moves to the end of the active list, so it is drawn on top
void mvRaise(cg_window_t* w)
{
    cg_windowHandler_t* wh = &cgWindows.winHandler;
    int slot = (int)(w - wh->window);
    for (int i = 0; i < wh->numActiveWindows; i++)
    {
        if (wh->activeWindows[i] != slot)
            continue;
        // Raising slot 1 in the order 0, 1, 2, 3 gives 0, 2, 3, 1; the other windows keep their
        // order.
        for (int k = i; k < wh->numActiveWindows - 1; k++)
            wh->activeWindows[k] = wh->activeWindows[k + 1];
        wh->activeWindows[wh->numActiveWindows - 1] = slot;
        return;
    }
}
} // namespace

void CG_cursorUpdate(void)
{
    if (!mvReadCursor())
        return;
    float x = cgs.cursorX;
    float y = cgs.cursorY;
    cgMv.mvCurrentActive = cgMv.mvCurrentMainview;
    for (int i = 0; i < 32; i++)
        cgMv.mvOverlay[i].fActive = kfalse;

    bool update = false;
    cg_window_t* taken = nullptr;
    cg_window_t* raised = nullptr;
    cg_windowHandler_t* wh = &cgWindows.winHandler;
    // Goes from the end of the list, the window drawn on top, so that one gets the cursor first
    // where windows overlap.
    for (int i = wh->numActiveWindows - 1; i >= 0; i--)
    {
        cg_window_t* w = &wh->window[wh->activeWindows[i]];
        if (!w->inuse || !(w->effects & CGW_MULTIVIEW) || w == cgMv.mvCurrentMainview)
            continue;
        if (!taken && mvTakesCursor(w, x, y, &raised))
        {
            taken = w;
            cgMv.mvCurrentActive = w;
            mvHighlightClient(w->mvInfo & 0xff);
            continue;
        }
        // Every other window loses its selection and its drag, which also ends a drag released
        // outside its window.
        if (w->mvInfo & CGW_SELECTED)
        {
            w->mvInfo &= ~CGW_SELECTED;
            w->m_x = -1;
            w->m_y = -1;
            update = true;
        }
    }

    // 111 is where CG_mvOverlayDisplay puts the first row: 78, plus 22 to the flag, plus 11.
    mvCursorOnList(1, 111, x, y, &update);
    mvCursorOnList(2, 111 + 11 * cgMv.mvTotalTeam[1] + 22, x, y, &update);

    // Left until after the loop, which walks the same list that raising reorders.
    if (raised)
        mvRaise(raised);
    if (update)
        CG_mvOverlayUpdate();
}
