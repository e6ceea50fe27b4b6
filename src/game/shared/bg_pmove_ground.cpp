// Ground, liquid and stance checks of a movement step: how deep the player
// stands in liquid, which box the stance uses, whether there is walkable
// ground (and how hard a landing was), and whether a prone player's legs fit.
#include <cstdint>

#include "bg_pmove.h"
#include "bg_pmove_calls.h"
#include "bg_pmove_math.h"

// The legs box is centred up to 32 units behind the body, may be lifted 18 units to clear a step,
// and the deeper ground probe adds 12 units to the usual drop, so 0.25 becomes 12.25.
#define LEGS_REACH             32
#define LEGS_RAISE             18
#define GROUND_PROBE_EXTENSION 12

// (float)(feet + rise) with the feet origin + mins in the extended type; in
// double when that sum is exact there
static float PM_AboveFeet(int rise)
{
    const playerState_t* ps = pm->ps;
    double feet;
    // Both paths round to float once, at the very end. With origin 100, mins -24 and rise 1 the
    // result is 77.
    if (kext_exact_sum(ps->origin[2], ps->mins[2], &feet))
        return kext_sum_to_float(feet, rise);
    return (float)(X(ps->origin[2]) + X(ps->mins[2]) + X(rise));
}

// Samples the contents at up to three heights, from the feet upwards, and stops at the first one
// without liquid. The level is the number of wet samples, while watertype keeps the contents of
// the lowest one.
void PM_SetWaterLevel(void)
{
    playerState_t* ps = pm->ps;
    pm->watertype = 0;
    pm->waterlevel = 0;

    vec3_t point = {ps->origin[0], ps->origin[1], 0};
    point[2] = PM_AboveFeet(1);
    int c = pm->pointcontents(point, ps->clientNum);

    if (c & MASK_WATER)
    {
        // The highest sample sits at eye height. With a view height of 40 and mins of -24, deep is
        // 64 and middle is 32, so the samples lie 1, 32 and 64 units above the feet.
        int deep = PM_Trunc(X(ps->viewheight) - X(ps->mins[2]));
        int middle = deep / 2;
        pm->watertype = c;
        pm->waterlevel = 1;
        point[2] = PM_AboveFeet(middle);
        c = pm->pointcontents(point, ps->clientNum);
        if (c & MASK_WATER)
        {
            pm->waterlevel = 2;
            point[2] = PM_AboveFeet(deep);
            c = pm->pointcontents(point, ps->clientNum);
            if (c & MASK_WATER)
            {
                pm->waterlevel = 3;
            }
        }
    }

    // Here c holds the last point sampled, not the lowest. The tests run in order, so the lower
    // number wins when several bits are set, and with none set the old value stays.
    if (c & CONTENTS_RESTRICT_1)
    {
        pml.vkrContentRestriction = 1;
    }
    else if (c & CONTENTS_RESTRICT_2)
    {
        pml.vkrContentRestriction = 2;
    }
    else if (c & CONTENTS_RESTRICT_3)
    {
        pml.vkrContentRestriction = 3;
    }

    BG_UpdateConditionValue(ps->clientNum, ANIM_COND_UNDERWATER, pm->waterlevel > 2, ktrue);
}

// In toggle mode each new press flips the stored stance. Otherwise the wish simply follows the
// key. While blocked, the toggle bits are left untouched and the answer is false.
static kboolean PM_CrouchWish(void)
{
    playerState_t* ps = pm->ps;
    const int upmove = pm->cmd.upmove;
    const kboolean blocked = (ps->eFlags & EFL_TAG_CONNECTED) || (ps->pm_flags & PMF_ON_LADDER);

    if ((ps->persistant[PERS_VKR_OPTIONS] & VKR_OPT_TOGGLECROUCH) && !blocked)
    {
        if (upmove < 0)
        {
            // The held bit makes one long press count once. Without it the stance would flip on
            // every step while the key is down.
            if (!(ps->stats[STAT_XP] & VKRXP_CROUCH_HELD))
            {
                ps->stats[STAT_XP] ^= VKRXP_CROUCH_TOGGLED;
                ps->stats[STAT_XP] |= VKRXP_CROUCH_HELD;
            }
        }
        else
        {
            ps->stats[STAT_XP] &= ~VKRXP_CROUCH_HELD;
        }
        // An upmove of 11 or more overrides a toggled crouch, which lets PM_CheckDuck reach its
        // stand-up branch and clear the toggle there.
        return upmove <= 10 && (ps->stats[STAT_XP] & VKRXP_CROUCH_TOGGLED);
    }
    return upmove < 0 && !blocked;
}

