// The client's 2D primitives and text on the 640 x 480 canvas (853.33 x 480 while
// vkr_uiCoordinates is set), scaled to the screen through CG_AdjustFrom640. They need
// only the host's records, so the display context can use them beside the menu
// framework's records.
#pragma once

#include "host_font.h"
#include "host_records.h"

// Gives callers three groups of calls: shapes and pictures, strings of fixed character cells, and
// text in a fontInfo_t font. Single pictures, characters and border strips draw in whatever colour
// was last set with trap_R_SetColor. Fills, rectangles, bars and whole strings take a colour of
// four floats and clear the renderer's colour when they finish, so a caller that mixes the two
// must set its own colour again. Positions are given in canvas units and converted inside, so
// callers must not run them through the conversion first.
void CG_AdjustFrom640(float* x, float* y, float* w, float* h);
void CG_FillRect(float x, float y, float width, float height, const float* color);
void CG_FillRectGradient(float x, float y, float width, float height, const float* color,
                         const float* gradcolor, int gradientType);
void CG_DrawSides(float x, float y, float w, float h, float size);
void CG_DrawTopBottom(float x, float y, float w, float h, float size);
void CG_DrawSides_NoScale(float x, float y, float w, float h, float size);
void CG_DrawTopBottom_NoScale(float x, float y, float w, float h, float size);
void CG_DrawRect(float x, float y, float width, float height, float size, const float* color);
void CG_DrawRect_FixedBorder(float x, float y, float width, float height, int border,
                             const float* color);
// `frac` is clamped to 0 to 1. A null startColor means white; endColor counts only with
// BAR_LERP_COLOR and bgColor only with BAR_BG.
void CG_FilledBar(float x, float y, float w, float h, const float* startColor,
                  const float* endColor, const float* bgColor, float frac, int flags);
void CG_DrawPic(float x, float y, float width, float height, qhandle_t hShader);
void CG_HorizontalPercentBar(float x, float y, float width, float height, float percent);
void CG_DrawPicST(float x, float y, float width, float height, float s0, float t0, float s1,
                  float t1, qhandle_t hShader);
void CG_DrawRotatedPic(float x, float y, float width, float height, qhandle_t hShader, float angle);
void CG_DrawChar(int x, int y, int width, int height, int ch);
void CG_DrawChar2(int x, int y, int width, int height, int ch);
// maxChars of zero or less lifts the limit. A null setColor draws in white, and a null string
// draws nothing.
void CG_DrawStringExt(int x, int y, const char* string, const float* setColor, kboolean forceColor,
                      kboolean shadow, int charWidth, int charHeight, int maxChars);
void CG_DrawStringExt_Shadow(int x, int y, const char* string, const float* setColor,
                             kboolean forceColor, int shadow, int charWidth, int charHeight,
                             int maxChars);
void CG_DrawStringExt2(int x, int y, const char* string, const float* setColor, kboolean forceColor,
                       kboolean shadow, int charWidth, int charHeight, int maxChars);
void CG_DrawStringExt3(int x, int y, const char* string, const float* setColor, kboolean forceColor,
                       kboolean shadow, int charWidth, int charHeight, int maxChars);
void CG_DrawBigString(int x, int y, const char* s, float alpha);
void CG_DrawBigStringColor(int x, int y, const char* s, const float* color);
void CG_DrawSmallString(int x, int y, const char* s, float alpha);
void CG_DrawSmallStringColor(int x, int y, const char* s, const float* color);
int CG_DrawStrlen(const char* str);
// `limit` counts drawn characters, not bytes, and zero or less measures the whole text. A null
// text or font gives 0.
int CG_Text_Width_Ext(const char* text, float scale, int limit, const fontInfo_t* font);
int CG_Text_Height_Ext(const char* text, float scale, int limit, const fontInfo_t* font);
void CG_Text_Paint_Ext(float x, float y, float scalex, float scaley, const float* color,
                       const char* text, float adjust, int limit, int style,
                       const fontInfo_t* font);
void CG_Text_Paint_Centred_Ext(float x, float y, float scalex, float scaley, const float* color,
                               const char* text, float adjust, int limit, int style,
                               const fontInfo_t* font);
void CG_Text_PaintChar_Ext(float x, float y, float w, float h, float scalex, float scaley, float s,
                           float t, float s2, float t2, qhandle_t hShader);
// `width` is the number of places, from 1 to 5; below 1 nothing is drawn and 0 is returned. Up to
// 4 places, a value that doesn't fit is replaced by the nearest one that does.
int CG_DrawField(int x, int y, int width, int value, int charWidth, int charHeight,
                 kboolean dodrawpic, kboolean leftAlign);
// `size` must be the true capacity of `instr`, because that many bytes are cleared before the
// wrapped text is written back.
void CG_FitTextToWidth_Ext(char* instr, float scale, float w, int size, const fontInfo_t* font);
// Returns null when there is nothing to show. Test for it before drawing: the string painters take
// a null colour as opaque white, so passing it on would show the text at full strength.
const float* CG_FadeColor(int startMsec, int totalMsec);
int CG_DrawFieldWidth(int x, int y, int width, int value, int charWidth, int charHeight);
void CG_FitTextToWidth_SingleLine(char* instr, float scale, float w, int size,
                                  const fontInfo_t* font);
int CG_TrimLeftPixels(char* instr, float scale, float w, int size, const fontInfo_t* font);
void CG_HorizontalPercentBarColor(float x, float y, float width, float height, const float* color,
                                  const float* bgcolor, float percent);
void CG_VerticalPercentBarColor(float x, float y, float width, float height, const float* color,
                                const float* bgcolor, float percent);
// right-aligned at x
void CG_DrawBigString2(int x, int y, const char* s, float alpha);
void CG_DrawBigStringColor2(int x, int y, const char* s, const float* color);
void CG_Text_PaintChar(float x, float y, float width, float height, float scale, float s, float t,
                       float s2, float t2, qhandle_t hShader);
// the local player's team colour
void CG_GetTeamColor(vec4_t color);
