// The base game's game object (see ND_Game.h).
#include "ND_Game.h"

#include "BotSubsystems.h"
#include "DebugServices.h"
#include "EngineFuncs.h"
#include "FollowPath.h"
#include "PathPlannerWaypoint.h"
#include "FileSystem.h"
#include "Waypoint.h"
#include "ND_GoalManager.h"
#include "gmNDBinds.h"
#include "Utils.h"
#include "ScriptGoal.h"
#include "SensoryMemory.h"
#include "WeaponSystem.h"

#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmLibHelpers.h"
#include "gmThread.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace
{
// GetTeamEnumeration hands this table out with its row count. The -1 of SPECTATOR is also the
// value AddBot reads as "no team chosen yet", so a bot added with it gets its team from the
// script's SelectTeam.
const IntEnum ND_TeamEnum[] = {
    {"SPECTATOR", -1}, {"AXIS", ND_TEAM_AXIS}, {"ALLIES", ND_TEAM_ALLIES}};

// The rows are not in order of value (ROCKET 20 stands before GRENADE 19), so look a class up by
// value and not by position. CanSensoreEntity and the offset and radius methods below use some of
// these numbers as plain literals, such as 9 for the land mine; a number changed here must change
// there too.
const IntEnum ND_ClassEnum[] = {
    {"SOLDIER", 1},      {"MEDIC", 2},        {"ENGINEER", 3},          {"FIELDOPS", 4},
    {"COVERTOPS", 5},    {"ANYPLAYER", 6},    {"MG42MOUNT", 7},         {"DYNAMITE_ENT", 8},
    {"LANDMINE_ENT", 9}, {"SATCHEL_ENT", 10}, {"SMOKEBOMB", 11},        {"SMOKEMARKER", 12},
    {"VEHICLE", 13},     {"VEHICLE_HVY", 14}, {"VEHICLE_NODAMAGE", 15}, {"BREAKABLE", 16},
    {"CORPSE", 17},      {"TRIPMINE", 18},    {"ROCKET", 20},           {"MORTAR_ENT", 21},
    {"FLAME", 24},       {"ARTY", 22},        {"AIRSTRIKE", 23},        {"HEALTHCABINET", 27},
    {"AMMOCABINET", 28}, {"GRENADE", 19},     {"M7_GRENADE", 25},       {"GPG40_GRENADE", 26},
    {"BROKENCHAIR", 29}};

// the modification's names of the player classes 1, 3 and 5
const IntEnum VKR_ClassNames[] = {{"ASSAULT", 1}, {"RECON", 3}, {"SNIPER", 5}};

// The rows cover the ids 0 to 43 once each but not in order: row 4 is ALLY_GRENADE with id 7.
// ReleaseWeapon depends on 15 and 16 being the two states of the mobile gun.
const IntEnum ND_WeaponEnum[] = {{"NONE", 0},
                                 {"KNIFE", 1},
                                 {"BINOCULARS", 2},
                                 {"AXIS_GRENADE", 3},
                                 {"ALLY_GRENADE", 7},
                                 {"LUGER", 4},
                                 {"LUGER_AKIMBO", 5},
                                 {"LUGER_SILENCED", 26},
                                 {"LUGER_AKIMBO_SILENCED", 27},
                                 {"MP40", 6},
                                 {"COLT", 8},
                                 {"COLT_AKIMBO", 9},
                                 {"COLT_SILENCED", 30},
                                 {"COLT_AKIMBO_SILENCED", 31},
                                 {"THOMPSON", 10},
                                 {"PANZERFAUST", 11},
                                 {"FLAMETHROWER", 12},
                                 {"MORTAR", 13},
                                 {"MORTAR_SET", 14},
                                 {"MOBILE_MG42", 15},
                                 {"MOBILE_MG42_SET", 16},
                                 {"SYRINGE", 17},
                                 {"MEDKIT", 18},
                                 {"ADRENALINE", 19},
                                 {"STEN", 20},
                                 {"FG42", 21},
                                 {"FG42_SCOPE", 22},
                                 {"SATCHEL", 23},
                                 {"SATCHEL_DET", 24},
                                 {"K43", 28},
                                 {"K43_SCOPE", 29},
                                 {"GARAND", 32},
                                 {"GARAND_SCOPE", 33},
                                 {"AMMO_PACK", 34},
                                 {"SMOKE_GRENADE", 25},
                                 {"SMOKE_MARKER", 35},
                                 {"DYNAMITE", 36},
                                 {"PLIERS", 37},
                                 {"LANDMINE", 38},
                                 {"KAR98", 39},
                                 {"GPG40", 40},
                                 {"CARBINE", 41},
                                 {"M7", 42},
                                 {"MOUNTABLE_MG42", 43}};

// the modification's weapon codes, the base names mapped onto its ids (0 where
// it lacks the weapon), its own weapon names, then the mounted gun
const IntEnum VKR_WeaponEnum[] = {{"NONE", 0},
                                  {"K1", 1},
                                  {"G1", 9},
                                  {"G2", 30},
                                  {"G3", 4},
                                  {"DC1", 15},
                                  {"SH1", 2},
                                  {"SH2", 39},
                                  {"SHA1", 38},
                                  {"SHA2", 37},
                                  {"SH5", 40},
                                  {"SH7", 10},
                                  {"SH8", 3},
                                  {"TH1", 8},
                                  {"TH2", 45},
                                  {"TH3", 41},
                                  {"TH4", 33},
                                  {"TH5", 42},
                                  {"TH11", 48},
                                  {"TH12", 49},
                                  {"TH7", 44},
                                  {"TH8", 43},
                                  {"TH9", 50},
                                  {"TH13", 47},
                                  {"TH14", 51},
                                  {"TH15", 46},
                                  {"SH3", 52},
                                  {"SH4", 14},
                                  {"SHA3", 54},
                                  {"SHA4", 53},
                                  {"SH6", 7},
                                  {"TH6", 5},
                                  {"TH10", 24},
                                  {"TH16", 23},
                                  {"TH17", 32},
                                  {"TH18", 25},
                                  {"TH19", 6},
                                  {"TH20", 13},
                                  {"KNIFE", 1},
                                  {"BINOCULARS", 0},
                                  {"AXIS_GRENADE", 9},
                                  {"ALLY_GRENADE", 9},
                                  {"LUGER", 2},
                                  {"LUGER_AKIMBO", 38},
                                  {"LUGER_SILENCED", 52},
                                  {"LUGER_AKIMBO_SILENCED", 54},
                                  {"MP40", 10},
                                  {"COLT", 39},
                                  {"COLT_AKIMBO", 37},
                                  {"COLT_SILENCED", 14},
                                  {"COLT_AKIMBO_SILENCED", 53},
                                  {"THOMPSON", 8},
                                  {"PANZERFAUST", 0},
                                  {"FLAMETHROWER", 0},
                                  {"MORTAR", 0},
                                  {"MORTAR_SET", 0},
                                  {"MOBILE_MG42", 0},
                                  {"MOBILE_MG42_SET", 0},
                                  {"SYRINGE", 0},
                                  {"MEDKIT", 0},
                                  {"ADRENALINE", 0},
                                  {"STEN", 41},
                                  {"FG42", 50},
                                  {"FG42_SCOPE", 50},
                                  {"SATCHEL", 0},
                                  {"SATCHEL_DET", 0},
                                  {"K43", 51},
                                  {"K43_SCOPE", 51},
                                  {"GARAND", 47},
                                  {"GARAND_SCOPE", 47},
                                  {"AMMO_PACK", 0},
                                  {"SMOKE_GRENADE", 30},
                                  {"SMOKE_MARKER", 0},
                                  {"DYNAMITE", 15},
                                  {"PLIERS", 0},
                                  {"LANDMINE", 0},
                                  {"KAR98", 0},
                                  {"GPG40", 0},
                                  {"CARBINE", 0},
                                  {"M7", 0},
                                  {"BERETTA", 2},
                                  {"GLOCK", 39},
                                  {"DEAGLE", 40},
                                  {"MAC10", 10},
                                  {"MAC10SD", 3},
                                  {"MP5", 8},
                                  {"MP5SD", 41},
                                  {"UMP45", 42},
                                  {"M16", 45},
                                  {"AK47", 33},
                                  {"M4", 44},
                                  {"AKSU74", 43},
                                  {"AKSU74SD", 5},
                                  {"M4SOPMOD", 50},
                                  {"SIG552", 24},
                                  {"M3S90", 48},
                                  {"SPAS12", 49},
                                  {"PSG1", 47},
                                  {"M76", 51},
                                  {"R93", 46},
                                  {"AK74M", 23},
                                  {"M590C", 32},
                                  {"SR8", 25},
                                  {"SPRSD", 6},
                                  {"SIG550SD", 13},
                                  {"M84", 4},
                                  {"M83", 30},
                                  {"MK32A", 9},
                                  {"MOUNTABLE_MG42", 127}};

// InitWeaponEnum copies whichever table applies into m_Weapons, so that array must have room for
// the larger of the two.
static_assert(sizeof(ND_WeaponEnum) / sizeof(IntEnum) == 44, "base weapons");
// This counts rows and not distinct weapons, since several names may share an id: G2,
// SMOKE_GRENADE and M83 all stand for 30. m_Weapons needs room for these 109 rows, and what is
// left up to ND_MAX_WEAPONS is what AddWeaponId can still fill.
static_assert(sizeof(VKR_WeaponEnum) / sizeof(IntEnum) == 109, "modification weapons");

// The skill numbers run from 0, so 0 is a real skill here and not a mark for "none".
const IntEnum ND_Skills[] = {{"BATTLE_SENSE", 0}, {"ENGINEERING", 1},   {"FIRST_AID", 2},
                             {"SIGNALS", 3},      {"LIGHT_WEAPONS", 4}, {"HEAVY_WEAPONS", 5},
                             {"COVERTOPS", 6}};

// The keys reach the scripts exactly as spelled here, so respelling one breaks the scripts that
// look it up.
const IntEnum ND_Events[] = {
    {"FIRETEAM_CHAT_MSG", 68}, {"PRETRIGGERED_MINE", 75}, {"POSTTRIGGERED_MINE", 76},
    {"MORTAR_IMPACT", 77},     {"FIRETEAM_CREATED", 78},  {"FIRETEAM_DISBANDED", 79},
    {"FIRETEAM_JOINED", 80},   {"FIRETEAM_LEFT", 81},     {"FIRETEAM_INVITED", 82},
    {"FIRETEAM_PROPOSAL", 83}, {"FIRETEAM_WARNED", 84},   {"AMMO_RECIEVED", 85}};

// InitScriptEntityFlags enters these rows after those of the base class, so on an equal key the
// number from this table stands.
const IntEnum ND_EntityFlags[] = {{"DISGUISED", 32}, {"MOUNTED", 33},   {"MNT_MG42", 34},
                                  {"MNT_TANK", 35},  {"MNT_AAGUN", 36}, {"CARRYINGGOAL", 37},
                                  {"LIMBO", 38},     {"MOUNTABLE", 39}, {"POISONED", 40}};

// voice chats: team 1..48, global 50..62, private 64..85
const char* const ND_TeamVoice[] = {"PATH_CLEARED",
                                    "ENEMY_WEAK",
                                    "ALL_CLEAR",
                                    "INCOMING",
                                    "FIRE_IN_THE_HOLE",
                                    "ON_DEFENSE",
                                    "ON_OFFENSE",
                                    "TAKING_FIRE",
                                    "MINES_CLEARED",
                                    "ENEMY_DISGUISED",
                                    "NEED_MEDIC",
                                    "NEED_AMMO",
                                    "NEED_BACKUP",
                                    "NEED_ENGINEER",
                                    "COVER_ME",
                                    "HOLD_FIRE",
                                    "WHERE_TO",
                                    "NEED_OPS",
                                    "FOLLOW_ME",
                                    "LETS_GO",
                                    "MOVE",
                                    "CLEAR_PATH",
                                    "DEFEND_OBJECTIVE",
                                    "DISARM_DYNAMITE",
                                    "CLEAR_MINES",
                                    "REINFORCE_OFF",
                                    "REINFORCE_DEF",
                                    "AFFIRMATIVE",
                                    "NEGATIVE",
                                    "THANKS",
                                    "WELCOME",
                                    "SORRY",
                                    "OOPS",
                                    "COMMAND_ACK",
                                    "COMMAND_DECLINED",
                                    "COMMAND_COMPLETED",
                                    "DESTROY_PRIMARY",
                                    "DESTROY_SECONDARY",
                                    "DESTROY_CONST",
                                    "CONST_COMMENCING",
                                    "REPAIR_VEHICLE",
                                    "DESTROY_VEHICLE",
                                    "ESCORT_VEHICLE",
                                    "IMA_SOLDIER",
                                    "IMA_MEDIC",
                                    "IMA_ENGINEER",
                                    "IMA_FIELDOPS",
                                    "IMA_COVERTOPS"};
// The position gives the id, counted from 50: G_HI at index 3 becomes 53, which is also the index
// of "Hi" in strVoiceMacros. Inserting a name in the middle would shift the ones after it away
// from their strings.
const char* const ND_GlobalVoice[] = {"G_AFFIRMATIVE", "G_NEGATIVE",  "G_ENEMY_WEAK", "G_HI",
                                      "G_BYE",         "G_GREATSHOT", "G_CHEER",      "G_THANKS",
                                      "G_WELCOME",     "G_OOPS",      "G_SORRY",      "G_HOLD_FIRE",
                                      "G_GOODGAME"};
// Ids count from 64, so P_ATTACK at index 20 becomes 84. Scripts get these names as numbers, but
// SendVoiceMacro has no command for this range and returns without sending.
const char* const ND_PrivateVoice[] = {
    "P_DEPLOYMORTAR",     "P_HEALSQUAD",        "P_HEALME",          "P_REVIVETEAMMATE",
    "P_REVIVEME",         "P_DESTROYOBJECTIVE", "P_REPAIROBJECTIVE", "P_CONSTRUCTOBJECTIVE",
    "P_DEPLOYLANDMINES",  "P_DISARMLANDMINES",  "P_CALLAIRSTRIKE",   "P_CALLARTILLERY",
    "P_RESUPPLYSQUAD",    "P_RESUPPLYME",       "P_EXPLOREAREA",     "P_CHECKFORLANDMINES",
    "P_SATCHELOBJECTIVE", "P_INFILTRATE",       "P_GOUNDERCOVER",    "P_PROVIDESNIPERCOVER",
    "P_ATTACK",           "P_FALLBACK"};
// The sizes of the groups are tied to the literal ranges in SendVoiceMacro: 48 names from 1 end at
// 48.
static_assert(sizeof(ND_TeamVoice) / sizeof(ND_TeamVoice[0]) == 48, "team voice chats");
// 13 names from 50 end at 62, the upper bound tested in SendVoiceMacro.
static_assert(sizeof(ND_GlobalVoice) / sizeof(ND_GlobalVoice[0]) == 13, "global voice chats");
// 22 names from 64 end at 85, just before the closing entry 86 of strVoiceMacros.
static_assert(sizeof(ND_PrivateVoice) / sizeof(ND_PrivateVoice[0]) == 22, "private voice chats");

// The index is the macro id, and the blank entries at 0, 49, 63 and 86 hold the places between the
// groups. Removing one would move the strings behind it to wrong ids. Some texts occur in two
// groups, such as "Affirmative" at 28 and 50; GetVChatId has to choose between them.
const char* const strVoiceMacros[ND_VoiceMacros::NumMacros] = {
    "",
    // team
    "PathCleared", "EnemyWeak", "AllClear", "Incoming", "FireInTheHole", "OnDefense", "OnOffense",
    "TakingFire", "MinesCleared", "EnemyDisguised", "Medic", "NeedAmmo", "NeedBackup",
    "NeedEngineer", "CoverMe", "HoldFire", "WhereTo", "NeedOps", "FollowMe", "LetsGo", "Move",
    "ClearPath", "DefendObjective", "DisarmDynamite", "ClearMines", "ReinforceOffense",
    "ReinforceDefense", "Affirmative", "Negative", "Thanks", "Welcome", "Sorry", "Oops",
    "CommandAcknowledged", "CommandDeclined", "CommandCompleted", "DestroyPrimary",
    "DestroySecondary", "DestroyConstruction", "ConstructionCommencing", "RepairVehicle",
    "DestroyVehicle", "EscortVehicle", "IamSoldier", "IamMedic", "IamEngineer", "IamFieldOps",
    "IamCovertOps", "",
    // global
    "Affirmative", "Negative", "EnemyWeak", "Hi", "Bye", "GreatShot", "Cheer", "Thanks", "Welcome",
    "Oops", "Sorry", "HoldFire", "GoodGame", "",
    // fireteam
    "FTMortar", "FTHealSquad", "FTHealMe", "FTReviveTeamMate", "FTReviveMe", "FTDestroyObjective",
    "FTRepairObjective", "FTConstructObjective", "FTDeployLandmines", "FTDisarmLandmines",
    "FTCallAirStrike", "FTCallArtillery", "FTResupplySquad", "FTResupplyMe", "FTExploreArea",
    "FTCheckLandmines", "FTSatchelObjective", "FTInfiltrate", "FTGoUndercover",
    "FTProvideSniperCover", "FTAttack", "FTFallBack", ""};
// The array takes its size from NumMacros, so this pins that constant and does not count the
// strings in the braces. A string left out would still compile and leave a null pointer at the
// end, which the strcmp in GetVChatId would then read.
static_assert(sizeof(strVoiceMacros) / sizeof(strVoiceMacros[0]) == 87, "voice macros");

// The row count comes from the array type, so the argument must be the array itself and not a
// pointer to it. A key that is already in the table gets the new value, which makes the order of
// fills matter to the callers.
template <size_t N>
void FillNDTable(gmMachine* machine, gmTableObject* table, const IntEnum (&rows)[N])
{
    for (const IntEnum& row : rows)
        table->Set(machine, row.m_Key, gmVariable(row.m_Value));
}

// Numbers the names by position, starting at first. With first 50, index 12 gives 62 for
// G_GOODGAME. The caller must pass the start that matches the group's place in strVoiceMacros.
template <size_t N>
void FillVoiceGroup(gmMachine* machine, gmTableObject* table, const char* const (&names)[N],
                    int first)
{
    for (size_t i = 0; i < N; ++i)
        table->Set(machine, names[i], gmVariable(first + static_cast<int>(i)));
}

// The limit is a shared variable that Init and InitScriptClasses set to ND_CLASS_ANY; before that
// the answer depends on its earlier value. Zero, negative numbers and the limit itself do not
// count as players.
bool IsPlayerClass(int entityClass)
{
    return entityClass > 0 && entityClass < FilterSensory::ANYPLAYERCLASS;
}

// Tells three cases apart with two answers: no file gives false and complete false, one of the two
// gives true and complete false, both give true and complete true. GetGoalScriptStem needs the
// middle case to refuse half a pair.
bool NavPairExists(const std::string& stem, bool& complete)
{
    const bool goals = FileSystem::FileExists(filePath("nav/%s_goals.gm", stem.c_str()));
    const bool nav = FileSystem::FileExists(filePath("nav/%s.gm", stem.c_str()));
    complete = goals && nav;
    return goals || nav;
}
} // namespace

