// How the game routes events to the bots and to itself, and what it does
// with the events it takes.
#include "IGame.h"

#include "BotSubsystems.h"
#include "Utils.h"

#include "gmMachine.h"

#include <cstring>

// Routes events to single bots, to the whole client table or to the game object, and applies those
// the game takes itself. A targeted event reaches the bot in one occupied slot. A global one goes
// to the game alone when an entity appears or goes, to the weapon database when a script changed,
// and otherwise to each bot in slot order. ProcessEvent turns game ids into state changes, and its
// entity handlers keep the entity table, the bound m_MaxEntity and the current path planner in
// step.
void IGame::DispatchEvent(int destination, const MessageHelper& message)
{
    if (destination >= 0 && destination < MaxClients && m_ClientList[destination])
    {
        const ClientPtr bot = m_ClientList[destination];
        bot->ProcessEventImpl(message, 0);
        return;
    }
    Utils::OutputDebug(kError, "BAD DESTINATION ID: %d FOR EVENT %d", destination,
                       message.GetMessageId());
}

void IGame::DispatchGlobalEvent(const MessageHelper& message)
{
    const int id = message.GetMessageId();
    if (id == GAME_ENTITYCREATED || id == GAME_ENTITYDELETED)
    {
        ProcessEventImpl(message, 0);
        return;
    }
    if (id == SYSTEM_SCRIPT_CHANGED)
    {
        if (const Event_SystemScriptUpdated* updated = message.Get<Event_SystemScriptUpdated>())
            WeaponDatabase::GetInstance()->ReloadScript(updated->m_ScriptKey);
        return;
    }
    for (int i = 0; i < MaxClients; ++i)
    {
        // the bot may leave while it handles the event
        const ClientPtr bot = m_ClientList[i];
        if (bot)
            bot->ProcessEventImpl(message, 0);
    }
    // Both bounds are exclusive, so the two marker ids themselves are not passed on. The bots have
    // had their turn by now, so what the game changes here comes after their handling.
    if (id > GAME_ID_FIRST && id < GAME_ID_LAST)
        ProcessEventImpl(message, 0);
}

void IGame::ProcessEvent(const MessageHelper& message, CallbackParameters&)
{
    switch (message.GetMessageId())
    {
    case GAME_STARTGAME:
        StartGame();
        m_GameState = m_LastGameState = GAME_STATE_WAITINGFORPLAYERS;
        break;
    case GAME_ENDGAME:
        EndGame();
        break;
    case GAME_NEWROUND:
        NewRound();
        break;
    case GAME_CLIENTCONNECTED:
        ClientJoined(message.Get<Event_SystemClientConnected>());
        // The flag makes UpdateTime recount the players instead of waiting for the next timed
        // check.
        m_PlayersChanged = true;
        break;
    case GAME_CLIENTDISCONNECTED:
        ClientLeft(message.Get<Event_SystemClientDisConnected>());
        m_PlayersChanged = true;
        break;
    case GAME_ENTITYCREATED:
        if (const Event_EntityCreated* created = message.Get<Event_EntityCreated>())
            EntityCreated(*created);
        break;
    case GAME_ENTITYDELETED:
        if (const Event_EntityDeleted* deleted = message.Get<Event_EntityDeleted>())
            EntityDeleted(*deleted);
        break;
    case GAME_START_TRAINING:
        StartTraining();
        break;
    case GAME_GRAVITY:
        if (const Event_SystemGravity* gravity = message.Get<Event_SystemGravity>())
            m_Gravity = gravity->m_Gravity;
        break;
    case GAME_CHEATS:
        if (const Event_SystemCheats* cheats = message.Get<Event_SystemCheats>())
            m_CheatsEnabled = cheats->m_Enabled == True;
        break;
    case GAME_SCRIPTSIGNAL:
        if (const Event_ScriptSignal* signal = message.Get<Event_ScriptSignal>())
            ScriptSignal(*signal);
        break;
    case GAME_ADD_ENTITY_CONNECTION:
        if (message.m_pVoid)
            if (PathPlannerBase* planner =
                    NavigationManager::GetInstance()->GetCurrentPathPlanner())
                planner->AddEntityConnection(message);
        break;
    default:
        break;
    }
}

void IGame::EntityCreated(const Event_EntityCreated& created)
{
    // The cast to 16 unsigned bits means n cannot be negative, so the upper bound is the one test
    // needed before indexing.
    const int n = static_cast<obuint16>(created.m_Entity.GetIndex());
    if (n >= MAX_ENTITIES)
    {
        Utils::OutputDebug(kError, "entity number %d outside the entity table", n);
        return;
    }
    EntityInstance& entry = m_GameEntities[n];
    // a goal marker does not replace an entity already recorded there
    if (entry.m_InUse && created.m_EntityClass == ENT_CLASS_GENERIC_GOAL)
        return;
    entry.m_Entity = created.m_Entity;
    entry.m_EntityCategory = created.m_EntityCategory;
    entry.m_EntityClass = created.m_EntityClass;
    // Stamped with the current clock, the entry counts as fresh, and RefreshEntity does not ask
    // the engine about it until the clock moves on.
    entry.m_TimeStamp = m_GameMsec;
    entry.m_InUse = true;
    if (PathPlannerBase* planner = NavigationManager::GetInstance()->GetCurrentPathPlanner())
        planner->EntityCreated(entry);
    // m_MaxEntity is one past the highest slot in use: with 12 stored, a new entity 40 raises it
    // to 41.
    if (n >= m_MaxEntity)
        m_MaxEntity = n + 1;
}

void IGame::EntityDeleted(const Event_EntityDeleted& deleted)
{
    const int n = static_cast<obuint16>(deleted.m_Entity.GetIndex());
    if (n < MAX_ENTITIES && m_GameEntities[n].m_InUse)
    {
        m_GameEntities[n] = EntityInstance(); // free: no handle, category, class or time
        // Only freeing the topmost entry can lower the bound. With slots 3 and 9 in use the bound
        // is 10; freeing 9 walks it down over the empty slots to 4.
        if (n + 1 == m_MaxEntity)
        {
            while (m_MaxEntity > 0 && !m_GameEntities[m_MaxEntity - 1].m_InUse)
                --m_MaxEntity;
        }
    }
    // Goals and planner connections are dropped even when the table held no entry for this entity.
    GoalManager::GetInstance()->RemoveGoalByEntity(deleted.m_Entity);
    if (PathPlannerBase* planner = NavigationManager::GetInstance()->GetCurrentPathPlanner())
        planner->RemoveEntityConnection(deleted.m_Entity);
}

void IGame::ScriptSignal(const Event_ScriptSignal& signal)
{
    // The length is bounded by the field, so a name that fills it without a terminator is still
    // read correctly. An empty name raises no signal.
    const size_t length = strnlen(signal.m_SignalName, sizeof(signal.m_SignalName));
    if (!length)
        return;
    gmMachine* machine = ScriptManager::GetInstance()->GetMachine();
    if (!machine)
        return;
    gmVariable value;
    value.SetString(machine->AllocStringObject(signal.m_SignalName, static_cast<int>(length)));
    machine->Signal(value, 0, 0);
}
