// Doors, secret doors, plats and buttons: their spawn keys, the set-up after all
// entities exist, the touch trigger, and the door use with keys and teams.
#include <cmath>
#include <cstring>

#include "g_mover.h"

// Turns map entities into movers with fixed end positions and routes touches and uses to
// Use_BinaryMover. The spawn functions depend on their order: the brush model gives the bounds,
// the bounds give the travel of a sliding mover, and the end positions must be set before
// InitMover. Doors finish one frame later in finishSpawningKeyedMover, which settles the key and
// picks the next think function. G_TryDoor and G_Activate move the team master in place of the
// door that was used.
#define MOVER_FOFS(x)  ((int)offsetof(gentity_t, x))
// A temporary mark for a door without a key in the map; finishSpawningKeyedMover turns it into -1
// or 0.
#define KEY_NONE_GIVEN -2
#define KEY_LOCKPICK   17

static void Mover_SetBrushModel(gentity_t* ent)
{
    trap_SetBrushModel(ent, ent->model ? ent->model : "");
}

// seconds in the map, milliseconds from now on; 0 takes the default
static void Mover_WaitToMsec(gentity_t* ent, float defaultMsec)
{
    // A wait of 3 becomes 3000, and -1 becomes -1000, which is MOVER_WAIT_FOREVER. Call it once
    // per entity, or the wait is scaled twice.
    ent->wait = ent->wait ? ent->wait * 1000 : defaultMsec;
}

// extent of the brush along a direction, less the lip
static float Mover_TravelDistance(const gentity_t* ent, const vec3_t dir, float lip)
{
    // Needs the brush model set first, since that gives the bounds. A brush 128 x 16 x 96 moving
    // along x with a lip of 8 travels 120. The absolute values make opposite directions travel
    // equally far, and a lip larger than the extent gives a negative distance.
    vec3_t size;
    VectorSubtract(ent->r.maxs, ent->r.mins, size);
    return std::fabs(dir[0]) * size[0] + std::fabs(dir[1]) * size[1] + std::fabs(dir[2]) * size[2] -
           lip;
}

static void Mover_ReadKey(gentity_t* ent, int lowest, int absent, kboolean lockpickGame)
{
    if (!G_SpawnInt("key", "", &ent->key))
        ent->key = absent;
    // Comes before the range check, which would reject 99. Outside a lockpick game 99 is therefore
    // an error.
    if (lockpickGame && ent->key == 99)
    {
        ent->key = KEY_LOCKPICK;
        // grenadeFired is reused here to hold the lockpick time.
        G_SpawnInt("lockpickTime", "30", &ent->grenadeFired);
    }
    if (ent->key < lowest || ent->key > 18)
        G_Error("invalid key number: %d in func_door_rotating\n", ent->key);
}

static void Mover_ReadLeaderHealth(gentity_t* ent)
{
    // Only the team leader reads health. The takedamage it sets also keeps
    // finishSpawningKeyedMover from choosing a touch trigger for the door.
    if (ent->flags & FL_TEAMSLAVE)
        return;
    G_SpawnInt("health", "0", &ent->health);
    if (ent->health)
        ent->takedamage = ktrue;
}

void DoorSetSounds(gentity_t* ent, int doortype, kboolean isRotating)
{
    (void)isRotating;
    struct
    {
        int* field;
        const char* suffix;
    } sounds[] = {
        {&ent->sound1to2, "open"},      {&ent->soundPos2, "endo"},
        {&ent->sound2to1, "close"},     {&ent->soundPos1, "endc"},
        {&ent->sound2to3, "loopo"},     {&ent->sound3to2, "loopc"},
        {&ent->soundPos3, "locked"},    {&ent->soundSoftopen, "openq"},
        {&ent->soundSoftendo, "endoq"}, {&ent->soundSoftclose, "closeq"},
        {&ent->soundSoftendc, "endcq"},
    };
    // Type 3 with the suffix "open" gives sound/movers/doors/door3_open.wav. The callers skip type
    // 0, so such a door keeps the sound fields it had.
    for (auto& s : sounds)
        *s.field = G_SoundIndex(va("sound/movers/doors/door%i_%s.wav", doortype, s.suffix));
}

