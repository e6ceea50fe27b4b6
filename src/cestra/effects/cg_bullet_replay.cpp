// The client's replay of hitscan shots: one bullet through up to four walls, the nine pellets
// of a shotgun pattern, and the local player's own shot from the predicted player state.
#include "cg_bullet_replay.h"

#include <cmath>

#include "bg_items.h"
#include "k_ext.h"
#include "k_math.h"
#include "k_shared.h"

// Follows a hitscan shot from wall to wall and passes the entry and exit points to the renderers
// held in a context. Two paths feed it: a shotgun event, spread into pellets by its seed, and the
// local player's own shot, whose muzzle, spread and sway come from the predicted player state.
// Both end in VKR_CG_BulletFireExtended, which calls itself again behind a pierced wall with a new
// start and a bent end. The scatter depends on the seed and the order of the draws, so adding or
// swapping a draw moves later marks.
extern vmCvar_t cg_predictBullets;

namespace
{

const int kSolidMask = 0x81;
const int kNeverPierced = 9999;
// Resistances from here up to just below kNeverPierced let through only the calibres
// ReplayHeavyCalibre accepts.
const int kHeavyOnly = 1000;
const int kNoPierceFlag = 0x80000;
const int kWorldEntity = 1022;
const int kNoEntity = 1023;
const int kPelletWeapon = 48;
const int kPellets = 9;
const int kBulletWalls = 4;
const float kScatterAngle = 3.141f;
const float kScatter = 1.27f;

// each coordinate moved to the whole unit on the side of `to`
void ReplaySnapTowards(vec3_t v, const vec3_t to)
{
    // With v at 10.4, a `to` of 20 gives 11 and a `to` of 3 gives 10; a tie takes the floor, and
    // whole values stay as they are.
    for (int i = 0; i < 3; i++)
        v[i] = to[i] <= v[i] ? floorf(v[i]) : ceilf(v[i]);
}

// 338 Lapua and .50 BMG rounds are the only ones that go through the hardest walls
bool ReplayHeavyCalibre(const vkr_weaponDef_t* def)
{
    return !K_stricmp(def->caliberClass, "338LAPUA") || !K_stricmp(def->caliberClass, "50BMG");
}

const vkr_pierceMaterial_t* ReplayRow(int surfaceFlags, int* material)
{
    int type = BG_SurfaceFlag2Type(surfaceFlags);
    // A type outside 0 to 36 falls back to row 0, which keeps the table index in range. The caller
    // gets the corrected type, so material and row agree.
    if (type < 0 || type > 36)
        type = 0;
    *material = type;
    return &vkrPierceTable[type];
}

// the far side of the wall entered at `entry`: false when the shot cannot leave it
bool ReplayFindExit(const vkr_shotgunPrediction_t* ctx, int source, const vec3_t start,
                    const vec3_t end, const trace_t* entry, trace_t* exitTrace)
{
    vec3_t direction, from;
    VectorSubtract(end, start, direction);
    VectorNormalize(direction);
    trace_t tr;
    // The first probe starts one unit along the shot. If it stops within 4 units of the entry it
    // has hardly left it, so a second one starts 4 units along, and its result is used whatever it
    // is.
    for (int attempt = 0; attempt < 2; attempt++)
    {
        const float step = attempt == 0 ? 1.0f : 4.0f;
        // Stepping against the surface normal as well as along the shot gets a grazing shot below
        // the surface, where the forward step alone would barely sink in.
        for (int i = 0; i < 3; i++)
            from[i] = entry->endpos[i] - entry->plane.normal[i] + step * direction[i];
        ctx->trace(&tr, from, nullptr, nullptr, end, source, kSolidMask);
        // The probe never left solid matter, so there is no far side before the end of the shot.
        if (tr.allsolid)
            return false;
        if (!(tr.fraction < 1.0f && Distance(tr.endpos, entry->endpos) < 4.0f))
            break;
    }
    // Pulled back towards the probe's start, the stopping point lies on the near side of whatever
    // stopped it. The trace from there back to the shot's start then meets the far face of the
    // wall.
    ReplaySnapTowards(tr.endpos, from);
    VectorCopy(tr.endpos, from);
    ctx->trace(exitTrace, from, nullptr, nullptr, start, source, kSolidMask);
    ReplaySnapTowards(exitTrace->endpos, from);
    // The exit may be up to 2 units nearer the start than the entry: with the entry at 100, an
    // exit at 98.5 passes and one at 98 does not.
    return Distance(entry->endpos, start) < Distance(exitTrace->endpos, start) + 2.0f;
}

// the shot bends behind a wall by how much of its energy the wall took
void ReplayDeflect(const vec3_t start, vec3_t end, float retained, int walls, int seed)
{
    // The wall count goes into the seed, so each wall of a shot bends it differently: seed 100
    // gives 144 with 4 walls left and 133 with 3.
    int s = (walls * 11 + seed) & 0xffff;
    // The square root spreads uniform draws evenly over the disc instead of crowding them at its
    // centre.
    const float radius = (float)kext_sqrt((kext_t)K_random(&s));
    const float angle = (float)((kext_t)K_crandom(&s) * (kext_t)kScatterAngle);
    // The less energy is left, the wider the bend: retained 0.75 and radius 1 give 2 x 1270 x 0.25
    // = 635 units at the end point.
    const kext_t reach =
        (kext_t)2 * ((kext_t)kScatter * 1000) * ((kext_t)1 - (kext_t)retained) * (kext_t)radius;
    const float horizontal = (float)(reach * kext_cos((kext_t)angle));
    const float vertical = (float)(reach * kext_sin((kext_t)angle));
    vec3_t direction, right, up;
    VectorSubtract(end, start, direction);
    VectorNormalize(direction);
    PerpendicularVector(right, direction);
    CrossProduct(direction, right, up);
    for (int i = 0; i < 3; i++)
        end[i] = end[i] + horizontal * right[i] + vertical * up[i];
}

static void ReplayContext(vkr_shotgunPrediction_t* ctx);

} // namespace

