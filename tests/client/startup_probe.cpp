/*
 * Forwards each probe to the framework's live state and keeps none of its own, so an answer
 * describes the moment of the call.
 */
#include "startup_probe.h"

#include "ui_shared.h"

#include "display_slots.h"

const char* StartupProbeString(const char* text)
{
    return String_Alloc(text);
}

int StartupProbeMenuCount(void)
{
    return Menu_Count();
}

std::vector<std::string> StartupProbeEmptyDisplaySlots(void)
{
    // A null DC yields one placeholder entry, since an empty list would read as every slot filled.
    return DC ? DisplaySlotsLeftEmpty(*DC) : std::vector<std::string>{"(no display context)"};
}

std::vector<std::string> StartupProbeEmptyModuleServices(void)
{
    return ServiceSlotsLeftEmpty(*UI_FrameworkModuleServices());
}

std::vector<std::string> StartupProbeEmptyViewportServices(void)
{
    return ServiceSlotsLeftEmpty(*VKR_ClientViewportServices());
}
