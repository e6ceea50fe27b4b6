// Helpers of the script host tests: the script manager started against the
// stand-in engine, over a virtual file tree in a temp folder, with the bot log
// open; values read back from scripts.
#pragma once

#include "../services/ServicesTestSupport.h"
#include "ScriptManager.h"
#include "ScriptTypes.h"

#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <string>
#include <vector>

class ScriptTest : public ServicesTest
{
  protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        StartRawFileSystem();
        OpenLog();
        fs::create_directories(tmp.path / "user");
        ScriptManager::GetInstance()->Init();
        engine.messages.clear();
        engine.errors.clear();
    }

    void TearDown() override
    {
        ScriptManager::DeleteInstance();
        ServicesTest::TearDown();
    }

    gmMachine* Machine() { return ScriptManager::GetInstance()->GetMachine(); }

    // runs the text; true without compile or run-time errors
    bool Run(const std::string& text)
    {
        const std::size_t errorsBefore = engine.errors.size();
        return ScriptManager::GetInstance()->ExecuteString(text) &&
               engine.errors.size() == errorsBefore;
    }

    // the value of a script expression
    gmVariable Eval(const std::string& expression)
    {
        Machine()->GetGlobals()->Set(Machine(), "__result", gmVariable::s_null);
        EXPECT_TRUE(Run("global __result = " + expression + ";")) << expression;
        return Machine()->GetGlobals()->Get(Machine(), "__result");
    }
    int EvalInt(const std::string& expression)
    {
        const gmVariable value = Eval(expression);
        EXPECT_TRUE(value.IsInt()) << expression;
        return value.GetIntSafe(-999999);
    }
    std::string EvalString(const std::string& expression)
    {
        const gmVariable value = Eval(expression);
        EXPECT_TRUE(value.IsString()) << expression;
        return value.GetCStringSafe("<not a string>");
    }
    // the value's own text form
    std::string EvalText(const std::string& expression)
    {
        char buffer[256];
        const char* text = Eval(expression).AsString(Machine(), buffer, sizeof(buffer));
        return text ? text : "";
    }
    std::vector<float> EvalVector(const std::string& expression)
    {
        const gmVariable value = Eval(expression);
        EXPECT_TRUE(value.IsVector()) << expression;
        float x = 0, y = 0, z = 0;
        if (value.IsVector())
            value.GetVector(x, y, z);
        return {x, y, z};
    }

    // the message texts of the bot log, without the line headers
    std::vector<std::string> LogLines()
    {
        g_Logger.Stop();
        std::vector<std::string> lines = ReadLines(logFile);
        g_Logger.Start(logFile.string(), false);
        return lines;
    }

    // writes a file below the file tree's root
    void Put(const std::string& relative, const std::string& content)
    {
        WriteFile(tmp.path / relative, content);
    }
};

// true when each text appears in a later line than the one before it
inline ::testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& texts)
{
    std::size_t at = 0;
    for (const std::string& text : texts)
    {
        while (at < lines.size() && lines[at].find(text) == std::string::npos)
            ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure() << "missing or out of order: " << text;
        ++at;
    }
    return ::testing::AssertionSuccess();
}
