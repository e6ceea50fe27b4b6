// The weapon step of the movement: reload requests, mounted guns, fire modes,
// the cycle of cooked throwables, pumps and bolts, weapon changes, objective
// actions, the aimed mode, the trigger and the class-tool charge rules. It
// writes only the player state and predictable events; the shot itself is
// made from the fire event by the server.
#include "bg_pmove_weapon.h"
#include "bg_pmove_math.h"

#include <cmath>

namespace
{
// how the cycle left the step
enum weaponStepResult_t
{
    // The rest of PM_Weapon runs, with delayedFire telling it whether a shot has come due in this
    // step.
    STEP_GO_ON,
    STEP_LEAVE, // check for an interrupted objective action, then end
    STEP_END
};

// Reads the command and not a saved copy, because UpdateWeaponTrigger may set the button itself to
// finish a burst and the later checks of the step must see that.
bool AttackHeld(void)
{
    return (pm->cmd.buttons & BUTTON_ATTACK) != 0;
}

// The carried test comes first, so a number it rejects is not used as an index into the weapon
// bits.
bool Owns(int weapon)
{
    return PM_VKRIsCarriedWeapon(weapon) && COM_BitCheck(pm->ps->weapons, weapon);
}

int FireMode(void)
{
    return pm->ps->persistant[PERS_VKR_FIREMODE];
}

// ---- reload requests ----

bool ReloadRequestValid(void)
{
    playerState_t* ps = pm->ps;
    int weapon = ps->weapon;
    // The range check has to stay first, since the table lookups at the end of this condition use
    // the weapon as an index.
    if (weapon < 1 || weapon > 63 || pm->noWeapClips || ps->pm_type != PM_NORMAL ||
        ps->stats[STAT_HEALTH] <= 0 || ps->persistant[PERS_TEAM] == TEAM_SPECTATOR ||
        (ps->pm_flags & (PMF_OBJECTIVE_ACTION | PMF_SPAWN_ATTACK_HOLD | PMF_VIEW_HELD)) ||
        ps->persistant[PERS_HWEAPON_USE] || (ps->eFlags & EFL_TAG_CONNECTED) || pml.ladder ||
        weapon == VKR_ITEM_WEAPON_GPG40 || weapon == VKR_ITEM_WEAPON_GPG40_ALLIED ||
        PM_VKRDef(weapon)->reloadTime < 1 || !Owns(weapon))
    {
        return false;
    }
    int cmdWeapon = pm->cmd.weapon;
    // A command that names another weapon from 1 to 54 is a switch in progress, so a reload of the
    // present one is dropped. Zero and higher values do not count as a switch.
    if (cmdWeapon != 0 && cmdWeapon <= 54 && cmdWeapon != weapon)
    {
        return false;
    }
    switch (ps->weaponstate)
    {
    case WEAPON_READY:
    case WEAPON_RAISING:
    case WEAPON_RELAXING:
    case WEAPON_FIRING:
    case WEAPON_FIRINGALT:
    case WEAPON_VKR_CYCLE:
        break;
    default:
        return false;
    }
    if (!ps->ammo[VKR_BG_FindAmmoForWeapon(weapon)])
    {
        return false;
    }
    // Scoped rifles take their clip size from the ammo table, other weapons from their definition.
    int capacity =
        (weapon >= VKR_ITEM_WEAPON_GARANDRIFLESCOPE && weapon <= VKR_ITEM_WEAPON_FG42SCOPE)
            ? BG_PM_AmmoTableRow(weapon)->maxclip
            : PM_VKRDef(weapon)->maxclip;
    if (capacity < 1)
    {
        return false;
    }
    // The mobile MG42 does not reload until its clip is empty; both its forms are checked against
    // the clip of the plain one.
    if ((weapon == VKR_ITEM_WEAPON_MOBILE_MG42 || weapon == VKR_ITEM_WEAPON_MOBILE_MG42_SET) &&
        ps->ammoclip[VKR_BG_FindClipForWeapon(VKR_ITEM_WEAPON_MOBILE_MG42)])
    {
        return false;
    }
    if (ps->ammoclip[VKR_BG_FindClipForWeapon(weapon)] < capacity)
    {
        return true;
    }
    // A full main pistol can still be reloaded when the second one has room.
    if (VKR_BG_IsAkimboWeapon(weapon))
    {
        int sidearm = VKR_BG_AkimboSidearm(weapon);
        return ps->ammoclip[VKR_BG_FindClipForWeapon(sidearm)] < PM_VKRDef(sidearm)->maxclip;
    }
    return false;
}

// Remembers a press of the reload key for up to 750 ms, so one made during a shot or a bolt cycle
// is still honoured when the weapon is free. CheckForQueuedReload uses up the request; a step in
// which a reload is not valid drops it.
void CaptureReloadRequest(void)
{
    pmoveExt_t* pmext = pm->pmext;
    bool pressed = (pm->cmd.wbuttons & WBUTTON_RELOAD) && !(pm->oldcmd.wbuttons & WBUTTON_RELOAD);
    if (!pmext->vkrReloadWeapon && !pressed)
    {
        return;
    }
    if (!ReloadRequestValid())
    {
        pmext->vkrReloadWeapon = 0;
        return;
    }
    // Unsigned subtraction stays correct when the time wraps. A press at 10000 is still good at
    // 10750 and dropped at 10751.
    unsigned age = (unsigned)pm->cmd.serverTime - (unsigned)pmext->vkrReloadRequestedAt;
    if (pmext->vkrReloadWeapon != pm->ps->weapon || age >= 751)
    {
        pmext->vkrReloadWeapon = 0;
    }
    if (pressed)
    {
        pmext->vkrReloadWeapon = pm->ps->weapon;
        pmext->vkrReloadRequestedAt = pm->cmd.serverTime;
    }
}

// ---- mounted guns ----

void UpdateMountedWeapon(void)
{
    playerState_t* ps = pm->ps;
    int use = ps->persistant[PERS_HWEAPON_USE];
    if (use != 2 && ps->weapHeat[PMW_MOUNTED_HEAT])
    {
        // Heat drains by 300 a second, down to zero. The displayed value scales it so that 1500
        // gives 255.
        int heat = PM_Trunc(X(ps->weapHeat[PMW_MOUNTED_HEAT]) - X(300) * X(pml.frametime));
        ps->weapHeat[PMW_MOUNTED_HEAT] = heat < 0 ? 0 : heat;
        ps->curWeapHeat = PM_Trunc(kext_floor(X(ps->weapHeat[PMW_MOUNTED_HEAT]) * X(0.17f)));
    }

    if (ps->weaponTime > 0)
    {
        // With the trigger held, a negative remainder is kept and shortens the next wait: 20 ms
        // left in a 50 ms step gives -30, and adding 100 leaves 70. Without the trigger it is
        // cleared, so idle time does not build up credit.
        ps->weaponTime = PM_WrapSub(ps->weaponTime, pml.msec);
        if (ps->weaponTime > 0)
        {
            return;
        }
        if (!AttackHeld())
        {
            ps->weaponTime = 0;
            return;
        }
    }
    else if (!AttackHeld())
    {
        return;
    }

    if (use == 2)
    {
        PM_AddEvent(EV_FIRE_WEAPON_AAGUN);
        PM_WeaponAddTime(100);
        PM_BodyEvent(ANIM_ET_FIREWEAPON, kfalse, ktrue);
        return;
    }
    // The same number is both the wait in milliseconds and the heat of one shot. Steady fire adds
    // about 1000 heat a second against 300 drained, so a cold gun reaches 1500 in a little over
    // two seconds.
    int rate = (use == 1 && PM_ModuleGametype() < 2) ? 100 : 66;
    ps->weapHeat[PMW_MOUNTED_HEAT] += rate;
    PM_AddEvent(use == 1 ? EV_FIRE_WEAPON_MG42 : EV_FIRE_WEAPON_MOUNTEDMG42);
    PM_WeaponAddTime(rate);
    PM_BodyEvent(ANIM_ET_FIREWEAPON, kfalse, ktrue);
    if (use == 1)
    {
        ps->viewlocked = 2;
    }
    if (ps->weapHeat[PMW_MOUNTED_HEAT] >= 1500)
    {
        ps->weaponTime = 1500;
        PM_AddEvent(EV_WEAP_OVERHEAT);
        // The gun stays silent for 2000 ms, in which time the heat falls by about 600.
        ps->weaponTime = 2000;
    }
}

// ---- fire modes ----

void ReconcileFiremode(void)
{
    // The fire mode belongs to the player and not to the weapon, so after a switch it may be one
    // the new weapon lacks. This runs before the cycle so that later tests see a mode that has
    // been matched to the weapon.
    playerState_t* ps = pm->ps;
    if (!PM_VKRIsCarriedWeapon(ps->weapon) || !BG_FiremodeWeapon(ps->weapon))
    {
        return;
    }
    const vkr_weaponDef_t* def = PM_VKRDef(ps->weapon);
    if (FireMode() == vkrFiremodeBurst && def->burst <= 1)
    {
        ps->persistant[PERS_VKR_FIREMODE] = vkrFiremodeAuto;
    }
    else if (FireMode() == vkrFiremodeAuto && def->fullauto < 1 && def->burst > 1)
    {
        ps->persistant[PERS_VKR_FIREMODE] = vkrFiremodeBurst;
    }
}

// A weapon with both full automatic and burst goes from automatic to burst to single and round
// again. One with burst alone switches between single and burst, and one with neither, nor a pump,
// stays on single.
int NextFiremode(const vkr_weaponDef_t* def, int mode)
{
    if (mode == vkrFiremodeBurst)
    {
        return vkrFiremodeSingle;
    }
    if (mode == vkrFiremodeSingle)
    {
        if (def->fullauto || def->pump)
        {
            return vkrFiremodeAuto;
        }
        return def->burst > 1 ? vkrFiremodeBurst : vkrFiremodeSingle;
    }
    return def->burst < 2 ? vkrFiremodeSingle : vkrFiremodeBurst;
}

// ---- the cycle ----

weaponStepResult_t UpdateThrowable(kboolean akimboFire, kboolean* delayedFire)
{
    // Runs the fuse of a throwable in hand. STEP_LEAVE means it is still being held; STEP_GO_ON
    // means it was let go or its fuse forced the throw, and the throw delay may run.
    playerState_t* ps = pm->ps;
    const vkr_weaponDef_t* def = PM_VKRDef(ps->weapon);
    bool forced = false;
    if (ps->weapon == VKR_ITEM_WEAPON_DYNAMITE)
    {
        // Subtracting the negated step adds it: the dynamite value counts up and is kept at 5000
        // or more, while the other fuses count down.
        ps->grenadeTimeLeft = PM_WrapSub(ps->grenadeTimeLeft, PM_WrapNeg(pml.msec));
        if (ps->grenadeTimeLeft < 5000)
        {
            ps->grenadeTimeLeft = 5000;
        }
    }
    else
    {
        ps->grenadeTimeLeft = PM_WrapSub(ps->grenadeTimeLeft, pml.msec);
        // At 100 ms or less the throw happens even with the button held, and the fuse is kept at
        // 100 so that the cycle still treats the throwable as live.
        if (ps->grenadeTimeLeft <= 100)
        {
            ps->grenadeTimeLeft = 100;
            forced = true;
        }
    }
    if (!forced && AttackHeld())
    {
        return STEP_LEAVE;
    }
    // A quick tap still waits for 250 ms of fuse: with a timer of 4000, a release at 3900 does
    // nothing until the value falls below 3750.
    if (ps->grenadeTimeLeft >= def->grenadeTimer - 250)
    {
        return STEP_LEAVE;
    }
    // The delay still equals its starting value on the first step after release, so the throw
    // animation starts once and is not restarted as the delay runs down.
    if (forced || ps->weaponDelay == def->fireDelayTime)
    {
        int event = PM_VKRIsProne() ? ANIM_ET_FIREWEAPONPRONE : ANIM_ET_FIREWEAPON;
        PM_BodyEvent(event + (akimboFire ? 1 : 0), kfalse, ktrue);
    }
    *delayedFire = ps->weaponDelay == 0;
    return STEP_GO_ON;
}

// Advances the timers, works the bolt or pump after a shot, counts shots and takes weapon and
// fire-mode changes from the command. It sets delayedFire when a shot that was started earlier
// comes due in this step.
weaponStepResult_t UpdateWeaponCycle(kboolean akimboFire, kboolean* delayedFire)
{
    playerState_t* ps = pm->ps;
    int weapon = ps->weapon;
    *delayedFire = kfalse;
    if (PM_VKRIsTimedThrowable(weapon) && ps->grenadeTimeLeft > 0)
    {
        if (UpdateThrowable(akimboFire, delayedFire) == STEP_LEAVE)
        {
            return STEP_LEAVE;
        }
    }
    // The delay between trigger and shot: 100 ms with 50 ms steps comes due on the second step.
    if (ps->weaponDelay > 0)
    {
        ps->weaponDelay = PM_WrapSub(ps->weaponDelay, pml.msec);
        if (ps->weaponDelay <= 0)
        {
            ps->weaponDelay = 0;
            *delayedFire = ktrue;
        }
    }
    if (ps->weaponstate == WEAPON_RELAXING)
    {
        ps->weaponstate = WEAPON_READY;
        return STEP_LEAVE;
    }
    // Crawling blocks the trigger, but a shot that is already due still goes out.
    if (!*delayedFire && (ps->eFlags & EFL_PRONE_MOVING))
    {
        ps->stats[STAT_VKR_FLAGS] |= VKRF_TRIGGER_BLOCKED;
        return STEP_LEAVE;
    }
    if (ps->weaponTime > 0)
    {
        ps->weaponTime = PM_WrapSub(ps->weaponTime, pml.msec);
        // While the trigger is held the overshoot stays negative, and PM_WeaponAddTime carries it
        // into the next interval, so the rate of fire does not depend on the step length.
        if (!AttackHeld() && ps->weaponTime < 0)
        {
            ps->weaponTime = 0;
        }
    }

    const vkr_weaponDef_t* def = PM_VKRDef(weapon);
    // Computed once for the three blocks below; they stay exclusive because working the bolt or
    // pump moves the state away from WEAPON_FIRING.
    bool timersDone = !*delayedFire && ps->weaponDelay <= 0 && ps->weaponTime <= 0;
    // The bolt is worked here when rounds remain; an empty clip skips this cycle.
    if (PM_VKRIsCarriedWeapon(weapon) && def->bolt && !PM_WeaponClipEmpty(weapon) &&
        ps->weaponstate == WEAPON_FIRING && timersDone)
    {
        PM_ContinueWeaponAnim(WEAP_RELOAD2);
        PM_WeaponAddTime(def->boltCycleTime);
        ps->weaponstate = WEAPON_VKR_CYCLE;
        PM_AddEvent(EV_VKR_RELOAD_BOLT);
    }
    if (PM_VKRIsCarriedWeapon(weapon) && def->pump && ps->weaponstate == WEAPON_FIRING &&
        timersDone)
    {
        // The skip flag is used up by one shot. The state stays WEAPON_FIRING, so that shot is
        // still counted below.
        if (ps->stats[STAT_XP] & vkrPumpSkip)
        {
            ps->stats[STAT_XP] &= ~vkrPumpSkip;
        }
        else if (FireMode() != vkrFiremodeAuto && def->semiauto)
        {
            // Semi-automatic use of a pump gun waits 100 ms without the pump animation or its
            // event.
            ps->weaponstate = WEAPON_VKR_CYCLE;
            PM_WeaponAddTime(100);
        }
        else
        {
            PM_ContinueWeaponAnim(WEAP_ATTACK2);
            PM_WeaponAddTime(def->pumpCycleTime);
            ps->weaponstate = WEAPON_VKR_CYCLE;
            PM_AddEvent(EV_VKR_RELOAD_PUMP2);
        }
    }
    if (ps->weaponstate == WEAPON_FIRING && timersDone)
    {
        // Counts finished shots since the trigger was released, which HeldTriggerStops compares
        // with the burst length. The sum is made in long long so that it cannot overflow before
        // the conversion.
        ps->holdable[11] = VKR_HoldToInt((long long)ps->holdable[11] + 1);
    }

    // A change may start once the timer has run out, or while it still runs if the weapon is not
    // firing, as in a reload. A shot that is pending or due rules it out.
    bool mayChange = (ps->weaponTime <= 0 && !*delayedFire) ||
                     (ps->weaponTime > 0 && !PM_VKRWeaponIsFiring(ps->weaponstate) &&
                      !*delayedFire && ps->weaponDelay <= 0);
    int cmdWeapon = pm->cmd.weapon;
    if (mayChange)
    {
        // The attack latch must be clear, so a weapon is not switched away while its trigger press
        // is still being handled.
        if (cmdWeapon >= 1 && cmdWeapon <= 54 && cmdWeapon != weapon &&
            !(ps->pm_flags & vkrAttackButtonLatched))
        {
            PM_BeginWeaponChange(weapon, cmdWeapon, kfalse);
        }
        if (cmdWeapon == PMW_CMD_HOLD && AttackHeld())
        {
            PM_WeaponAddTime(50);
            return STEP_LEAVE;
        }
    }

    // Unlike a weapon change, this needs a ready weapon with its timer run out. The 750 ms added
    // also keep a held command from stepping through the modes at once.
    if (cmdWeapon == PMW_CMD_FIREMODE && !*delayedFire && ps->weaponTime <= 0 &&
        ps->weaponstate == WEAPON_READY && PM_VKRIsCarriedWeapon(weapon) &&
        BG_FiremodeWeapon(weapon))
    {
        ps->persistant[PERS_VKR_FIREMODE] = NextFiremode(def, FireMode());
        PM_WeaponAddTime(750);
        PM_AddEvent(EV_VKR_FIREMODE);
        return STEP_LEAVE;
    }
    return STEP_GO_ON;
}

// ---- objective actions ----

bool ObjectiveHeld(void)
{
    int hint = pm->ps->serverCursorHint;
    return (hint == HINT_ACTIVATE || hint == HINT_BREAKABLE_DYNAMITE || hint == HINT_DISARM) &&
           (pm->cmd.buttons & BUTTON_ACTIVATE) && !pml.ladder;
}

// The weapon timer doubles as the progress of the action, so setting it to 100 discards the
// progress and leaves a short pause.
void StopObjectiveAction(void)
{
    playerState_t* ps = pm->ps;
    ps->pm_flags &= ~PMF_OBJECTIVE_ACTION;
    ps->weaponTime = 100;
    PM_AddEvent(EV_VKR_OBJECTIVE_STOP);
}

// For the steps that end inside the weapon cycle and so do not reach UpdateObjectiveAction;
// without it a released button would go unnoticed there.
void CancelInterruptedObjective(void)
{
    if (!ObjectiveHeld() && (pm->ps->pm_flags & PMF_OBJECTIVE_ACTION))
    {
        StopObjectiveAction();
    }
}

// Starts, finishes or breaks off an action on the object under the cursor. The running flag marks
// the weapon timer as progress; the cycle counts it down and PM_Weapon does not fire while it is
// above zero.
void UpdateObjectiveAction(void)
{
    playerState_t* ps = pm->ps;
    int hint = ps->serverCursorHint;
    bool valid = ObjectiveHeld() && !PM_VKRSprintingUpright();
    bool running = (ps->pm_flags & PMF_OBJECTIVE_ACTION) != 0;
    bool kit = (ps->stats[STAT_VKR_FLAGS] & VKRF_OBJECTIVE_KIT) != 0;
    if (valid && ps->weaponTime <= 0 && ps->weaponDelay <= 0 && ps->weaponstate == WEAPON_READY &&
        !running)
    {
        ps->pm_flags |= PMF_OBJECTIVE_ACTION;
        if (hint == HINT_DISARM)
        {
            // The kit halves the time: 5 s instead of 10 to disarm, 2 s instead of 4 for the
            // others.
            ps->weaponTime = kit ? 5000 : 10000;
        }
        else
        {
            ps->weaponTime = kit ? 2000 : 4000;
        }
        if (hint == HINT_ACTIVATE)
        {
            PM_AddEvent(EV_VKR_OBJECTIVE_START);
        }
    }
    else if (running && ps->weaponTime <= 0)
    {
        if (hint == HINT_ACTIVATE)
        {
            PM_AddEvent(EV_VKR_OBJECTIVE_COMPLETE);
        }
        else if (hint == HINT_DISARM)
        {
            PM_AddEvent(EV_VKR_DEFUSE);
        }
        else if (hint == HINT_BREAKABLE_DYNAMITE)
        {
            PM_AddEvent(EV_VKR_PLANT);
        }
        PM_WeaponAddTime(500);
        ps->pm_flags &= ~PMF_OBJECTIVE_ACTION;
    }
    else if (running && !valid)
    {
        ps->weaponDelay = 0;
        StopObjectiveAction();
    }
}

// ---- the aimed mode ----

bool AimPostureSettled(void)
{
    // The prone time may carry either sign, so it is tested both as it is and negated; the aim
    // waits 200 ms either way. At 10000 with -9900 stored the first difference is 19900 but the
    // second is 100, which refuses it.
    int since = PM_WrapSub(pm->cmd.serverTime, pm->pmext->proneTime);
    int sinceUp = PM_WrapSub(pm->cmd.serverTime, PM_WrapNeg(pm->pmext->proneTime));
    return since >= 200 && sinceUp >= 200;
}

bool AimAllowed(void)
{
    playerState_t* ps = pm->ps;
    int weapon = ps->weapon;
    if (weapon == VKR_ITEM_WEAPON_KNIFE || weapon == VKR_ITEM_WEAPON_MAGICAMMO ||
        weapon == VKR_ITEM_WEAPON_DYNAMITE || weapon == VKR_ITEM_WEAPON_MEDIC_HEAL ||
        weapon == VKR_ITEM_WEAPON_CLASS_SPECIAL || weapon == 0)
    {
        return false;
    }
    // In water up to level 2 the player must stand on something, and falling faster than 360 units
    // a second prevents aiming.
    return !PM_VKRSprintingUpright() && pm->waterlevel <= 2 &&
           (pm->waterlevel == 0 || ps->groundEntityNum != ENTITYNUM_NONE) && !pml.ladder &&
           ps->velocity[2] >= -360.0f && !(ps->stats[STAT_XP] & vkrAimBlocked) &&
           AimPostureSettled() && !(ps->eFlags & EFL_PRONE_MOVING);
}

// returns true when the step ends
bool UpdateAimInput(kboolean delayedFire)
{
    // Each accepted press flips the request bit, and a transition starts when request and active
    // bits differ. First press: request on, active off, so aiming begins. Second press: request
    // off, active on, so it ends. The latch makes one press count once.
    playerState_t* ps = pm->ps;
    int* xp = &ps->stats[STAT_XP];
    bool aimDown = (pm->cmd.wbuttons & WBUTTON_AIM) != 0;
    const int aimBits = vkrAimActive | vkrAimRequested;

    if (!aimDown && (*xp & vkrAimButtonLatched))
    {
        *xp &= ~vkrAimButtonLatched;
    }
    else
    {
        bool pressed = aimDown && !(*xp & vkrAimButtonLatched) && !delayedFire &&
                       ps->weaponTime <= 0 && ps->weaponstate == WEAPON_READY;
        int state = ps->weaponstate;
        // A request still standing while aiming is off is taken up again without a new press, once
        // the weapon is neither being dropped nor reloaded.
        bool pending = ps->weaponTime <= 0 && (*xp & aimBits) == vkrAimRequested &&
                       state != WEAPON_DROPPING && state != WEAPON_RELOADING &&
                       state != WEAPON_VKR_RELOAD_START && state != WEAPON_VKR_RELOAD_END;
        if ((pressed || pending) && AimAllowed())
        {
            if (aimDown)
            {
                *xp |= vkrAimButtonLatched;
                *xp ^= vkrAimRequested;
            }
            // One bit without the other means the aim is not where it was asked to be;
            // PM_VKRBeginAimTransition flips the active bit to match.
            int bits = *xp & aimBits;
            if (bits == vkrAimActive || bits == vkrAimRequested)
            {
                PM_VKRBeginAimTransition();
                return true;
            }
        }
    }

    // A new press that found the weapon not ready for aiming withdraws the waiting request, and
    // latching it keeps the held button from asking again.
    if (aimDown &&
        (*xp & (vkrAimButtonLatched | vkrAimRequested | vkrAimActive)) == vkrAimRequested)
    {
        *xp |= vkrAimButtonLatched;
        *xp &= ~vkrAimRequested;
    }
    return false;
}

// returns true when the step ends
bool WeaponGates(kboolean delayedFire)
{
    playerState_t* ps = pm->ps;
    if (pml.ladder)
    {
        // Topped up in every step on the ladder, so the weapon needs another 500 ms after leaving
        // it.
        if (ps->weaponTime < 500)
        {
            ps->weaponTime = 500;
        }
        ps->stats[STAT_VKR_FLAGS] |= VKRF_TRIGGER_BLOCKED;
        return true;
    }
    if (PM_VKRSprintingUpright())
    {
        ps->stats[STAT_XP] |= vkrSprintLatched;
        // A grenade already thrown must leave the hand even in a sprint, so its timer is cleared
        // and the step goes on.
        if (PM_VKRIsThrownGrenade(ps->weapon) && delayedFire)
        {
            ps->weaponTime = 0;
        }
        else if (ps->weaponstate == WEAPON_READY)
        {
            if (ps->weaponTime < 250)
            {
                ps->weaponTime = 250;
            }
            return true;
        }
        return false;
    }
    // The first step after a sprint with the timer run out clears the latch and adds a 250 ms
    // pause. The latch also holds back firing and leaning until then.
    if (ps->weaponTime <= 0 && (ps->stats[STAT_XP] & vkrSprintLatched))
    {
        ps->stats[STAT_XP] &= ~vkrSprintLatched;
        ps->weaponTime = 250;
    }
    return false;
}

// Presents a remembered request to PM_CheckForReload as if the key were down now, then restores
// the real buttons so that later code sees the command as sent.
void CheckForQueuedReload(void)
{
    playerState_t* ps = pm->ps;
    pmoveExt_t* pmext = pm->pmext;
    byte wbuttons = pm->cmd.wbuttons;
    if (pmext->vkrReloadWeapon == ps->weapon)
    {
        pm->cmd.wbuttons |= WBUTTON_RELOAD;
    }
    PM_CheckForReload(ps->weapon);
    pm->cmd.wbuttons = wbuttons;
    // The request is dropped once a reload has visibly begun; until then it stays and is tried
    // again in the next step.
    if (ps->weaponstate == WEAPON_DROPPING_TORELOAD || ps->weaponstate == WEAPON_RELOADING ||
        ps->weaponstate == WEAPON_VKR_RELOAD_START)
    {
        pmext->vkrReloadWeapon = 0;
    }
}

// ---- the trigger ----

bool HeldTriggerStops(int weapon)
{
    // Decides whether a trigger held since an earlier step must be released before the weapon
    // fires again. True ends the firing through StopTrigger.
    if (!PM_VKRIsCarriedWeapon(weapon))
    {
        return false;
    }
    const vkr_weaponDef_t* def = PM_VKRDef(weapon);
    bool firemodes = BG_FiremodeWeapon(weapon);
    if (!firemodes && (def->semiauto || def->pump || def->bolt))
    {
        return true;
    }
    // Knife and grenades are exempt, as an empty clip does not mean that they have stopped.
    if (PM_WeaponClipEmpty(weapon) && weapon != VKR_ITEM_WEAPON_KNIFE &&
        !PM_VKRIsThrownGrenade(weapon))
    {
        return true;
    }
    if (!firemodes)
    {
        return false;
    }
    int mode = FireMode();
    if (mode == vkrFiremodeSingle)
    {
        return true;
    }
    // With a burst of 3, counts 0 to 2 let the held trigger go on and 3 stops it.
    if (mode == vkrFiremodeBurst && pm->ps->holdable[11] >= def->burst)
    {
        return true;
    }
    return (mode == vkrFiremodeAuto || mode == vkrFiremodeBurst) && def->singleReload;
}

// Clears the timers and returns the weapon to ready while the trigger is still down. The shot
// count is left alone, so a finished burst stays finished until StopFiring resets it.
void StopTrigger(playerState_t* timerPlayer)
{
    timerPlayer->weaponTime = 0;
    timerPlayer->weaponDelay = 0;
    if (PM_VKRWeaponIsFiring(timerPlayer->weaponstate) &&
        PM_VKRIsCarriedWeapon(timerPlayer->weapon))
    {
        if (PM_WeaponClipEmpty(timerPlayer->weapon))
        {
            PM_StartWeaponAnim(WEAP_IDLE2);
        }
        else if ((timerPlayer->weapAnim & ~0x200) != WEAP_IDLE1)
        {
            PM_StartWeaponAnim(WEAP_IDLE1);
        }
    }
    timerPlayer->weaponstate = WEAPON_READY;
}

// returns true when the step ends
bool UpdateWeaponTrigger(kboolean delayedFire)
{
    playerState_t* ps = pm->ps;
    int weapon = ps->weapon;
    if (!PM_VKRIsCarriedWeapon(weapon))
    {
        return false;
    }
    // A shot that is due passes without the held-trigger test and sets the latch, so holding on
    // afterwards counts as the same press.
    if (delayedFire)
    {
        ps->pm_flags |= vkrAttackButtonLatched;
        return false;
    }
    bool latched = (ps->pm_flags & vkrAttackButtonLatched) != 0;
    // With a burst of 3 and a count of 1, releasing the button sets it again in the command for
    // this step, until the count reaches 3, the clip is empty or the trigger is blocked.
    if (!AttackHeld() && latched && BG_FiremodeWeapon(weapon) && FireMode() == vkrFiremodeBurst &&
        ps->holdable[11] < PM_VKRDef(weapon)->burst && !PM_WeaponClipEmpty(weapon) &&
        !(ps->stats[STAT_VKR_FLAGS] & VKRF_TRIGGER_BLOCKED) &&
        PM_VKRWeaponIsFiring(ps->weaponstate))
    {
        // a burst runs to its count once started
        pm->cmd.buttons |= BUTTON_ATTACK;
    }
    if (AttackHeld() && latched)
    {
        // The knife and players flagged as bots keep firing on a held trigger.
        if (weapon != VKR_ITEM_WEAPON_KNIFE && !(ps->stats[STAT_VKR_FLAGS] & VKRF_BOT) &&
            HeldTriggerStops(weapon))
        {
            StopTrigger(ps);
            return true;
        }
    }
    else if (AttackHeld())
    {
        ps->pm_flags |= vkrAttackButtonLatched;
    }
    else
    {
        ps->pm_flags &= ~vkrAttackButtonLatched;
    }
    return false;
}

// Runs when the timer has expired, so a state still showing a reload or cycle means that it is
// complete. Weapons loaded round by round do not have their clip filled here, and a bolt or pump
// cycle just becomes ready.
void FinishWeaponReload(void)
{
    playerState_t* ps = pm->ps;
    int state = ps->weaponstate;
    if ((state != WEAPON_RELOADING && state != WEAPON_VKR_RELOAD_END &&
         state != WEAPON_VKR_CYCLE) ||
        !PM_VKRIsCarriedWeapon(ps->weapon))
    {
        return;
    }
    if (state != WEAPON_VKR_CYCLE && !PM_VKRDef(ps->weapon)->singleReload)
    {
        PM_ReloadClip(ps->weapon);
    }
    ps->weaponstate = WEAPON_READY;
    PM_StartWeaponAnim(PM_IdleAnimForWeapon(ps->weapon));
}

// ---- class tools ----

enum chargeResult_t
{
    // Charged far enough, or a weapon without a charge rule.
    CHARGE_READY,
    // Too early: the step ends without firing and without passing through StopFiring.
    CHARGE_PENDING,
    CHARGE_STOP // the set-up mortar after a sprint: stop instead of firing
};

bool Pending(int elapsed, int chargeTime, float fraction)
{
    return PM_WeaponChargePending(elapsed, chargeTime, fraction);
}

chargeResult_t ChargeRules(kboolean delayedFire)
{
    playerState_t* ps = pm->ps;
    int elapsed = PM_WrapSub(pm->cmd.serverTime, ps->classWeaponTime);
    bool pending = false;
    switch (ps->weapon)
    {
    case VKR_ITEM_WEAPON_PANZERFAUST:
        // Lying down refuses the shot however long the charge has run.
        if (PM_VKRIsProne())
        {
            return CHARGE_PENDING;
        }
        pending = PM_SkillLevel(SK_HEAVY_WEAPONS) >= 1
                      ? Pending(elapsed, pm->soldierChargeTime, 0.66f)
                      : elapsed < pm->soldierChargeTime;
        break;
    case VKR_ITEM_WEAPON_GPG40:
    case VKR_ITEM_WEAPON_GPG40_ALLIED:
        pending = Pending(elapsed, pm->engineerChargeTime, 0.5f);
        break;
    case VKR_ITEM_WEAPON_MAGICAMMO:
    case VKR_ITEM_WEAPON_MEDIC_HEAL:
        if (ps->weapon == VKR_ITEM_WEAPON_MAGICAMMO)
        {
            pending =
                Pending(elapsed, pm->ltChargeTime, PM_SkillLevel(SK_SIGNALS) > 0 ? 0.15f : 0.25f);
        }
        else
        {
            pending = Pending(elapsed, pm->medicChargeTime,
                              PM_SkillLevel(SK_FIRST_AID) > 1 ? 0.15f : 0.25f);
        }
        // The no-power gesture plays while the trigger is held, not merely because the tool is in
        // hand.
        if (pending && AttackHeld())
        {
            PM_BodyEvent(ANIM_ET_NOPOWER, ktrue, kfalse);
        }
        break;
    case VKR_ITEM_WEAPON_DYNAMITE:
        pending = Pending(elapsed, pm->engineerChargeTime,
                          PM_SkillLevel(SK_EXPLOSIVES_AND_CONSTRUCTION) >= 3 ? 0.66f : 1.0f);
        break;
    case VKR_ITEM_WEAPON_GRENADESMOKE:
        pending = Pending(elapsed, pm->ltChargeTime, PM_SkillLevel(SK_SIGNALS) >= 2 ? 0.66f : 1.0f);
        break;
    case VKR_ITEM_WEAPON_LANDMINE:
        pending = Pending(elapsed, pm->engineerChargeTime,
                          BG_LandmineChargeFraction(PM_SkillLevel(SK_EXPLOSIVES_AND_CONSTRUCTION)));
        break;
    case VKR_ITEM_WEAPON_SATCHEL:
        pending =
            Pending(elapsed, pm->covertopsChargeTime,
                    PM_SkillLevel(SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS) >= 2 ? 0.66f : 1.0f);
        break;
    case VKR_ITEM_WEAPON_MORTAR_SET:
        pending = Pending(elapsed, pm->soldierChargeTime,
                          PM_SkillLevel(SK_HEAVY_WEAPONS) > 0 ? 0.35f : 0.5f);
        // A charged mortar with a shot due fires, or stops if the sprint latch is set. With no
        // shot due it is made ready, so that the trigger can start one.
        if (!pending)
        {
            if (delayedFire)
            {
                return (ps->stats[STAT_XP] & vkrSprintLatched) ? CHARGE_STOP : CHARGE_READY;
            }
            ps->weaponstate = WEAPON_READY;
        }
        break;
    case VKR_ITEM_WEAPON_MEDIC_ADRENALINE:
        pending = elapsed < pm->medicChargeTime;
        break;
    default:
        break;
    }
    return pending ? CHARGE_PENDING : CHARGE_READY;
}

// The end of a step with nothing to fire: timers cleared, idle animation after firing, and the
// shot count reset so that the next press starts a new burst.
void StopFiring(void)
{
    playerState_t* ps = pm->ps;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    if (PM_VKRWeaponIsFiring(ps->weaponstate))
    {
        PM_ContinueWeaponAnim(PM_IdleAnimForWeapon(ps->weapon));
    }
    // The trigger block is lifted here together with the count, so a block set while no shots were
    // counted stays in place.
    if (ps->holdable[11] > 0)
    {
        if (BG_FiremodeWeapon(ps->weapon) && FireMode() == vkrFiremodeBurst)
        {
            // A short gap between bursts, so rapid tapping cannot run them together.
            ps->weaponTime = 50;
        }
        ps->holdable[11] = 0;
        ps->stats[STAT_VKR_FLAGS] &= ~VKRF_TRIGGER_BLOCKED;
    }
    ps->weaponstate = WEAPON_READY;
}

// Binoculars held up with the aim button (the client holds it down for the binocular zoom)
// zoom the player for this step; the step start cleared the flag.
void UpdateBinocularZoom(void)
{
    playerState_t* ps = pm->ps;
    bool inHand = ps->weaponstate == WEAPON_READY || ps->weaponstate == WEAPON_FIRING;
    if (ps->weapon == VKR_ITEM_WEAPON_BINOCULARS && inHand && (pm->cmd.wbuttons & WBUTTON_AIM))
    {
        ps->eFlags |= EFL_ZOOMING;
    }
}

void Fire(kboolean delayedFire, kboolean akimboFire)
{
    playerState_t* ps = pm->ps;
    int weapon = ps->weapon;
    // Zoomed binoculars do not reach PM_VKRFireWeapon, whatever the class.
    if (ps->eFlags & EFL_ZOOMING)
    {
        if (ps->stats[STAT_PLAYER_CLASS] == 3)
        {
            // the field officer calls artillery through the binoculars
            PM_WeaponAddTime(500);
            PM_AddEvent(EV_FIRE_WEAPON);
        }
        return;
    }
    // With the water level at 3 the shot is refused and the 500 ms wait spaces out the event. The
    // knife, timed throwables and mines still work.
    if (pm->waterlevel == 3 && weapon != VKR_ITEM_WEAPON_KNIFE && !PM_VKRIsTimedThrowable(weapon) &&
        weapon != VKR_ITEM_WEAPON_LANDMINE && weapon != VKR_ITEM_WEAPON_TRIPMINE)
    {
        PM_AddEvent(EV_NOFIRE_UNDERWATER);
        ps->weaponTime = 500;
        ps->weaponDelay = 0;
        return;
    }
    PM_VKRFireWeapon(delayedFire, akimboFire);
}
} // namespace

