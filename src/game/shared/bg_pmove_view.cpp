// View angles: free look inside an ellipse around the body's aim, free aim
// while aiming down the sights, turn and arc limits on mounted guns, the set-up
// mortar and prone, and leaning around corners. The offsets live in spare
// player-state slots so that server, prediction and other clients agree.
#include <cstdint>
#include <cstring>

#include "bg_pmove.h"
#include "bg_pmove_calls.h"
#include "bg_pmove_math.h"

// Turns a command's 16-bit angles plus the player's delta angles into view angles, held inside the
// limits of the current stance or gun. PM_UpdateViewAngles settles the free-look offset first and
// hands over to PM_VKRUpdateViewAngles when free look is blocked, released or past its edge. A
// limiter that changes an angle also rewrites its delta, so that command plus delta gives the
// limited angle on the next step. Lean comes last because it traces from the final view. Offsets
// sit in integer slots at 100 units a degree: free look at 8000 is zero, at 15500 it is +75
// degrees.
#define FREELOOK_CENTRE   8000
#define FREELOOK_MIN      500
#define FREELOOK_MAX      15500
#define FREELOOK_RADIUS   75
#define FREEAIM_CENTRE    2000
#define FREEAIM_RADIUS    3
#define PITCH_LIMIT_SHORT 16000
#define LEAN_MAX          28
#define LEAN_ROLL         14

// one angle of the command plus its delta, in degrees
static float PM_CmdAngle(const playerState_t* ps, const usercmd_t* cmd, int i)
{
    // The sum is made unsigned so that it wraps instead of overflowing, and the 16-bit cast brings
    // it into the signed half-turn range: a sum of 40000 becomes -25536, about -140.3 degrees.
    int16_t s = (int16_t)(uint16_t)((uint32_t)cmd->angles[i] + (uint32_t)ps->delta_angles[i]);
    return (float)(s * (360.0 / 65536));
}

// degrees to a 16-bit angle, in float (free look and mortar)
static int PM_AngleToShortFloat(float degrees)
{
    float s = degrees * 65536.0f / 360.0f;
    // The mask folds negative angles into 0 to 65535: -90 degrees gives -16384, stored as 49152.
    return PM_Trunc(X(s)) & 0xffff;
}

// degrees to a 16-bit angle in extended precision; out of range gives 0
static int PM_AngleToShortExt(kext_t degrees)
{
    kext_t s = degrees * X(182.04444885253906);
    // The range is tested before the cast because converting NaN or a value outside int is
    // undefined.
    if (kext_isnan(s) || s >= X(2147483648.0) || s < X(-2147483648.0))
    {
        return 0;
    }
    return (int)s & 0xffff;
}

// Makes the current view angle the one the command produces. With the view at 90 degrees (16384)
// and a command angle of 16000 the delta becomes 384, so later mouse movement starts from the
// limited angle instead of first unwinding the excess.
static void PM_SetDeltaFromView(playerState_t* ps, const usercmd_t* cmd, int i)
{
    ps->delta_angles[i] = PM_WrapSub(PM_AngleToShortExt(X(ps->viewangles[i])), cmd->angles[i]);
}

// Shifts an angle by one turn so that it lies within 180 degrees of the reference, which lets
// callers subtract the two directly: 350 against 10 becomes -10. One turn is the most it corrects.
static float PM_Unwrap(float angle, float reference)
{
    if (angle - reference > 180)
    {
        return angle - 360;
    }
    if (angle - reference < -180)
    {
        return angle + 360;
    }
    return angle;
}

// While this holds, PM_UpdateViewAngles puts the offset back to the centre at once instead of
// easing it there.
static kboolean PM_FreeLookBlocked(const playerState_t* ps)
{
    return ps->pm_type != PM_NORMAL || ps->stats[STAT_HEALTH] < 1 ||
           (ps->pm_flags & (PMF_VIEW_HELD | PMF_REVIVE_HOLD)) ||
           (ps->eFlags & (EFL_MG42_ACTIVE | EFL_TAG_CONNECTED | EFL_AAGUN_ACTIVE));
}

