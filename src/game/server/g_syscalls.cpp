// The host binding: dllEntry keeps the host's system-call function, and every
// trap_* wrapper passes its call number, its arguments widened to pointer-sized
// integers, and the terminator. Signed values are sign-extended, unsigned and
// enumerated ones zero-extended, floats travel as their 32-bit pattern.
#include <cstdint>
#include <cstring>

#include "g_print.h"
#include "g_syscalls.h"
#include "k_math.h"

// The arguments after num are variadic, so the compiler neither converts nor checks them. Each has
// to be made an intptr_t by hand: a plain int would leave the upper half of a 64-bit slot
// undefined, and a plain float would be promoted to double.
typedef intptr_t (*syscallFn_t)(intptr_t num, ...);

// The kept host function: all bits set until the host has called dllEntry. Its
// namespace keeps it apart from the C library's syscall().
namespace host
{
// No wrapper tests this pointer before calling through it, so dllEntry has to run before the first
// trap_* call.
static syscallFn_t syscall = reinterpret_cast<syscallFn_t>(static_cast<intptr_t>(-1));
}

// C linkage keeps the symbol name unmangled and default visibility keeps it exported, so the host
// can look it up by the name dllEntry after loading the library.
extern "C" __attribute__((visibility("default"))) void dllEntry(syscallFn_t syscallptr)
{
    host::syscall = syscallptr;
}

// Held as an intptr_t so that it fills a whole argument slot like the values before it. It goes
// last in each call, after the final argument.
static const intptr_t TERMINATOR = G_SYSCALL_TERMINATOR;

// Sign extension keeps negative values intact at pointer width: -2 becomes 0xFFFFFFFFFFFFFFFE on a
// 64-bit build, which reads as -2 whether the host takes 32 or 64 bits.
static inline intptr_t ARG_INT(int v)
{
    return (intptr_t)v;
}

// Going through uintptr_t fills the upper half with zeros: 0x80000000 stays 2147483648 on a 64-bit
// build, where ARG_INT would make it negative.
static inline intptr_t ARG_UINT(unsigned v)
{
    return (intptr_t)(uintptr_t)v;
}

// Separate from ARG_UINT because unsigned long can be 64 bits wide, as on 64-bit Linux, and an
// unsigned parameter would cut off the upper half.
static inline intptr_t ARG_ULONG(unsigned long v)
{
    return (intptr_t)(uintptr_t)v;
}

// The const volatile parameter accepts a pointer to any object type without a cast at the call.
// The qualifiers are lost in the integer, so only the wrapper's own signature tells which buffers
// are meant to be read and which written.
static inline intptr_t ARG_PTR(const volatile void* p)
{
    return (intptr_t)p;
}

// a float's bit pattern read as a signed 32-bit integer
static inline intptr_t PASSFLOAT(float f)
{
    // Copying the bytes avoids reading a float through an integer pointer, which the aliasing
    // rules forbid. 1.0f gives 0x3F800000, that is 1065353216, and not the integer 1.
    int32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    // The widening is signed, so a negative float fills the upper half with ones: -1.0f has the
    // pattern 0xBF800000 and travels as 0xFFFFFFFFBF800000 on a 64-bit build. The low 32 bits are
    // still the exact pattern.
    return (intptr_t)bits;
}

// Only the low 32 bits count, read as signed. 0x00000000FFFFFFFF and 0xFFFFFFFFFFFFFFFF both come
// out as -1, so it makes no difference how the host filled the upper half.
static inline int RESULT_INT(intptr_t r)
{
    return (int)(int32_t)(uint32_t)(uintptr_t)r;
}

