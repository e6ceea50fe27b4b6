// Weapons in hand: the media records of every weapon number, read from the weapon media
// files, the first- and third-person weapon, firing sounds and the view kick.
#pragma once

#include <cstdlib>
#include <initializer_list>

#include "bg_items.h"
#include "bg_weapondefs.h"
#include "cg_local.h"

#define W_TP_MODEL         0
#define W_FP_MODEL         1
#define W_PU_MODEL         2
#define W_NUM_TYPES        3
#define W_MAX_PARTS        7
#define W_MAX_MOD_MODELS   6
#define W_MAX_FLASH_SOUNDS 4

typedef animation_t vkr_weaponAnimation_t;

typedef struct
{
    int model;
    int skin[3]; // default, axis, allied
} vkr_weaponModel_t;

typedef struct
{
    char tagName[64];
    int model;
    int skin[3];
    int portalScope;
    int noPortalScope;
    int tacView;
    int noTacView;
    int modFlags;
} vkr_partModel_t;

typedef struct
{
    int registered;
    vkr_weaponAnimation_t animations[MAX_WP_ANIMATIONS];
    int handsModel;
    int standModel;
    int droppedAnglesHack;
    vkr_weaponModel_t weaponModel[W_NUM_TYPES];
    vkr_partModel_t partModels[W_NUM_TYPES][W_MAX_PARTS];
    int flashModel[W_NUM_TYPES];
    int modModels[W_MAX_MOD_MODELS];
    vec3_t flashDlightColor;
    int flashSound[W_MAX_FLASH_SOUNDS];
    int flashEchoSound[W_MAX_FLASH_SOUNDS];
    int lastShotSound[W_MAX_FLASH_SOUNDS];
    int weaponIcon;
    int weaponSelectedIcon;
    int unknown_e8c;
    int missileModel;
    int missileAlliedSkin;
    int missileAxisSkin;
    int missileSound;
    int missileTrail; // 0 none, 1 grenade, 2 rocket, 3 pyro smoke, 4 dynamite
    float missileDlight;
    vec3_t missileDlightColor;
    int missileRenderfx;
    vec3_t gunViewOffset;
    vec3_t gunViewAimOffset;
    vec3_t gunViewAngles;
    float foreShorten;
    int tagsInMain;
    int portalScopeWidth;
    int flashReverbVolume;
    char deployMenuShortName[64];
    char deployMenuDescription[64];
    char deployMenuType[64];
    int ejectBrass; // 0 none, 1 machine-gun casing, 2 launcher casing
    int readySound;
    int firingSound;
    int overheatSound;
    int reloadSound;
    int reloadFastSound;
    int spinupSound;
    int spindownSound;
    int switchSound;
} vkr_weaponInfo_t;

typedef struct
{
    qhandle_t model;
    qhandle_t skin[3];
} weaponModel_t;

typedef struct
{
    char tagName[64];
    qhandle_t model;
    qhandle_t skin[3];
} partModel_t;

typedef struct weaponInfo_s
{
    kboolean registered;
    animation_t weapAnimations[MAX_WP_ANIMATIONS];
    qhandle_t handsModel;
    qhandle_t standModel;
    kboolean droppedAnglesHack;
    weaponModel_t weaponModel[W_NUM_TYPES];
    partModel_t partModels[W_NUM_TYPES][W_MAX_PARTS];
    qhandle_t flashModel[W_NUM_TYPES];
    qhandle_t modModels[W_MAX_MOD_MODELS];
    vec3_t flashDlightColor;
    sfxHandle_t flashSound[W_MAX_FLASH_SOUNDS];
    sfxHandle_t flashEchoSound[W_MAX_FLASH_SOUNDS];
    sfxHandle_t lastShotSound[W_MAX_FLASH_SOUNDS];
    qhandle_t weaponIcon[2];
    qhandle_t ammoIcon;
    qhandle_t missileModel;
    qhandle_t missileAlliedSkin;
    qhandle_t missileAxisSkin;
    sfxHandle_t missileSound;
    void (*missileTrailFunc)(centity_t*, const struct weaponInfo_s*);
    float missileDlight;
    vec3_t missileDlightColor;
    int missileRenderfx;
    void (*ejectBrassFunc)(centity_t*);
    sfxHandle_t readySound;
    sfxHandle_t firingSound;
    sfxHandle_t overheatSound;
    sfxHandle_t reloadSound;
    sfxHandle_t reloadFastSound;
    sfxHandle_t spinupSound;
    sfxHandle_t spindownSound;
    sfxHandle_t switchSound;
} weaponInfo_t;