static int PM_FreeLookSlot(kext_t offset)
{
    return PM_Trunc(X(100) * offset + X(FREELOOK_CENTRE));
}

void PM_UpdateViewAngles(playerState_t* ps, pmoveExt_t* pmext, usercmd_t* cmd, pmTrace_t trace)
{
    pmove_t tpm;
    std::memset(&tpm, 0, sizeof(tpm));
    tpm.trace = trace;

    kext_t ft = X(pml.frametime);
    // A zero, negative or overlong frame time is replaced by 8 ms, so the recentring step stays
    // above zero and the turn limit below stays bounded.
    if (ft > X(0.2) || ft <= 0)
    {
        ft = X(0.008);
    }
    // The pending recoil is copied and cleared before the early returns, so one kick is not
    // applied in two steps.
    const kext_t recoil[2] = {X(pmext->vkrFreelookRecoil[0]), X(pmext->vkrFreelookRecoil[1])};
    pmext->vkrFreelookRecoil[0] = pmext->vkrFreelookRecoil[1] = 0;

    int* slot = &ps->holdable[14];
    // Slots outside the legal range, such as zeroed ones, do not hold an offset; both are reset
    // together because the pair describes one point.
    if (slot[0] < FREELOOK_MIN || slot[0] > FREELOOK_MAX || slot[1] < FREELOOK_MIN ||
        slot[1] > FREELOOK_MAX)
    {
        slot[0] = slot[1] = FREELOOK_CENTRE;
    }

    if (PM_FreeLookBlocked(ps))
    {
        slot[0] = slot[1] = FREELOOK_CENTRE;
        PM_VKRUpdateViewAngles(ps, pmext, cmd, trace);
        return;
    }

    kext_t e[2] = {X(slot[0] - FREELOOK_CENTRE) * X(0.01), X(slot[1] - FREELOOK_CENTRE) * X(0.01)};

    if (!(cmd->buttons & BUTTON_FREELOOK))
    {
        // recentre
        kext_t len = kext_sqrt(e[0] * e[0] + e[1] * e[1]);
        // The return speed grows with distance: an offset of 30 degrees over 0.05 s moves back by
        // 0.05 * (30 * 8.533334 + 15), about 13.6 degrees. The constant 15 makes it reach the
        // centre instead of only approaching it.
        kext_t step = ft * (len * X(8.533334) + 15);
        for (int i = 0; i < 2; i++)
        {
            // Both axes shrink by the same factor, so the view returns in a straight line. A
            // length of zero takes the first branch, which also keeps the division away from zero.
            e[i] = len <= step ? X(0) : e[i] * ((len - step) / len);
            slot[i] = PM_FreeLookSlot(e[i]);
        }
        PM_VKRUpdateViewAngles(ps, pmext, cmd, trace);
        return;
    }

    kext_t limit = ft * 640;
    for (int i = 0; i < 2; i++)
    {
        // The movement is the command angle less the present body aim. Recoil is taken out here
        // and added to the base below, so a kick turns the body aim and leaves the free-look
        // offset alone.
        float moved = (float)(X(PM_CmdAngle(ps, cmd, i)) - recoil[i] - X(ps->viewangles[i]));
        kext_t d = X(AngleNormalize180(moved));
        if (d > limit)
        {
            d = limit;
        }
        else if (d < -limit)
        {
            d = -limit;
        }
        e[i] += d;
    }
    // The pitch weight makes the ellipse uneven. With a radius of 75, positive pitch (down)
    // reaches 75 / sqrt(56), about 10 degrees, negative pitch reaches 75 / sqrt(14), about 20, and
    // yaw reaches the full 75.
    kext_t k = e[0] > 0 ? X(56) : X(14);
    kext_t radius = kext_sqrt(k * e[0] * e[0] + e[1] * e[1]);

    kext_t base[2] = {X(ps->viewangles[0]) + recoil[0], X(ps->viewangles[1]) + recoil[1]};
    if (radius > FREELOOK_RADIUS)
    {
        // the excess turns the body
        for (int i = 0; i < 2; i++)
        {
            // Example with yaw alone: an offset of 80 gives radius 80, the body turns by 5 and the
            // offset is cut to 75. The base must be raised before the offset is scaled, since it
            // uses the unscaled value.
            base[i] += e[i] - e[i] * X(FREELOOK_RADIUS) / radius;
            e[i] *= X(FREELOOK_RADIUS) / radius;
        }
    }
    for (int i = 0; i < 2; i++)
    {
        slot[i] = PM_FreeLookSlot(e[i]);
        // The movement is now held in the slot, so the delta is rewritten to make this command
        // mean the body aim. Without it the same movement would be added again on the next step.
        ps->delta_angles[i] = PM_WrapSub(PM_AngleToShortFloat((float)base[i]), cmd->angles[i]);
    }

    if (radius > FREELOOK_RADIUS)
    {
        // A turning body has to pass the limits for mounted guns, mortar and prone, so the new
        // delta is read back through the ordinary path, which also updates the lean.
        PM_VKRUpdateViewAngles(ps, pmext, cmd, trace);
        return;
    }
    ps->viewangles[0] = AngleNormalize180((float)base[0]);
    ps->viewangles[1] = AngleNormalize180((float)base[1]);
    PM_UpdateLean(ps, cmd, &tpm);
}

