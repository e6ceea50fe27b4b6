// Players on screen in the stand-in host: the sprites over a player's head, the gear on its
// back, the hovering mode, a gunner behind its gun, the wake in water, the head's frames,
// the local player's own body and the host's tag query.
#include "client_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace clienttest
{
namespace
{

const char* const kBodyMesh = "models/players/temperate/axis/soldier/body.mdm";
const char* const kHeadModel = "models/players/hud/head.md3";
const int kMate = 1; // client and entity number of the other player
// This and the three constants below are bits of renderfx. Some tests compare the whole field, so
// a stray extra bit fails them too; the head test masks out the single bit it cares about.
const int kMirrorOnly = 0x2;
const int kThroughWalls = 0x8;
const int kLightingOrigin = 0x20;
const int kHeadAnimated = 0x400;

// head animations: idle on frame 10, attack 40..44 at 20 a second, attack end 60..61
void writeHeadAnimations(const std::string& home)
{
    std::filesystem::create_directories(home + "/models/players/hud");
    std::ofstream out(home + "/models/players/hud/head.anim");
    // The entries carry no names, so an animation is known only by its place in the file: index 13
    // is the attack, 14 its end, and every other slot is idle. The frame ranges do not overlap, so
    // a frame number alone tells a test which animation is running.
    for (int i = 0; i < 16; i++)
    {
        if (i == 13)
            out << "40 5 20 5\n";
        else if (i == 14)
            out << "60 2 20 0\n";
        else
            out << "10 1 20 0\n";
    }
}

// Fixture with one other player standing at (-400, 0, 24). A test copies other, changes the copy,
// passes it to show, then reads what the last frame put in the scene through drawn, sprites,
// bodyOf or polysWith. Those helpers know nothing of earlier frames, so anything that changes over
// time has to be sampled frame by frame with walkFrame.
class PlayerRenderTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        // The animation file and the other player's string are put in place before startClient, so
        // the client finds them when it starts.
        writeHeadAnimations(home);
        setGameState();
        // Player strings start at 689, one for each client, so this is 690. The local client's own
        // string at 689 is not set here, which the mirror test relies on.
        host.setConfigstring(689 + kMate, "\\n\\Bob\\t\\1\\c\\0");
        ASSERT_TRUE(startClient()) << host.errorText();
        other.number = kMate;
        other.eType = ET_PLAYER;
        other.clientNum = kMate;
        other.pos.trType = TR_INTERPOLATE;
        VectorSet(other.pos.trBase, -400, 0, 24);
        // The player goes in slot 0, where show replaces it. A test that needs more entities has
        // to append them behind it.
        snapEntities.push_back(other);
    }

    // a new state of the other player, drawn for a few snapshots
    void show(const entityState_t& state, int snapshots = 2)
    {
        // Overwrites slot 0 rather than appending, so the player is never in the snapshot twice
        // and entities added later stay as they are.
        snapEntities[0] = state;
        // The length is given in snapshots but run in frames. A failed frame ends only this
        // helper: the test is marked as failed, yet its body carries on after the call.
        for (int i = 0; i < kSnapshotEvery * snapshots; i++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
    }

    std::vector<refEntity_t> drawn(const std::string& model)
    {
        // Returns copies, so the result stays usable while further frames are run. The model name
        // has to match in full.
        std::vector<refEntity_t> found;
        for (const refEntity_t& re : host.sceneEntities())
            if (re.reType == RT_MODEL && re.hModel && host.renderer().modelName(re.hModel) == model)
                found.push_back(re);
        return found;
    }

    std::vector<refEntity_t> sprites(const std::string& shader)
    {
        std::vector<refEntity_t> found;
        for (const refEntity_t& re : host.sceneEntities())
            if (re.reType == RT_SPRITE && host.renderer().shaderName(re.customShader) == shader)
                found.push_back(re);
        return found;
    }

    const refEntity_t* bodyOf(int number)
    {
        // Points into the host's scene list instead of copying, so it has to be fetched again
        // after more frames are run. With several matches the last one wins, so this cannot reveal
        // a body that was drawn twice.
        const refEntity_t* found = nullptr;
        for (const refEntity_t& re : host.sceneEntities())
            if (re.entityNum == number && re.hModel &&
                host.renderer().modelName(re.hModel) == kBodyMesh)
                found = &re;
        return found;
    }

    int polysWith(const std::string& shader)
    {
        int n = 0;
        // Polygons are not among the scene entities, so they are counted from the renderer calls
        // logged for the frame.
        for (const HostRenderCall& call : host.renderer().frameCalls())
            if (call.op == HOST_RENDER_ADD_POLY &&
                host.renderer().shaderName(call.handle) == shader)
                n++;
        return n;
    }

    // Tests change copies and leave this one alone, so it can be shown again at any time to return
    // to the plain standing player.
    entityState_t other = {};
};

TEST_F(PlayerRenderTest, StatusSpritesFloatOverTheHeadLowerInTheLowStance)
{
    // Heights are measured from the player's origin at z 24: standing, the sprite is at 24 + 52 =
    // 76, in the low stance at 24 + 16 = 40.
    struct Case
    {
        int eFlags;
        int effect1Time;
        const char* shader; // null: no status sprite
        float height;
    } cases[] = {
        {0x200, 0, "sprites/balloon3", 52},     // chatting, standing
        {0x200, 0x4, "sprites/balloon3", 16},   // chatting in the low stance
        {0x400, 0, "gfx/2d/net", 52},           // connection interrupted
        {0x400 | 0x200, 0x4, "gfx/2d/net", 16}, // the lost connection comes first
        {0x200 | 0x1, 0, nullptr, 0},           // the dead do not chat
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh copy, so flags from the case before do not carry over.
        entityState_t state = other;
        state.eFlags = c.eFlags;
        state.effect1Time = c.effect1Time;
        show(state);
        std::vector<refEntity_t> balloons = sprites("sprites/balloon3");
        std::vector<refEntity_t> nets = sprites("gfx/2d/net");
        if (!c.shader)
        {
            EXPECT_TRUE(balloons.empty() && nets.empty()) << c.eFlags;
            continue;
        }
        std::vector<refEntity_t>& shown = std::string(c.shader) == "gfx/2d/net" ? nets : balloons;
        ASSERT_EQ(shown.size(), 1u) << c.shader << " flags " << c.eFlags;
        EXPECT_NEAR(shown[0].origin[0], -400, 0.01f);
        EXPECT_NEAR(shown[0].origin[2], 24 + c.height, 0.01f) << c.shader;
        EXPECT_NEAR(shown[0].radius, 6.66f, 1e-4f);
        EXPECT_EQ(shown[0].shaderRGBA[3], 255);
        EXPECT_EQ(shown[0].renderfx, 0);
        // The expected list already holds one sprite, so a sum of one means the other list is
        // empty. This is what proves the order of precedence when both flags are set.
        EXPECT_EQ(balloons.size() + nets.size(), 1u);
    }
}

TEST_F(PlayerRenderTest, TeamMatesShowWhatTheyCarryThroughWallsWhenClose)
{
    struct Case
    {
        int effect1Time;
        int powerups;
        const char* icon;
    } cases[] = {
        {0x10, 0, "sprites/bombcarrier.tga"},
        {0, 1 << 6, "sprites/backpackcarrier.tga"},
        {0, 1 << 7, "sprites/backpackcarrier.tga"},
        {0x20, 0, "sprites/VIP.tga"},
        {0x40, 0, "sprites/hostage.tga"},
        {0x10 | 0x40, 1 << 6, "sprites/bombcarrier.tga"}, // the bomb comes first
    };
    // Every icon is looked up in every case, so a second mark drawn beside the expected one fails
    // the test. The last case depends on this: three things are carried and only the bomb may
    // show.
    const char* const icons[] = {"sprites/bombcarrier.tga", "sprites/backpackcarrier.tga",
                                 "sprites/VIP.tga", "sprites/hostage.tga"};
    for (const Case& c : cases)
    {
        entityState_t state = other;
        state.effect1Time = c.effect1Time;
        state.powerups = c.powerups;
        show(state);
        for (const char* icon : icons)
        {
            std::vector<refEntity_t> shown = sprites(icon);
            if (std::string(icon) != c.icon)
            {
                EXPECT_TRUE(shown.empty()) << icon << " for " << c.icon;
                continue;
            }
            ASSERT_EQ(shown.size(), 1u) << icon;
            EXPECT_NEAR(shown[0].origin[2], 24 + 52, 0.01f) << icon;
            // about 300 units from the eye: drawn as any sprite
            EXPECT_EQ(shown[0].renderfx, 0) << icon;
        }
    }
    // within 256 units the mark shows through walls
    entityState_t close = other;
    close.effect1Time = 0x10;
    // Moving from x -400 to -500 brings the player from about 300 units to about 200, under the
    // limit of 256.
    VectorSet(close.pos.trBase, -500, 0, 24);
    show(close);
    std::vector<refEntity_t> shown = sprites("sprites/bombcarrier.tga");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].renderfx, kThroughWalls);
    // a dead carrier or one of the other team shows nothing
    close.eFlags = 0x1;
    show(close);
    EXPECT_TRUE(sprites("sprites/bombcarrier.tga").empty());
    // The dead flag is cleared again so that the change of team alone can explain the missing
    // mark.
    close.eFlags = 0;
    host.setConfigstring(689 + kMate, "\\n\\Bob\\t\\2\\c\\0");
    // Changing the string in the host is not enough; this command tells the client that string 690
    // has changed. More snapshots than usual are then run so that it can take effect.
    host.addServerCommand("cs " + std::to_string(689 + kMate));
    show(close, 4);
    EXPECT_TRUE(sprites("sprites/bombcarrier.tga").empty());
}

