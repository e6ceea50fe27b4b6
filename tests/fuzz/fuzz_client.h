// The client module linked into the fuzz program, in one stand-in client host for the
// program's life: the bundled data, a fresh write folder, quiet output, and a scripted server
// that sends the game state of the bundled map and snapshots of a player standing on it.
#pragma once

#include <string>

#include "cg_public.h"
#include "host_client_game.h"

namespace fuzzClient
{
HostClientGame& host();
// A running client (started on first use, again after a fatal error of the module) at the
// game state of the bundled map with the configuration strings given as "index text" lines
// on top; a new `extra` starts it anew. False when it cannot start.
bool running(const std::string& extra = std::string());
// writes a file in the host's write folder, which the client reads before the bundled data
void writeFile(const std::string& path, const std::string& text);
// the player of the snapshots the scripted server sends
playerState_t standingPlayer();
// Sends a snapshot (the server's commands so far included) and runs a client frame at its
// time; false when the module raised a fatal error.
bool snapshotFrame(const playerState_t& ps, const entityState_t* entities, int count);
} // namespace fuzzClient
