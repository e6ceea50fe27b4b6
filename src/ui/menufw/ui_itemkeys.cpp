// Key handling by item type: list boxes (stepping, paging, scroll-bar and element clicks,
// double clicks, context menus), check boxes, yes/no and multi choices, sliders, editing a
// cvar's text in insert or overstrike mode, and capturing a key for a binding.
#include <cmath>
#include <cstring>

#include "ui_keycodes.h"
#include "ui_paint_local.h"

// Turns a key on a menu item into a new cvar value, list position or key binding. List keys work
// on metrics read once per key, then pass through a step, page or click path that changes startPos
// and the two cursorPos fields. Text editing rereads the cvar on each key and writes it back after
// a change, so between keys the item keeps its caret and paint offset, not the text. Binding takes
// two keys, with g_waitingForKey and g_bindItem holding the state between them: one starts the
// wait, a later one is stored.
#define DOUBLE_CLICK_TIME 300
#define EDIT_BUFFER       1024
// Insert mode stops at this length, far below EDIT_BUFFER, so moving the tail up by one byte
// cannot run past the buffer.
#define EDIT_INSERT_LIMIT 255
// Tested together with WINDOW_LB_THUMB in List_Click: with either bit set the click does not count
// as a click on a row.
#define LIST_SCROLLBAR    0x40000000

// Holds a deadline, not the time of the last click: List_ElementClick sets it to the click's time
// plus DOUBLE_CLICK_TIME. The list boxes share this one value.
int lastListBoxClickTime;

static bool Keys_Activation(int key)
{
    return key == K_MOUSE1 || key == K_MOUSE2 || key == K_MOUSE3 || key == K_ENTER;
}

// ---- list boxes

typedef struct
{
    int count;
    // The largest startPos that still fills the view, 0 when all rows fit.
    int max;
    int view;
} listMetrics_t;

// The result is a copy, so a feeder callback that changes the row count during a key does not
// alter the limits that key works with.
static listMetrics_t List_Metrics(itemDef_t* item)
{
    listMetrics_t m;
    m.count = DC->feederCount ? DC->feederCount(item->special) : 0;
    m.view = Item_ListBox_View(item);
    m.max = Item_ListBox_MaxScroll(item);
    return m;
}

// a row some rows from another, taken wide: never before the first row
static int List_RowFrom(int row, long long rows)
{
    long long index = (long long)row + rows;
    // Row 3 moved by -10 gives -7 and so 0; the upper end is held to the int range here, and to
    // the row count by the callers.
    return index < 0 ? 0 : VKR_HoldToInt(index);
}

// Moves the selection to a row, scrolls just far enough to show it, then tells the feeder. The
// scrolling comes first, so startPos already fits the new row when feederSelection runs.
static void List_Select(itemDef_t* item, listBoxDef_t* list, const listMetrics_t* m, int index,
                        bool down)
{
    if (index < list->startPos)
    {
        list->startPos = index;
    }
    // An upward move was already stopped at row 0 by List_RowFrom, so the end of the list matters
    // for downward moves alone.
    if (down && index >= m->count)
    {
        index = m->count - 1;
    }
    // With startPos 0 and a view of 10, row 10 is one past the last visible row, so startPos
    // becomes 10 - 10 + 1 = 1. The sum is taken wide because the view can be as large as INT_MAX.
    if ((long long)index >= (long long)list->startPos + m->view)
    {
        list->startPos = VKR_HoldToInt((long long)index - m->view + 1);
    }
    // Both cursors are set together because List_ElementClick recognises a click on the selected
    // row by their being equal.
    list->cursorPos = index;
    item->cursorPos = index;
    if (DC->feederSelection)
    {
        DC->feederSelection(item->special, index);
    }
}

static int List_Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// Moves the named menu to the mouse before activating it, so it opens where the click was; a name
// that matches no menu does nothing.
static void List_OpenContextMenu(itemDef_t* item, listBoxDef_t* list)
{
    menuDef_t* menu = Menus_FindByName(list->contextMenu);
    if (!menu)
    {
        return;
    }
    menu->window.rect.x = (float)DC->cursorx;
    menu->window.rect.y = (float)DC->cursory;
    Menu_UpdatePosition(menu);
    Menus_ActivateByName(list->contextMenu, ktrue);
    (void)item;
}

