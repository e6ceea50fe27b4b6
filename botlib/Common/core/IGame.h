// The game object: the bot clients, the game clock and game state, the entity
// table, the script constants and goal scripts, and the game's console
// commands. The base game's class derives from it.
#pragma once

#include "CommandReciever.h"
#include "EventReciever.h"
#include "PropertyBinding.h"
#include "NavBridges.h"
#include "NavTypes.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

// Carries one running match for the library: it takes in engine events and console words, keeps
// clients and entities, and answers questions about the mod from navigation and scripts. The game
// manager creates it and checks its version first, calls Init once the path planner and goal
// manager exist, and loads the goal scripts last. In a frame the clock moves first, then scripts
// and planner run, then UpdateGame, then goals and triggers. Clock, game state and gravity are
// static, so they can be read without holding the game object.
class Client;
typedef std::shared_ptr<Client> ClientPtr;
class Regulator;
typedef std::shared_ptr<Regulator> RegulatorPtr;
class State;
class PathPlannerBase;
class GoalManager;
class gmThread;
class filePath;
struct CheckCriteria;
typedef std::stringstream StringStr;

// one entry of the game's entity table; free entries have the handle 0xffff
struct EntityInstance
{
    GameEntity m_Entity;
    BitFlag32 m_EntityCategory;
    int m_EntityClass = 0;
    int m_TimeStamp = 0;
    // EntityIterator's bool test reads this flag from its copy, so a default-built entry counts as
    // the end of a walk.
    bool m_InUse = false;
};

// one row of a name-to-number table
class IGame : public CommandReciever, public EventReciever
{
  public:
    enum
    {
        MaxClients = 64,
        MaxDeletedThreads = 1024
    };

    struct GameVars
    {
        GameVars() : mPlayerHeight(100.f) {}
        float mPlayerHeight;
    };

    // Holds a copy of a table entry, not a pointer into the table, so later changes to the entry
    // do not show here. Only IGame, as a friend, can move it; a new iterator tests false until
    // IterateEntity has filled it.
    class EntityIterator
    {
      public:
        EntityIterator() { Clear(); }
        void Clear()
        {
            m_Current = EntityInstance();
            // -1 lies outside the table, so a cleared iterator cannot be mistaken for one standing
            // on entry 0.
            m_Index = -1;
        }
        explicit operator bool() const { return m_Current.m_InUse; }
        const EntityInstance& GetEnt() const { return m_Current; }
        int GetIndex() const { return m_Index; }

      private:
        friend class IGame;
        EntityInstance m_Current;
        int m_Index;
    };

    IGame();
    // After a failed version check the manager destroys the object without having called Init or
    // Shutdown, so destruction must cope with a game that was never started.
    ~IGame() override;

    bool UnhandledCommand(const StringVector& words) override;

    // lifecycle and frame
    virtual bool Init();
    // The manager calls this before it deletes navigation, goals, triggers and the script machine,
    // so an override can still use them here. By the time the object itself is released, all but
    // the script machine are gone.
    virtual void Shutdown();
    virtual void UpdateGame();
    virtual void StartGame();
    virtual void EndGame();
    virtual void NewRound();
    virtual void StartTraining();
    virtual void InitMapScript();
    virtual void GetMapScriptFile(filePath&) {}
    virtual std::string GetGoalScriptStem(bool saving);
    virtual void CheckServerSettings(bool managePlayers);
    void UpdateTime();
    void CheckGameState();