// The comparison is strict, so a tool is ready at exactly its share: 19999 of 20000 is pending,
// 20000 is not.
kboolean PM_WeaponChargePending(int elapsed, int chargeTime, float fraction)
{
    return X(elapsed) < X(chargeTime) * X(fraction);
}

// Adds to the timer instead of setting it, so an overshoot counts toward the next interval: -16
// plus 100 gives 84. Negating and subtracting keeps the sum in the wrapping helpers.
void PM_WeaponAddTime(int interval)
{
    pm->ps->weaponTime = PM_WrapSub(pm->ps->weaponTime, PM_WrapNeg(interval));
}

// Starts lowering the present weapon and records the next one; ps->weapon itself changes in
// PM_FinishWeaponChange when the timer runs out. A pending shot, a live throwable or a change
// already under way makes it return with nothing altered.
void PM_BeginWeaponChange(int oldweapon, int newweapon, kboolean reload)
{
    playerState_t* ps = pm->ps;
    if (newweapon < 1 || newweapon > 63 || (ps->pm_flags & PMF_SPAWN_ATTACK_HOLD) ||
        !Owns(newweapon) || ps->weaponstate == WEAPON_DROPPING ||
        ps->weaponstate == WEAPON_DROPPING_TORELOAD || ps->weaponDelay || ps->grenadeTimeLeft > 0)
    {
        return;
    }
    if (newweapon == VKR_ITEM_WEAPON_MORTAR_SET && (PM_VKRIsProne() || pm->waterlevel == 3))
    {
        return;
    }
    // The rest of an abandoned reload is dropped; otherwise the 250 ms below would be added on top
    // of it.
    if (ps->weaponstate == WEAPON_RELOADING || ps->weaponstate == WEAPON_VKR_RELOAD_START ||
        ps->weaponstate == WEAPON_VKR_RELOAD_END)
    {
        ps->weaponTime = 0;
    }
    ps->nextWeapon = newweapon;

    if (PM_VKRIsTimedThrowable(newweapon))
    {
        ps->grenadeTimeLeft = 0;
        PM_AddEvent(EV_CHANGE_WEAPON);
    }
    else if (newweapon == VKR_ITEM_WEAPON_KAR98RIFLE ||
             newweapon == VKR_ITEM_WEAPON_M1CARBINERIFLE || newweapon == VKR_ITEM_WEAPON_MORTAR_SET)
    {
        PM_AddEvent(EV_CHANGE_WEAPON);
    }
    else
    {
        PM_AddEvent(reload ? EV_CHANGE_WEAPON_2 : EV_CHANGE_WEAPON);
    }

    PM_StartWeaponAnim(PM_DropAnimForWeapon(oldweapon));
    PM_BodyEvent(ANIM_ET_DROPWEAPON, kfalse, kfalse);
    ps->weaponstate = reload ? WEAPON_DROPPING_TORELOAD : WEAPON_DROPPING;
    PM_WeaponAddTime(250);
}

