// What players throw and carry: the bomb and the VIP's files of the bomb rounds
// (one carrier each, announced by popups), the health pack of the body-count
// rounds, weapons thrown at death or for another weapon, the manual drop of a
// carried objective, and the choice of a player's primary and secondary weapon.
#include <cstdlib>
#include <cstring>

#include "g_items.h"

#include "bg_items.h"
#include "bg_weapondefs.h"
#include "g_clients.h"
#include "g_combat.h"
#include "g_script.h"

// Throws and takes up what players carry, and picks which held weapon counts as primary or
// secondary. A thrown bomb, health pack or weapon starts where a box traced ahead of the player
// stops. Who holds the bomb or the VIP item is kept twice, as a bit in the player's stats and as a
// client number in level (-1 for nobody), and pickup and release change both together. Manual
// drops check the player first, then go by game type to the bomb release or to a team objective
// drop.
#define HEAVY_SKILL_PRIMARY_MAX 3
#define PMF_NO_BOMB_DROP        0x4080
// Adds bit 0x1000 to the bomb mask. G_VKRTryManualDropObjective tests this one before it hands
// over to the bomb drop, so that route is stricter than a direct call of G_VKRTryManualDropBomb.
#define PMF_NO_OBJECTIVE_DROP   0x5080

static const vec3_t kThrowMins = {-10, -10, 0};
static const vec3_t kThrowMaxs = {10, 10, 20};

static kboolean Drop_OnTeam(const gclient_t* client)
{
    int team = client->sess.sessionTeam;
    return team == TEAM_AXIS || team == TEAM_ALLIES ? ktrue : kfalse;
}

static float Drop_Random(void)
{
    return (float)(rand() & 0x7fff) / 32767.0f;
}

// Subtypes used here: 1 bomb released, 2 bomb picked up, 3 VIP picked up, 4 VIP released. Reads
// the client's team, so ent must be a player.
static void Drop_Popup(gentity_t* ent, int subtype)
{
    gentity_t* popup = G_PopupMessage(PM_MESSAGE);
    popup->s.effect2Time = ent->client->sess.sessionTeam;
    popup->s.density = subtype;
    popup->s.effect3Time = ent->s.number;
}

// view angles with the pitch held to 30 degrees and the yaw turned
static void Drop_ThrowForward(const gentity_t* ent, float yawTurn, vec3_t forward)
{
    // Works on a copy, so the clamp leaves the player's own view alone. Looking straight down
    // still throws at 30 degrees, which keeps about 0.87 of the push horizontal.
    vec3_t angles;
    VectorCopy(ent->client->ps.viewangles, angles);
    if (angles[PITCH] > 30)
        angles[PITCH] = 30;
    else if (angles[PITCH] < -30)
        angles[PITCH] = -30;
    angles[YAW] += yawTurn;
    AngleVectors(angles, forward, nullptr, nullptr);
}

// traces the item box to the aim point and launches the item at the trace's end
static gentity_t* Drop_Launch(gentity_t* ent, const gitem_t* item, const vec3_t aim,
                              vec3_t velocity)
{
    trace_t tr;
    trap_Trace(&tr, ent->client->ps.origin, kThrowMins, kThrowMaxs, aim, ent->s.number,
               CONTENTS_SOLID);
    return LaunchItem(item, tr.endpos, velocity, ent->s.number);
}

// the objective and health throw: 45 degrees to the side, 64 units ahead
static gentity_t* Drop_ThrowItem(gentity_t* ent, const gitem_t* item)
{
    vec3_t forward;
    Drop_ThrowForward(ent, -45, forward);
    const float* origin = ent->client->ps.origin;
    vec3_t aim = {origin[0] + 64 * forward[0], origin[1] + 64 * forward[1],
                  origin[2] + ent->client->ps.viewheight / 2.0f + 64 * forward[2]};
    vec3_t velocity;
    VectorScale(forward, 75, velocity);
    // A lift of 50 to 85 comes on top of the aimed part. At the steepest downward throw forward[2]
    // is -0.5, so -37.5 + 50 still gives at least 12.5 upward.
    velocity[2] = (float)(E(velocity[2]) + E(50) + E(35) * E(Drop_Random()));
    return Drop_Launch(ent, item, aim, velocity);
}

