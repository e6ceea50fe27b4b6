// The pose service with synthetic character assets served by the recording
// host: two characters registered at level start, the handshake between two
// clients, a prone target published and hit on his presented mesh, a standing
// one sent to the boxes.
#include <cstdio>
#include <cstring>
#include <string>

#include "../server/server_fixture.h"
#include "g_combat.h"
#include "g_vkr_pose_local.h"
#include "pose_asset_writer.h"

namespace
{

const char* const kAxisMesh = "models/players/temperate/axis/soldier/body.mdm";
const char* const kAlliedMesh = "models/players/temperate/allied/soldier/body.mdm";
constexpr int kProneIdle = 7; // the bundled animation group's eighth animation
constexpr int kAlertIdle = 0;

std::string Text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

class PoseService : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        G_VKRPresentationReset();
        const std::string mesh = Text(BuildMdm(CharacterMesh()));
        host.files[kAxisMesh] = mesh;
        host.files[kAlliedMesh] = mesh;
        host.files["animations/human/base/body.mdx"] = Text(BuildMdx(CharacterSkeleton(200)));
        host.files["animations/human/base/death.mdx"] = Text(BuildMdx(CharacterSkeleton(60)));
        host.files["models/players/hud/head.md3"] = Text(BuildMd3(CharacterHead()));
        StartLevel();
    }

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

    void Acknowledge(int n)
    {
        const std::string manifest = host.Configstring(VKR_PRESENTATION_MANIFEST_CS);
        char info[160];
        snprintf(info, sizeof(info), "\\ip\\192.0.2.%d\\name\\P%d\\vkr_pose\\2:%08x:%08x", n + 1, n,
                 BG_VKRPosePresentationManifestDigest(manifest.c_str()),
                 G_VKRPresentationChallenge(n));
        host.userinfo[n] = info;
        CallVm(GAME_CLIENT_USERINFO_CHANGED, n);
    }

    // the movement code's assignment of an animation to both channels
    void Animate(gentity_t* ent, int animation)
    {
        playerState_t* ps = &ent->client->ps;
        animModelInfo_t* model = ent->client->pers.character->animModelInfo;
        ps->commandTime = level.time;
        G_VKRPoseBeginCommand(ent);
        const int legs = ps->legsAnim, torso = ps->torsoAnim;
        ps->legsAnim = animation;
        G_VKRPoseAnimationAssigned(ps, model, ANIM_BP_LEGS, legs, animation);
        ps->torsoAnim = animation;
        G_VKRPoseAnimationAssigned(ps, model, ANIM_BP_TORSO, torso, animation);
        G_VKRPoseEndCommand(ent);
        ent->s.legsAnim = ps->legsAnim;
        ent->s.torsoAnim = ps->torsoAnim;
    }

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
    EXPECT_GE(stats.characters, 2u);
    EXPECT_EQ(stats.models, 2u); // body and death skeletons
    // one mesh file read for tags and surfaces alike, shared by both soldiers' bytes
    uint32_t profiles[64];
    const int count = G_VKRPosePresentationProfiles(profiles, 64);
    ASSERT_GE(count, 1);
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
    ASSERT_EQ(G_VKRPoseClipMetadata(soldier, 5 | 0x200, &clip), 1) << "the toggle bit is kept";
    EXPECT_EQ(clip.fullAnimation, 0x205);
    EXPECT_STREQ(clip.name, "climb_down");
    EXPECT_EQ(clip.firstFrame, 126);
    EXPECT_EQ(clip.numFrames, 20);
    EXPECT_EQ(clip.loopFrames, 20);
    EXPECT_EQ(clip.frameLerp, 50);
    EXPECT_EQ(clip.initialLerp, climb->initialLerp);
    EXPECT_EQ(clip.reversed, 1);
    EXPECT_EQ(clip.moveSpeed, 60) << "a declared speed is taken unchanged";
    EXPECT_EQ(clip.flags, climb->flags);
    EXPECT_EQ(clip.movetype, climb->movetype);
    EXPECT_STREQ(clip.mdxFile, "animations/human/base/body.mdx");

    // the skeleton's path is given in the path rule's form
    const std::string written = climb->mdxFileName;
    K_strncpyz(climb->mdxFileName, "Animations\\Human\\Base\\BODY.mdx", sizeof(climb->mdxFileName));
    ASSERT_EQ(G_VKRPoseClipMetadata(soldier, 5, &clip), 1);
    EXPECT_STREQ(clip.mdxFile, "animations/human/base/body.mdx");
    K_strncpyz(climb->mdxFileName, "animations/../body.mdx", sizeof(climb->mdxFileName));
    EXPECT_EQ(G_VKRPoseClipMetadata(soldier, 5, &clip), 0);
    EXPECT_EQ(clip.name[0], 0) << "cleared";
    K_strncpyz(climb->mdxFileName, written.c_str(), sizeof(climb->mdxFileName));
}

