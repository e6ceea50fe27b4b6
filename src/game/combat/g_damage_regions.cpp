// Regional hits: the region of a presented-mesh hit, or three boxes (head, body,
// legs) built around a player from stance, view, lean and weapon; and the
// temporary head and leg entities of historical traces.
#include "g_combat.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace
{

struct DamagePose
{
    vec3_t origin;
    vec3_t angles;
    float lean;
    int weapon;
    bool prone;
    bool ducked;
    bool aiming;
    bool enlarged;
};

// Offsets from the player origin to the head centre. lift is along world z, ahead and side follow
// the flattened view axes, and fwd, rgt and up follow the pitched ones. The body box uses only
// lift, ahead, side and up, so looking up or down swings the head around a pivot that stays put.
struct PivotOffsets
{
    float lift, ahead, side, fwd, rgt, up;
};

// Needs a target with a client. While a rewind is active only lean and weapon come from its
// record; origin, angles and stance flags are read from the entity and player state in both cases.
void BuildPose(gentity_t* targ, DamagePose* pose)
{
    gclient_t* client = targ->client;
    VectorCopy(targ->r.currentOrigin, pose->origin);
    VectorCopy(client->ps.viewangles, pose->angles);
    if (client->vkrRewind.active)
    {
        pose->lean = client->vkrRewind.lean;
        pose->weapon = client->vkrRewind.weapon;
    }
    else
    {
        pose->lean = client->ps.leanf;
        pose->weapon = client->ps.weapon;
    }
    pose->prone = (client->ps.eFlags & EF_PRONE_BIT) != 0;
    pose->ducked = (client->ps.pm_flags & 1) != 0;
    pose->aiming = (client->ps.stats[STAT_XP] & VKRXP_MOVE_ANIM) != 0;
    pose->enlarged = (client->ps.stats[9] & VKRF_LARGE_BOX) != 0;
}

bool IsKnife(int weapon)
{
    return weapon == 1;
}
bool IsGrenade(int weapon)
{
    return weapon == 9 || weapon == 30 || weapon == 4;
}
bool IsSidearm(int weapon)
{
    switch (weapon)
    {
    case 2:
    case 39:
    case 52:
    case 14:
    case 40:
    case 7:
    case 10:
    case 3:
    case 38:
    case 37:
    case 54:
    case 53:
        return true;
    default:
        return false;
    }
}

// Narrows a sum to float once, after all its terms are added in kext_t. Splitting an expression
// into several calls adds roundings and can change the last bits of a box.
float Sum(kext_t a)
{
    return (float)a;
}

// Picks base offsets by stance, scales them by s, then corrects them for weapon and lean. Prone
// wins over ducked when both flags are set, and its numbers are the same whether or not aiming is
// set.
PivotOffsets PoseOffsets(const DamagePose& pose, float s, bool debugPrint)
{
    PivotOffsets o;
    if (pose.prone)
    {
        if (debugPrint)
            G_Printf(pose.aiming ? "moving proned neck: " : "proned neck: ");
        o = {-18, 12, 6, 12, 0, 12};
    }
    else if (pose.ducked)
    {
        if (debugPrint)
            G_Printf(pose.aiming ? "moving ducked neck: " : "ducked neck: ");
        o = pose.aiming ? PivotOffsets{6, 6, 0, 12, 6, 21} : PivotOffsets{1, 0, 0, 4, 4, 21};
    }
    else
    {
        if (debugPrint)
            G_Printf(pose.aiming ? "moving standing neck: " : "standing neck: ");
        o = pose.aiming ? PivotOffsets{23, 0, 0, 16, 3, 19} : PivotOffsets{21, 0, 0, 4, 3, 21};
    }
    o.lift *= s;
    o.ahead *= s;
    o.side *= s;
    o.fwd *= s;
    o.rgt *= s;
    o.up *= s;
    // Weapon corrections apply to the standing pose only. The base is already scaled, so each
    // correction carries its own factor s. Knife, not aiming, s = 1: lift 21 + 2 = 23, fwd 4 + 6 =
    // 10, rgt 3 - 3 = 0, up 21 - 2 = 19. The three weapon lists share no number, so the order of
    // the tests does not matter.
    if (!pose.prone && !pose.ducked)
    {
        if (IsKnife(pose.weapon))
        {
            if (debugPrint)
                G_Printf("knife anim: ");
            o.lift = Sum(E(o.lift) + E(2) * E(s));
            o.fwd = Sum(E(o.fwd) + E(6) * E(s));
            o.rgt = Sum(E(o.rgt) - E(3) * E(s));
            o.up = Sum(E(o.up) - E(2) * E(s));
        }
        else if (IsGrenade(pose.weapon))
        {
            if (debugPrint)
                G_Printf("grenade anim: ");
            o.lift = Sum(E(o.lift) + E(2) * E(s));
            o.fwd = Sum(E(o.fwd) - E(3) * E(s));
            o.rgt = Sum(E(o.rgt) - E(4) * E(s));
        }
        else if (IsSidearm(pose.weapon))
        {
            if (debugPrint)
                G_Printf("single handed anim: ");
            o.lift = Sum(E(o.lift) + E(2) * E(s));
            o.fwd = Sum(E(o.fwd) - E(2) * E(s));
            o.rgt = Sum(E(o.rgt) - E(1) * E(s));
        }
    }
    // Lean replaces side but adjusts rgt and up. Standing unarmed base with s = 1 and lean 20:
    // side = 4, rgt = 3 + 4.88 = 7.88, up = 21 - 3.08 = 17.92. Prone poses ignore lean and keep
    // their base side.
    if (!pose.prone)
    {
        const float L = pose.lean;
        if (L > 0)
        {
            o.side = Sum(E(0.2f) * E(s) * E(L));
            o.rgt = Sum(E(o.rgt) + E(s) * E(L) * E(pose.ducked ? 0.2857143f : 0.24390244f));
            o.up = Sum(E(o.up) - E(s) * E(L) * E(0.15384616f));
        }
        else if (L < 0)
        {
            // L is negative here, so the same plus signs move the head left and lower it. With
            // lean -20 and s = 1: side = -3.33, rgt = 3 - 11.11 = -8.11, up = 21 - 2.86 = 18.14.
            o.side = Sum(E(s) * E(L) * E(0.16666667f));
            o.rgt = Sum(E(o.rgt) + E(s) * E(L) * E(pose.ducked ? 0.4f : 0.5555556f));
            o.up = Sum(E(o.up) + E(s) * E(L) * E(0.14285715f));
        }
        else
        {
            o.side = 0;
        }
    }
    return o;
}

// The axes of the pose angles a player's boxes were last built from: every bullet of a
// frame that passes a player builds its boxes again, and the axes depend on the angles
// alone (compared bit for bit).
struct PoseAxesMemo
{
    vec3_t angles;
    vec3_t fwd, rgt, up;
    bool valid;
};

// Entries are not cleared in this code. A slot taken over by another player is still right,
// because equal angles give equal axes whoever holds them.
PoseAxesMemo s_PoseAxesMemo[MAX_CLIENTS];

// The angles passed in already have their pitch scaled, so a stance change that alters the factor
// also alters the key, except at zero pitch, where the axes are the same anyway.
void PoseAngleVectors(int slot, const vec3_t angles, vec3_t fwd, vec3_t rgt, vec3_t upAxis)
{
    // Numbers outside the client range, including -1, bypass the memo and are computed directly;
    // they would index past the array.
    if (slot < 0 || slot >= MAX_CLIENTS)
    {
        AngleVectors(angles, fwd, rgt, upAxis);
        return;
    }
    PoseAxesMemo& memo = s_PoseAxesMemo[slot];
    if (!memo.valid || memcmp(memo.angles, angles, sizeof(vec3_t)) != 0)
    {
        VectorCopy(angles, memo.angles);
        AngleVectors(angles, memo.fwd, memo.rgt, memo.up);
        memo.valid = true;
    }
    VectorCopy(memo.fwd, fwd);
    VectorCopy(memo.rgt, rgt);
    VectorCopy(memo.up, upAxis);
}

// slot: the player's number for the memo of its axes, -1 for none
void PoseAxes(int slot, const vec3_t viewangles, float factor, vec3_t fwd, vec3_t rgt,
              vec3_t upAxis, vec3_t flatForward, vec3_t flatRight)
{
    vec3_t angles;
    VectorCopy(viewangles, angles);
    float pitch = angles[PITCH];
    // Pitch has to be signed before scaling. 350 becomes -10 and, at 0.75, -7.5; scaling 350
    // itself would give 262.5, a quite different direction.
    if (pitch > 180)
        pitch -= 360;
    angles[PITCH] = pitch * factor;
    PoseAngleVectors(slot, angles, fwd, rgt, upAxis);
    VectorCopy(fwd, flatForward);
    // The flat axes keep the heading but drop the slope, so offsets along them stay horizontal.
    // Normalizing afterwards restores their length, which the dropped z component had shortened.
    flatForward[2] = 0;
    VectorNormalizeFast(flatForward);
    VectorCopy(rgt, flatRight);
    flatRight[2] = 0;
    VectorNormalizeFast(flatRight);
}

// Head doubles and legs halve, rounding toward zero; other regions keep the damage. Positive
// damage never falls below 1: legs turn 5 into 2, and 1 into 0 and then back to 1. Zero damage
// stays zero.
int ScaledRegionDamage(int region, int damage)
{
    // The wider type lets a large head hit be doubled without overflow before it is clamped to
    // INT_MAX.
    long long amount = damage;
    if (region == HR_HEAD)
        amount *= 2;
    else if (region == HR_LEGS)
        amount /= 2;
    if (amount > INT_MAX)
        amount = INT_MAX;
    if (damage > 0 && amount < 1)
        amount = 1;
    return (int)amount;
}

// The counters sit in holdable at 2 for head, 3 for body and 4 for legs. The sum is done unsigned
// so that a full counter wraps instead of overflowing a signed int.
void AddToCounter(gentity_t* targ, int region, int amount)
{
    int* counter = &targ->client->ps.holdable[2 + region];
    *counter = (int)((unsigned)*counter + (unsigned)amount);
}

void CountHeadShot(gentity_t* targ, gentity_t* attacker, int mod)
{
    // Null attackers, attackers without a client, self hits and team hits are not counted. The
    // null tests must stay first, since the later ones read through the attacker.
    if (!attacker || !attacker->client || attacker == targ || OnSameTeam(targ, attacker))
        return;
    G_LogRegionHit(attacker, HR_HEAD);
    G_addStatsHeadShot(attacker, mod);
}

// Reads the client's session, so the target must have one. Anyone outside the two teams makes both
// damage routines stop with -1.
bool OnPlayingTeam(gentity_t* targ)
{
    const int team = targ->client->sess.sessionTeam;
    return team == TEAM_AXIS || team == TEAM_ALLIES;
}

int TruncAmount(kext_t v)
{
    return G_TruncInt(v);
}

} // namespace

