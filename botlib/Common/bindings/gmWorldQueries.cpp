// The world and game query functions of the bot script library: traces, the
// map, the game state and clock, weapons and classes, distances and throws.
#include "gmBotLibrary.h"
#include "ValueConversions.h"

#include "EngineFuncs.h"
#include "IGame.h"
#include "IGameManager.h"
#include "MapGoal.h"
#include "ScriptTypes.h"
#include "Trajectory.h"
#include "Weapon.h"
#include "WeaponDatabase.h"

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmTableObject.h"

#include <algorithm>
#include <cmath>

namespace
{
// Answers script questions about the world and the game by checking the arguments, asking
// g_EngineFuncs, IGame or InterfaceFuncs, and pushing the result. Traces start from FreshTrace, so
// their result has defined contents before the engine fills it in. Bad arguments end in
// GM_EXCEPTION, while a question without an answer mostly gives null, which scripts must test for.
// Functions that build a result table hold off garbage collection until the table is pushed.
const float GROUND_TRACE_LENGTH = 1024.f;
// probes of the nearest free point: one every few units, a bounded number
const float NON_SOLID_STEP = 8.f;
const int NON_SOLID_MAX_PROBES = 512;

obTraceResult FreshTrace(const Vector3f& start)
{
    obTraceResult trace = obTraceResult();
    // The end point is preset to the start, so a trace that returns without writing it reports the
    // start and not the map origin.
    trace.m_HitEntity = GameEntity();
    trace.m_Endpos[0] = start.X();
    trace.m_Endpos[1] = start.Y();
    trace.m_Endpos[2] = start.Z();
    return trace;
}

// v must point to at least three floats.
void SetVector(gmTableObject* table, gmMachine* machine, const char* key, const float* v)
{
    gmVariable value;
    value.SetVector(v[0], v[1], v[2]);
    table->Set(machine, key, value);
}

// a place of DistanceBetween: a vector, a map goal, or an entity whose position reads
bool ReadPlace(gmThread* a_thread, int index, Vector3f& place)
{
    const gmVariable& value = a_thread->Param(index);
    if (value.IsVector())
    {
        value.GetVector(place.X(), place.Y(), place.Z());
        return true;
    }
    gmMachine* machine = a_thread->GetMachine();
    // Goals are tried before entities because gmBotEntityParam can reject the parameter, which
    // would end the call before a goal was recognised.
    if (MapGoal* goal = MapGoalOf(machine, value))
    {
        place = goal->GetPosition();
        return true;
    }
    GameEntity entity;
    if (!gmBotEntityParam(a_thread, index, entity))
        return false;
    // An entity of the right type can still fail here when the engine has no position for it; that
    // is logged and makes the caller raise an exception.
    if (g_EngineFuncs->GetEntityPosition(entity, &place.X()) == Success)
        return true;
    machine->GetLog().LogEntry("Expected Vector3/GameEntity/GameId for param %d got %s!", index,
                               machine->GetTypeName(value.m_type));
    return false;
}

bool PointIsFree(const Vector3f& point, int mask)
{
    // Start and end are the same point, so m_StartSolid alone gives the answer. A trace that fails
    // counts as not free.
    obTraceResult trace = FreshTrace(point);
    return g_EngineFuncs->TraceLine(trace, point, point, nullptr, mask, -1, False) == Success &&
           trace.m_StartSolid == 0;
}

void PushGameState(gmThread* a_thread, bool timeLeft)
{
    // The message carries a pointer to data and the game answers by writing into it. Without an
    // answer these presets remain: an invalid state and 0 seconds left.
    Msg_GameState data = {GAME_STATE_INVALID, 0.f};
    InterfaceFuncs::InterfaceMsg(MessageHelper(GEN_MSG_GAMESTATE, &data, sizeof(data)),
                                 GameEntity());
    if (timeLeft)
        a_thread->PushFloat(data.m_TimeLeft);
    else
        a_thread->PushNewString(InterfaceFuncs::GetGameState(data.m_GameState));
}

void PushText(gmThread* a_thread, const char* text)
{
    if (text)
        a_thread->PushNewString(text);
    else
        a_thread->PushNull();
}
} // namespace

