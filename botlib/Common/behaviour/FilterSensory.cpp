/*
 * Decides which records of a bot's sensory memory match a configured query. The caller sets
 * classes, categories, ignored entities, reference points and limits, then hands records one by
 * one to Check. Both filters run the same shared tests, with memory span and type first and the
 * weapon test near the end. FilterClosest keeps the nearest match so far and must be Reset before
 * reuse, or the old best distance would still shut out farther records. FilterAllType appends
 * handles to a list owned by the caller and does not clear it.
 */
#include "FilterSensory.h"

#include "Client.h"
#include "EngineFuncs.h"
#include "IGame.h"

#include <cfloat>
#include <climits>

// Shared by all filters. PassesClass treats classes below this value as players, so at the initial
// 0 no positive class counts as one.
int FilterSensory::ANYPLAYERCLASS = 0;

FilterSensory::FilterSensory(Client* client, AiState::SensoryMemory::Type type)
    : m_Client(client), m_Type(type)
{
    for (Vector3f& point : m_Position)
        point = Vector3f::ZERO;
}

// Zero marks a free slot. Once all eight are taken, a further class is dropped without notice,
// though the any-player flag above is still set.
void FilterSensory::AddClass(int entityClass)
{
    if (entityClass == ANYPLAYERCLASS)
        m_AnyPlayerClass = true;
    for (int& slot : m_ClassType)
        if (slot == 0)
        {
            slot = entityClass;
            return;
        }
}

void FilterSensory::ResetClasses()
{
    for (int& slot : m_ClassType)
        slot = 0;
    m_AnyPlayerClass = false;
}

// Takes the first slot holding no valid entity; a ninth entity is dropped without notice.
void FilterSensory::AddIgnoreEntity(GameEntity entity)
{
    for (GameEntity& slot : m_IgnoreEntity)
        if (!slot.IsValid())
        {
            slot = entity;
            return;
        }
}

void FilterSensory::ResetIgnoreEntity()
{
    for (GameEntity& slot : m_IgnoreEntity)
        slot.Reset();
}

bool FilterSensory::IsBeingIgnored(GameEntity entity) const
{
    for (const GameEntity& slot : m_IgnoreEntity)
        if (slot.IsValid() && slot == entity)
            return true;
    return false;
}

// Points beyond MaxPositions are dropped, which keeps the index inside the array.
void FilterSensory::AddPosition(const Vector3f& point)
{
    if (m_NumPositions < MaxPositions)
        m_Position[m_NumPositions++] = point;
}

void FilterSensory::ClearPositions()
{
    m_NumPositions = 0;
    m_ClosestPosition = 0;
}

void FilterSensory::MaxMemorySpan()
{
    m_MemorySpan = INT_MAX;
}

// A span of 0 means not set: the first call fetches the bot's own span, or 5000 ms without a
// sensory memory, and keeps it for later records.
bool FilterSensory::PassesMemorySpan(const MemoryRecord& record)
{
    if (m_MemorySpan == 0)
    {
        AiState::SensoryMemory* memory = AiState::SensoryMemory::Of(m_Client);
        m_MemorySpan = memory ? memory->GetMemorySpan() : 5000;
    }
    // Static entities pass however long ago they were sensed. For others, a record sensed at 10000
    // with a span of 5000 passes up to and including time 15000.
    if (record.m_TargetInfo.m_EntityCategory.CheckFlag(ENT_CAT_STATIC))
        return true;
    // widened so that the largest span does not overflow
    const long long age = static_cast<long long>(IGame::GetTime()) - record.m_TimeLastSensed;
    return age <= m_MemorySpan;
}

bool FilterSensory::PassesType(const MemoryRecord& record) const
{
    switch (m_Type)
    {
    case AiState::SensoryMemory::EntEnemy:
        return !record.m_IsAllied;
    case AiState::SensoryMemory::EntAlly:
        return record.m_IsAllied;
    default:
        return true;
    }
}

// Without reference points the distance is taken from the bot, or from the world origin if there
// is no client. On a tie the earlier point wins.
float FilterSensory::DistanceSqToReference(const MemoryRecord& record)
{
    const Vector3f& target = record.m_TargetInfo.m_LastPosition;
    if (m_NumPositions == 0)
    {
        m_ClosestPosition = 0;
        return m_Client ? (target - m_Client->GetPosition()).SquaredLength()
                        : target.SquaredLength();
    }
    int nearest = 0;
    float nearestSq = (target - m_Position[0]).SquaredLength();
    for (int i = 1; i < m_NumPositions; ++i)
    {
        const float distanceSq = (target - m_Position[i]).SquaredLength();
        if (distanceSq < nearestSq)
        {
            nearest = i;
            nearestSq = distanceSq;
        }
    }
    m_ClosestPosition = nearest;
    return nearestSq;
}

