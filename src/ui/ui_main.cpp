// Menu module entry points: the command dispatch, start-up, the frame, key and mouse input,
// executable keys and the menus the host asks to open.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "ui_local.h"

// In static storage, so it is zero until _UI_Init runs, and it is not cleared there as a whole:
// start-up sets the fields one by one.
uiInfo_t uiInfo;
int menutype = UIMENU_NONE;

static char translated_yes[4];
static char translated_no[4];

// the player's "color" 1..7 as the menus' effects colour
static const int gamecodetoui[7] = {4, 2, 3, 0, 5, 1, 6};

// Counts the frames, and its remainder by 4 picks the slot of previousTimes to overwrite.
static int refreshIndex;
static int previousTimes[4];
// Set when a menu gets a key while cl_bypassMouseInput is on, and used up when the keys go back to
// the game: the key states are then left alone for that one time.
static kboolean bypassKeyClear;

// Asks the host on each call instead of keeping a copy, so callers see the connection state of
// that moment.
static int UI_ClientConnState(void)
{
    uiClientState_t cstate;
    trap_GetClientState(&cstate);
    return cstate.connState;
}

// ---- what the framework asks of the module beyond the display context

// the browser's sort key, which the sort words change
static int UI_ServiceSortKey(void)
{
    return uiInfo.serverStatus.sortKey;
}

// Both pointers are written without a test, so the caller has to pass two valid ones.
static void UI_ServiceReplaySelection(int* index, int* count)
{
    *index = uiInfo.demoIndex;
    *count = uiInfo.demoCount;
}

static int UI_ServiceVideoMode(void)
{
    return VKR_UI_GetVideoMode();
}

// Filled by position, so the order has to match the members of uiFrameworkModuleServices_t. The
// table is static because only its address is handed over in _UI_Init.
static const uiFrameworkModuleServices_t uiFrameworkServices = {
    UI_ServiceSortKey, UI_ServiceReplaySelection, UI_ServiceVideoMode};

// ---- start-up

void UI_ParseGLConfig(void)
{
    char* p = uiInfo.uiDC.glconfig.extensions_string;
    // The host fills this buffer; the forced terminator makes sure that the loop below ends inside
    // it.
    p[sizeof(uiInfo.uiDC.glconfig.extensions_string) - 1] = '\0';
    int words = 0;
    bool inWord = false;
    // every blank becomes a terminator; the first 128 words are kept
    for (; *p; p++)
    {
        if (*p == ' ')
        {
            *p = '\0';
            inWord = false;
        }
        else if (!inWord)
        {
            inWord = true;
            // Words past the limit are still terminated, but words stops at 128 so that the array
            // is not overrun. Several blanks in a row give no empty words, because a word starts
            // only at a character that is not a blank.
            if (words < MAX_GLINFO_LINES)
            {
                uiInfo.glInfoLines[words++] = p;
            }
        }
    }
    // For "A B C" three words are stored and the count becomes 7, so the entries of glInfoLines
    // end four before it.
    uiInfo.numGlInfoLines = words + 4;
}

// Derives the scale from the 640 by 480 canvas to the real screen. At 1920 by 1080 yscale is 1080
// / 480 = 2.25 and xscale is 1920 / 640 = 3. Needs glconfig filled in beforehand.
void UI_InitDisplayGeometry(void)
{
    int width = uiInfo.uiDC.glconfig.vidWidth;
    int height = uiInfo.uiDC.glconfig.vidHeight;
    // divided, not multiplied by a rounded reciprocal, so the scales are the nearest floats
    uiInfo.uiDC.yscale = (float)height / 480.0f;
    uiInfo.uiDC.xscale = (float)width / 640.0f;
    // Compares the shapes by cross multiplication, which avoids rounding, and in long long, so
    // large sizes do not overflow. 1920 * 480 = 921600 against 1080 * 640 = 691200 is wider than
    // 4:3; 1280 by 960 gives 614400 on both sides and is not.
    bool wider = (long long)width * 480 > (long long)height * 640;
    // Half of the width left over beside a centred 4:3 area: at 1920 by 1080 that area is 1440
    // wide, so the bias is (1920 - 1440) / 2 = 240 pixels. On a narrower screen the result would
    // be negative, so 0 is stored instead.
    kext_t bias = ((kext_t)width - (kext_t)height * 640 / 480) / 2;
    uiInfo.uiDC.bias = wider ? (float)bias : 0.0f;
}

