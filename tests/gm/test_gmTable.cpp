// Tables: node growth and shrinking, chains, iteration order, lookups and copies.
#include "gmTestMachine.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
class gmTableTest : public ::testing::Test
{
  protected:
    gmTableObject* NewTable() { return m_machine->AllocTableObject(); }
    void SetInt(gmTableObject* a_table, int a_key, int a_value)
    {
        a_table->Set(m_machine.get(), gmVariable(a_key), gmVariable(a_value));
    }
    void Remove(gmTableObject* a_table, int a_key)
    {
        a_table->Set(m_machine.get(), gmVariable(a_key), gmVariable::s_null);
    }
    std::vector<int> KeysInIterationOrder(gmTableObject* a_table)
    {
        std::vector<int> keys;
        gmTableIterator it;
        for (gmTableNode* node = a_table->GetFirst(it); node; node = a_table->GetNext(it))
        {
            keys.push_back(node->GetKey().GetInt());
        }
        return keys;
    }

    gmTestMachine m_machine;
};

TEST_F(gmTableTest, NullStoreOnANeverUsedTableGivesItFourNodes)
{
    gmTableObject* table = NewTable();
    EXPECT_EQ(0, table->GetTableSize());
    table->Set(m_machine.get(), gmVariable(1), gmVariable::s_null);
    EXPECT_EQ(4, table->GetTableSize());
    EXPECT_EQ(0, table->Count());
    EXPECT_EQ(3, table->GetFirstFreeIndex());
}

TEST_F(gmTableTest, FourthInsertionGrowsFourNodesToEight)
{
    gmTableObject* table = NewTable();
    for (int key = 0; key < 3; ++key)
    {
        SetInt(table, key, key * 10);
        EXPECT_EQ(key, table->GetNodeIndex(table->GetTableNode(gmVariable(key))));
    }
    EXPECT_EQ(4, table->GetTableSize());
    SetInt(table, 3, 30);
    EXPECT_EQ(8, table->GetTableSize());
    EXPECT_EQ(4, table->Count());
    for (int key = 0; key < 4; ++key)
    {
        EXPECT_EQ(key * 10, table->Get(gmVariable(key)).GetInt());
    }
}

TEST_F(gmTableTest, IntKeysSitAtTheirMainPositionsAndIterateInArrayOrder)
{
    gmTableObject* table = NewTable();
    const int keys[] = {5, 1, 7, 2, 4};
    for (int key : keys)
    {
        SetInt(table, key, key);
    }
    ASSERT_EQ(8, table->GetTableSize());
    for (int key : keys)
    {
        EXPECT_EQ(key & 7, table->GetNodeIndex(table->GetTableNode(gmVariable(key))));
    }
    EXPECT_EQ((std::vector<int>{1, 2, 4, 5, 7}), KeysInIterationOrder(table));
}

TEST_F(gmTableTest, GrowthMovesKeysToTheUpperHalfAndLeavesTheCursorOnTheHighestFreeNode)
{
    gmTableObject* table = NewTable();
    // 4..7 fill nodes 0..3; placing 7 exhausts the cursor and the array doubles
    for (int key = 4; key < 8; ++key)
    {
        SetInt(table, key, key * 10);
    }
    ASSERT_EQ(8, table->GetTableSize());
    EXPECT_EQ(4, table->Count());
    for (int key = 4; key < 8; ++key)
    {
        EXPECT_EQ(key, table->GetNodeIndex(table->GetTableNode(gmVariable(key))));
        EXPECT_EQ(key * 10, table->Get(gmVariable(key)).GetInt());
    }
    EXPECT_EQ(3, table->GetFirstFreeIndex());
    SetInt(table, 8, 80);
    EXPECT_EQ(0, table->GetNodeIndex(table->GetTableNode(gmVariable(8))));
    EXPECT_EQ(3, table->GetFirstFreeIndex());
    EXPECT_EQ((std::vector<int>{8, 4, 5, 6, 7}), KeysInIterationOrder(table));
}

