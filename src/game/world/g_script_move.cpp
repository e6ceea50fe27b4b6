// Script actions that move and turn the entity running the script: markers,
// splines and paths, speeds and rotations, facing, placing and attaching.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_splines.h"
#include "bg_trajectory.h"
#include "g_mover.h"
#include "g_script.h"
#include "g_script_entities.h"

// ---- shared pieces ----

static const char* Move_Word(const char** p)
{
    // The kfalse keeps parsing on the current line, and callers take an empty word as the end of
    // the parameters. Names are copied into local buffers before the next word is read.
    return COM_ParseExt(p, kfalse);
}

// a speed word: a map number held to the float range
static float Move_Speed(const char* token)
{
    // Parsed as a double and clamped first, because narrowing an out-of-range double to float is
    // undefined. A NaN fails both comparisons and passes through; the `!(speed > 0)` tests before
    // the divisions catch it.
    const double v = K_atof(token);
    return (float)(v > FLT_MAX ? FLT_MAX : v < -FLT_MAX ? -FLT_MAX : v);
}

// the action became the head in this frame
static kboolean Move_FirstCall(const gentity_t* ent)
{
    // An exact match on the time stamp, so it holds for one frame time only.
    // Move_WaitForRunningMove relies on this when it writes a future stamp.
    return ent->scriptStatus.scriptStackChangeTime == level.time ? ktrue : kfalse;
}

// an earlier move still runs: the set-up is kept for the first frame after its end,
// counted as the frame in which this action became the head
static void Move_WaitForRunningMove(gentity_t* ent)
{
    // With level.time 1000 and previousTime 950 the stamp becomes 1050, so Move_FirstCall holds on
    // a next frame of the same length. While the earlier move still runs, each call pushes the
    // stamp one frame further. FRAMETIME steps in when the measured frame is not positive.
    int frame = G_WrapTimeSince(level.time, level.previousTime);
    ent->scriptStatus.scriptStackChangeTime = G_WrapTime(level.time, frame > 0 ? frame : FRAMETIME);
}

// The zero duration matters as well as the type: the elapsed-time tests in Move_Continue and
// faceangles then see a stopped trajectory as already finished.
static void Move_StationaryAt(trajectory_t* tr, const vec3_t base)
{
    VectorCopy(base, tr->trBase);
    tr->trType = TR_STATIONARY;
    tr->trTime = level.time;
    tr->trDuration = 0;
    VectorClear(tr->trDelta);
}

// stops in place: angles evaluated at `angleTime`, the position at `posTime`
static void Move_StopInPlace(gentity_t* ent, int angleTime, int posTime)
{
    // Both trajectories are evaluated into locals before either is overwritten. effect2Time goes
    // along because Spline_Start keeps the signed spline number there.
    vec3_t angles, origin;
    BG_EvaluateTrajectory(&ent->s.apos, angleTime, angles, ktrue, ent->s.effect2Time);
    BG_EvaluateTrajectory(&ent->s.pos, posTime, origin, kfalse, ent->s.effect2Time);
    VectorCopy(angles, ent->s.angles);
    VectorCopy(angles, ent->r.currentAngles);
    Move_StationaryAt(&ent->s.apos, angles);
    VectorCopy(origin, ent->s.origin);
    VectorCopy(origin, ent->r.currentOrigin);
    Move_StationaryAt(&ent->s.pos, origin);
    // Clearing the flag is what lets a waiting gotomarker, followspline or followpath do its
    // set-up.
    ent->scriptStatus.scriptFlags &= ~SCRIPTFLAG_MOVING;
    script_linkentity(ent);
}

// where the running turn ends, on the level clock
static int Move_AngleEnd(const gentity_t* ent)
{
    return G_WrapTime(ent->s.apos.trTime, ent->s.apos.trDuration);
}

// Refreshes only the current origin and angles. The trajectories keep their start time and base,
// so this can be repeated every frame without drift.
static void Move_EvaluateNow(gentity_t* ent)
{
    BG_EvaluateTrajectory(&ent->s.pos, level.time, ent->r.currentOrigin, kfalse,
                          ent->s.effect2Time);
    BG_EvaluateTrajectory(&ent->s.apos, level.time, ent->r.currentAngles, ktrue,
                          ent->s.effect2Time);
}

