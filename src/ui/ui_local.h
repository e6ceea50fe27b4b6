// The menu module's own state and functions: entry points, canvas and text drawing, cvars
// and console commands, menu lists and game types, maps and campaigns, the client
// identity, video modes and local lists.
#pragma once

#include "bg_shared_misc.h"
#include "k_shared.h"
#include "ui_shared.h"
#include "ui_syscalls.h"

// Sizes both uiInfo.gameTypes and the timeToBeat row inside mapInfo, so raising it by one also
// adds an int to each of the MAX_MAPS map records.
#define MAX_GAMETYPES      16
#define MAX_MAPS           128
// UI_ParseGLConfig stores at most this many words of the extension string; later words are still
// cut apart but get no entry.
#define MAX_GLINFO_LINES   128
#define MAX_DEMOS          256
#define MAX_MOVIES         256
#define MAX_SAVEGAMES      256
#define MAX_MODS           64
#define MAX_PROFILES       64
// A mask for the host's key catcher, not a bit number. Closing the menus clears just this bit: a
// catcher of 3 becomes 3 & ~2 = 1, so another holder of the keys keeps them.
#define UI_CATCHER_BIT     2
// Both cursor limits are inclusive, and x may pass the 640 of the menu canvas: _UI_MouseEvent
// clamps 860 to 852 and -5 to 0.
#define UI_CURSOR_MAX_X    852
#define UI_CURSOR_MAX_Y    480
#define UI_MENU_BUFFER_MAX 32768
#define UI_CVAR_USERINFO   2

// Holds pointers to its texts, not the texts themselves, so the strings have to outlive the entry.
// Look a type up by gtEnum, since nothing here ties the position in the list to that number.
typedef struct
{
    const char* gameType;
    const char* gameTypeShort;
    int gtEnum;
    const char* gameTypeDescription;
} gameTypeInfo;

// The strings are pointers: copying a record leaves both copies sharing one text. Campaigns refer
// to map records by address, so moving a record to another slot would leave those pointers on the
// wrong map.
typedef struct
{
    const char* mapName;
    const char* mapLoadName;
    const char* imageName;
    const char* opponentName;
    int teamMembers;
    int typeBits;
    int cinematic;
    // One slot per possible game type, so an index has to stay below MAX_GAMETYPES, which is 16.
    int timeToBeat[MAX_GAMETYPES];
    qhandle_t levelShot;
    kboolean active;
    int Timelimit;
    int AxisRespawnTime;
    int AlliedRespawnTime;
    vec2_t mappos;
    const char* briefing;
    const char* lmsbriefing;
    const char* objectives;
    kboolean vkrOfficial;
} mapInfo;

typedef struct
{
    const char* campaignShortName;
    const char* campaignName;
    const char* campaignDescription;
    const char* nextCampaignShortName;
    const char* campaignShotName;
    int campaignCinematic;
    qhandle_t campaignShot;
    int mapCount;
    // Pointers rather than copies, so a change to a map's record shows through a campaign that
    // lists it. Read no further than mapCount entries.
    mapInfo* mapInfos[MAX_MAPS_PER_CAMPAIGN];
    vec2_t mapTC[2];
    int typeBits;
    kboolean initial;
    kboolean unlocked;
    int progress;
    int order;
    cpsCampaign_t* cpsCampaign;
} campaignInfo_t;

typedef struct
{
    const char* name;
    qhandle_t sshotImage;
} savegameInfo;

// teams and aliases of the team-play menus: emptied at start and never filled here
#define UI_MAX_TEAMS   64
#define UI_MAX_ALIASES 64
typedef struct
{
    // Room for 35 bytes and the terminator. The text is part of the record, so unlike the
    // pointer-based lists it travels with a copy.
    char teamName[36];
    char imageName[MAX_QPATH];
    qhandle_t teamIcon;
    qhandle_t teamIcon_Metal;
    qhandle_t teamIcon_Name;
    kboolean registered;
    int cinematic;
} uiTeamInfo_t;
typedef struct
{
    char name[36];
} uiAliasInfo_t;
extern uiTeamInfo_t uiTeamList[UI_MAX_TEAMS];

