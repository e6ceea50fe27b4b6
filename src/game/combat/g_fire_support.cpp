// Fire support called by field officers: airstrikes by smoke marker, artillery
// by binoculars, and the per-team load counter both draw on. A strike charges
// its side's counter; the side may call again while the counter is below 60 s.
#include "g_projectiles.h"

#include "g_cmds.h"

// The mask keeps 15 bits, so the result runs from 0 to 1 with both ends possible, whatever the
// platform's RAND_MAX.
static double G_SupportRandom(void)
{
    return (double)(rand() & 0x7fff) / 32767.0;
}

// Spreads the random value over -1 to 1: 0 gives -1, 0.5 gives 0 and 1 gives 1.
static double G_SupportCrandom(void)
{
    return 2.0 * (G_SupportRandom() - 0.5);
}

// Entities without a client, such as a marker, fall back on the team number they carry.
static int G_SupportTeam(gentity_t* ent)
{
    return ent->client ? (int)ent->client->sess.sessionTeam : ent->s.teamNum;
}

static int* G_BombCounter(int team)
{
    return team == TEAM_AXIS ? &level.axisBombCounter : &level.alliedBombCounter;
}

static int* G_ActiveAirstrikes(int team)
{
    return &level.numActiveAirstrikes[team == TEAM_AXIS ? 0 : 1];
}

// The event entity sits at the world origin, so it needs the broadcast flag to get through, and
// singleClient narrows it to one receiver. The parameter travels in density.
gentity_t* G_GlobalClientEvent(int event, int param, int client)
{
    gentity_t* tent = G_TempEntity(vec3_origin, event);
    tent->s.density = param;
    tent->r.singleClient = client;
    tent->r.svFlags = SVF_SINGLECLIENT | SVF_BROADCAST;
    return tent;
}

kboolean G_AvailableAirstrikes(gentity_t* ent)
{
    return *G_BombCounter(G_SupportTeam(ent)) < 60000 ? ktrue : kfalse;
}

// A restriction of 0 (or below) gives no share of the team: instead of dividing by
// zero, every strike then charges the whole counter, one strike per 60 s.
void G_AddAirstrikeToCounters(gentity_t* ent)
{
    const int teamSize = ent->client ? G_TeamCount(ent, (weapon_t)-1) : 1;
    // Twice the rounded-up share of the team, held between 1 and 6. With a restriction of 10 and
    // 12 players, 1.2 rounds up to 2, n is 4 and a strike adds 15000: four strikes fill an empty
    // counter to 60000 and the next is refused. At the cap of 6 a strike costs 10000.
    kext_t n = E(2) * kext_ceil(E(g_heavyWeaponRestriction.integer) * E(teamSize) * E(0.01f));
    if (n > 6)
        n = 6;
    if (n < 1)
        n = 1;
    int* counter = G_BombCounter(G_SupportTeam(ent));
    *counter = G_TruncInt(E(*counter) + E(60000) / n);
}

// ---- messages to the caller ----

static const char* const airstrikeTexts[2][2] = {
    {"HQ: ", "All available planes are already en-route."},
    {"Pilot: ", "Aborting, can't see target."}};
// Indexed by the code given to G_ArtilleryMessage: 0 when the counter is full, 1 when the sky is
// blocked, 2 when the shells are on their way.
static const char* const artilleryTexts[3] = {"Insufficient fire support.",
                                              "Aborting, can't see target.", "Firing for effect!"};

static void G_AirstrikeMessage(gentity_t* caller, int code)
{
    // A marker may have lost its thrower, so a null caller is accepted and simply gets no message.
    if (!caller || !caller->client)
        return;
    // Just codes 0 and 1 have a text; code 2, the strike going ahead, is sent as an event alone
    // and must not index the table.
    if (code < 2)
        G_SayTo(caller, caller, 2, 51, airstrikeTexts[code][0], airstrikeTexts[code][1], ktrue);
    G_GlobalClientEvent(EV_AIRSTRIKEMESSAGE, code, caller->s.number);
}

static void G_ArtilleryMessage(gentity_t* caller, int code)
{
    G_SayTo(caller, caller, 2, 51, "Fire Mission: ", artilleryTexts[code], ktrue);
    G_GlobalClientEvent(EV_ARTYMESSAGE, code, caller->s.number);
}

// ---- airstrikes ----

