// Names the movement uses that the shared enumerations leave to their users:
// the modification's numbers for the set-up weapons, the unnamed surface-13
// entity flag and the dodge directions.
#pragma once

#include "bg_animation.h"
#include "bg_public.h"
#include "k_math.h"

// weapon numbers of the modification (the base enumeration names 39..49 differently)
#define VKR_WEAPON_MORTAR_SET 60
#define VKR_WEAPON_MG42_BIPOD 62

// the player stands on surface material 13
#define EFL_MATERIAL13 0x00000100


// double-tap dodge directions
enum
{
    DT_NONE = 0,
    DT_MOVELEFT = 1,
    DT_MOVERIGHT = 2
};
