// Menu scripts: the interpreter, its command table, the conditional commands and the
// profile configuration. Commands the framework does not know go to the module's
// runScript slot with the text position just after the word.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "k_ext.h"
#include "ui_shared.h"

// Runs the command scripts attached to menu items. Item_RunScript copies a script, reads it word
// by word and looks each word up in commandList; the handler found takes its own arguments by
// moving the shared text position on, so the order in which a handler reads is the syntax of its
// command. A word without an entry goes to the module through DC->runScript with the same
// position. Script_ConditionalScript calls the interpreter again and passes the abort flag along.
// The profile functions at the end work on a lock file that holds the com_pid cvar, and
// moduleServices must be installed before the sort and replay tests can answer.
#define PROFILE_CONFIG_NAME "ndconfig.cfg"

// One entry of the command table: the word a script uses and the function that carries it out.
typedef struct
{
    const char* name;
    // The handler gets the position just after the command word and must move *args past every
    // argument it owns. Words it leaves behind are read as the next commands.
    void (*handler)(itemDef_t* item, kboolean* bAbort, const char** args);
} commandDef_t;

// Static storage starts out zeroed, so before anything is installed each slot is null and the
// users below take their fallback.
static uiFrameworkModuleServices_t moduleServices;

// Copies the record, so the caller's own need not outlive the call. Passing null empties the slots
// again: the video mode then comes from r_mode, and the sort and replay tests report themselves as
// unknown.
void UI_SetFrameworkModuleServices(const uiFrameworkModuleServices_t* services)
{
    if (services)
    {
        moduleServices = *services;
    }
    else
    {
        memset(&moduleServices, 0, sizeof(moduleServices));
    }
}

// Hands out the live record rather than a snapshot; the pointer is never null, and its contents
// change with the next install.
const uiFrameworkModuleServices_t* UI_FrameworkModuleServices(void)
{
    return &moduleServices;
}

// ---- text parsers of the script position

static kboolean String_Parse(const char** p, const char** out)
{
    // An empty word counts as a missing argument, so no command can receive an empty text this
    // way. That is why emptying a cvar has a command of its own, clearcvar.
    const char* token = COM_ParseExt(p, kfalse);
    if (token && token[0] != '\0')
    {
        *out = String_Alloc(token);
        // With no room left in the string pool the argument fails like a missing one, and handlers
        // then do nothing further. A successful parse yields an interned text that stays valid
        // while later words are read, which handlers with several names depend on.
        return *out ? ktrue : kfalse;
    }
    return kfalse;
}

// Success means only that a word was there, not that it was a number. On failure *i keeps its old
// value, so callers must test the result before using it.
kboolean Int_Parse(const char** p, int* i)
{
    const char* token = COM_ParseExt(p, kfalse);
    if (token && token[0] != '\0')
    {
        String_Alloc(token); // every word read is interned
        *i = K_atoi(token);
        return ktrue;
    }
    return kfalse;
}

// Same contract as Int_Parse, for fractions: *f is written only when a word was found.
static kboolean Float_Parse(const char** p, float* f)
{
    const char* token = COM_ParseExt(p, kfalse);
    if (token && token[0] != '\0')
    {
        String_Alloc(token);
        *f = (float)K_atof(token);
        return ktrue;
    }
    return kfalse;
}

// four numbers stored one by one; a missing one fails after the earlier were stored
static kboolean Color_Parse(const char** p, vec4_t* c)
{
    for (int i = 0; i < 4; i++)
    {
        if (!Float_Parse(p, &(*c)[i]))
        {
            return kfalse;
        }
    }
    return ktrue;
}

// Reads x, y, w and h in that order and stops at the first one missing. Fields read before that
// point are already stored, so a failed rectangle must be thrown away, as Script_Transition does.
static kboolean Rect_Parse(const char** p, rectDef_t* r)
{
    return Float_Parse(p, &r->x) && Float_Parse(p, &r->y) && Float_Parse(p, &r->w) &&
                   Float_Parse(p, &r->h)
               ? ktrue
               : kfalse;
}

// ---- item matching

static kboolean Item_MatchesName(const itemDef_t* item, const char* name)
{
    // "opt*" compares three characters and so takes "options" but not "Options". A lone "*"
    // compares zero characters and matches each item that has a name or a group. Text after the
    // star plays no part: "a*b" works like "a*".
    const char* star = strchr(name, '*');
    if (star)
    {
        // prefix before the first '*', case mattering
        size_t n = (size_t)(star - name);
        if (item->window.name && !strncmp(item->window.name, name, n))
        {
            return ktrue;
        }
        return item->window.group && !strncmp(item->window.group, name, n) ? ktrue : kfalse;
    }
    // Without a star the whole text must match, but here case does not matter. The group is tried
    // when the name fails, so one word can address a single item or a whole group.
    if (item->window.name && !K_stricmp(item->window.name, name))
    {
        return ktrue;
    }
    return item->window.group && !K_stricmp(item->window.group, name) ? ktrue : kfalse;
}

