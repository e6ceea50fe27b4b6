// The binding template (member access, auto-properties, extensible tables,
// pooled records and counted memory) and the "AABB" and "Matrix3" script types,
// checked against values worked out by hand.
#include "ScriptTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// a native type with one int and one float member, bound only for these tests
struct Probe
{
    int count = 0;
    float speed = 0.f;
};

// The set of static functions that gmBind calls by name for the Probe type, so their names and
// signatures have to match what the template expects.
struct gmProbe
{
    static const bool HasDebugInfo = false;
    static const char* GetTypeName() { return "Probe"; }
    static Probe* Constructor(gmThread*) { return new Probe; }
    // Pairs with the new in Constructor. The fixture's own probe is a plain member and must never
    // be deleted this way.
    static void Destructor(Probe* probe) { delete probe; }
    static void registerFunctions(gmMachine*) {}
    static void registerProperties()
    {
        // The type of the member behind the pointer decides the conversion: an int for Count, a
        // float for Speed.
        gmBind<Probe, gmProbe>::BindAutoProperty("Count", &Probe::count);
        gmBind<Probe, gmProbe>::BindAutoProperty("Speed", &Probe::speed);
    }
    static void AsString(Probe*, char* buffer, int length)
    {
        snprintf(buffer, size_t(length), "probe");
    }
    static void DebugInfo(gmObject*, gmMachine*, gmDebugChildInfoCallback) {}
};
typedef gmBind<Probe, gmProbe> ProbeType;

class ScriptValues : public ScriptTest
{
  protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // The type has to be registered with the machine before an object of it can be wrapped.
        // The wrapper refers to the fixture's probe and not to a copy, so a script's assignment
        // shows up directly in probe.count and probe.speed.
        ProbeType::Initialise(Machine(), true);
        Machine()->GetGlobals()->Set(Machine(), "probe",
                                     gmVariable(ProbeType::WrapObject(Machine(), &probe)));
    }

    // The tolerance absorbs the rounding of sines and cosines. The indexing relies on EvalVector
    // returning three numbers.
    void ExpectVector(const std::string& expression, float x, float y, float z)
    {
        const std::vector<float> v = EvalVector(expression);
        EXPECT_NEAR(v[0], x, 1e-5f) << expression;
        EXPECT_NEAR(v[1], y, 1e-5f) << expression;
        EXPECT_NEAR(v[2], z, 1e-5f) << expression;
    }

    // Lives until the fixture is destroyed, which happens after TearDown, so the script global has
    // a valid Probe for the whole test.
    Probe probe;
};

TEST_F(ScriptValues, IntAutoPropertyConvertsFloatsInsteadOfCopyingTheirBits)
{
    // Fractions are cut towards zero and values beyond the int range stop at its ends. Copying the
    // bits of 2.75 instead would store 1076887552. The smallest int is written as a subtraction
    // because 2147483648 does not fit an int literal.
    const struct
    {
        const char* assignment;
        int count;
    } cases[] = {
        {"probe.Count = 3;", 3},
        {"probe.Count = 2.75;", 2},
        {"probe.Count = -1.5;", -1},
        {"probe.Count = 1.0e20;", 2147483647},
        {"probe.Count = -1.0e20;", -2147483647 - 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Run(c.assignment)) << c.assignment;
        EXPECT_EQ(probe.count, c.count) << c.assignment;
    }
    EXPECT_FALSE(Run("probe.Count = \"x\";"));
    // A refused assignment leaves the member as the last row of the table set it.
    EXPECT_EQ(probe.count, -2147483647 - 1);
    EXPECT_EQ(EvalInt("probe.Count"), -2147483647 - 1);
}

TEST_F(ScriptValues, FloatAutoPropertyTakesIntsAndFloatsOnly)
{
    EXPECT_TRUE(Run("probe.Speed = 5;"));
    EXPECT_EQ(probe.speed, 5.f);
    // The assigned 5 was an int, but reading it back gives a float, because the member's type
    // counts and not that of the assigned value.
    EXPECT_TRUE(Eval("probe.Speed").IsFloat());
    EXPECT_TRUE(Run("probe.Speed = 0.25;"));
    EXPECT_EQ(probe.speed, 0.25f);
    EXPECT_FALSE(Run("probe.Speed = \"fast\";"));
    EXPECT_EQ(probe.speed, 0.25f);
}

