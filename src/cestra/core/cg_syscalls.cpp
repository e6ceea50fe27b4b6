// The host binding of the client module: dllEntry keeps the host's system-call function and
// every trap_* wrapper passes its call number, its arguments widened to pointer-sized
// integers (floats as their 32-bit pattern, sign-extended) and the -1337 terminator.
// The registration wrappers keep the loading screen and the host's window alive during
// start-up; the polygon wrappers keep the classic renderer's per-frame budget.
#include <cstdint>
#include <cstring>

#include "cg_local.h"

// The arguments after num are variadic, so the compiler neither checks nor converts them to what
// the host reads. Each one has to be a full intptr_t already, which is why the wrappers below pass
// everything through I, P or F. A bare int would be narrower than the slot the host reads on a
// 64-bit platform.
typedef intptr_t (*syscallFn_t)(intptr_t num, ...);

namespace host
{
// Null until dllEntry has run. The wrappers call through it without a test, so no trap_* function
// may be used before that, static constructors included.
static syscallFn_t syscall = nullptr;
}

// The C linkage keeps the symbol name unmangled and the visibility attribute exports it even when
// the module is built with hidden symbols. The host can find the function by name only with both
// in place.
extern "C" __attribute__((visibility("default"))) void dllEntry(syscallFn_t syscallptr)
{
    host::syscall = syscallptr;
}

// Static storage starts as all zeros, so initialized is 0 and the first user decides the renderer
// kind. The counters are shared by the scene polygon wrappers, trap_R_Add2dPolys and
// VKR_RendererBeginFrame.
vkrPolyBudget_t vkrPolyBudget;

namespace
{
// Held as intptr_t so that the terminator is passed at the same width as the arguments before it.
const intptr_t END = CG_SYSCALL_TERMINATOR;

// Widening a signed int keeps its value, so -1 is still -1 in a 64-bit slot.
inline intptr_t I(int v)
{
    return (intptr_t)v;
}

// The const volatile parameter accepts a pointer to any object, and the cast then drops the
// qualifiers. Whether the host reads or writes behind the address is therefore visible only in the
// wrapper's own signature.
inline intptr_t P(const volatile void* p)
{
    return (intptr_t)p;
}

// Copies the bits instead of converting the value: 1.0f becomes 0x3F800000, which is 1065353216,
// where a cast would give 1. A float passed directly through the variadic call would be promoted
// to double and no longer have the 32-bit pattern. The signed int32_t makes -1.0f, 0xBF800000,
// arrive with its upper half filled with ones on a 64-bit platform.
inline intptr_t F(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return (intptr_t)bits;
}

// Keeps only the low 32 bits and reads them as signed, so the upper half of the host's result does
// not matter. On a 64-bit platform both 0x00000000FFFFFFFF and a fully sign-extended -1 come out
// as -1.
inline int R(intptr_t r)
{
    return (int)(int32_t)(uint32_t)(uintptr_t)r;
}

// Narrows through R before testing, so only the low 32 bits count. A result of 2 becomes ktrue,
// while a value with bits set only above bit 31 becomes kfalse.
inline kboolean B(intptr_t r)
{
    return R(r) ? ktrue : kfalse;
}

// the classic renderer is recognised once per module load by the host's version text
void decidePolyBudget()
{
    // Later calls end here, which makes it cheap for the polygon wrappers to call this every time
    // and keeps the counters from being zeroed again in the middle of a frame.
    if (vkrPolyBudget.initialized)
        return;
    char version[256];
    trap_Cvar_VariableStringBuffer("version", version, sizeof(version));
    // Only the first five characters are compared, so any text may follow the prefix. Every other
    // version text leaves classic at 0, and the wrappers then pass polygons on without counting
    // them.
    vkrPolyBudget.classic = std::strncmp(version, "ND 2.", 5) == 0;
    vkrPolyBudget.vertices = 0;
    vkrPolyBudget.polygons = 0;
    vkrPolyBudget.initialized = 1;
}

// loading screen refresh and event pumping before every registration call
void beforeRegistration()
{
    // The drawing happens on each registration, but trap_PumpEventLoop checks cgs.initing itself,
    // so a registration made after start-up no longer pumps events.
    CG_DrawInformation(ktrue);
    trap_PumpEventLoop();
}
} // namespace

// The counters are cleared only when the time differs from the last one seen, so several calls
// with the same time share one budget. With times 1000, 1000 and 1016 the third call clears them.
// The first call clears nothing if a polygon wrapper has already decided the renderer kind:
// frameSeen is still 0, and polygons added before it count towards this first frame.
void VKR_RendererBeginFrame(int frameTime)
{
    if (!vkrPolyBudget.initialized)
        decidePolyBudget();
    else if (vkrPolyBudget.frameSeen && frameTime != vkrPolyBudget.frame)
    {
        vkrPolyBudget.vertices = 0;
        vkrPolyBudget.polygons = 0;
    }
    // Needed beside frame because a time of 0 is a valid value and could not mark "no frame yet".
    vkrPolyBudget.frameSeen = 1;
    vkrPolyBudget.frame = frameTime;
}

