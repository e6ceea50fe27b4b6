// Spawn points, putting a client into the world, limbo and the body queue.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ai_calls.h"
#include "bg_gear.h"
#include "bg_items.h"
#include "bg_playerstate.h"
#include "bg_weapon_anims.h"
#include "bg_weapondefs.h"
#include "g_clients.h"
#include "g_combat.h"
#include "k_ext.h"

// Finds a place for a client to spawn and rebuilds his record there, and looks after what he
// leaves behind when he dies. On death limbo saves his persistant values, may hand his body to
// CopyToBodyQue and sets him to spectating. Later reinforce puts those values back and calls
// respawn, which counts lives and goes through ClientSpawn to SpawnClient. SpawnClient chooses the
// place, clears the client record except for saved parts, arms the player through
// SetKorvSpawnWeapons and runs a first think. The corpses are a fixed ring of entities in
// level.bodyQue, reused in turn.
const vec3_t playerMins = {-14, -14, -24};
const vec3_t playerMaxs = {14, 14, 46};
// The box used when g_newbbox is set: 32 by 32 by 87 units against 28 by 28 by 70 for the other.
// SpawnClient copies the chosen box to both the entity and the player state, and the two must
// agree.
const vec3_t playerMinsNew = {-16, -16, -30};
const vec3_t playerMaxsNew = {16, 16, 57};

// Bounds the array of candidates on the stack in SelectRandomDeathmatchSpawnPoint. Spots past this
// number are searched but not kept.
#define MAX_SPAWN_POINTS 128
#define FL_NOBOTS        0x2000
#define FL_NOHUMANS      0x4000

// Shared setup for the spawn spots, also called by the checkpoint and start variants. Both keys
// default to 0, so a spot without them gets neither flag.
void SP_info_player_deathmatch(gentity_t* ent)
{
    int i;
    G_SpawnInt("nobots", "0", &i);
    if (i)
        ent->flags |= FL_NOBOTS;
    G_SpawnInt("nohumans", "0", &i);
    if (i)
        ent->flags |= FL_NOHUMANS;
    // The enemy field only serves to hold the entity the spot should face. With no such entity the
    // spot keeps the angles it already has.
    ent->enemy = G_PickTarget(ent->target);
    if (ent->enemy)
    {
        vec3_t dir;
        VectorSubtract(ent->enemy->s.origin, ent->s.origin, dir);
        vectoangles(dir, ent->s.angles);
    }
}

// The classname is set apart from info_player_deathmatch, so the two searches by classname in
// SelectRandomDeathmatchSpawnPoint and SelectSpawnPoint pass these spots over.
void SP_info_player_checkpoint(gentity_t* ent)
{
    ent->classname = (char*)"info_player_checkpoint";
    SP_info_player_deathmatch(ent);
}

// Takes the deathmatch classname on purpose: G_Find compares that string, so start spots join the
// same pool as deathmatch spots.
void SP_info_player_start(gentity_t* ent)
{
    ent->classname = (char*)"info_player_deathmatch";
    SP_info_player_deathmatch(ent);
}

void SP_info_player_intermission(gentity_t* ent)
{
    (void)ent;
}

// Tells whether a living client stands where a player would appear. Entities without a client, and
// clients with no health left, do not block the spot.
kboolean SpotWouldTelefrag(gentity_t* spot)
{
    int touch[MAX_GENTITIES];
    vec3_t mins, maxs;
    VectorAdd(spot->r.currentOrigin, playerMins, mins);
    VectorAdd(spot->r.currentOrigin, playerMaxs, maxs);
    int num = trap_EntitiesInBox(mins, maxs, touch, MAX_GENTITIES);
    for (int i = 0; i < num; i++)
    {
        gentity_t* hit = &g_entities[touch[i]];
        if (hit->client && hit->client->ps.stats[STAT_HEALTH] > 0)
            return ktrue;
    }
    return kfalse;
}

// Tests the world only: CONTENTS_BODY is taken out of the mask, so players standing there do not
// count. They are left to SpotWouldTelefrag.
kboolean G_SpawnOriginWorldClear(vec3_t baseOrigin)
{
    vec3_t start;
    VectorCopy(baseOrigin, start);
    // The same lift of 9 units that SelectSpawnPoint adds to the origin it hands out. Change one
    // and the tested place is no longer the place used.
    start[2] += 9;
    trace_t tr;
    // Start and end are the same point, so this is a test of position, not of movement. The box
    // size follows g_newbbox, as in SpawnClient.
    if (g_newbbox.integer)
        trap_TraceCapsule(&tr, start, playerMinsNew, playerMaxsNew, start, ENTITYNUM_NONE,
                          MASK_PLAYERSOLID & ~CONTENTS_BODY);
    else
        trap_TraceCapsule(&tr, start, playerMins, playerMaxs, start, ENTITYNUM_NONE,
                          MASK_PLAYERSOLID & ~CONTENTS_BODY);
    return (tr.fraction == 1.0f && !tr.startsolid && !tr.allsolid) ? ktrue : kfalse;
}

// Picks at random among spots that are clear of the world and of living players. If all the clear
// ones are occupied it returns the first of them, and null only when the world blocks every spot
// or there is none.
gentity_t* SelectRandomDeathmatchSpawnPoint(void)
{
    gentity_t* spots[MAX_SPAWN_POINTS];
    int count = 0;
    gentity_t* fallback = nullptr;
    gentity_t* spot = nullptr;
    while ((spot = G_Find(spot, offsetof(gentity_t, classname), "info_player_deathmatch")))
    {
        if (!G_SpawnOriginWorldClear(spot->r.currentOrigin))
            continue;
        if (!fallback)
            fallback = spot;
        if (SpotWouldTelefrag(spot))
            continue;
        // the list keeps the first spots a map offers
        if (count < MAX_SPAWN_POINTS)
            spots[count++] = spot;
    }
    if (!count)
        return fallback;
    return spots[rand() % count];
}

