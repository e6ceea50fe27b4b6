// The goal manager's list, the goals from the game's definitions and from
// waypoints, the navigation goal file and the per-frame update (see
// GoalManager.h).
#include "GoalManager.h"

#include "FileSystem.h"
#include "IGame.h"
#include "IGameManager.h"
#include "Logger.h"
#include "MapGoalDatabase.h"
#include "ScriptTypes.h"
#include "Timer.h"
#include "ValueConversions.h"

#include "NavTypes.h"
#include "Waypoint.h"

#include "gmCall.h"
#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <algorithm>
#include <cstring>

// Holds the list of map goals and fills it from the game's definitions, from waypoint flags and
// from a map's goal script. Load keeps the script's table in m_LoadedMapGoals, so a goal the game
// defines later finds its saved entry by name and takes over those settings. Removing a single
// goal for good therefore clears its entry as well. Goals are shared pointers, and loops that run
// scripts hold their own copy, so a goal outlives its place in the list.
GoalManager* GoalManager::m_Instance = nullptr;

namespace
{
const int GoalFileVersion = 1;

// Reads the instance pointer directly and gives null when there is no script manager; callers then
// leave out their script steps.
gmMachine* ManagerMachine()
{
    return ScriptManager::m_Instance ? ScriptManager::m_Instance->GetMachine() : nullptr;
}

// map names reach file names: a stem may not climb out of the folder
bool IsSafeStem(const std::string& stem)
{
    // Two dots anywhere are refused, so "a..b" fails too.
    return stem.find("..") == std::string::npos;
}

// "name_12" and "name_1" strip to "name"; a three-digit suffix is kept
std::string StripInstance(const std::string& name)
{
    const size_t n = name.size();
    if (n < 3 || !isdigit(static_cast<unsigned char>(name[n - 1])))
        return name;
    if (name[n - 2] == '_')
        return name.substr(0, n - 2);
    // For "name_12" n is 7, both last characters are digits and name[4] is '_', so four characters
    // stay. In "name_123" the character at n - 3 is a digit, and the name comes back whole.
    if (n >= 4 && isdigit(static_cast<unsigned char>(name[n - 2])) && name[n - 3] == '_')
        return name.substr(0, n - 3);
    return name;
}

// the type of a goal entry named without GoalType
std::string TypeFromName(const std::string& name)
{
    const size_t underscore = name.find('_');
    if (underscore == std::string::npos)
        return std::string();
    // This type has an underscore of its own: "ARTILLERY_X_gun" gives the 11 characters
    // "ARTILLERY_X", where the plain rule would stop at "ARTILLERY". A name like "FLAG_red" gives
    // "FLAG", and one that starts with '_' gives an empty type.
    if (underscore == 9 && name.size() >= 12 && name[11] == '_' &&
        name.compare(0, 9, "ARTILLERY") == 0)
        return name.substr(0, 11);
    return name.substr(0, underscore);
}
} // namespace

// Registers itself, which is why GetInstance can drop the result of new.
GoalManager::GoalManager()
{
    m_Instance = this;
}

GoalManager::~GoalManager()
{
    m_LoadedMapGoals = gmGCRoot<gmTableObject>();
    m_MapGoalList.clear();
    m_ActiveGoal.reset();
    m_HighlightedGoal.reset();
    // Clears the pointer only if it still means this object, so a manager made later is not lost.
    if (m_Instance == this)
        m_Instance = nullptr;
}

GoalManager* GoalManager::GetInstance()
{
    if (!m_Instance)
        new GoalManager;
    return m_Instance;
}

void GoalManager::DeleteInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
}

// SwapNames compares goals in pairs, so it has to wait until the engine has been asked for its
// goals.
void GoalManager::InitGameGoals()
{
    g_EngineFuncs->GetGoals();
    SwapNames();
}

void GoalManager::Reset()
{
    m_MapGoalList.clear();
    m_LoadedMapGoals = gmGCRoot<gmTableObject>();
    m_ActiveGoal.reset();
    m_HighlightedGoal.reset();
}

// Unlike Reset, this leaves the active and the highlighted goal in place; the destructor lets go
// of them.
void GoalManager::Shutdown()
{
    m_LoadedMapGoals = gmGCRoot<gmTableObject>();
    m_MapGoalList.clear();
}

