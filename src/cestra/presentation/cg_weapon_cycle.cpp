// The weapon cycle: "weapnext" and "weapprev" open a bar of one weapon per bank and move its
// highlight; the attack button commits the highlighted weapon, and the bar closes by itself
// 2000 ms after the last command. While the cycle is open the selection holds a marker
// weapon, so the held weapon does not change until the commit.
#include <cstring>

#include "bg_items.h"
#include "cg_hud.h"
#include "cg_hud_status.h"
#include "cg_weapons.h"

// Runs the weapon bar on a vkr_weaponCycle_t record instead of on cg directly. Each command or
// draw fills the record from cg, works on it, then copies the changeable fields back. Commands
// only move an offset and its time stamp; drawing turns the offset into a highlighted weapon and
// handles the commit. A commit is parked in pendingChange and carried out after the copy back.
extern vmCvar_t cg_weaponCycleDelay;

namespace
{

const int kFollowFlag = 0x1000;
const int kCycleBlockedFlag = 0x1000000;
const int kCycleOpenMs = 2000;
// Both users of this value amount to the same rule: at least 1600 ms must have passed since
// weaponSelectTime.
const int kCycleSettleMs = 1599;
const int kCycleRepeatMs = 1500;
const int kBarBanks = 6;

// Snapshot and prediction must agree on the weapon and both be ready, so the bar stays shut during
// a weapon change.
bool cycleReady(const vkr_weaponCycle_t* c)
{
    return c->snapshotWeaponState == WEAPON_READY && c->predictedWeaponState == WEAPON_READY &&
           c->snapshotWeapon == c->predictedWeapon;
}

// the bar's entry for a bank: its last weapon that can be picked, 0 for none
int bankEntry(int bank, const vkr_weaponCycleServices_t* services)
{
    int entry = 0;
    // A bank's list ends at its first 0 or at full length. Later slots override earlier ones.
    for (int slot = 0; slot < MAX_WEAPS_IN_BANK && weapBanksMultiPlayer[bank][slot]; slot++)
        if (services->selectable(weapBanksMultiPlayer[bank][slot]))
            entry = weapBanksMultiPlayer[bank][slot];
    return entry;
}

// The % operator keeps the sign of the value, so stepping back from the first entry needs the
// correction: -1 with 4 entries gives 3. The count must not be 0.
int floorMod(int value, int count)
{
    int r = value % count;
    return r < 0 ? r + count : r;
}

// --- the client's own services of the bar

float barTextScale(void)
{
    return 0.2f;
}

const char* shortName(int weapon)
{
    return (weapon > 0 && weapon < VKR_WEAPON_CAPACITY) ? vkr_cg_weapons[weapon].deployMenuShortName
                                                        : "";
}

float cycleEntryWidth(int weapon)
{
    return (float)CG_Text_Width_Ext(shortName(weapon), barTextScale(), 0, &cgs.limboFont1);
}

void cycleBorder(float x, float y, float w, float h, const vec4_t colour)
{
    CG_DrawRect_FixedBorder(x, y, w, h, 1, colour);
}

void cycleText(float x, float y, const vec4_t colour, int weapon)
{
    CG_Text_Paint_Ext(x, y, barTextScale(), barTextScale(), colour, shortName(weapon), 0, 0, 0,
                      &cgs.limboFont1);
}

// Clearing the record first means that a missing snapshot or user command reads as zero flags,
// weapon and buttons.
void fillCycle(vkr_weaponCycle_t* c)
{
    std::memset(c, 0, sizeof(*c));
    c->hasSnapshot = cg.snap ? ktrue : kfalse;
    if (cg.snap)
    {
        c->snapshotFlags = cg.snap->ps.eFlags;
        c->snapshotPmFlags = cg.snap->ps.pm_flags;
        c->snapshotWeaponState = cg.snap->ps.weaponstate;
        c->snapshotWeapon = cg.snap->ps.weapon;
    }
    c->predictedWeaponState = cg.predictedPlayerState.weaponstate;
    c->predictedWeapon = cg.predictedPlayerState.weapon;
    c->time = cg.time;
    c->weaponSelectTime = cg.weaponSelectTime;
    c->cycleTime = cg.vkrCycleTime;
    c->cycleOffset = cg.vkrCycleOffset;
    c->weaponSelect = cg.weaponSelect;
    c->cycleSelected = cg.vkrCycleSelected;
    c->cycleDelay = cg_weaponCycleDelay.integer;
    usercmd_t cmd;
    std::memset(&cmd, 0, sizeof(cmd));
    if (trap_GetUserCmd(trap_GetCurrentCmdNumber(), &cmd))
        c->buttons = cmd.buttons;
}

// Writes back just the fields the cycle code may change; the others are inputs.
void copyBack(const vkr_weaponCycle_t* c)
{
    cg.weaponSelectTime = c->weaponSelectTime;
    cg.weaponSelect = c->weaponSelect;
    cg.vkrCycleTime = c->cycleTime;
    cg.vkrCycleOffset = c->cycleOffset;
    cg.vkrCycleSelected = c->cycleSelected;
}

// a commit of the bar, run once the cycle record is copied back
int pendingChange[2] = {-1, -1};

// Only notes the change, with -1 meaning none. Running it straight away would let copyBack
// overwrite whatever the change routine stored in cg.
void deferChange(int oldWeapon, int newWeapon)
{
    pendingChange[0] = oldWeapon;
    pendingChange[1] = newWeapon;
}

void cycleCommand(int direction)
{
    vkr_weaponCycle_t c;
    fillCycle(&c);
    VKR_CG_CycleWeaponCommand(&c, direction);
    copyBack(&c);
}

} // namespace

