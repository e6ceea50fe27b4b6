// Keys and the mouse: which menu gets a key, a menu's fixed keys, clicks outside a menu,
// mouse movement with its enter and leave scripts, focus changes, moving between items,
// and the captures that keep scrolling a list or dragging a thumb while a button is held.
#include <cstring>

#include "ui_keycodes.h"
#include "ui_paint_local.h"

// Covers the zones Item_ListBox_OverLB can return, so one mask can wipe the old zone before the
// new one is set. It may name WINDOW_LB_SCROLLBAR ahead of its definition because a macro is
// expanded only where it is used.
#define LB_ZONE_FLAGS                                                                              \
    (WINDOW_LB_LEFTARROW | WINDOW_LB_RIGHTARROW | WINDOW_LB_THUMB | WINDOW_LB_PGUP |               \
     WINDOW_LB_PGDN | WINDOW_LB_SCROLLBAR)
// Returned when the point is on the scrollbar strip but in none of the named zones, for instance
// exactly on an edge between two of them. It shares the window flag word, so the bit must stay
// free of other window flags.
#define WINDOW_LB_SCROLLBAR 0x40000000
// Scroll times are in milliseconds, compared against DC->realTime. The first delay is also the
// starting repeat interval.
#define SCROLL_FIRST_DELAY  500
#define SCROLL_ADJUST_STEP  150
#define SCROLL_FASTEST      20
// Starting at 500 and taking 40 off at a time reaches exactly 20 after twelve steps. A change to
// any of these values should keep the result above zero, since the check against SCROLL_FASTEST
// happens before the subtraction.
#define SCROLL_SPEEDUP      40
#define SCROLL_SIZE         16.0f

// captureFunc, captureData and itemCapture belong together: Item_StartCapture sets all three and
// Input_EndCapture clears all three. While itemCapture is set, mouse movement does not change
// hover or focus.
void (*captureFunc)(void* p);
void* captureData;
itemDef_t* itemCapture;
// While this is set, key presses go to g_bindItem instead of the menu's items, and mouse movement
// leaves hover and focus alone.
kboolean g_waitingForKey;
itemDef_t* g_bindItem;

// One record serves every capture, so only one can run at a time. It is static because captureData
// keeps pointing at it between calls.
static scrollInfo_t scrollInfo;
// Set while an outside click is being passed on, so that the menu receiving the click cannot start
// another outside click from inside Menus_HandleOOBClick.
static bool inOOBClick;

static bool Input_IsMouseButton(int key)
{
    return key >= K_MOUSE1 && key <= K_MOUSE3;
}

static bool Input_MenuShown(const menuDef_t* menu)
{
    return (menu->window.flags & (WINDOW_VISIBLE | WINDOW_FORCED)) != 0;
}

// Needs both bits at once. A menu that is only forced counts as shown in Input_MenuShown but is
// not picked here.
static bool Input_VisibleAndFocused(const menuDef_t* menu)
{
    return (menu->window.flags & (WINDOW_VISIBLE | WINDOW_HASFOCUS)) ==
           (WINDOW_VISIBLE | WINDOW_HASFOCUS);
}

static menuDef_t* Input_FirstVisibleFocused(void)
{
    for (int i = 0; i < Menu_Count(); i++)
    {
        if (Input_VisibleAndFocused(&Menus[i]))
        {
            return &Menus[i];
        }
    }
    return nullptr;
}

// Scripts run through an item, so a temporary one is set up with the menu as its parent. It lives
// on the stack and is gone when the script returns, so nothing may keep a pointer to it.
static void Input_RunMenuScript(menuDef_t* menu, const char* script)
{
    itemDef_t stand;
    Item_Init(&stand);
    stand.parent = menu;
    Item_RunScript(&stand, nullptr, script);
}

static void Input_EndCapture(void)
{
    captureFunc = nullptr;
    captureData = nullptr;
    itemCapture = nullptr;
}

static void Input_EndEditing(void)
{
    g_editingField = kfalse;
    g_editItem = nullptr;
}

// the mouse processed again after editing ended (popup first, else every menu)
static void Input_ReprocessMouse(void)
{
    menuDef_t* focused = Input_FirstVisibleFocused();
    float x = (float)DC->cursorx;
    float y = (float)DC->cursory;
    // A focused popup takes the mouse alone, so menus beneath it get no hover or focus changes.
    // Display_MouseMove follows the same rule.
    if (focused && (focused->window.flags & WINDOW_POPUP))
    {
        Menu_HandleMouseMove(focused, x, y);
        return;
    }
    for (int i = 0; i < Menu_Count(); i++)
    {
        Menu_HandleMouseMove(&Menus[i], x, y);
    }
}

// ---- registry-wide entries

void Display_HandleKey(int key, kboolean down, int x, int y)
{
    // The menu under the cursor has first claim on the key. Only when the cursor is over no menu
    // does the first visible and focused one get it.
    menuDef_t* menu = (menuDef_t*)Display_CaptureItem(x, y);
    if (!menu)
    {
        menu = Input_FirstVisibleFocused();
    }
    if (menu)
    {
        Menu_HandleKey(menu, key, down);
    }
}

