// End of a client's frame: state for the snapshot, carrier rules, spectators
// and the reinforcement waves that bring dead players back.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "g_clients.h"
#include "k_ext.h"

// The largest int. It can't be less than level.time, so the expiry test in ClientEndFrame leaves
// it alone, and the pause shift there must skip it because adding to it would overflow.
#define POWERUP_FOREVER 2147483647

static kboolean G_OnPlayingTeam(const gclient_t* client)
{
    return (client->sess.sessionTeam == TEAM_AXIS || client->sess.sessionTeam == TEAM_ALLIES)
               ? ktrue
               : kfalse;
}

// Any team other than TEAM_AXIS gets the blue value, so callers rule out spectators first, as
// G_WaveDue does.
int G_TeamLimboTime(int team)
{
    return team == TEAM_AXIS ? g_redlimbotime.integer : g_bluelimbotime.integer;
}

int G_ReinforceElapsed(int team, int now)
{
    // The offset moves a team's waves against the start of the level. With offset 4000, start
    // 50000 and now 65000 the elapsed time is 19000.
    const int offset = team == TEAM_AXIS ? level.dwRedReinfOffset : level.dwBlueReinfOffset;
    // the level clock wraps without fault
    return (int)((uint32_t)offset + (uint32_t)now - (uint32_t)level.startTime);
}

// the remainder of truncating division, taken wide: a negative limbo time waves as its size
// does, and neither INT_MIN nor -1 faults
int G_ReinforcePhase(int elapsed, int limbotime)
{
    // 19000 elapsed with a limbo time of 15000 gives phase 4000. A limbo time of zero would divide
    // by zero, so the elapsed time itself is returned.
    return limbotime ? (int)((long long)elapsed % limbotime) : elapsed;
}

// whether a wave brings this waiting player back now; keeps the wave phase
static kboolean G_WaveDue(gclient_t* client)
{
    if (client->sess.sessionTeam == TEAM_SPECTATOR || !G_OnPlayingTeam(client))
        return kfalse;
    // This returns before the phase is stored, so the first check after the hold compares with the
    // phase from before it.
    if (client->vkrRespawnNotBefore > level.timeCurrent)
        return kfalse;
    const int team = client->sess.sessionTeam;
    int phase =
        G_ReinforcePhase(G_ReinforceElapsed(team, level.timeCurrent), G_TeamLimboTime(team));
    // The phase climbs until a wave passes and then falls back. With a limbo time of 15000, a
    // stored 14950 followed by 0 means a wave is due, while an equal or larger phase means none.
    kboolean due = phase < client->pers.lastReinforceTime ? ktrue : kfalse;
    // Stored whether or not a wave is due. A second call for the same client in the same frame
    // would find equal phases and miss the wave.
    client->pers.lastReinforceTime = phase;
    return due;
}

// Brings the player back on a due wave unless his lives are used up. It returns nothing, so the
// caller asks G_IsInLimbo afterwards to learn whether he came back.
static void G_LivesRule(gentity_t* ent, kboolean due)
{
    gclient_t* client = ent->client;
    if (!due)
        return;
    // Any one of the three limits being positive turns the lives check on. A count of 0 has no
    // effect while all three are off.
    if ((g_maxlives.integer > 0 || g_alliedmaxlives.integer > 0 || g_axismaxlives.integer > 0) &&
        client->ps.persistant[PERS_RESPAWNS_LEFT] == 0)
    {
        if (!g_maxlivesRespawnPenalty.integer)
            return;
        // With no lives left, each due call pays off one penalty point instead of reinforcing. A
        // penalty of 2 costs two calls, and the third reaches reinforce.
        if (client->ps.persistant[PERS_RESPAWNS_PENALTY] >= 1)
        {
            client->ps.persistant[PERS_RESPAWNS_PENALTY]--;
            return;
        }
    }
    reinforce(ent, kfalse);
}

