// How steady the weapon is: movement and shot instability, the spread phase,
// the recoil kick and its recovery, the aimed sway and weapon heat. Values are
// computed in extended precision from single-precision inputs and stored as
// the player state holds them, so server and client agree.
#include "bg_pmove_weapon.h"
#include "bg_pmove_math.h"

#include <cstdint>

namespace
{
int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// value limited to low..high; a value that is not a number gives low
kext_t ClampExt(kext_t value, kext_t low, kext_t high)
{
    // Only the negated test catches a value that is not a number, because comparing it is always
    // false; value <= low would let it through.
    if (!(value > low))
    {
        return low;
    }
    return value > high ? high : value;
}

bool Aiming(void)
{
    return (pm->ps->stats[STAT_XP] & vkrAimActive) != 0;
}

// 0.0 when the weapon has no scope; a value that is not a number counts as none
bool Unscoped(const vkr_weaponDef_t* def)
{
    // A value differs from itself only when it is not a number.
    return def->scoped == 0.0f || def->scoped != def->scoped;
}

// exact: an int times 45 / 8192 needs at most 37 bits
double AngleDegrees(int angle)
{
    return angle * (360.0 / 65536.0);
}

float Wave(int phase, double frequency, double offset)
{
    return (float)kext_sin(X(phase) * X(frequency) + X(offset));
}
} // namespace

// Turns the time between two commands into changes of three counters: stats[11] rises with turning
// and moving and falls at handling[4] per second, stats[12] only falls here, and stats[13] is the
// spread phase. PM_VKRApplyShotRecoil reads the first two when a shot is fired.
void PM_AdjustAimSpreadScale(void)
{
    playerState_t* ps = pm->ps;
    // Zooming forces full spread and leaves the counters untouched, so they go on from their old
    // values afterwards.
    if (ps->eFlags & EFL_ZOOMING)
    {
        ps->aimSpreadScale = 255;
        ps->aimSpreadScaleFloat = 255.0f;
        return;
    }

    const vkr_weaponDef_t* def = PM_VKRDef(ps->weapon);
    float seconds =
        kext_product_to_float(PM_WrapSub(pm->cmd.serverTime, pm->oldcmd.serverTime), 0.001);
    int increase = 0;
    int phaseAdvance = 0;
    // With handling[4] at 0 no increase is computed, and this default takes a counter of up to
    // 1000 down to 0 in one call.
    float decrease = 1000.0f;
    if (def->handling[4])
    {
        decrease = kext_product_to_float(def->handling[4], seconds);
        // the differences and their halves again are exact too (at most 40 bits), so
        // each step below is the extended one
        double dPitch =
            AngleDegrees(pm->cmd.angles[PITCH]) - AngleDegrees(pm->oldcmd.angles[PITCH]);
        double dYaw = AngleDegrees(pm->cmd.angles[YAW]) - AngleDegrees(pm->oldcmd.angles[YAW]);
        float motion = kext_product_to_float(1.5, std::fabs(dPitch));
        motion = kext_sum_to_float(motion, 1.5 * std::fabs(dYaw));
        motion = kext_sum_to_float(motion, std::fabs(ps->velocity[0]));
        motion = kext_sum_to_float(motion, std::fabs(ps->velocity[1]));
        if (ps->stats[STAT_VKR_FLAGS] & VKRF_LARGE_BOX)
        {
            motion = kext_product_to_float(motion, 0.8);
        }
        // A 2 degree turn in 50 ms while standing gives 3 / 0.05 = 60. With equal command times
        // the clamps below still hold the result to 0..120, and the factor seconds makes both
        // products 0.
        float rate = kext_quotient_to_float(motion, seconds);
        // The first 30 of the rate are free and 150 or more counts as the full 120. A rate of 60
        // over 50 ms gives 30 / 120 * 0.05 * 3200 = 40. The pace has no free part, so slow motion
        // still moves the phase.
        kext_t excess = ClampExt(X(rate) - X(30), X(0), X(120));
        kext_t pace = ClampExt(X(rate), X(0), X(120));
        increase = PM_Trunc(excess * (X(1) / X(120)) * X(seconds) * X(3200));
        phaseAdvance = PM_Trunc(pace * X(0.008333334f) * X(seconds) * X(3200));
    }

    bool postureChanged = false;
    bool crouched = (ps->pm_flags & PMF_CROUCHED) != 0;
    // The flag holds the posture seen by the last call, so this block runs once per change.
    if (crouched != ((ps->stats[STAT_XP] & VKRXP_SPREAD_CROUCHED) != 0))
    {
        ps->stats[STAT_XP] ^= VKRXP_SPREAD_CROUCHED;
        // Far above the range, so that the clamp at the end still yields 1000 after the default
        // decrease of 1000.
        ps->stats[11] = 10000;
        postureChanged = true;
    }

    if (ps->weaponstate != WEAPON_FIRING)
    {
        ps->stats[13] = VKR_HoldToInt((long long)ps->stats[13] + 2LL * phaseAdvance);
        if (postureChanged || ps->weaponstate != WEAPON_READY)
        {
            // The draw works on a copy, so stats[7] stays as the seed for the next shot.
            int seed = ps->stats[7];
            ps->stats[13] = PM_Trunc(X(K_random(&seed)) * X(1000));
        }
        // One subtraction is enough while a step adds no more than 1000; a 50 ms command adds at
        // most 2 * 160 = 320.
        if (ps->stats[13] > 1000)
        {
            ps->stats[13] -= 1000;
        }
    }

    // Aiming without a scope gains a third less, and above 200 motion adds nothing, so it can lift
    // the counter past 200 by a single step at most.
    if (Aiming() && Unscoped(def))
    {
        increase = PM_Trunc(X(increase) * X(0.67));
        if (ps->stats[11] > 200)
        {
            increase = 0;
        }
    }
    // Truncation comes after the subtraction, so even a small decrease costs a whole unit: 100 -
    // 0.1 becomes 99.
    ps->stats[11] = Clamp(PM_Trunc(X(ps->stats[11]) + X(increase) - X(decrease)), 0, 1000);
    ps->stats[12] = Clamp(PM_Trunc(X(ps->stats[12]) - X(def->handling[5]) * X(seconds)), 0, 1000);
}

