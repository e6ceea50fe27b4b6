/*
 * Implements the script value: storing objects in it, reading it back with conversion, turning it
 * into text, and hashing and comparing it. The setters write the type and clear the whole payload
 * before storing a reference, so no bytes of an earlier value remain. The readers test the type
 * first and fall back to a default or null on a mismatch. The text functions write into the
 * caller's buffer, except that a string value is returned directly, so callers must use the
 * returned pointer. Hash and Compare work on the raw payload, and objects count by identity, not
 * content.
 */
#include "gmVariable.h"

#include "gmFunctionObject.h"
#include "gmGCRoot.h"
#include "gmMachine.h"
#include "gmTableObject.h"

#include <cstdio>

const gmVariable gmVariable::s_null;

void gmVariable::SetString(gmStringObject* a_string)
{
    m_type = GM_STRING;
    ClearPayload();
    m_value.m_ref = gmPtrToRef(a_string);
}

void gmVariable::SetString(gmMachine* a_machine, const char* a_text)
{
    SetString(a_machine->AllocStringObject(a_text));
}

void gmVariable::SetTable(gmTableObject* a_table)
{
    m_type = GM_TABLE;
    ClearPayload();
    m_value.m_ref = gmPtrToRef(a_table);
}

void gmVariable::SetFunction(gmFunctionObject* a_function)
{
    m_type = GM_FUNCTION;
    ClearPayload();
    m_value.m_ref = gmPtrToRef(a_function);
}

// The type id comes from the object itself, so a_user must not be null.
void gmVariable::SetUser(gmUserObject* a_user)
{
    m_type = (gmType)a_user->m_userType;
    ClearPayload();
    m_value.m_ref = gmPtrToRef(a_user);
}

void gmVariable::SetUser(gmMachine* a_machine, void* a_pointer, int a_userType)
{
    SetUser(a_machine->AllocUserObject(a_pointer, a_userType));
}

void gmVariable::Set(gmMachine*, const gmGCRoot<gmFunctionObject>& a_root)
{
    if (gmFunctionObject* function = a_root.Resolve())
    {
        SetFunction(function);
    }
    else
    {
        Nullify();
    }
}

void gmVariable::Set(gmMachine*, const gmGCRoot<gmTableObject>& a_root)
{
    if (gmTableObject* table = a_root.Resolve())
    {
        SetTable(table);
    }
    else
    {
        Nullify();
    }
}

// GetFunctionObjectSafe gives null for a value of another type, and that null is what empties the
// root.
void gmVariable::Get(gmMachine* a_machine, gmGCRoot<gmFunctionObject>& a_root) const
{
    a_root.Set(GetFunctionObjectSafe(), a_machine);
}

void gmVariable::Get(gmMachine* a_machine, gmGCRoot<gmTableObject>& a_root) const
{
    a_root.Set(GetTableObjectSafe(), a_machine);
}

// Floats convert too: 3.9 gives 3, -3.9 gives -3 and 3e9 gives 2147483647. NaN gives 0, not
// a_default, which is kept for types that are not numbers.
int gmVariable::GetIntSafe(int a_default) const
{
    if (m_type == GM_INT)
    {
        return m_value.m_int;
    }
    if (m_type == GM_FLOAT)
    {
        float value = m_value.m_float;
        // truncation toward zero, saturated where the float is out of int range
        if (value != value)
        {
            return 0;
        }
        // The bound is 2 to the power 31 because a float cannot hold 2147483647 exactly.
        // Converting an out-of-range float to int is undefined in C++, so the limits are tested
        // before the cast.
        if (value >= 2147483648.0f)
        {
            return 2147483647;
        }
        if (value <= -2147483648.0f)
        {
            return -2147483647 - 1;
        }
        return (int)value;
    }
    return a_default;
}

float gmVariable::GetFloatSafe(float a_default) const
{
    if (m_type == GM_FLOAT)
    {
        return m_value.m_float;
    }
    if (m_type == GM_INT)
    {
        // Ints beyond 24 bits may be rounded: 16777217 becomes 16777216.
        return (float)m_value.m_int;
    }
    return a_default;
}

// Ints and floats by their value, null false, every other value true.
bool gmVariable::GetBoolSafe() const
{
    switch (m_type)
    {
    case GM_NULL:
        return false;
    case GM_INT:
        return m_value.m_int != 0;
    case GM_FLOAT:
        return m_value.m_float != 0.0f;
    // Entity handle 0 and a zero vector are therefore true.
    default:
        return true;
    }
}