// The meaning of x and y depends on p. With a menu they are distances to drag it by; with null
// they are the absolute cursor position to process.
kboolean Display_MouseMove(void* p, int x, int y)
{
    menuDef_t* menu = (menuDef_t*)p;
    if (menu)
    {
        menu->window.rect.x += (float)x;
        menu->window.rect.y += (float)y;
        // The items must follow the moved menu rectangle, so this comes after both coordinates
        // have changed.
        Menu_UpdatePosition(menu);
        return ktrue;
    }
    menuDef_t* focused = Input_FirstVisibleFocused();
    if (focused && (focused->window.flags & WINDOW_POPUP))
    {
        Menu_HandleMouseMove(focused, (float)x, (float)y);
        return ktrue;
    }
    for (int i = 0; i < Menu_Count(); i++)
    {
        Menu_HandleMouseMove(&Menus[i], (float)x, (float)y);
    }
    return ktrue;
}

// Only rectangles are tested, not whether the menu is shown, and where menus overlap the lowest
// index in Menus wins. The result is a menu, which Display_HandleKey casts back.
void* Display_CaptureItem(int x, int y)
{
    for (int i = 0; i < Menu_Count(); i++)
    {
        if (Rect_ContainsPoint(&Menus[i].window.rect, (float)x, (float)y))
        {
            return &Menus[i];
        }
    }
    return nullptr;
}

int Display_CursorType(int x, int y)
{
    for (int i = 0; i < Menu_Count(); i++)
    {
        // A 7 by 7 square around the menu's top left corner. A menu at 100, 50 gives a square from
        // 97, 47 to 104, 54.
        rectDef_t corner = {Menus[i].window.rect.x - 3.0f, Menus[i].window.rect.y - 3.0f, 7.0f,
                            7.0f};
        if (Rect_ContainsPoint(&corner, (float)x, (float)y))
        {
            return 4;
        }
    }
    return 2;
}

int Display_VisibleMenuCount(void)
{
    int count = 0;
    for (int i = 0; i < Menu_Count(); i++)
    {
        count += Input_MenuShown(&Menus[i]) ? 1 : 0;
    }
    return count;
}

kboolean Menus_CaptureFuncActive(void)
{
    return captureFunc ? ktrue : kfalse;
}

// Returns the first item whose rectangle holds the point, without looking at visibility or show
// tests; callers that care must check those themselves.
itemDef_t* Menu_HitTest(menuDef_t* menu, float x, float y)
{
    for (int i = 0; i < menu->itemCount; i++)
    {
        if (Rect_ContainsPoint(&menu->items[i]->window.rect, x, y))
        {
            return menu->items[i];
        }
    }
    return nullptr;
}

// ---- focus and the mouse

void Item_SetMouseOver(itemDef_t* item, kboolean focus)
{
    if (!item)
    {
        return;
    }
    if (focus)
    {
        item->window.flags |= WINDOW_MOUSEOVER;
    }
    else
    {
        item->window.flags &= ~WINDOW_MOUSEOVER;
    }
}

// Gives -1 for an item the menu does not hold, the same value the cursor stepping treats as having
// no current item.
static int Menu_ItemIndex(const menuDef_t* menu, const itemDef_t* item)
{
    for (int i = 0; i < menu->itemCount; i++)
    {
        if (menu->items[i] == item)
        {
            return i;
        }
    }
    return -1;
}

// Tries to move the focus to the item. Hidden, decorative, already focused or test-failing items
// are refused with kfalse before anything changes. ktrue means the item was considered, not that
// it holds the focus: a text item missed by the cursor hands the focus back yet still returns
// ktrue.
kboolean Item_SetFocus(itemDef_t* item, float x, float y)
{
    if (!item || !(item->window.flags & WINDOW_VISIBLE) ||
        (item->window.flags & (WINDOW_DECORATION | WINDOW_HASFOCUS)) || !Item_PassesTests(item))
    {
        return kfalse;
    }
    menuDef_t* menu = Item_Menu(item);
    // The old focus is cleared before the new item is judged, so the pointer is kept to give the
    // focus back if a text item turns it down.
    itemDef_t* oldFocus = Menu_ClearFocus(menu);
    bool took = true;
    if (item->type == ITEM_TYPE_TEXT)
    {
        // A text item takes the focus only when the point is on its drawn text, not merely in its
        // window rectangle.
        if (Rect_ContainsPoint(Item_CorrectedTextRect(item), x, y))
        {
            item->window.flags |= WINDOW_HASFOCUS;
        }
        else
        {
            took = false;
            if (oldFocus)
            {
                oldFocus->window.flags |= WINDOW_HASFOCUS;
                // The old item's focus script runs again here because its focus was taken away and
                // then restored.
                Item_RunScript(oldFocus, nullptr, oldFocus->onFocus);
            }
        }
    }
    else
    {
        item->window.flags |= WINDOW_HASFOCUS;
        Item_RunScript(item, nullptr, item->onFocus);
    }
    if (took && DC->startLocalSound)
    {
        // The item's own sound comes first, then the shared default; a zero handle in both means
        // silence.
        sfxHandle_t sfx = item->focusSound ? item->focusSound : DC->Assets.itemFocusSound;
        if (sfx)
        {
            DC->startLocalSound(sfx, CHAN_LOCAL_SOUND);
        }
    }
    if (menu)
    {
        // The keyboard position follows the item even when the focus went back to the old one, so
        // the next step continues from here.
        menu->cursorItem = Menu_ItemIndex(menu, item);
    }
    return ktrue;
}

