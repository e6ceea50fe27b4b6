// Writing and reading the small images the stand-in host shows: PNG out (8-bit RGBA,
// stored deflate blocks, no outside library) and uncompressed or run-length TGA in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An RGBA image, rows top to bottom.
struct HostImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    void resize(int w, int h);
    uint8_t* pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* pixel(int x, int y) const
    {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

// The PNG file bytes for the image (empty for an empty image).
std::vector<uint8_t> HostEncodePng(const HostImage& image);
// Writes the PNG to a file path of the machine; false when it cannot be written.
bool HostWritePng(const std::string& path, const HostImage& image);

// Decodes a TGA (types 2, 3, 10, 11; 8, 24 or 32 bits); false with `error` set for anything
// else or for a truncated or oversized file.
bool HostDecodeTga(const std::string& bytes, HostImage& image, std::string& error);

// CRC-32 as PNG chunks use it.
uint32_t HostCrc32(const uint8_t* data, size_t len, uint32_t crc = 0);
