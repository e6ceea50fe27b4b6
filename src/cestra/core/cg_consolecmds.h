// The console words of the client module, the camera paths that server commands and camera
// entities start, and the rank icons.
#pragma once

#include "cg_local.h"

#define UIMENU_NONE                 0
#define UIMENU_KM_QUICKMESSAGE      8
#define UIMENU_KM_QUICKMESSAGEALT   9
#define UIMENU_KM_FTQUICKMESSAGE    10
#define UIMENU_KM_FTQUICKMESSAGEALT 11
#define UIMENU_INGAME_MESSAGEMODE   15

// the pseudo weapon that asks the server for the next fire mode
#define VKR_FIREMODE_WEAPON 55

#define MAX_CAMERAS 64
#define NUM_RANKS   11

// --- console words (cg_consolecmds.cpp)
void CG_InitConsoleCommands(void);
// the client under the crosshair (recent within 1000 ms) and the last attacker, or -1
int CG_CrosshairPlayer(void);
int CG_LastAttacker(void);
void CG_ScoresDown_f(void);
void CG_ScoresUp_f(void);
void CG_ClosePinnedScoreboard(void);
void CG_LimboMenu_f(void);
void CG_QuickMessage_f(void);
// the menu module's quick fireteam message popup
void CG_QuickFireteamMessage_f(void);
// "mp_fireteammsg": the fireteam menu on its message root
void CG_FireteamMessageMenu_f(void);
void CG_autoScreenShot_f(void);
// starts a demo under a generated name
void CG_autoRecord_f(void);
void CG_keyOn_f(void);
void CG_keyOff_f(void);
void CG_dumpStats_f(void);
void CG_ForceTapOut_f(void);
// closes the statistics window ("-wstats")
void CG_wStatsUp_f(void);

// --- camera paths (cg_cameras.cpp)
int CG_LoadCamera(const char* name);
void CG_FreeCamera(int camNum);
void CG_SetInitialCamera(const char* name, kboolean startBlack);
void CG_StartCamera(const char* name, kboolean startBlack);
void CG_StartInitialCamera(void);
void CG_StopCamera(void);

// --- rank icons (cg_cameras.cpp): [rank][0] the HUD's, [rank][1] the uniform's
typedef struct
{
    qhandle_t shader;
    const char* iconname;
    int width;
    int height;
} rankicon_t;
extern rankicon_t rankicons[NUM_RANKS][2];
void CG_LoadRankIcons(void);

// --- handlers of other services the table routes to
void CG_AltWeapon_f(void);
void CG_PrevWeaponInBank_f(void);
void CG_TestModel_f(void);
void CG_TestGun_f(void);
void CG_TestModelNextFrame_f(void);
void CG_TestModelPrevFrame_f(void);
void CG_TestModelNextSkin_f(void);
void CG_TestModelPrevSkin_f(void);
