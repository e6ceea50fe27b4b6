// The module's menu script words: the script commands the framework does not know itself,
// looked up by name (case-insensitive) and run with the rest of the script text.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "ui_keycodes.h"
#include "ui_local.h"

// Sizes the mask in W_ClientCheckVote: one bit per vote, so (1 << 17) - 1 = 131071 stands for the
// full set. A vote added to the flags needs this count raised as well.
#define NUM_VOTES_AVAILABLE 17
// DiagnoseAddress compares this name case-sensitively, W_CreateFavoriteIngame ignores case. Both
// use it to leave out a game hosted on the same machine.
#define LOOPBACK_NAME       "localhost"
#define CS_SERVERINFO       0
#define CS_VOTE_FLAGS       32

// Pairs a word with its handler. The handler receives the script cursor already moved past the
// word, so one that takes a parameter reads it from args; the others leave the argument unnamed.
typedef struct
{
    const char* word;
    void (*run)(const char** args);
} scriptWord_t;

// ---- argument and command helpers

static bool WordText(const char** args, const char** out)
{
    // Takes the next token from the script and advances *args past it. *out is set only after a
    // non-empty token was read, and a null from String_Alloc also gives false, so callers may use
    // *out only when this returns true.
    const char* token = COM_ParseExt(args, kfalse);
    if (!token || !token[0])
    {
        return false;
    }
    *out = String_Alloc(token);
    return *out != nullptr;
}

static int CvarInt(const char* name)
{
    // The cvar is read as a float and then reduced to an integer. Cvars can hold any number, so a
    // result used as an array index needs a range check first.
    return UI_FloatToInt(trap_Cvar_VariableValue(name));
}

static void CvarText(const char* name, char* out, int size)
{
    trap_Cvar_VariableStringBuffer(name, out, size);
}

static void Append(const char* text)
{
    // The text goes to the end of the command buffer and runs later, in the order of the Append
    // calls. Cvars set directly by a handler therefore change before its queued commands run.
    // Nothing is added to the text, so a newline or semicolon has to come from the caller.
    trap_Cmd_ExecuteText(EXEC_APPEND, text);
}

// Copies text so that it can stand between double quotes in a console command. The result is cut
// at outSize - 1 characters and terminated, so outSize must be at least 1. Returning out lets
// callers nest the call inside va.
const char* UI_QuotedArgument(const char* text, char* out, int outSize)
{
    int n = 0;
    for (const char* p = text; *p && n < outSize - 1; p++)
    {
        // Without the unsigned cast, bytes from 128 up could be negative where char is signed and
        // would be dropped as control characters.
        unsigned char c = (unsigned char)*p;
        // A quote would end the argument early and a semicolon or newline could start another
        // command. They are skipped, not replaced: ab";quit becomes abquit.
        if (c < ' ' || c == 127 || c == '"' || c == ';')
        {
            continue;
        }
        out[n++] = (char)c;
    }
    out[n] = '\0';
    return out;
}

static void ConnectSetup(const char* thirdPerson)
{
    // These cvars are written directly, so they are in place before the queued map or connect
    // command runs.
    trap_Cvar_Set("ui_connecting", "1");
    trap_Cvar_Set("cg_thirdPerson", thirdPerson);
    trap_Cvar_Set("cg_cameraOrbit", "0");
    trap_Cvar_Set("ui_singlePlayerActive", "0");
}

static void CloseMenus(void)
{
    // Only the menu's own bit is taken out of the catcher, so another key catcher that is active
    // stays active. Clearing cl_paused undoes the pause that W_Controls sets.
    trap_Key_SetCatcher(trap_Key_GetCatcher() & ~UI_CATCHER_BIT);
    trap_Key_ClearStates();
    trap_Cvar_Set("cl_paused", "0");
    Menus_CloseAll();
}

static void StopRefresh(void)
{
    // The three refresh times are zeroed together with the stop, so no time scheduled during the
    // ended refresh is left behind.
    UI_StopServerRefresh();
    uiInfo.serverStatus.nextDisplayRefresh = 0;
    uiInfo.nextServerStatusRefresh = 0;
    uiInfo.nextFindPlayerRefresh = 0;
}

static void Clean(const char* in, char* out, int size)
{
    // The copy comes first because both cleaners work in place on out, leaving the input as it
    // was. At most 255 characters are kept, even when the destination is larger.
    K_strncpyz(out, in, size < 256 ? size : 256);
    K_CleanStr(out);
    K_CleanDirName(out);
}

// a player name, map or address refused for a command is reported once and dropped
static void RefuseText(const char* what)
{
    // Callers pass the kind of text, such as "map name", and not the refused text itself, so the
    // rejected characters are not printed.
    Com_Printf("^3WARNING: refused unsafe %s in a menu command\n", what);
}

// Gives the selected player's name, stripped for quoting, in out. A null return means the index
// lies outside the player list, which includes an empty list; out is then untouched.
static const char* SelectedPlayer(char* out, int size)
{
    if (uiInfo.playerIndex < 0 || uiInfo.playerIndex >= uiInfo.playerCount)
    {
        return nullptr;
    }
    return UI_QuotedArgument(uiInfo.playerNames[uiInfo.playerIndex], out, size);
}

// Turns ui_currentNetMap into a map's load name, or null. An index outside the list fails
// silently, while a name that UI_LoadNameIsSafe rejects is reported. The returned pointer belongs
// to the map list, so callers only read it.
static const char* NetMap(void)
{
    int n = CvarInt("ui_currentNetMap");
    if (n < 0 || n >= uiInfo.mapCount)
    {
        return nullptr;
    }
    const char* name = uiInfo.mapList[n].mapLoadName;
    if (!UI_LoadNameIsSafe(name))
    {
        RefuseText("map name");
        return nullptr;
    }
    return name;
}

static const char* NetCampaign(void)
{
    // The same cvar as in NetMap is read here as an index into the campaign list.
    // MapOrCampaignVote decides by game type which of the two readings applies.
    int n = CvarInt("ui_currentNetMap");
    if (n < 0 || n >= uiInfo.campaignCount)
    {
        return nullptr;
    }
    const char* name = uiInfo.campaignList[n].campaignShortName;
    if (!UI_LoadNameIsSafe(name))
    {
        RefuseText("campaign name");
        return nullptr;
    }
    return name;
}

// The format must hold exactly one %s, inside double quotes, because the name is stripped only for
// that position. With the format of refKick and a player Bob the queued line is: ref kick "Bob".
// Without a valid selection nothing is queued.
static void AppendWithPlayer(const char* format)
{
    char name[MAX_STRING_CHARS];
    if (SelectedPlayer(name, sizeof(name)))
    {
        Append(va(format, name));
    }
}

static void AppendConnect(const char* address)
{
    // The address is put into the command without quotes, so this check has to come before the
    // text is built. The join words and W_Redirect all pass through here.
    if (!UI_AddressIsSafe(address))
    {
        RefuseText("server address");
        return;
    }
    Append(va("connect %s\n", address));
}

// ---- game set-up

static void W_RunVKRMod(const char**)
{
    int n = CvarInt("ui_netGameType");
    // When the game type is unchanged, the costly restart is skipped and no cvar is touched.
    if (n == CvarInt("g_gametype"))
    {
        return;
    }
    trap_Cvar_Set("g_gametype", va("%i", n));
    trap_Cvar_Set("sv_gametype", va("%i", n));
    // Only types 2, 5 and 7 switch the menu list; for other types ui_menufiles keeps its present
    // value.
    if (n == 2)
    {
        trap_Cvar_Set("ui_menufiles", "ui/menus_gt2.txt");
    }
    else if (n == 7)
    {
        trap_Cvar_Set("ui_menufiles", "ui/menus_gt7.txt");
    }
    else if (n == 5)
    {
        trap_Cvar_Set("ui_menufiles", "ui/menus_gt5.txt");
    }
    // The restart is queued, so the cvars set above already hold their new values when it runs.
    Append("vid_restart;");
}

// Stores a limit only when it differs from the map's own value, with "0" meaning no override. For
// a map value of 20, a menu value of 20 gives "0" and 15 gives "15"; a menu value of 0 also gives
// "0".
static void SetUserLimit(const char* menuCvar, const char* gameCvar, int mapValue)
{
    int v = CvarInt(menuCvar);
    trap_Cvar_Set(gameCvar, v != 0 && v != mapValue ? va("%i", v) : "0");
}

