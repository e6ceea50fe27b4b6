// The client module's host calls: one wrapper per call number.
#pragma once

#include "cg_public.h"

// Gives the client module its way to the host for console output, files, collision, sound,
// drawing, snapshots, input, scripts and movies, and declares the counters of the classic polygon
// budget. Things that live in the host are named by plain integers: a register, open, load or play
// call hands one out and later calls pass it back. Larger results come back through pointers, so
// the caller owns that storage and must size it. Order matters between calls that belong together,
// such as opening a file before writing and closing it, or filling a scene before rendering it.
typedef enum
{
    FMV_IDLE,
    FMV_PLAY,
    FMV_EOF,
    FMV_ID_BLT,
    FMV_ID_IDLE,
    FMV_LOOPED,
    FMV_ID_WAIT
} e_status;

// The result of trap_MessageStatus. The names take 0, 1 and 2 by position, so inserting or
// reordering one changes the number behind the names after it.
typedef enum
{
    MESSAGE_EMPTY,
    MESSAGE_WAITING,
    MESSAGE_WAITING_OVERFLOW
} messageStatus_t;

// the classic renderer's per-frame polygon budget
typedef struct
{
    int classic;
    int initialized;
    int frameSeen;
    int frame;
    int vertices;
    int polygons;
} vkrPolyBudget_t;
extern vkrPolyBudget_t vkrPolyBudget;
// The two limits stand at two vertices per polygon (7168 / 3584), so real polygons meet the vertex
// limit first: triangles after 2389 of them, quads after 1792.
#define VKR_CLASSIC_MAX_POLYS 3584
#define VKR_CLASSIC_MAX_VERTS 7168
void VKR_RendererBeginFrame(int frameTime);

// console, time, cvars, commands
void trap_Print(const char* text);
// The attribute lets the compiler drop whatever follows a call, so the wrapper must not come back
// even if the host does; returning from it would be undefined behaviour.
[[noreturn]] void trap_Error(const char* text);
// the host's error call alone, for a caller that has an answer should the host return
void trap_ErrorCall(const char* text);
// Callers work with differences between two readings. The tracemap's progress printer also allows
// for a reading lower than the one before.
int trap_Milliseconds(void);
void trap_Cvar_Register(vmCvar_t* vmCvar, const char* varName, const char* defaultValue, int flags);
void trap_Cvar_Update(vmCvar_t* vmCvar);
void trap_Cvar_Set(const char* var_name, const char* value);
// Fetches the value as text, so a number has to be parsed: CG_KickAngles reads cg_recoilPitch into
// 32 bytes and runs atof on it before deciding whether to set it.
void trap_Cvar_VariableStringBuffer(const char* var_name, char* buffer, int bufsize);
void trap_Cvar_LatchedVariableStringBuffer(const char* var_name, char* buffer, int bufsize);
// The count includes the command name itself: CG_TestModel_f takes a count below 2 as no model
// given, and finds the model name at index 1.
int trap_Argc(void);
void trap_Argv(int n, char* buffer, int bufferLength);
void trap_Args(char* buffer, int bufferLength);
void trap_SendConsoleCommand(const char* text);
void trap_AddCommand(const char* cmdName);
void trap_SendClientCommand(const char* s);
// Lets a long job show its output before it ends; the tracemap generator calls it after each
// progress line, as its loops do not return to the frame loop in between.
void trap_UpdateScreen(void);
int trap_RealTime(ktime_t* ktime);
// Changes the three floats in place, so a caller that still needs the exact vector must copy it
// first.
void trap_SnapVector(float* v);
int trap_MemoryRemaining(void);
void trap_GetHunkData(int* hunkused, int* hunkexpected);
// No size goes with buf, so the caller has to provide room for the whole translated text.
void trap_TranslateString(const char* string, char* buf);
void testPrintInt(char* string, int i);
void testPrintFloat(char* string, float f);

