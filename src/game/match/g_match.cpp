// Per-team match state, readiness and the countdown, the timed pause messages,
// the server toggles word and the swap and shuffle of teams.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "g_match.h"

// Keeps the state of both playing teams in teamInfo and decides from it who may join or follow a
// team and when warmup may end. Readiness is not stored per team: G_checkReady counts it from the
// clients, and G_readyMatchState turns the result into team locks or a restart. Pause messages run
// through entities whose think function, G_delayPrint, prints, reschedules or frees them as
// level.match_pause directs. Swaps and shuffles reset both team records, take a list of the
// players, then rejoin them one by one. Team numbers also serve as bit masks in the invite fields.
team_info teamInfo[TEAM_NUM_TEAMS];

static const char* const aPrintTypes[] = {"DPRINTF_PAUSEINFO",   "DPRINTF_UNPAUSING",
                                          "DPRINTF_CONNECTINFO", "DPRINTF_MVSPAWN",
                                          "DPRINTF_UNK1",        "DPRINTF_UNK2"};

// These values travel in an entity's spawnflags and also index aPrintTypes, so both lists must
// keep the same order.
enum
{
    DP_PAUSEINFO,
    DP_UNPAUSING,
    DP_CONNECTINFO,
    DP_MVSPAWN_TYPE,
};

void G_PrintableText(const char* in, char* out, int outSize)
{
    // Without room for the terminator nothing is written. Otherwise at most outSize - 1 bytes are
    // copied: size 5 turns "ab\ncdef" into "ab c".
    if (outSize < 1)
        return;
    int n = 0;
    // Reading the bytes as unsigned keeps 128 to 255 intact; as negative chars they would fall
    // under the test for 32 and become spaces.
    for (const unsigned char* p = (const unsigned char*)in; *p && n < outSize - 1; p++)
        out[n++] = (*p < 32 || *p == 127) ? ' ' : (char)*p;
    out[n] = '\0';
}

void G_publishServerSettings(void)
{
    // The whole word goes out as one decimal number. Code that changes a bit must call this
    // afterwards, as ResumeCountdown does.
    trap_SetConfigstring(CS_SERVERTOGGLES, va("%d", level.server_settings));
}

static kboolean IsPlayingTeam(int team)
{
    return team == TEAM_AXIS || team == TEAM_ALLIES ? ktrue : kfalse;
}

static void ClearTeamRecord(int team)
{
    teamInfo[team].team_name[0] = '\0';
    teamInfo[team].team_score = 0;
    teamInfo[team].timeouts = match_timeoutcount.integer;
}

// True while a match is being played with late joining off; G_teamReset uses it as the new team
// lock.
static kboolean LateLock(void)
{
    return match_latejoin.integer == 0 && g_gamestate.integer == GS_PLAYING ? ktrue : kfalse;
}

// The spectator lock survives unless fClearSpecLock is set, so G_initMatch keeps it while a swap
// or shuffle drops it.
void G_teamReset(int team_num, kboolean fClearSpecLock)
{
    ClearTeamRecord(team_num);
    teamInfo[team_num].team_lock = LateLock();
    if (fClearSpecLock)
        teamInfo[team_num].spec_lock = kfalse;
}

void G_initMatch(void)
{
    for (int i = TEAM_AXIS; i <= TEAM_ALLIES; i++)
        G_teamReset(i, kfalse);
    G_resetLoginGuards();
}

static void PublishReinforcementSeeds(void)
{
    int blue = rand() % 8;
    int red = rand() % 8;
    char text[MAX_STRING_CHARS];
    // The high part of each number carries the chosen index and the low part is random filler.
    // With blue 5 and filler 3 the first number is 43, and 43 / 8 gives 5 again; red uses a factor
    // of 4 in the same way.
    Com_sprintf(text, sizeof(text), "%d %d", blue * 8 + rand() % 8, red * 4 + rand() % 4);
    int values[8];
    for (int i = 0; i < 8; i++)
    {
        values[i] = (rand() % 16) * aReinfSeeds[i];
        K_strcat(text, sizeof(text), va(" %d", values[i]));
    }
    // Each value is a multiple of its seed, so the division is exact and gives back the random
    // factor from 0 to 15. A factor of 7 makes an offset of 7000 ms. A seed of zero would divide
    // by zero here.
    level.dwBlueReinfOffset = 1000 * values[blue] / aReinfSeeds[blue];
    level.dwRedReinfOffset = 1000 * values[red] / aReinfSeeds[red];
    trap_SetConfigstring(31, text);
}

