// The base game's game object (see ND_Game.h).
#include "ND_Game.h"

#include "BotCoreStubs.h"
#include "EngineFuncs.h"
#include "PathPlannerWaypoint.h"
#include "Utils.h"

#include "gmMachine.h"

#include <cstring>

IGame* CreateGameInstance()
{
    return new ND_Game;
}

bool ND_Game::IsVKR()
{
    const char* mod = g_EngineFuncs ? g_EngineFuncs->GetModName() : nullptr;
    return mod && strcmp(mod, "vkr2") == 0;
}

bool ND_Game::Init()
{
    // classes below this one are player classes
    FilterSensory::ANYPLAYERCLASS = 6;
    if (!IGame::Init())
        return false;
    // links the game's path check decides on, and flags the bot is asked about
    PathPlannerWaypoint::m_BlockableMask =
        F_ND_NAV_WALL | F_ND_NAV_BRIDGE | F_ND_NAV_WATERBLOCKABLE;
    PathPlannerWaypoint::m_CallbackFlags = F_ND_NAV_DISGUISE | F_ND_NAV_USEPATH;
    return true;
}

int ND_Game::GetLogSize()
{
    return InterfaceFuncs::GetCvar("vexabot_logsize");
}

void ND_Game::GetWeaponEnumeration(const IntEnum*& table, int& count)
{
    table = nullptr;
    count = 0;
}

void ND_Game::GetTeamEnumeration(const IntEnum*& table, int& count)
{
    table = nullptr;
    count = 0;
}

void ND_Game::ClientJoined(const Event_SystemClientConnected* joined)
{
    if (!joined)
        return;
    Utils::OutputDebug(kInfo, "Client Joined Game, IsBot: %d, ClientNum: %d", joined->m_IsBot,
                       joined->m_GameId);
    if (joined->m_IsBot == False || m_BotJoining)
        return;
    CheckGameState();
    const int gameId = joined->m_GameId;
    if (gameId < 0 || gameId >= MaxClients || GetClientFromCorrectedGameId(gameId))
        return;
    SetupBotClient(GetClientFromCorrectedGameId(gameId), gameId, joined->m_DesiredTeam,
                   joined->m_DesiredClass);
    const ClientPtr bot = GetClientFromCorrectedGameId(gameId);
    bot->ChangeClass(bot->m_DesiredClass);
    // the server may drop the bot while it answers
    if (!GetClientFromCorrectedGameId(gameId))
        return;
    bot->ChangeTeam(bot->m_DesiredTeam);
    if (!GetClientFromCorrectedGameId(gameId))
        return;
    bot->CheckTeamEvent();
    bot->CheckClassEvent();
}

void ND_Game::AddBot(Msg_Addbot& msg, bool createNow)
{
    if (createNow)
    {
        PathPlannerBase* planner = NavigationManager::GetInstance()->GetCurrentPathPlanner();
        if (!planner || !planner->IsReady())
        {
            EngineFuncs::ConsoleError("No navigation file loaded, unable to add bots.");
            return;
        }
    }
    if (!msg.m_Name[0])
        ChooseBotName(msg.m_Name, sizeof(msg.m_Name));
    if (!createNow)
    {
        InterfaceFuncs::Addbot(msg);
        return;
    }

    m_BotJoining = true;
    const int gameId = InterfaceFuncs::Addbot(msg);
    m_BotJoining = false;
    if (gameId < 0 || gameId >= MaxClients)
        return;

    SetupBotClient(GetClientFromCorrectedGameId(gameId), gameId, msg.m_Team, msg.m_Class);
    const ClientPtr bot = GetClientFromCorrectedGameId(gameId);
    ScriptManager* scripts = ScriptManager::GetInstance();
    if (bot->m_DesiredTeam == -1)
    {
        const gmVariable team = scripts->ExecBotCallback(bot.get(), "SelectTeam");
        bot->m_DesiredTeam = team.IsInt() ? team.m_value.m_int : -1;
    }
    if (bot->m_DesiredClass == -1)
    {
        const gmVariable playerClass = scripts->ExecBotCallback(bot.get(), "SelectClass");
        bot->m_DesiredClass = playerClass.IsInt() ? playerClass.m_value.m_int : -1;
    }

    if (IsVKR())
        bot->ChangeClass(bot->m_DesiredClass);
    else
        bot->ChangeTeam(bot->m_DesiredTeam);
    if (!GetClientFromCorrectedGameId(gameId))
        return;
    if (IsVKR())
        bot->ChangeTeam(bot->m_DesiredTeam);
    else
        bot->ChangeClass(bot->m_DesiredClass);
    if (!GetClientFromCorrectedGameId(gameId))
        return;
    bot->CheckTeamEvent();
    bot->CheckClassEvent();
    scripts->ExecBotCallback(bot.get(), "SelectWeapons");
}
