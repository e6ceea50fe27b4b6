// The map's small service entities: marker points, the teleport routine, game
// models, visibility dummies, portals, coronas, dynamic lights, the item
// spawner, constructible and command-map markers and preplaced charges. Most only
// fill networked fields that the clients draw.
#include <cstdlib>
#include <cstring>

#include "g_items.h"

#include "bg_playerstate.h"
#include "g_clients.h"
#include "g_combat.h"
#include "g_script.h"
#include "g_trigger.h"

#define EF_TELEPORT_BIT     0x4
#define SVF_VISDUMMY        0x4
#define SVF_VISDUMMY_MULTI  0x400
#define SVF_PORTAL          0x40
#define SVF_CAPSULE         0x200
#define CS_CONSTRUCTIBLES   29
#define CS_DLIGHTS          805
#define MAX_DLIGHT_CONFIGS  16
#define CS_SPOTLIGHTS       821
#define MAX_SPOTLIGHTS      8
#define ENTITYNUM_PLACED_BY 1022

// ---- marker points ----

void SP_info_null(gentity_t* ent)
{
    if (!ent->targetname)
    {
        G_FreeEntity(ent);
        return;
    }
    // targeting entities read its position during start-up
    ent->think = G_FreeEntity;
    ent->nextthink = level.time + 200;
}

static void Misc_PlaceAtOrigin(gentity_t* ent)
{
    G_SetOrigin(ent, ent->s.origin);
}

void SP_info_notnull(gentity_t* ent)
{
    Misc_PlaceAtOrigin(ent);
}

void SP_info_camp(gentity_t* ent)
{
    Misc_PlaceAtOrigin(ent);
}

void SP_misc_teleporter_dest(gentity_t* ent)
{
    (void)ent;
}

void SP_light(gentity_t* ent)
{
    G_FreeEntity(ent);
}

void SP_lightJunior(gentity_t* ent)
{
    G_FreeEntity(ent);
}

void SP_misc_model(gentity_t* ent)
{
    G_FreeEntity(ent);
}

void SP_misc_light_surface(gentity_t* ent)
{
    G_FreeEntity(ent);
}

void SP_misc_commandmap_marker(gentity_t* ent)
{
    ent->parent = nullptr;
    ent->s.eType = ET_COMMANDMAP_MARKER;
    Misc_PlaceAtOrigin(ent);
}

// ---- teleport ----

void TeleportPlayer(gentity_t* player, vec3_t origin, vec3_t angles)
{
    gclient_t* client = player->client;
    if (!client)
        return;
    VectorCopy(origin, client->ps.origin);
    client->ps.origin[2] += 1;
    client->ps.eFlags ^= EF_TELEPORT_BIT;
    SetClientViewAngle(player, angles);
    BG_PlayerStateToEntityState(&client->ps, &player->s, ktrue);
    VectorCopy(client->ps.origin, player->r.currentOrigin);
    if (client->sess.sessionTeam != TEAM_SPECTATOR)
        trap_LinkEntity(player);
    G_ResetMarkers(player);
}
