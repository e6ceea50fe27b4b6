// Items lying in the world and missiles in flight, the burning overlay every model may carry,
// and the marker flag of a landmine. Item media are registered once per item.
#include <climits>
#include <cmath>
#include <cstring>

#include "bg_items.h"
#include "cg_effects.h"
#include "cg_explosions.h"
#include "cg_fxlib.h"
#include "cg_items.h"
#include "cg_players.h"
#include "cg_weapons.h"

extern vmCvar_t cg_drawCrosshairPickups;

// Indexed by item number and filled on first use. Entries of weapon items stay empty, because
// their models come from cg_weapons.
itemInfo_t cg_items[MAX_ITEMS];

namespace
{

// Tested in eFlags: the first keeps an item from being drawn, the second makes it turn.
const int kItemNoDrawFlag = 0x40;
const int kSpinFlag = 0x100;
// Weapon numbers from entities are checked against this before they index the weapon tables.
const int kWeaponCapacity = 64;
const int kTreasure = 7;

// Gives 0 while there is no snapshot.
int itemViewerTeam(void)
{
    return cg.snap ? cg.snap->ps.persistant[PERS_TEAM] : 0;
}

// the slow auto-rotation every spinning item turns with: once per 4096 ms
void slowAutoAngles(vec3_t angles)
{
    VectorClear(angles);
    // The modulus comes first so that the float stays exact however long the level runs. Its
    // largest remainder is 4095, so dividing by 4095 ends the turn at a full 360 degrees.
    angles[YAW] = (float)(cg.time % 4096) * 360.0f / 4095.0f;
}

const weaponInfo_t& itemWeaponMedia(int weapon)
{
    // Weapon 0 and numbers out of range get an all-zero record, so callers can test its handles
    // without checking the index again.
    static const weaponInfo_t none = {};
    return (weapon > 0 && weapon < kWeaponCapacity) ? cg_weapons[weapon] : none;
}

// A weapon with a stand model is fastened to a tag of that stand; others lie at the entity's
// origin, usually rolled onto their side. The stand itself is not added to the scene here.
void placeWeaponItem(centity_t* cent, refEntity_t* ent, const weaponInfo_t& wi, bool spin)
{
    const entityState_t* es = &cent->currentState;
    if (wi.standModel)
    {
        if (spin)
        {
            int ground = es->groundEntityNum;
            // The item turns while its ground entity is 0 or -1. On anything else it holds the
            // last angles saved while turning, so it stops where it was instead of snapping back.
            if (ground == 0 || ground == -1)
            {
                slowAutoAngles(cent->lerpAngles);
                VectorCopy(cent->lerpAngles, cent->lastLerpAngles);
            }
            else
                VectorCopy(cent->lastLerpAngles, cent->lerpAngles);
        }
        refEntity_t stand;
        std::memset(&stand, 0, sizeof(stand));
        stand.hModel = wi.standModel;
        VectorCopy(cent->lerpOrigin, stand.origin);
        AnglesToAxis(cent->lerpAngles, stand.axis);
        // Enlarging the stand's axes by half also enlarges the tag's offset and the weapon hung on
        // it, which is why the weapon is marked as having non-normalized axes.
        for (int i = 0; i < 3; i++)
            VectorScale(stand.axis[i], 1.5f, stand.axis[i]);
        // A nonzero frame selects a numbered tag: 2 gives tag_stand2.
        const char* tag = es->frame ? va("tag_stand%d", es->frame) : "tag_stand";
        CG_PositionEntityOnFoundTag(ent, &stand, tag);
        ent->nonNormalizedAxes = ktrue;
        VectorCopy(ent->origin, ent->oldorigin);
        return;
    }
    // The quarter turn is added to the entity's own angles, so they must be set afresh before each
    // draw or the turns would add up.
    if (wi.droppedAnglesHack || !wi.weaponModel[2].model)
        cent->lerpAngles[ROLL] += 90;
    AnglesToAxis(cent->lerpAngles, ent->axis);
    VectorCopy(cent->lerpOrigin, ent->origin);
    VectorCopy(cent->lerpOrigin, ent->oldorigin);
}

void placeOtherItem(centity_t* cent, refEntity_t* ent, const gitem_t* item, bool spin)
{
    // Ammo is pitched by -90 degrees unless both fields hold 254.
    if (item->giType == IT_AMMO &&
        !(cent->currentState.otherEntityNum == 254 && cent->currentState.effect3Time == 254))
        cent->lerpAngles[PITCH] = -90;
    AnglesToAxis(cent->lerpAngles, ent->axis);
    if (item->giType == IT_HEALTH)
    {
        for (int i = 0; i < 3; i++)
            VectorScale(ent->axis[i], 0.6f, ent->axis[i]);
        ent->nonNormalizedAxes = ktrue;
    }
    // Spinning rebuilds the axes from scratch, which drops the ammo pitch and the 0.6 health scale
    // set above. The flag is cleared because the new axes have unit length.
    if (spin)
    {
        vec3_t angles;
        slowAutoAngles(angles);
        VectorCopy(angles, cent->lerpAngles);
        AnglesToAxis(angles, ent->axis);
        ent->nonNormalizedAxes = kfalse;
    }
    VectorCopy(cent->lerpOrigin, ent->origin);
    VectorCopy(cent->lerpOrigin, ent->oldorigin);
}

// Gives 0 when the viewer is not meant to see the item. The item must be registered before the
// call, and `ent` already cleared, since one weapon case writes its shader.
qhandle_t itemModel(const centity_t* cent, const gitem_t* item, refEntity_t* ent)
{
    const entityState_t* es = &cent->currentState;
    // A second model index overrides the item's own models for every item type; the mask keeps it
    // within 0 to 255.
    if (es->modelindex2)
        return cgs.gameModels[es->modelindex2 & 255];
    const itemInfo_t& info = cg_items[es->modelindex];
    switch (item->giType)
    {
    case IT_HEALTH:
        // Health and ammo mirror each other: the team in otherEntityNum2 does not see the health
        // item and is the one team that sees the ammo.
        return itemViewerTeam() == es->otherEntityNum2 ? 0 : info.models[0];
    case IT_AMMO:
        return itemViewerTeam() == es->otherEntityNum2 ? info.models[0] : 0;
    case IT_WEAPON:
    {
        const weaponInfo_t& wi = itemWeaponMedia(item->giTag);
        if (item->giTag == 12 && es->density == 2)
            ent->customShader = wi.modModels[0];
        return wi.weaponModel[2].model ? wi.weaponModel[2].model : wi.weaponModel[0].model;
    }
    default:
        return info.models[0];
    }
}

void highlightOrigin(centity_t* cent, const refEntity_t* ent)
{
    // Worked out once per entity and then kept while the flag stays set, so later turning does not
    // move the point.
    if (cent->usehighlightOrigin)
        return;
    vec3_t mins, maxs, centre;
    trap_R_ModelBounds(ent->hModel, mins, maxs);
    for (int i = 0; i < 3; i++)
        centre[i] = (mins[i] + maxs[i]) * 0.5f;
    // The centre of the bounds is in model space. It is carried into the world along the entity's
    // axes, so both model and axes must be set before this runs.
    for (int i = 0; i < 3; i++)
        cent->highlightOrigin[i] = cent->lerpOrigin[i] + centre[0] * ent->axis[0][i] +
                                   centre[1] * ent->axis[1][i] + centre[2] * ent->axis[2][i];
    cent->usehighlightOrigin = ktrue;
}

} // namespace

