// The movement driver: Pmove splits a command into steps and PmoveSingle runs
// one step in a fixed order of sub-steps. The order is part of the behaviour:
// the client predicts with the same steps and must land on the server's floats.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bg_pmove.h"
#include "bg_pmove_calls.h"
#include "bg_pmove_math.h"

// Brings a player state up to the time of one command. Pmove refuses a command older than the
// state, caps the backlog at one second and then calls PmoveSingle in slices until ps->commandTime
// equals the command's time. Each slice cleans the command, turns the view, settles stance and
// ground, makes a move, then runs the weapon, footsteps and water events. Spectator, noclip,
// freeze and intermission leave that sequence early. The sub-steps pass nothing to each other
// directly: they share `pm` for the record and `pml` for the slice's locals, so PM_BeginStep has
// to run before any of them.
pmove_t* pm;
pml_t pml;
int c_pmove;

const float pm_stopspeed = 100.0f;
const float pm_accelerate = 10.0f;
const float pm_airaccelerate = 1.0f;
const float pm_wateraccelerate = 4.0f;
const float pm_slagaccelerate = 2.0f;
const float pm_flyaccelerate = 8.0f;
const float pm_friction = 6.0f;
const float pm_waterfriction = 1.0f;
const float pm_slagfriction = 1.0f;
const float pm_ladderfriction = 14.0f;
const float pm_spectatorfriction = 5.0f;
const float pm_flightfriction = 3.0f;
const float pm_VC100friction = 2.0f;
const float pm_waterSwimScale = 0.5f;
const float pm_waterWadeScale = 0.7f;
const float pm_slagSwimScale = 0.3f;
const float pm_slagWadeScale = 0.7f;
const float pm_proneSpeedScale = 0.12f;

const vec3_t playerlegsProneMins = {-13.5f, -13.5f, -24.0f};
const vec3_t playerlegsProneMaxs = {13.5f, 13.5f, -14.4f};

#define FIXED_VIEWHEIGHT 42

// One pm_time serves all the flags in PMF_ALL_TIMERS, so its expiry drops them together, the
// revive hold included. With 30 left and a 50 ms step it ends at 0 and does not go negative; the
// animation timers clamp the same way.
void PM_DropTimers(void)
{
    playerState_t* ps = pm->ps;
    if (ps->pm_time)
    {
        if (pml.msec >= ps->pm_time)
        {
            ps->pm_flags &= ~PMF_ALL_TIMERS;
            ps->pm_time = 0;
        }
        else
        {
            ps->pm_time -= pml.msec;
        }
    }
    if (ps->legsTimer > 0)
    {
        ps->legsTimer = ps->legsTimer > pml.msec ? ps->legsTimer - pml.msec : 0;
    }
    if (ps->torsoTimer > 0)
    {
        ps->torsoTimer = ps->torsoTimer > pml.msec ? ps->torsoTimer - pml.msec : 0;
    }
    if (pm->pmext->weapAnimTimer > 0)
    {
        int t = pm->pmext->weapAnimTimer;
        pm->pmext->weapAnimTimer = t > pml.msec ? t - pml.msec : 0;
    }
}

// Spectators fly with friction and the fly acceleration.
static void PM_FlyMove(void)
{
    PM_Friction();

    float scale = (float)PM_CmdScale(&pm->cmd);
    vec3_t wishvel;
    if (scale == 0.0f)
    {
        VectorClear(wishvel);
    }
    else
    {
        for (int i = 0; i < 3; i++)
        {
            wishvel[i] = (float)(X(scale) * X(pml.forward[i]) * pm->cmd.forwardmove +
                                 X(scale) * X(pml.right[i]) * pm->cmd.rightmove);
        }
        // The up command is added on the world's vertical axis, not along pml.up, so it lifts
        // straight up whatever the view pitch.
        wishvel[2] = (float)(X(wishvel[2]) + X(scale) * pm->cmd.upmove);
    }

    vec3_t wishdir;
    float wishspeed = VectorNormalize2(wishvel, wishdir);
    PM_AccelerateHeld(wishdir, wishspeed, pm_flyaccelerate);
    PM_StepSlideMove(kfalse);
}

