/*
 * Spreads a collection over repeated Collect calls that share one object list and the pointers
 * that cut it into segments. Flip starts a cycle by moving segments and changing the shade;
 * Collect then scans the roots, traces grays within a work budget, destructs free objects in
 * batches and turns the collector off. What a cycle leaves white is destructed only after the next
 * Flip. FullCollect drives the same steps to their end without pausing.
 */
#include "gmGarbageCollector.h"

#include "gmFunctionObject.h"
#include "gmObject.h"

#include <climits>

void gmGCObjBase::Destruct(gmMachine*) {}

// An object without references costs one unit of work, so a budget of 200 covers 200 of them in
// one Collect.
bool gmGCObjBase::Trace(gmMachine*, gmGarbageCollector*, const int, int& a_workDone)
{
    ++a_workDone;
    return true;
}

// All four segments start empty: scan, free and white share the separator, with nothing between it
// and the head or tail. The persistent list is a ring of its own around one sentinel.
gmGCColorSet::gmGCColorSet(gmGarbageCollector* a_gc)
    : m_gray(&m_headObject), m_scan(&m_separatorObject), m_free(&m_separatorObject),
      m_white(&m_separatorObject), m_tail(&m_tailObject), m_persistList(&m_persistObject),
      m_gc(a_gc)
{
    m_headObject.m_prev = nullptr;
    m_headObject.m_next = &m_separatorObject;
    m_separatorObject.m_prev = &m_headObject;
    m_separatorObject.m_next = &m_tailObject;
    m_tailObject.m_prev = &m_separatorObject;
    m_tailObject.m_next = nullptr;
    m_persistObject.m_prev = &m_persistObject;
    m_persistObject.m_next = &m_persistObject;
}

void gmGCColorSet::Unlink(gmGCObjBase* a_obj)
{
    a_obj->m_prev->m_next = a_obj->m_next;
    a_obj->m_next->m_prev = a_obj->m_prev;
    a_obj->m_prev = nullptr;
    a_obj->m_next = nullptr;
}

void gmGCColorSet::InsertBefore(gmGCObjBase* a_obj, gmGCObjBase* a_before)
{
    a_obj->m_next = a_before;
    a_obj->m_prev = a_before->m_prev;
    a_before->m_prev->m_next = a_obj;
    a_before->m_prev = a_obj;
}

// Must run before Unlink, which clears the m_next read here.
void gmGCColorSet::StepPast(gmGCObjBase* a_obj)
{
    if (m_scan == a_obj)
    {
        m_scan = a_obj->m_next;
    }
    if (m_free == a_obj)
    {
        m_free = a_obj->m_next;
    }
}

void gmGCColorSet::InsertAsBlack(gmGCObjBase* a_obj)
{
    // With no blacks, m_scan equals m_free, and an object put before m_free would fall into the
    // gray segment; m_scan is therefore moved back onto it.
    bool blackWasEmpty = (m_scan == m_free);
    InsertBefore(a_obj, m_free);
    if (blackWasEmpty)
    {
        m_scan = a_obj;
    }
}

void gmGCColorSet::Allocate(gmGCObjBase* a_obj)
{
    a_obj->m_persist = 0;
    a_obj->m_color = (unsigned char)m_gc->GetCurShadeColor();
    InsertAsBlack(a_obj);
}

// Taking the current shade at once makes NeedsGraying false, so a second reference does not queue
// the object again.
void gmGCColorSet::GrayThisObject(gmGCObjBase* a_obj)
{
    a_obj->m_color = (unsigned char)m_gc->GetCurShadeColor();
    StepPast(a_obj);
    Unlink(a_obj);
    InsertBefore(a_obj, m_scan);
}

void gmGCColorSet::Revive(gmGCObjBase* a_obj)
{
    a_obj->m_color = (unsigned char)m_gc->GetCurShadeColor();
    StepPast(a_obj);
    Unlink(a_obj);
    InsertAsBlack(a_obj);
}

// Off the main list the object is out of reach of Flip, and as NeedsGraying is false for it,
// GrayObject does not queue it for tracing.
void gmGCColorSet::MakePersistant(gmGCObjBase* a_obj)
{
    a_obj->m_persist = 1;
    StepPast(a_obj);
    Unlink(a_obj);
    InsertBefore(a_obj, m_persistList);
}

// Needs HasGrays, or m_scan would step onto the head sentinel. Objects grayed during the Trace go
// in just before m_scan, so the newest is taken next.
gmGCObjBase* gmGCColorSet::TakeLastGray()
{
    m_scan = m_scan->m_prev;
    return m_scan;
}

int gmGCColorSet::DestructSomeFreeObjects(int a_maxToDestruct)
{
    if (a_maxToDestruct < 1)
    {
        a_maxToDestruct = 1;
    }
    gmMachine* machine = m_gc->GetMachine();
    int count = 0;
    while (count < a_maxToDestruct && m_free != m_white)
    {
        gmGCObjBase* obj = m_free;
        // The object leaves the list before Destruct, which may give its memory back.
        StepPast(obj);
        Unlink(obj);
        obj->Destruct(machine);
        ++count;
    }
    return count;
}

