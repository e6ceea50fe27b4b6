// The per-frame 2D overlay: every HUD block in painter's order, each in its viewport scope
// and anchored to its corner or edge. The caller opens the HUD block around the call.
#include "cg_draw2d.h"

namespace
{
// Draws one frame of the 2D overlay, where the order of calls decides what covers what. CG_Draw2D
// first settles the cases that replace the HUD, then draws the world-facing blocks, names and
// menus, then either the scoreboard or the player HUD, and last the overlays and full-screen
// blends. The viewport anchor is shared state that stays until the next call changes it, so blocks
// are preceded by the anchor they need. The player state of the current snapshot decides between
// player and spectator blocks.
const int kPmfFollow = 0x1000;

// a block drawn on the wide canvas, with the caller's canvas restored after it
void OnWideCanvas(void (*draw)(void))
{
    // The old value is saved and not assumed to be 0, so the call also works inside another wide
    // block.
    int previous = vkr_uiCoordinates;
    vkr_uiCoordinates = 1;
    draw();
    vkr_uiCoordinates = previous;
}

void DrawCursorhintWide(void)
{
    rectDef_t rect = {402, 260, 48, 48};
    CG_DrawCursorhint(&rect);
}

void DrawMouseCursor(void)
{
    // NULL sets the draw colour back to white, or the cursor would take the tint of whatever was
    // drawn before it.
    trap_R_SetColor(NULL);
    if (VKR_ModernUIEnabled())
        VKR_ModernCursor(cgs.cursorX, cgs.cursorY, cgHudMedia.cursorIcon, ktrue);
    else
        CG_DrawPic(cgs.cursorX - 14, cgs.cursorY - 14, 32, 32, cgHudMedia.cursorIcon);
}

// the world-facing blocks: reticle, blends under the HUD and the name tags
void DrawWorldBlocks(void)
{
    CG_HudViewportWorld();
    CG_DrawCrosshair();
    // This scope covers only the blends. It is closed before the name tags, and CG_Draw2D opens a
    // new one for the blocks that follow.
    CG_HudViewportBegin(0.5f, 0.5f);
    CG_HudViewportFull();
    CG_DrawUnderHudBlends();
    CG_HudViewportEnd();
    CG_DrawTeamNameTags();
}

void DrawNamesTeamChatAndMenus(const playerState_t* ps)
{
    if (ps->persistant[PERS_TEAM] == TEAM_SPECTATOR)
    {
        CG_HudViewportAnchor(0, 0);
        CG_DrawSpectator();
        CG_HudViewportAnchor(0.5f, 0.5f);
        CG_DrawCrosshairNames();
        CG_HudViewportAnchor(0, 1);
        CG_DrawTeamInfo();
        CG_HudViewportAnchor(0.5f, 0.5f);
        // Spectators leave here, so they get neither the no-shoot icon nor the menus below. The
        // anchor is back at the centre, as on the other path.
        return;
    }
    // A dead player gets no crosshair names, but one who follows somebody does, whatever the
    // health value says.
    if (ps->stats[STAT_HEALTH] > 0 || (ps->pm_flags & kPmfFollow))
    {
        CG_DrawCrosshairNames();
        CG_DrawNoShootIcon();
    }
    CG_HudViewportAnchor(0, 1);
    CG_DrawTeamInfo();
    CG_HudViewportAnchor(0.5f, 0.5f);
    if (cg_drawStatus.integer)
    {
        Menu_PaintAll();
        CG_DrawTimedMenus();
    }
}

void DrawPlayerHud(const playerState_t* ps)
{
    if (ps->persistant[PERS_TEAM] != TEAM_SPECTATOR)
    {
        if (ps->stats[STAT_HEALTH] >= 1)
        {
            CG_DrawPlayerStatus();
            // Centred again so that the blocks below do not depend on the anchor the status block
            // leaves behind.
            CG_HudViewportAnchor(0.5f, 0.5f);
        }
        CG_DrawLivesLeft();
        OnWideCanvas(DrawCursorhintWide);
        rectDef_t stability = {50, 208, 10, 64};
        CG_DrawWeapStability(&stability);
        CG_DrawStatsDebug();
    }
    // A paused game hides the upper right corner here and the fireteam list at the end.
    if (!cg_paused.integer)
    {
        CG_HudViewportAnchor(1, 0);
        CG_DrawUpperRight();
    }
    CG_HudViewportAnchor(0.5f, 0.5f);
    CG_DrawCenterString();
    CG_HudViewportAnchor(0, 0);
    CG_DrawPMItems();
    CG_HudViewportAnchor(0, 1);
    CG_DrawPMItemsBig();
    CG_HudViewportAnchor(0, 0);
    // The open fireteam menu also holds back the spectator and limbo messages further down.
    if (!cg.showFireteamMenu)
        CG_DrawFollow();
    CG_HudViewportAnchor(0.5f, 0.5f);
    CG_DrawWarmup();
    CG_HudViewportAnchor(0, 0);
    if (cg_drawCompass.integer)
    {
        CG_HudViewportAnchor(1, 0);
        CG_DrawRadar();
    }
    CG_HudViewportAnchor(1, 0);
    CG_DrawExpandedAutoMap();
    CG_DrawObjectiveDesc();
    CG_HudViewportAnchor(0.5f, 0.5f);
    CG_DrawObjectiveInfo();
    CG_HudViewportAnchor(0, 0);
    if (!cg.showFireteamMenu)
        CG_DrawSpectatorMessage();
    if (!cg.showFireteamMenu)
        CG_DrawLimboMessage();
    if (!cg_paused.integer)
        CG_DrawFireteamHUD();
}

void DrawOverlaysAndAfter(const playerState_t* ps)
{
    if (VKR_ModernUIEnabled())
    {
        // The modern look draws the overlays in the menu's viewport, and its begin and end must
        // stay paired. The classic look uses the full HUD viewport instead.
        CG_MenuViewportBegin();
        CG_DrawOverlays();
        CG_MenuViewportEnd();
    }
    else
    {
        CG_HudViewportFull();
        CG_DrawOverlays();
    }
    CG_HudViewportAnchor(0, 1);
    CG_windowDraw();
    // The blends cover the whole view and come after the overlays and windows, so a flash or
    // damage tint lies over those too.
    CG_HudViewportFull();
    CG_DrawFireAndDamageBlends();
    VKR_CG_DrawFlashBang();
    CG_HudViewportAnchor(0, 1);
    CG_DrawDemoRecording();
    if (ps->persistant[PERS_TEAM] == TEAM_SPECTATOR)
    {
        CG_HudViewportFull();
        CG_DrawLevelShotFade();
    }
    CG_DrawAspectMatte();
    // These sound updates run with the drawing, so a frame that leaves CG_Draw2D early, as in
    // intermission or the speaker editor, does not reach them.
    CG_UpdateBodySounds();
    VKR_CG_UpdateFlashRinging();
}
} // namespace

