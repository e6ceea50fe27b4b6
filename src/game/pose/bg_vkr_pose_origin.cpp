// Presented origins on movers, train cars and spline trains (shared source).
#include "bg_vkr_pose_origin.h"

#include <cmath>
#include <cstring>

#include "bg_shared_misc.h"
#include "bg_trajectory.h"
#include "k_ext.h"

namespace
{

enum
{
    PATH_SEGMENTS = 16,
    // Bounds the search when linked paths form a ring; 8192 segments are 512 paths.
    PATH_WALK_LIMIT = 8192,
    // One slot for each mover number from 0 to VKR_POSE_MOVER_LAST, enough for a chain in which no
    // number repeats.
    CHAIN_LIMIT = VKR_POSE_MOVER_LAST + 1
};

bool OriginFinite3(const float v[3])
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// the store's state of number, accepted only when it is what was asked for
bool OriginReadMover(vkrPoseMoverRead_t read, void* user, int32_t number, vkrPoseMoverState_t* out)
{
    memset(out, 0, sizeof(*out));
    if (!read || number < 0 || number > VKR_POSE_MOVER_LAST)
        return false;
    if (read(user, number, out) != 1)
        return false;
    // A non-finite distance is stopped here, before it can reach the path search as a radius.
    return out->number == number && out->type <= VKR_POSE_MAX_ENTITY_TYPE &&
           std::isfinite(out->distance);
}

// The sum is formed in kext_t and rounded to float once per axis.
void PathPoint(const splineSegment_t* segment, kext_t along, float out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = (float)((kext_t)segment->start[i] + (kext_t)segment->v_norm[i] * along);
}

bool PathAhead(kext_t candidate, kext_t reference, bool forward)
{
    // Forwards, both values are rounded to float first, so a lead too small for a float does not
    // count; backwards, the full kext_t values are compared. Making the two alike would change
    // which crossing is taken.
    if (forward)
        return (float)candidate > (float)reference;
    return candidate < reference;
}

bool PathWithin(kext_t f)
{
    return f >= 0 && f <= 1;
}

// the two crossings of segment with the sphere as fractions of the segment
bool PathCrossings(const splineSegment_t* segment, const float point[3], float radius, kext_t* u,
                   kext_t* w)
{
    // Written as a negation so that a NaN length is refused along with zero, before the divisions
    // below.
    if (!(segment->length > 0))
        return false;
    float t0 = 0, t1 = 0;
    vec3_t origin = {point[0], point[1], point[2]};
    if (!BG_RaySphereIntersection(origin, segment, &t0, &t1, radius))
        return false;
    *u = (kext_t)t0 / (kext_t)segment->length;
    *w = (kext_t)t1 / (kext_t)segment->length;
    return true;
}

// the next segment in the search direction; false at the end of the path
bool PathStep(const splinePath_t** path, int* segment, bool forward)
{
    // Going forwards, segment 15 is followed by segment 0 of the next path; going backwards,
    // segment 0 by segment 15 of the previous one. At either end of the chain, path and segment
    // keep their values.
    if (forward)
    {
        if (*segment < PATH_SEGMENTS - 1)
        {
            (*segment)++;
            return true;
        }
        if (!(*path)->next)
            return false;
        *path = (*path)->next;
        *segment = 0;
        return true;
    }
    if (*segment > 0)
    {
        (*segment)--;
        return true;
    }
    if (!(*path)->prev)
        return false;
    *path = (*path)->prev;
    *segment = PATH_SEGMENTS - 1;
    return true;
}

void PathAccept(const splinePath_t* path, int segment, kext_t n, const splinePath_t** pathOut,
                float* fraction, float point[3])
{
    // The fraction counts over the whole path: halfway along segment 4 is 4/16 + 0.5/16 = 0.28125.
    const splineSegment_t* s = &path->segments[segment];
    *pathOut = path;
    *fraction = (float)((kext_t)segment / PATH_SEGMENTS + n / PATH_SEGMENTS);
    PathPoint(s, n * (kext_t)s->length, point);
}

// where a spline train stands on its path at time
bool TrainPathPoint(const vkrPoseMoverState_t* train, int32_t time, const splinePath_t** path,
                    float* fraction, float point[3])
{
    kboolean backwards = kfalse;
    const splinePath_t* spline = BG_GetSplineData(train->spline, &backwards);
    if (!spline)
        return false;
    const trajectory_t* tr = &train->position;
    float r = 0;
    // times wrap like the level clock
    const int32_t elapsed = (int32_t)((uint32_t)time - (uint32_t)tr->trTime);
    // This is the share of the trip done, 500 ms of 2000 giving 0.25. A zero duration leaves the
    // train at 0.
    if (tr->trDuration != 0)
        r = (float)elapsed / (float)tr->trDuration;
    if (tr->trDuration == 0 || r < 0)
        r = 0;
    // Clamping comes before the flip, so a train running backwards starts at 1 and comes to rest
    // at 0.
    if (r > 1)
        r = 1;
    if (backwards)
        r = 1 - r;
    // A fraction of 0.3 gives 4.8, so segment 4 at 0.8 of its length. Only a fraction of 1 gives
    // 16, which has no segment and is placed at the end of the last one.
    const int s = (int)floorf(r * PATH_SEGMENTS);
    if (s < PATH_SEGMENTS)
    {
        const splineSegment_t* seg = &spline->segments[s];
        PathPoint(seg, ((kext_t)r * PATH_SEGMENTS - s) * (kext_t)seg->length, point);
    }
    else
    {
        const splineSegment_t* seg = &spline->segments[PATH_SEGMENTS - 1];
        PathPoint(seg, (kext_t)seg->length, point);
    }
    *path = spline;
    *fraction = r;
    // For a train on a path the first angle base is used as an offset along the path, not as an
    // angle; a non-zero value shifts the point and may move it to a neighbouring path.
    if (train->angles.trBase[0] != 0)
        return VKR_PosePathOffset(train->angles.trBase[0], path, fraction, point) == 1;
    return true;
}

// The spot on the path handed from car to car. MoverEvaluate fills it from the train, and
// PlaceOnPath then moves it on by each car's distance.
struct pathCarry_t
{
    bool valid;
    const splinePath_t* path;
    float fraction;
    float point[3];
};

bool PlaceOnPath(const vkrPoseMoverState_t* child, pathCarry_t* carry, float origin[3],
                 float angles[3])
{
    // The car stands where the carry was on entry. Its distance then moves the carry, which both
    // gives the car its direction and becomes the spot for the next car.
    VectorCopy(carry->point, origin);
    VectorClear(angles);
    if (child->distance == 0)
        return true;
    if (VKR_PosePathOffset(child->distance, &carry->path, &carry->fraction, carry->point) != 1)
        return false;
    vec3_t dir;
    // A positive distance searches forwards and a negative one backwards. Swapping the operands
    // makes dir point towards the earlier part of the path in both cases, so the sign does not
    // turn the car around.
    if (child->distance > 0)
        VectorSubtract(origin, carry->point, dir);
    else
        VectorSubtract(carry->point, origin, dir);
    vectoangles(dir, angles);
    return true;
}

bool MoverEvaluate(int32_t number, int32_t time, vkrPoseMoverRead_t read, void* user,
                   float origin[3], float angles[3])
{
    // Both arrays are static, so one evaluation has to finish before another begins; the read
    // callback must not start one.
    static int32_t chain[CHAIN_LIMIT];
    static unsigned char visited[CHAIN_LIMIT];
    memset(visited, 0, sizeof(visited));
    int count = 0;
    vkrPoseMoverState_t state;
    int32_t current = number;
    for (;;)
    {
        // Meeting a number twice means the parents form a ring, which would otherwise keep this
        // loop from ending.
        if (current < 0 || current > VKR_POSE_MOVER_LAST || visited[current])
            return false;
        if (!OriginReadMover(read, user, current, &state))
            return false;
        visited[current] = 1;
        // The asked mover is chain[0], and the last entry is the one that is attached to nothing.
        chain[count++] = current;
        if (!(state.flags & VKR_POSE_MOVER_ATTACHED))
            break;
        current = state.parent;
    }
    // With no parent, state still holds the asked mover, and its own trajectories give the answer.
    if (count == 1)
    {
        BG_EvaluateTrajectory(&state.position, time, origin, kfalse, state.spline);
        BG_EvaluateTrajectory(&state.angles, time, angles, ktrue, state.spline);
        return true;
    }
    pathCarry_t carry = {};
    // Runs from the root down, each pass placing chain[k - 1] by its parent chain[k]. For car 7 on
    // car 6 on train 5, the first pass places 6 and the second 7, whose values remain as the
    // result.
    for (int k = count - 1; k >= 1; k--)
    {
        vkrPoseMoverState_t parent, child;
        if (!OriginReadMover(read, user, chain[k], &parent) ||
            !OriginReadMover(read, user, chain[k - 1], &child))
            return false;
        // An attached parent on a path has already moved the carry, so its child continues from
        // there. Without a carry the child falls through to its recorded bases.
        if (parent.flags & VKR_POSE_MOVER_ATTACHED)
        {
            if (carry.valid)
            {
                if (!PlaceOnPath(&child, &carry, origin, angles))
                    return false;
                continue;
            }
        }
        else if (parent.position.trType == VKR_TAG_LINEAR_PATH)
        {
            // Only the root is unattached, so the train's place on its path is worked out once, in
            // the first pass.
            if (!TrainPathPoint(&parent, time, &carry.path, &carry.fraction, carry.point))
                return false;
            carry.valid = true;
            if (!PlaceOnPath(&child, &carry, origin, angles))
                return false;
            continue;
        }
        else
        {
            carry.valid = false;
        }
        // Off a path, the child's recorded bases are taken as they are; time and the parent's
        // motion play no part.
        VectorCopy(child.position.trBase, origin);
        VectorCopy(child.angles.trBase, angles);
    }
    return true;
}

} // namespace

