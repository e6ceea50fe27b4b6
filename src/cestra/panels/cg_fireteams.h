// Fireteams on the client: the squad records of the configuration strings, the sorted player
// order, the status packet of the local squad and the fireteam overlay.
#pragma once

#include "cg_local.h"

#define CS_FIRETEAMS     893
#define MAX_FIRETEAMS_CS 12

typedef struct
{
    kboolean valid;
    int time;
    int leader;
    int health;
    int area;
    int objective;
    int weapon;
    int playerClass;
    vec3_t origin;
} vkr_fireteamInfo_t;

void CG_ParseFireteams(void);
void CG_SortClientFireteam(void);
fireteamData_t* CG_IsOnSameFireteam(int clientNum, int clientNum2);
fireteamData_t* CG_IsFireTeamLeader(int clientNum);
clientInfo_t* CG_SortedFireTeamPlayerForPosition(int pos, int max);
kboolean CG_FireteamHasClass(int classnum, kboolean selectedonly);
const char* CG_BuildSelectedFirteamString(void);
void CG_VKRFireteamInvalidate(void);
void CG_VKRFireteamReset(void);
void CG_ParseVKRFireteamInfo(void);
// the pos-th other team mate without a squad, in client order
clientInfo_t* CG_ClientInfoForPosition(int pos, int max);
// the pos-th squad in use whose leader is on the local player's team
fireteamData_t* CG_FireTeamForPosition(int pos, int max);
// the pos-th member of the local player's squad, in client order
clientInfo_t* CG_FireTeamPlayerForPosition(int pos, int max);
// a pending application, invitation or proposition: whether it waits for an answer, and its
// question or status word
kboolean CG_FireteamGetBoxNeedsButtons(void);
const char* CG_FireteamGetBoxText(void);
// the status record of a client, null outside 0..63
const vkr_fireteamInfo_t* CG_VKRFireteamInfo(int clientNum);
// the fireteam menu
int CG_CountPlayersSF(void);
int CG_CountPlayersNF(void);
int CG_CountFireteamsByTeam(team_t t);
int CG_PlayerSFFromPos(int pos, int* pageofs);
int CG_PlayerNFFromPos(int pos, int* pageofs);
kboolean CG_FireteamCheckExecKey(int key, kboolean doaction);
// prepares the menu's panel buttons (start-up graphics)
void CG_Fireteams_Setup(void);
// the two text buttons of the menu: the page title and the page's entries
void CG_Fireteams_MenuTitleText_Draw(struct panel_button_s* button);
void CG_Fireteams_MenuText_Draw(struct panel_button_s* button);
// the item lists: the squads of a side (nothing for other teams), a page of squad-mates or of
// team mates without a squad
void CG_DrawFireteamsByTeam(struct panel_button_s* button, team_t t);
void CG_DrawPlayerSF(struct panel_button_s* button, int* pageofs);
void CG_DrawPlayerNF(struct panel_button_s* button, int* pageofs);
// a member's name as the overlay lists it
void CG_VKRFireteamName(const char* name, char* out, int size);
