/*
 * Turns the body of a waypoint file into Waypoint objects, with one loader for the older record
 * layout and one for the packed layout of version 9. The caller decodes the header, picks a loader
 * by version and passes a list already sized to the header's count; the loader fills the slots in
 * file order, and links refer to waypoints by that order. Both loaders also set the shared counter
 * Waypoint::m_NextUID, so that waypoints made later do not reuse a loaded UID. A failed load
 * returns false and leaves the waypoints made so far in the list for the caller to free.
 */
#include "WaypointSerializer.h"

#include "File.h"
#include "Logger.h"
#include "Waypoint.h"

#include <cmath>
#include <cstring>

// The fields are copied one by one because they are packed in the file: the count starts at byte
// 1, where the struct would have padding. The offsets add up as 1 + 4 + 32 + 232 + 24 = 293, which
// is FILE_SIZE, so b must hold that many bytes. Numbers are taken in the machine's own byte order.
void Waypoint_Header::Decode(const unsigned char* b)
{
    m_WaypointVersion = b[0];
    std::memcpy(&m_NumWaypoints, b + 1, 4);
    std::memcpy(m_TimeStamp, b + 5, 32);
    std::memcpy(m_Comments, b + 37, 232);
    std::memcpy(m_WorldAABB, b + 269, 24);
}

namespace
{
bool ReadVec3(File& f, Vector3f& v)
{
    float x, y, z;
    if (!f.ReadFloat(x) || !f.ReadFloat(y) || !f.ReadFloat(z))
        return false;
    v = Vector3f(x, y, z);
    return true;
}

// u8 length (1-255) and that many bytes; an empty one is a read error
bool ReadShortString(File& f, std::string& s)
{
    uint8_t n;
    if (!f.ReadInt8(n) || n == 0)
        return false;
    return f.ReadString(s, n);
}

// A link as read from the file, before its target waypoint may exist; m_Target is an index into
// the waypoint list, not a UID.
struct PendingLink
{
    uint32_t m_Target;
    uint32_t m_Flags;
};

// Versions 1 to 7: one record after another, links resolved at the end.
class WaypointSerializerClassic : public WaypointSerializerImp
{
  public:
    explicit WaypointSerializerClassic(int version) : m_Version(version) {}

    bool Load(File& file, std::vector<Waypoint*>& waypoints) override
    {
        // From version 5 on the body opens with the saved UID counter. Older files have none, so
        // their waypoints draw UIDs from the counter as it stands.
        if (m_Version >= 5 && !file.ReadInt32(Waypoint::m_NextUID))
            return ReadError();
        // Keyed by the index of the waypoint the link starts from. Entries with equal keys keep
        // their insertion order, so each waypoint gets its links in file order.
        std::multimap<uint32_t, PendingLink> links;
        const uint32_t count = static_cast<uint32_t>(waypoints.size());
        for (uint32_t i = 0; i < count; ++i)
        {
            // The waypoint enters the list only once it is read in full. A partial one is deleted
            // here, so the caller, which frees the list, cannot delete it twice.
            Waypoint* wp = new Waypoint;
            if (!ReadOne(file, *wp, i, links))
            {
                delete wp;
                return ReadError();
            }
            waypoints[i] = wp;
        }
        // Links may point forward to later records, so they are resolved only when every slot is
        // filled.
        for (const auto& link : links)
        {
            if (link.second.m_Target >= count)
                return false;
            waypoints[link.first]->EditConnections().push_back(
                Waypoint::ConnectionInfo{waypoints[link.second.m_Target], 0});
        }
        return true;
    }

  private:
    static bool ReadError()
    {
        LOGERR("Error Reading from Waypoint");
        return false;
    }

    bool ReadProperties(File& f, Waypoint& wp)
    {
        uint8_t numProps;
        if (!f.ReadInt8(numProps))
            return false;
        for (int p = 0; p < numProps; ++p)
        {
            std::string key, value;
            // Up to version 5 a property is a key and 32 bytes of data. Both are read only to
            // reach the next field, and no property is added.
            if (m_Version <= 5)
            {
                char discard[32];
                if (!ReadShortString(f, key) || f.Read(discard, 32) != 1)
                    return false;
                continue;
            }
            if (!ReadShortString(f, key) || !ReadShortString(f, value))
                return false;
            wp.GetPropertyMap().AddProperty(key, value);
        }
        return true;
    }

    bool ReadOne(File& f, Waypoint& wp, uint32_t index, std::multimap<uint32_t, PendingLink>& links)
    {
        Vector3f position;
        if (!ReadVec3(f, position))
            return false;
        // Positions in versions 1 and 2 are raised by 24 units, so a stored height of 100 becomes
        // 124.
        if (m_Version <= 2)
            position.Z() += 24.f;
        wp.SetPosition(position);
        NavFlags flags = 0;
        if (!f.ReadInt64(flags))
            return false;
        wp.AddFlag(flags);
        if (m_Version >= 4)
        {
            if (!f.ReadString(wp.m_WaypointName) || !ReadProperties(f, wp))
                return false;
        }
        uint8_t numLinks;
        if (!f.ReadInt8(numLinks))
            return false;
        for (int l = 0; l < numLinks; ++l)
        {
            PendingLink link;
            if (!f.ReadInt32(link.m_Target) || !f.ReadInt32(link.m_Flags))
                return false;
            // The stored flags are read to keep the file position right, then dropped; Load
            // creates each link with flags 0.
            link.m_Flags = 0;
            links.insert(std::make_pair(index, link));
        }
        if (m_Version >= 2)
        {
            if (!f.ReadFloat(wp.m_Radius) || !ReadVec3(f, wp.m_Facing))
                return false;
        }
        uint32_t uid = 0;
        if (m_Version >= 5 && !f.ReadInt32(uid))
            return false;
        // Version 7 has four more bytes here; the value is not used, but skipping the read would
        // shift all later records.
        uint32_t reserved;
        if (m_Version >= 7 && !f.ReadInt32(reserved))
            return false;
        // a facing whose length is no number above the tolerance is zeroed; an endless one
        // divides into no number, which the planner refuses (the vector library's own length
        // asserts on a facing that is no number)
        if (m_Version >= 7)
        {
            const float length = std::sqrt(wp.m_Facing.Dot(wp.m_Facing));
            wp.m_Facing = length > 1e-06f ? wp.m_Facing / length : Vector3f(0.f, 0.f, 0.f);
        }
        // Keeps the counter above every UID seen. With the counter at 40, a stored UID of 57 moves
        // it to 58; a following record with UID 0 then receives 58 and the counter goes to 59.
        if (uid >= Waypoint::m_NextUID)
            Waypoint::m_NextUID = uid + 1;
        if (uid == 0)
            uid = Waypoint::m_NextUID++;
        wp.SetUID(uid);
        if (m_Version >= 7)
            wp.PostLoad();
        return true;
    }