// Picks a random spot, trying to avoid the one nearest to avoidPoint, and writes the lifted origin
// and the angles to the caller's vectors. The nearest spot is sought among all spots, including
// those the random choice would reject.
gentity_t* SelectSpawnPoint(vec3_t avoidPoint, vec3_t origin, vec3_t angles)
{
    gentity_t* nearest = nullptr;
    kext_t nearestDist = 999999;
    gentity_t* spot = nullptr;
    while ((spot = G_Find(spot, offsetof(gentity_t, classname), "info_player_deathmatch")))
    {
        kext_t d[3];
        for (int i = 0; i < 3; i++)
            d[i] = (kext_t)spot->r.currentOrigin[i] - (kext_t)avoidPoint[i];
        kext_t dist = kext_sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (dist < nearestDist)
        {
            nearestDist = dist;
            nearest = spot;
        }
    }
    spot = SelectRandomDeathmatchSpawnPoint();
    // At most two more draws are made, and the third result is taken whatever it is. A map with a
    // single spot therefore still gives that spot instead of looping forever.
    if (spot == nearest)
    {
        spot = SelectRandomDeathmatchSpawnPoint();
        if (spot == nearest)
            spot = SelectRandomDeathmatchSpawnPoint();
    }
    if (!spot)
    {
        G_Error("Couldn't find a spawn point");
        return nullptr;
    }
    VectorCopy(spot->r.currentOrigin, origin);
    origin[2] += 9;
    VectorCopy(spot->s.angles, angles);
    return spot;
}

// Makes the player look along the given angles whatever his view input is, by storing the
// difference between the wanted angle and the one in his last command. pers.cmd must hold the
// current command before this runs.
void SetClientViewAngle(gentity_t* ent, const vec3_t angle)
{
    for (int i = 0; i < 3; i++)
    {
        // Degrees become 16-bit units, 65536 to the full circle. 90 degrees gives 16384, and -90
        // gives -16384, which the mask turns into 49152. With 16000 in the command, a wanted 16384
        // leaves a delta of 384.
        kext_t scaled = (kext_t)angle[i] * (kext_t)(65536.0f / 360.0f);
        int cmdAngle = VKR_TruncateNativeInteger(scaled);
        cmdAngle = cmdAngle == (int)0x80000000 ? 0 : (cmdAngle & 0xFFFF);
        // angle units wrap in 16 bits: the difference wraps, whatever a command held
        ent->client->ps.delta_angles[i] =
            (int)((uint32_t)cmdAngle - (uint32_t)ent->client->pers.cmd.angles[i]);
    }
    VectorCopy(angle, ent->s.angles);
    VectorCopy(ent->s.angles, ent->client->ps.viewangles);
}

// Counts clients that are still connecting as well as connected ones. A client who is changing
// team passes his own number so that he does not weigh on the result; a number that matches no
// slot leaves nobody out.
int TeamCount(int ignoreClientNum, team_t team)
{
    int count = 0;
    for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
    {
        if (i == ignoreClientNum || level.clients[i].pers.connected == CON_DISCONNECTED)
            continue;
        if (level.clients[i].sess.sessionTeam == team)
            count++;
    }
    return count;
}

// The smaller team wins, then the team with the lower score. If both are level the answer is
// Allies.
team_t PickTeam(int ignoreClientNum)
{
    int axis = TeamCount(ignoreClientNum, TEAM_AXIS);
    int allies = TeamCount(ignoreClientNum, TEAM_ALLIES);
    if (axis < allies)
        return TEAM_AXIS;
    if (allies < axis)
        return TEAM_ALLIES;
    if (level.teamScores[TEAM_AXIS] < level.teamScores[TEAM_ALLIES])
        return TEAM_AXIS;
    return TEAM_ALLIES;
}

// Numbers outside the client range are ignored, since the value is used directly as an index into
// g_entities.
void ClientStoreSurfaceFlags(int clientNum, int surfaceFlags)
{
    if (clientNum >= 0 && clientNum < MAX_CLIENTS)
        g_entities[clientNum].surfaceFlags = surfaceFlags;
}

// ---- body queue ----

void InitBodyQue(void)
{
    level.bodyQueIndex = 0;
    for (int i = 0; i < BODY_QUEUE_SIZE; i++)
    {
        gentity_t* ent = G_Spawn();
        ent->classname = (char*)"bodyque";
        ent->neverFree = ktrue;
        level.bodyQue[i] = ent;
    }
}

// Last step of a corpse: it leaves the world, but the entity stays in the ring until CopyToBodyQue
// takes it for another body.
void BodyUnlink(gentity_t* ent)
{
    trap_UnlinkEntity(ent);
    ent->physicsObject = kfalse;
}

// First think of a corpse, set by CopyToBodyQue. It starts the sinking and schedules BodyUnlink
// for the end of it.
void BodySink(gentity_t* ent)
{
    // While the client in activator is disguised the body must stay, so the check is simply
    // repeated every 100 milliseconds.
    if (ent->activator && ent->activator->client &&
        ent->activator->client->ps.powerups[PW_OPS_DISGUISED])
    {
        ent->nextthink = G_WrapTime(level.time, 100);
        return;
    }
    ent->activator = nullptr;
    ent->physicsObject = kfalse;
    int delay = 11500;
    // modelindex holds the dead player's team here, as CopyToBodyQue stored it, and not a model
    // number.
    if (g_gametype.integer == GT_SINGLE_PLAYER)
        delay = ent->s.modelindex == TEAM_AXIS ? 21500 : 31500;
    ent->nextthink = G_WrapTime(level.time, delay);
    ent->think = BodyUnlink;
    // The movement is a linear trajectory from the present position at 0.8 units a second
    // downwards. Over the usual 11.5 seconds the body goes down 9.2 units, and over 31.5 seconds
    // 25.2.
    ent->s.pos.trType = TR_LINEAR;
    ent->s.pos.trTime = level.time;
    VectorCopy(ent->r.currentOrigin, ent->s.pos.trBase);
    VectorSet(ent->s.pos.trDelta, 0, 0, -0.8f);
}

// Clients look the corpse's animation up in the dead player's character: a pose that
// character lacks would be a bad animation number to them, so the body keeps the player's
// own (death) animations instead.
static bool G_CharacterHasAnimation(const gclient_t* client, int number)
{
    const bg_character_t* character = client->pers.character;
    if (!character || !character->animModelInfo)
        return true;
    const animModelInfo_t* model = character->animModelInfo;
    return number >= 0 && number < model->numAnimations && model->animations[number];
}

// Maps the animation the legs were playing to the pose the corpse holds. The toggle bit is masked
// off first, so 5 gives 6 with or without it, and the result carries no toggle bit. The poses map
// to themselves, so a second pass changes nothing.
static int G_DeathPose(int legsAnim)
{
    switch (legsAnim & ~ANIM_TOGGLEBIT)
    {
    case 2:
    case 194:
        return 194;
    case 5:
    case 6:
        return 6;
    case 192:
    case 197:
        return 197;
    case 195:
    case 196:
        return 196;
    default:
        return 1;
    }
}

// Adds in unsigned arithmetic because signed overflow is undefined in C++. 2147483647 plus 1
// becomes -2147483648 instead of giving the compiler a free hand.
int G_WrapTime(int time, int offset)
{
    return (int)(uint32_t)((uint32_t)time + (uint32_t)offset);
}

