// The pose service with synthetic character assets served by the recording
// host: two characters registered at level start, the handshake between two
// clients, a prone target published and hit on his presented mesh, a standing
// one sent to the boxes.
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../server/server_fixture.h"
#include "bg_vkr_pose_character.h"
#include "g_combat.h"
#include "g_vkr_pose_local.h"
#include "pose_asset_writer.h"

namespace
{

// The meshes of the two characters these tests give files to, class 0 of each team. Other
// characters find no files on the host.
const char* const kAxisMesh = "models/players/temperate/axis/soldier/body.mdm";
const char* const kAlliedMesh = "models/players/temperate/allied/soldier/body.mdm";
constexpr int kProneIdle = 7; // the bundled animation group's eighth animation
constexpr int kAlertIdle = 0;

// The recording host serves files as strings. Building from the iterator range keeps zero bytes,
// which a C string conversion would cut off at.
std::string Text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Starts a level with a small set of synthetic assets, then drives connection, acknowledgement,
// animation and publishing by hand. Tests choose the order and time of these steps themselves.
class PoseService : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        G_VKRPresentationReset();
        const std::string mesh = Text(BuildMdm(CharacterMesh()));
        // Both teams get the same bytes, and all the files have to be in place before StartLevel,
        // because the characters are registered and their files read during level start.
        host.files[kAxisMesh] = mesh;
        host.files[kAlliedMesh] = mesh;
        host.files["animations/human/base/body.mdx"] = Text(BuildMdx(CharacterSkeleton(200)));
        host.files["animations/human/base/death.mdx"] = Text(BuildMdx(CharacterSkeleton(60)));
        host.files["models/players/hud/head.md3"] = Text(BuildMd3(CharacterHead()));
        StartLevel();
    }

    // Connects and spawns client n. Team and class are set between connect and begin so that the
    // spawn uses them. Class 0 is the one whose assets SetUp provides. The address ends in n + 1,
    // so no two clients share one.
    gentity_t* Player(int n, team_t team)
    {
        char info[128];
        snprintf(info, sizeof(info), "\\ip\\192.0.2.%d\\name\\P%d", n + 1, n);
        host.userinfo[n] = info;
        EXPECT_EQ(CallVm(GAME_CLIENT_CONNECT, n, ktrue, kfalse), 0);
        level.clients[n].sess.sessionTeam = team;
        level.clients[n].sess.latchPlayerType = 0;
        CallVm(GAME_CLIENT_BEGIN, n);
        gentity_t* ent = &g_entities[n];
        ent->s.eType = ET_PLAYER;
        return ent;
    }

    // Answers the handshake for client n: the digest of the manifest now in the configstring and
    // the challenge for that client, written into his userinfo. A Frame has to have published the
    // manifest first, or the digest would be of an empty text.
    void Acknowledge(int n)
    {
        const std::string manifest = host.Configstring(VKR_PRESENTATION_MANIFEST_CS);
        char info[160];
        snprintf(info, sizeof(info), "\\ip\\192.0.2.%d\\name\\P%d\\vkr_pose\\2:%08x:%08x", n + 1, n,
                 BG_VKRPosePresentationManifestDigest(manifest.c_str()),
                 G_VKRPresentationChallenge(n));
        host.userinfo[n] = info;
        // Changing the host's copy alone does nothing; this call makes the game read the userinfo
        // again.
        CallVm(GAME_CLIENT_USERINFO_CHANGED, n);
    }

    // the movement code's assignment of an animation to both channels
    void Animate(gentity_t* ent, int animation)
    {
        playerState_t* ps = &ent->client->ps;
        animModelInfo_t* model = ent->client->pers.character->animModelInfo;
        // The samples are stamped with the command time, so setting it to the level time lets the
        // tests query by the time they put in level.time.
        ps->commandTime = level.time;
        G_VKRPoseBeginCommand(ent);
        // Kept before the player state is overwritten, since each notification needs both the old
        // and the new number. The state must already hold the new number when the notification is
        // sent.
        const int legs = ps->legsAnim, torso = ps->torsoAnim;
        ps->legsAnim = animation;
        G_VKRPoseAnimationAssigned(ps, model, ANIM_BP_LEGS, legs, animation);
        ps->torsoAnim = animation;
        G_VKRPoseAnimationAssigned(ps, model, ANIM_BP_TORSO, torso, animation);
        // Ending the command captures the sample that later queries start from. Both assignments
        // have to lie between begin and end, or their clocks are not valid.
        G_VKRPoseEndCommand(ent);
        ent->s.legsAnim = ps->legsAnim;
        ent->s.torsoAnim = ps->torsoAnim;
    }

    // Moves the level clock to the given time with a 50 ms frame and publishes the listed players
    // afresh. No movement or game frame is run, so positions and animations are exactly what the
    // test has set.
    void Frame(int time, std::initializer_list<gentity_t*> players)
    {
        level.previousTime = time - 50;
        level.time = time;
        for (gentity_t* ent : players)
        {
            G_VKRPresentationClear(ent);
            G_VKRPresentationPublish(ent);
        }
    }
};

TEST_F(PoseService, LevelStartRegistersTheCharactersWhoseAssetsArePresent)
{
    g_vkrPoseStats_t stats;
    G_VKRPoseStats(&stats);
    EXPECT_EQ(stats.initialized, 1u);
    EXPECT_NE(stats.mapGeneration, 0u);
    // A lower bound, because further characters of the bundled set may use the same files. The
    // skeleton count below is exact, as each file is held once however many characters share it.
    EXPECT_GE(stats.characters, 2u);
    EXPECT_EQ(stats.models, 2u); // body and death skeletons
    // one mesh file read for tags and surfaces alike, shared by both soldiers' bytes
    uint32_t profiles[64];
    const int count = G_VKRPosePresentationProfiles(profiles, 64);
    ASSERT_GE(count, 1);
    // No room and no array both answer -1, which keeps a bad call apart from a count of zero.
    EXPECT_EQ(G_VKRPosePresentationProfiles(profiles, 0), -1);
    EXPECT_EQ(G_VKRPosePresentationProfiles(nullptr, 64), -1);
    g_vkrPoseAssetInfo_t info;
    ASSERT_EQ(G_VKRPoseAssetInfo(BG_GetCharacter(TEAM_AXIS, 0), &info), 1);
    EXPECT_STREQ(info.mesh, kAxisMesh);
    EXPECT_NE(info.bodyFingerprint, 0u);
    EXPECT_EQ(info.mapGeneration, stats.mapGeneration);
    // characters without files keep their boxes and say so
    EXPECT_TRUE(host.Printed("Pose cache: unavailable for")) << host.printed;
    EXPECT_EQ(G_VKRPoseAssetInfo(BG_GetCharacter(TEAM_AXIS, 1), &info), 0);
}

