// The client module linked into the test, started by the real server module through loopback:
// what its start-up registers (names, with or without mipmaps, in which loading stage) against
// the lists the start-up is written to, every named media handle filled, the command map's
// positions read as the server writes them, and the rounds' score as the displays show it.
#include "client_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host_loopback.h"
#include "media_probe.h"

// The tests run a real server module and the linked client module in one process, joined by a
// loopback. The fixture prepares a temporary home, loads the server and binds the client; start()
// then runs the map and connects, which makes the client go through its whole start-up. From there
// the tests read the client's call log, its media handles and map positions through the MediaProbe
// functions, or the letters its score displays paint. The expected registrations come from one
// table, matched by name, host call and loading stage.
extern "C" void dllEntry(hostSyscall_t syscallptr);
// The client is bound through these two functions instead of being loaded from a file, so its
// static state lives as long as the test process and can carry over from one test to the next.
extern "C" intptr_t vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t arg2, intptr_t arg3,
                           intptr_t arg4, intptr_t arg5, intptr_t arg6, intptr_t arg7,
                           intptr_t arg8, intptr_t arg9, intptr_t arg10, intptr_t arg11);

namespace clienttest
{
namespace
{

void writeText(const std::string& path, const std::string& text)
{
    // The path must contain a slash, and its folder must not contain a single quote, because it is
    // passed to the shell between single quotes.
    std::string dir = path.substr(0, path.rfind('/'));
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
}

class LinkedLoopbackTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kvr_media_XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_TRUE(dir);
        home = dir;
        // skeletons that do not load: no pose assets, as in the other loopback runs
        writeText(home + "/assets/animations/human/base/body.mdx", "none");
        writeText(home + "/assets/animations/human/base/death.mdx", "none");
        server.setOutput(quiet, nullptr);
        // Server and client share the data folder and home/assets but have a write folder each. A
        // file put under home/assets, such as a changed map, is therefore seen by both sides.
        server.setRoots(KVR_DATA_DIR, home + "/assets", home + "/server");
        client.setOutput(quiet, nullptr);
        client.setRoots(KVR_DATA_DIR, home + "/assets", home + "/client");
        ASSERT_TRUE(server.loadModule(HALVERN_FILE));
        // The client must be bound before start(), since the loopback's connect is what runs its
        // start-up.
        client.bindLinkedModule(dllEntry, vmMain);
        server.executeCommand("set sv_official 0");
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    }
    void TearDown() override
    {
        // The client goes down first, while the server it is connected to still has its level. The
        // folder is removed last, when both sides have finished with their files.
        client.shutdown();
        server.shutdownLevel();
        if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
            ADD_FAILURE() << "could not remove " << home;
    }

    void start(const std::string& map)
    {
        server.executeCommand("map " + map);
        // The level runs a few frames before the client joins, and a level that failed to start is
        // reported with the server's own error before a connection is tried.
        for (int f = 0; f < 3; f++)
            server.runFrame();
        ASSERT_TRUE(server.levelRunning()) << server.levelError();
        std::string error;
        // A failed assertion leaves only this function, so callers wrap start() in
        // ASSERT_NO_FATAL_FAILURE to end the test as well.
        ASSERT_TRUE(loop.connect("\\name\\Player\\rate\\25000\\snaps\\20", error)) << error;
    }

    std::string home;
    HostServer server;
    HostClientGame client;
    // The loopback is built from the two members above it, so it has to stay below them: members
    // are constructed in the order of declaration and destroyed in reverse.
    HostLoopback loop{server, client};
};

// --- what start-up registers

enum MediaKind
{
    // The kinds say which host call must register a name; the start-up test turns them into call
    // numbers. A name listed under the wrong kind fails even if the file was registered.
    kSound,
    kMip,   // a shader with mipmaps
    kNoMip, // a shader without
    kModel,
    kSkin,
    kShaderAnyMip, // a picture whose list names no mipmap choice
};

// One expected registration. All three parts have to agree with a single recorded call, so the
// right file in another stage does not count.
struct MediaRow
{
    std::string stage; // the loading stage shown while it registers
    MediaKind kind;
    std::string name;
};

// the loading stages shown, in order (the first stage is unnamed)
const char* const kStages[] = {"",
                               "collision map",
                               "sounds",
                               "graphics",
                               "maps/kv_depot.bsp",
                               "entities",
                               "game media",
                               " - textures",
                               " - models",
                               " - weapons",
                               " - items",
                               " - inline models",
                               " - server models",
                               " - particles",
                               " - classes",
                               " - game media done",
                               "flamechunks",
                               "clients"};

// Builds the list of expected registrations. The stage set last is copied into each row added
// after it, so the order of the stage() and add() calls in startupMedia() decides where a row
// belongs.
class MediaTable
{
  public:
    void stage(const char* name) { stage_ = name; }
    void add(MediaKind kind, const std::string& name) { rows_.push_back({stage_, kind, name}); }
    // A braced list of literals comes here and not to the string overload, because its elements
    // need no conversion to another class. This holds for a list of two names too, which could
    // otherwise be taken for a pair of string iterators.
    void add(MediaKind kind, std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            add(kind, std::string(n));
    }
    // a name with one number in it, from..to
    void numbered(MediaKind kind, const char* pattern, int from, int to)
    {
        // Both ends are included: from 1 to 5 gives five rows.
        for (int i = from; i <= to; i++)
        {
            char name[256];
            // The pattern must hold exactly one %i. A name of more than 255 characters would be
            // cut off without notice.
            std::snprintf(name, sizeof(name), pattern, i);
            add(kind, name);
        }
    }
    // a name with one word in it
    void words(MediaKind kind, const char* pattern, std::initializer_list<const char*> words)
    {
        for (const char* w : words)
        {
            char name[256];
            std::snprintf(name, sizeof(name), pattern, w);
            add(kind, name);
        }
    }
    // a name with a word and a number in it
    void wordsNumbered(MediaKind kind, const char* pattern,
                       std::initializer_list<const char*> words, int from, int to)
    {
        // Every word is combined with every number: five words from 1 to 4 give twenty rows, the
        // first word's four numbers first.
        for (const char* w : words)
            for (int i = from; i <= to; i++)
            {
                char name[256];
                std::snprintf(name, sizeof(name), pattern, w, i);
                add(kind, name);
            }
    }
    // The reference is valid only while the table lives, so the test keeps the table in a variable
    // of its own while it walks the rows.
    const std::vector<MediaRow>& rows() const { return rows_; }

