// Fragments of breaking things: explosions and rubble throw tumbling pieces in six size
// classes whose counts grow with the mass and are capped per class, shaped and sounded by
// material; shards, junk and brush debris; the mortar impact the HUD marks.
#include <cstring>

#include "cg_effects.h"
#include "cg_events.h"
#include "cg_explosions.h"
#include "cg_tracers.h"
#include "cg_weapons.h"

namespace
{

// Every model row in classModel and every counts array is indexed by size class, so both must hold
// this many entries. Class 0 is the most numerous, class 5 the rarest.
const int kClasses = 6;
// How many pieces of one burst may carry a bounce sound. Bursts of five pieces or fewer are exempt
// and sound them all.
const int kMaxSounded = 6;
// Bit of eFlags that lets eventMedia take the shader from the entity's inline brush model.
const int kFlagBrushShader = 0x80;

// The numbers arrive from the server in es->frame and are used as they are, so the order must not
// change. The same number goes to CG_FxBreakSound, which knows rows 0 to 5; fabric and both
// splinter kinds therefore get no break sound of their own.
enum Material
{
    kWood,
    kGlass,
    kMetal,
    kGibs,
    kBrick,
    kStone,
    kFabric,
    kSplinters,
    kLightSplinters
};

// the model of a size class by material, 0 where the class throws nothing; `scale` takes the
// class's own size
qhandle_t classModel(int type, int sizeClass, bool rubble, float* scale, bool* skip)
{
    *scale = 1;
    *skip = false;
    const cgExplosionMedia_t& m = cgExplosionMedia;
    const qhandle_t* wood = m.debWood;
    const qhandle_t* block = m.debBlock;
    // Stone has no full set of its own: the two smallest classes borrow brick models, and classes
    // 4 and 5 share the last rock.
    const qhandle_t stone[kClasses] = {m.debBlock[0], m.debBlock[1], m.debRock[0],
                                       m.debRock[1],  m.debRock[2],  m.debRock[2]};
    // glass, metal, gibs and fabric leave classes 0 and 3 empty (-1); class 1 is a half-size piece
    const qhandle_t glass[kClasses] = {-1, m.shardGlass2, m.shardGlass2,
                                       -1, m.shardGlass2, m.shardGlass1};
    const qhandle_t metal[kClasses] = {-1, m.shardMetal2, m.shardMetal2,
                                       -1, m.shardMetal2, m.shardMetal1};
    // Gibs leave class 1 empty as well. A mass of 100 counts 20, 10, 6, 2, 1 and 0 pieces, of
    // which a gib burst spawns the 6 of class 2 and the 1 of class 4.
    const qhandle_t gibs[kClasses] = {-1, -1, m.gibChest, -1, m.gibLeg, m.gibIntestine};
    const qhandle_t fabric[kClasses] = {-1, m.debFabric[2], m.debFabric[2],
                                        -1, m.debFabric[1], m.debFabric[0]};
    const qhandle_t* row = nullptr;
    switch (type)
    {
    case kWood:
        // Wood has a model for each class and is fitted by scale alone: rubble runs from 0.5 to
        // full size, while explosions shrink every piece to 0.2.
        if (rubble)
            *scale = (sizeClass == 0 || sizeClass == 3) ? 0.5f
                     : sizeClass == 1                   ? 0.6f
                     : sizeClass == 2                   ? 0.7f
                                                        : 1.0f;
        else
            *scale = 0.2f;
        row = wood;
        break;
    case kGlass:
        row = glass;
        break;
    case kMetal:
        row = metal;
        break;
    case kGibs:
        row = gibs;
        break;
    case kBrick:
        row = block;
        break;
    case kStone:
        row = stone;
        break;
    case kFabric:
        row = fabric;
        break;
    case kSplinters:
    case kLightSplinters:
        // A zero handle with skip left false still counts and spawns the fragment; a -1 in a
        // material row is what drops a class. Outside rubble the one splinter model grows from 0.5
        // in class 0 to 1.5 in class 4, then 2 in class 5.
        if (rubble)
            return 0;
        *scale = sizeClass == 5 ? 2.0f : 0.5f + 0.25f * sizeClass;
        return m.vkrSplinterModel;
    default:
        return 0; // unmodelled fragments
    }
    // The -1 is turned into a flag here and never leaves as a handle, so callers must test skip
    // and not the returned 0.
    if (row[sizeClass] < 0)
    {
        *skip = true;
        return 0;
    }
    // These three materials use the same model for classes 1 and 2, so the scale is all that tells
    // the two sizes apart.
    if (sizeClass == 1 && (type == kGlass || type == kMetal || type == kFabric))
        *scale = 0.5f;
    return row[sizeClass];
}

// Metal is the one material whose sound depends on rubble. Fabric, both splinter kinds and unknown
// numbers stay silent.
int fragmentBounceSound(int type, bool rubble)
{
    switch (type)
    {
    case kWood:
        return LEBS_WOOD;
    case kGlass:
        return LEBS_BONE;
    case kMetal:
        return rubble ? LEBS_METAL : LEBS_BRASS;
    case kGibs:
        return LEBS_BLOOD;
    case kBrick:
    case kStone:
        return LEBS_ROCK;
    default:
        return LEBS_NONE;
    }
}

// Milliseconds added to the common lifetime of 5000 plus a random part. Small wood pieces thus
// last 2000 plus that part and small stone ones 3000 plus it; classes 3 to 5 keep the full time.
int lifetimeOffset(int type, int sizeClass, bool rubble)
{
    if (sizeClass > 2)
        return 0;
    if (type == kWood || (type == kSplinters && !rubble))
        return -3000;
    if (type == kStone)
        return -2000;
    return 0;
}

// Scales the launch speed of CG_Explodef, which is mass + 200. With mass 100, wood leaves at 300 *
// 0.3 = 90 and light splinters at 30. Rubble does not use it.
float speedFactor(int type)
{
    switch (type)
    {
    case kWood:
    case kGlass:
        return 0.3f;
    case kSplinters:
        return 0.7f;
    case kLightSplinters:
        return 0.1f;
    default:
        return 1.0f;
    }
}

// fragment counts per size class (explosions and rubble share them): capped small classes,
// large ones growing with the mass; returns the number of fragments of all classes
int fragmentCounts(int mass, int type, int counts[kClasses])
{
    // Integer division drops remainders, so a mass below 5 throws nothing. A mass of 100 gives 20,
    // 10, 6, 2, 1 and 0.
    counts[0] = mass / 5 < 20 ? mass / 5 : 20;
    counts[1] = mass / 10 < 15 ? mass / 10 : 15;
    counts[2] = mass / 15 < 10 ? mass / 15 : 10;
    // The three large classes have no cap. A huge mass can therefore ask for more pieces than the
    // local-entity pool holds, which recycledInClass deals with.
    counts[3] = mass / 37;
    counts[4] = mass / 76;
    counts[5] = mass / 250;
    // Wood tightens the caps already applied to its two smallest classes: mass 100 gives 10 and 10
    // instead of 20 and 10.
    if (type == kWood)
        for (int c = 0; c < 2; c++)
            counts[c] = counts[c] < 10 ? counts[c] : 10;
    // Unlike spawningTotal, this also counts classes the material leaves empty. Callers use it to
    // tell tiny bursts: mass 19 gives 3 + 1 + 1 = 5 and every piece sounds, while mass 20 gives 7
    // and the sound limit applies.
    int total = 0;
    for (int c = 0; c < kClasses; c++)
        total += counts[c] > 0 ? counts[c] : 0;
    return total;
}

// Fragments of one burst that the local-entity pool would recycle before the burst ends: the
// pool keeps the newest, so a burst of more than it holds shows only its last ones. A class
// skips what falls before them.
int recycledInClass(int spawning, int before, int count)
{
    // If the pool held 100 and a burst spawned 130, a first class of 20 would lose all 20, a
    // second class of 15 would lose 130 - 100 - 20 = 10, and later classes none. `before` must
    // count the whole earlier classes, skipped pieces included.
    int recycled = spawning - MAX_LOCAL_ENTITIES - before;
    return recycled <= 0 ? 0 : recycled < count ? recycled : count;
}

// how many fragments a burst spawns: the classes its material leaves empty spawn none
int spawningTotal(const int counts[kClasses], int type, bool rubble)
{
    int spawning = 0;
    for (int c = 0; c < kClasses; c++)
    {
        float scale;
        bool skip;
        // Called for the skip flag alone. The rubble argument and the skip test must match those
        // of the spawning loop, or recycledInClass would work from a wrong total.
        classModel(type, c, rubble, &scale, &skip);
        if (!skip && counts[c] > 0)
            spawning += counts[c];
    }
    return spawning;
}

// a fragment of the common kind: tumbling, timed, at the origin
localEntity_t* newFragment(const vec3_t origin, qhandle_t hModel, qhandle_t shader, int endTime,
                           int fadeLength)
{
    // Callers still have to set the movement type, velocity and bounce; newFragment fills in just
    // what all the fragments here share.
    localEntity_t* le = CG_AllocLocalEntity();
    le->leType = LE_FRAGMENT;
    le->leFlags = LEF_TUMBLE;
    le->startTime = cg.time;
    le->endTime = endTime;
    // The reciprocal of the lifetime in milliseconds. The test keeps an end time that is not in
    // the future from dividing by zero.
    le->lifeRate = endTime > cg.time ? 1.0f / (float)CG_TimeSince(endTime, cg.time) : 0.0f;
    refEntity_t* re = &le->refEntity;
    re->hModel = hModel;
    re->customShader = shader;
    re->radius = 1000;
    // The fade may start before the fragment exists: a small wood piece can live little more than
    // 2000 ms and still has a fade of 4000. A length of 0, as for glass explosions, makes start
    // and end coincide.
    re->fadeStartTime = endTime - fadeLength;
    re->fadeEndTime = endTime;
    VectorCopy(origin, re->origin);
    AxisClear(re->axis);
    le->pos.trTime = cg.time;
    VectorCopy(origin, le->pos.trBase);
    // The default spin; fallKind replaces it for splinters, so it has to run after this.
    le->angles.trType = TR_LINEAR;
    le->angles.trTime = cg.time;
    le->sizeScale = 1;
    return le;
}

// Start angles are whole degrees from 0 to 31. The 500 is a bit mask and not a modulus, but the
// result still lies between 0 and 500, which makes each rate -200 to 300 before `spin` scales it.
void tumble(localEntity_t* le, float spin)
{
    for (int i = 0; i < 3; i++)
    {
        le->angles.trBase[i] = (float)(CG_FxRand() & 31);
        le->angles.trDelta[i] = spin * (float)((CG_FxRand() & 500) - 200);
    }
}

// Chooses how a fragment falls and whether it bounces. Light materials and splinters have a bounce
// factor of 0, and the rest keep 0.4.
void fallKind(localEntity_t* le, int type, int sizeClass, int forceLowGrav)
{
    if (type == kFabric || type == kLightSplinters)
    {
        le->pos.trType = TR_GRAVITY_FLOAT;
        le->bounceFactor = 0;
    }
    else if (type == kSplinters)
    {
        le->pos.trType = (trType_t)15;
        le->pos.trDuration = (int)(200 * (1 + CG_FxRandom()));
        // Longer durations and larger classes fall harder. A duration of 200 in class 0 gives 1, a
        // duration of 300 gives 1.25, and class 3 adds another 1.
        le->vkrGravity = 1 + 0.5f * (0.005f * (float)le->pos.trDuration - 1) + sizeClass / 3.0f;
        le->bounceFactor = 0;
        // Splinters spin down over five seconds instead of turning at a steady rate.
        le->angles.trType = TR_DECCELERATE;
        le->angles.trDuration = 5000;
    }
    else
    {
        // The flag forces low gravity for the whole burst. Without it each piece picks one of the
        // two by a random bit, so pieces of one burst separate as they fall.
        le->pos.trType = (forceLowGrav || (CG_FxRand() & 1)) ? TR_GRAVITY_LOW : TR_GRAVITY;
        le->bounceFactor = 0.4f;
    }
}

void breakSound(const vec3_t origin, sfxHandle_t sound)
{
    // Nothing is started while the portal or scope view is being rendered.
    if (!sound || cg.vkrPortalScopeRendering)
        return;
    // A volume of 0 means the burst is out of earshot, and no sound is started for it.
    int volume = CG_SoundVolume(origin, 0, 127, 1200);
    if (volume)
        trap_S_StartSoundVControl((float*)origin, -1, 0, sound, volume);
}

// the shader and break sound of an explosion or rubble event entity
void eventMedia(centity_t* cent, qhandle_t shader, qhandle_t* outShader, sfxHandle_t* outSound)
{
    const entityState_t* es = &cent->currentState;
    // A shader given by the caller wins. The index is checked before the lookup because it comes
    // from the entity state, and 0 counts as no model.
    if (!shader && (es->eFlags & kFlagBrushShader) && es->modelindex > 0 &&
        es->modelindex < CG_MAX_INLINE)
        shader = trap_R_GetShaderFromModel(cgs.inlineDrawModel[es->modelindex], 0, 0);
    *outShader = shader;
    // The field chooses the sound: -1 is silence, 1 to 255 a game sound, 0 the break sound of the
    // material, and anything else gives none.
    if (es->dl_intensity == -1)
        *outSound = 0;
    else if (es->dl_intensity)
        *outSound =
            (es->dl_intensity > 0 && es->dl_intensity < 256) ? cgs.gameSounds[es->dl_intensity] : 0;
    else
        *outSound = CG_FxBreakSound(es->frame);
}

void fragmentModelAndType(int type, int sizeClass, bool rubble, qhandle_t* hModel, float* scale,
                          bool* skip)
{
    *hModel = classModel(type, sizeClass, rubble, scale, skip);
}

} // namespace

