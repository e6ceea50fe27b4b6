// What a bot remembers of the entities around it: one record per entity,
// refreshed against view range, field of view, visibility distance and line
// of sight.
#pragma once

#include "BotTypes.h"
#include "StateMachine.h"
#include "Utils.h"

#include "gmGCRoot.h"

#include <Wm5Vector3.h>

#include <cstdint>
#include <string>
#include <vector>

// Declares a bot's fixed store of records about the entities around it, together with the handles
// and script objects through which other code refers to them. Each MemoryRecord pairs an entity
// with a TargetInfo snapshot and the times that go with it. A record is reached by entity, by slot
// index or by a RecordHandle, which packs the index with a serial. CheckTargetLimit shows the
// usual path: look up the record, refresh it with UpdateRecord, then read its TargetInfo. The game
// callbacks are static and so shared by all bots, while the records and the memory span belong to
// one SensoryMemory.
class Client;
class FilterSensory;
struct EntityInstance;
struct Event_Sound;

// A root that copies of its owner do not share: a record's script object
// belongs to that record alone.
class UnsharedScriptRoot
{
  public:
    UnsharedScriptRoot() = default;
    // A copy starts with an empty root, so the source's script object stays with the source.
    UnsharedScriptRoot(const UnsharedScriptRoot&) {}
    // Assignment leaves the root on the left as it was: a record that already has a script object
    // keeps it when its data is overwritten.
    UnsharedScriptRoot& operator=(const UnsharedScriptRoot&) { return *this; }
    gmGCRoot<gmUserObject> m_Root;
};

// what is known of one entity
struct TargetInfo
{
    TargetInfo() = default;
    // The defaulted copies take over the fields except the script object, which UnsharedScriptRoot
    // holds back. A hand-written copy would have to keep that exception.
    TargetInfo(const TargetInfo&) = default;
    TargetInfo& operator=(const TargetInfo&) = default;
    // a script object that outlives the record reads null from then on
    ~TargetInfo();
    // made on first request, then the same object every time
    gmUserObject* GetScriptObject(gmMachine* machine);

    float m_DistanceTo = 0.f;
    int m_EntityClass = 0;
    int m_CurrentWeapon = 0;
    BitFlag64 m_EntityFlags;
    BitFlag64 m_EntityPowerups;
    BitFlag32 m_EntityCategory;
    Vector3f m_LastPosition = Vector3f::ZERO;
    Vector3f m_LastVelocity = Vector3f::ZERO;
    Vector3f m_LastFacing = Vector3f::ZERO;
    UnsharedScriptRoot m_ScriptObject;
};

// record index in the low 16 bits, the record's serial in the high 16 bits
class RecordHandle
{
  public:
    RecordHandle() = default;
    // Both halves are masked so that the sign bits of one cannot spill into the other: index 5
    // with serial 3 packs to 0x00030005, and with serial -1 to 0xFFFF0005.
    RecordHandle(int index, int serial)
        : m_Value((static_cast<uint32_t>(serial) & 0xFFFFu) << 16 |
                  (static_cast<uint32_t>(index) & 0xFFFFu))
    {
    }
    int GetIndex() const { return static_cast<int>(m_Value & 0xFFFFu); }
    // The cast to int16_t restores the sign, so 0xFFFF reads back as -1 and compares equal to an
    // m_Serial of -1; without it the result would be 65535.
    int GetSerial() const { return static_cast<int>(static_cast<int16_t>(m_Value >> 16)); }
    uint32_t AsInt() const { return m_Value; }

  private:
    // An unset handle has index 65535 and serial 0, an index beyond the slots of SensoryMemory.
    uint32_t m_Value = 0xFFFFu;
};
typedef std::vector<RecordHandle> MemoryRecords;

class MemoryRecord
{
  public:
    // The member initialisers below run first and Reset after them, so Reset's values win wherever
    // both set a field.
    MemoryRecord() { Reset(GameEntity()); }
    void Reset(GameEntity entity);
    // There is no separate flag for a free slot: the validity of m_Entity alone decides.
    bool InUse() const { return m_Entity.IsValid(); }
    GameEntity GetEntity() const { return m_Entity; }
    bool IsShootable() const { return m_IsShootable; }
    bool IsAllied() const { return m_IsAllied; }
    bool IsInFOV() const { return m_InFOV; }
    Vector3f PredictPosition(float secondsAhead) const;
    bool IsMovingTowards(const Vector3f& point) const;