// --- console, time, cvars, commands

void trap_Print(const char* text)
{
    host::syscall(CG_PRINT, P(text), END);
}

// Passes the error on and would simply return if the host did. Code that relies on not coming back
// has to use trap_Error, which adds the trap instruction after this call.
void trap_ErrorCall(const char* text)
{
    host::syscall(CG_ERROR, P(text), END);
}

void trap_Error(const char* text)
{
    trap_ErrorCall(text);
    // the host never returns from an error; should it, the module cannot go on
    __builtin_trap();
}

int trap_Milliseconds(void)
{
    return R(host::syscall(CG_MILLISECONDS, END));
}

void trap_Cvar_Register(vmCvar_t* vmCvar, const char* varName, const char* defaultValue, int flags)
{
    host::syscall(CG_CVAR_REGISTER, P(vmCvar), P(varName), P(defaultValue), I(flags), END);
}

void trap_Cvar_Update(vmCvar_t* vmCvar)
{
    host::syscall(CG_CVAR_UPDATE, P(vmCvar), END);
}

void trap_Cvar_Set(const char* var_name, const char* value)
{
    host::syscall(CG_CVAR_SET, P(var_name), P(value), END);
}

// The host writes into the caller's memory, so bufsize must be the true size of buffer.
// decidePolyBudget depends on this call for the version text.
void trap_Cvar_VariableStringBuffer(const char* var_name, char* buffer, int bufsize)
{
    host::syscall(CG_CVAR_VARIABLESTRINGBUFFER, P(var_name), P(buffer), I(bufsize), END);
}

void trap_Cvar_LatchedVariableStringBuffer(const char* var_name, char* buffer, int bufsize)
{
    host::syscall(CG_CVAR_LATCHEDVARIABLESTRINGBUFFER, P(var_name), P(buffer), I(bufsize), END);
}

int trap_Argc(void)
{
    return R(host::syscall(CG_ARGC, END));
}

void trap_Argv(int n, char* buffer, int bufferLength)
{
    host::syscall(CG_ARGV, I(n), P(buffer), I(bufferLength), END);
}

void trap_Args(char* buffer, int bufferLength)
{
    host::syscall(CG_ARGS, P(buffer), I(bufferLength), END);
}

void trap_SendConsoleCommand(const char* text)
{
    host::syscall(CG_SENDCONSOLECOMMAND, P(text), END);
}

void trap_AddCommand(const char* cmdName)
{
    host::syscall(CG_ADDCOMMAND, P(cmdName), END);
}

void trap_SendClientCommand(const char* s)
{
    host::syscall(CG_SENDCLIENTCOMMAND, P(s), END);
}

void trap_UpdateScreen(void)
{
    host::syscall(CG_UPDATESCREEN, END);
}

int trap_RealTime(ktime_t* ktime)
{
    return R(host::syscall(CG_REAL_TIME, P(ktime), END));
}

// There is no separate output: the host rounds the components where they stand, so a caller that
// still needs the exact vector has to copy it first.
void trap_SnapVector(float* v)
{
    host::syscall(CG_SNAPVECTOR, P(v), END);
}

int trap_MemoryRemaining(void)
{
    return R(host::syscall(CG_MEMORY_REMAINING, END));
}

void trap_GetHunkData(int* hunkused, int* hunkexpected)
{
    host::syscall(CG_GETHUNKDATA, P(hunkused), P(hunkexpected), END);
}

// No size goes along with buf, so the host cannot know where it ends. The caller has to provide
// room for the longest translation.
void trap_TranslateString(const char* string, char* buf)
{
    host::syscall(CG_TRANSLATE_STRING, P(string), P(buf), END);
}

void testPrintInt(char* string, int i)
{
    host::syscall(CG_TESTPRINTINT, P(string), I(i), END);
}

void testPrintFloat(char* string, float f)
{
    host::syscall(CG_TESTPRINTFLOAT, P(string), F(f), END);
}

// --- files

int trap_FS_FOpenFile(const char* kpath, fileHandle_t* f, fsMode_t mode)
{
    // There are two results: the handle is written through f, and the return value is the host's
    // own integer. The handle is what trap_FS_Read, trap_FS_Write and trap_FS_FCloseFile take as
    // their last argument.
    return R(host::syscall(CG_FS_FOPENFILE, P(kpath), P(f), I(mode), END));
}

void trap_FS_Read(void* buffer, int len, fileHandle_t f)
{
    host::syscall(CG_FS_READ, P(buffer), I(len), I(f), END);
}

