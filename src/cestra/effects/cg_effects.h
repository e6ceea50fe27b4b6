// The client's transient effects: fixed pools of local entities, marks, polygon buffers,
// particles, trail junctions, flame chunks and weather drops, the spawners that fill them and
// the per-view passes that move and draw them. Every pool is a static array: nothing here
// allocates after start-up, and a full pool recycles or drops as its rule says.
#pragma once

#include "bg_trajectory.h"
#include "cg_local.h"

// --- media and settings the effects read
typedef struct
{
    // CG_InitEffects fills these handles before it clears the pools; until then they are zero, as
    // static storage starts out.
    qhandle_t smokeTrailShader;
    qhandle_t bloodTrailShader;
    qhandle_t sparkParticleShader;
    qhandle_t sparkFlareShader;
    qhandle_t oilParticle;
    qhandle_t oilSlick;
    qhandle_t snowShader;
    qhandle_t waterBubbleShader;
    qhandle_t smokePuffShader;
    qhandle_t smokePuffShaderdirty;
    // A random pick has to add 1, as in rand % 5 + 1, because slot 0 is never registered.
    qhandle_t smokePuffShaderb[6]; // entries 1..5
    qhandle_t tracerShader;
    qhandle_t vkrGlowSparkShader;
    // Indexed from 0, unlike the black puffs above, so rand % 3 picks a slot directly.
    qhandle_t dirtParticleShader[3];
    qhandle_t bloodCloudShader;
    qhandle_t flamethrowerFireStream;
    sfxHandle_t flameSound;
    sfxHandle_t flameBlowSound;
    sfxHandle_t flameStreamSound;
} cgEffectMedia_t;

extern cgEffectMedia_t cg_fxMedia;
// intensity of glowing debris, set by the view's exposure
extern float cg_vkrSparkIntensity;
extern vmCvar_t cg_markTime, cg_tracerLength, cg_paused, cg_korvparticles, cg_atmosphericEffects;

// The effects' random draws go through this source (the platform's rand by default) so a
// test can make them repeat.
typedef int (*cgFxRandFn_t)(void);
// The source is one global setting, and the bullet renderer draws from it too, so installing a
// function changes its sound and shader picks as well. Null restores the default.
void CG_SetEffectRandom(cgFxRandFn_t fn);
// Callers index arrays with the remainder of this value, so a replacement source must not return
// negatives: -3 % 5 is -3 in C++, which lies before the array.
int CG_FxRand(void);
// Exactly 1 can come up, so multiplying by an array's size and truncating can give an index one
// past the end; take a remainder of CG_FxRand for picks.
float CG_FxRandom(void);  // (rand & 0x7fff) / 32767
// Runs from -1 to 1, both included; a draw of 0.75 gives 0.5.
float CG_FxCrandom(void); // 2 x (random - 0.5)

void CG_RegisterEffectMedia(void);
// start-up: media registered and every pool empty; map restart: the pools the restart
// clears (trails run on)
void CG_InitEffects(void);
// Unlike start-up, this also leaves the media, the flash state, the fragment marks and the polygon
// buffers as they are.
void CG_RestartEffects(void);
// the effect passes of one view, in frame order
void CG_AddEffectsToScene(void);

// --- geometry of the per-view passes, in double precision: they run thousands of times a
// frame. A turned quad rolls the roll-free right and up of a forward axis.
void CG_FxRollFreeAxes(const vec3_t forward, vec3_t right, vec3_t up);
// Give the outputs their own storage: `right` is written before `up` is worked out from right0 and
// up0, so turning a pair in place would mix new and old values.
void CG_FxRollAxes(const vec3_t right0, const vec3_t up0, double rollDegrees, vec3_t right,
                   vec3_t up);
// The line is treated as endless, so the result can lie beyond either point. Equal start and end
// return start.
void CG_FxProjectOntoLine(const vec3_t point, const vec3_t start, const vec3_t end, vec3_t out);
// `up` has unit length and is perpendicular to the directions from p1 and p2 to the point. It is
// zero when all three lie on one line, which gives a quad built on it no width.
void CG_FxPerpendicularViewVector(const vec3_t point, const vec3_t p1, const vec3_t p2, vec3_t up);
float CG_FxDistance(const vec3_t a, const vec3_t b);
float CG_FxNormalize(vec3_t v); // returns the length; a zero vector stays zero

