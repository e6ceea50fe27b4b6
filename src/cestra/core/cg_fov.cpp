// Zoom, aiming, field of view and view culling: one zoom value (a field of view in degrees,
// 0 when not zoomed) interpolated over 200 ms, the under-water wobble, the mouse-sensitivity
// factor, and the view frustum with its point culls.
#include <cmath>

#include "bg_weapondefs.h"
#include "cg_local.h"

// Milliseconds, kept as a float so that dividing an elapsed time by it gives a fraction; integer
// uses cast it back.
#define ZOOM_TIME 200.0f

// These index the rows of zoomTable, so the order here and there must match. ZOOM_MAX_ZOOMS is the
// row count, not a zoom.
enum
{
    ZOOM_NONE,
    ZOOM_BINOC,
    ZOOM_SNIPER,
    ZOOM_SNOOPER,
    ZOOM_FG42SCOPE,
    ZOOM_MG42,
    ZOOM_MAX_ZOOMS
};

// For each zoom type the widest and then the narrowest field of view, in degrees. A row with two
// equal numbers pins the value: whatever is added, 55 stays 55.
static const float zoomTable[ZOOM_MAX_ZOOMS][2] = {
    {0, 0}, {36, 8}, {90, 60}, {60, 20}, {55, 55}, {55, 55},
};

// The last view angle reached while zoomed, taken before the mounted-weapon and aspect changes.
// Zooming out starts from it, because cg.zoomval is already 0 by then.
static float lastfov = 90;

// Gives null for weapon 0, a negative number or one past the table, so callers test the result
// before using it.
static const vkr_weaponDef_t* weaponDefFor(int weapon)
{
    return (weapon > 0 && weapon < VKR_WEAPON_CAPACITY) ? &weaponDef[weapon] : nullptr;
}

// Adds the step, then holds the result within the type's row. With the sniper row, 61 minus a step
// of 2 gives 59, which is raised to 60. The type is used as an index unchecked, so callers must
// pass a valid one.
void CG_AdjustZoomVal(float val, int type)
{
    cg.zoomval += val;
    if (cg.zoomval > zoomTable[type][0])
        cg.zoomval = zoomTable[type][0];
    if (cg.zoomval < zoomTable[type][1])
        cg.zoomval = zoomTable[type][1];
}

// Reads the snapshot, so callers first make sure there is one. The mask keeps the index below
// MAX_CLIENTS.
static kboolean scopedRifleOrBinoculars(void)
{
    int weapon = cg_entities[cg.snap->ps.clientNum & (MAX_CLIENTS - 1)].currentState.weapon;
    return (weapon == 57 || weapon == 58 || cg.zoomedBinoc) ? ktrue : kfalse;
}

// A smaller field of view is a closer view, hence the negative step. Binoculars share the sniper
// step and limits here.
void CG_ZoomIn_f(void)
{
    if (cg.snap && scopedRifleOrBinoculars())
        CG_AdjustZoomVal(-cg_zoomStepSniper.value, ZOOM_SNIPER);
}

void CG_ZoomOut_f(void)
{
    if (cg.snap && scopedRifleOrBinoculars())
        CG_AdjustZoomVal(cg_zoomStepSniper.value, ZOOM_SNIPER);
}

// Flips the aim and restarts the local timers, so that the server check in aimRetryAndSync waits
// before it may override the player's choice.
void CG_ToggleAiming(void)
{
    cg.vkrAimRequested = !cg.vkrAimRequested;
    cg.vkrAimActive = cg.vkrAimRequested;
    cg.vkrAimComplete = kfalse;
    int e = CG_TimeSince(cg.time, cg.zoomTime);
    if (e < 0)
        e = 0;
    // A reversal in mid-zoom keeps its place by backdating the start. Flipped back after 50 ms,
    // the new start lies 150 ms in the past, so the way back begins at 0.75 with just the 50 ms
    // already spent left to run. After a finished zoom it starts at the current time.
    cg.zoomTime = e >= (int)ZOOM_TIME ? cg.time : CG_TimeAfter(cg.time, e - (int)ZOOM_TIME);
    cg.vkrAimSyncTime = cg.zoomTime;
    cg.vkrAimRetryTime = 0;
    cg.vkrAimWeaponLatch = 0;
}

// the zoom value of a weapon while aiming
static void zoomForWeapon(int weapon)
{
    const vkr_weaponDef_t* def = weaponDefFor(weapon);
    // With portal scopes off, a magnification of 4 gives 90 / 4 = 22.5 degrees. Otherwise the
    // weapon's own angle is used, or 90 without one. No path gives 0, which would mean not zoomed.
    if (def && def->scoped > 1 && !cg_portalScopes.integer)
        cg.zoomval = 90.0f / def->scoped;
    else
        cg.zoomval = (def && def->aimFov >= 1) ? (float)def->aimFov : 90.0f;
}

