// Spectator multiview: per-client lists of watched players, their camera
// entities, and the status words packed into the watcher's player state.
#include <cmath>
#include <cstring>

#include "g_clients.h"
#include "g_cmds.h"
#include "g_match.h"

// Quoted only in the "no more slots" message; G_smvAddView walks pers.mv itself, so this must
// match that array's length for the message to hold.
#define MV_SLOTS         16
// One bit per watched client in a 32-bit mask, and two ammo words per client in PackStatus: client
// 31 ends at words 1 and 0, so a larger limit fits neither.
#define MV_MAX_WATCHED   32
#define SVF_PORTAL_CAM   0x840
// The bits of the float that 1.0f / 17.0f yields. The next line is its upper neighbour, which
// G_VKRCameraQuantize uses instead.
#define FLOAT_BELOW_1_17 0x3D70F0F1u
#define FLOAT_1_17       0x3D70F0F2u

kboolean G_smvCommands(gentity_t* ent, char* cmd)
{
    (void)ent;
    (void)cmd;
    return kfalse;
}

// Sets one bit per active slot: watching clients 0 and 3 gives 0x9. An entity without a client
// gives 0.
int G_smvGenerateClientList(gentity_t* ent)
{
    unsigned mask = 0;
    if (!ent->client)
        return 0;
    for (const mview_t& v : ent->client->pers.mv)
        if (v.fActive)
            mask |= 1u << (v.entID & 31);
    // Watching client 31 makes the result negative, so G_smvRegenerateClients turns it back to
    // unsigned before testing bits.
    return (int)mask;
}

void G_smvUpdateClientCSList(gentity_t* ent)
{
    ent->client->ps.powerups[PW_MVCLIENTLIST] = G_smvGenerateClientList(ent);
}

// The slot must be an active one from ent's own list, since the count drops by one without a
// check.
void G_smvRemoveEntityInMVList(gentity_t* ent, mview_t* ref)
{
    ref->fActive = kfalse;
    ref->entID = -1;
    if (ref->camera)
        G_FreeEntity(ref->camera);
    // Cleared so that the free slot keeps no pointer to a freed entity.
    ref->camera = nullptr;
    ent->client->pers.mvCount--;
    // Runs after fActive is cleared, or the mask would still carry the removed client's bit.
    G_smvUpdateClientCSList(ent);
}

// Returns ktrue when the client was in the list, also when fRemove has just taken it out.
kboolean G_smvLocateEntityInMVList(gentity_t* ent, int pID, kboolean fRemove)
{
    gclient_t* cl = ent->client;
    if (cl->pers.mvCount <= 0)
        return kfalse;
    for (mview_t& v : cl->pers.mv)
        if (v.fActive && v.entID == pID)
        {
            if (fRemove)
                G_smvRemoveEntityInMVList(ent, &v);
            return ktrue;
        }
    return kfalse;
}

// Numbers outside 0 to 31 and clients already watched are ignored without a message, so repeated
// calls are harmless to the list.
void G_smvAddView(gentity_t* ent, int pID)
{
    if (pID < 0 || pID >= MV_MAX_WATCHED || G_smvLocateEntityInMVList(ent, pID, kfalse))
        return;
    gclient_t* cl = ent->client;
    mview_t* slot = nullptr;
    // The first inactive slot is taken, so after removals the slot order says nothing about the
    // client order.
    for (mview_t& v : cl->pers.mv)
        if (!v.fActive)
        {
            slot = &v;
            break;
        }
    if (!slot)
    {
        trap_SendServerCommand(
            (int)(ent - g_entities),
            va("print \"[lof]** [lon]Sorry, no more MV slots available (all[lof] %d [lon]in "
               "use)[lof]\n\"",
               MV_SLOTS));
        return;
    }
    gentity_t* camera = G_Spawn();
    slot->camera = camera;
    // A following spectator is put back on the spectator team; a player goes to limbo unless
    // pm_flags already has 0x4000, the bit for which PackStatus sends zeros.
    if (cl->sess.sessionTeam == TEAM_SPECTATOR)
    {
        if (cl->sess.spectatorState == SPECTATOR_FOLLOW)
            SetTeam(ent, "s", ktrue, (weapon_t)-1, (weapon_t)-1, -1, kfalse);
    }
    else if (!(cl->ps.pm_flags & 0x4000))
        limbo(ent, ktrue);
    cl->ps.clientNum = (int)(ent - g_entities);
    cl->sess.spectatorState = SPECTATOR_FREE;
    // The count and fActive must change together: G_smvLocateEntityInMVList gives up at a count of
    // 0 without looking at the slots.
    cl->pers.mvCount++;
    slot->fActive = ktrue;
    slot->entID = pID;

    camera->classname = (char*)"misc_portal_surface";
    camera->r.svFlags = SVF_PORTAL_CAM;
    camera->s.eType = ET_PORTAL;
    VectorClear(camera->r.mins);
    VectorClear(camera->r.maxs);
    camera->r.singleClient = (int)(ent - g_entities);
    // These three fields are what G_smvRunCamera works from: the watched client's number, the
    // watcher and the watched entity.
    camera->TargetFlag = pID;
    camera->tagParent = ent;
    camera->target_ent = &g_entities[pID];
    trap_LinkEntity(camera);
    G_smvUpdateClientCSList(ent);
}