// Turns an id into a console command run in the bot's name: 11 becomes "vsay_team Medic" and 50
// becomes "vsay Affirmative". Ids outside the team and global ranges, including the gap at 49,
// send nothing.
void ND_VoiceMacros::SendVoiceMacro(Client* bot, int macroId)
{
    if (!bot || !g_EngineFuncs)
        return;
    const char* format = nullptr;
    if (macroId >= 1 && macroId <= 48)
        format = "vsay_team %s";
    else if (macroId >= 50 && macroId <= 62)
        format = "vsay %s";
    // This return also guards the array access below: past it, macroId lies in 1 to 48 or 50 to
    // 62, well inside strVoiceMacros.
    if (!format)
        return;
    char command[512];
    snprintf(command, sizeof(command), format, strVoiceMacros[macroId]);
    g_EngineFuncs->BotCommand(bot->GetGameID(), command);
}

// The reverse of the table lookup, comparing case and all. Null and unknown text both give 0, so a
// caller can take 0 as "no macro".
int ND_VoiceMacros::GetVChatId(const char* text)
{
    if (!text)
        return 0;
    // The search runs upwards and stops at the first match, so a text found in two groups gives
    // the team id: "HoldFire" yields 16 and not 61. The group a chat was sent to cannot be told
    // from the result.
    for (int id = 0; id < NumMacros; ++id)
        if (strcmp(strVoiceMacros[id], text) == 0)
            return id;
    return 0;
}

