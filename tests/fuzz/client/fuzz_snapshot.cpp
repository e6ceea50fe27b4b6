// Snapshots with fuzzed fields: the input's bytes lie over the player state and then over
// entity states, and the client takes two such snapshots and draws.
#include <cstring>

#include "fuzz_client.h"
#include "fuzz_target.h"

namespace
{
// copies what is left of the input over the record; false when nothing is left
template <class T> bool Overlay(T& record, const uint8_t*& data, size_t& size)
{
    if (!size)
        return false;
    size_t n = size < sizeof(T) ? size : sizeof(T);
    memcpy(&record, data, n);
    data += n;
    size -= n;
    return true;
}
} // namespace

KVR_FUZZ_TARGET(snapshot)
{
    if (!fuzzClient::running())
        return 0;
    playerState_t ps = fuzzClient::standingPlayer();
    Overlay(ps, data, size);
    static entityState_t entities[16];
    int count = 0;
    while (count < 16)
    {
        memset(&entities[count], 0, sizeof(entities[count]));
        if (!Overlay(entities[count], data, size))
            break;
        count++;
    }
    if (fuzzClient::snapshotFrame(ps, entities, count))
        fuzzClient::snapshotFrame(ps, entities, count);
    return 0;
}