kboolean weapon_checkAirStrike(gentity_t* ent)
{
    // The strike is counted before the checks and given back on each refusal, so the limit below
    // includes this one. After ktrue the place stays taken, and weapon_callAirStrike releases it
    // if the sky turns out to be blocked.
    int* active = G_ActiveAirstrikes(ent->s.teamNum);
    (*active)++;
    gentity_t* thrower = ent->parent;
    // With friendly fire off, a marker whose thrower has become a spectator is made harmless and
    // calls no planes.
    if (!g_friendlyFire.integer && thrower && thrower->client &&
        thrower->client->sess.sessionTeam == TEAM_SPECTATOR)
    {
        ent->splashDamage = 0;
        ent->think = G_ExplodeMissile;
        ent->nextthink = level.time + G_TruncInt(E(50) * E(G_SupportCrandom()));
        ent->active = kfalse;
        (*active)--;
        return kfalse;
    }
    // At most 6 strikes of a side run at once. A full counter or a missing thrower leads to the
    // same refusal.
    if (*active <= 6 && thrower && G_AvailableAirstrikes(thrower))
        return ktrue;
    G_AirstrikeMessage(thrower, 0);
    ent->active = kfalse;
    (*active)--;
    return kfalse;
}

void weapon_checkAirStrikeThink1(gentity_t* ent)
{
    if (!weapon_checkAirStrike(ent))
    {
        ent->think = G_ExplodeMissile;
        ent->nextthink = level.time + 1000;
        return;
    }
    ent->think = weapon_callAirStrike;
    ent->nextthink = level.time + 1500;
}

// The first think calls the planes after 1500 ms. This one reaches the same moment in two steps,
// 500 ms and then 1000 ms, so that weapon_callSecondPlane can play an extra plane sound in
// between.
void weapon_checkAirStrikeThink2(gentity_t* ent)
{
    if (!weapon_checkAirStrike(ent))
    {
        ent->think = G_ExplodeMissile;
        ent->nextthink = level.time + 1000;
        return;
    }
    ent->think = weapon_callSecondPlane;
    ent->nextthink = level.time + 500;
}

static void G_PlaneSound(gentity_t* ent)
{
    gentity_t* tent = G_TempEntity(ent->r.currentOrigin, EV_GLOBAL_SOUND);
    tent->s.eventParm = G_SoundIndex("sound/weapons/airstrike/airstrike_plane.wav");
    tent->r.svFlags |= SVF_BROADCAST;
}

void weapon_callSecondPlane(gentity_t* ent)
{
    G_PlaneSound(ent);
    ent->think = weapon_callAirStrike;
    ent->nextthink = level.time + 1000;
}

// Common base for airstrike bombs and artillery shells. Callers must still set nextthink and the
// place and link the entity. It stays hidden from clients until G_AirStrikeExplode lifts that. For
// a bomb the owner is the marker and the parent its thrower; for a shell both are the calling
// player.
static gentity_t* G_FireSupportShell(gentity_t* owner, gentity_t* parent, int weapon, int mod)
{
    gentity_t* bomb = G_Spawn();
    bomb->classname = (char*)"air strike";
    bomb->s.eType = ET_MISSILE;
    bomb->r.svFlags = SVF_NOCLIENT;
    bomb->s.weapon = weapon;
    bomb->r.ownerNum = owner->s.number;
    bomb->parent = parent;
    bomb->s.teamNum = owner->s.teamNum;
    bomb->splashDamage = 400;
    bomb->splashRadius = 400;
    bomb->methodOfDeath = bomb->splashMethodOfDeath = mod;
    bomb->accuracy = 2;
    bomb->clipmask = MISSILE_CLIPMASK;
    bomb->think = G_AirStrikeExplode;
    return bomb;
}

// one bomb of a run: dropped from the sky height; kept only where the sky sees it land
static void G_DropAirstrikeBomb(gentity_t* marker, gentity_t* bomb, const vec3_t runPos,
                                const vec3_t skyPoint)
{
    vec3_t point, from, to;
    VectorCopy(runPos, point);
    point[0] += (float)(75 * G_SupportCrandom());
    point[1] += (float)(75 * G_SupportCrandom());
    // The fall is traced from the sky height down 8192 units, at a point up to 75 units off the
    // run on both axes.
    VectorSet(from, point[0], point[1], skyPoint[2]);
    VectorSet(to, point[0], point[1], skyPoint[2] - 8192);
    trace_t tr;
    trap_Trace(&tr, from, nullptr, nullptr, to, marker->s.number, bomb->clipmask);
    if (tr.fraction >= 1.0f)
    {
        // With no ground found, the bomb stays at its undisturbed place on the run and skips the
        // sky check.
        G_SetOrigin(bomb, runPos);
        trap_LinkEntity(bomb);
        return;
    }
    vec3_t landing, towards;
    VectorCopy(tr.endpos, landing);
    // Snapping to whole units could push the point into the surface, so it is rounded towards a
    // spot 2 units out along the surface normal.
    VectorMA(tr.endpos, 2, tr.plane.normal, towards);
    SnapVectorTowards(landing, towards);
    G_SetOrigin(bomb, landing);
    trap_LinkEntity(bomb);
    trace_t seen;
    // Looks from the sky above the marker to the landing point; a solid in between means the spot
    // is covered, and the bomb is removed. The caller must therefore leave the bomb alone
    // afterwards.
    trap_TraceNoEnts(&seen, skyPoint, nullptr, nullptr, landing, -1, CONTENTS_SOLID);
    if (seen.fraction < 1.0f)
        G_FreeEntity(bomb);
}