// Half of the mouse movement goes to the view, half to an offset inside the
// free-aim ellipse (pitch 3, yaw 6 degrees); the view takes what lies beyond.
static void PM_VKRFreeAim(playerState_t* ps, float oldPitch, float oldYaw)
{
    kext_t dp = X(AngleNormalize180((float)(X(ps->viewangles[0]) - X(oldPitch))));
    kext_t dy = X(AngleNormalize180((float)(X(ps->viewangles[1]) - X(oldYaw))));
    kext_t op = X(ps->holdable[5] - FREEAIM_CENTRE) * X(0.01);
    kext_t oy = X(ps->holdable[6] - FREEAIM_CENTRE) * X(0.01);

    kext_t p = dp * X(0.5) + op;
    kext_t y = X((float)(dy * X(0.5) + oy));
    // Yaw counts half, which makes the ellipse twice as wide as it is high. The casts to float are
    // rounding points that shape the stored result; removing them changes the last bits.
    kext_t r = X((float)kext_sqrt(y * y * X(0.25) + p * p));

    if (r <= FREEAIM_RADIUS)
    {
        ps->viewangles[0] = (float)(X(oldPitch) + dp * X(0.5));
        ps->viewangles[1] = (float)(X(oldYaw) + dy * X(0.5));
        ps->holdable[5] = PM_Trunc(X((float)p) * 100 + FREEAIM_CENTRE);
        ps->holdable[6] = PM_Trunc(y * 100 + FREEAIM_CENTRE);
        return;
    }
    // Beyond the edge the offset is scaled back onto the ellipse and the view takes the rest, so
    // view plus offset still adds up to the old pair plus the movement. Pitch offset 2.5 with
    // movement 2 gives p = 3.5, cut to 3, and the view moves 1.5.
    kext_t pl = p * FREEAIM_RADIUS / r;
    kext_t yl = y * FREEAIM_RADIUS / r;
    ps->holdable[5] = PM_Trunc(pl * 100 + FREEAIM_CENTRE);
    ps->holdable[6] = PM_Trunc(yl * 100 + FREEAIM_CENTRE);
    ps->viewangles[0] = (float)(X(oldPitch) + (op + dp - pl));
    ps->viewangles[1] = (float)(X(oldYaw) + (X((float)(oy + dy)) - yl));
}

