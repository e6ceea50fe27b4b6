/*
 * Hosts a game server module: it answers the module's system calls, steps levels frame by frame
 * and keeps the clients, cvars, configstrings and console buffer. Control goes out through
 * callModule and comes back through systemCall and dispatch, which find the server in
 * g_activeServer. A module error unwinds as HostLevelError to the host's frame, which ends the
 * level. Console commands and client drops asked for by the module are queued and carried out
 * between calls. A module call can end the level, so code that goes on with it checks
 * levelRunning_ again.
 */
#include "host_server.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdarg>
#include <climits>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "host_info.h"
#include "host_call.h"
#include "host_console_text.h"
#include "host_services.h"

namespace
{
// The module's callback has no context argument, so systemCall finds its server here. callModule,
// runInModule and the two loading methods set it before module code can run, which lets more than
// one HostServer exist in a process.
HostServer* g_activeServer = nullptr;

// Calls past this number are still counted by recordCall, but their records are no longer kept.
const size_t kMaxCallLog = 200000;
const size_t kMaxConsoleText = 1 << 20;
// per client; a bot match sends each client a command or two a second, so a long run with
// many clients must not keep them all
const size_t kMaxServerCommandLog = 256;
// Bounds what executeBuffer runs in one frame, so a cvar whose vstr text calls itself cannot hold
// the frame forever.
const int kMaxCommandsPerFrame = 10000;
// the console command buffer's size: a text added that does not fit is dropped whole
const size_t kCommandBufferSize = 64 * 1024;
// the console commands queued and run that the host keeps for the tests
const size_t kMaxCommandRecords = 50000;
// entity flags of the shared part that decide who receives an entity
const int kSvfNoClient = 0x1;
const int kSvfSingleClient = 0x800;
// values of the "gamestate" cvar
const int kGameStatePlaying = 0;
const int kGameStateCountdown = 1;
const int kGameStateWarmup = 2;
const int kGameStateIntermission = 3;
const int kGameStateReset = 5;
// the info strings the host builds from its cvars
const int kServerInfoString = 0;
const int kSystemInfoString = 1;
const int kGameInfoString = 21;

// G_ERROR never returns to the module: this unwinds to the host's frame around vmMain.
struct HostLevelError
{
    std::string message;
};

const char* const kUserinfoTooLong = "User info too long.";

// The user info as the module reads it: every letter-case form of "ip" removed and the host's
// address first, where no client key can shadow it and no read limit can cut it off. False when
// the result would not fit the module's user-info buffer.
bool userinfoWithAddress(const std::string& userinfo, const std::string& address, std::string& out)
{
    // The remaining text is appended directly behind the address, so it is expected to begin with
    // a backslash or be empty. With the address "bot", "\ip\x\name\y" becomes "\ip\bot\name\y".
    // out is written only on success, so a caller may pass the stored user info and keep the old
    // text when the new one is too long.
    std::string rest = userinfo;
    HostInfoRemoveAnyCase(rest, "ip");
    std::string info = "\\ip\\" + address + rest;
    if (info.size() >= MAX_INFO_STRING)
        return false;
    out = info;
    return true;
}

// The name goes into the path "maps/<name>.map", so separators and dots are refused along with the
// empty name and names over 63 characters. The unsigned char matters: isalnum is undefined for
// negative values, which a plain char above 127 could give.
bool mapNameIsSafe(const std::string& name)
{
    if (name.empty() || name.size() > 63)
        return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '-')
            return false;
    return true;
}

// Splits the map's entity text the way the module's entity reader expects: quoted texts
// without their quotes, braces, and words.
std::vector<std::string> entityTokens(const std::string& text)
{
    // The text { "classname" "light" } gives the four tokens {, classname, light and }. A word
    // runs to the next blank, so a brace is a token of its own when blanks stand around it. An
    // empty pair of quotes gives an empty token, and a quote left open takes the rest of the text.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size())
    {
        char c = text[i];
        // The cast makes bytes above 127 count as text; as negative chars they would pass for
        // blanks.
        if ((unsigned char)c <= ' ')
        {
            i++;
            continue;
        }
        std::string tok;
        if (c == '"')
        {
            i++;
            while (i < text.size() && text[i] != '"')
                tok += text[i++];
            i++;
        }
        else
            while (i < text.size() && (unsigned char)text[i] > ' ')
                tok += text[i++];
        out.push_back(tok);
    }
    return out;
}

void defaultOutput(void*, const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// The rows of the call numbers below this, found once and then read by number: every call
// the module makes asks for its row.
const int kDirectCallRows = 1024;

// Asks G_SyscallInfo for the first 1024 numbers in one go. callInfo holds the table as a function
// static, so it is built at the first system call and shared by the servers of the process.
struct CallRows
{
    const gameSyscallInfo_t* byNumber[kDirectCallRows];
    CallRows()
    {
        for (int n = 0; n < kDirectCallRows; n++)
            byNumber[n] = G_SyscallInfo(n);
    }
};

// the row of a call number (as the int it is dispatched as), or null
const gameSyscallInfo_t* callInfo(int number)
{
    static const CallRows rows;
    if (number >= 0 && number < kDirectCallRows)
        return rows.byNumber[number];
    return G_SyscallInfo(number);
}
} // namespace

// configstrings_ gets its full size here, so an index checked against MAX_CONFIGSTRINGS can be
// used directly. The first server made becomes the active one; a later one takes over when it
// loads or calls its module.
HostServer::HostServer() : parser_(files_), configstrings_(MAX_CONFIGSTRINGS)
{
    if (g_activeServer == nullptr)
        g_activeServer = this;
    output_ = defaultOutput;
    startMsec_ = HostNowMsec();
    // These callbacks get this object as their context, so the server has to stay at its address
    // while the cvars, the parser and the world can still call back.
    cvars_.setPrinter(cvarPrint, this);
    parser_.setPrinter(cvarPrint, this);
    world_.setEntityView(entityView, this);
    world_.setEntityTable(entityTable);
    world_.setMap(&map_.world);

    // cvars the host owns and the server module reads
    cvars_.registerVar("sv_maxclients", "20",
                       HOST_CVAR_SERVERINFO | HOST_CVAR_LATCH | HOST_CVAR_ARCHIVE);
    cvars_.registerVar("dedicated", "1", HOST_CVAR_LATCH);
    cvars_.registerVar("sv_cheats", "0", 8);
    cvars_.registerVar("developer", "0", 0);
    cvars_.registerVar("mapname", "nomap", HOST_CVAR_SERVERINFO | HOST_CVAR_ROM);
    cvars_.registerVar("nextmap", "", 0);
    cvars_.registerVar("nextcampaign", "", 0);
    cvars_.registerVar("gamestate", "-1", HOST_CVAR_ROM);
    cvars_.registerVar("sv_punkbuster", "0", HOST_CVAR_SERVERINFO | HOST_CVAR_ROM);
    cvars_.registerVar("sv_pure", "0", 8);
    cvars_.registerVar("sv_pakNames", "", 8 | HOST_CVAR_ROM);
    cvars_.registerVar("sv_paks", "", 8 | HOST_CVAR_ROM);
    cvars_.registerVar("sv_maxrate", "0", HOST_CVAR_SERVERINFO | HOST_CVAR_ARCHIVE);
    cvars_.registerVar("sv_hostname", HOST_DEFAULT_SERVER_NAME,
                       HOST_CVAR_SERVERINFO | HOST_CVAR_ARCHIVE);
    cvars_.registerVar("sv_fps", "20", 0);
    cvars_.registerVar("numBots", "0", 0);
    cvars_.registerVar("savegame_loading", "0", HOST_CVAR_ROM);
}

HostServer::~HostServer()
{
    // The order counts: the level's shutdown runs module code that may still write files, so the
    // files are closed after it, and the module's code is unloaded after that. g_activeServer is
    // cleared last, since systemCall needs it during the shutdown.
    if (levelRunning_)
        shutdownLevel();
    files_.closeAll();
    module_.unload();
    if (g_activeServer == this)
        g_activeServer = nullptr;
}

void HostServer::setOutput(outputFn_t fn, void* ctx)
{
    output_ = fn;
    outputCtx_ = ctx;
}

void HostServer::setLogOutput(outputFn_t fn, void* ctx)
{
    logOutput_ = fn;
    logOutputCtx_ = ctx;
}

void HostServer::setRoots(const std::string& baseDir, const std::string& gameDir,
                          const std::string& writeDir)
{
    files_.setRoots(baseDir, gameDir, writeDir);
    // the folders as the modules know them: fs_homepath/fs_game is the write folder, so a
    // module's files and its databases share one folder
    std::string write = HostAbsolutePath(writeDir);
    // The write folder is split at its last slash: "/srv/run/out" gives the home "/srv/run" and
    // the game "out". A folder directly under the root, such as "/out", has its slash at 0 and
    // gets "/" as its home instead of an empty text.
    size_t slash = write.find_last_of('/');
    std::string home = slash == 0 ? "/" : write.substr(0, slash);
    const struct
    {
        const char* name;
        std::string value;
    } roots[] = {{"fs_basepath", HostAbsolutePath(baseDir)},
                 {"fs_homepath", home},
                 {"fs_game", write.substr(slash + 1)}};
    for (const auto& root : roots)
    {
        cvars_.registerVar(root.name, "", HOST_CVAR_INIT | HOST_CVAR_PROTECTED);
        cvars_.set(root.name, root.value, HOST_SET_HOST);
    }
}

bool HostServer::loadModule(const std::string& path)
{
    // Set before the load, so that a system call made while the module is being loaded already
    // finds this server.
    g_activeServer = this;
    if (!module_.load(path, systemCall))
    {
        print("^1cannot load the server module: " + module_.error() + "\n");
        return false;
    }
    return true;
}