// Setting a key to null takes it out of the script table, so a later goal of the same name starts
// without the saved settings. Without a table or machine there is nothing to clear.
void GoalManager::ClearLoadedEntry(const MapGoal& goal)
{
    gmTableObject* loaded = m_LoadedMapGoals.Resolve();
    gmMachine* machine = ManagerMachine();
    if (loaded && machine)
        loaded->Set(machine, goal.GetName().c_str(), gmVariable::s_null);
}

void GoalManager::OnGoalDelete(const MapGoalPtr& goal)
{
    if (goal)
        ClearLoadedEntry(*goal);
}

// ---- adding goals ---------------------------------------------------------------------

void GoalManager::AddGoal(const MapGoalPtr& goal)
{
    if (!goal)
        return;
    // The goal is listed before the script's OnGoalAdded runs, so the hook can already find it.
    // The list is not searched for duplicates: a goal added twice is in it twice.
    m_MapGoalList.push_back(goal);
    gmMachine* machine = ManagerMachine();
    if (!machine)
        return;
    gmFunctionObject* hook =
        machine->GetGlobals()->Get(machine, "OnGoalAdded").GetFunctionObjectSafe();
    if (!hook)
        return;
    gmCall call;
    if (call.BeginFunction(machine, hook, gmVariable::s_null, false, 0))
    {
        call.AddParamUser(goal->GetScriptObject(machine));
        call.End();
    }
}

