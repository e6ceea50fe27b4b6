// Death of a player: kill statistics and the "Kill:" log line, the obituary,
// scores by game type, complaints, dropped items, the corpse; plus the score
// functions and the callbacks of corpses.
#include "g_combat.h"

#include "g_clients.h"
#include "g_cmds.h"
#include "ai_combat.h"
#include "ai_main.h"
#include "g_items.h"
#include "g_vexabot.h"

// VIP_FLAG and BOMB_CARRIER are the same bit in two different stats entries, so a test against the
// wrong entry compiles and silently reads the other meaning.
#define VIP_FLAG       0x100 // ps.stats[STAT_VKR_FLAGS]
#define HOSTAGE_FLAG   0x400
#define BOMB_CARRIER   0x100 // ps.stats[STAT_XP]
#define OBJECTIVE_MOVE 0x80  // ps.pm_flags

// The mask 0xa4 has bits 2, 5 and 7 set, so those game types score by team. For 5 the shift gives
// 5, whose low bit is set; for 3 it gives 20, whose low bit is clear. The range test has to come
// first, because shifting by a negative or too large count is undefined.
kboolean G_TeamScoringGametype(void)
{
    const int gt = g_gametype.integer;
    return (gt >= 0 && gt <= 7 && ((0xa4 >> gt) & 1)) ? ktrue : kfalse;
}

static kboolean G_IsHostage(gentity_t* ent)
{
    return (ent->client && (ent->client->ps.stats[STAT_VKR_FLAGS] & HOSTAGE_FLAG)) ? ktrue : kfalse;
}

// Returns early in the team-scoring game types, where AddKillScore keeps the score. AddKillScore
// has no such limit, so a caller that uses both for one event must make the second call under
// G_TeamScoringGametype, or game_points moves twice.
void AddScore(gentity_t* ent, int score)
{
    if (!ent || !ent->client || g_gamestate.integer != GS_PLAYING)
        return;
    if (G_TeamScoringGametype() || G_IsHostage(ent))
        return;
    ent->client->sess.game_points += score;
    CalculateRanks();
}

// In a team-scoring game one call moves the player's PERS_SCORE, the team's total and game_points
// by the same amount; elsewhere it moves game_points alone. Warmup, a round already won and
// hostages leave the scores as they are.
void AddKillScore(gentity_t* ent, int score)
{
    if (!ent || !ent->client || level.warmupTime || level.lmsWinningTeam || G_IsHostage(ent))
        return;
    if (G_TeamScoringGametype())
    {
        // a map's score or a long match may have driven these to the int's ends
        int* own = &ent->client->ps.persistant[PERS_SCORE];
        *own = VKR_HoldToInt((long long)*own + score);
        const int team = ent->client->ps.persistant[PERS_TEAM];
        // PERS_TEAM is used as an array index, so it is checked against teamScores before the
        // write.
        if (team >= 0 && team < TEAM_NUM_TEAMS)
            level.teamScores[team] = VKR_HoldToInt((long long)level.teamScores[team] + score);
    }
    ent->client->sess.game_points = VKR_HoldToInt((long long)ent->client->sess.game_points + score);
    CalculateRanks();
}

// Turns the entity into an invisible, non-solid one and sends the direction of the pieces with the
// event. The direction points from the killer to the body; it stays zero when the killer number is
// out of range or the killer has neither a client nor movement.
void GibEntity(gentity_t* self, int killer)
{
    vec3_t dir = {0, 0, 0};
    gentity_t* other = (killer >= 0 && killer < MAX_GENTITIES) ? &g_entities[killer] : nullptr;
    if (other && other->inuse && other->client)
    {
        VectorSubtract(self->r.currentOrigin, other->r.currentOrigin, dir);
        VectorNormalize(dir);
    }
    else if (other && !VectorCompare(other->s.pos.trDelta, vec3_origin))
    {
        // a thing that is no player throws the pieces along its own movement
        VectorCopy(other->s.pos.trDelta, dir);
        VectorNormalize(dir);
    }
    G_AddEvent(self, EV_GIB_PLAYER, DirToByte(dir));
    // These lines undo what player_die set for a corpse shortly before, so a gibbed body takes no
    // more damage and blocks nothing.
    self->takedamage = kfalse;
    self->s.eType = ET_INVISIBLE;
    self->r.contents = 0;
}

