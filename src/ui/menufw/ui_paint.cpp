// Painting the registry each frame: capture hook, normal then always-on-top menus, each
// menu's backdrop, window, items, tooltip and timeout; the shared window painter with its
// styles, borders and fades; an item's animations, visibility tests, the modern layer's
// readable text and focus decoration before its type's painter.
#include <cmath>
#include <cstring>

#include "ui_paint_local.h"

// Paints the registered menus for a frame and decides which of their items show. Menu_PaintAll
// calls Menu_Paint in two passes; each menu paints its window, then its items in array order, then
// the tooltip, and last checks its timeout. Item_Paint moves animations on, tests visibility, fits
// readable text and then paints window, focus decoration and content. Painting changes state:
// fades, orbits and transitions write the window's flags, colours and rectangles, and all three
// are paced by the same nextTime field.
#define ORBIT_COS          0.9986295f
#define ORBIT_SIN          0.0523360f
#define SETTINGS_CONFIGSTR 32
// Size of both the cvar value and the copied list in Item_EnableShowViaCvar, so a longer list is
// compared only up to its first 1023 characters.
#define CVAR_LIST_BUFFER   1024
#define TOOLTIP_SHOW_CVAR  "ui_showtooltips"
#define VOTE_FLAGS_CVAR    "cg_ui_voteFlags"

// Adds outlines around windows, item text and menus, and prints the frame rate and cursor
// position.
kboolean debugMode;

static const vec4_t paintWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// ---- shared helpers

kboolean Rect_ContainsPoint(const rectDef_t* rect, float x, float y)
{
    // The edges are outside: with x 10 and w 20, positions 10 and 30 miss and 11 to 29 hit. A null
    // rectangle contains nothing.
    return (rect && x > rect->x && x < rect->x + rect->w && y > rect->y && y < rect->y + rect->h)
               ? ktrue
               : kfalse;
}

kboolean Item_UnderCursor(const itemDef_t* item)
{
    return Rect_ContainsPoint(&item->window.rect, (float)DC->cursorx, (float)DC->cursory);
}

kboolean Item_IsVisibleOrForced(const itemDef_t* item)
{
    return (item->window.flags & (WINDOW_VISIBLE | WINDOW_FORCED)) ? ktrue : kfalse;
}

int Item_TruncInt(kext_t value)
{
    return VKR_TruncateNativeInteger(value);
}

// Checks the kind tag before casting typeData, and returns null for an item holding another kind,
// so callers must test the result. The three accessors that follow work the same way.
listBoxDef_t* Item_ListData(itemDef_t* item)
{
    return item->typeDataKind == ITEM_DATA_LISTBOX ? (listBoxDef_t*)item->typeData : nullptr;
}

editFieldDef_t* Item_EditData(itemDef_t* item)
{
    return item->typeDataKind == ITEM_DATA_EDIT ? (editFieldDef_t*)item->typeData : nullptr;
}

multiDef_t* Item_MultiData(itemDef_t* item)
{
    return item->typeDataKind == ITEM_DATA_MULTI ? (multiDef_t*)item->typeData : nullptr;
}

modelDef_t* Item_ModelData(itemDef_t* item)
{
    return item->typeDataKind == ITEM_DATA_MODEL ? (modelDef_t*)item->typeData : nullptr;
}

// The pulse needs focus, the pulse flag and a parent menu, because the focus colour belongs to the
// menu. Otherwise the item's own foreground colour is copied.
void Item_ValueColor(itemDef_t* item, vec4_t out)
{
    menuDef_t* menu = Item_Menu(item);
    if ((item->window.flags & WINDOW_HASFOCUS) && (item->window.flags & WINDOW_FOCUSPULSE) && menu)
    {
        Item_PulseColor(menu->focusColor, out);
        return;
    }
    memcpy(out, item->window.foreColor, sizeof(vec4_t));
}

// Returns a scale at which the text fits the room, never a larger one than it was given. The
// advance width is fitted first, then the ink width at the scale already reduced, since glyphs can
// reach past their advance. A width of 119 counts as 120, so a room of 60 halves the scale. No
// room, or NaN, gives 0.
float Item_FitScale(const char* text, float scale, float room, int limit, const fontInfo_t* font)
{
    if (!(room > 0.0f))
    {
        return 0.0f;
    }
    float width = (float)DC->textWidth(text, scale, limit) + 1.0f;
    if (width > room)
    {
        scale *= room / width;
    }
    float ink = VKR_ModernInkWidth(text, scale, limit, font) + 0.01f;
    if (ink > room)
    {
        scale *= room / ink;
    }
    return scale;
}

// The colour reaches only the themed path. The other path draws with whatever colour is currently
// set, so the caller has to set it beforehand.
void Item_DrawPicture(float x, float y, float w, float h, qhandle_t picture, const float* color)
{
    if (VKR_ModernUIEnabled())
    {
        VKR_ModernThemePicture(x, y, w, h, picture, color);
    }
    else
    {
        DC->drawHandlePic(x, y, w, h, picture);
    }
}