// Compares the clicked row in list->cursorPos with the selected row in item->cursorPos. The order
// matters: the double-click test needs both the old deadline and the old selection, and the steps
// after it overwrite them.
static void List_ElementClick(itemDef_t* item, listBoxDef_t* list, const listMetrics_t* m, int key)
{
    if (list->cursorPos >= m->count)
    {
        list->cursorPos = m->count - 1;
    }
    // A click at 1000 sets the deadline to 1300, so a click on the same row at 1200 is 100 early
    // and runs the script, while one at 1300 does not.
    if (list->cursorPos == item->cursorPos &&
        Item_ClockSince(DC->realTime, lastListBoxClickTime) < 0 && list->doubleClick)
    {
        Item_RunScript(item, nullptr, list->doubleClick);
    }
    lastListBoxClickTime = Item_ClockAfter(DC->realTime, DOUBLE_CLICK_TIME);
    // The feeder hears of a selection when the row changes; a repeated click on the same row skips
    // this and goes straight to the button handling.
    if (list->cursorPos != item->cursorPos)
    {
        item->cursorPos = list->cursorPos;
        if (DC->feederSelection)
        {
            DC->feederSelection(item->special, item->cursorPos);
        }
    }
    // The row is selected by now, so a context menu opens with the clicked row as the current one.
    if (key == K_MOUSE2 && list->contextMenu)
    {
        List_OpenContextMenu(item, list);
    }
    else if (key == K_MOUSE1 && DC->feederSelectionClick)
    {
        DC->feederSelectionClick(item);
    }
}

static void List_Click(itemDef_t* item, listBoxDef_t* list, const listMetrics_t* m, int key)
{
    // The flags are read after this call, so the branches below work with what it leaves for the
    // current mouse position.
    Item_ListBox_MouseEnter(item, (float)DC->cursorx, (float)DC->cursory, ktrue);
    int flags = item->window.flags;
    if (flags & WINDOW_LB_LEFTARROW)
    {
        list->startPos = List_Clamp(list->startPos - 1, 0, list->startPos);
    }
    else if (flags & WINDOW_LB_RIGHTARROW)
    {
        // Comparing before adding keeps startPos from passing the maximum, and brings back a
        // startPos left beyond it after the list shrank.
        list->startPos = list->startPos >= m->max ? m->max : list->startPos + 1;
    }
    else if (flags & WINDOW_LB_PGUP)
    {
        list->startPos = List_RowFrom(list->startPos, -(long long)m->view);
    }
    else if (flags & WINDOW_LB_PGDN)
    {
        // From startPos 5 with a view of 10 and a maximum of 12, the sum 15 is cut to 12, so the
        // last page stays full.
        long long pos = (long long)list->startPos + m->view;
        list->startPos = pos > m->max ? m->max : VKR_HoldToInt(pos);
    }
    else if (!(flags & (WINDOW_LB_THUMB | LIST_SCROLLBAR)))
    {
        List_ElementClick(item, list, m, key);
    }
}

// -1 back, 1 forward, 0 for a key that does not step
static int List_StepDirection(const itemDef_t* item, int key)
{
    if (item->window.flags & WINDOW_HORIZONTAL)
    {
        if (key == K_LEFTARROW || key == K_KP_LEFTARROW)
            return -1;
        if (key == K_RIGHTARROW || key == K_KP_RIGHTARROW)
            return 1;
        return 0;
    }
    // The mouse wheel steps vertical lists alone; in a horizontal list it yields 0 and the key
    // ends up unhandled.
    if (key == K_UPARROW || key == K_KP_UPARROW || key == K_MWHEELUP)
        return -1;
    if (key == K_DOWNARROW || key == K_KP_DOWNARROW || key == K_MWHEELDOWN)
        return 1;
    return 0;
}

