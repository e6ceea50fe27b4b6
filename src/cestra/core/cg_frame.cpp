// The frame driver: one call per rendered frame updates cvars, takes snapshots, predicts the
// local player, builds the view, runs the room-acoustics probe and the zone ambience, adds
// the view overlays, submits the scene and hands the host the next user command's values.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cg_display.h"
#include "cg_hud.h"
#include "cg_effects.h"
#include "cg_fxlib.h"
#include "cg_local.h"
#include "cg_overlays.h"
#include "cg_scene.h"
#include "cg_voicechat.h"
#include "cg_soundscript.h"
#include "cg_speakers.h"
#include "cg_weapons.h"

#define ROOM_PROBE_MSEC 100
// The reach of one probe ray, and so the largest span that a first ray can report.
#define ROOM_RAY_LENGTH 2048
// Scales an eye ray whose direction is not normalised, so slanted rays reach further: a sideways
// offset of 0.5 gives about 9159 units.
#define EYE_RAY_LENGTH  8192

// --- the level clock

int CG_TimeAfter(int time, int msec)
{
    // Adding as unsigned wraps round at the end of the range, where signed addition would be
    // undefined behaviour.
    return (int)((unsigned)time + (unsigned)msec);
}

int CG_TimeSince(int later, int earlier)
{
    // Correct across the wrap as long as the true gap is below 2^31 ms. From 2147483598 to
    // -2147483598, for example, the result is 100. Compare times through this difference, not with
    // < on the raw values.
    return (int)((unsigned)later - (unsigned)earlier);
}

// --- room probe (every 100 ms)

namespace
{
// The sums of one probe over its 32 traces. The bounds are relative to the ray's starting corner
// and begin at zero, so low stays at or below 0 and high at or above it.
struct roomSample_t
{
    vec3_t low, high;
    float distance;
    int hard;
    int sky;
};

// Evenly spread from -1 to 1. The mask keeps 15 bits, which the C library's generator is sure to
// supply.
float randomUnit(void)
{
    return 2.0f * ((float)(std::rand() & 0x7fff) / 32767.0f - 0.5f);
}
} // namespace

// Starts from a random direction and pushes one component by 1, so that component lands between 0
// and 2 on the chosen side and the ray leans that way. Axis 3 means downward and needs its own
// branch, since signs has just three entries.
void CG_VKRRoomRay(vec3_t direction, const float signs[3], int axis)
{
    for (int i = 0; i < 3; i++)
        direction[i] = randomUnit();
    if (axis == 3)
        direction[2] -= 1;
    else
        direction[axis] += signs[axis];
    VectorNormalize(direction);
}

// Mirrors the direction about a surface and expects a unit normal: a ray going (0, 0, -1) onto a
// floor with normal (0, 0, 1) leaves as (0, 0, 1).
void CG_VKRReflectRoomRay(vec3_t direction, const vec3_t normal)
{
    float d = -2.0f * DotProduct(direction, normal);
    VectorMA(direction, d, normal, direction);
}

kboolean CG_VKRRoomLess(float left, float right)
{
    return left < right ? ktrue : kfalse;
}

// The top byte is the material. The mask ignores one bit of it, so the first test matches 5 and 7;
// with the two others, 5, 7, 10 and 13 count as soft. Working unsigned keeps the shift from
// dragging in the sign bit.
static kboolean softMaterial(int surfaceFlags)
{
    unsigned flags = (unsigned)surfaceFlags;
    unsigned material = flags >> 24;
    return ((flags & 0xFD000000u) == 0x05000000u || material == 10 || material == 13) ? ktrue
                                                                                      : kfalse;
}

// Widens the bounds and returns the straight distance from the corner to the trace's end. For a
// bounced ray that is still measured from the first corner, not along the path.
static float collectRoomTrace(const trace_t* trace, const vec3_t corner, roomSample_t* sample)
{
    vec3_t span;
    VectorSubtract(trace->endpos, corner, span);
    for (int a = 0; a < 3; a++)
    {
        if (span[a] < 0)
        {
            if (CG_VKRRoomLess(span[a], sample->low[a]))
                sample->low[a] = span[a];
        }
        else if (CG_VKRRoomLess(sample->high[a], span[a]))
            sample->high[a] = span[a];
    }
    // A trace that ran its full length met nothing and counts as neither sky nor hard.
    if (trace->fraction < 1)
    {
        if (trace->surfaceFlags & CG_SURF_SKY)
            sample->sky++;
        else if (!softMaterial(trace->surfaceFlags))
            sample->hard++;
    }
    return VectorLength(span);
}

