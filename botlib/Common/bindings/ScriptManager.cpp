// The script manager (see ScriptManager.h).
#include "ScriptManager.h"

#include "BotSubsystems.h"
#include "File.h"
#include "IGame.h"
#include "IGameManager.h"
#include "Logger.h"
#include "Options.h"
#include "ScriptTrust.h"
#include "ScriptTypes.h"
#include "FileSystem.h"

#include "gmCall.h"
#include "gmGCRoot.h"
#include "gmMachineLib.h"
#include "gmTableObject.h"
#include "gmThread.h"
#include "gmbinder2.h"

#include <cctype>
#include <climits>
#include <cstring>

// Owns the one script machine and controls its life. Init creates it, sets its limits, installs
// the static hooks, runs the binding table and adds the globals; Update then advances the threads,
// and Shutdown takes everything down in reverse dependency order. Script text enters through
// ExecuteFile or ExecuteString, and errors gather in the machine's log until
// LogAnyMachineErrorMessages prints and clears them. Bots are reached through the BotTable global,
// keyed by game id. The instance is made on demand by GetInstance, while ThreadScoper reads this
// pointer directly so as not to create one.
ScriptManager* ScriptManager::m_Instance = nullptr;

namespace
{
const int HardMemoryLimit = 2097152;
// Nine tenths of the hard limit, rounded down: 1887436 bytes.
const int SoftMemoryLimit = static_cast<int>(HardMemoryLimit * 9LL / 10);
// the instructions a script thread may run in one update before it is stopped: far more
// than any goal needs, so only a thread that never yields meets it
const int DefaultInstructionBudget = 10000000;
// the threads that one script started by the library may have running at once, itself and
// all the threads started from them; far more than any goal or map script starts
const int DefaultThreadLimit = 1024;
// the instructions that such a script and its threads may run in one update together
const int DefaultFrameInstructionBudget = 10000000;
// the megabytes of text, tables and other data that all scripts may hold while they run: the
// bundled scripts with eight bots hold under half a megabyte, and the collector works to keep
// them under the 2 MB of HardMemoryLimit
const int DefaultMemoryLimitMB = 64;

struct NamedColor
{
    const char* m_Name;
    unsigned char m_Red, m_Green, m_Blue;
};

// Each row becomes a field of the COLOR global under its name, packed by PackColor.
const NamedColor g_Colors[] = {
    {"BLACK", 0, 0, 0},
    {"RED", 255, 0, 0},
    {"GREEN", 0, 255, 0},
    {"BLUE", 0, 0, 255},
    {"WHITE", 255, 255, 255},
    {"MAGENTA", 255, 0, 255},
    {"LIGHT_GREY", 211, 211, 211},
    {"GREY", 127, 127, 127},
    {"ORANGE", 255, 127, 0},
    {"YELLOW", 255, 255, 0},
    {"CYAN", 0, 255, 255},
    {"PINK", 255, 20, 147},
    {"BROWN", 165, 42, 42},
    {"AQUAMARINE", 127, 255, 212},
    {"LAVENDER", 230, 230, 250},
};

// The position is the value scripts see: Priority.Zero is 0 and Priority.Override is 9.
// CreateGlobals loops over exactly ten entries, so its bound must change with this list.
const char* const g_Priorities[] = {"Zero",   "Min",    "Idle", "VeryLow",  "Low",
                                    "LowMed", "Medium", "High", "VeryHigh", "Override"};

// red, green and blue in the low bytes, alpha 255 on top
int PackColor(const NamedColor& color)
{
    // ORANGE (255, 127, 0) packs to 0xFF007FFF. The unsigned type keeps the shift of alpha into
    // the top bits well defined.
    const uint32_t packed = uint32_t(color.m_Red) | (uint32_t(color.m_Green) << 8) |
                            (uint32_t(color.m_Blue) << 16) | (0xFFu << 24);
    // With alpha 255 the packed value exceeds the largest int, so its bits are copied and not
    // converted. ORANGE comes out as -16744449, and script colours are therefore negative numbers.
    int value;
    memcpy(&value, &packed, sizeof(value));
    return value;
}

// Tries the path as given, then under scripts, then under global_scripts; the first that opens
// wins and hides the later ones. The name that worked is returned in opened, because ExecuteFile
// needs it to find the folder the file really came from.
bool OpenScript(File& file, const char* path, std::string& opened)
{
    const std::string tries[] = {path, filePath("scripts/%s", path).c_str(),
                                 filePath("global_scripts/%s", path).c_str()};
    for (const std::string& name : tries)
        if (file.OpenForRead(name.c_str(), File::Binary))
        {
            opened = name;
            return true;
        }
    return false;
}

// Tallies filled by CountThread while ShowGMStats walks the threads.
struct ThreadCounts
{
    int running = 0, blocked = 0, sleeping = 0;
};

// Threads that are pending or yielding count as running; states not listed are left out of the
// totals. Returning true keeps the walk going to the next thread.
bool CountThread(gmThread* thread, void* context)
{
    ThreadCounts& counts = *static_cast<ThreadCounts*>(context);
    switch (thread->GetState())
    {
    case gmThread::RUNNING:
    case gmThread::SYS_PENDING:
    case gmThread::SYS_YIELD:
        ++counts.running;
        break;
    case gmThread::BLOCKED:
        ++counts.blocked;
        break;
    case gmThread::SLEEPING:
        ++counts.sleeping;
        break;
    default:
        break;
    }
    return true;
}
} // namespace

