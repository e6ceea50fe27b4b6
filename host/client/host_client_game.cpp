// The stand-in host's client side (see host_client_game.h).
#include "host_client_game.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host_client_calls.h"
#include "host_call.h"
#include "host_keys.h"
#include "host_services.h"
#include "host_world.h"

namespace
{

// The module calls back through systemCall, a plain function with no object to go with it, so this
// pointer tells which client is meant. loadModule, bindLinkedModule and callModule set it before
// module code can run; with several clients, the one set last receives the calls.
HostClientGame* g_activeClient = nullptr;

// CG_ERROR never returns to the module: this unwinds to the host's frame around vmMain.
struct HostClientError
{
    // Held as an owned string, so the text outlives the module's frames, which are gone by the
    // time callModule reads it.
    std::string message;
};

// control characters from a module never reach the host's console raw
std::string cgPrintable(const std::string& text)
{
    std::string out;
    // Read as unsigned, so bytes from 128 up pass the test against 32. As signed char they would
    // be negative and be dropped with the control characters. A carriage return or an escape byte
    // is removed, while newline and tab stay.
    for (unsigned char c : text)
        if (c >= 32 || c == '\n' || c == '\t')
            out += (char)c;
    return out;
}

// a mirror bound to no host cvar: it holds the row's default
void cgUnnamedCvarMirror(vmCvar_t* mirror, const char* value)
{
    if (!mirror)
        return;
    // Clearing the whole mirror first leaves the fields not set below at zero.
    std::memset(mirror, 0, sizeof(*mirror));
    HostCopyOut((intptr_t)mirror->string, sizeof(mirror->string), value);
    // Number and integer are parsed separately from the same text: "0.75" gives value 0.75 and
    // integer 0, and text that is no number gives 0 for both.
    mirror->value = (float)std::atof(value);
    mirror->integer = std::atoi(value);
}

// "{ "key" "value" ... }" blocks as the module's entity tokens
std::vector<std::string> cgEntityTokens(const std::string& text)
{
    // Braces become one-character tokens, quoted text becomes a token without its quotes, and
    // whatever else stands between them is skipped. The text { "classname" "worldspawn" } gives
    // four tokens: {, classname, worldspawn and }. A brace inside quotes belongs to the quoted
    // text, and an empty pair of quotes gives an empty token.
    std::vector<std::string> tokens;
    for (size_t i = 0; i < text.size();)
    {
        char c = text[i];
        if (c == '{' || c == '}')
        {
            tokens.push_back(std::string(1, c));
            i++;
        }
        else if (c == '"')
        {
            size_t end = text.find('"', i + 1);
            // A quote that is never closed takes the rest of the text. i then becomes one past the
            // size, which still ends the loop.
            if (end == std::string::npos)
                end = text.size();
            tokens.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
        }
        else
            i++;
    }
    return tokens;
}

// Takes the place of a null mins, maxs or origin in traceModel and contentsOf, so the code after
// the null checks can index all three freely.
const float kCgZero[3] = {0, 0, 0};

// the temporary box and capsule models the module builds for one trace
const int kTempBoxModel = 255;
// Both numbers are handed to the module as model handles and are tested before the map's inline
// models, so they must stay above the model numbers a map uses.
const int kTempCapsuleModel = 254;

} // namespace

// Binding a key to an empty command removes its entry, so unbound keys do not turn up when
// CG_KEY_BINDINGTOKEYS searches the map.
void HostClientGame::bindKey(int key, const std::string& command)
{
    if (command.empty())
        bindings_.erase(key);
    else
        bindings_[key] = command;
}

int HostClientGame::hostMilliseconds() const
{
    // A clock set from outside wins over real time, which lets a run be repeated with the same
    // times. Otherwise the time counts from the construction of this client.
    return runClockSet_ ? runClock_ : HostClockAdd(0, HostNowMsec() - startMsec_);
}

std::string HostClientGame::binding(int key) const
{
    // Looked up with find, since operator[] would insert an entry for an unbound key and is not
    // available in a const method.
    auto it = bindings_.find(key);
    return it == bindings_.end() ? std::string() : it->second;
}

HostClientGame::HostClientGame() : parser_(files_)
{
    configstrings_.assign(MAX_CONFIGSTRINGS, std::string());
    // The snapshots, their dropped flags, the reliable commands and the user commands are rings of
    // fixed size, indexed by sequence number modulo the size. They are filled here so that a slot
    // can be read before anything was put in it.
    snapshots_.resize(kPacketBackup);
    snapshotDropped_.assign(kPacketBackup, false);
    reliable_.assign(kMaxReliableCommands, std::string());
    cmds_.assign(kCommandBackup, usercmd_t());
    startMsec_ = HostNowMsec();
    bindings_ = HostDefaultBindings();
    registerHostCvars(ownCvars_);
    // The printers are given this as their context, so the client has to stay at the same address
    // for as long as they may be called.
    ownCvars_.setPrinter([](void* ctx, const std::string& text)
                         { static_cast<HostClientGame*>(ctx)->print(text); },
                         this);
    parser_.setPrinter([](void* ctx, const std::string& text)
                       { static_cast<HostClientGame*>(ctx)->print(text); },
                       this);
    renderer_.setFiles(&files_);
}

// the host's own cvars the client reads
void HostClientGame::registerHostCvars(HostCvars& cvars)
{
    // These rows are registered by the constructor in the client's own set and again by shareCvars
    // in a shared one, so the module finds them whichever set is in use.
    cvars.registerVar("version", "ND 2.60 linux-x86_64", HOST_CVAR_ROM);
    cvars.registerVar("sv_running", "0", HOST_CVAR_ROM);
    cvars.registerVar("r_oldMode", "0", 0);
    cvars.registerVar("sensitivity", "5", HOST_CVAR_ARCHIVE);
}

void HostClientGame::shareCvars(HostCvars& cvars)
{
    // Only the address is kept. The shared set belongs to the caller and must outlive its use by
    // this client.
    cvars_ = &cvars;
    registerHostCvars(cvars);
}

HostClientGame::~HostClientGame()
{
    // Another client may have become the active one since, and its pointer must not be cleared by
    // this one's end.
    if (g_activeClient == this)
        g_activeClient = nullptr;
}

void HostClientGame::setOutput(outputFn_t fn, void* ctx)
{
    // ctx is handed back unchanged as the first argument of each call to fn. Without a function,
    // printed text goes to console_ only.
    output_ = fn;
    outputCtx_ = ctx;
}

void HostClientGame::setRoots(const std::string& baseDir, const std::string& gameDir,
                              const std::string& writeDir)
{
    files_.setRoots(baseDir, gameDir, writeDir);
}

bool HostClientGame::loadModule(const std::string& path)
{
    // Set before the load, so that a system call the module makes while it is being loaded already
    // finds its client.
    g_activeClient = this;
    if (!module_.load(path, &HostClientGame::systemCall))
    {
        print("client module: " + module_.error() + "\n");
        return false;
    }
    return true;
}

void HostClientGame::bindLinkedModule(HostModule::dllEntry_t dllEntry, HostModule::vmMain_t vmMain)
{
    // The same order as in loadModule: the client is active before the entry points are bound.
    // There is no file to open here, so nothing is reported back.
    g_activeClient = this;
    module_.bindLinked(dllEntry, vmMain, &HostClientGame::systemCall);
}

void HostClientGame::setScreenSize(int width, int height)
{
    // The size is kept here too because CG_GETGLCONFIG answers from it. Setting both together
    // keeps what the module is told in step with what the renderer uses.
    width_ = width;
    height_ = height;
    renderer_.setScreenSize(width, height);
}