// game type 5 during play; true when the client was reinforced
static kboolean G_LmsReinforcement(gentity_t* ent, kboolean wave)
{
    gclient_t* client = ent->client;
    // Any of these being set means the round is already ending, so the everyone-dead respawn below
    // is held back.
    kboolean pending =
        level.teamEliminateTime || level.vkrExitRulesNotBefore || level.vkrEndRoundTime;
    // When the final dead equal the team size on both sides, nobody is left to play on, so the
    // player returns without waiting for a wave, provided his own respawn time has passed.
    if (!pending && !level.vkrBombPlanted && level.numTeamClients[0] == level.numFinalDead[0] &&
        level.numTeamClients[1] == level.numFinalDead[1] && G_OnPlayingTeam(client) &&
        client->respawnTime <= level.timeCurrent)
    {
        reinforce(ent, kfalse);
        return ktrue;
    }
    int team = level.vkrHostageTeam;
    if (!level.teamEliminateTime && level.vkrHostageActive && !level.vkrHostageSecured && team &&
        !level.vkrExitRulesNotBefore && !level.vkrEndRoundTime &&
        client->sess.sessionTeam != TEAM_SPECTATOR)
    {
        // Only 1 and 2 may index numFinalDead through team - 1. Any other nonzero value falls back
        // to the plain wave rule.
        if (team != 1 && team != 2)
        {
            if (wave)
                reinforce(ent, kfalse);
            return wave;
        }
        // The holding team has no final dead, so the area counts as secured. Setting
        // vkrExitRulesNotBefore and vkrHostageSecured closes the enclosing condition, so the event
        // fires once. This branch also keeps zero away from the division below.
        if (level.numFinalDead[team - 1] == 0)
        {
            level.vkrExitRulesNotBefore = G_WrapTime(level.time, 1000);
            if (level.gameManager)
                G_Script_ScriptEvent(level.gameManager, "trigger", "hostage_area_secured");
            level.vkrHostageSecured = ktrue;
        }
        else if ((int)client->sess.sessionTeam == team)
        {
            // The mask keeps r within 0 to 32767 whatever the range of rand(), and k scales it to
            // roughly 0 to 1.
            kext_t r = (kext_t)(rand() & 0x7fff);
            kext_t k = (kext_t)(1.0f / 32767.0f);
            // The chance is one in the number of final dead, so with 4 dead about one draw in four
            // succeeds. The draw is made on every call for a waiting member of the holding team,
            // not once per wave.
            if (r * k < (kext_t)1 / (kext_t)level.numFinalDead[team - 1])
            {
                reinforce(ent, ktrue);
                return ktrue;
            }
        }
        if (wave)
            reinforce(ent, kfalse);
        return wave;
    }
    // Outside the hostage rule a due wave brings nobody back in this mode, although G_WaveDue has
    // already advanced the stored phase.
    return kfalse;
}

// A follower does not predict: the followed player's entity ring holds all his events once,
// his movement's (with its animation sounds) and the server's, so the follower's copy of his
// player state carries that ring instead of the predicted ring and the external event.
static void followEntityEvents(playerState_t* ps, const entityState_t* followed)
{
    static_assert(MAX_PS_EVENTS == MAX_EVENTS, "the rings are copied slot by slot");
    ps->eventSequence = followed->eventSequence;
    memcpy(ps->events, followed->events, sizeof(ps->events));
    memcpy(ps->eventParms, followed->eventParms, sizeof(ps->eventParms));
    ps->externalEvent = 0;
    ps->externalEventParm = 0;
    ps->externalEventTime = 0;
}