TEST_F(PlayerRenderTest, BackGearHangsOnTheBackTagOfALivingPlayer)
{
    entityState_t state = other;
    state.effect1Time = 0x10; // carries the bomb
    state.powerups = 1 << 6;  // and the red objective
    show(state);
    const refEntity_t* body = bodyOf(kMate);
    ASSERT_NE(body, nullptr);
    // the tag model only carries the gear's tag: it is placed, not drawn
    EXPECT_TRUE(drawn("models/players/temperate/common/backweaptagmodel.md3").empty());
    // facing along +x with identity axes: the host's back tag is 6 behind and 44 up, and
    // the back-weapon tag sits at the tag model's own origin
    std::vector<refEntity_t> bomb = drawn("models/multiplayer/dynamite/dynamite_backmodel.md3");
    ASSERT_EQ(bomb.size(), 1u);
    // The tag's offset is added to the player's origin: -400 - 6 = -406 along x, and 24 + 44 = 68
    // in height.
    EXPECT_NEAR(bomb[0].origin[0], -406, 0.01f);
    EXPECT_NEAR(bomb[0].origin[2], 24 + 44, 0.01f);
    EXPECT_EQ(bomb[0].renderfx, kLightingOrigin);
    // The gear is lit from a point 31 above the player's origin, at z 55, and not from its own
    // place at 68. The flag checked above makes the renderer use that point.
    EXPECT_NEAR(bomb[0].lightingOrigin[2], 24 + 31, 0.01f);
    std::vector<refEntity_t> pack = drawn("models/multiplayer/ctf/backpack_red.md3");
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_NEAR(pack[0].origin[0], -406, 0.01f);
    EXPECT_TRUE(drawn("models/multiplayer/ctf/backpack_blue.md3").empty());

    state.eFlags = 0x1; // dead: nothing on the back
    show(state);
    EXPECT_TRUE(drawn("models/multiplayer/dynamite/dynamite_backmodel.md3").empty());
    EXPECT_TRUE(drawn("models/multiplayer/ctf/backpack_red.md3").empty());
    // Alive again, without the bomb and with bit 7 in place of bit 6: the blue pack has to appear
    // without the bomb, so the two do not depend on each other.
    state.eFlags = 0;
    state.effect1Time = 0;
    state.powerups = 1 << 7;
    show(state);
    EXPECT_TRUE(drawn("models/multiplayer/dynamite/dynamite_backmodel.md3").empty());
    EXPECT_EQ(drawn("models/multiplayer/ctf/backpack_blue.md3").size(), 1u);
}

