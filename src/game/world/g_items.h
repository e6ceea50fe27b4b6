// Items on the ground, the objective items of the bomb rounds and what players
// throw: shared by triggers, targets, death and the client commands.
#pragma once

#include "g_local.h"

// item entity flags

#define ITEM_CONTENTS     0x40000100 // trigger and item
#define ITEM_CLIPMASK     0x81
#define DROPPED_BOMB_MARK 253
#define DROPPED_VIP_MARK  254

// ---- spawning, pickup, respawn and dropped items (g_items.cpp) ----
void FinishSpawningItem(gentity_t* ent);
void Touch_Item_Auto(gentity_t* ent, gentity_t* other, trace_t* trace);
void Touch_Item(gentity_t* ent, gentity_t* other, trace_t* trace);
int Pickup_Weapon(gentity_t* ent, gentity_t* other);
int Pickup_Health(gentity_t* ent, gentity_t* other);
void Use_Item(gentity_t* ent, gentity_t* other, gentity_t* activator);
void RespawnItem(gentity_t* ent);
gentity_t* LaunchItem(const gitem_t* item, vec3_t origin, vec3_t velocity, int ownerNum);
gentity_t* Drop_Item(gentity_t* ent, const gitem_t* item, float angle, kboolean novelocity);
void G_RunItem(gentity_t* ent);
void G_BounceItem(gentity_t* ent, trace_t* trace);
void G_RunItemProp(gentity_t* ent, vec3_t origin);
int Add_Ammo(gentity_t* ent, int weapon, int count, kboolean fillClip);

// ---- objective items and player drops (g_items_drop.cpp) ----
gentity_t* G_VKRLaunchObjective(gentity_t* ent, kboolean vip);
void G_VKRDropBomb(gentity_t* ent);
void G_VKRDropVip(gentity_t* ent);
void G_VKRDropHealth(gentity_t* ent);
void G_VKRReleaseObjectives(gentity_t* ent, int disconnect, int vip);
// the manual drops answer through these; the commands ignore the answer
kboolean G_VKRTryManualDropBomb(gentity_t* ent);
kboolean G_VKRTryManualDropObjective(gentity_t* ent);
void G_VKRManualDropBomb(gentity_t* ent);
void G_VKRManualDropObjective(gentity_t* ent);
int Pickup_Ammo(gentity_t* ent, gentity_t* other);
int G_GetPrimaryWeaponForClient(gclient_t* client);
int G_GetSecondaryWeaponForClient(gclient_t* client);
void G_DropWeapon(gentity_t* ent, int weapon);
kboolean G_CanPickupWeapon(weapon_t weapon, gentity_t* ent);

// ---- neighbours ----
int Pickup_Team(gentity_t* ent, gentity_t* other);
void BotPickupWeapon(int client, int weapon, kboolean alreadyHave);
void Prop_Break_Sound(gentity_t* ent);
void Props_Chair_Skyboxtouch(gentity_t* ent);

// ---- objective infos, indicators and objective brushes (g_objective.cpp) ----
void G_SetConfigStringValue(int num, const char* key, const char* value);
void G_FreeObjectiveIndicator(gentity_t* ent);
kboolean G_AllInTrigger(gentity_t* self);
void Think_SetupObjectiveInfo(gentity_t* ent);
void Touch_ObjectiveInfo(gentity_t* ent, gentity_t* other, trace_t* trace);
void explosive_indicator_think(gentity_t* ent);
void constructible_indicator_think(gentity_t* ent);
void func_obj_touch_touch(gentity_t* self, gentity_t* other, trace_t* trace);
