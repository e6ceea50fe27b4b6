// The scene records the model items hand to the renderer (named fields of the host's
// records, in the host's order).
#pragma once

#include "k_shared.h"

#define RDF_NOWORLDMODEL            1
#define RF_LIGHTING_ORIGIN_NOSHADOW 0x30

typedef struct refEntity_s
{
    int reType;
    int renderfx;
    qhandle_t hModel;
    vec3_t lightingOrigin;
    float shadowPlane;
    vec3_t axis[3];
    vec3_t torsoAxis[3];
    kboolean nonNormalizedAxes;
    vec3_t origin;
    int frame;
    int torsoFrame;
    vec3_t oldorigin;
    int oldframe;
    int oldTorsoFrame;
    float backlerp;
    float torsoBacklerp;
    int skinNum;
    qhandle_t customSkin;
    qhandle_t customShader;
    byte shaderRGBA[4];
    float shaderTexCoord[2];
    float shaderTime;
    float radius;
    float rotation;
} refEntity_t;

typedef struct refdef_s
{
    int x;
    int y;
    int width;
    int height;
    float fov_x;
    float fov_y;
    vec3_t vieworg;
    vec3_t viewaxis[3];
    int time;
    int rdflags;
    byte areamask[32];
    char text[8][32];
} refdef_t;
