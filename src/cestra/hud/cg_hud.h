// The HUD's drawing toolkit and its message, window and score services: viewport scopes,
// 2D primitives and text, input modes, popups, centre prints, text windows, score packets
// and weapon statistics. Everything here draws on a 640 x 480 canvas (853.33 x 480 while
// vkr_uiCoordinates is set) and reaches the screen through CG_AdjustFrom640.
#pragma once

#include "cg_display.h"
#include "cg_drawtools.h"
#include "cg_local.h"
#include "ui_panel_records.h"

#define PM_IMAGE_COUNT  8
#define CG_CVAR_ARCHIVE 1

extern vmCvar_t cg_centertime;

extern int vkr_uiCoordinates;

// draws on the wide canvas and restores the caller's canvas
struct wideCanvas_t
{
    int saved;
    wideCanvas_t() : saved(vkr_uiCoordinates) { vkr_uiCoordinates = 1; }
    ~wideCanvas_t() { vkr_uiCoordinates = saved; }
};

// the HUD services' start-up and per-frame steps (cg_hud_viewport.cpp)
void CG_HudInit(void);
void CG_RegisterHudGraphics(void);
void CG_HudFrame(void);
void CG_HudMapRestart(void);

// pictures and sounds of the HUD services
typedef struct
{
    qhandle_t numberShaders[11];
    qhandle_t pmImages[PM_IMAGE_COUNT];
    qhandle_t pmImageAlliesConstruct;
    qhandle_t pmImageAxisConstruct;
    qhandle_t pmImageAlliesMine;
    qhandle_t pmImageAxisMine;
    qhandle_t hintKey;
    qhandle_t backTileShader;
    qhandle_t hudAlliedHelmet;
    qhandle_t hudAxisHelmet;
    qhandle_t teamStatusBar;
    sfxHandle_t sndSkillUp;
    sfxHandle_t sndRankUp;
    // the overlay frame's cursor, the no-shoot icon, the burning blend and the body sounds
    qhandle_t cursorIcon;
    qhandle_t friendShader;
    qhandle_t viewFlashFire[16];
    sfxHandle_t vkrHeartbeat;
    sfxHandle_t vkrBreath[4];
    // the scoreboard's status icons
    qhandle_t objectiveShader;
    qhandle_t scoreEliminatedShader;
    qhandle_t medicIcon;
    // the command map's icons and the expanded automap's frame
    qhandle_t ccPlayerHighlight;
    qhandle_t ccConstructIcon[2];
    qhandle_t ccDestructIcon[3][2];
    qhandle_t ccCmdPost[2];
    qhandle_t ccTankIcon;
    qhandle_t commandCentreAxisMineShader;
    qhandle_t commandCentreAlliedMineShader;
    qhandle_t commandCentreAutomapMaskShader;
    qhandle_t commandCentreAutomapBorderShader;
    qhandle_t commandCentreAutomapBorder2Shader;
    qhandle_t commandCentreAutomapCornerShader;
    qhandle_t limboBlendThingy;
    qhandle_t lagometerShader;
} cg_hud_media_t;
extern cg_hud_media_t cgHudMedia;

// ---- HUD viewport (cg_hud_viewport.cpp)

typedef struct
{
    int active;
    float scale;
    float offsetX;
    float offsetY;
} cg_hud_widget_scope_t;

#define CG_HUD_WIDGET_COMPASS    1
#define CG_HUD_WIDGET_FIRETEAM   2
#define CG_HUD_WIDGET_COMMANDMAP 3

extern vmCvar_t cg_wideScreen, cg_hudScale, cg_hudMaxHeight, ui_menuScale, ui_menuMaxHeight,
    cg_compassScale, cg_fireteamScale, cg_commandMapScale;