  private:
    std::string stage_;
    std::vector<MediaRow> rows_;
};

// The start-up's lists as written down for the client's start-up, for the bundled depot.
MediaTable startupMedia()
{
    // The table is a minimum. The test looks up each row among the recorded calls, so a
    // registration that is not listed here passes, with one exception: a kNoMip name registered by
    // another call fails.
    MediaTable t;
    // before any stage: the character sets and the menu framework's assets
    t.stage("");
    t.add(kMip, {"gfx/2d/bigchars2", "white"});
    // kNoMip is the strict kind: each registration of such a name must be without mipmaps, in
    // whatever stage it happens. A kMip name only needs one matching call in its stage.
    t.add(kNoMip, {"menu/art/font1_prop.tga",
                   "menu/art/font1_prop_glo.tga",
                   "menu/art/font2_prop.tga",
                   "ui/assets/gradientbar2.tga",
                   "menu/art/fx_base",
                   "menu/art/fx_red",
                   "menu/art/fx_yel",
                   "menu/art/fx_grn",
                   "menu/art/fx_teal",
                   "menu/art/fx_blue",
                   "menu/art/fx_cyan",
                   "menu/art/fx_white",
                   "ui/assets/scrollbar.tga",
                   "ui/assets/scrollbar_arrow_dwn_a.tga",
                   "ui/assets/scrollbar_arrow_up_a.tga",
                   "ui/assets/scrollbar_arrow_left.tga",
                   "ui/assets/scrollbar_arrow_right.tga",
                   "ui/assets/scrollbar_thumb.tga",
                   "ui/assets/slider2.tga",
                   "ui/assets/sliderbutt_1.tga"});

    t.stage("sounds");
    t.add(kSound,
          {"sound/weapons/misc/fire_dry.wav", "sound/weapons/misc/fire_water.wav",
           "sound/weapons/misc/change.wav", "sound/player/land_hurt.wav", "sound/player/gib.wav",
           "sound/weapons/dynamite/dynamite_bounce.wav", "sound/weapons/satchel/satchel_bounce.wav",
           "sound/weapons/landmine/mine_bounce.wav", "sound/player/water_in.wav",
           "sound/player/water_out.wav", "sound/player/water_un.wav", "sound/player/gasp.wav",
           "sound/player/underwater.wav"});
    // Four materials with two variants each give eight names, from bounce_hard1.wav to
    // bounce_soft2.wav.
    for (const char* kind : {"hard", "metal", "wood", "soft"})
        for (int v = 1; v <= 2; v++)
            t.add(kSound,
                  "sound/weapons/grenade/bounce_" + std::string(kind) + std::to_string(v) + ".wav");
    // These twelve are the surfaces with a jump sound. The numbered list below has five more
    // words, fence, freeclimb, climb_mount, climb_dismount and prone, which have steps but no
    // jump.
    t.words(kSound, "sound/player/footsteps/%s_jump.wav",
            {"stone", "water", "metal", "wood", "grass", "gravel", "roof", "snow", "carpet",
             "foliage", "sand", "branch"});
    // Seventeen words with four variants each make 68 rows.
    t.wordsNumbered(kSound, "sound/player/footsteps/%s%i.wav",
                    {"stone", "water", "metal", "wood", "grass", "gravel", "roof", "snow", "carpet",
                     "fence", "freeclimb", "climb_mount", "climb_dismount", "prone", "foliage",
                     "sand", "branch"},
                    1, 4);
    t.add(kSound,
          {"sound/weapons/rocket/rocket_expl.wav", "sound/weapons/rocket/rocket_expl_far.wav",
           "sound/weapons/dynamite/dynamite_expl.wav",
           "sound/weapons/dynamite/dynamite_expl_far.wav",
           "sound/weapons/grenade/gren_expl_far.wav", "sound/weapons/grenade/gren_expl_water.wav"});
    t.numbered(kSound, "sound/world/debris%i.wav", 1, 3);
    t.numbered(kSound, "sound/world/glassfall%i.wav", 1, 3);
    t.add(kSound,
          {"sound/weapons/misc/firemode.wav", "sound/misc/heartbeat.wav", "sound/misc/deafbeep.wav",
           "sound/misc/breathin1.wav", "sound/misc/breathin2.wav", "sound/misc/breathout1.wav",
           "sound/misc/breathout2.wav", "sound/weapons/grenade/mk3a2_boost.wav",
           "sound/weapons/grenade/m84_boost.wav", "sound/weapons/grenade/m83smoke_boost.wav"});
    // The named list keeps its elements alive until the function returns, so both calls below can
    // use it. Each adds twenty rows, one set for the plain folder and one for the hall folder.
    const std::initializer_list<const char*> calibres = {"shell", "9mm", "556mm", "127mm", "40mm"};
    t.wordsNumbered(kSound, "sound/weapons/casings/%s%i.wav", calibres, 1, 4);
    t.wordsNumbered(kSound, "sound/weapons/casings/hall/%s%i.wav", calibres, 1, 4);
    t.add(kSound,
          {"sound/weapons/m3s90/shellin.wav", "sound/weapons/m3s90/pump.wav",
           "sound/weapons/m3s90/pump2fast.wav", "sound/weapons/r93/r93bolt.wav",
           "sound/weapons/misc/grenade_prime.wav", "sound/feedback/count_beep.wav",
           "sound/ambience/vehicles/jet_engine.wav", "sound/ambience/vehicles/jet_engineslow.wav"});
    t.add(kSound,
          {"sound/chat/specops/32a.wav", "sound/chat/specops/32b.wav", "sound/chat/allies/32a.wav",
           "sound/chat/allies/32b.wav", "sound/chat/specops/15a.wav", "sound/chat/specops/15b.wav",
           "sound/chat/allies/15a.wav", "sound/chat/allies/15b.wav"});
    t.numbered(kSound, "sound/weapons/knife/knife_hit%i.wav", 1, 4);
    t.add(kSound, "sound/weapons/knife/knife_hitwall1.wav");
    // Some words carry the bullethit_ prefix and some do not, as the file names do. Ten words with
    // five variants each make fifty rows.
    t.wordsNumbered(kSound, "sound/weapons/impact/%s%i.wav",
                    {"bullethit_flesh", "metal", "wood", "glass", "stone", "water", "bullethit_tin",
                     "bullethit_fence", "bullethit_flyby", "bullethit_foliage"},
                    1, 5);
    t.add(kSound, {"sound/menu/select.wav", "sound/menu/focus.wav", "sound/menu/filter.wav",
                   "sound/menu/cancel.wav", "sound/misc/rank_up.wav", "sound/misc/skill_up.wav",
                   "sound/chat/axis/medic.wav", "sound/chat/allies/medic.wav"});

    // From here on the rows must be registered after " - textures" was shown and before the next
    // stage. The leading space and dash are part of the stage's name and must match kStages.
    t.stage(" - textures");
    // The digits are spelled out in the file names, so they are listed as words: zero_32b to
    // nine_32b, and minus_32b.
    t.words(
        kMip, "gfx/2d/numbers/%s_32b",
        {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "minus"});
    t.add(kMip, {"fleshimpactsmokepuff", "smokePuff", "bloodCloud", "smokePuffdirty"});
    t.numbered(kMip, "smokePuffblack%i", 1, 5);
    t.numbered(kMip, "viewBloodBlend%i", 1, 5);
    t.add(kMip, "viewFlashBlood");
    t.numbered(kMip, "viewFlashFire%i", 1, 16);
    t.add(kMip, {"smokePuffRagePro",
                 "shotgunSmokePuff",
                 "bloodTrail",
                 "lagometer",
                 "gfx/misc/reticlesimple",
                 "gfx/misc/binocsimple",
                 "gfx/misc/m76_reticle",
                 "gfx/misc/portalscope",
                 "snow_tri",
                 "oilParticle",
                 "oilSlick",
                 "waterBubble",
                 "gfx/misc/tracer",
                 "sprites/donotshoot.tga",
                 "sprites/bombcarrier.tga",
                 "sprites/backpackcarrier.tga",
                 "sprites/VIP.tga",
                 "sprites/hostage.tga",
                 "sprites/flatspark.tga",
                 "sprites/glowspark.tga",
                 "gfx/2d/usableHint",
                 "gfx/2d/notUsableHint",
                 "gfx/2d/doorHint",
                 "gfx/2d/doorRotateHint",
                 "gfx/2d/ledgeHint",
                 "gfx/2d/objLockedHint",
                 "gfx/2d/lockedhint"});
    // Only hints registered with mipmaps belong here. Four more names of the same pattern, such as
    // tankHint, stand in the kNoMip list below, since the two kinds are checked differently.
    t.words(kMip, "gfx/2d/%sHint",
            {"mg42",        "breakable", "chair",  "alarm",   "health",  "treasure", "knife",
             "ladder",      "button",    "water",  "caution", "danger",  "secret",   "question",
             "exclamation", "clipboard", "weapon", "ammo",    "armor",   "powerup",  "holdable",
             "inventory",   "build",     "disarm", "revive",  "dynamite"});
    // Ten letters with two pictures each, the plain one and its _alt form, make twenty rows.
    for (char c = 'a'; c <= 'j'; c++)
    {
        t.add(kMip, std::string("gfx/2d/crosshair") + c);
        t.add(kMip, std::string("gfx/2d/crosshair") + c + "_alt");
    }
    t.add(kMip, {"gfx/2d/backtile", "icons/noammo", "gfx/2d/colorbar.tga", "sprintbar",
                 "AlliedHelmet", "AxisHelmet", "gfx/2d/ammoframe.tga", "gfx/2d/staminaframe.tga",
                 "lensflare1", "lensflare2", "star", "flareShader", "coneShader"});
    // The first of the series has no number in its name and is listed above, so the count starts
    // at 2.
    t.numbered(kMip, "flareShader%i", 2, 4);
    t.numbered(kMip, "coneShader%i", 2, 4);
    t.add(kMip, {"impactSmokePuff3", "impactSmokePuff4"});
    t.add(kNoMip, "gfx/2d/friendlycross.tga");
    t.words(kNoMip, "gfx/2d/%sHint", {"tank", "satchelcharge", "landmine", "uniform"});
    // The list contains levelshots/kv_depot, so the table is valid only for a start on that map.
    t.add(kNoMip,
          {"sprites/waypoint_attack", "sprites/waypoint_defend", "sprites/waypoint_regroup",
           "levelshots/automap_mask", "ui/assets2/maptrim_long", "ui/assets2/maptrim_long2",
           "ui/assets2/maptrim_edge.tga", "sprites/landmine_axis", "sprites/landmine_allied",
           "gfx/limbo/cm_flagaxis", "gfx/limbo/cm_flagallied", "sprites/construct.tga",
           "levelshots/kv_depot", "sprites/destroy.tga", "gfx/2d/numbers/slash",
           "gfx/2d/compass2.tga", "gfx/2d/compass.tga", "sprites/buddy.tga"});
    // The zero before the number is plain text in the pattern, so it yields medals00 to medals06
    // and suits single digits only.
    t.numbered(kNoMip, "gfx/limbo/medals0%i", 0, 6);
    t.add(kNoMip, {"gfx/2d/hudMovetypeProne", "gfx/2d/hudMovetypeCrouch", "gfx/2d/hudMovetypeStand",
                   "gfx/2d/hudManHead", "gfx/2d/hudManBody", "gfx/2d/hudManLegs", "gfx/2d/hudMan"});

    t.stage(" - models");
    t.add(kModel, {"models/weapons2/shells/m_shell.md3", "models/weapons2/shells/pf_shell.md3",
                   "models/weapons2/shells/sm_shell.md3", "models/weapons2/shells/shot_shell.md3",
                   "models/weapons2/shells/40mm_shell.md3",
                   "models/players/temperate/common/backweaptagmodel.md3",
                   "models/multiplayer/dynamite/dynamite_backmodel.md3",
                   "models/multiplayer/ctf/backpack_red.md3",
                   "models/multiplayer/ctf/backpack_blue.md3", "models/misc/spriteface.md3"});
    // These names, brick1 to brick6, are other files than brick000 to brick002 further down. %i
    // adds no leading zeros, so the latter are written out.
    t.numbered(kModel, "models/mapobjects/debris/brick%i.md3", 1, 6);
    t.numbered(kModel, "models/mapobjects/debris/rubble%i.md3", 1, 3);
    t.numbered(kModel, "models/gibs/wood/wood%i.md3", 1, 6);
    t.numbered(kModel, "models/shards/fabric%i.md3", 1, 3);
    t.add(kModel, {"models/debris/splinter1.md3", "models/weaphits/bullet.md3"});
    // A stage says when something is registered, not what it is, which is why shaders stand in the
    // models stage.
    t.add(kMip, {"sprites/shield",
                 "sprites/skull",
                 "sprites/medic_revive",
                 "sprites/destroy",
                 "sprites/voiceChat",
                 "sprites/balloon3",
                 "sprites/objective",
                 "bloodExplosion",
                 "waterSplash",
                 "sparkParticle",
                 "smokeTrail",
                 "flamethrowerFireStream",
                 "flamethrowerBlueStream",
                 "entityOnFire1",
                 "entityOnFire2",
                 "viewFadeBlack",
                 "sparkFlareParticle",
                 "spotLight",
                 "lightBeam",
                 "bulletParticleTrail",
                 "smokeParticle",
                 "dirt_splash",
                 "snow_splash",
                 "sand_splash",
                 "gravel_splash",
                 "soil_splash",
                 "eyeadaptation",
                 "textures/sfx/construction",
                 "sprites/uniform_allied",
                 "sprites/uniform_axis",
                 "textures/props/cable_m01"});
    t.add(kNoMip, {"gfx/limbo/filter_axis",
                   "gfx/limbo/filter_allied",
                   "gfx/limbo/filter_spawn",
                   "gfx/limbo/filter_bo",
                   "gfx/limbo/filter_healthammo",
                   "gfx/limbo/filter_construction",
                   "gfx/limbo/filter_destruction",
                   "gfx/limbo/filter_objective",
                   "gfx/limbo/filter_back_on",
                   "gfx/limbo/filter_back_off",
                   "ui/assets2/stamp_complete",
                   "ui/assets2/stamp_failed",
                   "ui/assets/mp_player_highlight.tga",
                   "gfx/limbo/cm_constaxis",
                   "gfx/limbo/cm_constallied",
                   "gfx/limbo/cm_axisgren",
                   "gfx/limbo/cm_alliedgren",
                   "gfx/limbo/cm_satchel",
                   "gfx/limbo/cm_dynamite",
                   "gfx/limbo/cm_churchill",
                   "gfx/limbo/cm_bo_axis",
                   "gfx/limbo/cm_bo_allied",
                   "gfx/limbo/mort_hit",
                   "gfx/limbo/mort_target",
                   "gfx/limbo/mort_targetarrow",
                   "gfx/limbo/ic_battlesense",
                   "gfx/limbo/ic_engineer",
                   "gfx/limbo/ic_medic",
                   "gfx/limbo/ic_fieldops",
                   "gfx/limbo/ic_lightweap",
                   "gfx/limbo/ic_soldier",
                   "gfx/limbo/ic_covertops",
                   "railCore"});
    t.add(kModel,
          {"models/multiplayer/flagpole/flag_waypoint.md3", "models/multiplayer/binocs/binocs.md3",
           "models/furniture/barrel/barrel_a.md3", "models/weapons2/machinegun/mg42_flash.md3",
           "models/shards/glass1.md3", "models/shards/glass2.md3", "models/shards/wood1.md3",
           "models/shards/wood2.md3", "models/shards/metal1.md3", "models/shards/metal2.md3",
           "models/mapobjects/debris/brick000.md3", "models/mapobjects/debris/brick001.md3",
           "models/mapobjects/debris/brick002.md3"});
    t.numbered(kModel, "models/mapobjects/debris/personal%i.md3", 1, 5);

    // the marks come after the items
    t.stage(" - items");
    t.add(kMip, {"grenadeExplosion", "rocketExplosion", "gfx/damage/knife_mrk_alpha",
                 "gfx/damage/bullet_metal_mrk_alpha", "gfx/damage/bullet_metal_pierce_mrk_alpha",
                 "gfx/damage/bullet_plastic_mrk_alpha",
                 "gfx/damage/bullet_plastic_pierce_mrk_alpha", "gfx/damage/bullet_wood_mrk_alpha",
                 "gfx/damage/bullet_wood_pierce_mrk_alpha", "gfx/damage/bullet_glass_mrk_alpha"});
    t.numbered(kMip, "blood_dot%i", 1, 5);
    t.add(kNoMip, {"gfx/damage/bullet_mrk", "markShadowFoot", "markShadowTorso", "wake", "wakeAnim",
                   "gfx/damage/bullet_wall_mrk_alpha", "gfx/damage/bullet_wall_pierce_mrk_alpha",
                   "gfx/damage/grenade_mrk"});

    t.stage(" - classes");
    t.add(kModel,
          {"models/mapobjects/tanks_sd/mg42nestbase.md3", "models/mapobjects/tanks_sd/mg42nest.md3",
           "models/mapobjects/tanks_sd/mg42.md3", "models/multiplayer/browning/thirdperson.md3",
           "models/multiplayer/mg42/v_mg42.md3", "models/multiplayer/browning/tankmounted.md3"});
    t.add(kNoMip, "sprites/voiceMedic");
    // For these pictures either shader call is accepted, with or without mipmaps; the stage must
    // still match.
    t.add(kShaderAnyMip, {"gfx/hud/ic_power", "gfx/hud/ic_stamina", "gfx/hud/ic_health",
                          "icons/iconw_browning_1_select", "gfx/2d/net"});
    t.numbered(kSkin, "models/players/hud/damagedskins/blood0%i.skin", 1, 4);
    t.numbered(kShaderAnyMip, "gfx/hud/fireteam/fireteam%i", 1, 6);
    return t;
}