// Gives the upper bound for indexes passed to Menu_GetMatchingItemByNumber. A null menu or name
// gives 0, which lets callers loop without a test of their own.
int Menu_ItemsMatchingGroup(menuDef_t* menu, const char* name)
{
    int count = 0;
    for (int i = 0; menu && name && i < menu->itemCount; i++)
    {
        if (Item_MatchesName(menu->items[i], name))
        {
            count++;
        }
    }
    return count;
}

// The index counts matches, not item slots. With items a1, b1, a2 and the name "a*", index 0 gives
// slot 0 and index 1 gives slot 2; index 2 gives null.
itemDef_t* Menu_GetMatchingItemByNumber(menuDef_t* menu, int index, const char* name)
{
    int count = 0;
    for (int i = 0; menu && name && i < menu->itemCount; i++)
    {
        if (Item_MatchesName(menu->items[i], name))
        {
            // Compared before the count goes up, which makes the index start at zero.
            if (count == index)
            {
                return menu->items[i];
            }
            count++;
        }
    }
    return nullptr;
}

// The parent is stored untyped, so this cast holds only for items whose parent is a menu. Commands
// that name other items look for them in this menu.
static menuDef_t* Script_Menu(itemDef_t* item)
{
    return (menuDef_t*)item->parent;
}

// ---- commands

static void Script_FadeItems(itemDef_t* item, const char** args, kboolean fadeOut)
{
    const char* name;
    if (String_Parse(args, &name))
    {
        Menu_FadeItemByName(Script_Menu(item), name, fadeOut);
    }
}

static void Script_FadeIn(itemDef_t* item, kboolean*, const char** args)
{
    Script_FadeItems(item, args, kfalse);
}

static void Script_FadeOut(itemDef_t* item, kboolean*, const char** args)
{
    Script_FadeItems(item, args, ktrue);
}

static void Script_Show(itemDef_t* item, kboolean*, const char** args)
{
    const char* name;
    if (String_Parse(args, &name))
    {
        Menu_ShowItemByName(Script_Menu(item), name, ktrue);
    }
}

static void Script_Hide(itemDef_t* item, kboolean*, const char** args)
{
    const char* name;
    if (String_Parse(args, &name))
    {
        Menu_ShowItemByName(Script_Menu(item), name, kfalse);
    }
}

// Syntax: setcolor, the colour's name, four numbers. The colour is changed on the item that runs
// the script, not on a named one.
static void Script_SetColor(itemDef_t* item, kboolean*, const char** args)
{
    const char* which;
    if (!String_Parse(args, &which))
    {
        return;
    }
    float* color = nullptr;
    if (!K_stricmp(which, "backcolor"))
    {
        color = item->window.backColor;
        // The flag goes up before the numbers are read, so it stays set even if they are missing.
        item->window.flags |= WINDOW_BACKCOLORSET;
    }
    else if (!K_stricmp(which, "forecolor"))
    {
        color = item->window.foreColor;
        item->window.flags |= WINDOW_FORECOLORSET;
    }
    else if (!K_stricmp(which, "bordercolor"))
    {
        color = item->window.borderColor;
    }
    if (!color)
    {
        return;
    }
    // Components are stored as they are read: a script that gives two numbers changes the first
    // two and leaves the others as they were.
    for (int i = 0; i < 4; i++)
    {
        float f;
        if (!Float_Parse(args, &f))
        {
            return;
        }
        color[i] = f;
    }
}

static void Script_Open(itemDef_t*, kboolean*, const char** args)
{
    const char* name;
    if (String_Parse(args, &name))
    {
        Menus_ActivateByName(name, ktrue);
    }
}

// Looks the menu up by name among all menus, so the running item's own menu does not matter and
// the two wrappers ignore the item.
static void Script_FadeMenu(const char** args, kboolean fadeOut)
{
    const char* name;
    if (String_Parse(args, &name))
    {
        Menu_FadeMenuByName(name, fadeOut);
    }
}

static void Script_FadeInMenu(itemDef_t*, kboolean*, const char** args)
{
    Script_FadeMenu(args, kfalse);
}

static void Script_FadeOutMenu(itemDef_t*, kboolean*, const char** args)
{
    Script_FadeMenu(args, ktrue);
}

// Syntax: conditionalopen, cvar, test, menu for true, menu for false. Test 1 asks whether the cvar
// has text, any other number whether its value is not zero. A cvar holding "0" opens the first
// menu under test 1 and the second under test 0.
static void Script_ConditionalOpen(itemDef_t*, kboolean*, const char** args)
{
    const char *cvar, *menu1, *menu2;
    int testtype;
    if (!String_Parse(args, &cvar) || !Int_Parse(args, &testtype) || !String_Parse(args, &menu1) ||
        !String_Parse(args, &menu2))
    {
        return;
    }
    bool first;
    if (testtype == 1)
    {
        char buff[1024];
        DC->getCVarString(cvar, buff, sizeof(buff));
        first = buff[0] != '\0';
    }
    else
    {
        first = DC->getCVarValue(cvar) != 0.0f;
    }
    Menus_ActivateByName(first ? menu1 : menu2, ktrue);
}

