// The view: where the local player's eye is and where it looks each frame (screen
// rectangle, camera playback, intermission, mounted guns and vehicles, prediction-error
// smoothing, locked views, third-person chase, first-person offsets, view kicks) and the
// developer test models.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_trajectory.h"
#include "bg_weapondefs.h"
#include "cg_hud.h"
#include "cg_local.h"
#include "cg_speakers.h"
#include "k_ext.h"

// Works out the eye position, view angles, field of view and screen rectangle for a frame, and
// places the developer test model. CG_CalcViewValues drives it: camera playback or intermission
// ends the work early, otherwise a source position is chosen and then altered by prediction error,
// locks and the first- or third-person offsets. The steps pass their result along in
// cg.refdef_current and cg.refdefViewAngles, so each sees what the one before left there. The axes
// are derived from the angles and have to be rebuilt once those change.
#define FOCUS_DISTANCE 400

void CG_Letterbox(float xsize, float ysize, kboolean center)
{
    (void)center; // every caller centres
    if (cg_letterbox.integer)
        ysize = ysize * 0.85f;
    // Sizes are percentages of the screen, cut to even pixels: 1365 wide at 100 percent becomes
    // 1364. The rest is split in halves to centre the picture.
    int width = ((int)(cgs.glconfig.vidWidth * xsize / 100)) & ~1;
    int height = ((int)(cgs.glconfig.vidHeight * ysize / 100)) & ~1;
    cg.refdef_current->width = width;
    cg.refdef_current->height = height;
    cg.refdef_current->x = (cgs.glconfig.vidWidth - width) / 2;
    cg.refdef_current->y = (cgs.glconfig.vidHeight - height) / 2;
}

void CG_CalcVrect(void)
{
    if (CG_WideScreenEnabled())
    {
        CG_Letterbox(100, cg_letterbox.integer ? 85 : 100, ktrue);
        return;
    }
    float pct = cg_aspectMode.integer == 1 ? 83.333336f : (cg_aspectMode.integer == 2 ? 100 : 75);
    float ysize = 100;
    if (cgs.glconfig.vidHeight > 0)
    {
        // The percentage is meant for a 4:3 screen and grows with wider ones. At 75, 640 x 480
        // shows 360 lines, while 1920 x 1080 works out at 100 percent and is filled. The mode of
        // 83.3 would give 111 there, hence the cap.
        ysize = pct * (cgs.glconfig.vidWidth * 480.0f) / (cgs.glconfig.vidHeight * 640.0f);
        if (ysize > 100)
            ysize = 100;
    }
    CG_Letterbox(100, ysize, ktrue);
}

// --- kicks