static void Mover_Swap(int* a, int* b)
{
    int t = *a;
    *a = *b;
    *b = t;
}

// For a door whose end positions were swapped: the sounds of opening and closing trade places.
// soundPos3 stays, because G_TryDoor plays it for a refused use whichever way the door moves.
void Door_reverse_sounds(gentity_t* ent)
{
    Mover_Swap(&ent->soundPos1, &ent->soundPos2);
    Mover_Swap(&ent->sound1to2, &ent->sound2to1);
    Mover_Swap(&ent->sound2to3, &ent->sound3to2);
    Mover_Swap(&ent->soundSoftopen, &ent->soundSoftclose);
    Mover_Swap(&ent->soundSoftendo, &ent->soundSoftendc);
}

// the first entity targeting this one that is not a helper of the bots or users
static gentity_t* findNonAIBrushTargeter(gentity_t* ent)
{
    if (!ent->targetname)
        return nullptr;
    // The search resumes after the last entity found, so helpers are stepped over until a real
    // targeter turns up. One without a classname is passed over as well.
    for (gentity_t* t = nullptr; (t = G_Find(t, MOVER_FOFS(target), ent->targetname)) != nullptr;)
    {
        if (t->classname && strcmp(t->classname, "trigger_aidoor") &&
            strcmp(t->classname, "func_invisible_user") && strcmp(t->classname, "func_obj_use"))
            return t;
    }
    return nullptr;
}

static void Touch_DoorTrigger(gentity_t* ent, gentity_t* other, trace_t* trace)
{
    (void)trace;
    gentity_t* door = ent->parent;
    if (!door)
        return;
    if (other->client && other->client->sess.sessionTeam == TEAM_SPECTATOR)
    {
        // An open or opening door needs no teleport; the spectator can go through it.
        if (door->moverState == MOVER_POS2 || door->moverState == MOVER_1TO2)
            return;
        // The thin axis of the door, stored in count by Think_SpawnNewDoorTrigger.
        int axis = ent->count;
        vec3_t origin, angles = {0, 0, 0};
        for (int i = 0; i < 3; i++)
            origin[i] = (ent->r.absmin[i] + ent->r.absmax[i]) * 0.5f;
        // Picks the side opposite the spectator. In a trigger from 0 to 256, a spectator at 40 is
        // nearer the low side (40 against 216) and is put at 266, 10 units beyond the far side.
        if (other->s.origin[axis] - ent->r.absmin[axis] >
            ent->r.absmax[axis] - other->s.origin[axis])
        {
            origin[axis] = ent->r.absmin[axis] - 10;
            // The view is turned away from the door: yaw 180 looks along -x, 270 along -y, and
            // pitch 90 straight down.
            angles[axis == 2 ? PITCH : YAW] = axis == 0 ? 180 : (axis == 1 ? 270 : 90);
        }
        else
        {
            origin[axis] = ent->r.absmax[axis] + 10;
            angles[axis == 2 ? PITCH : YAW] = axis == 0 ? 0 : (axis == 1 ? 90 : -90);
        }
        TeleportPlayer(other, origin, angles);
        return;
    }
    // Only the opening states are left out, so touching a door that is already open still reaches
    // Use_BinaryMover.
    if (door->moverState != MOVER_1TO2 && door->moverState != MOVER_1TO2ROTATE)
        Use_BinaryMover(door, ent, other);
}

static void Think_SpawnNewDoorTrigger(gentity_t* ent)
{
    vec3_t mins, maxs;
    VectorCopy(ent->r.absmin, mins);
    VectorCopy(ent->r.absmax, maxs);
    // The trigger has to cover the whole team, so the bounds grow over each member of the chain.
    for (gentity_t* other = ent; other; other = other->teamchain)
    {
        other->takedamage = ktrue;
        AddPointToBounds(other->r.absmin, mins, maxs);
        AddPointToBounds(other->r.absmax, mins, maxs);
    }

    // Finds the thinnest axis, the one people walk through. A door 128 x 16 x 96 gives axis 1, and
    // the trigger becomes 256 deep there. On a tie the earlier axis stays.
    int best = 0;
    if (maxs[1] - mins[1] < maxs[0] - mins[0])
        best = 1;
    if (maxs[2] - mins[2] < maxs[best] - mins[best])
        best = 2;
    mins[best] -= 120;
    maxs[best] += 120;

    gentity_t* other = G_Spawn();
    other->classname = (char*)"door_trigger";
    // These are world coordinates, so the trigger's origin must stay at zero.
    VectorCopy(mins, other->r.mins);
    VectorCopy(maxs, other->r.maxs);
    other->parent = ent;
    other->r.contents = CONTENTS_TRIGGER;
    other->count = best;
    other->touch = Touch_DoorTrigger;
    trap_LinkEntity(other);

    MatchTeam(ent, ent->moverState, level.time);
}

