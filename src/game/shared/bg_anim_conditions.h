// The condition refresh of the animation scripts on explicit inputs, apart
// from the script records so that the movement's files can reach it.
#pragma once

#include "bg_public.h"

// the conditions of the moving player (buttons: its command's buttons)
void VKR_AnimUpdatePlayerStateConditions(playerState_t* ps, int buttons);