void G_loadMatchGame(void)
{
    // Bit 1 of z_serverflags records that the configuration was applied, so later loads skip it
    // until a new session begins.
    if (server_autoconfig.integer > 0 && (!(z_serverflags.integer & 1) || level.newSession))
    {
        G_configSet(g_gametype.integer, server_autoconfig.integer == 1 ? ktrue : kfalse);
        trap_Cvar_Set("z_serverflags", va("%d", z_serverflags.integer | 1));
    }
    G_Printf("Setting MOTD...\n");
    const vmCvar_t* motd[6] = {&server_motd0, &server_motd1, &server_motd2,
                               &server_motd3, &server_motd4, &server_motd5};
    for (int i = 0; i < 6; i++)
        trap_SetConfigstring(905 + i, motd[i]->string);
    G_voteFlags();
    PublishReinforcementSeeds();
}

void G_printFull(const char* str, gentity_t* ent)
{
    // A null entity gives client number -1, which sends both commands to everyone.
    int to = ent ? (int)(ent - g_entities) : -1;
    trap_SendServerCommand(to, va("print \"%s\n\"", str));
    trap_SendServerCommand(to, va("cp \"%s\n\"", str));
}

void G_globalSound(const char* sound)
{
    gentity_t* te = G_TempEntity(level.intermission_origin, EV_GLOBAL_SOUND);
    te->s.eventParm = G_SoundIndex(sound);
    // The broadcast flag sends the event to clients wherever they are; without it only those near
    // enough to see the entity's position would get it.
    te->r.svFlags |= SVF_BROADCAST;
}

// Builds an invisible timer entity. print_time is an absolute level time, not a delay, and
// timestamp keeps the moment of creation, from which the pause messages measure elapsed time.
gentity_t* G_spawnPrintfEntity(int print_type, int print_time, gentity_t* owner)
{
    gentity_t* ent = G_Spawn();
    int known = (int)(sizeof(aPrintTypes) / sizeof(aPrintTypes[0]));
    // A type outside the table gets a fallback name instead of an index past the end; G_delayPrint
    // then just frees the entity.
    ent->classname = (char*)(print_type >= 0 && print_type < known ? aPrintTypes[print_type]
                                                                   : "DPRINTF_UNKNOWN");
    ent->spawnflags = print_type;
    ent->timestamp = level.time;
    ent->parent = owner;
    ent->r.svFlags |= SVF_NOCLIENT;
    ent->s.eType = ET_ITEM;
    ent->s.eFlags |= 0x40;
    ent->clipmask = 0;
    ent->think = G_delayPrint;
    ent->nextthink = print_time;
    return ent;
}

void G_spawnPrintf(int print_type, int print_time, gentity_t* owner)
{
    G_spawnPrintfEntity(print_type, print_time, owner);
}

static void ResumeCountdown(gentity_t* dpent)
{
    // The extra second makes the first message say 10: run 10 ms after creation, left is 10990 and
    // 10990 / 1000 is 10. Later runs count down to 1, and at 1000 or less play resumes.
    int left = 11000 - (level.time - dpent->timestamp);
    if (left > 1000)
    {
        trap_SendServerCommand(-1, va("cp \"^3Match resuming in ^1%d^3 seconds!\n\"", left / 1000));
        dpent->nextthink = level.time + 1000;
        return;
    }
    level.match_pause = 0;
    G_globalSound("sound/pelm/fight.wav");
    G_printFull("^1FIGHT!", nullptr);
    trap_SetConfigstring(CS_LEVEL_START_TIME, va("%i", level.startTime + level.timeDelta));
    // The bit must be cleared before the publish call, or clients would receive the old word.
    level.server_settings &= ~16;
    G_publishServerSettings();
    G_FreeEntity(dpent);
}