void trap_FS_Write(const void* buffer, int len, fileHandle_t f)
{
    host::syscall(CG_FS_WRITE, P(buffer), I(len), I(f), END);
}

void trap_FS_FCloseFile(fileHandle_t f)
{
    host::syscall(CG_FS_FCLOSEFILE, I(f), END);
}

int trap_FS_GetFileList(const char* path, const char* extension, char* listbuf, int bufsize)
{
    return R(host::syscall(CG_FS_GETFILELIST, P(path), P(extension), P(listbuf), I(bufsize), END));
}

int trap_FS_Delete(const char* filename)
{
    return R(host::syscall(CG_FS_DELETEFILE, P(filename), END));
}

// --- collision

void trap_CM_LoadMap(const char* mapname)
{
    // Loading the collision map counts as a registration here, so the screen is redrawn and events
    // are pumped before the host starts the load.
    beforeRegistration();
    host::syscall(CG_CM_LOADMAP, P(mapname), END);
}

int trap_CM_NumInlineModels(void)
{
    return R(host::syscall(CG_CM_NUMINLINEMODELS, END));
}

int trap_CM_InlineModel(int index)
{
    return R(host::syscall(CG_CM_INLINEMODEL, I(index), END));
}

int trap_CM_TempBoxModel(const vec3_t mins, const vec3_t maxs)
{
    return R(host::syscall(CG_CM_TEMPBOXMODEL, P(mins), P(maxs), END));
}

int trap_CM_TempCapsuleModel(const vec3_t mins, const vec3_t maxs)
{
    return R(host::syscall(CG_CM_TEMPCAPSULEMODEL, P(mins), P(maxs), END));
}

int trap_CM_PointContents(const vec3_t p, int model)
{
    return R(host::syscall(CG_CM_POINTCONTENTS, P(p), I(model), END));
}

int trap_CM_TransformedPointContents(const vec3_t p, int model, const vec3_t origin,
                                     const vec3_t angles)
{
    return R(
        host::syscall(CG_CM_TRANSFORMEDPOINTCONTENTS, P(p), I(model), P(origin), P(angles), END));
}

void trap_CM_BoxTrace(trace_t* results, const vec3_t start, const vec3_t end, const vec3_t mins,
                      const vec3_t maxs, int model, int brushmask)
{
    host::syscall(CG_CM_BOXTRACE, P(results), P(start), P(end), P(mins), P(maxs), I(model),
                  I(brushmask), END);
}

// The arguments are those of trap_CM_BoxTrace with origin and angles added after brushmask. The
// host reads them by position, so the order must not be changed to suit the C++ side.
void trap_CM_TransformedBoxTrace(trace_t* results, const vec3_t start, const vec3_t end,
                                 const vec3_t mins, const vec3_t maxs, int model, int brushmask,
                                 const vec3_t origin, const vec3_t angles)
{
    host::syscall(CG_CM_TRANSFORMEDBOXTRACE, P(results), P(start), P(end), P(mins), P(maxs),
                  I(model), I(brushmask), P(origin), P(angles), END);
}

void trap_CM_CapsuleTrace(trace_t* results, const vec3_t start, const vec3_t end, const vec3_t mins,
                          const vec3_t maxs, int model, int brushmask)
{
    host::syscall(CG_CM_CAPSULETRACE, P(results), P(start), P(end), P(mins), P(maxs), I(model),
                  I(brushmask), END);
}

void trap_CM_TransformedCapsuleTrace(trace_t* results, const vec3_t start, const vec3_t end,
                                     const vec3_t mins, const vec3_t maxs, int model, int brushmask,
                                     const vec3_t origin, const vec3_t angles)
{
    host::syscall(CG_CM_TRANSFORMEDCAPSULETRACE, P(results), P(start), P(end), P(mins), P(maxs),
                  I(model), I(brushmask), P(origin), P(angles), END);
}

// As a parameter, pointBuffer is only a float pointer despite its vec3_t type, so it can refer to
// an array of vectors. maxPoints and maxFragments tell the host how much each output buffer can
// take and must match the real sizes.
int trap_CM_MarkFragments(int numPoints, const vec3_t* points, const vec3_t projection,
                          int maxPoints, vec3_t pointBuffer, int maxFragments, void* fragmentBuffer)
{
    return R(host::syscall(CG_CM_MARKFRAGMENTS, I(numPoints), P(points), P(projection),
                           I(maxPoints), P(pointBuffer), I(maxFragments), P(fragmentBuffer), END));
}

kboolean trap_R_inPVS(const vec3_t p1, const vec3_t p2)
{
    return B(host::syscall(CG_R_INPVS, P(p1), P(p2), END));
}

kboolean trap_GetEntityToken(char* buffer, int bufferSize)
{
    return B(host::syscall(CG_GET_ENTITY_TOKEN, P(buffer), I(bufferSize), END));
}

