// The schema library (see gmSchemaLib.h).
#include "gmSchemaLib.h"

#include "gmCall.h"
#include "gmLibHelpers.h"

#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <strings.h>

namespace gmSchema
{
// Both ids stay GM_NULL until BindLib() creates the user types. TableOf() refuses GM_NULL, so
// until then no value counts as a schema or an element.
gmType GM_SCHEMA = GM_NULL;
gmType GM_SCHEMA_ELEMENT = GM_NULL;
} // namespace gmSchema

using namespace gmSchema;

namespace
{
// Collects error texts in a script table under the keys 0, 1, 2 and so on. The table is held only
// through a C++ pointer, which the collector does not see, so the functions that create a
// SchemaErrors open a DisableGCInScope first and keep it for the whole check.
class SchemaErrors
{
  public:
    explicit SchemaErrors(gmMachine* a_machine)
        : m_Machine(a_machine), m_Errors(a_machine->AllocTableObject()), m_NumErrors(0)
    {
    }

    // The implicit this counts as argument 1, which is why the format attribute names 2 and 3.
    void VA(const char* a_format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
    {
        char buffer[8192];
        va_list args;
        va_start(args, a_format);
        // A longer message is cut at 8191 characters plus the terminator.
        std::vsnprintf(buffer, sizeof(buffer), a_format, args);
        va_end(args);
        // The running count doubles as the next key, so the keys have no gaps and NumErrors() can
        // bound the loops that read them back.
        m_Errors->Set(m_Machine, m_NumErrors++, gmVariable(m_Machine->AllocStringObject(buffer)));
    }
    int NumErrors() const
    {
        return m_NumErrors;
    }
    gmTableObject* GetTable() const
    {
        return m_Errors;
    }
    std::string Text(int a_index) const
    {
        return m_Errors->Get(a_index).GetCStringSafe("");
    }
    void DumpToLog() const
    {
        for (int i = 0; i < m_NumErrors; ++i)
        {
            // The text can contain script data, so it is passed through "%s"; used as the format
            // itself, a percent sign in it would be read as a conversion.
            m_Machine->GetLog().LogEntry("%s", Text(i).c_str());
        }
    }
    void PrintErrors() const
    {
        // The callback is tested in the loop condition, so nothing is printed while none is set.
        for (int i = 0; i < m_NumErrors && gmMachine::s_printCallback; ++i)
        {
            gmMachine::s_printCallback(m_Machine, Text(i).c_str());
        }
    }

  private:
    gmMachine* m_Machine;
    gmTableObject* m_Errors;
    int m_NumErrors;
};

// Gets the table wrapped inside a schema or element, or null when the value has another type. Both
// kinds are user objects whose m_user points to a plain script table; NewWrapped() builds them
// that way and the static_cast relies on it.
gmTableObject* TableOf(const gmVariable& a_value, gmType a_type)
{
    // A null script value has type GM_NULL, and so do the type ids before BindLib(); without the
    // second test the two would match.
    if (a_value.m_type != a_type || a_type == GM_NULL)
    {
        return nullptr;
    }
    gmUserObject* user = a_value.GetUserObjectSafe();
    return user ? static_cast<gmTableObject*>(user->m_user) : nullptr;
}

gmTableObject* ElementTable(const gmVariable& a_value)
{
    return TableOf(a_value, GM_SCHEMA_ELEMENT);
}

// The text may lie in the local buffer, so it is copied into a std::string before the buffer goes
// out of scope.
std::string TextOf(gmMachine* a_machine, const gmVariable& a_value)
{
    char buffer[256];
    return a_value.AsString(a_machine, buffer, 256);
}

// Same type and same value; null never matches.
bool SchemaEqual(const gmVariable& a_a, const gmVariable& a_b)
{
    // Numbers are not converted: the int 1 and the float 1.0 have different types, so an enum of
    // ints refuses a float of the same value.
    if (a_a.IsNull() || a_a.m_type != a_b.m_type)
    {
        return false;
    }
    switch (a_a.m_type)
    {
    case GM_INT:
        return a_a.GetInt() == a_b.GetInt();
    case GM_ENTITY:
        return a_a.GetEntity() == a_b.GetEntity();
    case GM_FLOAT:
        return a_a.GetFloat() == a_b.GetFloat();
    case GM_VEC3:
        return a_a.m_value.m_vec3.x == a_b.m_value.m_vec3.x &&
               a_a.m_value.m_vec3.y == a_b.m_value.m_vec3.y &&
               a_a.m_value.m_vec3.z == a_b.m_value.m_vec3.z;
    default:
        // The remaining types match by identity, so two separate tables with equal contents are
        // different values.
        return a_a.GetObject() == a_b.GetObject();
    }
}

// Scans node by node because SchemaEqual() decides what matches; a_keys picks whether keys or
// values are compared. An empty table holds nothing, so as a CheckValue() or CheckKey() table it
// refuses whatever is tested.
bool TableHolds(gmTableObject* a_table, const gmVariable& a_value, bool a_keys)
{
    gmTableIterator it;
    for (gmTableNode* node = a_table->GetFirst(it); node; node = a_table->GetNext(it))
    {
        if (SchemaEqual(a_keys ? node->GetKey() : node->GetValue(), a_value))
        {
            return true;
        }
    }
    return false;
}

// "'field': " or nothing.
std::string FieldPrefix(const char* a_field)
{
    return a_field ? std::string("'") + a_field + "': " : std::string();
}

// Applies the optional lookup tables set by CheckKey() and CheckValue(). With neither present the
// value passes.
bool VerifyAgainstTable(gmMachine* a_machine, gmTableObject* a_element, const gmVariable& a_value,
                        SchemaErrors& a_errors, const char* a_field)
{
    gmTableObject* keys = a_element->Get(a_machine, "checkkey").GetTableObjectSafe();
    gmTableObject* values = a_element->Get(a_machine, "checkvalue").GetTableObjectSafe();
    // The key table wins: when both are set, the value table is not looked at.
    bool pass = keys ? TableHolds(keys, a_value, true)
                     : (values ? TableHolds(values, a_value, false) : true);
    if (!pass)
    {
        a_errors.VA("%sFailed Key validation against table, got %s", FieldPrefix(a_field).c_str(),
                    TextOf(a_machine, a_value).c_str());
    }
    return pass;
}

// Lets a script function have the last word on a value. It receives the value as its parameter and
// a_this as its this, which is the checked object, or null when StoreChecked() is testing an
// argument. A returned string means failure and becomes the message, a nonzero int means success,
// and another result gives the generic message. An element without a callback passes.
bool VerifyCallback(gmMachine* a_machine, gmTableObject* a_element, const gmVariable& a_value,
                    SchemaErrors& a_errors, const gmVariable& a_this)
{
    gmFunctionObject* callback = a_element->Get(a_machine, "checkcallback").GetFunctionObjectSafe();
    if (callback == nullptr)
    {
        return true;
    }
    gmCall call;
    if (!call.BeginFunction(a_machine, callback, a_this))
    {
        return true;
    }
    call.AddParam(a_value);
    call.End();
    const char* text = nullptr;
    int result = 0;
    if (call.GetReturnedString(text))
    {
        // The script's text is an argument, not the format, so percent signs in it stay literal.
        a_errors.VA("%s", text);
        return false;
    }
    if (call.GetReturnedInt(result) && result != 0)
    {
        return true;
    }
    const char* name = callback->GetDebugName();
    a_errors.VA("CheckCallback '%s' failed with unknown error.", name ? name : "");
    return false;
}

// Reads one end of a range as a float. It returns false and leaves a_out alone when the bound is
// not a number or is of the excluded kind; the caller then treats that end as open.
bool RangeBound(const gmVariable& a_bound, bool a_intOnly, bool a_floatOnly, float& a_out)
{
    if ((a_bound.IsInt() && !a_floatOnly) || (a_bound.IsFloat() && !a_intOnly))
    {
        a_out = a_bound.GetFloatSafe();
        return true;
    }
    return false;
}

// Tests one value against one element and records a message for a mismatch. The key stored by the
// element's constructor ("enum", "tableof", a range or "vartype") picks the branch; what passes
// there goes on to the lookup tables and then to the callback. a_field is only used to label
// messages and may be null. A value that is not an element, or an element with none of those keys,
// gives false without a message.
bool VerifyValue(gmMachine* a_machine, const gmVariable& a_elementValue, const gmVariable& a_value,
                 SchemaErrors& a_errors, const char* a_field, const gmVariable& a_this)
{
    gmTableObject* element = ElementTable(a_elementValue);
    if (element == nullptr)
    {
        return false;
    }
    const std::string prefix = FieldPrefix(a_field);
    const char* typeName = a_machine->GetTypeName(a_value.m_type);
    if (gmTableObject* options = element->Get(a_machine, "enum").GetTableObjectSafe())
    {
        // Options are stored as table values under index keys, so the values are searched, not the
        // keys.
        if (!TableHolds(options, a_value, false))
        {
            a_errors.VA("%sno match for '%s'", prefix.c_str(), TextOf(a_machine, a_value).c_str());
            return false;
        }
    }
    else if (element->Get(a_machine, "tableof").IsString())
    {
        const char* expected = element->Get(a_machine, "tableof").GetCStringSafe("");
        gmTableObject* table = a_value.GetTableObjectSafe();
        if (table == nullptr)
        {
            a_errors.VA("%sexpected table of %s, got %s", prefix.c_str(), expected, typeName);
            return false;
        }
        // The loop runs on after a mismatch so that each wrong entry is reported. For
        // TableOf("int") and a table holding 1 at key 0 and a string at key 1, only key 1 is
        // reported. An empty table has no entry to fail.
        bool pass = true;
        gmTableIterator it;
        for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
        {
            gmVariable entry = node->GetValue();
            const char* entryType = a_machine->GetTypeName(entry.m_type);
            // Type names are compared without regard to case, so "Int" and "int" name the same
            // type.
            if (strcasecmp(entryType, expected) != 0)
            {
                a_errors.VA("%sexpected table of %s, got %s at key %s", prefix.c_str(), expected,
                            entryType, TextOf(a_machine, node->GetKey()).c_str());
                pass = false;
            }
            // For this kind the lookup tables apply to the entries, not to the table as a whole.
            // That is why the branch returns on its own instead of reaching the shared test at the
            // end.
            if (!VerifyAgainstTable(a_machine, element, entry, a_errors, a_field))
            {
                pass = false;
            }
        }
        // The callback runs once, on the whole table, and only when the entries passed.
        return pass && VerifyCallback(a_machine, element, a_value, a_errors, a_this);
    }
    else if (!element->Get(a_machine, "numrange").IsNull() ||
             !element->Get(a_machine, "intrange").IsNull() ||
             !element->Get(a_machine, "floatrange").IsNull())
    {
        // "numrange" takes precedence, then "intrange"; what is left is a float range. An int
        // range accepts ints only, while the other two accept either kind of number.
        bool isInt = !element->Get(a_machine, "intrange").IsNull() &&
                     element->Get(a_machine, "numrange").IsNull();
        bool isFloat = !isInt && element->Get(a_machine, "numrange").IsNull();
        const char* kind = isInt ? "int" : (isFloat ? "float" : "number");
        bool accepted = isInt ? a_value.IsInt() : a_value.IsNumber();
        if (!accepted)
        {
            a_errors.VA("%sexpected %s, got %s", prefix.c_str(), kind, typeName);
            return false;
        }
        gmVariable minVar = element->Get(a_machine, "range_min");
        gmVariable maxVar = element->Get(a_machine, "range_max");
        bool outside = false;
        if (isInt)
        {
            // Ints are compared as ints because a float cannot hold them all: 16777217 would be
            // rounded to 16777216.
            outside = (minVar.IsInt() && a_value.GetInt() < minVar.GetInt()) ||
                      (maxVar.IsInt() && a_value.GetInt() > maxVar.GetInt());
        }
        else
        {
            float value = a_value.GetFloatSafe();
            float bound = 0.0f;
            // Both ends are inclusive, since only values strictly beyond a bound are outside.
            // bound can be shared by the two halves because RangeBound() fills it before each
            // comparison. A float range considers only float bounds; a number range takes ints as
            // well.
            outside = (RangeBound(minVar, false, isFloat, bound) && value < bound) ||
                      (RangeBound(maxVar, false, isFloat, bound) && value > bound);
        }
        if (outside)
        {
            const char* quote = a_field ? "'" : "";
            // For a field f, IntRange(1, 5) and the value 6 this gives "'f': int out of range 6,
            // expected (1..5)". Without a field name the quotes and colon vanish too.
            a_errors.VA("%s%s%s%s out of range %s, expected (%s..%s)", quote,
                        a_field ? a_field : "", a_field ? "': " : "", kind,
                        TextOf(a_machine, a_value).c_str(), TextOf(a_machine, minVar).c_str(),
                        TextOf(a_machine, maxVar).c_str());
            return false;
        }
    }
    else if (element->Get(a_machine, "vartype").IsString())
    {
        const char* expected = element->Get(a_machine, "vartype").GetCStringSafe("");
        if (strcasecmp(expected, typeName) != 0)
        {
            a_errors.VA("%sexpected %s, got %s", prefix.c_str(), expected, typeName);
            return false;
        }
    }
    else
    {
        return false;
    }
    // The callback is skipped when the lookup tables refuse the value, so a callback can count on
    // a value that has passed the other checks.
    return VerifyAgainstTable(a_machine, element, a_value, a_errors, a_field) &&
           VerifyCallback(a_machine, element, a_value, a_errors, a_this);
}

// -- receivers ----------------------------------------------------------------------------

gmTableObject* ReceiverTable(gmThread* a_thread, gmType a_type)
{
    gmTableObject* table = TableOf(*a_thread->GetThis(), a_type);
    if (table == nullptr)
    {
        a_thread->GetMachine()->GetLog().LogEntry("Script Function on NULL object");
    }
    return table;
}

// Declares VAR as the table behind this, or leaves the calling function with GM_EXCEPTION. It
// expects a gmThread* named a_thread in scope.
#define GM_SCHEMA_RECEIVER(VAR, TYPE)                                                              \
    gmTableObject* VAR = ReceiverTable(a_thread, (TYPE));                                          \
    if (VAR == nullptr)                                                                            \
    {                                                                                              \
        return GM_EXCEPTION;                                                                       \
    }

// Creates an empty table and the user object that wraps it. Until the second allocation is done
// nothing refers to the table, so a collection between the two could free it.
gmUserObject* NewWrapped(gmMachine* a_machine, gmType a_type)
{
    DisableGCInScope gcOff(a_machine);
    return a_machine->AllocUserObject(a_machine->AllocTableObject(), a_type);
}

// Pushes the new element as the script's return value and hands its table to the caller to fill
// in. Being on the thread's stack keeps the element, and through gmfTraceWrapped() its table,
// alive while the caller's Set() calls run.
int PushNewElement(gmThread* a_thread, gmTableObject*& a_table)
{
    gmUserObject* element = NewWrapped(a_thread->GetMachine(), GM_SCHEMA_ELEMENT);
    a_table = static_cast<gmTableObject*>(element->m_user);
    a_thread->PushUser(element);
    return GM_OK;
}

// -- constructors -------------------------------------------------------------------------

int gmfCreateSchema(gmThread* a_thread)
{
    a_thread->PushUser(NewWrapped(a_thread->GetMachine(), GM_SCHEMA));
    return GM_OK;
}

// Gives the same element as Type("table"): only the type is checked, not the contents.
int gmfSchemaTable(gmThread* a_thread)
{
    gmTableObject* table = nullptr;
    PushNewElement(a_thread, table);
    table->Set(a_thread->GetMachine(), "vartype", "table");
    return GM_OK;
}

// Shared by TableOf() and Type(), which differ only in the key the type name is stored under. The
// name is not checked here; a name that matches no type makes later checks fail.
int NamedElement(gmThread* a_thread, const char* a_key)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(name, 0);
    gmTableObject* table = nullptr;
    PushNewElement(a_thread, table);
    table->Set(a_thread->GetMachine(), a_key, name);
    return GM_OK;
}

int gmfSchemaTableOf(gmThread* a_thread)
{
    return NamedElement(a_thread, "tableof");
}

int gmfSchemaVarType(gmThread* a_thread)
{
    return NamedElement(a_thread, "vartype");
}

int gmfSchemaEnum(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    gmMachine* machine = a_thread->GetMachine();
    // The options table is reachable only from this function until it is stored in the element, so
    // collection stays off for the whole build.
    DisableGCInScope gcOff(machine);
    gmTableObject* options = machine->AllocTableObject();
    // Each argument becomes one option, keyed by its position: Enum("a", "b") stores "a" at 0 and
    // "b" at 1.
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        options->Set(machine, i, a_thread->Param(i));
    }
    gmTableObject* table = nullptr;
    PushNewElement(a_thread, table);
    table->Set(machine, "enum", gmVariable(options));
    return GM_OK;
}