// Gives the macro id for a voice chat event, or 0 when the message carries no such event or its
// text matches no entry.
int ND_Client::HandleVoiceMacroEvent(const MessageHelper& message)
{
    const Event_VoiceMacro* macro = message.Get<Event_VoiceMacro>();
    if (!macro)
        return 0;
    // the text from the server need not be terminated
    const std::string text(macro->m_MacroString,
                           strnlen(macro->m_MacroString, sizeof(macro->m_MacroString)));
    return ND_VoiceMacros::GetVChatId(text.c_str());
}

// The object comes from a plain new and nothing here keeps the pointer, so the caller has to look
// after it.
IGame* CreateGameInstance()
{
    return new ND_Game;
}

// Fills the weapon table at once so that it is usable before Init. If g_EngineFuncs is not set
// yet, IsVKR answers false and the base table is taken, which is why Init fills it again.
ND_Game::ND_Game()
{
    InitWeaponEnum();
}

// Asks the engine anew at each call and keeps no answer. With no engine functions or no mod name
// the answer is false, so the base game is the default throughout this class.
bool ND_Game::IsVKR()
{
    const char* mod = g_EngineFuncs ? g_EngineFuncs->GetModName() : nullptr;
    return mod && strcmp(mod, "vkr2") == 0;
}