// The counterpart of G_WrapTime: the difference stays right across the wrap. Later -2147483648 and
// earlier 2147483647 give 1.
int G_WrapTimeSince(int later, int earlier)
{
    return (int)(uint32_t)((uint32_t)later - (uint32_t)earlier);
}

// Turns the dead player into a corpse entity, so that his own entity is free to spectate or spawn
// again. The player is unlinked even when no corpse results.
void CopyToBodyQue(gentity_t* ent)
{
    trap_UnlinkEntity(ent);
    // where the player is now: s.origin may still hold an older place, such as
    // the intermission point of a spectator begin
    if ((unsigned)trap_PointContents(ent->client->ps.origin, -1) & CONTENTS_NODROP)
        return;

    gentity_t* body = level.bodyQue[level.bodyQueIndex];
    // The index moves on at once, so when the ring is full the next body overwrites the oldest
    // one.
    level.bodyQueIndex = (level.bodyQueIndex + 1) % BODY_QUEUE_SIZE;
    if (!body)
        return;

    // Copies the whole entity state, position and animations included, so everything that must not
    // pass to the corpse is reset in the lines below.
    body->s = ent->s;
    body->s.time = 0;
    body->s.time2 = 0;
    body->s.eFlags = EFL_DEAD | (ent->client->ps.eFlags & 0x1000);
    body->classname = (char*)"corpse";
    body->s.powerups = 0;
    body->s.loopSound = 0;
    body->s.eType = ET_CORPSE;
    body->physicsObject = ktrue;
    // The copied state brought the player's number with it. It has to be the body's own, or two
    // entities would go by one number.
    body->s.number = (int)(body - g_entities);
    body->timestamp = level.time;
    // A player who died in the air passes on his velocity, and the body goes on falling. One on
    // the ground stays where he is.
    if (body->s.groundEntityNum == ENTITYNUM_NONE)
    {
        body->s.pos.trType = TR_GRAVITY;
        body->s.pos.trTime = level.time;
        VectorCopy(ent->client->ps.velocity, body->s.pos.trDelta);
    }
    else
    {
        body->s.pos.trType = TR_STATIONARY;
    }
    // The copy also holds the player's recent events. They are wiped so that the corpse does not
    // present them as its own.
    body->s.event = 0;
    body->s.eventSequence = 0;
    memset(body->s.events, 0, sizeof(body->s.events));
    int pose = G_DeathPose(body->s.legsAnim);
    if (G_CharacterHasAnimation(ent->client, pose))
    {
        body->s.legsAnim = pose;
        body->s.torsoAnim = pose;
    }

    body->r.svFlags = ent->r.svFlags & ~SVF_BOT;
    VectorCopy(ent->r.mins, body->r.mins);
    VectorCopy(ent->r.maxs, body->r.maxs);
    VectorCopy(ent->r.absmin, body->r.absmin);
    VectorCopy(ent->r.absmax, body->r.absmax);
    // Must follow the copy of the box above: it cuts the top down to the origin, since the body
    // lies flat.
    body->r.maxs[2] = 0;
    body->r.contents = 0;
    body->clipmask = MASK_DEADSOLID;
    body->r.ownerNum = ent->r.ownerNum;

    // These state fields are put to another use for a corpse: they carry team, class and character
    // index. BodySink reads the team back from modelindex.
    body->s.modelindex = ent->client->sess.sessionTeam;
    body->s.onFireEnd = ent->client->sess.playerType;
    body->s.onFireStart = ent->client->pers.characterIndex;
    body->watertype = 0;
    body->activator = nullptr;

    // Under a one-life limit the longest possible offset is used instead of a normal delay.
    // Otherwise BodySink gets its turn after 10 seconds, or in single player after 20 for Axis and
    // 30 for the other side.
    if (g_gametype.integer == GT_KORV_LMS || g_maxlives.integer == 1)
        body->nextthink = G_WrapTime(level.time, 2147483647);
    else if (g_gametype.integer == GT_SINGLE_PLAYER)
        body->nextthink =
            G_WrapTime(level.time, (ent->client->sess.sessionTeam == TEAM_AXIS ? 20000 : 30000));
    else
        body->nextthink = G_WrapTime(level.time, 10000);
    body->think = BodySink;
    body->die = body_die;
    // A body already at or below GIB_HEALTH takes no further damage, so body_die is not reached
    // through damage.
    body->takedamage = ent->health > GIB_HEALTH ? ktrue : kfalse;

    // Uses the trajectory base copied from the player, so the corpse is linked at the place its
    // movement starts from.
    VectorCopy(body->s.pos.trBase, body->r.currentOrigin);
    trap_LinkEntity(body);
}

// ---- limbo and waves ----

void limbo(gentity_t* ent, kboolean makeCorpse)
{
    gclient_t* client = ent->client;
    if ((ent->r.svFlags & 0x10) || !client || G_IsInLimbo(client))
        return;
    // Set before the copy below, so that the penalty is among the saved values. A setting of 0 is
    // stored as -1.
    if (client->ps.persistant[PERS_RESPAWNS_LEFT] == 0)
        client->ps.persistant[PERS_RESPAWNS_PENALTY] =
            g_maxlivesRespawnPenalty.integer ? g_maxlivesRespawnPenalty.integer : -1;
    // Following another player replaces the player state with a copy of his, so the own values are
    // put aside first. reinforce brings them back.
    memcpy(client->saved_persistant, client->ps.persistant, sizeof(client->saved_persistant));
    client->ps.pm_flags |= PMF_LIMBO | PMF_FOLLOW;

    // The corpse has to be made before the box, the origin and the weapon of the entity are
    // altered below, because it is built from them.
    if (makeCorpse && g_gamestate.integer == GS_PLAYING)
        CopyToBodyQue(ent);
    else
        trap_UnlinkEntity(ent);

    client->ps.viewlocked = 0;
    client->ps.viewlocked_entNum = 0;
    ent->r.maxs[2] = 0;
    ent->r.currentOrigin[2] += 8;
    ent->s.weapon = client->limboDropWeapon;

    int self = (int)(ent - g_entities);
    // Starting from the own number makes the outcome of Cmd_FollowCycle_f readable: if it is still
    // the own number afterwards, nobody was found to follow and the view is free.
    client->sess.spectatorClient = self;
    if (ent->r.svFlags & SVF_BOT)
    {
        client->sess.spectatorState = SPECTATOR_FREE;
    }
    else
    {
        Cmd_FollowCycle_f(ent, 1);
        client->sess.spectatorState =
            client->sess.spectatorClient == self ? SPECTATOR_FREE : SPECTATOR_FOLLOW;
    }

    // The number is the count before this player joined, so a team counter at 0 gives him 0 and
    // the next one 1.
    if (client->sess.sessionTeam == TEAM_AXIS)
        client->deployQueueNumber = level.redNumWaiting++;
    else if (client->sess.sessionTeam == TEAM_ALLIES)
        client->deployQueueNumber = level.blueNumWaiting++;

    // Human clients who were watching this player are sent on to someone else, since he has
    // nothing more to show. The player himself was dealt with above.
    for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
    {
        gclient_t* other = &level.clients[i];
        if (other->pers.connected != CON_CONNECTED || (g_entities[i].r.svFlags & SVF_BOT))
            continue;
        if (other->sess.spectatorClient != self || i == self)
            continue;
        if (G_IsInLimbo(other) || other->sess.spectatorState == SPECTATOR_FOLLOW)
            Cmd_FollowCycle_f(&g_entities[i], 1);
    }
}