// An explicit list: a means of death that is not named here yields kfalse, so a new weapon has to
// be added to count.
kboolean IsHeadShotWeapon(int mod)
{
    switch (mod)
    {
    case MOD_LUGER:
    case MOD_COLT:
    case MOD_MP40:
    case MOD_THOMPSON:
    case MOD_STEN:
    case MOD_GARAND:
    case MOD_SILENCER:
    case MOD_FG42:
    case MOD_FG42SCOPE:
    case MOD_CARBINE:
    case MOD_KAR98:
    case MOD_SILENCED_COLT:
    case MOD_GARAND_SCOPE:
    case MOD_K43:
    case MOD_K43_SCOPE:
    case MOD_AKIMBO_COLT:
    case MOD_AKIMBO_LUGER:
    case MOD_AKIMBO_SILENCEDCOLT:
    case MOD_AKIMBO_SILENCEDLUGER:
        return ktrue;
    default:
        return kfalse;
    }
}

namespace
{
// The boxes of the pose a player's boxes were last built from: every bullet of a frame that
// passes a player builds his boxes again, and they depend on the pose alone (compared bit for
// bit, the pose zeroed first so that no padding differs).
struct VolumesMemo
{
    DamagePose pose;
    vkrDamageVolume_t volumes[3];
    bool valid;
};

VolumesMemo s_VolumesMemo[MAX_CLIENTS];

void PoseOf(gentity_t* targ, DamagePose* pose)
{
    memset(pose, 0, sizeof(*pose));
    BuildPose(targ, pose);
}

// Builds the boxes from the pose alone; slot only selects the memo for the axes. Standing, s = 1,
// level view, origin z 0, no weapon or lean correction, not aiming: the pivot is at 21, the head
// spans 36 to 48, the body 15 to 38 and the legs -24 to 15.
void VolumesOfPose(const DamagePose& pose, int slot, vkrDamageVolume_t volumes[3], bool debugPrint)
{
    const float s = pose.enlarged ? 1.25f : 1.0f;
    const PivotOffsets o = PoseOffsets(pose, s, debugPrint);
    vec3_t fwd, rgt, upAxis, flatF, flatR;
    // Only part of the view pitch tilts the head: three quarters when upright, three eighths when
    // prone.
    PoseAxes(slot, pose.angles, pose.prone ? 0.375f : 0.75f, fwd, rgt, upAxis, flatF, flatR);

    vec3_t P;
    VectorCopy(pose.origin, P);
    P[2] = Sum(E(P[2]) + E(o.lift));
    vkrDamageVolume_t* head = &volumes[HR_HEAD];
    for (int i = 0; i < 3; i++)
    {
        // The head centre moves with s through the offsets, but its half size stays 6 on each axis
        // even for an enlarged player.
        head->origin[i] = Sum(E(P[i]) + E(o.ahead) * E(flatF[i]) + E(o.side) * E(flatR[i]) +
                              E(o.fwd) * E(fwd[i]) + E(o.rgt) * E(rgt[i]) + E(o.up) * E(upAxis[i]));
        head->mins[i] = -6;
        head->maxs[i] = 6;
    }

    const float bottom = Sum(E(P[2]) - E(6) * E(s));
    // An upright body's top drops by up to 7 * s as the view tilts up or down, since fwd[2] is
    // taken without its sign. When prone the body is a slab reaching 6 * s either side of the
    // pivot height.
    const float top =
        pose.prone ? Sum(E(P[2]) + E(6) * E(s))
                   : Sum(E(P[2]) + E(o.up) - E(4) * E(s) - E(7) * E(s) * E(std::fabs(fwd[2])));
    vkrDamageVolume_t* body = &volumes[HR_BODY];
    // Only the flat offsets are used, so lean shifts the body sideways, while the fwd and rgt
    // offsets move the head alone.
    for (int i = 0; i < 2; i++)
        body->origin[i] =
            Sum(E(pose.origin[i]) + E(o.ahead) * E(flatF[i]) + E(o.side) * E(flatR[i]));
    body->origin[2] = Sum((E(bottom) + E(top)) / 2);
    const float bodyHalf = Sum((E(top) - E(bottom)) / 2);
    const float across = Sum(E(12) * E(s));
    body->mins[0] = body->mins[1] = -across;
    body->maxs[0] = body->maxs[1] = across;
    body->mins[2] = -bodyHalf;
    body->maxs[2] = bodyHalf;

    vkrDamageVolume_t* legs = &volumes[HR_LEGS];
    // Upright legs stay centred on the player origin, whatever the lean, and end exactly where the
    // body begins, leaving no vertical gap.
    if (!pose.prone)
    {
        const float legsBottom = Sum(E(pose.origin[2]) - E(24) * E(s));
        legs->origin[0] = pose.origin[0];
        legs->origin[1] = pose.origin[1];
        legs->origin[2] = Sum((E(legsBottom) + E(bottom)) / 2);
        const float legsHalf = Sum((E(bottom) - E(legsBottom)) / 2);
        legs->mins[0] = legs->mins[1] = -across;
        legs->maxs[0] = legs->maxs[1] = across;
        legs->mins[2] = -legsHalf;
        legs->maxs[2] = legsHalf;
    }
    else
    {
        // Prone legs lie behind the origin in the same vertical slab as the body. With s = 1 and a
        // view along +x, they cover x from -32 to 0 and the body covers 0 to 24.
        for (int i = 0; i < 2; i++)
            legs->origin[i] = Sum(E(pose.origin[i]) - E(16) * E(s) * E(flatF[i]));
        legs->origin[2] = body->origin[2];
        const float legsAcross = Sum(E(16) * E(s));
        legs->mins[0] = legs->mins[1] = -legsAcross;
        legs->maxs[0] = legs->maxs[1] = legsAcross;
        legs->mins[2] = -bodyHalf;
        legs->maxs[2] = bodyHalf;
    }
}
} // namespace

