// The client module linked into the fuzz program, in one stand-in client host for the
// program's life: the bundled data, a fresh write folder, quiet output, and a scripted server
// that sends the game state of the bundled map and snapshots of a player standing on it.
#pragma once

#include <cstdint>
#include <cstring>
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

// copies what is left of the input over the record; false when nothing is left
template <class T> bool overlay(T& record, const uint8_t*& data, size_t& size)
{
    if (!size)
        return false;
    size_t n = size < sizeof(T) ? size : sizeof(T);
    memcpy(&record, data, n);
    data += n;
    size -= n;
    return true;
}

// lays the rest of the input over up to `max` entity states, zeroed first; their count
inline int overlayEntities(entityState_t* entities, int max, const uint8_t*& data, size_t& size)
{
    int count = 0;
    while (count < max)
    {
        memset(&entities[count], 0, sizeof(entities[count]));
        if (!overlay(entities[count], data, size))
            break;
        count++;
    }
    return count;
}
} // namespace fuzzClient
