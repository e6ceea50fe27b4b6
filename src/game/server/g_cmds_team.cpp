// Team choice, the deployment command, spawn-point counts and following.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai_calls.h"
#include "bg_gear.h"
#include "bg_items.h"
#include "g_clients.h"
#include "g_cmds.h"
#include "g_combat.h"

// Highest class number a client may ask for; Cmd_Team_f turns anything outside 0 to 6 into class
// 0.
#define MAX_CLASS_NUMBER 6

// The answer the deployment panel computes from the spawn challenge and its
// client number; both modules must use this same transform.
int G_DeployHandshake(int challenge, int clientNum)
{
    // Only the low 16 bits of the challenge take part, so 65536 gives the same answer as 0. The
    // arithmetic is unsigned because the products overflow, and unsigned overflow wraps in a
    // defined way on both sides.
    unsigned v = ((unsigned)challenge & 0xffffu) ^ 0x5a3cu;
    v = (v * 2654435761u) ^ ((unsigned)clientNum * 40503u);
    // Clearing the top bit keeps the result non-negative, so it survives being sent as decimal
    // text and read back with atoi.
    return (int)(v & 0x7fffffffu);
}

static const char* G_TeamWordForReply(team_t team)
{
    switch (team)
    {
    case TEAM_AXIS:
        return "Axis";
    case TEAM_ALLIES:
        return "Allies";
    case TEAM_SPECTATOR:
        return "Spectator";
    default:
        return "Free";
    }
}

void G_TeamDataForString(const char* teamstr, int clientNum, team_t* team, spectatorState_t* sState,
                         int* specClient)
{
    *sState = SPECTATOR_NOT;
    // The two follow words store markers instead of a client number: follow1 gives -1 and follow2
    // gives -2. K_stricmp returns 0 on a match, which is why the conditional below looks reversed.
    if (!K_stricmp(teamstr, "follow1") || !K_stricmp(teamstr, "follow2"))
    {
        *team = TEAM_SPECTATOR;
        *sState = SPECTATOR_FOLLOW;
        if (specClient)
            *specClient = K_stricmp(teamstr, "follow1") ? -2 : -1;
    }
    else if (!K_stricmp(teamstr, "spectator") || !K_stricmp(teamstr, "s"))
    {
        *team = TEAM_SPECTATOR;
        *sState = SPECTATOR_FREE;
    }
    else if (!K_stricmp(teamstr, "red") || !K_stricmp(teamstr, "r") || !K_stricmp(teamstr, "axis"))
        *team = TEAM_AXIS;
    else if (!K_stricmp(teamstr, "blue") || !K_stricmp(teamstr, "b") ||
             !K_stricmp(teamstr, "allies"))
        *team = TEAM_ALLIES;
    else
    {
        *team = PickTeam(clientNum);
        // Any unknown word, an empty one included, means automatic choice. If the picked team
        // cannot be joined the other one is taken here without a check; SetTeam checks the final
        // team again through G_TeamChangeRefused.
        if (!G_teamJoinCheck(*team, &g_entities[clientNum]))
            *team = *team == TEAM_AXIS ? TEAM_ALLIES : TEAM_AXIS;
    }
}

// Limits heavy weapons to a percentage of the team, rounded up. With 9 players and a restriction
// of 25 the share is 2.25, so 3, and the weapon is refused once three teammates have it. A
// restriction of 0 gives a share of 0 and refuses every heavy weapon; at 100 the share is the team
// size, which the other members alone cannot reach.
kboolean G_IsWeaponDisabled(gentity_t* ent, weapon_t weapon)
{
    if (ent->client->sess.sessionTeam == TEAM_SPECTATOR)
        return ktrue;
    kboolean heavy = kfalse;
    // Parsed gear definitions decide what counts as heavy; the fixed six-entry table serves only
    // when none were parsed.
    if (gearDef.parsed)
        heavy = VKR_BG_IsHeavyWeapon(weapon);
    else
        for (int i = 0; i < 6; i++)
            if (bg_heavyWeapons[i] == (int)weapon)
                heavy = ktrue;
    if (!heavy)
        return kfalse;
    int teamCount = G_TeamCount(ent, (weapon_t)-1);
    int users = G_TeamCount(ent, weapon);
    int share;
    if (gearDef.parsed)
        share =
            (int)std::ceil(teamCount * (double)g_heavyWeaponRestriction.integer * (double)0.01f);
    else
        share = (int)std::ceil((float)teamCount * (float)g_heavyWeaponRestriction.integer * 0.01f);
    return users >= share ? ktrue : kfalse;
}