// Makes a goal from a definition: type, typed properties, name, then either the saved entry or a
// fresh init. Null comes back only for a missing or unknown type. A goal that fails to load or
// init is still returned though it is not in the list, so a non-null result does not prove it was
// added.
MapGoalPtr GoalManager::AddGoal(const MapGoalDef& goaldef)
{
    // Works on a copy, since OldType and Version may be added to the properties.
    MapGoalDef def = goaldef;
    obUserData value;
    if (!def.Props.GetKeyVal("Type", value) || value.m_DataType != obUserData::dtString ||
        !value.udata.m_String)
        return MapGoalPtr();
    std::string type = value.udata.m_String;

    MapGoalPtr goal = g_MapGoalDatabase.GetNewMapGoal(type);
    gmMachine* machine = ManagerMachine();
    // An unknown type gets one more chance: the script function receives it in lower case and may
    // answer with a replacement. The first name is kept as OldType, so the goal's own init can
    // still see it.
    if (!goal && machine)
    {
        gmCall call;
        if (call.BeginGlobalFunction(machine, "GetMapGoalUpgradeType"))
        {
            const std::string lowered = Utils::StringToLower(type);
            call.AddParamString(lowered.c_str());
            call.End();
            const char* upgraded = nullptr;
            if (call.GetReturnedString(upgraded) && upgraded)
            {
                def.Props.SetString("OldType", type.c_str());
                type = upgraded;
                goal = g_MapGoalDatabase.GetNewMapGoal(type);
            }
        }
    }

    obUserData tag;
    const char* tagName = def.Props.GetKeyVal("TagName", tag) &&
                                  tag.m_DataType == obUserData::dtString && tag.udata.m_String
                              ? tag.udata.m_String
                              : nullptr;
    if (!goal)
    {
        LOGINFO("Unknown Goal Type: " << PrintableText(type.c_str())
                                      << ", tag: " << PrintableText(tagName ? tagName : "noname"));
        return MapGoalPtr();
    }

    obUserData team;
    // 0x1E sets bits 1 to 4. A Team of 0 counts as not given and gets this default too, so a
    // definition cannot ask for no team at all.
    const int teamBits = def.Props.GetKeyVal("Team", team) &&
                                 team.m_DataType == obUserData::dtInt && team.udata.m_Int
                             ? team.udata.m_Int
                             : 0x1E;
    goal->m_AvailableTeams = goal->m_AvailableTeamsInit = BitFlag32(teamBits);

    if (tagName && *tagName)
        goal->m_TagName = tagName;
    // Each property counts only when its stored kind fits exactly. A Radius given as an int is not
    // read here and reaches the goal only through the props table below.
    obUserData data;
    if (def.Props.GetKeyVal("Entity", data) && data.m_DataType == obUserData::dtEntity)
        goal->m_Entity.FromInt(data.udata.m_Entity);
    if (def.Props.GetKeyVal("Position", data) && data.m_DataType == obUserData::dtVector)
        goal->m_Position =
            Vector3f(data.udata.m_Vector[0], data.udata.m_Vector[1], data.udata.m_Vector[2]);
    if (def.Props.GetKeyVal("Facing", data) && data.m_DataType == obUserData::dtVector)
        goal->SetFacing(
            Vector3f(data.udata.m_Vector[0], data.udata.m_Vector[1], data.udata.m_Vector[2]));
    if (def.Props.GetKeyVal("MinRadius", data) && data.m_DataType == obUserData::dtFloat)
        goal->m_MinRadius = data.udata.m_Float;
    if (def.Props.GetKeyVal("Radius", data) && data.m_DataType == obUserData::dtFloat)
        goal->m_Radius = data.udata.m_Float;
    if (def.Props.GetKeyVal("InterfaceGoal", data) && data.m_DataType == obUserData::dtInt)
        goal->m_InterfaceGoal = data.udata.m_Int != 0;
    const bool isNew = def.Props.GetKeyVal("NewGoal", data) &&
                       data.m_DataType == obUserData::dtInt && data.udata.m_Int != 0;
    // A new goal starts disabled but drawn.
    if (isNew)
    {
        goal->m_Disabled = true;
        goal->m_RenderGoal = true;
    }
    if (!def.Props.GetKeyVal("Version", data))
        def.Props.SetInt("Version", 0);

    // The name has to be made before the lookup below, because saved entries are found by name.
    goal->InternalInitEntityState();
    goal->GenerateName(0, false);

    // Without a machine there is no props table to init from, so the goal is listed as it stands.
    if (!machine)
    {
        AddGoal(goal);
        return goal;
    }
    // Nothing holds the new props table yet, so a collection during the next steps could free it.
    DisableGCInScope gcOff(machine);
    gmTableObject* props = machine->AllocTableObject();
    for (int i = 0; i < KeyVals::MaxArgs; ++i)
        if (def.Props.GetKey(i)[0])
            props->Set(machine, def.Props.GetKey(i),
                       Utils::UserDataToGmVar(machine, def.Props.GetValue(i)));

    gmTableObject* loaded = m_LoadedMapGoals.Resolve();
    gmTableObject* saved =
        loaded ? loaded->Get(machine, goal->GetName().c_str()).GetTableObjectSafe() : nullptr;
    if (saved)
    {
        // saved settings win over the game's
        saved->CopyTo(machine, props);
        ErrorObj err;
        if (goal->LoadFromTable(machine, props, err))
            AddGoal(goal);
        else
            err.PrintToConsole();
        return goal;
    }
    if (goal->InternalInit(machine, props, isNew))
        AddGoal(goal);
    else
        LOGINFO("Goal Unable to Init: " << goal->GetGoalType()
                                        << ", tag: " << PrintableText(goal->GetTagName().c_str()));
    return goal;
}

// Completes the caller's definitions in place with the waypoint's data and adds a goal for each.
// The caller has set only the Type.
void GoalManager::RegisterWaypointGoals(Waypoint* wp, MapGoalDef* defs, int count)
{
    if (!wp || !defs)
        return;
    for (int i = 0; i < count; ++i)
    {
        MapGoalDef& def = defs[i];
        if (!wp->GetName().empty())
            def.Props.SetString("TagName", wp->GetName().c_str());
        else
            def.Props.SetString("TagName", va("%d", static_cast<int>(wp->GetUID())));
        // Moves the low four flags up to bits 1 to 4, the layout AddGoal uses: 5 (bits 0 and 2)
        // becomes 10 (bits 1 and 3). With none of the four set the value is 0, which AddGoal turns
        // into its default.
        if (wp->IsFlagOn(F_NAV_TEAMONLY))
            def.Props.SetInt("Team", static_cast<int>((wp->GetNavigationFlags() & 0xf) << 1));
        def.Props.SetInt("Version", 0);
        obUserData vector;
        vector.m_DataType = obUserData::dtVector;
        const Vector3f& position = wp->GetPosition();
        vector.udata.m_Vector[0] = position.X();
        vector.udata.m_Vector[1] = position.Y();
        vector.udata.m_Vector[2] = position.Z();
        def.Props.SetKeyVal("Position", vector);
        const Vector3f& facing = wp->GetFacing();
        vector.udata.m_Vector[0] = facing.X();
        vector.udata.m_Vector[1] = facing.Y();
        vector.udata.m_Vector[2] = facing.Z();
        def.Props.SetKeyVal("Facing", vector);
        obUserData radius;
        // Must be a float, as AddGoal passes over a Radius of another kind.
        radius.m_DataType = obUserData::dtFloat;
        radius.udata.m_Float = wp->GetRadius();
        def.Props.SetKeyVal("Radius", radius);
        def.Props.SetInt("NavigationUID", static_cast<int>(wp->GetUID()));
        // The waypoint's own properties go in as strings, so AddGoal's checks for numbers and
        // vectors do not pick them up; they travel on in the props table.
        for (const auto& property : wp->GetPropertyMap().GetProperties())
            def.Props.SetString(property.first.c_str(), property.second.c_str());
        AddGoal(def);
    }
}