gentity_t* G_VKRLaunchObjective(gentity_t* ent, kboolean vip)
{
    const gitem_t* item = BG_FindItemForClassName(vip ? "ammo_VIP" : "ammo_dynamite");
    if (!item || !ent->client)
        return nullptr;
    gentity_t* drop = Drop_ThrowItem(ent, item);
    int mark = vip ? DROPPED_VIP_MARK : DROPPED_BOMB_MARK;
    drop->s.otherEntityNum = mark;
    drop->s.effect3Time = mark;
    drop->s.otherEntityNum2 = ent->client->sess.sessionTeam;
    drop->s.effect2Time = level.time;
    // Assigned, not or-ed, so flags set by the launch are replaced. Broadcast sends the item even
    // to clients that can't see its spot.
    drop->r.svFlags = SVF_BROADCAST;
    if (!vip)
        level.vkrBombDropCount = (int)((unsigned)level.vkrBombDropCount + 1u);
    return drop;
}

void G_VKRDropBomb(gentity_t* ent)
{
    G_VKRLaunchObjective(ent, kfalse);
}

void G_VKRDropVip(gentity_t* ent)
{
    G_VKRLaunchObjective(ent, ktrue);
}

void G_VKRDropHealth(gentity_t* ent)
{
    const gitem_t* item = BG_FindItemForClassName("item_health");
    if (!item || !ent->client)
        return;
    gentity_t* drop = Drop_ThrowItem(ent, item);
    drop->s.otherEntityNum2 = ent->client->sess.sessionTeam;
}

// ---- carrier state ----

static void Release_Bomb(gentity_t* ent, int disconnect)
{
    gclient_t* client = ent->client;
    // The player's bit and the level's carrier must agree, and a planted bomb can't be released.
    // If a test fails, nothing is thrown and no state changes.
    if (!(client->ps.stats[STAT_XP] & VKRXP_BOMB) || !level.vkrBombAssigned ||
        level.vkrBombPlanted || level.vkrBombCarrier != client->ps.clientNum)
        return;
    if (disconnect)
    {
        if (level.vkrBombCarrier != ent->s.number)
            return;
        gentity_t* drop = G_VKRLaunchObjective(ent, kfalse);
        // Replaces the launch time with the drop count, which the launch has just raised: with the
        // count at 2 before, this drop carries 3.
        if (drop)
            drop->s.effect2Time = level.vkrBombDropCount;
    }
    else
        G_VKRLaunchObjective(ent, kfalse);
    client->ps.stats[STAT_XP] &= ~VKRXP_BOMB;
    level.vkrBombCarrier = -1;
    client->vkrBombPossessionOrder = 0;
    level.vkrBombCarrierCount--;
    Drop_Popup(ent, 1);
}

static void Release_Vip(gentity_t* ent, int disconnect)
{
    gclient_t* client = ent->client;
    if (!(client->ps.stats[STAT_VKR_FLAGS] & VKRF_VIP) || !level.vkrVipAssigned ||
        level.vkrVipCarrier != client->ps.clientNum)
        return;
    if (disconnect)
    {
        if (level.vkrVipCarrier != ent->s.number)
            return;
        gentity_t* drop = G_VKRLaunchObjective(ent, ktrue);
        // A VIP drop doesn't raise the count, so one is added here: a count of 2 gives 3.
        if (drop)
            drop->s.effect2Time = level.vkrBombDropCount + 1;
        client->vkrBombPossessionOrder = 0;
    }
    else
        G_VKRLaunchObjective(ent, ktrue);
    client->ps.stats[STAT_VKR_FLAGS] &= ~VKRF_VIP;
    level.vkrVipCarrier = -1;
    Drop_Popup(ent, 4);
}

