// The canvas rectangle and the panel-button records, one definition for the menu framework
// and for the client's game code, which cannot include the framework's whole header (both
// declare the host's renderer records).
#pragma once

#include "host_font.h"
#include "host_records.h"

// a rectangle of the canvas: position and size in the canvas's units
typedef struct
{
    float x;
    float y;
    float w;
    float h;
} rectDef_t;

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