static void UI_Error(int level, const char* error, ...) PRINTF_LIKE(2, 3);
static void UI_Error(int level, const char* error, ...)
{
    char text[1024];
    va_list args;
    va_start(args, error);
    K_vsnprintf(text, sizeof(text), error, args);
    va_end(args);
    // The finished text goes in as an argument, not as the format, so a percent sign that came
    // from the caller's data is not expanded a second time. UI_Print does the same.
    Com_Error(level, "%s", text);
}

static void UI_Print(const char* msg, ...) PRINTF_LIKE(1, 2);
static void UI_Print(const char* msg, ...)
{
    char text[1024];
    va_list args;
    va_start(args, msg);
    K_vsnprintf(text, sizeof(text), msg, args);
    va_end(args);
    Com_Printf("%s", text);
}

static qhandle_t UI_RegisterSound(const char* name, kboolean compressed)
{
    return trap_S_RegisterSound(name, compressed);
}

// Connects the framework to this module's drawing, text and feeder functions and to the host
// calls. It has to run before Init_Display hands the context over, because the framework calls
// through these slots.
static void UI_InitDisplayCallbacks(void)
{
    displayContextDef_t* dc = &uiInfo.uiDC;
    dc->registerShaderNoMip = trap_R_RegisterShaderNoMip;
    dc->setColor = UI_SetColor;
    dc->drawHandlePic = UI_DrawHandlePic;
    dc->drawStretchPic = trap_R_DrawStretchPic;
    dc->drawText = Text_Paint;
    dc->drawTextExt = Text_Paint_Ext;
    dc->textWidth = Text_Width;
    dc->textWidthExt = Text_Width_Ext;
    dc->multiLineTextWidth = Multiline_Text_Width;
    dc->textHeight = Text_Height;
    dc->textHeightExt = Text_Height_Ext;
    dc->multiLineTextHeight = Multiline_Text_Height;
    dc->textFont = Text_SetActiveFont;
    dc->registerModel = trap_R_RegisterModel;
    dc->modelBounds = trap_R_ModelBounds;
    dc->fillRect = UI_FillRect;
    dc->drawRect = _UI_DrawRect;
    dc->drawSides = _UI_DrawSides;
    dc->drawTopBottom = _UI_DrawTopBottom;
    dc->clearScene = trap_R_ClearScene;
    dc->addRefEntityToScene = trap_R_AddRefEntityToScene;
    dc->renderScene = trap_R_RenderScene;
    dc->registerFont = trap_R_RegisterFont;
    dc->ownerDrawItem = UI_OwnerDraw;
    dc->getValue = UI_GetValue;
    dc->ownerDrawVisible = UI_OwnerDrawVisible;
    dc->runScript = UI_RunMenuScript;
    dc->getTeamColor = UI_GetTeamColor;
    dc->getCVarString = trap_Cvar_VariableStringBuffer;
    dc->getCVarValue = trap_Cvar_VariableValue;
    dc->setCVar = trap_Cvar_Set;
    dc->drawTextWithCursor = Text_PaintWithCursor;
    dc->setOverstrikeMode = trap_Key_SetOverstrikeMode;
    dc->getOverstrikeMode = trap_Key_GetOverstrikeMode;
    dc->startLocalSound = trap_S_StartLocalSound;
    dc->ownerDrawHandleKey = UI_OwnerDrawHandleKey;
    dc->feederCount = UI_FeederCount;
    dc->feederItemText = UI_FeederItemText;
    dc->fileText = UI_FileText;
    dc->feederItemImage = UI_FeederItemImage;
    dc->feederSelection = UI_FeederSelection;
    dc->feederSelectionClick = UI_FeederSelectionClick;
    dc->feederAddItem = UI_FeederAddItem;
    dc->translateString = trap_TranslateString;
    dc->checkAutoUpdate = trap_CheckAutoUpdate;
    dc->getAutoUpdate = trap_GetAutoUpdate;
    dc->keynumToStringBuf = trap_Key_KeynumToStringBuf;
    dc->getBindingBuf = trap_Key_GetBindingBuf;
    dc->getKeysForBinding = trap_Key_KeysForBinding;
    dc->keyIsDown = trap_Key_IsDown;
    dc->setBinding = trap_Key_SetBinding;
    dc->executeText = trap_Cmd_ExecuteText;
    dc->Error = UI_Error;
    dc->Print = UI_Print;
    dc->Pause = UI_Pause;
    dc->ownerDrawWidth = UI_OwnerDrawWidth;
    dc->registerSound = UI_RegisterSound;
    dc->startBackgroundTrack = trap_S_StartBackgroundTrack;
    dc->stopBackgroundTrack = trap_S_StopBackgroundTrack;
    dc->playCinematic = UI_PlayCinematic;
    dc->stopCinematic = UI_StopCinematic;
    dc->drawCinematic = UI_DrawCinematic;
    dc->runCinematicFrame = UI_RunCinematicFrame;
    dc->descriptionForCampaign = UI_DescriptionForCampaign;
    dc->nameForCampaign = UI_NameForCampaign;
    dc->add2dPolys = trap_R_Add2dPolys;
    dc->updateScreen = trap_UpdateScreen;
    dc->getHunkData = trap_GetHunkData;
    dc->getConfigString = trap_GetConfigString;
}

