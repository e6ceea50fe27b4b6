// Players on screen and server text in the stand-in host: other players drawn with their
// class character, damage skins, head on the body's head tag and frames stepped at the
// speed they move; unknown entity types end the session; server commands and
// configuration strings, their refusals, the localisation of server texts, and the
// acknowledgement of the server's pose manifest.
#include "client_fixture.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "bg_vkr_pose_presentation.h"

namespace clienttest
{
namespace
{

const char* const kSoldierMesh = "models/players/temperate/axis/soldier/body.mdm";
const char* const kHudHead = "models/players/hud/head.md3";
const int kOther = 5;       // entity number of the other player
const int kOtherClient = 1; // its client number

class PlayersTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        setGameState();
        host.setConfigstring(689 + kOtherClient, "\\n\\Bob\\t\\1\\c\\0");
        ASSERT_TRUE(startClient()) << host.errorText();
        other.number = kOther;
        other.eType = ET_PLAYER;
        other.clientNum = kOtherClient;
        other.pos.trType = TR_INTERPOLATE;
        VectorSet(other.pos.trBase, -400, 0, 24);
        snapEntities.push_back(other);
    }

    void moveOther(float speed)
    {
        other.pos.trBase[0] += speed * (float)(kFrameMsec * kSnapshotEvery) / 1000.0f;
        other.pos.trDelta[0] = speed;
        snapEntities[0] = other;
    }

    // the last body of the other player drawn in this frame
    const refEntity_t* lastModel(const char* name)
    {
        const refEntity_t* found = nullptr;
        for (const refEntity_t& re : host.sceneEntities())
            if (re.hModel && host.renderer().modelName(re.hModel) == name)
                found = &re;
        return found;
    }

    // frames of `part` stepped over `msec` of play with the player moving at `speed`
    int framesStepped(float speed, int msec, int loop, bool torso)
    {
        int stepped = 0, last = -1;
        for (int t = 0; t < msec; t += kFrameMsec)
        {
            if (frames % kSnapshotEvery == kSnapshotEvery - 1)
                moveOther(speed);
            EXPECT_TRUE(walkFrame(0)) << host.errorText();
            const refEntity_t* body = lastModel(kSoldierMesh);
            if (!body)
                continue;
            int frame = torso ? body->torsoFrame : body->frame;
            if (last >= 0)
                stepped += ((frame - last) % loop + loop) % loop;
            last = frame;
        }
        return stepped;
    }

    // the command runs when a snapshot that carries its number is reached
    bool command(const std::string& text)
    {
        host.addServerCommand(text);
        for (int i = 0; i < kSnapshotEvery * 5; i++)
            if (!walkFrame(0))
                return false;
        return true;
    }

    bool opened(const std::string& name) const
    {
        for (const HostCallRecord& call : host.callLog())
            if (call.number == CG_FS_FOPENFILE && call.text == name)
                return true;
        return false;
    }

    entityState_t other = {};
};

TEST_F(PlayersTest, OtherPlayerIsDrawnWithItsClassCharacterAndHeadOnTheHeadTag)
{
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    const refEntity_t* body = lastModel(kSoldierMesh);
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->origin[0], -400);
    EXPECT_FLOAT_EQ(body->lightingOrigin[2], 24 + 31);
    const refEntity_t* head = lastModel(kHudHead);
    ASSERT_NE(head, nullptr);
    // standing still and upright, the head sits on the host's head tag 52 above the origin
    EXPECT_NEAR(head->origin[2], 24 + 52, 0.01f);
    EXPECT_NEAR(head->origin[0], -400, 0.01f);
}

