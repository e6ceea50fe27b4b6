// The "TriggerInfo" script type (see gmTriggerInfo.h).
#include "gmTriggerInfo.h"

#include "gmMachine.h"
#include "gmThread.h"

#include <cstring>
#include <string>

namespace
{
// the record's texts may come without a terminator: read within the field
template <size_t N>
bool TriggerFieldText(const char (&a_field)[N], gmThread* a_thread, gmVariable* a_out)
{
    // N comes from the array type, so the same code serves both text fields and cannot read past
    // either. A field filled to its last character gives a text of N characters; the std::string
    // adds the terminator that c_str() needs.
    const std::string text(a_field, strnlen(a_field, N));
    a_out->SetString(a_thread->GetMachine()->AllocStringObject(text.c_str()));
    return true;
}

// a handle whose index half is negative names no entity
bool EntityOrNull(GameEntity a_entity, gmVariable* a_out)
{
    // Scripts get null for an invalid handle, so they can test for a missing entity without
    // knowing how handles are packed.
    if (a_entity.IsValid())
        a_out->SetEntity(a_entity.AsInt());
    else
        a_out->Nullify();
    return true;
}

bool getName(TriggerInfo_t* a_info, gmThread* a_thread, gmVariable* a_out)
{
    // The record's m_TagName reaches scripts under the property name "Name".
    return TriggerFieldText(a_info->m_TagName, a_thread, a_out);
}

bool getAction(TriggerInfo_t* a_info, gmThread* a_thread, gmVariable* a_out)
{
    return TriggerFieldText(a_info->m_Action, a_thread, a_out);
}

bool getActivator(TriggerInfo_t* a_info, gmThread*, gmVariable* a_out)
{
    return EntityOrNull(a_info->m_Activator, a_out);
}

bool getEntity(TriggerInfo_t* a_info, gmThread*, gmVariable* a_out)
{
    return EntityOrNull(a_info->m_Entity, a_out);
}
} // namespace

void gmTriggerInfo::registerProperties()
{
    // Only getters are supplied here. The names are what scripts write, so renaming one breaks
    // them.
    gmTriggerInfoType::BindProperty("Name", getName, nullptr);
    gmTriggerInfoType::BindProperty("Action", getAction, nullptr);
    gmTriggerInfoType::BindProperty("Activator", getActivator, nullptr);
    gmTriggerInfoType::BindProperty("Entity", getEntity, nullptr);
}

void gmTriggerInfo::AsString(TriggerInfo_t* a_info, char* a_buffer, int a_length)
{
    gmTriggerInfoType::AddressText(a_info, a_buffer, a_length);
}

void BindTriggerInfo(gmMachine* a_machine)
{
    gmTriggerInfoType::Initialise(a_machine, true);
}
