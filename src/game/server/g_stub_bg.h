// The shared definitions the server code uses, and a stand-in for the gametype
// numbers until the gametype definitions land in the shared code.
#pragma once

#include "bg_animation.h"
#include "bg_characters.h"
#include "bg_items.h"
#include "bg_playerstate.h"
#include "bg_pmove.h"
#include "bg_public.h"
#include "bg_shared_misc.h"
#include "bg_speakers.h"
#include "bg_splines.h"
#include "bg_tracemap.h"
#include "bg_trajectory.h"
#include "bg_weapon_anims.h"
#include "k_math.h"

typedef enum
{
    GT_SINGLE_PLAYER = 0,
    GT_COOP = 1,
    GT_KORV = 2,
    GT_KORV_STOPWATCH = 3,
    GT_KORV_CAMPAIGN = 4,
    GT_KORV_LMS = 5,
    GT_VKR_RESERVED = 6,
    GT_VKR_BODYCOUNT = 7,
    GT_MAX_GAME_TYPE = 8
} gametype_t;