// One recorded call: the host call's number and the stage that was showing when it was made. The
// name is the key in the map that holds these.
struct Registration
{
    int number;
    std::string stage;
};

TEST_F(LinkedLoopbackTest, StartUpRegistersTheListedMediaInTheirStagesWithTheirMipmapChoice)
{
    ASSERT_NO_FATAL_FAILURE(start("kv_depot"));
    // the stages shown, and every registration with the stage it fell in
    std::vector<std::string> stages = {""};
    // A multimap, because the same name can be registered several times, by different calls or in
    // different stages, and each occurrence has to be looked at.
    std::multimap<std::string, Registration> seen;
    // Places in the call log, where 0 stands for not found. If a message occurs more than once,
    // the last place is kept.
    size_t soundsShown = 0, graphicsShown = 0, voiceRead = 0, scriptsRead = 0, speakersRead = 0;
    const std::vector<HostCallRecord>& log = client.callLog();
    for (size_t i = 0; i < log.size(); i++)
    {
        const HostCallRecord& call = log[i];
        if (call.number == CG_PRINT && call.text.rfind("LOADING... ", 0) == 0)
        {
            // The prefix is 11 characters long and the last character, the line end, is dropped as
            // well: "LOADING... sounds" with its line end has 18 characters, and 18 - 12 leaves
            // the 6 of "sounds".
            std::string shown = call.text.substr(11, call.text.size() - 12);
            if (shown == "sounds")
                soundsShown = i;
            if (shown == "graphics")
                graphicsShown = i;
            stages.push_back(shown);
        }
        if (call.number == CG_PRINT && call.text.find("voice chat memory size") == 0)
            voiceRead = i;
        if (call.number == CG_PRINT &&
            call.text.find("Initializing Sound Scripts") != std::string::npos)
            scriptsRead = i;
        if (call.number == CG_PC_LOAD_SOURCE && call.text == "sound/maps/kv_depot.sps")
            speakersRead = i;
        // The newest entry of stages is the stage in force. It starts with the unnamed stage, so
        // calls made before the first loading message are filed under an empty name.
        if (call.number == CG_S_REGISTERSOUND || call.number == CG_R_REGISTERSHADER ||
            call.number == CG_R_REGISTERSHADERNOMIP || call.number == CG_R_REGISTERMODEL ||
            call.number == CG_R_REGISTERSKIN)
            seen.insert({call.text, {call.number, stages.back()}});
        // Without this stop, media registered later during play would count as part of the
        // start-up and could hide a missing registration.
        if (call.number == CG_GETSNAPSHOT)
            break; // start-up is over
    }
    // Names, order and number must all agree, so a new, lost or repeated loading message fails
    // here, even for a stage that has no rows in the table.
    EXPECT_EQ(stages, std::vector<std::string>(std::begin(kStages), std::end(kStages)));
    // the voice chats, the sound scripts and the map's speakers load in the sounds stage (the
    // sound scripts are read once in the module's life: an earlier start-up may have read them)
    ASSERT_GT(soundsShown, 0u);
    // The voice chats and speakers must be found: a place left at 0 fails the comparison with
    // soundsShown. The sound scripts are compared only if this start-up read them.
    std::vector<size_t> reads = {voiceRead, speakersRead};
    if (scriptsRead)
        reads.push_back(scriptsRead);
    for (size_t at : reads)
    {
        EXPECT_GT(at, soundsShown);
        EXPECT_LT(at, graphicsShown);
    }

    // The host calls that satisfy each kind. A new MediaKind needs an entry here, because at()
    // throws for a missing one.
    const std::map<MediaKind, std::vector<int>> calls = {
        {kSound, {CG_S_REGISTERSOUND}},
        {kMip, {CG_R_REGISTERSHADER}},
        {kNoMip, {CG_R_REGISTERSHADERNOMIP}},
        {kModel, {CG_R_REGISTERMODEL}},
        {kSkin, {CG_R_REGISTERSKIN}},
        {kShaderAnyMip, {CG_R_REGISTERSHADER, CG_R_REGISTERSHADERNOMIP}}};
    const MediaTable table = startupMedia();
    for (const MediaRow& row : table.rows())
    {
        // A name that was not registered at all gives an empty range, so the loop is skipped and
        // the check after it fails with an empty list of finds.
        auto range = seen.equal_range(row.name);
        bool inStage = false;
        std::string found;
        for (auto it = range.first; it != range.second; it++)
        {
            const std::vector<int>& wanted = calls.at(row.kind);
            bool rightCall =
                std::find(wanted.begin(), wanted.end(), it->second.number) != wanted.end();
            // Collects what was found for the failure message, so that a wrong stage can be told
            // from a wrong call.
            found += " [" + std::to_string(it->second.number) + " in '" + it->second.stage + "']";
            if (rightCall && it->second.stage == row.stage)
                inStage = true;
            // a picture listed without mipmaps is never registered with them (the menu
            // framework's panels register their pictures without, whatever their use)
            if (row.kind == kNoMip)
            {
                // This stands inside the loop so that each registration of the name is checked,
                // while the stage needs to fit just one of them.
                EXPECT_TRUE(rightCall) << row.name << " registered as" << found;
            }
        }
        EXPECT_TRUE(inStage) << row.name << " not registered in '" << row.stage << "':" << found;
    }
}