void HostClientGame::print(const std::string& text)
{
    std::string clean = cgPrintable(text);
    // The kept console text stops growing at about one megabyte. The size is checked before the
    // text is added, so the last addition may go past the limit. The output function still gets
    // text that is no longer kept.
    if (console_.size() < (1u << 20))
        console_ += clean;
    if (output_)
        output_(outputCtx_, clean);
}

bool HostClientGame::engineOnlyCommand(const std::string& line)
{
    static const struct
    {
        const char* command;
        const char* answer;
    } kEngineOnly[] = {
        {"togglemenu", "togglemenu: the stand-in client has no menus (make run-menu shows them)\n"},
        {"toggleconsole", "toggleconsole: the stand-in client's console is its standard output\n"},
    };
    // The word ends at the first space, and a line without a space is taken whole, since find then
    // gives npos. The comparison is exact, so case matters.
    const std::string word = line.substr(0, line.find(' '));
    for (const auto& row : kEngineOnly)
        if (word == row.command)
        {
            print(row.answer);
            return true;
        }
    return false;
}

// A fault is a wrong use of the host by the module. It is listed and printed, but unlike CG_ERROR
// it does not end the call: the caller goes on and gives the module a harmless answer.
void HostClientGame::fault(const std::string& text)
{
    faults_.push_back(text);
    print("^1client host: " + text + "\n");
}

void HostClientGame::record(int number, const std::string& text)
{
    // Counting goes on whether or not logging is on, while the log with its texts grows only when
    // logging_ is set. The range check guards the array, as callCount does when reading it.
    if (number >= 0 && number < 256)
        callCounts_[number]++;
    if (logging_)
        callLog_.push_back(HostCallRecord{number, text});
}

int HostClientGame::callCount(int number) const
{
    return (number >= 0 && number < 256) ? callCounts_[number] : 0;
}

// --- server side input

void HostClientGame::setConfigstring(int index, const std::string& text)
{
    // An index out of range is ignored here, and configstring answers it with an empty text.
    if (index >= 0 && index < MAX_CONFIGSTRINGS)
        configstrings_[(size_t)index] = text;
}

const std::string& HostClientGame::configstring(int index) const
{
    // Static because the method returns a reference: a local string would be gone before the
    // caller could read it.
    static const std::string empty;
    return (index >= 0 && index < MAX_CONFIGSTRINGS) ? configstrings_[(size_t)index] : empty;
}

int HostClientGame::addSnapshot(const snapshot_t& snap, bool dropped)
{
    // The number is raised before it is used, and the new snapshot takes the slot of the one
    // kPacketBackup numbers older.
    int number = ++latestSnapshot_;
    snapshots_[(size_t)(number % kPacketBackup)] = snap;
    // Written for each snapshot, dropped or not, since the slot still carries the flag of the
    // snapshot it held before.
    snapshotDropped_[(size_t)(number % kPacketBackup)] = dropped;
    return number;
}

void HostClientGame::dropSnapshot(int number)
{
    // Only a number still in the ring may be marked. For an older one the slot already belongs to
    // a newer snapshot, which would be dropped in its place.
    if (number > 0 && number <= latestSnapshot_ && latestSnapshot_ - number < kPacketBackup)
        snapshotDropped_[(size_t)(number % kPacketBackup)] = true;
}

void HostClientGame::addServerCommand(const std::string& text)
{
    // Raised before the store, so serverCommandSequence_ is at all times the number of the newest
    // command held. CG_GETSERVERCOMMAND checks its range against it.
    serverCommandSequence_++;
    reliable_[(size_t)(serverCommandSequence_ % kMaxReliableCommands)] = text;
}

int HostClientGame::addUserCmd(usercmd_t cmd)
{
    // The module has the last word on these two fields: they come from its latest
    // CG_SETUSERCMDVALUE and replace whatever the caller put in cmd. The casts keep the low eight
    // bits.
    cmd.weapon = (byte)lastCmdValue_.weapon;
    cmd.identClient = (byte)lastCmdValue_.identClient;
    currentCmd_++;
    // The mask works as a modulo only while kCommandBackup is a power of two.
    cmds_[(size_t)(currentCmd_ & (kCommandBackup - 1))] = cmd;
    return currentCmd_;
}

const usercmd_t* HostClientGame::userCmd(int number) const
{
    // the last kCommandBackup numbers; numbers before the first command read as empty ones
    if (number <= currentCmd_ - kCommandBackup || number > currentCmd_)
        return nullptr;
    // The mask also gives a valid slot for a number below zero, where % would give a negative
    // index. With currentCmd_ at 0, number -1 reads the last slot, which still holds the empty
    // command from the constructor.
    return &cmds_[(size_t)(number & (kCommandBackup - 1))];
}

// --- module entries

intptr_t HostClientGame::callModule(int command, intptr_t a0, intptr_t a1, intptr_t a2)
{
    // Without a module the answer is -1, the same value an error inside the module gives.
    if (!module_.loaded())
        return -1;
    // Set again on each entry, because another client may have run its module since the last one.
    g_activeClient = this;
    // Tells dispatch that a frame is waiting here to catch HostClientError. CG_ERROR throws only
    // while this count is above zero.
    moduleDepth_++;
    intptr_t result = -1;
    try
    {
        result = module_.call(command, a0, a1, a2);
    }
    catch (const HostClientError& e)
    {
        // The rest of the module's work in this call is skipped. The message stays in error_,
        // which makes frame refuse to run until init clears it.
        error_ = e.message;
        print("^1client error: " + e.message + "\n");
        result = -1;
    }
    // Reached both after a normal return and after a caught error, so the count stays balanced.
    moduleDepth_--;
    return result;
}

bool HostClientGame::init(int serverMessageNum, int serverCommandSequence, int clientNum)
{
    // Cleared first, so a client stopped by an error can be started again. Success is judged by
    // error_ and not by what the module returns.
    error_.clear();
    callModule(CG_INIT, serverMessageNum, serverCommandSequence, clientNum);
    return error_.empty();
}

bool HostClientGame::frame(int serverTime, int stereo, bool demoPlayback)
{
    if (!error_.empty())
        return false;
    // The lists of the last frame are emptied before the module draws, so that afterwards the
    // renderer's calls and scenes_ describe this frame alone. They can be read until the next
    // frame begins.
    renderer_.clearCalls();
    renderer_.beginFrame();
    scenes_.clear();
    callModule(CG_DRAW_ACTIVE_FRAME, serverTime, stereo, demoPlayback ? 1 : 0);
    return error_.empty();
}

bool HostClientGame::consoleCommand(const std::string& text)
{
    // The words must be in place before the module is entered, because it fetches them during the
    // call through CG_ARGC, CG_ARGV and CG_ARGS.
    args_.tokenize(text);
    intptr_t taken = callModule(CG_CONSOLE_COMMAND);
    // Cleared afterwards so that the words of this command are not read as those of a later call.
    args_.clear();
    return taken != 0;
}

void HostClientGame::shutdown()
{
    callModule(CG_SHUTDOWN);
}

// The single entry for calls from the module. The call number selects a table row with the
// argument count, the arguments are gathered into an array of that length, and dispatch does the
// work. With no active client, an unknown number or a wrong argument count, the module gets 0.
intptr_t HostClientGame::systemCall(intptr_t number, ...)
{
    HostClientGame* cl = g_activeClient;
    const cgSyscallInfo_t* info = CG_SyscallInfo((int)number);
    if (!cl)
        return 0;
    // A negative count in the table is treated like a number the table does not have.
    if (!info || info->argCount < 0)
    {
        cl->fault(HostUnknownCallText(number));
        return 0;
    }
    // The array has room for HOST_CALL_MAX_ARGS values, so no row of the table may ask for more.
    intptr_t args[HOST_CALL_MAX_ARGS];
    va_list ap;
    va_start(ap, number);
    // The module ends its arguments with a terminator value. If it is not where the table's count
    // puts it, the call was made with the wrong number of arguments, and it is reported instead of
    // being carried out with shifted values.
    bool terminated = HostReadCallArgs(ap, info->argCount, CG_SYSCALL_TERMINATOR, args);
    va_end(ap);
    if (!terminated)
    {
        cl->record((int)number, "bad argument count");
        cl->fault(HostBadArgCountText((int)number, info->name, info->argCount));
        return 0;
    }
    return cl->dispatch((int)number, args);
}