static void W_StartServer(const char**)
{
    // The ui_ variables are local copies of cvars, so they are refreshed before their integer
    // member is read.
    trap_Cvar_Update(&ui_dedicated);
    // A listen server needs its own client to match the PunkBuster setting. The test comes before
    // any game cvar is changed, so a refusal only shows the popup.
    if (!ui_dedicated.integer && CvarInt("sv_punkbuster") && !CvarInt("cl_punkbuster"))
    {
        trap_Cvar_Set("com_errorMessage",
                      "You must either disable PunkBuster on the Server, or enable PunkBuster on "
                      "the Client before starting a non-dedicated server.");
        Menus_ActivateByName("hostGamePopupError", ktrue);
        return;
    }
    ConnectSetup("0");
    // Clamping keeps the mode within 0..2, for example 5 becomes 2. The game type below is held
    // within 0..8 in the same way.
    trap_Cvar_SetValue("dedicated", Com_Clamp(0, 2, (float)ui_dedicated.integer));
    trap_Cvar_Update(&ui_netGameType);
    trap_Cvar_SetValue("g_gametype", Com_Clamp(0, 8, (float)ui_netGameType.integer));
    const char* map = nullptr;
    int n = CvarInt("ui_currentNetMap");
    // Game type 4 starts the first map of the chosen campaign; other types take the index straight
    // from the map list. A campaign whose first map entry is null leaves map null, and then no map
    // command is queued.
    if (ui_netGameType.integer == 4)
    {
        if (n >= 0 && n < uiInfo.campaignCount && uiInfo.campaignList[n].mapInfos[0])
        {
            map = uiInfo.campaignList[n].mapInfos[0]->mapLoadName;
        }
    }
    else if (n >= 0 && n < uiInfo.mapCount)
    {
        map = uiInfo.mapList[n].mapLoadName;
    }
    if (map && UI_LoadNameIsSafe(map))
    {
        // Each wait holds back the rest of the command buffer for a frame, so the map loads only
        // after two frames have passed.
        Append(va("wait ; wait ; map %s\n", map));
    }
    else if (map)
    {
        RefuseText("map name");
    }
    int index = CvarInt("ui_mapIndex");
    const mapInfo* info = index >= 0 && index < uiInfo.mapCount ? &uiInfo.mapList[index] : nullptr;
    // The map command is still waiting in the buffer, so the limits written here are set before it
    // runs. Without map info each map value counts as 0, and any nonzero menu value is then
    // stored.
    SetUserLimit("ui_userTimelimit", "g_userTimelimit", info ? info->Timelimit : 0);
    SetUserLimit("ui_userAxisRespawnTime", "g_userAxisRespawnTime",
                 info ? info->AxisRespawnTime : 0);
    SetUserLimit("ui_userAlliedRespawnTime", "g_userAlliedRespawnTime",
                 info ? info->AlliedRespawnTime : 0);
}

// the position of a map among the maps marked active; 0 when it is not active
static int ActivePosition(int map)
{
    // Counts the active maps in front of the given one. With active flags 1, 0, 1, 1 and map 3,
    // the maps at 0 and 2 are counted, which gives position 2.
    int position = 0;
    for (int i = 0; i < uiInfo.mapCount && i < map; i++)
    {
        position += uiInfo.mapList[i].active ? 1 : 0;
    }
    // The first active map has position 0 too, so a result of 0 does not tell callers whether the
    // map was active.
    return map >= 0 && map < uiInfo.mapCount && uiInfo.mapList[map].active ? position : 0;
}

static void W_UpdateSPMenu(const char**)
{
    UI_MapCountByGameType(ktrue);
    int mapIndex = ActivePosition(CvarInt("ui_currentMap"));
    // Both the cvar and its local copy are written, so code that reads ui_mapIndex.integer sees
    // the new position without waiting for an update.
    trap_Cvar_Set("ui_mapIndex", va("%d", mapIndex));
    ui_mapIndex.integer = mapIndex;
    Menu_SetFeederSelection(Menus_FindByName("skirmish"), FEEDER_MAPS, mapIndex, nullptr);
    int campaignIndex = ActivePosition(CvarInt("ui_currentCampaign"));
    trap_Cvar_Set("ui_campaignIndex", va("%d", campaignIndex));
    Menu_SetFeederSelection(Menus_FindByName("selectcampaign"), FEEDER_CAMPAIGNS, campaignIndex,
                            nullptr);
    UI_GameType_HandleKey(K_MOUSE1, kfalse);
    UI_GameType_HandleKey(K_MOUSE2, kfalse);
}

static void W_RunSPDemo(const char**)
{
    int map = CvarInt("ui_currentMap");
    int game = CvarInt("ui_gameType");
    // Both indexes are checked before they are used, and the map name is tested because it enters
    // the command unquoted. Any failed condition ends the word without a message.
    if (!uiInfo.demoAvailable || map < 0 || map >= uiInfo.mapCount || game < 0 ||
        game >= uiInfo.numGameTypes || !UI_LoadNameIsSafe(uiInfo.mapList[map].mapLoadName))
    {
        return;
    }
    // The demo is named after the map and the game type's number: map abc with gtEnum 2 gives
    // abc_2.
    Append(va("demo %s_%i", uiInfo.mapList[map].mapLoadName, uiInfo.gameTypes[game].gtEnum));
}

static void W_UpdateGameType(const char**)
{
    trap_Cvar_Update(&ui_netGameType);
    // The selection moves back to the first row only if the old index no longer fits. With 6 maps
    // for the new type, index 5 stays and index 6 is reset.
    if (CvarInt("ui_mapIndex") >= UI_MapCountByGameType(kfalse))
    {
        Menu_SetFeederSelection(nullptr, FEEDER_MAPS, 0, nullptr);
        Menu_SetFeederSelection(nullptr, FEEDER_ALLMAPS, 0, nullptr);
    }
}

static void W_LoadArenas(const char**)
{
    // The arenas are loaded first, since the count and the list selection that follow work on the
    // loaded maps.
    UI_LoadArenas();
    UI_MapCountByGameType(kfalse);
    Menu_SetFeederSelection(nullptr, FEEDER_ALLMAPS, 0, nullptr);
}

static void W_UpdateNetMap(const char**)
{
    Menu_SetFeederSelection(nullptr, FEEDER_ALLMAPS, CvarInt("ui_currentNetMap"), nullptr);
}

static void W_LoadGameInfo(const char**)
{
    UI_ParseGameInfo("gameinfo.txt");
}

// Shared by words that need no action but must still be found in the table, as UI_RunMenuScript
// would otherwise warn about an unknown script.
static void W_Nothing(const char**) {}

static void W_StartSingleplayer(const char**)
{
    Append("startSingleplayer\n");
}

static void W_SetupCampaign(const char**)
{
    int c = CvarInt("ui_currentCampaign");
    if (c >= 0 && c < uiInfo.campaignCount)
    {
        // Preselects the furthest map reached, which is also the highest index that W_PlayCampaign
        // accepts.
        trap_Cvar_Set("ui_campaignmap", va("%i", uiInfo.campaignList[c].progress));
    }
}

static void W_PlayCampaign(const char**)
{
    int c = CvarInt("ui_currentCampaign");
    int m = CvarInt("ui_campaignmap");
    if (c < 0 || c >= uiInfo.campaignCount)
    {
        return;
    }
    const campaignInfo_t* campaign = &uiInfo.campaignList[c];
    // Progress is the last playable index: with progress 2, maps 0 to 2 may start and 3 is
    // refused. The index is also held to the campaign's map count and to the array size, and an
    // entry without map info is refused.
    if (m < 0 || m >= campaign->mapCount || m >= MAX_MAPS_PER_CAMPAIGN || m > campaign->progress ||
        !campaign->mapInfos[m])
    {
        return;
    }
    const char* map = campaign->mapInfos[m]->mapLoadName;
    if (!UI_LoadNameIsSafe(map))
    {
        RefuseText("map name");
        return;
    }
    Append(va("spmap \"%s\"\n", map));
}

static void W_InitHostGameFeatures(const char**)
{
    // Derives the two menu switches from the game settings, the reverse of the toggle words below.
    // A heavy weapon value of 100 means no restriction and shows as 0; other values show as 1.
    trap_Cvar_Set("ui_maxlives", CvarInt("g_maxlives") == 0 ? "0" : "1");
    trap_Cvar_Set("ui_heavyWeaponRestriction",
                  CvarInt("g_heavyWeaponRestriction") == 100 ? "0" : "1");
}

static void W_ToggleMaxLives(const char**)
{
    // The switch carries only on or off, so turning it on writes 5 whatever number of lives was
    // set earlier.
    trap_Cvar_Set("g_maxlives", CvarInt("ui_maxlives") == 0 ? "0" : "5");
}

static void W_ToggleWeaponRestriction(const char**)
{
    // Off is written as 100 and on as 10, which W_InitHostGameFeatures reads back as 0 and 1.
    trap_Cvar_Set("g_heavyWeaponRestriction",
                  CvarInt("ui_heavyWeaponRestriction") == 0 ? "100" : "10");
}

static void W_TogglePbSvStatus(const char**)
{
    // Asks for the opposite of the present server setting: 0 requests 1, and a nonzero value
    // requests 0.
    trap_SetPbSvStatus(CvarInt("sv_punkbuster") == 0 ? 1 : 0);
}