// --- named media handles

TEST_F(LinkedLoopbackTest, StartUpFillsEveryNamedMediaHandle)
{
    ASSERT_NO_FATAL_FAILURE(start("kv_depot"));
    for (const MediaProbeRecord& record : MediaProbeZeroSlots())
        EXPECT_EQ(record.zeroSlots, std::vector<int>()) << record.name;
}

// the handles of the fragments, casings, puffs and command-map icons hold the listed files
TEST_F(LinkedLoopbackTest, EffectHandlesHoldTheListedFiles)
{
    ASSERT_NO_FATAL_FAILURE(start("kv_depot"));
    // The probe's handles are compared by position, so this list must keep the order in which
    // MediaProbeEffectHandles() returns them. It has 58 entries: 6 fragments, 40 casings and 12
    // single ones.
    std::vector<MediaProbeHandle> expected;
    for (int v = 0; v < 3; v++)
    {
        // The two kinds alternate: debris1, glassfall1, debris2 and so on, not all the debris
        // first.
        expected.push_back({kProbeSound, "sound/world/debris" + std::to_string(v + 1) + ".wav"});
        expected.push_back({kProbeSound, "sound/world/glassfall" + std::to_string(v + 1) + ".wav"});
    }
    const char* calibres[5] = {"shell", "9mm", "556mm", "127mm", "40mm"};
    // The nesting sets the order: for each calibre the four plain variants, then its four hall
    // variants. Swapping the loops would compare handles with the wrong files.
    for (int c = 0; c < 5; c++)
        for (int hall = 0; hall < 2; hall++)
            for (int v = 0; v < 4; v++)
                expected.push_back({kProbeSound, std::string("sound/weapons/casings/") +
                                                     (hall ? "hall/" : "") + calibres[c] +
                                                     std::to_string(v + 1) + ".wav"});
    expected.push_back({kProbeSound, "sound/weapons/misc/grenade_prime.wav"});
    expected.push_back({kProbeShader, "entityOnFire1"});
    expected.push_back({kProbeShader, "entityOnFire2"});
    expected.push_back({kProbeShader, "smokePuffRagePro"});
    expected.push_back({kProbeModel, "models/weapons2/shells/sm_shell.md3"});
    expected.push_back({kProbeModel, "models/weapons2/shells/m_shell.md3"});
    expected.push_back({kProbeModel, "models/weapons2/shells/shot_shell.md3"});
    expected.push_back({kProbeModel, "models/weapons2/shells/pf_shell.md3"});
    expected.push_back({kProbeShader, "ui/assets/mp_player_highlight.tga"});
    expected.push_back({kProbeShader, "gfx/limbo/cm_churchill"});
    expected.push_back({kProbeSound, "sound/misc/rank_up.wav"});
    expected.push_back({kProbeSound, "sound/misc/skill_up.wav"});
    std::vector<MediaProbeHandle> got = MediaProbeEffectHandles();
    // Has to stop the test on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); i++)
    {
        // The kind is settled first because it chooses the table in which the handle is looked up;
        // a sound's number would name something unrelated among the models.
        ASSERT_EQ(got[i].kind, expected[i].kind) << i;
        // In the probe's records the name field holds the handle as decimal text, while in the
        // expected ones it holds the file name. The host turns the number back into a name for the
        // comparison.
        int handle = std::atoi(got[i].name.c_str());
        std::string name = got[i].kind == kProbeSound   ? client.soundName(handle)
                           : got[i].kind == kProbeModel ? client.renderer().modelName(handle)
                                                        : client.renderer().shaderName(handle);
        EXPECT_EQ(name, expected[i].name) << "handle " << i;
    }
}