// Brings a client out of limbo and charges him a life where lives are limited. The persistant
// values must already be his own, as reinforce makes sure.
void respawn(gentity_t* ent, kboolean hostage)
{
    gclient_t* client = ent->client;
    if (hostage)
    {
        if (!level.vkrHostageTeam || !level.vkrHostageActive || level.vkrHostageSecured)
            return;
        level.vkrHostageRespawnCount++;
        team_t team = client->sess.sessionTeam;
        // The hostage chance closes with the third respawn, or sooner once the count reaches the
        // team's final dead. With 2 final dead the second respawn closes it, with 5 the third. The
        // team is checked first because team - 1 is an index with places for the playing teams
        // only.
        if ((team == TEAM_AXIS || team == TEAM_ALLIES) &&
            (level.vkrHostageRespawnCount > 2 ||
             level.vkrHostageRespawnCount >= level.numFinalDead[team - 1]))
        {
            level.vkrHostageActive = kfalse;
            level.vkrHostageSecured = ktrue;
        }
    }
    // Only the limbo flag goes. PMF_FOLLOW may still be set when SpawnClient copies the old state,
    // and G_KeepEventRing relies on it to know whose events the state holds.
    client->ps.pm_flags &= ~PMF_LIMBO;

    team_t team = client->sess.sessionTeam;
    kboolean limited = g_maxlives.integer > 0 ||
                       (team == TEAM_ALLIES && g_alliedmaxlives.integer > 0) ||
                       (team == TEAM_AXIS && g_axismaxlives.integer > 0);
    // A count of 0 or below is never lowered further. The new count survives the reset in
    // SpawnClient, which carries the persistant array over.
    if (g_gametype.integer != GT_KORV_LMS && g_gamestate.integer == GS_PLAYING &&
        client->ps.persistant[PERS_RESPAWNS_LEFT] > 0 && limited)
        client->ps.persistant[PERS_RESPAWNS_LEFT]--;

    G_DPrintf("Respawning %s, %i lives left\n", client->pers.netname,
              client->ps.persistant[PERS_RESPAWNS_LEFT]);
    ClientSpawn(ent, kfalse, hostage);
}

// Deploys a waiting player. Bots whose userinfo says respawn "no" or "off" stay out, and so does
// anyone who is not in limbo.
void reinforce(gentity_t* ent, kboolean hostage)
{
    gclient_t* client = ent->client;
    if (ent->r.svFlags & SVF_BOT)
    {
        char userinfo[CLIENT_USERINFO];
        trap_GetUserinfo((int)(ent - g_entities), userinfo, sizeof(userinfo));
        const char* again = Info_ValueForKey(userinfo, "respawn");
        if (!K_stricmp(again, "no") || !K_stricmp(again, "off"))
            return;
    }
    if (!G_IsInLimbo(client))
    {
        G_Printf("player already deployed, skipping\n");
        return;
    }
    if (client->pers.mvCount > 0)
    {
        G_smvRemoveInvalidClients(ent, TEAM_AXIS);
        G_smvRemoveInvalidClients(ent, TEAM_ALLIES);
    }
    // Has to come before respawn, which lowers PERS_RESPAWNS_LEFT. The other way round the saved
    // count would undo the deduction.
    memcpy(client->ps.persistant, client->saved_persistant, sizeof(client->saved_persistant));
    respawn(ent, hostage);
}

// ---- the loadout ----

int AddWeaponToPlayer(gclient_t* client, weapon_t weapon, int ammo, int ammoclip,
                      kboolean setcurrent)
{
    // a number from outside may lie beyond the enum's named values
    if ((int)weapon < 0 || (int)weapon >= MAX_WEAPONS)
        return 1;
    COM_BitSet(client->ps.weapons, weapon);
    int clipSlot = BG_FindClipForWeapon(weapon);
    int ammoSlot = BG_FindAmmoForWeapon(weapon);
    if (clipSlot >= 0 && clipSlot < MAX_WEAPONS)
        client->ps.ammoclip[clipSlot] = ammoclip;
    if (ammoSlot >= 0 && ammoSlot < MAX_WEAPONS)
        client->ps.ammo[ammoSlot] = ammo;
    if (setcurrent)
        client->ps.weapon = weapon;
    return 1;
}

static int G_TeamSidearm(team_t team)
{
    return team == TEAM_ALLIES ? VKR_WP_SH1 : VKR_WP_SH2;
}

// What the loadout rules need of the player: the class group indexes the
// gear's skill column, the skill level is the group's points truncated plus one.
typedef struct
{
    team_t team;
    int group;
    // Filled in later than the other two fields, so it must not be read before SetKorvSpawnWeapons
    // has worked out the skill.
    int playerSkill;
} loadoutPlayer_t;

// The range checks come first because the number indexes the gear tables. After that the slot must
// match, the number must not be one of those ruled out here, and team and skill must allow it.
static kboolean G_ValidLoadoutWeapon(const loadoutPlayer_t* player, int weapon, int slot)
{
    if (weapon < 1 || weapon >= MAX_WEAPONS || weapon >= VKR_WEAPON_CAPACITY)
        return kfalse;
    if (gearDef.slot[weapon] != slot)
        return kfalse;
    if (weapon == 1 || weapon == 4 || weapon == 9 || weapon == 15 || weapon == 30)
        return kfalse;
    return BG_WeaponIsAvailable(weapon, gearDef.requiredSkill[weapon][player->group],
                                gearDef.team[weapon], player->playerSkill, player->team);
}