TEST_F(PlayerRenderTest, HoveringPlayerBobsWhileStandingStillWithoutAHead)
{
    entityState_t state = other;
    state.eFlags = 0x1000000;
    show(state);
    // The start values lie outside any real offset, so the first frame sets both ends. The range
    // is needed because the limits on reach alone would also pass for a model that never moves.
    float lowest[3] = {1e9f, 1e9f, 1e9f}, highest[3] = {-1e9f, -1e9f, -1e9f};
    // Runs about one second of frames, checking the limits in each.
    for (int i = 0; i < 1000 / kFrameMsec; i++)
    {
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
        std::vector<refEntity_t> body = drawn("models/players/vc100/vc100.md3");
        ASSERT_EQ(body.size(), 1u);
        EXPECT_EQ(body[0].customSkin, 0);
        const float place[3] = {-400, 0, 24};
        const float reach[3] = {1.86f, 0.82f, 1.38f};
        for (int k = 0; k < 3; k++)
        {
            float d = body[0].origin[k] - place[k];
            EXPECT_LE(std::fabs(d), reach[k] + 1e-3f) << "axis " << k;
            lowest[k] = std::min(lowest[k], d);
            highest[k] = std::max(highest[k], d);
        }
        EXPECT_TRUE(drawn(kHeadModel).empty());
        EXPECT_TRUE(drawn(kBodyMesh).empty());
    }
    // standing still, it still moves on every axis
    for (int k = 0; k < 3; k++)
        EXPECT_GT(highest[k] - lowest[k], 0.01f) << "axis " << k;
}

