// A campaign file beside the bundled one, read as a level reads the campaigns.
#include "fuzz_server.h"
#include "fuzz_target.h"
#include "g_local.h"

KVR_FUZZ_TARGET(campaign)
{
    fuzzServer::Input input;
    if (!fuzzServer::level(0))
        return 0;
    fuzzServer::writeFile("scripts/fuzz.campaign", data, size);
    fuzzServer::run([] { G_ParseCampaigns(); });
    return 0;
}