void body_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
              int meansOfDeath)
{
    (void)inflictor;
    (void)attacker;
    (void)damage;
    (void)meansOfDeath;
    // The same border as in G_DeathAnimation: a body at -174 stays whole and one at -175 is
    // gibbed.
    if (self->health <= -175)
        GibEntity(self, 0);
}

// Stores the yaw towards the attacker, or towards the inflictor when the attacker is missing or is
// the player himself. Someone killed by his own grenade thus faces the grenade. The client must
// exist, as nothing here tests it.
void LookAtKiller(gentity_t* self, gentity_t* inflictor, gentity_t* attacker)
{
    gentity_t* toward = nullptr;
    if (attacker && attacker != self)
        toward = attacker;
    else if (inflictor && inflictor != self)
        toward = inflictor;
    if (!toward)
    {
        // With nobody else to look at, the player keeps the yaw he had.
        self->client->ps.stats[STAT_DEAD_YAW] = (int)self->s.angles[YAW];
        return;
    }
    vec3_t dir;
    VectorSubtract(toward->s.pos.trBase, self->s.pos.trBase, dir);
    self->client->ps.stats[STAT_DEAD_YAW] = G_TruncInt(VKR_VectorYawValue(dir));
}

void TossClientItems(gentity_t* self)
{
    if (level.intermissiontime)
        return;
    const int weapon = G_GetPrimaryWeaponForClient(self->client);
    if (weapon)
        G_DropWeapon(self, weapon);
    if (g_gametype.integer == GT_VKR_BODYCOUNT)
        G_VKRDropHealth(self);
    if (g_gametype.integer != GT_KORV_LMS)
        return;
    gclient_t* client = self->client;
    // The carrier bit on the player and the carrier number in level must agree, and the bomb must
    // be assigned and not yet planted, before it is dropped.
    if ((client->ps.stats[STAT_XP] & BOMB_CARRIER) && level.vkrBombAssigned &&
        !level.vkrBombPlanted && level.vkrBombCarrier == self->s.number)
    {
        G_VKRDropBomb(self);
        client->ps.stats[STAT_XP] &= ~BOMB_CARRIER;
        // The player's bit, the level's carrier number and the carrier count change together;
        // clearing just one would leave a dead player recorded as carrier. No entity has the
        // number -1.
        level.vkrBombCarrier = -1;
        level.vkrBombCarrierCount--;
        client->vkrBombPossessionOrder = 0;
        gentity_t* popup = G_PopupMessage(PM_MESSAGE);
        popup->s.effect2Time = client->sess.sessionTeam;
        popup->s.density = 1;
        popup->s.effect3Time = self->s.number;
    }
}

// ---- player_die steps ----

static void G_DeathStatistics(gentity_t* self, gentity_t* attacker, int weapon)
{
    if (attacker == self)
    {
        if (self->client)
        {
            self->client->pers.playerStats.suicides++;
            char category[] = "suicide";
            char values[64];
            Com_sprintf(values, sizeof(values), "%d %d %d", self->client->sess.sessionTeam,
                        self->client->sess.playerType, weapon);
            trap_PbStat(self->s.number, category, values);
        }
    }
    else if (OnSameTeam(self, attacker))
    {
        G_LogTeamKill(attacker, weapon);
    }
    else
    {
        G_LogDeath(self, weapon);
        G_LogKill(attacker, weapon);
        // The bit in combatState is set for a kill of an enemy during play, not for suicides or
        // team kills.
        if (g_gamestate.integer == GS_PLAYING && attacker && attacker->client)
            attacker->client->combatState |= 1 << COMBATSTATE_KILLEDPLAYER;
    }
}

// Writes nothing outside GS_PLAYING. For a knife, Colt or MP40 kill by a client the line ends with
// the weapon file in brackets, so a reader of the log has to accept both forms.
static void G_KillLogLine(gentity_t* self, gentity_t* attacker, int killer, const char* killerName,
                          int mod)
{
    if (g_gamestate.integer != GS_PLAYING)
        return;
    const char* modName = G_ModName(mod, "<bad obituary>");
    const bool longForm =
        (mod == MOD_KNIFE || mod == MOD_COLT || mod == MOD_MP40) && attacker && attacker->client;
    if (longForm)
    {
        const int w = self->client->vkrLastKillingWeapon;
        // The victim's last killing weapon is range-checked before it indexes weaponFile; outside
        // 0 to 63 the brackets stay empty.
        const char* file = (w >= 0 && w < 64) ? gearDef.weaponFile[w] : "";
        G_LogPrintf("Kill: %i %i %i: %s killed %s by %s (%s)\n", killer, self->s.number, mod,
                    killerName, self->client->pers.netname, modName, file);
    }
    else
    {
        G_LogPrintf("Kill: %i %i %i: %s killed %s by %s\n", killer, self->s.number, mod, killerName,
                    self->client->pers.netname, modName);
    }
}