// Tells which part of a list's scrollbar the point is on, or 0 when it is off the bar. The bar is
// a 16 unit strip along the bottom of a horizontal list or the right side of a vertical one. In a
// vertical list, the left and right arrow flags mean the top and bottom buttons.
int Item_ListBox_OverLB(itemDef_t* item, float x, float y)
{
    const rectDef_t* r = &item->window.rect;
    float t = (float)Item_ListBox_ThumbDrawPosition(item);
    if (item->window.flags & WINDOW_HORIZONTAL)
    {
        rectDef_t row = {r->x, r->y + r->h - SCROLL_SIZE, r->w, SCROLL_SIZE};
        if (!Rect_ContainsPoint(&row, x, y))
        {
            return 0;
        }
        if (x > r->x && x < r->x + SCROLL_SIZE)
            return WINDOW_LB_LEFTARROW;
        if (x > r->x + r->w - SCROLL_SIZE && x < r->x + r->w)
            return WINDOW_LB_RIGHTARROW;
        if (x > t && x < t + SCROLL_SIZE)
            return WINDOW_LB_THUMB;
        if (x > r->x + SCROLL_SIZE && x < t)
            return WINDOW_LB_PGUP;
        if (x > t + SCROLL_SIZE && x < r->x + r->w - SCROLL_SIZE)
            return WINDOW_LB_PGDN;
        return WINDOW_LB_SCROLLBAR;
    }
    rectDef_t column = {r->x + r->w - SCROLL_SIZE, r->y, SCROLL_SIZE, r->h};
    if (!Rect_ContainsPoint(&column, x, y))
    {
        return 0;
    }
    // The tests are strict and the first match wins, so arrows go before the thumb. With a top of
    // 100, a height of 200 and the thumb at 150, y 110 is the upper arrow, 130 is page up, 155 the
    // thumb and 180 page down. Exactly 116 matches none and falls to the plain scrollbar flag.
    if (y > r->y && y < r->y + SCROLL_SIZE)
        return WINDOW_LB_LEFTARROW;
    if (y > r->y + r->h - SCROLL_SIZE && y < r->y + r->h)
        return WINDOW_LB_RIGHTARROW;
    if (y > t && y < t + SCROLL_SIZE)
        return WINDOW_LB_THUMB;
    if (y > r->y + SCROLL_SIZE && y < t)
        return WINDOW_LB_PGUP;
    if (y > t + SCROLL_SIZE && y < r->y + r->h - SCROLL_SIZE)
        return WINDOW_LB_PGDN;
    return WINDOW_LB_SCROLLBAR;
}

int Item_Slider_OverSlider(itemDef_t* item, float x, float y)
{
    float thumb = VKR_SliderThumbValue(item);
    float top = item->window.rect.y;
    // The thumb is 12 wide and centred on its value position, so a thumb at 300 is hit between 294
    // and 306, edges excluded. Its height is 12 from the item's top, whatever the item's own
    // height.
    if (x > thumb - 6.0f && x < thumb - 6.0f + 12.0f && y > top && y < top + 12.0f)
    {
        return WINDOW_LB_THUMB;
    }
    return 0;
}

// Refreshes the scrollbar zone flag on every call, and with click set also moves the list cursor
// to the row under the point. A click on the scrollbar never selects a row.
void Item_ListBox_MouseEnter(itemDef_t* item, float x, float y, kboolean click)
{
    item->window.flags &= ~LB_ZONE_FLAGS;
    int zone = Item_ListBox_OverLB(item, x, y);
    item->window.flags |= zone;
    listBoxDef_t* list = Item_ListData(item);
    if (!click || zone || !list)
    {
        return;
    }
    const rectDef_t* r = &item->window.rect;
    // -1 stands for no row hit, in which case the list cursor stays where it was.
    int index = -1;
    if (!(item->window.flags & WINDOW_HORIZONTAL))
    {
        if (x > r->x && x < r->x + r->w - SCROLL_SIZE && y > r->y &&
            y < r->y + r->h - (float)list->drawPadding && list->elementHeight > 0.0f)
        {
            // Rows are counted from the first one shown, and the sum is made in long long so a
            // large startPos cannot overflow before it is held to int range. With startPos 5, a
            // top of 100 and rows 20 high, y 145 gives 43 / 20, cut to 2, so row 7.
            index = VKR_HoldToInt(
                (long long)list->startPos +
                Item_TruncInt(((kext_t)y - 2 - (kext_t)r->y) / (kext_t)list->elementHeight));
        }
    }
    else if (list->elementStyle == 1 && x > r->x && x < r->x + r->w - (float)list->drawPadding &&
             y > r->y && y < r->y + r->h - SCROLL_SIZE && list->elementWidth > 0.0f)
    {
        index =
            VKR_HoldToInt((long long)list->startPos +
                          Item_TruncInt(((kext_t)x - (kext_t)r->x) / (kext_t)list->elementWidth));
    }
    if (index != -1)
    {
        // A click below the last filled row lands on endPos instead of beyond it.
        list->cursorPos = index < list->endPos ? index : list->endPos;
    }
}

