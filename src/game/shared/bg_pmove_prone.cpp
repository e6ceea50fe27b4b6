// Stance and presentation rules of the movement step: lying down and getting
// up with leg-room traces and timing locks, dropping the aimed mode when the
// player's state forbids it, and the body animation, bob cycle and footstep
// events.
#include "bg_pmove_weapon.h"
#include "bg_pmove_math.h"

// Decides whether the player lies down, gets up or stays down, whether aiming must end, and which
// body animation and step sound fit the motion. PM_CheckProne ties the stance helpers together:
// entry is tried first, then getting up, and then the prone box is applied. They share the sign of
// pmext->proneTime, positive from lying down and negative from getting up, and EFL_PRONE_MOVING,
// which also stays set for a while after getting up. PM_Footsteps stores pm->xyspeed before it
// picks a branch, because its helpers read that value.
kext_t PM_ProneLegsBox(const playerState_t* ps, vec3_t mins, vec3_t maxs)
{
    // The factor is returned as well as applied, because LegRoom moves the box back by the same
    // factor: 32 units for the normal box, 40 for the large one.
    const kext_t f = (ps->stats[STAT_VKR_FLAGS] & VKRF_LARGE_BOX) ? X(1.25) : X(1);
    for (int i = 0; i < 3; i++)
    {
        mins[i] = (float)(X(playerlegsProneMins[i]) * f);
        maxs[i] = (float)(X(playerlegsProneMaxs[i]) * f);
    }
    return f;
}

