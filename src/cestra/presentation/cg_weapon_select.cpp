// Weapon selection: which weapon number becomes cg.weaponSelect (sent in every user command),
// the per-bank memory, the switch-back weapon and the automatic change when a weapon runs dry.
#include <cstdlib>
#include <initializer_list>

#include "bg_items.h"
#include "cg_local.h"
#include "cg_weapons.h"

extern vmCvar_t cg_cycleAllWeaps, cg_zoomDefaultSniper, cg_weaponCycleDelay;

namespace
{

// mounted guns and the anti-aircraft gun keep the hands busy
const int kBusyHandsFlags = 0x408020;
const int kZoomedFlag = 0x40000;
const int kBlockedFlag = 0x1000000;

bool usable(void)
{
    return (cg.predictedPlayerState.eFlags & kBusyHandsFlags) == 0;
}

bool carried(int weapon)
{
    return weapon > 0 && weapon < MAX_WEAPONS &&
           COM_BitCheck(cg.predictedPlayerState.weapons, weapon);
}

bool selectable(int weapon)
{
    return usable() && carried(weapon);
}

// an empty 23/24 slot stands for its set-up form when that one is carried
int carriedForm(int weapon)
{
    if (weapon == 23 && !carried(23) && selectable(55))
        return 55;
    if (weapon == 24 && !carried(24) && selectable(56))
        return 56;
    return weapon;
}

// the client has no alternate weapons: each is its own alternate
int alternateOf(int weapon)
{
    return weapon;
}

int slotOrFirst(int bank, int slot)
{
    int weapon = weapBanksMultiPlayer[bank][slot];
    return weapon ? weapon : weapBanksMultiPlayer[bank][0];
}

void weaponPosition(int weapon, int* bank, int* slot)
{
    *bank = 0;
    *slot = 0;
    CG_WeaponIndex(weapon, bank, slot);
}

// the weapon the bank walks start from: set-up and akimbo forms count as their plain form
int plainForm(int weapon)
{
    switch (weapon)
    {
    case 14:
        return 2;
    case 52:
        return 7;
    case 55:
        return 23;
    case 56:
        return 24;
    default:
        return weapon;
    }
}

void rememberSwitchback(int lastweap, int newweap)
{
    bool firedLast = lastweap == cg.lastFiredWeapon;
    bool scoped = lastweap >= 57 && lastweap <= 59;
    if ((firedLast && !scoped) || (!firedLast && cg.switchbackWeapon == newweap))
        cg.switchbackWeapon = lastweap;
}

// the first selectable weapon of a bank, 0 when it has none
int firstSelectableInBank(int bank, bool needAmmo)
{
    for (int slot = 0; slot < MAX_WEAPS_IN_BANK && weapBanksMultiPlayer[bank][slot]; slot++)
    {
        int weapon = weapBanksMultiPlayer[bank][slot];
        if (selectable(weapon) && (!needAmmo || CG_WeaponHasAmmo(weapon)))
            return weapon;
    }
    return 0;
}

int firstCarriedInBank(int bank)
{
    for (int slot = 0; slot < MAX_WEAPS_IN_BANK && weapBanksMultiPlayer[bank][slot]; slot++)
        if (carried(weapBanksMultiPlayer[bank][slot]))
            return weapBanksMultiPlayer[bank][slot];
    return 0;
}

void changeTo(int weapon)
{
    CG_FinishWeaponChange(cg.weaponSelect, weapon);
}

// the selection takes the weapon even while the binoculars zoom, then the bookkeeping runs
void selectThenChange(int weapon)
{
    int previous = cg.weaponSelect;
    cg.weaponSelect = weapon;
    CG_FinishWeaponChange(previous, weapon);
}

bool isGrenade(int weapon)
{
    return weapon == 4 || weapon == 9 || weapon == 30;
}

// the forced changes a weapon that ran dry asks for; true when one was made
bool forcedOutOfAmmoChange(void)
{
    int selected = cg.weaponSelect;
    if (isGrenade(selected) || isGrenade(cg.predictedPlayerState.weapon) ||
        isGrenade(cg.snap->ps.weapon))
    {
        int bank, slot;
        weaponPosition(selected, &bank, &slot);
        if ((bank == 1 || bank == 2) && selectable(selected) && CG_WeaponHasAmmo(selected))
            return true;
        for (int b = 1; b <= 2; b++)
        {
            int weapon = firstSelectableInBank(b, true);
            if (weapon)
            {
                changeTo(weapon);
                return true;
            }
        }
    }
    switch (selected)
    {
    case 26:
        if (selectable(21))
        {
            selectThenChange(21);
            return true;
        }
        break;
    case 15:
        if (selectable(21))
        {
            changeTo(21);
            return true;
        }
        break;
    case 27:
        if (selectable(28))
        {
            cg.weaponSelect = 28;
            return true;
        }
        break;
    case 30:
        for (int weapon : {2, 7})
            if (selectable(weapon))
            {
                changeTo(weapon);
                return true;
            }
        break;
    case 60:
        cg.weaponSelect = 35;
        return true;
    case 62:
        cg.weaponSelect = 31;
        return true;
    case 65:
        for (int bank : {2, 4})
        {
            int weapon = firstCarriedInBank(bank);
            if (weapon)
            {
                selectThenChange(weapon);
                return true;
            }
        }
        break;
    default:
        break;
    }
    if (selected >= 55 && selected <= 59 && carried(alternateOf(selected)))
    {
        changeTo(alternateOf(selected));
        return true;
    }
    int equivalent = getEquivWeapon(selected);
    if (equivalent != selected && selectable(equivalent))
    {
        changeTo(equivalent);
        return true;
    }
    return false;
}

// a bank walk's stop on a candidate: true when the walk is over (the candidate was taken,
// or the walk came back to its start)
bool walkEndsOn(int start, int candidate, bool switchBanks)
{
    if (!switchBanks && candidate == start)
        return true; // back at the start: no change
    candidate = carriedForm(candidate);
    if (!selectable(candidate))
        return false;
    CG_FinishWeaponChange(start, candidate);
    return true;
}

// the next weapon within the start weapon's own bank; false when the walk found none
bool nextInOwnBank(int start, int bank, int slot, bool switchBanks)
{
    int candidateSlot = slot;
    for (int i = 0; i < MAX_WEAPS_IN_BANK; i++)
    {
        candidateSlot = (candidateSlot + 1) % MAX_WEAPS_IN_BANK;
        if (!weapBanksMultiPlayer[bank][candidateSlot])
            candidateSlot = 0;
        int candidate = weapBanksMultiPlayer[bank][candidateSlot];
        if (switchBanks && candidateSlot <= slot)
            return false;
        if (walkEndsOn(start, candidate, switchBanks))
            return true;
    }
    return false;
}

int bankSwitchCandidate(int bank, int startSlot)
{
    if (cg_cycleAllWeaps.integer)
        return weapBanksMultiPlayer[bank][0];
    if (cg.lastWeapSelInBank[bank])
        return cg.lastWeapSelInBank[bank];
    return slotOrFirst(bank, startSlot);
}

// the first selectable weapon of the banks after the start bank
int nextInOtherBanks(int startBank, int startSlot)
{
    for (int i = 0; i < MAX_WEAP_BANKS; i++)
    {
        int bank = (startBank + 1 + i) % MAX_WEAP_BANKS;
        int candidate = bankSwitchCandidate(bank, startSlot);
        if (!candidate)
            continue;
        if (selectable(carriedForm(candidate)))
            return carriedForm(candidate);
        int candidateBank, candidateSlot;
        weaponPosition(candidate, &candidateBank, &candidateSlot);
        for (int slot = candidateSlot + 1; slot < MAX_WEAPS_IN_BANK; slot++)
        {
            int weapon = slotOrFirst(candidateBank, slot);
            if (selectable(weapon))
                return weapon;
        }
    }
    return 0;
}

// the player cannot pick a weapon now (frozen, in limbo or on a blocked state)
bool selectionBlocked(void)
{
    if (!cg.snap)
        return true;
    const playerState_t* ps = &cg.snap->ps;
    return ps->pm_type == PM_FREEZE || (ps->pm_flags & 0x1000) || (ps->eFlags & kBlockedFlag);
}

bool cycleDelayPassed(void)
{
    return VKR_CG_WeaponTimeDelta(cg.time, cg.weaponSelectTime) >= cg_weaponCycleDelay.integer;
}

bool frozen(void)
{
    return !cg.snap || cg.snap->ps.pm_type == PM_FREEZE;
}

bool setUpWeaponSelected(void)
{
    return cg.weaponSelect == 60 || cg.weaponSelect == 62;
}

// the listed reloadable weapons form the pseudo-bank 10, from its slot 4 on
const int kListBank = 10;
const int kListFirstSlot = 4;

int listBankWeapon(int slot)
{
    if (slot < kListFirstSlot)
        return 0;
    for (int i = 0; i <= slot - kListFirstSlot; i++)
        if (reloadableWeapons[i] < 0)
            return 0; // past the end of the list
    return reloadableWeapons[slot - kListFirstSlot];
}

int bankWeapon(int bank, int slot)
{
    return bank == kListBank ? listBankWeapon(slot) : slotOrFirst(bank, slot);
}

// the slot the search of a bank starts after
int bankSearchStart(int bank, int currentBank)
{
    // no weapon is remembered for the listed bank: its search starts at the list's head
    if (bank == kListBank)
        return kListFirstSlot - 1;
    int remembered = cg.lastWeapSelInBank[bank];
    int rememberedBank, slot;
    if (!remembered || !CG_WeaponIndex(remembered, &rememberedBank, &slot))
        return -1;
    return bank != currentBank ? slot - 1 : slot;
}

bool eitherIs(int a, int b, std::initializer_list<int> weapons)
{
    for (int weapon : weapons)
        if (a == weapon || b == weapon)
            return true;
    return false;
}

void selectFromBank(int bank)
{
    if (bank < 1 || bank > kListBank)
        return;
    int current = cg.weaponSelect;
    int currentBank, currentSlot;
    weaponPosition(current, &currentBank, &currentSlot);
    int start = bankSearchStart(bank, currentBank);
    int chosen = 0;
    for (int i = 1; i <= MAX_WEAPS_IN_BANK && !chosen; i++)
    {
        int candidate = carriedForm(bankWeapon(bank, (start + i) % MAX_WEAPS_IN_BANK));
        if (selectable(candidate))
            chosen = candidate;
    }
    if (!chosen)
        return;
    int state = cg.snap->ps.weaponstate;
    if ((state == WEAPON_RAISING || state == WEAPON_DROPPING) &&
        eitherIs(current, chosen, {60, 52, 14, 55, 56}))
        return;
    CG_FinishWeaponChange(current, chosen);
}

int lastNonEmptySlot(int bank)
{
    int last = -1;
    for (int slot = 0; slot < MAX_WEAPS_IN_BANK && weapBanksMultiPlayer[bank][slot]; slot++)
        last = slot;
    return last;
}

// the previous weapon within the start weapon's own bank; false when the walk found none
bool prevInOwnBank(int start, int bank, int slot, bool switchBanks)
{
    int last = lastNonEmptySlot(bank);
    if (last < 0)
        return false;
    int candidateSlot = slot;
    for (int i = 0; i < MAX_WEAPS_IN_BANK; i++)
    {
        candidateSlot = candidateSlot > 0 ? candidateSlot - 1 : last;
        int candidate = weapBanksMultiPlayer[bank][candidateSlot];
        if (switchBanks && candidateSlot >= slot)
            return false;
        if (walkEndsOn(start, candidate, switchBanks))
            return true;
    }
    return false;
}

// the set-up form stands in for 23 and 24 whenever it is carried
int carriedSetUpForm(int weapon)
{
    if (weapon == 23 && carried(55))
        return 55;
    if (weapon == 24 && carried(56))
        return 56;
    return weapon;
}

// a bank walked down from its top slot, empty slots taking the nearest filled one below
int lastSelectableInBank(int bank)
{
    int last = lastNonEmptySlot(bank);
    for (int slot = MAX_WEAPS_IN_BANK - 1; slot >= 0 && last >= 0; slot--)
    {
        int weapon = weapBanksMultiPlayer[bank][slot < last ? slot : last];
        if (selectable(weapon))
            return weapon;
    }
    return 0;
}

int prevInOtherBanks(int startBank, int startSlot)
{
    for (int i = 0; i < MAX_WEAP_BANKS; i++)
    {
        int candidate =
            getPrevBankWeap(startBank - i, startSlot, cg_cycleAllWeaps.integer ? kfalse : ktrue);
        if (!candidate)
            continue;
        candidate = carriedSetUpForm(candidate);
        if (selectable(candidate))
            return candidate;
        int candidateBank, candidateSlot;
        weaponPosition(candidate, &candidateBank, &candidateSlot);
        int weapon = lastSelectableInBank(candidateBank);
        if (weapon)
            return weapon;
    }
    return 0;
}

const int kLiquidContents = 0x38;
const int kNoGround = 1023;

// how deep a player stands in liquid, sampled as movement does: 0 dry, 1 feet, 2 waist,
// 3 head under
int waterLevel(const playerState_t* ps)
{
    const kext_t feet = (kext_t)ps->origin[2] + (kext_t)ps->mins[2];
    const int deep = VKR_TruncateNativeInteger((kext_t)ps->viewheight - (kext_t)ps->mins[2]);
    const kext_t heights[3] = {feet + 1, feet + deep / 2, feet + deep};
    int level = 0;
    for (kext_t height : heights)
    {
        vec3_t point = {ps->origin[0], ps->origin[1], (float)height};
        if (!(CG_PointContents(point, ps->clientNum) & kLiquidContents))
            break;
        level++;
    }
    return level;
}

// the set-up of weapon 35 needs a still player standing on dry ground
bool canSetUp35(void)
{
    const playerState_t* pps = &cg.predictedPlayerState;
    const playerState_t* sps = &cg.snap->ps;
    int clip = BG_FindClipForWeapon(35);
    if (pps->groundEntityNum == kNoGround || clip < 0 || clip >= MAX_WEAPONS ||
        !pps->ammoclip[clip] || (pps->eFlags & CG_EF_PRONE) || waterLevel(pps) == 3)
        return false;
    if (sps->velocity[0] || sps->velocity[1] || sps->velocity[2])
        return false;
    vec3_t point;
    VectorCopy(sps->origin, point);
    point[2] += sps->crouchViewHeight;
    return (CG_PointContents(point, sps->clientNum) & kLiquidContents) == 0;
}

bool raisingOrDropping(void)
{
    int state = cg.snap->ps.weaponstate;
    return state == WEAPON_RAISING || state == WEAPON_DROPPING;
}

} // namespace

