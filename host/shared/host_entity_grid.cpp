#include "host_entity_grid.h"

#include <algorithm>

namespace
{
const float kGridLow = -(float)(HostEntityGrid::kSide << HostEntityGrid::kCellShift) / 2;

bool isNumber(float v)
{
    return v == v;
}
} // namespace

HostEntityGrid::HostEntityGrid() = default;

int HostEntityGrid::cellOf(float v)
{
    const float offset = v - kGridLow;
    if (!(offset >= 0))
        return 0;
    if (offset >= (float)(kSide << kCellShift))
        return kSide - 1;
    return (int)offset >> kCellShift;
}

// The cells between those of the two corners, whichever way round they lie: a box whose
// corners are swapped touches what spans the gap between them.
void HostEntityGrid::spanOf(const float* mins, const float* maxs, Span& span)
{
    const int ax = cellOf(mins[0]), bx = cellOf(maxs[0]);
    const int ay = cellOf(mins[1]), by = cellOf(maxs[1]);
    span.x0 = std::min(ax, bx);
    span.x1 = std::max(ax, bx);
    span.y0 = std::min(ay, by);
    span.y1 = std::max(ay, by);
    span.everywhere = false;
}

void HostEntityGrid::insert(int entityNum, const float* absmin, const float* absmax)
{
    if (entityNum < 0 || entityNum >= HOST_MAX_ENTITIES)
        return;
    Span span;
    spanOf(absmin, absmax, span);
    bool placeable = true;
    for (int i = 0; i < 3; i++)
        placeable = placeable && isNumber(absmin[i]) && isNumber(absmax[i]);
    span.everywhere =
        !placeable || (span.x1 - span.x0 + 1) * (span.y1 - span.y0 + 1) > kMaxEntityCells;
    for (int i = 0; i < 3; i++)
    {
        bounds_[entityNum][i] = absmin[i];
        bounds_[entityNum][3 + i] = absmax[i];
    }
    const Span& old = spans_[entityNum];
    if (filed_[entityNum] && old.everywhere == span.everywhere &&
        (span.everywhere ||
         (old.x0 == span.x0 && old.y0 == span.y0 && old.x1 == span.x1 && old.y1 == span.y1)))
        return;
    unfile(entityNum);
    filed_[entityNum] = true;
    spans_[entityNum] = span;
    if (span.everywhere)
    {
        everywhere_.push_back(entityNum);
        return;
    }
    for (int y = span.y0; y <= span.y1; y++)
        for (int x = span.x0; x <= span.x1; x++)
            cells_[y * kSide + x].push_back(entityNum);
}

void HostEntityGrid::unfile(int entityNum)
{
    if (!filed_[entityNum])
        return;
    filed_[entityNum] = false;
    auto drop = [entityNum](std::vector<int>& list)
    {
        auto it = std::find(list.begin(), list.end(), entityNum);
        if (it != list.end())
        {
            *it = list.back();
            list.pop_back();
        }
    };
    const Span& span = spans_[entityNum];
    if (span.everywhere)
    {
        drop(everywhere_);
        return;
    }
    for (int y = span.y0; y <= span.y1; y++)
        for (int x = span.x0; x <= span.x1; x++)
            drop(cells_[y * kSide + x]);
}

void HostEntityGrid::remove(int entityNum)
{
    if (entityNum >= 0 && entityNum < HOST_MAX_ENTITIES)
        unfile(entityNum);
}

void HostEntityGrid::clear()
{
    for (std::vector<int>& cell : cells_)
        cell.clear();
    everywhere_.clear();
    std::fill(std::begin(filed_), std::end(filed_), false);
}

bool HostEntityGrid::wide(const float* mins, const float* maxs) const
{
    for (int i = 0; i < 3; i++)
        if (!isNumber(mins[i]) || !isNumber(maxs[i]))
            return true;
    Span span;
    spanOf(mins, maxs, span);
    return (span.x1 - span.x0 + 1) * (span.y1 - span.y0 + 1) > kMaxQueryCells;
}

bool HostEntityGrid::touches(int entityNum, const float* mins, const float* maxs) const
{
    return entityNum >= 0 && entityNum < HOST_MAX_ENTITIES && filed_[entityNum] &&
           HostBoxesTouch(mins, maxs, bounds_[entityNum], bounds_[entityNum] + 3);
}

int HostEntityGrid::gather(const float* mins, const float* maxs, int* out) const
{
    std::fill(std::begin(met_), std::end(met_), 0);
    auto take = [&](int n)
    {
        uint64_t& word = met_[n / 64];
        const uint64_t bit = uint64_t(1) << (n % 64);
        if (!(word & bit) && HostBoxesTouch(mins, maxs, bounds_[n], bounds_[n] + 3))
            word |= bit;
    };
    for (int n : everywhere_)
        take(n);
    Span span;
    spanOf(mins, maxs, span);
    for (int y = span.y0; y <= span.y1; y++)
        for (int x = span.x0; x <= span.x1; x++)
            for (int n : cells_[y * kSide + x])
                take(n);
    int count = 0;
    for (int w = 0; w < HOST_MAX_ENTITIES / 64; w++)
        for (uint64_t bits = met_[w]; bits; bits &= bits - 1)
            out[count++] = w * 64 + __builtin_ctzll(bits);
    return count;
}