const char* ND_Game::GetDLLName() const
{
#ifdef _WIN32
    return "vexa-bot/vexabot_nd.dll";
#else
    return "vexa-bot/vexabot_nd.so";
#endif
}

// Starts the weapon table over with 44 or 109 rows. Names added with AddWeaponId before this call
// are lost, because both the rows and the count are reset.
void ND_Game::InitWeaponEnum()
{
    memset(m_Weapons, 0, sizeof(m_Weapons));
    const IntEnum* base = IsVKR() ? VKR_WeaponEnum : ND_WeaponEnum;
    m_NumWeapons = IsVKR() ? static_cast<int>(sizeof(VKR_WeaponEnum) / sizeof(IntEnum))
                           : static_cast<int>(sizeof(ND_WeaponEnum) / sizeof(IntEnum));
    for (int i = 0; i < m_NumWeapons; ++i)
        m_Weapons[i] = base[i];
}

// Shared by the whole game and not held per bot, because the sensing callbacks are static
// functions without an object to ask. AddSensorCategory raises it, CanSensoreEntity reads it and
// Init lowers it.
bool ND_Game::m_WatchForMines = false;

namespace
{
// what the bots sense, how high they aim, and which gun they put away
void InstallSensingCallbacks()
{
    AiState::SensoryMemory::SetEntityTraceOffsetCallback(ND_Game::GetEntityClassTraceOffset);
    AiState::SensoryMemory::SetEntityAimOffsetCallback(ND_Game::GetEntityClassAimOffset);
    // GetEntityVisDistance has two overloads, and the parameter type of this setter decides which
    // one is installed. Changing a signature could pick the other one or stop the build.
    AiState::SensoryMemory::SetEntityVisDistanceCallback(ND_Game::GetEntityVisDistance);
    AiState::SensoryMemory::SetCanSensoreEntityCallback(ND_Game::CanSensoreEntity);
    AiState::ScriptGoal::m_pfnAddSensorCategory = ND_Game::AddSensorCategory;
    AiState::WeaponSystem::m_pfnReleaseWeapon = ND_Game::ReleaseWeapon;
}
} // namespace