int VKR_CG_WeaponTimeDelta(int newer, int older)
{
    return CG_TimeSince(newer, older);
}

kboolean CG_WeaponSelectable(int weapon)
{
    return selectable(weapon) ? ktrue : kfalse;
}

kboolean CG_WeaponHasAmmo(int weapon)
{
    if (weapon == 1 || weapon == 21)
        return ktrue;
    int ammo = BG_FindAmmoForWeapon(weapon);
    int clip = BG_FindClipForWeapon(weapon);
    const playerState_t* ps = &cg.predictedPlayerState;
    bool haveAmmo = ammo >= 0 && ammo < MAX_WEAPONS && ps->ammo[ammo];
    bool haveClip = clip >= 0 && clip < MAX_WEAPONS && ps->ammoclip[clip];
    return haveAmmo || haveClip ? ktrue : kfalse;
}

void CG_PlaySwitchSound(int lastweap, int newweap)
{
    if (newweap != alternateOf(lastweap) || newweap < 1 || newweap > 62 || !cg.snap)
        return;
    sfxHandle_t sound = 0;
    switch (newweap)
    {
    case 2:
    case 7:
    case 14:
    case 31:
    case 35:
    case 52:
    case 55:
    case 56:
    case 60:
    case 62:
        sound = cg_weapons[newweap].switchSound;
        break;
    case 23:
    case 24:
    {
        int clip = BG_FindClipForWeapon(lastweap);
        bool loaded = clip >= 0 && clip < MAX_WEAPONS && cg.predictedPlayerState.ammoclip[clip];
        sound = loaded ? cg_weapons[newweap].switchSound
                       : trap_S_RegisterSound("sound/weapons/misc/change.wav", kfalse);
        break;
    }
    default:
        return;
    }
    trap_S_StartSound(NULL, cg.snap->ps.clientNum, 2, sound);
}

