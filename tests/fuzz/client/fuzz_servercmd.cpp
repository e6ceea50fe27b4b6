// Server commands on a running client, one a line, through the client's dispatch (the
// dictionary names every command of it), read with the next snapshot.
#include <string>

#include "fuzz_client.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(servercmd)
{
    if (!fuzzClient::running())
        return 0;
    HostClientGame& client = fuzzClient::host();
    for (const std::string& line : FuzzLines(data, size))
        client.addServerCommand(line);
    fuzzClient::snapshotFrame(fuzzClient::standingPlayer(), nullptr, 0);
    return 0;
}
