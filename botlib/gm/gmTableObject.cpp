#include "gmTableObject.h"

#include "gmMachine.h"

#include <climits>
#include <cstring>
#include <new>
#include <strings.h>

gmuint32 gmTableObject::KeyHash(const gmVariable& a_key)
{
    if (a_key.IsReference())
    {
        return gmLow32(a_key.m_value.m_ref) >> 2;
    }
    // int, float bits, the vector's x bits or the entity handle
    return gmLoad<gmuint32>(&a_key.m_value);
}

bool gmTableObject::KeysEqual(const gmVariable& a_a, const gmVariable& a_b)
{
    if (a_a.m_type != a_b.m_type)
    {
        return false;
    }
    switch (a_a.m_type)
    {
    case GM_INT:
        return a_a.m_value.m_int == a_b.m_value.m_int;
    case GM_ENTITY:
        return a_a.m_value.m_enthndl == a_b.m_value.m_enthndl;
    case GM_FLOAT:
        return a_a.m_value.m_float == a_b.m_value.m_float;
    case GM_VEC3:
        return a_a.m_value.m_vec3.x == a_b.m_value.m_vec3.x &&
               a_a.m_value.m_vec3.y == a_b.m_value.m_vec3.y &&
               a_a.m_value.m_vec3.z == a_b.m_value.m_vec3.z;
    default:
        return a_a.m_value.m_ref == a_b.m_value.m_ref;
    }
}

gmTableNode* gmTableObject::MainPosition(const gmVariable& a_key) const
{
    return m_nodes + (KeyHash(a_key) & (gmuint32)(m_tableSize - 1));
}

// A node array whose nodes are not yet written.
void gmTableObject::AllocArray(gmMachine* a_machine, int a_nodes)
{
    // a byte size beyond int would wrap in the block size: that is heap exhaustion
    if (a_nodes > INT_MAX / (int)sizeof(gmTableNode))
    {
        throw std::bad_alloc();
    }
    m_nodes = static_cast<gmTableNode*>(
        a_machine->GetFixedSet().Alloc(a_nodes * (int)sizeof(gmTableNode)));
}

void gmTableObject::NewArray(gmMachine* a_machine, int a_nodes)
{
    AllocArray(a_machine, a_nodes);
    // A free node is one whose key is null and whose link is null (a lookup may walk from
    // it); the rest of it is written before it is read.
    for (int i = 0; i < a_nodes; ++i)
    {
        m_nodes[i].MakeFree();
    }
    m_tableSize = a_nodes;
    m_slotsUsed = 0;
    m_firstFree = m_nodes + (a_nodes - 1);
}

void gmTableObject::Construct(gmMachine* a_machine)
{
    NewArray(a_machine, 4);
}

void gmTableObject::AllocSize(gmMachine* a_machine, int a_nodes)
{
    if (m_nodes)
    {
        a_machine->GetFixedSet().Free(m_nodes);
        m_nodes = nullptr;
    }
    NewArray(a_machine, a_nodes < 1 ? 1 : a_nodes);
}

gmTableNode* gmTableObject::GetTableNode(const gmVariable& a_key) const
{
    if (m_nodes == nullptr || a_key.IsNull())
    {
        return nullptr;
    }
    // the common keys skip the general comparison; free nodes (type null) never match
    if (a_key.m_type == GM_INT || a_key.m_type == GM_ENTITY)
    {
        return FindIntKey(a_key.m_type, a_key.m_value.m_int);
    }
    if (a_key.IsReference())
    {
        return FindRefKey(a_key.m_type, a_key.m_value.m_ref);
    }
    for (gmTableNode* node = MainPosition(a_key); node; node = node->GetNextInHashTable())
    {
        if (KeysEqual(node->GetKey(), a_key))
        {
            return node;
        }
    }
    return nullptr;
}

gmVariable gmTableObject::Get(const gmVariable& a_key) const
{
    gmTableNode* node = GetTableNode(a_key);
    return node ? node->GetValue() : gmVariable::s_null;
}

void gmTableObject::CopyRefKeyValue(gmType a_type, gmptr a_ref, gmVariable& a_to) const
{
    if (const gmTableNode* node = GetRefKeyNode(a_type, a_ref))
    {
        node->CopyValueTo(a_to);
        return;
    }
    a_to = gmVariable::s_null;
}