// Fills pm->mins and pm->maxs, which the ground, ladder and ledge traces read, so it has to come
// before them in a step. It also sets the view height that belongs to the chosen box.
void PM_CheckDuck(void)
{
    playerState_t* ps = pm->ps;
    VectorCopy(ps->mins, pm->mins);
    pm->maxs[0] = ps->maxs[0];
    pm->maxs[1] = ps->maxs[1];

    // Spectators and dead players return before PM_CrouchWish, so their keys leave the crouch
    // toggle alone.
    if (ps->pm_type == PM_SPECTATOR)
    {
        pm->maxs[2] = ps->crouchMaxZ;
        ps->viewheight = PM_Trunc(X(ps->crouchViewHeight));
        return;
    }
    if (ps->pm_type == PM_DEAD)
    {
        pm->maxs[2] = ps->maxs[2];
        ps->viewheight = PM_Trunc(X(ps->deadViewHeight));
        return;
    }

    // PM_CrouchWish is called even when the mortar forces a crouch, because it also keeps the
    // toggle bits up to date.
    kboolean wish = PM_CrouchWish();
    if (ps->weapon == VKR_ITEM_WEAPON_MORTAR_SET)
    {
        wish = ktrue;
    }

    if (wish)
    {
        ps->pm_flags |= PMF_CROUCHED;
    }
    else if (ps->pm_flags & PMF_CROUCHED)
    {
        // stand up only where the standing box fits
        pm->maxs[2] = ps->maxs[2];
        trace_t trace;
        pm->trace(&trace, ps->origin, pm->mins, pm->maxs, ps->origin, ps->clientNum, pm->tracemask);
        // Start and end are the same point, so allsolid means the standing box overlaps something.
        // The player then stays crouched and the wish is tried again on a later step.
        if (!trace.allsolid)
        {
            ps->pm_flags &= ~PMF_CROUCHED;
        }
        // The key press that ends the crouch must not also cause a jump. The latch makes
        // PM_CheckJump refuse it, and the jump time is set 650 ms back, so 10000 gives 9350.
        if (pm->cmd.upmove >= 11)
        {
            ps->stats[STAT_XP] &= ~VKRXP_CROUCH_TOGGLED;
            pm->pmext->jumpTime = ps->jumpTime = PM_WrapSub(pm->cmd.serverTime, 650);
            ps->pm_flags |= PMF_JUMP_LATCHED;
        }
    }

    // The height is set again here because the fit test above left the standing height in
    // pm->maxs, even when the player has to stay crouched.
    if (ps->pm_flags & PMF_CROUCHED)
    {
        pm->maxs[2] = ps->crouchMaxZ;
        ps->viewheight = PM_Trunc(X(ps->crouchViewHeight));
    }
    else
    {
        pm->maxs[2] = ps->maxs[2];
        ps->viewheight = PM_Trunc(X(ps->standViewHeight));
    }
}

int PM_FootstepForSurface(void)
{
    const int flags = pml.groundTrace.surfaceFlags;
#if defined(BUILD_SERVER)
    ClientStoreSurfaceFlags(pm->ps->clientNum, flags);
#endif
    // Prone players get one of two fixed sounds instead of the one looked up for the surface.
    if (pm->ps->eFlags & EFL_PRONE)
    {
        return (flags & SURF_OWN_FOOTSTEP) ? 23 : 15;
    }
    return BG_FootstepForSurface(flags);
}

static kboolean PM_WalkableNormal(float z)
{
    // A normal that is not a number fails this comparison and so counts as not walkable.
    return X(z) >= X(MIN_WALK_NORMAL);
}

// Bands are tested from the hardest down with strict limits, so exactly 48 is not EV_FALL_DMG_50
// but EV_FALL_DMG_25 for a living player. A dead player's 48 on walkable ground gives
// EV_FALL_SHORT.
static int PM_FallEvent(kext_t d2)
{
    const kboolean alive = pm->ps->stats[STAT_HEALTH] > 0;
    if (d2 > 75)
    {
        return EV_FALL_NDIE;
    }
    if (d2 > 56)
    {
        return EV_VKR_FALL_DMG_75;
    }
    if (d2 > 48)
    {
        return EV_FALL_DMG_50;
    }
    // the three light damage bands are for the living; a dead player's
    // landing there falls through to the short-fall rule
    if (alive && d2 > 44)
    {
        return EV_FALL_DMG_25;
    }
    if (alive && d2 > 40)
    {
        return EV_FALL_DMG_15;
    }
    if (alive && d2 > 38)
    {
        return EV_FALL_DMG_10;
    }
    // Below the damage bands a surface too steep to walk on makes no landing sound.
    if (!PM_WalkableNormal(pml.groundTrace.plane.normal[2]))
    {
        return EV_NONE;
    }
    if (d2 > 13)
    {
        return EV_FALL_SHORT;
    }
    return (pm->ps->stats[STAT_XP] & VKRXP_SILENT) ? EV_NONE : EV_FOOTSTEP;
}