static void PauseInfo(gentity_t* dpent)
{
    // Above 1 the pause is still timed, 1 means the final countdown and 0 means play. If the pause
    // ended some other way, this entity has nothing left to announce and is freed.
    if (level.match_pause > 1)
    {
        // a long timeout setting leaves the int range in milliseconds
        const long long left =
            (long long)dpent->timestamp + match_timeoutlength.integer * 1000LL - level.time;
        if (left > 1000)
        {
            const long long seconds = left / 1000 > INT_MAX ? INT_MAX : left / 1000;
            trap_SendServerCommand(
                -1, va("cp \"^3Match resuming in ^1%d^3 seconds!\n\"", (int)seconds));
            // The time is looked at again every 15 seconds. With a length of 60, the run at 45
            // seconds finds 15000 ms left and prints 15; the run at 60 seconds starts the
            // countdown.
            dpent->nextthink = level.time + 15000;
            return;
        }
        // This must be 1 before the new entity thinks, because G_delayPrint starts the countdown
        // for no other value.
        level.match_pause = 1;
        trap_SendServerCommand(-1, "print \"^3Match resuming in 10 seconds!\n\"");
        G_globalSound("sound/pelm/prepare.wav");
        // A fresh entity is used because its timestamp starts the countdown from now, not from the
        // start of the pause.
        G_spawnPrintf(DP_UNPAUSING, level.time + 10, nullptr);
    }
    G_FreeEntity(dpent);
}

void G_delayPrint(gentity_t* dpent)
{
    // PauseInfo and ResumeCountdown free or reschedule the entity themselves, so their cases
    // return. The cases that break reach the free at the end; returning from those would leak the
    // entity.
    switch (dpent->spawnflags)
    {
    case DP_PAUSEINFO:
        PauseInfo(dpent);
        return;
    case DP_UNPAUSING:
        // If the pause state has changed since the countdown began, the entity is dropped without
        // a message.
        if (level.match_pause == 1)
        {
            ResumeCountdown(dpent);
            return;
        }
        break;
    case DP_MVSPAWN_TYPE:
        for (int i = 0; i < level.numConnectedClients; i++)
        {
            // Only spectators with a saved view list get their views rebuilt.
            gentity_t* ent = &g_entities[level.sortedClients[i]];
            if (ent->client->sess.sessionTeam == TEAM_SPECTATOR &&
                ent->client->pers.mvReferenceList)
                G_smvRegenerateClients(ent, ent->client->pers.mvReferenceList);
        }
        break;
    default:
        break;
    }
    G_FreeEntity(dpent);
}

static void SetToggle(int bit, kboolean on)
{
    if (on)
        level.server_settings |= bit;
    else
        level.server_settings &= ~bit;
}

// Recognises a setting by its address, so callers must pass the global variable itself and not a
// copy. True means the setting belongs to the toggles word, even if no bit changed. Publishing the
// word is left to the caller.
kboolean G_checkServerToggle(vmCvar_t* cv)
{
    if (cv == &match_mutespecs)
        SetToggle(1, cv->integer > 0 ? ktrue : kfalse);
    else if (cv == &g_friendlyFire)
        SetToggle(2, cv->integer > 0 ? ktrue : kfalse);
    else if (cv == &match_warmupDamage)
    {
        // Two bits hold one setting, so both are cleared first. Going from 1 to 2 would otherwise
        // leave 4 and 8 set together.
        level.server_settings &= ~(4 | 8);
        if (cv->integer > 0)
            level.server_settings |= cv->integer == 1 ? 4 : 8;
    }
    else if (cv == &g_antilag)
        SetToggle(128, cv->integer > 0 ? ktrue : kfalse);
    else if (cv == &g_balancedteams)
        SetToggle(256, cv->integer > 0 ? ktrue : kfalse);
    else if ((cv == &g_nextmap && g_gametype.integer != 4) ||
             (cv == &g_nextcampaign && g_gametype.integer == 4))
        SetToggle(512, cv->string[0] ? ktrue : kfalse);
    else
        return kfalse;
    return ktrue;
}