// `end` is bent in place at each pierced wall, so the caller's vector changes. `walls` counts the
// walls that may still be pierced: with 1, a second wall is marked but not entered.
void VKR_CG_BulletFireExtended(const vkr_shotgunPrediction_t* ctx, int source, int weapon,
                               const vec3_t start, vec3_t end, int energy, int walls, int seed)
{
    trace_t tr;
    ctx->trace(&tr, start, nullptr, nullptr, end, source, kSolidMask);
    // bodies are drawn by the server's flesh event, never by the replay
    if (tr.entityNum == kNoEntity || tr.entityNum < ctx->maxClients)
        return;
    int entryMaterial;
    const vkr_pierceMaterial_t* row = ReplayRow(tr.surfaceFlags, &entryMaterial);
    // The bullet renderer takes writable vectors and moves its end point, so it gets copies;
    // tr.endpos must stay exact for the thickness below.
    vec3_t startCopy, entryPoint;
    VectorCopy(start, startCopy);
    VectorCopy(tr.endpos, entryPoint);
    ctx->bullet(entryPoint, source, tr.plane.normal, 0, kWorldEntity, kWorldEntity, 0.0f, 0,
                entryMaterial, startCopy, 1);

    // The entry mark is drawn by now, so the returns from here on only end the chain.
    if (walls < 1 || (tr.surfaceFlags & kNoPierceFlag) || row->resistance >= kNeverPierced)
        return;
    if (weapon < 0 || weapon >= VKR_WEAPON_CAPACITY)
        return;
    const vkr_weaponDef_t* def = &ctx->weapons[weapon];
    if (row->resistance >= kHeavyOnly && !ReplayHeavyCalibre(def))
        return;

    trace_t exitTrace;
    if (!ReplayFindExit(ctx, source, start, end, &tr, &exitTrace))
        return;
    int exitMaterial;
    const vkr_pierceMaterial_t* exitRow = ReplayRow(exitTrace.surfaceFlags, &exitMaterial);
    // Of two different materials the more resistant one sets the loss for the whole thickness.
    if (exitMaterial != entryMaterial && exitRow->resistance >= row->resistance)
        row = exitRow;
    float thickness = Distance(exitTrace.endpos, tr.endpos);
    // The negated test also turns a distance that is not a number into 0.
    if (!(thickness > 0))
        thickness = 0;
    // Energy 100 against resistance 20, thickness 8 and scale 4 leaves 100 - 20 x (1 + 2) = 40, so
    // 0.4 is retained.
    const kext_t remaining =
        (kext_t)energy -
        (kext_t)row->resistance * ((kext_t)1 + (kext_t)thickness / (kext_t)row->thicknessScale);
    const float retained = (float)(remaining / (kext_t)energy);
    // a zero energy or scale gives no number at all: the chain ends there too
    if (!(retained > 0) || !(remaining >= 5))
        return;

    vec3_t exitPoint;
    VectorCopy(exitTrace.endpos, exitPoint);
    // The last argument says that exitMaterial is a looked-up type, not raw surface flags.
    ctx->wall(3, 1, exitPoint, exitTrace.plane.normal, exitTrace.plane.normal,
              (unsigned)exitMaterial, exitTrace.entityNum == kWorldEntity, 1);
    ReplayDeflect(start, end, retained, walls, seed);
    VectorCopy(exitTrace.endpos, exitPoint);
    // every wall of one shot is weighed against the shot's full energy
    VKR_CG_BulletFireExtended(ctx, source, weapon, exitPoint, end, energy, walls - 1, seed);
}