// The landing speed from the step's fall, as if gravity had acted alone.
static void PM_CrashLand(void)
{
    playerState_t* ps = pm->ps;
    kext_t dist = X(ps->origin[2]) - X(pml.previous_origin[2]);
    kext_t vel = X(pml.previous_velocity[2]);
    kext_t acc = -X(ps->gravity);
    kext_t a = acc * X(0.5);
    // This is the discriminant of a*t*t + vel*t - dist = 0. With gravity 800, vel -400 and dist
    // -10, den is 176000, the landing speed about -419.5, delta 17.6 and d2 35.2, just under the
    // damage bands.
    kext_t den = vel * vel - X(4) * a * (-dist);
    // With no real root, gravity alone could not have carried the player to this height, so there
    // is no landing speed to judge.
    if (den < 0)
    {
        return;
    }
    kext_t t = (-vel - kext_sqrt(den)) / (X(2) * a);
    kext_t delta = vel + t * acc;
    // The factor is applied before squaring, so a large box ends up with about 64 percent of the
    // impact.
    if (ps->stats[STAT_VKR_FLAGS] & VKRF_LARGE_BOX)
    {
        delta *= X(0.8f);
    }
    delta = delta * delta * X(0.0001);

    if (pm->waterlevel == 1)
    {
        delta *= X(0.5);
    }
    else if (pm->waterlevel == 2)
    {
        delta *= X(0.25);
    }
    else if (pm->waterlevel == 3)
    {
        return;
    }
    if (delta < 1)
    {
        return;
    }

    // The limits from here on apply to twice delta. A d2 of 38 corresponds to a landing speed of
    // about 436 on dry ground with the normal box.
    kext_t d2 = X(2) * delta;
    // SURF_NODAMAGE suppresses only the event. The velocity stop and the landing animation below
    // still happen.
    if (!(pml.groundTrace.surfaceFlags & SURF_NODAMAGE))
    {
        if (pm->debugLevel)
        {
            Com_Printf("delta: %5.2f\n", (double)d2);
        }
        int ev = PM_FallEvent(d2);
        if (ev != EV_NONE)
        {
            BG_AddPredictableEventToPlayerstate(ev, PM_FootstepForSurface(), ps);
        }
    }
    // A hard landing stops horizontal motion too, not just the fall.
    if (d2 > 38)
    {
        VectorClear(ps->velocity);
    }
    if (PM_WalkableNormal(pml.groundTrace.plane.normal[2]) || d2 > 38)
    {
        ps->bobCycle = 0;
        // The landing animation waits for legsTimer to be 0, so it does not cut into a running
        // one, and needs a fall faster than 220.
        if (ps->legsTimer == 0 && !(X(pml.previous_velocity[2]) >= X(-220)))
        {
            BG_AnimScriptEvent(ps, BG_PM_AnimModelInfo(pm), ANIM_ET_LAND, kfalse, ktrue);
        }
    }
}

// The backward flag is stored together with the animation, so it tells later code which of the two
// was chosen.
static void PM_JumpAnimation(kboolean force)
{
    playerState_t* ps = pm->ps;
    if (pm->cmd.forwardmove < 0)
    {
        BG_AnimScriptEvent(ps, BG_PM_AnimModelInfo(pm), ANIM_ET_JUMPBK, kfalse, force);
        ps->pm_flags |= PMF_JUMPED_BACKWARD;
    }
    else
    {
        BG_AnimScriptEvent(ps, BG_PM_AnimModelInfo(pm), ANIM_ET_JUMP, kfalse, force);
        ps->pm_flags &= ~PMF_JUMPED_BACKWARD;
    }
}

static void PM_LeaveGround(void)
{
    pm->ps->groundEntityNum = ENTITYNUM_NONE;
    pml.groundPlane = kfalse;
    pml.walking = kfalse;
}

