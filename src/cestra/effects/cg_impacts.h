// The impact and bullet renderers: what a shot or an explosive leaves where it meets the
// world or a body. Both read the client through a context record of live pointers, media
// handles and callbacks, which a thin builder fills on the stack for every call.
#pragma once

#include "cg_bullet_replay.h"
#include "cg_fxlib.h"
#include "cg_impact_particles.h"
#include "cg_tracers.h"

// media of impacts and bullets, registered with the other effect media
typedef struct
{
    qhandle_t vkrImpactFlare;
    qhandle_t wakeMarkShaderAnim;
    qhandle_t bulletMarkShader;
    qhandle_t bulletMarkShaderMetal;
    qhandle_t bulletMarkShaderWood;
    qhandle_t bulletMarkShaderGlass;
    qhandle_t burnMarkShader;
    qhandle_t vkrBulletStoneMark;
    qhandle_t vkrKnifeMark;
    qhandle_t vkrBulletStoneExit;
    qhandle_t vkrBulletMetalExit;
    qhandle_t vkrBulletWoodExit;
    qhandle_t dirtParticle1Shader;
    qhandle_t vkrImpactSnow;
    qhandle_t vkrImpactSand;
    qhandle_t vkrImpactGravel;
    qhandle_t vkrImpactSoil;
    qhandle_t vkrImpactSmokePuff3;
    qhandle_t vkrImpactSmokePuff4;
    sfxHandle_t sfx_rockexp;
    sfxHandle_t sfx_rockexpDist;
    sfxHandle_t sfx_rockexpWater;
    // This table holds three variants and the other sound tables of this struct hold five, so a
    // random index must be drawn for the table it is used on.
    sfxHandle_t vkrGrenadeBoost[3];
    sfxHandle_t sfx_grenexpDist;
    sfxHandle_t vkrBulletFence[5];
    sfxHandle_t vkrBulletTin[5];
    sfxHandle_t vkrBulletFoliage[5];
    sfxHandle_t sfx_bullet_metalhit[5];
    sfxHandle_t sfx_bullet_woodhit[5];
    sfxHandle_t sfx_bullet_glasshit[5];
    sfxHandle_t sfx_bullet_stonehit[5];
    sfxHandle_t sfx_bullet_waterhit[5];
    sfxHandle_t sfx_bullet_fleshhit[5];
    sfxHandle_t sfx_dynamiteexp;
    sfxHandle_t sfx_dynamiteexpDist;
    sfxHandle_t sfx_knifehit[5];
    qhandle_t spotLightShader;
    qhandle_t spotLightBeamShader;
} cgImpactMedia_t;

// Single shared instance. The wall context can point at fields in it instead of copying them, so
// it has to outlive any context built from it.
extern cgImpactMedia_t cg_impactMedia;

void VKR_CG_RegisterImpactMedia(void);

// --- the impact renderer
#define VKR_WALL_WEAPON_SLOTS 66

// Most members point at a handle instead of holding it, so the renderer reads the value current at
// the moment of use. The plain int members are copies taken when the record is filled and do not
// follow a later change.
typedef struct
{
    const qhandle_t* explosionFlash;
    const qhandle_t* waterRipple;
    const qhandle_t* bulletDefault;
    const qhandle_t* bulletMetal;
    const qhandle_t* bulletWood;
    const qhandle_t* bulletGlass;
    const qhandle_t* burn;
    const qhandle_t* bulletStone;
    const qhandle_t* knife;
    const qhandle_t* exitStone;
    const qhandle_t* exitMetal;
    const qhandle_t* exitWood;
    const qhandle_t* dirt;
    const qhandle_t* water;
    const qhandle_t* snow;
    const qhandle_t* grass;
    const qhandle_t* mud;
    int rocket[3];
    int rocketFar;
    int mortar[3];
    int mortarFar;
    const sfxHandle_t* explosion;
    const sfxHandle_t* explosionFar;
    const sfxHandle_t* explosionWater;
    int dynamite, dynamiteFar, satchel, satchelFar;
    const sfxHandle_t* grenade;
    const sfxHandle_t* grenadeFar;
    // Each of the five entries points at one handle. Every entry has to be filled on its own,
    // because pointing the first one at the start of a sound table leaves the other four unset.
    const sfxHandle_t* fabricHit[5];
    const sfxHandle_t* metal2Hit[5];
    const sfxHandle_t* strawHit[5];
    const sfxHandle_t* explosive4;
    const sfxHandle_t* explosive30;
    const sfxHandle_t* metalHit[5];
    const sfxHandle_t* woodHit[5];
    const sfxHandle_t* glassHit[5];
    const sfxHandle_t* stoneHit[5];
    const sfxHandle_t* artillery;
    const sfxHandle_t* artilleryFar;
    // Only four entries, one fewer than the hit tables above, so an index drawn from 0 to 4 for
    // those would run past the end here.
    const sfxHandle_t* knifeFlesh[4];
    const sfxHandle_t* knifeWall;
} vkr_wallMedia_t;

