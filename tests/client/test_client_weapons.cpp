// Weapons in hand with the client module linked into the test, in the stand-in host: the
// weapon media files of the map's gear (with a parse error and the default folder), the
// weapon banks, the local player's view weapon and another player's weapon on their tags,
// the muzzle flash, firing sounds by distance, the echo and the view kick.
#include "client_fixture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "cg_weapons.h"

namespace clienttest
{
namespace
{

const int kAk47 = 43;  // TH8
const int kMp5sd = 41; // TH3: suppressed and subsonic
const int kGlock = 39; // SH2
const int kOther = 5;
const int kOtherClient = 1;

const char* const kGear = R"(gear_manager
{
	gm_playerSkinGroup		temperate
	gm_playerVoiceGroup		default
	gm_playerIconGroup		default
	gm_custom_weaponGroup	fixture
	gm_mapoverbrightbits	2
	gm_weapon { weaponID TH8 weaponFile ak47 team other slot primary requiredSkill 1 1 1 startClips 3 }
	gm_weapon { weaponID TH3 weaponFile mp5sd team other slot primary requiredSkill 1 1 1 startClips 3 }
	gm_weapon { weaponID SH2 weaponFile glock team other slot secondary requiredSkill 1 1 1 startClips 3 }
}
)";

const char* const kAkMedia = R"(// the fixture rifle
weaponDef
{
	client
	{
		handsModel		"models/weapons/ak47/v_hands.md3"
		weaponConfig	"models/weapons/ak47/weapon.cfg"
		flashSound		"sound/weapons/ak47/fire1.wav"
		flashSound		"sound/weapons/ak47/fire2.wav"
		flashSound		"sound/weapons/ak47/fire3.wav"
		flashSound		"sound/weapons/ak47/fire4.wav"
		flashSound		"sound/weapons/ak47/fire5.wav"
		flashEchoSound	"sound/weapons/ak47/echo1.wav"
		flashEchoSound	"sound/weapons/ak47/echo2.wav"
		flashEchoSound	"sound/weapons/ak47/echo3.wav"
		flashEchoSound	"sound/weapons/ak47/echo4.wav"
		gunViewOffset	1 2 3
		foreShorten		0.5
		ejectBrassFunc	"MachineGunEjectBrass"
		firstPerson
		{
			model		"models/weapons/ak47/v_ak47.md3"
			flashModel	"models/weapons/ak47/v_flash.md3"
			axisSkin	"models/weapons/ak47/v_ak47_axis.skin"
			weaponLink
			{
				part 0 { tag "tag_barrel" model "models/weapons/ak47/v_barrel.md3" }
				part 1 { tag "tag_scope" model "models/weapons/ak47/v_scope.md3" RDF_TACVIEW }
			}
		}
		thirdPerson
		{
			model		"models/weapons/ak47/ak47.md3"
			flashModel	"models/weapons/ak47/flash.md3"
		}
	}
}
)";

// 13 rows; the barrel (part 0) moves in the attacks, the scope (part 1) hides in a reload
const char* const kAkConfig = R"(newfmt
0 20 20 20 1 0 0
20 20 20 20 0 0 0
40 10 30 0 1 1 0
50 6 30 0 1 1 0
56 6 30 0 1 1 0
62 8 20 0 0 0 0
70 8 20 0 0 0 0
78 30 20 0 0 1 2
108 30 20 0 0 1 0
138 30 20 0 0 1 0
168 8 20 0 0 0 0
176 8 20 0 0 0 0
184 8 20 0 0 0 0
)";

// line 8 names part 7 of 0..6
const char* const kBadGlock = R"(weaponDef
{
	client
	{
		firstPerson
		{
			weaponLink
			{	part 7 { tag "tag_barrel" }
			}
		}
	}
}
)";

const char* const kDefaultMedia = R"(weaponDef
{
	client
	{
		flashSound		"sound/weapons/%s/fire.wav"
		thirdPerson { model "models/weapons/%s/%s.md3" }
	}
}
)";

class WeaponsTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        write("maps/kv_depot_gt5.gear", kGear);
        write("custom/fixture/weapons/ak47.weap", kAkMedia);
        write("models/weapons/ak47/weapon.cfg", kAkConfig);
        copyBundled("custom/default/weapons/ak47.specs", "custom/fixture/weapons/ak47.specs");
        write("custom/fixture/weapons/glock.weap", kBadGlock);
        write("custom/default/weapons/glock.weap", defaultMedia("glock"));
        write("custom/default/weapons/mp5sd.weap", defaultMedia("mp5sd"));
        setGameState();
        host.setConfigstring(689, "\\n\\Me\\t\\1\\c\\0");
        host.setConfigstring(689 + kOtherClient, "\\n\\Bob\\t\\2\\c\\0");
        ASSERT_TRUE(startClient()) << host.errorText();
    }

    void write(const std::string& name, const std::string& text)
    {
        std::string path = home + "/" + name;
        for (size_t at = path.find('/', home.size() + 1); at != std::string::npos;
             at = path.find('/', at + 1))
            mkdir(path.substr(0, at).c_str(), 0755);
        std::ofstream(path) << text;
    }
    void copyBundled(const std::string& from, const std::string& to)
    {
        std::string text;
        ASSERT_TRUE(host.files().readAll(from, text));
        write(to, text);
    }
    static std::string defaultMedia(const std::string& name)
    {
        char text[512];
        std::snprintf(text, sizeof(text), kDefaultMedia, name.c_str(), name.c_str(), name.c_str());
        return text;
    }

    std::string modelName(qhandle_t h) { return h ? host.renderer().modelName(h) : ""; }

    // the last scene entity drawn with this model in the last frame
    const refEntity_t* drawn(const std::string& model)
    {
        const refEntity_t* found = nullptr;
        for (const refEntity_t& re : host.sceneEntities())
            if (re.hModel && host.renderer().modelName(re.hModel) == model)
                found = &re;
        return found;
    }

    void expectOnTag(const refEntity_t& child, const refEntity_t& parent, const float tag[3],
                     const char* what)
    {
        for (int k = 0; k < 3; k++)
        {
            float expected = parent.origin[k];
            for (int i = 0; i < 3; i++)
                expected += tag[i] * parent.axis[i][k];
            EXPECT_NEAR(child.origin[k], expected, 0.01f) << what << " axis " << k;
        }
    }

    size_t soundsBefore = 0;
    std::vector<HostSoundCall> newSounds()
    {
        std::vector<HostSoundCall> out(host.sounds().begin() + (long)soundsBefore,
                                       host.sounds().end());
        soundsBefore = host.sounds().size();
        return out;
    }

    // another entity of the snapshot firing `weapon` at `distance` units ahead of the eye
    std::vector<HostSoundCall> shotFrom(int weapon, float distance)
    {
        centity_t* cent = &cg_entities[kOther];
        std::memset(cent, 0, sizeof(*cent));
        cent->currentState.number = kOther;
        cent->currentState.clientNum = kOtherClient;
        cent->currentState.eType = ET_PLAYER;
        cent->currentState.weapon = weapon;
        cent->currentState.event = EV_FIRE_WEAPON;
        VectorMA(cg.refdef.vieworg, distance, cg.refdef.viewaxis[0], cent->lerpOrigin);
        newSounds();
        CG_FireWeapon(cent);
        return newSounds();
    }
};

TEST_F(WeaponsTest, MediaFileFillsModelsPartsSoundsAndTheAnimationConfiguration)
{
    const vkr_weaponInfo_t& ak = vkr_cg_weapons[kAk47];
    ASSERT_TRUE(ak.registered);
    EXPECT_EQ(modelName(ak.handsModel), "models/weapons/ak47/v_hands.md3");
    EXPECT_EQ(modelName(ak.weaponModel[W_FP_MODEL].model), "models/weapons/ak47/v_ak47.md3");
    EXPECT_EQ(modelName(ak.weaponModel[W_TP_MODEL].model), "models/weapons/ak47/ak47.md3");
    EXPECT_NE(ak.weaponModel[W_FP_MODEL].skin[1], 0);
    EXPECT_EQ(ak.weaponModel[W_FP_MODEL].skin[0], 0);
    EXPECT_STREQ(ak.partModels[W_FP_MODEL][0].tagName, "tag_barrel");
    EXPECT_EQ(ak.partModels[W_FP_MODEL][1].tacView, 1);
    EXPECT_FLOAT_EQ(ak.gunViewOffset[2], 3);
    EXPECT_EQ(ak.ejectBrass, 1);
    // five fire sounds: the first four kept, one warning
    for (int i = 0; i < 4; i++)
        EXPECT_NE(ak.flashSound[i], 0) << i;
    const std::string& console = host.consoleText();
    const char* warning = "WARNING: only up to 4 flashSounds supported per weapon";
    ASSERT_NE(console.find(warning), std::string::npos);
    EXPECT_EQ(console.find(warning, console.find(warning) + 1), std::string::npos);
    // the configuration's new format: 20 fps gives 50 ms frames, part and hidden bits
    EXPECT_EQ(ak.animations[WEAP_IDLE1].frameLerp, 50);
    EXPECT_EQ(ak.animations[WEAP_ATTACK1].frameLerp, 33);
    EXPECT_EQ(ak.animations[WEAP_ATTACK1].moveSpeed, 0x1 | 0x80);
    EXPECT_EQ(ak.animations[WEAP_RELOAD1].moveSpeed, 0x80 | (2 << 8));
    EXPECT_EQ(ak.animations[WEAP_DROP2].firstFrame, 184);
    // the classic record is derived from it, with the brass routine
    EXPECT_EQ(cg_weapons[kAk47].handsModel, ak.handsModel);
    EXPECT_NE(cg_weapons[kAk47].ejectBrassFunc, nullptr);
    EXPECT_EQ(cg_weapons[kGlock].ejectBrassFunc, nullptr);
}

