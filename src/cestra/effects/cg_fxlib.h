// The effect library: fragments (casings, gibs, debris) that fall, bounce, sound and break,
// the volume rule of world sounds, and the flashbang's blindness and deafness.
#pragma once

#include "cg_effects.h"
#include "cg_lightgrid.h"

extern vmCvar_t cg_blood, cg_bloodTime, cg_brassTime;

// media handles of these effects, filled at start-up
#define BRASSSOUND_METAL 0
#define BRASSSOUND_SOFT  1
#define BRASSSOUND_STONE 2
#define BRASSSOUND_WOOD  3
#define BRASSSOUND_MAX   4

typedef struct
{
    sfxHandle_t sfx_brassSound[BRASSSOUND_MAX][3];
    sfxHandle_t sfx_rubbleBounce[3];
    sfxHandle_t vkrGlassFallSounds[3];
    sfxHandle_t vkrCasingSounds[5][2][4];
    sfxHandle_t flameCrackSound;
    qhandle_t onFireShader;
    qhandle_t onFireShader2;
    qhandle_t bloodDotShaders[5];
    qhandle_t vkrImpactFlare;
    sfxHandle_t vkrDeafBeep;
    qhandle_t smallgunBrassModel;
    qhandle_t machinegunBrassModel;
    qhandle_t shotgunBrassModel;
    qhandle_t panzerfaustBrassModel;
    qhandle_t vkrFlatSparkShader;
    qhandle_t smokePuffRageProShader;
    sfxHandle_t minePrimedSound;
} cgFxLibMedia_t;

extern cgFxLibMedia_t cg_fxLibMedia;

void VKR_CG_RegisterFxLibMedia(void);

// --- fragments
typedef void (*vkrEvaluateTrajectoryFn_t)(const trajectory_t* tr, int atTime, vec3_t result,
                                          kboolean isAngle, int splinePath, float gravityScale);
typedef void (*vkrBounceSoundFn_t)(localEntity_t* le, trace_t* trace);

typedef struct
{
    int sizeVariant;
    float gravityScale;
    vkrEvaluateTrajectoryFn_t evaluateTrajectory;
    vkrBounceSoundFn_t bounceSound;
} vkr_fragmentContext_t;

typedef struct
{
    vec3_t listener;
    int distanceVariant;
    float attenuation;
    int disabled;
    int soundVariant;
    sfxHandle_t brass[BRASSSOUND_MAX][3];
    sfxHandle_t rubble[3];
    sfxHandle_t type6[3];
    sfxHandle_t casing[5][2][4];
    sfxHandle_t type12;
} vkr_fragmentSoundContext_t;

void VKR_CG_AddFragment(localEntity_t* le, const vkr_fragmentContext_t* context);
void CG_BloodTrail(localEntity_t* le);
void CG_FragmentBounceMark(localEntity_t* le, trace_t* trace);
void VKR_CG_FragmentBounceMark(localEntity_t* le, trace_t* trace, int* lastBloodMark);
// life of a blood decal in ms: cg_bloodTime seconds, held to the int range
int CG_BloodDecalLife(void);
void CG_FragmentBounceSound(localEntity_t* le, trace_t* trace);
int VKR_CG_SoundVolume(const vec3_t origin, int volume, float range, int linear,
                       const vkr_fragmentSoundContext_t* context);
// the module-wide time of the last blood mark, cleared with the effects
void CG_ResetFragmentMarks(void);

// the debris burst of a breaking fragment (entity presentation)
void CG_Explodef(vec3_t origin, vec3_t dir, int mass, int type, qhandle_t sound, int forceLowGrav,
                 qhandle_t shader);

// --- impact sparks (intensity and shader arguments are not read: the module's own are used)
void VKR_CG_FlatSparks(const vec3_t origin, const vec3_t direction, int count, float intensity,
                       qhandle_t shader);
void VKR_CG_GlowSparks(const vec3_t origin, const vec3_t direction, int count, float intensity,
                       qhandle_t shader);
void CG_FlatSparks(const vec3_t origin, const vec3_t direction, int count);
void CG_GlowSparks(const vec3_t origin, const vec3_t direction, int count);

// --- shell casings
typedef struct
{
    int weapon;
    vec3_t entityVelocity;
    int sizeVariant;
} vkr_brassContext_t;

// where the local player's view weapon drew its casing tag this frame
extern vec3_t ejectBrassCasingOrigin;

localEntity_t* VKR_CG_AddEjectBrass(refEntity_t* parent, centity_t* cent,
                                    const vkr_brassContext_t* context, kboolean localPlayer,
                                    kboolean cachedOrigin);
void CG_MachineGunEjectBrass(centity_t* cent);
void CG_MachineGunEjectBrassNew(centity_t* cent);
void CG_PanzerFaustEjectBrass(centity_t* cent);
void brassTransformVelocity(const vec3_t velocity, vec3_t axes[3], float scale, vec3_t result);

// --- puffs, bubbles and smoke trails
localEntity_t* CG_SmokePuff(const vec3_t origin, const vec3_t velocity, float radius, float red,
                            float green, float blue, float alpha, float duration, int startTime,
                            int fadeInTime, int flags, qhandle_t shader);
void CG_GetWindVector(vec3_t direction);
struct weaponInfo_s;
void CG_PyroSmokeTrail(centity_t* ent, const struct weaponInfo_s* wi);

// --- smoke grenade cloud and the (empty) smoke sprite pool
extern qhandle_t smokeShaders[4];
void VKR_CG_RegisterSmokeMedia(void);
void VKR_CG_DrawSmokeGrenade(centity_t* cent);
void VKR_CG_SmokeGrenadeExtended(const vkr_lightGrid_t* grid, int now, int start, kboolean large,
                                 const vec3_t origin, const vec3_t forward, vec3_t cachedColor,
                                 const qhandle_t shaders[4]);
void SmokeLight(const vkr_lightGrid_t* grid, const vec3_t point, const vec3_t cached, vec3_t color,
                vec3_t sum, int* count);
void InitSmokeSprites(void);
void CG_AddSmokeSprites(void);

// --- view kicks and camera shake
void CG_RumbleEfx(float pitch, float yaw);
void CG_ApplyCameraShakeToVec(vec3_t origin);

// --- flashbang
typedef struct
{
    int blindUntil;
    int blindActive;
    int deafUntil;
    float deafness;
} vkrFlashState_t;

extern vkrFlashState_t vkrFlash;

void VKR_CG_FlashBang(const vec3_t origin, int concussionOnly);
void VKR_CG_ResetFlash(void);
void VKR_CG_DrawFlashBang(void);
void VKR_CG_UpdateFlashRinging(void);