// Accepts only relative paths with forward slashes. Null, empty, a leading slash, a backslash, a
// colon or a ".." folder is refused. Whole path parts are compared, so maps/../x.gm fails while
// a..b.gm passes.
bool IsSafeScriptPath(const char* path)
{
    if (!path || !*path || path[0] == '/' || strchr(path, '\\') || strchr(path, ':'))
        return false;
    StringVector parts;
    Utils::Tokenize(path, "/", parts);
    for (const std::string& part : parts)
        if (part == "..")
            return false;
    return true;
}

// Replaces each control character with a space, so the length stays the same and text from scripts
// cannot break a line: "a\nb" becomes "a b". Null gives an empty string.
std::string PrintableText(const char* text)
{
    std::string out(text ? text : "");
    // The cast matters where char is signed: bytes from 0x80 up would be negative, fall below 0x20
    // and be blanked, which would damage UTF-8 text.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return out;
}

// ---- the manager ---------------------------------------------------------------

ScriptManager* ScriptManager::GetInstance()
{
    // Made on first use, with no locking, so the first call must not race with another thread.
    if (!m_Instance)
        m_Instance = new ScriptManager;
    return m_Instance;
}

// Deleting runs Shutdown through the destructor while m_Instance is still set; it is cleared
// afterwards, and a later GetInstance would build a new manager.
void ScriptManager::DeleteInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
}

ScriptManager::~ScriptManager()
{
    Shutdown();
}

// Creates a bare machine if there is none; the limits, hooks and bindings come only from Init.
// Methods that must not create one test m_ScriptEngine themselves.
gmMachine* ScriptManager::GetMachine()
{
    if (!m_ScriptEngine)
        m_ScriptEngine = new gmMachine;
    return m_ScriptEngine;
}