static void W_SetPbClStatus(const char** args)
{
    int s;
    // The wanted status is the word's integer parameter; if none can be parsed, the status is left
    // alone.
    if (Int_Parse(args, &s))
    {
        trap_SetPbClStatus(s);
    }
}

// ---- settings

static void W_ResetDefaults(const char**)
{
    // The buffer runs these in order: cvars are reset, the config files then put their values on
    // top, and vid_restart comes last so that the renderer starts with the result. Moving the
    // restart up would start it with the older settings.
    Append("cvar_restart\n");
    Append("exec default.cfg\n");
    Append("exec language.cfg\n");
    Append("setRecommended\n");
    Controls_SetDefaults(kfalse);
    trap_Cvar_Set("com_introPlayed", "1");
    trap_Cvar_Set("com_recommendedSet", "1");
    Append("vid_restart\n");
}

static void W_SaveControls(const char**)
{
    Controls_SetConfig(ktrue);
}

static void W_LoadControls(const char**)
{
    Controls_GetConfig();
}

static void ExecHandedConfig(bool leftHanded)
{
    // The config is queued while the menu's own control table is reset at once. Both must be given
    // the same hand, or the table would show other bindings than the config sets.
    Append(leftHanded ? "exec default_left.cfg\n" : "exec default.cfg\n");
    Controls_SetDefaults(leftHanded ? ktrue : kfalse);
}

static void W_DefaultControls(const char**)
{
    // A nonzero ui_handedness selects the left-handed config.
    ExecHandedConfig(CvarInt("ui_handedness") != 0);
}

static void W_GlCustom(const char**)
{
    trap_Cvar_Set("ui_glCustom", "4");
}

static void W_Update(const char** args)
{
    const char* name;
    if (WordText(args, &name))
    {
        UI_Update(name);
    }
}

static void W_VidSave(const char**)
{
    VKR_UI_SaveVideoMode();
}

static void W_VidReset(const char**)
{
    VKR_UI_ResetVideoMode();
}

static void W_VidConfirm(const char**)
{
    trap_Cvar_Set("r_oldMode", "");
}

// menu copies applied as integers, in order
static const char* const kSystemIntCvars[] = {
    "r_colorbits",      "r_fullscreen",   "r_lodbias",         "r_subdivisions",
    "r_picmip",         "r_texturebits",  "r_depthbits",       "r_ext_compressed_textures",
    "r_finish",         "r_dynamiclight", "r_allowextensions", "m_filter",
    "r_detailtextures",
};

// Lists the menu copies that W_SystemCvarsReset clears. It has to cover what W_SystemCvarsGet
// fills, so a cvar added to kSystemIntCvars needs its "ui_" name here too.
static const char* const kSystemCopies[] = {
    "ui_r_mode",
    "ui_r_gamma",
    "ui_rate",
    "ui_cl_maxpackets",
    "ui_cl_packetdup",
    "ui_sensitivity",
    "ui_r_colorbits",
    "ui_r_fullscreen",
    "ui_r_lodbias",
    "ui_r_subdivisions",
    "ui_r_picmip",
    "ui_r_texturebits",
    "ui_r_depthbits",
    "ui_r_ext_compressed_textures",
    "ui_r_finish",
    "ui_r_dynamiclight",
    "ui_r_allowextensions",
    "ui_m_filter",
    "ui_s_khz",
    "ui_r_detailtextures",
    "ui_r_texturemode",
};

static void W_SystemCvarsGet(const char**)
{
    // Copies the live settings into "ui_" cvars, so the menu can edit them without effect until
    // W_SystemCvarsApply. The video mode is asked from the video code and not read from a cvar.
    trap_Cvar_Set("ui_r_mode", va("%i", VKR_UI_GetVideoMode()));
    trap_Cvar_Set("ui_r_gamma", va("%f", (double)trap_Cvar_VariableValue("r_gamma")));
    trap_Cvar_Set("ui_sensitivity", va("%f", (double)trap_Cvar_VariableValue("sensitivity")));
    char text[256];
    // The texture mode is text and not a number, so it is copied as a string and kept out of the
    // integer lists.
    CvarText("r_texturemode", text, sizeof(text));
    trap_Cvar_Set("ui_r_texturemode", text);
    static const char* const kNetCvars[] = {"rate", "cl_maxpackets", "cl_packetdup", "s_khz"};
    for (const char* name : kNetCvars)
    {
        // Both va results are needed in the same call, which relies on va using a different buffer
        // for each. The name is built by prefix, so rate is copied to ui_rate.
        trap_Cvar_Set(va("ui_%s", name), va("%i", CvarInt(name)));
    }
    for (const char* name : kSystemIntCvars)
    {
        trap_Cvar_Set(va("ui_%s", name), va("%i", CvarInt(name)));
    }
}

static void W_SystemCvarsReset(const char**)
{
    for (const char* name : kSystemCopies)
    {
        trap_Cvar_Set(name, "");
    }
}

static void W_SystemCvarsApply(const char** args)
{
    VKR_UI_ApplyVideoMode(CvarInt("ui_r_mode"));
    trap_Cvar_Set("r_gamma", va("%f", (double)trap_Cvar_VariableValue("ui_r_gamma")));
    trap_Cvar_Set("sensitivity", va("%f", (double)trap_Cvar_VariableValue("ui_sensitivity")));
    // A ui_rate of 0 selects a fixed set for all three network cvars: 5000, 30 and 1. The packet
    // settings from the menu are then ignored, even if they were filled in.
    if (CvarInt("ui_rate") == 0)
    {
        trap_Cvar_Set("rate", "5000");
        trap_Cvar_Set("cl_maxpackets", "30");
        trap_Cvar_Set("cl_packetdup", "1");
    }
    else
    {
        trap_Cvar_Set("rate", va("%i", CvarInt("ui_rate")));
        trap_Cvar_Set("cl_maxpackets", va("%i", CvarInt("ui_cl_maxpackets")));
        trap_Cvar_Set("cl_packetdup", va("%i", CvarInt("ui_cl_packetdup")));
    }
    for (const char* name : kSystemIntCvars)
    {
        // The inner va builds the copy's name, for example ui_r_picmip for r_picmip, and the value
        // is stored back as an integer.
        trap_Cvar_Set(name, va("%i", CvarInt(va("ui_%s", name))));
    }
    char text[256];
    CvarText("ui_r_texturemode", text, sizeof(text));
    trap_Cvar_Set("r_texturemode", text);
    // The copies are cleared only after all of them have been read. The menu needs
    // W_SystemCvarsGet again before it can show current values.
    W_SystemCvarsReset(args);
}

static void W_ProfileCvarsGet(const char**)
{
    trap_Cvar_Set("ui_profile_mousePitch", va("%i", CvarInt("ui_mousePitch")));
}

static void W_ProfileCvarsReset(const char**)
{
    trap_Cvar_Set("ui_handedness", "");
    trap_Cvar_Set("ui_profile_mousePitch", "");
}

static void W_ProfileCvarsApply(const char** args)
{
    // Read once at the start, because the reset at the end clears this cvar.
    int p = CvarInt("ui_profile_mousePitch");
    trap_Cvar_Set("ui_mousePitch", va("%i", p));
    // The sign sets the direction of vertical mouse movement: 0 gives 0.022 and any other value
    // gives -0.022, which inverts it.
    trap_Cvar_SetValue("m_pitch", p == 0 ? 0.022f : -0.022f);
    // The handedness must be used before W_ProfileCvarsReset clears it. The chosen config is
    // queued and runs after this handler has returned.
    ExecHandedConfig(CvarInt("ui_handedness") != 0);
    W_ProfileCvarsReset(args);
}

// ---- server browser

static void W_RefreshServers(const char**)
{
    UI_StartServerRefresh(ktrue);
    UI_BuildServerDisplayList(1);
}

static void W_RefreshFilter(const char**)
{
    // A full refresh is requested only when no server is displayed; otherwise the refresh is
    // started with kfalse and the list is rebuilt from it.
    UI_StartServerRefresh(uiInfo.serverStatus.numDisplayServers == 0 ? ktrue : kfalse);
    UI_BuildServerDisplayList(1);
}

static void W_UpdateFilter(const char**)
{
    trap_Cvar_Update(&ui_netSource);
    // Local servers, or an empty list, call for a full refresh. For other sources the servers at
    // hand are filtered again by the rebuild below.
    if (ui_netSource.integer == UI_SOURCE_LOCAL || !uiInfo.serverStatus.numDisplayServers)
    {
        UI_StartServerRefresh(ktrue);
    }
    UI_BuildServerDisplayList(1);
    // Rows may have moved or gone after filtering, so the selection returns to the first one.
    UI_FeederSelection((float)FEEDER_SERVERS, 0);
}

static void W_StopRefresh(const char**)
{
    StopRefresh();
}

