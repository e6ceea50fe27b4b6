// Multiview: the followed players' status unpacked from the snapshot's player state, their
// windows (one main view, the others picture-in-picture), the list of followed players and
// the view operations. The server decides who is followed through a client mask.
#include <cstring>

#include "bg_items.h"
#include "bg_shared_misc.h"
#include "cg_overlays.h"

// Each snapshot's client mask is compared with the last one: a new client opens the main view if
// there is none, a dropped client's window starts to close, and the list in cgMv.mvOverlay is
// rebuilt. A window carries its client in the low byte of mvInfo, so views swap by trading those
// numbers, not by moving windows. CG_mvUpdateClientInfo unpacks a client's status into
// cgMv.clients, and CG_mvTransitionPlayerState reads it from there for the main view. The view
// commands and the cursor work from the list, so it has to be rebuilt after a change to the mask,
// the windows or their clients.
extern vmCvar_t cg_specHelp;

cg_multiview_t cgMv;

#define MV_ANIMATION_MS 100
// Flags in mvInfo sit above the client byte, so code that changes the client must keep the upper
// bits.
#define MV_SELECTED     0x100
#define MV_CLIENT_MASK  0xff

namespace
{
// Rows go by class. The first code is for a client with a window, the second for one without.
const char* const classHighlights[5][2] = {
    {"^1", "^?"}, {"^7", "^9"}, {"^4", "^>"}, {"^2", "^<"}, {"^3", "^="}};

bool followed(int pID)
{
    // The range test also keeps the shift within 32 bits.
    return pID >= 0 && pID < 32 && (cgMv.mvClientList & (1 << pID));
}

int windowClient(const cg_window_t* w)
{
    return w->mvInfo & MV_CLIENT_MASK;
}

// a percentage of a packed field: 0 is none (-1), else (v - 1) of the field's top value
int packedPercent(int v, float top)
{
    // Zero is kept apart so that an absent value differs from an empty one: with a top of 15, v 0
    // gives -1, v 1 gives 0 and v 8 gives 46.
    if (!v)
        return -1;
    return (int)((float)(v - 1) * 100.0f / top);
}

void startClosing(cg_window_t* w)
{
    // Only the state and clock change here. The window stays in use until the drawing code sees
    // the time run out, and a second call restarts the clock.
    w->targetTime = MV_ANIMATION_MS;
    w->time = trap_Milliseconds();
    w->state = CGW_CLOSING;
}

// the charge time of a class for a team of 1 or 2; others have none
int chargeTime(int cls, int team)
{
    if (team < 1 || team > 2)
        return 0;
    switch (cls)
    {
    case 1:
        return cg.medicChargeTime[team - 1];
    case 2:
        return cg.engineerChargeTime[team - 1];
    case 3:
        return cg.ltChargeTime[team - 1];
    case 4:
        return cg.covertopsChargeTime[team - 1];
    default:
        return cg.soldierChargeTime[team - 1];
    }
}
} // namespace

void CG_mvProcessClientList(void)
{
    if (!cg.snap)
        return;
    int mask = cg.snap->ps.powerups[PW_MVCLIENTLIST];
    cg.mvTotalClients = 0;
    for (int i = 0; i < 32; i++)
    {
        int bit = 1 << i;
        bool now = (mask & bit) != 0;
        bool before = (cgMv.mvClientList & bit) != 0;
        if (now && !before)
        {
            cg.mvTotalClients++;
            // Only the first client gets a window by itself; the others are just listed until a
            // view command or a click shows them.
            if (!cgMv.mvCurrentMainview)
                CG_mvCreate(i);
        }
        else if (!now && before)
            CG_mvFree(i);
        else if (now)
            cg.mvTotalClients++;
    }
    // The loop needs the old mask to tell new clients from dropped ones, and the list rebuild
    // needs the new one, so this must stay between them.
    cgMv.mvClientList = mask;
    CG_mvOverlayUpdate();
}