// --- the calls

void HostClientGame::fillGameState(gameState_t* gs)
{
    // The clearing also sets all offsets to 0, so the empty strings skipped below already point at
    // the empty text there.
    std::memset(gs, 0, sizeof(*gs));
    int used = 1; // offset 0 is the empty string
    for (int i = 0; i < MAX_CONFIGSTRINGS; i++)
    {
        const std::string& s = configstrings_[(size_t)i];
        if (s.empty())
            continue;
        // The added 1 is the terminating zero. With "abc" as the first string, it goes to offset 1
        // and takes 4 bytes, so the next one starts at 5.
        if (used + (int)s.size() + 1 > MAX_GAMESTATE_CHARS)
        {
            // A string that does not fit is left out and its offset stays 0. The loop goes on, as
            // a shorter one after it may still find room.
            fault("game state: configuration string " + std::to_string(i) + " does not fit");
            continue;
        }
        gs->stringOffsets[i] = used;
        std::memcpy(gs->stringData + used, s.c_str(), s.size() + 1);
        used += (int)s.size() + 1;
    }
    gs->dataCount = used;
}

bool HostClientGame::loadCollisionMap(const std::string& name)
{
    // "maps/<name>.bsp" is our "maps/<name>.map"
    std::string base = name;
    // A name such as "maps/town.bsp" loses its folder and then its ending, leaving "town", which
    // becomes "maps/town.map". A bare "town" leads to the same path.
    if (base.compare(0, 5, "maps/") == 0)
        base = base.substr(5);
    // The last dot counts, so "a.b.bsp" keeps "a.b".
    size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base = base.substr(0, dot);
    std::string path = "maps/" + base + ".map", text, error;
    map_ = HostMapData();
    // The renderer is given the address of map_.world, so it is detached while the map is
    // replaced. It gets the world back only after a successful parse, and a failed load leaves it
    // with none.
    renderer_.setWorld(nullptr);
    // a map that does not load still has its world entity, as every map file does
    entityTokens_ = {"{", "classname", "worldspawn", "}"};
    // The read position belongs to the token list and starts over with it, or the module would
    // begin in the middle of the new map's tokens.
    entityTokenPos_ = 0;
    if (!files_.readAll(path, text))
    {
        print("^3WARNING: client: cannot load collision map " + path + "\n");
        return false;
    }
    if (!HostParseMap(path, text, map_, error))
    {
        print("^1client: " + error + "\n");
        // Drops whatever the parser had stored before it failed, so that traces and model counts
        // do not work on half a map.
        map_ = HostMapData();
        return false;
    }
    entityTokens_ = cgEntityTokens(map_.entityText);
    renderer_.setWorld(&map_.world);
    return true;
}

// Traces a box from start to end against a temporary model or one of the map's, placed at origin.
// Null mins and maxs make it a point, and a null origin leaves the model where it is. The result
// is gathered in tr and written to the module's structure at the end.
void HostClientGame::traceModel(trace_t* out, const float* start, const float* end,
                                const float* mins, const float* maxs, int model, int mask,
                                const float* origin)
{
    if (!out)
        return;
    if (!start || !end)
    {
        fault("trace without start or end");
        std::memset(out, 0, sizeof(*out));
        // A fraction of 1 means the whole way was free, so a caller that ignores the fault sees a
        // trace that hit nothing.
        out->fraction = 1.0f;
        return;
    }
    if (!mins)
        mins = kCgZero;
    if (!maxs)
        maxs = kCgZero;
    if (!origin)
        origin = kCgZero;
    // A model number that is neither temporary nor in the map skips both branches, and tr keeps
    // the values it was constructed with.
    HostTraceResult tr;
    if (model == kTempBoxModel || model == kTempCapsuleModel)
    {
        // capsules use the box of their bounds
        const HostBrush& box = tempBox_;
        float s[3], t[3];
        for (int i = 0; i < 3; i++)
        {
            // The temporary box is stored around its own zero point. Instead of moving its planes,
            // the line is moved the other way: with the origin at x 100, a start at x 60 becomes
            // -40.
            s[i] = start[i] - origin[i];
            t[i] = end[i] - origin[i];
        }
        // The plane list is empty until the module has built its first temporary box, and a mask
        // without the box's contents passes through it.
        if ((box.contents & mask) && !box.planes.empty())
            HostTraceBrush(box, s, t, mins, maxs, tr);
        // Brings the plane that was hit back to world space by adding the origin's length along
        // the normal. A face at 16 with normal (1, 0, 0) and an origin at x 100 gets the distance
        // 116. The normal stays as it is, since nothing is turned.
        if (tr.fraction < 1.0f)
            tr.plane.dist += tr.plane.normal[0] * origin[0] + tr.plane.normal[1] * origin[1] +
                             tr.plane.normal[2] * origin[2];
    }
    else if (model >= 0 && model < map_.world.numModels())
        map_.world.traceModel(model, origin, start, end, mins, maxs, mask, tr);
    // Worked out again from the world start and end, because the temporary box was traced with
    // shifted points. From 0 to 100 with a fraction of 0.25 the end is 25.
    for (int i = 0; i < 3; i++)
        tr.endpos[i] = start[i] + tr.fraction * (end[i] - start[i]);
    HostFillTrace(out, tr);
}

int HostClientGame::contentsOf(const float* point, int model, const float* origin)
{
    if (!point)
        return 0;
    if (!origin)
        origin = kCgZero;
    if (model == kTempBoxModel || model == kTempCapsuleModel)
    {
        // The faces count as inside. With bounds from -16 to 16 and an origin at 100, a point at
        // 116 is in the box and one at 117 is not.
        for (int i = 0; i < 3; i++)
            if (point[i] - origin[i] < tempBoxMins_[i] || point[i] - origin[i] > tempBoxMaxs_[i])
                return 0;
        return HOST_CONTENTS_BODY;
    }
    // Point tests on a model the map does not have find nothing and raise no fault, unlike
    // CG_CM_INLINEMODEL.
    if (model < 0 || model >= map_.world.numModels())
        return 0;
    return map_.world.pointContents(model, origin, point);
}