// Zero or a negative limit, such as the default -1, means unlimited. Comparing squares avoids a
// root: a limit of 100 admits squared distances up to 10000.
bool FilterSensory::WithinMaxDistance(float distanceSq) const
{
    return m_MaxDistance <= 0.f || distanceSq <= m_MaxDistance * m_MaxDistance;
}

// The any-player flag overrides the list. Slots fill from the front, so an empty first slot means
// no class was asked for and all classes pass.
bool FilterSensory::PassesClass(const MemoryRecord& record) const
{
    const int entityClass = record.m_TargetInfo.m_EntityClass;
    if (m_AnyPlayerClass)
        return entityClass < ANYPLAYERCLASS;
    if (m_ClassType[0] == 0)
        return true;
    for (int slot : m_ClassType)
        if (slot != 0 && slot == entityClass)
            return true;
    return false;
}

// No category bits means no restriction; otherwise a single shared bit is enough.
bool FilterSensory::PassesCategory(const MemoryRecord& record) const
{
    return m_Category.m_Flags == 0 ||
           (m_Category.m_Flags & record.m_TargetInfo.m_EntityCategory.m_Flags) != 0;
}

bool FilterSensory::PassesIgnoreTime(const MemoryRecord& record) const
{
    return IGame::GetTime() >= record.m_IgnoreForTargeting;
}

// ---- closest ------------------------------------------------------------------

FilterClosest::FilterClosest(Client* client, AiState::SensoryMemory::Type type)
    : FilterSensory(client, type), m_BestDistanceSq(FLT_MAX)
{
}

void FilterClosest::Reset()
{
    FilterSensory::Reset();
    m_BestDistanceSq = FLT_MAX;
}

void FilterClosest::Check(int, const MemoryRecord& record)
{
    if (!PassesMemorySpan(record) || !PassesType(record) || IsBeingIgnored(record.m_Entity))
        return;
    const float distanceSq = DistanceSqToReference(record);
    // A tie keeps the earlier record, and the negated comparison also turns away a distance that
    // is not a number.
    if (!(distanceSq < m_BestDistanceSq) || !WithinMaxDistance(distanceSq))
        return;
    if (!PassesClass(record) || !PassesCategory(record))
        return;
    const BitFlag64& flags = record.m_TargetInfo.m_EntityFlags;
    if (flags.CheckFlag(ENT_FLAG_DISABLED) || !PassesIgnoreTime(record))
        return;
    // A query for shootable things also drops the dead, static entities not marked shootable, and
    // whatever the bot's weapons cannot engage.
    if (m_Category.CheckFlag(ENT_CAT_SHOOTABLE))
    {
        const bool isStatic = record.m_TargetInfo.m_EntityCategory.CheckFlag(ENT_CAT_STATIC);
        if (flags.CheckFlag(ENT_FLAG_DEAD) || (isStatic && !record.m_IsShootable))
            return;
        if (!WeaponSystemCanShoot(m_Client, record))
            return;
    }
    if (!CheckEx(record) || g_EngineFuncs->IDFromEntity(record.m_Entity) == -1)
        return;
    // Distance and entity are stored together once every test has passed, so a rejected record
    // cannot tighten the limit for later ones.
    m_BestDistanceSq = distanceSq;
    m_BestEntity = record.m_Entity;
}

// ---- all of a type --------------------------------------------------------------

FilterAllType::FilterAllType(Client* client, AiState::SensoryMemory::Type type, MemoryRecords& list)
    : FilterSensory(client, type), m_List(list)
{
}

// Matches go to the list alone; m_BestEntity is not set, so look there and not at
// DetectedSomething for the result.
void FilterAllType::Check(int index, const MemoryRecord& record)
{
    if (!PassesMemorySpan(record) || !PassesType(record) || IsBeingIgnored(record.m_Entity))
        return;
    if (!WithinMaxDistance(DistanceSqToReference(record)))
        return;
    if (!PassesClass(record) || !PassesCategory(record))
        return;
    const BitFlag64& flags = record.m_TargetInfo.m_EntityFlags;
    if (flags.CheckFlag(ENT_FLAG_DISABLED) || !CheckEx(record) || !PassesIgnoreTime(record))
        return;
    if (m_Category.CheckFlag(ENT_CAT_SHOOTABLE) &&
        (flags.CheckFlag(ENT_FLAG_DEAD) || !WeaponSystemCanShoot(m_Client, record)))
        return;
    // only the unsorted form collects
    if (m_SortType == Sort_None)
        m_List.push_back(RecordHandle(index, record.m_Serial));
}
