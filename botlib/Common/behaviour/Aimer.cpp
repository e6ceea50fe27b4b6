/*
 * Keeps a fixed table of aim requests and, on each Update, turns the bot by the strongest one. The
 * Add methods all go through FillRequest, which reuses the owner's slot or claims a free one;
 * false means the table was full and the request was dropped. Priority Zero marks a free slot, and
 * the constructor claims slot 0 as a fallback facing. A request keeps competing until its owner
 * releases it.
 */
#include "Aimer.h"

#include "Client.h"
#include "DebugServices.h"
#include "Geometry.h"
#include "SteeringSystem.h"

namespace AiState
{
Aimer::Aimer() : StateChild("Aimer")
{
    AimRequest& fallback = m_AimRequests[0];
    fallback.m_Priority = Priority::Min;
    fallback.m_Owner = GetNameHash();
    fallback.m_AimType = WorldFacing;
    fallback.m_AimVector = Vector3f(1.f, 0.f, 0.f);
}

Aimer::AimRequest* Aimer::FindAimRequest(uint32_t owner)
{
    // The whole table is searched for the owner first; taking a free slot that lies ahead of the
    // owner's would give one owner two requests.
    for (AimRequest& request : m_AimRequests)
        if (request.m_Owner == owner)
            return &request;
    for (AimRequest& request : m_AimRequests)
        if (request.m_Priority == Priority::Zero)
            return &request;
    return nullptr;
}

Aimer::AimRequest* Aimer::FillRequest(Priority::ePriority priority, uint32_t owner, AimType type)
{
    AimRequest* request = FindAimRequest(owner);
    if (!request)
        return nullptr;
    request->m_Priority = priority;
    request->m_Owner = owner;
    request->m_AimType = type;
    // Drops the user of an earlier callback request; AddAimRequest sets its own afterwards.
    // m_AimVector keeps its old value until a caller overwrites it.
    request->m_AimerUser = nullptr;
    return request;
}

bool Aimer::AddAimPositionRequest(Priority::ePriority priority, uint32_t owner,
                                  const Vector3f& position)
{
    AimRequest* request = FillRequest(priority, owner, WorldPosition);
    if (request)
        request->m_AimVector = position;
    return request != nullptr;
}

bool Aimer::AddAimFacingRequest(Priority::ePriority priority, uint32_t owner,
                                const Vector3f& direction)
{
    AimRequest* request = FillRequest(priority, owner, WorldFacing);
    if (request)
        request->m_AimVector = direction;
    return request != nullptr;
}

bool Aimer::AddAimMoveDirRequest(Priority::ePriority priority, uint32_t owner)
{
    return FillRequest(priority, owner, MoveDirection) != nullptr;
}

// The user is kept as a raw pointer and called from Update, so the request must be released before
// the user is destroyed.
bool Aimer::AddAimRequest(Priority::ePriority priority, AimerUser* user, uint32_t owner)
{
    AimRequest* request = FillRequest(priority, owner, UserCallback);
    if (request)
        request->m_AimerUser = user;
    return request != nullptr;
}

void Aimer::UpdateAimRequest(uint32_t owner, const Vector3f& vector)
{
    // Only the vector changes, and the request's type decides whether it is a point or a
    // direction; an owner without a slot is ignored.
    for (AimRequest& request : m_AimRequests)
        if (request.m_Owner == owner)
        {
            request.m_AimVector = vector;
            return;
        }
}

void Aimer::ReleaseAimRequest(uint32_t owner)
{
    for (AimRequest& request : m_AimRequests)
        if (request.m_Owner == owner)
        {
            request.Reset();
            return;
        }
}

Aimer::AimRequest* Aimer::GetHighestAimRequest(bool)
{
    // Starting from slot 0 makes the result non-null even when nothing outranks it; Update
    // dereferences it untested.
    AimRequest* best = &m_AimRequests[0];
    for (AimRequest& request : m_AimRequests)
        if (request.m_Priority > best->m_Priority)
            best = &request;
    return best;
}

int Aimer::GetAllRequests(AimRequest* requests, int maximum) const
{
    int count = 0;
    for (const AimRequest& request : m_AimRequests)
    {
        if (request.m_Priority == Priority::Zero)
            continue;
        requests[count++] = request;
        if (count >= maximum - 1)
            break;
    }
    return count;
}

std::string Aimer::GetDebugString() const
{
    return Utils::HashToString(m_BestAimOwner);
}

void Aimer::OnSpawn()
{
    StateChild::OnSpawn();
    // With no stronger request, the bot keeps the view it spawned with.
    if (GetClient())
        m_AimRequests[0].m_AimVector = GetClient()->GetFacingVector();
}

Vector3f Aimer::MoveDirectionPoint(const Vector3f& previous)
{
    static const uint32_t followerName = Utils::MakeHash32("FollowPath");
    Client* bot = GetClient();
    State* root = bot->GetStateRoot();
    State* follower = root ? root->FindStateRecurse(followerName) : nullptr;
    AimerUser* pathAim = dynamic_cast<AimerUser*>(follower);
    if (follower && follower->IsActive() && pathAim)
    {
        // The follower's return value is ignored: if it leaves the point untouched, the previous
        // aim stands.
        Vector3f point = previous;
        pathAim->GetAimPosition(point);
        return point;
    }
    SteeringSystem* steering = SteeringSystem::Of(bot);
    Vector3f point = steering ? steering->GetTarget() : previous;
    point.Z() = bot->GetEyePosition().Z();
    return point;
}

State::StateStatus Aimer::Update(float)
{
    AimRequest* best = GetHighestAimRequest(false);
    m_BestAimOwner = best->m_Owner;
    Client* bot = GetClient();
    if (!bot)
        return State_Busy;

    switch (best->m_AimType)
    {
    case WorldPosition:
        bot->TurnTowardPosition(best->m_AimVector);
        break;
    case WorldFacing:
        // A direction becomes a point by adding the eye: eye (10, 20, 60) and facing (1, 0, 0)
        // give (11, 20, 60).
        bot->TurnTowardPosition(bot->GetEyePosition() + best->m_AimVector);
        break;
    case MoveDirection:
        // Written back so that it serves as the previous aim on the next update.
        best->m_AimVector = MoveDirectionPoint(best->m_AimVector);
        bot->TurnTowardPosition(best->m_AimVector);
        break;
    case UserCallback:
        // OnTarget runs only if the user supplied a point and the turn toward it returned true.
        if (best->m_AimerUser && best->m_AimerUser->GetAimPosition(best->m_AimVector) &&
            bot->TurnTowardPosition(best->m_AimVector))
            best->m_AimerUser->OnTarget();
        break;
    }
    return State_Busy;
}

void Aimer::RenderDebug()
{
    Client* bot = GetClient();
    if (!bot)
        return;
    const AimRequest* best = GetHighestAimRequest(false);
    const Vector3f eye = bot->GetEyePosition();
    for (const AimRequest& request : m_AimRequests)
    {
        if (request.m_Priority <= Priority::Zero)
            continue;
        const Vector3f end = request.m_AimType == WorldFacing ? eye + bot->GetFacingVector() * 128.f
                                                              : request.m_AimVector;
        Utils::DrawLine(eye, end, &request == best ? COLOR::MAGENTA : COLOR::WHITE, 0.05f);
    }
}
} // namespace AiState
