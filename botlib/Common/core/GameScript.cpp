// The game object's script support: the constant tables, the class and weapon
// numbering, the navigation flag names, the goal scripts and the criteria
// language of script goals.
#include "IGame.h"

#include "BotSubsystems.h"
#include "FileSystem.h"
#include "Logger.h"
#include "MapGoal.h"
#include "Utils.h"

#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <cstring>
#include <string>

namespace
{
// Serves both directions: InitScriptClasses publishes the names to scripts, and FindClassName
// searches the numbers for a name. The search is linear, so the rows need no numeric order, but
// each number should stay unique because the first match wins.
const IntEnum g_BaseClassMappings[] = {
    {"SPECTATOR", 10001},
    {"PLAYERSTART", 10002},
    {"BUTTON", 10007},
    {"HEALTH", 10008},
    {"ARMOR", 10010},
    {"AMMO", 10009},
    {"LADDER", 10011},
    {"TELEPORTER", 10014},
    {"LIFT", 10015},
    {"MOVER", 10016},
    {"EXPLODING_BARREL", 10020},
    {"JUMPPAD", 10017},
    {"JUMPPAD_TARGET", 10018},
    {"GOAL", 10019},
    {"WEAPON", 10021},
    {"FLAG", 10012},
    {"CAPPOINT", 10013},
    {"PROP", 10022},
    {"PROP_EXPLODE", 10023},
};

// GetRoleEnumeration hands out this array by pointer and count, so rows can be added here without
// touching a separate size.
const IntEnum g_GenericRoles[] = {
    {"ATTACKER", 0},       {"DEFENDER", 1},       {"ROAMER", 2},      {"INFILTRATOR", 3},
    {"SNIPER", 4},         {"AMBUSHER", 5},       {"TEAMCAPTAIN", 6}, {"FIRETEAMCAPTAIN", 7},
    {"OFFENSECAPTAIN", 8}, {"DEFENSECAPTAIN", 9}, {"DEFENDER1", 10},  {"DEFENDER2", 11},
    {"DEFENDER3", 12},     {"ATTACKER1", 13},     {"ATTACKER2", 14},  {"ATTACKER3", 15},
    {"ESCORT", 16},
};

const IntEnum g_Events[] = {
    {"DISCONNECTED", 11},     {"START_GAME", 5},         {"END_GAME", 6},
    {"NEW_ROUND", 7},         {"END_ROUND", 8},          {"GOAL_SUCCESS", 27},
    {"GOAL_FAILED", 28},      {"GOAL_ABORTED", 29},      {"PATH_SUCCESS", 30},
    {"PATH_FAILED", 31},      {"AIM_SUCCESS", 32},       {"SCRIPTMSG", 51},
    {"SPAWNED", 35},          {"CHANGETEAM", 36},        {"CHANGECLASS", 39},
    {"INVALID_TEAM", 37},     {"INVALID_CLASS", 38},     {"DEATH", 40},
    {"HEALED", 41},           {"REVIVED", 42},           {"ADDWEAPON", 44},
    {"REMOVEWEAPON", 45},     {"RESET_WEAPONS", 46},     {"REFRESH_WEAPON", 47},
    {"KILLEDSOMEONE", 43},    {"PROXIMITY_TRIGGER", 52}, {"ENT_ENTER_RADIUS", 54},
    {"ENT_LEAVE_RADIUS", 55}, {"MG_ENTER_RADIUS", 56},   {"MG_LEAVE_RADIUS", 57},
    {"PLAYER_USE", 60},       {"FEEL_PAIN", 61},         {"SENSE_ENTITY", 71},
    {"WEAPON_FIRE", 23},      {"WEAPON_CHANGE", 24},     {"GLOBAL_VOICE", 63},
    {"TEAM_VOICE", 64},       {"PRIVATE_VOICE", 65},     {"GLOBAL_CHAT_MSG", 66},
    {"TEAM_CHAT_MSG", 67},    {"PRIV_CHAT_MSG", 68},     {"GROUP_CHAT_MSG", 69},
    {"HEAR_SOUND", 70},
};

const IntEnum g_EntityFlags[] = {
    {"TEAM1", 0},
    {"TEAM2", 1},
    {"TEAM3", 2},
    {"TEAM4", 3},
    {"VISTEST", 4},
    {"DISABLED", 5},
    {"PRONE", 6},
    {"CROUCHED", 7},
    {"CARRYABLE", 8},
    {"DEAD", 9},
    {"INWATER", 10},
    {"UNDERWATER", 11},
    {"ZOOMING", 12},
    {"ON_LADDER", 13},
    {"ON_GROUND", 14},
    {"RELOADING", 15},
    {"HUMANCONTROLLED", 17},
    {"IRONSIGHT", 18},
    {"ON_ICE", 16},
    {"IN_VEHICLE", 19},
    {"FROZEN", 20},
    {"TAUNTING", 21},
    {"AIMING", 22},
};

const IntEnum g_Categories[] = {
    {"PLAYER", 0},        {"VEHICLE", 1},      {"PROJECTILE", 2},    {"SHOOTABLE", 3},
    {"PICKUP", 4},        {"PICKUP_AMMO", 5},  {"PICKUP_WEAPON", 6}, {"PICKUP_HEALTH", 7},
    {"PICKUP_ENERGY", 8}, {"PICKUP_ARMOR", 9}, {"TRIGGER", 10},      {"MOVER", 11},
    {"AVOID", 12},        {"MOUNTED_WPN", 13}, {"MISC", 14},         {"STATIC", 15},
    {"PROP", 16},         {"AUTODEFENSE", 17}, {"OBSTACLE", 18},
};

const IntEnum g_Buttons[] = {
    {"ATTACK1", 0},   {"ATTACK2", 1}, {"JUMP", 2},     {"CROUCH", 3},   {"PRONE", 4},
    {"WALK", 5},      {"USE", 6},     {"FORWARD", 7},  {"BACKWARD", 8}, {"STRAFE_R", 9},
    {"STRAFE_L", 10}, {"RELOAD", 13}, {"SPRINT", 14},  {"DROP", 15},    {"LEAN_L", 16},
    {"LEAN_R", 17},   {"AIM", 18},    {"RESPAWN", 19}, {"TAUNT", 20},   {"THROW_KNIFE", 21},
};

// Single bits, except VISIBLE: 82 is 2 + 16 + 64, which covers SOLID, OPAQUE and one bit that has
// no name in this table.
const IntEnum g_TraceMasks[] = {
    {"ALL", 1},         {"SOLID", 2},        {"PLAYER", 4},          {"SHOT", 8},
    {"OPAQUE", 16},     {"WATER", 32},       {"GRATE", 128},         {"PLAYERCLIP", 256},
    {"SMOKEBOMB", 512}, {"FLOODFILL", 1024}, {"FLOODFILLENT", 2048}, {"NAVCAPSULE", 4096},
    {"VISIBLE", 82},
};

// These bits are numbered apart from the trace masks, so equal names do not mean equal values:
// PLAYERCLIP is 1024 here and 256 in the TRACE table. The two sets must not be mixed in one mask.
const IntEnum g_Contents[] = {
    {"SOLID", 1},  {"WATER", 2},    {"SLIME", 4}, {"FOG", 8},           {"TELEPORTER", 256},
    {"MOVER", 16}, {"TRIGGER", 32}, {"LAVA", 64}, {"PLAYERCLIP", 1024},
};

const IntEnum g_Surfaces[] = {{"SLICK", 1}, {"LADDER", 2}};
const IntEnum g_BlackboardKeys[] = {{"DELAY_GOAL", 1}, {"IS_TAKEN", 2}, {"RUN_AWAY", 3}};
const IntEnum g_DebugFlags[] = {{"LOG", 0},     {"MOVEMENT", 1}, {"SCRIPT", 2},      {"FPINFO", 3},
                                {"PLANNER", 4}, {"EVENTS", 5},   {"FAILED_PATHS", 6}};
const IntEnum g_Bones[] = {{"TORSO", 0},   {"PELVIS", 1},    {"HEAD", 2},     {"RIGHTARM", 3},
                           {"LEFTARM", 4}, {"RIGHTHAND", 5}, {"LEFTHAND", 6}, {"RIGHTLEG", 7},
                           {"LEFTLEG", 8}, {"RIGHTFOOT", 9}, {"LEFTFOOT", 10}};

// Bit positions, not masks. RegisterNavigationFlags shifts a one by each value, so JUMP at 27
// becomes 134217728. Positions must stay below 64 and be distinct, or two names would share one
// flag.
const IntEnum g_NavFlagBits[] = {
    {"TEAM1", 0},    {"TEAM2", 1},        {"TEAM3", 2},   {"TEAM4", 3},     {"TEAMONLY", 4},
    {"CLOSED", 5},   {"CROUCH", 6},       {"DOOR", 7},    {"JUMP", 27},     {"JUMPGAP", 8},
    {"JUMPLOW", 18}, {"CLIMB", 9},        {"SNEAK", 10},  {"ELEVATOR", 11}, {"TELEPORT", 12},
    {"SNIPE", 13},   {"HEALTH", 14},      {"ARMOR", 15},  {"AMMO", 16},     {"DYNAMIC", 19},
    {"INWATER", 21}, {"UNDERWATER", 22},  {"DEFEND", 24}, {"ATTACK", 25},   {"SCRIPT", 26},
    {"ROUTE", 28},   {"INFILTRATOR", 30},
};

// goal files the modification's game does without
const char* const g_SkippedGoalsVkr[] = {
    "goal_airstrike.gm",
    "goal_askforammo.gm",
    "goal_askforhealth.gm",
    "goal_build.gm",
    "goal_callartillery.gm",
    "goal_checkdisguise.gm",
    "goal_covertops.gm",
    "goal_defuse.gm",
    "goal_deliversupplies.gm",
    "goal_demo.gm",
    "goal_dispenseammo.gm",
    "goal_dispensehealth.gm",
    "goal_healself.gm",
    "goal_indisguise.gm",
    "goal_minejump.gm",
    "goal_mobilemg42.gm",
    "goal_mobilemortar.gm",
    "goal_paththrough_airstrike.gm",
    "goal_paththrough_artillery.gm",
    "goal_plant.gm",
    "goal_plantmine.gm",
    "goal_repairmg42.gm",
    "goal_resetxp.gm",
    "goal_revive.gm",
    "goal_secondaryweapon.gm",
    "goal_selectweapons.gm",
    "goal_smokebomb.gm",
    "goal_supplyself.gm",
    "goal_tripmine.gm",
};

// Takes real arrays only, with the row count deduced from the type, so a table can grow without a
// count to maintain. Rows known just by pointer go through the overload below.
template <size_t N>
void FillTable(gmMachine* machine, gmTableObject* table, const IntEnum (&rows)[N])
{
    for (const IntEnum& row : rows)
        table->Set(machine, row.m_Key, gmVariable(row.m_Value));
}

void FillTable(gmMachine* machine, gmTableObject* table, const IntEnum* rows, int count)
{
    for (int i = 0; i < count; ++i)
        table->Set(machine, rows[i].m_Key, gmVariable(rows[i].m_Value));
}

// The comparison is exact and looks at the bare file name, so a listed goal is left out whichever
// of the two goal folders holds it.
bool IsSkippedGoal(const std::string& fileName)
{
    for (const char* skipped : g_SkippedGoalsVkr)
        if (fileName == skipped)
            return true;
    return false;
}

// ---- criteria ---------------------------------------------------------------

enum CriteriaArgType
{
    // ArgTypeName uses these values as array positions, so a new kind must be added at the same
    // place in both lists.
    kTypeNone = 0,
    kTypeInt,
    kTypeFloat,
    kTypeNum,
    kTypeVector,
    kTypeEntity,
    kTypeMapGoal,
};

const char* ArgTypeName(CriteriaArgType type)
{
    // Indexed by the enum value: kTypeNum is 3 and yields "float or int". The texts end up in the
    // error messages of CreateCriteria.
    static const char* const names[] = {"",     "int",    "float",  "float or int",
                                        "vec3", "entity", "mapgoal"};
    return names[type];
}

// Both sides are hashed by the same call, so the typed word and the keyword pass through the same
// conversion before they are compared.
bool IsWord(uint32_t hash, const char* word)
{
    return hash == Utils::MakeHash32(word, false);
}

obUserData IntData(int value)
{
    // The type tag and the union member must be set as a pair, because the tag is what tells a
    // reader which member holds the value. The three helpers below follow the same rule.
    obUserData data;
    data.m_DataType = obUserData::dtInt;
    data.udata.m_Int = value;
    return data;
}

obUserData FloatData(float value)
{
    obUserData data;
    data.m_DataType = obUserData::dtFloat;
    data.udata.m_Float = value;
    return data;
}

obUserData VectorData(float x, float y, float z)
{
    obUserData data;
    data.m_DataType = obUserData::dtVector;
    data.udata.m_Vector[0] = x;
    data.udata.m_Vector[1] = y;
    data.udata.m_Vector[2] = z;
    return data;
}

obUserData EntityData(int handle)
{
    obUserData data;
    data.m_DataType = obUserData::dtEntity;
    data.udata.m_Entity = handle;
    return data;
}

// reads the keyword; false when the word is none
bool ReadKeyword(uint32_t hash, CheckCriteria& criteria, std::vector<CriteriaArgType>& expected)
{
    // A match sets the criteria kind and appends to expected the operand kinds, in the order the
    // script has to pass them. CreateCriteria reads the parameters from that list, so a new
    // keyword needs nothing more than a branch here. Without a match both arguments stay as they
    // were.
    if (IsWord(hash, "deleted"))
    {
        criteria.m_Criteria = CheckCriteria::ON_ENTITY_DELETED;
        criteria.m_Operator = CheckCriteria::OP_EQUALS;
        // This keyword is complete in itself: operator and operand are preset and expected stays
        // empty, so no operand is taken from the script.
        criteria.m_Operand[0] = IntData(1);
    }
    else if (IsWord(hash, "hasentflag") || IsWord(hash, "hasentflags") ||
             IsWord(hash, "haveentflag") || IsWord(hash, "haveentflags"))
    {
        criteria.m_Criteria = CheckCriteria::ON_ENTITY_FLAG;
        // Equality is preset so that the script may leave the operator out. An operator word after
        // the keyword is read later and replaces it.
        criteria.m_Operator = CheckCriteria::OP_EQUALS;
        expected.push_back(kTypeInt);
    }
    else if (IsWord(hash, "health"))
    {
        criteria.m_Criteria = CheckCriteria::ON_ENTITY_HEALTH;
        // Health may be given as an int or a float; CreateCriteria stores either as a float.
        expected.push_back(kTypeNum);
    }
    else if (IsWord(hash, "weaponequipped"))
    {
        criteria.m_Criteria = CheckCriteria::ON_ENTITY_WEAPON;
        expected.push_back(kTypeInt);
    }
    else if (IsWord(hash, "velocity"))
    {
        criteria.m_Criteria = CheckCriteria::ON_ENTITY_VELOCITY;
        expected.push_back(kTypeVector);
    }
    else if (IsWord(hash, "weaponcharged"))
    {
        criteria.m_Criteria = CheckCriteria::ON_ENTITY_WEAPONCHARGED;
        expected.push_back(kTypeInt);
    }
    else if (IsWord(hash, "weaponhasammo"))
    {
        criteria.m_Criteria = CheckCriteria::ON_ENTITY_WEAPONHASAMMO;
        // Two integers are required here, and they land in operands 0 and 1 in the order the
        // script passes them.
        expected.push_back(kTypeInt);
        expected.push_back(kTypeInt);
    }
    else if (IsWord(hash, "mapgoalavailable"))
    {
        criteria.m_Criteria = CheckCriteria::ON_MAPGOAL_AVAILABLE;
        expected.push_back(kTypeMapGoal);
    }
    else
        return false;
    return true;
}

void ReadOperator(uint32_t hash, CheckCriteria& criteria)
{
    // Each operator has a symbol and a word form. A word that is neither leaves the operator
    // unchanged and raises no error.
    if (IsWord(hash, "<") || IsWord(hash, "lessthan"))
        criteria.m_Operator = CheckCriteria::OP_LESSTHAN;
    else if (IsWord(hash, ">") || IsWord(hash, "greaterthan"))
        criteria.m_Operator = CheckCriteria::OP_GREATERTHAN;
    else if (IsWord(hash, "==") || IsWord(hash, "equals"))
        criteria.m_Operator = CheckCriteria::OP_EQUALS;
}

const MapGoalPtr FindMapGoal(const char* name)
{
    // The name must match exactly. Empty list entries are passed over, the first goal of that name
    // wins, and an empty pointer means there is none.
    for (const MapGoalPtr& goal : GoalManager::GetInstance()->GetGoalList())
        if (goal && goal->m_Name == name)
            return goal;
    return MapGoalPtr();
}
} // namespace