TEST_F(PlayerRenderTest, GunnerStandsBehindTheBarrelItMansAtItsOwnHeight)
{
    entityState_t barrel = {};
    barrel.number = 7;
    barrel.eType = ET_MG42_BARREL;
    // This ties the barrel to the player who mans it.
    barrel.otherEntityNum = kMate;
    barrel.pos.trType = TR_STATIONARY;
    VectorSet(barrel.pos.trBase, -300, 50, 40);
    // Goes in slot 1, so show leaves it alone and pop_back can remove it later.
    snapEntities.push_back(barrel);
    entityState_t state = other;
    state.eFlags = 0x20;
    state.apos.trType = TR_INTERPOLATE;
    state.apos.trBase[YAW] = 90; // looking along +y
    show(state);
    const refEntity_t* body = bodyOf(kMate);
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->origin[0], -300, 0.01f);
    // Looking along +y, behind means a smaller y: 50 - 36 = 14, while x stays at the barrel's
    // -300. The height is the player's own 24, not the barrel's 40.
    EXPECT_NEAR(body->origin[1], 50 - 36, 0.01f);
    EXPECT_NEAR(body->origin[2], 24, 0.01f);
    // without the barrel in the snapshot it stands where it is
    snapEntities.pop_back();
    // The manning flag is still set, so only the missing barrel can account for the return to
    // -400.
    show(state);
    body = bodyOf(kMate);
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->origin[0], -400, 0.01f);
}

TEST_F(PlayerRenderTest, WadingPlayerLeavesAWakeOnTheWaterSurface)
{
    entityState_t state = other;
    VectorSet(state.pos.trBase, 0, 400, 30); // in the basin north of the warehouse
    show(state);
    EXPECT_EQ(polysWith("wake"), 1);
    // The player stays in the water, so the wake disappears because of this setting alone.
    host.cvars().set("cg_shadows", "0", HOST_SET_MODULE);
    show(state);
    EXPECT_EQ(polysWith("wake"), 0);
    // Shadows are turned back on first; otherwise the dry ground check would pass whatever the
    // ground was.
    host.cvars().set("cg_shadows", "1", HOST_SET_MODULE);
    VectorSet(state.pos.trBase, -400, 0, 24); // dry ground
    show(state);
    EXPECT_EQ(polysWith("wake"), 0);
}

