// Fragments: models that fall, tumble, bounce once audibly, leave one blood mark, burn,
// smoke and break into smaller pieces.
#include <climits>
#include <cmath>
#include <cstring>

#include "cg_fxlib.h"
#include "cg_players.h"
#include "cg_weapons.h"

// Advances a fragment by one frame per call and draws it. VKR_CG_AddFragment updates fading, size
// and smoke, deals with resting fragments, then traces from the last origin to the newly evaluated
// one. A clear path draws the fragment in flight; a hit can remove it, bounce it with a sound and
// a blood mark, or break it into pieces. The bounce sound and mark types stored in the local
// entity are used up once spent, and the context supplies the trajectory and bounce sound
// functions.
cgFxLibMedia_t cg_fxLibMedia;

// the last blood mark of any fragment: marks stay at least 100 ms apart
static int lastFragmentBloodMark;

void CG_ResetFragmentMarks(void)
{
    // A mark time later than cg.time blocks new marks, so a value kept across a clock restart
    // would hold them back until the clock caught up.
    lastFragmentBloodMark = 0;
}

void VKR_CG_RegisterFxLibMedia(void)
{
    cg_fxLibMedia.vkrImpactFlare = trap_R_RegisterShader("flareShader");
    cg_fxLibMedia.vkrDeafBeep = trap_S_RegisterSound("sound/misc/deafbeep.wav", kfalse);
    cg_fxLibMedia.vkrFlatSparkShader = trap_R_RegisterShader("sprites/flatspark.tga");
    for (int i = 0; i < 5; i++)
        cg_fxLibMedia.bloodDotShaders[i] = trap_R_RegisterShader(va("blood_dot%i", i + 1));
}

// --- sound

int VKR_CG_SoundVolume(const vec3_t origin, int volume, float range, int linear,
                       const vkr_fragmentSoundContext_t* context)
{
    double d = 0;
    for (int i = 0; i < 3; i++)
    {
        double c = (double)origin[i] - context->listener[i];
        d += c * c;
    }
    d = std::sqrt(d);
    if (context->distanceVariant)
        d *= 0.8f;
    // Inside this distance the sound keeps its full volume. Beyond it, volume falls with distance,
    // or with its square when not linear: for a range of 1000 and a distance of 200, linear leaves
    // 1/20 and the other rule 1/4.
    double nearDistance = (linear ? 0.01f : 0.1f) * range;
    if (d < nearDistance)
        d = nearDistance;
    if (!linear)
    {
        nearDistance *= nearDistance;
        d *= d;
    }
    // The test avoids dividing zero by zero when the range is 0 and the sound sits at the
    // listener.
    double v = d > 0 ? nearDistance / d * volume : volume;
    if (context->attenuation != 0)
    {
        // An attenuation of 0.25 keeps three quarters of the volume; values above 1 would turn it
        // negative, hence the clamp.
        v *= 1 - (double)context->attenuation;
        if (v < 0)
            v = 0;
    }
    return VKR_HoldFloatToInt(v);
}

// material codes (top byte of the surface flags) a bounce makes no sound on
static kboolean silentMaterial(int material)
{
    static const int silent[] = {7, 8, 9, 10, 13, 16, 18, 21, 23, 29, 30, 32};
    for (int m : silent)
        if (m == material)
            return ktrue;
    return kfalse;
}

