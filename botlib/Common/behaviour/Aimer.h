// Arbitrates between the behaviours that want to point the bot's view: each
// owner holds one aim request, and the highest priority turns the bot.
#pragma once

#include "Priority.h"
#include "StateMachine.h"
#include "Utils.h"

#include <cstdint>

namespace AiState
{
// a behaviour that works out its aim point each frame
class AimerUser
{
  public:
    virtual ~AimerUser() = default;
    // false when there is nothing to aim at now
    virtual bool GetAimPosition(Vector3f& position) = 0;
    virtual void OnTarget() = 0;
};

class Aimer : public StateChild
{
  public:
    enum AimType
    {
        WorldPosition,
        WorldFacing,
        MoveDirection,
        UserCallback
    };
    enum
    {
        MaxAimRequests = 8
    };

    struct AimRequest
    {
        Priority::ePriority m_Priority = Priority::Zero;
        uint32_t m_Owner = 0;
        AimType m_AimType = WorldPosition;
        Vector3f m_AimVector = Vector3f::ZERO;
        AimerUser* m_AimerUser = nullptr;

        void Reset() { *this = AimRequest(); }
    };

    Aimer();

    bool AddAimPositionRequest(Priority::ePriority priority, uint32_t owner,
                               const Vector3f& position);
    bool AddAimFacingRequest(Priority::ePriority priority, uint32_t owner,
                             const Vector3f& direction);
    bool AddAimMoveDirRequest(Priority::ePriority priority, uint32_t owner);
    bool AddAimRequest(Priority::ePriority priority, AimerUser* user, uint32_t owner);
    void UpdateAimRequest(uint32_t owner, const Vector3f& vector);
    void ReleaseAimRequest(uint32_t owner);

    // the request that turns the bot: highest priority, lower slot on ties
    AimRequest* GetHighestAimRequest(bool clearOnTarget);
    // copies the held requests in slot order, at most maximum - 1 of them
    int GetAllRequests(AimRequest* requests, int maximum) const;
    uint32_t GetBestAimOwner() const { return m_BestAimOwner; }
    std::string GetDebugString() const;

    void OnSpawn() override;
    StateStatus Update(float dt) override;
    void RenderDebug() override;

  private:
    AimRequest* FindAimRequest(uint32_t owner);
    AimRequest* FillRequest(Priority::ePriority priority, uint32_t owner, AimType type);
    // where the bot is heading: the path follower's point, else the steering target
    Vector3f MoveDirectionPoint(const Vector3f& previous);

    AimRequest m_AimRequests[MaxAimRequests];
    uint32_t m_BestAimOwner = 0;
};
} // namespace AiState
