/*
 * Drives the menu framework through its own entry points: load a file, open a menu, point at an
 * item, press a key. The steps share the cursor in DC, so a key goes to wherever MenuProbePointAt
 * last left it.
 */
#include "menu_bind_probe.h"

#include "ui_keycodes.h"
#include "ui_shared.h"

bool MenuProbeLoadMenus(const char* filename)
{
    // pools and keyword tables, as a module sets them up before it reads menus
    String_Init();
    int handle = trap_PC_LoadSource(filename);
    if (!handle)
        return false;
    pc_token_t token;
    while (trap_PC_ReadToken(handle, &token))
    {
        // A closing brace at this level ends the reading, and menus after it are not loaded.
        if (token.string[0] == '}')
            break;
        if (!K_stricmp(token.string, "menudef"))
            Menu_New(handle);
    }
    trap_PC_FreeSource(handle);
    return true;
}

void MenuProbeOpen(const char* menu)
{
    Menus_ActivateByName(menu, ktrue);
}

bool MenuProbePointAt(const char* menu, const char* item)
{
    menuDef_t* m = Menus_FindByName(menu);
    itemDef_t* it = m ? Menu_FindItemByName(m, item) : nullptr;
    if (!it)
        return false;
    // The middle is cut to whole units: x 100 and width 51 give 125.
    DC->cursorx = (int)(it->window.rect.x + it->window.rect.w / 2);
    DC->cursory = (int)(it->window.rect.y + it->window.rect.h / 2);
    Display_MouseMove(nullptr, DC->cursorx, DC->cursory);
    return true;
}

void MenuProbePress(int key)
{
    Display_HandleKey(key, ktrue, DC->cursorx, DC->cursory);
    Display_HandleKey(key, kfalse, DC->cursorx, DC->cursory);
}