void HostServer::bindLinkedModule(HostModule::dllEntry_t dllEntry, HostModule::vmMain_t vmMain)
{
    g_activeServer = this;
    module_.bindLinked(dllEntry, vmMain, systemCall);
}

// Runs host code under the same rules as a module call. The raised moduleDepth_ makes G_ERROR
// throw instead of ending the level on the spot, and the catch here ends it once fn's frames are
// gone.
void HostServer::runInModule(void (*fn)(void* ctx), void* ctx)
{
    g_activeServer = this;
    moduleDepth_++;
    try
    {
        fn(ctx);
    }
    catch (const HostLevelError& e)
    {
        // The depth goes down first: endOpenLine prints only at depth 0, and endLevelAfterError
        // may enter the module again.
        moduleDepth_--;
        endOpenLine();
        endLevelAfterError(e.message);
        return;
    }
    moduleDepth_--;
    endOpenLine();
}

void HostServer::print(const std::string& text)
{
    // An empty text leaves lineOpen_ alone, since it neither opens nor ends a line.
    if (!text.empty())
        lineOpen_ = text.back() != '\n';
    // The limit is tested before the text is added, so the stored console can pass it by the
    // length of one text. Output still goes to output_ when the store is full.
    if (console_.size() < kMaxConsoleText)
        console_ += text;
    if (collectPrinted_ && commandPrinted_.size() < kMaxConsoleText)
        commandPrinted_ += text;
    if (output_)
        output_(outputCtx_, text);
}

void HostServer::endOpenLine()
{
    // Only the outermost return closes an unfinished line. After a nested call the module that is
    // still running may want to print the rest of it.
    if (moduleDepth_ == 0 && lineOpen_)
        print("\n");
}

void HostServer::cvarPrint(void* ctx, const std::string& text)
{
    // a refused set of a command file's line names that line; the module's own are its own
    HostServer* server = (HostServer*)ctx;
    if (server->moduleDepth_ == 0)
        server->printWhere(text);
    else
        server->print(text);
}

void HostServer::fault(const std::string& text)
{
    faults_.push_back(text);
    print("^1host: " + text + "\n");
}

void HostServer::recordCall(int number, const std::string& text)
{
    // Common numbers are counted in a plain array and others, negative ones included, in a map, so
    // a frequent call costs no map search.
    if (number >= 0 && number < kCountedCalls)
        callCountTable_[number]++;
    else
        otherCallCounts_[number]++;
    if (callLog_.size() >= kMaxCallLog)
        return;
    // the whole log's room at once: growing it moved every record so far, over and over
    if (callLog_.capacity() == 0)
        callLog_.reserve(kMaxCallLog);
    callLog_.push_back(HostCallRecord{number, text});
}

void HostServer::clearRecords()
{
    // Swapping with an empty container gives the memory back, which clear would not do for a
    // vector or string.
    std::vector<HostCallRecord>().swap(callLog_);
    std::fill(std::begin(callCountTable_), std::end(callCountTable_), 0);
    otherCallCounts_.clear();
    std::string().swap(console_);
    std::vector<std::string>().swap(faults_);
    std::vector<HostConsoleCommand>().swap(queued_);
    std::vector<std::string>().swap(executed_);
    std::vector<std::string>().swap(broadcast_);
    for (HostClient& c : clients_)
    {
        // The commands thrown away are added to the trimmed count, because botCommandsRead counts
        // from the client's first command. With 128 trimmed and 20 held the count becomes 148, and
        // a bot that had read 140 is moved on to 148 at its next read.
        c.serverCommandsTrimmed += c.serverCommands.size();
        std::vector<std::string>().swap(c.serverCommands);
    }
}

int HostServer::callCount(int number) const
{
    if (number >= 0 && number < kCountedCalls)
        return callCountTable_[number];
    auto it = otherCallCounts_.find(number);
    return it == otherCallCounts_.end() ? 0 : it->second;
}

std::map<int, int> HostServer::callCounts() const
{
    // The map holds the uncommon numbers already; the array's entries are added to a copy of it,
    // leaving out numbers that were not called.
    std::map<int, int> counts = otherCallCounts_;
    for (int n = 0; n < kCountedCalls; n++)
        if (callCountTable_[n])
            counts[n] = callCountTable_[n];
    return counts;
}

int HostServer::frameMsec() const
{
    // The rate is held between 1 and 1000, so the division has no zero divisor and a frame lasts
    // at least 1 ms. The result is cut to whole milliseconds: 20 gives 50 and 30 gives 33.
    int fps = cvars_.integer("sv_fps");
    if (fps < 1)
        fps = 1;
    if (fps > 1000)
        fps = 1000;
    return 1000 / fps;
}

int HostServer::maxClients() const
{
    // Clamped to 1 through MAX_CLIENTS, so the slot loops that run up to it stay inside clients_
    // whatever the cvar holds.
    int n = cvars_.integer("sv_maxclients");
    return n < 1 ? 1 : n > MAX_CLIENTS ? MAX_CLIENTS : n;
}

const HostClient& HostServer::client(int clientNum) const
{
    // A number out of range gets this shared empty record, so callers have a valid reference
    // without a null test.
    static const HostClient none;
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return none;
    return clients_[clientNum];
}

const std::string& HostServer::configstring(int index) const
{
    static const std::string empty;
    if (index < 0 || index >= MAX_CONFIGSTRINGS)
        return empty;
    return configstrings_[(size_t)index];
}

std::string HostServer::serverInfo() const
{
    return cvars_.infoString(HOST_CVAR_SERVERINFO);
}

void HostServer::publishServerInfo()
{
    configstrings_[kServerInfoString] = serverInfo();
    configstrings_[kSystemInfoString] = cvars_.infoString(8);
    configstrings_[kGameInfoString] = cvars_.infoString(HOST_CVAR_GAMEINFO);
    // The change count is stored with the strings built from it; publishServerInfoWhenChanged
    // compares the two and skips the work while they agree. G_SET_CONFIGSTRING stores -1 here to
    // force a rebuild after the module wrote one of these strings.
    publishedCvarChanges_ = cvars_.changeCount();
}

// as an engine does: the info strings are built again only after a cvar changed (or the
// module wrote over them)
void HostServer::publishServerInfoWhenChanged()
{
    if (cvars_.changeCount() != publishedCvarChanges_)
        publishServerInfo();
}

// --- module calls -------------------------------------------------------------------------

namespace
{
long long steadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#if defined(__x86_64__) || defined(__i386__)
// Nanoseconds a tick of the time stamp counter, measured once against the steady clock; 0
// where the processor does not say the counter runs at a constant rate through sleep states.
double measureTickNanos()
{
    // The first line that begins with "flags" is taken to speak for all processors. If the file
    // cannot be opened the line stays empty, neither word is found, and the clock falls back to
    // steadyNanos.
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    bool constant = false, nonstop = false;
    while (std::getline(cpuinfo, line) && line.compare(0, 5, "flags") != 0)
    {
    }
    std::istringstream flags(line);
    std::string flag;
    while (flags >> flag)
    {
        constant = constant || flag == "constant_tsc";
        nonstop = nonstop || flag == "nonstop_tsc";
    }
    if (!constant || !nonstop)
        return 0;
    const long long nanos0 = steadyNanos();
    const unsigned long long ticks0 = __rdtsc();
    long long nanos1 = nanos0;
    // Spins until 20 ms have passed on the steady clock, long enough for the cost of reading the
    // clocks to matter little. If 60,000,000 ticks went by in that time, a tick is a third of a
    // nanosecond.
    while (nanos1 - nanos0 < 20000000)
        nanos1 = steadyNanos();
    const unsigned long long ticks1 = __rdtsc();
    if (ticks1 <= ticks0)
        return 0;
    return (double)(nanos1 - nanos0) / (double)(ticks1 - ticks0);
}

double tickNanos()
{
    // The function static makes the 20 ms measurement happen once; later calls return the stored
    // figure.
    static const double nanos = measureTickNanos();
    return nanos;
}

long long clockTicks()
{
    // The unit depends on tickNanos: counter ticks when it is above 0, nanoseconds otherwise.
    // hostNanos makes the same choice when it converts, so the two tests have to stay alike.
    return tickNanos() > 0 ? (long long)__rdtsc() : steadyNanos();
}
#else
double tickNanos()
{
    return 0;
}

long long clockTicks()
{
    return steadyNanos();
}
#endif
} // namespace

void HostServer::CallClock::readClock()
{
    // The stretch since the last mark is added only if the host was running during it. The mark
    // moves in both cases, so time spent in the module falls out of the sum.
    const long long now = clockTicks();
    if (inHost)
        hostTicks += now - mark;
    mark = now;
}

long long HostServer::CallClock::hostNanos() const
{
    const double perTick = tickNanos();
    return perTick > 0 ? (long long)((double)hostTicks * perTick) : hostTicks;
}

void HostServer::setCallTiming(bool on)
{
    // tickNanos would otherwise spend its 20 ms of measuring inside the first timed stretch.
    tickNanos(); // measured before the first call is timed
    callClock_.enter(callClock_.inHost);
    callClock_.on = on;
    callClock_.enter(callClock_.inHost);
}

// Every entry into vmMain made by this file goes through here. Without a loaded module the answer
// is -1, the same value refusalText reads as a command not handled; after a module error it is 0,
// so callers that care must look at levelRunning_. Calls may nest, as when a bot's command is run
// from inside a system call.
intptr_t HostServer::callModule(int command, intptr_t a0, intptr_t a1, intptr_t a2)
{
    if (!module_.loaded())
        return -1;
    // Switches the call clock to the module's side for this scope; the matching object in
    // systemCall switches it to the host's while a request is served.
    CallSide side(callClock_, false);
    g_activeServer = this;
    moduleDepth_++;
    intptr_t result = 0;
    try
    {
        result = module_.call(command, a0, a1, a2);
    }
    catch (const HostLevelError& e)
    {
        // Leaving the depth raised here would keep open lines open and make a later G_ERROR
        // outside the module throw with no frame to catch it.
        moduleDepth_--;
        endOpenLine();
        endLevelAfterError(e.message);
        return 0;
    }
    moduleDepth_--;
    endOpenLine();
    return result;
}