TEST_F(ScriptValues, ExtensibleTypesKeepOtherMembersClosedOnesRefuseThem)
{
    EXPECT_TRUE(Run("probe.note = \"kept\";"));
    EXPECT_EQ(EvalString("probe.note"), "kept");
    // Reading an unknown member gives null without an error on both kinds of type; the difference
    // lies in writing, which a closed type such as AABB refuses.
    EXPECT_TRUE(Eval("probe.missing").IsNull());
    EXPECT_FALSE(Run("global box = AABB(); box.note = 1;"));
    EXPECT_TRUE(Eval("AABB().note").IsNull());
}

// the texts the table walk hands its callback, "name=value" each
std::vector<std::string> walked;

// The callback has no parameter for the caller's own data, so the texts are gathered in the global
// walked, which a test must clear before the walk.
void RecordChild(const char* name, const char* value, const char*, int)
{
    walked.push_back(std::string(name) + "=" + value);
}

TEST_F(ScriptValues, TableWalkGivesTextsOfStringsCutTo255Characters)
{
    ASSERT_TRUE(Run("probe.note = \"text\"; probe.n = 5;"));
    // Builds a text of 300 characters, 45 more than the walk passes on.
    ASSERT_TRUE(Run("t = \"\"; for (i = 0; i < 300; i += 1) { t = t + \"x\"; } probe.long = t;"));
    walked.clear();
    gmVariable object = Eval("probe");
    // The object is asked for by its own type, so the lookup cannot fail on a mismatch.
    ProbeType::DebugTableInfo(object.GetUserObjectSafe(object.m_type), Machine(), RecordChild);
    // The order of a table walk is not fixed, so the texts are sorted first. "n=5" comes before
    // "note=text" because '=' sorts before 'o'.
    std::sort(walked.begin(), walked.end());
    // Just the three added members appear: Count and Speed are properties of the type and not
    // entries of the object's table.
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_EQ(walked[0], "long=" + std::string(255, 'x'));
    EXPECT_EQ(walked[1], "n=5");
    EXPECT_EQ(walked[2], "note=text");
}

TEST_F(ScriptValues, CollectedObjectsGiveBackTheirMemoryAndRecords)
{
    // Clears what the set-up left behind, so that the starting figure holds no garbage that a
    // later collection would take off it.
    Machine()->CollectGarbage(true);
    Machine()->CollectGarbage(true);
    const int before = Machine()->GetCurrentMemoryUsage();
    ASSERT_TRUE(Run("for (i = 0; i < 100; i += 1) { AABB(1, 2, 3, 4, 5, 6); }"));
    Machine()->CollectGarbage(true);
    Machine()->CollectGarbage(true);
    EXPECT_EQ(Machine()->GetCurrentMemoryUsage(), before);
    // Measured after the first round, because that round may have to enlarge the pool. The second
    // round must then manage with the records given back, so the system figure may not move.
    const gmuint32 system = Machine()->GetSystemMemUsed();
    ASSERT_TRUE(Run("for (i = 0; i < 100; i += 1) { AABB(1, 2, 3, 4, 5, 6); }"));
    Machine()->CollectGarbage(true);
    Machine()->CollectGarbage(true);
    EXPECT_EQ(Machine()->GetCurrentMemoryUsage(), before);
    EXPECT_EQ(Machine()->GetSystemMemUsed(), system);
}

