// Script files run by a small driver: each line's "// expect: " text is one printed line, in
// order; the log must stay empty unless the test names what it must hold.
#include "gmLibTestDriver.h"
#include "gmMachineLib.h"
#include "gmSchemaLib.h"
#include "gmStringLib.h"
#include "gmbinder2.h"

#include <fstream>
#include <sstream>

namespace
{
// Runs script files that carry their own expected output and compares it with what they print. The
// fixture binds the string library and a ScriptTurret, Run executes a file and lets time pass, and
// Expectations takes the wanted lines from the same text. The later tests use inline scripts
// instead and look for error messages in the log. Output and log are shared by all the scripts run
// within a test, so a loop over several must clear both each time.
struct ScriptTurret
{
    int m_ammo = 0;
    bool m_armed = true;
    int m_serial = 77;
    int AddAmmo(int a_amount) { return m_ammo += a_amount; }
};

// Gives an empty string when the file cannot be opened, which callers treat as failure.
std::string ReadScript(const std::string& a_name)
{
    std::ifstream file(std::string(GM_TEST_SCRIPT_DIR) + "/" + a_name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Expectations(const std::string& a_text)
{
    std::vector<std::string> lines;
    std::istringstream in(a_text);
    std::string line;
    const std::string marker = "// expect: ";
    while (std::getline(in, line))
    {
        size_t at = line.find(marker);
        if (at != std::string::npos)
        {
            // Keeps the rest of the line exactly, trailing spaces included: "// expect: 1 " gives
            // "1 ". This matters because printed lines end in a space, as in "0 4 " below.
            lines.push_back(line.substr(at + marker.size()));
        }
    }
    return lines;
}

int RunModuleFile(gmThread* a_thread, const char* a_name, const gmVariable& a_this)
{
    std::string text = ReadScript(std::string(a_name) + ".gm");
    if (text.empty())
    {
        // Non-zero stands for failure, in line with ExecuteString, which gives 0 on success.
        return 1;
    }
    return a_thread->GetMachine()->ExecuteString(text.c_str(), nullptr, true, a_name, &a_this);
}

class gmScriptTest : public gmLibTest
{
  protected:
    void SetUp() override
    {
        gmLibTest::SetUp();
        gmBindStringLib(M());
        // This hook is global rather than part of the machine, so TearDown has to reset it or it
        // would stay set for later tests.
        gmImportExecuteFile = RunModuleFile;
        gmBind2::Class<ScriptTurret>("Turret", M(), true)
            .func(&ScriptTurret::AddAmmo, "AddAmmo")
            .var(&ScriptTurret::m_ammo, "Ammo")
            .var(&ScriptTurret::m_armed, "Armed")
            .var_readonly(&ScriptTurret::m_serial, "Serial");
        // Wraps the fixture's own turret, so tests can read from m_turret what a script has
        // changed.
        m_root = gmBind2::Class<ScriptTurret>::WrapObject(M(), &m_turret, true);
        M()->GetGlobals()->Set(M(), "turret", gmVariable(m_root.Resolve()));
    }
    void TearDown() override
    {
        gmImportExecuteFile = nullptr;
        // The handle is emptied first, then the manager lets go of the machine while M() can still
        // be used, and the manager itself goes last.
        m_root = gmGCRoot<gmUserObject>();
        gmGCRootManager::Get()->DestroyMachine(M());
        gmLibTest::TearDown();
        gmGCRootManager::Destroy();
    }

    void Run(const char* a_file)
    {
        std::string text = ReadScript(a_file);
        // A fatal failure here leaves only Run; the calling test carries on with its own checks.
        ASSERT_FALSE(text.empty()) << a_file;
        EXPECT_EQ(M()->ExecuteString(text.c_str(), nullptr, true, a_file), 0) << Log();
        // Ten frames of 100 give sleeping threads 1000 units to finish. Lines printed after a
        // longer sleep would be missing from the comparison.
        for (int frame = 0; frame < 10; ++frame)
        {
            M()->Execute(100);
        }
        EXPECT_EQ(s_printed, Expectations(text)) << a_file;
    }

    ScriptTurret m_turret;
    gmGCRoot<gmUserObject> m_root;
};

TEST_F(gmScriptTest, CoreLibrary)
{
    Run("core.gm");
    EXPECT_EQ(Log(), "");
}

TEST_F(gmScriptTest, StringLibrary)
{
    Run("strings.gm");
    EXPECT_EQ(Log(), "");
}

TEST_F(gmScriptTest, VectorLibrary)
{
    Run("vectors.gm");
    EXPECT_EQ(Log(), "");
}

TEST_F(gmScriptTest, BoundClassReadOnlyPropertyRaises)
{
    Run("bound.gm");
    EXPECT_EQ(m_turret.m_ammo, 5);
    EXPECT_FALSE(m_turret.m_armed);
    EXPECT_NE(Log().find("setdot failed on 'Turret.Serial'"), std::string::npos) << Log();
}
} // namespace

namespace
{
TEST_F(gmScriptTest, SchemaLibrary)
{
    // SetUp does not bind this library, so it has to be bound before the script runs.
    gmSchema::BindLib(M());
    Run("schema.gm");
    EXPECT_EQ(Log(), "");
}

TEST_F(gmScriptTest, SchemaDefaultsFillBoundObjects)
{
    gmSchema::BindLib(M());
    std::string text = "s = Schema();\n"
                       "s.Ammo = Validate.IntRange(0, 10).Default(4);\n"
                       "turret.Ammo = 50;\n"
                       "print(s.Check(turret), turret.Ammo);\n"
                       "s2 = Schema();\n"
                       "s2.Extra = Validate.Type(\"string\").Default(\"x\");\n"
                       "print(s2.Check(turret), turret.Extra);\n"
                       "Validate.IntRange(0, 10).Default(11);\n"
                       "print(\"never\");\n";
    EXPECT_EQ(M()->ExecuteString(text.c_str()), 0) << Log();
    // Ammo 50 lies outside 0..10, so Check gives 0 and puts back the default 4. Extra is missing,
    // so it is filled with "x" and Check gives 1. The default 11 breaks its own range and ends the
    // thread before "never".
    EXPECT_EQ(s_printed, (std::vector<std::string>{"0 4 ", "1 x "}));
    EXPECT_NE(Log().find("int out of range 11, expected (0..10)"), std::string::npos) << Log();
}
} // namespace

namespace
{
// Fails without writing a result, which makes the test of u in an if statement raise an error.
int FailingTruth(gmThread*, gmVariable*)
{
    return GM_EXCEPTION;
}

// Each run-time error logs its own text and ends the thread: the line after it never prints.
TEST_F(gmScriptTest, RunTimeErrorsLogTheirMessageAndEndTheThread)
{
    gmType failingType = M()->CreateUserType("Failing");
    M()->RegisterTypeOperator(failingType, O_BOOL, nullptr, FailingTruth);
    M()->GetGlobals()->Set(M(), "u", gmVariable(M()->AllocUserObject(nullptr, failingType)));
    struct Case
    {
        const char* script;
        const char* message;
    } cases[] = {
        {"x = Vec3(1, 1, 1) + 1;", "operator add bad operands vector3 and int"},
        {"x = 1 - \"a\";", "operator sub undefined for type int and string"},
        {"x = +Vec3(1, 1, 1);", "unary operator pos for type vector3 error"},
        {"x = -null;", "unary operator neg undefined for type null"},
        {"x = \"abc\"[5];", "operator getind bad operand int for string"},
        {"x = 5; y = x[1];", "operator getind undefined for type int and int"},
        {"x = 5; x[1] = 2;", "setind failed."},
        {"x = Vec3(1, 1, 1).foo;", "getdot failed on 'vector3.foo'"},
        {"n = null; x = n.b;", "getdot failed. member 'b' read on null"},
        {"n = null; n.b = 1;", "setdot failed."},
        {"f = function() { return .q; }; f();", "getthis failed. this is null"},
        {"f = function() { .q = 1; }; f();", "setthis failed."},
        {"if (u) { x = 1; }", "operator bool failed"},
        {"foreach (c in \"abc\") { }", "foreach expression has no iterator function"},
        {"x = 5; x();", "attempt to call non function type"},
    };
    for (const Case& c : cases)
    {
        ClearLog();
        s_printed.clear();
        std::string text = std::string(c.script) + "\nprint(\"ran on\");";
        // Still 0, because a run-time error shows up in the log and not in this result.
        EXPECT_EQ(M()->ExecuteString(text.c_str()), 0) << c.script;
        // The added newline ties the match to the end of the message: "setdot failed." cannot be
        // satisfied by a longer text that merely starts alike.
        EXPECT_NE(Log().find(std::string(c.message) + "\n"), std::string::npos) << c.script << "\n"
                                                                                << Log();
        EXPECT_TRUE(s_printed.empty()) << c.script;
    }
}
} // namespace