// climb_down of the bundled group: frames 126 to 145 of body.mdx, looping 20, 20 fps,
// declared move speed 60, played backwards
TEST_F(PoseService, ClipDataOfAnAnimationComeFromItsDefinitionAndTheResolvedSpeed)
{
    bg_character_t* soldier = BG_GetCharacter(TEAM_AXIS, 0);
    ASSERT_NE(soldier, nullptr);
    animation_t* climb = soldier->animModelInfo->animations[5];
    ASSERT_NE(climb, nullptr);
    g_vkrPoseClipMetadata_t clip;
    // 5 | 0x200 is 0x205. The service looks up animation 5 without the bit but reports the full
    // number, so a caller can still compare it with the player state.
    ASSERT_EQ(G_VKRPoseClipMetadata(soldier, 5 | 0x200, &clip), 1) << "the toggle bit is kept";
    EXPECT_EQ(clip.fullAnimation, 0x205);
    EXPECT_STREQ(clip.name, "climb_down");
    EXPECT_EQ(clip.firstFrame, 126);
    EXPECT_EQ(clip.numFrames, 20);
    EXPECT_EQ(clip.loopFrames, 20);
    // Milliseconds per frame: 1000 / 20 fps = 50.
    EXPECT_EQ(clip.frameLerp, 50);
    EXPECT_EQ(clip.initialLerp, climb->initialLerp);
    EXPECT_EQ(clip.reversed, 1);
    EXPECT_EQ(clip.moveSpeed, 60) << "a declared speed is taken unchanged";
    EXPECT_EQ(clip.flags, climb->flags);
    EXPECT_EQ(clip.movetype, climb->movetype);
    EXPECT_STREQ(clip.mdxFile, "animations/human/base/body.mdx");

    // the skeleton's path is given in the path rule's form
    const std::string written = climb->mdxFileName;
    // Capitals and backslashes are written into the live definition after registration. The same
    // skeleton must still be found, under its lower-case name with forward slashes.
    K_strncpyz(climb->mdxFileName, "Animations\\Human\\Base\\BODY.mdx", sizeof(climb->mdxFileName));
    ASSERT_EQ(G_VKRPoseClipMetadata(soldier, 5, &clip), 1);
    EXPECT_STREQ(clip.mdxFile, "animations/human/base/body.mdx");
    // A parent directory step is refused rather than resolved. The clip still holds climb_down
    // from the call above, so the empty name below shows that a failure clears it.
    K_strncpyz(climb->mdxFileName, "animations/../body.mdx", sizeof(climb->mdxFileName));
    EXPECT_EQ(G_VKRPoseClipMetadata(soldier, 5, &clip), 0);
    EXPECT_EQ(clip.name[0], 0) << "cleared";
    // climb points into the animation data in use, not into a copy, so the original path is put
    // back.
    K_strncpyz(climb->mdxFileName, written.c_str(), sizeof(climb->mdxFileName));
}