TEST_F(ScriptValues, BoxConstructorsAndText)
{
    // One argument that is no number empties the whole box, not just its own place, and so does an
    // unsupported number of arguments. The two vectors are taken as they stand, so a maximum of -1
    // below a minimum of 1 is kept.
    const struct
    {
        const char* expression;
        const char* text;
    } cases[] = {
        {"AABB()", "0.000,0.000,0.000,0.000,0.000,0.000"},
        {"AABB(1, 2, 3, 4.5, 5, 6)", "1.000,2.000,3.000,4.500,5.000,6.000"},
        {"AABB(1, 2, 3, \"x\", 5, 6)", "0.000,0.000,0.000,0.000,0.000,0.000"},
        {"AABB(Vector3(1, 2, 3), Vector3(-1, 0, 9))", "1.000,2.000,3.000,-1.000,0.000,9.000"},
        {"AABB(1, 2)", "0.000,0.000,0.000,0.000,0.000,0.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvalText(c.expression), c.text) << c.expression;
}

TEST_F(ScriptValues, BoxOperations)
{
    // Unlike the constructor, Set sorts the two corners axis by axis: x 4 and 0, y -2 and 2, z 6
    // and 2 give the minimum (0, -2, 2) and the maximum (4, 2, 6).
    ASSERT_TRUE(Run("global b = AABB(); b.Set(Vector3(4, -2, 6), Vector3(0, 2, 2));"
                    "global touching = AABB(4, 2, 2, 8, 8, 8);"
                    "global apart = AABB(5, 5, 5, 6, 6, 6);"));
    ExpectVector("b.Mins", 0, -2, 2);
    ExpectVector("b.Maxs", 4, 2, 6);
    ExpectVector("b.CenterPoint()", 2, 0, 4);
    EXPECT_EQ(EvalInt("b.IsZero()"), 0);
    EXPECT_EQ(EvalInt("AABB().IsZero()"), 1);
    // The limits belong to the box, so its own corner is contained and a box that merely touches
    // it at x = 4 intersects.
    EXPECT_EQ(EvalInt("b.Contains(Vector3(4, 2, 6))"), 1);
    EXPECT_EQ(EvalInt("b.Contains(Vector3(4.1, 0, 3))"), 0);
    EXPECT_EQ(EvalInt("b.Intersects(touching)"), 1);
    EXPECT_EQ(EvalInt("b.Intersects(apart)"), 0);
    // The overlap takes the larger minimum and the smaller maximum on each axis. It is flat here,
    // with x from 4 to 4 and y from 2 to 2, and still counts as a box.
    EXPECT_EQ(EvalText("b.FindIntersection(touching)"), "4.000,2.000,2.000,4.000,2.000,6.000");
    EXPECT_TRUE(Eval("b.FindIntersection(apart)").IsNull());
    EXPECT_FLOAT_EQ(Eval("b.GetAxisLength(\"Z\")").GetFloatSafe(), 4.f);
    EXPECT_FLOAT_EQ(Eval("b.GetAxisLength(\"y\")").GetFloatSafe(), 4.f);

    // The point stretches the box to (-1, -2, 2) and (4, 2, 10), then the box "apart" raises the
    // maximum to (6, 6, 10).
    ASSERT_TRUE(Run("b.Expand(Vector3(-1, 0, 10)); b.Expand(apart);"));
    EXPECT_EQ(EvalText("b"), "-1.000,-2.000,2.000,6.000,6.000,10.000");
    // SetCenter adds its vector to both corners, which gives (0, -1, 3) and (7, 7, 11). Scale then
    // multiplies all six numbers by 2, measured from the origin and not from the middle of the
    // box.
    ASSERT_TRUE(Run("b.SetCenter(Vector3(1, 1, 1)); b.Scale(2);"));
    EXPECT_EQ(EvalText("b"), "0.000,-2.000,6.000,14.000,14.000,22.000");
    ASSERT_TRUE(Run("b.Mins = Vector3(0, 0, 0);"));
    ExpectVector("b.Mins", 0, 0, 0);
    EXPECT_FALSE(Run("b.Maxs = 3;"));
}

TEST_F(ScriptValues, BoxArgumentErrorsAreScriptErrors)
{
    ASSERT_TRUE(Run("global b = AABB(0, 0, 0, 1, 1, 1);"));
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"b.Expand(3);", "expecting param 0 as vector 3 or user type AABB"},
        {"b.Scale(\"2\");", "expecting param 0 as float or int"},
        {"b.Set(Vector3(1, 1, 1));", "expecting 2 param(s)"},
        {"b.Set(Vector3(1, 1, 1), 4);", "expecting param 1 as vec3, got int"},
        {"b.Intersects(Vector3(1, 1, 1));", "expecting param 0 as user type AABB, got vector"},
        {"b.GetAxisLength(\"w\");", "Expected \"x\",\"y\", or \"z\""},
        {"b.GetAxisLength(1);", "expecting param 0 as string, got int"},
        {"b.Contains();", "expecting 1 param(s)"},
    };
    for (const auto& c : cases)
    {
        // Errors are cleared for every call, so a line left by an earlier row cannot satisfy this
        // one.
        engine.errors.clear();
        EXPECT_FALSE(Run(c.call)) << c.call;
        bool found = false;
        for (const std::string& line : engine.errors)
            found = found || line.find(c.error) != std::string::npos;
        EXPECT_TRUE(found) << c.call << " should report " << c.error;
    }
}