// --- the command map's positions

// a depot whose world settings name a negative count of command-map layers
std::string depotWithLayers(const std::string& count)
{
    // The result is empty if the map cannot be opened, and the plain map if the key to insert
    // before is not found. The caller checks for the inserted text, which catches both.
    std::string text;
    FILE* f = std::fopen(KVR_DATA_DIR "/maps/kv_depot.map", "rb");
    if (!f)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    size_t at = text.find("\"mapcoordsmins\"");
    // The new key goes directly in front of an existing one, so it falls inside the same entity's
    // braces and the rest of the map stays as it was.
    if (at != std::string::npos)
        text.insert(at, "\"cclayers\" \"" + count + "\"\n");
    return text;
}

TEST_F(LinkedLoopbackTest, ANegativeLayerCountSendsAndReadsPositionsWithoutHeight)
{
    std::string map = depotWithLayers("-1");
    ASSERT_NE(map.find("\"cclayers\" \"-1\""), std::string::npos);
    // The changed map gets its own name in the folder both sides read, and it must be there before
    // start() loads it.
    writeText(home + "/assets/maps/kv_layers.map", map);
    ASSERT_NO_FATAL_FAILURE(start("kv_layers"));
    // The map says -1, but the client must hold 0 layers, so that it reads positions without a
    // height, just as the server sends them.
    EXPECT_EQ(MediaProbeCommandMap().layers, 0);
    server.clientCommand(loop.clientNum(), "team r");
    usercmd_t still = {};
    std::string sent;
    // The list is sent at the server's own pace, so the test waits for it, for at most 400 frames,
    // and stops at the first one that fits.
    for (int i = 0; i < 400 && sent.empty(); i++)
    {
        ASSERT_TRUE(loop.frame(kFrameMsec, still)) << client.errorText();
        const playerState_t& ps = *server.playerState(loop.clientNum());
        // Until the player is in play and alive, the log is not searched.
        if (ps.pm_type != PM_NORMAL || ps.stats[STAT_HEALTH] <= 0)
            continue;
        // The log is searched by the start of the command, which asks for a list with one entry in
        // the first count and none in the second.
        for (const HostCallRecord& call : client.callLog())
            if (call.number == CG_GETSERVERCOMMAND && call.text.rfind("entnfo 1 0 ", 0) == 0)
                sent = call.text;
    }
    ASSERT_FALSE(sent.empty()) << "no list with the player";
    // "entnfo 1 0" and the player: type 0, x/128, y/128, yaw, entity number
    const playerState_t& ps = *server.playerState(loop.clientNum());
    int words = 0;
    // This counts spaces, so it is one less than the number of words: the three of "entnfo 1 0"
    // and the player's five make eight words and seven spaces. A height would add an eighth space.
    for (size_t at = sent.find(' '); at != std::string::npos; at = sent.find(' ', at + 1))
        words++;
    EXPECT_EQ(words, 7) << sent;
    MediaProbeMapEntities read = MediaProbeCommandMap();
    ASSERT_EQ(read.count, 1);
    EXPECT_EQ(read.type, 0);
    EXPECT_EQ(read.data, loop.clientNum());
    // The cast comes first, then whole-number division drops the remainder towards zero: 1000.7
    // becomes 1000, then 7, then 896, and -200 becomes -128. The client can restore only this
    // coarse position, since the server sends x/128.
    EXPECT_EQ(read.x, (int)ps.origin[0] / 128 * 128) << sent;
    EXPECT_EQ(read.y, (int)ps.origin[1] / 128 * 128) << sent;
}