static void finishSpawningKeyedMover(gentity_t* ent)
{
    level.doorAllowTeams |= ent->allowteams;

    // With no key in the map, a door that something real targets is locked (-1) and opens only
    // through its targeter; any other door is open to use (0). This has to wait until the
    // targeting entities have spawned.
    if (ent->key == KEY_NONE_GIVEN)
        ent->key = (ent->targetname && findNonAIBrushTargeter(ent)) ? -1 : 0;
    if (ent->key)
        G_SetAASBlockingEntity(ent, 1);

    ent->nextthink = G_WrapTime(level.time, FRAMETIME);
    if (ent->flags & FL_TEAMSLAVE)
        return;

    // A touch trigger is made only for a door with spawnflag 8 that is neither targeted nor
    // damageable, and not for a rotating door. Both think functions bring the team into step.
    if (!ent->targetname && !ent->takedamage && (ent->spawnflags & 8) &&
        !(ent->classname && !strcmp(ent->classname, "func_door_rotating")))
        ent->think = Think_SpawnNewDoorTrigger;
    else
        ent->think = Think_MatchTeam;

    for (gentity_t* slave = ent; slave; slave = slave->teamchain)
    {
        if (slave == ent)
            continue;
        // The leader's settled key replaces the slave's own. The result is the same whichever of
        // them thinks first, since a slave only changes a key that is still -2.
        slave->key = ent->key;
        if (slave->key)
            G_SetAASBlockingEntity(slave, 1);
    }
}

// uses the door, or its team's master, marked as opened by a player
static gentity_t* Door_OpenFor(gentity_t* ent, gentity_t* activator)
{
    gentity_t* used = ent;
    if (ent->teammaster && ent->teammaster != ent && ent->team)
        used = ent->teammaster;
    // Makes G_TryDoor and G_Activate refuse the master for as long as it is set.
    used->active = ktrue;
    // The quiet or fast choice is read from the door that was used and passed to the master, which
    // is the one that gets moved.
    used->flags |= (ent->flags & FL_SOFTACTIVATE) ? FL_SOFTACTIVATE : FL_KICKACTIVATE;
    Use_BinaryMover(used, activator, activator);
    return used;
}

// a locked door (-1) is usable only by being targeted: by an entity (not a player)
// whose target names it
static kboolean Door_UsedByItsTargeter(const gentity_t* ent, const gentity_t* other)
{
    return (ent->key == -1 && other && !other->client && other->target && ent->targetname &&
            !K_stricmp(other->target, ent->targetname))
               ? ktrue
               : kfalse;
}

void G_TryDoor(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    // A door that is sliding or turning ignores the attempt without a sound.
    if (ent->s.pos.trType != TR_STATIONARY || ent->s.apos.trType != TR_STATIONARY || ent->active)
        return;

    // Must come before the key test, which a key of -1 would fail.
    if (Door_UsedByItsTargeter(ent, other))
    {
        gentity_t* used = Door_OpenFor(ent, activator);
        G_UseTargets(used, activator);
        return;
    }
    // A lockpick door in single player is refused here even to an allowed team, and falls through
    // to the locked sound.
    if (ent->key >= 0 && G_AllowTeamsAllowed(ent, activator) &&
        !(G_IsSinglePlayerGame() && ent->key == KEY_LOCKPICK))
    {
        gentity_t* used = Door_OpenFor(ent, activator);
        G_UseTargets(used, activator);
        return;
    }
    G_MoverPlaySound(ent, ent->soundPos3);
}

