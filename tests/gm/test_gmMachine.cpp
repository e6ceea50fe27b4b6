// The machine: memory count, interning, types, libraries, lookups, sources and the log.
#include "gmCrc32.h"
#include "gmMachineLibs.h"
#include "gmTestMachine.h"

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Fixed-set class of a text of n characters plus its NUL.
int TextClass(const char* a_text)
{
    // The terminating NUL counts, so a text of 7 characters still fits the class of 8, while
    // "function" with its 8 characters needs 9 bytes and falls in the class of 16. A text beyond
    // 512 bytes is counted at its exact size.
    int size = (int)strlen(a_text) + 1;
    const int classes[] = {8, 16, 24, 32, 64, 128, 256, 512};
    for (int c : classes)
    {
        if (size <= c)
        {
            return c;
        }
    }
    return size;
}

TEST(gmMachine, RecordSizesAreThoseOfThe64BitLayout)
{
    // These records hold pointers, so their sizes are pinned only where a pointer takes 8 bytes.
    // The two sizes further down are expected on every build.
    if (sizeof(void*) == 8)
    {
        EXPECT_EQ(64u, sizeof(gmStringObject));
        EXPECT_EQ(56u, sizeof(gmTableObject));
        EXPECT_EQ(96u, sizeof(gmFunctionObject));
        EXPECT_EQ(40u, sizeof(gmUserObject));
    }
    EXPECT_EQ(24u, sizeof(gmVariable));
    EXPECT_EQ(56u, sizeof(gmTableNode));
}

TEST(gmMachine, NewMachineCountsGlobalsTypeTablesAndTypeNames)
{
    // Declared before the machine, so that it is already in place when the machine is constructed
    // and is destroyed after it.
    gmBareMachineScope bare;
    gmMachine machine;
    const char* names[] = {"null",   "int",    "float", "vector3",
                           "entity", "string", "table", "function"};
    int texts = 0;
    for (const char* name : names)
    {
        // Seven of the names fit the class of 8 and "function" takes 16, so the sum is 7 * 8 + 16
        // = 72. With the 64-bit record sizes the whole expectation is 9 * 56 + 8 * 64 + 72 = 1088.
        texts += TextClass(name);
    }
    // the globals and eight member tables, eight type names
    int expected = 9 * (int)sizeof(gmTableObject) + 8 * (int)sizeof(gmStringObject) + texts;
    EXPECT_EQ(expected, machine.GetCurrentMemoryUsage());
    EXPECT_EQ(131072, machine.GetDesiredByteMemoryUsageHard());
    // The soft limit is nine tenths of the hard one, cut to a whole number: 131072 * 0.9 =
    // 117964.8.
    EXPECT_EQ(117964, machine.GetDesiredByteMemoryUsageSoft());
    EXPECT_TRUE(machine.GetAutoMemoryUsage());
    EXPECT_EQ(8, machine.GetNumTypes());
}

TEST(gmMachine, NewObjectsRaiseTheCountByTheirRecordSize)
{
    gmTestMachine machine;
    int before = machine.ObjectMemory();
    machine->AllocTableObject();
    EXPECT_EQ((int)sizeof(gmTableObject), machine.ObjectMemory() - before);
    // The baseline is taken anew before each allocation, so that each difference covers one record
    // only.
    before = machine.ObjectMemory();
    machine->AllocFunctionObject();
    EXPECT_EQ((int)sizeof(gmFunctionObject), machine.ObjectMemory() - before);
    before = machine.ObjectMemory();
    machine->AllocUserObject(nullptr, machine.m_probeType);
    EXPECT_EQ((int)sizeof(gmUserObject), machine.ObjectMemory() - before);
}