void VKR_CG_ShotgunPattern(const vkr_shotgunPrediction_t* ctx, const vec3_t start,
                           const vec3_t direction, int seed, int source, int force)
{
    // The local player's pattern was drawn when the shot was predicted, so the later event is
    // dropped; `force` lets the prediction itself through.
    if (!force && source == ctx->localClient && ctx->predictBullets > 0)
        return;
    vec3_t forward, right, up;
    // The direction may have any length: CG_PredictedFire passes the whole way from start to end.
    VectorNormalize2(direction, forward);
    PerpendicularVector(right, forward);
    CrossProduct(forward, right, up);
    const int energy = ctx->weapons[kPelletWeapon].penetration;
    for (int pellet = 0; pellet < kPellets; pellet++)
    {
        // the server's own pellet rule (a disc of 115, not 200), so the holes land where its
        // pellets hit: a wider disc would draw holes where no pellet went
        vec3_t end;
        // The seed goes in by address, so one pellet's draws can carry on from the last;
        // reordering pellets would change the pattern.
        BG_ShotgunPelletEnd(start, forward, right, up, &seed, end);
        VKR_CG_BulletFireExtended(ctx, source, kPelletWeapon, start, end, energy, 1, seed);
    }
}

void VKR_CG_ShotgunFire(const vkr_shotgunPrediction_t* ctx, const entityState_t* event)
{
    VKR_CG_ShotgunPattern(ctx, event->pos.trBase, event->origin2, event->eventParm,
                          event->otherEntityNum, 0);
}

void CG_VKRShotgunFire(const entityState_t* event)
{
    vkr_shotgunPrediction_t ctx;
    ReplayContext(&ctx);
    VKR_CG_ShotgunFire(&ctx, event);
}

namespace
{

void PredictedWall(int weapon, int effect, vec3_t origin, vec3_t normal, vec3_t direction,
                   unsigned flags, int forceEffect, int materialIsType)
{
    CG_VKRMissileHitWall(weapon, effect, origin, normal, direction, flags, forceEffect,
                         materialIsType);
}

static void ReplayContext(vkr_shotgunPrediction_t* ctx)
{
    // Without a snapshot -1 stands in, which matches no client number.
    ctx->localClient = cg.snap ? cg.snap->ps.clientNum : -1;
    ctx->maxClients = cgs.maxclients;
    ctx->predictBullets = cg_predictBullets.integer;
    ctx->weapons = weaponDef;
    ctx->trace = CG_Trace;
    ctx->bullet = CG_VKRBullet;
    ctx->wall = PredictedWall;
}

const int kAimBit = 0x4;
const int kProneBit = 0x80000;
const int kDuckedBit = 1;

bool PredictedWeapon(int weapon)
{
    // These numbers are refused first, so they stay out even if BG_CheckUTWeapon would accept
    // them.
    if (weapon == 1 || weapon == 4 || weapon == 9 || weapon == 15 || weapon == 30)
        return false;
    return weapon == 37 || weapon == 38 || BG_CheckUTWeapon(weapon);
}

void PredictedMuzzle(const playerState_t* ps, vec3_t start)
{
    vec3_t muzzle, forward, right, up;
    VectorCopy(ps->origin, muzzle);
    muzzle[2] += (float)ps->viewheight;
    if (ps->leanf != 0)
    {
        float lean = ps->leanf;
        // Leaning is scaled down unevenly by side: -6.6 becomes -2 and 3.6 becomes 2.
        if (cgs.vkrLeanMode >= 1)
            lean = ps->leanf < 0 ? lean / 3.3f : lean / 1.8f;
        AngleVectors(cg.refdefViewAngles, nullptr, right, nullptr);
        VectorMA(muzzle, lean, right, muzzle);
    }
    // In a level view the 8 down and the 8 along `up` cancel out, leaving the eye moved 4 forward;
    // a pitched view swings the point about the lower pivot.
    muzzle[2] -= 8;
    AngleVectors(cg.refdefViewAngles, forward, nullptr, up);
    VectorMA(muzzle, 4, forward, start);
    VectorMA(start, 8, up, start);
}

float PredictedSpread(const vkr_weaponDef_t* def, const playerState_t* ps, bool aiming)
{
    kext_t shot = 0, movement = 0;
    if (!aiming)
    {
        shot = (kext_t)def->handling[0] * (kext_t)0.001f;
        movement = (kext_t)def->handling[3] * (kext_t)0.001f;
    }
    float spread = (float)((kext_t)0.7f *
                           ((kext_t)ps->holdable[0] * movement + (kext_t)ps->holdable[1] * shot));
    kext_t minimum = (kext_t)def->handling[2] * (kext_t)0.08192f;
    if (minimum > 0)
    {
        // Prone is tested first, so it wins when both bits are set: a minimum of 81.92 drops to
        // about 27.3 prone and 54.6 ducked.
        if (ps->eFlags & kProneBit)
            minimum *= (kext_t)0.33333f;
        else if (ps->pm_flags & kDuckedBit)
            minimum *= (kext_t)0.66667f;
        if (minimum > (kext_t)spread)
            spread = (float)minimum;
    }
    return spread;
}

} // namespace

