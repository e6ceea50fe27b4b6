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

// Chain link of the machine's string intern table, with the text's full intern hash. Not
// virtual: its place in the record holds the hash, so the record keeps its size.
class gmStringHashNode
{
  public:
    gmStringObject* m_hashNext = nullptr;
    gmuint32 m_hash = 0;
};

class gmStringObject final : public gmObject, public gmStringHashNode
{
  public:
    gmStringObject(const char* a_string, int a_length) : m_string(a_string), m_length(a_length) {}

    void Destruct(gmMachine* a_machine) override;
    gmType GetType() const override { return GM_STRING; }

    const char* GetString() const { return m_string; }
    int GetLength() const { return m_length; }
    // The intern hash: with it a string finds its bucket when it leaves the table, and a
    // joined text gets its hash without hashing a whole text again.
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
