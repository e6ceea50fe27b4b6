/*
 * Hands out bot names and looks up the profile that goes with a name or a player class. Names live
 * in a map of shared references, and the reference count doubles as the in-use mark: whoever keeps
 * the pointer from GetName occupies that name until letting go. The single instance is created on
 * first use and can be created anew after DeleteInstance.
 */
#include "NameManager.h"

#include "IGame.h"
#include "IGameManager.h"
#include "Logger.h"
#include "ScriptManager.h"
#include "Utils.h"

#include <vector>

NameManager* NameManager::m_Instance = nullptr;

NameManager* NameManager::GetInstance()
{
    if (!m_Instance)
        m_Instance = new NameManager;
    return m_Instance;
}

void NameManager::DeleteInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
}

bool NameManager::AddName(const std::string& name, const std::string& profile)
{
    // emplace leaves an existing entry alone, and second tells whether the name was new.
    return m_NamesMap.emplace(name, std::make_shared<NameReference>(name, profile)).second;
}

void NameManager::DeleteName(const std::string& name)
{
    m_NamesMap.erase(name);
}

NameReferencePtr NameManager::FindName(const std::string& name) const
{
    const auto it = m_NamesMap.find(name);
    return it != m_NamesMap.end() ? it->second : NameReferencePtr();
}

NameReferencePtr NameManager::GetName(const std::string& wanted)
{
    if (!wanted.empty())
    {
        if (NameReferencePtr registered = FindName(wanted))
            return registered;
        // This reference is not added to the map, so two requests for the same unregistered name
        // get separate objects.
        return std::make_shared<NameReference>(wanted, std::string());
    }
    // a name is free while only the registry holds its reference
    std::vector<std::string> free;
    for (const auto& entry : m_NamesMap)
        if (entry.second.use_count() < 2)
            free.push_back(entry.first);
    if (free.empty())
        return NameReferencePtr();
    Utils::RandomShuffle(free.begin(), free.end());
    // The recursive call finds the name in the map and returns the shared reference, which marks
    // it as taken.
    return GetName(free.front());
}

std::string NameManager::GetProfileForName(const std::string& name) const
{
    const NameReferencePtr reference = FindName(name);
    return reference ? reference->m_ProfileName : std::string();
}

void NameManager::SetProfileForClass(int playerClass, const std::string& profile)
{
    m_ProfileMap.emplace(playerClass, profile);
    IGameManager* manager = IGameManager::m_Instance;
    IGame* game = manager ? manager->GetGame() : nullptr;
    const char* className = game ? game->FindClassName(playerClass) : nullptr;
    LOGINFO("Class " << PrintableText(className ? className : "unknown") << " : using profile "
                     << PrintableText(profile.c_str()));
}

std::string NameManager::GetProfileForClass(int playerClass) const
{
    const auto it = m_ProfileMap.find(playerClass);
    return it != m_ProfileMap.end() ? it->second : std::string();
}