int G_TeamCount(gentity_t* ent, weapon_t weap)
{
    // The loop skips ent, so a count of the whole team starts at 1 to include it. A weapon count
    // starts at 0, so that a player's own current weapon does not use up the share it is asking
    // for.
    int count = weap == (weapon_t)-1 ? 1 : 0;
    team_t team = ent->client->sess.sessionTeam;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int num = level.sortedClients[i];
        if (num == (int)(ent - g_entities))
            continue;
        gclient_t* cl = &level.clients[num];
        if (cl->pers.connected != CON_CONNECTED || cl->sess.sessionTeam != team)
            continue;
        // A latched weapon counts like a held one; otherwise several players could reserve the
        // last free place before any of them spawns.
        if (weap == (weapon_t)-1 || cl->sess.playerWeapon == (int)weap ||
            cl->sess.latchPlayerWeapon == (int)weap)
            count++;
    }
    return count;
}

void G_SetClientWeapons(gentity_t* ent, weapon_t w1, weapon_t w2, int w3, kboolean updateclient)
{
    clientSession_t* sess = &ent->client->sess;
    kboolean changed = kfalse;
    if (sess->latchPlayerWeapon2 != (int)w2)
    {
        sess->latchPlayerWeapon2 = w2;
        changed = ktrue;
    }
    if (sess->latchPlayerWeapon3 != w3)
    {
        sess->latchPlayerWeapon3 = w3;
        changed = ktrue;
    }
    // Only the primary weapon is checked against the heavy weapon share. A refused one clears the
    // latch to 0, so an earlier choice does not stay behind.
    if (G_IsWeaponDisabled(ent, w1))
    {
        if (sess->latchPlayerWeapon != 0)
        {
            sess->latchPlayerWeapon = 0;
            changed = ktrue;
        }
    }
    else if (sess->latchPlayerWeapon != (int)w1)
    {
        sess->latchPlayerWeapon = w1;
        changed = ktrue;
    }
    // The update goes out only if a latch really changed, so repeating the same choice costs
    // nothing.
    if (updateclient && changed)
        ClientUserinfoChanged((int)(ent - g_entities));
}

void G_UpdateSpawnCounts(void)
{
    for (int i = 0; i < level.numspawntargets && i < MAX_MULTI_SPAWNTARGETS; i++)
    {
        char cs[MAX_STRING_CHARS];
        trap_GetConfigstring(CS_MULTI_SPAWNTARGETS + i, cs, sizeof(cs));
        int current = atoi(Info_ValueForKey(cs, "c"));
        // Bit 256 can be set on top of the team number and has to go before the comparison below:
        // 257 becomes 1.
        int team = atoi(Info_ValueForKey(cs, "t")) & ~256;
        int count = 0;
        for (int j = 0; j < level.numConnectedClients; j++)
        {
            gclient_t* cl = &level.clients[level.sortedClients[j]];
            if (cl->pers.connected != CON_CONNECTED)
                continue;
            team_t t = cl->sess.sessionTeam;
            if (t != TEAM_AXIS && t != TEAM_ALLIES)
                continue;
            int autoSpawn = t == TEAM_AXIS ? level.axisAutoSpawn : level.alliesAutoSpawn;
            // spawnObjectiveIndex is one higher than the target number, because 0 means automatic.
            // A player with 3 counts for target 2; one with 0 counts for the target its team's
            // auto spawn names.
            if ((t == team && cl->sess.spawnObjectiveIndex == i + 1) ||
                (cl->sess.spawnObjectiveIndex == 0 && autoSpawn == i))
                count++;
        }
        // Writing only on a difference spares a configuration string update for every target whose
        // count stayed the same.
        if (count == current)
            continue;
        Info_SetValueForKey(cs, "c", va("%i", count));
        trap_SetConfigstring(CS_MULTI_SPAWNTARGETS + i, cs);
    }
}