void G_VKRReleaseObjectives(gentity_t* ent, int disconnect, int vip)
{
    if (g_gametype.integer != GT_KORV_LMS || !ent || !ent->client)
        return;
    // The bomb goes first, and its launch raises the count the VIP release reads. A disconnecting
    // player who holds both with the count at 0 leaves a bomb marked 1 and a VIP item marked 2.
    Release_Bomb(ent, disconnect);
    if (vip)
        Release_Vip(ent, disconnect);
}

kboolean G_VKRTryManualDropBomb(gentity_t* ent)
{
    if (!ent || !ent->client || g_gametype.integer != GT_KORV_LMS ||
        g_gamestate.integer != GS_PLAYING)
        return kfalse;
    gclient_t* client = ent->client;
    const playerState_t* ps = &client->ps;
    if (client->sess.sessionTeam == TEAM_SPECTATOR || ps->stats[STAT_HEALTH] < 1 ||
        ps->pm_type != PM_NORMAL || (ps->pm_flags & PMF_NO_BOMB_DROP) ||
        !(ps->stats[STAT_XP] & VKRXP_BOMB) || !level.vkrBombAssigned || level.vkrBombPlanted ||
        level.vkrBombCarrier != ps->clientNum)
        return kfalse;
    G_VKRReleaseObjectives(ent, 0, 0);
    // The release returns nothing but clears the bit when it goes through, so a bit still set
    // means no drop.
    return (client->ps.stats[STAT_XP] & VKRXP_BOMB) ? kfalse : ktrue;
}

void G_VKRManualDropBomb(gentity_t* ent)
{
    G_VKRTryManualDropBomb(ent);
}

// the carried enemy objective's base item, or none when the record is stale
static gentity_t* Drop_ObjectiveBase(gentity_t* ent, int team)
{
    int base = ent->client->flagParent;
    // The lower bound turns away player slots and the -1 that Drop_TeamObjective leaves after a
    // drop. The tests below make sure the slot still holds an undropped team item, since it could
    // have been reused.
    if (base < MAX_CLIENTS || base >= MAX_GENTITIES || base >= level.num_entities)
        return nullptr;
    gentity_t* e = &g_entities[base];
    if (!e->inuse || e->s.eType != ET_ITEM || (e->flags & FL_DROPPED_ITEM) || !e->item ||
        e->item->giType != IT_TEAM || !e->classname)
        return nullptr;
    int tag = team == TEAM_AXIS ? 7 : 6;
    const char* name = team == TEAM_AXIS ? "team_CTF_blueflag" : "team_CTF_redflag";
    return e->item->giTag == tag && !K_stricmp(e->classname, name) ? e : nullptr;
}

static kboolean Drop_TeamObjective(gentity_t* ent)
{
    gclient_t* client = ent->client;
    int team = client->sess.sessionTeam;
    int carried = team == TEAM_AXIS ? 7 : 6;
    int own = team == TEAM_AXIS ? 6 : 7;
    if (!client->ps.powerups[carried] || client->ps.powerups[own])
        return kfalse;
    gentity_t* base = Drop_ObjectiveBase(ent, team);
    if (!base)
        return kfalse;

    // Saved so that a failed Drop_Item can be undone. The clearing comes ahead of the call, so the
    // player no longer counts as the carrier while the item is being made.
    int powerup = client->ps.powerups[carried];
    int speedScale = client->speedScale;
    float since = client->pers.teamState.flagsince;
    client->ps.powerups[carried] = 0;
    client->speedScale = 0;
    client->pers.teamState.flagsince = 0;
    gentity_t* drop = Drop_Item(ent, base->item, 0, kfalse);
    if (!drop)
    {
        client->ps.powerups[carried] = powerup;
        client->speedScale = speedScale;
        client->pers.teamState.flagsince = since;
        return kfalse;
    }
    drop->message = ent->message;
    if (ent->s.otherEntityNum2)
        drop->s.modelindex2 = ent->s.otherEntityNum2;
    client->flagParent = -1;
    ent->message = nullptr;
    ent->s.otherEntityNum2 = 0;
    return ktrue;
}