// --- conversions shared by the effect rules
int CG_ColorByte(kext_t v);
int CG_TimeFromReal(kext_t v);

// --- local entities
#define MAX_LOCAL_ENTITIES 768

typedef enum
{
    // The values count up from 0, so a zero-filled record reads as LE_MARK; set the type
    // explicitly on a fresh record.
    LE_MARK,
    LE_EXPLOSION,
    LE_SPRITE_EXPLOSION,
    LE_FRAGMENT,
    LE_MOVE_SCALE_FADE,
    LE_FALL_SCALE_FADE,
    LE_FADE_RGB,
    LE_SCALE_FADE,
    LE_SPARK,
    LE_DEBRIS,
    LE_BLOOD,
    LE_FUSE_SPARK,
    LE_MOVING_TRACER,
    LE_EMITTER,
    LE_VKR_FLAT_SPARK,
    LE_VKR_GLOW_SPARK,
    LE_VKR_GRAVITY_FADE,
    LE_VKR_GRAVITY_FADE_RGB,
    LE_VKR_SCALE_FADE_RGB,
    LE_VKR_SHRINK_WIDEN
} leType_t;

// Each flag is a single bit, so flags combine with | and are tested with &. The next free bit is
// 0x800.
#define LEF_PUFF_DONT_SCALE    0x001
#define LEF_TUMBLE             0x002
#define LEF_NOFADEALPHA        0x004
#define LEF_SMOKING            0x008
#define LEF_TUMBLE_SLOW        0x010
#define LEF_SCALE_FROM_ONE     0x020
#define LEF_SCALE_FROM_HALF    0x040
#define LEF_SPARK_COOLING      0x080
#define LEF_FLARE              0x100
#define LEF_FIRST_PERSON_SCALE 0x200
#define LEF_FACE_VIEW          0x400

typedef enum
{
    // Zero means no mark, so a cleared record leaves none by default.
    LEMT_NONE,
    LEMT_BLOOD
} leMarkType_t;

typedef enum
{
    LEBS_NONE,
    LEBS_BLOOD,
    LEBS_ROCK,
    LEBS_WOOD,
    LEBS_BRASS,
    LEBS_METAL,
    LEBS_BONE
} leBounceSoundType_t;

// One record of the fixed cg_localEntities pool. The list links sit inside it, so moving a record
// between the free and active lists allocates nothing.
typedef struct localEntity_s
{
    // Linked both ways, so a record can be unlinked from the middle of a list without walking it.
    struct localEntity_s *prev, *next;
    leType_t leType;
    int leFlags;
    int startTime;
    int endTime;
    int fadeInTime;
    float lifeRate;
    trajectory_t pos;
    trajectory_t angles;
    float bounceFactor;
    float color[4];
    float radius;
    float light;
    vec3_t lightColor;
    leMarkType_t leMarkType;
    int leBounceSoundType;
    refEntity_t refEntity;
    int lightOverdraw;
    int lastTrailTime;
    // Junction numbers, not pointers: CG_AddTrailJunc and its spark and smoke variants take a head
    // number and return an int, so a trail grows by handing the last number back in.
    int headJuncIndex, headJuncIndex2;
    float effectWidth;
    int effectFlags;
    struct localEntity_s* chain;
    int onFireStart, onFireEnd;
    int ownerNum;
    int lastSpiritDmgTime;
    int loopingSound;
    int breakCount;
    float sizeScale;
    kboolean vkrFragment;
    float vkrGravity;
} localEntity_t;

extern localEntity_t cg_localEntities[MAX_LOCAL_ENTITIES];
// The active list is headed by a whole record, whereas the free list below is a bare pointer; the
// head is not one of the 768 pool records.
extern localEntity_t cg_activeLocalEntities;
extern localEntity_t* cg_freeLocalEntities;
extern int localEntCount;

// A map restart runs this as well as start-up, so a record pointer kept across a restart no longer
// names the effect it was taken for.
void CG_InitLocalEntities(void);
localEntity_t* CG_AllocLocalEntity(void);
void CG_FreeLocalEntity(localEntity_t* le);
void CG_AddLocalEntities(void);
void CG_ReflectVelocity(localEntity_t* le, trace_t* trace);
void CG_AddFragment(localEntity_t* le);
void CG_AddMoveScaleFade(localEntity_t* le);
void CG_AddMoveGravityFade(localEntity_t* le);
void CG_AddFadeRGB(localEntity_t* le);
void CG_AddSparkElements(localEntity_t* le);
void CG_AddDebrisElements(localEntity_t* le);
void CG_AddBloodElements(localEntity_t* le);
void CG_AddFuseSparkElements(localEntity_t* le);
void CG_AddMovingTracer(localEntity_t* le);
void CG_AddEmitter(localEntity_t* le);

