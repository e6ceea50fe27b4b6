// The menu registry: lookups by name, activation and closing with the modal stack of 16,
// item show, hide, fades, transitions and orbits as they are started, feeder selection
// and the caching of menu media. Names compare without regard to case; the first menu in
// array order wins.
#include <cmath>
#include <cstring>

#include "k_ext.h"
#include "ui_shared.h"

// Keeps the loaded menus in one array, of which the first menuCount entries are live, and moves
// visibility and focus between them through window flags. Activating a menu takes focus from the
// others, runs its open script and stops running cinematics; opening a modal one also pushes the
// previously focused menu, which closing pops and activates again. Item operations work on each
// item matching a name or group. Fades, transitions and orbits are started here by recording
// flags, a start and a target on the item's window.
menuDef_t Menus[MAX_MENUS];
int menuCount = 0;
// Holds the menu focused before each modal opening. An entry is null when no visible menu had
// focus at that time.
menuDef_t* modalMenuStack[MAX_OPEN_MENUS];
int modalMenuCount = 0;
kboolean g_editingField = kfalse;
itemDef_t* g_editItem = nullptr;

int Menu_Count(void)
{
    return menuCount;
}

menuDef_t* Menu_Get(int index)
{
    return index >= 0 && index < menuCount ? &Menus[index] : nullptr;
}

// Only the count drops. The old records stay in the array, but lookups stop at menuCount and no
// longer see them.
void Menu_Reset(void)
{
    menuCount = 0;
}

menuDef_t* Menus_FindByName(const char* p)
{
    for (int i = 0; p && i < menuCount; i++)
    {
        if (Menus[i].window.name && !K_stricmp(Menus[i].window.name, p))
        {
            return &Menus[i];
        }
    }
    return nullptr;
}

itemDef_t* Menu_FindItemByName(menuDef_t* menu, const char* p)
{
    if (!menu || !p)
    {
        return nullptr;
    }
    for (int i = 0; i < menu->itemCount; i++)
    {
        if (menu->items[i]->window.name && !K_stricmp(p, menu->items[i]->window.name))
        {
            return menu->items[i];
        }
    }
    return nullptr;
}

// Both flags are required, so a menu that has focus but is hidden is passed over.
menuDef_t* Menu_GetFocused(void)
{
    for (int i = 0; i < menuCount; i++)
    {
        if ((Menus[i].window.flags & WINDOW_HASFOCUS) && (Menus[i].window.flags & WINDOW_VISIBLE))
        {
            return &Menus[i];
        }
    }
    return nullptr;
}

kboolean Menus_AnyFullScreenVisible(void)
{
    for (int i = 0; i < menuCount; i++)
    {
        if ((Menus[i].window.flags & WINDOW_VISIBLE) && Menus[i].fullScreen)
        {
            return ktrue;
        }
    }
    return kfalse;
}

// menu scripts run for a stand-in item whose only field is the menu
static void Menu_RunScript(menuDef_t* menu, const char* script)
{
    itemDef_t item;
    memset(&item, 0, sizeof(item));
    item.parent = menu;
    Item_RunScript(&item, nullptr, script);
}

static void Window_CloseCinematic(Window* window)
{
    if (window->style == WINDOW_STYLE_CINEMATIC && window->cinematic >= 0)
    {
        DC->stopCinematic(window->cinematic);
        // Resetting the handle makes a second call do nothing, which matters because
        // Menus_ActivateByName closes cinematics again after Menus_Activate has done so.
        window->cinematic = -1;
    }
}

static void Menus_CloseCinematics(void)
{
    for (int i = 0; i < menuCount; i++)
    {
        menuDef_t* menu = &Menus[i];
        Window_CloseCinematic(&menu->window);
        for (int j = 0; j < menu->itemCount; j++)
        {
            itemDef_t* item = menu->items[j];
            Window_CloseCinematic(&item->window);
            if (item->type == ITEM_TYPE_OWNERDRAW)
            {
                // a negative handle names an owner draw's cinematic
                DC->stopCinematic(0 - item->window.ownerDraw);
            }
        }
    }
}

// Needs a non-null menu. Clearing the flags on the whole array first leaves one focused menu,
// while menus already visible stay visible.
void Menus_Activate(menuDef_t* menu)
{
    for (int i = 0; i < menuCount; i++)
    {
        Menus[i].window.flags &= ~(WINDOW_HASFOCUS | WINDOW_MOUSEOVER);
    }
    menu->window.flags |= (WINDOW_HASFOCUS | WINDOW_VISIBLE);
    if (menu->onOpen)
    {
        // Runs after the flags are set, so a script that looks for the focused menu finds this
        // one. The script may itself open another menu and move the focus on.
        Menu_RunScript(menu, menu->onOpen);
    }
    menu->openTime = DC->realTime;
    if (menu->soundName && menu->soundName[0])
    {
        DC->startBackgroundTrack(menu->soundName, menu->soundName, 0);
    }
    Menus_CloseCinematics();
}