TEST_F(WeaponsTest, BadPartIndexIsReportedWithFileAndLineAndTheDefaultFolderIsTried)
{
    const std::string& console = host.consoleText();
    EXPECT_NE(console.find("^1ERROR: custom/fixture/weapons/glock.weap, line 8: part index out "
                           "of bounds\n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("client failed to register media for weapon 39 from "
                           "custom/fixture/weapons/glock.weap, trying default ..."),
              std::string::npos);
    // the default folder's weapon file and its specs are used
    EXPECT_EQ(modelName(vkr_cg_weapons[kGlock].weaponModel[W_TP_MODEL].model),
              "models/weapons/glock/glock.md3");
    EXPECT_EQ(weaponDef[kGlock].maxclip, 17);
    // the suppressed gun has no file in the map's folder at all
    EXPECT_EQ(modelName(vkr_cg_weapons[kMp5sd].weaponModel[W_TP_MODEL].model),
              "models/weapons/mp5sd/mp5sd.md3");
    EXPECT_TRUE(weaponDef[kMp5sd].suppressed);
    // a weapon the gear does not name is registered with empty media
    EXPECT_TRUE(vkr_cg_weapons[kAk47 + 1].registered);
    EXPECT_EQ(vkr_cg_weapons[kAk47 + 1].weaponModel[W_TP_MODEL].model, 0);
}

TEST_F(WeaponsTest, OldFormatConfigurationLeavesThePartBitsEmpty)
{
    write("models/old.cfg", "// old\n0 20 0 20\n20 20 20 30\n");
    vkr_weaponInfo_t info;
    std::memset(&info, 0, sizeof(info));
    ASSERT_EQ(VKR_CG_ParseWeaponConfig("models/old.cfg", &info), 1);
    EXPECT_EQ(info.animations[0].frameLerp, 1000); // 0 frames a second
    EXPECT_EQ(info.animations[1].loopFrames, 20);  // loop held to the frame count
    EXPECT_EQ(info.animations[1].moveSpeed, 0);
    EXPECT_EQ(info.animations[12].numFrames, 0); // missing rows read 0
    EXPECT_EQ(VKR_CG_ParseWeaponConfig("models/none.cfg", &info), 0);
}

TEST_F(WeaponsTest, WeaponBanksAndEquivalentWeapons)
{
    struct Case
    {
        int weapon;
        bool found;
        int bank, cycle;
    } cases[] = {{23, true, 1, 17},   {61, true, 7, 1}, {10, true, 1, 21}, {1, true, 3, 0},
                 {55, false, -1, -1}, {0, false, 0, 0}, {64, false, 0, 0}};
    for (const Case& c : cases)
    {
        int bank = -1, cycle = -1;
        EXPECT_EQ(CG_WeaponIndex(c.weapon, &bank, &cycle) != kfalse, c.found) << c.weapon;
        EXPECT_EQ(bank, c.bank) << c.weapon;
        EXPECT_EQ(cycle, c.cycle) << c.weapon;
    }
    EXPECT_EQ(getEquivWeapon(52), 14);
    EXPECT_EQ(getEquivWeapon(14), 52);
    EXPECT_EQ(getEquivWeapon(24), 23);
    EXPECT_EQ(getEquivWeapon(55), 55);
}