kboolean G_VKRTryManualDropObjective(gentity_t* ent)
{
    if (!ent || ent < g_entities || ent >= g_entities + MAX_CLIENTS || !ent->inuse ||
        !ent->client || ent->client->pers.connected != CON_CONNECTED)
        return kfalse;
    gclient_t* client = ent->client;
    const playerState_t* ps = &client->ps;
    int team = client->sess.sessionTeam;
    // Lets through just Axis and Allies, which Drop_TeamObjective relies on: it treats any team
    // but Axis as Allies.
    if ((team != TEAM_AXIS && team != TEAM_ALLIES) || g_gamestate.integer != GS_PLAYING ||
        level.intermissiontime || ent->health < 1 || ps->stats[STAT_HEALTH] < 1 ||
        ps->pm_type != PM_NORMAL || (ps->pm_flags & PMF_NO_OBJECTIVE_DROP))
        return kfalse;
    if (g_gametype.integer == GT_KORV_LMS)
        return G_VKRTryManualDropBomb(ent);
    if (g_gametype.integer == GT_KORV)
        return Drop_TeamObjective(ent);
    return kfalse;
}

void G_VKRManualDropObjective(gentity_t* ent)
{
    G_VKRTryManualDropObjective(ent);
}

// ---- picking up the objectives: the item is always taken (-1) ----

// while another player carries the bomb the touched one is a stale copy: it is used up
// and changes nothing, so there is only ever one bomb and one carrier
static void Pickup_Bomb(gentity_t* other)
{
    gclient_t* client = other->client;
    if (level.vkrBombCarrier != -1)
        return;
    level.vkrBombCarrier = client->ps.clientNum;
    client->ps.stats[STAT_XP] |= VKRXP_BOMB;
    level.vkrBombCarrierCount++;
    client->vkrBombPossessionOrder = level.vkrBombCarrierCount;
    Drop_Popup(other, 2);
    // A pickup by a side other than the demolition team sets vkrExitRulesNotBefore one second
    // ahead and tells the game manager's script.
    if (client->sess.sessionTeam != level.vkrDemolitionTeam)
    {
        level.vkrExitRulesNotBefore = G_WrapTime(level.time, 1000);
        if (level.gameManager)
            G_Script_ScriptEvent(level.gameManager, "trigger", "bomb_secured");
    }
}

static void Pickup_Vip(gentity_t* other)
{
    gclient_t* client = other->client;
    if (level.vkrVipCarrier != -1)
        return;
    level.vkrVipCarrier = client->ps.clientNum;
    client->ps.stats[STAT_VKR_FLAGS] |= VKRF_VIP;
    SetKorvSpawnWeapons(client);
    Drop_Popup(other, 3);
}

int Pickup_Ammo(gentity_t* ent, gentity_t* other)
{
    const char* name = ent->item->classname;
    if (!strcmp(name, "ammo_dynamite"))
        Pickup_Bomb(other);
    else if (!strcmp(name, "ammo_VIP"))
        Pickup_Vip(other);
    return -1;
}

// ---- primary and secondary weapons ----

static int Drop_FirstHeld(const gclient_t* client, const int* list, kboolean skipHeavy)
{
    // Reads 24 entries, so a list has to be at least that long. Empty or out-of-range entries are
    // skipped, not taken as the end. The first held weapon in list order wins: with 3 then 12
    // listed and both held, skipHeavy gives 12, otherwise 3.
    for (int i = 0; i < 24; i++)
    {
        int w = list[i];
        if (w <= 0 || w >= MAX_WEAPONS || (skipHeavy && (w == 3 || w == 8)))
            continue;
        if (COM_BitCheck(client->ps.weapons, w))
            return w;
    }
    return 0;
}

static int Drop_ClassIndex(const gclient_t* client)
{
    int cls = client->sess.playerType;
    return cls >= 0 && cls < NUM_PLAYER_CLASSES ? cls : -1;
}

