// The small script libraries and value types bound at script start-up: the
// system library with "File" and "NewLine", the names list, the number text
// method, entity comparisons, the utility (dump) library, "AABB" and "Matrix3".
#pragma once

#include "BotTypes.h"

#include "gmBind.h"

#include <Wm5Matrix3.h>

#include <string>

class gmMachine;
class gmTableObject;
class File;

extern gmType GM_NAMESLIST;
extern gmType GM_NEWLINE;

void gmBindSystemLib(gmMachine* machine);
void gmBindMathLibrary(gmMachine* machine);
// the 24 global math functions
void gmBindMathFunctions(gmMachine* machine);
void gmBindNamesListLib(gmMachine* machine);
void BindEntityStackCustom(gmMachine* machine);

class gmThread;
// prints through the scripts' Util.MapDebugPrint when they define it
void MapDebugPrint(const char* message);
void MapDebugPrint(gmThread* thread, const char* message);
void gmBindUtilityLib(gmMachine* machine);
void gmBindAABBType(gmMachine* machine);
void gmBindMatrix3Type(gmMachine* machine);

// ---- AABB ----------------------------------------------------------------------

struct gmAABB
{
    static const bool HasDebugInfo = false;
    static const char* GetTypeName() { return "AABB"; }
    static AABB* Constructor(gmThread* thread);
    static void Destructor(AABB* box) { delete box; }
    static void registerFunctions(gmMachine* machine);
    static void registerProperties();
    static void AsString(AABB* box, char* buffer, int length);
    static void DebugInfo(gmObject*, gmMachine*, gmDebugChildInfoCallback) {}
};
typedef gmBind<AABB, gmAABB> gmAABBType;

// ---- Matrix3 ---------------------------------------------------------------------

struct gmMatrix3
{
    static const bool HasDebugInfo = true;
    static const char* GetTypeName() { return "Matrix3"; }
    static Wm5::Matrix3f* Constructor(gmThread* thread);
    static void Destructor(Wm5::Matrix3f* matrix) { delete matrix; }
    static void registerFunctions(gmMachine* machine);
    static void registerProperties();
    static void AsString(Wm5::Matrix3f* matrix, char* buffer, int length);
    static void DebugInfo(gmObject* object, gmMachine* machine, gmDebugChildInfoCallback callback);
};
typedef gmBind<Wm5::Matrix3f, gmMatrix3> gmMatrix3Type;

// ---- File ----------------------------------------------------------------------------

struct gmFile
{
    static const bool HasDebugInfo = false;
    static const char* GetTypeName() { return "File"; }
    static File* Constructor(gmThread* thread);
    static void Destructor(File* file);
    static void registerFunctions(gmMachine* machine);
    static void registerProperties() {}
    static void AsString(File* file, char* buffer, int length);
    static void DebugInfo(gmObject*, gmMachine*, gmDebugChildInfoCallback) {}
};
typedef gmBind<File, gmFile> gmFileType;

// ---- dumps -----------------------------------------------------------------------------

namespace gmUtility
{
enum DumpFlags
{
    DUMP_RECURSE = 1,
    DUMP_FUNCTIONS = 2,
    DUMP_REFERENCES = 4,
    DUMP_TYPEFUNCTIONS = 8,
    DUMP_ALL = 15
};
bool DumpGlobals(gmMachine* machine, const char* fileName, int flags);
bool DumpTable(gmMachine* machine, const char* fileName, const char* tableName, int flags);
bool DumpTable(gmMachine* machine, File& file, const char* name, gmTableObject* table, int flags);
} // namespace gmUtility
