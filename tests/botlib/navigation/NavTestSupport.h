// Waypoint file writer, fake bots and game for the navigation tests.
#pragma once

#include "BotSubsystems.h"
#include "FileSystem.h"
#include "NavigationManager.h"
#include "PathPlannerWaypoint.h"
#include "StandInEngine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// One waypoint as a file stores it.
struct WpSpec
{
    // These have no defaults, so a spec must set all three.
    float x, y, z;
    // Zero makes a version 9 record leave the field out; older versions store it regardless.
    uint64_t flags = 0;
    std::vector<uint32_t> links; // target indexes
    std::string name;
    std::vector<std::pair<std::string, std::string>> props;
    // Version 1 files have no place for the radius or the facing, so both are dropped there.
    float radius = 50.f;
    float facing[3] = {0.f, 0.f, 0.f};
    // Written for version 5 and above; earlier files carry no uid.
    uint32_t uid = 0;
};

// Appends fields to one growing string with no padding, so the order of calls is the file layout.
// Multi-byte numbers go out lowest byte first, whatever the host's byte order.
class WayWriter
{
  public:
    std::string bytes;
    void U8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void U32(uint32_t v)
    {
        // The lowest byte goes first: 0x01020304 is written as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t v;
        // Copies the bit pattern unchanged, where a cast would convert the value and drop the
        // fraction.
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        bytes += s;
    }
    // The length takes one byte, so the text may hold at most 255 characters; Str has a four-byte
    // length instead.
    void Short(const std::string& s)
    {
        U8(static_cast<uint8_t>(s.size()));
        bytes += s;
    }
    // the stop bit marks the last byte
    void Packed(uint64_t v)
    {
        // Seven bits go out at a time, lowest first. 300 leaves 0x2C, then 2 with the stop bit,
        // giving 2C 82; zero is the single byte 80.
        while (v >= 0x80)
        {
            U8(static_cast<uint8_t>(v & 0x7F));
            v >>= 7;
        }
        U8(static_cast<uint8_t>(v | 0x80));
    }
    void PackedSigned(int32_t v)
    {
        // Folds the sign into the lowest bit so that small negatives stay short: 0, -1, 1, -2
        // become 0, 1, 2, 3. Without it -1 would take five bytes.
        Packed((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31));
    }
    void PackedStr(const std::string& s)
    {
        Packed(s.size());
        bytes += s;
    }
    void Header(uint8_t version, uint32_t count)
    {
        U8(version);
        U32(count);
        // These 264 bytes are left zero, but they must be present, as the box is found after them.
        bytes.append(32 + 232, '\0');
        // The box is the same whatever waypoints follow: -100 to 900 in x and y, 0 to 64 in z.
        const float box[6] = {-100.f, -100.f, 0.f, 900.f, 900.f, 64.f};
        for (float f : box)
            F32(f);
    }
};