menuDef_t* Menus_ActivateByName(const char* p, kboolean modalStack)
{
    // Has to be read before Menus_Activate, which strips focus from every menu.
    menuDef_t* focus = Menu_GetFocused();
    menuDef_t* found = Menus_FindByName(p);
    if (!found)
    {
        // the open menus keep their focus: a missing menu never leaves them deaf
        char shown[64];
        K_StripControlChars(p ? p : "", shown, sizeof(shown));
        Com_Printf("^3WARNING: no menu named \"%s\"; the open menus are left as they were\n",
                   shown);
        Menus_CloseCinematics();
        return nullptr;
    }
    Menus_Activate(found);
    if (modalStack && (found->window.flags & WINDOW_MODAL))
    {
        // Tested before the write, because a count equal to MAX_OPEN_MENUS would index one past
        // the end of the stack.
        if (modalMenuCount >= MAX_OPEN_MENUS)
        {
            Com_Error(ERR_DROP, "MAX_MODAL_MENUS exceeded\n");
        }
        // A null focus is pushed too, so the pop on closing still has an entry to match.
        modalMenuStack[modalMenuCount++] = focus;
    }
    Menus_CloseCinematics();
    return found;
}

void Menus_OpenByName(const char* p)
{
    Menus_ActivateByName(p, ktrue);
}

// Activates without touching the modal stack, and an unknown name is ignored without the warning
// that Menus_OpenByName gives.
void Menus_ShowByName(const char* p)
{
    menuDef_t* menu = Menus_FindByName(p);
    if (menu)
    {
        Menus_Activate(menu);
    }
}

// Leaves WINDOW_MOUSEOVER set; Menu_ClearFocus and Item_Hide clear it themselves after this call,
// so the exit scripts run while the flag is still up.
void Item_MouseLeave(itemDef_t* item)
{
    if (!item)
    {
        return;
    }
    if (item->window.flags & WINDOW_MOUSEOVERTEXT)
    {
        Item_RunScript(item, nullptr, item->mouseExitText);
        item->window.flags &= ~WINDOW_MOUSEOVERTEXT;
    }
    Item_RunScript(item, nullptr, item->mouseExit);
    item->window.flags &= ~(WINDOW_LB_RIGHTARROW | WINDOW_LB_LEFTARROW);
}

// Returns the item that had focus, the last one in array order if several did, or null if none.
itemDef_t* Menu_ClearFocus(menuDef_t* menu)
{
    itemDef_t* ret = nullptr;
    if (!menu)
    {
        return nullptr;
    }
    for (int i = 0; i < menu->itemCount; i++)
    {
        itemDef_t* item = menu->items[i];
        if (item->window.flags & WINDOW_HASFOCUS)
        {
            ret = item;
        }
        item->window.flags &= ~WINDOW_HASFOCUS;
        if (item->window.flags & WINDOW_MOUSEOVER)
        {
            Item_MouseLeave(item);
            item->window.flags &= ~WINDOW_MOUSEOVER;
        }
        // Not tied to the focus flag: each item with a leaveFocus script runs it, whether or not
        // it was the focused one.
        if (item->leaveFocus)
        {
            Item_RunScript(item, nullptr, item->leaveFocus);
        }
    }
    return ret;
}

// The visibility test keeps a menu that is already closed from running its script again. Callers
// must therefore call this before they clear WINDOW_VISIBLE.
void Menu_RunCloseScript(menuDef_t* menu)
{
    if (menu && (menu->window.flags & WINDOW_VISIBLE) && menu->onClose)
    {
        Menu_RunScript(menu, menu->onClose);
    }
}