void IGame::InitScriptSupport()
{
    LOGBLOCK("InitScriptSupport");
    gmMachine* machine = ScriptManager::GetInstance()->GetMachine();
    LOGINFO("Initializing Game Bindings...");
    // The functions are bound before the constant tables are built, so both are in place when this
    // method returns.
    InitScriptBinds(machine);
    LOGINFO("done.");

    LOGINFO("Registering Script Constants...");
    // Collection stays off until the method ends, because a freshly allocated table is held by
    // nothing but a local pointer until it is stored in the globals.
    DisableGCInScope gcOff(machine);
    // Calling through a member pointer still picks the override where a filler is virtual, so one
    // loop can serve games with tables of their own.
    typedef void (IGame::*Filler)(gmMachine*, gmTableObject*);
    static const struct
    {
        const char* name;
        Filler filler;
    } tables[] = {
        {"TEAM", &IGame::InitScriptTeams},           {"WEAPON", &IGame::InitScriptWeapons},
        {"ITEM", &IGame::InitScriptItems},           {"CLASS", &IGame::InitScriptClasses},
        {"ROLE", &IGame::InitScriptRoles},           {"SKILL", &IGame::InitScriptSkills},
        {"EVENT", &IGame::InitScriptEvents},         {"ENTFLAG", &IGame::InitScriptEntityFlags},
        {"POWERUP", &IGame::InitScriptPowerups},     {"CAT", &IGame::InitScriptCategories},
        {"BTN", &IGame::InitScriptBotButtons},       {"TRACE", &IGame::InitScriptTraceMasks},
        {"VOICE", &IGame::InitVoiceMacros},          {"DEBUG", &IGame::InitDebugFlags},
        {"CONTENT", &IGame::InitScriptContentFlags}, {"SURFACE", &IGame::InitScriptSurfaceFlags},
        {"BB", &IGame::InitScriptBlackboardKeys},    {"BONE", &IGame::InitBoneIds},
        {"BUY", &IGame::InitScriptBuyMenu},
    };
    // Each table is published under its global name before it is filled. A filler therefore works
    // on the table scripts will see, and a new global needs only a new row above.
    for (const auto& entry : tables)
    {
        gmTableObject* table = machine->AllocTableObject();
        machine->GetGlobals()->Set(machine, entry.name, gmVariable(table));
        (this->*entry.filler)(machine, table);
    }
    // Built by hand because the numbers come from the Client enum. The casts turn the enumerators
    // into the int that gmVariable stores.
    gmTableObject* profiles = machine->AllocTableObject();
    profiles->Set(machine, "NONE", gmVariable(static_cast<int>(Client::PROFILE_NONE)));
    profiles->Set(machine, "CLASS", gmVariable(static_cast<int>(Client::PROFILE_CLASS)));
    profiles->Set(machine, "CUSTOM", gmVariable(static_cast<int>(Client::PROFILE_CUSTOM)));
    machine->GetGlobals()->Set(machine, "PROFILE", gmVariable(profiles));
    LOGINFO("done.");
}

