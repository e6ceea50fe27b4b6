// The one move of a step: walk (with the jump), air, water (with the water
// jump) and ladder (with the free climb onto ledges). Each ends in a slide move.
#include <cmath>
#include <cstdint>

#include "bg_pmove.h"
#include "bg_pmove_calls.h"
#include "bg_pmove_math.h"

// The jump speed is a full one before PM_CheckJump scales it; the water jump speeds are used as
// they stand.
#define JUMP_VELOCITY      270
#define WATERJUMP_FORWARD  200
#define WATERJUMP_UP       350
// Negative because it multiplies the surface normal, which points away from the ladder, so the
// pull goes towards it.
#define LADDER_PULL        -200
#define LEDGE_TRACE        256
#define LEDGE_RISE         96
#define MATERIAL_SURFACE13 13
#define MATERIAL_FENCE     20

// PM_CheckLadderMove writes this pair and PM_LadderMove reads it, so the check has to run first in
// a step. The vector is refreshed only when a ladder or climbable wall was found.
static kboolean ladderforward;
static vec3_t laddervec;

static int PM_Material(int surfaceFlags)
{
    // The material is the top byte. The cast to unsigned keeps a set top bit from being spread as
    // a sign: 0x14000000 gives 20.
    return (int)((unsigned)surfaceFlags >> 24);
}

static kboolean PM_IsProne(void)
{
    return (pm->ps->eFlags & EFL_PRONE) != 0;
}

// Moves the velocity straight towards wishdir * wishspeed, so it also removes sideways, excess and
// vertical speed that the wish does not contain.
void PM_AccelerateHeld(const vec3_t wishdir, float wishspeed, float accelerate)
{
    playerState_t* ps = pm->ps;
    vec3_t push;
    for (int i = 0; i < 3; i++)
    {
        // the product of two floats is exact in double as in the extended type
        push[i] = kext_sum_to_float((double)wishdir[i] * wishspeed, -(double)ps->velocity[i]);
    }
    kext_t len = VKR_VectorNormalizeValue(push);
    kext_t amount = X(accelerate) * X(pml.frametime) * X(wishspeed);
    // Capping at the remaining difference prevents overshoot. With accelerate 10, frametime 0.05
    // and wishspeed 200 the amount is 100, but a difference of 60 uses only 60.
    if (amount > len)
    {
        amount = len;
    }
    for (int i = 0; i < 3; i++)
    {
        ps->velocity[i] = (float)(X(ps->velocity[i]) + amount * X(push[i]));
    }
}

// The jump's share of the stamina.
static void PM_JumpStamina(void)
{
    playerState_t* ps = pm->ps;
    pmoveExt_t* pmext = pm->pmext;
    // A jump keeps a share of the stamina, by default 0.625, so 8000 becomes 5000. Below 1500
    // everything is used up.
    if (pmext->sprintTime >= 1500)
    {
        const int weight = ps->holdable[9];
        kext_t keep = weight == 4 ? X(0.5555556) : (weight == 5 ? X(0.5) : X(0.625));
        pmext->sprintTime = PM_Trunc(X(pmext->sprintTime) * keep);
    }
    else
    {
        pmext->sprintTime = 0;
    }
    if (pmext->sprintTime < 0)
    {
        pmext->sprintTime = 0;
    }
    pmext->jumpTime = ps->jumpTime = pm->cmd.serverTime;
}

// Tests only the conditions that rule a jump out without side effects. PM_CheckJump handles those
// that also change the command.
static kboolean PM_JumpAllowed(void)
{
    const playerState_t* ps = pm->ps;
    if (ps->eFlags & (EFL_PRONE | EFL_PRONE_MOVING))
    {
        return kfalse;
    }
    // A jump sets vkrAimBlocked itself and PM_Land clears it, so no second jump can start before
    // the first has landed.
    if ((ps->pm_flags & (PMF_CROUCHED | PMF_SPAWN_ATTACK_HOLD | PMF_ON_LADDER)) ||
        (ps->stats[STAT_XP] & vkrAimBlocked))
    {
        return kfalse;
    }
    // Another player is no ground to jump from, hence the test against MAX_CLIENTS.
    if (ps->groundEntityNum == ENTITYNUM_NONE || ps->groundEntityNum < MAX_CLIENTS)
    {
        return kfalse;
    }
    return pm->cmd.upmove >= 10;
}