// the cvar's text, cleaned of colour codes and folder-name characters
static void Script_CleanProfileName(const char* cvar, char* out, int size)
{
    DC->getCVarString(cvar, out, size);
    K_CleanStr(out);
    K_CleanDirName(out);
}

// Cleans the name just as the profile name tests do, so that the same folder name is judged
// everywhere.
static bool Script_ProfileFileExists(const char* cvar)
{
    char name[256];
    Script_CleanProfileName(cvar, name, sizeof(name));
    return FileExists(va("profiles/%s/profile.dat", name)) != kfalse;
}

// The module's answer goes before the cvar, so a module may report the mode in use where r_mode
// says something else.
static int Script_VideoMode(void)
{
    if (moduleServices.videoMode)
    {
        return moduleServices.videoMode();
    }
    return (int)DC->getCVarValue("r_mode");
}

// the cvar's value as an integer; a value outside the integer range is the smallest int
static int Script_CvarInteger(const char* name)
{
    float f = DC->getCVarValue(name);
    // Written as a negated range test so that NaN, which fails both comparisons, also ends up
    // here. The upper bound is 2 to the power 31 and is itself excluded, because converting it to
    // int would be undefined.
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
    {
        return INT32_MIN;
    }
    return (int)f;
}

// Compares the menu's pending settings, held in cvars with a "ui_" prefix, with the ones in force.
// The first difference decides.
static bool Script_VidRestartRequired(void)
{
    static const char* const pairs[] = {"r_colorbits",
                                        "r_fullscreen",
                                        "r_texturebits",
                                        "r_depthbits",
                                        "r_ext_compressed_textures",
                                        "r_allowextensions",
                                        "r_detailtextures",
                                        "r_subdivisions"};
    // The mode is compared with Script_VideoMode rather than with r_mode directly, so it is kept
    // out of the list of pairs.
    if (Script_CvarInteger("ui_r_mode") != Script_VideoMode())
    {
        return true;
    }
    for (const char* name : pairs)
    {
        // For "r_colorbits" this compares "ui_r_colorbits" with "r_colorbits". Both go through the
        // integer conversion, so "1" and "1.0" count as equal.
        if (Script_CvarInteger(va("ui_%s", name)) != Script_CvarInteger(name))
        {
            return true;
        }
    }
    // The texture mode is a word, which would be lost in an integer comparison, so it is compared
    // as text without regard to case.
    char ui[256], r[256];
    DC->getCVarString("ui_r_texturemode", ui, sizeof(ui));
    DC->getCVarString("r_texturemode", r, sizeof(r));
    return K_stricmp(ui, r) != 0;
}

// Test 2: a named test of the module's state; -1 when the name is unknown.
static int Script_NamedTest(const char* test)
{
    char name[256];
    if (!K_stricmp(test, "UIProfileIsActiveProfile"))
    {
        char active[256];
        // Only the menu's name is cleaned; cl_profile is compared as it stands, without regard to
        // case.
        Script_CleanProfileName("ui_profile", name, sizeof(name));
        DC->getCVarString("cl_profile", active, sizeof(active));
        return !K_stricmp(name, active);
    }
    if (!K_stricmp(test, "UIProfileValidName"))
    {
        // Both forms are needed: the raw text shows that something was entered, the cleaned one
        // that something is left. A name made only of colour codes has the first but not the
        // second.
        char raw[256];
        DC->getCVarString("ui_profile", raw, sizeof(raw));
        Script_CleanProfileName("ui_profile", name, sizeof(name));
        return raw[0] != '\0' && name[0] != '\0';
    }
    if (!K_stricmp(test, "UIProfileAlreadyExists"))
    {
        return Script_ProfileFileExists("ui_profile");
    }
    if (!K_stricmp(test, "UIProfileAlreadyExists_Rename"))
    {
        return Script_ProfileFileExists("ui_profile_renameto");
    }
    if (!K_stricmp(test, "ReadyToCreateProfile"))
    {
        char raw[256];
        DC->getCVarString("ui_profile", raw, sizeof(raw));
        // A profile can be created when no folder with that name has a profile yet, a name was
        // entered, and a rate above zero was chosen.
        int rate = Script_CvarInteger("ui_rate");
        return !Script_ProfileFileExists("ui_profile") && raw[0] != '\0' && rate > 0;
    }
    if (!K_stricmp(test, "vidrestartIsRequired"))
    {
        return Script_VidRestartRequired();
    }
    // The prefix "serversort_" is 11 characters long, so for "serversort_3" the number is read
    // from "3" and compared with the module's current key.
    if (!K_stricmpn(test, "serversort_", 11))
    {
        if (!moduleServices.serverSortKey)
        {
            // Without the service the test counts as unknown, so neither of the two scripts runs.
            // Returning 0 here would run the second one.
            return -1;
        }
        return K_atoi(test + 11) == moduleServices.serverSortKey();
    }
    if (!K_stricmp(test, "ValidReplaySelected"))
    {
        if (!moduleServices.replaySelection)
        {
            return -1;
        }
        // These start values make the test fail if the service writes nothing, since an index of
        // -1 is never in range.
        int index = -1, count = 0;
        moduleServices.replaySelection(&index, &count);
        return index >= 0 && index < count;
    }
    if (!K_stricmp(test, "ROldModeCheck"))
    {
        // This test also changes state. With r_oldMode "4" and mode 6 it gives 1 and keeps the
        // cvar; once the mode is 4 it empties the cvar and gives 0, and an empty cvar gives 0 from
        // then on.
        char oldMode[256];
        DC->getCVarString("r_oldMode", oldMode, sizeof(oldMode));
        int mode = Script_VideoMode();
        if (oldMode[0] != '\0' && K_atoi(oldMode) != mode)
        {
            return 1;
        }
        if (oldMode[0] != '\0' && K_atoi(oldMode) == mode)
        {
            DC->setCVar("r_oldMode", "");
        }
        return 0;
    }
    return -1;
}