// A list that is not selectable scrolls by one element; any other moves its selection by one row
// and lets List_Select do the scrolling.
static void List_Step(itemDef_t* item, listBoxDef_t* list, const listMetrics_t* m, int dir)
{
    if (list->notselectable)
    {
        if (dir < 0)
        {
            list->startPos = list->startPos - 1 < 0 ? 0 : list->startPos - 1;
            return;
        }
        // A horizontal list may scroll until its last element comes first, a vertical one until
        // the last page is full. With 20 elements and a view of 8 the limits are 19 and 12.
        int limit = (item->window.flags & WINDOW_HORIZONTAL) ? m->count - 1 : m->max;
        // at most the limit, so a start left past it comes back; never below 0 (empty list)
        list->startPos =
            List_Clamp(VKR_HoldToInt((long long)list->startPos + 1), 0, limit < 0 ? 0 : limit);
        return;
    }
    List_Select(item, list, m, List_RowFrom(item->cursorPos, dir), dir > 0);
}

static void List_Page(itemDef_t* item, listBoxDef_t* list, const listMetrics_t* m, bool down)
{
    // A page is the number of whole elements in view. A selection on row 4 with a view of 10 goes
    // to row 14, and from startPos 0 the list scrolls to 14 - 10 + 1 = 5.
    long long rows = down ? (long long)m->view : -(long long)m->view;
    if (list->notselectable)
    {
        list->startPos = List_Clamp(List_RowFrom(list->startPos, rows), 0, m->max);
        return;
    }
    List_Select(item, list, m, List_RowFrom(item->cursorPos, rows), down);
}

// Returns ktrue for a key the list understands even when it is already at its end and nothing
// moves.
kboolean Item_ListBox_HandleKey(itemDef_t* item, int key, kboolean down, kboolean force)
{
    (void)down;
    listBoxDef_t* list = item ? Item_ListData(item) : nullptr;
    if (!list)
    {
        return kfalse;
    }
    // Without force the item needs both the mouse over it and the focus; force skips the two
    // checks.
    if (!force && !(Item_UnderCursor(item) && (item->window.flags & WINDOW_HASFOCUS)))
    {
        return kfalse;
    }
    listMetrics_t m = List_Metrics(item);
    int dir = List_StepDirection(item, key);
    if (dir != 0)
    {
        List_Step(item, list, &m, dir);
        return ktrue;
    }
    switch (key)
    {
    case K_MOUSE1:
    case K_MOUSE2:
        List_Click(item, list, &m, key);
        return ktrue;
    case K_PGDN:
    case K_KP_PGDN:
        List_Page(item, list, &m, true);
        return ktrue;
    case K_PGUP:
    case K_KP_PGUP:
        List_Page(item, list, &m, false);
        return ktrue;
    case K_HOME:
    case K_KP_HOME:
        // Home and End scroll the view and leave the selected row as it was, unlike the paging
        // keys.
        list->startPos = 0;
        return ktrue;
    case K_END:
    case K_KP_END:
        list->startPos = m.max;
        return ktrue;
    default:
        return kfalse;
    }
}

// ---- toggles and choices

static bool Keys_ChoiceReady(itemDef_t* item, int key)
{
    // The shared gate of the check box, yes/no and multi handlers. The cvar test belongs here
    // because they pass item->cvar on without looking at it again.
    return Item_UnderCursor(item) && (item->window.flags & WINDOW_HASFOCUS) && item->cvar &&
           Keys_Activation(key);
}

static void Keys_SetCvarInt(const itemDef_t* item, int value)
{
    char text[32];
    Com_sprintf(text, sizeof(text), "%i", value);
    DC->setCVar(item->cvar, text);
}

kboolean Item_CheckBox_HandleKey(itemDef_t* item, int key)
{
    if (!Keys_ChoiceReady(item, key))
    {
        return kfalse;
    }
    // The key counts as handled although the cvar keeps its value, so it does not go on to other
    // handling.
    if (item->cvarFlags & CVAR_NOTOGGLE)
    {
        return ktrue;
    }
    float value = DC->getCVarValue(item->cvar);
    if (item->type == ITEM_TYPE_TRICHECKBOX)
    {
        // Three states run 0, 1, 2 and back to 0: from 2 the sum is 3, which wraps.
        int next = Item_TruncInt((kext_t)value + 1);
        Keys_SetCvarInt(item, next >= 3 ? 0 : next);
    }
    else
    {
        // Any non-zero value, 5 for instance, turns into 0, and 0 turns into 1.
        Keys_SetCvarInt(item, value == 0.0f);
    }
    return ktrue;
}