// Sends two traces for each of four lean directions from four corners around the player, 32 in
// all, then blends the sums into the running averages.
static void probeRoom(const vec3_t origin)
{
    static const vec3_t zero = {0, 0, 0};
    roomSample_t sample;
    std::memset(&sample, 0, sizeof(sample));
    for (int i = 0; i < 4; i++)
    {
        // The corners run through (-,-), (-,+), (+,-) and (+,+), 15 units out on each axis. The
        // third sign is positive, so axis 2 leans upward.
        float signs[3] = {(i == 0 || i == 1) ? -1.0f : 1.0f, (i & 1) ? 1.0f : -1.0f, 1.0f};
        vec3_t corner = {origin[0] + 15 * signs[0], origin[1] + 15 * signs[1], origin[2]};
        for (int a = 0; a < 4; a++)
        {
            vec3_t dir, end;
            trace_t first, second;
            CG_VKRRoomRay(dir, signs, a);
            VectorMA(corner, ROOM_RAY_LENGTH, dir, end);
            CG_Trace(&first, corner, zero, zero, end, cg.snap->ps.clientNum, CG_MASK_SOLID);
            float d = collectRoomTrace(&first, corner, &sample);
            // A wall hit is followed by its reflection, which finds surfaces hidden from the
            // corner. Sky or open space has nothing to bounce off, so a second random ray is sent
            // instead.
            if (first.fraction < 1 && !(first.surfaceFlags & CG_SURF_SKY))
            {
                CG_VKRReflectRoomRay(dir, first.plane.normal);
                VectorMA(first.endpos, ROOM_RAY_LENGTH, dir, end);
                CG_Trace(&second, first.endpos, zero, zero, end, cg.snap->ps.clientNum,
                         CG_MASK_SOLID);
            }
            else
            {
                CG_VKRRoomRay(dir, signs, a);
                VectorMA(corner, ROOM_RAY_LENGTH, dir, end);
                CG_Trace(&second, corner, zero, zero, end, cg.snap->ps.clientNum, CG_MASK_SOLID);
            }
            d += collectRoomTrace(&second, corner, &sample);
            sample.distance += d;
        }
    }
    // One third new and two thirds old, so a single odd probe cannot swing the result: an extent
    // going from 300 to 600 reads about 400 after one probe.
    for (int a = 0; a < 3; a++)
        cg.vkrRoomExtent[a] =
            0.3333f * (sample.high[a] - sample.low[a]) + 0.6667f * cg.vkrRoomExtent[a];
    // The sum over 32 traces is divided by 8, so a mean span of 50 units settles at 200. Hardness
    // is divided by 16 below, which makes 0.8 mean 13 or more hard hits of 32. The sky count is
    // left unscaled.
    cg.vkrRoomDistance = 0.3333f * sample.distance * 0.125f + 0.6667f * cg.vkrRoomDistance;
    cg.vkrRoomSky = 0.3333f * sample.sky + 0.6667f * cg.vkrRoomSky;
    cg.vkrRoomHardness = 0.3333f * sample.hard * 0.0625f + 0.6667f * cg.vkrRoomHardness;
}

static void chooseEnvironment(const vec3_t origin)
{
    // Each probe casts a vote worth one third and the old votes fade to two thirds. After a long
    // steady spell, a new kind stands at 0.33 against 0.67 after one probe and at 0.56 against
    // 0.44 after the second, so a change takes two probes, about 200 ms.
    for (int i = 0; i < 4; i++)
        cg.vkrRoomWeights[i] *= 0.6667f;
    // The first matching test wins, and 0 remains for a room that fits none of them.
    int kind = 0;
    if (cg.vkrRoomDistance < 200 && cg.vkrRoomHardness > 0.8f)
        kind = 1;
    else if (cg.vkrRoomDistance > 400 && cg.vkrRoomSky >= 1)
        kind = 3;
    else if (cg.vkrRoomExtent[2] < 150 && cg.vkrRoomHardness > 0.8f &&
             cg.vkrRoomExtent[0] + cg.vkrRoomExtent[1] > 600)
        kind = 2;
    cg.vkrRoomWeights[kind] += 0.3333f;

    int best = 0;
    for (int i = 1; i < 4; i++)
        if (cg.vkrRoomWeights[i] > cg.vkrRoomWeights[best])
            best = i;
    cg.vkrSoundEnvironment = best;

    // The contents at the player override the vote for this probe but leave the weights alone, so
    // the voted kind returns as soon as the player is out.
    int contents = CG_PointContents(origin, -1);
    if (contents & 0x2000)
        cg.vkrSoundEnvironment = 0;
    else if (contents & 0x200)
        cg.vkrSoundEnvironment = 3;
}

