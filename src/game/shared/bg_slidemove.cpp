// Slide and step moves: carry the player's box along the velocity for the rest
// of the step, slide along what it meets (at most five planes and four bumps),
// step up ledges, and for a prone player drag the legs along behind the body.
// Dot products stay extended and are compared without rounding.
#include <cstring>

#include "bg_pmove.h"
#include "bg_pmove_calls.h"
#include "bg_pmove_math.h"

// Moves the player's box through the world for one step and leaves the new origin and velocity in
// pm->ps. A slide begins by setting up a pmSlide_t, then repeats trace, advance, time accounting
// and clipping, and ends by settling the final velocity; a slide that gets stuck or stopped
// returns before that last part. The stepping functions run a plain slide first and only when it
// met something try again from a raised start, then drop back down. Touched entities and the
// hardest impact gather in pm and pml across these calls.
#define MAX_CLIP_PLANES 5
#define NUM_BUMPS       4
// Cosine between two unit normals: above 0.99 they are within about 8 degrees and count as one
// plane.
#define SAME_PLANE      0.99
// A velocity whose component along a plane's normal is below this counts as moving into the plane,
// so one running exactly along it is still clipped.
#define ENTERING_PLANE  0.1
#define LEGS_REACH      32
#define LEGS_HEIGHT     24
#define LEGS_PROBE      21.6f

// Removes the part of the velocity along the normal, scaled by overbounce so that the result
// points slightly away from the plane. With overbounce 1.25, a dot product of -100 gives a backoff
// of -125 and leaves 25 along a unit normal; a dot product of 100 gives 80 and leaves 20. The
// backoff is complete before the first write, so in and out may be the same vector, as several
// callers rely on.
void PM_ClipVelocity(const vec3_t in, const vec3_t normal, vec3_t out, float overbounce)
{
    kext_t backoff = PM_DotValue(in, normal);
    if (!(backoff >= 0))
    {
        backoff *= X(overbounce);
    }
    else
    {
        backoff *= X(1) / X(overbounce);
    }
    for (int i = 0; i < 3; i++)
    {
        out[i] = (float)(X(in[i]) - X(normal[i]) * backoff);
    }
}

// Records an entity once per move. The world is left out, and once the list holds MAXTOUCH entries
// further ones are dropped silently. Entries are only appended, which lets PM_StepSlideMove undo a
// trial by restoring the count.
void PM_AddTouchEnt(int entityNum)
{
    if (entityNum == ENTITYNUM_WORLD || pm->numtouch >= MAXTOUCH)
    {
        return;
    }
    for (int i = 0; i < pm->numtouch; i++)
    {
        if (pm->touchents[i] == entityNum)
        {
            return;
        }
    }
    pm->touchents[pm->numtouch++] = entityNum;
}

// While a knockback or water-jump timer runs, collisions may change the position but not the
// speed: the velocity from before the clipping is put back.
static void PM_PreserveTimedVelocity(const vec3_t primal)
{
    playerState_t* ps = pm->ps;
    if (ps->pm_time && (ps->pm_flags & (PMF_KNOCKBACK_TIMER | PMF_WATERJUMP_TIMER)))
    {
        VectorCopy(primal, ps->velocity);
    }
}

// The state a slide keeps while it runs.
typedef struct
{
    // Velocity before any clipping; with gravity its z already holds the full step's fall, so
    // restoring it does not lose that.
    vec3_t primal;
    // Velocity due at the end of the step. It is clipped by the same planes as the moving
    // velocity, and stays zero when the slide starts without gravity.
    vec3_t endVelocity;
    vec3_t planes[MAX_CLIP_PLANES];
    int numplanes;
    // Seconds of the step not yet travelled.
    float time_left;
} pmSlide_t;