// the sound a bounce of this type makes on this material; false: none, the type is kept
static kboolean bounceSoundFor(int type, int material, sfxHandle_t* sound)
{
    const cgFxLibMedia_t& m = cg_fxLibMedia;
    // Tested before the silent materials, so rubble is heard on those as well.
    if (type == LEBS_ROCK)
    {
        *sound = m.sfx_rubbleBounce[CG_FxRand() % 3];
        return ktrue;
    }
    if (silentMaterial(material))
        return kfalse;
    if (type == LEBS_BRASS)
    {
        // Materials other than 3 and 5 fall back to the stone bank.
        int bank = material == 3   ? BRASSSOUND_METAL
                   : material == 5 ? BRASSSOUND_WOOD
                                   : BRASSSOUND_STONE;
        *sound = m.sfx_brassSound[bank][CG_FxRand() % 3];
        return ktrue;
    }
    if (type == LEBS_BONE)
    {
        *sound = m.vkrGlassFallSounds[CG_FxRand() % 3];
        return ktrue;
    }
    if (type >= 7 && type <= 11)
    {
        // Types 7 to 11 select casing rows 0 to 4, so the range test above must match the first
        // size of vkrCasingSounds.
        int set = cg.vkrSoundEnvironment == 2 ? 1 : 0;
        *sound = m.vkrCasingSounds[type - 7][set][CG_FxRand() % 4];
        return ktrue;
    }
    return kfalse;
}

void CG_FragmentBounceSound(localEntity_t* le, trace_t* trace)
{
    // Leaves before touching the sound type, so this rendering pass cannot use up the sound.
    if (cg.vkrPortalScopeRendering)
        return;
    int volume = CG_SoundVolume(trace->endpos, 0, 127, 800);
    if (volume == 0)
    {
        le->leBounceSoundType = LEBS_NONE; // an inaudible bounce uses up the sound
        return;
    }
    if (le->leBounceSoundType == LEBS_NONE)
        return;
    // The unsigned cast keeps top bytes of 128 and above from becoming negative in the shift.
    int material = (int)((unsigned)trace->surfaceFlags >> 24);
    sfxHandle_t sound = 0;
    // The type survives a silent material, so a later bounce on another surface can still be
    // heard.
    if (!bounceSoundFor(le->leBounceSoundType, material, &sound))
        return;
    trap_S_StartSoundVControl(trace->endpos, -1, 0, sound, volume);
    le->leBounceSoundType = LEBS_NONE;
}

// --- marks and trails

void VKR_CG_FragmentBounceMark(localEntity_t* le, trace_t* trace, int* lastBloodMark)
{
    // The first comparison rejects a mark time in the future, the second enforces the spacing:
    // after a mark at 5000, the next is possible at 5100. The wide subtraction cannot overflow.
    if (le->leMarkType == LEMT_BLOOD && !(*lastBloodMark > cg.time) &&
        !(*lastBloodMark > (long long)cg.time - 100))
    {
        // Gives a radius from 16 to 47.
        int radius = 16 + (CG_FxRand() & 31);
        qhandle_t shader = cg_fxLibMedia.bloodDotShaders[CG_FxRand() % 5];
        vec3_t point[1];
        VectorCopy(trace->endpos, point[0]);
        vec4_t projection = {0, 0, -1, (float)radius};
        vec4_t color = {1, 1, 1, 1};
        int life = CG_BloodDecalLife();
        trap_R_ProjectDecal(shader, 1, point, projection, color, life, life >> 4);
        *lastBloodMark = cg.time;
    }
    le->leMarkType = LEMT_NONE; // one attempt per fragment
}

int CG_BloodDecalLife(void)
{
    // Multiplied in 64 bits, because a large cvar value times 1000 would overflow an int before it
    // could be held to the range.
    return VKR_HoldToInt((long long)cg_bloodTime.integer * 1000);
}

void CG_FragmentBounceMark(localEntity_t* le, trace_t* trace)
{
    VKR_CG_FragmentBounceMark(le, trace, &lastFragmentBloodMark);
}