// Keeps two hover states, one for the text and one for the whole item. Each flag is set once its
// script has run, so repeated moves inside the same area do not run the enter script again.
void Item_MouseEnter(itemDef_t* item, float x, float y)
{
    if (!item || !Item_PassesTests(item))
    {
        return;
    }
    Window* w = &item->window;
    // On the text, both enter scripts can run in one call, the text's first. The return leaves a
    // list's scrollbar zone untouched.
    if (Rect_ContainsPoint(Item_CorrectedTextRect(item), x, y))
    {
        if (!(w->flags & WINDOW_MOUSEOVERTEXT))
        {
            Item_RunScript(item, nullptr, item->mouseEnterText);
            w->flags |= WINDOW_MOUSEOVERTEXT;
        }
        if (!(w->flags & WINDOW_MOUSEOVER))
        {
            Item_RunScript(item, nullptr, item->mouseEnter);
            w->flags |= WINDOW_MOUSEOVER;
        }
        return;
    }
    // Reaching here means the point is in the item but off its text, so the text's exit script
    // runs while the item's own hover remains.
    if (w->flags & WINDOW_MOUSEOVERTEXT)
    {
        Item_RunScript(item, nullptr, item->mouseExitText);
        w->flags &= ~WINDOW_MOUSEOVERTEXT;
    }
    if (!(w->flags & WINDOW_MOUSEOVER))
    {
        Item_RunScript(item, nullptr, item->mouseEnter);
        w->flags |= WINDOW_MOUSEOVER;
    }
    if (item->type == ITEM_TYPE_LISTBOX)
    {
        Item_ListBox_MouseEnter(item, x, y, kfalse);
    }
}

static bool Input_PointOverItem(itemDef_t* item, float x, float y)
{
    if (!Rect_ContainsPoint(&item->window.rect, x, y))
    {
        return false;
    }
    if (item->type == ITEM_TYPE_TEXT && item->text)
    {
        return Rect_ContainsPoint(Item_CorrectedTextRect(item), x, y) != kfalse;
    }
    return true;
}

// Updates hover and focus for one menu. Hidden menus ignore the mouse, and a capture, a pending
// key binding or text editing suspends the update.
void Menu_HandleMouseMove(menuDef_t* menu, float x, float y)
{
    if (!menu || !Input_MenuShown(menu))
    {
        return;
    }
    if (itemCapture)
    {
        // A list capture ends as soon as the cursor leaves the list. A slider drag carries on
        // outside its rectangle, since Scroll_Slider_ThumbFunc limits the value itself.
        if (itemCapture->type == ITEM_TYPE_LISTBOX &&
            !Rect_ContainsPoint(&itemCapture->window.rect, x, y))
        {
            Input_EndCapture();
        }
        return;
    }
    if (g_waitingForKey || g_editingField)
    {
        return;
    }
    bool focusSet = false;
    // Two passes, so that items being left run their leave scripts before any newly entered item
    // runs its enter script, whatever their order in the menu.
    for (int pass = 0; pass < 2; pass++)
    {
        for (int i = 0; i < menu->itemCount; i++)
        {
            itemDef_t* item = menu->items[i];
            if (!Item_IsVisibleOrForced(item) || !Item_PassesTests(item))
            {
                continue;
            }
            if (!Rect_ContainsPoint(&item->window.rect, x, y))
            {
                if (item->window.flags & WINDOW_MOUSEOVER)
                {
                    Item_MouseLeave(item);
                    item->window.flags &= ~WINDOW_MOUSEOVER;
                }
                continue;
            }
            if (pass == 1 && Input_PointOverItem(item, x, y) &&
                (item->window.flags & WINDOW_VISIBLE) && !(item->window.flags & WINDOW_FADINGOUT))
            {
                Item_MouseEnter(item, x, y);
                // Overlapping items can all be entered, but the first one to return ktrue from
                // Item_SetFocus ends the focus search for this move.
                if (!focusSet)
                {
                    focusSet = Item_SetFocus(item, x, y) != kfalse;
                }
            }
        }
    }
}

// Steps forward to the next item that accepts the focus, wrapping past the end at most once so a
// menu without such items cannot loop forever. With four items and the cursor on 2 it tries 3,
// then 0, 1, 2 and 3 before giving the old item back.
itemDef_t* Menu_SetNextCursorItem(menuDef_t* menu)
{
    if (!menu)
    {
        return nullptr;
    }
    bool wrapped = false;
    int oldCursor = menu->cursorItem;
    if (menu->cursorItem == -1)
    {
        menu->cursorItem = 0;
        wrapped = true;
    }
    while (menu->cursorItem < menu->itemCount)
    {
        menu->cursorItem++;
        if (menu->cursorItem >= menu->itemCount && !wrapped)
        {
            wrapped = true;
            menu->cursorItem = 0;
        }
        if (menu->cursorItem >= menu->itemCount)
        {
            bool had = oldCursor >= 0 && oldCursor < menu->itemCount;
            return had ? menu->items[oldCursor] : nullptr;
        }
        itemDef_t* item = menu->items[menu->cursorItem];
        if (Item_SetFocus(item, (float)DC->cursorx, (float)DC->cursory))
        {
            // Acts as if the mouse were just inside the item's top left corner, so hover flags and
            // scripts follow the keyboard too.
            Menu_HandleMouseMove(menu, item->window.rect.x + 1.0f, item->window.rect.y + 1.0f);
            return item;
        }
    }
    menu->cursorItem = oldCursor;
    return nullptr;
}