void ToWindowCoords(float* x, float* y, windowDef_t* window)
{
    *x += window->rect.x;
    *y += window->rect.y;
}

void Rect_ToWindowCoords(rectDef_t* rect, windowDef_t* window)
{
    ToWindowCoords(&rect->x, &rect->y, window);
}

// ---- visibility tests

kboolean Item_EnableShowViaCvar(itemDef_t* item, int flag)
{
    // An item that lacks the cvar name or the list of values has no condition, so it passes.
    if (!item || !item->enableCvar || !*item->enableCvar || !item->cvarTest || !*item->cvarTest)
    {
        return ktrue;
    }
    char value[CVAR_LIST_BUFFER];
    char list[CVAR_LIST_BUFFER];
    DC->getCVarString(item->cvarTest, value, sizeof(value));
    // Guarantees a terminator whatever the callback wrote.
    value[sizeof(value) - 1] = '\0';
    K_strncpyz(list, item->enableCvar, sizeof(list));
    const char* p = list;
    for (;;)
    {
        const char* token = COM_ParseExt(&p, kfalse);
        if (!token || !*token)
        {
            break;
        }
        if (!strcmp(token, ";"))
        {
            continue;
        }
        // A match returns whether the asked flag is set, and no match returns the opposite. With
        // the list "1" ; "2" and CVAR_ENABLE asked, a value of 2 enables an item marked
        // CVAR_ENABLE and disables one marked CVAR_DISABLE; a value of 3 does the reverse. An
        // empty token ends the list, so an empty value matches nothing.
        if (!K_stricmp(token, value))
        {
            return (item->cvarFlags & flag) ? ktrue : kfalse;
        }
    }
    return (item->cvarFlags & flag) ? kfalse : ktrue;
}

// Without a getConfigString callback the buffer stays empty and no bit is set, which hides items
// marked SETTING_SHOW_WHEN_ON and shows those marked SETTING_HIDE_WHEN_ON.
static int Paint_SettingBits(void)
{
    char buffer[1024];
    buffer[0] = '\0';
    if (DC->getConfigString)
    {
        DC->getConfigString(SETTINGS_CONFIGSTR, buffer, sizeof(buffer));
    }
    buffer[sizeof(buffer) - 1] = '\0';
    return K_atoi(buffer);
}

static int Paint_VoteFlags(void)
{
    char buffer[64];
    DC->getCVarString(VOTE_FLAGS_CVAR, buffer, sizeof(buffer));
    buffer[sizeof(buffer) - 1] = '\0';
    return K_atoi(buffer);
}

// true when the setting bits let the item show
static bool Paint_SettingAllows(const itemDef_t* item)
{
    if (!(item->settingFlags & (SETTING_HIDE_WHEN_ON | SETTING_SHOW_WHEN_ON)))
    {
        return true;
    }
    int bits = Paint_SettingBits();
    // The show flag decides when both are present. With bits 6 and settingTest 4 the bit is on, so
    // a show item appears and a hide item does not.
    if (item->settingFlags & SETTING_SHOW_WHEN_ON)
    {
        return (bits & item->settingTest) != 0;
    }
    return (bits & item->settingTest) == 0;
}

// true when the vote flags let the item show
static bool Paint_VoteAllows(const itemDef_t* item)
{
    if (!item->voteFlag)
    {
        return true;
    }
    // The item shows while at least one of its bits is missing from the vote flags. A voteFlag of
    // 3 against flags 1 leaves 2 and shows; against flags 3 it leaves 0 and hides.
    return (item->voteFlag & ~Paint_VoteFlags()) != 0;
}

kboolean Item_SettingShow(itemDef_t* item, kboolean fVoteTest)
{
    if (fVoteTest)
    {
        return Paint_VoteAllows(item) ? ktrue : kfalse;
    }
    return Paint_SettingAllows(item) ? ktrue : kfalse;
}

// Unlike Item_ShownThisFrame, this also requires the enable test to pass, ignores WINDOW_VISIBLE
// and changes no flags.
kboolean Item_PassesTests(itemDef_t* item)
{
    // The test runs only for items marked with one of its flags. On an unmarked item a matching
    // value would come back as kfalse.
    if ((item->cvarFlags & (CVAR_ENABLE | CVAR_DISABLE)) &&
        !Item_EnableShowViaCvar(item, CVAR_ENABLE))
    {
        return kfalse;
    }
    if ((item->cvarFlags & (CVAR_SHOW | CVAR_HIDE)) && !Item_EnableShowViaCvar(item, CVAR_SHOW))
    {
        return kfalse;
    }
    return (Paint_SettingAllows(item) && Paint_VoteAllows(item)) ? ktrue : kfalse;
}

// ---- windows

