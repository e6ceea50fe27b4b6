// Multiview 2D: the status overlay of a picture-in-picture window, the binocular and sniper
// scope overlays, and the list of followed players down the right edge of the screen.
#include <cstring>

#include "cg_draw2d.h"
#include "cg_hud.h"
#include "cg_overlays.h"
#include "cg_players.h"

namespace
{
const int kAlignRight = 2;
const char* const mvClassLetters[5] = {"^1S", "^7M", "^5E", "^2F", "^3C"};

const float* mvClassColour(int cls)
{
    switch (cls)
    {
    case 0:
        return colorMdRed;
    case 1:
        return colorMdGrey;
    case 2:
        return colorMdBlue;
    case 3:
        return colorMdGreen;
    case 4:
        return colorMdYellow;
    default:
        return colorDkGrey;
    }
}

const char* mvClassLetter(int cls)
{
    return cls >= 0 && cls < 5 ? mvClassLetters[cls] : "?";
}

// a black line of the 640 x 480 scope picture, scaled into the window; a width of 1 stays 1
void mvScopeLine(float x, float y, float sx, float sy, float lx, float ly, float lw, float lh)
{
    // In a 128 wide window sx is 0.2, so a line of 348 becomes 69.6, while a hairline would shrink
    // to 0.2 and fade out.
    float w = lw == 1 ? 1 : lw * sx;
    float h = lh == 1 ? 1 : lh * sy;
    CG_FillRect(x + lx * sx, y + ly * sy, w, h, colorBlack);
}

// the selected window's border pulses between darker and lighter
void mvPulse(const float* base, vec4_t out)
{
    int p = trap_Milliseconds() % 2048;
    // Folds the 2048 ms cycle into a rise and a fall between 0 and 1024.
    if (p > 1024)
        p = 2047 - p;
    // m runs from 0.5 to about 1.4. Up to 1 it darkens by multiplying; above 1 it adds the excess
    // and stops at 1, so 0.5 peaks near 0.9. Alpha isn't changed.
    float m = (float)p / 1137.38f + 0.5f;
    for (int i = 0; i < 3; i++)
    {
        if (m <= 1)
            out[i] = base[i] * m;
        else
            out[i] = base[i] + m - 1 > 1 ? 1 : base[i] + m - 1;
    }
    out[3] = base[3];
}

void mvText(float x, float y, const char* text, int c)
{
    CG_DrawStringExt((int)x, (int)y, text, colorWhite, kfalse, ktrue, c, c, 0);
}

int mvTextWidth(const char* text, int c)
{
    return CG_DrawStrlen(text) * c;
}
} // namespace

void CG_mvZoomBinoc(float x, float y, float w, float h)
{
    static qhandle_t binoc;
    // The handle is kept between calls, and a handle of 0 is asked for again next time. The lines
    // are drawn even without the picture.
    if (!binoc)
        binoc = trap_R_RegisterShader("gfx/misc/binocsimple");
    float sx = w / 640.0f;
    float sy = h / 480.0f;
    if (binoc)
        CG_DrawPic(x, y, 640 * sx, 480 * sx, binoc);
    mvScopeLine(x, y, sx, sy, 146, 239, 348, 1);
    // The marks are 13, 29 or 55 high, and each is centred on 240.5, the middle of the horizontal
    // line.
    mvScopeLine(x, y, sx, sy, 188, 234, 1, 13);
    mvScopeLine(x, y, sx, sy, 234, 226, 1, 29);
    mvScopeLine(x, y, sx, sy, 274, 234, 1, 13);
    mvScopeLine(x, y, sx, sy, 320, 213, 1, 55);
    mvScopeLine(x, y, sx, sy, 360, 234, 1, 13);
    mvScopeLine(x, y, sx, sy, 406, 226, 1, 29);
    mvScopeLine(x, y, sx, sy, 452, 234, 1, 13);
}

void CG_mvZoomSniper(float x, float y, float w, float h)
{
    static qhandle_t reticle;
    if (!reticle)
        reticle = trap_R_RegisterShader("gfx/misc/reticlesimple");
    float sx = w / 640.0f;
    float sy = h / 480.0f;
    // Black bars of 80 on both sides leave a square of 480 in the middle for the reticle.
    mvScopeLine(x, y, sx, sy, 0, 0, 80, 480);
    mvScopeLine(x, y, sx, sy, 560, 0, 80, 480);
    if (reticle)
        CG_DrawPic(x + 80 * sx, y, 480 * sx, 480 * sy, reticle);
    mvScopeLine(x, y, sx, sy, 84, 239, 177, 2);
    mvScopeLine(x, y, sx, sy, 320, 242, 1, 58);
    mvScopeLine(x, y, sx, sy, 319, 300, 2, 178);
    mvScopeLine(x, y, sx, sy, 380, 239, 177, 2);
}

