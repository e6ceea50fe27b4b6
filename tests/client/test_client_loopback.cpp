// The client fed by the real server module through loopback on the bundled map: the same
// frame calls as with scripted snapshots, and the client's prediction agrees with where the
// server moved the player for the same commands.
#include "client_fixture.h"

#include <cmath>
#include <cstdlib>

#include "bg_vkr_pose_presentation.h"
#include "host_loopback.h"
#include "k_shared.h"
#include "pose_asset_writer.h"

namespace clienttest
{
namespace
{

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::string dir = path.substr(0, path.rfind('/'));
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// the pose assets of the bundled characters, as small synthetic models: the server can then
// present every class and publishes its manifest
void writePoseAssets(const std::string& root)
{
    Bytes mesh = BuildMdm(CharacterMesh());
    for (const char* team : {"axis", "allied"})
        for (const char* cls :
             {"soldier", "medic", "engineer", "fieldops", "cvops", "zenra", "vip"})
            writeFile(root + "/models/players/temperate/" + team + "/" + cls + "/body.mdm", mesh);
    writeFile(root + "/animations/human/base/body.mdx", BuildMdx(CharacterSkeleton(200)));
    writeFile(root + "/animations/human/base/death.mdx", BuildMdx(CharacterSkeleton(60)));
    writeFile(root + "/models/players/hud/head.md3", BuildMd3(CharacterHead()));
}

// a game folder over the data whose skeletons do not load: a server without pose assets
void hidePoseAssets(const std::string& root)
{
    const Bytes damaged = {'n', 'o', 'n', 'e'};
    writeFile(root + "/animations/human/base/body.mdx", damaged);
    writeFile(root + "/animations/human/base/death.mdx", damaged);
}

class LoopbackTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvr_loopback_XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_TRUE(dir);
        home = dir;
        if (withPoseAssets())
            writePoseAssets(home + "/assets");
        else
            hidePoseAssets(home + "/assets");
        server.setOutput(quiet, nullptr);
        server.setRoots(KVR_DATA_DIR, home + "/assets", home + "/server");
        client.setOutput(quiet, nullptr);
        client.setRoots(KVR_DATA_DIR, home + "/assets", home + "/client");
        ASSERT_TRUE(server.loadModule(HALVERN_FILE));
        ASSERT_TRUE(client.loadModule(CESTRA_FILE));
        // not an official server, and in play (warmup holds players still)
        server.executeCommand("set sv_official 0");
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        server.executeCommand("map kv_depot");
        // as a server does, the level's first frames run before anyone enters: the team
        // spawns' targets register in them
        for (int f = 0; f < 3; f++)
            server.runFrame();
        ASSERT_TRUE(server.levelRunning()) << server.levelError();
        client.cvars().registerVar("cg_showmiss", "1", 0);
        std::string error;
        ASSERT_TRUE(loop.connect("\\name\\Player\\rate\\25000\\snaps\\20", error)) << error;
        server.clientCommand(loop.clientNum(), "team r");
    }
    void TearDown() override
    {
        client.shutdown();
        server.shutdownLevel();
        if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
            ADD_FAILURE() << "could not remove " << home;
    }

    virtual bool withPoseAssets() const { return false; }
    const playerState_t& serverPlayer() { return *server.playerState(loop.clientNum()); }

    // frames standing still until the server has the player alive in the world
    bool waitForSpawn()
    {
        usercmd_t still = {};
        for (int i = 0; i < 400; i++)
        {
            if (!loop.frame(kFrameMsec, still))
                return false;
            const playerState_t& ps = serverPlayer();
            if (ps.pm_type == PM_NORMAL && ps.stats[STAT_HEALTH] > 0 &&
                ps.persistant[PERS_TEAM] == 1 && client.callCount(CG_SETCLIENTLERPORIGIN) > 10)
                return true;
        }
        return false;
    }

    std::string home;
    HostServer server;
    HostClientGame client;
    HostLoopback loop{server, client};
};

TEST_F(LoopbackTest, ClientStartsFromTheServersGameState)
{
    EXPECT_EQ(client.configstring(10), "VKR2 1.0.4");
    EXPECT_TRUE(client.errorText().empty());
    int world = -1;
    for (size_t i = 0; i < client.callLog().size(); i++)
        if (client.callLog()[i].number == CG_R_LOADWORLDMAP)
            world = (int)i;
    ASSERT_GE(world, 0);
    EXPECT_EQ(client.callLog()[(size_t)world].text, "maps/kv_depot.bsp");
    EXPECT_GT(client.map().world.numModels(), 1); // the depot's door is an inline model
}

