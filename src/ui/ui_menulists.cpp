// Menu lists, menu files and their asset blocks, whole text files, the game-type list of
// "gameinfo.txt", and reloading everything.
#include <cstring>

#include "ui_local.h"

// Loads the menu list, the menu files it names with their asset blocks, and the game types.
// UI_Load drives a full reload, while UI_LoadNonIngame adds menus without a reset. Menu and asset
// files are read token by token through a parser handle that each opener frees; the game-type text
// is read whole into this one static buffer and parsed by a moving pointer. The buffer is shared,
// so a result of GetMenuBuffer holds only until the next successful call. Parsed assets and game
// types end up in uiInfo.
static char menuBuffer[UI_MENU_BUFFER_MAX];
static char* defaultMenu = nullptr;

static bool UI_TokenIs(const pc_token_t& token, const char* word)
{
    return !K_stricmp(token.string, word);
}

static bool UI_ReadToken(int handle, pc_token_t* token)
{
    if (!trap_PC_ReadToken(handle, token))
    {
        return false;
    }
    // The terminator is forced so that the comparisons on the token stop inside its array.
    token->string[sizeof(token->string) - 1] = '\0';
    return true;
}

static int UI_ConnectionStateNow(void)
{
    uiClientState_t cstate;
    trap_GetClientState(&cstate);
    return cstate.connState;
}

// reads the file names of one `loadmenu` block; false when the list ends inside it
static bool Load_MenuBlock(int handle)
{
    pc_token_t token;
    if (!UI_ReadToken(handle, &token) || token.string[0] != '{')
    {
        return false;
    }
    // The list's source stays open while UI_ParseMenu opens each named file under a handle of its
    // own.
    while (UI_ReadToken(handle, &token) && token.string[0])
    {
        if (token.string[0] == '}')
        {
            return true;
        }
        // The result is ignored on purpose of the loop: a menu file that cannot be opened is
        // skipped and the next name is read.
        UI_ParseMenu(token.string);
    }
    return false;
}

void UI_LoadMenus(const char* menuFile, kboolean reset)
{
    int start = trap_Milliseconds();
    int state = UI_ConnectionStateNow();
    if (state == CA_UNINITIALIZED || state == CA_DISCONNECTED)
    {
        // Defined before any source is opened, so conditionals on FUI in the list and in the menu
        // files can see it. It is added only while there is no connection.
        trap_PC_AddGlobalDefine("FUI");
    }
    int handle = trap_PC_LoadSource(menuFile);
    if (!handle)
    {
        trap_Print(va("^3menu file not found: %s, using default\n", UI_ConsoleSafe(menuFile)));
        handle = trap_PC_LoadSource("ui/menus.txt");
        if (!handle)
        {
            trap_Error("^1default menu file not found: ui/menus.txt, unable to continue!\n");
        }
    }
    // Done only once a list is open, so the old menus are kept up to the point where there is
    // something to replace them.
    if (reset)
    {
        Menu_Reset();
    }
    pc_token_t token;
    while (UI_ReadToken(handle, &token) && token.string[0] && token.string[0] != '}')
    {
        // Words other than "loadmenu" are passed over. A bad block stops the list but leaves
        // through the common end below, where the source is freed.
        if (UI_TokenIs(token, "loadmenu") && !Load_MenuBlock(handle))
        {
            break;
        }
    }
    Com_DPrintf("UI menu load time = %d milli seconds\n", trap_Milliseconds() - start);
    trap_PC_FreeSource(handle);
}

// False means only that the file could not be opened. A bad asset block ends the parsing early and
// still gives true, with the menus read before it kept.
kboolean UI_ParseMenu(const char* menuFile)
{
    Com_DPrintf("Parsing menu file: %s\n", UI_ConsoleSafe(menuFile));
    int handle = trap_PC_LoadSource(menuFile);
    if (!handle)
    {
        return kfalse;
    }
    pc_token_t token;
    while (UI_ReadToken(handle, &token) && token.string[0] != '}')
    {
        if (UI_TokenIs(token, "assetGlobalDef"))
        {
            // The asset parser reads on from the same handle. After a failure the position inside
            // the block is unknown, so the rest of the file is not read.
            if (!Asset_Parse(handle))
            {
                break;
            }
        }
        else if (UI_TokenIs(token, "menudef"))
        {
            Menu_New(handle);
        }
    }
    trap_PC_FreeSource(handle);
    return ktrue;
}