static void W_CloseJoin(const char**)
{
    // Works in two steps: during a refresh the word only stops it and rebuilds the list, leaving
    // the menu open. Used again, with no refresh active, it closes the browser and shows the main
    // menu.
    if (uiInfo.serverStatus.refreshActive)
    {
        StopRefresh();
        UI_BuildServerDisplayList(1);
        return;
    }
    Menus_CloseByName("joinserver");
    Menus_ActivateByName("main", ktrue);
}

static void SortDisplayList(void)
{
    // Sorts the array of server numbers, not the servers themselves. The compare function is
    // passed only two entries, so sortKey and sortDir have to be set before this is called.
    uiServerStatus_t* s = &uiInfo.serverStatus;
    qsort(s->displayServers, (size_t)s->numDisplayServers, sizeof(int), UI_ServersQsortCompare);
}

static void W_ServerSort(const char** args)
{
    int key;
    if (!Int_Parse(args, &key))
    {
        return;
    }
    uiServerStatus_t* s = &uiInfo.serverStatus;
    // Picking the same column again turns the order round, so with key 1 active a sortDir of 0
    // becomes 1. A different column keeps the present direction.
    if (key == s->sortKey)
    {
        s->sortDir = !s->sortDir;
    }
    s->sortKey = key;
    SortDisplayList();
}

static void W_ServerSortDown(const char** args)
{
    int key;
    if (!Int_Parse(args, &key))
    {
        return;
    }
    // Unlike W_ServerSort, the direction is fixed to 0, so repeating the word gives the same
    // order.
    uiInfo.serverStatus.sortKey = key;
    uiInfo.serverStatus.sortDir = 0;
    SortDisplayList();
}

static void W_LoadCachedServers(const char**)
{
    trap_LAN_LoadCachedServers();
}

static bool DiagnoseAddress(char* out, int size)
{
    // Fills out even when the result is false. True means there is a remote address to ask: an
    // empty one and the local host name are both ruled out.
    CvarText("com_errorDiagnoseIP", out, size);
    return out[0] && strcmp(out, LOOPBACK_NAME) != 0;
}

static void W_CheckServerStatus(const char**)
{
    char ip[MAX_ADDRESSLENGTH];
    // The address itself is not needed here; the test only decides whether the server info control
    // is shown.
    Menu_ShowItemByName(Menus_FindByName("ingame_options"), "ctr_serverinfo",
                        DiagnoseAddress(ip, sizeof(ip)) ? ktrue : kfalse);
}

static void CurrentServerAddress(char* out, int size)
{
    const uiServerStatus_t* s = &uiInfo.serverStatus;
    // Cleared first, so callers get an empty string when no row is selected. The selected row is a
    // position in displayServers, which holds the server's number within the current source.
    out[0] = '\0';
    if (s->currentServer >= 0 && s->currentServer < s->numDisplayServers)
    {
        trap_LAN_GetServerAddressString(UI_NetSource(), s->displayServers[s->currentServer], out,
                                        size);
    }
}

static void W_ServerStatus(const char**)
{
    char value[MAX_STRING_CHARS];
    CvarText("ui_serverBrowser", value, sizeof(value));
    // The value "1" means that the word came from the browser, so the selected row supplies the
    // address. Otherwise the address saved for error diagnosis is used, and without a usable one
    // the word ends with a message.
    if (!strcmp(value, "1"))
    {
        CurrentServerAddress(uiInfo.serverStatusAddress, sizeof(uiInfo.serverStatusAddress));
    }
    else
    {
        char ip[MAX_ADDRESSLENGTH];
        if (!DiagnoseAddress(ip, sizeof(ip)))
        {
            Com_Printf("Can't show Server Info (not found, or local server)\n");
            return;
        }
        K_strncpyz(uiInfo.serverStatusAddress, ip, sizeof(uiInfo.serverStatusAddress));
        uiInfo.serverStatus.numDisplayServers = 1;
    }
    // UI_BuildServerStatus gets no address as a parameter, so serverStatusAddress must be filled
    // before the call.
    UI_BuildServerStatus(ktrue);
}

static void W_InGameServerStatus(const char**)
{
    uiClientState_t cstate;
    trap_GetClientState(&cstate);
    // In a game the address is that of the connected server, taken from the client state and
    // independent of the browser's selection.
    K_strncpyz(uiInfo.serverStatusAddress, cstate.servername, sizeof(uiInfo.serverStatusAddress));
    UI_BuildServerStatus(ktrue);
}

static void W_ServerStatusDiagnose(const char**)
{
    menuDef_t* menu = Menus_FindByName("error_popmenu_diagnose");
    char ip[MAX_ADDRESSLENGTH];
    if (!DiagnoseAddress(ip, sizeof(ip)))
    {
        // Without a remote address there is nothing to query, so the control is hidden and the
        // shared status address keeps its old value.
        Menu_ShowItemByName(menu, "serverinfo", kfalse);
        return;
    }
    K_strncpyz(uiInfo.serverStatusAddress, ip, sizeof(uiInfo.serverStatusAddress));
    uiInfo.serverStatus.numDisplayServers = 1;
    Menu_ShowItemByName(menu, "serverinfo", ktrue);
    UI_BuildServerStatus(ktrue);
}

static bool FoundServerIsValid(void)
{
    // The index must lie below the number of servers found and also below the array's fixed size,
    // so a larger count cannot lead past the array.
    return uiInfo.currentFoundPlayerServer >= 0 &&
           uiInfo.currentFoundPlayerServer < uiInfo.numFoundPlayerServers &&
           uiInfo.currentFoundPlayerServer < MAX_FOUNDPLAYER_SERVERS;
}

static void W_FoundPlayerServerStatus(const char**)
{
    if (!FoundServerIsValid())
    {
        return;
    }
    K_strncpyz(uiInfo.serverStatusAddress,
               uiInfo.foundPlayerServerAddresses[uiInfo.currentFoundPlayerServer],
               sizeof(uiInfo.serverStatusAddress));
    UI_BuildServerStatus(ktrue);
    Menu_SetFeederSelection(nullptr, FEEDER_FINDPLAYER, 0, nullptr);
}

static void W_FindPlayer(const char**)
{
    UI_BuildFindPlayerList(ktrue);
    // Dropping the status lines keeps details of an earlier server from showing beside the new
    // search.
    uiInfo.serverStatusInfo.numLines = 0;
    Menu_SetFeederSelection(nullptr, FEEDER_FINDPLAYER, 0, nullptr);
}

static void W_JoinServer(const char**)
{
    const uiServerStatus_t* s = &uiInfo.serverStatus;
    // Tested before the menus close, so the word does nothing and leaves the browser open when no
    // server is selected.
    if (s->currentServer < 0 || s->currentServer >= s->numDisplayServers)
    {
        return;
    }
    Menus_CloseAll();
    ConnectSetup("0 ");
    char address[MAX_ADDRESSLENGTH];
    CurrentServerAddress(address, sizeof(address));
    AppendConnect(address);
}

static void W_JoinDirectServer(const char**)
{
    Menus_CloseAll();
    ConnectSetup("0");
    char address[MAX_STRING_CHARS];
    // The address is text typed by the player, and AppendConnect checks it before it becomes part
    // of a command.
    CvarText("ui_connectToIPAddress", address, sizeof(address));
    AppendConnect(address);
}

static void W_FoundPlayerJoinServer(const char**)
{
    trap_Cvar_Set("ui_singlePlayerActive", "0");
    if (FoundServerIsValid())
    {
        AppendConnect(uiInfo.foundPlayerServerAddresses[uiInfo.currentFoundPlayerServer]);
    }
}

static void W_AddFavorite(const char**)
{
    // While the favorites list is shown, the selected server is already a favorite, so there is
    // nothing to add.
    if (UI_NetSource() == UI_SOURCE_FAVORITES)
    {
        return;
    }
    const uiServerStatus_t* s = &uiInfo.serverStatus;
    char info[MAX_STRING_CHARS];
    // With no valid selection the info string stays empty, both values looked up below come out
    // empty, and nothing is added.
    info[0] = '\0';
    if (s->currentServer >= 0 && s->currentServer < s->numDisplayServers)
    {
        trap_LAN_GetServerInfo(UI_NetSource(), s->displayServers[s->currentServer], info,
                               sizeof(info));
    }
    char name[36];
    char addr[36];
    // Name and address are cut to 35 characters each, and an entry is made only if both are
    // present.
    K_strncpyz(name, Info_ValueForKey(info, "hostname"), sizeof(name));
    K_strncpyz(addr, Info_ValueForKey(info, "addr"), sizeof(addr));
    if (name[0] && addr[0])
    {
        UI_AddFavorite(name, addr);
    }
}

