// Test driver for the script libraries: a machine whose print callback and log are captured,
// and calls of global functions and methods through gmCall.
#ifndef GMLIBTESTDRIVER_H
#define GMLIBTESTDRIVER_H

#include "gm/gmTestCode.h"
#include "gmCall.h"
#include "gmThread.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class gmLibTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        s_printed.clear();
        m_oldPrint = gmMachine::s_printCallback;
        gmMachine::s_printCallback = CapturePrint;
        m_machine.reset(new gmMachine());
    }
    void TearDown() override
    {
        m_machine.reset();
        gmMachine::s_printCallback = m_oldPrint;
    }

    gmMachine* M() { return m_machine.get(); }

    gmVariable Str(const char* a_text) { return gmVariable(M()->AllocStringObject(a_text)); }
    gmVariable Int(int a_value) { return gmVariable(a_value); }
    gmVariable Flt(float a_value) { return gmVariable(a_value); }
    gmVariable Vec(float a_x, float a_y, float a_z) { return gmVariable(a_x, a_y, a_z); }

    // Calls a function value with this and arguments; gives the result (null when the call
    // did not finish) and the end state.
    gmVariable CallValue(const gmVariable& a_function, const gmVariable& a_this,
                         std::initializer_list<gmVariable> a_args,
                         gmThread::State* a_state = nullptr)
    {
        gmCall call;
        gmFunctionObject* function = a_function.GetFunctionObjectSafe();
        EXPECT_TRUE(call.BeginFunction(M(), function, a_this));
        if (!function)
        {
            return gmVariable();
        }
        for (const gmVariable& arg : a_args)
        {
            call.AddParam(arg);
        }
        gmThread::State state = call.End();
        if (a_state)
        {
            *a_state = state;
        }
        return call.GetReturnedVariable();
    }

    gmVariable Call(const char* a_global, std::initializer_list<gmVariable> a_args,
                    gmThread::State* a_state = nullptr)
    {
        return CallValue(M()->GetGlobals()->Get(M(), a_global), gmVariable(), a_args, a_state);
    }

    // A method of a type, called on a receiver.
    gmVariable Method(const gmVariable& a_this, const char* a_name,
                      std::initializer_list<gmVariable> a_args, gmThread::State* a_state = nullptr)
    {
        gmVariable function = M()->GetTypeVariable(a_this.m_type, Str(a_name));
        return CallValue(function, a_this, a_args, a_state);
    }

    std::string Text(const gmVariable& a_value)
    {
        char buffer[256];
        return a_value.AsString(M(), buffer, 256);
    }

    std::string Log() { return gmTestLogText(M()); }
    void ClearLog() { M()->GetLog().Reset(); }

    static std::vector<std::string> s_printed;

  private:
    static void CapturePrint(gmMachine*, const char* a_text) { s_printed.push_back(a_text); }

    std::unique_ptr<gmMachine> m_machine;
    gmPrintCallback m_oldPrint = nullptr;
};

#endif
