// Argument checks shared by the native libraries: each logs the machine's standard text and
// makes the native function return GM_EXCEPTION.
#ifndef GMLIBHELPERS_H
#define GMLIBHELPERS_H

#include "gmThread.h"

// The macros return from the function they stand in, so they fit only native functions that return
// an int status and name their thread a_thread. This one refuses too few arguments and lets extra
// ones pass: with N = 2, a call with three goes on and a call with one ends in GM_EXCEPTION.
#define GM_CHECK_NUM_PARAMS(N)                                                                     \
    if (a_thread->GetNumParams() < (N))                                                            \
    {                                                                                              \
        a_thread->GetMachine()->GetLog().LogEntry("expecting %d param(s)", (N));                   \
        return GM_EXCEPTION;                                                                       \
    }

// Required argument of one type; a_name is the wording of the message ("int", "string"...).
inline bool gmCheckParam(gmThread* a_thread, int a_index, gmType a_type, const char* a_name)
{
    gmType given = a_thread->ParamType(a_index);
    // The match is exact, with no conversion: an int given where GM_FLOAT is asked for fails. Use
    // gmCheckNumberParam where either number will do.
    if (given == a_type)
    {
        return true;
    }
    a_thread->GetMachine()->GetLog().LogEntry("expecting param %d as %s, got %s", a_index, a_name,
                                              a_thread->GetMachine()->GetTypeName(given));
    return false;
}

// Optional argument: null or absent passes, else it must be of the type.
inline bool gmCheckOptionalParam(gmThread* a_thread, int a_index, gmType a_type)
{
    gmType given = a_thread->ParamType(a_index);
    // A pass does not tell null from a value, so the caller still has to test the argument before
    // reading it as a_type.
    if (given == GM_NULL || given == a_type)
    {
        return true;
    }
    gmMachine* machine = a_thread->GetMachine();
    machine->GetLog().LogEntry("expecting param %d as %s, got %s", a_index,
                               machine->GetTypeName(a_type), machine->GetTypeName(given));
    return false;
}

// A float or int argument read as a float.
inline bool gmCheckNumberParam(gmThread* a_thread, int a_index, float& a_out)
{
    const gmVariable& value = a_thread->Param(a_index);
    // a_out is written on success alone; after a false result it still holds what the caller put
    // there.
    if (value.IsNumber())
    {
        a_out = value.GetFloatSafe();
        return true;
    }
    a_thread->GetMachine()->GetLog().LogEntry("expecting param %d as float or int", a_index);
    return false;
}

// VAR is declared behind the if block so that it lives on in the caller's scope. The macro is
// therefore several statements: it needs braces under a condition, and VAR must be a new name
// there. GM_CHECK_INT_PARAM(count, 0) leaves an int called count holding argument 0.
#define GM_CHECK_INT_PARAM(VAR, INDEX)                                                             \
    if (!gmCheckParam(a_thread, (INDEX), GM_INT, "int"))                                           \
    {                                                                                              \
        return GM_EXCEPTION;                                                                       \
    }                                                                                              \
    int VAR = a_thread->Param(INDEX).GetInt();

// VAR is a plain pointer and keeps nothing alive by itself.
#define GM_CHECK_STRING_PARAM(VAR, INDEX)                                                          \
    if (!gmCheckParam(a_thread, (INDEX), GM_STRING, "string"))                                     \
    {                                                                                              \
        return GM_EXCEPTION;                                                                       \
    }                                                                                              \
    const char* VAR = a_thread->ParamString(INDEX);

#define GM_CHECK_TABLE_PARAM(VAR, INDEX)                                                           \
    if (!gmCheckParam(a_thread, (INDEX), GM_TABLE, "table"))                                       \
    {                                                                                              \
        return GM_EXCEPTION;                                                                       \
    }                                                                                              \
    gmTableObject* VAR = a_thread->ParamTable(INDEX);

#define GM_CHECK_FUNCTION_PARAM(VAR, INDEX)                                                        \
    if (!gmCheckParam(a_thread, (INDEX), GM_FUNCTION, "function"))                                 \
    {                                                                                              \
        return GM_EXCEPTION;                                                                       \
    }                                                                                              \
    gmFunctionObject* VAR = a_thread->ParamFunction(INDEX);

// Saturating conversions used wherever script numbers become native ints.
inline int gmSaturateToInt(long long a_value)
{
    // The parameter is wider than int so that a result computed in 64 bits arrives whole:
    // 3000000000 becomes 2147483647.
    if (a_value > 2147483647LL)
    {
        return 2147483647;
    }
    if (a_value < -2147483647LL - 1)
    {
        // Written as a subtraction because 2147483648 does not fit an int, so the limit has no
        // literal of its own.
        return -2147483647 - 1;
    }
    return (int)a_value;
}

// Truncates toward zero; beyond the int range gives the nearest limit, NaN gives 0.
inline int gmFloatToIntSaturate(float a_value)
{
    // NaN is the one value unequal to itself. It must leave first, since it fails both range tests
    // below and would reach a cast with no defined result.
    if (a_value != a_value)
    {
        return 0;
    }
    // The bound is 2^31 because 2147483647 has no float form; the next float down is 2147483520,
    // which fits. In range, 3.9f gives 3 and -3.9f gives -3.
    if (a_value >= 2147483648.0f)
    {
        return 2147483647;
    }
    if (a_value <= -2147483648.0f)
    {
        return -2147483647 - 1;
    }
    return (int)a_value;
}

#endif