// The backward counterpart. With four items and the cursor on 1 it tries 0, then 3, 2, 1 and 0. If
// none accepts, it restores the old position and returns null, where the forward version can
// return the old item.
itemDef_t* Menu_SetPrevCursorItem(menuDef_t* menu)
{
    if (!menu)
    {
        return nullptr;
    }
    bool wrapped = false;
    int oldCursor = menu->cursorItem;
    if (menu->cursorItem < 0)
    {
        menu->cursorItem = menu->itemCount - 1;
        wrapped = true;
    }
    while (menu->cursorItem > -1)
    {
        menu->cursorItem--;
        if (menu->cursorItem < 0 && !wrapped)
        {
            wrapped = true;
            menu->cursorItem = menu->itemCount - 1;
        }
        if (menu->cursorItem < 0)
        {
            break;
        }
        itemDef_t* item = menu->items[menu->cursorItem];
        if (Item_SetFocus(item, (float)DC->cursorx, (float)DC->cursory))
        {
            Menu_HandleMouseMove(menu, item->window.rect.x + 1.0f, item->window.rect.y + 1.0f);
            return item;
        }
    }
    menu->cursorItem = oldCursor;
    return nullptr;
}

// ---- captures

void Item_StartCapture(itemDef_t* item, int key)
{
    float x = (float)DC->cursorx;
    float y = (float)DC->cursory;
    // Stays null when the press hit no arrow or thumb, and then no capture is set up at all.
    void (*func)(void*) = nullptr;
    switch (item->type)
    {
    case ITEM_TYPE_EDITFIELD:
    case ITEM_TYPE_LISTBOX:
    case ITEM_TYPE_NUMERICFIELD:
    {
        int zone = Item_ListBox_OverLB(item, x, y);
        if (zone & (WINDOW_LB_LEFTARROW | WINDOW_LB_RIGHTARROW))
        {
            // The press itself is still handled by Item_HandleKey straight afterwards; this only
            // schedules the repeats, the first of them more than 500 ms away.
            scrollInfo.nextScrollTime = Item_ClockAfter(DC->realTime, SCROLL_FIRST_DELAY);
            scrollInfo.nextAdjustTime = Item_ClockAfter(DC->realTime, SCROLL_ADJUST_STEP);
            scrollInfo.adjustValue = SCROLL_FIRST_DELAY;
            scrollInfo.scrollKey = key;
            scrollInfo.scrollDir = (zone & WINDOW_LB_LEFTARROW) ? ktrue : kfalse;
            scrollInfo.item = item;
            func = Scroll_ListBox_AutoFunc;
        }
        else if (zone & WINDOW_LB_THUMB)
        {
            func = Scroll_ListBox_ThumbFunc;
        }
        break;
    }
    case ITEM_TYPE_SLIDER:
        if (Item_Slider_OverSlider(item, x, y))
        {
            func = Scroll_Slider_ThumbFunc;
        }
        break;
    default:
        break;
    }
    if (!func)
    {
        return;
    }
    // A drag records where it began, so the list thumb does not move until the cursor differs from
    // that position.
    if (func != Scroll_ListBox_AutoFunc)
    {
        scrollInfo.scrollKey = key;
        scrollInfo.item = item;
        scrollInfo.xStart = x;
        scrollInfo.yStart = y;
    }
    captureFunc = func;
    captureData = &scrollInfo;
    itemCapture = item;
}

void Item_StopCapture(itemDef_t* item)
{
    (void)item;
}

int Item_ClockAfter(int now, int delay)
{
    // a delay below zero is already due: -1 keeps it so for the whole range
    if (delay < 0)
    {
        delay = -1;
    }
    // The sum is made unsigned because the clock may wrap, and signed overflow is undefined. At
    // 2147483600 a delay of 500 gives -2147483196, which Item_ClockPassed still handles correctly.
    return (int)((unsigned)now + (unsigned)delay);
}

int Item_ClockSince(int now, int then)
{
    return (int)((unsigned)now - (unsigned)then);
}

kboolean Item_ClockPassed(int now, int deadline)
{
    // Compares the wrapped difference, never the two times directly, so it holds across a clock
    // wrap while they are less than half the range apart. It is strict: at the deadline itself the
    // answer is kfalse, one millisecond later ktrue.
    return Item_ClockSince(now, deadline) > 0 ? ktrue : kfalse;
}

// the repeat speeds up every 150 ms, from 500 ms down to 20 ms
static void Scroll_AdjustTiming(scrollInfo_t* si)
{
    if (Item_ClockPassed(DC->realTime, si->nextAdjustTime))
    {
        si->nextAdjustTime = Item_ClockAfter(DC->realTime, SCROLL_ADJUST_STEP);
        if (si->adjustValue > SCROLL_FASTEST)
        {
            si->adjustValue -= SCROLL_SPEEDUP;
        }
    }
}

void Scroll_ListBox_AutoFunc(void* p)
{
    scrollInfo_t* si = (scrollInfo_t*)p;
    if (Item_ClockPassed(DC->realTime, si->nextScrollTime))
    {
        // Replays the key that began the capture, so each repeat goes through the same list code
        // as a real press.
        Item_ListBox_HandleKey(si->item, si->scrollKey, ktrue, kfalse);
        // The next repeat counts from now, not from the missed deadline, so a slow frame does not
        // cause a burst of catch-up scrolling.
        si->nextScrollTime = Item_ClockAfter(DC->realTime, si->adjustValue);
    }
    Scroll_AdjustTiming(si);
}