void ScriptManager::Init()
{
    LOGBLOCK("Init");
    LOGINFO("Initializing Scripting System...");
    gmMachine* machine = GetMachine();
    // LogAnyMachineErrorMessages checks this mode before it sends errors to the engine's console
    // as well as the log.
    machine->SetDebugMode(true);
    // The hooks are static members shared by all machines, which is why Shutdown has to clear
    // them.
    gmMachine::s_machineCallback = ScriptSysCallback_Machine;
    gmMachine::s_printCallback = ScriptSysCallback_Print;
    gmGCRootManager::Init();

    // Collection stays off until Init returns, so objects allocated by the bindings and
    // CreateGlobals cannot be collected before something refers to them.
    DisableGCInScope gcOff(machine);
    machine->SetDesiredByteMemoryUsageHard(HardMemoryLimit);
    machine->SetDesiredByteMemoryUsageSoft(SoftMemoryLimit);
    LOGINFO("Hard Memory Limit: " << Utils::FormatByteString(HardMemoryLimit));

    // "Script"/"InstructionBudget" changes it; 0 lifts it
    int budget = DefaultInstructionBudget;
    Options::GetValue("Script", "InstructionBudget", budget);
    // Negative settings are treated like 0, which means no budget.
    machine->SetThreadInstructionBudget(budget > 0 ? budget : 0);
    LOGINFO("Instruction budget of a script update: " << budget);
    SetRunawayLimits(machine);

    for (const char* name : {"CurrentHealth", "MaxHealth", "CurrentArmor", "MaxArmor"})
        machine->AllocPermanantStringObject(name);
    // Routes script imports through ExecuteFile, so they get the same path check and search order.
    gmImportExecuteFile = ImportModuleImpl;

    LOGINFO("Binding Script Libraries...");
    // Must finish before CreateGlobals, which needs the names list type created by one of these
    // rows.
    for (int i = 0; i < g_NumScriptBindings; ++i)
    {
        g_ScriptBindings[i].m_Bind(machine);
        if (g_ScriptBindings[i].m_LogLine && *g_ScriptBindings[i].m_LogLine)
            LOGINFO(g_ScriptBindings[i].m_LogLine);
    }
    CreateGlobals();
    LOGINFO("done.");
}

// "Script"/"ThreadLimit", "FrameInstructionBudget" and "MemoryLimitMB" change them; 0 lifts
// each
void ScriptManager::SetRunawayLimits(gmMachine* machine)
{
    int threads = DefaultThreadLimit;
    Options::GetValue("Script", "ThreadLimit", threads);
    machine->SetThreadFamilyLimit(threads > 0 ? threads : 0);
    int frameBudget = DefaultFrameInstructionBudget;
    Options::GetValue("Script", "FrameInstructionBudget", frameBudget);
    machine->SetFamilyFrameBudget(frameBudget > 0 ? frameBudget : 0);
    int megabytes = DefaultMemoryLimitMB;
    Options::GetValue("Script", "MemoryLimitMB", megabytes);
    // Converts to bytes without overflowing an int: the default 64 gives 67108864, while 2048
    // times 1048576 would be one more than INT_MAX. Settings of 2047 and above are therefore
    // pinned to INT_MAX, and zero or less means no limit.
    const int bytes = megabytes <= 0 ? 0 : megabytes >= 2047 ? INT_MAX : megabytes * 1048576;
    machine->SetScriptMemoryLimit(bytes);
    LOGINFO("Script limits: " << threads << " threads, " << frameBudget << " instructions a frame, "
                              << megabytes << " MB");
}

void ScriptManager::CreateGlobals()
{
    // Uses the member directly, so the machine must already exist; Init calls this after
    // GetMachine.
    gmMachine* machine = m_ScriptEngine;
    gmTableObject* globals = machine->GetGlobals();
    // The user pointer is null because the operators of this type work on NameManager and not on
    // the object.
    globals->Set(machine, "Names", gmVariable(machine->AllocUserObject(nullptr, GM_NAMESLIST)));
    globals->Set(machine, "BotTable", gmVariable(machine->AllocTableObject()));
    globals->Set(machine, "Commands", gmVariable(machine->AllocTableObject()));
    globals->Set(machine, "GOALS", gmVariable(machine->AllocTableObject()));
    LOGINFO("+ Name List Created");

    gmBind2::Global colors(machine, "COLOR");
    for (const NamedColor& color : g_Colors)
        colors.var(PackColor(color), color.m_Name);
    gmBind2::Global(machine, "MoveMode").var(0, "Run").var(1, "Walk");
    gmTableObject* priority = machine->AllocTableObject();
    globals->Set(machine, "Priority", gmVariable(priority));
    // The loop index becomes the script value, so Priority.Idle is 2.
    for (int i = 0; i < 10; ++i)
        priority->Set(machine, g_Priorities[i], gmVariable(i));
}