// characters and head models of the model menus: empty unless something fills them
#define UI_MAX_CHARACTERS 64
#define UI_MAX_HEADS      64
// A zeroed record has headImage 0, which does not read as unregistered, so code that adds a
// character has to write -1 there itself.
typedef struct
{
    char name[36];
    char imageName[MAX_QPATH];
    qhandle_t headImage; // -1 until registered
    kboolean female;
} uiCharacterInfo_t;
extern uiCharacterInfo_t uiCharacterList[UI_MAX_CHARACTERS];
extern char uiK3HeadNames[UI_MAX_HEADS][64];
// Has the same length as uiK3HeadNames, so a head that is added or removed has to change both
// arrays at the same index, along with uiK3HeadCount.
extern qhandle_t uiK3HeadIcons[UI_MAX_HEADS];
extern int uiK3HeadCount;
extern uiAliasInfo_t uiAliasList[UI_MAX_ALIASES];

typedef struct
{
    const char* modName;
    const char* modDescr;
} modInfo_t;

typedef struct
{
    const char* name;
    const char* dir;
} profileInfo_t;

// Capacity of displayServers. Code that inserts has to compare numDisplayServers with it first, as
// the array has a fixed size inside uiInfo.
#define MAX_DISPLAY_SERVERS     2048
#define MAX_SERVERSTATUS_LINES  128
#define MAX_SERVERSTATUS_TEXT   2048
#define MAX_FOUNDPLAYER_SERVERS 16
#define MAX_ADDRESSLENGTH       64
#define UI_SOURCE_LOCAL         0
#define UI_SOURCE_GLOBAL        1
#define UI_SOURCE_FAVORITES     2
// Feeder numbers travel through the feeder functions as float feederID. Small whole numbers such
// as 26 are exact in a float, so comparing for equality works.
#define FEEDER_MAPS             1
#define FEEDER_SERVERS          2
#define FEEDER_ALLMAPS          4
#define FEEDER_SERVERSTATUS     13
#define FEEDER_FINDPLAYER       14
#define FEEDER_CAMPAIGNS        26

// The browser's state between frames. refreshActive keeps a refresh going step by step, while
// currentServer and numDisplayServers help decide whether a selected server is polled for its
// details.
typedef struct
{
    int refreshtime;
    int sortKey;
    int sortDir;
    // Nonzero makes UI_ServerBrowserSteps call UI_DoServerRefresh in each frame that paints menus.
    // While the load panel takes their place, that step is not run.
    int refreshActive;
    // A position in the displayed list: the poll check weighs it against numDisplayServers. A
    // negative value stops the status poll as long as the client is not connected.
    int currentServer;
    int displayServers[MAX_DISPLAY_SERVERS];
    int numDisplayServers;
    int numPlayersOnServers;
    int nextDisplayRefresh;
    qhandle_t currentServerPreview;
    // Start-up sets this to -1, because the zero of static storage could be taken for a real
    // cinematic handle.
    int currentServerCinematic;
    int motdLen;
    int motdWidth;
    int motdPaintX;
    int motdPaintX2;
    int motdOffset;
    int motdTime;
    char motd[MAX_STRING_CHARS];
} uiServerStatus_t;

// One server's reply, split into rows of four cells. The cells are pointers, so a plain copy of
// the structure still refers to whatever text the original pointed at.
typedef struct
{
    char address[MAX_ADDRESSLENGTH];
    const char* lines[MAX_SERVERSTATUS_LINES][4];
    char text[MAX_SERVERSTATUS_TEXT];
    // Four bytes a line are enough for a number of up to three digits and its terminator: 128
    // lines give 512 bytes, and the largest number, 128, takes exactly four.
    char pings[MAX_SERVERSTATUS_LINES * 4]; // "%d" ordinals of every possible player line
    int numLines;
} serverStatusInfo_t;

typedef struct
{
    char adrstr[MAX_ADDRESSLENGTH];
    // Sized like an address, so a server name longer than 63 bytes has to be cut when it is
    // stored.
    char name[MAX_ADDRESSLENGTH];
    int startTime;
    int serverNum;
    kboolean valid;
} pendingServer_t;

