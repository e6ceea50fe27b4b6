// The stand-in host's client side: loads the client module, answers its numbered calls, and
// keeps what a real host would have received from the server (configuration strings, numbered
// snapshots, reliable server commands) and from the player (user commands). The renderer and
// the sound calls are recorded; tests read the call log, the recorded frames and sounds, the
// lerp origins and the user-command values the module hands back.
//
// One client is active at a time (the module's system-call function has no context).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cg_public.h"
#include "host_args.h"
#include "host_call.h"
#include "host_cvars.h"
#include "host_files.h"
#include "host_map.h"
#include "host_module.h"
#include "host_parser.h"
#include "host_renderer.h"

// one sound call: start, local start, looping sound; a background track keeps its intro and
// loop names in `name` and its fade-up time in `volume`
struct HostSoundCall
{
    int number;
    int sfx;
    std::string name;
    int entityNum;
    int channel;
    int volume;
    int range;
    std::array<float, 3> origin;
};

struct HostUserCmdValue
{
    int weapon;
    int flags;
    float sensitivity;
    int identClient;
};

struct HostRespatialize
{
    int entityNum;
    std::array<float, 3> origin;
    int inwater;
};

// the tags the host answers without loaded models; false for an unknown tag
bool HostSyntheticTag(const std::string& name, int frame, orientation_t* tag);

class HostClientGame
{
  public:
    typedef void (*outputFn_t)(void* ctx, const std::string& text);
    static const int kPacketBackup = 32;
    static const int kCommandBackup = CMD_BACKUP;
    static const int kMaxReliableCommands = 128;

    HostClientGame();
    ~HostClientGame();
    HostClientGame(const HostClientGame&) = delete;
    HostClientGame& operator=(const HostClientGame&) = delete;

    void setOutput(outputFn_t fn, void* ctx);
    void setRoots(const std::string& baseDir, const std::string& gameDir,
                  const std::string& writeDir);
    bool loadModule(const std::string& path);
    // the module's entry points linked into the test program itself
    void bindLinkedModule(HostModule::dllEntry_t dllEntry, HostModule::vmMain_t vmMain);
    void setScreenSize(int width, int height);

    // --- what the server sent
    void setConfigstring(int index, const std::string& text);
    const std::string& configstring(int index) const;
    // Adds the next numbered snapshot; a dropped one is numbered but never handed out.
    int addSnapshot(const snapshot_t& snap, bool dropped = false);
    int latestSnapshotNumber() const { return latestSnapshot_; }
    // Marks a snapshot already added as lost.
    void dropSnapshot(int number);
    void addServerCommand(const std::string& text);
    // what the host's translation call answers for a text (else the text itself)
    void setTranslation(const std::string& from, const std::string& to)
    {
        translations_[from] = to;
    }
    // the bounds the renderer reports for a model of that name (else zero bounds)
    void setModelBounds(const std::string& name, const float mins[3], const float maxs[3])
    {
        modelBounds_[name] = {mins[0], mins[1], mins[2], maxs[0], maxs[1], maxs[2]};
    }
    int serverCommandSequence() const { return serverCommandSequence_; }
    // the level memory the host reports as used and expected while loading (0, 0: not known)
    void setHunkData(int used, int expected)
    {
        hunkUsed_ = used;
        hunkExpected_ = expected;
    }

    // --- what the player did: the host fills in the module's last weapon and identify values
    int addUserCmd(usercmd_t cmd);
    int currentCmdNumber() const { return currentCmd_; }
    const usercmd_t* userCmd(int number) const;
    const HostUserCmdValue& lastUserCmdValue() const { return lastCmdValue_; }

    // --- module entries; false when the module raised a fatal error (see errorText)
    bool init(int serverMessageNum, int serverCommandSequence, int clientNum);
    bool frame(int serverTime, int stereo = 0, bool demoPlayback = false);
    void shutdown();
    intptr_t callModule(int command, intptr_t a0 = 0, intptr_t a1 = 0, intptr_t a2 = 0);
    // a console line the host does not know, handed to the module; true when it took it
    bool consoleCommand(const std::string& text);
    const std::string& errorText() const { return error_; }

