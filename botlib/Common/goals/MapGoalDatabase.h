// The goal types: one template goal per type, filled by the goal-type scripts
// of "scripts/mapgoals" and keyed by the hash of the type name (case does not
// matter). New goals start as copies of their type.
#pragma once

#include "MapGoal.h"

#include <cstdint>
#include <map>
#include <string>

class MapGoalDatabase
{
  public:
    void LoadMapGoalDefinitions(bool clear);
    // false when the name was registered already (the first type stays)
    bool RegisterMapGoal(const std::string& name, const MapGoalPtr& goal);
    // a new goal of the type, or an empty pointer for an unknown type
    MapGoalPtr GetNewMapGoal(const std::string& type);
    // a type made by a script; its script object (without goal when the name is taken)
    gmUserObject* CreateMapGoalType(const std::string& name);
    void Unload() { m_MapGoalMap.clear(); }
    int GetNumTypes() const { return static_cast<int>(m_MapGoalMap.size()); }

  private:
    std::map<uint32_t, MapGoalPtr> m_MapGoalMap;
};
extern MapGoalDatabase g_MapGoalDatabase;