void HostServer::endLevelAfterError(const std::string& message)
{
    levelError_ = message;
    print("^1server error: " + message + (message.empty() || message.back() != '\n' ? "\n" : ""));
    // Reached again when the module fails inside the shutdown started below. The inner call only
    // reports its message and returns, and the outer one goes on with the clean-up.
    if (inShutdown_)
        return;
    if (levelRunning_)
    {
        // the module gets its shutdown; an error inside it ends nothing further
        inShutdown_ = true;
        // Cleared before the shutdown call, so that loops and callers further up which test
        // levelRunning_ stop as soon as control returns to them.
        levelRunning_ = false;
        callModule(GAME_SHUTDOWN, 0);
        inShutdown_ = false;
    }
    world_.unlinkAll();
    // The slots are freed without a disconnect call for each client, because the module has
    // already been shut down. The record stays in place and dropReason tells the owner of the slot
    // what happened.
    for (int i = 0; i < MAX_CLIENTS; i++)
        if (clients_[i].state != HOST_CLIENT_FREE)
        {
            clients_[i].state = HOST_CLIENT_FREE;
            clients_[i].dropReason = "server error";
        }
    // Queued drops name slots that have just been freed; kept, they could hit a client that takes
    // such a slot later.
    pendingDrops_.clear();
    // These point into the module's memory. With them null, entity, playerState and the world's
    // callbacks report that nothing is there.
    gameEntities_ = nullptr;
    gameClients_ = nullptr;
    numEntities_ = 0;
    print("level ended after the error\n");
}

// The module's single way into the host. The row for the number tells how many arguments follow,
// they are read into args with the terminator checked behind them, and dispatch does the work. An
// unknown number or a missing terminator is recorded as a fault and answered with 0 without being
// carried out.
intptr_t HostServer::systemCall(intptr_t number, ...)
{
    HostServer* sv = g_activeServer;
    if (!sv)
        return 0;
    CallSide side(sv->callClock_, true);
    const gameSyscallInfo_t* info = callInfo((int)number);
    if (!info || info->argCount < 0)
    {
        sv->fault(HostUnknownCallText(number));
        return 0;
    }
    intptr_t args[HOST_CALL_MAX_ARGS];
    va_list ap;
    va_start(ap, number);
    // A terminator found in the expected place shows that the caller and the table agree on the
    // argument count. Otherwise the values read may not belong to this call, so they are not used.
    bool terminated = HostReadCallArgs(ap, info->argCount, G_SYSCALL_TERMINATOR, args);
    va_end(ap);
    if (!terminated)
    {
        sv->recordCall((int)number, "bad argument count");
        sv->fault(HostBadArgCountText((int)number, info->name, info->argCount));
        return 0;
    }
    return sv->dispatch((int)number, args);
}

HostServer::EntityHead* HostServer::entity(int entityNum) const
{
    if (!gameEntities_ || entityNum < 0 || entityNum >= MAX_GENTITIES || entityNum >= numEntities_)
        return nullptr;
    // The module's entity is larger than EntityHead, so the address is counted in bytes with the
    // size the module reported: with 1000 bytes each, entity 3 starts at byte 3000. Indexing an
    // EntityHead pointer would land inside the wrong entity.
    return (EntityHead*)((char*)gameEntities_ + (size_t)entityNum * (size_t)entitySize_);
}

entityState_t* HostServer::entityState(int entityNum) const
{
    EntityHead* e = entity(entityNum);
    return e ? &e->s : nullptr;
}

entityShared_t* HostServer::entityShared(int entityNum) const
{
    EntityHead* e = entity(entityNum);
    return e ? &e->r : nullptr;
}

playerState_t* HostServer::playerState(int clientNum) const
{
    if (!gameClients_ || clientNum < 0 || clientNum >= MAX_CLIENTS)
        return nullptr;
    // The client array is stepped in the same way, by clientSize_; the playerState_t sits at the
    // start of each of the module's client records.
    return (playerState_t*)((char*)gameClients_ + (size_t)clientNum * (size_t)clientSize_);
}

int HostServer::entityNumberOf(const void* ent, const char* call)
{
    if (gameEntities_ && ent && entitySize_ > 0)
    {
        // Turns the module's pointer back into a number. With 1000 bytes an entity, offset 3000 is
        // entity 3, while 3010 points into the middle of one and is a fault. The upper bound is
        // MAX_GENTITIES and not numEntities_, because the module may use an entity before it
        // reports the larger count.
        std::ptrdiff_t offset = (const char*)ent - (const char*)gameEntities_;
        if (offset >= 0 && offset % entitySize_ == 0)
        {
            std::ptrdiff_t n = offset / entitySize_;
            if (n < MAX_GENTITIES)
                return (int)n;
        }
    }
    fault(std::string(call) + ": the entity pointer is not inside the located entity array");
    return -1;
}

// Copies the fields collision needs out of the module's entity, so the world does not depend on
// the layout of the module's structures.
void HostServer::viewOfHead(const EntityHead* e, HostEntityView& view)
{
    view.contents = e->r.contents;
    view.linked = e->r.linked != 0;
    view.bmodel = e->r.bmodel != 0;
    view.model = e->s.modelindex;
    view.ownerNum = e->r.ownerNum;
    for (int i = 0; i < 3; i++)
    {
        view.origin[i] = e->r.currentOrigin[i];
        view.angles[i] = e->r.currentAngles[i];
        view.mins[i] = e->r.mins[i];
        view.maxs[i] = e->r.maxs[i];
        view.absmin[i] = e->r.absmin[i];
        view.absmax[i] = e->r.absmax[i];
    }
}

const HostServer::EntityHead* HostServer::worldEntity(int entityNum) const
{
    if (!gameEntities_ || entityNum < 0 || entityNum >= MAX_GENTITIES)
        return nullptr;
    // past the located count only entities the module linked itself are known to exist
    if (entityNum >= numEntities_ && !world_.linked(entityNum))
        return nullptr;
    return (const EntityHead*)((const char*)gameEntities_ +
                               (size_t)entityNum * (size_t)entitySize_);
}

bool HostServer::entityView(void* ctx, int entityNum, HostEntityView& view)
{
    const EntityHead* e = ((const HostServer*)ctx)->worldEntity(entityNum);
    if (!e)
        return false;
    viewOfHead(e, view);
    return true;
}

bool HostServer::entityTable(void* ctx, HostEntityTable& table)
{
    const HostServer* sv = (const HostServer*)ctx;
    if (!sv->gameEntities_)
        return false;
    table.base = (const char*)sv->gameEntities_;
    table.stride = (size_t)sv->entitySize_;
    // The whole array is described, beyond the located count, since entities linked ahead of that
    // count can take part too.
    table.count = MAX_GENTITIES;
    // Offsets are counted from the start of an entity: the place of r in the head plus the field's
    // place in r. With base and stride they let a field be found in the module's own memory, so a
    // change the module makes there needs no notice to the host.
    const size_t shared = offsetof(EntityHead, r);
    table.contentsOffset = shared + offsetof(entityShared_t, contents);
    // the module hides players and bodies from a trace by clearing this flag alone
    table.linkedOffset = shared + offsetof(entityShared_t, linked);
    table.linkedSize = sizeof(((entityShared_t*)nullptr)->linked);
    table.absminOffset = shared + offsetof(entityShared_t, absmin);
    table.absmaxOffset = shared + offsetof(entityShared_t, absmax);
    table.bmodelOffset = shared + offsetof(entityShared_t, bmodel);
    table.bmodelSize = sizeof(((entityShared_t*)nullptr)->bmodel);
    table.originOffset = shared + offsetof(entityShared_t, currentOrigin);
    table.minsOffset = shared + offsetof(entityShared_t, mins);
    table.maxsOffset = shared + offsetof(entityShared_t, maxs);
    table.ownerOffset = shared + offsetof(entityShared_t, ownerNum);
    return true;
}

void HostServer::linkEntity(int entityNum)
{
    // entity refuses numbers at or above numEntities_. The module may link a new entity before it
    // reports the new count, so inside the array's full size the address is worked out directly.
    EntityHead* e = entity(entityNum);
    if (!e && gameEntities_ && entityNum >= 0 && entityNum < MAX_GENTITIES)
        e = (EntityHead*)((char*)gameEntities_ + (size_t)entityNum * (size_t)entitySize_);
    if (!e)
        return;
    HostEntityView view;
    viewOfHead(e, view);
    world_.link(entityNum, view, e->r.absmin, e->r.absmax);
    e->r.linked = ktrue;
    e->r.linkcount++;
    // the packed bounds clients predict against
    if (e->r.bmodel)
        e->s.solid = 0xffffff;
    else if (e->r.contents & (HOST_CONTENTS_SOLID | HOST_CONTENTS_BODY))
    {
        // Half width, depth below the origin and height plus 32 each get a byte, held between 1
        // and 255 so that none spills into its neighbour. With maxs[0] 18, mins[2] -24 and maxs[2]
        // 48 the bytes are 18, 24 and 80, and solid becomes 0x501812. The added 32 leaves room for
        // tops below the origin.
        auto clampByte = [](float v) { return v < 1 ? 1 : v > 255 ? 255 : (int)v; };
        int i = clampByte(e->r.maxs[0]);
        int j = clampByte(-e->r.mins[2]);
        int k = clampByte(e->r.maxs[2] + 32);
        e->s.solid = (k << 16) | (j << 8) | i;
    }
    else
        e->s.solid = 0;
}