TEST_F(PoseService, ClipDataIsRefusedOutsideTheRegisteredUsableAnimations)
{
    bg_character_t* soldier = BG_GetCharacter(TEAM_AXIS, 0);
    g_vkrPoseCharacter_t* record = G_VKRPoseCharacterRecord(soldier);
    ASSERT_NE(record, nullptr);
    // Valid indices are therefore 0 to 9, which makes 10 in the rows below the first one past the
    // end.
    ASSERT_EQ(record->animationCount, 10);
    // Registration has finished, so clearing the flag in the record is enough to take this one
    // animation out of use.
    record->speedReady[2] = 0; // run: as if its speed could not be measured (until restart)
    const struct
    {
        const char* what;
        const bg_character_t* character;
        int animation;
    } rows[] = {
        {"negative", soldier, -1},
        {"past the count", soldier, 10},
        {"past the count with the toggle bit", soldier, 0x200 | 10},
        {"no ready move speed", soldier, 2},
        {"a character without assets", BG_GetCharacter(TEAM_AXIS, 1), 0},
        {"no character", nullptr, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        g_vkrPoseClipMetadata_t clip;
        // A pattern that is nowhere zero, so the zero fields after each refusal must have been
        // written by the call.
        memset(&clip, 0x5a, sizeof(clip));
        EXPECT_EQ(G_VKRPoseClipMetadata(row.character, row.animation, &clip), 0);
        EXPECT_EQ(clip.fullAnimation, 0);
        EXPECT_EQ(clip.mdxFile[0], 0);
    }
    EXPECT_EQ(G_VKRPoseClipMetadata(soldier, 0, nullptr), 0);
    g_vkrPoseClipMetadata_t clip;
    // The same request works while the service runs. Its refusal after the shutdown is thus due to
    // the shutdown and not to the arguments.
    EXPECT_EQ(G_VKRPoseClipMetadata(soldier, 0, &clip), 1);
    G_VKRPoseShutdown();
    EXPECT_EQ(G_VKRPoseClipMetadata(soldier, 0, &clip), 0) << "after the service stopped";
}

TEST_F(PoseService, AtMostSixtyFourCharactersAndOneRegisteredAgainKeepsItsRecord)
{
    bg_character_t* soldier = BG_GetCharacter(TEAM_AXIS, 0);
    bg_characterDef_t definition;
    memset(&definition, 0, sizeof(definition));
    K_strncpyz(definition.mesh, kAxisMesh, sizeof(definition.mesh));
    // Records are found by the address of the character, so these are static and outlive the test
    // body. One more than the limit is enough even if no character had been registered.
    static bg_character_t others[G_VKR_POSE_CHARACTERS + 1];
    g_vkrPoseStats_t stats;
    G_VKRPoseStats(&stats);
    // What level start left free. With 2 characters registered it is 62, and the loop below makes
    // 63 attempts, of which the last must fail.
    const int room = G_VKR_POSE_CHARACTERS - (int)stats.characters;
    ASSERT_GT(room, 0);
    for (int i = 0; i <= room; i++)
    {
        others[i] = *soldier;
        EXPECT_EQ(G_VKRPoseRegisterCharacter(&others[i], &definition), i < room ? ktrue : kfalse)
            << "character " << stats.characters + i + 1;
    }
    // The table is full, yet a character it already knows succeeds, because his existing record is
    // used and no new one is needed.
    EXPECT_EQ(G_VKRPoseRegisterCharacter(&others[0], &definition), ktrue);
    G_VKRPoseStats(&stats);
    EXPECT_EQ(stats.characters, 64u);
}

TEST_F(PoseService, MeshPathsAreHeldInTheRuleFormAndOddOnesRefused)
{
    // The same bytes under a new path, so the path is the only thing that decides whether a
    // registration below succeeds.
    host.files["models/extra/body.mdm"] = host.files[kAxisMesh];
    bg_character_t* soldier = BG_GetCharacter(TEAM_AXIS, 0);
    static bg_character_t other;
    other = *soldier;
    bg_characterDef_t definition;
    memset(&definition, 0, sizeof(definition));
    g_vkrPoseStats_t before, after;
    G_VKRPoseStats(&before);
    for (const char* refused :
         {"/models/extra/body.mdm", "models/../extra/body.mdm", "c:models/extra/body.mdm"})
    {
        // The three forms are a leading slash, a step to the parent directory and a drive prefix.
        K_strncpyz(definition.mesh, refused, sizeof(definition.mesh));
        EXPECT_EQ(G_VKRPoseRegisterCharacter(&other, &definition), kfalse) << refused;
    }
    K_strncpyz(definition.mesh, "Models\\Extra\\BODY.mdm", sizeof(definition.mesh));
    EXPECT_EQ(G_VKRPoseRegisterCharacter(&other, &definition), ktrue);
    G_VKRPoseStats(&after);
    const size_t size = host.files[kAxisMesh].size();
    // The budget grows by exactly one file although the mesh is needed both for its tags and for
    // its surfaces.
    EXPECT_EQ(after.ownedBytes, before.ownedBytes + size) << "read once";
    // the lower-case, forward-slash name finds the held file without reading again
    K_strncpyz(definition.mesh, "models/extra/body.mdm", sizeof(definition.mesh));
    // With the file gone from the host a new read could not succeed, so success and an unchanged
    // byte count below rest on what is already held.
    host.files.erase("models/extra/body.mdm");
    EXPECT_EQ(G_VKRPoseRegisterCharacter(&other, &definition), ktrue);
    G_VKRPoseStats(&after);
    EXPECT_EQ(after.ownedBytes, before.ownedBytes + size);
}

// a character of the test's own: a copy of the axis soldier with its own
// character file, definition and, when asked, its own copy of the animations
struct OwnCharacter
{
    // The service finds its record by the address of this member, so an OwnCharacter must not move
    // once registered.
    bg_character_t character;
    bg_characterDef_t definition;
    // Null unless own animations were asked for. Otherwise the character's animModelInfo points
    // here, and changes to it do not reach the soldier.
    std::unique_ptr<animModelInfo_t> model;
    // The model's animation pointers lead into this vector, so it must not be resized after Own
    // has set them.
    std::vector<animation_t> animations;
};

// Adds characters that a test can shape before registering them: own paths, and own animations
// where the definitions are to be edited. Own or Beside builds one, the test changes it, then
// Register hands it to the service and Record shows the outcome.
class PoseAssets : public PoseService
{
  protected:
    OwnCharacter& Own(const char* characterFile, const char* mesh, const char* head,
                      bool ownAnimations = false)
    {
        const bg_character_t* soldier = BG_GetCharacter(TEAM_AXIS, 0);
        // Held through a pointer so that the address stays the same when the vector grows. The
        // references returned earlier and the service's records depend on this.
        own.push_back(std::make_unique<OwnCharacter>());
        OwnCharacter& c = *own.back();
        // Copies the struct but not what it points to: until ownAnimations replaces it,
        // animModelInfo is still the soldier's own.
        c.character = *soldier;
        K_strncpyz(c.character.characterFile, characterFile, sizeof(c.character.characterFile));
        memset(&c.definition, 0, sizeof(c.definition));
        K_strncpyz(c.definition.mesh, mesh, sizeof(c.definition.mesh));
        K_strncpyz(c.definition.hudhead, head, sizeof(c.definition.hudhead));
        const animModelInfo_t* model = soldier->animModelInfo;
        K_strncpyz(c.definition.animationGroup, model->animationGroup,
                   sizeof(c.definition.animationGroup));
        K_strncpyz(c.definition.animationScript, model->animationScript,
                   sizeof(c.definition.animationScript));
        if (ownAnimations)
        {
            c.model = std::make_unique<animModelInfo_t>(*model);
            c.animations.resize(model->numAnimations);
            for (int i = 0; i < model->numAnimations; i++)
            {
                // Copying the model copied its pointers only. Each animation is copied as well and
                // its pointer redirected; otherwise an edit in one test character would change the
                // soldier's animations too.
                c.animations[i] = *model->animations[i];
                c.model->animations[i] = &c.animations[i];
            }
            c.character.animModelInfo = c.model.get();
        }
        return c;
    }
    // a second character on the same animations as `first`
    OwnCharacter& Beside(const OwnCharacter& first, const char* mesh, const char* head)
    {
        // Growing the vector inside Own does not disturb `first`, whose object stays where it is.
        OwnCharacter& c = Own(first.character.characterFile, mesh, head);
        // Own has set the soldier's animations. Taking those of `first` instead makes the two
        // characters differ in mesh and head alone.
        c.character.animModelInfo = first.character.animModelInfo;
        return c;
    }
    kboolean Register(OwnCharacter& c)
    {
        return G_VKRPoseRegisterCharacter(&c.character, &c.definition);
    }
    // Fails the test when there is no record but returns an empty one, so that the checks after it
    // report wrong values instead of reading through null.
    const g_vkrPoseCharacter_t& Record(const OwnCharacter& c)
    {
        const g_vkrPoseCharacter_t* record = G_VKRPoseCharacterRecord(&c.character);
        EXPECT_NE(record, nullptr);
        static const g_vkrPoseCharacter_t none = {};
        return record ? *record : none;
    }
    // The bytes of asset files the service holds. Comparing it before and after a registration
    // shows whether a file was taken in.
    size_t OwnedBytes()
    {
        g_vkrPoseStats_t stats;
        G_VKRPoseStats(&stats);
        return stats.ownedBytes;
    }

    // Belongs to the fixture object and not to the test body, so the registered characters still
    // exist while TearDown runs.
    std::vector<std::unique_ptr<OwnCharacter>> own;
};

TEST_F(PoseAssets, DeclaredSpeedsUpTo8192AreTakenAsTheyAreAndOneAboveLeavesNoSpeed)
{
    OwnCharacter& c =
        Own("characters/test/speeds.char", kAxisMesh, "models/players/hud/head.md3", true);
    const int declared[] = {0, 8192, 9000, 1, 8191};
    // Set before Register, because the speeds are resolved once during registration and kept in
    // the record.
    for (int i = 0; i < 5; i++)
        c.animations[i].moveSpeed = declared[i];
    ASSERT_EQ(Register(c), ktrue);
    const g_vkrPoseCharacter_t& record = Record(c);
    ASSERT_EQ(record.surfaceReady, 1);
    const struct
    {
        int animation;
        int ready;
        // INT32_MIN in the record marks a speed that could not be resolved. 9000 is above 8192 and
        // is neither clamped nor measured instead.
        int32_t speed;
    } rows[] = {
        // climb_down keeps the 60 its group declares
        {0, 1, 0}, {1, 1, 8192}, {2, 0, INT32_MIN}, {3, 1, 1}, {4, 1, 8191}, {5, 1, 60},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.animation);
        EXPECT_EQ(record.speedReady[row.animation], row.ready);
        EXPECT_EQ(record.moveSpeed[row.animation], row.speed);
        g_vkrPoseClipMetadata_t clip;
        EXPECT_EQ(G_VKRPoseClipMetadata(&c.character, row.animation, &clip), row.ready);
        // For the animation without a speed the call fails and the cleared clip shows 0, not the
        // INT32_MIN of the record.
        EXPECT_EQ(clip.moveSpeed, row.ready ? row.speed : 0);
    }
}