void CG_KickAngles(void)
{
    static const float maxKickAngles[3] = {10, 10, 10};
    cg.recoilPitchAngle = 0;
    int t = cg.frametime;
    // Long frames are cut into steps of at most 20 ms, so the motion depends little on frame rate:
    // 50 ms runs as 20, 20 and 10.
    while (t > 0)
    {
        int step = t > 20 ? 20 : t;
        t -= step;
        float ft = step * 0.001f;
        for (int i = 0; i < 3; i++)
        {
            if (!cg.kickAVel[i] && !cg.kickAngles[i])
                continue;
            // A constant pull toward the centre of 2400 degrees per second squared, so a 20 ms
            // step changes the speed by 48.
            if (cg.kickAngles[i] != 0)
                cg.kickAVel[i] -= (cg.kickAngles[i] > 0 ? 1 : -1) * 2400 * ft;
            float idealCenterSpeed = ft * cg.kickAVel[i];
            // The way back is slowed to 6 percent. At angle 5 and speed -148, a 20 ms step moves
            // -0.18 instead of -2.96 degrees, which makes a kick jump out and settle gently.
            if ((idealCenterSpeed > 0) != (cg.kickAngles[i] > 0) && cg.kickAngles[i] != 0)
                idealCenterSpeed *= 0.06f; // moving toward centre
            float old = cg.kickAngles[i];
            cg.kickAngles[i] += idealCenterSpeed;
            // Reaching or crossing the centre ends the kick; without this it would swing from side
            // to side.
            if ((old > 0 && cg.kickAngles[i] < 0) || (old < 0 && cg.kickAngles[i] > 0) ||
                cg.kickAngles[i] == 0)
            {
                cg.kickAngles[i] = 0;
                cg.kickAVel[i] = 0;
            }
            else if (std::fabs(cg.kickAngles[i]) > maxKickAngles[i])
            {
                // Held at 10 degrees with the speed removed, so the pull starts bringing it back
                // in the next step.
                cg.kickAngles[i] = cg.kickAngles[i] > 0 ? maxKickAngles[i] : -maxKickAngles[i];
                cg.kickAVel[i] = 0;
            }
        }
        if (cg.recoilPitch > 50)
            cg.recoilPitch = 50;
        else if (cg.recoilPitch < -50)
            cg.recoilPitch = -50;
        // Recoil runs down by 200 a second and stops exactly at 0 from either side.
        if (cg.recoilPitch > 0)
        {
            cg.recoilPitch -= 200 * ft;
            if (cg.recoilPitch < 0)
                cg.recoilPitch = 0;
        }
        else if (cg.recoilPitch < 0)
        {
            cg.recoilPitch += 200 * ft;
            if (cg.recoilPitch > 0)
                cg.recoilPitch = 0;
        }
        // Adds to the frame's angle only while above 15. From the cap of 50, a 20 ms step leaves
        // 46 and adds 0.92; after about 0.175 s nothing more is added.
        if (std::fabs(cg.recoilPitch) > 15)
            cg.recoilPitchAngle += cg.recoilPitch * ft;
    }

    char buf[32];
    trap_Cvar_VariableStringBuffer("cg_recoilPitch", buf, sizeof(buf));
    // Compared first, so the cvar is not set again while the value stays the same, as it does at
    // rest.
    if ((float)std::atof(buf) != cg.recoilPitchAngle)
        trap_Cvar_Set("cg_recoilPitch", va("%f", cg.recoilPitchAngle));
}

void CG_Concussive(centity_t* cent)
{
    if (cg.renderingThirdPerson || cent->currentState.density != cg.snap->ps.clientNum)
        return;
    vec3_t vec;
    VectorSubtract(cg.snap->ps.origin, cent->currentState.origin, vec);
    float length = VectorLength(vec);
    // The lower test also protects the division below when player and source share one position.
    if (length > 1024 || length <= 0)
        return;
    // Strength falls with distance: 2 at 1024 units, 32 at 64. It replaces the kick speed rather
    // than adding to it, and CG_KickAngles turns it into angles over the following frames.
    float k = (1.0f / length) * 32 * 64;
    float s = (std::rand() % 100) > 50 ? -1.0f : 1.0f;
    VectorSet(cg.kickAVel, -30 * k, 30 * s * k, -30 * s * k);
}

// --- third person