void CG_FinishWeaponChange(int lastweap, int newweap)
{
    if (cg.binocZoomTime)
        return;
    cg.mortarImpactTime = -2;
    if (lastweap == 20 && cg.snap && (cg.snap->ps.eFlags & kZoomedFlag))
        trap_SendConsoleCommand("-zoom\n");
    cg.weaponSelectTime = cg.time;
    if (cg.newCrosshairIndex)
    {
        trap_Cvar_Set("cg_drawCrossHair", va("%d", cg.newCrosshairIndex - 1));
        cg.newCrosshairIndex = 0;
    }
    int bank, slot;
    if (CG_WeaponIndex(newweap, &bank, &slot))
        cg.lastWeapSelInBank[bank] = newweap;
    if (newweap == lastweap)
        return;
    CG_PlaySwitchSound(lastweap, newweap);
    CG_SetSniperZoom(lastweap, newweap);
    rememberSwitchback(lastweap, newweap);
    cg.weaponSelect = newweap;
}

namespace
{
// one step of the selection through the carried weapons, forwards or backwards
void stepWeapon(kboolean switchBanks, bool (*inOwnBank)(int, int, int, bool),
                int (*inOtherBanks)(int, int))
{
    if (!cg.snap || cg.weaponSelect == 60 || cg.weaponSelect == 62 ||
        (cg.snap->ps.eFlags & kBlockedFlag))
        return;
    int start = plainForm(cg.weaponSelect);
    int bank, slot;
    weaponPosition(start, &bank, &slot);
    if (start >= 57 && start <= 59 && selectable(start))
    {
        CG_FinishWeaponChange(start, start);
        return;
    }
    if ((!switchBanks || cg_cycleAllWeaps.integer) &&
        inOwnBank(start, bank, slot, switchBanks != kfalse))
        return;
    if (!switchBanks)
        return;
    CG_FinishWeaponChange(start, inOtherBanks(bank, slot));
}
} // namespace

