// The schema library: scripts describe the shape a table or bound object must have (a schema
// of named elements) and check objects against it, collecting readable error texts.
#ifndef GMSCHEMALIB_H
#define GMSCHEMALIB_H

#include "gmVariable.h"

class gmMachine;
class gmTableObject;

namespace gmSchema
{
extern gmType GM_SCHEMA;
extern gmType GM_SCHEMA_ELEMENT;

enum ElementType
{
    EL_NONE = 0,
    EL_TABLEOF,
    EL_ENUM,
    EL_FLOATRANGE,
    EL_INTRANGE,
    EL_NUMRANGE,
    EL_VARTYPE
};

void BindLib(gmMachine* a_machine);

ElementType GetElementType(gmMachine* a_machine, const gmVariable& a_element);
gmTableObject* GetEnumOptions(gmMachine* a_machine, const gmVariable& a_element,
                              const gmVariable& a_object, const gmVariable& a_current);
bool GetNumRange(gmMachine* a_machine, const gmVariable& a_element, const gmVariable& a_object,
                 const gmVariable& a_current, float& a_min, float& a_max);
gmVariable GetObjectValue(gmMachine* a_machine, const gmVariable& a_object, const char* a_key);
} // namespace gmSchema

#endif