// The client's command-map entries in both teams' lists: its team-wide entry and
// every entry kept for a single viewer.
void G_ClearCommandMapEntries(int clientNum)
{
    for (int team = 0; team < 2; team++)
    {
        mapEntityData_Team_t* list = G_TeamMapDataList(team);
        mapEntityData_t* mEnt = G_FindMapEntityData(list, clientNum);
        if (mEnt)
            G_FreeMapEntityData(list, mEnt);
        // a freed entry leaves the list, so each search starts again at its head
        for (int n = 0; n < MAX_GENTITIES; n++)
        {
            // The loop bound is a backstop: normally the search returns null long before, once no
            // entry for this client is left.
            mEnt = G_FindMapEntityDataSingleClient(list, nullptr, clientNum, -1);
            if (!mEnt)
                break;
            G_FreeMapEntityData(list, mEnt);
        }
    }
}

// Tells whether a playing team is closed to the client. Spectating is never refused here. force
// lifts the switching and balance rules but not G_teamJoinCheck, which applies to every caller.
static kboolean G_TeamChangeRefused(gentity_t* ent, team_t team, kboolean force)
{
    gclient_t* cl = ent->client;
    if (team != TEAM_AXIS && team != TEAM_ALLIES)
        return kfalse;
    if (!G_teamJoinCheck(team, ent))
        return ktrue;
    // Blocks only a move from one playing team to the other during play; a spectator may still
    // join.
    if (g_noTeamSwitching.integer && team != cl->sess.sessionTeam &&
        cl->sess.sessionTeam != TEAM_SPECTATOR && !force && g_gamestate.integer == GS_PLAYING)
    {
        trap_SendServerCommand(
            (int)(ent - g_entities),
            "cp \"You cannot switch during a match, please wait until the round ends.\n\"");
        return ktrue;
    }
    int gt = g_gametype.integer;
    if (!force && (((gt == GT_KORV || gt == GT_KORV_LMS) && g_lms_teamForceBalance.integer) ||
                   g_teamForceBalance.integer))
    {
        int axis = TeamCount((int)(ent - g_entities), TEAM_AXIS);
        int allies = TeamCount((int)(ent - g_entities), TEAM_ALLIES);
        // Only the side that is already larger is closed. At 5 to 4 the larger team refuses, at 5
        // to 5 both accept, so teams can drift apart by one player.
        if (team == TEAM_AXIS && axis > allies)
        {
            trap_SendServerCommand((int)(ent - g_entities),
                                   "cp \"The Terrorists have too many players.\n\"");
            return ktrue;
        }
        if (team == TEAM_ALLIES && allies > axis)
        {
            trap_SendServerCommand((int)(ent - g_entities),
                                   "cp \"The Specops have too many players.\n\"");
            return ktrue;
        }
    }
    return kfalse;
}

static kboolean G_OutOfLives(gentity_t* ent)
{
    gclient_t* cl = ent->client;
    if (g_gametype.integer == GT_KORV_LMS)
        return kfalse;
    team_t old = cl->sess.sessionTeam;
    if (old != TEAM_AXIS && old != TEAM_ALLIES)
        return kfalse;
    // A life limit can come from the common setting or from the setting of the team being left;
    // one above 0 is enough.
    kboolean limited = g_maxlives.integer > 0 ||
                       (old == TEAM_ALLIES && g_alliedmaxlives.integer > 0) ||
                       (old == TEAM_AXIS && g_axismaxlives.integer > 0);
    // Exactly 0 means that no respawns remain. A negative value passes, as does any count above 0.
    if (!limited || cl->ps.persistant[PERS_RESPAWNS_LEFT] != 0)
        return kfalse;
    trap_SendServerCommand((int)(ent - g_entities),
                           "cp \"You can't switch teams because you are out of lives.\n\" 3");
    return ktrue;
}