// the wanted weapon, else its equivalent, else the fallback; numbers past the
// weapon table have no equivalent to look up
static int G_ChooseLoadoutWeapon(const loadoutPlayer_t* player, int wanted, int slot, int fallback)
{
    if (G_ValidLoadoutWeapon(player, wanted, slot))
        return wanted;
    if (wanted < 0 || wanted >= MAX_WEAPONS || wanted >= VKR_WEAPON_CAPACITY)
        return fallback;
    // Only one step is taken: the equivalent is held to the same rules, but its own equivalent is
    // not tried. The fallback is returned unchecked.
    int equivalent = gearDef.equivalentWeapon[wanted];
    return G_ValidLoadoutWeapon(player, equivalent, slot) ? equivalent : fallback;
}

// Null means the number is outside the table, and callers then work with zero ammunition or
// weight.
static const vkr_weaponDef_t* G_LoadoutWeaponDef(int weapon)
{
    return weapon >= 0 && weapon < VKR_WEAPON_CAPACITY ? &weaponDef[weapon] : nullptr;
}

static void G_GiveLoadoutWeapon(gclient_t* client, int weapon, kboolean current)
{
    const vkr_weaponDef_t* def = G_LoadoutWeaponDef(weapon);
    AddWeaponToPlayer(client, (weapon_t)weapon, def ? def->startingAmmo : 0,
                      def ? def->startingClip : 0, current);
}

// The built-in bots' primaries, in the order they are offered.
static const int botPrimaries[] = {10, 3,  8,  45, 41, 33, 42, 5,  44, 43, 50,
                                   24, 48, 49, 47, 51, 46, 23, 32, 25, 6,  13};

// Collects the primaries this bot may carry and draws one. With none allowed, the session's weapon
// is left as it was for the normal choice to judge.
static void G_ChooseBotPrimary(gclient_t* client, const loadoutPlayer_t* player)
{
    int list[sizeof(botPrimaries) / sizeof(botPrimaries[0])];
    int count = 0;
    for (int weapon : botPrimaries)
        if (G_ValidLoadoutWeapon(player, weapon, 1))
            list[count++] = weapon;
    if (!count)
        return;
    // The factor just below 1 keeps the index inside the list. With 10 weapons the highest draw of
    // 32767 gives about 9.9, cut to 9.
    const kext_t k = (kext_t)(float)(0.99 / 32767.0);
    kext_t r = (kext_t)(rand() & 0x7fff);
    int index = (int)((kext_t)count * r * k);
    client->sess.playerWeapon = list[index];
}

// Arms the client for a new life from his session choices. The hostage flag must already be set in
// the player state, and the client must be an element of level.clients, because his number is
// found from his place in that array.
void SetKorvSpawnWeapons(gclient_t* client)
{
    team_t team = client->sess.sessionTeam;
    if (team == TEAM_FREE || team == TEAM_SPECTATOR)
        return;
    int cls = client->sess.playerType;
    loadoutPlayer_t player;
    player.team = team;
    player.group = BG_KorvClassToVKR(cls);
    client->ps.classWeaponTime = -999999;
    client->ps.stats[STAT_PLAYER_CLASS] = cls;
    client->ps.teamNum = cls;
    memset(client->ps.ammo, 0, sizeof(client->ps.ammo));
    memset(client->ps.weapons, 0, sizeof(client->ps.weapons));
    client->ps.stats[15] = 0;

    int clientNum = (int)(client - level.clients);
    const gentity_t* ent = &g_entities[clientNum];
    kboolean bot = (ent->r.svFlags & SVF_BOT) ? ktrue : kfalse;
    kboolean builtInBot = bot && !Bot_Interface_IsVexabot(clientNum) ? ktrue : kfalse;
    kboolean prisoner = (ent->r.svFlags & 0x10) ? ktrue : kfalse;
    if (builtInBot)
        BotSetPOW(clientNum, prisoner);
    // A prisoner bot leaves here with the weapons and ammunition cleared above and gets nothing in
    // return.
    if (bot && prisoner)
        return;
    client->ps.weaponstate = WEAPON_READY;
    client->ps.holdable[9] = 0;

    if (client->ps.stats[STAT_VKR_FLAGS] & VKRF_HOSTAGE)
    {
        AddWeaponToPlayer(client, WP_NONE, 0, 0, ktrue);
        return;
    }
    if (client->ps.stats[STAT_VKR_FLAGS] & VKRF_VIP)
    {
        int sidearm = G_TeamSidearm(team);
        client->sess.playerWeapon2 = sidearm;
        int clip = weaponDef[sidearm].startingClip;
        AddWeaponToPlayer(client, (weapon_t)sidearm, clip, clip, ktrue);
        return;
    }
    // Given before the g_knifeonly check, so it is what remains in that mode. Otherwise the
    // primary takes its place as the current weapon further down.
    AddWeaponToPlayer(client, (weapon_t)VKR_WP_K1, 1, 0, ktrue);

    player.playerSkill = G_SkillFromPoints(client->sess.skillpoints[player.group]);
    // Needs the skill just worked out, and must run before the primary is read from the session
    // below.
    if (builtInBot)
        G_ChooseBotPrimary(client, &player);
    if (g_knifeonly.integer == 1)
        return;

    int classDefault = BG_DefaultWeaponForClass(team, cls);
    int teamSidearm = G_TeamSidearm(team);
    int primary = G_ChooseLoadoutWeapon(&player, client->sess.playerWeapon, 1, classDefault);
    int sidearm = G_ChooseLoadoutWeapon(&player, client->sess.playerWeapon2, 2, teamSidearm);
    // The two weapons may each be allowed but not together. The primary is kept then, and the
    // team's own sidearm replaces the other.
    if (!BG_SidearmAvailableForPrimary(sidearm, primary))
        sidearm = teamSidearm;
    // Written back so that the session names the weapons really given, not those asked for.
    client->sess.playerWeapon = primary;
    client->sess.playerWeapon2 = sidearm;

    // A pair also uses the clip of its single sidearm, which AddWeaponToPlayer does not fill when
    // it is given the pair. It gets the same starting clip.
    if (BG_IsAkimboWeapon(sidearm))
    {
        int single = BG_AkimboSidearm(sidearm);
        int clipSlot = BG_FindClipForWeapon(single);
        if (clipSlot >= 0 && clipSlot < MAX_WEAPONS)
            client->ps.ammoclip[clipSlot] = weaponDef[sidearm].startingClip;
    }
    G_GiveLoadoutWeapon(client, sidearm, kfalse);
    // Given last: it becomes the current weapon, and if it shares an ammunition slot with the
    // sidearm, its amount is the one that stands.
    G_GiveLoadoutWeapon(client, primary, ktrue);

    const vkr_weaponDef_t* primaryDef = G_LoadoutWeaponDef(primary);
    int weight = primaryDef ? primaryDef->loadoutWeight : 0;
    client->ps.holdable[9] = weight;
    client->ps.holdable[10] = BG_WeapToWeaponOnBack(primary);
    // With the lockpick as third weapon this group gets a flag in place of the extra weapons
    // below.
    if (player.group == 1 && client->sess.playerWeapon3 == WP_LOCKPICK &&
        g_gametype.integer != GT_VKR_BODYCOUNT)
    {
        client->ps.stats[STAT_VKR_FLAGS] |= 0x2;
        return;
    }
    // The heavier the primary, the fewer extras: up to 3 gives two kinds, 4 gives G1 alone and
    // anything above gives G2 alone. An unknown primary weighs 0 and falls in the first case.
    if (weight <= 3)
    {
        AddWeaponToPlayer(client, (weapon_t)VKR_WP_G3, 0, 1, kfalse);
        AddWeaponToPlayer(client, (weapon_t)VKR_WP_G2, 0, 1, kfalse);
    }
    else if (weight == 4)
    {
        AddWeaponToPlayer(client, (weapon_t)VKR_WP_G1, 0, 1, kfalse);
    }
    else
    {
        AddWeaponToPlayer(client, (weapon_t)VKR_WP_G2, 0, 1, kfalse);
    }
}