// Order matters here: both counters are saved for the shot before stats[12] grows, and the shot
// angles are copied before the kick changes delta_angles, so a shot is not affected by its own
// recoil.
void PM_VKRApplyShotRecoil(int interval, int seed, int spread)
{
    playerState_t* ps = pm->ps;
    pmoveExt_t* pmext = pm->pmext;
    const vkr_weaponDef_t* def = PM_VKRDef(ps->weapon);

    // A spread of 35 adds 105, so a scale of 100 goes to 205 and the next such shot stops at 255.
    kext_t scaled = X(ps->aimSpreadScaleFloat) + X(spread) * X(3);
    ps->aimSpreadScaleFloat = scaled > X(255) ? 255.0f : (float)scaled;
    ps->aimSpreadScale = PM_Trunc(X(ps->aimSpreadScaleFloat));

    ps->holdable[0] = ps->stats[11];
    ps->holdable[1] = ps->stats[12];

    // The square root makes early shots count most: 250 grows by 0.5 * 1000 to 750. At 0 the root
    // is 0 too, so handling[6] sets the smallest step.
    float growth = (float)kext_sqrt(X(ps->stats[12]) * X(0.001));
    float minimumGrowth = (float)(X(def->handling[6]) * X(0.001));
    if (minimumGrowth > growth)
    {
        growth = minimumGrowth;
    }
    int instability = PM_Trunc(X(ps->stats[12]) + X(growth) * X(1000));
    ps->stats[12] = instability > 1000 ? 1000 : instability;

    int recoil = Aiming() ? def->handling[8] : def->handling[7];
    kext_t posture = X(1.0);
    if (Aiming())
    {
        bool slow = VectorLength(ps->velocity) < 30.0f;
        if ((ps->eFlags & EFL_CROUCHING) && slow)
        {
            posture = X(0.7);
        }
        // Tested after crouching, so prone wins if both flags are set.
        if ((ps->eFlags & EFL_PRONE) && slow)
        {
            posture = X(0.6);
        }
    }

    VectorCopy(ps->viewangles, pmext->vkrShotAngles);
    if (Aiming() && !def->noTacMode)
    {
        // The two slots hold hundredths of a degree with 2000 as zero: 2150 adds 1.5 degrees.
        pmext->vkrShotAngles[0] =
            (float)(X(pmext->vkrShotAngles[0]) + X(ps->holdable[5] - 2000) * X(0.01));
        pmext->vkrShotAngles[1] =
            (float)(X(pmext->vkrShotAngles[1]) + X(ps->holdable[6] - 2000) * X(0.01));
    }

    if (!recoil)
    {
        return;
    }
    int half = recoil / 2;
    int pending = ps->stats[10];
    int oldPitch = ps->delta_angles[0];
    int oldYaw = ps->delta_angles[1];

    // With recoil 60 and 50 still pending, half is 30 and the kick is 90 before posture reduces
    // it.
    int kick = PM_Trunc(posture * (X(recoil) + X(pending < half ? pending : half)));
    // Slightly more than PM_VKRRecoverHipRecoil takes back in the same time: 100 ms gives 137
    // against 133.
    int minimum = PM_Trunc(X(interval) * X(1.3333333) + X(4));
    if (minimum > 250)
    {
        minimum = 250;
    }
    int total = kick > minimum ? kick : minimum;
    int64_t stored = (int64_t)pending + total;
    int64_t cap = (int64_t)interval + 4 * (int64_t)half;
    if (stored > cap)
    {
        stored = cap;
    }
    ps->stats[10] = stored > 500 ? 500 : (int)stored;

    float scale = (float)(X(ps->holdable[1]) * X(0.001));
    int kickSeed = seed + 1;
    // Two units per unit of total are what the recovery later returns; the random part stays. The
    // pitch draw must come before the yaw draw, since both advance the same seed.
    ps->delta_angles[0] =
        PM_Trunc(X(oldPitch) - (X(K_random(&kickSeed)) * X(scale) + X(2)) * X(total));
    ps->delta_angles[1] = PM_Trunc(X(oldYaw) - X(K_random(&kickSeed)) * X(scale) * X(total));

    const kext_t unitsToDegrees = X(0.0054931640625);
    pmext->vkrFreelookRecoil[0] += AngleNormalize180(
        (float)((kext_t)((int64_t)ps->delta_angles[0] - oldPitch) * unitsToDegrees));
    pmext->vkrFreelookRecoil[1] += AngleNormalize180(
        (float)((kext_t)((int64_t)ps->delta_angles[1] - oldYaw) * unitsToDegrees));
}

