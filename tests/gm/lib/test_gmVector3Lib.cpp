// Vector and entity values: constructors, operators, geometry and methods.
#include "gmLibTestDriver.h"
#include "gmVec3.h"

#include <cmath>

namespace
{
// Checks vector and entity values in three ways: native operators called directly through Op,
// script functions and methods called through the machine, and Vec3 geometry called as plain C++.
// Op leaves the operator's return code in m_opResult, so a test reads it right after the call it
// belongs to. ExpectVec compares the components, exactly unless a tolerance is given.
class gmVectorLibTest : public gmLibTest
{
  protected:
    gmVariable Op(gmType a_type, gmOperator a_op, const gmVariable& a_left,
                  const gmVariable& a_right = gmVariable())
    {
        gmOperatorFunction function = M()->GetTypeNativeOperator(a_type, a_op);
        // Set before the lookup, so an operator that isn't registered reads as GM_EXCEPTION and no
        // code from an earlier call remains.
        m_opResult = GM_EXCEPTION;
        if (function == nullptr)
        {
            return gmVariable();
        }
        gmVariable operands[2] = {a_left, a_right};
        // There is no thread here, so this helper suits operators that can work without one.
        m_opResult = function(nullptr, operands);
        return operands[0];
    }
    static void ExpectVec(const gmVariable& a_v, float a_x, float a_y, float a_z,
                          float a_tol = 0.0f)
    {
        // GetVector is reached just for a real vector. A failed ASSERT leaves this helper, not the
        // test that called it.
        ASSERT_TRUE(a_v.IsVector());
        float x, y, z;
        a_v.GetVector(x, y, z);
        EXPECT_NEAR(x, a_x, a_tol);
        EXPECT_NEAR(y, a_y, a_tol);
        EXPECT_NEAR(z, a_z, a_tol);
    }
    int m_opResult = GM_OK;
};

TEST_F(gmVectorLibTest, Constructors)
{
    ExpectVec(Call("Vector3", {}), 0, 0, 0);
    // One number fills the three components. Vector2 leaves z at 0, and a null argument counts as
    // 0.
    ExpectVec(Call("Vector3", {Int(2)}), 2, 2, 2);
    ExpectVec(Call("Vector2", {Int(1), Flt(2.5f)}), 1, 2.5f, 0);
    ExpectVec(Call("Vec3", {Int(1), gmVariable(), Int(3)}), 1, 0, 3);
    EXPECT_TRUE(Call("Vec3", {Int(1), Int(2), Int(3), Int(4)}).IsNull());
}

TEST_F(gmVectorLibTest, Operators)
{
    gmVariable v = Vec(1, 2, 3);
    ExpectVec(Op(GM_VEC3, O_MUL, v, Vec(4, 5, 6)), 4, 10, 18);
    ExpectVec(Op(GM_VEC3, O_MUL, Int(2), v), 2, 4, 6);
    // Dividing by the int 0 is no error: 1 / 0 becomes infinity in x. Dividing a number by a
    // vector is refused, though multiplying in that order works.
    gmVariable inf = Op(GM_VEC3, O_DIV, v, Int(0));
    EXPECT_TRUE(std::isinf(inf.m_value.m_vec3.x));
    Op(GM_VEC3, O_DIV, Int(2), v);
    EXPECT_EQ(m_opResult, GM_EXCEPTION);
    ExpectVec(Op(GM_VEC3, O_ADD, v, v), 2, 4, 6);
    Op(GM_VEC3, O_ADD, v, Int(1));
    EXPECT_EQ(m_opResult, GM_EXCEPTION);

    // Null on the right compares as unequal, but null on the left or a number on the right raises
    // an exception.
    EXPECT_EQ(Op(GM_VEC3, O_EQ, v, gmVariable()).GetInt(), 0);
    EXPECT_EQ(Op(GM_VEC3, O_NEQ, v, gmVariable()).GetInt(), 1);
    Op(GM_VEC3, O_EQ, gmVariable(), v);
    EXPECT_EQ(m_opResult, GM_EXCEPTION);
    Op(GM_VEC3, O_EQ, v, Int(1));
    EXPECT_EQ(m_opResult, GM_EXCEPTION);

    gmVariable neg = Op(GM_VEC3, O_NEG, Vec(0, 1, 0));
    // Negating 0 gives -0, which shows in the sign bit, yet equality still treats the two as the
    // same value.
    EXPECT_TRUE(std::signbit(neg.m_value.m_vec3.x));
    EXPECT_EQ(Op(GM_VEC3, O_EQ, neg, Vec(0, -1, 0)).GetInt(), 1);
    // A vector counts as true whatever its components, so even the zero vector gives 0 for NOT and
    // 1 for BOOL.
    EXPECT_EQ(Op(GM_VEC3, O_NOT, Vec(0, 0, 0)).GetInt(), 0);
    EXPECT_EQ(Op(GM_VEC3, O_BOOL, Vec(0, 0, 0)).GetInt(), 1);
    Op(GM_VEC3, O_POS, v);
    EXPECT_EQ(m_opResult, GM_EXCEPTION);
}

TEST_F(gmVectorLibTest, MembersAndIndices)
{
    gmVariable v = Vec(1, 2, 3);
    EXPECT_EQ(Op(GM_VEC3, O_GETDOT, v, Str("X")).GetFloat(), 1.0f);
    EXPECT_EQ(Op(GM_VEC3, O_GETDOT, v, Str("z")).GetFloat(), 3.0f);
    // Unit_Y is a constant and doesn't depend on the value it is read from.
    ExpectVec(Op(GM_VEC3, O_GETDOT, v, Str("Unit_Y")), 0, 1, 0);
    EXPECT_TRUE(Op(GM_VEC3, O_GETDOT, v, Str("w")).IsNull());
    EXPECT_EQ(m_opResult, GM_EXCEPTION);
    // Without a setdot operator a script can't assign to x, y or z of a vector.
    EXPECT_EQ(M()->GetTypeNativeOperator(GM_VEC3, O_SETDOT), nullptr);
    EXPECT_EQ(Op(GM_VEC3, O_GETIND, v, Int(1)).GetFloat(), 2.0f);
    // One past the end, a negative index and a float index are refused alike.
    for (const gmVariable& bad : {Int(3), Int(-1), Flt(1.0f)})
    {
        Op(GM_VEC3, O_GETIND, v, bad);
        EXPECT_EQ(m_opResult, GM_EXCEPTION);
    }
}

TEST_F(gmVectorLibTest, Methods)
{
    // The zero vector has no direction and normalizes to (1, 1, 1).
    ExpectVec(Method(Vec(0, 0, 0), "Normalize", {}), 1, 1, 1);
    ExpectVec(Method(Vec(3, 0, 4), "Normalize", {}), 0.6f, 0, 0.8f, 1e-6f);
    // DistanceXY ignores z and returns the square: 3 * 3 + 4 * 4 = 25. Distance takes the root
    // with z included, about 100.12.
    EXPECT_EQ(Method(Vec(0, 0, 0), "DistanceXY", {Vec(3, 4, 100)}).GetFloat(), 25.0f);
    EXPECT_NEAR(Method(Vec(0, 0, 0), "Distance", {Vec(3, 4, 100)}).GetFloat(), 100.12f, 0.01f);
    EXPECT_EQ(Method(Vec(-0.0f, 0, 0), "IsZero", {}).GetInt(), 1);
    // Components without an argument, or with a null one, keep their old value.
    ExpectVec(Method(Vec(1, 2, 3), "Set", {Int(5)}), 5, 2, 3);
    ExpectVec(Method(Vec(1, 2, 3), "SetXYZ", {gmVariable(), gmVariable(), Int(9)}), 1, 2, 9);
    // Yaw is half a turn at -Y and a quarter turn at +X, so it is measured from +Y towards +X.
    EXPECT_NEAR(Method(Vec(1, 0, 0), "GetYaw", {}).GetFloat(), 1.5707964f, 1e-6f);
    EXPECT_NEAR(Method(Vec(0, -1, 0), "GetYaw", {}).GetFloat(), 3.1415927f, 1e-6f);
    EXPECT_EQ(Method(Vec(1, 2, 3), "DotProduct", {Vec(1, 1, 1)}).GetFloat(), 6.0f);
    // a method moved to another value works on the zero vector
    gmVariable length = M()->GetTypeVariable(GM_VEC3, Str("Length"));
    EXPECT_EQ(CallValue(length, Str("abc"), {}).GetFloat(), 0.0f);
    gmThread::State state;
    Method(Vec(1, 2, 3), "Distance", {Int(1)}, &state);
    EXPECT_NE(Log().find("expecting param 0 as vec3, got int"), std::string::npos);
}

TEST_F(gmVectorLibTest, Geometry)
{
    // Three points on one line have no normal, and the result must be zero, not NaN.
    ExpectVec(Call("ComputeNormal", {Vec(0, 0, 0), Vec(1, 1, 1), Vec(2, 2, 2)}), 0, 0, 0);
    ExpectVec(Call("AngleAxis", {Int(180), Vec(0, 0, 1)}), 0, 0, 180.0f * 0.017452925f);
    // Both line points are the same, so there is no direction to project on and that point is the
    // answer.
    ExpectVec(Call("NearestPointInLine", {Vec(5, 5, 5), Vec(1, 1, 1), Vec(1, 1, 1)}), 1, 1, 1);
    // x = 5 lies past the end of the segment at 2 and is held there.
    ExpectVec(Call("NearestPointInLineSegment", {Vec(5, 0, 0), Vec(0, 0, 0), Vec(2, 0, 0)}), 2, 0,
              0);
    ExpectVec(Call("Vec3FromSpherical", {Flt(1.5707964f), Int(0)}), 1, 0, 0, 1e-6f);
    EXPECT_EQ(Call("Area", {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)}).GetFloat(), 0.5f);
    // The factor isn't limited to 0..1: 0 + 2 * (2 - 0) = 4.
    ExpectVec(Call("Lerp", {Vec(0, 0, 0), Vec(2, 2, 2), Int(2)}), 4, 4, 4);
    ExpectVec(Call("NearestPointInPlane", {Vec(1, 1, 5), Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)}),
              1, 1, 0);
    gmThread::State state;
    Call("NearestPointInPlane", {Vec(1, 1, 5), Vec(0, 0, 0)}, &state);
    EXPECT_NE(Log().find("expected 3 or 4 vector3"), std::string::npos);
    ClearLog();
    Call("Lerp", {Vec(0, 0, 0), Vec(2, 2, 2), Str("x")}, &state);
    EXPECT_NE(Log().find("expecting param 2 as float or int"), std::string::npos);
}

