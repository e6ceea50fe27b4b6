// The menu module inside the stand-in menu host. ModuleHostTest loads the real library
// (dllEntry, vmMain) against the fixture game folder; ModuleCopyTest binds the module's
// compiled copy to a host for calling its helpers directly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_menu.h"
#include "ui_local.h"

extern "C" void dllEntry(uiSyscall_t syscallptr);
extern "C" intptr_t vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t arg2, intptr_t arg3,
                           intptr_t arg4, intptr_t arg5, intptr_t arg6, intptr_t arg7,
                           intptr_t arg8, intptr_t arg9, intptr_t arg10, intptr_t arg11);

std::string ModuleTest_TempDir();
void ModuleTest_WriteFile(const std::string& path, const std::string& text);
// the seeded two-pass digest of a key text, worked out with OpenSSL's MD5
std::string ModuleTest_ReferenceGuid(const std::string& keyText);

class ModuleHostTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    void setVideo(int width, int height) { host.setVideoSize(width, height); }
    // vmMain(UI_INIT); false when the module raised an error
    bool init();
    // one frame at the given time, the 2D layer starting empty
    void frame(int realTime);
    // a console command through vmMain; the module's answer
    intptr_t console(const std::vector<std::string>& words, int realTime = 1000);
    void writeGameFile(const std::string& path, const std::string& text);
    std::string cvar(const std::string& name) { return host.cvars().string(name); }
    // the rectangles of the frame's stretched pictures of one shader
    std::vector<std::vector<float>> picturesOf(const std::string& shader);
    int countOf(const std::string& text) const;

    HostMenu host;
    std::string home;
};

class ModuleCopyTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    void run(const std::function<void()>& fn)
    {
        ASSERT_TRUE(host.runGuarded(fn)) << host.lastError();
    }
    void writeGameFile(const std::string& path, const std::string& text);

    HostMenu host;
    std::string home;
};
