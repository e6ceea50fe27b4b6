// Entity allocation, events, placement, searches and target firing.
#include <cstdlib>
#include <cstring>

#include "g_local.h"

// Gives the game server its common entity work: slots are handed out and cleared for reuse, events
// are put where clients will see them, entities are found by name, and targets are fired. G_Spawn
// and G_FreeEntity share a contract, since the first fills in a few fields and counts on the
// second having zeroed the rest, while freetime and freedWithEvents decide how soon a slot comes
// back. G_AddEvent queues a player's surplus events, and G_PassWaitingEvent must run at the
// player's frame end to let them out. Target searches compare a stored hash before the string, so
// names should be set through G_SetTargetName. G_SetEntState switches an entity between hidden,
// under construction and default, saving and restoring its collision contents on the way.
#define FIRST_NORMAL_ENTITY   MAX_CLIENTS
#define MAX_PICKTARGETS       32
#define DAMAGE_NO_PROTECTION  0x20
#define OBJECTIVE_HIDDEN_FLAG 0x100

// A free slot may be reused when it was freed early in the level or a second ago;
// clients may still hold the old entity for a moment. One whose entity raised events always
// waits its second: a client that missed the snapshot without it would take a new entity
// there for the old one going on, and miss the new one's events.
static kboolean G_SlotReusable(const gentity_t* e)
{
    // Times are in milliseconds. With a level start of 5000, a slot freed at 6500 without events
    // is free again at once, as 1500 is within 2000; one freed at 9000 waits until 10000.
    return (!e->freedWithEvents && G_WrapTimeSince(e->freetime, level.startTime) <= 2000) ||
                   G_WrapTimeSince(level.time, e->freetime) >= 1000
               ? ktrue
               : kfalse;
}

// Sets a handful of fields and leaves the others as they are, so a reused slot depends on the
// memset in G_FreeEntity.
void G_InitGentity(gentity_t* e)
{
    e->inuse = ktrue;
    e->classname = (char*)"noclass";
    e->s.number = (int)(e - g_entities);
    e->nextthink = 0;
    e->free = nullptr;
    // Zero would name the first client as owner, so the empty value has to be written out.
    e->r.ownerNum = ENTITYNUM_NONE;
    e->goalPriority[0] = 0;
    e->goalPriority[1] = 0;
    e->aiInactive = -1;
    e->scriptStatus.scriptEventIndex = -1;
    // Counts the uses of this slot. G_FreeEntity carries the number across its memset, so a kept
    // entity number plus count can show that the slot has changed hands.
    e->spawnCount++;
    e->spawnTime = level.time;
    Bot_Queue_EntityCreated(e);
}

// Tries three sources in turn: a slot whose wait is over, a new slot at the end of the list, then
// a free slot still inside its wait. Client slots are skipped throughout. The result is never
// null, because running out ends in G_Error.
gentity_t* G_Spawn(void)
{
    gentity_t* e = nullptr;
    int n = level.num_entities;

    for (int i = FIRST_NORMAL_ENTITY; i < n; i++)
    {
        if (!g_entities[i].inuse && G_SlotReusable(&g_entities[i]))
        {
            e = &g_entities[i];
            break;
        }
    }

    if (!e && n != ENTITYNUM_MAX_NORMAL)
    {
        e = &g_entities[n];
        level.num_entities = n + 1;
        // The engine keeps its own entity count, so it must hear of the larger one before the new
        // entity is used.
        trap_LocateGameData(level.gentities, level.num_entities, sizeof(gentity_t),
                            &level.clients[0].ps, sizeof(gclient_t));
    }

    if (!e)
    {
        // The list is at its limit, so the reuse wait is given up here: a client briefly mixing up
        // two entities is better than ending the game.
        for (int i = FIRST_NORMAL_ENTITY; i < ENTITYNUM_MAX_NORMAL; i++)
        {
            if (!g_entities[i].inuse)
            {
                e = &g_entities[i];
                break;
            }
        }
    }

    if (!e)
    {
        // Lists what fills the slots before the error, so that the log shows which kind of entity
        // used them up.
        for (int i = 0; i < MAX_GENTITIES; i++)
            G_Printf("%4i: %s\n", i, g_entities[i].classname ? g_entities[i].classname : "");
        G_Error("G_Spawn: no free entities");
    }

    G_InitGentity(e);
    return e;
}