TEST_F(gmTableTest, GrowthPlacesAChainedKeyAfterTheKeysAtTheirMainPositions)
{
    gmTableObject* table = NewTable();
    SetInt(table, 0, 0);
    SetInt(table, 4, 40); // main position 0 is taken: the cursor node 3
    SetInt(table, 1, 10);
    ASSERT_EQ(3, table->GetNodeIndex(table->GetTableNode(gmVariable(4))));
    SetInt(table, 2, 20); // takes the cursor node 2, the last free one: the array doubles
    ASSERT_EQ(8, table->GetTableSize());
    EXPECT_EQ(4, table->Count());
    const int keys[] = {0, 1, 2, 4};
    for (int key : keys)
    {
        EXPECT_EQ(key, table->GetNodeIndex(table->GetTableNode(gmVariable(key))));
        EXPECT_EQ(key * 10, table->Get(gmVariable(key)).GetInt());
    }
    EXPECT_EQ(7, table->GetFirstFreeIndex());
    EXPECT_TRUE(table->Get(gmVariable(3)).IsNull());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 4}), KeysInIterationOrder(table));
}

TEST_F(gmTableTest, AThousandCountingKeysEachSitAtTheirOwnNode)
{
    gmTableObject* table = NewTable();
    std::vector<int> expected;
    for (int key = 0; key < 1000; ++key)
    {
        SetInt(table, key, -key);
        expected.push_back(key);
    }
    ASSERT_EQ(1024, table->GetTableSize());
    for (int key = 0; key < 1000; ++key)
    {
        ASSERT_EQ(key, table->GetNodeIndex(table->GetTableNode(gmVariable(key))));
        ASSERT_EQ(-key, table->Get(gmVariable(key)).GetInt());
    }
    EXPECT_EQ(1023, table->GetFirstFreeIndex());
    EXPECT_EQ(expected, KeysInIterationOrder(table));
}

TEST_F(gmTableTest, IteratorRunsFromMinusTwoToMinusOneAndStaysFinished)
{
    gmTableObject* table = NewTable();
    SetInt(table, 2, 0);
    gmTableIterator it = -2;
    gmTableNode* node = table->GetNext(it);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(3, it);
    EXPECT_EQ(nullptr, table->GetNext(it));
    EXPECT_EQ(-1, it);
    EXPECT_EQ(nullptr, table->GetNext(it));
    EXPECT_EQ(-1, it);
}

TEST_F(gmTableTest, CollidingKeysChainAndRemovingTheHeadMovesTheSuccessorIn)
{
    gmTableObject* table = NewTable();
    SetInt(table, 1, 100);
    SetInt(table, 5, 500); // same main position 1: takes the cursor node 3
    EXPECT_EQ(3, table->GetNodeIndex(table->GetTableNode(gmVariable(5))));
    Remove(table, 1);
    EXPECT_EQ(1, table->GetNodeIndex(table->GetTableNode(gmVariable(5))));
    EXPECT_EQ(500, table->Get(gmVariable(5)).GetInt());
    EXPECT_TRUE(table->Get(gmVariable(1)).IsNull());
    EXPECT_EQ(1, table->Count());
}

TEST_F(gmTableTest, KeyFromAnotherChainIsMovedOutOfANewKeysMainPosition)
{
    gmTableObject* table = NewTable();
    SetInt(table, 1, 1);
    SetInt(table, 5, 5); // node 3 (cursor), chained from 1
    SetInt(table, 3, 3); // main position 3 holds key 5, which belongs to chain 1
    EXPECT_EQ(3, table->GetNodeIndex(table->GetTableNode(gmVariable(3))));
    EXPECT_EQ(2, table->GetNodeIndex(table->GetTableNode(gmVariable(5))));
    EXPECT_EQ(5, table->Get(gmVariable(5)).GetInt());
    EXPECT_EQ(1, table->Get(gmVariable(1)).GetInt());
}

TEST_F(gmTableTest, NanKeysAreNeverFound)
{
    gmTableObject* table = NewTable();
    gmVariable nan(std::nanf(""));
    table->Set(m_machine.get(), nan, gmVariable(1));
    table->Set(m_machine.get(), nan, gmVariable(2));
    EXPECT_EQ(2, table->Count());
    EXPECT_TRUE(table->Get(nan).IsNull());
}