// adders that live with the impact-spark, tracer and bubble effects
void VKR_CG_AddFlatSpark(localEntity_t* le);
void VKR_CG_AddGlowSpark(localEntity_t* le);
void CG_DrawTracer(const vec3_t start, const vec3_t finish);
void CG_BubbleTrail(const vec3_t start, const vec3_t end, float size, float spacing);

// --- marks and polygon buffers
#define MAX_MARK_POLYS     256
// Sizes the vertex array inside every mark, so raising it by one adds 256 vertices to the static
// pool.
#define MAX_VERTS_ON_POLY  10
#define MAX_MARK_FRAGMENTS 384
#define MAX_MARK_POINTS    1024
#define MAX_PB_BUFFERS     128
#define MAX_PB_VERTS       1025
// Comes to 6150 indices. A quad uses 4 vertices and 6 indices, so with quads the vertices run out
// first: 256 quads fill 1024 vertices but only 1536 indices.
#define MAX_PB_INDICIES    (MAX_PB_VERTS * 6)

typedef struct
{
    // A fragment holds no points itself; it names a run in a shared array, so firstPoint 12 with
    // numPoints 4 covers points 12 to 15.
    int firstPoint;
    int numPoints;
} markFragment_t;

typedef struct
{
    qhandle_t hShader;
    int numVerts;
    // An address, not storage: copying a poly_t leaves both copies sharing one vertex array, which
    // must outlive them.
    polyVert_t* verts;
} poly_t;

typedef struct markPoly_s
{
    struct markPoly_s *prevMark, *nextMark;
    int time;
    qhandle_t markShader;
    kboolean alphaFade;
    float color[4];
    poly_t poly;
    // Room for ten vertices, so a polygon with more has to be cut down or refused before it is
    // copied in.
    polyVert_t verts[MAX_VERTS_ON_POLY];
    int duration;
} markPoly_t;

// With 4-byte ints and floats one buffer takes 53,312 bytes and the 128 of them about 6.8 million.
// Raising MAX_PB_VERTS also grows the index array sixfold.
typedef struct polyBuffer_s
{
    vec4_t xyz[MAX_PB_VERTS];
    vec2_t st[MAX_PB_VERTS];
    byte color[MAX_PB_VERTS][4];
    int numVerts;
    int indicies[MAX_PB_INDICIES];
    int numIndicies;
    qhandle_t shader;
} polyBuffer_t;

extern markPoly_t cg_markPolys[MAX_MARK_POLYS];
extern markPoly_t cg_activeMarkPolys;
extern markPoly_t* cg_freeMarkPolys;
extern polyBuffer_t cg_polyBuffers[MAX_PB_BUFFERS];
// Runs parallel to cg_polyBuffers: entry i speaks for buffer i, so both must keep the same size.
extern int cg_polyBuffersInuse[MAX_PB_BUFFERS];

void CG_InitMarkPolys(void);
void CG_FreeMarkPoly(markPoly_t* le);
markPoly_t* CG_AllocMark(int endTime);
void CG_LinuxMarkRotateAxes(vec3_t axis[3], float orientation);
// The bullet renderer passes the light sampled at the surface as red, green and blue, so a blood
// splat in a dark corner is drawn dark.
void CG_ZenraImpactMark(qhandle_t markShader, const vec3_t origin, const vec3_t dir,
                        float orientation, float red, float green, float blue, float alpha,
                        kboolean alphaFade, float radius, kboolean temporary, int duration);
void CG_ImpactMark(qhandle_t markShader, const vec3_t origin, const vec4_t projection, float radius,
                   float orientation, float r, float g, float b, float a, int lifeTime);
void CG_AddMarks(void);
// The caller states how much it is about to add, so room can be judged before anything is written.
// A request above 1025 vertices or 6150 indices cannot fit one buffer.
polyBuffer_t* CG_PB_FindFreePolyBuffer(qhandle_t shader, int numVerts, int numIndicies);
// Start-up calls this but CG_RestartEffects does not.
void CG_PB_ClearPolyBuffers(void);
void CG_PB_RenderPolyBuffers(void);

