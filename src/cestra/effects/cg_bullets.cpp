// The bullet renderer: one bullet's end point as the player sees and hears it: bubbles through
// water, the wall hit handed to the impact renderer, or the body hit with its blood puffs,
// bleeding, flesh sound and blood splat. CG_VKRBullet builds its context for every bullet.
#include <cmath>
#include <cstring>

#include "bg_public.h"
#include "cg_impacts.h"
#include "cg_lightgrid.h"
#include "cg_weapons.h"
#include "k_math.h"

// Shows and sounds one bullet's end point, for shots the server reports and for those the replay
// predicts. VKR_CG_Bullet first drops shots that are already drawn or hidden, may recompute the
// end for a mounted gun, adds bubbles, and then takes either the wall path or the body path.
// Impacts, particles, marks and volumes go through function pointers in a context that
// CG_VKRBullet fills afresh for each bullet. The mounted and wall paths write to `end`, so callers
// must pass a vector they can spare.
extern vmCvar_t cg_predictBullets, cg_tracerChance;

namespace
{

const int kWorld = 1022;
const int kSolidMask = 0x81;
const int kLiquidMask = 0x38;
const int kFenceMask = 0x10000;
const int kFenceCode = 20;
const int kWaterContents = 32;
const int kSplatMask = 0x04000081;
const int kMountedMask = 0x06000081;
const int kNoBulletsFlag = 0x40000;
const int kMountedFlag = 0x20;

bool BulletEntityValid(int number)
{
    // Entity numbers arrive from outside, so they are checked here before they index cg_entities.
    return number >= 0 && number < MAX_GENTITIES;
}

int BulletLocalClient(void)
{
    return cg.snap ? cg.snap->ps.clientNum : -1;
}

// each coordinate rounded to the whole unit on the side of `to`
void BulletSnapTowards(vec3_t v, const vec3_t to)
{
    for (int i = 0; i < 3; i++)
        v[i] = to[i] > v[i] ? ceilf(v[i]) : floorf(v[i]);
}

// a mounted gun fires from its mount along the player's view, scattered by the seed
void BulletMountedSnap(vec3_t end, int other, int seed)
{
    // cg.snap is read without a test, so the caller must have checked it, as VKR_CG_Bullet does.
    const int mount = cg.snap->ps.viewlocked_entNum;
    if (!BulletEntityValid(mount))
        return;
    vec3_t forward, right, up, muzzle;
    AngleVectors(cg.predictedPlayerState.viewangles, forward, right, up);
    const centity_t* gun = &cg_entities[mount];
    VectorCopy(gun->currentState.pos.trBase, muzzle);
    if (gun->currentState.onFireStart)
        VectorMA(muzzle, 16, up, muzzle);
    // Both draws move the same seed on, so the right offset has to be drawn before the up offset
    // for the scatter to repeat.
    const float rightOffset = K_crandom(&seed) * 100;
    const float upOffset = K_crandom(&seed) * 100;
    VectorMA(muzzle, 8192, forward, end);
    VectorMA(end, rightOffset, right, end);
    VectorMA(end, upOffset, up, end);
    trace_t tr;
    CG_Trace(&tr, muzzle, nullptr, nullptr, end, other, kMountedMask);
    // Snapping back towards the muzzle keeps the new end on the shooter's side of the surface.
    BulletSnapTowards(tr.endpos, muzzle);
    VectorCopy(tr.endpos, end);
}

void BulletBubbles(const vec3_t start, const vec3_t end)
{
    const int startContents = CG_PointContents(start, 0);
    const int endContents = CG_PointContents(end, 0);
    trace_t tr;
    // Equal contents that include water are taken as a path wholly under water, and the bubbles
    // run its full length.
    if (startContents == endContents && (startContents & kWaterContents))
        CG_BubbleTrail(start, end, 0.5f, 8);
    else if (startContents & kWaterContents)
    {
        // Tracing back from the far end finds where the shot left the water, and the bubbles stop
        // there.
        trap_CM_BoxTrace(&tr, end, start, nullptr, nullptr, 0, kWaterContents);
        CG_BubbleTrail(start, tr.endpos, 0.5f, 8);
    }
    else if ((endContents & kWaterContents) && Distance(end, cg.snap->ps.origin) < 1024)
    {
        // A shot from outside bubbles only from the water's surface to its end, and only when that
        // end is within 1024 units of the player.
        trap_CM_BoxTrace(&tr, start, end, nullptr, nullptr, 0, kWaterContents);
        CG_BubbleTrail(end, tr.endpos, 0.5f, 8);
    }
}

void BulletWallHit(vec3_t end, int source, const vec3_t start,
                   const vkr_bulletRendererContext_t* context)
{
    vec3_t muzzle;
    // The muzzle point itself is not used; failing to find one drops the hit unless the local
    // player's PERS_HWEAPON_USE is set.
    if (!CG_CalcMuzzlePoint(source, muzzle) && cg.snap->ps.persistant[PERS_HWEAPON_USE] == 0)
        return;
    vec3_t direction;
    VectorSubtract(end, start, direction);
    VectorNormalizeFast(direction);
    // The end point lies at the surface, so it is pushed 4 units on to make the traces below cross
    // the wall rather than stop just short of it.
    VectorMA(end, 4, direction, end);

    trace_t solid, liquid;
    CG_Trace(&solid, start, nullptr, nullptr, end, 0, kSolidMask);
    CG_Trace(&liquid, start, nullptr, nullptr, end, -1, kLiquidMask);
    // Both traces run along the same segment, so their fractions compare directly. Liquid met
    // first takes the splash, and the early return leaves the wall behind it unmarked.
    if (solid.fraction > liquid.fraction)
    {
        const int volume = context->soundVolume(end, 127, 1200, 0);
        trap_S_StartSoundVControl(end, -1, 0, cg_impactMedia.sfx_bullet_waterhit[CG_FxRand() % 5],
                                  volume);
        context->wall(3, 2, liquid.endpos, liquid.plane.normal, liquid.plane.normal,
                      (unsigned)liquid.surfaceFlags, liquid.entityNum == kWorld, 0);
        return;
    }
    // About one shot in four also looks for a fence in front of the wall; its mark comes on top of
    // the wall's own.
    if (CG_FxRandom() < 0.25f)
    {
        trace_t fence;
        CG_Trace(&fence, start, nullptr, nullptr, end, 0, kFenceMask);
        // The top byte of the flags holds the code, so 0x14000000 gives 20. The unsigned cast
        // keeps a set high bit from spreading during the shift.
        if (fence.fraction < solid.fraction && ((unsigned)fence.surfaceFlags >> 24) == kFenceCode)
            context->wall(3, 1, fence.endpos, fence.plane.normal, direction,
                          (unsigned)fence.surfaceFlags, fence.entityNum == kWorld, 0);
    }
    vec3_t back;
    VectorScale(direction, -1, back);
    context->wall(3, 1, solid.endpos, solid.plane.normal, back, (unsigned)solid.surfaceFlags,
                  solid.entityNum == kWorld, 0);
}

// what a hit of this much damage shows
struct BodyHitClass
{
    int puffCount;
    bool bleed, thirdPuff, sound;
};

BodyHitClass BulletBodyClass(int damage)
{
    // 999 is caught here because it would otherwise land in the heaviest class. Each limit belongs
    // to the class above it: 29 gives 2 puffs, 30 gives 4 and bleeding, 60 adds the third puff.
    if (damage == 999 || damage < 10)
        return {0, false, false, false};
    if (damage < 30)
        return {2, false, false, true};
    if (damage < 60)
        return {4, true, false, true};
    return {6, true, true, true};
}

void BulletFleshSound(int victim, const vkr_bulletRendererContext_t* context)
{
    if (victim == BulletLocalClient())
    {
        // The pointer, when set, gives the value at this moment; the plain field is the fallback.
        // An attenuation of 0.25 plays at 95 of 127.
        const float a = context->liveAttenuation ? *context->liveAttenuation : context->attenuation;
        trap_S_StartSoundVControl(nullptr, victim, 5,
                                  cg_impactMedia.sfx_bullet_fleshhit[CG_FxRand() % 5],
                                  (int)(127 * (1 - a)));
        return;
    }
    vec3_t origin;
    VectorCopy(cg_entities[victim].currentState.origin, origin);
    const int volume = context->soundVolume(origin, 127, 1200, 0);
    // A volume of zero starts no sound, so an inaudible hit takes no channel.
    if (volume)
        trap_S_StartSoundVControl(origin, kWorld, 5,
                                  cg_impactMedia.sfx_bullet_fleshhit[CG_FxRand() % 5], volume);
}

void BulletBloodSplat(const vec3_t end, const vec3_t start, float headDist,
                      const vkr_bulletRendererContext_t* context)
{
    vec3_t direction, far;
    VectorSubtract(end, start, direction);
    VectorNormalize(direction);
    VectorMA(end, 64, direction, far);
    trace_t tr;
    trap_CM_BoxTrace(&tr, end, far, nullptr, nullptr, 0, kSplatMask);
    // A surface within 64 units behind the body is used about half the time, or whenever the hit
    // was within 10 units of the head point. Otherwise the splat falls to the ground up to 64
    // units below, and with no ground there it is left out.
    if (!(tr.fraction < 1 && (CG_FxRandom() > 0.5f || headDist < 10)))
    {
        VectorCopy(end, far);
        far[2] -= 64;
        trap_CM_BoxTrace(&tr, end, far, nullptr, nullptr, 0, kSplatMask);
        if (!(tr.fraction < 1))
            return;
    }
    vec3_t light;
    VKR_CG_LightForParticleDirected(VKR_CG_MapLightGrid(), tr.endpos, tr.plane.normal, light);
    // Radius and rotation are drawn before the call because the order in which arguments are
    // evaluated is not fixed, and repeatable draws need one.
    const float radius = bulletMarkRadius();
    const float rotation = bulletMarkRotation();
    context->mark(cg_fxLibMedia.bloodDotShaders[CG_FxRand() % 5], tr.endpos, tr.plane.normal,
                  rotation, light[0], light[1], light[2], 1.0f, 1, radius, 0, CG_BloodDecalLife());
    *context->lastBloodSpat = cg.time;
}

void BulletBodyHit(const vec3_t end, int source, int victim, int damage, const vec3_t start,
                   const vkr_bulletRendererContext_t* context)
{
    if (!BulletEntityValid(victim))
        return;
    const BodyHitClass hit = BulletBodyClass(damage);
    centity_t* body = &cg_entities[victim];
    // Bodies numbered from MAX_CLIENTS up are not players and do not bleed, though they still get
    // puffs and sound.
    if (hit.bleed && victim < MAX_CLIENTS)
    {
        vec3_t light;
        VKR_CG_LightForParticleSimple(VKR_CG_MapLightGrid(), end, light);
        CG_Bleed(end, victim, light);
    }
    vec3_t direction;
    VectorSubtract(end, start, direction);
    VectorNormalize(direction);
    const float dx = body->currentState.pos.trBase[0] - end[0];
    const float dy = body->currentState.pos.trBase[1] - end[1];
    // The level distance from the hit to the body's origin, 5 for offsets of 3 and 4, carries the
    // puffs from the skin to about the middle of the body.
    const float dist = sqrtf(dx * dx + dy * dy);
    vec3_t p, tag;
    VectorMA(end, dist, direction, p);
    VectorScale(direction, dist, tag);
    CG_GetOriginForTag(body, &body->pe.headRefEnt, "tag_mouth", 0, tag, nullptr);
    tag[2] += 5;
    // The distance is measured from a point 5 units above the mouth tag, and it decides whether
    // BulletBloodSplat must use the surface behind.
    const float headDist = Distance(tag, p);

    vec3_t back, ahead;
    VectorScale(direction, -1, back);
    VectorCopy(direction, ahead);
    context->particle(p, back, hit.puffCount, 16, 0.75f + 0.75f * CG_FxRandom());
    context->particle(p, ahead, 0, 16, 0.75f + 0.75f * CG_FxRandom());
    if (hit.thirdPuff)
    {
        VectorScale(direction, -1, back);
        context->particle(p, back, 0, 16, 0.75f + 0.75f * CG_FxRandom());
    }
    if (hit.sound)
        BulletFleshSound(victim, context);
    vec3_t muzzle;
    if (cg_blood.integer && CG_CalcMuzzlePoint(source, muzzle))
        BulletBloodSplat(end, start, headDist, context);
}

} // namespace

