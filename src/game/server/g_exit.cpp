// Exit rules, rounds, the warmup state machine, intermission and level exit,
// vote counting and the bomb and VIP assignment.
#include "ai_calls.h"
#include "g_clients.h"
#include "g_cmds.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// how long a queued map change may take before it counts as failed
#define MAP_CHANGE_GRACE_MSEC 1000

// Fires the trigger of the given name in the map script of the level's game manager entity. On a
// level without that entity the event is dropped, so callers need no test of their own.
static void G_ManagerEvent(const char* event)
{
    if (level.gameManager)
        G_Script_ScriptEvent(level.gameManager, "trigger", event);
}

// The winner is kept in a configstring rather than in level. 0 stands for the Axis side, 1 for the
// Allies and -1 for no winner yet, which is also the result when the key is absent or empty.
static int G_Winner(void)
{
    char cs[MAX_STRING_CHARS];
    trap_GetConfigstring(CS_MULTI_MAPWINNER, cs, sizeof(cs));
    const char* value = Info_ValueForKey(cs, "winner");
    return value[0] ? atoi(value) : -1;
}

// Reads the whole info string back before changing one key, so its other keys survive. Callers
// record the winner before they call LogExit, because LogExit reads it again to choose events and
// count wins.
void G_SetMapWinner(const char* winner)
{
    char cs[MAX_STRING_CHARS];
    trap_GetConfigstring(CS_MULTI_MAPWINNER, cs, sizeof(cs));
    Info_SetValueForKey(cs, "winner", winner);
    trap_SetConfigstring(CS_MULTI_MAPWINNER, cs);
}

// Compares no scores: the result is true as long as no winner has been recorded, whatever the team
// scores are. The time limit rules use it to leave a winner set earlier alone.
kboolean ScoreIsTied(void)
{
    return G_Winner() == -1 ? ktrue : kfalse;
}

static void G_PrintAll(const char* text)
{
    trap_SendServerCommand(-1, va("print \"%s\"", text));
}

// Nothing is sent here. A flag is raised on each fully connected client, and clients still
// connecting are passed over.
void SendScoreboardMessageToAllClients(void)
{
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gclient_t* cl = &level.clients[level.sortedClients[i]];
        if (cl->pers.connected == CON_CONNECTED)
            cl->wantsscore = ktrue;
    }
}

// Setting a cvar changes the engine's value, not the module's vmCvar_t copy. The update pulls it
// in at once, so that LogExit can compare and publish the new totals further down in the same
// call.
static void G_SetCvarRefresh(vmCvar_t* cv, const char* name, const char* value)
{
    trap_Cvar_Set(name, value);
    trap_Cvar_Update(cv);
}

// The medal of one skill goes to the team's best from its first holder on: every member
// from there whose points equal the best points' integer part.
static void G_AwardMedal(team_t team, int skill)
{
    // Starting at zero with a strict comparison means a team without points in this skill gives no
    // medal, and the first of several equal players becomes the holder.
    float most = 0;
    int holder = -1;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        const gclient_t* cl = &level.clients[level.sortedClients[i]];
        if (cl->sess.sessionTeam == team && cl->sess.skillpoints[skill] > most)
        {
            most = cl->sess.skillpoints[skill];
            holder = i;
        }
    }
    if (holder < 0)
        return;
    const int best = VKR_TruncateNativeInteger(most);
    for (int i = holder; i < level.numConnectedClients; i++)
    {
        int num = level.sortedClients[i];
        gclient_t* cl = &level.clients[num];
        if (cl->sess.sessionTeam != team || cl->sess.skillpoints[skill] != (float)best)
            continue;
        cl->sess.medals[skill]++;
        ClientUserinfoChanged(num);
    }
}

