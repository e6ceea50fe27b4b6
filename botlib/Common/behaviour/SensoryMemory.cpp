/*
 * Keeps what the bot knows about other entities in a fixed array of records and refreshes it from
 * the engine. Each update first gives records to newly listed entities, then refreshes every used
 * record or frees it when its entity is no longer valid. A refresh reads the entity's state, tests
 * view, distance and line of sight, and only then marks the entity as sensed. Queries walk the
 * same records and refresh them on demand, at most once per game time. Outside code can hold a
 * record through a handle whose serial stops matching once the record is reset.
 */
#include "SensoryMemory.h"

#include "Client.h"
#include "DebugServices.h"
#include "EngineFuncs.h"
#include "FilterSensory.h"
#include "Geometry.h"
#include "IGame.h"
#include "IGameManager.h"

#include <cfloat>

namespace
{
// line of sight ignores smoke and everything bullets pass through
const int kSightTraceMask = TR_MASK_SHOT | TR_MASK_SMOKEBOMB;

IGame* SensedGame()
{
    return IGameManager::m_Instance ? IGameManager::m_Instance->GetGame() : nullptr;
}

// Without a callback the offset is zero and the entity's own position is used.
float OffsetFor(AiState::SensoryMemory::pfnGetEntityOffset callback, const TargetInfo& info)
{
    return callback ? callback(info.m_EntityClass, info.m_EntityFlags) : 0.f;
}
} // namespace

// ---- records ------------------------------------------------------------------

void MemoryRecord::Reset(GameEntity entity)
{
    m_Entity = entity;
    m_IgnoreForTargeting = -999;
    m_TargetInfo.m_EntityClass = 0;
    m_TargetInfo.m_EntityCategory.ClearAll();
    m_InFOV = m_IsShootable = m_IsAllied = false;
    m_TimeLastSensed = m_TimeBecameVisible = -999;
    m_TimeLastVisible = m_TimeLastUpdated = 0;
    // Each reset changes the serial, so handles given out for the previous occupant no longer
    // resolve.
    ++m_Serial;
}

// Extrapolates in a straight line from the last known velocity. For an entity last visible 500 ms
// ago and secondsAhead 0.5, the velocity is applied for one full second.
Vector3f MemoryRecord::PredictPosition(float secondsAhead) const
{
    const float seen = static_cast<float>(IGame::GetTime() - m_TimeLastVisible) / 1000.f;
    return m_TargetInfo.m_LastPosition + m_TargetInfo.m_LastVelocity * (seen + secondsAhead);
}

// True when the angle between the velocity and the direction to the point is under 90 degrees; an
// entity with zero velocity gives false.
bool MemoryRecord::IsMovingTowards(const Vector3f& point) const
{
    return m_TargetInfo.m_LastVelocity.Dot(point - m_TargetInfo.m_LastPosition) > 0.f;
}