// Looks for a hole below level.num_entities. Room to lengthen the list is not counted, and neither
// is the reuse wait.
kboolean G_EntitiesFree(void)
{
    for (int i = FIRST_NORMAL_ENTITY; i < level.num_entities; i++)
        if (!g_entities[i].inuse)
            return ktrue;
    return kfalse;
}

// Ends an entity's life in a fixed order: its own callback runs while the fields are still intact,
// then it leaves the world, and only then is the memory cleared. A neverFree entity is unlinked
// but keeps its slot and its data.
void G_FreeEntity(gentity_t* ed)
{
    if (ed->free)
        ed->free(ed);

    trap_UnlinkEntity(ed);

    if (ed->neverFree)
        return;

    Bot_Event_EntityDeleted(ed);

    int spawnCount = ed->spawnCount;
    // Must be worked out before the memset wipes the three fields it reads. G_SlotReusable uses
    // the answer to refuse the early reuse at level start.
    kboolean raisedEvents =
        ed->eventTime || ed->s.eventSequence || ed->freeAfterEvent ? ktrue : kfalse;
    memset(ed, 0, sizeof(*ed));
    ed->spawnCount = spawnCount;
    ed->freedWithEvents = raisedEvents;
    ed->classname = (char*)"freed";
    ed->inuse = kfalse;
    ed->freetime = level.time;
}

// Makes a short-lived entity whose type itself is the event, ET_EVENTS plus the event number.
// freeAfterEvent marks it for removal later, so a caller may add parameters to the result but
// should not keep the pointer.
gentity_t* G_TempEntity(const vec3_t origin, int event)
{
    gentity_t* e = G_Spawn();
    e->s.eType = ET_EVENTS + event;
    e->classname = (char*)"tempEntity";
    e->eventTime = level.time;
    e->r.eventTime = level.time;
    e->freeAfterEvent = ktrue;

    vec3_t snapped;
    for (int i = 0; i < 3; i++)
        snapped[i] = (float)VKR_TruncateNativeInteger((kext_t)origin[i]);
    // Has to come before the link, which files the entity in the world by its current origin. A
    // coordinate of 12.7 arrives here as 12.
    G_SetOrigin(e, snapped);

    trap_LinkEntity(e);
    return e;
}

// the player's external event; the toggle bits tell a repeat apart
static void G_SetExternalEvent(gclient_t* client, int event, int eventParm)
{
    playerState_t* ps = &client->ps;
    // Steps a small counter kept in the bits above the event number. The same event raised twice
    // in a row thus gives two different values, and the client sees a change.
    int bits = (ps->externalEvent + EV_EVENT_BIT1) & EV_EVENT_BITS;
    ps->externalEvent = event | bits;
    ps->externalEventParm = eventParm;
    ps->externalEventTime = level.time;
    // Starts the count afresh, so the new event gets its own two snapshots before
    // G_ExternalEventShown lets another replace it.
    client->waiting.externalEventFrames = 0;
}

// An external event may give way once two frames' snapshots carried it: a single lost
// snapshot then never hides it from its player.
static kboolean G_ExternalEventShown(const gclient_t* client)
{
    // No event at all counts as shown, so a first event goes out without waiting.
    return !client->ps.externalEvent || client->waiting.externalEventFrames >= 2 ? ktrue : kfalse;
}

static void G_DropFirstWaitingEvent(gclient_t* client)
{
    // Lowered first, so that it is also the number of entries to move: with three waiting, two
    // slide down. Callers make sure that at least one is waiting, since a count below zero would
    // turn into a huge size.
    client->waiting.count--;
    memmove(client->waiting.events, client->waiting.events + 1,
            sizeof(int) * (size_t)client->waiting.count);
    memmove(client->waiting.eventParms, client->waiting.eventParms + 1,
            sizeof(int) * (size_t)client->waiting.count);
}

// in the order raised; when more are waiting than the ring holds, the oldest gives way
static void G_WaitForExternalEvent(gclient_t* client, int event, int eventParm)
{
    // Making room first keeps the write below inside the arrays, at index MAX_PS_EVENTS - 1 at the
    // latest.
    if (client->waiting.count == MAX_PS_EVENTS)
    {
        G_DropFirstWaitingEvent(client);
    }
    client->waiting.events[client->waiting.count] = event;
    client->waiting.eventParms[client->waiting.count] = eventParm;
    client->waiting.count++;
}

