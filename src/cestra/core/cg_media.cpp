// Start-up media registration (see cg_media.h). Handles go into the media record in list
// order; a name the host does not have gets handle 0, which is stored as it is.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "bg_gear.h"
#include "bg_items.h"
#include "cg_local.h"
#include "cg_effects.h"
#include "cg_events.h"
#include "cg_fxlib.h"
#include "cg_items.h"
#include "cg_weapons.h"
#include "cg_hud.h"
#include "cg_media.h"
#include "cg_consolecmds.h"
#include "cg_fireteams.h"
#include "cg_players.h"
#include "cg_soundscript.h"
#include "cg_world.h"
#include "bg_splines.h"

namespace
{

// registered and kept in the start-up's list; the handle also goes where a user reads it
sfxHandle_t keptSound(const char* name)
{
    // The sound is registered before the list is looked at, so the host loads it even when the
    // list is full.
    sfxHandle_t h = trap_S_RegisterSound(name, kfalse);
    // The bound comes from the array itself, so resizing it in the media record needs no change
    // here. A full list drops the handle without a message and leaves the count alone, while the
    // caller still gets the handle back.
    if (cgs.media.numSounds < (int)(sizeof(cgs.media.sounds) / sizeof(cgs.media.sounds[0])))
        cgs.media.sounds[cgs.media.numSounds++] = h;
    return h;
}

// For sounds that no field keeps. The handle can afterwards be found only by its place in the
// list, which depends on the order of the calls in CG_RegisterSounds.
void addSound(const char* name)
{
    keptSound(name);
}

// Takes a handle, not a name, so the caller has already registered the asset and a full list loses
// only the record of it. Handles of models and skins are put here as well as shaders, so an
// entry's kind cannot be told from the list.
void addShader(qhandle_t h)
{
    if (cgs.media.numShaders < (int)(sizeof(cgs.media.shaders) / sizeof(cgs.media.shaders[0])))
        cgs.media.shaders[cgs.media.numShaders++] = h;
}

void registerSoundList(const char* const* names, int count)
{
    for (int i = 0; i < count; i++)
        addSound(names[i]);
}

// Takes the count from the array's type, so a list can grow or shrink without a number to keep in
// step. It needs a real array; a plain pointer has to go through the two-argument form, which this
// one calls.
template <int N> void registerSoundList(const char* const (&names)[N])
{
    registerSoundList(names, N);
}

// The underwater sound must stay last: CG_RegisterSounds takes the handle stored last after this
// list as the underwater sound. New names belong before it.
const char* const singleSounds[] = {"sound/weapons/misc/fire_dry.wav",
                                    "sound/weapons/misc/fire_water.wav",
                                    "sound/weapons/misc/change.wav",
                                    "sound/player/land_hurt.wav",
                                    "sound/player/gib.wav",
                                    "sound/weapons/dynamite/dynamite_bounce.wav",
                                    "sound/weapons/satchel/satchel_bounce.wav",
                                    "sound/weapons/landmine/mine_bounce.wav",
                                    "sound/player/water_in.wav",
                                    "sound/player/water_out.wav",
                                    "sound/player/water_un.wav",
                                    "sound/player/gasp.wav",
                                    "sound/player/underwater.wav"};

// Each kind has two takes, so "hard" becomes bounce_hard1.wav and bounce_hard2.wav, eight files in
// all.
const char* const bounceKinds[] = {"hard", "metal", "wood", "soft"};
// One landing sound for each surface, such as stone_jump.wav. This list is separate from the
// footstep kinds below, and a new surface may need an entry in both.
const char* const landSurfaces[] = {"stone", "water", "metal",  "wood",    "grass", "gravel",
                                    "roof",  "snow",  "carpet", "foliage", "sand",  "branch"};
// Each kind stands for four numbered files, stone1.wav to stone4.wav, so the 17 kinds take 68
// places in the sound list. A kind added here needs its four takes, or handle 0 is stored for the
// absent ones.
const char* const footstepKinds[] = {
    "stone",          "water", "metal",   "wood",  "grass",     "gravel",
    "roof",           "snow",  "carpet",  "fence", "freeclimb", "climb_mount",
    "climb_dismount", "prone", "foliage", "sand",  "branch"};
const char* const explosionSounds[] = {
    "sound/weapons/rocket/rocket_expl.wav",     "sound/weapons/rocket/rocket_expl_far.wav",
    "sound/weapons/dynamite/dynamite_expl.wav", "sound/weapons/dynamite/dynamite_expl_far.wav",
    "sound/weapons/grenade/gren_expl_far.wav",  "sound/weapons/grenade/gren_expl_water.wav"};
const char* const miscSounds[] = {"sound/weapons/misc/firemode.wav",
                                  "sound/misc/heartbeat.wav",
                                  "sound/misc/deafbeep.wav",
                                  "sound/misc/breathin1.wav",
                                  "sound/misc/breathin2.wav",
                                  "sound/misc/breathout1.wav",
                                  "sound/misc/breathout2.wav",
                                  "sound/weapons/grenade/mk3a2_boost.wav",
                                  "sound/weapons/grenade/m84_boost.wav",
                                  "sound/weapons/grenade/m83smoke_boost.wav"};
// The position is the first index of vkrCasingSounds, so "9mm" fills row 1. Reordering the names
// would give the guns each other's casing sounds without any error.
const char* const casingCalibres[5] = {"shell", "9mm", "556mm", "127mm", "40mm"};
const char* const actionSounds[] = {"sound/weapons/m3s90/shellin.wav",
                                    "sound/weapons/m3s90/pump.wav",
                                    "sound/weapons/m3s90/pump2fast.wav",
                                    "sound/weapons/r93/r93bolt.wav",
                                    "sound/feedback/count_beep.wav",
                                    "sound/ambience/vehicles/jet_engine.wav",
                                    "sound/ambience/vehicles/jet_engineslow.wav"};
const char* const chatSounds[] = {"sound/chat/specops/32a.wav", "sound/chat/specops/32b.wav",
                                  "sound/chat/allies/32a.wav",  "sound/chat/allies/32b.wav",
                                  "sound/chat/specops/15a.wav", "sound/chat/specops/15b.wav",
                                  "sound/chat/allies/15a.wav",  "sound/chat/allies/15b.wav"};
const char* const knifeSounds[] = {
    "sound/weapons/knife/knife_hit1.wav", "sound/weapons/knife/knife_hit2.wav",
    "sound/weapons/knife/knife_hit3.wav", "sound/weapons/knife/knife_hit4.wav",
    "sound/weapons/knife/knife_hitwall1.wav"};
// The file name pattern adds only the folder, the number and the extension, so the prefix
// "bullethit_" is written out where the files have it: "metal" gives metal1.wav, "bullethit_tin"
// gives bullethit_tin1.wav.
const char* const impactKinds[] = {"bullethit_flesh",
                                   "metal",
                                   "wood",
                                   "glass",
                                   "stone",
                                   "water",
                                   "bullethit_tin",
                                   "bullethit_fence",
                                   "bullethit_flyby",
                                   "bullethit_foliage"};
const char* const menuSounds[] = {"sound/menu/select.wav", "sound/menu/focus.wav",
                                  "sound/menu/filter.wav", "sound/menu/cancel.wav"};
const char* const medicCallSounds[] = {"sound/chat/axis/medic.wav", "sound/chat/allies/medic.wav"};

// The position is the first index of vkrRoundStart: 0 for terrorists, 1 for specops.
const char* const roundStartTeams[2] = {"terrorists", "specops"};
// in skill order
const char* const skillIcons[SK_NUM_SKILLS] = {"gfx/limbo/ic_battlesense", "gfx/limbo/ic_engineer",
                                               "gfx/limbo/ic_medic",       "gfx/limbo/ic_fieldops",
                                               "gfx/limbo/ic_lightweap",   "gfx/limbo/ic_soldier",
                                               "gfx/limbo/ic_covertops"};

// Walks configuration strings 321 to 575 and keeps each handle under the server's own number, so
// that a sound index sent by the server can be used directly in cgs.gameSounds.
void registerServerSounds(void)
{
    for (int i = 1; i < 256; i++)
    {
        const char* name = CG_ConfigString(320 + i);
        // The first empty string ends the list, so the server has to fill its strings without
        // gaps; a name after a gap would not be registered.
        if (!name[0])
            break;
        // The loop index still moves on, so the sounds after a skipped name keep their server
        // numbers. The slot of the skipped name itself is not written.
        if (name[0] == '*')
            continue; // per-client sound
        // names without ".wav" are sound scripts, readied by the sound script service
        if (!std::strstr(name, ".wav"))
            CG_SoundScriptPrecache(name);
        else
            cgs.gameSounds[i] = trap_S_RegisterSound(name, kfalse);
    }
}

} // namespace

