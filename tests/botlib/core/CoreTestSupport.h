// Helpers of the library core tests: the stand-in engine in place, the
// library's entries at hand, argument blocks from words, and a clean slate of
// every process-wide object afterwards.
#pragma once

#include "BotCoreStubs.h"
#include "BotExports.h"
#include "CommandReciever.h"
#include "StandInEngine.h"

#include "gmMachine.h"
#include "gmTableObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

typedef std::vector<std::string> Lines;

inline Arguments MakeArguments(const std::vector<std::string>& words)
{
    Arguments args;
    memset(&args, 0, sizeof(args));
    for (const std::string& word : words)
        strncpy(args.m_Args[args.m_NumArgs++], word.c_str(), Arguments::MaxArgLength - 1);
    return args;
}

class CoreTest : public ::testing::Test
{
  protected:
    void SetUp() override { g_EngineFuncs = &engine; }

    void TearDown() override
    {
        BotShutdown();
        ScriptManager::DeleteInstance();
        g_GameManager = nullptr;
        g_EngineFuncs = nullptr;
    }

    // the library initialised against the stand-in, its greeting dropped
    void Initialise(int version = ND_VERSION_LATEST)
    {
        ASSERT_EQ(BotInitialise(&engine, version), BOT_ERROR_NONE);
        engine.messages.clear();
        engine.errors.clear();
        engine.calls.clear();
    }

    gmMachine* Machine() { return ScriptManager::GetInstance()->GetMachine(); }

    void RunScript(const char* text) { ASSERT_EQ(Machine()->ExecuteString(text), 0) << text; }

    void Console(const std::vector<std::string>& words)
    {
        const Arguments args = MakeArguments(words);
        BotConsoleCommand(args);
    }

    StandInEngine engine;
};
