// Configuration strings changed on a running client: each line "index text" sets the string
// and sends its "cs" command, as the host does when the server changes one.
#include <cstdlib>
#include <string>

#include "fuzz_client.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(configstring)
{
    if (!fuzzClient::running())
        return 0;
    HostClientGame& client = fuzzClient::host();
    for (const std::string& line : FuzzLines(data, size))
    {
        char* end = nullptr;
        long index = strtol(line.c_str(), &end, 10);
        if (end == line.c_str() || index < 0 || index >= MAX_CONFIGSTRINGS)
            continue;
        client.setConfigstring((int)index, *end == ' ' ? end + 1 : end);
        client.addServerCommand("cs " + std::to_string(index));
    }
    fuzzClient::snapshotFrame(fuzzClient::standingPlayer(), nullptr, 0);
    return 0;
}