// The class limit, the sensing callbacks and the weapon table are set before IGame::Init, so they
// are in force while it runs. If it fails, the method returns false before the path masks are set
// or a script is run.
bool ND_Game::Init()
{
    SetRenderOverlayType(OVERLAY_OPENGL);
    // Lowered before the start-up scripts run, so a request for mines made by one of them is kept.
    m_WatchForMines = false;
    AiState::FollowPath::m_OldLadderStyle = false;
    // classes below this one are player classes
    FilterSensory::ANYPLAYERCLASS = ND_CLASS_ANY;
    InstallSensingCallbacks();
    // By now the engine can name the mod, which it may not have been able to do in the
    // constructor.
    InitWeaponEnum();
    if (!IGame::Init())
        return false;
    // links the game's path check decides on, and flags the bot is asked about
    PathPlannerWaypoint::m_BlockableMask =
        F_ND_NAV_WALL | F_ND_NAV_BRIDGE | F_ND_NAV_WATERBLOCKABLE;
    PathPlannerWaypoint::m_CallbackFlags = F_ND_NAV_DISGUISE | F_ND_NAV_USEPATH;

    // a missing or failing start-up script is no reason to stop
    ScriptManager* scripts = ScriptManager::GetInstance();
    // ExecuteFile wants a variable for the thread id; its value is not used afterwards. The user's
    // script runs second, so it can override what the first one set.
    int threadId = 0;
    scripts->ExecuteFile(filePath("scripts/nd_autoexec.gm"), threadId);
    scripts->ExecuteFile(filePath("scripts/nd_autoexec_user.gm"), threadId);
    return true;
}

// Adds the game's names to those of the base class. The second column is a bit number and not a
// mask: USEPATH 54 is registered as the flag with bit 54 set.
void ND_Game::RegisterNavigationFlags(PathPlannerBase* planner)
{
    IGame::RegisterNavigationFlags(planner);
    static const IntEnum names[] = {
        {"AXIS", 0},         {"ALLIES", 1},       {"MOBILEMG42", 32},  {"MOBILEMORTAR", 34},
        {"PLANTMINE", 35},   {"BLOCKWALL", 37},   {"BLOCKBRIDGE", 38}, {"BLOCKWATER", 40},
        {"SPRINT", 39},      {"PRONE", 20},       {"CAPPOINT", 43},    {"CALLARTILLERY", 45},
        {"ARTILLERY_S", 46}, {"ARTILLERY_D", 47}, {"DISGUISE", 48},    {"FLAME", 49},
        {"PANZER", 50},      {"STRAFE_L", 51},    {"STRAFE_R", 52},    {"UGOAL", 53},
        {"USEPATH", 54}};
    // The 1 has to be a NavFlags before the shift, since shifting a 32-bit int by 32 or more, as
    // for PLANTMINE at 35, is undefined.
    for (const IntEnum& row : names)
        planner->RegisterNavFlag(row.m_Key, NavFlags(1) << row.m_Value);
}

// Makes sure the shared manager is of this game's type before handing it out. The cast gives null
// both when there is no manager and when it is of another type, and either way a new one is made.
// Pointers to a replaced manager are dead after this call.
GoalManager* ND_Game::GetGoalManager()
{
    if (!dynamic_cast<ND_GoalManager*>(GoalManager::m_Instance))
    {
        GoalManager::DeleteInstance();
        // The result of new is not kept, so the return below relies on the constructor entering
        // the object in m_Instance.
        new ND_GoalManager;
    }
    return GoalManager::m_Instance;
}

void ND_Game::RegisterPathCheck(pfbWpPathCheck& check)
{
    check = &ND_Game::PathCheck;
}

bool ND_Game::ReadyForDebugWindow() const
{
    return InterfaceFuncs::GetGameState() == GAME_STATE_PLAYING;
}

// Null means drawing works; otherwise the text is the reason to show the user. The tests go from
// what cannot be changed in play to what can, so the user hears of the console variable last.
const char* ND_Game::IsDebugDrawSupported() const
{
    if (InterfaceFuncs::GetCvar("dedicated") != 0)
        return "Can't draw waypoints on dedicated server.";
    // Unlike IsVKR, this uses g_EngineFuncs without a test, so the engine must be connected before
    // the call.
    const char* mod = g_EngineFuncs->GetModName();
    if (!mod || (strcmp(mod, "ndmain") != 0 && strcmp(mod, "vkr2") != 0))
        return "Only vexabot mod can draw waypoints.";
    if (InterfaceFuncs::GetCvar("cg_vexabotdrawing") == 0)
        return "Waypoints are not visible because cg_vexabotdrawing is \"0\".";
    return nullptr;
}

// The distance comes in with the caller's value and keeps it when no case fits. The class is
// tested before the category, so generic ammo gets 2000 even if the entity also counts as a weapon
// pickup, and a weapon pickup that is also a projectile gets 1500.
void ND_Game::GetEntityVisDistance(float& distance, int entityClass, const BitFlag32& category,
                                   const Client* bot)
{
    if (entityClass == ENT_CLASS_GENERIC_AMMO)
        distance = 2000.f;
    else if (entityClass == ENT_CLASS_GENERIC_HEALTH)
        distance = 1000.f;
    else if (entityClass == ND_CLASSEX_BREAKABLE)
    {
        // The cast gives null for a missing bot or another kind of client, and the caller's
        // distance then stands.
        const ND_Client* ndBot = dynamic_cast<const ND_Client*>(bot);
        if (ndBot)
            distance = ndBot->GetBreakableTargetDist();
    }
    else if (category.CheckFlag(ENT_CAT_PICKUP_WEAPON))
        distance = 1500.f;
    else if (category.CheckFlag(ENT_CAT_PROJECTILE))
        distance = 500.f;
}

// The same rule for a target already known, taking class and category from its record.
void ND_Game::GetEntityVisDistance(float& distance, const TargetInfo& target, const Client* bot)
{
    GetEntityVisDistance(distance, target.m_EntityClass, target.m_EntityCategory, bot);
}