intptr_t HostClientGame::dispatchCollision(int number, const intptr_t* a)
{
    switch (number)
    {
    case CG_CM_LOADMAP:
        record(number, HostCallText(a[0]));
        loadCollisionMap(HostCallText(a[0]));
        return 0;
    case CG_CM_NUMINLINEMODELS:
        return map_.world.numModels();
    case CG_CM_INLINEMODEL:
        if (a[0] < 0 || a[0] >= map_.world.numModels())
        {
            fault("trap_CM_InlineModel: " + std::to_string((long)a[0]) + " is not a model");
            return 0;
        }
        return a[0];
    case CG_CM_TEMPBOXMODEL:
    case CG_CM_TEMPCAPSULEMODEL:
        // If either pointer is null the last box is kept, and its handle is still returned.
        if (a[0] && a[1])
        {
            const float* mins = (const float*)a[0];
            const float* maxs = (const float*)a[1];
            // The brush is rebuilt only when the bounds differ from the last ones. The test for
            // planes makes sure the first box is built even if its bounds happen to equal the
            // stored ones.
            bool same = tempBox_.planes.size() > 0;
            for (int i = 0; i < 3; i++)
                same = same && mins[i] == tempBoxMins_[i] && maxs[i] == tempBoxMaxs_[i];
            if (!same)
            {
                for (int i = 0; i < 3; i++)
                {
                    tempBoxMins_[i] = mins[i];
                    tempBoxMaxs_[i] = maxs[i];
                }
                // There is one temporary box for both handles. A new call replaces the shape
                // behind a handle returned earlier, so the module must trace against it before
                // asking for another.
                tempBox_ = HostBoxBrush(tempBoxMins_, tempBoxMaxs_, HOST_CONTENTS_BODY);
            }
        }
        return number == CG_CM_TEMPBOXMODEL ? kTempBoxModel : kTempCapsuleModel;
    case CG_CM_POINTCONTENTS:
        return contentsOf((const float*)a[0], (int)a[1], nullptr);
    case CG_CM_TRANSFORMEDPOINTCONTENTS:
        return contentsOf((const float*)a[0], (int)a[1], (const float*)a[2]);
    case CG_CM_BOXTRACE:
    case CG_CM_CAPSULETRACE:
        traceModel((trace_t*)a[0], (const float*)a[1], (const float*)a[2], (const float*)a[3],
                   (const float*)a[4], (int)a[5], (int)a[6], nullptr);
        return 0;
    case CG_CM_TRANSFORMEDBOXTRACE:
    case CG_CM_TRANSFORMEDCAPSULETRACE:
        // the brush world turns nothing: angles are not applied
        traceModel((trace_t*)a[0], (const float*)a[1], (const float*)a[2], (const float*)a[3],
                   (const float*)a[4], (int)a[5], (int)a[6], (const float*)a[7]);
        return 0;
    // The answer is the number of fragments, so the module is told that no surface took the mark.
    case CG_CM_MARKFRAGMENTS:
        return 0;
    case CG_R_INPVS:
        return ktrue; // no visibility data: everything sees everything
    case CG_GET_ENTITY_TOKEN:
        if (entityTokenPos_ >= entityTokens_.size())
        {
            // the end is reported once; the next read starts over (a map restart)
            entityTokenPos_ = 0;
            HostCopyOut(a[0], a[1], std::string());
            return kfalse;
        }
        HostCopyOut(a[0], a[1], entityTokens_[entityTokenPos_++]);
        return ktrue;
    default:
        return 0;
    }
}

int HostClientGame::registerSound(const std::string& name)
{
    if (name.empty())
        return 0;
    // A name registered twice gets its first handle again.
    auto it = soundHandles_.find(name);
    if (it != soundHandles_.end())
        return it->second;
    soundNames_.push_back(name);
    // Taken after the name is added, so handles start at 1 and 0 is left to mean no sound.
    // soundName subtracts the 1 again.
    int handle = (int)soundNames_.size();
    soundHandles_[name] = handle;
    return handle;
}

std::string HostClientGame::soundName(int sfx) const
{
    return (sfx >= 1 && sfx <= (int)soundNames_.size()) ? soundNames_[(size_t)sfx - 1] : "";
}

intptr_t HostClientGame::dispatchSound(int number, const intptr_t* a)
{
    // A null position is read as the zero point, so calls that may leave it out need no check of
    // their own.
    auto originOf = [](intptr_t p)
    {
        std::array<float, 3> o = {0, 0, 0};
        if (const float* v = (const float*)p)
            o = {v[0], v[1], v[2]};
        return o;
    };
    // The fields are filled by position. The second is the sound handle, from which the name is
    // looked up after the switch; a case that uses break only has to fill in the rest. Cases that
    // return take care of their own record.
    HostSoundCall call = {number, 0, "", -1, 0, 0, 0, {0, 0, 0}};
    switch (number)
    {
    case CG_S_REGISTERSOUND:
    {
        record(number, HostCallText(a[0]));
        // The fault is only a report: the sound is still registered and the module gets a usable
        // handle.
        if (a[1] != 0)
            fault("trap_S_RegisterSound: asked for a compressed sound");
        return registerSound(HostCallText(a[0]));
    }
    case CG_S_STARTSOUND:
        call = {number, (int)a[3], "", (int)a[1], (int)a[2], (int)a[4], 0, originOf(a[0])};
        break;
    case CG_S_STARTSOUNDEX:
        call = {number, (int)a[3], "", (int)a[1], (int)a[2], (int)a[5], 0, originOf(a[0])};
        break;
    case CG_S_STARTLOCALSOUND:
        call = {number, (int)a[0], "", -1, (int)a[1], (int)a[2], 0, {0, 0, 0}};
        break;
    case CG_S_ADDLOOPINGSOUND:
    case CG_S_ADDREALLOOPINGSOUND:
        call = {number, (int)a[3], "", -1, 0, (int)a[4], (int)a[2], originOf(a[0])};
        break;
    case CG_S_UPDATEENTITYPOSITION:
        record(number, std::string());
        // Kept whether or not logging is on, with one position for each entity number: the latest
        // replaces the one before.
        soundPositions_[(int)a[0]] = originOf(a[1]);
        return 0;
    case CG_S_RESPATIALIZE:
        record(number, std::string());
        if (logging_)
            respatial_.push_back(HostRespatialize{(int)a[0], originOf(a[1]), (int)a[3]});
        return 0;
    case CG_S_GETVOICEAMPLITUDE:
    case CG_S_GETSOUNDLENGTH:
    case CG_S_STARTSTREAMINGSOUND:
        record(number, std::string());
        return 0;
    case CG_S_STARTBACKGROUNDTRACK:
        record(number, HostCallText(a[0]));
        if (logging_)
            sounds_.push_back(
                HostSoundCall{number,
                              0,
                              std::string(HostCallText(a[0])) + " " + HostCallText(a[1]),
                              -1,
                              0,
                              (int)a[2],
                              0,
                              {0, 0, 0}});
        return 0;
    case CG_S_GETCURRENTSOUNDTIME:
        record(number, std::string());
        // Sound time runs on the same clock as CG_MILLISECONDS, so differences the module takes
        // between the two stay meaningful.
        return (intptr_t)hostMilliseconds();
    default:
        record(number, std::string());
        return 0;
    }
    // The common end of the cases that use break. A handle that was never given out gets an empty
    // name, and the call is still logged.
    record(number, std::string());
    call.name = soundName(call.sfx);
    if (logging_)
        sounds_.push_back(call);
    return 0;
}

void HostClientGame::registerFont(const std::string& name, int pointSize, fontInfo_t* font)
{
    if (!font)
        return;
    // A renderer with real fonts fills in the whole structure itself. The fixed metrics below are
    // for the case without them.
    if (renderer_.realFonts())
    {
        renderer_.registerFont(name, pointSize, font);
        return;
    }
    // fixed metrics the module tests count on: every glyph a cell of the point size
    std::memset(font, 0, sizeof(*font));
    if (pointSize <= 0)
        pointSize = 12;
    // Whole-number arithmetic: a size of 12 gives 60 / 7 = 8, plus 1 makes a glyph 9 wide, and the
    // step to the next one is 10. The added 1 keeps the width above zero for the smallest sizes.
    int width = pointSize * 5 / 7 + 1;
    // Covers the printable ASCII characters, 32 to 126. The others keep the zeros from the
    // clearing and so take no width.
    for (int c = 32; c < 127; c++)
    {
        glyphInfo_t* g = &font->glyphs[c];
        g->height = pointSize;
        g->top = pointSize;
        g->bottom = 0;
        g->pitch = width;
        g->xSkip = width + 1;
        g->imageWidth = width;
        g->imageHeight = pointSize;
        g->s = 0;
        g->t = 0;
        g->s2 = 1;
        g->t2 = 1;
        char shader[64];
        // The font name is cut to 12 characters, which keeps the result well inside the buffer.
        // The letter A at size 12 in a font called "main" becomes "fonts/main_12_65".
        std::snprintf(shader, sizeof(shader), "fonts/%.12s_%d_%d", name.c_str(), pointSize, c);
        g->glyph = renderer_.registerShader(shader);
        // Ties the shader handle to its character code, which the renderer could not tell from the
        // handle alone.
        renderer_.setGlyph(g->glyph, c);
        HostCopyOut((intptr_t)g->shaderName, sizeof(g->shaderName), shader);
    }
    font->glyphScale = 1.0f;
    HostCopyOut((intptr_t)font->name, sizeof(font->name), name);
}