// files
int trap_FS_FOpenFile(const char* kpath, fileHandle_t* f, fsMode_t mode);
void trap_FS_Read(void* buffer, int len, fileHandle_t f);
// The length counts bytes. The tracemap sets its handle to 0 before opening, takes a handle still
// 0 as failure, and calls this and the close only after that test.
void trap_FS_Write(const void* buffer, int len, fileHandle_t f);
void trap_FS_FCloseFile(fileHandle_t f);
int trap_FS_GetFileList(const char* path, const char* extension, char* listbuf, int bufsize);
int trap_FS_Delete(const char* filename);

// collision
void trap_CM_LoadMap(const char* mapname);
int trap_CM_NumInlineModels(void);
int trap_CM_InlineModel(int index);
int trap_CM_TempBoxModel(const vec3_t mins, const vec3_t maxs);
int trap_CM_TempCapsuleModel(const vec3_t mins, const vec3_t maxs);
int trap_CM_PointContents(const vec3_t p, int model);
int trap_CM_TransformedPointContents(const vec3_t p, int model, const vec3_t origin,
                                     const vec3_t angles);
// The outcome lands in results: a fraction of 1 means the path was clear, less than 1 gives the
// share travelled before the hit, with endpos as the stopping point. brushmask picks the kinds of
// content that can block.
void trap_CM_BoxTrace(trace_t* results, const vec3_t start, const vec3_t end, const vec3_t mins,
                      const vec3_t maxs, int model, int brushmask);
// The same trace against a model that has been moved and turned, which is why the model's origin
// and angles come along.
void trap_CM_TransformedBoxTrace(trace_t* results, const vec3_t start, const vec3_t end,
                                 const vec3_t mins, const vec3_t maxs, int model, int brushmask,
                                 const vec3_t origin, const vec3_t angles);
void trap_CM_CapsuleTrace(trace_t* results, const vec3_t start, const vec3_t end, const vec3_t mins,
                          const vec3_t maxs, int model, int brushmask);
void trap_CM_TransformedCapsuleTrace(trace_t* results, const vec3_t start, const vec3_t end,
                                     const vec3_t mins, const vec3_t maxs, int model, int brushmask,
                                     const vec3_t origin, const vec3_t angles);
// pointBuffer decays to a bare float pointer and fragmentBuffer has no type, so the compiler
// checks neither against maxPoints and maxFragments. The caller must keep buffers and limits in
// step.
int trap_CM_MarkFragments(int numPoints, const vec3_t* points, const vec3_t projection,
                          int maxPoints, vec3_t pointBuffer, int maxFragments,
                          void* fragmentBuffer);
kboolean trap_R_inPVS(const vec3_t p1, const vec3_t p2);
kboolean trap_GetEntityToken(char* buffer, int bufferSize);

// sound
void trap_S_StartSound(vec3_t origin, int entityNum, int entchannel, sfxHandle_t sfx);
// The variants of this call differ by what they add: VControl a volume, Ex a set of flags,
// ExVControl both.
void trap_S_StartSoundVControl(vec3_t origin, int entityNum, int entchannel, sfxHandle_t sfx,
                               int volume);
void trap_S_StartSoundEx(vec3_t origin, int entityNum, int entchannel, sfxHandle_t sfx, int flags);
void trap_S_StartSoundExVControl(vec3_t origin, int entityNum, int entchannel, sfxHandle_t sfx,
                                 int flags, int volume);
void trap_S_StartLocalSound(sfxHandle_t sfx, int channelNum);
void trap_S_ClearLoopingSounds(void);
void trap_S_ClearSounds(int killmusic);
void trap_S_AddLoopingSound(const vec3_t origin, const vec3_t velocity, sfxHandle_t sfx, int volume,
                            int soundTime);
void trap_S_AddRealLoopingSound(const vec3_t origin, const vec3_t velocity, sfxHandle_t sfx,
                                int range, int volume, int soundTime);