// Either bound may be left out; that end then defaults to the largest finite float of its sign.
// Ints are refused as bounds here, whereas NumRange() takes both kinds.
int gmfSchemaFloatRange(gmThread* a_thread)
{
    if (!gmCheckOptionalParam(a_thread, 0, GM_FLOAT) ||
        !gmCheckOptionalParam(a_thread, 1, GM_FLOAT))
    {
        return GM_EXCEPTION;
    }
    gmMachine* machine = a_thread->GetMachine();
    gmTableObject* table = nullptr;
    PushNewElement(a_thread, table);
    // The 1 only marks the kind of range; the limits are in "range_min" and "range_max", which the
    // three range kinds share.
    table->Set(machine, "floatrange", gmVariable(1));
    table->Set(machine, "range_min", gmVariable(a_thread->ParamFloat(0, -FLT_MAX)));
    table->Set(machine, "range_max", gmVariable(a_thread->ParamFloat(1, FLT_MAX)));
    return GM_OK;
}

int gmfSchemaIntRange(gmThread* a_thread)
{
    if (!gmCheckOptionalParam(a_thread, 0, GM_INT) || !gmCheckOptionalParam(a_thread, 1, GM_INT))
    {
        return GM_EXCEPTION;
    }
    gmMachine* machine = a_thread->GetMachine();
    gmTableObject* table = nullptr;
    PushNewElement(a_thread, table);
    table->Set(machine, "intrange", gmVariable(1));
    table->Set(machine, "range_min", gmVariable(a_thread->ParamInt(0, -2147483647)));
    table->Set(machine, "range_max", gmVariable(a_thread->ParamInt(1, 2147483647)));
    return GM_OK;
}