// Gives the same boxes as G_VKRBuildDamageVolumes but skips the work when the pose has not
// changed. The entity's index in g_entities is the memo slot.
void G_VKRDamageVolumes(gentity_t* targ, vkrDamageVolume_t volumes[3], kboolean debugPrint)
{
    const int slot = (int)(targ - g_entities);
    // The stance and weapon messages are printed while the offsets are computed, so a debug call
    // must not be answered from the memo.
    if (debugPrint || slot < 0 || slot >= MAX_CLIENTS)
    {
        G_VKRBuildDamageVolumes(targ, volumes, debugPrint);
        return;
    }
    DamagePose pose;
    PoseOf(targ, &pose);
    VolumesMemo& memo = s_VolumesMemo[slot];
    if (!memo.valid || memcmp(&memo.pose, &pose, sizeof(pose)) != 0)
    {
        VolumesOfPose(pose, slot, memo.volumes, false);
        memo.pose = pose;
        memo.valid = true;
    }
    // The size is taken from the memo's array on purpose: the volumes parameter is only a pointer,
    // and its sizeof would be too small.
    memcpy(volumes, memo.volumes, sizeof(memo.volumes));
}

// Recomputes the boxes on each call and leaves the box memo untouched, though the axes may still
// come from their own memo.
void G_VKRBuildDamageVolumes(gentity_t* targ, vkrDamageVolume_t volumes[3], kboolean debugPrint)
{
    DamagePose pose;
    PoseOf(targ, &pose);
    VolumesOfPose(pose, (int)(targ - g_entities), volumes, debugPrint ? true : false);
}

