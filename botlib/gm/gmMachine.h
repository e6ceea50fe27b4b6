// The script machine: owner of every script object, the type table, the globals, the
// interned strings, the memory pools and the collector, the stored sources and the log.
// Everything runs on the caller's thread; the machine does no work between calls.
#ifndef GMMACHINE_H
#define GMMACHINE_H

#include "gmFunctionObject.h"
#include "gmGarbageCollector.h"
#include "gmLog.h"
#include "gmMem.h"
#include "gmObject.h"
#include "gmOperators.h"
#include "gmStringTable.h"
#include "gmTableObject.h"
#include "gmVariable.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

class gmStream;
class gmThread;
class gmThreadRun;
struct gmBlockList;

// An intrusive list of threads through their m_listPrev/m_listNext links.
struct gmThreadList
{
    gmThread* m_first = nullptr;
    gmThread* m_last = nullptr;
    int m_count = 0;

    void PushBack(gmThread* a_thread);
    void PushFront(gmThread* a_thread);
    // Inserts before a_before; at the end when a_before is null.
    void InsertBefore(gmThread* a_thread, gmThread* a_before);
    void Remove(gmThread* a_thread);
};

typedef bool (*gmThreadIteratorCallback)(gmThread* a_thread, void* a_context);

enum gmMachineCommand
{
    MC_COLLECT_GARBAGE = 0,
    MC_THREAD_EXCEPTION,
    MC_THREAD_CREATE,
    MC_THREAD_DESTROY
};

struct gmFunctionEntry
{
    const char* m_name;
    gmCFunction m_function;
    gmObjFunctor* m_functor;
};

typedef bool (*gmMachineCallback)(gmMachine* a_machine, gmMachineCommand a_command,
                                  const void* a_context);
typedef void (*gmPrintCallback)(gmMachine* a_machine, const char* a_text);
typedef int (*gmDebugThreadCallback)(gmThread* a_thread);

// User-type callbacks.
typedef void (*gmGCDestructCallback)(gmMachine* a_machine, gmUserObject* a_object);
typedef bool (*gmGCTraceCallback)(gmMachine* a_machine, gmUserObject* a_object,
                                  gmGarbageCollector* a_gc, const int a_workLeftToGo,
                                  int& a_workDone);
typedef void (*gmAsStringCallback)(gmObject* a_object, char* a_buffer, int a_len);
typedef void (*gmDebugInfoCallback)(gmObject* a_object, gmMachine* a_machine,
                                    gmDebugChildInfoCallback a_callback);
typedef int (*gmTypeIteratorCallback)(gmThread* a_thread, gmObject* a_object,
                                      gmTableIterator& a_iterator, gmVariable* a_key,
                                      gmVariable* a_value);

struct gmSourceEntry
{
    gmSourceEntry* m_next;
    gmuint32 m_id;
    char* m_source;
    char* m_filename;
};

void gmDefaultPrintCallback(gmMachine* a_machine, const char* a_text);

// Interned strings hash by h = h * 33 + c from 0 over their bytes, 32-bit; h's low bits
// choose a string's bucket. The hash of a joined text follows from its parts' and the second
// part's length.
gmuint32 gmStringHash32(const char* a_string, int a_length);
gmuint32 gmStringHash32OfJoin(gmuint32 a_firstHash, gmuint32 a_secondHash, int a_secondLength);

class gmMachine
{
  public:
    enum
    {
        // the string table's slots at start (see gmStringTable)
        STRING_SLOTS = 8192,
        LOOKUP_PATH_MAX = 2048
    };

    struct Type
    {
        gmStringObject* m_name;
        gmOperatorFunction m_nativeOperators[O_MAXOPERATORS];
        gmFunctionObject* m_operators[O_MAXOPERATORS];
        gmTableObject* m_variables;
        gmGCDestructCallback m_gcDestruct;
        gmGCTraceCallback m_gcTrace;
        gmAsStringCallback m_asString;
        gmDebugInfoCallback m_dbgInfo;
        gmTypeIteratorCallback m_itrFunc;
        gmType m_ParentType;

        void Clear();
    };

    gmMachine();
    ~gmMachine();

    void ResetAndFreeMemory();
    void Init();