kboolean Item_YesNo_HandleKey(itemDef_t* item, int key)
{
    if (!Keys_ChoiceReady(item, key))
    {
        return kfalse;
    }
    if (!(item->cvarFlags & CVAR_NOTOGGLE))
    {
        Keys_SetCvarInt(item, DC->getCVarValue(item->cvar) == 0.0f);
    }
    return ktrue;
}

int Item_Multi_CountSettings(itemDef_t* item)
{
    multiDef_t* multi = Item_MultiData(item);
    return multi ? multi->count : 0;
}

static int Multi_Entries(const multiDef_t* multi)
{
    // Multi_Match and the key handler go by this held number rather than the raw count, so their
    // indexes stay below MAX_MULTI_CVARS.
    return multi->count < MAX_MULTI_CVARS ? multi->count : MAX_MULTI_CVARS;
}

// the index of the entry matching the cvar, or -1
static int Multi_Match(itemDef_t* item, const multiDef_t* multi)
{
    int entries = Multi_Entries(multi);
    if (multi->strDef)
    {
        char text[1024];
        Item_CvarText(item, text, sizeof(text));
        for (int i = 0; i < entries; i++)
        {
            // Letter case is ignored, and an entry without a string can never match.
            if (multi->cvarStr[i] && !K_stricmp(text, multi->cvarStr[i]))
            {
                return i;
            }
        }
        return -1;
    }
    float value = Item_CvarValue(item);
    for (int i = 0; i < entries; i++)
    {
        // NaN equals nothing, so without its own test it would find no entry; here it takes the
        // first one.
        if (std::isnan(value) || value == multi->cvarValue[i])
        {
            return i;
        }
    }
    return -1;
}

int Item_Multi_FindCvarByValue(itemDef_t* item)
{
    multiDef_t* multi = Item_MultiData(item);
    if (!multi)
    {
        return 0;
    }
    int index = Multi_Match(item, multi);
    // An unlisted value counts as entry 0. With three entries a forward key then sets entry 1, and
    // K_MOUSE2 sets entry 2.
    return index < 0 ? 0 : index;
}

// Picks the text to show in order: the matching entry's label, then the item's own undefinedStr,
// then a fixed word. A matching entry with no label falls through like a missing match.
const char* Item_Multi_Setting(itemDef_t* item)
{
    multiDef_t* multi = Item_MultiData(item);
    if (!multi)
    {
        return "None Defined";
    }
    int index = Multi_Match(item, multi);
    if (index >= 0 && multi->cvarList[index])
    {
        return multi->cvarList[index];
    }
    if (multi->undefinedStr)
    {
        return multi->undefinedStr;
    }
    return multi->count > 0 ? "Custom" : "None Defined";
}

kboolean Item_Multi_HandleKey(itemDef_t* item, int key)
{
    multiDef_t* multi = Item_MultiData(item);
    if (!multi || !Keys_ChoiceReady(item, key))
    {
        return kfalse;
    }
    int entries = Multi_Entries(multi);
    if (entries < 1)
    {
        return ktrue;
    }
    int current = Item_Multi_FindCvarByValue(item);
    // The right button steps back and the other activation keys forward; stepping off either end
    // wraps to the other.
    current += key == K_MOUSE2 ? -1 : 1;
    if (current < 0)
    {
        current = entries - 1;
    }
    else if (current >= entries)
    {
        current = 0;
    }
    if (multi->strDef)
    {
        DC->setCVar(item->cvar, multi->cvarStr[current] ? multi->cvarStr[current] : "");
        return ktrue;
    }
    float value = multi->cvarValue[current];
    char text[64];
    // Whole numbers are written without decimals, 3 as "3" and 0.5 as "0.500000". The size test
    // keeps the cast within int, since converting a larger float is undefined.
    if (value == floorf(value) && fabsf(value) < 2147483648.0f)
    {
        Com_sprintf(text, sizeof(text), "%i", (int)value);
    }
    else
    {
        Com_sprintf(text, sizeof(text), "%f", value);
    }
    DC->setCVar(item->cvar, text);
    return ktrue;
}