// Runs the script threads for the time since the last frame. It does nothing before a machine
// exists and does not create one.
void ScriptManager::Update()
{
    if (m_ScriptEngine)
        m_ScriptEngine->Execute(static_cast<gmuint32>(IGame::GetDeltaTime()));
}

void ScriptManager::Shutdown()
{
    // Makes a second call harmless, such as the destructor's after an explicit Shutdown.
    if (!m_ScriptEngine)
        return;
    // The order matters here: rooted references to the machine's objects are dropped while the
    // machine still exists, and the root manager is destroyed only after that.
    gmGCRootManager::Get()->DestroyMachine(m_ScriptEngine);
    ForgetUntrustedScripts();
    gmGCRootManager::Destroy();
    bool stats = false;
    Options::GetValue("Script", "EndGameStats", stats);
    if (stats)
    {
        LOGBLOCK("Shutdown");
        // Has to come before the delete, because the figures are read from the machine.
        ShowGMStats();
    }
    delete m_ScriptEngine;
    m_ScriptEngine = nullptr;
    // Each hook is cleared only if it is still ours, so one installed by other code survives. This
    // follows the delete so that callbacks raised during it still have a handler.
    if (gmMachine::s_machineCallback == ScriptSysCallback_Machine)
        gmMachine::s_machineCallback = nullptr;
    if (gmMachine::s_printCallback == ScriptSysCallback_Print)
        gmMachine::s_printCallback = nullptr;
    if (gmImportExecuteFile == ImportModuleImpl)
        gmImportExecuteFile = nullptr;
    LOGINFO("Script System Shut Down.");
}

gmTableObject* ScriptManager::GetGlobalCommandsTable()
{
    gmMachine* machine = GetMachine();
    // Null when the global is absent or a script has replaced it with something that is not a
    // table, so callers must check.
    return machine->GetGlobals()->Get(machine, "Commands").GetTableObjectSafe();
}

// ---- running scripts -------------------------------------------------------------

bool ScriptManager::ExecuteFile(const filePath& file, int& threadId, const gmVariable* thisVar)
{
    // Cleared first, so the early failures below report thread 0.
    threadId = 0;
    if (!m_ScriptEngine)
        return false;
    const char* path = file.c_str();
    if (!IsSafeScriptPath(path))
    {
        LOGERR("Refused script path: " << PrintableText(path));
        return false;
    }
    File in;
    std::string opened;
    if (!OpenScript(in, path, opened))
        return false;
    // Judged by the name that actually opened, since the same script may exist both in a plain
    // folder and in an archive.
    const bool fromArchive = IsArchiveFolder(FileSystem::GetRealDir(opened));
    std::string text;
    in.ReadWholeFile(text);
    in.Close();
    LOGINFO("Running script: " << PrintableText(path));
    // An empty file counts as a failure, the same as one that was not found.
    if (text.empty())
        return false;
    const char* start = text.c_str();
    // Skips the three-byte UTF-8 mark that some editors put at the start, which is not script
    // text.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start += 3;
    // The third argument says whether to run at once. A script from an archive is only compiled
    // and given a thread here, because it must be marked before its first instruction runs.
    const int errors = m_ScriptEngine->ExecuteString(start, &threadId, !fromArchive, path, thisVar);
    // Counts compile errors; an exception while the script runs arrives through
    // ScriptSysCallback_Machine instead.
    if (errors)
    {
        LogAnyMachineErrorMessages(m_ScriptEngine);
        return false;
    }
    if (fromArchive)
        RunUntrusted(threadId);
    return true;
}