TEST_F(WeaponsTest, ViewWeaponHangsOnTheHandsAndItsPartsOnTheWeapon)
{
    ps.weapon = kAk47;
    for (int i = 0; i < kSnapshotEvery * 3; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    const refEntity_t* hands = drawn("models/weapons/ak47/v_hands.md3");
    const refEntity_t* gun = drawn("models/weapons/ak47/v_ak47.md3");
    const refEntity_t* barrel = drawn("models/weapons/ak47/v_barrel.md3");
    ASSERT_TRUE(hands && gun && barrel);
    EXPECT_EQ(hands->renderfx, 13);
    // the hip offset of the rifle in the hands' axes: forward 1 + 5; side 2, less 2 for the
    // default gun position 1; up -5 + 3
    const float weaponTag[3] = {10 + 6, -8 + 0, 36 - 2};
    expectOnTag(*gun, *hands, weaponTag, "weapon");
    // the barrel on the weapon's tag; the weapon's forward axis foreshortened by half
    const float barrelTag[3] = {18, 0, 4};
    expectOnTag(*barrel, *gun, barrelTag, "barrel");
    EXPECT_NEAR(VectorLength(gun->axis[0]), 0.5f, 1e-4f);
    // the character's arms skin comes before the weapon's team skins
    std::string skin = host.renderer().skinName(gun->customSkin);
    ASSERT_GT(skin.size(), 10u);
    EXPECT_EQ(skin.substr(skin.size() - 10), "_arms.skin") << skin;
    // the scope is a tactical-view part: not drawn while not aiming
    EXPECT_EQ(drawn("models/weapons/ak47/v_scope.md3"), nullptr);
}

TEST_F(WeaponsTest, AimingMovesTheWeaponToItsSightAndShowsTheTacticalPart)
{
    ps.weapon = kAk47;
    // the server says the player aims; the client follows once its own request is old
    for (int i = 0; i < 80; i++)
    {
        ps.stats[8] |= 4;
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    }
    ASSERT_TRUE(cg.vkrAimActive && cg.vkrAimComplete);
    const refEntity_t* hands = drawn("models/weapons/ak47/v_hands.md3");
    const refEntity_t* gun = drawn("models/weapons/ak47/v_ak47.md3");
    ASSERT_TRUE(hands && gun);
    // fully aimed: forward 4 + 1 + 5; side 13 - 2 + 2; up 10 - 5 + 3
    const float weaponTag[3] = {10 + 10, -8 + 13, 36 + 8};
    expectOnTag(*gun, *hands, weaponTag, "aimed weapon");
    EXPECT_FLOAT_EQ(cg.vkrTacticalScale, 1.0f);
    EXPECT_NE(drawn("models/weapons/ak47/v_scope.md3"), nullptr);
}

TEST_F(WeaponsTest, MuzzleFlashShowsOnlyThirtyMillisecondsAfterTheShot)
{
    ps.weapon = kAk47;
    for (int i = 0; i < kSnapshotEvery * 3; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    centity_t* self = &cg.predictedPlayerEntity;
    self->currentState.weapon = kAk47;
    self->currentState.number = self->currentState.clientNum = 0;
    struct Case
    {
        int since;
        bool flash;
    } cases[] = {{0, true}, {16, true}, {29, true}, {30, false}, {31, false}, {200, false}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(walkFrame(0));
        // the next frame draws at cg.time + 16
        self->muzzleFlashTime = cg.time + kFrameMsec - c.since;
        ASSERT_TRUE(walkFrame(0));
        EXPECT_EQ(drawn("models/weapons/ak47/v_flash.md3") != nullptr, c.flash) << c.since;
    }
}

TEST_F(WeaponsTest, OtherPlayersWeaponIsOnTheBodysWeaponTagWithItsTeamSkin)
{
    entityState_t other = {};
    other.number = kOther;
    other.eType = ET_PLAYER;
    other.clientNum = kOtherClient;
    other.weapon = kAk47;
    other.pos.trType = TR_INTERPOLATE;
    VectorSet(other.pos.trBase, -400, 0, 24);
    snapEntities.push_back(other);
    for (int i = 0; i < kSnapshotEvery * 3; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    const refEntity_t* body = drawn("models/players/temperate/allied/soldier/body.mdm");
    const refEntity_t* gun = drawn("models/weapons/ak47/ak47.md3");
    ASSERT_TRUE(body && gun);
    // a weapon of more than two magazines sits one unit lower on the tag
    ASSERT_GT(weaponDef[kAk47].maxammo, 2);
    const float weaponTag[3] = {10, -8, 36 - 1};
    expectOnTag(*gun, *body, weaponTag, "third-person weapon");
    EXPECT_NEAR(VectorLength(gun->axis[0]), 1.075f, 1e-4f);
    // a third-person weapon carries no first-person parts
    EXPECT_EQ(drawn("models/weapons/ak47/v_barrel.md3"), nullptr);
    EXPECT_EQ(cg_entities[kOther].pe.gunRefEntFrame, cg.clientFrame);
}

TEST_F(WeaponsTest, TagPlacementAddsTheOffsetInTheParentsAxesAndKeepsOwnRotation)
{
    refEntity_t parent = {}, child = {};
    VectorSet(parent.origin, 100, 0, 0);
    VectorSet(parent.axis[0], 0, 1, 0); // turned a quarter to the left
    VectorSet(parent.axis[1], -1, 0, 0);
    VectorSet(parent.axis[2], 0, 0, 1);
    const vec3_t offset = {1, 2, 3};
    CG_PositionEntityOnTag(&child, &parent, "tag_weapon", 0, offset);
    // (10 + 1) forward, (-8 + 2) left, (36 + 3) up of the parent
    EXPECT_NEAR(child.origin[0], 106, 1e-4f);
    EXPECT_NEAR(child.origin[1], 11, 1e-4f);
    EXPECT_NEAR(child.origin[2], 39, 1e-4f);
    EXPECT_NEAR(child.axis[0][1], 1, 1e-6f);

    // a child rolled on its own keeps that roll on the tag
    refEntity_t rolled = {};
    VectorSet(rolled.axis[0], 1, 0, 0);
    VectorSet(rolled.axis[1], 0, 0, 1);
    VectorSet(rolled.axis[2], 0, -1, 0);
    CG_PositionRotatedEntityOnTag(&rolled, &parent, "tag_weapon");
    EXPECT_NEAR(rolled.axis[1][2], 1, 1e-6f);  // its left now points up
    EXPECT_NEAR(rolled.axis[2][0], 1, 1e-6f);  // its up along the parent's right
    EXPECT_NEAR(rolled.origin[0], 108, 1e-4f); // the tag without offset
}

TEST_F(WeaponsTest, RaiseRestartsAtItsFirstFrameWhileOtherChangesBlend)
{
    const animation_t* anims = vkr_cg_weapons[kAk47].animations;
    lerpFrame_t lf = {};
    cg.time = 50000;
    VKR_CG_RunWeapLerpFrame(anims, &lf, WEAP_IDLE1, 1, WEAP_RAISE);
    EXPECT_EQ(lf.frame, 0);
    cg.time += 200;
    VKR_CG_RunWeapLerpFrame(anims, &lf, WEAP_IDLE1, 1, WEAP_RAISE);
    int idleFrame = lf.frame;
    EXPECT_GT(idleFrame, 0);
    // a new animation blends in from the current frame over its initial lerp
    cg.time += 10;
    VKR_CG_RunWeapLerpFrame(anims, &lf, WEAP_ATTACK1, 1, WEAP_RAISE);
    EXPECT_EQ(lf.oldFrame, idleFrame);
    // the raise animation starts over at once
    cg.time += 10;
    VKR_CG_RunWeapLerpFrame(anims, &lf, WEAP_RAISE, 1, WEAP_RAISE);
    EXPECT_EQ(lf.frame, anims[WEAP_RAISE].firstFrame);
    EXPECT_EQ(lf.oldFrame, anims[WEAP_RAISE].firstFrame);

    // starting an animation flips its toggle bit each time; continuing it changes nothing
    playerState_t* ps = &cg.predictedPlayerState;
    ps->pm_type = PM_NORMAL;
    ps->weapon = kAk47;
    ps->weapAnim = WEAP_IDLE1;
    cg.pmext.weapAnimTimer = 0;
    CG_StartWeaponAnim(WEAP_ATTACK1);
    EXPECT_EQ(ps->weapAnim, WEAP_ATTACK1 | ANIM_TOGGLEBIT);
    CG_StartWeaponAnim(WEAP_ATTACK1);
    EXPECT_EQ(ps->weapAnim, WEAP_ATTACK1);
    CG_ContinueWeaponAnim(WEAP_ATTACK1);
    EXPECT_EQ(ps->weapAnim, WEAP_ATTACK1);
    cg.pmext.weapAnimTimer = 50; // a running timer holds the animation
    CG_StartWeaponAnim(WEAP_RELOAD1);
    EXPECT_EQ(ps->weapAnim, WEAP_ATTACK1);
}

TEST_F(WeaponsTest, FireSoundVolumeByDistanceForQuietWeaponsAndFullOtherwise)
{
    for (int i = 0; i < kSnapshotEvery * 2; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    struct Case
    {
        int weapon;
        float distance;
        int volume;
    } cases[] = {
        {kAk47, 100, 127},  {kAk47, 3000, 127}, // (1 - deafness) x 127
        {kMp5sd, 100, 127}, {kMp5sd, 180, 127}, // suppressed: 127 x (180 / d)^2
        {kMp5sd, 360, 31},  {kMp5sd, 1800, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<HostSoundCall> sounds = shotFrom(c.weapon, c.distance);
        ASSERT_FALSE(sounds.empty()) << c.weapon << " at " << c.distance;
        EXPECT_EQ(sounds[0].number, CG_S_STARTSOUNDEX);
        EXPECT_EQ(sounds[0].channel, 2);
        EXPECT_EQ(sounds[0].entityNum, kOther);
        EXPECT_EQ(sounds[0].volume, c.volume) << c.weapon << " at " << c.distance;
    }
}

TEST_F(WeaponsTest, EchoIsHeardOnlyBetween513And4095Units)
{
    for (int i = 0; i < kSnapshotEvery * 2; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    struct Case
    {
        float distance;
        bool echo;
    } cases[] = {{200, false}, {512, false},  {513, true},  {2000, true},
                 {4095, true}, {4096, false}, {5000, false}};
    for (const Case& c : cases)
    {
        std::vector<HostSoundCall> sounds = shotFrom(kAk47, c.distance);
        ASSERT_GE(sounds.size(), 1u);
        bool echoed = sounds.size() == 2;
        EXPECT_EQ(echoed, c.echo) << c.distance;
        if (!echoed)
            continue;
        EXPECT_EQ(sounds[1].volume, 63); // half the shot's 127
        EXPECT_EQ(sounds[1].entityNum, -1);
        // 64 units from the eye towards the shooter
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(sounds[1].origin[k], cg.refdef.vieworg[k] + 64 * cg.refdef.viewaxis[0][k],
                        0.05f)
                << c.distance;
    }
}

TEST_F(WeaponsTest, LocalShotKicksTheViewByTheRecoilTable)
{
    for (int i = 0; i < kSnapshotEvery * 2; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    centity_t* self = &cg_entities[0];
    self->currentState.number = self->currentState.clientNum = 0;
    self->currentState.eType = ET_PLAYER;
    struct Case
    {
        int weapon;
        float minPitch, maxPitch, maxYaw;
        bool kicks;
    } cases[] = {
        {41, -27, -9, 18, true}, // machine pistols: -9, -18 or -27, yaw 30 x 0.6 x crandom
        {23, -60, -60, 30, true}, {57, -9, -9, 0, true}, {2, 0, 0, 0, true},
        {kAk47, 0, 0, 0, false}, // not in the table: the kick stays as it was
    };
    for (const Case& c : cases)
    {
        VectorSet(cg.kickAVel, 1, 2, 3);
        self->currentState.weapon = c.weapon;
        CG_FireWeapon(self);
        if (!c.kicks)
        {
            EXPECT_FLOAT_EQ(cg.kickAVel[0], 1) << c.weapon;
            continue;
        }
        EXPECT_GE(cg.kickAVel[0], c.minPitch) << c.weapon;
        EXPECT_LE(cg.kickAVel[0], c.maxPitch) << c.weapon;
        EXPECT_LE(std::fabs(cg.kickAVel[1]), c.maxYaw + 1e-4f) << c.weapon;
        EXPECT_FLOAT_EQ(cg.kickAVel[2], -cg.kickAVel[1]) << c.weapon;
        EXPECT_EQ(cg.vkrShotHoldUntil, cg.time + 100);
    }
}

} // namespace
} // namespace clienttest