void CG_mvUpdateClientInfo(int pID)
{
    if (!followed(pID) || !cg.snap)
        return;
    const playerState_t* ps = &cg.snap->ps;
    // Clients take pairs of words from index 63 down: client 0 has 63 and 62, client 31 has 1 and
    // 0.
    int id = 63 - 2 * pID;
    int status = ps->ammo[id];
    int gear = ps->ammo[id - 1];
    int clip = ps->ammoclip[id - 1];
    cg_mvClient_t* ci = &cgMv.clients[pID];

    ci->health = status & 0xff;
    ci->hintTime = packedPercent((status >> 8) & 0xf, 15);
    // Heat has no absent value, so 0 to 15 maps straight to 0 to 100 without packedPercent.
    ci->weapHeat = (int)((float)((status >> 12) & 0xf) * 100.0f / 15);
    ci->ammo = gear & 0x3ff;
    ci->weaponState = (gear >> 11) & 0x3;
    ci->fCrewgun = (gear >> 13) & 0x1;
    ci->cursorHint = (gear >> 14) & 0x3;
    ci->ammoclip = clip & 0x1ff;
    ci->chargeTime = packedPercent((clip >> 9) & 0xf, 15);
    ci->sprintTime = packedPercent((clip >> 13) & 0x7, 7);
    cgs.clientinfo[pID].health = ci->health;

    int weapon = cg_entities[pID].currentState.weapon;
    bool grenade = weapon == VKR_WP_G1 || weapon == VKR_WP_G3;
    if (ci->health)
    {
        if (ci->weaponState != ci->weaponState_last)
        {
            ci->weaponState_last = ci->weaponState;
            // Set only when the state changes, so repeated calls in the same state let the 4000 ms
            // run down instead of starting them again.
            ci->grenadeTimeStart =
                (ci->weaponState == 2 && grenade) ? CG_TimeAfter(cg.time, 4000) : 0;
        }
        int left = CG_TimeSince(ci->grenadeTimeStart, cg.time);
        ci->grenadeTimeLeft = (ci->weaponState == 2 && grenade && left > 0) ? left : 0;
    }
    else
    {
        ci->weaponState = 0;
        if (ci->weaponState_last)
        {
            // With the remembered state cleared, the first non-zero state after health returns
            // counts as a change.
            ci->weaponState_last = 0;
            ci->grenadeTimeStart = 0;
        }
        ci->grenadeTimeLeft = 0;
    }
}

void CG_mvTransitionPlayerState(playerState_t* ps)
{
    if (!cgMv.mvCurrentMainview)
        return;
    int c = windowClient(cgMv.mvCurrentMainview);
    // The client byte can hold up to 255, but only 32 clients can be followed.
    if (c >= 32)
        return;
    const cg_mvClient_t* ci = &cgMv.clients[c];
    centity_t* cent = &cg_entities[c];

    // Copied before eType is forced below, so the predicted entity keeps the type it was sent
    // with.
    cg.predictedPlayerEntity.currentState = cent->currentState;
    ps->clientNum = c;
    ps->weapon = cent->currentState.weapon;
    cg.weaponSelect = cent->currentState.weapon;
    cent->currentState.eType = ET_PLAYER;
    ps->eFlags = cent->currentState.eFlags;
    cg.predictedPlayerState.eFlags = cent->currentState.eFlags;
    cg.zoomedBinoc = ((cent->currentState.eFlags & 0x40000) && ci->health > 0) ? ktrue : kfalse;

    int cls = cent->currentState.teamNum;
    int team = cgs.clientinfo[c].team;
    // The charge is turned into a start time in the past: with m 30000 and a charge of 46 percent,
    // classWeaponTime becomes cg.time - 13800.
    int m = chargeTime(cls, team);
    ps->curWeapHeat = (int)((float)ci->weapHeat * 2.55f);
    // the server's class charge time can be any int: worked out wide, held to the range
    ps->classWeaponTime =
        ci->chargeTime < 0
            ? -1
            : VKR_HoldToInt((long long)cg.time - (long long)m * ci->chargeTime / 100);
    // Percent goes to a scale of 255, so 46 gives 117. An absent hint time counts as 0 here.
    ps->serverCursorHintVal = ci->hintTime < 0 ? 0 : ci->hintTime * 255 / 100;
    ps->serverCursorHint = BG_simpleHintsExpand(ci->cursorHint, cls == 2 ? ci->hintTime : -1);

    ps->stats[STAT_PLAYER_CLASS] = cls;
    ps->stats[STAT_HEALTH] = ci->health;
    ps->grenadeTimeLeft = ci->grenadeTimeLeft;
    // Only the held weapon's slots are written; the rest of ps->ammo and ps->ammoclip stays as it
    // was.
    int ammoIndex = BG_FindAmmoForWeapon(ps->weapon);
    int clipIndex = BG_FindClipForWeapon(ps->weapon);
    if (ammoIndex >= 0 && ammoIndex < MAX_WEAPONS)
        ps->ammo[ammoIndex] = ci->ammo;
    if (clipIndex >= 0 && clipIndex < MAX_WEAPONS)
        ps->ammoclip[clipIndex] = ci->ammoclip;
    ps->persistant[PERS_SCORE] = cgScores.clients[c].score;
    ps->persistant[PERS_TEAM] = team;
    VectorCopy(cent->lerpOrigin, ps->origin);
    VectorCopy(cent->lerpAngles, ps->viewangles);
}