// --- sound

void trap_S_StartSound(vec3_t origin, int entityNum, int entchannel, sfxHandle_t sfx)
{
    // The 127 fills the place where trap_S_StartSoundVControl passes its volume under the same
    // call number, so this is that function with a fixed volume.
    host::syscall(CG_S_STARTSOUND, P(origin), I(entityNum), I(entchannel), I(sfx), I(127), END);
}

void trap_S_StartSoundVControl(vec3_t origin, int entityNum, int entchannel, sfxHandle_t sfx,
                               int volume)
{
    host::syscall(CG_S_STARTSOUND, P(origin), I(entityNum), I(entchannel), I(sfx), I(volume), END);
}

void trap_S_StartSoundEx(vec3_t origin, int entityNum, int entchannel, sfxHandle_t sfx, int flags)
{
    // In this call the flags come before the volume, so 127 moves one place further back than in
    // trap_S_StartSound.
    host::syscall(CG_S_STARTSOUNDEX, P(origin), I(entityNum), I(entchannel), I(sfx), I(flags),
                  I(127), END);
}

void trap_S_StartSoundExVControl(vec3_t origin, int entityNum, int entchannel, sfxHandle_t sfx,
                                 int flags, int volume)
{
    host::syscall(CG_S_STARTSOUNDEX, P(origin), I(entityNum), I(entchannel), I(sfx), I(flags),
                  I(volume), END);
}

void trap_S_StartLocalSound(sfxHandle_t sfx, int channelNum)
{
    host::syscall(CG_S_STARTLOCALSOUND, I(sfx), I(channelNum), I(127), END);
}

void trap_S_ClearLoopingSounds(void)
{
    host::syscall(CG_S_CLEARLOOPINGSOUNDS, END);
}

void trap_S_ClearSounds(int killmusic)
{
    host::syscall(CG_S_CLEARSOUNDS, I(killmusic), END);
}

void trap_S_AddLoopingSound(const vec3_t origin, const vec3_t velocity, sfxHandle_t sfx, int volume,
                            int soundTime)
{
    // The fixed 1250 sits where trap_S_AddRealLoopingSound passes its range. A caller that needs
    // another range has to use that wrapper, which has a call number of its own.
    host::syscall(CG_S_ADDLOOPINGSOUND, P(origin), P(velocity), I(1250), I(sfx), I(volume),
                  I(soundTime), END);
}

void trap_S_AddRealLoopingSound(const vec3_t origin, const vec3_t velocity, sfxHandle_t sfx,
                                int range, int volume, int soundTime)
{
    host::syscall(CG_S_ADDREALLOOPINGSOUND, P(origin), P(velocity), I(range), I(sfx), I(volume),
                  I(soundTime), END);
}

void trap_S_StopStreamingSound(int entityNum)
{
    host::syscall(CG_S_STOPSTREAMINGSOUND, I(entityNum), END);
}

void trap_S_UpdateEntityPosition(int entityNum, const vec3_t origin)
{
    host::syscall(CG_S_UPDATEENTITYPOSITION, I(entityNum), P(origin), END);
}

int trap_S_GetVoiceAmplitude(int entityNum)
{
    return R(host::syscall(CG_S_GETVOICEAMPLITUDE, I(entityNum), END));
}

void trap_S_Respatialize(int entityNum, const vec3_t origin, vec3_t axis[3], int inwater)
{
    // The axis parameter decays to a pointer to its first row, so one address covers all three
    // vectors, nine floats in a row.
    host::syscall(CG_S_RESPATIALIZE, I(entityNum), P(origin), P(axis), I(inwater), END);
}

int trap_S_GetSoundLength(sfxHandle_t sfx)
{
    return R(host::syscall(CG_S_GETSOUNDLENGTH, I(sfx), END));
}

int trap_S_GetCurrentSoundTime(void)
{
    return R(host::syscall(CG_S_GETCURRENTSOUNDTIME, END));
}

void trap_S_StartBackgroundTrack(const char* intro, const char* loop, int fadeupTime)
{
    host::syscall(CG_S_STARTBACKGROUNDTRACK, P(intro), P(loop), I(fadeupTime), END);
}

void trap_S_FadeBackgroundTrack(float targetvol, int time, int num)
{
    host::syscall(CG_S_FADESTREAMINGSOUND, F(targetvol), I(time), I(num), END);
}

void trap_S_FadeAllSound(float targetvol, int time, kboolean stopsounds)
{
    host::syscall(CG_S_FADEALLSOUNDS, F(targetvol), I(time), I(stopsounds), END);
}

int trap_S_StartStreamingSound(const char* intro, const char* loop, int entnum, int channel,
                               int attenuation)
{
    return R(host::syscall(CG_S_STARTSTREAMINGSOUND, P(intro), P(loop), I(entnum), I(channel),
                           I(attenuation), END));
}

