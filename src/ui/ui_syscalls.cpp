// The menu module's host calls. Every wrapper passes the call number, its arguments in the
// host's order and the terminator; the host checks the terminator.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "ui_syscalls.h"

// Turns typed calls into calls through one variadic host entry point, held in syscall_.
// UI_SetSystemCall has to run first, since the wrappers call through the pointer without testing
// it. Integers and pointers are widened to intptr_t, floats travel as raw bits, and results are
// cast back to the declared type. The two polygon wrappers also share a vertex and polygon tally,
// which VKR_RendererBeginFrame clears when the frame time changes, and trap_TranslateString
// answers from its own static buffers.
static uiSyscall_t syscall_ = nullptr;

// The terminator lands directly after the last argument, so leaving out or adding an argument
// moves it to another slot. A variadic call converts nothing to the width the host reads, which is
// why the wrappers cast each argument first.
#define UI_CALL(...) syscall_(__VA_ARGS__, (intptr_t)UI_SYSCALL_TERMINATOR)
// Form for calls without arguments: the host receives two values, the call number and the
// terminator.
#define UI_CALL0(n)  syscall_((intptr_t)(n), (intptr_t)UI_SYSCALL_TERMINATOR)

// Stores the pointer as given; a later call replaces it for all wrappers at once.
void UI_SetSystemCall(uiSyscall_t syscall)
{
    syscall_ = syscall;
}

// a float's bit pattern, sign-extended to pointer width
static intptr_t PASSFLOAT(float f)
{
    // A float handed straight to a variadic function would be promoted to double, and a plain cast
    // would drop the fraction. Copying the bytes keeps the exact value: 1.0f becomes 0x3F800000,
    // and -1.0f becomes 0xBF800000 with the upper half filled with ones on a 64-bit build.
    int32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return (intptr_t)bits;
}