gmVariable gmTableObject::Get(gmMachine* a_machine, const char* a_key) const
{
    return Get(gmVariable(a_machine->AllocStringObject(a_key)));
}

gmTableNode* gmTableObject::GetTableNode(gmMachine*, const gmVariable& a_key,
                                         bool a_caseSense) const
{
    if (m_slotsUsed == 0)
    {
        return nullptr;
    }
    if (!a_key.IsString() || a_caseSense)
    {
        return GetTableNode(a_key);
    }
    const char* text = a_key.GetCStringSafe("");
    for (int i = 0; i < m_tableSize; ++i)
    {
        gmTableNode* node = m_nodes + i;
        if (node->IsFree())
        {
            continue;
        }
        gmVariable key = node->GetKey();
        if (!key.IsString())
        {
            return GetTableNode(a_key);
        }
        if (strcasecmp(key.GetCStringSafe(""), text) == 0)
        {
            return node;
        }
    }
    return nullptr;
}

gmVariable gmTableObject::GetLinearSearch(const char* a_key) const
{
    for (int i = 0; i < m_tableSize; ++i)
    {
        gmTableNode* node = m_nodes + i;
        if (node->IsFree())
        {
            continue;
        }
        gmVariable key = node->GetKey();
        if (key.IsString() && strcmp(key.GetCStringSafe(""), a_key) == 0)
        {
            return node->GetValue();
        }
    }
    return gmVariable::s_null;
}

void gmTableObject::WriteBarrier(gmMachine* a_machine, const gmVariable& a_old) const
{
    a_machine->WriteBarrier(a_old);
}

void gmTableObject::Remove(gmMachine* a_machine, gmTableNode* a_node, gmTableNode* a_prev,
                           bool a_disableWriteBarrier)
{
    if (!a_disableWriteBarrier)
    {
        WriteBarrier(a_machine, a_node->GetKey());
        WriteBarrier(a_machine, a_node->GetValue());
    }
    gmTableNode* next = a_node->GetNextInHashTable();
    if (a_prev)
    {
        a_prev->SetNextInHashTable(next);
        a_node->SetKeyType(GM_NULL);
        a_node->SetNextInHashTable(nullptr);
    }
    else if (next)
    {
        // the chain head stays at its main position: the successor moves into it
        a_node->CopyFrom(*next);
        next->SetKeyType(GM_NULL);
        next->SetNextInHashTable(nullptr);
    }
    else
    {
        a_node->SetKeyType(GM_NULL);
    }
    --m_slotsUsed;
}

void gmTableObject::Insert(gmMachine* a_machine, gmTableNode* a_main, const gmVariable& a_key,
                           const gmVariable& a_value)
{
    gmTableNode* target = a_main;
    if (!a_main->IsFree())
    {
        gmTableNode* free = m_firstFree;
        gmTableNode* occupantHome = MainPosition(a_main->GetKey());
        if (occupantHome == a_main)
        {
            // the occupant is at home: chain the new entry behind it
            free->SetNextInHashTable(a_main->GetNextInHashTable());
            a_main->SetNextInHashTable(free);
            target = free;
        }
        else
        {
            // the occupant belongs to another chain: move it out of the way
            gmTableNode* prev = occupantHome;
            while (prev->GetNextInHashTable() != a_main)
            {
                prev = prev->GetNextInHashTable();
            }
            prev->SetNextInHashTable(free);
            free->CopyFrom(*a_main);
            a_main->SetNextInHashTable(nullptr);
        }
    }
    target->SetKey(a_key);
    target->SetValue(a_value);
    ++m_slotsUsed;
    MoveFreeCursor(a_machine);
}

void gmTableObject::MoveFreeCursor(gmMachine* a_machine)
{
    // A table filled to its last node (int keys 0..n-1 set in order) has no free node left:
    // straight to the resize the walk down would come to, without reading every node first.
    if (m_slotsUsed == m_tableSize && !m_firstFree->IsFree())
    {
        Resize(a_machine);
        return;
    }
    while (!m_firstFree->IsFree())
    {
        if (m_firstFree == m_nodes)
        {
            Resize(a_machine);
            return;
        }
        --m_firstFree;
    }
}

