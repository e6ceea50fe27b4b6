// Names the movement uses that the shared enumerations leave to their users:
// the unnamed surface-13 entity flag and the dodge directions.
#pragma once

#include "bg_animation.h"
#include "bg_public.h"
#include "k_math.h"

// the player stands on surface material 13
#define EFL_MATERIAL13 0x00000100

// double-tap dodge directions
enum
{
    DT_NONE = 0,
    DT_MOVELEFT = 1,
    DT_MOVERIGHT = 2
};
