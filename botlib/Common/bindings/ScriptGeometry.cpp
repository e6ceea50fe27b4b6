// The "AABB" and "Matrix3" script types.
#include "ScriptTypes.h"

#include "EngineInterface.h"

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmThread.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Gives scripts two value types, a box held as two corners and a 3 by 3 float matrix, by binding
// native functions to the script machine. The gmf functions fetch the native object behind the
// script's this, check their arguments, change the object or push a result, and return GM_OK or
// GM_EXCEPTION. Property accessors and operators work on an operand array instead, where slot 0
// takes a result. The two gmBind functions at the end start the set-up through Initialise, and the
// register methods need the type ids in m_gmType to be set before they run.
const float DegToRad = 3.14159265358979323846f / 180.f;

// Shared exit of the two this-macros below: they return its GM_EXCEPTION as the caller's own
// result, so the script call fails before a null pointer is used.
int NullObject(gmThread* a_thread)
{
    a_thread->GetMachine()->GetLog().LogEntry("Script Function on NULL object");
    return GM_EXCEPTION;
}

// Reads one parameter as three floats. On a mismatch it logs the type it got and returns false, so
// callers just return GM_EXCEPTION; a_out may be used only after true.
bool VectorParam(gmThread* a_thread, int a_index, float (&a_out)[3])
{
    if (a_thread->ParamVector(a_index, a_out[0], a_out[1], a_out[2]))
        return true;
    gmMachine* machine = a_thread->GetMachine();
    machine->GetLog().LogEntry("expecting param %d as vec3, got %s", a_index,
                               machine->GetTypeName(a_thread->ParamType(a_index)));
    return false;
}

// ---- AABB -------------------------------------------------------------------------

AABB* BoxParam(gmThread* a_thread, int a_index)
{
    // Null means the parameter is not a box. The mismatch is logged here, so callers add no
    // message of their own.
    AABB* box = gmAABBType::GetNative(a_thread->Param(a_index));
    if (!box)
    {
        gmMachine* machine = a_thread->GetMachine();
        machine->GetLog().LogEntry("expecting param %d as user type %s, got %s", a_index, "AABB",
                                   machine->GetTypeName(a_thread->ParamType(a_index)));
    }
    return box;
}

// Grows the box just enough to hold the point and never shrinks it. A range of 0 to 2 given 5
// becomes 0 to 5; given 1 it stays as it is.
void ExpandBy(AABB& a_box, const float (&a_point)[3])
{
    for (int i = 0; i < 3; ++i)
    {
        // fmin and fmax return the other operand when one is NaN, so a NaN coordinate leaves that
        // axis unchanged.
        a_box.m_Mins[i] = std::fmin(a_box.m_Mins[i], a_point[i]);
        a_box.m_Maxs[i] = std::fmax(a_box.m_Maxs[i], a_point[i]);
    }
}

// Two boxes are apart as soon as one axis separates them. The comparisons are strict, so boxes
// that only touch count as overlapping: 0 to 1 and 1 to 2 share the plane at 1.
bool Overlaps(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Mins[i] > b.m_Maxs[i] || a.m_Maxs[i] < b.m_Mins[i])
            return false;
    return true;
}

// Declares VAR in the calling function and may return from that function. It needs a parameter
// named a_thread and expands to several statements, so it cannot be the body of an unbraced if.
#define GM_AABB_THIS(VAR)                                                                          \
    AABB* VAR = gmAABBType::GetThisObject(a_thread);                                               \
    if (!VAR)                                                                                      \
        return NullObject(a_thread);

// Pushes the midpoint of the two corners: Mins (0, 0, 0) and Maxs (4, 2, 6) give (2, 1, 3).
int gmfCenterPoint(gmThread* a_thread)
{
    GM_AABB_THIS(box);
    a_thread->PushVector((box->m_Mins[0] + box->m_Maxs[0]) * 0.5f,
                         (box->m_Mins[1] + box->m_Maxs[1]) * 0.5f,
                         (box->m_Mins[2] + box->m_Maxs[2]) * 0.5f);
    return GM_OK;
}

