// Entity events: the new events of a snapshot entity, the one switch over the event
// numbers, the pain sound and the event volumes; obituaries.
#pragma once

#include "cg_local.h"

#define CG_CHAN_AUTO   0
#define CG_CHAN_WEAPON 2
#define CG_CHAN_VOICE  3
#define CG_CHAN_BODY   5

void CG_EntityEvent(centity_t* cent, vec3_t position);
void CG_PainEvent(centity_t* cent, int health, kboolean crouching);
void CG_StartFootStepSound(entityState_t* es, sfxHandle_t sfx);
int CG_EventFiveSoundChoice(void);
void CG_ItemPickup(int itemNum);
int CG_EventSoundVolumeForAmount(int amount);
int CG_EventGlobalSoundVolume(void);
void CG_PrecacheFXSounds(void);
// a new level's host knows none of the break sounds registered with the last one
void CG_ForgetFXSounds(void);
// one of the break sounds of a material row (0..5), registered on first use; 0 for others
sfxHandle_t CG_FxBreakSound(int row);
sfxHandle_t CG_CustomSound(int clientNum, const char* soundName);

void CG_Obituary(entityState_t* ent);
// the name of the client who last killed the local player
extern char cg_killerName[36];

// the events that draw: impacts, fragments, particles, shakes and messages; false when the
// event is none of them
bool CG_EffectEvent(centity_t* cent, int event, vec3_t position, int volume);
// entity positions for the current time: between snapshots, along trajectories, on movers
void CG_CalcEntityLerpPositions(centity_t* cent);
void CG_InterpolateEntityPosition(centity_t* cent);
// what every drawn entity carries: sound position, loops, lights, fire, jet and smoke
void CG_EntityEffects(centity_t* cent);
void CG_SetEntitySoundPosition(centity_t* cent);
void CG_AddLightstyle(centity_t* cent);
// a debug line between two points of an event entity
void CG_Beam(centity_t* cent);

// services of other parts the events call
void CG_MortarEFX(centity_t* cent);
void CG_MG42EFX(centity_t* cent);
void CG_RumbleEfx(float pitch, float yaw);
void CG_ToggleActiveOnScriptSpeaker(int index);
void CG_UnsetActiveOnScriptSpeaker(int index);
void CG_SetActiveOnScriptSpeaker(int index);