void Fade(int* flags, float* f, float clamp, int* nextTime, int offsetTime, kboolean bFlags,
          float fadeAmount)
{
    // At most one step is taken per offsetTime, and nothing moves unless a fade is under way. A
    // fadeAmount of 0.25 takes four steps from 1 to 0.
    if (!(*flags & (WINDOW_FADINGOUT | WINDOW_FADINGIN)) ||
        !Item_ClockPassed(DC->realTime, *nextTime))
    {
        return;
    }
    *nextTime = Item_ClockAfter(DC->realTime, offsetTime);
    if (*flags & WINDOW_FADINGOUT)
    {
        *f = (float)((kext_t)*f - (kext_t)fadeAmount);
        // Reaching zero also clears WINDOW_VISIBLE, so a finished fade-out hides the window. With
        // bFlags false the value still moves but the flags are left to the caller.
        if (bFlags && *f <= 0.0f)
        {
            *flags &= ~(WINDOW_FADINGOUT | WINDOW_VISIBLE);
        }
    }
    else
    {
        *f = (float)((kext_t)*f + (kext_t)fadeAmount);
        // Stops exactly at the clamp: 0.8 plus 0.25 becomes 1 when the clamp is 1.
        if (*f >= clamp)
        {
            *f = clamp;
            if (bFlags)
            {
                *flags &= ~WINDOW_FADINGIN;
            }
        }
    }
}

void GradientBar_Paint(rectDef_t* rect, vec4_t color)
{
    DC->setColor(color);
    DC->drawHandlePic(rect->x, rect->y, rect->w, rect->h, DC->Assets.gradientBar);
    DC->setColor(nullptr);
}

// The zero colour is the result when there is no callback, so callers can read the colour either
// way.
static void Window_TeamColor(vec4_t* color)
{
    Vector4Set(*color, 0.0f, 0.0f, 0.0f, 0.0f);
    if (DC->getTeamColor)
    {
        DC->getTeamColor(color);
    }
}

// The cinematic field holds the state: -1 is not started, -2 is failed, and 0 or more is a playing
// handle. Playback begins on the first paint, and each paint advances the film before drawing it.
static void Window_PaintCinematic(Window* w, const rectDef_t* fill)
{
    if (w->cinematic == -1 && DC->playCinematic)
    {
        int handle = DC->playCinematic(w->cinematicName, fill->x, fill->y, fill->w, fill->h);
        w->cinematic = handle == -1 ? -2 : handle; // a failed start is not retried
    }
    if (w->cinematic >= 0)
    {
        if (DC->runCinematicFrame)
        {
            DC->runCinematicFrame(w->cinematic);
        }
        if (DC->drawCinematic)
        {
            DC->drawCinematic(w->cinematic, fill->x, fill->y, fill->w, fill->h);
        }
    }
}

// Here back and fore are themed copies made by Window_Paint, while the window keeps its own
// colours. Only a filled window with a picture runs the fade in this function.
static void Window_PaintFill(Window* w, const rectDef_t* fill, vec4_t back, vec4_t fore,
                             float fadeAmount, float fadeClamp, int fadeCycle)
{
    bool modern = VKR_ModernUIEnabled() != kfalse;
    rectDef_t r = *fill;
    switch (w->style)
    {
    case WINDOW_STYLE_FILLED:
        if (w->background)
        {
            Fade(&w->flags, &w->backColor[3], fadeClamp, &w->nextTime, fadeCycle, ktrue,
                 fadeAmount);
            if (modern)
            {
                // Takes the window's own backColor and not back, because back was copied before
                // Fade changed the alpha.
                VKR_ModernThemePicture(r.x, r.y, r.w, r.h, w->background, w->backColor);
            }
            else
            {
                DC->setColor(w->backColor);
                DC->drawHandlePic(r.x, r.y, r.w, r.h, w->background);
                DC->setColor(nullptr);
            }
        }
        else
        {
            DC->fillRect(r.x, r.y, r.w, r.h, back);
        }
        break;
    case WINDOW_STYLE_GRADIENT:
        GradientBar_Paint(&r, back);
        break;
    case WINDOW_STYLE_SHADER:
    {
        // Only a window whose foreground colour was set explicitly is tinted; otherwise the
        // picture gets no colour of its own.
        bool tinted = (w->flags & WINDOW_FORECOLORSET) != 0;
        if (tinted)
        {
            DC->setColor(fore);
        }
        if (modern)
        {
            VKR_ModernThemePicture(r.x, r.y, r.w, r.h, w->background, tinted ? fore : nullptr);
        }
        else
        {
            DC->drawHandlePic(r.x, r.y, r.w, r.h, w->background);
        }
        DC->setColor(nullptr);
        break;
    }
    case WINDOW_STYLE_TEAMCOLOR:
        if (DC->getTeamColor)
        {
            vec4_t team;
            Window_TeamColor(&team);
            DC->fillRect(r.x, r.y, r.w, r.h, team);
        }
        break;
    case WINDOW_STYLE_CINEMATIC:
        Window_PaintCinematic(w, &r);
        break;
    default:
        break;
    }
}

