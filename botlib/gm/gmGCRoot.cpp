// Rooted references (see gmGCRoot.h).
#include "gmGCRoot.h"

gmGCRootManager* gmGCRootManager::s_staticInstance = nullptr;

// Runs when the last handle lets go. If m_object is still set, the object first leaves the
// native-owned set and the map; after DestroyMachine it is null, and the holder only goes back to
// the free list.
void gmgcrHolder::DeleteThis()
{
    gmGCRootManager* manager = gmGCRootManager::Get();
    if (m_object)
    {
        manager->RemoveObject(m_object, m_machine);
    }
    m_object = nullptr;
    m_machine = nullptr;
    manager->FreeHolder(this);
}

void gmGCRootManager::Init()
{
    if (s_staticInstance == nullptr)
    {
        s_staticInstance = new gmGCRootManager();
    }
}

void gmGCRootManager::Destroy()
{
    delete s_staticInstance;
    s_staticInstance = nullptr;
}

gmGCRootManager* gmGCRootManager::Get()
{
    Init();
    return s_staticInstance;
}

gmGCRootManager::gmGCRootManager() {}

gmGCRootManager::~gmGCRootManager()
{
    // Must come before the chunks are deleted, because DestroyMachine writes to the holders inside
    // them.
    DestroyAllMachines();
    for (gmgcrHolder* chunk : m_chunks)
    {
        delete[] chunk;
    }
}

gmgcrHolder* gmGCRootManager::AllocHolder()
{
    if (m_freeHolders.empty())
    {
        gmgcrHolder* chunk = new gmgcrHolder[HOLDERS_PER_CHUNK];
        m_chunks.push_back(chunk);
        // Pushed from index 63 down to 0, so that pop_back hands out chunk[0] first.
        for (int i = HOLDERS_PER_CHUNK - 1; i >= 0; --i)
        {
            m_freeHolders.push_back(&chunk[i]);
        }
    }
    gmgcrHolder* holder = m_freeHolders.back();
    m_freeHolders.pop_back();
    *holder = gmgcrHolder();
    return holder;
}

void gmGCRootManager::FreeHolder(gmgcrHolder* a_holder)
{
    if (a_holder)
    {
        a_holder->m_object = nullptr;
        a_holder->m_machine = nullptr;
        m_freeHolders.push_back(a_holder);
    }
}

// Adds an empty entry for a machine not seen before. The result points into a vector, so it is
// valid only until an entry is added or erased.
gmGCRootManager::MachineHolders& gmGCRootManager::FindOrAddMachine(gmMachine* a_machine)
{
    for (MachineHolders& entry : m_machineHolderSet)
    {
        if (entry.m_machine == a_machine)
        {
            return entry;
        }
    }
    m_machineHolderSet.push_back(MachineHolders{a_machine, {}});
    return m_machineHolderSet.back();
}

// A new holder comes back with a count of zero, and the caller takes the first reference, as
// gmGCRoot::Set does. A second call for the same object finds that holder and does not add the
// object to the machine again.
gmgcrHolder* gmGCRootManager::FindOrAdd(gmObject* a_object, gmMachine* a_machine)
{
    if (a_object == nullptr || a_machine == nullptr)
    {
        return nullptr;
    }
    MachineHolders& entry = FindOrAddMachine(a_machine);
    auto found = entry.m_mapPtrToHolder.find(a_object);
    if (found != entry.m_mapPtrToHolder.end())
    {
        return found->second;
    }
    gmgcrHolder* holder = AllocHolder();
    holder->m_object = a_object;
    holder->m_machine = a_machine;
    entry.m_mapPtrToHolder[a_object] = holder;
    a_machine->AddCPPOwnedGMObject(a_object);
    return holder;
}

void gmGCRootManager::RemoveObject(gmObject* a_object, gmMachine* a_machine)
{
    if (a_object == nullptr || a_machine == nullptr)
    {
        return;
    }
    a_machine->RemoveCPPOwnedGMObject(a_object);
    FindOrAddMachine(a_machine).m_mapPtrToHolder.erase(a_object);
}

// Holders are emptied but not freed, because handles may still point at them; the last release
// then returns each one through DeleteThis. A machine without an entry changes nothing.
void gmGCRootManager::DestroyMachine(gmMachine* a_machine)
{
    for (size_t i = 0; i < m_machineHolderSet.size(); ++i)
    {
        if (m_machineHolderSet[i].m_machine != a_machine)
        {
            continue;
        }
        std::map<gmObject*, gmgcrHolder*> holders;
        holders.swap(m_machineHolderSet[i].m_mapPtrToHolder);
        for (auto& pair : holders)
        {
            a_machine->RemoveCPPOwnedGMObject(pair.first);
            pair.second->m_object = nullptr;
            pair.second->m_machine = nullptr;
        }
        m_machineHolderSet.erase(m_machineHolderSet.begin() + (long)i);
        return;
    }
}

void gmGCRootManager::DestroyAllMachines()
{
    while (!m_machineHolderSet.empty())
    {
        // Each call erases the entry of the machine it is given, which is what ends the loop.
        DestroyMachine(m_machineHolderSet.back().m_machine);
    }
}