    // types
    gmType CreateUserType(const char* a_name);
    void RegisterTypeLibrary(gmType a_type, const gmFunctionEntry* a_entries, int a_count);
    void RegisterTypeVariable(gmType a_type, const char* a_name, const gmVariable& a_value);
    bool RegisterTypeOperator(gmType a_type, gmOperator a_operator, gmFunctionObject* a_function,
                              gmOperatorFunction a_nativeFunction = nullptr,
                              const gmFunctionEntry* a_entry = nullptr);
    void RegisterTypeIterator(gmType a_type, gmTypeIteratorCallback a_callback);
    void RegisterUserCallbacks(gmType a_type, gmGCTraceCallback a_trace,
                               gmGCDestructCallback a_destruct,
                               gmAsStringCallback a_asString = nullptr,
                               gmDebugInfoCallback a_debugInfo = nullptr);
    const char* GetTypeName(gmType a_type) const;
    gmType GetTypeId(const char* a_name) const;
    gmTableObject* GetTypeTable(gmType a_type) const;
    gmType GetTypeParent(gmType a_type) const;
    void SetBaseForType(gmType a_type, gmType a_base);
    int GetNumTypes() const { return (int)m_types.size(); }
    bool IsValidType(gmType a_type) const { return a_type >= 0 && a_type < (int)m_types.size(); }

    gmVariable GetTypeVariable(gmType a_type, const gmVariable& a_key) const
    {
        return IsValidType(a_type) ? m_types[a_type].m_variables->Get(a_key) : gmVariable::s_null;
    }
    gmOperatorFunction GetTypeNativeOperator(gmType a_type, gmOperator a_operator) const
    {
        return IsValidType(a_type) ? m_types[a_type].m_nativeOperators[a_operator] : nullptr;
    }
    gmFunctionObject* GetTypeOperator(gmType a_type, gmOperator a_operator) const
    {
        return IsValidType(a_type) ? m_types[a_type].m_operators[a_operator] : nullptr;
    }
    // True while the type (int, float or table) has exactly its built-in native operators
    // and the fast paths are on: the interpreter may then compute them in place
    // instead of calling them.
    bool HasBuiltInOperators(gmType a_type) const { return (m_builtInOperators >> a_type) & 1u; }
    // Off: the interpreter takes every instruction by its general path (the types' operators,
    // the tables' Get and Set, the frame operations), the reference its fast paths must match.
    void SetFastPaths(bool a_on);
    bool GetFastPaths() const { return m_fastPaths; }
    gmGCDestructCallback GetUserDestructCallback(gmType a_type) const
    {
        return IsValidType(a_type) ? m_types[a_type].m_gcDestruct : nullptr;
    }
    gmGCTraceCallback GetUserTraceCallback(gmType a_type) const
    {
        return IsValidType(a_type) ? m_types[a_type].m_gcTrace : nullptr;
    }
    gmAsStringCallback GetUserAsStringCallback(gmType a_type) const
    {
        return IsValidType(a_type) ? m_types[a_type].m_asString : nullptr;
    }
    gmDebugInfoCallback GetUserDebugInfoCallback(gmType a_type) const
    {
        return IsValidType(a_type) ? m_types[a_type].m_dbgInfo : nullptr;
    }
    gmTypeIteratorCallback GetTypeIteratorCallback(gmType a_type) const
    {
        return IsValidType(a_type) ? m_types[a_type].m_itrFunc : nullptr;
    }

    // libraries and globals
    void RegisterLibrary(const gmFunctionEntry* a_entries, int a_count,
                         const char* a_tableName = nullptr, bool a_newTable = true);
    gmTableObject* GetGlobals() const { return m_global; }

    // objects and memory
    gmStringObject* AllocStringObject(const char* a_string, int a_length = -1);
    gmStringObject* AllocPermanantStringObject(const char* a_string, int a_length = -1);
    gmTableObject* AllocTableObject();
    gmFunctionObject* AllocFunctionObject(gmCFunction a_function = nullptr,
                                          gmObjFunctor* a_functor = nullptr);
    gmUserObject* AllocUserObject(void* a_user, int a_userType);
    void FreeObject(gmObject* a_object);
    void Sys_FreeUniqueString(const char* a_string);
    // The same for a string object known to be in the table: found at the slot it keeps.
    void Sys_FreeStringObject(gmStringObject* a_string);
    // Interns the text a_first followed by a_second without building it first. a_hash is
    // the joined text's hash (see gmStringHash32OfJoin).
    gmStringObject* AllocJoinedStringObject(const char* a_first, int a_firstLength,
                                            const char* a_second, int a_secondLength,
                                            gmuint32 a_hash);
    int GetNumStrings() const { return m_strings.GetCount(); }
    // The interned string of a text, without creating one.
    gmStringObject* FindStringObject(const char* a_string) const;

