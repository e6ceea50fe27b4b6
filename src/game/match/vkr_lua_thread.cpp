// Each Lua module runs its code on a thread of its own: the server hands it a callback and
// waits until a wall-clock deadline. All module code of a server frame shares one wait; a
// callback raised inside a module's host call must end by half of that module's window, so
// the module keeps the other half for its own code and a chain of callbacks ends before the
// wait of the module that started it. Past its deadline the module the callback belongs to is
// abandoned: its thread keeps its state, its SQLite calls are interrupted, and each of its
// host calls, which take the lock the server takes before it resumes, is refused from then
// on. A host call in progress finishes first: the callbacks it raised end by their earlier
// deadlines. An abandoned thread's state is closed once the thread ends.
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "g_match.h"
#include "vkr_lua.h"

struct vkrLuaWorker
{
    std::thread thread;
    std::condition_variable wake; // a callback to run, or the end
    std::condition_variable done; // the callback ended, or a host call did
    vkrLuaVM* vm;
    int nargs, nresults, status;
    bool job, finished, quit, ended;
    int hostCalls; // host calls of the module in progress
};

// the lock of the server's state: the server holds it while it waits on a module (the wait
// releases it), a module's thread while it is in a host call
static std::mutex serverLock;
// whether this thread holds serverLock for a host call, and the module whose thread it is
// (in the static TLS block: the sanitizers' leak check at exit could not read a dynamic
// one of a thread still running)
static thread_local bool holdsLock __attribute__((tls_model("initial-exec")));
static thread_local vkrLuaVM* threadModule __attribute__((tls_model("initial-exec")));

// abandoned modules whose thread may still run, one a slot at most
static vkrLuaVM* abandonedModules[LUA_NUM_VM];

static bool IsAbandoned(const vkrLuaVM* vm)
{
    return __atomic_load_n(&vm->abandoned, __ATOMIC_ACQUIRE) != 0;
}

// ---- the thread ----

static void WorkerMain(vkrLuaWorker* w)
{
    threadModule = w->vm;
    std::unique_lock<std::mutex> lock(serverLock);
    for (;;)
    {
        w->wake.wait(lock, [w] { return w->job || w->quit; });
        if (!w->job)
            break;
        w->job = false;
        lock.unlock();
        vkrLuaVM* vm = w->vm;
        vm->cpuStart = VKR_LuaNow();
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        vm->lookAt = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
        int status = lua_pcall(vm->L, w->nargs, w->nresults, 0);
        vm->cpuUsedNs = VKR_LuaNow() - vm->cpuStart;
        lock.lock();
        w->status = status;
        w->finished = true;
        w->done.notify_all();
        if (IsAbandoned(vm))
            break;
    }
    w->ended = true;
    w->done.notify_all();
}

kboolean VKR_LuaStartWorker(vkrLuaVM* vm)
{
    vkrLuaWorker* w = new vkrLuaWorker();
    w->vm = vm;
    try
    {
        w->thread = std::thread(WorkerMain, w);
    }
    catch (const std::system_error&)
    {
        delete w;
        return kfalse;
    }
    vm->worker = w;
    return ktrue;
}

// ---- the server's wait ----

long long VKR_LuaWallNow(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

kboolean VKR_LuaCallWindow(long long waitNs, long long nestedWaitNs, long long minNs,
                           long long* until, int* depth)
{
    long long now = VKR_LuaWallNow();
    // a module's thread raises events only inside a host call, under the lock
    vkrLuaVM* caller = holdsLock ? threadModule : nullptr;
    if (caller)
    {
        *depth = caller->depth + 1;
        *until =
            caller->nestedUntil < now + nestedWaitNs ? caller->nestedUntil : now + nestedWaitNs;
    }
    else
    {
        *depth = 0;
        *until = now + waitNs;
    }
    return *depth <= LUA_MAX_NESTING && *until - now >= minNs ? ktrue : kfalse;
}

static std::chrono::steady_clock::time_point SteadyTime(long long ns)
{
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(ns)));
}

// the window of a callback about to start
static void SetWindow(vkrLuaVM* vm, long long until, int depth)
{
    long long now = VKR_LuaWallNow();
    vm->depth = depth;
    vm->callStart = now;
    vm->deadline = until;
    vm->nestedUntil = now + (until - now) / 2;
    // a locked database is waited for at most the callback's CPU time and half its window
    long long lockWait = (until - now) / 2;
    long long callbackNs = (long long)vm->limitMs * 1000000LL / LUA_BUILD_CPU_FACTOR;
    if (lockWait > callbackNs)
        lockWait = callbackNs;
    // and never past what is left of the share the callback is charged to
    if (vm->lockLeftNs > 0 && lockWait > vm->lockLeftNs)
        lockWait = vm->lockLeftNs;
    vm->lockWaitUntil = now + lockWait;
}