// Half a step of gravity now, the rest at the end of the slide.
static void PM_SlideBegin(pmSlide_t* s, kboolean halfGravity, kboolean clipGround,
                          kboolean groundIsPlane)
{
    playerState_t* ps = pm->ps;
    std::memset(s, 0, sizeof(*s));
    VectorCopy(ps->velocity, s->primal);

    if (halfGravity)
    {
        VectorCopy(ps->velocity, s->endVelocity);
        kext_t end2 = X(ps->velocity[2]) - X(ps->gravity) * X(pml.frametime);
        s->endVelocity[2] = (float)end2;
        // The mean of the old and new fall speed, which gives the right distance under constant
        // acceleration. From rest with gravity 800 and a frame of 0.05 s, end2 is -40 and the
        // slide moves at -20.
        ps->velocity[2] = (float)((end2 + X(ps->velocity[2])) * X(0.5));
        s->primal[2] = s->endVelocity[2];
        if (clipGround)
        {
            PM_ClipVelocity(ps->velocity, pml.groundTrace.plane.normal, ps->velocity, OVERCLIP);
        }
    }

    s->time_left = pml.frametime;
    if (groundIsPlane)
    {
        // The ground goes in first so that later clipping can't push the player into it.
        VectorCopy(pml.groundTrace.plane.normal, s->planes[s->numplanes]);
        s->numplanes++;
    }
    // The direction of travel counts as a plane too, so that clipping can't turn the player back
    // against the way he was going. With the ground also stored, three slots remain for planes met
    // on the way.
    VectorNormalize2(ps->velocity, s->planes[s->numplanes++]);
}

typedef enum
{
    CLIP_SLID,
    CLIP_SAME_PLANE,
    CLIP_STOPPED
} pmClipResult_t;

// Bends the velocity along the planes met so far. A corner of three planes
// stops the player dead.
static pmClipResult_t PM_SlideClip(pmSlide_t* s, const trace_t* trace)
{
    playerState_t* ps = pm->ps;
    // No slot is left for another plane, so the player is stopped instead of writing past the
    // array.
    if (s->numplanes >= MAX_CLIP_PLANES)
    {
        VectorClear(ps->velocity);
        return CLIP_STOPPED;
    }
    for (int i = 0; i < s->numplanes; i++)
    {
        if (PM_DotValue(trace->plane.normal, s->planes[i]) > X(SAME_PLANE))
        {
            // the same plane again: nudge off it
            for (int k = 0; k < 3; k++)
            {
                // One unit of speed along the normal gets the box off a plane it was already
                // clipped to. The plane isn't stored again, so the repeat uses up a bump but no
                // slot.
                ps->velocity[k] += trace->plane.normal[k];
            }
            return CLIP_SAME_PLANE;
        }
    }
    VectorCopy(trace->plane.normal, s->planes[s->numplanes]);
    s->numplanes++;

    for (int i = 0; i < s->numplanes; i++)
    {
        kext_t into = PM_DotValue(ps->velocity, s->planes[i]);
        if (into >= X(ENTERING_PLANE))
        {
            continue;
        }
        // Keeps the hardest hit of the move; slower contacts leave it alone.
        if (-into > X(pml.impactSpeed))
        {
            pml.impactSpeed = (float)-into;
        }

        vec3_t clipVelocity, endClipVelocity;
        PM_ClipVelocity(ps->velocity, s->planes[i], clipVelocity, OVERCLIP);
        PM_ClipVelocity(s->endVelocity, s->planes[i], endClipVelocity, OVERCLIP);

        // The velocity now clears plane i, but that may have turned it into another stored plane,
        // so each of the others is checked and clipped in turn.
        for (int j = 0; j < s->numplanes; j++)
        {
            if (j == i || PM_DotValue(clipVelocity, s->planes[j]) >= X(ENTERING_PLANE))
            {
                continue;
            }
            PM_ClipVelocity(clipVelocity, s->planes[j], clipVelocity, OVERCLIP);
            PM_ClipVelocity(endClipVelocity, s->planes[j], endClipVelocity, OVERCLIP);
            // Clipping to plane j did not send the velocity back into plane i, so both are
            // satisfied and no crease is needed.
            if (PM_DotValue(clipVelocity, s->planes[i]) >= 0)
            {
                continue;
            }

            // slide along the crease of the two planes
            vec3_t dir;
            // The cross product of the two normals runs along the line where the planes meet.
            // Projecting the unclipped velocities on it keeps just the motion that both planes
            // allow.
            CrossProduct(s->planes[i], s->planes[j], dir);
            VKR_VectorNormalizeValue(dir);
            kext_t d = PM_DotValue(dir, ps->velocity);
            kext_t de = PM_DotValue(dir, s->endVelocity);
            for (int k = 0; k < 3; k++)
            {
                clipVelocity[k] = (float)(X(dir[k]) * d);
                endClipVelocity[k] = (float)(X(dir[k]) * de);
            }
            for (int k = 0; k < s->numplanes; k++)
            {
                if (k == i || k == j)
                {
                    continue;
                }
                // If a third plane also blocks the crease, no direction is left.
                if (PM_DotValue(clipVelocity, s->planes[k]) >= X(ENTERING_PLANE))
                {
                    continue;
                }
                VectorClear(ps->velocity);
                return CLIP_STOPPED;
            }
        }
        VectorCopy(clipVelocity, ps->velocity);
        VectorCopy(endClipVelocity, s->endVelocity);
        // The inner loop has already dealt with the other planes, so the first plane entered
        // settles the velocity.
        break;
    }
    return CLIP_SLID;
}