static bool Asset_ParseFont(int handle, cachedAssets_t* assets)
{
    int index = 0, pointSize = 0;
    const char* name = nullptr;
    // The order of the values is fixed: slot index, font name, point size. The chain stops at the
    // first one that cannot be read, so nothing is registered from half an entry.
    if (!PC_Int_Parse(handle, &index) || !(name = PC_String_Parse(handle)) ||
        !PC_Int_Parse(handle, &pointSize))
    {
        return false;
    }
    // The index comes from the file and selects an element of fonts[], so it must lie from 0 to
    // UI_FONT_COUNT - 1. Another value fails the whole asset block.
    if (index < 0 || index >= UI_FONT_COUNT)
    {
        return false;
    }
    trap_R_RegisterFont(name, pointSize, &assets->fonts[index]);
    assets->fontRegistered = ktrue;
    return true;
}

// one keyword of the asset block; false when its value cannot be read
static bool Asset_ParseKeyword(int handle, const char* word, cachedAssets_t* assets)
{
    const char* text = nullptr;
    if (!K_stricmp(word, "font"))
    {
        return Asset_ParseFont(handle, assets);
    }
    if (!K_stricmp(word, "gradientbar"))
    {
        if (!(text = PC_String_Parse(handle)))
            return false;
        assets->gradientBar = trap_R_RegisterShaderNoMip(text);
        return true;
    }
    static const char* const soundWords[4] = {"menuEnterSound", "menuExitSound", "itemFocusSound",
                                              "menuBuzzSound"};
    // Runs parallel to soundWords: position i in both must mean the same sound, so a new sound has
    // to be added at the same place in each and to both sizes and the loop limit.
    sfxHandle_t* sounds[4] = {&assets->menuEnterSound, &assets->menuExitSound,
                              &assets->itemFocusSound, &assets->menuBuzzSound};
    for (int i = 0; i < 4; i++)
    {
        if (!K_stricmp(word, soundWords[i]))
        {
            if (!(text = PC_String_Parse(handle)))
                return false;
            *sounds[i] = trap_S_RegisterSound(text, kfalse);
            return true;
        }
    }
    if (!K_stricmp(word, "cursor"))
    {
        if (!(text = PC_String_Parse(handle)))
            return false;
        // The name is kept beside the handle that is registered from it, so both describe the same
        // cursor.
        assets->cursorStr = text;
        assets->cursor = trap_R_RegisterShaderNoMip(text);
        return true;
    }
    if (!K_stricmp(word, "fadeClamp"))
        return PC_Float_Parse(handle, &assets->fadeClamp) != kfalse;
    if (!K_stricmp(word, "fadeCycle"))
        return PC_Int_Parse(handle, &assets->fadeCycle) != kfalse;
    if (!K_stricmp(word, "fadeAmount"))
        return PC_Float_Parse(handle, &assets->fadeAmount) != kfalse;
    if (!K_stricmp(word, "shadowX"))
        return PC_Float_Parse(handle, &assets->shadowX) != kfalse;
    if (!K_stricmp(word, "shadowY"))
        return PC_Float_Parse(handle, &assets->shadowY) != kfalse;
    if (!K_stricmp(word, "shadowColor"))
    {
        if (!PC_Color_Parse(handle, &assets->shadowColor))
            return false;
        // The fourth component of the colour doubles as the fade limit of the shadow: a colour of
        // 0 0 0 0.5 sets it to 0.5.
        assets->shadowFadeClamp = assets->shadowColor[3];
        return true;
    }
    return true; // other words are skipped
}

// True only when the closing brace was reached. A missing opening brace, a value that cannot be
// read and the end of the file all give false, but assets set before the failure stay set.
kboolean Asset_Parse(int handle)
{
    pc_token_t token;
    if (!UI_ReadToken(handle, &token) || K_stricmp(token.string, "{"))
    {
        return kfalse;
    }
    while (UI_ReadToken(handle, &token))
    {
        if (!K_stricmp(token.string, "}"))
        {
            return ktrue;
        }
        if (!Asset_ParseKeyword(handle, token.string, &uiInfo.uiDC.Assets))
        {
            return kfalse;
        }
    }
    return kfalse;
}

// On a missing or oversized file the result is defaultMenu, which starts as null, so callers have
// to test for null as UI_ParseGameInfo does.
char* GetMenuBuffer(const char* filename)
{
    fileHandle_t f = 0;
    int len = trap_FS_FOpenFile(filename, &f, FS_READ);
    if (!f)
    {
        trap_Print(va("^1menu file not found: %s, using default\n", filename));
        return defaultMenu;
    }
    // The length must stay below the buffer size, not equal it, because one byte is needed for the
    // terminator written after the read.
    if (len < 0 || len >= UI_MENU_BUFFER_MAX)
    {
        trap_Print(va("^1menu file too large: %s is %i, max allowed is %i", filename, len,
                      UI_MENU_BUFFER_MAX));
        trap_FS_FCloseFile(f);
        return defaultMenu;
    }
    trap_FS_Read(menuBuffer, len, f);
    menuBuffer[len] = '\0';
    trap_FS_FCloseFile(f);
    return menuBuffer;
}