// The jump's height: landing recovery, speed, direction and box size.
static kboolean PM_CheckJump(void)
{
    playerState_t* ps = pm->ps;
    if (!PM_JumpAllowed())
    {
        return kfalse;
    }
    if ((ps->pm_flags & PMF_JUMP_LATCHED) || ps->pm_time > 500)
    {
        // Clearing upmove makes the rest of the step treat the refused jump as a key that is not
        // pressed.
        pm->cmd.upmove = 0;
        return kfalse;
    }

    kext_t scale = 1;
    if ((ps->pm_flags & PMF_LAND_TIMER) && ps->pm_time)
    {
        scale = X(1) - X(ps->pm_time) * X(0.001);
        if (scale < 0)
        {
            scale = 0;
        }
    }

    // Standing still with forward pressed gives the full height without a stamina test. Otherwise
    // the speed is cut to 0.707, about 191 instead of 270, which halves the height.
    if (VKR_VectorLengthValue(ps->velocity) >= 50 || pm->cmd.forwardmove == 0)
    {
        // PM_ClimbSlideMove sets this flag for a ledge too low to climb, and the jump then keeps
        // its full speed to get over it. The stamina test still applies.
        if (!(ps->stats[STAT_VKR_FLAGS] & VKRF_LEDGE_TOO_LOW))
        {
            scale *= X(0.707);
        }
        if (pm->pmext->sprintTime <= 749)
        {
            pm->cmd.upmove = 0;
            return kfalse;
        }
    }

    kext_t hspeed = kext_sqrt(X(ps->velocity[0]) * X(ps->velocity[0]) +
                              X(ps->velocity[1]) * X(ps->velocity[1]));
    if (hspeed > 10 && (pm->cmd.forwardmove || pm->cmd.rightmove))
    {
        vec3_t d = {(float)(X(pm->cmd.forwardmove) / 127), (float)(X(pm->cmd.rightmove) / 127), 0};
        VKR_VectorNormalizeValue(d);
        // Straight forward gives 1, forward and sideways together about 0.85, pure sideways 0.5.
        // Backwards would give 0 and is held at 0.5.
        kext_t dirScale = (X(d[0]) + 1) * X(0.5);
        scale *= dirScale < X(0.5) ? X(0.5) : dirScale;
    }

    ps->stats[STAT_XP] |= vkrAimBlocked;
    ps->stats[11] = 1000;
    if (ps->weaponstate != WEAPON_FIRING)
    {
        // The seed is a local copy of the player state's value, so stats[7] does not advance here
        // and the same state gives the same number again.
        int seed = ps->stats[7];
        int instability = PM_Trunc(X(K_random(&seed)) * 1000);
        ps->stats[13] = instability > 1000 ? instability - 1000 : instability;
    }
    if (ps->stats[STAT_VKR_FLAGS] & VKRF_LARGE_BOX)
    {
        scale *= X(1.25);
    }

    // The ground state is dropped before the move, because PM_AirMove would otherwise clip the new
    // upward speed against the ground plane.
    pml.walking = kfalse;
    pml.groundPlane = kfalse;
    ps->pm_flags |= PMF_JUMP_LATCHED;
    // The vertical speed is replaced, not added to, so an earlier rise or fall does not change the
    // jump.
    ps->velocity[2] = (float)(scale * JUMP_VELOCITY);
    ps->groundEntityNum = ENTITYNUM_NONE;
    PM_AddEvent(EV_JUMP);

    ps->stats[STAT_XP] &= ~vkrAimActive;
    // With toggled aiming the request survives the jump; otherwise it is cleared along with the
    // active flag.
    if (!(ps->persistant[PERS_VKR_OPTIONS] & VKR_OPT_TOGGLEAIMING))
    {
        ps->stats[STAT_XP] &= ~vkrAimRequested;
    }

    if (pm->cmd.forwardmove < 0)
    {
        BG_AnimScriptEvent(ps, BG_PM_AnimModelInfo(pm), ANIM_ET_JUMPBK, kfalse, ktrue);
        ps->pm_flags |= PMF_JUMPED_BACKWARD;
    }
    else
    {
        BG_AnimScriptEvent(ps, BG_PM_AnimModelInfo(pm), ANIM_ET_JUMP, kfalse, ktrue);
        ps->pm_flags &= ~PMF_JUMPED_BACKWARD;
    }
    return ktrue;
}

static float PM_SwimScale(void)
{
    return pm->watertype == CONTENTS_SLIME ? pm_slagSwimScale : pm_waterSwimScale;
}

// Only ever lowers the speed, so several caps in a row leave the smallest one in force.
static void PM_CapSpeed(float* wishspeed, kext_t cap)
{
    if (X(*wishspeed) > cap)
    {
        *wishspeed = (float)cap;
    }
}

