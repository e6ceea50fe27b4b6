// The deployment panel: selection rules for team, class and the three weapon slots, the
// panel's buttons and drawing, its key handling and the choice it sends to the server.
#pragma once

#include "bg_characters.h"
#include "bg_items.h"
#include "cg_commandmap.h"
#include "cg_hud.h"
#include "cg_panelbuttons.h"

// slots of the loadout
#define LIMBO_SLOT_SIDEARM 0
#define LIMBO_SLOT_PRIMARY 1
#define LIMBO_SLOT_SPECIAL 2

extern const team_t teamOrder[3];
// the selected team of the panel, teamOrder[ccSelectedTeam] (spectators when out of range)
team_t CG_LimboPanel_GetTeam(void);

// the panel's pictures and sounds
typedef struct
{
    qhandle_t limboTeamButtonBack_on, limboTeamButtonBack_off;
    qhandle_t limboTeamButtonAllies, limboTeamButtonAxis, limboTeamButtonSpec;
    qhandle_t limboClassButton2Back_on, limboClassButton2Back_off;
    qhandle_t limboWeaponNumber_on, limboWeaponNumber_off;
    qhandle_t limboWeaponCard, limboWeaponCardHighlight, limboWeaponCardArrow;
    qhandle_t limboWeaponBlendThingy;
    qhandle_t limboWeaponCardSurroundH, limboWeaponCardSurroundV, limboWeaponCardSurroundC;
    qhandle_t limboSpectator, limboRadioBroadcast, cursorIcon;
    qhandle_t levelshotShader, disconnectIcon, ccMortarHit, ccMortarTarget;
    sfxHandle_t sndLimboSelect, sndLimboCancel, sndLimboFocus, vkrCountBeep;
} cg_deploy_media_t;
extern cg_deploy_media_t cgDeployMedia;

// the panel's inputs in one record, for the rules that do not read the panel state
typedef struct
{
    int team;
    int playerClass;
    int rating;
    int previousRating;
    int scoreClass;
    int lightSkill;
    int heavySkill;
    int primary;
    int gametype;
} vkr_limboLoadout_t;

int VKR_LimboWeaponCount(const vkr_limboLoadout_t* s, int slot);
int VKR_LimboWeaponForNumber(const vkr_limboLoadout_t* s, int number, int slot);

// ---- selection rules
int CG_LimboPanel_GetClass(void);
bg_playerclass_t* CG_LimboPanel_GetPlayerClass(void);
bg_character_t* CG_LimboPanel_GetCharacter(void);
// the rating behind a class group's choices (shown as rating + 1)
int CG_LimboPanel_RatingForGroup(int group);
int CG_LimboPanel_GetWeaponForNumber(int number, int slot, kboolean ignoreDisabled);
int CG_LimboPanel_WeaponCount_ForSlot(int number);
int CG_LimboPanel_WeaponCount(void);
int CG_LimboPanel_GetSelectedWeaponForSlot(int index);
int CG_LimboPanel_GetSelectedWeaponNum(void);
int CG_LimboPanel_GetSelectedWeapon(void);
int CG_LimboPanel_GetSelectedWeaponStat(void);
void CG_LimboPanel_SetSelectedWeaponNum(int number);
void CG_LimboPanel_SetSelectedWeaponNumForSlot(int index, int number);
kboolean CG_LimboPanel_WeaponIsDisabled(int index);
kboolean CG_LimboPanel_RealWeaponIsDisabled(int weap);
kboolean CG_IsHeavyWeapon(int weap);
int CG_LimboPanel_TeamCount(int weap);
int CG_LimboPanel_GetMaxObjectives(void);
// the three clamps the drawing applies each frame
void CG_LimboPanel_ClampSelection(void);

// ---- input and setup message
void CG_LimboPanel_SendSetupMsg(kboolean forceteam);
void CG_LimboPanel_RequestWeaponStats(void);
void CG_LimboPanel_RequestObjective(void);
void CG_LimboPanel_ObjectivePacing(void);
kboolean CG_LimboPanel_TeamButton_KeyDown(panel_button_t* button, int key);
kboolean CG_LimboPanel_ClassButton_KeyDown(panel_button_t* button, int key);
kboolean CG_LimboPanel_WeaponLights_KeyDown(panel_button_t* button, int key);
kboolean CG_LimboPanel_WeaponPanel_KeyDown(panel_button_t* button, int key);
kboolean CG_LimboPanel_WeaponPanel_KeyUp(panel_button_t* button, int key);
kboolean CG_LimboPanel_OkButton_KeyDown(panel_button_t* button, int key);
kboolean CG_LimboPanel_CancelButton_KeyDown(panel_button_t* button, int key);
void CG_LimboPanel_NameEditFinish(panel_button_t* button);
kboolean VKR_LimboKeyContents(int key, kboolean down);

