// Door questions of the bot library's route planning: does a use entity open
// a door, and would a bot at a place be struck by it while it opens. Door parts
// are moved only for the test and always put back.
#include "g_vexabot.h"

#include <cmath>
#include <cstring>

// Treats all parts of a door as one team, named by its master. The use question follows target
// names through plain relays until all matches belong to that team, and answers with null or a
// word for the obstacle. The sweep question saves the state of each part, moves the team through
// its travel in small steps and tests an enlarged player capsule against it at each one, then
// restores the parts. Contact tests draw on a budget opened and closed by the outer call, and
// running out counts as blocked.
#define NG_RELAY_LINKS 8
#define NG_MAX_STEPS   180
#define NG_DOOR_MASK   0x10001 // solid and player clip

static kboolean InEntityRange(int number)
{
    // Client slots are excluded, so a player's number is never taken for a door or a button.
    return number >= MAX_CLIENTS && number < level.num_entities && number < MAX_GENTITIES ? ktrue
                                                                                          : kfalse;
}

static kboolean IsDoorClass(const gentity_t* e)
{
    return e->classname && (!strcmp(e->classname, "func_door") ||
                            !strcmp(e->classname, "func_door_rotating"))
               ? ktrue
               : kfalse;
}

static kboolean IsRotating(const gentity_t* e)
{
    return e->classname && !strcmp(e->classname, "func_door_rotating") ? ktrue : kfalse;
}

static kboolean IsDoor(int number)
{
    return InEntityRange(number) && g_entities[number].inuse && IsDoorClass(&g_entities[number])
               ? ktrue
               : kfalse;
}

int NG_DoorMaster(int number)
{
    if (!IsDoor(number))
        return -1;
    const gentity_t* e = &g_entities[number];
    // A door without a team is its own master. If parts 208 and 210 share teammaster 208, both
    // give 208, so comparing masters tells whether two parts belong together.
    const int master = e->teammaster ? ENTINDEX(e->teammaster) : number;
    return InEntityRange(master) ? master : -1;
}

// ---- use chains ----

static const char* UseEntityProblem(const gentity_t* use)
{
    if (!use->inuse || !use->r.linked || !use->classname || !use->use || use->takedamage)
        return "unusable_button";
    const kboolean button = !strcmp(use->classname, "func_button") ? ktrue : kfalse;
    if (!button && strcmp(use->classname, "func_invisible_user"))
        return "unsupported_use_class";
    // The classname alone does not prove what a use will do, so the callback must be the one
    // expected for that class.
    if (use->use != (button ? Use_BinaryMover : use_invisible_user))
        return "unknown_button_callback";
    if (use->scriptName && use->scriptName[0])
        return "scripted_button_requires_review";
    if (!button && (use->spawnflags & 1))
        return "button_disabled";
    return nullptr;
}

static kboolean PlainRelay(const gentity_t* e)
{
    // A limit of 3 leaves just the two team bits that NG_DoorRelay reads; a relay with any higher
    // spawnflag is refused.
    return e->classname && !strcmp(e->classname, "target_relay") && e->use == target_relay_use &&
                   e->key == 0 && e->spawnflags <= 3 && !(e->scriptName && e->scriptName[0])
               ? ktrue
               : kfalse;
}

// Null means the use entity opens the door. The team mask holds bits 1 and 2, 3 being both teams,
// and is written on failure too, so the caller must look at the result first.
const char* NG_DoorRelay(int useNumber, int doorNumber, int* team)
{
    int mask = 3;
    if (team)
        *team = mask;
    if (!InEntityRange(useNumber))
        return "unknown_use_entity";
    gentity_t* use = &g_entities[useNumber];
    if (const char* problem = UseEntityProblem(use))
        return problem;
    // With neither bit set there is no restriction, and the mask stays at 3.
    if (use->allowteams & 3)
        mask &= use->allowteams & 3;
    const int master = NG_DoorMaster(doorNumber);

    // The use entity takes the first place, which leaves room for seven relays.
    const gentity_t* chain[NG_RELAY_LINKS] = {use};
    int links = 1;
    const gentity_t* link = use;
    for (;;)
    {
        if (team)
            *team = mask;
        if (!link->target || !link->target[0])
            return "button_has_no_target";
        int matches = 0, doorParts = 0;
        gentity_t* only = nullptr;
        for (int i = MAX_CLIENTS;
             level.num_entities > MAX_CLIENTS && i < level.num_entities && i < MAX_GENTITIES; i++)
        {
            gentity_t* e = &g_entities[i];
            if (!e->inuse || !e->targetname || K_stricmp(e->targetname, link->target))
                continue;
            matches++;
            only = e;
            if (master >= 0 && NG_DoorMaster(i) == master)
                doorParts++;
        }
        // Every entity with the target name must be part of the door. Two door leaves give 2 of 2
        // and pass; a door and a speaker give 1 of 2 and are refused as ambiguous.
        if (matches > 0 && doorParts == matches)
            return mask ? nullptr : "button_team_disallows_all";
        if (matches != 1)
            return "ambiguous_or_missing_button_target";
        if (!PlainRelay(only))
            return "unsupported_relay_action";
        // Each relay can only narrow the mask: one with flag 1 turns 3 into 1, and a following one
        // with flag 2 leaves 0, so no team gets through.
        if (only->spawnflags & 1)
            mask &= 1;
        if (only->spawnflags & 2)
            mask &= 2;
        if (team)
            *team = mask;
        if (!mask)
            return "relay_team_disallows_all";
        // Without this a relay that leads back to an earlier link, or to itself, would be followed
        // until the places ran out and be reported as too deep.
        for (int i = 0; i < links; i++)
            if (chain[i] == only)
                return "relay_cycle";
        if (links >= NG_RELAY_LINKS)
            return "relay_depth_budget";
        chain[links++] = only;
        link = only;
    }
}