// Pays back pending recoil at 1.333 units per millisecond and raises the pitch by two angle units
// for each. With 100 pending, 8 ms takes 10 and adds 20.
void PM_VKRRecoverHipRecoil(void)
{
    playerState_t* ps = pm->ps;
    if (ps->stats[10] <= 0)
    {
        return;
    }
    int regained = PM_Trunc(X(pml.msec) * X(1.333));
    int before = ps->stats[10];
    ps->stats[10] = regained > before ? 0 : before - regained;
    int64_t raised =
        (int64_t)ps->delta_angles[0] + 2 * (int64_t)(before < regained ? before : regained);
    ps->delta_angles[0] = (raised < INT32_MIN || raised > INT32_MAX) ? INT32_MIN : (int)raised;
}

void PM_VKRUpdateWeaponSway(void)
{
    playerState_t* ps = pm->ps;
    if (!Aiming() || !PM_VKRIsCarriedWeapon(ps->weapon) || PM_VKRIsThrownGrenade(ps->weapon))
    {
        return;
    }
    const vkr_weaponDef_t* def = PM_VKRDef(ps->weapon);
    int phase = ps->stats[14];
    float baseWave = Wave(phase, 0.00125663708016127, 0.0);
    float crossWave = Wave(phase, 0.00314159265358979, 1.36);
    float thirdWave = Wave(phase, 0.00188495566705528, 0.5);
    float pitchWave = Wave(phase, 0.00125663708016127, 0.89);
    float driftWave = Wave(phase, 0.00219911482006215, 4.71);
    // Cubing keeps the sign and the peaks but flattens the wave around zero.
    float cubicWave = (float)(X(baseWave) * X(baseWave) * X(baseWave));

    bool slow = VectorLength(ps->velocity) < 30.0f;
    kext_t amplitude = X(0.07);
    if ((ps->eFlags & EFL_CROUCHING) && slow)
    {
        amplitude = X(0.045);
    }
    if ((ps->eFlags & EFL_PRONE) && slow)
    {
        amplitude = X(0.025);
    }
    kext_t amplitudeScale = amplitude * X(0.2);
    int amount;
    kext_t bias;
    if (def->scoped > 0.0f)
    {
        amount = ps->stats[11] + ps->stats[12];
        bias = X(0.004);
    }
    else
    {
        amplitudeScale = amplitudeScale * X(0.125);
        amount = ps->stats[11];
        bias = X(0.000245);
    }

    // About 1/17000 of a degree per unit of instability, so an amount of 1000 scales the waves by
    // roughly 0.059.
    const kext_t perAmount = X(0.000058823530707741156);
    pitchWave = (float)(X(pitchWave) * X(amount));
    vec3_t angles;
    angles[0] =
        (float)(X(ps->viewangles[0]) - (X(cubicWave) * amplitudeScale + X(pitchWave) * perAmount));
    angles[1] = (float)(X(ps->viewangles[1]) +
                        (((X(cubicWave) + X(crossWave)) + X(thirdWave)) + X(driftWave)) *
                            (X(amount) * perAmount + bias));
    angles[2] = ps->viewangles[2];
    for (int i = 0; i < 3; i++)
    {
        int units = PM_Trunc(X(angles[i]) * X(182.04444885253906)) & 0xffff;
        // Command angle plus delta now gives the swayed angle, so the view and the stored angles
        // stay in step.
        ps->delta_angles[i] = PM_WrapSub(units, pm->cmd.angles[i]);
        ps->viewangles[i] = angles[i];
    }

    ps->stats[14] += pml.msec;
    if (ps->stats[14] >= 10001)
    {
        ps->stats[14] -= 10000;
    }
}