// Reverse of PASSFLOAT: the low 32 bits of the result are the float itself, so 0x3F800000 gives
// 1.0f. Casting the integer to float would give 1065353216.0 instead.
static float FLOATRESULT(intptr_t result)
{
    int32_t bits = (int32_t)result;
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// Widens integers and pointers to one full argument slot. Not for floats, because the cast would
// cut 0.5f down to 0; those go through PASSFLOAT.
#define P(x) ((intptr_t)(x))

void trap_Print(const char* string)
{
    UI_CALL(UI_PRINT, P(string));
}

// Never comes back to the caller: should the host call return after all, abort ends the process,
// so no code after a trap_Error call runs.
void trap_Error(const char* string)
{
    UI_CALL(UI_ERROR, P(string));
    abort(); // the host never returns from an error
}

int trap_Milliseconds(void)
{
    return (int)UI_CALL0(UI_MILLISECONDS);
}

void trap_Cvar_Register(vmCvar_t* cvar, const char* var_name, const char* value, int flags)
{
    UI_CALL(UI_CVAR_REGISTER, P(cvar), P(var_name), P(value), P(flags));
}

void trap_Cvar_Update(vmCvar_t* cvar)
{
    UI_CALL(UI_CVAR_UPDATE, P(cvar));
}

void trap_Cvar_Set(const char* var_name, const char* value)
{
    UI_CALL(UI_CVAR_SET, P(var_name), P(value));
}

float trap_Cvar_VariableValue(const char* var_name)
{
    // The host returns the value as float bits in an integer, so it must be unpacked with
    // FLOATRESULT; a cast as in the int wrappers would give a wrong number.
    return FLOATRESULT(UI_CALL(UI_CVAR_VARIABLEVALUE, P(var_name)));
}

void trap_Cvar_VariableStringBuffer(const char* var_name, char* buffer, int bufsize)
{
    UI_CALL(UI_CVAR_VARIABLESTRINGBUFFER, P(var_name), P(buffer), P(bufsize));
}

void trap_Cvar_LatchedVariableStringBuffer(const char* var_name, char* buffer, int bufsize)
{
    UI_CALL(UI_CVAR_LATCHEDVARIABLESTRINGBUFFER, P(var_name), P(buffer), P(bufsize));
}

void trap_Cvar_SetValue(const char* var_name, float value)
{
    // The value crosses as float bits, not as text, unlike the string that trap_Cvar_Set passes.
    UI_CALL(UI_CVAR_SETVALUE, P(var_name), PASSFLOAT(value));
}

void trap_Cvar_Reset(const char* name)
{
    UI_CALL(UI_CVAR_RESET, P(name));
}

void trap_Cvar_Create(const char* var_name, const char* var_value, int flags)
{
    UI_CALL(UI_CVAR_CREATE, P(var_name), P(var_value), P(flags));
}

void trap_Cvar_InfoStringBuffer(int bit, char* buffer, int bufsize)
{
    UI_CALL(UI_CVAR_INFOSTRINGBUFFER, P(bit), P(buffer), P(bufsize));
}

int trap_Argc(void)
{
    return (int)UI_CALL0(UI_ARGC);
}

void trap_Argv(int n, char* buffer, int bufferLength)
{
    UI_CALL(UI_ARGV, P(n), P(buffer), P(bufferLength));
}

void trap_Cmd_ExecuteText(int exec_when, const char* text)
{
    UI_CALL(UI_CMD_EXECUTETEXT, P(exec_when), P(text));
}

void trap_AddCommand(const char* cmdName)
{
    UI_CALL(UI_ADDCOMMAND, P(cmdName));
}

// Has two outputs: f goes over as an address for the host to fill, and the int result comes back
// separately.
int trap_FS_FOpenFile(const char* qpath, fileHandle_t* f, fsMode_t mode)
{
    return (int)UI_CALL(UI_FS_FOPENFILE, P(qpath), P(f), P(mode));
}

void trap_FS_Read(void* buffer, int len, fileHandle_t f)
{
    UI_CALL(UI_FS_READ, P(buffer), P(len), P(f));
}

void trap_FS_Write(const void* buffer, int len, fileHandle_t f)
{
    UI_CALL(UI_FS_WRITE, P(buffer), P(len), P(f));
}

void trap_FS_FCloseFile(fileHandle_t f)
{
    UI_CALL(UI_FS_FCLOSEFILE, P(f));
}

int trap_FS_Delete(const char* filename)
{
    return (int)UI_CALL(UI_FS_DELETEFILE, P(filename));
}

qhandle_t trap_R_RegisterModel(const char* name)
{
    return (qhandle_t)UI_CALL(UI_R_REGISTERMODEL, P(name));
}

qhandle_t trap_R_RegisterSkin(const char* name)
{
    return (qhandle_t)UI_CALL(UI_R_REGISTERSKIN, P(name));
}

qhandle_t trap_R_RegisterShaderNoMip(const char* name)
{
    return (qhandle_t)UI_CALL(UI_R_REGISTERSHADERNOMIP, P(name));
}

void trap_R_ClearScene(void)
{
    UI_CALL0(UI_R_CLEARSCENE);
}

void trap_R_SetColor(const float* rgba)
{
    UI_CALL(UI_R_SETCOLOR, P(rgba));
}

void trap_R_DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2,
                           float t2, qhandle_t hShader)
{
    // Eight float slots followed by one integer slot for the shader; the host gets no type
    // information, so the order and the choice between PASSFLOAT and P must both match.
    UI_CALL(UI_R_DRAWSTRETCHPIC, PASSFLOAT(x), PASSFLOAT(y), PASSFLOAT(w), PASSFLOAT(h),
            PASSFLOAT(s1), PASSFLOAT(t1), PASSFLOAT(s2), PASSFLOAT(t2), P(hShader));
}

void trap_R_RegisterFont(const char* fontName, int pointSize, fontInfo_t* font)
{
    UI_CALL(UI_R_REGISTERFONT, P(fontName), P(pointSize), P(font));
}

void trap_R_ModelBounds(qhandle_t model, vec3_t mins, vec3_t maxs)
{
    // Array parameters are pointers in C++, so the host receives the addresses of the caller's own
    // mins and maxs.
    UI_CALL(UI_R_MODELBOUNDS, P(model), P(mins), P(maxs));
}