TEST_F(gmTableTest, SixteenNodesShrinkToEightWhenTheCursorRunsOutWithThreeEntries)
{
    gmTableObject* table = NewTable();
    for (int key = 0; key < 8; ++key)
    {
        SetInt(table, key, key);
    }
    ASSERT_EQ(16, table->GetTableSize());
    for (int key = 2; key < 8; ++key)
    {
        Remove(table, key);
    }
    // keys 16, 32, ... share main position 0 and each takes the cursor node
    for (int i = 1; i <= 13; ++i)
    {
        SetInt(table, 16 * i, i);
        Remove(table, 16 * i);
    }
    EXPECT_EQ(16, table->GetTableSize());
    EXPECT_EQ(2, table->GetFirstFreeIndex());
    SetInt(table, 16 * 14, 14);
    EXPECT_EQ(8, table->GetTableSize());
    EXPECT_EQ(3, table->Count());
    EXPECT_EQ(14, table->Get(gmVariable(16 * 14)).GetInt());
    EXPECT_EQ(1, table->Get(gmVariable(1)).GetInt());
}

TEST_F(gmTableTest, StringKeysAreCaseSensitiveExceptForTheCaseBlindLookup)
{
    gmMachine* machine = m_machine.get();
    gmTableObject* table = NewTable();
    table->Set(machine, "Name", gmVariable(1));
    table->Set(machine, "name", gmVariable(2));
    EXPECT_EQ(2, table->Count());
    EXPECT_EQ(1, table->Get(machine, "Name").GetInt());
    EXPECT_EQ(2, table->Get(machine, "name").GetInt());

    gmTableObject* only = NewTable();
    only->Set(machine, "Name", gmVariable(1));
    gmVariable upper(machine->AllocStringObject("NAME"));
    gmTableNode* node = only->GetTableNode(machine, upper, false);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(1, node->GetValue().GetInt());
    EXPECT_EQ(nullptr, only->GetTableNode(machine, upper, true));

    // a non-string key earlier in array order ends the case-blind scan
    gmTableObject* mixed = NewTable();
    mixed->Set(machine, 0, gmVariable(0));
    mixed->Set(machine, "Name", gmVariable(1));
    ASSERT_EQ(0, mixed->GetNodeIndex(mixed->GetTableNode(gmVariable(0))));
    EXPECT_EQ(nullptr, mixed->GetTableNode(machine, upper, false));
    EXPECT_EQ(1, mixed->GetLinearSearch("Name").GetInt());
    EXPECT_TRUE(mixed->GetLinearSearch("NAME").IsNull());
}

TEST_F(gmTableTest, DuplicateSharesValuesAndKeepsTheNodeCount)
{
    gmMachine* machine = m_machine.get();
    gmTableObject* inner = NewTable();
    gmTableObject* table = NewTable();
    table->Set(machine, "inner", gmVariable(inner));
    for (int key = 0; key < 5; ++key)
    {
        SetInt(table, key, key);
    }
    gmTableObject* copy = table->Duplicate(machine);
    EXPECT_NE(table, copy);
    EXPECT_EQ(table->GetTableSize(), copy->GetTableSize());
    EXPECT_EQ(table->Count(), copy->Count());
    EXPECT_EQ(inner, copy->Get(machine, "inner").GetTableObjectSafe());
}

TEST_F(gmTableTest, CopyToOverwritesAndRemoveAndDeleteAllKeepsTheArray)
{
    gmMachine* machine = m_machine.get();
    gmTableObject* source = NewTable();
    gmTableObject* dest = NewTable();
    SetInt(source, 1, 10);
    SetInt(dest, 1, 99);
    SetInt(dest, 2, 20);
    source->CopyTo(machine, dest);
    EXPECT_EQ(10, dest->Get(gmVariable(1)).GetInt());
    EXPECT_EQ(20, dest->Get(gmVariable(2)).GetInt());
    int size = dest->GetTableSize();
    dest->RemoveAndDeleteAll(machine);
    EXPECT_EQ(0, dest->Count());
    EXPECT_EQ(size, dest->GetTableSize());
}

