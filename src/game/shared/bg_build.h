// The shared game code is compiled once per module, each copy with one switch:
// BUILD_SERVER (halvern), BUILD_CLIENT (cestra) or BUILD_MENU (ui).
#pragma once

const char* BG_BuildModule(void);
