// Bot map markers and their drop to the floor.
#pragma once

#include "g_local.h"

void BotDropToFloor(gentity_t* ent);
void ServerEntityDropToFloor(g_serverEntity_t* ent);
void SP_Seek_Cover_Spawn(gentity_t* ent, int team);
void bot_landminespot_setup(gentity_t* self);
void bot_seek_cover_spot_think(g_serverEntity_t* ent);
void bot_seek_cover_sequence_init(gentity_t* ent);
void bot_seek_cover_sequence_touch(gentity_t* self, gentity_t* other, trace_t* trace);