typedef struct
{
    // The double indirection lets the record follow a switch to another refdef after it was
    // filled. The inner pointer is const here, so the renderer can read the view pointer but not
    // redirect it.
    refdef_t* const* view;
    const int* time;
    const int* markTime;
    const kboolean* portal;
    const kboolean* forceMarks;
    // Valid indexes run from 0 to 65. The entries are pointers, so the mode is read at the time of
    // the hit, and an entry that was not filled must not be dereferenced.
    const int* weaponMaterialMode[VKR_WALL_WEAPON_SLOTS];
    vkr_wallMedia_t media;
    int (*surfaceType)(int material);
    int (*soundVolume)(const vec3_t origin, float amount, float range, int linear);
    void (*print)(const char* text);
    // The vectors are not const in this signature, so the callee may write to them. Pass a copy
    // where the original is needed again afterwards.
    void (*bulletParticles)(vec3_t origin, vec3_t dir, int speed, int duration, int count,
                            float randScale);
    void (*dirtParticles)(vec3_t origin, vec3_t dir, int speed, int duration, int count,
                          float randScale, float width, float height, float alpha, int shader);
    void (*particle)(vec3_t origin, vec3_t dir, int count, int type, float alpha);
    void (*flatSparks)(const vec3_t origin, const vec3_t dir, int count);
    void (*sparks)(const vec3_t origin, const vec3_t dir, int count);
    void (*explode)(vec3_t origin, vec3_t dir, int mass, int type, int sound, int forceLowGrav,
                    int shader);
    void (*debrisParticles)(vec3_t origin, vec3_t dir, int speed, int duration, int count,
                            float randScale);
    void (*concussion)(const vec3_t origin, int concussionOnly);
    localEntity_t* (*smokePuff)(const vec3_t origin, const vec3_t velocity, float radius, float red,
                                float green, float blue, float alpha, float duration, int startTime,
                                int fadeInTime, int flags, qhandle_t shader);
    // This and the next callback differ only in the last int, an entity number here and a model
    // there. The compiler accepts one in place of the other, so check which is meant.
    int (*pointContents)(const vec3_t point, int passEntity);
    int (*cmPointContents)(const vec3_t point, int model);
    void (*boxTrace)(trace_t* results, const vec3_t start, const vec3_t end, const vec3_t mins,
                     const vec3_t maxs, int model, int brushmask);
    void (*particleExplosion)(const char* animation, const vec3_t origin, const vec3_t velocity,
                              int duration, int sizeStart, int sizeEnd, int dlight);
    void (*debris)(vec3_t origin, vec3_t dir, int speed, int duration, int count);
    void (*ripple)(int shader, vec3_t point, vec3_t dir, int size, int lifetime);
    void (*zenraMark)(qhandle_t shader, const vec3_t origin, const vec3_t dir, float orientation,
                      float red, float green, float blue, float alpha, int alphaFade, float radius,
                      int temporary, int duration);
    // The projection is a vec4_t and the radius comes before the orientation, while zenraMark
    // takes the orientation early and the radius near the end. All of them are floats, so swapped
    // arguments compile without a warning.
    void (*impactMark)(qhandle_t shader, const vec3_t origin, const vec4_t projection, float radius,
                       float orientation, float r, float g, float b, float a, int lifeTime);
    int (*registerShader)(const char* name);
    void (*sound)(vec3_t origin, int entity, int channel, int sound, int volume);
    // The flags sit where sound takes its volume, so turning a call from one into the other means
    // inserting an argument, not appending it.
    void (*soundEx)(vec3_t origin, int entity, int channel, int sound, int flags, int volume);
    // The points pointer carries no length, so count has to agree with the array that is passed.
    void (*projectDecal)(int shader, int count, vec3_t* points, vec4_t projection, vec4_t colour,
                         int life, int fade);
} vkr_wallRendererContext_t;

// The context sits on the caller's stack, so neither ctx nor a pointer to a member of it may be
// kept after the return.
void VKR_CG_MissileHitWall(int weapon, int effectType, vec3_t origin, vec3_t normal,
                           vec3_t direction, unsigned surfaceFlags, int forceEffect,
                           int materialIsType, const vkr_wallRendererContext_t* ctx);
void VKR_CG_GrenadeImpact(int weapon, int effect, vec3_t origin, vec3_t normal, unsigned flags);

// --- the bullet renderer
typedef struct
{
    vkrReplayWallFn_t wall;
    void (*particle)(vec3_t origin, vec3_t dir, int count, int type, float alpha);
    void (*mark)(qhandle_t shader, const vec3_t origin, const vec3_t dir, float orientation,
                 float red, float green, float blue, float alpha, int alphaFade, float radius,
                 int temporary, int duration);
    int (*soundVolume)(const vec3_t origin, float amount, float range, int linear);
    // A copy taken when the record is filled, whereas liveAttenuation further down reads the
    // current value through a pointer. The two can differ if the source changes during the call.
    float attenuation;
    int portal;
    // Points at storage outside the record and is writable, because the record is rebuilt for
    // every call and a value kept inside it would be lost.
    int* lastBloodSpat;
    const float* liveAttenuation;
} vkr_bulletRendererContext_t;

void VKR_CG_Bullet(vec3_t end, int source, vec3_t normal, int flesh, int victim, int other,
                   float water, int seed, int damage, vec3_t suppliedStart, int predicted,
                   const vkr_bulletRendererContext_t* context);
float bulletMarkRadius(void);
float bulletMarkRotation(void);

// --- impact smoke puffs (sparks live in cg_fxlib.h)

// --- blood
void CG_Bleed(const vec3_t origin, int entityNum, const vec3_t color);
void CG_AddBloodTrails(const vec3_t origin, const vec3_t dir, int speed, int duration, int count,
                       const vec3_t color, float randScale);
void CG_GibPlayer(centity_t* cent, const vec3_t playerOrigin, const vec3_t gdir);
void CG_LoseHat(centity_t* cent, const vec3_t dir);
int CG_GetOriginForTag(centity_t* cent, refEntity_t* parent, const char* tagName, int startIndex,
                       vec3_t org, vec3_t axis[3]);

// --- a spotlight's beam, spot, light and corona
void CG_Spotlight(centity_t* cent, const vec4_t color, const vec3_t realstart,
                  const vec3_t lightDir, int segs, float range, int startWidth, float coneAngle,
                  int flags);