// Registers the start-up sounds in a fixed order, which is also their order in cgs.media.sounds.
// New entries shift the places of those after them, so code that needs a certain sound should get
// its handle from keptSound and store it in a field, as the debris and casing sounds do.
void CG_RegisterSounds(void)
{
    registerSoundList(singleSounds);
    // Must directly follow the list above, because it reads whatever handle was stored last. If
    // the list starts empty, its 13 names leave numSounds at 13 and this reads entry 12,
    // underwater.wav. It also relies on the names having fitted into the sound list.
    cgs.media.underWaterSound = cgs.media.sounds[cgs.media.numSounds - 1];
    for (const char* kind : bounceKinds)
        for (int v = 1; v <= 2; v++)
            addSound(va("sound/weapons/grenade/bounce_%s%i.wav", kind, v));
    for (const char* surface : landSurfaces)
        addSound(va("sound/player/footsteps/%s_jump.wav", surface));
    for (const char* kind : footstepKinds)
        for (int v = 1; v <= 4; v++)
            addSound(va("sound/player/footsteps/%s%i.wav", kind, v));
    // Item numbers start at 1 here, as they do in the visuals pass of CG_RegisterGraphics; entry 0
    // is passed over.
    for (int i = 1; i < bg_numItems; i++)
        CG_RegisterItemSounds(i);
    registerServerSounds();
    registerSoundList(explosionSounds);
    cgFxLibMedia_t& fx = cg_fxLibMedia;
    // Slots count from 0 and files from 1, so slot 0 holds debris1.wav and glassfall1.wav, and
    // slot 2 holds debris3.wav and glassfall3.wav.
    for (int v = 0; v < 3; v++)
    {
        fx.sfx_rubbleBounce[v] = keptSound(va("sound/world/debris%i.wav", v + 1));
        fx.vkrGlassFallSounds[v] = keptSound(va("sound/world/glassfall%i.wav", v + 1));
    }
    registerSoundList(miscSounds);
    // by calibre, in the open and in halls
    for (int c = 0; c < 5; c++)
        for (int v = 0; v < 4; v++)
        {
            // The middle index is the place: 0 in the open, 1 in a hall. For calibre 1 and v = 2
            // the two handles are casings/9mm3.wav and casings/hall/9mm3.wav. The loops store 5 x
            // 4 x 2 = 40 handles.
            fx.vkrCasingSounds[c][0][v] =
                keptSound(va("sound/weapons/casings/%s%i.wav", casingCalibres[c], v + 1));
            fx.vkrCasingSounds[c][1][v] =
                keptSound(va("sound/weapons/casings/hall/%s%i.wav", casingCalibres[c], v + 1));
        }
    registerSoundList(actionSounds);
    // the primed mine's click is the start-up's only priming sound
    fx.minePrimedSound = keptSound("sound/weapons/misc/grenade_prime.wav");
    registerSoundList(chatSounds);
    registerSoundList(knifeSounds);
    // Five takes of each of the ten kinds, 50 files in all.
    for (const char* kind : impactKinds)
        for (int v = 1; v <= 5; v++)
            addSound(va("sound/weapons/impact/%s%i.wav", kind, v));
    registerSoundList(menuSounds);
    cgHudMedia.sndRankUp = keptSound("sound/misc/rank_up.wav");
    cgHudMedia.sndSkillUp = keptSound("sound/misc/skill_up.wav");
    registerSoundList(medicCallSounds);
    // These four handles go to their own table and not into the sound list. Team 1 with take 0 is
    // specops_roundstart1.wav.
    for (int team = 0; team < 2; team++)
        for (int take = 0; take < 2; take++)
            cgs.media.vkrRoundStart[team][take] = trap_S_RegisterSound(
                va("sound/announcer/%s_roundstart%i.wav", roundStartTeams[team], take + 1), kfalse);
    // a run that builds a package registers the break sounds too, so that they are packed
    char buildScript[MAX_CVAR_VALUE_STRING];
    // The setting is read as text and turned into a number, so an empty or non-numeric value
    // counts as 0 and the break sounds are left out.
    trap_Cvar_VariableStringBuffer("com_buildScript", buildScript, sizeof(buildScript));
    if (std::atoi(buildScript))
        CG_PrecacheFXSounds();
}