TEST_F(gmVectorLibTest, NearestPointInTriangle)
{
    Vec3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    Vec3 r;
    // The point lies above the inside of the triangle, so it drops straight down from z = 7 to z =
    // 0.
    r.NearestPointInTriangle(Vec3(1, 1, 7), a, b, c);
    EXPECT_EQ(r, Vec3(1, 1, 0));
    r.NearestPointInTriangle(Vec3(-2, -2, 0), a, b, c);
    EXPECT_EQ(r, a);
    // With two equal corners the triangle shrinks to the edge from (0, 0, 0) to (0, 4, 0). y = -3
    // is held at 0 here, and y = 5 in the next call is held at 4, which is c.
    r.NearestPointInTriangle(Vec3(2, -3, 0), a, a, c);
    EXPECT_EQ(r, Vec3(0, 0, 0));
    r.NearestPointInTriangle(Vec3(1, 5, 0), a, a, c);
    EXPECT_EQ(r, c);
    // collinear corners: a point on the longest side, not NaN
    r.NearestPointInTriangle(Vec3(1, 1, 0), a, Vec3(1, 0, 0), Vec3(2, 0, 0));
    EXPECT_EQ(r, Vec3(1, 0, 0));
}

TEST_F(gmVectorLibTest, EntityOperators)
{
    gmVariable e = gmVariable::Entity(5);
    EXPECT_EQ(Op(GM_ENTITY, O_EQ, e, gmVariable::Entity(5)).GetInt(), 1);
    EXPECT_EQ(Op(GM_ENTITY, O_NEQ, e, gmVariable()).GetInt(), 1);
    Op(GM_ENTITY, O_EQ, gmVariable(), e);
    EXPECT_EQ(m_opResult, GM_EXCEPTION);
    // An entity and an int with the same number can't be compared.
    Op(GM_ENTITY, O_EQ, e, Int(5));
    EXPECT_EQ(m_opResult, GM_EXCEPTION);
    // Entity 0 is still true, as the zero vector is.
    EXPECT_EQ(Op(GM_ENTITY, O_BOOL, gmVariable::Entity(0)).GetInt(), 1);
    EXPECT_EQ(Op(GM_ENTITY, O_NOT, e).GetInt(), 0);
}

TEST_F(gmVectorLibTest, VectorKeysFindEqualVectors)
{
    gmTableObject* table = M()->AllocTableObject();
    table->Set(M(), Vec(1, 2, 3), Int(7));
    // The key is a second, separately built vector, so the table must find it by its components.
    EXPECT_EQ(table->Get(Vec(1, 2, 3)).GetInt(), 7);
}
} // namespace