void CG_NextWeap(kboolean switchBanks)
{
    stepWeapon(switchBanks, nextInOwnBank, nextInOtherBanks);
}

void CG_OutOfAmmoChange(kboolean allowforceswitch)
{
    int selected = cg.weaponSelect;
    if (selected == 21 || !cg.snap || (cg.snap->ps.eFlags & kBlockedFlag))
        return;
    if (selected == 28)
    {
        int ammo = BG_FindAmmoForWeapon(28);
        if (ammo >= 0 && ammo < MAX_WEAPONS && cg.predictedPlayerState.ammo[ammo])
            return;
    }
    if (allowforceswitch && forcedOutOfAmmoChange())
        return;
    // the knife, then a sidearm
    for (int bank : {3, 2})
    {
        int weapon = firstSelectableInBank(bank, false);
        if (weapon)
        {
            changeTo(weapon);
            return;
        }
    }
    int bank, slot;
    weaponPosition(selected, &bank, &slot);
    for (int s = slot + 1; s < MAX_WEAPS_IN_BANK && weapBanksMultiPlayer[bank][s]; s++)
    {
        int weapon = carriedForm(weapBanksMultiPlayer[bank][s]);
        if (selectable(weapon))
        {
            changeTo(weapon);
            return;
        }
    }
    CG_NextWeap(ktrue);
}

