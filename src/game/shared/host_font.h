// The font records the host fills for the client and the menus.
//
// Both modules and the stand-in host include this header; the host writes
// these records through pointers, so field order and sizes are a contract.
#pragma once

#include "host_records.h"

#define GLYPH_START     0
#define GLYPH_END       255
#define GLYPHS_PER_FONT (GLYPH_END - GLYPH_START + 1)

typedef struct
{
    int height;
    int top;
    int bottom;
    int pitch;
    int xSkip;
    int imageWidth;
    int imageHeight;
    float s;
    float t;
    float s2;
    float t2;
    qhandle_t glyph;
    char shaderName[32];
} glyphInfo_t;

typedef struct
{
    glyphInfo_t glyphs[GLYPHS_PER_FONT];
    float glyphScale;
    char name[MAX_QPATH];
} fontInfo_t;

// the host lays these out as plain 32-bit fields
static_assert(sizeof(glyphInfo_t) == 80, "glyphInfo_t layout is fixed by the host");
static_assert(sizeof(fontInfo_t) == GLYPHS_PER_FONT * 80 + 4 + MAX_QPATH,
              "fontInfo_t layout is fixed by the host");