void CG_OffsetThirdPersonView(void)
{
    static const vec3_t mins = {-4, -4, -4};
    static const vec3_t maxs = {4, 4, 4};
    vec3_t forward, right, up, view, focusAngles, focusPoint;
    float* origin = cg.refdef_current->vieworg;

    origin[2] += cg.predictedPlayerState.viewheight;
    VectorCopy(cg.refdefViewAngles, focusAngles);
    // Limits how far down the focus point is placed, so a player looking at the ground does not
    // drag the camera's aim to his feet.
    if (focusAngles[PITCH] > 45)
        focusAngles[PITCH] = 45;
    AngleVectors(focusAngles, forward, nullptr, nullptr);
    if (cg_thirdPerson.integer == 2)
        VectorCopy(cg.predictedPlayerState.origin, focusPoint);
    else
        VectorMA(origin, FOCUS_DISTANCE, forward, focusPoint);

    VectorCopy(origin, view);
    view[2] += 8;
    cg.refdefViewAngles[PITCH] *= 0.5f;
    AngleVectors(cg.refdefViewAngles, forward, right, up);
    float a = cg_thirdPersonAngle.value / 180.0f * (float)M_PI;
    // Angle 0 puts the camera straight behind the player at full range; 90 moves it sideways by
    // the same distance, against the right vector.
    VectorMA(view, -cg_thirdPersonRange.value * std::cos(a), forward, view);
    VectorMA(view, -cg_thirdPersonRange.value * std::sin(a), right, view);
    VectorMA(view, cg_thirdPersonOffset.value, right, view);

    trace_t trace;
    CG_Trace(&trace, origin, mins, maxs, view, cg.predictedPlayerState.clientNum, CG_MASK_SOLID);
    if (trace.fraction != 1.0f)
    {
        VectorCopy(trace.endpos, view);
        // A blocked camera is lifted in proportion to the distance lost, 24 units at a fraction of
        // 0.25. The second trace is needed because the lifted spot may itself lie behind a ceiling
        // or wall.
        view[2] += (1.0f - trace.fraction) * 32;
        CG_Trace(&trace, origin, mins, maxs, view, cg.predictedPlayerState.clientNum,
                 CG_MASK_SOLID);
        VectorCopy(trace.endpos, view);
    }
    VectorCopy(view, origin);

    VectorMA(focusPoint, cg_thirdPersonOffset.value, right, focusPoint);
    vec3_t focus;
    VectorSubtract(focusPoint, view, focus);
    // Uses the horizontal distance, held to at least 1. Positive pitch looks down, so a focus
    // above the camera gives a negative angle.
    float dist = std::sqrt(focus[0] * focus[0] + focus[1] * focus[1]);
    if (dist < 1)
        dist = 1;
    cg.refdefViewAngles[PITCH] = -180.0f / (float)M_PI * std::atan2(focus[2], dist);
    cg.refdefViewAngles[YAW] -= cg_thirdPersonAngle.value;
}

// --- first person

static void duckLandStep(float* origin)
{
    // Going prone or rising from it takes longer than a crouch. vkrProneTime below 0 holds a
    // negated time: with -10000, the long duration lasts until cg.time reaches 10750. The sum is
    // taken wide so that it cannot overflow.
    int duration = (cg.predictedPlayerState.eFlags & CG_EF_PRONE) ||
                           (cg.vkrProneTime < 0 && (long long)cg.time + cg.vkrProneTime < 750)
                       ? 750
                       : 250;
    int t = CG_TimeSince(cg.time, cg.duckTime);
    if (t < 0)
    {
        // A stamp ahead of the clock would give a negative age, so the change is marked as just
        // finished and adds nothing.
        cg.duckTime = CG_TimeAfter(cg.time, -duration);
        t = duration;
    }
    // viewheight has already jumped to its new value, and this fades the jump out: with a change
    // of 20 over 250 ms, 12 units remain after 100 ms.
    if (t < duration)
        origin[2] -= cg.duckChange * (duration - t) / duration;

    t = CG_TimeSince(cg.time, cg.landTime);
    if (t < 0)
        cg.landTime = CG_TimeAfter(cg.time, -450);
    // The landing offset builds up for 150 ms and dies away over the next 300: with -8 it is -4 at
    // 75 ms, -8 at 150 and -4 at 300.
    if (t < 150)
        origin[2] += cg.landChange * t / 150;
    else if (t < 450)
        origin[2] += cg.landChange * (1 - (t - 150) / 300.0f);

    t = CG_TimeSince(cg.time, cg.stepTime);
    if (t < 0)
    {
        cg.stepTime = cg.time;
        t = 0;
    }
    if (t < 200)
        origin[2] -= cg.stepChange * (200 - t) / 200;
}