// One waypoint can yield several goals, one per set flag that is not in used. With health and ammo
// set and health in used, only an "ammo" goal is made.
void GoalManager::CheckWaypointForGoal(Waypoint* wp, BitFlag64 used)
{
    static const struct
    {
        NavFlags flag;
        const char* type;
    } s_WaypointGoals[] = {{F_NAV_HEALTH, "health"}, {F_NAV_ARMOR, "armor"},
                           {F_NAV_AMMO, "ammo"},     {F_NAV_ATTACK, "attack"},
                           {F_NAV_DEFEND, "defend"}, {F_NAV_SNIPE, "snipe"},
                           {F_NAV_ROUTEPT, "route"}};
    if (!wp)
        return;
    // There is one definition per table row, so count cannot run past the array.
    MapGoalDef defs[sizeof(s_WaypointGoals) / sizeof(s_WaypointGoals[0])];
    int count = 0;
    for (const auto& spot : s_WaypointGoals)
    {
        if (!wp->IsFlagOn(spot.flag) ||
            (static_cast<NavFlags>(used.m_Flags) & spot.flag) == spot.flag)
            continue;
        defs[count].Props.SetString("Type", spot.type);
        ++count;
    }
    RegisterWaypointGoals(wp, defs, count);
}

// Looks for two goals of one type and stem where each stands at the other's m_InterfacePosition,
// and swaps their entities. Goals with a dynamic position, or not from the game, are left out.
void GoalManager::SwapNames()
{
    std::vector<MapGoal*> candidates;
    for (const MapGoalPtr& goal : m_MapGoalList)
    {
        if (!goal->m_InterfaceGoal || goal->m_DynamicPosition)
            continue;
        // A zero position counts as not set and cannot be compared.
        if (goal->m_InterfacePosition == Vector3f::ZERO)
            continue;
        // The limit is on the squared distance, so goals within about 4.5 units of their place are
        // left alone. The pair test below uses 10, about 3.2 units.
        if ((goal->m_Position - goal->m_InterfacePosition).SquaredLength() <= 20.f)
            continue;
        candidates.push_back(goal.get());
    }
    // With a always below b, each pair is looked at once.
    for (size_t b = 1; b < candidates.size(); ++b)
    {
        MapGoal* goalB = candidates[b];
        for (size_t a = 0; a < b; ++a)
        {
            MapGoal* goalA = candidates[a];
            if (goalA->GetGoalTypeHash() != goalB->GetGoalTypeHash())
                continue;
            // A quick test ahead of the string work. An instance suffix has at most three
            // characters, so "flag" and "flag_12" differ by 3 and no pair with one stem is lost.
            // The casts keep the difference signed.
            const long lengthDiff = static_cast<long>(goalA->GetName().size()) -
                                    static_cast<long>(goalB->GetName().size());
            if (lengthDiff > 3 || lengthDiff < -3)
                continue;
            if (StripInstance(goalA->GetName()) != StripInstance(goalB->GetName()))
                continue;
            if ((goalB->m_Position - goalA->m_InterfacePosition).SquaredLength() < 10.f &&
                (goalA->m_Position - goalB->m_InterfacePosition).SquaredLength() < 10.f)
            {
                MapGoal::SwapEntities(goalA, goalB);
                // One swap settles goalB, so the other candidates before it are not tried.
                break;
            }
        }
    }
}