    // --- inspection
    HostCvars& cvars() { return *cvars_; }
    // One process, one cvar table: the client reads and sets the server's cvars from now on.
    void shareCvars(HostCvars& cvars);
    HostFiles& files() { return files_; }
    HostRenderer& renderer() { return renderer_; }
    const HostMapData& map() const { return map_; }
    void setCallLogging(bool on) { logging_ = on; }
    const std::vector<HostCallRecord>& callLog() const { return callLog_; }
    void clearCallLog() { callLog_.clear(); }
    int callCount(int number) const;
    const std::vector<std::string>& faults() const { return faults_; }
    const std::string& consoleText() const { return console_; }
    // Anchor tags of bodies whose mesh and skeleton files load come from the posed mesh;
    // off (the fixed tags) unless the driver that writes pictures turns it on.
    void setPosedTags(bool on) { posedTags_ = on; }
    // the key catcher bits the module last set
    int keyCatcher() const { return catcher_; }
    // the key catcher itself, which the host's menus share
    int& keyCatcherStore() { return catcher_; }
    // called at the module's popup call with the menu's number (the host's menus open it)
    void setPopupHandler(void (*fn)(void* ctx, int menu), void* ctx)
    {
        popup_ = fn;
        popupCtx_ = ctx;
    }
    // The key bindings, the defaults a player starts with until changed; an empty command
    // unbinds. The command of a key, empty for none.
    const std::map<int, std::string>& bindings() const { return bindings_; }
    // The clock the module reads: the run's own (the same from run to run) once set, else
    // the milliseconds since the host started.
    void setRunClock(int milliseconds)
    {
        runClock_ = milliseconds;
        runClockSet_ = true;
    }
    bool runClockSet() const { return runClockSet_; }
    int hostMilliseconds() const;
    void bindKey(int key, const std::string& command);
    std::string binding(int key) const;
    const std::vector<HostSoundCall>& sounds() const { return sounds_; }
    const std::vector<std::array<float, 3>>& lerpOrigins() const { return lerpOrigins_; }
    const std::vector<HostUserCmdValue>& userCmdValues() const { return cmdValues_; }
    const std::vector<HostRespatialize>& respatializations() const { return respatial_; }
    // where the module last placed an entity's sounds; {0,0,0} before it did
    std::array<float, 3> soundPosition(int entity) const
    {
        auto it = soundPositions_.find(entity);
        return it == soundPositions_.end() ? std::array<float, 3>{0, 0, 0} : it->second;
    }
    const std::vector<std::string>& clientCommands() const { return clientCommands_; }
    const std::vector<std::string>& consoleCommands() const { return consoleCommands_; }
    const std::vector<refdef_t>& scenes() const { return scenes_; }
    const std::vector<refEntity_t>& sceneEntities() const { return sceneEntities_; }
    std::string soundName(int sfx) const;

    // A command of the engine's own that the stand-in has no use for (its menus, its
    // console): says so and answers true; false for every other line.
    bool engineOnlyCommand(const std::string& line);

    static intptr_t systemCall(intptr_t number, ...);
    // The call with its arguments already read (the -1337 check done); public for tests.
    intptr_t dispatch(int number, const intptr_t* args);

  private:
    intptr_t dispatchRender(int number, const intptr_t* a);
    intptr_t dispatchSound(int number, const intptr_t* a);
    intptr_t dispatchCollision(int number, const intptr_t* a);
    static void registerHostCvars(HostCvars& cvars);
    void print(const std::string& text);
    void fault(const std::string& text);
    void record(int number, const std::string& text);
    bool loadCollisionMap(const std::string& name);
    void fillGameState(gameState_t* gs);
    int registerSound(const std::string& name);
    void traceModel(trace_t* out, const float* start, const float* end, const float* mins,
                    const float* maxs, int model, int mask, const float* origin);
    int contentsOf(const float* point, int model, const float* origin);
    void registerFont(const std::string& name, int pointSize, fontInfo_t* font);
    static HostSceneEntity sceneEntityOf(const refEntity_t& re);
    void addScenePolys(int shader, int vertsPerPoly, const polyVert_t* verts, int polys);

    HostModule module_;
    HostCvars ownCvars_;
    HostCvars* cvars_ = &ownCvars_;
    HostFiles files_;
    HostScriptParser parser_;
    HostRenderer renderer_;
    HostMapData map_;
    HostArgs args_;
    std::vector<std::string> entityTokens_;
    size_t entityTokenPos_ = 0;
    int moduleDepth_ = 0;
    int width_ = 640, height_ = 480;

    std::vector<std::string> configstrings_;
    std::map<std::string, std::string> translations_;
    std::map<std::string, std::array<float, 6>> modelBounds_;
    int hunkUsed_ = 0;
    int hunkExpected_ = 0;
    std::vector<snapshot_t> snapshots_; // ring of kPacketBackup
    std::vector<bool> snapshotDropped_;
    int latestSnapshot_ = 0;
    std::vector<std::string> reliable_; // ring of kMaxReliableCommands
    int serverCommandSequence_ = 0;
    std::vector<usercmd_t> cmds_; // ring of kCommandBackup
    int currentCmd_ = 0;
    HostUserCmdValue lastCmdValue_ = {0, 0, 1.0f, 0};

    float tempBoxMins_[3] = {0, 0, 0}, tempBoxMaxs_[3] = {0, 0, 0};
    HostBrush tempBox_; // the brush of the temporary box, rebuilt when its bounds change
    std::map<std::string, int> soundHandles_;
    std::vector<std::string> soundNames_;
    int catcher_ = 0;
    bool overstrike_ = false;
    std::map<int, std::string> bindings_;
    long long startMsec_ = 0;
    int runClock_ = 0;
    bool runClockSet_ = false;

    bool logging_ = true;
    bool posedTags_ = false;
    std::vector<HostCallRecord> callLog_;
    int callCounts_[256] = {};
    std::vector<std::string> faults_;
    std::string console_;
    std::string error_;
    std::vector<HostSoundCall> sounds_;
    std::vector<std::array<float, 3>> lerpOrigins_;
    std::vector<HostUserCmdValue> cmdValues_;
    std::vector<HostRespatialize> respatial_;
    std::map<int, std::array<float, 3>> soundPositions_;
    std::vector<std::string> clientCommands_;
    std::vector<std::string> consoleCommands_;
    std::vector<refdef_t> scenes_;
    std::vector<refEntity_t> sceneEntities_;
    outputFn_t output_ = nullptr;
    void* outputCtx_ = nullptr;
    void (*popup_)(void* ctx, int menu) = nullptr;
    void* popupCtx_ = nullptr;
};
