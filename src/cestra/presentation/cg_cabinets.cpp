// Supply cabinets: a stand with up to six boxes on its tags, as many as its stock fills.
#include <cstring>

#include "cg_attachments.h"
#include "cg_events.h"
#include "cg_players.h"
#include "cg_weapons.h"

namespace
{

const int kCabinetSlots = 6;
const int kCabinetFull = -9999;

typedef struct
{
    const char* tagsnames[kCabinetSlots];
    const char* itemnames[kCabinetSlots];
    qhandle_t itemmodels[kCabinetSlots];
    const char* modelName;
    qhandle_t model;
} cabinetTag_t;

#define CABINET_AMMO_BOX   "models/multiplayer/supplies/ammobox_wm.md3"
#define CABINET_HEALTH_BOX "models/multiplayer/supplies/healthbox_wm.md3"

cabinetTag_t cabinetInfo[CT_MAX_CABINETS] = {
    {{"tag_ammo01", "tag_ammo02", "tag_ammo03", "tag_ammo04", "tag_ammo05", "tag_ammo06"},
     {CABINET_AMMO_BOX, CABINET_AMMO_BOX, CABINET_AMMO_BOX, CABINET_AMMO_BOX, CABINET_AMMO_BOX,
      CABINET_AMMO_BOX},
     {0, 0, 0, 0, 0, 0},
     "models/mapobjects/supplystands/stand_ammo.md3",
     0},
    {{"tag_Medikit_01", "tag_Medikit_02", "tag_Medikit_03", "tag_Medikit_04", "tag_Medikit_05",
      "tag_Medikit_06"},
     {CABINET_HEALTH_BOX, CABINET_HEALTH_BOX, CABINET_HEALTH_BOX, CABINET_HEALTH_BOX,
      CABINET_HEALTH_BOX, CABINET_HEALTH_BOX},
     {0, 0, 0, 0, 0, 0},
     "models/mapobjects/supplystands/stand_health.md3",
     0},
};

// How many boxes the stock shows. The stock comes from the server: a maximum of zero or
// less shows all boxes while anything is left, and more than the maximum shows six.
int stockedBoxes(int amount, int maximum)
{
    if (amount == kCabinetFull)
        return kCabinetSlots;
    if (!amount)
        return 0;
    int boxes = maximum > 0 ? VKR_HoldFloatToInt((float)amount / (float)maximum * kCabinetSlots)
                            : kCabinetSlots;
    if (boxes < 1)
        boxes = 1; // anything left shows at least one box
    return boxes > kCabinetSlots ? kCabinetSlots : boxes;
}

} // namespace

void CG_Cabinet(centity_t* cent, cabinetType_t type)
{
    if (type != CT_AMMO && type != CT_HEALTH)
        return;
    const cabinetTag_t* info = &cabinetInfo[type];
    const entityState_t* es = &cent->currentState;
    refEntity_t stand;
    std::memset(&stand, 0, sizeof(stand));
    stand.hModel = info->model;
    VectorCopy(cent->lerpOrigin, stand.origin);
    VectorCopy(cent->lerpOrigin, stand.oldorigin);
    AnglesToAxis(cent->lerpAngles, stand.axis);
    stand.renderfx = 1;
    VectorCopy(stand.origin, stand.lightingOrigin);
    stand.lightingOrigin[2] += 16;

    int boxes = stockedBoxes(es->onFireStart, es->onFireEnd);
    for (int i = 0; i < boxes; i++)
    {
        refEntity_t box;
        std::memset(&box, 0, sizeof(box));
        box.hModel = info->itemmodels[i];
        CG_PositionEntityOnTag(&box, &stand, info->tagsnames[i], 0, nullptr);
        VectorCopy(box.origin, box.lightingOrigin);
        VectorCopy(box.origin, box.oldorigin);
        box.renderfx |= 1;
        trap_R_AddRefEntityToScene(&box);
    }
    trap_R_AddRefEntityToScene(&stand);
}

void CG_SetupCabinets(void)
{
    for (cabinetTag_t& info : cabinetInfo)
    {
        info.model = trap_R_RegisterModel(info.modelName);
        for (int i = 0; i < kCabinetSlots; i++)
            info.itemmodels[i] = trap_R_RegisterModel(info.itemnames[i]);
    }
}
