// User info from a client: the first line at connect, each further line as a change, on a
// running level; the client leaves at the end of the input.
#include <string>

#include "fuzz_server.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(userinfo)
{
    fuzzServer::Input input;
    std::vector<std::string> lines = FuzzLines(data, size);
    if (lines.empty() || !fuzzServer::level(0))
        return 0;
    HostServer& server = fuzzServer::host();
    std::string refusal;
    int n = server.connectClient(lines[0], false, refusal);
    if (n < 0)
        return 0;
    server.beginClient(n);
    for (size_t i = 1; i < lines.size() && server.client(n).state == HOST_CLIENT_ACTIVE; i++)
        server.clientUserinfoChanged(n, lines[i]);
    server.runFrame();
    if (server.client(n).state != HOST_CLIENT_FREE)
        server.disconnectClient(n);
    return 0;
}
