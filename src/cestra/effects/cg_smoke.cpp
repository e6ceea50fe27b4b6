// The smoke grenade's cloud, rebuilt every frame from its start time with seeded draws so a
// frame at one time always shows the same cloud, lit from the map's light grid; and the
// smoke sprite pool, which nothing fills.
#include <cmath>
#include <cstring>

#include "cg_fxlib.h"
#include "cg_lightgrid.h"
#include "cg_players.h"

// Draws a smoke cloud as at most 22 sprites: four lobes of three and ten outer ones.
// VKR_CG_DrawSmokeGrenade supplies the view and the entity's state to VKR_CG_SmokeGrenadeExtended,
// which places each sprite, ages it with SmokeGroupAlive, lights it with SmokeLight and submits it
// through SmokeSprite. Between frames only the cloud's colour is kept, in the entity, and it
// drifts towards the light found at the sprites. VKR_CG_RegisterSmokeMedia has to fill the shader
// table before a cloud is drawn. The separate sprite pool needs InitSmokeSprites before
// CG_AddSmokeSprites has a list to walk.
qhandle_t smokeShaders[4];

namespace
{

const float kSmokeLobes[4][3] = {
    {0, 0, 0.5f}, {-0.866f, 0.5f, 0.2f}, {0.866f, 0.5f, 0.2f}, {0, -1, 0.2f}};
// Directions, normalised before use. The order matters: the loop treats entries 0 to 5 as the low
// ring and those from 6 on as the upper part.
const float kSmokeOuter[10][3] = {{1, 0, 0.2f},           {0.5f, 0.866f, 0.2f},
                                  {-0.5f, 0.866f, 0.2f},  {-1, 0, 0.2f},
                                  {-0.5f, -0.866f, 0.2f}, {0.5f, -0.866f, 0.2f},
                                  {0.866f, 0.5f, 1.4f},   {-0.866f, 0.5f, 1.4f},
                                  {0, -1, 1.4f},          {0, 0, 1}};
const int kSmokeGroupLife = 35000;
// Turns milliseconds into the cloud's own time. 35000 * 0.0002 = 7 is exactly where the fade in
// SmokeGroupAlive reaches 0, so this, kSmokeGroupLife and that 7 must change together.
const float kSmokeClock = 0.0002f;
// Below 255, so a light of 1 gives a byte of 204.
const float kSmokeColorScale = 204;

// one sprite group's age: false while it waits for its delay or after its life
struct SmokeGroup
{
    float growth;
    float fade;
};

bool SmokeGroupAlive(int age, int* seed, SmokeGroup* group)
{
    // The first draw from a fresh seed, taken even when the group is not alive. The same seed
    // gives the same delay each frame; a draw put before it would change the whole cloud.
    const int delay = (int)(500 * K_random(seed));
    if (!(delay < age && age < delay + kSmokeGroupLife))
        return false;
    const float t = (float)(age - delay) * kSmokeClock;
    // Fast at first, then slower: growth is 1 after 5 seconds and 2 after 20.
    group->growth = sqrtf(t);
    // Stays at 1 until t is 5, which is 25 seconds, then falls to 0.5 at t 6 and 0 at t 7.
    group->fade = (7 - t) / 2;
    if (group->fade > 1)
        group->fade = 1;
    return true;
}

void SmokeSprite(qhandle_t shader, const vec3_t origin, float radius, float rotation,
                 const vec3_t light, float fade)
{
    refEntity_t re;
    std::memset(&re, 0, sizeof(re));
    re.reType = RT_SPRITE;
    re.customShader = shader;
    re.radius = radius;
    re.rotation = rotation;
    VectorCopy(origin, re.origin);
    re.shaderRGBA[0] = (byte)CG_ColorByte((kext_t)light[0] * kSmokeColorScale);
    re.shaderRGBA[1] = (byte)CG_ColorByte((kext_t)light[1] * kSmokeColorScale);
    re.shaderRGBA[2] = (byte)CG_ColorByte((kext_t)light[2] * kSmokeColorScale);
    re.shaderRGBA[3] = (byte)CG_ColorByte((kext_t)fade * 255);
    trap_R_AddRefEntityToScene(&re);
}

float SmokeRotation(int* seed, float growth, float spin)
{
    // The two draws are in separate statements because their order within one expression would not
    // be fixed, and the angle could then differ between builds.
    const float base = 180 * K_crandom(seed);
    return base + spin * growth * K_crandom(seed);
}

} // namespace

