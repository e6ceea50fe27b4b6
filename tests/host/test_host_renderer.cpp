// The renderer recorder: handles, the call record, the painted 2D layer and its PNG file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "host_files.h"
#include "host_geometry.h"
#include "host_png.h"
#include "host_renderer.h"
#include "host_test_support.h"
#include "pose_asset_writer.h"

namespace
{

TEST(HostPng, WrittenImageReadsBackPixelForPixel)
{
    HostImage image;
    image.resize(300, 250);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
        {
            uint8_t* p = image.pixel(x, y);
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y), p[3] = 255;
        }
    std::vector<uint8_t> png = HostEncodePng(image);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    HostImage back;
    std::string error;
    ASSERT_TRUE(HostDecodeImage(std::string(png.begin(), png.end()), back, error)) << error;
    EXPECT_EQ(back.width, 300);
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

TEST(HostPictures, BottomUpAndRunLengthTgaDecode)
{
    // 2x2 BGR, stored bottom row first
    std::string plain = tgaHeader(2, 2, 2, 24, 0) + std::string("\x00\x00\xff"
                                                                "\x00\xff\x00"
                                                                "\xff\x00\x00"
                                                                "\x10\x20\x30",
                                                                12);
    HostImage image;
    std::string error;
    ASSERT_TRUE(HostDecodeImage(plain, image, error)) << error;
    const uint8_t* topLeft = image.pixel(0, 0);
    EXPECT_EQ(topLeft[2], 255); // blue, from the second stored row
    const uint8_t* bottomLeft = image.pixel(0, 1);
    EXPECT_EQ(bottomLeft[0], 255); // red
    EXPECT_EQ(image.pixel(1, 0)[0], 0x30);

    // one run packet of four grey pixels, top-down
    std::string rle = tgaHeader(11, 2, 2, 8, 0x20) + std::string("\x83\x7f", 2);
    ASSERT_TRUE(HostDecodeImage(rle, image, error)) << error;
    EXPECT_EQ(image.pixel(1, 1)[1], 0x7f);
}

TEST(HostPictures, BadFilesAreRefusedWithAReason)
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
        {"not a picture", std::string("GIF87a and then nothing")},
        {"empty", std::string()},
        {"zero size", tgaHeader(2, 0, 4, 24, 0)},
        {"huge", tgaHeader(2, 60000, 60000, 32, 0)},
        {"huge PNG",
         []
         {
             HostImage big;
             big.resize(8, 8);
             std::vector<uint8_t> png = HostEncodePng(big);
             png[16] = 0, png[17] = 1; // width 65544
             return std::string(png.begin(), png.end());
         }()},
    };
    for (const Case& c : cases)
    {
        HostImage image;
        std::string error;
        EXPECT_FALSE(HostDecodeImage(c.bytes, image, error)) << c.what;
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

TEST(HostRendererPaint, WhiteIsWhiteTintedByTheColourAndAMissingPictureIsAChecker)
{
    HostRenderer renderer;
    renderer.setScreenSize(64, 48);
    int white = renderer.registerShader("white");
    int missing = renderer.registerShader("gfx/nowhere");
    renderer.beginFrame();
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    renderer.setColor(orange);
    renderer.drawStretchPic(10, 20, 8, 4, 0, 0, 1, 1, white);
    renderer.setColor(nullptr);
    renderer.drawStretchPic(32, 0, 32, 32, 0, 0, 1, 1, missing);
    HostImage image = renderer.paintFrame2D();
    ASSERT_EQ(image.width, 64);
    for (const auto& at : {std::make_pair(10, 20), std::make_pair(17, 23)})
    {
        const uint8_t* p = image.pixel(at.first, at.second);
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 128);
        EXPECT_EQ(p[2], 0);
    }
    EXPECT_EQ(image.pixel(18, 20)[0] | image.pixel(9, 24)[0], 0);
    // eight cells of 4 pixels across: magenta, then near-black, then magenta
    const uint8_t* first = image.pixel(32 + 1, 1);
    const uint8_t* second = image.pixel(32 + 5, 1);
    const uint8_t* below = image.pixel(32 + 1, 5);
    EXPECT_EQ(first[0], 20);
    EXPECT_EQ(first[1], 20);
    EXPECT_EQ(second[0], 255);
    EXPECT_EQ(second[1], 0);
    EXPECT_EQ(second[2], 255);
    EXPECT_EQ(below[0], 255);

    // another frame starts empty
    renderer.beginFrame();
    image = renderer.paintFrame2D();
    EXPECT_EQ(image.pixel(10, 20)[0], 0);
}