// rule shared by the timed moves once started: follow, then stop at the end
static kboolean Move_Continue(gentity_t* ent)
{
    // Arrival is judged by the position's clock alone: a move begun at 1000 with duration 250
    // still follows at 1200 and stops at 1250. A stationary position has duration 0 and so
    // finishes at once.
    if (G_WrapTimeSince(level.time, ent->s.pos.trTime) < ent->s.pos.trDuration)
    {
        Move_EvaluateNow(ent);
        script_linkentity(ent);
        return kfalse;
    }
    // The angles are taken at the end of their own trajectory, not at the current time, so a timed
    // turn lands on its final value even if it was to outlast the move.
    Move_StopInPlace(ent, Move_AngleEnd(ent), level.time);
    return ktrue;
}

// a move that does not wait ends on a 50 ms frame: the duration is raised to the next
// multiple and the delta (when given) slowed to match
static void Move_RoundToFrames(trajectory_t* tr, kboolean scaleDelta)
{
    // Example: 120 ms has remainder 20, so extra is 30 / 120 = 0.25; the duration becomes 150 and
    // the delta is scaled by 0.8. A speed of 100 then covers the same 12 units as before.
    int duration = tr->trDuration;
    int remainder = duration % 50;
    if (duration <= 0 || !remainder)
        return;
    double extra = (double)(50 - remainder) / duration;
    // Moves of 25 ms or less would at least double in length, so they keep their exact duration;
    // 20 ms gives 30 / 20 = 1.5 and is left alone.
    if (extra >= 1)
        return;
    tr->trDuration = duration + 50 - remainder;
    if (scaleDelta)
        VectorScale(tr->trDelta, (float)(1.0 / (1.0 + extra)), tr->trDelta);
}

// a path corner, else an entity by targetname; false when neither exists
static kboolean Move_FindPoint(const char* name, vec3_t out, gentity_t** entity)
{
    *entity = nullptr;
    // Path corners win over entities of the same name. They leave `entity` null, which callers
    // must expect even when the result is ktrue.
    pathCorner_t* corner = BG_Find_PathCorner(name);
    if (corner)
    {
        VectorCopy(corner->origin, out);
        return ktrue;
    }
    gentity_t* target = G_FindByTargetname(nullptr, name);
    if (!target)
        return kfalse;
    // This is the target's position at the moment of the call; a target that moves later is not
    // followed.
    VectorCopy(target->r.currentOrigin, out);
    *entity = target;
    return ktrue;
}

static float Move_Wrap180(float a)
{
    return AngleNormalize180(a);
}

// ---- gotomarker ----

typedef struct
{
    trType_t accelType;
    kboolean wait;
    kboolean turnToTarget;
} gotoOptions_t;

static void Goto_ReadOptions(const char** p, const gentity_t* ent, vec3_t offset,
                             gotoOptions_t* opt)
{
    // Without option words the move runs at constant speed and does not hold the script. Words
    // that match no option are skipped.
    opt->accelType = TR_LINEAR_STOP;
    opt->wait = kfalse;
    opt->turnToTarget = kfalse;
    for (const char* token = Move_Word(p); token[0]; token = Move_Word(p))
    {
        if (!K_stricmp(token, "accel"))
            opt->accelType = TR_ACCELERATE;
        else if (!K_stricmp(token, "deccel"))
            opt->accelType = TR_DECCELERATE;
        else if (!K_stricmp(token, "wait"))
            opt->wait = ktrue;
        else if (!K_stricmp(token, "turntotarget"))
            opt->turnToTarget = ktrue;
        else if (!K_stricmp(token, "relative"))
        {
            char name[MAX_QPATH];
            K_strncpyz(name, Move_Word(p), sizeof(name));
            vec3_t other;
            gentity_t* unused;
            if (!Move_FindPoint(name, other, &unused))
            {
                char clean[MAX_QPATH];
                G_Error("Target for relative gotomarker not found: %s\n",
                        G_SCRIPT_PRINTABLE(name, clean));
            }
            // On entry the offset is point minus own origin. Adding the origin gives the point
            // back, and subtracting the other point leaves the distance between the two markers.
            // With the marker at x 100, the other at 40 and the entity at 500, the offset is 60
            // and the move ends at 560.
            VectorAdd(offset, ent->r.currentOrigin, offset);
            VectorSubtract(offset, other, offset);
        }
    }
}

