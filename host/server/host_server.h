// The stand-in server: binds the server module, answers its numbered calls, runs levels and
// frames, and keeps what tests inspect (call log, console text, per-client server commands,
// configuration strings, console commands the module queued).
//
// One server is active at a time: the module's system-call function has no context, so the
// active server is a process-wide pointer set while a server is alive.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "g_public.h"
#include "host_args.h"
#include "host_call.h"
#include "host_cvars.h"
#include "host_files.h"
#include "host_map.h"
#include "host_module.h"
#include "host_parser.h"
#include "host_world.h"

enum hostClientState_t
{
    HOST_CLIENT_FREE,
    HOST_CLIENT_CONNECTED,
    HOST_CLIENT_ACTIVE,
};

struct HostClient
{
    hostClientState_t state = HOST_CLIENT_FREE;
    bool isBot = false;
    bool botSlot = false; // reserved through the bot-client call
    std::string address;
    std::string userinfo;
    usercmd_t cmd = {};
    // the latest server commands sent to the client; older ones are trimmed from the front,
    // as an engine keeps only a window of reliable commands
    std::vector<std::string> serverCommands;
    size_t serverCommandsTrimmed = 0; // commands dropped from the front of the log so far
    size_t botCommandsRead = 0;       // sequence number of the next command a bot takes back
    std::string dropReason;
    std::vector<int> snapshot; // entity numbers of the last frame's snapshot
};

class HostServer
{
  public:
    typedef void (*outputFn_t)(void* ctx, const std::string& text);

    HostServer();
    ~HostServer();
    HostServer(const HostServer&) = delete;
    HostServer& operator=(const HostServer&) = delete;

    // --- set-up
    void setOutput(outputFn_t fn, void* ctx);
    // The text the module writes to its server log (the file `g_log` names), as written.
    void setLogOutput(outputFn_t fn, void* ctx);
    void setRoots(const std::string& baseDir, const std::string& gameDir,
                  const std::string& writeDir);
    bool loadModule(const std::string& path);
    // Takes the module's entry points linked into the program itself (fuzz targets).
    void bindLinkedModule(HostModule::dllEntry_t dllEntry, HostModule::vmMain_t vmMain);
    // Runs a function of the linked module as if the host had called the module: a fatal
    // error leaves it and ends the level, as it would leave a call through vmMain.
    void runInModule(void (*fn)(void* ctx), void* ctx);
    // The run's seed: the first level start gets it, every later start (map change or
    // restart) a new one derived from it, so runs stay reproducible but rounds differ.
    void setRandomSeed(int seed)
    {
        seed_ = seed;
        levelSeeds_ = 0;
    }
    // The seed the next level start hands the module.
    int nextLevelSeed();

    // --- console
    // "+set name value +map name ..." style arguments; each '+' starts a command.
    void commandLine(int argc, const char* const* argv);
    void appendCommand(const std::string& text);
    // Runs buffered commands until the buffer is empty or a "wait" holds it.
    void executeBuffer();
    void executeCommand(const std::string& text);
    bool quitRequested() const { return quit_; }
    // A dedicated server's operator sees the chat and prints his console commands sent to
    // every client (off unless the program that runs the server turns it on).
    void setBroadcastEcho(bool on) { broadcastEcho_ = on; }

    // --- dedicated server
    // A dedicated server's start: the command line's sets, the saved settings file, the
    // "server.cfg" of the write folder, the command line's sets again (they win over the
    // files), then its other commands go to the buffer.
    void startUp(int argc, const char* const* argv);
    // Puts the commands of a command file (".cfg" added when the name has no extension) at the
    // front of the buffer; false with "couldn't exec NAME" when it cannot be read.
    bool execFile(const std::string& name);
    // Writes the archived cvars to the settings file of the write folder.
    bool saveSettings();
    static const char* const kSettingsFile;
    static const char* const kServerConfigFile;