TEST(HostRendererPaint, RegisteredFontsGetDejaVuGlyphsAndMetrics)
{
    HostRenderer renderer;
    renderer.setScreenSize(200, 100);
    fontInfo_t font;
    renderer.registerFont("ariblk", 16, &font);
    EXPECT_FLOAT_EQ(font.glyphScale, 3.0f); // 48 points over 16
    const glyphInfo_t& big = font.glyphs[int('H')];
    const glyphInfo_t& dot = font.glyphs[int('.')];
    // a capital of a 16-pixel face stands about 12 pixels over the baseline
    EXPECT_GE(big.top, 10);
    EXPECT_LE(big.top, 13);
    EXPECT_EQ(big.imageHeight, big.top); // nothing below the line
    EXPECT_GT(big.xSkip, dot.xSkip);
    EXPECT_LT(dot.top, 5);
    EXPECT_EQ(font.glyphs[int(' ')].imageWidth, 0);
    EXPECT_NE(big.glyph, 0);
    EXPECT_NE(big.glyph, dot.glyph);
    EXPECT_EQ(std::string(font.name), "ariblk");

    // the 'H' drawn over 30x40 pixels: both stems and the bar lit, the gaps dark
    renderer.beginFrame();
    renderer.drawStretchPic(10, 10, 30, 40, big.s, big.t, big.s2, big.t2, big.glyph);
    HostImage image = renderer.paintFrame2D();
    EXPECT_GT(image.pixel(12, 15)[0], 200); // left stem
    EXPECT_GT(image.pixel(37, 45)[0], 200); // right stem
    EXPECT_GT(image.pixel(25, 30)[0], 200); // bar
    EXPECT_LT(image.pixel(25, 14)[0], 40);  // above the bar
    EXPECT_LT(image.pixel(25, 46)[0], 40);  // below the bar
    EXPECT_EQ(image.pixel(45, 30)[0], 0);   // outside the picture
}

// A line break, tab or carriage return inside a text painted as one line (a centre print such
// as "<name>\n^3has become a referee") parts the words as a space does and draws nothing.
TEST(HostRendererPaint, ALineBreakInAOneLineTextReadsAsASpace)
{
    HostRenderer renderer;
    renderer.setScreenSize(200, 100);
    fontInfo_t font;
    renderer.registerFont("ariblk", 16, &font);
    const glyphInfo_t& space = font.glyphs[int(' ')];
    ASSERT_GT(space.xSkip, 0);
    for (int c : {'\n', '\t', '\r'})
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(font.glyphs[c].xSkip, space.xSkip);
        EXPECT_EQ(font.glyphs[c].imageWidth, 0);
        EXPECT_EQ(font.glyphs[c].glyph, space.glyph);
    }
    EXPECT_EQ(font.glyphs[1].xSkip, 0); // other control characters take no room
}

// The marks the scoreboard draws before a name (an objective carried, a player eliminated or
// wounded and waiting for a medic) are bundled pictures: no checker where they are drawn.
TEST(HostRendererPaint, TheScoreboardsRowMarksHavePictures)
{
    HostFiles files;
    files.setRoots(KVR_DATA_DIR, "", "");
    for (const char* name : {"sprites/objective", "sprites/skull", "sprites/medic_revive"})
    {
        HostRenderer renderer;
        renderer.setFiles(&files);
        renderer.setScreenSize(32, 32);
        int mark = renderer.registerShader(name);
        renderer.beginFrame();
        renderer.drawStretchPic(0, 0, 32, 32, 0, 0, 1, 1, mark);
        HostImage image = renderer.paintFrame2D();
        int checker = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
            {
                const uint8_t* p = image.pixel(x, y);
                checker += p[0] == 255 && p[1] == 0 && p[2] == 255 ? 1 : 0;
            }
        EXPECT_EQ(checker, 0) << name;
    }
}