void G_resetRoundState(void)
{
    if (g_gametype.integer == 3)
        trap_Cvar_Set("g_currentRound", "0");
    else if (g_gametype.integer == GT_KORV_LMS)
    {
        trap_Cvar_Set("g_currentRound", "0");
        trap_Cvar_Set("g_lms_currentMatch", "0");
    }
}

void G_resetModeState(void)
{
    if (g_gametype.integer == 3)
        trap_Cvar_Set("g_nextTimeLimit", "0");
    else if (g_gametype.integer == GT_KORV_LMS)
    {
        trap_Cvar_Set("g_axiswins", "0");
        trap_Cvar_Set("g_alliedwins", "0");
    }
}

team_t G_teamID(gentity_t* ent)
{
    if (!ent || !ent->client)
        return TEAM_SPECTATOR;
    // A coach counts for the coached team whatever the session team says.
    if (ent->client->sess.coach_team)
        return (team_t)ent->client->sess.coach_team;
    return ent->client->sess.sessionTeam;
}

// Besides answering, this updates g_minGameClients with the number of players still awaited, so it
// is not a pure query. With warmup off it returns early and leaves that variable alone.
kboolean G_checkReady(void)
{
    if (!g_doWarmup.integer)
        return ktrue;
    // These starting values stand when there are too few players or no voting clients: nobody is
    // ready and the full minimum is awaited.
    int notReady = match_minplayers.integer;
    int ready = 0;
    if (level.numNonSpectatorClients >= match_minplayers.integer &&
        level.voteInfo.numVotingClients > 0)
    {
        notReady = 0;
        for (int i = 0; i < level.numConnectedClients; i++)
        {
            gentity_t* ent = &g_entities[level.sortedClients[i]];
            if (ent->client->pers.connected != CON_CONNECTED ||
                ent->client->sess.sessionTeam == TEAM_SPECTATOR)
                continue;
            // Bots count as ready, so they cannot hold up the start.
            if (ent->client->pers.ready || (ent->r.svFlags & SVF_BOT))
                ready++;
            else
                notReady++;
        }
    }
    // If the loop counted nobody, the minimum is shown instead of zero.
    int waiting = (ready + notReady) ? notReady : match_minplayers.integer;
    if (g_minGameClients.integer != waiting)
        trap_Cvar_Set("g_minGameClients", va("%d", waiting));
    // The referee's order overrides the percentage, but only after g_minGameClients has been
    // brought up to date.
    if (level.ref_allready)
        return ktrue;
    // The first test prevents a division by zero. The percentage is rounded down: 5 ready of 6
    // gives 83, which meets a setting of 80 but not 85.
    return ready + notReady > 0 && ready * 100 / (ready + notReady) >= match_readypercent.integer
               ? ktrue
               : kfalse;
}

static void RestartIntoWarmup(void)
{
    // The time is stored through a cast and read back as an int by G_verifyMatchState, which uses
    // it to hold off a second restart.
    level.lastRestartTime = (kboolean)level.time;
    trap_SendConsoleCommand(EXEC_APPEND, va("map_restart 0 %i\n", GS_WARMUP));
}

// Returns true when warmup may move on, having locked the teams if the settings ask for it.
// Otherwise a countdown that has lost its readiness is sent back to warmup.
kboolean G_readyMatchState(void)
{
    kboolean lmsLock =
        g_gametype.integer == GT_KORV_LMS && g_lms_lockTeams.integer ? ktrue : kfalse;
    // the warmup end lies more than 10 s ahead, worked out wide late in the level too
    if ((g_doWarmup.integer || lmsLock || (long long)level.warmupTime - level.time > 10000) &&
        g_gamestate.integer == GS_WARMUP && G_checkReady())
    {
        // The referee's order is used up here, so it cannot start a later match as well.
        level.ref_allready = kfalse;
        if (g_doWarmup.integer > 0 || lmsLock)
        {
            teamInfo[TEAM_AXIS].team_lock = ktrue;
            teamInfo[TEAM_ALLIES].team_lock = ktrue;
        }
        return ktrue;
    }
    // a restart clears every ready flag, so only a running countdown goes back
    // to warmup; in warmup the players who are ready stay ready
    if (G_checkReady() || g_gamestate.integer != GS_WARMUP_COUNTDOWN)
        return kfalse;
    trap_SendServerCommand(-1, "cp \"^1COUNTDOWN STOPPED!^7  Back to warmup...\n\"");
    RestartIntoWarmup();
    return kfalse;
}