TEST_F(PoseAssets, ByteIdenticalBodiesShareTheirSpeedsAndAnotherBodyIsMeasured)
{
    const std::string other = []
    {
        MdmDesc mesh = CharacterMesh();
        // Half a unit on one vertex is enough to change the file's bytes, which is what decides
        // whether speeds may be shared.
        mesh.surfaces[0].vertices[0].weights[0].offset[0] += 0.5f;
        return Text(BuildMdm(mesh));
    }();
    host.files["models/test/same/body.mdm"] = host.files[kAxisMesh];
    host.files["models/test/other/body.mdm"] = other;
    const char* const head = "models/players/hud/head.md3";
    // walk declares no speed: it is measured from the feet
    OwnCharacter& first = Own("characters/test/first.char", kAxisMesh, head, true);
    // A negative speed means none is declared, unlike 0, which is taken as a declared speed.
    first.animations[1].moveSpeed = -1;
    ASSERT_EQ(Register(first), ktrue);
    ASSERT_EQ(Record(first).surfaceReady, 1);
    // Taken before the record is marked, as the reference for the third character. The test does
    // not ask whether the measurement succeeded, only that it comes out the same again.
    const int measuredReady = Record(first).speedReady[1];
    const int32_t measured = Record(first).moveSpeed[1];
    // a mark no measurement gives: only a copy carries it on
    g_vkrPoseCharacter_t* marked = G_VKRPoseCharacterRecord(&first.character);
    // The number is written into the first record by hand. A character that shows 4321 later must
    // have copied it, since measuring the same body again would give the saved value.
    marked->moveSpeed[1] = 4321;
    marked->speedReady[1] = 1;

    OwnCharacter& same = Beside(first, "models/test/same/body.mdm", head);
    ASSERT_EQ(Register(same), ktrue);
    EXPECT_EQ(Record(same).moveSpeed[1], 4321) << "copied, not measured";
    EXPECT_EQ(Record(same).speedReady[1], 1);

    // Same animations as the first but different mesh bytes, so the marked speed must not be
    // copied. The moved vertex has no part in the measurement, hence the same result as before the
    // mark.
    OwnCharacter& third = Beside(first, "models/test/other/body.mdm", head);
    ASSERT_EQ(Register(third), ktrue);
    EXPECT_EQ(Record(third).moveSpeed[1], measured) << "measured again";
    EXPECT_EQ(Record(third).speedReady[1], measuredReady);
    // Makes sure the mark differs from the measured speed; if the two were equal, the checks above
    // could not tell a copy from a measurement.
    EXPECT_NE(measured, 4321);
}