namespace AiState
{
// These callbacks are static, so one setting applies to the memories of all bots.
SensoryMemory::pfnGetEntityOffset SensoryMemory::m_pfnGetTraceOffset = nullptr;
SensoryMemory::pfnGetEntityOffset SensoryMemory::m_pfnGetAimOffset = nullptr;
SensoryMemory::pfnGetEntityVisDistance SensoryMemory::m_pfnGetVisDistance = nullptr;
SensoryMemory::pfnCanSensoreEntity SensoryMemory::m_pfnCanSensoreEntity = nullptr;

SensoryMemory::SensoryMemory() : StateChild("SensoryMemory", 0.1f)
{
    m_DebugFlags.SetFlag(0);
    // Flag 1 is the one RenderDebug tests, so drawing is enabled from construction.
    m_DebugFlags.SetFlag(1);
}

// Looks the state up by name hash in the bot's state tree, hashing the name once. Gives null
// without a bot or a state root, or when no state of this type is found under that name.
SensoryMemory* SensoryMemory::Of(const Client* bot)
{
    static const uint32_t name = Utils::MakeHash32("SensoryMemory");
    State* root = bot ? bot->GetStateRoot() : nullptr;
    if (!root)
        return nullptr;
    return dynamic_cast<SensoryMemory*>(root->FindStateRecurse(name));
}

void SensoryMemory::SetEntityTraceOffsetCallback(pfnGetEntityOffset callback)
{
    m_pfnGetTraceOffset = callback;
}

void SensoryMemory::SetEntityAimOffsetCallback(pfnGetEntityOffset callback)
{
    m_pfnGetAimOffset = callback;
}

void SensoryMemory::SetEntityVisDistanceCallback(pfnGetEntityVisDistance callback)
{
    m_pfnGetVisDistance = callback;
}

void SensoryMemory::SetCanSensoreEntityCallback(pfnCanSensoreEntity callback)
{
    m_pfnCanSensoreEntity = callback;
}

State::StateStatus SensoryMemory::Update(float)
{
    // Entities come first so that a record created here is already refreshed by UpdateSight in the
    // same update.
    UpdateEntities();
    UpdateSight();
    return State_Busy;
}

// Records stay in use and keep their last positions, but the negative sensed time hides them from
// the radius searches until they are sensed again.
void SensoryMemory::Exit()
{
    for (MemoryRecord& record : m_Records)
    {
        record.m_TimeLastSensed = -1;
        record.m_InFOV = record.m_IsShootable = false;
    }
}

void SensoryMemory::UpdateEntities()
{
    IGame* game = SensedGame();
    Client* bot = GetClient();
    if (!game || !bot)
        return;
    IGame::EntityIterator it;
    while (game->IterateEntity(it))
    {
        const EntityInstance& entity = it.GetEnt();
        if (m_pfnCanSensoreEntity && !m_pfnCanSensoreEntity(entity))
            continue;
        if (entity.m_Entity == bot->GetGameEntity() ||
            entity.m_EntityCategory.CheckFlag(ENT_CAT_INTERNAL))
            continue;
        RememberEntity(entity);
    }
}

// Matches by entity index alone, so an entity with the same index but a different handle takes
// over the existing record. The whole range is searched before a free record is used, which
// prevents two records for one index.
void SensoryMemory::RememberEntity(const EntityInstance& entity)
{
    // players and spectators may take the low records, nothing else may
    const bool player = entity.m_EntityClass < FilterSensory::ANYPLAYERCLASS ||
                        entity.m_EntityClass == ENT_CLASS_GENERIC_SPECTATOR;
    // Other entities start above the player range and so cannot crowd players out; players may
    // still spill over into the upper records.
    const int first = player ? 0 : NumPlayerRecords;
    const int number = static_cast<uint16_t>(entity.m_Entity.GetIndex());
    MemoryRecord* freeRecord = nullptr;
    for (int i = first; i < NumRecords; ++i)
    {
        MemoryRecord& record = m_Records[i];
        if (record.InUse() && static_cast<uint16_t>(record.m_Entity.GetIndex()) == number)
        {
            record.m_Entity = entity.m_Entity;
            return;
        }
        if (!record.InUse() && !freeRecord)
            freeRecord = &record;
    }
    // With no free record the entity is skipped and gets another chance at the next update.
    if (!freeRecord)
        return;
    freeRecord->m_Entity = entity.m_Entity;
    freeRecord->m_TargetInfo.m_EntityCategory = entity.m_EntityCategory;
    freeRecord->m_TargetInfo.m_EntityClass = entity.m_EntityClass;
    // A time below any game time makes UpdateRecord treat the record as due at once.
    freeRecord->m_TimeLastUpdated = -1;
}

void SensoryMemory::UpdateSight()
{
    IGame* game = SensedGame();
    for (MemoryRecord& record : m_Records)
    {
        if (!record.InUse())
            continue;
        // Resetting to an empty entity is what frees a record for reuse.
        if (game && game->IsEntityValid(record.m_Entity))
            UpdateRecord(record);
        else
            record.Reset(GameEntity());
    }
}

int SensoryMemory::GetNumRecordsInUse() const
{
    int count = 0;
    for (const MemoryRecord& record : m_Records)
        count += record.InUse() ? 1 : 0;
    return count;
}

std::string SensoryMemory::GetDebugString() const
{
    return std::to_string(GetNumRecordsInUse());
}

namespace
{
// a flat or tiny box is hard to see: it grows by 10 units on every side
void EnlargeSmallBox(AABB& box)
{
    // A flat box of 100 by 100 by 0 has volume 0 and becomes 120 by 120 by 20; a box with a volume
    // above 5 is left as it is.
    float volume = 1.f;
    for (int i = 0; i < 3; ++i)
        volume *= box.m_Maxs[i] - box.m_Mins[i];
    if (volume > 5.f)
        return;
    for (int i = 0; i < 3; ++i)
    {
        box.m_Mins[i] -= 10.f;
        box.m_Maxs[i] += 10.f;
    }
}

obColor RecordColor(const MemoryRecord& record)
{
    // Dead or disabled takes precedence over the shootable colours.
    const BitFlag64& flags = record.m_TargetInfo.m_EntityFlags;
    if (flags.CheckFlag(ENT_FLAG_DEAD) || flags.CheckFlag(ENT_FLAG_DISABLED))
        return COLOR::BLACK;
    return record.m_IsShootable ? COLOR::GREEN : COLOR::RED;
}
} // namespace

void SensoryMemory::RenderDebug()
{
    if (!m_DebugFlags.CheckFlag(1))
        return;
    IGame* game = SensedGame();
    const float duration = 3.f * IGame::GetDeltaTimeSecs();
    for (const MemoryRecord& record : m_Records)
    {
        AABB box;
        if (!record.InUse() || !EngineFuncs::EntityWorldAABB(record.m_Entity, box))
            continue;
        EnlargeSmallBox(box);
        const obColor color = RecordColor(record);
        Utils::OutlineAABB(box, color, duration, DIR_ALL);
        const char* name = game ? game->FindClassName(record.m_TargetInfo.m_EntityClass) : nullptr;
        const Vector3f centre((box.m_Mins[0] + box.m_Maxs[0]) * 0.5f,
                              (box.m_Mins[1] + box.m_Maxs[1]) * 0.5f,
                              (box.m_Mins[2] + box.m_Maxs[2]) * 0.5f);
        Utils::PrintText(centre, color, duration, name ? name : "<unknown>");
    }
}

// Reads class, flags, powerups, position and category in that order and stops at the first
// failure, so after false the record may hold a mix of new and old values. The position goes to
// the caller and not into the record, because the entity may yet turn out to be unseen.
bool SensoryMemory::FetchEntityState(MemoryRecord& record, Vector3f& position)
{
    TargetInfo& info = record.m_TargetInfo;
    info.m_EntityClass = InterfaceFuncs::GetEntityClass(record.m_Entity);
    info.m_EntityFlags.ClearAll();
    if (!InterfaceFuncs::GetEntityFlags(record.m_Entity, info.m_EntityFlags))
        return false;
    info.m_EntityPowerups.ClearAll();
    if (!InterfaceFuncs::GetEntityPowerUps(record.m_Entity, info.m_EntityPowerups))
        return false;
    if (!EngineFuncs::EntityPosition(record.m_Entity, position))
        return false;
    info.m_EntityCategory.ClearAll();
    return InterfaceFuncs::GetEntityCategory(record.m_Entity, info.m_EntityCategory);
}

// The last position, velocity and visible time are kept, so PredictPosition still works for an
// entity that has gone out of sight.
void SensoryMemory::LoseSight(MemoryRecord& record)
{
    record.m_InFOV = false;
    record.m_IsShootable = false;
}

// Called by UpdateRecord once all sight tests have passed; it needs a bot, which UpdateRecord has
// checked.
void SensoryMemory::MarkSensed(MemoryRecord& record, const Vector3f& position, bool moving)
{
    Client* bot = GetClient();
    TargetInfo& info = record.m_TargetInfo;
    const int now = IGame::GetTime();
    record.m_TimeLastSensed = record.m_TimeLastVisible = now;
    record.m_IsShootable = true;
    record.m_IsAllied = bot->IsAllied(record.m_Entity);
    info.m_CurrentWeapon = InterfaceFuncs::GetEquippedWeapon(record.m_Entity).m_WeaponId;
    info.m_LastPosition = position;
    // The stored position is the aim point, with the aim offset added to the height, and the
    // distance below is measured to it from the bot's eye.
    info.m_LastPosition.Z() += OffsetFor(m_pfnGetAimOffset, info);
    info.m_DistanceTo = (bot->GetEyePosition() - info.m_LastPosition).Length();
    // Static entities skip this, so their facing and velocity stay untouched.
    if (moving)
    {
        float forward[3] = {0.f, 0.f, 0.f};
        if (EngineFuncs::EntityOrientation(record.m_Entity, forward, nullptr, nullptr))
            info.m_LastFacing = Vector3f(forward[0], forward[1], forward[2]);
        EngineFuncs::EntityVelocity(record.m_Entity, info.m_LastVelocity);
    }
    // The start time is set only on the change from unseen to seen. An entity seen at 1000 and
    // again at 1100 keeps 1000, so the time since then tells how long it has been in view.
    if (!record.m_InFOV)
    {
        record.m_InFOV = true;
        record.m_TimeBecameVisible = now;
    }
}

// True does not mean the entity is visible, as unseen entities return true as well; the outcome of
// the sight tests is in the record's own fields.
bool SensoryMemory::UpdateRecord(MemoryRecord& record)
{
    Client* bot = GetClient();
    const int now = IGame::GetTime();
    // Several queries at the same game time share one refresh, which avoids repeating the traces.
    if (!bot || record.m_TimeLastUpdated >= now)
        return true;
    record.m_TimeLastUpdated = now;

    TargetInfo& info = record.m_TargetInfo;
    // Both flags must be read before FetchEntityState overwrites them; they also serve further
    // down to restore what the bot knew.
    const bool wasDead = info.m_EntityFlags.CheckFlag(ENT_FLAG_DEAD);
    const bool wasDisabled = info.m_EntityFlags.CheckFlag(ENT_FLAG_DISABLED);
    if (wasDead || wasDisabled)
    {
        // Sight is dropped first for an entity known to be dead or disabled, and MarkSensed sets
        // it again if the tests below succeed.
        record.m_TimeLastSensed = -1;
        LoseSight(record);
    }

    Vector3f position;
    if (!FetchEntityState(record, position))
        return false;

    // Only the sight tests use the raised point; MarkSensed gets the plain position and adds its
    // own aim offset.
    Vector3f testPoint = position;
    testPoint.Z() += OffsetFor(m_pfnGetTraceOffset, info);
    const bool isStatic = info.m_EntityCategory.CheckFlag(ENT_CAT_STATIC);
    if (!isStatic)
    {
        // Squared lengths are compared to avoid a square root: a view distance of 1000 is tested
        // against 1,000,000.
        const float viewSq = bot->m_MaxViewDistance * bot->m_MaxViewDistance;
        if ((testPoint - bot->GetPosition()).SquaredLength() > viewSq ||
            !bot->InFieldOfView(testPoint))
            return true;
    }

    // With no callback the limit stays at the largest float, so distance alone does not hide an
    // entity here.
    float visDistance = FLT_MAX;
    if (m_pfnGetVisDistance)
        m_pfnGetVisDistance(visDistance, info, bot);

    // Static entities are not tested for view direction or distance. Only shootable ones need a
    // line of sight; the others count as sensed on every refresh.
    if (isStatic)
    {
        if (info.m_EntityCategory.CheckFlag(ENT_CAT_SHOOTABLE) &&
            !bot->HasLineOfSightTo(testPoint, record.m_Entity))
        {
            LoseSight(record);
            return true;
        }
    }
    else
    {
        // beyond the visibility distance the entity is lost whatever a trace would say
        const float distance = (testPoint - bot->GetEyePosition()).Length();
        // The distance is tested first, so no trace is spent on an entity beyond the limit. Nearer
        // entities are traced only if they carry the vistest flag; without it they count as seen.
        const bool lost =
            distance >= visDistance || (info.m_EntityFlags.CheckFlag(ENT_FLAG_VISTEST) &&
                                        !bot->HasLineOfSightTo(testPoint, record.m_Entity));
        if (lost)
        {
            // a death the bot cannot see is not learned
            LoseSight(record);
            // The flags were just read from the engine, so the earlier values are put back. An
            // entity that dies behind a wall stays alive in memory, and one remembered as dead
            // stays dead even if it has since been revived out of sight.
            if (wasDead)
                info.m_EntityFlags.SetFlag(ENT_FLAG_DEAD);
            else
                info.m_EntityFlags.ClearFlag(ENT_FLAG_DEAD);
            if (wasDisabled)
                info.m_EntityFlags.SetFlag(ENT_FLAG_DISABLED);
            else
                info.m_EntityFlags.ClearFlag(ENT_FLAG_DISABLED);
            return true;
        }
    }
    MarkSensed(record, position, !isStatic);
    return true;
}

// Compares the full entity, unlike RememberEntity, which goes by index. With add, an unknown valid
// entity other than the bot gets a record; null means it was not found and could not be added.
MemoryRecord* SensoryMemory::GetMemoryRecord(GameEntity entity, bool add, bool update)
{
    MemoryRecord* found = nullptr;
    for (MemoryRecord& record : m_Records)
        if (record.m_Entity == entity)
        {
            found = &record;
            break;
        }
    Client* bot = GetClient();
    if (!found && add && entity.IsValid() && !(bot && bot->GetGameEntity() == entity))
    {
        // The entity's class has not been looked at here, so the records reserved for players are
        // left alone.
        for (int i = NumPlayerRecords; i < NumRecords && !found; ++i)
            if (!m_Records[i].InUse())
            {
                found = &m_Records[i];
                found->Reset(entity);
            }
    }
    // The result of the refresh is ignored: a found record is returned even if its state could not
    // be read.
    if (found && update)
        UpdateRecord(*found);
    return found;
}

// A handle taken at serial 4 gives null once a reset has moved the record to 5, so callers must
// check the result each time they resolve one.
MemoryRecord* SensoryMemory::GetMemoryRecord(RecordHandle handle)
{
    const int index = handle.GetIndex();
    if (index >= NumRecords || m_Records[index].m_Serial != handle.GetSerial())
        return nullptr;
    return &m_Records[index];
}

const TargetInfo* SensoryMemory::GetTargetInfo(GameEntity entity)
{
    // Free records hold an empty entity, so an invalid one could match a free record in the
    // search.
    if (!entity.IsValid())
        return nullptr;
    MemoryRecord* record = GetMemoryRecord(entity);
    return record ? &record->m_TargetInfo : nullptr;
}

// Records are refreshed just before the filter sees them, and those whose state cannot be read are
// passed over. PostQuery must follow the loop, once the filter has been shown all candidates.
void SensoryMemory::QueryMemory(FilterSensory& filter)
{
    for (int i = 0; i < NumRecords; ++i)
    {
        MemoryRecord& record = m_Records[i];
        if (record.InUse() && UpdateRecord(record))
            filter.Check(i, record);
    }
    filter.PostQuery();
}

namespace
{
// One shared category bit is enough: categories 0x5 match an entity with 0x4, and an empty mask
// matches nothing. The distance is the remembered one, and a negative sensed time rules out
// entities not sensed since a reset or Exit.
bool FoundInRadius(const MemoryRecord& record, float radius, const BitFlag32& category)
{
    return record.InUse() && !record.m_TargetInfo.m_EntityFlags.CheckFlag(ENT_FLAG_DISABLED) &&
           (record.m_TargetInfo.m_EntityCategory.m_Flags & category.m_Flags) != 0 &&
           record.m_TargetInfo.m_DistanceTo <= radius && record.m_TimeLastSensed >= 0;
}
} // namespace

// Results come in record order, not by distance, so when maximum cuts the list short the nearest
// entities may be missing from it.
int SensoryMemory::FindEntityByCategoryInRadius(float radius, const BitFlag32& category,
                                                GameEntity* entities, int maximum)
{
    int count = 0;
    for (int i = 0; i < NumRecords && count < maximum; ++i)
        if (FoundInRadius(m_Records[i], radius, category))
            entities[count++] = m_Records[i].m_Entity;
    return count;
}

// Same search, but the handles carry the serial, so a caller can keep them and later notice that a
// record was reset.
int SensoryMemory::FindEntityByCategoryInRadius(float radius, const BitFlag32& category,
                                                RecordHandle* handles, int maximum)
{
    int count = 0;
    for (int i = 0; i < NumRecords && count < maximum; ++i)
        if (FoundInRadius(m_Records[i], radius, category))
            handles[count++] = RecordHandle(i, m_Records[i].m_Serial);
    return count;
}

// Stale handles are skipped and results are appended, so the output may be shorter than the handle
// list and its indices need not line up with it. Either vector may be null.
void SensoryMemory::GetRecordInfo(const MemoryRecords& handles, std::vector<Vector3f>* positions,
                                  std::vector<Vector3f>* velocities)
{
    for (const RecordHandle& handle : handles)
    {
        const MemoryRecord* record = GetMemoryRecord(handle);
        if (!record)
            continue;
        if (positions)
            positions->push_back(record->m_TargetInfo.m_LastPosition);
        if (velocities)
            velocities->push_back(record->m_TargetInfo.m_LastVelocity);
    }
}

bool SensoryMemory::HasLineOfSightTo(const MemoryRecord& record, int traceMask)
{
    Client* bot = GetClient();
    if (!bot)
        return false;
    Vector3f point = record.m_TargetInfo.m_LastPosition;
    point.Z() += OffsetFor(m_pfnGetTraceOffset, record.m_TargetInfo);
    // A mask of zero selects the default sight mask.
    return bot->HasLineOfSightTo(point, record.m_Entity, traceMask ? traceMask : kSightTraceMask);
}

// Lets the bot notice an entity by contact, without the view and distance tests of UpdateRecord.
// The record is therefore requested without a refresh and filled in here.
void SensoryMemory::UpdateWithTouchSource(GameEntity entity)
{
    Client* bot = GetClient();
    if (!bot || !entity.IsValid() || entity == bot->GetGameEntity())
        return;
    MemoryRecord* record = GetMemoryRecord(entity, true, false);
    if (!record)
        return;
    TargetInfo& info = record->m_TargetInfo;
    info.m_EntityClass = InterfaceFuncs::GetEntityClass(entity);
    if (info.m_EntityClass == 0)
        return;
    info.m_EntityCategory.ClearAll();
    InterfaceFuncs::GetEntityCategory(entity, info.m_EntityCategory);
    Vector3f position = info.m_LastPosition;
    EngineFuncs::EntityPosition(entity, position);
    record->m_InFOV = true;
    obTraceResult trace = obTraceResult();
    EngineFuncs::TraceLine(trace, bot->GetEyePosition(), position, nullptr, kSightTraceMask,
                           bot->GetGameID(), False);
    // The trace either ran its full length without a hit or stopped at the entity itself; both
    // count as a clear shot.
    record->m_IsShootable = trace.m_Fraction == 1.f || trace.m_HitEntity == entity;
    const int now = IGame::GetTime();
    record->m_TimeLastSensed = now;
    record->m_IsAllied = bot->IsAllied(entity);
    info.m_LastPosition = position;
    // Touch always renews the sensed time, but the visible time moves only when the trace was
    // clear, and PredictPosition counts from the latter.
    if (record->m_IsShootable)
        record->m_TimeLastVisible = now;
}

// Hands out copies, so later refreshes do not change what the caller received.
int SensoryMemory::GetAllRecords(MemoryRecord* records, int maximum) const
{
    int count = 0;
    for (const MemoryRecord& record : m_Records)
    {
        if (count >= maximum - 1)
            break;
        if (record.InUse())
            records[count++] = record;
    }
    return count;
}
} // namespace AiState
