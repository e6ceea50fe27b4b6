// The renderer recorder: handles, the call record, the painted 2D layer and its PNG file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "host_files.h"
#include "host_png.h"
#include "host_renderer.h"
#include "host_test_support.h"

namespace
{

uint32_t bigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Reads back a PNG of stored deflate blocks (what the writer makes): chunk CRCs checked,
// rows unfiltered; false on anything else.
bool decodeStoredPng(const std::vector<uint8_t>& png, HostImage& image)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0)
        return false;
    std::vector<uint8_t> zlib;
    size_t at = 8;
    while (at + 12 <= png.size())
    {
        uint32_t len = bigEndian32(&png[at]);
        if (at + 12 + len > png.size())
            return false;
        const uint8_t* type = &png[at + 4];
        if (HostCrc32(type, len + 4) != bigEndian32(&png[at + 8 + len]))
            return false;
        if (std::memcmp(type, "IHDR", 4) == 0)
            image.resize(int(bigEndian32(type + 4)), int(bigEndian32(type + 8)));
        if (std::memcmp(type, "IDAT", 4) == 0)
            zlib.insert(zlib.end(), type + 4, type + 4 + len);
        at += 12 + len;
    }
    std::vector<uint8_t> raw;
    size_t z = 2;
    for (;;)
    {
        if (z + 5 > zlib.size())
            return false;
        bool last = zlib[z] & 1;
        size_t len = zlib[z + 1] | (zlib[z + 2] << 8);
        raw.insert(raw.end(), zlib.begin() + long(z + 5), zlib.begin() + long(z + 5 + len));
        z += 5 + len;
        if (last)
            break;
    }
    size_t row = size_t(image.width) * 4;
    if (raw.size() != (row + 1) * image.height)
        return false;
    for (int y = 0; y < image.height; y++)
        std::memcpy(image.pixel(0, y), &raw[y * (row + 1) + 1], row);
    return true;
}