void Scroll_ListBox_ThumbFunc(void* p)
{
    scrollInfo_t* si = (scrollInfo_t*)p;
    itemDef_t* item = si->item;
    listBoxDef_t* list = Item_ListData(item);
    bool horizontal = (item->window.flags & WINDOW_HORIZONTAL) != 0;
    float cursor = horizontal ? (float)DC->cursorx : (float)DC->cursory;
    float* last = horizontal ? &si->xStart : &si->yStart;
    // Only cursor movement along the scroll axis sets the position.
    if (list && cursor != *last)
    {
        kext_t size = horizontal ? (kext_t)item->window.rect.w : (kext_t)item->window.rect.h;
        kext_t start = horizontal ? (kext_t)item->window.rect.x : (kext_t)item->window.rect.y;
        int max = Item_ListBox_MaxScroll(item);
        // Leaves out the two 16 unit arrows and a unit at each end. The thumb's own 16 come off in
        // the division below, leaving the distance it can travel.
        kext_t track = size - 32 - 2;
        // Subtracting 8 keeps the cursor at the thumb's middle. With a top of 100, a height of 200
        // and a largest scroll of 30, the cursor at 200 gives (200 - 117 - 8) * 30 / 150, which is
        // 15.
        int pos =
            Item_TruncInt(((kext_t)cursor - (start + 16 + 1) - 8) * (kext_t)max / (track - 16));
        list->startPos = pos < 0 ? 0 : (pos > max ? max : pos);
        *last = cursor;
    }
    if (Item_ClockPassed(DC->realTime, si->nextScrollTime))
    {
        lastListBoxClickTime = 0;
        Item_ListBox_HandleKey(item, si->scrollKey, ktrue, kfalse);
        si->nextScrollTime = Item_ClockAfter(DC->realTime, si->adjustValue);
    }
    Scroll_AdjustTiming(si);
}

void Scroll_Slider_ThumbFunc(void* p)
{
    scrollInfo_t* si = (scrollInfo_t*)p;
    itemDef_t* item = si->item;
    editFieldDef_t* edit = Item_EditData(item);
    if (!edit || !item->cvar)
    {
        return;
    }
    // The track starts 8 units after the label, or at the item's left edge without one, and is 96
    // wide. This must agree with where the slider is drawn.
    float x0 = item->text ? item->textRect.x + item->textRect.w + 8.0f : item->window.rect.x;
    float c = (float)DC->cursorx;
    // Holding the cursor to the track keeps the value between minVal and maxVal. With a track from
    // 200 and a range of 0 to 10, a cursor at 248 is halfway and gives 5.
    c = c < x0 ? x0 : (c > x0 + 96.0f ? x0 + 96.0f : c);
    float value = edit->minVal + (c - x0) / 96.0f * (edit->maxVal - edit->minVal);
    char text[64];
    Com_sprintf(text, sizeof(text), "%f", value);
    DC->setCVar(item->cvar, text);
}

void Menu_ScrollFeeder(menuDef_t* menu, int feeder, kboolean down)
{
    if (!menu)
    {
        return;
    }
    for (int i = 0; i < menu->itemCount; i++)
    {
        // special is a float, hence the cast. Only the first item with this feeder scrolls, even
        // if several share it.
        if (menu->items[i]->special == (float)feeder)
        {
            Item_ListBox_HandleKey(menu->items[i], down ? K_DOWNARROW : K_UPARROW, ktrue, ktrue);
            return;
        }
    }
}

// ---- keys

void Item_Action(itemDef_t* item)
{
    if (item)
    {
        Item_RunScript(item, nullptr, item->action);
    }
}

// Ends or starts a capture, then offers a press to the item's own handler. A ktrue result makes
// Menu_HandleKey run the item's action and stop there.
kboolean Item_HandleKey(itemDef_t* item, int key, kboolean down)
{
    int realKey = key & ~K_CHAR_FLAG;
    // This comes before the release check because letting go of the button is what normally ends a
    // scroll or drag. Any key ends it, and a press that does so starts no new capture.
    if (itemCapture || captureFunc)
    {
        Item_StopCapture(itemCapture);
        Input_EndCapture();
    }
    else if (down && Input_IsMouseButton(key))
    {
        Item_StartCapture(item, key);
    }
    if (!down)
    {
        return kfalse;
    }
    // The character flag is stripped only for this comparison; the type handlers below receive the
    // key as it came.
    if ((realKey == K_ENTER && item->onEnter) || (realKey == K_ESCAPE && item->onEsc))
    {
        Item_RunScript(item, nullptr, realKey == K_ENTER ? item->onEnter : item->onEsc);
        return ktrue;
    }
    switch (item->type)
    {
    case ITEM_TYPE_CHECKBOX:
    case ITEM_TYPE_TRICHECKBOX:
        return Item_CheckBox_HandleKey(item, key);
    case ITEM_TYPE_LISTBOX:
        return Item_ListBox_HandleKey(item, key, down, kfalse);
    case ITEM_TYPE_OWNERDRAW:
        return Item_OwnerDraw_HandleKey(item, key);
    case ITEM_TYPE_SLIDER:
        return Item_Slider_HandleKey(item, key);
    case ITEM_TYPE_YESNO:
        return Item_YesNo_HandleKey(item, key);
    case ITEM_TYPE_MULTI:
        return Item_Multi_HandleKey(item, key);
    case ITEM_TYPE_BIND:
        return Item_Bind_HandleKey(item, key, down);
    default:
        return kfalse;
    }
}