void HostServer::addServerCommand(int clientNum, const std::string& text)
{
    HostClient& c = clients_[clientNum];
    // Half the log goes at once, so that the move to the front is not paid for with each new
    // command. At 256 entries the oldest 128 are erased, the trimmed count rises by 128 and the
    // new text becomes entry 129; trimmed count plus index remains a command's lasting number.
    if (c.serverCommands.size() >= kMaxServerCommandLog)
    {
        const size_t drop = kMaxServerCommandLog / 2;
        c.serverCommands.erase(c.serverCommands.begin(), c.serverCommands.begin() + (long)drop);
        c.serverCommandsTrimmed += drop;
    }
    c.serverCommands.push_back(text);
}

// Carries out one system call. a holds as many values as the call's row names, so a case may read
// no further than its own argument count. Pointers in it belong to the module and are used during
// the call, while texts to be kept are copied into strings.
intptr_t HostServer::dispatch(int number, const intptr_t* a)
{
    // Texts are kept for these two calls alone; for the others the number is enough, and a string
    // each would make the log costly.
    if (number == G_PRINT || number == G_ERROR)
        recordCall(number, HostCallText(a[0]));
    else
        recordCall(number, std::string());
    // Faults the call and returns false for a number outside clients_. It does not look at the
    // slot's state, so cases that need a connected client test that themselves.
    auto validClient = [&](intptr_t n, const char* call)
    {
        if (n >= 0 && n < MAX_CLIENTS)
            return true;
        fault(std::string(call) + ": client number " + std::to_string((long)n) + " out of range");
        return false;
    };

    switch (number)
    {
    case G_PRINT:
        print(HostCallText(a[0]));
        return 0;
    case G_ERROR:
        if (moduleDepth_ == 0)
        {
            // not inside a module call: there is no module frame to leave
            endLevelAfterError(HostCallText(a[0]));
            return 0;
        }
        throw HostLevelError{HostCallText(a[0])};
    case G_MILLISECONDS:
        return (intptr_t)hostMilliseconds();

    case G_CVAR_REGISTER:
        HostCvarRegisterMirror(cvars_, (vmCvar_t*)a[0], HostCallText(a[1]), HostCallText(a[2]),
                               (int)a[3]);
        return 0;
    case G_CVAR_UPDATE:
        HostCvarUpdateMirror(cvars_, (vmCvar_t*)a[0]);
        return 0;
    case G_CVAR_SET:
        cvars_.set(HostCallText(a[0]), HostCallText(a[1]), HOST_SET_MODULE);
        return 0;
    case G_CVAR_VARIABLE_INTEGER_VALUE:
        return cvars_.integer(HostCallText(a[0]));
    case G_CVAR_VARIABLE_STRING_BUFFER:
        HostCopyOut(a[1], a[2], cvars_.string(HostCallText(a[0])));
        return 0;
    case G_CVAR_LATCHEDVARIABLESTRINGBUFFER:
        HostCopyOut(a[1], a[2], cvars_.latchedString(HostCallText(a[0])));
        return 0;
    case G_ARGC:
        return args_.argc();
    case G_ARGV:
        HostCopyOut(a[1], a[2], args_.argv((int)a[0]));
        return 0;

    case G_FS_FOPEN_FILE:
    {
        std::string warning;
        const std::string name = HostCallText(a[0]);
        int len = HostFileOpen(files_, name.c_str(), (fileHandle_t*)a[1], (int)a[2], warning);
        if (!warning.empty())
            print(warning);
        // Remembers the handle of the file named by g_log when it is opened for anything but
        // reading, so G_FS_WRITE can pass the same text to logOutput_. A handle of 0 stands for no
        // log file.
        if (a[1] && (int)a[2] != FS_READ && !name.empty() && name == cvars_.string("g_log"))
            logFile_ = *(fileHandle_t*)a[1];
        return len;
    }
    case G_FS_READ:
        files_.read((void*)a[0], (int)a[1], (int)a[2]);
        return 0;
    case G_FS_WRITE:
        // The bytes are passed on with their length, since the module's buffer need not end in a
        // zero.
        if (logOutput_ && logFile_ && (int)a[2] == logFile_ && a[0] && (int)a[1] > 0)
            logOutput_(logOutputCtx_, std::string((const char*)a[0], (size_t)a[1]));
        return files_.write((const void*)a[0], (int)a[1], (int)a[2]);
    case G_FS_RENAME:
        if (!files_.rename(HostCallText(a[0]), HostCallText(a[1])) && !files_.lastError().empty())
            print("^3WARNING: " + files_.lastError() + "\n");
        return 0;
    case G_FS_FCLOSE_FILE:
        // Forgotten before the close, or another file given the same number later would be taken
        // for the log.
        if ((int)a[0] == logFile_)
            logFile_ = 0;
        files_.close((int)a[0]);
        return 0;
    case G_FS_GETFILELIST:
        return HostFileList(files_, HostCallText(a[0]), HostCallText(a[1]), (char*)a[2], (int)a[3]);

    case G_SEND_CONSOLE_COMMAND:
    {
        std::string text = HostCallText(a[1]);
        // keep an unterminated command from running into the next one added
        std::string added = text;
        // Appended text that already ends in a newline or semicolon stays as it is. Text put in
        // front gets a newline in each case: "map a" before a waiting "echo b" must become two
        // lines, not "map aecho b".
        if (a[0] != EXEC_APPEND || (!text.empty() && text.back() != '\n' && text.back() != ';'))
            added += "\n";
        // A text that does not fit is left out of queued_ as well, so that list holds what really
        // entered the buffer.
        if (!bufferHasRoom(added))
            return 0;
        if (queued_.size() < kMaxCommandRecords)
            queued_.push_back(HostConsoleCommand{(int)a[0], text});
        // run between module calls, never inside one: now and insert go first
        if (a[0] == EXEC_APPEND)
            buffer_ += added;
        else
            buffer_ = added + buffer_;
        return 0;
    }
    case G_LOCATE_GAME_DATA:
        gameEntities_ = (void*)a[0];
        numEntities_ = (int)a[1];
        entitySize_ = (int)a[2];
        gameClients_ = (void*)a[3];
        clientSize_ = (int)a[4];
        // The sizes are checked before an address is worked out from them: an entity smaller than
        // EntityHead would make reads of the head run into the next one. Bad sizes clear the
        // pointers, and the entity lookups then answer null.
        if (entitySize_ < (int)sizeof(EntityHead) || numEntities_ < 0 ||
            numEntities_ > MAX_GENTITIES || clientSize_ < (int)sizeof(playerState_t))
        {
            fault("trap_LocateGameData: bad sizes (entity " + std::to_string(entitySize_) +
                  ", client " + std::to_string(clientSize_) + ", count " +
                  std::to_string(numEntities_) + ")");
            gameEntities_ = nullptr;
            gameClients_ = nullptr;
            numEntities_ = 0;
        }
        return 0;
    // The drop is only noted here, because the module may still be working with this client
    // further up its stack. processDrops carries it out after the outer call has returned.
    case G_DROP_CLIENT:
        if (validClient(a[0], "trap_DropClient"))
            pendingDrops_.push_back({(int)a[0], HostCallText(a[1]), (int)a[2]});
        return 0;
    case G_SEND_SERVER_COMMAND:
    {
        int n = (int)a[0];
        std::string text = HostCallText(a[1]);
        // Client -1 means everyone: the text is recorded once in broadcast_ and once in the log of
        // each slot in use. executeCommand uses broadcast_ to find what a console command sent.
        if (n == -1)
        {
            broadcast_.push_back(text);
            for (int i = 0; i < MAX_CLIENTS; i++)
                if (clients_[i].state != HOST_CLIENT_FREE)
                    addServerCommand(i, text);
        }
        else if (validClient(n, "trap_SendServerCommand"))
            addServerCommand(n, text);
        return 0;
    }
    case G_SET_CONFIGSTRING:
        // Out of range indexes are faults without effect; the getter below also empties the
        // caller's buffer, so the module does not read stale text from it.
        if (a[0] < 0 || a[0] >= MAX_CONFIGSTRINGS)
            fault("trap_SetConfigstring: index " + std::to_string((long)a[0]) + " out of range");
        else
        {
            configstrings_[(size_t)a[0]] = HostCallText(a[1]);
            // the info strings are the host's: built again at the end of the frame
            if (a[0] == kServerInfoString || a[0] == kSystemInfoString || a[0] == kGameInfoString)
                publishedCvarChanges_ = -1;
        }
        return 0;
    case G_GET_CONFIGSTRING:
        if (a[0] < 0 || a[0] >= MAX_CONFIGSTRINGS)
        {
            fault("trap_GetConfigstring: index " + std::to_string((long)a[0]) + " out of range");
            HostCopyOut(a[1], a[2], std::string());
        }
        else
            HostCopyOut(a[1], a[2], configstrings_[(size_t)a[0]]);
        return 0;
    case G_GET_USERINFO:
        HostCopyOut(a[1], a[2],
                    validClient(a[0], "trap_GetUserinfo") ? clients_[a[0]].userinfo : "");
        return 0;
    case G_SET_USERINFO:
        // the address stays the host's; a text that cannot hold it leaves the user info as it was
        if (validClient(a[0], "trap_SetUserinfo"))
        {
            HostClient& cl = clients_[a[0]];
            std::string info;
            if (userinfoWithAddress(HostCallText(a[1]), cl.address, info))
                cl.userinfo = info;
            else
                print("trap_SetUserinfo: user info of client " + std::to_string((long)a[0]) +
                      " too long, not changed\n");
        }
        return 0;
    case G_GET_SERVERINFO:
        HostCopyOut(a[0], a[1], serverInfo());
        return 0;

    case G_SET_BRUSH_MODEL:
    {
        int n = entityNumberOf((const void*)a[0], "trap_SetBrushModel");
        const char* name = HostCallText(a[1]);
        if (n < 0)
            return 0;
        // "*0" is the world's own model, as the real host has it; "*" and digits only
        bool digits = name[0] == '*' && name[1];
        // The position limit allows at most seven digits, which keeps atoi inside the range of
        // int. "*12" gives model 12, while "*1a" and "*" alone give -1 and end in the warning.
        for (const char* c = name + 1; digits && *c; c++)
            digits = *c >= '0' && *c <= '9' && c - name < 8;
        int model = digits ? std::atoi(name + 1) : -1;
        if (model < 0 || model >= map_.world.numModels())
        {
            print(std::string("^3WARNING: trap_SetBrushModel: \"") + name +
                  "\" is not an inline model of this map\n");
            return 0;
        }
        // The address is worked out directly because n can lie above numEntities_, where entity
        // would answer null.
        EntityHead* e = (EntityHead*)((char*)gameEntities_ + (size_t)n * (size_t)entitySize_);
        const HostModel& m = map_.world.models()[(size_t)model];
        e->s.modelindex = model;
        for (int i = 0; i < 3; i++)
        {
            e->r.mins[i] = m.mins[i];
            e->r.maxs[i] = m.maxs[i];
        }
        e->r.bmodel = ktrue;
        e->r.contents = -1; // what the brushes hold is tested brush by brush
        // Linking comes last, as it reads the bounds, contents and bmodel flag set above; with
        // bmodel set it also gives the entity the solid value 0xffffff.
        linkEntity(n);
        return 0;
    }
    case G_TRACE:
    case G_TRACECAPSULE:
    {
        HostTraceResult tr;
        const float* start = (const float*)a[1];
        const float* end = (const float*)a[4];
        // Without both points there is nothing to trace; the module's result structure is left as
        // it was.
        if (!start || !end)
        {
            fault("trace without start or end");
            return 0;
        }
        world_.trace(tr, start, (const float*)a[2], (const float*)a[3], end, (int)a[5], (int)a[6]);
        HostFillTrace((trace_t*)a[0], tr);
        return 0;
    }
    case G_POINT_CONTENTS:
        return a[0] ? world_.pointContents((const float*)a[0], (int)a[1]) : 0;
    case G_IN_PVS:
    case G_IN_PVS_IGNORE_PORTALS:
    case G_AREAS_CONNECTED:
        return ktrue; // no visibility data: everything sees everything
    case G_ADJUST_AREA_PORTAL_STATE:
        return 0;
    case G_LINKENTITY:
    {
        int n = entityNumberOf((const void*)a[0], "trap_LinkEntity");
        if (n >= 0)
            linkEntity(n);
        return 0;
    }
    case G_UNLINKENTITY:
    {
        int n = entityNumberOf((const void*)a[0], "trap_UnlinkEntity");
        if (n >= 0)
        {
            // The world's record and the flag in the module's entity are both cleared, as
            // snapshots go by the flag and worldEntity asks the world.
            world_.unlink(n);
            ((EntityHead*)((char*)gameEntities_ + (size_t)n * (size_t)entitySize_))->r.linked =
                kfalse;
        }
        return 0;
    }
    case G_ENTITIES_IN_BOX:
    {
        int maxCount = (int)a[3];
        if (!a[0] || !a[1] || !a[2] || maxCount <= 0)
            return 0;
        // The list cannot be longer than the number of entities, so a larger size given by the
        // module is cut down.
        if (maxCount > MAX_GENTITIES)
            maxCount = MAX_GENTITIES;
        return world_.entitiesInBox((const float*)a[0], (const float*)a[1], (int*)a[2], maxCount);
    }
    case G_ENTITY_CONTACT:
    case G_ENTITY_CONTACTCAPSULE:
    {
        int n = entityNumberOf((const void*)a[2], "trap_EntityContact");
        if (n < 0 || !a[0] || !a[1])
            return kfalse;
        return world_.entityContact((const float*)a[0], (const float*)a[1], n) ? ktrue : kfalse;
    }

    case G_BOT_ALLOCATE_CLIENT:
    {
        int want = (int)a[0];
        int max = maxClients();
        int slot = -1;
        // The slot asked for is used if it is free and below the limit. Otherwise the search runs
        // from the highest slot down, while connectClient fills from the lowest up, so bots leave
        // the low numbers to players for as long as there is room. With no free slot the answer is
        // -1.
        if (want >= 0 && want < max && clients_[want].state == HOST_CLIENT_FREE)
            slot = want;
        for (int i = max - 1; slot < 0 && i >= 0; i--)
            if (clients_[i].state == HOST_CLIENT_FREE)
                slot = i;
        if (slot >= 0)
        {
            // A fresh record also sets the command log and its read position back, so the bot does
            // not receive texts meant for the slot's last user.
            clients_[slot] = HostClient();
            clients_[slot].state = HOST_CLIENT_ACTIVE;
            clients_[slot].isBot = true;
            clients_[slot].botSlot = true;
            clients_[slot].address = "bot";
        }
        return slot;
    }
    case G_BOT_FREE_CLIENT:
        if (validClient(a[0], "trap_BotFreeClient"))
            clients_[a[0]] = HostClient();
        return 0;
    case BOTLIB_USER_COMMAND:
        // a bot's command runs through the client-think entry at once
        if (validClient(a[0], "trap_BotUserCommand") && a[1] &&
            clients_[a[0]].state == HOST_CLIENT_ACTIVE)
        {
            // Stored before the call, because the module fetches the command through G_GET_USERCMD
            // while it thinks.
            clients_[a[0]].cmd = *(const usercmd_t*)a[1];
            callModule(GAME_CLIENT_THINK, (int)a[0]);
        }
        return 0;
    case BOTLIB_EA_COMMAND:
        // a client command issued for a bot, with the console's words kept
        if (validClient(a[0], "trap_EA_Command") && a[1] &&
            clients_[a[0]].state != HOST_CLIENT_FREE)
        {
            // The module reads a command's words from args_. Without the copy, a console command
            // that makes a bot act would find the bot's words in place of its own afterwards.
            HostArgs saved = args_;
            args_.tokenize(HostCallText(a[1]));
            callModule(GAME_CLIENT_COMMAND, (int)a[0]);
            args_ = saved;
        }
        return 0;
    case BOTLIB_GET_CONSOLE_MESSAGE:
    {
        // the server commands queued for a bot client, oldest first; the buffer may be null
        if (!validClient(a[0], "trap_BotGetServerCommand"))
            return 0;
        HostClient& c = clients_[a[0]];
        // commands trimmed before the bot took them are lost, as an overflowed window would be
        if (c.botCommandsRead < c.serverCommandsTrimmed)
            c.botCommandsRead = c.serverCommandsTrimmed;
        // botCommandsRead counts from the client's first command, so the trimmed count is taken
        // off to get an index: 130 read with 128 trimmed is entry 2. Raising the position above
        // first keeps this unsigned subtraction from wrapping.
        if (c.botCommandsRead - c.serverCommandsTrimmed >= c.serverCommands.size())
            return 0;
        const std::string& text = c.serverCommands[c.botCommandsRead++ - c.serverCommandsTrimmed];
        // The read position has already moved, so a call without a buffer consumes the command and
        // still answers 1.
        if (a[1] && a[2] > 0)
            HostCopyOut(a[1], a[2], text);
        return 1;
    }
    case G_GET_USERCMD:
        if (validClient(a[0], "trap_GetUsercmd") && a[1])
            *(usercmd_t*)a[1] = clients_[a[0]].cmd;
        return 0;
    case G_GET_ENTITY_TOKEN:
        // The token list is read once from front to back; at its end the module gets an empty text
        // and kfalse. startMap and restartMap set the position back to 0 before the module's init
        // reads it.
        if (entityTokenPos_ >= entityTokens_.size())
        {
            HostCopyOut(a[0], a[1], std::string());
            return kfalse;
        }
        HostCopyOut(a[0], a[1], entityTokens_[entityTokenPos_++]);
        return ktrue;
    case G_DEBUG_POLYGON_CREATE:
    case G_DEBUG_POLYGON_DELETE:
        return 0; // nothing is drawn
    case G_REAL_TIME:
        return HostRealTime((ktime_t*)a[0]);
    case G_SNAPVECTOR:
        HostSnapVector((float*)a[0]);
        return 0;
    case G_GETTAG:
    case G_REGISTERTAG:
        return kfalse; // the host loads no models
    case G_REGISTERSOUND:
    {
        std::string name = HostCallText(a[0]);
        auto it = sounds_.find(name);
        if (it != sounds_.end())
            return it->second;
        // Taken before the name is added, so the first sound gets 1 and the second 2, and a name
        // asked for again gets its old handle. 0 is not handed out.
        int handle = (int)sounds_.size() + 1;
        sounds_[name] = handle;
        return handle;
    }
    case G_GET_SOUND_LENGTH:
        return 0;

    case BOTLIB_PC_LOAD_SOURCE:
        return parser_.load(HostCallText(a[0]));
    case BOTLIB_PC_FREE_SOURCE:
        return parser_.free((int)a[0]) ? 1 : 0;
    case BOTLIB_PC_READ_TOKEN:
        return HostParserReadToken(parser_, (int)a[0], (pc_token_t*)a[1]);
    case BOTLIB_PC_SOURCE_FILE_AND_LINE:
        return HostParserFileAndLine(parser_, (int)a[0], a[1], (int*)a[2]);
    case BOTLIB_PC_UNREAD_TOKEN:
        return parser_.unread((int)a[0]) ? 1 : 0;
    case G_MESSAGESTATUS:
        return MESSAGE_EMPTY;
    case BOTLIB_LIBVAR_SET:
        if (a[0])
            botLibVars_[HostCallText(a[0])] = HostCallText(a[1]);
        return 0;
    case BOTLIB_UPDATENTITY:
        botEntityUpdates_.push_back((int)a[0]);
        return 0;
    case BOTLIB_AAS_INITIALIZED:
        return botNavigationLoaded_ ? 1 : 0;
    case BOTLIB_AAS_TIME:
        // the navigation clock runs with the level, in seconds
        return HostFloatResult((float)levelTime_ / 1000.0f);
    default:
        // the bot system, the statistics report and messages: recorded, answered with 0
        // (a float result of 0 is the float 0.0)
        return 0;
    }
}

