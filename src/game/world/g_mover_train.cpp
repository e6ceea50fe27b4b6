// Trains running from path corner to path corner, rotating trains, the stored
// path corners and spline paths, and limbo cameras.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "g_mover.h"

// corners a rotating train's set-up walks before it gives up on a path
#define TRAIN_MAX_SETUP_CORNERS MAX_GENTITIES

// Drives trains leg by leg along linked path corners, and turns other map entities into stored
// path, spline and camera data. A train's spawn function sets its reached callback and leaves the
// linking of corners to a think one frame later, when the corners can be found by name. The
// linking fills nextTrain along the path and then calls the reached function for the first leg;
// G_MoverTeam calls it again when a leg's time is up. Speed, wait and sound of a leg come from the
// corner just reached. The path_corner_2, spline and camera entities only hand over their data and
// are then freed.
static kboolean Train_IsPathCorner(const gentity_t* ent)
{
    return (ent->classname && !strcmp(ent->classname, "path_corner")) ? ktrue : kfalse;
}

// The result is in milliseconds: 256 units at speed 128 take 2000. Speeds below 1 count as 1,
// which also rules out a division by zero.
static int Train_LegDuration(const vec3_t from, const vec3_t to, float speed)
{
    vec3_t move;
    VectorSubtract(to, from, move);
    kext_t distance = VKR_VectorLengthValue(move);
    kext_t perSecond = speed < 1 ? (kext_t)1 : (kext_t)speed;
    return VKR_TruncateNativeInteger(distance * (kext_t)1000 * ((kext_t)1 / perSecond));
}

// The start time is set to now so that the time spent waiting does not count as travel.
void Think_BeginMoving(gentity_t* ent)
{
    ent->s.pos.trTime = level.time;
    ent->s.pos.trType = TR_LINEAR_STOP;
}

// a rotating train's leg starts the same way; its turn went on meanwhile
static void Think_BeginMoving_rotating(gentity_t* ent)
{
    Think_BeginMoving(ent);
}

// The leg from the corner reached to the next one. A plain train halts at a corner
// of wait -1 until it is used; a rotating train only waits there for no time.
static gentity_t* Train_StartLeg(gentity_t* ent, kboolean halts)
{
    gentity_t* next = ent->nextTrain;
    // A leg needs the corner just reached and one after it. Without both, the train gets no new
    // leg.
    if (!next || !next->nextTrain)
        return nullptr;
    if (halts && next->wait == -1 && next->count)
        return nullptr; // halted until the train is used

    G_UseTargets(next, nullptr);
    ent->nextTrain = next->nextTrain;
    // Arms the corner again, so that the train halts here on its next round as well.
    if (halts && next->wait == -1)
        next->count = 1;

    VectorCopy(next->s.origin, ent->pos1);
    VectorCopy(ent->nextTrain->s.origin, ent->pos2);
    return next;
}

// The train stands for the corner's wait. A wait of -1 has passed already, so the
// leg starts on this frame; the think time stays positive so that it runs.
static void Train_HoldAtCorner(gentity_t* ent, const gentity_t* corner,
                               void (*beginMoving)(gentity_t* self))
{
    // a wait beyond the level's clock holds the train for as long as the level runs
    int at = VKR_HoldFloatToInt((double)level.time + std::trunc((double)(corner->wait * 1000)));
    // At 5000 ms a wait of 2 gives 7000 and a wait of -1 gives 4000, which is already past. At 600
    // ms a wait of -1 would give -400 and is raised to 1.
    ent->nextthink = at > 0 ? at : 1;
    ent->think = beginMoving;
    // The callers do this after SetMoverState, so that standing still is what remains until the
    // think starts the leg.
    ent->s.pos.trType = TR_STATIONARY;
}

// Serves both as the end of set-up and as the callback at the end of a leg. When Train_StartLeg
// returns null, the train's state is left untouched.
void Reached_Train(gentity_t* ent)
{
    gentity_t* corner = Train_StartLeg(ent, ktrue);
    if (!corner)
        return;

    // A corner speed of 0 means the train's own speed.
    float speed = corner->speed ? corner->speed : ent->speed;
    int duration = Train_LegDuration(ent->pos1, ent->pos2, speed);
    ent->s.pos.trDuration = duration;
    ent->gDuration = duration;

    ent->s.loopSound = corner->soundLoop;
    SetMoverState(ent, MOVER_1TO2, level.time);

    if (corner->wait)
        Train_HoldAtCorner(ent, corner, Think_BeginMoving);
}