void CG_Zoom(void)
{
    // A watched player can change weapon at any time, so the zoom is recomputed from the snapshot
    // on each call instead of being kept.
    if (cg.demoPlayback || (cg.snap->ps.pm_flags & CG_PMF_FOLLOW))
    {
        cg.predictedPlayerState.eFlags = cg.snap->ps.eFlags;
        cg.predictedPlayerState.weapon = cg.snap->ps.weapon;
        if (!cg.vkrAimActive)
        {
            cg.zoomval = 0;
            return;
        }
        zoomForWeapon(cg.snap->ps.weapon);
        return;
    }
    if (!cg.vkrAimActive)
    {
        cg.zoomval = 0;
        return;
    }
    // While the player aims, an existing value is kept so that steps made with CG_ZoomIn_f and
    // CG_ZoomOut_f last; it is derived afresh just when it is 0 or not a number.
    if (cg.zoomval != 0 && !std::isnan(cg.zoomval))
        return;
    zoomForWeapon(cg.predictedPlayerState.weapon);
}

static void aimRetryAndSync(void)
{
    // A retry time of 0 means none is pending. Lowering the aim schedules raising it again 1300 ms
    // later; raising it clears the retry.
    if (cg.vkrAimRetryTime && cg.time >= cg.vkrAimRetryTime && cg.vkrAimRequested)
    {
        kboolean wasActive = cg.vkrAimActive;
        cg.vkrAimComplete = kfalse;
        cg.vkrAimActive = !cg.vkrAimActive;
        cg.zoomTime = cg.time;
        cg.vkrAimSyncTime = cg.time;
        cg.vkrAimRetryTime = wasActive ? CG_TimeAfter(cg.time, 1300) : 0;
    }
    // After 750 ms without a local change the server's aim bit wins, and the three aim states are
    // set together to match it.
    if (CG_TimeSince(cg.time, cg.vkrAimSyncTime) > 750)
    {
        kboolean serverAims = (cg.predictedPlayerState.stats[8] & 4) ? ktrue : kfalse;
        if (serverAims && !cg.vkrAimRequested)
            cg.vkrAimRequested = cg.vkrAimActive = cg.vkrAimComplete = ktrue;
        else if (!serverAims && cg.vkrAimRequested)
            cg.vkrAimRequested = cg.vkrAimActive = cg.vkrAimComplete = kfalse;
    }
}

static float aspectCorrection(float fov)
{
    if (cg_aspectFovMode.integer == 1)
    {
        if (cg_aspectMode.integer == 0)
            return fov * 1.0747f;
        if (cg_aspectMode.integer == 1)
            return fov * 1.0466f;
    }
    else if (cg_aspectFovMode.integer == 2)
    {
        if (cg_aspectMode.integer == 0)
            return fov * 1.1547f;
        if (cg_aspectMode.integer == 1)
            return fov * 1.0954f;
    }
    return fov;
}