// Counts by session team alone. Unlike G_checkReady it does not ask whether a client has finished
// connecting.
static int TeamPlayers(int team)
{
    int count = 0;
    for (int i = 0; i < level.numConnectedClients; i++)
        if (level.clients[level.sortedClients[i]].sess.sessionTeam == team)
            count++;
    return count;
}

kboolean G_verifyMatchState(int nTeam)
{
    if (!IsPlayingTeam(nTeam))
        return G_checkReady();
    int gs = g_gamestate.integer;
    // The restart is only queued, so the one-second gap keeps further calls from queueing another
    // while the state still looks unchanged.
    if (level.time - (int)level.lastRestartTime > 1000 &&
        (gs == GS_PLAYING || gs == GS_WARMUP_COUNTDOWN || gs == GS_INTERMISSION) &&
        TeamPlayers(nTeam) == 0)
    {
        if (g_doWarmup.integer <= 0)
            teamInfo[nTeam].team_lock = kfalse;
        else
        {
            if (g_gametype.integer == 3)
            {
                trap_Cvar_Set("g_currentRound", "0");
                trap_Cvar_Set("g_nextTimeLimit", "0");
            }
            RestartIntoWarmup();
        }
        // A team that has emptied starts over, with its score cleared, its timeouts refilled and
        // its spectator lock dropped.
        G_teamReset(nTeam, ktrue);
    }
    return G_checkReady();
}

kboolean G_teamJoinCheck(int team_num, gentity_t* ent)
{
    int cnt = TeamPlayers(team_num);
    if (IsPlayingTeam(team_num) && cnt == 0)
    {
        // The first player to enter an empty team finds it unlocked. G_teamReset would not do
        // here, since it can set the late-join lock.
        ClearTeamRecord(team_num);
        teamInfo[team_num].spec_lock = kfalse;
        teamInfo[team_num].team_lock = kfalse;
    }
    // Members of the team pass before the size check, so a full team does not refuse its own
    // players.
    if (!IsPlayingTeam(team_num) || ent->client->sess.sessionTeam == team_num)
        return ktrue;
    // Zero means no limit. The count excludes the newcomer: with a limit of 6, the sixth player
    // enters and the seventh is refused. An invitation does not lift this limit.
    if (team_maxplayers.integer > 0 && cnt >= team_maxplayers.integer)
    {
        G_printFull(va("The %s team is full!", aTeams[team_num]), ent);
        return kfalse;
    }
    // An invitation opens a locked team. In GT_KORV_LMS the team's own lock is ignored, and
    // g_lms_lockTeams counts only during play.
    kboolean invited = (ent->client->pers.invite & (unsigned)team_num) ? ktrue : kfalse;
    kboolean allowed;
    if (g_gametype.integer == GT_KORV_LMS)
        allowed = g_gamestate.integer != GS_PLAYING || !g_lms_lockTeams.integer || invited ? ktrue
                                                                                           : kfalse;
    else
        allowed = !teamInfo[team_num].team_lock || invited ? ktrue : kfalse;
    if (!allowed)
        G_printFull(va("The %s team is LOCKED!", aTeams[team_num]), ent);
    return allowed;
}

static kboolean RefOrCoach(gclient_t* cl)
{
    return cl->sess.referee || cl->sess.coach_team ? ktrue : kfalse;
}