void IGame::InitScriptTeams(gmMachine* machine, gmTableObject* table)
{
    // Starting from null and zero means that an enumeration which sets nothing gives an empty
    // table rather than a read through a wild pointer.
    const IntEnum* rows = nullptr;
    int count = 0;
    GetTeamEnumeration(rows, count);
    FillTable(machine, table, rows, count);
}

void IGame::InitScriptWeapons(gmMachine* machine, gmTableObject* table)
{
    const IntEnum* rows = nullptr;
    int count = 0;
    // The values go in as plain weapon ids. The class ids of weapons, which are shifted by a start
    // number, come from InitScriptWeaponClasses.
    GetWeaponEnumeration(rows, count);
    FillTable(machine, table, rows, count);
}

void IGame::GetRoleEnumeration(const IntEnum*& table, int& count)
{
    // The array has static storage, so the caller may keep the pointer and must not free it.
    table = g_GenericRoles;
    count = static_cast<int>(sizeof(g_GenericRoles) / sizeof(g_GenericRoles[0]));
}

void IGame::InitScriptRoles(gmMachine* machine, gmTableObject* table)
{
    const IntEnum* rows = nullptr;
    int count = 0;
    // The rows come through GetRoleEnumeration and not from the array directly, so the script
    // table shows whatever roles that call reports.
    GetRoleEnumeration(rows, count);
    FillTable(machine, table, rows, count);
}

