/*
 * Keeps the bounds of linked entities in two forms at once and answers which of them touch a box.
 * insert() files an entity in the grid cells it spans, or on everywhere_ when cells do not suit
 * it, and also in arrays sorted by entity number; remove() and clear() undo both, so the two forms
 * must stay in step. find() then chooses between scan(), which tests the sorted arrays in groups,
 * and gather(), which walks the cells under the box. Both write entity numbers in rising order, so
 * the caller cannot tell which one ran.
 */
#include "host_entity_grid.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace
{
// 128 cells of 128 units make a side of 16384 units, so the low edge lies at -8192.
const float kGridLow = -(float)(HostEntityGrid::kSide << HostEntityGrid::kCellShift) / 2;

// NaN is the one float value that does not equal itself.
bool isNumber(float v)
{
    return v == v;
}
} // namespace

HostEntityGrid::HostEntityGrid() = default;

int HostEntityGrid::cellOf(float v)
{
    const float offset = v - kGridLow;
    // Negated so that NaN, for which the comparison is false, lands in cell 0 too.
    if (!(offset >= 0))
        return 0;
    // The clamp has to come before the cast: converting a float beyond the int range is undefined.
    if (offset >= (float)(kSide << kCellShift))
        return kSide - 1;
    // At v = 0 the offset is 8192, which gives cell 64; at v = -1 it is 8191, cell 63.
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

// Safe to repeat for a filed entity: bounds are always refreshed, while the cell lists are touched
// only when the span changes. A number out of range is ignored.
void HostEntityGrid::insert(int entityNum, const float* absmin, const float* absmax)
{
    if (entityNum < 0 || entityNum >= HOST_MAX_ENTITIES)
        return;
    Span span;
    spanOf(absmin, absmax, span);
    bool placeable = true;
    for (int i = 0; i < 3; i++)
        placeable = placeable && isNumber(absmin[i]) && isNumber(absmax[i]);
    // A bound that is NaN touches any box but would be filed in cell 0 alone, so it goes on
    // everywhere_. So does a large entity: 0 to 500 on both axes covers cells 64 to 67, 4 x 4 =
    // 16, and stays in the cells; 0 to 512 reaches cell 68, 5 x 5 = 25, and does not.
    span.everywhere =
        !placeable || (span.x1 - span.x0 + 1) * (span.y1 - span.y0 + 1) > kMaxEntityCells;
    // Done before the early return below: an entity that moves within its cells keeps its span but
    // still needs its new bounds in both stores.
    for (int i = 0; i < 3; i++)
    {
        bounds_[entityNum][i] = absmin[i];
        bounds_[entityNum][3 + i] = absmax[i];
    }
    placeInOrder(entityNum, absmin, absmax);
    const Span& old = spans_[entityNum];
    if (filed_[entityNum] && old.everywhere == span.everywhere &&
        (span.everywhere ||
         (old.x0 == span.x0 && old.y0 == span.y0 && old.x1 == span.x1 && old.y1 == span.y1)))
        return;
    // unfile() finds the lists to clean through the old span, so it must run before spans_ is
    // overwritten.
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

// Keeps order_ sorted and free of duplicates, with orderMin_ and orderMax_ at the same index. A
// known entity only gets new bounds; a new one opens a gap first.
void HostEntityGrid::placeInOrder(int entityNum, const float* absmin, const float* absmax)
{
    const int at = (int)(std::lower_bound(order_, order_ + orderCount_, entityNum) - order_);
    if (at == orderCount_ || order_[at] != entityNum)
    {
        // With 2, 5 and 9 filed, entity 7 finds at = 2, so one element moves up. The bounds arrays
        // must shift by the same amount or they would belong to other entities.
        const size_t moved = (size_t)(orderCount_ - at);
        std::memmove(order_ + at + 1, order_ + at, moved * sizeof(int));
        for (int i = 0; i < 3; i++)
        {
            std::memmove(orderMin_[i] + at + 1, orderMin_[i] + at, moved * sizeof(float));
            std::memmove(orderMax_[i] + at + 1, orderMax_[i] + at, moved * sizeof(float));
        }
        order_[at] = entityNum;
        orderCount_++;
    }
    for (int i = 0; i < 3; i++)
    {
        orderMin_[i][at] = absmin[i];
        orderMax_[i][at] = absmax[i];
    }
}

void HostEntityGrid::dropFromOrder(int entityNum)
{
    const int at = (int)(std::lower_bound(order_, order_ + orderCount_, entityNum) - order_);
    if (at == orderCount_ || order_[at] != entityNum)
        return;
    // The elements after the dropped one close the gap; for the last element this is 0 and nothing
    // moves.
    const size_t moved = (size_t)(orderCount_ - at - 1);
    std::memmove(order_ + at, order_ + at + 1, moved * sizeof(int));
    for (int i = 0; i < 3; i++)
    {
        std::memmove(orderMin_[i] + at, orderMin_[i] + at + 1, moved * sizeof(float));
        std::memmove(orderMax_[i] + at, orderMax_[i] + at + 1, moved * sizeof(float));
    }
    orderCount_--;
}

// Takes the entity off the cell lists or everywhere_, but leaves it in the sorted arrays, since
// insert() calls this for a mere change of cells.
void HostEntityGrid::unfile(int entityNum)
{
    if (!filed_[entityNum])
        return;
    filed_[entityNum] = false;
    auto drop = [entityNum](std::vector<int>& list)
    {
        // The last element fills the hole, which changes the list's order. That is harmless
        // because gather() sorts its result through met_.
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
    if (entityNum < 0 || entityNum >= HOST_MAX_ENTITIES)
        return;
    unfile(entityNum);
    dropFromOrder(entityNum);
}

// spans_ and bounds_ keep old values; with filed_ false, neither insert() nor touches() goes by
// them.
void HostEntityGrid::clear()
{
    for (std::vector<int>& cell : cells_)
        cell.clear();
    everywhere_.clear();
    std::fill(std::begin(filed_), std::end(filed_), false);
    orderCount_ = 0;
}

// A box of 6 x 8 cells is at the limit of 48 and not wide; 7 x 7 = 49 is.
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
    // filed_ is checked because bounds_ still holds the last bounds of a removed entity.
    return entityNum >= 0 && entityNum < HOST_MAX_ENTITIES && filed_[entityNum] &&
           HostBoxesTouch(mins, maxs, bounds_[entityNum], bounds_[entityNum] + 3);
}

// Needs a box for which wide() is false: a NaN coordinate would visit only cells reached from cell
// 0. met_ is shared scratch space, so two queries must not run at the same time on one grid.
int HostEntityGrid::gather(const float* mins, const float* maxs, int* out) const
{
    std::fill(std::begin(met_), std::end(met_), 0);
    auto take = [&](int n)
    {
        // An entity listed in several cells sets one bit: number 70 is bit 6 of word 1.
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
    // Reading the lowest bit first and clearing it with bits - 1 gives rising numbers. The word
    // count relies on HOST_MAX_ENTITIES being a multiple of 64.
    for (int w = 0; w < HOST_MAX_ENTITIES / 64; w++)
        for (uint64_t bits = met_[w]; bits; bits &= bits - 1)
            out[count++] = w * 64 + __builtin_ctzll(bits);
    return count;
}

int HostEntityGrid::find(const float* mins, const float* maxs, int* out) const
{
    // as measured: sixteen groups of four entities tested cost about as much as a cell walked
    // and the met entities read out
    if (orderCount_ <= 64 * 3 || wide(mins, maxs))
        return scan(mins, maxs, out);
    Span span;
    spanOf(mins, maxs, span);
    const int cells = (span.x1 - span.x0 + 1) * (span.y1 - span.y0 + 1);
    // The first test above is this one for the smallest box, 64 * (1 + 2) = 192, made before any
    // span is worked out. A box over 2 x 2 cells goes to gather() only from 385 filed entities on.
    if (orderCount_ <= 64 * (cells + 2))
        return scan(mins, maxs, out);
    return gather(mins, maxs, out);
}

#if defined(__x86_64__) && defined(__GNUC__)
// the same comparisons as scan()'s, ordered and quiet: false with no number
__attribute__((target("avx"))) int HostEntityGrid::scanEight(const float* mins, const float* maxs,
                                                             int* out) const
{
    int count = 0;
    __m256 lo[3], hi[3];
    for (int i = 0; i < 3; i++)
    {
        lo[i] = _mm256_set1_ps(mins[i]);
        hi[i] = _mm256_set1_ps(maxs[i]);
    }
    // The last group may load past orderCount_; the eight spare places in kOrderRoom keep those
    // loads inside the arrays.
    for (int at = 0; at < orderCount_; at += 8)
    {
        __m256 apart = _mm256_setzero_ps();
        for (int i = 0; i < 3; i++)
        {
            apart = _mm256_or_ps(
                apart, _mm256_cmp_ps(lo[i], _mm256_loadu_ps(orderMax_[i] + at), _CMP_GT_OQ));
            apart = _mm256_or_ps(
                apart, _mm256_cmp_ps(hi[i], _mm256_loadu_ps(orderMin_[i] + at), _CMP_LT_OQ));
        }
        // movemask gives a set bit for a lane that is apart on some axis, so the inverse marks the
        // touching ones.
        unsigned touching = ~(unsigned)_mm256_movemask_ps(apart) & 0xff;
        // Lanes past the count hold leftovers and are masked off: with 11 filed, the group at 8
        // has 3 left and keeps mask 7.
        if (orderCount_ - at < 8)
            touching &= (1u << (orderCount_ - at)) - 1;
        for (; touching; touching &= touching - 1)
            out[count++] = order_[at + __builtin_ctz(touching)];
    }
    return count;
}
#endif

int HostEntityGrid::scan(const float* mins, const float* maxs, int* out) const
{
#if defined(__x86_64__) && defined(__GNUC__)
    // Asked once and kept. scanEight() is built for AVX and may run only when the processor
    // reports it. The local name hides the method wide() here.
    static const bool wide = __builtin_cpu_supports("avx");
    if (wide)
        return scanEight(mins, maxs, out);
#endif
    int count = 0;
#if defined(__SSE2__)
    // apart on an axis when the box lies wholly above or below the bounds; a comparison with
    // no number is false, so such bounds touch, as HostBoxesTouch has it
    __m128 lo[3], hi[3];
    for (int i = 0; i < 3; i++)
    {
        lo[i] = _mm_set1_ps(mins[i]);
        hi[i] = _mm_set1_ps(maxs[i]);
    }
    for (int at = 0; at < orderCount_; at += 4)
    {
        __m128 apart = _mm_setzero_ps();
        for (int i = 0; i < 3; i++)
        {
            apart = _mm_or_ps(apart, _mm_cmpgt_ps(lo[i], _mm_loadu_ps(orderMax_[i] + at)));
            apart = _mm_or_ps(apart, _mm_cmplt_ps(hi[i], _mm_loadu_ps(orderMin_[i] + at)));
        }
        unsigned touching = ~(unsigned)_mm_movemask_ps(apart) & 0xf;
        // As in scanEight(), places past the count are masked off: 3 left keep mask 7.
        if (orderCount_ - at < 4)
            touching &= (1u << (orderCount_ - at)) - 1;
        for (; touching; touching &= touching - 1)
            out[count++] = order_[at + __builtin_ctz(touching)];
    }
#else
    // Without SSE2, one entity at a time, its corners collected from the arrays kept by axis.
    for (int at = 0; at < orderCount_; at++)
    {
        const float bmin[3] = {orderMin_[0][at], orderMin_[1][at], orderMin_[2][at]};
        const float bmax[3] = {orderMax_[0][at], orderMax_[1][at], orderMax_[2][at]};
        if (HostBoxesTouch(mins, maxs, bmin, bmax))
            out[count++] = order_[at];
    }
#endif
    return count;
}