static void W_DeleteFavorite(const char**)
{
    // Deleting works only while favorites are shown, because the selected row then refers to that
    // list. The server is removed by its address, which is first looked up from the row.
    if (UI_NetSource() != UI_SOURCE_FAVORITES)
    {
        return;
    }
    const uiServerStatus_t* s = &uiInfo.serverStatus;
    char info[MAX_STRING_CHARS];
    info[0] = '\0';
    if (s->currentServer >= 0 && s->currentServer < s->numDisplayServers)
    {
        trap_LAN_GetServerInfo(UI_SOURCE_FAVORITES, s->displayServers[s->currentServer], info,
                               sizeof(info));
    }
    char addr[36];
    K_strncpyz(addr, Info_ValueForKey(info, "addr"), sizeof(addr));
    if (addr[0])
    {
        trap_LAN_RemoveServer(UI_SOURCE_FAVORITES, addr);
    }
}

static void W_CreateFavorite(const char**)
{
    if (UI_NetSource() != UI_SOURCE_FAVORITES)
    {
        return;
    }
    char name[36];
    char addr[36];
    CvarText("ui_favoriteName", name, sizeof(name));
    CvarText("ui_favoriteAddress", addr, sizeof(addr));
    if (name[0] && addr[0])
    {
        UI_AddFavorite(name, addr);
    }
}

static void W_CreateFavoriteIngame(const char**)
{
    uiClientState_t cstate;
    trap_GetClientState(&cstate);
    char name[36];
    K_strncpyz(name, cstate.servername, sizeof(name));
    // The connected server's address serves as both name and address. A local game is left out, as
    // its address means nothing later.
    if (name[0] && K_stricmp(name, LOOPBACK_NAME))
    {
        UI_AddFavorite(name, name);
    }
}

static void W_Reconnect(const char**)
{
    Append("reconnect\n");
}

static void W_Redirect(const char**)
{
    char address[MAX_STRING_CHARS];
    // For this word com_errorMessage carries the new server's address. It is read before being
    // cleared, and clearing it keeps the address from turning up as an error text.
    CvarText("com_errorMessage", address, sizeof(address));
    AppendConnect(address);
    trap_Cvar_Set("com_errorMessage", "");
}

static void W_ClearError(const char**)
{
    trap_Cvar_Set("com_errorMessage", "");
    trap_Cvar_Set("com_errorDiagnoseIP", "");
    trap_Cvar_Set("com_missingFiles", "");
}

// ---- local files

static void W_LoadDemos(const char**)
{
    UI_LoadDemos();
}

static void W_LoadMovies(const char**)
{
    UI_LoadMovies();
}

static void W_LoadSaveGames(const char**)
{
    UI_LoadSavegames();
}

static void W_LoadMods(const char**)
{
    UI_LoadMods();
}

static void W_LoadProfiles(const char**)
{
    UI_LoadProfiles();
}

static void W_DelSavegame(const char**)
{
    UI_DelSavegame();
}

static void W_Loadgame(const char**)
{
    int i = uiInfo.savegameIndex;
    // The name goes into the command without quotes, so besides the index range it must pass
    // UI_LoadNameIsSafe. W_Savegame applies the same test to the typed name.
    if (i >= 0 && i < uiInfo.savegameCount && UI_LoadNameIsSafe(uiInfo.savegameList[i].name))
    {
        Append(va("loadgame %s\n", uiInfo.savegameList[i].name));
    }
}

static void W_Savegame(const char**)
{
    char name[MAX_STRING_CHARS];
    CvarText("ui_savegame", name, sizeof(name));
    if (UI_LoadNameIsSafe(name))
    {
        Append(va("savegame %s\n", name));
    }
}

static void W_PlayMovie(const char**)
{
    // A negative handle means that no preview is playing. A running one is stopped before the full
    // cinematic is queued.
    if (uiInfo.previewMovie >= 0)
    {
        trap_CIN_StopCinematic(uiInfo.previewMovie);
    }
    int i = uiInfo.movieIndex;
    if (i >= 0 && i < uiInfo.movieCount && UI_LoadNameIsSafe(uiInfo.movieList[i]))
    {
        Append(va("cinematic %s.roq 2\n", uiInfo.movieList[i]));
    }
}

static void W_RunMod(const char**)
{
    int i = uiInfo.modIndex;
    if (i < 0 || i >= uiInfo.modCount)
    {
        return;
    }
    // The mod has to be set before the queued restart runs, so that the restart picks it up.
    trap_Cvar_Set("fs_game", uiInfo.modList[i].modName);
    Append("vid_restart;");
}

static void W_RunDemo(const char**)
{
    int i = uiInfo.demoIndex;
    if (i >= 0 && i < uiInfo.demoCount)
    {
        char name[MAX_STRING_CHARS];
        // Demo names are not refused but stripped of quotes, semicolons and control characters,
        // and then quoted, so a name with spaces still arrives as one argument.
        Append(va("demo \"%s\"\n", UI_QuotedArgument(uiInfo.demoList[i], name, sizeof(name))));
    }
}

static void W_DeleteDemo(const char**)
{
    int i = uiInfo.demoIndex;
    if (i >= 0 && i < uiInfo.demoCount)
    {
        // The file name ends in the protocol number: demo abc under protocol 60 is
        // demos/abc.dm_60. Demos recorded under another protocol do not match this path.
        trap_FS_Delete(va("demos/%s.dm_%d", uiInfo.demoList[i], CvarInt("protocol")));
    }
}

// ---- in game

static void W_Quit(const char**)
{
    trap_Cvar_Set("ui_singlePlayerActive", "0");
    // EXEC_NOW runs the command at once instead of queueing it, so the cvar has to be set first.
    trap_Cmd_ExecuteText(EXEC_NOW, "quit");
}

static void W_Controls(const char**)
{
    trap_Cvar_Set("cl_paused", "1");
    // The catcher is replaced as a whole, so the menu alone receives the keys; CloseMenus, in
    // contrast, only removes its own bit.
    trap_Key_SetCatcher(UI_CATCHER_BIT);
    Menus_CloseAll();
    Menus_ActivateByName("setup_menu2", ktrue);
}

static void W_Leave(const char**)
{
    // When this machine runs the server, setting sv_killserver is enough and the word stops there.
    // Otherwise the client disconnects and the main menu is opened again.
    if (trap_Cvar_VariableValue("sv_running") != 0)
    {
        trap_Cvar_Set("sv_killserver", "1");
        return;
    }
    Append("disconnect\n");
    trap_Key_SetCatcher(UI_CATCHER_BIT);
    Menus_CloseAll();
    Menus_ActivateByName("backgroundmusic", ktrue);
    Menus_ActivateByName("main_opener", ktrue);
}

static void W_CloseIngame(const char**)
{
    CloseMenus();
}

static void W_ShowSpecScores(const char**)
{
    char value[MAX_STRING_CHARS];
    CvarText("ui_isSpectator", value, sizeof(value));
    if (atoi(value))
    {
        Append("+scores\n");
    }
}

// A format from a menu file with at most one %s, %d or %i; the argument goes in as text.
static bool FormatWithOne(const char* format, const char* argument, char* out, int size)
{
    // The format is expanded by hand because it comes from a menu file: given to va, a stray
    // conversion would read arguments that were not passed. For example, "say %s 100%%" with Bob
    // gives "say Bob 100%".
    int n = 0;
    int conversions = 0;
    for (const char* p = format; *p; p++)
    {
        const char* piece = nullptr;
        char one[2] = {*p, '\0'};
        if (*p != '%')
        {
            piece = one;
        }
        else if (p[1] == '%')
        {
            piece = "%";
            p++;
        }
        else if (p[1] == 's' || p[1] == 'd' || p[1] == 'i')
        {
            conversions++;
            // The argument is text for all three conversions, so %d accepts a client number
            // already written out as digits.
            piece = argument;
            p++;
        }
        else
        {
            // Anything else after the percent sign, such as %5d or a lone % at the end, is
            // refused. out is not terminated on this path, so callers must not read it.
            return false;
        }
        // Text that does not fit is cut at size - 1 characters, which leaves room for the
        // terminator.
        for (; *piece && n < size - 1; piece++)
        {
            out[n++] = *piece;
        }
    }
    out[n] = '\0';
    // A format without a conversion is accepted and the argument is simply unused. Two or more
    // give false, although out has been filled by then.
    return conversions <= 1;
}

static void AppendOrder(const char* format, const char* argument)
{
    char text[MAX_STRING_CHARS];
    if (!FormatWithOne(format, argument, text, sizeof(text)))
    {
        RefuseText("order format");
        return;
    }
    char clean[MAX_STRING_CHARS];
    // Control characters are stripped after the argument is in place, so neither the format nor
    // the argument can bring in a newline. The one added below ends the command.
    K_StripControlChars(text, clean, sizeof(clean));
    Append(va("%s\n", clean));
}