namespace
{

// Registered through trap_R_RegisterShader, so these may be drawn with mipmaps at varying
// distances. Flat pictures that must stay sharp on the screen go into the lists registered with
// the NoMip call instead.
const char* const mipShaders[] = {"fleshimpactsmokepuff",
                                  "smokePuff",
                                  "bloodCloud",
                                  "smokePuffdirty",
                                  "smokePuffblack1",
                                  "smokePuffblack2",
                                  "smokePuffblack3",
                                  "smokePuffblack4",
                                  "smokePuffblack5",
                                  "viewFlashBlood",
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
                                  "gfx/2d/backtile",
                                  "icons/noammo",
                                  "gfx/2d/colorbar.tga",
                                  "sprintbar",
                                  "AlliedHelmet",
                                  "AxisHelmet",
                                  "gfx/2d/ammoframe.tga",
                                  "gfx/2d/staminaframe.tga"};
const char* const puffShaders[] = {"impactSmokePuff3", "impactSmokePuff4"};
// The place of a name equals its digit, 0 to 9, with the minus sign at 10. These are the first
// names registerTextures adds to the shader list, in this same order.
const char* const digitNames[] = {"zero", "one",   "two",   "three", "four", "five",
                                  "six",  "seven", "eight", "nine",  "minus"};
// Only the middle of the path is given: "door" becomes gfx/2d/doorHint.
const char* const hintNames[] = {
    "usable",    "notUsable", "door",    "doorRotate", "ledge",    "objLocked", "mg42",
    "breakable", "chair",     "alarm",   "health",     "treasure", "knife",     "ladder",
    "button",    "water",     "caution", "danger",     "secret",   "question",  "exclamation",
    "clipboard", "weapon",    "ammo",    "armor",      "powerup",  "holdable",  "inventory",
    "build",     "disarm",    "revive",  "dynamite"};
// the hints drawn at their own size, without mipmaps
const char* const noMipHintNames[] = {"tank", "satchelcharge", "landmine", "uniform"};
const char* const models[] = {"models/weapons2/shells/40mm_shell.md3",
                              "models/players/temperate/common/backweaptagmodel.md3",
                              "models/multiplayer/dynamite/dynamite_backmodel.md3",
                              "models/multiplayer/ctf/backpack_red.md3",
                              "models/multiplayer/ctf/backpack_blue.md3",
                              "models/misc/spriteface.md3",
                              "models/debris/splinter1.md3",
                              "models/weaphits/bullet.md3"};
// debris pieces by family, each numbered from 1
const struct
{
    // Used as a format string with a single number as its argument, so a pattern must hold exactly
    // one %i and no other conversion.
    const char* pattern;
    // The highest number in the family, which is included: a count of 6 loads brick1.md3 to
    // brick6.md3. The four families load 6 + 3 + 6 + 3 = 18 models.
    int count;
} debrisModels[] = {{"models/mapobjects/debris/brick%i.md3", 6},
                    {"models/mapobjects/debris/rubble%i.md3", 3},
                    {"models/gibs/wood/wood%i.md3", 6},
                    {"models/shards/fabric%i.md3", 3}};
// The bricks here carry leading zeros, which the %i patterns of the debris families cannot
// produce, so they are named in full.
const char* const lateModels[] = {"models/multiplayer/binocs/binocs.md3",
                                  "models/furniture/barrel/barrel_a.md3",
                                  "models/weapons2/machinegun/mg42_flash.md3",
                                  "models/shards/glass1.md3",
                                  "models/shards/glass2.md3",
                                  "models/shards/wood1.md3",
                                  "models/shards/wood2.md3",
                                  "models/shards/metal1.md3",
                                  "models/shards/metal2.md3",
                                  "models/mapobjects/debris/brick000.md3",
                                  "models/mapobjects/debris/brick001.md3",
                                  "models/mapobjects/debris/brick002.md3"};
// Marks registered with mipmaps; the next list holds those registered without. Moving a name from
// one list to the other changes how the host loads its picture.
const char* const markShaders[] = {"grenadeExplosion",
                                   "rocketExplosion",
                                   "gfx/damage/knife_mrk_alpha",
                                   "gfx/damage/bullet_metal_mrk_alpha",
                                   "gfx/damage/bullet_metal_pierce_mrk_alpha",
                                   "gfx/damage/bullet_plastic_mrk_alpha",
                                   "gfx/damage/bullet_plastic_pierce_mrk_alpha",
                                   "gfx/damage/bullet_wood_mrk_alpha",
                                   "gfx/damage/bullet_wood_pierce_mrk_alpha",
                                   "gfx/damage/bullet_glass_mrk_alpha"};
const char* const markShadersNoMip[] = {"gfx/damage/bullet_mrk",
                                        "markShadowFoot",
                                        "markShadowTorso",
                                        "wake",
                                        "wakeAnim",
                                        "gfx/damage/bullet_wall_mrk_alpha",
                                        "gfx/damage/bullet_wall_pierce_mrk_alpha",
                                        "gfx/damage/grenade_mrk"};
// The order matters: CG_RegisterGraphics copies the first four handles into the media fields by
// position. The number of names must also match the array of six handles there; the last two go
// into the shader list alone.
const char* const mountedModels[] = {
    "models/mapobjects/tanks_sd/mg42nestbase.md3", "models/mapobjects/tanks_sd/mg42nest.md3",
    "models/mapobjects/tanks_sd/mg42.md3",         "models/multiplayer/browning/thirdperson.md3",
    "models/multiplayer/mg42/v_mg42.md3",          "models/multiplayer/browning/tankmounted.md3"};

// the start-up's further families: no code draws them by these handles, yet the level
// loads them with the rest so the host has them ready
const char* const waypointTextures[] = {"sprites/waypoint_attack", "sprites/waypoint_defend",
                                        "sprites/waypoint_regroup"};
const char* const automapTextures[] = {
    "levelshots/automap_mask",     "ui/assets2/maptrim_long", "ui/assets2/maptrim_long2",
    "ui/assets2/maptrim_edge.tga", "sprites/landmine_axis",   "sprites/landmine_allied",
    "gfx/limbo/cm_flagaxis",       "gfx/limbo/cm_flagallied", "sprites/construct.tga"};
const char* const compassTextures[] = {"sprites/destroy.tga", "gfx/2d/numbers/slash",
                                       "gfx/2d/compass2.tga", "gfx/2d/compass.tga",
                                       "sprites/buddy.tga"};
const char* const moveTypeIcons[] = {"gfx/2d/hudMovetypeProne", "gfx/2d/hudMovetypeCrouch",
                                     "gfx/2d/hudMovetypeStand"};
const char* const bodyIcons[] = {"gfx/2d/hudManHead", "gfx/2d/hudManBody", "gfx/2d/hudManLegs",
                                 "gfx/2d/hudMan"};
const char* const overheadSprites[] = {"sprites/shield",       "sprites/skull",
                                       "sprites/medic_revive", "sprites/destroy",
                                       "sprites/balloon3",     "sprites/objective"};
const char* const effectShaders[] = {"bloodExplosion",
                                     "waterSplash",
                                     "sparkParticle",
                                     "smokeTrail",
                                     "flamethrowerFireStream",
                                     "flamethrowerBlueStream",
                                     "viewFadeBlack",
                                     "sparkFlareParticle",
                                     "spotLight",
                                     "lightBeam",
                                     "bulletParticleTrail",
                                     "dirt_splash",
                                     "snow_splash",
                                     "sand_splash",
                                     "gravel_splash",
                                     "soil_splash",
                                     "textures/sfx/construction",
                                     "sprites/uniform_allied",
                                     "sprites/uniform_axis",
                                     "textures/props/cable_m01"};
const char* const commandMapShaders[] = {
    "gfx/limbo/filter_axis",        "gfx/limbo/filter_allied",     "gfx/limbo/filter_spawn",
    "gfx/limbo/filter_bo",          "gfx/limbo/filter_healthammo", "gfx/limbo/filter_construction",
    "gfx/limbo/filter_destruction", "gfx/limbo/filter_objective",  "gfx/limbo/filter_back_on",
    "gfx/limbo/filter_back_off",    "ui/assets2/stamp_complete",   "ui/assets2/stamp_failed",
    "gfx/limbo/cm_constaxis",       "gfx/limbo/cm_constallied",    "gfx/limbo/cm_axisgren",
    "gfx/limbo/cm_alliedgren",      "gfx/limbo/cm_satchel",        "gfx/limbo/cm_dynamite",
    "gfx/limbo/cm_bo_axis",         "gfx/limbo/cm_bo_allied",      "gfx/limbo/mort_hit",
    "gfx/limbo/mort_target",        "gfx/limbo/mort_targetarrow"};
// File names without a folder; registerHudExtras adds the path of the icon group that the gear
// definition names.
const char* const sideIcons[] = {"team_specops", "team_terror", "flag_terror", "flag_specops"};

// The array's length is part of the parameter's type, which is what lets the range loop see the
// whole list.
template <int N> void registerNoMipList(const char* const (&names)[N])
{
    for (const char* name : names)
        addShader(trap_R_RegisterShaderNoMip(name));
}

// The shader counterpart of keptSound: the handle is returned for a field even when the list has
// no room left for it.
qhandle_t keptShader(const char* name)
{
    qhandle_t handle = trap_R_RegisterShader(name);
    addShader(handle);
    return handle;
}

// The flare and cone handles share an index, so slot i of one belongs with slot i of the other.
void registerCoronaShaders(void)
{
    cgs.media.vkrLensFlare[0] = keptShader("lensflare1");
    cgs.media.vkrLensFlare[1] = keptShader("lensflare2");
    addShader(trap_R_RegisterShader("star"));
    cgs.media.vkrCoronaFlare[0] = keptShader("flareShader");
    cgs.media.vkrCoronaCone[0] = keptShader("coneShader");
    // The first shader of each kind has no number and the numbering goes on from 2, so slot 1
    // takes flareShader2 and slot 3 takes flareShader4. That is why slot 0 is filled outside the
    // loop.
    for (int i = 1; i < 4; i++)
    {
        cgs.media.vkrCoronaFlare[i] = keptShader(va("flareShader%i", i + 1));
        cgs.media.vkrCoronaCone[i] = keptShader(va("coneShader%i", i + 1));
    }
}

// Reads cgs.rawmapname for the level picture, so the map name has to be set before this runs. The
// order of the steps decides the places in the shader list.
void registerTextures(void)
{
    for (const char* digit : digitNames)
        addShader(trap_R_RegisterShader(va("gfx/2d/numbers/%s_32b", digit)));
    for (const char* name : mipShaders)
        addShader(trap_R_RegisterShader(name));
    cg_fxLibMedia.smokePuffRageProShader = keptShader("smokePuffRagePro");
    registerCoronaShaders();
    VKR_CG_RegisterSmokeMedia();
    for (const char* name : puffShaders)
        addShader(trap_R_RegisterShader(name));
    for (int i = 1; i <= 5; i++)
        addShader(trap_R_RegisterShader(va("viewBloodBlend%i", i)));
    for (int i = 1; i <= 16; i++)
        addShader(trap_R_RegisterShader(va("viewFlashFire%i", i)));
    for (const char* hint : hintNames)
        addShader(trap_R_RegisterShader(va("gfx/2d/%sHint", hint)));
    // Spelled with a small h, so the pattern for the other hints would not give this name.
    addShader(trap_R_RegisterShader("gfx/2d/lockedhint"));
    // Runs through the ten letters a to j, each with a plain and an "_alt" picture, which makes 20
    // shaders.
    for (char c = 'a'; c <= 'j'; c++)
    {
        addShader(trap_R_RegisterShader(va("gfx/2d/crosshair%c", c)));
        addShader(trap_R_RegisterShader(va("gfx/2d/crosshair%c_alt", c)));
    }
    addShader(trap_R_RegisterShaderNoMip("gfx/2d/friendlycross.tga"));
    for (const char* hint : noMipHintNames)
        addShader(trap_R_RegisterShaderNoMip(va("gfx/2d/%sHint", hint)));
    registerNoMipList(waypointTextures);
    registerNoMipList(automapTextures);
    // Handle 0 means that the host has no picture for this map, and the general one is tried
    // instead. Just one handle is added in either case, so the later entries keep their places
    // whether or not the map has its own picture.
    qhandle_t levelshot = trap_R_RegisterShaderNoMip(va("levelshots/%s", cgs.rawmapname));
    if (!levelshot)
        levelshot = trap_R_RegisterShaderNoMip("levelshots/unknownmap");
    addShader(levelshot);
    registerNoMipList(compassTextures);
    // Zero is included: seven pictures, medals00 to medals06.
    for (int i = 0; i <= 6; i++)
        addShader(trap_R_RegisterShaderNoMip(va("gfx/limbo/medals0%i", i)));
    registerNoMipList(moveTypeIcons);
    registerNoMipList(bodyIcons);
}

// the casings' models, by the guns that throw them
void registerBrassModels(void)
{
    // These four handles go straight into the effect library's record and do not enter the shader
    // list.
    cgFxLibMedia_t& fx = cg_fxLibMedia;
    fx.machinegunBrassModel = trap_R_RegisterModel("models/weapons2/shells/m_shell.md3");
    fx.panzerfaustBrassModel = trap_R_RegisterModel("models/weapons2/shells/pf_shell.md3");
    fx.smallgunBrassModel = trap_R_RegisterModel("models/weapons2/shells/sm_shell.md3");
    fx.shotgunBrassModel = trap_R_RegisterModel("models/weapons2/shells/shot_shell.md3");
}

void registerModelsAndEffects(void)
{
    registerBrassModels();
    for (const char* name : models)
        addShader(trap_R_RegisterModel(name));
    // The count is included in the range because the files are numbered from 1.
    for (const auto& family : debrisModels)
        for (int i = 1; i <= family.count; i++)
            addShader(trap_R_RegisterModel(va(family.pattern, i)));
    for (const char* name : overheadSprites)
        addShader(trap_R_RegisterShader(name));
    // Handles assigned directly to a field, here and further down, are not in the shader list; the
    // field is the one place this code stores them.
    cgs.media.voiceChatShader = trap_R_RegisterShader("sprites/voiceChat");
    for (const char* name : effectShaders)
        addShader(trap_R_RegisterShader(name));
    cg_fxLibMedia.onFireShader = trap_R_RegisterShader("entityOnFire1");
    cg_fxLibMedia.onFireShader2 = trap_R_RegisterShader("entityOnFire2");
    cgs.media.smokeParticleShader = trap_R_RegisterShader("smokeParticle");
    cgs.media.vkrEyeAdaptationShader = trap_R_RegisterShader("eyeadaptation");
    for (const char* name : commandMapShaders)
        addShader(trap_R_RegisterShaderNoMip(name));
    cgHudMedia.ccPlayerHighlight = trap_R_RegisterShaderNoMip("ui/assets/mp_player_highlight.tga");
    cgHudMedia.ccTankIcon = trap_R_RegisterShaderNoMip("gfx/limbo/cm_churchill");
    // skillIcons has the same length and order as the skill numbers, so the skill's number finds
    // its picture directly. A new skill needs its icon at the matching place.
    for (int i = 0; i < SK_NUM_SKILLS; i++)
        cgs.media.skillPics[i] = trap_R_RegisterShaderNoMip(skillIcons[i]);
    addShader(trap_R_RegisterModel("models/multiplayer/flagpole/flag_waypoint.md3"));
    addShader(trap_R_RegisterShaderNoMip("railCore"));
    for (const char* name : lateModels)
        addShader(trap_R_RegisterModel(name));
    for (int i = 1; i <= 5; i++)
        addShader(trap_R_RegisterModel(va("models/mapobjects/debris/personal%i.md3", i)));
}

// the marks, registered after the items
void registerMarks(void)
{
    for (const char* name : markShaders)
        addShader(trap_R_RegisterShader(name));
    // Slot 0 holds blood_dot1 and slot 4 holds blood_dot5.
    for (int i = 0; i < 5; i++)
        cgs.media.viewBloodAni[i] = trap_R_RegisterShader(va("blood_dot%i", i + 1));
    for (const char* name : markShadersNoMip)
        addShader(trap_R_RegisterShaderNoMip(name));
}

// Inline models are the parts of the world map that are models of their own, such as doors. The
// map must be loaded first, which CG_RegisterGraphics does at its start; the count comes from the
// collision map.
void registerInlineModels(void)
{
    cgs.numInlineModels = trap_CM_NumInlineModels();
    // A count equal to the limit is accepted, because the highest index the loop then uses is
    // CG_MAX_INLINE - 1.
    if (cgs.numInlineModels > CG_MAX_INLINE)
        CG_Error("CG_RegisterGraphics: Too many inline models: %i\n", cgs.numInlineModels);
    // Model 0 is the world itself, so the numbered parts start at 1.
    for (int i = 1; i < cgs.numInlineModels; i++)
    {
        vec3_t mins, maxs;
        // A name made of a star and a number asks the host for that part of the loaded map instead
        // of a file.
        cgs.inlineDrawModel[i] = trap_R_RegisterModel(va("*%i", i));
        trap_R_ModelBounds(cgs.inlineDrawModel[i], mins, maxs);
        // Halfway between the bounds on each axis: with mins -16 and maxs 48 this gives -16 + 0.5
        // x 64 = 16.
        for (int j = 0; j < 3; j++)
            cgs.inlineModelMidpoints[i][j] = mins[j] + 0.5f * (maxs[j] - mins[j]);
    }
}

// Reads three runs of configuration strings: models from 65 to 319, skins from 610 to 864 and
// shaders from 577 to 607. Each run stops at its own first empty string, so a short run does not
// cut off the next, but a gap inside a run hides the names behind it.
void registerServerModels(void)
{
    for (int i = 1; i < 256; i++)
    {
        const char* name = CG_ConfigString(64 + i);
        if (!name[0])
            break;
        // The handle keeps the server's index, so a model number from the server selects its entry
        // without a search.
        cgs.gameModels[i] = trap_R_RegisterModel(name);
    }
    for (int i = 1; i < 256; i++)
    {
        const char* name = CG_ConfigString(609 + i);
        if (!name[0])
            break;
        cgs.gameModelSkins[i] = trap_R_RegisterSkin(name);
    }
    for (int i = 1; i < 32; i++)
    {
        const char* name = CG_ConfigString(576 + i);
        if (!name[0])
            break;
        // A leading star is a mark and not part of the name: "*wall" registers "wall" with
        // mipmaps, while "wall" alone is registered without them.
        cgs.gameShaders[i] =
            name[0] == '*' ? trap_R_RegisterShader(name + 1) : trap_R_RegisterShaderNoMip(name);
        // the remaps of the shader state name these
        K_strncpyz(cgs.gameShaderNames[i], name[0] == '*' ? name + 1 : name,
                   sizeof(cgs.gameShaderNames[i]));
    }
}

// the HUD's power and health icons, its damaged skins and the icons of the two sides
void registerHudExtras(void)
{
    // Most of these are pictures, but the four damaged skins below are skin handles kept in the
    // same list.
    addShader(trap_R_RegisterShaderNoMip("gfx/hud/ic_power"));
    addShader(trap_R_RegisterShaderNoMip("gfx/hud/ic_stamina"));
    addShader(trap_R_RegisterShaderNoMip("gfx/hud/ic_health"));
    for (int i = 1; i <= 4; i++)
        addShader(trap_R_RegisterSkin(va("models/players/hud/damagedskins/blood0%i.skin", i)));
    addShader(trap_R_RegisterShaderNoMip("icons/iconw_browning_1_select"));
    // the automap's border blend is the deployment panel's blend picture
    cgHudMedia.limboBlendThingy = trap_R_RegisterShaderNoMip("gfx/limbo/weap_blend");
    char group[64];
    // Cleaned in a local copy because K_CleanDirName works on the text it is given; the gear
    // definition keeps its own spelling. The gear definition must be loaded by now, since the
    // group name becomes a folder in the icon paths.
    K_strncpyz(group, gearDef.playerIconGroup, sizeof(group));
    K_CleanDirName(group);
    for (const char* icon : sideIcons)
        addShader(trap_R_RegisterShaderNoMip(va("custom/%s/gfx/icons/%s", group, icon)));
}

} // namespace