// --- the round score

class RoundScoreTest : public LinkedLoopbackTest
{
  protected:
    // last-man-standing rounds on the depot: a Terrorist and a Specops in play from the round's
    // start, the local player watching them
    void startRounds()
    {
        // The game type is set before start() loads the map, so the level begins with it.
        server.executeCommand("set g_gametype 5");
        ASSERT_NO_FATAL_FAILURE(start("kv_depot"));
        server.clientCommand(loop.clientNum(), "team s");
        // The order is fixed: players[0] is the Terrorist and players[1] the Specops, and the
        // tests choose by index who gives up a round.
        players[0] = join("Terror", "r");
        players[1] = join("Specop", "b");
        ASSERT_GE(players[0], 0);
        ASSERT_GE(players[1], 0);
        // The restart begins the round anew with both players already on their sides; they joined
        // while the level was running.
        server.executeCommand("map_restart 0");
        ASSERT_TRUE(playUntil([this] { return alive(players[0]) && alive(players[1]); }));
    }
    int join(const char* name, const char* team)
    {
        std::string refusal;
        // A refused connection gives a negative number, which is passed on for startRounds() to
        // check; the reason is not kept.
        int n = server.connectClient(std::string("\\name\\") + name, false, refusal);
        if (n < 0)
            return n;
        // The client has to be begun before its team command, which acts on a player who is in the
        // game.
        server.beginClient(n);
        server.clientCommand(n, std::string("team ") + team + " 0 0 0 0 0");
        return n;
    }
    bool alive(int n)
    {
        // The slot must belong to a connected client, since the returned pointer is used without a
        // test.
        const playerState_t* ps = server.playerState(n);
        return ps->pm_type == PM_NORMAL && ps->stats[STAT_HEALTH] > 0;
    }
    // frames, the two players thinking too, until the condition holds (at most a minute)
    template <typename Condition> bool playUntil(Condition done)
    {
        usercmd_t still = {};
        for (int i = 0; i < 4000; i++)
        {
            // Both entries of players must be valid client numbers by now, so this may be called
            // only after the joins.
            for (int n : players)
            {
                usercmd_t cmd = {};
                // Each command carries the current level time, so the two players' clocks keep up
                // with the server although no real client drives them.
                cmd.serverTime = server.levelTime();
                server.clientThink(n, cmd);
            }
            // A failed frame ends the wait with false, the same result as running out of frames.
            // The callers that print the client's error text show which of the two it was.
            if (!loop.frame(kFrameMsec, still))
                return false;
            // The condition is tested after a frame, so at least one frame runs even if it held
            // before the call. After a map_restart, this gives the server a frame to act on the
            // command.
            if (done())
                return true;
        }
        return false;
    }
    // the client shows the intermission
    bool inIntermission() { return MediaProbeClientInIntermission(); }
    // the letters the score displays paint, without their shadows
    std::string painted(void (*draw)(void))
    {
        // The renderer's list holds everything drawn so far, so only the calls added after this
        // count belong to the display being tested.
        size_t before = client.renderer().calls().size();
        draw();
        std::vector<HostRenderCall> calls = client.renderer().calls();
        std::string out;
        bool shadow = false;
        for (size_t i = before; i < calls.size(); i++)
        {
            const HostRenderCall& c = calls[i];
            // Text is painted twice, first in black as a shadow. A black colour therefore mutes
            // the pictures that follow until another colour is set; the alpha value plays no part.
            if (c.op == HOST_RENDER_SET_COLOR)
                shadow = c.v[0] == 0 && c.v[1] == 0 && c.v[2] == 0;
            if (c.op != HOST_RENDER_STRETCH_PIC || shadow)
                continue;
            std::string name = client.renderer().shaderName(c.handle);
            size_t us = name.rfind('_');
            // A glyph's shader name ends in an underscore and the character's code, so a fonts/
            // name ending in _65 adds an A. Pictures whose names do not begin with fonts/ are
            // passed over.
            if (name.rfind("fonts/", 0) == 0 && us != std::string::npos)
                out += (char)std::atoi(name.c_str() + us + 1);
        }
        return out;
    }
    int players[2] = {-1, -1};
};