static bool Input_ItemPassesShow(itemDef_t* item)
{
    // Items without show or hide conditions pass at once, so the cvar test runs only where it has
    // something to decide.
    return !(item->cvarFlags & (CVAR_SHOW | CVAR_HIDE)) || Item_EnableShowViaCvar(item, CVAR_SHOW);
}

// hot keys 1..255; true when a script ran
static bool Input_HotKey(menuDef_t* menu, int key)
{
    if (key < 1 || key > 255)
    {
        return false;
    }
    // Item hot keys take precedence over the menu's own script for the same key, and need no
    // focus. The first matching item that passes its show test ends the search.
    if (menu->itemHotkeyMode)
    {
        for (int i = 0; i < menu->itemCount; i++)
        {
            itemDef_t* item = menu->items[i];
            if (item->hotkey == key && Input_ItemPassesShow(item))
            {
                Item_RunScript(item, nullptr, item->onKey);
                return true;
            }
        }
    }
    // The bound check must stay first, as it protects the onKey lookup.
    if (key < MAX_MENU_KEYS && menu->onKey[key])
    {
        Input_RunMenuScript(menu, menu->onKey[key]);
        return true;
    }
    return false;
}

static void Input_StartEditing(itemDef_t* item)
{
    item->cursorPos = 0;
    g_editingField = ktrue;
    g_editItem = item;
}

static void Input_ActivateFocused(itemDef_t* item, int key)
{
    if (!item)
    {
        return;
    }
    bool field = item->type == ITEM_TYPE_EDITFIELD || item->type == ITEM_TYPE_NUMERICFIELD;
    // These keys act on the focused item wherever the cursor is. The other two mouse buttons,
    // handled below, need the cursor on the item.
    if (key == K_ENTER || key == K_KP_ENTER || key == K_MOUSE3)
    {
        if (field)
        {
            Input_StartEditing(item);
        }
        else
        {
            Item_Action(item);
        }
        return;
    }
    float x = (float)DC->cursorx;
    float y = (float)DC->cursory;
    if (field)
    {
        if (Item_UnderCursor(item))
        {
            editFieldDef_t* edit = Item_EditData(item);
            if (edit)
            {
                // A click starts editing at the beginning of the text, so the view is scrolled
                // back to match cursorPos 0.
                edit->paintOffset = 0;
            }
            Input_StartEditing(item);
        }
    }
    else if (item->type == ITEM_TYPE_TEXT)
    {
        if (Rect_ContainsPoint(Item_CorrectedTextRect(item), x, y))
        {
            Item_Action(item);
        }
    }
    else if (Rect_ContainsPoint(&item->window.rect, x, y))
    {
        Item_Action(item);
    }
}

static bool Input_Developer(void)
{
    return DC->getCVarValue("developer") != 0.0f;
}

static void Input_FixedKey(menuDef_t* menu, itemDef_t* item, int key)
{
    switch (key)
    {
    case K_TAB:
        if (DC->keyIsDown && DC->keyIsDown(K_SHIFT))
        {
            Menu_SetPrevCursorItem(menu);
        }
        else
        {
            Menu_SetNextCursorItem(menu);
        }
        break;
    case K_DOWNARROW:
    case K_KP_DOWNARROW:
        Menu_SetNextCursorItem(menu);
        break;
    case K_UPARROW:
    case K_KP_UPARROW:
        Menu_SetPrevCursorItem(menu);
        break;
    case K_ENTER:
    case K_KP_ENTER:
    case K_MOUSE3:
    case K_MOUSE1:
    case K_MOUSE2:
        Input_ActivateFocused(item, key);
        break;
    case K_ESCAPE:
        // Escape must not close the menu while a key binding is waiting for its key.
        if (!g_waitingForKey && menu->onESC)
        {
            Input_RunMenuScript(menu, menu->onESC);
        }
        break;
    case K_F11:
        if (Input_Developer())
        {
            debugMode = debugMode ? kfalse : ktrue;
        }
        break;
    case K_F12:
        if (Input_Developer() && DC->executeText)
        {
            DC->executeText(EXEC_APPEND, "screenshot\n");
        }
        break;
    default:
        break;
    }
}

// Steps of a key press that come before the menu's items; true when the key is used up.
static bool Input_PressBeforeItems(menuDef_t* menu, int key)
{
    if ((key == K_ENTER || key == K_KP_ENTER) && menu && menu->onEnter)
    {
        Input_RunMenuScript(menu, menu->onEnter);
        return true;
    }
    if (g_waitingForKey)
    {
        if (g_bindItem)
        {
            Item_Bind_HandleKey(g_bindItem, key, ktrue);
        }
        return true;
    }
    if (g_editingField && g_editItem)
    {
        // The field returns false when editing is over, and the key that ended it goes no further.
        if (!Item_TextField_HandleKey(g_editItem, key))
        {
            Input_EndEditing();
            return true;
        }
        if (Input_IsMouseButton(key))
        {
            // Editing must end first, because Menu_HandleMouseMove does nothing while it is on.
            // The press is not used up, so the same click can act on the item now under the
            // cursor.
            Input_EndEditing();
            Input_ReprocessMouse();
        }
        else if (key == K_UPARROW || key == K_DOWNARROW || key == K_TAB)
        {
            // These keys would otherwise also move the focus through Input_FixedKey while the
            // field is being edited.
            return true;
        }
    }
    if (!menu)
    {
        return true;
    }
    // Popups are exempt, so a click outside one is still handled by the popup itself.
    if (Input_IsMouseButton(key) && !(menu->window.flags & WINDOW_POPUP) && !inOOBClick &&
        !Rect_ContainsPoint(&menu->window.rect, (float)DC->cursorx, (float)DC->cursory))
    {
        inOOBClick = true;
        Menus_HandleOOBClick(menu, key, ktrue);
        inOOBClick = false;
        return true;
    }
    return false;
}