std::string HostServer::botLibVar(const std::string& name) const
{
    auto it = botLibVars_.find(name);
    return it == botLibVars_.end() ? std::string() : it->second;
}

// --- console -------------------------------------------------------------------------------

void HostServer::commandLine(int argc, const char* const* argv)
{
    // Sets are applied first wherever they stand on the line: in "+map x +set sv_maxclients 8" the
    // limit is in place before the map starts. The other commands are queued in their order and
    // run when executeBuffer is called.
    std::vector<std::string> commands = splitCommandLine(argc, argv);
    applyCommandLineSets(commands);
    for (const std::string& command : commands)
        if (!isCommandLineSet(command))
            appendCommand(command);
}

void HostServer::appendCommand(const std::string& text)
{
    if (bufferHasRoom(text + "\n"))
        buffer_ += text + "\n";
}

bool HostServer::bufferHasRoom(const std::string& text)
{
    // The exact fit of 65536 bytes is still accepted. Callers pass the text with its newline, so
    // what is tested is what will be stored.
    if (buffer_.size() + text.size() <= kCommandBufferSize)
        return true;
    // the first text dropped is named by the start of its first line; the others are counted
    // when the buffer runs next
    if (droppedTexts_++ == 0)
    {
        // At most 64 characters of the first line are named. The dots are added when the text is
        // longer than the part shown plus one character, which allows for the closing newline.
        const size_t shown = 64;
        std::string line = text.substr(0, text.find_first_of("\r\n"));
        print("^3WARNING: the command buffer is full (" + std::to_string(kCommandBufferSize) +
              " bytes): \"" + HostWithoutControls(line.substr(0, shown)) +
              (text.size() > std::min(line.size(), shown) + 1 ? "..." : "") + "\" is dropped\n");
    }
    return false;
}