// For a hit whose region is already known, so no box is traced. Returns -2 for an invalid
// selection and -1 for a target outside the two teams; otherwise it returns the scaled damage.
// Amounts below 1 are returned without touching the counters.
int VKR_ApplyPresentationDamage(gentity_t* targ, gentity_t* attacker, int mod, int damage,
                                const g_vkrBulletDamageSelection_t* selection)
{
    // Must come first, because the region is read through the selection below.
    if (!G_VKRSelectionValid(targ, selection))
        return -2;
    if (!OnPlayingTeam(targ))
        return -1;
    const int region = selection->trace.surface.region;
    const int amount = ScaledRegionDamage(region, damage);
    if (amount < 1)
        return amount;
    AddToCounter(targ, region, amount);
    if (region == HR_HEAD)
        CountHeadShot(targ, attacker, mod);
    return amount;
}

// Weighs how near the line through point along dir passes to center: 1 through the middle, falling
// to 0 at radius. With root set the square root is returned, which is more generous off centre:
// radius 14 and distance 7 give 0.5 plain, about 0.71 with root. radius must be positive.
float VKR_DamageRayWeightWide(const kext_t center[3], const vec3_t point, const vec3_t dir,
                              float radius, kboolean root)
{
    kext_t delta[3];
    for (int i = 0; i < 3; i++)
        delta[i] = center[i] - E(point[i]);
    // Removing the part of delta along dir leaves the perpendicular offset, which holds only if
    // dir has unit length. With a zero dir, the distance is simply that from point to center.
    const kext_t dot = delta[0] * E(dir[0]) + delta[1] * E(dir[1]) + delta[2] * E(dir[2]);
    vec3_t offset;
    for (int i = 0; i < 3; i++)
        offset[i] = (float)(delta[i] - dot * E(dir[i]));
    const float d = VectorLength(offset);
    if (!root)
    {
        const float w = (float)((kext_t)1 / E(radius) * E(radius - d));
        return w > 0 ? w : 0;
    }
    const kext_t w = (kext_t)1 / E(radius) * (E(radius) - E(d));
    // Written as a negation so that NaN also ends as 0 and never reaches sqrtf.
    if (!(w > 0))
        return 0;
    return sqrtf((float)w);
}

