// The pose handshake and mesh hits end to end: the real server module in the
// stand-in host reads synthetic character files from its write folder, two
// players acknowledge the published manifest through their user info (bots do
// not need to), and a lagged shooter's bullet picks a prone target by his
// triangles while a standing one stays on the boxes.
#include "../combat/combat_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "bg_animation.h"
#include "bg_characters.h"
#include "bg_pmove.h"
#include "g_vkr_presentation.h"
#include "pose_asset_writer.h"

using namespace combattest;

namespace
{

const int kAk47 = VKR_WP_TH8;

class MeshHits : public CombatWorld
{
  protected:
    int shooter = -1;
    int target = -1;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CombatWorld::SetUp());
        const Bytes mesh = BuildMdm(CharacterMesh());
        WriteAsset("models/players/temperate/axis/soldier/body.mdm", mesh);
        WriteAsset("models/players/temperate/allied/soldier/body.mdm", mesh);
        WriteAsset("animations/human/base/body.mdx", BuildMdx(CharacterSkeleton(200)));
        WriteAsset("animations/human/base/death.mdx", BuildMdx(CharacterSkeleton(60)));
        WriteAsset("models/players/hud/head.md3", BuildMd3(CharacterHead()));
        ASSERT_NO_FATAL_FAILURE(WriteProneScript());
    }

    // the bundled animation script with a lying idle, shadowing it from the write folder
    void WriteProneScript()
    {
        const std::string path = "animations/scripts/human_base.script";
        std::ifstream in(std::string(KVR_DATA_DIR) + "/" + path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // players in play are in the combat state
        const std::string combat = "state COMBAT\n{\n";
        const size_t at = text.find(combat);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + combat.size(), "\tidleprone\n\t{\n\t\tdefault\n\t\t{\n\t\t\tboth "
                                        "prone_idle\n\t\t}\n\t}\n");
        WriteAsset(path, Bytes(text.begin(), text.end()));
    }

    void WriteAsset(const std::string& path, const Bytes& bytes)
    {
        const std::string full = home + "/" + path;
        ASSERT_EQ(std::system(("mkdir -p '" + full.substr(0, full.rfind('/')) + "'").c_str()), 0);
        std::ofstream(full, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }

    std::string Manifest() const { return server.configstring(VKR_PRESENTATION_MANIFEST_CS); }
    std::string Challenge(int n) const
    {
        return Info_ValueForKey(server.configstring(CS_PLAYERS + n).c_str(), "vkrp");
    }

    // what a client that loaded the same characters sends back
    void Acknowledge(int n, const std::string& name)
    {
        char pose[32];
        snprintf(pose, sizeof(pose), "2:%08x:%s",
                 BG_VKRPosePresentationManifestDigest(Manifest().c_str()), Challenge(n).c_str());
        server.clientUserinfoChanged(n, "\\name\\" + name + "\\vkr_pose\\" + pose);
    }

    // a bot of the server, as the bot command adds one: it never sends an acknowledgement
    int JoinBot(const std::string& name, team_t team)
    {
        const int n = connect("\\name\\" + name, true);
        if (n < 0)
            return n;
        enter(n, team, 0);
        server.runFrame();
        Place(n, kParkX, kParkY0 + kParkSpacing * n);
        return n;
    }

    void Duel(bool botTarget = false)
    {
        ASSERT_NO_FATAL_FAILURE(StartMap());
        shooter = Join("Shooter", TEAM_AXIS);
        target = botTarget ? JoinBot("Target", TEAM_ALLIES) : Join("Target", TEAM_ALLIES);
        ASSERT_GE(target, 0);
        WaitOutSpawnProtection();
        Place(shooter, -400, 0, 0);
        Place(target, 0, 0, 180);
    }

    // the target's own commands; the prone button toggles, so press marks a single press
    void TargetCommands(bool press, int frames)
    {
        for (int i = 0; i < frames; i++)
        {
            usercmd_t cmd = {};
            cmd.serverTime = lastTime_[target] =
                std::max(server.levelTime(), lastTime_[target] + 1);
            cmd.wbuttons = press && i == 0 ? WBUTTON_PRONE : 0;
            cmd.weapon = (byte)client(target)->ps.weapon;
            cmd.angles[YAW] = ANGLE2SHORT(180) - client(target)->ps.delta_angles[YAW];
            server.clientThink(target, cmd);
            Think(shooter, false);
            server.runFrame();
        }
    }

    // the middle of the body region of n's presented pose, from a debugger sample event
    bool PresentedBody(int n, vec3_t middle)
    {
        for (int frame = 0; frame < 4; frame++)
        {
            TargetCommands(false, 1);
            for (const SeenEvent& e : Events())
                if (e.s.dmgFlags == VKR_HIT_DEBUG_BOX_EVENT && e.s.otherEntityNum == n &&
                    e.s.effect2Time == G_VKR_PRESENTATION_AFFECTED)
                {
                    for (int k = 0; k < 3; k++)
                        middle[k] = (e.s.angles[k] + e.s.angles2[k]) * 0.5f;
                    return true;
                }
        }
        return false;
    }

    // turns n's view onto the point
    void Aim(int n, const vec3_t point)
    {
        playerState_t* ps = &client(n)->ps;
        const float dx = point[0] - ps->origin[0], dy = point[1] - ps->origin[1];
        const float dz = point[2] - (ps->origin[2] + ps->viewheight);
        const float degrees = 180.0f / (float)M_PI;
        ps->delta_angles[YAW] = ANGLE2SHORT(std::atan2(dy, dx) * degrees);
        ps->delta_angles[PITCH] =
            ANGLE2SHORT(-std::atan2(dz, std::sqrt(dx * dx + dy * dy)) * degrees);
        Think(n, false);
    }

    // the target lies down; the shooter, at his side, aims at the middle of the presented
    // body (the debugger's sample) and hits it. The synthetic skeleton carries its frames'
    // root offset (40 0 50 near the lying frames, turned with his yaw of 180): the body sits
    // behind and more than 48 units above his origin, and a lying player's three boxes end
    // at most 13.5 units above it (lift -22.5, neck 15 forward and 15 up, half size 6, scale 1.25),
    // so the boxes would miss: only his triangles give the hit
    void ShootTheProneTargetsBody()
    {
        TargetCommands(true, 30);
        ASSERT_EQ(client(target)->ps.eFlags & EFL_PRONE, EFL_PRONE)
            << "the target did not lie down";
        ASSERT_TRUE(Presented(target)) << Console();
        Place(shooter, 0, -400, 90);
        server.cvars().set("g_debugBullets", "12", HOST_SET_COMMAND_LINE);
        vec3_t body;
        ASSERT_TRUE(PresentedBody(target, body));
        const float* at = client(target)->ps.origin;
        EXPECT_LT(body[0], at[0] - 20) << body[0] << " " << body[1] << " " << body[2];
        EXPECT_GT(body[2], at[2] + 48);
        server.cvars().set("g_debugBullets", "8", HOST_SET_COMMAND_LINE);
        Aim(shooter, body);
        Arm(shooter, kAk47, true);
        Fire(shooter);
        EXPECT_GT(Counter(target, HR_BODY) + Counter(target, HR_HEAD) + Counter(target, HR_LEGS),
                  0);
    }

    bool Presented(int n) { return ((uint32_t)entity(n)->s.time & 0xFFFF0000u) == 0xFFFF0000u; }
    bool Logged(const std::string& text) const { return Console().find(text) != std::string::npos; }
};