// Unlike G_TryDoor this makes no team check and refuses in silence; a locked door (-1) stays shut
// even for its targeter.
void G_Activate(gentity_t* ent, gentity_t* activator)
{
    if (ent->s.pos.trType != TR_STATIONARY || ent->s.apos.trType != TR_STATIONARY || ent->active ||
        ent->key < 0 || (ent->classname && !strcmp(ent->classname, "script_mover")))
        return;
    gentity_t* used = ent;
    if (ent->teammaster && ent->teammaster != ent && ent->team)
        used = ent->teammaster;
    used->active = ktrue;
    Use_BinaryMover(used, activator, activator);
    // The targets are those of the team master, so a mover without one fires none here.
    if (ent->teammaster)
        G_UseTargets(ent->teammaster, activator);
}

void SP_func_door(gentity_t* ent)
{
    int doortype;
    G_SpawnInt("type", "0", &doortype);
    if (doortype)
        DoorSetSounds(ent, doortype, kfalse);

    ent->blocked = Blocked_Door;
    if (!ent->speed)
        ent->speed = 400;
    Mover_WaitToMsec(ent, 2000);
    Mover_ReadKey(ent, KEY_NONE_GIVEN, KEY_NONE_GIVEN, g_gametype.integer == 0 ? ktrue : kfalse);

    float lip;
    G_SpawnFloat("lip", "8", &lip);
    G_SpawnInt("dmg", "2", &ent->damage);

    VectorCopy(ent->s.origin, ent->pos1);
    Mover_SetBrushModel(ent);
    G_SetMovedir(ent->s.angles, ent->movedir);
    // A door 64 wide at x 0, moving along +x with a lip of 8, gets its pos2 at x 56.
    VectorMA(ent->pos1, Mover_TravelDistance(ent, ent->movedir, lip), ent->movedir, ent->pos2);

    // Starts the door at its far end by swapping the two positions. The speeds and sounds must be
    // swapped with them, because the move from pos1 to pos2 is now the closing one. A speed of 400
    // and a closespeed of 200 become 200 and 400; without a closespeed both directions keep the
    // one speed.
    if (ent->spawnflags & 1)
    {
        vec3_t temp;
        VectorCopy(ent->pos2, temp);
        VectorCopy(ent->pos1, ent->pos2);
        VectorCopy(temp, ent->pos1);
        if (ent->closespeed)
        {
            float speed = ent->speed;
            ent->speed = ent->closespeed;
            ent->closespeed = (float)(int)speed;
        }
        Door_reverse_sounds(ent);
    }
    if (ent->spawnflags & 2)
        ent->flags |= FL_TOGGLE;

    InitMover(ent);
    // A plain assignment: bits put in eFlags before this point are lost, so set others after it.
    ent->s.eFlags = 4;
    if (!ent->allowteams)
        ent->s.dmgFlags = HINT_DOOR;
    Mover_ReadLeaderHealth(ent);

    ent->nextthink = G_WrapTime(level.time, FRAMETIME);
    ent->think = finishSpawningKeyedMover;
}