// the three-box debug drawing: g_debugBullets positive with bit 2
static bool G_DrawRegionDebug(void)
{
    return g_debugBullets.integer > 0 && (g_debugBullets.integer & 2);
}

// Without an attacker the debug rails are attributed to the world.
static int G_DebugOwner(gentity_t* attacker)
{
    return attacker ? attacker->s.number : ENTITYNUM_WORLD;
}

// the box of an entity at its origin, drawn as a debug rail
static void G_DebugBox(const vec3_t origin, const vec3_t mins, const vec3_t maxs, int owner)
{
    vec3_t low, high;
    VectorAdd(origin, mins, low);
    VectorAdd(origin, maxs, high);
    G_DebugRail(low, high, 1, owner);
}

// one box against the ray through the scratch entity; 1 when missed
static float G_RegionFraction(gentity_t* box, gentity_t* targ, gentity_t* attacker,
                              const vkrDamageVolume_t* v, int region, const vec3_t from,
                              const vec3_t to)
{
    // The same entity serves all three regions, so everything that places and sizes it is
    // rewritten on each call, before linking.
    G_SetOrigin(box, v->origin);
    VectorCopy(targ->r.currentAngles, box->s.angles);
    VectorCopy(targ->r.currentAngles, box->s.apos.trBase);
    VectorCopy(targ->r.currentAngles, box->r.currentAngles);
    VectorCopy(v->mins, box->r.mins);
    VectorCopy(v->maxs, box->r.maxs);
    box->r.contents = CONTENTS_SOLID;
    box->clipmask = CONTENTS_SOLID;
    trap_LinkEntity(box);
    trace_t tr;
    // The target's own number is passed as the entity to skip; otherwise its normal bounding box
    // could stop the ray before the region box.
    trap_Trace(&tr, from, nullptr, nullptr, to, targ->s.number, 0x81);
    G_VKRHitDebugTrace("regional-narrow", attacker ? attacker->s.number : -1, targ->s.number,
                       region, &tr, from, to);
    // Unlinked at once, so that this box cannot block the trace for the next region.
    trap_UnlinkEntity(box);
    // Something else lying in front of the box counts as a miss too, because only a hit on the box
    // itself yields its fraction.
    if (tr.entityNum != box->s.number)
        return 1;
    if (g_debugDamage.integer)
        G_Printf(region == HR_HEAD   ? "hit head\n"
                 : region == HR_BODY ? "hit body\n"
                                     : "hit legs\n");
    if (G_DrawRegionDebug())
    {
        G_DebugBox(v->origin, v->mins, v->maxs, G_DebugOwner(attacker));
        G_DebugRail(from, tr.endpos, 0, G_DebugOwner(attacker));
    }
    return tr.fraction;
}