// Throws a burst from `origin`, walking the classes from small to large. Mass sets both the number
// of pieces and their speed; `dir` is normalized into a local copy, so its length does not matter
// and the caller's vector stays as it was.
void CG_Explodef(vec3_t origin, vec3_t dir, int mass, int type, qhandle_t sound, int forceLowGrav,
                 qhandle_t shader)
{
    int counts[kClasses];
    const int total = fragmentCounts(mass, type, counts);
    const int spawning = spawningTotal(counts, type, false);
    breakSound(origin, sound);
    vec3_t unit;
    VectorNormalize2(dir, unit);
    float spin = type == kFabric ? 0.3f : 1.0f;
    // `spawned` numbers pieces for the sound limit and `before` feeds recycledInClass. Both run
    // across classes, so they must not be reset inside the loop.
    int spawned = 0, before = 0;
    for (int c = 0; c < kClasses; c++)
    {
        if (counts[c] <= 0)
            continue;
        float scale;
        bool skip;
        qhandle_t hModel;
        fragmentModelAndType(type, c, false, &hModel, &scale, &skip);
        if (skip)
            continue;
        const int recycled = recycledInClass(spawning, before, counts[c]);
        before += counts[c];
        // Skipped pieces use up the sound limit too: if 8 are skipped, counting resumes at 8 and
        // no later piece of the burst gets a bounce sound.
        spawned += recycled;
        for (int n = recycled; n < counts[c]; n++, spawned++)
        {
            int end = CG_TimeAfter(cg.time, 5000 + (int)(CG_FxRandom() * 5000) +
                                                lifetimeOffset(type, c, false));
            localEntity_t* le = newFragment(origin, hModel, shader, end, type == kGlass ? 0 : 4000);
            le->sizeScale = scale;
            if (total <= 5 || spawned < kMaxSounded)
                le->leBounceSoundType = fragmentBounceSound(type, false);
            tumble(le, spin);
            float speed = speedFactor(type) * ((float)mass + 200);
            // Each axis gets its own random offset before scaling, so a faster burst also spreads
            // wider.
            for (int i = 0; i < 3; i++)
                le->pos.trDelta[i] = (unit[i] + CG_FxCrandom()) * speed;
            fallKind(le, type, c, forceLowGrav);
        }
    }
}