// Runs in three stages: checks that may refuse, cleanup while the client still belongs to its old
// team, then the new session fields and a fresh ClientBegin. Keep new refusals in the first stage,
// since from the second on the player may already be dead and its items gone.
kboolean SetTeam(gentity_t* ent, const char* s, kboolean force, weapon_t w1, weapon_t w2, int w3,
                 kboolean setweapons)
{
    gclient_t* cl = ent->client;
    int clientNum = (int)(ent - g_entities);
    // Read before player_die and ClientBegin run, so that changing sides cannot be used to alter
    // the number of remaining lives; it is put back after ClientBegin.
    int respawnsLeft = cl->ps.persistant[PERS_RESPAWNS_LEFT];
    team_t team;
    spectatorState_t specState;
    int specClient = 0;
    G_TeamDataForString(s, clientNum, &team, &specState, &specClient);

    if (G_TeamChangeRefused(ent, team, force))
        return kfalse;
    if (g_maxGameClients.integer > 0 && level.numNonSpectatorClients >= g_maxGameClients.integer)
        team = TEAM_SPECTATOR;
    else if (team != TEAM_SPECTATOR && team == cl->sess.sessionTeam)
        return kfalse;
    // Asked last of the refusals, and also for a change to spectator, so a player without lives
    // cannot get round the limit by spectating first.
    if (G_OutOfLives(ent))
        return kfalse;

    team_t oldTeam = cl->sess.sessionTeam;
    if (team != TEAM_SPECTATOR)
    {
        cl->pers.initialSpawn = kfalse;
        if (cl->pers.mvCount > 0)
        {
            G_smvRemoveInvalidClients(ent, TEAM_AXIS);
            G_smvRemoveInvalidClients(ent, TEAM_ALLIES);
        }
    }
    // Bots in game types below GT_KORV keep their team state; everyone else starts again at
    // TEAM_BEGIN.
    if (!((ent->r.svFlags & SVF_BOT) && g_gametype.integer < GT_KORV))
        cl->pers.teamState.state = TEAM_BEGIN;

    // A player still in the field is killed first. God mode is cleared before that so it cannot
    // stand in the way of the death. Spectators and players in limbo have no body to remove and
    // skip this.
    if (oldTeam != TEAM_SPECTATOR && !(cl->ps.pm_flags & PMF_LIMBO))
    {
        ent->flags &= ~FL_GODMODE;
        G_SetPlayerHealth(ent, 0);
        player_die(ent, ent, ent, 100000, MOD_SWITCHTEAM);
    }
    if (team == TEAM_SPECTATOR)
    {
        cl->sess.spectatorTime = level.time;
        // Becoming a spectator gives up team invitations, except for a referee.
        if (!cl->sess.referee)
            cl->pers.invite = 0;
        if (team != oldTeam)
            G_smvAllRemoveSingleClient(clientNum);
    }
    // From here to the command-map cleanup sessionTeam still holds the old team, so anything these
    // calls look up by team finds the side being left. Moving them below the assignment would
    // point them at the new one.
    G_LeaveTank(ent, kfalse);
    G_RemoveClientFromFireteams(clientNum, ktrue, kfalse);
    if (g_landminetimeout.integer)
        G_ExplodeMines(ent);
    G_FadeItems(ent, MOD_SATCHEL);
    G_ClearCommandMapEntries(clientNum);

    cl->sess.spec_team = 0;
    cl->sess.sessionTeam = team;
    cl->sess.spectatorState = specState;
    cl->sess.spectatorClient = specClient;
    cl->pers.ready = kfalse;

    if (team != oldTeam)
    {
        gentity_t* popup = G_PopupMessage(PM_TEAM);
        // The popup entity may be missing, and the team change must go on without the message.
        if (popup)
        {
            popup->s.effect2Time = team;
            popup->s.effect3Time = clientNum;
            popup->s.density = 0;
        }
    }
    // Must follow the sessionTeam assignment: G_IsWeaponDisabled refuses every weapon to a
    // spectator, so a joining spectator would lose its primary choice, and the share must be taken
    // from the new team. No update is requested because ClientUserinfoChanged follows anyway.
    if (setweapons)
        G_SetClientWeapons(ent, w1, w2, w3, kfalse);

    G_UpdateCharacter(cl);
    ClientUserinfoChanged(clientNum);
    ClientBegin(clientNum);
    // Only someone who came from a playing team gets the old count back. A spectator joining keeps
    // what ClientBegin left, and a negative count is not restored.
    if (respawnsLeft >= 0 && (oldTeam == TEAM_AXIS || oldTeam == TEAM_ALLIES))
        cl->ps.persistant[PERS_RESPAWNS_LEFT] = respawnsLeft;

    G_verifyMatchState(oldTeam);
    BotRecordTeamChange(clientNum);
    if (team != oldTeam)
        G_deleteStats(clientNum);
    // Needs the new sessionTeam, or the player would still be counted at the old team's spawn
    // point.
    G_UpdateSpawnCounts();

    if (g_gamestate.integer == GS_PLAYING && (team == TEAM_AXIS || team == TEAM_ALLIES))
    {
        // In this mode nobody enters a running round: when both teams have players the newcomer
        // waits in limbo. The false result makes Cmd_Team_f latch the weapons once more, which
        // sends an update only if something differs.
        if (g_gametype.integer == GT_KORV_LMS && level.numTeamClients[0] > 0 &&
            level.numTeamClients[1] > 0)
        {
            trap_SendServerCommand(clientNum, "cp \"Will spawn next round, please wait.\n\"");
            limbo(ent, kfalse);
            return kfalse;
        }
        int teamIndex = team - TEAM_AXIS;
        for (int i = 0; i < 16; i++)
        {
            // An index of 0 marks an empty slot, so stored sounds begin at 1 and the event carries
            // one less: a stored 5 is sent as 4. teamNum carries the number of the client the
            // sound is meant for.
            if (!level.commanderSounds[teamIndex][i].index)
                continue;
            gentity_t* te = G_TempEntity(cl->ps.origin, EV_GLOBAL_CLIENT_SOUND);
            te->s.teamNum = clientNum;
            te->s.eventParm = level.commanderSounds[teamIndex][i].index - 1;
        }
    }
    cl->pers.autofireteamCreateEndTime = 0;
    cl->pers.autofireteamJoinEndTime = 0;
    return ktrue;
}

