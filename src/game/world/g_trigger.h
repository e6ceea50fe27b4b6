// Triggers and the players-and-bodies trace ignore, shared with other entities.
#pragma once

#include "g_local.h"

void InitTrigger(gentity_t* self);
void AimAtTarget(gentity_t* self);
kboolean G_IsAllowedHeal(gentity_t* ent);
kboolean G_IsAllowedAmmo(gentity_t* ent);
int AddMagicAmmo(gentity_t* receiver, int numOfClips);

// hides every linked player and body until the reset; one or more traces in between
void G_TempTraceIgnorePlayersAndBodies(void);
void G_ResetTempTraceIgnoreEnts(void);