// The host loads no models, so it answers the tags the presentation asks for with fixed
// places on a standing body: the feet step 4 units forward per frame and take turns on the
// ground, so a measured walk is 4 units per frame.
bool HostSyntheticTag(const std::string& name, int frame, orientation_t* tag)
{
    struct fixedTag
    {
        const char* name;
        float origin[3];
    };
    static const fixedTag tags[] = {
        {"tag_head", {0, 0, 52}},     {"tag_torso", {0, 0, 36}},      {"tag_chest", {4, 0, 44}},
        {"tag_weapon", {10, -8, 36}}, {"tag_weapon2", {10, 8, 36}},   {"tag_back", {-6, 0, 44}},
        {"tag_bright", {0, -8, 30}},  {"tag_bleft", {0, 8, 30}},      {"tag_ubelt", {4, 0, 30}},
        {"tag_mouth", {6, 0, 52}},    {"tag_legright", {0, -6, 12}},  {"tag_legleft", {0, 6, 12}},
        {"tag_armleft", {0, 12, 40}}, {"tag_armright", {0, -12, 40}}, {"tag_flash", {24, 0, 2}},
        {"tag_brass", {4, 0, 2}},     {"tag_stand", {0, 0, 0}},       {"tag_backweap", {0, 0, 0}},
        {"tag_flash2", {24, 6, 2}},   {"tag_brass2", {4, 6, 2}},      {"tag_barrel", {18, 0, 4}},
        {"tag_scope", {6, 0, 7}},
    };
    float origin[3];
    if (name == "tag_footleft" || name == "tag_footright")
    {
        bool left = name == "tag_footleft";
        // The left foot stands on even frames and the right on odd ones.
        bool grounded = (frame % 2 == 0) == left;
        // At frame 2 the left foot stands at x 8 while the right is lifted 3 units at x 10. At
        // frame 3 the right has come down at x 12 and the left is lifted at x 14. Each foot thus
        // lands 2 units ahead of where it was lifted.
        origin[0] = grounded ? (float)(frame * 4) : (float)(frame * 4 + 2);
        origin[1] = left ? 6.0f : -6.0f;
        origin[2] = grounded ? 0.0f : 3.0f;
    }
    else
    {
        const fixedTag* found = nullptr;
        for (const fixedTag& t : tags)
            if (name == t.name)
                found = &t;
        // An unknown name leaves the caller's tag untouched.
        if (!found)
            return false;
        for (int i = 0; i < 3; i++)
            origin[i] = found->origin[i];
    }
    // A null tag just asks whether the name exists. Only the origin is written here: the axis is
    // the caller's to set, which CG_R_LERPTAG does before it gets here.
    if (tag)
        for (int i = 0; i < 3; i++)
            tag->origin[i] = origin[i];
    return true;
}

HostSceneEntity HostClientGame::sceneEntityOf(const refEntity_t& re)
{
    HostSceneEntity e;
    e.reType = re.reType;
    e.renderfx = re.renderfx;
    e.model = re.hModel;
    e.frameModel = re.frameModel;
    e.oldframeModel = re.oldframeModel;
    e.torsoFrameModel = re.torsoFrameModel;
    e.oldTorsoFrameModel = re.oldTorsoFrameModel;
    e.frame = re.frame;
    e.oldframe = re.oldframe;
    e.torsoFrame = re.torsoFrame;
    e.oldTorsoFrame = re.oldTorsoFrame;
    e.backlerp = re.backlerp;
    e.torsoBacklerp = re.torsoBacklerp;
    // The vectors are copied by the size of the destination, so the arrays on both sides must have
    // the same layout. The result holds no pointer into the module's memory.
    std::memcpy(e.origin, re.origin, sizeof(e.origin));
    std::memcpy(e.axis, re.axis, sizeof(e.axis));
    std::memcpy(e.torsoAxis, re.torsoAxis, sizeof(e.torsoAxis));
    std::memcpy(e.rgba, re.shaderRGBA, sizeof(e.rgba));
    e.radius = re.radius;
    e.rotation = re.rotation;
    e.customShader = re.customShader;
    e.skin = re.customSkin;
    e.entityNum = re.entityNum;
    return e;
}

// the module's polygons with their vertices; counts past the host's limits are cut
void HostClientGame::addScenePolys(int shader, int vertsPerPoly, const polyVert_t* verts, int polys)
{
    const int kMaxPolyVerts = 64, kMaxPolys = 4096;
    // A missing array or an impossible shape is passed on as numbers only, so the call still shows
    // in the renderer but no vertex is read.
    if (!verts || vertsPerPoly < 3 || vertsPerPoly > kMaxPolyVerts || polys < 1)
    {
        renderer_.addPolys(shader, vertsPerPoly, polys);
        return;
    }
    if (polys > kMaxPolys)
        polys = kMaxPolys;
    // The vertices lie one polygon after another: 3 polygons of 4 vertices give 12 entries, and
    // the second polygon starts at index 4. The copy lets the module reuse its array at once. The
    // limits above bound it to 64 * 4096 = 262144 vertices.
    std::vector<HostSceneVertex> copy((size_t)vertsPerPoly * (size_t)polys);
    for (size_t i = 0; i < copy.size(); i++)
    {
        std::memcpy(copy[i].xyz, verts[i].xyz, sizeof(copy[i].xyz));
        std::memcpy(copy[i].st, verts[i].st, sizeof(copy[i].st));
        std::memcpy(copy[i].rgba, verts[i].modulate, sizeof(copy[i].rgba));
    }
    renderer_.addPolys(shader, copy.data(), vertsPerPoly, polys);
}

