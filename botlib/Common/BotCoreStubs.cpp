// Storage and behaviour of the stand-ins (see BotCoreStubs.h).
#include "BotCoreStubs.h"

#include "BlackBoard.h"
#include "File.h"
#include "FileSystem.h"
#include "Logger.h"

#include "gmCall.h"
#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

NameManager* NameManager::m_Instance = nullptr;

// ---- names --------------------------------------------------------------------------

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
    return m_Names.emplace(name, std::make_shared<NameReference>(name, profile)).second;
}

NameReferencePtr NameManager::FindName(const std::string& name) const
{
    auto it = m_Names.find(name);
    return it != m_Names.end() ? it->second : NameReferencePtr();
}

void NameManager::SetProfileForClass(int playerClass, const std::string& profile)
{
    m_ProfileForClass[playerClass] = profile;
}

NameReferencePtr NameManager::GetName(const std::string& name)
{
    if (!name.empty())
    {
        auto it = m_Names.find(name);
        return it != m_Names.end() ? it->second
                                   : std::make_shared<NameReference>(name, std::string());
    }
    std::vector<NameReferencePtr> unused;
    for (const auto& entry : m_Names)
        if (entry.second.use_count() < 2)
            unused.push_back(entry.second);
    if (unused.empty())
        return NameReferencePtr();
    return unused[static_cast<size_t>(rand()) % unused.size()];
}

std::string NameManager::GetProfileForClass(int playerClass) const
{
    auto it = m_ProfileForClass.find(playerClass);
    return it != m_ProfileForClass.end() ? it->second : std::string();
}