void trap_R_RemapShader(const char* oldShader, const char* newShader, const char* timeOffset)
{
    UI_CALL(UI_R_REMAP_SHADER, P(oldShader), P(newShader), P(timeOffset));
}

void trap_UpdateScreen(void)
{
    UI_CALL0(UI_UPDATESCREEN);
}

sfxHandle_t trap_S_RegisterSound(const char* sample, kboolean compressed)
{
    (void)compressed; // the host is always asked for an uncompressed sound
    return (sfxHandle_t)UI_CALL(UI_S_REGISTERSOUND, P(sample), P(0));
}

void trap_S_StartLocalSound(sfxHandle_t sfx, int channelNum)
{
    // The third argument is fixed at 127 here, so callers can choose just the sound and the
    // channel.
    UI_CALL(UI_S_STARTLOCALSOUND, P(sfx), P(channelNum), P(127));
}

void trap_S_StartBackgroundTrack(const char* intro, const char* loop, int fadeupTime)
{
    UI_CALL(UI_S_STARTBACKGROUNDTRACK, P(intro), P(loop), P(fadeupTime));
}

void trap_S_StopBackgroundTrack(void)
{
    UI_CALL0(UI_S_STOPBACKGROUNDTRACK);
}

void trap_Key_KeynumToStringBuf(int keynum, char* buf, int buflen)
{
    UI_CALL(UI_KEY_KEYNUMTOSTRINGBUF, P(keynum), P(buf), P(buflen));
}

void trap_Key_GetBindingBuf(int keynum, char* buf, int buflen)
{
    UI_CALL(UI_KEY_GETBINDINGBUF, P(keynum), P(buf), P(buflen));
}

void trap_Key_SetBinding(int keynum, const char* binding)
{
    UI_CALL(UI_KEY_SETBINDING, P(keynum), P(binding));
}

void trap_Key_KeysForBinding(const char* binding, int* key1, int* key2)
{
    // Both key pointers are passed on as addresses, so they must point to live ints for the length
    // of the call.
    UI_CALL(UI_KEY_BINDINGTOKEYS, P(binding), P(key1), P(key2));
}

kboolean trap_Key_IsDown(int keynum)
{
    return (kboolean)UI_CALL(UI_KEY_ISDOWN, P(keynum));
}

kboolean trap_Key_GetOverstrikeMode(void)
{
    return (kboolean)UI_CALL0(UI_KEY_GETOVERSTRIKEMODE);
}

void trap_Key_SetOverstrikeMode(kboolean state)
{
    UI_CALL(UI_KEY_SETOVERSTRIKEMODE, P(state));
}

void trap_Key_ClearStates(void)
{
    UI_CALL0(UI_KEY_CLEARSTATES);
}

int trap_Key_GetCatcher(void)
{
    return (int)UI_CALL0(UI_KEY_GETCATCHER);
}

void trap_Key_SetCatcher(int catcher)
{
    UI_CALL(UI_KEY_SETCATCHER, P(catcher));
}

void trap_GetGlconfig(glconfig_t* glconfig)
{
    UI_CALL(UI_GETGLCONFIG, P(glconfig));
}

int trap_GetConfigString(int index, char* buff, int buffsize)
{
    return (int)UI_CALL(UI_GETCONFIGSTRING, P(index), P(buff), P(buffsize));
}

int trap_PC_AddGlobalDefine(const char* define)
{
    return (int)UI_CALL(UI_PC_ADD_GLOBAL_DEFINE, P(define));
}

int trap_PC_RemoveAllGlobalDefines(void)
{
    return (int)UI_CALL0(UI_PC_REMOVE_ALL_GLOBAL_DEFINES);
}

int trap_PC_LoadSource(const char* filename)
{
    return (int)UI_CALL(UI_PC_LOAD_SOURCE, P(filename));
}

int trap_PC_FreeSource(int handle)
{
    return (int)UI_CALL(UI_PC_FREE_SOURCE, P(handle));
}

int trap_PC_ReadToken(int handle, pc_token_t* pc_token)
{
    return (int)UI_CALL(UI_PC_READ_TOKEN, P(handle), P(pc_token));
}

