// Waypoint files of every version and broken ones, from a folder and a zip.
#include "NavTestSupport.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Links are indices into this list. Only the middle waypoint carries a flag, a name, a property
// and a facing, so values read into the wrong record show up in the checks on list[1].
std::vector<WpSpec> ThreeInARow()
{
    std::vector<WpSpec> wps(3);
    wps[0].x = 0, wps[0].y = 0, wps[0].z = 10, wps[0].links = {1}, wps[0].uid = 10;
    wps[1].x = 100, wps[1].y = 0, wps[1].z = 10, wps[1].links = {0, 2}, wps[1].uid = 11;
    wps[1].flags = F_NAV_CROUCH, wps[1].name = "middle";
    wps[1].props = {{"paththrough", "Ride:Lift"}};
    // 3 and 4 give a vector of length 5, so a normalised facing has y = 3 / 5 = 0.6 and a raw one
    // keeps y = 3.
    wps[1].facing[1] = 3, wps[1].facing[2] = 4;
    wps[2].x = 200, wps[2].y = 0, wps[2].z = 10, wps[2].links = {1}, wps[2].uid = 12;
    return wps;
}

// What the middle waypoint of ThreeInARow must look like after loading from one file version.
// Fields a version cannot store get the loader's default.
struct VersionCase
{
    int version;
    float expectedZ;  // versions 1 and 2 store z 24 lower
    float radius;     // version 1 carries no radius
    bool names;       // from version 4
    bool uids;        // from version 5
    bool properties;  // kept from version 6
    // In the table this holds for version 8 as well.
    bool pathThrough; // derived in 7 and 9
    // In the table versions 7 and 8 give the normalised 0.6, versions 2 to 6 and 9 the raw 3, and
    // version 1 gives 0.
    float facingY;    // normalised in 7 and 9... and kept raw in 2-6
};

const VersionCase kVersions[] = {
    {1, 10.f, 100.f, false, false, false, false, 0.f},
    {2, 10.f, 50.f, false, false, false, false, 3.f},
    {3, 10.f, 50.f, false, false, false, false, 3.f},
    {4, 10.f, 50.f, true, false, false, false, 3.f},
    {5, 10.f, 50.f, true, true, false, false, 3.f},
    {6, 10.f, 50.f, true, true, true, false, 3.f},
    {7, 10.f, 50.f, true, true, true, true, 0.6f},
    {8, 10.f, 50.f, true, true, true, true, 0.6f},
    {9, 10.f, 50.f, true, true, true, true, 3.f},
};
} // namespace

TEST_F(NavTest, EveryVersionLoadsTheSameGraphFromAFolder)
{
    for (const VersionCase& c : kVersions)
    {
        SCOPED_TRACE(c.version);
        // The counter is static and outlives a load, so it is reset for each version; otherwise
        // the uids expected of versions 1 to 4 would depend on the rounds before.
        Waypoint::m_NextUID = 1;
        ASSERT_TRUE(LoadMap("rows", c.version, ThreeInARow()));
        const auto& list = planner->GetWaypointList();
        ASSERT_EQ(list.size(), 3u);
        EXPECT_FLOAT_EQ(list[1]->GetPosition().X(), 100.f);
        EXPECT_FLOAT_EQ(list[1]->GetPosition().Z(), c.expectedZ);
        EXPECT_FLOAT_EQ(list[1]->GetRadius(), c.radius);
        EXPECT_EQ(list[1]->GetNavigationFlags(), F_NAV_CROUCH);
        EXPECT_EQ(list[1]->GetName(), c.names ? "middle" : "");
        // Without stored uids the waypoints are numbered 1, 2, 3 from the counter, so the middle
        // one gets 2.
        EXPECT_EQ(list[1]->GetUID(), c.uids ? 11u : 2u);
        EXPECT_EQ(list[1]->GetPropertyMap().HasProperty("paththrough"), c.properties);
        // "Ride:Lift" is split at the colon, and the hashes are compared with those of the
        // lower-case halves.
        EXPECT_EQ(list[1]->m_OnPathThrough, c.pathThrough ? Utils::Hash32("ride") : 0u);
        EXPECT_EQ(list[1]->m_OnPathThroughParam, c.pathThrough ? Utils::Hash32("lift") : 0u);
        EXPECT_FLOAT_EQ(list[1]->GetFacing().Y(), c.facingY);
        // links in file order, to the right targets, no flags
        ASSERT_EQ(list[1]->GetConnections().size(), 2u);
        EXPECT_EQ(list[1]->GetConnections().front().m_Connection, list[0]);
        EXPECT_EQ(list[1]->GetConnections().back().m_Connection, list[2]);
        EXPECT_EQ(list[1]->GetConnections().back().m_ConnectionFlags, 0u);
        // The counter ends one past the highest uid in use: 12 + 1 with stored uids, 3 + 1 with
        // numbered ones. Otherwise a waypoint added later could repeat a uid.
        EXPECT_EQ(Waypoint::m_NextUID, c.uids ? 13u : 4u);
    }
}

