// A menu user's run in the stand-in menu host: the menu module started at one screen size,
// an input script played against it (keys with their typed characters, mouse, clicks,
// pictures), and the commands the menus give run as the stand-in host does them: a search
// of the local network answered by the stand-in server, "map" started on it, "connect" ended
// at once (back to the main menu), "quit" ending the run, settings commands and "exec" run by
// the host, other commands handed to the module. The player's settings are read at the start
// and written when the run ends.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host_input_script.h"
#include "host_local_server.h"

struct HostMenuRunSetup
{
    std::string module;
    std::string baseDir;
    std::string writeDir;
    std::string outDir; // where the pictures go, "<name>.png"
    int width = 1280;
    int height = 960;
    int clockStart = 0; // the host's clock at the start; the script's times count from there
    std::vector<HostInputStep> steps;
    bool withServer = false; // a stand-in server on the local network
    HostLocalServerSetup server;
    // servers that answer the search beside the stand-in server: their info is all they have
    std::vector<HostLanServer> describedServers;
};

struct HostMenuRunResult
{
    std::vector<std::string> pictures;        // the paths written, in order
    std::vector<std::string> commands;        // the commands the menus gave, one each
    bool quit = false;                        // the menus asked the host to quit
    std::string console;                      // what the menu module printed
    std::string serverInfo;                   // the stand-in server's info at the end of the run
    std::map<std::string, std::string> cvars; // every cvar's value at the end of the run
    std::map<int, std::string> bindings;      // the key bindings at the end of the run
};

class HostMenu;

// A few servers described by their info strings (maps, players, pings apart), so that a
// browser on the stand-in local network has rows to sort.
std::vector<HostLanServer> HostDescribedLanServers();

// What an engine holds before its menus start: the player's settings at their defaults, the
// keys a player finds bound (the client host's too) and the clock.
void HostMenuEngineDefaults(HostMenu& host);

// False with `error` when the module failed or a picture could not be written.
bool HostRunMenuScript(const HostMenuRunSetup& setup, HostMenuRunResult& result,
                       std::string& error);