// Settles the aim state and zoom first, then blends, overrides and corrects the horizontal angle,
// and derives the vertical one from it. Returns 1 when the eye is in a liquid, otherwise 0.
int CG_CalcFov(void)
{
    aimRetryAndSync();
    CG_Zoom();
    if (cg.predictedPlayerState.stats[STAT_HEALTH] <= 0 && !(cg.snap->ps.pm_flags & CG_PMF_FOLLOW))
    {
        cg.zoomedBinoc = kfalse;
        cg.zoomTime = 0;
        cg.zoomval = 0;
        cg.vkrAimRequested = cg.vkrAimActive = cg.vkrAimComplete = kfalse;
    }

    float fov_x;
    if (cg.predictedPlayerState.pm_type == PM_INTERMISSION)
        fov_x = 90;
    else
        fov_x = developer.integer ? cg_fov.value : 90;

    if (!cg.renderingThirdPerson || developer.integer)
    {
        float zoomFov = lastfov;
        if (cg.zoomval != 0)
        {
            zoomFov = cg.zoomval;
            if (zoomFov < 1)
                zoomFov = 1;
            else if (zoomFov > 160)
                zoomFov = 160;
        }
        // With 90 degrees normal and 50 zoomed, 100 ms give a fraction of 0.5 and 70 degrees in
        // either direction. The binocular and aiming branches store their result in lastfov for
        // the way out.
        float f = CG_TimeSince(cg.time, cg.zoomTime) / ZOOM_TIME;
        if (cg.zoomedBinoc)
        {
            fov_x = f <= 1 ? fov_x + f * (zoomFov - fov_x) : zoomFov;
            lastfov = fov_x;
        }
        else if (cg.vkrAimActive)
        {
            if (f <= 1)
                fov_x = fov_x + f * (zoomFov - fov_x);
            else
            {
                fov_x = zoomFov;
                cg.vkrAimComplete = ktrue;
            }
            lastfov = fov_x;
        }
        else
        {
            cg.vkrAimComplete = kfalse;
            if (f <= 1)
                fov_x = zoomFov + f * (fov_x - zoomFov);
        }
    }

    cg.refdef_current->rdflags &= ~0x40;
    if (cg.predictedPlayerState.persistant[PERS_HWEAPON_USE] ||
        cg.predictedPlayerState.weapon == 62)
        fov_x = 55;
    else if (cg.predictedPlayerState.eFlags & CG_EF_MOUNTEDTANK)
        fov_x = 75;
    fov_x = aspectCorrection(fov_x);

    cg.vkrNameTanHalfFov = std::tan(fov_x / 360.0f * (float)M_PI);
    float x = cg.refdef_current->width / cg.vkrNameTanHalfFov;
    // x is twice the distance, in pixels, to a screen of this width, so the vertical angle follows
    // from the height: at 640 by 480 and 90 degrees, x is 640 and the result about 73.7.
    float fov_y = std::atan2((float)cg.refdef_current->height, x) * 360.0f / (float)M_PI;

    int contents = CG_PointContents(cg.refdef_current->vieworg, -1);
    int inwater = (contents & (CONTENTS_WATER | CONTENTS_SLIME | CONTENTS_LAVA)) ? 1 : 0;
    if (inwater)
    {
        // Swings both angles by up to one degree in opposite directions, with a period of about
        // 2500 ms.
        float v = std::sin(cg.time * 0.0025133f);
        fov_x += v;
        fov_y -= v;
        cg.refdef_current->rdflags |= 0x10;
    }
    else
        cg.refdef_current->rdflags &= ~0x10;

    cg.refdef_current->fov_x = fov_x;
    cg.refdef_current->fov_y = fov_y;

    const vkr_weaponDef_t* def = weaponDefFor(cg.predictedPlayerState.weapon);
    if (cg.snap->ps.pm_type == PM_DEAD || cg.snap->ps.pm_type == PM_FREEZE ||
        (cg.snap->ps.pm_flags & CG_PMF_TIME_LOCKPLAYER))
        cg.zoomSensitivity = 0;
    else if (cg.zoomedBinoc)
        cg.zoomSensitivity = cg.refdef_current->fov_y / 75.0f;
    else if (cg.zoomval == 0)
        cg.zoomSensitivity = 1;
    else
    {
        // Mouse speed shrinks with the view: a zoom of 22.5 degrees gives 0.25, halved to 0.125
        // for a magnification of 4 or more.
        cg.zoomSensitivity = cg.zoomval / 90.0f;
        if (def && def->scoped >= 4)
            cg.zoomSensitivity *= 0.5f;
    }
    return inwater;
}

// Builds four side planes through the eye with their normals pointing inward, so a point in view
// has a non-negative distance to each. There is no near or far plane. It must run after the
// frame's angles, axes and origin are set.
void CG_SetupFrustum(void)
{
    const refdef_t* rd = cg.refdef_current;
    float xs = std::sin(rd->fov_x / 360.0f * (float)M_PI);
    float xc = std::cos(rd->fov_x / 360.0f * (float)M_PI);
    float ys = std::sin(cg.refdef.fov_y / 360.0f * (float)M_PI);
    float yc = std::cos(cg.refdef.fov_y / 360.0f * (float)M_PI);
    for (int i = 0; i < 3; i++)
    {
        cg.frustum[0].normal[i] = rd->viewaxis[0][i] * xs + rd->viewaxis[1][i] * xc;
        cg.frustum[1].normal[i] = rd->viewaxis[0][i] * xs - rd->viewaxis[1][i] * xc;
        cg.frustum[2].normal[i] = rd->viewaxis[0][i] * ys + rd->viewaxis[2][i] * yc;
        cg.frustum[3].normal[i] = rd->viewaxis[0][i] * ys - rd->viewaxis[2][i] * yc;
    }
    for (int i = 0; i < 4; i++)
        cg.frustum[i].dist = DotProduct(rd->vieworg, cg.frustum[i].normal);
}

kboolean CG_CullPoint(const vec3_t pt)
{
    for (int i = 0; i < 4; i++)
        if (DotProduct(pt, cg.frustum[i].normal) - cg.frustum[i].dist < 0)
            return ktrue;
    return kfalse;
}

// Rejects a sphere just when it lies wholly outside one plane, so one that straddles or touches an
// edge is kept.
kboolean CG_CullPointAndRadius(const vec3_t pt, float radius)
{
    for (int i = 0; i < 4; i++)
        if (DotProduct(pt, cg.frustum[i].normal) - cg.frustum[i].dist < -radius)
            return ktrue;
    return kfalse;
}