// Works like CG_Explodef but with `dir` taken at its given length, no speedFactor, and bounce
// sounds spread through the burst. `sizescale` applies to every piece, `speedscale` just to the
// flung ones.
void CG_RubbleFx(vec3_t origin, vec3_t dir, int mass, int type, sfxHandle_t sound, int forceLowGrav,
                 qhandle_t shader, float speedscale, float sizescale)
{
    int counts[kClasses];
    const int total = fragmentCounts(mass, type, counts);
    const int spawning = spawningTotal(counts, type, true);
    breakSound(origin, sound);
    float spin = type == kFabric ? 0.3f : 1.0f;
    int sounded = 0, before = 0;
    for (int c = 0; c < kClasses; c++)
    {
        if (counts[c] <= 0)
            continue;
        float scale;
        bool skip;
        qhandle_t hModel;
        fragmentModelAndType(type, c, true, &hModel, &scale, &skip);
        if (skip)
            continue;
        const int recycled = recycledInClass(spawning, before, counts[c]);
        before += counts[c];
        // the recycled ones took their bounce sounds with them
        int soundedRecycled = (recycled + 7) / 8;
        // Skipped pieces are charged as the loop below would have sounded them, one for each n
        // divisible by 8. Ten skipped pieces cover n = 0 and n = 8, and (10 + 7) / 8 = 2.
        sounded = sounded + soundedRecycled < kMaxSounded ? sounded + soundedRecycled : kMaxSounded;
        for (int n = recycled; n < counts[c]; n++)
        {
            int end = CG_TimeAfter(cg.time, 5000 + (int)(CG_FxRandom() * 5000) +
                                                lifetimeOffset(type, c, true));
            localEntity_t* le = newFragment(origin, hModel, shader, end, type == kGlass ? 0 : 4000);
            le->sizeScale = scale * sizescale;
            // Every eighth piece of a class sounds until the limit is reached, which leaves some
            // of the six sounds for the larger classes.
            if (total <= 5 || ((n & 7) == 0 && sounded < kMaxSounded))
            {
                le->leBounceSoundType = fragmentBounceSound(type, true);
                sounded++;
            }
            tumble(le, spin);
            // The random start angles double as dice, so tumble has to run first. They are whole
            // numbers stored as floats, which makes the exact comparison with 1 reliable; with
            // evenly spread bits about one piece in eleven is flung.
            bool flung =
                le->angles.trBase[0] == 1 || le->angles.trBase[1] == 1 || le->angles.trBase[2] == 1;
            if (flung)
            {
                // Flung pieces set their own fall and bounce and skip fallKind, so neither the
                // material nor forceLowGrav affects them.
                le->pos.trType = TR_GRAVITY;
                le->bounceFactor = 0.4f;
                for (int i = 0; i < 2; i++)
                    le->pos.trDelta[i] = 80 * dir[i] + (CG_FxRandom() * 400 - 200) * speedscale;
                le->pos.trDelta[2] = (400 + CG_FxRandom() * 400) * speedscale;
                continue;
            }
            for (int i = 0; i < 2; i++)
                le->pos.trDelta[i] = ((float)mass + 200) * dir[i] + CG_FxRandom() * 200 - 100;
            // Of dir[2] just zero or not zero counts, not its size or sign. `spin` serves as a
            // lightness factor here: fabric gets at most 0.3 of the upward speed of other
            // materials.
            le->pos.trDelta[2] = dir[2] == 0 ? 20 * CG_FxRandom() : spin * 200 * CG_FxRandom();
            // splinter kinds have no rubble of their own: they fall as plain fragments
            fallKind(le, (type == kSplinters || type == kLightSplinters) ? kBrick : type, c,
                     forceLowGrav);
        }
    }
}