namespace
{
// a prone change needs this long after the last one
#define PRONE_LOCK_MS 751

bool IsPlayer(int entityNum)
{
    return entityNum >= 0 && entityNum < MAX_CLIENTS;
}

// While the player is up the stored time is negative, so this becomes a sum of two times and reads
// as long ago. Callers can therefore test SinceProne and SinceUp together without asking which one
// applies.
int SinceProne(void)
{
    return PM_WrapSub(pm->cmd.serverTime, pm->pmext->proneTime);
}

// the stored time is negative after getting up
int SinceUp(void)
{
    return PM_WrapSub(pm->cmd.serverTime, PM_WrapNeg(pm->pmext->proneTime));
}

bool ProneEntryForbidden(void)
{
    playerState_t* ps = pm->ps;
    // A groundEntityNum below MAX_CLIENTS means standing on another player, and ENTITYNUM_NONE
    // means no ground at all. The faust blocks entry only while weaponDelay runs, the set mortar
    // for as long as it is held.
    return (ps->pm_flags & PMF_ON_LADDER) || ps->persistant[PERS_HWEAPON_USE] ||
           (ps->eFlags & EFL_TAG_CONNECTED) ||
           (ps->weaponDelay && ps->weapon == VKR_ITEM_WEAPON_PANZERFAUST) ||
           ps->weapon == VKR_ITEM_WEAPON_MORTAR_SET || (ps->stats[STAT_XP] & vkrAimBlocked) ||
           ps->groundEntityNum < MAX_CLIENTS || ps->groundEntityNum == ENTITYNUM_NONE ||
           pml.vkrContentRestriction || pm->waterlevel > 1;
}

// room for the legs behind the player: something under them and nothing solid in them
bool LegRoom(void)
{
    playerState_t* ps = pm->ps;
    vec3_t legsMins, legsMaxs;
    const kext_t f = PM_ProneLegsBox(ps, legsMins, legsMaxs);
    vec3_t start, end;
    // The box starts 24 units above the origin and sinks 45.6 units, to 21.6 below it, so the legs
    // may rest on ground somewhat higher or lower than the player's.
    start[0] = (float)(X(ps->origin[0]) - X(pml.forward[0]) * (X(32) * f));
    start[1] = (float)(X(ps->origin[1]) - X(pml.forward[1]) * (X(32) * f));
    start[2] = (float)(X(ps->origin[2]) + X(24));
    end[0] = start[0];
    end[1] = start[1];
    end[2] = (float)(((X(ps->origin[2]) + X(24)) - X(21.6)) - X(24));

    trace_t tr;
    pm->trace(&tr, start, legsMins, legsMaxs, end, ps->clientNum, pm->tracemask);
    // A fraction of 1 means the box met nothing on the way down, so the legs would hang over a
    // drop. The self-comparison is true only for NaN, which also counts as no room. Starting
    // inside another player is tolerated.
    if ((tr.startsolid && !IsPlayer(tr.entityNum)) || tr.fraction == 1.0f ||
        tr.fraction != tr.fraction)
    {
        return false;
    }
    // The second trace lifts the box 21.6 units from where it came to rest, and refuses the spot
    // if that path is solid throughout and the blocker is not a player.
    vec3_t up;
    VectorCopy(tr.endpos, up);
    up[2] = (float)(X(up[2]) + X(21.6));
    trace_t legs;
    pm->trace(&legs, tr.endpos, legsMins, legsMaxs, up, ps->clientNum, pm->tracemask);
    return !(legs.allsolid && !IsPlayer(legs.entityNum));
}

void TryProneEntry(void)
{
    playerState_t* ps = pm->ps;
    // TryStandUp leaves EFL_PRONE_MOVING set, and this ends that phase once the lock has passed.
    // It comes before the entry test so that it also happens where lying down is forbidden.
    if (ps->eFlags & EFL_PRONE_MOVING && SinceUp() >= PRONE_LOCK_MS)
    {
        ps->eFlags &= ~(EFL_PRONE | EFL_PRONE_MOVING | EFL_PRONE_TRANSITION);
    }
    if (ProneEntryForbidden())
    {
        return;
    }
    // The double tap works only from a crouch, the prone button from standing too.
    bool asked = ((ps->pm_flags & PMF_CROUCHED) && pm->cmd.doubleTap == 3) ||
                 (pm->cmd.wbuttons & WBUTTON_PRONE);
    // LegRoom comes last, so its traces run only for a request that has passed the other tests.
    if (!asked || SinceUp() < PRONE_LOCK_MS || !LegRoom())
    {
        return;
    }
    // A prone player is flagged as crouched too, so code that tells the two apart has to test
    // EFL_PRONE first, as PM_Footsteps does.
    ps->pm_flags |= PMF_CROUCHED;
    ps->eFlags |= EFL_PRONE;
    pm->pmext->proneTime = pm->cmd.serverTime;
    pm->pmext->proneGroundTime = pm->cmd.serverTime;
}

// true when the player got up
bool TryStandUp(void)
{
    playerState_t* ps = pm->ps;
    const usercmd_t* cmd = &pm->cmd;
    int upmove = cmd->upmove;
    // These reasons skip the time lock, but the crouch box must still fit below.
    bool forced = pm->waterlevel > 1 || (ps->eFlags & EFL_TAG_CONNECTED) ||
                  ps->pm_type == PM_DEAD || ps->groundEntityNum == ENTITYNUM_NONE ||
                  ps->groundEntityNum < MAX_CLIENTS || (ps->pm_flags & PMF_ON_LADDER) ||
                  pml.vkrContentRestriction;
    // The prone button both enters and leaves the stance. Right after TryProneEntry, SinceProne is
    // 0, so the press that put the player down cannot lift him again in the same call.
    bool wanted =
        (cmd->doubleTap == 4 || upmove >= 11 || upmove <= -11 || (cmd->wbuttons & WBUTTON_PRONE)) &&
        SinceProne() >= PRONE_LOCK_MS;
    if (!forced && !wanted)
    {
        return false;
    }
    // The player rises to a crouch, so the crouch height is tested with a trace that stays in
    // place. If it is blocked he stays down, even when forced, and StayProne puts the prone box
    // back.
    VectorCopy(ps->mins, pm->mins);
    VectorCopy(ps->maxs, pm->maxs);
    pm->maxs[2] = ps->crouchMaxZ;
    trace_t tr;
    pm->trace(&tr, ps->origin, pm->mins, pm->maxs, ps->origin, ps->clientNum, pm->tracemask);
    if (tr.allsolid)
    {
        return false;
    }
    ps->pm_flags |= PMF_CROUCHED;
    ps->eFlags &= ~EFL_PRONE;
    ps->eFlags |= EFL_PRONE_MOVING | EFL_PRONE_TRANSITION;
    // The negated time starts the 751 ms wait before the player can lie down again.
    pm->pmext->proneTime = PM_WrapNeg(cmd->serverTime);
    if (upmove >= 11)
    {
        ps->stats[STAT_XP] &= ~VKRXP_CROUCH_TOGGLED;
    }
    else if (upmove <= -11 && (ps->persistant[PERS_VKR_OPTIONS] & VKR_OPT_TOGGLECROUCH))
    {
        ps->stats[STAT_XP] |= VKRXP_CROUCH_TOGGLED | VKRXP_CROUCH_HELD;
    }
    if (ps->weapon == VKR_ITEM_WEAPON_MOBILE_MG42_SET)
    {
        PM_BeginWeaponChange(VKR_ITEM_WEAPON_MOBILE_MG42_SET, VKR_ITEM_WEAPON_MOBILE_MG42, kfalse);
    }
    pm->pmext->jumpTime = ps->jumpTime = PM_WrapSub(cmd->serverTime, 650);
    return true;
}

void StayProne(void)
{
    playerState_t* ps = pm->ps;
    const usercmd_t* cmd = &pm->cmd;
    float speed = VectorLength(ps->velocity);
    int moves = (cmd->forwardmove < 0 ? -cmd->forwardmove : cmd->forwardmove) +
                (cmd->rightmove < 0 ? -cmd->rightmove : cmd->rightmove);
    // Setting and clearing use different tests, so cases in between keep the flag: input above 10
    // at a speed of 20 or less does not set it, and sliding at 20 or more without input does not
    // clear it.
    if (moves > 10)
    {
        if (speed > 20.0f && !(ps->eFlags & EFL_PRONE_MOVING))
        {
            ps->eFlags |= EFL_PRONE_MOVING;
            // a scope cannot be held while crawling
            if (ps->weapon == VKR_ITEM_WEAPON_FG42SCOPE)
            {
                PM_BeginWeaponChange(VKR_ITEM_WEAPON_FG42SCOPE, VKR_ITEM_WEAPON_FG42, kfalse);
            }
            else if (ps->weapon == VKR_ITEM_WEAPON_KAR43_SCOPE)
            {
                PM_BeginWeaponChange(VKR_ITEM_WEAPON_KAR43_SCOPE, VKR_ITEM_WEAPON_KAR43, kfalse);
            }
            else if (ps->weapon == VKR_ITEM_WEAPON_GARANDRIFLESCOPE)
            {
                PM_BeginWeaponChange(VKR_ITEM_WEAPON_GARANDRIFLESCOPE, VKR_ITEM_WEAPON_GARANDRIFLE,
                                     kfalse);
            }
        }
    }
    else if (speed < 20.0f)
    {
        ps->eFlags &= ~EFL_PRONE_MOVING;
    }

    // This has to follow the movement test, because while the player is going down it forces
    // EFL_PRONE_MOVING on even if he lies still. From 750 ms on, the movement test alone decides.
    if (SinceProne() < 750)
    {
        ps->eFlags |= EFL_PRONE_MOVING | EFL_PRONE_TRANSITION;
    }
    else
    {
        ps->eFlags &= ~EFL_PRONE_TRANSITION;
    }

    bool large = (ps->stats[STAT_VKR_FLAGS] & VKRF_LARGE_BOX) != 0;
    VectorCopy(ps->mins, pm->mins);
    pm->maxs[0] = ps->maxs[0];
    pm->maxs[1] = ps->maxs[1];
    // The box top keeps the gap between standing eye and standing top and adds 8 or 10 units. With
    // a top of 48 and a standing view height of 40, the normal box ends at 48 - 40 + 8 = 16.
    pm->maxs[2] = (float)(X(ps->maxs[2]) - X(ps->standViewHeight) + X(large ? 10 : 8));
    ps->viewheight = large ? -10 : -8;
}

// ---- footsteps ----

enum
{
    STEP_SILENT = 0,
    STEP_WALK = 1,
    STEP_RUN = 2,
    STEP_SPRINT = 3
};

// A negative script result gives false, which callers use to fall back to a plainer animation.
bool PlayAnim(int movetype)
{
    return BG_AnimScriptAnimation(pm->ps, BG_PM_AnimModelInfo(pm), movetype, ktrue) >= 0;
}

// Takes back the two flags that PM_Footsteps sets before it knows which branch applies.
void ClearMoveAnim(void)
{
    pm->ps->stats[STAT_XP] &= ~VKRXP_MOVE_ANIM;
    pm->ps->eFlags &= ~EFL_MOVE_ANIM;
}

// true on a half-cycle crossing
bool AdvanceBob(float bobmove)
{
    playerState_t* ps = pm->ps;
    int old = ps->bobCycle;
    ps->bobCycle = PM_Trunc(X(old) + X(bobmove) * X(pml.msec)) & 255;
    // Adding 64 puts the changes of bit 128 at cycle values 64 and 192, so a full cycle of 256
    // gives two steps. From 60, a bobmove of 0.36 over 20 ms reaches 67; 124 and 131 differ in bit
    // 128, so a step is due.
    return ((VKR_HoldToInt((long long)old + 64) ^ (ps->bobCycle + 64)) & 128) != 0;
}

void DeadFootsteps(void)
{
    playerState_t* ps = pm->ps;
    if (ps->pm_flags & PMF_DEAD_FLAILING)
    {
        PlayAnim(ANIM_MT_FLAILING);
        // The flag drops as soon as pm_time is 0, and the branch below raises it again on the next
        // step if the body is still in the air and the view is not held. Falling thus keeps the
        // animation going and landing ends it.
        if (!ps->pm_time)
        {
            ps->pm_flags &= ~PMF_DEAD_FLAILING;
        }
    }
    else if (!ps->pm_time && !(ps->pm_flags & PMF_VIEW_HELD) &&
             ps->groundEntityNum == ENTITYNUM_NONE)
    {
        ps->pm_flags |= PMF_DEAD_FLAILING;
        PlayAnim(ANIM_MT_FLAILING);
    }
}

void LadderFootsteps(void)
{
    playerState_t* ps = pm->ps;
    const usercmd_t* cmd = &pm->cmd;
    PlayAnim(ps->velocity[2] >= 0.0f ? ANIM_MT_CLIMBUP : ANIM_MT_CLIMBDOWN);
    if (!cmd->forwardmove && !cmd->rightmove && !cmd->upmove)
    {
        return;
    }
    // Speed sets the step rate: 90 units per second gives 0.3. The rate is capped at 0.5, reached
    // at 150, and below 30 the cycle stands still.
    float bobmove = (float)(X(VectorLength(ps->velocity)) / X(300));
    if (bobmove > 0.5f)
    {
        bobmove = 0.5f;
    }
    if (bobmove < 0.1f)
    {
        return;
    }
    if (AdvanceBob(bobmove) && !pm->noFootsteps)
    {
        PM_AddEventExt(EV_FOOTSTEP, PM_VKRLadderFootstepForSurface());
    }
}

void StandingStillAnimation(void)
{
    playerState_t* ps = pm->ps;
    // Restarting the cycle lets the next walk begin at a fixed phase. The negated comparison also
    // catches NaN.
    if (!(pm->xyspeed >= 5.0f))
    {
        ps->bobCycle = 0;
    }
    if (pm->xyspeed > 120.0f)
    {
        return; // sliding: keep the current animation
    }
    bool found = false;
    if (ps->eFlags & EFL_PRONE)
    {
        found = PlayAnim(ANIM_MT_IDLEPRONE);
    }
    else if (ps->pm_flags & PMF_CROUCHED)
    {
        found = PlayAnim(ANIM_MT_IDLECR);
    }
    if (!found)
    {
        PlayAnim(ANIM_MT_IDLE);
    }
    ClearMoveAnim();
}
} // namespace