// Takes either a point or another box. The vector form is tried first, and a box argument is
// handled as its two corner points through ExpandBy.
int gmfExpand(gmThread* a_thread)
{
    GM_AABB_THIS(box);
    GM_CHECK_NUM_PARAMS(1);
    float point[3];
    if (a_thread->ParamVector(0, point[0], point[1], point[2]))
    {
        ExpandBy(*box, point);
        return GM_OK;
    }
    if (const AABB* other = gmAABBType::GetNative(a_thread->Param(0)))
    {
        // Both corners are read before the box changes, which matters when a script passes the box
        // itself. With Mins 5 and Maxs 1 on an axis, the first ExpandBy makes both 5, and the
        // copied 1 then gives 1 to 5; without the copy the 1 would already be lost.
        const AABB copy = *other;
        float mins[3] = {copy.m_Mins[0], copy.m_Mins[1], copy.m_Mins[2]};
        float maxs[3] = {copy.m_Maxs[0], copy.m_Maxs[1], copy.m_Maxs[2]};
        ExpandBy(*box, mins);
        ExpandBy(*box, maxs);
        return GM_OK;
    }
    a_thread->GetMachine()->GetLog().LogEntry("expecting param 0 as vector 3 or user type %s",
                                              "AABB");
    return GM_EXCEPTION;
}

// Multiplies the coordinates themselves, so the scaling is about the world origin and not the box
// centre: 1 to 3 scaled by 2 becomes 2 to 6. A factor of zero or more keeps ordered corners in
// order.
int gmfScale(gmThread* a_thread)
{
    GM_AABB_THIS(box);
    GM_CHECK_NUM_PARAMS(1);
    float scale;
    if (!gmCheckNumberParam(a_thread, 0, scale))
        return GM_EXCEPTION;
    for (int i = 0; i < 3; ++i)
    {
        box->m_Mins[i] *= scale;
        box->m_Maxs[i] *= scale;
    }
    return GM_OK;
}

// True only when both corners sit exactly at the origin. A box of no size elsewhere, such as 1 to
// 1, is not zero. There is no tolerance, but -0 equals 0 here.
int gmfIsZero(gmThread* a_thread)
{
    GM_AABB_THIS(box);
    bool zero = true;
    for (int i = 0; i < 3; ++i)
        zero = zero && box->m_Mins[i] == 0.f && box->m_Maxs[i] == 0.f;
    a_thread->PushInt(zero ? 1 : 0);
    return GM_OK;
}

// Accepts any two opposite corners and sorts them axis by axis, so Mins ends up at or below Maxs.
// Given (3, 0, 0) and (1, 2, 0), it stores Mins (1, 0, 0) and Maxs (3, 2, 0).
int gmfSet(gmThread* a_thread)
{
    GM_AABB_THIS(box);
    GM_CHECK_NUM_PARAMS(2);
    float a[3], b[3];
    // Both vectors are read before the box is touched, so a bad second argument leaves the box as
    // it was.
    if (!VectorParam(a_thread, 0, a) || !VectorParam(a_thread, 1, b))
        return GM_EXCEPTION;
    for (int i = 0; i < 3; ++i)
    {
        box->m_Mins[i] = std::fmin(a[i], b[i]);
        box->m_Maxs[i] = std::fmax(a[i], b[i]);
    }
    return GM_OK;
}

// Adds the vector to both corners, so the box is shifted by that amount and keeps its size: 0 to 2
// moved by 5 becomes 5 to 7. The vector is an offset from where the box is now.
int gmfSetCenter(gmThread* a_thread)
{
    GM_AABB_THIS(box);
    GM_CHECK_NUM_PARAMS(1);
    float move[3];
    if (!VectorParam(a_thread, 0, move))
        return GM_EXCEPTION;
    for (int i = 0; i < 3; ++i)
    {
        box->m_Mins[i] += move[i];
        box->m_Maxs[i] += move[i];
    }
    return GM_OK;
}

// Pushes 1 or 0 from Overlaps, so a shared face, edge or corner is enough for 1.
int gmfIntersects(gmThread* a_thread)
{
    GM_AABB_THIS(box);
    GM_CHECK_NUM_PARAMS(1);
    const AABB* other = BoxParam(a_thread, 0);
    if (!other)
        return GM_EXCEPTION;
    a_thread->PushInt(Overlaps(*box, *other) ? 1 : 0);
    return GM_OK;
}

