// Path following: the leaf of a bot's motor layer that turns a request for
// one of several destinations into a planned waypoint path, and then, frame
// by frame, into steering targets, buttons and a look point. Doors, ladders,
// drops and jumps on the way are handled here too; the door queue is shared
// by every bot of the library.
#pragma once

#include "Aimer.h"
#include "Client.h"
#include "FollowedPathSource.h"
#include "StateMachine.h"
#include "NavTypes.h"
#include "Path.h"

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<Destination> DestinationVector;

namespace AiState
{
// A state that asks for paths; path following reports back through it.
class FollowPathUser
{
  public:
    enum FailType
    {
        None = 0,
        NoPath = 1,
        Blocked = 2,
        Interrupted = 3
    };

    explicit FollowPathUser(uint32_t nameHash);
    explicit FollowPathUser(const std::string& name);
    virtual bool GetNextDestination(DestinationVector& destinations, bool& final, bool& skipLastPt);
    virtual void OnPathSucceeded() { m_PathSuccess = 1; }
    virtual void OnPathFailed(FailType how) { m_PathFailed = how; }
    virtual ~FollowPathUser() = default;

    bool DidPathSucceed() const { return m_PathSuccess != 0; }
    bool DidPathFail() const { return m_PathFailed != None; }
    FailType GetFailType() const { return static_cast<FailType>(m_PathFailed); }
    int GetDestinationIndex() const { return m_DestinationIndex; }
    void ResetPathUser()
    {
        m_PathFailed = None;
        m_PathSuccess = 0;
    }
    bool InProgress() const { return !DidPathSucceed() && !DidPathFail(); }
    void SetSourceThread(int threadId) { m_CallingThread = threadId; }
    int GetSourceThread() const { return m_CallingThread; }
    uint32_t GetFollowUserName() const { return m_UserName; }
    void SetFollowUserName(uint32_t nameHash) { m_UserName = nameHash; }
    void SetFollowUserName(const std::string& name);

    uint32_t m_UserName = 0;
    int32_t m_CallingThread = 0;
    int32_t m_DestinationIndex = 0;
    unsigned m_PathFailed : 3;
    unsigned m_PathSuccess : 1;
};

// The queue that lets one bot at a time through each door; shared by all bots.
class VkrDoorQueue
{
  public:
    enum
    {
        Capacity = 64,
        HeartbeatMs = 2000,
        WaitMs = 60000,
        PassageMs = 45000
    };
    struct Ticket
    {
        int32_t bot = 0;
        int32_t botId = 0;
        int32_t door = 0;
        int32_t model = 0;
        int32_t joined = 0;
        int32_t last = 0;
        int32_t granted = 0;
        bool active = false;
        bool owner = false;
    };
    struct Result
    {
        int32_t rank = -1;
        bool owner = false;
    };

    Result Request(int32_t now, int32_t bot, int32_t botId, int32_t door, int32_t model,
                   bool permit);
    const Ticket& Get(int index) const { return m_Tickets[index]; }
    void Release(int32_t bot);
    // drops the tickets of bots the game no longer reports alive
    void ReleaseDead();
    void Clear();

  private:
    Ticket m_Tickets[Capacity];
    int32_t m_LastTime = 0;
};
extern VkrDoorQueue vkrDoorQueue;

// the game's extra movement buttons: free-climb request, standing-jump
// run-up and take-off
const int kFreeClimbButton = 61;
const int kRunUpButton = 62;
const int kTakeOffButton = 63;

// what one update works out about the current point
struct FollowPathFrame
{
    Path::PathPoint point;
    Path::PathPoint previous;
    Path::PathPoint next;
    bool hasPrevious = false;
    bool hasNext = false;
    bool validated = false;
    Vector3f gotoTarget = Vector3f::ZERO;
    float steeringRadius = 0.f;
    float inputScale = 1.f;
    float destRadius = 0.f;
    bool consume = true;
    bool move3d = false;
    float dist2d = 0.f;
    float dist2 = 0.f;
    bool failed = false;
    bool ascentExit = false;
    bool dropLaunch = false;
    bool dropLanding = false;
    bool standLaunch = false;
    bool standLanding = false;
    bool freeLaunch = false;
    bool freeLanding = false;
};

class FollowPath : public StateChild, public AimerUser, public FollowedPathSource
{
  public:
    enum PathStatus
    {
        PathPending = 0,
        PathInProgress,
        PathFinished,
        PathNotFound
    };