void CG_RegisterItemVisuals(int itemNum)
{
    if (itemNum < 0 || itemNum >= bg_numItems || itemNum >= MAX_ITEMS)
        return;
    itemInfo_t* info = &cg_items[itemNum];
    const gitem_t* item = &bg_itemlist[itemNum];
    // Weapons return without being marked as registered; everything else is loaded once.
    if (info->registered || item->giType == IT_WEAPON)
        return;
    info->registered = ktrue;
    for (int i = 0; i < 3; i++)
        if (item->world_model[i] && item->world_model[i][0])
            info->models[i] = trap_R_RegisterModel(item->world_model[i]);
    if (item->icon && item->icon[0])
    {
        info->icons[0] = trap_R_RegisterShader(item->icon);
        // Holdables have three more icons whose names end in 2, 3 and 4; they go to slots 1, 2 and
        // 3.
        if (item->giType == IT_HOLDABLE)
            for (int i = 2; i <= 4; i++)
                info->icons[i - 1] = trap_R_RegisterShader(va("%s%i", item->icon, i));
    }
}

// Loads the pickup sound and then each word of the space-separated `sounds` list that ends in wav.
// Other words are passed over.
void CG_RegisterItemSounds(int itemNum)
{
    if (itemNum < 0 || itemNum >= bg_numItems)
        return;
    const gitem_t* item = &bg_itemlist[itemNum];
    if (item->pickup_sound && item->pickup_sound[0])
        trap_S_RegisterSound(item->pickup_sound, kfalse);
    const char* s = item->sounds ? item->sounds : "";
    while (*s)
    {
        while (*s == ' ')
            s++;
        const char* start = s;
        while (*s && *s != ' ')
            s++;
        int len = (int)(s - start);
        // An empty word means that just spaces were left before the end of the string.
        if (!len)
            break;
        // At most 63 characters leave room for the closing zero in `word`, and the lower limit
        // keeps the look at the last three characters inside the string.
        if (len < 5 || len > 63)
            CG_Error("PrecacheItem: %s has bad precache string", item->classname);
        char word[64];
        std::memcpy(word, start, (size_t)len);
        word[len] = 0;
        if (!std::strcmp(word + len - 3, "wav"))
            trap_S_RegisterSound(word, kfalse);
    }
}

