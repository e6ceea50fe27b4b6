// Campaign save reading, the location grid, crosshair colours, name cleaning,
// compact hints and weapon states, mark direction and the small matrix helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bg_shared_misc.h"
#include "g_print.h"
#include "g_public.h"
#include "syscall_recorder.h"

namespace
{
// Runs the shared helpers directly and checks their results against values worked out by hand. The
// campaign tests build a save byte by byte, hand it to the reader, and then change, cut or serve
// it through a simulated file system. Printed messages and host calls come from the recorder,
// which the fixture installs before a test, so a test that makes several calls clears the record
// in between. The grid tests share the global locInfo, which BG_InitLocations must fill before a
// location is asked for.
class SharedMisc : public ::testing::Test
{
  protected:
    // The crosshair test expects an empty call list without clearing first, so this has to leave
    // nothing behind from an earlier test.
    void SetUp() override { recorder::install(); }
};

// Builds a save image in memory. After the header, a campaign is its name hash, its map count and
// then that many map hashes, written by i32 in this order.
struct SaveWriter
{
    std::vector<unsigned char> bytes;
    // Writes the low byte first whatever the byte order of the machine; 513 becomes 1, 2, 0, 0.
    // The cast to unsigned keeps the shift well defined for negative values.
    void i32(int v)
    {
        for (int i = 0; i < 4; i++)
        {
            bytes.push_back((unsigned char)(((unsigned)v >> (8 * i)) & 0xff));
        }
    }
    void header(int numCampaigns, int hash)
    {
        // Four identifying letters and the version in a single byte; with the two integers that
        // follow, the header takes 13 bytes.
        bytes.insert(bytes.end(), {'I', 'C', 'P', 'S', CPS_VERSION});
        i32(numCampaigns);
        i32(hash);
    }
};

// EXPECT is used because ASSERT needs a function that returns void. Starting h at 0 gives a
// defined result even after a failure.
int hashOf(const char* profile)
{
    int h = 0;
    EXPECT_TRUE(BG_CampaignProfileHash(profile, &h));
    return h;
}

// A character is weighted by 119 plus its position, so "ab" gives 11543 + 11760 = 23303 and
// swapped letters give another sum.
TEST_F(SharedMisc, ProfileHash)
{
    // ('a' x 119) + ('b' x 120)
    EXPECT_EQ(hashOf("ab"), 97 * 119 + 98 * 120);
    // Case is folded before hashing; the next test relies on this when it opens the save of
    // "Player" as "PLAYER".
    EXPECT_EQ(hashOf("AB"), hashOf("ab"));
    // The zero hash lets later tests write 0 in the header and load with an empty profile name.
    EXPECT_EQ(hashOf(""), 0);
    // With these weights the sum would be about 2.4 trillion, far beyond an int, and the function
    // reports failure.
    std::string huge(200000, 'z');
    int h;
    EXPECT_FALSE(BG_CampaignProfileHash(huge.c_str(), &h));
}

TEST_F(SharedMisc, CampaignSaveReadsCampaignsAndProgress)
{
    SaveWriter w;
    w.header(2, hashOf("Player"));
    // First campaign: hash 111 and two maps, 1001 and 1002. The second, 222, has a map count of 0
    // and ends the file.
    w.i32(111);
    w.i32(2);
    w.i32(1001);
    w.i32(1002);
    w.i32(222);
    w.i32(0);
    cpsFile_t* file = new cpsFile_t;
    ASSERT_TRUE(BG_ReadCampaignSave(w.bytes.data(), (int)w.bytes.size(), file, "PLAYER"));
    EXPECT_EQ(file->header.ident, CPS_IDENT);
    EXPECT_EQ(file->header.version, 1);
    EXPECT_EQ(file->header.numCampaigns, 2);
    EXPECT_EQ(file->campaigns[0].shortnameHash, 111);
    EXPECT_EQ(file->campaigns[0].maps[1].mapnameHash, 1002);
    // The second record starts right after the two map hashes of the first, so this fails if the
    // reader steps by a fixed record size.
    EXPECT_EQ(file->campaigns[1].shortnameHash, 222);
    EXPECT_EQ(file->campaigns[1].progress, 0);

    recorder::clear();
    // The extra letter adds 115 * 125 = 14375 to the hash, so the header no longer matches.
    EXPECT_FALSE(BG_ReadCampaignSave(w.bytes.data(), (int)w.bytes.size(), file, "Players"));
    EXPECT_EQ(recorder::prints().back(),
              "^1WARNING: BG_LoadCampaignSave: campaignsave is for another profile\n");
    delete file;
}

TEST_F(SharedMisc, CampaignSaveRefusesShortAndCorruptFiles)
{
    const char* notASave = "^1ERROR: BG_LoadCampaignSave: not a campaignsave\n";
    cpsFile_t* file = new cpsFile_t;
    struct
    {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[3];

    SaveWriter wrongIdent;
    // No campaigns and hash 0 fit the empty profile used below, which leaves the changed first
    // letter as the reason for refusal.
    wrongIdent.header(0, 0);
    wrongIdent.bytes[0] = 'X';
    cases[0] = {"wrong ident", wrongIdent.bytes};

    SaveWriter tooManyMaps;
    tooManyMaps.header(1, 0);
    // One campaign with hash 5 claims eleven maps; the bytes end at that count.
    tooManyMaps.i32(5);
    tooManyMaps.i32(11);
    cases[1] = {"eleven maps", tooManyMaps.bytes};

    SaveWriter tooManyCampaigns;
    tooManyCampaigns.header(513, 0);
    cases[2] = {"513 campaigns", tooManyCampaigns.bytes};

    for (auto& c : cases)
    {
        recorder::clear();
        EXPECT_FALSE(BG_ReadCampaignSave(c.bytes.data(), (int)c.bytes.size(), file, "")) << c.what;
        EXPECT_EQ(recorder::prints().back(), notASave) << c.what;
    }

    // every cut of a valid save short of its end is refused
    SaveWriter valid;
    // 13 header bytes, 8 for hash and count and 12 for three maps make 33, so the loop tries
    // lengths 0 to 32.
    valid.header(1, 0);
    valid.i32(7);
    valid.i32(3);
    valid.i32(1);
    valid.i32(2);
    valid.i32(3);
    for (size_t len = 0; len < valid.bytes.size(); len++)
    {
        // The copy holds just the prefix, so the bytes behind the cut are not there to be read by
        // accident.
        std::vector<unsigned char> cut(valid.bytes.begin(), valid.bytes.begin() + len);
        EXPECT_FALSE(BG_ReadCampaignSave(cut.data(), (int)cut.size(), file, "")) << len;
        // A refused save leaves a campaign count of 0, so a caller that loops over the campaigns
        // finds none.
        EXPECT_EQ(file->header.numCampaigns, 0);
    }
    // The full length loads, which shows that the cuts and not the contents caused the refusals.
    EXPECT_TRUE(BG_ReadCampaignSave(valid.bytes.data(), (int)valid.bytes.size(), file, ""));
    delete file;
}

TEST_F(SharedMisc, CampaignSaveLoadsThroughTheHostFiles)
{
    SaveWriter w;
    w.header(1, 0);
    w.i32(9);
    w.i32(1);
    w.i32(99);
    // The lambda holds w by reference, so w must outlive the calls that reach this handler.
    recorder::setHandler(
        [&](const RecordedCall& call) -> intptr_t
        {
            // Opening answers twice: the handle goes out through the second argument, and the
            // return value is the length, or -1 for an unknown name.
            if (call.number == G_FS_FOPEN_FILE)
            {
                std::string name = reinterpret_cast<const char*>(call.args[0]);
                *reinterpret_cast<fileHandle_t*>(call.args[1]) =
                    name == "profiles/p/campaign.dat" ? 4 : 0;
                return name == "profiles/p/campaign.dat" ? (intptr_t)w.bytes.size() : -1;
            }
            if (call.number == G_FS_READ)
            {
                // No read position is kept, so the bytes are right only if the whole file is read
                // in one call.
                memcpy(reinterpret_cast<void*>(call.args[0]), w.bytes.data(), (size_t)call.args[1]);
            }
            return 0;
        });
    cpsFile_t* file = new cpsFile_t;
    EXPECT_TRUE(BG_LoadCampaignSave("profiles/p/campaign.dat", file, ""));
    EXPECT_EQ(file->campaigns[0].maps[0].mapnameHash, 99);
    // Closing must be the last host call, after the contents have been read.
    EXPECT_EQ(recorder::calls().back().number, G_FS_FCLOSE_FILE);
    recorder::clear();
    EXPECT_FALSE(BG_LoadCampaignSave("missing.dat", file, ""));
    EXPECT_TRUE(recorder::prints().empty()); // silently
    delete file;
}

TEST_F(SharedMisc, LocationGrid)
{
    // Both spans are 6144. A seventh is 877.7, which gives 850 when cut to a multiple of 50; the
    // 194 units left over are split, so the grid starts 97 inside the corner.
    vec2_t tl = {-3584, 2048}, br = {2560, -4096};
    BG_InitLocations(tl, br);
    EXPECT_EQ(locInfo.gridStep[0], 850.0f);
    EXPECT_EQ(locInfo.gridStep[1], 850.0f);
    EXPECT_FLOAT_EQ(locInfo.gridStartCoord[0], -3487.0f);
    EXPECT_FLOAT_EQ(locInfo.gridStartCoord[1], 1951.0f);
    // (0 + 3487) / 850 = 4.1 gives column E, and (1951 - 0) / 850 = 2.3 gives row 2.
    vec3_t origin = {0, 0, 0};
    EXPECT_STREQ(BG_GetLocationString(origin), "E,2");
    // Left of and above the grid both indices would be negative; they are held at the first cell.
    vec3_t farAway = {-10000, 10000, 0};
    EXPECT_STREQ(BG_GetLocationString(farAway), "A,0");
    vec3_t nan = {NAN, NAN, 0};
    EXPECT_STREQ(BG_GetLocationString(nan), "A,0");

    struct
    {
        float extent;
        // The expected cell is again a seventh of the extent cut to a multiple of 50: 349 / 7 is
        // just under 50 and gives 0, as do empty and reversed maps.
        float cell;
    } sizes[] = {{7000, 1000}, {6000, 850}, {350, 50}, {349, 0}, {0, 0}, {-100, 0}, {-5000, 0}};
    for (const auto& s : sizes)
    {
        vec2_t a = {0, s.extent}, b = {s.extent, 0};
        BG_InitLocations(a, b); // ends for every extent
        EXPECT_EQ(locInfo.gridStep[0], s.cell) << s.extent;
        EXPECT_EQ(locInfo.gridStep[1], s.cell) << s.extent;
        vec3_t p = {123, -45, 0};
        std::string text = BG_GetLocationString(p);
        EXPECT_LE(text.size(), 5u);
        EXPECT_NE(text.find(','), std::string::npos);
        // The third character starts the row number; a minus sign here would mean a negative row
        // had got through.
        EXPECT_NE(text[2], '-') << s.extent;
    }
    // A width of 100 is below the 350 needed for a cell size, so the column has to stay at A
    // although the map is tall.
    vec2_t narrow1 = {0, 10000}, narrow2 = {100, 0};
    BG_InitLocations(narrow1, narrow2);
    vec3_t p = {50, 5000, 0};
    EXPECT_EQ(BG_GetLocationString(p)[0], 'A');
}

TEST_F(SharedMisc, CrosshairColours)
{
    vec4_t col;
    // The byte pairs 00, ff and 80 become 0, 1 and 128/255, and the alpha of 2 is held at 1.
    BG_setCrosshair("0x00ff80", col, "cg_crosshairColor", 2.0f);
    EXPECT_EQ(col[0], 0.0f);
    EXPECT_EQ(col[1], 1.0f);
    EXPECT_EQ(col[2], 128 / 255.0f);
    EXPECT_EQ(col[3], 1.0f);
    EXPECT_TRUE(recorder::calls().empty());

    BG_setCrosshair("YeLLoW", col, "cg_crosshairColor", 0.5f);
    EXPECT_EQ(col[2], 0.0f);
    EXPECT_EQ(col[3], 0.5f);

    // A digit that is not hexadecimal, too few digits and an unknown name all fall back to white;
    // the alpha of -1 is held at 0.
    for (const char* bad : {"0x00fg80", "0x12", "purple"})
    {
        recorder::clear();
        BG_setCrosshair(bad, col, "cg_crosshairColor", -1.0f);
        EXPECT_EQ(col[0], 1.0f) << bad;
        EXPECT_EQ(col[3], 0.0f) << bad;
        // The one host call writes the fallback into the variable itself; valid colours above made
        // no call at all.
        ASSERT_EQ(recorder::calls().size(), 1u) << bad;
        EXPECT_EQ(recorder::calls()[0].number, G_CVAR_SET);
        EXPECT_STREQ(reinterpret_cast<const char*>(recorder::calls()[0].args[1]), "White");
    }
}

TEST_F(SharedMisc, CleanName)
{
    char out[32];
    // Both colour codes and the lone caret at the end go, which leaves 3 + 5 characters; the
    // return value is that length.
    EXPECT_EQ(BG_cleanName("^1Red^2Green^", out, sizeof(out), kfalse), 8);
    EXPECT_STREQ(out, "RedGreen");
    // The literal is split because the c would otherwise be read as another digit of the
    // hexadecimal escape. The last argument decides whether newlines stay.
    BG_cleanName("a\nb\x01"
                 "c\xe9",
                 out, sizeof(out), ktrue);
    EXPECT_STREQ(out, "a\nbc");
    BG_cleanName("a\nb", out, sizeof(out), kfalse);
    EXPECT_STREQ(out, "ab");
    // The size counts the terminator, so 4 leaves room for three characters.
    BG_cleanName("abcdef", out, 4, kfalse);
    EXPECT_STREQ(out, "abc");
}

TEST_F(SharedMisc, CompactHintsAndWeaponStates)
{
    // Collapsing folds many hints into a few small numbers, with 0 for none; the second argument
    // can change the outcome, as 0 and 5 do for a breakable.
    EXPECT_EQ(BG_simpleHintsCollapse(HINT_MG42, 0), 2);
    EXPECT_EQ(BG_simpleHintsCollapse(HINT_BREAKABLE, 0), 1);
    EXPECT_EQ(BG_simpleHintsCollapse(HINT_BREAKABLE, 5), 0);
    EXPECT_EQ(BG_simpleHintsCollapse(HINT_BREAKABLE_DYNAMITE, 0), 3);
    EXPECT_EQ(BG_simpleHintsCollapse(HINT_BUILD, 40), 1);
    EXPECT_EQ(BG_simpleHintsCollapse(HINT_LADDER, 0), 0);
    EXPECT_EQ(BG_simpleHintsExpand(0, 0), HINT_DISARM);
    EXPECT_EQ(BG_simpleHintsExpand(0, -1), 0);
    // Breakable and build share number 1, so expanding needs the second argument: -1 gives the
    // breakable, 1 the build hint.
    EXPECT_EQ(BG_simpleHintsExpand(1, -1), HINT_BREAKABLE);
    EXPECT_EQ(BG_simpleHintsExpand(1, 1), HINT_BUILD);
    EXPECT_EQ(BG_simpleHintsExpand(3, -1), HINT_BREAKABLE_DYNAMITE);
    EXPECT_EQ(BG_simpleHintsExpand(9, 0), 0);

    EXPECT_EQ(BG_simpleWeaponState(WEAPON_RAISING), 1);
    // Unlike plain raising, raising to reload counts as 0, while dropping to reload counts as 1.
    EXPECT_EQ(BG_simpleWeaponState(WEAPON_RAISING_TORELOAD), 0);
    EXPECT_EQ(BG_simpleWeaponState(WEAPON_DROPPING_TORELOAD), 1);
    EXPECT_EQ(BG_simpleWeaponState(WEAPON_FIRINGALT), 2);
    EXPECT_EQ(BG_simpleWeaponState(WEAPON_RELOADING), 3);
    EXPECT_EQ(BG_simpleWeaponState(WEAPON_VKR_CYCLE), 0);
}

TEST_F(SharedMisc, MarkDirection)
{
    vec3_t dir = {-1, 0, 0}, normal = {0, 0, 1}, out;
    BG_GetMarkDir(dir, normal, out); // both x and y below 0.001: unchanged
    EXPECT_EQ(out[0], -1.0f);

    // This direction runs into the surface; the result must lie on the side of the normal, at a
    // cosine of at least 0.7, with unit length.
    vec3_t down = {1, 0, -1};
    BG_GetMarkDir(down, normal, out);
    EXPECT_GE(DotProduct(out, normal), 0.7f);
    EXPECT_NEAR(VectorLength(out), 1.0f, 1e-6f);

    // a direction along the normal never meets the threshold: ten corrections
    g_developer.integer = 1;
    // The 0.01 in x and y is above the 0.001 limit, so the correction loop is entered.
    vec3_t along = {0.01f, 0.01f, 1}, wall = {0, 0, 1};
    BG_GetMarkDir(along, wall, out);
    // Reset before the ASSERT, which would leave the test early and keep the flag set for later
    // tests.
    g_developer.integer = 0;
    ASSERT_FALSE(recorder::prints().empty());
    EXPECT_EQ(recorder::prints().back(), "BG_GetMarkDir loops: 10\n");
}

TEST_F(SharedMisc, MatricesBarrelsAndBoxes)
{
    vec3_t angles = {0, 90, 0}, m[3], t[3];
    BG_CreateRotationMatrix(angles, m);
    BG_TransposeMatrix(m, t);
    EXPECT_EQ(t[0][1], m[1][0]);
    vec3_t p = {1, 0, 0};
    BG_RotatePoint(p, m);
    // facing +y, the point lies ahead by 0 and to the left by -1
    EXPECT_NEAR(p[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p[1], -1.0f, 1e-6f);

    // With unit axes the offsets can be read off directly: barrel 0 moves 64 forward, 20 right and
    // 40 up.
    vec3_t f = {1, 0, 0}, r = {0, 1, 0}, u = {0, 0, 1};
    vec3_t o0 = {0, 0, 0}, o3 = {0, 0, 0}, o9 = {0, 0, 0};
    BG_AdjustAAGunMuzzleForBarrel(o0, f, r, u, 0);
    BG_AdjustAAGunMuzzleForBarrel(o3, f, r, u, 3);
    BG_AdjustAAGunMuzzleForBarrel(o9, f, r, u, 9);
    EXPECT_EQ(o0[0], 64.0f);
    EXPECT_EQ(o0[1], 20.0f);
    EXPECT_EQ(o0[2], 40.0f);
    EXPECT_EQ(o3[1], -20.0f);
    EXPECT_EQ(o3[2], 20.0f);
    // Barrel number 9 has no offset and leaves the point where it was.
    EXPECT_EQ(o9[0], 0.0f);

    vec3_t a0 = {0, 0, 0}, a1 = {1, 1, 1}, b0 = {1, 0, 0}, b1 = {2, 1, 1}, c0 = {1.5f, 0, 0};
    EXPECT_TRUE(BG_BBoxCollision(a0, a1, b0, b1)); // touching boxes overlap
    // The second box now starts at 1.5, half a unit past the end of the first.
    EXPECT_FALSE(BG_BBoxCollision(a0, a1, c0, b1));
}
} // namespace