// The reverse of PASSFLOAT: the low 32 bits are taken as a float pattern. A result of 0x3F800000
// gives 1.0f, while a plain conversion would give 1065353216.0f.
static inline float RESULT_FLOAT(intptr_t r)
{
    uint32_t bits = (uint32_t)(uintptr_t)r;
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// Only the text pointer crosses, with no values to go with it, so a caller has to expand its
// format fields before calling.
void trap_Printf(const char* fmt)
{
    host::syscall(G_PRINT, ARG_PTR(fmt), TERMINATOR);
}

void trap_Error(const char* fmt)
{
    host::syscall(G_ERROR, ARG_PTR(fmt), TERMINATOR);
}

// With no arguments, the terminator follows the call number directly. The result is a signed
// 32-bit count, which can reach 2147483647 ms, a little under 25 days.
int trap_Milliseconds(void)
{
    return RESULT_INT(host::syscall(G_MILLISECONDS, TERMINATOR));
}

// cvar is passed as a writable pointer here and in trap_Cvar_Update, so the host can fill the
// game's own copy of the variable. That copy is refreshed by calling trap_Cvar_Update.
void trap_Cvar_Register(vmCvar_t* cvar, const char* var_name, const char* value, int flags)
{
    host::syscall(G_CVAR_REGISTER, ARG_PTR(cvar), ARG_PTR(var_name), ARG_PTR(value), ARG_INT(flags),
                  TERMINATOR);
}

void trap_Cvar_Update(vmCvar_t* cvar)
{
    host::syscall(G_CVAR_UPDATE, ARG_PTR(cvar), TERMINATOR);
}

// Takes the value as text, so a number has to be printed into a string first.
// trap_Cvar_VariableIntegerValue reads a variable back as an int.
void trap_Cvar_Set(const char* var_name, const char* value)
{
    host::syscall(G_CVAR_SET, ARG_PTR(var_name), ARG_PTR(value), TERMINATOR);
}

int trap_Cvar_VariableIntegerValue(const char* var_name)
{
    return RESULT_INT(host::syscall(G_CVAR_VARIABLE_INTEGER_VALUE, ARG_PTR(var_name), TERMINATOR));
}

// bufsize has to be the real capacity of buffer in bytes. Use sizeof on an array, as
// CreateMapServerEntities does for serverinfo; on a char* it would give the size of the pointer.
void trap_Cvar_VariableStringBuffer(const char* var_name, char* buffer, int bufsize)
{
    host::syscall(G_CVAR_VARIABLE_STRING_BUFFER, ARG_PTR(var_name), ARG_PTR(buffer),
                  ARG_INT(bufsize), TERMINATOR);
}

// Same arguments as trap_Cvar_VariableStringBuffer but another call number. It asks for the
// latched value, the one waiting to take effect, and not the current one.
void trap_Cvar_LatchedVariableStringBuffer(const char* var_name, char* buffer, int bufsize)
{
    host::syscall(G_CVAR_LATCHEDVARIABLESTRINGBUFFER, ARG_PTR(var_name), ARG_PTR(buffer),
                  ARG_INT(bufsize), TERMINATOR);
}

int trap_Argc(void)
{
    return RESULT_INT(host::syscall(G_ARGC, TERMINATOR));
}

// Nothing is returned, so a caller can't learn from this call whether the argument was cut to fit
// bufferLength. trap_Argc gives the number of arguments.
void trap_Argv(int n, char* buffer, int bufferLength)
{
    host::syscall(G_ARGV, ARG_INT(n), ARG_PTR(buffer), ARG_INT(bufferLength), TERMINATOR);
}

// Two results come back: the handle through f and an int as the return value. mode is an
// enumeration, hence ARG_UINT.
int trap_FS_FOpenFile(const char* qpath, fileHandle_t* f, fsMode_t mode)
{
    return RESULT_INT(
        host::syscall(G_FS_FOPEN_FILE, ARG_PTR(qpath), ARG_PTR(f), ARG_UINT(mode), TERMINATOR));
}

// Unlike trap_FS_Write this returns nothing, so a caller must know beforehand how many bytes it
// can ask for, for example from the length trap_FS_FOpenFile returned when opening for reading.
void trap_FS_Read(void* buffer, int len, fileHandle_t f)
{
    host::syscall(G_FS_READ, ARG_PTR(buffer), ARG_INT(len), ARG_INT(f), TERMINATOR);
}

int trap_FS_Write(const void* buffer, int len, fileHandle_t f)
{
    return RESULT_INT(
        host::syscall(G_FS_WRITE, ARG_PTR(buffer), ARG_INT(len), ARG_INT(f), TERMINATOR));
}

int trap_FS_Rename(const char* from, const char* to)
{
    return RESULT_INT(host::syscall(G_FS_RENAME, ARG_PTR(from), ARG_PTR(to), TERMINATOR));
}

// The handle goes by value, so the caller's variable still holds the old number afterwards and has
// to be cleared if it is tested later.
void trap_FS_FCloseFile(fileHandle_t f)
{
    host::syscall(G_FS_FCLOSE_FILE, ARG_INT(f), TERMINATOR);
}

void trap_SendConsoleCommand(int exec_when, const char* text)
{
    host::syscall(G_SEND_CONSOLE_COMMAND, ARG_INT(exec_when), ARG_PTR(text), TERMINATOR);
}

// The two sizes are strides that let the host step through arrays whose element types it does not
// know: client i starts i * sizeofGClient bytes after clients. Passing sizeof(playerState_t) as
// that stride would go wrong as soon as the client record holds more than its player state.
void trap_LocateGameData(gentity_t* gEnts, int numGEntities, int sizeofGEntity_t,
                         playerState_t* clients, int sizeofGClient)
{
    host::syscall(G_LOCATE_GAME_DATA, ARG_PTR(gEnts), ARG_INT(numGEntities),
                  ARG_INT(sizeofGEntity_t), ARG_PTR(clients), ARG_INT(sizeofGClient), TERMINATOR);
}

void trap_DropClient(int clientNum, const char* reason, int length)
{
    host::syscall(G_DROP_CLIENT, ARG_INT(clientNum), ARG_PTR(reason), ARG_INT(length), TERMINATOR);
}

void trap_SetConfigstring(int num, const char* string)
{
    host::syscall(G_SET_CONFIGSTRING, ARG_INT(num), ARG_PTR(string), TERMINATOR);
}

// Fills a buffer owned by the caller. Changing that text does not change the config string; it
// takes trap_SetConfigstring with the same num.
void trap_GetConfigstring(int num, char* buffer, int bufferSize)
{
    host::syscall(G_GET_CONFIGSTRING, ARG_INT(num), ARG_PTR(buffer), ARG_INT(bufferSize),
                  TERMINATOR);
}

// Works on the caller's buffer, so an edited userinfo string has to be handed back through
// trap_SetUserinfo.
void trap_GetUserinfo(int num, char* buffer, int bufferSize)
{
    host::syscall(G_GET_USERINFO, ARG_INT(num), ARG_PTR(buffer), ARG_INT(bufferSize), TERMINATOR);
}

void trap_SetUserinfo(int num, const char* buffer)
{
    host::syscall(G_SET_USERINFO, ARG_INT(num), ARG_PTR(buffer), TERMINATOR);
}

void trap_GetServerinfo(char* buffer, int bufferSize)
{
    host::syscall(G_GET_SERVERINFO, ARG_PTR(buffer), ARG_INT(bufferSize), TERMINATOR);
}

void trap_SetBrushModel(gentity_t* ent, const char* name)
{
    host::syscall(G_SET_BRUSH_MODEL, ARG_PTR(ent), ARG_PTR(name), TERMINATOR);
}

// The outcome comes back only through results. A vec3_t parameter is really a float pointer, so
// start, mins, maxs and end each cross as one address, and their floats need no PASSFLOAT.
void trap_Trace(trace_t* results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                const vec3_t end, int passEntityNum, int contentmask)
{
    host::syscall(G_TRACE, ARG_PTR(results), ARG_PTR(start), ARG_PTR(mins), ARG_PTR(maxs),
                  ARG_PTR(end), ARG_INT(passEntityNum), ARG_INT(contentmask), TERMINATOR);
}

// Uses the same call number as trap_Trace and differs only in the fixed -2 sent in place of the
// entity number. ARG_INT keeps it negative; ARG_UINT would send 4294967294 on a 64-bit build.
void trap_TraceNoEnts(trace_t* results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                      const vec3_t end, int passEntityNum, int contentmask)
{
    (void)passEntityNum; // the host tests the world only
    host::syscall(G_TRACE, ARG_PTR(results), ARG_PTR(start), ARG_PTR(mins), ARG_PTR(maxs),
                  ARG_PTR(end), ARG_INT(-2), ARG_INT(contentmask), TERMINATOR);
}

// The result is a set of content bits. RESULT_INT keeps bit 31 as the sign, so 0x80000000 comes
// out negative; test the bits with & and not with > 0.
int trap_PointContents(const vec3_t point, int passEntityNum)
{
    return RESULT_INT(
        host::syscall(G_POINT_CONTENTS, ARG_PTR(point), ARG_INT(passEntityNum), TERMINATOR));
}

// The int result is returned without a cast, which works because kboolean takes an int directly.
// trap_MessageStatus, which returns an enumeration, needs a cast.
kboolean trap_InPVS(const vec3_t p1, const vec3_t p2)
{
    return RESULT_INT(host::syscall(G_IN_PVS, ARG_PTR(p1), ARG_PTR(p2), TERMINATOR));
}

// A separate request from trap_InPVS: this one asks about visibility without regard to area
// portals, whose state trap_AdjustAreaPortalState changes.
kboolean trap_InPVSIgnorePortals(const vec3_t p1, const vec3_t p2)
{
    return RESULT_INT(host::syscall(G_IN_PVS_IGNORE_PORTALS, ARG_PTR(p1), ARG_PTR(p2), TERMINATOR));
}

void trap_AdjustAreaPortalState(gentity_t* ent, kboolean open)
{
    host::syscall(G_ADJUST_AREA_PORTAL_STATE, ARG_PTR(ent), ARG_INT(open), TERMINATOR);
}

kboolean trap_AreasConnected(int area1, int area2)
{
    return RESULT_INT(host::syscall(G_AREAS_CONNECTED, ARG_INT(area1), ARG_INT(area2), TERMINATOR));
}

void trap_LinkEntity(gentity_t* ent)
{
    host::syscall(G_LINKENTITY, ARG_PTR(ent), TERMINATOR);
}

void trap_UnlinkEntity(gentity_t* ent)
{
    host::syscall(G_UNLINKENTITY, ARG_PTR(ent), TERMINATOR);
}

// maxcount is a number of ints and not of bytes: an array of 64 ints is passed as 64, not 256. The
// return value is the count of entries written to list.
int trap_EntitiesInBox(const vec3_t mins, const vec3_t maxs, int* list, int maxcount)
{
    return RESULT_INT(host::syscall(G_ENTITIES_IN_BOX, ARG_PTR(mins), ARG_PTR(maxs), ARG_PTR(list),
                                    ARG_INT(maxcount), TERMINATOR));
}

kboolean trap_EntityContact(const vec3_t mins, const vec3_t maxs, const gentity_t* ent)
{
    return RESULT_INT(
        host::syscall(G_ENTITY_CONTACT, ARG_PTR(mins), ARG_PTR(maxs), ARG_PTR(ent), TERMINATOR));
}

// The returned number says which client was given out and can be negative on failure, so check it
// before using it as an index. trap_BotFreeClient gives the client back.
int trap_BotAllocateClient(int clientNum)
{
    return RESULT_INT(host::syscall(G_BOT_ALLOCATE_CLIENT, ARG_INT(clientNum), TERMINATOR));
}

void trap_BotFreeClient(int clientNum)
{
    host::syscall(G_BOT_FREE_CLIENT, ARG_INT(clientNum), TERMINATOR);
}

void trap_GetUsercmd(int clientNum, usercmd_t* cmd)
{
    host::syscall(G_GET_USERCMD, ARG_INT(clientNum), ARG_PTR(cmd), TERMINATOR);
}

// No position is passed, so the host keeps the place in the entity text and each call goes on from
// the one before. The boolean result, and not the content of buffer, tells when the text has
// ended.
kboolean trap_GetEntityToken(char* buffer, int bufferSize)
{
    return RESULT_INT(
        host::syscall(G_GET_ENTITY_TOKEN, ARG_PTR(buffer), ARG_INT(bufferSize), TERMINATOR));
}

// Returns the number of names. They lie one after another in listbuf, each closed by a zero byte,
// so the step to the next is strlen + 1: "a.cfg" takes 6 bytes.
int trap_FS_GetFileList(const char* path, const char* extension, char* listbuf, int bufsize)
{
    return RESULT_INT(host::syscall(G_FS_GETFILELIST, ARG_PTR(path), ARG_PTR(extension),
                                    ARG_PTR(listbuf), ARG_INT(bufsize), TERMINATOR));
}

// numPoints counts vectors, not floats: 4 points are 12 floats in memory. Keep the returned id,
// since trap_DebugPolygonDelete needs it to remove the polygon.
int trap_DebugPolygonCreate(int color, int numPoints, vec3_t* points)
{
    return RESULT_INT(host::syscall(G_DEBUG_POLYGON_CREATE, ARG_INT(color), ARG_INT(numPoints),
                                    ARG_PTR(points), TERMINATOR));
}

void trap_DebugPolygonDelete(int id)
{
    host::syscall(G_DEBUG_POLYGON_DELETE, ARG_INT(id), TERMINATOR);
}

// Gives two results, the broken-down time through qtime and a number as the return value.
int trap_RealTime(ktime_t* qtime)
{
    return RESULT_INT(host::syscall(G_REAL_TIME, ARG_PTR(qtime), TERMINATOR));
}

// Changes v in place; a caller that still needs the exact values has to copy them first.
void trap_SnapVector(float* v)
{
    host::syscall(G_SNAPVECTOR, ARG_PTR(v), TERMINATOR);
}

// Takes the same arguments in the same order as trap_Trace, so a caller can switch between box and
// capsule by changing only the function.
void trap_TraceCapsule(trace_t* results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                       const vec3_t end, int passEntityNum, int contentmask)
{
    host::syscall(G_TRACECAPSULE, ARG_PTR(results), ARG_PTR(start), ARG_PTR(mins), ARG_PTR(maxs),
                  ARG_PTR(end), ARG_INT(passEntityNum), ARG_INT(contentmask), TERMINATOR);
}

// Stands to trap_TraceCapsule as trap_TraceNoEnts stands to trap_Trace: the call number is shared,
// and the fixed -2 makes the difference.
void trap_TraceCapsuleNoEnts(trace_t* results, const vec3_t start, const vec3_t mins,
                             const vec3_t maxs, const vec3_t end, int passEntityNum,
                             int contentmask)
{
    (void)passEntityNum; // the host tests the world only
    host::syscall(G_TRACECAPSULE, ARG_PTR(results), ARG_PTR(start), ARG_PTR(mins), ARG_PTR(maxs),
                  ARG_PTR(end), ARG_INT(-2), ARG_INT(contentmask), TERMINATOR);
}

kboolean trap_EntityContactCapsule(const vec3_t mins, const vec3_t maxs, const gentity_t* ent)
{
    return RESULT_INT(host::syscall(G_ENTITY_CONTACTCAPSULE, ARG_PTR(mins), ARG_PTR(maxs),
                                    ARG_PTR(ent), TERMINATOR));
}

// tagName is a plain char*, so a string literal can't be passed directly in C++. The tag's
// position and axes come back through orientation, to be used only when the result is true.
kboolean trap_GetTag(int clientNum, int tagFileNumber, char* tagName, orientation_t* orientation)
{
    return RESULT_INT(host::syscall(G_GETTAG, ARG_INT(clientNum), ARG_INT(tagFileNumber),
                                    ARG_PTR(tagName), ARG_PTR(orientation), TERMINATOR));
}

// The request is named G_REGISTERTAG on the host side, so search for that name when following the
// call.
kboolean trap_LoadTag(const char* filename)
{
    return RESULT_INT(host::syscall(G_REGISTERTAG, ARG_PTR(filename), TERMINATOR));
}

// The returned handle is what trap_GetSoundLength expects, so keep it rather than the sample name.
sfxHandle_t trap_RegisterSound(const char* sample, kboolean compressed)
{
    return RESULT_INT(
        host::syscall(G_REGISTERSOUND, ARG_PTR(sample), ARG_INT(compressed), TERMINATOR));
}

int trap_GetSoundLength(sfxHandle_t sfxHandle)
{
    return RESULT_INT(host::syscall(G_GET_SOUND_LENGTH, ARG_INT(sfxHandle), TERMINATOR));
}

// The bot library has to be set up before a map is loaded into it with trap_BotLibLoadMap.
// trap_BotLibShutdown is the matching end.
int trap_BotLibSetup(void)
{
    return RESULT_INT(host::syscall(BOTLIB_SETUP, TERMINATOR));
}

int trap_BotLibShutdown(void)
{
    return RESULT_INT(host::syscall(BOTLIB_SHUTDOWN, TERMINATOR));
}

// Both name and value are text, so a numeric setting has to be written as a string.
int trap_BotLibVarSet(char* var_name, char* value)
{
    return RESULT_INT(
        host::syscall(BOTLIB_LIBVAR_SET, ARG_PTR(var_name), ARG_PTR(value), TERMINATOR));
}

int trap_BotLibVarGet(char* var_name, char* value, int size)
{
    return RESULT_INT(host::syscall(BOTLIB_LIBVAR_GET, ARG_PTR(var_name), ARG_PTR(value),
                                    ARG_INT(size), TERMINATOR));
}

// Sends the same request as trap_PC_AddGlobalDefine, so the two are interchangeable and a define
// added through either reaches the same host call.
int trap_BotLibDefine(char* string)
{
    return RESULT_INT(host::syscall(BOTLIB_PC_ADD_GLOBAL_DEFINE, ARG_PTR(string), TERMINATOR));
}

int trap_PC_AddGlobalDefine(char* define)
{
    return RESULT_INT(host::syscall(BOTLIB_PC_ADD_GLOBAL_DEFINE, ARG_PTR(define), TERMINATOR));
}

// time must go through PASSFLOAT. ARG_INT would cut 12.75 down to 12, and a bare float would be
// promoted to double, which many calling conventions pass in a different register from integers.
int trap_BotLibStartFrame(float time)
{
    return RESULT_INT(host::syscall(BOTLIB_START_FRAME, PASSFLOAT(time), TERMINATOR));
}

int trap_BotLibLoadMap(const char* mapname)
{
    return RESULT_INT(host::syscall(BOTLIB_LOAD_MAP, ARG_PTR(mapname), TERMINATOR));
}

// bue is untyped, so the compiler can't check it: the structure behind it must match the layout
// the host expects, field for field.
int trap_BotLibUpdateEntity(int ent, void* bue)
{
    return RESULT_INT(host::syscall(BOTLIB_UPDATENTITY, ARG_INT(ent), ARG_PTR(bue), TERMINATOR));
}

int trap_BotLibTest(int parm0, char* parm1, vec3_t parm2, vec3_t parm3)
{
    return RESULT_INT(host::syscall(BOTLIB_TEST, ARG_INT(parm0), ARG_PTR(parm1), ARG_PTR(parm2),
                                    ARG_PTR(parm3), TERMINATOR));
}

int trap_BotGetSnapshotEntity(int clientNum, int sequence)
{
    return RESULT_INT(host::syscall(BOTLIB_GET_SNAPSHOT_ENTITY, ARG_INT(clientNum),
                                    ARG_INT(sequence), TERMINATOR));
}

// Sent under the name BOTLIB_GET_CONSOLE_MESSAGE. size is the capacity of message, and the return
// value has to be checked before the text is used.
int trap_BotGetServerCommand(int clientNum, char* message, int size)
{
    return RESULT_INT(host::syscall(BOTLIB_GET_CONSOLE_MESSAGE, ARG_INT(clientNum),
                                    ARG_PTR(message), ARG_INT(size), TERMINATOR));
}

void trap_BotUserCommand(int clientNum, usercmd_t* ucmd)
{
    host::syscall(BOTLIB_USER_COMMAND, ARG_INT(clientNum), ARG_PTR(ucmd), TERMINATOR);
}

// Fills info through an untyped pointer. The structure must be at least as large as the one the
// host writes, because no size is passed.
void trap_AAS_EntityInfo(int entnum, void* info)
{
    host::syscall(BOTLIB_AAS_ENTITY_INFO, ARG_INT(entnum), ARG_PTR(info), TERMINATOR);
}

int trap_AAS_Initialized(void)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_INITIALIZED, TERMINATOR));
}