const char* gmVariable::GetCStringSafe(const char* a_default) const
{
    gmStringObject* string = GetStringObjectSafe();
    return string ? string->GetString() : a_default;
}

// Null can mean a value of another type or a user object that holds a null pointer.
void* gmVariable::GetUserSafe(int a_userType) const
{
    gmUserObject* user = GetUserObjectSafe(a_userType);
    return user ? user->m_user : nullptr;
}

gmUserObject* gmVariable::GetUserObjectSafe(int a_userType) const
{
    // The second test rejects a built-in type id passed as a_userType, which could match m_type
    // although the object is no gmUserObject.
    return (m_type == a_userType && m_type >= GM_USER) ? gmRefToPtr<gmUserObject>(m_value.m_ref)
                                                       : nullptr;
}

const char* gmVariable::AsString(gmMachine* a_machine, char* a_buffer, int a_len) const
{
    if (m_type == GM_STRING)
    {
        // The buffer is not touched here, so it may be null for a string.
        return GetCStringSafe("");
    }
    if (a_buffer == nullptr || a_len <= 0)
    {
        return "";
    }
    switch (m_type)
    {
    case GM_NULL:
        snprintf(a_buffer, (size_t)a_len, "null");
        break;
    case GM_INT:
        snprintf(a_buffer, (size_t)a_len, "%d", m_value.m_int);
        break;
    case GM_FLOAT:
        snprintf(a_buffer, (size_t)a_len, "%g", (double)m_value.m_float);
        break;
    case GM_VEC3:
        snprintf(a_buffer, (size_t)a_len, "(%.3f, %.3f, %.3f)", (double)m_value.m_vec3.x,
                 (double)m_value.m_vec3.y, (double)m_value.m_vec3.z);
        break;
    // The number in brackets is the low 16 bits of the handle: 0x20005 prints as "entity:0x20005
    // (5)".
    case GM_ENTITY:
        snprintf(a_buffer, (size_t)a_len, "entity:0x%x (%d)", (unsigned)m_value.m_enthndl,
                 m_value.m_enthndl & 0xffff);
        break;
    case GM_FUNCTION:
    {
        gmFunctionObject* function = GetFunctionObjectSafe();
        const char* source = nullptr;
        const char* filename = nullptr;
        if (function && a_machine->GetSourceCode(function->GetSourceId(), source, filename))
        {
            snprintf(a_buffer, (size_t)a_len, "%s (%s)", function->GetDebugName(), filename);
        }
        else
        {
            snprintf(a_buffer, (size_t)a_len, "%s",
                     function ? function->GetDebugName() : "__unknown");
        }
        break;
    }
    // Tables and user types come here; a registered callback writes the text, otherwise the type
    // name and the low half of the reference do.
    default:
    {
        gmAsStringCallback asString = a_machine->GetUserAsStringCallback(m_type);
        if (asString)
        {
            asString(GetObject(), a_buffer, a_len);
        }
        else
        {
            snprintf(a_buffer, (size_t)a_len, "%s:0x%x", a_machine->GetTypeName(m_type),
                     gmLow32(m_value.m_ref));
        }
        break;
    }
    }
    // A callback may fill the buffer without ending it, so the last byte is forced to zero.
    a_buffer[a_len - 1] = '\0';
    return a_buffer;
}

const char* gmVariable::AsStringWithType(gmMachine* a_machine, char* a_buffer, int a_len) const
{
    if (a_buffer == nullptr || a_len <= 0)
    {
        return "";
    }
    int written = snprintf(a_buffer, (size_t)a_len, "%s: ", a_machine->GetTypeName(m_type));
    // With no room for even one character of the value, the prefix is returned alone, cut if need
    // be.
    if (written < 0 || written >= a_len - 1)
    {
        a_buffer[a_len - 1] = '\0';
        return a_buffer;
    }
    char* rest = a_buffer + written;
    int restLen = a_len - written;
    const char* text = AsString(a_machine, rest, restLen);
    // A string value comes back as its own pointer and still has to be copied behind the prefix.
    if (text != rest)
    {
        snprintf(rest, (size_t)restLen, "%s", text);
    }
    a_buffer[a_len - 1] = '\0';
    return a_buffer;
}