// At a player's frame end, before his snapshot: the next waiting event becomes his external
// event once the one it shows has been through two snapshots.
void G_PassWaitingEvent(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (client->waiting.count > 0 && G_ExternalEventShown(client))
    {
        G_SetExternalEvent(client, client->waiting.events[0], client->waiting.eventParms[0]);
        G_DropFirstWaitingEvent(client);
        // the event's time keeps it from being cleared as an old one
        ent->eventTime = level.time;
        ent->r.eventTime = level.time;
    }
    // Runs after the hand-over, so an event passed on in this call already counts the coming
    // snapshot. An event set during frame 10 reaches one at the end of that frame and two at the
    // end of frame 11; the end of frame 12 may replace it.
    if (client->ps.externalEvent && client->waiting.externalEventFrames < 2)
        client->waiting.externalEventFrames++;
}

// the entity's own ring, which every client watching the entity replays
static void G_AddEntityRingEvent(gentity_t* ent, int event, int eventParm)
{
    // The sequence number only grows and its low bits pick the slot, which needs MAX_EVENTS to be
    // a power of two. In a ring of four, sequence 5 lands in slot 1.
    int slot = ent->s.eventSequence & (MAX_EVENTS - 1);
    ent->s.events[slot] = event;
    ent->s.eventParms[slot] = eventParm;
    ent->s.eventSequence++;
}

// Raises an event that the server decides on, for players and other entities alike. Movement
// events that the client predicts belong in G_AddPredictableEvent instead.
void G_AddEvent(gentity_t* ent, int event, int eventParm)
{
    // Zero stands for no event in the external event field, so it cannot be raised as one.
    if (!event)
    {
        G_Printf("G_AddEvent: zero event added for entity %i\n", ent->s.number);
        return;
    }

    if (ent->client)
    {
        // The player's own ring holds only what his movement predicts: an event the server
        // adds goes to him as the external event and to the others through his entity's ring.
        if (G_ExternalEventShown(ent->client))
            G_SetExternalEvent(ent->client, event, eventParm);
        else
            G_WaitForExternalEvent(ent->client, event, eventParm);
        G_AddEntityRingEvent(ent, event, eventParm);
    }
    else
    {
        // the single event marks the entity as having raised one lately: a client that sees
        // the entity for the first time replays its newest event only while it is set
        ent->s.event = event | ((ent->s.eventSequence & (MAX_EVENTS - 1)) << 8);
        // Must follow the line above, because it advances the sequence from which that line took
        // its slot number.
        G_AddEntityRingEvent(ent, event, eventParm);
    }
    ent->eventTime = level.time;
    ent->r.eventTime = level.time;
}

// Writes to the player state's ring alone and leaves the entity's event time untouched. Entities
// without a client are ignored silently.
void G_AddPredictableEvent(gentity_t* ent, int event, int eventParm)
{
    if (!ent->client)
        return;
    BG_AddPredictableEventToPlayerstate(event, eventParm, &ent->client->ps);
}

// Plays the sound from a temporary entity at this spot, so it does not take up a place in the
// entity's own event ring and does not depend on the entity living on.
void G_Sound(gentity_t* ent, int soundIndex)
{
    gentity_t* te = G_TempEntity(ent->r.currentOrigin, EV_GENERAL_SOUND);
    te->s.eventParm = soundIndex;
}

void G_AnimScriptSound(int soundIndex, const vec3_t org, int client)
{
    (void)org;
    // Client numbers double as entity indexes, so the range is checked before the array is
    // touched.
    if (client < 0 || client >= MAX_CLIENTS)
        return;
    gentity_t* ent = &g_entities[client];
    // a sound of the player's movement is one of its events: his client predicts it into the
    // same slot of his ring, and reads it from there when it does not predict; the others
    // get it when the ring is copied to his entity
    if (ent->client && ent->client->predictedMove)
    {
        G_AddPredictableEvent(ent, EV_GENERAL_SOUND, soundIndex);
        return;
    }
    G_AddEvent(ent, EV_GENERAL_SOUND, soundIndex);
}

// Creates a message entity with no position of its own. The caller gets it back to fill in further
// details before the next snapshot.
gentity_t* G_PopupMessage(popupMessageType_t type)
{
    gentity_t* e = G_Spawn();
    e->s.eType = ET_EVENTS + EV_POPUPMESSAGE;
    e->classname = (char*)"messageent";
    e->eventTime = level.time;
    e->r.eventTime = level.time;
    e->freeAfterEvent = ktrue;
    // Broadcast sends it to clients wherever they are; without this, its missing position would
    // decide who sees it.
    e->r.svFlags = SVF_BROADCAST;
    e->s.effect1Time = type;
    trap_LinkEntity(e);
    return e;
}