intptr_t HostClientGame::dispatchRender(int number, const intptr_t* a)
{
    switch (number)
    {
    case CG_R_LOADWORLDMAP:
        // Nothing is loaded here. The renderer gets its world from CG_CM_LOADMAP, by way of
        // loadCollisionMap.
        record(number, HostCallText(a[0]));
        return 0;
    case CG_R_REGISTERMODEL:
        record(number, HostCallText(a[0]));
        return renderer_.registerModel(HostCallText(a[0]));
    case CG_R_REGISTERSKIN:
        record(number, HostCallText(a[0]));
        return renderer_.registerSkin(HostCallText(a[0]));
    // With and without mipmaps make no difference here: both lead to the same registration.
    case CG_R_REGISTERSHADER:
    case CG_R_REGISTERSHADERNOMIP:
        record(number, HostCallText(a[0]));
        return renderer_.registerShader(HostCallText(a[0]));
    case CG_R_REGISTERFONT:
        record(number, HostCallText(a[0]));
        registerFont(HostCallText(a[0]), (int)a[1], (fontInfo_t*)a[2]);
        return 0;
    case CG_R_CLEARSCENE:
        record(number, std::string());
        renderer_.clearScene();
        // The entities are held twice, converted in the renderer and as the module gave them in
        // this list, and both have to be emptied together.
        sceneEntities_.clear();
        return 0;
    case CG_R_ADDREFENTITYTOSCENE:
        record(number, std::string());
        if (const refEntity_t* re = (const refEntity_t*)a[0])
        {
            renderer_.addEntity(sceneEntityOf(*re));
            sceneEntities_.push_back(*re);
        }
        return 0;
    case CG_R_ADDPOLYTOSCENE:
        record(number, std::string());
        addScenePolys((int)a[0], (int)a[1], (const polyVert_t*)a[2], 1);
        return 0;
    case CG_R_ADDPOLYSTOSCENE:
        record(number, std::string());
        addScenePolys((int)a[0], (int)a[1], (const polyVert_t*)a[2], (int)a[3]);
        return 0;
    case CG_R_DRAW2DPOLYS:
        record(number, std::string());
        renderer_.note("Draw2DPolys", (int)a[2]);
        return 0;
    case CG_R_ADDLIGHTTOSCENE:
        record(number, std::string());
        // Scalar floats come in the same integer slots as the other arguments, so they are read
        // through HostArgFloat; a plain cast would convert the slot's integer value. A null
        // position drops the light.
        if (a[0])
            renderer_.addLight((const float*)a[0], HostArgFloat(a[1]), HostArgFloat(a[2]),
                               HostArgFloat(a[3]), HostArgFloat(a[4]), HostArgFloat(a[5]));
        return 0;
    case CG_R_ADDCORONATOSCENE:
        record(number, std::string());
        if (a[0])
            renderer_.addCorona((const float*)a[0], HostArgFloat(a[1]), HostArgFloat(a[2]),
                                HostArgFloat(a[3]), HostArgFloat(a[4]));
        return 0;
    case CG_R_RENDERSCENE:
        record(number, std::string());
        if (const refdef_t* fd = (const refdef_t*)a[0])
        {
            HostSceneView view;
            view.x = (float)fd->x, view.y = (float)fd->y;
            view.width = (float)fd->width, view.height = (float)fd->height;
            view.fovX = fd->fov_x, view.fovY = fd->fov_y;
            std::memcpy(view.origin, fd->vieworg, sizeof(view.origin));
            std::memcpy(view.axis, fd->viewaxis, sizeof(view.axis));
            view.time = fd->time;
            view.rdflags = fd->rdflags;
            renderer_.renderScene(view);
            // Kept as a copy, since the module's view structure need not live past the call. frame
            // empties the list before the next drawing.
            scenes_.push_back(*fd);
        }
        return 0;
    case CG_R_SETCOLOR:
        record(number, std::string());
        renderer_.setColor((const float*)a[0]);
        return 0;
    case CG_R_DRAWSTRETCHPIC:
        record(number, std::string());
        renderer_.drawStretchPic(HostArgFloat(a[0]), HostArgFloat(a[1]), HostArgFloat(a[2]),
                                 HostArgFloat(a[3]), HostArgFloat(a[4]), HostArgFloat(a[5]),
                                 HostArgFloat(a[6]), HostArgFloat(a[7]), (int)a[8]);
        return 0;
    case CG_R_DRAWROTATEDPIC:
        record(number, std::string());
        renderer_.drawRotatedPic(HostArgFloat(a[0]), HostArgFloat(a[1]), HostArgFloat(a[2]),
                                 HostArgFloat(a[3]), HostArgFloat(a[4]), HostArgFloat(a[5]),
                                 HostArgFloat(a[6]), HostArgFloat(a[7]), (int)a[8],
                                 HostArgFloat(a[9]));
        return 0;
    case CG_R_DRAWSTRETCHPIC_GRADIENT:
        record(number, std::string());
        renderer_.drawGradientPic(HostArgFloat(a[0]), HostArgFloat(a[1]), HostArgFloat(a[2]),
                                  HostArgFloat(a[3]), HostArgFloat(a[4]), HostArgFloat(a[5]),
                                  HostArgFloat(a[6]), HostArgFloat(a[7]), (int)a[8],
                                  (const float*)a[9], (int)a[10]);
        return 0;
    case CG_R_MODELBOUNDS:
    {
        record(number, std::string());
        float* mins = (float*)a[1];
        float* maxs = (float*)a[2];
        std::string name = renderer_.modelName((int)a[0]);
        // A name such as "*3" stands for the map's inline model 3. Other names give 0, and the
        // test below leaves 0 out.
        int inlineModel = (!name.empty() && name[0] == '*') ? std::atoi(name.c_str() + 1) : 0;
        // Bounds given by name win over those from the map. They are six values, the three mins
        // first and then the three maxs. A model found in neither place is answered with zeros.
        auto given = modelBounds_.find(name);
        for (int i = 0; i < 3; i++)
        {
            float lo = 0, hi = 0;
            if (given != modelBounds_.end())
            {
                lo = given->second[(size_t)i];
                hi = given->second[(size_t)i + 3];
            }
            else if (inlineModel > 0 && inlineModel < map_.world.numModels())
            {
                lo = map_.world.models()[(size_t)inlineModel].mins[i];
                hi = map_.world.models()[(size_t)inlineModel].maxs[i];
            }
            if (mins)
                mins[i] = lo;
            if (maxs)
                maxs[i] = hi;
        }
        return 0;
    }
    case CG_R_LERPTAG:
    {
        record(number, HostCallText(a[2]));
        orientation_t* tag = (orientation_t*)a[0];
        const refEntity_t* ent = (const refEntity_t*)a[1];
        // Starts from the zero point with an unturned axis, so each answer below is a complete tag
        // even when only the origin is filled in.
        if (tag)
        {
            std::memset(tag, 0, sizeof(*tag));
            for (int i = 0; i < 3; i++)
                tag->axis[i][i] = 1;
        }
        // every tag occurs once: asked past its first place it is not found
        if ((int)a[3] > 0)
            return -1;
        // Posed tags are tried first. If the renderer has none, a model whose name does not end in
        // ".mdm" is answered with the plain tag set above, and an ".mdm" model falls through to
        // the fixed places.
        if (posedTags_ && ent && tag)
        {
            if (renderer_.bodyTag(sceneEntityOf(*ent), HostCallText(a[2]), tag->origin, tag->axis))
                return 0;
            // a model of ours has no tags: what hangs on it sits at its origin
            std::string model = renderer_.modelName(ent->hModel);
            // The start of the comparison is held at 0 for names shorter than four characters,
            // where size() - 4 would wrap round to a huge position.
            if (model.empty() ||
                model.compare(model.size() < 4 ? 0 : model.size() - 4, 4, ".mdm") != 0)
                return 0;
        }
        // The result is 0 for a found tag and -1 for a missing one. The frame matters only for the
        // two foot tags, and without an entity it is taken as 0.
        return HostSyntheticTag(HostCallText(a[2]), ent ? ent->frame : 0, tag) ? 0 : -1;
    }
    case CG_GETGLCONFIG:
        record(number, std::string());
        if (glconfig_t* gl = (glconfig_t*)a[0])
        {
            std::memset(gl, 0, sizeof(*gl));
            HostCopyOut((intptr_t)gl->renderer_string, sizeof(gl->renderer_string), "stand-in");
            HostCopyOut((intptr_t)gl->vendor_string, sizeof(gl->vendor_string), "stand-in");
            HostCopyOut((intptr_t)gl->version_string, sizeof(gl->version_string), "0");
            gl->maxTextureSize = 2048;
            gl->maxActiveTextures = 2;
            gl->colorBits = 32;
            gl->depthBits = 24;
            gl->vidWidth = width_;
            gl->vidHeight = height_;
            // The check avoids a division by zero. A screen of 640 by 480 gives about 1.33.
            gl->windowAspect = height_ > 0 ? (float)width_ / (float)height_ : 1.0f;
            gl->displayFrequency = 60;
            gl->hardwareType = GLHW_GENERIC;
        }
        return 0;
    case CG_R_GETSKINMODEL:
    case CG_R_LOADDYNAMICSHADER:
        record(number, std::string());
        return kfalse;
    case CG_R_SETFOG:
        // the kind and its two whole-number values
        record(number,
               std::to_string(a[0]) + " " + std::to_string(a[1]) + " " + std::to_string(a[2]));
        renderer_.note("CG_R_SETFOG");
        return 0;
    default:
        // fog, decals, view parameters, remaps, textures: recorded by name, nothing drawn
        record(number, std::string());
        if (const cgSyscallInfo_t* info = CG_SyscallInfo(number))
            renderer_.note(info->name);
        return 0;
    }
}

