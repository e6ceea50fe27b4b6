/*
 * Answers box sweeps, point contents, box lists and contact tests against the map's brushes and
 * the linked entities. link() files an entity's bounds in the grid, sets its bit and keeps its
 * number in a sorted list, and unlink() takes it out of all three. Sweeps, point tests and box
 * lists first gather the linked entities whose filed bounds touch the query, then drop those whose
 * live record or view rules them out, and test shapes last. A trace takes the map first and hands
 * the fraction reached so far to each entity test as its limit, so an entity has to come nearer to
 * replace the result.
 */
#include "host_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host_entity_grid.h"

namespace
{
// Serves both as the origin of the world model and as the box of a trace called with null mins or
// maxs, which makes it a point trace.
const float kZero[3] = {0, 0, 0};

// Whether a flag of `size` bytes in the record has any byte set; the usual sizes read whole.
bool recordFlagSet(const char* record, size_t offset, size_t size)
{
    if (size == 4)
    {
        uint32_t word;
        // The offset is only known at run time, so the bytes are copied out; reading through a
        // cast pointer could break alignment and aliasing rules.
        std::memcpy(&word, record + offset, sizeof(word));
        return word != 0;
    }
    for (size_t i = 0; i < size; i++)
        if (record[offset + i])
            return true;
    return false;
}

// false when the module hides the record, or its live contents miss the mask (0: any) or its
// bounds the box; asked of every entity a query meets
__attribute__((always_inline)) inline bool recordInTheWay(const char* record,
                                                          const HostEntityTable& table,
                                                          int contentMask, const float* mins,
                                                          const float* maxs)
{
    // A linkedSize of 0 means the records carry no such flag, so the test is left out instead of
    // hiding every entity.
    if (table.linkedSize && !recordFlagSet(record, table.linkedOffset, table.linkedSize))
        return false;
    int contents;
    std::memcpy(&contents, record + table.contentsOffset, sizeof(contents));
    // One shared bit is enough: contents 0x1 against mask 0x10001 gives 1 and stays. A mask of 0
    // lets even empty contents through.
    if (contentMask && !(contents & contentMask))
        return false;
    // These bounds are the live ones and may differ from those filed in the grid at the last link,
    // so an entity the grid found can still drop out here.
    float absmin[3], absmax[3];
    std::memcpy(absmin, record + table.absminOffset, sizeof(absmin));
    std::memcpy(absmax, record + table.absmaxOffset, sizeof(absmax));
    return HostBoxesTouch(mins, maxs, absmin, absmax);
}

// Whether the record is of a box, not a brush model (its bmodel flag all zero).
bool recordIsBox(const char* record, const HostEntityTable& table)
{
    // With a bmodelSize of 0 every record would pass for a box, so the caller must know the flag
    // exists; trace() checks that before it takes the record path.
    return !recordFlagSet(record, table.bmodelOffset, table.bmodelSize);
}
} // namespace

// The grid is allocated here and the declared copy operations suppress the implicit moves, so the
// pointer is never null and is used without a test.
HostWorld::GridCopy::GridCopy() : grid(new HostEntityGrid) {}

HostWorld::GridCopy::GridCopy(const GridCopy& other) : grid(new HostEntityGrid(*other.grid)) {}

// Copies into the grid already held; the pointer stays as it is and the two worlds keep separate
// grids.
HostWorld::GridCopy& HostWorld::GridCopy::operator=(const GridCopy& other)
{
    *grid = *other.grid;
    return *this;
}

// Defaulted here, not in the header, because unique_ptr needs the complete HostEntityGrid type to
// delete it.
HostWorld::GridCopy::~GridCopy() = default;

bool HostWorld::viewOf(int entityNum, HostEntityView& view) const
{
    if (!view_ || !linked(entityNum))
        return false;
    // An entity has to pass two link states: the bit set by link() and the module's own flag,
    // which the view reports live.
    return view_(viewCtx_, entityNum, view) && view.linked;
}

bool HostWorld::recordsOf(HostEntityTable& table) const
{
    // A callback that succeeds but leaves base null counts as having no records, so callers may
    // compute record addresses whenever this returns true.
    return table_ && table_(viewCtx_, table) && table.base;
}