void Think_SetupTrainTargets(gentity_t* ent)
{
    ent->nextTrain = G_FindByTargetname(nullptr, ent->target);
    if (!ent->nextTrain)
    {
        G_Printf("func_train at %s with an unfound target\n", vtos(ent->r.absmin));
        return;
    }

    // Ends at a corner that is already linked, which closes a loop to any earlier corner and also
    // lets a path linked before be used again.
    for (gentity_t* path = ent->nextTrain; !path->nextTrain;)
    {
        if (!path->target)
        {
            G_Printf("Train corner at %s without a target\n", vtos(path->s.origin));
            // Returning here skips Reached_Train, so a train whose path ends at a corner without a
            // target is not started.
            return;
        }
        gentity_t* next = nullptr;
        do
        {
            // Several entities can share the name; the search goes on from the last find until it
            // meets a path corner.
            next = G_FindByTargetname(next, path->target);
        } while (next && !Train_IsPathCorner(next));
        if (!next)
        {
            G_Printf("Train corner at %s without a target path_corner\n", vtos(path->s.origin));
            return;
        }
        path->nextTrain = next;
        path = next;
    }

    // With this flag the train is only placed at its first corner. nextTrain still points there,
    // so a later call of Reached_Train begins with that corner.
    if (ent->classname && !strcmp(ent->classname, "func_train") && (ent->spawnflags & 2))
    {
        VectorCopy(ent->nextTrain->s.origin, ent->s.pos.trBase);
        VectorCopy(ent->nextTrain->s.origin, ent->r.currentOrigin);
        trap_LinkEntity(ent);
        return;
    }
    Reached_Train(ent);
}

void Reached_Train_rotating(gentity_t* ent)
{
    gentity_t* corner = Train_StartLeg(ent, kfalse);
    if (!corner)
        return;

    float speed = corner->speed ? corner->speed : ent->speed;
    // The corner's values are reordered for the angles: (10,20,30) becomes (30,10,20).
    vec3_t rotate = {corner->rotate[2], corner->rotate[0], corner->rotate[1]};

    int duration;
    // A duration on the corner is in seconds and overrides the speed, so 2.5 gives 2500 ms.
    if (corner->duration)
        duration = VKR_TruncateNativeInteger((kext_t)corner->duration * (kext_t)1000);
    else
        duration = Train_LegDuration(ent->pos1, ent->pos2, speed);
    ent->gDuration = duration;

    ent->s.apos.trType = TR_LINEAR;
    // Counts whole tenths of a second; below 100 ms that would be 0, so a tiny value stands in to
    // keep the division valid.
    kext_t frames = (duration > -100 && duration < 100) ? (kext_t)0.001 : (kext_t)(duration / 100);

    // Sets the angles to the exact goal of the last leg, since the rate comes from a rounded count
    // and the turn can miss it slightly.
    if (ent->TargetFlag)
    {
        VectorCopy(ent->TargetAngles, ent->r.currentAngles);
        VectorCopy(ent->TargetAngles, ent->s.angles);
        VectorCopy(ent->TargetAngles, ent->s.apos.trBase);
    }
    // The rate is in degrees per second: 90 degrees over 2000 ms is 90 / 20 * 10 = 45.
    for (int i = 0; i < 3; i++)
        ent->s.apos.trDelta[i] =
            rotate[i] ? (float)((kext_t)rotate[i] / frames * (kext_t)10) : 0.0f;

    ent->s.loopSound = corner->soundLoop;
    ent->TargetFlag = 1;
    // The goal for the next corner is built on the angles corrected above, so errors do not add up
    // from leg to leg.
    VectorAdd(ent->r.currentAngles, rotate, ent->TargetAngles);
    SetMoverState(ent, MOVER_1TO2, level.time);

    if (corner->wait)
        Train_HoldAtCorner(ent, corner, Think_BeginMoving_rotating);
}