int gmfTraceLine(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    Vector3f start, end;
    if (!gmBotVectorParam(a_thread, 0, start) || !gmBotVectorParam(a_thread, 1, end))
        return GM_EXCEPTION;
    // Anything but an AABB here gives null bounds, and the trace runs without a box.
    const AABB* bounds = gmAABBType::GetNative(a_thread->Param(2));
    int mask = TR_MASK_SHOT;
    if (!gmBotOptionalInt(a_thread, 3, TR_MASK_SHOT, mask))
        return GM_EXCEPTION;
    GameEntity ignore;
    if (!gmBotEntityParam(a_thread, 4, ignore))
        return GM_EXCEPTION;
    int usePvs = 0;
    if (!gmBotOptionalInt(a_thread, 5, 0, usePvs))
        return GM_EXCEPTION;
    // The engine wants a game id and not a handle; -1 stands for ignoring no entity.
    const int ignoreId = ignore.IsValid() ? g_EngineFuncs->IDFromEntity(ignore) : -1;

    obTraceResult trace = FreshTrace(start);
    g_EngineFuncs->TraceLine(trace, &start.X(), &end.X(), bounds, mask, ignoreId,
                             usePvs ? True : False);

    gmMachine* machine = a_thread->GetMachine();
    // The table is known only to this function until PushTable, so a collection set off by a later
    // allocation could free it half filled.
    DisableGCInScope gcOff(machine);
    gmTableObject* table = machine->AllocTableObject();
    table->Set(machine, "fraction", gmVariable(trace.m_Fraction));
    table->Set(machine, "startsolid", gmVariable(trace.m_StartSolid ? 1 : 0));
    // A fraction of 1 means the trace reached its end without a hit. The table then holds only
    // "fraction" and "startsolid", so scripts must check the fraction before reading the other
    // keys. A hit halfway gives 0.5.
    if (trace.m_Fraction < 1.f)
    {
        // A hit need not involve an entity, in which case the key is left out.
        if (trace.m_HitEntity.IsValid())
        {
            gmVariable hit;
            hit.SetEntity(trace.m_HitEntity.AsInt());
            table->Set(machine, "entity", hit);
        }
        SetVector(table, machine, "normal", trace.m_Normal);
        SetVector(table, machine, "end", trace.m_Endpos);
        table->Set(machine, "contents", gmVariable(trace.m_Contents));
        table->Set(machine, "surface", gmVariable(trace.m_Surface));
    }
    a_thread->PushTable(table);
    return GM_OK;
}

int gmfGroundPoint(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    Vector3f point;
    if (!gmBotVectorParam(a_thread, 0, point))
        return GM_EXCEPTION;
    float offset = 0.f;
    if (!a_thread->Param(1).IsNull() && !gmCheckNumberParam(a_thread, 1, offset))
        return GM_EXCEPTION;
    // From a height of 100 the trace runs down to -924.
    const Vector3f below(point.X(), point.Y(), point.Z() - GROUND_TRACE_LENGTH);
    obTraceResult trace = FreshTrace(point);
    g_EngineFuncs->TraceLine(trace, point, below, nullptr, TR_MASK_SHOT, -1, False);
    // With no ground in reach the given point itself is the answer, still shifted by the offset.
    Vector3f ground = point;
    if (trace.m_Fraction < 1.f)
        ground = Vector3f(trace.m_Endpos[0], trace.m_Endpos[1], trace.m_Endpos[2]);
    a_thread->PushVector(ground.X(), ground.Y(), ground.Z() - offset);
    return GM_OK;
}

int gmfGetMapName(gmThread* a_thread)
{
    PushText(a_thread, g_EngineFuncs->GetMapName());
    return GM_OK;
}

int gmfGetMapExtents(gmThread* a_thread)
{
    AABB extents;
    // Gives the box defined contents in case the engine leaves it unwritten.
    for (int i = 0; i < 3; ++i)
        extents.m_Mins[i] = extents.m_Maxs[i] = 0.f;
    g_EngineFuncs->GetMapExtents(extents);
    // An AABB passed by the script is overwritten in place and nothing is pushed; a new object is
    // made only when none was given.
    if (AABB* given = gmAABBType::GetNative(a_thread->Param(0)))
        *given = extents;
    else
        gmAABBType::PushObject(a_thread, extents);
    return GM_OK;
}

int gmfGetPointContents(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    Vector3f point;
    if (!gmBotVectorParam(a_thread, 0, point))
        return GM_EXCEPTION;
    a_thread->PushInt(g_EngineFuncs->GetPointContents(&point.X()));
    return GM_OK;
}

int gmfGetGameState(gmThread* a_thread)
{
    PushGameState(a_thread, false);
    return GM_OK;
}

int gmfGetGameTimeLeft(gmThread* a_thread)
{
    PushGameState(a_thread, true);
    return GM_OK;
}

int gmfGetTime(gmThread* a_thread)
{
    a_thread->PushFloat(IGame::GetTimeSecs());
    return GM_OK;
}

int gmfGetGravity(gmThread* a_thread)
{
    a_thread->PushFloat(IGame::GetGravity());
    return GM_OK;
}

int gmfCheatsEnabled(gmThread* a_thread)
{
    a_thread->PushInt(IGame::GetCheatsEnabled() ? 1 : 0);
    return GM_OK;
}

int gmfGetGameName(gmThread* a_thread)
{
    PushText(a_thread, g_EngineFuncs->GetGameName());
    return GM_OK;
}

