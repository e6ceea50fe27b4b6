// The library's side of one bot: the engine's player seen through the engine
// interface, its behaviour tree, its script object and the input it hands the
// engine each frame. The game's own client class derives from it.
#pragma once

#include "BlackBoard.h"
#include "EngineFuncs.h"
#include "EventReciever.h"
#include "File.h"
#include "Utils.h"
#include "NavTypes.h"

#include "gmGCRoot.h"

#include <Wm5Box3.h>
#include <Wm5Matrix3.h>
#include <Wm5Vector3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class State;
class MapGoal;
class Path;
class Waypoint;
class gmUserObject;
class NameReference;
typedef std::shared_ptr<MapGoal> MapGoalPtr;
typedef std::shared_ptr<NameReference> NameReferencePtr;
typedef std::vector<std::string> StringVector;
namespace AiState
{
class WeaponSystem;
}

// The value an event signals to the threads of a bot's states: the event id in
// the high 16 bits, the value as a signed 16-bit number in the low 16 bits (a
// negative value fills the high half with ones). Waiters compute the same.
int EventSignalValue(int eventId, int value);

class Client : public EventReciever
{
    // the script type reads and steers the bot's members directly
    friend struct gmBot;

  public:
    enum ProfileType
    {
        PROFILE_NONE = 0,
        PROFILE_CUSTOM,
        PROFILE_CLASS,
        NUM_PROFILE_TYPES
    };
    enum GameVar
    {
        JumpGapOffset = 0
    };
    enum InternalFlags
    {
        FL_DISABLED = 0,
        FL_SHOOTINGDISABLED,
        FL_SELECTBESTWEAPON_OFF,
        FL_USINGMOUNTEDWEAPON,
        FL_DIRTYEYEPOS,
        NUM_INTERNAL_FLAGS
    };
    enum eBotDebugFlag
    {
        BOT_DEBUG_LOG = 0,
        BOT_DEBUG_MOVEVEC,
        BOT_DEBUG_SCRIPT,
        BOT_DEBUG_FPINFO,
        BOT_DEBUG_PLANNER,
        BOT_DEBUG_EVENTS,
        BOT_DEBUG_LOG_FAILED_PATHS,
        NUM_BOT_DEBUG_FLAGS = 16
    };
    enum MoveMode
    {
        Run = 0,
        Walk,
        NumMoveModes
    };
    struct HoldButtons
    {
        enum
        {
            NumButtons = 64
        };
        HoldButtons() { ReleaseAll(); }
        void ReleaseAll()
        {
            for (uint32_t& time : m_StopHoldTime)
                time = 0;
        }
        uint32_t m_StopHoldTime[NumButtons];
    };

    Client();
    ~Client() override;

    // events
    void ProcessEventImpl(const MessageHelper& message, obuint32 targetState) override;
    void ProcessEvent(const MessageHelper& message, CallbackParameters& params) override;

    virtual bool CanGetPowerUp(int powerup) const { return !m_EntityPowerUps.CheckFlag(powerup); }
    virtual void Init(int gameId);
    virtual void Update();
    virtual void UpdateBotInput();
    virtual void Shutdown();
    virtual obResult ChangeTeam(int team);
    virtual obResult ChangeClass(int playerClass);
    virtual bool UseValidatedWalkEntries() const { return false; }
    virtual bool GetNavigationHull(AABB& hull, obuint64 navFlags) const;
    virtual int GetTeamFlag() = 0;
    virtual int GetTeamFlag(int team) = 0;
    virtual void ProcessGotoNode(const Path&) {}
    virtual float GetGameVar(GameVar var) const = 0;
    virtual float GetAvoidRadius(int classId) const = 0;
    virtual void SendVoiceMacro(int macroId) = 0;
    virtual int HandleVoiceMacroEvent(const MessageHelper&) { return 0; }
    virtual bool DoesBotHaveFlag(MapGoalPtr goal) = 0;
    virtual bool IsFlagGrabbable(MapGoalPtr) { return true; }
    virtual bool IsItemGrabbable(GameEntity) { return false; }
    virtual bool CanBotSnipe() { return false; }
    virtual bool GetSniperWeapon(int& nonScoped, int& scoped)
    {
        nonScoped = scoped = 0;
        return false;
    }
    virtual float GetSkills(gmMachine*, gmTableObject*) { return 0.f; }
    // the library's weapon number as the server numbers it
    virtual int ConvertWeaponIdToMod(int weaponId) { return weaponId; }
    virtual float NavCallback(const NavFlags&, Waypoint*, Waypoint*) { return 0.f; }
    virtual void SetupBehaviorTree() {}