    // version and names
    virtual const char* GetVersion() const { return "0.93"; }
    virtual const char* GetVersionDateTime() const { return __DATE__ " " __TIME__; }
    virtual int GetVersionNum() const = 0;
    // The match is exact: if GetVersionNum gives 8, both 7 and 9 are refused and start-up ends
    // with BOT_ERROR_WRONGVERSION. It is asked before the file system and the log are started, so
    // an override must not need either.
    virtual bool CheckVersion(int version) { return version == GetVersionNum(); }
    virtual const char* GetGameName() const = 0;
    virtual const char* GetDLLName() const = 0;
    virtual const char* GetModSubFolder() const = 0;
    virtual const char* GetNavSubfolder() const = 0;
    virtual const char* GetScriptSubfolder() const = 0;
    virtual const char* GetGameDatabaseAbbrev() const = 0;
    // Asked before Init. If no planner can be created for this value, start-up ends with
    // BOT_ERROR_CANTINITBOT.
    virtual eNavigatorID GetDefaultNavigator() const { return NAVID_NONE; }
    virtual const char* RemoteConfigName() const { return "Vexabot"; }
    // log size in KiB; 0 keeps the log closed
    virtual int GetLogSize() { return 0; }
    virtual void GetGameVars(GameVars& vars) = 0;
    // A derived class that overrides the one-argument overload hides this one by the C++ name
    // rules; inside such a class write IGame::GetGameVars().
    static const GameVars& GetGameVars() { return m_GameVars; }

    // navigation
    virtual void RegisterNavigationFlags(PathPlannerBase* planner);
    virtual NavFlags DeprecatedNavigationFlags() const { return 0x1701E010; }
    // the test of blockable links; none by default
    virtual void RegisterPathCheck(pfbWpPathCheck&) {}
    virtual bool ReadyForDebugWindow() const { return true; }
    virtual const char* IsDebugDrawSupported() const { return nullptr; }

    // bots and clients
    virtual Client* CreateGameClient() = 0;
    // Returns a reference to a pointer, so assigning to the result replaces the stored client
    // itself. The two lookups below return copies, which keep the client alive even if its slot is
    // emptied meanwhile.
    virtual ClientPtr& GetClientFromCorrectedGameId(int id);
    ClientPtr GetClientByGameId(int gameId) const;
    ClientPtr GetClientByIndex(int index) const;
    virtual void ClientJoined(const Event_SystemClientConnected* joined);
    virtual void ClientLeft(const Event_SystemClientDisConnected* left);
    virtual void AddBot(Msg_Addbot& msg, bool createNow);
    // Called before Init, so an override cannot count on anything Init sets up. A null result
    // stops start-up.
    virtual GoalManager* GetGoalManager();
    virtual void InitCommands();
    int GetDebugWindowNumClients() const;
    ClientPtr GetDebugWindowClient(int n) const;
    bool DrawBlockableTests() const { return m_bDrawBlockableTests; }

    // weapons, classes and enumerations
    virtual const char* FindClassName(obint32 classId);
    virtual int FindWeaponId(obint32 classId);
    virtual bool AddWeaponId(const char*, int) { return false; }
    // the server's weapon number as the library numbers it
    virtual int ConvertWeaponId(int weaponId) { return weaponId; }
    // The caller receives a pointer to the table, not a copy of its rows, so the table must
    // outlive the call.
    virtual void GetWeaponEnumeration(const IntEnum*& table, int& count) = 0;
    virtual void GetTeamEnumeration(const IntEnum*& table, int& count) = 0;
    virtual void GetRoleEnumeration(const IntEnum*& table, int& count);