// Decides in order whether the player returns to the game, watches another player, or keeps his
// own view. Each reinforcement that succeeds returns at once, so the follow code below can't
// overwrite the state of a player who is back.
void SpectatorClientEndFrame(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (client->pers.mvScoreUpdate < level.time)
    {
        client->pers.mvScoreUpdate = G_WrapTime(level.time, 5000);
        client->wantsscore = ktrue;
    }

    if (client->sess.spectatorState == SPECTATOR_FOLLOW || G_IsInLimbo(client))
    {
        kboolean lms = g_gametype.integer == GT_KORV_LMS ? ktrue : kfalse;
        kboolean playing = g_gamestate.integer == GS_PLAYING ? ktrue : kfalse;
        if (!playing && client->respawnTime <= level.timeCurrent && G_OnPlayingTeam(client))
        {
            // out of play a player whose death time is over comes back at once
            if (lms)
            {
                reinforce(ent, kfalse);
                return;
            }
            // The lives rule may refuse. The player is then still in limbo and goes on to the
            // follow code like any other waiting player.
            G_LivesRule(ent, ktrue);
            if (!G_IsInLimbo(client))
                return;
        }
        else
        {
            // Called once here, ahead of the game type split, because the call also stores the
            // phase and must happen whichever rule applies.
            kboolean wave = G_WaveDue(client);
            kboolean back;
            if (lms && playing)
            {
                back = G_LmsReinforcement(ent, wave);
            }
            else
            {
                if (lms)
                {
                    if (wave)
                        reinforce(ent, kfalse);
                }
                else
                {
                    G_LivesRule(ent, wave);
                }
                // A due wave alone is not proof of a return, since G_LivesRule may have kept the
                // player in limbo.
                back = wave && !G_IsInLimbo(client) ? ktrue : kfalse;
            }
            if (back)
                return;
        }

        if (G_IsInLimbo(client) && client->pers.mvCount > 0)
            return;
        int followed = client->sess.spectatorClient;
        // -1 and -2 stand for the level's two automatic targets, looked up afresh each frame. The
        // range check below drops a target that does not name a client slot.
        if (followed == -1)
            followed = level.follow1;
        else if (followed == -2)
            followed = level.follow2;
        if (followed >= 0 && followed < MAX_CLIENTS)
        {
            gclient_t* other = &level.clients[followed];
            if (other->pers.connected == CON_CONNECTED && other->sess.sessionTeam != TEAM_SPECTATOR)
            {
                // Assigning the whole player state replaces everything in it, so what belongs to
                // the watcher is saved first and put back afterwards.
                int ping = client->ps.ping;
                int voted = client->ps.eFlags & EFL_VOTED;
                // A dead player still on a team also keeps his lives, penalty, score, class and
                // client list, since these are his own and are needed when he returns. A true
                // spectator takes over the followed player's values.
                if (G_IsInLimbo(client) && client->sess.sessionTeam != TEAM_SPECTATOR)
                {
                    int pmTime = client->ps.pm_time;
                    int left = client->ps.persistant[PERS_RESPAWNS_LEFT];
                    int penalty = client->ps.persistant[PERS_RESPAWNS_PENALTY];
                    int score = client->ps.persistant[PERS_SCORE];
                    int mvList = client->ps.powerups[PW_MVCLIENTLIST];
                    int cls = client->ps.stats[STAT_PLAYER_CLASS];
                    client->ps = other->ps;
                    client->ps.pm_time = pmTime;
                    client->ps.persistant[PERS_RESPAWNS_LEFT] = left;
                    client->ps.persistant[PERS_RESPAWNS_PENALTY] = penalty;
                    client->ps.persistant[PERS_SCORE] = score;
                    client->ps.powerups[PW_MVCLIENTLIST] = mvList;
                    client->ps.stats[STAT_PLAYER_CLASS] = cls;
                    // The copied flags are the followed player's, so the watcher's limbo and
                    // follow marks must be set again.
                    client->ps.pm_flags |= PMF_LIMBO | PMF_FOLLOW;
                }
                else
                {
                    client->ps = other->ps;
                    client->ps.pm_flags |= PMF_FOLLOW;
                }
                // Must come after the copy above, which would otherwise overwrite the ring again.
                followEntityEvents(&client->ps, &g_entities[followed].s);
                // his own view is gone: what waited for it can no longer reach him
                client->waiting.count = 0;
                client->ps.ping = ping;
                client->ps.eFlags = (client->ps.eFlags & ~EFL_VOTED) | voted;
                return;
            }
            // A target chosen by number that is no longer playing ends the follow and restarts the
            // client as a free spectator. With -1 or -2 the follow state is kept, so a new
            // automatic target can be picked up in a later frame.
            if (client->sess.spectatorClient >= 0)
            {
                client->sess.spectatorState = SPECTATOR_FREE;
                ClientBegin((int)(ent - g_entities));
                return;
            }
        }
    }
    // Bit 0 is for the axis team and bit 1 for the allies, so both together give 3. ClientEndFrame
    // has cleared the slot beforehand.
    if (client->pers.mvCount <= 0)
        client->ps.powerups[PW_BLACKOUT] = (G_blockoutTeam(ent, TEAM_AXIS) ? 1 : 0) |
                                           ((G_blockoutTeam(ent, TEAM_ALLIES) ? 1 : 0) << 1);
    G_PassWaitingEvent(ent);
}