TEST_F(MeshHits, ManifestAndChallengesArePublishedFromTheCharacterFiles)
{
    ASSERT_NO_FATAL_FAILURE(Duel());
    const std::string manifest = Manifest();
    ASSERT_FALSE(manifest.empty()) << Console();
    EXPECT_NE(BG_VKRPosePresentationManifestDigest(manifest.c_str()), 0u);
    // an eight-digit challenge per player, different for the two
    ASSERT_EQ(Challenge(shooter).size(), 8u) << server.configstring(CS_PLAYERS + shooter);
    ASSERT_EQ(Challenge(target).size(), 8u);
    EXPECT_NE(Challenge(shooter), Challenge(target));
    EXPECT_EQ(server.cvars().string("vkr_poseProtocol"), "2");
}

TEST_F(MeshHits, ProneTargetIsPresentedOnlyOnceBothPlayersAcknowledged)
{
    ASSERT_NO_FATAL_FAILURE(Duel());
    Acknowledge(shooter, "Shooter");
    TargetCommands(true, 30);
    ASSERT_EQ(client(target)->ps.eFlags & EFL_PRONE, EFL_PRONE) << "the target did not lie down";
    EXPECT_FALSE(Presented(target)) << "published before every human acknowledged";

    // a wrong challenge counts for nothing
    server.clientUserinfoChanged(target, "\\name\\Target\\vkr_pose\\2:00000000:00000000");
    TargetCommands(false, 3);
    EXPECT_FALSE(Presented(target));

    Acknowledge(target, "Target");
    TargetCommands(false, 3);
    EXPECT_TRUE(Presented(target)) << Console();
    EXPECT_EQ(entity(target)->s.time, client(target)->ps.holdable[7]);
    EXPECT_EQ(entity(target)->s.time2, client(target)->ps.holdable[8]);
}