typedef struct
{
    int weapindex;
    const char* desc;
    const char* description;
    const char* category;
} weaponType_t;

extern vkr_weaponInfo_t vkr_cg_weapons[VKR_WEAPON_CAPACITY];
extern weaponInfo_t cg_weapons[VKR_WEAPON_CAPACITY];
extern const weaponType_t weaponTypes[];

// --- weapon media files
// every weapon record empty, as start-up finds them
void CG_ClearWeaponMedia(void);
void CG_LoadGearDef(void);
void VKR_CG_RegisterWeapon(int weaponNum, int force);
int VKR_CG_RegisterWeaponFromWeaponFile(const char* filename, vkr_weaponInfo_t* info);
int VKR_CG_ParseWeaponConfig(const char* filename, vkr_weaponInfo_t* info);
// a diagnostic line, cut to DIAGNOSTIC_SIZE - 1 characters
#define DIAGNOSTIC_SIZE 1024
void FormatDiagnostic(char* destination, const char* format, ...) PRINTF_LIKE(2, 3);

// --- registration and banks
void CG_RegisterWeapon(int weaponNum, kboolean force);
kboolean CG_WeaponIndex(int weapnum, int* bank, int* cycle);
int getEquivWeapon(int weapnum);

// --- weapon selection
int VKR_CG_WeaponTimeDelta(int newer, int older);
kboolean CG_WeaponSelectable(int weapon);
kboolean CG_WeaponHasAmmo(int weapon);
void CG_PlaySwitchSound(int lastweap, int newweap);
void CG_NextWeap(kboolean switchBanks);
void CG_OutOfAmmoChange(kboolean allowforceswitch);
void CG_WeaponBank_f(void);
void CG_Weapon_f(void);
void CG_LastWeaponUsed_f(void);
void CG_NextWeaponInBank_f(void);
void CG_PrevWeaponInBank_f(void);
void CG_PrevWeap(kboolean switchBanks);
int getPrevBankWeap(int bank, int cycle, kboolean sameBankPosition);
void CG_AltWeapon_f(void);

// the weapon cycle of "weapnext"/"weapprev" and its bar: the frame state it reads and writes
typedef struct
{
    kboolean hasSnapshot;
    int snapshotFlags;
    int snapshotPmFlags;
    int time;
    int weaponSelectTime;
    int snapshotWeaponState;
    int predictedWeaponState;
    int snapshotWeapon;
    int predictedWeapon;
    int cycleTime;
    int cycleOffset;
    int weaponSelect;
    int cycleSelected;
    int buttons;
    int cycleDelay;
} vkr_weaponCycle_t;

// what the bar asks of the client: which weapons can be picked, how they are drawn, the change
typedef struct
{
    kboolean (*selectable)(int weapon);
    float (*width)(int weapon);
    void (*border)(float x, float y, float w, float h, const vec4_t colour);
    void (*text)(float x, float y, const vec4_t colour, int weapon);
    void (*finish)(int oldWeapon, int newWeapon);
} vkr_weaponCycleServices_t;

// the selection that marks an open cycle
#define VKR_WEAPON_CYCLE_MARKER 56