void CG_WeaponBank_f(void)
{
    if (selectionBlocked() || !cycleDelayPassed() || setUpWeaponSelected())
        return;
    cg.weaponSelectTime = cg.time;
    selectFromBank(atoi(CG_Argv(1)));
}

void CG_Weapon_f(void)
{
    if (selectionBlocked())
        return;
    if (atoi(CG_Argv(1)) <= 9)
        CG_WeaponBank_f();
}

void CG_LastWeaponUsed_f(void)
{
    if (frozen() || !cycleDelayPassed() || setUpWeaponSelected() ||
        (cg.snap->ps.eFlags & kBlockedFlag))
        return;
    cg.weaponSelectTime = cg.time;
    if (!cg.switchbackWeapon)
    {
        cg.switchbackWeapon = cg.weaponSelect;
        return;
    }
    if (selectable(cg.switchbackWeapon))
        CG_FinishWeaponChange(cg.weaponSelect, cg.switchbackWeapon);
    else
        cg.switchbackWeapon = 0;
}

void CG_NextWeaponInBank_f(void)
{
    if (frozen() || !cycleDelayPassed())
        return;
    cg.weaponSelectTime = cg.time;
    CG_NextWeap(kfalse);
}

void CG_PrevWeaponInBank_f(void)
{
    if (frozen() || !cycleDelayPassed())
        return;
    cg.weaponSelectTime = cg.time;
    CG_PrevWeap(kfalse);
}