// Reads m_next before Destruct and relinks nothing, so the caller must repair the list afterwards.
void gmGCColorSet::DestructRange(gmMachine* a_machine, gmGCObjBase* a_first, gmGCObjBase* a_end)
{
    gmGCObjBase* obj = a_first;
    while (obj != a_end)
    {
        gmGCObjBase* next = obj->m_next;
        obj->Destruct(a_machine);
        obj = next;
    }
}

void gmGCColorSet::DestructAll()
{
    gmMachine* machine = m_gc->GetMachine();
    DestructPersistantObjects();
    // Destruct may intern or free nothing else on these lists, so the ranges stay valid
    // while their members are given back.
    gmGCObjBase* firstWhite = m_white->m_next;
    // The free range is destructed last, so this pointer is still good when its turn comes. With
    // no free objects it is the separator, and that range is empty.
    gmGCObjBase* firstFree = m_free;
    DestructRange(machine, m_gray->m_next, firstFree);
    DestructRange(machine, firstWhite, m_tail);
    DestructRange(machine, firstFree, m_white);

    m_gray->m_next = m_white;
    m_white->m_prev = m_gray;
    m_white->m_next = m_tail;
    m_tail->m_prev = m_white;
    m_scan = m_white;
    m_free = m_white;
}

void gmGCColorSet::DestructPersistantObjects()
{
    DestructRange(m_gc->GetMachine(), m_persistList->m_next, m_persistList);
    m_persistList->m_next = m_persistList;
    m_persistList->m_prev = m_persistList;
}

// Whites must move before blacks, or the survivors would be freed with them. With blacks B1 B2,
// separator S and whites W1 W2, the list B1 B2 S W1 W2 first becomes B1 B2 W1 W2 S with m_free at
// W1, then W1 W2 S B1 B2 with m_scan and m_free both at W1.
void gmGCColorSet::SpliceForFlip()
{
    if (m_white->m_next != m_tail)
    {
        gmGCObjBase* first = m_white->m_next;
        gmGCObjBase* last = m_tail->m_prev;
        m_white->m_next = m_tail;
        m_tail->m_prev = m_white;

        gmGCObjBase* before = m_free;
        first->m_prev = before->m_prev;
        before->m_prev->m_next = first;
        last->m_next = before;
        before->m_prev = last;
        if (m_scan == m_free)
        {
            m_scan = first;
        }
        m_free = first;
    }
    if (m_scan != m_free)
    {
        gmGCObjBase* first = m_scan;
        gmGCObjBase* last = m_free->m_prev;
        first->m_prev->m_next = m_free;
        m_free->m_prev = first->m_prev;

        first->m_prev = m_white;
        last->m_next = m_white->m_next;
        m_white->m_next->m_prev = last;
        m_white->m_next = first;
        m_scan = m_free;
    }
}

template <typename Visit>
static gmGCObjBase* gmVisitLive(gmGCObjBase* a_first, gmGCObjBase* a_end, Visit a_visit)
{
    for (gmGCObjBase* obj = a_first; obj != a_end; obj = obj->m_next)
    {
        if (a_visit(obj))
        {
            return obj;
        }
    }
    return nullptr;
}

// The address is only compared, not dereferenced, so it need not point at an object.
gmGCObjBase* gmGCColorSet::CheckReference(const void* a_address) const
{
    // gray, black, white and persistent objects are live; free ones are not
    auto isIt = [a_address](gmGCObjBase* a_obj) { return a_obj == a_address; };
    gmGCObjBase* found = gmVisitLive(m_gray->m_next, m_free, isIt);
    if (!found)
    {
        found = gmVisitLive(m_white->m_next, m_tail, isIt);
    }
    if (!found)
    {
        found = gmVisitLive(m_persistList->m_next, m_persistList, isIt);
    }
    return found;
}

// Functions of the right source that lack the line are passed over until one has it. The
// persistent list is not searched, and the cast requires the objects visited to be gmObjects.
const unsigned char* gmGCColorSet::GetInstructionAtBreakPoint(gmuint32 a_sourceId, int a_line) const
{
    const unsigned char* instruction = nullptr;
    auto hasLine = [&](gmGCObjBase* a_obj)
    {
        gmObject* object = static_cast<gmObject*>(a_obj);
        if (object->GetType() != GM_FUNCTION)
        {
            return false;
        }
        gmFunctionObject* function = static_cast<gmFunctionObject*>(object);
        if (function->GetSourceId() != a_sourceId)
        {
            return false;
        }
        instruction = function->GetInstructionAtLine(a_line);
        return instruction != nullptr;
    };
    if (!gmVisitLive(m_gray->m_next, m_free, hasLine))
    {
        gmVisitLive(m_white->m_next, m_tail, hasLine);
    }
    return instruction;
}

