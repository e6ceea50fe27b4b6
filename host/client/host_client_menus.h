// The menus a host shows over the game: the stand-in client hands them its cvars, key catcher
// and screen, as an engine shares one of each between its client and menu modules, opens them
// at the client module's popup calls and at Escape, gives them the keys and the mouse while
// they hold the catcher's menu bit, paints them over its frame then, and runs the commands
// their menus give as console lines of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

class HostCvars;
class HostRenderer;

// what the client host shares with its menus
struct HostClientScreen
{
    HostCvars* cvars = nullptr;
    int* catcher = nullptr;
    HostRenderer* renderer = nullptr;
    int width = 0, height = 0;
    std::string baseDir, gameDir, writeDir;
    int clientNum = 0;
    // a configuration string of the client's game state
    std::function<std::string(int)> configString;
    // the menus' console text
    std::function<void(const std::string&)> print;
};

class HostInGameMenus
{
  public:
    virtual ~HostInGameMenus() = default;
    // false when the menus cannot start (the run goes on without them)
    virtual bool start(const HostClientScreen& screen) = 0;
    // a menu by the host's number (the in-game menu, the team menu, the quick messages...)
    virtual void open(int menu) = 0;
    virtual void key(int key, bool down) = 0;
    virtual void mouse(int dx, int dy) = 0;
    // one painted frame at the host's clock
    virtual void frame(int realTime) = 0;
    // the command text the menus gave since the last call, in order
    virtual std::vector<std::string> takeCommands() = 0;
    virtual void stop() = 0;
};

// the key catcher's bit of the menus
const int HOST_KEYCATCH_UI = 0x0002;
// the menu numbers the host itself opens
const int HOST_UIMENU_INGAME = 2;