// Runs the whole graphics load in a set order: the world and its entities first, then textures,
// models, weapons, items and the server's models, and the HUD and its panels last. Steps that
// depend on the map must stay behind trap_R_LoadWorldMap.
void CG_RegisterGraphics(void)
{
    CG_LoadingString(cgs.mapname);
    trap_R_LoadWorldMap(cgs.mapname);
    CG_LoadingString("entities");
    // Set to zero before the entities are parsed, so that counts from an earlier map do not carry
    // over into this one.
    numSplinePaths = 0;
    numPathCorners = 0;
    cg.numOIDtriggers2 = 0;
    CG_ParseEntitiesFromString();
    // Has a side effect the next steps see: it turns cgs.rawmapname into lower case in place. The
    // light grid and the level picture are therefore looked up by the lower-case name.
    CG_LoadObjectiveData();
    VKR_CG_LoadLightGrid(cgs.rawmapname); // the bare name: the loader adds "maps/" and ".bsp"
    CG_SetupZenraLighting();
    CG_LoadingString("game media");
    CG_LoadingString(" - textures");
    registerTextures();
    CG_LoadingString(" - models");
    registerModelsAndEffects();
    // Cleared ahead of the weapon and item passes so that neither meets records from an earlier
    // load. Moved below them, it would wipe anything they had stored there.
    std::memset(cg_items, 0, sizeof(cg_items));
    CG_LoadingString(" - weapons");
    // Weapon numbers the game does not use are passed over, so their entries are not registered
    // here.
    for (int i = 1; i < VKR_WEAPON_CAPACITY; i++)
        if (BG_WeaponInKorvMP(i))
            CG_RegisterWeapon(i, kfalse);
    CG_RegisterWeaponFxMedia();
    CG_LoadingString(" - items");
    for (int i = 1; i < bg_numItems; i++)
        CG_RegisterItemVisuals(i);
    registerMarks();
    CG_LoadingString(" - inline models");
    registerInlineModels();
    CG_LoadingString(" - server models");
    registerServerModels();
    CG_LoadingString(" - particles");
    CG_ClearParticles();
    InitSmokeSprites();
    CG_LoadingString(" - classes");
    CG_RegisterCharacters();
    // Holds the handles just long enough to copy them by position. The assignment inside the call
    // passes the same handle on to the shader list.
    qhandle_t mounted[6];
    for (int i = 0; i < 6; i++)
        addShader(mounted[i] = trap_R_RegisterModel(mountedModels[i]));
    cgs.media.hMountedMG42Base = mounted[0];
    cgs.media.hMountedMG42Nest = mounted[1];
    cgs.media.hMountedMG42 = mounted[2];
    cgs.media.hMountedBrowning = mounted[3];
    addShader(trap_R_RegisterShaderNoMip("sprites/voiceMedic"));
    CG_RegisterPlayerMedia();
    CG_RegisterEntityMedia();
    // The number is the point size. The same face is loaded at 27 and 16 for the large and small
    // panel text, and the weapon count has a record of its own although it matches the first in
    // face and size.
    trap_R_RegisterFont("ariblk", 27, &cgs.limboFont1);
    trap_R_RegisterFont("ariblk", 16, &cgs.limboFont1_lo);
    trap_R_RegisterFont("courbd", 30, &cgs.limboFont2);
    trap_R_RegisterFont("ariblk", 27, &cgs.limboWeaponCountFont);
    CG_RegisterHudGraphics();
    registerHudExtras();
    CG_LoadRankIcons();
    CG_LimboPanel_Init();
    CG_Fireteams_Setup();
    CG_LoadingString(" - game media done");
}