// Checks its bounds by hand because each may be an int, a float or null, and null means that end
// is open. Both are tested before an element is pushed, so a bad bound leaves none on the stack.
int gmfSchemaNumRange(gmThread* a_thread)
{
    gmMachine* machine = a_thread->GetMachine();
    for (int i = 0; i < 2; ++i)
    {
        const gmVariable& bound = a_thread->Param(i);
        if (!bound.IsNull() && !bound.IsNumber())
        {
            machine->GetLog().LogEntry("expecting param %d as %s or %s, got %s", i, "float", "int",
                                       machine->GetTypeName(bound.m_type));
            return GM_EXCEPTION;
        }
    }
    gmTableObject* table = nullptr;
    PushNewElement(a_thread, table);
    table->Set(machine, "numrange", gmVariable(1));
    table->Set(machine, "range_min", gmVariable(a_thread->ParamFloatOrInt(0, -FLT_MAX)));
    table->Set(machine, "range_max", gmVariable(a_thread->ParamFloatOrInt(1, FLT_MAX)));
    return GM_OK;
}

// -- schema -------------------------------------------------------------------------------

int gmfSchemaCheck(gmThread* a_thread)
{
    GM_SCHEMA_RECEIVER(schema, GM_SCHEMA);
    if (!gmCheckOptionalParam(a_thread, 1, GM_TABLE))
    {
        return GM_EXCEPTION;
    }
    gmMachine* machine = a_thread->GetMachine();
    DisableGCInScope gcOff(machine);
    SchemaErrors errors(machine);
    const gmVariable object = a_thread->Param(0);
    // Other kinds of value end the call without an error and without a result, neither 1 nor 0.
    if (!object.IsTable() && !object.IsUser())
    {
        return GM_OK;
    }
    // The operators belong to the object's type, so one lookup serves all fields.
    gmOperatorFunction getDot = machine->GetTypeNativeOperator(object.m_type, O_GETDOT);
    gmOperatorFunction setDot = machine->GetTypeNativeOperator(object.m_type, O_SETDOT);
    gmTableIterator it;
    for (gmTableNode* node = schema->GetFirst(it); node; node = schema->GetNext(it))
    {
        gmVariable name = node->GetKey();
        gmVariable element = node->GetValue();
        gmTableObject* elementTable = ElementTable(element);
        if (elementTable == nullptr)
        {
            continue; // not an element: nothing to check against
        }
        const char* field = name.IsString() ? name.GetCStringSafe("") : "<?>";
        gmVariable defaultValue = elementTable->Get(machine, "default");
        if (object.IsTable())
        {
            // A table's missing field is an error even if the element has a default, because
            // defaults are stored only in user objects.
            gmVariable value = object.GetTableObjectSafe()->Get(name);
            if (value.IsNull())
            {
                errors.VA("'%s' expected.", name.IsString() ? field : "<ERROR>");
            }
            else
            {
                VerifyValue(machine, element, value, errors, field, object);
            }
            continue;
        }
        // Both operators are required up front, even for a field that would only be read, since a
        // default may have to be written back.
        if (getDot == nullptr || setDot == nullptr)
        {
            errors.VA("'%s' expected, unable to validate, must have getdot and setdot operators.",
                      field);
            continue;
        }
        // The getter takes the object in slot 0 and the name in slot 1, and puts its result over
        // slot 0, as gmSchemaGetDot() does. It works on this copy, so object stays intact for the
        // next field.
        gmVariable operands[3] = {object, name, gmVariable()};
        getDot(a_thread, operands);
        gmVariable value = operands[0];
        bool store = false;
        if (!value.IsNull())
        {
            // A default replaces a value that fails, but the failure's message stays recorded, so
            // the check still ends in 0. Only a null field that has a default is filled in without
            // an error.
            store = !VerifyValue(machine, element, value, errors, field, object) &&
                    !defaultValue.IsNull();
        }
        else if (!defaultValue.IsNull())
        {
            store = true;
        }
        else
        {
            errors.VA("'%s' expected.", field);
        }
        if (store)
        {
            gmVariable stored = defaultValue;
            if (gmTableObject* table = defaultValue.GetTableObjectSafe())
            {
                // A table default is copied so that each object gets its own table; sharing it
                // would let a change through one object alter the default for the others.
                gmTableObject* copy = machine->AllocTableObject();
                table->CopyTo(machine, copy);
                stored = gmVariable(copy);
            }
            // The setter's order differs from the getter's: object, new value, then name.
            gmVariable setOperands[3] = {object, stored, name};
            setDot(a_thread, setOperands);
        }
    }
    if (gmTableObject* errorTable = a_thread->ParamTable(1))
    {
        // Only the keys 0 to NumErrors() - 1 are written. Entries the caller's table already had
        // under other keys remain, so a reused table can still show old messages.
        for (int i = 0; i < errors.NumErrors(); ++i)
        {
            errorTable->Set(machine, i, errors.GetTable()->Get(i));
        }
    }
    a_thread->PushInt(errors.NumErrors() == 0 ? 1 : 0);
    return GM_OK;
}

