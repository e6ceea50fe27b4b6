// The collision world of a running level: the map's brushes plus the module's linked
// entities. Entities are read live through a view callback (the host's records are the
// module's), so a changed origin or contents counts at once, as the module expects; which
// entities a query meets goes by their bounds from the last link, kept in a grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host_geometry.h"
#include "host_records.h"

enum
{
    HOST_MAX_ENTITIES = 1024,
    HOST_ENTITYNUM_WORLD = 1022,
    HOST_ENTITYNUM_NONE = 1023,
    HOST_PASS_WORLD_ONLY = -2,
};

struct HostEntityView
{
    int contents = 0;
    bool bmodel = false;
    int model = 0; // inline model number for brush entities
    hvec3_t origin = {0, 0, 0};
    hvec3_t angles = {0, 0, 0};
    hvec3_t mins = {0, 0, 0};
    hvec3_t maxs = {0, 0, 0};
    hvec3_t absmin = {0, 0, 0};
    hvec3_t absmax = {0, 0, 0};
    int ownerNum = HOST_ENTITYNUM_NONE;
    // false while the module hides the entity from queries by clearing its own link flag
    bool linked = true;
};

// Where the live contents and bounds of entity n lie: base + n * stride + offset.
struct HostEntityTable
{
    const char* base = nullptr;
    size_t stride = 0;
    int count = 0; // entities past it have no record
    size_t contentsOffset = 0;
    size_t absminOffset = 0;
    size_t absmaxOffset = 0;
    // the module's own link flag (linkedSize bytes, all zero: hidden from queries), or a
    // linkedSize of 0: no such flag
    size_t linkedOffset = 0;
    size_t linkedSize = 0;
    // the live shape and owner (a flag of bmodelSize bytes, float vectors, an int), the same
    // fields the view gives, or a bmodelSize of 0: traces then read the full view of each box
    size_t bmodelOffset = 0;
    size_t bmodelSize = 0;
    size_t originOffset = 0;
    size_t minsOffset = 0;
    size_t maxsOffset = 0;
    size_t ownerOffset = 0;
};

class HostEntityGrid;

class HostWorld
{
  public:
    typedef bool (*viewFn_t)(void* ctx, int entityNum, HostEntityView& view);
    // The records' layout in memory, asked once a query: their live contents and bounds rule
    // entities out before the full view is read. False when there are no records.
    typedef bool (*tableFn_t)(void* ctx, HostEntityTable& table);

    void setMap(const HostBrushWorld* map) { map_ = map; }
    const HostBrushWorld* map() const { return map_; }
    void setEntityView(viewFn_t fn, void* ctx)
    {
        view_ = fn;
        viewCtx_ = ctx;
    }
    // Optional: without it the full view is read for every linked entity. Same context.
    void setEntityTable(tableFn_t fn) { table_ = fn; }

    // Marks the entity linked and computes its world bounds (absmin/absmax).
    void link(int entityNum, const HostEntityView& view, float* absmin, float* absmax);
    void unlink(int entityNum);
    void unlinkAll();
    bool linked(int entityNum) const;

    // Box sweep; a pass entity of HOST_PASS_WORLD_ONLY tests the world alone. Capsules use
    // the box of their bounds.
    void trace(HostTraceResult& tr, const float* start, const float* mins, const float* maxs,
               const float* end, int passEntityNum, int contentMask) const;
    int pointContents(const float* point, int passEntityNum) const;
    int entitiesInBox(const float* mins, const float* maxs, int* list, int maxCount) const;
    // Whether the absolute box touches the entity's shape.
    bool entityContact(const float* mins, const float* maxs, int entityNum) const;
    // Queries test every linked entity and brush in full when set; by default they find
    // entities through the grid and skip the boxes and brushes a trace surely keeps clear of. The
    // answers are the same: the full scan is what the quick one is checked against.
    void setFullScan(bool on) { fullScan_ = on; }

  private:
    bool viewOf(int entityNum, HostEntityView& view) const;
    // a model of the map, quick or in full as the scan is set
    void traceModel(int model, const float* origin, const float* start, const float* end,
                    const float* mins, const float* maxs, int contentMask, HostTraceResult& tr,
                    const HostSweepTest* sweep = nullptr) const;
    // The owner of the pass entity (0 or more), from its record while it is linked, else from
    // its view; HOST_ENTITYNUM_NONE when there is none.
    int passOwnerOf(int passEntityNum, const HostEntityTable& table, bool records) const;
    // A box entity at `origin` traced into `et`, whose fraction is how far the trace has come;
    // false when the quick path proves the box kept clear of (et untouched).
    bool traceBox(const HostSweepTest& sweep, int contents, const float* origin,
                  const float* boxMins, const float* boxMaxs, const float* start, const float* end,
                  const float* mins, const float* maxs, HostTraceResult& et) const;
    // The records' layout into `table`; false when there are no records to read.
    bool recordsOf(HostEntityTable& table) const;
    // The linked entities, in number order, whose bounds from the last link touch the box;
    // returns their count in `out` (room for HOST_MAX_ENTITIES).
    int linkedTouching(const float* mins, const float* maxs, int* out) const;
    // The same but `skip` (-1: none) and, when `records` is set, those the records' live
    // contents (0: any) and bounds leave out of the query's way.
    int candidates(int contentMask, const float* mins, const float* maxs, int skip, int* out,
                   const HostEntityTable& table, bool records) const;

    // A trace's sweep past the entities: the box, the bounds of its whole path and whom it
    // passes through.
    struct EntitySweep
    {
        const float* start;
        const float* end;
        const float* mins;
        const float* maxs;
        float lo[3];
        float hi[3];
        const HostSweepTest* sweep;
        int passEntityNum;
        int contentMask;
    };
    // Entity n's full view read into `e` and traced into `et`; false when it is out of the
    // trace's way (et untouched). `passOwner`: the pass entity's owner.
    bool traceView(const EntitySweep& q, int n, int passOwner, HostEntityView& e,
                   HostTraceResult& et) const;
    // The entities' part of a trace through their full views (and records, when `records`).
    void traceViews(const EntitySweep& q, const HostEntityTable& table, bool records,
                    HostTraceResult& tr) const;
    // The same through records that hold each box's shape: one pass, each record read once.
    void traceRecords(const EntitySweep& q, const HostEntityTable& table,
                      HostTraceResult& tr) const;

    const HostBrushWorld* map_ = nullptr;
    viewFn_t view_ = nullptr;
    void* viewCtx_ = nullptr;
    tableFn_t table_ = nullptr;
    // one bit an entity, and the linked numbers in order: queries walk these alone
    uint64_t linked_[HOST_MAX_ENTITIES / 64] = {};
    int linkedList_[HOST_MAX_ENTITIES] = {};
    int numLinked_ = 0;
    // the grid on the heap (it is large), copied with the world
    struct GridCopy
    {
        GridCopy();
        GridCopy(const GridCopy& other);
        GridCopy& operator=(const GridCopy& other);
        ~GridCopy();
        HostEntityGrid* operator->() const { return grid.get(); }
        std::unique_ptr<HostEntityGrid> grid;
    };
    GridCopy grid_;
    bool fullScan_ = false;
};

// The module's trace record of a trace result; a null record is left alone.
void HostFillTrace(trace_t* out, const HostTraceResult& tr);