// Takes one word whether or not it fits, and looks only at its first character. A failed test
// therefore cannot be retried with another character.
static bool Script_TokenStarts(const char** args, char c)
{
    const char* token = COM_ParseExt(args, kfalse);
    if (!token || token[0] == '\0')
    {
        return false;
    }
    String_Alloc(token); // every word read is interned
    return token[0] == c;
}

// Syntax: conditionalscript, cvar, test, ( script 1 ) ( script 2 ), and for test 3 a number at the
// end. For test 2 the first word is the name of a test instead of a cvar. Each script is a single
// word to the parser, so one with several commands has to be quoted.
static void Script_ConditionalScript(itemDef_t* item, kboolean* bAbort, const char** args)
{
    const char *cvar, *script1, *script2;
    int testtype;
    if (!String_Parse(args, &cvar) || !Int_Parse(args, &testtype))
    {
        return;
    }
    // Both scripts are read before the test is made, so the position is already past them
    // whichever one is chosen.
    if (!Script_TokenStarts(args, '(') || !String_Parse(args, &script1) ||
        !Script_TokenStarts(args, ')') || !Script_TokenStarts(args, '(') ||
        !String_Parse(args, &script2) || !Script_TokenStarts(args, ')'))
    {
        return;
    }

    int first; // 1 script 1, 0 script 2, -1 nothing
    switch (testtype)
    {
    case 1:
    {
        char buff[1024];
        DC->getCVarString(cvar, buff, sizeof(buff));
        first = buff[0] != '\0';
        break;
    }
    case 3:
    {
        float wanted;
        // The number to compare with stands after the closing parenthesis, so it can only be read
        // once the scripts have been taken.
        if (!Float_Parse(args, &wanted))
        {
            return;
        }
        float value = DC->getCVarValue(cvar);
        // A cvar value that is NaN counts as equal to whatever number is wanted, while the default
        // test below treats NaN as false. Keep the two apart when changing either.
        first = std::isnan(value) || (kext_t)value == (kext_t)wanted;
        break;
    }
    case 2:
        first = Script_NamedTest(cvar);
        break;
    default:
    {
        float value = DC->getCVarValue(cvar);
        first = value != 0.0f && !std::isnan(value);
        break;
    }
    }
    // An unknown or unanswered named test runs neither script; the outer script goes on after the
    // closing parenthesis.
    if (first < 0)
    {
        return;
    }
    // Passing the caller's flag lets an abort inside the chosen script end the outer script as
    // well.
    Item_RunScript(item, bAbort, first ? script1 : script2);
}

static void Script_Close(itemDef_t*, kboolean*, const char** args)
{
    const char* name;
    if (String_Parse(args, &name))
    {
        Menus_CloseByName(name);
    }
}

static void Script_CloseAll(itemDef_t*, kboolean*, const char**)
{
    Menus_CloseAll();
}

// The menu that owns the running item stays open, so the rest of its script still has its menu.
static void Script_CloseAllOtherMenus(itemDef_t* item, kboolean*, const char**)
{
    Menus_CloseAllExcept(Script_Menu(item));
}

// Having an entry in the table keeps these words from being passed on to the module. No argument
// is read.
static void Script_Nothing(itemDef_t*, kboolean*, const char**) {}

// The name is read only to move past it; otherwise the interpreter would take it for the next
// command.
static void Script_SetAsset(itemDef_t*, kboolean*, const char** args)
{
    const char* name;
    String_Parse(args, &name);
}

static void Script_SetBackground(itemDef_t* item, kboolean*, const char** args)
{
    const char* name;
    if (String_Parse(args, &name))
    {
        item->window.background = DC->registerShaderNoMip(name);
    }
}