// Reads the burst from the event entity: density is the mass, frame the material, weapon the
// low-gravity switch. A shader of 0 leaves the choice to eventMedia.
void CG_Explode(centity_t* cent, vec3_t origin, vec3_t dir, qhandle_t shader)
{
    qhandle_t useShader;
    sfxHandle_t sound;
    eventMedia(cent, shader, &useShader, &sound);
    const entityState_t* es = &cent->currentState;
    CG_Explodef(origin, dir, es->density, es->frame, sound, es->weapon, useShader);
}

// Takes the same fields as CG_Explode, plus the speed scale in angles2[0] and the size scale in
// angles2[1].
void CG_Rubble(centity_t* cent, vec3_t origin, vec3_t dir, qhandle_t shader)
{
    qhandle_t useShader;
    sfxHandle_t sound;
    eventMedia(cent, shader, &useShader, &sound);
    const entityState_t* es = &cent->currentState;
    CG_RubbleFx(origin, dir, es->density, es->frame, sound, es->weapon, useShader, es->angles2[0],
                es->angles2[1]);
}

// eventParm is a set of bits, each adding one effect. Bit 1 excludes the others; the rest combine,
// so a value of 10 gives smoke, an explosion and fragments.
void CG_Effect(centity_t* cent, vec3_t origin, vec3_t dir)
{
    (void)dir;
    vec3_t up = {0, 0, 1};
    int bits = cent->currentState.eventParm;
    if (bits & 1)
    {
        CG_MissileHitWall(15, 0, origin, up, 0);
        return;
    }
    // Bit 2 or bit 4 raises smoke, and bit 2 alone goes on to the fireball below. Each of the five
    // puffs starts up to 49 units per second faster than the one before, which stretches them into
    // a column.
    if (bits & 6)
    {
        float speed = 16;
        for (int i = 0; i < 5; i++)
        {
            vec3_t at, rise = {0, 0, speed};
            for (int k = 0; k < 3; k++)
                at[k] = origin[k] + (k == 2 ? 64 : 0) + CG_FxCrandom() * 24;
            CG_ParticleExplosion("blacksmokeanim", at, rise, 3500 + CG_FxRand() % 250, 10,
                                 250 + CG_FxRand() % 60, kfalse);
            speed += (float)(CG_FxRand() % 50);
        }
    }
    if (bits & 2)
    {
        if (cgExplosionMedia.sfx_rockexp)
            trap_S_StartSound(origin, -1, 0, cgExplosionMedia.sfx_rockexp);
        vec3_t at, rise = {0, 0, 100};
        VectorMA(origin, 16, up, at);
        CG_ParticleExplosion("explode1", at, rise, 500, 20, 160, ktrue);
        CG_BurnMark(origin, 64);
    }
    if (bits & 8)
    {
        entityState_t* es = &cent->currentState;
        vec3_t rubbleDir;
        VectorCopy(es->angles2, rubbleDir);
        const char* textures = CG_ConfigString(20);
        qhandle_t shader = textures[0] ? trap_R_RegisterShader(va("textures/%s", textures)) : 0;
        // Written into the entity's own state before CG_Explode reads it: 0 selects the material's
        // break sound, and clearing the flag keeps eventMedia from replacing a missing shader with
        // the brush's. The changes stay in currentState after the call.
        es->dl_intensity = 0;
        es->eFlags &= ~kFlagBrushShader;
        CG_Explode(cent, origin, rubbleDir, shader);
    }
    // A single piece thrown straight up, built by hand because the burst functions always throw by
    // mass.
    if (bits & 16)
    {
        int end = CG_TimeAfter(cg.time, 5000 + (int)(CG_FxRandom() * 3000));
        localEntity_t* le = newFragment(origin, cgExplosionMedia.gibIntestine, 0, end, 4000);
        le->pos.trType = TR_GRAVITY;
        VectorScale(up, 201, le->pos.trDelta);
        le->bounceFactor = 0.3f;
        le->leMarkType = LEMT_BLOOD;
        le->leBounceSoundType = LEBS_BLOOD;
    }
    if (bits & 64)
        CG_AddDebris(origin, up, 280, 1400, 7 + CG_FxRand() % 2);
}