float bulletMarkRadius(void)
{
    // Runs from 8 to 16 units, both ends included.
    return 8 + 8 * CG_FxRandom();
}

float bulletMarkRotation(void)
{
    return 360 * CG_FxRandom();
}

void VKR_CG_Bullet(vec3_t end, int source, vec3_t normal, int flesh, int victim, int other,
                   float water, int seed, int damage, vec3_t suppliedStart, int predicted,
                   const vkr_bulletRendererContext_t* context)
{
    (void)normal, (void)water;
    if (context->portal)
        CG_Printf("ZENRA PORTAL: CG_Bullet\n");
    if (!predicted && source == BulletLocalClient() && cg_predictBullets.integer > 0)
        return; // drawn by the replay already
    // The range test has to come first, since `source` indexes the entity array.
    if (BulletEntityValid(source) && (cg_entities[source].currentState.eFlags & kNoBulletsFlag))
        return;
    vec3_t start;
    VectorCopy(suppliedStart, start);
    if (cgs.antilag && cg.snap && other == cg.snap->ps.clientNum && BulletEntityValid(other) &&
        (cg_entities[other].currentState.eFlags & kMountedFlag))
        BulletMountedSnap(end, other, seed);
    vec3_t muzzle;
    // cg_tracerChance acts as a switch here, not as odds: with a positive value, a bullet whose
    // shooter has a muzzle point goes to the bubble test.
    if (source >= 0 && cg_tracerChance.value > 0 && cg.snap && CG_CalcMuzzlePoint(source, muzzle))
        BulletBubbles(start, end);
    if (!flesh)
    {
        // BulletWallHit reads the snapshot unchecked, so without one the hit is not drawn.
        if (cg.snap)
            BulletWallHit(end, source, start, context);
        return;
    }
    BulletBodyHit(end, source, victim, damage, start, context);
}