// Ends play and settles the books of the round, match or campaign by game type. It works only in
// GS_PLAYING and does not start the intermission itself: it leaves a mark that CheckExitRules acts
// on at its next call.
void LogExit(const char* reason)
{
    if (g_gamestate.integer != GS_PLAYING)
        return;
    G_LogPrintf("Exit: %s\n", reason);
    level.intermissionQueued = level.time;
    trap_SetConfigstring(12, "1");
    G_LogPrintf("red:%i  blue:%i\n", level.teamScores[TEAM_AXIS], level.teamScores[TEAM_ALLIES]);
    trap_SendConsoleCommand(EXEC_APPEND, "gameCompleteStatus\n");

    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int num = level.sortedClients[i];
        gclient_t* cl = &level.clients[num];
        G_MakeUnready(&g_entities[num]);
        if (cl->sess.sessionTeam == TEAM_SPECTATOR || cl->pers.connected == CON_CONNECTING)
            continue;
        G_LogPrintf("score: %i  ping: %i  client: %i %s\n", cl->ps.persistant[PERS_SCORE],
                    cl->ps.ping < 999 ? cl->ps.ping : 999, num, cl->pers.netname);
    }

    int gt = g_gametype.integer;
    int winner = G_Winner();
    if (gt == GT_KORV || gt == GT_KORV_LMS || gt == GT_VKR_BODYCOUNT)
    {
        // CheckIntermissionExit holds the round limit to at least 3 in the same way, and both must
        // agree on which round is last. A limit of 5 gives last round index 4, a limit of 1 gives
        // index 2.
        int rounds = g_lms_roundlimit.integer > 3 ? g_lms_roundlimit.integer : 3;
        // With no winner recorded, first blood by the Axis side counts as a terrorist win.
        // Everything else, including no winner and no first blood, goes to the specops event.
        if (winner == 0 || (winner == -1 && level.firstbloodTeam == TEAM_AXIS))
            G_ManagerEvent("terrorists_win");
        else
            G_ManagerEvent("specops_win");
        // a map script may put any number in a team score: the wins are held to the int range
        G_SetCvarRefresh(
            &g_axiswins, "g_axiswins",
            va("%i", VKR_HoldToInt((long long)g_axiswins.integer + level.teamScores[TEAM_AXIS])));
        G_SetCvarRefresh(&g_alliedwins, "g_alliedwins",
                         va("%i", VKR_HoldToInt((long long)g_alliedwins.integer +
                                                level.teamScores[TEAM_ALLIES])));
        trap_SetConfigstring(CS_AXIS_WINS, va("%i", g_axiswins.integer));
        trap_SetConfigstring(CS_ALLIED_WINS, va("%i", g_alliedwins.integer));
        // Only GT_KORV_LMS plays several rounds in a match; the other two types get 0 and so close
        // a match at each exit. With a limit of 5, rounds 0 to 3 step the counter and round 4
        // closes the match.
        int lastRound = gt == GT_KORV_LMS ? rounds - 1 : 0;
        if (g_currentRound.integer < lastRound)
        {
            G_SetCvarRefresh(&g_currentRound, "g_currentRound",
                             va("%i", g_currentRound.integer + 1));
        }
        else
        {
            G_SetCvarRefresh(&g_currentRound, "g_currentRound", "0");
            // g_lms_currentMatch counts from 0, so adding 1 gives the matches finished. With a
            // match limit of 3, matches 0 and 1 step on, while match 2 resets the counter and sets
            // lmsDoNextMap, which makes ExitLevel follow the rotation instead of restarting the
            // map.
            if (g_lms_currentMatch.integer + 1 >= g_lms_matchlimit.integer)
            {
                G_SetCvarRefresh(&g_lms_currentMatch, "g_lms_currentMatch", "0");
                level.lmsDoNextMap = ktrue;
            }
            else
            {
                G_SetCvarRefresh(&g_lms_currentMatch, "g_lms_currentMatch",
                                 va("%i", g_lms_currentMatch.integer + 1));
                level.lmsDoNextMap = kfalse;
            }
            // The totals already include the level that just ended. Equal totals fire neither
            // event.
            if (g_axiswins.integer > g_alliedwins.integer)
                G_ManagerEvent("terrorists_matchwin");
            else if (g_alliedwins.integer > g_axiswins.integer)
                G_ManagerEvent("specops_matchwin");
        }
    }
    else if (gt == GT_KORV_STOPWATCH)
    {
        if (g_currentRound.integer == 0)
        {
            char cs[MAX_STRING_CHARS];
            trap_GetConfigstring(CS_MULTI_INFO, cs, sizeof(cs));
            // If the defenders held out, the second half gets the full time limit. Otherwise it
            // gets the time the first half took, in whole minutes because the division is on
            // integers: 460000 ms gives 7. Paused time is left out, since level.timeCurrent stands
            // still in a pause.
            float next = winner == atoi(Info_ValueForKey(cs, "defender"))
                             ? g_timelimit.value
                             : (float)(G_WrapTimeSince(level.timeCurrent, level.startTime) / 60000);
            trap_Cvar_Set("g_nextTimeLimit", va("%f", next));
        }
        else
        {
            trap_Cvar_Set("g_nextTimeLimit", "0");
        }
        // Flips between 0 and 1. This has to follow the block above, which uses the old value to
        // tell which half has just ended.
        G_SetCvarRefresh(&g_currentRound, "g_currentRound", g_currentRound.integer ? "0" : "1");
        tarsk_storemapxp();
    }
    else if (gt == GT_KORV_CAMPAIGN)
    {
        if (level.currentCampaign >= 0 && (winner == 0 || winner == 1))
        {
            // Campaign wins are a bit set with one bit for each map, not a count. Winning maps 0
            // and 2 gives 1 | 4 = 5, and winning the same map again changes nothing.
            int bit = 1 << g_campaigns[level.currentCampaign].current;
            vmCvar_t* wins = winner == 0 ? &g_axiswins : &g_alliedwins;
            G_SetCvarRefresh(wins, winner == 0 ? "g_axiswins" : "g_alliedwins",
                             va("%i", wins->integer | bit));
        }
        trap_SetConfigstring(CS_AXIS_WINS, va("%i", g_axiswins.integer));
        trap_SetConfigstring(CS_ALLIED_WINS, va("%i", g_alliedwins.integer));
        tarsk_storemapxp();
        for (int team = TEAM_AXIS; team <= TEAM_ALLIES; team++)
            for (int skill = 0; skill < SK_NUM_SKILLS; skill++)
                G_AwardMedal((team_t)team, skill);
    }
    G_BuildEndgameStats();
}

