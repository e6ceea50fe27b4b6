// The menu framework's panel buttons as the client's game code sees them. The framework's own
// header cannot sit beside the client's records (both declare the host's renderer records), so
// the button records and calls are repeated here exactly as the framework defines them.
#pragma once

#include "cg_display.h"
#include "cg_hud.h"
#include "cg_local.h"
#include "ui_client_calls.h"

#define K_MOUSE1 178

typedef struct panel_button_text_s
{
    float scalex;
    float scaley;
    vec4_t colour;
    int style;
    int align;
    fontInfo_t* font;
} panel_button_text_t;

struct panel_button_s;
typedef kboolean (*panel_button_key_down)(struct panel_button_s* button, int key);
typedef kboolean (*panel_button_key_up)(struct panel_button_s* button, int key);
typedef void (*panel_button_render)(struct panel_button_s* button);
typedef void (*panel_button_postprocess)(struct panel_button_s* button);

typedef struct panel_button_s
{
    const char* shaderNormal;
    char* text;
    rectDef_t rect;
    int data[8];
    panel_button_text_t* font;
    panel_button_key_down onKeyDown;
    panel_button_key_up onKeyUp;
    panel_button_render onDraw;
    panel_button_postprocess onFinish;
    qhandle_t hShaderNormal;
} panel_button_t;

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