void trap_S_StopStreamingSound(int entityNum);
void trap_S_UpdateEntityPosition(int entityNum, const vec3_t origin);
int trap_S_GetVoiceAmplitude(int entityNum);
void trap_S_Respatialize(int entityNum, const vec3_t origin, vec3_t axis[3], int inwater);
int trap_S_GetSoundLength(sfxHandle_t sfx);
int trap_S_GetCurrentSoundTime(void);
void trap_S_StartBackgroundTrack(const char* intro, const char* loop, int fadeupTime);
void trap_S_FadeBackgroundTrack(float targetvol, int time, int num);
void trap_S_FadeAllSound(float targetvol, int time, kboolean stopsounds);
int trap_S_StartStreamingSound(const char* intro, const char* loop, int entnum, int channel,
                               int attenuation);
void trap_S_StopBackgroundTrack(void);
sfxHandle_t trap_S_RegisterSound(const char* sample, kboolean compressed);

// renderer, scene
void trap_R_LoadWorldMap(const char* mapname);
// Returns 0 when the model cannot be registered, which is what the test model commands check
// before they use the handle.
qhandle_t trap_R_RegisterModel(const char* name);
qhandle_t trap_R_RegisterSkin(const char* name);
qhandle_t trap_R_RegisterShader(const char* name);
qhandle_t trap_R_RegisterShaderNoMip(const char* name);
void trap_R_RegisterFont(const char* fontName, int pointSize, fontInfo_t* font);
// A scene is built by accumulation: clear it, add entities, polygons and lights, then pass a
// refdef_t to trap_R_RenderScene. What is added after that call is not in the picture it drew.
void trap_R_ClearScene(void);
void trap_R_AddRefEntityToScene(const refEntity_t* re);
void trap_R_AddPolyToScene(qhandle_t hShader, int numVerts, const polyVert_t* verts);
// numVerts is the count for one polygon, with the polygons packed one after another in verts: 10
// quads are passed as 4 and 10 and need 40 vertices in the array.
void trap_R_AddPolysToScene(qhandle_t hShader, int numVerts, const polyVert_t* verts, int numPolys);
void trap_R_AddPolyBufferToScene(void* pPolyBuffer);
void trap_R_AddLightToScene(const vec3_t org, float radius, float intensity, float r, float g,
                            float b, qhandle_t hShader, int flags);
void trap_R_AddCoronaToScene(const vec3_t org, float r, float g, float b, float scale, int id,
                             kboolean visible);
void trap_R_SetFog(int fogvar, int var1, int var2, float r, float g, float b, float density);
void trap_R_SetGlobalFog(kboolean restore, int duration, float r, float g, float b,
                         float depthForOpaque);
void trap_R_RenderScene(const refdef_t* fd);
void trap_R_SaveViewParms(void);
void trap_R_RestoreViewParms(void);
void trap_R_ProjectDecal(qhandle_t hShader, int numPoints, vec3_t* points, vec4_t projection,
                         vec4_t color, int lifeTime, int fadeTime);
void trap_R_ClearDecals(void);
void trap_R_ModelBounds(qhandle_t model, vec3_t mins, vec3_t maxs);
int trap_R_LerpTag(orientation_t* tag, const refEntity_t* refent, const char* tagName,
                   int startIndex);
// The model name is written to name with no size passed, so the buffer must be large enough for a
// full path.
kboolean trap_R_GetSkinModel(qhandle_t skinid, const char* type, char* name);
qhandle_t trap_R_GetShaderFromModel(qhandle_t modelid, int surfnum, int withlightmap);
void trap_R_RemapShader(const char* oldShader, const char* newShader, const char* timeOffset);
kboolean trap_R_LoadDynamicShader(const char* shadername, const char* shadertext);
void trap_R_RenderToTexture(int textureid, int x, int y, int w, int h);
int trap_R_GetTextureId(const char* name);
void trap_R_Finish(void);
void trap_GetGlconfig(glconfig_t* glconfig);