// The slots are a fixed array, so at most 16 servers can be under query at the same time; a
// further one has to wait for a free slot.
typedef struct
{
    int num;
    pendingServer_t server[MAX_FOUNDPLAYER_SERVERS];
} pendingServerStatus_t;

// The module has one instance of this, in static storage, so fields start at zero. A field whose
// idle value is not zero, like the two cinematic handles, needs its value set in _UI_Init.
typedef struct
{
    // Init_Display receives the address of this member, not a copy. Fields that the frame and the
    // input functions change later, such as the cursor position and the clock, therefore reach the
    // framework without another call.
    displayContextDef_t uiDC; // first: the framework shares it

    // Points into uiDC.glconfig.extensions_string, which UI_ParseGLConfig cuts up in place.
    // Overwriting glconfig without parsing it again changes the words under these pointers.
    const char* glInfoLines[MAX_GLINFO_LINES];
    // Four more than the number of words stored, so it can reach 132 and is not a bound for
    // indexing glInfoLines.
    int numGlInfoLines;

    // A menu colour from 0 to 6, already converted from the player's "color" 1 to 7. The two
    // numberings differ, so convert back before writing the cvar.
    int effectsColor;
    int currentCrosshair;
    // Set to -1 at start for no movie, since 0 may be a valid handle.
    int previewMovie;
    uiServerStatus_t serverStatus;
    // Zero switches the status poll off; any other value is the time in ms from which the next
    // poll is due. A time that happens to come out as 0 would thus read as off.
    int nextServerStatusRefresh;
    // While this is nonzero, a player search has precedence and UI_ServerBrowserSteps holds back
    // the server status poll.
    int nextFindPlayerRefresh;
    serverStatusInfo_t serverStatusInfo;
    pendingServerStatus_t pendingServerStatus;
    char serverStatusAddress[MAX_ADDRESSLENGTH];
    char findPlayerName[MAX_STRING_CHARS];
    // Addresses and names are separate arrays with the same 16 slots, so a found server has to be
    // written to both at one index.
    char foundPlayerServerAddresses[MAX_FOUNDPLAYER_SERVERS][MAX_ADDRESSLENGTH];
    char foundPlayerServerNames[MAX_FOUNDPLAYER_SERVERS][MAX_ADDRESSLENGTH];
    int currentFoundPlayerServer;
    int numFoundPlayerServers;

    // players of the connected server (config strings)
    int playerCount;
    int myTeamCount;
    int teamIndex;
    int playerIndex;
    int playerNumber;
    kboolean teamLeader;
    int playerRefresh; // ms; the player list is read again once it has passed
    char playerNames[MAX_CLIENTS][72];
    char teamNames[MAX_CLIENTS][36];
    int teamClientNums[MAX_CLIENTS];
    int playerMuted[MAX_CLIENTS];
    int playerRefereeStatus[MAX_CLIENTS];
    int botIndex;
    int skillIndex;
    kboolean redBlue;
    kboolean demoAvailable;
    int newHighScoreTime;
    int newBestTime;
    sfxHandle_t newHighScoreSound;

    int teamCount;
    int characterCount;
    int aliasCount;

    vec4_t xhairColor;
    vec4_t xhairColorAlt;

    // UI_RegisterFilterPictures fills this group of picture handles during start-up; before that
    // they are zero.
    qhandle_t passwordFilter;
    qhandle_t friendlyFireFilter;
    qhandle_t maxLivesFilter;
    qhandle_t punkBusterFilter;
    qhandle_t weaponRestrictionsFilter;
    qhandle_t antiLagFilter;
    qhandle_t teamBalanceFilter;
    qhandle_t campaignMap;

    gameTypeInfo gameTypes[MAX_GAMETYPES];
    int numGameTypes;

    // The records live here by value, so a mapInfo pointer into this array stays valid while the
    // module is loaded, though loading the maps again changes what it points at.
    mapInfo mapList[MAX_MAPS];
    int mapCount;
    campaignInfo_t campaignList[MAX_CAMPAIGNS];
    int campaignCount;
    cpsFile_t campaignStatus;

    const char* demoList[MAX_DEMOS];
    int demoCount;
    // The framework gets this and demoCount together through UI_ServiceReplaySelection. An index
    // is reported for an empty list too, so the count has to be checked first.
    int demoIndex;
    const char* movieList[MAX_MOVIES];
    int movieCount;
    int movieIndex;
    savegameInfo savegameList[MAX_SAVEGAMES];
    int savegameCount;
    int savegameIndex;
    modInfo_t modList[MAX_MODS];
    int modCount;
    int modIndex;
    profileInfo_t profileList[MAX_PROFILES];
    int profileCount;
    int profileIndex;

    int activeFont;
    kboolean soundHighScore;
    kboolean inGameLoad;
} uiInfo_t;