void VKR_CG_CycleWeaponCommand(vkr_weaponCycle_t* cycle, int direction);
void VKR_CG_DrawWeaponCycle(vkr_weaponCycle_t* cycle, const vkr_weaponCycleServices_t* services,
                            float x, float y, const vec4_t colour);
void CG_NextWeaponBar_f(void);
void CG_PrevWeaponBar_f(void);

// --- tag placement and weapon animation
void CG_PositionEntityOnTag(refEntity_t* entity, const refEntity_t* parent, const char* tagName,
                            int startIndex, const vec3_t offset);
void CG_PositionRotatedEntityOnTag(refEntity_t* entity, const refEntity_t* parent,
                                   const char* tagName);
void CG_PositionRotatedEntityOnTagOffset(refEntity_t* entity, const refEntity_t* parent,
                                         const char* tagName, const vec3_t offset);
void CG_PositionEntityOnMixedTag(refEntity_t* entity, const refEntity_t* parent,
                                 const char* firstTag, const char* secondTag, int startIndex,
                                 const vec3_t offset);
void VKR_CG_RunWeapLerpFrame(const animation_t* animations, lerpFrame_t* lf, int newAnimation,
                             float speedScale, int raiseAnimation);
void VKR_CG_SetWeapLerpFrameAnimation(const animation_t* animations, lerpFrame_t* lf, int number);
void VKR_CG_ClearWeapLerpFrame(const animation_t* animations, lerpFrame_t* lf, int number);
void CG_ClearWeapLerpFrame(const weaponInfo_t* wi, lerpFrame_t* lf, int number);
void VKR_CG_WeaponAnimation(int number, const animation_t* animations, int* oldFrame, int* frame,
                            float* backlerp, int raiseAnimation);
kboolean VKR_CG_GetPartFramesFromWeap(const lerpFrame_t* lf, refEntity_t* part,
                                      const refEntity_t* parent, int partId,
                                      const animation_t* animations);
kboolean CG_GetPartFramesFromWeap(centity_t* cent, refEntity_t* part, const refEntity_t* parent,
                                  int partId, const weaponInfo_t* wi);
void CG_StartWeaponAnim(int anim);
void CG_ContinueWeaponAnim(int anim);

// --- the view weapon's motion: sway, bob, kick, posture, lean and its offset in the hands
typedef struct
{
    int time;
    int weapon;
    int eFlags;
    int thirdPerson;
    int weaponState;
    float mountedPitch;
    float viewOrigin[3];
    float viewAxis[3][3];
    float viewAngles[3];
    float gunViewAngles[3];
    int postureModified;
    int proneMovingTime;
    int stanceTime;
    int duckTime;
    int flags_3407dfb0;
    int pmFlags;
    float lean;
    int aiming;
    int leanTime;
    int shotTime;
    int count_3407dff8;
    int scopeEnabled;
    int firemodeTime;
    float speed;
    float bobSin;
    int bobCycle;
    int swayTime;
    float priorForward[3];
    float swayHorizontal;
    float swayVertical;
    float velocity[3];
    int proneTime;
    int stepTime;
    int scale_3407dfbc;
    int scale_3407dfc0;
    int landTime;
    float stepChange;
    float landChange;
    int developer;
    float developerAngles[3];
    float tacticalScale;
    int tacticalPitch;
    int tacticalYaw;
    float kickAngles[3];
} vkr_weaponPosition_t;

typedef struct
{
    int time;
    int aimTime;
    int aiming;
    int secondaryAiming;
    int secondaryAimTime;
    int developer;
    int gunPosition;
    float developerOffset[3];
    float gunViewOffset[3];
    float gunAimOffset[3];
} vkr_weaponOffset_t;

void VKR_CG_CalculateWeaponPosition(vkr_weaponPosition_t* s, vec3_t origin, vec3_t angles);
void VKR_CG_ZenraFPWeaponOffset(int weapon, const vkr_weaponOffset_t* s, const vec3_t axis[3],
                                vec3_t offset, vec3_t secondaryOffset, float* tacticalScale,
                                const float* legacyStack);