TEST_F(PoseService, ClipDataIsRefusedOutsideTheRegisteredUsableAnimations)
{
    bg_character_t* soldier = BG_GetCharacter(TEAM_AXIS, 0);
    g_vkrPoseCharacter_t* record = G_VKRPoseCharacterRecord(soldier);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->animationCount, 10);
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
        memset(&clip, 0x5a, sizeof(clip));
        EXPECT_EQ(G_VKRPoseClipMetadata(row.character, row.animation, &clip), 0);
        EXPECT_EQ(clip.fullAnimation, 0);
        EXPECT_EQ(clip.mdxFile[0], 0);
    }
    EXPECT_EQ(G_VKRPoseClipMetadata(soldier, 0, nullptr), 0);
    g_vkrPoseClipMetadata_t clip;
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
    static bg_character_t others[G_VKR_POSE_CHARACTERS + 1];
    g_vkrPoseStats_t stats;
    G_VKRPoseStats(&stats);
    const int room = G_VKR_POSE_CHARACTERS - (int)stats.characters;
    ASSERT_GT(room, 0);
    for (int i = 0; i <= room; i++)
    {
        others[i] = *soldier;
        EXPECT_EQ(G_VKRPoseRegisterCharacter(&others[i], &definition), i < room ? ktrue : kfalse)
            << "character " << stats.characters + i + 1;
    }
    EXPECT_EQ(G_VKRPoseRegisterCharacter(&others[0], &definition), ktrue);
    G_VKRPoseStats(&stats);
    EXPECT_EQ(stats.characters, 64u);
}

TEST_F(PoseService, MeshPathsAreHeldInTheRuleFormAndOddOnesRefused)
{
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
        K_strncpyz(definition.mesh, refused, sizeof(definition.mesh));
        EXPECT_EQ(G_VKRPoseRegisterCharacter(&other, &definition), kfalse) << refused;
    }
    K_strncpyz(definition.mesh, "Models\\Extra\\BODY.mdm", sizeof(definition.mesh));
    EXPECT_EQ(G_VKRPoseRegisterCharacter(&other, &definition), ktrue);
    G_VKRPoseStats(&after);
    const size_t size = host.files[kAxisMesh].size();
    EXPECT_EQ(after.ownedBytes, before.ownedBytes + size) << "read once";
    // the lower-case, forward-slash name finds the held file without reading again
    K_strncpyz(definition.mesh, "models/extra/body.mdm", sizeof(definition.mesh));
    host.files.erase("models/extra/body.mdm");
    EXPECT_EQ(G_VKRPoseRegisterCharacter(&other, &definition), ktrue);
    G_VKRPoseStats(&after);
    EXPECT_EQ(after.ownedBytes, before.ownedBytes + size);
}

