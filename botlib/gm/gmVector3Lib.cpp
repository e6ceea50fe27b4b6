// Vector and entity values (see gmVector3Lib.h). Single-precision float throughout.
#include "gmVector3Lib.h"

#include "gmLibHelpers.h"
#include "gmMachineLibs.h"
#include "gmVec3.h"

#include <cmath>
#include <strings.h>

namespace
{
// Gives scripts their vector arithmetic and the comparison operators of entities. Global functions
// and methods read arguments from the thread, compute on a local Vec3 and push the result; a wrong
// argument type is logged and returned as GM_EXCEPTION. Operators work on the operand array
// instead and write their result over operand 0, so they read what they need from it first. The
// two tables near the end name the functions and methods, and the Bind functions register them
// together with the operators.
const Vec3 ZERO_VEC3(0.0f, 0.0f, 0.0f);

Vec3 ToVec3(const gmVariable& a_value)
{
    return Vec3(a_value.m_value.m_vec3.x, a_value.m_value.m_vec3.y, a_value.m_value.m_vec3.z);
}

void PushVec3(gmThread* a_thread, const Vec3& a_v)
{
    a_thread->PushVector(a_v.x, a_v.y, a_v.z);
}

// A vector argument, or the standard message.
bool VecParam(gmThread* a_thread, int a_index, Vec3& a_out)
{
    const gmVariable& value = a_thread->Param(a_index);
    if (!value.IsVector())
    {
        a_thread->GetMachine()->GetLog().LogEntry(
            "expecting param %d as vec3, got %s", a_index,
            a_thread->GetMachine()->GetTypeName(value.m_type));
        return false;
    }
    a_out = ToVec3(value);
    return true;
}

// Accepts an int as well as a float and hands both back as float. On failure a_out keeps its old
// value and the caller must stop, which the macros below take care of.
bool NumParam(gmThread* a_thread, int a_index, float& a_out)
{
    const gmVariable& value = a_thread->Param(a_index);
    if (!value.IsNumber())
    {
        a_thread->GetMachine()->GetLog().LogEntry("expecting param %d as float or int", a_index);
        return false;
    }
    a_out = value.GetFloatSafe();
    return true;
}

// Declares VAR in the calling function and returns from that function on a bad argument. It
// expands to two statements and relies on a parameter named a_thread, so it can't be the body of
// an unbraced if. Use it before pushing a result, so that a failed call has pushed nothing.
#define GM_VEC_PARAM(VAR, INDEX)                                                                   \
    Vec3 VAR;                                                                                      \
    if (!VecParam(a_thread, (INDEX), VAR))                                                         \
    {                                                                                              \
        return GM_EXCEPTION;                                                                       \
    }

// The numeric twin of GM_VEC_PARAM, with the same early return and the same need for a_thread.
#define GM_NUM_PARAM(VAR, INDEX)                                                                   \
    float VAR = 0.0f;                                                                              \
    if (!NumParam(a_thread, (INDEX), VAR))                                                         \
    {                                                                                              \
        return GM_EXCEPTION;                                                                       \
    }

// The receiver of a vector method; any other value counts as the zero vector.
Vec3 VectorReceiver(gmThread* a_thread)
{
    const gmVariable* self = a_thread->GetThis();
    return self->IsVector() ? ToVec3(*self) : ZERO_VEC3;
}

// -- global functions ---------------------------------------------------------------------

int gmVec3Create(gmThread* a_thread)
{
    int count = a_thread->GetNumParams();
    // v below has room for three components, so a longer argument list must leave before the loop;
    // that call pushes no value.
    if (count > 3)
    {
        return GM_OK;
    }
    float v[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < count; ++i)
    {
        v[i] = a_thread->Param(i).GetFloatSafe(0.0f);
    }
    // One argument fills all three components, while two leave z at zero: (2) gives (2,2,2) and
    // (1,2) gives (1,2,0).
    if (count == 1)
    {
        v[1] = v[2] = v[0];
    }
    a_thread->PushVector(v[0], v[1], v[2]);
    return GM_OK;
}

int gmArea(gmThread* a_thread)
{
    GM_VEC_PARAM(a, 0);
    GM_VEC_PARAM(b, 1);
    GM_VEC_PARAM(c, 2);
    // Shoelace formula on x and y alone; z is ignored. The sign tells the winding: (0,0), (1,0),
    // (0,1) runs counterclockwise and gives 0.5, and swapping two corners gives -0.5.
    float area =
        0.5f * ((a.x * b.y - b.x * a.y) + (b.x * c.y - c.x * b.y) + (c.x * a.y - a.x * c.y));
    a_thread->PushFloat(area);
    return GM_OK;
}

// The result is a single vector along the axis, scaled by the converted angle. The axis is not
// normalized here, so its length scales the result too.
int gmAngleAxis(gmThread* a_thread)
{
    GM_NUM_PARAM(angle, 0);
    GM_VEC_PARAM(axis, 1);
    PushVec3(a_thread, axis * (angle * 0.017452925f));
    return GM_OK;
}

int gmComputeNormal(gmThread* a_thread)
{
    GM_VEC_PARAM(a, 0);
    GM_VEC_PARAM(b, 1);
    GM_VEC_PARAM(c, 2);
    // This order of factors gives the opposite of (b - a) x (c - a). For a (0,0,0), b (1,0,0), c
    // (0,1,0) it is (1,-1,0) x (-1,0,0) = (0,0,-1), so corners counterclockwise in x and y yield a
    // normal pointing down z.
    Vec3 n = (b - c).Cross(a - b);
    float length = n.Length();
    // Corners that coincide or lie on a line have no normal; a cross product shorter than 1e-6
    // gives the zero vector instead of a division by almost nothing. Very small triangles fall
    // under the same limit.
    PushVec3(a_thread, length < 1e-6f ? ZERO_VEC3 : n * (1.0f / length));
    return GM_OK;
}

int gmCrossProduct(gmThread* a_thread)
{
    GM_VEC_PARAM(a, 0);
    GM_VEC_PARAM(b, 1);
    PushVec3(a_thread, a.Cross(b));
    return GM_OK;
}

int gmDotProduct(gmThread* a_thread)
{
    GM_VEC_PARAM(a, 0);
    GM_VEC_PARAM(b, 1);
    a_thread->PushFloat(a.Dot(b));
    return GM_OK;
}

int gmLerp(gmThread* a_thread)
{
    GM_VEC_PARAM(a, 0);
    GM_VEC_PARAM(b, 1);
    GM_NUM_PARAM(t, 2);
    // t is not clamped: 0 gives a, 0.5 the midpoint, and values outside 0..1 continue along the
    // line beyond the two points.
    PushVec3(a_thread, a + (b - a) * t);
    return GM_OK;
}

// Removes twice the part of a_v along a_n, which mirrors it only if a_n has unit length. For v
// (1,-1,0) and n (0,1,0) the dot is -1 and the result (1,1,0).
Vec3 Reflect(const Vec3& a_v, const Vec3& a_n)
{
    return a_v - a_n * (2.0f * a_v.Dot(a_n));
}

int gmReflection(gmThread* a_thread)
{
    GM_VEC_PARAM(v, 0);
    GM_VEC_PARAM(n, 1);
    PushVec3(a_thread, Reflect(v, n));
    return GM_OK;
}

int gmNearestPointInLine(gmThread* a_thread)
{
    GM_VEC_PARAM(p, 0);
    GM_VEC_PARAM(a, 1);
    GM_VEC_PARAM(b, 2);
    Vec3 d = b - a;
    // Equal points define no direction, and the quotient below would be zero over zero; the shared
    // point is the answer.
    if (d == ZERO_VEC3)
    {
        PushVec3(a_thread, a);
        return GM_OK;
    }
    // The factor is left unclamped, which is the difference from the segment version. For p
    // (3,4,0), a (0,0,0), b (2,0,0) it is 6 / 4 = 1.5, giving (3,0,0), where the segment query
    // stops at (2,0,0).
    PushVec3(a_thread, a + d * ((p - a).Dot(d) / d.Dot(d)));
    return GM_OK;
}

int gmNearestPointInLineSegment(gmThread* a_thread)
{
    GM_VEC_PARAM(p, 0);
    GM_VEC_PARAM(a, 1);
    GM_VEC_PARAM(b, 2);
    PushVec3(a_thread, Vec3::NearestPointInSegment(p, a, b));
    return GM_OK;
}

int gmNearestPointInPlane(gmThread* a_thread)
{
    int count = a_thread->GetNumParams();
    // The count selects the meaning of the second argument, so it is checked before any argument
    // is read: with three it is both a point of the plane and its normal, with four it is the
    // first of three corners.
    if (count != 3 && count != 4)
    {
        a_thread->GetMachine()->GetLog().LogEntry("expected 3 or 4 vector3");
        return GM_EXCEPTION;
    }
    GM_VEC_PARAM(p, 0);
    GM_VEC_PARAM(a, 1);
    if (count == 3)
    {
        // the point and normal form: the plane through n with normal n
        PushVec3(a_thread, p - a * (a.Dot(p - a) / a.Dot(a)));
        return GM_OK;
    }
    GM_VEC_PARAM(b, 2);
    GM_VEC_PARAM(c, 3);
    // The normal need not have unit length, because the projection below divides by n.Dot(n).
    Vec3 n = (b - a).Cross(c - a);
    PushVec3(a_thread, p - n * (n.Dot(p - a) / n.Dot(n)));
    return GM_OK;
}

int gmNearestPointInTriangle(gmThread* a_thread)
{
    GM_VEC_PARAM(p, 0);
    GM_VEC_PARAM(a, 1);
    GM_VEC_PARAM(b, 2);
    GM_VEC_PARAM(c, 3);
    // The triangle query writes into the object it is called on and returns a reference to it, so
    // it needs a local to hold the result until the push.
    Vec3 result;
    PushVec3(a_thread, result.NearestPointInTriangle(p, a, b, c));
    return GM_OK;
}

int gmVec3FromSpherical(gmThread* a_thread)
{
    GM_NUM_PARAM(heading, 0);
    GM_NUM_PARAM(pitch, 1);
    // The radius is optional: null stands for 1, and other non-numbers are refused. GM_NUM_PARAM
    // would reject null as well, hence the separate check.
    const gmVariable& radiusArg = a_thread->Param(2);
    if (!radiusArg.IsNull() && !radiusArg.IsNumber())
    {
        a_thread->GetMachine()->GetLog().LogEntry(
            "expecting param %d as %s or %s, got %s", 2, "float", "int",
            a_thread->GetMachine()->GetTypeName(radiusArg.m_type));
        return GM_EXCEPTION;
    }
    float r = radiusArg.IsNull() ? 1.0f : radiusArg.GetFloatSafe();
    // Angles go straight to sin and cos, so they are in radians. Heading 0 with pitch 0 points
    // along +y, heading grows toward +x, and pitch raises z: heading pi/2 and pitch 0 give about
    // (r,0,0).
    a_thread->PushVector(std::sin(heading) * std::cos(pitch) * r,
                         std::cos(heading) * std::cos(pitch) * r, std::sin(pitch) * r);
    return GM_OK;
}

// -- methods ------------------------------------------------------------------------------

int gmVec3Normalize(gmThread* a_thread)
{
    Vec3 r = VectorReceiver(a_thread);
    float length = r.Length();
    // A zero vector, and with it a receiver that is not a vector, yields (1,1,1) rather than a
    // division by zero. That fallback does not have unit length.
    PushVec3(a_thread, length > 0.0f ? r * (1.0f / length) : Vec3(1.0f, 1.0f, 1.0f));
    return GM_OK;
}

int gmVec3Length(gmThread* a_thread)
{
    a_thread->PushFloat(VectorReceiver(a_thread).Length());
    return GM_OK;
}

int gmVec3Length2(gmThread* a_thread)
{
    a_thread->PushFloat(VectorReceiver(a_thread).Length2());
    return GM_OK;
}

// Compares the turn from a..b to b..receiver with the receiver's own position, so moving all three
// points together can change the answer. With a (0,0,-1), b (1,0,-1) and receiver (1,1,-1), m is
// (0,0,-1) and the dot is 1, giving 0; at z = 1 the dot is -1, giving 1.
int gmVec3Concave(gmThread* a_thread)
{
    GM_VEC_PARAM(a, 0);
    GM_VEC_PARAM(b, 1);
    Vec3 c = VectorReceiver(a_thread);
    Vec3 u = b - a;
    Vec3 v = c - b;
    Vec3 m = v.Cross(u);
    float lu = u.Length();
    float lv = v.Length();
    float lm = m.Length();
    int concave = 1;
    // A zero-length side or a straight continuation has no usable m, so the answer stays 1 and the
    // division by lm is skipped.
    if (lu != 0.0f && lv != 0.0f && lm / (lu * lv) > 0.0f)
    {
        concave = c.Dot(m * (1.0f / lm)) > 0.0f ? 0 : 1;
    }
    a_thread->PushInt(concave);
    return GM_OK;
}

int gmVec3Distance(gmThread* a_thread)
{
    GM_VEC_PARAM(p, 0);
    a_thread->PushFloat((p - VectorReceiver(a_thread)).Length());
    return GM_OK;
}

int gmVec3Distance2(gmThread* a_thread)
{
    GM_VEC_PARAM(p, 0);
    a_thread->PushFloat((p - VectorReceiver(a_thread)).Length2());
    return GM_OK;
}

// Pushes the squared distance in x and y, with no root taken: an offset of (3,4) gives 25. Callers
// must compare it with a squared limit.
int gmVec3DistanceXY(gmThread* a_thread)
{
    GM_VEC_PARAM(p, 0);
    Vec3 r = VectorReceiver(a_thread);
    float dx = p.x - r.x;
    float dy = p.y - r.y;
    a_thread->PushFloat(dx * dx + dy * dy);
    return GM_OK;
}

int gmVec3CrossProduct(gmThread* a_thread)
{
    GM_VEC_PARAM(v, 0);
    PushVec3(a_thread, VectorReceiver(a_thread).Cross(v));
    return GM_OK;
}

int gmVec3DotProduct(gmThread* a_thread)
{
    GM_VEC_PARAM(v, 0);
    a_thread->PushFloat(VectorReceiver(a_thread).Dot(v));
    return GM_OK;
}

int gmVec3Reflection(gmThread* a_thread)
{
    GM_VEC_PARAM(n, 0);
    PushVec3(a_thread, Reflect(VectorReceiver(a_thread), n));
    return GM_OK;
}

// The comparison is exact, without a tolerance: a tiny nonzero component gives 0, while negative
// zero counts as zero.
int gmVec3IsZero(gmThread* a_thread)
{
    Vec3 r = VectorReceiver(a_thread);
    a_thread->PushInt(r.x == 0.0f && r.y == 0.0f && r.z == 0.0f ? 1 : 0);
    return GM_OK;
}

// Works on a copy of the receiver and pushes the changed copy, so a script has to use the return
// value. An argument that is not a number keeps that component, which allows setting only some of
// them.
int gmVec3Set(gmThread* a_thread)
{
    Vec3 r = VectorReceiver(a_thread);
    float* components[3] = {&r.x, &r.y, &r.z};
    for (int i = 0; i < 3; ++i)
    {
        if (a_thread->Param(i).IsNumber())
        {
            *components[i] = a_thread->Param(i).GetFloatSafe();
        }
    }
    PushVec3(a_thread, r);
    return GM_OK;
}

int gmVec3GetYaw(gmThread* a_thread)
{
    Vec3 r = VectorReceiver(a_thread);
    // Measured from +y toward +x, matching the heading of gmVec3FromSpherical: (0,1,0) gives 0 and
    // (1,0,0) gives pi/2. Length does not matter, as atan2 uses only the ratio and signs.
    a_thread->PushFloat(-std::atan2(-r.x, r.y));
    return GM_OK;
}

int gmVec3GetPitch(gmThread* a_thread)
{
    // Takes z as the sine of the pitch, which holds only for a unit vector; normalize a longer one
    // first. A z outside -1..1 makes asin return NaN.
    a_thread->PushFloat(std::asin(VectorReceiver(a_thread).z));
    return GM_OK;
}

// -- operators ----------------------------------------------------------------------------

int gmVector3GetDot(gmThread*, gmVariable* a_operands)
{
    Vec3 v = ToVec3(a_operands[0]);
    const char* name = a_operands[1].GetCStringSafe("");
    struct Member
    {
        const char* name;
        Vec3 value;
    } members[] = {{"UNIT_X", Vec3(1.0f, 0.0f, 0.0f)},
                   {"UNIT_Y", Vec3(0.0f, 1.0f, 0.0f)},
                   {"UNIT_Z", Vec3(0.0f, 0.0f, 1.0f)},
                   {"ZERO", ZERO_VEC3}};
    // Component letters and constants are matched without regard to case. The constants ignore the
    // vector's own value, so any vector can supply UNIT_X. An unknown name ends in the failure
    // path below.
    if (a_operands[0].IsVector() && a_operands[1].IsString())
    {
        const float* components[3] = {&v.x, &v.y, &v.z};
        for (int i = 0; i < 3; ++i)
        {
            const char letter[2] = {(char)('x' + i), '\0'};
            if (strcasecmp(name, letter) == 0)
            {
                a_operands[0].SetFloat(*components[i]);
                return GM_OK;
            }
        }
        for (const Member& member : members)
        {
            if (strcasecmp(name, member.name) == 0)
            {
                a_operands[0].SetVector(member.value.x, member.value.y, member.value.z);
                return GM_OK;
            }
        }
    }
    a_operands[0].Nullify();
    return GM_EXCEPTION;
}

int gmVector3GetInd(gmThread*, gmVariable* a_operands)
{
    if (a_operands[0].IsVector() && a_operands[1].IsInt())
    {
        int index = a_operands[1].GetInt();
        Vec3 v = ToVec3(a_operands[0]);
        // Indices 0, 1 and 2 select x, y and z; a negative or larger one is an error and does not
        // wrap.
        if (index >= 0 && index < 3)
        {
            a_operands[0].SetFloat(index == 0 ? v.x : (index == 1 ? v.y : v.z));
            return GM_OK;
        }
    }
    a_operands[0].Nullify();
    return GM_EXCEPTION;
}

// Common failure exit of the vector operators: operand 0 becomes null, so no stale input remains
// where the result is expected.
int Fail(gmVariable* a_operands)
{
    a_operands[0].Nullify();
    return GM_EXCEPTION;
}

int gmVector3OpAdd(gmThread*, gmVariable* a_operands)
{
    if (!a_operands[0].IsVector() || !a_operands[1].IsVector())
    {
        return Fail(a_operands);
    }
    Vec3 r = ToVec3(a_operands[0]) + ToVec3(a_operands[1]);
    a_operands[0].SetVector(r.x, r.y, r.z);
    return GM_OK;
}

int gmVector3OpSub(gmThread*, gmVariable* a_operands)
{
    if (!a_operands[0].IsVector() || !a_operands[1].IsVector())
    {
        return Fail(a_operands);
    }
    Vec3 r = ToVec3(a_operands[0]) - ToVec3(a_operands[1]);
    a_operands[0].SetVector(r.x, r.y, r.z);
    return GM_OK;
}

int gmVector3OpMul(gmThread*, gmVariable* a_operands)
{
    // a and b refer to the operands themselves, so the product is built in r and operand 0 is
    // overwritten only at the end.
    const gmVariable& a = a_operands[0];
    const gmVariable& b = a_operands[1];
    Vec3 r;
    if (a.IsVector() && b.IsVector())
    {
        Vec3 u = ToVec3(a);
        Vec3 v = ToVec3(b);
        // Two vectors multiply component by component: (1,2,3) * (4,5,6) is (4,10,18). Dot and
        // cross products have their own functions.
        r = Vec3(u.x * v.x, u.y * v.y, u.z * v.z);
    }
    else if (a.IsVector() && b.IsNumber())
    {
        r = ToVec3(a) * b.GetFloatSafe();
    }
    else if (a.IsNumber() && b.IsVector())
    {
        r = ToVec3(b) * a.GetFloatSafe();
    }
    else
    {
        return Fail(a_operands);
    }
    a_operands[0].SetVector(r.x, r.y, r.z);
    return GM_OK;
}

int gmVector3OpDiv(gmThread*, gmVariable* a_operands)
{
    // Only vector / number is defined, unlike multiplication, which takes the number on either
    // side.
    if (!a_operands[0].IsVector() || !a_operands[1].IsNumber())
    {
        return Fail(a_operands);
    }
    Vec3 v = ToVec3(a_operands[0]);
    float d = a_operands[1].GetFloatSafe();
    // Dividing each component directly rounds once; multiplying by 1 / d would round twice and
    // could change the last bit.
    a_operands[0].SetVector(v.x / d, v.y / d, v.z / d);
    return GM_OK;
}

// The left operand must be a vector, while the right one may also be null. A null is unequal to
// every vector, the zero vector included, so == gives 0 and != gives 1. Other types fail instead
// of comparing unequal.
int VectorEquality(gmVariable* a_operands, bool a_equal)
{
    if (!a_operands[0].IsVector() || (!a_operands[1].IsVector() && !a_operands[1].IsNull()))
    {
        return Fail(a_operands);
    }
    bool same = a_operands[1].IsVector() && ToVec3(a_operands[0]) == ToVec3(a_operands[1]);
    // One test serves both operators: for != a_equal is false, so the result is 1 exactly when
    // same is false.
    a_operands[0].SetInt(same == a_equal ? 1 : 0);
    return GM_OK;
}

int gmVector3OpEQ(gmThread*, gmVariable* a_operands)
{
    return VectorEquality(a_operands, true);
}

int gmVector3OpNEQ(gmThread*, gmVariable* a_operands)
{
    return VectorEquality(a_operands, false);
}

// Unary plus is bound but refuses every operand, vectors included.
int gmVector3OpPOS(gmThread*, gmVariable* a_operands)
{
    return Fail(a_operands);
}

int gmVector3OpNEG(gmThread*, gmVariable* a_operands)
{
    if (!a_operands[0].IsVector())
    {
        return Fail(a_operands);
    }
    Vec3 v = ToVec3(a_operands[0]);
    a_operands[0].SetVector(-v.x, -v.y, -v.z);
    return GM_OK;
}

// Together with gmVector3OpBOOL this makes every vector true in a condition, even (0,0,0); a
// script that wants to test for zero calls IsZero.
int gmVector3OpNOT(gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetInt(0);
    return GM_OK;
}

int gmVector3OpBOOL(gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetInt(1);
    return GM_OK;
}

// Follows the null rule of VectorEquality, but a type failure leaves operand 0 unchanged because
// Fail is not used.
int EntityEquality(gmVariable* a_operands, bool a_equal)
{
    if (!a_operands[0].IsEntity() || (!a_operands[1].IsEntity() && !a_operands[1].IsNull()))
    {
        return GM_EXCEPTION;
    }
    bool same = a_operands[1].IsEntity() && a_operands[0].GetEntity() == a_operands[1].GetEntity();
    a_operands[0].SetInt(same == a_equal ? 1 : 0);
    return GM_OK;
}

int gmEntityOpEQ(gmThread*, gmVariable* a_operands)
{
    return EntityEquality(a_operands, true);
}

int gmEntityOpNEQ(gmThread*, gmVariable* a_operands)
{
    return EntityEquality(a_operands, false);
}

// An entity value counts as true whatever entity it refers to; neither this nor gmEntityOpBOOL
// looks the entity up.
int gmEntityOpNOT(gmThread*, gmVariable* a_operands)
{
    if (!a_operands[0].IsEntity())
    {
        return GM_EXCEPTION;
    }
    a_operands[0].SetInt(0);
    return GM_OK;
}

int gmEntityOpBOOL(gmThread*, gmVariable* a_operands)
{
    if (!a_operands[0].IsEntity())
    {
        return GM_EXCEPTION;
    }
    a_operands[0].SetInt(1);
    return GM_OK;
}

// Several script names share one function: the two-component names also run gmVec3Create and so
// yield three-float vectors.
const gmFunctionEntry vec3_lib[] = {
    {"Vector3", gmVec3Create, nullptr},
    {"Vec3", gmVec3Create, nullptr},
    {"Vector2", gmVec3Create, nullptr},
    {"Vec2", gmVec3Create, nullptr},
    {"Area", gmArea, nullptr},
    {"AngleAxis", gmAngleAxis, nullptr},
    {"ComputeNormal", gmComputeNormal, nullptr},
    {"CrossProduct", gmCrossProduct, nullptr},
    {"Cross", gmCrossProduct, nullptr},
    {"DotProduct", gmDotProduct, nullptr},
    {"Lerp", gmLerp, nullptr},
    {"Reflection", gmReflection, nullptr},
    {"NearestPointInLine", gmNearestPointInLine, nullptr},
    {"NearestPointInLineSegment", gmNearestPointInLineSegment, nullptr},
    {"NearestPointInPlane", gmNearestPointInPlane, nullptr},
    {"PointInTriangle", gmNearestPointInTriangle, nullptr},
    {"Vec3FromSpherical", gmVec3FromSpherical, nullptr},
};

const gmFunctionEntry vec3_methods[] = {
    {"Normalize", gmVec3Normalize, nullptr},
    {"Length", gmVec3Length, nullptr},
    {"Length2", gmVec3Length2, nullptr},
    {"Concave", gmVec3Concave, nullptr},
    {"Distance", gmVec3Distance, nullptr},
    {"Distance2", gmVec3Distance2, nullptr},
    {"DistanceXY", gmVec3DistanceXY, nullptr},
    {"CrossProduct", gmVec3CrossProduct, nullptr},
    {"DotProduct", gmVec3DotProduct, nullptr},
    {"Reflection", gmVec3Reflection, nullptr},
    {"IsZero", gmVec3IsZero, nullptr},
    {"Set", gmVec3Set, nullptr},
    {"SetXYZ", gmVec3Set, nullptr},
    {"GetYaw", gmVec3GetYaw, nullptr},
    {"GetPitch", gmVec3GetPitch, nullptr},
};

// The counts are repeated as plain numbers in BindVector3Stack. Adding or removing an entry stops
// the build here until the assertion is changed; change the count passed there at the same time.
static_assert(sizeof(vec3_lib) / sizeof(vec3_lib[0]) == 17, "17 vector functions");
static_assert(sizeof(vec3_methods) / sizeof(vec3_methods[0]) == 15, "15 vector methods");
} // namespace