// The fields swap roles compared with CG_Explode: here frame is the number of shards and density
// the material. Materials 4 and 5 share the rubble models, and 999 is glass that falls under low
// gravity.
void CG_Shard(centity_t* cent, vec3_t origin, vec3_t dir)
{
    const entityState_t* es = &cent->currentState;
    int count = es->frame;
    int material = es->density;
    const cgExplosionMedia_t& m = cgExplosionMedia;
    const qhandle_t pairs[3][2] = {{m.shardWood1, m.shardWood2},
                                   {m.shardGlass1, m.shardGlass2},
                                   {m.shardMetal1, m.shardMetal2}};
    // by random mod 3: 0 the third, 1 the first, 2 the second
    const qhandle_t rubble[3] = {m.shardRubble3, m.shardRubble1, m.shardRubble2};
    bool known =
        (material >= 0 && material <= 2) || material == 4 || material == 5 || material == 999;
    // An unknown material is reported once per event, and its shards are still spawned with model
    // handle 0.
    if (!known)
        CG_Printf("CG_Debris has an unknown type\n");
    // the pool keeps the newest: shards it would recycle before the burst ends are skipped
    const int first = count > MAX_LOCAL_ENTITIES ? count - MAX_LOCAL_ENTITIES : 0;
    // `n` keeps its place in the full burst. When the burst exceeds the pool, n = 0 is never
    // reached and the brief first shard of material 999 is left out.
    for (int n = first; n < count; n++)
    {
        qhandle_t hModel = 0;
        if (material >= 0 && material <= 2)
            hModel = pairs[material][CG_FxRand() & 1];
        else if (material == 4 || material == 5)
            hModel = rubble[CG_FxRand() % 3];
        else if (material == 999)
            hModel = pairs[1][CG_FxRand() & 1];
        int end = CG_TimeAfter(cg.time, 5000 + (int)(CG_FxRandom() * 5000));
        int fade = 1000;
        if (material == 999 && n == 0)
        {
            end = CG_TimeAfter(cg.time,
                               100); // the first of a flying burst lives briefly, fading at once
            fade = 100;
        }
        localEntity_t* le = newFragment(origin, hModel, 0, end, fade);
        le->bounceFactor = 0.4f;
        le->pos.trType = material == 999 ? TR_GRAVITY_LOW : TR_GRAVITY;
        // The push along `dir` grows with the number of shards: 20 shards multiply it by 200.
        for (int i = 0; i < 2; i++)
            le->pos.trDelta[i] = dir[i] * 10 * count + CG_FxCrandom() * 50;
        le->pos.trDelta[2] = material == 0 ? 50 + 100 * CG_FxRandom() : 100 + 200 * CG_FxRandom();
        tumble(le, 1);
    }
}