// Adds a view for each set bit, so 0x9 adds clients 0 and 3. Views missing from the mask are not
// removed.
void G_smvRegenerateClients(gentity_t* ent, int clientList)
{
    for (int n = 0; n < MV_MAX_WATCHED; n++)
        if ((unsigned)clientList & (1u << n))
            G_smvAddView(ent, n);
}

void G_smvRemoveInvalidClients(gentity_t* ent, int nTeam)
{
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int n = level.sortedClients[i];
        team_t team = level.clients[n].sess.sessionTeam;
        if (team == TEAM_SPECTATOR)
            continue;
        // A spectating watcher loses only the players on nTeam, while a watcher who is on a team
        // loses every playing client.
        if (team == nTeam || ent->client->sess.sessionTeam != TEAM_SPECTATOR)
            G_smvLocateEntityInMVList(ent, n, ktrue);
    }
}

void G_smvAllRemoveSingleClient(int pID)
{
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gentity_t* ent = &g_entities[level.sortedClients[i]];
        if (ent->client->pers.mvCount > 0)
            G_smvLocateEntityInMVList(ent, pID, ktrue);
    }
}

// ---- status words ----

static int ExtToInt(kext_t x)
{
    // NaN fails both comparisons and gets INT_MIN like any value out of range, where a plain cast
    // would be undefined.
    return x >= -2147483648.0L && x < 2147483648.0L ? (int)x : INT_MIN;
}

// Scales, rounds down and optionally adds one, so that 0 stays free for a special meaning. With
// factor 15 and divisor 20000, 5000 becomes 3.75, then 3, then 4.
int G_VKRCameraQuantize(int cameraValue, unsigned cameraFactorBits, int cameraDivisor,
                        kboolean cameraAddOne, kboolean cameraDivide)
{
    // exact multiples of 17 land on whole steps
    if (cameraFactorBits == FLOAT_BELOW_1_17)
        cameraFactorBits = FLOAT_1_17;
    float factor;
    memcpy(&factor, &cameraFactorBits, sizeof(factor));
    kext_t x = (kext_t)cameraValue * (kext_t)factor;
    // The divisor is read only here, so callers that don't divide can pass 0.
    if (cameraDivide)
        x = ((kext_t)1 / (kext_t)cameraDivisor) * x;
    double d = (double)floorl(x);
    if (cameraAddOne)
        d += 1.0;
    return ExtToInt((kext_t)d);
}