extern uiInfo_t uiInfo;
// Records the last menu the host asked for, not what is on the screen: when _UI_KeyEvent gives the
// keys back because no menu has the focus, this value stays as it was.
extern int menutype;

// the module copies the frame and the start-up read
extern vmCvar_t ui_menuFiles;
// These copies are as old as the last update. Code that has to see a change made within the same
// frame asks the host by name instead, as _UI_Refresh does for ui_connecting.
extern vmCvar_t ui_gameType;
extern vmCvar_t ui_netGameType;
extern vmCvar_t ui_browserSortKey;
// Used in two ways: _UI_KeyEvent asks the host for the current value when a menu takes a key, but
// tests this copy when the keys go back to the game.
extern vmCvar_t cl_bypassMouseInput;
// Exactly 1 makes UI_ServerRedirect connect at once; any other value opens a popup with the
// address.
extern vmCvar_t ui_autoredirect;
// _UI_Refresh reads this cvar by name, so the blackout does not depend on the age of this copy.
extern vmCvar_t ui_blackout;
extern vmCvar_t cl_profile;
extern vmCvar_t ui_profile;
extern vmCvar_t ui_serverStatusTimeOut;
// With the value 0, opening the in-game menu also pauses the game.
extern vmCvar_t g_gameType;
extern vmCvar_t ui_dedicated;
extern vmCvar_t ui_selectedPlayer;
extern vmCvar_t ui_netSource;
extern vmCvar_t ui_joinGameType;
extern vmCvar_t ui_mapIndex;
extern vmCvar_t ui_currentMap;
extern vmCvar_t ui_currentNetMap;
extern vmCvar_t ui_currentCampaign;
extern vmCvar_t ui_browserShowEmptyOrFull;
extern vmCvar_t ui_browserShowPasswordProtected;
extern vmCvar_t ui_browserShowFriendlyFire;
extern vmCvar_t ui_browserShowMaxlives;
extern vmCvar_t ui_browserShowPunkBuster;
extern vmCvar_t ui_browserShowAntilag;
extern vmCvar_t ui_browserShowWeaponsRestricted;
extern vmCvar_t ui_browserShowTeamBalanced;

// ---- entry, frame and input
void _UI_Init(void);
void _UI_Shutdown(void);
void _UI_KeyEvent(int key, kboolean down);
void _UI_MouseEvent(int dx, int dy);
void _UI_Refresh(int realtime);
kboolean _UI_IsFullscreen(void);
void _UI_SetActiveMenu(int menu);
int _UI_GetActiveMenu(void);
kboolean UI_CheckExecKey(int key);
void AssetCache(void);
void UI_ParseGLConfig(void);
void UI_InitDisplayGeometry(void);
// a float as an int: truncated, the smallest int when out of range or not a number
int UI_FloatToInt(double value);

// ---- host calls beyond the framework's
void VKR_RendererBeginFrame(int frameTime);
const char* trap_TranslateString(const char* string);

