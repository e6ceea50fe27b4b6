// Image files of the stand-in host through stb (see host_png.h).
#include "host_png.h"

#include "host_files.h"

#include <cstdio>
#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>

// Turns HostImage pixels into PNG bytes or a PNG file, and picture bytes back into a HostImage.
// Encoding collects stb's output in a vector before a file is opened, and decoding settles the
// size from the header before pixels are unpacked.
void HostImage::resize(int w, int h)
{
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
}

namespace
{

const int kMaxPictureSide = 4096;

// context is the vector that HostEncodePng hands to stb; inserting at its end keeps bytes from
// earlier calls in order.
void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::vector<uint8_t> HostEncodePng(const HostImage& image)
{
    std::vector<uint8_t> png;
    if (image.width <= 0 || image.height <= 0)
        return png;
    if (!stbi_write_png_to_func(appendBytes, &png, image.width, image.height, 4, image.rgba.data(),
                                image.width * 4))
        png.clear();
    return png;
}

bool HostWritePng(const std::string& path, const HostImage& image)
{
    std::vector<uint8_t> png = HostEncodePng(image);
    if (png.empty())
        return false;
    std::string problem;
    FILE* fp = HostOpenRegularFile(path, "wb", problem);
    if (!fp)
        return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), fp) == png.size();
    // fclose comes first in the test so that the file is closed even after a short write; it also
    // flushes, so its result counts too.
    return std::fclose(fp) == 0 && ok;
}

bool HostDecodeImage(const std::string& bytes, HostImage& image, std::string& error)
{
    // stb takes the length as an int, and 0x7fffffff is the largest value the cast below can hold.
    if (bytes.empty() || bytes.size() > 0x7fffffffu)
    {
        error = "picture file empty or too large";
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // the size first, so a forged header allocates nothing
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    {
        error = std::string("picture not readable: ") + stbi_failure_reason();
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
    {
        error = "picture size out of range";
        return false;
    }
    // The last argument asks for four channels whatever the file holds, so the copy below matches
    // the size that resize gives rgba.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!pixels)
    {
        error = std::string("picture not readable: ") + stbi_failure_reason();
        return false;
    }
    image.resize(width, height);
    std::memcpy(image.rgba.data(), pixels, image.rgba.size());
    stbi_image_free(pixels);
    return true;
}