    TargetInfo m_TargetInfo;
    GameEntity m_Entity;
    int m_TimeLastSensed = -999;
    int m_TimeBecameVisible = -999;
    int m_TimeLastVisible = 0;
    int m_TimeLastUpdated = 0;
    int m_IgnoreForTargeting = -999;
    // Kept to the 16 bits that a RecordHandle can carry.
    int16_t m_Serial = 0;
    bool m_InFOV = false;
    bool m_IsShootable = false;
    bool m_IsAllied = false;
};

namespace AiState
{
class SensoryMemory : public StateChild
{
  public:
    enum
    {
        // Has to stay below 65536 for an index to fit the low half of a RecordHandle.
        NumRecords = 256,
        NumPlayerRecords = 64
    };
    enum Type
    {
        EntAny = 0,
        EntEnemy,
        EntAlly
    };

    typedef float (*pfnGetEntityOffset)(int entityClass, const BitFlag64& entityFlags);
    typedef void (*pfnGetEntityVisDistance)(float& distance, const TargetInfo& target,
                                            const Client* bot);
    typedef bool (*pfnCanSensoreEntity)(const EntityInstance& entity);

    SensoryMemory();

    // the memory of a bot's tree, or null
    static SensoryMemory* Of(const Client* bot);

    StateStatus Update(float dt) override;
    void Exit() override;
    void RenderDebug() override;

    bool UpdateRecord(MemoryRecord& record);
    MemoryRecord* GetMemoryRecord(GameEntity entity, bool add = false, bool update = false);
    MemoryRecord* GetMemoryRecord(RecordHandle handle);
    const TargetInfo* GetTargetInfo(GameEntity entity);
    void QueryMemory(FilterSensory& filter);
    int FindEntityByCategoryInRadius(float radius, const BitFlag32& category, GameEntity* entities,
                                     int maximum);
    int FindEntityByCategoryInRadius(float radius, const BitFlag32& category, RecordHandle* handles,
                                     int maximum);
    void GetRecordInfo(const MemoryRecords& handles, std::vector<Vector3f>* positions,
                       std::vector<Vector3f>* velocities);
    bool HasLineOfSightTo(const MemoryRecord& record, int traceMask = 0);
    void UpdateWithTouchSource(GameEntity entity);
    int GetAllRecords(MemoryRecord* records, int maximum) const;
    bool CheckTargetsInRadius(const Vector3f&, float, Type, const BitFlag64&) { return false; }
    // bots neither hear nor smell
    void UpdateWithSoundSource(const Event_Sound*) {}
    void UpdateSound() {}
    void UpdateSmell() {}
    int GetNumRecordsInUse() const;
    std::string GetDebugString() const;

    int GetMemorySpan() const { return m_MemorySpan; }
    void SetMemorySpan(int ms) { m_MemorySpan = ms; }
    // The index is not checked: callers keep it within 0 to 255.
    const MemoryRecord& GetRecord(int index) const { return m_Records[index]; }
    MemoryRecord& GetRecord(int index) { return m_Records[index]; }

    static void SetEntityTraceOffsetCallback(pfnGetEntityOffset callback);
    static void SetEntityAimOffsetCallback(pfnGetEntityOffset callback);
    static void SetEntityVisDistanceCallback(pfnGetEntityVisDistance callback);
    static void SetCanSensoreEntityCallback(pfnCanSensoreEntity callback);

    static pfnGetEntityOffset m_pfnGetTraceOffset;
    static pfnGetEntityOffset m_pfnGetAimOffset;
    static pfnGetEntityVisDistance m_pfnGetVisDistance;
    static pfnCanSensoreEntity m_pfnCanSensoreEntity;

    BitFlag32 m_DebugFlags;

  private:
    void UpdateEntities();
    void UpdateSight();
    void RememberEntity(const EntityInstance& entity);
    void LoseSight(MemoryRecord& record);
    bool FetchEntityState(MemoryRecord& record, Vector3f& position);
    void MarkSensed(MemoryRecord& record, const Vector3f& position, bool moving);

    // Stored by value, so a record's address holds as long as this object lives, though Reset can
    // give the slot to another entity.
    MemoryRecord m_Records[NumRecords];
    int m_MemorySpan = 5000;
};
} // namespace AiState