static void Window_PaintBorder(Window* w, vec4_t border)
{
    rectDef_t r = w->rect;
    switch (w->border)
    {
    case 1:
        if (w->style == WINDOW_STYLE_TEAMCOLOR)
        {
            vec4_t team;
            Window_TeamColor(&team);
            // Only the red component is looked at: above zero gives a light red border, anything
            // else a light blue one, including the zero colour used when there is no callback.
            if (team[0] > 0.0f)
            {
                Vector4Set(border, 1.0f, 0.5f, 0.5f, 1.0f);
            }
            else
            {
                Vector4Set(border, 0.5f, 0.5f, 1.0f, 1.0f);
            }
        }
        DC->drawRect(r.x, r.y, r.w, r.h, w->borderSize, border);
        break;
    case 2:
        DC->setColor(border);
        DC->drawTopBottom(r.x, r.y, r.w, r.h, w->borderSize);
        DC->setColor(nullptr);
        break;
    case 3:
        DC->setColor(border);
        DC->drawSides(r.x, r.y, r.w, r.h, w->borderSize);
        DC->setColor(nullptr);
        break;
    case 4:
    {
        rectDef_t bar = {r.x, r.y, r.w, w->borderSize};
        GradientBar_Paint(&bar, border);
        bar.y = r.y + r.h - 1.0f;
        GradientBar_Paint(&bar, border);
        break;
    }
    default:
        break;
    }
}

void Window_Paint(Window* w, float fadeAmount, float fadeClamp, int fadeCycle)
{
    if (!w)
    {
        return;
    }
    if (debugMode)
    {
        DC->drawRect(w->rect.x, w->rect.y, w->rect.w, w->rect.h, 1.0f, paintWhite);
    }
    // Tested after the debug outline, so that windows with neither style nor border can still be
    // seen in debug mode.
    if (w->style == 0 && w->border == 0)
    {
        return;
    }
    vec4_t back;
    vec4_t border;
    vec4_t fore;
    VKR_ModernThemeColor(w->backColor, back, 1);
    VKR_ModernThemeColor(w->borderColor, border, 2);
    VKR_ModernThemeColor(w->foreColor, fore, 0);
    rectDef_t fill = w->rect;
    // Keeps the fill inside the border: a 100 by 40 window with borderSize 2 is filled as 96 by
    // 36, starting 2 units in.
    if (w->border != 0)
    {
        fill.x += w->borderSize;
        fill.y += w->borderSize;
        fill.w -= w->borderSize * 2.0f;
        fill.h -= w->borderSize * 2.0f;
    }
    Window_PaintFill(w, &fill, back, fore, fadeAmount, fadeClamp, fadeCycle);
    Window_PaintBorder(w, border);
}

// ---- items

static void Item_Reposition(itemDef_t* item)
{
    // Called after rectClient has changed, with the menu's origin as the offset. An item without a
    // menu is left where it is.
    menuDef_t* menu = Item_Menu(item);
    if (menu)
    {
        Item_SetScreenCoords(item, menu->window.rect.x, menu->window.rect.y);
    }
}

// Turns the item's centre around the point in rectEffects.x and y, one step per offsetTime. The
// centre is used and not the corner, so the item keeps its size and stays upright while it
// circles.
static void Paint_Orbit(itemDef_t* item)
{
    Window* w = &item->window;
    if (!(w->flags & WINDOW_ORBITING) || !Item_ClockPassed(DC->realTime, w->nextTime))
    {
        return;
    }
    w->nextTime = Item_ClockAfter(DC->realTime, w->offsetTime);
    float cx = w->rectClient.x + w->rectClient.w / 2.0f;
    float cy = w->rectClient.y + w->rectClient.h / 2.0f;
    float dx = cx - w->rectEffects.x;
    float dy = cy - w->rectEffects.y;
    // The constants are the cosine and sine of 3 degrees, so a full circle takes 120 steps. An
    // offset of (100, 0) becomes about (99.86, 5.23).
    float nx = dx * ORBIT_COS - dy * ORBIT_SIN;
    float ny = dx * ORBIT_SIN + dy * ORBIT_COS;
    w->rectClient.x = w->rectEffects.x + nx - w->rectClient.w / 2.0f;
    w->rectClient.y = w->rectEffects.y + ny - w->rectClient.h / 2.0f;
    Item_Reposition(item);
}

// moves one field a step towards its target; true once it is there
static bool Paint_TransitionStep(float* value, float target, float step)
{
    // The step is an amount and not a direction; the comparison with the target picks the sign.
    // From 10 to 25 by 10 the value goes to 20 and then stops at 25 instead of overshooting to 30.
    if (*value == target)
    {
        return true;
    }
    if (*value < target)
    {
        *value += step;
        if (*value >= target)
        {
            *value = target;
            return true;
        }
        return false;
    }
    *value -= step;
    if (*value <= target)
    {
        *value = target;
        return true;
    }
    return false;
}