// from a fuzzed file: a value that is no number would poison every distance of a search
TEST_F(NavTest, AWaypointValueThatIsNoNumberRefusesTheFile)
{
    const float values[] = {std::nanf(""), INFINITY};
    for (int version : {1, 5, 9})
        for (float value : values)
        {
            SCOPED_TRACE(version);
            // Two separate copies, so each load has one bad value only and a refusal can be traced
            // to that field.
            std::vector<WpSpec> position = ThreeInARow(), radius = ThreeInARow();
            position[2].y = value;
            radius[1].radius = value;
            EXPECT_FALSE(LoadMap("nan", version, position));
            EXPECT_TRUE(planner->GetWaypointList().empty());
            if (version > 1) // version 1 carries no radius
            {
                EXPECT_FALSE(LoadMap("nan", version, radius));
            }
            // A good map must still load after a refusal. It also gives the next round a graph
            // that the refused load has to clear.
            ASSERT_TRUE(LoadMap("rows", version, ThreeInARow()));
        }
}

// versions 7 and 8 zero a facing whose length is no number above the tolerance; the
// versions that keep the facing raw, and an endless one, still refuse the file
TEST_F(NavTest, AFacingThatIsNoNumber)
{
    // A comparison with NaN is false, so a NaN length fails the test against the tolerance and the
    // facing is zeroed. An infinite length passes it, and infinity divided by infinity is NaN,
    // which stays in the facing and refuses the file.
    const struct
    {
        const char* what;
        int version;
        float value;
        bool loads;
    } cases[] = {
        {"version 7 zeroes it", 7, std::nanf(""), true},
        {"version 8 as version 7", 8, std::nanf(""), true},
        {"version 5 keeps it raw", 5, std::nanf(""), false},
        {"version 9 keeps it raw", 9, std::nanf(""), false},
        {"an endless one divides into no number", 7, INFINITY, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<WpSpec> wps = ThreeInARow();
        wps[1].facing[0] = c.value;
        ASSERT_EQ(LoadMap("facing", c.version, wps), c.loads);
        if (!c.loads)
            continue;
        const auto& list = planner->GetWaypointList();
        ASSERT_EQ(list.size(), 3u);
        // The whole vector is zeroed, including the valid 3 and 4 in y and z.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list[1]->GetFacing()[i], 0.f);
        // The links are still complete, so zeroing the facing did not disturb the reading of the
        // rest of the record.
        EXPECT_EQ(list[1]->GetConnections().size(), 2u);
    }
}

TEST_F(NavTest, VersionOneRaisesZAndNumbersFromTheCounter)
{
    std::vector<WpSpec> one(1);
    one[0].x = 0, one[0].y = 0, one[0].z = 34; // stored as 10
    // Version 1 stores no uid, so the waypoint takes the counter's current value.
    Waypoint::m_NextUID = 40;
    ASSERT_TRUE(LoadMap("v1", 1, one));
    const Waypoint* wp = planner->GetWaypointList()[0];
    EXPECT_FLOAT_EQ(wp->GetPosition().Z(), 34.f);
    EXPECT_FLOAT_EQ(wp->GetRadius(), 100.f);
    EXPECT_EQ(wp->GetUID(), 40u);
}

TEST_F(NavTest, VersionFiveKeepsFileUidsAndNumbersZeroOnesAfterTheCounter)
{
    std::vector<WpSpec> wps(2);
    wps[0].x = 0, wps[0].uid = 3;
    wps[1].x = 50, wps[1].uid = 0;
    // 500 is the counter stored with the file. Uid 3 is kept, uid 0 counts as unset and takes 500,
    // and the counter moves on to 501.
    WriteMap("v5", WriteWayFile(5, wps, 500));
    ASSERT_TRUE(planner->Load("v5", true));
    EXPECT_EQ(planner->GetWaypointList()[0]->GetUID(), 3u);
    EXPECT_EQ(planner->GetWaypointList()[1]->GetUID(), 500u);
    EXPECT_EQ(Waypoint::m_NextUID, 501u);
}

TEST_F(NavTest, VersionNineDefaultsAndLinkDeltas)
{
    WayWriter w;
    w.Header(9, 6);
    for (int i = 0; i < 6; ++i)
    {
        // With the field byte at zero neither uid nor radius follows: the uid becomes the position
        // plus one and the radius 35.
        w.U8(0); // no optional fields
        w.F32(float(i * 10)), w.F32(0), w.F32(0);
        if (i == 5)
        {
            w.Packed(1);
            // The high bit marks the last byte of a packed number and the low seven bits hold 3,
            // which zigzag turns into -2. Links are stored relative to their own waypoint, so 5 -
            // 2 = 3.
            w.U8(0x83); // zigzag -2: waypoint 3
        }
        else
            w.Packed(0);
    }
    WriteMap("v9", w.bytes);
    ASSERT_TRUE(planner->Load("v9", true));
    const auto& list = planner->GetWaypointList();
    EXPECT_EQ(list[0]->GetUID(), 1u);
    EXPECT_EQ(list[4]->GetUID(), 5u);
    EXPECT_FLOAT_EQ(list[4]->GetRadius(), 35.f);
    ASSERT_EQ(list[5]->GetConnections().size(), 1u);
    EXPECT_EQ(list[5]->GetConnections().front().m_Connection, list[3]);
}

TEST_F(NavTest, LoadsThroughAZipArchive)
{
    const fs::path staging = root / "zipstage";
    fs::create_directories(staging / "nav");
    {
        // The inner scope closes the stream, so the file is flushed to disk before zip reads it.
        std::ofstream out(staging / "nav" / "zipped.way", std::ios::binary);
        out << WriteWayFile(9, ThreeInARow());
    }
    // Changing into the staging folder first makes the archive entries start with nav/ instead of
    // an absolute path. The test needs a zip command on the machine.
    const std::string command =
        "cd '" + staging.string() + "' && zip -q -r '" + (root / "pack.zip").string() + "' nav";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(FileSystem::Mount(root / "pack.zip"));
    ASSERT_TRUE(planner->Load("zipped", true));
    EXPECT_EQ(planner->GetWaypointList().size(), 3u);
    EXPECT_EQ(planner->GetWaypointByName("middle")->GetUID(), 11u);
}

namespace
{
struct BadFile
{
    const char* what;
    std::string bytes;
};

// Each entry should have one defect only, so that a refusal proves the check named in its label.
std::vector<BadFile> BadFiles()
{
    std::vector<BadFile> bad;
    const std::string good7 = WriteWayFile(7, ThreeInARow());
    bad.push_back({"truncated body", good7.substr(0, good7.size() - 5)});
    // 293 bytes are the header alone, which promises three waypoints while none follows.
    bad.push_back({"header only, count 3", good7.substr(0, 293)});
    std::vector<WpSpec> emptyKey = ThreeInARow();
    emptyKey[0].props = {{"", "x"}};
    bad.push_back({"zero-length short string", WriteWayFile(6, emptyKey)});
    std::vector<WpSpec> emptyValue = ThreeInARow();
    // Refused in version 6, whereas version 9 accepts an empty value, as a later test shows.
    emptyValue[0].props = {{"door", ""}};
    bad.push_back({"zero-length property value", WriteWayFile(6, emptyValue)});
    std::vector<WpSpec> farLink = ThreeInARow();
    // The valid indices are 0 to 2, so 3 is the first one past the end.
    farLink[2].links = {3};
    bad.push_back({"link out of range v3", WriteWayFile(3, farLink)});
    bad.push_back({"link out of range v9", WriteWayFile(9, farLink)});
    std::vector<WpSpec> backLink = ThreeInARow();
    // From waypoint 0 this is a step of -1, to before the start of the list.
    backLink[0].links = {uint32_t(-1)};
    bad.push_back({"negative link v9", WriteWayFile(9, backLink)});
    {
        WayWriter w;
        // The count is close to the 32-bit limit while only four bytes of body follow.
        w.Header(7, 0xFFFFFFF0u);
        w.U32(1);
        bad.push_back({"huge count v7", w.bytes});
        WayWriter w9;
        // The largest count that is still positive as a signed 32-bit number, so a check for
        // negative counts alone would let it through.
        w9.Header(9, 0x7FFFFFFFu);
        w9.bytes.append(64, '\x01');
        bad.push_back({"huge count v9", w9.bytes});
    }
    {
        WayWriter w;
        w.Header(9, 1);
        w.U8(0x20);
        // No 0x7F byte has the closing high bit, and twelve groups of seven bits make 84, more
        // than a 64-bit integer holds.
        w.bytes.append(12, '\x7F'); // packed UID that never ends
        w.F32(0), w.F32(0), w.F32(0);
        w.Packed(0);
        bad.push_back({"over-long packed integer", w.bytes});
    }
    {
        WayWriter w;
        // Zero waypoints leave the version number as the only reason to refuse.
        w.Header(10, 0);
        bad.push_back({"unknown version", w.bytes});
    }
    return bad;
}
} // namespace

TEST_F(NavTest, BrokenFilesAreRefusedAndLeaveNoGraph)
{
    for (const BadFile& b : BadFiles())
    {
        SCOPED_TRACE(b.what);
        // A good graph is loaded first, so one left behind by the refused load would show up in
        // the checks below.
        ASSERT_TRUE(LoadMap("rows", 9, ThreeInARow()));
        WriteMap("bad", b.bytes);
        EXPECT_FALSE(planner->Load("bad", true));
        EXPECT_FALSE(planner->IsReady());
        int id = 0;
        std::string name;
        EXPECT_FALSE(planner->GetNavInfo(Vector3f(0, 0, 0), id, name));
    }
}

TEST_F(NavTest, VersionNinePropertyWithEmptyValueIsStored)
{
    std::vector<WpSpec> wps = ThreeInARow();
    wps[0].props = {{"door", ""}};
    ASSERT_TRUE(LoadMap("v9", 9, wps));
    EXPECT_TRUE(planner->GetWaypointList()[0]->GetPropertyMap().HasProperty("door"));
}

TEST_F(NavTest, RunTimeWaypointsSavedInTheFileAreDropped)
{
    std::vector<WpSpec> wps = ThreeInARow();
    // Waypoints 0 and 1 are dropped. The survivor linked to index 1, so that link has to go too
    // instead of pointing at a removed waypoint.
    wps[0].flags = F_NAV_ENTITYCONNECTION;
    wps[1].flags = F_NAV_ENTITYCONNECTION;
    ASSERT_TRUE(LoadMap("ec", 7, wps));
    ASSERT_EQ(planner->GetWaypointList().size(), 1u);
    EXPECT_TRUE(planner->GetWaypointList()[0]->GetConnections().empty());
}

TEST_F(NavTest, MapNamesCannotLeaveTheNavFolder)
{
    fs::create_directories(root / "base" / "secret");
    // A valid file really exists at that place, so the load cannot fail merely because nothing is
    // there.
    std::ofstream(root / "base" / "secret" / "x.way", std::ios::binary)
        << WriteWayFile(9, ThreeInARow());
    EXPECT_FALSE(planner->Load("../secret/x", true));
}