void SP_func_door_rotating(gentity_t* ent)
{
    int doortype;
    G_SpawnInt("type", "0", &doortype);
    if (doortype)
        DoorSetSounds(ent, doortype, ktrue);

    if (!ent->speed)
        ent->speed = 1000;
    if (!ent->angle)
        ent->angle = 90;
    // Comes after the default, so spawnflag 16 on a door without an angle gives -90.
    if (ent->spawnflags & 16)
        ent->angle = -ent->angle;
    // The opposite sense from SP_func_door: here spawnflag 2 turns the toggle off, and without it
    // the door stays open until used.
    if (!(ent->spawnflags & 2))
        ent->flags |= FL_TOGGLE;
    if (ent->spawnflags & 1)
        ent->flags |= 0x80;
    if (ent->spawnflags & 64)
        ent->flags |= 0x100;

    Mover_ReadKey(ent, KEY_NONE_GIVEN, KEY_NONE_GIVEN, G_IsSinglePlayerGame());

    // Exactly one axis is set, and spawnflag 4 wins over 8.
    VectorClear(ent->rotate);
    if (ent->spawnflags & 4)
        ent->rotate[2] = 1;
    else if (ent->spawnflags & 8)
        ent->rotate[0] = 1;
    else
        ent->rotate[1] = 1;

    Mover_WaitToMsec(ent, 2000);
    Mover_SetBrushModel(ent);
    InitMoverRotate(ent);
    if (!ent->allowteams)
        ent->s.dmgFlags = HINT_DOOR_ROTATING;
    Mover_ReadLeaderHealth(ent);

    ent->nextthink = G_WrapTime(level.time, FRAMETIME);
    ent->think = finishSpawningKeyedMover;

    // The door turns in place, so pos only holds its origin. The current origin and angles must be
    // right before the link, which enters the brush in the world where they say.
    VectorCopy(ent->s.origin, ent->s.pos.trBase);
    VectorCopy(ent->s.pos.trBase, ent->r.currentOrigin);
    VectorCopy(ent->s.apos.trBase, ent->r.currentAngles);
    ent->blocked = Blocked_DoorRotate;
    trap_LinkEntity(ent);
}

void SP_func_secret(gentity_t* ent)
{
    ent->sound1to2 = ent->sound2to1 = ent->sound2to3 =
        G_SoundIndex("sound/movers/doors/dr1_strt.wav");
    ent->soundPos1 = ent->soundPos3 = G_SoundIndex("sound/movers/doors/dr1_end.wav");

    ent->blocked = Blocked_Door;
    if (!ent->speed)
        ent->speed = 100;
    Mover_WaitToMsec(ent, 2000);
    // Without a key the door gets -1 at once, not -2, so it is locked whether or not something
    // targets it.
    Mover_ReadKey(ent, -1, -1, g_gametype.integer == 0 ? ktrue : kfalse);

    float lip;
    G_SpawnFloat("lip", "8", &lip);
    G_SpawnInt("dmg", "2", &ent->damage);

    VectorCopy(ent->s.origin, ent->pos1);
    Mover_SetBrushModel(ent);

    // Both directions come from copies of the angles and must be worked out before s.angles is
    // cleared, or the brush itself would be turned.
    vec3_t angles, turned, dir, dir2;
    VectorCopy(ent->s.angles, angles);
    VectorCopy(ent->s.angles, turned);
    turned[YAW] += (ent->spawnflags & 1) ? -90 : 90;
    G_SetMovedir(angles, dir);
    G_SetMovedir(turned, dir2);
    VectorClear(ent->s.angles);

    // The door moves in two legs, the second at a right angle to the first. A brush 64 x 16 at yaw
    // 0 with a lip of 8 goes 56 along x to pos2, then 8 along +y to pos3, or along -y with
    // spawnflag 1.
    VectorMA(ent->pos1, Mover_TravelDistance(ent, dir, lip), dir, ent->pos2);
    VectorMA(ent->pos2, Mover_TravelDistance(ent, dir2, lip), dir2, ent->pos3);

    InitMover(ent);
    Mover_ReadLeaderHealth(ent);
    ent->nextthink = G_WrapTime(level.time, FRAMETIME);
    ent->think = finishSpawningKeyedMover;
}

static void Touch_Plat(gentity_t* ent, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (!other->client || other->client->ps.stats[STAT_HEALTH] <= 0)
        return;
    // Each touch by a living player puts the next think off by another second, so the raised plat
    // does not leave while someone stands on it.
    if (ent->moverState == MOVER_POS2)
        ent->nextthink = G_WrapTime(level.time, 1000);
}

static void Touch_PlatCenterTrigger(gentity_t* ent, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (!other->client || !ent->parent)
        return;
    // Only a lowered plat is started; touches during the ride or at the top do nothing.
    if (ent->parent->moverState == MOVER_POS1)
        Use_BinaryMover(ent->parent, ent, other);
}