// ---- canvas and primitives
void UI_AdjustFrom640(float* x, float* y, float* w, float* h);
void UI_DrawHandlePic(float x, float y, float w, float h, qhandle_t hShader);
void UI_DrawNamedPic(float x, float y, float width, float height, const char* picname);
void UI_DrawRotatedPic(float x, float y, float w, float h, qhandle_t hShader, float angle);
void UI_FillRect(float x, float y, float width, float height, const float* color);
void UI_DrawSides(float x, float y, float w, float h);
void UI_DrawTopBottom(float x, float y, float w, float h);
void UI_DrawRect(float x, float y, float width, float height, const float* color);
void UI_DrawTextBox(int x, int y, int width, int lines);
void UI_SetColor(const float* rgba);
void UI_UpdateScreen(void);
kboolean UI_CursorInRect(int x, int y, int width, int height);
// The first argument is a format, so text from elsewhere, such as a server name, has to go in as
// an argument of "%s"; a percent sign in it would otherwise be taken as a conversion.
void Com_DPrintf(const char* fmt, ...) PRINTF_LIKE(1, 2);
// The value comes last, after both limits. All three are floats, so a wrong order compiles without
// a warning.
float UI_ClampCvar(float min, float max, float value);
const char* UI_Argv(int arg);
const char* UI_Cvar_VariableString(const char* var_name);

// ---- text
int Text_Width_Ext(const char* text, float scale, int limit, fontInfo_t* font);
// This and the other text functions named in UI_InitDisplayCallbacks are stored in display context
// slots, so a changed parameter list also needs a change to the slot's type.
int Text_Width(const char* text, float scale, int limit);
int Text_Height_Ext(const char* text, float scale, int limit, fontInfo_t* font);
int Text_Height(const char* text, float scale, int limit);
int Multiline_Text_Width(const char* text, float scale, int limit);
int Multiline_Text_Height(const char* text, float scale, int limit);
void Text_SetActiveFont(int font);
void Text_Paint_Ext(float x, float y, float scalex, float scaley, vec4_t color, const char* text,
                    float adjust, int limit, int style, fontInfo_t* font);
void Text_Paint(float x, float y, float scale, vec4_t color, const char* text, float adjust,
                int limit, int style);
void Text_PaintWithCursor(float x, float y, float scale, vec4_t color, const char* text,
                          int cursorPos, char cursor, int limit, int style);
void Text_Paint_Limit(float* maxX, float x, float y, float scale, vec4_t color, const char* text,
                      float adjust, int limit);
void Text_PaintCenter(float x, float y, float scale, vec4_t color, const char* text, float adjust);
const char* Text_AutoWrap_Paint_Chunk(float x, float y, int width, float scale, vec4_t color,
                                      const char* text, float adjust, int limit, int style,
                                      kboolean dummy, float* color_save);
int Count_Text_AutoWrap_Paint(float x, float y, int width, float scale, vec4_t color,
                              const char* text, float adjust, int style);
void Text_AutoWrap_Paint(float x, float y, int width, int height, float scale, vec4_t color,
                         const char* l_text, float adjust, int style);
void Text_PaintChar(float x, float y, float w, float h, float scale, float s, float t, float s2,
                    float t2, qhandle_t hShader);
void Text_PaintCharExt(float x, float y, float w, float h, float scalex, float scaley, float s,
                       float t, float s2, float t2, qhandle_t hShader);
void UI_DrawCenteredPic(qhandle_t image, int w, int h);
void _UI_DrawSides(float x, float y, float w, float h, float size);
void _UI_DrawTopBottom(float x, float y, float w, float h, float size);
// Unlike UI_DrawRect this takes the line thickness in size, and it is the version the framework
// reaches through its drawRect slot.
void _UI_DrawRect(float x, float y, float width, float height, float size, const float* color);
void UI_ReadableSize(char* buf, int bufsize, int value);
void UI_PrintTime(char* buf, int bufsize, int time);
void UI_ShowPostGame(kboolean newHigh);
fontInfo_t* UI_ActiveFont(void);

// ---- cvars and console commands
void UI_RegisterCvars(void);
// _UI_Refresh calls this once a frame, before it draws, so the painting code of that frame works
// with one set of values.
void UI_UpdateCvars(void);
// The result tells the host whether the command was the module's own; vmMain passes it on as 1 or
// 0.
kboolean UI_ConsoleCommand(int realTime);
void UI_Campaign_f(void);
void UI_ListCampaigns_f(void);
void UI_Update(const char* name);