// the nearest team mate or the killer who sees the body says so
static kboolean G_SeesBody(gentity_t* viewer, gentity_t* body, float minCosine, bool strict)
{
    vec3_t eye, view, toBody;
    VectorCopy(viewer->client->ps.origin, eye);
    eye[2] += viewer->client->ps.viewheight;
    AngleVectors(viewer->client->ps.viewangles, view, nullptr, nullptr);
    VectorSubtract(body->client->ps.origin, eye, toBody);
    VectorNormalize(toBody);
    const float c = DotProduct(view, toBody);
    if (strict ? !(c > minCosine) : !(c >= minCosine))
        return kfalse;
    trace_t tr;
    // The trace stops at CONTENTS_SOLID alone, so another player standing in between does not hide
    // the body.
    trap_Trace(&tr, eye, nullptr, nullptr, body->client->ps.origin, viewer->s.number,
               CONTENTS_SOLID);
    return tr.fraction >= 1.0f ? ktrue : kfalse;
}

static void G_DeathVoices(gentity_t* self, gentity_t* attacker)
{
    if (g_gametype.integer != GT_KORV_LMS)
        return;
    gentity_t* nearest = nullptr;
    // Doubles as the maximum range and as the best distance so far. With mates at 600 and 300
    // units the one at 300 speaks, but if he can't see the body the one at 600 still does.
    float nearestDistance = 1024;
    for (int i = 0; i < level.maxclients; i++)
    {
        gentity_t* mate = &g_entities[i];
        if (mate == self || !mate->inuse || !mate->client ||
            mate->client->pers.connected != CON_CONNECTED || mate->health < 1)
            continue;
        // A mate whose spectatorClient is the victim is passed over, since he is watching through
        // the victim and not standing nearby.
        if (mate->client->sess.sessionTeam == TEAM_SPECTATOR ||
            mate->client->sess.sessionTeam != self->client->sess.sessionTeam ||
            mate->client->sess.spectatorClient == self->s.number)
            continue;
        const float d = Distance(mate->client->ps.origin, self->client->ps.origin);
        if (d <= nearestDistance && G_SeesBody(mate, self, 0.71f, true))
        {
            nearest = mate;
            nearestDistance = d;
        }
    }
    if (nearest)
        G_Voice(nearest, nullptr, 1, "ManDown", kfalse);
    // The killer needs a clear view as well, but no distance limit applies to him.
    if (attacker && attacker->client && attacker != self && !OnSameTeam(self, attacker) &&
        G_SeesBody(attacker, self, 0.71f, false))
        G_Voice(attacker, nullptr, 1, "EnemyDown", kfalse);
}

// Offers the victim a complaint and opens a window of 20.5 seconds for it. The early returns leave
// complaintClient and complaintEndTime untouched, so no new window opens. The attacker must have a
// client; G_DeathScores has checked that.
static void G_TeamKillComplaint(gentity_t* self, gentity_t* attacker, int mod)
{
    if (level.warmupTime > 0 || g_gamestate.integer != GS_PLAYING)
        return;
    // A local attacker is answered with the fixed code -4, before the complaint limit and the
    // weapon exceptions are looked at.
    if (attacker->client->pers.localClient)
    {
        trap_SendServerCommand(self->s.number, "complaint -4");
    }
    else
    {
        if (!g_complaintlimit.integer ||
            (mod >= MOD_CRUSH_CONSTRUCTION && mod <= MOD_CRUSH_CONSTRUCTIONDEATH_NOATTACKER))
            return;
        // A bit mask: 1 exempts landmines, 2 airstrikes and artillery, 4 mortars. A value of 5
        // therefore exempts landmines and mortars.
        const int off = g_disableComplaints.integer;
        if (((off & 1) && mod == MOD_LANDMINE) ||
            ((off & 2) && (mod == MOD_AIRSTRIKE || mod == MOD_ARTY)) ||
            ((off & 4) && mod == MOD_MORTAR))
            return;
        trap_SendServerCommand(self->s.number, va("complaint %i", attacker->s.number));
    }
    self->client->pers.complaintClient = attacker->s.number;
    self->client->pers.complaintEndTime = level.time + 20500;
}