// 0, a ray starting inside the box, is valid; 1 means a miss. NaN fails both comparisons.
static bool G_ValidFraction(float f)
{
    return f >= 0 && f < 1;
}

// Traces a short ray against the three boxes. A regional bullet gives all its damage to one
// region; other damage is spread over the regions by weight. bodyStatus must not be null: it
// receives 0 when damage was worked out, -1 for a target outside the two teams and -2 when no box
// was hit. dir should have unit length, as it sets the ray's reach and the weights.
int VKR_ApplyBodyDamage(gentity_t* targ, gentity_t* attacker, int mod, vec3_t dir, vec3_t point,
                        int damage, kboolean regionalBullet, int* bodyStatus)
{
    *bodyStatus = 0;
    float fraction[3] = {1, 1, 1};
    vec3_t from, dirNorm = {0, 0, 0};
    // Without a point the ray starts at the target's origin; without a dir it has no length and
    // stays at its start.
    if (point)
        VectorCopy(point, from);
    else
        VectorCopy(targ->r.currentOrigin, from);
    if (dir)
        VectorCopy(dir, dirNorm);
    if (G_DrawRegionDebug())
    {
        vec3_t reach;
        VectorMA(from, 64, dirNorm, reach);
        G_DebugBox(targ->r.currentOrigin, targ->r.mins, targ->r.maxs, G_DebugOwner(attacker));
        G_DebugRail(from, reach, 0, G_DebugOwner(attacker));
    }
    if (!OnPlayingTeam(targ))
    {
        *bodyStatus = -1;
        return -1;
    }
    vkrDamageVolume_t volumes[3];
    G_VKRDamageVolumes(targ, volumes, g_debugDamage.integer ? ktrue : kfalse);
    // Must match the scale used when the boxes were built, since the ray length and the weight
    // radii below are multiplied by it.
    const float s = (targ->client->ps.stats[9] & VKRF_LARGE_BOX) ? 1.25f : 1.0f;
    vec3_t to;
    VectorMA(from, 64 * s, dirNorm, to);

    gentity_t* box = G_ScratchEntity();
    for (int region = 0; region < 3; region++)
        fraction[region] =
            G_RegionFraction(box, targ, attacker, &volumes[region], region, from, to);
    // Released before the early returns that follow, so no path out of the function keeps the
    // scratch entity.
    G_ReleaseScratchEntity(box);

    bool touched = false;
    for (float f : fraction)
        if (f == f && f != 1)
            touched = true;
    if (!touched)
    {
        *bodyStatus = -2;
        return -2;
    }

    int amount[3] = {0, 0, 0};
    bool headCounts = false;
    float scales[3] = {0, 0, 0};
    if (regionalBullet)
    {
        // The nearest box wins, and a tie goes to the later region. Fractions of 0.30 for head and
        // 0.25 for body choose the body; a ray starting inside both has 0 for each and also
        // chooses the body, because the comparison is <=.
        int chosen = -1;
        if (G_ValidFraction(fraction[HR_HEAD]))
            chosen = HR_HEAD;
        if (G_ValidFraction(fraction[HR_BODY]) &&
            (chosen < 0 || fraction[HR_BODY] <= fraction[chosen]))
            chosen = HR_BODY;
        if (G_ValidFraction(fraction[HR_LEGS]) &&
            (chosen < 0 || fraction[HR_LEGS] <= fraction[chosen]))
            chosen = HR_LEGS;
        if (chosen < 0)
        {
            *bodyStatus = -2;
            return -2;
        }
        amount[chosen] = ScaledRegionDamage(chosen, damage);
        scales[chosen] = chosen == HR_HEAD ? 2.0f : chosen == HR_BODY ? 1.0f : 0.5f;
        headCounts = chosen == HR_HEAD;
    }
    else
    {
        kext_t centre[3][3];
        for (int r = 0; r < 3; r++)
            for (int i = 0; i < 3; i++)
                centre[r][i] = E(volumes[r].origin[i]);
        // Two extra points, each a third of the way down from one centre to the next, stand for
        // the neck and the hips. Their weights are linear and count when either neighbouring box
        // was hit.
        kext_t headBody[3], bodyLegs[3];
        for (int i = 0; i < 3; i++)
        {
            headBody[i] = centre[0][i] + E(0.33f) * (centre[1][i] - centre[0][i]);
            bodyLegs[i] = centre[1][i] + E(0.33f) * (centre[2][i] - centre[1][i]);
        }
        const bool f0 = fraction[0] < 1, f1 = fraction[1] < 1, f2 = fraction[2] < 1;
        const float h = f0 ? VKR_DamageRayWeightWide(centre[0], from, dirNorm, 7 * s, ktrue) : 0;
        const float t = f1 ? VKR_DamageRayWeightWide(centre[1], from, dirNorm, 14 * s, ktrue) : 0;
        const float l = f2 ? VKR_DamageRayWeightWide(centre[2], from, dirNorm, 14 * s, ktrue) : 0;
        const float ht =
            (f0 || f1) ? VKR_DamageRayWeightWide(headBody, from, dirNorm, 7 * s, kfalse) : 0;
        const float tl =
            (f1 || f2) ? VKR_DamageRayWeightWide(bodyLegs, from, dirNorm, 14 * s, kfalse) : 0;
        float headW, legsW;
        kext_t bodyW;
        // Strict comparisons: if two boxes share the smallest fraction neither flag is set, and
        // the last branch below handles the hit.
        const bool headNearest = fraction[0] < fraction[1] && fraction[0] < fraction[2];
        const bool legsNearest = fraction[2] < fraction[0] && fraction[2] < fraction[1];
        if (headNearest)
        {
            // The head takes its share first and the body gets a part of the rest. With h = 0.5,
            // ht = 0.25, t = 0.5 and damage 40: headW = 0.75 and bodyW = 0.125, giving 60 to the
            // head and 5 to the body.
            headW = std::min(h + ht, 1.0f);
            bodyW = E(t) * ((kext_t)1 - E(headW));
            legsW = 0;
        }
        else if (legsNearest)
        {
            headW = 0;
            // The body yields to the legs by l but keeps the whole hip weight. With l = 0.5, t =
            // 0.5, tl = 0.25 and damage 40: bodyW = 0.5 gives 20, and the legs get 40 * 0.5 * 0.5
            // = 10.
            bodyW = E(t) * ((kext_t)1 - E(l)) + E(tl);
            legsW = l;
        }
        else
        {
            headW = (float)(E(h) * ((kext_t)1 - E(t)));
            // The body collects both in-between weights here, and the sum is not capped at 1: t =
            // 0.75, tl = 0.5 and ht = 0.25 make 1.5.
            bodyW = E(t) + E(tl) + E(ht);
            legsW = (float)(E(l) * ((kext_t)1 - E(t)));
        }
        // The self-comparison drops a NaN weight, leaving that region's amount at 0 rather than
        // converting NaN to an integer.
        if (headW != 0 && headW == headW)
            amount[HR_HEAD] = TruncAmount((kext_t)2 * E(damage) * E(headW));
        if (bodyW != 0 && !kext_isnan(bodyW))
            amount[HR_BODY] = TruncAmount(E(damage) * bodyW);
        if (legsW != 0 && legsW == legsW)
            amount[HR_LEGS] = TruncAmount(E(damage) * E(legsW) * E(0.5f));
        // From here on the scales only feed the debug line at the end; the amounts are already
        // fixed.
        scales[0] = 2 * headW;
        scales[1] = (float)bodyW;
        scales[2] = 0.5f * legsW;
        headCounts = headNearest;
    }
    // Can be 0 with bodyStatus 0, when a box was hit but the ray passed too far from the centres
    // to earn any weight.
    const int total = (int)((unsigned)amount[0] + (unsigned)amount[1] + (unsigned)amount[2]);
    // In spread damage the head may receive points without being the nearest box; such a hit is
    // not counted as a head shot.
    if (total >= 1 && amount[HR_HEAD] >= 1 && headCounts)
        CountHeadShot(targ, attacker, mod);
    for (int r = 0; r < 3; r++)
        if (amount[r] >= 1)
            AddToCounter(targ, r, amount[r]);
    if (g_debugDamage.integer)
        G_Printf("take: %i, scales: headtmp: %f, bodytmp: %f, legstmp: %f\n", total,
                 (double)scales[0], (double)scales[1], (double)scales[2]);
    return total;
}