TEST_F(gmTableTest, NodeArraysAreFixedSetBlocksOfTheirClass)
{
    gmMachine* machine = m_machine.get();
    int before = machine->GetFixedSet().m_memUsed;
    gmTableObject* table = NewTable();
    SetInt(table, 0, 0);
    EXPECT_EQ(256, machine->GetFixedSet().m_memUsed - before); // 4 x 56 bytes
    for (int key = 1; key < 4; ++key)
    {
        SetInt(table, key, key);
    }
    EXPECT_EQ(512, machine->GetFixedSet().m_memUsed - before); // 8 x 56 bytes
    for (int key = 4; key < 8; ++key)
    {
        SetInt(table, key, key);
    }
    EXPECT_EQ(16 * 56, machine->GetFixedSet().m_memUsed - before); // a big block
}

TEST_F(gmTableTest, ManyKeysOfEveryKindRoundTrip)
{
    gmMachine* machine = m_machine.get();
    gmTableObject* table = NewTable();
    for (int i = 0; i < 500; ++i)
    {
        table->Set(machine, gmVariable(i * 7919), gmVariable(i));
        table->Set(machine, gmVariable((float)i + 0.5f), gmVariable(-i));
        table->Set(machine, gmVariable((float)i, 1.0f, 2.0f), gmVariable(i + 1));
    }
    EXPECT_EQ(1500, table->Count());
    for (int i = 0; i < 500; ++i)
    {
        EXPECT_EQ(i, table->Get(gmVariable(i * 7919)).GetInt());
        EXPECT_EQ(-i, table->Get(gmVariable((float)i + 0.5f)).GetInt());
        EXPECT_EQ(i + 1, table->Get(gmVariable((float)i, 1.0f, 2.0f)).GetInt());
    }
    for (int i = 0; i < 500; i += 2)
    {
        table->Set(machine, gmVariable(i * 7919), gmVariable::s_null);
    }
    EXPECT_EQ(1250, table->Count());
    for (int i = 0; i < 500; ++i)
    {
        EXPECT_EQ(i % 2 ? i : 0, table->Get(gmVariable(i * 7919)).GetIntSafe(0));
    }
}
// The placement rules of int keys written plainly: a chained scatter table whose free cursor
// walks down, that doubles at three quarters and halves at a quarter, and whose every resize
// reinserts the old nodes one by one in array order. The table's own growth takes shortcuts
// (whole runs of keys at their own node); it must leave every key where this model does.
class ReferenceIntTable
{
  public:
    struct Node
    {
        bool used = false;
        int key = 0;
        int value = 0;
        int next = -1;
    };

    void Set(int a_key, int a_value)
    {
        if (m_nodes.empty())
        {
            NewArray(4);
        }
        if (m_nodes[Main(a_key)].used)
        {
            for (int node = Main(a_key); node >= 0; node = m_nodes[node].next)
            {
                if (m_nodes[node].used && m_nodes[node].key == a_key)
                {
                    m_nodes[node].value = a_value;
                    return;
                }
            }
        }
        Insert(Main(a_key), a_key, a_value);
    }
    void Remove(int a_key)
    {
        if (m_nodes.empty() || !m_nodes[Main(a_key)].used)
        {
            return;
        }
        int prev = -1;
        for (int node = Main(a_key); node >= 0; prev = node, node = m_nodes[node].next)
        {
            if (m_nodes[node].key != a_key)
            {
                continue;
            }
            const int next = m_nodes[node].next;
            if (prev >= 0)
            {
                m_nodes[prev].next = next;
                m_nodes[node] = Node();
            }
            else if (next >= 0)
            {
                m_nodes[node] = m_nodes[next];
                m_nodes[next] = Node();
            }
            else
            {
                m_nodes[node].used = false;
            }
            --m_used;
            return;
        }
    }
    int IndexOf(int a_key) const
    {
        for (int i = 0; i < (int)m_nodes.size(); ++i)
        {
            if (m_nodes[i].used && m_nodes[i].key == a_key)
            {
                return i;
            }
        }
        return -1;
    }
    int Size() const { return (int)m_nodes.size(); }
    int Used() const { return m_used; }
    int FirstFree() const { return m_firstFree; }
    const std::vector<Node>& Nodes() const { return m_nodes; }