// Throws one random piece of junk. Just the third angle gets a start value and a spin, unlike the
// full tumble of other fragments.
void CG_ShardJunk(centity_t* cent, vec3_t origin, vec3_t dir)
{
    (void)cent;
    int end = CG_TimeAfter(cg.time, 5000 + (int)(CG_FxRandom() * 5000));
    localEntity_t* le =
        newFragment(origin, cgExplosionMedia.shardJunk[CG_FxRand() % 5], 0, end, 1000);
    le->bounceFactor = 0.4f;
    le->pos.trType = TR_GRAVITY;
    for (int i = 0; i < 2; i++)
        le->pos.trDelta[i] = 80 * dir[i] + CG_FxCrandom() * 50;
    le->pos.trDelta[2] = 50 + 100 * CG_FxRandom();
    le->angles.trBase[2] = (float)(CG_FxRand() & 31);
    le->angles.trDelta[2] = (float)((CG_FxRand() & 500) - 200);
}

// Throws the brush's own inline model at half size, with the velocity exactly as given. An index
// out of range yields handle 0.
void CG_Debris(centity_t* cent, vec3_t origin, vec3_t velocity)
{
    int index = cent->currentState.modelindex;
    qhandle_t hModel = (index > 0 && index < CG_MAX_INLINE) ? cgs.inlineDrawModel[index] : 0;
    int end = CG_TimeAfter(cg.time, 5000 + (int)(CG_FxRandom() * 5000));
    localEntity_t* le = newFragment(origin, hModel, 0, end, 1000);
    le->leFlags = LEF_TUMBLE | LEF_TUMBLE_SLOW;
    le->breakCount = 1;
    le->sizeScale = 0.5f;
    le->bounceFactor = 0.4f;
    le->pos.trType = TR_GRAVITY;
    VectorCopy(velocity, le->pos.trDelta);
    le->angles.trBase[2] = (float)(CG_FxRand() & 31);
    le->angles.trDelta[0] = (float)((CG_FxRand() & 500) - 200);
    // Masks again: these two rates run from -50 to 350, the first axis from -200 to 300.
    le->angles.trDelta[1] = (float)((CG_FxRand() & 400) - 50);
    le->angles.trDelta[2] = (float)((CG_FxRand() & 400) - 50);
}

