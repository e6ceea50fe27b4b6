// Game triggers and trigger shapes (see TriggerManager.h).
#include "TriggerManager.h"

#include "BotSubsystems.h"
#include "IGame.h"
#include "Utils.h"
#include "gmTriggerInfo.h"

#include "gmCall.h"
#include "gmMachine.h"
#include "gmTableObject.h"

#include <cstring>

// Calls script functions for named game triggers, and watches spheres and boxes placed by scripts
// for entities that come and go. A named trigger goes straight from HandleTrigger to the functions
// stored under its tag. A shape is filled from a script table, kept in the manager's list and
// driven by Update: the first pass stamps each entity found inside with the game time, the second
// takes an older stamp as an exit. The passes must keep that order within a frame, since the stamp
// is their only link.
TriggerManager* TriggerManager::m_Instance = nullptr;
// Numbers start at 1 because AddShape returns 0 for a refused table. A refused shape still uses up
// its number.
int TriggerShape::m_NextSerialNum = 1;

namespace
{
gmMachine* TriggerMachine()
{
    return ScriptManager::GetInstance()->GetMachine();
}

// a name field from outside, read within the field
template <size_t N> std::string TriggerField(const char (&field)[N])
{
    // A field filled to its last byte has no terminator; strnlen then stops at N, so four letters
    // in a field of four are all read and nothing after them.
    return std::string(field, strnlen(field, N));
}

// the player classes are those below the first non-player class
bool IsPlayerEntityClass(int entityClass)
{
    return entityClass < FilterSensory::ANYPLAYERCLASS;
}
} // namespace

// Orders handles by their integer form, so they can be keys in ordered containers.
bool operator<(const GameEntity& a, const GameEntity& b)
{
    return a.AsInt() < b.AsInt();
}

// ---- shapes ---------------------------------------------------------------------

TriggerShape::TriggerShape() : m_SerialNum(m_NextSerialNum++)
{
    // 0 marks a free slot: FromTable fills from the front and IsTriggerable stops at the first 0.
    for (int& entityClass : m_TriggerOnClass)
        entityClass = 0;
}

// Accepts the table only with at least one of the two functions and at least one stored condition.
// A field of an unexpected type is passed over without an error.
bool TriggerShape::FromTable(gmMachine* machine, gmTableObject* table)
{
    if (!machine || !table)
        return false;
    DisableGCInScope gcOff(machine);

    const gmVariable name = table->Get(machine, "Name");
    // Without a name the hash stays 0, and DeleteTrigger by name skips such shapes.
    if (const char* text = name.GetCStringSafe(nullptr))
        m_NameHash = Utils::MakeHash32(text);

    if (gmFunctionObject* enter = table->Get(machine, "OnEnter").GetFunctionObjectSafe())
        m_OnEnterFunction.Set(enter, machine);
    if (gmFunctionObject* exit = table->Get(machine, "OnExit").GetFunctionObjectSafe())
        m_OnExitFunction.Set(exit, machine);
    // Passed as the "this" of the enter and exit calls. A plain value such as null or an int is
    // kept too, but needs no root.
    m_ThisObject = table->Get(machine, "CallbackObject");
    if (m_ThisObject.IsReference())
        m_ThisRoot.Set(m_ThisObject.GetObject(), machine);

    bool condition = false;
    const gmVariable classes = table->Get(machine, "TriggerOnClass");
    if (classes.IsInt())
    {
        m_TriggerOnClass[0] = classes.GetInt();
        condition = true;
    }
    else if (gmTableObject* list = classes.GetTableObjectSafe())
    {
        // each class goes into the first free slot (0 is free)
        gmTableIterator it;
        for (gmTableNode* node = list->GetFirst(it); node; node = list->GetNext(it))
        {
            if (!node->GetValue().IsInt())
                continue;
            // With {3, 5} the 3 takes slot 0 and the 5 slot 1. A ninth class finds no free slot
            // and is dropped.
            for (int& slot : m_TriggerOnClass)
                if (slot == 0)
                {
                    slot = node->GetValue().GetInt();
                    condition = true;
                    break;
                }
        }
    }

    const gmVariable categories = table->Get(machine, "TriggerOnCategory");
    if (categories.IsInt())
    {
        // The mask keeps the index inside the 32 flags, so 33 becomes 1.
        m_TriggerOnCategory.SetFlag(categories.GetInt() & 31);
        condition = true;
    }
    else if (gmTableObject* list = categories.GetTableObjectSafe())
    {
        gmTableIterator it;
        for (gmTableNode* node = list->GetFirst(it); node; node = list->GetNext(it))
            if (node->GetValue().IsInt())
            {
                m_TriggerOnCategory.SetFlag(node->GetValue().GetInt() & 31);
                condition = true;
            }
    }

    const gmVariable entities = table->Get(machine, "TriggerOnEntity");
    if (entities.IsEntity())
    {
        m_TriggerOnEntity[0] = GameEntity(entities.GetEntity());
        condition = true;
    }
    else if (gmTableObject* list = entities.GetTableObjectSafe())
    {
        // each entity goes into the first free slot (an invalid handle is free)
        gmTableIterator it;
        for (gmTableNode* node = list->GetFirst(it); node; node = list->GetNext(it))
        {
            if (!node->GetValue().IsEntity())
                continue;
            // As with classes, entities beyond the eighth are dropped.
            for (GameEntity& slot : m_TriggerOnEntity)
                if (!slot.IsValid())
                {
                    slot = GameEntity(node->GetValue().GetEntity());
                    condition = true;
                    break;
                }
        }
    }

    const bool hasFunction = m_OnEnterFunction.Resolve() || m_OnExitFunction.Resolve();
    return hasFunction && condition;
}

