// Turns the bot's target point into its move vector each frame.
#pragma once

#include "Client.h"
#include "FollowedPathSource.h"
#include "SensoryMemory.h"
#include "StateMachine.h"
#include "Utils.h"

#include <vector>

class Path;

namespace AiState
{
// A request, shared by all bots, that the bot make room for a human: its side
// step toward `direction` was blocked.
struct VkrTrafficPressure
{
    GameEntity bot;
    GameEntity human;
    Vector3f direction = Vector3f::ZERO;
    int until = 0;
    int depth = 0;
};
enum
{
    VkrTrafficSlots = 64
};
// indexed by the game id of the bot that is asked to move
extern VkrTrafficPressure vkrTrafficPressure[VkrTrafficSlots];
// game time of the last avoidance pass; -1 before the first
extern int vkrTrafficTime;

class SteeringSystem : public StateChild
{
  public:
    enum MoveType
    {
        Normal,
        Arrive
    };

    SteeringSystem();

    // the steering state of a bot's tree, or null
    static SteeringSystem* Of(Client* bot);

    bool SetTarget(const Vector3f& position, float radius = 32.f,
                   Client::MoveMode mode = Client::Run, bool use3d = false, float inputScale = 1.f);
    const Vector3f& GetTarget() const { return m_TargetVector; }
    float GetTargetRadius() const { return m_TargetRadius; }
    bool InTargetRadius() const { return m_DistanceToTarget <= m_TargetRadius; }
    Vector3f GetMoveVector(MoveType type = Normal) const;
    void SetNoAvoidTime(int ms);
    void SetEnableMovement(bool enable) { m_bMoveEnabled = enable; }
    float GetInputScale() const { return m_InputScale; }
    Client::MoveMode GetMoveMode() const { return m_MoveMode; }

    void Enter() override;
    StateStatus Update(float dt) override;
    void RenderDebug() override;

    GameEntity GetAvoidEntity() const { return m_AvoidEntity; }
    int GetAvoidSide() const { return m_AvoidSide; }

  private:
    struct AvoidCandidate;
    enum AllyScan
    {
        NoAlly,
        AllyFound,
        NoHull
    };
    void UpdateSteering();
    void AvoidAllies();
    bool AvoidanceAllowed() const;
    bool PathPointsAllowAvoidance() const;
    void ClearOwnPressure();
    const VkrTrafficPressure* ValidPressure(const obPlayerInfo& players);
    AllyScan FindAllyInTheWay(const obPlayerInfo& players, AvoidCandidate& winner);
    bool SafeAvoidStep(const Vector3f& destination, GameEntity human, int depth);
    void PressBlocker(GameEntity blocker, GameEntity human, const Vector3f& destination, int depth);

    Vector3f m_TargetVector = Vector3f::ZERO;
    float m_TargetRadius = 32.f;
    float m_InputScale = 1.f;
    Client::MoveMode m_MoveMode = Client::Run;
    float m_DistanceToTarget = 0.f;
    Vector3f m_MoveVec = Vector3f::ZERO;
    int m_NoAvoidTime = 0;
    MoveType m_MoveType = Normal;
    bool m_bMoveEnabled = true;
    bool m_TargetVector3d = false;
    // kept for obstacles and nearby players; nothing fills them
    MemoryRecords m_Obstacles;
    std::vector<GameEntity> m_NearbyPlayers;
    GameEntity m_AvoidEntity;
    int m_AvoidSide = 1;
    int m_AvoidUntil = 0;
    Vector3f m_AvoidDirection = Vector3f::ZERO;
};
} // namespace AiState

// the steering target a bot's MoveTo asks for
void SetSteeringTarget(State* steering, const Vector3f& point, float radius, int moveMode);