void HostServer::executeBuffer()
{
    if (droppedTexts_ > 1)
        print("^3WARNING: " + std::to_string(droppedTexts_ - 1) +
              " more texts dropped at the full command buffer\n");
    droppedTexts_ = 0;
    std::string command;
    int count = 0;
    // Commands are taken from the front one at a time, so one that puts text in front, such as
    // vstr, has it run next. A "wait" raises waitFrames_ and ends the loop with the rest still in
    // the buffer.
    while (waitFrames_ == 0 && HostNextCommand(buffer_, command))
    {
        if (++count > kMaxCommandsPerFrame)
        {
            print("^1command buffer: more than 10000 commands in one frame (a vstr loop?); "
                  "the rest is dropped\n");
            // Both are emptied together: entries left in sourced_ would wait for commands that are
            // gone and could name a wrong file and line later.
            buffer_.clear();
            sourced_.clear();
            return;
        }
        source_ = SourcedCommand();
        // sourced_ lists the commands that came from files, in order. The front entry is used when
        // its text equals the command about to run; a command from elsewhere leaves the entry
        // waiting and runs with no source.
        if (!sourced_.empty() && sourced_.front().text == command)
        {
            source_ = sourced_.front();
            sourced_.pop_front();
        }
        executeCommand(command);
        source_ = SourcedCommand();
    }
}

// Tries the takers of a command in a fixed order: the host's own commands, then the running
// module, then a cvar of that name. The words are put in args_ before that, as the module reads
// them through G_ARGC and G_ARGV.
void HostServer::executeCommand(const std::string& text)
{
    HostArgs args(text);
    if (args.argc() == 0)
        return;
    if (executed_.size() < kMaxCommandRecords)
        executed_.push_back(text);
    args_ = args;
    if (consoleBuiltin(args))
        return;
    if (levelRunning_)
    {
        args_ = args;
        // The size before the call marks where this command's broadcasts begin, so echoBroadcasts
        // can leave out older ones.
        size_t broadcasts = broadcast_.size();
        commandPrinted_.clear();
        collectPrinted_ = true;
        intptr_t handled = callModule(GAME_CONSOLE_COMMAND);
        collectPrinted_ = false;
        // Drops are carried out before the answer is looked at, so a kick has taken effect by the
        // time the next command runs.
        processDrops();
        // Only 1 means the module took the command. Other answers, including the 0 that callModule
        // gives after an error, go on to the cvar lookup.
        if (handled == 1)
        {
            explainRefusedBan(args);
            echoBroadcasts(broadcasts);
            return;
        }
    }
    const HostCvar* var = cvars_.find(args.argv(0));
    if (var)
    {
        // The bare name prints the cvar; with more words they are joined into its new value.
        if (args.argc() == 1)
            printCvar(*var);
        else
            cvars_.set(var->name, args.argsFrom(1), HOST_SET_CONSOLE);
        return;
    }
    printWhere("Unknown command \"" + args.argv(0) + "\"\n");
    // the server module takes "addbot" only off a dedicated server with bot_enable set
    if (args.argv(0) == "addbot")
        print("addbot adds built-in bots only on a server that is not dedicated (+set dedicated 0) "
              "with bot_enable 1; the bot library's bots come with \"bot addbot\"\n");
}

std::string HostServer::commandSource() const
{
    if (source_.file.empty())
        return std::string();
    return source_.file + ", line " + std::to_string(source_.line) + ": ";
}

void HostServer::printWhere(const std::string& text)
{
    print(commandSource() + text);
}

// A result of true means the command ends here. A wrong word count also answers true after its
// usage line, so the module is not asked about a host command that was mistyped.
bool HostServer::consoleBuiltin(const HostArgs& args)
{
    const std::string& cmd = args.argv(0);
    if (operatorCommand(args))
        return true;
    if (cmd == "set" || cmd == "seta" || cmd == "sets" || cmd == "setu")
    {
        if (args.argc() < 3)
        {
            printWhere("usage: " + cmd + " <variable> <value>\n");
            return true;
        }
        int flags = cmd == "seta"   ? HOST_CVAR_ARCHIVE
                    : cmd == "sets" ? HOST_CVAR_SERVERINFO
                    : cmd == "setu" ? HOST_CVAR_USERINFO
                                    : 0;
        cvars_.setWithFlags(args.argv(1), args.argsFrom(2), flags, HOST_SET_CONSOLE);
        return true;
    }
    if (cmd == "vstr")
    {
        if (args.argc() != 2)
        {
            printWhere("usage: vstr <variablename>\n");
            return true;
        }
        // Put in front of the buffer, the value runs before the commands that follow the vstr, as
        // if it had been written in its place.
        std::string value = cvars_.string(args.argv(1)) + "\n";
        if (bufferHasRoom(value))
            buffer_ = value + buffer_;
        return true;
    }
    if (cmd == "wait")
    {
        int n = args.argc() > 1 ? std::atoi(args.argv(1).c_str()) : 1;
        // Held between 1 and 1000 frames. runFrame counts down before it runs the buffer, so a
        // plain "wait" lets the remaining commands run in the very next frame.
        waitFrames_ = n < 1 ? 1 : n > 1000 ? 1000 : n;
        return true;
    }
    if (cmd == "echo")
    {
        print(args.argsFrom(1) + "\n");
        return true;
    }
    if (cmd == "map" || cmd == "devmap")
    {
        if (args.argc() != 2)
        {
            printWhere("usage: " + cmd + " <mapname>\n");
            return true;
        }
        // Set before startMap, so the module's init already sees whether cheats are on.
        if (cmd == "devmap")
            cvars_.set("sv_cheats", "1", HOST_SET_MODULE);
        else
            cvars_.set("sv_cheats", "0", HOST_SET_MODULE);
        startMap(args.argv(1), true);
        return true;
    }
    if (cmd == "map_restart")
    {
        int delay = args.argc() > 1 ? std::atoi(args.argv(1).c_str()) : 0;
        // the game state to restart into, when given
        restartState_ = args.argc() > 2 ? std::atoi(args.argv(2).c_str()) : kNoRestartState;
        // The delay is in seconds of level time: 5 restarts the level once levelTime_ has moved on
        // by 5000 ms. The product is made in long long, so a large number cannot overflow before
        // it is cut to INT_MAX.
        if (delay > 0 && levelRunning_)
        {
            // a delay past the clock's reach waits as long as the clock can tell
            long long wait = (long long)delay * 1000;
            restartAt_ = HostClockAdd(levelTime_, wait < INT_MAX ? wait : INT_MAX);
            restartPending_ = true;
        }
        else
            restartMap();
        return true;
    }
    if (cmd == "quit")
    {
        quit_ = true;
        return true;
    }
    return false;
}

// --- levels --------------------------------------------------------------------------------