void trap_S_StopBackgroundTrack(void)
{
    host::syscall(CG_S_STOPBACKGROUNDTRACK, END);
}

// sounds are always asked for uncompressed, whatever the caller passed
sfxHandle_t trap_S_RegisterSound(const char* sample, kboolean compressed)
{
    (void)compressed;
    // Nothing is cached on this side, so asking again for a sound that is already registered still
    // costs a screen refresh and another host call.
    beforeRegistration();
    return R(host::syscall(CG_S_REGISTERSOUND, P(sample), I(0), END));
}

// --- renderer, scene

void trap_R_LoadWorldMap(const char* mapname)
{
    beforeRegistration();
    host::syscall(CG_R_LOADWORLDMAP, P(mapname), END);
}

qhandle_t trap_R_RegisterModel(const char* name)
{
    beforeRegistration();
    return R(host::syscall(CG_R_REGISTERMODEL, P(name), END));
}

qhandle_t trap_R_RegisterSkin(const char* name)
{
    beforeRegistration();
    return R(host::syscall(CG_R_REGISTERSKIN, P(name), END));
}

qhandle_t trap_R_RegisterShader(const char* name)
{
    beforeRegistration();
    return R(host::syscall(CG_R_REGISTERSHADER, P(name), END));
}

qhandle_t trap_R_RegisterShaderNoMip(const char* name)
{
    beforeRegistration();
    return R(host::syscall(CG_R_REGISTERSHADERNOMIP, P(name), END));
}

void trap_R_RegisterFont(const char* fontName, int pointSize, fontInfo_t* font)
{
    beforeRegistration();
    host::syscall(CG_R_REGISTERFONT, P(fontName), I(pointSize), P(font), END);
}

void trap_R_ClearScene(void)
{
    // Clearing the scene does not give back any polygon budget. The counters run on over all
    // scenes of a frame until VKR_RendererBeginFrame sees a new time.
    host::syscall(CG_R_CLEARSCENE, END);
}

void trap_R_AddRefEntityToScene(const refEntity_t* re)
{
    host::syscall(CG_R_ADDREFENTITYTOSCENE, P(re), END);
}

void trap_R_AddPolyToScene(qhandle_t hShader, int numVerts, const polyVert_t* verts)
{
    if (!verts)
        return;
    // Decides the renderer kind here too, since a polygon may be added before the first
    // VKR_RendererBeginFrame.
    decidePolyBudget();
    if (numVerts < 1)
        return;
    if (vkrPolyBudget.classic)
    {
        // A polygon that does not fit is dropped whole and charges nothing, so a smaller one can
        // still pass later. With 10 vertices left, 10 are accepted and 11 are refused. Comparing
        // against what is left avoids adding a huge numVerts to the counter, which could overflow.
        if (vkrPolyBudget.polygons >= VKR_CLASSIC_MAX_POLYS ||
            VKR_CLASSIC_MAX_VERTS - vkrPolyBudget.vertices < numVerts)
            return;
        vkrPolyBudget.vertices += numVerts;
        vkrPolyBudget.polygons += 1;
    }
    host::syscall(CG_R_ADDPOLYTOSCENE, I(hShader), I(numVerts), P(verts), END);
}

void trap_R_AddPolysToScene(qhandle_t hShader, int numVerts, const polyVert_t* verts, int numPolys)
{
    // numPolys has to be at least 1 before the budget test below, which divides by it. A negative
    // count would also lower the counters.
    if (!verts || numPolys < 1)
        return;
    decidePolyBudget();
    if (numVerts < 1)
        return;
    if (vkrPolyBudget.classic)
    {
        // Dividing the vertices left tests the total without multiplying, so large counts cannot
        // overflow. With 100 vertices left and 30 polygons the quotient is 3: polygons of 3
        // vertices need 90 and pass, those of 4 need 120 and are refused. Rounding down loses
        // nothing because numVerts is whole. The batch is taken or dropped as one.
        if (VKR_CLASSIC_MAX_POLYS - vkrPolyBudget.polygons < numPolys ||
            (VKR_CLASSIC_MAX_VERTS - vkrPolyBudget.vertices) / numPolys < numVerts)
            return;
        // The test above has shown that this product is no larger than the vertices left, so
        // neither it nor the sum can overflow.
        vkrPolyBudget.vertices += numPolys * numVerts;
        vkrPolyBudget.polygons += numPolys;
    }
    host::syscall(CG_R_ADDPOLYSTOSCENE, I(hShader), I(numVerts), P(verts), I(numPolys), END);
}