// Runs the move as a two-position mover, from pos1 where the entity stands to pos2 at the offset.
// The positions and speed have to be filled in before InitMover and SetMoverState are called.
static void Goto_StartMover(gentity_t* ent, const vec3_t offset, float speed, trType_t type)
{
    VectorCopy(offset, ent->movedir);
    VectorCopy(ent->r.currentOrigin, ent->pos1);
    VectorAdd(ent->pos1, offset, ent->pos2);
    ent->speed = speed;
    InitMover(ent);
    // Assigned after InitMover so that this use function is the one that stands.
    if ((ent->spawnflags & 8) && ent->classname && !strcmp(ent->classname, "script_mover"))
        ent->use = script_mover_use;
    SetMoverState(ent, MOVER_1TO2, level.time);
    // No arrival callback is kept; for a waiting move, Move_Continue detects the end from the
    // trajectory instead.
    ent->reached = nullptr;
    if (type != TR_LINEAR_STOP)
    {
        // Set after SetMoverState so that the chosen type and duration are the ones that remain.
        // Speed is the peak here and a steady ramp averages half of it, so 300 units at speed 100
        // take 6000 ms instead of 3000.
        ent->s.pos.trType = type;
        ent->s.pos.trDuration = G_MoveDuration(VectorLength(offset) * 1000 / (speed * 0.5f));
    }
}

// Entities that are not movers get a plain linear move; the accel and deccel words do not reach
// this function. The delta is in units per second, the duration in milliseconds: 300 units at
// speed 150 take 2000 ms. The caller guarantees a speed above 0.
static void Goto_StartOther(gentity_t* ent, const vec3_t offset, float speed)
{
    float distance = VectorLength(offset);
    ent->s.pos.trType = TR_LINEAR_STOP;
    ent->s.pos.trTime = level.time;
    VectorCopy(ent->r.currentOrigin, ent->s.pos.trBase);
    vec3_t dir;
    VectorCopy(offset, dir);
    VectorNormalize(dir);
    VectorScale(dir, speed, ent->s.pos.trDelta);
    ent->s.pos.trDuration = G_MoveDuration(distance / speed * 1000);
}

// Must run after the move has been started, because it borrows the position's duration so that
// turn and move take equally long.
static void Goto_TurnTo(gentity_t* ent, const gentity_t* marker)
{
    int duration = ent->s.pos.trDuration;
    ent->s.apos.trType = TR_LINEAR_STOP;
    ent->s.apos.trTime = level.time;
    ent->s.apos.trDuration = duration;
    VectorCopy(ent->s.angles, ent->s.apos.trBase);
    for (int i = 0; i < 3; i++)
    {
        // Wrapping picks the shorter way round: from 10 to 350 degrees the difference is 340,
        // which becomes -20. Over 2000 ms that gives -10 degrees per second.
        float diff = Move_Wrap180(marker->s.angles[i] - ent->s.angles[i]);
        ent->s.apos.trDelta[i] = duration ? diff * 1000.0f / duration : 0;
    }
}

// Returns kfalse to be called again and ktrue when the script may go on. The first frame reads the
// parameters and starts the move; later frames, or a call without parameters, only follow it.
static kboolean G_ScriptAction_GotoMarker(gentity_t* ent, char* params)
{
    if (!params)
        return Move_Continue(ent);
    // an earlier move still runs: the set-up waits for its end
    if (ent->scriptStatus.scriptFlags & SCRIPTFLAG_MOVING)
    {
        Move_WaitForRunningMove(ent);
        return kfalse;
    }
    if (!Move_FirstCall(ent))
        return Move_Continue(ent);

    const char* p = params;
    char name[MAX_QPATH];
    K_strncpyz(name, Move_Word(&p), sizeof(name));
    if (!name[0])
        G_Error("G_Scripting: gotomarker must have an targetname\n");
    vec3_t point;
    gentity_t* marker;
    if (!Move_FindPoint(name, point, &marker))
    {
        char clean[MAX_QPATH];
        G_Error("G_Scripting: can't find entity with \"targetname\" = \"%s\"\n",
                G_SCRIPT_PRINTABLE(name, clean));
    }
    vec3_t offset;
    VectorSubtract(point, ent->r.currentOrigin, offset);

    const char* token = Move_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: gotomarker must have a speed\n");
    float speed = Move_Speed(token);
    gotoOptions_t opt;
    Goto_ReadOptions(&p, ent, offset, &opt);
    // Written as a negated test so that negative speeds and NaN take this branch too. Of the
    // option words only `relative` has an effect here, since it has already changed the offset.
    if (!(speed > 0)) // nothing to divide by: the entity is put there at once
    {
        vec3_t end;
        VectorAdd(ent->r.currentOrigin, offset, end);
        G_SetOrigin(ent, end);
        ent->scriptStatus.scriptFlags &= ~SCRIPTFLAG_MOVING;
        script_linkentity(ent);
        return ktrue;
    }

    if (ent->s.eType == ET_MOVER)
        Goto_StartMover(ent, offset, speed, opt.accelType);
    else
        Goto_StartOther(ent, offset, speed);
    // The marker is null when the name was a path corner, so turntotarget works only towards an
    // entity.
    if (opt.turnToTarget && marker)
        Goto_TurnTo(ent, marker);

    // A waiting move never sets SCRIPTFLAG_MOVING, because the script itself stays on this action.
    // Calling Move_Continue right away also finishes a move of zero duration in this same frame.
    if (opt.wait)
        return Move_Continue(ent);
    Move_RoundToFrames(&ent->s.pos, ktrue);
    // The script goes on while the entity travels; the flag makes the next gotomarker,
    // followspline or followpath wait its turn.
    ent->scriptStatus.scriptFlags |= SCRIPTFLAG_MOVING;
    return ktrue;
}

