// Submitting the frame's views: the active view, the sky portal, the portal scope and
// the map's static models and sprites.
#pragma once

#include "cg_local.h"

typedef struct
{
    kboolean skyboxEnabled;
    vec3_t skyboxViewOrg;
    // the sky portal's scale divisor
    float skyboxViewFov;
    float vkrSkyboxAngle;
} cg_sceneState_t;
extern cg_sceneState_t cgScene;

const char* CG_MustParse(const char** text, const char* errorMessage);
void CG_ParseSkyBox(void);
void CG_DrawSkyBoxPortal(kboolean fLocalView);
void CG_ParseTagConnect(int tagNum);
void CG_ParseTagConnects(void);
void CG_StartShakeCamera(float p);
void CG_ShakeCamera(void);
void CG_DrawMiscGamemodels(void);
void CG_DrawMiscClientsprites(void);
void CG_SetupZenraLighting(void);
// the eye adaptation and the damage blobs of the frame (cg_frame.cpp)
void CG_DrawScreenFade(void);
void CG_DamageBlendBlob(void);