TEST_F(ScriptValues, MatrixConstructorsTransformAsWorkedByHand)
{
    // about z by 90 degrees: x goes to y
    ExpectVector("Matrix3(Vector3(0, 0, 1), 90).TransformVector(Vector3(1, 0, 0))", 0, 1, 0);
    // an axis of length 2 is not normalised: rows (0,-2,0), (2,0,0), (0,0,4)
    ExpectVector("Matrix3(Vector3(0, 0, 2), 90).TransformVector(Vector3(1, 1, 1))", -2, 2, 4);
    // Euler x-y-z: Rx(90) Rz(90) takes x to y, then y to z
    ExpectVector("Matrix3(1.5707963, 0, 1.5707963).TransformVector(Vector3(1, 0, 0))", 0, 0, 1);
    // A single angle about x takes y to z, which settles the direction of the rotation on its own.
    ExpectVector("Matrix3(1.5707963, 0, 0).TransformVector(Vector3(0, 1, 0))", 0, 0, 1);
    // columns
    ASSERT_TRUE(Run("global m = Matrix3(Vector3(2, 0, 0), Vector3(0, 4, 0), Vector3(1, 0, 8));"));
    ExpectVector("m.X", 2, 0, 0);
    ExpectVector("m.Z", 1, 0, 8);
    // The columns are weighted by the vector's components and added: x is 2 + 0 + 1 = 3, y is 4
    // and z is 8.
    ExpectVector("m.TransformVector(Vector3(1, 1, 1))", 3, 4, 8);
    // M (1, 1, 1) = (3, 4, 8), so the inverse takes it back
    ExpectVector("m.InverseTransformVector(Vector3(3, 4, 8))", 1, 1, 1);
    // Building the inverse and applying it must agree with InverseTransformVector above, which
    // does both in one call.
    ExpectVector("m.Inverse().TransformVector(Vector3(3, 4, 8))", 1, 1, 1);
    ExpectVector("Matrix3().TransformVector(Vector3(5, 6, 7))", 5, 6, 7);
    ExpectVector("Matrix3(m).Y", 0, 4, 0);
    EXPECT_FALSE(Run("global bad = Matrix3(\"x\");"));
}

TEST_F(ScriptValues, SingularMatrixInvertsToZero)
{
    // The second column is twice the first, so the determinant is 0 and no inverse exists. Both
    // ways of inverting must then give zeros and not a division by zero.
    ASSERT_TRUE(Run("global s = Matrix3(Vector3(1, 2, 3), Vector3(2, 4, 6), Vector3(0, 0, 1));"));
    EXPECT_EQ(EvalInt("s.Inverse() == s.ZERO"), 1);
    ExpectVector("s.InverseTransformVector(Vector3(1, 1, 1))", 0, 0, 0);
}

TEST_F(ScriptValues, MatrixOperatorsAndText)
{
    ASSERT_TRUE(Run("global m = Matrix3(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 10));"));
    // A number may stand on either side of the matrix and scales every element, whereas a matrix
    // times a matrix gives null.
    ExpectVector("(m * 2).X", 2, 4, 6);
    ExpectVector("(2 * m).Z", 14, 16, 20);
    EXPECT_TRUE(Eval("m * m").IsNull());
    EXPECT_EQ(EvalInt("m == Matrix3(m)"), 1);
    EXPECT_EQ(EvalInt("m != Matrix3(m)"), 0);
    EXPECT_EQ(EvalInt("m != m.IDENTITY"), 1);
    // Comparing a matrix with something that is no matrix gives null, which is neither true nor a
    // plain 0.
    EXPECT_TRUE(Eval("m == 3").IsNull());
    // The text shows three angles in radians and not the nine elements: a matrix made from the
    // angle 0.5 about x gives 0.5 back in the first place.
    EXPECT_EQ(EvalText("Matrix3()"), "(0.0000000, 0.0000000, 0.0000000)");
    EXPECT_EQ(EvalText("Matrix3(0.5, 0, 0)"), "(0.50000000, 0.0000000, 0.0000000)");
}
} // namespace