// The buffer goes to the host as it is and is not counted in vkrPolyBudget.
void trap_R_AddPolyBufferToScene(void* pPolyBuffer)
{
    host::syscall(CG_R_ADDPOLYBUFFERTOSCENE, P(pPolyBuffer), END);
}

// Each float must go through F and each integer through I. A mix-up still compiles: I(1.0f) sends
// the integer 1, which the host would read as the bit pattern of a float next to zero.
void trap_R_AddLightToScene(const vec3_t org, float radius, float intensity, float r, float g,
                            float b, qhandle_t hShader, int flags)
{
    host::syscall(CG_R_ADDLIGHTTOSCENE, P(org), F(radius), F(intensity), F(r), F(g), F(b),
                  I(hShader), I(flags), END);
}

void trap_R_AddCoronaToScene(const vec3_t org, float r, float g, float b, float scale, int id,
                             kboolean visible)
{
    host::syscall(CG_R_ADDCORONATOSCENE, P(org), F(r), F(g), F(b), F(scale), I(id), I(visible),
                  END);
}

void trap_R_SetFog(int fogvar, int var1, int var2, float r, float g, float b, float density)
{
    host::syscall(CG_R_SETFOG, I(fogvar), I(var1), I(var2), F(r), F(g), F(b), F(density), END);
}

void trap_R_SetGlobalFog(kboolean restore, int duration, float r, float g, float b,
                         float depthForOpaque)
{
    host::syscall(CG_R_SETGLOBALFOG, I(restore), I(duration), F(r), F(g), F(b), F(depthForOpaque),
                  END);
}

void trap_R_RenderScene(const refdef_t* fd)
{
    host::syscall(CG_R_RENDERSCENE, P(fd), END);
}

void trap_R_SaveViewParms(void)
{
    host::syscall(CG_R_SAVEVIEWPARMS, END);
}

void trap_R_RestoreViewParms(void)
{
    host::syscall(CG_R_RESTOREVIEWPARMS, END);
}

// points is an array of numPoints vectors, while projection and color are single vectors of four
// floats. All three decay to plain addresses, so only numPoints tells the host how far to read.
void trap_R_ProjectDecal(qhandle_t hShader, int numPoints, vec3_t* points, vec4_t projection,
                         vec4_t color, int lifeTime, int fadeTime)
{
    host::syscall(CG_R_PROJECTDECAL, I(hShader), I(numPoints), P(points), P(projection), P(color),
                  I(lifeTime), I(fadeTime), END);
}

void trap_R_ClearDecals(void)
{
    host::syscall(CG_R_CLEARDECALS, END);
}

void trap_R_ModelBounds(qhandle_t model, vec3_t mins, vec3_t maxs)
{
    host::syscall(CG_R_MODELBOUNDS, I(model), P(mins), P(maxs), END);
}

int trap_R_LerpTag(orientation_t* tag, const refEntity_t* refent, const char* tagName,
                   int startIndex)
{
    return R(host::syscall(CG_R_LERPTAG, P(tag), P(refent), P(tagName), I(startIndex), END));
}

// name is the output and has no length beside it, so the caller must provide a buffer large enough
// for any model name the skin may hold.
kboolean trap_R_GetSkinModel(qhandle_t skinid, const char* type, char* name)
{
    return B(host::syscall(CG_R_GETSKINMODEL, I(skinid), P(type), P(name), END));
}

qhandle_t trap_R_GetShaderFromModel(qhandle_t modelid, int surfnum, int withlightmap)
{
    return R(host::syscall(CG_R_GETMODELSHADER, I(modelid), I(surfnum), I(withlightmap), END));
}

void trap_R_RemapShader(const char* oldShader, const char* newShader, const char* timeOffset)
{
    host::syscall(CG_R_REMAP_SHADER, P(oldShader), P(newShader), P(timeOffset), END);
}

kboolean trap_R_LoadDynamicShader(const char* shadername, const char* shadertext)
{
    return B(host::syscall(CG_R_LOADDYNAMICSHADER, P(shadername), P(shadertext), END));
}

void trap_R_RenderToTexture(int textureid, int x, int y, int w, int h)
{
    host::syscall(CG_R_RENDERTOTEXTURE, I(textureid), I(x), I(y), I(w), I(h), END);
}

int trap_R_GetTextureId(const char* name)
{
    return R(host::syscall(CG_R_GETTEXTUREID, P(name), END));
}

void trap_R_Finish(void)
{
    host::syscall(CG_R_FINISH, END);
}

void trap_GetGlconfig(glconfig_t* glconfig)
{
    host::syscall(CG_GETGLCONFIG, P(glconfig), END);
}

// --- renderer, 2D

void trap_R_SetColor(const float* rgba)
{
    // A null pointer is not filtered out here and reaches the host as 0.
    host::syscall(CG_R_SETCOLOR, P(rgba), END);
}

