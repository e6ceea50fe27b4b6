// Weapons in hand with the client module linked into the test, in the stand-in host: the
// weapon media files of the map's gear (with a parse error and the default folder), the
// weapon banks, the local player's view weapon and another player's weapon on their tags,
// the muzzle flash, firing sounds by distance, the echo and the view kick.
#include "client_fixture.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "cg_fxlib.h"
#include "cg_hud.h"
#include "cg_impact_particles.h"
#include "cg_players.h"
#include "cg_weapons.h"

extern vmCvar_t cg_drawGun;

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
    std::vector<HostSoundCall> shotFrom(int weapon, float distance, int eFlags = 0)
    {
        centity_t* cent = &cg_entities[kOther];
        std::memset(cent, 0, sizeof(*cent));
        cent->currentState.number = kOther;
        cent->currentState.clientNum = kOtherClient;
        cent->currentState.eType = ET_PLAYER;
        cent->currentState.weapon = weapon;
        cent->currentState.event = EV_FIRE_WEAPON;
        cent->currentState.eFlags = eFlags;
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

// A map's weapon group may hold a weapon's media without its .specs file, or the other way
// round: the .specs file is looked up on its own, in the group and then in the default
// folder, as the server looks it up, so both sides fire the same weapon.
class WeaponSpecsFallbackTest : public WeaponsTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        write("maps/kv_depot_gt5.gear", R"(gear_manager
{
	gm_playerSkinGroup		temperate
	gm_playerVoiceGroup		default
	gm_playerIconGroup		default
	gm_custom_weaponGroup	fixture
	gm_weapon { weaponID TH1 weaponFile mac10 team other slot primary requiredSkill 1 1 1 startClips 3 }
	gm_weapon { weaponID TH2 weaponFile m590 team other slot primary requiredSkill 1 1 1 startClips 3 }
}
)");
        // the group's own machine pistol media, no .specs file beside it
        write("custom/fixture/weapons/mac10.weap", defaultMedia("mac10"));
        write("custom/default/weapons/m590.weap", defaultMedia("m590"));
        // the group's own shotgun .specs file (an automatic one), no media beside it
        write("custom/fixture/weapons/m590.specs", "weaponDef\n{\n\tweapClass \"SG\"\n"
                                                   "\tcaliberClass \"76\"\n\tmaxclip 8\n"
                                                   "\tfullauto 1\n}\n");
        setGameState();
        host.setConfigstring(689, "\\n\\Me\\t\\1\\c\\0");
        ASSERT_TRUE(startClient()) << host.errorText();
    }
};

TEST_F(WeaponSpecsFallbackTest, SpecsFileIsLookedUpApartFromTheMedia)
{
    const int kMac10 = 8, kM590 = 45;
    // the default folder's machine pistol: automatic, its class "MP"
    EXPECT_STREQ(weaponDef[kMac10].weapClass, "MP");
    EXPECT_TRUE(weaponDef[kMac10].fullauto);
    // the group's shotgun: 8 rounds, automatic, no pump (the default one holds 6 and pumps)
    EXPECT_EQ(weaponDef[kM590].maxclip, 8);
    EXPECT_TRUE(weaponDef[kM590].fullauto);
    EXPECT_FALSE(weaponDef[kM590].pump);
    // its media still come from the default folder
    EXPECT_EQ(modelName(vkr_cg_weapons[kM590].weaponModel[W_TP_MODEL].model),
              "models/weapons/m590/m590.md3");
}