// --- objective descriptions of the map

namespace
{

// the map name the server gave, in lower case; false when it is not a plain name
kboolean objectiveMapName(char* name, int size)
{
    // Changes the shared map name itself, not just the copy, so later readers of cgs.rawmapname
    // get lower case. The cast keeps characters above 127 from reaching tolower as negative
    // values, for which its result is undefined.
    for (char* c = cgs.rawmapname; *c; c++)
        *c = (char)std::tolower((unsigned char)*c);
    // The checks below run on this copy, which may have been cut to the caller's size, so they
    // judge exactly the text that goes into the file name.
    K_strncpyz(name, cgs.rawmapname, size);
    if (!name[0])
        return kfalse;
    // Letters, digits, "_" and "-" pass. "base_2" is accepted, while "a/b" and "a.b" are refused,
    // so the name adds no folder or extension to the path built from it.
    for (const char* c = name; *c; c++)
        if (!std::isalnum((unsigned char)*c) && *c != '_' && *c != '-')
            return kfalse;
    return ktrue;
}

// the next token's text into `out`; false at the end of the file
kboolean objectiveToken(int handle, char* out, int size)
{
    // A token longer than the caller's buffer is cut to fit, and `out` is left untouched when
    // there is no token to read.
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token))
        return kfalse;
    K_strncpyz(out, token.string, size);
    return ktrue;
}

