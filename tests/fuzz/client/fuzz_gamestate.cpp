// The game state a client starts from: the bundled map's, with the configuration strings of
// the input ("index text" lines) on top; the client starts on it and draws a frame.
#include "fuzz_client.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(gamestate)
{
    if (fuzzClient::running(FuzzText(data, size)))
        fuzzClient::snapshotFrame(fuzzClient::standingPlayer(), nullptr, 0);
    return 0;
}