void VKR_CG_CycleWeaponCommand(vkr_weaponCycle_t* cycle, int direction)
{
    if (!cycle->hasSnapshot || (cycle->snapshotFlags & kCycleBlockedFlag) ||
        (cycle->snapshotPmFlags & kFollowFlag))
        return;
    if (VKR_CG_WeaponTimeDelta(cycle->time, cycle->weaponSelectTime) < kCycleSettleMs + 1 ||
        !cycleReady(cycle))
        return;
    // A command within 1500 ms of the last one adds to the offset; a later one starts again from
    // the held weapon. Since the bar stays open for 2000 ms, a command at 1700 ms restarts the
    // highlight on a bar that is still visible.
    bool repeated = VKR_CG_WeaponTimeDelta(cycle->time, cycle->cycleTime) <= kCycleRepeatMs;
    cycle->cycleOffset = (repeated ? cycle->cycleOffset : 0) + direction;
    cycle->cycleTime = cycle->time;
    cycle->weaponSelect = VKR_WEAPON_CYCLE_MARKER;
}

void VKR_CG_DrawWeaponCycle(vkr_weaponCycle_t* cycle, const vkr_weaponCycleServices_t* services,
                            float x, float y, const vec4_t colour)
{
    bool open = VKR_CG_WeaponTimeDelta(cycle->time, cycle->cycleTime) < kCycleOpenMs &&
                !(cycle->snapshotPmFlags & kFollowFlag) &&
                VKR_CG_WeaponTimeDelta(cycle->time, cycle->weaponSelectTime) > kCycleSettleMs &&
                cycleReady(cycle);
    if (!open)
    {
        // Only the marker is replaced when the bar is closed, so a selection made by other means
        // survives.
        if (cycle->weaponSelect == VKR_WEAPON_CYCLE_MARKER)
            cycle->weaponSelect = cycle->predictedWeapon;
        return;
    }

    int entries[kBarBanks];
    int count = 0, index = 0;
    for (int bank = 1; bank <= kBarBanks; bank++)
    {
        int entry = bankEntry(bank, services);
        if (!entry)
            continue;
        // Finds the held weapon's place among the entries, which is where offset 0 points. If it
        // is not its bank's entry, index stays 0 and counting starts at the first entry.
        if (entry == cycle->snapshotWeapon)
            index = count;
        entries[count++] = entry;
    }
    if (!count)
        return;
    int highlighted = floorMod(cycle->cycleOffset + index, count);

    static const vec4_t black = {0, 0, 0, 1};
    int drawn = 0;
    // This pass skips the same banks as the first, so drawn matches the positions in entries. Rows
    // are fixed per bank, with bank 6 at y - 34 and bank 1 at y - 114, so a skipped bank leaves a
    // gap.
    for (int bank = 1; bank <= kBarBanks; bank++)
    {
        int weapon = bankEntry(bank, services);
        if (!weapon)
            continue;
        float width = services->width(weapon);
        // Aligns the names on the right: each one ends at x + 70 whatever its width.
        float left = x + 70 - width;
        float baseline = y - 34 - 16 * (kBarBanks - bank);
        vec4_t textColour = {colour[0], colour[1], colour[2], 0.5f};
        if (drawn == highlighted)
        {
            textColour[3] = 1;
            cycle->cycleSelected = weapon;
            // Drawn first and one unit right and down, so the coloured border lies over it and it
            // shows as a shadow.
            services->border(left - 1, baseline - 26, width + 6, 14, black);
            services->border(left - 2, baseline - 27, width + 6, 14, colour);
        }
        services->text(left, baseline - 16, textColour, weapon);
        drawn++;
    }

    // An open bar already implies 1600 ms since weaponSelectTime, so cycleDelay only matters from
    // 1600 upwards.
    if ((cycle->buttons & BUTTON_ATTACK) &&
        VKR_CG_WeaponTimeDelta(cycle->time, cycle->weaponSelectTime) > cycle->cycleDelay)
    {
        // The fresh select time shuts the bar for the next 1600 ms, and the marker gives way to
        // the predicted weapon. If the held weapon is highlighted, the bar closes without a
        // change.
        cycle->weaponSelectTime = cycle->time;
        cycle->cycleTime = 0;
        cycle->weaponSelect = cycle->predictedWeapon;
        if (entries[highlighted] != cycle->snapshotWeapon)
            services->finish(cycle->snapshotWeapon, entries[highlighted]);
    }
}

void CG_NextWeaponBar_f(void)
{
    cycleCommand(1);
}

void CG_PrevWeaponBar_f(void)
{
    cycleCommand(-1);
}

void CG_DrawPlayerWeaponBar(rectDef_t* rect, kboolean drawHighlighted, int align,
                            const vec4_t refcolor)
{
    (void)drawHighlighted, (void)align;
    static const vkr_weaponCycleServices_t services = {CG_WeaponSelectable, cycleEntryWidth,
                                                       cycleBorder, cycleText, deferChange};
    vkr_weaponCycle_t c;
    fillCycle(&c);
    // the bar fades with the colour the HUD hands it
    cg.vkrWeaponBarAlpha = refcolor[3];
    vec4_t colour = {refcolor[0], refcolor[1], refcolor[2], cg.vkrWeaponBarAlpha};
    // Reset before each draw, so that an earlier commit is not carried out again.
    pendingChange[0] = pendingChange[1] = -1;
    VKR_CG_DrawWeaponCycle(&c, &services, rect->x, rect->y, colour);
    copyBack(&c);
    // the change routine runs on the frame state the commit left
    if (pendingChange[0] >= 0)
        CG_FinishWeaponChange(pendingChange[0], pendingChange[1]);
}
