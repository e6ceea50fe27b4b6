// The "Timer" script type (see gmTimer.h).
#include "gmTimer.h"

#include "gmMachine.h"
#include "gmThread.h"

namespace
{
// Gives scripts a stopwatch object with Reset and GetElapsedTime. Both methods fetch their native
// Timer through ThisTimer, which logs a null one, and then stop with GM_EXCEPTION before touching
// it. Constructor allocates the Timer and the Destructor in the header deletes it, so the two must
// stay a new/delete pair.
Timer* ThisTimer(gmThread* a_thread)
{
    Timer* timer = gmTimerType::GetThisObject(a_thread);
    if (!timer)
        a_thread->GetMachine()->GetLog().LogEntry("Script Function on NULL Timer");
    return timer;
}

int gmfResetTimer(gmThread* a_thread)
{
    Timer* timer = ThisTimer(a_thread);
    if (!timer)
        return GM_EXCEPTION;
    timer->Reset();
    return GM_OK;
}

int gmfGetElapsedTime(gmThread* a_thread)
{
    Timer* timer = ThisTimer(a_thread);
    if (!timer)
        return GM_EXCEPTION;
    a_thread->PushFloat(static_cast<float>(timer->GetElapsedSeconds()));
    return GM_OK;
}
} // namespace

Timer* gmTimer::Constructor(gmThread*)
{
    return new Timer;
}

void gmTimer::AsString(Timer* a_timer, char* a_buffer, int a_length)
{
    gmTimerType::AddressText(a_timer, a_buffer, a_length);
}

void gmTimer::registerFunctions(gmMachine* a_machine)
{
    static const gmFunctionEntry methods[] = {
        {"Reset", gmfResetTimer, nullptr},
        {"GetElapsedTime", gmfGetElapsedTime, nullptr},
    };
    // The 2 is the number of entries in methods and must grow with it.
    a_machine->RegisterTypeLibrary(gmTimerType::m_gmType, methods, 2);
}

void gmBindTimerType(gmMachine* a_machine)
{
    gmTimerType::Initialise(a_machine, false);
}