TEST_F(PoseService, ProneTargetIsHitOnHisPresentedMeshOnlyOnceEveryHumanAcknowledged)
{
    gentity_t* shooter = Player(0, TEAM_ALLIES);
    gentity_t* target = Player(1, TEAM_AXIS);
    Frame(2000, {shooter, target});
    ASSERT_FALSE(host.Configstring(VKR_PRESENTATION_MANIFEST_CS).empty());
    Acknowledge(0);
    Frame(2050, {shooter, target});
    EXPECT_FALSE(G_VKRPresentationEnabled());
    Acknowledge(1);

    VectorSet(target->client->ps.origin, 300, 0, 24);
    VectorCopy(target->client->ps.origin, target->s.pos.trBase);
    target->s.pos.trType = TR_STATIONARY;
    target->s.effect1Time |= 1 << 2; // prone
    level.time = 2100;
    Animate(target, kProneIdle);
    Frame(2100, {shooter, target});
    ASSERT_TRUE(G_VKRPresentationEnabled());
    EXPECT_EQ((uint32_t)target->s.time & 0xFFFF0000u, 0xFFFF0000u);

    g_vkrPresentationQuery_t q;
    ASSERT_EQ(G_VKRPresentationQuery(1, 2120, 2120, &q), G_VKR_PRESENTATION_AFFECTED);
    float low[3][3], high[3][3];
    ASSERT_EQ(G_VKRPosePresentationBounds(&q, low, high), 1);
    // through the middle of the body region, from far to the side
    vec3_t mid, start, end;
    for (int k = 0; k < 3; k++)
        mid[k] = (low[1][k] + high[1][k]) * 0.5f;
    VectorSet(start, mid[0], mid[1] - 500, mid[2]);
    VectorSet(end, mid[0], mid[1] + 500, mid[2]);
    g_vkrPoseTraceResult_t tr;
    ASSERT_EQ(G_VKRPosePresentationTrace(&q, start, end, &tr, 1.0), G_VKR_POSE_TRACE_HIT);
    EXPECT_GE(tr.surface.region, 0);
    EXPECT_LT(tr.surface.fraction, 1.0);
    EXPECT_GT(tr.surface.fraction, 0.4); // the body lies near the middle of the segment
    EXPECT_TRUE(G_VKRPosePresentationTraceMatches(&tr, &q, start, end, 1.0));
    EXPECT_FALSE(G_VKRPosePresentationTraceMatches(&tr, &q, start, end, 0.99));
    // a segment far above misses but still carries its key
    vec3_t high1 = {mid[0], mid[1] - 500, mid[2] + 400},
           high2 = {mid[0], mid[1] + 500, mid[2] + 400};
    ASSERT_EQ(G_VKRPosePresentationTrace(&q, high1, high2, &tr, 1.0), G_VKR_POSE_TRACE_MISS);
    EXPECT_TRUE(G_VKRPosePresentationTraceMatches(&tr, &q, high1, high2, 1.0));

    // the bullet trace picks him by his triangles
    g_debugBullets.integer = 8;
    g_debugBulletsClient.integer = -1;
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
    g_debugBullets.integer = 0;

    // up again and standing: the boxes
    target->s.effect1Time &= ~(1 << 2);
    level.time = 2150;
    Animate(target, kAlertIdle);
    Frame(2150, {shooter, target});
    EXPECT_EQ(target->s.time, 0);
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
    ASSERT_EQ(G_VKRPoseQuery(1, 3020, 3020, &q), 1);
    EXPECT_EQ(q.history.animation[0], kAlertIdle);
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

TEST_F(PoseService, EveryAssignmentCountsAsSeenAndOneDuringARewindIsRejected)
{
    gentity_t* target = Player(1, TEAM_AXIS);
    level.time = 3000;
    g_vkrPoseStats_t before, after;
    G_VKRPoseStats(&before);
    Animate(target, kAlertIdle); // legs and torso, both taken
    playerState_t* ps = &target->client->ps;
    target->client->vkrRewind.active = 1;
    ps->legsAnim = kProneIdle;
    G_VKRPoseAnimationAssigned(ps, target->client->pers.character->animModelInfo, ANIM_BP_LEGS,
                               kAlertIdle, kProneIdle);
    target->client->vkrRewind.active = 0;
    G_VKRPoseStats(&after);
    EXPECT_EQ(after.accepted - before.accepted, 3u) << "counted before the checks";
    EXPECT_EQ(after.rejected - before.rejected, 1u);
    const g_vkrPoseClient_t* slot = &poseService.clients[1];
    EXPECT_EQ(slot->context[0], 3) << "recorded as during a rewind";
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
    G_VKRPoseAnimationAssigned(ps, target->client->pers.character->animModelInfo, ANIM_BP_TORSO,
                               kAlertIdle, kProneIdle);
    g_vkrPoseQuery_t q;
    ASSERT_EQ(G_VKRPoseQuery(1, 3000, 3000, &q), 1);
    EXPECT_EQ(q.commandPhaseMask, 1u);
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    vkrPoseResult_t anchors;
    EXPECT_EQ(G_VKRPoseEvaluate(&q, axis, axis, 1, &anchors), 0);
}

} // namespace
