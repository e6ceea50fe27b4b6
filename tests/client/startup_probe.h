// The menu framework's string pool as the client module's start-up leaves it, seen from a
// unit that may include the framework's own header.
#pragma once

#include <string>
#include <vector>

// the pool's copy of a text (its place shows how much of the pool is in use)
const char* StartupProbeString(const char* text);
// the menus the framework holds
int StartupProbeMenuCount(void);
// the display context's callback slots start-up left empty, by name
std::vector<std::string> StartupProbeEmptyDisplaySlots(void);
// the slots of the framework's conditional-script services and HUD viewport hooks left empty
std::vector<std::string> StartupProbeEmptyModuleServices(void);
std::vector<std::string> StartupProbeEmptyViewportServices(void);
