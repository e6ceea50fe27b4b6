// Two snapshots in a row with fuzzed player states: the input's bytes lie over the first
// player state, then the second, then entity states; the client draws each in turn, so the
// checks that compare a player state with the one before see both.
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

KVR_FUZZ_TARGET(snapshot_pair)
{
    if (!fuzzClient::running())
        return 0;
    playerState_t first = fuzzClient::standingPlayer();
    playerState_t second = first;
    Overlay(first, data, size);
    Overlay(second, data, size);
    static entityState_t entities[16];
    int count = 0;
    while (count < 16)
    {
        memset(&entities[count], 0, sizeof(entities[count]));
        if (!Overlay(entities[count], data, size))
            break;
        count++;
    }
    if (fuzzClient::snapshotFrame(first, entities, count))
        fuzzClient::snapshotFrame(second, entities, count);
    return 0;
}