int HostWorld::linkedTouching(const float* mins, const float* maxs, int* out) const
{
    // Both ways compare against the bounds given to link(), not the live ones. The loop below
    // walks the sorted list, so it yields ascending numbers; order matters because equal hits go
    // to the entity tested first.
    if (!fullScan_)
        return grid_->find(mins, maxs, out);
    int count = 0;
    for (int i = 0; i < numLinked_; i++)
        if (grid_->touches(linkedList_[i], mins, maxs))
            out[count++] = linkedList_[i];
    return count;
}

namespace
{
// the records lie far apart: ask for all of them before the first is read, the lines of the
// link flag, the contents and the owner of each
void prefetchRecords(const HostEntityTable& table, const int* numbers, int count)
{
    for (int i = 0; i < count; i++)
        if (numbers[i] < table.count)
        {
            const char* record = table.base + (size_t)numbers[i] * table.stride;
            __builtin_prefetch(record + table.linkedOffset);
            __builtin_prefetch(record + table.contentsOffset);
            __builtin_prefetch(record + table.ownerOffset);
        }
}
} // namespace

int HostWorld::candidates(int contentMask, const float* mins, const float* maxs, int skip, int* out,
                          const HostEntityTable& table, bool records) const
{
    // The list is filtered in place: `kept` never runs ahead of `i`, so no unread number is
    // overwritten. With {3, 7, 9} found and skip 7, out becomes {3, 9} and 2 is returned.
    const int count = linkedTouching(mins, maxs, out);
    if (records)
        prefetchRecords(table, out, count);
    int kept = 0;
    for (int i = 0; i < count; i++)
    {
        const int n = out[i];
        // A skip of -1 matches nothing, as linked numbers start at 0. When records are in use, an
        // entity without one is dropped too.
        if (n == skip ||
            (records && (n >= table.count || !recordInTheWay(table.base + (size_t)n * table.stride,
                                                             table, contentMask, mins, maxs))))
            continue;
        out[kept++] = n;
    }
    return kept;
}

// Linking an entity again is the way to move it: its bounds are filed anew while the bit and the
// list stay as they are. A number out of range returns with absmin and absmax unwritten.
void HostWorld::link(int entityNum, const HostEntityView& view, float* absmin, float* absmax)
{
    if (entityNum < 0 || entityNum >= HOST_MAX_ENTITIES)
        return;
    bool rotated = view.angles[0] != 0 || view.angles[1] != 0 || view.angles[2] != 0;
    if (view.bmodel && rotated)
    {
        // a turned brush model may reach as far as its bounding sphere
        float r = 0;
        for (int i = 0; i < 3; i++)
        {
            // The farther of the two sides on each axis gives the farthest corner from the origin.
            // Mins {-3, -4, 0} and maxs {3, 4, 0} give 3, 4 and 0, so r is 5 and holds at any
            // angle.
            float a = std::fmax(std::fabs(view.mins[i]), std::fabs(view.maxs[i]));
            r += a * a;
        }
        r = std::sqrt(r);
        for (int i = 0; i < 3; i++)
        {
            absmin[i] = view.origin[i] - r;
            absmax[i] = view.origin[i] + r;
        }
    }
    else
        for (int i = 0; i < 3; i++)
        {
            // Angles do not count here: an entity that is not a brush model keeps its box upright
            // however it is turned. Origin 100 with -15 and 15 gives 85 to 115, and 84 to 116
            // after the slack.
            absmin[i] = view.origin[i] + view.mins[i];
            absmax[i] = view.origin[i] + view.maxs[i];
        }
    // one unit of slack: movement stops an epsilon short of surfaces
    for (int i = 0; i < 3; i++)
    {
        absmin[i] -= 1;
        absmax[i] += 1;
    }
    grid_->insert(entityNum, absmin, absmax);
    // The number is already in the sorted list; going on would enter it twice.
    if (linked(entityNum))
        return;
    // Entity 70 is bit 6 of word 1.
    linked_[entityNum / 64] |= uint64_t(1) << (entityNum % 64);
    // Finds the sorted place and shifts the tail up by one: 7 put into {3, 9} moves the 9 and
    // gives {3, 7, 9}. Numbers are unique and below HOST_MAX_ENTITIES, so the list cannot outgrow
    // its array.
    int* place = std::lower_bound(linkedList_, linkedList_ + numLinked_, entityNum);
    std::memmove(place + 1, place, (size_t)(linkedList_ + numLinked_ - place) * sizeof(int));
    *place = entityNum;
    numLinked_++;
}