static void PM_TraceGround(trace_t* trace, float drop)
{
    playerState_t* ps = pm->ps;
    // The end height is summed in double and rounded once, so the short drop of 0.25 is not
    // blurred by an extra rounding.
    vec3_t point = {ps->origin[0], ps->origin[1], kext_sum_to_float(ps->origin[2], -(double)drop)};
    pm->trace(trace, ps->origin, pm->mins, pm->maxs, point, ps->clientNum, pm->tracemask);
}

// A box stuck in solid looks for a free position one unit away.
static kboolean PM_CorrectAllSolid(trace_t* trace)
{
    playerState_t* ps = pm->ps;
    if (pm->debugLevel)
    {
        Com_Printf("%i:allsolid\n", c_pmove);
    }
    // Tries 27 offsets, the unmoved origin among them. PM_TraceAllLegs with equal start and end
    // also demands room for a prone player's legs.
    for (int i = -1; i <= 1; i++)
    {
        for (int j = -1; j <= 1; j++)
        {
            for (int k = -1; k <= 1; k++)
            {
                vec3_t p = {kext_sum_to_float(ps->origin[0], i),
                            kext_sum_to_float(ps->origin[1], j),
                            kext_sum_to_float(ps->origin[2], k)};
                PM_TraceAllLegs(trace, NULL, p, p);
                if (!trace->allsolid)
                {
                    // The free spot is only proof that the player is barely stuck. The origin is
                    // not changed. A new trace from the real origin then becomes the ground trace.
                    vec3_t below = {ps->origin[0], ps->origin[1],
                                    kext_sum_to_float(ps->origin[2], -0.25)};
                    PM_TraceAllLegs(trace, NULL, ps->origin, below);
                    pml.groundTrace = *trace;
                    return ktrue;
                }
            }
        }
    }
    return kfalse;
}

static kboolean PM_TraceMissed(const trace_t* trace)
{
    // Written as a negated comparison so that a fraction that is not a number counts as a miss.
    return !(trace->fraction < 1.0f);
}

// Nothing right under the feet: restricted ground and prone players look a
// little further down. Answers whether ground was found after all.
static kboolean PM_ExtendGroundProbe(trace_t* trace, float drop)
{
    playerState_t* ps = pm->ps;
    // A player rising at 10 or more is leaving the ground and must not be caught by the deeper
    // probe.
    if (pml.vkrContentRestriction && !(X(ps->velocity[2]) >= 10))
    {
        trace_t ext;
        PM_TraceGround(&ext, (float)(X(drop) + GROUND_PROBE_EXTENSION));
        if (ext.fraction < 1.0f && !ext.allsolid && X(ext.plane.normal[2]) > X(MIN_WALK_NORMAL))
        {
            // The flag tells PM_WalkMove to skip clipping to the plane and to tilt the wished
            // direction by its table instead.
            pml.vkrGroundExtension = ktrue;
            pml.groundTrace = ext;
            *trace = ext;
            return ktrue;
        }
    }
    // Unlike the probe above, this one accepts a slope of any steepness and does not set the
    // extension flag.
    if (ps->eFlags & EFL_PRONE)
    {
        trace_t ext;
        PM_TraceGround(&ext, (float)(X(drop) + GROUND_PROBE_EXTENSION));
        if (ext.fraction < 1.0f && !ext.allsolid)
        {
            pml.groundTrace = ext;
            *trace = ext;
            return ktrue;
        }
    }
    return kfalse;
}

static void PM_GroundMissed(void)
{
    playerState_t* ps = pm->ps;
    // Only the step that leaves the ground gets here. Later airborne steps already have
    // ENTITYNUM_NONE and do not restart the animation.
    if (ps->groundEntityNum != ENTITYNUM_NONE)
    {
        if (pm->debugLevel)
        {
            Com_Printf("%i:lift\n", c_pmove);
        }
        trace_t trace;
        // Ground within 64 units means a kerb or stair, where a jump animation would look wrong.
        PM_TraceGround(&trace, 64);
        if (PM_TraceMissed(&trace))
        {
            PM_JumpAnimation(ktrue);
        }
    }
    PM_LeaveGround();
}