namespace
{

// Without a snapshot there is no local client to compare with, and no shell counts as one's own.
bool ownShell(centity_t* cent)
{
    return cg.snap && cent->currentState.clientNum == cg.snap->ps.clientNum;
}

// Position, time and the out-of-map mark belong together, so both mortar events write them through
// here.
void recordImpact(const vec3_t origin, kboolean outOfMap)
{
    VectorCopy(origin, cg.mortarImpactPos);
    cg.mortarImpactTime = cg.time;
    cg.mortarImpactOutOfMap = outOfMap;
}

} // namespace

// An sfx outside 0 to 3 plays no near sound. Without `dist` the function ends there, and neither
// the far sound nor the impact record follows.
void CG_MortarImpact(centity_t* cent, vec3_t origin, int sfx, kboolean dist)
{
    if (sfx >= 0 && sfx < 4)
        trap_S_StartSound(origin, -1, 0, cgExplosionMedia.sfx_mortarexp[sfx]);
    if (!dist)
        return;
    vec3_t toImpact;
    VectorSubtract(origin, cg.refdef.vieworg, toImpact);
    float distance = VectorNormalize(toImpact);
    // The far sound is started 800 units from the viewer toward the impact: a shell landing 3000
    // units away keeps its direction but is heard from 800. Impacts at 1200 or nearer, and at 8000
    // or beyond, get none.
    if (distance > 1200 && distance < 8000)
    {
        vec3_t at;
        VectorMA(cg.refdef.vieworg, 800, toImpact, at);
        trap_S_StartSoundEx(at, -1, CG_CHAN_WEAPON, cgExplosionMedia.sfx_mortarexpDist, 16);
    }
    // A mortarImpactTime of -2 blocks recording; CG_MortarMiss honours the same value.
    if (ownShell(cent) && cg.mortarImpactTime != -2)
        recordImpact(origin, kfalse);
}

