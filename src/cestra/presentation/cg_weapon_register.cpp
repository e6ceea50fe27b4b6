// Weapon registration: the classic media record of each weapon number derived from its
// media file record, and the weapon banks and equivalent weapons selection builds on.
#include <cstring>

#include "cg_weapons.h"
#include "cg_fxlib.h"

// Indexed directly by weapon number. CG_RegisterWeapon fills entries from 1 upward, so entry 0
// keeps its zeroed start state.
weaponInfo_t cg_weapons[VKR_WEAPON_CAPACITY];

namespace
{
void copyModels(weaponInfo_t* wi, const vkr_weaponInfo_t* src)
{
    for (int view = 0; view < W_NUM_TYPES; view++)
    {
        wi->weaponModel[view].model = src->weaponModel[view].model;
        for (int s = 0; s < 3; s++)
            wi->weaponModel[view].skin[s] = src->weaponModel[view].skin[s];
        for (int p = 0; p < W_MAX_PARTS; p++)
        {
            const vkr_partModel_t* from = &src->partModels[view][p];
            partModel_t* to = &wi->partModels[view][p];
            // The name is copied into the record's own buffer, bounded by that buffer's size,
            // while models and skins are plain assignments.
            K_strncpyz(to->tagName, from->tagName, sizeof(to->tagName));
            to->model = from->model;
            for (int s = 0; s < 3; s++)
                to->skin[s] = from->skin[s];
        }
        wi->flashModel[view] = src->flashModel[view];
    }
}

void copySounds(weaponInfo_t* wi, const vkr_weaponInfo_t* src)
{
    for (int i = 0; i < W_MAX_FLASH_SOUNDS; i++)
    {
        wi->flashSound[i] = src->flashSound[i];
        wi->flashEchoSound[i] = src->flashEchoSound[i];
        wi->lastShotSound[i] = src->lastShotSound[i];
    }
    wi->readySound = src->readySound;
    wi->firingSound = src->firingSound;
    wi->overheatSound = src->overheatSound;
    wi->reloadSound = src->reloadSound;
    wi->reloadFastSound = src->reloadFastSound;
    wi->spinupSound = src->spinupSound;
    wi->spindownSound = src->spindownSound;
    wi->switchSound = src->switchSound;
}
} // namespace

// Refreshes the source record first, since everything below copies out of it, then rebuilds the
// classic record. Without force, a weapon already registered keeps its existing classic record.
void CG_RegisterWeapon(int weaponNum, kboolean force)
{
    VKR_CG_RegisterWeapon(weaponNum, force);
    if (weaponNum < 1 || weaponNum >= VKR_WEAPON_CAPACITY)
        return;
    weaponInfo_t* wi = &cg_weapons[weaponNum];
    if (!force && wi->registered)
        return;
    // Clearing first means fields that are not assigned below read as zero after a forced rebuild,
    // not as leftovers. The registered mark must follow the clear or it would be wiped.
    std::memset(wi, 0, sizeof(*wi));
    wi->registered = ktrue;
    const vkr_weaponInfo_t* src = &vkr_cg_weapons[weaponNum];
    // The byte count comes from the destination, so the source animations must share its layout
    // and be at least as large.
    std::memcpy(wi->weapAnimations, src->animations, sizeof(wi->weapAnimations));
    wi->handsModel = src->handsModel;
    wi->standModel = src->standModel;
    wi->droppedAnglesHack = src->droppedAnglesHack ? ktrue : kfalse;
    copyModels(wi, src);
    for (int i = 0; i < W_MAX_MOD_MODELS; i++)
        wi->modModels[i] = src->modModels[i];
    VectorCopy(src->flashDlightColor, wi->flashDlightColor);
    copySounds(wi, src);
    wi->weaponIcon[0] = src->weaponIcon;
    wi->weaponIcon[1] = src->weaponSelectedIcon;
    wi->missileModel = src->missileModel;
    wi->missileAlliedSkin = src->missileAlliedSkin;
    wi->missileAxisSkin = src->missileAxisSkin;
    wi->missileSound = src->missileSound;
    wi->missileDlight = src->missileDlight;
    VectorCopy(src->missileDlightColor, wi->missileDlightColor);
    wi->missileRenderfx = src->missileRenderfx;
    // Any other value leaves the function pointer null from the clear above.
    if (src->ejectBrass == 1)
        wi->ejectBrassFunc = CG_MachineGunEjectBrass;
    else if (src->ejectBrass == 2)
        wi->ejectBrassFunc = CG_PanzerFaustEjectBrass;
}

// Finds the bank and slot of a weapon; either output pointer may be null. An out-of-range number
// zeroes the outputs, but a valid number that is in no bank leaves them untouched, so callers must
// check the result before using them.
kboolean CG_WeaponIndex(int weapnum, int* bank, int* cycle)
{
    if (weapnum < 1 || weapnum >= VKR_WEAPON_CAPACITY)
    {
        if (bank)
            *bank = 0;
        if (cycle)
            *cycle = 0;
        return kfalse;
    }
    // A zero entry ends a bank early, so weapons placed after a gap would not be found. The first
    // match wins if a number is listed twice.
    for (int b = 0; b < MAX_WEAP_BANKS; b++)
        for (int c = 0; c < MAX_WEAPS_IN_BANK && weapBanksMultiPlayer[b][c]; c++)
            if (weapBanksMultiPlayer[b][c] == weapnum)
            {
                if (bank)
                    *bank = b;
                if (cycle)
                    *cycle = c;
                return ktrue;
            }
    return kfalse;
}

int getEquivWeapon(int weapnum)
{
    // Each pair works both ways: 2 gives 7 and 7 gives 2, while an unlisted number such as 5
    // returns itself. No number appears in two pairs, so their order doesn't matter; a new pair
    // should keep it that way.
    static const int pairs[][2] = {{2, 7}, {3, 8}, {4, 9}, {14, 52}, {23, 24}};
    for (const auto& pair : pairs)
    {
        if (weapnum == pair[0])
            return pair[1];
        if (weapnum == pair[1])
            return pair[0];
    }
    return weapnum;
}