// --- firing
void CG_FireWeapon(centity_t* cent);
kboolean CG_CalcMuzzlePoint(int entityNum, vec3_t muzzle);
int CG_SoundVolume(const vec3_t origin, int linear, float amount, float range);
void CG_WeaponFireRecoil(int weapon);
void CG_AddWeaponWithPowerups(refEntity_t* gun, int powerups, playerState_t* ps, centity_t* cent);

void CG_ZenraEffectSound(centity_t* cent, int volume);
void CG_VKRFireSound855(centity_t* cent, vkr_weaponInfo_t* weapon, int* sounds);
int CG_VKRFireWarningVolume853(void);
void CG_VKRSoundZonePosition856(vec3_t position, float distance);

// --- mounted guns, mortar and flamethrower effects
typedef struct
{
    qhandle_t hMountedFPMG42;
    qhandle_t hMountedFPBrowning;
    qhandle_t mg42muzzleflash;
    sfxHandle_t hWeaponSnd;            // a mounted machine gun's shot
    sfxHandle_t hWeaponSnd_2;          // the same, for the tank's browning
    sfxHandle_t vkrRoundWarning[2][2]; // by team 1 and 2, two variants each
    qhandle_t vkrImpactSmokePuff3;
    qhandle_t vkrImpactSmokePuff4;
} cgWeaponFxMedia_t;

extern cgWeaponFxMedia_t cg_weaponFxMedia;
// the handles of media start-up registered, taken again by name
void CG_RegisterWeaponFxMedia(void);
// a player on a tank: the tank is its tag parent, the gun the tank's own parent mover
centity_t* CG_MountedGunTank(const centity_t* player);
kboolean CG_MountedGunIsBrowning(const centity_t* player);
void CG_MortarEFX(centity_t* cent);
void CG_MG42EFX(centity_t* cent);
// the snapshot entity of `type` whose other entity is `other`; the last one wins
centity_t* CG_SnapshotEntityFor(int type, int other);
void CG_FlamethrowerFlame(centity_t* cent, vec3_t origin);
// the flash of a mounted tank gun seen from outside, with its light
void CG_AddMountedGunFlash(centity_t* cent);
// a puff of gun smoke rising from a muzzle
void CG_GunSmokePuff(const vec3_t origin, int lifetime, int velocity, float alpha, float size);

// --- the view weapon and the weapon a player holds
void CG_UpdatePredictedPlayerEntity(const playerState_t* ps);
void CG_AddViewWeapon(playerState_t* ps);
void CG_CalculateWeaponPosition(vec3_t origin, vec3_t angles);
void CG_WeaponAnimation(playerState_t* ps, weaponInfo_t* weapon, int* oldFrame, int* frame,
                        float* backlerp);
void CG_SetSniperZoom(int lastweap, int newweap);
void CG_AddPlayerWeapon(refEntity_t* parent, playerState_t* ps, centity_t* cent);
void VKR_CG_WeaponSwitchPose(refEntity_t* entity, int animation);
int VKR_WeaponFlashColor(float exposure);

// --- small helpers of the weapon files
inline bool CG_WeaponIn(int weapon, std::initializer_list<int> list)
{
    for (int w : list)
        if (w == weapon)
            return true;
    return false;
}

// the host's 15-bit random number as 0..1
inline float CG_RandomUnit(void)
{
    return (float)(std::rand() & 0x7fff) / 32767.0f;
}

// the definition of a weapon number; an empty one outside the table
inline const vkr_weaponDef_t* CG_WeaponDefinition(int weapon)
{
    static const vkr_weaponDef_t none = {};
    return (weapon >= 0 && weapon < VKR_WEAPON_CAPACITY) ? &weaponDef[weapon] : &none;
}