void Menus_CloseByName(const char* p)
{
    menuDef_t* menu = Menus_FindByName(p);
    if (!menu)
    {
        return;
    }
    // Text entry ends only if the edited item belongs to this menu; editing in another menu
    // carries on.
    if (g_editItem && g_editItem->parent == menu)
    {
        g_editingField = kfalse;
        g_editItem = nullptr;
    }
    menu->cursorItem = -1;
    Menu_ClearFocus(menu);
    Menu_RunCloseScript(menu);
    menu->window.flags &= ~(WINDOW_VISIBLE | WINDOW_HASFOCUS | WINDOW_MOUSEOVER);

    if (menu->window.flags & WINDOW_MODAL)
    {
        if (modalMenuCount <= 0)
        {
            Com_Printf("^3WARNING: tried closing a modal window with an empty modal stack!\n");
        }
        else
        {
            // If A had focus when modal B opened, closing B pops A and activates it, which runs
            // A's open script again. A null entry is popped without giving focus to anything.
            menuDef_t* previous = modalMenuStack[--modalMenuCount];
            if (previous)
            {
                // Passing kfalse keeps the stack from growing again when the earlier menu is
                // itself modal.
                Menus_ActivateByName(previous->window.name, kfalse);
            }
        }
    }
}

// A null argument matches no entry, so every menu is closed. Focus flags on the items and the
// modal stack are left as they are.
void Menus_CloseAllExcept(const menuDef_t* except)
{
    for (int i = 0; i < menuCount; i++)
    {
        if (&Menus[i] == except)
        {
            continue;
        }
        Menu_RunCloseScript(&Menus[i]);
        Menus[i].window.flags &= ~(WINDOW_HASFOCUS | WINDOW_VISIBLE | WINDOW_MOUSEOVER);
    }
}

void Menus_CloseAll(void)
{
    Menus_CloseAllExcept(nullptr);
}

static void Item_Hide(itemDef_t* item)
{
    if (item->window.flags & WINDOW_MOUSEOVER)
    {
        Item_MouseLeave(item);
        item->window.flags &= ~WINDOW_MOUSEOVER;
    }
    item->window.flags &= ~WINDOW_VISIBLE;
    // Stops the cinematic whatever the window's style, unlike Window_CloseCinematic, which acts on
    // the cinematic style alone.
    if (item->window.cinematic >= 0)
    {
        DC->stopCinematic(item->window.cinematic);
        item->window.cinematic = -1;
    }
}

// Showing sets the visible flag and nothing else, so a cinematic stopped by an earlier hide is not
// restarted here.
void Menu_ShowItemByName(menuDef_t* menu, const char* p, kboolean bShow)
{
    int count = Menu_ItemsMatchingGroup(menu, p);
    for (int i = 0; i < count; i++)
    {
        itemDef_t* item = Menu_GetMatchingItemByNumber(menu, i, p);
        if (!item)
        {
            continue;
        }
        if (bShow)
        {
            item->window.flags |= WINDOW_VISIBLE;
        }
        else
        {
            Item_Hide(item);
        }
    }
}

// The two fade flags exclude each other, so a new fade replaces one in the opposite direction.
// Fading out also sets WINDOW_VISIBLE, so a hidden item becomes visible when its fade-out starts.
static void Item_StartFade(itemDef_t* item, kboolean fadeOut)
{
    if (fadeOut)
    {
        item->window.flags |= (WINDOW_FADINGOUT | WINDOW_VISIBLE);
        item->window.flags &= ~WINDOW_FADINGIN;
    }
    else
    {
        item->window.flags |= (WINDOW_VISIBLE | WINDOW_FADINGIN);
        item->window.flags &= ~WINDOW_FADINGOUT;
    }
}

void Menu_FadeItemByName(menuDef_t* menu, const char* p, kboolean fadeOut)
{
    int count = Menu_ItemsMatchingGroup(menu, p);
    for (int i = 0; i < count; i++)
    {
        itemDef_t* item = Menu_GetMatchingItemByNumber(menu, i, p);
        if (item)
        {
            Item_StartFade(item, fadeOut);
        }
    }
}

// Fades every item of the menu, not a group, and leaves the flags of the menu's own window alone.
// An unknown name does nothing.
void Menu_FadeMenuByName(const char* p, kboolean fadeOut)
{
    menuDef_t* menu = Menus_FindByName(p);
    for (int i = 0; menu && i < menu->itemCount; i++)
    {
        Item_StartFade(menu->items[i], fadeOut);
    }
}

// |to - from| truncated to an integer, times the reciprocal of the step count. No steps
// (an infinite reciprocal) arrive at once; a field with no distance has no step.
static float Transition_Step(float from, float to, kext_t reciprocal)
{
    kext_t distance = kext_fabs(kext_trunc((kext_t)to - (kext_t)from));
    // With a step count of 0 the reciprocal is infinite, and zero times infinity is not a number;
    // returning early avoids that. Otherwise, going from 10 to 110.9 in 20 steps truncates the
    // distance to 100 and gives a step of 5. The result carries no direction.
    if (distance == 0)
    {
        return 0.0f;
    }
    return (float)(distance * reciprocal);
}