TEST(HostRendererPaint, PicturesUnderTheDataFolderAreDrawnMissingOrBrokenOnesAreCheckers)
{
    std::string home = makeTempDir();
    ASSERT_FALSE(home.empty());
    mkdir((home + "/gfx").c_str(), 0755);
    // 1x1 pure green TGA, a blue PNG found for a ".tga" name, and a damaged file
    std::ofstream(home + "/gfx/green.tga", std::ios::binary)
        << tgaHeader(2, 1, 1, 24, 0) << std::string("\x00\xff\x00", 3);
    HostImage blue;
    blue.resize(2, 2);
    for (size_t i = 0; i < blue.rgba.size(); i += 4)
        blue.rgba[i + 2] = blue.rgba[i + 3] = 255;
    ASSERT_TRUE(HostWritePng(home + "/gfx/blue.png", blue));
    std::ofstream(home + "/gfx/broken.tga", std::ios::binary) << "not a picture at all";
    HostFiles files;
    files.setRoots(home, "", "");
    HostRenderer renderer;
    renderer.setFiles(&files);
    renderer.setScreenSize(16, 16);
    int green = renderer.registerShader("gfx/green");
    int bluePicture = renderer.registerShader("gfx/blue.tga");
    int broken = renderer.registerShader("gfx/broken");
    int escape = renderer.registerShader("../gfx/green");
    renderer.beginFrame();
    renderer.drawStretchPic(0, 0, 4, 4, 0, 0, 1, 1, green);
    renderer.drawStretchPic(4, 0, 4, 4, 0, 0, 1, 1, bluePicture);
    renderer.drawStretchPic(8, 0, 8, 8, 0, 0, 1, 1, broken);
    renderer.drawStretchPic(0, 8, 8, 8, 0, 0, 1, 1, escape);
    HostImage image = renderer.paintFrame2D();
    EXPECT_EQ(image.pixel(1, 1)[0], 0);
    EXPECT_EQ(image.pixel(1, 1)[1], 255);
    EXPECT_EQ(image.pixel(5, 1)[2], 255);
    EXPECT_EQ(image.pixel(5, 1)[0], 0);
    // 8 pixels wide: checker cells of one pixel, magenta beside near-black
    EXPECT_EQ(image.pixel(9, 0)[0], 255);
    EXPECT_EQ(image.pixel(9, 0)[1], 0);
    EXPECT_EQ(image.pixel(8, 0)[0], 20);
    EXPECT_EQ(image.pixel(1, 8)[0], 255); // a refused path: the checker too
    EXPECT_EQ(image.pixel(1, 8)[1], 0);

    std::string path = home + "/frame.png";
    ASSERT_TRUE(renderer.writeFrame2DPng(path));
    std::ifstream in(path, std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), {});
    HostImage back;
    std::string error;
    ASSERT_TRUE(HostDecodeImage(png, back, error)) << error;
    EXPECT_EQ(back.rgba, image.rgba);
    EXPECT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
}

// A box room 512 units square and 128 high seen from (0 0 48) looking along +x with a
// 90 degree field of view on 320x240 (both scales 160 pixels per unit of slope), one body
// of the shared test character standing at (128 0 0) and a line of host text.
class HostKnownScene : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        home_ = makeTempDir();
        ASSERT_FALSE(home_.empty());
        mkdir((home_ + "/models").c_str(), 0755);
        writeBytes("models/body.mdx", BuildMdx(CharacterSkeleton(2)));
        writeBytes("models/body.mdm", BuildMdm(CharacterMesh()));
        files_.setRoots(home_, "", "");
        const float boxes[6][6] = {
            {-272, -272, -16, 272, 272, 0}, {-272, -272, 128, 272, 272, 144},
            {256, -272, 0, 272, 272, 128},  {-272, -272, 0, -256, 272, 128},
            {-256, 256, 0, 256, 272, 128},  {-256, -272, 0, 256, -256, 128},
        };
        HostModel model;
        for (const auto& b : boxes)
            world_.brushes().push_back(HostBoxBrush(b, b + 3, HOST_CONTENTS_SOLID));
        model.numBrushes = 6;
        world_.models().push_back(model);
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + home_ + "'").c_str()), 0); }

    void writeBytes(const std::string& name, const Bytes& bytes)
    {
        std::ofstream(home_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }

    HostImage paint(bool body, bool text, const std::string& skin = std::string())
    {
        HostRenderer renderer;
        renderer.setFiles(&files_);
        renderer.setWorld(&world_);
        renderer.setScreenSize(320, 240);
        renderer.beginFrame();
        renderer.clearScene();
        if (body)
        {
            HostSceneEntity e;
            e.model = renderer.registerModel("models/body.mdm");
            e.frameModel = e.oldframeModel = e.torsoFrameModel = e.oldTorsoFrameModel =
                renderer.registerModel("models/body.mdx");
            e.origin[0] = 128;
            e.skin = skin.empty() ? 0 : renderer.registerSkin(skin);
            renderer.addEntity(e);
        }
        HostSceneView view;
        view.width = 320, view.height = 240, view.fovX = 90;
        view.fovY = 2 * std::atan(0.75f) * 180 / 3.14159265f;
        view.origin[2] = 48;
        renderer.renderScene(view);
        if (text)
        {
            renderer.setColor(nullptr);
            renderer.drawText(8, 200, 16, "HI");
        }
        return renderer.paintFrame2D();
    }

    std::string home_;
    HostFiles files_;
    HostBrushWorld world_;
};

