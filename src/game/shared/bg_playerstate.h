// Player state to entity state, and the packing of the modification's own
// per-player values into spare entity-state fields. Server and client run the
// same code and must produce and read exactly this layout.
#pragma once

#include "bg_public.h"

void BG_PlayerStateToEntityState(playerState_t* ps, entityState_t* s, kboolean snap);
void BG_PlayerStateToEntityStateExtraPolate(playerState_t* ps, entityState_t* s, int time,
                                            kboolean snap);
void BG_VKRPlayerStateFields(const playerState_t* ps, entityState_t* s);
void BG_AddPredictableEventToPlayerstate(int newEvent, int eventParm, playerState_t* ps);

// the weapon number is its own on-back value
int BG_WeapToWeaponOnBack(int weapon);
int BG_WeaponOnBackToWeap(int weapon);

// bits of effect1Time
#define VKR_ES_CROUCHED  0x2
#define VKR_ES_PRONE     0x4
#define VKR_ES_MOVE_ANIM 0x8
#define VKR_ES_BOMB      0x10
#define VKR_ES_VIP       0x20
#define VKR_ES_HOSTAGE   0x40
#define VKR_ES_ON_LADDER 0x400

// spare player-state slots of the modification
#define VKR_HOLD_DAMAGE_HEAD    2
#define VKR_HOLD_DAMAGE_BODY    3
#define VKR_HOLD_DAMAGE_LEGS    4
#define VKR_HOLD_WEAPON_ON_BACK 10
#define VKR_HOLD_FREELOOK_PITCH 14
#define VKR_HOLD_FREELOOK_YAW   15
#define VKR_STAT_CARRIED_STATE  15
