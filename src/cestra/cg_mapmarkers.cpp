// Markers placed on the map views: the player marker (self, team-mate, enemy or dead, turned
// to the heading) and the lettered objective marker.
#include "cg_automap.h"
#include "cg_draw2d.h"

namespace
{
// Draws player and objective markers from pictures that CG_RegisterVKRNavigationMedia loads into
// shared handle tables, so registration has to come before drawing. These values index the player
// table, and the last one is its size. A player whose picture has no handle is not drawn, while an
// objective without one falls back to a drawn box and letter.
enum
{
    NAV_PLAYER,
    NAV_SELF,
    NAV_DEAD,
    NAV_PLAYER_PICTURES
};

qhandle_t navigationPlayers[NAV_PLAYER_PICTURES];
qhandle_t navigationObjectives[2];
qhandle_t navigationFlags[2];

// Death is tested first, so the local player's own marker also turns into the dead one.
int playerPicture(int clientNum, kboolean dead)
{
    const centity_t* cent = &cg_entities[clientNum];
    bool self = cg.snap && cg.snap->ps.clientNum == clientNum;
    // The entity's flags count only while it is in the current snapshot, as older ones may be out
    // of date.
    if (dead || (self && cg.snap->ps.stats[STAT_HEALTH] <= 0) ||
        (cent->currentValid && (cent->currentState.eFlags & 1)))
        return NAV_DEAD;
    return self ? NAV_SELF : NAV_PLAYER;
}
} // namespace

void CG_RegisterVKRNavigationMedia(void)
{
    static const char* const players[NAV_PLAYER_PICTURES] = {
        "gfx/vkr2/nav/player.tga", "gfx/vkr2/nav/player_self.tga", "gfx/vkr2/nav/player_dead.tga"};
    for (int i = 0; i < NAV_PLAYER_PICTURES; i++)
        navigationPlayers[i] = trap_R_RegisterShaderNoMip(players[i]);
    navigationObjectives[0] = trap_R_RegisterShaderNoMip("gfx/vkr2/nav/objective_a.tga");
    navigationObjectives[1] = trap_R_RegisterShaderNoMip("gfx/vkr2/nav/objective_b.tga");
    navigationFlags[0] = trap_R_RegisterShaderNoMip("gfx/vkr2/nav/flag_terror.tga");
    navigationFlags[1] = trap_R_RegisterShaderNoMip("gfx/vkr2/nav/flag_specops.tga");
}

void CG_DrawVKRNavigationPlayer(float x, float y, float w, float h, int clientNum, kboolean dead,
                                float turns)
{
    // The number indexes both cg_entities and clientinfo, so it is checked before either is read.
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    int picture = playerPicture(clientNum, dead);
    qhandle_t shader = navigationPlayers[picture];
    if (!shader)
        return;
    static const vec4_t white = {1, 1, 1, 1};
    static const vec4_t mate = {0.65f, 1, 0.75f, 1};
    static const vec4_t enemy = {1, 0.3f, 0.22f, 1};
    const float* colour = white;
    if (picture == NAV_PLAYER)
    {
        // Without a snapshot the viewer counts as a spectator, so players on either playing side
        // get the enemy colour.
        int viewer = cg.snap ? cg.snap->ps.persistant[PERS_TEAM] : TEAM_SPECTATOR;
        colour = cgs.clientinfo[clientNum].team == viewer ? mate : enemy;
    }
    trap_R_SetColor(colour);
    // The dead picture stays upright. The others turn with the heading, offset by 0.625 of a turn,
    // which is 225 degrees.
    if (picture == NAV_DEAD)
        CG_DrawPic(x, y, w, h, shader);
    else
        CG_DrawRotatedPic(x, y, w, h, shader, turns + 0.625f);
    // The colour stays set in the renderer, so it is reset to keep later pictures untinted.
    trap_R_SetColor(NULL);
}

void CG_DrawObjectiveLetter(float x, float y, int kind, float size)
{
    static const vec4_t white = {1, 1, 1, 1};
    if ((kind == 1 || kind == 2) && navigationObjectives[kind - 1])
    {
        trap_R_SetColor(white);
        CG_DrawPic(x - size / 2, y - size / 2, size, size, navigationObjectives[kind - 1]);
        trap_R_SetColor(NULL);
        return;
    }
    static const vec4_t box = {0.015f, 0.015f, 0.015f, 0.95f};
    static const vec4_t outline = {1, 0.75f, 0.18f, 1};
    CG_FillRect(x - size / 2, y - size / 2, size, size, box);
    CG_DrawRect(x - size / 2, y - size / 2, size, size, 1, outline);
    // Kind 1 gives A, 2 gives B and 3 gives C.
    char letter[2] = {(char)('A' + kind - 1), '\0'};
    CG_DrawStringExt((int)(x - size * 0.25f), (int)(y - size * 0.38f), letter, white, ktrue, ktrue,
                     (int)(size * 0.5f), (int)(size * 0.75f), 1);
}
