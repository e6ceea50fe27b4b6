// PNG writer and TGA reader of the stand-in host (see host_png.h).
#include "host_png.h"

#include <cstdio>
#include <cstring>

void HostImage::resize(int w, int h)
{
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
}

uint32_t HostCrc32(const uint8_t* data, size_t len, uint32_t crc)
{
    static uint32_t table[256];
    static bool built = false;
    if (!built)
    {
        for (uint32_t n = 0; n < 256; n++)
        {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        built = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < len; i++)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

namespace
{

void putBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    putBigEndian32(out, static_cast<uint32_t>(body.size()));
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian32(out, HostCrc32(&out[typeAt], body.size() + 4));
}

uint32_t adler32(const std::vector<uint8_t>& data)
{
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// zlib stream of stored (uncompressed) deflate blocks: always valid, never clever
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    do
    {
        size_t len = raw.size() - at;
        if (len > 65535)
            len = 65535;
        bool last = at + len == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(len));
        out.push_back(static_cast<uint8_t>(len >> 8));
        out.push_back(static_cast<uint8_t>(~len));
        out.push_back(static_cast<uint8_t>(~len >> 8));
        out.insert(out.end(), raw.begin() + at, raw.begin() + at + len);
        at += len;
    } while (at < raw.size());
    putBigEndian32(out, adler32(raw));
    return out;
}

} // namespace

std::vector<uint8_t> HostEncodePng(const HostImage& image)
{
    std::vector<uint8_t> png;
    if (image.width <= 0 || image.height <= 0)
        return png;
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.assign(signature, signature + 8);

    std::vector<uint8_t> header;
    putBigEndian32(header, static_cast<uint32_t>(image.width));
    putBigEndian32(header, static_cast<uint32_t>(image.height));
    const uint8_t rest[5] = {8, 6, 0, 0, 0}; // 8-bit RGBA, deflate, no filter, no interlace
    header.insert(header.end(), rest, rest + 5);
    putChunk(png, "IHDR", header);

    size_t rowBytes = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * image.height);
    for (int y = 0; y < image.height; y++)
    {
        raw.push_back(0); // filter: none
        const uint8_t* row = image.pixel(0, y);
        raw.insert(raw.end(), row, row + rowBytes);
    }
    putChunk(png, "IDAT", zlibStored(raw));
    putChunk(png, "IEND", {});
    return png;
}

bool HostWritePng(const std::string& path, const HostImage& image)
{
    std::vector<uint8_t> png = HostEncodePng(image);
    if (png.empty())
        return false;
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), fp) == png.size();
    return std::fclose(fp) == 0 && ok;
}

namespace
{

const int kMaxTgaSide = 4096;

// copies one source pixel (grey, BGR or BGRA) into RGBA
void tgaPixel(const uint8_t* src, int bytesPerPixel, uint8_t* dst)
{
    if (bytesPerPixel == 1)
    {
        dst[0] = dst[1] = dst[2] = src[0];
        dst[3] = 255;
        return;
    }
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
    dst[3] = bytesPerPixel == 4 ? src[3] : 255;
}

} // namespace

bool HostDecodeTga(const std::string& bytes, HostImage& image, std::string& error)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t size = bytes.size();
    if (size < 18)
    {
        error = "TGA header truncated";
        return false;
    }
    int idLength = data[0], colorMapType = data[1], type = data[2];
    int width = data[12] | (data[13] << 8), height = data[14] | (data[15] << 8);
    int bits = data[16], descriptor = data[17];
    bool runLength = type == 10 || type == 11;
    bool grey = type == 3 || type == 11;
    if (colorMapType != 0 || !(type == 2 || type == 3 || type == 10 || type == 11))
    {
        error = "TGA type not supported";
        return false;
    }
    if ((grey && bits != 8) || (!grey && bits != 24 && bits != 32))
    {
        error = "TGA pixel size not supported";
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxTgaSide || height > kMaxTgaSide)
    {
        error = "TGA size out of range";
        return false;
    }
    int bpp = bits / 8;
    size_t at = 18 + static_cast<size_t>(idLength);
    size_t count = static_cast<size_t>(width) * height;
    std::vector<uint8_t> pixels(count * 4);
    size_t done = 0;
    while (done < count)
    {
        size_t run = 1;
        bool repeat = false;
        if (runLength)
        {
            if (at >= size)
                break;
            uint8_t packet = data[at++];
            run = (packet & 0x7f) + 1u;
            repeat = (packet & 0x80) != 0;
            if (run > count - done)
                run = count - done;
        }
        for (size_t i = 0; i < run; i++)
        {
            if (at + bpp > size)
            {
                error = "TGA pixel data truncated";
                return false;
            }
            tgaPixel(data + at, bpp, &pixels[(done + i) * 4]);
            if (!repeat)
                at += bpp;
        }
        if (repeat)
            at += bpp;
        done += run;
    }
    if (done < count)
    {
        error = "TGA pixel data truncated";
        return false;
    }
    image.resize(width, height);
    bool topDown = (descriptor & 0x20) != 0;
    size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; y++)
    {
        int from = topDown ? y : height - 1 - y;
        std::memcpy(image.pixel(0, y), &pixels[from * rowBytes], rowBytes);
    }
    return true;
}