// Turn rate, vertical arcs and horizontal arc of a mounted gun.
static void PM_VKRMountedGunView(playerState_t* ps, pmoveExt_t* pmext, usercmd_t* cmd, float oldYaw,
                                 float w)
{
    // 300 degrees a second, or 15 degrees in a 0.05 s step. The argument w is already unwrapped
    // against oldYaw, so the difference is the short way round.
    kext_t rate = X(pml.frametime) * 300;
    kext_t turn = X(w) - X(oldYaw);
    if (turn > rate || turn < -rate)
    {
        ps->viewangles[1] = (float)(turn > 0 ? X(oldYaw) + rate : X(oldYaw) - rate);
        PM_SetDeltaFromView(ps, cmd, YAW);
    }

    kext_t arcMax = X(pmext->varc);
    kext_t arcMin;
    if (ps->eFlags & EFL_AAGUN_ACTIVE)
    {
        arcMin = 0;
    }
    else if (ps->eFlags & EFL_TAG_CONNECTED)
    {
        float yawOff = AngleNormalize180((float)(X(pmext->centerangles[1]) - X(ps->viewangles[1])));
        // The tilt of the mount fades with the cosine of the yaw away from its centre: a centre
        // pitch of -10 seen 60 degrees off becomes -5. The result is written back and serves as
        // the centre of the pitch check below.
        kext_t tilt =
            X(AngleNormalize180(-pmext->centerangles[0])) * kext_cos(X(yawOff) * X(M_PI / 180.0));
        pmext->centerangles[0] = -AngleNormalize360((float)tilt);
        arcMax = 50;
        arcMin = 14;
    }
    else
    {
        // Other guns get half the upward arc downward: a varc of 20 allows 20 degrees up and 10
        // down.
        arcMin = arcMax * X(0.5);
    }

    kext_t pitch = X(AngleNormalize180(ps->viewangles[0] - pmext->centerangles[0]));
    if (pitch > arcMin)
    {
        ps->viewangles[0] = (float)(X(pmext->centerangles[0]) + arcMin);
        PM_SetDeltaFromView(ps, cmd, PITCH);
    }
    else if (pitch < -arcMax)
    {
        ps->viewangles[0] = (float)(X(pmext->centerangles[0]) - arcMax);
        PM_SetDeltaFromView(ps, cmd, PITCH);
    }

    // A player connected to a tag has no horizontal arc here; the turn rate above is the yaw limit
    // that applies.
    if (!(ps->eFlags & EFL_TAG_CONNECTED))
    {
        kext_t harc = X(pmext->harc);
        kext_t yaw = X(AngleNormalize180(ps->viewangles[1] - pmext->centerangles[1]));
        if (yaw > harc)
        {
            ps->viewangles[1] = (float)(X(pmext->centerangles[1]) + harc);
            PM_SetDeltaFromView(ps, cmd, YAW);
        }
        else if (yaw < -harc)
        {
            ps->viewangles[1] = (float)(X(pmext->centerangles[1]) - harc);
            PM_SetDeltaFromView(ps, cmd, YAW);
        }
    }
}

// Limits one axis, first by turn rate and then by the arc around the set-up direction. The arc
// comes second and so has the last word, even where that moves the view further than the rate
// allows. An angle inside both limits is left as it was, delta included.
static void PM_MortarLimit(playerState_t* ps, const pmoveExt_t* pmext, usercmd_t* cmd, int i,
                           float old, float low, float high)
{
    float rate = pml.frametime * 60.0f;
    float a = PM_Unwrap(ps->viewangles[i], old);
    kboolean limited = kfalse;
    if (a - old > rate || a - old < -rate)
    {
        // At 0.05 s the rate is 3 degrees, so a request to go from 10 to 20 stops at 13.
        a = a > old ? old + rate : old - rate;
        limited = ktrue;
    }
    float rel = AngleNormalize180(a - pmext->mountedWeaponAngles[i]);
    if (rel > high || rel < low)
    {
        a = pmext->mountedWeaponAngles[i] + (rel > high ? high : low);
        limited = ktrue;
    }
    if (limited)
    {
        ps->viewangles[i] = a;
        ps->delta_angles[i] = PM_WrapSub(PM_AngleToShortFloat(a), cmd->angles[i]);
    }
}