TEST(gmMachine, InterningGivesOneObjectPerTextCountedOnce)
{
    gmTestMachine machine;
    int before = machine->GetCurrentMemoryUsage();
    int strings = machine->GetNumStrings();
    gmStringObject* first = machine->AllocStringObject("hello");
    // "hello" with its NUL is 6 bytes and is counted as its class of 8, on top of the record.
    EXPECT_EQ((int)sizeof(gmStringObject) + 8, machine->GetCurrentMemoryUsage() - before);
    EXPECT_EQ(first, machine->AllocStringObject("hello"));
    // The given length cuts the text to its first five characters, so this is "hello" again and
    // must give the same object without raising the count.
    EXPECT_EQ(first, machine->AllocStringObject("hello world", 5));
    EXPECT_EQ((int)sizeof(gmStringObject) + 8, machine->GetCurrentMemoryUsage() - before);
    EXPECT_EQ(strings + 1, machine->GetNumStrings());
    EXPECT_STREQ("hello", first->GetString());
    EXPECT_EQ(5, first->GetLength());
    // Upper and lower case are different texts. This call adds a string, so it has to come after
    // the checks of the count and the number of strings.
    EXPECT_NE(first, machine->AllocStringObject("Hello"));
    // A find only looks: it returns the object already interned, or null for a text that is not in
    // the table.
    EXPECT_EQ(first, machine->FindStringObject("hello"));
    EXPECT_EQ(nullptr, machine->FindStringObject("never interned"));
}

TEST(gmMachine, CollectedStringsLeaveTheInternTable)
{
    gmTestMachine machine;
    machine->SetAutoMemoryUsage(false);
    int before = machine->GetCurrentMemoryUsage();
    int strings = machine->GetNumStrings();
    for (int i = 0; i < 1000; ++i)
    {
        // Nothing keeps the returned objects, so all thousand are garbage by the time of the
        // collection.
        machine->AllocStringObject(std::to_string(i).c_str());
    }
    machine->AllocPermanantStringObject("forever");
    machine->CollectGarbage(true);
    EXPECT_EQ(strings + 1, machine->GetNumStrings());
    EXPECT_EQ(nullptr, machine->FindStringObject("500"));
    EXPECT_NE(nullptr, machine->FindStringObject("forever"));
    // Only "forever" is left over the baseline: one record and 7 characters plus NUL, which just
    // fill the class of 8.
    EXPECT_EQ(before + (int)sizeof(gmStringObject) + 8, machine->GetCurrentMemoryUsage());
}

// Joins are interned from their parts, and the table grows while many strings live: every
// text must still give one object, found again by its text, until it dies.
TEST(gmMachine, JoinedStringsStayUniqueWhileTheTableGrowsAndLeaveItWhenTheyDie)
{
    gmTestMachine machine;
    machine->SetAutoMemoryUsage(false);
    int strings = machine->GetNumStrings();
    // The global table holds on to all 40000 texts, so none can die while the intern table grows.
    // For i = 5 the text is "s5-15".
    ASSERT_EQ(0, machine->ExecuteString("global keep = {}; for (i = 0; i < 40000; i = i + 1) {"
                                        " keep[i] = \"s\" + i + \"-\" + (i * 3); }"));
    gmTableObject* keep = machine->GetGlobals()->Get(machine.get(), "keep").GetTableObjectSafe();
    ASSERT_NE(nullptr, keep);
    for (int i : {0, 1, 777, 16384, 39999})
    {
        std::string text = "s" + std::to_string(i) + "-" + std::to_string(i * 3);
        gmStringObject* joined = keep->Get(i).GetStringObjectSafe();
        ASSERT_NE(nullptr, joined) << text;
        EXPECT_STREQ(text.c_str(), joined->GetString());
        // The join, a find by the whole text and a plain allocation of that text must all lead to
        // the same object. If the join were filed under a different hash than the plain text, the
        // find would miss it.
        EXPECT_EQ(joined, machine->FindStringObject(text.c_str())) << text;
        EXPECT_EQ(joined, machine->AllocStringObject(text.c_str())) << text;
    }
    // The same text reached from its two halves: the hash of the whole is worked out from the
    // hashes of "s5" and "-15" and the length of the second part, and must match the hash of
    // "s5-15" taken in one go.
    EXPECT_EQ(machine->AllocStringObject("s5-15"),
              machine->AllocJoinedStringObject(
                  "s5", 2, "-15", 3,
                  gmStringHash32OfJoin(gmStringHash32("s5", 2), gmStringHash32("-15", 3), 3)));
    // The global was what held the table and, through it, the strings. After the collections the
    // pointer in keep must not be used any more.
    machine->GetGlobals()->Set(machine.get(), "keep", gmVariable::s_null);
    machine->CollectGarbage(true);
    machine->CollectGarbage(true);
    // This is the text for i = 777, which was found in the loop above, so a null here shows that
    // it has left the table.
    EXPECT_EQ(nullptr, machine->FindStringObject("s777-2331"));
    // An upper bound, not an exact count: up to eight strings more than at the start may stay.
    EXPECT_GE(strings + 8, machine->GetNumStrings());
}