int getPrevBankWeap(int bank, int cycle, kboolean sameBankPosition)
{
    int b = bank < 0 ? bank + MAX_WEAP_BANKS : bank;
    if (b < 0 || b >= MAX_WEAP_BANKS)
        b = 0;
    for (int i = 0; i < MAX_WEAP_BANKS; i++)
    {
        b = (b + MAX_WEAP_BANKS - 1) % MAX_WEAP_BANKS;
        if (sameBankPosition && cycle >= 0 && cycle < MAX_WEAPS_IN_BANK &&
            weapBanksMultiPlayer[b][cycle])
            return weapBanksMultiPlayer[b][cycle];
        int last = lastNonEmptySlot(b);
        if (last >= 0)
            return weapBanksMultiPlayer[b][last];
    }
    return 0;
}

void CG_PrevWeap(kboolean switchBanks)
{
    stepWeapon(switchBanks, prevInOwnBank, prevInOtherBanks);
}

void CG_AltWeapon_f(void)
{
    if (!cg.snap || (cg.snap->ps.eFlags & kBlockedFlag) || (cg.snap->ps.pm_flags & 0x1000) ||
        cg.mvTotalClients > 0)
        return;
    int current = cg.weaponSelect;
    if (current == 31 && !(cg.predictedPlayerState.eFlags & CG_EF_PRONE))
        return;
    if (current == 35 && !canSetUp35())
        return;
    if (!cycleDelayPassed() || cg.snap->ps.weaponstate == WEAPON_RELOADING)
        return;
    if (current == 20)
    {
        if (cg.zoomedBinoc)
        {
            trap_SendConsoleCommand("-zoom\n");
            cg.binocZoomTime = -cg.time;
        }
        else if (!cg.binocZoomTime)
            cg.binocZoomTime = cg.time;
    }
    int alternate = alternateOf(current);
    if (raisingOrDropping() && eitherIs(current, alternate, {14, 52, 53, 54, 55, 56, 60, 62}))
        return;
    if (usable() && carried(alternate))
        CG_FinishWeaponChange(current, alternate);
}