void Menu_TransitionItemByName(menuDef_t* menu, const char* p, rectDef_t rectFrom, rectDef_t rectTo,
                               int time, float amt)
{
    // steps are never negative: a negative step count (or none that is a number) would
    // carry the item away from its target for ever
    if (!(amt >= 0.0f))
    {
        return;
    }
    kext_t reciprocal = (kext_t)1 / (kext_t)amt;
    int count = Menu_ItemsMatchingGroup(menu, p);
    for (int i = 0; i < count; i++)
    {
        itemDef_t* item = Menu_GetMatchingItemByNumber(menu, i, p);
        if (!item)
        {
            continue;
        }
        item->window.flags |= (WINDOW_INTRANSITION | WINDOW_VISIBLE);
        item->window.offsetTime = time;
        // The item jumps to the start box at once. rectEffects keeps the target and rectEffects2
        // the size of one step for each field.
        item->window.rectClient = rectFrom;
        item->window.rectEffects = rectTo;
        item->window.rectEffects2.x = Transition_Step(rectFrom.x, rectTo.x, reciprocal);
        item->window.rectEffects2.y = Transition_Step(rectFrom.y, rectTo.y, reciprocal);
        item->window.rectEffects2.w = Transition_Step(rectFrom.w, rectTo.w, reciprocal);
        item->window.rectEffects2.h = Transition_Step(rectFrom.h, rectTo.h, reciprocal);
        // Only rectClient has changed so far; this brings the screen box into line with it.
        Item_UpdatePosition(item);
    }
}

void Menu_OrbitItemByName(menuDef_t* menu, const char* p, float x, float y, float cx, float cy,
                          int time)
{
    int count = Menu_ItemsMatchingGroup(menu, p);
    for (int i = 0; i < count; i++)
    {
        itemDef_t* item = Menu_GetMatchingItemByNumber(menu, i, p);
        if (!item)
        {
            continue;
        }
        item->window.flags |= (WINDOW_ORBITING | WINDOW_VISIBLE);
        item->window.offsetTime = time;
        // Transitions keep their target in rectEffects as well, so starting an orbit overwrites
        // the x and y of one under way. Width and height are not touched.
        item->window.rectEffects.x = cx;
        item->window.rectEffects.y = cy;
        item->window.rectClient.x = x;
        item->window.rectClient.y = y;
        Item_UpdatePosition(item);
    }
}

// A given menu wins over the name; with neither, the focused menu is used. The search ends at the
// first item with this feeder, so later items sharing it are not updated.
void Menu_SetFeederSelection(menuDef_t* menu, int feeder, int index, const char* name)
{
    if (!menu)
    {
        menu = name ? Menus_FindByName(name) : Menu_GetFocused();
    }
    if (!menu)
    {
        return;
    }
    for (int i = 0; i < menu->itemCount; i++)
    {
        itemDef_t* item = menu->items[i];
        if (item->special != (float)feeder)
        {
            continue;
        }
        // Selecting row 0 also rewinds the list to its top, while another index leaves the list's
        // own cursor and scroll position alone. The kind is checked before the cast because
        // typeData may hold a different record.
        if (index == 0 && item->typeData && item->typeDataKind == ITEM_DATA_LISTBOX)
        {
            listBoxDef_t* list = (listBoxDef_t*)item->typeData;
            list->cursorPos = 0;
            list->startPos = 0;
        }
        item->cursorPos = index;
        DC->feederSelection(item->special, index);
        return;
    }
}

// Starts the cinematic with an empty rectangle and stops it straight away. The handle is not
// stored, so window->cinematic keeps its value.
static void Window_CacheContents(Window* window)
{
    if (window->cinematicName)
    {
        int cin = DC->playCinematic(window->cinematicName, 0, 0, 0, 0);
        DC->stopCinematic(cin);
    }
}

// Reaches the menus counted in menuCount at the time of the call, so run it after they are loaded.
// It needs the display context to be set.
void Display_CacheAll(void)
{
    for (int i = 0; i < menuCount; i++)
    {
        menuDef_t* menu = &Menus[i];
        Window_CacheContents(&menu->window);
        for (int j = 0; j < menu->itemCount; j++)
        {
            Window_CacheContents(&menu->items[j]->window);
        }
        if (menu->soundName && menu->soundName[0])
        {
            DC->registerSound(menu->soundName, ktrue);
        }
    }
}
