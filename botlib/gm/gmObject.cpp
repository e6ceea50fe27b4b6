/*
 * Tears down collected strings and user objects, and traces the latter through callbacks
 * registered by type. Destruct gives back the data first and the record last, since the data is
 * reached through the record.
 */
#include "gmObject.h"

#include "gmMachine.h"

void gmStringObject::Destruct(gmMachine* a_machine)
{
    if (m_string)
    {
        a_machine->Sys_FreeStringObject(this);
    }
    a_machine->FreeObject(this);
}

void gmUserObject::Destruct(gmMachine* a_machine)
{
    if (gmGCDestructCallback destruct = a_machine->GetUserDestructCallback((gmType)m_userType))
    {
        destruct(a_machine, this);
    }
    a_machine->FreeObject(this);
}

bool gmUserObject::Trace(gmMachine* a_machine, gmGarbageCollector* a_gc, const int a_workLeftToGo,
                         int& a_workDone)
{
    if (gmGCTraceCallback trace = a_machine->GetUserTraceCallback((gmType)m_userType))
    {
        return trace(a_machine, this, a_gc, a_workLeftToGo, a_workDone);
    }
    // Without a callback, the object counts as one finished unit of work.
    ++a_workDone;
    return true;
}