void CG_BloodTrail(localEntity_t* le)
{
    if (!cg_blood.integer)
        return;
    float speed = VectorLength(le->pos.trDelta);
    // The negated test stops both NaN and near-zero speeds before the division below.
    if (!(speed >= 1.1920929e-07f))
        return;
    // Spaces trail points about 3 units apart: a speed of 300 gives one every 10 ms.
    int step = CG_TimeFromReal(3000 / speed); // out of range: the smallest int, no trail
    if (step < 1)
        return;
    static const vec3_t white = {1, 1, 1};
    // the grid points of this frame, worked out wide late in a level
    long long first = step * (((long long)cg.time - cg.frametime + step) / step);
    // Points sit on multiples of step, so successive frames neither repeat nor skip one. With step
    // 10, time 1005 and a frame of 16 ms, the points are 990 and 1000; the previous frame ended at
    // 989 and stopped at 980.
    long long last = step * ((long long)cg.time / step);
    for (long long t = first; t <= last; t += step)
    {
        vec3_t point;
        VKR_BG_EvaluateTrajectory(&le->pos, (int)t, point, kfalse, -1, 1.0f);
        le->headJuncIndex =
            CG_AddTrailJunc(le->headJuncIndex, le, cg_fxMedia.bloodTrailShader, (int)t, 0, point,
                            180, 1, 0, 12, 12, 4, white, white, 0, 0);
    }
}

// --- the per-frame rule

// the two flame passes over the model; the plain model is added by the caller
static void fragmentFlame(localEntity_t* le, float alpha, const vec3_t direction)
{
    // The whole entity is restored at the end, so the flame shader, alpha and direction do not
    // leak into the plain model drawn afterwards.
    refEntity_t saved = le->refEntity;
    le->refEntity.shaderRGBA[3] = (byte)CG_ColorByte((kext_t)255 * alpha);
    VectorCopy(direction, le->refEntity.fireRiseDir);
    le->refEntity.customShader = cg_fxLibMedia.onFireShader;
    trap_R_AddRefEntityToScene(&le->refEntity);
    le->refEntity.customShader = cg_fxLibMedia.onFireShader2;
    trap_R_AddRefEntityToScene(&le->refEntity);
    le->refEntity = saved;
}

static void updateFadeWindow(localEntity_t* le)
{
    refEntity_t& re = le->refEntity;
    // A window that is set and reaches endTime is kept, so the fade length is not chosen again
    // each frame.
    if (re.fadeStartTime != 0 && !(re.fadeEndTime < le->endTime))
        return;
    re.fadeEndTime = le->endTime;
    // Fades over the last 5000 ms if more than that remains, otherwise over the last 1000: an
    // endTime of 20000 starts the fade at 15000 when seen at 10000, but at 19000 when seen at
    // 16000.
    re.fadeStartTime =
        CG_TimeAfter(le->endTime, CG_TimeSince(le->endTime, cg.time) > 5000 ? -5000 : -1000);
}

static void firstPersonShrink(localEntity_t* le)
{
    if (!(le->leFlags & LEF_FIRST_PERSON_SCALE))
        return;
    // onFireEnd serves as the clock of the shrink here, whether or not the fragment burns.
    int r = CG_TimeSince(le->onFireEnd, cg.time);
    if (r > 0)
    {
        // Both formulas give 1.0 with 1000 ms left and meet the final size at 0, so there is no
        // jump when the flag is cleared.
        le->sizeScale = vkrSmokeNewBBox ? 0.75f + 0.00025f * (float)r : 0.6f + 0.0004f * (float)r;
        return;
    }
    le->leFlags &= ~LEF_FIRST_PERSON_SCALE;
    le->sizeScale = vkrSmokeNewBBox ? 0.75f : 0.6f;
}

static void emitSmoke(localEntity_t* le)
{
    if (!(le->leFlags & LEF_SMOKING) || CG_FxRand() % 5 != 0)
        return;
    // Falls linearly from 0.25 at startTime to 0 at endTime.
    float s = (float)(0.25L * (1 - (kext_t)CG_TimeSince(cg.time, le->startTime) /
                                       (kext_t)(le->endTime - le->startTime)));
    refEntity_t flash;
    std::memset(&flash, 0, sizeof(flash));
    CG_PositionEntityOnTag(&flash, &le->refEntity, "tag_flash", 0, NULL);
    CG_ParticleImpactSmokePuffExtended(cgs.media.smokeParticleShader, flash.origin, 1000, 8, 20, 20,
                                       s, 8);
}

