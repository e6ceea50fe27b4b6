// The deployment panel's conversation: its key handling and button handlers, the deployment
// command with its confirmation popup, and the weapon statistics and objective requests.
#include <cstring>

#include "cg_deploy.h"
#include "cg_deploy_modern.h"
#include "cg_weapons.h"

namespace
{
const int kChanLocalSound = 6;
const int kWeaponStatNone = WS_MAX;
// CG_LimboPanel_ObjectivePacing waits until more than this many milliseconds have passed since the
// last request, so at exactly 1000 it still holds back.
const int kObjectiveRepeatMsec = 1000;

bool inputSpectatorSelected(void)
{
    return CG_LimboPanel_GetTeam() == TEAM_SPECTATOR;
}

void playSound(sfxHandle_t sfx)
{
    trap_S_StartLocalSound(sfx, kChanLocalSound);
}

void closePanel(void)
{
    CG_EventHandling(CESTRA_EVENT_NONE, kfalse);
}

const char* teamLetter(int team)
{
    return team == TEAM_AXIS ? "r" : team == TEAM_ALLIES ? "b" : "s";
}

const char* sideName(int team)
{
    return team == TEAM_AXIS ? "Terrorist" : team == TEAM_ALLIES ? "Specops" : "unknown";
}

const char* primaryName(int weapon)
{
    // Both bounds are tested before the table is read, so an unmatched weapon number gives a
    // placeholder name in the popup.
    if (weapon < 0 || weapon >= VKR_WEAPON_CAPACITY)
        return "^1UNKNOWN WEAPON";
    return vkr_cg_weapons[weapon].deployMenuShortName;
}

// the row under the cursor of an open weapon list, from 1; 0 when none
int listRowUnderCursor(const panel_button_t* button, int count)
{
    // The list opens upward in steps of the button's own height, so with y 382 and h 30, row 2
    // covers 322 to 352. Counting from 1 leaves count - 1 rows, because the button itself shows
    // the current weapon.
    for (int i = 1; i < count; i++)
    {
        rectDef_t row = button->rect;
        row.y -= (float)i * row.h;
        if (BG_CursorInRect(&row))
            return i;
    }
    return 0;
}
} // namespace

// ---- requests

void CG_LimboPanel_RequestWeaponStats(void)
{
    int weapon = CG_LimboPanel_GetSelectedWeapon();
    int stat = BG_WeapStatForWeapon(weapon);
    // A weapon without a statistics slot sends nothing.
    if (stat == kWeaponStatNone)
        return;
    trap_SendClientCommand(va("ws %i", stat));
}

void CG_LimboPanel_RequestObjective(void)
{
    int value = cgs.ccSelectedObjective;
    // A selection equal to the maximum stands for "no objective" and goes out as -1, as it does
    // for spectators.
    if (inputSpectatorSelected() || cgs.ccSelectedObjective == CG_LimboPanel_GetMaxObjectives())
        value = -1;
    trap_SendClientCommand(va("obj %i", value));
    // The selection is stored here, not the -1 that may have been sent, because
    // CG_LimboPanel_ObjectivePacing compares this field with the selection and the maximum.
    cgs.ccRequestedObjective = cgs.ccSelectedObjective;
    cgs.ccLastObjectiveRequestTime = cg.time;
}

void CG_LimboPanel_ObjectivePacing(void)
{
    // A stored request of -1 means there is nothing to repeat.
    if (cgs.ccRequestedObjective == -1 ||
        CG_TimeSince(cg.time, cgs.ccLastObjectiveRequestTime) <= kObjectiveRepeatMsec)
        return;
    bool cameraActive = cgs.ccCurrentCamObjective != -1 || cgs.ccPortalEnt != -1;
    if (inputSpectatorSelected())
    {
        if (cameraActive)
        {
            trap_SendClientCommand("obj -1");
            cgs.ccRequestedObjective = cgs.ccSelectedObjective;
            cgs.ccLastObjectiveRequestTime = cg.time;
        }
        return;
    }
    // From here a repeat needs a request that still matches the selection; a changed selection has
    // to go through CG_LimboPanel_RequestObjective first.
    if (cgs.ccRequestedObjective != cgs.ccSelectedObjective)
        return;
    bool noObjective = cgs.ccRequestedObjective == CG_LimboPanel_GetMaxObjectives();
    bool stale = cgs.ccCurrentCamObjective != cgs.ccRequestedObjective || cgs.ccPortalEnt != -1;
    // With no objective chosen, the stored maximum differs from an idle camera's -1, so stale is
    // true even when all is settled. The cameraActive test stops that case from repeating "obj -1"
    // without end.
    if (stale && (!noObjective || cameraActive))
        CG_LimboPanel_RequestObjective();
}