// --- particles
#define MAX_PARTICLES 8192

typedef enum
{
    // Zero is kept for no type, so a cleared particle does not pass for one of the kinds below.
    P_NONE,
    P_WEATHER,
    P_FLAT,
    P_SMOKE,
    P_ROTATE,
    P_WEATHER_TURBULENT,
    P_ANIM,
    P_DLIGHT_ANIM,
    P_BLEED,
    P_FLAT_SCALEUP,
    P_FLAT_SCALEUP_FADE,
    P_WEATHER_FLURRY,
    P_SMOKE_IMPACT,
    P_BUBBLE,
    P_BUBBLE_TURBULENT,
    P_SPRITE
} particle_type_t;

typedef struct particle_s
{
    // Linked one way only, so taking a particle out of the middle needs the one before it, unlike
    // local entities.
    struct particle_s* next;
    float time;
    float endtime;
    vec3_t org;
    vec3_t vel;
    vec3_t accel;
    int color;
    float colorvel;
    float alpha;
    float alphavel;
    int type;
    qhandle_t pshader;
    float height;
    float width;
    float endheight;
    float endwidth;
    float start;
    float end;
    float startfade;
    kboolean rotate;
    int snum;
    kboolean link;
    int shaderAnim;
    int roll;
    int accumroll;
    vec3_t vkrColor;
    float vkrFadeInEnd;
} cparticle_t;

extern cparticle_t particles[MAX_PARTICLES];
extern cparticle_t *active_particles, *free_particles;
extern int cl_numparticles;
extern kboolean initparticles;
// Eight animations of at most 64 frames. shaderAnimCounts shares the first index, so a new
// animation needs an entry in both.
extern qhandle_t shaderAnims[8][64];
extern const int shaderAnimCounts[8];

void CG_ClearParticles(void);
void CG_AddParticles(void);
// takes a record from the free list onto the active list; null when the pool is full
cparticle_t* CG_TakeParticle(void);
// height-to-width ratio of an animation's frames
float CG_ParticleAnimRatio(int anim);

void CG_ParticleSnowFlurry(qhandle_t pshader, centity_t* cent);
void CG_ParticleSnow(qhandle_t pshader, const vec3_t origin, const vec3_t origin2, int turb,
                     float range, int snum);
void CG_ParticleBubble(qhandle_t pshader, const vec3_t origin, const vec3_t origin2, int turb,
                       float range, int snum);
kboolean CG_NewParticleArea(int num);
void CG_SnowLink(centity_t* cent, kboolean particleOn);
void CG_ParticleSmoke(qhandle_t pshader, centity_t* cent);
void CG_VKRParticleBulletDebris(const vec3_t org, const vec3_t vel, int duration);
void CG_ParticleBulletDebris(const vec3_t org, const vec3_t vel, int duration);
void CG_ParticleDirtBulletDebris(const vec3_t org, const vec3_t vel, int duration);
void CG_ParticleDirtBulletDebris_Core(const vec3_t org, const vec3_t vel, int duration, float width,
                                      float height, float alpha, const vec3_t color,
                                      qhandle_t shader);
void VKR_CG_ParticleDirtBulletDebris(const vec3_t org, const vec3_t vel, int duration, float width,
                                     float height, float alpha, const vec3_t color,
                                     qhandle_t shader);
void CG_ParticleExplosion(const char* animStr, const vec3_t origin, const vec3_t vel, int duration,
                          int sizeStart, int sizeEnd, kboolean dlight);
void CG_AddParticleShrapnel(localEntity_t* le);
void CG_ParticleImpactSmokePuffExtended(qhandle_t pshader, const vec3_t origin, int lifetime,
                                        int vel, int acc, int maxroll, float alpha, float size);
void CG_ParticleImpactSmokePuff(qhandle_t pshader, const vec3_t origin);
void CG_Particle_Bleed(qhandle_t pshader, const vec3_t start, const vec3_t dir, int fleshEntityNum,
                       int duration);
void CG_Particle_OilParticle(qhandle_t pshader, const vec3_t origin, const vec3_t dir, int ptime,
                             int snum);