// Marks the main function of a script that has not started yet, then runs it. Calling it after the
// thread has run would be too late for the mark to cover those instructions.
void ScriptManager::RunUntrusted(int threadId)
{
    // There may be no thread for the id, in which case there is nothing to mark or run.
    gmThread* thread = threadId ? m_ScriptEngine->GetThread(threadId) : nullptr;
    if (!thread)
        return;
    MarkUntrustedScript(thread->GetFunctionObject());
    if (thread->GetState() == gmThread::RUNNING)
        thread->Sys_Execute();
}

bool ScriptManager::ExecuteString(const std::string& text, const gmVariable* thisVar, bool now)
{
    // With no machine the text is skipped and the result is still true; false is kept for text
    // that does not compile.
    if (!m_ScriptEngine)
        return true;
    int threadId = 0;
    if (m_ScriptEngine->ExecuteString(text.c_str(), &threadId, now, nullptr, thisVar))
    {
        LogAnyMachineErrorMessages(m_ScriptEngine);
        return false;
    }
    return true;
}

// Records the text in a file before running it, and runs it only if the whole record was written.
bool ScriptManager::ExecuteStringLogged(const std::string& text)
{
    bool logged = false;
    File log;
    if (log.OpenForWrite("user/logged.gm", File::Binary, true))
    {
        const char lineEnd[2] = {'\r', '\n'};
        // Empty text skips the write, since only the line end is needed then; otherwise each write
        // must report one item written.
        const bool textWritten =
            text.empty() || log.Write(text.data(), static_cast<uint32_t>(text.size())) == 1;
        logged = textWritten && log.Write(&lineEnd[0], 1) == 1 && log.Write(&lineEnd[1], 1) == 1;
        log.Close();
    }
    // Printed before the result is checked, so the user sees the command even when a failed record
    // keeps it from running.
    if (g_EngineFuncs)
        g_EngineFuncs->PrintMessage(
            PrintableText(va("ExecString: %s", text.c_str()).c_str()).c_str());
    if (!logged)
        return false;
    return ExecuteString(text, nullptr, true);
}

// Drains the machine's log: every entry goes to the log file, and also to the engine's console in
// debug mode.
void ScriptManager::LogAnyMachineErrorMessages(gmMachine* machine)
{
    bool first = true;
    const char* line;
    // GetEntry takes first by reference, starting at the oldest entry and clearing the flag, so
    // the variable must live outside the loop.
    while ((line = machine->GetLog().GetEntry(first)) != nullptr)
    {
        const std::string printable = PrintableText(line);
        LOGERR(printable);
        if (machine->GetDebugMode() && g_EngineFuncs)
            g_EngineFuncs->PrintError(printable.c_str());
    }
    // Without the reset, the same entries would be printed again at the next error.
    machine->GetLog().Reset();
}

// Adds the script's file and line when they are known, as in goal.gm(12): text. It goes through
// the machine's log, so older entries still waiting there are printed first.
void ScriptManager::ReportScriptError(gmThread* thread, const std::string& text)
{
    if (!thread)
        return;
    const char* file = nullptr;
    int line = 0;
    gmMachine* machine = thread->GetMachine();
    if (thread->GetScriptPosition(file, line))
        machine->GetLog().LogEntry("%s(%d): %s", file, line, text.c_str());
    else
        machine->GetLog().LogEntry("%s", text.c_str());
    LogAnyMachineErrorMessages(machine);
}

// ---- hooks -----------------------------------------------------------------------