TEST_F(PlayersTest, PlayerBehindAWallIsHiddenWithinASecondAndOneBehindTheViewAtOnce)
{
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    ASSERT_NE(lastModel(kSoldierMesh), nullptr); // in the open yard ahead
    // into the warehouse, behind its west wall north of the doorway
    VectorSet(other.pos.trBase, -200, 150, 24);
    snapEntities[0] = other;
    int hiddenAfter = -1;
    for (int t = 0; t <= 1100 && hiddenAfter < 0; t += kFrameMsec)
    {
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
        if (!lastModel(kSoldierMesh))
            hiddenAfter = t;
    }
    EXPECT_GE(hiddenAfter, 0) << "still drawn after a second";
    EXPECT_LE(hiddenAfter, 1000 + kDrawBehind + kFrameMsec);
    // back in the open: seen again at the next test, within a second
    VectorSet(other.pos.trBase, -400, 0, 24);
    snapEntities[0] = other;
    bool seen = false;
    for (int t = 0; t <= 1100 && !seen; t += kFrameMsec)
    {
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
        seen = lastModel(kSoldierMesh) != nullptr;
    }
    EXPECT_TRUE(seen);
    // behind the viewer: hidden at the next test whatever the walls
    VectorSet(other.pos.trBase, -900, 0, 24);
    snapEntities[0] = other;
    bool hidden = false;
    for (int t = 0; t <= 1100 && !hidden; t += kFrameMsec)
    {
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
        hidden = lastModel(kSoldierMesh) == nullptr;
    }
    EXPECT_TRUE(hidden);
}