void BG_VKRPoseMoverState(const entityState_t* es, vkrPoseMoverState_t* out)
{
    memset(out, 0, sizeof(*out));
    out->position = es->pos;
    out->angles = es->apos;
    out->number = es->number;
    out->type = es->eType;
    out->flags = es->eFlags;
    // Three general entity fields are read with a mover's meaning here: torsoAnim as the parent
    // number, effect2Time as the spline and angles2[0] as the distance.
    out->parent = es->torsoAnim;
    out->spline = es->effect2Time;
    out->distance = es->angles2[0];
}

void BG_VKRPoseOriginState(const entityState_t* es, vkrPoseOriginState_t* out)
{
    memset(out, 0, sizeof(*out));
    out->position = es->pos;
    out->number = es->number;
    out->ground = es->groundEntityNum;
    out->spline = es->effect2Time;
}

// Finds where the path crosses a sphere of the given radius around point, forwards for a positive
// radius and backwards for a negative one. The distance is thus a straight line, not a length
// along the path. Path, fraction and point change together when a crossing is accepted and
// otherwise stay as they were.
int VKR_PosePathOffset(float radius, const splinePath_t** path, float* fraction, float point[3])
{
    if (!std::isfinite(radius) || !path || !*path || !fraction || !point)
        return 0;
    if (!std::isfinite(*fraction) || *fraction < 0 || *fraction > 1)
        return 0;
    const kext_t c = (kext_t)*fraction * PATH_SEGMENTS;
    const int index = (int)c; // c is not negative: truncation is the floor
    // A fraction of 0.3 gives segment 4 and t 0.8; a fraction of 1 gives index 16, which becomes
    // segment 15 with t 1.
    const kext_t t = index > PATH_SEGMENTS - 1 ? (kext_t)1 : c - index;
    int segment = index < PATH_SEGMENTS - 1 ? index : PATH_SEGMENTS - 1;
    const bool forward = radius >= 0;
    const float r = fabsf(radius);
    const splinePath_t* current = *path;
    kext_t u = 0, w = 0;
    // The segment holding the point can be crossed on both sides of it, so only a crossing ahead
    // of t counts.
    if (PathCrossings(&current->segments[segment], point, r, &u, &w))
    {
        if (PathWithin(u) && PathAhead(u, t, forward))
        {
            PathAccept(current, segment, u, path, fraction, point);
            return 1;
        }
        if (PathAhead(w, t, forward) && PathWithin(w))
        {
            PathAccept(current, segment, w, path, fraction, point);
            return 1;
        }
    }
    for (int walked = 0; walked < PATH_WALK_LIMIT; walked++)
    {
        // Running out of path counts as success, and the point stays where it was.
        if (!PathStep(&current, &segment, forward))
            return 1;
        if (!PathCrossings(&current->segments[segment], point, r, &u, &w))
            continue;
        // Later segments lie wholly ahead, so t no longer matters. Of two crossings the one
        // further in the search direction wins, provided u is on the segment.
        const kext_t n = (PathWithin(u) && PathAhead(u, w, forward)) ? u : w;
        if (PathWithin(n))
        {
            PathAccept(current, segment, n, path, fraction, point);
            return 1;
        }
    }
    return 0;
}