    struct Query
    {
        FollowPathUser* m_User = nullptr;
        DestinationVector m_Destination;
        Client::MoveMode m_MoveMode = Client::Run;
        bool m_SkipLastPt = false;
        bool m_Final = true;
    };

    FollowPath();

    // older games climb ladders by facing them; the base game clears it
    static bool m_OldLadderStyle;

    // ---- State ----
    float GetPriority() override;
    void Enter() override;
    void Exit() override;
    StateStatus Update(float dt) override;
    void ProcessEvent(const MessageHelper& message, CallbackParameters& params) override;
    void RenderDebug() override;
    std::string GetDebugString() const;

    // ---- AimerUser ----
    // the path being followed, null when none runs
    const Path* GetFollowedPath() const override;

    bool GetAimPosition(Vector3f& position) override;
    void OnTarget() override {}

    // ---- requests: true while a path is pending or in progress ----
    bool Goto(FollowPathUser* user, const DestinationVector& destinations, Client::MoveMode mode,
              bool skipLastPt, bool final);
    bool Goto(FollowPathUser* user, Client::MoveMode mode = Client::Run, bool skipLastPt = false);
    bool Goto(FollowPathUser* user, const Vector3f& position, float radius = 32.f,
              Client::MoveMode mode = Client::Run, bool skipLastPt = false);
    bool Goto(FollowPathUser* user, const std::vector<Vector3f>& positions, float radius = 32.f,
              Client::MoveMode mode = Client::Run, bool skipLastPt = false);
    bool Goto(FollowPathUser* user, const std::vector<MapGoalPtr>& goals,
              Client::MoveMode mode = Client::Run, bool skipLastPt = false);
    bool Goto(FollowPathUser* user, const Path& path, Client::MoveMode mode = Client::Run);
    bool GotoRandomPt(FollowPathUser* user, Client::MoveMode mode = Client::Run);
    void Stop(bool clearUser = false);
    void ClearUser() { m_Query.m_User = nullptr; }
    void SaveQuery() { m_SavedQuery = m_Query; }
    void RestoreQuery() { m_Query = m_SavedQuery; }
    void CancelPathThrough();
    // a path-through state is looked for under the bot's low-level state
    State* FindPathThroughState(uint32_t nameHash) const;
    bool QueryPath(Path& path, const DestinationVector& destinations, bool skipLastPt = false,
                   int limit = 0);
    bool Repath();
    bool IsMoving() const;
    const Path& GetCurrentPath() const { return m_CurrentPath; }
    const Vector3f& GetPtOnPath() const { return m_PtOnPath; }
    const Vector3f& GetLookAheadPt() const { return m_LookAheadPt; }
    PathStatus GetPathStatus() const { return m_PathStatus; }
    FollowPathUser* GetUser() const { return m_Query.m_User; }
    const Query& GetQuery() const { return m_Query; }
    uint32_t GetPassThroughState() const { return m_PassThroughState; }
    void NotifyUserSuccess();
    void NotifyUserFailed(FollowPathUser::FailType how);

    void ResetVkrDoor();
    void ResetVkrDoorQueue();
    void ResetVkrCentreApproach();
    void ResetVkrStandingJump();
    void ResetVkrFreeClimb();
    void ResetVkrDropTrafficLease();
    void ResetVkrOrdinaryLadderContact() { m_VkrOrdinaryLadderStart = 0; }
    // debugging: while the door crossed last is watched, its entity is looked
    // up once per game time step
    void TraceDoorMotion();