static void W_Orders(const char** args)
{
    const char* format;
    if (!WordText(args, &format))
    {
        return;
    }
    int s = CvarInt("cg_selectedPlayer");
    // A selection inside the team list addresses one teammate by client number. Any other value
    // sends the order to each teammate in turn, by name.
    if (s >= 0 && s < uiInfo.myTeamCount)
    {
        AppendOrder(format, va("%i", uiInfo.teamClientNums[s]));
    }
    else
    {
        // the team list holds cleaned names: the local player is the one with his own
        char own[MAX_STRING_CHARS];
        CvarText("name", own, sizeof(own));
        K_CleanStr(own);
        for (int i = 0; i < uiInfo.myTeamCount; i++)
        {
            // Skips the local player, so he does not send the order to himself. The comparison
            // ignores case.
            if (!K_stricmp(uiInfo.teamNames[i], own))
            {
                continue;
            }
            char name[MAX_STRING_CHARS];
            AppendOrder(format, UI_QuotedArgument(uiInfo.teamNames[i], name, sizeof(name)));
        }
    }
    CloseMenus();
}

static void W_VoiceOrdersTeam(const char** args)
{
    const char* command;
    if (!WordText(args, &command))
    {
        return;
    }
    // One past the last teammate stands for the whole team: with 5 teammates at 0 to 4, the value
    // is 5. For other values nothing is sent, but the menus still close.
    if (CvarInt("cg_selectedPlayer") == uiInfo.myTeamCount)
    {
        char clean[MAX_STRING_CHARS];
        K_StripControlChars(command, clean, sizeof(clean));
        Append(clean);
        // The newline is appended separately, because the stripping above would have removed one
        // from the command text.
        Append("\n");
    }
    CloseMenus();
}

static void W_VoiceOrders(const char** args)
{
    const char* format;
    if (!WordText(args, &format))
    {
        return;
    }
    int s = CvarInt("cg_selectedPlayer");
    // Only a single teammate can be addressed here; unlike W_Orders, an index outside the team
    // sends nothing.
    if (s >= 0 && s < uiInfo.myTeamCount)
    {
        AppendOrder(format, va("%i", uiInfo.teamClientNums[s]));
    }
    CloseMenus();
}

static void W_ClientCheckVote(const char**)
{
    // With 17 votes the mask is 131071. Only an exact match sets cg_ui_novote to 1, so a single
    // cleared bit is enough to give 0.
    int all = (1 << NUM_VOTES_AVAILABLE) - 1;
    trap_Cvar_SetValue("cg_ui_novote", CvarInt("cg_ui_voteFlags") == all ? 1.0f : 0.0f);
}

static void W_VoteInitToggles(const char**)
{
    char info[MAX_INFO_STRING];
    trap_GetConfigString(CS_VOTE_FLAGS, info, sizeof(info));
    // Bits 2 and 3 of the flags hold the warmup damage setting, a number from 0 to 3. A value of 8
    // gives 8 >> 2 = 2, and 13 gives 3. The buffer is reused below, so this value must be taken
    // out first.
    trap_Cvar_Set("ui_voteWarmupDamage", va("%d", (atoi(info) >> 2) & 3));
    trap_GetConfigString(CS_SERVERINFO, info, sizeof(info));
    trap_Cvar_Set("ui_voteTimelimit", va("%i", atoi(Info_ValueForKey(info, "timelimit"))));
}

// Each format must contain exactly one %s. In game type 4 only a campaign can be named: if none is
// valid the function returns without falling back to a map.
static void MapOrCampaignVote(const char* campaignFormat, const char* mapFormat)
{
    trap_Cvar_Update(&ui_netGameType);
    if (ui_netGameType.integer == 4)
    {
        if (const char* campaign = NetCampaign())
        {
            Append(va(campaignFormat, campaign));
        }
        return;
    }
    if (const char* map = NetMap())
    {
        Append(va(mapFormat, map));
    }
}

static void W_VoteMap(const char**)
{
    MapOrCampaignVote("callvote campaign %s\n", "callvote map %s\n");
}

static void W_RefMap(const char**)
{
    MapOrCampaignVote("ref campaign %s\n", "ref map %s\n");
}

static void W_RconMap(const char**)
{
    if (const char* map = NetMap())
    {
        Append(va("rcon map %s\n", map));
    }
}

static void GameTypeCommand(const char* format)
{
    int g = CvarInt("ui_voteGameType");
    // The menu's choice must be an index into the game type list, and this index itself is the
    // number sent. The format needs one integer conversion.
    if (g >= 0 && g < uiInfo.numGameTypes)
    {
        Append(va(format, g));
    }
}

static void W_VoteGame(const char**)
{
    GameTypeCommand("callvote gametype %i\n");
}

static void W_RefGame(const char**)
{
    GameTypeCommand("ref gametype %i\n");
}

static void W_VoteTimelimit(const char**)
{
    // The limit is sent as a decimal, so 20 goes out as 20.000000. The cast only spells out the
    // promotion to double that a variable argument list makes anyway.
    Append(va("callvote timelimit %f\n", (double)trap_Cvar_VariableValue("ui_voteTimelimit")));
}

static void W_RefTimelimit(const char**)
{
    Append(va("ref timelimit %f\n", (double)trap_Cvar_VariableValue("ui_voteTimelimit")));
}

static void W_VoteWarmupDamage(const char**)
{
    Append(va("callvote warmupdamage %d\n", CvarInt("ui_voteWarmupDamage")));
}

static void W_RefWarmupDamage(const char**)
{
    Append(va("ref warmupdamage %d\n", CvarInt("ui_voteWarmupDamage")));
}

static void W_VoteLeader(const char**)
{
    if (uiInfo.teamIndex >= 0 && uiInfo.teamIndex < uiInfo.myTeamCount)
    {
        char name[MAX_STRING_CHARS];
        // The name comes from the team list and is stripped to fit between the quotes of the
        // command below.
        UI_QuotedArgument(uiInfo.teamNames[uiInfo.teamIndex], name, sizeof(name));
        Append(va("callteamvote leader \"%s\"\n", name));
    }
}

// the bot is the character the bot selector points at; the step keys keep botIndex within
// 0..characterCount + 1, which may run one past the list
static void W_AddBot(const char**)
{
    const int i = uiInfo.botIndex;
    // Outside the fixed array the name is empty; the bound is the array's capacity, not the number
    // of characters loaded.
    const char* character = i >= 0 && i < UI_MAX_CHARACTERS ? uiCharacterList[i].name : "";
    char name[MAX_STRING_CHARS];
    UI_QuotedArgument(character, name, sizeof(name));
    // The skill index counts from 0 while the command counts from 1, so index 0 asks for skill 1.
    // A nonzero redBlue chooses Blue.
    Append(va("addbot %s %i %s\n", name, uiInfo.skillIndex + 1, uiInfo.redBlue ? "Blue" : "Red"));
}

static void W_RconGame(const char**)
{
    trap_Cvar_Update(&ui_netGameType);
    if (ui_netGameType.integer >= 0 && ui_netGameType.integer < uiInfo.numGameTypes)
    {
        Append(va("rcon g_gametype %i\n", ui_netGameType.integer));
    }
}

static void W_RefWarning(const char**)
{
    char name[MAX_STRING_CHARS];
    // The player is checked first, so no warning is queued when nobody is selected, whatever
    // reason was typed.
    if (!SelectedPlayer(name, sizeof(name)))
    {
        return;
    }
    char reason[128];
    char clean[128];
    CvarText("ui_warnreason", reason, sizeof(reason));
    // Name and reason are each stripped and quoted, so a reason with several words stays a single
    // argument.
    Append(va("ref warn \"%s\" \"%s\"\n", name, UI_QuotedArgument(reason, clean, sizeof(clean))));
}

static void W_RefWarmup(const char**)
{
    char value[128];
    char clean[128];
    CvarText("ui_warmup", value, sizeof(value));
    Append(va("ref warmup \"%s\"\n", UI_QuotedArgument(value, clean, sizeof(clean))));
}

// words that append one command about the selected player
typedef struct
{
    const char* word;
    // Passed to va with the stripped name, so it must hold one %s, and that inside double quotes.
    const char* format;
} playerWord_t;

// Searched only after kScriptWords, so a word present in both tables would run the handler there.
// A new command about the selected player needs just a row here and no function.
static const playerWord_t kPlayerWords[] = {
    {"voteKick", "callvote kick \"%s\"\n"},
    {"voteMute", "callvote mute \"%s\"\n"},
    {"voteUnMute", "callvote unmute \"%s\"\n"},
    {"voteReferee", "callvote referee \"%s\"\n"},
    {"voteUnReferee", "callvote unreferee \"%s\"\n"},
    {"rconKick", "rcon kick \"%s\"\n"},
    {"refKick", "ref kick \"%s\"\n"},
    {"rconBan", "rcon ban \"%s\"\n"},
    {"refMute", "ref mute \"%s\"\n"},
    {"refUnMute", "ref unmute \"%s\"\n"},
    {"refMakeAxis", "ref putaxis \"%s\"\n"},
    {"refMakeAllied", "ref putallies \"%s\"\n"},
    {"refMakeSpec", "ref remove \"%s\"\n"},
    {"refUnReferee", "ref unreferee \"%s\"\n"},
    {"refMakeReferee", "ref referee \"%s\"\n"},
    {"rconMakeReferee", "rcon makeReferee \"%s\"\n"},
    {"rconRemoveReferee", "rcon removeReferee \"%s\"\n"},
    {"rconMute", "rcon mute \"%s\"\n"},
    {"rconUnMute", "rcon unmute \"%s\"\n"},
    {"ignorePlayer", "ignore \"%s\"\n"},
    {"unIgnorePlayer", "unignore \"%s\"\n"},
};