void CG_Particle_OilSlick(qhandle_t pshader, centity_t* cent);
void CG_OilSlickRemove(centity_t* cent);
kboolean ValidBloodPool(const vec3_t start);
void CG_ParticleBloodCloud(centity_t* cent, const vec3_t origin, const vec3_t dir);
void CG_ParticleBloodCloudZombie(centity_t* cent, const vec3_t origin, const vec3_t dir);
void CG_ParticleSparks(const vec3_t org, const vec3_t vel, int duration, float x, float y,
                       float speed);
// `dir` is taken writable, unlike the origin, so pass a copy of a vector that is still needed
// afterwards.
void CG_ParticleDust(centity_t* cent, const vec3_t origin, vec3_t dir);
void CG_ParticleMisc(qhandle_t pshader, const vec3_t origin, int size, int duration, float alpha);

// --- trails
#define MAX_TRAILJUNCS 4096

#define STYPE_STRETCH 0
#define STYPE_REPEAT  1

// Bits for a junction's `flags`, combined with |; the next free one is 0x40.
#define TJFL_FADEIN         0x01
#define TJFL_CROSSOVER      0x02
#define TJFL_NOCULL         0x04
#define TJFL_FIXDISTORT     0x08
#define TJFL_SPARKHEADFLARE 0x10
#define TJFL_NOPOLYMERGE    0x20

typedef struct trailJunc_s
{
    // One junction carries three sets of links: the global list, the chain along its own trail and
    // the list of trail heads. Freeing it means mending each list it is on, and the chain can be
    // walked in one direction only.
    struct trailJunc_s *nextGlobal, *prevGlobal;
    struct trailJunc_s* nextJunc;
    struct trailJunc_s *nextHead, *prevHead;
    // An untyped owner address: it can be compared to tell owners apart, but not followed without
    // knowing its type.
    const void* usedby;
    kboolean inuse;
    kboolean freed;
    int ownerIndex;
    qhandle_t shader;
    int sType;
    int flags;
    float sTex;
    vec3_t pos;
    int spawnTime, endTime;
    float alphaStart, alphaEnd;
    vec3_t colorStart, colorEnd;
    float widthStart, widthEnd;
    // Kept apart from the start and end pairs above, so the working values can change from view to
    // view without losing the ends they run between.
    float alpha;
    float width;
    vec3_t color;
} trailJunc_t;

extern trailJunc_t trailJuncs[MAX_TRAILJUNCS];
extern int numTrailsInuse;
// frees the older part of a trail, keeping the junction given
void CG_KillTrail(trailJunc_t* t);

// Only start-up calls this from CG_InitEffects; a map restart does not, so trails must cope with
// living through one.
void CG_ClearTrails(void);
int CG_AddTrailJunc(int headJuncIndex, const void* usedby, qhandle_t shader, int spawnTime,
                    int sType, const vec3_t pos, int trailLife, float alphaStart, float alphaEnd,
                    float startWidth, float endWidth, int flags, const vec3_t colorStart,
                    const vec3_t colorEnd, float sRatio, float animSpeed);
int CG_AddSparkJunc(int headJuncIndex, const void* usedby, qhandle_t shader, const vec3_t pos,
                    int trailLife, float alphaStart, float alphaEnd, float startWidth,
                    float endWidth);
int CG_AddSmokeJunc(int headJuncIndex, const void* usedby, qhandle_t shader, const vec3_t pos,
                    int trailLife, float alpha, float startWidth, float endWidth);
void CG_AddTrails(void);
void CG_RocketTrail(centity_t* ent, const void* wi);
void VKR_CG_DynamiteTrail(centity_t* ent, const void* wi);
void VKR_CG_GrenadeTrail(centity_t* ent, const void* wi);

// --- weather
#define MAX_ATMOSPHERIC_PARTICLES 4000

typedef enum
{
    // Zero means not falling, so a zero-filled drop starts out idle.
    ACT_NOT,
    ACT_FALLING
} active_t;

typedef struct cg_atmosphericParticle_s
{
    vec3_t pos, delta, deltaNormalized, colour;
    float height, weight;
    active_t active;
    int nextDropTime;
    // Points at a handle instead of holding one, so the handle's storage must stay in place while
    // the drop is in use.
    qhandle_t* effectshader;
} cg_atmosphericParticle_t;