// The Specops player gives up the first round and the Terrorist the second (a suicide costs
// the side a point): every display shows the Terrorists' figure first, as its panels stand.
TEST_F(RoundScoreTest, EveryScoreDisplayShowsTheTerroristsFirst)
{
    ASSERT_NO_FATAL_FAILURE(startRounds());
    // The kill command is the suicide that costs the Specops a point, which takes their score from
    // 0 to -1 and ends the round.
    server.clientCommand(players[1], "kill");
    ASSERT_TRUE(playUntil([this] { return inIntermission(); })) << client.errorText();
    // the Terrorists won: they keep 0, the Specops have -1
    EXPECT_EQ(client.configstring(23), "0");
    EXPECT_EQ(client.configstring(24), "-1");
    std::string banner = painted(MediaProbeDrawClassicScoreHeader);
    EXPECT_NE(banner.find("TERRORISTS WIN"), std::string::npos) << banner;
    // The two figures differ here, so this check can tell the order of the sides: swapped, it
    // would read [-1]:[0].
    EXPECT_NE(banner.find("SCORE [0]:[-1]"), std::string::npos) << banner;
    std::string modern = painted(MediaProbeDrawModernScoreHeader);
    // The modern header puts spaces around the colon and the classic one does not, so the two
    // texts cannot share one expected string.
    EXPECT_NE(modern.find("SCORE [0] : [-1]"), std::string::npos) << modern;

    // the next round, in play: the round line
    ASSERT_TRUE(
        playUntil([this] { return !inIntermission() && alive(players[0]) && alive(players[1]); }));
    // The same function draws another text during play than in the intermission, so the order is
    // checked again for the round line.
    std::string line = painted(MediaProbeDrawClassicScoreHeader);
    EXPECT_NE(line.find("SCORE [0]:[-1]"), std::string::npos) << line;

    // the round starts in play at once, as the first did
    server.executeCommand("map_restart 0");
    ASSERT_TRUE(playUntil([this] { return alive(players[0]) && alive(players[1]); }));
    server.clientCommand(players[0], "kill");
    ASSERT_TRUE(playUntil([this] { return inIntermission(); })) << client.errorText();
    // The Terrorists' suicide takes their score to -1 as well, while the Specops keep the -1 from
    // the round before: the scores survive the restart.
    EXPECT_EQ(client.configstring(23), "-1");
    EXPECT_EQ(client.configstring(24), "-1");
    banner = painted(MediaProbeDrawClassicScoreHeader);
    EXPECT_NE(banner.find("SPECOPS WIN"), std::string::npos) << banner;
    // Both figures are equal now, so this shows that the new score is displayed, but the order of
    // the sides rests on the checks of the first round.
    EXPECT_NE(banner.find("SCORE [-1]:[-1]"), std::string::npos) << banner;
}

