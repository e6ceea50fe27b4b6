// gmCall from native code and gmGCRoot handles.
#include "gm/gmTestMachine.h"
#include "gmGCRoot.h"
#include "gmLibTestDriver.h"

namespace
{
// Drives gmCall from C++ against hand-assembled byte code and native functions, then checks how
// long gmGCRoot handles keep objects alive. A call goes through a Begin function, the AddParam
// calls and End, whose result tells whether the function finished, is asleep or has yet to run;
// the GetReturned readers come after End. The root tests make their own machines and share one
// root manager, which is destroyed after each test.
int NativeCountParams(gmThread* a_thread)
{
    // Packs the argument count and the last argument into one number: a single argument 4 gives 1
    // * 100 + 4 = 104. At least one argument is needed, as the index would otherwise be -1.
    a_thread->PushInt(a_thread->GetNumParams() * 100 +
                      a_thread->ParamInt(a_thread->GetNumParams() - 1));
    return GM_OK;
}

class gmNativeCallTest : public gmLibTest
{
  protected:
    gmFunctionObject* Returning5()
    {
        gmTestCode code(M());
        code.Op(BC_PUSHINT, 5).Op(BC_RETV);
        return code.Build("five");
    }
};

TEST_F(gmNativeCallTest, FailedBeginLeavesCallReusable)
{
    M()->GetGlobals()->Set(M(), "notAFunction", gmVariable(3));
    gmCall call;
    EXPECT_FALSE(call.BeginGlobalFunction(M(), "notAFunction"));
    EXPECT_FALSE(call.BeginGlobalFunction(M(), "missing"));
    EXPECT_FALSE(call.BeginTableFunction(M(), "f", "noTable"));
    // The cast selects the overload taking a table object; a bare nullptr would fit the table name
    // parameter as well.
    EXPECT_FALSE(call.BeginTableFunction(M(), "f", (gmTableObject*)nullptr));
    // The same gmCall is used again after four refused Begins, none of which was followed by End.
    ASSERT_TRUE(call.BeginFunction(M(), Returning5()));
    EXPECT_EQ(call.End(), gmThread::KILLED);
    int value = 0;
    EXPECT_TRUE(call.GetReturnedInt(value));
    EXPECT_EQ(value, 5);
}

TEST_F(gmNativeCallTest, ImmediateCallGivesResultAndNoThread)
{
    gmCall call;
    ASSERT_TRUE(call.BeginFunction(M(), Returning5()));
    EXPECT_EQ(call.End(), gmThread::KILLED);
    int value = 0;
    float real = 0.0f;
    EXPECT_TRUE(call.GetReturnedInt(value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(call.GetReturnedFloat(real));
    EXPECT_FALSE(call.GetReturnedNull());
    // A call that finished inside End leaves no thread to refer to, so the id is 0 and the pointer
    // null.
    EXPECT_EQ(call.GetThreadId(), 0);
    EXPECT_EQ(call.GetThread(), nullptr);
}

TEST_F(gmNativeCallTest, DelayedCallRunsAtNextExecute)
{
    gmTestCode code(M());
    code.Op(BC_PUSHINT, 7).Name(BC_SETGLOBAL, "ran").Op(BC_PUSHINT, 1).Op(BC_RETV);
    gmCall call;
    ASSERT_TRUE(call.BeginFunction(M(), code.Build("later"), gmVariable(), true));
    // With the delay flag set, End only leaves the thread ready: the global stays null until
    // Execute runs it.
    EXPECT_EQ(call.End(), gmThread::RUNNING);
    EXPECT_FALSE(call.DidReturnVariable());
    EXPECT_NE(call.GetThreadId(), 0);
    EXPECT_TRUE(M()->GetGlobals()->Get(M(), "ran").IsNull());
    M()->Execute(0);
    EXPECT_EQ(M()->GetGlobals()->Get(M(), "ran").GetInt(), 7);
    // The function has returned 1 by now, but that value does not reach the gmCall, which reports
    // only what was returned by the time of End.
    EXPECT_FALSE(call.DidReturnVariable());
}

TEST_F(gmNativeCallTest, SleepingCallKeepsItsThread)
{
    gmTestCode code(M());
    // Stack order for a call is this, the function, then its arguments, so null is pushed before
    // sleep. The pop drops the result of sleep before the thread goes on.
    code.Op(BC_PUSHNULL).Name(BC_GETGLOBAL, "sleep").Op(BC_PUSHINT, 1).Op(BC_CALL, 1).Op(BC_POP);
    code.Op(BC_PUSHINT, 1).Name(BC_SETGLOBAL, "done").Op(BC_PUSHINT, 9).Op(BC_RETV);
    gmCall call;
    ASSERT_TRUE(call.BeginFunction(M(), code.Build("sleeper")));
    EXPECT_EQ(call.End(), gmThread::SLEEPING);
    int id = call.GetThreadId();
    ASSERT_NE(id, 0);
    EXPECT_EQ(M()->GetThread(id)->GetState(), gmThread::SLEEPING);
    // A sleep of 1 lasts 1000 units of Execute time: 999 leaves the thread asleep and the next 1
    // wakes it.
    M()->Execute(999);
    EXPECT_TRUE(M()->GetGlobals()->Get(M(), "done").IsNull());
    M()->Execute(1);
    EXPECT_EQ(M()->GetGlobals()->Get(M(), "done").GetInt(), 1);
    EXPECT_FALSE(call.DidReturnVariable());
}

TEST_F(gmNativeCallTest, NativeFunctionFinishesInsideEndEvenWhenDelayed)
{
    gmFunctionObject* native = M()->AllocFunctionObject(NativeCountParams);
    gmCall call;
    ASSERT_TRUE(call.BeginFunction(M(), native, gmVariable(), true));
    call.AddParamInt(4);
    // The delay flag has no effect on a native function: it runs within End and its result can be
    // read at once.
    EXPECT_EQ(call.End(), gmThread::KILLED);
    int value = 0;
    EXPECT_TRUE(call.GetReturnedInt(value));
    EXPECT_EQ(value, 104);
}

TEST_F(gmNativeCallTest, ManyArgumentsGetRoom)
{
    // A new call thread has room for 21 values: more arguments must grow its stack.
    gmFunctionObject* native = M()->AllocFunctionObject(NativeCountParams);
    gmCall call;
    ASSERT_TRUE(call.BeginFunction(M(), native));
    for (int i = 0; i < 60; ++i)
    {
        call.AddParamInt(i);
    }
    EXPECT_EQ(call.End(), gmThread::KILLED);
    int value = 0;
    EXPECT_TRUE(call.GetReturnedInt(value));
    // Sixty arguments, the last being 59, give 60 * 100 + 59. An argument lost or misplaced while
    // the stack grows would change the number.
    EXPECT_EQ(value, 6059);
}

TEST_F(gmNativeCallTest, ReturnedTypesAreExact)
{
    gmTestCode code(M(), 1);
    // Returns its one parameter unchanged, so the type read back is the type passed in.
    code.Op(BC_GETLOCAL, 0).Op(BC_RETV);
    gmFunctionObject* identity = code.Build("identity");
    gmCall call;
    ASSERT_TRUE(call.BeginFunction(M(), identity));
    call.AddParamVector(Vec3(1.0f, 2.0f, 3.0f));
    call.End();
    Vec3 v;
    int entity = 0;
    EXPECT_TRUE(call.GetReturnedVector(v));
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_FALSE(call.GetReturnedEntity(entity));

    ASSERT_TRUE(call.BeginFunction(M(), identity));
    call.AddParamString("abc");
    call.End();
    const char* text = nullptr;
    EXPECT_TRUE(call.GetReturnedString(text));
    EXPECT_STREQ(text, "abc");

    ASSERT_TRUE(call.BeginFunction(M(), identity));
    call.AddParamNull();
    call.End();
    // Starts out non-null so that the last check proves null was written. GetReturnedUser refuses
    // a null result, while GetReturnedUserOrNull accepts it.
    void* user = &v;
    EXPECT_TRUE(call.GetReturnedNull());
    EXPECT_FALSE(call.GetReturnedUser(user, GM_USER));
    EXPECT_TRUE(call.GetReturnedUserOrNull(user, GM_USER));
    EXPECT_EQ(user, nullptr);
}

class gmRootTest : public ::testing::Test
{
  protected:
    // Runs after the locals of the test body are gone, so handles and machines have ended before
    // the manager does.
    void TearDown() override { gmGCRootManager::Destroy(); }
};

TEST_F(gmRootTest, RootKeepsObjectAliveAcrossFullCollections)
{
    gmTestMachine machine;
    gmTestProbe probe;
    {
        // The block ends the root's life. The same two collections run inside and after it, so the
        // handle alone accounts for the object surviving the first pair and being destructed once
        // by the second.
        gmGCRoot<gmUserObject> root(machine.NewProbe(&probe), machine.get());
        machine->CollectGarbage(true);
        machine->CollectGarbage(true);
        EXPECT_EQ(probe.destructed, 0);
        EXPECT_NE(root.Resolve(), nullptr);
        EXPECT_TRUE(machine->IsCPPOwnedGMObject(root));
    }
    machine->CollectGarbage(true);
    machine->CollectGarbage(true);
    EXPECT_EQ(probe.destructed, 1);
}

TEST_F(gmRootTest, TableStaysAliveWhileRooted)
{
    gmTestMachine machine;
    gmTableObject* table = machine->AllocTableObject();
    table->Set(machine.get(), 1, gmVariable(42));
    gmGCRoot<gmTableObject> root(table, machine.get());
    for (int i = 0; i < 3; ++i)
    {
        machine->CollectGarbage(true);
    }
    EXPECT_EQ(root->Get(1).GetInt(), 42);
}

TEST_F(gmRootTest, HandlesShareOneHolder)
{
    gmTestMachine machine;
    gmTestProbe probe;
    gmUserObject* object = machine.NewProbe(&probe);
    // Made on the heap so that it can be dropped before second. The shared count falls from 2 to 1
    // with the object still owned, and emptying second releases it.
    gmGCRoot<gmUserObject>* first = new gmGCRoot<gmUserObject>(object, machine.get());
    gmGCRoot<gmUserObject> second;
    second.Set(object, machine.get());
    EXPECT_EQ(first->GetHolder(), second.GetHolder());
    EXPECT_EQ(second.GetHolder()->GetReferenceCount(), 2);
    EXPECT_TRUE(*first == second);
    delete first;
    EXPECT_TRUE(machine->IsCPPOwnedGMObject(object));
    second = gmGCRoot<gmUserObject>();
    EXPECT_FALSE(machine->IsCPPOwnedGMObject(object));
}

TEST_F(gmRootTest, HandlesResolveNullAfterMachineDestroyed)
{
    gmGCRoot<gmTableObject> survivor;
    {
        gmMachine machine;
        survivor.Set(machine.AllocTableObject(), &machine);
        gmGCRoot<gmTableObject> copy = survivor;
        // Has to come while the machine still exists. It cuts the handles off from their objects,
        // so survivor, which outlives the machine, resolves to null instead of a dangling pointer.
        gmGCRootManager::Get()->DestroyMachine(&machine);
        EXPECT_EQ(copy.Resolve(), nullptr);
    }
    EXPECT_EQ(survivor.Resolve(), nullptr);
    survivor = gmGCRoot<gmTableObject>(); // frees the holder without touching any machine
    EXPECT_EQ(survivor.GetHolder(), nullptr);
}
} // namespace