// The body of a waypoint file of the given version for the waypoints.
inline std::string WriteWayFile(int version, const std::vector<WpSpec>& wps, uint32_t nextUid = 1)
{
    WayWriter w;
    w.Header(static_cast<uint8_t>(version), static_cast<uint32_t>(wps.size()));
    // Version 9 has records of its own, with optional fields and packed numbers; the other
    // versions share the fixed layout further down.
    if (version == 9)
    {
        for (size_t i = 0; i < wps.size(); ++i)
        {
            const WpSpec& s = wps[i];
            // The low three bits announce flags, name and properties and must agree with the
            // conditional writes below, or a reader would take the next field for the missing one.
            // A waypoint with flags and a name but no properties gets 0x73.
            uint8_t bits = 0x20 | 0x40 | 0x10;
            bits |= s.flags ? 0x01 : 0;
            bits |= s.name.empty() ? 0 : 0x02;
            bits |= s.props.empty() ? 0 : 0x04;
            w.U8(bits);
            w.Packed(s.uid);
            w.F32(s.x), w.F32(s.y), w.F32(s.z);
            w.F32(s.facing[0]), w.F32(s.facing[1]), w.F32(s.facing[2]);
            if (s.flags)
                w.Packed(s.flags);
            w.F32(s.radius);
            if (!s.name.empty())
                w.PackedStr(s.name);
            if (!s.props.empty())
            {
                w.Packed(s.props.size());
                for (const auto& p : s.props)
                    w.PackedStr(p.first), w.PackedStr(p.second);
            }
            // Links are stored relative to the waypoint's own index: from waypoint 5, a link to 4
            // is -1 and goes out as 81, and a link to 6 is +1 and goes out as 82.
            w.Packed(s.links.size());
            for (uint32_t l : s.links)
                w.PackedSigned(static_cast<int32_t>(l) - static_cast<int32_t>(i));
        }
        return w.bytes;
    }
    // nextUid reaches the file for versions 5 to 8; the version 9 branch has already returned
    // without it.
    if (version >= 5)
        w.U32(nextUid);
    for (const WpSpec& s : wps)
    {
        // Versions 1 and 2 store z 24 units lower, so a spec's 64 is written as 40.
        w.F32(s.x), w.F32(s.y), w.F32(version <= 2 ? s.z - 24.f : s.z);
        w.U64(s.flags);
        if (version >= 4)
        {
            w.Str(s.name);
            w.U8(static_cast<uint8_t>(s.props.size()));
            for (const auto& p : s.props)
            {
                // Up to version 5 the value is a block of 32 zero bytes and the spec's text is
                // dropped; just the key survives.
                w.Short(p.first);
                if (version <= 5)
                    w.bytes.append(32, '\0');
                else
                    w.Short(p.second);
            }
        }
        // A one-byte count limits a waypoint to 255 links here. Each link is an absolute index
        // followed by a second 32-bit value, unlike the relative links of version 9.
        w.U8(static_cast<uint8_t>(s.links.size()));
        for (uint32_t l : s.links)
            w.U32(l), w.U32(7);
        if (version >= 2)
        {
            w.F32(s.radius);
            w.F32(s.facing[0]), w.F32(s.facing[1]), w.F32(s.facing[2]);
        }
        if (version >= 5)
            w.U32(s.uid);
        if (version >= 7)
            w.U32(0);
    }
    return w.bytes;
}

// What the fake bridge knows about one bot.
struct FakeBot
{
    int gameId = 1;
    int team = 1;
    bool validated = false;
    bool onGround = true;
    bool onLadder = false;
    uint32_t roleMask = 0;
    Vector3f position = Vector3f(0.f, 0.f, 0.f);
    // TraceWalkTo cuts x down to a whole number before the lookup, so test positions need
    // distinct, non-negative whole x values.
    std::set<uint32_t> unwalkable; // positions (by x) the walk test refuses
    // Holds each target tried, in order and including the refused ones, so a test can count the
    // attempts.
    std::vector<Vector3f> walkTests;
    // The result is a disguised FakeBot and must not be used as a real Client;
    // FakeClientBridge::Of turns it back.
    Client* AsClient() { return reinterpret_cast<Client*>(this); }
};

// Keeps no state of its own: each answer comes from the FakeBot behind the pointer, so one bridge
// serves any number of bots.
class FakeClientBridge : public INavClientBridge
{
  public:
    // Valid just for pointers made by AsClient. Constness is cast away so that the const
    // TraceWalkTo can still log into the bot.
    static FakeBot& Of(const Client* c)
    {
        return *reinterpret_cast<FakeBot*>(const_cast<Client*>(c));
    }
    bool UseValidatedWalkEntries(const Client* c) const override { return Of(c).validated; }
    int GetGameId(const Client* c) const override { return Of(c).gameId; }
    int GetTeam(const Client* c) const override { return Of(c).team; }
    // Teams count from 1 and bits from 0, so team 1 gets NavBit(0); a team of 0 would ask for bit
    // -1.
    NavFlags GetTeamFlag(const Client* c) const override { return NavBit(Of(c).team - 1); }
    uint32_t GetRoleMask(const Client* c) const override { return Of(c).roleMask; }
    BitFlag64 GetEntityFlags(const Client* c) const override
    {
        BitFlag64 f;
        if (Of(c).onGround)
            f.SetFlag(ENT_FLAG_ONGROUND);
        if (Of(c).onLadder)
            f.SetFlag(ENT_FLAG_ONLADDER);
        return f;
    }
    Vector3f GetPosition(const Client* c) const override { return Of(c).position; }
    bool TraceWalkTo(const Client* c, const Vector3f& to, NavFlags) const override
    {
        Of(c).walkTests.push_back(to);
        return !Of(c).unwalkable.count(static_cast<uint32_t>(to.X()));
    }
};