typedef struct cg_atmosphericEffect_s
{
    // On a 64-bit platform with 4-byte enums a drop takes 72 bytes and the array 288,000, so an
    // effect belongs in static storage and not on the stack.
    cg_atmosphericParticle_t particles[MAX_ATMOSPHERIC_PARTICLES];
    qhandle_t effectshaders[6];
    int lastRainTime, numDrops;
    int gustStartTime, gustEndTime;
    int baseStartTime, baseEndTime;
    int gustMinTime, gustMaxTime;
    int changeMinTime, changeMaxTime;
    int baseMinTime, baseMaxTime;
    float baseWeight, gustWeight;
    int baseDrops, gustDrops;
    int baseHeightOffset;
    int numEffectShaders;
    vec3_t baseVec, gustVec;
    vec3_t viewDir;
    // These three callbacks let one pass serve different kinds of weather. They belong together
    // and must be set before drops are run, since calling a null one is undefined.
    kboolean (*ParticleCheckVisible)(cg_atmosphericParticle_t* particle);
    kboolean (*ParticleGenerate)(cg_atmosphericParticle_t* particle, vec3_t currvec,
                                 float currweight);
    void (*ParticleRender)(cg_atmosphericParticle_t* particle);
    int dropsActive, oldDropsActive;
    int dropsRendered, dropsCreated, dropsSkipped;
} cg_atmosphericEffect_t;

extern cg_atmosphericEffect_t cg_atmFx;

void CG_EffectParse(const char* effectstr);
void CG_EffectGust(void);
void CG_AddAtmosphericEffects(void);
void CG_AddPolyToPool(qhandle_t shader, const polyVert_t* verts);

// --- flamethrower
#define MAX_FLAME_CHUNKS      1024
// A full pool of 1024 chunks holds twenty calls of this size, 1020 chunks, with 4 to spare.
#define FLAME_CHUNKS_PER_CALL 51

typedef struct flameChunk_s
{
    // The same three sets of links as in trailJunc_t: the global list, the chain within one stream
    // and the list of stream heads.
    struct flameChunk_s *nextGlobal, *prevGlobal;
    struct flameChunk_s* nextFlameChunk;
    struct flameChunk_s *nextHead, *prevHead;
    kboolean inuse;
    kboolean dead;
    int ownerCent;
    int timeStart, timeEnd;
    float sizeMax;
    float sizeRand;
    float sizeRate;
    vec3_t baseOrg;
    int baseOrgTime;
    vec3_t velDir;
    float velSpeed;
    float rollAngle;
    kboolean ignitionOnly;
    int blueLife;
    float gravity;
    vec3_t startVelDir;
    float speedScale;
    vec3_t org;
    float size;
    float lifeFrac;
    int lastFriction, lastFrictionTake;
    vec3_t parentFwd;
} flameChunk_t;

typedef struct
{
    int lastClientFrame;
    vec3_t lastAngles;
    vec3_t lastOrigin;
    // Points into the static flameChunks pool, so the address stays readable after the chunk is
    // freed, but it may by then describe another stream's chunk.
    flameChunk_t* lastFlameChunk;
    int lastSoundUpdate;
    kboolean lastFiring;
    int lastDmgUpdate;
    int lastDmgCheck;
    int lastDmgEnemy;
} centFlameInfo_t;

typedef struct
{
    float blowVolume;
    float streamVolume;
} flameSoundStatus_t;

extern flameChunk_t flameChunks[MAX_FLAME_CHUNKS];
// Indexed by entity number, in step with centFlameStatus below, so a number must be checked
// against MAX_GENTITIES before it is used on either.
extern centFlameInfo_t centFlameInfo[MAX_GENTITIES];
extern flameSoundStatus_t centFlameStatus[MAX_GENTITIES];
extern int numFlameChunksInuse;

void CG_InitFlameChunks(void);
// The map restart's counterpart to CG_InitFlameChunks, which only start-up calls.
void CG_ClearFlameChunks(void);
void CG_FireFlameChunks(centity_t* cent, const vec3_t origin, const vec3_t angles, float speedScale,
                        int firing);
void CG_AddFlameChunks(void);
void CG_UpdateFlamethrowerSounds(void);
void CG_FlameDamage(int owner, const vec3_t org, float radius);
void CG_GenerateShaders(const char* filename, const char* shaderName, const char* dir,
                        int numFrames, const char* srcBlend, const char* dstBlend,
                        const char* extras, kboolean compressedVersionAvailable, kboolean nomipmap);