// Returns ktrue when the player ends up prone, with the box and view height already set by
// StayProne. If he has just got up, it returns kfalse and pm->mins and pm->maxs hold the crouch
// box.
kboolean PM_CheckProne(void)
{
    playerState_t* ps = pm->ps;
    if (!(ps->eFlags & EFL_PRONE))
    {
        TryProneEntry();
    }
    if (!(ps->eFlags & EFL_PRONE))
    {
        return kfalse;
    }
    if (TryStandUp())
    {
        return kfalse;
    }
    StayProne();
    return ktrue;
}

kboolean PM_VKRCancelAim(void)
{
    playerState_t* ps = pm->ps;
    if (!(ps->stats[STAT_XP] & vkrAimActive))
    {
        return kfalse;
    }
    int state = ps->weaponstate;
    // Raising a weapon does not end the aim as long as the request bit is set.
    bool raisingUnasked = state == WEAPON_RAISING && !(ps->stats[STAT_XP] & vkrAimRequested);
    bool cancel = state == WEAPON_RELOADING || state == WEAPON_DROPPING || raisingUnasked ||
                  state == WEAPON_VKR_RELOAD_START || state == WEAPON_VKR_RELOAD_END ||
                  pm->waterlevel > 2 ||
                  (pm->waterlevel >= 1 && ps->groundEntityNum == ENTITYNUM_NONE) ||
                  !(ps->velocity[2] >= -360.0f) || PM_VKRSprintingUpright() || pml.ladder ||
                  (ps->stats[STAT_XP] & vkrAimBlocked) || ps->stats[STAT_HEALTH] < 1 ||
                  SinceProne() < 200 || SinceUp() < 200 || (ps->eFlags & EFL_PRONE_MOVING);
    if (!cancel)
    {
        return kfalse;
    }

    ps->stats[STAT_XP] &= ~vkrAimActive;
    // With the toggle option the request outlives a reload or a fall and is cleared only when the
    // weapon is being put away. Without the option it goes whenever the aim is cancelled.
    if (state == WEAPON_DROPPING || !(ps->persistant[PERS_VKR_OPTIONS] & VKR_OPT_TOGGLEAIMING))
    {
        ps->stats[STAT_XP] &= ~vkrAimRequested;
    }
    ps->aimSpreadScaleFloat = (float)(X(ps->aimSpreadScaleFloat) + X(255));
    ps->stats[11] = 1000;
    if (state != WEAPON_FIRING)
    {
        // The seed lives in the player state, so the same state draws the same number, and its low
        // 16 bits are written back for the next draw. During firing, stats[7] and stats[13] keep
        // their values.
        int seed = ps->stats[7];
        ps->stats[13] = PM_Trunc(X(K_random(&seed)) * X(1000));
        if (ps->stats[13] > 1000)
        {
            ps->stats[13] -= 1000;
        }
        ps->stats[7] = seed & 0xffff;
    }
    PM_AddEvent(EV_VKR_TOGGLE_AIMING);
    return ktrue;
}