// An int operator on locals inside a run of joins is joined with the run: the texts in
// between are never made, only the whole text is interned.
TEST(gmMachine, AJoinWithAnOperatorPartInternsOnlyItsWholeText)
{
    gmTestMachine machine;
    // With collection off, a text made in between would stay in the table and be found below. With
    // it on, such a text could already be gone, and the null checks would prove nothing.
    machine->EnableGC(false);
    const int strings = machine->GetNumStrings();
    ASSERT_EQ(0, machine->ExecuteString("global s = null; for (i = 0; i < 3; i += 1) {"
                                        " s = \"bot \" + i + \": \" + (i * 7) + \" hp\"; }"));
    EXPECT_NE(nullptr, machine->FindStringObject("bot 2: 14 hp"));
    // Both texts are beginnings of whole ones: "bot 2: " is the last pass before its number, "bot
    // 1: 7" the second pass before " hp".
    EXPECT_EQ(nullptr, machine->FindStringObject("bot 2: "));
    EXPECT_EQ(nullptr, machine->FindStringObject("bot 1: 7"));
    // the three whole texts, and the program's own names and texts
    EXPECT_GE(strings + 3 + 8, machine->GetNumStrings());
}

// The intern table against a plain set: random adds and removals with a fixed seed, through
// growth from 8 slots, long runs of freed slots and rebuilds at the same size. Every string
// must be found exactly while it is in, also among others of the very same hash.
TEST(gmStringTable, FindsExactlyTheStringsInItThroughGrowthAndRemoval)
{
    const int kStrings = 6000;
    std::vector<std::string> texts;
    // The records are owned here and not by a machine, since the table under test takes plain
    // pointers. They are declared before the table and so outlive it.
    std::vector<std::unique_ptr<gmStringObject>> strings;
    for (int i = 0; i < kStrings; ++i)
    {
        texts.push_back("text " + std::to_string(i));
    }
    // All texts are in place before the first pointer into them is taken, because a vector that
    // grows moves its strings, and the characters of a short one move with it.
    for (int i = 0; i < kStrings; ++i)
    {
        strings.emplace_back(new gmStringObject(texts[i].c_str(), (int)texts[i].size()));
        // one string in eight shares a single hash, so runs hold many equal tags
        const gmuint32 hash =
            (i % 8 == 0) ? 0x2468ace0u : gmStringHash32(texts[i].c_str(), (int)texts[i].size());
        // The hash has to be set before the string goes into the table, as lookups are made with
        // it. The shared value goes to 750 of the 6000 strings.
        strings[i]->SetHash(hash);
    }
    gmStringTable table(8);
    // The model: the indices of the strings that should be in the table now. add and remove change
    // it together with the table, and check compares the two.
    std::set<int> in;
    // The generator gives the same numbers on every platform for a given seed, and they are
    // reduced with % instead of a library distribution, whose results may differ. A failure can
    // therefore be repeated exactly.
    std::mt19937 random(20261216u);
    auto check = [&](const char* a_when)
    {
        ASSERT_EQ((int)in.size(), table.GetCount()) << a_when;
        // at most seven eighths taken, so every lookup meets an empty slot
        ASSERT_LE((gmuint32)table.GetCount(), table.GetSlotCount() - table.GetSlotCount() / 8)
            << a_when;
        for (int i = 0; i < kStrings; ++i)
        {
            const std::string& text = texts[i];
            // The hash leads to the candidates and the comparison of texts picks the right one,
            // which matters for the 750 strings that share a hash.
            gmStringObject* found = table.Find(strings[i]->GetHash(), [&](const gmStringObject* a_s)
                                               { return text == a_s->GetString(); });
            // Strings that are out are looked up as well and must give null, so a stale slot left
            // by a removal shows up here.
            ASSERT_EQ(in.count(i) ? strings[i].get() : nullptr, found) << a_when << ": " << text;
        }
    };
    auto add = [&](int a_index)
    {
        // Making room is a step of its own and comes before every Add. It is what keeps the table
        // within the seven eighths that check asserts.
        table.MakeRoomForOne();
        table.Add(strings[a_index].get());
        in.insert(a_index);
    };
    auto remove = [&](int a_index)
    {
        ASSERT_TRUE(table.Remove(strings[a_index].get()));
        in.erase(a_index);
    };
    // grow to all, drop most, then churn at about a tenth of the strings
    for (int i = 0; i < kStrings; ++i)
    {
        add(i);
    }
    check("filled");
    // Kept for comparison after the churn. 4096 slots would take 4096 - 512 = 3584 strings, too
    // few, while 8192 take 7168.
    const gmuint32 grown = table.GetSlotCount();
    EXPECT_EQ(8192u, grown); // the least power of two of which seven eighths hold 6000
    for (int i = 0; i < kStrings; ++i)
    {
        // About nine strings in ten go, which leaves some 600 strings among thousands of freed
        // slots.
        if (random() % 10 != 0)
        {
            remove(i);
        }
    }
    check("thinned");
    for (int step = 0; step < 40000; ++step)
    {
        // A string that is in gets removed, and one that is out gets added while fewer than 700
        // are in. Most picks are out, so the number climbs to that cap and then hovers around it.
        const int index = (int)(random() % kStrings);
        if (in.count(index))
        {
            remove(index);
        }
        else if (in.size() < (size_t)kStrings / 10 + 100)
        {
            add(index);
        }
        // A check looks up all 6000 strings, so it runs only after every 10000 steps, four times
        // in all.
        if (step % 10000 == 9999)
        {
            check("churned");
        }
    }
    // freed slots are reclaimed in place: churn at a tenth never doubles the table again
    EXPECT_EQ(grown, table.GetSlotCount());
    while (!in.empty())
    {
        // The index is passed by value, so erasing the first element of the set inside remove does
        // no harm, and begin() is read afresh each time round.
        remove(*in.begin());
    }
    check("emptied");
    // 2000 strings go into a table that was emptied by single removals, not by Clear, so lookups
    // must also work when a table starts again from that state.
    for (int i = 0; i < kStrings; i += 3)
    {
        add(i);
    }
    check("refilled");
    // Clear only has to forget the strings. The check below still reads the hash of every record,
    // and the records stay owned by the vector.
    table.Clear();
    in.clear();
    check("cleared");
}