void trap_AAS_PresenceTypeBoundingBox(int presencetype, vec3_t mins, vec3_t maxs)
{
    host::syscall(BOTLIB_AAS_PRESENCE_TYPE_BOUNDING_BOX, ARG_INT(presencetype), ARG_PTR(mins),
                  ARG_PTR(maxs), TERMINATOR);
}

// The time comes back as a bit pattern in the integer result, so it needs RESULT_FLOAT; RESULT_INT
// would turn 1.0 into 1065353216.
float trap_AAS_Time(void)
{
    return RESULT_FLOAT(host::syscall(BOTLIB_AAS_TIME, TERMINATOR));
}

void trap_AAS_SetCurrentWorld(int index)
{
    (void)index;
}

int trap_AAS_PointAreaNum(vec3_t point)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_POINT_AREA_NUM, ARG_PTR(point), TERMINATOR));
}

// areas and points are parallel arrays, and maxareas is the one limit sent for both. If both are
// given, each needs room for that many entries, with points counted in whole vectors.
int trap_AAS_TraceAreas(vec3_t start, vec3_t end, int* areas, vec3_t* points, int maxareas)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_TRACE_AREAS, ARG_PTR(start), ARG_PTR(end),
                                    ARG_PTR(areas), ARG_PTR(points), ARG_INT(maxareas),
                                    TERMINATOR));
}