// Makes no sound. A nonzero density marks the shell as having left the map.
void CG_MortarMiss(centity_t* cent, vec3_t origin)
{
    if (ownShell(cent) && cg.mortarImpactTime != -2)
        recordImpact(origin, cent->currentState.density ? ktrue : kfalse);
}

// Static storage starts at zero, so every handle is 0 until CG_RegisterExplosionMedia has run.
cgExplosionMedia_t cgExplosionMedia;

void CG_RegisterExplosionMedia(void)
{
    cgExplosionMedia_t& m = cgExplosionMedia;
    // File names count from 1 and the arrays from 0, so brick1 becomes debBlock[0], the piece for
    // size class 0.
    for (int i = 0; i < 6; i++)
        m.debBlock[i] = trap_R_RegisterModel(va("models/mapobjects/debris/brick%i.md3", i + 1));
    for (int i = 0; i < 3; i++)
        m.debRock[i] = trap_R_RegisterModel(va("models/mapobjects/debris/rubble%i.md3", i + 1));
    for (int i = 0; i < 6; i++)
        m.debWood[i] = trap_R_RegisterModel(va("models/gibs/wood/wood%i.md3", i + 1));
    for (int i = 0; i < 3; i++)
        m.debFabric[i] = trap_R_RegisterModel(va("models/shards/fabric%i.md3", i + 1));
    m.vkrSplinterModel = trap_R_RegisterModel("models/debris/splinter1.md3");
    m.flamebarrel = trap_R_RegisterModel("models/furniture/barrel/barrel_a.md3");
    m.shardGlass1 = trap_R_RegisterModel("models/shards/glass1.md3");
    m.shardGlass2 = trap_R_RegisterModel("models/shards/glass2.md3");
    m.shardWood1 = trap_R_RegisterModel("models/shards/wood1.md3");
    m.shardWood2 = trap_R_RegisterModel("models/shards/wood2.md3");
    m.shardMetal1 = trap_R_RegisterModel("models/shards/metal1.md3");
    m.shardMetal2 = trap_R_RegisterModel("models/shards/metal2.md3");
    // These names start at 000, so shardRubble1 is brick000.
    m.shardRubble1 = trap_R_RegisterModel("models/mapobjects/debris/brick000.md3");
    m.shardRubble2 = trap_R_RegisterModel("models/mapobjects/debris/brick001.md3");
    m.shardRubble3 = trap_R_RegisterModel("models/mapobjects/debris/brick002.md3");
    for (int i = 0; i < 5; i++)
        m.shardJunk[i] = trap_R_RegisterModel(va("models/mapobjects/debris/personal%i.md3", i + 1));
    m.gibChest = trap_R_RegisterModel("models/gibs/chest.md3");
    m.gibLeg = trap_R_RegisterModel("models/gibs/leg.md3");
    m.gibIntestine = trap_R_RegisterModel("models/gibs/intestine.md3");
    m.sfx_rockexp = trap_S_RegisterSound("sound/weapons/rocket/rocket_expl.wav", kfalse);
    // The four sounds match the 0 to 3 check in CG_MortarImpact; change both together.
    for (int i = 0; i < 4; i++)
        m.sfx_mortarexp[i] =
            trap_S_RegisterSound(va("sound/weapons/mortar/mortar_expl%i.wav", i + 1), kfalse);
    m.sfx_mortarexpDist = trap_S_RegisterSound("sound/weapons/mortar/mortar_expl_far.wav", kfalse);
    m.burnMarkShader = trap_R_RegisterShader("burnMark");
    m.bulletParticleTrailShader = trap_R_RegisterShader("bulletParticleTrail");
}
