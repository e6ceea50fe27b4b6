// Rooted references: a reference-counted handle that keeps a script object alive while
// native code holds it. All handles on one object share one holder; while a holder exists the
// object is in its machine's native-owned set, which the collector scans as a root. After the
// machine is destroyed (DestroyMachine) the handles resolve to null.
#ifndef GMGCROOT_H
#define GMGCROOT_H

#include "gmMachine.h"

#include <map>
#include <vector>

class gmgcrRefCount
{
  public:
    gmgcrRefCount() : m_referenceCount(0) {}
    virtual ~gmgcrRefCount() {}
    virtual void DeleteThis() = 0;

    void AddReference() { ++m_referenceCount; }
    void ReleaseReference()
    {
        if (--m_referenceCount <= 0)
        {
            DeleteThis();
        }
    }
    int GetReferenceCount() const { return m_referenceCount; }

  protected:
    int m_referenceCount;
};

class gmgcrHolder : public gmgcrRefCount
{
  public:
    gmgcrHolder() : m_object(nullptr), m_machine(nullptr) {}
    void DeleteThis() override;

    gmObject* m_object;
    gmMachine* m_machine;
};

class gmGCRootManager
{
  public:
    static void Init();
    static void Destroy();
    // Created on first use when Init was not called.
    static gmGCRootManager* Get();

    gmgcrHolder* FindOrAdd(gmObject* a_object, gmMachine* a_machine);
    void RemoveObject(gmObject* a_object, gmMachine* a_machine);
    void FreeHolder(gmgcrHolder* a_holder);
    void DestroyMachine(gmMachine* a_machine);
    void DestroyAllMachines();

    ~gmGCRootManager();

  private:
    struct MachineHolders
    {
        gmMachine* m_machine;
        std::map<gmObject*, gmgcrHolder*> m_mapPtrToHolder;
    };

    gmGCRootManager();
    MachineHolders& FindOrAddMachine(gmMachine* a_machine);
    gmgcrHolder* AllocHolder();

    static gmGCRootManager* s_staticInstance;
    std::vector<MachineHolders> m_machineHolderSet;
    // Holders come in chunks of HOLDERS_PER_CHUNK; freed ones wait on m_freeHolders.
    enum
    {
        HOLDERS_PER_CHUNK = 64
    };
    std::vector<gmgcrHolder*> m_chunks;
    std::vector<gmgcrHolder*> m_freeHolders;
};

template <class T> class gmGCRoot
{
  public:
    gmGCRoot() : m_ptrToHolder(nullptr) {}
    gmGCRoot(T* a_object, gmMachine* a_machine) : m_ptrToHolder(nullptr)
    {
        Set(a_object, a_machine);
    }
    gmGCRoot(const gmGCRoot& a_other) : m_ptrToHolder(a_other.m_ptrToHolder)
    {
        if (m_ptrToHolder)
        {
            m_ptrToHolder->AddReference();
        }
    }
    ~gmGCRoot() { Release(); }

    gmGCRoot& operator=(const gmGCRoot& a_other)
    {
        if (a_other.m_ptrToHolder)
        {
            a_other.m_ptrToHolder->AddReference();
        }
        Release();
        m_ptrToHolder = a_other.m_ptrToHolder;
        return *this;
    }

    void Set(T* a_object, gmMachine* a_machine)
    {
        Release();
        if (a_object)
        {
            m_ptrToHolder = gmGCRootManager::Get()->FindOrAdd(a_object, a_machine);
            if (m_ptrToHolder)
            {
                m_ptrToHolder->AddReference();
            }
        }
    }

    T* Resolve() const
    {
        return m_ptrToHolder ? static_cast<T*>(m_ptrToHolder->m_object) : nullptr;
    }
    operator T*() const { return Resolve(); }
    T* operator->() const { return Resolve(); }
    T& operator*() const { return *Resolve(); }
    gmgcrHolder* GetHolder() const { return m_ptrToHolder; }

    // Holders: one object has one holder while its machine lives.
    bool operator==(const gmGCRoot& a_o) const { return m_ptrToHolder == a_o.m_ptrToHolder; }
    bool operator!=(const gmGCRoot& a_o) const { return m_ptrToHolder != a_o.m_ptrToHolder; }
    bool operator<(const gmGCRoot& a_o) const { return m_ptrToHolder < a_o.m_ptrToHolder; }
    bool operator>(const gmGCRoot& a_o) const { return m_ptrToHolder > a_o.m_ptrToHolder; }

  private:
    void Release()
    {
        gmgcrHolder* holder = m_ptrToHolder;
        m_ptrToHolder = nullptr;
        if (holder)
        {
            holder->ReleaseReference();
        }
    }

    gmgcrHolder* m_ptrToHolder;
};

#endif
