// Entities placed by other entities: followers of a path mover, riders of a parent's tag, a
// tank's mounted gun, and the supply cabinets with their stock.
#pragma once

#include "cg_local.h"

typedef enum
{
    CT_AMMO,
    CT_HEALTH,
    CT_MAX_CABINETS
} cabinetType_t;

kboolean CG_AddLinkedEntity(centity_t* cent, kboolean ignoreframe, int atTime);
kboolean CG_AddEntityToTag(centity_t* cent);
void CG_Mover_PostProcess(centity_t* cent);
void CG_AttachBitsToTank(centity_t* tank, refEntity_t* mg42base, refEntity_t* mg42upper,
                         refEntity_t* mg42gun, refEntity_t* player, refEntity_t* flash,
                         vec3_t playerangles, const char* tagName, kboolean browning);
void CGRefEntityToTag(const refEntity_t* ent, orientation_t* tag);
void CGTagToRefEntity(refEntity_t* ent, const orientation_t* tag);

void CG_Cabinet(centity_t* cent, cabinetType_t type);
void CG_SetupCabinets(void);