kboolean Item_Slider_HandleKey(itemDef_t* item, int key)
{
    editFieldDef_t* edit = Item_EditData(item);
    if (!(item->window.flags & WINDOW_HASFOCUS) || !item->cvar || !Item_UnderCursor(item) ||
        !Keys_Activation(key) || !edit)
    {
        return kfalse;
    }
    // This start and the width of 96 must agree with Slider_Start and SLIDER_WIDTH in the painter,
    // or clicks would not match the drawn thumb.
    float x0 = item->text ? item->textRect.x + item->textRect.w + 8.0f : item->window.rect.x;
    float x = (float)DC->cursorx;
    float y = (float)DC->cursory;
    // The 6 units before the bar are half the thumb's width, so the thumb can still be grabbed at
    // the lowest value.
    if (!(x > x0 - 6.0f && x < x0 + 96.0f && y > item->window.rect.y &&
          y < item->window.rect.y + item->window.rect.h))
    {
        return kfalse;
    }
    // A click 48 units along the bar is halfway, so a range of 0 to 10 gives 5.
    float value = edit->minVal + (x - x0) / 96.0f * (edit->maxVal - edit->minVal);
    char text[64];
    Com_sprintf(text, sizeof(text), "%f", value);
    DC->setCVar(item->cvar, text);
    return ktrue;
}

kboolean Item_OwnerDraw_HandleKey(itemDef_t* item, int key)
{
    if (item && DC->ownerDrawHandleKey)
    {
        // The address of special is passed, so the callback can change the item's value in place.
        return DC->ownerDrawHandleKey(item->window.ownerDraw, item->window.ownerDrawFlags,
                                      &item->special, key);
    }
    return kfalse;
}

// ---- edit fields

typedef struct
{
    char text[EDIT_BUFFER];
    int len;     // the editable length: the text's, at most maxChars
    int textLen; // the whole text's: a longer value keeps its tail
    int maxChars;
    // Zero means that the painted width is unlimited and the caret keys do not scroll to the
    // right.
    int maxPaintChars;
    // Points into the field's own edit data, which is how the scroll position lasts from one key
    // to the next.
    int* paintOffset;
} editState_t;

// Gives paintOffset a valid target for an item without edit data; it is set back to 0 on each key.
static int editSpareOffset;

static bool Edit_IsNumericChar(int c)
{
    // Digits and the point pass; a minus sign does not.
    return (c >= '0' && c <= '9') || c == '.';
}

// A typed character; false when it ends editing (a numeric field refusing it).
static bool Edit_Character(itemDef_t* item, editState_t* e, int c)
{
    if (c == 8)
    {
        if (item->cursorPos > 0)
        {
            // The count takes in the terminator. In "abcd" with the caret at 2, three bytes move
            // down by one, leaving "acd" and the caret at 1.
            memmove(e->text + item->cursorPos - 1, e->text + item->cursorPos,
                    (size_t)(e->textLen - item->cursorPos + 1));
            item->cursorPos--;
            if (item->cursorPos < *e->paintOffset)
            {
                (*e->paintOffset)--;
            }
        }
        DC->setCVar(item->cvar, e->text);
        return true;
    }
    if (c < 32)
    {
        return true;
    }
    if (item->type == ITEM_TYPE_NUMERICFIELD && !Edit_IsNumericChar(c))
    {
        return false;
    }
    // With no callback to ask, typing overwrites.
    bool overstrike = !DC->getOverstrikeMode || DC->getOverstrikeMode();
    if (!overstrike)
    {
        // the text never grows past the insert limit, however long the cvar was
        if (e->len >= EDIT_INSERT_LIMIT || (e->maxChars && e->len >= e->maxChars))
        {
            return true;
        }
        // Opens a gap at the caret. Getting here means the text is within maxChars and below the
        // insert limit, so len equals textLen and the longer text fits.
        memmove(e->text + item->cursorPos + 1, e->text + item->cursorPos,
                (size_t)(e->textLen - item->cursorPos + 1));
    }
    else if ((e->maxChars && item->cursorPos >= e->maxChars) || item->cursorPos >= EDIT_BUFFER - 2)
    {
        return true;
    }
    // Typing at the end replaces the terminator, so a new one is written first, one place further
    // on.
    if (item->cursorPos == e->textLen && overstrike)
    {
        e->text[item->cursorPos + 1] = '\0';
    }
    e->text[item->cursorPos] = (char)c;
    DC->setCVar(item->cvar, e->text);
    int oldCursor = item->cursorPos;
    if (item->cursorPos <= e->len)
    {
        item->cursorPos++;
    }
    if (e->maxPaintChars && oldCursor >= e->maxPaintChars)
    {
        (*e->paintOffset)++;
    }
    return true;
}