// Passes q through unless the player sprints upright faster than 220, where aiming or leaning no
// longer makes the steps quiet.
int PM_VKRFootstepQuiet(int q)
{
    playerState_t* ps = pm->ps;
    if ((pm->cmd.buttons & BUTTON_SPRINT) && pm->xyspeed > 220.0f &&
        !(ps->pm_flags & PMF_CROUCHED) && !(ps->eFlags & (EFL_PRONE | EFL_PRONE_MOVING)))
    {
        return 0;
    }
    return q;
}

int PM_VKRLadderFootstepForSurface(void)
{
    int flags = pml.vkrLadderSurfaceFlags;
    int material = (int)(((unsigned)flags >> 24) & 0xff);
    // The order of the tests sets their priority: material 0x14 gives 11 even without SURF_LADDER,
    // while 0x05 matters only on a surface that has that flag.
    if (flags & SURF_OWN_FOOTSTEP)
    {
        return 23;
    }
    if (material == 0x14)
    {
        return 11;
    }
    if (!(flags & SURF_LADDER))
    {
        return 14;
    }
    return material == 0x05 ? 2 : 1;
}

void PM_Footsteps(void)
{
    playerState_t* ps = pm->ps;
    const usercmd_t* cmd = &pm->cmd;
    if (ps->eFlags & EFL_DEAD)
    {
        DeadFootsteps();
        return;
    }

    // Branches that end in an idle animation take these flags off again through ClearMoveAnim;
    // swimming, climbing and being airborne keep them.
    ps->stats[STAT_XP] |= VKRXP_MOVE_ANIM;
    ps->eFlags |= EFL_MOVE_ANIM;
    pm->xyspeed = (float)VKR_PlanarLengthValue(ps->velocity);

    if (ps->persistant[PERS_HWEAPON_USE])
    {
        PlayAnim(ANIM_MT_IDLE);
        ClearMoveAnim();
        return;
    }
    bool backward = (ps->pm_flags & PMF_MOVING_BACKWARD) != 0;
    if (pm->waterlevel == 3)
    {
        PlayAnim(backward ? ANIM_MT_SWIMBK : ANIM_MT_SWIM);
        return;
    }
    if (ps->groundEntityNum == ENTITYNUM_NONE)
    {
        if (ps->pm_flags & PMF_ON_LADDER)
        {
            LadderFootsteps();
        }
        return;
    }
    if (!cmd->forwardmove && !cmd->rightmove)
    {
        StandingStillAnimation();
        return;
    }

    // Silence is assumed until a sound class is chosen. The exits above come before this line, so
    // they leave the bit as the last walking step set it.
    ps->stats[STAT_XP] |= VKRXP_SILENT;
    bool aimOrLean = (ps->stats[STAT_XP] & vkrAimActive) || ps->leanf != 0.0f;
    // Sprint overrides the walk button here, while the crouched branch looks at the walk button
    // alone.
    bool walkButton = (cmd->buttons & (BUTTON_WALKING | BUTTON_SPRINT)) == BUTTON_WALKING;
    float bobmove;
    int soundClass;
    bool found;
    if (ps->eFlags & EFL_PRONE)
    {
        bobmove = 0.2f;
        soundClass = STEP_RUN;
        found = PlayAnim(backward ? ANIM_MT_PRONEBK : ANIM_MT_PRONE);
    }
    else if (ps->pm_flags & PMF_CROUCHED)
    {
        bobmove = 0.2f;
        soundClass = (aimOrLean || (cmd->buttons & BUTTON_WALKING)) ? STEP_SILENT : STEP_WALK;
        found = PlayAnim(backward ? ANIM_MT_WALKCRBK : ANIM_MT_WALKCR);
    }
    else
    {
        bool quiet = PM_VKRFootstepQuiet(aimOrLean) != 0;
        if (walkButton)
        {
            bobmove = 0.28f;
            soundClass = STEP_SILENT;
        }
        else if (quiet)
        {
            bobmove = 0.28f;
            soundClass = STEP_WALK;
        }
        else if (pm->xyspeed > 220.0f)
        {
            bobmove = 0.45f;
            soundClass = STEP_SPRINT;
        }
        else
        {
            bobmove = 0.36f;
            soundClass = STEP_RUN;
        }
        // EFL_PRONE is clear in this branch, so EFL_PRONE_MOVING marks the time just after getting
        // up. Those steps are silent unless the player moves backward.
        if (!backward && (ps->eFlags & EFL_PRONE_MOVING))
        {
            soundClass = STEP_SILENT;
        }
        found = false;
        // Strafe animations serve purely sideways movement; if none is found, the walk or run
        // animation below is tried.
        if (cmd->rightmove && !cmd->forwardmove)
        {
            found = PlayAnim(cmd->rightmove > 0 ? ANIM_MT_STRAFERIGHT : ANIM_MT_STRAFELEFT);
        }
        if (!found)
        {
            if (walkButton || quiet)
            {
                found = PlayAnim(backward ? ANIM_MT_WALKBK : ANIM_MT_WALK);
            }
            else
            {
                found = PlayAnim(backward ? ANIM_MT_RUNBK : ANIM_MT_RUN);
            }
        }
    }
    if (!found)
    {
        PlayAnim(ANIM_MT_IDLE);
        ClearMoveAnim();
    }
    if (pml.vkrContentRestriction)
    {
        bobmove = (float)(X(bobmove) * X(1.3));
    }

    // The cycle advances even when no sound follows, which keeps its phase continuous. Splash and
    // swim events ignore both the sound class and noFootsteps, and water level 3 has already
    // returned above.
    if (AdvanceBob(bobmove))
    {
        if (pm->waterlevel == 0)
        {
            if (soundClass != STEP_SILENT && !pm->noFootsteps)
            {
                int event = soundClass == STEP_WALK     ? EV_VKR_FOOTSTEP_WALK
                            : soundClass == STEP_SPRINT ? EV_VKR_FOOTSTEP_SPRINT
                                                        : EV_FOOTSTEP;
                PM_AddEventExt(event, PM_FootstepForSurface());
            }
        }
        else if (pm->waterlevel == 1)
        {
            PM_AddEvent(EV_FOOTSPLASH);
        }
        else if (pm->waterlevel == 2)
        {
            PM_AddEvent(EV_SWIM);
        }
    }
    if (soundClass != STEP_SILENT)
    {
        ps->stats[STAT_XP] &= ~VKRXP_SILENT;
    }
}