// The wished direction tilts down the slope of restricted ground.
static void PM_TiltOnRestrictedGround(vec3_t wishvel)
{
    static const int drop[4] = {0, 1, 2, 4};
    // Each tilt is 1 / sqrt(1 + drop * drop), which keeps the length. For restriction 2 a level
    // wish of 100 becomes about 44.7 across and 89.4 down, again 100 long.
    static const double tilt[4] = {0, 0.707213581, 0.447227180, 0.242541835};
    const int r = pml.vkrContentRestriction;
    // Without the deeper probe the direction was already clipped to the ground plane, so it needs
    // no tilt.
    if (!pml.vkrGroundExtension || r < 1 || r > 3)
    {
        return;
    }
    kext_t h = kext_sqrt(X(wishvel[0]) * X(wishvel[0]) + X(wishvel[1]) * X(wishvel[1]));
    wishvel[2] = (float)(-h * X(drop[r]));
    for (int i = 0; i < 3; i++)
    {
        wishvel[i] = (float)(X(wishvel[i]) * X(tilt[r]));
    }
}

// The order is jump, friction, wished direction, speed caps, acceleration, then the slide. A jump
// or a swim off the bottom hands over to another move and returns early.
void PM_WalkMove(void)
{
    playerState_t* ps = pm->ps;

    // Fully under water and looking away from the ground plane, the player swims up instead of
    // walking.
    if (pm->waterlevel > 2 && PM_DotValue(pml.forward, pml.groundTrace.plane.normal) > 0)
    {
        PM_WaterMove();
        return;
    }

    if (PM_CheckJump())
    {
        if (pm->waterlevel >= 2)
        {
            PM_WaterMove();
        }
        else
        {
            PM_AirMove();
        }
        PM_JumpStamina();
        return;
    }

    PM_Friction();
    const float scale = (float)PM_CmdScale(&pm->cmd);
    const float fmove = pm->cmd.forwardmove;
    const float smove = pm->cmd.rightmove;

    // Flattening first and then clipping to the plane makes the wish follow the slope, so looking
    // up or down does not slow the walk.
    pml.forward[2] = 0;
    pml.right[2] = 0;
    if (!(pml.vkrGroundExtension && pml.vkrContentRestriction))
    {
        PM_ClipVelocity(pml.forward, pml.groundTrace.plane.normal, pml.forward, OVERCLIP);
        PM_ClipVelocity(pml.right, pml.groundTrace.plane.normal, pml.right, OVERCLIP);
    }
    VectorNormalize(pml.forward);
    VectorNormalize(pml.right);

    vec3_t wishvel;
    for (int i = 0; i < 3; i++)
    {
        wishvel[i] = pml.forward[i] * fmove + pml.right[i] * smove;
    }
    PM_TiltOnRestrictedGround(wishvel);

    vec3_t wishdir;
    float wishspeed = (float)(X(VectorNormalize2(wishvel, wishdir)) * X(scale));

    const kext_t speed = X(ps->speed);
    if (ps->eFlags & (EFL_PRONE | EFL_PRONE_MOVING))
    {
        PM_CapSpeed(&wishspeed, speed * X(pm_proneSpeedScale));
    }
    else if (ps->pm_flags & PMF_CROUCHED)
    {
        PM_CapSpeed(&wishspeed, speed * X(ps->crouchSpeedScale));
    }
    if (pm->waterlevel)
    {
        // The cap slides from full speed to the swim scale with depth. With a swim scale of 0.5,
        // level 1 allows about 0.83 of the speed and level 3 allows 0.5.
        kext_t depth = X((float)pm->waterlevel / 3.0f);
        PM_CapSpeed(&wishspeed, speed * (X(1) - depth * (X(1) - X(PM_SwimScale()))));
    }
    if (pml.vkrContentRestriction)
    {
        // Walking, leaning or aiming on restricted ground halves the cap once more, to a quarter
        // of the speed.
        const kboolean careful = (pm->cmd.buttons & BUTTON_WALKING) || ps->leanf != 0 ||
                                 (ps->stats[STAT_XP] & vkrAimActive);
        PM_CapSpeed(&wishspeed, speed * (careful ? X(0.25) : X(0.5)));
    }

    if ((pml.groundTrace.surfaceFlags & SURF_SLICK) || (ps->pm_flags & PMF_KNOCKBACK_TIMER))
    {
        PM_AccelerateHeld(wishdir, wishspeed, pm_airaccelerate);
        // Gravity is added on slippery ground so that the clip below turns it into a slide down
        // the slope.
        ps->velocity[2] = (float)(X(ps->velocity[2]) - X(ps->gravity) * X(pml.frametime));
    }
    else
    {
        PM_AccelerateHeld(wishdir, wishspeed, pm_accelerate);
    }

    // The flag is decided anew in each walk that gets this far, and a dead player loses it.
    if (PM_Material(pml.groundTrace.surfaceFlags) == MATERIAL_SURFACE13 &&
        ps->stats[STAT_HEALTH] > 0)
    {
        ps->eFlags |= EFL_MATERIAL13;
    }
    else
    {
        ps->eFlags &= ~EFL_MATERIAL13;
    }

    // The speed is taken before clipping, because clipping shortens the velocity on a slope and
    // the loop below restores this length.
    const kext_t vel = VKR_VectorLengthValue(ps->velocity);
    if (!pml.vkrGroundExtension)
    {
        PM_ClipVelocity(ps->velocity, pml.groundTrace.plane.normal, ps->velocity, OVERCLIP);
    }

    // zero or not a number on both axes: nothing to move along
    if (!(ps->velocity[0] < 0 || ps->velocity[0] > 0) &&
        !(ps->velocity[1] < 0 || ps->velocity[1] > 0))
    {
        if (PM_IsProne())
        {
            // Records the last time a prone player was on the ground without horizontal motion.
            pm->pmext->proneGroundTime = pm->cmd.serverTime;
        }
        // On extended ground the move goes on even without horizontal speed, so the remaining
        // vertical part is still applied.
        if (!pml.vkrGroundExtension)
        {
            return;
        }
    }

    // slopes do not slow the player
    VectorNormalize(ps->velocity);
    // The direction now lies along the slope and gets its old length back: 200 clipped to 190
    // becomes 200 again.
    for (int i = 0; i < 3; i++)
    {
        ps->velocity[i] = (float)(X(ps->velocity[i]) * vel);
    }

    if (PM_IsProne())
    {
        PM_StepSlideMoveProne(kfalse);
    }
    else
    {
        PM_StepSlideMove(kfalse);
    }
    PM_SetMovementDir();
}

