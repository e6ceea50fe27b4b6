// Named fields set from text, from a name/value map and from script values,
// and the waypoint property map.
#include "StandInEngine.h"

#include "PropertyBinding.h"

#include "gmMachine.h"
#include "gmTableObject.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
// The number is a bit position, not a mask: red is 1 << 0 = 1 and blue is 1 << 3 = 8. The entry
// with a null name leaves bit 1 without a word that text could match.
const IntEnum kColours[] = {{"red", 0}, {nullptr, 1}, {"blue", 3}};
const IntEnum kDurations[] = {{"long", 5}};

// One bound member for each kind of property under test. Setting a property by name writes
// straight into the member, so the tests read the member back to see what arrived.
struct Settings : public PropertyBinding
{
    BitFlag32 colours;
    int32_t delay = 0;
    bool active = false;
    float radius = 0.f;
    std::string name;
    Vector3f position = Vector3f(0, 0, 0);
    GameEntity entity;

    Settings()
    {
        // The last argument counts the table's entries, the null-named one included, and must
        // follow any change to the table.
        BindProperty("Colours", colours, 0, kColours, 3);
        BindProperty("Delay", delay, PropertyInt::PF_MS_TO_SECONDS, kDurations, 1);
        BindProperty("Active", active);
        BindProperty("Radius", radius, Property::PF_REQUIRED);
        BindProperty("Name", name);
        BindProperty("Position", position);
        BindProperty("Entity", entity);
    }
};

class PropertyBindingTest : public ::testing::Test
{
  protected:
    // The fixture's members are built before SetUp and destroyed after TearDown, so the script
    // machine and the settings are constructed and destroyed while g_EngineFuncs is not set to
    // this engine.
    void SetUp() override { g_EngineFuncs = &engine; }
    void TearDown() override { g_EngineFuncs = nullptr; }

    // The looked-up property is used without a null check, so the name must be one that Settings
    // binds.
    bool Set(const char* name, const std::string& text)
    {
        return settings.Get(name)->FromString(text);
    }
    gmVariable Text(const char* text) { return gmVariable(machine.AllocStringObject(text)); }

    StandInEngine engine;
    gmMachine machine;
    Settings settings;
};

// Accepted text replaces the whole word: from 2, "Red|BLUE" gives 1 + 8 = 9, not 11, and empty
// text clears it to 0. One unknown name refuses the entire text and leaves the 2, even when a
// known name came first.
TEST_F(PropertyBindingTest, BitFlagsFromTextMatchNamedBitsIgnoringCase)
{
    struct Case
    {
        const char* text;
        bool accepted;
        int32_t flags;
    } cases[] = {
        {"Red|BLUE", true, 9},   {"blue,red:blue", true, 9}, {"", true, 0},
        {"red,green", false, 2}, {"|red", false, 2}, // no separator after the first name keeps the
                                                     // text whole
    };
    for (const Case& c : cases)
    {
        // Starts from the unnamed bit 1, so a kept old value can't be mistaken for a parsed one.
        settings.colours.m_Flags = 2;
        EXPECT_EQ(Set("Colours", c.text), c.accepted) << c.text;
        EXPECT_EQ(settings.colours.m_Flags, c.flags) << c.text;
    }
}

// An integer is taken as the finished word, so 6 sets bits 1 and 2 although neither has a name. A
// string goes through the names, giving 8 for blue, and a float is refused with the 8 kept.
TEST_F(PropertyBindingTest, BitFlagsFromScriptTakeRawWordsOrNames)
{
    PropertyPtr colours = settings.Get("Colours");
    EXPECT_TRUE(colours->FromGMVar(&machine, gmVariable(6)));
    EXPECT_EQ(settings.colours.m_Flags, 6);
    EXPECT_TRUE(colours->FromGMVar(&machine, Text("BLUE")));
    EXPECT_EQ(settings.colours.m_Flags, 8);
    EXPECT_FALSE(colours->FromGMVar(&machine, gmVariable(1.5f)));
    EXPECT_EQ(settings.colours.m_Flags, 8);
}

// Without a name table even empty text fails, while the same text clears a property that has one.
TEST_F(PropertyBindingTest, BitFlagsWithoutNamedBitsRefuseText)
{
    BitFlag32 bare;
    PropertyBinding binding;
    binding.BindProperty("Bare", bare);
    EXPECT_FALSE(binding.Get("Bare")->FromString(""));
    EXPECT_FALSE(binding.Get("Bare")->FromGMVar(&machine, Text("red")));
}