// With gravity the mean speed used for moving gives way to the end-of-step speed. The timed
// velocity must come second, as it overrides that result.
static void PM_SlideEnd(const pmSlide_t* s, kboolean gravity)
{
    if (gravity)
    {
        VectorCopy(s->endVelocity, pm->ps->velocity);
    }
    PM_PreserveTimedVelocity(s->primal);
}

static void PM_SlideTrace(const pmSlide_t* s, trace_t* trace)
{
    playerState_t* ps = pm->ps;
    vec3_t end;
    PM_VectorMAValue(ps->origin, X(s->time_left), ps->velocity, end);
    pm->trace(trace, ps->origin, pm->mins, pm->maxs, end, ps->clientNum, pm->tracemask);
}

static void PM_SlideTimeUsed(pmSlide_t* s, float fraction)
{
    // The fraction applies to the time that was left, not to the whole frame: 0.05 s with a
    // fraction of 0.4 leaves 0.03 s.
    s->time_left = (float)(X(s->time_left) - X(s->time_left) * X(fraction));
}

// Returns false only when the first trace runs its full length; a hit or a solid start returns
// true, which tells PM_StepSlideMove that a step may be worth trying.
kboolean PM_SlideMove(kboolean gravity)
{
    playerState_t* ps = pm->ps;
    pmSlide_t s;
    // The ground extension starts with the gravity half-step even when gravity is false, and keeps
    // the ground out of the plane list.
    PM_SlideBegin(&s, gravity || pml.vkrGroundExtension, gravity && pml.groundPlane,
                  pml.groundPlane && !pml.vkrGroundExtension);

    int bump;
    for (bump = 0; bump < NUM_BUMPS; bump++)
    {
        trace_t trace;
        PM_SlideTrace(&s, &trace);
        if (trace.allsolid)
        {
            ps->velocity[2] = 0; // stuck: keep the sideways speed
            return ktrue;
        }
        if (trace.fraction > 0)
        {
            VectorCopy(trace.endpos, ps->origin);
        }
        if (!(trace.fraction < 1.0f))
        {
            break;
        }
        PM_AddTouchEnt(trace.entityNum);
        PM_SlideTimeUsed(&s, trace.fraction);
        if (PM_SlideClip(&s, &trace) == CLIP_STOPPED)
        {
            return ktrue;
        }
    }

    PM_SlideEnd(&s, gravity);
    return bump != 0;
}