// The boxes are apart if a gap exists on any one axis. The tests are strict, so boxes that share
// just a face count as touching. Each value is widened before the addition, so the sum is not
// rounded to float.
kboolean G_BoxesTouchExtended(const float* originA, const float* minsA, const float* maxsA,
                              const float* originB, const float* minsB, const float* maxsB)
{
    for (int k = 0; k < 3; k++)
    {
        kext_t aMin = (kext_t)originA[k] + (kext_t)minsA[k];
        kext_t aMax = (kext_t)originA[k] + (kext_t)maxsA[k];
        kext_t bMin = (kext_t)originB[k] + (kext_t)minsB[k];
        kext_t bMax = (kext_t)originB[k] + (kext_t)maxsB[k];
        if (aMin > bMax || aMax < bMin)
            return kfalse;
    }
    return ktrue;
}

// The sum of two floats in double when it is exact (the rounding error of the sum is zero),
// so it equals the sum in any wider type.
static bool ExactFloatSum(float a, float b, double* sum)
{
    const double x = a, y = b;
    // The steps recover what rounding lost. For 1e30 and 1 the sum stays 1e30, yPart is 0 and the
    // error is 1, so the sum is inexact. For 100.5 and -18 the error is 0. Compiler options that
    // reorder floating point would fold the error to zero and defeat the test.
    const double s = x + y;
    const double yPart = s - x;
    const double error = (x - (s - yPart)) + (y - yPart);
    *sum = s;
    // An infinite or NaN sum also reports false, which sends the caller the extended way.
    return std::isfinite(s) && error == 0;
}

// Stops at the first inexact sum and leaves the rest of lo and hi unset, so they may be read only
// after a true result.
static bool ExactBox(const float* origin, const float* mins, const float* maxs, double* lo,
                     double* hi)
{
    for (int k = 0; k < 3; k++)
        if (!ExactFloatSum(origin[k], mins[k], &lo[k]) ||
            !ExactFloatSum(origin[k], maxs[k], &hi[k]))
            return false;
    return true;
}

// As G_BoxesTouchExtended: the comparisons of exact sums are the same in double; a sum that
// double cannot hold exactly goes the extended way.
kboolean G_BoxesTouch(const float* originA, const float* minsA, const float* maxsA,
                      const float* originB, const float* minsB, const float* maxsB)
{
    double aMin[3], aMax[3], bMin[3], bMax[3];
    if (!ExactBox(originA, minsA, maxsA, aMin, aMax) ||
        !ExactBox(originB, minsB, maxsB, bMin, bMax))
        return G_BoxesTouchExtended(originA, minsA, maxsA, originB, minsB, maxsB);
    // The same strict tests as in G_BoxesTouchExtended. The two must change together, or the
    // answer would depend on which way was taken.
    for (int k = 0; k < 3; k++)
        if (aMin[k] > bMax[k] || aMax[k] < bMin[k])
            return kfalse;
    return ktrue;
}

kboolean StuckInClient(gentity_t* self)
{
    // Client n uses entity slot n, so the scan covers only the client slots.
    for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
    {
        gentity_t* hit = &g_entities[i];
        // The player himself must be skipped, since his box always touches itself. Dead or
        // non-solid players do not count as blocking.
        if (hit == self || !hit->inuse || !hit->client || !hit->s.solid || hit->health <= 0)
            continue;
        if (hit->client->pers.connected != CON_CONNECTED)
            continue;
        if (G_BoxesTouch(hit->r.currentOrigin, hit->r.mins, hit->r.maxs, self->r.currentOrigin,
                         self->r.mins, self->r.maxs))
            return ktrue;
    }
    return kfalse;
}

void G_VKRStoreFramePosition(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (!ent->inuse || !G_OnPlayingTeam(client) || !ent->r.linked || ent->health <= 0 ||
        G_IsInLimbo(client) || client->ps.pm_type != PM_NORMAL)
        return;
    // A ring over slots 0 to 9. The index moves before the write, so it names the newest entry: 8
    // goes to 9, and 9 goes to 0. Frames rejected above leave no entry, so neighbouring entries
    // may lie further apart than one frame and the stored time must be used.
    client->vkrPositionHistoryIndex =
        client->vkrPositionHistoryIndex >= 9 ? 0 : client->vkrPositionHistoryIndex + 1;
    vkrFramePosition_t* p = &client->vkrPositionHistory[client->vkrPositionHistoryIndex];
    VectorCopy(ent->r.mins, p->mins);
    VectorCopy(ent->r.maxs, p->maxs);
    VectorCopy(ent->s.pos.trBase, p->origin);
    p->time = level.time;
}

