// The view weapon's motion as pure functions of a state record: postures, lean, shot kick,
// fire-mode tilt, sway, bob, landing dip, tactical offset and idle drift; and the weapon's
// offset in the hands (hip, aim and second-gun positions). Sums run in extended precision
// and every stored value is rounded to float.
#include <cmath>

#include "bg_items.h"
#include "bg_pmove.h"
#include "cg_weapons.h"
#include "k_ext.h"

namespace
{
typedef kext_t real;

// Working copy that the steps below add to in turn; the caller's vectors are written only once, at
// the end of the position calculation.
struct weaponFrame_t
{
    real origin[3];
    real angles[3];
};

void move(weaponFrame_t* w, const float dir[3], real amount)
{
    for (int i = 0; i < 3; i++)
        w->origin[i] += amount * dir[i];
}

void vectorsOf(const real angles[3], float forward[3], float right[3], float up[3])
{
    vec3_t a = {(float)angles[0], (float)angles[1], (float)angles[2]};
    AngleVectors(a, forward, right, up);
}

real dot(const float a[3], const float b[3])
{
    return (real)a[0] * b[0] + (real)a[1] * b[1] + (real)a[2] * b[2];
}

// The self-comparison rejects NaN and isfinite rejects infinities, so a zero or broken scale skips
// its step instead of spreading through the sums.
bool finiteNonZero(float v)
{
    return v == v && v != 0 && std::isfinite(v);
}

real clampReal(real v, real low, real high)
{
    return v < low ? low : (v > high ? high : v);
}

// Adds one posture offset, scaled by a weight that runs over 200 ms. While active the weight
// climbs 0.005 per ms, so 50 ms after the timer it is 0.25; after release it falls back the same
// way, to 0.75 at 50 ms.
void posture(vkr_weaponPosition_t* s, weaponFrame_t* w, bool active, int timer, int kind)
{
    real a;
    if (active)
    {
        int t = s->time - timer;
        if (t <= 0)
        {
            // The flag is raised even though the weight is still zero and nothing moves yet.
            s->postureModified = 1;
            return;
        }
        a = t > 200 ? 1 : (real)0.005 * t;
    }
    else
    {
        // The sum only gives elapsed time if an ended posture keeps its timer as the negated end
        // time: -1000 at time 1050 yields 50.
        int t = timer + s->time;
        if (t >= 200)
            return;
        a = 1 - (real)0.005 * t;
    }
    const float* forward = s->viewAxis[0];
    const float* right = s->viewAxis[1];
    const float* up = s->viewAxis[2];
    switch (kind)
    {
    case 0:
        move(w, forward, -25 * a);
        move(w, right, 5 * a);
        move(w, up, -5 * a);
        w->angles[YAW] += 60 * a;
        break;
    case 1:
        move(w, up, -5 * a);
        w->angles[YAW] += 10 * a;
        w->angles[PITCH] += 30 * a;
        break;
    default:
        move(w, forward, -5 * a);
        move(w, up, -20 * a);
        w->angles[YAW] += 10 * a;
        w->angles[PITCH] += 30 * a;
        break;
    }
    s->postureModified = 1;
}

void lean(const vkr_weaponPosition_t* s, weaponFrame_t* w)
{
    if (!finiteNonZero(s->lean))
        return;
    int d = s->time - s->leanTime;
    real m;
    // Aiming fades the lean out over 200 ms from leanTime, and leaving aim fades it back in, so
    // both directions share one timestamp.
    if (s->aiming)
        m = d < 200 ? 1 - (real)0.005 * d : 0;
    else
        m = d < 200 ? (real)0.005 * d : 1;
    if (!(m > 0))
        return;
    // The roll has to change before the axes are rebuilt, because the first shift follows the
    // right vector of the rolled weapon. With no prior roll, a lean of 20 at full weight rolls by
    // -10, shifts -10 along that axis and then -5 along the view's right.
    w->angles[ROLL] -= (real)0.5 * s->lean * m;
    float forward[3], right[3], up[3];
    vectorsOf(w->angles, forward, right, up);
    move(w, right, w->angles[ROLL] * m);
    real view[3] = {s->viewAngles[0], s->viewAngles[1], s->viewAngles[2]};
    vectorsOf(view, forward, right, up);
    move(w, right, -(real)0.25 * s->lean * m);
}

void shotKick(const vkr_weaponPosition_t* s, const vkr_weaponDef_t* def, bool scoped,
              weaponFrame_t* w)
{
    int d = s->time - s->shotTime;
    if (d < 0)
        return;
    real rate;
    bool pistol = false;
    // The branches differ in how long the kick lasts: 300, 500 or 50 ms. Dividing by that length
    // keeps the progress below 1, so the curve ends near zero when the branch stops matching.
    if (def->usesRecoilAnimMod && !scoped && !def->pump && d < 300)
        rate = (real)1 / 300;
    else if (def->usesRecoilAnimMod && def->pump && def->semiauto && s->count_3407dff8 >= 1 &&
             d < 500)
        rate = (real)1 / 500;
    else if (def->usesPistolAnimMod && d < 50)
        rate = (real)1 / 50, pistol = true;
    else
        return;
    // The fourth root makes the kick rise fast and settle slowly. The sine peaks where the root is
    // 0.5, at one sixteenth of the duration, or about 19 ms into a 300 ms kick.
    real kick = std::sin((double)((real)M_PI * std::pow((double)(d * rate), 0.25)));
    move(w, s->viewAxis[0], -4 * kick);
    if (!pistol)
        w->angles[PITCH] -= 4 * kick;
}

void firemodeTilt(const vkr_weaponPosition_t* s, bool scoped, weaponFrame_t* w)
{
    // Subtracting as unsigned avoids signed overflow when the two times lie far apart; the range
    // test then drops negative or finished intervals.
    int d = (int)((unsigned)s->time - (unsigned)s->firemodeTime);
    if (!BG_FiremodeWeapon(s->weapon) || scoped || d < 0 || d > 749)
        return;
    // A raised cosine that starts at 0, reaches 1 at 375 ms and returns to 0 at 750 ms, so the
    // tilt begins and ends without a jump.
    real t = (1 - std::cos(2 * M_PI * d / 750.0)) / 2;
    move(w, s->viewAxis[2], -2 * t);
    w->angles[PITCH] -= 4 * t;
    bool leftHanded = s->weapon == 33 || s->weapon == 43 || s->weapon == 45;
    w->angles[ROLL] += leftHanded ? -4 * t : 4 * t;
    w->angles[YAW] += leftHanded ? 4 * t : -4 * t;
}

// Inputs smaller than 0.2 count as rest, which keeps slight motion from moving the weapon; larger
// ones are capped, so 5 with a limit of 3 becomes 3.
real swayTarget(real v, real limit)
{
    if ((v < 0 ? -v : v) < (real)0.2)
        return 0;
    return clampReal(v, -limit, limit);
}

// Turns movement and view rotation into a lagging offset. It keeps its state in the record between
// calls, so each call advances the smoothing one step, and calling it twice for one frame would
// advance it twice.
void sway(vkr_weaponPosition_t* s, const vkr_weaponDef_t* def, weaponFrame_t* w)
{
    const float* forward = s->viewAxis[0];
    const float* right = s->viewAxis[1];
    const float* up = s->viewAxis[2];
    float delta[3];
    for (int i = 0; i < 3; i++)
        delta[i] = forward[i] - s->priorForward[i];
    real dt = (real)(s->time - s->swayTime) * (real)0.001;
    // The 5 ms floor prevents a division by zero when two calls share the same time, and bounds
    // the turn rate for very short frames.
    if (dt < (real)0.005)
        dt = (real)0.005;
    // The old direction may be replaced only now that delta has been taken from it.
    for (int i = 0; i < 3; i++)
        s->priorForward[i] = forward[i];
    s->swayTime = s->time;

    real h = (real)0.1 * dot(s->velocity, right) - dot(delta, right) / dt;
    real v = (real)0.1 * dot(s->velocity, forward) - dot(delta, up) / dt;
    // A step change feeds the vertical sway for 750 ms when prone or within 750 ms of a negated
    // proneTime, otherwise for 250 ms. The sum is widened so that it can't overflow an int.
    int window =
        (s->eFlags & CG_EF_PRONE) ? 750 : ((long long)s->proneTime + s->time > 749 ? 250 : 750);
    int sinceStep = s->time - s->stepTime;
    if (sinceStep >= 0 && sinceStep < window)
        v += s->stepChange;

    real limit = 3, strength = 1;
    if (s->aiming)
    {
        limit = (real)def->handling[3] / 600;
        strength = (real)0.5;
    }
    // Aiming halves the first scale only: values of 600 and 300 give 0.9 from the hip and 0.6 when
    // aiming. The result is capped at 1, and the floor of 0.5 applies only outside aiming.
    real factor = (real)0.001 * (strength * s->scale_3407dfc0 + s->scale_3407dfbc);
    if (factor > 1)
        factor = 1;
    if (!s->aiming && factor < (real)0.5)
        factor = (real)0.5;
    const real decay = (real)0.90909088f;
    // Adding a tenth of the target and dividing by about 1.1 settles exactly on the target: from 0
    // toward 3 the first call gives about 0.27, and the value then creeps up to 3.
    s->swayHorizontal = (float)clampReal(
        (s->swayHorizontal + (real)0.1 * swayTarget(h, limit)) * decay, -limit, limit);
    s->swayVertical = (float)clampReal((s->swayVertical + (real)0.1 * swayTarget(v, limit)) * decay,
                                       -limit, limit);
    move(w, right, (real)0.25 * factor * s->swayHorizontal);
    move(w, up, (real)0.25 * factor * s->swayVertical);
    w->angles[YAW] -= s->swayHorizontal * factor;
    w->angles[PITCH] += s->swayVertical * factor;
}

void bobAndLanding(const vkr_weaponPosition_t* s, real bobScale, weaponFrame_t* w)
{
    // The low bit of bobCycle flips roll and yaw on alternate cycles, while pitch below uses the
    // unsigned speed and keeps its direction.
    real speed = (s->bobCycle & 1) ? -(real)s->speed : (real)s->speed;
    w->angles[ROLL] += speed * s->bobSin * bobScale * (real)0.005;
    w->angles[YAW] += speed * s->bobSin * bobScale * (real)0.01;
    w->angles[PITCH] += (real)s->speed * s->bobSin * bobScale * (real)0.005;
    int d = s->time - s->landTime;
    if (!(bobScale > 0) || d < 0 || d > 449)
        return;
    // The dip grows to a quarter of landChange at 150 ms and fades out by 450 ms. Both formulas
    // meet there, since 150/600 equals 300/1200.
    w->origin[2] +=
        d < 150 ? (real)s->landChange * d / 600 : (real)s->landChange * (450 - d) / 1200;
}
} // namespace