// The set-up mortar turns at 60 degrees a second and aims around the direction
// it was set up in.
static void PM_VKRMortarView(playerState_t* ps, const pmoveExt_t* pmext, usercmd_t* cmd,
                             float oldPitch, float oldYaw)
{
    PM_MortarLimit(ps, pmext, cmd, YAW, oldYaw, -30.0f, 30.0f);
    PM_MortarLimit(ps, pmext, cmd, PITCH, oldPitch, -30.0f, 20.0f);
}

// Works out the view from the command, then applies free aim and at most one stance limiter:
// mounted gun before set-up mortar before prone. The old angles are saved first because the
// limiters measure their turn rate from them.
void PM_VKRUpdateViewAngles(playerState_t* ps, pmoveExt_t* pmext, usercmd_t* cmd, pmTrace_t trace)
{
    if (ps->pm_type == PM_INTERMISSION || (ps->pm_flags & PMF_REVIVE_HOLD))
    {
        return;
    }
    if (ps->pm_type != PM_SPECTATOR && ps->stats[STAT_HEALTH] <= 0)
    {
        // A dead player's view stays put; the yaw of the command is kept as a 16-bit angle in a
        // stat instead.
        ps->stats[STAT_DEAD_YAW] =
            (int16_t)(uint16_t)((uint32_t)cmd->angles[1] + (uint32_t)ps->delta_angles[1]);
        return;
    }

    pmove_t tpm;
    std::memset(&tpm, 0, sizeof(tpm));
    tpm.trace = trace;

    int p = (int16_t)(uint16_t)((uint32_t)cmd->angles[0] + (uint32_t)ps->delta_angles[0]);
    // 16000 units are about 87.9 degrees, which keeps the view short of straight up or down. The
    // delta is rewritten too, so pushing on past the limit does not build up.
    if (p > PITCH_LIMIT_SHORT)
    {
        ps->delta_angles[0] = PM_WrapSub(PITCH_LIMIT_SHORT, cmd->angles[0]);
        p = PITCH_LIMIT_SHORT;
    }
    else if (p < -PITCH_LIMIT_SHORT)
    {
        ps->delta_angles[0] = PM_WrapSub(-PITCH_LIMIT_SHORT, cmd->angles[0]);
        p = -PITCH_LIMIT_SHORT;
    }

    float oldPitch = ps->viewangles[0];
    float oldYaw = ps->viewangles[1];
    ps->viewangles[0] = (float)(p * (360.0 / 65536));
    ps->viewangles[1] = PM_CmdAngle(ps, cmd, 1);
    ps->viewangles[2] = PM_CmdAngle(ps, cmd, 2);

    if ((ps->persistant[PERS_VKR_OPTIONS] & VKR_OPT_FREEAIM) &&
        BG_PM_WeaponNoTacMode(ps->weapon) == 0 && (ps->stats[STAT_XP] & vkrAimActive))
    {
        PM_VKRFreeAim(ps, oldPitch, oldYaw);
    }

    // Taken after free aim, which may have changed the yaw.
    float w = PM_Unwrap(ps->viewangles[1], oldYaw);

    if (ps->eFlags & (EFL_MG42_ACTIVE | EFL_AAGUN_ACTIVE | EFL_TAG_CONNECTED))
    {
        PM_VKRMountedGunView(ps, pmext, cmd, oldYaw, w);
    }
    else if (ps->weapon == VKR_ITEM_WEAPON_MORTAR_SET)
    {
        PM_VKRMortarView(ps, pmext, cmd, oldPitch, oldYaw);
    }
    else if (ps->eFlags & EFL_PRONE)
    {
        PM_VKRProneView(ps, pmext, cmd, oldYaw);
    }
    PM_UpdateLean(ps, cmd, &tpm);
}