TEST_F(PlayerRenderTest, HeadRunsItsAttackFramesWhileFiringLongAndAfter)
{
    auto head = [&]()
    {
        std::vector<refEntity_t> heads = drawn(kHeadModel);
        EXPECT_EQ(heads.size(), 1u);
        // With no head drawn this returns a zeroed entity instead of reading past an empty list.
        // Its frame is 0, the same as a dead player's, so the count check above is what catches a
        // missing head there.
        return heads.empty() ? refEntity_t{} : heads[0];
    };
    show(other);
    EXPECT_EQ(head().frame, 10);
    EXPECT_TRUE(head().renderfx & kHeadAnimated);

    entityState_t firing = other;
    firing.eFlags = 0x80;
    show(firing, 2); // under half a second of fire: still idle
    EXPECT_EQ(head().frame, 10);
    // The exact moment the attack begins is not pinned down. It is enough that one of the frames
    // 40 to 44 turns up during the next 700 ms.
    bool attacked = false;
    for (int t = 0; t < 700; t += kFrameMsec)
    {
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
        int frame = head().frame;
        attacked = attacked || (frame >= 40 && frame <= 44);
    }
    EXPECT_TRUE(attacked);
    // One snapshot only, because the ending is short: two frames at 20 a second last 100 ms, and a
    // longer wait could run past it before the loop starts looking.
    show(other, 1);
    bool ended = false;
    for (int t = 0; t < 300; t += kFrameMsec)
    {
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
        ended = ended || head().frame == 60 || head().frame == 61;
    }
    EXPECT_TRUE(ended);
    // Gives the ending time to finish, so the head has to come back to idle by itself.
    for (int t = 0; t < 600; t += kFrameMsec)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    EXPECT_EQ(head().frame, 10);

    entityState_t dead = other;
    dead.eFlags = 0x1;
    show(dead);
    // A dead player's head is held at frame 0, not at idle frame 10, and loses the animated bit.
    EXPECT_EQ(head().frame, 0);
    EXPECT_FALSE(head().renderfx & kHeadAnimated);
}

TEST_F(PlayerRenderTest, LocalPlayersBodyIsDrawnForMirrorsInFirstPerson)
{
    show(other);
    EXPECT_EQ(bodyOf(0), nullptr); // no player string for the local client yet
    host.setConfigstring(689, "\\n\\Me\\t\\1\\c\\0");
    host.addServerCommand("cs 689");
    show(other, 4);
    const refEntity_t* self = bodyOf(0);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->renderfx, kLightingOrigin | kMirrorOnly);
    // The tolerance is a whole unit here, much wider than for the other player.
    EXPECT_NEAR(self->origin[0], ps.origin[0], 1.0f);
    EXPECT_NEAR(self->origin[1], ps.origin[1], 1.0f);
    // drawn once per frame however often the pass runs
    int bodies = 0;
    // Counts the matches, since bodyOf would hide a duplicate. Each comparison adds 0 or 1.
    for (const refEntity_t& re : host.sceneEntities())
        bodies += re.entityNum == 0 && host.renderer().modelName(re.hModel) == kBodyMesh;
    EXPECT_EQ(bodies, 1);
}

TEST_F(PlayerRenderTest, HostTagQueryPlacesTheTagOnTheDrawnBody)
{
    show(other);
    orientation_t where = {};
    // The query returns 1 when it has filled in the orientation. Pointers travel as plain
    // integers, so the compiler cannot check that their types or order are right.
    ASSERT_EQ(host.callModule(CG_GET_TAG, kMate, (intptr_t) "tag_head", (intptr_t)&where), 1);
    EXPECT_NEAR(where.origin[0], -400, 0.01f);
    EXPECT_NEAR(where.origin[2], 24 + 52, 0.01f);
    EXPECT_NEAR(where.axis[0][0], 1, 1e-4f);
    EXPECT_NEAR(where.axis[2][2], 1, 1e-4f);
    // an unknown tag, a client not in the snapshot and numbers outside the table: no answer
    EXPECT_EQ(host.callModule(CG_GET_TAG, kMate, (intptr_t) "tag_nothing", (intptr_t)&where), 0);
    EXPECT_EQ(host.callModule(CG_GET_TAG, 3, (intptr_t) "tag_head", (intptr_t)&where), 0);
    // Just past the end, below zero and far beyond the table, whereas client 3 above is a valid
    // number with no player in the snapshot.
    EXPECT_EQ(host.callModule(CG_GET_TAG, 64, (intptr_t) "tag_head", (intptr_t)&where), 0);
    EXPECT_EQ(host.callModule(CG_GET_TAG, -1, (intptr_t) "tag_head", (intptr_t)&where), 0);
    EXPECT_EQ(host.callModule(CG_GET_TAG, 1 << 20, (intptr_t) "tag_head", (intptr_t)&where), 0);
}

} // namespace
} // namespace clienttest