void CG_mvWindowOverlay(int pID, int state, int selected, float x, float y, float w, float h,
                        float s)
{
    if (pID < 0 || pID >= 32)
        return;
    const cg_mvClient_t* ci = &cgMv.clients[pID];
    const entityState_t* es = &cg_entities[pID].currentState;
    // Text shrinks with the opening and closing zoom; ch is the whole size used for drawing, c the
    // exact one used for most positions.
    float c = 8 * s;
    int ch = (int)c;

    if (ci->health > 0 && (es->eFlags & 0x40000))
        CG_mvZoomBinoc(x, y, w, h);

    // Text is stacked up from the bottom edge: with the bottom at 411 and full zoom, the name is
    // at 392 and the health line at 401.
    mvText(x + 1, y + h - (2 * c + 1 + 2), cgs.clientinfo[pID].name, ch);
    char line[64];
    Com_sprintf(line, sizeof(line), "%s^7%d", CG_TranslateString(mvClassLetter(es->teamNum)),
                ci->health);
    mvText(x + 1, y + h - (c + 2), line, ch);
    Com_sprintf(line, sizeof(line), "%d^1/^7%d", ci->ammoclip, ci->ammo);
    mvText(x + w - (CG_DrawStrlen(line) * c + 1), y + h - (c + 2), line, ch);

    rectDef_t icon = {x + w - 51, y + h - (c + 28), 50, 25};
    const float* tint = ci->weaponState == 1   ? colorWhite
                        : ci->weaponState == 2 ? colorRed
                                               : colorYellow;
    // CG_DrawPlayerWeaponIcon isn't passed a weapon, so the followed player's is lent to the
    // predicted state for the call. Both fields must be put back, or the player's own state would
    // stay changed.
    int savedGrenade = cg.predictedPlayerState.grenadeTimeLeft;
    int savedWeapon = cg.predictedPlayerState.weapon;
    cg.predictedPlayerState.grenadeTimeLeft = 0;
    cg.predictedPlayerState.weapon = es->weapon;
    CG_DrawPlayerWeaponIcon(&icon, ci->weaponState > 0 ? ktrue : kfalse, kAlignRight, tint);
    cg.predictedPlayerState.grenadeTimeLeft = savedGrenade;
    cg.predictedPlayerState.weapon = savedWeapon;

    // Starts at the icon's top and moves up one line for each value present, so the charge takes
    // the sprint's place when sprint is absent. A value of 0 is still shown; only -1 hides the
    // line.
    float lineY = y + h - (c + 28);
    if (ci->sprintTime >= 0)
    {
        lineY -= c + 1;
        Com_sprintf(line, sizeof(line), "^2S^7%d%%", ci->sprintTime);
        mvText(x + w - (mvTextWidth(line, ch) + 1), lineY, line, ch);
    }
    if (ci->chargeTime >= 0)
    {
        lineY -= c + 1;
        Com_sprintf(line, sizeof(line), "^1C^7%d%%", ci->chargeTime);
        mvText(x + w - (mvTextWidth(line, ch) + 1), lineY, line, ch);
    }
    if (ci->hintTime >= 0)
    {
        Com_sprintf(line, sizeof(line), "^3W:^7%d%%", ci->hintTime);
        int small = ch - 1;
        mvText(x + (w - mvTextWidth(line, small)) / 2, y + h - (c + 2), line, small);
    }

    const float* border = mvClassColour(es->teamNum);
    // A window that is opening or closing keeps the steady border even when selected.
    if (selected && state == CGW_OPEN)
    {
        vec4_t pulsed;
        mvPulse(border, pulsed);
        CG_DrawRect(x - 1, y - 1, w + 2, h + 2, 2, pulsed);
    }
    else
        CG_DrawRect(x - 1, y - 1, w + 2, h + 2, 2, border);
}

void CG_mvOverlayDisplay(void)
{
    if (cg.mvTotalClients < 1)
        return;
    static const char* const flags[2] = {"ui/assets/ger_flag.tga", "ui/assets/usa_flag.tga"};
    float y = 78;
    for (int team = 1; team <= 2; team++)
    {
        // The team lists are rebuilt on every draw and tell CG_cursorUpdate which entry is on
        // which row.
        cgMv.mvTotalTeam[team] = 0;
        for (int i = 0; i < cg.mvTotalClients && i < 32; i++)
        {
            cg_mvinfo_t* o = &cgMv.mvOverlay[i];
            if (o->pID < 0 || o->pID >= MAX_CLIENTS || cgs.clientinfo[o->pID].team != team)
                continue;
            if (cgMv.mvTotalTeam[team] == 0)
            {
                // The flag comes with a team's first entry, so a team without followed players
                // takes no room. The first flag is at 100, and its rows follow at 111, 122 and so
                // on.
                y += 22;
                CG_DrawPic(617, y, 20, 10, trap_R_RegisterShaderNoMip(flags[team - 1]));
            }
            cgMv.mvTeamList[team][cgMv.mvTotalTeam[team]++] = i;
            // A class change alters the entry's colour code, so the text is made again before it
            // is drawn.
            if (o->classID != cg_entities[o->pID].currentState.teamNum)
                CG_mvOverlayClientUpdate(o->pID, i);

            float line = y + 11;
            if (o->fActive)
            {
                CG_FillRect(636 - o->width, line, o->width + 2, 12, colorMdYellow);
                cg_window_t* active = cgMv.mvCurrentActive;
                // A selected smaller window already shows the name in its own overlay, so the name
                // is added beside the list only in the other cases.
                if (!active || !(active->mvInfo & CGW_SELECTED) || active == cgMv.mvCurrentMainview)
                {
                    const char* name = cgs.clientinfo[o->pID].name;
                    int len = CG_DrawStrlen(name);
                    // The name ends just left of the entry: with a width of 30 and 10 characters
                    // the box runs from 510 to 602, and the entry's highlight starts at 606.
                    CG_FillRect(630 - o->width - 9 * len, line + 1, 9 * len + 2, 11, colorMdGrey);
                    CG_DrawStringExt(631 - o->width - 9 * len, (int)line + 1, name, colorYellow,
                                     ktrue, ktrue, 9, 9, 0);
                }
            }
            CG_DrawStringExt(637 - o->width, (int)line, o->info, colorWhite, kfalse, ktrue, 10, 10,
                             0);
            // The next entry, or the next team's flag, is placed from this row.
            y = line;
        }
    }
}