void PM_CoolWeapons(void)
{
    playerState_t* ps = pm->ps;
    for (int w = 0; w < MAX_WEAPONS; w++)
    {
        if (!COM_BitCheck(ps->weapons, w) || !ps->weapHeat[w])
        {
            continue;
        }
        int cooling = BG_PM_AmmoTableRow(w)->coolRate;
        // Class 0 with a heavy weapons level of 2 or more cools twice as fast.
        if (ps->stats[STAT_PLAYER_CLASS] == 0 && PM_SkillLevel(SK_HEAVY_WEAPONS) > 1)
        {
            cooling *= 2;
        }
        int heat = PM_Trunc(X(ps->weapHeat[w]) - X(cooling) * X(pml.frametime));
        ps->weapHeat[w] = heat < 0 ? 0 : heat;
    }

    if (!ps->weapon)
    {
        return;
    }
    if (ps->persistant[PERS_HWEAPON_USE] || (ps->eFlags & EFL_TAG_CONNECTED))
    {
        // A mounted heat of 1500 gives the full 255.
        ps->curWeapHeat = PM_Trunc(kext_floor(X(ps->weapHeat[PMW_MOUNTED_HEAT]) * X(0.17f)));
        return;
    }
    int maxHeat = BG_PM_AmmoTableRow(ps->weapon)->maxHeat;
    if (maxHeat && PM_VKRIsCarriedWeapon(ps->weapon))
    {
        ps->curWeapHeat = PM_Trunc(kext_floor(X(ps->weapHeat[ps->weapon]) / X(maxHeat) * X(255)));
    }
    else
    {
        ps->curWeapHeat = 0;
    }
}