void trap_R_DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2,
                           float t2, qhandle_t hShader)
{
    host::syscall(CG_R_DRAWSTRETCHPIC, F(x), F(y), F(w), F(h), F(s1), F(t1), F(s2), F(t2),
                  I(hShader), END);
}

// The angle comes after the shader handle, not with the other floats, and this order is part of
// the call.
void trap_R_DrawRotatedPic(float x, float y, float w, float h, float s1, float t1, float s2,
                           float t2, qhandle_t hShader, float angle)
{
    host::syscall(CG_R_DRAWROTATEDPIC, F(x), F(y), F(w), F(h), F(s1), F(t1), F(s2), F(t2),
                  I(hShader), F(angle), END);
}

void trap_R_DrawStretchPicGradient(float x, float y, float w, float h, float s1, float t1, float s2,
                                   float t2, qhandle_t hShader, const float* gradientColor,
                                   int gradientType)
{
    host::syscall(CG_R_DRAWSTRETCHPIC_GRADIENT, F(x), F(y), F(w), F(h), F(s1), F(t1), F(s2), F(t2),
                  I(hShader), P(gradientColor), I(gradientType), END);
}

void trap_R_Add2dPolys(polyVert_t* verts, int numverts, qhandle_t hShader)
{
    if (!verts)
        return;
    decidePolyBudget();
    if (numverts < 1)
        return;
    if (vkrPolyBudget.classic)
    {
        // Two-dimensional polygons draw on the same vertex budget as those in the scene, so 4
        // vertices used here leave 4 fewer there. The polygon counter is neither tested nor
        // raised, so a full polygon count does not stop this call.
        if (VKR_CLASSIC_MAX_VERTS - vkrPolyBudget.vertices < numverts)
            return;
        vkrPolyBudget.vertices += numverts;
    }
    host::syscall(CG_R_DRAW2DPOLYS, P(verts), I(numverts), I(hShader), END);
}

// --- game state, snapshots, user commands

void trap_GetGameState(gameState_t* gamestate)
{
    host::syscall(CG_GETGAMESTATE, P(gamestate), END);
}

void trap_GetCurrentSnapshotNumber(int* snapshotNumber, int* serverTime)
{
    host::syscall(CG_GETCURRENTSNAPSHOTNUMBER, P(snapshotNumber), P(serverTime), END);
}

kboolean trap_GetSnapshot(int snapshotNumber, snapshot_t* snapshot)
{
    return B(host::syscall(CG_GETSNAPSHOT, I(snapshotNumber), P(snapshot), END));
}

// Only success or failure comes back. The command's text is then read word by word through
// trap_Argc and trap_Argv, before another command is fetched and replaces it.
kboolean trap_GetServerCommand(int serverCommandNumber)
{
    return B(host::syscall(CG_GETSERVERCOMMAND, I(serverCommandNumber), END));
}

int trap_GetCurrentCmdNumber(void)
{
    return R(host::syscall(CG_GETCURRENTCMDNUMBER, END));
}

kboolean trap_GetUserCmd(int cmdNumber, usercmd_t* ucmd)
{
    return B(host::syscall(CG_GETUSERCMD, I(cmdNumber), P(ucmd), END));
}

void trap_SetUserCmdValue(int stateValue, int flags, float sensitivityScale, int mpIdentClient)
{
    host::syscall(CG_SETUSERCMDVALUE, I(stateValue), I(flags), F(sensitivityScale),
                  I(mpIdentClient), END);
}

void trap_SetClientLerpOrigin(float x, float y, float z)
{
    host::syscall(CG_SETCLIENTLERPORIGIN, F(x), F(y), F(z), END);
}

// --- keys and menus

kboolean trap_Key_IsDown(int keynum)
{
    return B(host::syscall(CG_KEY_ISDOWN, I(keynum), END));
}

int trap_Key_GetCatcher(void)
{
    return R(host::syscall(CG_KEY_GETCATCHER, END));
}

// Replaces the whole mask. To change one bit, a caller combines it with the value from
// trap_Key_GetCatcher, or the other catchers are lost.
void trap_Key_SetCatcher(int catcher)
{
    host::syscall(CG_KEY_SETCATCHER, I(catcher), END);
}

int trap_Key_GetKey(const char* binding)
{
    return R(host::syscall(CG_KEY_GETKEY, P(binding), END));
}

kboolean trap_Key_GetOverstrikeMode(void)
{
    return B(host::syscall(CG_KEY_GETOVERSTRIKEMODE, END));
}

void trap_Key_SetOverstrikeMode(kboolean state)
{
    host::syscall(CG_KEY_SETOVERSTRIKEMODE, I(state), END);
}

// An action can be bound to more than one key, so two key numbers come back through the pointers
// and there is no return value.
void trap_Key_KeysForBinding(const char* binding, int* key1, int* key2)
{
    host::syscall(CG_KEY_BINDINGTOKEYS, P(binding), P(key1), P(key2), END);
}