// Either sign is enough: no command for more than 5000 ms, or an objective activity deadline that
// has passed.
static kboolean G_CarrierIdle(gentity_t* ent)
{
    gclient_t* client = ent->client;
    return (G_WrapTimeSince(level.time, client->lastCmdTime) > 5000 ||
            client->vkrObjectiveActivityUntil < level.time)
               ? ktrue
               : kfalse;
}

static void G_CarrierPopup(gentity_t* ent, int density)
{
    gentity_t* popup = G_PopupMessage(PM_MESSAGE);
    if (!popup)
        return;
    // The entity fields carry the message: density holds the kind, 1 for the bomb and 4 for the
    // VIP, effect2Time the team, and effect3Time the client number.
    popup->s.density = density;
    popup->s.effect2Time = ent->client->ps.persistant[PERS_TEAM];
    popup->s.effect3Time = (int)(ent - g_entities);
}

static void G_CarrierRules(gentity_t* ent)
{
    gclient_t* client = ent->client;
    int num = (int)(ent - g_entities);
    // The player's own flag and the level's carrier number must agree before an idle carrier loses
    // the bomb. The drop comes first, while both still name him, and then both records are cleared
    // together.
    if (g_gametype.integer == GT_KORV_LMS && (client->ps.stats[STAT_XP] & VKRXP_BOMB) &&
        level.vkrBombAssigned && !level.vkrBombPlanted && level.vkrBombCarrier == num &&
        G_CarrierIdle(ent))
    {
        G_VKRDropBomb(ent);
        client->ps.stats[STAT_XP] &= ~VKRXP_BOMB;
        level.vkrBombCarrierCount--;
        level.vkrBombCarrier = -1;
        client->vkrBombPossessionOrder = 0;
        G_CarrierPopup(ent, 1);
    }
    // Here the flag is stale because the level names someone else or nobody. Only the player's
    // side is cleared, so the real carrier's number and the carrier count stay as they are.
    if ((client->ps.stats[STAT_XP] & VKRXP_BOMB) && level.vkrBombCarrier != num)
    {
        client->vkrBombPossessionOrder = 0;
        client->ps.stats[STAT_XP] &= ~VKRXP_BOMB;
        G_Printf("ZENRA DEBUG: removed invalid bomb carrier\n");
    }
    // The same idle rule for the VIP, whose mark lives in STAT_VKR_FLAGS instead of STAT_XP.
    if (g_gametype.integer == GT_KORV_LMS && (client->ps.stats[STAT_VKR_FLAGS] & VKRF_VIP) &&
        level.vkrVipAssigned && level.vkrVipCarrier == num && G_CarrierIdle(ent))
    {
        G_VKRDropVip(ent);
        level.vkrVipCarrier = -1;
        client->ps.stats[STAT_VKR_FLAGS] &= ~VKRF_VIP;
        G_CarrierPopup(ent, 4);
    }
    if ((client->ps.stats[STAT_VKR_FLAGS] & VKRF_VIP) && level.vkrVipCarrier != num)
    {
        level.vkrVipCarrier = -1;
        client->ps.stats[STAT_VKR_FLAGS] &= ~VKRF_VIP;
        G_Printf("ZENRA DEBUG: removed invalid VIP\n");
    }
}

static void G_PauseTimers(gentity_t* ent)
{
    gclient_t* client = ent->client;
    // The level clock runs on during a pause, so each stored time moves by the same step. A
    // deadline 3000 ms ahead is still 3000 ms ahead after a 50 ms frame.
    int delta = level.time - level.previousTime;
    client->airOutTime += delta;
    // wide and held: a deadline beyond the clock is kept at the largest time
    client->inactivityTime = VKR_HoldToInt((long long)client->inactivityTime + delta);
    client->lastBurnTime += delta;
    client->pers.enterTime += delta;
    client->pers.connectTime += delta;
    client->pers.teamState.lasthurtcarrier += delta;
    client->pers.teamState.lastreturnedflag += delta;
    client->pers.teamState.lastfraggedcarrier += delta;
    client->ps.classWeaponTime += delta;
    ent->lastHintCheckTime += delta;
    ent->pain_debounce_time += delta;
    ent->s.onFireEnd += delta;
    client->vkrObjectiveActivityUntil += delta;
}