// Order matters here: registration fills the handles, placing sets the axes, the model choice may
// depend on the viewer, and highlightOrigin needs both axes and model.
void VKR_CG_Item(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    if (es->modelindex < 0 || es->modelindex >= bg_numItems || es->modelindex >= MAX_ITEMS)
        CG_Error("Bad item index %i on entity", es->modelindex);
    if (!es->modelindex || (es->eFlags & kItemNoDrawFlag))
        return;
    const gitem_t* item = &bg_itemlist[es->modelindex];
    CG_RegisterItemVisuals(es->modelindex);
    bool spin = (es->eFlags & kSpinFlag) != 0;

    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    if (item->giType == IT_WEAPON)
        placeWeaponItem(cent, &ent, itemWeaponMedia(item->giTag), spin);
    else
        placeOtherItem(cent, &ent, item, spin);
    ent.hModel = itemModel(cent, item, &ent);
    // A zero handle is the normal way for an item to be hidden from this viewer's team.
    if (!ent.hModel)
        return;
    highlightOrigin(cent, &ent);
    ent.renderfx |= 1;
    if (cg_drawCrosshairPickups.integer)
    {
        // Visibility is passed on to the corona instead of skipping the call, so the corona is
        // submitted even when the item is out of sight.
        kboolean seen = CG_PlayerSeesItem(&cg.predictedPlayerState, es, cg.time, item->giType);
        if (item->giType == kTreasure)
            trap_R_AddCoronaToScene(cent->highlightOrigin, 1.0f, 0.85f, 0.5f, 2.0f, es->number,
                                    seen);
    }
    trap_R_AddRefEntityToScene(&ent);
}

void CG_EntBurnTimes(const centity_t* cent, int* start, int* end)
{
    const entityState_t* es = &cent->currentState;
    if (cg.snap && es->number == cg.snap->ps.clientNum)
    {
        // the local player's flames come with the player state and last two seconds
        *start = cg.predictedPlayerState.onFireStart;
        // a start time near the end of an int burns to that end
        *end = !*start ? 0 : *start > INT_MAX - 2000 ? INT_MAX : *start + 2000;
        return;
    }
    *start = es->onFireStart;
    *end = es->onFireEnd;
}

kboolean CG_EntOnFire(centity_t* cent)
{
    int start, end;
    CG_EntBurnTimes(cent, &start, &end);
    if (!start && cg.snap && cent->currentState.number == cg.snap->ps.clientNum)
        return kfalse;
    // Both ends are exclusive: flames from 1000 to 3000 burn from 1001 to 2999.
    return (start < cg.time && cg.time < end) ? ktrue : kfalse;
}