gmGarbageCollector::gmGarbageCollector()
    : m_colorSet(this), m_curShadeColor(0), m_workPerIncrement(200), m_workLeftToGo(0),
      m_maxObjsToDestructPerIncrement(200), m_gcTurnedOff(true), m_firstCollectionIncrement(true),
      m_fullThrottle(false), m_doneTracing(false), m_flipCallback(nullptr),
      m_scanRootsCallback(nullptr), m_gmMachine(nullptr)
{
}

gmGarbageCollector::~gmGarbageCollector() {}

void gmGarbageCollector::Init(gmGCScanRootsCallBack a_scanRoots, gmMachine* a_machine)
{
    m_curShadeColor = 0;
    m_workPerIncrement = 200;
    m_workLeftToGo = 0;
    m_maxObjsToDestructPerIncrement = 200;
    m_gcTurnedOff = true;
    m_firstCollectionIncrement = true;
    m_fullThrottle = false;
    m_doneTracing = false;
    m_traceState = gmGCTraceState();
    m_flipCallback = nullptr;
    m_scanRootsCallback = a_scanRoots;
    m_gmMachine = a_machine;
}

// True means the budget ran out, even if that was on the last gray; false means no grays remain.
bool gmGarbageCollector::BlackenGrays()
{
    if (!m_colorSet.HasGrays())
    {
        return false;
    }
    for (;;)
    {
        gmGCObjBase* obj = m_colorSet.TakeLastGray();
        m_traceState.m_object = obj;
        int workDone = 0;
        m_traceState.m_done = obj->Trace(m_gmMachine, this, m_workLeftToGo, workDone);
        m_workLeftToGo -= workDone;
        if (m_workLeftToGo <= 0)
        {
            return true;
        }
        if (!m_colorSet.HasGrays())
        {
            return false;
        }
    }
}

// Returns true only when the cycle is over. A call that destructs anything returns false, so 450
// free objects at 200 a call take three calls, and a fourth finds none and turns the collector
// off.
bool gmGarbageCollector::Collect()
{
    m_doneTracing = false;
    m_workLeftToGo = m_fullThrottle ? INT_MAX : m_workPerIncrement;
    if (m_firstCollectionIncrement)
    {
        if (m_scanRootsCallback)
        {
            m_scanRootsCallback(m_gmMachine, this);
        }
        // Objects made between the flip and this scan were made black, yet scripts may since
        // have stored into them references that nothing else holds now (a table literal
        // given to a new thread whose creator has ended): the snapshot is taken here, so
        // they are traced like the roots.
        m_colorSet.GrayAllBlacks();
        m_firstCollectionIncrement = false;
        return false;
    }
    if (m_colorSet.HasGrays() && BlackenGrays())
    {
        return false;
    }
    m_doneTracing = true;
    if (m_colorSet.HasFrees())
    {
        if (m_colorSet.DestructSomeFreeObjects(m_maxObjsToDestructPerIncrement) > 0)
        {
            return false;
        }
    }
    m_gcTurnedOff = true;
    return true;
}

void gmGarbageCollector::Flip()
{
    m_firstCollectionIncrement = true;
    if (m_flipCallback)
    {
        m_flipCallback();
    }
    m_gcTurnedOff = false;
    m_colorSet.SpliceForFlip();
    // If the shade goes from 0 to 1, survivors coloured 0 now count as white. The dead ones,
    // coloured 1, match the new shade, so GrayObject leaves them in the free segment; Revive is
    // what takes one out.
    m_curShadeColor = 1 - m_curShadeColor;
}

// The first loop finishes a cycle that may be half done, whose early snapshot can keep objects
// that have died since. The second traces afresh, and the last Flip frees what it left white. The
// collector stays on afterwards, with a root scan due next.
void gmGarbageCollector::FullCollect()
{
    m_fullThrottle = true;
    if (m_gcTurnedOff)
    {
        Flip();
    }
    while (!Collect())
    {
    }
    if (m_gcTurnedOff)
    {
        Flip();
    }
    while (!Collect())
    {
    }
    if (m_gcTurnedOff)
    {
        Flip();
    }
    while (m_colorSet.DestructSomeFreeObjects(m_maxObjsToDestructPerIncrement) > 0)
    {
    }
    m_fullThrottle = false;
}

void gmGarbageCollector::ReclaimObjectsAndRestartCollection()
{
    if (m_gcTurnedOff)
    {
        Flip();
    }
}

// Resetting the shade relies on the lists being empty, as colours already given would be misread.
// The callbacks, the machine and the on/off state are kept.
void gmGarbageCollector::ResetState()
{
    m_curShadeColor = 0;
    m_workPerIncrement = 100;
    m_maxObjsToDestructPerIncrement = 100;
    m_firstCollectionIncrement = true;
    m_fullThrottle = false;
    m_doneTracing = false;
    m_traceState = gmGCTraceState();
}

void gmGarbageCollector::DestructAll()
{
    m_colorSet.DestructAll();
    ResetState();
}
