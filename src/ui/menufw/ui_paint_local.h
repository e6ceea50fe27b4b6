// Helpers the painting and input files of the framework share among themselves.
#pragma once

#include "ui_shared.h"

// ink extents of a text in a font record at a unit scale; colour codes and control
// characters have no ink; all four start at 0
typedef struct
{
    float left;
    float right;
    float top;
    float bottom;
} textInk_t;

void Text_InkBox(const char* text, const fontInfo_t* font, float unit, int limit, textInk_t* ink);
// the font record of an item's font index (font 0 for an index out of range)
const fontInfo_t* Item_FontRecord(const itemDef_t* item);
// the parent menu of an item, or null
menuDef_t* Item_Menu(const itemDef_t* item);
// 0.5 + 0.5 sin(real time / 75 in whole numbers)
float Item_PulseValue(void);
// the focus pulse between a colour and 80 % of it
void Item_PulseColor(const float* base, vec4_t out);
// the colour of an item's value (focus pulse or fore colour)
void Item_ValueColor(itemDef_t* item, vec4_t out);
// a cvar's text, empty without a cvar
void Item_CvarText(const itemDef_t* item, char* buffer, int size);
float Item_CvarValue(const itemDef_t* item);
kboolean Item_PassesTests(itemDef_t* item);
kboolean Item_IsVisibleOrForced(const itemDef_t* item);
kboolean Item_UnderCursor(const itemDef_t* item);
kboolean Rect_ContainsPoint(const rectDef_t* rect, float x, float y);
// the scale that fits a text into a room: 0 without room, else shrunk by width then ink
float Item_FitScale(const char* text, float scale, float room, int limit, const fontInfo_t* font);
// the draw call of the modern layer or the classic one for a fixed widget picture
void Item_DrawPicture(float x, float y, float w, float h, qhandle_t picture, const float* color);
listBoxDef_t* Item_ListData(itemDef_t* item);
editFieldDef_t* Item_EditData(itemDef_t* item);
multiDef_t* Item_MultiData(itemDef_t* item);
modelDef_t* Item_ModelData(itemDef_t* item);
// float to int as the x86 conversion does: the smallest int when out of range
int Item_TruncInt(kext_t value);