// Chooses the event by the height gained since start_o: a rise of 9 gives EV_STEP_8, and 2 or
// less, or a drop, gives none.
static void PM_StepEvent(const vec3_t start_o)
{
    playerState_t* ps = pm->ps;
    kext_t delta = X(ps->origin[2]) - X(start_o[2]);
    if (delta > 2)
    {
        if (delta < 7)
        {
            PM_AddEvent(EV_STEP_4);
        }
        else if (delta < 11)
        {
            PM_AddEvent(EV_STEP_8);
        }
        else if (delta < 15)
        {
            PM_AddEvent(EV_STEP_12);
        }
        else
        {
            PM_AddEvent(EV_STEP_16);
        }
    }
    if (pm->debugLevel)
    {
        Com_Printf("%i:stepped\n", c_pmove);
    }
}

// Moving up with no walkable floor under the start: no stepping.
static kboolean PM_StepRefusedGoingUp(const vec3_t start_o)
{
    playerState_t* ps = pm->ps;
    vec3_t down = {start_o[0], start_o[1], (float)(X(start_o[2]) - STEPSIZE)};
    trace_t trace;
    pm->trace(&trace, start_o, pm->mins, pm->maxs, down, ps->clientNum, pm->tracemask);
    // The velocity tested is the one left by the slide, while the trace looks below the point
    // where the move began.
    return ps->velocity[2] > 0 &&
           (!(trace.fraction < 1.0f) || !(X(trace.plane.normal[2]) >= X(MIN_WALK_NORMAL)));
}

static kext_t PM_HorizontalDistanceSquared(const vec3_t a, const vec3_t b)
{
    kext_t dx = X(a[0]) - X(b[0]);
    kext_t dy = X(a[1]) - X(b[1]);
    return dx * dx + dy * dy;
}

// Judges a trial after the box has been set down. Landing on a slope too steep to walk is refused,
// while finding no floor within the drop is accepted. The trial must also get strictly farther
// from the start horizontally than the plain slide: 5 units against 3 compares 25 with 9 and wins,
// a tie loses.
static kboolean PM_VKRStepImprovesMove(const trace_t* down, const vec3_t start_o,
                                       const vec3_t slide_o)
{
    if (down->allsolid || down->startsolid || !(down->fraction >= 0 && down->fraction <= 1))
    {
        return kfalse;
    }
    if (down->fraction != 1.0f && !(X(down->plane.normal[2]) >= X(MIN_WALK_NORMAL)))
    {
        return kfalse;
    }
    return PM_HorizontalDistanceSquared(pm->ps->origin, start_o) >
           PM_HorizontalDistanceSquared(slide_o, start_o);
}

