// Radar records (entity type 61): the server reports where team-mates and spotted enemies
// are, three at a time, and the compass reads the positions kept here per team slot and
// client. A recipient server sends each team only its own records; a scanner server sends
// everything and the client keeps what is fresh. Client numbers from the server are checked
// before they index the tables.
#include <cstdlib>
#include <climits>
#include <cstring>

#include "cg_players.h"

namespace
{
const int kRadarFresh = 750;  // ms an entry of the other team, or any scanner entry, lives
const int kEnemyAhead = 2250; // ms the other team's reports are held ahead
const int kRadarSlots = 2;

struct radarReport_t
{
    int client;
    const float* position;
    float yaw;
};

void radarReports(const entityState_t* es, radarReport_t out[3])
{
    out[0] = {es->groundEntityNum, es->origin2, es->angles[0]};
    out[1] = {es->otherEntityNum, es->origin, es->angles[1]};
    out[2] = {es->otherEntityNum2, es->pos.trBase, es->angles[2]};
}

bool radarClient(int client)
{
    return client >= 0 && client < MAX_CLIENTS;
}

void clearRadarEntry(int slot, int client)
{
    VectorClear(cg.vkrRadarPositions[slot][client]);
    cg.vkrRadarTimes[slot][client] = 0;
}

int radarViewerTeam(void)
{
    return cg.snap ? cg.snap->ps.persistant[PERS_TEAM] : 0;
}

int teamSize(int team)
{
    int n = 0;
    for (const clientInfo_t& ci : cgs.clientinfo)
        n += ci.infoValid && ci.team == team;
    return n;
}

bool entryLives(int slot, int client, int limit)
{
    int when = cg.vkrRadarTimes[slot][client];
    const clientInfo_t* ci = &cgs.clientinfo[client];
    return (when == 0 || CG_TimeSince(cg.time, when) <= limit) && client != cg.clientNum &&
           ci->infoValid && ci->team == slot + 1;
}

void storeReports(const entityState_t* es, int slot, int team, int packetTime)
{
    radarReport_t reports[3];
    radarReports(es, reports);
    const bool own = slot == team - 1;
    for (int k = 0; k < 3; k++)
    {
        const radarReport_t& r = reports[k];
        if (!radarClient(r.client))
            continue;
        int& stored = cg.vkrRadarTimes[slot][r.client];
        // the packet time is the server's: held ahead without passing the int range
        if (own ? packetTime < stored
                : (!(es->modelindex & (1 << k)) ||
                   (long long)packetTime < (long long)stored - kEnemyAhead))
            continue;
        VectorCopy(r.position, cg.vkrRadarPositions[slot][r.client]);
        cg.vkrRadarYaw[slot][r.client] = r.yaw;
        const long long ahead = (long long)packetTime + kEnemyAhead;
        stored = own ? packetTime : (ahead > INT_MAX ? INT_MAX : (int)ahead);
    }
}

void refreshRecipientSlot(int slot, int team)
{
    const bool own = slot == team - 1;
    const int limit = own ? cg.vkrRadarTeamTimeout : kRadarFresh;
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        if (!entryLives(slot, i, limit))
        {
            clearRadarEntry(slot, i);
            continue;
        }
        const centity_t* cent = &cg_entities[i];
        if (!cent->currentValid)
            continue;
        if (cent->currentState.eFlags & CG_EF_DEAD)
        {
            clearRadarEntry(slot, i);
            continue;
        }
        if (own && cg.vkrRadarTimes[slot][i] && cent->currentState.eType == ET_PLAYER)
        {
            VectorCopy(cent->lerpOrigin, cg.vkrRadarPositions[slot][i]);
            cg.vkrRadarYaw[slot][i] = cent->lerpAngles[YAW];
            cg.vkrRadarTimes[slot][i] = cg.time;
        }
    }
}

void recipientRecord(const entityState_t* es, int slot)
{
    int packetTime = es->time ? es->time : cg.time;
    if (slot < 0 || slot >= kRadarSlots)
        return;
    int team = radarViewerTeam();
    if (team != cg.vkrRadarViewerTeam)
    {
        std::memset(cg.vkrRadarPositions, 0, sizeof(cg.vkrRadarPositions));
        std::memset(cg.vkrRadarTimes, 0, sizeof(cg.vkrRadarTimes));
        cg.vkrRadarViewerTeam = team;
    }
    if (team != 1 && team != 2)
        return;
    int groups = (teamSize(team) + 2) / 3;
    int wait = 50 * groups;
    cg.vkrRadarTeamTimeout = (wait > 500 ? wait : 500) + 250;
    storeReports(es, slot, team, packetTime);
    refreshRecipientSlot(slot, team);
}

// the snapshot entity that is client i's own player, when its record is valid
const centity_t* presentPlayer(int client)
{
    for (int k = 0; cg.snap && k < cg.snap->numEntities && k < MAX_ENTITIES_IN_SNAPSHOT; k++)
    {
        const entityState_t* es = &cg.snap->entities[k];
        if (es->number == client && es->clientNum == client)
            return cgs.clientinfo[client].infoValid ? &cg_entities[client] : nullptr;
    }
    return nullptr;
}

void scannerRecord(const entityState_t* es, int slot)
{
    if (slot >= 0 && slot < kRadarSlots)
    {
        radarReport_t reports[3];
        radarReports(es, reports);
        for (const radarReport_t& r : reports)
        {
            if (!radarClient(r.client))
                continue;
            VectorCopy(r.position, cg.vkrRadarPositions[slot][r.client]);
            cg.vkrRadarTimes[slot][r.client] = cg.time;
        }
    }
    for (int s = 0; s < kRadarSlots; s++)
        for (int i = 0; i < MAX_CLIENTS; i++)
        {
            int when = cg.vkrRadarTimes[s][i];
            if ((when && CG_TimeSince(cg.time, when) > kRadarFresh) || i == cg.clientNum ||
                (cg_entities[i].currentState.eFlags & CG_EF_DEAD))
            {
                clearRadarEntry(s, i);
                continue;
            }
            if (s != 1 || VectorLength(cg.vkrRadarPositions[s][i]) == 0)
                continue;
            if (const centity_t* cent = presentPlayer(i))
            {
                VectorCopy(cent->lerpOrigin, cg.vkrRadarPositions[s][i]);
                cg.vkrRadarTimes[s][i] = cg.time;
            }
        }
    cg.vkrRadarViewerTeam = radarViewerTeam();
    cg.vkrRadarTeamTimeout = kRadarFresh;
}
} // namespace

void CG_RadarRecord(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    const char* mode =
        Info_ValueForKey(CG_ConfigString(CS_SERVERINFO_INDEX), "vkr_scannerRecipientPackets");
    if (std::atoi(mode))
        recipientRecord(es, es->eFlags);
    else
        scannerRecord(es, es->eFlags);
}