// Makes schema.name read the element stored under that name; the result replaces the object in
// slot 0.
int gmSchemaGetDot(gmThread* a_thread, gmVariable* a_operands)
{
    gmTableObject* schema = TableOf(a_operands[0], GM_SCHEMA);
    if (schema == nullptr)
    {
        a_operands[0].Nullify();
        return GM_EXCEPTION;
    }
    (void)a_thread;
    a_operands[0] = schema->Get(a_operands[1]);
    return GM_OK;
}

// Makes schema.name = element store a field. The value's type is not checked here;
// gmfSchemaCheck() skips entries that are not elements.
int gmSchemaSetDot(gmThread* a_thread, gmVariable* a_operands)
{
    gmTableObject* schema = TableOf(a_operands[0], GM_SCHEMA);
    if (schema == nullptr)
    {
        return GM_EXCEPTION;
    }
    schema->Set(a_thread->GetMachine(), a_operands[2], a_operands[1]);
    return GM_OK;
}

// -- element methods ----------------------------------------------------------------------

int StoreChecked(gmThread* a_thread, const char* a_key, bool a_storeValue)
{
    GM_SCHEMA_RECEIVER(element, GM_SCHEMA_ELEMENT);
    GM_CHECK_NUM_PARAMS(1);
    gmMachine* machine = a_thread->GetMachine();
    DisableGCInScope gcOff(machine);
    SchemaErrors errors(machine);
    if (!VerifyValue(machine, *a_thread->GetThis(), a_thread->Param(0), errors, nullptr,
                     gmVariable()))
    {
        errors.DumpToLog();
        return GM_EXCEPTION;
    }
    // With a_storeValue false the argument is only validated and the flag 1 is stored in its
    // place.
    element->Set(machine, a_key, a_storeValue ? a_thread->Param(0) : gmVariable(1));
    a_thread->Push(*a_thread->GetThis());
    return GM_OK;
}