void gmTableObject::Set(gmMachine* a_machine, const gmVariable& a_key, const gmVariable& a_value,
                        bool a_disableWriteBarrier)
{
    if (m_tableSize == 0)
    {
        Construct(a_machine);
    }
    if (a_key.IsNull())
    {
        return;
    }
    gmTableNode* main = MainPosition(a_key);
    gmTableNode* prev = nullptr;
    gmTableNode* node = main;
    if (!a_value.IsNull() && !main->IsFree() &&
        (a_key.m_type == GM_INT || a_key.m_type == GM_ENTITY || a_key.IsReference()))
    {
        // replacing the value of a present key needs no predecessor: find it the quick way
        gmTableNode* found = (a_key.m_type == GM_INT || a_key.m_type == GM_ENTITY)
                                 ? FindIntKey(a_key.m_type, a_key.m_value.m_int)
                                 : FindRefKey(a_key.m_type, a_key.m_value.m_ref);
        if (found)
        {
            if (!a_disableWriteBarrier)
            {
                WriteBarrier(a_machine, found->GetValue());
            }
            found->SetValue(a_value);
            return;
        }
        Insert(a_machine, main, a_key, a_value);
        return;
    }
    if (!main->IsFree())
    {
        for (; node; prev = node, node = node->GetNextInHashTable())
        {
            if (KeysEqual(node->GetKey(), a_key))
            {
                break;
            }
        }
    }
    else
    {
        node = nullptr;
    }
    if (node)
    {
        if (a_value.IsNull())
        {
            Remove(a_machine, node, prev, a_disableWriteBarrier);
            return;
        }
        if (!a_disableWriteBarrier)
        {
            WriteBarrier(a_machine, node->GetValue());
        }
        node->SetValue(a_value);
        return;
    }
    if (a_value.IsNull())
    {
        return;
    }
    Insert(a_machine, main, a_key, a_value);
}

void gmTableObject::SetAbsentKey(gmMachine* a_machine, const gmVariable& a_key,
                                 const gmVariable& a_value)
{
    if (m_tableSize == 0)
    {
        Construct(a_machine);
    }
    Insert(a_machine, MainPosition(a_key), a_key, a_value);
}

void gmTableObject::Set(gmMachine* a_machine, const char* a_key, const gmVariable& a_value)
{
    DisableGCInScope noGC(a_machine);
    Set(a_machine, gmVariable(a_machine->AllocStringObject(a_key)), a_value);
}

void gmTableObject::Set(gmMachine* a_machine, const char* a_key, const char* a_value)
{
    DisableGCInScope noGC(a_machine);
    gmVariable key(a_machine->AllocStringObject(a_key));
    Set(a_machine, key, gmVariable(a_machine->AllocStringObject(a_value)));
}

void gmTableObject::Set(gmMachine* a_machine, const gmVariable& a_key, const char* a_value)
{
    DisableGCInScope noGC(a_machine);
    Set(a_machine, a_key, gmVariable(a_machine->AllocStringObject(a_value)));
}

void gmTableObject::Set(gmMachine* a_machine, int a_key, const gmVariable& a_value)
{
    Set(a_machine, gmVariable(a_key), a_value);
}

void gmTableObject::Set(gmMachine* a_machine, int a_key, const char* a_value)
{
    DisableGCInScope noGC(a_machine);
    Set(a_machine, gmVariable(a_key), gmVariable(a_machine->AllocStringObject(a_value)));
}

gmTableNode* gmTableObject::GetFirst(gmTableIterator& a_it) const
{
    a_it = -2;
    return GetNext(a_it);
}

gmTableNode* gmTableObject::GetNext(gmTableIterator& a_it) const
{
    if (a_it == -1)
    {
        return nullptr;
    }
    int index = (a_it == -2) ? 0 : a_it;
    for (; index >= 0 && index < m_tableSize; ++index)
    {
        gmTableNode* node = m_nodes + index;
        if (!node->IsFree())
        {
            a_it = index + 1;
            return node;
        }
    }
    a_it = -1;
    return nullptr;
}

