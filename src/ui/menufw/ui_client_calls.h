// The framework's calls that need only the host's records: the modern layer's theme,
// viewport and drawing, the key-binding names and the panel buttons' hit test. The client
// module calls them from code that cannot see the framework's own records.
#pragma once

#include "host_font.h"
#include "host_records.h"
#include "k_math.h"

// ---- modern theme

kboolean VKR_ModernUIEnabled(void);
kboolean VKR_ModernMarkerValid(const char* data, int length);
kboolean VKR_ModernBackgroundCatalogAvailable(void);
void VKR_ModernBackgroundPreferencesInit(void);
int VKR_ModernBackgroundPhase(int minute, int sunrise, int sunset, kboolean snow);
int VKR_ModernBackgroundPick(int phase, unsigned int seed, int previous);
kboolean VKR_ModernBackgroundWinter(int month, const char* country, const char* months);
void VKR_ModernThemeRefresh(void);
void VKR_ModernThemeColor(const float* source, vec4_t out, int surface);
kboolean VKR_ModernThemeFocusColors(vec4_t wash, vec4_t edge, vec4_t rim, vec4_t accent);
void VKR_ModernThemePicture(float x, float y, float w, float h, qhandle_t picture,
                            const float* color);
void VKR_ThemeRegisterImage(const char* name, const char* target);
void VKR_ModernUIReset(void);
// the theme's surface opacity and base colour (for the drawing layer and tests)
float VKR_ModernThemeAlpha(void);
const float* VKR_ModernThemeBase(void);

// ---- menu viewport

#define VKR_VIEWPORT_MENU       0
#define VKR_VIEWPORT_FULLSCREEN 1
#define VKR_VIEWPORT_BACKDROP   2
#define VKR_WIDE_CANVAS_WIDTH   853.3333f
#define VKR_CANVAS_HEIGHT       480.0f

typedef struct
{
    float scale;
    float offsetX;
    float offsetY;
} vkr_viewport_t;

int VKR_ViewportDrawMode(void);
int VKR_ViewportSetDrawMode(int mode);
int VKR_ViewportFit(vkr_viewport_t* out, int width, int height, float canvasWidth,
                    float canvasHeight, float maxHeight, float userScale, float anchorX,
                    float anchorY);
int VKR_ViewportCover(vkr_viewport_t* out, int width, int height, float canvasWidth,
                      float canvasHeight);
void VKR_ViewportProject(const vkr_viewport_t* view, float* x, float* y, float* w, float* h);
float VKR_ViewportCursorSize(int width, int height);
int VKR_MenuViewportBackground(void);
int VKR_MenuViewportMain(void);
int VKR_MenuViewportVoice(void);
float VKR_MenuViewportAnchorY(void);
void AdjustFrom640(float* x, float* y, float* w, float* h);
void VKR_UI_AdjustCoordinates(float* x, float* y, float* w, float* h, int width, int height,
                              float xs, float ys);

// The client's HUD viewport hooks: the client module installs them; while none is set the
// framework themes everything and maps no rectangle through a HUD viewport.
typedef struct
{
    int (*menuViewportActive)(void);
    // true when the rectangle was mapped through the open HUD viewport
    int (*hudViewportAdjust)(float* x, float* y, float* w, float* h, int vkrCanvas);
} vkrClientViewportServices_t;
void VKR_SetClientViewportServices(const vkrClientViewportServices_t* services);
// the hooks as installed (empty slots are null)
const vkrClientViewportServices_t* VKR_ClientViewportServices(void);
// whether the client has a menu viewport scope open (always 0 in the menu module)
int VKR_ClientMenuViewportActive(void);

// ---- modern drawing layer

void VKR_ModernFill(float x, float y, float w, float h, const float* color);
void VKR_ModernPanel(float x, float y, float w, float h, float alpha);
void VKR_ModernBar(float x, float y, float w, float h, float progress, int time);
void VKR_ModernImage(const char* name, float x, float y, float w, float h);
void VKR_ModernBackdrop(const char* name);
void VKR_ModernCursor(float x, float y, qhandle_t picture, kboolean centred);
float VKR_ModernReadableScale(float scale, const fontInfo_t* font);
float VKR_ModernInkWidth(const char* text, float scale, int limit, const fontInfo_t* font);
void VKR_ModernText(float x, float y, float scale, float width, const float* color,
                    const char* text, kboolean strong);
void VKR_ModernTextFit(float x, float y, float scale, float width, const float* color,
                       const char* text, kboolean strong);
void VKR_ModernTextDraw(float x, float y, float scale, float width, const float* color,
                        const char* text, kboolean strong);
void VKR_ModernParagraph(float x, float y, float scale, float width, float lineHeight, int maxLines,
                         const float* color, const char* text);
float VKR_ModernProgress(int used, int expected);
int VKR_ModernRosterPages(int count, int rows);
kboolean VKR_ModernHiddenStats(int gameType, int killMessages, int health, int pmType);

// ---- key bindings and panel buttons

char* BindingFromName(const char* cvar);
// reads every row's two keys from the host through the display context
void Controls_GetConfig(void);
kboolean BG_RectContainsPoint(float x, float y, float w, float h, float px, float py);
// closes the open menu of that name
void Menus_CloseByName(const char* p);
