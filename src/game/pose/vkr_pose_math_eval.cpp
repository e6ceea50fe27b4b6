// Bone, torso and anchor evaluation.
//
// Legs and torso are animated separately; each bone follows the torso frames in
// proportion to its torso weight, then the upper body turns about the torso
// parent. The observed mode reproduces the game's own renderer: a 4096-entry
// sine table read as 4096 steps of a turn (though built over 4095), truncated
// integer angles and the fast inverse square root. Values are computed in
// double and stored as float.
#include <cstring>

#include "bg_vkr_pose_trig.h"
#include "vkr_pose_math_local.h"

namespace
{
const double kShortToRadians = 9.587379924285257e-05; // 2 pi / 65536

// Two units are mixed here. The BONE_ values count 16-bit slots inside a bone's 12-byte record,
// while the FRAME_ values are byte offsets from the start of a frame.
enum
{
    BONE_PITCH = 0,
    BONE_OFFSET_PITCH = 4,
    BONE_OFFSET_YAW = 5,
    FRAME_PARENT_OFFSET = 40,
    FRAME_BONES = 52
};

struct SinCos
{
    double s;
    double c;
};

// The low 16 bits of the angle are kept and divided by 16, giving an index from 0 to 4095; -16
// becomes 65520 and picks 4095. The cosine is the sine 1024 entries further on, wrapped at the
// end: 16384 reads entry 1024 for the sine and 2048 for the cosine.
SinCos TableSinCos(const vkrPoseMath_t* math, int64_t angle)
{
    uint32_t index = (uint32_t)((uint64_t)angle & 0xFFFF) / 16;
    SinCos r = {math->sine[index], math->sine[(index + 1024) % VKR_POSE_TABLE_SIZE]};
    return r;
}

// Takes the same units as the table, 65536 to a turn, but keeps fractions: 16384 becomes a quarter
// turn in radians.
SinCos ExactSinCos(double angle)
{
    SinCos r;
    BG_VKRPoseSinCos(angle * kShortToRadians, &r.s, &r.c);
    return r;
}

// Does no bounds check of its own. CheckInput has to confirm the frame number first.
const unsigned char* FrameBytes(const vkrPoseSkeleton_t* skeleton, uint32_t frame)
{
    return skeleton->bytes + skeleton->frameOffset + (size_t)frame * skeleton->frameStride;
}

// Bone 2, slot 4 lies at byte 52 + 24 + 8 = 84 of the frame.
int32_t BoneValue(const unsigned char* frame, uint32_t bone, int value)
{
    return PoseI16(frame + FRAME_BONES + 12 * (size_t)bone + 2 * value);
}

// x reduced to a signed 16-bit angle
int32_t Wrap16(int64_t x)
{
    // Gives the short way round between two angles. From -32000 to 32000 the plain difference is
    // 64000, which becomes -1536. An exact half turn, 32768, comes out as -32768.
    return (int32_t)(((x + 32768) & 0xFFFF) - 32768);
}

// truncation toward zero; the inputs are small angles, so the cast is defined
int64_t Trunc(double x)
{
    return (int64_t)x;
}

// Turns a pitch and a yaw into a direction of unit length. A positive pitch points down, since z
// is the negated sine; zero pitch with a quarter-turn yaw points along y.
void Direction(SinCos p, SinCos y, float out[3])
{
    out[0] = PoseNarrow(p.c * y.c);
    out[1] = PoseNarrow(p.c * y.s);
    out[2] = PoseNarrow(-p.s);
}

vkrPoseStatus_t CheckPair(const vkrPoseSkeleton_t* model, const vkrPoseSkeleton_t* against,
                          uint32_t frame)
{
    if (!PoseSkeletonsCompatible(model, against))
        return VKR_POSE_INCOMPATIBLE;
    if (frame >= model->frameCount)
        return VKR_POSE_BAD_RANGE;
    return VKR_POSE_OK;
}

// Each current model is checked against the reference and each old model against its current one,
// in that order, so the first mismatch decides the status. The evaluation then uses one set of
// bone indices for the frames of four models.
vkrPoseStatus_t CheckInput(const vkrPoseSkeleton_t* reference, const vkrPoseInput_t* in)
{
    const vkrPoseFramePair_t* legs = &in->legs;
    const vkrPoseFramePair_t* torso = &in->torso;
    vkrPoseStatus_t status;
    if ((status = CheckPair(legs->currentModel, reference, legs->currentFrame)) != VKR_POSE_OK ||
        (status = CheckPair(legs->oldModel, legs->currentModel, legs->oldFrame)) != VKR_POSE_OK ||
        (status = CheckPair(torso->currentModel, reference, torso->currentFrame)) != VKR_POSE_OK ||
        (status = CheckPair(torso->oldModel, torso->currentModel, torso->oldFrame)) != VKR_POSE_OK)
        return status;
    const float lerps[2] = {legs->backlerp, torso->backlerp};
    for (float lerp : lerps)
    {
        // This must precede the range test, because a NaN compares false with both bounds and
        // would slip through.
        if (!PoseFinite(lerp))
            return VKR_POSE_NONFINITE;
        if (lerp < 0.0f || lerp > 1.0f)
            return VKR_POSE_BAD_RANGE;
    }
    for (int i = 0; i < 3; i++)
        if (!PoseFinite(in->origin[i]))
            return VKR_POSE_NONFINITE;
    if (!PoseValidAxis(in->axis) || !PoseValidAxis(in->torsoAxis))
        return VKR_POSE_BAD_ARGUMENT;
    return VKR_POSE_OK;
}

struct BoneFrames
{
    const unsigned char* frame[4]; // legs current, legs old, torso current, torso old
};

// The settings shared by the bones of one evaluation. A back-lerp of 0 means the current frame
// alone and 1 the old frame alone. tableRotation concerns the bone rotations; offset directions
// choose the table by mode.
struct Blend
{
    double b; // effective legs back-lerp
    double a; // effective torso back-lerp
    bool interpolating;
    bool tableRotation;
    int mode;
};

enum
{
    LC = 0,
    LO = 1,
    TC = 2,
    TO = 3
};

// Blends old to current within the legs and within the torso, then goes from legs to torso by the
// weight w, each time the short way round. The result is in 1/65536 turns and may lie outside the
// 16-bit range, which both sine paths accept.
double RotationAngle(const BoneFrames* f, uint32_t bone, int value, double w, const Blend* k)
{
    int32_t lc = BoneValue(f->frame[LC], bone, value);
    int32_t lo = BoneValue(f->frame[LO], bone, value);
    int32_t tc = BoneValue(f->frame[TC], bone, value);
    int32_t to = BoneValue(f->frame[TO], bone, value);
    if (k->mode == VKR_POSE_MATH_OBSERVED_WINDOWS)
    {
        // With no blending over time, the weighted angle keeps its fraction, because this case
        // goes through ExactSinCos and not the table.
        if (!k->interpolating)
            return lc + w * Wrap16(tc - lc);
        // Each stage drops its fraction before the next one uses it. With lc = 10, lo = 5 and b =
        // 0.5, the legs angle is 7.5 and becomes 7; the analytic path below goes on with 7.5.
        int64_t l = Trunc(lc - k->b * Wrap16(lc - lo));
        int64_t t = Trunc(tc - k->a * Wrap16(tc - to));
        return (double)Trunc((double)l + w * Wrap16(t - l));
    }
    double l = lc - k->b * Wrap16(lc - lo);
    double t = tc - k->a * Wrap16(tc - to);
    // The angles have fractions here, so Wrap16 will not do. fmod keeps the sign of its input,
    // hence the correction for negative results. A difference of 40000 becomes 72768, then 7232,
    // then -25536, which is the same turn the short way.
    double d = std::fmod(t - l + 32768.0, 65536.0);
    if (d < 0.0)
        d += 65536.0;
    d -= 32768.0;
    return l + w * d;
}

// Reads three slots from BONE_PITCH on as pitch, yaw and roll and builds the matrix from their
// sines and cosines. Zero angles give the identity, and row 0 has the same form as the vector from
// Direction.
void RotationMatrix(const vkrPoseMath_t* math, const BoneFrames* f, uint32_t bone, double w,
                    const Blend* k, float m[3][3])
{
    SinCos sc[3];
    for (int i = 0; i < 3; i++)
    {
        double angle = RotationAngle(f, bone, BONE_PITCH + i, w, k);
        // The cast loses nothing: tableRotation implies the observed blending path, whose angle
        // has already been truncated.
        sc[i] = k->tableRotation ? TableSinCos(math, (int64_t)angle) : ExactSinCos(angle);
    }
    double sp = sc[0].s, cp = sc[0].c, sy = sc[1].s, cy = sc[1].c, sr = sc[2].s, cr = sc[2].c;
    m[0][0] = PoseNarrow(cp * cy);
    m[0][1] = PoseNarrow(cp * sy);
    m[0][2] = PoseNarrow(-sp);
    m[1][0] = PoseNarrow(sp * sr * cy - cr * sy);
    m[1][1] = PoseNarrow(sp * sr * sy + cr * cy);
    m[1][2] = PoseNarrow(cp * sr);
    m[2][0] = PoseNarrow(sp * cr * cy + sr * sy);
    m[2][1] = PoseNarrow(sp * cr * sy - sr * cy);
    m[2][2] = PoseNarrow(cp * cr);
}

// The table is used whenever the mode is observed, even when nothing is interpolating, whereas
// RotationMatrix then switches to exact values.
void OffsetDirection(const vkrPoseMath_t* math, const unsigned char* frame, uint32_t bone, int mode,
                     float out[3])
{
    int32_t p = BoneValue(frame, bone, BONE_OFFSET_PITCH);
    int32_t y = BoneValue(frame, bone, BONE_OFFSET_YAW);
    if (mode == VKR_POSE_MATH_OBSERVED_WINDOWS)
        Direction(TableSinCos(math, p), TableSinCos(math, y), out);
    else
        Direction(ExactSinCos(p), ExactSinCos(y), out);
}

// Finds the direction from parent to bone: legs over time, torso over time, then the two by
// weight. Returns false if a needed blend has almost no length, as when opposite directions meet
// halfway.
bool BoneDirection(const vkrPoseMath_t* math, const BoneFrames* f, uint32_t bone, double w,
                   const Blend* k, float out[3])
{
    float dir[4][3];
    for (int i = 0; i < 4; i++)
        OffsetDirection(math, f->frame[i], bone, k->mode, dir[i]);
    bool fast = k->mode == VKR_POSE_MATH_OBSERVED_WINDOWS;
    float lower[3], upper[3];
    // For w = 1 while interpolating, `lower` stays unset, which is harmless only because the w ==
    // 1.0 return below comes before its use. Keep that order when changing the branches.
    if (!k->interpolating)
        std::memcpy(lower, dir[LC], sizeof lower);
    else if (w != 1.0 && !PoseBlendDirection(dir[LO], dir[LC], 1.0 - k->b, fast, lower))
        return false;
    // A bone that follows the legs alone leaves before the torso blend, so a degenerate torso
    // blend cannot make it fail.
    if (w == 0.0)
    {
        std::memcpy(out, lower, sizeof lower);
        return true;
    }
    if (!k->interpolating)
        std::memcpy(upper, dir[TC], sizeof upper);
    else
    {
        // with w = 1 the torso blend starts at torso old; in between the observed
        // mode starts it at torso current
        const float* first = (w == 1.0 || k->mode == VKR_POSE_MATH_ANALYTIC) ? dir[TO] : dir[TC];
        // When `first` is dir[TC], both ends are the same vector, so the result is the current
        // torso direction scaled back to length, and the old torso frame has no influence on it.
        if (!PoseBlendDirection(first, dir[TC], 1.0 - k->a, fast, upper))
            return false;
    }
    if (w == 1.0)
    {
        std::memcpy(out, upper, sizeof upper);
        return true;
    }
    return PoseBlendDirection(lower, upper, w, fast, out) != 0;
}

// Turns each bone about the torso position by a mix of the identity and the transposed torso axis.
// The mix is not made orthonormal again: for a quarter turn about z at w = 0.5, an offset of (1,
// 0, 0) becomes (0.5, 0.5, 0), which is shorter than before.
void TorsoTurn(const vkrPoseSkeleton_t* model, uint32_t count, const uint32_t* closure,
               const float torsoAxis[3][3], const float torso[3], float (*positions)[3],
               float (*matrices)[3][3])
{
    // Read once before any position changes, so the bones all turn about the same point.
    const double tp[3] = {torso[0], torso[1], torso[2]};
    for (uint32_t i = 0; i < count; i++)
    {
        double w = model->bones[closure[i]].torsoWeight;
        if (w == 0.0)
            continue;
        float s[3][3];
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                s[r][c] = PoseNarrow(w * torsoAxis[c][r] + (r == c ? 1.0 - w : 0.0));
        double d[3];
        for (int r = 0; r < 3; r++)
            d[r] = positions[i][r] - tp[r];
        for (int r = 0; r < 3; r++)
            positions[i][r] = PoseNarrow(
                tp[r] + ((double)s[r][0] * d[0] + (double)s[r][1] * d[1] + (double)s[r][2] * d[2]));
        float m[3][3];
        // The product is written back into matrices[i], so the old values have to be copied first
        // or later columns and rows would read finished results.
        std::memcpy(m, matrices[i], sizeof m);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                matrices[i][r][c] =
                    PoseNarrow((double)s[r][0] * m[0][c] + (double)s[r][1] * m[1][c] +
                               (double)s[r][2] * m[2][c]);
    }
}

// Appends `bone` and its ancestors missing from the closure, topmost first.
vkrPoseStatus_t AddChain(vkrPoseAttachment_t* out, const vkrPoseSkeleton_t* skeleton, uint32_t bone)
{
    uint32_t chain[VKR_POSE_MAX_BONES + 1];
    uint32_t n = 0;
    int32_t at = (int32_t)bone;
    // The walk ends at the first ancestor already in the closure. That ancestor was added after
    // its own parents, so nothing above it can be missing.
    while (at != -1 && out->boneToClosure[at] < 0)
    {
        if (n > VKR_POSE_MAX_BONES)
            return VKR_POSE_BAD_TOPOLOGY;
        chain[n++] = (uint32_t)at;
        at = skeleton->bones[at].parent;
    }
    // The chain was collected from child to parent and is emptied from the end, so a parent gets
    // the lower closure index. If bone 5 hangs on 2, and 2 on 0 which is already present, 2 is
    // appended and then 5.
    while (n > 0)
    {
        if (out->closureCount >= VKR_POSE_MAX_CLOSURE)
            return VKR_POSE_LIMIT;
        uint32_t b = chain[--n];
        out->boneToClosure[b] = (int32_t)out->closureCount;
        out->closure[out->closureCount++] = b;
    }
    return VKR_POSE_OK;
}

vkrPoseStatus_t PrepareAttachment(vkrPoseAttachment_t* out, const vkrPoseMesh_t* mesh,
                                  const vkrPoseSkeleton_t* skeleton)
{
    // The highest index covers both surfaces and tags, so one comparison settles whether the
    // skeleton has the bones the mesh names.
    if (mesh->maxReferencedBone >= skeleton->boneCount)
        return VKR_POSE_INCOMPATIBLE;
    // Must run before the first AddChain. After the caller's memset the entries are 0, which would
    // read as "already at closure slot 0".
    for (int b = 0; b < VKR_POSE_MAX_BONES; b++)
        out->boneToClosure[b] = -1;
    for (int anchor = 0; anchor < VKR_POSE_ANCHORS; anchor++)
    {
        const char* name = VKR_PoseAnchorName(anchor);
        const vkrPoseTag_t* tag = nullptr;
        for (uint32_t t = 0; t < mesh->tagCount && !tag; t++)
            if (std::strncmp(mesh->tags[t].name, name, VKR_POSE_NAME_BYTES) == 0)
                tag = &mesh->tags[t];
        // Each anchor is required, so a mesh lacking one of the tags cannot be attached at all.
        if (!tag)
            return VKR_POSE_NOT_FOUND;
        if (tag->bone >= skeleton->boneCount)
            return VKR_POSE_INCOMPATIBLE;
        out->tags[anchor] = *tag;
        vkrPoseStatus_t status = AddChain(out, skeleton, tag->bone);
        if (status != VKR_POSE_OK)
            return status;
    }
    // The torso parent is added even if no anchor depends on it, because PoseEvaluateBones needs
    // its position as the centre of the torso turn.
    vkrPoseStatus_t status = AddChain(out, skeleton, skeleton->torsoParent);
    if (status != VKR_POSE_OK)
        return status;
    // The skeleton is kept by pointer and must outlive the attachment. The tags were copied, so
    // the mesh is no longer needed.
    out->skeleton = skeleton;
    out->ready = VKR_POSE_READY;
    return VKR_POSE_OK;
}

// Places each tag relative to its bone, giving the model-space anchor, and then carries that
// through the input's origin and axis into world space. Positions and matrices are indexed by
// closure slot, not by bone number.
vkrPoseStatus_t EvaluateAnchors(const vkrPoseAttachment_t* attachment, const vkrPoseInput_t* input,
                                const float (*positions)[3], const float (*matrices)[3][3],
                                vkrPoseResult_t* out)
{
    for (int i = 0; i < VKR_POSE_ANCHORS; i++)
    {
        const vkrPoseTag_t* tag = &attachment->tags[i];
        int32_t c = attachment->boneToClosure[tag->bone];
        const float* p = positions[c];
        const float(*m)[3] = matrices[c];
        vkrPoseAnchor_t* model = &out->model[i];
        for (int r = 0; r < 3; r++)
        {
            model->origin[r] = PoseNarrow(p[r] + ((double)m[r][0] * tag->offset[0] +
                                                  (double)m[r][1] * tag->offset[1] +
                                                  (double)m[r][2] * tag->offset[2]));
            // Each tag axis row is turned as a vector by the bone matrix, just like the offset
            // above; here k is the output component, so it picks the matrix row.
            for (int k = 0; k < 3; k++)
                model->axis[r][k] = PoseNarrow((double)m[k][0] * tag->axis[r][0] +
                                               (double)m[k][1] * tag->axis[r][1] +
                                               (double)m[k][2] * tag->axis[r][2]);
        }
        vkrPoseAnchor_t* world = &out->world[i];
        for (int k = 0; k < 3; k++)
        {
            // The model origin is spent along the rows of the input axis. If row 0 is (0, 1, 0), a
            // model origin of (2, 0, 0) moves the anchor by 2 along world y.
            double o = input->origin[k];
            for (int j = 0; j < 3; j++)
                o += (double)model->origin[j] * input->axis[j][k];
            world->origin[k] = PoseNarrow(o);
            // Finite inputs can still overflow when the products are narrowed to float, so the
            // result is tested as well. Anchors written before the failure are cleared by
            // VKR_PoseEvaluate.
            if (!PoseFinite(world->origin[k]))
                return VKR_POSE_NONFINITE;
            for (int r = 0; r < 3; r++)
            {
                double a = 0.0;
                for (int j = 0; j < 3; j++)
                    a += (double)model->axis[r][j] * input->axis[j][k];
                world->axis[r][k] = PoseNarrow(a);
                if (!PoseFinite(world->axis[r][k]))
                    return VKR_POSE_NONFINITE;
            }
        }
    }
    return VKR_POSE_OK;
}
} // namespace