    // --- levels
    // `settle` runs the first frames before any client enters, as the map command does; the
    // clients of the last level always return to a settled level
    bool startMap(const std::string& name, bool settle = false);
    bool restartMap();
    void shutdownLevel();
    bool levelRunning() const { return levelRunning_; }
    // One server frame: buffered commands, then the module's frame at the next level time.
    void runFrame();
    int levelTime() const { return levelTime_; }
    // Where the level clock and the host's millisecond clock start (0 by default). Neither
    // comes near the 32-bit wrap: when one has passed kHostClockLimit, the next frame starts
    // the level afresh, as a map change does, with both clocks back at 0 (a level started
    // with a clock past it starts so too).
    void setClockStart(int milliseconds)
    {
        clockStart_ = milliseconds;
        hostClockStart_ = milliseconds;
        levelTime_ = milliseconds;
    }
    // The level clock's reading when the run started, moved back with the clock when it
    // starts afresh: the span from it to the level time is the level time the run has had.
    int clockStart() const { return clockStart_; }
    // Lets the clocks run on past kHostClockLimit to the wrap, for the tests of the module's
    // own wrap-safe sums, which no level of a run reaches.
    void letClocksPassLimit() { clocksHeld_ = false; }
    // The host's millisecond clock alone (a fast run's level clock outruns it).
    void setHostClockStart(int milliseconds) { hostClockStart_ = milliseconds; }
    // The host's millisecond clock as the module reads it.
    int hostMilliseconds() const;
    // Levels started by a map change (or by the clocks starting afresh), in the life of the
    // server: a client sees a new level when this moves on.
    int levelStarts() const { return levelsStarted_; }
    int levelRestarts() const { return levelsRestarted_; }
    int frameMsec() const;
    const std::string& mapName() const { return mapName_; }

    // --- clients (what a network layer would do for remote players)
    // Returns the client number, or -1 with the module's refusal text in `refusal`. The module
    // reads the host's address as the first key, "ip"; any "ip" of the client's, in any letter
    // case, is dropped. A user info that cannot hold the address within 1023 characters is
    // refused at connect ("User info too long.") and drops the client at a later change.
    int connectClient(const std::string& userinfo, bool isBot, std::string& refusal,
                      const std::string& address = std::string());
    void beginClient(int clientNum);
    void clientUserinfoChanged(int clientNum, const std::string& userinfo);
    void clientCommand(int clientNum, const std::string& text);
    void clientThink(int clientNum, const usercmd_t& cmd);
    void disconnectClient(int clientNum);
    const HostClient& client(int clientNum) const;
    int maxClients() const;

    // --- inspection
    // Forgets what was recorded so far (call log and counts, console text, faults, executed,
    // queued and broadcast commands, the clients' server commands), so a long run keeps little.
    void clearRecords();
    HostCvars& cvars() { return cvars_; }
    HostFiles& files() { return files_; }
    HostScriptParser& parser() { return parser_; }
    HostWorld& world() { return world_; }
    const HostMapData& map() const { return map_; }
    const std::vector<HostCallRecord>& callLog() const { return callLog_; }
    int callCount(int number) const;
    std::map<int, int> callCounts() const;
    const std::vector<std::string>& faults() const { return faults_; }
    const std::string& consoleText() const { return console_; }
    const std::string& levelError() const { return levelError_; }
    const std::vector<HostConsoleCommand>& queuedConsoleCommands() const { return queued_; }
    const std::vector<std::string>& executedCommands() const { return executed_; }
    const std::vector<std::string>& broadcastCommands() const { return broadcast_; }
    const std::string& configstring(int index) const;
    std::string serverInfo() const;
    // The module's records through the pointers it located (null before).
    entityState_t* entityState(int entityNum) const;
    entityShared_t* entityShared(int entityNum) const;
    playerState_t* playerState(int clientNum) const;
    int numGameEntities() const { return numEntities_; }
    // The entities a snapshot for the client would carry now (built for every active client
    // after each frame); asks the module about entities that want its snapshot callback.
    std::vector<int> snapshotEntities(int clientNum);
    // The same into `sent`, emptied first and its room kept.
    void snapshotEntities(int clientNum, std::vector<int>& sent);
    HostModule& module() { return module_; }
    // Time spent inside the module's calls into the host (a host call's own calls back into
    // the module not included), from when timing was switched on; off by default.
    void setCallTiming(bool on);
    long long hostCallNanos() const { return callClock_.hostNanos(); }
    // The host bot system: whether its navigation data counts as loaded, the library
    // variables the module set and the entities it handed over, in call order.
    void setBotNavigationLoaded(bool loaded) { botNavigationLoaded_ = loaded; }
    std::string botLibVar(const std::string& name) const;
    const std::vector<int>& botEntityUpdates() const { return botEntityUpdates_; }

    // The system-call function handed to the module.
    static intptr_t systemCall(intptr_t number, ...);
    // The call with its arguments already read (the -1337 check done); public for tests.
    intptr_t dispatch(int number, const intptr_t* args);