int trap_PC_SourceFileAndLine(int handle, char* filename, int* line)
{
    // No buffer length goes with filename, so the caller has to provide enough room for whatever
    // the host writes.
    return (int)UI_CALL(UI_PC_SOURCE_FILE_AND_LINE, P(handle), P(filename), P(line));
}

int trap_PC_UnReadToken(int handle)
{
    return (int)UI_CALL(UI_PC_UNREAD_TOKEN, P(handle));
}

int trap_RealTime(ktime_t* qtime)
{
    return (int)UI_CALL(UI_REAL_TIME, P(qtime));
}

int trap_CIN_PlayCinematic(const char* arg0, int xpos, int ypos, int width, int height, int bits)
{
    // Position and size are integers in this call and go through P; PASSFLOAT would send bit
    // patterns in place of coordinates.
    return (int)UI_CALL(UI_CIN_PLAYCINEMATIC, P(arg0), P(xpos), P(ypos), P(width), P(height),
                        P(bits));
}

int trap_CIN_StopCinematic(int handle)
{
    return (int)UI_CALL(UI_CIN_STOPCINEMATIC, P(handle));
}

int trap_CIN_RunCinematic(int handle)
{
    return (int)UI_CALL(UI_CIN_RUNCINEMATIC, P(handle));
}

void trap_CIN_DrawCinematic(int handle)
{
    UI_CALL(UI_CIN_DRAWCINEMATIC, P(handle));
}

void trap_CIN_SetExtents(int handle, int x, int y, int w, int h)
{
    UI_CALL(UI_CIN_SETEXTENTS, P(handle), P(x), P(y), P(w), P(h));
}

void trap_GetHunkData(int* hunkused, int* hunkexpected)
{
    UI_CALL(UI_GETHUNKDATA, P(hunkused), P(hunkexpected));
}

int trap_FS_GetFileList(const char* path, const char* extension, char* listbuf, int bufsize)
{
    return (int)UI_CALL(UI_FS_GETFILELIST, P(path), P(extension), P(listbuf), P(bufsize));
}

void trap_R_AddRefEntityToScene(const struct refEntity_s* re)
{
    UI_CALL(UI_R_ADDREFENTITYTOSCENE, P(re));
}

void trap_R_RenderScene(const struct refdef_s* fd)
{
    UI_CALL(UI_R_RENDERSCENE, P(fd));
}

void trap_R_DrawRotatedPic(float x, float y, float w, float h, float s1, float t1, float s2,
                           float t2, qhandle_t hShader, float angle)
{
    // The shader sits between the float arguments and the trailing angle. Swapping the last two
    // would still compile, since both are intptr_t by then, but the host would read each as the
    // other.
    UI_CALL(UI_R_DRAWROTATEDPIC, PASSFLOAT(x), PASSFLOAT(y), PASSFLOAT(w), PASSFLOAT(h),
            PASSFLOAT(s1), PASSFLOAT(t1), PASSFLOAT(s2), PASSFLOAT(t2), P(hShader),
            PASSFLOAT(angle));
}

void trap_S_FadeAllSound(float targetvol, int time, kboolean stopsound)
{
    UI_CALL(UI_S_FADEALLSOUNDS, PASSFLOAT(targetvol), P(time), P(stopsound));
}

void trap_GetClientState(uiClientState_t* state)
{
    UI_CALL(UI_GETCLIENTSTATE, P(state));
}

void trap_LAN_LoadCachedServers(void)
{
    UI_CALL0(UI_LAN_LOADCACHEDSERVERS);
}

void trap_LAN_SaveCachedServers(void)
{
    UI_CALL0(UI_LAN_SAVECACHEDSERVERS);
}

void trap_CheckAutoUpdate(void)
{
    UI_CALL0(UI_CHECKAUTOUPDATE);
}

void trap_GetAutoUpdate(void)
{
    UI_CALL0(UI_GET_AUTOUPDATE);
}

// ---- the polygon budget of the classic host renderer