static void SpawnPlatTrigger(gentity_t* ent)
{
    gentity_t* trigger = G_Spawn();
    trigger->classname = (char*)"plat_trigger";
    trigger->touch = Touch_PlatCenterTrigger;
    trigger->r.contents = CONTENTS_TRIGGER;
    trigger->parent = ent;

    vec3_t tmin, tmax;
    // The trigger sits at the lowered position, 33 units in from each side, so brushing the edge
    // does not start the plat. A plat from -64 to 64 gives -31 to 31. The top is 8 units above the
    // surface to reach a player standing on it.
    tmin[0] = ent->pos1[0] + ent->r.mins[0] + 33;
    tmin[1] = ent->pos1[1] + ent->r.mins[1] + 33;
    tmin[2] = ent->pos1[2] + ent->r.mins[2];
    tmax[0] = ent->pos1[0] + ent->r.maxs[0] - 33;
    tmax[1] = ent->pos1[1] + ent->r.maxs[1] - 33;
    tmax[2] = ent->pos1[2] + ent->r.maxs[2] + 8;
    for (int i = 0; i < 2; i++)
    {
        // On a narrow plat the inset turns the bounds inside out: -32 to 32 gives 1 to -1. The
        // trigger then becomes one unit wide at the middle, 0 to 1.
        if (tmax[i] <= tmin[i])
        {
            tmin[i] = ent->pos1[i] + (ent->r.mins[i] + ent->r.maxs[i]) * 0.5f;
            tmax[i] = tmin[i] + 1;
        }
    }
    VectorCopy(tmin, trigger->r.mins);
    VectorCopy(tmax, trigger->r.maxs);
    trap_LinkEntity(trigger);
}

void SP_func_plat(gentity_t* ent)
{
    ent->sound1to2 = ent->sound2to1 = G_SoundIndex("sound/movers/plats/pt1_strt.wav");
    ent->soundPos1 = ent->soundPos2 = G_SoundIndex("sound/movers/plats/pt1_end.wav");

    VectorClear(ent->s.angles);
    G_SpawnFloat("speed", "200", &ent->speed);
    G_SpawnInt("dmg", "2", &ent->damage);
    G_SpawnFloat("wait", "1", &ent->wait);
    ent->wait = 1000;
    float lip;
    G_SpawnFloat("lip", "8", &lip);

    Mover_SetBrushModel(ent);

    float height;
    // Without a height key the plat sinks by its own thickness less the lip: 136 with a lip of 8
    // gives 128. A given height is used as it is, without the lip.
    if (!G_SpawnFloat("height", "0", &height))
        height = (ent->r.maxs[2] - ent->r.mins[2]) - lip;

    // The map places the plat raised, so the origin is pos2 and pos1 lies below it.
    VectorCopy(ent->s.origin, ent->pos2);
    VectorCopy(ent->pos2, ent->pos1);
    ent->pos1[2] -= height;

    InitMover(ent);
    ent->parent = ent;
    ent->touch = Touch_Plat;
    ent->blocked = Blocked_Door;
    // A targeted plat gets no trigger and waits for its targeter. This must follow the positions,
    // since SpawnPlatTrigger reads pos1.
    if (!ent->targetname)
        SpawnPlatTrigger(ent);
}

static void Touch_Button(gentity_t* ent, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (!other->client)
        return;
    // A pressed or moving button ignores further touches until it is back at pos1.
    if (ent->moverState == MOVER_POS1)
        Use_BinaryMover(ent, other, other);
}

void SP_func_button(gentity_t* ent)
{
    ent->sound1to2 = G_SoundIndex("sound/movers/switches/butn2.wav");
    if (!ent->speed)
        ent->speed = 40;
    Mover_WaitToMsec(ent, 1000);

    VectorCopy(ent->s.origin, ent->pos1);
    Mover_SetBrushModel(ent);

    float lip;
    G_SpawnFloat("lip", "4", &lip);
    G_SetMovedir(ent->s.angles, ent->movedir);
    VectorMA(ent->pos1, Mover_TravelDistance(ent, ent->movedir, lip), ent->movedir, ent->pos2);

    // Health wins over spawnflag 8: a button that can be shot is not pressed by touch. With
    // neither, it gets no touch function and has to be used.
    if (ent->health)
        ent->takedamage = ktrue;
    else if (ent->spawnflags & 8)
        ent->touch = Touch_Button;

    InitMover(ent);
}