int gmfSchemaElementDefault(gmThread* a_thread)
{
    return StoreChecked(a_thread, "default", true);
}

int gmfSchemaReadOnly(gmThread* a_thread)
{
    return StoreChecked(a_thread, "readonly", false);
}

// Stores the argument after testing its type only, and pushes this so that calls can be chained.
// Calling it again with the same key replaces the earlier setting.
int StoreArgument(gmThread* a_thread, const char* a_key, gmType a_type, const char* a_typeName)
{
    GM_SCHEMA_RECEIVER(element, GM_SCHEMA_ELEMENT);
    GM_CHECK_NUM_PARAMS(1);
    if (!gmCheckParam(a_thread, 0, a_type, a_typeName))
    {
        return GM_EXCEPTION;
    }
    element->Set(a_thread->GetMachine(), a_key, a_thread->Param(0));
    a_thread->Push(*a_thread->GetThis());
    return GM_OK;
}

int gmfSchemaCheckCallback(gmThread* a_thread)
{
    return StoreArgument(a_thread, "checkcallback", GM_FUNCTION, "function");
}

int gmfSchemaCheckValue(gmThread* a_thread)
{
    return StoreArgument(a_thread, "checkvalue", GM_TABLE, "table");
}

int gmfSchemaCheckKey(gmThread* a_thread)
{
    return StoreArgument(a_thread, "checkkey", GM_TABLE, "table");
}