// No collision: friction, acceleration and a straight move.
static void PM_NoclipMove(void)
{
    playerState_t* ps = pm->ps;
    ps->viewheight = FIXED_VIEWHEIGHT;

    kext_t speed = X((float)VKR_VectorLengthValue(ps->velocity));
    // Stopping below 1 also keeps the division by speed further down away from zero.
    if (speed < 1)
    {
        VectorClear(ps->velocity);
    }
    else
    {
        // Below pm_stopspeed the friction acts as if the speed were 100, so slow drift ends
        // quickly. At speed 50 and a 0.05 s step the drop is 100 * 9 * 0.05 = 45, which leaves 5,
        // and the velocity is scaled by 0.1.
        kext_t control = speed < X(pm_stopspeed) ? X(pm_stopspeed) : speed;
        kext_t drop = control * (X(pm_friction) * X(1.5)) * X(pml.frametime);
        kext_t newspeed = speed - drop;
        if (newspeed < 0)
        {
            newspeed = 0;
        }
        newspeed /= speed;
        for (int i = 0; i < 3; i++)
        {
            ps->velocity[i] = (float)(X(ps->velocity[i]) * newspeed);
        }
    }

    float scale = (float)PM_CmdScale(&pm->cmd);
    vec3_t wishvel;
    for (int i = 0; i < 3; i++)
    {
        wishvel[i] =
            (float)(X(pml.forward[i]) * pm->cmd.forwardmove + X(pml.right[i]) * pm->cmd.rightmove);
    }
    wishvel[2] = (float)(X(wishvel[2]) + pm->cmd.upmove);

    vec3_t wishdir;
    // Here the command scale is applied to the length after normalizing, whereas PM_FlyMove puts
    // it into each component.
    float wishspeed = (float)(X(VectorNormalize2(wishvel, wishdir)) * X(scale));
    PM_AccelerateHeld(wishdir, wishspeed, pm_accelerate);

    for (int i = 0; i < 3; i++)
    {
        ps->origin[i] = (float)(X(ps->origin[i]) + X(pml.frametime) * X(ps->velocity[i]));
    }
}

// A corpse on the ground slides to rest.
static void PM_DeadMove(void)
{
    if (!pml.walking)
    {
        return;
    }
    playerState_t* ps = pm->ps;
    // Takes a flat 20 units off the speed per step, not per second: 120 becomes 100 whatever the
    // step length. The direction is kept by normalizing and scaling back.
    kext_t forward = X((float)VKR_VectorLengthValue(ps->velocity)) - 20;
    if (forward <= 0)
    {
        VectorClear(ps->velocity);
        return;
    }
    VectorNormalize(ps->velocity);
    for (int i = 0; i < 3; i++)
    {
        ps->velocity[i] = (float)(X(ps->velocity[i]) * forward);
    }
}

void PM_WaterJumpMove(void)
{
    playerState_t* ps = pm->ps;
    PM_StepSlideMove(ktrue);
    ps->velocity[2] = (float)(X(ps->velocity[2]) - X(ps->gravity) * X(pml.frametime));
    // The jump lasts only while the player still rises. Once the vertical speed turns negative the
    // flag goes, and the next step can choose another move.
    if (ps->velocity[2] < 0)
    {
        ps->pm_flags &= ~PMF_ALL_TIMERS;
        ps->pm_time = 0;
    }
}

// Compares the level stored before the move with the one measured after it. The tests are
// independent, so one step can raise two events: 0 to 3 gives touch and under, 3 to 0 gives leave
// and clear.
static void PM_WaterEvents(void)
{
    playerState_t* ps = pm->ps;
    int before = pml.previous_waterlevel;
    int now = pm->waterlevel;

    if (!before && now)
    {
        BG_AddPredictableEventToPlayerstate(EV_WATER_TOUCH, 0, ps);
    }
    if (before && !now)
    {
        BG_AddPredictableEventToPlayerstate(EV_WATER_LEAVE, 0, ps);
    }
    if (before != 3 && now == 3)
    {
        BG_AddPredictableEventToPlayerstate(EV_WATER_UNDER, 0, ps);
    }
    if (before == 3 && now != 3)
    {
        BG_AddPredictableEventToPlayerstate(EV_WATER_CLEAR, pm->pmext->airleft < 6000 ? 1 : 0, ps);
    }
}