void BindVector3Stack(gmMachine* a_machine)
{
    // While a bare machine scope is active nothing is registered, so such a machine gets none of
    // these vector functions, methods or operators from here.
    if (gmBareMachineScope::Active())
    {
        return;
    }
    a_machine->RegisterLibrary(vec3_lib, 17);
    a_machine->RegisterTypeLibrary(GM_VEC3, vec3_methods, 15);
    struct
    {
        gmOperator op;
        gmOperatorFunction function;
    } operators[] = {
        {O_GETDOT, gmVector3GetDot}, {O_GETIND, gmVector3GetInd}, {O_ADD, gmVector3OpAdd},
        {O_SUB, gmVector3OpSub},     {O_MUL, gmVector3OpMul},     {O_DIV, gmVector3OpDiv},
        {O_EQ, gmVector3OpEQ},       {O_NEQ, gmVector3OpNEQ},     {O_POS, gmVector3OpPOS},
        {O_NOT, gmVector3OpNOT},     {O_NEG, gmVector3OpNEG},     {O_BOOL, gmVector3OpBOOL},
    };
    // All operators of the table go through the same call, so a new one needs only its handler and
    // a row above.
    for (const auto& entry : operators)
    {
        a_machine->RegisterTypeOperator(GM_VEC3, entry.op, nullptr, entry.function);
    }
}

void BindEntityStack(gmMachine* a_machine)
{
    if (gmBareMachineScope::Active())
    {
        return;
    }
    // Entities get just equality and truth tests here, with no arithmetic or member access.
    a_machine->RegisterTypeOperator(GM_ENTITY, O_EQ, nullptr, gmEntityOpEQ);
    a_machine->RegisterTypeOperator(GM_ENTITY, O_NEQ, nullptr, gmEntityOpNEQ);
    a_machine->RegisterTypeOperator(GM_ENTITY, O_NOT, nullptr, gmEntityOpNOT);
    a_machine->RegisterTypeOperator(GM_ENTITY, O_BOOL, nullptr, gmEntityOpBOOL);
}
