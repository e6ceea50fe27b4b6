// A level in the recording host with clients placed directly in their slots.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../server/fake_host.h"
#include "g_cmds.h"
#include "service_calls.h"

class CommandsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        host.Reset();
        ResetServiceCalls();
        host.SetCvar("g_gametype", "5");
        host.SetCvar("sv_maxclients", "64");
        // The cvars are set before this point so that GAME_INIT can read them through the syscall
        // handed over here; the module has no way to the host until dllEntry has run.
        dllEntry(FakeSyscall);
        CallVm(GAME_INIT, 1000, 1234, 0);
        // Drops what initialisation sent, so a test counts only the commands it causes itself.
        host.serverCommands.clear();
        memset(teamInfo, 0, sizeof(teamInfo));
    }

    void Cvar(const std::string& name, const std::string& value)
    {
        host.SetCvar(name, value);
        G_UpdateCvars();
    }

    // a connected, living player on a team
    gentity_t* AddClient(int num, team_t team, const char* name)
    {
        gentity_t* ent = &g_entities[num];
        gclient_t* cl = &g_clients[num];
        // Only the client record is wiped; entity fields not set below keep their values when a
        // slot is filled twice.
        memset(cl, 0, sizeof(*cl));
        ent->client = cl;
        ent->inuse = ktrue;
        ent->health = 100;
        cl->pers.connected = CON_CONNECTED;
        cl->sess.sessionTeam = team;
        cl->ps.persistant[PERS_TEAM] = team;
        cl->ps.stats[STAT_HEALTH] = 100;
        cl->ps.stats[STAT_MAX_HEALTH] = 100;
        K_strncpyz(cl->pers.netname, name, sizeof(cl->pers.netname));
        Resort();
        return ent;
    }

    // Rebuilds the list in slot order, not by score. Spectators count as connected but not as
    // playing, so a test that changes a sessionTeam by hand must call this again.
    void Resort()
    {
        level.numConnectedClients = 0;
        level.numPlayingClients = 0;
        for (int i = 0; i < level.maxclients; i++)
            if (g_clients[i].pers.connected != CON_DISCONNECTED)
            {
                level.sortedClients[level.numConnectedClients++] = i;
                if (g_clients[i].sess.sessionTeam != TEAM_SPECTATOR)
                    level.numPlayingClients++;
            }
    }

    // Sets both health values without running any death code.
    static void Kill(gentity_t* ent)
    {
        ent->health = 0;
        ent->client->ps.stats[STAT_HEALTH] = 0;
    }
};
