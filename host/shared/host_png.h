// The images the stand-in host shows and reads: PNG files written and TGA, PNG and JPEG
// pictures read through stb's image writer and reader (Debian's libstb).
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

// Decodes a TGA, PNG or JPEG picture into RGBA; false with `error` set for anything else,
// for a damaged file or for a side longer than 4096 pixels.
bool HostDecodeImage(const std::string& bytes, HostImage& image, std::string& error);