// a weapon number of the client's command; one past the weapon capacity is no choice
static weapon_t G_ClientWeaponArg(int n)
{
    // Room for three digits and the terminator. A missing or non-numeric argument reads as 0,
    // which the range test below turns into WP_NONE.
    char word[4];
    trap_Argv(n, word, sizeof(word));
    int weapon = atoi(word);
    return weapon > WP_NONE && weapon < VKR_WEAPON_CAPACITY ? (weapon_t)weapon : WP_NONE;
}

void Cmd_Team_f(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)dwCommand;
    (void)fValue;
    gclient_t* cl = ent->client;
    // Without an argument the command only reports the current team.
    if (trap_Argc() < 2)
    {
        G_SendPrint(ent, va("%s team\n", G_TeamWordForReply(cl->sess.sessionTeam)));
        return;
    }
    char team[MAX_TOKEN_CHARS], word[4], handshake[MAX_TOKEN_CHARS];
    trap_Argv(1, team, sizeof(team));
    trap_Argv(2, word, sizeof(word));
    int playerType = atoi(word);
    weapon_t w1 = G_ClientWeaponArg(3);
    weapon_t w2 = G_ClientWeaponArg(4);
    trap_Argv(5, word, sizeof(word));
    int w3 = atoi(word);
    trap_Argv(6, handshake, sizeof(handshake));

    // The challenge is read from a player stat, so this has to happen before SetTeam, which may
    // respawn the client. A wrong or missing answer does not stop the command; it only leaves
    // vkrSetupFlags at 0 instead of 2.
    int expected = G_DeployHandshake(cl->ps.stats[STAT_CAPTUREHOLD_BLUE], cl->ps.clientNum);
    cl->sess.vkrSetupFlags = atoi(handshake) == expected ? 2 : 0;
    cl->sess.latchPlayerType = (playerType < 0 || playerType > MAX_CLASS_NUMBER) ? 0 : playerType;

    // SetTeam also returns false when the player is already on the requested team. The weapons are
    // latched here in that case, so the same command can change the loadout without changing
    // sides.
    if (!SetTeam(ent, team, kfalse, w1, w2, w3, ktrue))
        G_SetClientWeapons(ent, w1, w2, w3, ktrue);
}

// Drops a pending choice by copying the class and weapons in use back over the latched ones.
void Cmd_ResetSetup_f(gentity_t* ent)
{
    if (!ent || !ent->client)
        return;
    clientSession_t* sess = &ent->client->sess;
    sess->latchPlayerType = sess->playerType;
    // Compared before the copies below, since afterwards the two sets are always equal.
    kboolean changed = (sess->latchPlayerWeapon != sess->playerWeapon ||
                        sess->latchPlayerWeapon2 != sess->playerWeapon2 ||
                        sess->latchPlayerWeapon3 != sess->playerWeapon3)
                           ? ktrue
                           : kfalse;
    sess->latchPlayerWeapon = sess->playerWeapon;
    sess->latchPlayerWeapon2 = sess->playerWeapon2;
    sess->latchPlayerWeapon3 = sess->playerWeapon3;
    if (changed)
        ClientUserinfoChanged((int)(ent - g_entities));
}