void expectColour(const HostImage& image, int x, int y, int r, int g, int b)
{
    const uint8_t* p = image.pixel(x, y);
    EXPECT_NEAR(p[0], r, 1) << x << "," << y;
    EXPECT_NEAR(p[1], g, 1) << x << "," << y;
    EXPECT_NEAR(p[2], b, 1) << x << "," << y;
}

TEST_F(HostKnownScene, WallsFloorCeilingBodyAndTextLandOnTheirPixels)
{
    HostImage image = paint(true, true);
    // the world is (0.78 0.76 0.72) times 1.0 facing up, 0.8 along x, 0.45 facing down
    expectColour(image, 40, 100, 159, 155, 147);  // far wall: x = 256, y 191, z 79
    expectColour(image, 160, 230, 199, 194, 184); // floor 70 units ahead
    expectColour(image, 160, 5, 90, 87, 83);      // ceiling 112 units ahead
    // the body's torso cards (y within 4 of 0, z 36 to 58) face the viewer: (0.42 0.50
    // 0.33) times 0.8 where (128 0 46) projects; 12 units aside is the far wall again
    expectColour(image, 160, 122, 86, 102, 67);
    expectColour(image, 145, 122, 159, 155, 147);
    HostImage empty = paint(false, false);
    expectColour(empty, 160, 122, 159, 155, 147);

    // "HI" 16 pixels high at (8 200): its pixels lie in the box of two advances of 0.6 em
    HostImage plain = paint(true, false);
    int lit = 0, strays = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
        {
            bool changed = std::memcmp(image.pixel(x, y), plain.pixel(x, y), 3) != 0;
            bool inBox = x >= 8 && x < 8 + 20 && y >= 200 && y < 216;
            lit += changed && inBox;
            strays += changed && !inBox;
        }
    EXPECT_GT(lit, 40);
    EXPECT_EQ(strays, 0);
    expectColour(image, 10, 208, 255, 255, 255); // the H's left stem
    expectColour(image, 22, 208, 255, 255, 255); // the I's stem
}

// A body with a skin wears the colours of the skin's pictures, surface by surface; the
// bundled characters' skins tell the teams and the classes apart. A skin without a file, or
// a line without a usable picture, leaves the plain body colour.
TEST_F(HostKnownScene, BodiesWearTheirSkinsColours)
{
    files_.setRoots(KVR_DATA_DIR, "", home_);
    struct Case
    {
        const char* skin;
        int r, g, b; // the torso's colour times 0.8 (it faces the viewer along x)
    };
    const Case cases[] = {
        {"models/players/temperate/allied/soldier/soldier_body.skin", 48, 67, 112},
        {"models/players/temperate/axis/soldier/soldier_body.skin", 142, 120, 77},
        {"models/players/temperate/allied/medic/medic_body.skin", 101, 114, 143},
        {"models/players/temperate/axis/soldier/soldier_body_p11.skin", 142, 120, 77},
        {"models/nosuch.skin", 86, 102, 67},
        {"models/bad.skin", 86, 102, 67},
    };
    std::ofstream(home_ + "/models/bad.skin")
        << "u_body,../../etc/passwd\nu_body\n,\nl_legs,models/nosuch.tga\n\x01,\x02\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.skin);
        expectColour(paint(true, false, c.skin), 160, 122, c.r, c.g, c.b);
    }
}