// All arguments are read before the menu is looked at, so the position ends up right even when
// nothing matches. A null menu is allowed and matches no items.
static void Script_SetItemColorOf(menuDef_t* menu, const char** args)
{
    const char *itemname, *which;
    vec4_t color;
    if (!String_Parse(args, &itemname) || !String_Parse(args, &which) || !Color_Parse(args, &color))
    {
        return;
    }
    int count = Menu_ItemsMatchingGroup(menu, itemname);
    for (int j = 0; j < count; j++)
    {
        // Changing colours does not alter names or groups, so the matches keep their numbering
        // during the loop and this cannot return null for j below count.
        itemDef_t* target = Menu_GetMatchingItemByNumber(menu, j, itemname);
        float* out = nullptr;
        if (!K_stricmp(which, "backcolor"))
        {
            out = target->window.backColor;
        }
        else if (!K_stricmp(which, "forecolor"))
        {
            out = target->window.foreColor;
            target->window.flags |= WINDOW_FORECOLORSET;
        }
        else if (!K_stricmp(which, "bordercolor"))
        {
            out = target->window.borderColor;
        }
        // An unknown colour name leaves the items alone, though its four numbers have been
        // consumed.
        if (out)
        {
            memcpy(out, color, sizeof(vec4_t));
        }
    }
}

static void Script_SetItemColor(itemDef_t* item, kboolean*, const char** args)
{
    Script_SetItemColorOf(Script_Menu(item), args);
}

static void Script_SetMenuItemColor(itemDef_t*, kboolean*, const char** args)
{
    const char* menuname;
    if (!String_Parse(args, &menuname))
    {
        return;
    }
    menuDef_t* menu = Menus_FindByName(menuname);
#if defined(BUILD_CLIENT)
    // the client reads the rest only for a menu that exists
    if (!menu)
    {
        return;
    }
#endif
    // In builds other than the client a missing menu gets this far: the remaining words are
    // consumed, no item matches, and the script continues behind them.
    Script_SetItemColorOf(menu, args);
}

static void Script_SetTeamColor(itemDef_t* item, kboolean*, const char**)
{
    // The slot is optional. The colour is written straight into the item's background colour.
    if (DC->getTeamColor)
    {
        vec4_t* color = &item->window.backColor;
        DC->getTeamColor(color);
    }
}

// Moves the focus within the target's menu, then runs its focus script and plays the focus sound.
// Shared by setfocus and setEditFocus; the caller decides whether the item may take focus.
static void Item_TakeFocus(itemDef_t* target)
{
    // Clearing has to come first; after the next line it could take away the focus just given.
    Menu_ClearFocus((menuDef_t*)target->parent);
    // The flag is set before the script runs, so a setfocus on this same item inside onFocus finds
    // it focused and stops instead of recursing.
    target->window.flags |= WINDOW_HASFOCUS;
    if (target->onFocus)
    {
        // With a null abort pointer, an abort in the focus script ends only that script and not
        // the one that moved the focus.
        Item_RunScript(target, nullptr, target->onFocus);
    }
    if (DC->Assets.itemFocusSound)
    {
        DC->startLocalSound(DC->Assets.itemFocusSound, CHAN_LOCAL_SOUND);
    }
}

static void Script_SetFocus(itemDef_t* item, kboolean*, const char** args)
{
    const char* name;
    if (!String_Parse(args, &name))
    {
        return;
    }
    itemDef_t* focus = Menu_FindItemByName(Script_Menu(item), name);
    // Decorations cannot take focus, and an item that already has it is skipped so that its script
    // and sound do not start again.
    if (focus && !(focus->window.flags & (WINDOW_DECORATION | WINDOW_HASFOCUS)))
    {
        Item_TakeFocus(focus);
    }
}

static void Script_ClearFocus(itemDef_t* item, kboolean*, const char**)
{
    Menu_ClearFocus(Script_Menu(item));
}

static void Script_SetCvarTo(const char** args, const char* cvarToSet)
{
    const char* name;
    if (String_Parse(args, &name))
    {
        DC->setCVar(cvarToSet, name);
    }
}

static void Script_SetPlayerModel(itemDef_t*, kboolean*, const char** args)
{
    Script_SetCvarTo(args, "team_model");
}

static void Script_SetPlayerHead(itemDef_t*, kboolean*, const char** args)
{
    Script_SetCvarTo(args, "team_headmodel");
}

// Takes eleven arguments: name, four numbers for the start rectangle, four for the end, time and
// amount. If one is missing nothing moves.
static void Script_Transition(itemDef_t* item, kboolean*, const char** args)
{
    const char* name;
    rectDef_t rectFrom, rectTo;
    int time;
    float amt;
    if (String_Parse(args, &name) && Rect_Parse(args, &rectFrom) && Rect_Parse(args, &rectTo) &&
        Int_Parse(args, &time) && Float_Parse(args, &amt))
    {
        Menu_TransitionItemByName(Script_Menu(item), name, rectFrom, rectTo, time, amt);
    }
}

