// The script value: a 32-bit type id and a 16-byte payload, copied by value everywhere.
// Types up to GM_ENTITY hold their value in the payload; from GM_STRING upward the payload
// is a 64-bit reference to a collectable object of the machine.
#ifndef GMVARIABLE_H
#define GMVARIABLE_H

#include "gmConfig.h"

class gmMachine;
class gmObject;
class gmStringObject;
class gmTableObject;
class gmFunctionObject;
class gmUserObject;
template <class T> class gmGCRoot;

struct gmVec3Data
{
    float x, y, z;
};

// Reports one child of a value to a debugger: name text, value text, type name, object id.
typedef void (*gmDebugChildInfoCallback)(const char* a_name, const char* a_value,
                                         const char* a_typeName, int a_objectId);

class gmVariable
{
  public:
    gmType m_type;
    union
    {
        int m_int;
        float m_float;
        gmptr m_ref;
        int m_debug_ref;
        gmVec3Data m_vec3;
        int m_enthndl;
    } m_value;

    static const gmVariable s_null;

    gmVariable() : m_type(GM_NULL) { ClearPayload(); }
    gmVariable(gmType a_type, gmptr a_ref) : m_type(a_type)
    {
        ClearPayload();
        m_value.m_ref = a_ref;
    }
    explicit gmVariable(int a_value) : m_type(GM_INT)
    {
        ClearPayload();
        m_value.m_int = a_value;
    }
    explicit gmVariable(float a_value) : m_type(GM_FLOAT)
    {
        ClearPayload();
        m_value.m_float = a_value;
    }
    gmVariable(float a_x, float a_y, float a_z) : m_type(GM_VEC3)
    {
        ClearPayload();
        m_value.m_vec3 = gmVec3Data{a_x, a_y, a_z};
    }
    explicit gmVariable(gmStringObject* a_string) { SetString(a_string); }
    explicit gmVariable(gmTableObject* a_table) { SetTable(a_table); }
    explicit gmVariable(gmFunctionObject* a_function) { SetFunction(a_function); }
    explicit gmVariable(gmUserObject* a_user) { SetUser(a_user); }

    static gmVariable Entity(int a_handle)
    {
        gmVariable var;
        var.SetEntity(a_handle);
        return var;
    }

    void Nullify()
    {
        m_type = GM_NULL;
        ClearPayload();
    }
    void SetInt(int a_value)
    {
        m_type = GM_INT;
        ClearPayload();
        m_value.m_int = a_value;
    }
    void SetFloat(float a_value)
    {
        m_type = GM_FLOAT;
        ClearPayload();
        m_value.m_float = a_value;
    }
    void SetVector(float a_x, float a_y, float a_z)
    {
        m_type = GM_VEC3;
        ClearPayload();
        m_value.m_vec3 = gmVec3Data{a_x, a_y, a_z};
    }
    void SetEntity(int a_handle)
    {
        m_type = GM_ENTITY;
        ClearPayload();
        m_value.m_enthndl = a_handle;
    }
    void SetString(gmStringObject* a_string);
    void SetString(gmMachine* a_machine, const char* a_text);
    void SetTable(gmTableObject* a_table);
    void SetFunction(gmFunctionObject* a_function);
    void SetUser(gmUserObject* a_user);
    void SetUser(gmMachine* a_machine, void* a_pointer, int a_userType);
    // The rooted object, or null when the root is empty.
    void Set(gmMachine* a_machine, const gmGCRoot<gmFunctionObject>& a_root);
    void Set(gmMachine* a_machine, const gmGCRoot<gmTableObject>& a_root);
    // The root takes this value's object when it is of the root's kind; else it is emptied.
    void Get(gmMachine* a_machine, gmGCRoot<gmFunctionObject>& a_root) const;
    void Get(gmMachine* a_machine, gmGCRoot<gmTableObject>& a_root) const;

