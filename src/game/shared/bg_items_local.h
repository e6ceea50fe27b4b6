// What the item, ammunition and weapon-rule tables share.
#pragma once

#include "bg_public.h"

// weapon numbers 0..63 have a definition; 65 and 66 do not
static inline bool hasDefinition(int weapon)
{
    return weapon >= 0 && weapon < VKR_WEAPON_CAPACITY;
}