// Sorts the death into no client attacker, own side, or enemy. In a team-scoring game an enemy
// kill gives the attacker and his team 1 point and takes 1 from the victim and his team.
static void G_DeathScores(gentity_t* self, gentity_t* attacker, int mod)
{
    if (!attacker || !attacker->client)
    {
        // Just one of the two calls has an effect: AddScore returns at once in a team-scoring
        // game, and AddKillScore is not reached in the others.
        AddScore(self, -1);
        if (G_TeamScoringGametype())
            AddKillScore(self, -1);
        return;
    }
    if (attacker == self || OnSameTeam(self, attacker))
    {
        if (attacker != self)
            G_TeamKillComplaint(self, attacker, mod);
        if (G_TeamScoringGametype())
        {
            // A suicide costs 1 point, a team kill 3. A self-inflicted death with MOD_NUM_MODS is
            // charged like a team kill.
            const int penalty = (attacker == self && mod != MOD_NUM_MODS) ? -1 : -3;
            AddScore(attacker, penalty);
            AddKillScore(attacker, penalty);
        }
        return;
    }
    if (G_TeamScoringGametype())
    {
        // -1 means nobody has killed an enemy yet, so the first such kill settles the value and
        // later ones leave it.
        if (level.firstbloodTeam == -1)
            level.firstbloodTeam = attacker->client->sess.sessionTeam;
        AddScore(attacker, 1);
        AddKillScore(attacker, 1);
    }
    attacker->client->lastKillTime = level.time;
    if (G_TeamScoringGametype())
    {
        AddScore(self, -1);
        AddKillScore(self, -1);
    }
}

// A nonzero grenadeTimeLeft means a grenade was being held when the player died. It has to run
// before TossClientItems, while the held weapon is still known.
static void G_DropLiveGrenade(gentity_t* self)
{
    const int w = self->s.weapon;
    if (!self->client->ps.grenadeTimeLeft || w == 15 || w == 26 || w == 27 || w == 29)
        return;
    vec3_t start, velocity;
    VectorCopy(self->r.currentOrigin, start);
    start[2] += 40;
    for (int i = 0; i < 3; i++)
    {
        const float random = (float)((rand() & 0x7fff) * 3.0518509e-05);
        // random lies between 0 and 1, so the two horizontal parts run from -160 to 160 and the
        // vertical one from 0 to 160. A value of 0.75 gives 80 sideways or 120 upwards.
        velocity[i] = i < 2 ? 160 * (2 * (random - 0.5f)) : 160 * random;
    }
    gentity_t* grenade = fire_grenade(self, start, velocity, w);
    // Just the damage field is cleared here; the rest stays as fire_grenade set it.
    if (grenade)
        grenade->damage = 0;
}

// throws the flag item back and to the side of the carrier; the item takes the
// carried objective's model and message
static void G_LaunchCarriedFlag(gentity_t* self, const char* name)
{
    const gitem_t* item = BG_FindItem(name);
    if (!item)
        item = BG_FindItem("Objective");
    if (!item)
        return;
    const playerState_t* ps = &self->client->ps;
    vec3_t angles, dir, velocity, start;
    VectorCopy(ps->viewangles, angles);
    // Limiting the pitch to 30 degrees either way keeps a carrier who looks straight up or down
    // from sending the flag into the floor or the air.
    if (angles[PITCH] < -30)
        angles[PITCH] = -30;
    else if (angles[PITCH] > 30)
        angles[PITCH] = 30;
    angles[YAW] -= 135;
    AngleVectors(angles, dir, nullptr, nullptr);
    VectorMA(ps->origin, 16, dir, start);
    start[2] += ps->viewheight * 0.5f;
    VectorScale(dir, 64, velocity);
    // Adds between 50 and 85 units of upward speed, since 32767 times the factor is about 35.
    velocity[2] += 50 + (rand() & 0x7fff) * 0.0010681478f;
    vec3_t mins = {-10, -10, 0}, maxs = {10, 10, 20};
    trace_t tr;
    // The trace moves a box from the player to the launch point and uses where it stops, so a flag
    // dropped beside a wall does not start inside it.
    trap_Trace(&tr, ps->origin, mins, maxs, start, self->s.number, CONTENTS_SOLID);
    VectorCopy(tr.endpos, start);
    gentity_t* flag = LaunchItem(item, start, velocity, self->s.number);
    if (flag)
    {
        flag->s.modelindex2 = self->s.otherEntityNum2;
        flag->message = self->message;
    }
    self->s.otherEntityNum2 = 0;
    self->message = nullptr;
}