    // ---- door facts, exposed for the game's and the tests' use ----
    // the integer answer of the game to a named fact of an entity, -1 when none
    static int VkrDoorStat(GameEntity entity, const char* name);
    // true when a living human team mate stands in the doorway
    bool VkrDoorHumanTraffic(Client* bot, const Vector3f& entry, const Vector3f& exit) const;
    int VkrDoorPointSweep(Client* bot, const Path::VkrDoorRecipe& recipe,
                          const Path::PathPoint& point) const;

    int GetDoorPhase() const { return m_VkrDoorPhase; }
    // the raw waypoint position of a path point
    static Vector3f RawWpPos(const Path::PathPoint& point);

  private:
    void BodyOfStop();
    void StopInPlace();
    void WriteFailedPath(FollowPathUser::FailType how);
    void PrintPathNotFound() const;
    void AppendDestination(const Destination& destination);
    void DynamicPathUpdated(const Event_DynamicPathsChanged& change);
    Aimer* GetAimer() const;
    class SteeringSystem* GetSteering() const;
    void SteerTo(const Vector3f& point, float radius, Client::MoveMode mode, bool use3d,
                 float inputScale);
    bool Validated() const;

    // doors
    int UpdateVkrDoorQueue(const Path::PathPoint& point);
    int UpdateVkrDoor(const Path::PathPoint& point);
    int StartLocalDoor(const Path::PathPoint& point);
    int VkrDoorPhaseLogic(const Path::PathPoint& point);
    int VkrDoorUse(const Path::PathPoint& point, GameEntity door, int state);
    int VkrDoorCross(const Path::PathPoint& point, GameEntity door, int state);
    int VkrDoorBackToUse();
    bool VkrDoorRoute(int fromNavId, int toNavId, int phase);
    int VkrDoorSpeed() const;
    void AimAtDoor();
    bool AtDoorPoint(const Path::PathPoint& point) const;
    void WalkToDoorPoint(const Path::PathPoint& point);

    // ladders, drops and jumps
    bool WaitForVkrGround(const Path::PathPoint& point);
    int UpdateVkrOrdinaryLadderContact(const Path::PathPoint& point);
    bool MaintainVkrDropTrafficLease(const Path::PathPoint& point);
    bool CheckForMover(const Vector3f& position);
    void CheckForLowJumps(const Vector3f& destination);
    void CheckForGapJumps(const Vector3f& destination);
    bool IsGrounded() const;
    int UpdateVkrDropTraffic(const Path::PathPoint& point);
    bool SegmentFailed(FollowPathFrame& f);
    bool AscentExitRule(FollowPathFrame& f);
    bool DropLandingRule(FollowPathFrame& f);
    bool DropLaunchRule(FollowPathFrame& f);
    bool FreeClimbRule(FollowPathFrame& f);
    bool StandingJumpRule(FollowPathFrame& f);
    void AscentRules(FollowPathFrame& f);
    void MeasureFrame(FollowPathFrame& f) const;
    bool TryVkrReentry(const Path::PathPoint& blocked);
    void ReplenishVkrReentryBudget(const Path::PathPoint& reached);
    bool IsDestinationVolume(const Path::PathPoint& point, bool last) const;
    // 1 steering set, 0 nothing to do, -1 failed, 2 the update returns busy,
    // 3 the update returns as while waiting for ground
    int CentreApproach(FollowPathFrame& f);
    State::StateStatus FailPath();
    bool IsSupported(const Path::PathPoint& point) const;

    Query m_Query;
    Query m_SavedQuery;
    Path m_CurrentPath;
    PathStatus m_PathStatus = PathFinished;
    Vector3f m_PtOnPath = Vector3f::ZERO;
    Vector3f m_LookAheadPt = Vector3f::ZERO;