// The three kinds of condition are alternatives: one shared category bit, one fitting class or one
// listed entity is enough.
bool TriggerShape::IsTriggerable(const EntityInstance& entity) const
{
    if (entity.m_EntityCategory.m_Flags & m_TriggerOnCategory.m_Flags)
        return true;
    for (int entityClass : m_TriggerOnClass)
    {
        if (entityClass == 0)
            break;
        // ANYPLAYERCLASS in the list stands for every class below it, not just for an equal one.
        if (entityClass == entity.m_EntityClass || (entityClass == FilterSensory::ANYPLAYERCLASS &&
                                                    IsPlayerEntityClass(entity.m_EntityClass)))
            return true;
    }
    for (const GameEntity& wanted : m_TriggerOnEntity)
    {
        if (!wanted.IsValid())
            break;
        if (wanted == entity.m_Entity)
            return true;
    }
    return false;
}

// An expire time of 0 means no time limit.
bool TriggerShape::Expired() const
{
    return m_DeleteMe || (m_ExpireTime != 0 && IGame::GetTime() >= m_ExpireTime);
}

// Keeps one slot per entity. A known entity only gets a new stamp, a new one takes a free slot and
// causes the enter call. With all 128 slots taken, a newcomer is ignored and so gets no exit call
// later either.
void TriggerShape::FireTrigger(const EntityInstance& entity)
{
    // An expired shape also stops renewing stamps, so occupants not yet stamped this frame count
    // as gone in Update and get their exit call before the shape is dropped.
    if (Expired())
        return;
    const int now = IGame::GetTime();
    InTrigger* freeSlot = nullptr;
    for (InTrigger& slot : m_InTrigger)
    {
        if (slot.m_Entity == entity.m_Entity)
        {
            slot.m_TimeStamp = now;
            return;
        }
        // The search goes on past a free slot, because exits leave gaps and the entity may sit
        // further back.
        if (!freeSlot && !slot.m_Entity.IsValid())
            freeSlot = &slot;
    }
    if (!freeSlot)
        return;
    // The slot is filled before the script runs, so NumInside already counts the entity.
    freeSlot->m_Entity = entity.m_Entity;
    freeSlot->m_TimeStamp = now;
    FireEnterEvent(entity.m_Entity);
}

// An entity stamped at 1000 and not seen at 1050 still carries 1000, which differs from now and
// makes it leave.
void TriggerShape::Update()
{
    const int now = IGame::GetTime();
    for (InTrigger& slot : m_InTrigger)
    {
        if (!slot.m_Entity.IsValid() || slot.m_TimeStamp == now)
            continue;
        // The handle is copied first because clearing the slot wipes it; the slot is free again by
        // the time the script runs.
        const GameEntity left = slot.m_Entity;
        slot = InTrigger();
        FireExitEvent(left);
    }
}