// ---- the deployment command

void CG_LimboPanel_SendSetupMsg(kboolean forceteam)
{
    // With forceteam the side comes from the panel's choice and the panel closes afterwards;
    // without it the player's present team is kept and the panel stays as it is.
    team_t selected = CG_LimboPanel_GetTeam();
    int playerTeam = cgs.clientinfo[cg.clientNum].team;
    int side;
    if (forceteam)
    {
        side = selected;
        if (selected == TEAM_SPECTATOR)
        {
            // A player who is already spectating sends no command, but the panel closes either
            // way. This early return also skips the popup and the loadout flags.
            if (playerTeam != TEAM_SPECTATOR)
                trap_SendClientCommand("team s 0 0 0 0\n");
            closePanel();
            return;
        }
    }
    else
    {
        side = playerTeam;
        if (side == TEAM_SPECTATOR)
            return;
    }

    // The three selections are list positions within their slots, so each is turned into a weapon
    // number before it goes into the command.
    int primary =
        CG_LimboPanel_GetWeaponForNumber(cgs.ccSelectedWeapon, LIMBO_SLOT_PRIMARY, kfalse);
    int sidearm =
        CG_LimboPanel_GetWeaponForNumber(cgs.ccSelectedWeapon2, LIMBO_SLOT_SIDEARM, kfalse);
    int special =
        CG_LimboPanel_GetWeaponForNumber(cgs.ccSelectedWeapon3, LIMBO_SLOT_SPECIAL, kfalse);
    // The fields are side letter, class, primary, sidearm, special and a closing 0: class 1 with
    // weapons 8, 2 and 15 for the Axis side gives "team r 1 8 2 15 0".
    trap_SendClientCommand(va("team %s %i %i %i %i %i\n", teamLetter(side), cgs.ccSelectedClass,
                              primary, sidearm, special, 0));
    if (forceteam)
        closePanel();

    CG_AddPMItemBig(
        4, va("You will deploy as a %s with a %s.", sideName(selected), primaryName(primary)),
        cgHudMedia.pmImages[4]);
    cgInput.limboLoadoutSelected = ktrue;
    // The Cancel handler reads this flag to decide whether to send "rs".
    cgInput.limboLoadoutModified = ktrue;
}

// ---- button handlers

kboolean CG_LimboPanel_TeamButton_KeyDown(panel_button_t* button, int key)
{
    if (key != K_MOUSE1)
        return kfalse;
    playSound(cgDeployMedia.sndLimboSelect);
    int index = button->data[0];
    // A bad index or the team already chosen still counts as handled, so the click goes no
    // further, but nothing is changed or requested.
    if (index < 0 || index > 2 || cgs.ccSelectedTeam == index)
        return ktrue;
    // The maximum is read before and after the team changes so that "no objective" stays that way.
    // If it went from 4 to 5, a selection of 4 would otherwise turn into a real objective.
    int oldMax = CG_LimboPanel_GetMaxObjectives();
    cgs.ccSelectedTeam = index;
    if (cgs.ccSelectedObjective == oldMax)
        cgs.ccSelectedObjective = CG_LimboPanel_GetMaxObjectives();
    CG_LimboPanel_RequestWeaponStats();
    cgInput.limboLoadoutModified = ktrue;
    return ktrue;
}

kboolean CG_LimboPanel_ClassButton_KeyDown(panel_button_t* button, int key)
{
    if (key != K_MOUSE1 || inputSpectatorSelected())
        return kfalse;
    playSound(cgDeployMedia.sndLimboSelect);
    if (button->data[1] != cgs.ccSelectedClass)
    {
        cgs.ccSelectedClass = button->data[1];
        CG_LimboPanel_RequestWeaponStats();
    }
    return ktrue;
}

kboolean CG_LimboPanel_WeaponLights_KeyDown(panel_button_t* button, int key)
{
    if (key != K_MOUSE1 || inputSpectatorSelected())
        return kfalse;
    playSound(cgDeployMedia.sndLimboSelect);
    // This slot number decides which weapons the list offers and which slot a release in
    // CG_LimboPanel_WeaponPanel_KeyUp changes.
    cgs.ccSelectedWeaponNumber = button->data[0];
    CG_LimboPanel_RequestWeaponStats();
    return ktrue;
}