void StopFollowing(gentity_t* ent)
{
    gclient_t* cl = ent->client;
    if (cl->sess.sessionTeam == TEAM_SPECTATOR)
    {
        vec3_t origin, angles;
        // SetTeam runs ClientBegin, which starts the client afresh, so the view is saved here and
        // written back afterwards; the spectator stays where it was watching.
        VectorCopy(cl->ps.origin, origin);
        VectorCopy(cl->ps.viewangles, angles);
        SetTeam(ent, "s", ktrue, (weapon_t)-1, (weapon_t)-1, -1, kfalse);
        VectorCopy(origin, cl->ps.origin);
        SetClientViewAngle(ent, angles);
        return;
    }
    cl->sess.spectatorState = SPECTATOR_FREE;
    // While following, the player state can carry the followed client's number; it must be the
    // client's own again.
    cl->ps.clientNum = (int)(ent - g_entities);
}

static kboolean G_InLimbo(const gclient_t* cl)
{
    return (cl->ps.pm_flags & PMF_LIMBO) ? ktrue : kfalse;
}

void Cmd_FollowCycle_f(gentity_t* ent, int dir)
{
    gclient_t* cl = ent->client;
    // A living player on a team has to become a spectator first. One in limbo keeps its team and
    // may cycle as it is.
    if (cl->sess.spectatorState == SPECTATOR_NOT && !G_InLimbo(cl))
        SetTeam(ent, "spectator", kfalse, (weapon_t)-1, (weapon_t)-1, -1, kfalse);
    if (dir != 1 && dir != -1)
        G_Error("Cmd_FollowCycle_f: bad dir %i", dir);
    // every slot once, the current one last; the follow1 and follow2 markers (-1, -2)
    // start the walk at one end
    int clientNum = cl->sess.spectatorClient;
    // With 8 slots and slot 3 current, a dir of 1 visits 4, 5, 6, 7, 0, 1, 2 and 3. If nobody
    // qualifies the loop ends with the current target unchanged.
    for (int n = 0; n < level.maxclients; n++)
    {
        clientNum += dir;
        if (clientNum >= level.maxclients)
            clientNum = 0;
        if (clientNum < 0)
            clientNum = level.maxclients - 1;
        const gclient_t* other = &level.clients[clientNum];
        if (other->pers.connected != CON_CONNECTED || other->sess.sessionTeam == TEAM_SPECTATOR ||
            G_InLimbo(other))
            continue;
        if (!G_desiredFollow(ent, other->sess.sessionTeam))
            continue;
        cl->sess.spectatorClient = clientNum;
        cl->sess.spectatorState = SPECTATOR_FOLLOW;
        return;
    }
}

void Cmd_Follow_f(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)dwCommand;
    (void)fValue;
    gclient_t* cl = ent->client;
    if (trap_Argc() != 2)
    {
        if (cl->sess.spectatorState == SPECTATOR_FOLLOW)
            StopFollowing(ent);
        return;
    }
    if (G_InLimbo(cl))
    {
        G_SendCpm(ent, "Can't issue a follow command while in limbo.\n");
        G_SendCpm(ent, "Hit FIRE to switch between teammates.\n");
        return;
    }
    char arg[MAX_TOKEN_CHARS];
    trap_Argv(1, arg, sizeof(arg));
    int target = ClientNumberFromString(ent, arg);
    if (target == -1)
    {
        team_t team;
        if (!K_stricmp(arg, "allies"))
            team = TEAM_ALLIES;
        else if (!K_stricmp(arg, "axis"))
            team = TEAM_AXIS;
        else
            return;
        if (!TeamCount((int)(ent - g_entities), team))
        {
            G_SendPrint(ent, va("The %s team %s empty!  Follow command ignored.\n", aTeams[team],
                                cl->sess.sessionTeam == team ? "would be" : "is"));
            return;
        }
        // Naming the same team twice switches the lock off again.
        if (cl->sess.spec_team == team)
        {
            cl->sess.spec_team = 0;
            G_SendPrint(ent, va("%s team spectating is now disabled.\n", aTeams[team]));
            return;
        }
        // team serves as a bit mask here: an invitation to one team does not open the other when
        // both are locked.
        if (!teamInfo[team].spec_lock || (cl->sess.spec_invite & team))
        {
            // Set before cycling, so that the search for a target already runs under the new lock.
            cl->sess.spec_team = team;
            G_SendPrint(ent, va("Spectator follow is now locked on the %s team.\n", aTeams[team]));
            Cmd_FollowCycle_f(ent, 1);
            return;
        }
        G_SendPrint(ent, va("Sorry, the %s team is locked from spectators.\n", aTeams[team]));
        return;
    }
    if (target == (int)(ent - g_entities))
        return;
    gclient_t* other = &level.clients[target];
    if (other->sess.sessionTeam == TEAM_SPECTATOR || G_InLimbo(other))
        return;
    if (!G_allowFollow(ent, other->sess.sessionTeam))
    {
        G_SendPrint(ent, va("Sorry, the %s team is locked from spectators.\n",
                            aTeams[other->sess.sessionTeam]));
        return;
    }
    if (cl->sess.sessionTeam != TEAM_SPECTATOR)
        SetTeam(ent, "spectator", kfalse, (weapon_t)-1, (weapon_t)-1, -1, kfalse);
    // Written after SetTeam, which for the word spectator sets the state to SPECTATOR_FREE and the
    // client to 0.
    cl->sess.spectatorState = SPECTATOR_FOLLOW;
    cl->sess.spectatorClient = target;
}