void HostWorld::unlink(int entityNum)
{
    // The search below takes for granted that the number is in the list; without this test it
    // would remove some other entity's entry.
    if (!linked(entityNum))
        return;
    linked_[entityNum / 64] &= ~(uint64_t(1) << (entityNum % 64));
    grid_->remove(entityNum);
    int* place = std::lower_bound(linkedList_, linkedList_ + numLinked_, entityNum);
    // Closes the gap by moving what follows: taking 7 out of {3, 7, 9} moves 3 - 1 - 1 = 1 number.
    std::memmove(place, place + 1, (size_t)(linkedList_ + numLinked_ - place - 1) * sizeof(int));
    numLinked_--;
}

void HostWorld::unlinkAll()
{
    std::memset(linked_, 0, sizeof(linked_));
    // The old numbers stay in linkedList_, but entries from numLinked_ on are never read.
    numLinked_ = 0;
    grid_->clear();
}

bool HostWorld::linked(int entityNum) const
{
    // The range is tested before the word is indexed, so callers may pass negative numbers such as
    // -1.
    return entityNum >= 0 && entityNum < HOST_MAX_ENTITIES &&
           (linked_[entityNum / 64] >> (entityNum % 64) & 1) != 0;
}

void HostWorld::traceModel(int model, const float* origin, const float* start, const float* end,
                           const float* mins, const float* maxs, int contentMask,
                           HostTraceResult& tr, const HostSweepTest* sweep) const
{
    // The full trace takes no sweep test, so nothing is skipped on its word.
    if (fullScan_)
        map_->traceModelFull(model, origin, start, end, mins, maxs, contentMask, tr);
    else
        map_->traceModel(model, origin, start, end, mins, maxs, contentMask, tr, sweep);
}

int HostWorld::passOwnerOf(int passEntityNum, const HostEntityTable& table, bool records) const
{
    if (passEntityNum < 0 || passEntityNum >= HOST_MAX_ENTITIES)
        return HOST_ENTITYNUM_NONE;
    // a linked entity's view is its record
    if (records && !fullScan_ && table.bmodelSize && passEntityNum < table.count &&
        linked(passEntityNum))
    {
        // A nonzero bmodelSize is what tells that ownerOffset is valid; the condition above tests
        // it before this read.
        int owner;
        std::memcpy(&owner, table.base + (size_t)passEntityNum * table.stride + table.ownerOffset,
                    sizeof(owner));
        return owner;
    }
    HostEntityView pass;
    // Asks the callback itself, not viewOf(), which would refuse an entity that is not linked.
    if (view_ && view_(viewCtx_, passEntityNum, pass))
        return pass.ownerNum;
    return HOST_ENTITYNUM_NONE;
}