// With this type the trajectory yields its base at whatever time it is evaluated, so an older
// movement must have its delta and times cleared as well.
static void G_SetStationary(trajectory_t* tr, const vec3_t base)
{
    tr->trType = TR_STATIONARY;
    tr->trTime = 0;
    tr->trDuration = 0;
    VectorCopy(base, tr->trBase);
    VectorClear(tr->trDelta);
}

// Keeps up to three copies of the position in step: the trajectory sent to clients, the current
// origin used by the server, and the player state's origin. It does not relink, so a caller moving
// a linked entity has to do that.
void G_SetOrigin(gentity_t* ent, const vec3_t origin)
{
    G_SetStationary(&ent->s.pos, origin);
    VectorCopy(origin, ent->r.currentOrigin);
    if (ent->client)
        VectorCopy(origin, ent->client->ps.origin);
}

void G_SetAngle(gentity_t* ent, const vec3_t angle)
{
    G_SetStationary(&ent->s.apos, angle);
    VectorCopy(angle, ent->r.currentAngles);
}

// Turns editor angles into a direction. A yaw of -1 means straight up and -2 straight down, so (0,
// -1, 0) gives (0, 0, 1), while (0, 90, 0) goes through AngleVectors and gives roughly (0, 1, 0).
void G_SetMovedir(vec3_t angles, vec3_t movedir)
{
    static const vec3_t VEC_UP = {0, -1, 0};
    static const vec3_t MOVEDIR_UP = {0, 0, 1};
    static const vec3_t VEC_DOWN = {0, -2, 0};
    static const vec3_t MOVEDIR_DOWN = {0, 0, -1};

    if (VectorCompare(angles, VEC_UP))
        VectorCopy(MOVEDIR_UP, movedir);
    else if (VectorCompare(angles, VEC_DOWN))
        VectorCopy(MOVEDIR_DOWN, movedir);
    else
        AngleVectors(angles, movedir, nullptr, nullptr);
    // The angles were only a way to write down a direction. Left in place they would also turn the
    // entity's model, so the caller's vector is emptied once it has been read.
    VectorClear(angles);
}

// The direction vectors of the view angles a player was last asked about: the cursor hints,
// the bots' queries and their senses ask about the same view angles several times over a
// frame or two, and the vectors depend on the angles alone (compared bit for bit).
typedef struct
{
    vec3_t angles;
    vec3_t forward, right, up;
    // The table starts zeroed, so a player looking along angles 0, 0, 0 would match an entry that
    // was never filled. This flag rules that out.
    kboolean valid;
} viewVectorsMemo_t;

static viewVectorsMemo_t s_ViewVectors[MAX_CLIENTS];

// AngleVectors of the player's view angles
void G_ClientViewVectors(const gentity_t* ent, vec3_t forward, vec3_t right, vec3_t up)
{
    const float* angles = ent->client->ps.viewangles;
    const int slot = (int)(ent - g_entities);
    // The table has room for client slots only; an entity elsewhere has its vectors computed
    // directly.
    if (slot < 0 || slot >= MAX_CLIENTS)
    {
        AngleVectors(angles, forward, right, up);
        return;
    }
    viewVectorsMemo_t* memo = &s_ViewVectors[slot];
    if (!memo->valid || memcmp(memo->angles, angles, sizeof(vec3_t)) != 0)
    {
        VectorCopy(angles, memo->angles);
        // Fills all three vectors even if the caller wants one, since the next call with these
        // angles may ask for another.
        AngleVectors(angles, memo->forward, memo->right, memo->up);
        memo->valid = ktrue;
    }
    if (forward)
        VectorCopy(memo->forward, forward);
    if (right)
        VectorCopy(memo->right, right);
    if (up)
        VectorCopy(memo->up, up);
}

// Tells whether other lies in the half-space ahead of self. Exactly sideways, or at the same spot,
// the product is zero and the answer is kfalse.
kboolean infront(gentity_t* self, gentity_t* other)
{
    vec3_t forward, toOther;
    AngleVectors(self->s.angles, forward, nullptr, nullptr);
    VectorSubtract(other->r.currentOrigin, self->r.currentOrigin, toOther);
    VectorNormalize(toOther);
    return DotProduct(toOther, forward) > 0 ? ktrue : kfalse;
}