TEST(HostPng, CrcMatchesTheKnownValueOfTheEndChunk)
{
    // every PNG ends with IEND and the CRC 0xAE426082
    EXPECT_EQ(HostCrc32(reinterpret_cast<const uint8_t*>("IEND"), 4), 0xAE426082u);
    EXPECT_EQ(HostCrc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
}

TEST(HostPng, WrittenImageReadsBackPixelForPixel)
{
    HostImage image;
    image.resize(300, 250); // more than one stored block
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
        {
            uint8_t* p = image.pixel(x, y);
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y), p[3] = 255;
        }
    std::vector<uint8_t> png = HostEncodePng(image);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(bigEndian32(&png[16]), 300u);
    EXPECT_EQ(bigEndian32(&png[20]), 250u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    HostImage back;
    ASSERT_TRUE(decodeStoredPng(png, back));
    EXPECT_EQ(back.rgba, image.rgba);
    EXPECT_TRUE(HostEncodePng(HostImage()).empty());
}

std::string tgaHeader(int type, int w, int h, int bits, int descriptor)
{
    std::string t(18, '\0');
    t[2] = char(type);
    t[12] = char(w), t[13] = char(w >> 8), t[14] = char(h), t[15] = char(h >> 8);
    t[16] = char(bits), t[17] = char(descriptor);
    return t;
}

TEST(HostTga, BottomUpAndRunLengthPicturesDecode)
{
    // 2x2 BGR, stored bottom row first
    std::string plain = tgaHeader(2, 2, 2, 24, 0) + std::string("\x00\x00\xff"
                                                                "\x00\xff\x00"
                                                                "\xff\x00\x00"
                                                                "\x10\x20\x30",
                                                                12);
    HostImage image;
    std::string error;
    ASSERT_TRUE(HostDecodeTga(plain, image, error)) << error;
    const uint8_t* topLeft = image.pixel(0, 0);
    EXPECT_EQ(topLeft[2], 255); // blue, from the second stored row
    const uint8_t* bottomLeft = image.pixel(0, 1);
    EXPECT_EQ(bottomLeft[0], 255); // red
    EXPECT_EQ(image.pixel(1, 0)[0], 0x30);

    // one run packet of four grey pixels, top-down
    std::string rle = tgaHeader(11, 2, 2, 8, 0x20) + std::string("\x83\x7f", 2);
    ASSERT_TRUE(HostDecodeTga(rle, image, error)) << error;
    EXPECT_EQ(image.pixel(1, 1)[1], 0x7f);
}

TEST(HostTga, BadFilesAreRefusedWithAReason)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"short header", std::string(10, '\0')},
        {"colour map",
         []
         {
             std::string t = tgaHeader(2, 1, 1, 24, 0);
             t[1] = 1;
             return t;
         }()},
        {"16-bit", tgaHeader(2, 1, 1, 16, 0) + "ab"},
        {"zero size", tgaHeader(2, 0, 4, 24, 0)},
        {"huge", tgaHeader(2, 60000, 60000, 32, 0)},
        {"truncated pixels", tgaHeader(2, 4, 4, 32, 0) + "abcd"},
        {"run past the end", tgaHeader(10, 4, 4, 24, 0) + "\x81"},
    };
    for (const Case& c : cases)
    {
        HostImage image;
        std::string error;
        EXPECT_FALSE(HostDecodeTga(c.bytes, image, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(HostRendererHandles, SameNameSameHandleMissingAndEmptyGiveZero)
{
    HostRenderer renderer;
    renderer.markMissing("models/gone.md3");
    int a = renderer.registerShader("gfx/a");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(renderer.registerShader("gfx/b"), 2);
    EXPECT_EQ(renderer.registerShader("gfx/a"), a);
    EXPECT_EQ(renderer.registerShader(""), 0);
    EXPECT_EQ(renderer.registerModel("models/gone.md3"), 0);
    EXPECT_EQ(renderer.registerModel("models/here.md3"), 1); // models count on their own
    EXPECT_EQ(renderer.shaderName(2), "gfx/b");
    EXPECT_EQ(renderer.shaderName(99), "");
}

TEST(HostRendererPaint, PictureFillsItsRectangleTintedByTheColour)
{
    HostRenderer renderer;
    renderer.setScreenSize(64, 48);
    int shader = renderer.registerShader("gfx/block");
    renderer.beginFrame();
    const float half[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    renderer.setColor(half);
    renderer.drawStretchPic(10, 20, 8, 4, 0, 0, 1, 1, shader);
    HostImage image = renderer.paintFrame2D();
    ASSERT_EQ(image.width, 64);
    const uint8_t* inside = image.pixel(10, 20);
    const uint8_t* lastInside = image.pixel(17, 23);
    EXPECT_EQ(std::memcmp(inside, lastInside, 4), 0);
    EXPECT_GT(inside[0], 60); // the name's colour is never darker than 64/255
    EXPECT_EQ(inside[2], 0);  // blue taken out by the colour
    const uint8_t* outside = image.pixel(18, 20);
    EXPECT_EQ(outside[0] | outside[1] | outside[2], 0);
    EXPECT_EQ(image.pixel(9, 24)[0], 0);

    // another frame starts empty
    renderer.beginFrame();
    image = renderer.paintFrame2D();
    EXPECT_EQ(image.pixel(10, 20)[0], 0);
}

TEST(HostRendererPaint, GlyphShadersAndHostTextUseTheFixedFont)
{
    HostRenderer renderer;
    renderer.setScreenSize(40, 20);
    int glyph = renderer.registerShader("fonts/test_12_I");
    renderer.setGlyph(glyph, 'I');
    renderer.beginFrame();
    renderer.drawStretchPic(0, 0, 5, 7, 0, 0, 1, 1, glyph); // one pixel per font bit
    renderer.drawText(10, 0, 7, "-");
    HostImage image = renderer.paintFrame2D();
    // 'I' is ".###." on top and "..#.." in the middle rows
    EXPECT_EQ(image.pixel(0, 0)[0], 0);
    EXPECT_EQ(image.pixel(1, 0)[0], 255);
    EXPECT_EQ(image.pixel(1, 3)[0], 0);
    EXPECT_EQ(image.pixel(2, 3)[0], 255);
    // '-' is a full middle row
    for (int x = 10; x < 15; x++)
        EXPECT_EQ(image.pixel(x, 3)[1], 255) << x;
    EXPECT_EQ(image.pixel(12, 2)[1], 0);
}

TEST(HostRendererPaint, TgaPictureUnderTheDataFolderIsDrawnInsteadOfTheRectangle)
{
    std::string home = makeTempDir();
    ASSERT_FALSE(home.empty());
    mkdir((home + "/gfx").c_str(), 0755);
    // 1x1 pure green, and a damaged file that must fall back to the rectangle
    std::ofstream(home + "/gfx/green.tga", std::ios::binary)
        << tgaHeader(2, 1, 1, 24, 0) << std::string("\x00\xff\x00", 3);
    std::ofstream(home + "/gfx/broken.tga", std::ios::binary) << tgaHeader(2, 9, 9, 24, 0);
    HostFiles files;
    files.setRoots(home, "", "");
    HostRenderer renderer;
    renderer.setFiles(&files);
    renderer.setScreenSize(16, 16);
    int green = renderer.registerShader("gfx/green");
    int broken = renderer.registerShader("gfx/broken");
    int escape = renderer.registerShader("../gfx/green");
    renderer.beginFrame();
    renderer.drawStretchPic(0, 0, 4, 4, 0, 0, 1, 1, green);
    renderer.drawStretchPic(4, 0, 4, 4, 0, 0, 1, 1, broken);
    renderer.drawStretchPic(8, 0, 4, 4, 0, 0, 1, 1, escape);
    HostImage image = renderer.paintFrame2D();
    EXPECT_EQ(image.pixel(1, 1)[0], 0);
    EXPECT_EQ(image.pixel(1, 1)[1], 255);
    EXPECT_GT(image.pixel(5, 1)[0] + image.pixel(5, 1)[2], 0); // a name colour instead
    EXPECT_GT(image.pixel(9, 1)[0] + image.pixel(9, 1)[2], 0); // refused path: rectangle

    std::string path = home + "/frame.png";
    ASSERT_TRUE(renderer.writeFrame2DPng(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {});
    HostImage back;
    ASSERT_TRUE(decodeStoredPng(png, back));
    EXPECT_EQ(back.rgba, image.rgba);
    EXPECT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
}

TEST(HostRendererLog, CallsAreKeptInOrderAndLinesHaveNoControlCharacters)
{
    HostRenderer renderer;
    const float origin[3] = {1, 2, 3};
    int model = renderer.registerModel("models/a\nb.md3");
    renderer.beginFrame();
    renderer.clearScene();
    renderer.addEntity(model, origin, 0, 0, 0, 7);
    renderer.addPolys(3, 4, 2);
    renderer.renderScene(0, 0, 640, 480, 90, 73.74f, origin, 1000, 0);
    renderer.drawText(0, 0, 8, "hi\x1b[31m\r\n");
    const auto& calls = renderer.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].op, HOST_RENDER_CLEAR_SCENE);
    EXPECT_EQ(calls[1].op, HOST_RENDER_ADD_ENTITY);
    EXPECT_EQ(calls[1].ints[3], 7);
    EXPECT_EQ(calls[2].ints[1], 2);
    EXPECT_EQ(renderer.scenesThisFrame(), 1);
    for (const auto& call : calls)
    {
        std::string line = renderer.callLine(call);
        for (unsigned char c : line)
            EXPECT_GE(c, 32) << line;
    }
    EXPECT_NE(renderer.callLine(calls[1]).find("models/ab.md3"), std::string::npos);
}

} // namespace