bool ScriptManager::ScriptSysCallback_Machine(gmMachine* machine, gmMachineCommand command,
                                              const void* context)
{
    switch (command)
    {
    case MC_THREAD_EXCEPTION:
        // Prints the error before the goal is notified, so the log shows the cause ahead of
        // anything the goal's handling adds.
        LogAnyMachineErrorMessages(machine);
        // a goal whose thread failed holds its map goal back or disables itself
        if (context)
            NotifyScriptGoalException(machine, *static_cast<const gmThread*>(context));
        break;
    case MC_THREAD_DESTROY:
        if (context)
            if (IGame* game = CurrentGameObject())
                game->AddDeletedThread(static_cast<const gmThread*>(context)->GetId());
        break;
    default:
        break;
    }
    return false;
}

void ScriptManager::ScriptSysCallback_Print(gmMachine*, const char* text)
{
    if (text && g_EngineFuncs)
        g_EngineFuncs->PrintMessage(PrintableText(text).c_str());
}

// Handles an import statement: appends .gm to the name and returns 0 on success or -1 on failure.
// A null name becomes ".gm" and not a crash in the formatting.
int ScriptManager::ImportModuleImpl(gmThread* thread, const char* name, const gmVariable& thisVar)
{
    gmMachine* machine = thread->GetMachine();
    int threadId = 0;
    const filePath script("%s.gm", name ? name : "");
    // A local copy, so the pointer given to ExecuteFile stays valid for the whole run of the
    // module.
    gmVariable moduleThis = thisVar;
    if (!GetInstance()->ExecuteFile(script, threadId, &moduleThis))
    {
        machine->GetLog().LogEntry("Unable to execute %s", PrintableText(name).c_str());
        return -1;
    }
    return 0;
}

// ---- bots --------------------------------------------------------------------------

gmUserObject* ScriptManager::AddBotToGlobalTable(Client* client)
{
    gmMachine* machine = GetMachine();
    // Keeps the new object from being collected before the table refers to it.
    DisableGCInScope gcOff(machine);
    gmUserObject* object = WrapBotObject(machine, client);
    if (!object)
        return nullptr;
    // The object is returned even if a script has replaced BotTable; it is then simply not listed.
    gmTableObject* bots = machine->GetGlobals()->Get(machine, "BotTable").GetTableObjectSafe();
    if (bots)
        bots->Set(machine, client->GetGameID(), gmVariable(object));
    return object;
}

void ScriptManager::RemoveFromGlobalTable(Client* client)
{
    gmMachine* machine = GetMachine();
    gmTableObject* bots = machine->GetGlobals()->Get(machine, "BotTable").GetTableObjectSafe();
    // Storing null under a key removes the entry from the table.
    if (bots)
        bots->Set(machine, client->GetGameID(), gmVariable::s_null);
    else if (g_EngineFuncs)
        g_EngineFuncs->PrintError("Bots script table lost");
}

gmTableObject* ScriptManager::GetBotTable(gmUserObject* botObject)
{
    return m_ScriptEngine && botObject ? BotObjectTable(m_ScriptEngine, botObject) : nullptr;
}

gmTableObject* ScriptManager::GetBotTable(const Client* client)
{
    if (!m_ScriptEngine || !client)
        return nullptr;
    gmTableObject* bots =
        m_ScriptEngine->GetGlobals()->Get(m_ScriptEngine, "BotTable").GetTableObjectSafe();
    // A client without an entry gives null here, which the accessor below turns into a null
    // object.
    const gmVariable entry = bots ? bots->Get(gmVariable(client->GetGameID())) : gmVariable::s_null;
    gmUserObject* object = entry.GetUserObjectSafe();
    return object ? BotObjectTable(m_ScriptEngine, object) : nullptr;
}

// Calls a function from the bot's own script table with the bot as this, and returns its result. A
// missing table, a missing function or a call that cannot begin gives null, the same as a function
// that returns null.
gmVariable ScriptManager::ExecBotCallback(Client* client, const char* function)
{
    gmTableObject* table = GetBotTable(client);
    gmFunctionObject* callback =
        table ? table->Get(m_ScriptEngine, function).GetFunctionObjectSafe() : nullptr;
    if (!callback)
        return gmVariable::s_null;
    gmCall call;
    if (!call.BeginFunction(m_ScriptEngine, callback, client->GetScriptVariable(), false, 0))
        return gmVariable::s_null;
    call.End();
    return call.GetReturnedVariable();
}