void HostWorld::trace(HostTraceResult& tr, const float* start, const float* mins, const float* maxs,
                      const float* end, int passEntityNum, int contentMask) const
{
    // The caller's result may hold an earlier trace, and its fraction would otherwise limit this
    // one.
    tr = HostTraceResult();
    if (!mins)
        mins = kZero;
    if (!maxs)
        maxs = kZero;
    // the world's origin is zero: its brushes and the boxes share the one sweep test
    const HostSweepTest sweep(start, end);
    if (map_ && map_->numModels() > 0)
        traceModel(0, kZero, start, end, mins, maxs, contentMask, tr, &sweep);
    // A sweep that starts in the world's solid is credited to the world even if its fraction
    // stayed at 1.
    if (tr.fraction < 1.0f || tr.startsolid)
        tr.entityNum = HOST_ENTITYNUM_WORLD;

    // Once the whole sweep lies in solid no entity can change the outcome. A pass number of -1
    // still tests entities; it only passes through none.
    if (passEntityNum != HOST_PASS_WORLD_ONLY && !tr.allsolid)
    {
        EntitySweep q = {start, end, mins, maxs, {}, {}, &sweep, passEntityNum, contentMask};
        for (int i = 0; i < 3; i++)
        {
            // Bounds of the whole path of the moving box, with a unit to spare. A sweep from 0 to
            // 100 with a box of -15 to 15 spans -16 to 116.
            q.lo[i] = HostFmin(start[i], end[i]) + mins[i] - 1;
            q.hi[i] = HostFmax(start[i], end[i]) + maxs[i] + 1;
        }
        HostEntityTable table;
        const bool records = recordsOf(table);
        // The record path reads shape and owner straight from memory, so it needs those fields
        // described. Flags wider than 8 bytes and full scans go through the views.
        if (records && !fullScan_ && table.bmodelSize && table.bmodelSize <= 8)
            traceRecords(q, table, tr);
        else
            traceViews(q, table, records, tr);
    }
    // Computed last, from the final fraction, because keepNearer() may have replaced the whole
    // result. A fraction of 0.25 from 0 to 100 ends at 25.
    for (int i = 0; i < 3; i++)
        tr.endpos[i] = start[i] + tr.fraction * (end[i] - start[i]);
}

namespace
{
// Keeps what the sweep met in the entity when it comes closer than what the trace holds.
void keepNearer(HostTraceResult& tr, const HostTraceResult& et, int entityNum)
{
    // Equal fractions do not replace, so a tie stays with the world or the lower entity number. An
    // entity that encloses the whole sweep replaces the result whatever its fraction.
    if (et.allsolid || et.fraction < tr.fraction)
    {
        // Copying `et` would lose that the sweep began inside something met earlier, so the flag
        // is saved and merged back.
        bool startedSolid = tr.startsolid;
        tr = et;
        tr.startsolid = tr.startsolid || startedSolid;
        tr.entityNum = entityNum;
    }
    else if (et.startsolid)
        tr.startsolid = true;
}
} // namespace

bool HostWorld::traceView(const EntitySweep& q, int n, int passOwner, HostEntityView& e,
                          HostTraceResult& et) const
{
    // The contents are tested live, so a change since the last link counts. An empty mask meets
    // nothing here.
    if (!viewOf(n, e) || !(e.contents & q.contentMask))
        return false;
    // an owner's shots pass through what it owns, and what it owns through the owner
    if (q.passEntityNum >= 0 && (e.ownerNum == q.passEntityNum || n == passOwner))
        return false;
    if (!HostBoxesTouch(q.lo, q.hi, e.absmin, e.absmax))
        return false;
    if (e.bmodel && map_)
    {
        // The shared sweep test is not passed on: it was built from world coordinates, while this
        // model sits at its own origin.
        traceModel(e.model, e.origin, q.start, q.end, q.mins, q.maxs, q.contentMask, et);
        return true;
    }
    return traceBox(*q.sweep, e.contents, e.origin, e.mins, e.maxs, q.start, q.end, q.mins, q.maxs,
                    et);
}

void HostWorld::traceViews(const EntitySweep& q, const HostEntityTable& table, bool records,
                           HostTraceResult& tr) const
{
    int touching[HOST_MAX_ENTITIES];
    const int count =
        candidates(q.contentMask, q.lo, q.hi, q.passEntityNum, touching, table, records);
    // the pass entity's owner counts even while the pass entity is not linked
    const int passOwner =
        q.passEntityNum >= 0 ? passOwnerOf(q.passEntityNum, table, records) : HOST_ENTITYNUM_NONE;
    HostEntityView e; // each view read fills it whole
    for (int i = 0; i < count && !tr.allsolid; i++)
    {
        const int n = touching[i];
        HostTraceResult et;
        // The limit goes in with the fresh result: an entity that is not hit sooner leaves the
        // fraction equal, and keepNearer() then keeps the old hit.
        et.fraction = tr.fraction;
        if (traceView(q, n, passOwner, e, et))
            keepNearer(tr, et, n);
    }
}