static void PM_ClearMoves(usercmd_t* cmd)
{
    cmd->forwardmove = 0;
    cmd->rightmove = 0;
    cmd->upmove = 0;
}

// Steps 1 to 10: command clean-up and the step's locals.
static void PM_BeginStep(pmove_t* pmove)
{
    BG_AnimUpdatePlayerStateConditions(pmove);
    c_pmove++;
    pm = pmove;
    playerState_t* ps = pm->ps;
    // A reference into the record, so whatever is cleared here stays cleared for the later slices
    // of the same command.
    usercmd_t* cmd = &pm->cmd;

    pm->numtouch = 0;
    pm->watertype = 0;
    pm->waterlevel = 0;

    if (ps->stats[STAT_HEALTH] <= 0)
    {
        // The dead no longer collide with bodies.
        pm->tracemask &= ~CONTENTS_BODY;
        ps->eFlags &= ~EFL_ZOOMING;
    }

    if (std::abs(cmd->forwardmove) > 64 || std::abs(cmd->rightmove) > 64)
    {
        cmd->buttons &= ~BUTTON_WALKING;
    }

    if (cmd->buttons & BUTTON_TALK)
    {
        ps->eFlags |= EFL_TALKING;
    }
    else
    {
        ps->eFlags &= ~EFL_TALKING;
    }
    ps->eFlags &= ~(EFL_FIRING | EFL_ZOOMING);

    // The firing flag is rebuilt from nothing each step. The masked comparison demands attack
    // without talk, and an attack button held since spawning does not count until it has been
    // released once.
    if (!(ps->pm_flags & PMF_SPAWN_ATTACK_HOLD) && ps->pm_type != PM_INTERMISSION &&
        VKR_PM_WeaponAmmoAvailable(ps->weapon, pm->noWeapClips, ps->ammo, ps->ammoclip) &&
        (ps->weaponstate == WEAPON_READY || ps->weaponstate == WEAPON_FIRING) &&
        (cmd->buttons & (BUTTON_ATTACK | BUTTON_TALK)) == BUTTON_ATTACK)
    {
        ps->eFlags |= EFL_FIRING;
    }

    // Must come before the next test, which may drop the flag it reads.
    if ((ps->pm_flags & PMF_SPAWN_ATTACK_HOLD) && ps->stats[STAT_PLAYER_CLASS] == 4)
    {
        pm->pmext->silencedSideArm |= 1;
    }
    if (ps->stats[STAT_HEALTH] > 0 && !(cmd->buttons & BUTTON_ATTACK))
    {
        ps->pm_flags &= ~PMF_SPAWN_ATTACK_HOLD;
    }

    if (cmd->buttons & BUTTON_TALK)
    {
        cmd->buttons = BUTTON_TALK;
        cmd->wbuttons = 0;
        PM_ClearMoves(cmd);
        cmd->doubleTap = 0;
    }
    if (ps->persistant[PERS_HWEAPON_USE])
    {
        PM_ClearMoves(cmd);
    }

    std::memset(&pml, 0, sizeof(pml));
    // The subtraction is done in 64 bits so that distant times cannot overflow. The step length is
    // held to 1..200 ms, but commandTime still takes the full server time.
    int msec = (int)((int64_t)cmd->serverTime - ps->commandTime);
    pml.msec = msec < 1 ? 1 : (msec > 200 ? 200 : msec);
    // Set before any early return of PmoveSingle; the loop in Pmove relies on this to end.
    ps->commandTime = cmd->serverTime;
    VectorCopy(ps->origin, pml.previous_origin);
    VectorCopy(ps->velocity, pml.previous_velocity);
    pml.frametime = (float)(X(pml.msec) * X(0.001));
}