void IGame::InitScriptClasses(gmMachine* machine, gmTableObject* table)
{
    FillTable(machine, table, g_BaseClassMappings);
}

void IGame::InitScriptWeaponClasses(gmMachine* machine, gmTableObject* table, int weaponClassId)
{
    // Remembering the start id is what lets FindClassName and FindWeaponId turn a class id back
    // into a weapon. With a start of 100, weapon 3 gets class id 103, and both lookups subtract or
    // add the same 100.
    m_WeaponClassIdStart = weaponClassId;
    const IntEnum* rows = nullptr;
    int count = 0;
    GetWeaponEnumeration(rows, count);
    // The sum is formed in 64 bits and then held to the int range, so a large start id cannot
    // overflow.
    for (int i = 0; i < count; ++i)
        table->Set(
            machine, rows[i].m_Key,
            gmVariable(Utils::HoldToInt(static_cast<long long>(weaponClassId) + rows[i].m_Value)));
}

void IGame::InitScriptEvents(gmMachine* machine, gmTableObject* table)
{
    FillTable(machine, table, g_Events);
}

void IGame::InitScriptEntityFlags(gmMachine* machine, gmTableObject* table)
{
    FillTable(machine, table, g_EntityFlags);
}

void IGame::InitScriptPowerups(gmMachine* machine, gmTableObject* table)
{
    table->Set(machine, "INVINCIBLE", gmVariable(1));
}

