// The mortar's markers on the command map: the predicted impact of the last shot and the
// artillery requests of the player's side, fading out after 25 seconds.
#include "cg_deploy.h"

namespace
{
const int kWeaponMortarSet = 60;
const int kRequestShownMsec = 25000;
const int kRequestFadeMsec = 4999;

int mortarAddWrapped(int a, int b)
{
    return (int)((unsigned)a + (unsigned)b);
}

// negating the smallest int is not defined; unsigned subtraction wraps
int mortarSubWrapped(int a, int b)
{
    return (int)((unsigned)a - (unsigned)b);
}

// an out-of-map impact on an unclipped map is pulled 8 units inward from the edge it is near
void pullInward(float* point, int px, int py, int pw, int ph)
{
    const int origin[2] = {px, py};
    const int size[2] = {pw, ph};
    for (int i = 0; i < 2; i++)
    {
        float edge = (float)mortarAddWrapped(origin[i], size[i]);
        if (point[i] + 8 > edge)
            point[i] -= 8;
        else if (point[i] - 8 < (float)origin[i])
            point[i] += 8;
    }
}

// false when the point falls outside the clipping window
bool placeMarker(const float* position, int px, int py, int pw, int ph, const mapScissor_t* scissor,
                 float* point)
{
    VKR_MortarMapProject(position, px, py, pw, ph, scissor, point);
    if (!scissor)
        return true;
    if (VKR_MortarMapCulled(point, scissor))
        return false;
    float offset[2];
    VKR_MortarMapOffset(point, px, py, scissor, offset);
    point[0] = offset[0];
    point[1] = offset[1];
    return true;
}

void drawImpact(int px, int py, int pw, int ph, mapScissor_t* scissor)
{
    if (cg.lastFiredWeapon != kWeaponMortarSet || cg.mortarImpactTime < 0)
        return;
    if (!cg.snap || cg.snap->ps.weapon != kWeaponMortarSet)
    {
        cg.mortarImpactTime = 0;
        return;
    }
    float colour[4] = {1, 1, 1, 1};
    float point[2];
    if (!placeMarker(cg.mortarImpactPos, px, py, pw, ph, scissor, point))
        return;
    if (cg.mortarImpactOutOfMap)
    {
        colour[3] = 0.5f;
        if (!scissor)
            pullInward(point, px, py, pw, ph);
    }
    trap_R_SetColor(colour);
    CG_DrawRotatedPic(point[0] - 8, point[1] - 8, 16, 16, cgDeployMedia.ccMortarHit,
                      VKR_MortarMapAngle(cg.mortarFireAngles[1]));
    trap_R_SetColor(nullptr);
}

void drawRequests(int px, int py, int pw, int ph, mapScissor_t* scissor)
{
    if (!cg.snap || !COM_BitCheck(cg.snap->ps.weapons, kWeaponMortarSet))
        return;
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        int fade = mortarSubWrapped(mortarSubWrapped(cg.time, cg.artilleryRequestTime[i]),
                                    kRequestShownMsec);
        if (fade > kRequestFadeMsec)
            continue;
        float colour[4] = {1, 1, 1, 1};
        if (fade >= 1)
            colour[3] = 1.0f - (float)fade * 0.0002f;
        float point[2];
        if (!placeMarker(cg.artilleryRequestPos[i], px, py, pw, ph, scissor, point))
            continue;
        trap_R_SetColor(colour);
        CG_DrawPic(point[0] - 8, point[1] - 8, 16, 16, cgDeployMedia.ccMortarTarget);
        trap_R_SetColor(nullptr);
    }
}
} // namespace

void CG_DrawMortarMarker(int px, int py, int pw, int ph, mapScissor_t* scissor)
{
    drawImpact(px, py, pw, ph, scissor);
    drawRequests(px, py, pw, ph, scissor);
}