intptr_t HostClientGame::dispatch(int number, const intptr_t* a)
{
    switch (number)
    {
    case CG_PRINT:
        record(number, HostCallText(a[0]));
        print(HostCallText(a[0]));
        return 0;
    case CG_ERROR:
        record(number, HostCallText(a[0]));
        // At depth 0 the module was not entered through callModule, as when it calls during
        // loading, and there is no frame to catch a throw. The error is then only noted and the
        // call returns.
        if (moduleDepth_ == 0)
        {
            error_ = HostCallText(a[0]);
            return 0;
        }
        // Leaves the module at once and comes out in callModule, which stores and prints the
        // message.
        throw HostClientError{HostCallText(a[0])};
    case CG_MILLISECONDS:
        record(number, std::string());
        return (intptr_t)hostMilliseconds();
    case CG_CVAR_REGISTER:
    case CG_CVAR_UPDATE:
    {
        // The name is an argument of the register call only. An update carries just the mirror, so
        // its record has no text.
        record(number, number == CG_CVAR_REGISTER ? HostCallText(a[1]) : std::string());
        vmCvar_t* mirror = (vmCvar_t*)a[0];
        if (number == CG_CVAR_UPDATE)
            HostCvarUpdateMirror(*cvars_, mirror);
        // a row without a name binds a mirror the host keeps no cvar for
        else if (!HostCallText(a[1])[0])
            cgUnnamedCvarMirror(mirror, HostCallText(a[2]));
        else
            HostCvarRegisterMirror(*cvars_, mirror, HostCallText(a[1]), HostCallText(a[2]),
                                   (int)a[3]);
        return 0;
    }
    case CG_CVAR_SET:
        record(number, std::string(HostCallText(a[0])) + " " + HostCallText(a[1]));
        cvars_->set(HostCallText(a[0]), HostCallText(a[1]), HOST_SET_MODULE);
        return 0;
    case CG_CVAR_VARIABLESTRINGBUFFER:
        record(number, HostCallText(a[0]));
        // Address and size of the buffer both come from the module, and the copy is given that
        // size as its limit.
        HostCopyOut(a[1], a[2], cvars_->string(HostCallText(a[0])));
        return 0;
    case CG_CVAR_LATCHEDVARIABLESTRINGBUFFER:
        record(number, HostCallText(a[0]));
        HostCopyOut(a[1], a[2], cvars_->latchedString(HostCallText(a[0])));
        return 0;
    case CG_ARGC:
        record(number, std::string());
        // The words belong to whatever was split last, either the line given to consoleCommand or
        // the server command the module fetched with CG_GETSERVERCOMMAND.
        return args_.argc();
    case CG_ARGV:
        record(number, std::string());
        HostCopyOut(a[1], a[2], args_.argv((int)a[0]));
        return 0;
    case CG_ARGS:
        record(number, std::string());
        // Starts at word 1, which leaves out the command's own name.
        HostCopyOut(a[0], a[1], args_.argsFrom(1));
        return 0;

    case CG_FS_FOPENFILE:
    {
        record(number, HostCallText(a[0]));
        std::string warning;
        int len = HostFileOpen(files_, HostCallText(a[0]), (fileHandle_t*)a[1], (int)a[2], warning);
        if (!warning.empty())
            print(warning);
        return len;
    }
    case CG_FS_READ:
        record(number, std::string());
        files_.read((void*)a[0], (int)a[1], (int)a[2]);
        return 0;
    case CG_FS_WRITE:
        record(number, std::string());
        return files_.write((const void*)a[0], (int)a[1], (int)a[2]);
    case CG_FS_FCLOSEFILE:
        record(number, std::string());
        files_.close((int)a[0]);
        return 0;
    case CG_FS_GETFILELIST:
    {
        record(number, HostCallText(a[0]));
        return HostFileList(files_, HostCallText(a[0]), HostCallText(a[1]), (char*)a[2], (int)a[3]);
    }
    case CG_FS_DELETEFILE:
        record(number, HostCallText(a[0]));
        return 0; // the stand-in deletes nothing

    case CG_SENDCONSOLECOMMAND:
        record(number, HostCallText(a[0]));
        // The command is only queued in this list: nothing is run during the call, so the module
        // is not entered again from here.
        consoleCommands_.push_back(HostCallText(a[0]));
        return 0;
    case CG_ADDCOMMAND:
        record(number, HostCallText(a[0]));
        return 0;
    case CG_SENDCLIENTCOMMAND:
        record(number, HostCallText(a[0]));
        clientCommands_.push_back(HostCallText(a[0]));
        return 0;
    case CG_UPDATESCREEN:
    case CG_PUMPEVENTLOOP:
        record(number, std::string());
        return 0;
    case CG_REAL_TIME:
        record(number, std::string());
        return HostRealTime((ktime_t*)a[0]);
    case CG_SNAPVECTOR:
        record(number, std::string());
        HostSnapVector((float*)a[0]);
        return 0;
    case CG_MEMORY_REMAINING:
        record(number, std::string());
        // A fixed answer of 8 * 1048576 = 8388608 bytes, whatever the module has used.
        return 8 << 20;
    case CG_GETHUNKDATA:
        record(number, std::string());
        HostHunkData((int*)a[0], (int*)a[1], hunkUsed_, hunkExpected_);
        return 0;
    case CG_TRANSLATE_STRING:
    {
        record(number, std::string());
        auto found = translations_.find(HostCallText(a[0]));
        // The call carries no buffer size, so the module's buffer must hold MAX_STRING_CHARS. A
        // text without a translation is handed back as it came.
        HostCopyOut(a[1], MAX_STRING_CHARS,
                    found != translations_.end() ? found->second : HostCallText(a[0]));
        return 0;
    }
    case CG_TESTPRINTINT:
    case CG_TESTPRINTFLOAT:
        record(number, HostCallText(a[0]));
        return 0;

    case CG_GETGAMESTATE:
        record(number, std::string());
        if (gameState_t* gs = (gameState_t*)a[0])
            fillGameState(gs);
        return 0;
    case CG_GETCURRENTSNAPSHOTNUMBER:
        record(number, std::string());
        // Either pointer may be null. A dropped snapshot is still reported here with its number
        // and time, and the module learns that it is missing when it asks for it.
        if (int* n = (int*)a[0])
            *n = latestSnapshot_;
        if (int* t = (int*)a[1])
            *t = latestSnapshot_ > 0
                     ? snapshots_[(size_t)(latestSnapshot_ % kPacketBackup)].serverTime
                     : 0;
        return 0;
    case CG_GETSNAPSHOT:
    {
        record(number, std::string());
        int n = (int)a[0];
        snapshot_t* out = (snapshot_t*)a[1];
        // Asking ahead of the newest number is a mistake and is reported. A snapshot that was
        // dropped or has left the ring is an ordinary loss and just gives kfalse.
        if (n > latestSnapshot_)
        {
            fault("trap_GetSnapshot: snapshot " + std::to_string(n) + " is in the future");
            return kfalse;
        }
        // The order matters: the number is known to be at least 1 and still in the ring before it
        // is used as an index.
        if (n < 1 || latestSnapshot_ - n >= kPacketBackup ||
            snapshotDropped_[(size_t)(n % kPacketBackup)] || !out)
            return kfalse;
        *out = snapshots_[(size_t)(n % kPacketBackup)];
        return ktrue;
    }
    case CG_GETSERVERCOMMAND:
    {
        int n = (int)a[0];
        // The ring holds the newest kMaxReliableCommands commands. An older number would find its
        // slot taken by a later command, so it is refused and not answered with the wrong text.
        if (n > serverCommandSequence_ || n <= serverCommandSequence_ - kMaxReliableCommands ||
            n < 1)
        {
            record(number, std::string());
            fault("trap_GetServerCommand: command " + std::to_string(n) + " is not held");
            // Without this the module would read the words of an earlier command as those of the
            // one it asked for.
            args_.clear();
            return kfalse;
        }
        const std::string& text = reliable_[(size_t)(n % kMaxReliableCommands)];
        record(number, text);
        // The text itself is not returned: the module reads it word by word with the CG_ARGV calls
        // that follow.
        args_.tokenize(text);
        return ktrue;
    }
    case CG_GETCURRENTCMDNUMBER:
        record(number, std::string());
        return currentCmd_;
    case CG_GETUSERCMD:
    {
        record(number, std::string());
        const usercmd_t* cmd = userCmd((int)a[0]);
        if (!cmd || !a[1])
            return kfalse;
        *(usercmd_t*)a[1] = *cmd;
        return ktrue;
    }
    case CG_SETUSERCMDVALUE:
        record(number, std::string());
        // Takes effect from the next addUserCmd on. Commands already in the ring keep their
        // values.
        lastCmdValue_ = HostUserCmdValue{(int)a[0], (int)a[1], HostArgFloat(a[2]), (int)a[3]};
        if (logging_)
            cmdValues_.push_back(lastCmdValue_);
        return 0;
    case CG_SETCLIENTLERPORIGIN:
        record(number, std::string());
        if (logging_)
            lerpOrigins_.push_back({HostArgFloat(a[0]), HostArgFloat(a[1]), HostArgFloat(a[2])});
        return 0;

    case CG_KEY_ISDOWN:
    case CG_KEY_GETOVERSTRIKEMODE:
        record(number, std::string());
        // && binds before ?:, so a question about a key is answered with kfalse whatever the key,
        // and only the overstrike question depends on the stored mode.
        return number == CG_KEY_GETOVERSTRIKEMODE && overstrike_ ? ktrue : kfalse;
    case CG_KEY_SETOVERSTRIKEMODE:
        record(number, std::string());
        overstrike_ = a[0] != 0;
        return 0;
    case CG_KEY_GETCATCHER:
        record(number, std::string());
        return catcher_;
    case CG_INGAME_POPUP:
        // the menu number, which tells the popups apart
        record(number, std::to_string((int)a[0]));
        // The callback is optional. Without one the popup is still in the record with its number.
        if (popup_)
            popup_(popupCtx_, (int)a[0]);
        return 0;
    case CG_KEY_SETCATCHER:
        record(number, std::string());
        catcher_ = (int)a[0];
        return 0;
    case CG_KEY_GETKEY:
    case CG_KEY_BINDINGTOKEYS:
    {
        record(number, HostCallText(a[0]));
        // the first two keys bound to the command, in key order
        int keys[2] = {-1, -1};
        int found = 0;
        // Commands are compared without regard to case, and the whole bound text has to match.
        for (const auto& b : bindings_)
            if (found < 2 && !strcasecmp(b.second.c_str(), HostCallText(a[0])))
                keys[found++] = b.first;
        if (number == CG_KEY_GETKEY)
            return keys[0];
        if (int* k1 = (int*)a[1])
            *k1 = keys[0];
        if (int* k2 = (int*)a[2])
            *k2 = keys[1];
        return 0;
    }
    case CG_KEY_GETBINDINGBUF:
        record(number, std::string());
        HostCopyOut(a[1], a[2], binding((int)a[0]));
        return 0;
    case CG_KEY_KEYNUMTOSTRINGBUF:
        record(number, std::string());
        HostCopyOut(a[1], a[2], HostBindKeyName((int)a[0]));
        return 0;

    case CG_PC_ADD_GLOBAL_DEFINE:
        record(number, HostCallText(a[0]));
        return 0;
    case CG_PC_LOAD_SOURCE:
        record(number, HostCallText(a[0]));
        return parser_.load(HostCallText(a[0]));
    case CG_PC_FREE_SOURCE:
        record(number, std::string());
        return parser_.free((int)a[0]) ? 1 : 0;
    case CG_PC_READ_TOKEN:
        record(number, std::string());
        return HostParserReadToken(parser_, (int)a[0], (pc_token_t*)a[1]);
    case CG_PC_SOURCE_FILE_AND_LINE:
        record(number, std::string());
        return HostParserFileAndLine(parser_, (int)a[0], a[1], (int*)a[2]);
    case CG_PC_UNREAD_TOKEN:
        record(number, std::string());
        return parser_.unread((int)a[0]) ? 1 : 0;

    case CG_GETCAMERAINFO:
        record(number, std::string());
        return kfalse; // no camera paths are played
    case CG_LOADCAMERA:
        // a camera path "loads" when its file exists
        record(number, HostCallText(a[1]));
        // Nothing is read from the file. CG_GETCAMERAINFO goes on answering kfalse even after a
        // camera was found.
        return files_.exists(HostCallText(a[1])) ? ktrue : kfalse;
    case CG_MESSAGESTATUS:
        record(number, std::string());
        return 0; // MESSAGE_EMPTY

    case CG_CM_LOADMAP:
    case CG_CM_NUMINLINEMODELS:
    case CG_CM_INLINEMODEL:
    case CG_CM_TEMPBOXMODEL:
    case CG_CM_TEMPCAPSULEMODEL:
    case CG_CM_POINTCONTENTS:
    case CG_CM_TRANSFORMEDPOINTCONTENTS:
    case CG_CM_BOXTRACE:
    case CG_CM_CAPSULETRACE:
    case CG_CM_TRANSFORMEDBOXTRACE:
    case CG_CM_TRANSFORMEDCAPSULETRACE:
    case CG_CM_MARKFRAGMENTS:
    case CG_R_INPVS:
    case CG_GET_ENTITY_TOKEN:
        // Loading a map is recorded in dispatchCollision together with the map's name; a record
        // here as well would count the call twice. The other collision calls are recorded here and
        // not there.
        if (number != CG_CM_LOADMAP)
            record(number, std::string());
        return dispatchCollision(number, a);

    case CG_S_STARTSOUND:
    case CG_S_STARTSOUNDEX:
    case CG_S_STARTLOCALSOUND:
    case CG_S_CLEARLOOPINGSOUNDS:
    case CG_S_CLEARSOUNDS:
    case CG_S_ADDLOOPINGSOUND:
    case CG_S_ADDREALLOOPINGSOUND:
    case CG_S_UPDATEENTITYPOSITION:
    case CG_S_GETVOICEAMPLITUDE:
    case CG_S_RESPATIALIZE:
    case CG_S_REGISTERSOUND:
    case CG_S_STARTBACKGROUNDTRACK:
    case CG_S_FADESTREAMINGSOUND:
    case CG_S_FADEALLSOUNDS:
    case CG_S_STARTSTREAMINGSOUND:
    case CG_S_GETSOUNDLENGTH:
    case CG_S_GETCURRENTSOUNDTIME:
    case CG_S_STOPBACKGROUNDTRACK:
    case CG_S_STOPSTREAMINGSOUND:
        // Nothing is recorded on this path, since each case in dispatchSound makes its own record.
        return dispatchSound(number, a);

    default:
        // The render calls are picked by their place in the numbering, so dispatchRender sees only
        // numbers from CG_R_PROJECTDECAL to CG_R_FINISH. A call numbered outside that span needs a
        // case of its own above, or it is merely recorded. Numbers inside it that have such a
        // case, as CG_R_INPVS does, are taken before this test.
        if (number >= CG_R_PROJECTDECAL && number <= CG_R_FINISH)
            return dispatchRender(number, a);
        // cinematics, popups, messages, bindings: recorded, answered with 0
        record(number, std::string());
        return 0;
    }
}