// Steps 21 and 23: the dead move or the weapons a stance change gives back,
// then the one move of this step.
static void PM_ChooseMove(void)
{
    playerState_t* ps = pm->ps;
    if (ps->pm_type == PM_DEAD)
    {
        PM_DeadMove();
        if (ps->weapon == VKR_ITEM_WEAPON_MORTAR_SET)
        {
            ps->weapon = WP_MORTAR;
        }
    }
    else
    {
        if (ps->weapon == VKR_ITEM_WEAPON_MOBILE_MG42_SET && !(ps->eFlags & EFL_PRONE))
        {
            PM_BeginWeaponChange(VKR_ITEM_WEAPON_MOBILE_MG42_SET, WP_MOBILE_MG42, kfalse);
        }
        if (ps->weapon == WP_SATCHEL_DET && !ps->ammoclip[WP_SATCHEL_DET])
        {
            PM_BeginWeaponChange(WP_SATCHEL_DET, WP_SATCHEL, ktrue);
        }
    }

    // Both calls precede the choice: the first decides pml.ladder, and the second may expire the
    // water jump flag, so a finished jump is not continued for another step.
    PM_CheckLadderMove();
    PM_DropTimers();

    // The first match wins: ladder, water jump, water above level 1, ground, air. A tag-connected
    // player gets neither of the last two.
    if (pml.ladder)
    {
        PM_LadderMove();
    }
    else if (ps->pm_flags & PMF_WATERJUMP_TIMER)
    {
        PM_WaterJumpMove();
    }
    else if (pm->waterlevel > 1)
    {
        PM_WaterMove();
    }
    else if (pml.walking && !(ps->eFlags & EFL_TAG_CONNECTED))
    {
        PM_WalkMove();
    }
    else if (!(ps->eFlags & EFL_TAG_CONNECTED))
    {
        PM_AirMove();
    }

    if (ps->eFlags & EFL_TAG_CONNECTED)
    {
        VectorClear(ps->velocity);
        ps->viewheight = FIXED_VIEWHEIGHT;
        BG_AnimScriptAnimation(ps, BG_PM_AnimModelInfo(pm), ANIM_MT_IDLE, ktrue);
    }
}

static kboolean PM_IsSetUpWeapon(int weapon)
{
    return weapon == VKR_ITEM_WEAPON_MORTAR_SET || weapon == VKR_ITEM_WEAPON_MOBILE_MG42_SET;
}

// A set-up mortar or bipod machine gun aims around the direction it was set up
// in: the view at the moment of setting up becomes the reference of its limits.
// Without a set-up weapon the reference is level and due east, which is what
// the prone view limits measure against.
static void PM_VKRTrackMountedWeapon(int weaponBefore)
{
    playerState_t* ps = pm->ps;
    float* ref = pm->pmext->mountedWeaponAngles;
    if (!PM_IsSetUpWeapon(ps->weapon))
    {
        VectorClear(ref);
    }
    else if (ps->weapon != weaponBefore)
    {
        ref[PITCH] = AngleNormalize180(ps->viewangles[PITCH]);
        ref[YAW] = AngleNormalize180(ps->viewangles[YAW]);
        ref[ROLL] = 0;
    }
}

void PmoveSingle(pmove_t* pmove)
{
    // Read before the step begins, because both PM_ChooseMove and PM_Weapon can change the weapon.
    const int weaponBefore = pmove->ps->weapon;
    PM_BeginStep(pmove);
    playerState_t* ps = pm->ps;
    usercmd_t* cmd = &pm->cmd;

    if (ps->pm_type != PM_FREEZE && !(ps->pm_flags & PMF_VIEW_HELD))
    {
        PM_UpdateViewAngles(ps, pm->pmext, cmd, pm->trace);
    }
    // Runs even when the view is held, since pml was just zeroed and the moves need the axes.
    AngleVectors(ps->viewangles, pml.forward, pml.right, pml.up);

    if (cmd->upmove < 10)
    {
        ps->pm_flags &= ~PMF_JUMP_LATCHED;
    }
    // With no movement input neither branch applies, and the last direction is remembered.
    if (cmd->forwardmove < 0)
    {
        ps->pm_flags |= PMF_MOVING_BACKWARD;
    }
    else if (cmd->forwardmove || cmd->rightmove)
    {
        ps->pm_flags &= ~PMF_MOVING_BACKWARD;
    }

    if (ps->pm_type >= PM_DEAD || (ps->pm_flags & (PMF_VIEW_HELD | PMF_REVIVE_HOLD)))
    {
        PM_ClearMoves(cmd);
    }

    if (ps->pm_type == PM_SPECTATOR)
    {
        PM_CheckDuck();
        PM_FlyMove();
        PM_DropTimers();
        return;
    }
    if (ps->pm_type == PM_NOCLIP)
    {
        PM_NoclipMove();
        PM_DropTimers();
        return;
    }
    if (ps->pm_type == PM_FREEZE)
    {
        return;
    }

    if (ps->stats[STAT_VKR_FLAGS] & VKRF_HELD_STILL)
    {
        PM_ClearMoves(cmd);
        cmd->buttons = 0;
        cmd->wbuttons = 0;
        // Asking for the weapon already in hand keeps the cleared command from requesting a
        // switch.
        cmd->weapon = (byte)ps->weapon;
        ps->leanf = 0;
        cmd->doubleTap = 0;
    }

    if (ps->pm_type == PM_INTERMISSION)
    {
        return;
    }
    if (ps->pm_type == PM_NORMAL && ps->weapon == VKR_ITEM_WEAPON_MORTAR_SET)
    {
        PM_ClearMoves(cmd);
    }

    PM_SetWaterLevel();
    // Saved before the move, as PM_SetWaterLevel runs again afterwards and PM_WaterEvents needs
    // both values.
    pml.previous_waterlevel = pm->waterlevel;

    if (!PM_CheckProne())
    {
        PM_CheckDuck();
    }
    PM_GroundTrace();

    PM_ChooseMove();

    PM_Sprint();
    // The move changed the position, so ground and water are measured again for the weapon and
    // footstep code.
    PM_GroundTrace();
    PM_SetWaterLevel();

    PM_Weapon();
    PM_VKRTrackMountedWeapon(weaponBefore);
    // A true result ends the step here, without footsteps, water events or the velocity snap.
    if (PM_VKRCancelAim())
    {
        return;
    }

    PM_Footsteps();
    PM_WaterEvents();
    trap_SnapVector(ps->velocity);
}