// ---- body parts of historical traces ----

gentity_t* G_BuildHead(gentity_t* ent)
{
    gclient_t* client = ent->client;
    gentity_t* head = G_ScratchEntity();
    orientation_t orientation;
    char tagName[] = "tag_head";
    if (trap_GetTag(ent->s.number, 0, tagName, &orientation))
    {
        G_SetOrigin(head, orientation.origin);
    }
    else
    {
        // Estimate without a tag: a step forward, 18 along the tilted up axis, then half the
        // stance height. Standing with a viewheight of 40 and a level view, the centre is 38 above
        // the origin, and the box from -2 to 10 spans 36 to 48.
        const bool prone = (client->ps.eFlags & EF_PRONE_BIT) != 0;
        float height = (float)client->ps.viewheight;
        if (prone)
            height -= 56;
        else if (client->ps.pm_flags & 1)
            height = client->ps.crouchViewHeight - 12;
        vec3_t fwd, rgt, upAxis, flatF, flatR, origin;
        // Slot -1 keeps this lookup out of the axes memo. Its factor is 0.75 even when prone, so
        // it would otherwise replace the entry made with the prone factor.
        PoseAxes(-1, client->ps.viewangles, 0.75f, fwd, rgt, upAxis, flatF, flatR);
        VectorCopy(ent->r.currentOrigin, origin);
        VectorMA(origin, prone ? 24 : 5, fwd, origin);
        VectorMA(origin, 18, upAxis, origin);
        origin[2] += height / 2;
        G_SetOrigin(head, origin);
    }
    VectorSet(head->r.mins, -6, -6, -2);
    VectorSet(head->r.maxs, 6, 6, 10);
    head->r.contents = CONTENTS_SOLID;
    head->clipmask = CONTENTS_SOLID;
    head->parent = ent;
    head->s.eType = ET_TEMPHEAD;
    VectorCopy(ent->r.currentAngles, head->s.angles);
    VectorCopy(ent->r.currentAngles, head->s.apos.trBase);
    trap_LinkEntity(head);
    return head;
}