void PM_FinishWeaponChange(void)
{
    playerState_t* ps = pm->ps;
    int oldweapon = ps->weapon;
    int newweapon = ps->nextWeapon;
    // The weapon may have been lost while the old one was being lowered; the player then ends up
    // with weapon 0.
    if (!Owns(newweapon))
    {
        newweapon = 0;
    }
    ps->weapon = newweapon;
    // The reload variant is carried over from dropping to raising, so that PM_Weapon starts the
    // reload once the new form is up.
    ps->weaponstate =
        ps->weaponstate == WEAPON_DROPPING_TORELOAD ? WEAPON_RAISING_TORELOAD : WEAPON_RAISING;

    // Bit 1 records whether the sidearm in hand is the silenced form, bit 2 whether the rifle is
    // in its grenade form. Other weapons leave both bits as they were.
    int* attachments = &pm->pmext->silencedSideArm;
    switch (newweapon)
    {
    case VKR_ITEM_WEAPON_LUGER:
    case VKR_ITEM_WEAPON_COLT:
        *attachments &= ~1;
        break;
    case VKR_ITEM_WEAPON_SILENCER:
    case VKR_ITEM_WEAPON_SILENCEDCOLT:
        *attachments |= 1;
        break;
    case VKR_ITEM_WEAPON_KAR98RIFLE:
    case VKR_ITEM_WEAPON_M1CARBINERIFLE:
        *attachments &= ~2;
        break;
    case VKR_ITEM_WEAPON_GPG40:
    case VKR_ITEM_WEAPON_GPG40_ALLIED:
        *attachments |= 2;
        break;
    case VKR_ITEM_WEAPON_GARANDRIFLESCOPE:
    case VKR_ITEM_WEAPON_KAR43_SCOPE:
    case VKR_ITEM_WEAPON_FG42SCOPE:
        // A scoped rifle comes up with the aim spread at 255.
        ps->aimSpreadScale = 255;
        ps->aimSpreadScaleFloat = 255.0f;
        break;
    default:
        break;
    }

    if (newweapon != oldweapon)
    {
        PM_WeaponAddTime(250);
        BG_UpdateConditionValue(ps->clientNum, ANIM_COND_WEAPON, newweapon, ktrue);
        PM_BodyEvent(PM_VKRIsProne() ? ANIM_ET_RAISEWEAPONPRONE : ANIM_ET_RAISEWEAPON, kfalse,
                     kfalse);
        PM_StartWeaponAnim(PM_RaiseAnimForWeapon(newweapon));
    }
}

