// Presentation mode, playback rate, input interpolation and orientation frames.
//
// The order of every float and double operation here is binding: both modules
// must produce the same bits. fmaf is used exactly where the blend is fused;
// nothing else may be contracted (the build sets -ffp-contract=off).
#include <cmath>
#include <cstring>

#include "bg_vkr_pose_presentation.h"
#include "bg_vkr_pose_trig.h"

namespace
{
// Kept in double so that degrees become radians at full precision before the sine is taken; a
// float constant would change the result bits.
const double kDegToRad = 3.14159265358979323846 / 180.0;
const int kNameWindow = 64;

// Case-blind search of a lower-case part within the first 64 bytes of a name.
bool PresentNameContains(const char* name, const char* part)
{
    if (!name)
        return false;
    size_t n = 0;
    // Stops at the terminator or after 64 bytes, so a longer name is cut here and text beyond byte
    // 64 cannot match.
    while (n < (size_t)kNameWindow && name[n])
        n++;
    size_t m = std::strlen(part);
    // start + m <= n keeps the comparison inside the counted bytes; an empty name gives n = 0 and
    // the loop never runs.
    for (size_t start = 0; start + m <= n; start++)
    {
        size_t i = 0;
        for (; i < m; i++)
        {
            unsigned char c = (unsigned char)name[start + i];
            // Folds ASCII letters by hand, so the result does not depend on the C library's
            // locale.
            if (c >= 'A' && c <= 'Z')
                c = (unsigned char)(c - 'A' + 'a');
            if (c != (unsigned char)part[i])
                break;
        }
        if (i == m)
            return true;
    }
    return false;
}

// Builds rows forward, left, up from pitch, yaw, roll in degrees. Positive pitch points forward
// downwards (z = -sin pitch); yaw 90 gives forward of about (0, 1, 0) and left of about (-1, 0,
// 0).
void PresentAxis(const float angles[3], float out[3][3])
{
    double sp, cp, sy, cy, sr, cr;
    BG_VKRPoseSinCos((double)angles[0] * kDegToRad, &sp, &cp);
    BG_VKRPoseSinCos((double)angles[1] * kDegToRad, &sy, &cy);
    BG_VKRPoseSinCos((double)angles[2] * kDegToRad, &sr, &cr);
    out[0][0] = (float)(cp * cy);
    out[0][1] = (float)(cp * sy);
    out[0][2] = (float)(-sp);
    out[1][0] = (float)(sr * sp * cy - cr * sy);
    out[1][1] = (float)(sr * sp * sy + cr * cy);
    out[1][2] = (float)(sr * cp);
    out[2][0] = (float)(cr * sp * cy + sr * sy);
    out[2][1] = (float)(cr * sp * sy - sr * cy);
    out[2][2] = (float)(cr * cp);
}

// fmod(x, 360) folded into [-180, 180], in double, rounded to float
float NormalizeAngle(double x)
{
    // fmod keeps the sign and yields less than a full turn either way, so one correction is
    // enough: 190 becomes -170, while 180 and -180 both stay as they are.
    double d = std::fmod(x, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d < -180.0)
        d += 360.0;
    return (float)d;
}

// the shorter way from older to newer, in double
double ShortTurn(float older, float newer)
{
    // Subtracted in float before widening; doing it in double would give other bits. From 170 to
    // -170 the difference is -340, which folds to a turn of +20.
    float diff = newer - older;
    double d = std::fmod((double)diff, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d < -180.0)
        d += 360.0;
    return d;
}

// The result is not folded: 170 towards -170 at 0.75 gives 185. The fused step rounds only once.
float TurnBlend(float older, float newer, float fraction)
{
    return fmaf(fraction, (float)ShortTurn(older, newer), older);
}

bool InRange(float v, float low, float high)
{
    return v >= low && v <= high; // NaN fails
}

bool ValidAxesInput(const vkrPosePresentationAxesInput_t* in)
{
    if (!in || in->mode < VKR_POSE_PRESENT_LADDER || in->mode > VKR_POSE_PRESENT_PRONE)
        return false;
    for (int i = 0; i < 3; i++)
        if (!InRange(in->aim[i], -3600.0f, 3600.0f) || !InRange(in->velocity[i], -8192.0f, 8192.0f))
            return false;
    if (!InRange(in->movementYaw, -180.0f, 180.0f) || !InRange(in->lean, -90.0f, 90.0f) ||
        !InRange(in->freelook[0], -180.0f, 180.0f) || !InRange(in->freelook[1], -180.0f, 180.0f))
        return false;
    // Written as a negated test so that a NaN scale is rejected too.
    if (!(in->scale > 0.0f && in->scale <= 4.0f))
        return false;
    return in->leanMode == 0 || in->leanMode == 1;
}
} // namespace

