// The path follower's side of the steering: ally avoidance keeps still at
// special points of the path being followed.
#pragma once

class Path;

namespace AiState
{
class FollowedPathSource
{
  public:
    virtual ~FollowedPathSource() {}
    // the path in progress, or null
    virtual const Path* GetFollowedPath() const = 0;
};
} // namespace AiState