    void AddCPPOwnedGMObject(gmObject* a_object);
    void RemoveCPPOwnedGMObject(gmObject* a_object);
    bool IsCPPOwnedGMObject(gmObject* a_object) const;

    int GetCurrentMemoryUsage() const;
    void AdjustKnownMemoryUsed(int a_amount);
    int GetDesiredByteMemoryUsageHard() const { return m_desiredByteMemoryUsageHard; }
    void SetDesiredByteMemoryUsageHard(int a_bytes) { m_desiredByteMemoryUsageHard = a_bytes; }
    int GetDesiredByteMemoryUsageSoft() const { return m_desiredByteMemoryUsageSoft; }
    void SetDesiredByteMemoryUsageSoft(int a_bytes) { m_desiredByteMemoryUsageSoft = a_bytes; }
    bool GetAutoMemoryUsage() const { return m_autoMem; }
    void SetAutoMemoryUsage(bool a_autoMem) { m_autoMem = a_autoMem; }
    void EnableGC(bool a_enable) { m_gcEnabled = a_enable; }
    bool IsGCEnabled() const { return m_gcEnabled; }
    bool CollectGarbage(bool a_forceFullCollect = false);
    bool IsGCRunning() const { return !m_gc->IsOff(); }
    int GetStatsGCNumFullCollects() const { return m_statsGCFullCollect; }
    int GetStatsGCNumIncCollects() const { return m_statsGCIncCollect; }
    int GetStatsGCNumWarnings() const { return m_statsGCWarnings; }
    gmGarbageCollector* GetGC() const { return m_gc; }
    gmMemFixedSet& GetFixedSet() { return m_fixedSet; }
    gmMemFixed& GetStackFramePool() { return m_memStackFrames; }
    // Grays an object for the write barrier when a cycle is running.
    void WriteBarrier(const gmVariable& a_old)
    {
        if (a_old.IsReference())
        {
            m_gc->WriteBarrier(a_old.GetObject());
        }
    }

    gmuint32 GetSystemMemUsed() const;
    void Presize(int a_pool8, int a_pool16, int a_pool24, int a_pool32, int a_pool64, int a_pool128,
                 int a_pool256, int a_pool512, int a_stringObj, int a_tableObj, int a_functionObj,
                 int a_userObj, int a_stackFrame);
    gmObject* CheckReference(gmptr a_ref) const;

    // source store and debug mode
    void SetDebugMode(bool a_debug) { m_debug = a_debug; }
    bool GetDebugMode() const { return m_debug; }
    // the instructions one run of a thread may take before it yields; a thread past it is
    // stopped with a run-time error. 0: no limit
    void SetThreadInstructionBudget(int a_budget) { m_threadBudget = a_budget; }
    int GetThreadInstructionBudget() const { return m_threadBudget; }
    // Limits on runaway scripts, each 0 for none. A thread started while no thread runs
    // (by the host) begins a family, and every thread started while one of the family runs
    // joins it. A family may hold at most a_threads live threads and spend at most a_budget
    // instructions in one Execute; past either, the thread in the way is stopped with a
    // run-time error and the rest of its family is killed. While threads run, the
    // variable-sized data of all scripts may take at most a_bytes; an allocation past it
    // fails the running thread.
    void SetThreadFamilyLimit(int a_threads) { m_familyThreadLimit = a_threads; }
    int GetThreadFamilyLimit() const { return m_familyThreadLimit; }
    void SetFamilyFrameBudget(int a_budget) { m_familyFrameBudget = a_budget; }
    int GetFamilyFrameBudget() const { return m_familyFrameBudget; }
    void SetScriptMemoryLimit(int a_bytes) { m_scriptMemoryLimit = a_bytes; }
    int GetScriptMemoryLimit() const { return m_scriptMemoryLimit; }
    gmuint32 AddSourceCode(const char* a_source, const char* a_filename);
    bool GetSourceCode(gmuint32 a_id, const char*& a_source, const char*& a_filename) const;
    const unsigned char* GetInstructionAtBreakPoint(gmuint32 a_sourceId, int a_line) const;