// Copies both the weapons in use and the latched ones, so the player does not change back to its
// own choice at the next spawn.
static void G_TakeBotLoadout(clientSession_t* sess, const clientSession_t* bot)
{
    sess->playerType = bot->playerType;
    sess->playerWeapon = bot->playerWeapon;
    sess->playerWeapon2 = bot->playerWeapon2;
    sess->playerWeapon3 = bot->playerWeapon3;
    sess->latchPlayerType = bot->latchPlayerType;
    sess->latchPlayerWeapon = bot->latchPlayerWeapon;
    sess->latchPlayerWeapon2 = bot->latchPlayerWeapon2;
    sess->latchPlayerWeapon3 = bot->latchPlayerWeapon3;
}

// A dead player takes over a bot of its team: the bot goes to limbo and the
// player carries on with the bot's body, place, loadout and state.
void Cmd_SwapPlacesWithBot_f(gentity_t* ent, int botNum)
{
    if (botNum < 0 || botNum >= MAX_CLIENTS || botNum == (int)(ent - g_entities))
        return;
    gentity_t* botEnt = &g_entities[botNum];
    gclient_t* bot = botEnt->client;
    gclient_t* cl = ent->client;
    if (!bot || !cl)
        return;
    if (botEnt->health <= 0 && G_InLimbo(bot))
    {
        G_SendPrint(ent, "Bot is in limbo mode, cannot swap places.\n");
        return;
    }
    if (bot->sess.sessionTeam != cl->sess.sessionTeam)
    {
        G_SendPrint(ent, "Bot is on different team, cannot swap places.\n");
        return;
    }
    // the records are large: kept out of the stack
    static gclient_t botCopy;
    static clientPersistant_t playerPers;
    static clientSession_t playerSess;
    // Taken before the bot is killed, because death and limbo change the very state the player is
    // to inherit.
    botCopy = *bot;
    G_DPrintf("Swapping places: %s in for %s\n", cl->pers.netname, bot->pers.netname);

    botEnt->flags &= ~FL_GODMODE;
    G_SetPlayerHealth(botEnt, 0);
    player_die(botEnt, ent, ent, 100000, MOD_SWAP_PLACES);
    limbo(botEnt, kfalse);

    cl->ps.pm_flags &= ~PMF_LIMBO;
    VectorCopy(botCopy.ps.origin, ent->s.origin);
    VectorCopy(botCopy.ps.viewangles, ent->s.angles);

    // The copy of the bot's whole record would also replace the player's identity and session, so
    // both are set aside first.
    playerPers = cl->pers;
    playerSess = cl->sess;
    *cl = botCopy;
    // The session is back before ClientSpawn, with only the loadout taken from the bot; pers
    // follows after the spawn.
    cl->sess = playerSess;
    G_TakeBotLoadout(&cl->sess, &botCopy.sess);
    ClientSpawn(ent, ktrue, kfalse);
    cl->pers = playerPers;
    // Spawning sets up a fresh player state, so the bot's is laid over it again. It carries the
    // bot's number, which the next line replaces, and the health kept on the entity is then
    // brought into line with it.
    cl->ps = botCopy.ps;
    cl->ps.clientNum = (int)(ent - g_entities);
    ent->health = cl->ps.stats[STAT_HEALTH];
    SetClientViewAngle(ent, botCopy.ps.viewangles);
    cl->pers.lastReinforceTime = 0;
    VKR_LuaSpawn(ent->s.number, ktrue, kfalse);
}
