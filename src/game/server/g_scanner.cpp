// Position scanners: entities that carry up to three players' positions for
// the clients' compass.
#include "bg_gear.h"
#include "bg_weapondefs.h"
#include "g_cmds.h"

extern vmCvar_t vkr_scannerRecipientPackets;

#define SCANNER_REPORTS    3
#define SCANNER_NONE       255
#define SCANNER_THINK_MSEC 50
#define LOUD_MSEC          250
#define SPREAD_PHASE_STAT  13

// The scanner's team is kept in s.eFlags: 0 means Axis, any other value Allies.
static team_t G_ScannerTeam(const gentity_t* self)
{
    return self->s.eFlags ? TEAM_ALLIES : TEAM_AXIS;
}

// Reports 0, 1 and 2 lie in origin2, origin and pos.trBase, so filling reports 1 and 2 overwrites
// the scanner's own position. G_ScannerReportNumber must keep the same numbering, or positions and
// client numbers come apart.
static float* G_ScannerReportOrigin(gentity_t* self, int k)
{
    return k == 0 ? self->s.origin2 : (k == 1 ? self->s.origin : self->s.pos.trBase);
}

static int* G_ScannerReportNumber(gentity_t* self, int k)
{
    return k == 0 ? &self->s.groundEntityNum
                  : (k == 1 ? &self->s.otherEntityNum : &self->s.otherEntityNum2);
}

static kboolean G_ClientIsLoud(const gclient_t* cl)
{
    if (cl->vkrRadarHitTime && G_WrapTimeSince(level.time, cl->vkrRadarHitTime) < LOUD_MSEC)
        return ktrue;
    int w = cl->ps.weapon;
    // An age of 249 ms still counts and 250 does not, the same limit as for the radar hit above.
    if (!cl->ps.lastFireTime || G_WrapTimeSince(level.time, cl->ps.lastFireTime) > LOUD_MSEC - 1)
        return kfalse;
    // The range tests must precede the reads of weaponDef and gearDef, which w indexes.
    if (w < 1 || w >= MAX_WEAPONS || w >= VKR_WEAPON_CAPACITY || w == 1 || w == 4 || w == 9 ||
        w == 30)
        return kfalse;
    if (weaponDef[w].suppressed)
        return kfalse;
    // With bit 0x2 of the stat set, a slot 1 weapon is quiet if it fires one pellet at most; with
    // more pellets it stays loud.
    if (gearDef.slot[w] == 1 && weaponDef[w].pelletCount <= 1 &&
        (cl->ps.stats[SPREAD_PHASE_STAT] & 0x2))
        return kfalse;
    return ktrue;
}

typedef kboolean (*scannerQualifies_t)(gentity_t* self, int slot, kboolean* loud);

// fills the three reports from the slots after the cursor
static void G_ScannerReports(gentity_t* self, scannerQualifies_t qualifies, kboolean recipient)
{
    // Positions are not cleared, so an unfilled report can be told from a filled one by its number
    // alone.
    for (int k = 0; k < SCANNER_REPORTS; k++)
        *G_ScannerReportNumber(self, k) = SCANNER_NONE;
    int found = 0;
    // s.clientNum is the cursor: the last slot reported. With slots 2, 5, 7 and 9 qualifying and
    // the cursor at 0, one call reports 2, 5, 7 and the next 9, 2, 5, so more than three players
    // take turns.
    int slot = self->s.clientNum;
    // One lap at most, ending on the cursor's own slot, so no player fills two reports of the same
    // call.
    for (int n = 0; n < MAX_CLIENTS && found < SCANNER_REPORTS; n++)
    {
        slot = (slot + 1) % MAX_CLIENTS;
        kboolean loud = kfalse;
        if (!qualifies(self, slot, &loud))
            continue;
        // The qualifying function must have rejected slots without a client, because cl is not
        // tested here.
        const gclient_t* cl = g_entities[slot].client;
        VectorCopy(cl->ps.origin, G_ScannerReportOrigin(self, found));
        *G_ScannerReportNumber(self, found) = slot;
        if (recipient)
        {
            self->s.angles[found] = cl->ps.viewangles[YAW];
            if (loud)
                self->s.powerups |= 1 << found;
        }
        self->s.clientNum = slot;
        found++;
    }
}

static kboolean G_BombCarrierQualifies(gentity_t* self, int slot, kboolean* loud)
{
    (void)loud;
    const gentity_t* ent = &g_entities[slot];
    const gclient_t* cl = ent->client;
    return ent->inuse && cl && cl->sess.sessionTeam == G_ScannerTeam(self) &&
                   cl->pers.connected == CON_CONNECTED && (cl->ps.stats[STAT_XP] & VKRXP_BOMB) &&
                   cl->ps.clientNum == level.vkrBombCarrier && cl->ps.stats[STAT_HEALTH] > 0
               ? ktrue
               : kfalse;
}