void CG_HudViewportInit(void);
void CG_HudViewportUpdate(void);
int CG_WideScreenEnabled(void);
int CG_HudAspectMode(void);
void CG_MenuViewportBegin(void);
void CG_MenuViewportEnd(void);
int CG_MenuViewportActive(void);
void CG_HudViewportBegin(float anchorX, float anchorY);
void CG_HudViewportAnchor(float anchorX, float anchorY);
void CG_HudViewportEnd(void);
void CG_HudViewportFull(void);
void CG_HudViewportWorld(void);
int CG_HudWidgetBegin(cg_hud_widget_scope_t* previous, int widget, float x, float y, float w,
                      float h, int vkrCanvas);
void CG_HudWidgetEnd(const cg_hud_widget_scope_t* previous);
int CG_HudViewportAdjust(float* x, float* y, float* w, float* h, int vkrCanvas);
void CG_HudViewportMaskMargins(int vkrCanvas);
int CG_HudViewportDimensions(float* w, float* h, int vkrCanvas);

// ---- 2D primitives and text (cg_drawtools.cpp)

// set while a block draws on the wide canvas; callers save and restore it
extern int vkr_uiCoordinates;

#define ITEM_TEXTSTYLE_SHADOWED     3
#define ITEM_TEXTSTYLE_SHADOWEDMORE 6

#define BAR_LEFT           0x0001
#define BAR_CENTER         0x0002
#define BAR_VERT           0x0004
#define BAR_BG             0x0010
#define BAR_BGSPACING_X0Y5 0x0020
#define BAR_BGSPACING_X0Y0 0x0040
#define BAR_LERP_COLOR     0x0100

void CG_ColorForHealth(vec4_t hcolor);
int CG_ClientNumFromName(const char* p);
void CG_TileClear(void);

// the proportional and banner bitmap fonts (style: alignment in the low bits, then flags)
#define UI_LEFT        0x00000000
#define UI_CENTER      0x00000001
#define UI_RIGHT       0x00000002
#define UI_FORMATMASK  0x00000007
#define UI_SMALLFONT   0x00000010
#define UI_DROPSHADOW  0x00000800
#define UI_INVERSE     0x00002000
#define UI_PULSE       0x00004000
#define UI_EXSMALLFONT 0x00020000
int UI_ProportionalStringWidth(const char* str);
float UI_ProportionalSizeScale(int style);
void UI_DrawProportionalString(int x, int y, const char* str, int style, const float* color);
void UI_DrawProportionalString2(int x, int y, const char* str, const float* color, float sizeScale,
                                qhandle_t charset);
void UI_DrawBannerString(int x, int y, const char* str, int style, const float* color);
void UI_DrawBannerString2(int x, int y, const char* str, const float* color);
const float* CG_TeamColor(int team);
void CG_GetColorForHealth(int health, vec4_t hcolor);

// ---- input modes (cg_eventhandling.cpp)

enum
{
    CESTRA_EVENT_NONE = 0,
    CESTRA_EVENT_GAMEVIEW = 1,
    CESTRA_EVENT_SPEAKEREDITOR = 2,
    CESTRA_EVENT_CAMPAIGNBREIFING = 3,
    CESTRA_EVENT_DEMO = 4,
    CESTRA_EVENT_FIRETEAMMSG = 5,
    CESTRA_EVENT_SCOREBOARD = 6,
    CESTRA_EVENT_CLOSE_SPEAKEREDITOR = -2
};
#define CG_KEYCATCH_CGAME 8
#define UIMENU_INGAME     2

// what the input modes switch and the panels they route to read
typedef struct
{
    int eventHandling;
    int cursorUpdate;
    int timescaleUpdate;
    kboolean fResize;
    kboolean fSelect;
    kboolean showGameView;
    kboolean vkrShowLimboPanel;
    kboolean vkrScoreboardPinned;
    kboolean showScores;
    int limboEndCinematicTime;
    kboolean limboLoadoutModified;
    kboolean limboLoadoutSelected;
    int ftMenuPos;
    int ftMenuMode;
    int ftMenuModeEx; // page of a fireteam menu player list
    kboolean ccInitial;
    int demohelpWindow;
    int spechelpWindow; // the spectator help of multiview, apart from the demo help
} cg_input_t;
extern cg_input_t cgInput;