// Routes one key event through hover, the steps before the items, the focused item, hot keys and
// fixed keys, in that order. Releases go only as far as the focused item, which needs them to end
// a capture.
void Menu_HandleKey(menuDef_t* menu, int key, kboolean down)
{
    if (menu)
    {
        // Bringing hover and focus up to date first makes a click act on the item under the cursor
        // now, not the one from the last mouse move.
        Menu_HandleMouseMove(menu, (float)DC->cursorx, (float)DC->cursory);
    }
    if (down && Input_PressBeforeItems(menu, key))
    {
        return;
    }
    if (!menu)
    {
        return;
    }
    itemDef_t* item = nullptr;
    for (int i = 0; i < menu->itemCount; i++)
    {
        if (menu->items[i]->window.flags & WINDOW_HASFOCUS)
        {
            // There is no break, so if several items carry the focus flag the last one gets the
            // key.
            item = menu->items[i];
        }
    }
    if (item && Item_HandleKey(item, key, down))
    {
        Item_Action(item);
        return;
    }
    if (!down || Input_HotKey(menu, key))
    {
        return;
    }
    Input_FixedKey(menu, item, key);
}

// an active item of the menu under the cursor
static bool Input_ActiveItemAt(menuDef_t* menu, float x, float y)
{
    for (int i = 0; i < menu->itemCount; i++)
    {
        itemDef_t* item = menu->items[i];
        if (!Item_IsVisibleOrForced(item) || (item->window.flags & WINDOW_DECORATION) ||
            !Rect_ContainsPoint(&item->window.rect, x, y))
        {
            continue;
        }
        // A text item counts only where its text is drawn, so a click in the empty part of its
        // rectangle does not activate the menu.
        if (item->type == ITEM_TYPE_TEXT && item->text &&
            !Rect_ContainsPoint(Item_CorrectedTextRect(item), x, y))
        {
            continue;
        }
        return true;
    }
    return false;
}

static void Input_StopWindowCinematic(Window* w)
{
    if (w->style == WINDOW_STYLE_CINEMATIC && w->cinematic >= 0)
    {
        if (DC->stopCinematic)
        {
            DC->stopCinematic(w->cinematic);
        }
        // Marks the handle as gone, so a later call does not stop the same cinematic twice.
        w->cinematic = -1;
    }
}

static void Input_StopAllCinematics(void)
{
    for (int i = 0; i < Menu_Count(); i++)
    {
        menuDef_t* menu = &Menus[i];
        Input_StopWindowCinematic(&menu->window);
        for (int j = 0; j < menu->itemCount; j++)
        {
            itemDef_t* item = menu->items[j];
            Input_StopWindowCinematic(&item->window);
            if (item->type == ITEM_TYPE_OWNERDRAW && DC->stopCinematic)
            {
                // Owner-drawn items are identified to the host by their negated ownerDraw number
                // instead of a handle, which keeps them apart from the non-negative handles
                // stopped above.
                DC->stopCinematic(-item->window.ownerDraw);
            }
        }
    }
}

// Handles a click outside the menu: closes it if it asks for that, passes the click to shown menus
// with an active item under the cursor, unpauses when nothing is left showing, and stops
// cinematics in every menu.
void Menus_HandleOOBClick(menuDef_t* menu, int key, kboolean down)
{
    if (!menu)
    {
        return;
    }
    if (down && (menu->window.flags & WINDOW_OOB_CLICK))
    {
        // The close script runs while the menu is still marked visible; the flags are cleared
        // afterwards.
        Menu_RunCloseScript(menu);
        menu->window.flags &= ~(WINDOW_MOUSEOVER | WINDOW_HASFOCUS | WINDOW_VISIBLE);
    }
    float x = (float)DC->cursorx;
    float y = (float)DC->cursory;
    for (int i = 0; i < Menu_Count(); i++)
    {
        menuDef_t* other = &Menus[i];
        if (!Input_MenuShown(other) || !Rect_ContainsPoint(&other->window.rect, x, y) ||
            !Input_ActiveItemAt(other, x, y))
        {
            continue;
        }
        menu->window.flags &= ~(WINDOW_HASFOCUS | WINDOW_MOUSEOVER);
        // The other menu is given focus before the key, and its hover is updated first so the
        // click finds the right item.
        other->window.flags |= WINDOW_VISIBLE | WINDOW_HASFOCUS;
        Menu_HandleMouseMove(other, x, y);
        Menu_HandleKey(other, key, down);
    }
    // The count is taken after the click has been passed on, because the scripts it ran may have
    // opened or closed menus.
    if (Display_VisibleMenuCount() == 0 && DC->Pause)
    {
        DC->Pause(kfalse);
    }
    Input_StopAllCinematics();
}