// Plain numbers are multiplied, "2" becoming 2000 and a script's 4 becoming 4000, but a name
// stores its table value 5 as it is. Trailing characters as in "2x" refuse the whole text and keep
// the old value.
TEST_F(PropertyBindingTest, IntegerInSecondsIsStoredTimesThousandButNamedValuesAreNot)
{
    EXPECT_TRUE(Set("Delay", "2"));
    EXPECT_EQ(settings.delay, 2000);
    EXPECT_TRUE(Set("Delay", "LONG"));
    EXPECT_EQ(settings.delay, 5);
    EXPECT_FALSE(Set("Delay", "2x"));
    EXPECT_EQ(settings.delay, 5);
    EXPECT_TRUE(settings.Get("Delay")->FromGMVar(&machine, gmVariable(4)));
    EXPECT_EQ(settings.delay, 4000);
    EXPECT_TRUE(settings.Get("Delay")->FromGMVar(&machine, Text("long")));
    EXPECT_EQ(settings.delay, 5);
}

// Unlike the names of flags and durations, these words are case-sensitive. "OFF" is tried while
// the value is true, so wrongly accepting it would show.
TEST_F(PropertyBindingTest, BoolTakesOnlyTheExactWords)
{
    EXPECT_FALSE(Set("Active", "yes"));
    EXPECT_FALSE(settings.active);
    EXPECT_TRUE(Set("Active", "on"));
    EXPECT_TRUE(settings.active);
    EXPECT_FALSE(Set("Active", "OFF"));
    EXPECT_TRUE(settings.active);
    EXPECT_TRUE(Set("Active", "0"));
    EXPECT_FALSE(settings.active);
}

// A vector needs all three components, and a short text leaves the old one whole instead of
// overwriting x and y. 1e40 is refused because it exceeds the largest float, about 3.4e38.
TEST_F(PropertyBindingTest, VectorFloatAndEntityFromText)
{
    EXPECT_TRUE(Set("Position", "1 2.5 -3"));
    EXPECT_EQ(settings.position, Vector3f(1, 2.5f, -3));
    EXPECT_FALSE(Set("Position", "1 2"));
    EXPECT_EQ(settings.position, Vector3f(1, 2.5f, -3));
    EXPECT_FALSE(Set("Radius", "1e40"));
    EXPECT_TRUE(Set("Radius", "12.5"));
    EXPECT_FLOAT_EQ(settings.radius, 12.5f);
    EXPECT_TRUE(Set("Entity", "7"));
    EXPECT_EQ(settings.entity.GetIndex(), 7);
    EXPECT_FALSE(Set("Entity", "seven"));
}

TEST_F(PropertyBindingTest, ReadsByExactNameAndMatchingKind)
{
    settings.radius = 3.f;
    float radius = 0.f;
    EXPECT_TRUE(settings.GetProperty("Radius", radius));
    EXPECT_FLOAT_EQ(radius, 3.f);
    // A marker value: the failed reads below must leave the caller's variable untouched.
    radius = -1.f;
    EXPECT_FALSE(settings.GetProperty("radius", radius));
    int32_t wrongKind = -1;
    EXPECT_FALSE(settings.GetProperty("Radius", wrongKind));
    EXPECT_EQ(wrongKind, -1);
    EXPECT_EQ(radius, -1.f);
}

// Setting from a map finds "Radius" under "radius", whereas GetProperty insists on the exact
// spelling.
TEST_F(PropertyBindingTest, MapSetsPropertiesByNameIgnoringCase)
{
    PropertyMap map;
    map.AddProperty("radius", "40");
    map.AddProperty("name", "door");
    std::ostringstream errors;
    EXPECT_TRUE(settings.FromPropertyMap(map, errors));
    EXPECT_FLOAT_EQ(settings.radius, 40.f);
    EXPECT_EQ(settings.name, "door");
    EXPECT_EQ(errors.str(), "");
}