void CG_EventHandling(int type, kboolean fForced);
void CG_EventHandlingShutdown(void);
void CG_MouseEvent(int x, int y);
void CG_KeyEvent(int key, kboolean down);

// ---- popups (cg_popups.cpp)

enum
{
    PM_DYNAMITE,
    PM_CONSTRUCTION,
    PM_MINES,
    PM_DEATH,
    PM_MESSAGE,
    PM_OBJECTIVE,
    PM_DESTRUCTION,
    PM_TEAM,
    PM_NUM_TYPES
};
enum
{
    PM_SKILL,
    PM_RANK,
    PM_DISGUISE
};

typedef struct vkr_popup_draw_item_s
{
    int type;
    int inuse;
    int time;
    char message[128];
    qhandle_t shader;
    struct vkr_popup_draw_item_s* next;
} vkr_popup_draw_item_t;

typedef struct
{
    void (*color)(const float* rgba);
    void (*pic)(float x, float y, float w, float h, qhandle_t shader);
    void (*paint)(float x, float y, float scale, const float* color, const char* text,
                  const fontInfo_t* font);
    int duration;
    const fontInfo_t* font;
    // the y below which the lines must stay (the fireteam overlay); null keeps y
    float (*clearBelow)(float y);
    float* bottom; // raised to the lowest icon edge drawn
} vkr_popup_draw_api_t;

void CG_InitPM(void);
void CG_InitPMGraphics(void);
void CG_AddPMItem(int type, const char* message, qhandle_t shader);
void CG_AddPMItemBig(int type, const char* message, qhandle_t shader);
void CG_UpdatePMLists(void);
void CG_DrawPMItems(void);
void CG_DrawPMItemsBig(void);
float CG_PopupMessageBottom(void);
// fixed popup times (ms) and the key hint, which draws nothing
int CG_TimeForPopup(int type);
int CG_TimeForBigPopup(int type);
int CG_PopupDuration(void);
int CG_PopupBigDuration(void);
void CG_DrawKeyHint(rectDef_t* rect, const char* binding);
float CG_VKRFireteamTextY(float y);
void VKR_DrawPMItems(int aspect, int respawns, int time, const vkr_popup_draw_item_t* waiting,
                     const vkr_popup_draw_item_t* old, const vkr_popup_draw_api_t* api);
void VKR_DrawPMItemsBig(int aspect, int time, const vkr_popup_draw_item_t* waiting,
                        const vkr_popup_draw_api_t* api);
// a popup event's fields, for the text routine that reaches no module record
typedef struct
{
    int kind;         // the popup type
    int action;       // an action or a team
    int client;       // a client number or a configuration-string offset
    int density;      // a sub-kind
    int localTeam;    // the local client's team
    int snapshotTeam; // the snapshot's team
    vec3_t origin;
} vkr_popup_text_t;

typedef struct
{
    const char* (*config)(int index); // null for no configuration string
    const char* (*name)(int client);  // null for no client
    const char* (*location)(const vec3_t origin);
} vkr_popup_text_api_t;

// the event's text into `out`; false, with `out` empty, when the event has none
kboolean VKR_GetPMItemText(const vkr_popup_text_t* s, const vkr_popup_text_api_t* api, char* out,
                           int size);
const char* CG_GetPMItemText(centity_t* cent);
qhandle_t CG_GetPMItemIcon(centity_t* cent);
void CG_PlayPMItemSound(centity_t* cent);
const char* CG_PickupItemText(int item);
// the queue heads, for the frame and the tests
const vkr_popup_draw_item_t* CG_PMWaitingList(void);
const vkr_popup_draw_item_t* CG_PMOldList(void);
const vkr_popup_draw_item_t* CG_PMWaitingListBig(void);