cg_window_t* CG_mvCreate(int pID)
{
    // A window that is still closing counts as located, so its client can't get a second one until
    // it is freed.
    if (pID < 0 || pID >= 32 || CG_mvClientLocate(pID))
        return nullptr;
    cg_window_t* w = CG_windowAlloc(CGW_MULTIVIEW, MV_ANIMATION_MS);
    if (!w)
        return nullptr;
    w->id = 0;
    w->mvInfo = pID | MV_SELECTED;
    // The first view fills the screen and is open at once. Later ones start small, spread by
    // client number so that they don't cover each other fully: client 3 goes to 66, 315.
    if (cgMv.mv_cnt == 0)
    {
        w->x = 0;
        w->y = 0;
        w->w = 640;
        w->h = 480;
        w->state = CGW_OPEN;
        cgMv.mvCurrentMainview = w;
        cgMv.mvCurrentActive = w;
        if (cg_specHelp.integer > 0 && !cg.demoPlayback)
            CG_ShowHelp_On(&cgInput.spechelpWindow);
    }
    else
    {
        w->x = (float)(pID * 12 + 30);
        w->y = (float)(pID * 5 + 300);
        w->w = 128;
        w->h = 96;
        w->state = CGW_OPENING;
    }
    w->targetTime = MV_ANIMATION_MS;
    w->time = trap_Milliseconds();
    cgMv.mv_cnt++;
    return w;
}

void CG_mvFree(int pID)
{
    if (cg_window_t* w = CG_mvClientLocate(pID))
        startClosing(w);
}

cg_window_t* CG_mvClientLocate(int pID)
{
    cg_windowHandler_t* wh = &cgWindows.winHandler;
    for (int i = 0; i < wh->numActiveWindows; i++)
    {
        cg_window_t* w = &wh->window[wh->activeWindows[i]];
        if (w->inuse && (w->effects & CGW_MULTIVIEW) && windowClient(w) == pID)
            return w;
    }
    return nullptr;
}

int CG_mvMergedClientLocate(int pID)
{
    // Searches the list rather than the windows, so a followed client without a window is found
    // too.
    for (int i = 0; i < cg.mvTotalClients && i < 32; i++)
        if (cgMv.mvOverlay[i].pID == pID)
            return 1;
    return 0;
}

cg_window_t* CG_mvCurrent(void)
{
    cg_windowHandler_t* wh = &cgWindows.winHandler;
    for (int i = 0; i < wh->numActiveWindows; i++)
    {
        cg_window_t* w = &wh->window[wh->activeWindows[i]];
        // CG_mvCreate sets this bit on each new window, so several can carry it; the first in the
        // active list wins.
        if (w->inuse && (w->effects & CGW_MULTIVIEW) && (w->mvInfo & MV_SELECTED))
            return w;
    }
    return nullptr;
}

void CG_mvOverlayClientUpdate(int pID, int index)
{
    if (index < 0 || index >= 32 || pID < 0 || pID >= MAX_CLIENTS)
        return;
    cg_mvinfo_t* o = &cgMv.mvOverlay[index];
    o->pID = pID;
    o->classID = cg_entities[pID].currentState.teamNum;
    // A class out of range borrows the colours of row 0, while classID keeps the real value for
    // CG_mvOverlayDisplay to compare.
    int cls = o->classID >= 0 && o->classID < 5 ? o->classID : 0;
    o->w = CG_mvClientLocate(pID);
    if (o->w)
        Com_sprintf(o->info, sizeof(o->info), "%s%s%2d", classHighlights[cls][0],
                    o->w == cgMv.mvCurrentMainview ? "*" : "", pID);
    else
        Com_sprintf(o->info, sizeof(o->info), "%s%2d", classHighlights[cls][1], pID);
    // 10 units a character, the size at which CG_mvOverlayDisplay draws this text.
    o->width = CG_DrawStrlen(o->info) * 10;
}

