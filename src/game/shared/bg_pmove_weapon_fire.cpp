// One shot of the carried weapon: the attack body event, the ammunition or
// the empty-shot events, the kick on slick ground, the fire event and the
// shot seed, the time to the next shot and its spread kick, and the recoil.
#include "bg_pmove_weapon.h"
#include "bg_pmove_math.h"

#include <initializer_list>

namespace
{
bool InList(int weapon, std::initializer_list<int> list)
{
    for (int w : list)
    {
        if (w == weapon)
        {
            return true;
        }
    }
    return false;
}

bool IsContinuousWeapon(int weapon)
{
    // NotifyShot has its own, slightly different list: 33 and 59 appear only here, 28 only there.
    return InList(weapon, {3, 8, 10, 19, 21, 22, 31, 33, 36, 59, 62}) ||
           (weapon >= 41 && weapon <= 45);
}

// weapons whose empty shot may ask for a reload only with the reload button
// when the player turned automatic reloading off
bool AllowsAutoReload(int weapon)
{
    return InList(weapon, {2, 3, 5, 6, 7, 8, 10, 13, 14, 23, 24, 25, 31, 32, 33, 37, 57, 58, 59}) ||
           (weapon >= 39 && weapon <= 52);
}

// Either acts at once or starts a wind-up by setting weaponDelay, which PM_VKRFireWeapon checks
// right afterwards. The firing argument must be the state from before this call, because the last
// line sets WEAPON_FIRING on every path.
void StartAttack(int weapon, kboolean delayedFire, kboolean akimboFire, bool firing)
{
    playerState_t* ps = pm->ps;
    const vkr_weaponDef_t* def = PM_VKRDef(weapon);
    const pmAmmoTableRow_t* row = BG_PM_AmmoTableRow(weapon);
    int attack = PM_VKRIsProne() ? ANIM_ET_FIREWEAPONPRONE : ANIM_ET_FIREWEAPON;

    if (weapon == VKR_ITEM_WEAPON_KNIFE)
    {
        if (!delayedFire)
        {
            PM_BodyEvent(attack, kfalse, kfalse);
        }
    }
    else if (IsContinuousWeapon(weapon))
    {
        // The first call with a delay only starts the wind-up; a call that finds the weapon
        // already firing sends the body event.
        if (!firing && def->fireDelayTime)
        {
            ps->weaponDelay = def->fireDelayTime;
        }
        else
        {
            PM_BodyEvent(attack, ktrue, ktrue);
        }
    }
    else if (PM_VKRIsTimedThrowable(weapon))
    {
        if (!delayedFire)
        {
            if (PM_WeaponAmmoAvailable(weapon))
            {
                // Dynamite gets a fixed 50, while the others get their own timer plus 500.
                // NotifyShot hands the remaining time to thrownFuse and clears it.
                if (weapon == VKR_ITEM_WEAPON_DYNAMITE)
                {
                    ps->grenadeTimeLeft = 50;
                }
                else
                {
                    ps->grenadeTimeLeft = def->grenadeTimer + 500;
                    PM_AddEvent(EV_VKR_GRENADE_PRIME);
                }
                PM_StartWeaponAnim(PM_AttackAnimForWeapon(weapon));
            }
            // Set even without ammunition; that does no harm to the empty shot, because the caller
            // tests ammunition before the delay.
            ps->weaponDelay = def->fireDelayTime;
        }
    }
    else if (weapon == VKR_ITEM_WEAPON_LANDMINE)
    {
        if (!delayedFire)
        {
            if (PM_WeaponAmmoAvailable(weapon))
            {
                PM_BodyEvent(PM_VKRIsProne() ? ANIM_ET_FIREWEAPON2PRONE : ANIM_ET_FIREWEAPON,
                             kfalse, ktrue);
            }
            // This delay comes from the ammunition table row, not from the weapon definition used
            // by the branches above.
            ps->weaponDelay = row->fireDelayTime;
        }
    }
    else if (weapon == VKR_ITEM_WEAPON_SATCHEL || weapon == VKR_ITEM_WEAPON_TRIPMINE)
    {
        if (!delayedFire)
        {
            if (PM_WeaponAmmoAvailable(weapon))
            {
                PM_StartWeaponAnim(PM_AttackAnimForWeapon(weapon));
            }
            ps->weaponDelay = row->fireDelayTime;
        }
    }
    else if (weapon == VKR_ITEM_WEAPON_SATCHELDETONATOR && !firing)
    {
        PM_AddEvent(EV_SPINUP);
        ps->weaponDelay = row->fireDelayTime;
        PM_ContinueWeaponAnim(PM_AttackAnimForWeapon(weapon));
    }
    else if (weapon == VKR_ITEM_WEAPON_SATCHELDETONATOR || weapon == VKR_ITEM_WEAPON_MORTAR_SET)
    {
        if (firing)
        {
            PM_BodyEvent(attack, kfalse, ktrue);
        }
        else
        {
            PM_AddEvent(EV_SPINUP);
            PM_StartWeaponAnim(PM_AttackAnimForWeapon(weapon));
            ps->weaponDelay = row->fireDelayTime;
        }
    }
    else if (InList(weapon, {0, 11, 12, 16, 17, 18, 20, 34, 35, 48, 49, 50, 61, 63}))
    {
        if (!firing && def->fireDelayTime)
        {
            ps->weaponDelay = def->fireDelayTime;
        }
        else
        {
            PM_BodyEvent(attack, kfalse, ktrue);
        }
    }
    else if (firing || !def->fireDelayTime)
    {
        // An akimbo shot uses the number right after the chosen attack event, so this depends on
        // the order of that enumeration.
        PM_BodyEvent(attack + (akimboFire ? 1 : 0), kfalse, ktrue);
    }
    else
    {
        ps->weaponDelay = def->fireDelayTime;
    }
    ps->weaponstate = WEAPON_FIRING;
}

// Answers a trigger pull without enough ammunition. canReload means that the reserve covers one
// shot; it selects EV_EMPTYCLIP over EV_NOAMMO and the idle animation, and for scoped weapons the
// reload case is left out of both.
void EmptyShot(int weapon)
{
    playerState_t* ps = pm->ps;
    const vkr_weaponDef_t* def = PM_VKRDef(weapon);
    bool scoped = weapon >= VKR_ITEM_WEAPON_GARANDRIFLESCOPE && weapon <= VKR_ITEM_WEAPON_FG42SCOPE;
    bool canReload = ps->ammo[VKR_BG_FindAmmoForWeapon(weapon)] >= def->uses;
    if (!pm->pmext->bAutoReload && AllowsAutoReload(weapon))
    {
        // With automatic reloading off, these weapons count as reloadable only while the reload
        // button is held.
        canReload = canReload && (pm->cmd.wbuttons & WBUTTON_RELOAD);
    }

    if (weapon > 59)
    {
        PM_AddEvent(canReload ? EV_EMPTYCLIP : EV_NOAMMO);
    }
    else if (InList(weapon, {4, 9, 15, 26, 29, 30}))
    {
    }
    else if (scoped)
    {
        PM_AddEvent(EV_NOAMMO);
    }
    else
    {
        PM_AddEvent(canReload ? EV_EMPTYCLIP : EV_NOAMMO);
    }

    PM_ContinueWeaponAnim(canReload && !scoped ? WEAP_IDLE2 : PM_IdleAnimForWeapon(weapon));
    // The wait keeps a held trigger from repeating the empty shot on each command.
    PM_WeaponAddTime(500);
    if (def->singleReload)
    {
        // ShotCadence clears this bit again when a pump weapon fires.
        ps->stats[STAT_XP] |= vkrPumpSkip;
    }
}

// Pushes the player back by 2 units of speed along the view direction for each shot. It needs the
// MG42 carried and not set up, a player who is not prone, and slick ground underfoot.
void SlickShotKick(int weapon)
{
    playerState_t* ps = pm->ps;
    if (weapon != VKR_ITEM_WEAPON_MOBILE_MG42 || PM_VKRIsProne() ||
        ps->groundEntityNum == ENTITYNUM_NONE || !(pml.groundTrace.surfaceFlags & SURF_SLICK))
    {
        return;
    }
    for (int i = 0; i < 3; i++)
    {
        ps->velocity[i] = (float)(X(ps->velocity[i]) - X(2) * X(pml.forward[i]));
    }
    // A timer already running is kept, so neither its length nor its meaning changes.
    if (!ps->pm_time)
    {
        ps->pm_time = 100;
        ps->pm_flags |= PMF_KNOCKBACK_TIMER;
    }
}

// the attack animation of this shot; fires the fire event and advances the seed
int NotifyShot(int weapon, kboolean akimboFire)
{
    playerState_t* ps = pm->ps;
    bool akimbo = VKR_BG_IsAkimboWeapon(weapon);
    // The round has already been taken by the caller, so an empty clip here means that this was
    // the last shot.
    bool clipEmpty = PM_WeaponClipEmpty(weapon);
    int anim;
    if (akimbo)
    {
        anim = akimboFire ? WEAP_ATTACK1 : WEAP_ATTACK2;
    }
    else
    {
        anim = clipEmpty ? PM_LastAttackAnimForWeapon(weapon) : PM_AttackAnimForWeapon(weapon);
    }

    if (InList(weapon, {3, 8, 10, 19, 21, 22, 28, 31, 36, 62}) || (weapon >= 41 && weapon <= 45))
    {
        PM_ContinueWeaponAnim(anim);
    }
    else if (PM_VKRIsThrownGrenade(weapon))
    {
        // The returned anim is still the one chosen above, not WEAP_ATTACK2; ShotCadence sees that
        // value.
        PM_StartWeaponAnim(WEAP_ATTACK2);
    }
    else if (weapon != VKR_ITEM_WEAPON_MORTAR_SET)
    {
        PM_StartWeaponAnim(anim);
    }

    if (PM_VKRIsTimedThrowable(weapon))
    {
        // the throw ends the cook time on both sides; the server's grenade takes it from pmext
        pm->pmext->thrownFuse = ps->grenadeTimeLeft;
        ps->grenadeTimeLeft = 0;
    }
    // Sent after each of these shots, whatever ammunition is left.
    if (weapon == VKR_ITEM_WEAPON_GRENADESMOKE || weapon == VKR_ITEM_WEAPON_LANDMINE ||
        weapon == VKR_ITEM_WEAPON_SATCHEL)
    {
        PM_AddEvent(EV_NOAMMO);
    }
    if (weapon == VKR_ITEM_WEAPON_SATCHEL)
    {
        // the charge is placed: the detonator is armed and taken up
        ps->ammoclip[VKR_BG_FindClipForWeapon(VKR_ITEM_WEAPON_SATCHELDETONATOR)] = 1;
        ps->ammo[VKR_BG_FindAmmoForWeapon(VKR_ITEM_WEAPON_SATCHEL)] = 0;
        ps->ammoclip[VKR_BG_FindClipForWeapon(VKR_ITEM_WEAPON_SATCHEL)] = 0;
        PM_BeginWeaponChange(VKR_ITEM_WEAPON_SATCHEL, VKR_ITEM_WEAPON_SATCHELDETONATOR, kfalse);
    }
    // The reserve is read after the shot was paid for, so this reports that no further round
    // remains.
    if ((weapon == VKR_ITEM_WEAPON_GPG40 || weapon == VKR_ITEM_WEAPON_GPG40_ALLIED) &&
        !ps->ammo[VKR_BG_FindAmmoForWeapon(weapon)])
    {
        PM_AddEvent(EV_NOAMMO);
    }
    if (weapon == VKR_ITEM_WEAPON_MORTAR_SET &&
        !ps->ammo[VKR_BG_FindAmmoForWeapon(VKR_ITEM_WEAPON_MORTAR)])
    {
        PM_AddEvent(EV_NOAMMO);
    }

    if (akimbo)
    {
        PM_AddEvent(akimboFire ? EV_FIRE_WEAPON : EV_FIRE_WEAPONB);
    }
    else
    {
        int parm = 0;
        // The event carries the fire mode only for pump weapons with a mode above 0; otherwise the
        // parameter is 0.
        if (PM_VKRDef(weapon)->pump && ps->persistant[PERS_VKR_FIREMODE] > 0)
        {
            parm = BG_FiremodeWeapon(weapon);
        }
        PM_AddEventExt(clipEmpty ? EV_FIRE_WEAPON_LASTSHOT : EV_FIRE_WEAPON, parm);
    }

    pm->pmext->releasedFire = kfalse;
    ps->lastFireTime = pm->cmd.serverTime;
    int seed = ps->stats[7];
    // One step per shot, kept to 16 bits. The caller reads stats[7] after this, so spread and
    // recoil use the advanced seed.
    ps->stats[7] = K_rand(&seed) & 0xffff;
    return anim;
}

// the time to the next shot and the spread kick of this shot
void ShotCadence(int weapon, kboolean akimboFire, int anim, int seed, int* interval, int* spread)
{
    playerState_t* ps = pm->ps;
    const vkr_weaponDef_t* def = PM_VKRDef(weapon);
    const pmAmmoTableRow_t* row = BG_PM_AmmoTableRow(weapon);
    *interval = def->nextShotTime;
    *spread = 0;
    // These weapons keep the defaults: the definition's interval and no spread kick.
    if (InList(weapon, {1, 4, 9, 15, 26, 29, 30, 55, 56, 60}))
    {
    }
    else if (InList(weapon, {3, 8, 10}))
    {
        // drawn from the shot's own seed so the client predicts the same kick
        int kickSeed = seed;
        *spread = 15 + (K_rand(&kickSeed) & 0xffff) % 10;
    }
    else if (weapon == VKR_ITEM_WEAPON_COLT || weapon == VKR_ITEM_WEAPON_SILENCEDCOLT)
    {
        *spread = 20;
    }
    else if (InList(weapon, {11, 12, 36, 61}))
    {
        *interval = row->nextShotTime;
    }
    else if (InList(weapon, {16, 17, 18, 20, 27, 28, 34, 35, 0, 63}))
    {
        *interval = 0;
    }
    else if (weapon == VKR_ITEM_WEAPON_MEDIC_HEAL || weapon == VKR_ITEM_WEAPON_GRENADESMOKE)
    {
        *interval = 1000;
    }
    else if (weapon == VKR_ITEM_WEAPON_CLASS_SPECIAL)
    {
        *interval = 50;
    }
    else if (weapon == VKR_ITEM_WEAPON_MOBILE_MG42 || weapon == VKR_ITEM_WEAPON_MOBILE_MG42_SET)
    {
        *interval = anim == WEAP_ATTACK_LASTSHOT ? 2000 : row->nextShotTime;
        *spread = 20;
    }
    else if (VKR_BG_IsAkimboWeapon(weapon))
    {
        int mainClip = ps->ammoclip[VKR_BG_FindClipForWeapon(weapon)];
        int sidearmClip = ps->ammoclip[VKR_BG_FindClipForWeapon(VKR_BG_AkimboSidearm(weapon))];
        // The interval doubles when the clip of the hand that just fired is now empty: 100 ms
        // becomes 200.
        if ((!mainClip && !akimboFire) || (akimboFire && !sidearmClip))
        {
            *interval *= 2;
        }
        *spread =
            (weapon == VKR_ITEM_WEAPON_AKIMBOCOLT || weapon == VKR_ITEM_WEAPON_AKIMBOSILENCEDCOLT)
                ? 20
                : 35;
    }
    else if (weapon == VKR_ITEM_WEAPON_GARANDRIFLESCOPE || weapon == VKR_ITEM_WEAPON_KAR43_SCOPE)
    {
        *spread = 200;
    }
    else if (weapon == VKR_ITEM_WEAPON_FG42SCOPE)
    {
        *spread = 100;
    }
    else
    {
        // Reached only by weapons not named above, so only a shot in this last branch clears the
        // bit.
        if (def->pump)
        {
            ps->stats[STAT_XP] &= ~vkrPumpSkip;
        }
        *spread = 35;
    }
}

// Removes a used-up weapon from the carried set and reports EV_NOAMMO; it does not select another
// weapon itself. Both the clip and the reserve must be empty.
void SwitchIfEmpty(int weapon)
{
    playerState_t* ps = pm->ps;
    if (!InList(weapon, {4, 9, 15, 26, 30}) || ps->ammoclip[VKR_BG_FindClipForWeapon(weapon)] ||
        ps->ammo[VKR_BG_FindAmmoForWeapon(weapon)])
    {
        return;
    }
    // The landmine keeps its bit in the set even with nothing left.
    if (weapon != VKR_ITEM_WEAPON_LANDMINE)
    {
        COM_BitClear(ps->weapons, weapon);
    }
    PM_AddEvent(EV_NOAMMO);
}
} // namespace