int VKR_NavDoorUseMatches(int useNumber, int doorNumber, int model)
{
    const int master = NG_DoorMaster(doorNumber);
    if (master < 0)
        return 0;
    const gentity_t* door = &g_entities[doorNumber];
    // The model must match too, so an entity number that now belongs to another door is not
    // accepted.
    if (door->s.modelindex != model || door->key != 0)
        return 0;
    int parts = 0;
    for (const gentity_t* part = &g_entities[master]; part; part = part->teamchain)
    {
        const int n = ENTINDEX(part);
        // The part limit also ends the walk if the chain should loop.
        if (++parts > NG_DOOR_PARTS || !IsDoor(n) || part->key != 0 || part->use != Use_BinaryMover)
            return 0;
    }
    // The used entity may be a part of the door itself; then no relay is followed and its
    // spawnflags decide.
    if (NG_DoorMaster(useNumber) == master)
        return (g_entities[useNumber].spawnflags & 0x81) ? 0 : 1;
    return NG_DoorRelay(useNumber, doorNumber, nullptr) ? 0 : 1;
}

// ---- the sweep ----

static kboolean Sound(float v, float low, float high)
{
    return std::isfinite(v) && v >= low && v <= high ? ktrue : kfalse;
}

// Nothing is moved here, so a failure needs no restoring. The saved copies are what PlacePart and
// RestorePose work from.
static kboolean BuildPose(int master, ngDoorPose* pose)
{
    pose->master = master;
    pose->count = 0;
    for (gentity_t* part = &g_entities[master]; part; part = part->teamchain)
    {
        const int n = ENTINDEX(part);
        if (!IsDoor(n) || !part->r.linked || !part->r.bmodel || !(part->r.contents & NG_DOOR_MASK))
            return kfalse;
        // The comparison is written in the negative so that an angle that is not a number fails as
        // well.
        if (IsRotating(part) &&
            (!(std::fabs(part->angle) <= 180.0f) || part->s.pos.trType != TR_STATIONARY))
            return kfalse;
        for (int i = 0; i < pose->count; i++)
            if (pose->number[i] == n)
                return kfalse;
        if (pose->count >= NG_DOOR_PARTS)
            return kfalse;
        pose->number[pose->count] = n;
        pose->saved[pose->count] = part->r;
        pose->count++;
    }
    return pose->count > 0 ? ktrue : kfalse;
}

// Distance from the origin to the farthest possible corner. Mins of (-4, -2, 0) and maxs of (60,
// 2, 96) give (60, 2, 96), a radius of about 113.
static float RotatingRadius(const entityShared_t& r)
{
    vec3_t far;
    for (int i = 0; i < 3; i++)
        far[i] = std::fabs(r.mins[i]) > std::fabs(r.maxs[i]) ? std::fabs(r.mins[i])
                                                             : std::fabs(r.maxs[i]);
    return VectorLength(far);
}

static void RestorePose(const ngDoorPose* pose)
{
    for (int i = 0; i < pose->count; i++)
    {
        gentity_t* part = &g_entities[pose->number[i]];
        trap_UnlinkEntity(part);
        part->r = pose->saved[i];
        if (pose->saved[i].linked)
        {
            trap_LinkEntity(part);
            // Linking recalculates fields in r, such as the absolute bounds, so the saved copy is
            // written a second time.
            part->r = pose->saved[i];
        }
    }
}