// absmins and absmaxs are world coordinates, not offsets from an origin. The result is the number
// of areas stored, which maxareas limits.
int trap_AAS_BBoxAreas(vec3_t absmins, vec3_t absmaxs, int* areas, int maxareas)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_BBOX_AREAS, ARG_PTR(absmins), ARG_PTR(absmaxs),
                                    ARG_PTR(areas), ARG_INT(maxareas), TERMINATOR));
}

void trap_AAS_AreaCenter(int areanum, vec3_t center)
{
    host::syscall(BOTLIB_AAS_AREA_CENTER, ARG_INT(areanum), ARG_PTR(center), TERMINATOR);
}

// Unlike trap_AAS_AreaCenter this reports whether it found anything, so center should be read only
// after a true result.
kboolean trap_AAS_AreaWaypoint(int areanum, vec3_t center)
{
    return RESULT_INT(
        host::syscall(BOTLIB_AAS_AREA_WAYPOINT, ARG_INT(areanum), ARG_PTR(center), TERMINATOR));
}

int trap_AAS_PointContents(vec3_t point)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_POINT_CONTENTS, ARG_PTR(point), TERMINATOR));
}

// Used to walk the map's entities: start with 0, pass each result back in, and stop when 0 is
// returned. The number then serves as ent in the key lookups below.
int trap_AAS_NextBSPEntity(int ent)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_NEXT_BSP_ENTITY, ARG_INT(ent), TERMINATOR));
}

// The string form is the only one of the four key lookups that takes a size, since its result can
// have any length. The others write a fixed vec3_t, float or int. In each case the return value
// tells whether the key was found.
int trap_AAS_ValueForBSPEpairKey(int ent, char* key, char* value, int size)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_VALUE_FOR_BSP_EPAIR_KEY, ARG_INT(ent), ARG_PTR(key),
                                    ARG_PTR(value), ARG_INT(size), TERMINATOR));
}

// Writes three floats to v, so a key such as "origin" comes back as numbers instead of text to be
// parsed.
int trap_AAS_VectorForBSPEpairKey(int ent, char* key, vec3_t v)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_VECTOR_FOR_BSP_EPAIR_KEY, ARG_INT(ent), ARG_PTR(key),
                                    ARG_PTR(v), TERMINATOR));
}

// value is a pointer, so the host writes a real float through it. PASSFLOAT and RESULT_FLOAT are
// needed only for floats that travel in an argument slot or in the return value.
int trap_AAS_FloatForBSPEpairKey(int ent, char* key, float* value)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_FLOAT_FOR_BSP_EPAIR_KEY, ARG_INT(ent), ARG_PTR(key),
                                    ARG_PTR(value), TERMINATOR));
}

int trap_AAS_IntForBSPEpairKey(int ent, char* key, int* value)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_INT_FOR_BSP_EPAIR_KEY, ARG_INT(ent), ARG_PTR(key),
                                    ARG_PTR(value), TERMINATOR));
}

int trap_AAS_AreaReachability(int areanum)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_AREA_REACHABILITY, ARG_INT(areanum), TERMINATOR));
}

int trap_AAS_AreaLadder(int areanum)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_AREA_LADDER, ARG_INT(areanum), TERMINATOR));
}

// origin is the starting point inside areanum, while the goal is given only as an area number.
// travelflags limits the kinds of movement a route may use.
int trap_AAS_AreaTravelTimeToGoalArea(int areanum, vec3_t origin, int goalareanum, int travelflags)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_AREA_TRAVEL_TIME_TO_GOAL_AREA, ARG_INT(areanum),
                                    ARG_PTR(origin), ARG_INT(goalareanum), ARG_INT(travelflags),
                                    TERMINATOR));
}

int trap_AAS_Swimming(vec3_t origin)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_SWIMMING, ARG_PTR(origin), TERMINATOR));
}

// The host tells the arguments apart by position alone, and no compiler check covers their order.
// frametime is the one scalar float among them and must keep PASSFLOAT; the vectors and move go by
// address.
int trap_AAS_PredictClientMovement(void* move, int entnum, vec3_t origin, int presencetype,
                                   int onground, vec3_t velocity, vec3_t cmdmove, int cmdframes,
                                   int maxframes, float frametime, int stopevent, int stopareanum,
                                   int visualize)
{
    return RESULT_INT(host::syscall(
        BOTLIB_AAS_PREDICT_CLIENT_MOVEMENT, ARG_PTR(move), ARG_INT(entnum), ARG_PTR(origin),
        ARG_INT(presencetype), ARG_INT(onground), ARG_PTR(velocity), ARG_PTR(cmdmove),
        ARG_INT(cmdframes), ARG_INT(maxframes), PASSFLOAT(frametime), ARG_INT(stopevent),
        ARG_INT(stopareanum), ARG_INT(visualize), TERMINATOR));
}

void trap_AAS_RT_ShowRoute(vec3_t srcpos, int srcnum, int destnum)
{
    host::syscall(BOTLIB_AAS_RT_SHOWROUTE, ARG_PTR(srcpos), ARG_INT(srcnum), ARG_INT(destnum),
                  TERMINATOR);
}

// maxdist is a plain float and distpos the point it is measured from, so the first needs PASSFLOAT
// and the second goes as an address.
int trap_AAS_NearestHideArea(int srcnum, vec3_t origin, int areanum, int enemynum,
                             vec3_t enemyorigin, int enemyareanum, int travelflags, float maxdist,
                             vec3_t distpos)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_NEARESTHIDEAREA, ARG_INT(srcnum), ARG_PTR(origin),
                                    ARG_INT(areanum), ARG_INT(enemynum), ARG_PTR(enemyorigin),
                                    ARG_INT(enemyareanum), ARG_INT(travelflags), PASSFLOAT(maxdist),
                                    ARG_PTR(distpos), TERMINATOR));
}

// outareas is a pointer to a pointer and its address goes over unchanged. maxareas limits the
// number of entries, not bytes.
int trap_AAS_ListAreasInRange(vec3_t srcpos, int srcarea, float range, int travelflags,
                              float** outareas, int maxareas)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_LISTAREASINRANGE, ARG_PTR(srcpos), ARG_INT(srcarea),
                                    PASSFLOAT(range), ARG_INT(travelflags), ARG_PTR(outareas),
                                    ARG_INT(maxareas), TERMINATOR));
}

// Deals with one danger point and one radius. trap_AAS_Retreat takes a list of danger spots as
// well, with a radius of its own.
int trap_AAS_AvoidDangerArea(vec3_t srcpos, int srcarea, vec3_t dangerpos, int dangerarea,
                             float range, int travelflags)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_AVOIDDANGERAREA, ARG_PTR(srcpos), ARG_INT(srcarea),
                                    ARG_PTR(dangerpos), ARG_INT(dangerarea), PASSFLOAT(range),
                                    ARG_INT(travelflags), TERMINATOR));
}

// dangerSpots is passed with its element count, as the pointer alone does not show the length.
// range and dangerRange sit side by side and are both floats, so swapping them would go unnoticed
// by the compiler.
int trap_AAS_Retreat(int* dangerSpots, int dangerSpotCount, vec3_t srcpos, int srcarea,
                     vec3_t dangerpos, int dangerarea, float range, float dangerRange,
                     int travelflags)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_RETREAT, ARG_PTR(dangerSpots),
                                    ARG_INT(dangerSpotCount), ARG_PTR(srcpos), ARG_INT(srcarea),
                                    ARG_PTR(dangerpos), ARG_INT(dangerarea), PASSFLOAT(range),
                                    PASSFLOAT(dangerRange), ARG_INT(travelflags), TERMINATOR));
}

