// Binding templates: a bound test class with typed functions and properties.
#include "gmLibTestDriver.h"
#include "gmbinder2.h"

namespace
{
// Binds a plain C++ struct to a script type and checks both directions of the binding. The fixture
// registers the struct's functions, members and accessors, then wraps m_turret as m_object. Tests
// read and write properties by calling the type's dot operators directly through GetDot and
// SetDot, or call functions by name through Method, and compare the outcome with the fields of
// m_turret. The roots live in a shared manager, so TearDown has to let go of them in a fixed order
// around the end of the machine.
struct Turret
{
    int m_ammo = 0;
    float m_range = 1.5f;
    bool m_armed = true;
    int m_flags = 0;
    int m_serial = 77;
    std::string m_label = "t";
    // Holds a script function from C++ memory, which the collector does not look through by
    // itself; the root is what keeps the function alive.
    gmGCRoot<gmFunctionObject> m_callback;

    int AddAmmo(int a_amount)
    {
        m_ammo += a_amount;
        return m_ammo;
    }
    float Scale(float a_factor) const { return m_range * a_factor; }
    std::string Greet(const std::string& a_name) { return "hi " + a_name; }
    void Aim(const Vec3& a_at) { m_range = a_at.x; }
};

typedef gmBind2::Class<Turret> TurretClass;

// accessors: "Heat" reads and writes the range, "Jammed" answers false both ways
bool GetHeat(Turret* a_turret, gmThread*, gmVariable* a_operands)
{
    // Operand 0 arrives as the object and leaves as the result, so the value read overwrites it.
    a_operands[0].SetFloat(a_turret->m_range);
    return true;
}
bool SetHeat(Turret* a_turret, gmThread*, gmVariable* a_operands)
{
    // On a write the operands are object, value, name, so the new value is operand 1.
    a_turret->m_range = a_operands[1].GetFloatSafe();
    return true;
}
bool Refuse(Turret*, gmThread*, gmVariable* a_operands)
{
    // Without this the object itself would stay in operand 0 and look like the value read.
    a_operands[0].Nullify();
    return false;
}

class gmBind2Test : public gmLibTest
{
  protected:
    void SetUp() override
    {
        gmLibTest::SetUp();
        TurretClass("Turret", M(), true)
            .func(&Turret::AddAmmo, "AddAmmo")
            .func(&Turret::Scale, "Scale")
            .func(&Turret::Greet, "Greet")
            .func(&Turret::Aim, "Aim")
            .var(&Turret::m_ammo, "Ammo", "int")
            .var(&Turret::m_range, "Range", "float")
            .var(&Turret::m_armed, "Armed", "bool")
            .var_bitfield(&Turret::m_flags, 3, "Flag3")
            .var_readonly(&Turret::m_serial, "Serial", "int readonly")
            .var(&Turret::m_label, "Label", "string")
            .var(&Turret::m_callback, "Callback", "Callback")
            .var(&Turret::m_ammo, "Ammo", "float") // a second registration keeps the first
            .var(GetHeat, SetHeat, "Heat")
            .var(Refuse, Refuse, "Jammed");
        m_root = TurretClass::WrapObject(M(), &m_turret, true);
        m_object = gmVariable(m_root.Resolve());
    }
    void TearDown() override
    {
        // Order matters here: the root is released while its machine still exists, the manager
        // then drops what it keeps for that machine, the base class destroys the machine, and the
        // manager itself goes last.
        m_root = gmGCRoot<gmUserObject>();
        gmGCRootManager::Get()->DestroyMachine(M());
        gmLibTest::TearDown();
        gmGCRootManager::Destroy();
    }

    // Gives the operator's raw result, so a test can tell GM_OK, GM_EXCEPTION and an accessor's
    // own 0 or 1 apart. The name goes last, after the value.
    int SetDot(const char* a_name, const gmVariable& a_value)
    {
        gmVariable operands[3] = {m_object, a_value, Str(a_name)};
        return M()->GetTypeNativeOperator(m_object.m_type, O_SETDOT)(Thread(), operands);
    }
    // The operator writes its answer over the object in operand 0; m_object is copied into the
    // array, so the fixture's own variable stays intact.
    gmVariable GetDot(const char* a_name, int* a_result = nullptr)
    {
        gmVariable operands[2] = {m_object, Str(a_name)};
        int result = M()->GetTypeNativeOperator(m_object.m_type, O_GETDOT)(Thread(), operands);
        if (a_result)
        {
            *a_result = result;
        }
        return operands[0];
    }
    // Created on first use and then shared by the operator calls of a test. The machine owns the
    // thread, so nothing here deletes it.
    gmThread* Thread()
    {
        if (!m_thread)
        {
            m_thread = M()->CreateThread();
        }
        return m_thread;
    }