    bool IsNull() const { return m_type == GM_NULL; }
    bool IsInt() const { return m_type == GM_INT; }
    bool IsFloat() const { return m_type == GM_FLOAT; }
    bool IsNumber() const { return m_type == GM_INT || m_type == GM_FLOAT; }
    bool IsString() const { return m_type == GM_STRING; }
    bool IsTable() const { return m_type == GM_TABLE; }
    bool IsFunction() const { return m_type == GM_FUNCTION; }
    bool IsVector() const { return m_type == GM_VEC3; }
    bool IsEntity() const { return m_type == GM_ENTITY; }
    bool IsUser() const { return m_type >= GM_USER; }
    // Decided by the type alone: an object's address says nothing about liveness.
    bool IsReference() const { return m_type > GM_ENTITY; }

    int GetInt() const { return m_value.m_int; }
    float GetFloat() const { return m_value.m_float; }
    void GetVector(float& a_x, float& a_y, float& a_z) const
    {
        a_x = m_value.m_vec3.x;
        a_y = m_value.m_vec3.y;
        a_z = m_value.m_vec3.z;
    }
    int GetEntity() const { return m_value.m_enthndl; }
    // The referenced object of a reference value, else null.
    gmObject* GetObject() const
    {
        return IsReference() ? gmRefToPtr<gmObject>(m_value.m_ref) : nullptr;
    }

    int GetIntSafe(int a_default = 0) const;
    float GetFloatSafe(float a_default = 0.0f) const;
    bool GetBoolSafe() const;
    // inline: the interpreter asks these on every call, return and member access
    gmStringObject* GetStringObjectSafe() const
    {
        return m_type == GM_STRING ? gmRefToPtr<gmStringObject>(m_value.m_ref) : nullptr;
    }
    gmTableObject* GetTableObjectSafe() const
    {
        return m_type == GM_TABLE ? gmRefToPtr<gmTableObject>(m_value.m_ref) : nullptr;
    }
    gmFunctionObject* GetFunctionObjectSafe() const
    {
        return m_type == GM_FUNCTION ? gmRefToPtr<gmFunctionObject>(m_value.m_ref) : nullptr;
    }
    const char* GetCStringSafe(const char* a_default = "") const;
    void* GetUserSafe(int a_userType) const;
    gmUserObject* GetUserObjectSafe(int a_userType) const;
    gmUserObject* GetUserObjectSafe() const
    {
        return m_type >= GM_USER ? gmRefToPtr<gmUserObject>(m_value.m_ref) : nullptr;
    }

    const char* AsString(gmMachine* a_machine, char* a_buffer, int a_len) const;
    const char* AsStringWithType(gmMachine* a_machine, char* a_buffer, int a_len) const;
    void DebugInfo(gmMachine* a_machine, gmDebugChildInfoCallback a_callback) const;

    // Hash key support: first 32 payload bits, divided by 4 for references.
    gmuint32 Hash() const;
    // < 0, 0, > 0: type first, then payload; objects by identity.
    int Compare(const gmVariable& a_other) const;
    bool SameValue(const gmVariable& a_other) const { return Compare(a_other) == 0; }

  private:
    void ClearPayload() { std::memset(&m_value, 0, sizeof(m_value)); }
};

static_assert(sizeof(gmVariable) == 24, "script values are 24 bytes on every ABI");

// A value kept in a record that may be only 4-byte aligned: held as bytes, copied in and out.
struct gmVariableBytes
{
    unsigned char m_bytes[sizeof(gmVariable)];
    gmVariable Get() const { return gmLoad<gmVariable>(m_bytes); }
    void Set(const gmVariable& a_value) { gmStore<gmVariable>(m_bytes, a_value); }
};

// Integer to text; radix 2..36 unsigned, -36..-2 signed. The buffer holds 34 bytes.
char* gmItoa(int a_value, char* a_buffer, int a_radix);

#endif
