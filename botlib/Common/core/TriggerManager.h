// Game triggers and trigger shapes handed to script functions: functions are
// registered per trigger tag name, and spheres and boxes placed by scripts call
// their enter and exit functions as entities come and go.
#pragma once

#include "CommandReciever.h"
#include "EngineFuncs.h"

#include "gmGCRoot.h"
#include "gmVariable.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class gmMachine;
class gmFunctionObject;
class gmTableObject;
class gmObject;
struct EntityInstance;

class TriggerShape
{
  public:
    enum
    {
        MaxTriggerEntities = 8,
        MaxTriggerClasses = 8,
        MaxInTrigger = 128
    };
    struct InTrigger
    {
        GameEntity m_Entity;
        int m_TimeStamp = 0;
    };

    TriggerShape();
    virtual ~TriggerShape() {}

    virtual void UpdatePosition(const Vector3f& position) = 0;
    // whether the entity's world box is inside the shape
    virtual bool Test(GameEntity entity, const AABB& entityWorldBox) const = 0;

    // reads name, functions and trigger conditions; false refuses the table
    bool FromTable(gmMachine* machine, gmTableObject* table);
    bool IsTriggerable(const EntityInstance& entity) const;
    // the entity is inside this frame: enter when it was not before
    void FireTrigger(const EntityInstance& entity);
    // entities not seen inside this frame leave
    void Update();
    bool Expired() const;

    uint32_t GetNameHash() const { return m_NameHash; }
    int GetSerialNum() const { return m_SerialNum; }
    void MarkForDeletion() { m_DeleteMe = true; }
    int NumInside() const;

  private:
    void FireEnterEvent(GameEntity entity);
    void FireExitEvent(GameEntity entity);
    void CallFunction(gmFunctionObject* function, GameEntity entity);

    uint32_t m_NameHash = 0;
    int m_ExpireTime = 0;
    int m_SerialNum;
    GameEntity m_TriggerOnEntity[MaxTriggerEntities];
    int m_TriggerOnClass[MaxTriggerClasses];
    BitFlag32 m_TriggerOnCategory;
    InTrigger m_InTrigger[MaxInTrigger];
    gmGCRoot<gmFunctionObject> m_OnEnterFunction;
    gmGCRoot<gmFunctionObject> m_OnExitFunction;
    gmVariable m_ThisObject;
    // keeps the callback object alive while the shape lives
    gmGCRoot<gmObject> m_ThisRoot;
    bool m_DeleteMe = false;

    static int m_NextSerialNum;
};
typedef std::shared_ptr<TriggerShape> TriggerShapePtr;

class TriggerShapeSphere : public TriggerShape
{
  public:
    TriggerShapeSphere(const Vector3f& position, float radius)
        : m_Position(position), m_Radius(radius)
    {
    }
    void UpdatePosition(const Vector3f& position) override { m_Position = position; }
    bool Test(GameEntity entity, const AABB& entityWorldBox) const override;

  private:
    Vector3f m_Position;
    float m_Radius;
};

class TriggerShapeAABB : public TriggerShape
{
  public:
    explicit TriggerShapeAABB(const AABB& bounds) : m_Bounds(bounds) {}
    void UpdatePosition(const Vector3f& position) override;
    bool Test(GameEntity entity, const AABB& entityWorldBox) const override;

  private:
    AABB m_Bounds;
};

class TriggerManager : public CommandReciever
{
  public:
    typedef std::multimap<std::string, gmGCRoot<gmFunctionObject>> ScriptCallback;
    typedef std::vector<TriggerShapePtr> ShapeList;

    static TriggerManager* GetInstance();
    static void DeleteInstance();

    void SetScriptCallback(const std::string& tagName, gmGCRoot<gmFunctionObject> function);
    void HandleTrigger(const TriggerInfo& info);
    // the new shape's serial number, 0 when the table is refused
    int AddTrigger(const Vector3f& position, float radius, gmMachine* machine,
                   gmTableObject* table);
    int AddTrigger(const AABB& box, gmMachine* machine, gmTableObject* table);
    void DeleteTrigger(int serial);
    void DeleteTrigger(const std::string& name);
    void Update();

    const ShapeList& GetShapes() const { return m_TriggerShapes; }

    static TriggerManager* m_Instance;

    // it answers no command words
    void InitCommands() {}

  private:
    TriggerManager() {}
    int AddShape(TriggerShapePtr shape, gmMachine* machine, gmTableObject* table);

    ScriptCallback m_ScriptCallbacks;
    ShapeList m_TriggerShapes;
    int m_NextDrawTime = 0;
    std::string m_DebugTriggersExpr;
    [[maybe_unused]] bool m_DebugTriggers = false;
    [[maybe_unused]] bool m_DrawTriggers = false;
};

bool operator<(const GameEntity& a, const GameEntity& b);