void VKR_CG_RegisterSmokeMedia(void)
{
    smokeShaders[0] = trap_R_RegisterShader("m83Smoke");
    smokeShaders[1] = trap_R_RegisterShader("m83Smoke2");
    smokeShaders[2] = trap_R_RegisterShader("m83Smoke3");
    smokeShaders[3] = trap_R_RegisterShader("m83Smoke4");
}

void SmokeLight(const vkr_lightGrid_t* grid, const vec3_t point, const vec3_t cached, vec3_t color,
                vec3_t sum, int* count)
{
    VKR_CG_LightForParticleSimple(grid, point, color);
    if (trap_CM_PointContents(point, 0) & 1)
    {
        VectorCopy(cached, color); // inside a wall: the cloud's own colour
        return;
    }
    (*count)++;
    // The sum takes the light as sampled, before it is mixed with the cached colour. Points inside
    // walls add to neither sum nor count.
    VectorAdd(sum, color, sum);
    for (int i = 0; i < 3; i++)
        color[i] = (color[i] + cached[i]) / 2;
}

void VKR_CG_SmokeGrenadeExtended(const vkr_lightGrid_t* grid, int now, int start, kboolean large,
                                 const vec3_t origin, const vec3_t forward, vec3_t cachedColor,
                                 const qhandle_t shaders[4])
{
    const int age = VKR_HoldToInt((long long)now - start); // a start from long ago
    const float R = large ? 137.5f : 110.0f;
    // Half of R times the growth of a group without delay: 55 units for R 110 at 5 seconds. The
    // age must not be negative, which the caller ensures by returning before the start time.
    const float spread = R * sqrtf((float)age * kSmokeClock) * 0.5f;
    vec3_t sum = {0, 0, 0}, light;
    int count = 0;
    SmokeGroup group;

    for (int i = 0; i < 4; i++)
    {
        const float f = 0.5f - 0.125f * (float)i;
        vec3_t dir, center;
        VectorCopy(kSmokeLobes[i], dir);
        // The first lobe keeps its length of 0.5, so it rises only half as far as the others move.
        if (i > 0)
            VectorNormalize(dir);
        VectorMA(origin, spread, dir, center);
        SmokeLight(grid, center, cachedColor, light, sum, &count);

        // Seeded from the start time and the index alone, so each frame repeats the same draws.
        int seed = start + 327 * i;
        if (SmokeGroupAlive(age, &seed, &group))
        {
            const float rotation = SmokeRotation(&seed, group.growth, 150);
            SmokeSprite(shaders[0], center, R * group.growth * 0.5f, rotation, light, group.fade);
        }
        seed = start + 327 * i + 754;
        if (SmokeGroupAlive(age, &seed, &group))
        {
            // The pair sits in front of and behind the lobe along the view direction. A larger f
            // moves it further out and makes it smaller: f 0.5 scales the radius by 0.866, f 0.125
            // by 0.992.
            const float radius = sqrtf(1 - f * f) * R * group.growth * 0.5f;
            const float offset = R * f * group.growth * 0.85f;
            vec3_t p;
            VectorMA(center, offset, forward, p);
            SmokeSprite(shaders[0], p, radius, SmokeRotation(&seed, group.growth, 150), light,
                        group.fade);
            VectorMA(center, -offset, forward, p);
            SmokeSprite(shaders[0], p, radius, SmokeRotation(&seed, group.growth, 150), light,
                        group.fade);
        }
    }

    for (int i = 0; i < 10; i++)
    {
        int seed = start + 127 * i;
        if (!SmokeGroupAlive(age, &seed, &group))
            continue;
        const float size = R * group.growth;
        // With R 110 and growth 1 the low ring lies 88 units out and the upper sprites 61.6.
        float distance = 0.8f * size;
        qhandle_t shader = i <= 5 ? shaders[0] : shaders[1];
        float radius = 0.4f * size;
        float rotation = 0;
        if (i <= 5)
            rotation = SmokeRotation(&seed, group.growth, 300);
        else
        {
            if (K_random(&seed) > 0.5f)
                shader = shaders[2];
            distance *= 0.7f;
        }
        // A draw of 0.5 gives 1.5 * 2/3 = 1 and leaves the radius unchanged.
        radius = (1 + K_random(&seed)) * radius * 2 / 3;
        vec3_t dir, p;
        VectorCopy(kSmokeOuter[i], dir);
        VectorNormalize(dir);
        VectorMA(origin, distance, dir, p);
        SmokeLight(grid, p, cachedColor, light, sum, &count);
        SmokeSprite(shader, p, radius, rotation, light, group.fade);
    }

    // Moves the kept colour a tenth of the way per call: cached 0.5 with an average of 1 becomes
    // 0.55, which the next call uses. With every point inside a wall the colour stays, and there
    // is no division by zero.
    if (count > 0)
        for (int i = 0; i < 3; i++)
            cachedColor[i] = 0.9f * cachedColor[i] + 0.1f * sum[i] / (float)count;
}

