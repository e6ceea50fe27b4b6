// Effects of guns that are not held in the hands: the flash and light of mounted machine
// guns and tank guns, the mortar's muzzle blast, the flamethrower's flame, and the smoke
// puffs that rise from a hot muzzle.
#include <cstdlib>
#include <cstring>

#include "cg_effects.h"
#include "cg_weapons.h"

// Flashes and lights are submitted straight to the renderer's scene, so they last one frame and
// the caller repeats them while the effect should show. CG_RegisterWeaponFxMedia has to run first,
// because the three flash effects share one model handle through addMuzzleFlash. Guns are found
// either by an entity number stored on the player or tank, or by searching the snapshot with
// CG_SnapshotEntityFor. Both ways yield null for a missing entity, and the effect is then left
// out.
#define RF_MUZZLE_FLASH     32
#define MOUNTED_FLASH_AHEAD 40
#define FLAME_WEAPON        66

cgWeaponFxMedia_t cg_weaponFxMedia;

namespace
{
// The first index is the team number minus one, as grenadeWarning uses it, so the rows must keep
// the order of the team numbers. The second index is a random variant.
const char* const roundWarningNames[2][2] = {
    {"sound/chat/specops/32a.wav", "sound/chat/specops/32b.wav"},
    {"sound/chat/allies/32a.wav", "sound/chat/allies/32b.wav"}};

// Turns an entity number into a pointer. Numbers outside the entity array give null, which callers
// test before they read.
centity_t* entityAt(int number)
{
    return (number >= 0 && number < MAX_GENTITIES) ? &cg_entities[number] : nullptr;
}

void addMuzzleFlash(const vec3_t origin, const vec3_t axis[3])
{
    refEntity_t flash;
    std::memset(&flash, 0, sizeof(flash));
    flash.reType = RT_MODEL;
    flash.renderfx = RF_MUZZLE_FLASH;
    flash.hModel = cg_weaponFxMedia.mg42muzzleflash;
    VectorCopy(origin, flash.origin);
    VectorCopy(origin, flash.oldorigin);
    AxisCopy(axis, flash.axis);
    trap_R_AddRefEntityToScene(&flash);
}
} // namespace

void CG_RegisterWeaponFxMedia(void)
{
    // Clearing first leaves zero in members that are not registered below; gunSound takes a zero
    // handle as silence.
    std::memset(&cg_weaponFxMedia, 0, sizeof(cg_weaponFxMedia));
    cg_weaponFxMedia.hMountedFPMG42 = trap_R_RegisterModel("models/multiplayer/mg42/v_mg42.md3");
    cg_weaponFxMedia.hMountedFPBrowning =
        trap_R_RegisterModel("models/multiplayer/browning/tankmounted.md3");
    cg_weaponFxMedia.mg42muzzleflash =
        trap_R_RegisterModel("models/weapons2/machinegun/mg42_flash.md3");
    // the shots of the mounted guns: the emplacement and tank machine gun, the tank's browning
    cg_weaponFxMedia.hWeaponSnd = trap_S_RegisterSound("sound/weapons/mg42/mg42_fire.wav", kfalse);
    cg_weaponFxMedia.hWeaponSnd_2 =
        trap_S_RegisterSound("sound/weapons/browning/browning_fire.wav", kfalse);
    for (int team = 0; team < 2; team++)
        for (int v = 0; v < 2; v++)
            cg_weaponFxMedia.vkrRoundWarning[team][v] =
                trap_S_RegisterSound(roundWarningNames[team][v], kfalse);
    cg_weaponFxMedia.vkrImpactSmokePuff3 = trap_R_RegisterShader("impactSmokePuff3");
    cg_weaponFxMedia.vkrImpactSmokePuff4 = trap_R_RegisterShader("impactSmokePuff4");
}

centity_t* CG_MountedGunTank(const centity_t* player)
{
    return entityAt(player->tagParent);
}

