// The menu framework's panel buttons as the client's game code sees them. The framework's own
// header cannot sit beside the client's records (both declare the host's renderer records): the
// button records come from their own header, the calls are declared here as the framework
// defines them.
#pragma once

#include "cg_display.h"
#include "cg_hud.h"
#include "cg_local.h"
#include "ui_client_calls.h"
#include "ui_panel_records.h"

#define K_MOUSE1 178

kboolean BG_CursorInRect(rectDef_t* rect);
void BG_PanelButtonsSetup(panel_button_t** buttons);
void BG_PanelButtonsRender(panel_button_t** buttons);
kboolean BG_PanelButtonsKeyEvent(int key, kboolean down, panel_button_t** buttons);
panel_button_t* BG_PanelButtons_GetFocusButton(void);
void BG_PanelButtons_SetFocusButton(panel_button_t* button);
void BG_PanelButtonsRender_Text(panel_button_t* button);
void BG_PanelButtonsRender_Img(panel_button_t* button);
void BG_PanelButton_RenderEdit(panel_button_t* button);
kboolean BG_PanelButton_EditClick(panel_button_t* button, int key);

// the client's display context (cg_display.cpp): filled at start-up, the cursor copied in
// before the buttons are drawn or hit-tested
void CG_DisplayContextCursor(void);