// A rotating train runs only on a closed loop back to its first corner. A path
// that loops back to a later corner would be walked for ever: the walk stops after
// as many corners as there can be entities, and such a train stays where it is.
void Think_SetupTrainTargets_rotating(gentity_t* ent)
{
    ent->nextTrain = G_FindByTargetname(nullptr, ent->target);
    if (!ent->nextTrain)
    {
        G_Printf("func_train at %s with an unfound target\n", vtos(ent->r.absmin));
        return;
    }
    // Prepares the first leg, which then begins from the spawn angles just as later ones begin
    // from their goal.
    ent->TargetFlag = 1;
    VectorCopy(ent->s.angles, ent->s.apos.trBase);
    VectorCopy(ent->s.angles, ent->TargetAngles);

    gentity_t* start = ent->nextTrain;
    gentity_t* path = start;
    for (int walked = 0; walked < TRAIN_MAX_SETUP_CORNERS; walked++)
    {
        if (!path->target)
        {
            G_Printf("Train corner at %s without a target\n", vtos(path->s.origin));
            return;
        }
        gentity_t* next = nullptr;
        do
        {
            next = G_FindByTargetname(next, path->target);
        } while (next && !Train_IsPathCorner(next));
        if (!next)
        {
            G_Printf("Train corner at %s without a target path_corner\n", vtos(path->s.origin));
            return;
        }
        // Linked before the comparison, so that the last corner points back to the first when the
        // train starts.
        path->nextTrain = next;
        if (next == start)
        {
            Reached_Train_rotating(ent);
            return;
        }
        path = next;
    }
    G_Printf("Train corner at %s: the path does not lead back to its first corner\n",
             vtos(start->s.origin));
}

static void Train_SpawnCommon(gentity_t* self)
{
    VectorClear(self->s.angles);
    // Used for legs whose corner names no speed of its own.
    if (!self->speed)
        self->speed = 100;
}

void SP_func_train(gentity_t* self)
{
    Train_SpawnCommon(self);
    // This flag makes a train that does no damage and, through G_TryPushingEntity, is held by
    // anything in its way that is not riding on it.
    if (self->spawnflags & 4)
    {
        self->damage = 0;
        self->s.eFlags |= EFL_STOP_ON_CONTACT;
    }
    else if (!self->damage)
    {
        self->damage = 2;
    }

    if (!self->target)
    {
        G_Printf("func_train without a target at %s\n", vtos(self->r.absmin));
        G_FreeEntity(self);
        return;
    }

    trap_SetBrushModel(self, self->model ? self->model : "");
    InitMover(self);
    self->reached = Reached_Train;
    self->blocked = Blocked_Door;
    // Waits one frame because the corners may spawn after the train and could not be found by name
    // yet.
    self->nextthink = G_WrapTime(level.time, FRAMETIME);
    self->think = Think_SetupTrainTargets;
}

void SP_func_train_rotating(gentity_t* self)
{
    Train_SpawnCommon(self);
    // Here the flag only removes the damage; the train still pushes what it meets.
    if (self->spawnflags & 4)
        self->damage = 0;
    else if (!self->damage)
        self->damage = 2;

    if (!self->target)
    {
        G_Printf("func_train without a target at %s\n", vtos(self->r.absmin));
        G_FreeEntity(self);
        return;
    }

    trap_SetBrushModel(self, self->model ? self->model : "");
    InitMover(self);
    self->reached = Reached_Train_rotating;
    // G_MoverTeam checks for null before calling this, so a held rotating train just loses the
    // frame.
    self->blocked = nullptr;
    self->nextthink = G_WrapTime(level.time, FRAMETIME);
    self->think = Think_SetupTrainTargets_rotating;
}

void SP_path_corner(gentity_t* self)
{
    if (!self->targetname)
    {
        G_Printf("path_corner with no targetname at %s\n", vtos(self->s.origin));
        G_FreeEntity(self);
        return;
    }
    // A nonzero count is what makes Train_StartLeg halt a plain train at this corner.
    if (self->wait == -1)
        self->count = 1;
}