static void Script_SetCvar(itemDef_t*, kboolean*, const char** args)
{
    const char *cvar, *val;
    if (String_Parse(args, &cvar) && String_Parse(args, &val))
    {
        DC->setCVar(cvar, val);
    }
}

static void Script_ClearCvar(itemDef_t*, kboolean*, const char** args)
{
    const char* cvar;
    if (String_Parse(args, &cvar))
    {
        DC->setCVar(cvar, "");
    }
}

// The copy goes through a 256-byte buffer, so it is limited to 255 characters.
static void Script_CopyCvar(itemDef_t*, kboolean*, const char** args)
{
    const char *from, *to;
    if (String_Parse(args, &from) && String_Parse(args, &to))
    {
        char buff[256];
        DC->getCVarString(from, buff, sizeof(buff));
        DC->setCVar(to, buff);
    }
}

// The added " ; " closes the command, so text that later follows it in the command buffer starts a
// new one.
static void Script_ExecWhen(const char** args, int when)
{
    const char* val;
    if (String_Parse(args, &val))
    {
        DC->executeText(when, va("%s ; ", val));
    }
}

// Appends to the command buffer, so the command runs after the script has moved on. Use execnow
// when later words of the script need its effect.
static void Script_Exec(itemDef_t*, kboolean*, const char** args)
{
    Script_ExecWhen(args, EXEC_APPEND);
}

static void Script_ExecNow(itemDef_t*, kboolean*, const char** args)
{
    Script_ExecWhen(args, EXEC_NOW);
}

static void Script_Play(itemDef_t*, kboolean*, const char** args)
{
    const char* val;
    if (String_Parse(args, &val))
    {
        DC->startLocalSound(DC->registerSound(val, kfalse), CHAN_LOCAL_SOUND);
    }
}

static void Script_PlayLooped(itemDef_t*, kboolean*, const char** args)
{
    const char* val;
    if (String_Parse(args, &val))
    {
        // The old track is stopped first. The same name serves as intro and loop, so the track
        // repeats from its own start.
        DC->stopBackgroundTrack();
        DC->startBackgroundTrack(val, val, 0);
    }
}

static void Script_Orbit(itemDef_t* item, kboolean*, const char** args)
{
    const char* name;
    float cx, cy, x, y;
    int time;
    if (String_Parse(args, &name) && Float_Parse(args, &x) && Float_Parse(args, &y) &&
        Float_Parse(args, &cx) && Float_Parse(args, &cy) && Int_Parse(args, &time))
    {
        Menu_OrbitItemByName(Script_Menu(item), name, x, y, cx, cy, time);
    }
}

// The script gives item, value, name, but the callback takes the name before the value. The item's
// special number is the feeder id, and 0 means that it has no feeder.
static void Script_AddListItem(itemDef_t* item, kboolean*, const char** args)
{
    const char *itemname, *val, *name;
    if (String_Parse(args, &itemname) && String_Parse(args, &val) && String_Parse(args, &name))
    {
        itemDef_t* t = Menu_FindItemByName(Script_Menu(item), itemname);
        if (t && t->special != 0.0f && DC->feederAddItem)
        {
            DC->feederAddItem(t->special, name, K_atoi(val));
        }
    }
}

static void Script_CheckAutoUpdate(itemDef_t*, kboolean*, const char**)
{
    if (DC->checkAutoUpdate)
    {
        DC->checkAutoUpdate();
    }
}

static void Script_GetAutoUpdate(itemDef_t*, kboolean*, const char**)
{
    if (DC->getAutoUpdate)
    {
        DC->getAutoUpdate();
    }
}

static void Script_SetMenuFocus(itemDef_t* item, kboolean*, const char** args)
{
    const char* name;
    if (!String_Parse(args, &name))
    {
        return;
    }
    menuDef_t* focus = Menus_FindByName(name);
    // A menu that already has the focus is left alone, so the running item's menu keeps its
    // focused item in that case.
    if (focus && !(focus->window.flags & WINDOW_HASFOCUS))
    {
        Menu_ClearFocus(Script_Menu(item));
        focus->window.flags |= WINDOW_HASFOCUS;
    }
}

// Used before a profile name is put into a path or a command line. An empty name passes, so
// callers must rule that out themselves, as Script_ExecKorvConfig does.
kboolean UI_ProfileNameIsSafe(const char* name)
{
    size_t len = strlen(name);
    // The longest accepted name has 63 characters. The two dot names are refused whole because
    // they would point at other folders, while dots inside a longer name are fine.
    if (len >= 64 || !strcmp(name, ".") || !strcmp(name, ".."))
    {
        return kfalse;
    }
    for (size_t i = 0; i < len; i++)
    {
        // Unsigned, so that bytes above 127 do not turn negative and get caught by the test for
        // control characters.
        unsigned char c = (unsigned char)name[i];
        if (c <= ' ' || c == 127 || strchr("/\\:\";", c))
        {
            return kfalse;
        }
    }
    return ktrue;
}