// Here rectEffects is the target rectangle and rectEffects2 holds the step for each field, so
// position and size may move at different speeds.
static void Paint_Transition(itemDef_t* item)
{
    Window* w = &item->window;
    if (!(w->flags & WINDOW_INTRANSITION) || !Item_ClockPassed(DC->realTime, w->nextTime))
    {
        return;
    }
    w->nextTime = Item_ClockAfter(DC->realTime, w->offsetTime);
    int done = 0;
    done += Paint_TransitionStep(&w->rectClient.x, w->rectEffects.x, w->rectEffects2.x);
    done += Paint_TransitionStep(&w->rectClient.y, w->rectEffects.y, w->rectEffects2.y);
    done += Paint_TransitionStep(&w->rectClient.w, w->rectEffects.w, w->rectEffects2.w);
    done += Paint_TransitionStep(&w->rectClient.h, w->rectEffects.h, w->rectEffects2.h);
    Item_Reposition(item);
    // A field that has arrived keeps reporting true, so the count reaches 4 only once the slowest
    // field is there.
    if (done == 4)
    {
        w->flags &= ~WINDOW_INTRANSITION;
    }
}

static bool Paint_TypeReadsText(int type)
{
    switch (type)
    {
    case ITEM_TYPE_TEXT:
    case ITEM_TYPE_BUTTON:
    case ITEM_TYPE_CHECKBOX:
    case ITEM_TYPE_EDITFIELD:
    case ITEM_TYPE_LISTBOX:
    case ITEM_TYPE_NUMERICFIELD:
    case ITEM_TYPE_SLIDER:
    case ITEM_TYPE_YESNO:
    case ITEM_TYPE_MULTI:
    case ITEM_TYPE_BIND:
    case ITEM_TYPE_TRICHECKBOX:
        return true;
    default:
        return false;
    }
}

// Gives the width a label may take before it leaves the item or runs into its control. Centred
// labels get twice the shorter side: with width 200 and textalignx 80 that is 158. Right-aligned
// ones get what lies left of textalignx.
static float Readable_LabelRoom(const itemDef_t* item, float h)
{
    float w = item->window.rect.w;
    float ax = item->textalignx;
    switch (item->textalignment)
    {
    case 1:
    case 3:
        return 2.0f * (ax < w - ax ? ax : w - ax) - 2.0f;
    case 2:
        return ax - 1.0f;
    default:
        break;
    }
    // Left-aligned labels share the width with their control. A slider 200 wide with textalignx 10
    // has 189 left, and 85 after the 104 kept for the bar.
    float room = w - ax - 1.0f;
    if (item->type == ITEM_TYPE_CHECKBOX || item->type == ITEM_TYPE_TRICHECKBOX)
    {
        room -= h + 8.0f;
    }
    else if (item->type == ITEM_TYPE_EDITFIELD || item->type == ITEM_TYPE_NUMERICFIELD)
    {
        room -= 12.0f;
    }
    else if (item->type == ITEM_TYPE_SLIDER)
    {
        room -= 104.0f;
    }
    return room;
}

// The value text the readable fit considers beside the label.
static void Readable_Texts(itemDef_t* item, const char** label, char* value, int size,
                           char* cvarLabel, int cvarSize)
{
    *label = item->text ? item->text : "";
    value[0] = '\0';
    multiDef_t* multi = Item_MultiData(item);
    if (item->type == ITEM_TYPE_BIND && item->text && item->cvar)
    {
        K_strncpyz(value, BindingFromName(item->cvar), size);
    }
    else if (item->type == ITEM_TYPE_MULTI ||
             (item->type == ITEM_TYPE_CHECKBOX && multi && multi->count > 0))
    {
        K_strncpyz(value, Item_Multi_Setting(item), size);
    }
    else if (item->type == ITEM_TYPE_YESNO)
    {
        const char* word = Item_CvarValue(item) != 0.0f ? "Yes" : "No";
        K_strncpyz(value, DC->translateString ? DC->translateString(word) : word, size);
    }
    else if (item->cvar && !item->text)
    {
        // An item with a cvar but no text shows the cvar itself, so that string is measured as the
        // label. The label then points into the caller's buffer, which has to outlive its use.
        Item_CvarText(item, cvarLabel, cvarSize);
        *label = cvarLabel;
    }
    else if ((item->type == ITEM_TYPE_EDITFIELD || item->type == ITEM_TYPE_NUMERICFIELD) &&
             item->cvar)
    {
        Item_CvarText(item, value, size);
    }
}