void SP_path_corner_2(gentity_t* self)
{
    if (!self->targetname)
        G_Printf("path_corner_2 with no targetname at %s\n", vtos(self->s.origin));
    else if (numPathCorners < MAX_PATH_CORNERS)
        BG_AddPathCorner(self->targetname, self->s.origin);
    else
        G_Printf("Maximum path_corners hit\n");
    // Freed in every case, since only the name and origin are kept, in the path corner table.
    G_FreeEntity(self);
}

void SP_info_train_spline_main(gentity_t* self)
{
    if (!self->targetname)
    {
        G_Printf("info_train_spline_main with no targetname at %s\n", vtos(self->s.origin));
        G_FreeEntity(self);
        return;
    }

    splinePath_t* spline = BG_AddSplinePath(self->targetname, self->target, self->s.origin);
    char* value;
    // Only the presence of the key matters, not its value. With both keys set, the spline is
    // marked as an end only.
    if (G_SpawnString("end", "", &value))
        spline->isEnd = ktrue;
    else if (G_SpawnString("start", "", &value))
        spline->isStart = ktrue;

    if (G_SpawnString("control", "", &value))
    {
        BG_AddSplineControl(spline, value);
        // Reads control2, control3 and so on until one is absent, so keys after a gap are ignored.
        for (int i = 2;; i++)
        {
            if (!G_SpawnString(va("control%i", i), "", &value))
                break;
            BG_AddSplineControl(spline, value);
        }
    }
    G_FreeEntity(self);
}

static void info_limbo_camera_setup(gentity_t* self)
{
    // Checked before the slot is taken, as the index would otherwise run past the array.
    if (level.numLimboCams >= MAX_LIMBO_CAMS)
        G_Error("info_limbo_camera: MAX_LIMBO_CAMS (%i) hit", MAX_LIMBO_CAMS);
    limbo_cam_t* caminfo = &level.limboCams[level.numLimboCams];
    level.numLimboCams++;

    if (!self->target || !*self->target)
        G_Error("info_limbo_camera with no target");
    gentity_t* target = G_FindByTargetname(nullptr, self->target);
    if (!target)
        G_Error("info_limbo_camera cannot find target");

    VectorCopy(self->s.origin, caminfo->origin);
    caminfo->origin[2] -= 32;
    // SP_info_limbo_camera stored the objective number in count until this think runs.
    caminfo->info = self->count;

    // For a mover only the entity number is kept. For other targets the view angles are worked out
    // once, from the lowered camera position to the target's origin.
    if (target->s.eType == ET_MOVER)
    {
        caminfo->hasEnt = ktrue;
        caminfo->spawn = kfalse;
        caminfo->targetEnt = target->s.number;
    }
    else
    {
        caminfo->hasEnt = kfalse;
        caminfo->spawn = target->s.eType == ET_KORV_OBJECTIVE ? ktrue : kfalse;
        // targetEnt is written only for an objective; for other fixed targets only the angles are
        // set.
        if (caminfo->spawn)
            caminfo->targetEnt = target->s.number;
        vec3_t dir;
        VectorSubtract(target->s.origin, caminfo->origin, dir);
        VectorNormalize(dir);
        vectoangles(dir, caminfo->angles);
    }
    G_FreeEntity(self);
}

void SP_info_limbo_camera(gentity_t* self)
{
    // Flag 2 keeps the camera in every game type. Without it, flag 1 must match the mode: set, the
    // camera stays only in GT_KORV_LMS; clear, only outside it.
    if (!(self->spawnflags & 2))
    {
        kboolean lmsOnly = (self->spawnflags & 1) ? ktrue : kfalse;
        kboolean isLms = g_gametype.integer == GT_KORV_LMS ? ktrue : kfalse;
        if (lmsOnly != isLms)
        {
            G_FreeEntity(self);
            return;
        }
    }
    char* objective;
    // Without the key the camera gets objective -1.
    G_SpawnString("objective", "-1", &objective);
    self->count = atoi(objective);
    self->think = info_limbo_camera_setup;
    // The lookup waits a frame so that a target spawned after the camera can be found.
    self->nextthink = G_WrapTime(level.time, FRAMETIME);
}
