// Tables: node growth and shrinking, chains, iteration order, lookups and copies.
#include "gmTestMachine.h"

#include <cmath>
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
} // namespace
