// The HUD's periphery: the loading screen and the mission briefing, the debriefing, the
// vote lines, the lagometer and the debug overlays, the hit-box view, the demo keys and
// their help, and multiview.
#pragma once

#include "cg_hud.h"

// outside text for the console, its control characters dropped (cg_debugoverlays.cpp)
void CG_PrintableText(const char* in, char* out, int size);
// a name from outside that may become part of a file name: letters, digits, '_' and '-' only
bool CG_IsPlainName(const char* name);

// ---- mission briefing (cg_mapinfo.cpp)

typedef struct
{
    char lmsdescription[1024];
    char description[1024];
    char axiswintext[1024];
    char alliedwintext[1024];
    char longname[128];
    char authors[128];
    float mappos[2];
} arenaInfo_t;

// the briefing of the level being played; loaded when a block of its file named the map
typedef struct
{
    arenaInfo_t arenaData;
    kboolean arenaInfoLoaded;
} cg_briefing_t;
extern cg_briefing_t cgBriefing;

kboolean CG_FindArenaInfo(const char* filename, const char* mapname, arenaInfo_t* info);
void CG_LocateArena(void);
void CG_LocateCampaign(void);

// ---- loading screen (cg_loadpanel.cpp)

void CG_LoadingString(const char* s);
void CG_DrawInformation(kboolean forcerefresh);
void CG_DrawConnectScreen(kboolean interactive, kboolean forcerefresh);
void CG_LoadPanel_KeyHandling(int key, kboolean down);
const char* CG_LoadPanel_GameTypeName(int gametype);
struct panel_button_s;
void CG_LoadPanel_RenderLoadingBar(struct panel_button_s* button);
void CG_LoadPanel_RenderCampaignTypeText(struct panel_button_s* button);
void CG_LoadPanel_RenderCampaignNameText(struct panel_button_s* button);

// ---- debriefing (cg_debriefing.cpp)

typedef struct
{
    int numKills;
    int numHits;
    int numShots;
} cg_weaponstats_t;

#define DB_WEAPON_ROWS 22

// the debriefing's state; whether it shows is cgs.dbShowing
typedef struct
{
    int dbSelectedClient;
    kboolean dbAccuraciesRecieved;
    kboolean dbPlayerKillsDeathsRecieved;
    kboolean dbWeaponStatsRecieved;
    // set when the request went out, so only a reply to it is taken
    kboolean dbAccuraciesPending;
    kboolean dbPlayerKillsDeathsPending;
    kboolean dbWeaponStatsPending;
    int dbLastRequestTime;
    int dbLastScoreRequest;
    cg_weaponstats_t dbWeaponStats[DB_WEAPON_ROWS];
    int dbChatMode;
} cg_debriefing_t;
extern cg_debriefing_t cgDebrief;

kboolean CG_Debriefing_Draw(void);
void CG_Debriefing_Shutdown(void);
kboolean CG_Debriefing_ServerCommand(const char* cmd);
void CG_Debriefing_KeyEvent(int key, kboolean down);
void CG_Debriefing_MouseEvent(int dx, int dy);
void CG_ChatPanel_Setup(void);
// the chat line as it is sent: control characters, quotes and semicolons dropped
void CG_Debriefing_CleanChat(const char* in, char* out, int size);
// console commands of the client core the panel buttons run
void CG_LimboMenu_f(void);
void CG_QuickMessage_f(void);

// ---- vote lines (cg_vote.cpp)

void CG_DrawVote(void);

// ---- lagometer and debug overlays (cg_debugoverlays.cpp)

#define LAG_SAMPLES 128

typedef struct
{
    int frameSamples[LAG_SAMPLES];
    int frameCount;
    int snapshotFlags[LAG_SAMPLES];
    int snapshotSamples[LAG_SAMPLES];
    int snapshotCount;
} lagometer_t;
extern lagometer_t lagometer;

void CG_AddLagometerFrameInfo(void);
void CG_AddLagometerSnapshotInfo(snapshot_t* snap);
void CG_DrawLagometer(void);
void CG_DrawDemoRecording(void);
void CG_InitStatsDebug(void);
void CG_StatsDebugAddText(const char* text);
void CG_DrawStatsDebug(void);
void CG_Draw3DModel(float x, float y, float w, float h, qhandle_t model, qhandle_t skin,
                    vec3_t origin, vec3_t angles);