// ---- menu lists, assets and game types
void UI_LoadMenus(const char* menuFile, kboolean reset);
kboolean UI_ParseMenu(const char* menuFile);
kboolean Asset_Parse(int handle);
char* GetMenuBuffer(const char* filename);
void UI_ParseGameInfo(const char* teamFile);
void UI_Load(void);
void UI_LoadNonIngame(void);
void UI_Report(void);

// ---- maps and campaigns
void UI_LoadArenas(void);
void UI_LoadCampaigns(void);
mapInfo* UI_FindMapInfoByMapname(const char* name);
const char* UI_DescriptionForCampaign(void);
const char* UI_NameForCampaign(void);
int UI_FindCampaignInCampaignList(const char* shortName);
int UI_CampaignNameHash(const char* name);
// a copy without colour codes and control characters (two buffers in turn)
const char* UI_ConsoleSafe(const char* text);
int UI_ParseInfos(const char* buf, int max, char* infos[], int totalmax);
void UI_LoadBots(void);
char* UI_GetBotInfoByNumber(int num);
char* UI_GetBotInfoByName(const char* name);
int UI_GetNumBots(void);
const char* UI_GetBotNameByNumber(int num);

// ---- client identity
void VKR_InitClientGUID(void);
// Neither this function nor SeedDigest is told the size of out, so the caller has to bring a
// buffer long enough for the whole result.
int VKR_GUIDFromNDKey(const unsigned char* data, int length, char* out);
void SeedDigest(const char* key, unsigned int seed, char* out);
// Mixes one block of 16 words, 64 bytes, into the four-word state and leaves the result in buf.
// Padding and splitting a longer message are up to the caller, and the array sizes in the
// parameters are not checked by the language.
void MD5Transform(unsigned int buf[4], const unsigned int in[16]);
// A const at file scope is private to its file in C++. The defining file has to see this extern
// declaration, or the other files fail to link.
extern const unsigned int vkrGuidSeeds[2];
extern const unsigned int vkrGuidMultipliers[4];

// ---- video modes
int VKR_UI_GetVideoMode(void);
int VKR_UI_ApplyVideoMode(int mode);
void VKR_UI_SaveVideoMode(void);
void VKR_UI_ResetVideoMode(void);

// ---- local lists
void UI_LoadDemos(void);
void UI_LoadMovies(void);
void UI_LoadSavegames(void);
void UI_DelSavegame(void);
void UI_LoadMods(void);
void UI_LoadProfiles(void);

// ---- safe texts for commands
// a load name that may go into a command: not empty, no control character, ';' or '"'
bool UI_LoadNameIsSafe(const char* name);
// a server address: host[:port] characters only
bool UI_AddressIsSafe(const char* address);
// a command argument between double quotes: quotes, ';' and control characters dropped
const char* UI_QuotedArgument(const char* text, char* out, int outSize);

// ---- feeders
int UI_MapCountByGameType(kboolean singlePlayer);
int UI_CampaignCount(kboolean singlePlayer);

// ---- owner draws
kboolean UI_GameType_HandleKey(int key, kboolean resetMap);
void UI_DrawPlayerModel(float x, float y, float w, float h);
void UI_PreviewForceUpdate(void);

// ---- server browser
void UI_StartServerRefresh(kboolean full);
void UI_StopServerRefresh(void);
void UI_BuildServerDisplayList(int force);
void UI_BinaryServerInsertion(int num);
void UI_RemoveServerFromDisplayList(int num);
// Has the signature qsort asks for: the arguments are the addresses of two list elements, not the
// elements. Equal elements, for which it returns 0, may end up in either order.
int UI_ServersQsortCompare(const void* arg1, const void* arg2);
// sorts the display list by column when forced or when the column changes
void UI_ServersSort(int column, kboolean force);
kboolean UI_GetServerStatusInfo(const char* serverAddress, serverStatusInfo_t* info);
int UI_NetSource(void);