// Builds the frame from the view, applies each motion and writes the result. It also updates the
// record's sway state and postureModified, so it is not free of side effects.
void VKR_CG_CalculateWeaponPosition(vkr_weaponPosition_t* s, vec3_t origin, vec3_t angles)
{
    const vkr_weaponDef_t* def = CG_WeaponDefinition(s->weapon);
    const bool scoped = s->aiming && s->scopeEnabled && def->scoped > 1;
    weaponFrame_t w;
    for (int i = 0; i < 3; i++)
    {
        w.origin[i] = s->viewOrigin[i];
        w.angles[i] = s->viewAngles[i];
    }
    const bool tank = (s->eFlags & CG_EF_MOUNTEDTANK) != 0;
    if (tank)
        w.angles[PITCH] = (real)s->viewAngles[PITCH] * (real)0.8333333f;
    // Runs after the tank scaling and replaces its pitch when both conditions hold.
    if (!s->thirdPerson && (s->weapon == 60 || s->weapon == 62) && s->weaponState != 1)
        w.angles[PITCH] = s->mountedPitch;

    // Cleared before the three posture calls, which only ever set it; their offsets add up when
    // several are active or fading.
    s->postureModified = 0;
    posture(s, &w, (s->eFlags & 0x100000) != 0, s->proneMovingTime, 0);
    posture(s, &w, (s->flags_3407dfb0 & 0x4000) != 0, s->stanceTime, 1);
    posture(s, &w, (s->pmFlags & PMF_CROUCHED) != 0, s->duckTime, 2);
    lean(s, &w);
    shotKick(s, def, scoped, &w);
    firemodeTilt(s, scoped, &w);

    real bobScale = 1, idleScale = 1;
    if (s->aiming && s->weapon != 4 && s->weapon != 9 && s->weapon != 30)
    {
        // A zero scale under a scope removes the landing dip as well as the bob, because
        // bobAndLanding returns early on it.
        bobScale = scoped ? 0 : (real)0.15;
        idleScale = 0;
    }
    if (!scoped)
        sway(s, def, &w);
    bobAndLanding(s, bobScale, &w);

    for (int i = 0; i < 3; i++)
    {
        w.angles[i] += s->gunViewAngles[i];
        if (s->developer)
            w.angles[i] += s->developerAngles[i];
    }
    if (!def->noTacMode && finiteNonZero(s->tacticalScale))
    {
        // The stored values are centred on 2000, so 2100 at a scale of 0.5 adds half a degree.
        w.angles[PITCH] += (real)(s->tacticalPitch - 2000) * s->tacticalScale * (real)0.01;
        w.angles[YAW] += (real)(s->tacticalYaw - 2000) * s->tacticalScale * (real)0.01;
    }
    if (!tank && s->weapon != 60 && s->weapon != 62)
    {
        // A sine of the time in seconds drifts all three angles by up to 0.8 degrees, repeating
        // about every 6.3 seconds.
        real v = std::sin(s->time * 0.001) * 80 * idleScale * (real)0.01;
        for (int i = 0; i < 3; i++)
            w.angles[i] += v;
    }
    for (int i = 0; i < 3; i++)
    {
        w.angles[i] -= s->kickAngles[i];
        origin[i] = (float)w.origin[i];
        angles[i] = (float)w.angles[i];
    }
}