// Walks the entities by a string field given as a byte offset into gentity_t. Pass null to begin
// and the last result to go on, until null comes back. Case is ignored.
gentity_t* G_Find(gentity_t* from, int fieldofs, const char* match)
{
    gentity_t* e = from ? from + 1 : g_entities;
    for (; e < &g_entities[level.num_entities]; e++)
    {
        if (!e->inuse)
            continue;
        const char* s = *(const char* const*)((const unsigned char*)e + fieldofs);
        if (s && !K_stricmp(s, match))
            return e;
    }
    return nullptr;
}

// Keeps the pointer and not a copy, so the text must outlive the entity's use of it. Name and hash
// are set together because the searches need both to match. An empty name changes only the hash.
void G_SetTargetName(gentity_t* ent, char* name)
{
    if (name && name[0])
    {
        ent->targetname = name;
        ent->targetnamehash = BG_StringHashValue(name);
    }
    else
    {
        ent->targetnamehash = -1;
    }
}

// The number rejects most entities cheaply; the string comparison then settles names that share a
// hash.
static kboolean G_TargetnameMatches(const gentity_t* e, const char* match, int hash)
{
    return e->targetnamehash == hash && e->targetname && !K_stricmp(e->targetname, match);
}

// The hash must be BG_StringHashValue of the same match string. Taking it as an argument lets a
// caller that loops over many results compute it once.
gentity_t* G_FindByTargetnameFast(gentity_t* from, const char* match, int hash)
{
    gentity_t* e = from ? from + 1 : g_entities;
    for (; e < &g_entities[level.num_entities]; e++)
        if (e->inuse && G_TargetnameMatches(e, match, hash))
            return e;
    return nullptr;
}

gentity_t* G_FindByTargetname(gentity_t* from, const char* match)
{
    return G_FindByTargetnameFast(from, match, BG_StringHashValue(match));
}

// Chooses at random among the first MAX_PICKTARGETS matches; further ones are not considered.
gentity_t* G_PickTarget(const char* targetname)
{
    if (!targetname)
        return nullptr;

    gentity_t* choices[MAX_PICKTARGETS];
    int count = 0;
    int hash = BG_StringHashValue(targetname);
    for (gentity_t* e = g_entities; e < &g_entities[level.num_entities] && count < MAX_PICKTARGETS;
         e++)
        if (e->inuse && G_TargetnameMatches(e, targetname, hash))
            choices[count++] = e;

    // Also keeps the modulo below from dividing by zero.
    if (!count)
    {
        G_Printf("G_PickTarget: target %s not found\n", targetname);
        return nullptr;
    }
    return choices[rand() % count];
}

// Reads allowteams as bits: 1 admits Axis, 2 Allies, and 4 lets a disguised player pass as the
// other side. With a value of 5, Axis players pass and an Allied player passes only in disguise.
// No activator, no restriction, a non-player or a spectator passes too.
kboolean G_AllowTeamsAllowed(gentity_t* ent, gentity_t* activator)
{
    if (!activator || !ent->allowteams || !activator->client)
        return ktrue;

    int team = activator->client->sess.sessionTeam;
    if (team == TEAM_SPECTATOR)
        return ktrue;
    if ((team == TEAM_AXIS && (ent->allowteams & 1)) ||
        (team == TEAM_ALLIES && (ent->allowteams & 2)))
        return ktrue;

    if ((ent->allowteams & 4) && activator->client->ps.powerups[PW_OPS_DISGUISED])
    {
        if ((team == TEAM_AXIS && (ent->allowteams & 2)) ||
            (team == TEAM_ALLIES && (ent->allowteams & 1)))
            return ktrue;
    }
    return kfalse;
}

void G_UseEntity(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    if (G_AllowTeamsAllowed(ent, activator) && ent->use)
        ent->use(ent, other, activator);
}

// Fires each entity whose targetname matches ent's target. With no activator the team restriction
// is skipped.
void G_UseTargets(gentity_t* ent, gentity_t* activator)
{
    if (!ent || !ent->target)
        return;

    int hash = BG_StringHashValue(ent->target);
    for (gentity_t* t = g_entities; t < &g_entities[level.num_entities]; t++)
    {
        if (!t->inuse || !G_TargetnameMatches(t, ent->target, hash))
            continue;

        if (t == ent)
        {
            G_Printf("WARNING: Entity used itself.\n");
        }
        else if (t->use)
        {
            // Hands two flag bits of the firing entity on to the target before its use function
            // can look at them. They are added here and not taken away again.
            t->flags |= ent->flags & (0x40000 | 0x40);
            if (activator)
            {
                if (!K_stricmp(t->classname, "func_door") ||
                    !K_stricmp(t->classname, "func_door_rotating"))
                    G_TryDoor(t, ent, activator);
                else if (G_AllowTeamsAllowed(t, activator))
                    t->use(t, ent, activator);
            }
            else
            {
                t->use(t, ent, nullptr);
            }
        }

        // A use function may have freed the firing entity. Its target string is then gone, so the
        // loop must not go round again.
        if (!ent->inuse)
        {
            G_Printf("entity was removed while using targets\n");
            return;
        }
    }
}