// ---- per frame and removal -------------------------------------------------------------

void GoalManager::Update()
{
    // The index moves on only when the goal stays. Goals added by a script go to the end and are
    // updated in the same pass.
    for (size_t i = 0; i < m_MapGoalList.size();)
    {
        // the list entry keeps the goal alive while its script runs
        MapGoalPtr goal = m_MapGoalList[i];
        // The mark is read before the goal's update, so a goal that marks itself while updating
        // stays listed until the next frame.
        if (!goal->GetDeleteMe())
        {
            goal->Update();
            ++i;
            continue;
        }
        ClearLoadedEntry(*goal);
        // Others may still hold the goal, so it is closed to all teams and no longer drawn before
        // it leaves the list.
        goal->m_AvailableTeams.ClearAll();
        goal->m_RenderGoal = false;
        m_MapGoalList.erase(m_MapGoalList.begin() + static_cast<long>(i));
    }
}

// Several goals may share an entity, so the whole list is walked. What happens to a match depends
// on m_RemoveWithEntity.
void GoalManager::RemoveGoalByEntity(GameEntity entity)
{
    for (size_t i = 0; i < m_MapGoalList.size();)
    {
        MapGoalPtr goal = m_MapGoalList[i];
        if (goal->GetEntity() != entity)
        {
            ++i;
            continue;
        }
        goal->m_AvailableTeams.ClearAll();
        // This goal outlives its entity: it stays listed, disabled and without an entity, and
        // keeps its saved entry.
        if (!goal->m_RemoveWithEntity)
        {
            goal->SetDisabled(true);
            goal->m_Entity.Reset();
            ++i;
            continue;
        }
        ClearLoadedEntry(*goal);
        // Tells anyone still holding the pointer that the goal is gone.
        goal->SetDeleteMe(true);
        m_MapGoalList.erase(m_MapGoalList.begin() + static_cast<long>(i));
    }
}

void GoalManager::RemoveGoalByName(const char* goalname)
{
    if (!goalname)
        return;
    for (size_t i = 0; i < m_MapGoalList.size();)
    {
        if (m_MapGoalList[i]->GetName() != goalname)
        {
            ++i;
            continue;
        }
        // Has to come before the erase, which may free the goal whose name is needed here.
        ClearLoadedEntry(*m_MapGoalList[i]);
        m_MapGoalList.erase(m_MapGoalList.begin() + static_cast<long>(i));
    }
}

void GoalManager::RemoveGoalsByType(const char* type)
{
    if (!type)
        return;
    for (size_t i = 0; i < m_MapGoalList.size();)
    {
        if (m_MapGoalList[i]->m_GoalType != type)
        {
            ++i;
            continue;
        }
        ClearLoadedEntry(*m_MapGoalList[i]);
        m_MapGoalList[i]->m_AvailableTeams.ClearAll();
        m_MapGoalList.erase(m_MapGoalList.begin() + static_cast<long>(i));
    }
}

// Every goal on the old entity moves to the new one, for instance when the game replaces an entity
// under a goal.
void GoalManager::UpdateGoalEntity(GameEntity oldent, GameEntity newent)
{
    for (const MapGoalPtr& goal : m_MapGoalList)
    {
        if (goal->GetEntity() != oldent)
            continue;
        goal->SetEntity(newent);
        LOGINFO("Goal Update: " << PrintableText(goal->GetName().c_str()));
    }
}

// Needs the exact name and returns the first match, or null.
MapGoalPtr GoalManager::GetGoal(const std::string& name) const
{
    for (const MapGoalPtr& goal : m_MapGoalList)
        if (goal->GetName() == name)
            return goal;
    return MapGoalPtr();
}

MapGoalPtr GoalManager::GetGoal(int serialNum) const
{
    for (const MapGoalPtr& goal : m_MapGoalList)
        if (goal->GetSerialNum() == serialNum)
            return goal;
    return MapGoalPtr();
}

// ---- walking goals by name pattern ---------------------------------------------------------