// Pushes the element's own options table, not a copy, so a script that changes it changes what the
// enum accepts. For other kinds nothing is pushed.
int gmfSchemaGetEnumOptions(gmThread* a_thread)
{
    GM_SCHEMA_RECEIVER(element, GM_SCHEMA_ELEMENT);
    gmVariable options = element->Get(a_thread->GetMachine(), "enum");
    if (options.IsTable())
    {
        a_thread->Push(options);
    }
    return GM_OK;
}

// Checks a single value outside a schema. Parameter 0 is the object, used only as this for the
// callback, and parameter 1 is the value. A failed check is a normal result of 0; only a wrong
// receiver or wrong parameters raise an exception.
int ElementCheck(gmThread* a_thread, bool a_print)
{
    GM_SCHEMA_RECEIVER(element, GM_SCHEMA_ELEMENT);
    GM_CHECK_NUM_PARAMS(2);
    const gmVariable object = a_thread->Param(0);
    if (!object.IsTable() && !object.IsUser())
    {
        a_thread->GetMachine()->GetLog().LogEntry("expected user or table type as param 0");
        return GM_EXCEPTION;
    }
    gmMachine* machine = a_thread->GetMachine();
    DisableGCInScope gcOff(machine);
    SchemaErrors errors(machine);
    bool pass =
        VerifyValue(machine, *a_thread->GetThis(), a_thread->Param(1), errors, nullptr, object);
    if (a_print)
    {
        errors.PrintErrors();
    }
    a_thread->PushInt(pass ? 1 : 0);
    return GM_OK;
}

