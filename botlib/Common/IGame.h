// The game object: the client and entity tables, the game state, and how it
// takes the events the server sends.
#pragma once

#include "CommandReciever.h"
#include "EventReciever.h"

#include <memory>

class Client;
typedef std::shared_ptr<Client> ClientPtr;

// one entry of the game's entity table
struct EntityInstance
{
    GameEntity m_Entity;
    BitFlag32 m_EntityCategory;
    int m_EntityClass = 0;
    int m_TimeStamp = 0;
    bool m_InUse = false;
};

class IGame : public CommandReciever, public EventReciever
{
  public:
    enum
    {
        MaxClients = 64
    };

    IGame();
    ~IGame() override;

    bool UnhandledCommand(const StringVector& words) override;

    void DispatchEvent(int destination, const MessageHelper& message);
    void DispatchGlobalEvent(const MessageHelper& message);

    virtual const char* GetVersion() const { return ""; }
    virtual const char* GetModSubFolder() const { return ""; }
    virtual const char* GetNavSubfolder() const { return ""; }
    virtual const char* GetScriptSubfolder() const { return ""; }
    // log size in KiB; 0 keeps the log closed
    virtual int32_t GetLogSize() { return 0; }
    // the server's weapon number as the library numbers it
    virtual int ConvertWeaponId(int weaponId) { return weaponId; }

    virtual void StartGame() {}
    virtual void EndGame() {}
    virtual void NewRound() {}
    virtual void StartTraining() {}
    virtual void ClientJoined(const Event_SystemClientConnected*) {}
    virtual void ClientLeft(const Event_SystemClientDisConnected*) {}

    ClientPtr GetClientByIndex(int index) const;
    const EntityInstance* GetEntity(int index) const;
    int GetMaxEntity() const { return m_MaxEntity; }
    GameState GetGameState() const { return m_GameState; }
    bool GetCheatsEnabled() const { return m_CheatsEnabled; }
    float GetGravity() const { return m_Gravity; }
    bool PlayersChanged() const { return m_PlayersChanged; }

    void ProcessEvent(const MessageHelper& message, CallbackParameters& params) override;

    // game time in ms, set once per library update
    static int32_t m_GameMsec;

  protected:
    ClientPtr m_ClientList[MaxClients];
    EntityInstance m_GameEntities[MAX_ENTITIES];
    int m_MaxEntity = 0;
    GameState m_GameState = GAME_STATE_INVALID;
    GameState m_LastGameState = GAME_STATE_INVALID;
    float m_Gravity = 0.f;
    bool m_CheatsEnabled = false;
    bool m_PlayersChanged = false;

  private:
    void EntityCreated(const Event_EntityCreated& created);
    void EntityDeleted(const Event_EntityDeleted& deleted);
    void ScriptSignal(const Event_ScriptSignal& signal);
};
typedef std::shared_ptr<IGame> GamePtr;