// An entity must pass two tests: one of the listed categories, then its class. A rocket is refused
// by class even though it may carry the projectile category, and an entity with none of the
// categories is refused whatever its class.
bool ND_Game::CanSensoreEntity(const EntityInstance& entity)
{
    static const int sensed[] = {ENT_CAT_PLAYER,      ENT_CAT_PROJECTILE,    ENT_CAT_SHOOTABLE,
                                 ENT_CAT_PICKUP_AMMO, ENT_CAT_PICKUP_WEAPON, ENT_CAT_PICKUP_HEALTH,
                                 ND_ENT_CAT_MINE};
    bool any = false;
    for (int bit : sensed)
        any = any || entity.m_EntityCategory.CheckFlag(bit);
    if (!any)
        return false;
    const int entityClass = entity.m_EntityClass;
    // Classes below the limit pass at once, so the switch deals with things and not with players.
    if (entityClass < ND_CLASS_ANY)
        return true;
    switch (entityClass)
    {
    case 11: // smoke bomb
    case 20: // rocket
    case 22: // artillery
    case 24: // flame
    case 25: // rifle grenades
    case 26:
        return false;
    case 9: // land mine
        // Mines stay unseen until a script goal asks for them through AddSensorCategory; from then
        // on they are sensed for all bots.
        return m_WatchForMines;
    default:
        return true;
    }
}

// Can raise the watch but not lower it: a later call with another category leaves it on, and Init
// is what resets it.
void ND_Game::AddSensorCategory(BitFlag32 category)
{
    if (category.CheckFlag(ND_ENT_CAT_MINE))
        m_WatchForMines = true;
}

// Changes the id in place: 16, MOBILE_MG42_SET, becomes 15, MOBILE_MG42. The modification is left
// out because its table gives 15 to other weapons, DC1 and DYNAMITE. Other ids pass unchanged.
void ND_Game::ReleaseWeapon(int& weaponId)
{
    // the base game sets the mobile gun down when it is let go
    if (!IsVKR() && weaponId == 16)
        weaponId = 15;
}

// Runs up to three tests in the order wall, bridge, water, as the flags of the two waypoints ask.
// A closed result ends the search, while an open one lets the next test overrule it, so a link is
// open when each test that applied found it open. With no fitting flag, or a missing waypoint, the
// answer is B_INVALID_FLAGS.
BlockableStatus ND_Game::PathCheck(const Waypoint* from, const Waypoint* to, bool draw)
{
    if (!from || !to)
        return B_INVALID_FLAGS;
    const int mask = TR_MASK_SOLID | TR_MASK_PLAYERCLIP;
    BlockableStatus result = B_INVALID_FLAGS;
    Vector3f lineStart = from->GetPosition();
    Vector3f lineEnd = to->GetPosition();
    obTraceResult tr;

    bool decided = false;
    if (to->IsFlagOn(F_ND_NAV_WALL))
    {
        static const AABB box = {{-5.f, -5.f, -5.f}, {5.f, 5.f, 5.f}};
        // Raising the line by 25 with a box of 5 each way sweeps the heights 20 to 30 above the
        // waypoints, so the ground and low steps do not count as a wall.
        lineStart = from->GetPosition() + Vector3f(0.f, 0.f, 25.f);
        lineEnd = to->GetPosition() + Vector3f(0.f, 0.f, 25.f);
        tr = obTraceResult();
        // A fraction of 1 means the trace reached its end without a hit. Setting it first makes an
        // untouched result read as "nothing hit".
        tr.m_Fraction = 1.f;
        EngineFuncs::TraceLine(tr, lineStart, lineEnd, &box, mask, -1, True);
        result = tr.m_Fraction != 1.f ? B_PATH_CLOSED : B_PATH_OPEN;
        decided = result == B_PATH_CLOSED;
    }
    // Both ends must carry the bridge flag, whereas the wall and water tests look at the flag of
    // the far end alone.
    if (!decided && from->IsFlagOn(F_ND_NAV_BRIDGE) && to->IsFlagOn(F_ND_NAV_BRIDGE))
    {
        // Looks down 48 units from the middle of the link: with ends at heights 100 and 120 the
        // trace runs from 110 to 62. A hit is good news here, the reverse of the wall test, as it
        // means there is something to walk on.
        lineStart = (from->GetPosition() + to->GetPosition()) * 0.5f;
        lineEnd = lineStart - Vector3f(0.f, 0.f, 48.f);
        tr = obTraceResult();
        tr.m_Fraction = 1.f;
        EngineFuncs::TraceLine(tr, lineStart, lineEnd, nullptr, mask, -1, True);
        // nothing under the middle: the bridge is gone
        result = tr.m_Fraction == 1.f ? B_PATH_CLOSED : B_PATH_OPEN;
        decided = result == B_PATH_CLOSED;
    }
    if (!decided && to->IsFlagOn(F_ND_NAV_WATERBLOCKABLE))
    {
        // The water is tested at the near waypoint, although the flag is read from the far one. It
        // is a test of a single point, so the short line set below serves just for drawing.
        const Vector3f at = from->GetPosition();
        float point[3] = {at.X(), at.Y(), at.Z()};
        result =
            (g_EngineFuncs->GetPointContents(point) & CONT_WATER) ? B_PATH_CLOSED : B_PATH_OPEN;
        lineStart = at;
        lineEnd = at + Vector3f(0.f, 0.f, 5.f);
    }
    // Draws the line of the last test made, red for closed and green for open. For a link that
    // passed the wall test and failed the bridge test, that is the red line down from the middle.
    if (result != B_INVALID_FLAGS && draw)
    {
        float a[3] = {lineStart.X(), lineStart.Y(), lineStart.Z()};
        float b[3] = {lineEnd.X(), lineEnd.Y(), lineEnd.Z()};
        g_EngineFuncs->DebugLine(a, b, result == B_PATH_CLOSED ? COLOR::RED : COLOR::GREEN, 2.f);
    }
    return result;
}

int ND_Game::GetLogSize()
{
    return InterfaceFuncs::GetCvar("vexabot_logsize");
}

// Sets the player height and leaves the other fields as the caller filled them.
void ND_Game::GetGameVars(GameVars& vars)
{
    vars.mPlayerHeight = 64.f;
}