int BG_VKRPoseMoverEvaluate(int32_t number, int32_t time, vkrPoseMoverRead_t read, void* user,
                            float origin[3], float angles[3])
{
    if (!origin || !angles)
        return 0;
    VectorClear(origin);
    VectorClear(angles);
    if (!read)
        return 0;
    // Results are built in locals, so a failure part of the way leaves the caller's vectors at
    // zero.
    float o[3] = {}, a[3] = {};
    if (!MoverEvaluate(number, time, read, user, o, a) || !OriginFinite3(o) || !OriginFinite3(a))
        return 0;
    VectorCopy(o, origin);
    VectorCopy(a, angles);
    return 1;
}

int BG_VKRPosePresentationOrigin(const vkrPoseOriginState_t* older,
                                 const vkrPoseOriginState_t* newer, uint32_t from,
                                 uint32_t nextTime, uint32_t time, vkrPoseMoverRead_t read,
                                 void* user, float out[3])
{
    if (!out)
        return 0;
    VectorClear(out);
    if (!older || (int32_t)(time - from) < 0)
        return 0;
    float result[3];
    const int type = older->position.trType;
    // Other trajectory types follow the older frame's trajectory below, even when a newer frame
    // exists.
    const bool blendable =
        type == TR_INTERPOLATE || (type == TR_LINEAR_STOP && older->number <= 63);
    // Comparing unsigned spans from the older frame keeps the test right across a wrap of the
    // level time. Past nextTime there is no blend.
    if (newer && nextTime != from && (int32_t)(nextTime - from) >= 0 &&
        time - from <= nextTime - from && blendable)
    {
        vec3_t a, b;
        BG_EvaluateTrajectory(&older->position, (int)from, a, kfalse, older->spline);
        BG_EvaluateTrajectory(&newer->position, (int)nextTime, b, kfalse, older->spline);
        // From 1000 to 1050, a time of 1020 gives 0.4.
        const float f = (float)((double)(time - from) / (double)(nextTime - from));
        for (int i = 0; i < 3; i++)
        {
            // Volatile makes each step a stored double, so the compiler can't fuse the multiply
            // and add or keep extra precision, and both modules round alike.
            volatile double difference = (double)b[i] - (double)a[i];
            volatile double product = difference * (double)f;
            volatile double sum = (double)a[i] + product;
            result[i] = (float)sum;
        }
    }
    else
    {
        BG_EvaluateTrajectory(&older->position, (int)time, result, kfalse, older->spline);
        // The player is carried only when the ground number is 1 or more and, below, only when
        // that entity is a mover.
        if (older->ground >= 1 && older->ground <= VKR_POSE_MOVER_LAST)
        {
            vkrPoseMoverState_t ground;
            if (!OriginReadMover(read, user, older->ground, &ground))
                return 0;
            if (ground.type == ET_MOVER)
            {
                float o0[3], a0[3], o1[3], a1[3];
                // The mover's pose is taken at the recorded frame and at the asked time; the
                // difference is the motion to add.
                if (!BG_VKRPoseMoverEvaluate(older->ground, (int32_t)from, read, user, o0, a0) ||
                    !BG_VKRPoseMoverEvaluate(older->ground, (int32_t)time, read, user, o1, a1))
                    return 0;
                vec3_t turn, matrix[3], transpose[3], v, rotated;
                VectorSubtract(a1, a0, turn);
                BG_CreateRotationMatrix(turn, matrix);
                BG_TransposeMatrix(matrix, transpose);
                // The offset is measured from the mover's later origin and turned by the change in
                // its angles.
                VectorSubtract(result, o1, v);
                VectorCopy(v, rotated);
                BG_RotatePoint(rotated, transpose);
                // Adds the shift caused by turning to the mover's own travel. When the mover only
                // slides 10 units along x, the turning part vanishes and the player moves 10 along
                // x.
                for (int i = 0; i < 3; i++)
                    result[i] = (rotated[i] - v[i]) + ((o1[i] - o0[i]) + result[i]);
            }
        }
    }
    if (!OriginFinite3(result))
        return 0;
    VectorCopy(result, out);
    return 1;
}
