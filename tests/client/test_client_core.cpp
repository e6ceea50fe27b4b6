// The client core's own services with a host made by the test: the classic renderer's
// polygon budget, file names built from the server's map name, and client lookup.
#include <gtest/gtest.h>

#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cg_local.h"
#include "cg_hud.h"
#include "cg_overlays.h"
#include "cg_players.h"
#include "bg_weapondefs.h"

// Runs the client module inside the test process with fakeSyscall as its host, then checks what
// reaches the host and what stays in the module's globals. dllEntry hands that function over at
// the start of each test. A test then sets fields of cg, cgs and other globals by hand, calls a
// module function or a vmMain command, and compares the results. CoreTest clears the main globals,
// FovTest adds a view and its settings, and ViewTest adds a standing player, so each derived SetUp
// must call its parent first.
extern "C" void dllEntry(intptr_t (*syscallptr)(intptr_t num, ...));
extern "C" intptr_t vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t arg2, intptr_t arg3,
                           intptr_t arg4, intptr_t arg5, intptr_t arg6, intptr_t arg7,
                           intptr_t arg8, intptr_t arg9, intptr_t arg10, intptr_t arg11);

namespace
{

// The version is what the host answers; the other fields record what the module sent. It is a
// member of the fixture, so every test starts with empty records.
struct FakeHost
{
    std::string version = "ND 2.60";
    int polyCalls = 0;
    std::vector<std::string> prints;
    std::vector<std::string> errors;
};
// The syscall is a plain function with no context argument, so it finds the current test's record
// through this pointer. It is valid only while that test's fixture exists.
FakeHost* g_fake = nullptr;

// The three arguments are read as integers and cast back per command. Commands without a case
// answer 0 and write nothing to the caller's memory.
intptr_t fakeSyscall(intptr_t num, ...)
{
    va_list ap;
    va_start(ap, num);
    intptr_t a0 = va_arg(ap, intptr_t);
    intptr_t a1 = va_arg(ap, intptr_t);
    intptr_t a2 = va_arg(ap, intptr_t);
    va_end(ap);
    switch (num)
    {
    // Only "version" has a value. Any other variable reads as an empty string, so the caller's
    // buffer is terminated either way.
    case CG_CVAR_VARIABLESTRINGBUFFER:
        if (!std::strcmp((const char*)a0, "version"))
            K_strncpyz((char*)a1, g_fake->version.c_str(), (int)a2);
        else
            ((char*)a1)[0] = 0;
        return 0;
    // Counts calls, not polygons: a batch of ten polygons that gets through adds 1.
    case CG_R_ADDPOLYTOSCENE:
    case CG_R_ADDPOLYSTOSCENE:
    case CG_R_DRAW2DPOLYS:
        g_fake->polyCalls++;
        return 0;
    case CG_PRINT:
        g_fake->prints.push_back((const char*)a0);
        return 0;
    case CG_ERROR: // this host's error call returns
        g_fake->errors.push_back((const char*)a0);
        return 0;
    // Translation hands the text back unchanged, so tests can compare messages with the
    // untranslated wording.
    case CG_TRANSLATE_STRING:
        std::strcpy((char*)a1, (const char*)a0);
        return 0;
    // A fixed clock makes generated file names predictable. Years count from 1900 and months from
    // 0, so 126 and 11 give 2026-12, and the whole reads 2026-12-14 14:05:09.
    case CG_REAL_TIME:
    {
        ktime_t* t = (ktime_t*)a0;
        std::memset(t, 0, sizeof(*t));
        t->tm_year = 126;
        t->tm_mon = 11;
        t->tm_mday = 14;
        t->tm_hour = 14;
        t->tm_min = 5;
        t->tm_sec = 9;
        return 0;
    }
    default:
        return 0;
    }
}

class CoreTest : public ::testing::Test
{
  protected:
    // The module's globals outlive a test, so they are cleared here. g_fake is set before dllEntry
    // so that a host call made from then on finds its record. cg_entities, cgMv and weaponDef are
    // not cleared; tests that depend on their initial content do it themselves.
    void SetUp() override
    {
        g_fake = &fake;
        dllEntry(fakeSyscall);
        std::memset(&vkrPolyBudget, 0, sizeof(vkrPolyBudget));
        std::memset(&cgs, 0, sizeof(cgs));
        std::memset(&cg, 0, sizeof(cg));
    }
    // Places the text as configuration string 0 at offset 1. Offset 0 holds the zero byte left by
    // SetUp, which is what an unset index reads. A second call overwrites the first text.
    void setServerInfo(const std::string& info)
    {
        cgs.gameState.stringOffsets[0] = 1;
        K_strncpyz(cgs.gameState.stringData + 1, info.c_str(), MAX_GAMESTATE_CHARS - 1);
    }
    // configuration strings laid one after the other into the game state
    void setConfigStrings(const std::vector<std::pair<int, std::string>>& strings)
    {
        // Starts at 1 because offset 0 stands for the empty string. Each text then takes its
        // length plus one byte for the terminator, and all of them together must fit in
        // MAX_GAMESTATE_CHARS.
        int offset = 1;
        for (const auto& cs : strings)
        {
            cgs.gameState.stringOffsets[cs.first] = offset;
            K_strncpyz(cgs.gameState.stringData + offset, cs.second.c_str(),
                       MAX_GAMESTATE_CHARS - offset);
            offset += (int)cs.second.size() + 1;
        }
    }
    FakeHost fake;
    // fakeSyscall never reads the vertices, so their content does not matter to the tests that
    // count calls.
    polyVert_t verts[8] = {};
};

TEST_F(CoreTest, ClassicRendererTakes3584PolygonsPerFrame)
{
    // two-vertex polygons: 3584 of them use the 7168 vertices exactly
    VKR_RendererBeginFrame(1000);
    for (int i = 0; i < 3584; i++)
        trap_R_AddPolyToScene(1, 2, verts);
    EXPECT_EQ(fake.polyCalls, 3584);
    trap_R_AddPolyToScene(1, 2, verts);
    EXPECT_EQ(fake.polyCalls, 3584); // the next one is refused
    VKR_RendererBeginFrame(1000);    // the same frame time keeps the counts
    trap_R_AddPolyToScene(1, 2, verts);
    EXPECT_EQ(fake.polyCalls, 3584);
    // A new frame time clears both counts, so the host gets one more call.
    VKR_RendererBeginFrame(1016);
    trap_R_AddPolyToScene(1, 2, verts);
    EXPECT_EQ(fake.polyCalls, 3585);
}

TEST_F(CoreTest, ClassicRendererRunsOutOfVerticesBeforePolygonsWithTriangles)
{
    VKR_RendererBeginFrame(1000);
    for (int i = 0; i < 3584; i++)
        trap_R_AddPolyToScene(1, 3, verts);
    // 2389 triangles use 7167 vertices, and the next would need 7170. The 1195 refused calls must
    // leave the vertex count alone, or the single vertex that is left could not be used below.
    EXPECT_EQ(fake.polyCalls, 7168 / 3);
    EXPECT_EQ(vkrPolyBudget.vertices, 7168 / 3 * 3);
    trap_R_AddPolyToScene(1, 1, verts); // one vertex still fits
    EXPECT_EQ(fake.polyCalls, 7168 / 3 + 1);
}

TEST_F(CoreTest, PolygonBatchesAreCheckedAgainstTheVerticesLeft)
{
    // The batch is 10 polygons of 4 vertices, 40 in all. 7130 + 40 = 7170 is over 7168, so the
    // whole batch is refused and nothing is counted; 7120 + 40 = 7160 fits.
    struct Case
    {
        int verticesUsed;
        bool accepted;
        int verticesAfter;
    } cases[] = {{7130, false, 7130}, {7120, true, 7160}};
    for (const Case& c : cases)
    {
        VKR_RendererBeginFrame(2000);
        // Set after the frame has begun, because a new frame time would clear the counts again.
        vkrPolyBudget.vertices = c.verticesUsed;
        vkrPolyBudget.polygons = 0;
        int before = fake.polyCalls;
        trap_R_AddPolysToScene(1, 4, verts, 10);
        EXPECT_EQ(fake.polyCalls - before, c.accepted ? 1 : 0) << c.verticesUsed;
        EXPECT_EQ(vkrPolyBudget.vertices, c.verticesAfter) << c.verticesUsed;
    }
}

TEST_F(CoreTest, OnlyTheExactVersionPrefixMeansTheClassicRenderer)
{
    // The refused texts differ in letter case, in ending after the 2, in the number, in the
    // missing space, and in being empty.
    const char* versions[] = {"ND 2.60", "nd 2.60", "ND 2", "ND 3.0", "ND2.60", ""};
    const bool classic[] = {true, false, false, false, false, false};
    for (int i = 0; i < 6; i++)
    {
        // Each pass starts from a cleared budget, so the flag cannot be left over from the version
        // before.
        std::memset(&vkrPolyBudget, 0, sizeof(vkrPolyBudget));
        fake.version = versions[i];
        VKR_RendererBeginFrame(1);
        EXPECT_EQ(vkrPolyBudget.classic != 0, classic[i]) << versions[i];
    }
    // other renderers take everything, still not a null or empty polygon
    fake.polyCalls = 0;
    // The last version tried was not classic. Both counts are put at the classic limits to show
    // that they are not consulted: the triangle and the 2D polygon reach the host, the zero-vertex
    // and null ones do not.
    vkrPolyBudget.vertices = 7168;
    vkrPolyBudget.polygons = 3584;
    trap_R_AddPolyToScene(1, 3, verts);
    trap_R_AddPolyToScene(1, 0, verts);
    trap_R_AddPolyToScene(1, 3, nullptr);
    trap_R_Add2dPolys(verts, 4, 1);
    EXPECT_EQ(fake.polyCalls, 2);
}

TEST_F(CoreTest, TwoDimensionalPolygonsCountVerticesButNotPolygons)
{
    VKR_RendererBeginFrame(5);
    // 7164 + 4 = 7168 still fits exactly, and after that even one vertex is too many.
    vkrPolyBudget.vertices = 7164;
    trap_R_Add2dPolys(verts, 4, 1);
    EXPECT_EQ(fake.polyCalls, 1);
    EXPECT_EQ(vkrPolyBudget.polygons, 0);
    trap_R_Add2dPolys(verts, 1, 1);
    EXPECT_EQ(fake.polyCalls, 1);
}

TEST_F(CoreTest, GeneratedFileNameKeepsOnlySafeCharactersOfTheMapName)
{
    struct Case
    {
        // Letters, digits and underscores stay in the name; the semicolon, newline, spaces,
        // quotes, dots and slash are dropped. When nothing is left, as with ";;", the name becomes
        // "unknown".
        const char* map;
        const char* expected;
    } cases[] = {
        {"kv_depot", "2026-12-14-140509-kv_depot"},
        {"x;quit\nrcon \"a\" ../b", "2026-12-14-140509-xquitrconab"},
        {";;", "2026-12-14-140509-unknown"},
    };
    for (const Case& c : cases)
    {
        setServerInfo(std::string("\\mapname\\") + c.map);
        EXPECT_STREQ(CG_generateFilename(), c.expected) << c.map;
    }
    // Clients in multiview add the "-MVD" ending.
    cg.mvTotalClients = 2;
    setServerInfo("\\mapname\\kv_depot");
    EXPECT_STREQ(CG_generateFilename(), "2026-12-14-140509-kv_depot-MVD");
}

TEST_F(CoreTest, ClientLookupByNumberOrCleanNameAndEmptyTextIsNumberZero)
{
    cgs.maxclients = 8;
    cgs.clientinfo[0].infoValid = ktrue;
    K_strncpyz(cgs.clientinfo[0].name, "Zero", sizeof(cgs.clientinfo[0].name));
    cgs.clientinfo[3].infoValid = ktrue;
    K_strncpyz(cgs.clientinfo[3].name, "^1Big^7Boss", sizeof(cgs.clientinfo[3].name));
    // A number that belongs to a valid client wins. Otherwise names are compared without regard to
    // case and with the ^ colour codes removed on both sides, so "^3BIG^2boss" finds
    // "^1Big^7Boss".
    EXPECT_EQ(CG_findClientNum("3"), 3);
    EXPECT_EQ(CG_findClientNum("bigboss"), 3);
    EXPECT_EQ(CG_findClientNum("^3BIG^2boss"), 3);
    EXPECT_EQ(CG_findClientNum(""), 0);
    // a number of no valid client is tried as a name
    K_strncpyz(cgs.clientinfo[0].name, "5", sizeof(cgs.clientinfo[0].name));
    // Client 5 is not valid, so "5" is looked up as a name and finds client 0. "6" matches neither
    // way, which gives -1 and a printed message.
    EXPECT_EQ(CG_findClientNum("5"), 0);
    EXPECT_EQ(CG_findClientNum("6"), -1);
    ASSERT_FALSE(fake.prints.empty());
    EXPECT_NE(fake.prints.back().find("is not on the server"), std::string::npos);
    // Empty text stands for number 0, so the answer depends on client 0 being valid.
    cgs.clientinfo[0].infoValid = kfalse;
    EXPECT_EQ(CG_findClientNum(""), -1);
}

TEST_F(CoreTest, ConfigStringReadsTheGameStateAndBadIndexesAreFatal)
{
    setServerInfo("\\mapname\\kv_depot");
    EXPECT_STREQ(CG_ConfigString(0), "\\mapname\\kv_depot");
    // Index 5 was never set, so its offset is 0 and it reads the empty string there.
    EXPECT_STREQ(CG_ConfigString(5), "");
    char small[8];
    // The return value is the length of the text as copied, 7 characters plus the terminator in 8
    // bytes, not the length of the source.
    EXPECT_EQ(CG_ConfigStringCopy(0, small, sizeof(small)), 7);
    EXPECT_STREQ(small, "\\mapnam");
    // The call runs in a child process, so its end does not stop the test run. The empty pattern
    // accepts whatever the child writes to its error output.
    EXPECT_DEATH(CG_ConfigString(1024), "");
}

TEST_F(CoreTest, LightStylesTakeTheAttenuationWithinTheLetters)
{
    std::memset(cg_entities, 0, sizeof(cg_entities));
    cg.time = 7000;
    // The fields are entity, style, frame, sound and attenuation. The attenuation is added to each
    // letter and the result held between a and z: "abz" with 2 gives "cdz", "aaz" with -5 gives
    // "aau".
    setConfigStrings({{806, "12 abz 3 0 2"},
                      {807, "13 aaz 0 0 -5"},
                      {808, "14 abcd 0 5 0"},
                      {809, "5000 abc 1 0 0"}, // no such entity: skipped
                      {810, "15 z 1 0 0"},
                      {811, "17 abz 0 0 2147483647"}, // the sum past the int range: all "z"
                      {812, "18 abz 0 0 -2147483648"},
                      {814, "16 z 1 0 0"}}); // after the empty 813: not read
    CG_SetupDlightstyles();
    EXPECT_TRUE(cg.lightstylesInited);
    const struct
    {
        int entity;
        const char* style;
        // The old frame is the one before the frame, 3 giving 2. At frame 0 it is the length of
        // the style, so "abcd" gives 4.
        int frame, oldframe, sound, atten;
    } cases[] = {{12, "cdz", 3, 2, 0, 2},
                 {13, "aau", 0, 3, 0, -5},
                 {14, "abcd", 0, 4, 5, 0},
                 {15, "z", 1, 0, 0, 0},
                 {17, "zzz", 0, 3, 0, 2147483647},
                 {18, "aaa", 0, 3, 0, -2147483647 - 1},
                 {16, "", 0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        const centity_t& cent = cg_entities[c.entity];
        EXPECT_STREQ(cent.dl_stylestring, c.style) << c.entity;
        EXPECT_EQ(cent.dl_frame, c.frame) << c.entity;
        EXPECT_EQ(cent.dl_oldframe, c.oldframe) << c.entity;
        EXPECT_EQ(cent.dl_sound, c.sound) << c.entity;
        EXPECT_EQ(cent.dl_atten, c.atten) << c.entity;
    }
    EXPECT_EQ(cg_entities[12].dl_time, 7000);
}

TEST_F(CoreTest, AnotherFollowedClientTeleportsAndDropsTheVoiceSprites)
{
    snapshot_t snap = {};
    snap.ps.clientNum = 3;
    snap.ps.stats[STAT_HEALTH] = 100;
    // Points at a local of this test. The pointer is stale once the test ends, and the next SetUp
    // clears it before module code runs again.
    cg.snap = &snap;
    cg.clientNum = 0;
    cg.time = 5000;
    cg.predictedPlayerEntity.voiceChatSpriteTime = 9000;
    cg_entities[3].voiceChatSpriteTime = 9000;
    cg_entities[2].voiceChatSpriteTime = 9000;
    playerState_t ps = snap.ps, ops = snap.ps;
    ops.clientNum = 2;
    CG_TransitionPlayerState(&ps, &ops);
    EXPECT_TRUE(cg.thisFrameTeleport);
    EXPECT_EQ(cg.predictedPlayerEntity.voiceChatSpriteTime, 0);
    EXPECT_EQ(cg_entities[3].voiceChatSpriteTime, 0);
    // Only the predicted entity and the newly followed client lose their sprite; the client
    // followed before keeps its own.
    EXPECT_EQ(cg_entities[2].voiceChatSpriteTime, 9000);
    EXPECT_EQ(ops.clientNum, 3); // the old state became the new one
}

// the weapon's duck dip starts on crouching, not on getting on a ladder
TEST_F(CoreTest, CrouchingStartsTheWeaponDuckTimerAndALadderDoesNot)
{
    snapshot_t snap = {};
    snap.ps.stats[STAT_HEALTH] = 100;
    cg.snap = &snap;
    cg.time = 5000;
    const struct
    {
        // Crouching at 5000 sets the timer to 5000 + 50. The ladder must leave the -777 that was
        // there, a value chosen so that any write would show.
        int flags;
        int duckTime;
    } cases[] = {{PMF_CROUCHED, 5050}, {PMF_ON_LADDER, -777}};
    for (const auto& c : cases)
    {
        cg.vkrWeaponDuckTime = -777;
        // Both states are copied afresh for each case, so the flag is the only difference between
        // old and new.
        playerState_t ps = snap.ps, ops = snap.ps;
        ps.pm_flags = c.flags;
        CG_TransitionPlayerState(&ps, &ops);
        EXPECT_EQ(cg.vkrWeaponDuckTime, c.duckTime) << c.flags;
    }
}

// the stance timers run on the level clock, which wraps past INT_MAX to INT_MIN
TEST_F(CoreTest, StanceTimersStartedAtTheClocksEndWrap)
{
    snapshot_t snap = {};
    snap.ps.stats[STAT_HEALTH] = 100;
    cg.snap = &snap;
    playerState_t standing = snap.ps, crouched = snap.ps;
    crouched.pm_flags = PMF_CROUCHED;
    cg.time = INT_MAX - 10;
    CG_TransitionPlayerState(&crouched, &standing);
    EXPECT_EQ(cg.vkrWeaponDuckTime, INT_MIN + 39) << "INT_MAX - 10 + 50";
    // standing up 61 ms past the dip's end: (-61 + 200) - (INT_MIN + 100)
    cg.time = INT_MIN + 100;
    CG_TransitionPlayerState(&standing, &crouched);
    EXPECT_EQ(cg.vkrWeaponDuckTime, INT_MIN + 39);
    // getting up from prone keeps the negated time: -INT_MIN is INT_MIN again
    playerState_t prone = snap.ps;
    // This bit marks the prone stance in eFlags. Clearing it between the old and the new state is
    // what counts as getting up.
    prone.eFlags = 0x80000;
    cg.time = INT_MIN;
    CG_TransitionPlayerState(&standing, &prone);
    EXPECT_EQ(cg.vkrProneTime, INT_MIN);
}

intptr_t callModule(int command)
{
    return vmMain(command, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// an unknown command is fatal; should the host's error call return, the answer is -1
TEST_F(CoreTest, UnknownCommandRaisesTheErrorAndAnswersMinusOne)
{
    EXPECT_EQ(callModule(13), -1);
    // The whole list is compared, so a second error would fail the test too.
    EXPECT_EQ(fake.errors, std::vector<std::string>{"vmMain: unknown command 13"});
}

TEST_F(CoreTest, PlayerStateBetweenSnapshotsFarApartInterpolatesWithoutOverflow)
{
    snapshot_t* prev = &cg.activeSnapshots[0];
    snapshot_t* next = &cg.activeSnapshots[1];
    cg.snap = prev;
    cg.nextSnap = next;
    struct Case
    {
        int prevTime, nextTime, time;
        int prevCycle, nextCycle, cycle;
        float x;
    } cases[] = {
        {1000, 1100, 1050, 10, 20, 15, 50},
        {1000, 1100, 1025, 250, 2, 252, 25}, // the cycle wrapped: 250 to 258, a quarter on
        // times and cycles at the ends of the int range: half way is half way
        {INT_MIN, INT_MAX, 0, INT_MIN, INT_MAX, 0, 50},
        // past the next snapshot the cycle is held to the int range
        {0, 10, 2000000000, 0, INT_MAX, INT_MAX, 2e10f},
    };
    for (const Case& c : cases)
    {
        std::memset(prev, 0, sizeof(*prev));
        std::memset(next, 0, sizeof(*next));
        prev->serverTime = c.prevTime;
        next->serverTime = c.nextTime;
        prev->ps.bobCycle = c.prevCycle;
        next->ps.bobCycle = c.nextCycle;
        next->ps.origin[0] = 100;
        cg.time = c.time;
        CG_InterpolatePlayerState(kfalse);
        EXPECT_EQ(cg.predictedPlayerState.bobCycle, c.cycle) << c.prevTime;
        // The tolerance grows with the value: neighbouring floats near 2e10 lie 2048 apart, so a
        // small fixed tolerance could not be met there.
        EXPECT_NEAR(cg.predictedPlayerState.origin[0], c.x, std::fabs(c.x) * 1e-6f) << c.prevTime;
    }
}

TEST_F(CoreTest, CrosshairPlayerLastsOneSecond)
{
    cg.crosshairClientNum = 5;
    cg.crosshairClientTime = 20000;
    const struct
    {
        int time;
        intptr_t answer;
    } cases[] = {{20000, 5}, {21000, 5}, {21001, -1}};
    for (const auto& c : cases)
    {
        cg.time = c.time;
        EXPECT_EQ(callModule(CG_CROSSHAIR_PLAYER), c.answer) << c.time;
    }
}

TEST_F(CoreTest, LastAttackerIsTheSnapshotsOrTheActiveWindowsClient)
{
    snapshot_t snap = {};
    snap.ps.persistant[5] = 9;
    cg.snap = &snap;
    EXPECT_EQ(callModule(CG_LAST_ATTACKER), -1); // nobody has hit us yet
    // An attacker time of 0 means that there has been no attacker, so the 9 in the player state
    // was ignored until now.
    cg.attackerTime = 4000;
    EXPECT_EQ(callModule(CG_LAST_ATTACKER), 9);

    // multiview: the client shown in the active window, also after it changes
    std::memset(&cgMv, 0, sizeof(cgMv));
    // The window system must be set up before the views are created. The first view made, client
    // 7, becomes the active one.
    CG_windowInit();
    ASSERT_NE(CG_mvCreate(7), nullptr);
    ASSERT_NE(CG_mvCreate(12), nullptr);
    cg.mvTotalClients = 2;
    EXPECT_EQ(callModule(CG_LAST_ATTACKER), 7);
    // What is active is a window, not a client. After the swap below the same window shows 7, and
    // the answer changes with it.
    cgMv.mvCurrentActive = CG_mvClientLocate(12);
    EXPECT_EQ(callModule(CG_LAST_ATTACKER), 12);
    CG_mvSwapViews_f(); // the main view now shows 12, the small window 7
    EXPECT_EQ(callModule(CG_LAST_ATTACKER), 7);
    cgMv.mvCurrentActive = cgMv.mvCurrentMainview;
    EXPECT_EQ(callModule(CG_LAST_ATTACKER), 12);
}

TEST_F(CoreTest, VectorsPrintWithSixDecimalsInEightRotatingBuffers)
{
    const vec3_t v = {1.9f, -1.9f, 0};
    EXPECT_STREQ(vtosf(v), "(1.900000 -1.900000 0.000000)");
    const char* texts[9];
    for (int i = 0; i < 9; i++)
    {
        const vec3_t w = {(float)i, 0.5f, -0.25f};
        texts[i] = vtosf(w);
    }
    // eight results stay valid at once; the ninth call takes the first buffer again
    for (int i = 1; i < 8; i++)
    {
        std::string expected = std::to_string(i) + ".000000 0.500000 -0.250000)";
        EXPECT_EQ(std::string(texts[i]), "(" + expected) << i;
    }
    // This compares the pointers, while the next line compares the text: the ninth call wrote over
    // what the first returned.
    EXPECT_EQ(texts[8], texts[0]);
    EXPECT_STREQ(texts[0], "(8.000000 0.500000 -0.250000)");
    // the largest floats do not fit in 64 characters: the text is cut, nothing written past it
    const vec3_t huge = {-3.4e38f, 3.4e38f, 3.4e38f};
    const char* cut = vtosf(huge);
    EXPECT_EQ(std::strlen(cut), 63u);
    // Each number would take 46 characters or more, so 63 run out within the second. The digits
    // start with 3399 because the nearest float to 3.4e38 lies slightly below it.
    EXPECT_EQ(std::string(cut, 6), "(-3399");
}

TEST_F(CoreTest, FreeLookSlotsTurnTheViewButNotTheWeaponView)
{
    // Being static, it keeps its content if the test is run again, so it is cleared by hand.
    static snapshot_t snap;
    std::memset(&snap, 0, sizeof(snap));
    cg.snap = &snap;
    // SetUp left this null, and the view code writes its results through it.
    cg.refdef_current = &cg.refdef;
    playerState_t* ps = &cg.predictedPlayerState;
    struct Case
    {
        // A slot holds hundredths of a degree around 8000: 9000 is (9000 - 8000) x 0.01 = 10, 7000
        // is -10 and 15500 is 75. A slot of 0 counts as empty.
        int pitchSlot, yawSlot;
        float pitch, yaw; // degrees added to the view
    } cases[] = {
        {9000, 7000, 10, -10},
        {8000, 15500, 0, 75},
        {0, 9000, 0, 0}, // one slot empty: no free look
        // a server may send anything: the difference is taken without overflow
        {INT_MIN, INT_MAX, (float)((long long)INT_MIN - 8000) * 0.01f,
         (float)((long long)INT_MAX - 8000) * 0.01f},
        {INT_MAX, INT_MIN, (float)((long long)INT_MAX - 8000) * 0.01f,
         (float)((long long)INT_MIN - 8000) * 0.01f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pitchSlot << " " << c.yawSlot);
        std::memset(ps, 0, sizeof(*ps));
        ps->pm_type = PM_NORMAL;
        ps->stats[STAT_HEALTH] = 100;
        VectorSet(ps->viewangles, 10, 20, 0);
        ps->holdable[14] = c.pitchSlot;
        ps->holdable[15] = c.yawSlot;
        CG_CalcViewValues();
        ASSERT_TRUE(cg.vkrWeaponViewValid);
        // The weapon's view is the base here, so the check measures only what free look added and
        // not the other parts of the view.
        EXPECT_FLOAT_EQ(cg.refdefViewAngles[PITCH], cg.vkrWeaponViewAngles[PITCH] + c.pitch);
        EXPECT_FLOAT_EQ(cg.refdefViewAngles[YAW], cg.vkrWeaponViewAngles[YAW] + c.yaw);
        // Even with angles of some 21 million degrees the axes must come out as finite numbers.
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_TRUE(std::isfinite(cg.refdef.viewaxis[i][j]));
    }
}

// the view's field of view, zoom and frustum, computed on a snapshot of the test's making
class FovTest : public CoreTest
{
  protected:
    void SetUp() override
    {
        // Must come first, as it clears cg. The settings are globals it does not touch, so those
        // the field of view depends on are given here.
        CoreTest::SetUp();
        snap.ps.stats[STAT_HEALTH] = 100;
        cg.snap = &snap;
        cg.predictedPlayerState = snap.ps;
        cg.refdef_current = &cg.refdef;
        cg.refdef.width = 640;
        cg.refdef.height = 480;
        developer.integer = 0;
        cg_fov.value = 120;
        cg_aspectFovMode.integer = 0; // no aspect correction: the fields of view as computed
        cg_portalScopes.integer = 0;
        std::memset(&weaponDef[5], 0, sizeof(weaponDef[5]));
    }
    // Puts back globals that would otherwise carry over into later tests, since CoreTest::SetUp
    // does not reset them.
    void TearDown() override
    {
        std::memset(&weaponDef[5], 0, sizeof(weaponDef[5]));
        cg_aspectFovMode.integer = 1;
        developer.integer = 0;
    }
    // CG_CalcFov also handles the aim retry and the takeover of the server's aim, so some tests
    // call this for those effects and ignore the result.
    float fovAt(int time)
    {
        cg.time = time;
        CG_CalcFov();
        return cg.refdef.fov_x;
    }
    snapshot_t snap = {};
};

TEST_F(FovTest, DeveloperAloneLetsTheFovSettingThrough)
{
    // The setting asks for 120 but the view stays at 90 until developer is on.
    EXPECT_FLOAT_EQ(fovAt(5000), 90);
    developer.integer = 1;
    EXPECT_FLOAT_EQ(fovAt(5000), 120);
}

TEST_F(FovTest, ZoomValueIsHeldWithinOneAnd160)
{
    struct Case
    {
        float zoomval, fov;
    } cases[] = {{0.5f, 1}, {200, 160}, {40, 40}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zoomval);
        cg.vkrAimRequested = cg.vkrAimActive = ktrue;
        // A fresh sync keeps the server's aim state from replacing the one set here; it is taken
        // over once the sync is old enough.
        cg.vkrAimSyncTime = 5000;
        cg.zoomTime = 0; // the transition ended long ago
        cg.zoomval = c.zoomval;
        EXPECT_FLOAT_EQ(fovAt(5000), c.fov);
        EXPECT_TRUE(cg.vkrAimComplete);
    }
}

TEST_F(FovTest, AimToggledDuringTheZoomInReversesFromWhereItIs)
{
    weaponDef[5].aimFov = 50;
    cg.predictedPlayerState.weapon = 5;
    // CG_ToggleAiming stamps the zoom with cg.time, so the clock must be set before the call.
    cg.time = 1000;
    CG_ToggleAiming();
    EXPECT_EQ(cg.zoomTime, 1000);
    EXPECT_FLOAT_EQ(fovAt(1050), 80); // a quarter of the way from 90 to 50
    CG_ToggleAiming();
    EXPECT_EQ(cg.zoomTime, 900); // the zoom-out starts 150 ms along
    // At 150 of 200 ms the zoom-out already stands at 87.5, further than the 80 that a straight
    // line from 50 to 90 would give. At 1100 the 200 ms are over.
    EXPECT_FLOAT_EQ(fovAt(1050), 87.5f);
    EXPECT_FLOAT_EQ(fovAt(1100), 90);
}

// 100 ms into the zoom-in the clock wraps; the zoom-out starts 100 ms along, so its start
// lies 100 ms before the toggle: INT_MIN + 50 + 100 - 200 wraps to INT_MAX - 49
TEST_F(FovTest, AimToggledAcrossTheClocksWrapReversesFromWhereItIs)
{
    weaponDef[5].aimFov = 50;
    cg.predictedPlayerState.weapon = 5;
    cg.time = INT_MAX - 49;
    CG_ToggleAiming();
    EXPECT_EQ(cg.zoomTime, INT_MAX - 49);
    cg.time = INT_MIN + 50;
    CG_ToggleAiming();
    EXPECT_EQ(cg.zoomTime, INT_MAX - 49);
    // an aim retry armed 1000 ms before the end waits 1300 ms: INT_MIN + 300
    cg.vkrAimRequested = ktrue;
    cg.vkrAimActive = ktrue;
    cg.vkrAimRetryTime = INT_MAX - 1999;
    // The retry has been due for 1000 ms by now. The new one counts from the current time, not
    // from the old due time.
    fovAt(INT_MAX - 999);
    EXPECT_EQ(cg.vkrAimRetryTime, INT_MIN + 300);
}

// 801 ms after the last sync, across the clock's wrap, the server's aim is taken over
TEST_F(FovTest, TheServersAimIsTakenOverAcrossTheClocksWrap)
{
    cg.vkrAimRequested = cg.vkrAimActive = kfalse;
    // Zero means that no retry is pending, so the change of aim below can come only from the
    // server's state.
    cg.vkrAimRetryTime = 0;
    cg.predictedPlayerState.stats[8] = 4;
    cg.vkrAimSyncTime = INT_MAX - 400;
    fovAt(INT_MIN + 400);
    EXPECT_TRUE(cg.vkrAimRequested);
    EXPECT_TRUE(cg.vkrAimActive);
}

TEST_F(FovTest, AimRetryReArmsOnlyWhenAimingWasActive)
{
    // The retry falls due exactly at 2000 and flips the aim. Active aim is dropped and tried again
    // 1300 ms later, at 3300; inactive aim is taken up and the retry is cleared.
    struct Case
    {
        kboolean active;
        int retryTime;
    } cases[] = {{ktrue, 2300 + 1000}, {kfalse, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.active);
        cg.vkrAimRequested = ktrue;
        cg.vkrAimActive = c.active;
        cg.vkrAimRetryTime = 2000;
        fovAt(2000);
        EXPECT_EQ(cg.vkrAimRetryTime, c.retryTime);
        EXPECT_EQ(cg.vkrAimActive, !c.active);
        EXPECT_EQ(cg.zoomTime, 2000);
    }
}

TEST_F(FovTest, BinocularsStepWithinTheScopedRifleLimits)
{
    // With a step of 20 both limits show: 70 - 20 = 50 is held at 60, then 60 + 20 + 20 = 100 is
    // held at 90.
    cg_zoomStepSniper.value = 20;
    cg.zoomedBinoc = ktrue;
    cg.zoomval = 70;
    CG_ZoomIn_f();
    EXPECT_FLOAT_EQ(cg.zoomval, 60);
    CG_ZoomOut_f();
    CG_ZoomOut_f();
    EXPECT_FLOAT_EQ(cg.zoomval, 90);
    cg.zoomedBinoc = kfalse; // no scope, no binoculars: no step
    CG_ZoomIn_f();
    EXPECT_FLOAT_EQ(cg.zoomval, 90);
}

TEST_F(FovTest, PointOnAFrustumPlaneIsNotCulled)
{
    cg.refdef.fov_x = cg.refdef.fov_y = 90;
    VectorSet(cg.refdef.vieworg, 10, 20, 30);
    // SetUp cleared the matrix, so setting the diagonal is enough for a view along +x.
    for (int i = 0; i < 3; i++)
        cg.refdef.viewaxis[i][i] = 1;
    CG_SetupFrustum();
    // The first point is the eye itself, at distance 0 from every side plane. The last lies one
    // unit behind it, about 0.71 outside the 45-degree planes, so a radius of 1.5 reaches in and
    // 0.5 does not.
    vec3_t on = {10, 20, 30}, ahead = {110, 20, 30}, behind = {9, 20, 30};
    EXPECT_FALSE(CG_CullPoint(on));
    EXPECT_FALSE(CG_CullPoint(ahead));
    EXPECT_TRUE(CG_CullPoint(behind));
    EXPECT_FALSE(CG_CullPointAndRadius(behind, 1.5f));
    EXPECT_TRUE(CG_CullPointAndRadius(behind, 0.5f));
}

// the view's kicks, death tilt and crouch on a snapshot of the test's making
class ViewTest : public FovTest
{
  protected:
    void SetUp() override
    {
        FovTest::SetUp();
        // Set after the parent's SetUp, which clears cg. It is late enough that effects stamped 0
        // have run out.
        cg.time = 10000;
        cg.landTime = cg.stepTime = cg.duckTime = 0; // long over
        cg.predictedPlayerState.stats[STAT_HEALTH] = 100;
        cg.predictedPlayerState.viewheight = 40;
        cg.predictedPlayerState.viewlocked_entNum = -1;
    }
};

TEST_F(ViewTest, KickStopsAtZeroWhenItWouldCrossAndIsHeldAtTenDegrees)
{
    struct Case
    {
        float angle, speed, angleAfter, speedAfter;
    } cases[] = {
        // toward centre: -1000 - 48 over 20 ms, cut to 6%, would cross zero
        {0.1f, -1000, 0, 0},
        {-0.1f, 1000, 0, 0},
        // away from centre: 9.9 + (1000 - 48) x 0.02 passes 10
        {9.9f, 1000, 10, 0},
        {-9.9f, -1000, -10, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        // CG_KickAngles changes both vectors, so each case starts from zero and sets only the
        // pitch.
        VectorClear(cg.kickAngles);
        VectorClear(cg.kickAVel);
        cg.kickAngles[PITCH] = c.angle;
        cg.kickAVel[PITCH] = c.speed;
        cg.frametime = 20;
        CG_KickAngles();
        EXPECT_EQ(cg.kickAngles[PITCH], c.angleAfter);
        EXPECT_EQ(cg.kickAVel[PITCH], c.speedAfter);
        EXPECT_EQ(cg.kickAngles[YAW], 0);
    }
}

TEST_F(ViewTest, DeathTiltTakesTheDeadYawUnlessTheViewIsLockedSeven)
{
    struct Case
    {
        int viewlocked;
        float yaw;
    } cases[] = {{0, 90}, {7, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.viewlocked);
        // Health is 0 in both the snapshot and the predicted state, so both describe a dead
        // player.
        snap.ps.stats[STAT_HEALTH] = 0;
        cg.predictedPlayerState.stats[STAT_HEALTH] = 0;
        // The dead yaw is a 16-bit angle with 65536 to the full turn: 16384 x 360 / 65536 = 90
        // degrees.
        cg.predictedPlayerState.stats[STAT_DEAD_YAW] = 16384;
        cg.predictedPlayerState.viewlocked = c.viewlocked;
        CG_CalcViewValues();
        EXPECT_FLOAT_EQ(cg.refdefViewAngles[ROLL], 40);
        EXPECT_FLOAT_EQ(cg.refdefViewAngles[PITCH], -15);
        EXPECT_FLOAT_EQ(cg.refdefViewAngles[YAW], c.yaw);
    }
}

// 300 ms into a crouch of 10 units: 6 lower with the 750 ms transition, done with 250 ms
TEST_F(ViewTest, CrouchTakes750MsWhileProneOrSoonAfterLeavingIt)
{
    struct Case
    {
        // A positive time is when the player went prone; a negative one is the negated time of
        // getting up, the form CG_TransitionPlayerState stores.
        int eFlags, proneTime;
        float drop;
    } cases[] = {
        {0, -(10000 - 500), 6},  // left prone 500 ms ago
        {0, -(10000 - 1000), 0}, // left prone a second ago
        {CG_EF_PRONE, 9000, 6},
        {0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.proneTime);
        cg.predictedPlayerState.eFlags = c.eFlags;
        cg.vkrProneTime = c.proneTime;
        float z[2];
        // The view is computed twice with only the height change differing. The difference in z is
        // then the crouch offset alone: 10 x (750 - 300) / 750 = 6, or 0 once the transition is
        // over.
        for (int ducked = 0; ducked < 2; ducked++)
        {
            cg.duckChange = ducked ? 10.0f : 0.0f;
            cg.duckTime = cg.time - 300;
            CG_CalcViewValues();
            z[ducked] = cg.refdef.vieworg[2];
        }
        EXPECT_NEAR(z[0] - z[1], c.drop, 1e-4f);
    }
}

} // namespace