typedef struct
{
    // 1 when the host renderer is the classic one; with 0 nothing is counted and no polygon is
    // dropped for the budget.
    int classic;
    int initialized;
    // Set by the first VKR_RendererBeginFrame call; until then the frame field holds no real time
    // to compare with.
    int frameSeen;
    int frame;
    // Running total for the current frame, shared by scene polygons and 2D polygons.
    int vertices;
    // Counts scene polygons alone; trap_R_Add2dPolys leaves it unchanged.
    int polygons;
} vkrPolyBudget_t;

// Static storage starts out zeroed, so initialized is 0 and the first use triggers detection.
static vkrPolyBudget_t vkrPolyBudget;

#define VKR_CLASSIC_MAX_VERTICES 1024
#define VKR_CLASSIC_MAX_POLYS    512

// the classic renderer names itself "ND 2." in "version"; detected once
static void VKR_PolyBudgetDetect(void)
{
    // Detection runs from each polygon call, so this early return spares a host call every time
    // and keeps the tallies from being zeroed in mid-frame.
    if (vkrPolyBudget.initialized)
    {
        return;
    }
    char version[256];
    trap_Cvar_VariableStringBuffer("version", version, sizeof(version));
    // Compares the first five characters only, so any text after the dot still matches.
    vkrPolyBudget.classic = strncmp(version, "ND 2.", 5) == 0 ? 1 : 0;
    vkrPolyBudget.vertices = 0;
    vkrPolyBudget.polygons = 0;
    vkrPolyBudget.frameSeen = 0;
    vkrPolyBudget.frame = 0;
    vkrPolyBudget.initialized = 1;
}

// Starts a new tally when frameTime differs from the last one seen. With times 100, 100 and 116,
// the second call keeps the totals and the third clears them, so several calls within one frame
// share one budget.
void VKR_RendererBeginFrame(int frameTime)
{
    // Must be read before VKR_PolyBudgetDetect, which sets initialized and would make this true
    // every time.
    bool detectedBefore = vkrPolyBudget.initialized != 0;
    VKR_PolyBudgetDetect();
    // If polygons were added before the first frame began, frameSeen is still 0 and their counts
    // are kept, so they are charged to that first frame.
    if (detectedBefore && vkrPolyBudget.frameSeen && frameTime != vkrPolyBudget.frame)
    {
        vkrPolyBudget.vertices = 0;
        vkrPolyBudget.polygons = 0;
    }
    vkrPolyBudget.frameSeen = 1;
    vkrPolyBudget.frame = frameTime;
}

// Adds one polygon to the scene, or silently drops it when the classic renderer's budget for the
// frame is used up. The caller gets no sign of the drop.
void trap_R_AddPolyToScene(qhandle_t hShader, int numVerts, const polyVert_t* verts)
{
    // Rejecting empty input before the budget check also keeps a zero or negative count from
    // lowering the vertex total.
    if (!verts || numVerts < 1)
    {
        return;
    }
    VKR_PolyBudgetDetect();
    if (vkrPolyBudget.classic)
    {
        // Polygon 512 is accepted while the count is 511, and the next one is dropped. For
        // vertices the limit itself is allowed: with 1000 used, 24 more fit but 25 do not.
        if (vkrPolyBudget.polygons > VKR_CLASSIC_MAX_POLYS - 1 ||
            vkrPolyBudget.vertices + numVerts > VKR_CLASSIC_MAX_VERTICES)
        {
            return;
        }
        // Charged only after both tests pass, so a dropped polygon uses no budget and a smaller
        // one may still fit later in the frame.
        vkrPolyBudget.vertices += numVerts;
        vkrPolyBudget.polygons++;
    }
    UI_CALL(UI_R_ADDPOLYTOSCENE, P(hShader), P(numVerts), P(verts));
}

// Draws from the same vertex total as trap_R_AddPolyToScene, so heavy use of either leaves less
// for the other. The polygon limit does not apply here.
void trap_R_Add2dPolys(polyVert_t* verts, int numverts, qhandle_t hShader)
{
    if (!verts || numverts < 1)
    {
        return;
    }
    VKR_PolyBudgetDetect();
    if (vkrPolyBudget.classic)
    {
        // The batch is sent whole or not at all; it is never cut down to the vertices that remain.
        if (vkrPolyBudget.vertices + numverts > VKR_CLASSIC_MAX_VERTICES)
        {
            return;
        }
        vkrPolyBudget.vertices += numverts;
    }
    // The host's order here is vertices, count, shader, while the scene call takes shader, count,
    // vertices.
    UI_CALL(UI_R_DRAW2DPOLYS, P(verts), P(numverts), P(hShader));
}