// an item's first world model turning in a rectangle
void CG_DrawKeyModel(int keynum, float x, float y, float w, float h, int fadetime);
void CG_DrawTeamBackground(int x, int y, int w, int h, float alpha, int team);
int CG_BotIsSelected(int clientNum);
// the client numbers of the bot selection, ending at the first 0
extern int cg_selectedBotClientNumber[6];

// ---- hit-box view (cg_hitdebug.cpp)

#define VKR_HIT_DEBUG_CURRENT   0
#define VKR_HIT_DEBUG_HISTORY   1
#define VKR_HIT_DEBUG_SHOT      2
#define VKR_HIT_DEBUG_LAYERS    3
#define VKR_HIT_DEBUG_BOX_EVENT 100
#define VKR_HIT_DEBUG_LIFETIME  1100
#define VKR_HIT_DEBUG_BATCH     8

typedef struct
{
    int valid;
    int received;
    int sourceTime;
    int kind;
    vec3_t low[3];
    vec3_t high[3];
} hitDebugSample_t;

typedef struct
{
    hitDebugSample_t samples[VKR_HIT_DEBUG_LAYERS][MAX_CLIENTS];
    int drawTime;
    int visible;
    int meshes;
    int age;
} cg_hitDebug_t;
extern cg_hitDebug_t cgHitDebug;

int CG_VKRHitDebugEvent(const entityState_t* event);
void CG_VKRHitDebugDraw(void);
void CG_VKRHitDebugOverlay(void);
void CG_VKRHitDebugReset(void);

// ---- demo keys and help, the "Viewing:" label (cg_demokeys.cpp)

typedef struct
{
    kboolean fKeyPressed[256];
    int aviDemoRate;
    int thirdpersonUpdate;
    int fadeTime;
} cg_demoKeys_t;
extern cg_demoKeys_t cgDemo;

void CG_ShowHelp_On(int* status);
void CG_ShowHelp_Off(int* status);
void CG_DemoClick(int key, kboolean down);
void CG_DemoHelpDraw(void);
kboolean CG_ViewingDraw(void);
void CG_DrawOverlays(void);

// ---- multiview (cg_multiview.cpp); the followed count is cg.mvTotalClients

typedef struct
{
    int pID;
    int classID;
    int width;
    char info[8];
    kboolean fActive;
    cg_window_t* w;
} cg_mvinfo_t;

// the status of a followed client, unpacked from the player state
typedef struct
{
    int health;
    int hintTime;
    int weapHeat;
    int ammo;
    int weaponState;
    int fCrewgun;
    int cursorHint;
    int ammoclip;
    int chargeTime;
    int sprintTime;
    int grenadeTimeStart;
    int grenadeTimeLeft;
    int weaponState_last;
} cg_mvClient_t;

typedef struct
{
    int mv_cnt;
    int mvClientList;
    int mvTotalTeam[4];
    int mvTeamList[4][32];
    cg_mvinfo_t mvOverlay[32];
    cg_window_t* mvCurrentActive;
    cg_window_t* mvCurrentMainview;
    cg_mvClient_t clients[32];
} cg_multiview_t;
extern cg_multiview_t cgMv;

void CG_mvProcessClientList(void);
void CG_mvUpdateClientInfo(int pID);
void CG_mvTransitionPlayerState(playerState_t* ps);
cg_window_t* CG_mvCreate(int pID);
void CG_mvFree(int pID);
cg_window_t* CG_mvClientLocate(int pID);
int CG_mvMergedClientLocate(int pID);
cg_window_t* CG_mvCurrent(void);
void CG_mvOverlayClientUpdate(int pID, int index);
void CG_mvOverlayUpdate(void);
void CG_mvShowView_f(void);
void CG_mvHideView_f(void);
void CG_mvToggleView_f(void);
void CG_mvSwapViews_f(void);
cg_window_t* CG_mvFindNonMainview(void);
void CG_mvMainviewSwap(cg_window_t* av);
void CG_mvNew_f(void);
void CG_mvDelete_f(void);
void CG_mvToggleAll_f(void);
void CG_mvZoomBinoc(float x, float y, float w, float h);
void CG_mvZoomSniper(float x, float y, float w, float h);
void CG_mvWindowOverlay(int pID, int state, int selected, float x, float y, float w, float h,
                        float s);
void CG_mvOverlayDisplay(void);
void CG_mvDraw(cg_window_t* sw);
void CG_OffsetThirdPersonView(void);
void CG_cursorUpdate(void);