    // walkability, facing and sight
    // whether the bot can walk from where it stands to the destination; with
    // `supported` the last point reached counts when it lies within
    // arrivalRadius, and is written there
    bool TraceWalkTo(const Vector3f& destination, NavFlags navFlags, float arrivalRadius,
                     Vector3f* supported) const;
    bool CanWalkTo(const Vector3f& destination, NavFlags navFlags) const;
    // like TraceWalkTo, but any supported point within radius of the destination
    // will do (the bot's own spot too); the point is written to `supported`
    bool ResolveWalkDestination(const Vector3f& destination, float radius, NavFlags navFlags,
                                Vector3f& supported) const;
    // one frame of turning toward the target; true when on target
    bool TurnTowardPosition(const Vector3f& target);
    bool TurnTowardFacing(const Vector3f& facing);
    bool HasLineOfSightTo(const Vector3f& point, GameEntity entity = GameEntity(),
                          int customTraceMask = 0);
    bool HasLineOfSightTo(const Vector3f& from, const Vector3f& to, GameEntity entity, int ignore,
                          int customTraceMask);
    bool InFieldOfView(const Vector3f& point);
    // cos of half the field of view, kept while m_FieldOfView stays the same
    float FieldOfViewCosine();
    const Vector3f& GetEyePosition();
    Vector3f ToLocalSpace(const Vector3f& worldPoint) const;
    Vector3f ToWorldSpace(const Vector3f& localPoint) const;
    // asks the steering for the point; true when already within tolerance
    bool MoveTo(const Vector3f& point, float tolerance, MoveMode mode = Run);
    bool IsAllied(GameEntity entity) const;
    const Vector3f& GetFacingVector() const { return m_FacingVector; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void SetMoveVector(const Vector3f& move) { m_MoveVector = move; }
    const Vector3f& GetMoveVector() const { return m_MoveVector; }

    // profiles, behaviour tree and script goals
    void LoadProfile(ProfileType type);
    void ClearProfile();
    void InitBehaviorTree();
    // finds the built-in states by name again after the tree changed
    void ResolveBuiltInStates();
    void InitScriptGoals();
    bool AddScriptGoal(const std::string& name);

    // per-frame checks and buttons
    void CheckStuck();
    void CheckTeamEvent();
    void CheckClassEvent();
    int GetStuckTime() const { return m_StuckTime; }
    void ResetStuckTime() { m_StuckTime = 0; }
    void HoldButton(const BitFlag64& buttons, int msTime);
    void ReleaseHeldButton(const BitFlag64& buttons);
    void ReleaseAllHeldButtons() { m_HoldButtons.ReleaseAll(); }
    void PressButton(int bit) { m_ButtonFlags.SetFlag(bit); }
    void ReleaseButton(int bit) { m_ButtonFlags.ClearFlag(bit); }
    bool IsButtonDown(int bit) const { return m_ButtonFlags.CheckFlag(bit); }

    void OutputDebug(eMessageType type, const char* text);
    void GameCommand(const char* text);
    std::string GetName(bool clean = false) const;
    gmUserObject* GetScriptObject() const { return m_ScriptObject; }
    gmVariable GetScriptVariable() const;
    void PropogateDeletedThreads(const int* threadIds, int count);
    bool DistributeUnhandledCommand(const StringVector& args);

    BlackBoard& GetBB() { return m_Blackboard; }
    State* GetStateRoot() const { return m_StateRoot; }
    // whether the bot keeps a pointer to the state or to a state below it
    bool HoldsState(const State* state) const;
    ProfileType GetProfileType() const { return m_ProfileType; }
    AiState::WeaponSystem* GetWeaponSystem() const { return m_WeaponSystem; }
    State* GetHighLevel() const { return m_HighLevel; }
    State* GetLowLevel() const { return m_LowLevel; }
    // what a spectator with the first-person debug view is shown: goal, target, weapon
    std::string GetSpectatedText();
    GameEntity GetGameEntity() const { return m_GameEntity; }
    int GetGameID() const { return m_GameID; }
    int GetTeam() const { return m_Team; }
    int GetClass() const { return m_Class; }
    const Wm5::Vector3f& GetPosition() const { return m_Position; }
    const Wm5::Box3f& GetWorldBounds() const { return m_WorldBounds; }
    void SetUserFlag(int bit, bool on)
    {
        if (on)
            m_InternalFlags.SetFlag(bit);
        else
            m_InternalFlags.ClearFlag(bit);
    }
    bool CheckUserFlag(int bit) const { return m_InternalFlags.CheckFlag(bit); }
    const ClientInput& GetClientInput() const { return m_ClientInput; }
    const AABB& GetStuckBounds() const { return m_StuckBounds; }
    bool IsStuckExpanded() const { return m_StuckExpanded; }
    const HoldButtons& GetHeldButtons() const { return m_HoldButtons; }

    int m_DesiredTeam = -2;
    int m_DesiredClass = -2;
    int m_SpawnTime = 0;
    int m_RevivedTime = -9999;
    MapGoal* m_PreviousGoal = nullptr;
    int m_PreviousGoalTime = 0;
    float m_StepHeight = 0.f;
    float m_MaxSpeed = 0.f;
    BitFlag32 m_MovementCaps;
    BitFlag32 m_RoleMask;
    BitFlag64 m_EntityFlags;
    BitFlag64 m_EntityPowerUps;
    BitFlag64 m_InternalFlags;
    BitFlag32 m_DebugFlags;
    Msg_HealthArmor m_HealthArmor = Msg_HealthArmor();
    int m_Team = 0;
    int m_Class = 0;
    int m_GameID = -1;
    GameEntity m_GameEntity;
    float m_FieldOfView = 90.f;
    float m_MaxViewDistance = 10000.f;
    float m_CurrentTurnSpeed = 0.f;
    float m_MaxTurnSpeed = 720.f;
    float m_AimStiffness = 75.f;
    float m_AimDamping = 10.f;
    float m_AimTolerance = 48.f;

  protected:
    void PlaceScriptGoal(gmMachine* machine, const gmVariable& goalValue, bool honourDontAutoAdd,
                         bool& placed);
    void CallGlobalWithBot(const char* function);

    AABB m_StuckBounds = AABB();
    int m_StuckTime = 0;
    bool m_StuckExpanded = false;
    State* m_StateRoot = nullptr;
    ClientInput m_ClientInput = ClientInput();
    Wm5::Vector3f m_Position = Wm5::Vector3f::ZERO;
    Wm5::Vector3f m_EyePosition = Wm5::Vector3f::ZERO;
    Wm5::Vector3f m_MoveVector = Wm5::Vector3f::ZERO;
    Wm5::Vector3f m_Velocity = Wm5::Vector3f::ZERO;
    Wm5::Vector3f m_FacingVector = Wm5::Vector3f(0.f, 1.f, 0.f);
    float m_FovCosineOf = 0.f; // the field of view m_FovCosine belongs to (bit for bit)
    float m_FovCosine = 0.f;
    bool m_FovCosineKept = false;
    Wm5::Vector3f m_UpVector = Wm5::Vector3f(0.f, 0.f, 1.f);
    Wm5::Vector3f m_RightVector = Wm5::Vector3f(1.f, 0.f, 0.f);
    Wm5::Box3f m_WorldBounds;
    Wm5::Matrix3f m_Orientation = Wm5::Matrix3f::ZERO;
    GameEntity m_MoveEntity;
    BitFlag64 m_ButtonFlags;
    gmUserObject* m_ScriptObject = nullptr;
    HoldButtons m_HoldButtons;
    ProfileType m_ProfileType = PROFILE_NONE;
    BlackBoard m_Blackboard;
    File m_DebugLog;
    NameReferencePtr m_NameReference;

    State* m_SensoryMemory = nullptr;
    State* m_SteeringSystem = nullptr;
    AiState::WeaponSystem* m_WeaponSystem = nullptr;
    State* m_TargetingSystem = nullptr;
    State* m_HighLevel = nullptr;
    State* m_LowLevel = nullptr;
    State* m_FollowPath = nullptr;
    State* m_Aimer = nullptr;
};
