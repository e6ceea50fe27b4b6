// Server and client in one process, as a host with a local player runs them: the client's
// game state is the server's configuration strings, each server frame becomes a numbered
// snapshot built from the server's linked entities and the client's player state, the
// player's user commands reach the server as a connected client's would, reliable commands
// pass both ways as text, and a configuration string the server changes reaches the client
// as the reliable command "cs <index> "<text>"". A snapshot can be scripted to be lost or to arrive
// late. The user-info cvars the client module keeps (as `vkr_pose`) reach the server as a
// changed user info, over the one the player connected with. A new level (a map change, or
// the server's clocks starting afresh) is a new game state: the client module starts again.
#pragma once

#include <string>
#include <vector>

#include "host_client_game.h"
#include "host_server.h"

// Sees what the server sends before the client does, and may change it (the host's runs of
// extreme values); a null function passes its kind unchanged.
struct HostLoopbackFilter
{
    void (*snapshot)(void* ctx, snapshot_t& snap) = nullptr;
    void (*command)(void* ctx, std::string& text) = nullptr;
    void (*configstring)(void* ctx, int index, std::string& text) = nullptr;
    void* ctx = nullptr;
};

class HostLoopback
{
  public:
    HostLoopback(HostServer& server, HostClientGame& client) : server_(server), client_(client) {}

    // Connects and begins the local player on the running level, copies the game state and
    // starts the client module. False with `error` set when either side refuses.
    bool connect(const std::string& userinfo, std::string& error);
    int clientNum() const { return clientNum_; }

    // One client frame `msec` after the last: the player's command (movement, buttons,
    // angles) goes to the server, the server runs the frames that are due, their snapshots
    // reach the client, and the client draws. False when the client raised a fatal error or
    // the server dropped the player.
    bool frame(int msec, const usercmd_t& input);
    // the server dropped the player (kicked him, say), and why
    bool dropped() const { return dropped_; }
    const std::string& dropReason() const { return dropReason_; }
    // the next server frame's snapshot is lost / held back for `frames` client frames
    void dropNextSnapshot() { dropNext_ = true; }
    void delayNextSnapshot(int frames) { delayNext_ = frames; }

    int time() const { return time_; }
    int clientTime() const { return clientTime_; }

    void setFilter(const HostLoopbackFilter& filter) { filter_ = filter; }
    // The configuration string goes to the client again with the next server frame.
    void resendConfigstring(int index);

  private:
    // false, with the reason kept, once the server has dropped the player
    bool stillConnected();
    snapshot_t buildSnapshot();
    void forwardServerCommands();
    void forwardConfigstrings();
    void forwardClientCommands();
    void forwardUserinfo();
    // false when the client cannot go on (a fatal error, or the server no longer has him)
    bool runServerFrames();
    // The client module shut down and started again on the new level's configuration
    // strings, the host's clock (and the client's, when it is the run's) the level's.
    bool enterNewLevel();

    HostServer& server_;
    HostClientGame& client_;
    int clientNum_ = -1;
    int time_ = 0;       // the host's clock
    int clientTime_ = 0; // the time the client draws
    size_t serverCommandsSeen_ = 0;
    size_t clientCommandsSent_ = 0;
    bool dropNext_ = false;
    int delayNext_ = 0;
    struct Held
    {
        snapshot_t snap;
        int framesLeft;
    };
    std::vector<Held> held_;
    HostLoopbackFilter filter_;
    std::vector<std::string> sentConfigstrings_;
    std::vector<bool> resend_ = std::vector<bool>(MAX_CONFIGSTRINGS, false);
    std::string userinfo_; // as the server last had it
    int serverCount_ = 0;
    int levelStarts_ = 0;   // the server's count of level starts the client has seen
    int levelRestarts_ = 0; // and of map restarts
    int lastLevelTime_ = -1;
    bool dropped_ = false;
    std::string dropReason_;
};