// Handles one keyword that the caller has already read and takes that keyword's parameters from
// the same source. False means a parameter was absent or the number was out of range, and it makes
// CG_LoadObjectiveData stop reading.
kboolean objectiveLine(int handle, const char* keyword)
{
    char team[MAX_TOKEN_CHARS], text[MAX_TOKEN_CHARS];
    if (!K_stricmp(keyword, "km_mapdescription"))
    {
        if (!objectiveToken(handle, team, sizeof(team)))
        {
            CG_Printf("^1ERROR: bad objdata line : team parameter required\n");
            return kfalse;
        }
        if (!objectiveToken(handle, text, sizeof(text)))
        {
            CG_Printf("^1ERROR: bad objdata line : description parameter required\n");
            return kfalse;
        }
        // A team name other than these three stores nothing but still counts as a good line; both
        // parameters have been read, so the next token is a keyword again.
        if (!K_stricmp(team, "axis"))
            K_strncpyz(cg.objMapDescription_Axis, text, sizeof(cg.objMapDescription_Axis));
        else if (!K_stricmp(team, "allied"))
            K_strncpyz(cg.objMapDescription_Allied, text, sizeof(cg.objMapDescription_Allied));
        else if (!K_stricmp(team, "neutral"))
            K_strncpyz(cg.objMapDescription_Neutral, text, sizeof(cg.objMapDescription_Neutral));
        return ktrue;
    }
    // K_stricmp gives 0 for equal texts, hence the negation. The flag also chooses between the
    // Axis and the Allied table at the end.
    kboolean axis = !K_stricmp(keyword, "km_objective_axis_desc") ? ktrue : kfalse;
    if (!axis && K_stricmp(keyword, "km_objective_allied_desc"))
        return ktrue; // any other token is skipped
    char number[MAX_TOKEN_CHARS];
    if (!objectiveToken(handle, number, sizeof(number)))
    {
        CG_Printf("^1ERROR: bad objdata line : number parameter required\n");
        return kfalse;
    }
    if (!objectiveToken(handle, text, sizeof(text)))
    {
        CG_Printf("^1ERROR: bad objdata line :  description parameter required\n");
        return kfalse;
    }
    // Text that does not start with a number becomes 0, which the range check below turns away.
    int i = std::atoi(number);
    if (i < 1 || i > 8)
    {
        CG_Printf("^1ERROR: bad objdata line : invalid objective number\n");
        return kfalse;
    }
    // Objectives count from 1 in the file and from 0 in the table, so number 8 goes into slot 7. A
    // second line for the same side and number replaces the first.
    char* slot = axis ? cg.objDescription_Axis[i - 1] : cg.objDescription_Allied[i - 1];
    // `slot` is a plain pointer, so its own sizeof would give the size of a pointer; the size is
    // taken from an Axis row instead. It serves both sides, so the Allied rows must not be
    // shorter.
    K_strncpyz(slot, text, sizeof(cg.objDescription_Axis[0]));
    return ktrue;
}

} // namespace

