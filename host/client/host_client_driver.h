// The stand-in host's local player: runs the client module beside the server through
// loopback for a span of time, plays an input script (keys, buttons, console lines, mouse,
// clicks on the module's panels) and writes pictures of the screen and the client's call log.
// Besides the script's pictures it takes one a moment after each death of the player
// ("killed-N") and after each return to play that follows one ("respawned-N").
#pragma once

#include <string>
#include <vector>

#include "host_client_menus.h"
#include "host_input_script.h"
#include "host_loopback.h"

class HostServer;

struct HostClientRun
{
    std::string module, baseDir, gameDir, writeDir;
    int seconds = 20;
    int width = 1280, height = 960;
    // the script; without steps the player walks forward and turns now and then
    std::vector<HostInputStep> steps;
    std::string scriptName; // the file the steps were read from, for what is said of them
    // run before each client frame (the host's other test clients)
    void (*beforeFrame)(void* ctx) = nullptr;
    void* ctx = nullptr;
    // what the server sends, seen (and changed) on its way to the client
    HostLoopbackFilter filter;
    // given the loopback once the player is connected, and null before it ends
    void (*withLoop)(void* ctx, HostLoopback* loop) = nullptr;
    // when given, the run lasts while it answers true instead of for `seconds`
    bool (*keepGoing)(void* ctx) = nullptr;
    // shows the client's console text; without it the text goes to standard output
    void (*print)(void* ctx, const std::string& text) = nullptr;
    void* printCtx = nullptr;
    // the host's menus over the game (none: the popups and Escape open nothing); "quit" from
    // them ends the run
    HostInGameMenus* menus = nullptr;
};

// Runs the local player; false when the client failed.
bool HostRunLocalClient(HostServer& server, const HostClientRun& run);