// Here index 0 is the Axis side and 1 the Allies, one below the TEAM_ values. An empty team never
// counts as dead, so a server with players on one side only does not end the level at once.
static kboolean G_AllFinallyDead(int teamIndex)
{
    return level.numTeamClients[teamIndex] > 0 &&
                   level.numFinalDead[teamIndex] >= level.numTeamClients[teamIndex]
               ? ktrue
               : kfalse;
}

// The time limit without a winner: ktrue when the rules stop here. A round won
// by first blood still announces the time limit to the map script.
static kboolean G_TimeLimitLMS(void)
{
    // Players who can still return count as living; only final deaths are taken off. Five players
    // with three final deaths leave 2, which beats a side with 1 left.
    int living0 = level.numTeamClients[0] - level.numFinalDead[0];
    int living1 = level.numTeamClients[1] - level.numFinalDead[1];
    if (living0 != living1)
    {
        kboolean terrorists = living0 > living1 ? ktrue : kfalse;
        G_SetMapWinner(terrorists ? "0" : "1");
        LogExit(terrorists ? "Terrorists have the most survivors."
                           : "Specops have the most survivors.");
        G_PrintAll(terrorists ? "Terrorists have the most survivors.\n"
                              : "Specops have the most survivors.\n");
        return ktrue;
    }
    // Equal survivors and no first blood give no verdict. Returning ktrue without LogExit lets
    // play run past the limit, and the same test comes round each frame until the survivor counts
    // differ or first blood is drawn.
    if (level.firstbloodTeam != TEAM_AXIS && level.firstbloodTeam != TEAM_ALLIES)
        return ktrue;
    kboolean terrorists = level.firstbloodTeam == TEAM_AXIS ? ktrue : kfalse;
    G_SetMapWinner(terrorists ? "0" : "1");
    LogExit(terrorists ? "Terrorists win by drawing First Blood."
                       : "Specops team win by drawing First Blood.");
    G_PrintAll(terrorists ? "Terrorists win by drawing First Blood.\n"
                          : "Specops win by drawing First Blood.\n");
    return kfalse;
}

// ktrue when the rules should stop here this frame
static kboolean G_CheckTimeLimit(void)
{
    // A limit of 0 means no limit. NaN needs its own test: it is not zero, and the less-than
    // comparison below would be false for it, so the limit would count as reached at once.
    if (!g_timelimit.value || std::isnan(g_timelimit.value) || level.warmupTime)
        return kfalse;
    // Second stage, entered once the limit has been reached. The level runs on for one more
    // second, which leaves the map script time to react to timelimit_hit, and then exits.
    if (level.vkrTimelimitHitTime)
    {
        if (g_gamestate.integer == GS_PLAYING && level.time - level.vkrTimelimitHitTime > 1000)
        {
            G_PrintAll("Timelimit hit.\n");
            LogExit("Timelimit hit.");
        }
        return ktrue;
    }
    // The limit is in minutes and may have a fraction: 7.5 gives 450000 ms. The clock used here
    // does not advance during a pause.
    if (G_WrapTimeSince(level.timeCurrent, level.startTime) < g_timelimit.value * 60000)
        return kfalse;
    int gt = g_gametype.integer;
    // A planted bomb suspends the time limit in this game type, so the round is left for other
    // rules to end.
    if (gt == GT_KORV_LMS && level.vkrBombPlanted)
        return kfalse;
    if (gt == GT_KORV_LMS && ScoreIsTied() && G_TimeLimitLMS())
        return ktrue;
    // The higher team score wins when no winner has been recorded. Equal scores return ktrue
    // without an exit, so play goes on into overtime and is judged again each frame.
    // GT_VKR_BODYCOUNT takes part only when it has a frag limit.
    if ((gt == GT_KORV || (gt == GT_VKR_BODYCOUNT && g_fraglimit.integer)) && ScoreIsTied())
    {
        if (level.teamScores[TEAM_AXIS] == level.teamScores[TEAM_ALLIES])
            return ktrue;
        G_SetMapWinner(level.teamScores[TEAM_AXIS] > level.teamScores[TEAM_ALLIES] ? "0" : "1");
    }
    // the eliminations are still checked in the frame the limit is reached
    level.vkrTimelimitHitTime = level.time;
    G_ManagerEvent("timelimit_hit");
    return kfalse;
}

