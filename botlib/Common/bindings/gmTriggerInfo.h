// The "TriggerInfo" script type: one game trigger, handed to the script
// functions registered for its tag name. Each script object owns its copy of
// the record.
#pragma once

#include "BotTypes.h"

#include "gmBind.h"

class gmMachine;
class gmThread;

struct gmTriggerInfo
{
    static const bool HasDebugInfo = false;
    static const char* GetTypeName() { return "TriggerInfo"; }
    // records come only from the game
    static TriggerInfo_t* Constructor(gmThread*) { return nullptr; }
    static void Destructor(TriggerInfo_t* info) { delete info; }
    static void registerFunctions(gmMachine*) {}
    static void registerProperties();
    static void AsString(TriggerInfo_t* info, char* buffer, int length);
    static void DebugInfo(gmObject*, gmMachine*, gmDebugChildInfoCallback) {}
};
typedef gmBind<TriggerInfo_t, gmTriggerInfo> gmTriggerInfoType;

void BindTriggerInfo(gmMachine* machine);