int VKR_LuaRunOnWorker(vkrLuaVM* vm, int nargs, int nresults, long long until, int depth)
{
    vkrLuaWorker* w = vm->worker;
    // a module's host call that raises an event already holds the lock
    std::unique_lock<std::mutex> lock =
        holdsLock ? std::unique_lock<std::mutex>(serverLock, std::adopt_lock)
                  : std::unique_lock<std::mutex>(serverLock);
    SetWindow(vm, until, depth);
    w->nargs = nargs;
    w->nresults = nresults;
    w->finished = false;
    w->job = true;
    w->wake.notify_one();
    auto deadline = SteadyTime(until);
    bool abandon = false;
    while (!w->finished)
    {
        if (w->done.wait_until(lock, deadline) != std::cv_status::timeout || w->finished)
            continue;
        // a host call in progress changes the server's state: it finishes first. The callbacks
        // it raised in other modules end by this module's nestedUntil, before this deadline,
        // and no more start, so what is left of it is the server's own code.
        if (w->hostCalls > 0)
        {
            w->done.wait(lock, [w] { return w->finished || w->hostCalls == 0; });
            if (w->finished)
                break;
        }
        abandon = true;
        __atomic_store_n(&vm->abandoned, 1, __ATOMIC_RELEASE);
        VKR_LuaSqlInterrupt(vm);
        break;
    }
    int status = abandon ? LUA_ABANDONED : w->status;
    if (holdsLock)
        lock.release();
    return status;
}

// ---- host calls ----

void VKR_LuaHostEnter(lua_State* L)
{
    vkrLuaVM* vm = threadModule;
    // the server's own thread, or a state without a module
    if (!vm || vm != VKR_LuaVM(L))
        return;
    serverLock.lock();
    if (IsAbandoned(vm))
    {
        serverLock.unlock();
        luaL_error(L, "the server stopped waiting on this module");
    }
    holdsLock = true;
    vm->worker->hostCalls++;
}

void VKR_LuaHostLeave(lua_State* L)
{
    vkrLuaVM* vm = threadModule;
    if (!vm || vm != VKR_LuaVM(L))
        return;
    vm->worker->hostCalls--;
    vm->worker->done.notify_all();
    holdsLock = false;
    serverLock.unlock();
}

// upvalues: the function, VKR_LuaPlaceOwnError for it
static int HostCall(lua_State* L)
{
    int args = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2);
    VKR_LuaHostEnter(L);
    int status = lua_pcall(L, args, LUA_MULTRET, 1);
    VKR_LuaHostLeave(L);
    if (status != LUA_OK)
        return lua_error(L);
    return lua_gettop(L) - 1;
}

// pushes a host call of the C function on the top of the stack
static void GateTop(lua_State* L)
{
    lua_pushvalue(L, -1);
    lua_pushvalue(L, -1);
    lua_pushnil(L);
    lua_pushcclosure(L, VKR_LuaPlaceOwnError, 2);
    lua_pushcclosure(L, HostCall, 2);
}

void VKR_LuaGateTable(lua_State* L)
{
    int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table))
    {
        if (lua_iscfunction(L, -1))
        {
            GateTop(L);
            lua_pushvalue(L, -3);
            lua_insert(L, -2);
            lua_rawset(L, table);
        }
        lua_pop(L, 1);
    }
}

void VKR_LuaGateGlobal(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    GateTop(L);
    lua_setglobal(L, name);
    lua_pop(L, 1);
}

// ---- ending modules ----

static void CloseModule(vkrLuaVM* vm)
{
    if (vm->L)
        lua_close(vm->L);
    delete vm->worker;
    free(vm);
}

void VKR_LuaReleaseModule(vkrLuaVM* vm)
{
    vkrLuaWorker* w = vm->worker;
    if (w && IsAbandoned(vm))
    {
        // a thread left from an earlier run of the slot is waited for before a module is
        // loaded there, so at most one is kept a slot
        VKR_LuaReapAbandoned(0);
        abandonedModules[vm->slot] = vm;
        return;
    }
    if (w)
    {
        {
            std::lock_guard<std::mutex> lock(serverLock);
            w->quit = true;
        }
        w->wake.notify_one();
        w->thread.join();
    }
    CloseModule(vm);
}

// the module file stays loaded while a thread of it runs: the host may unload it otherwise
static void KeepModuleLoaded(void)
{
    Dl_info info;
    if (dladdr((void*)&KeepModuleLoaded, &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

kboolean VKR_LuaReapAbandoned(int waitMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    kboolean allEnded = ktrue;
    for (vkrLuaVM*& vm : abandonedModules)
    {
        if (!vm)
            continue;
        vkrLuaWorker* w = vm->worker;
        {
            std::unique_lock<std::mutex> lock(serverLock);
            if (waitMs > 0)
                w->done.wait_until(lock, until, [w] { return w->ended; });
            if (!w->ended)
            {
                allEnded = kfalse;
                continue;
            }
        }
        w->thread.join();
        CloseModule(vm);
        vm = nullptr;
    }
    if (!allEnded && waitMs > 0)
        KeepModuleLoaded();
    return allEnded;
}

// whether an abandoned module's thread still runs, waiting for its end until the time given
static bool StillRuns(vkrLuaVM* vm, std::chrono::steady_clock::time_point until)
{
    if (!vm || !vm->worker || !IsAbandoned(vm))
        return false;
    vkrLuaWorker* w = vm->worker;
    std::unique_lock<std::mutex> lock(serverLock);
    w->done.wait_until(lock, until, [w] { return w->ended; });
    return !w->ended;
}

const char* VKR_LuaAbandonedRunning(int slot, int waitMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    VKR_LuaReapAbandoned(0);
    for (int i = 0; i < LUA_NUM_VM; i++)
    {
        if (slot >= 0 && i != slot)
            continue;
        // a module abandoned this level is still in its slot
        if (StillRuns(vms[i], until))
            return vms[i]->file;
        if (StillRuns(abandonedModules[i], until))
            return abandonedModules[i]->file;
    }
    VKR_LuaReapAbandoned(0);
    return nullptr;
}
