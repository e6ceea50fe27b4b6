// Creating menus, items, type-specific records and tooltips, and placing items on screen.
//
// An item's type-specific record gets its kind from the item's type when it is created
// and keeps it; the kind is stored beside it so keywords of another kind can be refused.
#include <cstring>

#include "ui_shared.h"

// Sets the starting state of windows, menus and items, then attaches pool memory to an item for
// its type record and its tooltip. An item's type has to be set before Item_ValidateTypeData,
// which picks the record from it. Positions exist twice: rectClient is relative to the menu, and
// rect is the same box shifted by the menu's origin. Tooltip_ComputePosition fills a tooltip's
// rectClient, and Item_SetScreenCoords later derives rect from it, so they run in that order.
void Window_Init(Window* w)
{
    memset(w, 0, sizeof(*w));
    w->borderSize = 1.0f;
    w->foreColor[0] = w->foreColor[1] = w->foreColor[2] = w->foreColor[3] = 1.0f;
    // Zero counts as a live handle, since Item_Hide stops any cinematic >= 0, so the zero left by
    // memset has to become -1.
    w->cinematic = -1;
}

// Wipes the whole record, so call it before filling in a menu. The fade defaults are copied from
// the display context when there is one; without it they stay zero.
void Menu_Init(menuDef_t* menu)
{
    memset(menu, 0, sizeof(*menu));
    menu->cursorItem = -1;
    if (DC)
    {
        menu->fadeAmount = DC->Assets.fadeAmount;
        menu->fadeClamp = DC->Assets.fadeClamp;
        menu->fadeCycle = DC->Assets.fadeCycle;
    }
    Window_Init(&menu->window);
    menu->itemHotkeyMode = kfalse;
}

void Item_Init(itemDef_t* item)
{
    memset(item, 0, sizeof(*item));
    item->textscale = 0.55f;
    item->hotkey = -1;
    Window_Init(&item->window);
}

// Several types share one record, for instance a slider and a bind both use the edit record. A
// type not listed gets ITEM_DATA_NONE, for which Item_ValidateTypeData allocates nothing.
itemDataKind_t Item_DataKindForType(int type)
{
    switch (type)
    {
    case ITEM_TYPE_TEXT:
    case ITEM_TYPE_EDITFIELD:
    case ITEM_TYPE_NUMERICFIELD:
    case ITEM_TYPE_SLIDER:
    case ITEM_TYPE_YESNO:
    case ITEM_TYPE_BIND:
        return ITEM_DATA_EDIT;
    case ITEM_TYPE_LISTBOX:
        return ITEM_DATA_LISTBOX;
    case ITEM_TYPE_CHECKBOX:
    case ITEM_TYPE_MULTI:
    case ITEM_TYPE_TRICHECKBOX:
        return ITEM_DATA_MULTI;
    case ITEM_TYPE_MODEL:
    case ITEM_TYPE_MENUMODEL:
        return ITEM_DATA_MODEL;
    default:
        return ITEM_DATA_NONE;
    }
}

static int Item_DataSize(itemDataKind_t kind)
{
    switch (kind)
    {
    case ITEM_DATA_EDIT:
        return (int)sizeof(editFieldDef_t);
    case ITEM_DATA_LISTBOX:
        return (int)sizeof(listBoxDef_t);
    case ITEM_DATA_MULTI:
        return (int)sizeof(multiDef_t);
    case ITEM_DATA_MODEL:
        return (int)sizeof(modelDef_t);
    default:
        return 0;
    }
}

// Repeated calls are harmless because an existing record is kept, even if the type has changed
// since: a list box turned into an edit field still holds a listBoxDef_t. When the pool is full
// typeData stays null, so users must test it.
void Item_ValidateTypeData(itemDef_t* item)
{
    if (item->typeData)
    {
        return;
    }
    itemDataKind_t kind = Item_DataKindForType(item->type);
    int size = Item_DataSize(kind);
    if (size == 0)
    {
        return;
    }
    void* data = UI_Alloc(size); // prints the out-of-memory message itself
    if (!data)
    {
        return;
    }
    // String_Init rewinds the pool without clearing it, so a block can hold bytes from earlier
    // menus.
    memset(data, 0, (size_t)size);
    item->typeData = data;
    item->typeDataKind = kind;
    // The other types sharing editFieldDef_t, such as numeric fields, start with maxPaintChars at
    // zero.
    if (item->type == ITEM_TYPE_EDITFIELD)
    {
        editFieldDef_t* edit = (editFieldDef_t*)data;
        if (!edit->maxPaintChars)
        {
            edit->maxPaintChars = 256;
        }
    }
}

kboolean Item_ValidateTooltipData(itemDef_t* item)
{
    if (item->toolTipData)
    {
        return ktrue;
    }
    itemDef_t* tip = (itemDef_t*)UI_Alloc(sizeof(itemDef_t));
    if (!tip)
    {
        return kfalse;
    }
    // The tooltip is set up before it is attached, because Tooltip_Initialize wipes the record it
    // is given.
    Tooltip_Initialize(tip);
    item->toolTipData = tip;
    return ktrue;
}