// ---- profiles

static void WriteQuoted(const char* path, const char* text)
{
    fileHandle_t f;
    // A failed open ends the write silently, so callers are not told. On success the file holds
    // only the quoted text: Bob is stored as five bytes.
    if (trap_FS_FOpenFile(path, &f, FS_WRITE) < 0 || !f)
    {
        return;
    }
    trap_FS_Write("\"", 1, f);
    trap_FS_Write(text, (int)strlen(text), f);
    trap_FS_Write("\"", 1, f);
    trap_FS_FCloseFile(f);
}

// a cleaned profile folder name; false (with a warning) when it is empty or unsafe
static bool ProfileFolder(const char* name, char* out, int size)
{
    // Cleaning comes before the check, so the test applies to the exact name that will be used in
    // a path. On failure out may still hold the rejected name.
    Clean(name, out, size);
    if (!out[0] || !UI_ProfileNameIsSafe(out))
    {
        RefuseText("profile name");
        return false;
    }
    return true;
}

static bool ProfileExists(const char* folder)
{
    fileHandle_t f;
    // The open serves only as a test, and a handle that was obtained is closed again. An empty
    // profile.dat, with length 0, still counts as an existing profile.
    int len = trap_FS_FOpenFile(va("profiles/%s/profile.dat", folder), &f, FS_READ);
    if (f)
    {
        trap_FS_FCloseFile(f);
    }
    return len >= 0 && f;
}

static void W_CreateProfile(const char**)
{
    char profile[MAX_STRING_CHARS];
    char folder[256];
    CvarText("ui_profile", profile, sizeof(profile));
    if (!ProfileFolder(profile, folder, sizeof(folder)))
    {
        return;
    }
    // The cleaned name is used for the folder, while the file and the name cvar keep the name as
    // typed. The two can therefore differ.
    WriteQuoted(va("profiles/%s/profile.dat", folder), profile);
    trap_Cvar_Set("name", profile);
}

static void W_ClearPID(const char**)
{
    char current[MAX_STRING_CHARS];
    CvarText("cl_profile", current, sizeof(current));
    if (!current[0] || !UI_ProfileNameIsSafe(current))
    {
        return;
    }
    // The pointer refers to va's shared buffer and is used again for the delete, so no other va
    // call should be placed in between.
    const char* path = va("profiles/%s/profile.pid", current);
    fileHandle_t f;
    if (trap_FS_FOpenFile(path, &f, FS_READ) >= 0 && f)
    {
        // Closed before deleting, since Windows does not normally delete a file that is still
        // open.
        trap_FS_FCloseFile(f);
        trap_FS_Delete(path);
    }
}

// the profile "ui_profile" names, cleaned; false (with a warning) when no such profile exists
static bool ChosenProfile(char* folder, int size)
{
    char profile[MAX_STRING_CHARS];
    CvarText("ui_profile", profile, sizeof(profile));
    if (!ProfileFolder(profile, folder, size))
    {
        return false;
    }
    // The folder has been filled by now even if the profile is missing, so callers use it only
    // when the result is true.
    if (!ProfileExists(folder))
    {
        Com_Printf("^3WARNING: no profile named \"%s\"\n", folder);
        return false;
    }
    return true;
}

static void W_ApplyProfile(const char**)
{
    char folder[256];
    if (ChosenProfile(folder, sizeof(folder)))
    {
        trap_Cvar_Set("cl_profile", folder);
    }
}

static void W_SetDefaultProfile(const char**)
{
    char folder[256];
    if (ChosenProfile(folder, sizeof(folder)))
    {
        // The cvar and the file on disk are written together, so both name the same default
        // profile.
        trap_Cvar_Set("cl_defaultProfile", folder);
        WriteQuoted("profiles/defaultprofile.dat", folder);
    }
}

static void W_DeleteProfile(const char**)
{
    char profile[MAX_STRING_CHARS];
    char folder[256];
    CvarText("ui_profile", profile, sizeof(profile));
    if (!ProfileFolder(profile, folder, sizeof(folder)))
    {
        return;
    }
    char current[MAX_STRING_CHARS];
    char fallback[MAX_STRING_CHARS];
    CvarText("cl_profile", current, sizeof(current));
    CvarText("cl_defaultProfile", fallback, sizeof(fallback));
    // The profile in use cannot be deleted. The comparison ignores case and uses the cleaned name,
    // as that is the form stored in cl_profile.
    if (!K_stricmp(folder, current))
    {
        return;
    }
    if (!K_stricmp(folder, fallback))
    {
        // The default moves to the profile in use before the folder is deleted, so it does not go
        // on naming the deleted one.
        trap_Cvar_Set("cl_defaultProfile", current);
        WriteQuoted("profiles/defaultprofile.dat", current);
    }
    trap_FS_Delete(va("profiles/%s", folder));
}

static void W_RenameProfileInit(const char**)
{
    char profile[MAX_STRING_CHARS];
    // Prefills the new name with the present one, giving the player a text to edit; the rename
    // itself happens in W_RenameProfile.
    CvarText("ui_profile", profile, sizeof(profile));
    trap_Cvar_Set("ui_profile_renameto", profile);
}

static void CopyProfileFile(const char* from, const char* to)
{
    fileHandle_t out;
    // The target is opened first, so a missing or empty source still leaves an empty target file.
    // If the target cannot be opened, the source is not touched.
    if (trap_FS_FOpenFile(to, &out, FS_WRITE) < 0 || !out)
    {
        return;
    }
    fileHandle_t in;
    int len = trap_FS_FOpenFile(from, &in, FS_READ);
    if (in && len > 0)
    {
        char buffer[1024];
        while (len > 0)
        {
            // Copies in blocks of at most 1024 bytes: a file of 2500 bytes takes blocks of 1024,
            // 1024 and 452.
            int n = len < (int)sizeof(buffer) ? len : (int)sizeof(buffer);
            trap_FS_Read(buffer, n, in);
            trap_FS_Write(buffer, n, out);
            len -= n;
        }
    }
    if (in)
    {
        trap_FS_FCloseFile(in);
    }
    trap_FS_FCloseFile(out);
}

static void W_RenameProfile(const char**)
{
    char target[256];
    char profile[MAX_STRING_CHARS];
    char newFolder[256];
    char oldFolder[256];
    CvarText("ui_profile_renameto", target, sizeof(target));
    CvarText("ui_profile", profile, sizeof(profile));
    // Both names must pass before anything is written, so a refused name leaves the files as they
    // were.
    if (!ProfileFolder(target, newFolder, sizeof(newFolder)) ||
        !ProfileFolder(profile, oldFolder, sizeof(oldFolder)))
    {
        return;
    }
    // Names that clean to the same folder, ignoring case, need no move. Then only the name stored
    // in profile.dat is rewritten, and the copying and deleting below are skipped.
    bool moving = K_stricmp(oldFolder, newFolder) != 0;
    // a rename never overwrites another profile
    if (moving && ProfileExists(newFolder))
    {
        Com_Printf("^3WARNING: a profile named %s already exists\n", newFolder);
        return;
    }
    WriteQuoted(va("profiles/%s/profile.dat", newFolder), target);
    if (moving)
    {
        CopyProfileFile(va("profiles/%s/ndconfig.cfg", oldFolder),
                        va("profiles/%s/ndconfig.cfg", newFolder));
        CopyProfileFile(va("profiles/%s/servercache.dat", oldFolder),
                        va("profiles/%s/servercache.dat", newFolder));
        char current[MAX_STRING_CHARS];
        char fallback[MAX_STRING_CHARS];
        CvarText("cl_profile", current, sizeof(current));
        CvarText("cl_defaultProfile", fallback, sizeof(fallback));
        // Whichever of the default and the current profile pointed at the old folder is moved to
        // the new one. This comes before the delete, so neither is left naming a removed folder.
        if (!K_stricmp(oldFolder, fallback))
        {
            trap_Cvar_Set("cl_defaultProfile", newFolder);
            WriteQuoted("profiles/defaultprofile.dat", newFolder);
        }
        if (!K_stricmp(oldFolder, current))
        {
            trap_Cvar_Set("cl_profile", newFolder);
        }
        // Comes last, because the copies above still read from the old folder.
        trap_FS_Delete(va("profiles/%s", oldFolder));
    }
    trap_Cvar_Set("ui_profile", target);
    trap_Cvar_Set("ui_profile_renameto", "");
}