// Uses two banks: the new zone is written to the idle one, which then becomes active, while the
// old one stays intact so that CG_ZenraSndEnvironment can fade it out.
void CG_VKRSetSoundZone(const entityState_t* es)
{
    int active = cg.vkrSoundZoneActive;
    // The scan names the same zone again and again. Without this return the fade would restart
    // with each probe. A zone is recognised by its first sound and its volume alone.
    if (cg.vkrSoundZoneSounds[active][0] == es->onFireEnd &&
        cg.vkrSoundZoneVolume[active] == es->onFireStart)
        return;
    int bank = active ^ 1;
    cg.vkrSoundZoneSounds[bank][0] = es->onFireEnd;
    cg.vkrSoundZoneSounds[bank][1] = es->modelindex2;
    cg.vkrSoundZoneEffects[bank][0] = es->otherEntityNum;
    cg.vkrSoundZoneEffects[bank][1] = es->effect3Time;
    cg.vkrSoundZoneVolume[bank] = es->onFireStart;
    cg.vkrSoundZoneActive = bank;
    cg.vkrSoundZoneTransitionTime = cg.time;
}

static void silenceSoundZone(void)
{
    // Activates an empty bank by the same switch, so the old sounds fade out instead of stopping
    // dead.
    int bank = cg.vkrSoundZoneActive ^ 1;
    cg.vkrSoundZoneSounds[bank][0] = cg.vkrSoundZoneSounds[bank][1] = 0;
    cg.vkrSoundZoneEffects[bank][0] = cg.vkrSoundZoneEffects[bank][1] = 0;
    cg.vkrSoundZoneVolume[bank] = 0;
    cg.vkrSoundZoneActive = bank;
    cg.vkrSoundZoneTransitionTime = cg.time;
}

// Picks the zone to be heard and refreshes the light values. It compares the environment chosen
// just before, so it must run after chooseEnvironment.
static void scanEnvironments(const vec3_t origin)
{
    cg.vkrEnvironmentOutdoor = 0;
    cg.vkrEnvironmentDefault = 0;
    const entityState_t* global = nullptr;
    const entityState_t* closest = nullptr;
    const entityState_t* selected = nullptr;
    float closestDist = 100000000, selectedDist = 100000000;
    for (int i = 0; i < MAX_GENTITIES; i++)
    {
        const centity_t* cent = &cg_entities[i];
        const entityState_t* es = &cent->currentState;
        if (es->eType != ET_ENVIRONMENT || !cent->currentValid)
            continue;
        // The global entity supplies the light fractions (a stored 51 becomes 0.2) and never
        // competes by distance.
        if (es->otherEntityNum2 == 1)
        {
            global = es;
            cg.vkrEnvironmentOutdoor = es->frame / 255.0f;
            cg.vkrEnvironmentDefault = es->effect2Time / 255.0f;
            cg.vkrEnvironmentSun = es->nextWeapon / 255.0f;
            continue;
        }
        float dist = Distance(origin, cent->lerpOrigin);
        // Two searches run side by side: the nearest zone with density 0 at any distance, and the
        // nearest one whose own radius holds the player. The second is preferred below.
        if (es->density == 0 && dist < closestDist)
        {
            closestDist = dist;
            closest = es;
        }
        if (dist <= es->dmgFlags && dist < selectedDist)
        {
            selectedDist = dist;
            selected = es;
        }
    }
    const entityState_t* zone = selected ? selected : closest;
    // outdoors the global environment is the zone chosen; silence only where none was
    if (cg.vkrSoundEnvironment == 3 && global && global->onFireEnd >= 0 && !selected)
        CG_VKRSetSoundZone(global);
    else if (zone)
        CG_VKRSetSoundZone(zone);
    else if (cg.vkrSoundZoneSounds[cg.vkrSoundZoneActive][0] == (global ? global->onFireEnd : -1))
        silenceSoundZone();
    if (zone && zone->effect2Time)
        cg.vkrEnvironmentDefault = 1;
}