// There is no rollback: Name keeps its new value although the call returns false. Only a property
// bound with PF_REQUIRED adds a message here, so the bad Active value leaves no trace in the
// errors.
TEST_F(PropertyBindingTest, MapFailsOnABadRequiredValueEvenWhenOthersWereSet)
{
    PropertyMap map;
    map.AddProperty("Radius", "abc");
    map.AddProperty("Name", "door");
    map.AddProperty("Active", "maybe"); // not required: silent
    std::ostringstream errors;
    EXPECT_FALSE(settings.FromPropertyMap(map, errors));
    EXPECT_EQ(settings.name, "door");
    EXPECT_EQ(errors.str(), "Required Property Radius as float\n");
}

// Success needs at least one property set, so an empty map fails, and so does a filled one against
// a binding with no properties.
TEST_F(PropertyBindingTest, MapWithNothingToSetOrNoBindingFails)
{
    PropertyMap map;
    std::ostringstream errors;
    EXPECT_FALSE(settings.FromPropertyMap(map, errors));
    map.AddProperty("Name", "x");
    PropertyBinding empty;
    EXPECT_FALSE(empty.FromPropertyMap(map, errors));
}

// The message uses the bound spelling "Name", not the script's "name". An unknown name also
// returns false but adds no text, which is why the second comparison expects the same string. An
// integer is good enough for a float property.
TEST_F(PropertyBindingTest, ScriptValueOfTheWrongTypeIsReported)
{
    std::ostringstream errors;
    EXPECT_FALSE(settings.FromScriptVar(&machine, "name", gmVariable(1.5f), errors));
    EXPECT_EQ(errors.str(), "Expected Property Name as string\n");
    EXPECT_FALSE(settings.FromScriptVar(&machine, "Unknown", gmVariable(1), errors));
    EXPECT_EQ(errors.str(), "Expected Property Name as string\n");
    EXPECT_TRUE(settings.FromScriptVar(&machine, "RADIUS", gmVariable(3), errors));
    EXPECT_FLOAT_EQ(settings.radius, 3.f);
}

// The entry with the integer key 0 is passed over without an error and does not make the call
// fail.
TEST_F(PropertyBindingTest, ScriptTableSetsStringKeysAndSkipsOthers)
{
    gmTableObject* table = machine.AllocTableObject();
    table->Set(&machine, "Name", Text("flag"));
    table->Set(&machine, "Position", gmVariable(1.f, 2.f, 3.f));
    table->Set(&machine, gmVariable(0), Text("ignored"));
    std::ostringstream errors;
    EXPECT_TRUE(settings.FromScriptTable(&machine, table, errors));
    EXPECT_EQ(settings.name, "flag");
    EXPECT_EQ(settings.position, Vector3f(1, 2, 3));
    EXPECT_EQ(errors.str(), "");
}

// Adding "Door" after "door" leaves one entry that takes the new spelling as well as the new
// value. Reading and deleting are exact, so "DOOR" deletes nothing. A missing name reads as empty
// text, the same as a property whose value is empty.
TEST(PropertyMapTest, AddingReplacesANameDifferingInCaseAndLookupIsExact)
{
    PropertyMap map;
    ASSERT_TRUE(map.AddProperty("door", "0"));
    ASSERT_TRUE(map.AddProperty("Door", "1"));
    ASSERT_EQ(map.GetProperties().size(), 1u);
    EXPECT_EQ(map.GetProperty("Door"), "1");
    EXPECT_EQ(map.GetProperty("door"), "");
    EXPECT_FALSE(map.AddProperty("", "1"));
    map.DelProperty("DOOR");
    EXPECT_EQ(map.GetProperty("Door"), "1");
    map.DelProperty("Door");
    EXPECT_TRUE(map.GetProperties().empty());
}

// Values keep their string type in the record, even "2", which looks like a number.
TEST(PropertyMapTest, CopiesIntoAKeyValueRecordAsStrings)
{
    PropertyMap map;
    map.AddProperty("b", "2");
    map.AddProperty("a", "x");
    KeyVals record;
    map.GetAsKeyVal(record);
    obUserData value;
    ASSERT_TRUE(record.GetKeyVal("a", value));
    EXPECT_EQ(value.m_DataType, obUserData::dtString);
    EXPECT_STREQ(value.udata.m_String, "x");
    ASSERT_TRUE(record.GetKeyVal("b", value));
    EXPECT_STREQ(value.udata.m_String, "2");
}
} // namespace
