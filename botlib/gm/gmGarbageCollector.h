// Incremental tri-colour collector. Every collectable object lies on one doubly linked
// list cut into segments: gray | black (from m_scan) | free (from m_free) | white. An
// object's colour byte is compared with the current shade, so flipping the shade turns all
// survivors white again without touching them. A snapshot write barrier grays the old
// referent of an overwritten or dropped reference while a cycle runs; new objects are black.
#ifndef GMGARBAGECOLLECTOR_H
#define GMGARBAGECOLLECTOR_H

#include "gmConfig.h"

class gmMachine;
class gmGarbageCollector;

class gmGCObjBase
{
  public:
    gmGCObjBase() : m_prev(nullptr), m_next(nullptr), m_color(0), m_persist(0), m_pad{0, 0} {}

    virtual void Destruct(gmMachine* a_machine);
    virtual bool Trace(gmMachine* a_machine, gmGarbageCollector* a_gc, const int a_workLeftToGo,
                       int& a_workDone);

    int GetColor() const { return m_color; }
    bool GetPersist() const { return m_persist != 0; }

    gmGCObjBase* m_prev;
    gmGCObjBase* m_next;
    unsigned char m_color;
    unsigned char m_persist;
    // spare to the collector; interned strings keep 16 bits of their hash here
    unsigned char m_pad[2];

  protected:
    ~gmGCObjBase() = default;
};

// List sentinels only link; they are never traced or destructed.
class gmGCSentinel final : public gmGCObjBase
{
};

struct gmGCTraceState
{
    bool m_done = true;
    gmGCObjBase* m_object = nullptr;
    void* m_context = nullptr;
};

class gmGCColorSet
{
  public:
    explicit gmGCColorSet(gmGarbageCollector* a_gc);

    void Allocate(gmGCObjBase* a_obj);
    void GrayThisObject(gmGCObjBase* a_obj);
    void Revive(gmGCObjBase* a_obj);
    void MakePersistant(gmGCObjBase* a_obj);
    int DestructSomeFreeObjects(int a_maxToDestruct);
    void DestructAll();
    void DestructPersistantObjects();
    gmGCObjBase* CheckReference(const void* a_address) const;
    const unsigned char* GetInstructionAtBreakPoint(gmuint32 a_sourceId, int a_line) const;

    // Flip's list work: last cycle's white objects become free, its black ones white.
    void SpliceForFlip();

    bool HasGrays() const { return m_gray->m_next != m_scan; }
    bool HasBlacks() const { return m_scan != m_free; }
    bool HasFrees() const { return m_free != m_white; }
    // Takes the last gray object and makes it the first black one.
    gmGCObjBase* TakeLastGray();
    // Every black object becomes gray, to be traced in this cycle.
    void GrayAllBlacks() { m_scan = m_free; }

    // Segment boundaries, for tests and debug listings.
    gmGCObjBase* GetGrayHead() const { return m_gray; }
    gmGCObjBase* GetScan() const { return m_scan; }
    gmGCObjBase* GetFree() const { return m_free; }
    gmGCObjBase* GetWhite() const { return m_white; }
    gmGCObjBase* GetTail() const { return m_tail; }
    gmGCObjBase* GetPersistList() const { return const_cast<gmGCSentinel*>(&m_persistObject); }

  private:
    static void Unlink(gmGCObjBase* a_obj);
    static void InsertBefore(gmGCObjBase* a_obj, gmGCObjBase* a_before);
    // Moves m_scan and m_free past an object that is about to leave its segment.
    void StepPast(gmGCObjBase* a_obj);
    void InsertAsBlack(gmGCObjBase* a_obj);
    static void DestructRange(gmMachine* a_machine, gmGCObjBase* a_first, gmGCObjBase* a_end);

    gmGCSentinel m_headObject;
    gmGCSentinel m_separatorObject;
    gmGCSentinel m_tailObject;
    gmGCSentinel m_persistObject;

    gmGCObjBase* m_gray;
    gmGCObjBase* m_scan;
    gmGCObjBase* m_free;
    gmGCObjBase* m_white;
    gmGCObjBase* m_tail;
    gmGCObjBase* m_persistList;
    gmGarbageCollector* m_gc;

    gmGCColorSet(const gmGCColorSet&) = delete;
    gmGCColorSet& operator=(const gmGCColorSet&) = delete;
};

typedef void (*gmGCScanRootsCallBack)(gmMachine* a_machine, gmGarbageCollector* a_gc);
typedef void (*gmGCFlipCallBack)();

class gmGarbageCollector
{
  public:
    gmGarbageCollector();
    virtual ~gmGarbageCollector();

    void Init(gmGCScanRootsCallBack a_scanRoots, gmMachine* a_machine);

    bool Collect();
    void FullCollect();
    void Flip();
    void ReclaimObjectsAndRestartCollection();
    void DestructAll();
    bool IsOff() const { return m_gcTurnedOff; }

    // An object needs graying when it is neither persistent nor of the current shade.
    bool NeedsGraying(const gmGCObjBase* a_obj) const
    {
        return !a_obj->m_persist && a_obj->m_color != m_curShadeColor;
    }
    void GrayObject(gmGCObjBase* a_obj)
    {
        if (NeedsGraying(a_obj))
        {
            m_colorSet.GrayThisObject(a_obj);
        }
    }
    // The write barrier: grays the old referent while a cycle runs.
    void WriteBarrier(gmGCObjBase* a_obj)
    {
        if (!m_gcTurnedOff && a_obj)
        {
            GrayObject(a_obj);
        }
    }

    void AllocateObject(gmGCObjBase* a_obj) { m_colorSet.Allocate(a_obj); }
    void Revive(gmGCObjBase* a_obj) { m_colorSet.Revive(a_obj); }
    void MakeObjectPersistant(gmGCObjBase* a_obj) { m_colorSet.MakePersistant(a_obj); }
    int DestructSomeFreeObjects()
    {
        return m_colorSet.DestructSomeFreeObjects(m_maxObjsToDestructPerIncrement);
    }

    int GetCurShadeColor() const { return m_curShadeColor; }
    bool IsDoneTracing() const { return m_doneTracing; }
    bool IsFirstCollectionIncrement() const { return m_firstCollectionIncrement; }
    int GetWorkPerIncrement() const { return m_workPerIncrement; }
    int GetMaxObjsToDestructPerIncrement() const { return m_maxObjsToDestructPerIncrement; }
    gmGCColorSet& GetColorSet() { return m_colorSet; }
    gmMachine* GetMachine() const { return m_gmMachine; }

  private:
    bool BlackenGrays();
    void ResetState();

    gmGCColorSet m_colorSet;
    int m_curShadeColor;
    int m_workPerIncrement;
    int m_workLeftToGo;
    int m_maxObjsToDestructPerIncrement;
    bool m_gcTurnedOff;
    bool m_firstCollectionIncrement;
    bool m_fullThrottle;
    bool m_doneTracing;
    gmGCTraceState m_traceState;
    gmGCFlipCallBack m_flipCallback;
    gmGCScanRootsCallBack m_scanRootsCallback;
    gmMachine* m_gmMachine;

    gmGarbageCollector(const gmGarbageCollector&) = delete;
    gmGarbageCollector& operator=(const gmGarbageCollector&) = delete;
};

#endif