void gmTableObject::Resize(gmMachine* a_machine)
{
    const int size = m_tableSize;
    const int used = m_slotsUsed;
    const int quarter = size / 4;
    int newSize = size;
    if (used >= size - quarter)
    {
        newSize = size * 2;
    }
    else if (size >= 5 && used <= quarter)
    {
        newSize = size / 2;
    }
    else
    {
        for (int i = size - 1; i >= 0; --i)
        {
            if (m_nodes[i].IsFree())
            {
                m_firstFree = m_nodes + i;
                return;
            }
        }
    }
    if (newSize == size * 2 && DoubleStayingLow(a_machine))
    {
        return;
    }
    gmTableNode* oldNodes = m_nodes;
    int first = 0;
    if (newSize == size * 2)
    {
        AllocArray(a_machine, newSize);
        first = DoubleInOrder(oldNodes, size);
    }
    else
    {
        NewArray(a_machine, newSize);
    }
    // The old keys are distinct and their values not null, so each one goes straight to the
    // insertion Set would reach after a lookup that cannot find it: the same placement.
    for (int i = first; i < size; ++i)
    {
        if (oldNodes[i].IsFree())
        {
            continue;
        }
        const gmVariable key = oldNodes[i].GetKey();
        gmTableNode* main = MainPosition(key);
        if (main->IsFree())
        {
            // Most keys find their main position free (all of them for keys 0..n-1): what
            // Insert does then, without copying the value out and back. The link is still
            // the null of a fresh array.
            main->CopyEntryFrom(oldNodes[i]);
            ++m_slotsUsed;
            MoveFreeCursor(a_machine);
            continue;
        }
        Insert(a_machine, main, key, oldNodes[i].GetValue());
    }
    a_machine->GetFixedSet().Free(oldNodes);
}

gmTableObject* gmTableObject::Duplicate(gmMachine* a_machine)
{
    DisableGCInScope noGC(a_machine);
    gmTableObject* copy = a_machine->AllocTableObject();
    if (m_nodes)
    {
        copy->NewArray(a_machine, m_tableSize);
    }
    CopyTo(a_machine, copy);
    return copy;
}

void gmTableObject::CopyTo(gmMachine* a_machine, gmTableObject* a_dest)
{
    for (int i = 0; i < m_tableSize; ++i)
    {
        gmTableNode* node = m_nodes + i;
        if (!node->IsFree())
        {
            a_dest->Set(a_machine, node->GetKey(), node->GetValue());
        }
    }
}

void gmTableObject::RemoveAndDeleteAll(gmMachine* a_machine)
{
    while (m_slotsUsed > 0)
    {
        for (int i = 0; i < m_tableSize; ++i)
        {
            if (!m_nodes[i].IsFree())
            {
                Set(a_machine, m_nodes[i].GetKey(), gmVariable::s_null);
                break;
            }
        }
    }
}

bool gmTableObject::Trace(gmMachine*, gmGarbageCollector* a_gc, const int, int& a_workDone)
{
    for (int i = 0; i < m_tableSize; ++i)
    {
        gmTableNode* node = m_nodes + i;
        if (node->IsFree())
        {
            continue;
        }
        gmVariable key = node->GetKey();
        if (key.IsReference())
        {
            if (gmObject* object = key.GetObject())
            {
                a_gc->GrayObject(object);
            }
            ++a_workDone;
        }
        gmVariable value = node->GetValue();
        if (value.IsReference())
        {
            if (gmObject* object = value.GetObject())
            {
                a_gc->GrayObject(object);
            }
            ++a_workDone;
        }
    }
    ++a_workDone;
    return true;
}

void gmTableObject::Destruct(gmMachine* a_machine)
{
    if (m_nodes)
    {
        a_machine->GetFixedSet().Free(m_nodes);
    }
    m_nodes = nullptr;
    m_firstFree = nullptr;
    m_tableSize = 0;
    m_slotsUsed = 0;
    a_machine->FreeObject(this);
}

namespace
{
enum
{
    IN_ORDER_BLOCK = 64
};

// True when every node of a block starting at old node a_first is free or holds an int key that
// stays at its own index in the doubled array, none of them linked: the loop below would then
// copy each to the same index and free its partner in the high half. a_used counts the keys.
bool BlockStaysLow(const gmTableNode* a_block, int a_first, gmuint32 a_newMask, int& a_used)
{
    int used = 0;
    for (int k = 0; k < IN_ORDER_BLOCK; ++k)
    {
        const gmTableNode& node = a_block[k];
        if (node.GetNextInHashTable() != nullptr)
        {
            return false;
        }
        if (node.IsFree())
        {
            continue;
        }
        if (node.GetKeyType() != GM_INT ||
            ((gmuint32)node.GetKeyInt() & a_newMask) != (gmuint32)(a_first + k))
        {
            return false;
        }
        ++used;
    }
    a_used = used;
    return true;
}
} // namespace