    // compiling and starting script text
    int ExecuteString(const char* a_string, int* a_threadId = nullptr, bool a_now = true,
                      const char* a_filename = nullptr, const gmVariable* a_this = nullptr);
    gmFunctionObject* CompileStringToFunction(const char* a_string, int* a_errorCount = nullptr,
                                              const char* a_filename = nullptr);
    int CheckSyntax(const char* a_string);
    // compiled libraries (gmLibHooks.cpp)
    int CompileStringToLib(const char* a_string, gmStream& a_stream);
    bool ExecuteLib(gmStream& a_stream, int* a_threadId = nullptr, bool a_now = true,
                    const char* a_filename = nullptr, const gmVariable* a_this = nullptr);
    gmFunctionObject* BindLibToFunction(gmStream& a_stream, const char* a_filename = nullptr);

    // paths
    gmVariable Lookup(const char* a_path, gmTableObject* a_table = nullptr);
    const char* ReverseLookup(const char* a_path, const gmVariable& a_value);

    gmLog& GetLog() { return m_log; }
    gmuint32 GetTime() const { return m_time; }

    // threads
    enum
    {
        THREAD_BUCKETS = 128,
        BLOCK_BUCKETS = 64,
        MAX_KILLED_THREADS = 16,
        MC_SIGNAL_THREAD_DONE = 65535
    };
    gmThread* CreateThread(int* a_threadId = nullptr, int a_priority = 0);
    gmThread* CreateThread(const gmVariable& a_this, const gmVariable& a_function,
                           int* a_threadId = nullptr);
    gmThread* GetThread(int a_id) const;
    int GetThreadId();
    void KillThread(int a_id);
    void KillExceptionThreads();
    void ForEachThread(gmThreadIteratorCallback a_callback, void* a_context);
    bool Signal(const gmVariable& a_value, int a_dstThreadId, int a_srcThreadId);
    int Sys_Block(gmThread* a_thread, int a_count, const gmVariable* a_values, bool a_endOn);
    void Sys_SwitchState(gmThread* a_thread, int a_state);
    void Sys_RemoveSignals(gmThread* a_thread);
    void Sys_RemoveBlocks(gmThread* a_thread);
    void Sys_SignalCreateThread(gmThread* a_thread);
    // Whether a running thread may start another; if not, the reason is logged and its
    // family is marked to be stopped.
    bool Sys_MayCreateThread(gmThread* a_creator);
    // A run of a thread begins and ends (gmThreadRun).
    void Sys_BeginRun(gmThreadRun* a_run);
    void Sys_EndRun(gmThreadRun* a_run);
    // Logs why the innermost run's budget ran out.
    void Sys_LogBudgetSpent();
    // After a thread failed: when its family ran away, kills the family's threads that are
    // not in the middle of a run (those are killed at the end of the Execute).
    void Sys_StopRunawayFamily(int a_family);
    // The live thread that began the family of a thread, or null.
    gmThread* GetFamilyRoot(const gmThread* a_thread) const;
    int Execute(gmuint32 a_delta);
    int GetNumThreads() const;
    bool ExecuteFunction(gmFunctionObject* a_function, int* a_threadId = nullptr, bool a_now = true,
                         const gmVariable* a_this = nullptr);
    // The thread-done value signalled when a thread ends or fails.
    static gmVariable ThreadDoneValue(int a_threadId);
    const gmThreadList& GetRunningThreads() const { return m_runningThreads; }
    const gmThreadList& GetKilledThreads() const { return m_killedThreads; }
    const gmThreadList& GetDeletedThreads() const { return m_deletedThreads; }
    void Sys_SetThreadIdCounter(int a_id) { m_threadId = a_id; }

    static gmMachineCallback s_machineCallback;
    static gmPrintCallback s_printCallback;

    // debugger hooks
    void* m_debugUser;
    gmDebugThreadCallback m_line;
    gmDebugThreadCallback m_call;
    gmDebugThreadCallback m_callEnd;
    gmDebugThreadCallback m_return;
    gmDebugThreadCallback m_isBroken;
    gmDebugThreadCallback m_isKilled;