kboolean CG_MountedGunIsBrowning(const centity_t* player)
{
    // Two links are followed: the player's tagParent to the tank, then the tank's tankparent to
    // the entity whose density bit 8 marks the browning. A broken link counts as not a browning.
    const centity_t* tank = CG_MountedGunTank(player);
    const centity_t* gun = tank ? entityAt(tank->tankparent) : nullptr;
    return (gun && (gun->currentState.density & 8)) ? ktrue : kfalse;
}

void CG_GunSmokePuff(const vec3_t origin, int lifetime, int velocity, float alpha, float size)
{
    CG_ParticleImpactSmokePuffExtended(cgs.media.smokeParticleShader, origin, lifetime, velocity,
                                       20, 30, alpha, size);
}

void CG_MortarEFX(centity_t* cent)
{
    // The two bits are independent: 1 asks for smoke, 2 for flash and light, and both may be set
    // in one call.
    const int bits = cent->currentState.density;
    if (bits & 1)
        CG_ParticleImpactSmokePuff(cg_fxMedia.smokePuffShader, cent->lerpOrigin);
    if (!(bits & 2))
        return;
    // a random value of 0 would divide by zero: it counts as 1, the brightest flash
    int r = std::rand() & 31;
    // With r = 8 the intensity is 1.75; r = 1 gives the peak of 8.75, and r = 31 about 1.01.
    float intensity = 8.0f / (float)(r ? r : 1) + 0.75f;
    trap_R_AddLightToScene(cent->lerpOrigin, 256, intensity, 1, 1, 1, 0, 0);
    vec3_t axis[3];
    // The flash is turned by the viewer's angles, not by those of the mortar.
    AnglesToAxis(cg.refdefViewAngles, axis);
    addMuzzleFlash(cent->lerpOrigin, axis);
}

void CG_MG42EFX(centity_t* cent)
{
    // The barrel supplies the position and cent the direction. Without a barrel in the snapshot
    // nothing is drawn.
    const centity_t* barrel = CG_SnapshotEntityFor(ET_MG42_BARREL, cent->currentState.number);
    if (!barrel)
        return;
    vec3_t forward, origin, axis[3];
    AngleVectors(cent->lerpAngles, forward, nullptr, nullptr);
    VectorMA(barrel->lerpOrigin, MOUNTED_FLASH_AHEAD, forward, origin);
    AnglesToAxis(cent->lerpAngles, axis);
    addMuzzleFlash(origin, axis);
    trap_R_AddLightToScene(origin, 320, 1.25f, 1.0f, 0.6f, 0.23f, 0, 0);
}

void CG_AddMountedGunFlash(centity_t* cent)
{
    const centity_t* tank = CG_MountedGunTank(cent);
    if (!tank)
        return;
    // Position and axes are read as stored on the tank entity, so they must be up to date before
    // this call.
    addMuzzleFlash(tank->mountedMG42Flash.origin, tank->mountedMG42Flash.axis);
    trap_R_AddLightToScene(tank->mountedMG42Flash.origin, 320, 1.25f, 1.0f, 0.6f, 0.23f, 0, 0);
}

void CG_FlamethrowerFlame(centity_t* cent, vec3_t origin)
{
    if (cent->currentState.weapon != FLAME_WEAPON)
        return;
    CG_FireFlameChunks(cent, origin, cent->lerpAngles, 1.0f, ktrue);
}

// the snapshot entity of `type` whose other entity is `other`; the last one wins
centity_t* CG_SnapshotEntityFor(int type, int other)
{
    if (!cg.snap)
        return nullptr;
    centity_t* found = nullptr;
    int count = cg.snap->numEntities;
    // The count is held to the array size before it bounds the loop.
    if (count > MAX_ENTITIES_IN_SNAPSHOT)
        count = MAX_ENTITIES_IN_SNAPSHOT;
    for (int i = 0; i < count; i++)
    {
        const entityState_t* es = &cg.snap->entities[i];
        if (es->eType == type && es->otherEntityNum == other)
            if (centity_t* cent = entityAt(es->number))
                found = cent;
    }
    return found;
}