    int m_Version;
};

// Version 9: presence flags and packed numbers, links as index deltas.
class WaypointSerializer_V9 : public WaypointSerializerImp
{
  public:
    bool Load(File& f, std::vector<Waypoint*>& waypoints) override
    {
        // All waypoints are created up front so that a link can take the address of one whose
        // record comes later.
        const uint32_t count = static_cast<uint32_t>(waypoints.size());
        for (uint32_t i = 0; i < count; ++i)
            waypoints[i] = new Waypoint;
        uint32_t highest = 0;
        uint32_t previous = 0;
        const auto fail = [&highest]()
        {
            Waypoint::m_NextUID = highest + 1;
            return false;
        };
        for (uint32_t i = 0; i < count; ++i)
        {
            Waypoint& wp = *waypoints[i];
            uint8_t bits;
            if (!f.ReadInt8(bits))
                return fail();
            // Without bit 0x20 the UID is the previous one plus one: after UID 5 comes 6, and a
            // first record without the bit gets 1.
            uint32_t uid = previous + 1;
            if ((bits & 0x20) && !f.ReadIntPk(uid))
                return fail();
            Vector3f position;
            if (!ReadVec3(f, position))
                return fail();
            wp.SetPosition(position);
            if ((bits & 0x40) && !ReadVec3(f, wp.m_Facing))
                return fail();
            NavFlags flags = 0;
            if ((bits & 0x01) && !f.ReadIntPk(flags))
                return fail();
            wp.AddFlag(flags);
            // The radius is 35 unless a bit says otherwise; the one-byte form (0x08) wins over the
            // float form (0x10) when both are set.
            wp.m_Radius = 35.f;
            if (bits & 0x08)
            {
                uint8_t r;
                if (!f.ReadInt8(r))
                    return fail();
                wp.m_Radius = static_cast<float>(r);
            }
            else if ((bits & 0x10) && !f.ReadFloat(wp.m_Radius))
                return fail();
            if ((bits & 0x02) && !f.ReadStringPk(wp.m_WaypointName))
                return fail();
            if (bits & 0x04)
            {
                uint32_t numProps;
                if (!f.ReadIntPk(numProps))
                    return fail();
                for (uint32_t p = 0; p < numProps; ++p)
                {
                    std::string key, value;
                    if (!f.ReadStringPk(key) || !f.ReadStringPk(value))
                        return false;
                    wp.GetPropertyMap().AddProperty(key, value);
                }
            }
            uint32_t numLinks;
            if (!f.ReadIntPk(numLinks))
                return fail();
            for (uint32_t l = 0; l < numLinks; ++l)
            {
                // The delta is relative to this waypoint's own index: record 10 with delta -3
                // links to record 7.
                int32_t delta;
                if (!f.ReadSignIntPk(delta))
                    return false;
                // computed wide: i + delta must not wrap
                const int64_t target = static_cast<int64_t>(i) + delta;
                if (target < 0 || target >= static_cast<int64_t>(count))
                    return false;
                wp.EditConnections().push_back(
                    Waypoint::ConnectionInfo{waypoints[static_cast<size_t>(target)], 0});
            }
            // A UID of 0 stands for none, so the next one above the highest so far is given.
            if (uid == 0)
                uid = highest + 1;
            wp.SetUID(uid);
            wp.PostLoad();
            highest = uid > highest ? uid : highest;
            previous = uid;
        }
        Waypoint::m_NextUID = highest + 1;
        return true;
    }
};
} // namespace

void RegisterWaypointSerializers(WaypointSerializers& serializers)
{
    for (int version = 1; version <= 7; ++version)
        serializers[version] = WaypointSerializerPtr(new WaypointSerializerClassic(version));
    // Both keys share one loader object, which was built with version 7 and reads version 8 files
    // by those rules.
    serializers[8] = serializers[7];
    serializers[9] = WaypointSerializerPtr(new WaypointSerializer_V9);
}

// The sums must follow the fields the loaders read, with strings, properties and links taken as
// empty. They come to 21 bytes for version 1, 37 for 2, 42 for 4, 46 for 5 and 50 for 7 and 8. A
// sum that is too large would make the caller refuse good files.
uint32_t MinWaypointBytes(int version)
{
    if (version == 9)
        return 1 + 12 + 1;      // flags, position, link count
    uint32_t size = 12 + 8 + 1; // position, flags, link count
    if (version >= 2)
        size += 4 + 12;
    if (version >= 4)
        size += 4 + 1;
    if (version >= 5)
        size += 4;
    if (version >= 7)
        size += 4;
    return size;
}