// maxaltroutegoals is the number of aas_altroutegoal_t elements the array can hold, and the return
// value says how many were filled.
int trap_AAS_AlternativeRouteGoals(vec3_t start, vec3_t goal, int travelflags,
                                   aas_altroutegoal_t* altroutegoals, int maxaltroutegoals,
                                   int color)
{
    return RESULT_INT(host::syscall(BOTLIB_AAS_ALTROUTEGOALS, ARG_PTR(start), ARG_PTR(goal),
                                    ARG_INT(travelflags), ARG_PTR(altroutegoals),
                                    ARG_INT(maxaltroutegoals), ARG_INT(color), TERMINATOR));
}

// blocking is an int and not a kboolean, and it is sent unchanged, so values other than 0 and 1
// also reach the host.
void trap_AAS_SetAASBlockingEntity(vec3_t absmin, vec3_t absmax, int blocking)
{
    host::syscall(BOTLIB_AAS_SETAASBLOCKINGENTITY, ARG_PTR(absmin), ARG_PTR(absmax),
                  ARG_INT(blocking), TERMINATOR);
}

void trap_AAS_RecordTeamDeathArea(vec3_t srcpos, int srcarea, int team, int teamCount,
                                  int travelflags)
{
    host::syscall(BOTLIB_AAS_RECORDTEAMDEATHAREA, ARG_PTR(srcpos), ARG_INT(srcarea), ARG_INT(team),
                  ARG_INT(teamCount), ARG_INT(travelflags), TERMINATOR);
}

// The trap_EA_ calls put the client number first and return nothing. Their effect gathers in the
// bot's pending input, which trap_EA_GetInput reads out later.
void trap_EA_Say(int client, char* str)
{
    host::syscall(BOTLIB_EA_SAY, ARG_INT(client), ARG_PTR(str), TERMINATOR);
}

void trap_EA_SayTeam(int client, char* str)
{
    host::syscall(BOTLIB_EA_SAY_TEAM, ARG_INT(client), ARG_PTR(str), TERMINATOR);
}

// Picks the item by its name, as trap_EA_UseInv does; trap_EA_SelectWeapon takes a number instead.
void trap_EA_UseItem(int client, char* it)
{
    host::syscall(BOTLIB_EA_USE_ITEM, ARG_INT(client), ARG_PTR(it), TERMINATOR);
}

void trap_EA_DropItem(int client, char* it)
{
    host::syscall(BOTLIB_EA_DROP_ITEM, ARG_INT(client), ARG_PTR(it), TERMINATOR);
}

void trap_EA_UseInv(int client, char* inv)
{
    host::syscall(BOTLIB_EA_USE_INV, ARG_INT(client), ARG_PTR(inv), TERMINATOR);
}

void trap_EA_DropInv(int client, char* inv)
{
    host::syscall(BOTLIB_EA_DROP_INV, ARG_INT(client), ARG_PTR(inv), TERMINATOR);
}

void trap_EA_Gesture(int client)
{
    host::syscall(BOTLIB_EA_GESTURE, ARG_INT(client), TERMINATOR);
}

// The command goes over as one string, so its arguments must already be joined into command.
void trap_EA_Command(int client, char* command)
{
    host::syscall(BOTLIB_EA_COMMAND, ARG_INT(client), ARG_PTR(command), TERMINATOR);
}

void trap_EA_SelectWeapon(int client, int weapon)
{
    host::syscall(BOTLIB_EA_SELECT_WEAPON, ARG_INT(client), ARG_INT(weapon), TERMINATOR);
}

void trap_EA_Talk(int client)
{
    host::syscall(BOTLIB_EA_TALK, ARG_INT(client), TERMINATOR);
}

void trap_EA_Attack(int client)
{
    host::syscall(BOTLIB_EA_ATTACK, ARG_INT(client), TERMINATOR);
}

void trap_EA_Reload(int client)
{
    host::syscall(BOTLIB_EA_RELOAD, ARG_INT(client), TERMINATOR);
}

// Sent as BOTLIB_EA_USE; the word activate does not appear in the call number.
void trap_EA_Activate(int client)
{
    host::syscall(BOTLIB_EA_USE, ARG_INT(client), TERMINATOR);
}

void trap_EA_Respawn(int client)
{
    host::syscall(BOTLIB_EA_RESPAWN, ARG_INT(client), TERMINATOR);
}

void trap_EA_Jump(int client)
{
    host::syscall(BOTLIB_EA_JUMP, ARG_INT(client), TERMINATOR);
}

// Has its own call number, so it is not a trap_EA_Jump with a delay argument; no time is passed at
// all.
void trap_EA_DelayedJump(int client)
{
    host::syscall(BOTLIB_EA_DELAYED_JUMP, ARG_INT(client), TERMINATOR);
}

void trap_EA_Crouch(int client)
{
    host::syscall(BOTLIB_EA_CROUCH, ARG_INT(client), TERMINATOR);
}

void trap_EA_Walk(int client)
{
    host::syscall(BOTLIB_EA_WALK, ARG_INT(client), TERMINATOR);
}

void trap_EA_MoveUp(int client)
{
    host::syscall(BOTLIB_EA_MOVE_UP, ARG_INT(client), TERMINATOR);
}

void trap_EA_MoveDown(int client)
{
    host::syscall(BOTLIB_EA_MOVE_DOWN, ARG_INT(client), TERMINATOR);
}

void trap_EA_MoveForward(int client)
{
    host::syscall(BOTLIB_EA_MOVE_FORWARD, ARG_INT(client), TERMINATOR);
}

void trap_EA_MoveBack(int client)
{
    host::syscall(BOTLIB_EA_MOVE_BACK, ARG_INT(client), TERMINATOR);
}

void trap_EA_MoveLeft(int client)
{
    host::syscall(BOTLIB_EA_MOVE_LEFT, ARG_INT(client), TERMINATOR);
}

void trap_EA_MoveRight(int client)
{
    host::syscall(BOTLIB_EA_MOVE_RIGHT, ARG_INT(client), TERMINATOR);
}

// Direction and speed travel separately: dir as the address of three floats, speed as a bit
// pattern. Sent through ARG_INT, a speed of 127.5 would arrive as the integer 127, which is not a
// valid pattern for that float.
void trap_EA_Move(int client, vec3_t dir, float speed)
{
    host::syscall(BOTLIB_EA_MOVE, ARG_INT(client), ARG_PTR(dir), PASSFLOAT(speed), TERMINATOR);
}

void trap_EA_View(int client, vec3_t viewangles)
{
    host::syscall(BOTLIB_EA_VIEW, ARG_INT(client), ARG_PTR(viewangles), TERMINATOR);
}

void trap_EA_Prone(int client)
{
    host::syscall(BOTLIB_EA_PRONE, ARG_INT(client), TERMINATOR);
}

// Takes the same thinktime as trap_EA_GetInput, in seconds as a float, so a frame of 50 ms is
// 0.05f. Through ARG_INT it would become 0.
void trap_EA_EndRegular(int client, float thinktime)
{
    host::syscall(BOTLIB_EA_END_REGULAR, ARG_INT(client), PASSFLOAT(thinktime), TERMINATOR);
}

// Copies the gathered input into input, an untyped structure whose layout has to match the host's.
// Read it before trap_EA_ResetInput, which starts the next round of gathering.
void trap_EA_GetInput(int client, float thinktime, void* input)
{
    host::syscall(BOTLIB_EA_GET_INPUT, ARG_INT(client), PASSFLOAT(thinktime), ARG_PTR(input),
                  TERMINATOR);
}

void trap_EA_ResetInput(int client, void* init)
{
    host::syscall(BOTLIB_EA_RESET_INPUT, ARG_INT(client), ARG_PTR(init), TERMINATOR);
}

// The return value is the handle that the trap_Characteristic_ calls take as character. Check it
// before use, and release it with trap_BotFreeCharacter.
int trap_BotLoadCharacter(char* charfile, int skill)
{
    return RESULT_INT(
        host::syscall(BOTLIB_AI_LOAD_CHARACTER, ARG_PTR(charfile), ARG_INT(skill), TERMINATOR));
}

void trap_BotFreeCharacter(int character)
{
    host::syscall(BOTLIB_AI_FREE_CHARACTER, ARG_INT(character), TERMINATOR);
}

float trap_Characteristic_Float(int character, int index)
{
    return RESULT_FLOAT(host::syscall(BOTLIB_AI_CHARACTERISTIC_FLOAT, ARG_INT(character),
                                      ARG_INT(index), TERMINATOR));
}