void trap_Key_GetBindingBuf(int keynum, char* buf, int buflen)
{
    host::syscall(CG_KEY_GETBINDINGBUF, I(keynum), P(buf), I(buflen), END);
}

void trap_Key_SetBinding(int keynum, const char* binding)
{
    host::syscall(CG_KEY_SETBINDING, I(keynum), P(binding), END);
}

void trap_Key_KeynumToStringBuf(int keynum, char* buf, int buflen)
{
    host::syscall(CG_KEY_KEYNUMTOSTRINGBUF, I(keynum), P(buf), I(buflen), END);
}

void trap_UI_Popup(int menu)
{
    host::syscall(CG_INGAME_POPUP, I(menu), END);
}

void trap_UI_ClosePopup(const char* menu)
{
    host::syscall(CG_INGAME_CLOSEPOPUP, P(menu), END);
}

// --- host script tokenizer

int trap_PC_AddGlobalDefine(char* define)
{
    return R(host::syscall(CG_PC_ADD_GLOBAL_DEFINE, P(define), END));
}

// The returned handle is what the other trap_PC_* calls on a source take. The source stays open in
// the host until trap_PC_FreeSource is called with it, also when parsing stops early.
int trap_PC_LoadSource(const char* filename)
{
    return R(host::syscall(CG_PC_LOAD_SOURCE, P(filename), END));
}

int trap_PC_FreeSource(int handle)
{
    return R(host::syscall(CG_PC_FREE_SOURCE, I(handle), END));
}

int trap_PC_ReadToken(int handle, pc_token_t* pc_token)
{
    return R(host::syscall(CG_PC_READ_TOKEN, I(handle), P(pc_token), END));
}

int trap_PC_SourceFileAndLine(int handle, char* filename, int* line)
{
    return R(host::syscall(CG_PC_SOURCE_FILE_AND_LINE, I(handle), P(filename), P(line), END));
}

int trap_PC_UnReadToken(int handle)
{
    return R(host::syscall(CG_PC_UNREAD_TOKEN, I(handle), END));
}

// --- cinematics and cameras

int trap_CIN_PlayCinematic(const char* name, int xpos, int ypos, int width, int height, int bits)
{
    // The returned handle names the running cinematic in the stop, run, draw and extents calls
    // below.
    return R(host::syscall(CG_CIN_PLAYCINEMATIC, P(name), I(xpos), I(ypos), I(width), I(height),
                           I(bits), END));
}

e_status trap_CIN_StopCinematic(int handle)
{
    // The integer is cast without a range check, so e_status must keep the same numbering as the
    // host. The same holds for messageStatus_t in trap_MessageStatus.
    return (e_status)R(host::syscall(CG_CIN_STOPCINEMATIC, I(handle), END));
}

e_status trap_CIN_RunCinematic(int handle)
{
    return (e_status)R(host::syscall(CG_CIN_RUNCINEMATIC, I(handle), END));
}

void trap_CIN_DrawCinematic(int handle)
{
    host::syscall(CG_CIN_DRAWCINEMATIC, I(handle), END);
}

void trap_CIN_SetExtents(int handle, int x, int y, int w, int h)
{
    host::syscall(CG_CIN_SETEXTENTS, I(handle), I(x), I(y), I(w), I(h), END);
}

kboolean trap_loadCamera(int camNum, const char* name)
{
    return B(host::syscall(CG_LOADCAMERA, I(camNum), P(name), END));
}

void trap_startCamera(int camNum, int time)
{
    host::syscall(CG_STARTCAMERA, I(camNum), I(time), END);
}

void trap_stopCamera(int camNum)
{
    host::syscall(CG_STOPCAMERA, I(camNum), END);
}

// Origin, angles and field of view come back through the three pointers, and the return value
// tells whether the host could supply them for this time.
kboolean trap_getCameraInfo(int camNum, int time, vec3_t* origin, vec3_t* angles, float* fov)
{
    return B(
        host::syscall(CG_GETCAMERAINFO, I(camNum), I(time), P(origin), P(angles), P(fov), END));
}

// --- messages and the event loop

void trap_SendMessage(char* buf, int buflen)
{
    host::syscall(CG_SENDMESSAGE, P(buf), I(buflen), END);
}

messageStatus_t trap_MessageStatus(void)
{
    return (messageStatus_t)R(host::syscall(CG_MESSAGESTATUS, END));
}

// the host pumps its window and input only while the module starts up
void trap_PumpEventLoop(void)
{
    // The test sits here and not in the callers, so beforeRegistration can call this each time.
    // Once cgs.initing is clear, the call does nothing.
    if (cgs.initing)
        host::syscall(CG_PUMPEVENTLOOP, END);
}
