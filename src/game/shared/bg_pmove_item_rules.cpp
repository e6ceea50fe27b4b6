// The item rules the weapon cycle reads: its columns of the shared ammunition
// table and the ammunition index of each weapon's item.
#include "bg_items.h"
#include "bg_pmove_weapon.h"

// the cycle's columns of the shared ammunition table
const pmAmmoTableRow_t* BG_PM_AmmoTableRow(int weapon)
{
    static const pmAmmoTableRow_t none = {};
    static pmAmmoTableRow_t rows[MAX_WEAPONS];
    static bool filled = false;
    if (!filled)
    {
        for (int w = 0; w < MAX_WEAPONS; w++)
        {
            const ammotable_t* a = &ammoTableMP[w];
            rows[w] = {a->maxclip, a->fireDelayTime, a->nextShotTime, a->maxHeat, a->coolRate};
        }
        filled = true;
    }
    return PM_VKRIsCarriedWeapon(weapon) ? &rows[weapon] : &none;
}

// the ammunition index of the weapon's item, the slot its clip is kept in
int BG_PM_ItemAmmoIndexForWeapon(int weapon)
{
    if (!PM_VKRIsCarriedWeapon(weapon))
    {
        Com_Error(ERR_DROP, "Couldn't find item for weapon %i", weapon);
    }
    return BG_FindItemForWeapon(weapon)->giAmmoIndex;
}