// ---- layout and drawing
extern panel_button_t* limboPanelButtons[];
extern panel_button_t teamButton0, teamButton1, teamButton2;
extern panel_button_t classButton0, classButton1, classButton2, classButton3, classButton4,
    classButton5;
extern panel_button_t weaponLight1, weaponLight2, weaponLight3;
extern panel_button_t weaponPanel, okButton, cancelButton, nameEdit;
extern panel_button_t teamCounter0, teamCounter1, teamCounter2;
void CG_LimboPanel_Init(void);
kboolean CG_LimboPanel_Draw(void);
void CG_LimboPanel_RenderTeamButton(panel_button_t* button);
void CG_LimboPanel_RenderTeamCounter(panel_button_t* button);
void CG_LimboPanel_RenderClassButton(panel_button_t* button);
void CG_LimboPanel_RenderHead(panel_button_t* button);
// renders a character's head model into a canvas rectangle (a scene of its own)
void CG_DrawPlayerHead(rectDef_t* rect, bg_character_t* character, bg_character_t* headcharacter,
                       float yaw, float pitch, kboolean drawHat, int animation, qhandle_t painSkin,
                       int rank);
void CG_LimboPanel_WeaponLights(panel_button_t* button);
void CG_LimboPanel_WeaponPanel(panel_button_t* button);
void CG_LimboPanel_Border_Draw(panel_button_t* button);
void CG_LimboPanel_WeaponPanel_DrawWeapon(rectDef_t* rect, int weap, kboolean highlight,
                                          kboolean disabled);
void CG_DrawBorder(float x, float y, float w, float h, kboolean fill, kboolean drawMouseOver);

typedef struct
{
    float x, y, w, h;
} vkr_limboRect_t;

kboolean VKR_LimboInside(const vkr_limboRect_t* bounds);
void VKR_LimboDrawBorder(float x, float y, float w, float h, kboolean fill, kboolean hover,
                         kboolean (*inside)(const vkr_limboRect_t*),
                         void (*fill_)(float, float, float, float, const float*));

// the panel's widgets drawn from plain records: the same pictures, texts and borders as the
// panel's own draw functions, reaching no module global
typedef struct
{
    float x, y, w, h;
    int data[8];
} vkr_limboButton_t;

typedef struct
{
    int classOff, classOn, weaponOff, weaponOn; // pictures
    int selectedSlot;
    int (*team)(void);        // the selected team
    int (*playerClass)(void); // the selected class
    int (*counter)(const vkr_limboButton_t* button);
    const team_t* teamOrder; // three teams
    void (*pic)(int shader, float x, float y, float w, float h);
    void (*border)(float x, float y, float w, float h, int fill, int hover);
    void (*text)(const float* colour, const char* text, float x, float y, float xscale,
                 float yscale);
} vkr_limboWidgets_t;

void VKR_LimboClass(const vkr_limboWidgets_t* widgets, const vkr_limboButton_t* button);
void VKR_LimboCounter(const vkr_limboWidgets_t* widgets, const vkr_limboButton_t* button);
void VKR_LimboWeaponLight(const vkr_limboWidgets_t* widgets, const vkr_limboButton_t* button);
void VKR_LimboBorder(const vkr_limboWidgets_t* widgets, const vkr_limboButton_t* button);

// ---- warmup, intermission and connection lines
void CG_WarmupLineLinux(const char* text, int y);
void CG_DrawWarmup(void);
void CG_DrawLevelShotFade(void);
void CG_DrawIntermission(void);
void CG_DrawDisconnect(void);

// services of the statistics and the debriefing the intermission runs
kboolean CG_Debriefing_Draw(void);
void CG_dumpStats_f(void);
void CG_autoScreenShot_f(void);

// ---- command-map markers of the mortar
void CG_DrawMortarMarker(int px, int py, int pw, int ph, mapScissor_t* scissor);