// Limits turning to 120 degrees a second and the aim to an arc around the reference angles, then
// accepts a new yaw if the legs have room there. It traces through the global pm, which must be
// set.
void PM_VKRProneView(playerState_t* ps, pmoveExt_t* pmext, usercmd_t* cmd, float oldYaw)
{
    // turn rate; the yaw delta waits for the legs check
    kext_t yaw = X(PM_Unwrap(ps->viewangles[1], oldYaw));
    kext_t rate = X(pml.frametime) * 120;
    int heldDelta = ps->delta_angles[1];
    if (yaw - X(oldYaw) > rate || yaw - X(oldYaw) < -rate)
    {
        yaw = yaw > X(oldYaw) ? X(oldYaw) + rate : X(oldYaw) - rate;
        ps->viewangles[1] = (float)yaw;
        heldDelta = PM_WrapSub(PM_AngleToShortExt(X(ps->viewangles[1])), cmd->angles[1]);
    }

    const float* ref = pmext->mountedWeaponAngles;
    float pitchLimit = 40.0f;
    if (ps->weapon == VKR_ITEM_WEAPON_MOBILE_MG42_SET)
    {
        float rel = AngleNormalize180(ps->viewangles[1] - ref[1]);
        if (rel > 20.0f || rel < -20.0f)
        {
            ps->viewangles[1] = AngleNormalize180(rel > 0 ? ref[1] + 20.0f : ref[1] - 20.0f);
            PM_SetDeltaFromView(ps, cmd, YAW);
        }
        pitchLimit = 20.0f;
    }
    float relPitch = AngleNormalize180(ps->viewangles[0] - ref[0]);
    if (relPitch > pitchLimit || relPitch < -pitchLimit)
    {
        ps->viewangles[0] =
            AngleNormalize180(relPitch > 0 ? ref[0] + pitchLimit : ref[0] - pitchLimit);
        PM_SetDeltaFromView(ps, cmd, PITCH);
    }

    // With the yaw unchanged the legs have not moved, so both traces are skipped.
    if (ps->viewangles[1] == oldYaw)
    {
        return;
    }

    // the legs must fit behind the body at the new yaw
    vec3_t legsMins, legsMaxs;
    const kext_t f = PM_ProneLegsBox(ps, legsMins, legsMaxs);
    vec3_t fwd;
    AngleVectors(ps->viewangles, fwd, NULL, NULL);
    // Flattened and made unit length again, so that looking up or down does not pull the legs
    // closer to the body.
    fwd[2] = 0;
    VKR_VectorNormalizeValue(fwd);

    vec3_t start, end;
    for (int i = 0; i < 2; i++)
    {
        start[i] = (float)(X(ps->origin[i]) + X(fwd[i]) * (X(-32) * f));
        end[i] = start[i];
    }
    start[2] = (float)(X(ps->origin[2]) + 24);
    // The sweep starts 24 above the origin and ends 21.6 below it, which lets the legs rest on
    // higher or lower ground than the body.
    end[2] = (float)(((X(ps->origin[2]) + 24) - X(21.6f)) - 24);

    trace_t tr;
    pm->trace(&tr, start, legsMins, legsMaxs, end, ps->clientNum, pm->tracemask);
    // Solid space rejects the yaw, unless the entity number is that of a client: other players do
    // not stop the turn.
    if (!tr.startsolid || tr.entityNum < MAX_CLIENTS)
    {
        vec3_t up;
        VectorCopy(tr.endpos, up);
        up[2] = (float)(X(up[2]) + X(21.6f));
        trace_t room;
        // A second sweep goes 21.6 up from where the legs came to rest, to find out whether there
        // is room above that spot.
        pm->trace(&room, tr.endpos, legsMins, legsMaxs, up, ps->clientNum, pm->tracemask);
        if (!room.allsolid || room.entityNum < MAX_CLIENTS)
        {
            ps->delta_angles[1] = heldDelta;
            pmext->proneLegsOffset = (float)(X(tr.endpos[2]) - X(ps->origin[2]));
            return;
        }
    }

    // No room: the yaw and its delta both go back, so the refused turn is not tried again from the
    // same mouse position.
    ps->viewangles[1] = oldYaw;
    ps->delta_angles[1] = PM_WrapSub(PM_AngleToShortExt(X(oldYaw)), cmd->angles[1]);
}