// Works in two stages: the first frame that finds a team finally dead notes the time and the
// winning side and tells the map script, and the level ends a little over three seconds later.
static void G_CheckEliminationLMS(void)
{
    if (!level.teamEliminateTime && !level.warmupTime)
    {
        if (g_gamestate.integer != GS_PLAYING)
            return;
        int winner = G_Winner();
        if (G_AllFinallyDead(0))
        {
            // The elimination is ignored while a bomb is planted and the recorded winner is
            // already the other side. The round then plays on until another rule ends it. The
            // branch for the other team mirrors this.
            if (!(level.vkrBombPlanted && winner == 1))
            {
                level.teamEliminateTime = level.time;
                level.lmsWinningTeam = TEAM_ALLIES;
                G_ManagerEvent("terrorists_eliminated");
            }
        }
        else if (G_AllFinallyDead(1))
        {
            if (!(level.vkrBombPlanted && winner == 0))
            {
                level.teamEliminateTime = level.time;
                level.lmsWinningTeam = TEAM_AXIS;
                G_ManagerEvent("specops_eliminated");
            }
        }
        return;
    }
    // The winner was fixed when the first team fell. If the last survivors of the other team die
    // during these three seconds, the result does not change.
    if (level.teamEliminateTime && level.time - level.teamEliminateTime > 3000)
    {
        if (level.lmsWinningTeam == TEAM_ALLIES)
        {
            G_SetMapWinner("1");
            LogExit("Terrorists eliminated.");
        }
        else
        {
            G_SetMapWinner("0");
            LogExit("Specops eliminated.");
        }
    }
}

// Called once a frame, and the order of the tests is the priority of the rules. A running
// intermission comes first, then a queued one, the hold-off time, a requested round end, the frag
// limit, the time limit and last the eliminations. An early return keeps the later rules from
// judging that frame.
void CheckExitRules(void)
{
    if (g_gamestate.integer == GS_INTERMISSION)
    {
        CheckIntermissionExit();
        return;
    }
    // The mark is cleared before the intermission begins, so one LogExit leads to one
    // intermission. Until then gamestate is still GS_PLAYING.
    if (level.intermissionQueued)
    {
        level.intermissionQueued = 0;
        BeginIntermission();
        return;
    }
    // Before this time no rule below can end the level, though a queued intermission above still
    // starts.
    if (level.time < level.vkrExitRulesNotBefore)
        return;
    // Once a round end has been asked for, the other rules are shut out, so none of them can
    // replace the winner during the three-second wait.
    if (level.vkrEndRoundTime)
    {
        if (g_gamestate.integer == GS_PLAYING && level.time - level.vkrEndRoundTime > 3000)
            LogExit("Korv EndRound.");
        return;
    }
    int gt = g_gametype.integer;
    if (gt == GT_VKR_BODYCOUNT && g_fraglimit.integer)
    {
        if (level.teamScores[TEAM_AXIS] >= g_fraglimit.integer)
        {
            G_SetMapWinner("0");
            LogExit("Terrorists hit the fraglimit.");
        }
        else if (level.teamScores[TEAM_ALLIES] >= g_fraglimit.integer)
        {
            G_SetMapWinner("1");
            LogExit("Specops hit the fraglimit.");
        }
    }
    if (G_CheckTimeLimit())
        return;
    if (gt == GT_KORV_LMS)
    {
        G_CheckEliminationLMS();
        return;
    }
    // Elimination makes sense here only when some lives limit is set. At least two playing clients
    // are needed, so a lone player who runs out of lives does not end the level.
    if (level.numPlayingClients >= 2 &&
        (g_maxlives.integer > 0 || g_axismaxlives.integer > 0 || g_alliedmaxlives.integer > 0))
    {
        if (G_AllFinallyDead(0))
        {
            G_SetMapWinner("1");
            LogExit("Terrorists eliminated.");
        }
        else if (G_AllFinallyDead(1))
        {
            G_SetMapWinner("0");
            LogExit("Specops eliminated.");
        }
    }
}