// Blends from hip to aim with weight A and toward the second-gun position with weight S, then
// projects the sums on the given axes. A is also handed back through tacticalScale.
void VKR_CG_ZenraFPWeaponOffset(int weapon, const vkr_weaponOffset_t* s, const vec3_t axis[3],
                                vec3_t offset, vec3_t secondaryOffset, float* tacticalScale,
                                const float* legacyStack)
{
    struct base_t
    {
        real a, b, c, d, e, s;
        bool followsGunPosition;
    } base = {9, -5, 0, 10, 11, 0, false};
    static const int following[] = {2,  3,  5,  6,  7,  8,  10, 13, 14, 23, 24, 25, 32, 33,
                                    39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52};
    for (int w : following)
        if (w == weapon)
            base.followsGunPosition = true;
    if (weapon == 1 || weapon == 4 || weapon == 9 || weapon == 30)
        base = {5, -2, 0, 0, 0, 0, false};
    if (weapon == 37 || weapon == 38 || weapon == 53 || weapon == 54)
        base = {12, -5, 12, 13, 6, 6, false};

    const vkr_weaponDef_t* def = CG_WeaponDefinition(weapon);
    // The 5 taken off here is added back in f, so the hip position sits 5 forward and full aim
    // lands on base.a: 9 by default, or 7 with a scope.
    real g = (def->scoped > 1 ? base.a - 2 : base.a) - 5;
    if (def->aimFov == 85)
        g -= 6;
    else if (def->aimFov == 75)
        g -= 3;
    real e = base.e, d = base.d, side = base.s;
    if (s->developer)
    {
        g += s->developerOffset[0];
        e += s->developerOffset[1];
        d += s->developerOffset[2];
    }
    real o = -3, m = -2, l = -1;
    if (legacyStack)
    {
        o = legacyStack[0] - 3;
        m = legacyStack[1] - 2;
        l = legacyStack[2] - 1;
    }
    real cPlus = base.c, cMinus = base.c;
    if (base.followsGunPosition && (s->gunPosition == 1 || s->gunPosition == 2))
    {
        // The side shift is added to e and taken from side, so it moves the gun at the hip but
        // cancels at full aim.
        real shift = s->gunPosition == 1 ? 4 : 8, shiftSide = s->gunPosition == 1 ? 2 : 4;
        cPlus = base.c + shift;
        cMinus = base.c - shift;
        e += shiftSide;
        side -= shiftSide;
    }
    int dA = s->time - s->aimTime, dS = s->time - s->secondaryAimTime;
    real A, S;
    if (s->aiming)
    {
        A = dA >= 200 ? 1 : (real)0.005 * dA;
        if (s->secondaryAiming)
            S = dS >= 100 ? 1 : (real)0.01 * dS;
        else
            S = dS >= 100 ? 0 : 1 - (real)0.01 * dS;
    }
    else
    {
        // Leaving aim fades A over 200 ms but drops S to zero at once.
        A = dA >= 200 ? 0 : 1 - (real)0.005 * dA;
        S = 0;
    }
    // Squaring makes the height lag behind the other axes: halfway through the aim it has covered
    // only a quarter.
    real D = A * A;
    real f = A * (s->gunAimOffset[0] + g) + s->gunViewOffset[0] + 5 + S * o;
    real r = A * (s->gunAimOffset[1] + e) + side + s->gunViewOffset[1] + S * m;
    real u = D * (s->gunAimOffset[2] + d) + base.b + s->gunViewOffset[2] + S * l;
    // With base.c 0 and gunPosition 1 this runs from 4 at the hip to 0 at full aim.
    real second = -(cPlus * A) - cMinus;
    for (int i = 0; i < 3; i++)
    {
        offset[i] = (float)(axis[0][i] * f + axis[1][i] * r + axis[2][i] * u);
        secondaryOffset[i] = (float)(axis[1][i] * second);
    }
    *tacticalScale = (float)A;
}