// Must run before player_die clears the powerups array, because those entries are the sole sign
// here that a flag is carried.
void G_DropCarriedFlags(gentity_t* self)
{
    gclient_t* client = self->client;
    if (client->ps.powerups[PW_REDFLAG])
    {
        client->ps.powerups[PW_REDFLAG] = 0;
        G_LaunchCarriedFlag(self, "Red Flag");
    }
    if (client->ps.powerups[PW_BLUEFLAG])
    {
        client->ps.powerups[PW_BLUEFLAG] = 0;
        G_LaunchCarriedFlag(self, "Blue Flag");
    }
}

static void G_DeathAnimation(gentity_t* self, int killer)
{
    gclient_t* client = self->client;
    if (self->health < -174)
    {
        GibEntity(self, killer);
        return;
    }
    int impact = 0;
    // The first match wins, so the prone value 2 takes precedence over the others. When nothing
    // matches, the impact condition is left as it was.
    if (client->ps.eFlags & EF_PRONE_BIT)
        impact = 2;
    else if (client->ps.pm_flags & 1)
        impact = 4;
    else if (client->ps.holdable[2] > 80)
        impact = 1;
    else if (client->ps.holdable[3] > 80)
        impact = 3;
    if (impact)
        BG_UpdateConditionValue(self->s.number, ANIM_COND_IMPACT_POINT, impact, kfalse);
    animModelInfo_t* model =
        client->pers.character ? client->pers.character->animModelInfo : nullptr;
    client->ps.pm_time =
        model ? BG_AnimScriptEvent(&client->ps, model, ANIM_ET_DEATH, kfalse, ktrue) : 0;
    if (client->ps.pm_time < 0)
        client->ps.pm_time = 0;
    // Read after BG_AnimScriptEvent, so that the animations it may have chosen are the ones
    // remembered.
    client->torsoDeathAnim = client->ps.torsoAnim;
    client->legsDeathAnim = client->ps.legsAnim;
    G_AddEvent(self, EV_DEATH2, killer);
    // From here on a lethal hit on the corpse goes to body_die and does not repeat the whole
    // death.
    self->die = body_die;
}