// Kills the players standing where this one is about to appear. The box is built from the player
// state's origin, so that has to be set beforehand.
void G_KillBox(gentity_t* ent)
{
    if (!ent->client)
        return;
    vec3_t mins, maxs;
    VectorAdd(ent->client->ps.origin, ent->r.mins, mins);
    VectorAdd(ent->client->ps.origin, ent->r.maxs, maxs);

    int touch[MAX_GENTITIES];
    int num = trap_EntitiesInBox(mins, maxs, touch, MAX_GENTITIES);
    for (int i = 0; i < num; i++)
    {
        gentity_t* hit = &g_entities[touch[i]];
        if (!hit->client || !hit->r.linked)
            continue;
        G_Damage(hit, ent, ent, nullptr, nullptr, 100000, DAMAGE_NO_PROTECTION, MOD_TELEFRAG);
    }
}

void G_ProcessTagConnect(gentity_t* ent, kboolean clearAngles)
{
    if (!ent->tagName[0])
        G_Error("G_ProcessTagConnect: NULL ent->tagName\n");
    if (!ent->tagParent)
        G_Error("G_ProcessTagConnect: NULL ent->tagParent\n");

    // Clients learn of the attachment through a string holding child number, parent number and tag
    // name, for example "70 12 tag_x". Asking with ktrue adds it to the table if it is not yet
    // there.
    G_FindConfigstringIndex(va("%i %i %s", ent->s.number, ent->tagParent->s.number, ent->tagName),
                            CS_TAGCONNECTS, MAX_TAGCONNECTS, ktrue);

    ent->s.eFlags |= EFL_TAG_CONNECTED;
    if (ent->client)
    {
        ent->client->ps.eFlags |= EFL_TAG_CONNECTED;
        ent->client->ps.eFlags &= ~(EFL_PRONE | EFL_PRONE_MOVING);
        ent->s.eFlags &= ~(EFL_PRONE | EFL_PRONE_MOVING);
    }

    if (clearAngles)
    {
        VectorClear(ent->s.angles);
        G_SetStationary(&ent->s.apos, vec3_origin);
        // Comes after G_SetStationary, which resets the time to zero.
        ent->s.apos.trTime = level.time;
        VectorClear(ent->r.currentAngles);
    }
}

// An objective marker shows whether it is hidden through key "t" of its string.
static void G_PublishObjectiveFlags(gentity_t* ent)
{
    char cs[MAX_STRING_CHARS];
    // The marker's string index lives in count and its flag bits in count2. Reading the string
    // back first preserves its other keys.
    trap_GetConfigstring(ent->count, cs, sizeof(cs));
    Info_SetValueForKey(cs, "t", va("%i", ent->count2));
    trap_SetConfigstring(ent->count, cs);
}

static void G_RemoveCommandMapMarker(gentity_t* ent)
{
    for (int team = 0; team < 2; team++)
    {
        mapEntityData_Team_t* list = G_TeamMapDataList(team);
        mapEntityData_t* mEnt = G_FindMapEntityData(list, ent->s.number);
        if (mEnt)
            G_FreeMapEntityData(list, mEnt);
    }
}

// Back to the default state: whatever now stands inside the entity is crushed,
// returned or removed.
static void G_ClearEntityBlockers(gentity_t* ent)
{
    int entityList[MAX_GENTITIES];
    int count = trap_EntitiesInBox(ent->r.absmin, ent->r.absmax, entityList, MAX_GENTITIES);
    for (int i = 0; i < count; i++)
    {
        gentity_t* check = &g_entities[entityList[i]];
        // The range test leans on the order of the entity type enum; types placed between
        // ET_PLAYER and ET_MISSILE become candidates as well.
        kboolean candidate =
            (check->s.eType >= ET_PLAYER && check->s.eType <= ET_MISSILE) || check->physicsObject;
        // The query above only compares bounding boxes. This asks what the candidate is really
        // stuck in and spares it unless that is the entity itself.
        if (!candidate || G_TestEntityPosition(check) != ent)
            continue;

        if (check->client || check->s.eType == ET_CORPSE)
        {
            G_Damage(check, ent, ent, nullptr, nullptr, 9999, DAMAGE_NO_PROTECTION,
                     MOD_CRUSH_CONSTRUCTIONDEATH_NOATTACKER);
        }
        else if (check->s.eType == ET_ITEM && check->item && check->item->giType == IT_TEAM)
        {
            // A team's flag goes through its own think function and is not deleted like an
            // ordinary item, as the match still needs it.
            Team_DroppedFlagThink(check);
        }
        else
        {
            // Has to run before the free, because the map data is looked up by entity number.
            if (check->s.eType == ET_MISSILE && check->methodOfDeath == MOD_LANDMINE)
                G_RemoveCommandMapMarker(check);
            gentity_t* pop = G_TempEntity(check->s.origin, EV_ITEM_POP);
            (void)pop;
            G_FreeEntity(check);
        }
    }
    BotCalculateMg42Spots();
}