// A direction of zero also counts as not possible, which sends PM_UpdateLean down its
// return-to-upright path.
static kboolean PM_LeanPossible(const playerState_t* ps, int dir)
{
    if (ps->eFlags & (EFL_MG42_ACTIVE | EFL_TAG_CONNECTED | EFL_AAGUN_ACTIVE))
    {
        return kfalse;
    }
    if (pml.ladder || (ps->stats[STAT_XP] & vkrSprintLatched) || ps->stats[STAT_HEALTH] < 1)
    {
        return kfalse;
    }
    if ((ps->eFlags & EFL_PRONE) || ps->weapon == VKR_ITEM_WEAPON_MORTAR_SET)
    {
        return kfalse;
    }
    if (ps->weaponstate == WEAPON_FIRING && ps->weapon == WP_DYNAMITE)
    {
        return kfalse;
    }
    return dir != 0;
}

// Moves leanf toward the side whose button is held, as far as a box trace allows, or back to zero.
// Both buttons together, or upward movement, count as no lean.
void PM_UpdateLean(playerState_t* ps, usercmd_t* cmd, pmove_t* tpm)
{
    int dir = 0;
    if ((cmd->wbuttons & WBUTTON_LEANRIGHT) && !(cmd->wbuttons & WBUTTON_LEANLEFT))
    {
        dir = 1;
    }
    else if ((cmd->wbuttons & WBUTTON_LEANLEFT) && !(cmd->wbuttons & WBUTTON_LEANRIGHT))
    {
        dir = -1;
    }
    if (cmd->upmove > 0)
    {
        dir = 0;
    }

    kext_t leanf = X(ps->leanf);
    if (!PM_LeanPossible(ps, dir))
    {
        // back toward upright, not past it
        kext_t back = X(pml.msec) * X(0.0933333);
        if (leanf > 0)
        {
            leanf = leanf - back < 0 ? X(0) : leanf - back;
        }
        else if (leanf < 0)
        {
            leanf = leanf + back > 0 ? X(0) : leanf + back;
        }
        ps->leanf = (float)leanf;
        return;
    }

    vec3_t start = {ps->origin[0], ps->origin[1], (float)(X(ps->origin[2]) + X(ps->viewheight))};
    vec3_t angles = {ps->viewangles[0], ps->viewangles[1],
                     (float)(X(ps->viewangles[2]) + X(dir * LEAN_ROLL))};
    vec3_t f, r, u;
    AngleVectors(angles, f, r, u);
    vec3_t end;
    for (int i = 0; i < 3; i++)
    {
        kext_t v = X(start[i]) + X(r[i]) * X(dir * LEAN_MAX) + X(f[i]) * 4 + X(u[i]) * 8;
        end[i] = (float)(i == 2 ? v - 8 : v);
    }
    static const vec3_t leanMins = {-8, -8, -8};
    static const vec3_t leanMaxs = {8, 8, 8};
    trace_t tr;
    // The global move's trace is preferred; tpm carries the caller's trace function for use when
    // no move is set.
    pmTrace_t traceFn = pm ? pm->trace : tpm->trace;
    traceFn(&tr, start, leanMins, leanMaxs, end, ps->clientNum, MASK_LEAN);
    // A trace stopped halfway allows a lean of 14.
    kext_t max = X(tr.fraction) * LEAN_MAX;

    kext_t grow = X(pml.msec) * X(0.14);
    if (dir > 0)
    {
        if (max > leanf)
        {
            leanf += grow;
        }
        // The cap also applies to a lean already reached, so an obstacle that comes closer pushes
        // the player back at once.
        if (leanf > max)
        {
            leanf = max;
        }
    }
    else
    {
        if (-max < leanf)
        {
            leanf -= grow;
        }
        if (leanf < -max)
        {
            leanf = -max;
        }
    }
    ps->leanf = (float)leanf;
}