// renderer, 2D
void trap_R_SetColor(const float* rgba);
// The pair s1, t1 is the texture coordinate at the x, y corner and s2, t2 the one at the opposite
// corner; swapping the two s values mirrors the picture.
void trap_R_DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2,
                           float t2, qhandle_t hShader);
void trap_R_DrawRotatedPic(float x, float y, float w, float h, float s1, float t1, float s2,
                           float t2, qhandle_t hShader, float angle);
void trap_R_DrawStretchPicGradient(float x, float y, float w, float h, float s1, float t1, float s2,
                                   float t2, qhandle_t hShader, const float* gradientColor,
                                   int gradientType);
void trap_R_Add2dPolys(polyVert_t* verts, int numverts, qhandle_t hShader);

// game state, snapshots, user commands
void trap_GetGameState(gameState_t* gamestate);
void trap_GetCurrentSnapshotNumber(int* snapshotNumber, int* serverTime);
// The contents of snapshot may be used only when this returns true, since a numbered snapshot can
// be gone or not yet there.
kboolean trap_GetSnapshot(int snapshotNumber, snapshot_t* snapshot);
kboolean trap_GetServerCommand(int serverCommandNumber);
int trap_GetCurrentCmdNumber(void);
kboolean trap_GetUserCmd(int cmdNumber, usercmd_t* ucmd);
void trap_SetUserCmdValue(int stateValue, int flags, float sensitivityScale, int mpIdentClient);
void trap_SetClientLerpOrigin(float x, float y, float z);

// keys and menus
kboolean trap_Key_IsDown(int keynum);
int trap_Key_GetCatcher(void);
void trap_Key_SetCatcher(int catcher);
int trap_Key_GetKey(const char* binding);
kboolean trap_Key_GetOverstrikeMode(void);
void trap_Key_SetOverstrikeMode(kboolean state);
void trap_Key_KeysForBinding(const char* binding, int* key1, int* key2);
void trap_Key_GetBindingBuf(int keynum, char* buf, int buflen);
void trap_Key_SetBinding(int keynum, const char* binding);
void trap_Key_KeynumToStringBuf(int keynum, char* buf, int buflen);
void trap_UI_Popup(int menu);
void trap_UI_ClosePopup(const char* menu);

// host script tokenizer
int trap_PC_AddGlobalDefine(char* define);
// Gives the handle the other PC calls take. A source is read token by token and then released with
// trap_PC_FreeSource, or the host keeps it open.
int trap_PC_LoadSource(const char* filename);
int trap_PC_FreeSource(int handle);
int trap_PC_ReadToken(int handle, pc_token_t* pc_token);
// Both results come back through pointers, and filename has no size beside it, so the caller must
// allow for a full path.
int trap_PC_SourceFileAndLine(int handle, char* filename, int* line);
int trap_PC_UnReadToken(int handle);

// cinematics and cameras
int trap_CIN_PlayCinematic(const char* name, int xpos, int ypos, int width, int height, int bits);
e_status trap_CIN_StopCinematic(int handle);
e_status trap_CIN_RunCinematic(int handle);
void trap_CIN_DrawCinematic(int handle);
void trap_CIN_SetExtents(int handle, int x, int y, int w, int h);
kboolean trap_loadCamera(int camNum, const char* name);
void trap_startCamera(int camNum, int time);
void trap_stopCamera(int camNum);
// Samples the camera in slot camNum at the given time. cameraPlayback asks slot 0 with cg.time and
// treats false as the end of the camera run, upon which it stops the slot.
kboolean trap_getCameraInfo(int camNum, int time, vec3_t* origin, vec3_t* angles, float* fov);

// messages and the event loop
void trap_SendMessage(char* buf, int buflen);
messageStatus_t trap_MessageStatus(void);
void trap_PumpEventLoop(void);
