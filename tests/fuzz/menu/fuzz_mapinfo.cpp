// A map information file and a campaign file beside the bundled ones, read as the menu module
// reloads its map and campaign lists (string pool anew, maps, then campaigns).
#include <string>

#include "fuzz_menu.h"
#include "fuzz_target.h"
#include "ui_local.h"

KVR_FUZZ_TARGET(mapinfo)
{
    // the input is the map file; past a line "--campaign--" it is the campaign file
    std::string text = FuzzText(data, size);
    size_t split = text.find("\n--campaign--\n");
    std::string map = text.substr(0, split);
    std::string campaign = split == std::string::npos ? "" : text.substr(split + 14);
    fuzzMenu::writeFile("scripts/fuzz.mapinfo", (const uint8_t*)map.data(), map.size());
    fuzzMenu::writeFile("scripts/fuzz.campaign", (const uint8_t*)campaign.data(), campaign.size());
    fuzzMenu::run(
        []
        {
            String_Init();
            UI_LoadArenas();
            UI_LoadCampaigns();
        });
    return 0;
}