// Casts nine rays in a cross and four diagonals around the view direction. Sky hits are counted
// and surface hits add their brightness; CG_DrawScreenFade divides both by 9.
void CG_SampleEyeLighting(void)
{
    static const float side[9] = {0, -0.25f, 0.25f, -0.25f, 0.25f, -0.5f, 0.5f, 0, 0};
    static const float up[9] = {0, 0.15f, 0.15f, -0.15f, -0.15f, 0, 0, -0.3f, 0.3f};
    static const vec3_t zero = {0, 0, 0};
    cg.vkrEyeProbeReset[0] = cg.vkrEyeProbeReset[1] = 0;
    cg.vkrEyeSkySamples = 0;
    cg.vkrEyeSurfaceSamples = 0;
    const refdef_t* rd = &cg.refdef;
    for (int i = 0; i < 9; i++)
    {
        vec3_t dir, end;
        for (int k = 0; k < 3; k++)
            dir[k] = rd->viewaxis[0][k] + rd->viewaxis[1][k] * side[i] + rd->viewaxis[2][k] * up[i];
        VectorMA(rd->vieworg, EYE_RAY_LENGTH, dir, end);
        trace_t tr;
        CG_Trace(&tr, rd->vieworg, zero, zero, end, cg.snap->ps.clientNum, CG_MASK_SOLID);
        if (tr.surfaceFlags & CG_SURF_SKY)
        {
            cg.vkrEyeSkySamples++;
            continue;
        }
        vec3_t point, light;
        // Lifts the sample 8 units off the surface so that the light is not read at the wall
        // itself.
        VectorMA(tr.endpos, 8, tr.plane.normal, point);
        VKR_CG_LightForPointDirected(point, tr.plane.normal, light);
        float brightest = light[0] > light[1] ? light[0] : light[1];
        if (light[2] > brightest)
            brightest = light[2];
        cg.vkrEyeSurfaceSamples += brightest;
    }
}

void CG_ZenraSndEffects(void)
{
    // the level clock may pass the int range: differences and the next time wrap with it
    if (VKR_CG_WeaponTimeDelta(cg.vkrSoundSampleTime, cg.time) > 0)
        return;
    // Counted from now, not from the time that was due, so a long frame is not followed by a burst
    // of catch-up probes.
    cg.vkrSoundSampleTime = (int)((unsigned)cg.time + ROOM_PROBE_MSEC);
    VectorCopy(cg.snap->ps.origin, cg.vkrSoundLastOrigin);
    // The order matters: the probe's averages feed the choice, and the scan reads the chosen
    // environment.
    probeRoom(cg.snap->ps.origin);
    chooseEnvironment(cg.snap->ps.origin);
    scanEnvironments(cg.snap->ps.origin);
    if (cg_dynamicEye.value > 0 && cg.vkrEyeScale > 0)
        CG_SampleEyeLighting();
}

// --- zone ambience (every frame)

void CG_AmbientLoopOrigin(vec3_t point, kboolean rightEar)
{
    // viewaxis[1] points to the left, so the right ear needs the negative offset.
    VectorMA(cg.refdef.vieworg, rightEar ? -64.0f : 64.0f, cg.refdef.viewaxis[1], point);
}

int CG_AmbientLoopVolume(int bank, float gain)
{
    return VKR_HoldFloatToInt(gain * (1.0f - VKR_CG_Deafness()) *
                              (float)cg.vkrSoundZoneVolume[bank]);
}

static sfxHandle_t zoneSound(int index)
{
    return (index > 0 && index < 256) ? cgs.gameSounds[index] : 0;
}

static void playBank(int bank, float gain)
{
    static const vec3_t still = {0, 0, 0};
    vec3_t left, right;
    CG_AmbientLoopOrigin(left, kfalse);
    CG_AmbientLoopOrigin(right, ktrue);
    int volume = CG_AmbientLoopVolume(bank, gain);
    trap_S_AddLoopingSound(left, still, zoneSound(cg.vkrSoundZoneSounds[bank][0]), volume, 0);
    trap_S_AddLoopingSound(right, still, zoneSound(cg.vkrSoundZoneSounds[bank][1]), volume, 0);
}