  private:
    // Charges the time between two crossings of the module boundary to the host or not.
    // Counts in ticks of the processor's time stamp counter where it runs at a constant rate
    // (read in a few cycles), else in nanoseconds of the steady clock.
    struct CallClock
    {
        bool on = false;
        bool inHost = false;
        long long mark = 0;
        long long hostTicks = 0;
        // the side now entered; returns the side left
        bool enter(bool host)
        {
            const bool left = inHost;
            if (on)
                readClock();
            inHost = host;
            return left;
        }
        long long hostNanos() const;
        // charges the time since the last crossing to the side left
        void readClock();
    };
    // Enters a side for the life of the scope and returns to the one left, also on unwinding.
    class CallSide
    {
      public:
        CallSide(CallClock& clock, bool host) : clock_(clock), left_(clock.enter(host)) {}
        ~CallSide() { clock_.enter(left_); }
        CallSide(const CallSide&) = delete;
        CallSide& operator=(const CallSide&) = delete;

      private:
        CallClock& clock_;
        bool left_;
    };

    struct EntityHead
    {
        entityState_t s;
        entityShared_t r;
    };

    intptr_t callModule(int command, intptr_t a0 = 0, intptr_t a1 = 0, intptr_t a2 = 0);
    void endLevelAfterError(const std::string& message);
    void print(const std::string& text);
    // ends the console line a module's text left open, once the module call is over
    void endOpenLine();
    // "FILE, line N: " while a command of a command file runs, else empty
    std::string commandSource() const;
    // A message about the command being run, after the file and line it came from.
    void printWhere(const std::string& text);
    void fault(const std::string& text);
    void recordCall(int number, const std::string& text);
    EntityHead* entity(int entityNum) const;
    int entityNumberOf(const void* ent, const char* call);
    void linkEntity(int entityNum);
    void processDrops();
    void publishServerInfo();
    void publishServerInfoWhenChanged();
    bool anyClient() const;
    void settleLevel();
    // whether the level or the host clock has passed kHostClockLimit (and is held to it)
    bool clocksPastLimit() const;
    // Before a level starts: a clock past the limit, and both go back to 0, said on the
    // console; the run's time goes on.
    void clocksAfreshWhenDue(const std::string& name);
    // A frame whose clocks passed the limit first starts the level afresh; false when the
    // level could not start again (it is then ended with an error).
    bool restartBeforeClockLimit();
    void reconnectClients();
    // After a level's start or restart: the clients come back and the server info goes out;
    // false when the level ended meanwhile.
    bool reconnectAfterStart();
    // The refusal text of a connect answer; false when the client was accepted.
    bool refusalText(int command, intptr_t result, std::string& text);
    bool consoleBuiltin(const HostArgs& args);
    // The dedicated server's own commands (status, cvarlist, exec, ...); false for others.
    bool operatorCommand(const HostArgs& args);
    void printStatus();
    void printCvarList(const std::string& filter);
    // An info string's pairs, one a line.
    void printInfo(const std::string& info);
    // The client a console command names by number or by name (any letter case, with or
    // without colours); -1 with "Player NAME is not on the server".
    int playerByHandle(const std::string& handle);
    // The same while a level runs; -1 with "Server is not running." when none does.
    int runningPlayerByHandle(const std::string& handle);
    void dumpUser(const HostArgs& args);
    // Sends the text to one client's chat area and shows it on the console.
    void tellPlayer(const HostArgs& args);
    void explainRefusedBan(const HostArgs& args);
    void printCvar(const HostCvar& var);
    // Puts a command file's commands at the front of the buffer, one a line, each remembered
    // with its file and line for the messages about it.
    void insertCommandFile(const std::string& name, const std::string& text);
    // True when the text fits in the command buffer; a text that does not is dropped whole,
    // with a warning.
    bool bufferHasRoom(const std::string& text);
    // The chat and prints a console command sent to every client (the broadcasts from
    // `from` on), on the console when the echo is on.
    void echoBroadcasts(size_t from);
    std::vector<std::string> splitCommandLine(int argc, const char* const* argv) const;
    void applyCommandLineSets(const std::vector<std::string>& commands);
    // "set name value" from the command line is applied at once, not buffered
    static bool isCommandLineSet(const std::string& command);
    // a command file's name with ".cfg" added when it has no extension
    static std::string configPath(const std::string& name);
    // the file an "exec" command runs, empty for any other command
    static std::string execTarget(const std::string& command);
    // Files being written reach the disk at least once a second of real time.
    void flushFilesOncePerSecond();
    // A new level starts from a fresh game state: pending latched values taken, the game
    // type the module pinned for the levels before and the last level's game state cleared.
    void freshGameState(bool levelWasRunning);
    void addServerCommand(int clientNum, const std::string& text);
    // the entity the collision world may read, or null
    const EntityHead* worldEntity(int entityNum) const;
    static bool entityView(void* ctx, int entityNum, HostEntityView& view);
    static bool entityTable(void* ctx, HostEntityTable& table);
    static void viewOfHead(const EntityHead* e, HostEntityView& view);
    static void cvarPrint(void* ctx, const std::string& text);

