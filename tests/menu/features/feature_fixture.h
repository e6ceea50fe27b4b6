// The menu module's compiled copy in the stand-in menu host, driven through vmMain with
// key and mouse events on a generated menu whose buttons run menu script words. The host's
// LAN layer serves a list of servers; the module's state is read directly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_menu.h"
#include "ui_local.h"

extern "C" intptr_t vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t, intptr_t, intptr_t,
                           intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);

extern "C" void dllEntry(uiSyscall_t syscallptr);

class FeatureTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // one button per script word (with its arguments), then init and open the menu; a
    // framework command ("conditionalscript ...") is the button's action as written
    void start(const std::vector<std::string>& words);
    intptr_t call(int command, intptr_t a0 = 0, intptr_t a1 = 0);
    // moves the cursor to the word's button and clicks it with the left mouse button
    void click(const std::string& word);
    // clicks the canvas point with the left mouse button
    void clickAt(int x, int y);
    void frame(int realTime);
    // opens the menu again after a word closed the menus
    void reopen();
    // the fixture's maps and campaigns
    void loadMaps();
    void writeGameFile(const std::string& path, const std::string& text);
    std::string cvar(const std::string& name) { return host.cvars().string(name); }
    void setCvar(const std::string& name, const std::string& value)
    {
        // as the menus' edit fields set them
        host.cvars().set(name, value, HOST_SET_MODULE);
    }
    // the host names of the display list, in order
    std::vector<std::string> displayNames();
    int countOf(const std::string& text) const;

    HostMenu host;
    std::string home;
    std::vector<std::string> words_;
};

// the info string of a test server
std::string FeatureServerInfo(const std::string& hostname, const std::string& extra);
// 50 servers: 0..39 plain, 40..49 each with one property the filters look at
std::vector<HostLanServer> FeatureServers();