void G_updateSpecLock(int nTeam, kboolean fLock)
{
    if (!IsPlayingTeam(nTeam))
        return;
    teamInfo[nTeam].spec_lock = fLock;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gentity_t* ent = &g_entities[level.sortedClients[i]];
        gclient_t* cl = ent->client;
        if (RefOrCoach(cl))
            continue;
        // Invitations are withdrawn on unlocking too, so a later lock starts without old guests.
        cl->sess.spec_invite &= ~nTeam;
        if (!fLock || cl->sess.sessionTeam != TEAM_SPECTATOR)
            continue;
        if (cl->pers.mvCount > 0)
            G_smvRemoveInvalidClients(ent, nTeam);
        else if (cl->sess.spectatorState == SPECTATOR_FOLLOW)
        {
            StopFollowing(ent);
            cl->sess.spec_team &= ~nTeam;
        }
        // The view count is read again because the removal above may have lowered it. Spectators
        // who still have permitted views keep them.
        if (cl->pers.mvCount < 1)
            SetTeam(ent, "s", ktrue, (weapon_t)-1, (weapon_t)-1, -1, kfalse);
    }
}

void G_swapTeamLocks(void)
{
    // The copy saves the Axis locks before they are overwritten. Names, scores and timeouts stay
    // with their teams.
    team_info axis = teamInfo[TEAM_AXIS];
    teamInfo[TEAM_AXIS].spec_lock = teamInfo[TEAM_ALLIES].spec_lock;
    teamInfo[TEAM_AXIS].team_lock = teamInfo[TEAM_ALLIES].team_lock;
    teamInfo[TEAM_ALLIES].spec_lock = axis.spec_lock;
    teamInfo[TEAM_ALLIES].team_lock = axis.team_lock;
}

void G_removeSpecInvite(int team)
{
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gentity_t* ent = &g_entities[level.sortedClients[i]];
        // Only a coach of this team keeps the invitation; G_updateSpecLock spares coaches of
        // either team.
        if (!ent->inuse || ent->client->sess.referee || ent->client->sess.coach_team == team)
            continue;
        ent->client->sess.spec_invite &= ~team;
    }
}

// Answers whether ent may watch nTeam, and may clear that team's spectator lock on the way. In the
// team-only modes an invitation wins outright, and a player without one is held to the own team.
kboolean G_allowFollow(gentity_t* ent, int nTeam)
{
    int gt = g_gametype.integer;
    if ((gt == GT_KORV_LMS || gt == GT_VKR_BODYCOUNT || gt == GT_KORV) &&
        g_lms_followTeamOnly.integer)
    {
        if ((ent->client->sess.spec_invite & nTeam) == nTeam)
            return ktrue;
        team_t own = ent->client->sess.sessionTeam;
        if (own != TEAM_SPECTATOR && own != nTeam)
            return kfalse;
    }
    // A team left without players loses its spectator lock, but not in the first 2500 ms, when
    // players may still be returning.
    if (IsPlayingTeam(nTeam) && G_WrapTimeSince(level.time, level.startTime) > 2500 &&
        TeamPlayers(nTeam) == 0)
        teamInfo[nTeam].spec_lock = kfalse;
    if (IsPlayingTeam(nTeam) && teamInfo[nTeam].spec_lock &&
        !(ent->client->sess.spec_invite & nTeam))
        return kfalse;
    return ktrue;
}

kboolean G_blockoutTeam(gentity_t* ent, int nTeam)
{
    return G_allowFollow(ent, nTeam) ? kfalse : ktrue;
}

kboolean G_desiredFollow(gentity_t* ent, int nTeam)
{
    team_t own = ent->client->sess.sessionTeam;
    if (g_gametype.integer == GT_KORV_LMS && IsPlayingTeam(own))
    {
        int players = TeamPlayers(own);
        // Once the whole team is out for good, the question is answered for the player's own team,
        // whatever nTeam was. The array starts at zero, hence own - 1.
        if (players > 0 && level.numFinalDead[own - 1] >= players)
            nTeam = own;
    }
    return G_allowFollow(ent, nTeam) &&
                   (ent->client->sess.spec_team == 0 || ent->client->sess.spec_team == nTeam)
               ? ktrue
               : kfalse;
}