// Picks the base name of the navigation files. The base game uses the map name; the modification
// adds the game type, so map "town" with type 2 gives "town_gt2". When loading, it prefers that
// pair, then falls back to the plain map name, and returns no name if the pair it finds is
// incomplete.
std::string ND_Game::GetGoalScriptStem(bool saving)
{
    const char* mapName = g_EngineFuncs->GetMapName();
    const std::string map = mapName ? mapName : "";
    if (!IsVKR())
        return map;
    char stem[256];
    snprintf(stem, sizeof(stem), "%s_gt%d", map.c_str(), InterfaceFuncs::GetGameType());
    // Saving takes the name with the game type without looking for files, so the older pair under
    // the plain map name is not overwritten.
    if (saving)
        return stem;

    bool complete = false;
    if (NavPairExists(stem, complete))
    {
        if (complete)
            return stem;
        EngineFuncs::ConsoleError(va(
            "Incomplete VKR2 navigation pair: %s.gm / %s_goals.gm; no legacy mixing", stem, stem));
        // Half a pair stops the search instead of falling back. Otherwise the files of one game
        // type could be loaded together with goals or waypoints made for another.
        return std::string();
    }
    // The call has to stand on the left: it fills complete, which the right side then reads. The
    // condition holds when exactly one of the two files exists.
    if (NavPairExists(map, complete) && !complete)
    {
        EngineFuncs::ConsoleError(
            va("Incomplete VKR2 legacy navigation pair: %s; no partial load", map.c_str()));
        return std::string();
    }
    // Reached with a full pair under the map name and also with no files at all, so a returned
    // name is no proof that the files exist.
    return map;
}

// The modification's names are searched first, so there class 1 gives "ASSAULT" and not "SOLDIER",
// while class 2, which it does not rename, still gives "MEDIC". Numbers in neither table go to the
// base class.
const char* ND_Game::FindClassName(obint32 classId)
{
    if (IsVKR())
        for (const IntEnum& row : VKR_ClassNames)
            if (row.m_Value == classId)
                return row.m_Key;
    for (const IntEnum& row : ND_ClassEnum)
        if (row.m_Value == classId)
            return row.m_Key;
    return IGame::FindClassName(classId);
}

// Appends a weapon and returns false for a missing name, a full table or a full name pool. A name
// or id already listed is not refused and gets a second row. Rows added here last until the next
// InitWeaponEnum.
bool ND_Game::AddWeaponId(const char* name, int id)
{
    if (!name || !name[0])
        return false;
    // The table stores just a pointer, so the name is first copied into the pool, which lives as
    // long as the game object; the caller's text may go away afterwards.
    const char* pooled = m_ExtraWeaponNames.AddUniqueString(name);
    // a full pool gives no name: refuse rather than enter a nameless weapon
    if (m_NumWeapons >= ND_MAX_WEAPONS || !pooled)
        return false;
    m_Weapons[m_NumWeapons].m_Key = pooled;
    m_Weapons[m_NumWeapons].m_Value = id;
    ++m_NumWeapons;
    return true;
}

// Hands out the live table and the count at this moment. After a later AddWeaponId the caller's
// count is out of date, so ask again instead of keeping it.
void ND_Game::GetWeaponEnumeration(const IntEnum*& table, int& count)
{
    table = m_Weapons;
    count = m_NumWeapons;
}

void ND_Game::GetTeamEnumeration(const IntEnum*& table, int& count)
{
    table = ND_TeamEnum;
    count = static_cast<int>(sizeof(ND_TeamEnum) / sizeof(IntEnum));
}

// Decides which console variables scripts may use: the name must begin with one of the prefixes,
// in either case, and have something after it. "vexabot_logsize" passes, while "bot_" alone and
// "cg_vexabotdrawing" do not.
bool ND_Game::IsScriptCvar(const char* name)
{
    static const char* const prefixes[] = {"vexabot_", "bot_"};
    if (!name || !name[0])
        return false;
    // Letting through just letters, digits and underscores keeps out spaces, quotes and
    // semicolons, which could end one console command and begin another: "bot_x;quit" fails at the
    // semicolon. The cast is needed because isalnum is undefined for negative char values.
    for (const char* c = name; *c; ++c)
        if (!isalnum(static_cast<unsigned char>(*c)) && *c != '_')
            return false;
    for (const char* prefix : prefixes)
        if (strncasecmp(name, prefix, strlen(prefix)) == 0 && name[strlen(prefix)])
            return true;
    return false;
}

void ND_Game::InitScriptBinds(gmMachine* machine)
{
    gmBindNDBotLibrary(machine);
}

// Fills run from general to special, as a later one replaces an equal key. The modification's
// names are added beside the base ones, so its scripts can use SOLDIER as well as ASSAULT, both 1.
void ND_Game::InitScriptClasses(gmMachine* machine, gmTableObject* table)
{
    IGame::InitScriptClasses(machine, table);
    // Set after the base class call, so this is the limit that stands when the call returns;
    // IsPlayerClass reads it.
    FilterSensory::ANYPLAYERCLASS = ND_CLASS_ANY;
    FillNDTable(machine, table, ND_ClassEnum);
    if (IsVKR())
        FillNDTable(machine, table, VKR_ClassNames);
    // weapon names come last and replace a class of the same name
    InitScriptWeaponClasses(machine, table, ND_CLASSEX_WEAPON);
}

void ND_Game::InitScriptSkills(gmMachine* machine, gmTableObject* table)
{
    FillNDTable(machine, table, ND_Skills);
}

// Here the base class fills last, so on an equal key its number wins, the reverse of the order
// used for classes, flags and categories.
void ND_Game::InitScriptEvents(gmMachine* machine, gmTableObject* table)
{
    FillNDTable(machine, table, ND_Events);
    IGame::InitScriptEvents(machine, table);
}

void ND_Game::InitScriptEntityFlags(gmMachine* machine, gmTableObject* table)
{
    IGame::InitScriptEntityFlags(machine, table);
    FillNDTable(machine, table, ND_EntityFlags);
}

