// Items, missiles, the burning overlay and the landmine marker flag.
#pragma once

#include "cg_local.h"

#define MAX_ITEMS 256

typedef struct
{
    kboolean registered;
    qhandle_t models[3];
    qhandle_t icons[4];
} itemInfo_t;

extern itemInfo_t cg_items[MAX_ITEMS];

void VKR_CG_Item(centity_t* cent);
void VKR_CG_Missile(centity_t* cent);
// the period an entity burns in: the local player's from the player state, others' as sent
void CG_EntBurnTimes(const centity_t* cent, int* start, int* end);
void CG_RegisterItemVisuals(int itemNum);
void CG_RegisterItemSounds(int itemNum);
void CG_DrawMineMarkerFlag(centity_t* cent, refEntity_t* ent, const int* models);
// whether the player looks at the item closely enough to pick it up
kboolean CG_PlayerSeesItem(playerState_t* ps, entityState_t* item, int atTime, int itemType);
