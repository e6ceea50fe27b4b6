// The menu module's framework copy bound to the stand-in menu host: the test plays the
// module's part of filling the display context, every slot going through the module's
// own host-call wrappers, so each call crosses the host boundary with its -1337 marker.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host_menu.h"
#include "ui_shared.h"
#include "ui_syscalls.h"

extern "C" void dllEntry(uiSyscall_t syscallptr);

// words the framework handed to the module's script handler, one entry per call
std::vector<std::string>& MenuTest_ModuleScripts();
// feeder selections the framework reported, as "feeder:index"
std::vector<std::string>& MenuTest_FeederSelections();
// fills the display context the way the menu module does, through the host calls
void MenuTest_FillDisplayContext(displayContextDef_t* dc, int vidWidth, int vidHeight);

// a fresh folder under /tmp, or "" when none can be made
std::string MenuTest_TempDir();
void MenuTest_WriteFile(const std::string& path, const std::string& text);

class MenuHostTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // writes a file into the host's game folder (searched after the write folder)
    void writeGameFile(const std::string& path, const std::string& text);
    void writeHomeFile(const std::string& path, const std::string& text);
    bool homeFileExists(const std::string& path) const;
    std::string readHomeFile(const std::string& path) const;
    void setVideo(int width, int height);
    // reads every menudef of a file as the menu module's reader does; false when the
    // source could not be opened
    bool loadMenuFile(const std::string& path);
    // runs a script for the first item of the named menu (or a menu's stand-in item)
    void runMenuScript(const std::string& menuName, const std::string& script,
                       kboolean* abortFlag = nullptr);
    // the JSON dump of the registry
    std::string dumpMenus() const;

    HostMenu host;
    displayContextDef_t dc = {};
    std::string home;
    std::string gameDir;
};
