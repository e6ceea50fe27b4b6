// What walls and bodies cost a bullet: the wall exit search,
// the deflection behind a wall, and the range falloff for players and brushes.
#include "g_combat.h"

#include <cmath>

static const int kBodyMaterial = 16;
static const float kMetresToUnits = 39.370079f;
static const float kPlayerDamageFactor = 1.35f;

// Types outside 0 to 36 fall back to row 0, so the table must have at least 37 rows.
static const vkr_pierceMaterial_t* G_MaterialRow(int surfaceFlags)
{
    int type = BG_SurfaceFlag2Type(surfaceFlags);
    if (type < 0 || type > 36)
        type = 0;
    return &vkrPierceTable[type];
}

static kboolean G_HeavyCalibre(const vkr_weaponDef_t* def)
{
    return (!K_stricmp(def->caliberClass, "338LAPUA") || !K_stricmp(def->caliberClass, "50BMG"))
               ? ktrue
               : kfalse;
}

kboolean VKR_BulletMayPierce(const vkr_weaponDef_t* def, int surfaceFlags)
{
    if (surfaceFlags & 0x80000)
        return kfalse;
    // Resistance has three bands: below 1000 any weapon may pierce, from 1000 to 9998 heavy
    // calibres alone, and from 9999 none. The flag above refuses whatever the material.
    const int resistance = G_MaterialRow(surfaceFlags)->resistance;
    if (resistance >= 9999)
        return kfalse;
    if (resistance >= 1000)
        return G_HeavyCalibre(def);
    return ktrue;
}

// ---- range falloff ----

static kext_t G_FalloffValue(const vkr_weaponDef_t* def, int damage, int distance, float boxScale)
{
    // Damage falls as damage / (1 + distance / range), so it is halved at one range: 100 metres is
    // about 3937 units, where 40 damage is down to 20. boxScale stretches the range.
    const kext_t range = E(def->range) * E(boxScale) * E(kMetresToUnits);
    // Without a positive range the factor is about one millionth, which costs under 1 percent at
    // 8192 units.
    const kext_t k = range > 0 ? (kext_t)1 / range : (kext_t)1.000001000001e-06;
    return E((float)damage) / (k * E(distance) + 1);
}

int VKR_BulletClientDamage(const vkr_weaponDef_t* def, int damage, int distance, int newBoundingBox)
{
    kext_t value = G_FalloffValue(def, damage, distance, newBoundingBox ? 1.25f : 1.0f);
    // A weapon with 80 damage fired aimed by Bullet_Fire starts at 120, above the limit of 100;
    // once walls have weakened it below that, this cut no longer applies. The value is halved
    // under 240 units and climbs in a line to full at 480: 360 units give 0.75.
    if (def->sniperRules && E(damage) > E(1.25f) * E(def->damage))
    {
        if (distance < 240)
            value *= E(0.5f);
        else if (distance < 480)
            value *= (E(distance - 240) * E(0.0020833334f) + E(0.5f));
    }
    value *= E(kPlayerDamageFactor);
    if (value < 0)
        value = 0;
    return G_TruncInt(value);
}

// Brushes get the plain falloff: neither the close range cut nor the player factor applies.
int G_VKRBulletExplosiveDamage(const vkr_weaponDef_t* def, int damage, int distance, float boxScale)
{
    kext_t value = G_FalloffValue(def, damage, distance, boxScale);
    if (value < 0)
        value = 0;
    return G_TruncInt(value);
}

// ---- walls and bodies ----

kboolean G_VKRWallLoss(const vkr_weaponDef_t* def, int entryFlags, int exitFlags, kext_t thickness,
                       int energy, int damage, int* newEnergy, int* newDamage, kext_t* retained)
{
    if (!VKR_BulletMayPierce(def, entryFlags))
        return kfalse;
    const vkr_pierceMaterial_t* entry = G_MaterialRow(entryFlags);
    const vkr_pierceMaterial_t* exit = G_MaterialRow(exitFlags);
    // The tougher of the two faces sets the cost for the whole wall.
    const vkr_pierceMaterial_t* material = exit->resistance >= entry->resistance ? exit : entry;
    if (!(thickness > 0))
        thickness = 0;
    // Even a wall of no thickness costs one full resistance. Energy 100, resistance 20, scale 10
    // and thickness 15 leave 100 - 20 * 2.5 = 50, a share of 0.5. A share that is not positive,
    // NaN from zero energy included, or less than 5 energy left stops the bullet with the outputs
    // unset.
    const kext_t remaining =
        E(energy) - E(material->resistance) * (thickness / E(material->thicknessScale) + 1);
    const kext_t share = remaining / E(energy);
    if (!(share > 0))
        return kfalse;
    // The new damage is measured against the weapon's full penetration, not the energy on entry:
    // 50 left of a penetration of 200 quarters it.
    const kext_t left = share * E(energy);
    if (left < 5)
        return kfalse;
    *newEnergy = G_TruncInt(left);
    *newDamage = G_TruncInt(left / E(def->penetration) * E(damage));
    if (retained)
        *retained = share;
    return ktrue;
}

