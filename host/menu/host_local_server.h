// The menu host's local network: one stand-in game server (the server module in the stand-in
// server host, in this process) that answers the menu's "localservers" search with its info,
// and starts the map a menu asks for with the settings the menu set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host_lan.h"

class HostCvars;
class HostServer;

struct HostLocalServerSetup
{
    std::string module;  // the server module
    std::string baseDir; // the game data
    std::string writeDir;
    std::string map;
    std::string hostName;
    std::vector<std::string> players; // connected at the start, half on each team
    std::string address = "127.0.0.1:27960";
    int ping = 12;      // milliseconds, a server on the same network
    int clockStart = 0; // where the server's clocks start (HostServer::setClockStart)
};

// The stand-in server's name for a map: the map's word after its prefix, capitalised, and
// "Night Shift" ("obj_yard" -> "Yard Night Shift").
std::string HostLanServerName(const std::string& map);

class HostLocalServer
{
  public:
    HostLocalServer();
    ~HostLocalServer();
    HostLocalServer(const HostLocalServer&) = delete;
    HostLocalServer& operator=(const HostLocalServer&) = delete;

    // Loads the module and runs the map for a second with the players; false with `error`.
    bool start(const HostLocalServerSetup& setup, std::string& error);
    bool running() const;
    // Starts a map with the server settings the menu host's cvars hold (a menu's start button).
    bool startMap(const std::string& map, const HostCvars& menuCvars, std::string& error);
    // Runs the server for that many milliseconds of game time.
    void run(int msec);
    // The server as a search of the local network finds it.
    HostLanServer lanEntry() const;
    // The server cvars the menus' server settings reach (copied on startMap).
    static const std::vector<std::string>& settingNames();

  private:
    void connectPlayers();
    int connectedCount() const;

    std::string output_; // before the server: it prints into it until it is gone
    HostLocalServerSetup setup_;
    std::unique_ptr<HostServer> server_;
};