void CG_PredictedFire(centity_t* cent)
{
    const int weapon = cent->currentState.weapon;
    const playerState_t* ps = &cg.predictedPlayerState;
    int seed = ps->stats[7];
    if (weapon < 0 || weapon >= VKR_WEAPON_CAPACITY || !PredictedWeapon(weapon))
        return;
    const vkr_weaponDef_t* def = &weaponDef[weapon];
    vec3_t start;
    PredictedMuzzle(ps, start);

    const bool aiming = (ps->stats[STAT_XP] & kAimBit) != 0;
    float spread = PredictedSpread(def, ps, aiming);
    bool scopeOn = false;
    float distance = 8192;
    if (def->scoped > 1.0f)
    {
        // This reads the last snapshot, while `aiming` reads the predicted state, so the two can
        // differ for a moment.
        scopeOn = cg.snap && (cg.snap->ps.stats[STAT_XP] & kAimBit);
        if (!scopeOn)
            spread = 1200;
        distance = scopeOn ? 16384.0f : 8192.0f;
    }

    vec3_t angles, forward, right, up, end;
    VectorCopy(ps->viewangles, angles);
    const int heldWeapon = ps->weapon;
    if (aiming && heldWeapon >= 0 && heldWeapon < VKR_WEAPON_CAPACITY &&
        !weaponDef[heldWeapon].noTacMode)
    {
        // The stored offsets are hundredths of a degree around 2000, so 2150 adds 1.5 degrees.
        angles[PITCH] += (float)(ps->holdable[5] - 2000) * 0.01f;
        angles[YAW] += (float)(ps->holdable[6] - 2000) * 0.01f;
    }
    AngleVectors(angles, forward, right, up);
    VectorMA(start, distance, forward, end);

    // With the scope on, nothing is drawn from the seed, and it reaches the bullet unchanged.
    if (!scopeOn)
    {
        float swayRight = 0, swayUp = 0;
        if (!aiming)
        {
            // Four times atan(1) is pi, so the sway makes one full turn per 1000 units of
            // stats[13]; at 250 it is 600 right and 0 up.
            const kext_t phase =
                (kext_t)ps->stats[13] * (kext_t)2 * kext_atan((kext_t)1) * 4 / 1000;
            swayRight = (float)(kext_sin(phase) * 600);
            swayUp = (float)(kext_cos(phase) * 600);
        }
        const float radius = (float)kext_sqrt((kext_t)K_random(&seed));
        const float angle = (float)((kext_t)K_crandom(&seed) * (kext_t)kScatterAngle);
        const kext_t reach = (kext_t)radius * (kext_t)spread * (kext_t)kScatter;
        const float horizontal = (float)(kext_cos((kext_t)angle) * reach + swayRight);
        const float vertical = (float)(kext_sin((kext_t)angle) * reach + swayUp);
        VectorMA(end, horizontal, right, end);
        VectorMA(end, vertical, up, end);
    }

    vkr_shotgunPrediction_t ctx;
    ReplayContext(&ctx);
    if (def->pelletCount)
    {
        vec3_t direction;
        VectorSubtract(end, start, direction);
        // Only the low 8 bits of the seed are passed on, so 0x1234 becomes 0x34.
        VKR_CG_ShotgunPattern(&ctx, start, direction, seed & 0xff, cent->currentState.clientNum, 1);
        return;
    }
    VKR_CG_BulletFireExtended(&ctx, cent->currentState.clientNum, weapon, start, end,
                              def->penetration, kBulletWalls, seed);
}