TEST(gmMachine, HashOfAJoinFollowsFromItsParts)
{
    const char* texts[] = {"", "a", "ab", "bot 12: ", "a longer text with more than sixteen bytes"};
    for (const char* first : texts)
    {
        for (const char* second : texts)
        {
            // All 25 pairs are tried, with the empty text on either side and on both, where the
            // join must hash like the other part alone.
            std::string joined = std::string(first) + second;
            int secondLength = (int)strlen(second);
            // Each character multiplies what came before by 33, so the hash of the first part is
            // multiplied by 33 once per character of the second, and the hash of the second is
            // added. That is why the length of the second part is passed and that of the first is
            // not.
            EXPECT_EQ(gmStringHash32(joined.c_str(), (int)joined.size()),
                      gmStringHash32OfJoin(gmStringHash32(first, (int)strlen(first)),
                                           gmStringHash32(second, secondLength), secondLength))
                << first << "|" << second;
        }
    }
    // h = h * 33 + c from 0: "ab" is 97 * 33 + 98
    EXPECT_EQ(97u * 33u + 98u, gmStringHash32("ab", 2));
}

TEST(gmMachine, TypeNamesAndIds)
{
    gmBareMachineScope bare;
    gmTestMachine machine; // created "probe" as type 8
    // The built-in types take ids 0 to 7, so the first type created by a user gets GM_USER.
    EXPECT_EQ(GM_USER, machine.m_probeType);
    EXPECT_STREQ("", machine->GetTypeName(GM_INVALID_TYPE));
    // The number of types is one past the last valid id. Such an id gives an empty name, not null.
    EXPECT_STREQ("", machine->GetTypeName((gmType)machine->GetNumTypes()));
    EXPECT_STREQ("vector3", machine->GetTypeName(GM_VEC3));
    EXPECT_STREQ("probe", machine->GetTypeName(machine.m_probeType));
    EXPECT_EQ(GM_INVALID_TYPE, machine->GetTypeId("nothing"));
    EXPECT_EQ(GM_FUNCTION, machine->GetTypeId("function"));

    // Names of types need not be unique: a second "probe" becomes a type of its own, but looking
    // up the name still gives the first.
    gmType again = machine->CreateUserType("probe");
    EXPECT_NE(machine.m_probeType, again);
    EXPECT_EQ(machine.m_probeType, machine->GetTypeId("probe"));
    EXPECT_EQ(nullptr, machine->GetTypeTable(GM_INVALID_TYPE));
    EXPECT_EQ(GM_NULL, machine->GetTypeParent((gmType)99));
}

