// A profile's campaign save (profiles/<profile>/campaign.dat), read as the menu module merges
// it into the campaign list.
#include "fuzz_menu.h"
#include "fuzz_target.h"
#include "ui_local.h"

KVR_FUZZ_TARGET(campaign_save)
{
    HostMenu& menu = fuzzMenu::host();
    menu.cvars().set("cl_profile", "fuzz", HOST_SET_CONSOLE);
    fuzzMenu::writeFile("profiles/fuzz/campaign.dat", data, size);
    fuzzMenu::run(
        []
        {
            String_Init();
            UI_LoadArenas();
            UI_LoadCampaigns();
        });
    return 0;
}