// Steps the gamestate from warmup to countdown and from there to a map restart. While playing it
// only brings the cvar in line once an intermission time is set. Game types below GT_KORV are left
// alone.
void CheckKorvMP(void)
{
    if (g_gametype.integer < GT_KORV)
        return;
    switch (g_gamestate.integer)
    {
    case GS_PLAYING:
        if (level.intermissiontime)
            trap_Cvar_Set("gamestate", va("%i", GS_INTERMISSION));
        return;
    case GS_WARMUP:
    {
        // without warmup every player counts as ready and the countdown starts at once
        if (g_doWarmup.integer &&
            (level.numPlayingClients < match_minplayers.integer ||
             level.time - (int)level.lastRestartTime <= 1000 || !G_readyMatchState()))
            return;
        int seconds = G_WarmupSeconds() + 1;
        int gt = g_gametype.integer;
        // Between rounds the countdown is kept short, at the start it is kept long enough. If the
        // configured warmup gives 31, the first round waits 31 and later ones 11; if it gives 6,
        // the first waits 11 and later ones 6.
        if (g_currentRound.integer > 0 && (gt == GT_KORV_LMS || gt == GT_VKR_BODYCOUNT))
            seconds = seconds < 11 ? seconds : 11;
        else
            seconds = seconds > 11 ? seconds : 11;
        level.warmupTime = G_WarmupEndTime(seconds * 1000);
        G_SetCvarRefresh(&g_gamestate, "gamestate", va("%i", GS_WARMUP_COUNTDOWN));
        trap_SetConfigstring(CS_WARMUP, va("%i", level.warmupTime));
    }
        [[fallthrough]];
    case GS_WARMUP_COUNTDOWN:
        if (level.time > level.warmupTime)
        {
            // The restart command is only queued, so this branch must not fire again while it is
            // pending. Moving the end ten seconds on prevents that, and level.restarted makes
            // G_RunFrame skip its work from the next frame.
            level.warmupTime = G_WrapTime(level.warmupTime, 10000);
            trap_Cvar_Set("g_restarted", "1");
            trap_SendConsoleCommand(EXEC_APPEND, "map_restart 0\n");
            level.restarted = ktrue;
        }
        return;
    default:
        return;
    }
}

// Chooses the camera for the intermission. BeginIntermission sets intermissiontime first, so it
// gets the second search, which goes by the winner; before an intermission only a point without
// spawnflags will do.
void FindIntermissionPoint(void)
{
    gentity_t* point = nullptr;
    if (!level.intermissiontime)
    {
        while ((point = G_Find(point, offsetof(gentity_t, classname), "info_player_intermission")))
            if (!point->spawnflags)
                break;
    }
    else
    {
        // Bit 1 marks a point for an Axis win. Bit 2 serves every other result, including no
        // winner.
        int bit = G_Winner() == 0 ? 1 : 2;
        while ((point = G_Find(point, offsetof(gentity_t, classname), "info_player_intermission")))
            if (point->spawnflags & bit)
                break;
    }
    // On a map without a fitting point the view falls back to a spawn point, so the origin and
    // angles are filled in either way.
    if (!point)
    {
        vec3_t avoid = {0, 0, 0};
        SelectSpawnPoint(avoid, level.intermission_origin, level.intermission_angle);
        return;
    }
    VectorCopy(point->s.origin, level.intermission_origin);
    VectorCopy(point->s.angles, level.intermission_angle);
    // A target overrides the angles of the point: the camera looks from the point towards it. If
    // no target entity is found, the point's own angles stay.
    if (point->target)
    {
        gentity_t* target = G_PickTarget(point->target);
        if (target)
        {
            vec3_t dir;
            VectorSubtract(target->s.origin, level.intermission_origin, dir);
            vectoangles(dir, level.intermission_angle);
        }
    }
}

// Puts the client at the intermission camera and strips what would carry on from play: effect
// flags, the looping sound and pending events. Zero contents keep the body from blocking anything.
void MoveClientToIntermission(gentity_t* ent)
{
    gclient_t* cl = ent->client;
    if (cl->sess.spectatorState == SPECTATOR_FOLLOW)
        StopFollowing(ent);
    G_SetOrigin(ent, level.intermission_origin);
    VectorCopy(level.intermission_origin, cl->ps.origin);
    VectorCopy(level.intermission_angle, cl->ps.viewangles);
    cl->ps.pm_type = PM_INTERMISSION;
    cl->ps.eFlags = 0;
    ent->s.eFlags = 0;
    ent->s.loopSound = 0;
    ent->s.event = 0;
    ent->s.events[0] = ent->s.events[1] = ent->s.events[2] = ent->s.events[3] = 0;
    ent->r.contents = 0;
    BotMoveToIntermission((int)(ent - g_entities));
}

