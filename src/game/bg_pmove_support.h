// Names the movement uses that the shared enumerations leave to their users:
// the modification's numbers for the set-up weapons, the unnamed surface-13
// entity flag, the animation numbers the movement plays (until the animation
// scripts define them) and the dodge directions.
#pragma once

#include "bg_public.h"
#include "k_math.h"

// weapon numbers of the modification (the base enumeration names 39..49 differently)
#define VKR_WEAPON_MORTAR_SET 60
#define VKR_WEAPON_MG42_BIPOD 62

// the player stands on surface material 13
#define EFL_MATERIAL13 0x00000100

// animation movement types and events the movement plays
enum
{
    ANIM_MT_IDLE = 1,
    ANIM_MT_CLIMBUP = 15,
    ANIM_MT_CLIMBDOWN = 16
};
enum
{
    ANIM_ET_JUMP = 4,
    ANIM_ET_JUMPBK = 5,
    ANIM_ET_LAND = 6,
    ANIM_ET_CLIMB_MOUNT = 9,
    ANIM_ET_CLIMB_DISMOUNT = 10
};
#define ANIM_COND_UNDERWATER 3

// double-tap dodge directions
enum
{
    DT_NONE = 0,
    DT_MOVELEFT = 1,
    DT_MOVERIGHT = 2
};