static void bob(float* origin, const vec3_t right)
{
    const playerState_t* ps = &cg.predictedPlayerState;
    float amplitude, side;
    // This flag is tested first and so wins over prone and crouch. The amplitude cap of 4 is met
    // at speed 60 here, 120 when prone or crouched and 640 otherwise.
    if (ps->stats[8] & 0x4000)
        amplitude = cg.xyspeed / 15, side = 0.15f;
    else if (ps->eFlags & CG_EF_PRONE)
        amplitude = cg.xyspeed / 30, side = 0.6f;
    else if (ps->pm_flags & PMF_CROUCHED)
        amplitude = cg.xyspeed / 30, side = 0.4f;
    else
        amplitude = cg.xyspeed / 160, side = 0.1f;
    if (amplitude > 4)
        amplitude = 4;
    float lateral = amplitude * cg.bobfracsin * side;
    if (cg.bobcycle & 1)
        lateral = -lateral;
    // The right vector is flattened so that view roll cannot turn the sideways sway into up and
    // down movement.
    vec3_t flat = {right[0], right[1], 0};
    VectorNormalize(flat);
    VectorMA(origin, lateral, flat, origin);
    // Moves between 0.8 of the amplitude at the ends of a step and -0.2 in the middle, where
    // bobfracsin is 1.
    origin[2] += amplitude * (1 - cg.bobfracsin * cg.bobfracsin - 0.2f);
}

static void CG_OffsetFirstPersonView(void)
{
    if (cg.snap->ps.pm_type == PM_INTERMISSION)
        return;
    float* origin = cg.refdef_current->vieworg;
    float* angles = cg.refdefViewAngles;
    const playerState_t* ps = &cg.predictedPlayerState;

    if (ps->weapon == 60 || ps->weapon == 62)
    {
        vec3_t forward, mounted;
        AngleVectors(cg.pmext.mountedWeaponAngles, mounted, nullptr, nullptr);
        AngleVectors(angles, forward, nullptr, nullptr);
        origin[0] += 31 * mounted[0] - 32 * forward[0];
        origin[1] += 31 * mounted[1] - 32 * forward[1];
    }

    // A dead player gets fixed roll and pitch, and the return keeps kicks, bob and lean out. The
    // stat stores a full turn as 65536, so 16384 is a yaw of 90.
    if (cg.snap->ps.stats[STAT_HEALTH] <= 0 && !(cg.snap->ps.pm_flags & CG_PMF_LIMBO))
    {
        angles[ROLL] = 40;
        angles[PITCH] = -15;
        angles[YAW] = ps->viewlocked == 7 ? 0 : ps->stats[STAT_DEAD_YAW] * 360.0f / 65536.0f;
        origin[2] += ps->viewheight;
        return;
    }

    VectorAdd(angles, cg.kick_angles, angles);
    CG_KickAngles();
    VectorAdd(angles, cg.kickAngles, angles);

    if (cg.damageTime)
    {
        int t = CG_TimeSince(cg.time, cg.damageTime);
        // Damage tilt rises for 100 ms and fades over 400: half strength at 50 ms and again at
        // 300, nothing from 500 on. A negative age yields a negative ratio and is skipped too.
        float ratio = t < 100 ? t / 100.0f : 1 - (t - 100) / 400.0f;
        if (ratio > 0)
        {
            angles[PITCH] += ratio * cg.v_dmg_pitch;
            angles[ROLL] += ratio * cg.v_dmg_roll;
        }
    }

    // Leans the view with speed, using the axes CG_CalcViewValues built before the kicks: 320
    // units a second forward add 0.64 degrees of pitch.
    angles[PITCH] += 0.002f * DotProduct(ps->velocity, cg.refdef_current->viewaxis[0]);
    angles[ROLL] -= 0.005f * DotProduct(ps->velocity, cg.refdef_current->viewaxis[1]);

    vec3_t forward, right, up;
    AngleVectors(angles, forward, right, up);
    if (cg.bobfracsin == 0 && cg.lastvalidBobfracsin > 0)
    {
        // frametime is in milliseconds, so the remembered bob runs from 1 to 0 in 200 ms once the
        // player stops.
        cg.lastvalidBobfracsin -= 0.005f * cg.frametime;
        if (cg.lastvalidBobfracsin < 0)
            cg.lastvalidBobfracsin = 0;
    }

    origin[2] += ps->viewheight;
    duckLandStep(origin);
    bob(origin, right);

    if (ps->leanf != 0)
    {
        // With the lean mode on, the factor scales both roll and shift: leanf 18 gives 10 degrees
        // and 10 units. Off, 18 gives 9 degrees and the full 18 units.
        float m = cgs.vkrLeanMode > 0 ? (ps->leanf < 0 ? 1 / 3.3f : 1 / 1.8f) : 0.5f;
        angles[ROLL] += ps->leanf * m;
        vec3_t leanRight;
        AngleVectors(angles, nullptr, leanRight, nullptr);
        VectorMA(origin, cgs.vkrLeanMode > 0 ? ps->leanf * m : ps->leanf, leanRight, origin);
    }

    VectorAdd(origin, cg.kick_origin, origin);
    // Puts the eye on a neck: down 8, then 4 forward and 8 up along the view. Looking level nets 4
    // forward; looking straight down gives 8 forward and 12 lower.
    origin[2] -= 8;
    vec3_t f2, u2;
    AngleVectors(angles, f2, nullptr, u2);
    VectorMA(origin, 4, f2, origin);
    VectorMA(origin, 8, u2, origin);

    // The weapon indexes weaponDef, hence the range test. The pull back shrinks as the hold runs
    // out: 100 ms left with a handling value of 400 is 2 units.
    if (cg.vkrShotHoldUntil > cg.time && cg.snap->ps.weapon >= 0 && cg.snap->ps.weapon < 64)
    {
        const vkr_weaponDef_t* def = &weaponDef[cg.snap->ps.weapon];
        int k = cg.vkrAimActive ? def->handling[7] : def->handling[8];
        float back = 0.5f * CG_TimeSince(cg.vkrShotHoldUntil, cg.time) * k * 0.0001f;
        VectorMA(origin, -back, forward, origin);
    }
}

