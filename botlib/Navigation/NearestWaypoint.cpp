// The nearest-waypoint lookup: the plain scan over the list, and the rule of
// the searches (nearest open waypoint with links, the team's own, the
// earliest in list order among equally near ones) on a grid of cells over
// the compact copy. Both give the same waypoint: the grid only skips cells
// that cannot hold one as near.
#include "PathPlannerWaypoint.h"

#include "PlannerShared.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace PlannerShared;

bool PathPlannerWaypoint::PassesTeam(const Waypoint* wp, NavFlags team) const
{
    return !wp->IsFlagOn(F_NAV_TEAMONLY) || team == 0 || (wp->GetNavigationFlags() & team) != 0;
}

Waypoint* PathPlannerWaypoint::_GetClosestWaypoint(const Vector3f& pos, NavFlags team, int options,
                                                   int* index) const
{
    Waypoint* best = nullptr;
    float bestSq = std::numeric_limits<float>::max();
    for (size_t i = 0; i < m_WaypointList.size(); ++i)
    {
        Waypoint* wp = m_WaypointList[i];
        const float dx = wp->GetPosition().X() - pos.X();
        if (dx * dx >= bestSq)
            continue;
        if (!(options & NOFILTER) && wp->IsFlagOn(F_NAV_CLOSED))
            continue;
        if ((options & SKIP_NO_CONNECTIONS) && wp->GetConnections().empty())
            continue;
        if (!PassesTeam(wp, team))
            continue;
        const float d = (wp->GetPosition() - pos).SquaredLength();
        if (d < bestSq)
        {
            bestSq = d;
            best = wp;
            if (index)
                *index = static_cast<int>(i);
        }
    }
    return best;
}

namespace
{
// the cell of a coordinate along one axis: never lower for a greater
// coordinate (each step rounds monotonically), so a node in a cell past the
// query's lies past the query on that axis
int CellOf(float v, float min, float scale, int count)
{
    const float f = (v - min) * scale;
    if (!(f > 0.f))
        return 0;
    if (f >= float(count - 1))
        return count - 1;
    return static_cast<int>(f);
}

// the least squared difference on one axis between the coordinate and a
// node of the given cell or of any cell farther from the coordinate's own
// (low: the least coordinate from that cell on, high: the greatest up to
// it), as the squared length rounds it: a float difference and square never
// exceed those of a coordinate farther off
float AxisGap(int cell, int own, int count, float v, const std::vector<float>& low,
              const std::vector<float>& high)
{
    if (cell < 0 || cell >= count)
        return std::numeric_limits<float>::infinity();
    if (cell == own)
        return 0.f;
    const float d = cell > own ? low[size_t(cell)] - v : v - high[size_t(cell)];
    return d * d;
}
} // namespace

// about two waypoints a cell over the copy's extent in x and y
void PathPlannerWaypoint::BuildNearestCells()
{
    GraphSummary& g = m_GraphSummary;
    GraphSummary::Cells& c = g.cells;
    const size_t n = g.nodes.size();
    float minX = 0.f, maxX = 0.f, minY = 0.f, maxY = 0.f;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& p = g.nodes[i].position;
        minX = i ? std::min(minX, p.X()) : p.X(), maxX = i ? std::max(maxX, p.X()) : p.X();
        minY = i ? std::min(minY, p.Y()) : p.Y(), maxY = i ? std::max(maxY, p.Y()) : p.Y();
    }
    c.minX = minX, c.minY = minY;
    c.columns = c.rows = 1;
    c.scaleX = c.scaleY = 0.f;
    const double spanX = double(maxX) - minX, spanY = double(maxY) - minY;
    const double cells = std::max(1.0, double(n) / 2.0);
    const double side = spanX > 0.0 && spanY > 0.0 ? std::sqrt(spanX * spanY / cells)
                                                   : std::max(spanX, spanY) / cells;
    if (g.usable && side > 0.0)
    {
        c.columns = static_cast<int>(std::min(spanX / side + 1.0, 2.0 * cells + 1.0));
        c.rows = static_cast<int>(std::min(spanY / side + 1.0, 2.0 * cells + 1.0));
        if (spanX > 0.0)
            c.scaleX = float(double(c.columns) / spanX);
        if (spanY > 0.0)
            c.scaleY = float(double(c.rows) / spanY);
    }
    const size_t count = size_t(c.columns) * size_t(c.rows);
    std::vector<uint32_t> cellOf(n);
    c.start.assign(count + 1, 0);
    const float inf = std::numeric_limits<float>::infinity();
    c.columnLow.assign(size_t(c.columns), inf);
    c.columnHigh.assign(size_t(c.columns), -inf);
    c.rowLow.assign(size_t(c.rows), inf);
    c.rowHigh.assign(size_t(c.rows), -inf);
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& p = g.nodes[i].position;
        const int col = CellOf(p.X(), c.minX, c.scaleX, c.columns);
        const int row = CellOf(p.Y(), c.minY, c.scaleY, c.rows);
        cellOf[i] = static_cast<uint32_t>(row * c.columns + col);
        ++c.start[cellOf[i] + 1];
        c.columnLow[size_t(col)] = std::min(c.columnLow[size_t(col)], p.X());
        c.columnHigh[size_t(col)] = std::max(c.columnHigh[size_t(col)], p.X());
        c.rowLow[size_t(row)] = std::min(c.rowLow[size_t(row)], p.Y());
        c.rowHigh[size_t(row)] = std::max(c.rowHigh[size_t(row)], p.Y());
    }
    for (size_t k = 1; k < c.columnHigh.size(); ++k)
        c.columnHigh[k] = std::max(c.columnHigh[k], c.columnHigh[k - 1]);
    for (size_t k = c.columnLow.size() - 1; k-- > 0;)
        c.columnLow[k] = std::min(c.columnLow[k], c.columnLow[k + 1]);
    for (size_t k = 1; k < c.rowHigh.size(); ++k)
        c.rowHigh[k] = std::max(c.rowHigh[k], c.rowHigh[k - 1]);
    for (size_t k = c.rowLow.size() - 1; k-- > 0;)
        c.rowLow[k] = std::min(c.rowLow[k], c.rowLow[k + 1]);
    for (size_t k = 0; k < count; ++k)
        c.start[k + 1] += c.start[k];
    c.nodes.resize(n);
    std::vector<uint32_t> fill(c.start.begin(), c.start.end() - 1);
    for (size_t i = 0; i < n; ++i)
        c.nodes[fill[cellOf[i]]++] = static_cast<uint32_t>(i);
}