int VKR_BulletMaterialLoss(const vkr_weaponDef_t* def, int entryFlags, int exitFlags,
                           double thickness, int energy, int damage, int* newEnergy, int* newDamage)
{
    // Same cost as G_VKRWallLoss in plain doubles, without the retained share; keep the two
    // formulas alike.
    if (!VKR_BulletMayPierce(def, entryFlags))
        return 0;
    const vkr_pierceMaterial_t* entry = G_MaterialRow(entryFlags);
    const vkr_pierceMaterial_t* exit = G_MaterialRow(exitFlags);
    const vkr_pierceMaterial_t* material = exit->resistance >= entry->resistance ? exit : entry;
    if (!(thickness > 0))
        thickness = 0;
    const double e = (float)energy;
    const double remaining = e - material->resistance * (thickness / material->thicknessScale + 1);
    const double share = remaining / e;
    if (!(share > 0))
        return 0;
    const double left = share * e;
    if (left < 5)
        return 0;
    *newEnergy = G_TruncInt(E(left));
    *newDamage = G_TruncInt(E(left / def->penetration * (double)(float)damage));
    return 1;
}

kboolean G_VKRBodyLoss(const vkr_weaponDef_t* def, vkr_damageResult_t result, int energy,
                       int damage, int* newEnergy, int* newDamage)
{
    const vkr_pierceMaterial_t* body = &vkrPierceTable[kBodyMaterial];
    // a shrinks as result grows, and the loss works out as resistance * (16 / thicknessScale + a),
    // so a higher result costs less energy. With resistance 20, scale 16 and result 0.5 the loss
    // is 32.
    const kext_t a = E(1.1) - result;
    const kext_t loss = E(body->resistance) * ((kext_t)16 / (E(body->thicknessScale) * a) + 1) * a;
    const kext_t share = (E(energy) - loss) / E(energy);
    const kext_t left = share * E(energy);
    if (!(share > 0) || left < 5)
        return kfalse;
    *newEnergy = G_TruncInt(left);
    *newDamage = G_TruncInt(left / E(def->penetration) * E(damage));
    return ktrue;
}

// rounds each coordinate to a whole number toward the target point
void SnapVectorTowards(vec3_t v, const vec3_t to)
{
    for (int i = 0; i < 3; i++)
    {
        // With the target below, 10.3 becomes 10; with it above, 11.
        if (to[i] <= v[i])
            v[i] = floorf(v[i]);
        else
            v[i] = ceilf(v[i]);
    }
}

int VKR_BulletWallExit(const trace_t* entry, const vec3_t start, const vec3_t end, int passEntity,
                       vkrTraceFn_t traceFn, trace_t* exitTrace)
{
    return G_VKRWallExitSearch(entry, start, end, passEntity, traceFn, exitTrace) == 1 ? 1 : 0;
}

// Gives 1 for an exit beyond the entry, 0 for one that is not, and -1 when the forward trace is
// solid throughout, with exitTrace then unwritten. It traces forward from just behind the struck
// face, then back toward the start to meet the far face.
int G_VKRWallExitSearch(const trace_t* entry, const vec3_t start, const vec3_t end, int passEntity,
                        vkrTraceFn_t traceFn, trace_t* exitTrace)
{
    vec3_t dir;
    VectorSubtract(end, start, dir);
    VectorNormalize(dir);
    vec3_t probe;
    for (int i = 0; i < 3; i++)
        probe[i] = (float)(E(entry->endpos[i]) - E(entry->plane.normal[i]) + E(dir[i]));
    trace_t out;
    traceFn(&out, probe, nullptr, nullptr, end, passEntity, CONTENTS_SOLID);
    if (out.allsolid)
        return -1;
    // A stop within 4 units of the entry gets a second try from a probe 4 units along the path.
    if (out.fraction < 1.0f && VKR_DistanceSquaredValue(out.endpos, entry->endpos) < 16)
    {
        for (int i = 0; i < 3; i++)
            probe[i] = (float)((double)entry->endpos[i] - entry->plane.normal[i] + 4.0 * dir[i]);
        traceFn(&out, probe, nullptr, nullptr, end, passEntity, CONTENTS_SOLID);
        if (out.allsolid)
            return -1;
    }
    vec3_t from;
    VectorCopy(out.endpos, from);
    SnapVectorTowards(from, probe);
    traceFn(exitTrace, from, nullptr, nullptr, start, passEntity, CONTENTS_SOLID);
    SnapVectorTowards(exitTrace->endpos, from);
    return VKR_DistanceSquaredValue(exitTrace->endpos, start) >
                   VKR_DistanceSquaredValue(entry->endpos, start)
               ? 1
               : 0;
}

void VKR_BulletDeflect(const vec3_t start, vec3_t end, float retained, unsigned seed,
                       int wallsRemaining)
{
    const kext_t lost = (kext_t)1 - E(retained);
    vec3_t dir, r, u;
    VectorSubtract(end, start, dir);
    VectorNormalize(dir);
    PerpendicularVector(r, dir);
    CrossProduct(dir, r, u);
    // wallsRemaining changes the seed, so the walls of one shot bend the path differently: seed
    // 100 gives 144 with four walls left, 133 with three.
    int s = (int)((seed + (unsigned)wallsRemaining * 11u) & 0xffffu);
    const float radius = (float)kext_sqrt(E(K_random(&s)));
    const float angle = (float)(E(K_crandom(&s)) * E(3.141f));
    const kext_t scatter = E(1.27f) * (kext_t)1000;
    // The offset grows with the lost share: nothing lost leaves end in place, half lost moves it
    // by up to about 1270 units.
    const float h = (float)((kext_t)2 * kext_cos(E(angle)) * E(radius) * lost * scatter);
    const float v = (float)((kext_t)2 * kext_sin(E(angle)) * E(radius) * lost * scatter);
    for (int i = 0; i < 3; i++)
        end[i] = (float)(E(end[i]) + E(r[i]) * E(h) + E(u[i]) * E(v));
}