// --- the view

static kboolean cameraPlayback(void)
{
    vec3_t origin, angles;
    float fov = 90;
    if (trap_getCameraInfo(0, cg.time, &origin, &angles, &fov))
    {
        VectorCopy(origin, cg.refdef_current->vieworg);
        angles[ROLL] = 0;
        // The camera's pitch has the opposite sign to the view angles.
        angles[PITCH] = -angles[PITCH];
        VectorCopy(angles, cg.refdefViewAngles);
        AnglesToAxis(cg.refdefViewAngles, cg.refdef_current->viewaxis);
        // Derives the vertical field of view from the horizontal one and the rectangle, so
        // CG_CalcVrect must have run: 90 degrees at 640 x 480 gives about 73.7.
        float x = cg.refdef_current->width / std::tan(fov / 360 * (float)M_PI);
        cg.refdef_current->fov_y =
            std::atan2((float)cg.refdef_current->height, x) * 360 / (float)M_PI;
        cg.refdef_current->fov_x = fov;
        trap_SendClientCommand(va("setCameraOrigin %f %f %f", origin[0], origin[1], origin[2]));
        return ktrue;
    }
    // The camera has no more data. Clearing the mode and returning false lets CG_CalcViewValues go
    // on to the ordinary view in the same frame.
    cg.cameraMode = kfalse;
    trap_Cvar_Set("cg_letterbox", "0");
    trap_SendClientCommand("stopCamera");
    trap_stopCamera(0);
    CG_Fade(0, 0, 0, 255, 0, 0);
    CG_Fade(0, 0, 0, 0, CG_TimeAfter(cg.time, 200), 1500);
    return kfalse;
}