// ---- translation: no host call, the text comes back in one of two buffers in turn

const char* trap_TranslateString(const char* string)
{
    // Static, so the returned pointer outlives the call, and two results can be used together, for
    // instance in one format call. A third call overwrites the first result, so text that must
    // last has to be copied.
    static char buffers[2][32000];
    static int calls;
    // The low bit of the counter alternates 0, 1, 0, 1 and so picks the buffer.
    char* out = buffers[calls++ & 1];
    // Null input is treated as empty text. The size must come from buffers[0], because sizeof(out)
    // would be the size of a pointer.
    K_strncpyz(out, string ? string : "", sizeof(buffers[0]));
    return out;
}

// ---- server lists of the host

int trap_LAN_GetServerCount(int source)
{
    return (int)UI_CALL(UI_LAN_GETSERVERCOUNT, (intptr_t)source);
}

void trap_LAN_GetServerAddressString(int source, int n, char* buf, int buflen)
{
    UI_CALL(UI_LAN_GETSERVERADDRESSSTRING, (intptr_t)source, (intptr_t)n, P(buf), (intptr_t)buflen);
}

void trap_LAN_GetServerInfo(int source, int n, char* buf, int buflen)
{
    UI_CALL(UI_LAN_GETSERVERINFO, (intptr_t)source, (intptr_t)n, P(buf), (intptr_t)buflen);
}

int trap_LAN_GetServerPing(int source, int n)
{
    return (int)UI_CALL(UI_LAN_GETSERVERPING, (intptr_t)source, (intptr_t)n);
}

void trap_LAN_MarkServerVisible(int source, int n, kboolean visible)
{
    UI_CALL(UI_LAN_MARKSERVERVISIBLE, (intptr_t)source, (intptr_t)n, (intptr_t)visible);
}

int trap_LAN_ServerIsVisible(int source, int n)
{
    return (int)UI_CALL(UI_LAN_SERVERISVISIBLE, (intptr_t)source, (intptr_t)n);
}

kboolean trap_LAN_UpdateVisiblePings(int source)
{
    return (kboolean)UI_CALL(UI_LAN_UPDATEVISIBLEPINGS, (intptr_t)source);
}

void trap_LAN_ResetPings(int n)
{
    UI_CALL(UI_LAN_RESETPINGS, (intptr_t)n);
}

int trap_LAN_AddServer(int source, const char* name, const char* addr)
{
    return (int)UI_CALL(UI_LAN_ADDSERVER, (intptr_t)source, P(name), P(addr));
}

void trap_LAN_RemoveServer(int source, const char* addr)
{
    UI_CALL(UI_LAN_REMOVESERVER, (intptr_t)source, P(addr));
}

int trap_LAN_ServerStatus(const char* serverAddress, char* serverStatus, int maxLen)
{
    return (int)UI_CALL(UI_LAN_SERVERSTATUS, P(serverAddress), P(serverStatus), (intptr_t)maxLen);
}

int trap_LAN_CompareServers(int source, int sortKey, int sortDir, int s1, int s2)
{
    // All five arguments are plain integers, so the compiler cannot notice a swapped pair; s1 and
    // s2 have to stay last and in this order.
    return (int)UI_CALL(UI_LAN_COMPARESERVERS, (intptr_t)source, (intptr_t)sortKey,
                        (intptr_t)sortDir, (intptr_t)s1, (intptr_t)s2);
}

int trap_LAN_ServerIsInFavoriteList(int source, int n)
{
    return (int)UI_CALL(UI_LAN_SERVERISINFAVORITELIST, (intptr_t)source, (intptr_t)n);
}

void trap_openURL(const char* url)
{
    UI_CALL(UI_OPENURL, P(url));
}