void IGame::InitScriptCategories(gmMachine* machine, gmTableObject* table)
{
    FillTable(machine, table, g_Categories);
}

void IGame::InitScriptBotButtons(gmMachine* machine, gmTableObject* table)
{
    FillTable(machine, table, g_Buttons);
}

void IGame::InitScriptTraceMasks(gmMachine* machine, gmTableObject* table)
{
    FillTable(machine, table, g_TraceMasks);
}

void IGame::InitScriptContentFlags(gmMachine* machine, gmTableObject* table)
{
    FillTable(machine, table, g_Contents);
}

void IGame::InitScriptSurfaceFlags(gmMachine* machine, gmTableObject* table)
{
    FillTable(machine, table, g_Surfaces);
}

void IGame::InitScriptBlackboardKeys(gmMachine* machine, gmTableObject* table)
{
    FillTable(machine, table, g_BlackboardKeys);
}

void IGame::InitDebugFlags(gmMachine* machine, gmTableObject* table)
{
    FillTable(machine, table, g_DebugFlags);
}

void IGame::InitBoneIds(gmMachine* machine, gmTableObject* table)
{
    FillTable(machine, table, g_Bones);
}

const char* IGame::FindClassName(obint32 classId)
{
    // The fixed classes are searched first, so they win if a weapon class id were to coincide with
    // one of them.
    for (const IntEnum& row : g_BaseClassMappings)
        if (row.m_Value == classId)
            return row.m_Key;
    // Zero stands for no weapon classes registered, in which case only the fixed classes can be
    // named.
    if (m_WeaponClassIdStart == 0)
        return nullptr;
    const IntEnum* rows = nullptr;
    int count = 0;
    GetWeaponEnumeration(rows, count);
    // The same sum as in InitScriptWeaponClasses, again in 64 bits. The returned text belongs to
    // the enumeration, and null means the id is unknown.
    for (int i = 0; i < count; ++i)
        if (static_cast<long long>(m_WeaponClassIdStart) + rows[i].m_Value == classId)
            return rows[i].m_Key;
    return nullptr;
}