void CG_AddRefEntityWithPowerups(refEntity_t* ent, int powerups, int team, entityState_t* es,
                                 const vec3_t fireRiseDir)
{
    (void)powerups, (void)team;
    ent->entityNum = es->number;
    // Saved after entityNum is set, so the caller gets its entity back with that number but
    // without the flame shaders, alpha and flags added below.
    refEntity_t saved = *ent;
    centity_t* cent = &cg_entities[es->number & (MAX_GENTITIES - 1)];
    bool burning = CG_EntOnFire(cent);
    if (burning)
        ent->reFlags |= 8;
    // The model itself goes in first, followed by two more copies of it with the flame shaders.
    trap_R_AddRefEntityToScene(ent);
    if (burning)
    {
        bool own = cg.snap && es->number == cg.snap->ps.clientNum;
        int start = own ? cg.predictedPlayerState.onFireStart : es->onFireStart;
        int end = own ? VKR_HoldToInt((long long)start + 1500) : es->onFireEnd;
        // Flames grow over the first 1500 ms and then follow the time left. For another entity
        // burning from 1000 to 6000, a is 0.5 at 1750 and again at 5250, which gives an alpha of
        // 127.
        float a = (float)((long long)cg.time - start) / 1500.0f; // a start at an int's end
        if (a > 1)
        {
            a = (float)((long long)end - cg.time) / 1500.0f;
            a = a < 1 ? a : 1;
        }
        int alpha = (int)((a > 0 ? a : 0) * 255);
        ent->shaderRGBA[3] = (byte)alpha;
        // Flames rise straight up unless the caller gives a direction of nonzero length; the zero
        // vector passed by VKR_CG_Missile keeps this default.
        VectorSet(ent->fireRiseDir, 0, 0, 1);
        if (fireRiseDir && VectorLength(fireRiseDir) > 0)
            VectorCopy(fireRiseDir, ent->fireRiseDir);
        ent->customShader = cg_fxLibMedia.onFireShader;
        trap_R_AddRefEntityToScene(ent);
        ent->customShader = cg_fxLibMedia.onFireShader2;
        trap_R_AddRefEntityToScene(ent);
        // A player is drawn in several parts, and the crackle is tied to the body model so that
        // the other parts do not repeat it. Its volume follows the flame's alpha.
        if (ent->hModel == cent->pe.bodyRefEnt.hModel)
            trap_S_AddLoopingSound(ent->origin, vec3_origin, cg_fxLibMedia.flameCrackSound, alpha,
                                   0);
    }
    *ent = saved;
}

// Turns the mine's entity into an animated flag, with the model chosen by whether otherEntityNum2
// is set. Raising it by 8 undoes the lowering in landmineLook.
void CG_DrawMineMarkerFlag(centity_t* cent, refEntity_t* ent, const int* models)
{
    const entityState_t* es = &cent->currentState;
    ent->hModel = models[es->otherEntityNum2 ? 1 : 0];
    ent->origin[2] += 8;
    ent->oldorigin[2] += 8;
    lerpFrame_t* lf = &cent->lerpFrame;
    const int msec = 50, frames = 20;
    if (cg.time >= lf->frameTime)
    {
        lf->oldFrame = lf->frame;
        lf->oldFrameTime = lf->frameTime;
        int guard = 0;
        // Steps through the frames missed since the last draw, wrapping from 19 to 0. The guard
        // limits one call to 4096 steps, about 205 seconds of animation, and the next call carries
        // on from there.
        while (cg.time >= lf->frameTime && guard++ < 4096)
        {
            lf->frameTime = CG_TimeAfter(lf->frameTime, msec);
            lf->frame = lf->frame + 1 > frames - 1 ? 0 : lf->frame + 1;
        }
    }
    // Runs from 1 at the old frame's time to 0 at the new one's: with frames at 1000 and 1050,
    // time 1010 gives 0.8. Equal times would divide by zero and give 0 instead.
    ent->backlerp = lf->frameTime == lf->oldFrameTime
                        ? 0.0f
                        : 1.0f - (float)CG_TimeSince(cg.time, lf->oldFrameTime) /
                                     (float)CG_TimeSince(lf->frameTime, lf->oldFrameTime);
    // the server's frame offset is added wide and the sum held to the int range
    auto offset = [es, frames](int frame)
    {
        long long v = (long long)frame + es->frame;
        // Frame 15 with an offset of 10 makes 25 and wraps to 5. It wraps once, which is enough
        // for offsets from 0 to 20.
        if (v >= frames)
            v -= frames;
        return VKR_HoldToInt(v);
    };
    ent->frame = offset(lf->frame);
    ent->oldframe = offset(lf->oldFrame);
}

