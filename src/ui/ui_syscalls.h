// The menu module's host calls: one thin wrapper per call number (ui_public.h); each passes
// its arguments and the terminator -1337. Floats travel as their bit patterns.
#pragma once

#include "ui_public.h"
#include "ui_traps.h"

// Gives the menu code typed functions in place of one variadic host entry point, uiSyscall_t,
// whose arguments the compiler cannot check. UI_SetSystemCall supplies that entry point, so it has
// to run before the first trap_ call. Floats need the detour over their bits because C++ promotes
// a float passed through "..." to double, which does not match an intptr_t argument. Strings and
// records come back through buffers the caller owns, while cinematics, files and parser sources
// are worked through handles.
typedef intptr_t (*uiSyscall_t)(intptr_t num, ...);

void UI_SetSystemCall(uiSyscall_t syscall);

void trap_Print(const char* string);
// Marked [[noreturn]], so the compiler may drop whatever follows a call; a definition that did
// return would be undefined behaviour, and callers need no return statement after it.
[[noreturn]] void trap_Error(const char* string);
void trap_Cvar_SetValue(const char* var_name, float value);
void trap_Cvar_Reset(const char* name);
void trap_Cvar_Create(const char* var_name, const char* var_value, int flags);
void trap_Cvar_LatchedVariableStringBuffer(const char* var_name, char* buffer, int bufsize);
void trap_Cvar_InfoStringBuffer(int bit, char* buffer, int bufsize);
int trap_Argc(void);
void trap_Argv(int n, char* buffer, int bufferLength);
void trap_Cmd_ExecuteText(int exec_when, const char* text);
void trap_AddCommand(const char* cmdName);
qhandle_t trap_R_RegisterModel(const char* name);
qhandle_t trap_R_RegisterSkin(const char* name);
kboolean trap_Key_IsDown(int keynum);
void trap_Key_ClearStates(void);
int trap_Key_GetCatcher(void);
void trap_Key_SetCatcher(int catcher);
int trap_GetConfigString(int index, char* buff, int buffsize);
int trap_PC_AddGlobalDefine(const char* define);
int trap_PC_RemoveAllGlobalDefines(void);
// The returned handle is what the four calls below take; stop a cinematic through it once it is no
// longer shown.
int trap_CIN_PlayCinematic(const char* arg0, int xpos, int ypos, int width, int height, int bits);
int trap_CIN_StopCinematic(int handle);
int trap_CIN_RunCinematic(int handle);
void trap_CIN_DrawCinematic(int handle);
void trap_CIN_SetExtents(int handle, int x, int y, int w, int h);
int trap_FS_GetFileList(const char* path, const char* extension, char* listbuf, int bufsize);
// Naming the struct inside the parameter list lets this header work with the pointer alone; only
// code that fills or reads a refEntity_s needs its full definition.
void trap_R_AddRefEntityToScene(const struct refEntity_s* re);
void trap_R_RenderScene(const struct refdef_s* fd);
void trap_R_DrawRotatedPic(float x, float y, float w, float h, float s1, float t1, float s2,
                           float t2, qhandle_t hShader, float angle);
void trap_R_AddPolyToScene(qhandle_t hShader, int numVerts, const polyVert_t* verts);
// Takes the vertices first and the shader last, the reverse of trap_R_AddPolyToScene, and through
// a non-const pointer, so a constant array cannot be passed here.
void trap_R_Add2dPolys(polyVert_t* verts, int numverts, qhandle_t hShader);
void trap_S_FadeAllSound(float targetvol, int time, kboolean stopsound);
void trap_GetClientState(uiClientState_t* state);
void trap_LAN_LoadCachedServers(void);
void trap_LAN_SaveCachedServers(void);
void trap_CheckAutoUpdate(void);
void trap_GetAutoUpdate(void);
// The file handle comes back through f; pass it to trap_FS_Read and finally to trap_FS_FCloseFile.
int trap_FS_FOpenFile(const char* qpath, fileHandle_t* f, fsMode_t mode);
void trap_FS_Read(void* buffer, int len, fileHandle_t f);
void trap_FS_FCloseFile(fileHandle_t f);
// Returns the handle that the reading calls below expect; each loaded source is released with
// trap_PC_FreeSource.
int trap_PC_LoadSource(const char* filename);
int trap_PC_FreeSource(int handle);
int trap_PC_ReadToken(int handle, pc_token_t* pc_token);
// No length goes with filename, so the buffer must have room for the longest name a source can
// have.
int trap_PC_SourceFileAndLine(int handle, char* filename, int* line);
int trap_PC_UnReadToken(int handle);
int trap_LAN_GetServerCount(int source);
void trap_LAN_GetServerAddressString(int source, int n, char* buf, int buflen);
void trap_LAN_GetServerInfo(int source, int n, char* buf, int buflen);
int trap_LAN_GetServerPing(int source, int n);
void trap_LAN_MarkServerVisible(int source, int n, kboolean visible);
int trap_LAN_ServerIsVisible(int source, int n);
kboolean trap_LAN_UpdateVisiblePings(int source);
void trap_LAN_ResetPings(int n);
int trap_LAN_AddServer(int source, const char* name, const char* addr);
void trap_LAN_RemoveServer(int source, const char* addr);
int trap_LAN_ServerStatus(const char* serverAddress, char* serverStatus, int maxLen);
int trap_LAN_CompareServers(int source, int sortKey, int sortDir, int s1, int s2);
int trap_LAN_ServerIsInFavoriteList(int source, int n);
void trap_openURL(const char* url);
void trap_R_AddCoronaToScene(const vec3_t org, float r, float g, float b, float scale, int id,
                             kboolean visible);
void trap_S_FadeBackgroundTrack(float targetvol, int time, int num);
void trap_GetClipboardData(char* buf, int bufsize);
int trap_LAN_GetLocalServerCount(void);
void trap_LAN_GetLocalServerAddressString(int n, char* buf, int buflen);
int trap_LAN_GetGlobalServerCount(void);
void trap_LAN_GetGlobalServerAddressString(int n, char* buf, int buflen);
int trap_LAN_GetPingQueueCount(void);
void trap_LAN_ClearPing(int n);
void trap_LAN_GetPing(int n, char* buf, int buflen, int* pingtime);
void trap_LAN_GetPingInfo(int n, char* buf, int buflen);
int trap_MemoryRemaining(void);
kboolean trap_GetLimboString(int index, char* buf);
void trap_SetPbSvStatus(int status);
void trap_SetPbClStatus(int status);
void trap_R_AddLightToScene(const vec3_t org, float radius, float intensity, float r, float g,
                            float b, qhandle_t hShader, int flags);
int trap_CM_LerpTag(orientation_t* tag, const struct refEntity_s* refent, const char* tagName,
                    int startIndex);
void trap_GetGlconfig(glconfig_t* glconfig);