vkrPoseStatus_t VKR_PoseMathInit(vkrPoseMath_t* math)
{
    if (!math)
        return VKR_POSE_BAD_ARGUMENT;
    std::memset(math, 0, sizeof *math);
    const double pi = (double)3.14159274f;
    for (int i = 0; i < VKR_POSE_TABLE_SIZE; i++)
    {
        // Entry 4095 lands on 360 degrees, so the steps are slightly wider than 1/4096 of a turn:
        // entry 1024 holds the sine of about 90.02 degrees. The narrowing after each step is part
        // of the result, so merging the steps could change the last bits.
        float d = PoseNarrow((double)i * 360.0 / 4095.0);
        float r = PoseNarrow((double)d * pi);
        double s, c;
        BG_VKRPoseSinCos((double)r / 180.0, &s, &c);
        math->sine[i] = PoseNarrow(s);
    }
    math->ready = VKR_POSE_READY;
    return VKR_POSE_OK;
}

// Mixes the two directions with weight `front` on the current one and scales the result to unit
// length. Returns 0 if the mix is too short to have a direction; `out` then holds the unscaled mix
// and should not be used.
int PoseBlendDirection(const float old[3], const float current[3], double front, int fast,
                       float out[3])
{
    float back = PoseNarrow(1.0 - front);
    float f = PoseNarrow(front);
    for (int i = 0; i < 3; i++)
        out[i] = PoseNarrow((double)PoseNarrow((double)old[i] * back) +
                            (double)PoseNarrow((double)current[i] * f));
    double lengthSquared;
    // The squares are rounded to float one by one before they are added, while the exact path sums
    // them in double, so the two paths can differ in the last bits.
    if (fast)
        lengthSquared = (double)PoseNarrow((double)out[0] * out[0]) +
                        (double)PoseNarrow((double)out[1] * out[1]) +
                        (double)PoseNarrow((double)out[2] * out[2]);
    else
        lengthSquared = (double)out[0] * out[0] + (double)out[1] * out[1] + (double)out[2] * out[2];
    // Opposite unit vectors at front = 0.5 cancel to zero and stop here, before the division by
    // the length.
    if (!PoseFinite(lengthSquared) || !(lengthSquared > 1e-20))
        return 0;
    float inverse;
    if (fast)
    {
        float x = PoseNarrow(lengthSquared);
        float half = PoseNarrow((double)x * 0.5);
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        // Halving the bits of the float roughly halves its exponent, and the subtraction negates
        // it, which gives a first guess for one over the square root. The lines below refine it
        // with a single Newton step, so the direction ends up only close to unit length. memcpy
        // moves the bits without breaking the aliasing rules.
        bits = 0x5F3759DFu - (bits >> 1);
        float y;
        std::memcpy(&y, &bits, sizeof y);
        float yh = PoseNarrow((double)y * half);
        float yyh = PoseNarrow((double)y * yh);
        float diff = PoseNarrow(1.5 - (double)yyh);
        inverse = PoseNarrow((double)y * diff);
    }
    else
        inverse = PoseNarrow(1.0 / std::sqrt(lengthSquared));
    for (int i = 0; i < 3; i++)
        out[i] = PoseNarrow((double)out[i] * inverse);
    return 1;
}

