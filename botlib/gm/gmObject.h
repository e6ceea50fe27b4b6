// Collectable objects other than tables and functions: the base, interned strings and
// native user objects. Records live in the machine's pools; Destruct gives back their data
// and returns the record through gmMachine::FreeObject.
#ifndef GMOBJECT_H
#define GMOBJECT_H

#include "gmGarbageCollector.h"

class gmObject : public gmGCObjBase
{
  public:
    virtual gmType GetType() const = 0;
    gmptr GetRef() const { return gmPtrToRef(this); }

  protected:
    ~gmObject() = default;
};

class gmStringObject;

// Where an interned string sits in the machine's string table, with the text's full intern
// hash. Not virtual: it only adds fields to the record.
class gmStringTableLink
{
  public:
    gmuint32 m_hash = 0;
    // the string's slot in gmStringTable while it is in the table
    gmuint32 m_slot = 0;
#if UINTPTR_MAX > 0xffffffffu
    // unused: keeps the record at the 64 bytes a string is counted as on 64-bit systems
    // (32 on 32-bit systems, without it)
    void* m_spare = nullptr;
#endif
};

class gmStringObject final : public gmObject, public gmStringTableLink
{
  public:
    gmStringObject(const char* a_string, int a_length) : m_string(a_string), m_length(a_length) {}

    void Destruct(gmMachine* a_machine) override;
    gmType GetType() const override { return GM_STRING; }

    const char* GetString() const { return m_string; }
    int GetLength() const { return m_length; }
    // The intern hash: with it the string table is rebuilt without hashing texts again, and
    // a joined text gets its hash without hashing a whole text again.
    gmuint32 GetHash() const { return m_hash; }
    void SetHash(gmuint32 a_hash) { m_hash = a_hash; }
    operator const char*() const { return m_string; }

    const char* m_string;
    int m_length;
};

class gmUserObject final : public gmObject
{
  public:
    gmUserObject(void* a_user, int a_userType) : m_userType(a_userType), m_user(a_user) {}

    void Destruct(gmMachine* a_machine) override;
    bool Trace(gmMachine* a_machine, gmGarbageCollector* a_gc, const int a_workLeftToGo,
               int& a_workDone) override;
    gmType GetType() const override { return (gmType)m_userType; }

    int m_userType;
    void* m_user;
};

#endif