void weapon_callAirStrike(gentity_t* ent)
{
    gentity_t* thrower = ent->parent;
    ent->think = G_ExplodeMissile;
    // The marker itself goes off 1900 to 2000 ms from now.
    ent->nextthink = level.time + (int)(1950.0 + 50.0 * G_SupportCrandom());
    ent->active = ktrue;
    // Charged ahead of the sky check, so a strike that is aborted for lack of open sky still costs
    // its share of the counter.
    if (thrower)
        G_AddAirstrikeToCounters(thrower);
    G_PlaneSound(ent);

    vec3_t top;
    VectorCopy(ent->r.currentOrigin, top);
    top[2] += 4096;
    trace_t tr;
    trap_Trace(&tr, ent->r.currentOrigin, nullptr, nullptr, top, ent->s.number, MISSILE_CLIPMASK);
    // Something solid within 4096 units above the marker ends the strike. Open air up to that
    // height passes, and so does hitting a sky surface.
    if (tr.fraction < 1.0f && !(tr.surfaceFlags & SURF_NOIMPACT_BIT))
    {
        G_AirstrikeMessage(thrower, 1);
        (*G_ActiveAirstrikes(ent->s.teamNum))--;
        ent->active = kfalse;
        return;
    }
    G_AirstrikeMessage(thrower, 2);
    vec3_t skyPoint;
    VectorCopy(tr.endpos, skyPoint);

    vec3_t base = {0, 0, 0};
    if (thrower)
        VectorSubtract(ent->r.currentOrigin, thrower->r.currentOrigin, base);
    // Height is dropped so that the run lies level, whether the marker was thrown uphill or
    // downhill.
    base[2] = 0;
    VectorNormalize(base);
    // Normalizing leaves an axis pointing straight up or straight down, which picks the side to
    // turn to; the exact 0 has no direction and is replaced by up.
    vec3_t axis = {0, 0, (float)G_SupportCrandom()};
    if (VectorNormalize(axis) == 0)
        axis[2] = 1;

    for (int j = 0; j < ent->count; j++)
    {
        vec3_t dir, pos, step;
        // Turned by 60 to 120 degrees from the line of throw, so the planes cross in front of the
        // thrower and do not fly along it.
        RotatePointAroundVector(dir, axis, base, (float)(90 + 30 * G_SupportCrandom()));
        VectorNormalize(dir);
        // A run begins 750 units before the marker and places ten bombs 150 units apart, the last
        // one 600 units past it before scatter.
        VectorMA(ent->r.currentOrigin, -750, dir, pos);
        VectorScale(dir, 150, step);
        for (int i = 0; i < 1000; i += 100)
        {
            gentity_t* bomb = G_FireSupportShell(ent, thrower, PW_SMOKE_MARKER, MOD_AIRSTRIKE);
            bomb->damage = 400;
            // Bombs of the first plane wake 1000 to 1900 ms from now, those of the second 3000 to
            // 3900 ms, with up to 50 ms of scatter either way.
            bomb->nextthink =
                (int)((double)(level.time + i + 1000 + 2000 * j) + 50 * G_SupportCrandom());
            G_DropAirstrikeBomb(ent, bomb, pos, skyPoint);
            VectorAdd(pos, step, pos);
        }
    }
}

// The bomb becomes visible 50 ms before it explodes, which gives clients a chance to receive the
// entity before its explosion event.
void G_AirStrikeExplode(gentity_t* ent)
{
    ent->r.svFlags &= ~SVF_NOCLIENT;
    ent->r.svFlags |= SVF_BROADCAST;
    ent->think = G_ExplodeMissile;
    ent->nextthink = level.time + 50;
}

// ---- artillery ----

static const char* const artilleryFlySounds[3] = {"sound/weapons/artillery/artillery_fly_1.wav",
                                                  "sound/weapons/artillery/artillery_fly_2.wav",
                                                  "sound/weapons/artillery/artillery_fly_3.wav"};