int GoalManager::Iterate(const char* expression, const std::function<void(MapGoal*)>& action)
{
    // An empty or null expression takes every goal. The disabled and delete marks are read just
    // before each action, so a goal marked by an earlier action is skipped, but one merely taken
    // out of the list is still visited. The result is the number of actions run.
    int count = 0;
    // a copy: an action may add or remove goals
    const std::vector<MapGoalPtr> goals = m_MapGoalList;
    for (const MapGoalPtr& goal : goals)
    {
        if (goal->GetDisabled() || goal->GetDeleteMe())
            continue;
        if (expression && *expression && !Utils::RegexMatch(expression, goal->GetName().c_str()))
            continue;
        action(goal.get());
        ++count;
    }
    return count;
}

// Accepts a pattern or a table of patterns, nested to any depth, and returns the number of actions
// run, or -1 for a value of another kind. A goal that fits two patterns is visited and counted
// twice.
int GoalManager::Iterate(gmThread* thread, const gmVariable& expression, const char* functionName,
                         bool ignoreErrors, const std::function<void(MapGoal*)>& action)
{
    gmMachine* machine = thread->GetMachine();
    if (expression.IsString())
    {
        const char* text = expression.GetCStringSafe("");
        const int count = Iterate(text, action);
        if (count == 0 && !ignoreErrors)
        {
            // No match is only reported as a debug message; the count stays 0 and the script runs
            // on.
            MapDebugPrint(thread,
                          va("%s: goal query for %s has no results", functionName, text).c_str());
        }
        return count;
    }
    if (gmTableObject* table = expression.GetTableObjectSafe())
    {
        int total = 0;
        gmTableIterator it;
        for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
        {
            const int count = Iterate(thread, node->GetValue(), functionName, ignoreErrors, action);
            // An error ends the walk at once and drops the total, but actions for earlier entries
            // have already run: {"a", 5} handles "a" and then returns -1.
            if (count < 0)
                return count;
            total += count;
        }
        return total;
    }
    machine->GetLog().LogEntry("expecting goal expression or table of goal expressions, got %s",
                               machine->GetTypeName(expression.m_type));
    return -1;
}

// ---- the navigation goal file ---------------------------------------------------------------