// ---- followspline and followpath ----

// "accum N" / "globalaccum N" / a number: whether the run goes backward
static kboolean Spline_ReadDirection(gentity_t* ent, const char** p, const char* missing)
{
    const char* token = Move_Word(p);
    if (!token[0])
        G_Error("%s", missing);
    kboolean entityBuffer = !K_stricmp(token, "accum") ? ktrue : kfalse;
    // A word that is neither buffer name is read as a number: 0 means forward, anything else
    // backward. Text that is not a number reads as 0, so it means forward.
    if (!entityBuffer && K_stricmp(token, "globalaccum"))
        return atoi(token) ? ktrue : kfalse;
    token = Move_Word(p);
    if (!token[0])
        G_Error("G_Scripting: accum without a buffer index\n");
    int index = atoi(token);
    int last = entityBuffer ? 9 : 7;
    // The entity has buffers 0 to 9 and the level 0 to 7. The range is checked before the index
    // reaches either array.
    if (index < 0 || index > last)
        G_Error("G_Scripting: accum buffer is outside range (0 - %i)\n", last);
    int value = entityBuffer ? ent->scriptAccumBuffer[index] : level.globalAccumBuffer[index];
    return value ? ktrue : kfalse;
}

// The number handed back is the index in splinePaths plus one. Starting at 1 leaves the sign free
// for the direction: the third spline is 3 forward and -3 backward, while an index of 0 could not
// be negated.
static splinePath_t* Spline_Read(const char** p, const char* missing, int* number)
{
    char name[MAX_QPATH];
    K_strncpyz(name, Move_Word(p), sizeof(name));
    if (!name[0])
        G_Error("%s", missing);
    splinePath_t* spline = BG_Find_Spline(name);
    if (!spline)
    {
        char clean[MAX_QPATH];
        G_Error("G_Scripting: can't find spline with \"targetname\" = \"%s\"\n",
                G_SCRIPT_PRINTABLE(name, clean));
    }
    *number = (int)(spline - splinePaths) + 1;
    return spline;
}

// Options gathered from the words after the speed. Spline_Start packs all but `wait` into the
// angle trajectory's base, so these values travel with the entity state.
typedef struct
{
    kboolean wait;
    int length;
    int rollStart, rollEnd;
    int damping;
} splineOptions_t;

// Damping is added away from zero so the sign of the start angle survives: with damping 11000, a
// start of 30 becomes 11030 and -30 becomes -11030. Summing in double avoids integer overflow.
static int Spline_Damped(int start, int damping)
{
    return VKR_HoldFloatToInt(start < 0 ? (double)start - damping : (double)start + damping);
}