void G_SetEntState(gentity_t* ent, entState_t state)
{
    // More than a shortcut: entering construction a second time would save the already emptied
    // contents over the real ones.
    if (ent->entstate == state)
    {
        G_DPrintf("entity %i already in desired state [%i]\n", ent->s.number, state);
        return;
    }

    // Leaving construction gives back the collision values saved on entry, before the switch links
    // the entity or tests what is inside it.
    if (ent->entstate == STATE_UNDERCONSTRUCTION &&
        (state == STATE_DEFAULT || state == STATE_INVISIBLE))
    {
        ent->clipmask = ent->realClipmask;
        ent->r.contents = ent->realContents;
        if (!ent->realNonSolidBModel)
            ent->s.eFlags &= ~EFL_NONSOLID_BMODEL;
    }

    switch (state)
    {
    case STATE_DEFAULT:
        ent->entstate = STATE_DEFAULT;
        // The state is mirrored in the entity state's powerups field, which is the part that
        // travels to clients.
        ent->s.powerups = STATE_DEFAULT;
        if (ent->s.eType == ET_KORV_OBJECTIVE)
        {
            ent->count2 &= ~OBJECTIVE_HIDDEN_FLAG;
            G_PublishObjectiveFlags(ent);
        }
        if (ent->s.eType != ET_COMMANDMAP_MARKER)
            trap_LinkEntity(ent);
        // Runs once the entity is solid and linked again, or the position test would not find
        // anything stuck in it.
        G_ClearEntityBlockers(ent);
        break;
    case STATE_INVISIBLE:
        ent->entstate = STATE_INVISIBLE;
        ent->s.powerups = STATE_INVISIBLE;
        if (!K_stricmp(ent->classname, "misc_mg42"))
        {
            mg42_stopusing(ent);
        }
        else if (ent->s.eType == ET_KORV_OBJECTIVE)
        {
            ent->count2 |= OBJECTIVE_HIDDEN_FLAG;
            G_PublishObjectiveFlags(ent);
        }
        if (ent->s.eType == ET_COMMANDMAP_MARKER)
            G_RemoveCommandMapMarker(ent);
        trap_UnlinkEntity(ent);
        break;
    case STATE_UNDERCONSTRUCTION:
        ent->entstate = STATE_UNDERCONSTRUCTION;
        ent->s.powerups = STATE_UNDERCONSTRUCTION;
        // Saved before the branch below empties them.
        ent->realClipmask = ent->clipmask;
        ent->realContents = ent->r.contents;
        if (ent->s.eType == ET_CONSTRUCTIBLE)
        {
            // Remembers that the model was non-solid beforehand, so that leaving this state does
            // not strip a flag it did not add.
            if (ent->s.eFlags & EFL_NONSOLID_BMODEL)
                ent->realNonSolidBModel = ktrue;
        }
        else
        {
            ent->clipmask = 0;
            ent->r.contents = 0;
            if (ent->s.eFlags & EFL_NONSOLID_BMODEL)
                ent->realNonSolidBModel = ktrue;
            else
                ent->s.eFlags |= EFL_NONSOLID_BMODEL;
        }
        if (!K_stricmp(ent->classname, "misc_mg42"))
            mg42_stopusing(ent);
        if (ent->s.eType == ET_COMMANDMAP_MARKER)
            G_RemoveCommandMapMarker(ent);
        // Linked again so that the changed contents take effect in the world.
        trap_LinkEntity(ent);
        break;
    case STATE_DYNAMITED:
    case STATE_INACTIVE:
    case STATE_LOCKED:
        ent->entstate = state;
        ent->s.powerups = state;
        break;
    default:
        break;
    }
}