// The bounds are floats and need PASSFLOAT each: limits of 0.1 and 0.9 sent through ARG_INT would
// both arrive as 0. The result is kept between min and max.
float trap_Characteristic_BFloat(int character, int index, float min, float max)
{
    return RESULT_FLOAT(host::syscall(BOTLIB_AI_CHARACTERISTIC_BFLOAT, ARG_INT(character),
                                      ARG_INT(index), PASSFLOAT(min), PASSFLOAT(max), TERMINATOR));
}

int trap_Characteristic_Integer(int character, int index)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_CHARACTERISTIC_INTEGER, ARG_INT(character),
                                    ARG_INT(index), TERMINATOR));
}

// The integer form of trap_Characteristic_BFloat. Its bounds are real integers, so ARG_INT is
// right here.
int trap_Characteristic_BInteger(int character, int index, int min, int max)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_CHARACTERISTIC_BINTEGER, ARG_INT(character),
                                    ARG_INT(index), ARG_INT(min), ARG_INT(max), TERMINATOR));
}

// Returns no status, so a caller that must notice a missing string has to prepare buf before the
// call and look at it afterwards.
void trap_Characteristic_String(int character, int index, char* buf, int size)
{
    host::syscall(BOTLIB_AI_CHARACTERISTIC_STRING, ARG_INT(character), ARG_INT(index), ARG_PTR(buf),
                  ARG_INT(size), TERMINATOR);
}

// The handle returned here is the chatstate argument of the chat calls that follow. Pair it with
// trap_BotFreeChatState.
int trap_BotAllocChatState(void)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_ALLOC_CHAT_STATE, TERMINATOR));
}

void trap_BotFreeChatState(int handle)
{
    host::syscall(BOTLIB_AI_FREE_CHAT_STATE, ARG_INT(handle), TERMINATOR);
}

void trap_BotQueueConsoleMessage(int chatstate, int type, char* message)
{
    host::syscall(BOTLIB_AI_QUEUE_CONSOLE_MESSAGE, ARG_INT(chatstate), ARG_INT(type),
                  ARG_PTR(message), TERMINATOR);
}

// handle names one message in the queue and is the value trap_BotNextConsoleMessage returned; it
// is not a chat state handle, though both are plain ints.
void trap_BotRemoveConsoleMessage(int chatstate, int handle)
{
    host::syscall(BOTLIB_AI_REMOVE_CONSOLE_MESSAGE, ARG_INT(chatstate), ARG_INT(handle),
                  TERMINATOR);
}

// Reads the next message into cm but leaves it in the queue. A loop that empties the queue has to
// call trap_BotRemoveConsoleMessage with the returned handle, or it gets the same message again. 0
// means the queue is empty.
int trap_BotNextConsoleMessage(int chatstate, void* cm)
{
    return RESULT_INT(
        host::syscall(BOTLIB_AI_NEXT_CONSOLE_MESSAGE, ARG_INT(chatstate), ARG_PTR(cm), TERMINATOR));
}

int trap_BotNumConsoleMessages(int chatstate)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_NUM_CONSOLE_MESSAGE, ARG_INT(chatstate), TERMINATOR));
}

// The eight variables are told apart by position, so all of them are sent, null ones included;
// dropping one would shift those after it. The message is only composed here, and
// trap_BotGetChatMessage fetches it.
void trap_BotInitialChat(int chatstate, char* type, int mcontext, char* var0, char* var1,
                         char* var2, char* var3, char* var4, char* var5, char* var6, char* var7)
{
    host::syscall(BOTLIB_AI_INITIAL_CHAT, ARG_INT(chatstate), ARG_PTR(type), ARG_INT(mcontext),
                  ARG_PTR(var0), ARG_PTR(var1), ARG_PTR(var2), ARG_PTR(var3), ARG_PTR(var4),
                  ARG_PTR(var5), ARG_PTR(var6), ARG_PTR(var7), TERMINATOR);
}

// Two contexts come before the variables, where trap_BotInitialChat has one, so the argument lists
// can't be swapped. The result tells whether a reply was found.
int trap_BotReplyChat(int chatstate, char* message, int mcontext, int vcontext, char* var0,
                      char* var1, char* var2, char* var3, char* var4, char* var5, char* var6,
                      char* var7)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_REPLY_CHAT, ARG_INT(chatstate), ARG_PTR(message),
                                    ARG_INT(mcontext), ARG_INT(vcontext), ARG_PTR(var0),
                                    ARG_PTR(var1), ARG_PTR(var2), ARG_PTR(var3), ARG_PTR(var4),
                                    ARG_PTR(var5), ARG_PTR(var6), ARG_PTR(var7), TERMINATOR));
}

int trap_BotChatLength(int chatstate)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_CHAT_LENGTH, ARG_INT(chatstate), TERMINATOR));
}

void trap_BotEnterChat(int chatstate, int client, int sendto)
{
    (void)chatstate;
    (void)client;
    (void)sendto;
}

int trap_StringContains(char* str1, char* str2, int casesensitive)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_STRING_CONTAINS, ARG_PTR(str1), ARG_PTR(str2),
                                    ARG_INT(casesensitive), TERMINATOR));
}

// context is a set of bits and goes through ARG_ULONG, which fills with zeros. A context of
// 0x80000000 stays positive here, while the int contexts of trap_BotReplyChat would be
// sign-extended.
int trap_BotFindMatch(char* str, void* match, unsigned long context)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_FIND_MATCH, ARG_PTR(str), ARG_PTR(match),
                                    ARG_ULONG(context), TERMINATOR));
}

// match must have been filled by a successful trap_BotFindMatch; variable selects which captured
// part is copied into buf.
void trap_BotMatchVariable(void* match, int variable, char* buf, int size)
{
    host::syscall(BOTLIB_AI_MATCH_VARIABLE, ARG_PTR(match), ARG_INT(variable), ARG_PTR(buf),
                  ARG_INT(size), TERMINATOR);
}

// Rewrites the string in place, so it must be a writable buffer and not a literal.
void trap_UnifyWhiteSpaces(char* string)
{
    host::syscall(BOTLIB_AI_UNIFY_WHITE_SPACES, ARG_PTR(string), TERMINATOR);
}

// Also edits in place, but a synonym can be longer than the word it replaces. No capacity is
// passed, so the buffer needs spare room beyond the current text.
void trap_BotReplaceSynonyms(char* string, unsigned long context)
{
    host::syscall(BOTLIB_AI_REPLACE_SYNONYMS, ARG_PTR(string), ARG_ULONG(context), TERMINATOR);
}

int trap_BotLoadChatFile(int chatstate, char* chatfile, char* chatname)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_LOAD_CHAT_FILE, ARG_INT(chatstate), ARG_PTR(chatfile),
                                    ARG_PTR(chatname), TERMINATOR));
}

void trap_BotSetChatGender(int chatstate, int gender)
{
    host::syscall(BOTLIB_AI_SET_CHAT_GENDER, ARG_INT(chatstate), ARG_INT(gender), TERMINATOR);
}

void trap_BotSetChatName(int chatstate, char* name)
{
    host::syscall(BOTLIB_AI_SET_CHAT_NAME, ARG_INT(chatstate), ARG_PTR(name), TERMINATOR);
}

// goalstate is the handle from trap_BotAllocGoalState, as in the goal calls below. This resets the
// state and keeps the handle; trap_BotFreeGoalState is what ends it.
void trap_BotResetGoalState(int goalstate)
{
    host::syscall(BOTLIB_AI_RESET_GOAL_STATE, ARG_INT(goalstate), TERMINATOR);
}

void trap_BotResetAvoidGoals(int goalstate)
{
    host::syscall(BOTLIB_AI_RESET_AVOID_GOALS, ARG_INT(goalstate), TERMINATOR);
}

void trap_BotPushGoal(int goalstate, void* goal)
{
    host::syscall(BOTLIB_AI_PUSH_GOAL, ARG_INT(goalstate), ARG_PTR(goal), TERMINATOR);
}

// Removes the top goal without returning it. Read it first with trap_BotGetTopGoal if it is still
// needed.
void trap_BotPopGoal(int goalstate)
{
    host::syscall(BOTLIB_AI_POP_GOAL, ARG_INT(goalstate), TERMINATOR);
}

// Clears the goal stack alone; goals being avoided are a separate list, cleared by
// trap_BotResetAvoidGoals.
void trap_BotEmptyGoalStack(int goalstate)
{
    host::syscall(BOTLIB_AI_EMPTY_GOAL_STACK, ARG_INT(goalstate), TERMINATOR);
}