void CG_Draw2D(void)
{
    // Reads the snapshot without a test, so the caller must have a current one.
    const playerState_t* ps = &cg.snap->ps;
    CG_HudViewportAnchor(0.5f, 0.5f);
    if (ps->pm_type == PM_INTERMISSION)
    {
        CG_DrawIntermission();
        return;
    }
    // Reached only outside intermission, so a debriefing still marked as showing is closed on the
    // first such frame.
    if (cgs.dbShowing)
        CG_Debriefing_Shutdown();
    if (cg.editingSpeakers)
    {
        CG_SpeakerEditorDraw();
        return;
    }
    // Turning off cg_draw2D takes effect here only while developer is set. Otherwise the HUD is
    // drawn regardless.
    if (cg_draw2D.integer == 0 && developer.integer)
        return;

    // A scripted camera hides the world blocks, names, menus, vote and lagometer, but the
    // scoreboard or player HUD and the overlays below are still drawn.
    if (!cg.cameraMode)
    {
        DrawWorldBlocks();
        CG_HudViewportBegin(0.5f, 0.5f); // closed by the caller's End
        DrawNamesTeamChatAndMenus(ps);
        CG_HudViewportAnchor(0, 0);
        OnWideCanvas(CG_DrawVote);
        CG_HudViewportAnchor(1, 1);
        CG_DrawLagometer();
        CG_DrawDisconnect();
        CG_HudViewportAnchor(0.5f, 0.5f);
    }

    // The call both draws the scoreboard and reports whether it did. A visible scoreboard takes
    // the place of the player HUD, with the mouse cursor on top only while some event handling is
    // active.
    if (CG_DrawScoreboard())
    {
        if (cgInput.eventHandling != CESTRA_EVENT_NONE)
            DrawMouseCursor();
    }
    else
        DrawPlayerHud(ps);
    DrawOverlaysAndAfter(ps);
}
