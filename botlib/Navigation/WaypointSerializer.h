// Readers of the waypoint file body, one per format version.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class File;
class Waypoint;

// The fixed 293-byte header at the start of every waypoint file.
struct Waypoint_Header
{
    uint8_t m_WaypointVersion;
    uint32_t m_NumWaypoints;
    char m_TimeStamp[32];
    char m_Comments[232];
    float m_WorldAABB[6];

    enum
    {
        FILE_SIZE = 293
    };
    // decodes the bytes of the header; missing bytes count as zero
    void Decode(const unsigned char* bytes);
};

class WaypointSerializerImp
{
  public:
    virtual bool Load(File& file, std::vector<Waypoint*>& waypoints) = 0;
    virtual ~WaypointSerializerImp() {}
};
typedef std::shared_ptr<WaypointSerializerImp> WaypointSerializerPtr;
typedef std::map<int, WaypointSerializerPtr> WaypointSerializers;

// the loaders of versions 1 to 9 (8 shares the version-7 loader)
void RegisterWaypointSerializers(WaypointSerializers& serializers);

// the fewest body bytes one waypoint of this version can take; bounds the
// header's count by what the file can hold
uint32_t MinWaypointBytes(int version);