TEST_F(WeaponsTest, ParseErrorLineIsCutToTheDiagnosticBuffer)
{
    const std::string word(1000, 'a');
    write("custom/fixture/weapons/long.weap",
          "weaponDef\n{\n\tclient\n\t{\n\t\t" + word + " \"x\"\n\t}\n}\n");
    const std::string head = "^1ERROR: custom/fixture/weapons/long.weap, line 5: unknown token '";
    vkr_weaponInfo_t info = {};
    size_t start = host.consoleText().size();
    EXPECT_EQ(VKR_CG_RegisterWeaponFromWeaponFile("custom/fixture/weapons/long.weap", &info), 0);
    std::string printed = host.consoleText().substr(start);
    // 1023 characters of the line are kept; the token's tail and the line end are cut
    ASSERT_EQ(printed.size(), 1023u) << printed.substr(0, 120);
    EXPECT_EQ(printed.substr(0, head.size()), head);
    EXPECT_EQ(printed.substr(head.size()), word.substr(0, 1023 - head.size()));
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

TEST_F(WeaponsTest, PanelTextsOfTheMediaFileLoseTheirControlCharacters)
{
    write("custom/fixture/weapons/named.weap",
          "weaponDef { client { deployMenuShortName \"AK\x1b[2J-47\x7f\" "
          "deployMenuType \"Rifle\" } }\n");
    vkr_weaponInfo_t info;
    std::memset(&info, 0, sizeof(info));
    ASSERT_EQ(VKR_CG_RegisterWeaponFromWeaponFile("custom/fixture/weapons/named.weap", &info), 1);
    EXPECT_STREQ(info.deployMenuShortName, "AK[2J-47");
    EXPECT_STREQ(info.deployMenuType, "Rifle");
    // the short name other screens show comes from the media record
    std::strcpy(vkr_cg_weapons[kAk47].deployMenuShortName, "AK-47");
    EXPECT_STREQ(CG_WeaponDeployShortName(kAk47), "AK-47");
    EXPECT_STREQ(CG_WeaponDeployShortName(64), "");
    EXPECT_STREQ(CG_WeaponDeployShortName(-1), "");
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

TEST_F(WeaponsTest, BinocularZoomNearTheClockEndWaitsItsHalfSecond)
{
    // the hidden gun of a developer still runs the zoom steps, with no model to draw
    const int savedDrawGun = cg_drawGun.integer, savedDeveloper = developer.integer;
    cg_drawGun.integer = 0;
    developer.integer = 1;
    size_t before = host.consoleCommands().size();
    cg.time = INT_MAX - 10;
    cg.binocZoomTime = cg.time;
    cg.time = INT_MAX - 5;
    CG_AddViewWeapon(&ps);
    EXPECT_EQ(cg.binocZoomTime, INT_MAX - 10);
    EXPECT_EQ(host.consoleCommands().size(), before);
    // the zoom-out likewise lasts its 700 ms
    cg.binocZoomTime = -(INT_MAX - 10);
    CG_AddViewWeapon(&ps);
    EXPECT_EQ(cg.binocZoomTime, -(INT_MAX - 10));
    cg.binocZoomTime = 0;
    cg_drawGun.integer = savedDrawGun;
    developer.integer = savedDeveloper;
}

TEST_F(WeaponsTest, WeaponBeyondTheMediaTablesTakesTheFixedPlacement)
{
    const int time = 1571; // the idle drift near its top: 0.8 sin(1.571)
    const float d = 0.8f * std::sin(1.571f);
    struct Case
    {
        const char* what;
        int eFlags, proneMovingTime;
        float leanf, pitch;
        float origin[3], angles[3];
    } cases[] = {
        {"still", 0, 0, 0, 0, {100, 200, 300}, {d, d, d}},
        {"half way down", 0x100000, time - 100, 0, 0, {87.5f, 202.5f, 297.5f}, {d, 30 + d, d}},
        {"prone", 0x100000, time - 1000, 0, 0, {75, 205, 295}, {d, 60 + d, d}},
        {"getting up", 0, -(time - 50), 0, 0, {81.25f, 203.75f, 296.25f}, {d, 45 + d, d}},
        // roll -5; 5 units back along the rolled right and up axes, then 2.5 to the view's left
        {"leaning", 0, 0, 10, 0, {100, 207.045195f, 294.583248f}, {d, d, -5 + d}},
        {"tank gun", 0x8000, 0, 0, 12, {100, 200, 300}, {10, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cg.time = time;
        cg.predictedPlayerState.weapon = 66;
        cg.predictedPlayerState.eFlags = c.eFlags;
        cg.predictedPlayerState.leanf = c.leanf;
        cg.proneMovingTime = c.proneMovingTime;
        cg.xyspeed = 0;
        cg.bobfracsin = 0;
        cg.landChange = 0;
        VectorClear(cg.kickAngles);
        VectorSet(cg.refdef_current->vieworg, 100, 200, 300);
        VectorSet(cg.refdefViewAngles, c.pitch, 0, 0);
        vec3_t origin, angles;
        CG_CalculateWeaponPosition(origin, angles);
        for (int i = 0; i < 3; i++)
        {
            EXPECT_NEAR(origin[i], c.origin[i], 1e-3f) << i;
            EXPECT_NEAR(angles[i], c.angles[i], 1e-3f) << i;
        }
    }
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

TEST_F(WeaponsTest, BoltWeaponHoldsItsIdleFrameOnlyWhileAimingAnAttack)
{
    ps.weapon = kAk47;
    for (int i = 0; i < kSnapshotEvery * 3; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    const refEntity_t* drawnHands = drawn("models/weapons/ak47/v_hands.md3");
    ASSERT_NE(drawnHands, nullptr);
    const refEntity_t handsAtFrame = *drawnHands; // the scene's list grows below
    const qhandle_t gunModel = cg_weapons[kAk47].weaponModel[W_FP_MODEL].model;
    const int idle = vkr_cg_weapons[kAk47].animations[WEAP_IDLE1].firstFrame;
    const int saved = weaponDef[kAk47].bolt;
    struct Case
    {
        int bolt, aimBits, animation;
        bool idleFrame; // else the hands' frame
    } cases[] = {
        {1, 0x4, WEAP_ATTACK1, true},
        {1, 0x4, WEAP_ATTACK_LASTSHOT, true},
        {1, 0x4 | 0x1, WEAP_ATTACK2 | ANIM_TOGGLEBIT, true},
        {1, 0, WEAP_ATTACK1, false},   // a bolt weapon not aiming follows the hands
        {1, 0x4, WEAP_RELOAD2, false}, // aiming, but no attack
        {0, 0x4, WEAP_ATTACK1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.bolt << " " << c.aimBits << " " << c.animation);
        weaponDef[kAk47].bolt = c.bolt;
        playerState_t state = cg.predictedPlayerState;
        state.stats[8] = c.aimBits;
        state.weapAnim = c.animation;
        refEntity_t hands = handsAtFrame;
        hands.frame = 45;
        hands.oldframe = 44;
        size_t before = host.sceneEntities().size();
        CG_AddPlayerWeapon(&hands, &state, &cg.predictedPlayerEntity);
        const refEntity_t* gun = nullptr;
        for (size_t i = before; i < host.sceneEntities().size(); i++)
            if (host.sceneEntities()[i].hModel == gunModel)
                gun = &host.sceneEntities()[i];
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->frame, c.idleFrame ? idle : 45);
        EXPECT_EQ(gun->oldframe, c.idleFrame ? idle : 44);
    }
    weaponDef[kAk47].bolt = saved;
}

TEST_F(WeaponsTest, BoltCycleDipStartsWhenTheBoltFramesBegin)
{
    ps.weapon = kAk47;
    for (int i = 0; i < kSnapshotEvery * 3; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    const refEntity_t* drawnHands = drawn("models/weapons/ak47/v_hands.md3");
    ASSERT_NE(drawnHands, nullptr);
    const refEntity_t handsAtFrame = *drawnHands;
    const qhandle_t gunModel = cg_weapons[kAk47].weaponModel[W_FP_MODEL].model;
    const int saved = weaponDef[kAk47].bolt;
    weaponDef[kAk47].bolt = 1;
    auto gunAt = [&](int frame)
    {
        refEntity_t hands = handsAtFrame;
        hands.frame = hands.oldframe = frame;
        playerState_t state = cg.predictedPlayerState;
        state.weapAnim = WEAP_RELOAD1;
        size_t before = host.sceneEntities().size();
        CG_AddPlayerWeapon(&hands, &state, &cg.predictedPlayerEntity);
        for (size_t i = host.sceneEntities().size(); i-- > before;)
            if (host.sceneEntities()[i].hModel == gunModel)
                return host.sceneEntities()[i];
        ADD_FAILURE() << "no gun drawn at frame " << frame;
        return refEntity_t{};
    };
    const int start = cg.time;
    cg.weaponAnimationTime = start - 700; // the bolt reload began 700 ms ago
    // frames before the bolt is worked keep the dip's clock at the present frame
    refEntity_t before = gunAt(5);
    refEntity_t first = gunAt(9);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(first.origin[k], before.origin[k], 1e-3f) << "no dip on the first bolt frame";
    // 700 ms into the bolt frames: half a cycle, the deepest dip of 25 along the view's up axis
    cg.time = start + 700;
    refEntity_t deep = gunAt(12);
    refEntity_t level = gunAt(5);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(deep.origin[k], level.origin[k] - 25 * cg.refdef.viewaxis[2][k], 1e-2f) << k;
    cg.time = start;
    weaponDef[kAk47].bolt = saved;
}

TEST_F(WeaponsTest, SwayCounterOfTheServerPastItsRangeStartsAgain)
{
    ps.weapon = kAk47;
    for (int i = 0; i < 80; i++)
    {
        ps.stats[8] |= 4;
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    }
    ASSERT_TRUE(cg.vkrAimActive);
    // the scripted server keeps its own counter; its snapshots carry the case's
    sendSnapshots = false;
    const int cases[] = {INT_MAX, INT_MAX - 5, 10001, -1, INT_MIN};
    for (int counter : cases)
    {
        SCOPED_TRACE(counter);
        for (int i = 0; i < kSnapshotEvery * 4; i++)
        {
            ps.stats[8] |= 4;
            if (frames % kSnapshotEvery == kSnapshotEvery - 1)
            {
                int own = ps.stats[14];
                ps.stats[14] = counter;
                sendSnapshot();
                ps.stats[14] = own;
            }
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
            EXPECT_GE(cg.predictedPlayerState.stats[14], 0);
            EXPECT_LE(cg.predictedPlayerState.stats[14], 10000);
        }
    }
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

// a firer with the zooming flag: the shot ends after its sound list is chosen, silent and
// with no brass asked of the next frame
TEST_F(WeaponsTest, ZoomingFirersShotMakesNoSoundAndAsksForNoBrass)
{
    for (int i = 0; i < kSnapshotEvery * 2; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    struct Case
    {
        int eFlags;
        bool played;
    } cases[] = {{0, true}, {CG_EF_ZOOMING, false}};
    for (const Case& c : cases)
    {
        std::vector<HostSoundCall> sounds = shotFrom(kAk47, 100, c.eFlags);
        EXPECT_EQ(!sounds.empty(), c.played) << c.eFlags;
        EXPECT_EQ(cg_entities[kOther].vkrEjectPending != 0, c.played) << c.eFlags;
        EXPECT_EQ(cg_entities[kOther].muzzleFlashTime, cg.time) << c.eFlags;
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

// --- effects of firing: mounted guns, grenades, the mortar, smoke blasts and casings

struct ParticleCall
{
    float origin[3];
    float direction[3];
    int count, type;
    float alpha;
    vkr_impactParticleMedia_t media;
};
std::vector<ParticleCall> g_particles;
// the scene steps of the frames, in order
std::vector<std::string> g_sceneSteps;

class WeaponEffectsTest : public WeaponsTest
{
  protected:
    void SetUp() override
    {
        WeaponsTest::SetUp();
        for (int i = 0; i < kSnapshotEvery * 2; i++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
        g_particles.clear();
        vkrFlash.deafness = 0;
    }

    // another player holding `weapon` 300 units ahead of the eye
    centity_t* otherPlayer(int weapon)
    {
        centity_t* cent = &cg_entities[kOther];
        std::memset(cent, 0, sizeof(*cent));
        cent->currentState.number = kOther;
        cent->currentState.clientNum = kOtherClient;
        cent->currentState.eType = ET_PLAYER;
        cent->currentState.weapon = weapon;
        VectorMA(cg.refdef.vieworg, 300, cg.refdef.viewaxis[0], cent->lerpOrigin);
        return cent;
    }

    refEntity_t bodyOf(const centity_t* cent)
    {
        refEntity_t body = {};
        VectorCopy(cent->lerpOrigin, body.origin);
        AxisClear(body.axis);
        return body;
    }

    size_t entitiesBefore = 0, callsBefore = 0;
    void mark()
    {
        entitiesBefore = host.sceneEntities().size();
        callsBefore = host.renderer().calls().size();
        newSounds();
    }
    std::vector<refEntity_t> newEntities() const
    {
        return std::vector<refEntity_t>(host.sceneEntities().begin() + (long)entitiesBefore,
                                        host.sceneEntities().end());
    }
    std::vector<HostRenderCall> newLights()
    {
        std::vector<HostRenderCall> out;
        for (size_t i = callsBefore; i < host.renderer().calls().size(); i++)
            if (host.renderer().calls()[i].op == HOST_RENDER_ADD_LIGHT)
                out.push_back(host.renderer().calls()[i]);
        return out;
    }
    int activeCasings() const
    {
        int n = 0;
        for (const localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
             le = le->next)
            n += le->leType == LE_FRAGMENT;
        return n;
    }
};

TEST_F(WeaponEffectsTest, MountedGunShotsPlayTheGunSoundEjectBrassAndTheTankPicksItsGun)
{
    // the gun sounds start-up registered
    const int gun = cg_weaponFxMedia.hWeaponSnd, browning = cg_weaponFxMedia.hWeaponSnd_2;
    ASSERT_EQ(host.soundName(gun), "sound/weapons/mg42/mg42_fire.wav");
    ASSERT_EQ(host.soundName(browning), "sound/weapons/browning/browning_fire.wav");
    ASSERT_NE(gun, browning);
    // a machine-gun nest: its sound and a casing; the anti-aircraft gun has no sound
    centity_t* cent = otherPlayer(0);
    cent->currentState.eFlags = CG_EF_MG42_ACTIVE;
    int casings = activeCasings();
    mark();
    CG_FireWeapon(cent);
    std::vector<HostSoundCall> sounds = newSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].sfx, gun);
    EXPECT_EQ(sounds[0].entityNum, kOther);
    EXPECT_EQ(sounds[0].channel, 2);
    EXPECT_EQ(cent->muzzleFlashTime, cg.time);
    EXPECT_EQ(activeCasings(), casings + 1);
    cent->currentState.eFlags = CG_EF_AAGUN_ACTIVE;
    CG_FireWeapon(cent);
    EXPECT_TRUE(newSounds().empty());

    // a tank gun: the browning when the tank's gun mover has bit 8 of its density
    const int tank = 200, mover = 201;
    cg_entities[tank].tankparent = mover;
    cent->tagParent = tank;
    cent->currentState.eFlags = CG_EF_MOUNTEDTANK;
    struct Case
    {
        int density, sound;
    } cases[] = {{0, gun}, {8, browning}, {4 | 8, browning}, {4, gun}};
    for (const Case& c : cases)
    {
        cg_entities[mover].currentState.density = c.density;
        cent->muzzleFlashTime = 0;
        CG_FireWeapon(cent);
        sounds = newSounds();
        ASSERT_EQ(sounds.size(), 1u) << c.density;
        EXPECT_EQ(sounds[0].sfx, c.sound) << c.density;
        EXPECT_EQ(cent->muzzleFlashTime, cg.time);
    }
    // a tank whose gun mover number is out of range has a plain gun
    cg_entities[tank].tankparent = MAX_GENTITIES + 5;
    CG_FireWeapon(cent);
    EXPECT_EQ(newSounds().at(0).sfx, gun);
}

// a player on a mounted gun that overheated: smoke rises from 32 units below his muzzle for
// three seconds, on about one frame in three
TEST_F(WeaponEffectsTest, OverheatedMountedGunSmokesForThreeSeconds)
{
    ps.persistant[PERS_HWEAPON_USE] = 1;
    ASSERT_TRUE(walkFrame(0));
    struct Case
    {
        int sinceOverheat;
        bool smoke;
    } cases[] = {{0, true}, {3000, false}};
    for (const Case& c : cases)
    {
        CG_ClearParticles();
        for (int i = 0; i < 30; i++)
        {
            // the local player's overheat event lands on the predicted player entity
            cg.predictedPlayerEntity.overheatTime = cg.time - c.sinceOverheat;
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
        }
        int puffs = 0;
        for (const cparticle_t* p = active_particles; p; p = p->next)
        {
            if (p->type != P_SMOKE_IMPACT || p->pshader != cgs.media.smokeParticleShader)
                continue;
            puffs++;
            EXPECT_NEAR(p->org[2], cg.refdef.vieworg[2] - 32, 24);
            EXPECT_FLOAT_EQ(p->vel[2], 8);
            EXPECT_FLOAT_EQ(p->accel[2], 20);
        }
        if (c.smoke)
            EXPECT_GE(puffs, 1) << "30 frames at one in three";
        else
            EXPECT_EQ(puffs, 0);
    }
}

TEST_F(WeaponEffectsTest, TeamMatesFragGrenadeIsAnnouncedAndAThrowUpwardsMakesNoFireSound)
{
    ASSERT_NE(cg_weaponFxMedia.vkrRoundWarning[0][0], 0);
    struct Case
    {
        const char* info;
        float pitch, deafness;
        int warningVolume; // -1: no warning
    } cases[] = {
        {"\\n\\Bob\\t\\1\\c\\0", 0, 0, 127},   // a team-mate
        {"\\n\\Bob\\t\\1\\c\\0", 0, 0.5f, 63}, // heard half deaf
        {"\\n\\Bob\\t\\2\\c\\0", 0, 0, -1},    // the other team
        {"\\n\\Bob\\t\\1\\c\\0", 30, 0, 127},  // thrown looking down: warned, then silent
        {"\\n\\Bob\\t\\3\\c\\0", 0, 0, -1},    // a spectator's team
    };
    ASSERT_EQ(cg.snap->ps.persistant[PERS_TEAM], 1);
    vkr_cg_weapons[9].flashSound[0] = 777;
    for (const Case& c : cases)
    {
        host.setConfigstring(689 + kOtherClient, c.info);
        for (int i = 0; i < kSnapshotEvery; i++)
            ASSERT_TRUE(walkFrame(0));
        // the configuration string reaches the client through a server command
        cgs.clientinfo[kOtherClient].infoValid = ktrue;
        cgs.clientinfo[kOtherClient].team = c.info[9] - '0';
        vkrFlash.deafness = c.deafness;
        centity_t* cent = otherPlayer(9);
        cent->currentState.apos.trBase[0] = c.pitch;
        newSounds();
        CG_FireWeapon(cent);
        std::vector<HostSoundCall> sounds = newSounds();
        bool warned = !sounds.empty() && (sounds[0].sfx == cg_weaponFxMedia.vkrRoundWarning[0][0] ||
                                          sounds[0].sfx == cg_weaponFxMedia.vkrRoundWarning[0][1]);
        EXPECT_EQ(warned, c.warningVolume >= 0) << c.info << " " << c.pitch;
        if (warned)
        {
            EXPECT_EQ(sounds[0].volume, c.warningVolume);
            EXPECT_EQ(sounds[0].entityNum, kOther);
        }
        // the throw's own sound follows unless the grenade went down
        size_t fireSounds = sounds.size() - (warned ? 1 : 0);
        EXPECT_EQ(fireSounds, c.pitch > 0 ? 0u : 1u) << c.info << " " << c.pitch;
    }
}

TEST_F(WeaponEffectsTest, ResetRestartsTheAnimationOfALivingPlayerOnly)
{
    struct Case
    {
        int eFlags;
        bool restarted;
    } cases[] = {{0, true}, {CG_EF_DEAD, false}};
    for (const Case& c : cases)
    {
        centity_t* cent = otherPlayer(kAk47);
        cent->currentState.eFlags = c.eFlags;
        VectorSet(cent->currentState.pos.trBase, -400, 0, 24);
        cent->pe.legs.frame = 77;
        cent->pe.torso.frame = 88;
        cent->pe.painAnimLegs = cent->pe.painAnimTorso = 3;
        CG_ResetPlayerEntity(cent);
        EXPECT_EQ(cent->pe.legs.frame, c.restarted ? 0 : 77) << c.eFlags;
        EXPECT_EQ(cent->pe.torso.frame, c.restarted ? 0 : 88) << c.eFlags;
        // every player's place and pain animations start again
        EXPECT_EQ(cent->pe.painAnimLegs, -1) << c.eFlags;
        EXPECT_EQ(cent->pe.painAnimTorso, -1) << c.eFlags;
        EXPECT_FLOAT_EQ(cent->rawOrigin[0], -400) << c.eFlags;
    }
}

TEST_F(WeaponEffectsTest, LegsLeanIntoTheirMotion)
{
    struct Case
    {
        float velocity[3];
        float pitch, roll; // of the legs
    } cases[] = {
        {{100, 0, 0}, 5, 0},   // ahead: pitched forward by 100 x 0.05
        {{0, -100, 0}, 0, -5}, // to the right: the roll falls by 5
        {{0, 100, 0}, 0, 5},   // to the left
        {{0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases)
    {
        centity_t* cent = otherPlayer(kAk47);
        cent->currentState.eFlags = CG_EF_DEAD; // legs face the view's yaw at once
        VectorCopy(c.velocity, cent->currentState.pos.trDelta);
        vec3_t legs[3], torso[3], head[3];
        CG_PlayerAngles(cent, legs, torso, head);
        const vec3_t angles = {c.pitch, 0, c.roll};
        vec3_t expected[3];
        AnglesToAxis(angles, expected);
        for (int i = 0; i < 3; i++)
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(legs[i][k], expected[i][k], 1e-4f)
                    << c.velocity[0] << " " << c.velocity[1] << " " << i;
    }
}

TEST_F(WeaponEffectsTest, ReadyLoopComesBackOnceTheFiringLoopStops)
{
    weaponInfo_t* wi = &cg_weapons[kAk47];
    const sfxHandle_t savedFiring = wi->firingSound, savedReady = wi->readySound;
    wi->firingSound = 7001;
    wi->readySound = 7002;
    centity_t* cent = otherPlayer(kAk47);
    refEntity_t body = bodyOf(cent);
    struct Step
    {
        int eFlags;
        int loop; // the one looping sound of the call
    } steps[] = {{0, 7002}, {CG_EF_FIRING, 7001}, {0, 7002}, {CG_EF_FIRING, 7001}, {0, 7002}};
    for (const Step& step : steps)
    {
        cent->currentState.eFlags = step.eFlags;
        mark();
        CG_AddPlayerWeapon(&body, nullptr, cent);
        std::vector<int> loops;
        for (const HostSoundCall& call : newSounds())
            if (call.number == CG_S_ADDLOOPINGSOUND)
                loops.push_back(call.sfx);
        EXPECT_EQ(loops, std::vector<int>{step.loop}) << "firing " << step.eFlags;
    }
    wi->firingSound = savedFiring;
    wi->readySound = savedReady;
}

TEST_F(WeaponEffectsTest, MountedGunFlashOfAnotherPlayerLastsTwentyNineMillisecondsAndLights)
{
    centity_t* cent = otherPlayer(0);
    cent->currentState.eFlags = CG_EF_MG42_ACTIVE;
    VectorSet(cent->lerpAngles, 0, 90, 0); // looking along +y
    entityState_t barrel = {};
    barrel.number = 150;
    barrel.eType = ET_MG42_BARREL;
    barrel.otherEntityNum = kOther;
    cg.snap->entities[cg.snap->numEntities++] = barrel;
    VectorSet(cg_entities[150].lerpOrigin, 100, 200, 50);
    refEntity_t body = bodyOf(cent);
    struct Case
    {
        int since;
        bool flash;
    } cases[] = {{0, true}, {29, true}, {30, false}, {500, false}};
    for (const Case& c : cases)
    {
        cent->muzzleFlashTime = cg.time - c.since;
        mark();
        CG_AddPlayerWeapon(&body, nullptr, cent);
        std::vector<refEntity_t> added = newEntities();
        std::vector<HostRenderCall> lights = newLights();
        ASSERT_EQ(added.size(), c.flash ? 1u : 0u) << c.since;
        ASSERT_EQ(lights.size(), c.flash ? 1u : 0u) << c.since;
        if (!c.flash)
            continue;
        // 40 units ahead of the barrel along the gunner's aim
        EXPECT_EQ(modelName(added[0].hModel), "models/weapons2/machinegun/mg42_flash.md3");
        EXPECT_EQ(added[0].renderfx, 32);
        EXPECT_NEAR(added[0].origin[0], 100, 1e-3f);
        EXPECT_NEAR(added[0].origin[1], 240, 1e-3f);
        EXPECT_NEAR(added[0].origin[2], 50, 1e-3f);
        EXPECT_FLOAT_EQ(lights[0].v[3], 320);
        EXPECT_FLOAT_EQ(lights[0].v[4], 1.25f);
        EXPECT_FLOAT_EQ(lights[0].v[6], 0.6f);
    }
    // without its barrel in the snapshot the gun shows no flash
    cg.snap->numEntities--;
    cent->muzzleFlashTime = cg.time;
    mark();
    CG_AddPlayerWeapon(&body, nullptr, cent);
    EXPECT_TRUE(newEntities().empty());
}

TEST_F(WeaponEffectsTest, MortarBlastLightsAndFlashesByItsBits)
{
    centity_t* cent = &cg_entities[300];
    std::memset(cent, 0, sizeof(*cent));
    VectorSet(cent->lerpOrigin, 10, 20, 30);
    for (int bits = 0; bits < 4; bits++)
    {
        cent->currentState.density = bits;
        mark();
        CG_MortarEFX(cent);
        std::vector<HostRenderCall> lights = newLights();
        std::vector<refEntity_t> added = newEntities();
        ASSERT_EQ(lights.size(), (bits & 2) ? 1u : 0u) << bits;
        ASSERT_EQ(added.size(), (bits & 2) ? 1u : 0u) << bits;
        if (!(bits & 2))
            continue;
        EXPECT_FLOAT_EQ(lights[0].v[3], 256);
        // 8 / k + 0.75 for k of 1..31: never the infinity of a zero divisor
        EXPECT_GE(lights[0].v[4], 0.75f + 8.0f / 31 - 1e-4f);
        EXPECT_LE(lights[0].v[4], 8.75f);
        EXPECT_EQ(added[0].renderfx, 32);
        EXPECT_FLOAT_EQ(added[0].origin[2], 30);
    }
    // a random draw whose low bits are all zero gives the brightest light, 8 / 1 + 0.75
    unsigned seed = 1;
    for (;; seed++)
    {
        std::srand(seed);
        if ((std::rand() & 31) == 0)
            break;
    }
    std::srand(seed);
    cent->currentState.density = 2;
    mark();
    CG_MortarEFX(cent);
    ASSERT_EQ(newLights().size(), 1u);
    EXPECT_FLOAT_EQ(newLights()[0].v[4], 8.75f);
}

TEST_F(WeaponEffectsTest, HoveringPlayersWeaponPartsFloatWithTheMotion)
{
    ps.weapon = kAk47;
    for (int i = 0; i < kSnapshotEvery * 3; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    const refEntity_t* drawnHands = drawn("models/weapons/ak47/v_hands.md3");
    ASSERT_NE(drawnHands, nullptr);
    const refEntity_t handsAtFrame = *drawnHands;
    const qhandle_t barrelModel = cg_weapons[kAk47].partModels[W_FP_MODEL][0].model;
    // the barrel of one assembly of the view weapon with this motion
    auto barrelWith = [&](int eFlags, float vy, float vz)
    {
        playerState_t state = cg.predictedPlayerState;
        state.eFlags = eFlags;
        VectorSet(state.velocity, 0, vy, vz);
        refEntity_t hands = handsAtFrame;
        mark();
        CG_AddPlayerWeapon(&hands, &state, &cg.predictedPlayerEntity);
        refEntity_t barrel = {};
        for (const refEntity_t& re : newEntities())
            if (re.hModel == barrelModel)
                barrel = re;
        EXPECT_NE(barrel.hModel, 0);
        return barrel;
    };
    const refEntity_t still = barrelWith(0, 0, 0);
    struct Case
    {
        float vy, vz;
        float dy, dz; // clamp(v / 300, -1, 1) x 2 pi sideways, x 2 upwards
    } cases[] = {{600, 150, 2 * (float)M_PI, 1}, {-150, -900, -(float)M_PI, -2}};
    for (const Case& c : cases)
    {
        refEntity_t moved = barrelWith(CG_EF_HOVER, c.vy, c.vz);
        EXPECT_NEAR(moved.origin[0] - still.origin[0], 0, 1e-3f);
        EXPECT_NEAR(moved.origin[1] - still.origin[1], c.dy, 1e-3f) << c.vy;
        EXPECT_NEAR(moved.origin[2] - still.origin[2], c.dz, 1e-3f) << c.vz;
        // without hovering the motion moves nothing
        refEntity_t plain = barrelWith(0, c.vy, c.vz);
        EXPECT_NEAR(plain.origin[1], still.origin[1], 1e-3f);
    }
}

TEST_F(WeaponEffectsTest, AkimboWithAnEmptyMainClipHoldsTheFramesOfTheSecondPistol)
{
    const int akimbo = 37;
    weaponInfo_t& wi = cg_weapons[akimbo];
    std::memset(&wi, 0, sizeof(wi));
    wi.registered = ktrue;
    wi.handsModel = host.renderer().registerModel("models/akimbo/v_hands.md3");
    wi.weaponModel[W_FP_MODEL].model = host.renderer().registerModel("models/akimbo/v_glocks.md3");
    wi.partModels[W_FP_MODEL][0].model = host.renderer().registerModel("models/akimbo/v_first.md3");
    std::strcpy(wi.partModels[W_FP_MODEL][0].tagName, "tag_barrel");
    wi.partModels[W_FP_MODEL][2].model =
        host.renderer().registerModel("models/akimbo/v_second.md3");
    std::strcpy(wi.partModels[W_FP_MODEL][2].tagName, "tag_scope");
    // idle starts at frame 5 and moves both pistols' parts
    animation_t idle = {};
    idle.firstFrame = 5;
    idle.numFrames = 10;
    idle.moveSpeed = 0x1 | 0x4;
    wi.weapAnimations[WEAP_IDLE1] = idle;
    vkr_cg_weapons[akimbo].animations[WEAP_IDLE1] = idle;

    centity_t* self = &cg.predictedPlayerEntity;
    self->currentState.weapon = akimbo;
    self->currentState.number = self->currentState.clientNum = 0;
    self->pe.weap.animationNumber = WEAP_IDLE1;
    playerState_t state = cg.predictedPlayerState;
    state.weapon = akimbo;
    state.weapAnim = WEAP_IDLE1;
    const int mainClip = BG_FindClipForWeapon(akimbo);
    const int secondClip = BG_FindClipForWeapon(BG_AkimboSidearm(akimbo));
    ASSERT_NE(mainClip, secondClip);
    struct Case
    {
        int main, second;
        int hands, first, secondPistol;
    } cases[] = {
        {5, 5, 5, 0, 0},   // both loaded: the idle frame
        {0, 5, 21, 16, 0}, // main empty: the hands hold 21, the loaded second pistol idles
        {0, 0, 21, 16, 16} // both empty: the second pistol stays on 21 as well
    };
    for (const Case& c : cases)
    {
        state.ammoclip[mainClip] = c.main;
        state.ammoclip[secondClip] = c.second;
        refEntity_t hands = {};
        AxisClear(hands.axis);
        hands.hModel = wi.handsModel;
        hands.renderfx = 13;
        hands.frame = hands.oldframe = 5;
        mark();
        CG_AddPlayerWeapon(&hands, &state, self);
        int handsFrame = -1, first = -1, second = -1;
        for (const refEntity_t& re : newEntities())
        {
            if (re.hModel == wi.handsModel)
                handsFrame = re.frame;
            else if (re.hModel == wi.partModels[W_FP_MODEL][0].model)
                first = re.frame;
            else if (re.hModel == wi.partModels[W_FP_MODEL][2].model)
                second = re.frame;
        }
        EXPECT_EQ(handsFrame, c.hands) << c.main << " " << c.second;
        EXPECT_EQ(first, c.first) << c.main << " " << c.second;
        EXPECT_EQ(second, c.secondPistol) << c.main << " " << c.second;
    }
}

TEST_F(WeaponEffectsTest, ManningATankGunDrawsItsFirstPersonModelAndAShortFlash)
{
    const int tank = 200, mover = 201;
    cg_entities[0].tagParent = tank;
    cg_entities[tank].tankparent = mover;
    // the server puts the player on the gun and keeps it there
    for (int i = 0; i < kSnapshotEvery * 3; i++)
    {
        ps.eFlags |= CG_EF_MOUNTEDTANK;
        ASSERT_TRUE(walkFrame(0));
    }
    ASSERT_TRUE(cg.predictedPlayerState.eFlags & CG_EF_MOUNTEDTANK);
    struct Case
    {
        int density;
        const char* model;
    } cases[] = {{0, "models/multiplayer/mg42/v_mg42.md3"},
                 {8, "models/multiplayer/browning/tankmounted.md3"}};
    for (const Case& c : cases)
    {
        cg_entities[mover].currentState.density = c.density;
        for (int since : {-16, 13, 29, 30, 200})
        {
            ps.eFlags |= CG_EF_MOUNTEDTANK;
            ASSERT_TRUE(walkFrame(0));
            // the next frame draws at cg.time + 16
            cg.predictedPlayerEntity.muzzleFlashTime = cg.time + kFrameMsec - since;
            ps.eFlags |= CG_EF_MOUNTEDTANK;
            ASSERT_TRUE(walkFrame(0));
            const refEntity_t* gun = drawn(c.model);
            ASSERT_NE(gun, nullptr) << c.density;
            EXPECT_EQ(gun->renderfx, 13);
            const refEntity_t* flash = drawn("models/weapons2/machinegun/mg42_flash.md3");
            EXPECT_EQ(flash != nullptr, since >= 0 && since <= 29) << since;
            if (flash)
            {
                EXPECT_EQ(flash->renderfx, 0x28);
                // 22 units ahead of the gun's flash tag, kept for the muzzle point
                for (int k = 0; k < 3; k++)
                    EXPECT_NEAR(flash->origin[k], cg.tankflashorg[k], 1e-3f);
            }
        }
    }
    EXPECT_EQ(drawn("models/weapons/ak47/v_hands.md3"), nullptr);
}

// the gunner looks from the tank's seat for the gun's player, not from the tank's origin:
// the view follows the seat and not the tank
TEST_F(WeaponEffectsTest, TankGunnerSeesFromTheGunnersSeat)
{
    const int tank = 200;
    cg_entities[0].tagParent = tank;
    struct Case
    {
        float tankX, seatX;
    } cases[] = {{1000, 1010}, {0, 1010}, {1000, 1110}};
    std::vector<float> viewX;
    for (const Case& c : cases)
    {
        VectorSet(cg_entities[tank].lerpOrigin, c.tankX, 2000, 0);
        VectorSet(cg_entities[tank].mountedMG42Player.origin, c.seatX, 2020, 96);
        for (int i = 0; i < kSnapshotEvery * 2; i++)
        {
            ps.eFlags |= CG_EF_MOUNTEDTANK;
            ASSERT_TRUE(walkFrame(0));
        }
        ASSERT_TRUE(cg.predictedPlayerState.eFlags & CG_EF_MOUNTEDTANK);
        viewX.push_back(cg.refdef.vieworg[0]);
        EXPECT_NEAR(cg.refdef.vieworg[1], 2020, 1e-3f) << c.tankX << " " << c.seatX;
    }
    EXPECT_NEAR(viewX[1], viewX[0], 1e-3f);
    EXPECT_NEAR(viewX[2], viewX[0] + 100, 1e-3f);
}

// one frame adds the world's effects, then the view weapon, then flame chunks and trails:
// under the renderer's polygon budget the order decides what is refused first
TEST_F(WeaponEffectsTest, TheViewWeaponComesBetweenTheWorldEffectsAndTheFlames)
{
    ASSERT_TRUE(walkFrame(0));
    g_sceneSteps.clear();
    ASSERT_TRUE(walkFrame(0));
    EXPECT_EQ(g_sceneSteps, (std::vector<std::string>{
                                "marks", "speakers", "particles", "local entities", "hit debug",
                                "smoke", "weather", "view weapon", "flame chunks", "trails"}));
}

TEST_F(WeaponEffectsTest, MuzzleBlastByViewAndCalibreNeverInWaterOrIntermission)
{
    // another player's rifle: type 37 at 0.6 alpha, 18 units ahead of the flash
    centity_t* cent = otherPlayer(kAk47);
    refEntity_t body = bodyOf(cent);
    cent->muzzleFlashTime = cg.time;
    cent->vkrFireEffectPending = 1;
    weaponDef[kAk47].muzzleFlashKind = 1;
    CG_AddPlayerWeapon(&body, nullptr, cent);
    ASSERT_EQ(g_particles.size(), 1u);
    EXPECT_EQ(g_particles[0].type, 37);
    EXPECT_FLOAT_EQ(g_particles[0].alpha, 0.6f);
    EXPECT_EQ(g_particles[0].count, 0);
    EXPECT_EQ(g_particles[0].media.smoke3, cg_weaponFxMedia.vkrImpactSmokePuff3);
    EXPECT_NE(g_particles[0].media.smoke3, 0);
    EXPECT_EQ(cent->vkrFireEffectPending, 0);
    // a heavy calibre: type 40, full alpha
    weaponDef[kAk47].muzzleFlashKind = 2;
    cent->vkrFireEffectPending = 1;
    CG_AddPlayerWeapon(&body, nullptr, cent);
    ASSERT_EQ(g_particles.size(), 2u);
    EXPECT_EQ(g_particles[1].type, 40);
    EXPECT_FLOAT_EQ(g_particles[1].alpha, 1.0f);
    // more than 30 ms after the shot nothing is spawned
    cent->muzzleFlashTime = cg.time - 31;
    cent->vkrFireEffectPending = 1;
    CG_AddPlayerWeapon(&body, nullptr, cent);
    EXPECT_EQ(g_particles.size(), 2u);
    // in the basin's water nothing is spawned, but the request is served
    cent->muzzleFlashTime = cg.time;
    VectorSet(cent->lerpOrigin, -10, 400, -20);
    body = bodyOf(cent);
    CG_AddPlayerWeapon(&body, nullptr, cent);
    EXPECT_EQ(g_particles.size(), 2u);
    EXPECT_EQ(cent->vkrFireEffectPending, 0);
    // during the intermission nothing either
    VectorMA(cg.refdef.vieworg, 300, cg.refdef.viewaxis[0], cent->lerpOrigin);
    body = bodyOf(cent);
    cent->vkrFireEffectPending = 1;
    cgs.gamestate = GS_INTERMISSION;
    CG_AddPlayerWeapon(&body, nullptr, cent);
    EXPECT_EQ(g_particles.size(), 2u);
    cgs.gamestate = GS_PLAYING;

    // the local player's own shot in first person: type 41 at the flash itself
    weaponDef[kAk47].muzzleFlashKind = 1;
    ps.weapon = kAk47;
    for (int i = 0; i < kSnapshotEvery * 3; i++)
        ASSERT_TRUE(walkFrame(0));
    cg.predictedPlayerEntity.vkrFireEffectPending = 1;
    cg.predictedPlayerEntity.muzzleFlashTime = cg.time + kFrameMsec;
    ASSERT_TRUE(walkFrame(0));
    ASSERT_EQ(g_particles.size(), 3u);
    EXPECT_EQ(g_particles[2].type, 41);
    EXPECT_FLOAT_EQ(g_particles[2].alpha, 1.0f);
    const refEntity_t* flash = drawn("models/weapons/ak47/v_flash.md3");
    ASSERT_NE(flash, nullptr);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(g_particles[2].origin[k], flash->origin[k], 1e-3f);
}

TEST_F(WeaponEffectsTest, SatchelDetonatorNeedleShowsTheDistanceToTheCharge)
{
    // the detonator's media, as its weapon file would give them
    weaponInfo_t& wi = cg_weapons[28];
    std::memset(&wi, 0, sizeof(wi));
    wi.registered = ktrue;
    wi.handsModel = host.renderer().registerModel("models/det/v_hands.md3");
    wi.weaponModel[W_FP_MODEL].model = host.renderer().registerModel("models/det/v_det.md3");
    wi.partModels[W_FP_MODEL][0].model = host.renderer().registerModel("models/det/v_box.md3");
    std::strcpy(wi.partModels[W_FP_MODEL][0].tagName, "tag_barrel");
    wi.modModels[0] = host.renderer().registerModel("models/det/light.md3");
    wi.modModels[1] = host.renderer().registerModel("models/det/needle.md3");
    for (int i = 2; i < 6; i++)
        wi.modModels[i] = host.renderer().registerShader("det/shader" + std::to_string(i));
    ps.weapon = 28;
    for (int i = 0; i < kSnapshotEvery * 3; i++)
        ASSERT_TRUE(walkFrame(0));
    struct Case
    {
        bool charge;
        float distance, yaw;
        int red, green;
    } cases[] = {{true, 0, -30, 2, 5},
                 {true, 1000, -15, 2, 5},
                 {true, 2000, 30, 2, 5},
                 {true, 2001, 30, 3, 4},
                 {false, 0, 30, 3, 4}};
    for (const Case& c : cases)
    {
        // the local player's charge lies in the snapshot; the missile pass finds it each frame
        snapEntities.clear();
        if (c.charge)
        {
            entityState_t charge = {};
            charge.number = 100;
            charge.eType = ET_MISSILE;
            charge.weapon = 27;
            charge.clientNum = ps.clientNum;
            charge.pos.trType = TR_STATIONARY;
            VectorCopy(ps.origin, charge.pos.trBase);
            charge.pos.trBase[0] += c.distance;
            snapEntities.push_back(charge);
        }
        for (int i = 0; i < kSnapshotEvery * 3; i++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
        ASSERT_EQ(cg.satchelCharge != nullptr, c.charge) << c.distance;
        const refEntity_t* box = drawn("models/det/v_box.md3");
        const refEntity_t* needle = drawn("models/det/needle.md3");
        ASSERT_TRUE(box && needle) << c.distance;
        // the needle keeps its own turn on the part: forward = cos(yaw) f + sin(yaw) l
        float rad = c.yaw * (float)M_PI / 180;
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(needle->axis[0][k],
                        std::cos(rad) * box->axis[0][k] + std::sin(rad) * box->axis[1][k], 1e-3f)
                << c.distance;
        EXPECT_EQ(needle->customShader, wi.modModels[2]);
        int red = 0, green = 0;
        for (const refEntity_t& re : host.sceneEntities())
            if (re.hModel == wi.modModels[0])
                (red ? green : red) = re.customShader;
        EXPECT_EQ(red, wi.modModels[c.red]) << c.distance;
        EXPECT_EQ(green, wi.modModels[c.green]) << c.distance;
    }
}

TEST_F(WeaponEffectsTest, OtherPlayersCasingLeavesFromTheWeaponTagOnce)
{
    centity_t* cent = otherPlayer(kAk47);
    refEntity_t body = bodyOf(cent);
    cent->vkrEjectPending = 1;
    int casings = activeCasings();
    CG_AddPlayerWeapon(&body, nullptr, cent);
    EXPECT_EQ(activeCasings(), casings + 1);
    EXPECT_EQ(cent->vkrEjectPending, 0);
    // the casing origin is the body's weapon tag
    EXPECT_NEAR(ejectBrassCasingOrigin[0], body.origin[0] + 10, 1e-3f);
    EXPECT_NEAR(ejectBrassCasingOrigin[1], body.origin[1] - 8, 1e-3f);
    EXPECT_NEAR(ejectBrassCasingOrigin[2], body.origin[2] + 36, 1e-3f);
    CG_AddPlayerWeapon(&body, nullptr, cent);
    EXPECT_EQ(activeCasings(), casings + 1);
}

TEST_F(WeaponEffectsTest, AimedScopedRifleWithoutPortalScopesIsHiddenButStillEjectsBrass)
{
    weaponDef[kAk47].scoped = 6;
    trap_Cvar_Set("cg_portalScopes", "0");
    ps.weapon = kAk47;
    for (int i = 0; i < 80; i++)
    {
        ps.stats[8] |= 4;
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    }
    ASSERT_TRUE(cg.vkrAimActive);
    EXPECT_EQ(drawn("models/weapons/ak47/v_ak47.md3"), nullptr);
    int casings = activeCasings();
    cg.predictedPlayerEntity.vkrEjectPending = 1;
    ps.stats[8] |= 4;
    ASSERT_TRUE(walkFrame(0));
    EXPECT_EQ(activeCasings(), casings + 1);
    EXPECT_EQ(cg.predictedPlayerEntity.vkrEjectPending, 0);
    EXPECT_EQ(drawn("models/weapons/ak47/v_ak47.md3"), nullptr);
}

TEST_F(WeaponEffectsTest, ScopedRiflesGrenadesAndDisguiseDecideWhatIsDrawnAndItsSkin)
{
    // two more weapons drawn with the rifle's media; the third-person model gets team skins
    const int kScoped = 57, kGrenade = 4;
    const weaponInfo_t savedInfo[2] = {cg_weapons[kScoped], cg_weapons[kGrenade]};
    const vkr_weaponInfo_t savedMedia[2] = {vkr_cg_weapons[kScoped], vkr_cg_weapons[kGrenade]};
    for (int weapon : {kScoped, kGrenade})
    {
        cg_weapons[weapon] = cg_weapons[kAk47];
        vkr_cg_weapons[weapon] = vkr_cg_weapons[kAk47];
        cg_weapons[weapon].weaponModel[W_TP_MODEL].skin[1] = 701;
        cg_weapons[weapon].weaponModel[W_TP_MODEL].skin[2] = 702;
    }
    const qhandle_t fpModel = cg_weapons[kAk47].weaponModel[W_FP_MODEL].model;
    const qhandle_t tpModel = cg_weapons[kAk47].weaponModel[W_TP_MODEL].model;
    ASSERT_TRUE(fpModel && tpModel);
    const int grenadeClip = BG_FindClipForWeapon(kGrenade);
    ASSERT_GE(grenadeClip, 0);

    struct Case
    {
        const char* what;
        int weapon;
        bool local, firstPerson;
        int clip, animation, powerups;
        qhandle_t model;  // the weapon model drawn, 0 for none
        qhandle_t tpSkin; // the third-person skin, when drawn from outside
    } cases[] = {
        {"scoped rifle, own view", kScoped, true, true, 5, WEAP_IDLE1, 0, 0, 0},
        {"scoped rifle, own body in third person", kScoped, true, false, 5, WEAP_IDLE1, 0, tpModel,
         0},
        {"empty grenade", kGrenade, true, true, 0, WEAP_IDLE1, 0, 0, 0},
        {"empty grenade being thrown", kGrenade, true, true, 0, WEAP_ATTACK2, 0, fpModel, 0},
        {"loaded grenade", kGrenade, true, true, 1, WEAP_IDLE1, 0, fpModel, 0},
        // the other player is a Specop (team 2): its own skin, the Terrorists' when disguised
        {"other player", kScoped, false, false, 5, WEAP_IDLE1, 0, tpModel, 702},
        {"disguised other player", kScoped, false, false, 5, WEAP_IDLE1, 0x100, tpModel, 701},
    };
    for (const Case& c : cases)
    {
        cg.renderingThirdPerson = c.local && !c.firstPerson;
        centity_t* cent = c.local ? &cg.predictedPlayerEntity : otherPlayer(c.weapon);
        cent->currentState.weapon = c.weapon;
        cent->currentState.powerups = c.powerups;
        if (c.local)
            cent->currentState.clientNum = cg.snap->ps.clientNum;
        playerState_t* pps = &cg.predictedPlayerState;
        pps->ammoclip[grenadeClip] = c.clip;
        pps->weapAnim = c.animation;
        refEntity_t parent = bodyOf(cent);
        mark();
        CG_AddPlayerWeapon(&parent, c.firstPerson ? pps : nullptr, cent);
        const std::vector<refEntity_t> added = newEntities();
        const refEntity_t* gun = nullptr;
        for (const refEntity_t& re : added)
            if (re.hModel == fpModel || re.hModel == tpModel)
                gun = &re;
        EXPECT_EQ(gun ? gun->hModel : 0, c.model) << c.what;
        if (gun && c.tpSkin)
        {
            EXPECT_EQ(gun->customSkin, c.tpSkin) << c.what;
        }
    }
    cg.renderingThirdPerson = kfalse;
    cg_weapons[kScoped] = savedInfo[0];
    cg_weapons[kGrenade] = savedInfo[1];
    vkr_cg_weapons[kScoped] = savedMedia[0];
    vkr_cg_weapons[kGrenade] = savedMedia[1];
}

TEST_F(WeaponEffectsTest, TankMuzzlePointIsTheTanksFlashTag)
{
    const int tank = 200;
    VectorSet(cg_entities[tank].mountedMG42Flash.origin, 1, 2, 3);
    centity_t* cent = otherPlayer(0);
    cent->currentState.eFlags = CG_EF_MOUNTEDTANK;
    cent->tagParent = tank;
    vec3_t muzzle = {9, 9, 9};
    CG_CalcMuzzlePoint(kOther, muzzle);
    EXPECT_FLOAT_EQ(muzzle[0], 1);
    EXPECT_FLOAT_EQ(muzzle[2], 3);
    // a bad tag parent leaves the point as it was
    cent->tagParent = -4;
    VectorSet(muzzle, 9, 9, 9);
    CG_CalcMuzzlePoint(kOther, muzzle);
    EXPECT_FLOAT_EQ(muzzle[0], 9);
}

} // namespace
} // namespace clienttest

extern "C" void __wrap__Z19VKR_CG_ParticleTestPfS_iifPK25vkr_impactParticleMedia_t(
    float* origin, float* direction, int count, int type, float alpha,
    const vkr_impactParticleMedia_t* media)
{
    clienttest::ParticleCall call;
    VectorCopy(origin, call.origin);
    VectorCopy(direction, call.direction);
    call.count = count;
    call.type = type;
    call.alpha = alpha;
    call.media = *media;
    clienttest::g_particles.push_back(call);
}

// the steps of the frame's scene, recorded and passed on
#define SCENE_STEP(name, mangled)                                                                  \
    extern "C" void __real_##mangled(void);                                                        \
    extern "C" void __wrap_##mangled(void)                                                         \
    {                                                                                              \
        clienttest::g_sceneSteps.push_back(name);                                                  \
        __real_##mangled();                                                                        \
    }

SCENE_STEP("marks", _Z11CG_AddMarksv)
SCENE_STEP("speakers", _Z20CG_AddScriptSpeakersv)
SCENE_STEP("particles", _Z15CG_AddParticlesv)
SCENE_STEP("local entities", _Z19CG_AddLocalEntitiesv)
SCENE_STEP("hit debug", _Z18CG_VKRHitDebugDrawv)
SCENE_STEP("smoke", _Z18CG_AddSmokeSpritesv)
SCENE_STEP("weather", _Z24CG_AddAtmosphericEffectsv)
SCENE_STEP("flame chunks", _Z17CG_AddFlameChunksv)
SCENE_STEP("trails", _Z12CG_AddTrailsv)

extern "C" void __real__Z16CG_AddViewWeaponP13playerState_s(playerState_t* ps);
extern "C" void __wrap__Z16CG_AddViewWeaponP13playerState_s(playerState_t* ps)
{
    clienttest::g_sceneSteps.push_back("view weapon");
    __real__Z16CG_AddViewWeaponP13playerState_s(ps);
}