bool HostServer::startMap(const std::string& name, bool settle)
{
    // The name, the file and the parsing are all checked before the running level is touched, so a
    // map that cannot be loaded leaves that level going and returns false.
    if (!mapNameIsSafe(name))
    {
        printWhere("^1map: \"" + name +
                   "\" is not a map name (letters, digits, '_' and '-' only)\n");
        return false;
    }
    std::string path = "maps/" + name + ".map";
    std::string text;
    if (!files_.readAll(path, text))
    {
        printWhere("^1map: cannot find " + path + "\n");
        return false;
    }
    HostMapData loaded;
    std::string error;
    if (!HostParseMap(path, text, loaded, error))
    {
        printWhere("^1map: " + error + "\n");
        return false;
    }
    bool levelWasRunning = levelRunning_;
    // The old level is shut down while its map and entity texts are still in place, because the
    // module's shutdown may ask for them.
    if (levelRunning_)
        shutdownLevel();
    // Has to stand between the two levels: the old one has finished with the clock, and the new
    // one gets levelTime_ in its init.
    clocksAfreshWhenDue(name);
    freshGameState(levelWasRunning);
    map_ = loaded;
    world_.setMap(&map_.world);
    world_.unlinkAll();
    entityTokens_ = entityTokens(map_.entityText);
    entityTokenPos_ = 0;
    configstrings_.assign(MAX_CONFIGSTRINGS, std::string());
    // The new level has to report its own arrays through G_LOCATE_GAME_DATA; until then the entity
    // lookups answer null.
    gameEntities_ = nullptr;
    gameClients_ = nullptr;
    numEntities_ = 0;
    restartPending_ = false;
    restartState_ = kNoRestartState;
    mapName_ = name;
    cvars_.set("mapname", name, HOST_SET_MODULE);
    levelError_.clear();
    // The configstrings were emptied above, so the info strings are built again here for the
    // module to find during its init.
    publishServerInfo();
    // HostMatchSummary reads the level's name from this line, between "------ level " and the
    // first colon, so both have to keep their form. Model 0 is the world itself and is left out of
    // the inline count.
    print("------ level " + name + ": " + std::to_string(map_.numEntities) + " entities, " +
          std::to_string(map_.world.numBrushes()) + " brushes, " +
          std::to_string(map_.world.numModels() - 1) + " inline models ------\n");
    // Set before the init call, so an error thrown there finds a running level and
    // endLevelAfterError gives the module its shutdown.
    levelRunning_ = true;
    // as an engine's server does while a level runs (kicks and bans ask for it)
    cvars_.set("sv_running", "1", HOST_SET_MODULE);
    // The last argument is 0 for a new level and 1 from restartMap.
    callModule(GAME_INIT, levelTime_, nextLevelSeed(), 0);
    if (settle || anyClient())
        settleLevel();
    return reconnectAfterStart();
}

int HostServer::nextLevelSeed()
{
    // The first level gets the run's seed unchanged. Later ones mix the seed in the high 32 bits
    // with the start count in the low ones, so equal run seeds give the same series of level
    // seeds. The arithmetic is unsigned, where wrapping is defined.
    unsigned n = levelSeeds_++;
    if (n == 0)
        return seed_;
    // splitmix64 step over the run seed and the start count
    uint64_t z = ((uint64_t)(uint32_t)seed_ << 32 | n) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return (int)(uint32_t)z;
}

bool HostServer::restartMap()
{
    if (!levelRunning_)
    {
        print("map_restart: no level is running\n");
        return false;
    }
    restartPending_ = false;
    // Taken out and cleared before anything can fail, so a state given with this restart does not
    // carry over to the next one.
    int wanted = restartState_;
    restartState_ = kNoRestartState;
    // a new game type needs a new level: the module keeps the running one across restarts
    const HostCvar* gametype = cvars_.find("g_gametype");
    // Setting a latched cvar only stores the new value beside the old. If the two differ here, the
    // whole map is started again in place of a restart.
    if (gametype && gametype->hasLatched && gametype->latchedString != gametype->string)
        return startMap(mapName_, true);
    callModule(GAME_SHUTDOWN, 1);
    // An error in the shutdown has already ended the level, so there is nothing left to start
    // again.
    if (!levelRunning_)
        return false;
    // the game state moves with the restart: a countdown's restart starts play, and a restart
    // out of the intermission starts the next warmup; a state given with the command is taken,
    // a reset meaning warmup and play after an intermission its warmup first
    int gamestate = cvars_.integer("gamestate");
    // With a state given, 5 becomes 2, and 0 becomes 2 if the current state is 3. With none given,
    // 1 moves to 0, 3 moves to 2, and other states stay. The cvar is set before the init call so
    // the module starts in the new state.
    if (wanted >= kGameStatePlaying && wanted <= kGameStateReset)
    {
        if (wanted == kGameStateReset ||
            (wanted == kGameStatePlaying && gamestate == kGameStateIntermission))
            wanted = kGameStateWarmup;
        cvars_.set("gamestate", std::to_string(wanted), HOST_SET_MODULE);
    }
    else if (gamestate == kGameStateCountdown)
        cvars_.set("gamestate", std::to_string(kGameStatePlaying), HOST_SET_MODULE);
    else if (gamestate == kGameStateIntermission)
        cvars_.set("gamestate", std::to_string(kGameStateWarmup), HOST_SET_MODULE);
    world_.unlinkAll();
    // The map is not read again; going back to the first token lets the init spawn the same
    // entities once more.
    entityTokenPos_ = 0;
    callModule(GAME_INIT, levelTime_, nextLevelSeed(), 1);
    levelsRestarted_++;
    settleLevel();
    return reconnectAfterStart();
}

// As an engine's server does after a level's init: a few frames of 100 ms let the level settle
// (entities that finish their set-up in a first think, such as spawn targets) before any client
// enters.
void HostServer::settleLevel()
{
    // Moves the level clock on by 300 ms in all; the loop ends early if a frame ends the level.
    for (int i = 0; i < 3 && levelRunning_; i++)
    {
        levelTime_ = HostClockAdd(levelTime_, 100);
        callModule(GAME_RUN_FRAME, levelTime_);
    }
}

int HostServer::hostMilliseconds() const
{
    // The time since startMsec_ on top of a start value. HostClockAdd brings the sum into the
    // clock's int, so a long run does not overflow a plain addition.
    return HostClockAdd(hostClockStart_, HostNowMsec() - startMsec_);
}

bool HostServer::clocksPastLimit() const
{
    return clocksHeld_ &&
           (HostClockPastLimit(levelTime_) || HostClockPastLimit(hostMilliseconds()));
}

void HostServer::clocksAfreshWhenDue(const std::string& name)
{
    if (!clocksPastLimit())
        return;
    const bool levelClock = HostClockPastLimit(levelTime_);
    print(std::string(levelClock ? "The level clock" : "The host's millisecond clock") +
          " has passed " + std::to_string(kHostClockLimit) + " ms: " + name +
          " starts afresh with the clocks at 0, before they wrap at 32 bits\n");
    // the run's start moves back with the level clock, so the run's own time goes on
    clockStart_ = HostClockAdd(clockStart_, -(long long)(uint32_t)levelTime_);
    levelTime_ = 0;
    // The host clock is a start value plus the time since startMsec_, so both parts are reset;
    // with one alone it would not read 0.
    hostClockStart_ = 0;
    startMsec_ = HostNowMsec();
}

// True means the frame may go on, either because no limit was passed or because the map has
// started afresh. startMap itself sets the clocks back, through clocksAfreshWhenDue.
bool HostServer::restartBeforeClockLimit()
{
    if (!clocksPastLimit())
        return true;
    if (startMap(mapName_, true))
        return true;
    // the map could not be read again: the level ends before its clocks wrap
    if (levelRunning_)
        endLevelAfterError("the level could not start afresh before its clocks wrap");
    return false;
}

bool HostServer::anyClient() const
{
    for (const HostClient& cl : clients_)
        if (cl.state != HOST_CLIENT_FREE)
            return true;
    return false;
}

void HostServer::shutdownLevel()
{
    // Makes a second call harmless. Clients keep their slots here, which lets startMap bring them
    // into the next level through reconnectClients.
    if (!levelRunning_)
        return;
    callModule(GAME_SHUTDOWN, 0);
    levelRunning_ = false;
    cvars_.set("sv_running", "0", HOST_SET_MODULE);
    world_.unlinkAll();
    gameEntities_ = nullptr;
    gameClients_ = nullptr;
    numEntities_ = 0;
}

// Sorts the module's answer to a connect: 0 accepts the client, -1 means the command is not
// handled and is noted once per command, 1 to 4095 is too low to be a text's address and counts as
// a fault. Other values are read as a pointer to the refusal, which is copied at once.
bool HostServer::refusalText(int command, intptr_t result, std::string& text)
{
    text.clear();
    if (result == 0)
        return false;
    if (result == -1)
    {
        // the module does not handle the command (yet): nothing was refused
        if (unhandledNoted_.insert(command).second)
            print("host: the server module answers -1 to command " + std::to_string(command) +
                  " (not handled)\n");
        return false;
    }
    if (result > 0 && result < 4096)
    {
        fault("command " + std::to_string(command) + " returned " + std::to_string((long)result) +
              ", which is neither null nor a text");
        text = "bad answer from the server module";
        return true;
    }
    text = (const char*)result;
    return true;
}

bool HostServer::reconnectAfterStart()
{
    // Tested before and after, because the init, the settling frames or a client's reconnect may
    // each have ended the level.
    if (!levelRunning_)
        return false;
    reconnectClients();
    publishServerInfo();
    return levelRunning_;
}

void HostServer::reconnectClients()
{
    for (int i = 0; i < MAX_CLIENTS && levelRunning_; i++)
    {
        HostClient& cl = clients_[i];
        if (cl.state == HOST_CLIENT_FREE)
            continue;
        // The second argument is kfalse here and ktrue in connectClient, which tells the module
        // that the client was already on the server.
        intptr_t refusal = callModule(GAME_CLIENT_CONNECT, i, kfalse, cl.isBot ? ktrue : kfalse);
        if (!levelRunning_)
            return;
        // A refused client loses its slot but keeps the reason in dropReason. The others are begun
        // right after their connect, in slot order.
        if (refusalText(GAME_CLIENT_CONNECT, refusal, cl.dropReason))
        {
            print("client " + std::to_string(i) +
                  " refused after the level change: " + cl.dropReason + "\n");
            cl.state = HOST_CLIENT_FREE;
            continue;
        }
        callModule(GAME_CLIENT_BEGIN, i);
        cl.state = HOST_CLIENT_ACTIVE;
    }
}