// With rollToo false the roll and damping words match nothing and are skipped like unknown words,
// along with the numbers after them.
static void Spline_ReadOptions(const char** p, splineOptions_t* opt, kboolean rollToo)
{
    memset(opt, 0, sizeof(*opt));
    for (const char* token = Move_Word(p); token[0]; token = Move_Word(p))
    {
        if (!K_stricmp(token, "wait"))
            opt->wait = ktrue;
        else if (!K_stricmp(token, "length"))
        {
            token = Move_Word(p);
            if (!token[0])
                G_Error("G_Scripting: length must have a value\n");
            opt->length = atoi(token);
        }
        else if (rollToo && !K_stricmp(token, "roll"))
        {
            token = Move_Word(p);
            if (!token[0])
                G_Error("G_Scripting: roll must have a start angle\n");
            opt->rollStart = atoi(token);
            opt->damping = 0; // damping words before it are lost
            token = Move_Word(p);
            if (!token[0])
                G_Error("G_Scripting: roll must have an end angle\n");
            opt->rollEnd = atoi(token);
        }
        else if (rollToo && !K_stricmp(token, "dampin"))
            opt->damping += 1000;
        else if (rollToo && !K_stricmp(token, "dampout"))
            opt->damping += 10000;
    }
}

// The trajectories serve as a parameter block here: both get the same type, start and duration,
// and the angle base holds length, damped roll start and roll end instead of angles. At 600 units
// and speed 300 the duration is 2000 ms.
static kboolean Spline_Start(gentity_t* ent, trType_t type, int number, kboolean backward,
                             float length, float speed, const splineOptions_t* opt)
{
    if (!(speed > 0)) // a speed of 0 never arrives: the move is refused and finished
        return ktrue;
    int duration = G_MoveDuration(length / speed * 1000);
    ent->s.pos.trType = type;
    ent->s.apos.trType = type;
    ent->s.pos.trTime = level.time;
    ent->s.apos.trTime = level.time;
    VectorClear(ent->s.pos.trDelta);
    ent->s.apos.trBase[0] = (float)opt->length;
    ent->s.apos.trBase[1] = (float)Spline_Damped(opt->rollStart, opt->damping);
    ent->s.apos.trBase[2] = (float)opt->rollEnd;
    // The sign carries the direction. Every later evaluation has to be given effect2Time, or it
    // would not know which spline is being followed.
    ent->s.effect2Time = backward ? -number : number;
    ent->s.pos.trDuration = duration;
    ent->s.apos.trDuration = duration;
    if (opt->wait)
    {
        // Puts the entity at its starting point in this frame already; the following frames go
        // through Move_Continue.
        Move_EvaluateNow(ent);
        return kfalse;
    }
    // The delta is zero for a spline, so there is nothing to slow down; the longer duration alone
    // lowers the pace.
    Move_RoundToFrames(&ent->s.pos, kfalse);
    // Copied after the rounding so that Move_AngleEnd still matches the end of the position's run.
    ent->s.apos.trDuration = ent->s.pos.trDuration;
    ent->scriptStatus.scriptFlags |= SCRIPTFLAG_MOVING;
    return ktrue;
}

// Has the same three phases as gotomarker: wait for an earlier move, set up once, then follow. The
// words must come as direction, spline name, speed and options.
static kboolean G_ScriptAction_FollowSpline(gentity_t* ent, char* params)
{
    if (!params)
        return Move_Continue(ent);
    if (ent->scriptStatus.scriptFlags & SCRIPTFLAG_MOVING)
    {
        Move_WaitForRunningMove(ent);
        return kfalse;
    }
    if (!Move_FirstCall(ent))
        return Move_Continue(ent);

    const char* p = params;
    kboolean backward =
        Spline_ReadDirection(ent, &p, "G_Scripting: followspline must have a direction\n");
    int number;
    splinePath_t* spline =
        Spline_Read(&p, "G_Scripting: followspline must have an targetname\n", &number);
    const char* token = Move_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: followspline must have a speed\n");
    float speed = Move_Speed(token);
    splineOptions_t opt;
    Spline_ReadOptions(&p, &opt, ktrue);
    return Spline_Start(ent, TR_SPLINE, number, backward, spline->length, speed, &opt);
}