TEST_F(LoopbackTest, ChangedConfigurationStringsAndServerCommandsReachTheClient)
{
    ASSERT_TRUE(waitForSpawn()) << client.errorText();
    // joining a side changed the player's configuration string on the server
    int index = 689 + loop.clientNum();
    EXPECT_EQ(client.configstring(index), server.configstring(index));
    bool sent = false;
    for (const HostCallRecord& call : client.callLog())
        if (call.number == CG_GETSERVERCOMMAND &&
            call.text.rfind("cs " + std::to_string(index), 0) == 0)
            sent = true;
    EXPECT_TRUE(sent) << "the client never read the change";
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

TEST_F(LoopbackTest, EveryServerCommandReachesTheClientOnceOverALongSession)
{
    ASSERT_TRUE(waitForSpawn()) << client.errorText();
    // more score answers than the server keeps in its per-client log, a frame apart
    const int asked = 600;
    usercmd_t still = {};
    for (int i = 0; i < asked; i++)
    {
        server.clientCommand(loop.clientNum(), "score");
        ASSERT_TRUE(loop.frame(kFrameMsec, still)) << client.errorText();
    }
    for (int i = 0; i < 10; i++) // the last answers are read with the next snapshots
        ASSERT_TRUE(loop.frame(kFrameMsec, still)) << client.errorText();
    int scores = 0;
    for (const HostCallRecord& call : client.callLog())
        if (call.number == CG_GETSERVERCOMMAND && call.text.rfind("sc0 ", 0) == 0)
            scores++;
    EXPECT_EQ(scores, asked);
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

TEST_F(LoopbackTest, PredictionAgreesWithTheServerWhileWalking)
{
    ASSERT_TRUE(waitForSpawn()) << client.errorText() << client.consoleText();
    size_t consoleBefore = client.consoleText().size();
    int lerpsBefore = (int)client.lerpOrigins().size();

    usercmd_t walk = {};
    walk.forwardmove = 127;
    float startX = serverPlayer().origin[0], startY = serverPlayer().origin[1];
    for (int i = 0; i < 200; i++)
    {
        if (i == 50)
            loop.dropNextSnapshot();
        if (i == 120)
            loop.delayNextSnapshot(2);
        walk.angles[1] = ANGLE2SHORT(i < 100 ? 0.0f : 30.0f); // turn a little half-way
        ASSERT_TRUE(loop.frame(kFrameMsec, walk)) << "frame " << i << ": " << client.errorText();
        const playerState_t& ps = serverPlayer();
        const std::array<float, 3>& eye = client.lerpOrigins().back();
        float dx = eye[0] - ps.origin[0], dy = eye[1] - ps.origin[1];
        // the eye sits 4 units ahead of the server's player, give or take the bob
        EXPECT_LT(std::sqrt(dx * dx + dy * dy), 4.5f) << "frame " << i;
        EXPECT_NEAR(eye[2], ps.origin[2] + ps.viewheight, 2.5f) << "frame " << i;
    }
    float moved = std::hypot(serverPlayer().origin[0] - startX, serverPlayer().origin[1] - startY);
    EXPECT_GT(moved, 200);
    EXPECT_EQ((int)client.lerpOrigins().size() - lerpsBefore, 200);
    std::string walking = client.consoleText().substr(consoleBefore);
    EXPECT_EQ(walking.find("Prediction miss"), std::string::npos) << walking;
}

TEST_F(LoopbackTest, InPlayThePaintedFrameShowsTheBundledCompassRose)
{
    ASSERT_TRUE(waitForSpawn()) << client.errorText() << client.consoleText();
    usercmd_t still = {};
    ASSERT_TRUE(loop.frame(kFrameMsec, still));
    HostRenderCall rose;
    for (const HostRenderCall& call : client.renderer().frameCalls())
        if (call.op == HOST_RENDER_ROTATED_PIC &&
            client.renderer().shaderName(call.handle) == "gfx/misc/radarcompass2.tga")
            rose = call;
    ASSERT_EQ(rose.op, HOST_RENDER_ROTATED_PIC) << "no compass rose drawn";
    // the rose's red north point 46 of its 128 pixels above its middle and the white east
    // point as far right of it, in the rectangle it was drawn in (pictures are not rotated)
    const HostImage frame = client.renderer().paintFrame2D();
    const uint8_t* north =
        frame.pixel((int)(rose.v[0] + rose.v[2] * 0.5f), (int)(rose.v[1] + rose.v[3] * 18 / 128));
    const uint8_t* east =
        frame.pixel((int)(rose.v[0] + rose.v[2] * 110 / 128), (int)(rose.v[1] + rose.v[3] * 0.5f));
    const int expected[2][3] = {{200, 56, 48}, {240, 240, 232}};
    const uint8_t* seen[2] = {north, east};
    for (int k = 0; k < 2; k++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(seen[k][c], expected[k][c], 6) << (k ? "east" : "north") << " " << c;
}

TEST_F(LoopbackTest, FiringPlayerGetsTheFireEventsAndTheirSoundsOnTheClient)
{
    client.cvars().set("cg_debugevents", "1", HOST_SET_MODULE);
    ASSERT_TRUE(waitForSpawn()) << client.errorText() << client.consoleText();
    const int weapon = serverPlayer().weapon;
    ASSERT_GT(weapon, 0);
    size_t consoleBefore = client.consoleText().size();
    usercmd_t fire = {};
    fire.buttons = BUTTON_ATTACK;
    for (int i = 0; i < 120; i++)
        ASSERT_TRUE(loop.frame(kFrameMsec, fire)) << "frame " << i << ": " << client.errorText();
    std::string firing = client.consoleText().substr(consoleBefore);
    EXPECT_NE(firing.find("EV_FIRE_WEAPON"), std::string::npos) << "weapon " << weapon << firing;
}

// In the first second of a life the server keeps the weapon in hand whatever the commands ask
// for; the client predicts the same: no change is shown until the server makes it.
TEST_F(LoopbackTest, WeaponChangeInTheFirstSecondAfterTheSpawnWaitsOnBothSides)
{
    client.cvars().set("cg_debugevents", "1", HOST_SET_MODULE);
    ASSERT_TRUE(waitForSpawn()) << client.errorText();
    // the spawn protection runs three seconds from the spawn
    const int spawnTime = serverPlayer().powerups[PW_INVULNERABLE] - 3000;
    const int inHand = serverPlayer().weapon;
    ASSERT_NE(inHand, VKR_ITEM_WEAPON_KNIFE);
    usercmd_t still = {};
    // past the client's own selection delay, well inside the first second
    while (server.levelTime() - spawnTime < 300)
        ASSERT_TRUE(loop.frame(kFrameMsec, still)) << client.errorText();
    ASSERT_TRUE(client.consoleCommand("weaponbank 3")); // the knife
    int shownEarly = 0, framesEarly = 0;
    while (server.levelTime() - spawnTime < 1600)
    {
        const size_t before = client.consoleText().size();
        ASSERT_TRUE(loop.frame(kFrameMsec, still)) << client.errorText();
        if (server.levelTime() - spawnTime > 900)
            continue;
        framesEarly++;
        EXPECT_EQ(serverPlayer().weapon, inHand) << server.levelTime() - spawnTime;
        if (client.consoleText().find("EV_CHANGE_WEAPON", before) != std::string::npos)
            shownEarly++;
    }
    EXPECT_GT(framesEarly, 10);
    EXPECT_EQ(shownEarly, 0) << "the client showed the change the server kept back";
    // after the first second the change is made and shown
    EXPECT_EQ(serverPlayer().weapon, VKR_ITEM_WEAPON_KNIFE);
    EXPECT_NE(client.consoleText().find("EV_CHANGE_WEAPON"), std::string::npos);
}

TEST_F(LoopbackTest, ClientHoldsBackThePoseAcknowledgementUntilTheServerPublishesAManifest)
{
    ASSERT_TRUE(waitForSpawn()) << client.errorText();
    // the server's string for the player carries a challenge the client could echo
    std::string vkrp =
        Info_ValueForKey(client.configstring(689 + loop.clientNum()).c_str(), "vkrp");
    EXPECT_EQ(vkrp.size(), 8u) << client.configstring(689 + loop.clientNum());
    // no manifest from the server, so nothing is acknowledged and every player is animated
    // by the client itself
    EXPECT_EQ(client.configstring(40), "");
    EXPECT_EQ(client.cvars().string("vkr_pose"), "0");
    EXPECT_TRUE(client.errorText().empty()) << client.errorText();
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

class LoopbackPoseTest : public LoopbackTest
{
  protected:
    bool withPoseAssets() const override { return true; }
};

TEST_F(LoopbackPoseTest, ClientAcknowledgesTheServersPoseManifestThroughItsUserInfo)
{
    ASSERT_TRUE(waitForSpawn()) << client.errorText();
    const std::string manifest = server.configstring(40);
    ASSERT_FALSE(manifest.empty()) << "the server published no manifest";
    EXPECT_EQ(client.configstring(40), manifest);
    std::string vkrp =
        Info_ValueForKey(client.configstring(689 + loop.clientNum()).c_str(), "vkrp");
    char expected[32];
    std::snprintf(expected, sizeof(expected), "2:%08x:%s",
                  BG_VKRPosePresentationManifestDigest(manifest.c_str()), vkrp.c_str());
    EXPECT_EQ(client.cvars().string("vkr_pose"), expected);
    // the acknowledgement reached the server in the player's user info, with the name kept
    const std::string& info = server.client(loop.clientNum()).userinfo;
    EXPECT_EQ(Info_ValueForKey(info.c_str(), "vkr_pose"), std::string(expected)) << info;
    EXPECT_STREQ(Info_ValueForKey(info.c_str(), "name"), "Player");

    // and stays while nothing changes
    usercmd_t still = {};
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(loop.frame(kFrameMsec, still)) << client.errorText();
    EXPECT_EQ(Info_ValueForKey(server.client(loop.clientNum()).userinfo.c_str(), "vkr_pose"),
              std::string(expected));
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

} // namespace
} // namespace clienttest
