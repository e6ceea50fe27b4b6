// The menu framework is compiled once into the client module (BUILD_CLIENT) and
// once into the menu module (BUILD_MENU).
#pragma once

const char* UI_SharedBuildModule(void);