void CG_ZenraSndEnvironment(void)
{
    int active = cg.vkrSoundZoneActive, other = active ^ 1;
    if (!cg.vkrSoundZoneSounds[0][0] && !cg.vkrSoundZoneSounds[1][0])
        return;
    int elapsed = VKR_CG_WeaponTimeDelta(cg.time, cg.vkrSoundZoneTransitionTime);
    // A linear crossfade over one second: 250 ms after a switch the active bank plays at 0.25 and
    // the old one at 0.75.
    float blend = elapsed >= 1000 ? 1.0f : elapsed * 0.001f;
    if (cg.vkrSoundZoneSounds[active][0])
        playBank(active, blend);
    if (blend < 1 && cg.vkrSoundZoneSounds[other][0])
        playBank(other, 1 - blend);
}

void CG_UnderwaterSounds(void)
{
    static const vec3_t still = {0, 0, 0};
    trap_S_AddLoopingSound(cg.snap->ps.origin, still, cgs.media.underWaterSound, 65791, 0);
}

// --- view overlays

void CG_DamageBlendBlob(void)
{
    if (cgs.glconfig.hardwareType == GLHW_RAGEPRO)
        return;
    for (int i = 0; i < MAX_VIEW_DAMAGE; i++)
    {
        viewDamage_t* vd = &cg.viewDamage[i];
        if (!vd->damageValue)
            continue;
        int elapsed = VKR_CG_WeaponTimeDelta(cg.time, vd->damageTime);
        // Frees the slot when its time is over or the clock has stepped back. Getting past this
        // also proves that the duration is above 0, so the division below is sound.
        if (elapsed <= 0 || elapsed >= vd->damageDuration)
        {
            vd->damageValue = 0;
            continue;
        }
        // A hit with no offset draws no blob, but its slot stays in use until it expires.
        if (vd->damageX == 0 && vd->damageY == 0)
            continue;
        refEntity_t ent;
        std::memset(&ent, 0, sizeof(ent));
        ent.reType = RT_SPRITE;
        ent.renderfx = 4;
        VectorMA(cg.refdef.vieworg, 8, cg.refdef.viewaxis[0], ent.origin);
        VectorMA(ent.origin, -8 * vd->damageX, cg.refdef.viewaxis[1], ent.origin);
        VectorMA(ent.origin, 8 * vd->damageY, cg.refdef.viewaxis[2], ent.origin);
        float frac = (float)elapsed / vd->damageDuration;
        // The sprite grows from half to full size over its life. The sine of the hit's start time
        // is constant for that hit, so each keeps its own scale between 0.75 and 1.25 without
        // flickering.
        ent.radius = 0.4f * vd->damageValue * (0.5f + 0.5f * frac) *
                     (0.75f + 0.5f * std::fabs(std::sin((float)vd->damageTime)));
        // Spreads five pictures over the life: a fraction of 0.5 gives 2.45 and picture 2. The
        // clamp below keeps the index inside the array.
        int frame = VKR_HoldFloatToInt(std::floor(4.9f * frac));
        ent.customShader = cgs.media.viewBloodAni[frame < 0 ? 0 : (frame > 4 ? 4 : frame)];
        ent.shaderRGBA[0] = ent.shaderRGBA[1] = ent.shaderRGBA[2] = 255;
        float alpha = cg_bloodDamageBlend.value;
        alpha = alpha > 0 ? (alpha > 1 ? 1 : alpha) : 0; // not a number: no blend
        ent.shaderRGBA[3] = (byte)(255 * alpha);
        trap_R_AddRefEntityToScene(&ent);
    }
}