void HostWorld::traceRecords(const EntitySweep& q, const HostEntityTable& table,
                             HostTraceResult& tr) const
{
    // no entity's contents meet an empty mask
    if (!q.contentMask)
        return;
    // From here on the mask must be nonzero, since recordInTheWay() takes 0 to mean any contents.
    int touching[HOST_MAX_ENTITIES];
    const int count = linkedTouching(q.lo, q.hi, touching);
    prefetchRecords(table, touching, count);
    const int passOwner =
        q.passEntityNum >= 0 ? passOwnerOf(q.passEntityNum, table, true) : HOST_ENTITYNUM_NONE;
    HostEntityView e; // each view read fills it whole
    for (int i = 0; i < count && !tr.allsolid; i++)
    {
        const int n = touching[i];
        if (n == q.passEntityNum || n >= table.count)
            continue;
        const char* record = table.base + (size_t)n * table.stride;
        if (!recordInTheWay(record, table, q.contentMask, q.lo, q.hi))
            continue;
        HostTraceResult et;
        et.fraction = tr.fraction;
        // Brush models go through the full view, because the table describes no field for the
        // model number.
        if (recordIsBox(record, table))
        {
            // a box's record holds all the trace asks, its contents and bounds tested above
            int contents, owner;
            std::memcpy(&contents, record + table.contentsOffset, sizeof(contents));
            std::memcpy(&owner, record + table.ownerOffset, sizeof(owner));
            if (q.passEntityNum >= 0 && (owner == q.passEntityNum || n == passOwner))
                continue;
            float origin[3], boxMins[3], boxMaxs[3];
            std::memcpy(origin, record + table.originOffset, sizeof(origin));
            std::memcpy(boxMins, record + table.minsOffset, sizeof(boxMins));
            std::memcpy(boxMaxs, record + table.maxsOffset, sizeof(boxMaxs));
            // False means the box was surely missed and `et` holds nothing to merge.
            if (!traceBox(*q.sweep, contents, origin, boxMins, boxMaxs, q.start, q.end, q.mins,
                          q.maxs, et))
                continue;
        }
        else if (!traceView(q, n, passOwner, e, et))
            continue;
        keepNearer(tr, et, n);
    }
}

bool HostWorld::traceBox(const HostSweepTest& sweep, int contents, const float* origin,
                         const float* boxMins, const float* boxMaxs, const float* start,
                         const float* end, const float* mins, const float* maxs,
                         HostTraceResult& et) const
{
    // Kept aside because the trace below lowers et.fraction; comparing the two afterwards tells
    // whether this box was hit sooner.
    const float limit = et.fraction;
    if (!fullScan_)
    {
        // the box where the entity is now, grown by the moving box
        float reachMin[3], reachMax[3];
        for (int axis = 0; axis < 3; axis++)
        {
            // Growing the box by the mover turns the sweep into that of a point. A box of -15 to
            // 15 at 100 and a mover of the same size give a reach of 70 to 130.
            reachMin[axis] = origin[axis] + boxMins[axis] - maxs[axis];
            reachMax[axis] = origin[axis] + boxMaxs[axis] - mins[axis];
        }
        if (sweep.surelyMisses(limit, reachMin, reachMax))
            return false;
    }
    float s[3], t[3];
    for (int i = 0; i < 3; i++)
    {
        // The box is traced around its own origin, so the sweep is shifted instead of the box.
        s[i] = start[i] - origin[i];
        t[i] = end[i] - origin[i];
    }
    if (fullScan_)
    {
        HostPlane box[6];
        HostBoxPlanes(boxMins, boxMaxs, box);
        HostTracePlanes(box, 6, contents, s, t, mins, maxs, et);
    }
    else
        HostTraceBox(boxMins, boxMaxs, contents, s, t, mins, maxs, et);
    // Only a nearer hit has set a plane in the box's frame, and its distance is moved back to the
    // world: normal (1, 0, 0) with distance 15 at origin x 100 becomes 115.
    if (et.fraction < limit)
        et.plane.dist += et.plane.normal[0] * origin[0] + et.plane.normal[1] * origin[1] +
                         et.plane.normal[2] * origin[2];
    return true;
}