// The bounds are inclusive: a point lying on a face is inside. A NaN coordinate fails the
// comparisons and gives 0.
int gmfContains(gmThread* a_thread)
{
    GM_AABB_THIS(box);
    GM_CHECK_NUM_PARAMS(1);
    float point[3];
    if (!VectorParam(a_thread, 0, point))
        return GM_EXCEPTION;
    bool inside = true;
    for (int i = 0; i < 3; ++i)
        inside = inside && point[i] >= box->m_Mins[i] && point[i] <= box->m_Maxs[i];
    a_thread->PushInt(inside ? 1 : 0);
    return GM_OK;
}

// Pushes a new box for the common region, or null when the boxes are apart, so scripts must test
// the result. Neither input box is changed.
int gmfFindIntersection(gmThread* a_thread)
{
    GM_AABB_THIS(box);
    GM_CHECK_NUM_PARAMS(1);
    const AABB* other = BoxParam(a_thread, 0);
    if (!other)
        return GM_EXCEPTION;
    // Without this test, separate boxes would give a result with Mins above Maxs: 0 to 1 and 3 to
    // 4 would yield 3 to 1.
    if (!Overlaps(*box, *other))
    {
        a_thread->PushNull();
        return GM_OK;
    }
    AABB overlap;
    for (int i = 0; i < 3; ++i)
    {
        // The larger of the lower bounds and the smaller of the upper bounds: 0 to 5 and 3 to 8
        // give 3 to 5. Boxes that only touch give a region with no thickness on that axis.
        overlap.m_Mins[i] = std::fmax(box->m_Mins[i], other->m_Mins[i]);
        overlap.m_Maxs[i] = std::fmin(box->m_Maxs[i], other->m_Maxs[i]);
    }
    gmAABBType::PushObject(a_thread, overlap);
    return GM_OK;
}

// Measures the box along one axis, named by a one-letter string in either case.
int gmfGetAxisLength(gmThread* a_thread)
{
    GM_AABB_THIS(box);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(axis, 0);
    // A string that is not exactly one character long becomes 0, which the range test below
    // rejects. The cast is needed because tolower is undefined for negative char values.
    const int letter = axis[0] && !axis[1] ? tolower(static_cast<unsigned char>(axis[0])) : 0;
    if (letter < 'x' || letter > 'z')
    {
        a_thread->GetMachine()->GetLog().LogEntry("Expected \"x\",\"y\", or \"z\"");
        return GM_EXCEPTION;
    }
    // Turns the letter into an array index, so "Y" becomes 'y' and then 1.
    const int i = letter - 'x';
    a_thread->PushFloat(box->m_Maxs[i] - box->m_Mins[i]);
    return GM_OK;
}

// Takes a duration and an optional packed colour as a second argument.
int gmfRender(gmThread* a_thread)
{
    GM_AABB_THIS(box);
    GM_CHECK_NUM_PARAMS(1);
    float duration;
    if (!gmCheckNumberParam(a_thread, 0, duration))
        return GM_EXCEPTION;
    // Default colour, used when the script passes none: red and blue full, green 0, alpha 255.
    obColor color;
    color.m_RGBA[0] = 255;
    color.m_RGBA[1] = 0;
    color.m_RGBA[2] = 255;
    color.m_RGBA[3] = 255;
    if (a_thread->GetNumParams() > 1)
    {
        if (!gmCheckParam(a_thread, 1, GM_INT, "int"))
            return GM_EXCEPTION;
        // The script's integer replaces all four channels at once, alpha included, so a colour
        // without alpha bits set is passed on with alpha 0.
        color.m_RGBAi = a_thread->Param(1).GetInt();
    }
    obColor white;
    white.m_RGBAi = -1;
    const float zero[3] = {0.f, 0.f, 0.f};
    // A box of no size with duration 0 is sent first, and the real box follows only if the engine
    // returned true for that call. Without an engine interface nothing is drawn and the script
    // still gets GM_OK.
    if (g_EngineFuncs && g_EngineFuncs->DebugBox(zero, zero, white, 0.f))
        g_EngineFuncs->DebugBox(box->m_Mins, box->m_Maxs, color, duration);
    return GM_OK;
}

// Getters leave their result in slot 0 of the operands.
bool GetMins(AABB* a_box, gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetVector(a_box->m_Mins[0], a_box->m_Mins[1], a_box->m_Mins[2]);
    return true;
}