TEST_F(PlayersTest, BodySkinFollowsTheLegsAndBodyDamageBits)
{
    struct Case
    {
        int bits;
        const char* suffix;
    } cases[] = {
        {0x00, "body.skin"},     {0x08, "body_p01.skin"}, {0x10, "body_p02.skin"},
        {0x20, "body_p10.skin"}, {0x28, "body_p11.skin"}, {0x30, "body_p12.skin"},
        {0x40, "body_p20.skin"}, {0x48, "body_p21.skin"}, {0x50, "body_p22.skin"},
    };
    for (const Case& c : cases)
    {
        other.modelindex2 = c.bits;
        snapEntities[0] = other;
        for (int i = 0; i < kSnapshotEvery * 2; i++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
        const refEntity_t* body = lastModel(kSoldierMesh);
        ASSERT_NE(body, nullptr);
        std::string skin = host.renderer().skinName(body->customSkin);
        ASSERT_GE(skin.size(), std::strlen(c.suffix)) << skin;
        EXPECT_EQ(skin.substr(skin.size() - std::strlen(c.suffix)), c.suffix)
            << "damage bits " << c.bits;
    }
}

TEST_F(PlayersTest, FramesStepAtTheAnimationRateScaledByTheMeasuredSpeed)
{
    // alert_idle: 20 frames a second, stationary; the legs follow the torso
    other.legsAnim = other.torsoAnim = 0;
    snapEntities[0] = other;
    for (int i = 0; i < 6; i++)
        ASSERT_TRUE(walkFrame(0));
    EXPECT_NEAR(framesStepped(0, 1000, 40, true), 20, 2);

    // walk: authored for 90 units a second at 24 frames a second (41 ms a frame)
    other.legsAnim = 1;
    snapEntities[0] = other;
    // measured over the time since the last frame began, the speed reads a little low: at
    // most 24 frames a second at the authored speed
    framesStepped(90, 300, 24, false);
    int authored = framesStepped(90, 1000, 24, false);
    EXPECT_GE(authored, 16);
    EXPECT_LE(authored, 24);
    // twice as fast is clamped to 1.6 - 0.5 * 70 / 80 = 1.1625: 35 ms a frame, 28 a second
    framesStepped(180, 300, 24, false);
    EXPECT_NEAR(framesStepped(180, 1000, 24, false), 28, 2);
}

TEST_F(PlayersTest, NegativeEntityTypeEndsTheSessionWhileSixtySixAndEventsDrawNothing)
{
    entityState_t odd = {};
    odd.number = 40;
    odd.eType = 66;
    odd.modelindex = 3;
    snapEntities.push_back(odd);
    for (int i = 0; i < kSnapshotEvery * 2; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    // an event entity (67 and above) is for the events to replay; 46 is an item respawn
    snapEntities.back().eType = 67 + 46;
    for (int i = 0; i < kSnapshotEvery * 2; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    snapEntities.back().eType = -3;
    bool alive = true;
    for (int i = 0; i < kSnapshotEvery * 4 && alive; i++)
        alive = walkFrame(0);
    EXPECT_FALSE(alive);
    EXPECT_NE(host.errorText().find("Bad entity type: -3"), std::string::npos) << host.errorText();
}

TEST_F(PlayersTest, BadAnimationNumberOfAPlayerIsFatal)
{
    other.legsAnim = 300; // the soldier has 10 animations
    snapEntities[0] = other;
    bool alive = true;
    for (int i = 0; i < kSnapshotEvery * 3 && alive; i++)
        alive = walkFrame(0);
    EXPECT_FALSE(alive);
    EXPECT_NE(host.errorText().find("Bad animation number: 300"), std::string::npos)
        << host.errorText();
}

TEST_F(PlayersTest, TeamStatusIsTakenOnlyWhenEveryRecordFits)
{
    struct Case
    {
        const char* text;
        bool refused;
    } cases[] = {
        {"tinfo 2 1 10 20 100 0 3 30 40 50 0", false},
        {"tinfo 2 1 10 20 100 0 3 30 40 50", true},    // 9 numbers
        {"tinfo 2 1 10 20 100 0 64 30 40 50 0", true}, // client 64
        {"tinfo 0", true},
        {"tinfo 65", true},
        {"tinfo", true},
    };
    for (const Case& c : cases)
    {
        size_t before = host.consoleText().size();
        ASSERT_TRUE(command(c.text)) << host.errorText();
        bool refused = host.consoleText().find("team status", before) != std::string::npos;
        EXPECT_EQ(refused, c.refused) << c.text;
    }
}

TEST_F(PlayersTest, PrintIsLocalisedBetweenTheMarkers)
{
    host.setTranslation("Hello ", "Hallo ");
    host.setTranslation("world", "Welt");
    host.setTranslation("again", "wieder");
    struct Case
    {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Hello world", "Hello world"},               // translated as a whole: no entry
        {"[lof]Hello [lon]world[lof]", "Hello Welt"}, // first kept, second translated
        {"Hello [lof]world", "Hallo world"},          // translation starts on
        {"[lon][lof]again", "again"},                 // on then off: untranslated
        {"again[lof]", "wieder"},                     // a marker at the end ends the text
    };
    for (const Case& c : cases)
    {
        size_t before = host.consoleText().size();
        ASSERT_TRUE(command(std::string("print \"") + c.text + "|\""));
        EXPECT_NE(host.consoleText().find(std::string("notify]") + c.shown + "|", before),
                  std::string::npos)
            << c.text << " gave " << host.consoleText().substr(before);
    }
}

TEST_F(PlayersTest, ServerTextReachesTheConsoleWithoutControlCharacters)
{
    size_t before = host.consoleText().size();
    ASSERT_TRUE(command("print \"ring\a\tthe\x1b[2Jbell|\""));
    EXPECT_NE(host.consoleText().find("notify]ringthe[2Jbell|", before), std::string::npos)
        << host.consoleText().substr(before);
    before = host.consoleText().size();
    ASSERT_TRUE(command("odd\x1bword"));
    std::string said = host.consoleText().substr(before);
    EXPECT_NE(said.find("Unknown client game command: odd"), std::string::npos) << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
}

TEST_F(PlayersTest, BuildListOpensOnlyFilesInsideTheGameFolder)
{
    host.cvars().set("com_buildScript", "1", HOST_SET_MODULE);
    const char* const refused[] = {"../../etc/passwd", "/etc/passwd", "c:/autoexec.cfg",
                                   "maps/../../x.cfg"};
    for (const char* name : refused)
    {
        size_t before = host.consoleText().size();
        ASSERT_TRUE(command(std::string("addToBuild ") + name));
        EXPECT_FALSE(opened(name)) << name;
        EXPECT_NE(host.consoleText().find("addToBuild refused", before), std::string::npos) << name;
    }
    ASSERT_TRUE(command("addToBuild maps/kv_depot.map"));
    EXPECT_TRUE(opened("maps/kv_depot.map"));
}

TEST_F(PlayersTest, CentrePrintWithPriorityNotifiesTheConsoleAndWordsIgnoreCase)
{
    size_t before = host.consoleText().size();
    ASSERT_TRUE(command("CP \"Bridge built\" 3"));
    EXPECT_NE(host.consoleText().find("*** ^3INFO: ^5Bridge built", before), std::string::npos);
    before = host.consoleText().size();
    ASSERT_TRUE(command("cp \"Low priority\" 1"));
    EXPECT_EQ(host.consoleText().find("INFO", before), std::string::npos);
    // exact words keep their case: an upper-case score packet is unknown
    before = host.consoleText().size();
    ASSERT_TRUE(command("SC0 1 2 3"));
    EXPECT_NE(host.consoleText().find("Unknown client game command: SC0", before),
              std::string::npos);
}

TEST_F(PlayersTest, MalformedConfigStringCommandsAreRefusedWithAMessage)
{
    const char* const bad[] = {"cs", "cs -1", "cs 1024", "cs 99999999999", "cs x"};
    for (const char* text : bad)
    {
        size_t before = host.consoleText().size();
        ASSERT_TRUE(command(text)) << host.errorText();
        EXPECT_NE(host.consoleText().find("out of range", before), std::string::npos) << text;
    }
    // an over-long player name is cut, and the client stays up
    host.setConfigstring(689 + 2, "\\n\\" + std::string(600, 'x') + "\\t\\2\\c\\1");
    ASSERT_TRUE(command("cs 691")) << host.errorText();
}

TEST_F(PlayersTest, ShaderRemapsNeedTheirDelimitersAndKnownShaders)
{
    host.setConfigstring(576, "textures/old");
    host.setConfigstring(577, "*textures/new");
    ASSERT_TRUE(command("cs 576"));
    ASSERT_TRUE(command("cs 577"));
    struct Case
    {
        const char* text;
        int remaps;
        bool warned;
    } cases[] = {
        {"0=1:2.5@", 1, false}, {"0=1:2.5@1=0:3@", 2, false},
        {"0=1:2.5", 0, false}, // no at sign: nothing of the entry
        {"0=1@", 0, false},    // no colon
        {"0=40:1@", 0, true},  // past the 32 shaders
        {"-1=0:1@", 0, true},
    };
    for (const Case& c : cases)
    {
        host.setConfigstring(608, c.text);
        host.clearCallLog();
        size_t before = host.consoleText().size();
        ASSERT_TRUE(command("cs 608")) << host.errorText();
        int remaps = 0;
        for (const HostCallRecord& call : host.callLog())
            remaps += call.number == CG_R_REMAP_SHADER;
        EXPECT_EQ(remaps, c.remaps) << c.text;
        EXPECT_EQ(host.consoleText().find("shader remap", before) != std::string::npos, c.warned)
            << c.text;
    }
}

TEST_F(PlayersTest, SpawnTargetCountIsHeldToTheStringsThereAre)
{
    host.setConfigstring(13, "\\numspawntargets\\100000");
    for (int i = 0; i < 16; i++)
        host.setConfigstring(753 + i, "\\spawn_targ\\Yard\\x\\10\\y\\20\\t\\1\\c\\2");
    size_t before = host.consoleText().size();
    ASSERT_TRUE(command("cs 753")) << host.errorText();
    EXPECT_NE(host.consoleText().find("100000 spawn targets held to 16", before),
              std::string::npos);
}

TEST_F(PlayersTest, MapRestartKeepsTheClientRunning)
{
    host.setConfigstring(21, "\\gamestate\\2");
    ASSERT_TRUE(command("cs 21"));
    ASSERT_TRUE(command("map_restart"));
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    EXPECT_EQ(host.cvars().string("cg_thirdPerson"), "0");
    EXPECT_NE(lastModel(kSoldierMesh), nullptr);
}

// The profiles of the bundled class characters, worked out from the data files by hand:
// the animation group's rows (frame times 1000 / fps; "climb" rows are ladder rows,
// "firing" rows start after 40 ms) with the movement types the script's animation section
// gives the legs.
struct ProfileRow
{
    const char* name;
    int32_t firstFrame, numFrames, loopFrames, frameLerp, initialLerp, flags, movetype, speed;
};
const ProfileRow kRows[] = {
    {"alert_idle", 0, 40, 40, 50, 50, 0, 1 << 1, 0},
    {"walk", 40, 24, 24, 41, 41, 0, (1 << 3) | (1 << 7), 90},
    {"run", 64, 18, 18, 41, 41, 0, 1 << 7, 180},
    {"crouch_walk", 82, 24, 24, 50, 50, 0, 1 << 3, 70},
    {"climb_up", 106, 20, 20, 50, 50, 1, 0, 60},
    {"climb_down", 126, 20, 20, 50, 50, 1 | 4, 0, 60},
    {"firing_rifle", 146, 6, 0, 33, 40, 2, 0, 0},
    {"prone_idle", 152, 30, 30, 66, 66, 0, 0, 0},
    {"death_forward", 0, 30, 0, 40, 40, 0, 0, 0},
    {"death_backward", 30, 30, 0, 40, 40, 0, 0, 0},
};
const int kRowCount = (int)(sizeof(kRows) / sizeof(kRows[0]));

int rowOf(void*, int32_t index, vkrPoseProfileAnimation_t* out)
{
    if (index < 0 || index >= kRowCount)
        return 0;
    const ProfileRow& r = kRows[index];
    *out = {r.name,      r.firstFrame,  r.numFrames, r.loopFrames,
            r.frameLerp, r.initialLerp, r.flags,     r.movetype};
    return 1;
}

uint32_t rawProfile(const std::string& team, const std::string& cls)
{
    std::string file = "characters/temperate/" + team + "/" + cls + ".char";
    std::string mesh = "models/players/temperate/" + team + "/" + cls + "/body.mdm";
    vkrPoseProfileSource_t source = {file.c_str(),
                                     mesh.c_str(),
                                     "models/players/hud/head.md3",
                                     "animations/human/base_body.aninc",
                                     "animations/scripts/human_base.script",
                                     kRowCount,
                                     rowOf,
                                     nullptr};
    return BG_VKRPosePresentationProfileSource(&source);
}

// the manifest a server holding the same fourteen class characters publishes
std::string bundledManifest()
{
    int32_t speeds[kRowCount];
    for (int i = 0; i < kRowCount; i++)
        speeds[i] = kRows[i].speed;
    const char* const classes[7] = {"soldier", "medic", "engineer", "fieldops",
                                    "cvops",   "zenra", "vip"};
    std::vector<uint32_t> raw, profiles;
    for (const char* team : {"axis", "allied"})
        for (const char* cls : classes)
        {
            raw.push_back(rawProfile(team, cls));
            profiles.push_back(BG_VKRPosePresentationSpeedProfile(raw.back(), speeds, kRowCount));
        }
    // the carriers (class 6 of each team) drawn over every other character's animation
    std::vector<uint32_t> list = profiles;
    for (size_t carrier : {size_t(6), size_t(13)})
        for (size_t k = 0; k < raw.size(); k++)
            if (k != carrier)
                list.push_back(BG_VKRPosePresentationPairProfile(profiles[carrier], raw[k]));
    char text[VKR_POSE_MANIFEST_BYTES * 2];
    EXPECT_TRUE(
        BG_VKRPosePresentationManifest(list.data(), (int32_t)list.size(), text, sizeof(text)));
    return text;
}

class PoseAckTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        setGameState();
    }

    bool changeString(int index, const std::string& text)
    {
        host.setConfigstring(index, text);
        host.addServerCommand("cs " + std::to_string(index));
        for (int i = 0; i < kSnapshotEvery * 5; i++)
            if (!walkFrame(0))
                return false;
        return true;
    }
};

TEST_F(PoseAckTest, ManifestAndChallengeAreAcknowledgedAndABadChallengeWithdrawsIt)
{
    host.setConfigstring(689, "\\n\\Me\\t\\1\\c\\0\\vkrp\\0badc0de");
    ASSERT_TRUE(startClient()) << host.errorText();
    EXPECT_EQ(host.cvars().string("vkr_pose"), "0"); // no manifest yet

    std::string manifest = bundledManifest();
    char expected[32];
    std::snprintf(expected, sizeof(expected), "2:%08x:0badc0de",
                  BG_VKRPosePresentationManifestDigest(manifest.c_str()));
    ASSERT_TRUE(changeString(40, manifest)) << host.errorText();
    EXPECT_EQ(host.cvars().string("vkr_pose"), expected);

    struct Case
    {
        const char* challenge;
        bool acknowledged;
    } cases[] = {
        {"0badc0df", true},   {"0BADC0DF", false}, {"0badc0d", false},
        {"0badc0def", false}, {"0badc0dg", false}, {"cafe0001", true},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(changeString(689, std::string("\\n\\Me\\t\\1\\c\\0\\vkrp\\") + c.challenge));
        std::string pose = host.cvars().string("vkr_pose");
        if (c.acknowledged)
            EXPECT_EQ(pose.substr(pose.size() - 8), c.challenge);
        else
            EXPECT_EQ(pose, "0") << c.challenge;
    }
    // a manifest that misses one of the client's profiles withdraws it as well
    ASSERT_TRUE(changeString(40, "2;00000001,"));
    EXPECT_EQ(host.cvars().string("vkr_pose"), "0");
}

// Another player drawn from the pose the server presented: a prone soldier whose clocks
// travel in his entity's `time` and `time2`, on a server that acknowledged manifest.
class PresentedPoseTest : public PlayersTest
{
  protected:
    static const int kProneIdle = 7;
    static const int kStep = 48; // the scripted server's snapshot interval

    void SetUp() override
    {
        ClientHostTest::SetUp();
        setGameState();
        host.setConfigstring(0, "\\mapname\\kv_depot\\sv_maxclients\\8\\g_gametype\\5"
                                "\\vkr_poseProtocol\\2\\vkr_poseStep\\" +
                                    std::to_string(kStep));
        host.setConfigstring(40, bundledManifest());
        host.setConfigstring(689, "\\n\\Me\\t\\1\\c\\0\\vkrp\\0badc0de");
        host.setConfigstring(689 + kOtherClient, "\\n\\Bob\\t\\1\\c\\0");
        ASSERT_TRUE(startClient()) << host.errorText();
        ASSERT_NE(host.cvars().string("vkr_pose"), "0");
        other.number = kOther;
        other.eType = ET_PLAYER;
        other.clientNum = kOtherClient;
        other.pos.trType = TR_INTERPOLATE;
        VectorSet(other.pos.trBase, -400, 0, 24);
        other.apos.trBase[YAW] = 90;
        other.legsAnim = other.torsoAnim = kProneIdle;
        other.effect1Time = 0x4;
        snapEntities.push_back(other);
    }

    // both clocks at the start of the prone idle loop when each snapshot was taken
    void presentClocks(bool on)
    {
        other.time = other.time2 = on ? (int)(0xffff0000u | VKR_POSE_COMPACT_TAG) : 0;
        snapEntities[0] = other;
    }

    vkrPosePresentationClip_t proneClip() const { return {152, 30, 30, 66, 66, 0}; }

    // the body drawn in the last frame and the frames the clock gives at that time
    void expectPresented(const char* when)
    {
        const refEntity_t* body = lastModel(kSoldierMesh);
        ASSERT_NE(body, nullptr) << when;
        ASSERT_GE(host.scenes().size(), 1u);
        int drawn = host.scenes().back().time;
        int from = drawn - (drawn - kStartTime) % kStep; // the snapshot being drawn from
        vkrPosePresentationClip_t clip = proneClip();
        vkrPoseCompactSample_t sample;
        ASSERT_TRUE(BG_VKRPoseCompactSample(&clip, VKR_POSE_COMPACT_TAG, (uint32_t)from,
                                            (uint32_t)drawn, 256, &sample));
        // every snapshot restarts the loop, so the body never gets past the first frame's
        // initial hold of 66 ms
        EXPECT_EQ(body->oldframe, 152) << when;
        EXPECT_EQ(body->frame, 152) << when;
        EXPECT_EQ(body->backlerp, 0.0f) << when;
        EXPECT_EQ(body->torsoFrame, 152) << when;
        EXPECT_EQ(body->oldframe, sample.oldFrame) << when;
        EXPECT_EQ(body->frame, sample.frame) << when;
        // facing the aim's yaw (+y), lying at the entity's origin
        EXPECT_NEAR(body->axis[0][1], 1.0f, 0.05f) << when;
        EXPECT_NEAR(body->origin[0], -400, 0.01f) << when;
    }
};

TEST_F(PresentedPoseTest, ProneSoldierIsDrawnFromThePresentedClocks)
{
    presentClocks(true);
    for (int i = 0; i < kSnapshotEvery * 4; i++)
    {
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
        if (i >= kSnapshotEvery * 2)
            expectPresented(("frame " + std::to_string(i)).c_str());
    }
}

TEST_F(PresentedPoseTest, DisguisedSoldierIsPresentedAsTheClassHeWears)
{
    // an axis soldier disguised as an allied medic: drawn and presented as the medic
    other.powerups = (1 << PW_OPS_DISGUISED) | (1 << 9);
    presentClocks(true);
    for (int i = 0; i < kSnapshotEvery * 4; i++)
    {
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
        if (i < kSnapshotEvery * 2)
            continue;
        const refEntity_t* body = lastModel("models/players/temperate/allied/medic/body.mdm");
        ASSERT_NE(body, nullptr) << i;
        EXPECT_EQ(body->frame, 152) << i; // held on the presented loop's first frame
        EXPECT_EQ(body->torsoFrame, 152) << i;
    }
}

TEST_F(PresentedPoseTest, PlayersAreAnimatedByTheClientWithoutAValidPresentation)
{
    struct Case
    {
        const char* what;
        bool clocks;
        int effect1Time;
        int legs;
        const char* serverInfoStep;
    } cases[] = {
        {"standing", true, 0, 0, "48"},                   // alert_idle, not prone
        {"no clocks", false, 0x4, kProneIdle, "48"},      // the server presents nothing
        {"step 0", true, 0x4, kProneIdle, "0"},           // the server's step is out of range
        {"step far behind", true, 0x4, kProneIdle, "20"}, // snapshots older than step + 1
    };
    for (const Case& c : cases)
    {
        host.setConfigstring(0, std::string("\\mapname\\kv_depot\\sv_maxclients\\8\\g_gametype"
                                            "\\5\\vkr_poseProtocol\\2\\vkr_poseStep\\") +
                                    c.serverInfoStep);
        host.addServerCommand("cs 0");
        other.effect1Time = c.effect1Time;
        other.legsAnim = other.torsoAnim = c.legs;
        presentClocks(c.clocks);
        for (int i = 0; i < kSnapshotEvery * 8; i++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
        const refEntity_t* body = lastModel(kSoldierMesh);
        ASSERT_NE(body, nullptr) << c.what;
        // the client's own clock runs on: past the loop's first frames, or in the standing
        // idle loop
        if (c.legs == kProneIdle)
        {
            EXPECT_GT(body->frame, 153) << c.what;
            EXPECT_LT(body->frame, 182) << c.what;
        }
        else
            EXPECT_LT(body->frame, 40) << c.what;
    }
}

} // namespace
} // namespace clienttest