static kboolean G_NoneQualifies(gentity_t* self, int slot, kboolean* loud)
{
    (void)self;
    (void)slot;
    (void)loud;
    return kfalse;
}

void Think_UpdateScanner(gentity_t* self)
{
    // Outside GT_KORV_LMS nothing qualifies, and the call just resets the three numbers to
    // SCANNER_NONE.
    G_ScannerReports(
        self, g_gametype.integer == GT_KORV_LMS ? G_BombCarrierQualifies : G_NoneQualifies, kfalse);
    self->nextthink = G_WrapTime(level.time, SCANNER_THINK_MSEC);
}

static kboolean G_RecipientQualifies(gentity_t* self, int slot, kboolean* loud)
{
    const gentity_t* ent = &g_entities[slot];
    const gclient_t* cl = ent->client;
    if (!ent->inuse || !cl || cl->sess.sessionTeam != G_ScannerTeam(self) ||
        cl->pers.connected != CON_CONNECTED || cl->ps.pm_type != PM_NORMAL ||
        (cl->ps.pm_flags & PMF_LIMBO) || cl->ps.stats[STAT_HEALTH] <= 0)
        return kfalse;
    *loud = G_ClientIsLoud(cl);
    // A viewer on the scanner's team gets its living players, loud or not; a viewer on the other
    // team gets the loud ones. The index relies on VKR_ThinkRecipientScanner having checked
    // singleClient.
    const gclient_t* viewer = &level.clients[self->r.singleClient];
    return (viewer->sess.sessionTeam == G_ScannerTeam(self) || *loud) ? ktrue : kfalse;
}

void VKR_ThinkRecipientScanner(gentity_t* self)
{
    // G_ScannerReports only adds loud bits, so last think's bits must go first.
    self->s.powerups = 0;
    self->s.time = level.time;
    int viewerNum = self->r.singleClient;
    const gclient_t* viewer =
        viewerNum >= 0 && viewerNum < MAX_CLIENTS ? &level.clients[viewerNum] : nullptr;
    if (!viewer || viewer->pers.connected != CON_CONNECTED ||
        (viewer->sess.sessionTeam != TEAM_AXIS && viewer->sess.sessionTeam != TEAM_ALLIES))
    {
        self->r.svFlags |= SVF_NOCLIENT;
        for (int k = 0; k < SCANNER_REPORTS; k++)
            *G_ScannerReportNumber(self, k) = SCANNER_NONE;
    }
    else
    {
        self->r.svFlags &= ~SVF_NOCLIENT;
        G_ScannerReports(self, G_RecipientQualifies, ktrue);
    }
    self->nextthink = G_WrapTime(level.time, SCANNER_THINK_MSEC);
}

void SP_info_scanner(gentity_t* ent)
{
    kboolean recipient = vkr_scannerRecipientPackets.integer ? ktrue : kfalse;
    if (recipient && !(ent->r.svFlags & SVF_SINGLECLIENT))
    {
        // With recipient packets on, a scanner not bound to a single client is freed before it is
        // linked or given a think.
        G_FreeEntity(ent);
        return;
    }
    ent->s.clientNum = 0;
    ent->s.eType = ET_SCANNER;
    trap_LinkEntity(ent);
    G_SetOrigin(ent, ent->s.origin);
    // every scanner is sent whatever the view; the single-client flag still keeps one
    // meant for a viewer off the others, and one without it asks the module for each
    // client so that only its team receives it
    ent->r.svFlags |= SVF_BROADCAST;
    if (!(ent->r.svFlags & SVF_SINGLECLIENT))
        ent->r.snapshotCallback = ktrue;
    // The first think comes after a second; later ones follow at SCANNER_THINK_MSEC.
    ent->nextthink = G_WrapTime(level.time, 1000);
    ent->think = recipient ? VKR_ThinkRecipientScanner : Think_UpdateScanner;
}

// A broadcast scanner carries one team's positions: only that team sees it.
int G_ScannerSnapshotCallback(int entityNum, int clientNum)
{
    const gentity_t* ent = &g_entities[entityNum];
    if (ent->r.svFlags & SVF_SINGLECLIENT)
        return 1;
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return 0;
    return level.clients[clientNum].sess.sessionTeam == G_ScannerTeam(ent) ? 1 : 0;
}