// --- the builder

namespace
{

// the builder's own record of the last splat; nothing reads it back
int bulletLastBloodSpat;

void BulletParticle(vec3_t origin, vec3_t dir, int count, int type, float alpha)
{
    // The handles are matched to the fields by position, so reordering vkr_impactParticleMedia_t
    // would swap the shaders silently.
    const vkr_impactParticleMedia_t media = {cg_fxMedia.bloodTrailShader,
                                             cg_impactMedia.vkrImpactSmokePuff3,
                                             cg_impactMedia.vkrImpactSmokePuff4};
    VKR_CG_ParticleTest(origin, dir, count, type, alpha, &media);
}

int BulletSoundVolume(const vec3_t origin, float amount, float range, int linear)
{
    // The context's order is amount, range, linear, while CG_SoundVolume takes linear first.
    return CG_SoundVolume(origin, linear, amount, range);
}

void BulletMark(qhandle_t shader, const vec3_t origin, const vec3_t dir, float orientation,
                float red, float green, float blue, float alpha, int alphaFade, float radius,
                int temporary, int duration)
{
    CG_ZenraImpactMark(shader, origin, dir, orientation, red, green, blue, alpha, alphaFade, radius,
                       temporary, duration);
}

} // namespace

void CG_VKRBullet(vec3_t end, int source, vec3_t normal, int flesh, int victim, int other,
                  float water, int seed, int damage, vec3_t start, int predicted)
{
    vkr_bulletRendererContext_t context;
    // Zeroing first means a context field added later reads as null or 0 until it is set here.
    std::memset(&context, 0, sizeof(context));
    context.wall = CG_VKRMissileHitWall;
    context.particle = BulletParticle;
    context.mark = BulletMark;
    context.soundVolume = BulletSoundVolume;
    context.attenuation = vkrFlash.deafness;
    context.portal = cg.vkrPortalScopeRendering;
    context.lastBloodSpat = &bulletLastBloodSpat;
    // Points at the same value that `attenuation` copied, so a change after this line is still
    // heard.
    context.liveAttenuation = &vkrFlash.deafness;
    VKR_CG_Bullet(end, source, normal, flesh, victim, other, water, seed, damage, start, predicted,
                  &context);
}
