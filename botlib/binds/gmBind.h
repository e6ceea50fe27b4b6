// The value-type binding template: exposes a native class T to scripts as a user
// type whose binding class B supplies the constructor, methods, properties and
// optional operators and text. Every script object holds a pooled record with
// the native pointer, an ownership flag and a table of its own (for extra
// members on extensible types). All state is class-wide: one type per process.
//
// B supplies:
//   static const char* GetTypeName();
//   static T* Constructor(gmThread* thread);          // null refuses
//   static void Destructor(T* object);                 // script-owned objects
//   static void registerFunctions(gmMachine* machine);
//   static void registerProperties();
//   static void AsString(T* object, char* buffer, int length);   // optional text
//   static void DebugInfo(gmUserObject*, gmMachine*, gmDebugChildInfoCallback);
//       (only used when B sets HasDebugInfo to true)
#ifndef GMBIND_H
#define GMBIND_H

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmMem.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <new>
#include <string>

// djb2 over the bytes of a property name, 32-bit, read as signed
inline int32_t gmBindHashName(const char* a_name)
{
    // Starts from 5381 and takes hash * 33 + byte, wrapping at 32 bits: "a" gives 5381 * 33 + 97 =
    // 177670, and "ab" gives 177670 * 33 + 98 = 5863208. Unsigned arithmetic keeps the wrap well
    // defined.
    uint32_t hash = 5381;
    // Bytes are read as unsigned so that characters above 127 hash the same whether or not plain
    // char is signed. A null name ends the loop at once and yields the start value, like an empty
    // one.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(a_name); c && *c; ++c)
    {
        hash = hash * 33u + *c;
    }
    return static_cast<int32_t>(hash);
}

template <class T> struct gmBindUserObject
{
    // CreateObject allocates it for every object, extensible or not. gmfTrace must gray it, as the
    // record is not itself a collected object.
    gmTableObject* m_table;
    T* m_object;
    // True when native code owns m_object: gmfDestruct then frees the record but leaves the object
    // alone. False for copies and for objects from B::Constructor.
    bool m_native;
};

// Reader and writer of one property. Auto-properties name a 32-bit int or float
// member; their accessors get that member's address.
template <class T> struct gmBindPropertyFunctionPair
{
    // For a getter a_operands[0] receives the result; for a setter a_operands[1] is the new value.
    // False means refused: a read then gives null and a write raises a script exception.
    typedef bool (*Accessor)(T* a_object, gmThread* a_thread, gmVariable* a_operands);
    typedef bool (*FieldAccessor)(void* a_field, gmThread* a_thread, gmVariable* a_operands);

    std::string m_name;
    Accessor m_getter = nullptr;
    Accessor m_setter = nullptr;
    FieldAccessor m_fieldGetter = nullptr;
    FieldAccessor m_fieldSetter = nullptr;
    // Chooses which pair is called: the field accessors when true, the object accessors when
    // false. The other pair stays null.
    bool m_isAutoProp = false;
    int m_propType = GM_NULL;
    int T::*m_intField = nullptr;
    float T::*m_floatField = nullptr;

    // Valid only for auto-properties: with neither member pointer set, the float branch would
    // apply a null one.
    void* FieldOf(T* a_object) const
    {
        if (m_intField)
        {
            return &(a_object->*m_intField);
        }
        return &(a_object->*m_floatField);
    }
};

// Operator slots a binding may fill, in registration order.
enum gmBindOperator
{
    // These values index m_operatorFunctions and both tables in RegisterOperators, so a new entry
    // needs the same position in all three and a trampoline of its own number.
    opGetIndex = 0,
    opSetIndex,
    opAdd,
    opSub,
    opMul,
    opDiv,
    opNeg,
    opRem,
    opBitOr,
    opBitXOr,
    opBitAnd,
    opBitShiftLeft,
    opBitShiftRight,
    opBitInv,
    opLessThan,
    opGreaterThan,
    opLessThanOrEqual,
    opGreaterThanOrEqual,
    opIsEqual,
    opIsNotEqual,
    opPos,
    opNot,
    gmBindNumOperators
};

// Returns nothing, so a binding's operator cannot report failure through its result:
// gmOpTrampoline answers GM_OK after the call.
typedef void (*gmBindOperatorFunction)(gmThread* a_thread, gmVariable* a_operands);

