// The bot library's one script machine: its set-up with every library and
// bound type, the globals scripts expect, running script files and texts, the
// per-bot script objects, and the machine's hooks (errors, prints, thread ends,
// module import).
#pragma once

#include "Utils.h"

#include "gmMachine.h"
#include "gmVariable.h"

#include <string>

class Client;
class gmTableObject;
class gmThread;
class gmUserObject;

// One row of the start-up registration: a script library or bound type and the
// log line written once it is bound (none when empty).
struct ScriptBinding
{
    void (*m_Bind)(gmMachine* machine);
    const char* m_LogLine;
};

// The libraries and types bound at start-up, in binding order; later script
// types add their rows here.
extern const ScriptBinding g_ScriptBindings[];
extern const int g_NumScriptBindings;

class ScriptManager
{
  public:
    static ScriptManager* GetInstance();
    static void DeleteInstance();

    void Init();
    void Update();
    void Shutdown();
    // the machine; made on first use when asked for before Init
    gmMachine* GetMachine();
    // the machine when there is one; never makes one
    gmMachine* CurrentMachine() const { return m_ScriptEngine; }
    // the global "Commands" table, or null when it is missing or not a table
    gmTableObject* GetGlobalCommandsTable();
    bool IsScriptDebugEnabled() const { return m_ScriptDebug; }

    // runs a script file of the virtual file system, looked for as given, then
    // under "scripts/" and "global_scripts/"
    bool ExecuteFile(const filePath& file, int& threadId, const gmVariable* thisVar = nullptr);
    bool ExecuteString(const std::string& text, const gmVariable* thisVar = nullptr,
                       bool now = true);
    // appends the text to "user/logged.gm", then runs it; not run when it
    // could not be logged
    bool ExecuteStringLogged(const std::string& text);

    // the bot's script-table function of that name, called with the bot as this
    gmVariable ExecBotCallback(Client* client, const char* function);
    gmUserObject* AddBotToGlobalTable(Client* client);
    void RemoveFromGlobalTable(Client* client);
    // the table of a bot's script object, or null
    gmTableObject* GetBotTable(gmUserObject* botObject);
    gmTableObject* GetBotTable(const Client* client);

    void ShowGMStats();

    static void LogAnyMachineErrorMessages(gmMachine* machine);
    // an error of the running script, led by its file and line, logged at once as the
    // machine's errors are
    static void ReportScriptError(gmThread* thread, const std::string& text);
    static bool ScriptSysCallback_Machine(gmMachine* machine, gmMachineCommand command,
                                          const void* context);
    static void ScriptSysCallback_Print(gmMachine* machine, const char* text);
    static int ImportModuleImpl(gmThread* thread, const char* name, const gmVariable& thisVar);

    bool m_ScriptDebug = false;
    static ScriptManager* m_Instance;

  private:
    ~ScriptManager();
    void CreateGlobals();
    static void SetRunawayLimits(gmMachine* machine);
    // runs a waiting script thread whose functions are not trusted
    void RunUntrusted(int threadId);
    gmMachine* m_ScriptEngine = nullptr;
};

// Owns one script thread id: the thread is killed when the scoper goes away.
class ThreadScoper
{
  public:
    explicit ThreadScoper(int id = 0) : m_ThreadId(id) {}
    ~ThreadScoper() { Kill(); }
    ThreadScoper(const ThreadScoper&) = delete;
    ThreadScoper& operator=(const ThreadScoper&) = delete;

    void SetThreadId(int id)
    {
        Kill();
        m_ThreadId = id;
    }
    int GetThreadId() const { return m_ThreadId; }
    void Kill();
    // the thread still runs, blocks or sleeps
    bool IsActive() const;

  private:
    int m_ThreadId;
};

// A script file with a live-update key; derived resources make the script object.
class ScriptResource
{
  public:
    typedef int LiveUpdateKey;
    virtual bool InitScriptSource(const filePath& path);
    virtual gmUserObject* GetScriptObject(gmMachine* machine) const = 0;
    virtual ~ScriptResource() {}
    ScriptResource& operator=(const ScriptResource& other);

    const filePath& GetScriptPath() const { return m_Script; }

  protected:
    filePath m_Script;
    LiveUpdateKey m_Key = -1;
};

// A script-chosen path the virtual file system may be given: relative, no
// drive letter, no backslash and no ".." part.
bool IsSafeScriptPath(const char* path);
// outside text for the console: control characters become blanks
std::string PrintableText(const char* text);