kboolean CG_LimboPanel_WeaponPanel_KeyDown(panel_button_t* button, int key)
{
    // data[7] holds the list row that last played the hover sound. Zero stands for the button
    // itself, so opening the list starts silent.
    button->data[7] = 0;
    if (key != K_MOUSE1 || inputSpectatorSelected())
        return kfalse;
    playSound(cgDeployMedia.sndLimboSelect);
    // Focus is what keeps the list open, and the release handler insists on it.
    BG_PanelButtons_SetFocusButton(button);
    return ktrue;
}

kboolean CG_LimboPanel_WeaponPanel_KeyUp(panel_button_t* button, int key)
{
    // The focus test ties a release to a press that began on this panel.
    if (key != K_MOUSE1 || inputSpectatorSelected() || BG_PanelButtons_GetFocusButton() != button)
        return kfalse;
    int count = CG_LimboPanel_WeaponCount_ForSlot(cgs.ccSelectedWeaponNumber);
    int row = listRowUnderCursor(button, count);
    if (row)
    {
        // the current choice has no row of its own
        int current = CG_LimboPanel_GetSelectedWeaponNum();
        // Rows skip the current weapon, so the rows up to its position shift down by one. With
        // position 2 chosen, rows 1, 2 and 3 mean positions 0, 1 and 3.
        int number = row <= current ? row - 1 : row;
        int weapon = CG_LimboPanel_GetWeaponForNumber(number, cgs.ccSelectedWeaponNumber, ktrue);
        // Releasing on a disabled weapon keeps the old choice, though the list still closes.
        if (!CG_LimboPanel_RealWeaponIsDisabled(weapon))
            CG_LimboPanel_SetSelectedWeaponNum(number);
    }
    // Focus is dropped even when the release hit no row, otherwise the list would stay open.
    BG_PanelButtons_SetFocusButton(nullptr);
    return ktrue;
}

kboolean CG_LimboPanel_OkButton_KeyDown(panel_button_t* button, int key)
{
    (void)button;
    if (key != K_MOUSE1)
        return kfalse;
    playSound(cgDeployMedia.sndLimboSelect);
    CG_LimboPanel_SendSetupMsg(ktrue);
    return ktrue;
}

kboolean CG_LimboPanel_CancelButton_KeyDown(panel_button_t* button, int key)
{
    (void)button;
    if (key != K_MOUSE1)
        return kfalse;
    playSound(cgDeployMedia.sndLimboCancel);
    if (cgInput.limboLoadoutModified)
    {
        trap_SendClientCommand("rs");
        cgInput.limboLoadoutSelected = kfalse;
    }
    closePanel();
    return ktrue;
}

void CG_LimboPanel_NameEditFinish(panel_button_t* button)
{
    (void)button;
    char name[256];
    // The edit field works on its own variable, and the player's name changes when editing ends.
    // Text beyond 255 characters is cut by the buffer.
    trap_Cvar_VariableStringBuffer("limboname", name, sizeof(name));
    trap_Cvar_Set("name", name);
}

// ---- keys

kboolean VKR_LimboKeyContents(int key, kboolean down)
{
    if (BG_PanelButtonsKeyEvent(key, down, limboPanelButtons))
        return ktrue;
    if (!down)
        return kfalse;
    int key1 = -1, key2 = -1;
    trap_Key_KeysForBinding("openlimbomenu", &key1, &key2);
    // An unbound key slot stays at -1, so each slot is checked before it is compared with the
    // pressed key.
    if ((key1 != -1 && key == key1) || (key2 != -1 && key == key2))
    {
        closePanel();
        return ktrue;
    }
    if (key)
        CG_CommandCentreSpawnPointClick();
    return kfalse;
}

kboolean CG_LimboPanel_KeyHandling(int key, kboolean down)
{
    // The previous coordinate mode is saved here and put back on the single way out, so code
    // running later is not left in the panel's mode.
    int oldCoordinates = vkr_uiCoordinates;
    vkr_uiCoordinates = 1;
    bool modern = VKR_ModernUIEnabled() != kfalse;
    if (modern)
    {
        CG_MenuViewportBegin();
        // The weapon row height must be current before keys are handled, because
        // listRowUnderCursor measures rows with it. A stale height would pick a different row from
        // the one drawn.
        VKR_ModernLimboGeometry();
    }
    CG_DisplayContextCursor();
    kboolean taken = VKR_LimboKeyContents(key, down);
    if (modern)
        CG_MenuViewportEnd();
    vkr_uiCoordinates = oldCoordinates;
    return taken;
}