class FakeGameBridge : public INavGameBridge
{
  public:
    void RegisterNavigationFlags(PathPlannerBase* planner) override
    {
        planner->RegisterNavFlag("TEAM1", F_NAV_TEAM1);
        planner->RegisterNavFlag("closed", F_NAV_CLOSED);
        planner->RegisterNavFlag("wall", F_ND_NAV_WALL);
    }
    pfbWpPathCheck GetPathCheck() const override { return pathCheck; }
    void DispatchGlobalEvent(const MessageHelper& message) override
    {
        // Both the payload type and the id must match before the nav id is recorded; other events
        // are ignored.
        if (const Event_DynamicPathsChanged* e = message.Get<Event_DynamicPathsChanged>())
            if (message.m_MessageId == MESSAGE_DYNAMIC_PATHS_CHANGED)
                changed.push_back(e->m_NavId);
    }
    int GetGameMsec() const override { return now; }

    pfbWpPathCheck pathCheck = nullptr;
    std::vector<int> changed;
    // The clock stands still unless a test moves it, which keeps time comparisons exact.
    int now = 1000;
};

// A temp folder mounted as the file system root, a planner, the fakes.
class NavTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::ostringstream name;
        name << "nav_" << getpid() << "_"
             << ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = fs::path(::testing::TempDir()) / name.str();
        fs::remove_all(root);
        fs::create_directories(root / "base" / "nav");
        // The file system has to be rooted before base can be mounted; WriteMap then puts its
        // files under base/nav.
        ASSERT_TRUE(FileSystem::InitRawFileSystem(root.string()));
        ASSERT_TRUE(FileSystem::Mount(root / "base"));
        g_EngineFuncs = &engine;
        client.reset(new FakeClientBridge);
        game.reset(new FakeGameBridge);
        NavigationManager::GetInstance()->SetClientBridge(client);
        NavigationManager::GetInstance()->SetGameBridge(game);
        ASSERT_TRUE(NavigationManager::GetInstance()->CreatePathPlanner(NAVID_WP));
        // The cast holds because a planner of type NAVID_WP was created just above.
        planner = static_cast<PathPlannerWaypoint*>(
            NavigationManager::GetInstance()->GetCurrentPathPlanner());
        // These are statics and globals that outlive the manager, so without a reset one test's
        // values would carry over into the next.
        Waypoint::m_NextUID = 1;
        PathPlannerWaypoint::m_BlockableMask =
            F_ND_NAV_WALL | F_ND_NAV_BRIDGE | F_ND_NAV_WATERBLOCKABLE;
        PathPlannerWaypoint::m_CallbackFlags = 0;
        vkrRoutes.clear();
    }
    void TearDown() override
    {
        // The manager goes first, while the engine pointer and the file system its planner may use
        // are still in place.
        NavigationManager::DeleteInstance();
        g_EngineFuncs = nullptr;
        FileSystem::ShutdownFileSystem();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void WriteMap(const std::string& map, const std::string& bytes)
    {
        std::ofstream out(root / "base" / "nav" / (map + ".way"), std::ios::binary);
        out << bytes;
    }
    // Writes the map and loads it at once, returning the planner's own verdict so that a test can
    // also expect a failure.
    bool LoadMap(const std::string& map, int version, const std::vector<WpSpec>& wps)
    {
        WriteMap(map, WriteWayFile(version, wps));
        return planner->Load(map, true);
    }
    // Keeps the planner's order, in which the waypoint nearest the start comes last.
    std::vector<uint32_t> SolutionUids() const
    {
        std::vector<uint32_t> uids;
        for (Waypoint* wp : planner->GetSolution())
            uids.push_back(wp->GetUID());
        return uids;
    }

    fs::path root;
    StandInEngine engine;
    std::shared_ptr<FakeClientBridge> client;
    std::shared_ptr<FakeGameBridge> game;
    // Borrowed from the manager, so it must not be used once a test calls DeleteInstance.
    PathPlannerWaypoint* planner = nullptr;
};