  private:
    int Main(int a_key) const { return (int)((unsigned)a_key & (unsigned)(m_nodes.size() - 1)); }
    void NewArray(int a_size)
    {
        m_nodes.assign(a_size, Node());
        m_used = 0;
        m_firstFree = a_size - 1;
    }
    void Insert(int a_main, int a_key, int a_value)
    {
        int target = a_main;
        if (m_nodes[a_main].used)
        {
            const int free = m_firstFree;
            const int home = Main(m_nodes[a_main].key);
            if (home == a_main)
            {
                m_nodes[free].next = m_nodes[a_main].next;
                m_nodes[a_main].next = free;
                target = free;
            }
            else
            {
                int prev = home;
                while (m_nodes[prev].next != a_main)
                {
                    prev = m_nodes[prev].next;
                }
                m_nodes[prev].next = free;
                m_nodes[free] = m_nodes[a_main];
                m_nodes[a_main].next = -1;
            }
        }
        m_nodes[target].used = true;
        m_nodes[target].key = a_key;
        m_nodes[target].value = a_value;
        ++m_used;
        MoveFreeCursor();
    }
    void MoveFreeCursor()
    {
        while (m_nodes[m_firstFree].used)
        {
            if (m_firstFree == 0)
            {
                Resize();
                return;
            }
            --m_firstFree;
        }
    }
    void Resize()
    {
        const int size = Size();
        const int quarter = size / 4;
        int newSize = size;
        if (m_used >= size - quarter)
        {
            newSize = size * 2;
        }
        else if (size >= 5 && m_used <= quarter)
        {
            newSize = size / 2;
        }
        else
        {
            for (int i = size - 1; i >= 0; --i)
            {
                if (!m_nodes[i].used)
                {
                    m_firstFree = i;
                    return;
                }
            }
        }
        const std::vector<Node> old = m_nodes;
        NewArray(newSize);
        for (const Node& node : old)
        {
            if (!node.used)
            {
                continue;
            }
            const int main = Main(node.key);
            if (!m_nodes[main].used)
            {
                m_nodes[main].used = true;
                m_nodes[main].key = node.key;
                m_nodes[main].value = node.value;
                ++m_used;
                MoveFreeCursor();
                continue;
            }
            Insert(main, node.key, node.value);
        }
    }

    std::vector<Node> m_nodes;
    int m_used = 0;
    int m_firstFree = -1;
};

// size, count and free cursor of the table against the model's
testing::AssertionResult SameShape(const ReferenceIntTable& a_reference,
                                   const gmTableObject* a_table)
{
    if (a_reference.Size() != a_table->GetTableSize() || a_reference.Used() != a_table->Count() ||
        a_reference.FirstFree() != a_table->GetFirstFreeIndex())
        return testing::AssertionFailure()
               << "size " << a_table->GetTableSize() << " count " << a_table->Count() << " cursor "
               << a_table->GetFirstFreeIndex() << ", the model's " << a_reference.Size() << " "
               << a_reference.Used() << " " << a_reference.FirstFree();
    return testing::AssertionSuccess();
}