void ClientEndFrame(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (!client)
        return;
    // Paired with G_VKRPresentationPublish at the end. The spectator and intermission paths return
    // before that call.
    G_VKRPresentationClear(ent);

    // A dead but not gibbed body goes to limbo once its pm_time has run out. In GT_VKR_BODYCOUNT
    // this applies only to bots. It stands before the limbo test below, so a player who enters
    // limbo here is handled as waiting in the same frame.
    if (ent->health <= 0 && ent->health > GIB_HEALTH && client->ps.pm_time <= 0 &&
        client->sess.sessionTeam != TEAM_SPECTATOR && !G_IsInLimbo(client) &&
        (g_gametype.integer != GT_VKR_BODYCOUNT || (ent->r.svFlags & SVF_BOT)))
        limbo(ent, ktrue);

    client->ps.powerups[PW_BLACKOUT] = 0;
    if (client->sess.sessionTeam == TEAM_SPECTATOR || G_IsInLimbo(client))
    {
        SpectatorClientEndFrame(ent);
        return;
    }

    for (int i = 0; i < PW_NUM_POWERUPS; i++)
    {
        // These slots are left out of the timing: they are neither shifted by a pause nor zeroed
        // when smaller than the level time.
        if ((i >= 2 && i <= 5) || (i >= 8 && i <= 11))
            continue;
        int& p = client->ps.powerups[i];
        if (!p)
            continue;
        // The shift must come before the expiry test, or a powerup could run out during a pause.
        // With 60000 stored, a 50 ms paused frame makes it 60050.
        if (level.match_pause && p != POWERUP_FOREVER)
            p += level.time - level.previousTime;
        if (p < level.time)
            p = 0;
    }

    float total = 0;
    // The running total is cut to a whole number after each skill, not once at the end. Points of
    // 10.6 and 5.7 give 10 and then 15, where a plain sum would give 16.
    for (int k = 0; k < SK_NUM_SKILLS; k++)
        total = (float)VKR_TruncateNativeInteger(kext_sum(total, client->sess.skillpoints[k]));
    client->ps.stats[6] = (int)total;

    // Comes before G_CarrierRules, which compares vkrObjectiveActivityUntil with level.time, so a
    // pause does not use up that deadline.
    if (level.match_pause)
        G_PauseTimers(ent);
    if (level.intermissiontime)
    {
        G_PassWaitingEvent(ent);
        return;
    }

    P_WorldEffects(ent);
    P_DamageFeedback(ent);

    if (G_WrapTimeSince(level.time, client->lastCmdTime) > 1000)
        ent->s.eFlags |= EFL_CONNECTION_BAD;
    else
        ent->s.eFlags &= ~EFL_CONNECTION_BAD;

    // Runs before the conversion to entity state below, which then works from a player state whose
    // stale carrier flags are gone.
    G_CarrierRules(ent);

    // Copied after world effects and damage feedback, so the stat shows the health as they left
    // it.
    client->ps.stats[STAT_HEALTH] = ent->health;
    G_SetClientSound(ent);
    if (g_smoothClients.integer)
        BG_PlayerStateToEntityStateExtraPolate(&client->ps, &ent->s, level.time, kfalse);
    else
        BG_PlayerStateToEntityState(&client->ps, &ent->s, kfalse);

    // KorvReviveBbox reads props_frame_state as the number of a client to move onto. The number is
    // dropped once effect3Time is more than 100 ms old, and -1 means none.
    if (ent->props_frame_state >= 0 && G_WrapTimeSince(level.time, ent->s.effect3Time) > 100)
        ent->props_frame_state = -1;

    if (ent->health > 0)
    {
        // A living player who overlaps another gets corpse contents. The test below then tries to
        // make him solid again, in this frame and in later ones, until KorvReviveBbox finds his
        // space clear. A tag-connected player is left waiting.
        if (StuckInClient(ent))
        {
            G_DPrintf("%s is stuck in a client.\n", client->pers.netname);
            ent->r.contents = CONTENTS_CORPSE;
        }
        if (ent->r.contents == CONTENTS_CORPSE && !(ent->s.eFlags & EFL_TAG_CONNECTED))
            KorvReviveBbox(ent);
    }
    if (!(client->buttons & BUTTON_ATTACK))
        ent->count2 = 0;

    G_TouchTriggers(ent);
    G_Script_ScriptRun(ent);
    G_VKRStoreFramePosition(ent);
    G_VKRPresentationPublish(ent);
    // Comes last, once triggers and scripts have run. The spectator and intermission paths make
    // their own call when they need it.
    G_PassWaitingEvent(ent);
}

