// Client command lines, one a line, from a player of a running level with two players, then a
// frame. The dictionary names every command of the dispatch (scripts/make-fuzz-dicts).
#include <string>

#include "fuzz_server.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(client_command)
{
    fuzzServer::Input input;
    if (!fuzzServer::level(2))
        return 0;
    HostServer& server = fuzzServer::host();
    for (const std::string& line : FuzzLines(data, size))
        if (server.client(0).state == HOST_CLIENT_ACTIVE)
            server.clientCommand(0, line);
    server.runFrame();
    return 0;
}