int IGame::FindWeaponId(obint32 classId)
{
    if (m_WeaponClassIdStart == 0)
        return 0;
    const IntEnum* rows = nullptr;
    int count = 0;
    GetWeaponEnumeration(rows, count);
    // Widened before subtracting, so a strongly negative class id cannot overflow.
    const int64_t id = static_cast<int64_t>(classId) - m_WeaponClassIdStart;
    // Zero is the answer for no weapon. With a start of 100 and 5 rows, class 103 gives 3, while
    // 100 and 105 both give 0.
    return id > 0 && id < count ? static_cast<int>(id) : 0;
}

void IGame::RegisterNavigationFlags(PathPlannerBase* planner)
{
    // The one is widened to 64 bits before the shift, so a position of 31 or more would not
    // overflow an int.
    for (const IntEnum& row : g_NavFlagBits)
        planner->RegisterNavFlag(row.m_Key, static_cast<NavFlags>(obuint64(1) << row.m_Value));
}

void IGame::LoadGoalScripts(bool clearOld)
{
    LOGINFO("Loading Script Goals");
    gmMachine* machine = ScriptManager::GetInstance()->GetMachine();
    // The safe getter yields null when the global is missing or holds something other than a
    // table, and both cases lead to a new table.
    gmTableObject* goals = machine->GetGlobals()->Get(machine, "ScriptGoals").GetTableObjectSafe();
    // The script table and the native list are emptied together, since goals are entered into both
    // below. Clearing only one would leave scripts and bots with different sets of goals.
    if (!goals || clearOld)
    {
        DisableGCInScope gcOff(machine);
        goals = machine->AllocTableObject();
        machine->GetGlobals()->Set(machine, "ScriptGoals", gmVariable(goals));
        g_ScriptGoalList.clear();
    }

    DirectoryList files;
    // The shared folder is searched before the scripts folder. The pattern admits names such as
    // goal_camp.gm and leaves other files there alone.
    FileSystem::FindAllFiles("global_scripts/goals", files, "goal_.*\\.gm");
    FileSystem::FindAllFiles("scripts/goals", files, "goal_.*\\.gm");
    LOGINFO("Loading " << files.size() << " goal scripts from: scripts/goals");

    const char* mod = g_EngineFuncs->GetModName();
    // The null test comes first because strcmp needs a real string; without a name the full set of
    // goals is loaded.
    const bool vkr = mod && strcmp(mod, "vkr2") == 0;
    for (const std::filesystem::path& file : files)
    {
        if (vkr && IsSkippedGoal(file.filename().string()))
            continue;
        // The goal starts without a name. Its script runs with the goal's own script object as
        // this and has to name the goal while it runs.
        ScriptGoalPtr goal = std::make_shared<AiState::ScriptGoal>("");
        gmVariable self(goal->GetScriptObject(machine));
        int threadId = 0;
        const bool ran = ScriptManager::GetInstance()->ExecuteFile(
            filePath("%s", file.string().c_str()), threadId, &self);
        // A hash of zero means the script set no name. The hash is read only after a successful
        // run, and an empty name then sends the file to the error branch.
        const uint32_t nameHash = ran ? goal->GetNameHash() : 0;
        const std::string name = nameHash ? Utils::HashToString(nameHash) : std::string();
        if (ran && !name.empty())
        {
            // Only a goal that ran and named itself is kept. One that failed is released with its
            // last reference, and loading goes on with the next file, so a broken script does not
            // stop the others.
            g_ScriptGoalList.push_back(goal);
            DisableGCInScope gcOff(machine);
            // Stored under the goal's own name, not the file's. A later file that gives the same
            // name takes over this table entry.
            goals->Set(machine, name.c_str(), self);
        }
        else
            LOGINFO("Error Running Goal Script: " << file.string());
    }
}

