// The entity query functions of the bot script library: each asks the engine
// one thing about an entity given as an entity value or an entity number.
#include "gmBotLibrary.h"
#include "ValueConversions.h"

#include "EngineFuncs.h"
#include "IGame.h"
#include "IGameManager.h"
#include "ScriptTypes.h"

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmTableObject.h"

#include <Wm5IntrBox3Box3.h>

#include <cstring>

namespace
{
// Reads the entity argument 0 after the count check. False with GM_EXCEPTION in
// status for a wrong argument; false with GM_OK and null pushed when the handle
// names no entity.
bool EntityOrNull(gmThread* a_thread, int minParams, GameEntity& entity, int& status)
{
    // Failure is the starting value, so both early returns below hand the caller GM_EXCEPTION
    // without setting it again. Callers return status unchanged whenever this function gives
    // false.
    status = GM_EXCEPTION;
    if (a_thread->GetNumParams() < minParams)
    {
        a_thread->GetMachine()->GetLog().LogEntry("expecting %d param(s)", minParams);
        return false;
    }
    if (!gmBotEntityParam(a_thread, 0, entity))
        return false;
    // From here on a false result is an ordinary answer, not an error: null is already on the
    // stack and the caller must return without pushing a second value.
    status = GM_OK;
    if (entity.IsValid())
        return true;
    a_thread->PushNull();
    return false;
}

void PushVector(gmThread* a_thread, const float* v)
{
    a_thread->PushVector(v[0], v[1], v[2]);
}

// pushes the vector a query wrote, or null when it failed
int PushQueriedVector(gmThread* a_thread, obResult (IEngineInterface::*query)(GameEntity, float*))
{
    // Position, eye position and velocity share this path because their engine queries have one
    // signature; the caller picks the query by passing a pointer to the interface member.
    GameEntity entity;
    int status = GM_OK;
    if (!EntityOrNull(a_thread, 1, entity, status))
        return status;
    float v[3] = {0.f, 0.f, 0.f};
    if ((g_EngineFuncs->*query)(entity, v) == Success)
        PushVector(a_thread, v);
    else
        a_thread->PushNull();
    return GM_OK;
}

// 1 when the mask has any bit the int arguments from the second on name
// (numbers taken modulo the mask's width), else 0
template <typename Mask>
int TestBits(gmThread* a_thread, int minParams, int width, bool (*query)(const GameEntity, Mask&))
{
    // EntityOrNull is not used here because an invalid entity has to answer 0, not null, so that a
    // script can use the result directly as a condition.
    GameEntity entity;
    if (a_thread->GetNumParams() < minParams)
    {
        a_thread->GetMachine()->GetLog().LogEntry("expecting %d param(s)", minParams);
        return GM_EXCEPTION;
    }
    if (!gmBotEntityParam(a_thread, 0, entity))
        return GM_EXCEPTION;
    Mask mask;
    // The validity test comes first, so the query is not called with an invalid handle. The mask
    // is read further down only after the query has reported success.
    if (!entity.IsValid() || !query(entity, mask))
    {
        a_thread->PushInt(0);
        return GM_OK;
    }
    // Argument 0 is the entity, so the bit numbers start at 1. When there are none, the loop does
    // not run and the answer is 0.
    for (int i = 1; i < a_thread->GetNumParams(); ++i)
    {
        // Arguments are checked one at a time as they are reached. A match returns at once, so a
        // later argument of a wrong type raises an error only if no earlier bit was set.
        GM_CHECK_INT_PARAM(bit, i);
        // The cast to unsigned comes before the modulo because a signed remainder could be
        // negative. With a width of 32, -1 becomes 4294967295 and tests bit 31; with a width of
        // 64, 70 tests bit 6.
        if (mask.CheckFlag(static_cast<int>(static_cast<unsigned>(bit) % unsigned(width))))
        {
            a_thread->PushInt(1);
            return GM_OK;
        }
    }
    a_thread->PushInt(0);
    return GM_OK;
}

// The engine writes three floats through the address of each X component, which relies on a vector
// keeping X, Y and Z next to each other. Orientation is asked for only after the position
// succeeded, so after a false result the outputs may be partly filled and must not be used.
bool EntityFrame(GameEntity entity, Vector3f& position, Vector3f& forward, Vector3f& right,
                 Vector3f& up)
{
    return g_EngineFuncs->GetEntityPosition(entity, &position.X()) == Success &&
           g_EngineFuncs->GetEntityOrientation(entity, &forward.X(), &right.X(), &up.X()) ==
               Success;
}

// reads the entity and the point of the space conversions
bool SpaceArguments(gmThread* a_thread, GameEntity& entity, Vector3f& point)
{
    // False from here means a wrong argument, and both callers turn it into GM_EXCEPTION. Whether
    // the handle names an entity is not tested here; a failed engine query in EntityFrame later
    // gives the script null instead.
    if (a_thread->GetNumParams() < 2)
    {
        a_thread->GetMachine()->GetLog().LogEntry("expecting %d param(s)", 2);
        return false;
    }
    return gmBotEntityParam(a_thread, 0, entity) && gmBotVectorParam(a_thread, 1, point);
}
} // namespace

