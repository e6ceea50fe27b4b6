// What the movement calls outside its own files: events and animation scripts,
// weapon definitions, the weapon step and stance rules, and the module's host
// calls and settings. Each group is answered by its own file.
#pragma once

#include "host_records.h"

struct pmove_s;
struct animModelInfo_s;

// events and animation scripts
void BG_AddPredictableEventToPlayerstate(int newEvent, int eventParm, playerState_t* ps);
void PM_AddEvent(int newEvent);
void PM_AddEventExt(int newEvent, int eventParm);
void BG_AnimUpdatePlayerStateConditions(struct pmove_s* pmove);
int BG_AnimScriptAnimation(playerState_t* ps, struct animModelInfo_s* animModelInfo, int movetype,
                           kboolean isContinue);
int BG_AnimScriptEvent(playerState_t* ps, struct animModelInfo_s* animModelInfo, int event,
                       kboolean isContinue, kboolean force);
void BG_UpdateConditionValue(int client, int condition, int value, kboolean checkConversion);
struct animModelInfo_s* BG_PM_AnimModelInfo(struct pmove_s* pmove);

// surface and weapon definitions
int BG_FootstepForSurface(int surfaceFlags);
int BG_PM_WeaponLoadoutWeight(int weapon); // 0 for a number without a definition
int BG_PM_WeaponNoTacMode(int weapon);

// weapon step, stance and footsteps
kboolean PM_CheckProne(void);
kboolean PM_VKRCancelAim(void);
void PM_Footsteps(void);
void PM_Weapon(void);
void PM_BeginWeaponChange(int oldWeapon, int newWeapon, kboolean reload);
void PM_AdjustAimSpreadScale(void);
int VKR_PM_WeaponAmmoAvailable(int weapon, kboolean noWeapClips, const int* ammo,
                               const int* ammoclip);

// module services
void trap_SnapVector(float* v);
void Com_Printf(const char* fmt, ...);
int PM_ModuleMoveSpeed(void);
int PM_ModuleGametype(void);
#if defined(BUILD_SERVER)
void ClientStoreSurfaceFlags(int clientNum, int surfaceFlags);
#endif