// The first second of a life keeps the weapon in hand whatever the command asks for. Server
// and client both read it from the player state: the spawn protection runs three seconds from
// the spawn, so more than two seconds of it are left at the command's time.
static kboolean PM_SpawnHoldsWeapon(const playerState_t* ps, int commandTime)
{
    // With protection until 12500, a command at 10000 has 2500 left and holds the weapon; at 10500
    // exactly 2000 remain and the hold is over. Zero means no protection.
    const int protectedUntil = ps->powerups[PW_INVULNERABLE];
    return protectedUntil && PM_WrapSub(protectedUntil, commandTime) > 2000 ? ktrue : kfalse;
}

int Pmove(pmove_t* pmove)
{
    playerState_t* ps = pmove->ps;
    int finalTime = pmove->cmd.serverTime;

    // An equal time passes this test: no step runs, but the frame count and aim spread are still
    // updated.
    if (finalTime < ps->commandTime)
    {
        return 0;
    }
    if (PM_SpawnHoldsWeapon(ps, finalTime))
    {
        pmove->cmd.weapon = (byte)ps->weapon;
    }
    pmove->pmext->thrownFuse = 0;
    // Time beyond the last second is skipped, not simulated: a state at 2000 with a command for
    // 5000 resumes at 4000.
    if ((int64_t)finalTime - ps->commandTime > 1000)
    {
        ps->commandTime = PM_WrapSub(finalTime, 1000);
    }

    pm = pmove;
    ps->pmove_framecount = PM_WrapAdd(ps->pmove_framecount, 1) & 63;
    PM_AdjustAimSpreadScale();

    while (ps->commandTime != finalTime)
    {
        // Without fixed steps a 120 ms command runs as 50, 50 and 20. The minimum of 1 guarantees
        // progress when pmove_msec is zero or negative.
        int msec = pmove->pmove_fixed ? pmove->pmove_msec : 50;
        if (msec < 1)
        {
            msec = 1;
        }
        int64_t left = (int64_t)finalTime - ps->commandTime;
        pmove->cmd.serverTime = (int)(ps->commandTime + (left < msec ? left : msec));
        PmoveSingle(pmove);
        if (ps->pm_flags & PMF_JUMP_LATCHED)
        {
            // PmoveSingle drops the jump latch when upmove is under 10. Forcing 20 keeps it
            // latched through the remaining slices, even where a slice cleared the moves.
            pmove->cmd.upmove = 20;
        }
    }

    if (ps->curWeapHeat < 0)
    {
        ps->curWeapHeat = 0;
    }
    else if (ps->curWeapHeat > 255)
    {
        ps->curWeapHeat = 255;
    }
    return 0;
}