static bool UI_ParseTextString(const char** p, const char** out)
{
    // No line break is allowed before the token, so each text of an entry has to stand on the same
    // line as the value before it.
    const char* token = COM_ParseExt(p, kfalse);
    if (!token || !token[0])
    {
        return false;
    }
    *out = String_Alloc(token);
    return *out != nullptr;
}

// one `{ gtEnum gameType gameTypeShort gameTypeDescription }` entry
static bool GameType_Parse(const char** p)
{
    // Filled as a local first, so an entry with a missing value never reaches the list.
    gameTypeInfo entry;
    if (!Int_Parse(p, &entry.gtEnum) || !UI_ParseTextString(p, &entry.gameType) ||
        !UI_ParseTextString(p, &entry.gameTypeShort) ||
        !UI_ParseTextString(p, &entry.gameTypeDescription))
    {
        return false;
    }
    // When the table is full the count stays at MAX_GAMETYPES and each further entry overwrites
    // the last slot, so the final entry of the file is the one kept there.
    if (uiInfo.numGameTypes < MAX_GAMETYPES)
    {
        uiInfo.gameTypes[uiInfo.numGameTypes++] = entry;
    }
    else
    {
        uiInfo.gameTypes[MAX_GAMETYPES - 1] = entry;
        Com_Printf("Too many game types, last one replace!\n");
    }
    const char* token = COM_ParseExt(p, ktrue);
    return token && token[0] == '}';
}

// the `gametypes` block; false when the file must stop
static bool GameTypes_Parse(const char** p)
{
    const char* token = COM_ParseExt(p, ktrue);
    if (!token || token[0] != '{')
    {
        return false;
    }
    // Reset only after the opening brace was seen, so a malformed block leaves the earlier list in
    // place. A second block in the file replaces the first instead of adding to it.
    uiInfo.numGameTypes = 0;
    while (1)
    {
        token = COM_ParseExt(p, ktrue);
        if (!token || !token[0])
        {
            return false;
        }
        if (token[0] == '}')
        {
            return true;
        }
        if (token[0] == '{' && !GameType_Parse(p))
        {
            return false;
        }
    }
}

void UI_ParseGameInfo(const char* teamFile)
{
    (void)teamFile;
    // The name is fixed; the argument has no influence on which file is read. The pointer moves
    // through the shared menu buffer, so nothing called from the loop may load another file into
    // it.
    const char* p = GetMenuBuffer("gameinfo.txt");
    if (!p)
    {
        return;
    }
    while (1)
    {
        const char* token = COM_ParseExt(&p, ktrue);
        if (!token || !token[0] || token[0] == '}')
        {
            break;
        }
        if (!K_stricmp(token, "gametypes") && !GameTypes_Parse(&p))
        {
            break;
        }
    }
}

static const char* UI_MenuListName(char* buffer, int size)
{
    trap_Cvar_VariableStringBuffer("ui_menuFiles", buffer, size);
    // An unset or empty variable falls back to the standard list. The caller's buffer is returned
    // so that the call can stand directly in an argument list.
    if (!buffer[0])
    {
        K_strncpyz(buffer, "ui/menus.txt", size);
    }
    return buffer;
}

void UI_Load(void)
{
    char lastName[MAX_STRING_CHARS];
    lastName[0] = '\0';
    menuDef_t* menu = Menu_GetFocused();
    if (menu && menu->window.name)
    {
        // Copied to a local, because the string pool and the menus are set up anew before the name
        // is used to open the same menu again.
        K_strncpyz(lastName, menu->window.name, sizeof(lastName));
    }
    char menuSet[MAX_STRING_CHARS];
    UI_MenuListName(menuSet, sizeof(menuSet));
    // Comes before the loaders, since the game-type texts they store are allocated from this pool;
    // a later reset would take those texts away.
    String_Init();
    UI_ParseGameInfo("gameinfo.txt");
    UI_LoadArenas();
    UI_LoadMenus(menuSet, ktrue);
    Menus_CloseAll();
    // Runs after all menus were closed. Without a focused, named menu at the start, none is opened
    // here.
    if (lastName[0])
    {
        Menus_ActivateByName(lastName, ktrue);
    }
}

void UI_LoadNonIngame(void)
{
    char menuSet[MAX_STRING_CHARS];
    // Without the reset, the menus of this list are added to those already loaded.
    UI_LoadMenus(UI_MenuListName(menuSet, sizeof(menuSet)), kfalse);
    uiInfo.inGameLoad = kfalse;
}

void UI_Report(void)
{
    String_Report();
}
