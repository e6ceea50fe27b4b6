// The fixed-capacity list of points a bot walks, with the marks path
// following needs, and the door recipe read from waypoint properties.
#pragma once

#include "NavTypes.h"

class Path
{
  public:
    enum
    {
        MAX_PATH_PTS = 512
    };

    // The defaults fail Valid(), so a point without a door recipe is told apart by that call.
    // Valid() does not look at the mark or the aim.
    struct VkrDoorRecipe
    {
        int entity = -1;
        int useEntity = -1;
        int target = 0;
        int mode = 0;
        int team = 0;
        int role = 0;
        int model = 0;
        int useModel = 0;
        int useNav = 0;
        int entry = 0;
        bool marked = false;
        Vector3f aim = Vector3f(0.f, 0.f, 0.f);

        bool Valid() const;
        bool SameDoor(const VkrDoorRecipe& other) const;
    };
    enum
    {
        DOOR_MODE_DIRECT = 1,
        DOOR_MODE_BUTTON = 2,
        DOOR_MODE_LOCAL = 3,
        DOOR_ROLE_USE = 1,
        DOOR_ROLE_ENTRY = 2,
        DOOR_ROLE_EXIT = 3,
    };

    // AddPt() sets the position and radius and leaves everything else at these defaults; the
    // caller fills in the rest through the returned reference.
    struct PathPoint
    {
        Vector3f m_Pt = Vector3f(0.f, 0.f, 0.f);
        float m_Radius = 0.f;
        NavFlags m_NavFlags = 0;
        int m_NavId = 0;
        uint32_t m_OnPathThrough = 0;
        uint32_t m_OnPathThroughParam = 0;
        bool m_VkrAscentRelease = false;
        bool m_VkrAscentAlignment = false;
        bool m_VkrWalkDrop = false;
        bool m_VkrStandJump = false;
        bool m_VkrFreeClimb = false;
        bool m_IsPlayerOrigin = false;
        bool m_VkrDestinationVolume = false;
        VkrDoorRecipe m_VkrDoor;
    };
    struct PathLink
    {
        // Length of the route from its first point up to this one, not the length of a single
        // segment.
        float m_Distance = 0.f;
    };

    Path();
    void Clear();
    PathPoint& AddPt(const Vector3f& pt, float radius);
    bool NextPt();
    void RemoveLastPt();

    bool GetCurrentPt(PathPoint& out) const;
    bool GetNextPt(PathPoint& out) const;
    bool GetPreviousPt(PathPoint& out) const;
    bool GetFirstPt(PathPoint& out) const;
    bool GetLastPt(PathPoint& out) const;
    bool GetPt(int index, PathPoint& out) const;
    float GetTotalLength() const;
    int GetNumPts() const { return m_NumPts; }
    int GetCurrentPtIndex() const { return m_CurrentPt; }
    // The index is stored unchecked; callers keep it between 0 and GetNumPts() - 1.
    void SetCurrentPtIndex(int index) { m_CurrentPt = index; }

    // With no look-ahead distance, outLookAhead receives the queried position, not the nearest
    // point; on a path of one point it receives that point.
    Vector3f FindNearestPtOnPath(const Vector3f& position, Vector3f* outLookAhead = nullptr,
                                 float lookAhead = 0.f) const;

  private:
    // Held inside the object, so copying a Path copies all 512 slots, however few are in use.
    PathPoint m_Pts[MAX_PATH_PTS];
    PathLink m_Links[MAX_PATH_PTS];
    int m_CurrentPt;
    int m_NumPts;
};
