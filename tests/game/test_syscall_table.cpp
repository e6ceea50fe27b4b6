// Every wrapper of the host-call table reaches the host with its number, its
// arguments in order (signed values sign-extended, floats as their bit
// patterns) and the terminator at the position the table implies.
#include <gtest/gtest.h>

#include <cstring>

#include "g_print.h"
#include "g_syscalls.h"
#include "syscall_recorder.h"

namespace
{
// Calls the host-call wrappers against a recording host and compares what arrives with a
// hand-written list of cases. A case makes one wrapper call with marker arguments and states the
// number and arguments the host should see; its ResultKind says how the prepared host result must
// come back. The main loop clears the record, sets the result, makes the call and then reads the
// record, in that order. A second loop compares the case list with the table, so neither can grow
// alone. Later tests cover arguments that are changed, calls that are dropped and the length limit
// of server commands.
enum ResultKind
{
    // The lambda returns a dummy 0.0 after the call, and the main loop does not look at the
    // result.
    RESULT_VOID,
    // The host's answer must come back as the int 7. The lambda widens it to double so that all
    // cases share one function type; an int fits in a double without loss, so the comparison can
    // be exact.
    RESULT_INT,
    // The low 32 bits of the host's answer are the bit pattern of a float and must be
    // reinterpreted, not converted. A numeric conversion of the pattern of 2.5 would give
    // 1075838976 instead.
    RESULT_FLOAT
};

// distinct addresses to pass as pointer arguments
unsigned char scratch[64 * 16];
// Returns the address that stands for pointer argument number i. The cases pass slot(i) at
// position i, so two swapped pointers show up as wrong values in the record. Valid values of i are
// 0 to 63; the longest pointer list here goes up to 11. The memory is zero at start, so a slot
// read as text, as trap_Printf and trap_Error may need, is an empty string.
void* slot(int i)
{
    // The step of 16 bytes keeps the addresses apart; slot(2) is 32 bytes into the array.
    return &scratch[i * 16];
}

// One row of the list: how to make the call and what must arrive at the host. The rows are filled
// by position, so the order of the fields is part of the list's format, and a new field belongs at
// the end or has to be added to the rows.
struct WrapperCase
{
    // Used to label failures, since the cases all run through the same lines of the main loop.
    const char* name;
    // Written as a plain number rather than taken from the header's constants, so that a changed
    // constant makes the test fail. A number may occur twice: trap_Trace and trap_TraceNoEnts both
    // use 26, the capsule pair uses 45, and trap_BotLibDefine and trap_PC_AddGlobalDefine both use
    // 204.
    int number;
    // Has to match the wrapper's return type. It decides both which bits the host is told to
    // return and which check is made afterwards.
    ResultKind result;
    // A plain function pointer, so the lambdas in the list cannot capture anything; they get their
    // addresses from slot() and write their numbers out. The return type is double because it
    // holds both an int and a float exactly, which spares a separate function type for each result
    // kind.
    double (*call)();
    // What the host must receive, without the terminator, in the width of a pointer. Its length is
    // also compared with the argument count in the table. A negative int must arrive
    // sign-extended: on a 64-bit machine -1001 is 0xfffffffffffffc17, whereas a zero-extended
    // value would be 4294966295 and fail. Missing and surplus arguments fail as well, since the
    // whole vector is compared.
    std::vector<intptr_t> expected;
};

// The list sits in a function so that it is built on first use, inside a running test, and not
// during program start. Both loops call this and see the same object. To add a wrapper, add a row
// here; the coverage test further down fails until its table number has one.
const std::vector<WrapperCase>& wrapperCases()
{
    // Integers follow a pattern: position i holds 1000 + i if i is even and -(1000 + i) if odd, so
    // position 3 is -1003, and a swapped or unsigned argument shows. A float is 1.0, expected as
    // 1065353216; where two stand together the second is -1.0, expected as -1082130432. Some rows
    // differ on purpose: the NoEnts traces pass 5 and expect -2, trap_BotMutateGoalFuzzyLogic
    // passes 2.9 and expects 2, and the unsigned long 0xfffffff0 must arrive without sign
    // extension, as 4294967280 on 64-bit.
    static const std::vector<WrapperCase> cases = {
    {"trap_Printf", 0, RESULT_VOID, [] { trap_Printf(reinterpret_cast<const char*>(slot(0))); return 0.0; }, {(intptr_t)slot(0)}},
    {"trap_Error", 1, RESULT_VOID, [] { trap_Error(reinterpret_cast<const char*>(slot(0))); return 0.0; }, {(intptr_t)slot(0)}},
    {"trap_Milliseconds", 2, RESULT_INT, [] { return (double)trap_Milliseconds(); }, {}},
    {"trap_Cvar_Register", 3, RESULT_VOID, [] { trap_Cvar_Register(reinterpret_cast<vmCvar_t*>(slot(0)), reinterpret_cast<const char*>(slot(1)), reinterpret_cast<const char*>(slot(2)), -1003); return 0.0; }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)-1003}},
    {"trap_Cvar_Update", 4, RESULT_VOID, [] { trap_Cvar_Update(reinterpret_cast<vmCvar_t*>(slot(0))); return 0.0; }, {(intptr_t)slot(0)}},
    {"trap_Cvar_Set", 5, RESULT_VOID, [] { trap_Cvar_Set(reinterpret_cast<const char*>(slot(0)), reinterpret_cast<const char*>(slot(1))); return 0.0; }, {(intptr_t)slot(0), (intptr_t)slot(1)}},
    {"trap_Cvar_VariableIntegerValue", 6, RESULT_INT, [] { return (double)trap_Cvar_VariableIntegerValue(reinterpret_cast<const char*>(slot(0))); }, {(intptr_t)slot(0)}},
    {"trap_Cvar_VariableStringBuffer", 7, RESULT_VOID, [] { trap_Cvar_VariableStringBuffer(reinterpret_cast<const char*>(slot(0)), reinterpret_cast<char*>(slot(1)), 1002); return 0.0; }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_Cvar_LatchedVariableStringBuffer", 8, RESULT_VOID, [] { trap_Cvar_LatchedVariableStringBuffer(reinterpret_cast<const char*>(slot(0)), reinterpret_cast<char*>(slot(1)), 1002); return 0.0; }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_Argc", 9, RESULT_INT, [] { return (double)trap_Argc(); }, {}},
    {"trap_Argv", 10, RESULT_VOID, [] { trap_Argv(1000, reinterpret_cast<char*>(slot(1)), 1002); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_FS_FOpenFile", 11, RESULT_INT, [] { return (double)trap_FS_FOpenFile(reinterpret_cast<const char*>(slot(0)), reinterpret_cast<fileHandle_t*>(slot(1)), FS_APPEND_SYNC); }, {(intptr_t)slot(0), (intptr_t)slot(1), 3}},
    {"trap_FS_Read", 12, RESULT_VOID, [] { trap_FS_Read(reinterpret_cast<void*>(slot(0)), -1001, 1002); return 0.0; }, {(intptr_t)slot(0), (intptr_t)-1001, (intptr_t)1002}},
    {"trap_FS_Write", 13, RESULT_INT, [] { return (double)trap_FS_Write(reinterpret_cast<const void*>(slot(0)), -1001, 1002); }, {(intptr_t)slot(0), (intptr_t)-1001, (intptr_t)1002}},
    {"trap_FS_Rename", 14, RESULT_INT, [] { return (double)trap_FS_Rename(reinterpret_cast<const char*>(slot(0)), reinterpret_cast<const char*>(slot(1))); }, {(intptr_t)slot(0), (intptr_t)slot(1)}},
    {"trap_FS_FCloseFile", 15, RESULT_VOID, [] { trap_FS_FCloseFile(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_SendConsoleCommand", 16, RESULT_VOID, [] { trap_SendConsoleCommand(1000, reinterpret_cast<const char*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_LocateGameData", 17, RESULT_VOID, [] { trap_LocateGameData(reinterpret_cast<gentity_t*>(slot(0)), -1001, 1002, reinterpret_cast<playerState_t*>(slot(3)), 1004); return 0.0; }, {(intptr_t)slot(0), (intptr_t)-1001, (intptr_t)1002, (intptr_t)slot(3), (intptr_t)1004}},
    {"trap_DropClient", 18, RESULT_VOID, [] { trap_DropClient(1000, reinterpret_cast<const char*>(slot(1)), 1002); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_SetConfigstring", 20, RESULT_VOID, [] { trap_SetConfigstring(1000, reinterpret_cast<const char*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_GetConfigstring", 21, RESULT_VOID, [] { trap_GetConfigstring(1000, reinterpret_cast<char*>(slot(1)), 1002); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_GetUserinfo", 22, RESULT_VOID, [] { trap_GetUserinfo(1000, reinterpret_cast<char*>(slot(1)), 1002); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_SetUserinfo", 23, RESULT_VOID, [] { trap_SetUserinfo(1000, reinterpret_cast<const char*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_GetServerinfo", 24, RESULT_VOID, [] { trap_GetServerinfo(reinterpret_cast<char*>(slot(0)), -1001); return 0.0; }, {(intptr_t)slot(0), (intptr_t)-1001}},
    {"trap_SetBrushModel", 25, RESULT_VOID, [] { trap_SetBrushModel(reinterpret_cast<gentity_t*>(slot(0)), reinterpret_cast<const char*>(slot(1))); return 0.0; }, {(intptr_t)slot(0), (intptr_t)slot(1)}},
    {"trap_Trace", 26, RESULT_VOID, [] { trap_Trace(reinterpret_cast<trace_t*>(slot(0)), reinterpret_cast<const float*>(slot(1)), reinterpret_cast<const float*>(slot(2)), reinterpret_cast<const float*>(slot(3)), reinterpret_cast<const float*>(slot(4)), -1005, 1006); return 0.0; }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)slot(3), (intptr_t)slot(4), (intptr_t)-1005, (intptr_t)1006}},
    {"trap_TraceNoEnts", 26, RESULT_VOID, [] { trap_TraceNoEnts(reinterpret_cast<trace_t*>(slot(0)), reinterpret_cast<const float*>(slot(1)), reinterpret_cast<const float*>(slot(2)), reinterpret_cast<const float*>(slot(3)), reinterpret_cast<const float*>(slot(4)), 5, 1006); return 0.0; }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)slot(3), (intptr_t)slot(4), -2, (intptr_t)1006}},
    {"trap_PointContents", 27, RESULT_INT, [] { return (double)trap_PointContents(reinterpret_cast<const float*>(slot(0)), -1001); }, {(intptr_t)slot(0), (intptr_t)-1001}},
    {"trap_InPVS", 28, RESULT_INT, [] { return (double)trap_InPVS(reinterpret_cast<const float*>(slot(0)), reinterpret_cast<const float*>(slot(1))); }, {(intptr_t)slot(0), (intptr_t)slot(1)}},
    {"trap_InPVSIgnorePortals", 29, RESULT_INT, [] { return (double)trap_InPVSIgnorePortals(reinterpret_cast<const float*>(slot(0)), reinterpret_cast<const float*>(slot(1))); }, {(intptr_t)slot(0), (intptr_t)slot(1)}},
    {"trap_AdjustAreaPortalState", 30, RESULT_VOID, [] { trap_AdjustAreaPortalState(reinterpret_cast<gentity_t*>(slot(0)), -1001); return 0.0; }, {(intptr_t)slot(0), (intptr_t)-1001}},
    {"trap_AreasConnected", 31, RESULT_INT, [] { return (double)trap_AreasConnected(1000, -1001); }, {(intptr_t)1000, (intptr_t)-1001}},
    {"trap_LinkEntity", 32, RESULT_VOID, [] { trap_LinkEntity(reinterpret_cast<gentity_t*>(slot(0))); return 0.0; }, {(intptr_t)slot(0)}},
    {"trap_UnlinkEntity", 33, RESULT_VOID, [] { trap_UnlinkEntity(reinterpret_cast<gentity_t*>(slot(0))); return 0.0; }, {(intptr_t)slot(0)}},
    {"trap_EntitiesInBox", 34, RESULT_INT, [] { return (double)trap_EntitiesInBox(reinterpret_cast<const float*>(slot(0)), reinterpret_cast<const float*>(slot(1)), reinterpret_cast<int*>(slot(2)), -1003); }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)-1003}},
    {"trap_EntityContact", 35, RESULT_INT, [] { return (double)trap_EntityContact(reinterpret_cast<const float*>(slot(0)), reinterpret_cast<const float*>(slot(1)), reinterpret_cast<const gentity_t*>(slot(2))); }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)slot(2)}},
    {"trap_BotAllocateClient", 36, RESULT_INT, [] { return (double)trap_BotAllocateClient(1000); }, {(intptr_t)1000}},
    {"trap_BotFreeClient", 37, RESULT_VOID, [] { trap_BotFreeClient(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_GetUsercmd", 38, RESULT_VOID, [] { trap_GetUsercmd(1000, reinterpret_cast<usercmd_t*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_GetEntityToken", 39, RESULT_INT, [] { return (double)trap_GetEntityToken(reinterpret_cast<char*>(slot(0)), -1001); }, {(intptr_t)slot(0), (intptr_t)-1001}},
    {"trap_FS_GetFileList", 40, RESULT_INT, [] { return (double)trap_FS_GetFileList(reinterpret_cast<const char*>(slot(0)), reinterpret_cast<const char*>(slot(1)), reinterpret_cast<char*>(slot(2)), -1003); }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)-1003}},
    {"trap_DebugPolygonCreate", 41, RESULT_INT, [] { return (double)trap_DebugPolygonCreate(1000, -1001, reinterpret_cast<vec3_t*>(slot(2))); }, {(intptr_t)1000, (intptr_t)-1001, (intptr_t)slot(2)}},
    {"trap_DebugPolygonDelete", 42, RESULT_VOID, [] { trap_DebugPolygonDelete(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_RealTime", 43, RESULT_INT, [] { return (double)trap_RealTime(reinterpret_cast<ktime_t*>(slot(0))); }, {(intptr_t)slot(0)}},
    {"trap_SnapVector", 44, RESULT_VOID, [] { trap_SnapVector(reinterpret_cast<float*>(slot(0))); return 0.0; }, {(intptr_t)slot(0)}},
    {"trap_TraceCapsule", 45, RESULT_VOID, [] { trap_TraceCapsule(reinterpret_cast<trace_t*>(slot(0)), reinterpret_cast<const float*>(slot(1)), reinterpret_cast<const float*>(slot(2)), reinterpret_cast<const float*>(slot(3)), reinterpret_cast<const float*>(slot(4)), -1005, 1006); return 0.0; }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)slot(3), (intptr_t)slot(4), (intptr_t)-1005, (intptr_t)1006}},
    {"trap_TraceCapsuleNoEnts", 45, RESULT_VOID, [] { trap_TraceCapsuleNoEnts(reinterpret_cast<trace_t*>(slot(0)), reinterpret_cast<const float*>(slot(1)), reinterpret_cast<const float*>(slot(2)), reinterpret_cast<const float*>(slot(3)), reinterpret_cast<const float*>(slot(4)), 5, 1006); return 0.0; }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)slot(3), (intptr_t)slot(4), -2, (intptr_t)1006}},
    {"trap_EntityContactCapsule", 46, RESULT_INT, [] { return (double)trap_EntityContactCapsule(reinterpret_cast<const float*>(slot(0)), reinterpret_cast<const float*>(slot(1)), reinterpret_cast<const gentity_t*>(slot(2))); }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)slot(2)}},
    {"trap_GetTag", 47, RESULT_INT, [] { return (double)trap_GetTag(1000, -1001, reinterpret_cast<char*>(slot(2)), reinterpret_cast<orientation_t*>(slot(3))); }, {(intptr_t)1000, (intptr_t)-1001, (intptr_t)slot(2), (intptr_t)slot(3)}},
    {"trap_LoadTag", 48, RESULT_INT, [] { return (double)trap_LoadTag(reinterpret_cast<const char*>(slot(0))); }, {(intptr_t)slot(0)}},
    {"trap_RegisterSound", 49, RESULT_INT, [] { return (double)trap_RegisterSound(reinterpret_cast<const char*>(slot(0)), -1001); }, {(intptr_t)slot(0), (intptr_t)-1001}},
    {"trap_GetSoundLength", 50, RESULT_INT, [] { return (double)trap_GetSoundLength(1000); }, {(intptr_t)1000}},
    {"trap_BotLibSetup", 200, RESULT_INT, [] { return (double)trap_BotLibSetup(); }, {}},
    {"trap_BotLibShutdown", 201, RESULT_INT, [] { return (double)trap_BotLibShutdown(); }, {}},
    {"trap_BotLibVarSet", 202, RESULT_INT, [] { return (double)trap_BotLibVarSet(reinterpret_cast<char*>(slot(0)), reinterpret_cast<char*>(slot(1))); }, {(intptr_t)slot(0), (intptr_t)slot(1)}},
    {"trap_BotLibVarGet", 203, RESULT_INT, [] { return (double)trap_BotLibVarGet(reinterpret_cast<char*>(slot(0)), reinterpret_cast<char*>(slot(1)), 1002); }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_BotLibDefine", 204, RESULT_INT, [] { return (double)trap_BotLibDefine(reinterpret_cast<char*>(slot(0))); }, {(intptr_t)slot(0)}},
    {"trap_PC_AddGlobalDefine", 204, RESULT_INT, [] { return (double)trap_PC_AddGlobalDefine(reinterpret_cast<char*>(slot(0))); }, {(intptr_t)slot(0)}},
    {"trap_BotLibStartFrame", 205, RESULT_INT, [] { return (double)trap_BotLibStartFrame(1.0f); }, {1065353216}},
    {"trap_BotLibLoadMap", 206, RESULT_INT, [] { return (double)trap_BotLibLoadMap(reinterpret_cast<const char*>(slot(0))); }, {(intptr_t)slot(0)}},
    {"trap_BotLibUpdateEntity", 207, RESULT_INT, [] { return (double)trap_BotLibUpdateEntity(1000, reinterpret_cast<void*>(slot(1))); }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotLibTest", 208, RESULT_INT, [] { return (double)trap_BotLibTest(1000, reinterpret_cast<char*>(slot(1)), reinterpret_cast<float*>(slot(2)), reinterpret_cast<float*>(slot(3))); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)slot(3)}},
    {"trap_BotGetSnapshotEntity", 209, RESULT_INT, [] { return (double)trap_BotGetSnapshotEntity(1000, -1001); }, {(intptr_t)1000, (intptr_t)-1001}},
    {"trap_BotGetServerCommand", 210, RESULT_INT, [] { return (double)trap_BotGetServerCommand(1000, reinterpret_cast<char*>(slot(1)), 1002); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_BotUserCommand", 211, RESULT_VOID, [] { trap_BotUserCommand(1000, reinterpret_cast<usercmd_t*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_AAS_EntityInfo", 303, RESULT_VOID, [] { trap_AAS_EntityInfo(1000, reinterpret_cast<void*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_AAS_Initialized", 304, RESULT_INT, [] { return (double)trap_AAS_Initialized(); }, {}},
    {"trap_AAS_PresenceTypeBoundingBox", 305, RESULT_VOID, [] { trap_AAS_PresenceTypeBoundingBox(1000, reinterpret_cast<float*>(slot(1)), reinterpret_cast<float*>(slot(2))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2)}},
    {"trap_AAS_Time", 306, RESULT_FLOAT, [] { return (double)trap_AAS_Time(); }, {}},
    {"trap_AAS_PointAreaNum", 308, RESULT_INT, [] { return (double)trap_AAS_PointAreaNum(reinterpret_cast<float*>(slot(0))); }, {(intptr_t)slot(0)}},
    {"trap_AAS_TraceAreas", 309, RESULT_INT, [] { return (double)trap_AAS_TraceAreas(reinterpret_cast<float*>(slot(0)), reinterpret_cast<float*>(slot(1)), reinterpret_cast<int*>(slot(2)), reinterpret_cast<vec3_t*>(slot(3)), 1004); }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)slot(3), (intptr_t)1004}},
    {"trap_AAS_BBoxAreas", 310, RESULT_INT, [] { return (double)trap_AAS_BBoxAreas(reinterpret_cast<float*>(slot(0)), reinterpret_cast<float*>(slot(1)), reinterpret_cast<int*>(slot(2)), -1003); }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)-1003}},
    {"trap_AAS_AreaCenter", 311, RESULT_VOID, [] { trap_AAS_AreaCenter(1000, reinterpret_cast<float*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_AAS_AreaWaypoint", 312, RESULT_INT, [] { return (double)trap_AAS_AreaWaypoint(1000, reinterpret_cast<float*>(slot(1))); }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_AAS_PointContents", 313, RESULT_INT, [] { return (double)trap_AAS_PointContents(reinterpret_cast<float*>(slot(0))); }, {(intptr_t)slot(0)}},
    {"trap_AAS_NextBSPEntity", 314, RESULT_INT, [] { return (double)trap_AAS_NextBSPEntity(1000); }, {(intptr_t)1000}},
    {"trap_AAS_ValueForBSPEpairKey", 315, RESULT_INT, [] { return (double)trap_AAS_ValueForBSPEpairKey(1000, reinterpret_cast<char*>(slot(1)), reinterpret_cast<char*>(slot(2)), -1003); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)-1003}},
    {"trap_AAS_VectorForBSPEpairKey", 316, RESULT_INT, [] { return (double)trap_AAS_VectorForBSPEpairKey(1000, reinterpret_cast<char*>(slot(1)), reinterpret_cast<float*>(slot(2))); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2)}},
    {"trap_AAS_FloatForBSPEpairKey", 317, RESULT_INT, [] { return (double)trap_AAS_FloatForBSPEpairKey(1000, reinterpret_cast<char*>(slot(1)), reinterpret_cast<float*>(slot(2))); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2)}},
    {"trap_AAS_IntForBSPEpairKey", 318, RESULT_INT, [] { return (double)trap_AAS_IntForBSPEpairKey(1000, reinterpret_cast<char*>(slot(1)), reinterpret_cast<int*>(slot(2))); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2)}},
    {"trap_AAS_AreaReachability", 319, RESULT_INT, [] { return (double)trap_AAS_AreaReachability(1000); }, {(intptr_t)1000}},
    {"trap_AAS_AreaLadder", 320, RESULT_INT, [] { return (double)trap_AAS_AreaLadder(1000); }, {(intptr_t)1000}},
    {"trap_AAS_AreaTravelTimeToGoalArea", 321, RESULT_INT, [] { return (double)trap_AAS_AreaTravelTimeToGoalArea(1000, reinterpret_cast<float*>(slot(1)), 1002, -1003); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002, (intptr_t)-1003}},
    {"trap_AAS_Swimming", 322, RESULT_INT, [] { return (double)trap_AAS_Swimming(reinterpret_cast<float*>(slot(0))); }, {(intptr_t)slot(0)}},
    {"trap_AAS_PredictClientMovement", 323, RESULT_INT, [] { return (double)trap_AAS_PredictClientMovement(reinterpret_cast<void*>(slot(0)), -1001, reinterpret_cast<float*>(slot(2)), -1003, 1004, reinterpret_cast<float*>(slot(5)), reinterpret_cast<float*>(slot(6)), -1007, 1008, 1.0f, 1010, -1011, 1012); }, {(intptr_t)slot(0), (intptr_t)-1001, (intptr_t)slot(2), (intptr_t)-1003, (intptr_t)1004, (intptr_t)slot(5), (intptr_t)slot(6), (intptr_t)-1007, (intptr_t)1008, 1065353216, (intptr_t)1010, (intptr_t)-1011, (intptr_t)1012}},
    {"trap_AAS_RT_ShowRoute", 324, RESULT_VOID, [] { trap_AAS_RT_ShowRoute(reinterpret_cast<float*>(slot(0)), -1001, 1002); return 0.0; }, {(intptr_t)slot(0), (intptr_t)-1001, (intptr_t)1002}},
    {"trap_AAS_NearestHideArea", 325, RESULT_INT, [] { return (double)trap_AAS_NearestHideArea(1000, reinterpret_cast<float*>(slot(1)), 1002, -1003, reinterpret_cast<float*>(slot(4)), -1005, 1006, 1.0f, reinterpret_cast<float*>(slot(8))); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002, (intptr_t)-1003, (intptr_t)slot(4), (intptr_t)-1005, (intptr_t)1006, 1065353216, (intptr_t)slot(8)}},
    {"trap_AAS_ListAreasInRange", 326, RESULT_INT, [] { return (double)trap_AAS_ListAreasInRange(reinterpret_cast<float*>(slot(0)), -1001, 1.0f, -1003, reinterpret_cast<float**>(slot(4)), -1005); }, {(intptr_t)slot(0), (intptr_t)-1001, 1065353216, (intptr_t)-1003, (intptr_t)slot(4), (intptr_t)-1005}},
    {"trap_AAS_AvoidDangerArea", 327, RESULT_INT, [] { return (double)trap_AAS_AvoidDangerArea(reinterpret_cast<float*>(slot(0)), -1001, reinterpret_cast<float*>(slot(2)), -1003, 1.0f, -1005); }, {(intptr_t)slot(0), (intptr_t)-1001, (intptr_t)slot(2), (intptr_t)-1003, 1065353216, (intptr_t)-1005}},
    {"trap_AAS_Retreat", 328, RESULT_INT, [] { return (double)trap_AAS_Retreat(reinterpret_cast<int*>(slot(0)), -1001, reinterpret_cast<float*>(slot(2)), -1003, reinterpret_cast<float*>(slot(4)), -1005, 1.0f, -1.0f, 1008); }, {(intptr_t)slot(0), (intptr_t)-1001, (intptr_t)slot(2), (intptr_t)-1003, (intptr_t)slot(4), (intptr_t)-1005, 1065353216, -1082130432, (intptr_t)1008}},
    {"trap_AAS_AlternativeRouteGoals", 329, RESULT_INT, [] { return (double)trap_AAS_AlternativeRouteGoals(reinterpret_cast<float*>(slot(0)), reinterpret_cast<float*>(slot(1)), 1002, reinterpret_cast<aas_altroutegoal_t*>(slot(3)), 1004, -1005); }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)1002, (intptr_t)slot(3), (intptr_t)1004, (intptr_t)-1005}},
    {"trap_AAS_SetAASBlockingEntity", 330, RESULT_VOID, [] { trap_AAS_SetAASBlockingEntity(reinterpret_cast<float*>(slot(0)), reinterpret_cast<float*>(slot(1)), 1002); return 0.0; }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_AAS_RecordTeamDeathArea", 331, RESULT_VOID, [] { trap_AAS_RecordTeamDeathArea(reinterpret_cast<float*>(slot(0)), -1001, 1002, -1003, 1004); return 0.0; }, {(intptr_t)slot(0), (intptr_t)-1001, (intptr_t)1002, (intptr_t)-1003, (intptr_t)1004}},
    {"trap_EA_Say", 400, RESULT_VOID, [] { trap_EA_Say(1000, reinterpret_cast<char*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_EA_SayTeam", 401, RESULT_VOID, [] { trap_EA_SayTeam(1000, reinterpret_cast<char*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_EA_UseItem", 402, RESULT_VOID, [] { trap_EA_UseItem(1000, reinterpret_cast<char*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_EA_DropItem", 403, RESULT_VOID, [] { trap_EA_DropItem(1000, reinterpret_cast<char*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_EA_UseInv", 404, RESULT_VOID, [] { trap_EA_UseInv(1000, reinterpret_cast<char*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_EA_DropInv", 405, RESULT_VOID, [] { trap_EA_DropInv(1000, reinterpret_cast<char*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_EA_Gesture", 406, RESULT_VOID, [] { trap_EA_Gesture(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_Command", 407, RESULT_VOID, [] { trap_EA_Command(1000, reinterpret_cast<char*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_EA_SelectWeapon", 408, RESULT_VOID, [] { trap_EA_SelectWeapon(1000, -1001); return 0.0; }, {(intptr_t)1000, (intptr_t)-1001}},
    {"trap_EA_Talk", 409, RESULT_VOID, [] { trap_EA_Talk(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_Attack", 410, RESULT_VOID, [] { trap_EA_Attack(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_Reload", 411, RESULT_VOID, [] { trap_EA_Reload(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_Activate", 412, RESULT_VOID, [] { trap_EA_Activate(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_Respawn", 413, RESULT_VOID, [] { trap_EA_Respawn(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_Jump", 414, RESULT_VOID, [] { trap_EA_Jump(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_DelayedJump", 415, RESULT_VOID, [] { trap_EA_DelayedJump(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_Crouch", 416, RESULT_VOID, [] { trap_EA_Crouch(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_Walk", 417, RESULT_VOID, [] { trap_EA_Walk(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_MoveUp", 418, RESULT_VOID, [] { trap_EA_MoveUp(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_MoveDown", 419, RESULT_VOID, [] { trap_EA_MoveDown(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_MoveForward", 420, RESULT_VOID, [] { trap_EA_MoveForward(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_MoveBack", 421, RESULT_VOID, [] { trap_EA_MoveBack(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_MoveLeft", 422, RESULT_VOID, [] { trap_EA_MoveLeft(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_MoveRight", 423, RESULT_VOID, [] { trap_EA_MoveRight(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_Move", 424, RESULT_VOID, [] { trap_EA_Move(1000, reinterpret_cast<float*>(slot(1)), 1.0f); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1), 1065353216}},
    {"trap_EA_View", 425, RESULT_VOID, [] { trap_EA_View(1000, reinterpret_cast<float*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_EA_Prone", 426, RESULT_VOID, [] { trap_EA_Prone(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_EA_EndRegular", 427, RESULT_VOID, [] { trap_EA_EndRegular(1000, 1.0f); return 0.0; }, {(intptr_t)1000, 1065353216}},
    {"trap_EA_GetInput", 428, RESULT_VOID, [] { trap_EA_GetInput(1000, 1.0f, reinterpret_cast<void*>(slot(2))); return 0.0; }, {(intptr_t)1000, 1065353216, (intptr_t)slot(2)}},
    {"trap_EA_ResetInput", 429, RESULT_VOID, [] { trap_EA_ResetInput(1000, reinterpret_cast<void*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotLoadCharacter", 500, RESULT_INT, [] { return (double)trap_BotLoadCharacter(reinterpret_cast<char*>(slot(0)), -1001); }, {(intptr_t)slot(0), (intptr_t)-1001}},
    {"trap_BotFreeCharacter", 501, RESULT_VOID, [] { trap_BotFreeCharacter(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_Characteristic_Float", 502, RESULT_FLOAT, [] { return (double)trap_Characteristic_Float(1000, -1001); }, {(intptr_t)1000, (intptr_t)-1001}},
    {"trap_Characteristic_BFloat", 503, RESULT_FLOAT, [] { return (double)trap_Characteristic_BFloat(1000, -1001, 1.0f, -1.0f); }, {(intptr_t)1000, (intptr_t)-1001, 1065353216, -1082130432}},
    {"trap_Characteristic_Integer", 504, RESULT_INT, [] { return (double)trap_Characteristic_Integer(1000, -1001); }, {(intptr_t)1000, (intptr_t)-1001}},
    {"trap_Characteristic_BInteger", 505, RESULT_INT, [] { return (double)trap_Characteristic_BInteger(1000, -1001, 1002, -1003); }, {(intptr_t)1000, (intptr_t)-1001, (intptr_t)1002, (intptr_t)-1003}},
    {"trap_Characteristic_String", 506, RESULT_VOID, [] { trap_Characteristic_String(1000, -1001, reinterpret_cast<char*>(slot(2)), -1003); return 0.0; }, {(intptr_t)1000, (intptr_t)-1001, (intptr_t)slot(2), (intptr_t)-1003}},
    {"trap_BotAllocChatState", 507, RESULT_INT, [] { return (double)trap_BotAllocChatState(); }, {}},
    {"trap_BotFreeChatState", 508, RESULT_VOID, [] { trap_BotFreeChatState(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotQueueConsoleMessage", 509, RESULT_VOID, [] { trap_BotQueueConsoleMessage(1000, -1001, reinterpret_cast<char*>(slot(2))); return 0.0; }, {(intptr_t)1000, (intptr_t)-1001, (intptr_t)slot(2)}},
    {"trap_BotRemoveConsoleMessage", 510, RESULT_VOID, [] { trap_BotRemoveConsoleMessage(1000, -1001); return 0.0; }, {(intptr_t)1000, (intptr_t)-1001}},
    {"trap_BotNextConsoleMessage", 511, RESULT_INT, [] { return (double)trap_BotNextConsoleMessage(1000, reinterpret_cast<void*>(slot(1))); }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotNumConsoleMessages", 512, RESULT_INT, [] { return (double)trap_BotNumConsoleMessages(1000); }, {(intptr_t)1000}},
    {"trap_BotInitialChat", 513, RESULT_VOID, [] { trap_BotInitialChat(1000, reinterpret_cast<char*>(slot(1)), 1002, reinterpret_cast<char*>(slot(3)), reinterpret_cast<char*>(slot(4)), reinterpret_cast<char*>(slot(5)), reinterpret_cast<char*>(slot(6)), reinterpret_cast<char*>(slot(7)), reinterpret_cast<char*>(slot(8)), reinterpret_cast<char*>(slot(9)), reinterpret_cast<char*>(slot(10))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002, (intptr_t)slot(3), (intptr_t)slot(4), (intptr_t)slot(5), (intptr_t)slot(6), (intptr_t)slot(7), (intptr_t)slot(8), (intptr_t)slot(9), (intptr_t)slot(10)}},
    {"trap_BotReplyChat", 514, RESULT_INT, [] { return (double)trap_BotReplyChat(1000, reinterpret_cast<char*>(slot(1)), 1002, -1003, reinterpret_cast<char*>(slot(4)), reinterpret_cast<char*>(slot(5)), reinterpret_cast<char*>(slot(6)), reinterpret_cast<char*>(slot(7)), reinterpret_cast<char*>(slot(8)), reinterpret_cast<char*>(slot(9)), reinterpret_cast<char*>(slot(10)), reinterpret_cast<char*>(slot(11))); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002, (intptr_t)-1003, (intptr_t)slot(4), (intptr_t)slot(5), (intptr_t)slot(6), (intptr_t)slot(7), (intptr_t)slot(8), (intptr_t)slot(9), (intptr_t)slot(10), (intptr_t)slot(11)}},
    {"trap_BotChatLength", 515, RESULT_INT, [] { return (double)trap_BotChatLength(1000); }, {(intptr_t)1000}},
    {"trap_StringContains", 517, RESULT_INT, [] { return (double)trap_StringContains(reinterpret_cast<char*>(slot(0)), reinterpret_cast<char*>(slot(1)), 1002); }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_BotFindMatch", 518, RESULT_INT, [] { return (double)trap_BotFindMatch(reinterpret_cast<char*>(slot(0)), reinterpret_cast<void*>(slot(1)), 0xfffffff0UL); }, {(intptr_t)slot(0), (intptr_t)slot(1), (intptr_t)(uintptr_t)0xfffffff0UL}},
    {"trap_BotMatchVariable", 519, RESULT_VOID, [] { trap_BotMatchVariable(reinterpret_cast<void*>(slot(0)), -1001, reinterpret_cast<char*>(slot(2)), -1003); return 0.0; }, {(intptr_t)slot(0), (intptr_t)-1001, (intptr_t)slot(2), (intptr_t)-1003}},
    {"trap_UnifyWhiteSpaces", 520, RESULT_VOID, [] { trap_UnifyWhiteSpaces(reinterpret_cast<char*>(slot(0))); return 0.0; }, {(intptr_t)slot(0)}},
    {"trap_BotReplaceSynonyms", 521, RESULT_VOID, [] { trap_BotReplaceSynonyms(reinterpret_cast<char*>(slot(0)), 0xfffffff0UL); return 0.0; }, {(intptr_t)slot(0), (intptr_t)(uintptr_t)0xfffffff0UL}},
    {"trap_BotLoadChatFile", 522, RESULT_INT, [] { return (double)trap_BotLoadChatFile(1000, reinterpret_cast<char*>(slot(1)), reinterpret_cast<char*>(slot(2))); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2)}},
    {"trap_BotSetChatGender", 523, RESULT_VOID, [] { trap_BotSetChatGender(1000, -1001); return 0.0; }, {(intptr_t)1000, (intptr_t)-1001}},
    {"trap_BotSetChatName", 524, RESULT_VOID, [] { trap_BotSetChatName(1000, reinterpret_cast<char*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotResetGoalState", 525, RESULT_VOID, [] { trap_BotResetGoalState(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotResetAvoidGoals", 526, RESULT_VOID, [] { trap_BotResetAvoidGoals(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotPushGoal", 527, RESULT_VOID, [] { trap_BotPushGoal(1000, reinterpret_cast<void*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotPopGoal", 528, RESULT_VOID, [] { trap_BotPopGoal(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotEmptyGoalStack", 529, RESULT_VOID, [] { trap_BotEmptyGoalStack(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotDumpAvoidGoals", 530, RESULT_VOID, [] { trap_BotDumpAvoidGoals(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotDumpGoalStack", 531, RESULT_VOID, [] { trap_BotDumpGoalStack(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotGoalName", 532, RESULT_VOID, [] { trap_BotGoalName(1000, reinterpret_cast<char*>(slot(1)), 1002); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_BotGetTopGoal", 533, RESULT_INT, [] { return (double)trap_BotGetTopGoal(1000, reinterpret_cast<void*>(slot(1))); }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotGetSecondGoal", 534, RESULT_INT, [] { return (double)trap_BotGetSecondGoal(1000, reinterpret_cast<void*>(slot(1))); }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotChooseLTGItem", 535, RESULT_INT, [] { return (double)trap_BotChooseLTGItem(1000, reinterpret_cast<float*>(slot(1)), reinterpret_cast<int*>(slot(2)), -1003); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)-1003}},
    {"trap_BotChooseNBGItem", 536, RESULT_INT, [] { return (double)trap_BotChooseNBGItem(1000, reinterpret_cast<float*>(slot(1)), reinterpret_cast<int*>(slot(2)), -1003, reinterpret_cast<void*>(slot(4)), 1.0f); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)-1003, (intptr_t)slot(4), 1065353216}},
    {"trap_BotTouchingGoal", 537, RESULT_INT, [] { return (double)trap_BotTouchingGoal(reinterpret_cast<float*>(slot(0)), reinterpret_cast<void*>(slot(1))); }, {(intptr_t)slot(0), (intptr_t)slot(1)}},
    {"trap_BotItemGoalInVisButNotVisible", 538, RESULT_INT, [] { return (double)trap_BotItemGoalInVisButNotVisible(1000, reinterpret_cast<float*>(slot(1)), reinterpret_cast<float*>(slot(2)), reinterpret_cast<void*>(slot(3))); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)slot(3)}},
    {"trap_BotGetLevelItemGoal", 539, RESULT_INT, [] { return (double)trap_BotGetLevelItemGoal(1000, reinterpret_cast<char*>(slot(1)), reinterpret_cast<void*>(slot(2))); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2)}},
    {"trap_BotAvoidGoalTime", 540, RESULT_FLOAT, [] { return (double)trap_BotAvoidGoalTime(1000, -1001); }, {(intptr_t)1000, (intptr_t)-1001}},
    {"trap_BotInitLevelItems", 541, RESULT_VOID, [] { trap_BotInitLevelItems(); return 0.0; }, {}},
    {"trap_BotUpdateEntityItems", 542, RESULT_VOID, [] { trap_BotUpdateEntityItems(); return 0.0; }, {}},
    {"trap_BotLoadItemWeights", 543, RESULT_INT, [] { return (double)trap_BotLoadItemWeights(1000, reinterpret_cast<char*>(slot(1))); }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotFreeItemWeights", 544, RESULT_VOID, [] { trap_BotFreeItemWeights(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotSaveGoalFuzzyLogic", 545, RESULT_VOID, [] { trap_BotSaveGoalFuzzyLogic(1000, reinterpret_cast<char*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotAllocGoalState", 546, RESULT_INT, [] { return (double)trap_BotAllocGoalState(1000); }, {(intptr_t)1000}},
    {"trap_BotFreeGoalState", 547, RESULT_VOID, [] { trap_BotFreeGoalState(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotResetMoveState", 548, RESULT_VOID, [] { trap_BotResetMoveState(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotMoveToGoal", 549, RESULT_VOID, [] { trap_BotMoveToGoal(reinterpret_cast<void*>(slot(0)), -1001, reinterpret_cast<void*>(slot(2)), -1003); return 0.0; }, {(intptr_t)slot(0), (intptr_t)-1001, (intptr_t)slot(2), (intptr_t)-1003}},
    {"trap_BotMoveInDirection", 550, RESULT_INT, [] { return (double)trap_BotMoveInDirection(1000, reinterpret_cast<float*>(slot(1)), 1.0f, -1003); }, {(intptr_t)1000, (intptr_t)slot(1), 1065353216, (intptr_t)-1003}},
    {"trap_BotResetAvoidReach", 551, RESULT_VOID, [] { trap_BotResetAvoidReach(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotResetLastAvoidReach", 552, RESULT_VOID, [] { trap_BotResetLastAvoidReach(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotReachabilityArea", 553, RESULT_INT, [] { return (double)trap_BotReachabilityArea(reinterpret_cast<float*>(slot(0)), -1001); }, {(intptr_t)slot(0), (intptr_t)-1001}},
    {"trap_BotMovementViewTarget", 554, RESULT_INT, [] { return (double)trap_BotMovementViewTarget(1000, reinterpret_cast<void*>(slot(1)), 1002, 1.0f, reinterpret_cast<float*>(slot(4))); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002, 1065353216, (intptr_t)slot(4)}},
    {"trap_BotAllocMoveState", 555, RESULT_INT, [] { return (double)trap_BotAllocMoveState(); }, {}},
    {"trap_BotFreeMoveState", 556, RESULT_VOID, [] { trap_BotFreeMoveState(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotInitMoveState", 557, RESULT_VOID, [] { trap_BotInitMoveState(1000, reinterpret_cast<void*>(slot(1))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotInitAvoidReach", 558, RESULT_VOID, [] { trap_BotInitAvoidReach(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotChooseBestFightWeapon", 559, RESULT_INT, [] { return (double)trap_BotChooseBestFightWeapon(1000, reinterpret_cast<int*>(slot(1))); }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotGetWeaponInfo", 560, RESULT_VOID, [] { trap_BotGetWeaponInfo(1000, -1001, reinterpret_cast<void*>(slot(2))); return 0.0; }, {(intptr_t)1000, (intptr_t)-1001, (intptr_t)slot(2)}},
    {"trap_BotLoadWeaponWeights", 561, RESULT_INT, [] { return (double)trap_BotLoadWeaponWeights(1000, reinterpret_cast<char*>(slot(1))); }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotAllocWeaponState", 562, RESULT_INT, [] { return (double)trap_BotAllocWeaponState(); }, {}},
    {"trap_BotFreeWeaponState", 563, RESULT_VOID, [] { trap_BotFreeWeaponState(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_BotResetWeaponState", 564, RESULT_VOID, [] { trap_BotResetWeaponState(1000); return 0.0; }, {(intptr_t)1000}},
    {"trap_GeneticParentsAndChildSelection", 565, RESULT_INT, [] { return (double)trap_GeneticParentsAndChildSelection(1000, reinterpret_cast<float*>(slot(1)), reinterpret_cast<int*>(slot(2)), reinterpret_cast<int*>(slot(3)), reinterpret_cast<int*>(slot(4))); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2), (intptr_t)slot(3), (intptr_t)slot(4)}},
    {"trap_BotInterbreedGoalFuzzyLogic", 566, RESULT_VOID, [] { trap_BotInterbreedGoalFuzzyLogic(1000, -1001, 1002); return 0.0; }, {(intptr_t)1000, (intptr_t)-1001, (intptr_t)1002}},
    {"trap_BotMutateGoalFuzzyLogic", 567, RESULT_VOID, [] { trap_BotMutateGoalFuzzyLogic(1000, 2.9f); return 0.0; }, {(intptr_t)1000, 2}},
    {"trap_BotGetNextCampSpotGoal", 568, RESULT_INT, [] { return (double)trap_BotGetNextCampSpotGoal(1000, reinterpret_cast<void*>(slot(1))); }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotGetMapLocationGoal", 569, RESULT_INT, [] { return (double)trap_BotGetMapLocationGoal(reinterpret_cast<char*>(slot(0)), reinterpret_cast<void*>(slot(1))); }, {(intptr_t)slot(0), (intptr_t)slot(1)}},
    {"trap_BotNumInitialChats", 570, RESULT_INT, [] { return (double)trap_BotNumInitialChats(1000, reinterpret_cast<char*>(slot(1))); }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_BotGetChatMessage", 571, RESULT_VOID, [] { trap_BotGetChatMessage(1000, reinterpret_cast<char*>(slot(1)), 1002); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_BotRemoveFromAvoidGoals", 572, RESULT_VOID, [] { trap_BotRemoveFromAvoidGoals(1000, -1001); return 0.0; }, {(intptr_t)1000, (intptr_t)-1001}},
    {"trap_BotPredictVisiblePosition", 573, RESULT_INT, [] { return (double)trap_BotPredictVisiblePosition(reinterpret_cast<float*>(slot(0)), -1001, reinterpret_cast<void*>(slot(2)), -1003, reinterpret_cast<float*>(slot(4))); }, {(intptr_t)slot(0), (intptr_t)-1001, (intptr_t)slot(2), (intptr_t)-1003, (intptr_t)slot(4)}},
    {"trap_PC_LoadSource", 579, RESULT_INT, [] { return (double)trap_PC_LoadSource(reinterpret_cast<const char*>(slot(0))); }, {(intptr_t)slot(0)}},
    {"trap_PC_FreeSource", 580, RESULT_INT, [] { return (double)trap_PC_FreeSource(1000); }, {(intptr_t)1000}},
    {"trap_PC_ReadToken", 581, RESULT_INT, [] { return (double)trap_PC_ReadToken(1000, reinterpret_cast<pc_token_t*>(slot(1))); }, {(intptr_t)1000, (intptr_t)slot(1)}},
    {"trap_PC_SourceFileAndLine", 582, RESULT_INT, [] { return (double)trap_PC_SourceFileAndLine(1000, reinterpret_cast<char*>(slot(1)), reinterpret_cast<int*>(slot(2))); }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2)}},
    {"trap_PC_UnReadToken", 583, RESULT_INT, [] { return (double)trap_PC_UnReadToken(1000); }, {(intptr_t)1000}},
    {"trap_PbStat", 584, RESULT_VOID, [] { trap_PbStat(1000, reinterpret_cast<char*>(slot(1)), reinterpret_cast<char*>(slot(2))); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)slot(2)}},
    {"trap_SendMessage", 585, RESULT_VOID, [] { trap_SendMessage(1000, reinterpret_cast<char*>(slot(1)), 1002); return 0.0; }, {(intptr_t)1000, (intptr_t)slot(1), (intptr_t)1002}},
    {"trap_MessageStatus", 586, RESULT_INT, [] { return (double)trap_MessageStatus(1000); }, {(intptr_t)1000}},
    };
    // The reference stays valid for the rest of the program because the vector is static; nothing
    // may change it, as both loops must see the same rows.
    return cases;
}

// a result whose upper half (on 64-bit) must be ignored
intptr_t hostResult(uint32_t low)
{
    // The wrappers return 32-bit results, but the host answers in the width of a pointer. The
    // pattern in the upper half makes a wrapper that uses the full width fail: for 7 the host
    // returns 0x5a5a5a5a00000007, and the wrapper must still give 7. With zeros up there such a
    // mistake would pass unnoticed.
    uint64_t v = ((uint64_t)0x5a5a5a5au << 32) | low;
    // On a 32-bit machine this conversion drops the upper half, so the same test runs there with
    // the plain low value.
    return (intptr_t)v;
}

// Gives the 32 bits that represent a float, which is the form in which the host hands back float
// results. For 2.5 this is 0x40200000: 2.5 is 1.25 * 2, so the exponent field is 128 and the
// fraction is a quarter.
uint32_t floatBits(float f)
{
    uint32_t u;
    // Copying the bytes is the well-defined way to reinterpret them; reading the float through an
    // integer pointer would break the aliasing rules and could be optimised into something else.
    memcpy(&u, &f, sizeof(u));
    return u;
}

// Puts the recording host in place before a test, so a wrapper call ends in the record. Tests that
// look at the calls without clearing first, such as the one for empty wrappers, depend on starting
// with an empty record.
class SyscallTable : public ::testing::Test
{
  protected:
    void SetUp() override { recorder::install(); }
};

// Runs the whole list through one sequence of checks: exactly one call, the right number, the
// right arguments, the terminator, agreement with the table row, and the returned value. The
// ASSERT checks end the test at the first case that fails them, because the lines after them would
// index an empty list or follow a null pointer; the EXPECT checks let the remaining cases run.
TEST_F(SyscallTable, EveryWrapperPassesNumberArgumentsAndTerminator)
{
    for (const WrapperCase& c : wrapperCases())
    {
        // Adds the wrapper's name to failures within this round, which would otherwise show the
        // same line for any case.
        SCOPED_TRACE(c.name);
        // Without this the record would still hold the call of the previous case, and both the
        // count of one and the index 0 below would be wrong.
        recorder::clear();
        // Must come before the call, since the host answers while the wrapper runs. Float cases
        // get the bits of 2.5 and the others get 7, both under the filled upper half. The value
        // 2.5 has an exact binary form, so the later comparison needs no tolerance.
        recorder::setResult(hostResult(c.result == RESULT_FLOAT ? floatBits(2.5f) : 7u));
        // Set here because trap_Error leaves by exception and then nothing is assigned; its case
        // is RESULT_VOID, so this 0 is not compared.
        double result = 0;
        // The recording host throws HostError for the fatal error call. Catching it here lets the
        // checks below run for trap_Error as for the other cases, since the call was recorded
        // before the throw.
        try
        {
            result = c.call();
        }
        catch (const HostError&)
        {
            EXPECT_EQ(c.number, G_ERROR); // the only call that does not come back
        }

        // Guards the index 0 in the next line. It also catches a wrapper that calls the host
        // twice, or one that returns without calling it.
        ASSERT_EQ(recorder::calls().size(), 1u);
        // A reference into the record, so it must not be used after the record is cleared; the
        // next round takes a new one.
        const RecordedCall& call = recorder::calls()[0];
        EXPECT_EQ(call.number, c.number);
        // Compares length and contents at once, in the order the host received them. An argument
        // that was left out shifts the ones behind it, and because the markers differ by position,
        // the failure message shows where the shift begins.
        EXPECT_EQ(call.args, c.expected);
        // The arguments travel as a variable list with no count, so a fixed end mark has to follow
        // the last one. For trap_Argv, with three arguments, it must be the fourth value. A
        // wrapper that passes one argument too many or too few puts it in another place.
        EXPECT_TRUE(call.terminated);

        // The table is looked up by the number written in the case, not by the one recorded. A
        // case whose number has no row stops here instead of following a null pointer.
        const gameSyscallInfo_t* info = G_SyscallInfo(c.number);
        ASSERT_NE(info, nullptr);
        // Ties the table to the hand-written list. With the two checks above, three sources have
        // to agree on the length: the wrapper, the case and the table row. For
        // trap_AAS_PredictClientMovement, the longest call here, that is 13.
        EXPECT_EQ(info->argCount, (int)c.expected.size());
        if (c.result == RESULT_INT)
        {
            // A wrapper that kept the upper half of the host's answer would return a huge number
            // on a 64-bit machine, not 7.
            EXPECT_EQ(result, 7.0);
        }
        else if (c.result == RESULT_FLOAT)
        {
            // Shows that the wrapper took the low 32 bits as a float's pattern; converting them as
            // an integer would give 1075838976.
            EXPECT_EQ(result, 2.5);
            // The row must be marked as well, so that code that works from the table alone knows
            // to read the answer as a float. The reverse, a mark on a row with an integer result,
            // is not checked here.
            EXPECT_TRUE(info->floatResult);
        }
    }
}

// Compares the two lists from the table's side. The main loop starts from the cases and so cannot
// notice a row without one; this loop starts from the rows. A number that appears in a case but
// not in the table is caught by the null check in the main loop.
TEST_F(SyscallTable, EveryCalledNumberOfTheTableHasAWrapperCase)
{
    // the two empty wrappers and trap_SendServerCommand are tested on their own
    std::vector<int> covered = {19, 307, 516};
    for (const WrapperCase& c : wrapperCases())
    {
        // Numbers shared by two wrappers are added twice, which does no harm because the list is
        // just searched.
        covered.push_back(c.number);
    }
    for (int i = 0; i < gameSyscallTableCount; i++)
    {
        const gameSyscallInfo_t& row = gameSyscallTable[i];
        bool found = std::find(covered.begin(), covered.end(), row.number) != covered.end();
        // Works in both directions. A row with 0 or more arguments must be covered, and a row with
        // a negative count must not be: -1, as in row 300, marks a number that no wrapper calls.
        // Giving such a number a wrapper therefore means changing its count and adding a case
        // together.
        EXPECT_EQ(found, row.argCount >= 0) << row.name;
    }
}

TEST_F(SyscallTable, FloatsTravelAsSignedBitPatterns)
{
    trap_EA_EndRegular(3, 1.0f);
    trap_EA_EndRegular(3, -1.0f);
    ASSERT_EQ(recorder::calls().size(), 2u);
    EXPECT_EQ(recorder::calls()[0].args[1], (intptr_t)1065353216);
    EXPECT_EQ(recorder::calls()[1].args[1], (intptr_t)-1082130432);
}

// Both wrappers take an entity number but replace it, so the 5 passed in must not arrive. They use
// the same host numbers as the ordinary traces, 26 and 45; the -2 at position 5 is what sets them
// apart. A caller that wants an entity to be skipped has to use the ordinary trace.
TEST_F(SyscallTable, WorldOnlyTracesPassMinusTwoForTheEntity)
{
    // Left uninitialised, since the test looks at the recorded arguments and not at a trace
    // result.
    trace_t tr;
    vec3_t a = {0, 0, 0};
    trap_TraceNoEnts(&tr, a, a, a, a, 5, 1);
    trap_TraceCapsuleNoEnts(&tr, a, a, a, a, 5, 1);
    ASSERT_EQ(recorder::calls().size(), 2u);
    EXPECT_EQ(recorder::calls()[0].number, G_TRACE);
    EXPECT_EQ(recorder::calls()[0].args[5], (intptr_t)-2);
    EXPECT_EQ(recorder::calls()[1].number, G_TRACECAPSULE);
    EXPECT_EQ(recorder::calls()[1].args[5], (intptr_t)-2);
}

// This float argument is the exception: it crosses as an integer value and not as a bit pattern.
// The conversion cuts the fraction, so 2.9 becomes 2 and -2.9 becomes -2; rounding down would give
// -3 for the second. A range between -1 and 1 therefore arrives as 0.
TEST_F(SyscallTable, MutateRangeIsTruncatedTowardZero)
{
    trap_BotMutateGoalFuzzyLogic(1, 2.9f);
    trap_BotMutateGoalFuzzyLogic(1, -2.9f);
    EXPECT_EQ(recorder::calls()[0].args[1], (intptr_t)2);
    EXPECT_EQ(recorder::calls()[1].args[1], (intptr_t)-2);
}

// These two accept their arguments and do nothing. They stand for 307 and 516 in the coverage list
// above, and they cannot be in the case list, because the main loop demands exactly one host call.
// If one of them gets a body, it needs a case there.
TEST_F(SyscallTable, EmptyWrappersNeverReachTheHost)
{
    trap_AAS_SetCurrentWorld(1);
    trap_BotEnterChat(1, 2, 3);
    EXPECT_TRUE(recorder::calls().empty());
}

// With no arguments the terminator follows the number directly. This is the smallest call there
// is, and leaving the mark out would make the host read past the end of the list.
TEST_F(SyscallTable, CallWithoutArgumentsStillEndsWithTheTerminator)
{
    trap_Milliseconds();
    ASSERT_EQ(recorder::calls().size(), 1u);
    EXPECT_EQ(recorder::calls()[0].number, 2);
    EXPECT_TRUE(recorder::calls()[0].args.empty());
    EXPECT_TRUE(recorder::calls()[0].terminated);
}

// The longest command that is still sent. It goes out unchanged, and the client number -1 must
// arrive sign-extended like any other negative integer.
TEST_F(SyscallTable, ServerCommandOf1022CharactersIsSent)
{
    std::string text(1022, 'x');
    trap_SendServerCommand(-1, text.c_str());
    ASSERT_EQ(recorder::calls().size(), 1u);
    EXPECT_EQ(recorder::calls()[0].number, G_SEND_SERVER_COMMAND);
    EXPECT_EQ(recorder::calls()[0].args[0], (intptr_t)-1);
    // The argument is the address of the caller's text, which is still alive here, so it can be
    // read back. Comparing with the string checks the content and the length, and so shows that
    // nothing was cut.
    EXPECT_EQ(reinterpret_cast<const char*>(recorder::calls()[0].args[1]), text);
}

// One character above the limit, the command is dropped as a whole and two log lines take its
// place. Since the main loop needs one call per case, and this wrapper may make none of the
// expected kind, both sides of the limit are tested here.
TEST_F(SyscallTable, ServerCommandOf1023CharactersGoesToTheLogInstead)
{
    // The log lines reach the console, and with it the recorded prints, when this flag is set;
    // without it the checks on prints below would have nothing to read.
    g_dedicated.integer = 1;
    std::string text(1023, 'y');
    trap_SendServerCommand(4, text.c_str());
    // Put back before the checks, because a failing ASSERT leaves the test at once and later tests
    // would then run with the flag set.
    g_dedicated.integer = 0;
    for (const RecordedCall& call : recorder::calls())
    {
        // Goes through all calls rather than counting them, because writing the log makes host
        // calls of its own.
        EXPECT_NE(call.number, G_SEND_SERVER_COMMAND);
    }
    // the log echoes on the console of a dedicated server; the text itself is
    // cut to the log's 1024-character record
    ASSERT_EQ(recorder::prints().size(), 2u);
    // The message carries the client number, here 4, but not the text, which follows in a line of
    // its own.
    EXPECT_EQ(recorder::prints()[0],
              "vkr2: trap_SendServerCommand( 4, ... ) length exceeds 1022.\n");
    // Starting the backward search at position 0 makes it a test for the beginning of the line:
    // the result is 0 on a match and npos otherwise. The end is left out of the comparison because
    // the record is cut, so the closing bracket may be missing.
    EXPECT_EQ(recorder::prints()[1].rfind("vkr2: text [yyy", 0), 0u);
}

// Needs no fixture, because it reads the table and makes no host call.
TEST(SyscallTableRows, AreSortedAndKnowTheirFloatArguments)
{
    for (int i = 1; i < gameSyscallTableCount; i++)
    {
        // Starts at the second row and compares it with the one before. Strictly less means that a
        // number cannot occur twice either, so a lookup has at most one answer. New rows must be
        // put in at their place by number and not at the end.
        EXPECT_LT(gameSyscallTable[i - 1].number, gameSyscallTable[i].number);
    }
    // The count leaves out the call number and the terminator: trap_MessageStatus passes a client
    // number and nothing else, hence 1.
    EXPECT_EQ(G_SyscallInfo(586)->argCount, 1);
    // Two long rows as samples: the initial chat takes a state, a type, a count and eight strings,
    // 11 in all; the reply chat takes one integer more.
    EXPECT_EQ(G_SyscallInfo(513)->argCount, 11);
    EXPECT_EQ(G_SyscallInfo(514)->argCount, 12);
    // The row exists but has no wrapper; it can be looked up, unlike a number that is missing from
    // the table.
    EXPECT_EQ(G_SyscallInfo(300)->argCount, -1);
    // A bit mask with bit i set if argument i, counted from 0, is a float. 0xc0 has bits 6 and 7
    // set, which fits the case of trap_AAS_Retreat, where 1.0 and -1.0 stand at positions 6 and 7.
    // Moving a parameter of a wrapper means moving its bit as well.
    EXPECT_EQ(G_SyscallInfo(328)->floatArgs, 0xc0u);
    // 51 lies in the gap between 50 and 200, so callers must expect a null pointer for numbers
    // without a row.
    EXPECT_EQ(G_SyscallInfo(51), nullptr);
}
} // namespace
