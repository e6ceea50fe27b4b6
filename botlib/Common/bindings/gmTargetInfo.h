// The "TargetInfo" script type: what a bot knows of an entity it perceives.
// Objects are made only by the native side (TargetInfo::GetScriptObject),
// which keeps owning the record.
#pragma once

#include "SensoryMemory.h"

#include "gmBind.h"

class gmMachine;
class gmThread;

struct gmTargetInfo
{
    static const bool HasDebugInfo = false;
    static const char* GetTypeName() { return "TargetInfo"; }
    static TargetInfo* Constructor(gmThread*) { return nullptr; }
    // no object of this type is ever script-owned
    static void Destructor(TargetInfo*) {}
    static void registerFunctions(gmMachine* machine);
    static void registerProperties();
    static void AsString(TargetInfo* info, char* buffer, int length);
    static void DebugInfo(gmObject*, gmMachine*, gmDebugChildInfoCallback) {}
};
typedef gmBind<TargetInfo, gmTargetInfo> gmTargetInfoType;

void gmBindTargetInfoType(gmMachine* machine);