int TriggerShape::NumInside() const
{
    int inside = 0;
    for (const InTrigger& slot : m_InTrigger)
        if (slot.m_Entity.IsValid())
            ++inside;
    return inside;
}

void TriggerShape::FireEnterEvent(GameEntity entity)
{
    CallFunction(m_OnEnterFunction.Resolve(), entity);
}

void TriggerShape::FireExitEvent(GameEntity entity)
{
    CallFunction(m_OnExitFunction.Resolve(), entity);
}

// Runs either event with the entity as its one argument. After an answer of 1 the shape takes no
// more enter events, and the manager erases it after the shape's next Update.
void TriggerShape::CallFunction(gmFunctionObject* function, GameEntity entity)
{
    if (!function)
        return;
    gmMachine* machine = TriggerMachine();
    gmCall call;
    if (!call.BeginFunction(machine, function, m_ThisObject, false, 0))
        return;
    call.AddParamEntity(entity.AsInt());
    call.End();
    int answer = 0;
    // a function that returns 1 at once is done with the shape
    if (call.GetReturnedInt(answer) && answer == 1)
        m_DeleteMe = true;
}

// Only the centre of the entity's box counts, not its edges. With radius 10, a centre 6 and 8 away
// on two axes gives 100 <= 100 and is inside.
bool TriggerShapeSphere::Test(GameEntity, const AABB& box) const
{
    Vector3f centre;
    for (int i = 0; i < 3; ++i)
        centre[i] = (box.m_Mins[i] + box.m_Maxs[i]) * 0.5f;
    return (centre - m_Position).SquaredLength() <= m_Radius * m_Radius;
}

// Moves the centre and keeps the size: 0 to 10 moved to 20 has half 5 and becomes 15 to 25. The
// half must be taken before the bounds are overwritten.
void TriggerShapeAABB::UpdatePosition(const Vector3f& position)
{
    for (int i = 0; i < 3; ++i)
    {
        const float half = (m_Bounds.m_Maxs[i] - m_Bounds.m_Mins[i]) * 0.5f;
        m_Bounds.m_Mins[i] = position[i] - half;
        m_Bounds.m_Maxs[i] = position[i] + half;
    }
}

// Boxes overlap unless one axis separates them. Touching faces count as inside: 0 to 10 against 10
// to 12 passes.
bool TriggerShapeAABB::Test(GameEntity, const AABB& box) const
{
    for (int i = 0; i < 3; ++i)
        if (m_Bounds.m_Maxs[i] < box.m_Mins[i] || m_Bounds.m_Mins[i] > box.m_Maxs[i])
            return false;
    return true;
}

// ---- the manager ------------------------------------------------------------------

TriggerManager* TriggerManager::GetInstance()
{
    if (!m_Instance)
        m_Instance = new TriggerManager;
    return m_Instance;
}

void TriggerManager::DeleteInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
}

void TriggerManager::SetScriptCallback(const std::string& tagName,
                                       gmGCRoot<gmFunctionObject> function)
{
    // A multimap keeps several functions under one tag, and the same function twice if it is
    // registered twice.
    m_ScriptCallbacks.insert(std::make_pair(tagName, function));
}

void TriggerManager::HandleTrigger(const TriggerInfo& info)
{
    const std::string tagName = TriggerField(info.m_TagName);
    if (tagName.empty())
        return;
    gmMachine* machine = TriggerMachine();
    // The wrapped record is new and nothing in the script refers to it yet, so the collector is
    // held off until the calls are done.
    DisableGCInScope gcOff(machine);
    // Inserting into a multimap leaves these iterators valid. If a called function registers
    // another under the same tag, it lands at the end of the range and is called in this loop too.
    const auto range = m_ScriptCallbacks.equal_range(tagName);
    for (auto it = range.first; it != range.second; ++it)
    {
        gmFunctionObject* function = it->second.Resolve();
        gmCall call;
        if (!function || !call.BeginFunction(machine, function, gmVariable::s_null, true, 255))
            continue;
        // the script object owns its copy of the record
        TriggerInfo* copy = new TriggerInfo(info);
        if (gmUserObject* object = gmTriggerInfoType::WrapObject(machine, copy))
        {
            // From here on the record must not be deleted by this code; only a failed wrap frees
            // it below.
            gmTriggerInfoType::GetRecord(gmVariable(object))->m_native = false;
            call.AddParamUser(object);
        }
        else
        {
            delete copy;
            // The function still gets one argument when wrapping fails.
            call.AddParamNull();
        }
        call.End();
    }
}