static void breakFragment(localEntity_t* le, const trace_t* trace)
{
    // Pieces come from a size 20 percent smaller, but never below 0.7: a sizeScale of 1 gives 0.8
    // and a mass of 40.
    float s = le->sizeScale * 0.8f;
    if (s < 0.7f)
        s = 0.7f;
    vec3_t dir;
    VectorNormalize2(le->pos.trDelta, dir);
    vec3_t origin;
    // trDelta already holds the velocity after the bounce, so this moves the burst away from the
    // hit point along the new path.
    VectorMA(trace->endpos, s * 4, dir, origin);
    float speed = VectorLength(le->pos.trDelta);
    vec3_t velocity;
    for (int i = 0; i < 3; i++)
        velocity[i] =
            le->pos.trDelta[i] + bytedirs[CG_FxRand() % NUMVERTEXNORMALS][i] * speed * 0.3f;
    int mass = (int)((kext_t)s * 50);
    // Everything needed from le is read before it is freed; nothing may touch it afterwards.
    qhandle_t shader = trap_R_GetShaderFromModel(le->refEntity.hModel, 0, 0);
    // freed before the pieces spawn, so a full pool cannot hand this record out again
    CG_FreeLocalEntity(le);
    CG_Explodef(origin, velocity, mass, 0, 0, 0, shader);
}

static void buildAxis(localEntity_t* le, const vkr_fragmentContext_t* context)
{
    vec3_t angles;
    if ((le->leFlags & LEF_TUMBLE) || le->angles.trType == TR_LINEAR)
    {
        context->evaluateTrajectory(&le->angles, cg.time, angles, ktrue, -1, 1.0f);
        AnglesToAxis(angles, le->refEntity.axis);
    }
    else
        AnglesToAxis(le->angles.trBase, le->refEntity.axis);
    float s = le->sizeScale;
    // A scale of 0 counts as unset, and the self-comparison rejects NaN; either would ruin the
    // axes.
    if (s != 1 && s != 0 && s == s)
    {
        for (int i = 0; i < 3; i++)
            VectorScale(le->refEntity.axis[i], s, le->refEntity.axis[i]);
        // Tells the renderer that the axes are no longer of unit length.
        le->refEntity.nonNormalizedAxes = ktrue;
    }
}

// resting: drawn in place; false when the rest ended and the fragment falls this frame
static kboolean addResting(localEntity_t* le, kboolean burning, float alpha)
{
    static const vec3_t up = {0, 0, 1};
    if (burning)
        fragmentFlame(le, alpha, up);
    trap_R_AddRefEntityToScene(&le->refEntity);
    if (le->pos.trType == TR_STATIONARY)
        return ktrue;
    // resting on an entity: falls again once nothing is below
    vec3_t below;
    VectorCopy(le->refEntity.origin, below);
    below[2] -= 5;
    trace_t trace;
    CG_Trace(&trace, le->refEntity.origin, NULL, NULL, below, -1, 0x10081);
    // Something still lies within 5 units below, so the fragment goes on resting.
    if (trace.fraction != 1.0f)
        return ktrue;
    VectorClear(le->pos.trDelta);
    VectorClear(le->angles.trDelta);
    le->pos.trType = TR_GRAVITY;
    return kfalse;
}

