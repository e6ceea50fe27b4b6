// Vote and referee arguments: each line is "callvote <line>" from a player, or, where the line
// starts with '!', "ref <rest>" from a referee; then the other player votes and a frame runs.
#include <string>

#include "fuzz_server.h"
#include "fuzz_target.h"
#include "g_local.h"

KVR_FUZZ_TARGET(vote_referee)
{
    fuzzServer::Input input;
    if (!fuzzServer::level(2))
        return 0;
    HostServer& server = fuzzServer::host();
    gentity_t* referee = reinterpret_cast<gentity_t*>(server.entityState(1));
    if (referee && referee->client)
        referee->client->sess.referee = 1;
    for (const std::string& line : FuzzLines(data, size))
    {
        bool ref = !line.empty() && line[0] == '!';
        int n = ref ? 1 : 0;
        if (server.client(n).state != HOST_CLIENT_ACTIVE)
            break;
        server.clientCommand(n, ref ? "ref " + line.substr(1) : "callvote " + line);
        if (server.client(1).state == HOST_CLIENT_ACTIVE)
            server.clientCommand(1, "vote yes");
    }
    server.runFrame();
    return 0;
}
