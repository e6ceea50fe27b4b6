// What the client game core will own, answered by cg_movement_settings.cpp until it
// lands.
#pragma once

#include "host_records.h"

// the server's game type and movement speed as the client knows them
extern vmCvar_t cg_gameType;
extern vmCvar_t cg_movespeed;