TEST_F(MeshHits, LaggedShotPicksTheProneTargetByHisTrianglesAndTheStandingOneByBoxes)
{
    ASSERT_NO_FATAL_FAILURE(Duel());
    Acknowledge(shooter, "Shooter");
    Acknowledge(target, "Target");
    // the debugging cvars are cheats: set as from the command line
    server.cvars().set("g_debugBullets", "8", HOST_SET_COMMAND_LINE);
    server.cvars().set("g_debugBulletsClient", "-1", HOST_SET_COMMAND_LINE);
    lag_[shooter] = 100;
    const std::string triangles =
        "VKRHIT select target=" + std::to_string(target) + " geometry=triangles";

    // standing: at his chest, the boxes decide
    TargetCommands(false, 5);
    ASSERT_FALSE(Presented(target));
    client(shooter)->ps.delta_angles[PITCH] = ANGLE2SHORT(5);
    Arm(shooter, kAk47, true);
    Fire(shooter);
    EXPECT_TRUE(Logged("VKRHIT select target=" + std::to_string(target) + " geometry=legacy-AABB"))
        << Console();
    EXPECT_FALSE(Logged(triangles));

    // lying down: picked by his triangles
    ASSERT_NO_FATAL_FAILURE(ShootTheProneTargetsBody());
    EXPECT_TRUE(Logged(triangles)) << Console();
}

TEST_F(MeshHits, AProneBotIsPickedByHisTrianglesThoughBotsNeverAcknowledge)
{
    ASSERT_NO_FATAL_FAILURE(Duel(true));
    ASSERT_TRUE(entity(target)->r.svFlags & SVF_BOT);
    Acknowledge(shooter, "Shooter");
    server.cvars().set("g_debugBullets", "8", HOST_SET_COMMAND_LINE);
    server.cvars().set("g_debugBulletsClient", "-1", HOST_SET_COMMAND_LINE);
    lag_[shooter] = 100;
    ASSERT_NO_FATAL_FAILURE(ShootTheProneTargetsBody());
    EXPECT_TRUE(Logged("VKRHIT select target=" + std::to_string(target) + " geometry=triangles"))
        << Console();
    EXPECT_FALSE(Logged("geometry=legacy-AABB"));
}

} // namespace