// Evaluates the listed bones in model space. Both output arrays need room for `count` entries and
// are indexed by position in `closure`. A failure partway through leaves them partly written.
vkrPoseStatus_t PoseEvaluateBones(const vkrPoseMath_t* math, const vkrPoseSkeleton_t* reference,
                                  uint32_t count, const uint32_t* closure,
                                  const int32_t* boneToClosure, const vkrPoseInput_t* input,
                                  float (*positions)[3], float (*matrices)[3][3])
{
    if (!math || math->ready != VKR_POSE_READY || !reference ||
        reference->ready != VKR_POSE_READY || count < 1 || count > VKR_POSE_MAX_BONES || !input ||
        (input->mode != VKR_POSE_MATH_ANALYTIC && input->mode != VKR_POSE_MATH_OBSERVED_WINDOWS) ||
        !closure || !boneToClosure || !positions || !matrices)
        return VKR_POSE_BAD_ARGUMENT;
    vkrPoseStatus_t status = CheckInput(reference, input);
    if (status != VKR_POSE_OK)
        return status;
    const vkrPoseSkeleton_t* model = input->legs.currentModel;
    // the list must name known bones, each after its parent
    for (uint32_t i = 0; i < count; i++)
    {
        // The two lists have to be inverses of each other. This also refuses a bone listed twice,
        // since it can map back to only one position.
        if (closure[i] >= model->boneCount || boneToClosure[closure[i]] != (int32_t)i)
            return VKR_POSE_BAD_ARGUMENT;
        // The position loop below reads the parent's finished position, so a parent that is
        // missing or listed later is refused.
        int32_t parent = model->bones[closure[i]].parent;
        if (parent != -1 && (boneToClosure[parent] < 0 || boneToClosure[parent] >= (int32_t)i))
            return VKR_POSE_BAD_ARGUMENT;
    }
    int32_t torsoAt = boneToClosure[reference->torsoParent];
    if (torsoAt < 0 || torsoAt >= (int32_t)count)
        return VKR_POSE_BAD_ARGUMENT;

    const vkrPoseFramePair_t* legs = &input->legs;
    const vkrPoseFramePair_t* torso = &input->torso;
    Blend k;
    k.mode = input->mode;
    k.b = legs->backlerp;
    // A pair with the same model and frame at both ends has nothing to blend, so its back-lerp is
    // dropped. This can switch off interpolation as a whole and with it the table rotations.
    if (legs->currentFrame == legs->oldFrame && legs->currentModel == legs->oldModel)
        k.b = 0.0;
    // The observed mode compares the torso's old model with the legs' old model, not with the
    // torso's current one. A torso holding one frame of a different model therefore keeps its
    // back-lerp and still counts as interpolating.
    const vkrPoseSkeleton_t* torsoSame =
        k.mode == VKR_POSE_MATH_ANALYTIC ? torso->currentModel : legs->oldModel;
    k.a = torso->backlerp;
    if (torso->currentFrame == torso->oldFrame && torso->oldModel == torsoSame)
        k.a = 0.0;
    k.interpolating = k.b != 0.0 || k.a != 0.0;
    k.tableRotation = k.mode == VKR_POSE_MATH_OBSERVED_WINDOWS && k.interpolating;

    BoneFrames f;
    f.frame[LC] = FrameBytes(legs->currentModel, legs->currentFrame);
    f.frame[LO] = FrameBytes(legs->oldModel, legs->oldFrame);
    f.frame[TC] = FrameBytes(torso->currentModel, torso->currentFrame);
    f.frame[TO] = FrameBytes(torso->oldModel, torso->oldFrame);
    // The root position comes from the two legs frames alone; the torso frames do not move it.
    float root[3];
    for (int i = 0; i < 3; i++)
    {
        double c = PoseF32(f.frame[LC] + FRAME_PARENT_OFFSET + 4 * i);
        double o = PoseF32(f.frame[LO] + FRAME_PARENT_OFFSET + 4 * i);
        root[i] = PoseNarrow((1.0 - k.b) * c + k.b * o);
    }

    for (uint32_t i = 0; i < count; i++)
    {
        uint32_t bone = closure[i];
        const vkrPoseBone_t* data = &model->bones[bone];
        double w = data->torsoWeight;
        RotationMatrix(math, &f, bone, w, &k, matrices[i]);
        float dir[3];
        // This runs for the root too, though its direction is not used, so a degenerate blend
        // there fails the whole evaluation.
        if (!BoneDirection(math, &f, bone, w, &k, dir))
            return VKR_POSE_BAD_RANGE;
        if (data->parent == -1)
        {
            std::memcpy(positions[i], root, sizeof root);
            continue;
        }
        // The bone sits at parentDistance from its parent along the blended direction. The
        // parent's position is still the one before the torso turn.
        const float* parent = positions[boneToClosure[data->parent]];
        for (int j = 0; j < 3; j++)
            positions[i][j] =
                PoseNarrow(parent[j] + (double)PoseNarrow((double)data->parentDistance * dir[j]));
    }
    float torsoPosition[3];
    std::memcpy(torsoPosition, positions[torsoAt], sizeof torsoPosition);
    // Has to wait until the whole list is placed. Turning a parent earlier would carry its
    // movement into its children, which would then be turned a second time.
    TorsoTurn(model, count, closure, input->torsoAxis, torsoPosition, positions, matrices);
    return VKR_POSE_OK;
}