static void viewSource(void)
{
    playerState_t* ps = &cg.predictedPlayerState;
    vec3_t forward;
    // In third person the eye is placed from the gun, 36 units behind its base, but at the
    // player's own height. An entity number out of range falls through to the cases below.
    if (cg.renderingThirdPerson && (ps->eFlags & (CG_EF_MG42_ACTIVE | CG_EF_AAGUN_ACTIVE)) &&
        ps->viewlocked_entNum >= 0 && ps->viewlocked_entNum < MAX_GENTITIES)
    {
        AngleVectors(ps->viewangles, forward, nullptr, nullptr);
        VectorMA(cg_entities[ps->viewlocked_entNum].currentState.pos.trBase, -36, forward,
                 cg.refdef_current->vieworg);
        cg.refdef_current->vieworg[2] = ps->origin[2];
        VectorCopy(ps->viewangles, cg.refdefViewAngles);
    }
    else if (ps->eFlags & CG_EF_MOUNTEDTANK)
    {
        int parent = cg_entities[cg.snap->ps.clientNum & (MAX_CLIENTS - 1)].tagParent;
        if (parent >= 0 && parent < MAX_GENTITIES)
            VectorCopy(cg_entities[parent].mountedMG42Player.origin, cg.refdef_current->vieworg);
        VectorCopy(ps->viewangles, cg.refdefViewAngles);
    }
    else if (!(ps->eFlags & CG_EF_HOVER))
    {
        VectorCopy(ps->origin, cg.refdef_current->vieworg);
        VectorCopy(ps->viewangles, cg.refdefViewAngles);
    }
    // hover mode: the origin keeps its cleared value and the angles the last frame's
}

static void lockedViewAngles(void)
{
    playerState_t* ps = &cg.predictedPlayerState;
    // Of these modes, 2 shakes pitch and yaw by up to one degree either way and the others leave
    // the angles alone. The remaining modes take them from the locked entity's trajectory.
    if (!ps->viewlocked || ps->viewlocked == 2 || ps->viewlocked == 3 || ps->viewlocked == 7)
    {
        if (ps->viewlocked == 2)
        {
            cg.refdefViewAngles[0] += (float)(std::rand() % 201 - 100) / 100.0f;
            cg.refdefViewAngles[1] += (float)(std::rand() % 201 - 100) / 100.0f;
        }
        return;
    }
    if (ps->viewlocked_entNum < 0 || ps->viewlocked_entNum >= MAX_GENTITIES)
        return;
    centity_t* locked = &cg_entities[ps->viewlocked_entNum];
    BG_EvaluateTrajectory(&locked->currentState.apos, cg.time, cg.refdefViewAngles, ktrue,
                          locked->currentState.effect2Time);
}

// Runs after the first- or third-person offsets because it overrides their origin, or in mode 7
// turns the view from that origin toward the entity. The default case moves x and y only and keeps
// the height.
static void lockedViewPlacement(void)
{
    playerState_t* ps = &cg.predictedPlayerState;
    if (!ps->viewlocked || ps->viewlocked_entNum < 0 || ps->viewlocked_entNum >= MAX_GENTITIES)
        return;
    centity_t* locked = &cg_entities[ps->viewlocked_entNum];
    vec3_t forward;
    AngleVectors(cg.refdefViewAngles, forward, nullptr, nullptr);
    float* origin = cg.refdef_current->vieworg;
    if (ps->viewlocked == 4)
        VectorMA(locked->lerpOrigin, 16, forward, origin);
    else if (ps->viewlocked == 7)
    {
        vec3_t dir;
        VectorSubtract(locked->lerpOrigin, origin, dir);
        vectoangles(dir, cg.refdefViewAngles);
    }
    else
    {
        float back = (ps->eFlags & CG_EF_AAGUN_ACTIVE) ? 0 : 34;
        origin[0] = locked->lerpOrigin[0] - back * forward[0];
        origin[1] = locked->lerpOrigin[1] - back * forward[1];
    }
}