// the two head paths below give the same profile with the character file and
// mesh of these characters (a 32-bit hash collision found by search)
TEST_F(PoseAssets, AProfileTakenByOtherPathsGetsNoSurfaces)
{
    const char* const clashFile = "characters/test/clash.char";
    // The first two collide and the third does not. The profile also depends on the character file
    // and the mesh, so changing either here would undo the collision.
    const char* const heads[] = {"models/players/hud/h809893.md3",
                                 "models/players/hud/h1145000.md3",
                                 "models/players/hud/h809894.md3"};
    // All three serve the same bytes, so a refusal cannot be due to the content of a head.
    for (const char* head : heads)
        host.files[head] = host.files["models/players/hud/head.md3"];
    OwnCharacter& first = Own(clashFile, kAxisMesh, heads[0], true);
    OwnCharacter& clash = Beside(first, kAxisMesh, heads[1]);
    OwnCharacter& apart = Beside(first, kAxisMesh, heads[2]);
    // Checks the collision itself first. If the profile were computed differently one day, the
    // test would stop here and not pass or fail for an unrelated reason.
    ASSERT_EQ(BG_VKRPosePresentationProfile(&first.character, &first.definition),
              BG_VKRPosePresentationProfile(&clash.character, &clash.definition));
    ASSERT_NE(BG_VKRPosePresentationProfile(&first.character, &first.definition),
              BG_VKRPosePresentationProfile(&apart.character, &apart.definition));

    g_vkrPoseAssetInfo_t info;
    ASSERT_EQ(Register(first), ktrue);
    ASSERT_EQ(G_VKRPoseAssetInfo(&first.character, &info), 1);
    EXPECT_STREQ(info.hudhead, heads[0]);
    EXPECT_EQ(Register(clash), ktrue) << "posable, only without mesh hits";
    // The profile already stands for the paths of the first character. Giving it to a second set
    // of paths would make it ambiguous, so the later one goes without surfaces while the first
    // keeps them.
    EXPECT_EQ(G_VKRPoseAssetInfo(&clash.character, &info), 0);
    EXPECT_EQ(Record(clash).surfaceReady, 0);
    EXPECT_EQ(Register(apart), ktrue);
    // The control: same character file, mesh and animations as the refused one, but with a profile
    // of its own, and it gets its surfaces.
    EXPECT_EQ(G_VKRPoseAssetInfo(&apart.character, &info), 1);
}

// The registries hold 16 meshes (a body mesh is the same file as its tag mesh),
// 10 skeletons and 4 heads: 30 files, so the registries are full when the file
// count is; the 31st file of any kind is refused with the byte budget free.
TEST_F(PoseAssets, TheThirtyFirstAssetFileIsRefusedWithTheByteBudgetFree)
{
    const std::string mesh = host.files[kAxisMesh];
    const std::string skeleton = host.files["animations/human/base/body.mdx"];
    const std::string head = host.files["models/players/hud/head.md3"];
    char path[64];

    // skeletons: one character whose animations read copies of the body's
    OwnCharacter& skeletons =
        Own("characters/test/skeletons.char", kAxisMesh, "models/players/hud/head.md3", true);
    // The count does not change inside the loop, as nothing is registered until after it. With the
    // 2 skeletons from level start, i runs from 0 to 7 and eight animations get a file of their
    // own.
    for (int i = 0; poseService.registry.skeletonCount + i < VKR_POSE_MAX_SKELETONS; i++)
    {
        snprintf(path, sizeof(path), "animations/test/s%02d.mdx", i);
        host.files[path] = skeleton;
        K_strncpyz(skeletons.animations[i].mdxFileName, path, sizeof(path));
    }
    ASSERT_EQ(Register(skeletons), ktrue);
    // meshes, the first ones with heads of their own
    for (int i = 0; poseService.registry.meshCount < VKR_POSE_MAX_MESHES; i++)
    {
        // Once four heads are held, the remaining meshes use the common one, which costs no
        // further file. Here the counts do grow with each pass, because every pass registers a
        // character.
        char headPath[64] = "models/players/hud/head.md3";
        if (poseService.surfaces.headCount < VKR_POSE_SURFACE_MAX_HEADS)
        {
            snprintf(headPath, sizeof(headPath), "models/test/h%02d.md3", i);
            host.files[headPath] = head;
        }
        snprintf(path, sizeof(path), "models/test/m%02d/body.mdm", i);
        host.files[path] = mesh;
        ASSERT_EQ(Register(Own("characters/test/mesh.char", path, headPath)), ktrue) << path;
    }
    ASSERT_EQ(poseService.registry.skeletonCount, 10u);
    ASSERT_EQ(poseService.registry.meshCount, 16u);
    ASSERT_EQ(poseService.surfaces.headCount, 4u);
    const size_t held = OwnedBytes();
    // One more file of each kind would still fit into the 8 MiB. The refusals below therefore come
    // from the number of files and not from their size.
    ASSERT_LT(held + mesh.size() + skeleton.size() + head.size(), (size_t)8388608);

    host.files["models/test/m31/body.mdm"] = mesh;
    host.files["animations/test/s31.mdx"] = skeleton;
    host.files["models/test/h31.md3"] = head;
    // a 31st mesh
    EXPECT_EQ(Register(Own("characters/test/m31.char", "models/test/m31/body.mdm",
                           "models/players/hud/head.md3")),
              kfalse);
    // A refused file must not be charged to the budget or stay held.
    EXPECT_EQ(OwnedBytes(), held);
    // a 31st skeleton: that animation is not usable
    OwnCharacter& late =
        Own("characters/test/s31.char", kAxisMesh, "models/players/hud/head.md3", true);
    K_strncpyz(late.animations[0].mdxFileName, "animations/test/s31.mdx", sizeof(path));
    // A missing skeleton costs one animation and not the character: its model index is negative
    // and the usable count is one short. A missing mesh, as above, refuses the character
    // altogether.
    ASSERT_EQ(Register(late), ktrue);
    EXPECT_LT(Record(late).animationModels[0], 0);
    EXPECT_EQ(Record(late).usableAnimations, Record(late).animationCount - 1);
    EXPECT_EQ(OwnedBytes(), held);
    // a 31st head: no surfaces
    OwnCharacter& headless = Own("characters/test/h31.char", kAxisMesh, "models/test/h31.md3");
    ASSERT_EQ(Register(headless), ktrue);
    // Without a head the character can still be posed, but has no surfaces to trace against.
    EXPECT_EQ(Record(headless).surfaceReady, 0);
    EXPECT_EQ(OwnedBytes(), held);
    EXPECT_EQ(poseService.registry.skeletonCount, 10u);
    EXPECT_EQ(poseService.registry.meshCount, 16u);
    EXPECT_EQ(poseService.surfaces.headCount, 4u);
}