int gmfSchemaElementCheck(gmThread* a_thread)
{
    return ElementCheck(a_thread, false);
}

int gmfSchemaElementCheckPrintErrors(gmThread* a_thread)
{
    return ElementCheck(a_thread, true);
}

// Marks the wrapped table as reachable whenever its user object is. The collector cannot follow
// m_user by itself, so without this the table could be freed under a live schema or element.
bool gmfTraceWrapped(gmMachine*, gmUserObject* a_object, gmGarbageCollector* a_gc, const int,
                     int& a_workDone)
{
    if (a_object->m_user)
    {
        a_gc->GrayObject(static_cast<gmTableObject*>(a_object->m_user));
    }
    ++a_workDone;
    return true;
}

// BindLib() passes the sizes of these tables as plain numbers (1, 7, 1 and 8), so adding or
// removing an entry means changing the count there as well.
const gmFunctionEntry s_schemaLib[] = {{"Schema", gmfCreateSchema, nullptr}};

const gmFunctionEntry s_createElementLib[] = {
    {"Table", gmfSchemaTable, nullptr},       {"TableOf", gmfSchemaTableOf, nullptr},
    {"Enum", gmfSchemaEnum, nullptr},         {"FloatRange", gmfSchemaFloatRange, nullptr},
    {"IntRange", gmfSchemaIntRange, nullptr}, {"NumRange", gmfSchemaNumRange, nullptr},
    {"Type", gmfSchemaVarType, nullptr},
};

const gmFunctionEntry s_schemaTypeLib[] = {{"Check", gmfSchemaCheck, nullptr}};

