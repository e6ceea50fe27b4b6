// A level started in the fake host, for tests that drive the module through vmMain.
#pragma once

#include <gtest/gtest.h>

#include "fake_host.h"

class ServerTest : public ::testing::Test
{
  protected:
    static constexpr int kStartTime = 1000;

    void SetUp() override
    {
        host.Reset();
        dllEntry(FakeSyscall);
    }

    void StartLevel(int levelTime = kStartTime) { CallVm(GAME_INIT, levelTime, 1234, 0); }

    // frames of 50 ms from the level start
    void RunFrames(int count)
    {
        for (int i = 0; i < count; i++)
            CallVm(GAME_RUN_FRAME, level.time + 50);
    }

    std::string ExpectFatal(void (*action)())
    {
        try
        {
            action();
        }
        catch (const HostError& e)
        {
            return e.what();
        }
        ADD_FAILURE() << "no fatal error";
        return {};
    }
};