// The position in fxNames becomes the index in fxPic, so reordering the names changes which
// picture a colour number selects.
void AssetCache(void)
{
    static const char* const fxNames[7] = {
        "menu/art/fx_red",  "menu/art/fx_yel",  "menu/art/fx_grn",  "menu/art/fx_teal",
        "menu/art/fx_blue", "menu/art/fx_cyan", "menu/art/fx_white"};
    cachedAssets_t* a = &uiInfo.uiDC.Assets;
    a->gradientBar = trap_R_RegisterShaderNoMip("ui/assets/gradientbar2.tga");
    a->fxBasePic = trap_R_RegisterShaderNoMip("menu/art/fx_base");
    for (int i = 0; i < 7; i++)
    {
        a->fxPic[i] = trap_R_RegisterShaderNoMip(fxNames[i]);
    }
    a->scrollBar = trap_R_RegisterShaderNoMip("ui/assets/scrollbar.tga");
    a->scrollBarArrowDown = trap_R_RegisterShaderNoMip("ui/assets/scrollbar_arrow_dwn_a.tga");
    a->scrollBarArrowUp = trap_R_RegisterShaderNoMip("ui/assets/scrollbar_arrow_up_a.tga");
    a->scrollBarArrowLeft = trap_R_RegisterShaderNoMip("ui/assets/scrollbar_arrow_left.tga");
    a->scrollBarArrowRight = trap_R_RegisterShaderNoMip("ui/assets/scrollbar_arrow_right.tga");
    a->scrollBarThumb = trap_R_RegisterShaderNoMip("ui/assets/scrollbar_thumb.tga");
    a->sliderBar = trap_R_RegisterShaderNoMip("ui/assets/slider2.tga");
    a->sliderThumb = trap_R_RegisterShaderNoMip("ui/assets/sliderbutt_1.tga");
    a->checkboxCheck = trap_R_RegisterShaderNoMip("ui/assets/check.tga");
    a->checkboxCheckNot = trap_R_RegisterShaderNoMip("ui/assets/check_not.tga");
    a->checkboxCheckNo = trap_R_RegisterShaderNoMip("ui/assets/check_no.tga");
    for (int i = 0; i < 10; i++)
    {
        // The ten names end in the letters a to j: i = 0 gives "gfx/2d/crosshaira", i = 9
        // "gfx/2d/crosshairj". The second picture adds "_alt" to the same name.
        a->crosshairShader[i] = trap_R_RegisterShaderNoMip(va("gfx/2d/crosshair%c", 'a' + i));
        a->crosshairAltShader[i] =
            trap_R_RegisterShaderNoMip(va("gfx/2d/crosshair%c_alt", 'a' + i));
    }
}

static void UI_RegisterFilterPictures(void)
{
    uiInfo.passwordFilter = trap_R_RegisterShaderNoMip("ui/assets/filter_pass.tga");
    uiInfo.friendlyFireFilter = trap_R_RegisterShaderNoMip("ui/assets/filter_os.tga");
    uiInfo.maxLivesFilter = trap_R_RegisterShaderNoMip("ui/assets/filter_lives.tga");
    uiInfo.punkBusterFilter = trap_R_RegisterShaderNoMip("ui/assets/filter_pb.tga");
    uiInfo.weaponRestrictionsFilter = trap_R_RegisterShaderNoMip("ui/assets/filter_weap.tga");
    uiInfo.antiLagFilter = trap_R_RegisterShaderNoMip("ui/assets/filter_antilag.tga");
    uiInfo.teamBalanceFilter = trap_R_RegisterShaderNoMip("ui/assets/filter_balance.tga");
    uiInfo.campaignMap = trap_R_RegisterShaderNoMip("gfx/loading/camp_map.tga");
}