// ---- centre prints and HUD messages (cg_centerprint.cpp)

typedef void (*vkr_centerPopup_t)(int type, const char* text, qhandle_t shader);
// the client module's popup for centre prints: a big popup
void CG_CenterPopup(int type, const char* text, qhandle_t shader);
void VKR_CenterPrint(const char* text, int time, int* printTime, int* priority, qhandle_t shader,
                     vkr_centerPopup_t popup);
void VKR_PriorityCenterPrint(const char* text, int time, int requested, int* printTime,
                             int* priority, qhandle_t shader, vkr_centerPopup_t popup);
void CG_CenterPrint(const char* str, int y, int charWidth);
void CG_PriorityCenterPrint(const char* str, int y, int charWidth, int priority);
void CG_DrawCenterString(void);
void CG_ObjectivePrint(const char* str, int charWidth);
void CG_DrawObjectiveInfo(void);
void CG_Fade(int r, int g, int b, int a, int time, int duration);
#define CG_TEAMCHAT_LINES 8
#define CG_TEAMCHAT_WIDTH 106
#define CG_NOTIFY_LINES   5
#define GT_KORV_LMS_HUD   5
void CG_DrawSpectator(void);
kboolean CG_DrawFollow(void);
void CG_DrawSpectatorMessage(void);
void CG_DrawLimboMessage(void);
void CG_DrawLivesLeft(void);
void CG_DrawTeamInfo(void);
void CG_DrawTimedMenus(void);
void CG_DrawFireteamHUD(void);
void CG_DrawObjectiveDesc(void);

// The limbo, follow and objective texts drawn from a plain record through callbacks, at the
// fixed positions (no shift below the fireteam overlay) (cg_hud_message_variants.cpp).
typedef struct
{
    // the viewed player and the match
    int health;
    int pmFlags;
    int localTeam;
    int descriptive; // cg_descriptiveText
    int gameType;
    int respawns; // respawns left
    int penalty;  // respawn penalty
    int client;   // the followed client
    int localClient;
    int followTeam;
    int redTime; // limbo times of the two teams, ms
    int blueTime;
    const char* name; // the followed player's name
    // the objective print
    int objectiveTime;
    int objectiveLines;
    int objectiveCharWidth;
    const char* objective;
} vkr_hud_messages_t;

typedef struct
{
    const float* (*fade)(int startMsec, int totalMsec);
    void (*setColor)(const float* rgba);
    void (*paint)(float x, float y, float scale, const float* color, const char* text);
    int (*width)(const char* text, float scale);
    void (*smallText)(int x, int y, const char* text, const float* color);
    const char* (*translate)(const char* text);
    const char* (*keyBinding)(const char* command);
    int (*reinforceTime)(void);
    kboolean (*viewing)(void);
} vkr_hud_messages_api_t;

void VKR_DrawLimboMessage(const vkr_hud_messages_t* s, const vkr_hud_messages_api_t* api);
kboolean VKR_DrawFollow(const vkr_hud_messages_t* s, const vkr_hud_messages_api_t* api);
// false once the print has faded out
kboolean VKR_DrawObjectiveInfo(const vkr_hud_messages_t* s, const vkr_hud_messages_api_t* api);
// the centre-print, objective-print, team-chat and voice-menu state
typedef struct
{
    int centerPrintPriority;
    char oidPrint[1024];
    int oidPrintTime;
    int oidPrintY;
    int oidPrintCharWidth;
    int oidPrintLines;
    char teamChatMsgs[CG_TEAMCHAT_LINES][CG_TEAMCHAT_WIDTH];
    int teamChatMsgTimes[CG_TEAMCHAT_LINES];
    int teamChatMsgTeams[CG_TEAMCHAT_LINES];
    int teamChatPos;
    int teamLastChatPos;
    int voiceTime;
    // when the spectator prompt last read the binding table from the host
    int bindingsReadTime;
    kboolean bindingsRead;
    char notifyMsgs[CG_NOTIFY_LINES][CG_TEAMCHAT_WIDTH];
    int notifyMsgTimes[CG_NOTIFY_LINES];
    int notifyPos;
    int notifyLastPos;
} cg_messages_t;
extern cg_messages_t cgMessages;

