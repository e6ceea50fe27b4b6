// Helpers for script-machine tests: a user type whose objects count their destruction.
#ifndef GMTESTMACHINE_H
#define GMTESTMACHINE_H

#include "gmMachine.h"

#include <gtest/gtest.h>

#include <memory>

struct gmTestProbe
{
    int destructed = 0;
};

class gmTestMachine
{
  public:
    gmTestMachine() : m_machine(new gmMachine())
    {
        m_probeType = m_machine->CreateUserType("probe");
        m_machine->RegisterUserCallbacks(m_probeType, nullptr, &DestructProbe);
    }

    // Probes may end before the machine: its teardown must not count into them.
    ~gmTestMachine() { m_machine->RegisterUserCallbacks(m_probeType, nullptr, nullptr); }

    gmMachine* operator->() { return m_machine.get(); }
    gmMachine* get() { return m_machine.get(); }

    gmUserObject* NewProbe(gmTestProbe* a_probe)
    {
        return m_machine->AllocUserObject(a_probe, m_probeType);
    }

    // Objects' share of the memory count, without the fixed-size set's blocks.
    int ObjectMemory() const
    {
        return m_machine->GetCurrentMemoryUsage() - m_machine->GetFixedSet().m_memUsed;
    }

    // Calls CollectGarbage until an incremental cycle completes; false if none does.
    bool RunIncrementalCycle()
    {
        int before = m_machine->GetStatsGCNumIncCollects();
        for (int call = 0; call < 10000; ++call)
        {
            m_machine->CollectGarbage(false);
            if (m_machine->GetStatsGCNumIncCollects() != before)
            {
                return true;
            }
        }
        return false;
    }

    gmType m_probeType;

  private:
    static void DestructProbe(gmMachine*, gmUserObject* a_object)
    {
        if (a_object->m_user)
        {
            static_cast<gmTestProbe*>(a_object->m_user)->destructed++;
        }
    }

    std::unique_ptr<gmMachine> m_machine;
};

#endif