// Types 7 and 2 have menu lists of their own; any other number, including one that is out of
// range, gets the gt5 list.
static const char* UI_MenuFilesForGametype(int gametype)
{
    if (gametype == 7)
    {
        return "ui/menus_gt7.txt";
    }
    return gametype == 2 ? "ui/menus_gt2.txt" : "ui/menus_gt5.txt";
}

// The order matters: memory is set up before menus are parsed, the screen data is fetched before
// it is split and measured, and the callbacks are stored before the framework starts. Pictures and
// game info come ahead of the menus.
void _UI_Init(void)
{
    int gametype = UI_FloatToInt(trap_Cvar_VariableValue("g_gametype"));
    VKR_ModernBackgroundPreferencesInit();
    VKR_PlatformWindowInit();
    UI_RegisterCvars();
    VKR_ModernUIReset();
    VKR_InitClientGUID();
    UI_InitMemory();
    trap_PC_RemoveAllGlobalDefines();
    trap_Cvar_Set("ui_menuFiles", UI_MenuFilesForGametype(gametype));
    // The next two calls both read glconfig, so it has to be fetched first.
    trap_GetGlconfig(&uiInfo.uiDC.glconfig);
    UI_ParseGLConfig();
    UI_InitDisplayGeometry();
    UI_InitDisplayCallbacks();
    UI_SetFrameworkModuleServices(&uiFrameworkServices);
    Init_Display(&uiInfo.uiDC);
    String_Init();
    uiInfo.uiDC.whiteShader = trap_R_RegisterShaderNoMip("white");
    AssetCache();
    UI_RegisterFilterPictures();
    uiInfo.teamCount = 0;
    uiInfo.characterCount = 0;
    uiInfo.aliasCount = 0;
    UI_ParseGameInfo("gameinfo.txt");

    // Read back from the cvar that was set above, so the menus load from whatever value the host
    // really holds.
    char menuSet[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer("ui_menuFiles", menuSet, sizeof(menuSet));
    UI_LoadMenus(menuSet, kfalse);
    Menus_CloseAll();
    trap_LAN_LoadCachedServers();

    // "color" 1..7; any other value, the smallest int for one out of range included, is 1
    long long color = (long long)UI_FloatToInt(trap_Cvar_VariableValue("color")) - 1;
    // With "color" 4 the index is 3 and the result 0; with 0 or 8 the index falls outside the
    // table and slot 0 gives 4. The subtraction above is done in long long because the smallest
    // int minus 1 would overflow.
    uiInfo.effectsColor = gamecodetoui[(color >= 0 && color < 7) ? color : 0];
    uiInfo.currentCrosshair = UI_FloatToInt(trap_Cvar_VariableValue("cg_drawCrosshair"));
    // Only the sign of m_pitch counts: a negative value means an inverted mouse and sets the
    // menu's switch to 1, while zero counts as not inverted.
    trap_Cvar_Set("ui_mousePitch", trap_Cvar_VariableValue("m_pitch") < 0 ? "1" : "0");
    uiInfo.serverStatus.currentServerCinematic = -1;
    uiInfo.previewMovie = -1;
    // Sets the starting volumes once: the flag written at the end keeps later starts from
    // overwriting what the player chose, as long as the cvar keeps its value.
    if (trap_Cvar_VariableValue("ui_FenwoldFirstRun") == 0)
    {
        trap_Cvar_Set("s_volume", "0.8");
        trap_Cvar_Set("s_musicvolume", "0.5");
        trap_Cvar_Set("ui_FenwoldFirstRun", "1");
    }
    trap_Cvar_Register(nullptr, "debug_protocol", "", 0);
    K_strncpyz(translated_yes, uiInfo.uiDC.translateString("Yes"), sizeof(translated_yes));
    K_strncpyz(translated_no, uiInfo.uiDC.translateString("NO"), sizeof(translated_no));
    trap_AddCommand("campaign");
    trap_AddCommand("listcampaigns");
}

// Counterpart of trap_LAN_LoadCachedServers in _UI_Init: without it, changes to the server lists
// from this session would not reach the cache.
void _UI_Shutdown(void)
{
    trap_LAN_SaveCachedServers();
}

// ---- frame

static void UI_UpdateFrameRate(void)
{
    // Four slots used in turn, so a new time replaces the one from four frames ago.
    previousTimes[refreshIndex % 4] = uiInfo.uiDC.frameTime;
    refreshIndex++;
    // The first average comes with the fifth frame. By then the slot of the very first frame,
    // whose time can be huge because the clock had no earlier value, has been overwritten.
    if (refreshIndex > 4)
    {
        long long total = 0; // frame times are any ints: the sum is taken wide
        for (int i = 0; i < 4; i++)
        {
            total += previousTimes[i];
        }
        // Four frames of 0 ms would divide by zero; with 1 in place of the sum the rate reads
        // 4000.
        if (total == 0)
        {
            total = 1;
        }
        // Four frames in total ms make 4000 / total frames a second. The division drops the
        // fraction: four frames of 16 ms give 4000 / 64 = 62.
        uiInfo.uiDC.FPS = (float)(4000 / total);
    }
}

// Does the browser's work for one frame: a step of the running refresh, a status poll when one is
// due, and the player search. It runs after the menus are painted, so new results show in the next
// frame.
static void UI_ServerBrowserSteps(void)
{
    if (uiInfo.serverStatus.refreshActive)
    {
        UI_DoServerRefresh();
    }
    // A poll needs three things: no player search under way, a due time that is set, and that time
    // reached. The zero test comes before the clock comparison because 0 stands for no poll
    // planned.
    bool pollDue = !uiInfo.nextFindPlayerRefresh && uiInfo.nextServerStatusRefresh &&
                   Item_ClockSince(uiInfo.uiDC.realTime, uiInfo.nextServerStatusRefresh) >= 0;
    // Up to this connection state the poll depends on the browser's list, so without a listed
    // selection it is dropped. Past it, that condition does not apply. The host is asked only when
    // a poll is due.
    if (pollDue && UI_ClientConnState() <= CA_CHALLENGING)
    {
        const uiServerStatus_t* s = &uiInfo.serverStatus;
        pollDue = s->currentServer >= 0 && s->currentServer <= s->numDisplayServers &&
                  s->numDisplayServers > 0;
    }
    if (pollDue)
    {
        UI_BuildServerStatus(kfalse);
    }
    UI_BuildFindPlayerList(kfalse);
}

static void UI_DrawCursor(void)
{
    int state = UI_ClientConnState();
    // Relies on the order of the connection states: from authorizing to primed the client is
    // joining a server, and no cursor is drawn.
    if (state >= CA_AUTHORIZING && state <= CA_PRIMED)
    {
        return;
    }
    if (VKR_ModernUIEnabled())
    {
        VKR_ModernCursor((float)uiInfo.uiDC.cursorx, (float)uiInfo.uiDC.cursory,
                         uiInfo.uiDC.Assets.cursor, 0);
        return;
    }
    UI_DrawHandlePic((float)uiInfo.uiDC.cursorx, (float)uiInfo.uiDC.cursory, 32, 32,
                     uiInfo.uiDC.Assets.cursor);
}

void _UI_Refresh(int realtime)
{
    // the host's clock wraps after 24 days: the difference wraps with it
    uiInfo.uiDC.frameTime = (int)((unsigned)realtime - (unsigned)uiInfo.uiDC.realTime);
    uiInfo.uiDC.realTime = realtime;
    UI_UpdateFrameRate();
    UI_UpdateCvars();

    // While connecting, the load panel takes the place of everything below: no menu is painted, no
    // browser step runs and no cursor is drawn.
    if (trap_Cvar_VariableValue("ui_connecting") != 0)
    {
        UI_DrawLoadPanel(ktrue, kfalse, ktrue);
        // Drawing the panel may reset the cvar. It is set again so that the next frame still shows
        // the panel; UI_ShowErrorMessage is a place that ends this state.
        if (trap_Cvar_VariableValue("ui_connecting") == 0)
        {
            trap_Cvar_Set("ui_connecting", "1");
        }
        return;
    }
    if (trap_Cvar_VariableValue("ui_blackout") > 0)
    {
        static const float black[4] = {0, 0, 0, 1};
        // Starts 10 units outside the canvas, so 650 by 490 reaches exactly to 640 and 480. It is
        // drawn before the menus, which therefore stay visible on top.
        UI_FillRect(-10, -10, 650, 490, black);
    }
    if (Menu_Count() > 0)
    {
        Menu_PaintAll();
        UI_ServerBrowserSteps();
    }
    UI_SetColor(nullptr);
    if (Menu_Count() > 0)
    {
        UI_DrawCursor();
    }
}

kboolean _UI_IsFullscreen(void)
{
    return Menus_AnyFullScreenVisible();
}

// ---- input

void _UI_KeyEvent(int key, kboolean down)
{
    if (Menu_Count() <= 0)
    {
        return;
    }
    // A focused menu gets key releases as well as presses. Without one, any key event takes the
    // second path and hands the keys back to the game.
    menuDef_t* menu = Menu_GetFocused();
    if (menu)
    {
        if (trap_Cvar_VariableValue("cl_bypassMouseInput") != 0)
        {
            bypassKeyClear = ktrue;
        }
        Menu_HandleKey(menu, key, down);
        return;
    }
    // Drops just the menu's bit, so the console or another holder of the keys is not affected.
    trap_Key_SetCatcher(trap_Key_GetCatcher() & ~UI_CATCHER_BIT);
    // Forgets keys that were pressed while the menu was open, so that they do not count as held in
    // the game. This is skipped if the last menu left the mouse to the game, where held keys
    // should carry on.
    if (!bypassKeyClear)
    {
        trap_Key_ClearStates();
    }
    // Has to come after the catcher was changed above: the test asks whether anything else still
    // holds the keys.
    if (cl_bypassMouseInput.integer && !trap_Key_GetCatcher())
    {
        trap_Cvar_Set("cl_bypassMouseInput", nullptr);
    }
    bypassKeyClear = kfalse;
    trap_Cvar_Set("cl_paused", "0");
}

void _UI_MouseEvent(int dx, int dy)
{
    // the sums are taken wide so huge moves clamp instead of wrapping
    long long x = (long long)uiInfo.uiDC.cursorx + dx;
    long long y = (long long)uiInfo.uiDC.cursory + dy;
    uiInfo.uiDC.cursorx = (int)(x < 0 ? 0 : (x > UI_CURSOR_MAX_X ? UI_CURSOR_MAX_X : x));
    uiInfo.uiDC.cursory = (int)(y < 0 ? 0 : (y > UI_CURSOR_MAX_Y ? UI_CURSOR_MAX_Y : y));
    // The cursor moves even when no menus are loaded; only the framework's hover handling is
    // skipped then.
    if (Menu_Count() > 0)
    {
        Display_MouseMove(nullptr, uiInfo.uiDC.cursorx, uiInfo.uiDC.cursory);
    }
}

// Tells the host whether the module wants a key before its binding is run. The tests go from
// strongest to weakest claim: a text field being edited takes any key, a focused menu only those
// with a script.
kboolean UI_CheckExecKey(int key)
{
    if (g_editingField)
    {
        return ktrue;
    }
    if (key > 256)
    {
        return kfalse;
    }
    menuDef_t* menu = Menu_GetFocused();
    if (menu)
    {
        // keys 0..254 have a per-key script slot; any other key is never the module's
        return (key >= 0 && key < MAX_MENU_KEYS && menu->onKey[key]) ? ktrue : kfalse;
    }
    // Without a focused menu the question has a side effect: if nothing holds the keys either, a
    // leftover mouse bypass is switched off.
    if (cl_bypassMouseInput.integer && !trap_Key_GetCatcher())
    {
        trap_Cvar_Set("cl_bypassMouseInput", "0");
    }
    return kfalse;
}

// ---- menus the host opens

// a server address: host[:port] characters only
bool UI_AddressIsSafe(const char* address)
{
    // An empty address is refused here because the loop below would accept it without testing
    // anything. The pointer itself has to be valid.
    if (!*address)
    {
        return false;
    }
    for (const char* p = address; *p; p++)
    {
        // The list names what may pass, not what is forbidden: "host:5000" passes, while "host
        // 5000" fails at the blank. The layout is not tested, only the characters.
        unsigned char c = (unsigned char)*p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == ':' || c == '[' || c == ']' || c == '_';
        if (!ok)
        {
            return false;
        }
    }
    return true;
}

static void UI_ServerRedirect(const char* address)
{
    // The address arrives in a server's message and may end up in a console command, where a ';'
    // or a line break would start a second command. So it is tested before either use.
    if (!UI_AddressIsSafe(address))
    {
        trap_Cvar_Set("com_errorMessage", trap_TranslateString("Invalid redirect address"));
        Menus_ActivateByName("popupError", ktrue);
        return;
    }
    Com_Printf("Server is full, redirect to: %s\n", address);
    if (ui_autoredirect.integer == 1)
    {
        // Emptied first, so that the next opening of the main menu does not find the old redirect
        // and handle it again. The connect is appended to the command queue instead of being run
        // inside this call.
        trap_Cvar_Set("com_errorMessage", "");
        trap_Cmd_ExecuteText(EXEC_APPEND, va("connect %s\n", address));
        return;
    }
    // The popup finds the address in this cvar, without the prefix that the caller has cut off.
    trap_Cvar_Set("com_errorMessage", address);
    Menus_ActivateByName("popupServerRedirect", ktrue);
}

// Turns the text in com_errorMessage into the matching popup. The special forms are tested first,
// on the untranslated text, and the general popup is what remains. Called after the main menu is
// open, so the popup comes on top.
static void UI_ShowErrorMessage(void)
{
    static char message[4096];
    trap_Cvar_VariableStringBuffer("com_errorMessage", message, sizeof(message));
    if (!message[0] || !strcmp(message, ";"))
    {
        return;
    }
    // Without this, _UI_Refresh would go on drawing the load panel and return before it paints the
    // popup.
    trap_Cvar_Set("ui_connecting", "0");
    if (!K_stricmpn(message, "Invalid password", 16))
    {
        trap_Cvar_Set("com_errorMessage", trap_TranslateString(message));
        Menus_ActivateByName("popupPassword", ktrue);
        return;
    }
    if (strlen(message) >= 6 && !K_stricmpn(message, "ND://", 5))
    {
        UI_ServerRedirect(message + 5);
        return;
    }
    // Searched before the text is translated, as the English words may be gone afterwards.
    bool pbEnable = strstr(message, "must be Enabled") != nullptr;
    trap_Cvar_Set("com_errorMessage", trap_TranslateString(message));
    char diagnose[MAX_STRING_CHARS], missing[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer("com_errorDiagnoseIP", diagnose, sizeof(diagnose));
    trap_Cvar_VariableStringBuffer("com_missingFiles", missing, sizeof(missing));
    // The list of packs is added only when both cvars hold text; the first one serves just as a
    // condition. The message is then read back, so the list follows its translated form.
    if (diagnose[0] && missing[0])
    {
        char current[4096];
        trap_Cvar_VariableStringBuffer("com_errorMessage", current, sizeof(current));
        trap_Cvar_Set("com_errorMessage",
                      va("%s\n\n%s\n%s", current,
                         trap_TranslateString("The following packs are missing:"), missing));
    }
    Menus_ActivateByName(pbEnable ? "popupError_pbenable" : "popupError", ktrue);
}

// The shared way to open a quick message menu: the cursor goes to the last point of the 640 by 480
// canvas, and the other menus are closed before the named one opens.
static void UI_OpenQuickMessage(const char* name)
{
    uiInfo.uiDC.cursorx = 639;
    uiInfo.uiDC.cursory = 479;
    // Sets the whole catcher instead of adding a bit, so any other holder of the keys loses them.
    trap_Key_SetCatcher(UI_CATCHER_BIT);
    Menus_CloseAll();
    Menus_OpenByName(name);
}

void _UI_SetActiveMenu(int menu)
{
    if (Menu_Count() <= 0)
    {
        return;
    }
    // Stored before the switch, so even a number that no case handles is reported by
    // _UI_GetActiveMenu. A request made before menus are loaded leaves the old value.
    menutype = menu;
    switch (menu)
    {
    case UIMENU_NONE:
        trap_Key_SetCatcher(trap_Key_GetCatcher() & ~UI_CATCHER_BIT);
        // Keys still down when the menu closes would otherwise count as held in the game.
        trap_Key_ClearStates();
        trap_Cvar_Set("cl_paused", "0");
        Menus_CloseAll();
        return;
    case UIMENU_MAIN:
        trap_Key_SetCatcher(UI_CATCHER_BIT);
        Menus_CloseAll();
        Menus_ActivateByName("backgroundmusic", ktrue);
        Menus_ActivateByName("main_opener", ktrue);
        // Has to come after Menus_CloseAll and the main menu, or the popup would be closed or
        // covered at once.
        UI_ShowErrorMessage();
        trap_S_FadeAllSound(1.0f, 1000, kfalse);
        return;
    case UIMENU_INGAME:
        if (g_gameType.integer == 0)
        {
            trap_Cvar_Set("cl_paused", "1");
        }
        trap_Key_SetCatcher(UI_CATCHER_BIT);
        // The list is read again before the selection goes back to row 0, so that the row belongs
        // to the present players.
        UI_BuildPlayerList();
        Menu_SetFeederSelection(nullptr, 7, 0, nullptr);
        Menus_CloseAll();
        Menus_ActivateByName("ingame_main", ktrue);
        return;
    case UIMENU_TEAM:
        trap_Key_SetCatcher(UI_CATCHER_BIT);
        // Unlike the main and in-game cases this closes nothing, so menus that are already open
        // stay open.
        Menus_ActivateByName("team", ktrue);
        return;
    case UIMENU_KM_QUICKMESSAGE:
        UI_OpenQuickMessage("km_quickmessage");
        return;
    case UIMENU_KM_QUICKMESSAGEALT:
        UI_OpenQuickMessage("km_quickmessageAlt");
        return;
    case UIMENU_KM_FTQUICKMESSAGE:
        UI_OpenQuickMessage("km_ftquickmessage");
        return;
    case UIMENU_KM_FTQUICKMESSAGEALT:
        UI_OpenQuickMessage("km_ftquickmessageAlt");
        return;
    case UIMENU_KM_TAPOUT:
        UI_OpenQuickMessage("tapoutmsg");
        return;
    case UIMENU_KM_TAPOUT_LMS:
        UI_OpenQuickMessage("tapoutmsglms");
        return;
    case UIMENU_KM_AUTOUPDATE:
        // Leaves the key catcher alone, unlike the other cases that open a menu.
        Menus_OpenByName("km_autoupdate_modal");
        return;
    case UIMENU_INGAME_MESSAGEMODE:
        trap_Key_SetCatcher(UI_CATCHER_BIT);
        Menus_OpenByName("ingame_messagemode");
        return;
    default:
        return;
    }
}

int _UI_GetActiveMenu(void)
{
    return menutype;
}

// With overlay set nothing is drawn, so what is already on the screen stays visible.
static void UI_DrawConnectScreen(kboolean overlay)
{
    if (!overlay)
    {
        UI_DrawLoadPanel(kfalse, kfalse, kfalse);
    }
}

// ---- entry points

extern "C" __attribute__((visibility("default"))) void dllEntry(uiSyscall_t syscallptr)
{
    // The host has to call this before vmMain, as the trap calls made from there depend on the
    // pointer handed over here.
    UI_SetSystemCall(syscallptr);
}

// The single door for the host: a command number and up to twelve arguments, of which at most the
// first two are read. Results are turned into plain 1 and 0, and commands without a result return
// 0.
extern "C" __attribute__((visibility("default"))) intptr_t
vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
       intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)
{
    switch (command)
    {
    case UI_GETAPIVERSION:
        return UI_API_VERSION;
    case UI_INIT:
        _UI_Init();
        return 0;
    case UI_SHUTDOWN:
        _UI_Shutdown();
        return 0;
    case UI_KEY_EVENT:
        // Any nonzero argument counts as pressed; comparing with 0 keeps the value to true or
        // false instead of casting the raw number.
        _UI_KeyEvent((int)arg0, (kboolean)(arg1 != 0));
        return 0;
    case UI_MOUSE_EVENT:
        _UI_MouseEvent((int)arg0, (int)arg1);
        return 0;
    case UI_REFRESH:
        // The renderer's frame has to begin before the menus draw into it; both calls get the same
        // host time.
        VKR_RendererBeginFrame((int)arg0);
        _UI_Refresh((int)arg0);
        return 0;
    case UI_IS_FULLSCREEN:
        return _UI_IsFullscreen() ? 1 : 0;
    case UI_SET_ACTIVE_MENU:
        _UI_SetActiveMenu((int)arg0);
        return 0;
    case UI_GET_ACTIVE_MENU:
        return _UI_GetActiveMenu();
    case UI_CONSOLE_COMMAND:
        return UI_ConsoleCommand((int)arg0) ? 1 : 0;
    case UI_DRAW_CONNECT_SCREEN:
        UI_DrawConnectScreen((kboolean)(arg0 != 0));
        return 0;
    case UI_CHECKEXECKEY:
        return UI_CheckExecKey((int)arg0) ? 1 : 0;
    case UI_WANTSBINDKEYS:
        // Both are needed: the framework must be waiting for a key and know the item that the key
        // is meant for.
        return (g_waitingForKey && g_bindItem) ? 1 : 0;
    default:
        // Sets an unknown command apart from the 0 of a handled one.
        return -1;
    }
}