// A sprite and a polygon 128 units ahead, 32 units square, painted with a picture whose
// left texel is red at half alpha and whose right texel is blue and clear: the left half
// lies over the wall as a half-and-half mix, the right half leaves the wall as it is.
TEST_F(HostKnownScene, SpritesAndPolygonsLayTheirPicturesOverTheSceneByAlpha)
{
    mkdir((home_ + "/fx").c_str(), 0755);
    std::ofstream(home_ + "/fx/half.tga", std::ios::binary)
        << tgaHeader(2, 2, 1, 32, 0x28) << std::string("\x00\x00\xff\x80\xff\x00\x00\x00", 8);
    for (bool sprite : {true, false})
    {
        SCOPED_TRACE(sprite ? "sprite" : "polygon");
        HostRenderer renderer;
        renderer.setFiles(&files_);
        renderer.setWorld(&world_);
        renderer.setScreenSize(320, 240);
        renderer.beginFrame();
        renderer.clearScene();
        int shader = renderer.registerShader("fx/half");
        if (sprite)
        {
            HostSceneEntity e;
            e.reType = 2;
            e.customShader = shader;
            e.radius = 16;
            e.origin[0] = 128;
            e.origin[2] = 48;
            renderer.addEntity(e);
        }
        else
        {
            // corners from the screen's top left, clockwise: s runs left to right
            const float corners[4][5] = {{128, 16, 64, 0, 0},
                                         {128, -16, 64, 1, 0},
                                         {128, -16, 32, 1, 1},
                                         {128, 16, 32, 0, 1}};
            HostSceneVertex verts[4];
            for (int i = 0; i < 4; i++)
            {
                std::memcpy(verts[i].xyz, corners[i], sizeof verts[i].xyz);
                verts[i].st[0] = corners[i][3];
                verts[i].st[1] = corners[i][4];
            }
            renderer.addPolys(shader, verts, 4, 1);
        }
        HostSceneView view;
        view.width = 320, view.height = 240, view.fovX = 90;
        view.fovY = 2 * std::atan(0.75f) * 180 / 3.14159265f;
        view.origin[2] = 48;
        renderer.renderScene(view);
        HostImage image = renderer.paintFrame2D();
        // the wall (159 155 147) and red at 128/255 over it
        expectColour(image, 150, 120, 207, 77, 73);
        expectColour(image, 170, 120, 159, 155, 147);
        expectColour(image, 130, 120, 159, 155, 147); // beside the square
    }
}

// Polygons whose screen rows or columns lie far past either end of the int range, and a view
// rectangle out there: the picture is left as it was. A polygon across the whole view from far
// out on both sides covers every pixel.
TEST(HostSceneRaster, PolygonsFarOffEitherSideLeaveThePictureAsItWas)
{
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1}, red[4] = {1, 0, 0, 1};
    const float far = 3e9f; // 1 unit ahead: a screen coordinate of about 1e11
    HostSceneView view;
    view.width = 64, view.height = 48;
    struct Case
    {
        const char* where;
        float left, up; // one corner of the triangle; the other two lie farther out
        bool covers;
    };
    const Case cases[] = {
        {"right", -far, 0, false}, {"left", far, 0, false}, {"below", 0, -far, false},
        {"above", 0, far, false},  {"across", 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        HostImage image;
        image.resize(64, 48);
        HostSceneRaster raster(image, view);
        raster.clear(grey);
        const float sx = c.left > 0 ? 1.f : -1.f, sz = c.up > 0 ? 1.f : -1.f;
        HostPoint points[3] = {
            {1, c.left, c.up}, {1, c.left + sx * 1e8f, c.up}, {1, c.left, c.up + sz * 1e8f}};
        if (c.covers)
        {
            points[0] = {1, far, far};
            points[1] = {1, far, -3 * far};
            points[2] = {1, -3 * far, far};
        }
        raster.polygon(points, 3, red, false, false, false);
        int painted = 0;
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++)
                painted += image.pixel(x, y)[0] == 255;
        EXPECT_EQ(painted, c.covers ? 64 * 48 : 0);
    }
    // a view rectangle past the end of the int range draws nothing
    HostImage image;
    image.resize(64, 48);
    HostSceneView off;
    off.x = off.y = off.width = off.height = 2147483647.0f;
    HostSceneRaster raster(image, off);
    raster.clear(red);
    EXPECT_EQ(image.pixel(0, 0)[0], 0);
}

// Pictures placed or wrapped far past the end of the int range: no pixel outside the
// picture's rectangle changes, and the painting ends.
TEST(HostRendererPaint, PicturesFarOffOrWrappedFarLeaveTheRestAsItWas)
{
    struct Case
    {
        float x, w, s1, s2;
        int lit; // pixels painted on the 32 x 24 screen
    };
    const Case cases[] = {
        {3e9f, 10, 0, 1, 0},
        {-3e9f, 10, 0, 1, 0},
        {0, 3e9f, 0, 1, 32 * 24},
        {0, 32, 1e30f, 2e30f, 32 * 24},
        {0, 32, -1e30f, std::nanf(""), 32 * 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        HostRenderer renderer;
        renderer.setScreenSize(32, 24);
        renderer.beginFrame();
        renderer.drawStretchPic(c.x, 0, c.w, 24, c.s1, 0, c.s2, 1, 0);
        HostImage image = renderer.paintFrame2D();
        int lit = 0;
        for (int y = 0; y < 24; y++)
            for (int x = 0; x < 32; x++)
                lit += image.pixel(x, y)[3] != 0 && (image.pixel(x, y)[0] || image.pixel(x, y)[1]);
        EXPECT_EQ(lit, c.lit);
    }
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
