// The "TargetInfo" script type (see gmTargetInfo.h) and the record's side of
// its script object.
#include "gmTargetInfo.h"

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmThread.h"

namespace
{
// Lets scripts read a TargetInfo record through five properties and the IsA method, which work on
// the record itself and not on a copy. GetScriptObject wraps the record once and keeps the object
// in m_ScriptObject, so later calls hand the same one back. The record stays natively owned, so
// its destructor cuts the link from the script object.
void SetTargetVector(gmVariable* a_out, const Vector3f& a_vector)
{
    a_out->SetVector(a_vector.X(), a_vector.Y(), a_vector.Z());
}

bool getDistanceTo(TargetInfo* a_info, gmThread*, gmVariable* a_out)
{
    a_out->SetFloat(a_info->m_DistanceTo);
    return true;
}

bool getPosition(TargetInfo* a_info, gmThread*, gmVariable* a_out)
{
    SetTargetVector(a_out, a_info->m_LastPosition);
    return true;
}

bool getFacing(TargetInfo* a_info, gmThread*, gmVariable* a_out)
{
    SetTargetVector(a_out, a_info->m_LastFacing);
    return true;
}

bool getVelocity(TargetInfo* a_info, gmThread*, gmVariable* a_out)
{
    SetTargetVector(a_out, a_info->m_LastVelocity);
    return true;
}

bool getClass(TargetInfo* a_info, gmThread*, gmVariable* a_out)
{
    a_out->SetInt(a_info->m_EntityClass);
    return true;
}

int gmIsA(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(entityClass, 0);
    // GetThisObject can give null, and the class may only be read from a record that still exists.
    const TargetInfo* info = gmTargetInfoType::GetThisObject(a_thread);
    if (!info)
        return GM_EXCEPTION;
    a_thread->PushInt(info->m_EntityClass == entityClass ? 1 : 0);
    return GM_OK;
}
} // namespace

void gmTargetInfo::registerFunctions(gmMachine* a_machine)
{
    // The count passed to RegisterTypeLibrary must match this array when a method is added.
    static const gmFunctionEntry methods[] = {{"IsA", gmIsA, nullptr}};
    a_machine->RegisterTypeLibrary(gmTargetInfoType::m_gmType, methods, 1);
}

void gmTargetInfo::registerProperties()
{
    gmTargetInfoType::BindProperty("Distance", getDistanceTo, nullptr);
    gmTargetInfoType::BindProperty("Position", getPosition, nullptr);
    gmTargetInfoType::BindProperty("Facing", getFacing, nullptr);
    gmTargetInfoType::BindProperty("Velocity", getVelocity, nullptr);
    gmTargetInfoType::BindProperty("Class", getClass, nullptr);
}

void gmTargetInfo::AsString(TargetInfo* a_info, char* a_buffer, int a_length)
{
    gmTargetInfoType::AddressText(a_info, a_buffer, a_length);
}

void gmBindTargetInfoType(gmMachine* a_machine)
{
    gmTargetInfoType::Initialise(a_machine, true);
}

// ---- the record's script object ----------------------------------------------------------

TargetInfo::~TargetInfo()
{
    // Script variables may keep the wrapper longer than the record lives. Clearing m_object keeps
    // the wrapper from pointing at freed memory.
    if (gmUserObject* object = m_ScriptObject.m_Root.Resolve())
        if (gmTargetInfoType::Record* record = gmTargetInfoType::GetRecord(gmVariable(object)))
            record->m_object = nullptr;
}

gmUserObject* TargetInfo::GetScriptObject(gmMachine* a_machine)
{
    // Reusing the object keeps one identity per record while the root still resolves.
    if (gmUserObject* object = m_ScriptObject.m_Root.Resolve())
        return object;
    gmUserObject* object = gmTargetInfoType::WrapObject(a_machine, this);
    // Without this the destructor could not find the wrapper.
    m_ScriptObject.m_Root.Set(object, a_machine);
    return object;
}