// Differs from followspline in three ways: the direction is a plain number without the accum
// forms, roll options are not read, and the length is summed from the segments.
static kboolean G_ScriptAction_FollowPath(gentity_t* ent, char* params)
{
    if (!params)
        return Move_Continue(ent);
    if (ent->scriptStatus.scriptFlags & SCRIPTFLAG_MOVING)
    {
        Move_WaitForRunningMove(ent);
        return kfalse;
    }
    if (!Move_FirstCall(ent))
        return Move_Continue(ent);

    const char* p = params;
    const char* token = Move_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: followpath must have a direction\n");
    kboolean backward = atoi(token) ? ktrue : kfalse;
    int number;
    splinePath_t* spline =
        Spline_Read(&p, "G_Scripting: followpath must have an targetname\n", &number);
    token = Move_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: followpath must have a speed\n");
    float speed = Move_Speed(token);
    splineOptions_t opt;
    Spline_ReadOptions(&p, &opt, kfalse);
    float length = 0;
    // Every slot is added, not just a used count, so segments that are not in use must have length
    // 0.
    for (int i = 0; i < MAX_SPLINE_SEGMENTS; i++)
        length += spline->segments[i].length;
    return Spline_Start(ent, VKR_TAG_LINEAR_PATH, number, backward, length, speed, &opt);
}

// ---- stopping ----

static kboolean G_ScriptAction_AbortMove(gentity_t* ent, char* params)
{
    (void)params;
    // The position stops where it is now, but the angles jump to the end of the running turn. Halt
    // differs by freezing both at the current time.
    ent->scriptStatus.scriptFlags &= ~SCRIPTFLAG_MOVING;
    Move_StopInPlace(ent, Move_AngleEnd(ent), level.time);
    return ktrue;
}

static kboolean G_ScriptAction_Halt(gentity_t* ent, char* params)
{
    (void)params;
    // Halt holds the script for one frame: the first call stops the entity and returns kfalse, and
    // a call in a later frame returns ktrue.
    if (!Move_FirstCall(ent))
        return ktrue;
    ent->scriptStatus.scriptFlags &= ~SCRIPTFLAG_MOVING;
    Move_StopInPlace(ent, level.time, level.time);
    return kfalse;
}

// ---- speeds and rotations ----

static kboolean Move_ReadInts(const char** p, int* out, int count)
{
    // Fractions are cut off by atoi, so 12.7 reads as 12. On a missing word the output is only
    // partly filled, and callers must not use it.
    for (int i = 0; i < count; i++)
    {
        const char* token = Move_Word(p);
        if (!token[0])
            return kfalse;
        out[i] = atoi(token);
    }
    return ktrue;
}

static kboolean G_ScriptAction_SetSpeed(gentity_t* ent, char* params)
{
    const char* p = params;
    int v[3];
    if (!Move_ReadInts(&p, v, 3))
        G_Error("G_Scripting: syntax: setspeed <x> <y> <z> [gravity|lowgravity]\n");
    // The old trajectory has to be evaluated before its type, time or delta change. Using the
    // result as the new base lets the speed change without a jump in position.
    BG_EvaluateTrajectory(&ent->s.pos, level.time, ent->r.currentOrigin, kfalse,
                          ent->s.effect2Time);
    VectorCopy(ent->r.currentOrigin, ent->s.pos.trBase);
    ent->s.pos.trType = TR_LINEAR;
    // When both gravity words are given, the last one wins; without either the motion is linear
    // and has no end of its own.
    for (const char* token = Move_Word(&p); token[0]; token = Move_Word(&p))
    {
        if (!K_stricmp(token, "gravity"))
            ent->s.pos.trType = TR_GRAVITY;
        else if (!K_stricmp(token, "lowgravity"))
            ent->s.pos.trType = TR_GRAVITY_LOW;
    }
    ent->s.pos.trTime = level.time;
    VectorSet(ent->s.pos.trDelta, (float)v[0], (float)v[1], (float)v[2]);
    script_linkentity(ent);
    return ktrue;
}

static kboolean G_ScriptAction_SetRotation(gentity_t* ent, char* params)
{
    const char* p = params;
    int v[3];
    if (!Move_ReadInts(&p, v, 3))
        G_Error("G_Scripting: syntax: setrotation <pitchspeed> <yawspeed> <rollspeed>\n");
    // The same rebasing as in setspeed, applied to the angles alone, so a position move already
    // under way carries on.
    BG_EvaluateTrajectory(&ent->s.apos, level.time, ent->r.currentAngles, ktrue,
                          ent->s.effect2Time);
    VectorCopy(ent->r.currentAngles, ent->s.apos.trBase);
    ent->s.apos.trType = TR_LINEAR;
    ent->s.apos.trTime = level.time;
    VectorSet(ent->s.apos.trDelta, (float)v[0], (float)v[1], (float)v[2]);
    script_linkentity(ent);
    return ktrue;
}

