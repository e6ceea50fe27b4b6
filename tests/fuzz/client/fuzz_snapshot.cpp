// Snapshots with fuzzed fields: the input's bytes lie over the player state and then over
// entity states, and the client takes two such snapshots and draws.
#include "fuzz_client.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(snapshot)
{
    if (!fuzzClient::running())
        return 0;
    playerState_t ps = fuzzClient::standingPlayer();
    fuzzClient::overlay(ps, data, size);
    static entityState_t entities[16];
    int count = fuzzClient::overlayEntities(entities, 16, data, size);
    if (fuzzClient::snapshotFrame(ps, entities, count))
        fuzzClient::snapshotFrame(ps, entities, count);
    return 0;
}