int G_GetTeamFromEntity(gentity_t* ent)
{
    // A gun barrel has no side of its own, so its owner is asked, and the owner's owner if that is
    // a barrel too.
    while (ent->s.eType == ET_MG42_BARREL)
    {
        if (ent->r.ownerNum < 0 || ent->r.ownerNum >= MAX_GENTITIES)
            return TEAM_FREE;
        ent = &g_entities[ent->r.ownerNum];
    }

    switch (ent->s.eType)
    {
    case ET_PLAYER:
        return ent->client ? ent->client->sess.sessionTeam : TEAM_FREE;
    case ET_MOVER:
        return !K_stricmp(ent->classname, "script_mover") ? ent->s.teamNum : TEAM_FREE;
    case ET_CONSTRUCTIBLE:
        return ent->s.teamNum;
    case ET_GENERAL:
    case ET_MISSILE:
        switch (ent->methodOfDeath)
        {
        case MOD_PANZERFAUST:
        case MOD_GRENADE_LAUNCHER:
        case MOD_GRENADE_PINEAPPLE:
        case MOD_AIRSTRIKE:
        case MOD_ARTY:
        case MOD_GPG40:
        case MOD_M7:
        case MOD_MORTAR:
        case MOD_SMOKEGRENADE:
            return ent->s.teamNum;
        case MOD_DYNAMITE:
        case MOD_LANDMINE:
        case MOD_SATCHEL:
            // For these weapons teamNum may hold the team plus a multiple of four; a value of 6
            // gives team 2.
            return ent->s.teamNum % 4;
        default:
            return TEAM_FREE;
        }
    default:
        return TEAM_FREE;
    }
}

void G_TeamCommand(team_t team, const char* cmd)
{
    for (int i = 0; i < level.maxclients; i++)
    {
        const gclient_t* cl = &level.clients[i];
        if (cl->pers.connected == CON_CONNECTED && cl->sess.sessionTeam == team)
            trap_SendServerCommand(i, va("%s", cmd));
    }
}

void G_PrintClientSpammyCenterPrint(int entityNum, const char* text)
{
    if (entityNum < 0 || entityNum >= MAX_GENTITIES)
        return;
    gclient_t* client = g_entities[entityNum].client;
    if (!client)
        return;
    // One limit per client, whatever the text: after a message at 5000, another at 5999 is dropped
    // and one at 6000 goes out.
    if (level.time - client->lastSpammyCentrePrintTime < 1000)
        return;
    trap_SendServerCommand(entityNum, va("cp \"%s\" 1", text));
    client->lastSpammyCentrePrintTime = level.time;
}

// Hands out eight buffers in turn, so several results can be used in one print call. The ninth
// call overwrites the first, so a result is not to be kept.
char* vtos(const vec3_t v)
{
    static char str[8][32];
    static int index;
    char* s = str[index];
    index = (index + 1) & 7;
    Com_sprintf(s, 32, "(%i %i %i)", VKR_TruncateNativeInteger((kext_t)v[0]),
                VKR_TruncateNativeInteger((kext_t)v[1]), VKR_TruncateNativeInteger((kext_t)v[2]));
    return s;
}

char* vtosf(const vec3_t v)
{
    static char str[8][64];
    static int index;
    char* s = str[index];
    index = (index + 1) & 7;
    Com_sprintf(s, 64, "(%f %f %f)", (double)v[0], (double)v[1], (double)v[2]);
    return s;
}

void DebugLine(const vec3_t start, const vec3_t end, int color)
{
    vec3_t points[4], dir, cross, up = {0, 0, 1};

    VectorSubtract(end, start, dir);
    VectorNormalize(dir);
    // Close to vertical, the cross product with up shrinks towards zero and gives no usable width
    // direction, so the x axis stands in.
    if (dir[2] > 0.99 || dir[2] < -0.99)
    {
        VectorSet(cross, 1, 0, 0);
    }
    else
    {
        CrossProduct(dir, up, cross);
        VectorNormalize(cross);
    }

    // The corners run around the strip, so its edges do not cross. A line from (0, 0, 0) to (10,
    // 0, 0) gives (0, -2, 0), (0, 2, 0), (10, 2, 0) and (10, -2, 0), four units wide.
    VectorMA(start, 2, cross, points[0]);
    VectorMA(start, -2, cross, points[1]);
    VectorMA(end, -2, cross, points[2]);
    VectorMA(end, 2, cross, points[3]);
    trap_DebugPolygonCreate(color, 4, points);
}