// Steps of the modern layer's readable text; true when the item's scale or baseline changed.
static bool Item_ReadableText(itemDef_t* item)
{
    if (!VKR_ModernUIEnabled() || !Paint_TypeReadsText(item->type))
    {
        return false;
    }
    const fontInfo_t* font = Item_FontRecord(item);
    float rs = VKR_ModernReadableScale(item->textscale, font);
    // Goes on only when the text needs enlarging. Wrapped text is left alone, since a larger scale
    // would change its line breaks.
    if (!(rs > item->textscale) || (item->window.flags & (WINDOW_WRAPPED | WINDOW_AUTOWRAPPED)))
    {
        return false;
    }
    char value[1024];
    char cvarLabel[1024];
    const char* label = "";
    float h;
    float baseOffset = 0.0f;
    if (item->type == ITEM_TYPE_LISTBOX)
    {
        listBoxDef_t* list = Item_ListData(item);
        if (!list || list->elementStyle == 1)
        {
            return false;
        }
        h = list->elementHeight;
        // A list's textaligny counts from the bottom of a row, so the row height is added for the
        // fitting below and taken off again at the end.
        baseOffset = h;
        // A sample with a capital and a descender sets the height for the rows, so their scale
        // does not depend on the entries.
        K_strncpyz(value, "Hg", sizeof(value));
        label = item->text ? item->text : "";
    }
    else
    {
        h = item->window.rect.h;
        Readable_Texts(item, &label, value, sizeof(value), cvarLabel, sizeof(cvarLabel));
    }
    if (!*label && !*value)
    {
        return false;
    }
    if (*label)
    {
        // The fit may bring the scale below the item's own textscale when the label has too little
        // room.
        rs = Item_FitScale(label, rs, Readable_LabelRoom(item, h), 0, font);
    }
    if ((item->type == ITEM_TYPE_MULTI || item->type == ITEM_TYPE_YESNO) && *value)
    {
        float start = item->textalignx;
        // The value follows the label, so it starts after the label's full width when left-aligned
        // and half of it when centred. With width 300, textalignx 100 and a left label of 80, the
        // value has 300 - 180 - 10 = 110.
        if (*label && item->textalignment != 2)
        {
            float labelWidth = (float)DC->textWidth(label, rs, 0);
            start += item->textalignment == 0 ? labelWidth : labelWidth / 2.0f;
        }
        rs = Item_FitScale(value, rs, item->window.rect.w - start - 10.0f, 0, font);
    }
    textInk_t labelInk;
    textInk_t valueInk;
    float unit = rs * font->glyphScale;
    Text_InkBox(label, font, unit, 0, &labelInk);
    Text_InkBox(value, font, unit, 0, &valueInk);
    // Combines both ink boxes, so label and value share one scale and one baseline.
    float top = labelInk.top < valueInk.top ? labelInk.top : valueInk.top;
    float bottom = labelInk.bottom > valueInk.bottom ? labelInk.bottom : valueInk.bottom;
    // One unit is kept free above and below, so a height of 2 or less has no room for text.
    if (h <= 2.0f)
    {
        return false;
    }
    // Ink 24 tall in a height of 20 has 18 to use, so the scale and both extents are multiplied by
    // 0.75.
    if (bottom - top > h - 2.0f)
    {
        float k = (h - 2.0f) / (bottom - top);
        rs *= k;
        top *= k;
        bottom *= k;
    }
    float y = item->textaligny + (item->type == ITEM_TYPE_LISTBOX ? h : 0.0f);
    // Moves the baseline up if the ink passes the lower margin, then down if it passes the upper
    // one. With height 20 and a bottom extent of 4, a baseline at 19 moves to 15.
    if (y + bottom > h - 1.0f)
    {
        y = h - 1.0f - bottom;
    }
    if (y + top < 1.0f)
    {
        y = 1.0f - top;
    }
    float aligny = y - baseOffset;
    if (rs == item->textscale && aligny == item->textaligny)
    {
        return false;
    }
    // Overwrites the item's own fields so that its painter picks up the new values; Item_Paint
    // saves them beforehand and puts them back afterwards.
    item->textscale = rs;
    item->textaligny = aligny;
    return true;
}

static bool Paint_DecoratedType(int type)
{
    switch (type)
    {
    case ITEM_TYPE_BUTTON:
    case ITEM_TYPE_RADIOBUTTON:
    case ITEM_TYPE_CHECKBOX:
    case ITEM_TYPE_EDITFIELD:
    case ITEM_TYPE_NUMERICFIELD:
    case ITEM_TYPE_SLIDER:
    case ITEM_TYPE_YESNO:
    case ITEM_TYPE_MULTI:
    case ITEM_TYPE_BIND:
    case ITEM_TYPE_TRICHECKBOX:
        return true;
    default:
        return false;
    }
}

// Marks the item under the mouse or with focus. It runs after the window and before the content,
// so the wash lies behind the text.
static void Item_PaintFocusDecoration(itemDef_t* item)
{
    int flags = item->window.flags;
    const rectDef_t* r = &item->window.rect;
    if (!VKR_ModernUIEnabled() || !(flags & WINDOW_VISIBLE) ||
        (flags & (WINDOW_GREY | WINDOW_DECORATION | WINDOW_FADINGOUT)) ||
        !(flags & (WINDOW_MOUSEOVER | WINDOW_HASFOCUS)) || !Paint_DecoratedType(item->type))
    {
        return;
    }
    // An item switched off by its cvar may still be visible, but must not look as if it could be
    // used.
    if ((item->cvarFlags & (CVAR_ENABLE | CVAR_DISABLE)) &&
        !Item_EnableShowViaCvar(item, CVAR_ENABLE))
    {
        return;
    }
    vec4_t wash, edge, rim, accent;
    // Small items are passed over because the wash is inset by 2 units on each side. Nothing is
    // drawn either when the theme supplies no focus colours.
    if (r->w < 8.0f || r->h < 8.0f || !VKR_ModernThemeFocusColors(wash, edge, rim, accent))
    {
        return;
    }
    // Text fields get only a line along the lower edge, which leaves the typed text without a wash
    // behind it.
    if (item->type == ITEM_TYPE_EDITFIELD || item->type == ITEM_TYPE_NUMERICFIELD)
    {
        DC->fillRect(r->x + 1.0f, r->y + r->h - 1.0f, r->w - 2.0f, 1.0f, accent);
        return;
    }
    DC->fillRect(r->x + 2.0f, r->y + 2.0f, r->w - 4.0f, r->h - 4.0f, wash);
    DC->drawRect(r->x, r->y, r->w, r->h, 2.0f, rim);
    DC->drawRect(r->x + 1.0f, r->y + 1.0f, r->w - 2.0f, r->h - 2.0f, 1.0f, edge);
    // Drawn last, because this strip covers the left end of the wash.
    DC->fillRect(r->x + 2.0f, r->y + 2.0f, 3.0f, r->h - 4.0f, accent);
}