// ---- notify and chat lines (cg_chat.cpp)
void CG_AddToNotify(const char* text);
void CG_AddToTeamChat(const char* text, int clientNum);
void CG_RemoveChatEscapeChar(char* text);
// the server's "chat" (team false) and "tchat" (team true)
void CG_TextChat(bool team);

// ---- score packets (cg_scores.cpp)

typedef struct
{
    int client;
    int score;
    int ping;
    int time;
    int powerUps;
    int team;
    int playerClass;
    int respawnsLeft;
    int classRating;
    int previousClassRating;
    int damageRating;
    int kills;
    int deaths;
    int suicides;
    int teamKills;
} vkr_score_t;
typedef vkr_score_t score_t;

typedef struct
{
    int team;
    int score;
    int powerups;
    int classRating;
    int previousClassRating;
    int playerClass;
} vkr_scoreClient_t;

typedef struct
{
    int* numScores;
    int* teamScores;
    vkr_score_t* scores;
    vkr_scoreClient_t* clients;
    const char* (*argv)(int n);
} vkr_scoreParseContext_t;

// the scoreboard as the last accepted packets left it
typedef struct
{
    vkr_score_t scores[MAX_CLIENTS];
    int numScores;
    int teamScores[2];
    // per client: score, class ratings and class (the team stays in the client record)
    vkr_scoreClient_t clients[MAX_CLIENTS];
    // the row a menu list picked (the score feeders)
    int selectedScore;
} cg_scoreboard_t;
extern cg_scoreboard_t cgScores;
extern int vkr_scoreExtended[MAX_CLIENTS];

int VKR_ScoreInteger(const char* text, int* value);
int VKR_CG_AcceptScorePacket(int part, int argc, const vkr_scoreParseContext_t* ctx,
                             int* extendedRows);
void CG_ParseScore(int part);
void CG_ScoresMapRestart(void);

// ---- text windows (cg_window.cpp)

#define MAX_WINDOW_COUNT       10
#define MAX_WINDOW_LINES       64
#define MAX_STRINGS            80
#define MAX_STRING_POOL_LENGTH 128

#define CGW_FIT_TEXT    0x001
#define CGW_FLASH       0x002
#define CGW_SCALED_FONT 0x004
#define CGW_MULTIVIEW   0x008
#define CGW_FADE        0x010
#define CGW_SCROLL      0x020
#define CGW_SELECTED    0x100

#define CGW_OPEN    0
#define CGW_OPENING 1
#define CGW_CLOSING 2
#define CGW_OFF     4

typedef struct
{
    vec4_t colorBorder;
    vec4_t colorBackground;
    vec4_t colorBackground2;
    int curX;
    int curY;
    int effects;
    int flashMidpoint;
    int flashPeriod;
    int fontHeight;
    float fontScaleX;
    float fontScaleY;
    int fontWidth;
    float h;
    int id;
    kboolean inuse;
    int lineCount;
    int lineHeight[MAX_WINDOW_LINES];
    char* lineText[MAX_WINDOW_LINES];
    float m_x;
    float m_y;
    int mvInfo;
    int targetTime;
    int state;
    int time;
    float w;
    float x;
    float y;
} cg_window_t;

typedef struct
{
    int activeWindows[MAX_WINDOW_COUNT];
    int numActiveWindows;
    cg_window_t window[MAX_WINDOW_COUNT];
} cg_windowHandler_t;

typedef struct
{
    kboolean fActive;
    char str[MAX_STRING_POOL_LENGTH];
} cg_string_t;