// The entity has no use beyond its sound, so freeAfterEvent lets it disappear once the event has
// been sent.
void artilleryThink_real(gentity_t* ent)
{
    ent->freeAfterEvent = ktrue;
    trap_LinkEntity(ent);
    G_AddEvent(ent, EV_GENERAL_SOUND, G_SoundIndex(artilleryFlySounds[rand() % 3]));
}

// The sound entity is unhidden 100 ms before it gets its event, because a client that does not
// receive the entity cannot hear it.
void artilleryThink(gentity_t* ent)
{
    ent->r.svFlags &= ~SVF_NOCLIENT;
    ent->r.svFlags |= SVF_BROADCAST;
    ent->think = artilleryThink_real;
    ent->nextthink = level.time + 100;
}

void artilleryGoAway(gentity_t* ent)
{
    ent->freeAfterEvent = ktrue;
    trap_LinkEntity(ent);
}

void artillerySpotterThink(gentity_t* ent)
{
    vec3_t origin;
    for (int i = 0; i < 3; i++)
        origin[i] = (float)G_TruncInt(E(ent->r.currentOrigin[i]));
    G_SetOrigin(ent, origin);
    ent->think = G_ExplodeMissile;
    // The spotter round bursts one millisecond later, after the seven pieces have been thrown from
    // the same spot.
    ent->nextthink = level.time + 1;
    for (int i = 0; i < 7; i++)
    {
        gentity_t* piece = G_Spawn();
        piece->classname = (char*)"WP";
        piece->s.eType = ET_MISSILE;
        piece->s.weapon = 16;
        piece->s.eFlags = EF_BOUNCE;
        piece->clipmask = MISSILE_CLIPMASK;
        piece->parent = ent->parent;
        piece->r.ownerNum = ent->r.ownerNum;
        piece->s.otherEntityNum2 = ent->s.otherEntityNum2;
        G_SetOrigin(piece, origin);
        piece->s.pos.trType = TR_GRAVITY;
        piece->s.pos.trTime = level.time;
        vec3_t v = {(float)G_SupportCrandom(), (float)G_SupportCrandom(), 1};
        VectorNormalize(v);
        // Height is put back to 1 after normalizing, so the pieces rise at 500 to 1000 units a
        // second however far they lean sideways. The speed is drawn anew for each axis.
        v[2] = 1;
        for (int k = 0; k < 3; k++)
            piece->s.pos.trDelta[k] = (float)G_TruncInt(E(v[k]) * E(500 + 500 * G_SupportRandom()));
        piece->think = artilleryGoAway;
        piece->nextthink = level.time + (int)(1000 + 300 * G_SupportRandom());
        trap_LinkEntity(piece);
    }
}

static void G_ArtilleryCharge(gentity_t* ent)
{
    gclient_t* client = ent->client;
    // Below skill 2 a call uses up the whole charge; from 2 on it takes 66 percent, for example
    // 26400 ms of a charge time of 40000.
    if (client->sess.skill[SK_SIGNALS] < 2)
    {
        client->ps.classWeaponTime = level.time;
        return;
    }
    int team = client->sess.sessionTeam - 1;
    if (team < 0 || team > 1)
        team = 0;
    const int charge = level.lieutenantChargeTime[team];
    // The cap has to come first, because the addition below builds on the value it leaves behind.
    G_CapClassWeaponCharge(&client->ps, charge);
    client->ps.classWeaponTime = G_TruncInt(E(client->ps.classWeaponTime) + E(0.66) * E(charge));
}

// a shell dropped from the sky height onto the ground below its point
static void G_DropShell(gentity_t* shell, vec3_t point, float skyHeight)
{
    // point is both input and result: it ends up on the ground that was hit, or keeps the height
    // it came with if the trace finds nothing.
    vec3_t from = {point[0], point[1], skyHeight};
    vec3_t to = {point[0], point[1], skyHeight - 8192};
    trace_t tr;
    trap_Trace(&tr, from, nullptr, nullptr, to, shell->r.ownerNum, shell->clipmask);
    if (tr.fraction < 1.0f)
        VectorCopy(tr.endpos, point);
    G_SetOrigin(shell, point);
    trap_LinkEntity(shell);
}