    Turret m_turret;
    gmGCRoot<gmUserObject> m_root;
    gmVariable m_object;
    gmThread* m_thread = nullptr;
};

// Each kind of property converts in its own way. An int member truncates (2.9 becomes 2), and a
// bool given 0.5 ends up false.
TEST_F(gmBind2Test, PropertyWritesConvert)
{
    EXPECT_EQ(SetDot("Ammo", Flt(2.9f)), GM_OK);
    EXPECT_EQ(m_turret.m_ammo, 2);
    SetDot("Armed", Flt(0.5f));
    EXPECT_FALSE(m_turret.m_armed);
    SetDot("Armed", Int(3));
    EXPECT_TRUE(m_turret.m_armed);
    // Unlike the bool above, a bit property takes 0.5 as set: m_flags becomes 1 << 3 = 8. Reading
    // gives the bit as 1, not its mask 8.
    SetDot("Flag3", Flt(0.5f));
    EXPECT_EQ(m_turret.m_flags, 8);
    EXPECT_EQ(GetDot("Flag3").GetInt(), 1);
    SetDot("Flag3", Int(0));
    EXPECT_EQ(m_turret.m_flags, 0);
    SetDot("Range", Int(4));
    EXPECT_EQ(m_turret.m_range, 4.0f);
    // A value that is no string clears the label instead of leaving the old "t" in place.
    SetDot("Label", Int(4));
    EXPECT_EQ(m_turret.m_label, "");
    SetDot("Label", Str("abc"));
    EXPECT_EQ(Text(GetDot("Label")), "abc");
    // Had the later registration of "Ammo" as a float won, this read would not give an int.
    EXPECT_TRUE(GetDot("Ammo").IsInt());
}

// The refusal shows in the return code alone: the field keeps 77 and the log stays empty.
TEST_F(gmBind2Test, ReadOnlyPropertyRaisesWithoutLog)
{
    EXPECT_EQ(SetDot("Serial", Int(1)), GM_EXCEPTION);
    EXPECT_EQ(m_turret.m_serial, 77);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(GetDot("Serial").GetInt(), 77);
}

// A name that was not registered reads as null with GM_OK, so a missing member is no error; once
// written, it is kept with the object.
TEST_F(gmBind2Test, ExtensibleObjectsKeepScriptMembers)
{
    int result = 0;
    EXPECT_TRUE(GetDot("extra", &result).IsNull());
    EXPECT_EQ(result, GM_OK);
    EXPECT_EQ(SetDot("extra", Int(5)), GM_OK);
    EXPECT_EQ(GetDot("extra").GetInt(), 5);
}

TEST_F(gmBind2Test, RootedFunctionProperty)
{
    gmFunctionObject* function = M()->AllocFunctionObject();
    SetDot("Callback", gmVariable(function));
    EXPECT_EQ(m_turret.m_callback.Resolve(), function);
    // No script value refers to the function at this point, so it survives the full collection
    // through the root in m_callback.
    M()->CollectGarbage(true);
    EXPECT_EQ(GetDot("Callback").GetFunctionObjectSafe(), function);
    // Writing something other than a function empties the root, and the property then reads as
    // null.
    SetDot("Callback", Int(1));
    EXPECT_EQ(m_turret.m_callback.Resolve(), nullptr);
    EXPECT_TRUE(GetDot("Callback").IsNull());
}

TEST_F(gmBind2Test, TypedFunctions)
{
    EXPECT_EQ(Method(m_object, "AddAmmo", {Int(3)}).GetInt(), 3);
    // The int argument is accepted for a float parameter: 1.5 * 3 = 4.5.
    EXPECT_EQ(Method(m_object, "Scale", {Int(3)}).GetFloat(), 4.5f);
    EXPECT_EQ(Text(Method(m_object, "Greet", {Str("bob")})), "hi bob");
    EXPECT_TRUE(Method(m_object, "Aim", {Vec(9, 0, 0)}).IsNull());
    EXPECT_EQ(m_turret.m_range, 9.0f);

    gmThread::State state;
    Method(m_object, "Greet", {Int(3)}, &state);
    EXPECT_NE(Log().find("expecting param 0 as string, got int"), std::string::npos);
    ClearLog();
    Method(m_object, "AddAmmo", {}, &state);
    EXPECT_NE(Log().find("expecting 1 param(s)"), std::string::npos);
    ClearLog();
    // Method looks a function up by its receiver's type and would not find AddAmmo on an int, so
    // it is fetched from the Turret type first and then called with the wrong this.
    gmVariable addAmmo = M()->GetTypeVariable(m_object.m_type, Str("AddAmmo"));
    CallValue(addAmmo, Int(1), {Int(1)}, &state);
    EXPECT_NE(Log().find("Script function on null Turret object"), std::string::npos);
}

TEST_F(gmBind2Test, NullifiedObjectAnswersWithFailures)
{
    // Cuts the script object off from m_turret while scripts may still hold it. Property reads
    // then raise, yet the truth operator below still answers 1.
    TurretClass::NullifyUserObject(m_root);
    int result = 0;
    EXPECT_TRUE(GetDot("Ammo", &result).IsNull());
    EXPECT_EQ(result, GM_EXCEPTION);
    EXPECT_NE(Log().find("getdot failed on null user type"), std::string::npos);
    gmVariable operands[1] = {m_object};
    M()->GetTypeNativeOperator(m_object.m_type, O_BOOL)(Thread(), operands);
    EXPECT_EQ(operands[0].GetInt(), 1);
}

TEST_F(gmBind2Test, AccessorsAnswerTheirTruthValueAndNeverRaise)
{
    // Starts at a value that no accessor returns, which proves that the operator's result was
    // stored.
    int result = -5;
    EXPECT_FLOAT_EQ(GetDot("Heat", &result).GetFloatSafe(), 1.5f);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(SetDot("Heat", Flt(2.5f)), 1);
    EXPECT_FLOAT_EQ(m_turret.m_range, 2.5f);
    EXPECT_TRUE(GetDot("Jammed", &result).IsNull());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(SetDot("Jammed", Int(1)), 0);
    // through the interpreter: the read value is kept, a refusing accessor is no error
    M()->GetGlobals()->Set(M(), "turret", m_object);
    // The statements run in order, so heat takes the 2.5 written above before the last statement
    // sets the range to 4.0.
    EXPECT_EQ(M()->ExecuteString("global heat = turret.Heat; global jam = turret.Jammed;"
                                 " turret.Jammed = 3; turret.Heat = 4.0;"),
              0);
    M()->Execute(0);
    EXPECT_FLOAT_EQ(M()->GetGlobals()->Get(M(), "heat").GetFloatSafe(), 2.5f);
    EXPECT_TRUE(M()->GetGlobals()->Get(M(), "jam").IsNull());
    EXPECT_FLOAT_EQ(m_turret.m_range, 4.0f);
    EXPECT_EQ(Log(), "");
}

TEST_F(gmBind2Test, CloneTableDuplicates)
{
    // Declared before its root, so the root is destroyed first and does not outlive the struct it
    // wraps.
    Turret other;
    gmGCRoot<gmUserObject> otherRoot = TurretClass::WrapObject(M(), &other, true);
    SetDot("extra", Int(5));
    TurretClass::CloneTable(M(), m_root, otherRoot);
    gmVariable otherObject(otherRoot.Resolve());
    gmVariable operands[2] = {otherObject, Str("extra")};
    M()->GetTypeNativeOperator(otherObject.m_type, O_GETDOT)(Thread(), operands);
    EXPECT_EQ(operands[0].GetInt(), 5);
    // Changes the source after the copy; the clone still reads 5, so the two objects do not share
    // one member table.
    SetDot("extra", Int(6));
    gmVariable again[2] = {otherObject, Str("extra")};
    M()->GetTypeNativeOperator(otherObject.m_type, O_GETDOT)(Thread(), again);
    EXPECT_EQ(again[0].GetInt(), 5);
}

int Seven()
{
    return 7;
}

TEST_F(gmBind2Test, GlobalTable)
{
    gmBind2::Global(M(), "Tools").func(Seven, "Seven").var(3, "Three");
    gmTableObject* tools = M()->GetGlobals()->Get(M(), "Tools").GetTableObjectSafe();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->Get(M(), "Three").GetInt(), 3);
    EXPECT_EQ(CallValue(tools->Get(M(), "Seven"), gmVariable(), {}).GetInt(), 7);
    // Opening the same name again finds the existing table rather than replacing it, so earlier
    // entries survive.
    gmBind2::Global again(M(), "Tools");
    EXPECT_EQ(again.GetTable(), tools);
}
} // namespace