    HostModule module_;
    CallClock callClock_;
    HostCvars cvars_;
    HostFiles files_;
    HostScriptParser parser_;
    HostWorld world_;
    HostMapData map_;
    std::vector<std::string> entityTokens_;
    size_t entityTokenPos_ = 0;

    HostArgs args_; // the command being run (console or client)
    std::string buffer_;
    int droppedTexts_ = 0; // texts the full buffer refused since it last ran
    // the commands of command files still in the buffer, in buffer order, with where they
    // were written; the command being run, when it came from a file
    struct SourcedCommand
    {
        std::string text;
        std::string file;
        int line = 0;
    };
    std::deque<SourcedCommand> sourced_;
    SourcedCommand source_;
    int waitFrames_ = 0;
    bool quit_ = false;
    bool broadcastEcho_ = false;
    bool restartPending_ = false; // a delayed map_restart waits for restartAt_
    int restartAt_ = 0;           // level time of a delayed map_restart
    static const int kNoRestartState = -100;
    int restartState_ = kNoRestartState; // the game state map_restart asked for

    bool levelRunning_ = false;
    int levelsStarted_ = 0;   // by the map command, in the life of the server
    int levelsRestarted_ = 0; // by map_restart, in the life of the server
    int moduleDepth_ = 0;
    bool inShutdown_ = false;
    int levelTime_ = 0;
    int seed_ = 0x1234;
    unsigned levelSeeds_ = 0; // level starts seeded so far
    std::string mapName_;

    void* gameEntities_ = nullptr;
    int numEntities_ = 0;
    int entitySize_ = 0;
    void* gameClients_ = nullptr;
    int clientSize_ = 0;

    HostClient clients_[MAX_CLIENTS];
    struct PendingDrop
    {
        int client;
        std::string reason;
        int banSeconds;
    };
    std::vector<PendingDrop> pendingDrops_;
    // addresses a drop banned, with the host clock's millisecond when the ban ends
    std::map<std::string, long long> bans_;
    // a drop's ban of the client's address for that many seconds (none for 0 or a bot)
    void banAddress(const HostClient& cl, int seconds);
    // true with the refusal while a ban of the address lasts
    bool banned(const std::string& address, std::string& refusal);
    std::vector<std::string> configstrings_;
    long long publishedCvarChanges_ = -1; // the cvars' change count the info strings show
    std::map<std::string, int> sounds_;
    std::set<int> unhandledNoted_;

    bool botNavigationLoaded_ = false;
    std::map<std::string, std::string> botLibVars_;
    std::vector<int> botEntityUpdates_;

    std::vector<HostCallRecord> callLog_;
    // counted in place for the call numbers there are, the odd other number in the map
    static const int kCountedCalls = 1024;
    int callCountTable_[kCountedCalls] = {};
    std::map<int, int> otherCallCounts_;
    std::vector<std::string> faults_;
    std::string console_;
    // the last text printed left its line open (no line end yet)
    bool lineOpen_ = false;
    // what the module printed while it ran the console command being run
    std::string commandPrinted_;
    bool collectPrinted_ = false;
    std::string levelError_;
    std::vector<HostConsoleCommand> queued_;
    std::vector<std::string> executed_;
    std::vector<std::string> broadcast_;
    outputFn_t output_ = nullptr;
    void* outputCtx_ = nullptr;
    outputFn_t logOutput_ = nullptr;
    void* logOutputCtx_ = nullptr;
    fileHandle_t logFile_ = 0; // the module's open server log, 0 when none
    long long startMsec_ = 0;
    int clockStart_ = 0;
    int hostClockStart_ = 0;
    bool clocksHeld_ = true;
    long long lastFlushMsec_ = 0;
};