// the waypoint as a candidate of the nearest-waypoint rule: kept when nearer,
// or as near and earlier in list order
inline bool PathPlannerWaypoint::NearestCandidate(size_t i, const Vector3f& pos, NavFlags team,
                                                  size_t& best, float& bestSq) const
{
    const std::vector<SearchNode>& nodes = m_GraphSummary.nodes;
    const SearchNode& node = nodes[i];
    if ((node.flags & F_NAV_CLOSED) || node.firstLink == node.endLink)
        return false;
    if ((node.flags & F_NAV_TEAMONLY) && team != 0 && (node.flags & team) == 0)
        return false;
    const float d = (node.position - pos).SquaredLength();
    if (d < bestSq || (d == bestSq && best < nodes.size() && i < best))
    {
        bestSq = d;
        best = i;
        return true;
    }
    return false;
}

// the nearest-waypoint rule of the searches (SKIP_NO_CONNECTIONS), run on
// the copy of the graph while it is usable: cell rings outwards from the
// position's cell, until a ring's least possible squared distance (on x or
// on y alone) passes the best one; a cell that cannot hold one as near is
// skipped. A squared length is at least each of its rounded terms.
Waypoint* PathPlannerWaypoint::NearestForSearch(const Vector3f& pos, NavFlags team)
{
    RefreshGraphSummary();
    if (!m_GraphSummary.usable)
        return _GetClosestWaypoint(pos, team, SKIP_NO_CONNECTIONS);
    const std::vector<SearchNode>& nodes = m_GraphSummary.nodes;
    const GraphSummary::Cells& c = m_GraphSummary.cells;
    size_t best = nodes.size();
    float bestSq = std::numeric_limits<float>::max();
    bool moderate = true;
    for (int i = 0; i < 3; ++i)
        moderate = moderate && std::fabs(pos[i]) <= kModerateCoordinate;
    if (!moderate) // every waypoint, by the same rule
    {
        for (size_t i = 0; i < nodes.size(); ++i)
            NearestCandidate(i, pos, team, best, bestSq);
        return best < nodes.size() ? m_WaypointList[best] : nullptr;
    }
    const int col = CellOf(pos.X(), c.minX, c.scaleX, c.columns);
    const int row = CellOf(pos.Y(), c.minY, c.scaleY, c.rows);
    const auto gapX = [&](int at)
    { return AxisGap(at, col, c.columns, pos.X(), c.columnLow, c.columnHigh); };
    const auto gapY = [&](int at)
    { return AxisGap(at, row, c.rows, pos.Y(), c.rowLow, c.rowHigh); };
    const auto visit = [&](int x, int y)
    {
        if (x < 0 || x >= c.columns || y < 0 || y >= c.rows || gapX(x) > bestSq || gapY(y) > bestSq)
            return;
        const size_t cell = size_t(y) * size_t(c.columns) + size_t(x);
        for (uint32_t k = c.start[cell]; k < c.start[cell + 1]; ++k)
            NearestCandidate(c.nodes[k], pos, team, best, bestSq);
    };
    for (int r = 0;; ++r)
    {
        const float least = std::min(std::min(gapX(col - r), gapX(col + r)),
                                     std::min(gapY(row - r), gapY(row + r)));
        if (least > bestSq)
            break; // every ring from here on is farther
        if (r == 0)
        {
            visit(col, row);
            continue;
        }
        for (int x = std::max(col - r, 0); x <= std::min(col + r, c.columns - 1); ++x)
            visit(x, row - r), visit(x, row + r);
        for (int y = std::max(row - r + 1, 0); y <= std::min(row + r - 1, c.rows - 1); ++y)
            visit(col - r, y), visit(col + r, y);
    }
    return best < nodes.size() ? m_WaypointList[best] : nullptr;
}