// Types not listed here show only their window and decoration.
static void Item_PaintByType(itemDef_t* item)
{
    switch (item->type)
    {
    case ITEM_TYPE_TEXT:
    case ITEM_TYPE_BUTTON:
    case ITEM_TYPE_TIMEOUT_COUNTER:
        Item_Text_Paint(item);
        break;
    case ITEM_TYPE_CHECKBOX:
    case ITEM_TYPE_TRICHECKBOX:
        Item_CheckBox_Paint(item);
        break;
    case ITEM_TYPE_EDITFIELD:
    case ITEM_TYPE_NUMERICFIELD:
        Item_TextField_Paint(item);
        break;
    case ITEM_TYPE_LISTBOX:
        Item_ListBox_Paint(item);
        break;
    case ITEM_TYPE_MODEL:
    case ITEM_TYPE_MENUMODEL:
        Item_Model_Paint(item);
        break;
    case ITEM_TYPE_OWNERDRAW:
        Item_OwnerDraw_Paint(item);
        break;
    case ITEM_TYPE_SLIDER:
        Item_Slider_Paint(item);
        break;
    case ITEM_TYPE_YESNO:
        Item_YesNo_Paint(item);
        break;
    case ITEM_TYPE_MULTI:
        Item_Multi_Paint(item);
        break;
    case ITEM_TYPE_BIND:
        Item_Bind_Paint(item);
        break;
    default:
        break;
    }
}

// Steps 4 to 8: whether the item is shown this frame.
static bool Item_ShownThisFrame(itemDef_t* item)
{
    Window* w = &item->window;
    // The callback's answer is written into the flags and lasts beyond this frame. Hiding also
    // drops WINDOW_MOUSEOVER, so a hidden item can't keep the focus decoration or the tooltip.
    if (w->ownerDrawFlags && DC->ownerDrawVisible)
    {
        if (DC->ownerDrawVisible(w->ownerDrawFlags))
        {
            w->flags |= WINDOW_VISIBLE;
        }
        else
        {
            w->flags &= ~(WINDOW_VISIBLE | WINDOW_MOUSEOVER);
        }
    }
    if ((item->cvarFlags & (CVAR_SHOW | CVAR_HIDE)) && !Item_EnableShowViaCvar(item, CVAR_SHOW))
    {
        return false;
    }
    if (!Paint_SettingAllows(item) || !Paint_VoteAllows(item))
    {
        return false;
    }
    // Read last, since the callback above may have just changed the flag.
    return (w->flags & WINDOW_VISIBLE) != 0;
}

void Item_Paint(itemDef_t* item)
{
    if (!item)
    {
        return;
    }
    menuDef_t* menu = Item_Menu(item);
    if (DC->textFont)
    {
        DC->textFont(item->font);
    }
    // Animations run before the visibility test, so a hidden item keeps moving and is in the right
    // place when it shows again.
    Paint_Orbit(item);
    Paint_Transition(item);
    if (!Item_ShownThisFrame(item))
    {
        return;
    }
    // Saved before the readable fit, which would otherwise start from its own result on the next
    // frame.
    float savedScale = item->textscale;
    float savedAlignY = item->textaligny;
    bool readable = Item_ReadableText(item);
    if (VKR_ModernUIEnabled())
    {
        // Drops the stored text size, because the scale may differ from the one used at the last
        // paint.
        item->textRect.w = 0.0f;
        item->textRect.h = 0.0f;
    }
    if (menu)
    {
        Window_Paint(&item->window, menu->fadeAmount, menu->fadeClamp, menu->fadeCycle);
    }
    else
    {
        // Without a menu there are no fade settings; an amount of 0 leaves the alpha unchanged by
        // a step.
        Window_Paint(&item->window, 0.0f, 1.0f, 0);
    }
    Item_PaintFocusDecoration(item);
    if (debugMode)
    {
        static const vec4_t green = {0.0f, 1.0f, 0.0f, 1.0f};
        rectDef_t* r = Item_CorrectedTextRect(item);
        DC->drawRect(r->x, r->y, r->w, r->h, 1.0f, green);
    }
    Item_PaintByType(item);
    if (readable)
    {
        item->textscale = savedScale;
        item->textaligny = savedAlignY;
    }
}