int HostWorld::pointContents(const float* point, int passEntityNum) const
{
    int contents = 0;
    if (map_ && map_->numModels() > 0)
        contents = map_->pointContents(0, kZero, point);
    int touching[HOST_MAX_ENTITIES];
    HostEntityTable table;
    const bool records = recordsOf(table);
    // The point serves as a box without size, and the mask of 0 keeps entities of all contents.
    const int count = candidates(0, point, point, passEntityNum, touching, table, records);
    for (int i = 0; i < count; i++)
    {
        const int n = touching[i];
        HostEntityView e;
        if (!viewOf(n, e) || !HostBoxesTouch(point, point, e.absmin, e.absmax))
            continue;
        // A brush model adds what its brushes hold at the point, since its bounds may touch the
        // point where no brush does; other entities add their contents whole.
        if (e.bmodel && map_)
            contents |= map_->pointContents(e.model, e.origin, point);
        else
            contents |= e.contents;
    }
    return contents;
}

int HostWorld::entitiesInBox(const float* mins, const float* maxs, int* list, int maxCount) const
{
    int touching[HOST_MAX_ENTITIES];
    HostEntityTable table;
    const bool records = recordsOf(table);
    const int candidateCount = candidates(0, mins, maxs, -1, touching, table, records);
    // the records' link flag and live bounds kept them: all the view would test
    const bool recordsDecide = records && table.linkedSize && view_ && !fullScan_;
    int count = 0;
    // A full list ends the search, so with more matches than maxCount the lowest numbers are kept.
    // A maxCount of 0 writes nothing.
    for (int i = 0; i < candidateCount && count < maxCount; i++)
    {
        HostEntityView e;
        if (recordsDecide ||
            (viewOf(touching[i], e) && HostBoxesTouch(mins, maxs, e.absmin, e.absmax)))
            list[count++] = touching[i];
    }
    return count;
}

bool HostWorld::entityContact(const float* mins, const float* maxs, int entityNum) const
{
    HostEntityView e;
    // The link state is not asked for: an entity can be tested for contact before it is linked.
    if (!view_ || entityNum < 0 || entityNum >= HOST_MAX_ENTITIES || !view_(viewCtx_, entityNum, e))
        return false;
    if (!e.bmodel || !map_)
        return HostBoxesTouch(mins, maxs, e.absmin, e.absmax);
    // a box at rest inside the model's brushes
    float center[3], half[3], negHalf[3];
    for (int i = 0; i < 3; i++)
    {
        // Turns the absolute box into a centre and half sizes, as a trace wants them: 10 to 30
        // becomes 20 with -10 to 10.
        center[i] = (mins[i] + maxs[i]) * 0.5f;
        half[i] = (maxs[i] - mins[i]) * 0.5f;
        negHalf[i] = -half[i];
    }
    HostTraceResult tr;
    // The sweep has no length, so only startsolid carries an answer. The mask -1 has each bit set
    // and meets any nonzero contents.
    map_->traceModel(e.model, e.origin, center, center, negHalf, half, -1, tr);
    return tr.startsolid;
}

void HostFillTrace(trace_t* out, const HostTraceResult& tr)
{
    if (!out)
        return;
    // Fields of the record that are not set below are left at zero.
    std::memset(out, 0, sizeof(*out));
    out->allsolid = tr.allsolid ? ktrue : kfalse;
    out->startsolid = tr.startsolid ? ktrue : kfalse;
    out->fraction = tr.fraction;
    for (int i = 0; i < 3; i++)
    {
        out->endpos[i] = tr.endpos[i];
        out->plane.normal[i] = tr.plane.normal[i];
    }
    out->plane.dist = tr.plane.dist;
    // Type 3 stands unless the normal lies exactly along an axis, which then gives its index.
    // Normal (0, 0, -1) becomes type 2 with signbits 4.
    out->plane.type = 3;
    for (int i = 0; i < 3; i++)
        if (tr.plane.normal[i] == 1.0f || tr.plane.normal[i] == -1.0f)
            out->plane.type = (byte)i;
    out->plane.signbits =
        (byte)((tr.plane.normal[0] < 0 ? 1 : 0) | (tr.plane.normal[1] < 0 ? 2 : 0) |
               (tr.plane.normal[2] < 0 ? 4 : 0));
    out->surfaceFlags = tr.surfaceFlags;
    out->contents = tr.contents;
    out->entityNum = tr.entityNum;
}
