// Player-state transitions of the local player (see cg_playerstate.cpp).
#pragma once

#include "cg_local.h"

void CG_CheckLocalSounds(playerState_t* ps, playerState_t* ops);
void CG_CheckAmmo(void);
void CG_DamageFeedback(int yawByte, int pitchByte, int damage);
void CG_CheckPlayerstateEvents(playerState_t* ps, playerState_t* ops);