// ---- statistics --------------------------------------------------------------------

void ScriptManager::ShowGMStats()
{
    if (!m_ScriptEngine)
    {
        if (g_EngineFuncs)
            g_EngineFuncs->PrintError("No Script System!");
        return;
    }
    // Shutdown calls this after the root manager is gone but before the machine is deleted, so
    // only the machine may be used from here on.
    gmMachine* machine = m_ScriptEngine;
    ThreadCounts counts;
    machine->ForEachThread(CountThread, &counts);
    // The sum is made in 64 bits, so adding the two parts cannot overflow an int.
    const uint64_t current = static_cast<uint64_t>(machine->GetCurrentMemoryUsage()) +
                             static_cast<uint64_t>(machine->GetFixedSet().m_memUsed);
    const std::string lines[8] = {
        "Current Memory Usage " + Utils::FormatByteString(current),
        "Soft Memory Usage " + Utils::FormatByteString(
                                   static_cast<uint64_t>(machine->GetDesiredByteMemoryUsageSoft())),
        "Hard Memory Limit " + Utils::FormatByteString(
                                   static_cast<uint64_t>(machine->GetDesiredByteMemoryUsageHard())),
        "System Memory Usage " + Utils::FormatByteString(machine->GetSystemMemUsed()),
        va("Full Collects %d", machine->GetStatsGCNumFullCollects()).c_str(),
        va("Inc Collects %d", machine->GetStatsGCNumIncCollects()).c_str(),
        va("GC Warnings %d", machine->GetStatsGCNumWarnings()).c_str(),
        va("Threads: %d, %d Running, %d Blocked, %d Sleeping",
           counts.running + counts.blocked + counts.sleeping, counts.running, counts.blocked,
           counts.sleeping)
            .c_str(),
    };
    if (g_EngineFuncs)
    {
        g_EngineFuncs->PrintMessage("-- Script System Info --");
        for (const std::string& line : lines)
            g_EngineFuncs->PrintMessage(line.c_str());
    }
    // The log gets the first seven lines; the thread counts in the eighth go only to the engine's
    // console.
    for (int i = 0; i < 7; ++i)
        LOGINFO(lines[i]);
}

// ---- thread scoper and script resource ----------------------------------------------

void ThreadScoper::Kill()
{
    // a scoper outliving the machine leaves none behind
    gmMachine* machine =
        ScriptManager::m_Instance ? ScriptManager::m_Instance->CurrentMachine() : nullptr;
    if (m_ThreadId != 0 && machine)
    {
        // The thread may have ended by itself, so its id is looked up before the kill.
        if (machine->GetThread(m_ThreadId))
            machine->KillThread(m_ThreadId);
    }
    // Forgetting the id makes a repeated Kill do nothing.
    m_ThreadId = 0;
}

// Blocked and sleeping threads count as active; only a missing, killed or failed thread does not.
// The id is kept either way, so this can be asked repeatedly.
bool ThreadScoper::IsActive() const
{
    gmMachine* machine =
        ScriptManager::m_Instance ? ScriptManager::m_Instance->CurrentMachine() : nullptr;
    if (m_ThreadId == 0 || !machine)
        return false;
    const gmThread* thread = machine->GetThread(m_ThreadId);
    return thread && thread->GetState() != gmThread::KILLED &&
           thread->GetState() != gmThread::EXCEPTION;
}

// Only remembers the path. Nothing is opened or checked here, so true does not mean that the
// script exists.
bool ScriptResource::InitScriptSource(const filePath& path)
{
    m_Script = path;
    return true;
}

ScriptResource& ScriptResource::operator=(const ScriptResource& other)
{
    m_Script = other.m_Script;
    m_Key = other.m_Key;
    return *this;
}
