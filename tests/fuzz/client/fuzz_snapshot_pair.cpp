// Two snapshots in a row with fuzzed player states: the input's bytes lie over the first
// player state, then the second, then entity states; the client draws each in turn, so the
// checks that compare a player state with the one before see both.
#include "fuzz_client.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(snapshot_pair)
{
    if (!fuzzClient::running())
        return 0;
    playerState_t first = fuzzClient::standingPlayer();
    playerState_t second = first;
    fuzzClient::overlay(first, data, size);
    fuzzClient::overlay(second, data, size);
    static entityState_t entities[16];
    int count = fuzzClient::overlayEntities(entities, 16, data, size);
    if (fuzzClient::snapshotFrame(first, entities, count))
        fuzzClient::snapshotFrame(second, entities, count);
    return 0;
}