bool GetMaxs(AABB* a_box, gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetVector(a_box->m_Maxs[0], a_box->m_Maxs[1], a_box->m_Maxs[2]);
    return true;
}

// The new value arrives in slot 1. A value that is not a vector returns false and leaves the
// corner alone. Unlike Set, this does not reorder the corners, so a script assigning Mins and Maxs
// one by one must keep them in order itself.
bool SetMins(AABB* a_box, gmThread*, gmVariable* a_operands)
{
    if (!a_operands[1].IsVector())
        return false;
    a_operands[1].GetVector(a_box->m_Mins[0], a_box->m_Mins[1], a_box->m_Mins[2]);
    return true;
}

bool SetMaxs(AABB* a_box, gmThread*, gmVariable* a_operands)
{
    if (!a_operands[1].IsVector())
        return false;
    a_operands[1].GetVector(a_box->m_Maxs[0], a_box->m_Maxs[1], a_box->m_Maxs[2]);
    return true;
}

// ---- Matrix3 ----------------------------------------------------------------------

Wm5::Matrix3f AxisAngle(const float (&a_axis)[3], float a_degrees)
{
    // Scripts give this angle in degrees, while cos and sin need radians: 90 becomes about 1.5708.
    const float angle = a_degrees * DegToRad;
    const float c = std::cos(angle), s = std::sin(angle), t = 1.f - c;
    const float x = a_axis[0], y = a_axis[1], z = a_axis[2];
    // Standard axis-angle rotation, filled row by row. The axis must have unit length, because it
    // is not normalised here and another length would distort the result. Axis (0, 0, 1) with 90
    // degrees gives rows (0, -1, 0), (1, 0, 0), (0, 0, 1), which turn (1, 0, 0) into (0, 1, 0).
    return Wm5::Matrix3f(t * x * x + c, t * x * y - s * z, t * x * z + s * y, //
                         t * x * y + s * z, t * y * y + c, t * y * z - s * x, //
                         t * x * z - s * y, t * y * z + s * x, t * z * z + c);
}

// Rx(x) Ry(y) Rz(z)
Wm5::Matrix3f EulerXYZ(float a_x, float a_y, float a_z)
{
    // These angles go into cos and sin unconverted, so they are radians, unlike the degrees of
    // AxisAngle.
    const float cx = std::cos(a_x), sx = std::sin(a_x);
    const float cy = std::cos(a_y), sy = std::sin(a_y);
    const float cz = std::cos(a_z), sz = std::sin(a_z);
    const Wm5::Matrix3f rx(1.f, 0.f, 0.f, 0.f, cx, -sx, 0.f, sx, cx);
    const Wm5::Matrix3f ry(cy, 0.f, sy, 0.f, 1.f, 0.f, -sy, 0.f, cy);
    const Wm5::Matrix3f rz(cz, -sz, 0.f, sz, cz, 0.f, 0.f, 0.f, 1.f);
    // Vectors are multiplied on the right of the matrix, so the Z rotation acts first, then Y,
    // then X. Changing the order of the factors gives a different rotation.
    return rx * ry * rz;
}

// Single place for the singularity threshold. Wm5 returns the zero matrix when the determinant's
// magnitude is not above it, so no error is raised. A uniform scale of 0.005 has a determinant of
// 1.25e-7 and therefore counts as singular.
Wm5::Matrix3f InverseOf(const Wm5::Matrix3f& a_matrix)
{
    return a_matrix.Inverse(1e-6f);
}

// Matrix counterpart of GM_AABB_THIS, with the same early return and the same need for a_thread.
#define GM_MATRIX_THIS(VAR)                                                                        \
    Wm5::Matrix3f* VAR = gmMatrix3Type::GetThisObject(a_thread);                                   \
    if (!VAR)                                                                                      \
        return NullObject(a_thread);

// Treats the vector as a column to the right of the matrix, so the result is the sum of the
// columns weighted by v. Only the 3 by 3 part exists; there is no translation.
int gmfTransformVector(gmThread* a_thread)
{
    GM_MATRIX_THIS(matrix);
    GM_CHECK_NUM_PARAMS(1);
    float v[3];
    if (!VectorParam(a_thread, 0, v))
        return GM_EXCEPTION;
    const Wm5::Vector3f out = *matrix * Wm5::Vector3f(v[0], v[1], v[2]);
    a_thread->PushVector(out[0], out[1], out[2]);
    return GM_OK;
}

