// The "Timer" script type: a stopwatch a script makes for itself with Timer().
#pragma once

#include "Timer.h"

#include "gmBind.h"

class gmMachine;
class gmThread;

struct gmTimer
{
    static const bool HasDebugInfo = false;
    static const char* GetTypeName() { return "Timer"; }
    static Timer* Constructor(gmThread* thread);
    static void Destructor(Timer* timer) { delete timer; }
    static void registerFunctions(gmMachine* machine);
    static void registerProperties() {}
    static void AsString(Timer* timer, char* buffer, int length);
    static void DebugInfo(gmObject*, gmMachine*, gmDebugChildInfoCallback) {}
};
typedef gmBind<Timer, gmTimer> gmTimerType;

// registers the type; a timer takes no members of its own
void gmBindTimerType(gmMachine* machine);