// the number at the start of the lock file; false when it cannot be read
static bool Script_ReadLockNumber(const char* path, int* number)
{
    fileHandle_t f;
    int len = trap_FS_FOpenFile(path, &f, FS_READ);
    // The handle, not the length, tells whether the file was opened.
    if (!f)
    {
        return false;
    }
    char buf[32];
    if (len < 0)
    {
        len = 0;
    }
    // The length is held between 0 and 31, which leaves the last of the 32 bytes for the
    // terminator. An empty file therefore reads as the number 0.
    if (len > 31)
    {
        len = 31;
    }
    trap_FS_Read(buf, len, f);
    buf[len] = '\0';
    trap_FS_FCloseFile(f);
    *number = K_atoi(buf);
    return true;
}

// With a non-zero argument and a profile set, checks the name, then the lock file, then runs the
// profile's configuration and writes the lock. With zero or no profile it runs the common
// configuration and touches no lock.
static void Script_ExecKorvConfig(itemDef_t*, kboolean*, const char** args)
{
    int useprofile;
    if (!Int_Parse(args, &useprofile))
    {
        return;
    }
    char profile[256];
    DC->getCVarString("cl_profile", profile, sizeof(profile));

    if (useprofile && profile[0] != '\0')
    {
        // the name goes into paths and into a command line
        if (!UI_ProfileNameIsSafe(profile))
        {
            char clean[256];
            // The refused name is still printed, so control characters are taken out first to keep
            // them off the console.
            K_StripControlChars(profile, clean, sizeof(clean));
            Com_Printf("^3WARNING: profile name '%s' is not usable - not executing %s\n", clean,
                       PROFILE_CONFIG_NAME);
            return;
        }
        const char* pidPath = va("profiles/%s/profile.pid", profile);
        int lockPid;
        // No readable lock file means that nobody holds the profile, and the configuration may
        // run.
        if (Script_ReadLockNumber(pidPath, &lockPid))
        {
            // A lock with our own number is accepted, so one process can run the command
            // repeatedly. A different number stops it before anything is executed or written.
            if (lockPid != (int)DC->getCVarValue("com_pid"))
            {
                Com_Printf("^3WARNING: profile.pid found for profile '%s' - not executing %s\n",
                           profile, PROFILE_CONFIG_NAME);
                return;
            }
        }
        // the checked name holds no blank, quote or separator: the line needs no quotes
        DC->executeText(EXEC_NOW, va("exec profiles/%s/%s\n", profile, PROFILE_CONFIG_NAME));
        // The lock is written only after the configuration was executed. Failing to write it gives
        // a warning but undoes nothing.
        if (!Script_WriteProfile(va("profiles/%s/profile.pid", profile)))
        {
            Com_Printf("^3WARNING: couldn't write profiles/%s/profile.pid\n", profile);
        }
    }
    else
    {
        DC->executeText(EXEC_NOW, va("exec %s\n", PROFILE_CONFIG_NAME));
    }
}

// Gives an edit or numeric field the focus and starts editing at the beginning of its text. Unlike
// setfocus it also acts on a field that already has the focus.
static void Script_SetEditFocus(itemDef_t* item, kboolean*, const char** args)
{
    const char* name;
    if (!String_Parse(args, &name))
    {
        return;
    }
    itemDef_t* editItem = Menu_FindItemByName(Script_Menu(item), name);
    if (editItem &&
        (editItem->type == ITEM_TYPE_EDITFIELD || editItem->type == ITEM_TYPE_NUMERICFIELD))
    {
        Item_TakeFocus(editItem);
        // typeData is untyped, so the kind is checked before it is read as an edit record.
        if (editItem->typeData && editItem->typeDataKind == ITEM_DATA_EDIT)
        {
            ((editFieldDef_t*)editItem->typeData)->paintOffset = 0;
        }
        // The cursor goes to the start together with the paint offset above, so that the cursor
        // and the visible part of the text agree.
        editItem->cursorPos = 0;
        g_editingField = ktrue;
        g_editItem = editItem;
    }
}

// Only raises the flag; Item_RunScript looks at it as soon as the handler returns. The pointer is
// never null, because the interpreter passes its own local flag.
static void Script_Abort(itemDef_t*, kboolean* bAbort, const char**)
{
    *bAbort = ktrue;
}