TEST_F(PoseService, ProneTargetIsHitOnHisPresentedMeshOnlyOnceEveryHumanAcknowledged)
{
    gentity_t* shooter = Player(0, TEAM_ALLIES);
    gentity_t* target = Player(1, TEAM_AXIS);
    // Publishing once puts the manifest into the configstring, which Acknowledge needs for its
    // digest.
    Frame(2000, {shooter, target});
    ASSERT_FALSE(host.Configstring(VKR_PRESENTATION_MANIFEST_CS).empty());
    Acknowledge(0);
    Frame(2050, {shooter, target});
    // One of two humans has answered. Presentation stays off for everybody until the other has
    // too.
    EXPECT_FALSE(G_VKRPresentationEnabled());
    Acknowledge(1);

    VectorSet(target->client->ps.origin, 300, 0, 24);
    // The entity's trajectory is moved along with the player state, so that both describe the same
    // place when the frame is published.
    VectorCopy(target->client->ps.origin, target->s.pos.trBase);
    target->s.pos.trType = TR_STATIONARY;
    target->s.effect1Time |= 1 << 2; // prone
    level.time = 2100;
    // Runs before the frame is published, so that the prone animation has valid clocks by then.
    Animate(target, kProneIdle);
    Frame(2100, {shooter, target});
    ASSERT_TRUE(G_VKRPresentationEnabled());
    // Upper 16 bits all set mark s.time as carrying a published presentation. After he stands up
    // again it is plain 0.
    EXPECT_EQ((uint32_t)target->s.time & 0xFFFF0000u, 0xFFFF0000u);

    g_vkrPresentationQuery_t q;
    // 20 ms after the published frame, with the same time as shot time and as limit of what the
    // shooter can have received.
    ASSERT_EQ(G_VKRPresentationQuery(1, 2120, 2120, &q), G_VKR_PRESENTATION_AFFECTED);
    float low[3][3], high[3][3];
    ASSERT_EQ(G_VKRPosePresentationBounds(&q, low, high), 1);
    // through the middle of the body region, from far to the side
    vec3_t mid, start, end;
    for (int k = 0; k < 3; k++)
        mid[k] = (low[1][k] + high[1][k]) * 0.5f;
    // The segment is 1000 units long with the region's middle at fraction 0.5. A hit above 0.4 is
    // thus less than 100 units short of that middle.
    VectorSet(start, mid[0], mid[1] - 500, mid[2]);
    VectorSet(end, mid[0], mid[1] + 500, mid[2]);
    g_vkrPoseTraceResult_t tr;
    ASSERT_EQ(G_VKRPosePresentationTrace(&q, start, end, &tr, 1.0), G_VKR_POSE_TRACE_HIT);
    EXPECT_GE(tr.surface.region, 0);
    EXPECT_LT(tr.surface.fraction, 1.0);
    EXPECT_GT(tr.surface.fraction, 0.4); // the body lies near the middle of the segment
    EXPECT_TRUE(G_VKRPosePresentationTraceMatches(&tr, &q, start, end, 1.0));
    // A result matches only the query, end points and fraction limit it was traced with, so it
    // cannot be reused for a trace cut shorter at 0.99.
    EXPECT_FALSE(G_VKRPosePresentationTraceMatches(&tr, &q, start, end, 0.99));
    // a segment far above misses but still carries its key
    vec3_t high1 = {mid[0], mid[1] - 500, mid[2] + 400},
           high2 = {mid[0], mid[1] + 500, mid[2] + 400};
    ASSERT_EQ(G_VKRPosePresentationTrace(&q, high1, high2, &tr, 1.0), G_VKR_POSE_TRACE_MISS);
    // A miss is an answer too. Its key lets a caller recognise it later and spare a second trace.
    EXPECT_TRUE(G_VKRPosePresentationTraceMatches(&tr, &q, high1, high2, 1.0));

    // the bullet trace picks him by his triangles
    g_debugBullets.integer = 8;
    g_debugBulletsClient.integer = -1;
    // He has to be linked and have body contents to be considered by the bullet trace at all. The
    // direct traces above did without this.
    target->r.linked = ktrue;
    target->r.contents = CONTENTS_BODY_BIT;
    vkrBulletTraceContext_t context;
    memset(&context, 0, sizeof(context));
    context.shotTime = 2120;
    context.receiptCeiling = 2120;
    trace_t result;
    G_VKRTraceBullet(&result, shooter, start, end, &context);
    EXPECT_EQ(result.entityNum, 1);
    EXPECT_TRUE(context.hasSelection);
    EXPECT_TRUE(host.Printed("VKRHIT select target=1 geometry=triangles")) << host.printed;
    // The cvar is global, so the debug output is switched off again before the test goes on.
    g_debugBullets.integer = 0;

    // up again and standing: the boxes
    target->s.effect1Time &= ~(1 << 2);
    level.time = 2150;
    Animate(target, kAlertIdle);
    Frame(2150, {shooter, target});
    EXPECT_EQ(target->s.time, 0);
    // Standing with the idle animation he is not presented by mesh, so the query names the old
    // path and the boxes decide, although everyone has acknowledged.
    EXPECT_EQ(G_VKRPresentationQuery(1, 2160, 2160, &q), G_VKR_PRESENTATION_LEGACY);
}

TEST_F(PoseService, PastPoseIsTheNewestSampleBroughtForwardByLaterAssignments)
{
    gentity_t* target = Player(1, TEAM_AXIS);
    level.time = 3000;
    Animate(target, kAlertIdle);
    level.time = 3050;
    Animate(target, kProneIdle);
    g_vkrPoseQuery_t q;
    // Samples exist at 3000 and 3050. The newest one not later than 3020 is that of 3000, so the
    // alert animation is found.
    ASSERT_EQ(G_VKRPoseQuery(1, 3020, 3020, &q), 1);
    EXPECT_EQ(q.history.animation[0], kAlertIdle);
    // Bit 0 stands for the legs and bit 1 for the torso; 3 says that the clocks of both are valid.
    EXPECT_EQ(q.commandPhaseMask, 3u);
    ASSERT_EQ(G_VKRPoseQuery(1, 3050, 3050, &q), 1);
    EXPECT_EQ(q.history.animation[0], kProneIdle);
    // later than his own command time: nothing
    EXPECT_EQ(G_VKRPoseQuery(1, 3051, 3051, &q), 0);
    // a sample the shooter cannot have received yet is not used
    ASSERT_EQ(G_VKRPoseQuery(1, 3050, 3049, &q), 1);
    EXPECT_EQ(q.history.animation[0], kAlertIdle);
    // a respawn leaves the previous life out of reach
    target->client->ps.persistant[PERS_SPAWN_COUNT]++;
    EXPECT_EQ(G_VKRPoseQuery(1, 3050, 3050, &q), 0);
}

