// Tables: a chained scatter table in one node array. A key's main position is its hash
// masked by the array size; colliding keys chain through the nodes themselves, and a cursor
// runs down the array to find free nodes. The array changes only when the cursor runs out,
// so a table whose values merely change never resizes. Node arrays come from the machine's
// fixed-size set (4-byte aligned), so nodes are read and written by byte copy.
#ifndef GMTABLEOBJECT_H
#define GMTABLEOBJECT_H

#include "gmObject.h"
#include "gmVariable.h"

#include <cstddef>

typedef int gmTableIterator;

// One entry: the chain link (8 bytes on every ABI), the key and the value, 56 bytes.
class gmTableNode
{
  public:
    enum
    {
        NEXT_OFFSET = 0,
        KEY_OFFSET = 8,
        VALUE_OFFSET = 32,
        NODE_SIZE = 56,
        KEY_PAYLOAD_OFFSET = KEY_OFFSET + 8,
        VALUE_PAYLOAD_OFFSET = VALUE_OFFSET + 8
    };

    gmTableNode* GetNextInHashTable() const
    {
        return gmRefToPtr<gmTableNode>(gmLoad<gmptr>(m_bytes + NEXT_OFFSET));
    }
    void SetNextInHashTable(gmTableNode* a_next)
    {
        gmStore<gmptr>(m_bytes + NEXT_OFFSET, gmPtrToRef(a_next));
    }
    gmVariable GetKey() const { return gmLoad<gmVariable>(m_bytes + KEY_OFFSET); }
    void SetKey(const gmVariable& a_key) { gmStore<gmVariable>(m_bytes + KEY_OFFSET, a_key); }
    gmVariable GetValue() const { return gmLoad<gmVariable>(m_bytes + VALUE_OFFSET); }
    // A value is moved as its type and its payload, each in one piece (the padding between
    // them means nothing): a value is read right after it was written, and a read that spans
    // two writes waits for them to reach the cache, where one within a write is forwarded.
    void SetValue(const gmVariable& a_value)
    {
        gmStore<gmType>(m_bytes + VALUE_OFFSET, a_value.m_type);
        std::memcpy(m_bytes + VALUE_PAYLOAD_OFFSET, &a_value.m_value, sizeof(a_value.m_value));
    }
    // The value straight into a variable, without a copy in between: the interpreter reads
    // it into a stack slot that the next instruction reads again.
    void CopyValueTo(gmVariable& a_to) const
    {
        a_to.m_type = GetValueType();
        std::memcpy(&a_to.m_value, m_bytes + VALUE_PAYLOAD_OFFSET, sizeof(a_to.m_value));
    }
    // gmVariable::IsReference of the value, read without copying the value out.
    bool HasReferenceValue() const { return GetValueType() > GM_ENTITY; }
    gmType GetKeyType() const { return gmLoad<gmType>(m_bytes + KEY_OFFSET); }
    // Parts of the key without copying all of it: the first 32 payload bits and the
    // 64-bit reference.
    gmint32 GetKeyInt() const { return gmLoad<gmint32>(m_bytes + KEY_PAYLOAD_OFFSET); }
    gmptr GetKeyRef() const { return gmLoad<gmptr>(m_bytes + KEY_PAYLOAD_OFFSET); }
    gmType GetValueType() const { return gmLoad<gmType>(m_bytes + VALUE_OFFSET); }
    void SetKeyType(gmType a_type) { gmStore<gmType>(m_bytes + KEY_OFFSET, a_type); }
    bool IsFree() const { return GetKeyType() == GM_NULL; }
    void MakeFree()
    {
        SetNextInHashTable(nullptr);
        SetKeyType(GM_NULL);
    }
    // Copies key and value from another node, keeping this node's link.
    void CopyEntryFrom(const gmTableNode& a_other)
    {
        std::memcpy(m_bytes + KEY_OFFSET, a_other.m_bytes + KEY_OFFSET, NODE_SIZE - KEY_OFFSET);
    }
    // Copies link, key and value from another node.
    void CopyFrom(const gmTableNode& a_other) { std::memcpy(m_bytes, a_other.m_bytes, NODE_SIZE); }

  private:
    unsigned char m_bytes[NODE_SIZE];
};

static_assert(sizeof(gmTableNode) == gmTableNode::NODE_SIZE, "table nodes are 56 bytes");
static_assert(offsetof(gmVariable, m_value) == 8, "a value's payload follows its 8-byte head");

// the interpreter's loops call some table steps that must not become calls
#if defined(__GNUC__) || defined(__clang__)
#define GM_TABLE_ALWAYS_INLINE __attribute__((always_inline))
#else
#define GM_TABLE_ALWAYS_INLINE
#endif

class gmTableObject final : public gmObject
{
  public:
    gmTableObject() : m_nodes(nullptr), m_firstFree(nullptr), m_tableSize(0), m_slotsUsed(0) {}

    void Destruct(gmMachine* a_machine) override;
    bool Trace(gmMachine* a_machine, gmGarbageCollector* a_gc, const int a_workLeftToGo,
               int& a_workDone) override;
    gmType GetType() const override { return GM_TABLE; }