// Searched from the top without regard to case. An entry here hides a module command of the same
// name, since the module sees only words that are not found.
static const commandDef_t commandList[] = {
    {"fadein", Script_FadeIn},
    {"fadeout", Script_FadeOut},
    {"show", Script_Show},
    {"hide", Script_Hide},
    {"setcolor", Script_SetColor},
    {"open", Script_Open},
    {"fadeinmenu", Script_FadeInMenu},
    {"fadeoutmenu", Script_FadeOutMenu},
    {"conditionalopen", Script_ConditionalOpen},
    {"conditionalscript", Script_ConditionalScript},
    {"close", Script_Close},
    {"closeall", Script_CloseAll},
    {"closeallothermenus", Script_CloseAllOtherMenus},
    {"clipboard", Script_Nothing},
    {"showpage", Script_Nothing},
    {"setasset", Script_SetAsset},
    {"setbackground", Script_SetBackground},
    {"setitemcolor", Script_SetItemColor},
    {"setmenuitemcolor", Script_SetMenuItemColor},
    {"setteamcolor", Script_SetTeamColor},
    {"setfocus", Script_SetFocus},
    {"clearfocus", Script_ClearFocus},
    {"setplayermodel", Script_SetPlayerModel},
    {"setplayerhead", Script_SetPlayerHead},
    {"transition", Script_Transition},
    {"setcvar", Script_SetCvar},
    {"clearcvar", Script_ClearCvar},
    {"copycvar", Script_CopyCvar},
    {"exec", Script_Exec},
    {"execnow", Script_ExecNow},
    {"play", Script_Play},
    {"playlooped", Script_PlayLooped},
    {"orbit", Script_Orbit},
    {"addlistitem", Script_AddListItem},
    {"checkautoupdate", Script_CheckAutoUpdate},
    {"getautoupdate", Script_GetAutoUpdate},
    {"setmenufocus", Script_SetMenuFocus},
    {"execkorvconfig", Script_ExecKorvConfig},
    {"setEditFocus", Script_SetEditFocus},
    {"abort", Script_Abort},
};

// Taken from the table itself, so a new entry needs no other change.
static const int scriptCommandCount = (int)(sizeof(commandList) / sizeof(commandList[0]));

// For "setcvar a 1 ; close b" the setcvar handler reads a and 1, the loop skips the semicolon, and
// the close handler reads b. A null item or an empty script does nothing. bAbort may be null and
// is written only when the script was aborted.
void Item_RunScript(itemDef_t* item, kboolean* bAbort, const char* s)
{
    if (!item || !s || s[0] == '\0')
    {
        return;
    }
    // Text beyond 4095 characters is cut off. Each nested conditionalscript puts another copy of
    // this size on the stack.
    char script[MAX_SCRIPT_TEXT];
    K_strncpyz(script, s, sizeof(script));
    const char* p = script;
    kboolean abort = kfalse;

    for (;;)
    {
        const char* token = COM_ParseExt(&p, kfalse);
        if (!token || token[0] == '\0')
        {
            return;
        }
        const char* command = String_Alloc(token);
        if (!command)
        {
            // skipping the word would run its arguments as commands
            char word[64];
            K_StripControlChars(token, word, sizeof(word));
            Com_Printf("^1Item_RunScript: string pool full, script stopped at \"%s\"\n", word);
            return;
        }
        // Only a word that is just a semicolon is skipped. Handlers never look for it; they stop
        // by themselves after their last argument.
        if (!strcmp(command, ";"))
        {
            continue;
        }
        bool found = false;
        for (int i = 0; i < scriptCommandCount; i++)
        {
            if (!K_stricmp(command, commandList[i].name))
            {
                // The handler moves p on, so the next pass starts after its arguments.
                commandList[i].handler(item, &abort, &p);
                found = true;
                break;
            }
        }
        // Tested after each handler, so words following an abort are neither run nor passed to the
        // module.
        if (abort)
        {
            if (bAbort)
            {
                *bAbort = abort;
            }
            return;
        }
        if (!found)
        {
            // The module receives the position itself and has to move it past the command's
            // arguments, just as the handlers here do.
            DC->runScript(&p);
        }
    }
}

// Replaces the lock file with one that holds this process's com_pid as text. Returns false, after
// a message, when the file cannot be opened for writing.
kboolean Script_WriteProfile(const char* profile_path)
{
    if (FileExists(profile_path))
    {
        trap_FS_Delete(profile_path);
    }
    fileHandle_t f;
    trap_FS_FOpenFile(profile_path, &f, FS_WRITE);
    if (!f)
    {
        Com_Printf("Script_WriteProfile: Can't write %s.\n", profile_path);
        return kfalse;
    }
    char pid[256];
    DC->getCVarString("com_pid", pid, sizeof(pid));
    // Written without a terminator; Script_ReadLockNumber adds one when it reads the text back.
    trap_FS_Write(pid, (int)strlen(pid), f);
    trap_FS_FCloseFile(f);
    return ktrue;
}

// True when the profile is free for this process: either there is no readable lock or it carries
// our own number.
kboolean Script_CheckProfile(const char* profile_path)
{
    int lockPid;
    if (!Script_ReadLockNumber(profile_path, &lockPid))
    {
        return ktrue;
    }
    return lockPid == (int)DC->getCVarValue("com_pid") ? ktrue : kfalse;
}

// Tests by opening for reading, so the handle has to be closed again on success. The length is not
// looked at.
kboolean FileExists(const char* filename)
{
    fileHandle_t f;
    trap_FS_FOpenFile(filename, &f, FS_READ);
    if (!f)
    {
        return kfalse;
    }
    trap_FS_FCloseFile(f);
    return ktrue;
}