// the incoming whistle of a shell: it sounds 600 ms before the shell is due, where it lands
static void G_ArtilleryIncomingSound(gentity_t* ent, const gentity_t* shell)
{
    gentity_t* sound = G_Spawn();
    sound->classname = (char*)"air strike";
    sound->s.eType = ET_MISSILE;
    sound->r.svFlags = SVF_NOCLIENT;
    sound->r.ownerNum = ent->s.number;
    sound->parent = ent;
    sound->think = artilleryThink;
    // The entity wakes 600 ms before the shell, and artilleryThink waits 100 ms more, so the sound
    // itself starts about 500 ms ahead of it.
    sound->nextthink = shell->nextthink - 600;
    G_SetOrigin(sound, shell->r.currentOrigin);
    trap_LinkEntity(sound);
}

static void G_ArtilleryShells(gentity_t* ent, const vec3_t target, float skyHeight)
{
    // The count includes the spotter round, so 4 or 8 damaging shells follow it.
    const int shells = ent->client->sess.skill[SK_SIGNALS] >= 3 ? 9 : 5;
    for (int i = 0; i < shells; i++)
    {
        gentity_t* shell = G_FireSupportShell(ent, ent, PW_ARTY, MOD_ARTY);
        shell->s.clientNum = ent->s.number;
        shell->s.teamNum = ent->client->sess.sessionTeam;
        vec3_t point;
        VectorCopy(target, point);
        // The first round marks the target: it overrides the common values with a small blast,
        // scatters up to 50 units and comes after 5 s.
        if (i == 0)
        {
            shell->classname = (char*)"props_explosion";
            shell->r.svFlags = SVF_BROADCAST;
            shell->splashDamage = 90;
            shell->splashRadius = 50;
            shell->accuracy = 0;
            shell->count = 7;
            shell->count2 = 1000;
            shell->delay = 300;
            shell->s.otherEntityNum2 = 1;
            shell->think = artillerySpotterThink;
            shell->nextthink = level.time + 5000;
            point[0] += (float)(50 * G_SupportCrandom());
            point[1] += (float)(50 * G_SupportCrandom());
        }
        else
        {
            // Later shells come about 2 s apart, with up to 800 ms of scatter: the second is due
            // near 10950 ms, the fifth near 16950 and the ninth near 24950.
            shell->nextthink =
                G_TruncInt(E(level.time + i * 2000 + 8950) + E(800) * E(G_SupportCrandom()));
            point[0] += (float)(250 * G_SupportCrandom());
            point[1] += (float)(250 * G_SupportCrandom());
        }
        // Order matters here: the sound copies the shell's landing place and its nextthink, so
        // both must be set before it is made.
        G_DropShell(shell, point, skyHeight);
        G_ArtilleryIncomingSound(ent, shell);
    }
}

void Weapon_Artillery(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (client->ps.stats[STAT_PLAYER_CLASS] != 3)
    {
        G_Printf("not a fieldops, you can't shoot this!\n");
        return;
    }
    if (!ReadyToCallArtillery(ent))
        return;
    if (!G_AvailableAirstrikes(ent))
    {
        G_ArtilleryMessage(ent, 0);
        ent->active = kfalse;
        return;
    }

    vec3_t eye, dir, end;
    VectorCopy(ent->r.currentOrigin, eye);
    eye[2] = (float)(E(eye[2]) + E(client->ps.viewheight));
    AngleVectors(client->ps.viewangles, dir, nullptr, nullptr);
    VectorMA(eye, 8192, dir, end);
    trace_t tr;
    trap_Trace(&tr, eye, nullptr, nullptr, end, ent->s.number, MISSILE_CLIPMASK);
    // Pointing at the sky ends the call without a message and without any cost.
    if (tr.surfaceFlags & SURF_NOIMPACT_BIT)
        return;
    vec3_t target, top;
    VectorCopy(tr.endpos, target);
    VectorCopy(target, top);
    top[2] += 4096;
    // Reuses tr for the look upwards, so from here on tr.endpos is the sky height above the
    // target, which G_ArtilleryShells receives.
    trap_Trace(&tr, target, nullptr, nullptr, top, ent->s.number, MISSILE_CLIPMASK);
    if (tr.fraction < 1.0f && !(tr.surfaceFlags & SURF_NOIMPACT_BIT))
    {
        G_ArtilleryMessage(ent, 1);
        return;
    }

    // Counter and charge are taken once the checks have passed, so a refused call costs the
    // officer nothing, in contrast to an airstrike aborted under a roof.
    G_AddAirstrikeToCounters(ent);
    G_ArtilleryMessage(ent, 2);
    G_ArtilleryShells(ent, target, tr.endpos[2]);
    G_ArtilleryCharge(ent);
    if (g_gamestate.integer == GS_PLAYING)
        client->sess.aWeaponStats[WS_ARTILLERY].atts++;
}
