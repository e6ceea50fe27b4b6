// The script libraries and small script types run case by case from one
// script file: each case's result or the exact log line of its failure.
#include "ScriptTestSupport.h"

#include "gmTargetInfo.h"
#include "gmTriggerInfo.h"

#include <memory>

namespace
{
// Puts the files and globals in place before library_cases.gm runs, so its top-level code and its
// Call functions can both use them. A fatal failure in SetUp makes the framework skip the test
// body, so no case runs against a half-built state.
class ScriptLibraryCases : public ScriptTest
{
  protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Put("user/enum/a.txt", "a");
        Put("user/enum/b.txt", "b");
        Put("user/enum/sub/c.txt", "c");
        Put("user/gone.txt", "x");

        // Every vector has components that differ from one another or sit on one known axis, so a
        // swapped field or axis changes the result a script reads.
        target = std::make_unique<TargetInfo>();
        target->m_DistanceTo = 12.5f;
        target->m_LastPosition = Vector3f(1.f, 2.f, 3.f);
        target->m_LastFacing = Vector3f(0.f, 1.f, 0.f);
        target->m_LastVelocity = Vector3f(4.f, 5.f, 6.f);
        target->m_EntityClass = 7;
        SetGlobal("Target", gmVariable(target->GetScriptObject(Machine())));

        // The script object is fetched while its record still lives and the record is destroyed
        // afterwards, which leaves GoneTarget as an object without a record.
        auto gone = std::make_unique<TargetInfo>();
        SetGlobal("GoneTarget", gmVariable(gone->GetScriptObject(Machine())));
        gone.reset();

        // the trigger manager's way: a copy of the record, owned by the script side
        TriggerInfo_t* trigger = new TriggerInfo_t();
        strcpy(trigger->m_TagName, "door_open");
        strcpy(trigger->m_Action, "opened");
        trigger->m_Entity = GameEntity(12, 3);
        trigger->m_Activator = GameEntity(-1, 0);
        gmUserObject* object = gmTriggerInfoType::WrapObject(Machine(), trigger);
        gmTriggerInfoType::GetRecord(gmVariable(object))->m_native = false;
        SetGlobal("Trigger", gmVariable(object));
        // Carries the same index 12 and serial 3 as the trigger's m_Entity, so a script can
        // compare the two.
        gmVariable entity;
        entity.SetEntity(GameEntity(12, 3).AsInt());
        SetGlobal("TriggerEntity", entity);

        // An empty text stops the set-up with its own failure, before a script run could blur the
        // cause.
        const std::string cases = ReadFile(fs::path(BOTLIB_TEST_DATA) / "library_cases.gm");
        ASSERT_FALSE(cases.empty());
        ASSERT_TRUE(Run(cases)) << (engine.errors.empty() ? "" : engine.errors.front());
    }

    // records go before the script machine, as bots do at shutdown
    void TearDown() override
    {
        target.reset();
        ScriptTest::TearDown();
    }

    // Writes straight into the machine's globals table and replaces what was there; passing
    // gmVariable::s_null clears the name, as is done for Got between cases.
    void SetGlobal(const char* name, const gmVariable& value)
    {
        Machine()->GetGlobals()->Set(Machine(), name, value);
    }

    // Builds script text, not a value: Case(2) gives "Cases[2]", to which the caller appends a
    // member such as .Name.
    std::string Case(int index) { return "Cases[" + std::to_string(index) + "]"; }

    std::unique_ptr<TargetInfo> target;
};

TEST_F(ScriptLibraryCases, EachCaseGivesItsValueOrItsLogLine)
{
    // The loop visits 0 to count - 1, so the entries of Cases must be numbered from 0 without
    // gaps.
    const int count = EvalInt("tableCount(Cases)");
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i)
    {
        const std::string name = EvalString(Case(i) + ".Name");
        const gmVariable log = Eval(Case(i) + ".Log");
        // Cleared after Name and Log are read and right before the call, so that front() below is
        // the first line of this case. Resetting Got keeps the previous case's result from being
        // taken for this one's.
        engine.errors.clear();
        SetGlobal("Got", gmVariable::s_null);
        const bool ran = Run("global Got = " + Case(i) + ".Call();");
        if (log.IsString())
        {
            EXPECT_FALSE(ran) << name;
            // An empty Log means the call must fail without a library line of its own, so either
            // no line or the machine's trace is accepted.
            const std::string expected = log.GetCStringSafe("");
            if (expected.empty())
            {
                // the machine's trace begins with the indented source line
                EXPECT_TRUE(engine.errors.empty() || engine.errors.front().rfind("  ", 0) == 0)
                    << name << ": " << engine.errors.front();
            }
            else
                EXPECT_TRUE(!engine.errors.empty() && engine.errors.front() == expected)
                    << name << ": " << (engine.errors.empty() ? "no line" : engine.errors.front());
            continue;
        }
        // A case that fails unexpectedly ends the whole loop, while a wrong value or log line is
        // noted and the next case still runs.
        ASSERT_TRUE(ran) << name << ": " << (engine.errors.empty() ? "" : engine.errors.front());
        // A case's own Check takes precedence; without one, case 4 is judged by "Same(Got,
        // Cases[4].Expect)". Either must return 1 for a match.
        const std::string check = Eval(Case(i) + ".Check").IsNull()
                                      ? "Same(Got, " + Case(i) + ".Expect)"
                                      : Case(i) + ".Check(Got)";
        EXPECT_EQ(EvalInt(check), 1) << name << ": got " << EvalText("Got");
    }
}

TEST_F(ScriptLibraryCases, RecordKeepsOneScriptObjectThatCopiesDoNotShare)
{
    gmUserObject* own = target->GetScriptObject(Machine());
    EXPECT_EQ(target->GetScriptObject(Machine()), own);
    {
        TargetInfo copy(*target);
        gmUserObject* copied = copy.GetScriptObject(Machine());
        EXPECT_NE(copied, own);
        // The global keeps the copy's script object reachable after the block, so the read below
        // meets a live object whose record is gone.
        SetGlobal("CopyTarget", gmVariable(copied));
        EXPECT_EQ(Eval("CopyTarget.Distance").GetFloatSafe(), 12.5f);
    }
    // the copy's end leaves the original's object answering
    EXPECT_TRUE(Eval("CopyTarget.Distance").IsNull());
    EXPECT_EQ(Eval("Target.Distance").GetFloatSafe(), 12.5f);

    // held by the record alone, the object survives collection
    SetGlobal("Target", gmVariable::s_null);
    Machine()->CollectGarbage(true);
    Machine()->CollectGarbage(true);
    EXPECT_EQ(target->GetScriptObject(Machine()), own);
    SetGlobal("Target", gmVariable(own));
    // Reading a member shows that the object still leads to its record and has not merely kept its
    // address.
    EXPECT_EQ(EvalInt("Target.Class"), 7);
}

// The expected text is the address of the TargetInfo record, not that of the script object
// wrapping it.
TEST_F(ScriptLibraryCases, TextFormIsTheRecordsAddressUntilTheRecordIsGone)
{
    char address[64];
    snprintf(address, sizeof(address), "%p", static_cast<void*>(target.get()));
    EXPECT_EQ(EvalText("Target"), address);
    EXPECT_EQ(EvalText("GoneTarget"), "");
}
} // namespace