void trap_BotDumpAvoidGoals(int goalstate)
{
    host::syscall(BOTLIB_AI_DUMP_AVOID_GOALS, ARG_INT(goalstate), TERMINATOR);
}

void trap_BotDumpGoalStack(int goalstate)
{
    host::syscall(BOTLIB_AI_DUMP_GOAL_STACK, ARG_INT(goalstate), TERMINATOR);
}

// Takes the goal's number and no goal state, so the name does not depend on which bot asks.
void trap_BotGoalName(int number, char* name, int size)
{
    host::syscall(BOTLIB_AI_GOAL_NAME, ARG_INT(number), ARG_PTR(name), ARG_INT(size), TERMINATOR);
}

int trap_BotGetTopGoal(int goalstate, void* goal)
{
    return RESULT_INT(
        host::syscall(BOTLIB_AI_GET_TOP_GOAL, ARG_INT(goalstate), ARG_PTR(goal), TERMINATOR));
}

// Looks one below the top of the stack without popping. The result is false when there is no such
// goal, and then goal should not be used.
int trap_BotGetSecondGoal(int goalstate, void* goal)
{
    return RESULT_INT(
        host::syscall(BOTLIB_AI_GET_SECOND_GOAL, ARG_INT(goalstate), ARG_PTR(goal), TERMINATOR));
}

// inventory is passed without a length, so the array must be as long as the item weights index
// into it.
int trap_BotChooseLTGItem(int goalstate, vec3_t origin, int* inventory, int travelflags)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_CHOOSE_LTG_ITEM, ARG_INT(goalstate), ARG_PTR(origin),
                                    ARG_PTR(inventory), ARG_INT(travelflags), TERMINATOR));
}

// Extends trap_BotChooseLTGItem with ltg, the long-term goal to keep in mind, and maxtime, a float
// that limits the detour and so needs PASSFLOAT.
int trap_BotChooseNBGItem(int goalstate, vec3_t origin, int* inventory, int travelflags, void* ltg,
                          float maxtime)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_CHOOSE_NBG_ITEM, ARG_INT(goalstate), ARG_PTR(origin),
                                    ARG_PTR(inventory), ARG_INT(travelflags), ARG_PTR(ltg),
                                    PASSFLOAT(maxtime), TERMINATOR));
}

int trap_BotTouchingGoal(vec3_t origin, void* goal)
{
    return RESULT_INT(
        host::syscall(BOTLIB_AI_TOUCHING_GOAL, ARG_PTR(origin), ARG_PTR(goal), TERMINATOR));
}

int trap_BotItemGoalInVisButNotVisible(int viewer, vec3_t eye, vec3_t viewangles, void* goal)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_ITEM_GOAL_IN_VIS_BUT_NOT_VISIBLE, ARG_INT(viewer),
                                    ARG_PTR(eye), ARG_PTR(viewangles), ARG_PTR(goal), TERMINATOR));
}

// The result can be passed back as index to find the next item of the same name; a negative value
// ends the search.
int trap_BotGetLevelItemGoal(int index, char* classname, void* goal)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_GET_LEVEL_ITEM_GOAL, ARG_INT(index),
                                    ARG_PTR(classname), ARG_PTR(goal), TERMINATOR));
}

// The remaining time is a float, so it has to be read with RESULT_FLOAT, unlike the neighbouring
// calls that return ints.
float trap_BotAvoidGoalTime(int goalstate, int number)
{
    return RESULT_FLOAT(
        host::syscall(BOTLIB_AI_AVOID_GOAL_TIME, ARG_INT(goalstate), ARG_INT(number), TERMINATOR));
}

// Builds the list of level items for the whole bot library, which is why no handle is passed. It
// has to run before trap_BotUpdateEntityItems, which keeps that list up to date with the entities.
void trap_BotInitLevelItems(void)
{
    host::syscall(BOTLIB_AI_INIT_LEVEL_ITEMS, TERMINATOR);
}

void trap_BotUpdateEntityItems(void)
{
    host::syscall(BOTLIB_AI_UPDATE_ENTITY_ITEMS, TERMINATOR);
}

// The weights belong to one goal state, so each bot's state loads its own. trap_BotFreeItemWeights
// drops them without freeing the state.
int trap_BotLoadItemWeights(int goalstate, char* filename)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_LOAD_ITEM_WEIGHTS, ARG_INT(goalstate),
                                    ARG_PTR(filename), TERMINATOR));
}

void trap_BotFreeItemWeights(int goalstate)
{
    host::syscall(BOTLIB_AI_FREE_ITEM_WEIGHTS, ARG_INT(goalstate), TERMINATOR);
}

void trap_BotSaveGoalFuzzyLogic(int goalstate, char* filename)
{
    host::syscall(BOTLIB_AI_SAVE_GOAL_FUZZY_LOGIC, ARG_INT(goalstate), ARG_PTR(filename),
                  TERMINATOR);
}

// Takes a number from the caller, unlike the calls that allocate chat, move and weapon states. The
// return value, and not that number, is the handle for later calls.
int trap_BotAllocGoalState(int state)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_ALLOC_GOAL_STATE, ARG_INT(state), TERMINATOR));
}

void trap_BotFreeGoalState(int handle)
{
    host::syscall(BOTLIB_AI_FREE_GOAL_STATE, ARG_INT(handle), TERMINATOR);
}

void trap_BotResetMoveState(int movestate)
{
    host::syscall(BOTLIB_AI_RESET_MOVE_STATE, ARG_INT(movestate), TERMINATOR);
}

// The outcome comes back through result, placed ahead of the handle, so the function itself
// returns nothing. The structure behind it must match the host's layout.
void trap_BotMoveToGoal(void* result, int movestate, void* goal, int travelflags)
{
    host::syscall(BOTLIB_AI_MOVE_TO_GOAL, ARG_PTR(result), ARG_INT(movestate), ARG_PTR(goal),
                  ARG_INT(travelflags), TERMINATOR);
}

// The result tells whether the move could be made, which a caller needs to know to try another
// direction. type is a set of movement flags.
int trap_BotMoveInDirection(int movestate, vec3_t dir, float speed, int type)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_MOVE_IN_DIRECTION, ARG_INT(movestate), ARG_PTR(dir),
                                    PASSFLOAT(speed), ARG_INT(type), TERMINATOR));
}

void trap_BotResetAvoidReach(int movestate)
{
    host::syscall(BOTLIB_AI_RESET_AVOID_REACH, ARG_INT(movestate), TERMINATOR);
}

// Narrower than trap_BotResetAvoidReach: it concerns only the last avoided reachability and not
// the whole list.
void trap_BotResetLastAvoidReach(int movestate)
{
    host::syscall(BOTLIB_AI_RESET_LAST_AVOID_REACH, ARG_INT(movestate), TERMINATOR);
}

int trap_BotReachabilityArea(vec3_t origin, int testground)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_REACHABILITY_AREA, ARG_PTR(origin),
                                    ARG_INT(testground), TERMINATOR));
}

// target is filled by the host and is meaningful only when the result is nonzero. lookahead is a
// distance in float, hence PASSFLOAT.
int trap_BotMovementViewTarget(int movestate, void* goal, int travelflags, float lookahead,
                               vec3_t target)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_MOVEMENT_VIEW_TARGET, ARG_INT(movestate),
                                    ARG_PTR(goal), ARG_INT(travelflags), PASSFLOAT(lookahead),
                                    ARG_PTR(target), TERMINATOR));
}

int trap_BotAllocMoveState(void)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_ALLOC_MOVE_STATE, TERMINATOR));
}

void trap_BotFreeMoveState(int handle)
{
    host::syscall(BOTLIB_AI_FREE_MOVE_STATE, ARG_INT(handle), TERMINATOR);
}

// initmove carries the bot's current position and movement into the state, so it has to be
// refreshed and sent before trap_BotMoveToGoal uses the same handle.
void trap_BotInitMoveState(int handle, void* initmove)
{
    host::syscall(BOTLIB_AI_INIT_MOVE_STATE, ARG_INT(handle), ARG_PTR(initmove), TERMINATOR);
}

void trap_BotInitAvoidReach(int handle)
{
    host::syscall(BOTLIB_AI_INIT_AVOID_REACH, ARG_INT(handle), TERMINATOR);
}