void VKR_CG_DrawSmokeGrenade(centity_t* cent)
{
    const vkr_lightGrid_t* grid = VKR_CG_MapLightGrid();
    if (!grid || cg.time < cent->currentState.time)
        return;
    const refdef_t* view = cg.refdef_current ? cg.refdef_current : &cg.refdef;
    VKR_CG_SmokeGrenadeExtended(grid, cg.time, cent->currentState.time, vkrSmokeNewBBox != 0,
                                cent->lerpOrigin, view->viewaxis[0], cent->vkrSmokeColor,
                                smokeShaders);
}

// --- the smoke sprite pool: kept empty, walked every view

#define MAX_SMOKESPRITES 512

namespace
{

struct SmokeSpriteRecord
{
    SmokeSpriteRecord* next;
    SmokeSpriteRecord* prev;
    vec3_t pos;
    float radius;
    int birthTime;
};

SmokeSpriteRecord smokeSpritePool[MAX_SMOKESPRITES];
// The head of a ring that links to itself when empty. Static storage leaves next null, which is
// how CG_AddSmokeSprites can tell that InitSmokeSprites has not run.
SmokeSpriteRecord smokeSpritesActive;
SmokeSpriteRecord* smokeSpritesFree;

} // namespace

void InitSmokeSprites(void)
{
    std::memset(smokeSpritePool, 0, sizeof(smokeSpritePool));
    smokeSpritesActive.next = smokeSpritesActive.prev = &smokeSpritesActive;
    smokeSpritesFree = smokeSpritePool;
    // Stops one short, so the last record keeps the null from the memset and ends the free chain.
    for (int i = 0; i < MAX_SMOKESPRITES - 1; i++)
        smokeSpritePool[i].next = &smokeSpritePool[i + 1];
}

void CG_AddSmokeSprites(void)
{
    if (!smokeSpritesActive.next)
        return; // not initialised yet
    for (SmokeSpriteRecord* s = smokeSpritesActive.next; s != &smokeSpritesActive; s = s->next)
    {
        refEntity_t re;
        std::memset(&re, 0, sizeof(re));
        re.reType = RT_SPRITE;
        re.radius = s->radius;
        VectorCopy(s->pos, re.origin);
        trap_R_AddRefEntityToScene(&re);
    }
}