namespace
{

void missileTrail(centity_t* cent, int weapon)
{
    int type = cent->currentState.eType;
    // Entity types 22 to 25 always leave the rocket trail, whatever weapon they carry.
    int trail = (type >= 22 && type <= 25) ? 2 : vkr_cg_weapons[weapon].missileTrail;
    switch (trail)
    {
    case 1:
        VKR_CG_GrenadeTrail(cent, nullptr);
        break;
    case 2:
        CG_RocketTrail(cent, nullptr);
        break;
    case 3:
        CG_PyroSmokeTrail(cent, nullptr);
        break;
    case 4:
        VKR_CG_DynamiteTrail(cent, nullptr);
        break;
    default:
        break;
    }
}

void missileLoopSound(centity_t* cent, int weapon, const weaponInfo_t& wi)
{
    const entityState_t* es = &cent->currentState;
    if (!wi.missileSound)
        return;
    vec3_t velocity;
    BG_EvaluateTrajectoryDelta(&es->pos, cg.time, velocity);
    int volume = 255;
    // These two weapons stay silent for the first 300 ms of flight, and for as long as effect1Time
    // is set.
    if (weapon == 55 || weapon == 56)
    {
        long long flight = (long long)cg.time - es->pos.trTime; // any start time of the server
        if (es->effect1Time || flight < 301)
            return;
        if (flight < 375)
            volume = (int)(75.0f / (float)(flight - 300) * 255.0f);
    }
    trap_S_AddLoopingSound(cent->lerpOrigin, velocity, wi.missileSound, volume, 0);
}

// a landmine is seen by its own side, its layer and close, skilled enemies; false hides it
bool landmineLook(centity_t* cent, refEntity_t* ent, const weaponInfo_t& wi)
{
    const entityState_t* es = &cent->currentState;
    int team = itemViewerTeam();
    // Viewers on team 3 see no mines at all.
    if (team == 3)
        return false;
    ent->renderfx = wi.missileRenderfx | 0x30;
    VectorCopy(cent->lerpOrigin, ent->lightingOrigin);
    if (es->teamNum <= 3)
    {
        ent->origin[2] -= 8;
        ent->oldorigin[2] -= 8;
        int local = cg.snap ? cg.snap->ps.clientNum : -1;
        int construction = cgs.media.genericConstructionShader;
        // The comparison gives 2 when otherEntityNum2 is 0 and 1 otherwise, so that one team sees
        // the flag.
        if (team == 2 - (es->otherEntityNum2 != 0))
            CG_DrawMineMarkerFlag(cent, ent, vkr_cg_weapons[26].modModels);
        else if (es->density == local + 1)
            ent->customShader = construction;
        else if (es->modelindex2)
            CG_DrawMineMarkerFlag(cent, ent, vkr_cg_weapons[26].modModels);
        else
        {
            // With none of the earlier cases met, the viewer needs skill level 4 and must be
            // within 256 units.
            int skill = cg.snap ? cgs.clientinfo[cg.snap->ps.clientNum].skill[0] : 0;
            if (skill < 4 || Distance(cg.predictedPlayerEntity.lerpOrigin, cent->lerpOrigin) > 256)
                return false;
            ent->customShader = construction;
        }
    }
    // Values 4 to 7 match neither branch: such a mine is drawn at its own height, with its plain
    // model.
    if (es->teamNum > 7)
    {
        ent->origin[2] -= 8;
        ent->oldorigin[2] -= 8;
    }
    return true;
}

void missileAxis(centity_t* cent, refEntity_t* ent, int weapon)
{
    const entityState_t* es = &cent->currentState;
    vec3_t dir;
    // This weapon points along the path since the last draw, kept in rawOrigin. An all-zero
    // rawOrigin means there is no earlier position yet, and the trajectory's start stands in.
    if (weapon == 60)
    {
        if (cent->rawOrigin[0] == 0 && cent->rawOrigin[1] == 0 && cent->rawOrigin[2] == 0)
            VectorSubtract(cent->lerpOrigin, es->pos.trBase, dir);
        else
            VectorSubtract(cent->lerpOrigin, cent->rawOrigin, dir);
        VectorCopy(cent->lerpOrigin, cent->rawOrigin);
    }
    else
        VectorCopy(es->pos.trDelta, dir);
    bool moving = VectorNormalize2(dir, ent->axis[0]) != 0;
    if (!moving)
        VectorSet(ent->axis[0], 0, 0, 1);
    // A moving missile rolls with the clock, 90 degrees every 360 ms. One at rest takes a fixed
    // angle from es->time, so it lies still.
    float roll = moving ? (float)cg.time / 4 : (float)es->time;
    RotateAroundDirection(ent->axis, roll);
}

} // namespace