// Prone outranks ladder, and within each the flag is asked before the names: legs "climb" with
// torso "prone" gives prone. FREECLIMB is not returned from here.
int BG_VKRPosePresentationMode(const char* legsAnimation, const char* torsoAnimation, int prone,
                               int ladder)
{
    if (prone)
        return VKR_POSE_PRESENT_PRONE;
    if (PresentNameContains(legsAnimation, "prone") || PresentNameContains(torsoAnimation, "prone"))
        return VKR_POSE_PRESENT_PRONE;
    if (ladder)
        return VKR_POSE_PRESENT_LADDER;
    if (PresentNameContains(legsAnimation, "climb") || PresentNameContains(torsoAnimation, "climb"))
        return VKR_POSE_PRESENT_LADDER;
    return VKR_POSE_PRESENT_NONE;
}

// The rate is in 1/256 steps, 256 being the clip's own speed: prone at velocity (30, 40, 0) with
// moveSpeed 100 gives 50 * 256 / 100 = 128. Bad input returns 0, the same value as standing still.
int32_t BG_VKRPosePresentationRate(int32_t mode, const float velocity[3], int32_t moveSpeed)
{
    if (!velocity || mode < VKR_POSE_PRESENT_LADDER || mode > VKR_POSE_PRESENT_PRONE ||
        moveSpeed < 0)
        return 0;
    for (int i = 0; i < 3; i++)
        if (!InRange(velocity[i], -8192.0f, 8192.0f))
            return 0;
    double speed;
    // Prone moves along the ground, so height is ignored; the climbing modes count only vertical
    // speed, up or down alike.
    if (mode == VKR_POSE_PRESENT_PRONE)
        speed = std::sqrt((double)velocity[0] * velocity[0] + (double)velocity[1] * velocity[1]);
    else
        speed = std::fabs((double)velocity[2]);
    // Without a clip speed there is nothing to scale by, so the clip plays at its own rate; this
    // also keeps the division below from a zero divisor.
    if (moveSpeed == 0)
        return 256;
    double q = speed * 256.0 / (double)moveSpeed;
    if (q >= 1024.0)
        return VKR_POSE_PRESENT_RATE_MAX;
    return (int32_t)std::floor(q + 0.5);
}

int BG_VKRPosePresentationInterpolate(const vkrPosePresentationAxesInput_t* older,
                                      const vkrPosePresentationAxesInput_t* newer, float fraction,
                                      vkrPosePresentationAxesInput_t* out)
{
    // Mode, scale and lean mode have no in-between value, so a pair that differs in one is refused
    // and out stays untouched.
    if (!InRange(fraction, 0.0f, 1.0f) || !older || !newer || !out || older->mode != newer->mode ||
        older->scale != newer->scale || older->leanMode != newer->leanMode)
        return 0;
    // Built in a local and copied at the end, so out may be the same object as older or newer.
    vkrPosePresentationAxesInput_t r;
    std::memset(&r, 0, sizeof r);
    r.mode = older->mode;
    r.scale = older->scale;
    r.leanMode = older->leanMode;
    for (int i = 0; i < 3; i++)
        r.aim[i] = TurnBlend(older->aim[i], newer->aim[i], fraction);
    for (int i = 0; i < 2; i++)
        r.freelook[i] = TurnBlend(older->freelook[i], newer->freelook[i], fraction);
    // Folded because ValidAxesInput accepts movementYaw only within -180 to 180, whereas aim may
    // run to 3600 either way.
    r.movementYaw = NormalizeAngle(TurnBlend(older->movementYaw, newer->movementYaw, fraction));
    for (int i = 0; i < 3; i++)
        r.velocity[i] = fmaf(fraction, newer->velocity[i] - older->velocity[i], older->velocity[i]);
    r.lean = fmaf(fraction, newer->lean - older->lean, older->lean);
    *out = r;
    return 1;
}

