// The script type "Bot": the script face of one bot client. Scripts cannot
// make bots; the library wraps each client once and keeps owning it.
#pragma once

#include "Client.h"

#include "gmBind.h"

#include <string>

class gmMachine;
class gmTableObject;
class gmThread;
class gmUserObject;
namespace AiState
{
class SensoryMemory;
}

struct gmBot
{
    static const bool HasDebugInfo = true;
    static const char* GetTypeName() { return "Bot"; }
    static Client* Constructor(gmThread*) { return nullptr; }
    static void Destructor(Client*) {}
    static void registerFunctions(gmMachine* machine);
    static void registerProperties();
    static void AsString(Client* client, char* buffer, int length);
    static void DebugInfo(gmObject* object, gmMachine* machine, gmDebugChildInfoCallback callback);
    static AiState::SensoryMemory* MemoryOf(Client* client);

    // identity and body
    static int gmfGetGameId(gmThread* a_thread);
    static int gmfGetGameEntity(gmThread* a_thread);
    static int gmfGetTeam(gmThread* a_thread);
    static int gmfGetClassId(gmThread* a_thread);
    static int gmfGetPosition(gmThread* a_thread);
    static int gmfGetEyePosition(gmThread* a_thread);
    static int gmfGetFacing(gmThread* a_thread);
    static int gmfGetVelocity(gmThread* a_thread);
    static int gmfGetHealthPercent(gmThread* a_thread);
    static int gmfGetSkills(gmThread* a_thread);
    static int gmfGetStat(gmThread* a_thread);
    static int gmfCanSnipe(gmThread* a_thread);
    static int gmfHasPowerUp(gmThread* a_thread);
    static int gmfHasEntityFlagAll(gmThread* a_thread);
    static int gmfHasEntityFlagAny(gmThread* a_thread);
    static int gmfIsCarryingFlag(gmThread* a_thread);
    static int gmfCanGrabItem(gmThread* a_thread);

    // control switches and requests
    static int gmfChangeTeam(gmThread* a_thread);
    static int gmfChangeClass(gmThread* a_thread);
    static int gmfExecCommand(gmThread* a_thread);
    static int gmfReloadProfile(gmThread* a_thread);
    static int gmfEnable(gmThread* a_thread);
    static int gmfSetEnableShooting(gmThread* a_thread);
    static int gmfSetGoal_GetAmmo(gmThread* a_thread);
    static int gmfSetGoal_GetArmor(gmThread* a_thread);
    static int gmfSetGoal_GetHealth(gmThread* a_thread);

    // roles
    static int gmfSetRoles(gmThread* a_thread);
    static int gmfClearRoles(gmThread* a_thread);
    static int gmfHasRole(gmThread* a_thread);

    // chat, sounds and script events
    static int gmfSay(gmThread* a_thread);
    static int gmfSayTeam(gmThread* a_thread);
    static int gmfSayVoice(gmThread* a_thread);
    static int gmfPlaySound(gmThread* a_thread);
    static int gmfStopSound(gmThread* a_thread);
    static int gmfScriptEvent(gmThread* a_thread);
    static int gmfScriptMessage(gmThread* a_thread);

    // behaviour states
    static int gmfAddScriptGoal(gmThread* a_thread);
    static int gmfFindState(gmThread* a_thread);
    static int gmfRemoveState(gmThread* a_thread);
    static int gmfSetStateEnabled(gmThread* a_thread);
    static int gmfGetHighLevelGoalName(gmThread* a_thread);
    static int gmfGetMapGoalName(gmThread* a_thread);

    // movement, buttons and paths
    static int gmfSetMoveTo(gmThread* a_thread);
    static int gmfPressButton(gmThread* a_thread);
    static int gmfHoldButton(gmThread* a_thread);
    static int gmfReleaseButton(gmThread* a_thread);
    static int gmfIsStuck(gmThread* a_thread);
    static int gmfResetStuckTime(gmThread* a_thread);
    static int gmfGetPathState(gmThread* a_thread);
    static int gmfGetNearestDestination(gmThread* a_thread);

    // space and sight
    static int gmfToLocalSpace(gmThread* a_thread);
    static int gmfToWorldSpace(gmThread* a_thread);
    static int gmfDistanceTo(gmThread* a_thread);
    static int gmfInFieldOfView(gmThread* a_thread);
    static int gmfHasLineOfSightTo(gmThread* a_thread);
    static int gmfGetIsAllied(gmThread* a_thread);

    // targets and memory
    static int gmfGetTarget(gmThread* a_thread);
    static int gmfGetLastTarget(gmThread* a_thread);
    static int gmfHasTarget(gmThread* a_thread);
    static int gmfForceTarget(gmThread* a_thread);
    static int gmfGetTargetInfo(gmThread* a_thread);
    static int gmfIgnoreTarget(gmThread* a_thread);
    static int gmfGetNearest(gmThread* a_thread);
    static int gmfGetNearestAlly(gmThread* a_thread);
    static int gmfGetNearestEnemy(gmThread* a_thread);
    static int gmfGetAllType(gmThread* a_thread);
    static int gmfGetAllAlly(gmThread* a_thread);
    static int gmfGetAllEnemy(gmThread* a_thread);

    // weapons
    static int gmfFireWeapon(gmThread* a_thread);
    static int gmfGetCurrentWeapon(gmThread* a_thread);
    static int gmfGetAmmo(gmThread* a_thread);
    static int gmfGetWeapon(gmThread* a_thread);
    static int gmfGetBestWeapon(gmThread* a_thread);
    static int gmfGetRandomWeapon(gmThread* a_thread);
    static int gmfHasWeapon(gmThread* a_thread);
    static int gmfHasAmmo(gmThread* a_thread);
    static int gmfHasAnyWeapon(gmThread* a_thread);
    static int gmfGetMostDesiredAmmo(gmThread* a_thread);
    static int gmfIsWeaponCharged(gmThread* a_thread);

  private:
    static int gmfGetNearestAllyOrEnemy(gmThread* a_thread, int queryType);
    static int gmfGetAllAllyOrEnemy(gmThread* a_thread, int queryType);
    static int SayWith(gmThread* a_thread, const char* command);
};
typedef gmBind<Client, gmBot> gmBotType;

// the bot script type's registration at script start-up
void BindBotScriptType(gmMachine* machine);
// a script object for the bot that the native side keeps owning
gmUserObject* WrapBotObject(gmMachine* machine, Client* client);
// the own table of a bot's script object, or null
gmTableObject* BotObjectTable(gmMachine* machine, gmUserObject* botObject);
// scripts that still hold the object see a bot that is gone
void ClearBotObject(gmUserObject* botObject);

// Text from scripts made safe to stand between the quotes of a bot command:
// quotes and control characters dropped, cut to `maxLength` bytes.
std::string CommandSafeText(const std::string& text, size_t maxLength);
// whether a script may run the text as the bot's own client command: one command,
// without control characters
bool IsAllowedBotCommand(const char* command);