// ---- owner draws of pictures, previews, cinematics and multi-line texts
typedef struct
{
    float x, y, w, h; // the item rectangle moved by the text offsets
    float text_x, text_y;
    int ownerDraw;
    int align;
    float scale;
    // Borrowed from the caller, so the colour has to stay valid for as long as the arguments are
    // in use.
    const float* color;
    int textStyle;
} uiOwnerDrawArgs_t;
bool UI_OwnerDrawView(const uiOwnerDrawArgs_t* args);
int UI_HandicapValue(void);
const char* UI_HandicapText(void);
const char* UI_KeyBindStatusText(void);
bool UI_TeamNameText(int ownerDraw, char* out, int size);
void UI_TeamSlotText(int ownerDraw, char* out, int size);
void UI_StopTeamCinematic(void);
void UI_StepTeamCvar(const char* cvar, int direction, const char* skip);
kboolean UI_TeamName_HandleKey(int key, kboolean blue);
void KM_setItemPic(const char* name, const char* shader);
void KM_setVisibility(const char* name, kboolean show);
void KM_ActivateLimboChat(void);
void UI_AddFavorite(const char* name, const char* address);

// ---- display-context slots: script words, owner draws, feeders, cinematics, load panel
void UI_RunMenuScript(const char** args);
// Reached through a pointer that UI_InitDisplayCallbacks stores, like many functions of this
// group, so a search for direct calls does not show all their uses.
void UI_OwnerDraw(float x, float y, float w, float h, float text_x, float text_y, int ownerDraw,
                  int ownerDrawFlags, int align, float special, float scale, vec4_t color,
                  qhandle_t shader, int textStyle);
float UI_GetValue(int ownerDraw, int type);
kboolean UI_OwnerDrawVisible(int flags);
void UI_GetTeamColor(vec4_t* color);
kboolean UI_OwnerDrawHandleKey(int ownerDraw, int flags, float* special, int key);
int UI_FeederCount(float feederID);
// One cell can bring pictures along with its text: they come back through handles and numhandles,
// so the caller has to provide both.
const char* UI_FeederItemText(float feederID, int index, int column, qhandle_t* handles,
                              int* numhandles);
const char* UI_FileText(const char* fileName);
qhandle_t UI_FeederItemImage(float feederID, int index);
void UI_FeederSelection(float feederID, int index);
kboolean UI_FeederSelectionClick(itemDef_t* item);
void UI_FeederAddItem(float feederID, const char* name, int index);
void UI_Pause(kboolean b);
int UI_OwnerDrawWidth(int ownerDraw, float scale);
int UI_PlayCinematic(const char* name, float x, float y, float w, float h);
void UI_StopCinematic(int handle);
void UI_DrawCinematic(int handle, float x, float y, float w, float h);
void UI_RunCinematicFrame(int handle);
void UI_DrawLoadPanel(kboolean forcerefresh, kboolean ownerdraw, kboolean uihack);
const char* UI_DownloadInfo(const char* downloadName);
// seconds left of a download of size bytes, count of them in, at rate bytes a second
int UI_DownloadTimeEstimate(int size, int count, int rate);
// a w x h picture centred on org turned by -angle degrees, as four screen vertices
void MiniAngleToAxis(vec_t angle, vec2_t axes[2]);
void SetupRotatedThing(polyVert_t* verts, const vec2_t org, float w, float h, vec_t angle);
void UI_LoadPanel_RenderPercentageMeter(panel_button_t* button);
const char* UI_LoadPanel_LoadingText(void);
// Does one step of a refresh and returns, as it runs inside the frame while refreshActive is set;
// waiting for servers here would stop the menus.
void UI_DoServerRefresh(void);
// The frame passes kfalse here once a poll is due. The due time is tested by the frame step, so a
// direct call does not go through that test.
void UI_BuildServerStatus(kboolean force);
void UI_BuildFindPlayerList(kboolean force);
// Reads the list at once. Opening the in-game menu uses this form so that the menu starts with the
// present players.
void UI_BuildPlayerList(void);
// reads the player list again when its refresh time has passed (every 3 s at most)
void UI_BuildPlayerListWhenDue(void);