  private:
    static void ScanRootsCallBack(gmMachine* a_machine, gmGarbageCollector* a_gc);
    void ResetDefaultTypes();
    void RefreshBuiltInOperators();
    void BuildMachine();
    void AdaptLimitsAfterFullCollect();
    void RegisterNewObject(gmObject* a_object, int a_recordSize);
    gmVariable LookupName(gmTableObject* a_table, const char* a_name, size_t a_length) const;
    gmStringObject* NewStringObject(const char* a_first, int a_firstLength, const char* a_second,
                                    int a_secondLength, gmuint32 a_hash);
    gmStringObject* FindString(const char* a_string, int a_length, gmuint32 a_hash) const;
    gmStringObject* Reuse(gmStringObject* a_string);

    struct PtrHash
    {
        size_t operator()(const gmObject* a_object) const { return (uintptr_t)a_object / 8; }
    };

    struct ThreadFamily
    {
        int m_root = 0; // the id of the thread that began it
        int m_threads = 0;
        long long m_work = 0; // instructions spent in frame m_frame
        gmuint32 m_frame = 0;
        bool m_runaway = false;
    };
    void JoinFamily(gmThread* a_thread);
    void LeaveFamily(gmThread* a_thread);
    void KillFamilyThreads(int a_family, bool a_skipRunning);
    bool IsInARun(const gmThread* a_thread) const;

    void ScanThreadRoots(gmGarbageCollector* a_gc);
    gmuint32 ThreadsSystemMemUsed() const;
    void DeleteAllThreads();
    gmBlockList* FindBlockList(const gmVariable& a_value) const;
    void ActOnBlock(struct gmBlock* a_block, int a_srcThreadId);

    gmGarbageCollector* m_gc;
    int m_threadId;
    gmuint32 m_time;
    gmThreadList m_runningThreads;
    gmThreadList m_blockedThreads;
    gmThreadList m_sleepingThreads;
    gmThreadList m_killedThreads;
    gmThreadList m_exceptionThreads;
    gmThreadList m_deletedThreads;
    gmThread* m_threads[THREAD_BUCKETS];
    gmThread* m_nextThread;
    bool m_nextThreadValid;
    gmBlockList* m_blocks[BLOCK_BUCKETS];
    gmTableObject* m_global;

    gmMemFixed m_memStringObj;
    gmMemFixed m_memTableObj;
    gmMemFixed m_memFunctionObj;
    gmMemFixed m_memUserObj;
    gmMemFixed m_memStackFrames;
    gmMemFixedSet m_fixedSet;

    int m_desiredByteMemoryUsageHard;
    int m_desiredByteMemoryUsageSoft;
    int m_currentMemoryUsage;
    bool m_autoMem;
    bool m_gcEnabled;
    int m_framesSinceLastIncCollect;
    int m_gcPhaseCount;
    int m_statsGCFullCollect;
    int m_statsGCIncCollect;
    int m_statsGCWarnings;

    gmStringTable m_strings;
    std::vector<Type> m_types;
    // bit per type id: see HasBuiltInOperators
    gmuint32 m_builtInOperators;
    bool m_fastPaths = true;
    std::unordered_set<gmObject*, PtrHash> m_cppOwnedGMObjs;
    bool m_debug;
    int m_threadBudget = 0;
    int m_familyThreadLimit = 0;
    int m_familyFrameBudget = 0;
    int m_scriptMemoryLimit = 0;
    // the families by id, the last id handed out, the Execute count and whether a family
    // ran away in this Execute
    std::unordered_map<int, ThreadFamily> m_families;
    int m_lastFamily = 0;
    gmuint32 m_frameCount = 0;
    bool m_runawayFamily = false;
    // the innermost run in progress, linked to the runs it interrupted
    gmThreadRun* m_run = nullptr;
    gmSourceEntry* m_source;
    gmLog m_log;

    friend class DisableGCInScope;

    gmMachine(const gmMachine&) = delete;
    gmMachine& operator=(const gmMachine&) = delete;
};

// Turns collection off for its lifetime, then restores the previous state. Nests.
class DisableGCInScope
{
  public:
    explicit DisableGCInScope(gmMachine* a_machine)
        : m_machine(a_machine), m_OldGCState(a_machine->m_gcEnabled)
    {
        m_machine->m_gcEnabled = false;
    }
    ~DisableGCInScope() { m_machine->m_gcEnabled = m_OldGCState; }

  private:
    gmMachine* m_machine;
    bool m_OldGCState;
};

#endif
