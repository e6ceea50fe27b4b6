// Questions put to a bot's sensory memory: a filter is configured, handed
// every refreshed record, and keeps what passes.
#pragma once

#include "BotTypes.h"
#include "SensoryMemory.h"
#include "Utils.h"

#include <memory>

class Client;

// whether the bot's weapons can engage what the record describes
bool WeaponSystemCanShoot(Client* bot, const MemoryRecord& record);

class FilterSensory
{
  public:
    enum
    {
        MaxPositions = 8,
        MaxClassType = 8,
        MaxIgnoreEntity = 8
    };
    enum SortType
    {
        Sort_None = 0,
        Sort_NearToFar,
        Sort_FarToNear
    };

    // the first entity class that is not a player class
    static int ANYPLAYERCLASS;

    FilterSensory(Client* client, AiState::SensoryMemory::Type type);
    virtual ~FilterSensory() {}

    virtual void Check(int index, const MemoryRecord& record) = 0;
    virtual bool CheckEx(const MemoryRecord&) { return true; }
    virtual bool DetectedSomething() const { return m_BestEntity.IsValid(); }
    virtual void Reset() { m_BestEntity.Reset(); }
    virtual void PostQuery() {}

    void AddClass(int entityClass);
    void ResetClasses();
    void AddCategory(int bit) { m_Category.SetFlag(bit); }
    void ResetCategory() { m_Category.ClearAll(); }
    void AddIgnoreEntity(GameEntity entity);
    void ResetIgnoreEntity();
    bool IsBeingIgnored(GameEntity entity) const;
    void AddPosition(const Vector3f& point);
    void ClearPositions();
    void SetMaxDistance(float distance) { m_MaxDistance = distance; }
    void SetSortType(SortType sort) { m_SortType = sort; }
    void SetMemorySpan(int ms) { m_MemorySpan = ms; }
    void MaxMemorySpan();

    GameEntity GetBestEntity() const { return m_BestEntity; }
    const Vector3f& GetPosition(int index) const { return m_Position[index]; }
    int GetNumPositions() const { return m_NumPositions; }
    Vector3f GetTriggerPosition() const
    {
        return m_NumPositions > 0 ? m_Position[m_ClosestPosition] : Vector3f::ZERO;
    }
    float GetMaxDistance() const { return m_MaxDistance; }
    Client* GetClient() const { return m_Client; }

  protected:
    // record tests shared by the filters; each false means "skip the record"
    bool PassesMemorySpan(const MemoryRecord& record);
    bool PassesType(const MemoryRecord& record) const;
    // squared distance from the nearest reference point (remembered)
    float DistanceSqToReference(const MemoryRecord& record);
    bool PassesClass(const MemoryRecord& record) const;
    bool PassesCategory(const MemoryRecord& record) const;
    bool PassesIgnoreTime(const MemoryRecord& record) const;
    bool WithinMaxDistance(float distanceSq) const;

    Client* m_Client;
    Vector3f m_Position[MaxPositions];
    int m_NumPositions = 0;
    int m_ClosestPosition = 0;
    float m_MaxDistance = -1.f;
    AiState::SensoryMemory::Type m_Type;
    int m_MemorySpan = 0;
    int m_ClassType[MaxClassType] = {};
    BitFlag32 m_Category;
    GameEntity m_IgnoreEntity[MaxIgnoreEntity];
    GameEntity m_BestEntity;
    SortType m_SortType = Sort_None;
    bool m_AnyPlayerClass = false;
};
typedef std::shared_ptr<FilterSensory> FilterPtr;

// keeps the single closest match
class FilterClosest : public FilterSensory
{
  public:
    FilterClosest(Client* client, AiState::SensoryMemory::Type type);
    void Check(int index, const MemoryRecord& record) override;
    void Reset() override;

  protected:
    float m_BestDistanceSq;
};

// collects every match into the caller's list
class FilterAllType : public FilterSensory
{
  public:
    FilterAllType(Client* client, AiState::SensoryMemory::Type type, MemoryRecords& list);
    void Check(int index, const MemoryRecord& record) override;

  protected:
    MemoryRecords& m_List;
};