// ---- links

static void W_OpenModURL(const char**)
{
    char url[MAX_STRING_CHARS];
    CvarText("ui_modURL", url, sizeof(url));
    // The link is only stored here. It is opened by W_ValidateOpenURL, which checks it, so a menu
    // runs the two words one after the other.
    trap_Cvar_Set("ui_finalURL", url);
}

static void W_OpenServerURL(const char**)
{
    char url[MAX_STRING_CHARS];
    CvarText("ui_URL", url, sizeof(url));
    trap_Cvar_Set("ui_finalURL", url);
}

// "name:" at the start of a link names its scheme, unless a port number follows the colon
static bool LinkHasScheme(const char* url)
{
    const char* p = url;
    // The unsigned casts are needed because the character functions are undefined for negative
    // values.
    if (!std::isalpha((unsigned char)*p))
    {
        return false;
    }
    // A dot ends the scan, so a dotted host name followed by a colon is not taken for a scheme.
    // For example, mailto:name gives true, while host:8080 gives false because a digit follows the
    // colon.
    while (std::isalnum((unsigned char)*p) || *p == '+' || *p == '-')
    {
        p++;
    }
    return *p == ':' && !std::isdigit((unsigned char)p[1]);
}

static void W_ValidateOpenURL(const char**)
{
    char url[MAX_STRING_CHARS];
    CvarText("ui_finalURL", url, sizeof(url));
    for (const char* p = url; *p; p++)
    {
        // Spaces and control characters are refused anywhere in the link, before its form is
        // looked at.
        if ((unsigned char)*p <= ' ' || *p == 127)
        {
            RefuseText("link");
            return;
        }
    }
    // a server's reply names the link: only web pages are opened, and a link without a
    // scheme is one
    if (!K_stricmpn(url, "http://", 7) || !K_stricmpn(url, "https://", 8))
    {
        trap_openURL(url);
    }
    else if (url[0] && !LinkHasScheme(url) && !std::strstr(url, "://"))
    {
        trap_openURL(va("http://%s", url));
    }
    else
    {
        // Reached by an empty link as well as by one with another scheme.
        RefuseText("link");
    }
}

// Maps the words used in menu files to their handlers. The search ignores case and takes the first
// match, so a second row differing only in case would not be reached. A handler does nothing for
// menus until it has a row here.
static const scriptWord_t kScriptWords[] = {
    {"RunVKRMod", W_RunVKRMod},
    {"StartServer", W_StartServer},
    {"updateSPMenu", W_UpdateSPMenu},
    {"RunSPDemo", W_RunSPDemo},
    {"updateGameType", W_UpdateGameType},
    {"loadArenas", W_LoadArenas},
    {"updateNetMap", W_UpdateNetMap},
    {"loadGameInfo", W_LoadGameInfo},
    {"resetScores", W_Nothing},
    {"nextSkirmish", W_Nothing},
    {"SkirmishStart", W_Nothing},
    {"startSingleplayer", W_StartSingleplayer},
    {"setupCampaign", W_SetupCampaign},
    {"playCampaign", W_PlayCampaign},
    {"initHostGameFeatures", W_InitHostGameFeatures},
    {"toggleMaxLives", W_ToggleMaxLives},
    {"toggleWeaponRestriction", W_ToggleWeaponRestriction},
    {"togglePbSvStatus", W_TogglePbSvStatus},
    {"setPbClStatus", W_SetPbClStatus},
    {"resetDefaults", W_ResetDefaults},
    {"saveControls", W_SaveControls},
    {"loadControls", W_LoadControls},
    {"defaultControls", W_DefaultControls},
    {"glCustom", W_GlCustom},
    {"update", W_Update},
    {"vidSave", W_VidSave},
    {"vidReset", W_VidReset},
    {"vidConfirm", W_VidConfirm},
    {"systemCvarsGet", W_SystemCvarsGet},
    {"systemCvarsApply", W_SystemCvarsApply},
    {"systemCvarsReset", W_SystemCvarsReset},
    {"profileCvarsGet", W_ProfileCvarsGet},
    {"profileCvarsApply", W_ProfileCvarsApply},
    {"profileCvarsReset", W_ProfileCvarsReset},
    {"RefreshServers", W_RefreshServers},
    {"RefreshFilter", W_RefreshFilter},
    {"UpdateFilter", W_UpdateFilter},
    {"StopRefresh", W_StopRefresh},
    {"closeJoin", W_CloseJoin},
    {"ServerSort", W_ServerSort},
    {"ServerSortDown", W_ServerSortDown},
    {"loadCachedServers", W_LoadCachedServers},
    {"check_ServerStatus", W_CheckServerStatus},
    {"ServerStatus", W_ServerStatus},
    {"InGameServerStatus", W_InGameServerStatus},
    {"ServerStatus_diagnose", W_ServerStatusDiagnose},
    {"FoundPlayerServerStatus", W_FoundPlayerServerStatus},
    {"FindPlayer", W_FindPlayer},
    {"JoinServer", W_JoinServer},
    {"JoinDirectServer", W_JoinDirectServer},
    {"FoundPlayerJoinServer", W_FoundPlayerJoinServer},
    {"addFavorite", W_AddFavorite},
    {"deleteFavorite", W_DeleteFavorite},
    {"createFavorite", W_CreateFavorite},
    {"createFavoriteIngame", W_CreateFavoriteIngame},
    {"reconnect", W_Reconnect},
    {"redirect", W_Redirect},
    {"clearError", W_ClearError},
    {"LoadDemos", W_LoadDemos},
    {"LoadMovies", W_LoadMovies},
    {"LoadSaveGames", W_LoadSaveGames},
    {"LoadMods", W_LoadMods},
    {"loadProfiles", W_LoadProfiles},
    {"DelSavegame", W_DelSavegame},
    {"Loadgame", W_Loadgame},
    {"Savegame", W_Savegame},
    {"playMovie", W_PlayMovie},
    {"RunMod", W_RunMod},
    {"RunDemo", W_RunDemo},
    {"deleteDemo", W_DeleteDemo},
    {"Quit", W_Quit},
    {"Controls", W_Controls},
    {"Leave", W_Leave},
    {"closeingame", W_CloseIngame},
    {"showSpecScores", W_ShowSpecScores},
    {"orders", W_Orders},
    {"voiceOrdersTeam", W_VoiceOrdersTeam},
    {"voiceOrders", W_VoiceOrders},
    {"clientCheckVote", W_ClientCheckVote},
    {"voteInitToggles", W_VoteInitToggles},
    {"voteMap", W_VoteMap},
    {"voteGame", W_VoteGame},
    {"refGame", W_RefGame},
    {"voteTimelimit", W_VoteTimelimit},
    {"refTimelimit", W_RefTimelimit},
    {"voteWarmupDamage", W_VoteWarmupDamage},
    {"refWarmupDamage", W_RefWarmupDamage},
    {"voteLeader", W_VoteLeader},
    {"addBot", W_AddBot},
    {"rconGame", W_RconGame},
    {"rconMap", W_RconMap},
    {"refMap", W_RefMap},
    {"refWarning", W_RefWarning},
    {"refWarmup", W_RefWarmup},
    {"createProfile", W_CreateProfile},
    {"clearPID", W_ClearPID},
    {"applyProfile", W_ApplyProfile},
    {"setDefaultProfile", W_SetDefaultProfile},
    {"deleteProfile", W_DeleteProfile},
    {"renameProfileInit", W_RenameProfileInit},
    {"renameProfile", W_RenameProfile},
    {"openModURL", W_OpenModURL},
    {"openServerURL", W_OpenServerURL},
    {"validate_openURL", W_ValidateOpenURL},
};

// Reads the first word, then tries the handler table and after it the player commands. At most one
// entry runs. A null args or an empty script returns without a message.
void UI_RunMenuScript(const char** args)
{
    const char* word;
    if (!args || !WordText(args, &word))
    {
        return;
    }
    for (const scriptWord_t& entry : kScriptWords)
    {
        if (!K_stricmp(word, entry.word))
        {
            // args now points behind the word, so the handler reads its own parameters from there.
            entry.run(args);
            return;
        }
    }
    for (const playerWord_t& entry : kPlayerWords)
    {
        if (!K_stricmp(word, entry.word))
        {
            // Player words need no parameters from the script, since the name comes from the
            // current selection.
            AppendWithPlayer(entry.format);
            return;
        }
    }
    // The word comes from menu text, so it is passed through UI_ConsoleSafe before it is printed.
    Com_Printf("^3WARNING: unknown UI script %s\n", UI_ConsoleSafe(word));
}