void CG_DrawScreenFade(void)
{
    if (cg_dynamicEye.value <= 0 || cg.vkrEyeScale <= 0)
    {
        cg.vkrScopeLightBoost = 0;
        return;
    }
    // Averages the nine rays and stretches 0.15 through 1 onto 0 through 1, so dim surroundings
    // count as dark.
    float surface = (cg.vkrEyeSurfaceSamples / 9.0f - 0.15f) * 1.17647f;
    if (surface < 0)
        surface = 0;
    float sky = (1 - cg.vkrEyeSky) * cg.vkrEyeSkySamples / 9.0f + 0.2f * cg.vkrEyeFlare;
    float target = surface + sky;
    if (target > 1)
        target = 1;

    int elapsed = VKR_CG_WeaponTimeDelta(cg.time, cg.vkrEyeTime);
    cg.vkrEyeTime = cg.time;
    // The linear value takes 2 seconds to go from dark to light at 0.0005 per ms, and 8 seconds to
    // go back at 0.000125. The target caps both moves, so it cannot overshoot.
    if (cg.vkrEyeLinear < target)
    {
        cg.vkrEyeLinear += 0.0005f * elapsed;
        if (cg.vkrEyeLinear > target)
            cg.vkrEyeLinear = target;
    }
    else if (cg.vkrEyeLinear > target)
    {
        cg.vkrEyeLinear -= 0.000125f * elapsed;
        if (cg.vkrEyeLinear < target)
            cg.vkrEyeLinear = target;
    }
    if (cg.vkrEyeLinear < 0)
        cg.vkrEyeLinear = 0;

    float t = elapsed / 1000.0f;
    // The first terms of the series for e^-t, close enough for short frames: 100 ms gives 0.905,
    // so about a tenth of the gap to the target is closed.
    float f = 1 - t + t * t / 2;
    if (f < 0)
        f = 0;
    cg.vkrEyeSmooth = f * cg.vkrEyeSmooth + (1 - f) * target;
    if (cg.vkrEyeSmooth < 0)
        cg.vkrEyeSmooth = 0;

    float strength = cg_dynamicEye.value * cg.vkrEyeScale;
    if (strength > 1)
        strength = 1;
    // Averages the two adaptations: at 0.2 and 0.4 the boost is 0.7 of the strength. Both are held
    // at 0 or above and the strength at 1 or below, so the boost times 255 fits a byte.
    float boost = strength * (1 - 0.5f * (cg.vkrEyeSmooth + cg.vkrEyeLinear));
    cg.vkrScopeLightBoost = boost;
    if (!(boost > 0)) // a setting that is not a number lights nothing
        return;
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.reType = RT_SPRITE;
    ent.renderfx = 12;
    ent.radius = 40;
    VectorMA(cg.refdef.vieworg, 4, cg.refdef.viewaxis[0], ent.origin);
    VectorMA(ent.origin, 7, cg.refdef.viewaxis[1], ent.origin);
    ent.customShader = cgs.media.vkrEyeAdaptationShader;
    ent.shaderRGBA[0] = ent.shaderRGBA[1] = ent.shaderRGBA[2] = (byte)(int)(boost * 255);
    ent.shaderRGBA[3] = 0;
    trap_R_AddRefEntityToScene(&ent);
}

static void overheatSmoke(void)
{
    int elapsed = VKR_CG_WeaponTimeDelta(cg.time, cg.predictedPlayerEntity.overheatTime);
    if (elapsed >= 3000)
        return;
    vec3_t muzzle;
    if (!CG_CalcMuzzlePoint(cg.snap->ps.clientNum, muzzle))
        return;
    muzzle[2] -= 32;
    // Smokes on about one call in three, with a strength that falls from 0.25 to 0 over the three
    // seconds: 0.125 after 1500 ms.
    if (std::rand() % 3 == 0)
        CG_ParticleImpactSmokePuffExtended(cgs.media.smokeParticleShader, muzzle, 1000, 8, 20, 30,
                                           0.25f * (1 - elapsed / 3000.0f), 8);
}

// --- the frame