TEST(gmMachine, BaseTypesLendTheirMembersAsTheyAreAtThatMoment)
{
    gmTestMachine machine;
    gmType base = machine->CreateUserType("base");
    gmType derived = machine->CreateUserType("derived");
    machine->RegisterTypeVariable(base, "speed", gmVariable(3));
    // The members of the base are taken over in this call. "speed" is registered before it and
    // reaches the derived type, "later" comes after it and does not.
    machine->SetBaseForType(derived, base);
    machine->RegisterTypeVariable(base, "later", gmVariable(4));
    EXPECT_EQ(base, machine->GetTypeParent(derived));
    gmVariable speed(machine->AllocStringObject("speed"));
    gmVariable later(machine->AllocStringObject("later"));
    EXPECT_EQ(3, machine->GetTypeVariable(derived, speed).GetInt());
    EXPECT_TRUE(machine->GetTypeVariable(derived, later).IsNull());
    // No type has the id 500, so the call changes nothing and the earlier parent stays.
    machine->SetBaseForType(derived, (gmType)500);
    EXPECT_EQ(base, machine->GetTypeParent(derived));
}

// Never called in these tests; the library entries just need a function to point to.
int NativeOne(gmThread*)
{
    return GM_OK;
}

TEST(gmMachine, LibrariesGoToGlobalsOrToANamedTable)
{
    gmTestMachine machine;
    gmMachine* m = machine.get();
    const gmFunctionEntry entries[] = {{"one", NativeOne, nullptr}, {"two", NativeOne, nullptr}};
    int before = machine.ObjectMemory();
    m->RegisterLibrary(entries, 2);
    // Registering also interns the names "one" and "two". Their two string records are taken off,
    // which leaves the two function records.
    EXPECT_EQ(2 * (int)sizeof(gmFunctionObject),
              machine.ObjectMemory() - before - 2 * (int)sizeof(gmStringObject));
    EXPECT_TRUE(m->GetGlobals()->Get(m, "one").IsFunction());

    m->RegisterLibrary(entries, 1, "lib", true);
    gmTableObject* lib = m->GetGlobals()->Get(m, "lib").GetTableObjectSafe();
    ASSERT_NE(nullptr, lib);
    // With false the entries are added to the table already under that name, so "lib" now holds
    // both "one" and "two". With true, below, a new table takes its place and holds "two" alone.
    m->RegisterLibrary(entries + 1, 1, "lib", false);
    EXPECT_EQ(lib, m->GetGlobals()->Get(m, "lib").GetTableObjectSafe());
    EXPECT_EQ(2, lib->Count());
    m->RegisterLibrary(entries + 1, 1, "lib", true);
    gmTableObject* replaced = m->GetGlobals()->Get(m, "lib").GetTableObjectSafe();
    EXPECT_NE(lib, replaced);
    EXPECT_EQ(1, replaced->Count());

    m->RegisterTypeLibrary(machine.m_probeType, entries, 2);
    EXPECT_TRUE(m->GetTypeVariable(machine.m_probeType, gmVariable(m->AllocStringObject("two")))
                    .IsFunction());
}