// Reports a table's entries one by one and leaves user types to their registered callback; other
// values have no children to report.
void gmVariable::DebugInfo(gmMachine* a_machine, gmDebugChildInfoCallback a_callback) const
{
    if (m_type == GM_VEC3 || m_type == GM_STRING || m_type == GM_FUNCTION)
    {
        return;
    }
    if (m_type == GM_TABLE)
    {
        gmTableObject* table = GetTableObjectSafe();
        gmTableIterator it;
        for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
        {
            // These buffers last for one entry, so the callback must copy any text it wants to
            // keep.
            char keyText[256];
            char valueText[256];
            gmVariable key = node->GetKey();
            gmVariable value = node->GetValue();
            const char* keyString = key.AsString(a_machine, keyText, sizeof(keyText));
            const char* valueString = value.AsString(a_machine, valueText, sizeof(valueText));
            int id = 0;
            // Other values, functions among them, are reported with id 0.
            if (value.m_type == GM_STRING || value.m_type == GM_TABLE || value.m_type >= GM_USER)
            {
                id = (int)gmLow32(value.m_value.m_ref);
            }
            a_callback(keyString, valueString, a_machine->GetTypeName(value.m_type), id);
        }
        return;
    }
    if (gmDebugInfoCallback debugInfo = a_machine->GetUserDebugInfoCallback(m_type))
    {
        if (m_type >= GM_USER)
        {
            debugInfo(GetObject(), a_machine, a_callback);
        }
    }
}

// A reference whose low word is 0x1000 hashes to 0x400. For a vector only x counts, so vectors
// with equal x collide and Compare has to tell them apart.
gmuint32 gmVariable::Hash() const
{
    gmuint32 first = gmLoad<gmuint32>(&m_value);
    if (IsReference())
    {
        return gmLow32(m_value.m_ref) / 4u;
    }
    return first;
}

// Int 1 and float 1.0 differ because their types do. Within a type the order is by bytes, not by
// number: on a little-endian machine 1 compares above 256. Likewise 0.0 and -0.0 are unequal,
// while a NaN equals one with the same bits.
int gmVariable::Compare(const gmVariable& a_other) const
{
    if (m_type != a_other.m_type)
    {
        return m_type < a_other.m_type ? -1 : 1;
    }
    size_t bytes = sizeof(gmuint32);
    if (m_type == GM_VEC3)
    {
        // A vector compares all 12 bytes; ints, floats and entities only the first 4.
        bytes = sizeof(gmVec3Data);
    }
    else if (IsReference())
    {
        if (m_value.m_ref == a_other.m_value.m_ref)
        {
            return 0;
        }
        return m_value.m_ref < a_other.m_value.m_ref ? -1 : 1;
    }
    else if (m_type == GM_NULL)
    {
        return 0;
    }
    return memcmp(&m_value, &a_other.m_value, bytes);
}

char* gmItoa(int a_value, char* a_buffer, int a_radix)
{
    static const char s_digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    bool isSigned = a_radix < 0;
    unsigned radix = (unsigned)(isSigned ? -a_radix : a_radix);
    // Radix 0, 1 and -1 are refused as well; the buffer is then left unwritten.
    if (a_radix < -36 || a_radix > 36 || radix < 2)
    {
        return nullptr;
    }
    // Unsigned radixes show the bit pattern: -1 gives FFFFFFFF in radix 16 but -1 in radix -16.
    gmuint32 magnitude = (gmuint32)a_value;
    bool negative = isSigned && a_value < 0;
    if (negative)
    {
        // Negating as unsigned also works for the smallest int, whose magnitude 2147483648 does
        // not fit an int.
        magnitude = 0u - magnitude;
    }
    char reversed[34];
    int count = 0;
    // Digits come out lowest first, so 26 in radix 16 is stored as A, 1 and copied backwards as
    // 1A. The loop runs at least once, so zero gives "0".
    do
    {
        reversed[count++] = s_digits[magnitude % radix];
        magnitude /= radix;
    } while (magnitude != 0);
    char* out = a_buffer;
    // The longest result is the smallest int in radix -2: a sign, 32 digits and the terminator,
    // which is 34 bytes.
    if (negative)
    {
        *out++ = '-';
    }
    while (count > 0)
    {
        *out++ = reversed[--count];
    }
    *out = '\0';
    return a_buffer;
}