static void Edit_RemoveAtCaret(itemDef_t* item, editState_t* e)
{
    if (item->cursorPos < e->len)
    {
        // Closes the gap with the terminator included: "abcd" with the caret at 1 becomes "acd".
        // Any tail past maxChars moves down too.
        memmove(e->text + item->cursorPos, e->text + item->cursorPos + 1,
                (size_t)(e->textLen - item->cursorPos));
        DC->setCVar(item->cvar, e->text);
    }
}

// Caret and editing keys; true when the key was one of them.
static bool Edit_CaretKey(itemDef_t* item, editState_t* e, int key)
{
    switch (key)
    {
    case K_LEFTARROW:
    case K_KP_LEFTARROW:
        if (item->cursorPos > 0)
        {
            item->cursorPos--;
        }
        if (item->cursorPos < *e->paintOffset)
        {
            (*e->paintOffset)--;
        }
        return true;
    case K_RIGHTARROW:
    case K_KP_RIGHTARROW:
        // At the right edge caret and view move together: with 10 painted characters and offset 0,
        // a caret at 10 goes to 11 and the offset to 1.
        if (e->maxPaintChars && item->cursorPos >= *e->paintOffset + e->maxPaintChars &&
            item->cursorPos < e->len)
        {
            item->cursorPos++;
            (*e->paintOffset)++;
        }
        else if (item->cursorPos < e->len)
        {
            item->cursorPos++;
        }
        return true;
    case K_INS:
    case K_KP_INS:
        if (DC->setOverstrikeMode && DC->getOverstrikeMode)
        {
            DC->setOverstrikeMode(DC->getOverstrikeMode() ? kfalse : ktrue);
        }
        return true;
    case K_DEL:
    case K_KP_DEL:
        Edit_RemoveAtCaret(item, e);
        return true;
    case K_HOME:
    case K_KP_HOME:
        item->cursorPos = 0;
        *e->paintOffset = 0;
        return true;
    case K_END:
    case K_KP_END:
        // The end is that of the editable part. With 30 characters and 10 painted, the offset
        // becomes 20, showing the last ten.
        item->cursorPos = e->len;
        if (e->maxPaintChars && e->len > e->maxPaintChars)
        {
            *e->paintOffset = e->len - e->maxPaintChars;
        }
        return true;
    default:
        return false;
    }
}

// Returns kfalse for Enter and Escape, after running the accept script for Enter, and ktrue for
// the rest so that editing goes on.
static kboolean Edit_NavigationKey(itemDef_t* item, int key)
{
    menuDef_t* menu = Item_Menu(item);
    itemDef_t* next = nullptr;
    switch (key)
    {
    case K_TAB:
    case K_DOWNARROW:
    case K_KP_DOWNARROW:
        next = Menu_SetNextCursorItem(menu);
        break;
    case K_UPARROW:
    case K_KP_UPARROW:
        next = Menu_SetPrevCursorItem(menu);
        break;
    case K_ENTER:
    case K_KP_ENTER:
        Item_RunScript(item, nullptr, item->onAccept);
        return kfalse;
    case K_ESCAPE:
        return kfalse;
    default:
        return ktrue;
    }
    // Editing passes to the neighbour if that is a text field too; otherwise g_editItem stays as
    // it is.
    if (next && (next->type == ITEM_TYPE_EDITFIELD || next->type == ITEM_TYPE_NUMERICFIELD))
    {
        g_editItem = next;
    }
    return ktrue;
}