void PM_StepSlideMove(kboolean gravity)
{
    playerState_t* ps = pm->ps;
    vec3_t start_o, start_v;
    VectorCopy(ps->origin, start_o);
    VectorCopy(ps->velocity, start_v);

    if (!PM_SlideMove(gravity))
    {
        return;
    }

    vec3_t slide_o, slide_v;
    VectorCopy(ps->origin, slide_o);
    VectorCopy(ps->velocity, slide_v);
    // Saved with the position and velocity because a trial slide also changes the impact speed and
    // the touch list.
    const float slideImpact = pml.impactSpeed;
    const int slideTouch = pm->numtouch;

    if (PM_StepRefusedGoingUp(start_o))
    {
        return;
    }

    // The half step is tried first, so a low ledge doesn't lift the player by the full height.
    static const int trials[2] = {STEPSIZE / 2, STEPSIZE};
    trace_t down;
    for (int t = 0;; t++)
    {
        const int h = trials[t];
        vec3_t up = {start_o[0], start_o[1], (float)(X(start_o[2]) + h)};
        trace_t trace;
        pm->trace(&trace, start_o, pm->mins, pm->maxs, up, ps->clientNum, pm->tracemask);
        // The whole rise must be free. Returning here keeps the plain slide, since either no trial
        // has run yet or the first has been undone.
        if (trace.allsolid || trace.fraction < 1.0f)
        {
            return;
        }

        VectorCopy(up, ps->origin);
        // The trial starts again with the speed from before the plain slide, which the obstacle
        // had already clipped.
        VectorCopy(start_v, ps->velocity);
        PM_SlideMove(gravity);

        vec3_t below = {ps->origin[0], ps->origin[1], (float)(X(ps->origin[2]) - h)};
        // Takes back the height added for the trial, so the box lands on the ledge or returns to
        // its former level.
        pm->trace(&down, ps->origin, pm->mins, pm->maxs, below, ps->clientNum, pm->tracemask);
        if (!down.allsolid)
        {
            VectorCopy(down.endpos, ps->origin);
        }
        if (PM_VKRStepImprovesMove(&down, start_o, slide_o))
        {
            break;
        }

        // the plain slide stands; the trial's touches are dropped
        VectorCopy(slide_o, ps->origin);
        VectorCopy(slide_v, ps->velocity);
        pml.impactSpeed = slideImpact;
        pm->numtouch = slideTouch;
        // Leaves after the second trial, before t could index past the end of trials.
        if (t == 1)
        {
            return;
        }
    }

    if (down.fraction < 1.0f)
    {
        PM_ClipVelocity(ps->velocity, down.plane.normal, ps->velocity, OVERCLIP);
    }
    PM_StepEvent(start_o);
}

// Checks whether the legs fit behind a body at bodyEnd and records their height relative to it.
// With advance set the body is moved there too, but only after the legs are known to fit, so a
// failure leaves the origin unchanged.
kboolean PM_ProneLegProbeNative(const vec3_t bodyEnd, kboolean advance, const vec3_t legsMins,
                                const vec3_t legsMaxs, float scale)
{
    playerState_t* ps = pm->ps;
    pmoveExt_t* pmext = pm->pmext;

    vec3_t start, end;
    for (int i = 0; i < 2; i++)
    {
        // The legs trail 32 scaled units behind the view direction: a body at x 100 facing along
        // +x with scale 1 puts them at x 68.
        start[i] = (float)(X(bodyEnd[i]) + (X(scale) * X(pml.forward[i])) * -LEGS_REACH);
        end[i] = start[i];
    }
    start[2] = (float)(X(bodyEnd[2]) + LEGS_HEIGHT);
    // The sweep runs from 24 above the body's origin to 21.6 below it, so the legs can follow both
    // up and down a slope.
    end[2] = (float)(((X(bodyEnd[2]) + LEGS_HEIGHT) - X(LEGS_PROBE)) - LEGS_HEIGHT);

    trace_t trace;
    pm->trace(&trace, start, legsMins, legsMaxs, end, ps->clientNum, pm->tracemask);
    if (trace.startsolid)
    {
        ps->velocity[2] = 0;
        pmext->proneGroundTime = pm->cmd.serverTime;
        return kfalse;
    }
    if (trace.fraction >= 1.0f)
    {
        if (advance)
        {
            VectorCopy(bodyEnd, ps->origin);
        }
        pmext->proneLegsOffset = start[2] - bodyEnd[2];
        return ktrue;
    }

    // the legs rest on something: there must be room above the contact
    vec3_t contact, up;
    VectorCopy(trace.endpos, contact);
    VectorCopy(contact, up);
    up[2] = contact[2] + LEGS_PROBE;
    trace_t room;
    pm->trace(&room, contact, legsMins, legsMaxs, up, ps->clientNum, pm->tracemask);
    // Only a box stuck for the whole way up refuses the move; a partly blocked rise is accepted.
    if (room.allsolid)
    {
        ps->velocity[2] = 0;
        if (advance)
        {
            pmext->proneTime = PM_WrapNeg(pm->cmd.serverTime);
        }
        return kfalse;
    }
    if (advance)
    {
        VectorCopy(bodyEnd, ps->origin);
    }
    // Negative when the legs lie lower than the body: contact at 44 with the body at 50 gives -6.
    pmext->proneLegsOffset = contact[2] - bodyEnd[2];
    return ktrue;
}