// the shared animation code flips the toggle bit of every new assignment: the clocks follow the
// numbers the player state holds, so the capture at the end of the command keeps them
TEST_F(PoseService, AnAnimationPlayedWithItsToggleBitKeepsItsClocks)
{
    gentity_t* target = Player(1, TEAM_AXIS);
    // Level start must have put the service's function into the script data; BG_PlayAnim reaches
    // the service through it and not by a direct call.
    ASSERT_EQ(level.animScriptData.animationAssigned, G_VKRPoseAnimationAssigned);
    // The shared code finds the hook through this global pointer, so it has to point at the
    // level's script data before BG_PlayAnim runs.
    globalScriptData = &level.animScriptData;
    playerState_t* ps = &target->client->ps;
    animModelInfo_t* model = target->client->pers.character->animModelInfo;
    level.time = 3000;
    ps->commandTime = 3000;
    ps->legsAnim = ps->torsoAnim = 0;
    G_VKRPoseBeginCommand(target);
    BG_PlayAnim(ps, model, kProneIdle, ANIM_BP_BOTH, 0, ktrue, kfalse, ktrue);
    G_VKRPoseEndCommand(target);
    // The channels started at 0 with the bit clear, so the new assignment sets it. Begin,
    // assignment and capture must agree on this full number, or the clocks would be dropped as
    // belonging to another animation.
    ASSERT_EQ(ps->legsAnim, kProneIdle | ANIM_TOGGLEBIT);
    g_vkrPoseQuery_t q;
    ASSERT_EQ(G_VKRPoseQuery(1, 3000, 3000, &q), 1);
    EXPECT_EQ(q.commandPhaseMask, 3u);
    EXPECT_EQ(q.history.animation[0], kProneIdle | ANIM_TOGGLEBIT);
    EXPECT_EQ(q.history.animation[1], kProneIdle | ANIM_TOGGLEBIT);
}

TEST_F(PoseService, EveryAssignmentCountsAsSeenAndOneDuringARewindIsRejected)
{
    gentity_t* target = Player(1, TEAM_AXIS);
    level.time = 3000;
    g_vkrPoseStats_t before, after;
    G_VKRPoseStats(&before);
    Animate(target, kAlertIdle); // legs and torso, both taken
    playerState_t* ps = &target->client->ps;
    // Set by hand around a single assignment, in place of a real rewind, and cleared before the
    // statistics are read.
    target->client->vkrRewind.active = 1;
    ps->legsAnim = kProneIdle;
    G_VKRPoseAnimationAssigned(ps, target->client->pers.character->animModelInfo, ANIM_BP_LEGS,
                               kAlertIdle, kProneIdle);
    target->client->vkrRewind.active = 0;
    G_VKRPoseStats(&after);
    // Two from Animate and one during the rewind. The last is in both totals, so accepted minus
    // rejected gives those that were taken.
    EXPECT_EQ(after.accepted - before.accepted, 3u) << "counted before the checks";
    EXPECT_EQ(after.rejected - before.rejected, 1u);
    const g_vkrPoseClient_t* slot = &poseService.clients[1];
    EXPECT_EQ(slot->context[0], 3) << "recorded as during a rewind";
    // The rejected assignment makes the legs clock invalid, since the animation it was running for
    // has been replaced. The torso was not touched and keeps its clock.
    EXPECT_EQ(slot->clocks[0].valid, 0);
    EXPECT_NE(slot->clocks[1].valid, 0);
}

TEST_F(PoseService, AfterTheServiceStopsEveryQueryAnswersNothing)
{
    gentity_t* target = Player(1, TEAM_AXIS);
    level.time = 3000;
    Animate(target, kAlertIdle);
    bg_character_t* soldier = BG_GetCharacter(TEAM_AXIS, 0);
    g_vkrPoseQuery_t q;
    // Shows that the sample and the identity exist before the shutdown, so the empty answers
    // afterwards are not merely those of a player without history.
    ASSERT_EQ(G_VKRPoseQuery(1, 3000, 3000, &q), 1);
    uint32_t mapGeneration = 0, generation = 0;
    ASSERT_EQ(G_VKRPosePresentationIdentity(target, &mapGeneration, &generation), 1);

    G_VKRPoseShutdown();
    EXPECT_EQ(G_VKRPoseQuery(1, 3000, 3000, &q), 0);
    EXPECT_EQ(G_VKRPosePresentationIdentity(target, &mapGeneration, &generation), 0);
    g_vkrPosePresentationMetadata_t metadata;
    EXPECT_EQ(G_VKRPosePresentationMetadata(target, &metadata), 0);
    g_vkrPoseAssetInfo_t info;
    EXPECT_EQ(G_VKRPoseAssetInfo(soldier, &info), 0);
    g_vkrPoseClipMetadata_t clip;
    EXPECT_EQ(G_VKRPoseClipMetadata(soldier, 0, &clip), 0);
    uint32_t profiles[64];
    // Both 0 profiles and the -1 of a refused call count as no answer here.
    EXPECT_LE(G_VKRPosePresentationProfiles(profiles, 64), 0);
    g_vkrPoseStats_t stats;
    G_VKRPoseStats(&stats);
    EXPECT_EQ(stats.initialized, 0u);
    EXPECT_EQ(stats.characters, 0u);
}