void HostServer::banAddress(const HostClient& cl, int seconds)
{
    if (seconds <= 0 || cl.isBot)
        return;
    // Bans go by address and end at a time on the host's clock: 30 seconds store the present time
    // plus 30000 ms. A second ban of the same address replaces the first, even when it is shorter.
    bans_[cl.address] = HostNowMsec() + (long long)seconds * 1000;
}

bool HostServer::banned(const std::string& address, std::string& refusal)
{
    auto ban = bans_.find(address);
    if (ban == bans_.end())
        return false;
    long long left = ban->second - HostNowMsec();
    // An expired ban is removed when its address asks again, so no separate sweep is needed for
    // it.
    if (left <= 0)
    {
        bans_.erase(ban);
        return false;
    }
    // The rest is rounded up to whole seconds: 1500 ms shows 2 and 1 ms shows 1, so a ban still in
    // force does not read as 0.
    refusal = "You are banned from this server for " + std::to_string((left + 999) / 1000) +
              " more seconds.";
    return true;
}

void HostServer::processDrops()
{
    // The list is swapped out first, since the disconnect calls below may queue new drops and
    // would change the vector during the loop. Those stay in pendingDrops_ for the next call.
    std::vector<PendingDrop> drops;
    drops.swap(pendingDrops_);
    for (const PendingDrop& drop : drops)
    {
        HostClient& cl = clients_[drop.client];
        // A client queued twice is handled once: after the first drop its slot is free.
        if (cl.state == HOST_CLIENT_FREE)
            continue;
        print("client " + std::to_string(drop.client) + " dropped: " + drop.reason + "\n");
        banAddress(cl, drop.banSeconds);
        if (levelRunning_)
            callModule(GAME_CLIENT_DISCONNECT, drop.client);
        // The slot becomes a new record, but the command log and its trimmed count move over, so
        // the last texts sent to the client can still be read. They belong together, as the count
        // gives the log's entries their numbers.
        HostClient kept;
        kept.serverCommands.swap(cl.serverCommands);
        kept.serverCommandsTrimmed = cl.serverCommandsTrimmed;
        cl = kept;
        cl.dropReason = drop.reason;
    }
}

// One step of the server. Console commands run first, so a map or restart they ask for happens
// before the clock moves; then the bots and the level run at the new time, and drops, info strings
// and snapshots follow from what the module did.
void HostServer::runFrame()
{
    if (waitFrames_ > 0)
        waitFrames_--;
    flushFilesOncePerSecond();
    executeBuffer();
    if (!levelRunning_ || !restartBeforeClockLimit())
        return;
    // The difference of the two times is tested instead of comparing them directly, so the due
    // time is met even if a frame steps over it.
    if (restartPending_ && HostClockSince(levelTime_, restartAt_) >= 0)
    {
        if (!restartMap())
            return;
    }
    levelTime_ = HostClockAdd(levelTime_, frameMsec());
    // the host's bot frame comes first, as long as the bots are on
    if (cvars_.integer("bot_enable"))
        callModule(BOTAI_START_FRAME, levelTime_);
    callModule(GAME_RUN_FRAME, levelTime_);
    // Done before the snapshots, so a client dropped in this frame does not get one.
    processDrops();
    publishServerInfoWhenChanged();
    for (int i = 0; i < MAX_CLIENTS && levelRunning_; i++)
        if (clients_[i].state == HOST_CLIENT_ACTIVE)
            snapshotEntities(i, clients_[i].snapshot);
}

// The stand-in has no visibility sets: every linked entity is in view, and the flags and the
// module's answer decide the rest.
std::vector<int> HostServer::snapshotEntities(int clientNum)
{
    std::vector<int> sent;
    snapshotEntities(clientNum, sent);
    return sent;
}

void HostServer::snapshotEntities(int clientNum, std::vector<int>& sent)
{
    // Emptied before the checks, so a bad client number or an ended level gives an empty list and
    // not the last one. The client's own vector is reused from frame to frame.
    sent.clear();
    if (!levelRunning_ || clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    for (int n = 0; n < numEntities_ && levelRunning_; n++)
    {
        const EntityHead* e = entity(n);
        if (!e || !e->r.linked || (e->r.svFlags & kSvfNoClient))
            continue;
        if ((e->r.svFlags & kSvfSingleClient) && e->r.singleClient != clientNum)
            continue;
        // The callback lets the module decide for this client, and 0 leaves the entity out. It is
        // module code and may end the level, which is why the loop tests levelRunning_ each time.
        if (e->r.snapshotCallback && !callModule(GAME_SNAPSHOT_CALLBACK, n, clientNum))
            continue;
        sent.push_back(n);
    }
}

// --- clients -------------------------------------------------------------------------------

int HostServer::connectClient(const std::string& userinfo, bool isBot, std::string& refusal,
                              const std::string& address)
{
    refusal.clear();
    if (!levelRunning_)
    {
        refusal = "no level is running";
        return -1;
    }
    int slot = -1;
    // The lowest free slot is taken, and maxClients is asked again on each round, so the cvar's
    // present value counts.
    for (int i = 0; i < maxClients() && slot < 0; i++)
        if (clients_[i].state == HOST_CLIENT_FREE)
            slot = i;
    if (slot < 0)
    {
        refusal = "Server is full.";
        return -1;
    }
    HostClient& cl = clients_[slot];
    // the peer address comes from the host alone; whatever the client put in "ip" is replaced
    std::string peer = !address.empty() ? address
                       : isBot          ? std::string("bot")
                                        : "192.0.2." + std::to_string(slot + 1);
    // The ban is checked before the slot is written, so a refused peer leaves the record as it
    // was. Bots share one address and are not checked.
    if (!isBot && banned(peer, refusal))
        return -1;
    cl = HostClient();
    cl.isBot = isBot;
    cl.address = peer;
    // The state is still free at this point, so a user info that is too long is refused without
    // the module hearing of the client.
    if (!userinfoWithAddress(userinfo, cl.address, cl.userinfo))
    {
        cl = HostClient();
        refusal = kUserinfoTooLong;
        return -1;
    }
    // Set before the call, so that commands the module sends to everyone during the connect reach
    // this client too.
    cl.state = HOST_CLIENT_CONNECTED;
    intptr_t result = callModule(GAME_CLIENT_CONNECT, slot, ktrue, isBot ? ktrue : kfalse);
    // An error in the connect has freed the slots already; the caller gets a general reason, and
    // the module's own message is in levelError_.
    if (!levelRunning_)
    {
        refusal = "server error";
        return -1;
    }
    if (refusalText(GAME_CLIENT_CONNECT, result, refusal))
    {
        cl = HostClient();
        return -1;
    }
    return slot;
}

void HostServer::beginClient(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS || clients_[clientNum].state == HOST_CLIENT_FREE)
        return;
    // Active before the call, because a bot command issued during the begin is carried out for
    // active clients only.
    clients_[clientNum].state = HOST_CLIENT_ACTIVE;
    callModule(GAME_CLIENT_BEGIN, clientNum);
    processDrops();
}

void HostServer::clientUserinfoChanged(int clientNum, const std::string& userinfo)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS || clients_[clientNum].state == HOST_CLIENT_FREE)
        return;
    HostClient& cl = clients_[clientNum];
    // On failure the stored user info is unchanged, so the module still sees the old one when
    // processDrops disconnects the client. The 0 means the drop carries no ban.
    if (!userinfoWithAddress(userinfo, cl.address, cl.userinfo))
    {
        pendingDrops_.push_back({clientNum, kUserinfoTooLong, 0});
        processDrops();
        return;
    }
    callModule(GAME_CLIENT_USERINFO_CHANGED, clientNum);
    processDrops();
}

void HostServer::clientCommand(int clientNum, const std::string& text)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS || clients_[clientNum].state == HOST_CLIENT_FREE)
        return;
    // The module reads these words through G_ARGC and G_ARGV during the call, so they have to be
    // in args_ before it.
    args_.tokenize(text);
    callModule(GAME_CLIENT_COMMAND, clientNum);
    processDrops();
}

void HostServer::clientThink(int clientNum, const usercmd_t& cmd)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS ||
        clients_[clientNum].state != HOST_CLIENT_ACTIVE)
        return;
    clients_[clientNum].cmd = cmd;
    // a client's command carries its view angles in 16 bits
    for (int& angle : clients_[clientNum].cmd.angles)
        angle &= 0xffff;
    // A command without a time of its own gets the level's present time, so it does not look as if
    // it came from the start of the clock.
    if (clients_[clientNum].cmd.serverTime == 0)
        clients_[clientNum].cmd.serverTime = levelTime_;
    callModule(GAME_CLIENT_THINK, clientNum);
    processDrops();
}

void HostServer::disconnectClient(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS || clients_[clientNum].state == HOST_CLIENT_FREE)
        return;
    if (levelRunning_)
        callModule(GAME_CLIENT_DISCONNECT, clientNum);
    // The log and its trimmed count are carried into the new record, as in processDrops, so the
    // texts sent before the client left can still be read.
    HostClient kept;
    kept.serverCommands.swap(clients_[clientNum].serverCommands);
    kept.serverCommandsTrimmed = clients_[clientNum].serverCommandsTrimmed;
    clients_[clientNum] = kept;
    clients_[clientNum].dropReason = "disconnected";
}
