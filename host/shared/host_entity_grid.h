// The linked entities by where they were last linked: a uniform grid of square cells over the
// ground plane, each cell listing the entities whose linked bounds reach into it. Queries go
// by the bounds of the last link, as an engine's own entity index does: an entity moved
// without a new link stays where it was linked until it is linked again.
#pragma once

#include <cstdint>
#include <vector>

#include "host_world.h"

// Whether two boxes touch (the world's test for every entity query): a bound that is no
// number rules nothing out.
inline bool HostBoxesTouch(const float* amin, const float* amax, const float* bmin,
                           const float* bmax)
{
    for (int i = 0; i < 3; i++)
        if (amin[i] > bmax[i] || amax[i] < bmin[i])
            return false;
    return true;
}

class HostEntityGrid
{
  public:
    HostEntityGrid();

    // Files the entity under its bounds, moving it when it was filed before.
    void insert(int entityNum, const float* absmin, const float* absmax);
    void remove(int entityNum);
    void clear();

    // Whether the box reaches into so many cells that walking them costs more than testing
    // every filed entity; also for a box the cells cannot place (a coordinate no number).
    bool wide(const float* mins, const float* maxs) const;
    // The filed entities whose bounds touch a box that is not wide, in number order; returns
    // their count (room for HOST_MAX_ENTITIES in `out`).
    int gather(const float* mins, const float* maxs, int* out) const;
    // The same by testing every filed entity's bounds, four at a time, for any box.
    int scan(const float* mins, const float* maxs, int* out) const;
    // The same by whichever of the two costs less for the box.
    int find(const float* mins, const float* maxs, int* out) const;
    // Whether the entity's filed bounds touch the box; false for one not filed.
    bool touches(int entityNum, const float* mins, const float* maxs) const;

    // 128 units a cell, 128 cells a side centred on the origin: the cells at the edge take
    // whatever lies beyond
    static const int kCellShift = 7;
    static const int kSide = 128;
    static const int kMaxQueryCells = 48;
    // an entity reaching into more cells than this is kept on a list every query walks
    static const int kMaxEntityCells = 16;

  private:
    struct Span
    {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool everywhere = false; // on the list every query walks
    };
    static int cellOf(float v);
    // scan() eight at a time, where the processor has the wide registers
    int scanEight(const float* mins, const float* maxs, int* out) const;
    static void spanOf(const float* mins, const float* maxs, Span& span);
    void unfile(int entityNum);

    // the filed numbers in order, with their bounds axis by axis (room for a last group of eight)
    void placeInOrder(int entityNum, const float* absmin, const float* absmax);
    void dropFromOrder(int entityNum);
    static const int kOrderRoom = HOST_MAX_ENTITIES + 8;
    int orderCount_ = 0;
    int order_[kOrderRoom] = {};
    float orderMin_[3][kOrderRoom] = {};
    float orderMax_[3][kOrderRoom] = {};

    std::vector<int> cells_[kSide * kSide];
    std::vector<int> everywhere_;
    bool filed_[HOST_MAX_ENTITIES] = {};
    Span spans_[HOST_MAX_ENTITIES];
    float bounds_[HOST_MAX_ENTITIES][6] = {};
    // one bit an entity the query met: read out in number order, each once
    mutable uint64_t met_[HOST_MAX_ENTITIES / 64] = {};
};
