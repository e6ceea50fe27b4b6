// The "Wp" script object called from scripts.
#include "NavTestSupport.h"

#include "gmMachine.h"
#include "gmVector3Lib.h"
#include "gmTableObject.h"

#include <memory>

namespace
{
// Joins a script machine to the planner of NavTest and loads a row of four waypoints with uids 1
// to 4. Tests run script text through Run and read results back as script globals.
class WpScriptTest : public NavTest
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first because the planner used below has to exist before its
        // functions can be registered.
        NavTest::SetUp();
        machine.reset(new gmMachine());
        // The scripts below build positions with Vector3(...), which needs this binding.
        BindVector3Stack(machine.get());
        planner->RegisterScriptFunctions(machine.get());
        std::vector<WpSpec> wps(4);
        const float xs[4] = {0, 100, 200, 300};
        for (int i = 0; i < 4; ++i)
            wps[i].x = xs[i], wps[i].y = 0, wps[i].z = 0, wps[i].uid = uint32_t(i + 1);
        // Uids 1 and 3 share a name on purpose, so a lookup by name has to choose between them.
        wps[0].name = wps[2].name = "spot";
        wps[0].links = {1};
        wps[1].links = {0, 2};
        wps[2].links = {1};
        // The closed waypoint at x = 300 is the nearest to the query point of the closest-waypoint
        // test, so only a filter can pass it over.
        wps[3].flags = F_NAV_CLOSED;
        wps[3].links = {2};
        ASSERT_TRUE(LoadMap("script", 9, wps));
    }
    void TearDown() override
    {
        // the planner lets go of its script object before the machine goes
        NavigationManager::DeleteInstance();
        machine.reset();
        NavTest::TearDown();
    }
    // runs the text; true when it ran without an exception
    bool Run(const char* text)
    {
        // Old entries are dropped so that lastError holds the messages of this run only.
        machine->GetLog().Reset();
        int threadId = 0;
        // The return value counts compile errors only. An exception raised while the script runs
        // appears just in the log, so both have to be checked.
        const int errors = machine->ExecuteString(text, &threadId, true, "wp_test");
        // GetEntry starts at the oldest entry while this is true and clears it itself, so the same
        // variable must be passed on every call.
        bool first = true;
        lastError.clear();
        for (const char* e = machine->GetLog().GetEntry(first); e;
             e = machine->GetLog().GetEntry(first))
            lastError += e;
        return errors == 0 && lastError.empty();
    }
    gmVariable Global(const char* name) { return machine->GetGlobals()->Get(machine.get(), name); }
    int GlobalInt(const char* name) { return Global(name).GetInt(); }

    std::unique_ptr<gmMachine> machine;
    std::string lastError;
};
} // namespace

TEST_F(WpScriptTest, LookupsFillTablesWithTheEarlierWaypoint)
{
    ASSERT_TRUE(
        Run("t = {}; global r = Wp.GetWaypointByName(\"spot\", t); global guid = t.guid;"
            "global links = t.connections[0]; global none = Wp.GetWaypointByName(\"nope\", t);"
            "u = {name = \"kept\"}; Wp.GetWaypointByGUID(2, u); global kept = u.name;"))
        << lastError;
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalInt("guid"), 1);
    // The connections table holds uids: waypoint 1 links to index 1, whose uid is 2.
    EXPECT_EQ(GlobalInt("links"), 2);
    EXPECT_EQ(GlobalInt("none"), 0);
    EXPECT_STREQ(Global("kept").GetCStringSafe(), "kept") << "an unnamed waypoint leaves the key";
}