// Builds a small graph under the globals: x is 42, n is 7 and a is a table. In a, "b" leads to a
// table whose element 2 holds c = 5, element 1 is the row {0: 100, 2: 102} and element 3 is 30.
// Each test gets a fresh fixture, so what one test adds is not seen by the next.
class gmLookupTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gmMachine* m = machine.get();
        gmTableObject* a = m->AllocTableObject();
        gmTableObject* b = m->AllocTableObject();
        gmTableObject* row = m->AllocTableObject();
        gmTableObject* cell = m->AllocTableObject();
        m->GetGlobals()->Set(m, "a", gmVariable(a));
        m->GetGlobals()->Set(m, "x", gmVariable(42));
        m->GetGlobals()->Set(m, "n", gmVariable(7));
        a->Set(m, "b", gmVariable(b));
        a->Set(m, 1, gmVariable(row));
        a->Set(m, 3, gmVariable(30));
        b->Set(m, 2, gmVariable(cell));
        cell->Set(m, "c", gmVariable(5));
        row->Set(m, 0, gmVariable(100));
        row->Set(m, 2, gmVariable(102));
        // A plain pointer is enough, since the row stays reachable as a[1] from the globals.
        m_row = row;
    }

    gmTestMachine machine;
    gmTableObject* m_row = nullptr;
};

TEST_F(gmLookupTest, PathsOfNamesAndIndices)
{
    gmMachine* m = machine.get();
    struct Case
    {
        const char* path;
        int expected; // -1: null
    };
    // "a.b[2].c" walks from the globals to a, then b, then its element 2, and ends at c, which is
    // 5. The null cases are a member of an int, a name or index that does not exist, brackets that
    // do not pair up and the empty path.
    const Case cases[] = {
        {"x", 42},        {"a.b[2].c", 5}, {"a[3]", 30}, {"a[1][2]", 102},
        {"a[1][0]", 100}, {"n.b", -1},     {"a.zz", -1}, {"a[9]", -1},
        {"a[3].c", -1},   {"a[1", -1},     {"a]", -1},   {"", -1},
    };
    for (const Case& c : cases)
    {
        gmVariable value = m->Lookup(c.path);
        if (c.expected < 0)
        {
            EXPECT_TRUE(value.IsNull()) << c.path;
        }
        else
        {
            // The fallback of -1 equals none of the values expected here, so a result that is not
            // an int fails the check.
            EXPECT_EQ(c.expected, value.GetIntSafe(-1)) << c.path;
        }
    }
    EXPECT_EQ(m_row, m->Lookup("a[1]").GetTableObjectSafe());
    // the text before a '[' is a name even when empty: "[2]" is element 2 of the table
    // under the empty name, not element 2 of the table the walk starts at
    EXPECT_TRUE(m->Lookup("[2]", m_row).IsNull());
    EXPECT_TRUE(m->Lookup("a.[1]").IsNull());
    gmTableObject* unnamed = m->AllocTableObject();
    unnamed->Set(m, 2, gmVariable(7002));
    // Once the row holds a table under the empty name, the same path finds that table's element 2.
    m_row->Set(m, "", gmVariable(unnamed));
    EXPECT_EQ(7002, m->Lookup("[2]", m_row).GetIntSafe(-1));
}