// Undoes TransformVector for an invertible matrix. The inverse is worked out on every call, so a
// script with many vectors does less work by calling Inverse once. A singular matrix yields (0, 0,
// 0).
int gmfInverseTransformVector(gmThread* a_thread)
{
    GM_MATRIX_THIS(matrix);
    GM_CHECK_NUM_PARAMS(1);
    float v[3];
    if (!VectorParam(a_thread, 0, v))
        return GM_EXCEPTION;
    const Wm5::Vector3f out = InverseOf(*matrix) * Wm5::Vector3f(v[0], v[1], v[2]);
    a_thread->PushVector(out[0], out[1], out[2]);
    return GM_OK;
}

// Pushes the inverse as a separate result and leaves this matrix unchanged; a singular matrix
// gives the zero matrix.
int gmfInverse(gmThread* a_thread)
{
    GM_MATRIX_THIS(matrix);
    gmMatrix3Type::PushObject(a_thread, InverseOf(*matrix));
    return GM_OK;
}

// The matrix argument is ignored, so this constant reads the same through any matrix object.
// GetIdentity works likewise.
bool GetZero(Wm5::Matrix3f*, gmThread* a_thread, gmVariable* a_operands)
{
    gmMatrix3Type::SetObject(a_thread->GetMachine(), a_operands[0], Wm5::Matrix3f::ZERO);
    return true;
}

bool GetIdentity(Wm5::Matrix3f*, gmThread* a_thread, gmVariable* a_operands)
{
    gmMatrix3Type::SetObject(a_thread->GetMachine(), a_operands[0], Wm5::Matrix3f::IDENTITY);
    return true;
}

// Bound as X, Y and Z with Column 0, 1 and 2. A column is where the matrix sends that axis: column
// 0 is the image of (1, 0, 0).
template <int Column> bool GetColumn(Wm5::Matrix3f* a_matrix, gmThread*, gmVariable* a_operands)
{
    const Wm5::Vector3f column = a_matrix->GetColumn(Column);
    a_operands[0].SetVector(column[0], column[1], column[2]);
    return true;
}

// The explicit type test keeps a non-number from being taken as a scale of 0; integers are
// accepted and converted to float.
bool ScaleOperand(const gmVariable& a_value, float& a_scale)
{
    if (!a_value.IsNumber())
        return false;
    a_scale = a_value.GetFloatSafe();
    return true;
}

// Handles a matrix times a number in either order, scaling all nine entries. Slot 0 is both the
// left operand and the result, so the product is computed before SetObject overwrites it. Two
// matrices give null.
void OpMul(gmThread* a_thread, gmVariable* a_operands)
{
    const Wm5::Matrix3f* left = gmMatrix3Type::GetNative(a_operands[0]);
    const Wm5::Matrix3f* right = gmMatrix3Type::GetNative(a_operands[1]);
    float scale = 0.f;
    if (left && right)
        a_operands[0].Nullify();
    else if (left && ScaleOperand(a_operands[1], scale))
        gmMatrix3Type::SetObject(a_thread->GetMachine(), a_operands[0], *left * scale);
    else if (right && ScaleOperand(a_operands[0], scale))
        gmMatrix3Type::SetObject(a_thread->GetMachine(), a_operands[0], *right * scale);
}

// entries compared bit for bit; null unless both sides are matrices
void CompareMatrices(gmVariable* a_operands, bool a_equal)
{
    const Wm5::Matrix3f* left = gmMatrix3Type::GetNative(a_operands[0]);
    const Wm5::Matrix3f* right = gmMatrix3Type::GetNative(a_operands[1]);
    if (!left || !right)
    {
        a_operands[0].Nullify();
        return;
    }
    // Comparing bits differs from comparing floats: 0 and -0 count as different, while a NaN
    // equals an identical NaN. Matrices reached by different arithmetic may differ in the last bit
    // and so compare unequal.
    const bool same = memcmp(static_cast<const float*>(*left), static_cast<const float*>(*right),
                             9 * sizeof(float)) == 0;
    // One comparison serves both operators: for identical matrices same is true, giving 1 when
    // a_equal is true and 0 when it is false.
    a_operands[0].SetInt(same == a_equal ? 1 : 0);
}

void OpEqual(gmThread*, gmVariable* a_operands)
{
    CompareMatrices(a_operands, true);
}