gentity_t* Team_GetLocation(gentity_t* ent)
{
    gentity_t* best = nullptr;
    // Distances are compared squared, which saves the root. The starting limit equals about 14189
    // units, the diagonal of a cube with sides of 8192.
    float bestlen = 3.0f * 8192.0f * 8192.0f;
    for (gentity_t* eloc = level.locationHead; eloc; eloc = eloc->nextTrain)
    {
        vec3_t d;
        VectorSubtract(ent->r.currentOrigin, eloc->r.currentOrigin, d);
        float len = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // The distance is tested first, so the visibility query runs only for places that could
        // still win.
        if (len > bestlen || !trap_InPVS(ent->r.currentOrigin, eloc->r.currentOrigin))
            continue;
        bestlen = len;
        best = eloc;
    }
    return best;
}

kboolean Team_GetLocationMsg(gentity_t* ent, char* loc, int loclen)
{
    gentity_t* best = Team_GetLocation(ent);
    if (!best)
        return kfalse;
    // A place without a text still counts as found and yields an empty string. When none is found,
    // loc is left untouched.
    Com_sprintf(loc, loclen, "%s", best->message ? best->message : "");
    return ktrue;
}

int G_SortPlayersByXP(const void* a, const void* b)
{
    int ca = *(const int*)a;
    int cb = *(const int*)b;
    int sa = level.clients[ca].ps.persistant[PERS_SCORE];
    int sb = level.clients[cb].ps.persistant[PERS_SCORE];
    // Higher scores sort first. Comparing instead of subtracting avoids overflow with scores of
    // opposite sign.
    return sa > sb ? -1 : sa < sb ? 1 : 0;
}

static void ResetBothTeams(void)
{
    for (int t = TEAM_AXIS; t <= TEAM_ALLIES; t++)
        G_teamReset(t, ktrue);
}

static void RejoinAs(int clientNum, team_t team)
{
    gclient_t* cl = &level.clients[clientNum];
    // The team is stored first so that the calls below run with the new one.
    cl->sess.sessionTeam = team;
    G_UpdateCharacter(cl);
    ClientUserinfoChanged(clientNum);
    ClientBegin(clientNum);
}

// connected players of the two playing teams, in sorted order
static int CollectPlayers(int* out)
{
    // The callers take this list before rejoining anyone, so a reordering of sortedClients on the
    // way cannot skip or repeat a player. out needs room for MAX_CLIENTS numbers.
    int n = 0;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int num = level.sortedClients[i];
        if (IsPlayingTeam(level.clients[num].sess.sessionTeam))
            out[n++] = num;
    }
    return n;
}

void G_swapTeams(void)
{
    ResetBothTeams();
    int players[MAX_CLIENTS];
    int n = CollectPlayers(players);
    for (int i = 0; i < n; i++)
    {
        team_t team = level.clients[players[i]].sess.sessionTeam;
        RejoinAs(players[i], team == TEAM_AXIS ? TEAM_ALLIES : TEAM_AXIS);
    }
    trap_SendServerCommand(-1, "cp \"^1Teams have been swapped!\n\"");
}

void G_shuffleTeams(void)
{
    ResetBothTeams();
    int players[MAX_CLIENTS];
    int n = CollectPlayers(players);
    qsort(players, (size_t)n, sizeof(int), G_SortPlayersByXP);
    for (int i = 0; i < n; i++)
    {
        // Sides alternate down the score list: 90, 70, 50, 40 and 10 give Axis 90, 50 and 10,
        // Allies 70 and 40.
        team_t team = (i % 2) == 0 ? TEAM_AXIS : TEAM_ALLIES;
        gentity_t* ent = &g_entities[players[i]];
        // Only players who change sides give up their vehicle, fireteam and placed explosives.
        // This must come before RejoinAs, while the client still belongs to the old team.
        if (ent->client->sess.sessionTeam != team)
        {
            G_LeaveTank(ent, kfalse);
            G_RemoveClientFromFireteams(players[i], ktrue, kfalse);
            if (g_landminetimeout.integer)
                G_ExplodeMines(ent);
            G_FadeItems(ent, MOD_SATCHEL);
        }
        RejoinAs(players[i], team);
    }
    trap_SendServerCommand(-1, "cp \"^1Teams have been shuffled!\n\"");
}