// degrees of a free-look slot (hundredths of a degree above 8000); the difference is taken
// wide, so a slot near the int limits sent by a server cannot overflow
static float freeLookOffset(int slot)
{
    return (float)((long long)slot - 8000) * 0.01f;
}

int CG_CalcViewValues(void)
{
    playerState_t* ps = &cg.predictedPlayerState;
    cg.vkrWeaponViewValid = kfalse;
    // Clears the size, origin and axes as well, so this comes before CG_CalcVrect. The view angles
    // live outside the refdef and keep last frame's values.
    std::memset(cg.refdef_current, 0, sizeof(refdef_t));
    CG_CalcVrect();

    if (cg.cameraMode && cameraPlayback())
        return 0;

    if (ps->pm_type == PM_INTERMISSION)
    {
        VectorCopy(ps->origin, cg.refdef_current->vieworg);
        VectorCopy(ps->viewangles, cg.refdefViewAngles);
        AnglesToAxis(cg.refdefViewAngles, cg.refdef_current->viewaxis);
        return CG_CalcFov();
    }

    // Remembers the last bob before the lines below overwrite it, in the frame where the cycle
    // drops to 0.
    if (cg.bobfracsin > 0 && !ps->bobCycle)
    {
        cg.lastvalidBobcycle = cg.bobcycle;
        cg.lastvalidBobfracsin = cg.bobfracsin;
    }
    // Bit 7 tells which foot is forward and the low seven bits are the phase within the step: 0
    // and 127 give no bob, 64 nearly the full 1.
    cg.bobcycle = (ps->bobCycle & 128) >> 7;
    cg.bobfracsin = std::fabs(std::sin((ps->bobCycle & 127) / 127.0f * (float)M_PI));
    cg.xyspeed = std::sqrt(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);

    viewSource();

    if (cg_errorDecay.value > 0)
    {
        int t = CG_TimeSince(cg.time, cg.predictedErrorTime);
        // The share of the prediction error still shown: with a decay of 100 and 25 ms gone, 0.75
        // of it is added. Outside 0 to 1 the correction is over and its time is cleared.
        float f = (cg_errorDecay.value - t) / cg_errorDecay.value;
        if (f > 0 && f < 1)
            VectorMA(cg.refdef_current->vieworg, f, cg.predictedError, cg.refdef_current->vieworg);
        else
            cg.predictedErrorTime = 0;
    }

    lockedViewAngles();
    AnglesToAxis(cg.refdefViewAngles, cg.refdef_current->viewaxis);
    if (cg.renderingThirdPerson)
        CG_OffsetThirdPersonView();
    else
    {
        CG_OffsetFirstPersonView();
        CG_SetViewanglesForSpeakerEditor();
    }
    lockedViewPlacement();

    if (!cg.renderingThirdPerson && !ps->viewlocked && ps->pm_type == PM_NORMAL &&
        ps->stats[STAT_HEALTH] > 0)
    {
        // Copied before free look is added, so the weapon view keeps the direction of aim while
        // the eye turns away from it.
        VectorCopy(cg.refdef_current->vieworg, cg.vkrWeaponViewOrigin);
        VectorCopy(cg.refdefViewAngles, cg.vkrWeaponViewAngles);
        AnglesToAxis(cg.vkrWeaponViewAngles, cg.vkrWeaponViewAxis);
        cg.vkrWeaponViewValid = ktrue;
        // Both slots must be nonzero for free look to count. 8000 is the neutral value: 9250 turns
        // the view by 12.5 degrees.
        if (ps->holdable[14] && ps->holdable[15])
        {
            cg.refdefViewAngles[PITCH] += freeLookOffset(ps->holdable[14]);
            cg.refdefViewAngles[YAW] += freeLookOffset(ps->holdable[15]);
        }
    }

    AnglesToAxis(cg.refdefViewAngles, cg.refdef_current->viewaxis);
    if (cg.hyperspace)
        cg.refdef.rdflags |= 1 | 4;
    return CG_CalcFov();
}