static void PlacePart(gentity_t* part, const entityShared_t& saved, float fraction, float sign)
{
    trap_UnlinkEntity(part);
    if (IsRotating(part))
    {
        VectorCopy(saved.currentOrigin, part->r.currentOrigin);
        // For an angle of 90, fraction 0.5 and sign -1 the part stands at -45 degrees about its
        // axis.
        VectorScale(part->rotate, fraction * part->angle * sign, part->r.currentAngles);
    }
    else
    {
        vec3_t delta;
        VectorSubtract(part->pos2, part->pos1, delta);
        VectorMA(part->pos1, fraction, delta, part->r.currentOrigin);
        VectorCopy(saved.currentAngles, part->r.currentAngles);
    }
    // The contact test needs the part linked at its new place.
    trap_LinkEntity(part);
}

static kboolean SweepDirection(const ngDoorPose* pose, int steps, const vec3_t mins,
                               const vec3_t maxs, float sign)
{
    // Both ends are included, the closed and the fully open pose. An early return leaves the parts
    // displaced, so the caller has to restore them.
    for (int k = 0; k <= steps; k++)
    {
        const float fraction = (float)k / (float)steps;
        for (int i = 0; i < pose->count; i++)
            PlacePart(&g_entities[pose->number[i]], pose->saved[i], fraction, sign);
        for (int i = 0; i < pose->count; i++)
        {
            if (!NG_SpendTrace())
                return kfalse;
            if (trap_EntityContactCapsule(mins, maxs, &g_entities[pose->number[i]]))
                return kfalse;
        }
    }
    return ktrue;
}

int NG_DoorSweepFootClear(ngDoorPose* pose, const vec3_t feet, float width, float height,
                          float tolerance)
{
    int steps = 1;
    float motion = 0;
    kboolean rotating = kfalse;
    for (int i = 0; i < pose->count; i++)
    {
        const gentity_t* part = &g_entities[pose->number[i]];
        float travel;
        int need;
        if (IsRotating(part))
        {
            rotating = ktrue;
            travel = RotatingRadius(pose->saved[i]) * std::fabs(part->angle) * (float)M_PI / 180.0f;
            // One step for each 2 degrees or 4 units: a 90 degree door needs 45 steps, a slide of
            // 100 units 25. The most demanding part sets the number for the whole team.
            need = (int)std::ceil(std::fabs(part->angle) / 2.0f);
        }
        else
        {
            travel = VectorDistance(part->pos1, part->pos2);
            need = (int)std::ceil(travel / 4.0f);
        }
        if (need > steps)
            steps = need;
        if (travel > motion)
            motion = travel;
    }
    // Refused before any part is moved. As angles end at 180 degrees, or 90 steps, this limit is
    // reached by sliding parts, beyond 720 units.
    if (steps > NG_MAX_STEPS)
        return 0;

    // Half a step of motion covers what lies between two tested poses. For 100 units in 25 steps
    // that is 2, so with tolerance 0 the capsule grows by 2.125 on each side.
    const float m = motion / (2.0f * (float)steps) + tolerance + 0.125f;
    const vec3_t mins = {feet[0] - width - m, feet[1] - width - m, feet[2] - m};
    const vec3_t maxs = {feet[0] + width + m, feet[1] + width + m, feet[2] + height + m};

    const gentity_t* master = &g_entities[pose->master];
    kboolean clear = SweepDirection(pose, steps, mins, maxs, 1.0f);
    // A rotating door may swing either way, so the opposite direction is tested too, unless
    // spawnflag 32 on a rotating master rules it out.
    if (clear && rotating && !(IsRotating(master) && (master->spawnflags & 32)))
        clear = SweepDirection(pose, steps, mins, maxs, -1.0f);
    RestorePose(pose);
    return clear ? 1 : 0;
}

int VKR_NavDoorSweepSafe(int number, const vec3_t feet, float width, float height, float tolerance)
{
    const int master = NG_DoorMaster(number);
    if (master < 0 || !feet)
        return 0;
    // The width is a half width, so the height must be at least twice that for a capsule to fit.
    if (!Sound(width, 1, 32) || !Sound(height, 2 * width, 128) || !Sound(tolerance, 0, 16))
        return 0;
    for (int i = 0; i < 3; i++)
        if (!(std::fabs(feet[i]) < 1000000.0f))
            return 0;
    // Static and therefore shared between calls: one sweep must finish before the next begins.
    static ngDoorPose pose;
    if (!BuildPose(master, &pose))
        return 0;
    const ngTraceState_t saved = NG_BeginBudget();
    const int clear = NG_DoorSweepFootClear(&pose, feet, width, height, tolerance);
    NG_EndBudget(saved);
    return clear;
}