// Serves falling, jumping and sliding on steep planes. Only horizontal input counts, and the slide
// call takes ktrue where the walk passes kfalse.
void PM_AirMove(void)
{
    playerState_t* ps = pm->ps;
    ps->stats[11] = 1000;
    // Lets PM_GroundTrace accept the first contact with a steep plane as walkable; PM_Land clears
    // it.
    ps->stats[STAT_VKR_FLAGS] |= VKRF_STEEP_LANDING;
    PM_Friction();

    int fmove, smove;
    float scale;
    // dodge time 0 is no dodge at all: a fresh movement record would otherwise
    // push every player sideways through the first 350 ms of the level clock
    if (pm->pmext->dodgeTime != 0 && (int64_t)pm->cmd.serverTime - pm->pmext->dodgeTime < 350)
    {
        // a strong sideways push right after a dodge
        pml.forward[2] = 0;
        // The dodge replaces the player's input completely. With scale 1 the wished speed is the
        // full 2070 to one side, whatever keys are held.
        fmove = 0;
        smove = pm->pmext->dtmove == DT_MOVELEFT ? -2070 : 2070;
        scale = 1;
    }
    else
    {
        scale = (float)PM_CmdScale(&pm->cmd);
        pml.forward[2] = 0;
        pml.right[2] = 0;
        fmove = pm->cmd.forwardmove;
        smove = pm->cmd.rightmove;
    }

    VectorNormalize(pml.forward);
    VectorNormalize(pml.right);
    vec3_t wishvel;
    for (int i = 0; i < 2; i++)
    {
        wishvel[i] = (float)(X(pml.right[i]) * smove + X(pml.forward[i]) * fmove);
    }
    wishvel[2] = 0;

    vec3_t wishdir;
    float wishspeed = (float)(X(VectorNormalize2(wishvel, wishdir)) * X(scale));
    PM_AccelerateHeld(wishdir, wishspeed, pm_airaccelerate);

    // A plane without walking means a steep slope. Clipping removes the speed into it, so the
    // player slides along it.
    if (pml.groundPlane)
    {
        PM_ClipVelocity(ps->velocity, pml.groundTrace.plane.normal, ps->velocity, OVERCLIP);
    }
    if (PM_IsProne())
    {
        PM_StepSlideMoveProne(ktrue);
    }
    else
    {
        PM_StepSlideMove(ktrue);
    }
    PM_SetMovementDir();
}