    gmVariable Get(const gmVariable& a_key) const;
    gmVariable Get(gmMachine* a_machine, const char* a_key) const;
    gmVariable Get(int a_key) const { return Get(gmVariable(a_key)); }
    gmTableNode* GetTableNode(const gmVariable& a_key) const;
    // The node of an int key, or null; inline because int-indexed loops live on it.
    gmTableNode* GetIntKeyNode(gmint32 a_key) const
    {
        return m_nodes ? FindIntKey(GM_INT, a_key) : nullptr;
    }
    // The node of a reference key (a member name), or null; inline for member access.
    gmTableNode* GetRefKeyNode(gmType a_type, gmptr a_ref) const
    {
        return m_nodes ? FindRefKey(a_type, a_ref) : nullptr;
    }
    // Get of a reference key (a global's name) into a_to, out of line so that the
    // interpreter loop stays small.
    void CopyRefKeyValue(gmType a_type, gmptr a_ref, gmVariable& a_to) const;
    gmTableNode* GetTableNode(gmMachine* a_machine, const gmVariable& a_key,
                              bool a_caseSense) const;
    gmVariable GetLinearSearch(const char* a_key) const;

    void Set(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value,
             bool a_disableWriteBarrier = false);
    // Set of a key that a lookup just failed to find, with a value that is not null: the
    // insertion Set would come to, without searching again.
    void SetAbsentKey(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value);
    // The common case of SetAbsentKey for an int key, inline for int-indexed loops: where the
    // key's main position is free and is not the free cursor's node, the entry goes there and
    // the cursor stays, as Insert would do. False, with nothing done, in every other case.
    GM_TABLE_ALWAYS_INLINE bool InsertAbsentIntKeyAtHome(const gmVariable& a_key,
                                                         const gmVariable& a_value)
    {
        if (m_nodes == nullptr)
        {
            return false;
        }
        gmTableNode* main = m_nodes + ((gmuint32)a_key.m_value.m_int & (gmuint32)(m_tableSize - 1));
        if (!main->IsFree() || main == m_firstFree)
        {
            return false;
        }
        main->SetKey(a_key);
        main->SetValue(a_value);
        ++m_slotsUsed;
        return true;
    }
    void Set(gmMachine* a_machine, const char* a_key, const gmVariable& a_value);
    void Set(gmMachine* a_machine, const char* a_key, const char* a_value);
    void Set(gmMachine* a_machine, const gmVariable& a_key, const char* a_value);
    void Set(gmMachine* a_machine, int a_key, const gmVariable& a_value);
    void Set(gmMachine* a_machine, int a_key, const char* a_value);

    int Count() const { return m_slotsUsed; }
    int GetTableSize() const { return m_tableSize; }
    gmTableNode* GetFirst(gmTableIterator& a_it) const;
    gmTableNode* GetNext(gmTableIterator& a_it) const;
    // Index of a node in the array, for tests and listings.
    int GetNodeIndex(const gmTableNode* a_node) const { return (int)(a_node - m_nodes); }
    int GetFirstFreeIndex() const { return m_firstFree ? (int)(m_firstFree - m_nodes) : -1; }

    gmTableObject* Duplicate(gmMachine* a_machine);
    void CopyTo(gmMachine* a_machine, gmTableObject* a_dest);
    void RemoveAndDeleteAll(gmMachine* a_machine);
    void Construct(gmMachine* a_machine);
    void AllocSize(gmMachine* a_machine, int a_nodes);
    void Resize(gmMachine* a_machine);

  private:
    // The chain walks of the exact lookup, one per kind of key equality.
    // Int and entity keys: the hash is the int itself and equality compares the int.
    gmTableNode* FindIntKey(gmType a_type, gmint32 a_key) const
    {
        gmTableNode* node = m_nodes + ((gmuint32)a_key & (gmuint32)(m_tableSize - 1));
        do
        {
            if (node->GetKeyType() == a_type && node->GetKeyInt() == a_key)
            {
                return node;
            }
            node = node->GetNextInHashTable();
        } while (node);
        return nullptr;
    }
    // Reference keys: hashed by address and equal by identity.
    gmTableNode* FindRefKey(gmType a_type, gmptr a_ref) const
    {
        gmTableNode* node = m_nodes + ((gmLow32(a_ref) >> 2) & (gmuint32)(m_tableSize - 1));
        do
        {
            if (node->GetKeyType() == a_type && node->GetKeyRef() == a_ref)
            {
                return node;
            }
            node = node->GetNextInHashTable();
        } while (node);
        return nullptr;
    }
    static gmuint32 KeyHash(const gmVariable& a_key);
    static bool KeysEqual(const gmVariable& a_a, const gmVariable& a_b);
    gmTableNode* MainPosition(const gmVariable& a_key) const;
    void NewArray(gmMachine* a_machine, int a_nodes);
    void AllocArray(gmMachine* a_machine, int a_nodes);
    bool DoubleStayingLow(gmMachine* a_machine);
    int DoubleInOrder(const gmTableNode* a_old, int a_size);
    void WriteBarrier(gmMachine* a_machine, const gmVariable& a_old) const;
    void Insert(gmMachine* a_machine, gmTableNode* a_main, const gmVariable& a_key,
                const gmVariable& a_value);
    // After a node was taken: the free cursor down to the next free node, or a resize
    // where it runs out.
    void MoveFreeCursor(gmMachine* a_machine);
    void Remove(gmMachine* a_machine, gmTableNode* a_node, gmTableNode* a_prev,
                bool a_disableWriteBarrier);

    gmTableNode* m_nodes;
    gmTableNode* m_firstFree;
    int m_tableSize;
    int m_slotsUsed;
};

#endif