void VKR_CG_Missile(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    // The correction is written back to the entity state, so the table lookups below and in the
    // helpers can rely on the range.
    if (es->weapon < 0 || es->weapon >= kWeaponCapacity)
        es->weapon = 0;
    int weapon = es->weapon;
    const weaponInfo_t& wi = cg_weapons[weapon];
    VectorCopy(es->angles, cent->lerpAngles);
    int local = cg.snap ? cg.snap->ps.clientNum : -1;
    // Remembers where and when the viewer's team last had such a missile, one entry per client;
    // the client number is checked because it indexes those arrays.
    if (weapon == 63 && es->otherEntityNum2 && es->teamNum == itemViewerTeam() &&
        es->clientNum >= 0 && es->clientNum < MAX_CLIENTS)
    {
        VectorCopy(cent->lerpOrigin, cg.artilleryRequestPos[es->clientNum]);
        cg.artilleryRequestTime[es->clientNum] = cg.time;
    }
    if (weapon == 27 && es->clientNum == local)
        cg.satchelCharge = cent;

    // Trail, light and sounds come before the model is chosen, so a mine that landmineLook hides
    // or an entity without a model still has them.
    missileTrail(cent, weapon);
    if (wi.missileDlight)
        trap_R_AddLightToScene(cent->lerpOrigin, wi.missileDlight, 1.0f, wi.missileDlightColor[0],
                               wi.missileDlightColor[1], wi.missileDlightColor[2], 0, 0);
    missileLoopSound(cent, weapon, wi);
    if (weapon == 15 && es->teamNum <= 3 && cg_weapons[15].spindownSound)
        trap_S_AddRealLoopingSound(cent->lerpOrigin, vec3_origin, cg_weapons[15].spindownSound, 512,
                                   48, 0);

    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.skinNum = cg.clientFrame & 1;
    VectorCopy(cent->lerpOrigin, ent.origin);
    VectorCopy(cent->lerpOrigin, ent.oldorigin);
    if (es->eType == ET_FLAMEBARREL)
        ent.hModel = cgExplosionMedia.flamebarrel;
    else if (es->eType == ET_FP_PARTS || es->eType == ET_EXPLO_PART)
        ent.hModel = cgs.gameModels[es->modelindex & 255];
    else if (es->eType < 23 || es->eType > 25)
    {
        ent.hModel = wi.missileModel;
        // A mine's teamNum holds more than the side: 1, 5 and 9 all reduce to team 1 and get its
        // skin.
        int team = weapon == 26 ? es->teamNum % 4 : es->teamNum;
        if (team == 1)
            ent.customSkin = wi.missileAxisSkin;
        else if (team == 2)
            ent.customSkin = wi.missileAlliedSkin;
    }
    ent.renderfx = wi.missileRenderfx | 0x10;
    // Has to follow the model and skin choice, because the mine may swap the model for a flag.
    if (weapon == 26 && !landmineLook(cent, &ent, wi))
        return;
    missileAxis(cent, &ent, weapon);
    if (ent.hModel)
    {
        static const vec3_t still = {0, 0, 0};
        CG_AddRefEntityWithPowerups(&ent, es->powerups, 0, es, still);
    }
    if (es->otherEntityNum == 17)
        VKR_CG_DrawSmokeGrenade(cent);
}