int gmfGetEntityName(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GameEntity entity;
    if (!gmBotEntityParam(a_thread, 0, entity))
        return GM_EXCEPTION;
    // The engine signals a missing name with a null pointer, which has to be caught before a
    // script string is made from it.
    const char* name = g_EngineFuncs->GetEntityName(entity);
    if (name)
        a_thread->PushNewString(name);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfGetEntFacing(gmThread* a_thread)
{
    GameEntity entity;
    int status = GM_OK;
    if (!EntityOrNull(a_thread, 1, entity, status))
        return status;
    // The engine call fills all three axes together, so right and up need storage although only
    // forward is pushed.
    float forward[3], right[3], up[3];
    if (g_EngineFuncs->GetEntityOrientation(entity, forward, right, up) == Success)
        PushVector(a_thread, forward);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfGetEntPosition(gmThread* a_thread)
{
    return PushQueriedVector(a_thread, &IEngineInterface::GetEntityPosition);
}

int gmfGetEntEyePosition(gmThread* a_thread)
{
    return PushQueriedVector(a_thread, &IEngineInterface::GetEntityEyePosition);
}

int gmfGetEntVelocity(gmThread* a_thread)
{
    return PushQueriedVector(a_thread, &IEngineInterface::GetEntityVelocity);
}

int gmfGetEntBonePosition(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GameEntity entity;
    if (!gmBotEntityParam(a_thread, 0, entity))
        return GM_EXCEPTION;
    // The bone number is checked before the entity's validity is looked at, so a wrong type raises
    // an error even when the entity is invalid and the answer would have been null.
    GM_CHECK_INT_PARAM(bone, 1);
    float v[3];
    if (entity.IsValid() && g_EngineFuncs->GetEntityBonePosition(entity, bone, v) == Success)
        PushVector(a_thread, v);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfGetEntRotationMatrix(gmThread* a_thread)
{
    GameEntity entity;
    int status = GM_OK;
    if (!EntityOrNull(a_thread, 1, entity, status))
        return status;
    // The matrix constructor takes its nine values row by row, so each row below gathers one
    // component from r, f and u. Multiplying the matrix by (1, 0, 0) therefore gives right, and by
    // (0, 1, 0) forward, the same axis order the space conversions use.
    float f[3], r[3], u[3];
    if (g_EngineFuncs->GetEntityOrientation(entity, f, r, u) != Success)
    {
        a_thread->PushNull();
        return GM_OK;
    }
    // columns right, forward, up
    const Wm5::Matrix3f rotation(r[0], f[0], u[0], r[1], f[1], u[1], r[2], f[2], u[2]);
    if (Wm5::Matrix3f* given = gmMatrix3Type::GetNative(a_thread->Param(1)))
    {
        *given = rotation;
        // The 1 tells the script that its own matrix was overwritten in place; otherwise the
        // answer is a new matrix object.
        a_thread->PushInt(1);
    }
    else
        gmMatrix3Type::PushObject(a_thread, rotation);
    return GM_OK;
}

int gmfGetEntFlags(gmThread* a_thread)
{
    // The width must agree with the mask type: 64 goes with BitFlag64, as 32 does with BitFlag32
    // for categories. A larger width would let TestBits ask for bits the mask does not have.
    return TestBits<BitFlag64>(a_thread, 2, 64, InterfaceFuncs::GetEntityFlags);
}

int gmfGetEntPowerups(gmThread* a_thread)
{
    return TestBits<BitFlag64>(a_thread, 2, 64, InterfaceFuncs::GetEntityPowerUps);
}

int gmfGetEntCategory(gmThread* a_thread)
{
    // Category numbers wrap at 32, so 33 tests the same bit as 1. The minimum of one parameter
    // lets a call with just the entity through, and it answers 0.
    return TestBits<BitFlag32>(a_thread, 1, 32, InterfaceFuncs::GetEntityCategory);
}

int gmfGetEntHealthAndArmor(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GameEntity entity;
    if (!gmBotEntityParam(a_thread, 0, entity))
        return GM_EXCEPTION;
    GM_CHECK_TABLE_PARAM(table, 1);
    Msg_HealthArmor data;
    // Clearing the message first means that a field the query leaves alone reaches the script as 0
    // and not as leftover stack contents.
    memset(&data, 0, sizeof(data));
    // This test comes before the first write to the table, so on failure the script gets null and
    // its table keeps the contents it had.
    if (!entity.IsValid() || !InterfaceFuncs::GetHealthAndArmor(entity, data))
    {
        a_thread->PushNull();
        return GM_OK;
    }
    gmMachine* machine = a_thread->GetMachine();
    // Setting entries by name can create key strings and grow the table. Garbage collection is
    // held off until the scope ends, so that it does not run between these steps.
    DisableGCInScope gcOff(machine);
    table->Set(machine, "Health", gmVariable(data.m_CurrentHealth));
    table->Set(machine, "MaxHealth", gmVariable(data.m_MaxHealth));
    table->Set(machine, "Armor", gmVariable(data.m_CurrentArmor));
    table->Set(machine, "MaxArmor", gmVariable(data.m_MaxArmor));
    a_thread->PushInt(1);
    return GM_OK;
}

int gmfGetEntWorldAABB(gmThread* a_thread)
{
    GameEntity entity;
    int status = GM_OK;
    if (!EntityOrNull(a_thread, 1, entity, status))
        return status;
    AABB box;
    // A failed query returns before the script's box is looked at, so a box passed in keeps its
    // old value when the answer is null.
    if (g_EngineFuncs->GetEntityWorldAABB(entity, box) != Success)
    {
        a_thread->PushNull();
        return GM_OK;
    }
    if (AABB* given = gmAABBType::GetNative(a_thread->Param(1)))
    {
        *given = box;
        a_thread->PushInt(1);
    }
    else
        gmAABBType::PushObject(a_thread, box);
    return GM_OK;
}

int gmfGetEntOwner(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GameEntity entity;
    if (!gmBotEntityParam(a_thread, 0, entity))
        return GM_EXCEPTION;
    gmBotPushEntity(a_thread, g_EngineFuncs->GetEntityOwner(entity));
    return GM_OK;
}

// scripts read an answer of 0 (no team, class or weapon) as null
static void PushIntOrNull(gmThread* a_thread, int value)
{
    // Only 0 turns into null; a negative value is pushed as the integer it is.
    if (value != 0)
        a_thread->PushInt(value);
    else
        a_thread->PushNull();
}

int gmfGetEntTeam(gmThread* a_thread)
{
    GameEntity entity;
    int status = GM_OK;
    if (!EntityOrNull(a_thread, 1, entity, status))
        return status;
    const int team = g_EngineFuncs->GetEntityTeam(entity);
    PushIntOrNull(a_thread, team);
    return GM_OK;
}

int gmfGetEntClass(gmThread* a_thread)
{
    GameEntity entity;
    int status = GM_OK;
    if (!EntityOrNull(a_thread, 1, entity, status))
        return status;
    const int entityClass = g_EngineFuncs->GetEntityClass(entity);
    PushIntOrNull(a_thread, entityClass);
    return GM_OK;
}

int gmfGetEntEquippedWeapon(gmThread* a_thread)
{
    GameEntity entity;
    int status = GM_OK;
    if (!EntityOrNull(a_thread, 1, entity, status))
        return status;
    const WeaponStatus weapon = InterfaceFuncs::GetEquippedWeapon(entity);
    // The weapon query returns a whole status structure, of which the script sees just the id.
    PushIntOrNull(a_thread, weapon.m_WeaponId);
    return GM_OK;
}

int gmfEntityIsValid(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& value = a_thread->Param(0);
    int valid = 0;
    // An integer counts as valid when the engine can turn it into a valid handle. Null is not an
    // error in this function and leaves the answer at 0.
    if (value.IsInt())
        valid = g_EngineFuncs->EntityFromID(value.GetInt()).IsValid() ? 1 : 0;
    else if (value.IsEntity())
    {
        const GameEntity entity(value.GetEntity());
        // A well-formed handle is not enough, since the entity behind it may be gone; the engine
        // must also still know an id for it, with -1 meaning none. The && binds tighter than the
        // ?:, so both conditions decide between 1 and 0.
        valid = entity.IsValid() && g_EngineFuncs->IDFromEntity(entity) != -1 ? 1 : 0;
    }
    else if (!value.IsNull())
    {
        // This call is made for its type check alone. A value it rejects raises the error, and one
        // it accepts still answers 0.
        GameEntity unused;
        if (!gmBotEntityParam(a_thread, 0, unused))
            return GM_EXCEPTION;
    }
    a_thread->PushInt(valid);
    return GM_OK;
}

int gmfEntityIsOutside(gmThread* a_thread)
{
    GameEntity entity;
    int status = GM_OK;
    if (!EntityOrNull(a_thread, 1, entity, status))
        return status;
    // The outside test works on a point, not on an entity, so the position has to be fetched
    // first. If that fails the answer is null, which a script can tell from the 0 of an entity
    // that is inside.
    Vector3f position;
    if (g_EngineFuncs->GetEntityPosition(entity, &position.X()) != Success)
    {
        a_thread->PushNull();
        return GM_OK;
    }
    a_thread->PushInt(InterfaceFuncs::IsOutSide(position) ? 1 : 0);
    return GM_OK;
}

int gmfGetEntityLocalSpace(gmThread* a_thread)
{
    GameEntity entity;
    Vector3f point, position, forward, right, up;
    if (!SpaceArguments(a_thread, entity, point))
        return GM_EXCEPTION;
    if (!EntityFrame(entity, position, forward, right, up))
    {
        a_thread->PushNull();
        return GM_OK;
    }
    // Each dot product measures the offset along one axis, which gives true coordinates as long as
    // the axes are perpendicular unit vectors. With position (10, 0, 0), forward (1, 0, 0), right
    // (0, -1, 0) and up (0, 0, 1), the point (15, 2, 3) has offset (5, 2, 3) and becomes (-2, 5,
    // 3).
    const Vector3f offset = point - position;
    a_thread->PushVector(offset.Dot(right), offset.Dot(forward), offset.Dot(up));
    return GM_OK;
}

int gmfGetEntityWorldSpace(gmThread* a_thread)
{
    GameEntity entity;
    Vector3f point, position, forward, right, up;
    if (!SpaceArguments(a_thread, entity, point))
        return GM_EXCEPTION;
    if (!EntityFrame(entity, position, forward, right, up))
    {
        a_thread->PushNull();
        return GM_OK;
    }
    // This undoes gmfGetEntityLocalSpace, so X must scale right and Y forward, in the order used
    // there. With the axes of that example, (-2, 5, 3) leads back to (15, 2, 3). Changing the
    // order in one function requires the same change in the other.
    const Vector3f world = position + right * point.X() + forward * point.Y() + up * point.Z();
    a_thread->PushVector(world.X(), world.Y(), world.Z());
    return GM_OK;
}

int gmfGetEntityInSphere(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(4);
    Vector3f centre;
    if (!gmBotVectorParam(a_thread, 0, centre))
        return GM_EXCEPTION;
    float radius = 0.f;
    if (!gmCheckNumberParam(a_thread, 1, radius))
        return GM_EXCEPTION;
    GM_CHECK_INT_PARAM(classId, 2);
    GameEntity start;
    gmBotOptionalEntity(a_thread, 3, start);
    // The script passes the class before the start entity, while the engine call takes them the
    // other way round.
    gmBotPushEntity(a_thread,
                    g_EngineFuncs->FindEntityInSphere(&centre.X(), radius, start, classId));
    return GM_OK;
}

int gmfGetEntityByName(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(name, 0);
    gmBotPushEntity(a_thread, g_EngineFuncs->EntityByName(name));
    return GM_OK;
}

int gmfGetGameEntityFromId(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(id, 0);
    gmBotPushEntity(a_thread, g_EngineFuncs->EntityFromID(id));
    return GM_OK;
}

int gmfGetGameIdFromEntity(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GameEntity entity;
    if (!gmBotEntityParam(a_thread, 0, entity))
        return GM_EXCEPTION;
    const int id = g_EngineFuncs->IDFromEntity(entity);
    // The comparison is with -1 because 0 is an id like any other and must reach the script as an
    // integer, not as null.
    if (id != -1)
        a_thread->PushInt(id);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfGetEntityStat(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GameEntity entity;
    if (!gmBotEntityParam(a_thread, 0, entity))
        return GM_EXCEPTION;
    GM_CHECK_STRING_PARAM(name, 1);
    const obUserData stat = InterfaceFuncs::GetEntityStat(entity, name);
    // The type of a stat depends on which one was asked for, so the engine's tagged value is
    // converted to a script variable at run time.
    a_thread->Push(Utils::UserDataToGmVar(a_thread->GetMachine(), stat));
    return GM_OK;
}

int gmfCheckEntityBoundsIntersect(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GameEntity first, second;
    if (!gmBotEntityParam(a_thread, 0, first) || !gmBotEntityParam(a_thread, 1, second))
        return GM_EXCEPTION;
    // Both boxes start as a zero-sized box at the origin, which gives them defined contents before
    // EntityWorldOBB fills in the real ones.
    Box3f a(Vector3f::ZERO, Vector3f::UNIT_X, Vector3f::UNIT_Y, Vector3f::UNIT_Z, 0.f, 0.f, 0.f);
    Box3f b = a;
    // The intersection test runs only when both boxes could be read. An answer of 0 therefore
    // means either that the boxes are apart or that one of the entities has no box.
    const bool overlap = EngineFuncs::EntityWorldOBB(first, a) &&
                         EngineFuncs::EntityWorldOBB(second, b) && Wm5::IntrBox3Box3f(a, b).Test();
    a_thread->PushInt(overlap ? 1 : 0);
    return GM_OK;
}
