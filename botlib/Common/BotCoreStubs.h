// Stand-ins for the library core's interfaces that the services use: the engine
// interface, the game object and its manager. The core replaces this file with
// the full classes; until then nothing here does anything visible.
#pragma once

#include <cstdint>
#include <memory>

// 32-bit entity handle: index in the low 16 bits, serial in the high 16 bits.
class GameEntity
{
  public:
    GameEntity() : m_Handle(-1) {}
    explicit GameEntity(int32_t handle) : m_Handle(handle) {}
    int16_t GetIndex() const { return static_cast<int16_t>(m_Handle & 0xFFFF); }
    int16_t GetSerial() const
    {
        return static_cast<int16_t>((static_cast<uint32_t>(m_Handle) >> 16) & 0xFFFF);
    }
    int32_t AsInt() const { return m_Handle; }

  private:
    int32_t m_Handle;
};

// The operations of the server's engine interface that the services call.
class IEngineInterface
{
  public:
    virtual ~IEngineInterface() {}
    virtual const char* GetBotPath() = 0;
    virtual const char* GetLogPath() = 0;
    virtual const char* GetMapName() = 0;
    virtual void PrintMessage(const char* text) = 0;
    virtual void PrintError(const char* text) = 0;
};

extern IEngineInterface* g_EngineFuncs;

class IGame
{
  public:
    virtual ~IGame() {}
    virtual const char* GetModSubFolder() const { return ""; }
    virtual const char* GetNavSubfolder() const { return ""; }
    virtual const char* GetScriptSubfolder() const { return ""; }
    // log size in KiB; 0 keeps the log closed
    virtual int32_t GetLogSize() { return 0; }

    // game time in ms, set once per library update
    static int32_t m_GameMsec;
};

typedef std::shared_ptr<IGame> GamePtr;

class IGameManager
{
  public:
    static IGameManager* GetInstance();
    static void DeleteInstance();

    GamePtr m_Game;
    static IGameManager* m_Instance;
};