    // script support
    void InitScriptSupport();
    // At start-up the manager passes true, after Init and after the waypoints have been loaded.
    void LoadGoalScripts(bool clearOld);
    void ReloadGoalScripts();
    virtual bool CreateCriteria(gmThread* thread, CheckCriteria& criteria, StringStr& errors);
    virtual void InitScriptBinds(gmMachine*) {}
    virtual void InitScriptTeams(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptWeapons(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptRoles(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptClasses(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptWeaponClasses(gmMachine* machine, gmTableObject* table,
                                         int weaponClassId);
    virtual void InitScriptSkills(gmMachine*, gmTableObject*) {}
    virtual void InitScriptItems(gmMachine*, gmTableObject*) {}
    virtual void InitScriptEvents(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptEntityFlags(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptPowerups(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptCategories(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptBotButtons(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptTraceMasks(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptContentFlags(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptSurfaceFlags(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptBlackboardKeys(gmMachine* machine, gmTableObject* table);
    virtual void InitScriptBuyMenu(gmMachine*, gmTableObject*) {}
    virtual void InitDebugFlags(gmMachine* machine, gmTableObject* table);
    virtual void InitBoneIds(gmMachine* machine, gmTableObject* table);
    virtual void InitVoiceMacros(gmMachine*, gmTableObject*) {}

    // events
    void DispatchEvent(int destination, const MessageHelper& message);
    void DispatchGlobalEvent(const MessageHelper& message);
    // An override replaces this handling completely; to keep the base's part it has to call
    // IGame::ProcessEvent.
    void ProcessEvent(const MessageHelper& message, CallbackParameters& params) override;

    // the entity table
    bool IsEntityValid(const GameEntity& entity);
    void UpdateEntity(EntityInstance& entity);
    bool IterateEntity(EntityIterator& it);
    const EntityInstance* GetEntity(int index) const;
    int GetMaxEntity() const { return m_MaxEntity; }

    // dead script threads
    void AddDeletedThread(int threadId);
    void PropogateDeletedThreads();

    // the clock and the game state
    static int32_t GetTime() { return m_GameMsec; }
    // Dividing by 1000.0 keeps the fraction: 1500 gives 1.5, where integer division would give 1.
    // Past 16384 seconds neighbouring float values lie about 2 ms apart, so compare exact times
    // with GetTime.
    static float GetTimeSecs() { return static_cast<float>(m_GameMsec / 1000.0); }
    static int32_t GetDeltaTime() { return m_DeltaMsec; }
    static float GetDeltaTimeSecs() { return static_cast<float>(m_DeltaMsec) * 0.001f; }
    static int32_t GetFrameNumber() { return m_GameFrame; }
    static float GetGravity() { return m_Gravity; }
    static bool GetCheatsEnabled() { return m_CheatsEnabled; }
    static GameState GetGameState() { return m_GameState; }
    static GameState GetLastGameState() { return m_LastGameState; }
    // Tests only that some valid state is set; code that needs a particular state must compare
    // GetGameState.
    static bool GameStarted() { return m_GameState != GAME_STATE_INVALID; }
    bool PlayersChanged() const { return m_PlayersChanged; }
    int GetWeaponClassIdStart() const { return m_WeaponClassIdStart; }

    // These statics outlive the game object, so creating a new one does not by itself reset them.
    static int32_t m_GameMsec;
    static int32_t m_DeltaMsec;
    static int32_t m_StartTimeMsec;
    static int32_t m_GameFrame;
    static GameState m_GameState;
    static GameState m_LastGameState;
    static float m_Gravity;
    static bool m_CheatsEnabled;
    static bool m_BotJoining;

  protected:
    // bring the client's team and class up to date with the server
    void SetupBotClient(ClientPtr& slot, int gameId, int team, int playerClass);
    void cmdAddbot(const StringVector& words);
    void cmdKickbot(const StringVector& words);
    void cmdKickAll(const StringVector& words);
    void cmdBotDontShoot(const StringVector& words);
    void cmdReloadWeaponDatabase(const StringVector& words);
    static void ChooseBotName(char* name, int size);

    // Slots without a client hold a null pointer; test a slot before using it.
    ClientPtr m_ClientList[MaxClients];
    State* m_StateRoot = nullptr;
    // Only the first m_NumDeletedThreads elements are meaningful, and that count must not pass
    // MaxDeletedThreads.
    int m_DeletedThreads[MaxDeletedThreads];
    int m_NumDeletedThreads = 0;
    int m_WeaponClassIdStart = 0;
    RegulatorPtr m_SettingLimiter;
    // Starts true, so the first query reports a change even if no client has joined or left.
    bool m_PlayersChanged = true;
    bool m_bDrawBlockableTests = false;

    static GameVars m_GameVars;
    EntityInstance m_GameEntities[MAX_ENTITIES];
    int m_MaxEntity = 0;

  private:
    void EntityCreated(const Event_EntityCreated& created);
    void EntityDeleted(const Event_EntityDeleted& deleted);
    void ScriptSignal(const Event_ScriptSignal& signal);
    void RefreshEntity(EntityInstance& entry);
    void PassDeletedThreads();
};
// Ownership is shared: a copy kept elsewhere would keep the game object alive after the manager
// lets go of it in Shutdown, when the script machine is deleted.
typedef std::shared_ptr<IGame> GamePtr;