// The round after the first starts by itself: out of the intermission the level counts down
// and restarts into play, and the round line names the second round.
TEST_F(RoundScoreTest, TheRoundLineNamesTheRoundTheRestartBegan)
{
    ASSERT_NO_FATAL_FAILURE(startRounds());
    std::string line = painted(MediaProbeDrawClassicScoreHeader);
    // Before any suicide both sides stand at 0. There are two spaces between the round number and
    // the word SCORE.
    EXPECT_NE(line.find("ROUND 1  SCORE [0]:[0]"), std::string::npos) << line;
    server.clientCommand(players[1], "kill");
    ASSERT_TRUE(playUntil([this] { return inIntermission(); })) << client.errorText();
    ASSERT_TRUE(playUntil(
        [this]
        {
            // Living players outside the intermission are not enough, because that can also hold
            // during the countdown. The server's gamestate has to say that the round is being
            // played before the line is read.
            return !inIntermission() && server.cvars().integer("gamestate") == GS_PLAYING &&
                   alive(players[0]) && alive(players[1]);
        }));
    line = painted(MediaProbeDrawClassicScoreHeader);
    // The round number has gone up by one and the Specops' -1 has been carried over, so the
    // restart began a new round without clearing the score.
    EXPECT_NE(line.find("ROUND 2  SCORE [0]:[-1]"), std::string::npos) << line;
}

} // namespace
} // namespace clienttest