typedef struct
{
    cg_windowHandler_t winHandler;
    cg_string_t aStringPool[MAX_STRINGS];
    cg_window_t* windowCurrent;
    cg_window_t* statsWindow;
    cg_window_t* topshotsWindow;
    cg_window_t* msgWstatsWindow;
    cg_window_t* msgWtopshotsWindow;
    cg_window_t* motdWindow; // the message of the day, freed at the first snapshot
    kboolean showStats;
    int statsRequestTime;
} cg_windows_t;
extern cg_windows_t cgWindows;
extern vmCvar_t cf_wstats;

void CG_windowInit(void);
void CG_initStrings(void);
cg_window_t* CG_windowAlloc(int fx, int startupLength);
void CG_windowFree(cg_window_t* w);
void CG_removeStrings(cg_window_t* w);
void CG_printWindow(const char* text);
cg_window_t* CG_createStatsWindow(void);
void CG_windowNormalizeOnText(cg_window_t* w);
int CG_StatsColumns(const cg_window_t* w, int widths[6]);
// the statistics window's table: pen width, ascent and descent of a text in its scaled font
// (tabs and colour codes have none), one tab-separated cell (at most 127 characters), one row
// (column 0 left-aligned, the others right-aligned in their widths, 8 apart), its size and
// scale fitted to the screen, and the whole window
typedef struct
{
    int width;
    float ascent;
    float descent;
} cg_statsTextMetrics_t;
cg_statsTextMetrics_t CG_StatsTextMetrics(const char* text, float sx, float sy);
void CG_StatsCell(const char* line, int index, char* out, int size);
void CG_DrawStatsRow(const cg_window_t* w, int x, int y, float* color, const char* text,
                     const int widths[6]);
void CG_StatsNormalize(cg_window_t* w);
void CG_DrawStatsWindow(const cg_window_t* w, float drawY, float* color, float fade);
void CG_windowDraw(void);
void CG_demoTimescaleDraw(void);
// the AVI capture rate while F1..F5 is held in demo playback
void CG_demoAviRateDraw(void);

// ---- panels and services of the other folders the HUD calls
void CG_LimboPanel_Setup(void);
kboolean CG_LimboPanel_KeyHandling(int key, kboolean down);
// the deployment panel's start-up layout (cg_deploy*.cpp)
void CG_LimboPanel_Init(void);
void CG_SpeakerEditor_KeyHandling(int key, kboolean down);
void CG_SpeakerEditorMouseMove_Handling(int x, int y);
void CG_LoadPanel_KeyHandling(int key, kboolean down);
void CG_DemoClick(int key, kboolean down);
void CG_Fireteams_KeyHandling(int key, kboolean down);
void CG_ClosePinnedScoreboard(void);
void CG_ScoresUp_f(void);
void CG_Debriefing_MouseEvent(int x, int y);
void CG_Debriefing_KeyEvent(int key, kboolean down);
void CG_ShowHelp_Off(int* status);
float CG_VKRFireteamHeight(void);
float CG_VKRFireteamWidth(void);
const char* CG_WeaponDeployShortName(int weapon);
kboolean CG_ViewingDraw(void);
int CG_CalculateReinfTime(kboolean menu);
void CG_DrawFireTeamOverlay(float x, float y, float w, float h);
void CG_Fireteams_Draw(void);
float CG_DrawVKRCompassText(const char* text, float baseline, float advance);
int CG_SoundPlaySoundScript(const char* name, vec3_t org, int entnum, kboolean buffer);

// ---- weapon statistics (cg_weaponstats.cpp)

void CG_VKRWeaponStatsRequest(int clientNum);
void CG_VKRWeaponStatsUpdate(void);
void CG_VKRWeaponStatsParse(void);
void CG_VKRWeaponStatsWindow(void);
void CG_VKRWeaponStatsCancel(void);
void CG_VKRWeaponStatsReset(void);
int CG_StatsNumber(int arg, int* out);