void BeginIntermission(void)
{
    if (g_gamestate.integer == GS_INTERMISSION)
        return;
    level.intermissiontime = level.time;
    level.intermissionExited = kfalse;
    trap_SetConfigstring(36, va("%i", level.intermissiontime));
    G_SetCvarRefresh(&g_gamestate, "gamestate", va("%i", GS_INTERMISSION));
    // Needs intermissiontime, set above, to choose the winner's camera. It must also come before
    // the loop, which copies the origin and angles it finds into each client.
    FindIntermissionPoint();
    for (int i = 0; i < level.maxclients; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (ent->inuse && ent->client)
            MoveClientToIntermission(ent);
    }
    SendScoreboardMessageToAllClients();
}

// The match information dumps run at every intermission of the module's life.
static int dumpsDoneForIntermission = -1;
// One bit for each dump already made in the current intermission: bit 1 for the first, bit 2 for
// the second.
static int dumpsDone;

// A map change that starts a level ends this one before its next frames; one that is still
// running a while after the exit failed (a missing map, a broken rotation): play this map again
// rather than keep everyone in the intermission.
static void G_CheckFailedMapChange(void)
{
    if (level.time - level.exitTime < MAP_CHANGE_GRACE_MSEC)
        return;
    char map[MAX_QPATH];
    trap_Cvar_VariableStringBuffer("mapname", map, sizeof(map));
    G_Printf("^3The next map did not start; restarting %s.\n", map);
    G_LogPrintf("ExitLevel: the next map did not start, restarting %s\n", map);
    // Starting the wait again gives the restart its own grace period. Without this the command
    // would be queued anew on each frame.
    level.exitTime = level.time;
    trap_SendConsoleCommand(EXEC_APPEND, "map_restart 0\n");
}

// Decides when the intermission ends: at once on a referee's order, when enough players are ready,
// or when the time runs out. After ExitLevel has run it only watches whether the map change takes
// place.
void CheckIntermissionExit(void)
{
    if (level.intermissionExited)
    {
        G_CheckFailedMapChange();
        return;
    }
    int rounds = g_lms_roundlimit.integer > 3 ? g_lms_roundlimit.integer : 3;
    int lastRound = rounds - 1;
    // The start time identifies the intermission. A new value clears the bits, so both dumps run
    // once more, the first after 300 ms and the second after 800 ms.
    if (dumpsDoneForIntermission != level.intermissiontime)
    {
        dumpsDoneForIntermission = level.intermissiontime;
        dumpsDone = 0;
    }
    int elapsed = level.time - level.intermissiontime;
    if (elapsed > 300 && !(dumpsDone & 1))
    {
        dumpsDone |= 1;
        G_matchInfoDump(1);
    }
    if (elapsed > 800 && !(dumpsDone & 2))
    {
        dumpsDone |= 2;
        G_matchInfoDump(2);
    }

    int ready = 0, all = 0;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int num = level.sortedClients[i];
        gclient_t* cl = &level.clients[num];
        // Spectators and clients still loading count neither as players nor as ready. Bots count
        // as both, so they never hold up the exit.
        if (cl->pers.connected != CON_CONNECTED || cl->sess.sessionTeam == TEAM_SPECTATOR)
            continue;
        all++;
        if (cl->pers.ready || (g_entities[num].r.svFlags & SVF_BOT))
            ready++;
    }
    if (level.ref_allready)
    {
        level.ref_allready = kfalse;
        ExitLevel();
        return;
    }
    // The percentage is cut to an integer: 2 of 3 ready gives 66, which misses a setting of 67.
    // Testing for players first avoids a division by zero and leaves an empty server to the time
    // limit.
    if (all > 0 && ready * 100 / all >= match_readypercent.integer)
    {
        level.ref_allready = kfalse;
        ExitLevel();
        return;
    }
    // LogExit has already moved g_currentRound on, so this looks at the round to come. With three
    // rounds the wait is 8 seconds when index 2 comes next and 5 seconds below that.
    int limit = g_currentRound.integer < lastRound ? 5000 : 8000;
    if (elapsed >= limit)
        ExitLevel();
}

// the next map of the rotation; a server without one plays the current map again
static const char* NextMapCommand(void)
{
    char next[MAX_CVAR_VALUE_STRING];
    trap_Cvar_VariableStringBuffer("nextmap", next, sizeof(next));
    // A value made only of blanks, tabs and semicolons would execute nothing and leave the server
    // in the intermission, so it counts as empty.
    for (const char* p = next; *p; p++)
        if (*p != ' ' && *p != '\t' && *p != ';')
            return "vstr nextmap\n";
    return "map_restart 0\n";
}