void CG_mvOverlayUpdate(void)
{
    int index = 0;
    // Entries are filled without gaps in client order: clients 1, 2 and 4 land in entries 0, 1 and
    // 2. Entries past mvTotalClients keep old data, so readers must stop at that count.
    for (int i = 0; i < 32 && index < cg.mvTotalClients; i++)
        if (cgMv.mvClientList & (1 << i))
            CG_mvOverlayClientUpdate(i, index++);
}

void CG_mvShowView_f(void)
{
    for (int i = 0; i < cg.mvTotalClients && i < 32; i++)
    {
        cg_mvinfo_t* o = &cgMv.mvOverlay[i];
        if (o->fActive && !o->w)
        {
            CG_mvCreate(o->pID);
            CG_mvOverlayUpdate();
            return;
        }
    }
}

void CG_mvHideView_f(void)
{
    cg_window_t* w = cgMv.mvCurrentActive;
    if (w && w != cgMv.mvCurrentMainview)
        startClosing(w);
}

void CG_mvToggleView_f(void)
{
    for (int i = 0; i < cg.mvTotalClients && i < 32; i++)
    {
        cg_mvinfo_t* o = &cgMv.mvOverlay[i];
        if (!o->fActive)
            continue;
        if (o->w)
            CG_mvHideView_f();
        else
        {
            CG_mvCreate(o->pID);
            CG_mvOverlayUpdate();
        }
        return;
    }
}

void CG_mvMainviewSwap(cg_window_t* av)
{
    cg_window_t* main = cgMv.mvCurrentMainview;
    if (!av || !main || av == main)
        return;
    // Saved first because the next line overwrites it. Position, size and flags stay with their
    // windows: with main on 3 and av on 7, main then shows 7.
    int mainClient = windowClient(main);
    main->mvInfo = (main->mvInfo & ~MV_CLIENT_MASK) | windowClient(av);
    av->mvInfo = (av->mvInfo & ~MV_CLIENT_MASK) | mainClient;
    CG_mvOverlayUpdate();
}

void CG_mvSwapViews_f(void)
{
    if (cgMv.mv_cnt >= 2)
        CG_mvMainviewSwap(cgMv.mvCurrentActive);
}

// the view that takes over from a closing main view: a followed client without a window
// moves into the main view, else another window swaps with it and is the one to close
cg_window_t* CG_mvFindNonMainview(void)
{
    cg_window_t* main = cgMv.mvCurrentMainview;
    if (!main)
        return nullptr;
    for (int i = 0; i < cg.mvTotalClients && i < 32; i++)
    {
        // A null w marks a client without a window, so the list has to match the windows before
        // this runs.
        if (!cgMv.mvOverlay[i].w)
        {
            main->mvInfo = (main->mvInfo & ~MV_CLIENT_MASK) | cgMv.mvOverlay[i].pID;
            CG_mvOverlayUpdate();
            return main;
        }
    }
    cg_windowHandler_t* wh = &cgWindows.winHandler;
    for (int i = 0; i < wh->numActiveWindows; i++)
    {
        cg_window_t* w = &wh->window[wh->activeWindows[i]];
        if (w->inuse && (w->effects & CGW_MULTIVIEW) && w != main)
        {
            // If main held the dropped client 3 and w held 7, main now shows 7 and w holds 3,
            // ready to be freed.
            CG_mvMainviewSwap(w);
            return w;
        }
    }
    return main;
}

void CG_mvNew_f(void)
{
    if (cg.demoPlayback || trap_Argc() < 2)
        return;
    int pID = CG_findClientNum(CG_Argv(1));
    // followed is also false for numbers out of range, so the range needs its own test. No window
    // is made here; that waits for the mask in a snapshot.
    if (pID >= 0 && pID < 32 && !followed(pID))
        trap_SendClientCommand(va("mvadd %d\n", pID));
}

void CG_mvDelete_f(void)
{
    if (cg.demoPlayback)
        return;
    int pID = -1;
    if (trap_Argc() > 1)
        pID = CG_findClientNum(CG_Argv(1));
    else if (cgMv.mvCurrentActive)
        pID = windowClient(cgMv.mvCurrentActive);
    // With no argument and no active view pID is still -1, which followed turns down.
    if (followed(pID))
        trap_SendClientCommand(va("mvdel %d\n", pID));
}

void CG_mvToggleAll_f(void)
{
    if (cg.demoPlayback)
        return;
    trap_SendClientCommand(cg.mvTotalClients > 0 ? "mvnone\n" : "mvall\n");
}
