// Binding templates: turn a native class into a script type whose objects expose the class's
// member functions and data members, and give native code a handle on a named global table.
// One registration per class and machine; wrapped objects carry a BoundObject as user data.
#ifndef GMBINDER2_H
#define GMBINDER2_H

#include "gmGCRoot.h"
#include "gmLibHelpers.h"
#include "gmThread.h"
#include "gmVec3.h"

#include <cstdio>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace gmBind2
{
// The user data of each wrapped object. WrapObject allocates it with new and gmfGarbageCollect
// deletes it; NullifyUserObject only empties it, since the script object may live on.
template <class T> struct BoundObject
{
    T* m_NativeObj;
    // Null for types not registered as extensible, unless CloneTable supplies one. A null table is
    // what turns off extra members.
    gmTableObject* m_Table;
    // True when native code owns the object; false lets the collector or NullifyUserObject delete
    // it.
    bool m_Native;
};

enum DocType
{
    Prop = 0,
    Func = 1,
    Operator = 2
};

struct gmDoc
{
    std::string m_Name;
    std::string m_Type;
    std::string m_Comment;
    DocType m_DocType;
    // The number of parameters for typed member functions, -1 for raw script functions, whose
    // count is not known here, and 0 for properties.
    int m_Arguments;
    gmOperator m_Op;
};
typedef std::list<gmDoc> DocumentationList;

// Readers and writers of one property; the offset and bit of the original layout are
// captured in the closures.
template <class T> struct gmPropertyFunctionPair
{
    // Two forms exist side by side: closures that answer nonzero for done, made by AddVar and
    // var_bitfield, and plain bool functions passed to var. The closure is tried first.
    std::function<int(T*, gmThread*, gmVariable*)> m_Getter;
    std::function<int(T*, gmThread*, gmVariable*)> m_Setter;
    bool (*m_GetterRaw)(T*, gmThread*, gmVariable*) = nullptr;
    bool (*m_SetterRaw)(T*, gmThread*, gmVariable*) = nullptr;
};

// The state is static per T because the machine calls plain functions, which find the type, the
// properties and the hooks through T alone. Registering T again therefore replaces the type and
// name for the whole process.
template <class T> class ClassBase
{
  public:
    typedef void (*pfnAsStringCallback)(T* a_native, char* a_buffer, int a_size);
    typedef void (*pfnTraceCallback)(T* a_native, gmMachine* a_machine, gmGarbageCollector* a_gc);
    // The two hooks run before the property map is searched; true means the access was handled and
    // ends it there.
    typedef bool (*pfnGetDotEx)(gmThread* a_thread, T* a_native, const char* a_name,
                                gmVariable* a_operands);
    typedef bool (*pfnSetDotEx)(gmThread* a_thread, T* a_native, const char* a_name,
                                gmVariable* a_operands);
    // std::less<> finds by the script's name text without building a std::string per access
    typedef std::map<std::string, gmPropertyFunctionPair<T>, std::less<>> PropertyMap;

    static gmType m_ClassType;
    // Only the pointer is kept, so the name passed to Class must stay valid for as long as the
    // type is used.
    static const char* m_ClassName;
    static bool m_Extensible;
    static pfnAsStringCallback m_AsStringCallback;
    static pfnTraceCallback m_TraceCallback;
    static pfnGetDotEx m_GetDotEx;
    static pfnSetDotEx m_SetDotEx;
    static PropertyMap m_Properties;

    // The bound record of a value of this class, or of a type derived from it.
    static BoundObject<T>* GetBound(gmMachine* a_machine, const gmVariable& a_value)
    {
        if (m_ClassType == GM_NULL || !a_value.IsUser())
        {
            return nullptr;
        }
        // Climbs from the value's type through GetTypeParent until it meets m_ClassType. It gives
        // up at a type below GM_USER, or at one that is its own parent, which would otherwise loop
        // forever.
        gmType type = a_value.m_type;
        while (type != m_ClassType && type >= GM_USER)
        {
            gmType parent = a_machine->GetTypeParent(type);
            if (parent == type)
            {
                break;
            }
            type = parent;
        }
        if (type != m_ClassType)
        {
            return nullptr;
        }
        gmUserObject* user = a_value.GetUserObjectSafe();
        // The cast requires that a derived type also stores a BoundObject<T> of this same T as its
        // user data.
        return user ? static_cast<BoundObject<T>*>(user->m_user) : nullptr;
    }

    static T* GetNative(gmThread* a_thread)
    {
        BoundObject<T>* bound = GetBound(a_thread->GetMachine(), *a_thread->GetThis());
        return bound ? bound->m_NativeObj : nullptr;
    }

    static gmGCRoot<gmUserObject> WrapObject(gmMachine* a_machine, T* a_instance, bool a_native)
    {
        // An empty root is the answer for a null instance or an unregistered class, so callers
        // should test the root before use.
        gmGCRoot<gmUserObject> root;
        if (a_instance == nullptr || m_ClassType == GM_NULL)
        {
            return root;
        }
        // Neither the table nor the user object is reachable until the root holds it, so the
        // collector stays off across both allocations.
        DisableGCInScope gcOff(a_machine);
        BoundObject<T>* bound = new BoundObject<T>{
            a_instance, m_Extensible ? a_machine->AllocTableObject() : nullptr, a_native};
        root.Set(a_machine->AllocUserObject(bound, m_ClassType), a_machine);
        return root;
    }

    // Cuts a script object off from its native one. Scripts may still hold the object, but dot
    // access then raises an exception. The record itself stays for gmfGarbageCollect to free.
    static void NullifyUserObject(gmGCRoot<gmUserObject>& a_root)
    {
        gmUserObject* user = a_root.Resolve();
        if (user == nullptr || user->m_userType != m_ClassType)
        {
            return;
        }
        if (BoundObject<T>* bound = static_cast<BoundObject<T>*>(user->m_user))
        {
            if (!bound->m_Native)
            {
                delete bound->m_NativeObj;
            }
            // A script-owned object has just been deleted; clearing the pointer keeps
            // gmfGarbageCollect from deleting it a second time.
            bound->m_NativeObj = nullptr;
        }
    }

    // Gives the target a duplicate of the source's table in place of any table it had; the two
    // sets of entries are not merged. If either root is empty, or the source has no table, nothing
    // changes.
    static void CloneTable(gmMachine* a_machine, gmGCRoot<gmUserObject>& a_from,
                           gmGCRoot<gmUserObject>& a_to)
    {
        BoundObject<T>* from = a_from ? GetBound(a_machine, gmVariable(a_from.Resolve())) : nullptr;
        BoundObject<T>* to = a_to ? GetBound(a_machine, gmVariable(a_to.Resolve())) : nullptr;
        if (from && to && from->m_Table)
        {
            DisableGCInScope gcOff(a_machine);
            to->m_Table = from->m_Table->Duplicate(a_machine);
        }
    }

  protected:
    static int Handled(bool a_done) { return a_done ? GM_OK : GM_EXCEPTION; }

    // Searches in a fixed order: the m_GetDotEx hook, the bound properties, then the object's
    // table. Operand 0 holds the object and receives the result, operand 1 is the name.
    static int gmBind2OpGetDot(gmThread* a_thread, gmVariable* a_operands)
    {
        BoundObject<T>* bound = GetBound(a_thread->GetMachine(), a_operands[0]);
        if (bound == nullptr || bound->m_NativeObj == nullptr)
        {
            a_thread->GetMachine()->GetLog().LogEntry("getdot failed on null user type");
            a_operands[0].Nullify();
            return GM_EXCEPTION;
        }
        const char* name = a_operands[1].IsString() ? a_operands[1].GetCStringSafe("") : "";
        if (m_GetDotEx && m_GetDotEx(a_thread, bound->m_NativeObj, name, a_operands))
        {
            return GM_OK;
        }
        auto found = m_Properties.find(name);
        if (found == m_Properties.end())
        {
            if (bound->m_Table)
            {
                // The lookup uses the operand itself and not the name text, so keys of other
                // types, such as ints, work on extensible objects too.
                a_operands[0] = bound->m_Table->Get(a_operands[1]);
                return GM_OK;
            }
            a_operands[0].Nullify();
            return GM_EXCEPTION;
        }
        // readers and writers answer 1 for done: the interpreter expects GM_OK
        if (found->second.m_Getter)
        {
            return Handled(found->second.m_Getter(bound->m_NativeObj, a_thread, a_operands) != 0);
        }
        // an accessor's answer is its truth value, never an exception
        if (found->second.m_GetterRaw)
        {
            return found->second.m_GetterRaw(bound->m_NativeObj, a_thread, a_operands) ? 1 : 0;
        }
        a_operands[0].Nullify();
        return GM_EXCEPTION;
    }

    // Searches in the same order as a read, with its own hook first. The operands are the object,
    // the new value and the name.
    static int gmBind2OpSetDot(gmThread* a_thread, gmVariable* a_operands)
    {
        BoundObject<T>* bound = GetBound(a_thread->GetMachine(), a_operands[0]);
        if (bound == nullptr || bound->m_NativeObj == nullptr)
        {
            a_thread->GetMachine()->GetLog().LogEntry("setdot failed on null user type");
            a_operands[0].Nullify();
            return GM_EXCEPTION;
        }
        const char* name = a_operands[2].IsString() ? a_operands[2].GetCStringSafe("") : "";
        if (m_SetDotEx && m_SetDotEx(a_thread, bound->m_NativeObj, name, a_operands))
        {
            return GM_OK;
        }
        auto found = m_Properties.find(name);
        if (found == m_Properties.end())
        {
            // Only names that are not bound properties get here, so a read-only member cannot be
            // shadowed by a table entry.
            if (bound->m_Table)
            {
                bound->m_Table->Set(a_thread->GetMachine(), a_operands[2], a_operands[1]);
                return GM_OK;
            }
            a_operands[0].Nullify();
            return GM_EXCEPTION;
        }
        if (found->second.m_Setter)
        {
            return Handled(found->second.m_Setter(bound->m_NativeObj, a_thread, a_operands) != 0);
        }
        if (found->second.m_SetterRaw)
        {
            return found->second.m_SetterRaw(bound->m_NativeObj, a_thread, a_operands) ? 1 : 0;
        }
        // Read-only properties end here, having neither kind of writer.
        a_operands[0].Nullify();
        return GM_EXCEPTION;
    }

    static int gmBind2OpBool(gmThread* a_thread, gmVariable* a_operands)
    {
        BoundObject<T>* bound = GetBound(a_thread->GetMachine(), a_operands[0]);
        a_operands[0].SetInt(bound ? 1 : 0);
        return GM_OK;
    }

    static bool gmfTraceObject(gmMachine* a_machine, gmUserObject* a_object,
                               gmGarbageCollector* a_gc, const int, int& a_workDone)
    {
        BoundObject<T>* bound = static_cast<BoundObject<T>*>(a_object->m_user);
        // The collector does not know the record's layout, so its table has to be marked here to
        // stay alive.
        if (bound && bound->m_Table)
        {
            a_gc->GrayObject(bound->m_Table);
        }
        // Lets a class mark script objects that its native instance refers to; it is skipped once
        // the native object is gone.
        if (bound && bound->m_NativeObj && m_TraceCallback)
        {
            m_TraceCallback(bound->m_NativeObj, a_machine, a_gc);
        }
        a_workDone += 2;
        return true;
    }

    static void gmfGarbageCollect(gmMachine*, gmUserObject* a_object)
    {
        BoundObject<T>* bound = static_cast<BoundObject<T>*>(a_object->m_user);
        if (bound)
        {
            // The native object is deleted only if the script owns it and NullifyUserObject has
            // not already taken it away. The record is deleted in either case.
            if (bound->m_NativeObj && !bound->m_Native)
            {
                delete bound->m_NativeObj;
            }
            delete bound;
        }
        a_object->m_user = nullptr;
    }

    static void gmfAsStringCallback(gmObject* a_object, char* a_buffer, int a_len)
    {
        gmUserObject* user = static_cast<gmUserObject*>(a_object);
        BoundObject<T>* bound = static_cast<BoundObject<T>*>(user->m_user);
        if (bound == nullptr || bound->m_NativeObj == nullptr || a_len <= 0)
        {
            return;
        }
        if (m_AsStringCallback)
        {
            m_AsStringCallback(bound->m_NativeObj, a_buffer, a_len);
        }
        else
        {
            std::snprintf(a_buffer, (size_t)a_len, "%p", (void*)bound->m_NativeObj);
        }
    }
};

template <class T> gmType ClassBase<T>::m_ClassType = GM_NULL;
template <class T> const char* ClassBase<T>::m_ClassName = "";
template <class T> bool ClassBase<T>::m_Extensible = false;
template <class T>
typename ClassBase<T>::pfnAsStringCallback ClassBase<T>::m_AsStringCallback = nullptr;
template <class T> typename ClassBase<T>::pfnTraceCallback ClassBase<T>::m_TraceCallback = nullptr;
template <class T> typename ClassBase<T>::pfnGetDotEx ClassBase<T>::m_GetDotEx = nullptr;
template <class T> typename ClassBase<T>::pfnSetDotEx ClassBase<T>::m_SetDotEx = nullptr;
template <class T> typename ClassBase<T>::PropertyMap ClassBase<T>::m_Properties;

// -- parameter conversion and results -----------------------------------------------------

template <class A> struct Param;

// Each specialisation reads one script argument into a Store, and false means a mismatch. A
// parameter type without a specialisation fails to compile, as the general template has no body.
template <> struct Param<int>
{
    typedef int Store;
    static bool Get(gmThread* a_thread, int a_index, Store& a_out)
    {
        if (!gmCheckParam(a_thread, a_index, GM_INT, "int"))
        {
            return false;
        }
        a_out = a_thread->Param(a_index).GetInt();
        return true;
    }
};

template <> struct Param<bool>
{
    typedef bool Store;
    static bool Get(gmThread* a_thread, int a_index, Store& a_out)
    {
        // The argument is read as an int: 0 is false and any other number, such as -1, is true.
        int value = 0;
        if (!Param<int>::Get(a_thread, a_index, value))
        {
            return false;
        }
        a_out = value != 0;
        return true;
    }
};

template <> struct Param<float>
{
    typedef float Store;
    static bool Get(gmThread* a_thread, int a_index, Store& a_out)
    {
        const gmVariable& value = a_thread->Param(a_index);
        if (!value.IsNumber())
        {
            a_thread->GetMachine()->GetLog().LogEntry("expecting param %d as float or int",
                                                      a_index);
            return false;
        }
        a_out = value.GetFloatSafe();
        return true;
    }
};

template <> struct Param<std::string>
{
    typedef std::string Store;
    static bool Get(gmThread* a_thread, int a_index, Store& a_out)
    {
        if (!gmCheckParam(a_thread, a_index, GM_STRING, "string"))
        {
            return false;
        }
        a_out = a_thread->ParamString(a_index);
        return true;
    }
};

template <> struct Param<Vec3>
{
    typedef Vec3 Store;
    static bool Get(gmThread* a_thread, int a_index, Store& a_out)
    {
        if (!gmCheckParam(a_thread, a_index, GM_VEC3, "vec3"))
        {
            return false;
        }
        a_thread->ParamVector(a_index, a_out.x, a_out.y, a_out.z);
        return true;
    }
};

// Strips const and references, so a parameter declared as const std::string& is read by
// Param<std::string>.
template <class A> using ParamOf = Param<typename std::decay<A>::type>;

inline void PushResult(gmThread* a_thread, bool a_value)
{
    a_thread->PushInt(a_value ? 1 : 0);
}
inline void PushResult(gmThread* a_thread, int a_value)
{
    a_thread->PushInt(a_value);
}
inline void PushResult(gmThread* a_thread, float a_value)
{
    a_thread->PushFloat(a_value);
}
inline void PushResult(gmThread* a_thread, const std::string& a_value)
{
    a_thread->PushNewString(a_value.c_str(), (int)a_value.size());
}
inline void PushResult(gmThread* a_thread, const Vec3& a_value)
{
    a_thread->PushVector(a_value.x, a_value.y, a_value.z);
}

// A typed member function exposed to scripts.
template <class T, class R, class... A> class GMExportFunctor : public gmObjFunctor
{
  public:
    // Takes the object as its first argument, which lets const and non-const member functions
    // share this class.
    typedef std::function<R(T*, A...)> Function;
    explicit GMExportFunctor(Function a_function) : m_Function(std::move(a_function)) {}

    int operator()(gmThread* a_thread) override
    {
        const int count = (int)sizeof...(A);
        // Too few arguments are an error; surplus ones are ignored.
        if (a_thread->GetNumParams() < count)
        {
            a_thread->GetMachine()->GetLog().LogEntry("expecting %d param(s)", count);
            return GM_EXCEPTION;
        }
        T* native = ClassBase<T>::GetNative(a_thread);
        if (native == nullptr)
        {
            a_thread->GetMachine()->GetLog().LogEntry("Script function on null %s object",
                                                      ClassBase<T>::m_ClassName);
            return GM_EXCEPTION;
        }
        // The index sequence pairs each parameter type with its position: for a function taking
        // (int, float) it is 0, 1, so script parameter 0 fills the int and 1 the float.
        return Call(a_thread, native, std::index_sequence_for<A...>());
    }

  private:
    template <size_t... I> int Call(gmThread* a_thread, T* a_native, std::index_sequence<I...>)
    {
        // The converted values live in this tuple, so reference parameters of the native function
        // have something to bind to until the call returns. Each Store type must be default
        // constructible.
        std::tuple<typename ParamOf<A>::Store...> args;
        // Elements of a braced list are evaluated left to right, and the test of ok skips Get
        // after a failure, so later parameters are neither read nor reported.
        bool ok = true;
        // converted in order; the first mismatch stops the rest
        (void)std::initializer_list<int>{
            (ok = ok && ParamOf<A>::Get(a_thread, (int)I, std::get<I>(args)), 0)...};
        if (!ok)
        {
            return GM_EXCEPTION;
        }
        Invoke(a_thread, a_native, std::get<I>(args)...);
        return GM_OK;
    }

    template <class... S> void Invoke(gmThread* a_thread, T* a_native, S&... a_args)
    {
        // A void call cannot be passed to PushResult, so the branch is chosen at compile time; for
        // void functions nothing is pushed here.
        if constexpr (std::is_void<R>::value)
        {
            m_Function(a_native, a_args...);
        }
        else
        {
            PushResult(a_thread, m_Function(a_native, a_args...));
        }
    }

    Function m_Function;
};

// -- property readers and writers ---------------------------------------------------------

template <class T, class M> struct PropertyAccess;

// In each specialisation a read puts the member into operand 0, a write takes the value from
// operand 1, and both answer 1 for done. Member types without a specialisation do not compile.
template <class T> struct PropertyAccess<T, float>
{
    static int Get(float& a_member, gmThread*, gmVariable* a_operands)
    {
        a_operands[0].SetFloat(a_member);
        return 1;
    }
    static int Set(float& a_member, gmThread*, gmVariable* a_operands)
    {
        const gmVariable& value = a_operands[1];
        // An int is converted; any other type stores 0.0 and still counts as done, unlike
        // Param<float>, which refuses it.
        a_member =
            value.IsFloat() ? value.GetFloat() : (value.IsInt() ? (float)value.GetInt() : 0.0f);
        return 1;
    }
};

template <class T> struct PropertyAccess<T, int>
{
    static int Get(int& a_member, gmThread*, gmVariable* a_operands)
    {
        a_operands[0].SetInt(a_member);
        return 1;
    }
    static int Set(int& a_member, gmThread*, gmVariable* a_operands)
    {
        const gmVariable& value = a_operands[1];
        // Floats go through gmFloatToIntSaturate; a string or null stores 0 and raises no
        // exception.
        a_member = value.IsInt() ? value.GetInt()
                                 : (value.IsFloat() ? gmFloatToIntSaturate(value.GetFloat()) : 0);
        return 1;
    }
};

template <class T> struct PropertyAccess<T, bool>
{
    static int Get(bool& a_member, gmThread*, gmVariable* a_operands)
    {
        a_operands[0].SetInt(a_member ? 1 : 0);
        return 1;
    }
    static int Set(bool& a_member, gmThread*, gmVariable* a_operands)
    {
        const gmVariable& value = a_operands[1];
        a_member = value.IsInt()     ? value.GetInt() != 0
                   : value.IsFloat() ? gmFloatToIntSaturate(value.GetFloat()) != 0
                                     : false;
        return 1;
    }
};

template <class T> struct PropertyAccess<T, std::string>
{
    static int Get(std::string& a_member, gmThread* a_thread, gmVariable* a_operands)
    {
        a_operands[0].SetString(
            a_thread->GetMachine()->AllocStringObject(a_member.c_str(), (int)a_member.size()));
        return 1;
    }
    static int Set(std::string& a_member, gmThread*, gmVariable* a_operands)
    {
        a_member = a_operands[1].IsString() ? a_operands[1].GetCStringSafe() : "";
        return 1;
    }
};

template <class T, class O> struct PropertyAccess<T, gmGCRoot<O>>
{
    static int Get(gmGCRoot<O>& a_member, gmThread*, gmVariable* a_operands)
    {
        if (O* object = a_member.Resolve())
        {
            a_operands[0] = gmVariable(object->GetType(), object->GetRef());
        }
        else
        {
            a_operands[0].Nullify();
        }
        return 1;
    }
    static int Set(gmGCRoot<O>& a_member, gmThread* a_thread, gmVariable* a_operands)
    {
        const gmVariable& value = a_operands[1];
        gmObject* object = value.GetObject();
        // The type test is what makes the static_cast valid. Anything else, null included, clears
        // the root, so a script can drop a stored function by assigning null.
        if (object && value.m_type == ExpectedType())
        {
            a_member.Set(static_cast<O*>(object), a_thread->GetMachine());
        }
        else
        {
            a_member = gmGCRoot<O>();
        }
        return 1;
    }
    static gmType ExpectedType()
    {
        // Roots on anything but gmStringObject expect a function, so this specialisation fits only
        // string and function roots.
        return std::is_same<O, gmStringObject>::value ? GM_STRING : GM_FUNCTION;
    }
};

// -- class registration -------------------------------------------------------------------

template <class T> class Class : public ClassBase<T>
{
  public:
    typedef ClassBase<T> Base;

    // Creates the type and attaches its callbacks and operators, so it has to run before members
    // are added. The registering methods return *this and can be chained.
    Class(const char* a_name, gmMachine* a_machine, bool a_extensible = true) : m_Machine(a_machine)
    {
        Base::m_ClassName = a_name;
        Base::m_ClassType = a_machine->CreateUserType(a_name);
        Base::m_Extensible = a_extensible;
        // The map is static, so entries of an earlier registration must go first; AddProperty
        // inserts without overwriting and would otherwise keep the old ones.
        Base::m_Properties.clear();
        a_machine->RegisterUserCallbacks(Base::m_ClassType, Base::gmfTraceObject,
                                         Base::gmfGarbageCollect, Base::gmfAsStringCallback);
        a_machine->RegisterTypeOperator(Base::m_ClassType, O_GETDOT, nullptr,
                                        Base::gmBind2OpGetDot);
        a_machine->RegisterTypeOperator(Base::m_ClassType, O_SETDOT, nullptr,
                                        Base::gmBind2OpSetDot);
        a_machine->RegisterTypeOperator(Base::m_ClassType, O_BOOL, nullptr, Base::gmBind2OpBool);
    }

    // R and A are deduced from the member pointer, so the parameter checks follow the native
    // signature. The closure captures the pointer and applies it to the object that
    // GMExportFunctor found.
    template <class R, class... A>
    Class& func(R (T::*a_function)(A...), const char* a_name, const char* a_comment = "")
    {
        return AddFunctor(
            new GMExportFunctor<T, R, A...>([a_function](T* a_native, A... a_args) -> R
                                            { return (a_native->*a_function)(a_args...); }),
            a_name, a_comment, (int)sizeof...(A));
    }

    template <class R, class... A>
    Class& func(R (T::*a_function)(A...) const, const char* a_name, const char* a_comment = "")
    {
        return AddFunctor(
            new GMExportFunctor<T, R, A...>([a_function](T* a_native, A... a_args) -> R
                                            { return (a_native->*a_function)(a_args...); }),
            a_name, a_comment, (int)sizeof...(A));
    }

    // A raw script function reads its own parameters and has to find its object itself, for
    // example with GetNative. The typed overloads do both for the caller.
    Class& func(gmCFunction a_function, const char* a_name, const char* a_comment = "")
    {
        gmFunctionEntry entry = {a_name, a_function, nullptr};
        m_Machine->RegisterTypeLibrary(Base::m_ClassType, &entry, 1);
        m_Documentation.push_back({a_name, "", a_comment, Func, -1, O_MAXOPERATORS});
        return *this;
    }

    template <class M>
    Class& var(M T::*a_member, const char* a_name, const char* a_type = "",
               const char* a_comment = "")
    {
        return AddVar(a_member, a_name, a_type, a_comment, true);
    }

    // Leaves out the writer, which makes gmBind2OpSetDot raise an exception on assignment.
    template <class M>
    Class& var_readonly(M T::*a_member, const char* a_name, const char* a_type = "",
                        const char* a_comment = "")
    {
        return AddVar(a_member, a_name, a_type, a_comment, false);
    }

    // Exposes a single bit of an int member as a property. a_bit must lie from 0 to 31, as larger
    // shifts are undefined.
    Class& var_bitfield(int T::*a_member, int a_bit, const char* a_name, const char* a_type = "",
                        const char* a_comment = "")
    {
        gmPropertyFunctionPair<T> pair;
        pair.m_Getter = [a_member, a_bit](T* a_native, gmThread*, gmVariable* a_operands)
        {
            // The shift is done on an unsigned value so the sign bit does not spread. With the
            // member at 13 and a_bit at 3, 13 >> 3 is 1 and the script reads 1.
            a_operands[0].SetInt(((unsigned)(a_native->*a_member) >> a_bit) & 1u);
            return 1;
        };
        pair.m_Setter = [a_member, a_bit](T* a_native, gmThread*, gmVariable* a_operands)
        {
            gmuint32 raw;
            // Tests the raw 32 bits of the value and not its type: int 1 and float 1.0 both set
            // the bit, int 0 and float 0.0 clear it.
            std::memcpy(&raw, &a_operands[1].m_value, sizeof(raw));
            unsigned mask = 1u << a_bit;
            unsigned bits = (unsigned)(a_native->*a_member);
            // Touches just the one bit: for a_bit 3 the mask is 8, so 5 becomes 13 when set, and
            // 13 goes back to 5 when cleared.
            a_native->*a_member = (int)(raw != 0 ? (bits | mask) : (bits & ~mask));
            return 1;
        };
        return AddProperty(a_name, pair, a_type, a_comment);
    }

    // For properties with hand-written accessors. Either may be null, and access in that direction
    // then raises an exception.
    Class& var(bool (*a_getter)(T*, gmThread*, gmVariable*),
               bool (*a_setter)(T*, gmThread*, gmVariable*), const char* a_name,
               const char* a_type = "", const char* a_comment = "")
    {
        gmPropertyFunctionPair<T> pair;
        pair.m_GetterRaw = a_getter;
        pair.m_SetterRaw = a_setter;
        return AddProperty(a_name, pair, a_type, a_comment);
    }

    // Callbacks are static per T, so the last one set applies to all objects of the class, those
    // already wrapped included.
    Class& asString(typename Base::pfnAsStringCallback a_callback)
    {
        Base::m_AsStringCallback = a_callback;
        return *this;
    }
    Class& trace(typename Base::pfnTraceCallback a_callback)
    {
        Base::m_TraceCallback = a_callback;
        return *this;
    }
    Class& getDotEx(typename Base::pfnGetDotEx a_callback)
    {
        Base::m_GetDotEx = a_callback;
        return *this;
    }
    Class& setDotEx(typename Base::pfnSetDotEx a_callback)
    {
        Base::m_SetDotEx = a_callback;
        return *this;
    }

    const DocumentationList& GetDocumentation() const { return m_Documentation; }

  private:
    Class& AddFunctor(gmObjFunctor* a_functor, const char* a_name, const char* a_comment,
                      int a_arguments)
    {
        gmFunctionEntry entry = {a_name, nullptr, a_functor};
        m_Machine->RegisterTypeLibrary(Base::m_ClassType, &entry, 1);
        m_Documentation.push_back({a_name, "", a_comment, Func, a_arguments, O_MAXOPERATORS});
        return *this;
    }

    template <class M>
    Class& AddVar(M T::*a_member, const char* a_name, const char* a_type, const char* a_comment,
                  bool a_writable)
    {
        gmPropertyFunctionPair<T> pair;
        pair.m_Getter = [a_member](T* a_native, gmThread* a_thread, gmVariable* a_operands)
        { return PropertyAccess<T, M>::Get(a_native->*a_member, a_thread, a_operands); };
        if (a_writable)
        {
            pair.m_Setter = [a_member](T* a_native, gmThread* a_thread, gmVariable* a_operands)
            { return PropertyAccess<T, M>::Set(a_native->*a_member, a_thread, a_operands); };
        }
        return AddProperty(a_name, pair, a_type, a_comment);
    }

    Class& AddProperty(const char* a_name, const gmPropertyFunctionPair<T>& a_pair,
                       const char* a_type, const char* a_comment)
    {
        // a later registration of the same name keeps the first
        Base::m_Properties.insert(std::make_pair(std::string(a_name), a_pair));
        m_Documentation.push_back({a_name, a_type, a_comment, Prop, 0, O_MAXOPERATORS});
        return *this;
    }

    gmMachine* m_Machine;
    DocumentationList m_Documentation;
};

// A handle on a named global table: native free functions and int constants go into it.
class Global
{
  public:
    Global(gmMachine* a_machine, const char* a_name = nullptr)
        : m_Machine(a_machine), m_Table(nullptr), m_TableName(a_name)
    {
        // Without a name the handle stands for the globals table itself, so whatever is added
        // becomes a plain global name.
        if (a_name == nullptr)
        {
            m_Table = a_machine->GetGlobals();
            return;
        }
        gmVariable existing = a_machine->GetGlobals()->Get(a_machine, a_name);
        // An existing table is reused, so several handles can add to the same one. If no table is
        // found under the name, a new one is stored there.
        m_Table = existing.GetTableObjectSafe();
        if (m_Table == nullptr)
        {
            DisableGCInScope gcOff(a_machine);
            m_Table = a_machine->AllocTableObject();
            a_machine->GetGlobals()->Set(a_machine, a_name, gmVariable(m_Table));
        }
    }

    Global& func(int (*a_function)(), const char* a_name)
    {
        // The new function object is reachable only once the table holds it, so the collector
        // stays off until then.
        DisableGCInScope gcOff(m_Machine);
        gmFunctionObject* function =
            m_Machine->AllocFunctionObject(nullptr, new FreeFunctor(a_function));
        m_Table->Set(m_Machine, a_name, gmVariable(function));
        return *this;
    }

    Global& var(int a_value, const char* a_name)
    {
        m_Table->Set(m_Machine, a_name, gmVariable(a_value));
        return *this;
    }

    gmTableObject* GetTable() const { return m_Table; }
    const char* GetTableName() const { return m_TableName; }

  private:
    // Adapts a plain int function to the functor interface; script arguments are ignored and the
    // result is pushed as an int.
    class FreeFunctor : public gmObjFunctor
    {
      public:
        explicit FreeFunctor(int (*a_function)()) : m_Function(a_function) {}
        int operator()(gmThread* a_thread) override
        {
            a_thread->PushInt(m_Function());
            return GM_OK;
        }

      private:
        int (*m_Function)();
    };

    gmMachine* m_Machine;
    // A raw pointer that does not root the table, so the handle depends on the table staying
    // reachable from the machine's globals.
    gmTableObject* m_Table;
    const char* m_TableName;
};
} // namespace gmBind2

#endif