// Picks the next map of the campaign, then the next campaign if one is set, and otherwise starts
// the same campaign again from its first map. Without a campaign the normal rotation is used.
static void G_QueueCampaignExit(void)
{
    if (level.currentCampaign < 0)
    {
        trap_SendConsoleCommand(EXEC_APPEND, NextMapCommand());
        return;
    }
    g_campaignInfo_t* campaign = &g_campaigns[level.currentCampaign];
    int next = g_currentCampaignMap.integer + 1;
    const char* map = nullptr;
    if (next < campaign->mapCount)
    {
        map = campaign->mapnames[next];
        trap_Cvar_Set("g_currentCampaignMap", va("%i", next));
    }
    else if (g_nextcampaign.string[0])
    {
        trap_SendConsoleCommand(EXEC_APPEND, "vstr nextcampaign\n");
        return;
    }
    else
    {
        trap_Cvar_Set("g_currentCampaignMap", "0");
        map = campaign->mapnames[0];
    }
    // map names come from campaign files: only a plain name reaches the command text
    if (G_IsSafeCommandName(map))
        trap_SendConsoleCommand(EXEC_APPEND, va("map %s\n", map));
    else
        G_Printf("^1Campaign map name refused: %s\n", map);
}

// The map command is appended to the console buffer and runs later, so everything below still
// happens in the old level: scores are reset, session data is written and clients are set back to
// connecting.
void ExitLevel(void)
{
    int gt = g_gametype.integer;
    if (gt == GT_KORV_LMS)
        trap_SendConsoleCommand(EXEC_APPEND,
                                level.lmsDoNextMap ? NextMapCommand() : "map_restart 0\n");
    else if (gt == GT_KORV_CAMPAIGN)
        G_QueueCampaignExit();
    else
        trap_SendConsoleCommand(EXEC_APPEND, NextMapCommand());
    // gamestate stays GS_INTERMISSION, so CheckExitRules keeps calling CheckIntermissionExit. This
    // flag and the exit time turn those calls into the watch for a failed map change.
    level.intermissionExited = ktrue;
    level.exitTime = level.time;

    level.changemap = nullptr;
    level.intermissiontime = 0;
    level.teamScores[TEAM_AXIS] = 0;
    level.teamScores[TEAM_ALLIES] = 0;
    // A campaign carries player scores from map to map, so they are cleared only in the other game
    // types.
    if (gt != GT_KORV_CAMPAIGN)
        for (int i = 0; i < level.maxclients; i++)
            if (level.clients[i].pers.connected == CON_CONNECTED)
                level.clients[i].ps.persistant[PERS_SCORE] = 0;
    // Written while the clients still count as connected, because the next loop changes that
    // state.
    G_WriteSessionData(kfalse);
    for (int i = 0; i < level.maxclients; i++)
    {
        if (level.clients[i].pers.connected == CON_CONNECTED)
        {
            level.clients[i].pers.connected = CON_CONNECTING;
            trap_UnlinkEntity(&g_entities[i]);
        }
    }
    G_LogPrintf("ExitLevel: executed\n");
}

// a vote voted down ends like one that ran out of time
static void G_AnnounceVoteFailed(const voteInfo_t* vote)
{
    trap_SendServerCommand(-1, va("cpm \"^2Vote FAILED! ^3(%s)\n\"", vote->voteString));
    G_LogPrintf("Vote Failed: %s\n", vote->voteString);
}