void VKR_CG_AddFragment(localEntity_t* le, const vkr_fragmentContext_t* context)
{
    updateFadeWindow(le);
    // The strict comparisons also guarantee that onFireEnd is later than onFireStart, so the
    // division below cannot be by zero.
    kboolean burning = le->onFireStart != 0 && le->onFireStart < cg.time && cg.time < le->onFireEnd;
    float alpha = 0;
    if (burning)
    {
        // Burns down linearly: a fire from 1000 to 3000 has an alpha of 0.75 at 1500, and the
        // crackle plays at volume 15.
        alpha = (float)(1 - (kext_t)CG_TimeSince(cg.time, le->onFireStart) /
                                (kext_t)(le->onFireEnd - le->onFireStart));
        alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
        static const vec3_t still = {0, 0, 0};
        trap_S_AddLoopingSound(le->refEntity.origin, still, cg_fxLibMedia.flameCrackSound,
                               (int)(20 * alpha), 0);
    }
    // Must run before buildAxis, which applies the sizeScale set here.
    firstPersonShrink(le);
    emitSmoke(le);

    if ((le->pos.trType == TR_STATIONARY || le->pos.trType == TR_GRAVITY_PAUSED) &&
        addResting(le, burning, alpha))
        return;

    float g = le->vkrGravity;
    vec3_t newOrigin;
    // A gravity of 0 or NaN means normal gravity, not weightlessness.
    context->evaluateTrajectory(&le->pos, cg.time, newOrigin, kfalse, -1,
                                (g == 0 || g != g) ? 1.0f : g);

    vec3_t flameDir = {0, 0, 0};
    if (burning)
    {
        // Points from the new position back to the old one, so the flames trail behind the
        // movement. Without movement there is nothing to normalise, and they rise straight up with
        // the calmer loop.
        VectorSubtract(le->refEntity.origin, newOrigin, flameDir);
        sfxHandle_t loop = cg_fxMedia.flameBlowSound;
        if (VectorLengthSquared(flameDir) == 0)
        {
            flameDir[2] = 1;
            loop = cg_fxMedia.flameSound;
        }
        else
            VectorNormalize(flameDir);
        static const vec3_t still = {0, 0, 0};
        trap_S_AddLoopingSound(newOrigin, still, loop, (int)(76.5f * alpha), 0);
    }

    trace_t trace;
    // Starts at the origin reached last frame, so a thin surface crossed between two frames is
    // still hit.
    CG_Trace(&trace, le->refEntity.origin, NULL, NULL, newOrigin, -1, 1);
    if (trace.fraction == 1.0f || trace.fraction != trace.fraction)
    {
        VectorCopy(newOrigin, le->refEntity.origin);
        buildAxis(le, context);
        if (burning)
            fragmentFlame(le, alpha, flameDir);
        trap_R_AddRefEntityToScene(&le->refEntity);
        // Only fragments whose blood sound is unspent leave a trail, and only while in free
        // flight.
        if (le->leBounceSoundType == LEBS_BLOOD)
            CG_BloodTrail(le);
        return;
    }

    // The top contents bit at the hit point removes the fragment with no sound, mark or pieces.
    if ((unsigned)CG_PointContents(trace.endpos, -1) & 0x80000000u)
    {
        CG_FreeLocalEntity(le);
        return;
    }
    context->bounceSound(le, &trace);
    // Has to come before the steps below: breaking reads the new velocity, and the blood mark
    // depends on whether the fragment has come to rest.
    CG_ReflectVelocity(le, &trace);
    if (le->leFlags & LEF_TUMBLE_SLOW)
    {
        // Each bounce keeps 80 percent of the spin, so 100 becomes 80 and then 64.
        VectorScale(le->angles.trDelta, 0.8f, le->angles.trDelta);
        if (le->breakCount)
        {
            // Frees le, so the return must follow at once.
            breakFragment(le, &trace);
            return;
        }
    }
    else if (le->breakCount)
        return; // not drawn in the frame of its bounce
    // Blood is marked where the fragment stops, not at the bounces before that.
    if (le->pos.trType == TR_STATIONARY && le->leMarkType == LEMT_BLOOD)
        CG_FragmentBounceMark(le, &trace);
    if (burning)
        fragmentFlame(le, alpha, flameDir);
    trap_R_AddRefEntityToScene(&le->refEntity);
}
