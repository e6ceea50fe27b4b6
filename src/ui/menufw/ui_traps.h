// The host calls the framework makes itself (beside the display context). Each module
// supplies them.
#pragma once

#include "bg_shared_misc.h"
#include "host_font.h"
#include "host_records.h"

// Gives the menu code ordinary function names for host services: files, cvars, time, shaders,
// drawing, sound and key bindings. There are no bodies here, so a module that uses one of them
// without defining it fails when it is linked. Text and multiple results come back through
// pointers that the caller provides.
void trap_FS_Write(const void* buffer, int len, fileHandle_t f);
int trap_FS_Delete(const char* filename);
void trap_Cvar_Register(vmCvar_t* cvar, const char* var_name, const char* value, int flags);
void trap_Cvar_Update(vmCvar_t* cvar);
void trap_Cvar_Set(const char* var_name, const char* value);
// bufsize is the whole size of the buffer, terminator included; callers pass sizeof the array or
// MAX_STRING_CHARS.
void trap_Cvar_VariableStringBuffer(const char* var_name, char* buffer, int bufsize);
float trap_Cvar_VariableValue(const char* var_name);
int trap_Milliseconds(void);
// The server browser reads tm_mon as 0 to 11 and adds 1900 to tm_year.
int trap_RealTime(ktime_t* qtime);
qhandle_t trap_R_RegisterShaderNoMip(const char* name);
void trap_R_RemapShader(const char* oldShader, const char* newShader, const char* timeOffset);

// what the display contexts of both modules hand on to the framework
void trap_R_SetColor(const float* rgba);
void trap_R_RegisterFont(const char* fontName, int pointSize, fontInfo_t* font);
void trap_UpdateScreen(void);
sfxHandle_t trap_S_RegisterSound(const char* sample, kboolean compressed);
void trap_S_StartLocalSound(sfxHandle_t sfx, int channelNum);
void trap_Key_KeynumToStringBuf(int keynum, char* buf, int buflen);
void trap_Key_GetBindingBuf(int keynum, char* buf, int buflen);
void trap_Key_SetBinding(int keynum, const char* binding);
// One binding can report at most two keys, through key1 and key2.
void trap_Key_KeysForBinding(const char* binding, int* key1, int* key2);
kboolean trap_Key_GetOverstrikeMode(void);
void trap_Key_SetOverstrikeMode(kboolean state);
void trap_R_ClearScene(void);
void trap_R_DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2,
                           float t2, qhandle_t hShader);
void trap_R_ModelBounds(qhandle_t model, vec3_t mins, vec3_t maxs);
void trap_S_StartBackgroundTrack(const char* intro, const char* loop, int fadeupTime);
void trap_S_StopBackgroundTrack(void);
void trap_GetHunkData(int* hunkused, int* hunkexpected);