// Pushes two overlapping entities apart. KorvReviveBbox passes the blocker as self and the player
// who wants to be solid as other.
void KorvRevivePushEnt(gentity_t* self, gentity_t* other)
{
    vec3_t dir;
    VectorSubtract(self->r.currentOrigin, other->r.currentOrigin, dir);
    // Flattened before normalizing, so a height difference does not weaken the sideways push. If
    // both stand on the same spot the direction stays zero and only the upward push remains.
    dir[2] = 0;
    VectorNormalize(dir);
    if (self->client)
    {
        // The trajectory and the player velocity get the same change so that they agree. With
        // direction (1, 0, 0) self gains 25 along x, and other loses 25 along x and gains 12
        // upward.
        VectorMA(self->s.pos.trDelta, 25, dir, self->s.pos.trDelta);
        VectorMA(self->client->ps.velocity, 25, dir, self->client->ps.velocity);
    }
    if (!other->client)
        return;
    for (int i = 0; i < 2; i++)
    {
        other->s.pos.trDelta[i] -= dir[i] * 25;
        other->client->ps.velocity[i] -= dir[i] * 25;
    }
    other->s.pos.trDelta[2] += 12;
    other->client->ps.velocity[2] += 12;
}

// Tries to turn a player with corpse contents back into a solid body. Every path but the last
// leaves the contents unchanged, so ClientEndFrame calls it again next frame.
void KorvReviveBbox(gentity_t* self)
{
    gentity_t* blocker = G_TestEntityPosition(self);
    // The world, a player on a mounted weapon and a tag-connected player are not to be pushed
    // aside, so these cases are handled apart from the push below.
    if (blocker && (blocker->s.number == ENTITYNUM_WORLD ||
                    (blocker->client && (blocker->client->ps.persistant[PERS_HWEAPON_USE] ||
                                         (blocker->client->ps.eFlags & EFL_TAG_CONNECTED)))))
    {
        G_DPrintf("KorvReviveBbox: Player stuck in world or MG42 using player\n");
        int num = self->props_frame_state;
        // The remembered number must be a valid entity slot with a client. The player is put at
        // that client's origin and relinked so that the collision data follows, and the number is
        // then cleared so the move happens once.
        if (num >= 0 && num < MAX_GENTITIES && g_entities[num].client)
        {
            VectorCopy(g_entities[num].client->ps.origin, self->client->ps.origin);
            VectorCopy(g_entities[num].client->ps.origin, self->r.currentOrigin);
            trap_LinkEntity(self);
            self->props_frame_state = -1;
        }
        return;
    }
    vec3_t mins, maxs;
    // The test uses the full player box, not the entity's current one, because that is the room he
    // needs once he is solid.
    VectorAdd(self->r.currentOrigin, g_newbbox.integer ? playerMinsNew : playerMins, mins);
    VectorAdd(self->r.currentOrigin, g_newbbox.integer ? playerMaxsNew : playerMaxs, maxs);
    int touch[MAX_GENTITIES];
    int num = trap_EntitiesInBox(mins, maxs, touch, MAX_GENTITIES);
    int pushed = 0;
    for (int i = 0; i < num; i++)
    {
        gentity_t* hit = &g_entities[touch[i]];
        // The box query returns candidates only. The capsule contact test drops those that do not
        // really touch.
        if (!trap_EntityContactCapsule(mins, maxs, hit))
            continue;
        kboolean livingClient = hit->client && hit->health > 0 ? ktrue : kfalse;
        // A living player blocks unless he is self. Anything else, dead clients included, blocks
        // only if its contents are solid to players.
        if ((livingClient && hit != self) ||
            (!livingClient && (hit->r.contents & MASK_PLAYERSOLID)))
        {
            KorvRevivePushEnt(hit, self);
            // Counted even when the blocker is no client and was not moved itself, since it still
            // occupies the space.
            pushed++;
        }
    }
    G_DPrintf("KorvReviveBbox: Touchnum: %d\n", pushed);
    // The pushes only change velocities, so the overlap is still there now. The player stays
    // non-solid until a later call finds nothing touching.
    if (pushed)
        return;
    G_DPrintf("KorvReviveBbox:  Player is solid now!\n");
    self->r.contents = CONTENTS_BODY;
}
