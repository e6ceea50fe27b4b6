// The deployment panel's modern layout and drawing (cg_deploy_modern.cpp).
#pragma once

#include "cg_deploy.h"
#include "ui_client_calls.h"

// the modern drawing layer of the menu framework, linked into the client
extern vec4_t vkrModernWhite;
// These colours are shared, writable arrays rather than constants, so a caller that needs another
// alpha has to change a copy; a write to one of them would show in whatever is drawn with it
// afterwards.
extern vec4_t vkrModernMuted;
extern vec4_t vkrModernAmber;
void VKR_ModernPanel(float x, float y, float w, float h, float alpha);
void VKR_ModernImage(const char* name, float x, float y, float w, float h);
void VKR_ModernText(float x, float y, float scale, float width, const float* color,
                    const char* text, kboolean strong);
void VKR_ModernTextFit(float x, float y, float scale, float width, const float* color,
                       const char* text, kboolean strong);

// The flags are four booleans in a row, so swapped arguments still compile; their order is
// selected, hover, enabled, opaque.
void VKR_ModernLimboSurfacePaint(const rectDef_t* rect, kboolean selected, kboolean hover,
                                 kboolean enabled, kboolean opaque);
void VKR_ModernLimboSurface(const rectDef_t* rect, kboolean selected, kboolean hover,
                            kboolean enabled);
void VKR_ModernLimboWeaponInfo(int weapon, const char** name, const char** description,
                               const char** category);
qhandle_t VKR_ModernLimboWeaponModel(int weapon);
kboolean VKR_ModernLimboWeaponPreview(float x, float y, float w, float h, int weapon);
// weapon and number are both plain ints. In the panel's rules a weapon is an id and a number is a
// position among the available weapons, so mixing them up compiles but names a different choice.
void VKR_ModernLimboWeaponRow(const rectDef_t* rect, int weapon, int number, int count,
                              kboolean selected, kboolean expanded);
void VKR_ModernLimboTeam(panel_button_t* button, panel_button_t* counter);
void VKR_ModernLimboClass(panel_button_t* button);
void VKR_ModernLimboSlot(panel_button_t* button, const char* label);
void VKR_ModernLimboRect(panel_button_t* button, float x, float y, float w, float h);
void VKR_ModernLimboLayout(void);
// the weapon list's row height for the choices of the slot being edited
float VKR_ModernLimboRowHeight(int count);
void VKR_ModernLimboGeometry(void);
void VKR_ModernLimboRender(void);
void VKR_ModernLimboWeaponPanel(panel_button_t* button, int weapon, int count);