// Returns a weapon number, which can go on to trap_BotGetWeaponInfo or trap_EA_SelectWeapon.
// inventory has no length argument, as in trap_BotChooseLTGItem.
int trap_BotChooseBestFightWeapon(int weaponstate, int* inventory)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_CHOOSE_BEST_FIGHT_WEAPON, ARG_INT(weaponstate),
                                    ARG_PTR(inventory), TERMINATOR));
}

void trap_BotGetWeaponInfo(int weaponstate, int weapon, void* weaponinfo)
{
    host::syscall(BOTLIB_AI_GET_WEAPON_INFO, ARG_INT(weaponstate), ARG_INT(weapon),
                  ARG_PTR(weaponinfo), TERMINATOR);
}

// A nonzero result is an error code here and not a sign of success, so test it against the host's
// no-error value.
int trap_BotLoadWeaponWeights(int weaponstate, char* filename)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_LOAD_WEAPON_WEIGHTS, ARG_INT(weaponstate),
                                    ARG_PTR(filename), TERMINATOR));
}

int trap_BotAllocWeaponState(void)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_ALLOC_WEAPON_STATE, TERMINATOR));
}

void trap_BotFreeWeaponState(int weaponstate)
{
    host::syscall(BOTLIB_AI_FREE_WEAPON_STATE, ARG_INT(weaponstate), TERMINATOR);
}

void trap_BotResetWeaponState(int weaponstate)
{
    host::syscall(BOTLIB_AI_RESET_WEAPON_STATE, ARG_INT(weaponstate), TERMINATOR);
}

// ranks is an array of numranks floats and goes by address. The three chosen indices come back
// through parent1, parent2 and child, valid only if the result is nonzero.
int trap_GeneticParentsAndChildSelection(int numranks, float* ranks, int* parent1, int* parent2,
                                         int* child)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_GENETIC_PARENTS_AND_CHILD_SELECTION,
                                    ARG_INT(numranks), ARG_PTR(ranks), ARG_PTR(parent1),
                                    ARG_PTR(parent2), ARG_PTR(child), TERMINATOR));
}

// The three arguments are goal state handles, not the indices that
// trap_GeneticParentsAndChildSelection returns; those must first be mapped to the bots' states.
// child is the one overwritten.
void trap_BotInterbreedGoalFuzzyLogic(int parent1, int parent2, int child)
{
    host::syscall(BOTLIB_AI_INTERBREED_GOAL_FUZZY_LOGIC, ARG_INT(parent1), ARG_INT(parent2),
                  ARG_INT(child), TERMINATOR);
}

void trap_BotMutateGoalFuzzyLogic(int goalstate, float range)
{
    host::syscall(BOTLIB_AI_MUTATE_GOAL_FUZZY_LOGIC, ARG_INT(goalstate),
                  ARG_INT(VKR_TruncateNativeInteger(range)), TERMINATOR);
}

// Steps through the camp spots: start with 0 and pass each result back as num until 0 is returned.
int trap_BotGetNextCampSpotGoal(int num, void* goal)
{
    return RESULT_INT(
        host::syscall(BOTLIB_AI_GET_NEXT_CAMP_SPOT_GOAL, ARG_INT(num), ARG_PTR(goal), TERMINATOR));
}

int trap_BotGetMapLocationGoal(char* name, void* goal)
{
    return RESULT_INT(
        host::syscall(BOTLIB_AI_GET_MAP_LOCATION_GOAL, ARG_PTR(name), ARG_PTR(goal), TERMINATOR));
}

// Tells how many messages exist for type, so a caller can skip trap_BotInitialChat when there are
// none.
int trap_BotNumInitialChats(int chatstate, char* type)
{
    return RESULT_INT(
        host::syscall(BOTLIB_AI_NUM_INITIAL_CHATS, ARG_INT(chatstate), ARG_PTR(type), TERMINATOR));
}

// Fetches the message composed by trap_BotInitialChat or trap_BotReplyChat, so one of those has to
// come first on the same chatstate.
void trap_BotGetChatMessage(int chatstate, char* buf, int size)
{
    host::syscall(BOTLIB_AI_GET_CHAT_MESSAGE, ARG_INT(chatstate), ARG_PTR(buf), ARG_INT(size),
                  TERMINATOR);
}

// Removes a single goal by number, where trap_BotResetAvoidGoals clears the whole list.
void trap_BotRemoveFromAvoidGoals(int goalstate, int number)
{
    host::syscall(BOTLIB_AI_REMOVE_FROM_AVOID_GOALS, ARG_INT(goalstate), ARG_INT(number),
                  TERMINATOR);
}

int trap_BotPredictVisiblePosition(vec3_t origin, int areanum, void* goal, int travelflags,
                                   vec3_t target)
{
    return RESULT_INT(host::syscall(BOTLIB_AI_PREDICT_VISIBLE_POSITION, ARG_PTR(origin),
                                    ARG_INT(areanum), ARG_PTR(goal), ARG_INT(travelflags),
                                    ARG_PTR(target), TERMINATOR));
}

// Returns a handle for the trap_PC_ token calls, or 0 if the source could not be loaded. Release
// it with trap_PC_FreeSource on every way out, error paths included.
int trap_PC_LoadSource(const char* filename)
{
    return RESULT_INT(host::syscall(BOTLIB_PC_LOAD_SOURCE, ARG_PTR(filename), TERMINATOR));
}

int trap_PC_FreeSource(int handle)
{
    return RESULT_INT(host::syscall(BOTLIB_PC_FREE_SOURCE, ARG_INT(handle), TERMINATOR));
}

// Each call moves one token forward. 0 means that no token was read, so pc_token must not be used
// then and a reading loop ends.
int trap_PC_ReadToken(int handle, pc_token_t* pc_token)
{
    return RESULT_INT(
        host::syscall(BOTLIB_PC_READ_TOKEN, ARG_INT(handle), ARG_PTR(pc_token), TERMINATOR));
}

// No capacity is passed for filename, so the buffer must be large enough for the longest path the
// host may write.
int trap_PC_SourceFileAndLine(int handle, char* filename, int* line)
{
    return RESULT_INT(host::syscall(BOTLIB_PC_SOURCE_FILE_AND_LINE, ARG_INT(handle),
                                    ARG_PTR(filename), ARG_PTR(line), TERMINATOR));
}

// Puts the last token back, so the next trap_PC_ReadToken returns it again. This allows looking
// one token ahead.
int trap_PC_UnReadToken(int handle)
{
    return RESULT_INT(host::syscall(BOTLIB_PC_UNREAD_TOKEN, ARG_INT(handle), TERMINATOR));
}

void trap_PbStat(int clientNum, char* category, char* values)
{
    host::syscall(PB_STAT_REPORT, ARG_INT(clientNum), ARG_PTR(category), ARG_PTR(values),
                  TERMINATOR);
}

// The length is given explicitly, so the data may contain zero bytes and need not end with one.
void trap_SendMessage(int clientNum, char* buf, int buflen)
{
    host::syscall(G_SENDMESSAGE, ARG_INT(clientNum), ARG_PTR(buf), ARG_INT(buflen), TERMINATOR);
}

messageStatus_t trap_MessageStatus(int clientNum)
{
    // C++ does not turn an int into an enumeration by itself, so the result is first cut to 32
    // bits and then cast.
    return (messageStatus_t)RESULT_INT(
        host::syscall(G_MESSAGESTATUS, ARG_INT(clientNum), TERMINATOR));
}

// A text the host cannot take whole is not sent; the log keeps it instead.
void trap_SendServerCommand(int clientNum, const char* text)
{
    // The comparison is >= because the closing zero needs a place too: the longest text sent has
    // SERVER_COMMAND_CHARS - 1 characters. text must not be null, since strlen reads it first.
    if (strlen(text) >= SERVER_COMMAND_CHARS)
    {
        // The 1022 is plain text in the message and does not follow SERVER_COMMAND_CHARS, so a
        // change to the limit means changing it by hand.
        G_LogPrintf("%s: trap_SendServerCommand( %d, ... ) length exceeds 1022.\n", GAME_NAME,
                    clientNum);
        // The text is an argument to %s and not the format itself, so percent signs inside it are
        // logged as they stand.
        G_LogPrintf("%s: text [%s]\n", GAME_NAME, text);
        return;
    }
    host::syscall(G_SEND_SERVER_COMMAND, ARG_INT(clientNum), ARG_PTR(text), TERMINATOR);
}