static kboolean G_ScriptAction_StopRotation(gentity_t* ent, char* params)
{
    (void)params;
    // Freezes the turn at its present angle. The position trajectory and SCRIPTFLAG_MOVING are
    // left as they are.
    BG_EvaluateTrajectory(&ent->s.apos, level.time, ent->r.currentAngles, ktrue,
                          ent->s.effect2Time);
    Move_StationaryAt(&ent->s.apos, ent->r.currentAngles);
    return ktrue;
}

// ---- faceangles ----

static void Face_Start(gentity_t* ent, const int target[3], int duration, trType_t type)
{
    ent->s.apos.trType = type;
    ent->s.apos.trTime = level.time;
    ent->s.apos.trDuration = duration;
    VectorCopy(ent->s.angles, ent->s.apos.trBase);
    // A turn that ramps its speed averages half the peak, so the peak is doubled: 90 degrees in
    // 3000 ms need 30 degrees per second when linear, 60 with accel or deccel.
    float scale = type == TR_LINEAR_STOP ? 1000.0f : 2000.0f;
    for (int i = 0; i < 3; i++)
    {
        float diff = Move_Wrap180((float)target[i] - ent->s.angles[i]);
        ent->s.apos.trDelta[i] = duration ? diff * scale / duration : 0;
    }
}

// Does not look at SCRIPTFLAG_MOVING, so the entity can turn while a move from an earlier action
// is running. The first call falls through to the progress check below, so a turn without duration
// ends in the same frame.
static kboolean G_ScriptAction_FaceAngles(gentity_t* ent, char* params)
{
    if (Move_FirstCall(ent))
    {
        const char* p = params;
        int target[3];
        if (!params || !Move_ReadInts(&p, target, 3))
            G_Error("G_Scripting: syntax: faceangles <pitch> <yaw> <roll> <duration/GOTOTIME>\n");
        const char* token = Move_Word(&p);
        if (!token[0])
            G_Error("G_Scripting: faceangles requires a <pitch> <yaw> <roll> "
                    "<duration/GOTOTIME>\n");
        // `gototime` takes the position's full duration, not the time remaining, so it fits best
        // directly after the move was started.
        int duration = !K_stricmp(token, "gototime") ? ent->s.pos.trDuration : K_atoi(token);
        if (duration > MOVER_LONGEST_MOVE) // its end stays a level time
            duration = MOVER_LONGEST_MOVE;
        trType_t type = TR_LINEAR_STOP;
        for (token = Move_Word(&p); token[0]; token = Move_Word(&p))
        {
            if (!K_stricmp(token, "accel"))
                type = TR_ACCELERATE;
            else if (!K_stricmp(token, "deccel"))
                type = TR_DECCELERATE;
        }
        Face_Start(ent, target, duration, type);
    }

    const int end = Move_AngleEnd(ent);
    if (G_WrapTimeSince(level.time, ent->s.apos.trTime) < ent->s.apos.trDuration)
    {
        BG_EvaluateTrajectory(&ent->s.apos, level.time, ent->r.currentAngles, ktrue,
                              ent->s.effect2Time);
        script_linkentity(ent);
        return kfalse;
    }
    vec3_t angles;
    // Evaluated at the planned end rather than now: if the turn ends at 1000 and the frame comes
    // at 1030, the extra 30 ms add no rotation.
    BG_EvaluateTrajectory(&ent->s.apos, end, angles, ktrue, ent->s.effect2Time);
    VectorCopy(angles, ent->s.angles);
    VectorCopy(angles, ent->r.currentAngles);
    Move_StationaryAt(&ent->s.apos, angles);
    script_linkentity(ent);
    return ktrue;
}

// ---- placing and attaching ----

static kboolean G_ScriptAction_SetPosition(gentity_t* ent, char* params)
{
    const char* p = params;
    char name[MAX_QPATH];
    K_strncpyz(name, Move_Word(&p), sizeof(name));
    if (!name[0])
        G_Error("G_Scripting: setposition must have an targetname\n");
    // The same lookup order as in gotomarker, path corner before entity.
    pathCorner_t* corner = BG_Find_PathCorner(name);
    if (corner)
    {
        G_SetOrigin(ent, corner->origin);
        return ktrue;
    }
    gentity_t* target = G_FindByTargetname(nullptr, name);
    if (!target)
    {
        char clean[MAX_QPATH];
        G_Error("G_Scripting: can't find entity with \"targetname\" = \"%s\"\n",
                G_SCRIPT_PRINTABLE(name, clean));
    }
    G_SetOrigin(ent, target->r.currentOrigin);
    // A client keeps a second origin in its player state, which has to agree with the entity's.
    if (ent->client)
        VectorCopy(target->r.currentOrigin, ent->client->ps.origin);
    return ktrue;
}