const gmFunctionEntry s_schemaElementTypeLib[] = {
    {"Default", gmfSchemaElementDefault, nullptr},
    {"ReadOnly", gmfSchemaReadOnly, nullptr},
    {"CheckCallback", gmfSchemaCheckCallback, nullptr},
    {"CheckValue", gmfSchemaCheckValue, nullptr},
    {"CheckKey", gmfSchemaCheckKey, nullptr},
    {"GetEnumOptions", gmfSchemaGetEnumOptions, nullptr},
    {"Check", gmfSchemaElementCheck, nullptr},
    {"CheckPrintErrors", gmfSchemaElementCheckPrintErrors, nullptr},
};
} // namespace

namespace gmSchema
{
// Each user type must be created before its methods, callbacks and operators are registered, since
// these take the new type id. No destruct callback is given because the wrapped tables belong to
// the collector. Only schemas get dot operators; elements are configured through their methods.
void BindLib(gmMachine* a_machine)
{
    a_machine->RegisterLibrary(s_schemaLib, 1);
    a_machine->RegisterLibrary(s_createElementLib, 7, "Validate");
    GM_SCHEMA = a_machine->CreateUserType("Schema");
    a_machine->RegisterTypeLibrary(GM_SCHEMA, s_schemaTypeLib, 1);
    a_machine->RegisterUserCallbacks(GM_SCHEMA, gmfTraceWrapped, nullptr);
    a_machine->RegisterTypeOperator(GM_SCHEMA, O_GETDOT, nullptr, gmSchemaGetDot);
    a_machine->RegisterTypeOperator(GM_SCHEMA, O_SETDOT, nullptr, gmSchemaSetDot);
    GM_SCHEMA_ELEMENT = a_machine->CreateUserType("SchemaElement");
    a_machine->RegisterTypeLibrary(GM_SCHEMA_ELEMENT, s_schemaElementTypeLib, 8);
    a_machine->RegisterUserCallbacks(GM_SCHEMA_ELEMENT, gmfTraceWrapped, nullptr);
}

// Tells an element's kind from the key its constructor stored. Each constructor sets just one such
// key, so the order of the tests does not matter for elements made here. Values that are not
// elements give EL_NONE.
ElementType GetElementType(gmMachine* a_machine, const gmVariable& a_element)
{
    gmTableObject* element = ElementTable(a_element);
    if (element == nullptr)
    {
        return EL_NONE;
    }
    if (element->Get(a_machine, "enum").IsTable())
    {
        return EL_ENUM;
    }
    if (element->Get(a_machine, "vartype").IsString())
    {
        return EL_VARTYPE;
    }
    if (element->Get(a_machine, "tableof").IsString())
    {
        return EL_TABLEOF;
    }
    if (element->Get(a_machine, "floatrange").IsInt())
    {
        return EL_FLOATRANGE;
    }
    if (element->Get(a_machine, "intrange").IsInt())
    {
        return EL_INTRANGE;
    }
    if (element->Get(a_machine, "numrange").IsNumber())
    {
        return EL_NUMRANGE;
    }
    return EL_NONE;
}

gmTableObject* GetEnumOptions(gmMachine* a_machine, const gmVariable& a_element, const gmVariable&,
                              const gmVariable&)
{
    if (GetElementType(a_machine, a_element) != EL_ENUM)
    {
        return nullptr;
    }
    // EL_ENUM is returned only for a real element, so ElementTable() cannot be null here.
    return ElementTable(a_element)->Get(a_machine, "enum").GetTableObjectSafe();
}

// Reads the limits of a NumRange() element as floats; NumRange(1, 2.5) yields 1.0 and 2.5. Int and
// float ranges give false. The outputs are zeroed first, so they are defined after a failure too.
bool GetNumRange(gmMachine* a_machine, const gmVariable& a_element, const gmVariable&,
                 const gmVariable&, float& a_min, float& a_max)
{
    a_min = 0.0f;
    a_max = 0.0f;
    if (GetElementType(a_machine, a_element) != EL_NUMRANGE)
    {
        return false;
    }
    gmTableObject* element = ElementTable(a_element);
    if (!element->Get(a_machine, "numrange").IsInt())
    {
        return false;
    }
    gmVariable minVar = element->Get(a_machine, "range_min");
    gmVariable maxVar = element->Get(a_machine, "range_max");
    if (!minVar.IsNumber() || !maxVar.IsNumber())
    {
        return false;
    }
    a_min = minVar.GetFloatSafe();
    a_max = maxVar.GetFloatSafe();
    return true;
}

gmVariable GetObjectValue(gmMachine*, const gmVariable&, const char*)
{
    return gmVariable();
}
} // namespace gmSchema