void IGame::ReloadGoalScripts()
{
    // The order matters: bots first let go of their old goals, then the list is rebuilt, and only
    // then does each bot set up its goals again from the new list. A bot without a state root has
    // no goals to delete.
    for (const ClientPtr& bot : m_ClientList)
        if (bot && bot->GetStateRoot())
            bot->GetStateRoot()->DeleteGoalScripts();
    LoadGoalScripts(true);
    for (const ClientPtr& bot : m_ClientList)
        if (bot)
            bot->InitScriptGoals();
}

// Reads an optional entity, a criteria string and then the operands. For an entity, "not health
// lessthan" and 50, the string is parameter 1, m_Negated becomes true, the keyword selects
// ON_ENTITY_HEALTH, the operator becomes OP_LESSTHAN and operand 0 holds 50 as a float. False
// means errors has the reason, and criteria may then be partly filled.
bool IGame::CreateCriteria(gmThread* thread, CheckCriteria& criteria, StringStr& errors)
{
    // Cleared first, so a criteria object used before carries no subject, negation or operand over
    // into the new one.
    criteria = CheckCriteria();
    int next = 0;
    // An entity in front becomes the subject and moves the string to parameter 1. A null in front
    // is accepted as no criteria at all, so the result is true with the defaults left in place.
    const bool withEntity = thread->ParamType(0) == GM_ENTITY;
    if (withEntity)
    {
        criteria.m_Subject = EntityData(thread->Param(0).m_value.m_enthndl);
        next = 1;
    }
    else if (thread->ParamType(0) == GM_NULL)
        return true;

    if (thread->ParamType(next) != GM_STRING)
    {
        errors << "expecting " << (withEntity ? "string criteria" : "entity") << std::endl;
        return false;
    }
    StringVector words;
    Utils::Tokenize(thread->ParamString(next), " ", words);
    ++next;

    std::vector<CriteriaArgType> expected;
    bool haveKeyword = false;
    for (const std::string& word : words)
    {
        const uint32_t hash = Utils::MakeHash32(word, false);
        // Once the keyword is known, exactly one more word is looked at, as the operator, and the
        // rest of the string is ignored.
        if (haveKeyword)
        {
            ReadOperator(hash, criteria);
            break;
        }
        if (IsWord(hash, "not") || IsWord(hash, "doesnot"))
        {
            // Negation words count only before the keyword. Repeating one does not cancel it: "not
            // not health" is still negated.
            criteria.m_Negated = true;
            continue;
        }
        if (!ReadKeyword(hash, criteria, expected))
        {
            errors << "invalid criteria " << word << std::endl;
            return false;
        }
        haveKeyword = true;
    }

    gmMachine* machine = thread->GetMachine();
    // The index i counts operands while next walks the script parameters from just after the
    // string. Both advance together, and the second bound keeps writes inside m_Operand.
    for (size_t i = 0; i < expected.size() && i < CheckCriteria::MaxOperands; ++i, ++next)
    {
        const CriteriaArgType kind = expected[i];
        const gmVariable& arg = thread->Param(next);
        // Too few parameters end in an error that names the kind still missing, not in a default
        // value.
        if (next >= thread->GetNumParams())
        {
            errors << "expected " << ArgTypeName(kind) << " operand" << std::endl;
            return false;
        }
        bool ok = false;
        switch (kind)
        {
        case kTypeInt:
            ok = arg.IsInt();
            if (ok)
                criteria.m_Operand[i] = IntData(arg.m_value.m_int);
            break;
        case kTypeFloat:
            ok = arg.IsFloat();
            if (ok)
                criteria.m_Operand[i] = FloatData(arg.m_value.m_float);
            break;
        case kTypeNum:
            ok = arg.IsInt() || arg.IsFloat();
            // An int is converted here, so 50 and 50.0 give the same operand and later code meets
            // floats only.
            if (ok)
                criteria.m_Operand[i] = FloatData(arg.GetFloatSafe());
            break;
        case kTypeVector:
            ok = arg.m_type == GM_VEC3;
            if (ok)
            {
                float x = 0.f, y = 0.f, z = 0.f;
                // The three components are fetched by parameter position, which is why next must
                // still point at this operand.
                thread->ParamVector(next, x, y, z);
                criteria.m_Operand[i] = VectorData(x, y, z);
            }
            break;
        case kTypeMapGoal:
            if (arg.m_type == GM_STRING)
            {
                // The name is resolved now, and the criteria keep the goal's serial number rather
                // than the goal itself. A name that matches no goal is an error at once.
                const MapGoalPtr goal = FindMapGoal(arg.GetCStringSafe(""));
                if (!goal)
                {
                    errors << "unknown map goal '" << arg.GetCStringSafe("") << "'" << std::endl;
                    return false;
                }
                criteria.m_Operand[i] = IntData(goal->m_SerialNum);
                ok = true;
            }
            else if (MapGoal* goal = MapGoalOf(machine, arg))
            {
                // a goal object completes the criteria: later operands are not read
                criteria.m_Operand[i] = IntData(goal->m_SerialNum);
                return true;
            }
            break;
        // ReadKeyword asks for neither an entity nor an untyped operand. Should a keyword ever do
        // so, ok stays false and the script gets a type error.
        default:
            break;
        }
        if (!ok)
        {
            errors << "expected " << ArgTypeName(kind) << " got "
                   << machine->GetTypeName(arg.m_type) << std::endl;
            return false;
        }
    }
    return true;
}