// Waist deep in front of a low wall with room above it: jump out.
static kboolean PM_CheckWaterJump(void)
{
    playerState_t* ps = pm->ps;
    // A running pm_time, including the one set by the last water jump, prevents another, and the
    // depth must be exactly 2.
    if (ps->pm_time || pm->waterlevel != 2)
    {
        return kfalse;
    }
    vec3_t flat = {pml.forward[0], pml.forward[1], 0};
    VectorNormalize(flat);

    vec3_t spot;
    // The first point, 30 units ahead and 4 above the origin, must be solid; the second, at 20
    // above, must have no contents at all, so even liquid there refuses the jump.
    spot[0] = fmaf(flat[0], 30.0f, ps->origin[0]);
    spot[1] = fmaf(flat[1], 30.0f, ps->origin[1]);
    spot[2] = ps->origin[2] + 4.0f;
    if (!(pm->pointcontents(spot, ps->clientNum) & CONTENTS_SOLID))
    {
        return kfalse;
    }
    spot[2] += 16.0f;
    if (pm->pointcontents(spot, ps->clientNum))
    {
        return kfalse;
    }

    for (int i = 0; i < 3; i++)
    {
        ps->velocity[i] = (float)(X(pml.forward[i]) * WATERJUMP_FORWARD);
    }
    // Replaces the vertical part from the loop above, so the climb is the same wherever the player
    // looks.
    ps->velocity[2] = WATERJUMP_UP;
    ps->pm_flags |= PMF_WATERJUMP_TIMER;
    // Holds the timer for up to 2000; PM_GroundTrace ends it early when the player finds walkable
    // ground.
    ps->pm_time = 2000;
    return ktrue;
}

// Steers along the full view direction, so looking up or down swims that way, unlike the flattened
// walk. A possible water jump is tested first and takes over the step.
void PM_WaterMove(void)
{
    playerState_t* ps = pm->ps;
    if (PM_CheckWaterJump())
    {
        PM_WaterJumpMove();
        return;
    }

    PM_Friction();
    const float scale = (float)PM_CmdScale(&pm->cmd);

    vec3_t wishvel;
    // No input gives a scale of 0, and the player then sinks slowly instead of hovering.
    if (scale == 0 || std::isnan(scale))
    {
        VectorSet(wishvel, 0, 0, -60); // sink
    }
    else
    {
        for (int i = 0; i < 3; i++)
        {
            wishvel[i] = (float)(X(scale) * (X(pml.forward[i]) * pm->cmd.forwardmove +
                                             X(pml.right[i]) * pm->cmd.rightmove));
        }
        wishvel[2] = (float)(X(wishvel[2]) + X(pm->cmd.upmove) * X(scale));
    }

    vec3_t wishdir;
    float wishspeed = VectorNormalize2(wishvel, wishdir);
    PM_CapSpeed(&wishspeed, X(ps->speed) * X(PM_SwimScale()));
    PM_AccelerateHeld(wishdir, wishspeed,
                      pm->watertype == CONTENTS_SLIME ? pm_slagaccelerate : pm_wateraccelerate);

    // Swimming into the bottom redirects the velocity along it at unchanged speed, so touching the
    // ground does not brake.
    if (pml.groundPlane && PM_DotValue(ps->velocity, pml.groundTrace.plane.normal) < 0)
    {
        kext_t vel = VKR_VectorLengthValue(ps->velocity);
        PM_ClipVelocity(ps->velocity, pml.groundTrace.plane.normal, ps->velocity, OVERCLIP);
        VectorNormalize(ps->velocity);
        for (int i = 0; i < 3; i++)
        {
            ps->velocity[i] = (float)(X(ps->velocity[i]) * vel);
        }
    }
    PM_SlideMove(kfalse);
}

// Human players may always climb freely. Bots need the server's setting, and outside the server
// build they are refused.
static kboolean PM_FreeClimbActorAllowed(void)
{
    if (!(pm->ps->stats[STAT_VKR_FLAGS] & VKRF_BOT))
    {
        return ktrue;
    }
#if defined(BUILD_SERVER)
    return pm->vkrBotFreeClimb;
#else
    return kfalse;
#endif
}

static kboolean PM_BoxInSolid(const vec3_t p)
{
    trace_t tr;
    pm->trace(&tr, p, pm->mins, pm->maxs, p, pm->ps->clientNum, pm->tracemask);
    // Start and end are equal, so this asks whether the box overlaps something at p.
    return tr.allsolid || tr.startsolid;
}

