#include "startup_probe.h"

#include "ui_shared.h"

const char* StartupProbeString(const char* text)
{
    return String_Alloc(text);
}

int StartupProbeMenuCount(void)
{
    return Menu_Count();
}