static void PM_Land(void)
{
    playerState_t* ps = pm->ps;
    if (pm->debugLevel)
    {
        Com_Printf("%i:Land\n", c_pmove);
    }
    PM_CrashLand();

    const int now = pm->cmd.serverTime;
    // After a fall faster than 200, PM_CheckJump weakens the next jump while the timer runs: with
    // 250 left the scale is 1 - 0.25 = 0.75.
    if (!(X(pml.previous_velocity[2]) >= X(-200)))
    {
        ps->pm_flags |= PMF_LAND_TIMER;
        ps->pm_time = 250;
        pm->pmext->proneTime = PM_WrapNeg(now);
        pm->pmext->jumpTime = ps->jumpTime = PM_WrapSub(now, 600);
    }
    // PM_CheckJump sets vkrAimBlocked, so this is the landing after a jump. It replaces the 250
    // with 1000, and jumps are refused while pm_time is above 500.
    if (ps->stats[STAT_XP] & vkrAimBlocked)
    {
        ps->pm_time = 1000;
        ps->stats[STAT_XP] &= ~vkrAimBlocked;
        pm->pmext->proneTime = PM_WrapNeg(now);
        pm->pmext->jumpTime = ps->jumpTime = PM_WrapSub(now, 600);
    }
    // PM_AirMove sets this flag. Clearing it here limits the steep-slope exception in
    // PM_GroundTrace to the first contact after being airborne.
    ps->stats[STAT_VKR_FLAGS] &= ~VKRF_STEEP_LANDING;
}

// Decides between three outcomes: airborne, touching a plane too steep to walk on, or walking. It
// relies on the box from PM_CheckDuck and the restriction from PM_SetWaterLevel, and leaves
// pml.groundTrace, groundPlane and walking for the moves.
void PM_GroundTrace(void)
{
    playerState_t* ps = pm->ps;
    const float drop = (ps->eFlags & (EFL_MG42_ACTIVE | EFL_AAGUN_ACTIVE)) ? 1.0f : 0.25f;

    trace_t trace;
    PM_TraceGround(&trace, drop);
    pml.groundTrace = trace;

    if (trace.allsolid && !(ps->pm_flags & PMF_REVIVE_HOLD))
    {
        if (!PM_CorrectAllSolid(&trace))
        {
            PM_LeaveGround();
            return;
        }
    }

    // The deeper probe runs only after a miss and replaces trace on success, so the checks below
    // then work on the ground it found.
    if (PM_TraceMissed(&trace) && !PM_ExtendGroundProbe(&trace, drop) && !pml.vkrGroundExtension)
    {
        PM_GroundMissed();
        return;
    }

    // kicked off the ground by a push
    if (ps->velocity[2] > 0 && PM_DotValue(ps->velocity, trace.plane.normal) > 80 &&
        !(ps->eFlags & EFL_PRONE))
    {
        if (pm->debugLevel)
        {
            Com_Printf("%i:kickoff\n", c_pmove);
        }
        // Speed along the normal tells a push from a climb: moving up parallel to a slope gives
        // about 0, while 270 straight up from level ground gives 270, well above 80.
        PM_JumpAnimation(kfalse);
        PM_LeaveGround();
        return;
    }

    if (!(X(trace.plane.normal[2]) >= X(MIN_WALK_NORMAL)))
    {
        if (pm->debugLevel)
        {
            Com_Printf("%i:steep\n", c_pmove);
        }
        // A player arriving from the air may stand on a steep plane for one contact. Afterwards
        // groundEntityNum is set and the exception no longer holds.
        const kboolean walkSteep = (ps->stats[STAT_VKR_FLAGS] & VKRF_STEEP_LANDING) &&
                                   ps->groundEntityNum == ENTITYNUM_NONE;
        if (!walkSteep)
        {
            ps->groundEntityNum = ENTITYNUM_NONE;
            // The plane is kept although walking is off, so PM_AirMove can clip the velocity to it
            // and the player slides down.
            pml.groundPlane = ktrue;
            pml.walking = kfalse;
            return;
        }
    }

    pml.groundPlane = ktrue;
    pml.walking = ktrue;
    // This must come before PM_Land, which may start its own timer in pm_time that would otherwise
    // be erased.
    if (ps->pm_flags & PMF_WATERJUMP_TIMER)
    {
        ps->pm_flags &= ~(PMF_WATERJUMP_TIMER | PMF_LAND_TIMER);
        ps->pm_time = 0;
    }

    // The old ground entity shows whether this is a landing, so it may only be overwritten after
    // this test.
    if (ps->groundEntityNum == ENTITYNUM_NONE)
    {
        PM_Land();
    }

    ps->groundEntityNum = trace.entityNum;
    // Entity numbers below MAX_CLIENTS are players. Marking them slick gives PM_WalkMove the low
    // acceleration there.
    if (trace.entityNum < MAX_CLIENTS)
    {
        pml.groundTrace.surfaceFlags |= SURF_SLICK;
    }
    PM_AddTouchEnt(trace.entityNum);
}

