// Weak stand-ins for the framework's painting and input while the framework has none: the
// framework's own definitions replace them at link time. The painter draws each visible
// menu's and item's background and text, enough to show a menu's layout.
#include "ui_local.h"

__attribute__((weak)) kboolean g_waitingForKey = kfalse;
__attribute__((weak)) itemDef_t* g_bindItem = nullptr;

static void UI_FallbackPaintWindow(const Window* w)
{
    if (w->style == WINDOW_STYLE_FILLED)
    {
        DC->fillRect(w->rect.x, w->rect.y, w->rect.w, w->rect.h, w->backColor);
    }
    else if (w->style == WINDOW_STYLE_SHADER && w->background)
    {
        // The colour is handed over ahead of the picture so that it tints it, and is given back as
        // null afterwards so that the tint does not carry over to whatever is drawn next.
        DC->setColor(w->foreColor);
        DC->drawHandlePic(w->rect.x, w->rect.y, w->rect.w, w->rect.h, w->background);
        DC->setColor(nullptr);
    }
}

static void UI_FallbackPaintItem(itemDef_t* item)
{
    if (!(item->window.flags & WINDOW_VISIBLE))
    {
        return;
    }
    UI_FallbackPaintWindow(&item->window);
    if (item->text && item->text[0])
    {
        DC->textFont(item->font);
        // The text position is simply the item's corner plus its two offsets; the width of the
        // text is not measured here, so the alignment mode plays no part.
        DC->drawText(item->window.rect.x + item->textalignx, item->window.rect.y + item->textaligny,
                     item->textscale, item->window.foreColor, item->text, 0, 0, item->textStyle);
    }
}

__attribute__((weak)) void Menu_PaintAll(void)
{
    for (int i = 0; i < Menu_Count(); i++)
    {
        menuDef_t* menu = Menu_Get(i);
        if (!menu || !(menu->window.flags & WINDOW_VISIBLE))
        {
            continue;
        }
        // The pointer names the menu being painted for as long as its window and items are drawn,
        // and is null between menus. Hidden menus are skipped before it is set, so the skip needs
        // no reset.
        vkrMenuViewportPaintMenu = menu;
        UI_FallbackPaintWindow(&menu->window);
        // The second bound keeps the index inside the item array even if the stored count is
        // larger.
        for (int j = 0; j < menu->itemCount && j < MAX_MENUITEMS; j++)
        {
            UI_FallbackPaintItem(menu->items[j]);
        }
        vkrMenuViewportPaintMenu = nullptr;
    }
}

__attribute__((weak)) void Menu_HandleKey(menuDef_t* menu, int key, int down)
{
    (void)menu, (void)key, (void)down;
}

__attribute__((weak)) kboolean Display_MouseMove(void* p, int x, int y)
{
    (void)p, (void)x, (void)y;
    return ktrue;
}

__attribute__((weak)) void VKR_PlatformWindowInit(void) {}

__attribute__((weak)) void VKR_ModernCursor(float x, float y, qhandle_t shader, int centred)
{
    (void)centred;
    DC->drawHandlePic(x, y, 32, 32, shader);
}