template <class T, class B> class gmBind
{
  public:
    typedef gmBindUserObject<T> Record;
    typedef gmBindPropertyFunctionPair<T> Property;
    typedef std::map<int32_t, Property> PropertyMap;

    // GM_NULL until Initialise runs; GetRecord and the functions that make objects take that as
    // the sign that the type is not registered yet.
    static gmType m_gmType;
    static bool m_extensible;
    // Keyed by gmBindHashName and filled by emplace, which keeps an existing entry, so running
    // Initialise again leaves the first registrations in place.
    static PropertyMap m_propertyFunctions;
    static gmBindOperatorFunction m_operatorFunctions[gmBindNumOperators];

    static void Initialise(gmMachine* a_machine, bool a_extensible)
    {
        // Registers a global function under the type's name, so a script makes an object by
        // calling that name.
        const gmFunctionEntry typeLib[] = {{B::GetTypeName(), gmfConstructor, nullptr}};
        a_machine->RegisterLibrary(typeLib, 1);
        // The type must exist before B::registerFunctions, which may refer to m_gmType, and before
        // the callbacks and operators that are attached to it.
        m_gmType = a_machine->CreateUserType(B::GetTypeName());
        m_extensible = a_extensible;
        B::registerFunctions(a_machine);
        a_machine->RegisterUserCallbacks(m_gmType, gmfTrace, gmfDestruct, AsString,
                                         B::HasDebugInfo ? B::DebugInfo : DebugInfo);
        // The slots are cleared after registerFunctions and before registerProperties, so only
        // those filled from registerProperties survive until RegisterOperators.
        for (gmBindOperatorFunction& op : m_operatorFunctions)
        {
            op = nullptr;
        }
        B::registerProperties();
        a_machine->RegisterTypeOperator(m_gmType, O_GETDOT, nullptr, gmOpGetDot);
        a_machine->RegisterTypeOperator(m_gmType, O_SETDOT, nullptr, gmOpSetDot);
        RegisterOperators(a_machine);
    }

    // -- making script objects ----------------------------------------------------

    static gmUserObject* WrapObject(gmMachine* a_machine, T* a_object)
    {
        // Ownership stays with the caller: the native flag keeps gmfDestruct from calling
        // B::Destructor, so the object must outlive its use by scripts. Before registration the
        // result is null.
        return m_gmType ? CreateObject(a_machine, a_object, true) : nullptr;
    }
    static void PushObject(gmThread* a_thread, const T& a_value)
    {
        // The script object gets and owns a heap copy, so changes made by the script do not reach
        // a_value. The copy ends in B::Destructor, which must therefore accept objects made with
        // new. Before registration nothing is pushed.
        if (m_gmType)
        {
            a_thread->PushUser(CreateObject(a_thread->GetMachine(), new T(a_value), false));
        }
    }
    static void SetObject(gmMachine* a_machine, gmVariable& a_variable, const T& a_value)
    {
        // Copies as PushObject does, but into a variable; without a registered type the variable
        // keeps its old value.
        if (m_gmType)
        {
            a_variable.SetUser(CreateObject(a_machine, new T(a_value), false));
        }
    }

    // the native object of a value of this type, or null
    static T* GetNative(const gmVariable& a_value)
    {
        Record* record = GetRecord(a_value);
        return record ? record->m_object : nullptr;
    }
    static T* GetThisObject(gmThread* a_thread) { return GetNative(*a_thread->GetThis()); }
    static Record* GetRecord(const gmVariable& a_value)
    {
        // The type has to match exactly: types derived from this one are not accepted. The test of
        // m_gmType also keeps a null value from matching before registration, when both types
        // would be GM_NULL.
        if (!m_gmType || a_value.m_type != m_gmType)
        {
            return nullptr;
        }
        gmUserObject* user = a_value.GetUserObjectSafe();
        return user ? static_cast<Record*>(user->m_user) : nullptr;
    }

    // -- registering properties ----------------------------------------------------

    static void BindProperty(const char* a_name, typename Property::Accessor a_getter,
                             typename Property::Accessor a_setter)
    {
        // Either accessor may be null: that direction of access then goes on to the object's table
        // if the type is extensible.
        Property property;
        property.m_name = a_name;
        property.m_getter = a_getter;
        property.m_setter = a_setter;
        m_propertyFunctions.emplace(gmBindHashName(a_name), property);
    }
    static void BindAutoProperty(const char* a_name, int T::*a_field, bool a_readOnly = false)
    {
        Property property;
        property.m_name = a_name;
        property.m_isAutoProp = true;
        property.m_propType = GM_INT;
        property.m_intField = a_field;
        property.m_fieldGetter = _autoprop_getInt;
        // A null writer makes gmOpSetDot pass over the property, so assignments from a script do
        // not reach the member.
        property.m_fieldSetter = a_readOnly ? nullptr : _autoprop_setInt;
        m_propertyFunctions.emplace(gmBindHashName(a_name), property);
    }
    static void BindAutoProperty(const char* a_name, float T::*a_field, bool a_readOnly = false)
    {
        Property property;
        property.m_name = a_name;
        property.m_isAutoProp = true;
        property.m_propType = GM_FLOAT;
        property.m_floatField = a_field;
        property.m_fieldGetter = _autoprop_getFloat;
        property.m_fieldSetter = a_readOnly ? nullptr : _autoprop_setFloat;
        m_propertyFunctions.emplace(gmBindHashName(a_name), property);
    }

    // -- auto-property accessors -------------------------------------------------------

    static bool _autoprop_getFloat(void* a_field, gmThread*, gmVariable* a_operands)
    {
        a_operands[0].SetFloat(*static_cast<float*>(a_field));
        return true;
    }
    static bool _autoprop_setFloat(void* a_field, gmThread*, gmVariable* a_operands)
    {
        if (a_operands[1].IsInt())
        {
            *static_cast<float*>(a_field) = static_cast<float>(a_operands[1].m_value.m_int);
            return true;
        }
        if (a_operands[1].IsFloat())
        {
            *static_cast<float*>(a_field) = a_operands[1].m_value.m_float;
            return true;
        }
        // Strings, null and other types leave the field untouched; the false becomes a script
        // exception in gmOpSetDot.
        return false;
    }
    static bool _autoprop_getInt(void* a_field, gmThread*, gmVariable* a_operands)
    {
        a_operands[0].SetInt(*static_cast<int*>(a_field));
        return true;
    }
    // a float is converted (saturating), never stored as its bit pattern; other
    // types are refused
    static bool _autoprop_setInt(void* a_field, gmThread*, gmVariable* a_operands)
    {
        if (a_operands[1].IsInt())
        {
            *static_cast<int*>(a_field) = a_operands[1].m_value.m_int;
            return true;
        }
        if (a_operands[1].IsFloat())
        {
            *static_cast<int*>(a_field) = gmFloatToIntSaturate(a_operands[1].m_value.m_float);
            return true;
        }
        return false;
    }

    // the property of that exact name: a different name with the same hash
    // is not the property
    static const Property* FindProperty(const char* a_name)
    {
        auto found = m_propertyFunctions.find(gmBindHashName(a_name));
        if (found == m_propertyFunctions.end() || found->second.m_name != a_name)
        {
            return nullptr;
        }
        return &found->second;
    }

    // the template's text form: the native object's address
    static void AddressText(const void* a_object, char* a_buffer, int a_length)
    {
        // snprintf cuts the text to fit and terminates it. a_length must not be negative, as the
        // cast would turn it into a huge size.
        snprintf(a_buffer, static_cast<size_t>(a_length), "%p", a_object);
    }

  private:
    static gmMemFixed& Pool()
    {
        // There is one pool per pair of T and B, created on first use and shared by all machines
        // in the process.
        static gmMemFixed pool(sizeof(Record), 1024);
        return pool;
    }

    // The same figure is added in CreateObject and taken off in gmfDestruct, so the machine's
    // count balances. Memory that T allocates for itself is not included.
    static int KnownSize() { return static_cast<int>(sizeof(T) + sizeof(Record)); }

    static gmUserObject* CreateObject(gmMachine* a_machine, T* a_object, bool a_native)
    {
        // The collector stays off until the record is attached to its user object: the new table
        // is reachable only through that object, and a collection in between could free it.
        DisableGCInScope gcOff(a_machine);
        // Placement new into a pool block; gmfDestruct undoes it with an explicit destructor call
        // and Pool().Free, and delete must not be used on it.
        Record* record = new (Pool().Alloc()) Record;
        record->m_table = a_machine->AllocTableObject();
        record->m_object = a_object;
        record->m_native = a_native;
        a_machine->AdjustKnownMemoryUsed(KnownSize());
        return a_machine->AllocUserObject(record, m_gmType);
    }

    static int gmfConstructor(gmThread* a_thread)
    {
        T* object = B::Constructor(a_thread);
        if (!object)
        {
            return GM_EXCEPTION;
        }
        a_thread->PushUser(CreateObject(a_thread->GetMachine(), object, false));
        return GM_OK;
    }

    static bool gmfTrace(gmMachine*, gmUserObject* a_object, gmGarbageCollector* a_gc, const int,
                         int& a_workDone)
    {
        Record* record = static_cast<Record*>(a_object->m_user);
        // The collector knows nothing of the record's layout, so the table must be marked here or
        // it could be freed while the object lives.
        if (record && record->m_table)
        {
            a_gc->GrayObject(record->m_table);
        }
        a_workDone += 2;
        return true;
    }

    static void gmfDestruct(gmMachine* a_machine, gmUserObject* a_object)
    {
        Record* record = static_cast<Record*>(a_object->m_user);
        if (!record)
        {
            return;
        }
        a_machine->AdjustKnownMemoryUsed(-KnownSize());
        if (!record->m_native && record->m_object)
        {
            B::Destructor(record->m_object);
        }
        record->~Record();
        Pool().Free(record);
        // Cleared so that GetRecord, or a second call here, finds no record instead of a freed
        // block.
        a_object->m_user = nullptr;
    }

    static void AsString(gmObject* a_object, char* a_buffer, int a_length)
    {
        if (!a_buffer || a_length <= 0)
        {
            return;
        }
        a_buffer[0] = 0;
        gmUserObject* user = static_cast<gmUserObject*>(a_object);
        Record* record =
            user->m_userType == m_gmType ? static_cast<Record*>(user->m_user) : nullptr;
        if (record && record->m_object)
        {
            B::AsString(record->m_object, a_buffer, a_length);
        }
    }

    static void DebugInfo(gmObject* a_object, gmMachine* a_machine,
                          gmDebugChildInfoCallback a_callback)
    {
        DebugTableInfo(a_object, a_machine, a_callback);
    }

    // at most 255 characters of a text into a 256-byte buffer, which may hold it already
    static void CopyCut(char (&a_buffer)[256], const char* a_text)
    {
        // Printing a buffer into itself is undefined, so text already in place is left there. Text
        // from elsewhere is cut: 300 characters become 255 and a terminator.
        if (a_text != a_buffer)
        {
            snprintf(a_buffer, sizeof(a_buffer), "%s", a_text ? a_text : "");
        }
        a_buffer[sizeof(a_buffer) - 1] = '\0';
    }

  public:
    // the object's own table entries, one callback each
    static void DebugTableInfo(gmObject* a_object, gmMachine* a_machine,
                               gmDebugChildInfoCallback a_callback)
    {
        gmUserObject* user = static_cast<gmUserObject*>(a_object);
        Record* record =
            user->m_userType == m_gmType ? static_cast<Record*>(user->m_user) : nullptr;
        if (!record || !record->m_table || !a_callback)
        {
            return;
        }
        gmTableIterator it;
        for (gmTableNode* node = record->m_table->GetFirst(it); node;
             node = record->m_table->GetNext(it))
        {
            char key[256], value[256];
            const gmVariable keyVar = node->GetKey();
            const gmVariable valueVar = node->GetValue();
            // a string answers with its own text, not in the buffer: cut a copy of it
            CopyCut(key, keyVar.AsString(a_machine, key, sizeof(key)));
            CopyCut(value, valueVar.AsString(a_machine, value, sizeof(value)));
            // Values of types above GM_ENTITY hand their object reference to the callback; types
            // up to and including GM_ENTITY pass 0.
            const int id =
                valueVar.m_type > GM_ENTITY ? static_cast<int>(valueVar.m_value.m_ref) : 0;
            a_callback(key, value, a_machine->GetTypeName(valueVar.m_type), id);
        }
    }

  private:
    // Operand 0 is the object and operand 1 the member name; the answer replaces operand 0. A
    // bound property with a reader wins over a table entry of the same name.
    static int gmOpGetDot(gmThread* a_thread, gmVariable* a_operands)
    {
        Record* record = GetRecord(a_operands[0]);
        // Reading from an object without a native pointer gives null and no exception, unlike
        // gmOpSetDot, which raises one.
        if (!record || !record->m_object)
        {
            a_operands[0].Nullify();
            return GM_OK;
        }
        T* object = record->m_object;
        const char* name = a_operands[1].GetCStringSafe("");
        const Property* found = FindProperty(name);
        if (found && (found->m_getter || found->m_fieldGetter))
        {
            const Property& property = *found;
            // The reader writes to a local, so a refused read gives plain null and not a
            // half-written result.
            gmVariable result;
            const bool done =
                property.m_isAutoProp
                    ? property.m_fieldGetter(property.FieldOf(object), a_thread, &result)
                    : property.m_getter(object, a_thread, &result);
            a_operands[0] = done ? result : gmVariable::s_null;
            return GM_OK;
        }
        a_operands[0] = m_extensible ? record->m_table->Get(a_operands[1]) : gmVariable::s_null;
        return GM_OK;
    }

    // Operand 0 is the object, 1 the new value and 2 the name, so the name does not sit where
    // gmOpGetDot finds it.
    static int gmOpSetDot(gmThread* a_thread, gmVariable* a_operands)
    {
        Record* record = GetRecord(a_operands[0]);
        if (!record || !record->m_object)
        {
            a_operands[0].Nullify();
            return GM_EXCEPTION;
        }
        T* object = record->m_object;
        const char* name = a_operands[2].GetCStringSafe("");
        const Property* found = FindProperty(name);
        if (found && (found->m_setter || found->m_fieldSetter))
        {
            const Property& property = *found;
            const bool done =
                property.m_isAutoProp
                    ? property.m_fieldSetter(property.FieldOf(object), a_thread, a_operands)
                    : property.m_setter(object, a_thread, a_operands);
            if (done)
            {
                return GM_OK;
            }
            a_operands[0].Nullify();
            return GM_EXCEPTION;
        }
        if (m_extensible)
        {
            record->m_table->Set(a_thread->GetMachine(), a_operands[2], a_operands[1]);
            return GM_OK;
        }
        a_operands[0].Nullify();
        return GM_EXCEPTION;
    }

    // The machine calls plain functions that are not told which operator was meant, so the slot
    // number is fixed at compile time, with one instance per slot.
    template <int N> static int gmOpTrampoline(gmThread* a_thread, gmVariable* a_operands)
    {
        // The slot is read on each call, so one that is empty at that moment raises an exception.
        if (!m_operatorFunctions[N])
        {
            a_operands[0].Nullify();
            return GM_EXCEPTION;
        }
        m_operatorFunctions[N](a_thread, a_operands);
        return GM_OK;
    }

    static void RegisterOperators(gmMachine* a_machine)
    {
        // The orders must agree: opAdd is 2, machineOps[2] is O_ADD and trampolines[2] calls
        // m_operatorFunctions[2].
        static const gmOperator machineOps[gmBindNumOperators] = {O_GETIND,
                                                                  O_SETIND,
                                                                  O_ADD,
                                                                  O_SUB,
                                                                  O_MUL,
                                                                  O_DIV,
                                                                  O_NEG,
                                                                  O_REM,
                                                                  O_BIT_OR,
                                                                  O_BIT_XOR,
                                                                  O_BIT_AND,
                                                                  O_BIT_SHIFTLEFT,
                                                                  O_BIT_SHIFTRIGHT,
                                                                  O_BIT_INV,
                                                                  O_LT,
                                                                  O_GT,
                                                                  O_LTE,
                                                                  O_GTE,
                                                                  O_EQ,
                                                                  O_NEQ,
                                                                  O_POS,
                                                                  O_NOT};
        static const gmOperatorFunction trampolines[gmBindNumOperators] = {
            gmOpTrampoline<0>,  gmOpTrampoline<1>,  gmOpTrampoline<2>,  gmOpTrampoline<3>,
            gmOpTrampoline<4>,  gmOpTrampoline<5>,  gmOpTrampoline<6>,  gmOpTrampoline<7>,
            gmOpTrampoline<8>,  gmOpTrampoline<9>,  gmOpTrampoline<10>, gmOpTrampoline<11>,
            gmOpTrampoline<12>, gmOpTrampoline<13>, gmOpTrampoline<14>, gmOpTrampoline<15>,
            gmOpTrampoline<16>, gmOpTrampoline<17>, gmOpTrampoline<18>, gmOpTrampoline<19>,
            gmOpTrampoline<20>, gmOpTrampoline<21>};
        for (int i = 0; i < gmBindNumOperators; ++i)
        {
            // Empty slots are not registered, which leaves the machine's own handling of that
            // operator in place for the type.
            if (m_operatorFunctions[i])
            {
                a_machine->RegisterTypeOperator(m_gmType, machineOps[i], nullptr, trampolines[i]);
            }
        }
    }
};

template <class T, class B> gmType gmBind<T, B>::m_gmType = GM_NULL;
template <class T, class B> bool gmBind<T, B>::m_extensible = true;
template <class T, class B> typename gmBind<T, B>::PropertyMap gmBind<T, B>::m_propertyFunctions;
template <class T, class B>
gmBindOperatorFunction gmBind<T, B>::m_operatorFunctions[gmBindNumOperators];

#endif