TEST_F(PoseService, AnimationAssignedOutsideACommandIsNotEvaluated)
{
    gentity_t* target = Player(1, TEAM_AXIS);
    level.time = 3000;
    Animate(target, kAlertIdle);
    playerState_t* ps = &target->client->ps;
    ps->torsoAnim = kProneIdle;
    // There is no begin or end around this one, so the time it started in the movement code is
    // unknown and the torso clock cannot be kept.
    G_VKRPoseAnimationAssigned(ps, target->client->pers.character->animModelInfo, ANIM_BP_TORSO,
                               kAlertIdle, kProneIdle);
    g_vkrPoseQuery_t q;
    ASSERT_EQ(G_VKRPoseQuery(1, 3000, 3000, &q), 1);
    // The legs keep bit 0 while the torso's bit 1 is gone. The query itself still succeeds; it is
    // the evaluation below that needs both channels.
    EXPECT_EQ(q.commandPhaseMask, 1u);
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    vkrPoseResult_t anchors;
    EXPECT_EQ(G_VKRPoseEvaluate(&q, axis, axis, 1, &anchors), 0);
}

// ---- ring limits ----

// the sample ring holds the last 64 samples; a capture with the command time and level time
// of the newest one replaces it
TEST_F(PoseService, SampleRingKeepsTheLast64AndOneFrameKeepsOneSample)
{
    gentity_t* target = Player(1, TEAM_AXIS);
    playerState_t* ps = &target->client->ps;
    const g_vkrPoseClient_t* slot = &poseService.clients[1];
    const struct
    {
        int captures;  // at command times 3000, 3001, ...
        int sameFrame; // more captures at the last command time, in the same frame
        uint32_t held;
        uint64_t dropped;
        int oldestTime; // the earliest command time a query still reaches
    } cases[] = {
        {1, 1, 1, 0, 3000},   {2, 3, 2, 0, 3000},   {64, 0, 64, 0, 3000},
        {65, 0, 64, 1, 3001}, {65, 2, 64, 1, 3001}, {130, 0, 64, 66, 3066},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.captures);
        ps->commandTime = level.time = 3000;
        // Runs at 3000, so each row starts with one sample whatever the row before it left behind.
        G_VKRPoseResetHistory(target); // empties the ring and takes the first sample
        g_vkrPoseStats_t before, after;
        G_VKRPoseStats(&before);
        // Starts at 1 because the reset made the first capture. With 130 captures the times run to
        // 3129; 64 are held, 66 are dropped and the oldest left is 3066.
        for (int i = 1; i < c.captures; i++)
        {
            ps->commandTime = level.time = 3000 + i;
            G_VKRPoseCapture(target);
        }
        // The clocks have not moved since the last capture, so these replace the newest sample and
        // neither fill the ring nor count as dropped.
        for (int i = 0; i < c.sameFrame; i++)
            G_VKRPoseCapture(target);
        G_VKRPoseStats(&after);
        EXPECT_EQ(slot->historyCount, c.held);
        EXPECT_EQ(after.samplesDropped - before.samplesDropped, c.dropped);
        g_vkrPoseQuery_t q;
        const int last = 3000 + c.captures - 1;
        EXPECT_EQ(G_VKRPoseQuery(1, c.oldestTime, last, &q), 1);
        EXPECT_EQ(q.history.commandTime, (uint32_t)c.oldestTime);
        EXPECT_EQ(G_VKRPoseQuery(1, c.oldestTime - 1, last, &q), 0) << "dropped";
        ASSERT_EQ(G_VKRPoseQuery(1, last, last, &q), 1);
        // A replacement still takes a new sequence number, so the sample found must carry the
        // latest one and not that of the first capture in the frame.
        EXPECT_EQ(q.history.sequence, slot->sequence) << "the newest capture is the sample";
    }
}

// the event ring holds the last 128 assignments; the 129th overwrites the oldest, and samples
// older than the overwritten event can no longer be a query's base
TEST_F(PoseService, The129thEventDropsTheOldestAndTheSamplesBeforeIt)
{
    gentity_t* target = Player(1, TEAM_AXIS);
    playerState_t* ps = &target->client->ps;
    animModelInfo_t* model = target->client->pers.character->animModelInfo;
    const g_vkrPoseClient_t* slot = &poseService.clients[1];
    ps->commandTime = level.time = 3000;
    int animation = kAlertIdle;
    // Switches the legs between the two animations, so that no call repeats the number already
    // playing. The command time stays at 3000 throughout, which leaves the sequence numbers alone
    // to order events and samples.
    auto assign = [&]()
    {
        const int previous = animation;
        animation = animation == kAlertIdle ? kProneIdle : kAlertIdle;
        ps->legsAnim = animation;
        G_VKRPoseAnimationAssigned(ps, model, ANIM_BP_LEGS, previous, animation);
    };
    G_VKRPoseBeginCommand(target);
    for (int i = 0; i < G_VKR_POSE_EVENTS; i++)
        assign();
    G_VKRPoseEndCommand(target); // the sample, newer than every event held so far
    // Kept to show later that the query still starts from this very sample.
    const uint64_t sample = slot->sequence;
    G_VKRPoseBeginCommand(target);
    // The ring of 128 was full, so these 128 replace exactly the events from before the sample.
    // All events after it are still held, and the pose can be brought forward without a gap.
    for (int i = 0; i < G_VKR_POSE_EVENTS; i++)
        assign(); // overwrite only events older than the sample
    ASSERT_EQ(slot->eventCount, (uint32_t)G_VKR_POSE_EVENTS);
    g_vkrPoseQuery_t q;
    ASSERT_EQ(G_VKRPoseQuery(1, 3000, 3000, &q), 1);
    EXPECT_EQ(q.history.sequence, sample) << "still a base";

    g_vkrPoseStats_t before, after;
    G_VKRPoseStats(&before);
    // The oldest event held is now the first one after the sample. With it gone, replaying from
    // that sample would miss an assignment, so the sample may no longer be used.
    assign(); // overwrites the first event after the sample
    G_VKRPoseStats(&after);
    EXPECT_EQ(after.eventsDropped - before.eventsDropped, 1u);
    EXPECT_EQ(slot->eventCount, (uint32_t)G_VKR_POSE_EVENTS);
    EXPECT_EQ(G_VKRPoseQuery(1, 3000, 3000, &q), 0) << "no sample left to start from";
    // Closes the command opened before the second run of assignments; a capture any earlier would
    // have given the query a newer sample to start from.
    G_VKRPoseEndCommand(target);
}

} // namespace