kboolean Item_TextField_HandleKey(itemDef_t* item, int key)
{
    if (!item || !item->cvar)
    {
        return kfalse;
    }
    // Static to keep the 1024-byte buffer off the stack; its contents are set up again on each
    // call.
    static editState_t e;
    editFieldDef_t* edit = Item_EditData(item);
    Item_CvarText(item, e.text, sizeof(e.text));
    e.maxChars = edit ? edit->maxChars : 0;
    e.maxPaintChars = edit ? edit->maxPaintChars : 0;
    editSpareOffset = 0;
    e.paintOffset = edit ? &edit->paintOffset : &editSpareOffset;
    e.textLen = (int)strlen(e.text);
    // A value of 20 characters with maxChars 8 gives len 8 and textLen 20, so the caret stays in
    // the first 8 and the other 12 survive the edit.
    e.len = e.maxChars > 0 && e.textLen > e.maxChars ? e.maxChars : e.textLen;
    // The cvar may have become shorter since the last key, and the caret is used as an index into
    // the text below.
    if (item->cursorPos < 0 || item->cursorPos > e.len)
    {
        item->cursorPos = 0;
    }
    if (key & K_CHAR_FLAG)
    {
        int c = key & ~K_CHAR_FLAG;
        // Backspace and control characters end here, so they never reach Edit_NavigationKey as key
        // codes.
        if (c == 8 || c < 32)
        {
            Edit_Character(item, &e, c);
            return ktrue;
        }
        if (!Edit_Character(item, &e, c & 0xff))
        {
            return kfalse;
        }
        key = c;
    }
    else if (Edit_CaretKey(item, &e, key))
    {
        return ktrue;
    }
    return Edit_NavigationKey(item, key);
}

// ---- binds

static void Bind_Unset(int* key)
{
    // A slot of -1 holds no key, so there is no binding to remove.
    if (*key != -1 && DC->setBinding)
    {
        DC->setBinding(*key, "");
    }
    *key = -1;
}

// Gives a key to one action. It is first taken from every row, so no two actions share it, and
// then stored with bind1 filled before bind2.
static void Bind_TakeKey(int id, int key)
{
    for (int i = 0; i < g_bindingCount; i++)
    {
        bind_t* row = &g_bindings[i];
        // bind2 is tested first: if both slots held the key, moving bind2 up before clearing it
        // would bring the key back into bind1.
        if (row->bind2 == key)
        {
            row->bind2 = -1;
        }
        if (row->bind1 == key)
        {
            row->bind1 = row->bind2;
            row->bind2 = -1;
        }
    }
    bind_t* row = &g_bindings[id];
    if (row->bind1 == -1)
    {
        row->bind1 = key;
    }
    else if (row->bind2 != -1)
    {
        // A third key replaces both old ones: a row holding A and B that receives C ends up with C
        // alone.
        Bind_Unset(&row->bind1);
        Bind_Unset(&row->bind2);
        row->bind1 = key;
    }
    else
    {
        row->bind2 = key;
    }
}

kboolean Item_Bind_HandleKey(itemDef_t* item, int key, kboolean down)
{
    // First stage: with no wait under way, Enter or the left button over the item starts one. Keys
    // arriving during the wait skip this block and are captured below.
    if (item && Item_UnderCursor(item) && !g_waitingForKey)
    {
        if (down && (key == K_ENTER || key == K_MOUSE1))
        {
            g_waitingForKey = ktrue;
            g_bindItem = item;
            return ktrue;
        }
        return kfalse;
    }
    if (!g_waitingForKey || !g_bindItem || !item)
    {
        return kfalse;
    }
    // Character events are swallowed and the wait goes on, so a typed character is not stored as a
    // key.
    if (key & K_CHAR_FLAG)
    {
        return ktrue;
    }
    // Escape leaves the wait with the bindings untouched, which also means it cannot be bound
    // here.
    if (key == K_ESCAPE)
    {
        g_waitingForKey = kfalse;
        g_bindItem = nullptr;
        return ktrue;
    }
    if (key == K_CONSOLE)
    {
        return ktrue;
    }
    int id = BindingIDFromName(item->cvar);
    if (id != -1)
    {
        if (key == K_BACKSPACE)
        {
            Bind_Unset(&g_bindings[id].bind1);
            Bind_Unset(&g_bindings[id].bind2);
        }
        else
        {
            Bind_TakeKey(id, key);
        }
    }
    // Comes after the table is updated, so the new slots are in place when it runs. An unknown
    // binding name also gets here, and the wait still ends.
    Controls_SetConfig(ktrue);
    g_waitingForKey = kfalse;
    g_bindItem = nullptr;
    return ktrue;
}