// Fills the descriptions in cg from the map's objdata file. It does not clear them first, so
// without a file, or for lines the file lacks, the earlier texts stay.
void CG_LoadObjectiveData(void)
{
    char map[MAX_QPATH];
    if (!objectiveMapName(map, sizeof(map)))
        return; // a name that is no plain map name opens no file
    int handle = 0;
    int gametype = cg_gameType.integer;
    // These game types may have a file of their own, tried first. For type 5 on the map "base"
    // that is maps/base_gt5.objdata; if it does not open, maps/base.objdata is read, as it is for
    // the other types.
    if (gametype == 2 || gametype == 5 || gametype == 7)
        handle = trap_PC_LoadSource(va("maps/%s_gt%d.objdata", map, gametype));
    if (!handle)
    {
        objectiveMapName(map, sizeof(map));
        handle = trap_PC_LoadSource(va("maps/%s.objdata", map));
    }
    // A map without descriptions is normal, so nothing is printed.
    if (!handle)
        return;
    char keyword[MAX_TOKEN_CHARS];
    // Stops at the end of the file or at the first bad line. What was stored before a bad line
    // stays, and both ways out reach the release of the source below.
    while (objectiveToken(handle, keyword, sizeof(keyword)))
        if (!objectiveLine(handle, keyword))
            break;
    trap_PC_FreeSource(handle);
}

// --- music

// configuration string 2: intro and loop, each at most 63 characters
void CG_StartMusic(void)
{
    char intro[64], loop[64];
    const char* s = CG_ConfigString(2);
    // COM_Parse moves `s` past the word it returns, so the second call yields the loop. The first
    // word is copied before that call because COM_Parse hands back a shared buffer that the next
    // call overwrites.
    K_strncpyz(intro, COM_Parse(&s), sizeof(intro));
    K_strncpyz(loop, COM_Parse(&s), sizeof(loop));
    // Without an intro nothing is started, and music that is already playing is not touched. An
    // empty loop name is passed on as it is.
    if (intro[0])
        trap_S_StartBackgroundTrack(intro, loop, 0);
}

// configuration string 27: the next background track
void CG_QueueMusic(void)
{
    // Names longer than 63 characters are cut, as in CG_StartMusic.
    char track[64];
    const char* s = CG_ConfigString(27);
    K_strncpyz(track, COM_Parse(&s), sizeof(track));
    // Unlike CG_StartMusic this has no test for an empty name, so an empty string reaches the
    // sound system as well. The loop is always passed empty here.
    trap_S_StartBackgroundTrack(track, "", -2);
}