int G_GetPrimaryWeaponForClient(gclient_t* client)
{
    if (!client || !Drop_OnTeam(client))
        return 0;
    // Up to skill 3, a held 8 or else a held 3 is the primary, even for a class out of range,
    // since the class is read later. From skill 4 on the searches below skip both, though
    // G_GetSecondaryWeaponForClient can still return them.
    if (client->sess.skill[SK_HEAVY_WEAPONS] <= HEAVY_SKILL_PRIMARY_MAX)
    {
        if (COM_BitCheck(client->ps.weapons, 8))
            return 8;
        if (COM_BitCheck(client->ps.weapons, 3))
            return 3;
    }
    int cls = Drop_ClassIndex(client);
    if (cls < 0)
        return 0;
    // The Allied list is tried first whatever the player's team, then the Axis one, so a weapon
    // from the other side still counts.
    int w = Drop_FirstHeld(client, bg_allies_playerclasses[cls].classWeapons, ktrue);
    if (!w)
        w = Drop_FirstHeld(client, bg_axis_playerclasses[cls].classWeapons, ktrue);
    return w;
}

int G_GetSecondaryWeaponForClient(gclient_t* client)
{
    if (!client || !Drop_OnTeam(client))
        return 0;
    int cls = Drop_ClassIndex(client);
    if (cls < 0)
        return 0;
    int w = Drop_FirstHeld(client, bg_allies_playerclasses[cls].classWeapons2, kfalse);
    if (!w)
        w = Drop_FirstHeld(client, bg_axis_playerclasses[cls].classWeapons2, kfalse);
    return w;
}

// the weapon's second form, thrown with it
static int Drop_SecondForm(int weapon)
{
    // One way only: 23 gives 55, but 55 gives 0.
    static const int forms[][2] = {{23, 55}, {24, 56}, {25, 57}, {31, 62},
                                   {32, 58}, {33, 59}, {35, 60}};
    for (const auto& f : forms)
        if (f[0] == weapon)
            return f[1];
    return 0;
}

void G_DropWeapon(gentity_t* ent, int weapon)
{
    if (!ent->client || weapon <= 0 || weapon >= MAX_WEAPONS)
        return;
    const gitem_t* item = BG_FindItemForWeapon(weapon);
    if (!item)
        return;
    gclient_t* client = ent->client;
    playerState_t* ps = &client->ps;

    vec3_t forward;
    Drop_ThrowForward(ent, 45, forward);
    vec3_t velocity;
    VectorScale(forward, 64, velocity);
    velocity[2] = (float)(E(velocity[2]) + E(50) + E(35) * E(Drop_Random()));
    vec3_t aim = {ps->origin[0] + 16 * forward[0], ps->origin[1] + 16 * forward[1],
                  ps->origin[2] + 16 * forward[2] + ps->viewheight / 2.0f};
    gentity_t* drop = Drop_Launch(ent, item, aim, velocity);

    // From here the player loses the weapon together with its second form: dropping 23 also takes
    // away 55. The returns above come before any change, so a weapon without an item stays held.
    COM_BitClear(ps->weapons, weapon);
    int second = Drop_SecondForm(weapon);
    if (second)
        COM_BitClear(ps->weapons, second);
    if (ps->weapon == weapon)
        ps->weapon = 0;

    int clip = BG_FindClipForWeapon(weapon);
    int ammo = BG_FindAmmoForWeapon(weapon);
    // The drop takes along the reserve in count and the loaded rounds in count2, read before the
    // clears below.
    drop->count = ps->ammo[ammo];
    drop->count2 = ps->ammoclip[clip];
    drop->delay = 0;
    ps->ammoclip[clip] = 0;
    ps->ammo[clip] = 0;
    drop->s.effect1Time = ps->stats[15] & 0xff;
    drop->soundPos3 = ps->persistant[10];
}

kboolean G_CanPickupWeapon(weapon_t weapon, gentity_t* ent)
{
    (void)weapon;
    (void)ent;
    // The game type alone decides; the answer is the same for each weapon and player.
    int gt = g_gametype.integer;
    return gt == GT_KORV || gt == GT_KORV_LMS || gt == GT_VKR_BODYCOUNT ? ktrue : kfalse;
}
