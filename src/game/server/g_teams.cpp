// Entity teams: map entities sharing a "team" key move and answer as one group
// led by a master.
#include <cstring>

#include "g_clients.h"

#define TRAMCAR_TEAMMASTER 8

static kboolean G_IsTeamCandidate(const gentity_t* e)
{
    return e->inuse && e->team && !(e->flags & FL_TEAMSLAVE) ? ktrue : kfalse;
}

static kboolean G_IsTramcar(const gentity_t* e)
{
    return e->classname && !strcmp(e->classname, "func_tramcar") ? ktrue : kfalse;
}

static void G_JoinTeam(gentity_t* master, gentity_t* slave)
{
    slave->teamchain = master->teamchain;
    master->teamchain = slave;
    slave->teammaster = master;
    slave->flags |= FL_TEAMSLAVE;
    if (G_IsTramcar(slave))
        trap_UnlinkEntity(slave);
    // the group answers to its members' names through the master
    if (slave->targetname)
    {
        G_SetTargetName(master, slave->targetname);
        if (!slave->classname || strcmp(slave->classname, "func_door_rotating"))
        {
            slave->targetname = nullptr;
            slave->targetnamehash = -1;
        }
    }
}

void G_FindTeams(void)
{
    int teams = 0, members = 0;
    for (int i = 1; i < level.num_entities; i++)
    {
        gentity_t* master = &g_entities[i];
        if (!G_IsTeamCandidate(master))
            continue;
        // only a leading tramcar names itself as master; other chain heads
        // are found through G_TeamMaster
        if (G_IsTramcar(master))
        {
            if (!(master->spawnflags & TRAMCAR_TEAMMASTER))
                continue;
            master->teammaster = master;
        }
        teams++;
        members++;
        for (int j = i + 1; j < level.num_entities; j++)
        {
            gentity_t* other = &g_entities[j];
            if (!G_IsTeamCandidate(other) || strcmp(master->team, other->team))
                continue;
            members++;
            G_JoinTeam(master, other);
        }
    }
    G_Printf("%i teams with %i entities\n", teams, members);
}

gentity_t* G_TeamMaster(gentity_t* ent)
{
    if (ent->teammaster)
        return ent->teammaster;
    // the head of a chain leads it without naming itself
    return ent->team && !(ent->flags & FL_TEAMSLAVE) ? ent : nullptr;
}

void G_RemapTeamShaders(void) {}
