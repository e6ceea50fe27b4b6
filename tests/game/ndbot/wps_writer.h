// Waypoint files for the node bots' tests: the little-endian ".wps" layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct WpsLink
{
    int target;
    int flags;
};

struct WpsNode
{
    int fileNumber;
    float origin[3];
    int flags;
    std::vector<WpsLink> links;
    int packed = 0;
};

// Keeps the file prefix, 11 header bytes and a 4-byte version, and builds whole files on top of
// it. A node takes 28 bytes plus 4 for each link, so one node with two links gives 15 + 2 + 28 + 8
// = 53 bytes.
class Wps
{
  public:
    explicit Wps(int version = 2, const char* header = "velkor")
    {
        std::string h(header);
        // Pads or cuts the header to 11 bytes, so the version starts at offset 11 whatever text is
        // given.
        h.resize(11, '\0');
        bytes_ = h;
        int32(version);
    }
    std::string file(const std::vector<WpsNode>& nodes)
    {
        std::string out = bytes_;
        // The helpers append to bytes_, so the file grows there while out keeps the bare prefix.
        // The second swap trades them back, which lets one Wps produce several files.
        std::swap(out, bytes_);
        int16((int)nodes.size());
        for (const WpsNode& n : nodes)
        {
            int16(n.fileNumber);
            for (float f : n.origin)
            {
                // Copies the float's bit pattern without converting it: 1.0f is 0x3f800000 and is
                // written as 00 00 80 3f.
                uint32_t bits;
                memcpy(&bits, &f, 4);
                int32((int)bits);
            }
            int16(n.flags);
            int16(1023);
            int16(1023);
            int16(1023);
            int32(n.packed);
            int16((int)n.links.size());
            for (const WpsLink& l : n.links)
            {
                int16(l.target);
                int16(l.flags);
            }
        }
        std::swap(out, bytes_);
        return out;
    }

  private:
    // Keeps the low 16 bits, low byte first: 1023 becomes ff 03 and -1 becomes ff ff.
    void int16(int v)
    {
        bytes_ += (char)(v & 0xff);
        bytes_ += (char)((v >> 8) & 0xff);
    }
    void int32(int v)
    {
        int16(v & 0xffff);
        int16((v >> 16) & 0xffff);
    }
    std::string bytes_;
};