void ND_Game::InitScriptPowerups(gmMachine*, gmTableObject*)
{
    // the base game has no power-ups to name
}

// Gives scripts the same category number that AddSensorCategory checks for when it turns on the
// watch for mines.
void ND_Game::InitScriptCategories(gmMachine* machine, gmTableObject* table)
{
    IGame::InitScriptCategories(machine, table);
    table->Set(machine, "MINE", gmVariable(ND_ENT_CAT_MINE));
}

// The three starts must agree with the layout of strVoiceMacros; 49 and 63 get no name because
// blank entries sit there.
void ND_Game::InitVoiceMacros(gmMachine* machine, gmTableObject* table)
{
    FillVoiceGroup(machine, table, ND_TeamVoice, 1);
    FillVoiceGroup(machine, table, ND_GlobalVoice, 50);
    FillVoiceGroup(machine, table, ND_PrivateVoice, 64);
}

// Height above the entity's origin at which it is traced: 48 for a standing player, 24 crouched,
// 16 prone. Prone is tested first, so it wins when both flags are set.
float ND_Game::GetEntityClassTraceOffset(int entityClass, const BitFlag64& entityFlags)
{
    if (IsPlayerClass(entityClass))
    {
        if (entityFlags.CheckFlag(ENT_FLAG_PRONED))
            return 16.f;
        return entityFlags.CheckFlag(ENT_FLAG_CROUCHED) ? 24.f : 48.f;
    }
    switch (entityClass)
    {
    // Dynamite, land mine, satchel, smoke bomb and corpse in ND_ClassEnum; the small lift takes
    // the trace off the origin.
    case 8:
    case 9:
    case 10:
    case 11:
    case 17:
        return 2.f;
    default:
        return 0.f;
    }
}

// Each player height is 8 less than the one used for tracing: 40, 16 and 8 against 48, 24 and 16.
// Change the two methods together if that gap is to stay. Things that are not players are aimed at
// their origin.
float ND_Game::GetEntityClassAimOffset(int entityClass, const BitFlag64& entityFlags)
{
    if (!IsPlayerClass(entityClass))
        return 0.f;
    if (entityFlags.CheckFlag(ENT_FLAG_PRONED))
        return 8.f;
    return entityFlags.CheckFlag(ENT_FLAG_CROUCHED) ? 16.f : 40.f;
}

// The numbers are dynamite, land mine and satchel from ND_ClassEnum. Other classes give 0, meaning
// no distance to keep.
float ND_Game::GetEntityClassAvoidRadius(int entityClass)
{
    switch (entityClass)
    {
    case 8:
        return 400.f;
    case 9:
        return 225.f;
    case 10:
        return 300.f;
    default:
        return 0.f;
    }
}

// Sets up bots whose connection did not come from a running AddBot with createNow. Humans, ids out
// of range and slots that already hold a client are passed over, so a repeated event does no harm.
void ND_Game::ClientJoined(const Event_SystemClientConnected* joined)
{
    if (!joined)
        return;
    Utils::OutputDebug(kInfo, "Client Joined Game, IsBot: %d, ClientNum: %d", joined->m_IsBot,
                       joined->m_GameId);
    // AddBot raises m_BotJoining while it asks the server for a bot and does the setup itself.
    // Without this test, a connect event arriving during that call would set the same bot up
    // twice.
    if (joined->m_IsBot == False || m_BotJoining)
        return;
    CheckGameState();
    const int gameId = joined->m_GameId;
    if (gameId < 0 || gameId >= MaxClients || GetClientFromCorrectedGameId(gameId))
        return;
    // The slot is known to be empty here. SetupBotClient has to fill it, as the next line reads it
    // back and uses the client without a test.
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
    // Runs after both changes have been sent and the slot is still held, so the checks see the
    // final choice.
    bot->CheckTeamEvent();
    bot->CheckClassEvent();
}

// With createNow the bot is requested, set up and given team and class before returning. Without
// it just the request goes out, and ClientJoined does the setup when the server reports the
// connection; in that mode the scripts are not asked here for a team or class.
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
    // The chosen name is written into the message itself, before either path hands it to the
    // server.
    if (!msg.m_Name[0])
        ChooseBotName(msg.m_Name, sizeof(msg.m_Name));
    if (!createNow)
    {
        InterfaceFuncs::Addbot(msg);
        return;
    }

    // Raised just around the request, so ClientJoined leaves this bot alone but still handles ones
    // that connect later.
    m_BotJoining = true;
    const int gameId = InterfaceFuncs::Addbot(msg);
    m_BotJoining = false;
    if (gameId < 0 || gameId >= MaxClients)
        return;

    SetupBotClient(GetClientFromCorrectedGameId(gameId), gameId, msg.m_Team, msg.m_Class);
    const ClientPtr bot = GetClientFromCorrectedGameId(gameId);
    ScriptManager* scripts = ScriptManager::GetInstance();
    // -1 means the caller left the choice open. If the script returns something that is not an
    // integer, -1 stays and is passed on to ChangeTeam.
    if (bot->m_DesiredTeam == -1)
    {
        const gmVariable team = scripts->ExecBotCallback(bot.get(), "SelectTeam");
        bot->m_DesiredTeam = team.IsInt() ? team.m_value.m_int : -1;
    }
    // Asked after the team is settled, so the script can choose a class to suit it.
    if (bot->m_DesiredClass == -1)
    {
        const gmVariable playerClass = scripts->ExecBotCallback(bot.get(), "SelectClass");
        bot->m_DesiredClass = playerClass.IsInt() ? playerClass.m_value.m_int : -1;
    }

    // The order depends on the game: the modification gets the class first and then the team, the
    // base game the team first. The second block below sends whichever is left.
    if (IsVKR())
        bot->ChangeClass(bot->m_DesiredClass);
    else
        bot->ChangeTeam(bot->m_DesiredTeam);
    // The server may drop the bot while it handles the first change, so the slot is read again
    // before the client is used further. The same test follows the second change.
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
    // Comes last, so the script picks weapons with team and class already requested.
    scripts->ExecBotCallback(bot.get(), "SelectWeapons");
}