static unsigned FloatBits(float f)
{
    unsigned bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

static int ChargeTime(int playerClass)
{
    // Any class other than 1 to 4 falls through to the soldier's time.
    float value = playerClass == 1   ? g_medicChargeTime.value
                  : playerClass == 2 ? g_engineerChargeTime.value
                  : playerClass == 3 ? g_LTChargeTime.value
                  : playerClass == 4 ? g_covertopsChargeTime.value
                                     : g_soldierChargeTime.value;
    return ExtToInt((kext_t)value);
}

// Client 0 uses words 63 and 62, client 31 words 1 and 0, so f must lie in 0 to 31. The watcher's
// own ammo values there are overwritten.
static void PackStatus(gclient_t* watcher, gentity_t* target, int f)
{
    int a = 63 - 2 * f, b = 62 - 2 * f;
    const gclient_t* tc = target->client;
    const playerState_t* ps = &tc->ps;
    if (ps->pm_flags & 0x4000)
    {
        watcher->ps.ammo[a] = 0;
        watcher->ps.ammo[b] = 0;
        watcher->ps.ammoclip[b] = 0;
        return;
    }
    int chargeTime = ChargeTime(ps->stats[STAT_PLAYER_CLASS]);
    // worked out wide: a fresh spawn's -999999 is long past, late in the level too
    int elapsed = VKR_HoldToInt((long long)level.time - ps->classWeaponTime);
    // 0 means fully charged. While charging, an elapsed time from 0 up gives 1 to 15, which fits
    // the four bits below.
    int charge = elapsed < chargeTime
                     ? G_VKRCameraQuantize(elapsed, FloatBits(15.0f), chargeTime, ktrue, ktrue)
                     : 0;
    int sprint = tc->pmext.sprintTime;
    // 0 stands for 20000 and above; 0 to 19999 gives 1 to 7, as 19999 * 0.00035 is just under 7.
    // That fits three bits.
    int stamina =
        sprint <= 19999 ? G_VKRCameraQuantize(sprint, FloatBits(0.00035f), 0, ktrue, kfalse) : 0;
    // Heat has no added step: 0 to 16 gives 0, and 255 gives 15.
    double heat = (double)floorl((kext_t)ps->curWeapHeat * (kext_t)0.05882353335618973);
    int heatStep = heat >= -2147483648.0 && heat < 2147483648.0 ? (int)heat : 0;
    int hintVal = ps->serverCursorHintVal;
    // Outside HINT_BUILD only 1 to 254 counts: 254 gives 14 + 1 = 15, while 255 would give 16,
    // which four bits cut to 0.
    int hint = ps->serverCursorHint == HINT_BUILD || (hintVal != 0 && hintVal <= 254)
                   ? G_VKRCameraQuantize(hintVal, FloatBits(1.0f / 17.0f), 0, ktrue, kfalse)
                   : 0;
    // Without the floor at 0, a health of -5 would arrive as 251 in the low byte.
    int health = target->health > 0 ? target->health : 0;
    // Heat 3, hint 5 and health 100 pack to 0x3564.
    watcher->ps.ammo[a] = (heatStep & 15) << 12 | (hint & 15) << 8 | (health & 255);
    // Ammo fills bits 0 to 9, weapon state 11 and 12, the PERS_HWEAPON_USE flag 13 and the hint
    // kind 14 and 15; bit 10 stays 0.
    watcher->ps.ammo[b] = (ps->ammo[BG_FindAmmoForWeapon((weapon_t)ps->weapon)] & 0x3FF) |
                          (BG_simpleWeaponState(ps->weaponstate) & 3) << 11 |
                          (ps->persistant[PERS_HWEAPON_USE] ? 0x2000 : 0) |
                          (BG_simpleHintsCollapse(ps->serverCursorHint, hint) & 3) << 14;
    // Clip in bits 0 to 8, charge in 9 to 12, stamina in 13 to 15: sixteen bits with no gap.
    watcher->ps.ammoclip[b] = (ps->ammoclip[BG_FindClipForWeapon((weapon_t)ps->weapon)] & 0x1FF) |
                              (charge & 15) << 9 | (stamina & 7) << 13;
}

// Returns kfalse when the entity has no watching client behind it. After ktrue the entity may
// already be freed, so the caller must not rely on it.
kboolean G_smvRunCamera(gentity_t* ent)
{
    gentity_t* watcher = ent->tagParent;
    if (!watcher || !watcher->client)
        return kfalse;
    if (watcher->client->pers.connected != CON_CONNECTED)
    {
        G_FreeEntity(ent);
        return ktrue;
    }
    int f = ent->TargetFlag;
    gentity_t* target = ent->target_ent;
    if (!target || !target->client || target->client->pers.connected != CON_CONNECTED ||
        target->client->sess.sessionTeam == TEAM_SPECTATOR)
    {
        // Removal through the list also frees the camera. The direct free is for a camera whose
        // client is no longer listed; doing both would free it twice.
        if (!G_smvLocateEntityInMVList(watcher, f, ktrue))
            G_FreeEntity(ent);
        return ktrue;
    }
    // The entity stays where the watcher is, while origin2 carries the target's position; it is
    // linked again because it has moved.
    G_SetOrigin(ent, watcher->s.origin);
    VectorCopy(target->r.currentOrigin, ent->s.origin2);
    trap_LinkEntity(ent);
    // Guards the word indexes in PackStatus: 32 would give -1.
    if (f < 0 || f >= MV_MAX_WATCHED)
        return ktrue;
    PackStatus(watcher->client, target, f);
    return ktrue;
}