// ---- menus

static void Menu_RunTimeout(menuDef_t* menu)
{
    // An openTime of 0 means the clock has not started, so the first paint stamps it. With a stamp
    // of 1000 and a timeout of 5000, the script is due from 6000 on.
    if (menu->openTime == 0)
    {
        menu->openTime = DC->realTime;
        return;
    }
    if ((menu->window.flags & WINDOW_VISIBLE) && menu->timeout > 0 && menu->onTimeout &&
        Item_ClockSince(DC->realTime, menu->openTime) >= menu->timeout)
    {
        // Scripts run on behalf of an item, so a temporary one is set up with this menu as its
        // parent. It exists only for this call.
        itemDef_t stand;
        Item_Init(&stand);
        stand.parent = menu;
        Item_RunScript(&stand, nullptr, menu->onTimeout);
    }
}

static void Menu_PaintTooltip(itemDef_t* over)
{
    if (!over || !over->toolTipData)
    {
        return;
    }
    float show = DC->getCVarValue(TOOLTIP_SHOW_CVAR);
    // NaN is not equal to zero, so it needs its own test to count as off.
    if (show == 0.0f || std::isnan(show))
    {
        return;
    }
    if (over->toolTipData->text && *over->toolTipData->text)
    {
        Item_Paint(over->toolTipData);
    }
}

void Menu_Paint(menuDef_t* menu, kboolean forcePaint)
{
    // Forcing overrides only the menu's visible flag; the owner-draw test below can still keep it
    // from being painted.
    if (!menu || (!(menu->window.flags & WINDOW_VISIBLE) && !forcePaint))
    {
        return;
    }
    if (menu->window.ownerDrawFlags && DC->ownerDrawVisible &&
        !DC->ownerDrawVisible(menu->window.ownerDrawFlags))
    {
        return;
    }
    // Records the menu being painted and restores the previous one at the end, so that nested
    // painting works. The early returns above come before the change and need no restoring.
    menuDef_t* previous = vkrMenuViewportPaintMenu;
    vkrMenuViewportPaintMenu = menu;
    if (forcePaint)
    {
        menu->window.flags |= WINDOW_FORCED;
    }
    // The modern interface leaves out the picture when a full-screen menu has none set.
    if (menu->fullScreen && !(VKR_ModernUIEnabled() && !menu->window.background))
    {
        DC->drawHandlePic(0.0f, 0.0f, 640.0f, 480.0f, menu->window.background);
    }
    Window_Paint(&menu->window, menu->fadeAmount, menu->fadeClamp, menu->fadeCycle);
    // Ends up as the last item with the mouse flag, which is the one painted on top. Its tooltip
    // waits until after the loop so that later items can't cover it.
    itemDef_t* over = nullptr;
    for (int i = 0; i < menu->itemCount; i++)
    {
        Item_Paint(menu->items[i]);
        if (menu->items[i]->window.flags & WINDOW_MOUSEOVER)
        {
            over = menu->items[i];
        }
    }
    Menu_PaintTooltip(over);
    // Runs after the painting, so a script that changes the menu does not disturb the item loop
    // above.
    Menu_RunTimeout(menu);
    if (debugMode)
    {
        static const vec4_t magenta = {1.0f, 0.0f, 1.0f, 1.0f};
        DC->drawRect(menu->window.rect.x, menu->window.rect.y, menu->window.rect.w,
                     menu->window.rect.h, 1.0f, magenta);
    }
    vkrMenuViewportPaintMenu = previous;
}

void Menu_PaintAll(void)
{
    if (captureFunc)
    {
        captureFunc(captureData);
    }
    // The count is read again on each turn, as painting a menu can run its timeout script.
    for (int i = 0; i < Menu_Count(); i++)
    {
        if (!(Menus[i].window.flags & WINDOW_DRAWALWAYSONTOP))
        {
            Menu_Paint(&Menus[i], kfalse);
        }
    }
    // The second pass comes later so that these menus cover the ordinary ones whatever their place
    // in the array.
    for (int i = 0; i < Menu_Count(); i++)
    {
        if (Menus[i].window.flags & WINDOW_DRAWALWAYSONTOP)
        {
            Menu_Paint(&Menus[i], kfalse);
        }
    }
    if (debugMode)
    {
        vec4_t white = {1.0f, 1.0f, 1.0f, 1.0f};
        char line[64];
        // Items select their own fonts while painting, so the debug text has to choose font 0
        // again.
        if (DC->textFont)
        {
            DC->textFont(0);
        }
        Com_sprintf(line, sizeof(line), "fps: %.2f", DC->FPS);
        DC->drawText(5.0f, 10.0f, 0.2f, white, line, 0, 0, 0);
        Com_sprintf(line, sizeof(line), "mouse: %i %i", DC->cursorx, DC->cursory);
        DC->drawText(5.0f, 20.0f, 0.2f, white, line, 0, 0, 0);
    }
}