void CG_DrawActiveFrame(int serverTime, stereoFrame_t stereoView, kboolean demoPlayback)
{
    // Set before anything else, because the calls below measure their times against it.
    cg.time = serverTime;
    CG_DisplayContextSetRealTime(serverTime);
    cg.demoPlayback = demoPlayback;

    CG_UpdateCvars();
    CG_HudFrame();

    if (cg.infoScreenText[0])
    {
        CG_DrawInformation(kfalse);
        return;
    }

    CG_PB_ClearPolyBuffers();
    // the popups move on only in frames past the loading screen
    CG_UpdatePMLists();
    // Looping sounds are handed over anew in each frame, so the old set is cleared before the
    // ambience and the entities add theirs.
    trap_S_ClearLoopingSounds();
    CG_UpdateBufferedSoundScripts();

    CG_ProcessSnapshots();
    // Past this point cg.snap is not null, and the code below uses it without testing.
    if (!cg.snap || (cg.snap->snapFlags & SNAPFLAG_NOT_ACTIVE))
    {
        CG_DrawInformation(kfalse);
        return;
    }

    // With nothing selected yet, the weapon of the snapshot is taken over, so the command values
    // at the end do not ask for weapon 0.
    if (!cg.weaponSelect && cg.snap->ps.weapon)
    {
        cg.weaponSelect = cg.snap->ps.weapon;
        cg.weaponSelectTime = cg.time;
    }
    if (cg.weaponSelect == 59 && VectorLength(cg.snap->ps.velocity) > 180)
        CG_FinishWeaponChange(59, 33);

    if (!cg.lightstylesInited)
        CG_SetupDlightstyles();

    if (cg_norender.integer)
        return;

    cg.clientFrame = (int)((unsigned)cg.clientFrame + 1u); // wraps, as a frame counter may
    CG_PredictPlayerState();

    int inwater = 0;
    if (CG_DrawMultiview())
    {
        // the multiview's own mouse speed; a sensitivity of 0 would divide by nothing
        if (int_sensitivity.value != 0)
            cg.zoomSensitivity = CG_Cvar_Get("mv_sensitivity") / int_sensitivity.value;
    }
    else
    {
        trap_R_ClearScene();
        cg.renderingThirdPerson =
            (cg_thirdPerson.integer || cg.snap->ps.stats[STAT_HEALTH] <= 0) ? ktrue : kfalse;
        // Must come before the frustum, the ambience and the overlays, which use the view it sets
        // up. The liquid result is kept for the sound calls further down.
        inwater = CG_CalcViewValues();
        CG_SetupFrustum();
        // Probes before playing, so a zone change found in this frame starts its fade in the same
        // frame.
        CG_ZenraSndEffects();
        CG_ZenraSndEnvironment();
        CG_DrawSkyBoxPortal(ktrue);
        if (inwater)
            CG_UnderwaterSounds();
        if (!cg.renderingThirdPerson)
            CG_DamageBlendBlob();
        // the order decides which polygons the renderer's budget refuses first
        if (!cg.hyperspace)
        {
            CG_AddPacketEntities();
            CG_AddMarks();
            CG_AddScriptSpeakers();
            CG_AddParticles();
            CG_AddLocalEntities();
            CG_VKRHitDebugDraw();
            CG_AddSmokeSprites();
            CG_AddAtmosphericEffects();
        }
        CG_UpdatePredictedPlayerEntity(&cg.predictedPlayerState);
        if (!cgs.dbShowing)
        {
            // A player on a mounted weapon has no view weapon drawn; the smoke of an overheated
            // one takes its place.
            if (!cg.snap->ps.persistant[PERS_HWEAPON_USE])
                CG_AddViewWeapon(&cg.predictedPlayerState);
            else
                overheatSmoke();
        }
        CG_PlayBufferedVoiceChats();
        if (!cg.hyperspace)
        {
            CG_AddFlameChunks();
            CG_AddTrails();
        }
        if (cg.testModelEntity.hModel)
            CG_AddTestModel();

        cg.refdef.time = cg.time;
        std::memcpy(cg.refdef.areamask, cg.snap->areamask, sizeof(cg.refdef.areamask));

        // The right eye is a second pass over the same moment. Counting it would give a frame time
        // of 0 and a second lagometer entry.
        if (stereoView != STEREO_RIGHT)
        {
            cg.frametime = CG_TimeSince(cg.time, cg.oldTime);
            if (cg.frametime < 0)
                cg.frametime = 0;
            cg.oldTime = cg.time;
            CG_AddLagometerFrameInfo();
        }

        // Adds a sprite to the scene, so it has to come before CG_DrawActive.
        CG_DrawScreenFade();
        trap_SetClientLerpOrigin(cg.refdef.vieworg[0], cg.refdef.vieworg[1], cg.refdef.vieworg[2]);
        CG_DrawActive(stereoView);
        CG_VKRHitDebugOverlay();
        trap_S_Respatialize(cg.snap->ps.clientNum, cg.refdef.vieworg, cg.refdef.viewaxis, inwater);
    }

    if (cg_stats.integer)
        CG_Printf("cg.clientFrame:%i\n", cg.clientFrame);
    // Reached by the multiview and the normal view alike, so both pass on the selected weapon and
    // the mouse factor they settled on.
    trap_SetUserCmdValue(cg.weaponSelect, 0, cg.zoomSensitivity, cg.identifyClientRequest);
}