// ---- the spawn ----

static gentity_t* G_ChooseSpawnPlace(gentity_t* ent, kboolean revived, kboolean hostage,
                                     vec3_t origin, vec3_t angles)
{
    gclient_t* client = ent->client;
    team_t team = client->sess.sessionTeam;
    kboolean warmup =
        g_gamestate.integer == GS_WARMUP_COUNTDOWN || g_gamestate.integer == GS_WARMUP;
    kboolean remembers = g_gametype.integer == GT_KORV || g_gametype.integer == GT_KORV_LMS ||
                         g_gametype.integer == GT_VKR_BODYCOUNT;
    if (revived)
    {
        VectorCopy(ent->r.currentOrigin, origin);
        origin[2] += 9;
        VectorCopy(ent->s.angles, angles);
        return ent;
    }
    // A hostage normally appears where his entity is. Only in GT_KORV_LMS outside warmup is a real
    // spawn point looked for.
    if (hostage)
    {
        if (g_gametype.integer == GT_KORV_LMS && !warmup)
            return SelectCTFSpawnPoint(team, client->pers.teamState.state, origin, angles,
                                       client->sess.spawnObjectiveIndex,
                                       client->sess.vkrSessionValues[1], ktrue);
        VectorCopy(ent->r.currentOrigin, origin);
        VectorCopy(ent->s.angles, angles);
        return nullptr;
    }
    if (team == TEAM_AXIS || team == TEAM_ALLIES)
    {
        // The session holds the entity number of the last spot, with 0 meaning none. Warmup
        // ignores the preference, though the spot chosen is still remembered afterwards.
        int preferred = client->sess.vkrSessionValues[1] && remembers && !warmup
                            ? client->sess.vkrSessionValues[1]
                            : 0;
        gentity_t* spot = SelectCTFSpawnPoint(team, client->pers.teamState.state, origin, angles,
                                              client->sess.spawnObjectiveIndex, preferred, kfalse);
        if (spot && remembers)
        {
            client->sess.vkrSessionValues[1] = (int)(spot - g_entities);
            client->vkrLastSpawnPoint = spot;
        }
        return spot;
    }
    FindIntermissionPoint();
    VectorCopy(level.intermission_origin, origin);
    VectorCopy(level.intermission_angle, angles);
    return nullptr;
}

// Makes the class and weapons the player picked for his next life the current ones.
// ClientUserinfoChanged is called at most once, and a change of the second or third weapon alone
// does not cause it.
static void G_TakeOverLatchedChoices(gentity_t* ent)
{
    gclient_t* client = ent->client;
    clientSession_t* s = &client->sess;
    kboolean refresh = s->playerType != s->latchPlayerType;
    s->playerType = s->latchPlayerType;
    // the reset of the record left the class at 0, so this is the first
    // weapon of class 0 of the player's team
    int fallback = BG_PlayerClassForPlayerState(&client->ps)->classWeapons[0];
    if (G_IsWeaponDisabled(ent, (weapon_t)s->latchPlayerWeapon))
    {
        s->latchPlayerWeapon = fallback;
        refresh = ktrue;
    }
    if (s->playerWeapon != s->latchPlayerWeapon)
    {
        s->playerWeapon = s->latchPlayerWeapon;
        refresh = ktrue;
    }
    // By now playerWeapon equals the latched weapon, which may itself be the fallback. If it is
    // still refused, the fallback is used without another check.
    if (G_IsWeaponDisabled(ent, (weapon_t)s->playerWeapon))
    {
        s->playerWeapon = fallback;
        s->playerWeapon2 = s->latchPlayerWeapon2;
        s->playerWeapon3 = s->latchPlayerWeapon3;
        ClientUserinfoChanged((int)(ent - g_entities));
        return;
    }
    s->playerWeapon2 = s->latchPlayerWeapon2;
    s->playerWeapon3 = s->latchPlayerWeapon3;
    if (refresh)
        ClientUserinfoChanged((int)(ent - g_entities));
}

// A following player's state is a copy of the followed one's: his own ring is the one of his
// entity, all of it sent, and no event of his waits outside it.
static void G_TakeOwnEventRing(gentity_t* ent)
{
    playerState_t* ps = &ent->client->ps;
    static_assert(MAX_PS_EVENTS == MAX_EVENTS, "the rings are copied slot by slot");
    ps->eventSequence = ent->s.eventSequence;
    memcpy(ps->events, ent->s.events, sizeof(ps->events));
    memcpy(ps->eventParms, ent->s.eventParms, sizeof(ps->eventParms));
    // Old and current counters are made equal, which leaves no event marked as still to be sent.
    ps->oldEventSequence = ps->eventSequence;
    ps->entityEventSequence = ps->eventSequence;
    ps->externalEvent = 0;
    ps->externalEventParm = 0;
    ps->externalEventTime = 0;
}

