// The goal-type database (see MapGoalDatabase.h).
#include "MapGoalDatabase.h"

#include "FileSystem.h"
#include "Logger.h"

// Loads goal-type scripts into a table of template goals and hands out copies of them. Script
// files and types created from script both enter through RegisterMapGoal, which stores a goal
// under the hash of its name and refuses a key that is taken. GetNewMapGoal hashes the wanted
// type, looks up its template and copies that into a fresh goal.
MapGoalDatabase g_MapGoalDatabase;

void MapGoalDatabase::LoadMapGoalDefinitions(bool clear)
{
    // Without the clear, types registered earlier keep their old templates, because registration
    // refuses a key in use.
    if (clear)
        m_MapGoalMap.clear();
    DirectoryList files;
    FileSystem::FindAllFiles("scripts/mapgoals", files, "mapgoal_.*\\.gm");
    LOGINFO("Loading " << files.size()
                       << " MapGoals from: global_scripts/mapgoals & scripts/mapgoals");
    for (const std::filesystem::path& file : files)
    {
        MapGoalPtr goal = std::make_shared<MapGoal>("");
        goal->SetSmartPtr(goal);
        if (goal->LoadFromFile(filePath("%s", file.generic_string().c_str())) &&
            !goal->m_GoalType.empty())
        {
            // the name may have been set by the script: hash it now
            goal->m_GoalTypeHash = Utils::MakeHash32(goal->m_GoalType);
            RegisterMapGoal(goal->m_GoalType, goal);
        }
    }
}

bool MapGoalDatabase::RegisterMapGoal(const std::string& name, const MapGoalPtr& goal)
{
    const uint32_t key = Utils::MakeHash32(name);
    // The hash alone is the key, so two different names with the same hash also count as
    // duplicates.
    if (m_MapGoalMap.count(key))
    {
        Utils::OutputDebug(kError, "Duplicate MapGoal Id: %s", name.c_str());
        return false;
    }
    m_MapGoalMap[key] = goal;
    return true;
}

MapGoalPtr MapGoalDatabase::GetNewMapGoal(const std::string& type)
{
    auto it = m_MapGoalMap.find(Utils::MakeHash32(type, false));
    if (it == m_MapGoalMap.end())
        return MapGoalPtr();
    MapGoalPtr goal = std::make_shared<MapGoal>(type.c_str());
    goal->CopyFrom(it->second.get());
    goal->SetSmartPtr(goal);
    return goal;
}

gmUserObject* MapGoalDatabase::CreateMapGoalType(const std::string& name)
{
    gmMachine* machine = ScriptManager::GetInstance()->GetMachine();
    MapGoalPtr goal = std::make_shared<MapGoal>(name.c_str());
    goal->SetSmartPtr(goal);
    gmUserObject* object = goal->GetScriptObject(machine);
    RegisterMapGoal(name, goal);
    // a goal not kept leaves its object without goal when it goes here
    return object;
}
