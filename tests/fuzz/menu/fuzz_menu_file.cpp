// A menu file read through the menu module's loading path: a menu list naming it, read with
// the registry reset, each menudef through the framework's parser.
#include <cstring>

#include "fuzz_menu.h"
#include "fuzz_target.h"
#include "ui_local.h"

KVR_FUZZ_TARGET(menu_file)
{
    static bool listWritten = false;
    if (!listWritten)
    {
        const char list[] = "loadmenu\n{\n\t\"ui/fuzz.menu\"\n}\n";
        fuzzMenu::writeFile("ui/fuzz_list.txt", (const uint8_t*)list, strlen(list));
        listWritten = true;
    }
    fuzzMenu::writeFile("ui/fuzz.menu", data, size);
    fuzzMenu::run([] { UI_LoadMenus("ui/fuzz_list.txt", ktrue); });
    return 0;
}
