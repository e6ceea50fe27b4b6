// The tracemap generator: a console word run on a small box world, its TGA read by hand,
// by the shared tracemap reader and, where Pillow is installed, by an outside reader.
#include "client_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "bg_tracemap.h"
#include "cg_world.h"

namespace clienttest
{

namespace
{

void writeText(const std::string& path, const std::string& text)
{
    for (size_t i = 1; i < path.size(); i++)
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
    std::ofstream(path, std::ios::binary) << text;
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int le32(const std::string& b, size_t at)
{
    int v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Ground from x -256 on (void to the west), a 64-unit crate at 0..64 x 0..64, the sky
// shell's underside at 256; the command map -512..512 square, 4 units a cell.
const char* kYardMap = "{\n"
                       "\"classname\" \"worldspawn\"\n"
                       "\"mapcoordsmins\" \"-512 512\"\n"
                       "\"mapcoordsmaxs\" \"512 -512\"\n"
                       "box ( -256 -600 -16 ) ( 600 600 0 ) material 1\n"
                       "box ( 0 0 0 ) ( 64 64 64 ) material 3\n"
                       "box ( -600 -600 256 ) ( 600 600 272 ) surface sky\n"
                       "}\n";

class TracemapTest : public ClientHostTest
{
  protected:
    bool startOn(const std::string& mapname, const std::string& mapText, bool developer = true)
    {
        if (!mapText.empty())
            writeText(home + "/maps/" + mapname + ".map", mapText);
        host.cvars().set("developer", developer ? "1" : "0", HOST_SET_CONSOLE);
        setGameState();
        host.setConfigstring(0, "\\mapname\\" + mapname + "\\sv_maxclients\\8\\g_gametype\\5");
        spawnPlayer(100, 100);
        if (!startClient())
            return false;
        // the console words need a snapshot
        for (int i = 0; i < kSnapshotEvery * 2; i++)
            if (!walkFrame(0))
                return false;
        return true;
    }
    std::string lastLines(size_t from) const { return host.consoleText().substr(from); }
};

// a grid cell's pixel in the file: rows are stored bottom-up after the 18-byte header
const unsigned char* pixel(const std::string& tga, int column, int row)
{
    size_t at = 18 + ((size_t)(255 - row) * 256 + column) * 4;
    return (const unsigned char*)tga.data() + at;
}

TEST_F(TracemapTest, GeneratedImageHoldsTheHeightsOfTheYard)
{
    ASSERT_TRUE(startOn("yard", kYardMap)) << host.errorText();
    size_t before = host.consoleText().size();
    ASSERT_TRUE(host.consoleCommand("generateTracemap")) << host.errorText();
    EXPECT_NE(lastLines(before).find("Generating sky groundmap...\n"), std::string::npos);
    EXPECT_NE(lastLines(before).find("65536 of 65536 gridpoints calculated (100.00%)"),
              std::string::npos);

    std::string tga = readBytes(home + "/maps/yard_tracemap.tga");
    ASSERT_EQ(tga.size(), 18u + 256 * 256 * 4 + 8 + 18);
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 32, 0};
    EXPECT_EQ(std::memcmp(tga.data(), header, 18), 0);
    EXPECT_EQ(tga.substr(tga.size() - 18), std::string("TRUEVISION-XFILE.\0", 18));
    // ground 0..64, sky ground the same, sky flat at 256
    size_t limits = 18; // the first six pixels written
    // traces stop 1/8 unit short of a surface: the sky's underside at 256 reads 255.875
    const int expected[6] = {0, 64, 0, 64, 255, 255};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(le32(tga, limits + 4 * i), expected[i]) << i;

    struct Cell
    {
        const char* what;
        int column, row;
        int blue, green, red;
    } cells[] = {
        // x = -512 + 4 column, y = 512 - 4 row
        {"yard floor", 200, 200, 1, 1, 1},
        {"crate top", 136, 120, 1, 255, 255},
        {"void to the west", 10, 120, 0, 1, 1},
    };
    for (const Cell& c : cells)
    {
        const unsigned char* p = pixel(tga, c.column, c.row);
        EXPECT_EQ(p[0], c.blue) << c.what;
        EXPECT_EQ(p[1], c.green) << c.what;
        EXPECT_EQ(p[2], c.red) << c.what;
        EXPECT_EQ(p[3], 255) << c.what;
    }

    // the shared reader takes the file back
    vec2_t mins = {-512, 512}, maxs = {512, -512};
    ASSERT_TRUE(BG_ReadTraceMap((const unsigned char*)tga.data(), (int)tga.size(), mins, maxs));
    vec3_t crate = {32, 32, 100}, floor = {300, -300, 100};
    EXPECT_NEAR(BG_GetGroundHeightAtPoint(crate), 64, 0.5f);
    EXPECT_NEAR(BG_GetGroundHeightAtPoint(floor), 0, 0.5f);
    EXPECT_NEAR(BG_GetSkyHeightAtPoint(floor), 256, 0.5f);
}

// an outside reader (Python with Pillow) takes the image, where one is installed
TEST_F(TracemapTest, OutsideReaderSeesTheSameImage)
{
    ASSERT_TRUE(startOn("yard", kYardMap)) << host.errorText();
    ASSERT_TRUE(host.consoleCommand("generateTracemap")) << host.errorText();
    std::string script = home + "/check.py";
    writeText(script,
              "import sys\n"
              "try:\n"
              "    from PIL import Image\n"
              "except ImportError:\n"
              "    sys.exit(77)\n"
              "im = Image.open(sys.argv[1])\n"
              "assert im.size == (256, 256) and im.mode == 'RGBA', (im.size, im.mode)\n"
              "assert im.getpixel((136, 120)) == (255, 255, 1, 255), im.getpixel((136, 120))\n"
              "assert im.getpixel((10, 120)) == (1, 1, 0, 255)\n"
              "assert im.getpixel((200, 200)) == (1, 1, 1, 255)\n");
    int rc =
        std::system(("python3 '" + script + "' '" + home + "/maps/yard_tracemap.tga'").c_str());
    if (WEXITSTATUS(rc) == 77)
        GTEST_SKIP() << "python3 with Pillow is not installed: the outside reader did not run";
    EXPECT_EQ(WEXITSTATUS(rc), 0);
}

TEST_F(TracemapTest, PreconditionsStopWithTheirMessages)
{
    struct Case
    {
        const char* what;
        const char* coords;
        const char* message;
    } cases[] = {
        {"no coordinates", "",
         "Need valid mapcoords in the worldspawn to be able to generate a tracemap.\n"},
        {"not square", "\"mapcoordsmins\" \"0 512\"\n\"mapcoordsmaxs\" \"1024 0\"\n",
         "Mapcoords need to be square.\n"},
    };
    for (const Case& c : cases)
    {
        std::string map = std::string("{\n\"classname\" \"worldspawn\"\n") + c.coords +
                          "box ( -256 -600 -16 ) ( 600 600 0 ) material 1\n}\n";
        ASSERT_TRUE(startOn("pre", map)) << c.what << ": " << host.errorText();
        size_t before = host.consoleText().size();
        EXPECT_TRUE(host.consoleCommand("generatetracemap")) << c.what;
        EXPECT_EQ(lastLines(before), c.message) << c.what;
        struct stat st;
        EXPECT_NE(stat((home + "/maps/pre_tracemap.tga").c_str(), &st), 0) << c.what;
        host.shutdown();
    }
}

// a target the file system cannot open (a folder of that name) is reported, not written
TEST_F(TracemapTest, AnUnwritableTargetIsReported)
{
    ASSERT_TRUE(startOn("yard", kYardMap)) << host.errorText();
    writeText(home + "/maps/yard_tracemap.tga/keep", "");
    size_t before = host.consoleText().size();
    EXPECT_TRUE(host.consoleCommand("generateTracemap")) << host.errorText();
    EXPECT_NE(lastLines(before).find("could not open maps/yard_tracemap.tga for writing.\n"),
              std::string::npos)
        << lastLines(before);
}

TEST_F(TracemapTest, OutsideDeveloperModeNothingIsGenerated)
{
    ASSERT_TRUE(startOn("yard", kYardMap, false)) << host.errorText();
    size_t before = host.consoleText().size();
    EXPECT_TRUE(host.consoleCommand("generateTracemap"));
    EXPECT_EQ(lastLines(before), "Can only generate a tracemap in developer mode.\n");
    struct stat st;
    EXPECT_NE(stat((home + "/maps/yard_tracemap.tga").c_str(), &st), 0);
}

TEST_F(TracemapTest, ConsoleWordsWaitForTheFirstSnapshotAndUnknownWordsAreRefused)
{
    setGameState();
    ASSERT_TRUE(startClient()) << host.errorText();
    EXPECT_FALSE(host.consoleCommand("generateTracemap"));
    for (int i = 0; i < kSnapshotEvery * 2; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    EXPECT_FALSE(host.consoleCommand("noSuchWord"));
}

} // namespace

} // namespace clienttest

namespace clienttest
{
namespace
{

// the bundled map's tracemap is this generator's output for it
TEST_F(TracemapTest, BundledMapTracemapIsTheGeneratorsOutput)
{
    ASSERT_TRUE(startOn("kv_depot", "")) << host.errorText();
    ASSERT_TRUE(host.consoleCommand("generateTracemap")) << host.errorText();
    std::string made = readBytes(home + "/maps/kv_depot_tracemap.tga");
    if (const char* keep = std::getenv("KVR_KEEP_TRACEMAP"))
        std::ofstream(keep, std::ios::binary) << made;
    std::string bundled = readBytes(std::string(KVR_DATA_DIR) + "/maps/kv_depot_tracemap.tga");
    ASSERT_EQ(made.size(), bundled.size());
    EXPECT_TRUE(made == bundled);
    // the yards' ground at 0, the warehouse roof at 176, the sky shell's underside at 272
    // (the upward trace stops 1/8 unit short)
    EXPECT_EQ(le32(made, 18), 0);
    EXPECT_EQ(le32(made, 22), 176);
    EXPECT_EQ(le32(made, 34), 271);
}

} // namespace
} // namespace clienttest