bool GoalManager::Load(const std::string& map, ErrorObj& err)
{
    // Runs the map's goal script, takes the table it leaves in the global _MG and reloads, creates
    // or defers a goal for each entry. True means that the script ran and that any table had the
    // right version; entries that fail are only counted and reported.
    Timer timer;
    m_NavDir.clear();

    std::string stem = map;
    const char* current = g_EngineFuncs->GetMapName();
    IGame* game = CurrentGameObject();
    // Only the running map asks the game for its stem; another map uses its own name.
    if (current && map == current && game)
        stem = game->GetGoalScriptStem(false);
    if (stem.empty())
    {
        // Drops the former table, so goals defined later do not pick up settings from an earlier
        // load.
        m_LoadedMapGoals = gmGCRoot<gmTableObject>();
        err.AddError("Incomplete gametype navigation pair; goals not loaded.");
        return false;
    }

    gmMachine* machine = ManagerMachine();
    int loaded = 0, deferred = 0, failed = 0;
    bool result = false;
    if (!IsSafeStem(stem))
    {
        err.AddError("Refused goal file name: %s", PrintableText(stem.c_str()).c_str());
    }
    else if (machine)
    {
        DisableGCInScope gcOff(machine);
        gmTableObject* globals = machine->GetGlobals();
        // Cleared first, so a script that sets no _MG is not credited with an old table.
        globals->Set(machine, "_MG", gmVariable::s_null);
        const filePath file("nav/%s_goals.gm", stem.c_str());
        int threadId = 0;
        // The goal list is touched only after the script has run; a file that fails leaves the
        // goals as they were.
        if (ScriptManager::GetInstance()->ExecuteFile(file, threadId))
        {
            const std::string realDir = FileSystem::GetRealDir(file.c_str());
            // Keeps the path from this folder on and makes the separator right after it a slash:
            // "incomplete_navs\abc" becomes "incomplete_navs/abc".
            const size_t at = realDir.find("incomplete_navs");
            if (at != std::string::npos)
            {
                m_NavDir = realDir.substr(at);
                const size_t after = strlen("incomplete_navs");
                if (m_NavDir.size() > after && m_NavDir[after] == '\\')
                    m_NavDir[after] = '/';
            }

            // Goals from the game stay and are reloaded in place below. The others are dropped
            // here, to be made anew if the file still has them.
            m_MapGoalList.erase(std::remove_if(m_MapGoalList.begin(), m_MapGoalList.end(),
                                               [](const MapGoalPtr& goal)
                                               { return !goal->m_InterfaceGoal; }),
                                m_MapGoalList.end());

            gmTableObject* goals = globals->Get(machine, "_MG").GetTableObjectSafe();
            result = true;
            if (goals)
            {
                // Rooted so the entries outlive this call; AddGoal looks them up when the game
                // defines a goal.
                m_LoadedMapGoals.Set(goals, machine);
                const gmVariable version = goals->Get(machine, "Version");
                if (!version.IsInt() || version.GetInt() != GoalFileVersion)
                {
                    if (version.IsInt())
                        g_EngineFuncs->PrintError(
                            va("Map Goals Script got version %d, expecting: Version = %d",
                               version.GetInt(), GoalFileVersion));
                    else
                        g_EngineFuncs->PrintError(
                            va("Map Goals Script couldn't find Version field, expecting: "
                               "Version = %d",
                               GoalFileVersion));
                    // A table of another version must not be merged into later goals either.
                    m_LoadedMapGoals = gmGCRoot<gmTableObject>();
                    result = false;
                }
                else
                {
                    // Removed so that the table holds goal entries only.
                    goals->Set(machine, "Version", gmVariable::s_null);
                    gmTableIterator it;
                    for (gmTableNode* node = goals->GetFirst(it); node; node = goals->GetNext(it))
                    {
                        gmTableObject* entry = node->GetValue().GetTableObjectSafe();
                        if (!entry)
                            continue;
                        gmVariable nameVar = entry->Get(machine, "Name");
                        // An entry without a Name takes its key, and the name is written back so
                        // that LoadFromTable sees it. If the key is not a string either, the entry
                        // is skipped below.
                        if (nameVar.IsNull())
                        {
                            nameVar = node->GetKey();
                            entry->Set(machine, "Name", nameVar);
                        }
                        const char* name = nameVar.GetCStringSafe(nullptr);
                        if (!name || !*name)
                            continue;
                        std::string type = entry->Get(machine, "GoalType").GetCStringSafe("");
                        if (type.empty())
                            type = TypeFromName(name);
                        if (type.empty())
                            continue;

                        // Either a goal from the game or one made by an earlier entry of the same
                        // name. It is updated in place, so pointers to it stay good.
                        if (MapGoalPtr existing = GetGoal(name))
                        {
                            if (existing->LoadFromTable(machine, entry, err))
                                ++loaded;
                            else
                            {
                                err.AddError("Problem reloading goal : %s",
                                             PrintableText(name).c_str());
                                ++failed;
                            }
                            continue;
                        }
                        MapGoalPtr goal = g_MapGoalDatabase.GetNewMapGoal(type);
                        if (!goal)
                        {
                            err.AddError("Unknown Goal Type : %s",
                                         PrintableText(type.c_str()).c_str());
                            ++failed;
                            continue;
                        }
                        if (!goal->LoadFromTable(machine, entry, err))
                        {
                            ++failed;
                            continue;
                        }
                        if (goal->m_CreateOnLoad)
                        {
                            // Comes before AddGoal, whose script hook may look at the goal's
                            // entity state.
                            goal->InternalInitEntityState();
                            AddGoal(goal);
                            ++loaded;
                        }
                        else
                            ++deferred;
                    }
                }
            }
        }
        // m_LoadedMapGoals is now the holder of the table, so the global can go.
        globals->Set(machine, "_MG", gmVariable::s_null);
    }
    // The collector was held off while the script ran; that scope has ended, and a full collection
    // now frees what the load left behind.
    if (machine)
        machine->CollectGarbage(true);
    if (failed)
        err.AddError("%d Goals could not load", failed);
    err.AddInfo("%d Goals Loaded, %d Goals Deferred. elapsed time: %.2f seconds", loaded, deferred,
                timer.GetElapsedSeconds());
    return result;
}