void OpNotEqual(gmThread*, gmVariable* a_operands)
{
    CompareMatrices(a_operands, false);
}
} // namespace

// ---- AABB binding -------------------------------------------------------------------

AABB* gmAABB::Constructor(gmThread* a_thread)
{
    // The box exists before the arguments are looked at, so unsuitable arguments yield a box in
    // the state AABB() gives it instead of an error.
    AABB* box = new AABB();
    const int count = a_thread->GetNumParams();
    if (count == 6)
    {
        // The six numbers are gathered first, so a non-number in any position returns the box
        // before a corner is written. Order is the three Mins, then the three Maxs.
        float values[6];
        for (int i = 0; i < 6; ++i)
        {
            if (!a_thread->Param(i).IsNumber())
                return box;
            values[i] = a_thread->Param(i).GetFloatSafe();
        }
        memcpy(box->m_Mins, values, sizeof(box->m_Mins));
        memcpy(box->m_Maxs, values + 3, sizeof(box->m_Maxs));
    }
    else if (count == 2 && a_thread->Param(0).IsVector() && a_thread->Param(1).IsVector())
    {
        // The corners are stored as given, without the sorting that Set does, so the first vector
        // must be the lower one.
        a_thread->Param(0).GetVector(box->m_Mins[0], box->m_Mins[1], box->m_Mins[2]);
        a_thread->Param(1).GetVector(box->m_Maxs[0], box->m_Maxs[1], box->m_Maxs[2]);
    }
    return box;
}

// Script method names paired with their functions; the count passed on is derived from the array,
// so a new row needs no other change.
void gmAABB::registerFunctions(gmMachine* a_machine)
{
    static const gmFunctionEntry methods[] = {
        {"CenterPoint", gmfCenterPoint, nullptr},
        {"Expand", gmfExpand, nullptr},
        {"Scale", gmfScale, nullptr},
        {"IsZero", gmfIsZero, nullptr},
        {"Set", gmfSet, nullptr},
        {"SetCenter", gmfSetCenter, nullptr},
        {"Intersects", gmfIntersects, nullptr},
        {"Contains", gmfContains, nullptr},
        {"FindIntersection", gmfFindIntersection, nullptr},
        {"GetAxisLength", gmfGetAxisLength, nullptr},
        {"Render", gmfRender, nullptr},
    };
    a_machine->RegisterTypeLibrary(gmAABBType::m_gmType, methods,
                                   static_cast<int>(sizeof(methods) / sizeof(methods[0])));
}

void gmAABB::registerProperties()
{
    gmAABBType::BindProperty("Mins", GetMins, SetMins);
    gmAABBType::BindProperty("Maxs", GetMaxs, SetMaxs);
}

// Writes Mins then Maxs with three decimals each; snprintf cuts the text to fit a_length and still
// ends it with a null.
void gmAABB::AsString(AABB* a_box, char* a_buffer, int a_length)
{
    snprintf(a_buffer, static_cast<size_t>(a_length), "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f",
             a_box->m_Mins[0], a_box->m_Mins[1], a_box->m_Mins[2], a_box->m_Maxs[0],
             a_box->m_Maxs[1], a_box->m_Maxs[2]);
}

void gmBindAABBType(gmMachine* a_machine)
{
    gmAABBType::Initialise(a_machine, false);
}

// ---- Matrix3 binding ----------------------------------------------------------------