// Runs of counting keys, which the growth copies block by block; gaps and removals, and keys
// that sit in such a free node of the 1024-node array but move to its upper half when the
// array doubles (the first seeds fill the gaps before the count passes the array, so that the
// keys stay in their own nodes); for the later seeds also keys that leave their own node
// (negative, or sharing a main position, which ends the in-order copy). After every step the
// table has the size, count and cursor of the model, and at the end every key sits in the
// node the model gives it.
TEST_F(gmTableTest, GrowthLeavesEveryKeyWhereOneByOneReinsertionPutsIt)
{
    for (int seed : {1, 2, 3, 4, 5, 6})
    {
        std::mt19937 random((unsigned)seed);
        const bool dense = seed <= 3;
        gmTableObject* table = NewTable();
        ReferenceIntTable reference;
        std::vector<int> keys;
        std::vector<int> freed; // keys below 1024 whose node is free
        int counter = 0;
        for (int step = 0; step < 3000; ++step)
        {
            const unsigned pick = random() % 100;
            const bool at1024 = table->GetTableSize() == 1024;
            const bool mayFree = !dense || at1024;
            const bool mustFill = dense && at1024 && counter + (int)freed.size() >= 1016;
            int key = 0;
            bool remove = false;
            if (!dense && pick < (unsigned)seed)
            {
                key = (int)(random() % 4096) - 1024;
            }
            else if (!mustFill && mayFree && pick < 8)
            {
                if (counter < 1024)
                {
                    freed.push_back(counter);
                }
                counter += 1 + (int)(random() % 3);
                continue;
            }
            else if ((mustFill || pick < 18) && !freed.empty() && at1024)
            {
                const size_t at = random() % freed.size();
                key = freed[at] + 1024;
                freed.erase(freed.begin() + (long)at);
            }
            else if (!mustFill && mayFree && pick < 22 && !keys.empty())
            {
                key = keys[random() % keys.size()];
                remove = true;
            }
            else
            {
                key = counter++;
            }
            const int value = (int)(random() % 1000);
            if (remove)
            {
                if (key >= 0 && key < 1024 && reference.IndexOf(key) == key)
                {
                    freed.push_back(key);
                }
                Remove(table, key);
                reference.Remove(key);
            }
            else
            {
                SetInt(table, key, value);
                reference.Set(key, value);
                keys.push_back(key);
            }
            ASSERT_TRUE(SameShape(reference, table)) << "seed " << seed << " step " << step;
        }
        // every node of the model against the table's
        const std::vector<ReferenceIntTable::Node>& nodes = reference.Nodes();
        for (int i = 0; i < (int)nodes.size(); ++i)
        {
            if (!nodes[i].used)
            {
                continue;
            }
            gmTableNode* node = table->GetTableNode(gmVariable(nodes[i].key));
            ASSERT_NE(nullptr, node) << "seed " << seed << " key " << nodes[i].key;
            EXPECT_EQ(i, table->GetNodeIndex(node)) << "seed " << seed << " key " << nodes[i].key;
            EXPECT_EQ(nodes[i].value, node->GetValue().GetInt());
        }
        for (int key : keys)
        {
            EXPECT_EQ(reference.IndexOf(key) < 0, table->GetTableNode(gmVariable(key)) == nullptr)
                << "seed " << seed << " key " << key;
        }
    }
}
// Tables whose keys stay in their own nodes when the array doubles: every node index below the
// array size filled in a random order, each by its own index or now and then by that plus a
// multiple of 2^20 (which stays in its node too), with removals (some from the nodes the cursor
// has passed, refilled only after the array doubled), overwrites and refills on the way; for the
// later seeds now and then a key that leaves its own node (negative, or sharing a main position),
// which ends the shortcut. After every step the table has the size, count and cursor of the model;
// at the end every key sits in the model's node and iteration gives the keys in the model's node
// order.
TEST_F(gmTableTest, DoublingWithEveryKeyInItsOwnNodeMatchesTheModel)
{
    for (int seed : {11, 12, 13, 14, 15, 16, 17, 18})
    {
        std::mt19937 random((unsigned)seed);
        gmTableObject* table = NewTable();
        ReferenceIntTable reference;
        std::vector<int> keys;
        std::vector<int> present;
        std::vector<int> empty;
        int roundSize = 0;
        for (int step = 0; step < 6000 && reference.Size() < 4096; ++step)
        {
            const int size = reference.Size() > 0 ? reference.Size() : 4;
            if (size != roundSize)
            {
                // a new array: the indices not yet holding a key, in a random order
                roundSize = size;
                std::vector<bool> held((size_t)size, false);
                for (int key : present)
                {
                    held[(size_t)((unsigned)key & (unsigned)(size - 1))] = true;
                }
                empty.clear();
                for (int i = 0; i < size; ++i)
                {
                    if (!held[(size_t)i])
                    {
                        empty.push_back(i);
                    }
                }
                std::shuffle(empty.begin(), empty.end(), random);
            }
            const unsigned pick = random() % 1000;
            int key = 0;
            bool remove = false;
            if (pick < 50 && !present.empty())
            {
                // half of the removals from above the cursor, whose nodes it has passed
                size_t at = random() % present.size();
                for (int tries = 0; pick < 25 && tries < 8; ++tries)
                {
                    const size_t other = random() % present.size();
                    if ((int)((unsigned)present[other] & (unsigned)(size - 1)) >
                        reference.FirstFree())
                    {
                        at = other;
                        break;
                    }
                }
                key = present[at];
                present.erase(present.begin() + (long)at);
                // refilled at some later step, or (half the time) only after all the others,
                // which may leave it free when the array doubles
                const size_t slot = (random() % 2) ? 0 : random() % (empty.size() + 1);
                empty.insert(empty.begin() + (long)slot,
                             (int)((unsigned)key & (unsigned)(size - 1)));
                remove = true;
            }
            else if (pick < 150 && !present.empty())
            {
                key = present[random() % present.size()]; // overwrite
            }
            else if (pick < 150 + (unsigned)(seed - 12) * 2)
            {
                key = (random() % 2) ? -1 - (int)(random() % 64) : size + (int)(random() % 64);
                if (reference.IndexOf(key) < 0)
                {
                    present.push_back(key);
                }
            }
            else if (!empty.empty())
            {
                key = empty.back();
                empty.pop_back();
                if (pick % 16 == 0)
                {
                    key += (1 << 20) * (1 + (int)(random() % 3));
                }
                present.push_back(key);
            }
            else
            {
                continue;
            }
            if (remove)
            {
                Remove(table, key);
                reference.Remove(key);
            }
            else
            {
                const int value = (int)(random() % 1000);
                SetInt(table, key, value);
                reference.Set(key, value);
                keys.push_back(key);
            }
            ASSERT_TRUE(SameShape(reference, table)) << "seed " << seed << " step " << step;
        }
        std::vector<int> modelOrder;
        const std::vector<ReferenceIntTable::Node>& nodes = reference.Nodes();
        for (int i = 0; i < (int)nodes.size(); ++i)
        {
            if (!nodes[i].used)
            {
                continue;
            }
            modelOrder.push_back(nodes[i].key);
            gmTableNode* node = table->GetTableNode(gmVariable(nodes[i].key));
            ASSERT_NE(nullptr, node) << "seed " << seed << " key " << nodes[i].key;
            EXPECT_EQ(i, table->GetNodeIndex(node)) << "seed " << seed << " key " << nodes[i].key;
            EXPECT_EQ(nodes[i].value, node->GetValue().GetInt());
        }
        EXPECT_EQ(modelOrder, KeysInIterationOrder(table)) << "seed " << seed;
    }
}

// A big node array grows in place where the heap allows; its memory is counted as the node
// count times the node size all the same, at every doubling past the classes' blocks.
TEST_F(gmTableTest, GrownNodeArraysCountTheirNodes)
{
    gmMachine* machine = m_machine.get();
    const int before = machine->GetFixedSet().m_memUsed;
    gmTableObject* table = NewTable();
    for (int key = 0; key < 5000; ++key)
    {
        SetInt(table, key, -key);
        if (table->GetTableSize() >= 16) // below, a class's block
        {
            ASSERT_EQ(table->GetTableSize() * 56, machine->GetFixedSet().m_memUsed - before)
                << "key " << key;
        }
    }
    EXPECT_EQ(8192, table->GetTableSize());
    for (int key = 0; key < 5000; ++key)
    {
        ASSERT_EQ(-key, table->Get(key).GetInt());
    }
}
} // namespace