// Flips the active aim bit, so the same call both raises and lowers the sights. UpdateAimInput
// makes sure beforehand that the flip is wanted.
void PM_VKRBeginAimTransition(void)
{
    playerState_t* ps = pm->ps;
    ps->stats[STAT_XP] ^= vkrAimActive;
    ps->stats[11] = 1000;
    if (!PM_VKRWeaponIsFiring(ps->weaponstate))
    {
        // The seed comes from the player state and is stored back as 16 bits, so two sides that
        // start from the same state draw the same numbers.
        int seed = ps->stats[7];
        ps->stats[13] = PM_Trunc(X(K_random(&seed)) * X(1000));
        if ((ps->stats[STAT_XP] & vkrAimActive) && PM_VKRIsCarriedWeapon(ps->weapon) &&
            !PM_VKRDef(ps->weapon)->noTacMode)
        {
            float angle = (float)(X(K_random(&seed)) * X(6.283185307179586));
            // Starts free aim off centre, on an ellipse of 2 degrees pitch and 4 degrees yaw: at
            // angle 0 the slots are 2200 and 2000. That is two thirds of the limit of 3 and 6
            // degrees that PM_VKRFreeAim enforces.
            ps->holdable[5] = PM_Trunc(X(2000) + X(200) * kext_cos(X(angle)));
            ps->holdable[6] = PM_Trunc(X(2000) + X(400) * kext_sin(X(angle)));
        }
        ps->stats[7] = seed & 0xffff;
    }
    PM_WeaponAddTime(300);
    PM_AddEvent(EV_VKR_TOGGLE_AIMING);
}