void trap_SetPbSvStatus(int status)
{
    UI_CALL(UI_SET_PBSVSTATUS, (intptr_t)status);
}

void trap_SetPbClStatus(int status)
{
    UI_CALL(UI_SET_PBCLSTATUS, (intptr_t)status);
}

void trap_R_AddLightToScene(const vec3_t org, float radius, float intensity, float r, float g,
                            float b, qhandle_t hShader, int flags)
{
    // The origin travels as one address, while radius, intensity and the three colour values each
    // take a float slot of their own.
    UI_CALL(UI_R_ADDLIGHTTOSCENE, P(org), PASSFLOAT(radius), PASSFLOAT(intensity), PASSFLOAT(r),
            PASSFLOAT(g), PASSFLOAT(b), (intptr_t)hShader, (intptr_t)flags);
}

int trap_CM_LerpTag(orientation_t* tag, const struct refEntity_s* refent, const char* tagName,
                    int startIndex)
{
    // The tag is the output, passed by address; refent and tagName are const on this side and
    // serve as input.
    return (int)UI_CALL(UI_CM_LERPTAG, P(tag), P(refent), P(tagName), (intptr_t)startIndex);
}

// ---- calls the menus do not issue today, kept so every host call has its wrapper

void trap_R_AddCoronaToScene(const vec3_t org, float r, float g, float b, float scale, int id,
                             kboolean visible)
{
    // Here id and visible are integers behind four float slots, so they use P.
    UI_CALL(UI_R_ADDCORONATOSCENE, P(org), PASSFLOAT(r), PASSFLOAT(g), PASSFLOAT(b),
            PASSFLOAT(scale), P(id), P(visible));
}

void trap_S_FadeBackgroundTrack(float targetvol, int time, int num)
{
    UI_CALL(UI_S_FADESTREAMINGSOUND, PASSFLOAT(targetvol), P(time), P(num));
}

void trap_GetClipboardData(char* buf, int bufsize)
{
    UI_CALL(UI_GETCLIPBOARDDATA, P(buf), P(bufsize));
}

// The local and global variants take no source argument, unlike trap_LAN_GetServerCount, because
// the call number itself selects the list.
int trap_LAN_GetLocalServerCount(void)
{
    return (int)UI_CALL0(UI_LAN_GETLOCALSERVERCOUNT);
}

void trap_LAN_GetLocalServerAddressString(int n, char* buf, int buflen)
{
    UI_CALL(UI_LAN_GETLOCALSERVERADDRESSSTRING, P(n), P(buf), P(buflen));
}

int trap_LAN_GetGlobalServerCount(void)
{
    return (int)UI_CALL0(UI_LAN_GETGLOBALSERVERCOUNT);
}

void trap_LAN_GetGlobalServerAddressString(int n, char* buf, int buflen)
{
    UI_CALL(UI_LAN_GETGLOBALSERVERADDRESSSTRING, P(n), P(buf), P(buflen));
}

int trap_LAN_GetPingQueueCount(void)
{
    return (int)UI_CALL0(UI_LAN_GETPINGQUEUECOUNT);
}

void trap_LAN_ClearPing(int n)
{
    UI_CALL(UI_LAN_CLEARPING, P(n));
}

void trap_LAN_GetPing(int n, char* buf, int buflen, int* pingtime)
{
    // The result comes back in two places, text in buf and a number through pingtime, so both must
    // be valid for the call.
    UI_CALL(UI_LAN_GETPING, P(n), P(buf), P(buflen), P(pingtime));
}

void trap_LAN_GetPingInfo(int n, char* buf, int buflen)
{
    UI_CALL(UI_LAN_GETPINGINFO, P(n), P(buf), P(buflen));
}

int trap_MemoryRemaining(void)
{
    return (int)UI_CALL0(UI_MEMORY_REMAINING);
}

kboolean trap_GetLimboString(int index, char* buf)
{
    // The host is not told the size of buf, so the caller must make it large enough beforehand.
    return (kboolean)UI_CALL(UI_CL_GETLIMBOSTRING, P(index), P(buf));
}