static kext_t PM_DropBelow(const vec3_t from, kext_t* fraction)
{
    vec3_t down = {from[0], from[1], (float)(X(from[2]) - LEDGE_TRACE)};
    trace_t tr;
    pm->trace(&tr, from, pm->mins, pm->maxs, down, pm->ps->clientNum, pm->tracemask);
    *fraction = X(tr.fraction);
    // The result is zero or negative: a fraction of 0.25 gives -64, and nothing found within reach
    // gives -256.
    return X(tr.fraction) * -LEDGE_TRACE;
}

// Moves nobody. It measures the ledge behind the wall and answers whether the player may climb
// now, leaving its findings in two flags. The caller has already made sure the wall is close and
// upright.
kboolean PM_ClimbSlideMove(int unused, const vec3_t normal, kboolean wasClimbing)
{
    (void)unused;
    playerState_t* ps = pm->ps;
    ps->stats[STAT_VKR_FLAGS] &= ~VKRF_LEDGE_IN_REACH;
    if (!(X(ps->velocity[2]) >= X(-200)))
    {
        return kfalse;
    }
    const kext_t factor = (ps->stats[STAT_VKR_FLAGS] & VKRF_LARGE_BOX) ? X(1.25) : X(1);

    kext_t fraction;
    const kext_t below = PM_DropBelow(ps->origin, &fraction);

    // The search height is 96, or 120 for a large box, and shrinks to the room below a ceiling.
    // Less than 18 is not enough to try.
    kext_t rise = factor * LEDGE_RISE;
    vec3_t up = {ps->origin[0], ps->origin[1], (float)(X(ps->origin[2]) + rise)};
    trace_t tr;
    pm->trace(&tr, ps->origin, pm->mins, pm->maxs, up, ps->clientNum, pm->tracemask);
    if (tr.fraction < 1.0f)
    {
        rise *= X(tr.fraction);
    }
    if (rise < 18)
    {
        return kfalse;
    }

    // The reversed normal points into the wall, so p lies 4 units over the ledge.
    vec3_t dir = {-normal[0], -normal[1], 0};
    VKR_VectorNormalizeValue(dir);
    vec3_t p;
    for (int i = 0; i < 2; i++)
    {
        p[i] = (float)(X(ps->origin[i]) + X(dir[i]) * 4);
    }
    p[2] = (float)(X(ps->origin[2]) + rise);
    if (PM_BoxInSolid(p))
    {
        // The second attempt is halfway between 18 and the first height, so 96 becomes 57. This
        // finds openings whose upper part is blocked.
        rise = (rise - 18) * X(0.5) + 18;
        p[2] = (float)(X(ps->origin[2]) + rise);
        if (PM_BoxInSolid(p))
        {
            return kfalse;
        }
    }

    kext_t ledgeFraction;
    // Height of the ledge above the ground under the player. With the ground 10 below, a rise of
    // 96 and a drop of 26 onto the ledge it is 96 + 10 - 26 = 80, inside the range of 63 to 101.
    const kext_t ledge = (rise - below) + PM_DropBelow(p, &ledgeFraction);
    if (ledge < 63)
    {
        ps->stats[STAT_VKR_FLAGS] |= VKRF_LEDGE_TOO_LOW;
        return kfalse;
    }
    if (ledge > X(101) * factor)
    {
        return kfalse;
    }

    const int stamina = pm->pmext->sprintTime;
    // Starting a climb takes 900 stamina, but one in progress goes on down to 10, so it does not
    // break off halfway.
    if (stamina < 10 || (stamina < 900 && !wasClimbing))
    {
        return kfalse;
    }
    ps->stats[STAT_VKR_FLAGS] |= VKRF_LEDGE_IN_REACH;
    // The ledge may be marked in reach while the answer is still false: the player must be at
    // least 17 units above the ground, so a climb begins in the air.
    return below <= -17;
}

static kboolean PM_FreeClimbSurface(const trace_t* tr, kext_t distance)
{
    // Accepts only an upright wall of the world itself, closer than one unit, so moving entities
    // and bodies cannot be climbed.
    return !(distance >= 1) && PM_FreeClimbActorAllowed() &&
           !(tr->surfaceFlags & SURF_NOT_CLIMBABLE) &&
           !(tr->contents & (CONTENTS_BODY | CONTENTS_CORPSE)) &&
           tr->entityNum == ENTITYNUM_WORLD && kext_fabs(X(tr->plane.normal[2])) < X(0.001);
}