// Judges the running vote once a second has passed. It fails after 30 seconds, passes or fails
// earlier when the counts allow, and otherwise stays open for the next frame.
void CheckVote(void)
{
    voteInfo_t* vote = &level.voteInfo;
    if (!vote->voteTime || !vote->vote_fn || level.time - vote->voteTime < 1000)
        return;
    if (level.time - vote->voteTime >= 30000)
    {
        G_AnnounceVoteFailed(vote);
    }
    else
    {
        int voters = vote->numVotingClients;
        if (vote->vote_fn == G_Kick_v)
        {
            // A vote to kick someone on a playing team is measured against that team's voters
            // alone. The number comes from text, so its range and the client pointer are checked
            // before use.
            int pid = atoi(vote->vote_value);
            if (pid >= 0 && pid < MAX_CLIENTS && g_entities[pid].client)
            {
                team_t t = g_entities[pid].client->sess.sessionTeam;
                if (t == TEAM_AXIS || t == TEAM_ALLIES)
                    voters = vote->numVotingTeamClients[t - 1];
            }
        }
        int required = 75;
        if (vote->vote_fn != G_StartMatch_v)
        {
            // Held to 1 to 99 because passing needs strictly more than the share: at 100 percent,
            // four yes votes of four voters would not exceed 4.
            required = vote_percent.integer;
            if (required > 99)
                required = 99;
            if (required < 1)
                required = 1;
        }
        // Integer arithmetic sets the bar: 10 voters at 51 percent give 5, so six yes votes are
        // needed.
        if (vote->voteYes > voters * required / 100)
        {
            // A yes count this far above the number of voters stands for a referee's decision and
            // is reported as one. For a kick it is only logged.
            if (vote->voteYes > voters + 1)
            {
                if (vote->vote_fn != G_Kick_v)
                    trap_SendServerCommand(
                        -1, va("cpm \"^5Referee changed setting! ^7(%s)\n\"", vote->voteString));
                G_LogPrintf("Referee Setting: %s\n", vote->voteString);
            }
            else
            {
                trap_SendServerCommand(-1, "cpm \"^5Vote passed!\n\"");
                G_LogPrintf("Vote Passed: %s\n", vote->voteString);
            }
            vote->vote_fn(nullptr, vote->vote_index, nullptr, nullptr, kfalse);
        }
        else if (vote->voteNo > 0 && vote->voteNo >= voters * (100 - required) / 100)
        {
            // The test above asks for at least one no vote because its threshold can round down to
            // 0: two voters at 60 percent give 2 * 40 / 100 = 0.
            G_AnnounceVoteFailed(vote);
        }
        else
        {
            return;
        }
    }
    // Reached by every decided vote, passed or failed. Clearing the time ends it and makes the
    // next calls return at once.
    vote->voteTime = 0;
    trap_SetConfigstring(CS_VOTE_TIME, "");
}

// Gives the bomb, or the VIP role when vip is set, to one player of the level's chosen team. It
// acts only from 501 to 2999 ms after the start of a GT_KORV_LMS round and is tried each frame
// until someone is found.
void G_VKRAssignObjective(int vip)
{
    int team = vip ? level.vkrVipTeam : level.vkrDemolitionTeam;
    kboolean assigned = vip ? level.vkrVipAssigned : level.vkrBombAssigned;
    int since = G_WrapTimeSince(level.time, level.startTime);
    if (!team || level.warmupTime || g_gamestate.integer != GS_PLAYING ||
        g_gametype.integer != GT_KORV_LMS || since < 501 || since > 2999 || assigned)
        return;
    int maxclients = level.maxclients;
    if (maxclients <= 0)
        return;
    // The random share is below 1, so the start lies below the client count: 16384 / 32768 of 8
    // clients gives slot 4. The loop then wraps round and visits each slot once.
    int start = (int)((rand() & 0x7fff) / 32768.0f * level.numConnectedClients);
    int chosen = -1;
    for (int n = 0; n < maxclients; n++)
    {
        int i = (start + n) % maxclients;
        gentity_t* ent = &g_entities[i];
        gclient_t* cl = &level.clients[i];
        if (cl->pers.connected != CON_CONNECTED || cl->sess.sessionTeam != team ||
            cl->sess.sessionTeam == TEAM_SPECTATOR || (ent->s.eFlags & 0x400) ||
            (cl->ps.pm_flags & (0x1000 | 0x4000)) || ent->health < 50)
            continue;
        // The search goes on after a match, so without volunteers the last eligible slot in the
        // circle wins. Starting at 2 with slots 3 and 6 eligible gives 6, but 3 if that player
        // volunteered for the bomb.
        chosen = i;
        if (!vip && (cl->ps.stats[STAT_VKR_FLAGS] & VKR_VOLUNTEER_FLAG))
            break;
    }
    // Also stores -1 when nobody qualifies. The assigned flag stays clear then, so the next frame
    // tries again.
    if (vip)
        level.vkrVipCarrier = chosen;
    else
        level.vkrBombCarrier = chosen;
    if (chosen < 0)
        return;
    gclient_t* cl = &level.clients[chosen];
    if (vip)
    {
        cl->ps.stats[STAT_VKR_FLAGS] |= VKRF_VIP;
        level.vkrVipAssigned = ktrue;
        SetKorvSpawnWeapons(cl);
    }
    else
    {
        cl->ps.stats[STAT_XP] |= VKRXP_BOMB;
        level.vkrBombAssigned = ktrue;
        // The raised count doubles as the holder's order number. G_RemoveExtraBombCarrier relies
        // on it to find who received the bomb last.
        level.vkrBombCarrierCount++;
        cl->vkrBombPossessionOrder = level.vkrBombCarrierCount;
    }
    gentity_t* popup = G_PopupMessage(PM_MESSAGE);
    if (popup)
    {
        popup->s.effect2Time = team;
        popup->s.effect3Time = chosen;
        popup->s.density = vip ? 3 : 0;
    }
}