int BG_VKRPosePresentationAxes(const vkrPosePresentationAxesInput_t* input,
                               vkrPosePresentationAxes_t* out)
{
    if (!out)
        return 0;
    // Cleared before the check, so rejected input leaves zero matrices instead of an earlier pose.
    std::memset(out, 0, sizeof *out);
    if (!ValidAxesInput(input))
        return 0;
    float pitch = NormalizeAngle(input->aim[0]);
    float yaw = NormalizeAngle(input->aim[1]);
    float roll = NormalizeAngle(input->aim[2]);
    // movementYaw is relative to the view: yaw 170 plus 45 is 215, folded to -145.
    float legsYaw = NormalizeAngle(input->movementYaw + yaw);
    const float* v = input->velocity;
    float speed = (float)std::sqrt((double)v[0] * v[0] + (double)v[1] * v[1] + (double)v[2] * v[2]);
    // Upright torsos take three quarters of the view pitch and the head the rest: pitch 40 gives
    // torso 30 and head 10.
    float torsoPitch = input->mode == VKR_POSE_PRESENT_PRONE ? -3.0f : pitch * 0.75f;
    float forwardLean = 0.0f;
    float sideLean = 0.0f;
    // Guards the division by speed; a player at rest keeps both leans at 0.
    if (speed > 0.0f)
    {
        const float legsAngles[3] = {0.0f, legsYaw, 0.0f};
        float legs[3][3];
        PresentAxis(legsAngles, legs);
        const float u[3] = {v[0] / speed, v[1] / speed, v[2] / speed};
        float alongForward = u[0] * legs[0][0] + u[1] * legs[0][1] + u[2] * legs[0][2];
        float alongLeft = u[0] * legs[1][0] + u[1] * legs[1][1] + u[2] * legs[1][2];
        // One degree per 20 units of speed along the legs' facing: 200 straight ahead leans 10
        // degrees.
        forwardLean = speed * 0.05f * alongForward;
        sideLean = -(speed * 0.05f * alongLeft);
    }
    float lean = input->leanMode == 1 ? input->lean : 0.0f;
    if (lean < 0.0f)
        lean = lean * 1.65f;

    out->bodyAngles[0] = NormalizeAngle(forwardLean);
    out->bodyAngles[1] = NormalizeAngle(legsYaw);
    out->bodyAngles[2] = NormalizeAngle(sideLean);
    // The torso hangs on the leaning body, so the body's lean is taken off again: torso pitch 30
    // over a lean of 10 leaves 20.
    out->torsoRelativeAngles[0] = NormalizeAngle(torsoPitch - forwardLean);
    out->torsoRelativeAngles[1] = NormalizeAngle(yaw - legsYaw);
    out->torsoRelativeAngles[2] = NormalizeAngle(lean - sideLean);
    out->headRelativeAngles[0] = NormalizeAngle((pitch + 0.7f * input->freelook[0]) - torsoPitch);
    // Do not cancel yaw here or lean below: adding and subtracting them rounds in float and
    // decides the last bits.
    out->headRelativeAngles[1] = NormalizeAngle((yaw + 0.7f * input->freelook[1]) - yaw);
    out->headRelativeAngles[2] = NormalizeAngle((lean + roll) - lean);

    PresentAxis(out->bodyAngles, out->body);
    // Only the body carries the scale; torso and head stay unscaled, so chaining them onto the
    // body applies it once.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            out->body[r][c] = out->body[r][c] * input->scale;
    PresentAxis(out->torsoRelativeAngles, out->torso);
    PresentAxis(out->headRelativeAngles, out->head);
    return 1;
}