// The event counters run on across lives: the client compares the new life's events with
// the last ones it saw, and a ring started afresh would hide the first ones of the new life.
// Nothing of another player's state survives: after following one, the player's own ring.
void G_KeepEventRing(gentity_t* ent, const playerState_t* oldLife)
{
    if (oldLife->pm_flags & PMF_FOLLOW)
    {
        G_TakeOwnEventRing(ent);
        return;
    }
    playerState_t* ps = &ent->client->ps;
    ps->eventSequence = oldLife->eventSequence;
    memcpy(ps->events, oldLife->events, sizeof(ps->events));
    memcpy(ps->eventParms, oldLife->eventParms, sizeof(ps->eventParms));
    ps->oldEventSequence = oldLife->oldEventSequence;
    ps->entityEventSequence = oldLife->entityEventSequence;
    ps->externalEvent = oldLife->externalEvent;
    ps->externalEventParm = oldLife->externalEventParm;
    ps->externalEventTime = oldLife->externalEventTime;
}

// The order of steps matters throughout: choose the place, save, clear, restore, set up the body,
// take over choices, give weapons, set the view, then think and publish the state.
static void SpawnClient(gentity_t* ent, kboolean revived, kboolean hostage)
{
    int index = (int)(ent - g_entities);
    gclient_t* client = ent->client;

    G_VKRPresentationResetClient(ent);
    G_UpdateSpawnCounts();
    gentity_t* lastSpawnPoint = client->vkrLastSpawnPoint;

    client->pers.lastSpawnTime = level.time;
    client->pers.lastBattleSenseBonusTime = level.timeCurrent;
    client->pers.lastHQMineReportTime = level.timeCurrent;

    vec3_t spawnOrigin, spawnAngles;
    VectorClear(spawnOrigin);
    VectorClear(spawnAngles);
    // Runs before the reset because it reads the old position, angles and team state. The state
    // becomes TEAM_ACTIVE only afterwards.
    gentity_t* spawnPoint = G_ChooseSpawnPlace(ent, revived, hostage, spawnOrigin, spawnAngles);
    // The pointer was read before the choice, which may have stored a new spot in the client, so
    // it is fetched again.
    if (spawnPoint && spawnPoint != ent && !hostage &&
        (client->sess.sessionTeam == TEAM_AXIS || client->sess.sessionTeam == TEAM_ALLIES))
        lastSpawnPoint = client->vkrLastSpawnPoint;

    client->pers.teamState.state = TEAM_ACTIVE;
    // Keeps the vote flag and flips bit 0x4: 0 becomes 4 and 4 becomes 0, so the bit always
    // differs from that of the previous life.
    int flags = (client->ps.eFlags & EFL_VOTED) | ((client->ps.eFlags & 0x4) ^ 0x4);
    ent->s.eFlags &= ~EFL_TAG_CONNECTED;

    // a new life: the record is cleared except what belongs to the player
    clientPersistant_t saved = client->pers;
    clientSession_t savedSess = client->sess;
    int savedPing = client->ps.ping;
    int savedTeamNum = client->ps.teamNum;
    int botSlot = client->botSlotNumber;
    int persistant[MAX_PERSISTANT];
    memcpy(persistant, client->ps.persistant, sizeof(persistant));
    kboolean maxlivescalced = client->maxlivescalced;
    const playerState_t oldLife = client->ps;
    const waitingEvents_t waiting = client->waiting;
    // Whatever is not saved above and restored below starts the new life at zero. A new field that
    // must outlive a spawn needs both steps.
    memset(client, 0, sizeof(*client));
    G_KeepEventRing(ent, &oldLife);
    client->waiting = waiting;
    client->pers = saved;
    client->sess = savedSess;
    client->ps.ping = savedPing;
    client->ps.teamNum = savedTeamNum;
    client->botSlotNumber = botSlot;
    memcpy(client->ps.persistant, persistant, sizeof(persistant));
    client->maxlivescalced = maxlivescalced;
    client->vkrLastSpawnPoint = lastSpawnPoint;

    // Must come after the reset and before SetKorvSpawnWeapons, which hands out no real weapon
    // when it sees this flag.
    if (hostage)
        client->ps.stats[STAT_VKR_FLAGS] |= VKRF_HOSTAGE;
    client->ps.persistant[PERS_SPAWN_COUNT]++;
    if (revived)
        client->ps.persistant[PERS_REVIVE_COUNT]++;
    client->ps.persistant[PERS_HWEAPON_USE] = 0;
    client->ps.persistant[PERS_TEAM] = client->sess.sessionTeam;
    client->airOutTime = G_WrapTime(level.time, 12000);
    client->ps.stats[STAT_MAX_HEALTH] = client->pers.maxHealth;
    client->ps.eFlags = flags;

    kboolean isBot = (ent->r.svFlags & SVF_BOT) ? ktrue : kfalse;
    ent->s.groundEntityNum = ENTITYNUM_NONE;
    ent->client = client;
    ent->takedamage = ktrue;
    ent->inuse = ktrue;
    ent->classname = (char*)(isBot ? "bot" : "player");
    if (isBot)
        client->ps.stats[STAT_VKR_FLAGS] |= VKRF_BOT;
    ent->r.contents = CONTENTS_BODY;
    ent->clipmask = MASK_PLAYERSOLID;
    if (!revived)
        ent->props_frame_state = -1;
    ent->die = player_die;
    ent->watertype = 0;
    ent->waterlevel = 0;
    ent->flags = 0;
    VectorCopy(g_newbbox.integer ? playerMinsNew : playerMins, ent->r.mins);
    VectorCopy(g_newbbox.integer ? playerMaxsNew : playerMaxs, ent->r.maxs);

    VectorCopy(ent->r.mins, client->ps.mins);
    VectorCopy(ent->r.maxs, client->ps.maxs);
    if (g_newbbox.integer)
    {
        client->ps.crouchViewHeight = 26;
        client->ps.standViewHeight = 52;
        client->ps.deadViewHeight = -20;
        client->ps.stats[STAT_VKR_FLAGS] |= VKRF_LARGE_BOX;
    }
    else
    {
        client->ps.crouchViewHeight = 21;
        client->ps.standViewHeight = 42;
        client->ps.deadViewHeight = -16;
    }

    char userinfo[CLIENT_USERINFO];
    trap_GetUserinfo(index, userinfo, sizeof(userinfo));
    G_VKRUserinfoOptions(&client->ps, userinfo);

    // The crouching top drops by as much as the view does. With the heights set above, the large
    // box gives 57 - (52 - 26) = 31 and the other 46 - (42 - 21) = 25.
    client->ps.crouchMaxZ =
        client->ps.maxs[2] - (client->ps.standViewHeight - client->ps.crouchViewHeight);
    client->ps.runSpeedScale = g_realism.integer == 1 ? 0.45f : 0.51f;
    client->ps.sprintSpeedScale = 0.744f;
    client->ps.crouchSpeedScale = 0.213f;
    client->ps.weaponstate = WEAPON_READY;
    client->pmext.sprintTime = 20000;
    client->ps.sprintExertTime = 0;
    client->ps.friction = 1.0f;
    client->pmext.bAutoReload = client->pers.bAutoReloadAux;
    client->ps.clientNum = index;
    // The view angles set further down are differences from this command, so a stale one would
    // turn the player the wrong way.
    trap_GetUsercmd(index, &client->pers.cmd);

    // A revived player keeps the class and weapons he fell with. For a new life this must precede
    // the character update and the loadout, which depend on the class.
    if (!revived)
        G_TakeOverLatchedChoices(ent);
    // Three seconds of protection, or one second for a revive with g_fastres at 1.
    if (client->sess.sessionTeam != TEAM_SPECTATOR)
        client->ps.powerups[PW_INVULNERABLE] =
            G_WrapTime(level.time, revived && g_fastres.integer == 1 ? 1000 : 3000);

    G_UpdateCharacter(client);
    if (g_currentRound.integer <= 0 &&
        (g_gamestate.integer == GS_WARMUP_COUNTDOWN || g_gamestate.integer == GS_WARMUP))
        CalculateRanks();

    SetKorvSpawnWeapons(client);

    client->ps.stats[STAT_MAX_HEALTH] = 100;
    client->pers.maxHealth = 100;
    // Otherwise the stored command would still ask for the weapon of the earlier life.
    if (!revived)
        client->pers.cmd.weapon = client->ps.weapon;
    // A battle sense skill above 2 starts at 85 health, while the maximum stays 100.
    int health = client->sess.skill[SK_BATTLE_SENSE] > 2 ? 85 : 100;
    G_SetPlayerHealth(ent, health);

    client->ps.holdable[11] = 0;
    client->ps.stats[7] = rand() & 0xFFFF;
    client->vkrObjectiveActivityUntil = G_WrapTime(level.time, 5000);
    client->ps.persistant[10] = 0;

    G_SetOrigin(ent, spawnOrigin);
    VectorCopy(spawnOrigin, client->ps.origin);
    client->ps.pm_flags |= PMF_SPAWN_ATTACK_HOLD;

    // A revive only levels the pitch: the delta cancels the command's pitch, so the two add up to
    // 0. Yaw and roll are taken from the entity.
    if (revived)
    {
        client->ps.delta_angles[PITCH] = (int)(0u - (uint32_t)client->pers.cmd.angles[PITCH]);
        ent->s.angles[PITCH] = 0;
        client->ps.viewangles[PITCH] = 0;
    }
    else
    {
        SetClientViewAngle(ent, spawnAngles);
    }
    client->ps.viewangles[YAW] = ent->s.angles[YAW];
    client->ps.viewangles[ROLL] = ent->s.angles[ROLL];

    kboolean libraryBot = Bot_Interface_IsVexabot(index);
    if (isBot && !libraryBot)
    {
        BotSetIdealViewAngles(index, client->ps.viewangles);
        BotInitMovementAutonomyPos(ent);
    }

    if (client->sess.sessionTeam != TEAM_SPECTATOR)
        trap_LinkEntity(ent);

    client->vkrDamageSpawnTime = level.time;
    client->respawnTime = level.timeCurrent;
    client->vkrRespawnNotBefore = level.timeCurrent;
    client->inactivityTime = G_InactivityDeadline(g_inactivity.integer);
    client->latched_buttons = 0;
    client->latched_wbuttons = 0;
    client->deathTime = 0;

    // The targets of a spawn point fire only for a real spot. A revive returns the player's own
    // entity, whose targets must not be set off.
    if (level.intermissiontime)
        MoveClientToIntermission(ent);
    else if (!revived && spawnPoint && spawnPoint != ent)
        G_UseTargets(spawnPoint, ent);

    // Puts the player state 100 milliseconds behind the command, so that ClientThink has a stretch
    // of time to move him through.
    client->ps.commandTime = G_WrapTime(level.time, -100);
    client->pers.cmd.serverTime = level.time;
    ClientThink(index);

    if (client->sess.sessionTeam != TEAM_SPECTATOR)
    {
        // The think may have moved the player, so the entity state and the link are brought up to
        // date with his new position.
        BG_PlayerStateToEntityState(&client->ps, &ent->s, ktrue);
        VectorCopy(client->ps.origin, ent->r.currentOrigin);
        trap_LinkEntity(ent);
    }

    ClientEndFrame(ent);

    // Takes the idle animation with the toggle bit flipped, so the number differs from the last
    // one even when the animation is the same and is seen as a new start. The entity state is then
    // filled again to carry it.
    client->ps.weapAnim =
        (PM_IdleAnimForWeapon(client->ps.weapon) | (client->ps.weapAnim & ANIM_TOGGLEBIT)) ^
        ANIM_TOGGLEBIT;
    BG_PlayerStateToEntityState(&client->ps, &ent->s, ktrue);
    G_VKRResetFrameMarkers(ent);

    kboolean onTeam =
        client->sess.sessionTeam == TEAM_AXIS || client->sess.sessionTeam == TEAM_ALLIES;
    // Human players pass this test too. The speed bonus and, on a team, the spawn script event are
    // therefore for them as well as for the built-in bots.
    if (!libraryBot)
    {
        BotSpeedBonus(index);
        if (revived && isBot)
            Bot_ScriptEvent(index, "revived", "");
        else if (!revived && onTeam)
        {
            Bot_ScriptInitBot(index);
            const char* spot = spawnPoint && spawnPoint->targetname ? spawnPoint->targetname : "";
            Bot_ScriptEvent(index, "spawn", spot);
        }
    }
    if (!revived && onTeam)
        G_Script_ScriptEvent(ent, "playerstart", "");

    // Written this late, these values replace whatever the think and the end of frame left in the
    // slots.
    client->ps.holdable[5] = 2000;
    client->ps.holdable[6] = 2000;
    client->ps.holdable[14] = 8000;
    client->ps.holdable[15] = 8000;
    client->pmext.vkrFreelookRecoil[0] = 0;
    client->pmext.vkrFreelookRecoil[1] = 0;

    Bot_Event_Respawn(index);
}

void ClientSpawn(gentity_t* ent, kboolean revived, kboolean hostage)
{
    SpawnClient(ent, revived, hostage);
    // a revive and a take-over put back what they kept after this: they tell the modules
    // themselves once done, so that a module sees the final state and its changes stand
    if (!revived)
        VKR_LuaSpawn((int)(ent - g_entities), revived, hostage);
}

// A full spawn without the call to VKR_LuaSpawn. The caller has to make that call himself once he
// has restored what he kept.
void ClientSpawnUntold(gentity_t* ent)
{
    SpawnClient(ent, kfalse, kfalse);
}
