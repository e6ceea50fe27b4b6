// The library's two exports and the entry points its function table holds.
#pragma once

#include "EngineInterface.h"

class IGameManager;

const unsigned int VEXABOT_BUILD_MARKER = 0x564B5200u;

extern "C" unsigned int VKR2_VexabotBuild();
extern "C" evexabot_error ExportBotFunctionsFromDLL(Bot_EngineFuncs_t* funcs, int size);

extern IGameManager* g_GameManager;

evexabot_error BotInitialise(IEngineInterface* engine, int version);
evexabot_error BotInitialise71(IEngineInterface71* engine, int version);
void BotUpdate();
void BotShutdown();
void BotConsoleCommand(const Arguments& args);
void BotSendTrigger(const TriggerInfo& triggerInfo);
void BotAddBBRecord(BlackBoard_Key type, int posterID, int targetID, obUserData* data);
void BotSendEvent(int dest, const MessageHelper& message);
void BotSendEvent71(int dest, const MessageHelper& message);
void BotSendGlobalEvent(const MessageHelper& message);
void BotSendGlobalEvent71(const MessageHelper& message);
void BotAddGoal(const MapGoalDef& goaldef);
void BotAddGoal71(const MapGoalDef71& goaldef);
void BotDeleteMapGoal(const char* goalname);
void BotUpdateEntity(GameEntity oldent, GameEntity newent);
// the trigger announcing the dropped flag of a flag-return goal; false when
// its tag name is missing or too short
bool DroppedFlagTrigger(const MapGoalDef& goaldef, TriggerInfo& info);

void Vexabot_Load_PrintErr(const char* text);
void Vexabot_Load_PrintMsg(const char* text);

// the size in bytes of the legacy table on this ABI
const int LEGACY_TABLE_SIZE = LEGACY_TABLE_SLOTS * static_cast<int>(sizeof(void*));