TEST_F(gmLookupTest, LookupOfUnknownNamesCreatesNoStrings)
{
    // Lookup must search for the names without interning them, or every failed path would leave
    // strings behind.
    int strings = machine->GetNumStrings();
    machine->Lookup("nothing.here[3].either");
    EXPECT_EQ(strings, machine->GetNumStrings());
}

TEST_F(gmLookupTest, ReverseLookupNamesTheFirstKeyHoldingTheValue)
{
    gmMachine* m = machine.get();
    // The empty path stands for the globals themselves.
    EXPECT_STREQ("x", m->ReverseLookup("", gmVariable(42)));
    // The 5 lies one level deeper, in the table at element 2 of b. Only the keys of the named
    // table are searched, not the tables inside it.
    EXPECT_EQ(nullptr, m->ReverseLookup("a.b", gmVariable(5)));
    // 30 is held under the int key 3. A key that is not a string gives an empty text, which tells
    // it apart from the null for a value not found.
    EXPECT_STREQ("", m->ReverseLookup("a", gmVariable(30)));
    // x is an int and has no keys to search.
    EXPECT_EQ(nullptr, m->ReverseLookup("x", gmVariable(42)));
    EXPECT_EQ(nullptr, m->ReverseLookup("a", gmVariable(31)));
}

// a path is read to its first 2047 characters, as Lookup reads it: nothing is written
// beyond the path buffer, however long a segment
TEST_F(gmLookupTest, ReverseLookupReadsAtMost2047CharactersOfThePath)
{
    gmMachine* m = machine.get();
    const std::string longName(2047, 'q');
    gmTableObject* table = m->AllocTableObject();
    m->GetGlobals()->Set(m, longName.c_str(), gmVariable(table));
    table->Set(m, "k", gmVariable(9));
    EXPECT_STREQ("k", m->ReverseLookup(longName.c_str(), gmVariable(9)));
    // The extra q and ".more" lie past character 2047, so what is read is exactly the long name
    // and the same table is found.
    EXPECT_STREQ("k", m->ReverseLookup((longName + "q.more").c_str(), gmVariable(9)));
    EXPECT_EQ(table, m->Lookup((longName + "q.more").c_str()).GetTableObjectSafe());
    EXPECT_EQ(nullptr, m->ReverseLookup(std::string(100000, 'z').c_str(), gmVariable(9)));
    // The dot is at position 5000, beyond what is read, so the path is just a run of z that names
    // nothing.
    EXPECT_EQ(nullptr, m->ReverseLookup((std::string(5000, 'z') + ".a").c_str(), gmVariable(9)));
}

TEST(gmMachine, SourcesAreStoredOnlyInDebugModeOncePerText)
{
    gmTestMachine machine;
    EXPECT_EQ(0u, machine->AddSourceCode("x = 1;", "a.gm"));
    machine->SetDebugMode(true);
    gmuint32 id = machine->AddSourceCode("x = 1;", "a.gm");
    // The id is the CRC of the text alone. The file name has no part in it, so the same text from
    // "b.gm" gives the same id, and the first file name is the one kept.
    EXPECT_EQ(gmCrc32String("x = 1;"), id);
    // The standard check value of CRC-32, which pins the polynomial and the bit order.
    EXPECT_EQ(0xCBF43926u, gmCrc32String("123456789"));
    EXPECT_EQ(0u, gmCrc32String(""));
    EXPECT_EQ(id, machine->AddSourceCode("x = 1;", "b.gm"));
    const char* source = nullptr;
    const char* filename = nullptr;
    ASSERT_TRUE(machine->GetSourceCode(id, source, filename));
    EXPECT_STREQ("x = 1;", source);
    EXPECT_STREQ("a.gm", filename);
    gmuint32 other = machine->AddSourceCode("y = 2;", nullptr);
    ASSERT_TRUE(machine->GetSourceCode(other, source, filename));
    EXPECT_STREQ("unknown", filename);
    machine->SetDebugMode(false);
    // Leaving debug mode makes a source unavailable even under an id that was valid before.
    EXPECT_FALSE(machine->GetSourceCode(id, source, filename));
}