// Follows the same loop as PM_SlideMove, except that the origin is moved by the leg probe, so the
// body never advances to a spot its legs can't reach.
kboolean PM_SlideMoveProne(kboolean gravity)
{
    playerState_t* ps = pm->ps;
    const int now = pm->cmd.serverTime;
    vec3_t legsMins, legsMaxs;
    const float scale = (float)PM_ProneLegsBox(ps, legsMins, legsMaxs);

    pmSlide_t s;
    PM_SlideBegin(&s, gravity, gravity && pml.groundPlane, pml.groundPlane);

    int bump;
    for (bump = 0; bump < NUM_BUMPS; bump++)
    {
        trace_t trace;
        PM_SlideTrace(&s, &trace);
        if (trace.allsolid)
        {
            ps->velocity[2] = 0;
            pm->pmext->proneGroundTime = now;
            return ktrue;
        }
        if (trace.fraction > 0 &&
            !PM_ProneLegProbeNative(trace.endpos, ktrue, legsMins, legsMaxs, scale))
        {
            return ktrue; // the legs cannot follow: the body stays
        }
        if (!(trace.fraction < 1.0f))
        {
            if (!PM_ProneLegProbeNative(trace.endpos, kfalse, legsMins, legsMaxs, scale))
            {
                return ktrue;
            }
            break;
        }
        PM_AddTouchEnt(trace.entityNum);
        PM_SlideTimeUsed(&s, trace.fraction);
        if (PM_SlideClip(&s, &trace) == CLIP_STOPPED)
        {
            pm->pmext->proneGroundTime = now;
            return ktrue;
        }
    }

    PM_SlideEnd(&s, gravity);
    // An unhindered slide without gravity also refreshes the prone ground time.
    if (!gravity && bump == 0)
    {
        pm->pmext->proneGroundTime = now;
    }
    return bump != 0;
}

void PM_StepSlideMoveProne(kboolean gravity)
{
    playerState_t* ps = pm->ps;
    vec3_t start_o, start_v;
    VectorCopy(ps->origin, start_o);
    VectorCopy(ps->velocity, start_v);

    if (!PM_SlideMoveProne(gravity))
    {
        return;
    }
    if (PM_StepRefusedGoingUp(start_o))
    {
        return;
    }

    vec3_t up = {start_o[0], start_o[1], (float)(X(start_o[2]) + STEPSIZE)};
    trace_t trace;
    // Start and end are the same point, so this only tests whether the box fits at the raised
    // position. If it is solid there, the plain slide stands.
    pm->trace(&trace, up, pm->mins, pm->maxs, up, ps->clientNum, pm->tracemask);
    if (trace.allsolid)
    {
        if (pm->debugLevel)
        {
            Com_Printf("%i:bend can't step\n", c_pmove);
        }
        return;
    }

    VectorCopy(up, ps->origin);
    VectorCopy(start_v, ps->velocity);
    // Unlike the standing version there is one trial at full height, and its outcome is kept
    // without comparing it with the plain slide.
    PM_SlideMoveProne(gravity);

    vec3_t below = {ps->origin[0], ps->origin[1], (float)(X(ps->origin[2]) - STEPSIZE)};
    pm->trace(&trace, ps->origin, pm->mins, pm->maxs, below, ps->clientNum, pm->tracemask);
    if (!trace.allsolid)
    {
        VectorCopy(trace.endpos, ps->origin);
    }
    if (trace.fraction < 1.0f)
    {
        PM_ClipVelocity(ps->velocity, trace.plane.normal, ps->velocity, OVERCLIP);
    }
    PM_StepEvent(start_o);
}