// Rebuilds the ladder state from nothing in each step: one trace ahead, then a ladder or a free
// climb, then events for what changed since the last step. PM_LadderMove depends on its result.
void PM_CheckLadderMove(void)
{
    playerState_t* ps = pm->ps;
    ps->stats[STAT_VKR_FLAGS] &= ~(VKRF_LEDGE_TOO_LOW | VKRF_LEDGE_IN_REACH);

    // On the ground the player must touch the ladder, while in the air it is looked for up to 48
    // units ahead.
    const int tracedist = pml.walking ? 1 : 48;
    vec3_t flat = {pml.forward[0], pml.forward[1], 0};
    VectorNormalize(flat);
    vec3_t spot;
    PM_VectorMAValue(ps->origin, X(tracedist), flat, spot);
    trace_t trace;
    pm->trace(&trace, ps->origin, pm->mins, pm->maxs, spot, ps->clientNum, pm->tracemask);

    if (trace.fraction < 1.0f && PM_Material(trace.surfaceFlags) == MATERIAL_FENCE)
    {
        // The stored bit limits the event to the first step of a contact with the fence.
        if (!(ps->stats[STAT_XP] & VKRXP_FENCE))
        {
            PM_AddEvent(EV_VKR_FENCE_TOUCH);
        }
        ps->stats[STAT_XP] |= VKRXP_FENCE;
    }
    else
    {
        ps->stats[STAT_XP] &= ~VKRXP_FENCE;
    }
    pml.vkrLadderSurfaceFlags = trace.surfaceFlags;

    // The old state is saved before the flags are cleared, as the events at the end compare
    // against it.
    const kboolean wasClimbing = (ps->stats[STAT_VKR_FLAGS] & VKRF_CLIMBING) != 0;
    const int oldFlags = ps->pm_flags;
    pml.ladder = kfalse;
    ps->pm_flags &= ~PMF_ON_LADDER;
    ps->stats[STAT_VKR_FLAGS] &= ~VKRF_CLIMBING;
    ladderforward = kfalse;

    if (ps->stats[STAT_HEALTH] <= 0)
    {
        pml.walking = kfalse;
        pml.groundPlane = kfalse;
        ps->groundEntityNum = ENTITYNUM_NONE;
        return;
    }
    // Prone or reloading players leave with the ladder flags already cleared, so they drop off,
    // and the change events below are skipped.
    if ((ps->eFlags & (EFL_PRONE | EFL_PRONE_MOVING)) || ps->weaponstate == WEAPON_RELOADING ||
        ps->weaponstate == WEAPON_VKR_RELOAD_START || ps->weaponstate == WEAPON_VKR_RELOAD_END)
    {
        return;
    }

    const kext_t distance = X(tracedist) * X(trace.fraction);
    if (trace.fraction < 1.0f && (trace.surfaceFlags & SURF_LADDER))
    {
        // An airborne player falling faster than 400 can no longer catch a ladder.
        if (pml.walking || ps->velocity[2] >= -400)
        {
            pml.ladder = ktrue;
        }
    }
    else if (PM_FreeClimbSurface(&trace, distance) &&
             PM_ClimbSlideMove(0, trace.plane.normal, wasClimbing))
    {
        pml.ladder = ktrue;
        ps->stats[STAT_VKR_FLAGS] |= VKRF_CLIMBING;
    }

    if (pml.ladder)
    {
        VectorCopy(trace.plane.normal, laddervec);
        if (pml.walking || distance <= 1)
        {
            ps->pm_flags |= PMF_ON_LADDER;
        }
        else
        {
            // airborne: the ladder counts when it is still there a little lower
            vec3_t mins = {pm->mins[0], pm->mins[1], -1};
            vec3_t back;
            // Traces towards the surface, against its normal. The box bottom is one unit below the
            // origin, so whatever the body meets lower down does not count.
            PM_VectorMAValue(ps->origin, -X(tracedist), laddervec, back);
            trace_t second;
            pm->trace(&second, ps->origin, mins, pm->maxs, back, ps->clientNum, pm->tracemask);
            if (second.fraction < 1.0f)
            {
                // The ladder is near but not touched, so PM_LadderMove has to pull the player onto
                // it.
                ladderforward = ktrue;
                ps->pm_flags |= PMF_ON_LADDER;
                if (!(second.surfaceFlags & SURF_LADDER))
                {
                    ps->stats[STAT_VKR_FLAGS] |= VKRF_CLIMBING;
                }
            }
            else
            {
                pml.ladder = kfalse;
            }
        }
    }

    // At the foot of a ladder the player walks normally until forward is pressed.
    if (pml.ladder && pml.walking && pm->cmd.forwardmove <= 0)
    {
        pml.ladder = kfalse;
    }

    const kboolean climbing = (ps->stats[STAT_VKR_FLAGS] & VKRF_CLIMBING) != 0;
    if (climbing != wasClimbing)
    {
        PM_AddEventExt(EV_FOOTSTEP, climbing ? 17 : 16);
    }

    const kboolean wasOnLadder = (oldFlags & PMF_ON_LADDER) != 0;
    const kboolean onLadder = (ps->pm_flags & PMF_ON_LADDER) != 0;
    // The dismount animation plays only when leaving upwards, the mount animation only when
    // catching the ladder while falling.
    if (wasOnLadder && !onLadder && ps->velocity[2] > 0)
    {
        BG_AnimScriptEvent(ps, BG_PM_AnimModelInfo(pm), ANIM_ET_CLIMB_DISMOUNT, kfalse, kfalse);
    }
    else if (!wasOnLadder && onLadder && !(ps->velocity[2] >= 0))
    {
        BG_AnimScriptEvent(ps, BG_PM_AnimModelInfo(pm), ANIM_ET_CLIMB_MOUNT, kfalse, kfalse);
    }
}