int gmfGetModName(gmThread* a_thread)
{
    PushText(a_thread, g_EngineFuncs->GetModName());
    return GM_OK;
}

int gmfGetModVersion(gmThread* a_thread)
{
    PushText(a_thread, g_EngineFuncs->GetModVers());
    return GM_OK;
}

int gmfGetWeapon(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(weaponId, 0);
    const WeaponPtr weapon = g_WeaponDatabase.GetWeapon(weaponId);
    // Both an unknown id and a weapon without a script object end in null.
    gmUserObject* object = weapon ? weapon->GetScriptObject(a_thread->GetMachine()) : nullptr;
    if (object)
        a_thread->PushUser(object);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfGetClassNameFromId(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(classId, 0);
    IGame* game = CurrentGameObject();
    PushText(a_thread, game ? game->FindClassName(classId) : nullptr);
    return GM_OK;
}

int gmfGetWeaponIdFromClassId(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(classId, 0);
    IGame* game = CurrentGameObject();
    // Weapon id 0 means none, so it is turned into null and never reaches the script as a number.
    const int weaponId = game ? game->FindWeaponId(classId) : 0;
    if (weaponId != 0)
        a_thread->PushInt(weaponId);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfDistanceBetween(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    Vector3f a, b;
    if (!ReadPlace(a_thread, 0, a) || !ReadPlace(a_thread, 1, b))
        return GM_EXCEPTION;
    // For (0,0,0) and (3,4,0) this gives 5.
    a_thread->PushFloat((a - b).Length());
    return GM_OK;
}

int gmfCalcTrajectory(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(4);
    Vector3f start, end;
    if (!gmBotVectorParam(a_thread, 0, start) || !gmBotVectorParam(a_thread, 1, end))
        return GM_EXCEPTION;
    float speed = 0.f, gravity = 0.f;
    if (!gmCheckNumberParam(a_thread, 2, speed) || !gmCheckNumberParam(a_thread, 3, gravity))
        return GM_EXCEPTION;
    Trajectory::AimTrajectory solutions[2];
    // The script's gravity is a factor on the game's own: 0.5 under a game gravity of 800 gives
    // 400.
    const int count =
        Trajectory::Calculate(start, end, speed, gravity * IGame::GetGravity(), solutions);
    if (count <= 0)
    {
        a_thread->PushNull();
        return GM_OK;
    }
    gmMachine* machine = a_thread->GetMachine();
    DisableGCInScope gcOff(machine);
    gmTableObject* table = machine->AllocTableObject();
    // The bound keeps the loop inside solutions. Keys start at 0, so a single solution sits at 0
    // and a second at 1.
    for (int i = 0; i < std::min(count, 2); ++i)
    {
        const Vector3f& aim = solutions[i].m_AimVector;
        gmVariable value;
        value.SetVector(aim.X(), aim.Y(), aim.Z());
        table->Set(machine, i, value);
    }
    a_thread->PushTable(table);
    return GM_OK;
}

int gmfGetTeamStat(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_INT_PARAM(team, 0);
    GM_CHECK_STRING_PARAM(name, 1);
    const obUserData stat = InterfaceFuncs::GetTeamStat(team, name);
    a_thread->Push(Utils::UserDataToGmVar(a_thread->GetMachine(), stat));
    return GM_OK;
}

// the first point from start towards end that is free under the mask
int gmfGetNearestNonSolid(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    Vector3f start, end;
    if (!gmBotVectorParam(a_thread, 0, start) || !gmBotVectorParam(a_thread, 1, end))
        return GM_EXCEPTION;
    int mask = TR_MASK_SHOT;
    if (!gmBotOptionalInt(a_thread, 2, TR_MASK_SHOT, mask))
        return GM_EXCEPTION;
    const float length = (end - start).Length();
    int steps = 1;
    // A length of 100 gives 13.5, cut to 13 steps of about 7.7 units. The cap is applied while
    // still a float, so a huge length cannot overflow the cast: 8000 gives 512 steps of about 15.6
    // units. An infinite or NaN length skips the cast and keeps one step.
    if (std::isfinite(length))
        steps = static_cast<int>(
            std::min(length / NON_SOLID_STEP + 1.f, static_cast<float>(NON_SOLID_MAX_PROBES)));
    steps = std::max(steps, 1);
    // Both ends are probed, so there is one probe more than steps. Going from the start outwards
    // makes the first free probe the nearest of those sampled.
    for (int i = 0; i <= steps; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const Vector3f probe = start + (end - start) * t;
        if (PointIsFree(probe, mask))
        {
            a_thread->PushVector(probe.X(), probe.Y(), probe.Z());
            return GM_OK;
        }
    }
    a_thread->PushNull();
    return GM_OK;
}