// The output is cleared at the start and again on failure, so a half-built closure is not left
// behind and `ready` stays unset.
vkrPoseStatus_t VKR_PosePrepareAttachment(vkrPoseAttachment_t* out, const vkrPoseMesh_t* mesh,
                                          const vkrPoseSkeleton_t* skeleton)
{
    if (!out)
        return VKR_POSE_BAD_ARGUMENT;
    std::memset(out, 0, sizeof *out);
    if (!mesh || mesh->ready != VKR_POSE_READY || !skeleton || skeleton->ready != VKR_POSE_READY)
        return VKR_POSE_BAD_ARGUMENT;
    vkrPoseStatus_t status = PrepareAttachment(out, mesh, skeleton);
    if (status != VKR_POSE_OK)
        std::memset(out, 0, sizeof *out);
    return status;
}

// Evaluates the attachment's closure into local arrays and derives the anchors from them. `math`
// and `input` are not checked here, because PoseEvaluateBones refuses null for both before
// EvaluateAnchors reads the input.
vkrPoseStatus_t VKR_PoseEvaluate(const vkrPoseMath_t* math, const vkrPoseAttachment_t* attachment,
                                 const vkrPoseInput_t* input, vkrPoseResult_t* out)
{
    if (!out)
        return VKR_POSE_BAD_ARGUMENT;
    std::memset(out, 0, sizeof *out);
    if (!attachment || attachment->ready != VKR_POSE_READY ||
        attachment->closureCount > VKR_POSE_MAX_CLOSURE)
        return VKR_POSE_BAD_ARGUMENT;
    float positions[VKR_POSE_MAX_CLOSURE][3];
    float matrices[VKR_POSE_MAX_CLOSURE][3][3];
    vkrPoseStatus_t status =
        PoseEvaluateBones(math, attachment->skeleton, attachment->closureCount, attachment->closure,
                          attachment->boneToClosure, input, positions, matrices);
    if (status == VKR_POSE_OK)
        status = EvaluateAnchors(attachment, input, positions, matrices, out);
    if (status != VKR_POSE_OK)
    {
        // EvaluateAnchors may fail after some anchors are written, so the result is wiped to keep
        // callers from seeing a partial pose.
        std::memset(out, 0, sizeof *out);
        return status;
    }
    out->evaluatedBones = attachment->closureCount;
    return VKR_POSE_OK;
}