TEST(gmMachine, FunctionTextNamesItsFileWhenTheSourceIsKnown)
{
    gmTestMachine machine;
    machine->SetDebugMode(true);
    gmuint32 id = machine->AddSourceCode("f = function() {};", "f.gm");
    gmFunctionInfo info;
    info.m_debugName = "f";
    gmFunctionObject* function = machine->AllocFunctionObject();
    // The source id ties the function to "f.gm". The text form looks the file up through it, so
    // once debug mode is off only the name is left.
    function->Init(machine.get(), true, info, id);
    char buffer[64];
    EXPECT_STREQ("f (f.gm)", gmVariable(function).AsString(machine.get(), buffer, 64));
    machine->SetDebugMode(false);
    EXPECT_STREQ("f", gmVariable(function).AsString(machine.get(), buffer, 64));
}

TEST(gmMachine, LogKeepsEntriesInOrderAndCutsLongOnes)
{
    gmTestMachine machine;
    gmLog& log = machine->GetLog();
    log.LogEntry("first %d", 1);
    log.LogEntry("%s", std::string(5000, 'y').c_str());
    log.LogEntry("last");
    // The flag goes in and out: true asks for the oldest entry, and GetEntry sets it to false so
    // that the next calls move on. It must be set to true again to read from the start.
    bool first = true;
    EXPECT_STREQ("first 1", log.GetEntry(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(2047u, strlen(log.GetEntry(first)));
    EXPECT_STREQ("last", log.GetEntry(first));
    EXPECT_EQ(nullptr, log.GetEntry(first));
    log.Reset();
    first = true;
    EXPECT_EQ(nullptr, log.GetEntry(first));
}

TEST(gmMachine, LogWithALimitStartsAfreshInsteadOfGrowing)
{
    gmTestMachine machine;
    gmLog& log = machine->GetLog();
    log.SetMemLimit(4096);
    for (int i = 0; i < 200; ++i)
    {
        // Each entry is at least 108 characters long, so 200 of them come to over 21600, well past
        // the limit of 4096.
        log.LogEntry("entry %d %s", i, std::string(100, 'z').c_str());
    }
    bool first = true;
    const char* oldest = log.GetEntry(first);
    ASSERT_NE(nullptr, oldest);
    // The first seven characters are enough, as no other entry begins with "entry 0": entry 10,
    // for one, begins with "entry 1".
    EXPECT_STRNE("entry 0", std::string(oldest).substr(0, 7).c_str());
}

TEST(gmMachine, SystemMemoryOfANewMachineIsItsPoolChunks)
{
    gmBareMachineScope bare;
    gmMachine machine;
    // One chunk of 128 strings and one of 32 tables are enough for the 8 type names and 9 tables
    // of a new machine. Functions and user objects have no share, so their pools must take no
    // memory before the first object.
    gmuint32 expected = sizeof(gmStringObject) * 128 + sizeof(gmTableObject) * 32 +
                        machine.GetFixedSet().GetSystemMemUsed();
    EXPECT_EQ(expected, machine.GetSystemMemUsed());
}

TEST(gmMachine, ResetAndInitGiveAWorkingMachineAgain)
{
    gmTestMachine machine;
    machine->AllocStringObject("gone");
    // After this the machine has neither globals nor types, and Init has to run before it can be
    // used again.
    machine->ResetAndFreeMemory();
    EXPECT_EQ(0, machine->GetCurrentMemoryUsage());
    EXPECT_EQ(nullptr, machine->GetGlobals());
    EXPECT_EQ(0, machine->GetNumTypes());
    EXPECT_EQ(0u, machine->GetSystemMemUsed());
    EXPECT_STREQ("", machine->GetTypeName(GM_INT));
    machine->Init();
    EXPECT_STREQ("int", machine->GetTypeName(GM_INT));
    machine->GetGlobals()->Set(machine.get(), "x", gmVariable(1));
    EXPECT_EQ(1, machine->Lookup("x").GetInt());
    // Init starts with a new intern table, so texts from before the reset are not found.
    EXPECT_EQ(nullptr, machine->FindStringObject("gone"));
}
} // namespace