// Doubling a node array in which every key stays at its own index (keys 0..n-1 in order, with
// or without gaps): every old node is free or holds an int key whose main position in the
// doubled array is its own index (then none is linked: a chained key lies away from its main
// position). The general loop of Resize would then put each key at its old index
// and leave the upper half free, the cursor on the last node: the old array with a free upper
// half. So a big block grows where it lies when the heap allows, and only the upper half is
// written. False, with nothing done, for any other array or one of a class's blocks.
bool gmTableObject::DoubleStayingLow(gmMachine* a_machine)
{
    const int size = m_tableSize;
    if (size * (int)sizeof(gmTableNode) <= 512 || size > INT_MAX / 2 / (int)sizeof(gmTableNode))
    {
        return false;
    }
    const gmuint32 newMask = (gmuint32)(size * 2 - 1);
    for (int i = 0; i < size; ++i)
    {
        const gmTableNode& node = m_nodes[i];
        if (!node.IsFree() &&
            (node.GetKeyType() != GM_INT || ((gmuint32)node.GetKeyInt() & newMask) != (gmuint32)i))
        {
            return false;
        }
    }
    void* grown = a_machine->GetFixedSet().GrowBig(m_nodes, size * 2 * (int)sizeof(gmTableNode));
    if (grown == nullptr)
    {
        return false;
    }
    m_nodes = static_cast<gmTableNode*>(grown);
    // a free node is all zero bits where it counts: null key, null link
    std::memset(static_cast<void*>(m_nodes + size), 0, sizeof(gmTableNode) * (size_t)size);
    m_tableSize = size * 2;
    m_firstFree = m_nodes + (size * 2 - 1);
    return true;
}

// Doubling the node array: while the old nodes hold ints at their own main positions (as keys
// 0..n-1 do), old node i moves to new node i or i + size and the other one of the pair stays
// free, which is what the general loop of Resize gives (no two such keys share a new main
// position, so each finds it free). Writing the new array once, in order, spares a clearing
// pass over it and a second, scattered one. Returns the first old node not moved; the new
// array's nodes from there on are free, and the count and free cursor are as the general
// loop would have left them (the cursor then is the highest free node).
int gmTableObject::DoubleInOrder(const gmTableNode* a_old, int a_size)
{
    const gmuint32 oldMask = (gmuint32)(a_size - 1);
    const gmuint32 newMask = (gmuint32)(a_size * 2 - 1);
    int used = 0;
    int i = 0;
    while (i < a_size)
    {
        // A block that stays in the low half: copied whole, its high partners cleared whole (a
        // free node is all zero bits where it counts: null key, null link), which is what the
        // node by node steps below write into the nodes' link and key and value.
        int blockUsed = 0;
        if (i % IN_ORDER_BLOCK == 0 && a_size - i >= IN_ORDER_BLOCK &&
            BlockStaysLow(a_old + i, i, newMask, blockUsed))
        {
            std::memcpy(static_cast<void*>(m_nodes + i), a_old + i,
                        sizeof(gmTableNode) * IN_ORDER_BLOCK);
            std::memset(static_cast<void*>(m_nodes + i + a_size), 0,
                        sizeof(gmTableNode) * IN_ORDER_BLOCK);
            used += blockUsed;
            i += IN_ORDER_BLOCK;
            continue;
        }
        const gmTableNode& from = a_old[i];
        gmTableNode& low = m_nodes[i];
        gmTableNode& high = m_nodes[i + a_size];
        if (from.IsFree())
        {
            low.MakeFree();
            high.MakeFree();
            ++i;
            continue;
        }
        const gmuint32 key = (gmuint32)from.GetKeyInt();
        if (from.GetKeyType() != GM_INT || (key & oldMask) != (gmuint32)i)
        {
            break;
        }
        const bool toLow = (key & newMask) == (gmuint32)i;
        gmTableNode& to = toLow ? low : high;
        to.SetNextInHashTable(nullptr);
        to.CopyEntryFrom(from);
        (toLow ? high : low).MakeFree();
        ++used;
        ++i;
    }
    for (int k = i; k < a_size; ++k)
    {
        m_nodes[k].MakeFree();
        m_nodes[k + a_size].MakeFree();
    }
    m_tableSize = a_size * 2;
    m_slotsUsed = used;
    // at most half the nodes are used: a free one is found
    m_firstFree = m_nodes + (a_size * 2 - 1);
    while (!m_firstFree->IsFree())
    {
        --m_firstFree;
    }
    return i;
}