static kboolean G_ScriptAction_AttatchToTrain(gentity_t* ent, char* params)
{
    const char* p = params;
    char name[MAX_QPATH];
    K_strncpyz(name, Move_Word(&p), sizeof(name));
    if (!name[0])
        G_Error("G_Scripting: attatchtotrain must have a target\n");
    gentity_t* train = G_FindByTargetname(nullptr, name);
    if (!train)
    {
        char clean[MAX_QPATH];
        G_Error("G_Scripting: can't find entity with \"targetname\" = \"%s\"\n",
                G_SCRIPT_PRINTABLE(name, clean));
    }
    const char* token = Move_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: attatchtotrain must have a length\n");
    // General entity state fields are reused to describe the link: torsoAnim holds the train's
    // entity number and angles2[0] the length. The train is identified by number, not by pointer.
    ent->s.torsoAnim = train->s.number;
    ent->s.eFlags |= 0x20000;
    ent->s.angles2[0] = (float)atoi(token);
    return ktrue;
}

// Returns the first match in entity order, ignoring case; slots not in use and entities without a
// script name are passed over.
static gentity_t* Move_FindByScriptName(const char* name)
{
    for (int i = 0; i < level.num_entities; i++)
    {
        gentity_t* e = &g_entities[i];
        if (e->inuse && e->scriptName && !K_stricmp(e->scriptName, name))
            return e;
    }
    return nullptr;
}

static kboolean G_ScriptAction_TagConnect(gentity_t* ent, char* params)
{
    const char* p = params;
    char name[MAX_QPATH], tag[MAX_QPATH];
    K_strncpyz(name, Move_Word(&p), sizeof(name));
    K_strncpyz(tag, Move_Word(&p), sizeof(tag));
    if (!name[0] || !tag[0])
        G_Error("G_ScriptAction_TagConnect: syntax: attachtotag <targetname> <tagname>\n");
    // The targetname is tried first and the script name serves as a fallback, so an entity known
    // only to the scripts can be a parent too.
    gentity_t* parent = G_FindByTargetname(nullptr, name);
    if (!parent)
        parent = Move_FindByScriptName(name);
    if (!parent)
    {
        char clean[MAX_QPATH];
        G_Error("G_ScriptAction_TagConnect: unable to find entity with targetname \"%s\"",
                G_SCRIPT_PRINTABLE(name, clean));
    }
    // Parent and tag name have to be stored before G_ProcessTagConnect, which is given only the
    // entity and a flag.
    ent->tagParent = parent;
    K_strncpyz(ent->tagName, tag, sizeof(ent->tagName));
    G_ProcessTagConnect(ent, ktrue);
    // Clears the entity's own rotation after connecting, including any running turn, so nothing
    // from before the attachment keeps turning it.
    VectorClear(ent->s.angles);
    VectorClear(ent->r.currentAngles);
    Move_StationaryAt(&ent->s.apos, vec3_origin);
    return ktrue;
}

// Pairs each script word with its handler, and the null row marks the end. The words are part of
// the script format, so `attatchtotrain` must keep its spelling or scripts that use it would no
// longer match.
const scriptActionRow_t g_scriptMoveActions[] = {
    {"gotomarker", G_ScriptAction_GotoMarker},
    {"followspline", G_ScriptAction_FollowSpline},
    {"followpath", G_ScriptAction_FollowPath},
    {"abortmove", G_ScriptAction_AbortMove},
    {"halt", G_ScriptAction_Halt},
    {"setspeed", G_ScriptAction_SetSpeed},
    {"setrotation", G_ScriptAction_SetRotation},
    {"stoprotation", G_ScriptAction_StopRotation},
    {"faceangles", G_ScriptAction_FaceAngles},
    {"setposition", G_ScriptAction_SetPosition},
    {"attatchtotrain", G_ScriptAction_AttatchToTrain},
    {"attachtotag", G_ScriptAction_TagConnect},
    {nullptr, nullptr},
};
