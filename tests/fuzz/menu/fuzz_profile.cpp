// A profile file (profiles/<folder>/profile.dat) read as the menu lists the profiles.
#include "fuzz_menu.h"
#include "fuzz_target.h"
#include "ui_local.h"

KVR_FUZZ_TARGET(profile)
{
    fuzzMenu::writeFile("profiles/fuzz/profile.dat", data, size);
    fuzzMenu::run([] { UI_LoadProfiles(); });
    return 0;
}