// The shape joins the list only once its table is accepted; otherwise the last shared pointer
// frees it.
int TriggerManager::AddShape(TriggerShapePtr shape, gmMachine* machine, gmTableObject* table)
{
    if (!shape->FromTable(machine, table))
        return 0;
    m_TriggerShapes.push_back(shape);
    return shape->GetSerialNum();
}

int TriggerManager::AddTrigger(const Vector3f& position, float radius, gmMachine* machine,
                               gmTableObject* table)
{
    return AddShape(std::make_shared<TriggerShapeSphere>(position, radius), machine, table);
}

int TriggerManager::AddTrigger(const AABB& box, gmMachine* machine, gmTableObject* table)
{
    return AddShape(std::make_shared<TriggerShapeAABB>(box), machine, table);
}

// Only marks the shape, since a script function called from Update may get here while the list is
// being walked. Serial numbers are unique, so the first match ends the search.
void TriggerManager::DeleteTrigger(int serial)
{
    for (const TriggerShapePtr& shape : m_TriggerShapes)
        if (shape->GetSerialNum() == serial)
        {
            shape->MarkForDeletion();
            return;
        }
}

void TriggerManager::DeleteTrigger(const std::string& name)
{
    // an unnamed shape goes only by its serial number
    if (name.empty())
        return;
    // Several shapes may share a name, so the loop marks every match instead of stopping.
    const uint32_t hash = Utils::Hash32(name.c_str());
    for (const TriggerShapePtr& shape : m_TriggerShapes)
        if (shape->GetNameHash() != 0 && shape->GetNameHash() == hash)
            shape->MarkForDeletion();
}

void TriggerManager::Update()
{
    IGame* game = CurrentGameObject();
    if (m_TriggerShapes.empty() || !game)
        return;

    // Enter and exit functions may add shapes: the passes go by index and keep
    // the shape they call alive.
    IGame::EntityIterator it;
    while (game->IterateEntity(it))
    {
        const EntityInstance& entity = it.GetEnt();
        AABB box;
        bool haveBox = false;
        bool flagsFetched = false;
        bool disabled = false;
        // Walking backwards means a shape added by an enter function is not tried for this entity,
        // only for the ones after it.
        for (size_t i = m_TriggerShapes.size(); i-- > 0;)
        {
            if (i >= m_TriggerShapes.size())
                continue;
            const TriggerShapePtr shape = m_TriggerShapes[i];
            if (!shape->IsTriggerable(entity))
                continue;
            // The box is fetched when the first interested shape needs it and then reused. After a
            // failed fetch the next shape asks again.
            if (!haveBox && !(haveBox = EngineFuncs::EntityWorldAABB(entity.m_Entity, box)))
                continue;
            if (!shape->Test(entity.m_Entity, box))
                continue;
            // Disabled players set off no shape. Their flags are asked for once per entity, and a
            // failed query counts as not disabled.
            if (IsPlayerEntityClass(entity.m_EntityClass))
            {
                if (!flagsFetched)
                {
                    BitFlag64 flags;
                    flagsFetched = true;
                    disabled = InterfaceFuncs::GetEntityFlags(entity.m_Entity, flags) &&
                               flags.CheckFlag(ENT_FLAG_DISABLED);
                }
                if (disabled)
                    continue;
            }
            shape->FireTrigger(entity);
        }
    }

    // The index moves on only when nothing was erased, as the next shape slides into the freed
    // place.
    for (size_t i = 0; i < m_TriggerShapes.size();)
    {
        const TriggerShapePtr shape = m_TriggerShapes[i];
        // Comes before the expiry test, so exits of this frame are still reported by a shape about
        // to go.
        shape->Update();
        if (shape->Expired())
            m_TriggerShapes.erase(m_TriggerShapes.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }

    const int now = IGame::GetTime();
    if (m_NextDrawTime < now)
        m_NextDrawTime = Utils::HoldToInt(static_cast<long long>(now) + 2000);
}