    int32_t m_VkrCentreNavId = 0;
    int32_t m_VkrCentreNextId = 0;
    int32_t m_VkrCentreAttempts = 0;
    int32_t m_VkrCentreStart = 0;
    int32_t m_VkrCentreStillSince = 0;
    int32_t m_VkrCentreLastProgress = 0;
    float m_VkrCentreBestDistance = 0.f;

    int32_t m_VkrReentryAttempts = 0;
    bool m_VkrReentryPlanning = false;
    bool m_VkrReentryPendingProgress = false;
    Vector3f m_VkrReentryPosition = Vector3f::ZERO;
    Vector3f m_VkrReentryBudgetPosition = Vector3f::ZERO;
    Vector3f m_VkrReentryDestination = Vector3f::ZERO;
    float m_VkrReentryBestRemaining = -1.f;
    int32_t m_VkrReentryCheckpointId = 0;

    bool m_VkrAirWaitActive = false;
    int32_t m_VkrAirWaitStart = 0;
    int32_t m_VkrOrdinaryLadderStart = 0;
    int32_t m_VkrExitStartTime = 0;
    int32_t m_VkrExitNavId = 0;
    int32_t m_VkrDropStartTime = 0;
    int32_t m_VkrDropNavId = 0;
    int32_t m_VkrDropLaunchNavId = 0;
    int32_t m_VkrDropSettleStart = 0;
    int32_t m_VkrDropStableSince = 0;
    int32_t m_VkrDropTrafficStart = 0;
    int32_t m_VkrDropTrafficLast = 0;
    int32_t m_VkrDropTrafficCredit = 0;
    int32_t m_VkrDropTrafficNavId = 0;
    bool m_VkrDropTrafficContact = false;
    Vector3f m_VkrDropTrafficPosition = Vector3f::ZERO;
    int32_t m_VkrStandNavId = 0;
    int32_t m_VkrStandPhase = 0;
    int32_t m_VkrStandStart = 0;
    int32_t m_VkrStandStable = 0;
    int32_t m_VkrStandAttempt = 0;
    int32_t m_VkrFreeNavId = 0;
    int32_t m_VkrFreePhase = 0;
    int32_t m_VkrFreeStart = 0;

    Path m_VkrDoorSavedPath;
    Path::PathPoint m_VkrDoorEntry;
    Path::PathPoint m_VkrDoorExit;
    Path::PathPoint m_VkrDoorUse;
    int32_t m_VkrDoorPhase = 0;
    int32_t m_VkrDoorCycles = 0;
    int32_t m_VkrDoorWaitState = -1;
    bool m_VkrDoorPassageLogged = false;
    int32_t m_VkrDoorStart = 0;
    int32_t m_VkrDoorPhaseStart = 0;
    int32_t m_VkrDoorPulse = 0;
    int32_t m_VkrDoorEgressStart = 0;
    int32_t m_VkrDoorSweepWaitUntil = 0;
    int32_t m_VkrDoorTraceEntity = -1;
    int32_t m_VkrDoorTraceUntil = 0;
    int32_t m_VkrDoorTraceTime = 0;
    int32_t m_VkrDoorBypassCount = 0;
    int32_t m_VkrDoorSweepNavId = -1;
    int32_t m_VkrDoorSweepResult = -1;
    int32_t m_VkrDoorQueueBot = -1;
    int32_t m_VkrDoorQueueStart = 0;
    int32_t m_VkrDoorQueueWait = 0;
    int32_t m_VkrDoorQueueBlocked = 0;

    int32_t m_LadderDirection = 0;
    int32_t m_JumpTime = 0;
    int32_t m_LastStuckTime = 0;
    bool m_IgnorePathNotFound = false;
    uint32_t m_PassThroughState = 0;
    int32_t m_PathThroughPtIndex = -1;
    float m_RayDistance = -1.f;
};
} // namespace AiState