Wm5::Matrix3f* gmMatrix3::Constructor(gmThread* a_thread)
{
    // The argument count picks the form, then the types are checked. A null return means that no
    // matrix was made.
    const int count = a_thread->GetNumParams();
    if (count == 0)
        return new Wm5::Matrix3f(Wm5::Matrix3f::IDENTITY);
    if (count == 1)
    {
        const Wm5::Matrix3f* other = gmMatrix3Type::GetNative(a_thread->Param(0));
        // A single argument must be a matrix, which is copied. Anything else returns null here,
        // without the log line at the end.
        return other ? new Wm5::Matrix3f(*other) : nullptr;
    }
    // Axis and angle in degrees.
    if (count == 2 && a_thread->Param(0).IsVector() && a_thread->Param(1).IsNumber())
    {
        float axis[3];
        a_thread->Param(0).GetVector(axis[0], axis[1], axis[2]);
        return new Wm5::Matrix3f(AxisAngle(axis, a_thread->Param(1).GetFloatSafe()));
    }
    if (count == 3)
    {
        const gmVariable& a = a_thread->Param(0);
        const gmVariable& b = a_thread->Param(1);
        const gmVariable& c = a_thread->Param(2);
        // Three numbers are Euler angles in radians.
        if (a.IsNumber() && b.IsNumber() && c.IsNumber())
            return new Wm5::Matrix3f(
                EulerXYZ(a.GetFloatSafe(), b.GetFloatSafe(), c.GetFloatSafe()));
        if (a.IsVector() && b.IsVector() && c.IsVector())
        {
            float u[3], v[3], w[3];
            a.GetVector(u[0], u[1], u[2]);
            b.GetVector(v[0], v[1], v[2]);
            c.GetVector(w[0], w[1], w[2]);
            // The three vectors become columns, which is why their components are interleaved in
            // this row-by-row constructor. Reading X, Y and Z afterwards gives back u, v and w.
            return new Wm5::Matrix3f(u[0], v[0], w[0], u[1], v[1], w[1], u[2], v[2], w[2]);
        }
    }
    a_thread->GetMachine()->GetLog().LogEntry("Invalid Matrix3 arguments");
    return nullptr;
}

void gmMatrix3::registerFunctions(gmMachine* a_machine)
{
    static const gmFunctionEntry methods[] = {
        {"TransformVector", gmfTransformVector, nullptr},
        {"InverseTransformVector", gmfInverseTransformVector, nullptr},
        {"Inverse", gmfInverse, nullptr},
    };
    a_machine->RegisterTypeLibrary(gmMatrix3Type::m_gmType, methods,
                                   static_cast<int>(sizeof(methods) / sizeof(methods[0])));
}

void gmMatrix3::registerProperties()
{
    // The null setters make these properties read-only for scripts.
    gmMatrix3Type::BindProperty("ZERO", GetZero, nullptr);
    gmMatrix3Type::BindProperty("IDENTITY", GetIdentity, nullptr);
    gmMatrix3Type::BindProperty("X", GetColumn<0>, nullptr);
    gmMatrix3Type::BindProperty("Y", GetColumn<1>, nullptr);
    gmMatrix3Type::BindProperty("Z", GetColumn<2>, nullptr);
    // Operators are placed straight into the type's function table, indexed by operator.
    gmMatrix3Type::m_operatorFunctions[opMul] = OpMul;
    gmMatrix3Type::m_operatorFunctions[opIsEqual] = OpEqual;
    gmMatrix3Type::m_operatorFunctions[opIsNotEqual] = OpNotEqual;
}

void gmMatrix3::AsString(Wm5::Matrix3f* a_matrix, char* a_buffer, int a_length)
{
    float x = 0.f, y = 0.f, z = 0.f;
    // The text shows Euler angles in radians and not the nine entries, so a matrix that also
    // scales is not fully described by it. The angle order matches EulerXYZ.
    a_matrix->ExtractEulerXYZ(x, y, z);
    // no "-0" in the text
    x += 0.f;
    y += 0.f;
    z += 0.f;
    // The # flag keeps trailing zeros, so 0 is written as 0.0000000.
    snprintf(a_buffer, static_cast<size_t>(a_length), "(%#.8g, %#.8g, %#.8g)", x, y, z);
}

void gmMatrix3::DebugInfo(gmObject* a_object, gmMachine* a_machine,
                          gmDebugChildInfoCallback a_callback)
{
    gmUserObject* user = static_cast<gmUserObject*>(a_object);
    char text[256] = "not a matrix3";
    // If the object holds no matrix, the preset text is reported instead. The const_cast only
    // satisfies the signature, as AsString just reads the matrix.
    if (const Wm5::Matrix3f* matrix = gmMatrix3Type::GetNative(gmVariable(user)))
        AsString(const_cast<Wm5::Matrix3f*>(matrix), text, sizeof(text));
    if (a_callback)
        a_callback("Value", text, a_machine->GetTypeName(GM_STRING), 0);
    gmMatrix3Type::DebugTableInfo(a_object, a_machine, a_callback);
}

void gmBindMatrix3Type(gmMachine* a_machine)
{
    gmMatrix3Type::Initialise(a_machine, false);
}
