// A second route search over the node graph, kept beside the best-first
// search: a binary heap on a randomised cost, with bounded sifts and steps.
#include "g_bot_nodes.h"
#include "g_local.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// Finds a route between two nodes by growing a search tree from the start, taking the open node
// with the lowest priority from a binary heap at each step. VKR_CreatePathAStar resets the one
// shared search record, then loops over HeapPop and Expand until the goal is popped; BuildRoute
// then walks the parents back. Priorities carry random factors, so the same pair of nodes can give
// different routes. The record is static, so one search must end before another begins.
const int kAStarMaxSift = 10;
// Steps count every pop, stale entries included, while expansions count only nodes newly closed.
const int kAStarMaxSteps = 5000;
const int kAStarMaxExpansions = 999;

enum
{
    kListNone = 0,
    kListOpen = 1,
    kListClosed = 2
};

typedef struct
{
    int16_t parent[VKR_MAX_NODES];
    // One of the kList values; an open node may still have several heap entries.
    int8_t list[VKR_MAX_NODES];
    int priority[VKR_MAX_NODES];
    // Path length from the start, without the random factors.
    float cost[VKR_MAX_NODES];
    int16_t heap[VKR_MAX_NODES];
    int heapSize;
} aStarSearch_t;

aStarSearch_t aStar;

bool HeapBefore(int a, int b)
{
    return aStar.priority[aStar.heap[a]] < aStar.priority[aStar.heap[b]];
}

void HeapSwap(int a, int b)
{
    const int16_t t = aStar.heap[a];
    aStar.heap[a] = aStar.heap[b];
    aStar.heap[b] = t;
}

// A node whose cost improves is pushed again rather than moved, so the heap can hold duplicates;
// the search drops the later ones once the node is closed. False means the heap is full.
bool HeapPush(int node)
{
    if (aStar.heapSize >= VKR_MAX_NODES)
    {
        return false;
    }
    int at = aStar.heapSize++;
    aStar.heap[at] = (int16_t)node;
    for (int sift = 0; sift < kAStarMaxSift && at > 0; sift++)
    {
        const int up = (at - 1) / 2;
        if (!HeapBefore(at, up))
        {
            break;
        }
        HeapSwap(at, up);
        at = up;
    }
    return true;
}

int HeapPop(void)
{
    const int top = aStar.heap[0];
    aStar.heap[0] = aStar.heap[--aStar.heapSize];
    int at = 0;
    for (int sift = 0; sift < kAStarMaxSift; sift++)
    {
        const int left = 2 * at + 1, right = left + 1;
        int best = at;
        if (left < aStar.heapSize && HeapBefore(left, best))
        {
            best = left;
        }
        if (right < aStar.heapSize && HeapBefore(right, best))
        {
            best = right;
        }
        if (best == at)
        {
            break;
        }
        HeapSwap(at, best);
        at = best;
    }
    return top;
}

bool LinkUsable(const vkrNodeLink_t* link, int closed)
{
    const int t = link->target;
    return t >= 0 && t < VKR_MAX_NODES && !(link->flags & LF_BLOCKED) && vkrNodes[t].flags != -1 &&
           !(vkrNodes[t].flags & closed);
}

// Fills route from the goal back to the start: a path 4, 7, 9 with goal 9 gives 9, 7, 4 and a
// count of 3. On -1 route may be partly written.
int BuildRoute(int start, int goal, short* route)
{
    int count = 0;
    for (int n = goal; n != -1; n = aStar.parent[n])
    {
        if (count >= VKR_ASTAR_MAX_ROUTE)
        {
            return -1;
        }
        route[count++] = (short)n;
        if (n == start)
        {
            return count;
        }
    }
    return -1;
}

void Expand(int current, int goal, int closed)
{
    const vkrNode_t* node = &vkrNodes[current];
    for (int l = 0; l < node->numLinks && l < VKR_MAX_NODE_LINKS; l++)
    {
        const vkrNodeLink_t* link = &node->links[l];
        if (!LinkUsable(link, closed))
        {
            continue;
        }
        const int t = link->target;
        if (aStar.list[t] == kListClosed)
        {
            continue;
        }
        const float g = aStar.cost[current] + Distance(node->origin, vkrNodes[t].origin);
        // An open node is taken again only for a strictly shorter path, tested before VKR_GetFCost
        // overwrites its cost.
        if (aStar.list[t] == kListOpen && g >= aStar.cost[t])
        {
            continue;
        }
        aStar.parent[t] = (int16_t)current;
        aStar.priority[t] = VKR_GetFCost(goal, t, current, aStar.cost);
        aStar.list[t] = kListOpen;
        if (!HeapPush(t))
        {
            return;
        }
    }
}
} // namespace

int VKR_GetFCost(int goal, int node, int parent, float* costs)
{
    const float g = parent < 0
                        ? 0.0f
                        : costs[parent] + Distance(vkrNodes[parent].origin, vkrNodes[node].origin);
    costs[node] = g;
    // If both draws return 0.5, a path of 100 with 200 still to go gives 300.
    const double f =
        g * (VKR_BotRandom() + 0.5) +
        (VKR_BotRandom() + 0.5) * Distance(vkrNodes[node].origin, vkrNodes[goal].origin);
    // Such a value does not fit an int, so the node gets INT_MIN and sorts first.
    if (!std::isfinite(f) || f >= 2147483648.0 || f < -2147483648.0)
    {
        return INT_MIN;
    }
    return (int)f;
}

int VKR_GetCost(void)
{
    return -1;
}

int VKR_CreatePathAStar(gentity_t* ent, int start, int goal, short* route)
{
    if (start == goal || start < 0 || goal < 0 || start >= VKR_MAX_NODES || goal >= VKR_MAX_NODES)
    {
        return -1;
    }
    for (int i = 0; i < VKR_MAX_NODES; i++)
    {
        aStar.parent[i] = -1;
        aStar.list[i] = kListNone;
        aStar.cost[i] = -1;
    }
    aStar.heapSize = 0;
    const int closed = VKR_ClosedNodeFlag(ent);
    aStar.priority[start] = VKR_GetFCost(goal, start, -1, aStar.cost);
    aStar.list[start] = kListOpen;
    HeapPush(start);
    int expansions = 0;
    for (int step = 0; step < kAStarMaxSteps && aStar.heapSize > 0; step++)
    {
        const int current = HeapPop();
        if (aStar.list[current] == kListClosed)
        {
            continue;
        }
        if (current == goal)
        {
            return BuildRoute(start, goal, route);
        }
        aStar.list[current] = kListClosed;
        // The 1000th closed node ends the search without being expanded.
        if (++expansions > kAStarMaxExpansions)
        {
            break;
        }
        Expand(current, goal, closed);
    }
    return -1;
}