// --- test models

void CG_TestModel_f(void)
{
    if (!developer.integer)
        return;
    std::memset(&cg.testModelEntity, 0, sizeof(cg.testModelEntity));
    if (trap_Argc() < 2)
        return;
    K_strncpyz(cg.testModelName, CG_Argv(1), sizeof(cg.testModelName));
    cg.testModelEntity.hModel = trap_R_RegisterModel(cg.testModelName);
    // A second argument blends frames 0 and 1 by that amount, to inspect the interpolation between
    // them.
    if (trap_Argc() == 3)
    {
        cg.testModelEntity.backlerp = (float)std::atof(CG_Argv(2));
        cg.testModelEntity.frame = 1;
        cg.testModelEntity.oldframe = 0;
    }
    if (!cg.testModelEntity.hModel)
    {
        CG_Printf("Can't register model\n");
        return;
    }
    // Stands 100 units in front of the eye, turned by 180 degrees to face the viewer.
    VectorMA(cg.refdef.vieworg, 100, cg.refdef.viewaxis[0], cg.testModelEntity.origin);
    vec3_t angles = {0, 180 + cg.refdefViewAngles[1], 0};
    AnglesToAxis(angles, cg.testModelEntity.axis);
    cg.testGun = kfalse;
}

void CG_TestGun_f(void)
{
    if (!developer.integer)
        return;
    // Must come first: it clears the entity and resets testGun, which would undo the two settings
    // below.
    CG_TestModel_f();
    cg.testGun = ktrue;
    cg.testModelEntity.renderfx = 13;
}

void CG_TestModelNextFrame_f(void)
{
    if (!developer.integer)
        return;
    cg.testModelEntity.frame++;
    CG_Printf("frame %i\n", cg.testModelEntity.frame);
}

void CG_TestModelPrevFrame_f(void)
{
    if (!developer.integer)
        return;
    // Stepping back stops at frame 0, while stepping forward has no upper limit here.
    if (--cg.testModelEntity.frame < 0)
        cg.testModelEntity.frame = 0;
    CG_Printf("frame %i\n", cg.testModelEntity.frame);
}

void CG_TestModelNextSkin_f(void)
{
    if (!developer.integer)
        return;
    cg.testModelEntity.skinNum++;
    CG_Printf("skin %i\n", cg.testModelEntity.skinNum);
}

void CG_TestModelPrevSkin_f(void)
{
    if (!developer.integer)
        return;
    if (--cg.testModelEntity.skinNum < 0)
        cg.testModelEntity.skinNum = 0;
    CG_Printf("skin %i\n", cg.testModelEntity.skinNum);
}

void CG_AddTestModel(void)
{
    // Registers by name again on each call instead of relying on the handle stored by the command.
    cg.testModelEntity.hModel = trap_R_RegisterModel(cg.testModelName);
    if (!cg.testModelEntity.hModel)
    {
        CG_Printf("Can't register model\n");
        return;
    }
    if (cg.testGun)
    {
        // A test gun follows the view: the origin is the eye, moved along the forward, side and up
        // axes by the three cg_gun cvars. Other test models stay where the command put them.
        VectorCopy(cg.refdef.vieworg, cg.testModelEntity.origin);
        AxisCopy(cg.refdef.viewaxis, cg.testModelEntity.axis);
        for (int i = 0; i < 3; i++)
        {
            cg.testModelEntity.origin[i] += cg.refdef.viewaxis[0][i] * cg_gun_x.value;
            cg.testModelEntity.origin[i] += cg.refdef.viewaxis[1][i] * cg_gun_y.value;
            cg.testModelEntity.origin[i] += cg.refdef.viewaxis[2][i] * cg_gun_z.value;
        }
    }
    trap_R_AddRefEntityToScene(&cg.testModelEntity);
}