// Runs one weapon step in a fixed order: timers and changes, objective, aim, movement gates,
// reload, raising and lowering, trigger, charge, shot. Most stages can end the step, so a later
// one may rely on what the earlier ones let through; from the trigger on, both timers have run
// out.
void PM_Weapon(void)
{
    playerState_t* ps = pm->ps;
    kboolean delayedFire = kfalse;
    kboolean akimboFire = kfalse;

    // Comes before the early returns so that a waiting request is dropped on death or at a mounted
    // gun, not kept for later.
    CaptureReloadRequest();
    if ((ps->pm_flags & PMF_SPAWN_ATTACK_HOLD) || ps->persistant[PERS_TEAM] == TEAM_SPECTATOR ||
        ps->stats[STAT_HEALTH] <= 0)
    {
        return;
    }
    // A mounted gun replaces the whole hand-weapon step, and the carried weapon's cycle stands
    // still meanwhile.
    if (ps->persistant[PERS_HWEAPON_USE] == 1 || ps->persistant[PERS_HWEAPON_USE] == 2 ||
        (ps->eFlags & EFL_TAG_CONNECTED))
    {
        UpdateMountedWeapon();
        return;
    }
    UpdateBinocularZoom();
    pm->watertype = 0;

    // Settled before the cycle runs, because a throw animation and the shot both need to know
    // which hand is firing.
    if (VKR_BG_IsAkimboWeapon(ps->weapon))
    {
        akimboFire = BG_AkimboFireSequence(
            ps->weapon, ps->ammoclip[VKR_BG_FindClipForWeapon(ps->weapon)],
            ps->ammoclip[VKR_BG_FindClipForWeapon(VKR_BG_AkimboSidearm(ps->weapon))]);
    }
    PM_CoolWeapons();
    ReconcileFiremode();
    PM_VKRUpdateWeaponSway();
    PM_VKRRecoverHipRecoil();

    if (UpdateWeaponCycle(akimboFire, &delayedFire) == STEP_LEAVE)
    {
        CancelInterruptedObjective();
        return;
    }
    UpdateObjectiveAction();
    if (PM_VKRIsCarriedWeapon(ps->weapon) && UpdateAimInput(delayedFire))
    {
        return;
    }
    if (WeaponGates(delayedFire) || ps->weaponDelay > 0)
    {
        return;
    }
    // Placed ahead of the timer test so that a reload started here ends the step before the
    // trigger is looked at.
    CheckForQueuedReload();
    if (ps->weaponTime > 0 || ps->weaponDelay > 0)
    {
        return;
    }
    if (ps->weaponstate == WEAPON_DROPPING || ps->weaponstate == WEAPON_DROPPING_TORELOAD)
    {
        PM_FinishWeaponChange();
        // With the latch cleared, an attack button still held counts as a new press for the weapon
        // just drawn.
        ps->pm_flags &= ~vkrAttackButtonLatched;
        return;
    }
    if (ps->weaponstate == WEAPON_RAISING_TORELOAD)
    {
        // The state must be ready before the reload begins, since the raising that led here is
        // over.
        ps->weaponstate = WEAPON_READY;
        PM_BeginWeaponReload(ps->weapon);
        return;
    }
    if (ps->weaponstate == WEAPON_RAISING)
    {
        ps->weaponstate = WEAPON_READY;
        PM_StartWeaponAnim(PM_IdleAnimForWeapon(ps->weapon));
        return;
    }
    if (UpdateWeaponTrigger(delayedFire))
    {
        return;
    }
    FinishWeaponReload();

    if (!ps->weapon)
    {
        return;
    }
    chargeResult_t charge = ChargeRules(delayedFire);
    if (charge == CHARGE_PENDING)
    {
        return;
    }
    // Past this point a shot is either due now or asked for by the trigger. A stopped mortar falls
    // through to StopFiring.
    if (charge != CHARGE_STOP && (delayedFire || AttackHeld()))
    {
        if (!(ps->stats[STAT_XP] & vkrSprintLatched))
        {
            // The mortar that is not set up does not fire; the step simply ends.
            if (ps->weapon != VKR_ITEM_WEAPON_MORTAR)
            {
                Fire(delayedFire, akimboFire);
            }
            return;
        }
        // The sprint latch holds back ordinary fire, but a thrown grenade that is due still leaves
        // the hand.
        if (delayedFire && PM_VKRIsThrownGrenade(ps->weapon))
        {
            Fire(delayedFire, akimboFire);
            return;
        }
    }
    StopFiring();
}