// Traces a second box behind the body along the view yaw. If that is blocked before the body is,
// it tries again with the legs raised and keeps that result only when it gets farther.
void PM_TraceLegs(trace_t* trace, float* legsOffset, const vec3_t start, const vec3_t end,
                  const trace_t* bodytrace, const vec3_t viewangles, pmTrace_t tracefunc,
                  int ignoreent, int tracemask)
{
    vec3_t mins, maxs;
    const kext_t f = PM_ProneLegsBox(pm->ps, mins, maxs);
    if (legsOffset)
    {
        *legsOffset = 0;
    }

    kext_t yaw = X(viewangles[YAW]) * X(M_PI / 180.0);
    // The negative reach points backwards: with yaw 0 and f 1 the offset is (-32, 0), with yaw 90
    // it is (0, -32).
    kext_t reach = X(-LEGS_REACH) * f;
    kext_t ofs[2] = {kext_cos(yaw) * reach, kext_sin(yaw) * reach};

    vec3_t ostart, oend;
    for (int i = 0; i < 2; i++)
    {
        ostart[i] = (float)(X(start[i]) + ofs[i]);
        oend[i] = (float)(X(end[i]) + ofs[i]);
    }
    ostart[2] = start[2];
    oend[2] = end[2];

    // Other bodies and corpses do not stop the legs, only the main box.
    const int mask = tracemask & ~(CONTENTS_BODY | CONTENTS_CORPSE);
    tracefunc(trace, ostart, mins, maxs, oend, ignoreent, mask);

    // The legs got at least as far as the body, so they do not limit the move and need no raising.
    if (bodytrace && !PM_IsNan(trace->fraction) && !PM_IsNan(bodytrace->fraction) &&
        trace->fraction >= bodytrace->fraction && !trace->allsolid)
    {
        return;
    }

    // try the legs raised over a step
    ostart[2] = (float)(X(ostart[2]) + LEGS_RAISE);
    oend[2] = (float)(X(oend[2]) + LEGS_RAISE);
    trace_t steptrace;
    tracefunc(&steptrace, ostart, mins, maxs, oend, ignoreent, mask);
    if (steptrace.allsolid || steptrace.startsolid || !(steptrace.fraction > trace->fraction))
    {
        return;
    }

    *trace = steptrace;
    if (legsOffset)
    {
        *legsOffset = LEGS_RAISE;
    }
    // Lowers the raised legs again to find the real step height. On a step of 10 they sink 8 from
    // the raised 18, so the offset is -8 + 18 = 10.
    vec3_t down;
    VectorCopy(steptrace.endpos, down);
    down[2] = (float)(X(down[2]) - LEGS_RAISE);
    trace_t downtrace;
    tracefunc(&downtrace, steptrace.endpos, mins, maxs, down, ignoreent, mask);
    if (!downtrace.allsolid && legsOffset)
    {
        *legsOffset = (float)((X(downtrace.endpos[2]) - X(steptrace.endpos[2])) + LEGS_RAISE);
    }
}

void PM_TraceAllLegs(trace_t* trace, float* legsOffset, const vec3_t start, const vec3_t end)
{
    playerState_t* ps = pm->ps;
    pm->trace(trace, start, pm->mins, pm->maxs, end, ps->clientNum, pm->tracemask);
    // Without legs to test, the body trace is the answer and legsOffset is left unwritten.
    if (!(ps->eFlags & EFL_PRONE))
    {
        return;
    }

    trace_t legs;
    PM_TraceLegs(&legs, legsOffset, start, end, trace, ps->viewangles, pm->trace, ps->clientNum,
                 pm->tracemask);
    if (legs.fraction < trace->fraction || PM_IsNan(legs.fraction) || PM_IsNan(trace->fraction) ||
        legs.startsolid || legs.allsolid)
    {
        *trace = legs;
        for (int i = 0; i < 3; i++)
        {
            // The end is recomputed from the body's start, since the legs trace ended behind the
            // body and perhaps raised. From 0 to 100 with fraction 0.4 it is 40.
            trace->endpos[i] = (float)(X(start[i]) + (X(end[i]) - X(start[i])) * X(legs.fraction));
        }
    }
}

void PM_TraceAll(trace_t* trace, const vec3_t start, const vec3_t end)
{
    PM_TraceAllLegs(trace, NULL, start, end);
}