// Forward input becomes climbing up or down according to the view pitch, and sideways input
// becomes a slower shift along the surface.
void PM_LadderMove(void)
{
    playerState_t* ps = pm->ps;
    if (ladderforward)
    {
        ps->velocity[0] = (float)(X(laddervec[0]) * LADDER_PULL);
        ps->velocity[1] = (float)(X(laddervec[1]) * LADDER_PULL);
    }

    // Looking level gives 1.25, held at 1, so forward climbs at full rate. The direction turns at
    // a forward[2] of -0.5, and -0.7 climbs down at half rate.
    kext_t upscale = (X(pml.forward[2]) + X(0.5)) * X(2.5);
    if (upscale > 1)
    {
        upscale = 1;
    }
    else if (upscale < -1)
    {
        upscale = -1;
    }
    // The vertical part may be cleared only after upscale has used it.
    pml.forward[2] = 0;
    pml.right[2] = 0;
    VectorNormalize(pml.forward);
    VectorNormalize(pml.right);
    const float scale = (float)PM_CmdScale(&pm->cmd);

    vec3_t wishvel = {0, 0, 0};
    if (pm->cmd.forwardmove)
    {
        wishvel[2] = (float)(X(scale) * upscale * X(pm->cmd.forwardmove) * X(0.9));
    }
    if (pm->cmd.rightmove)
    {
        vec3_t ang, side;
        vectoangles(laddervec, ang);
        AngleVectors(ang, NULL, side, NULL);
        // The side vector belongs to someone with the ladder behind them, so it is reversed for a
        // player facing it; otherwise left and right would be swapped.
        if (PM_DotValue(pml.forward, laddervec) < 0)
        {
            for (int i = 0; i < 3; i++)
            {
                side[i] = -side[i];
            }
        }
        kext_t amount = X(0.5) * X(scale) * X(pm->cmd.rightmove);
        for (int i = 0; i < 3; i++)
        {
            wishvel[i] = (float)(X(wishvel[i]) + X(side[i]) * amount);
        }
    }

    PM_Friction();
    for (int i = 0; i < 2; i++)
    {
        // Small leftovers of horizontal speed are dropped so that the player does not creep along
        // the ladder.
        if (ps->velocity[i] > -1 && ps->velocity[i] < 1)
        {
            ps->velocity[i] = 0;
        }
    }

    vec3_t wishdir;
    float wishspeed = VectorNormalize2(wishvel, wishdir);
    PM_AccelerateHeld(wishdir, wishspeed, pm_accelerate);

    // Without a wish to climb, the speed fades to 0 from either direction and stops there, so the
    // player hangs still. With gravity 800 and frametime 0.05 the change is 40: -100 becomes -60,
    // and 30 becomes 0.
    if (wishvel[2] == 0)
    {
        const kext_t g = X(ps->gravity) * X(pml.frametime);
        if (ps->velocity[2] > 0)
        {
            kext_t v = X(ps->velocity[2]) - g;
            ps->velocity[2] = v < 0 ? 0.0f : (float)v;
        }
        else if (ps->velocity[2] < 0)
        {
            kext_t v = X(ps->velocity[2]) + g;
            ps->velocity[2] = v > 0 ? 0.0f : (float)v;
        }
    }

    PM_StepSlideMove(kfalse);
    ps->movementDir = 0;
}
