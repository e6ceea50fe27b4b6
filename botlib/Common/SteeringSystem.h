// Turns the bot's target point into its move vector each frame.
#pragma once

#include "Client.h"
#include "StateMachine.h"
#include "Utils.h"

namespace AiState
{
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

  private:
    void UpdateSteering();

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
};
} // namespace AiState

// the steering target a bot's MoveTo asks for
void SetSteeringTarget(State* steering, const Vector3f& point, float radius, int moveMode);
