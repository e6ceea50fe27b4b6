// Scratch entities for box hits and body parts. A freed entity slot stays
// unusable for a second, so spawning one per bullet could fill the entity table
// on a busy server (a full table ends the level). These slots are taken once and
// reused for the rest of the level.
#include "g_combat.h"

#include <cstring>

namespace
{

// every player's head and legs at once, plus the box of one body hit
const int kScratchSlots = 2 * MAX_CLIENTS + 1;
const char kScratchClassname[] = "scratch";

struct ScratchSlot
{
    gentity_t* ent;
    kboolean busy;
};

ScratchSlot scratchSlots[kScratchSlots];

// the level start clears the entity table: a slot is ours while it still holds our class
kboolean ScratchSlotAlive(const ScratchSlot* slot)
{
    return (slot->ent && slot->ent->inuse && slot->ent->classname == kScratchClassname) ? ktrue
                                                                                        : kfalse;
}

void ScratchClear(gentity_t* ent)
{
    const int number = ent->s.number;
    trap_UnlinkEntity(ent);
    memset(&ent->s, 0, sizeof(ent->s));
    memset(&ent->r, 0, sizeof(ent->r));
    ent->s.number = number;
    ent->r.ownerNum = ENTITYNUM_NONE;
    ent->r.svFlags = SVF_NOCLIENT;
    ent->parent = nullptr;
    ent->clipmask = 0;
    ent->think = nullptr;
    ent->nextthink = 0;
}

} // namespace

gentity_t* G_ScratchEntity(void)
{
    ScratchSlot* empty = nullptr;
    for (ScratchSlot& slot : scratchSlots)
    {
        if (!ScratchSlotAlive(&slot))
        {
            slot.ent = nullptr;
            slot.busy = kfalse;
            if (!empty)
                empty = &slot;
            continue;
        }
        if (!slot.busy)
        {
            slot.busy = ktrue;
            ScratchClear(slot.ent);
            return slot.ent;
        }
    }
    if (!empty)
        G_Error("G_ScratchEntity: all %d scratch entities in use", kScratchSlots);
    gentity_t* ent = G_Spawn();
    ent->classname = (char*)kScratchClassname;
    ent->neverFree = ktrue;
    empty->ent = ent;
    empty->busy = ktrue;
    ScratchClear(ent);
    return ent;
}

void G_ReleaseScratchEntity(gentity_t* ent)
{
    for (ScratchSlot& slot : scratchSlots)
    {
        if (slot.ent == ent)
        {
            ScratchClear(ent);
            slot.busy = kfalse;
            return;
        }
    }
}