TEST_F(WpScriptTest, TeamFlagSetsAndClearsTeamOnly)
{
    Waypoint* wp = planner->GetWaypointByGUID(2);
    // Flag names match regardless of case, and a team flag brings the team-only flag with it.
    ASSERT_TRUE(Run("Wp.SetWaypointFlag(2, \"TEAM1\", 1);")) << lastError;
    EXPECT_TRUE(wp->IsFlagOn(F_NAV_TEAM1 | F_NAV_TEAMONLY));
    // Names may also come in a table. Clearing the only team flag takes team-only away as well.
    ASSERT_TRUE(Run("Wp.SetWaypointFlag(2, {\"team1\"}, 0);")) << lastError;
    EXPECT_FALSE(wp->IsAnyFlagOn(F_NAV_TEAM1 | F_NAV_TEAMONLY));
    // a name the planner does not know changes nothing
    EXPECT_FALSE(Run("Wp.SetWaypointFlag(\"spot\", {\"closed\", \"nosuch\"}, 1);"));
    EXPECT_NE(lastError.find("Invalid navigation flag nosuch"), std::string::npos);
    // "closed" stands before the unknown name and still was not set, so the names are all resolved
    // before a flag is changed.
    EXPECT_FALSE(planner->GetWaypointByGUID(1)->IsFlagOn(F_NAV_CLOSED));
    EXPECT_FALSE(Run("Wp.SetWaypointFlag(99, \"closed\", 1);"));
    EXPECT_NE(lastError.find("Invalid Waypoint specified in param 0"), std::string::npos);
}

TEST_F(WpScriptTest, ClosestWaypointFiltersAndLinks)
{
    // The query point is 10 units from closed waypoint 4 and 110 from waypoint 3, so the two calls
    // differ only by the filter.
    ASSERT_TRUE(Run(
        "global a = Wp.GetClosestWaypoint(Vector3(310, 0, 0), 0, 0).guid;"
        "global b = Wp.GetClosestWaypoint(Vector3(310, 0, 0)).guid;"
        "global c = Wp.Disconnect(1, 2); global d = Wp.Connect(1, 2); global e = Wp.Connect(1, 2);"
        "global f = Wp.CheckBlockable();"))
        << lastError;
    EXPECT_EQ(GlobalInt("a"), 3) << "options 0 skip the closed waypoint";
    EXPECT_EQ(GlobalInt("b"), 4) << "the default option admits it";
    EXPECT_EQ(GlobalInt("c"), 1);
    EXPECT_EQ(GlobalInt("d"), 1);
    // The link was just restored, so a second Connect adds no duplicate and returns 0.
    EXPECT_EQ(GlobalInt("e"), 0);
    EXPECT_EQ(GlobalInt("f"), 0);
    // Links are one-way: the steps on 1 to 2 leave the link from 2 to 1 in place.
    EXPECT_TRUE(planner->GetWaypointByGUID(2)->IsConnectedTo(planner->GetWaypointByGUID(1)));
}

TEST_F(WpScriptTest, LoadReloadsTheNamedMap)
{
    // A missing map is reported by the result 0 and raises no exception, unlike a parameter of the
    // wrong type.
    ASSERT_TRUE(Run("global ok = Wp.Load(\"script\"); global bad = Wp.Load(\"missing\");"))
        << lastError;
    EXPECT_EQ(GlobalInt("ok"), 1);
    EXPECT_EQ(GlobalInt("bad"), 0);
    EXPECT_FALSE(Run("Wp.Load(5);"));
    EXPECT_NE(lastError.find("expecting param 0 as string"), std::string::npos);
}

TEST_F(WpScriptTest, ViewQueryAndLoadOnAWrongOrStaleThisRaiseTheNullObjectError)
{
    ASSERT_TRUE(Run("global on = Wp.IsWaypointViewOn();")) << lastError;
    EXPECT_EQ(GlobalInt("on"), 0);
    for (const char* call : {"IsWaypointViewOn", "Load"})
    {
        SCOPED_TRACE(call);
        // Calling through a plain variable passes no Wp object as this. Load also gets no map name
        // here, yet the error concerns the object, so that check comes before the one on
        // parameters.
        const std::string wrongThis = std::string("f = Wp.") + call + "; f();";
        EXPECT_FALSE(Run(wrongThis.c_str()));
        EXPECT_NE(lastError.find("Script function on null _Wp object"), std::string::npos);
    }
    // the planner goes and lets go of its object: the script's reference is stale
    ASSERT_TRUE(Run("global stale = Wp;"));
    // The global keeps the script object reachable while its planner is gone. TearDown deletes the
    // instance again, so a second call has to be harmless.
    NavigationManager::DeleteInstance();
    // The pointer would dangle after the deletion.
    planner = nullptr;
    for (const char* call : {"stale.IsWaypointViewOn();", "stale.Load();"})
    {
        SCOPED_TRACE(call);
        EXPECT_FALSE(Run(call));
        EXPECT_NE(lastError.find("Script function on null _Wp object"), std::string::npos);
    }
}