// Runs one shot in a fixed order: start the attack, test ammunition, wait for a delay, pay for the
// round, announce it, then apply timing and recoil. A weapon with a wind-up returns early on the
// first call and fires on a later one, once weaponDelay has run out.
void PM_VKRFireWeapon(kboolean delayedFire, kboolean akimboFire)
{
    playerState_t* ps = pm->ps;
    int weapon = ps->weapon;
    if (!PM_VKRIsCarriedWeapon(weapon))
    {
        return;
    }
    const vkr_weaponDef_t* def = PM_VKRDef(weapon);
    // Must be read before StartAttack, which overwrites the weapon state.
    bool firing = PM_VKRWeaponIsFiring(ps->weaponstate);

    StartAttack(weapon, delayedFire, akimboFire, firing);

    // Tested before the delay, so an empty weapon answers at once instead of after its wind-up.
    // Weapon 0 skips the test.
    if (weapon != 0 && PM_WeaponAmmoAvailable(weapon) < def->uses)
    {
        EmptyShot(weapon);
        return;
    }
    if (ps->weaponDelay > 0)
    {
        return;
    }
    SlickShotKick(weapon);
    // Shots from a mounted gun or while attached to a tag cost no carried ammunition.
    if (PM_WeaponAmmoAvailable(weapon) != -1 && !ps->persistant[PERS_HWEAPON_USE] &&
        !(ps->eFlags & EFL_TAG_CONNECTED))
    {
        PM_WeaponUseAmmo(weapon, def->uses);
    }

    int anim = NotifyShot(weapon, akimboFire);
    int seed = ps->stats[7];
    int interval;
    int spread;
    ShotCadence(weapon, akimboFire, anim, seed, &interval, &spread);
    pm->pmext->weapRecoilTime = 0;
    pm->pmext->lastRecoilDeltaTime = 0;
    // The spread is tripled there, so 100 or 200 from a scoped weapon fills the scale of 255 in
    // one shot, while 20 adds 60.
    PM_VKRApplyShotRecoil(interval, seed, spread);
    PM_WeaponAddTime(interval);
    // Comes last because the steps above still look up the clip and definition of this weapon.
    SwitchIfEmpty(weapon);
}