void Tooltip_Initialize(itemDef_t* item)
{
    Item_Init(item);
    item->text = nullptr;
    item->font = 0;
    item->textalignx = 3.0f;
    item->textaligny = 10.0f;
    item->textscale = 0.2f;
    item->window.border = 1;
    item->window.borderSize = 1.0f;
    item->window.flags &= ~WINDOW_VISIBLE;
    item->window.flags |= WINDOW_DRAWALWAYSONTOP | WINDOW_AUTOWRAPPED;
    Vector4Set(item->window.backColor, 0.9f, 0.9f, 0.75f, 1.0f);
    Vector4Set(item->window.borderColor, 0.0f, 0.0f, 0.0f, 1.0f);
    Vector4Set(item->window.foreColor, 0.0f, 0.0f, 0.0f, 1.0f);
}

// tooltips stay left of this canvas x
#define TOOLTIP_RIGHT_EDGE 635.0f

void Tooltip_ComputePosition(itemDef_t* item)
{
    if (!item || !item->toolTipData)
    {
        return;
    }
    itemDef_t* tip = item->toolTipData;
    const char* text = tip->text ? tip->text : "";
    if (DC->textFont)
    {
        DC->textFont(tip->font);
    }
    rectDef_t* owner = &item->window.rectClient;
    rectDef_t* r = &tip->window.rectClient;
    // An owner at x 100, y 50, 90 wide and 20 high puts the tooltip at x 130, y 78.
    r->x = owner->x + owner->w * 0.33333334f;
    r->y = owner->y + owner->h + 8.0f;
    r->h = (float)(DC->multiLineTextHeight ? DC->multiLineTextHeight(text, tip->textscale, 0) : 0) +
           9.0f;
    r->w = (float)(DC->multiLineTextWidth ? DC->multiLineTextWidth(text, tip->textscale, 0) : 0) +
           6.0f;
    // Text 80 wide starting at x 600 would end at 680, so x becomes 555. This x is still relative
    // to the menu; Item_SetScreenCoords repeats the test once the menu's origin is added.
    if (r->x + r->w > TOOLTIP_RIGHT_EDGE)
    {
        r->x = TOOLTIP_RIGHT_EDGE - r->w;
    }
    tip->parent = item->parent;
    tip->type = ITEM_TYPE_TEXT;
    tip->window.style = WINDOW_STYLE_FILLED;
    tip->window.flags |= WINDOW_VISIBLE;
}

itemDef_t* Menu_GetFocusedItem(menuDef_t* menu)
{
    if (!menu)
    {
        return nullptr;
    }
    for (int i = 0; i < menu->itemCount; i++)
    {
        if (menu->items[i]->window.flags & WINDOW_HASFOCUS)
        {
            return menu->items[i];
        }
    }
    return nullptr;
}

// Reads rectClient and writes rect, so calling it again with the same origin gives the same place
// rather than adding up. The stored text size is dropped with the old placement.
static void Item_PlaceWindow(itemDef_t* item, float x, float y)
{
    item->window.rect.x = item->window.rectClient.x + x;
    item->window.rect.y = item->window.rectClient.y + y;
    item->window.rect.w = item->window.rectClient.w;
    item->window.rect.h = item->window.rectClient.h;
    item->textRect.w = 0.0f;
    item->textRect.h = 0.0f;
}

void Item_SetScreenCoords(itemDef_t* item, float x, float y)
{
    if (!item)
    {
        return;
    }
    Item_PlaceWindow(item, x, y);
    itemDef_t* tip = item->toolTipData;
    if (tip)
    {
        Item_PlaceWindow(tip, x, y);
        float excess = tip->window.rect.x + tip->window.rect.w - TOOLTIP_RIGHT_EDGE;
        if (excess > 0.0f)
        {
            // Both boxes move by the same amount, so the next call starts from the corrected
            // place. With the menu at x 200 and a tooltip at 400, 80 wide, the right edge is 680
            // and the excess 45: rect.x becomes 555 and rectClient.x 355.
            tip->window.rect.x -= excess;
            tip->window.rectClient.x -= excess;
        }
    }
}

void Item_UpdatePosition(itemDef_t* item)
{
    if (!item || !item->parent)
    {
        return;
    }
    menuDef_t* menu = (menuDef_t*)item->parent;
    Item_SetScreenCoords(item, menu->window.rect.x, menu->window.rect.y);
}

// Items store absolute boxes, so a change to the menu's own rect reaches them through this call.
void Menu_UpdatePosition(menuDef_t* menu)
{
    if (!menu)
    {
        return;
    }
    for (int i = 0; i < menu->itemCount; i++)
    {
        Item_SetScreenCoords(menu->items[i], menu->window.rect.x, menu->window.rect.y);
    }
}