// Only a prone player gets a leg entity; otherwise the result is null and callers must check for
// it. As with the head, the returned entity is linked and left to the caller.
gentity_t* G_BuildLeg(gentity_t* ent)
{
    gclient_t* client = ent->client;
    // Tested before a scratch entity is taken, so the early return has nothing to release.
    if (!(client->ps.eFlags & EF_PRONE_BIT))
        return nullptr;
    gentity_t* leg = G_ScratchEntity();
    vec3_t flat, origin;
    AngleVectors(client->ps.viewangles, flat, nullptr, nullptr);
    // Flattened and normalized so that the legs lie 32 units behind horizontally whatever the view
    // pitch; their height comes from proneLegsOffset alone.
    flat[2] = 0;
    VectorNormalizeFast(flat);
    VectorMA(ent->r.currentOrigin, -32, flat, origin);
    origin[2] += client->pmext.proneLegsOffset;
    G_SetOrigin(leg, origin);
    VectorCopy(playerlegsProneMins, leg->r.mins);
    VectorCopy(playerlegsProneMaxs, leg->r.maxs);
    leg->r.contents = CONTENTS_SOLID;
    leg->clipmask = CONTENTS_SOLID;
    leg->parent = ent;
    leg->s.eType = ET_TEMPLEGS;
    VectorCopy(ent->r.currentAngles, leg->s.angles);
    VectorCopy(ent->r.currentAngles, leg->s.apos.trBase);
    trap_LinkEntity(leg);
    return leg;
}