void player_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
                int meansOfDeath)
{
    gclient_t* client = self->client;
    if (!client)
        return;
    // Entity numbers below MAX_CLIENTS belong to players. Any other attacker is reported as
    // ENTITYNUM_WORLD and "<world>" in the log and the obituary.
    const bool clientAttacker =
        attacker && attacker->s.number >= 0 && attacker->s.number < MAX_CLIENTS;
    const int killer = clientAttacker ? attacker->s.number : ENTITYNUM_WORLD;
    const char* killerName = "<world>";
    if (clientAttacker)
        killerName = attacker->client ? attacker->client->pers.netname : "<non-client>";
    const int weapon = BG_WeaponForMOD(meansOfDeath);

    G_DeathStatistics(self, attacker, weapon);
    if (attacker && OnSameTeam(self, attacker))
    {
        self->isProp = ktrue;
    }
    else
    {
        self->isProp = kfalse;
        BotRecordTeamDeath(self->s.number);
    }
    G_TeamMapDataPlayerDied(self, inflictor, meansOfDeath);
    if (client->ps.persistant[PERS_HWEAPON_USE])
        G_LeaveTank(self, kfalse);
    // The steps above also run for a player who is already dead or during intermission; everything
    // below is skipped then.
    if (client->ps.pm_type == PM_DEAD || g_gamestate.integer == GS_INTERMISSION)
        return;

    G_addStats(self, inflictor, attacker, damage, meansOfDeath);
    // Set before the script and bot callbacks, so a further player_die for this player started by
    // one of them stops at the test above.
    client->ps.pm_type = PM_DEAD;
    VKR_LuaDeath(self->s.number, clientAttacker ? attacker->s.number : ENTITYNUM_WORLD,
                 meansOfDeath);
    const char* modName = G_ModName(meansOfDeath, "<unknown>");
    Bot_Event_Death(self->s.number, attacker, modName);
    if (attacker && attacker->client)
        Bot_Event_KilledSomeone(attacker->s.number, self, modName);
    G_AddEvent(self, EV_STOPSTREAMINGSOUND, 0);
    G_KillLogLine(self, attacker, killer, killerName, meansOfDeath);
    if (attacker && attacker->client && (attacker->r.svFlags & SVF_BOT) &&
        !Bot_Interface_IsVexabot(attacker->s.number))
        BotRecordKill(attacker->s.number, self->s.number);

    gentity_t* obituary = G_TempEntity(self->r.currentOrigin, EV_OBITUARY);
    obituary->s.eventParm = meansOfDeath;
    obituary->s.otherEntityNum = self->s.number;
    obituary->s.otherEntityNum2 = killer;
    obituary->s.modelindex2 = obituary->s.density = client->vkrLastKillingWeapon;
    // Broadcast makes the obituary reach clients who are nowhere near the body.
    obituary->r.svFlags = SVF_BROADCAST;

    G_DeathVoices(self, attacker);
    self->enemy = attacker;
    client->ps.persistant[PERS_KILLED]++;
    G_DropLiveGrenade(self);
    G_DeathScores(self, attacker, meansOfDeath);

    G_DropCarriedFlags(self);
    if (g_gametype.integer == GT_KORV_LMS)
    {
        const bool vip = (client->ps.stats[STAT_VKR_FLAGS] & VIP_FLAG) && level.vkrVipAssigned &&
                         level.vkrVipCarrier == self->s.number;
        const bool hostage = G_IsHostage(self) && level.vkrHostageSecured;
        if (vip || hostage)
        {
            // Holds the exit rules back for one second after the VIP or the secured hostage dies.
            // If both conditions are true, the script hears "vip_eliminated".
            level.vkrExitRulesNotBefore = level.time + 1000;
            // a map without a script_multiplayer has no game manager to tell
            if (level.gameManager)
                G_Script_ScriptEvent(level.gameManager, "trigger",
                                     vip ? "vip_eliminated" : "hostage_eliminated");
        }
    }
    if (client->ps.pm_flags & OBJECTIVE_MOVE)
    {
        client->ps.pm_flags &= ~OBJECTIVE_MOVE;
        client->ps.weaponTime = 100;
        const int objective = client->vkrObjectiveEntity;
        // The stored objective number is range-checked and the entity's type tested before the
        // script is told, as the slot may hold something else by now.
        if (objective >= 0 && objective < MAX_GENTITIES && g_entities[objective].s.eType == 65)
            G_Script_ScriptEvent(&g_entities[objective], "stopped", "");
    }

    Cmd_Score_f(self);
    // Spectators following the victim get the scores too, since they share his view.
    for (int i = 0; i < level.maxclients; i++)
    {
        gentity_t* spec = &g_entities[i];
        if (spec->inuse && spec->client && spec->client->pers.connected == CON_CONNECTED &&
            spec->client->sess.sessionTeam == TEAM_SPECTATOR &&
            spec->client->sess.spectatorState == SPECTATOR_FOLLOW &&
            spec->client->sess.spectatorClient == self->s.number)
            Cmd_Score_f(spec);
    }

    // Damage stays enabled so that the corpse can still be gibbed. This has to precede
    // G_DeathAnimation, where GibEntity may switch it off again.
    self->takedamage = ktrue;
    self->r.contents = CONTENTS_CORPSE;
    self->s.powerups = 0;
    self->s.loopSound = 0;
    client->limboDropWeapon = self->s.weapon;
    TossClientItems(self);
    LookAtKiller(self, inflictor, attacker);
    client->ps.viewangles[PITCH] = 0;
    client->ps.viewangles[ROLL] = 0;
    // The corpse's box is lowered to crouch height in both the entity and the player state, and
    // linking afterwards makes the new bounds count.
    self->r.maxs[2] = client->ps.crouchMaxZ;
    client->ps.maxs[2] = client->ps.crouchMaxZ;
    trap_LinkEntity(self);

    client->respawnTime = G_WrapTime(level.timeCurrent, 800);
    if (meansOfDeath == MOD_NUM_MODS)
        client->vkrRespawnNotBefore = G_WrapTime(level.timeCurrent, 1300);
    memset(client->ps.powerups, 0, sizeof(client->ps.powerups));

    G_DeathAnimation(self, killer);
    if (meansOfDeath == MOD_MACHINEGUN)
    {
        if (client->sess.sessionTeam == TEAM_AXIS)
            level.axisMG42Counter = level.time;
        else
            level.alliesMG42Counter = level.time;
    }
    G_FadeItems(self, MOD_SATCHEL);
    // Some deaths change no score and so never reached CalculateRanks above, for example a suicide
    // outside the team-scoring types.
    CalculateRanks();
}
