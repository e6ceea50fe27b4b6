// Client information and characters: each player configuration string becomes a client
// record; character files become registered meshes, skins, accessories, head models and an
// animation model record shared by characters of the same animation group and script.
#include <cstdlib>
#include <cstring>

#include "bg_gear.h"
#include "bg_items.h"
#include "cg_consolecmds.h"
#include "cg_deploy.h"
#include "cg_fireteams.h"
#include "cg_hud.h"
#include "cg_players.h"
#include "cg_soundscript.h"

// Size of the shared text buffer. Both loaders refuse files longer than 99998 bytes, so the
// terminating zero they write at index len stays inside the array.
#define MAX_ANIMSCRIPT_TEXT 100000

extern vmCvar_t authLevel;

namespace
{
// Shared scratch text for the hud head animation reader and the animation script loader; a new
// load overwrites the previous file's text.
char bigTextBuffer[MAX_ANIMSCRIPT_TEXT];

// Pairs a key looked up in a skin with the index used in the character's accModels and accSkins
// arrays.
struct accessory_t
{
    const char* key;
    int slot;
};

// Slots 7 and 8 each appear twice. If a skin names both a leg piece and the matching hat piece,
// the later entry in this table decides the slot, so the order of the entries matters.
const accessory_t cg_accessories[] = {
    {"md3_beltr", 0},   {"md3_beltl", 1}, {"md3_belt", 2}, {"md3_back", 3},   {"md3_weapon", 4},
    {"md3_weapon2", 5}, {"md3_legr", 7},  {"md3_legl", 8}, {"md3_chest", 10}, {"md3_armr", 12},
    {"md3_arml", 11},   {"md3_hat", 6},   {"md3_rank", 9}, {"md3_hat2", 7},   {"md3_hat3", 8},
};

// "m" and "s": seven decimal digits; missing or non-digit places read 0
void readDigits(const char* text, int out[7])
{
    // All seven places are written whatever the text holds: "204" gives 2 0 4 0 0 0 0, and "2x4"
    // also gives 2 0 4 followed by zeros.
    for (int i = 0; i < 7; i++)
    {
        out[i] = 0;
        if (!text[0])
            continue;
        // The length test comes before text[i] is read, so a string shorter than seven characters
        // is not read past its end.
        size_t length = std::strlen(text);
        if ((size_t)i < length && text[i] >= '0' && text[i] <= '9')
            out[i] = text[i] - '0';
    }
}

// at most 63 characters; "^^" pairs and characters outside 32..126 dropped, then colours
void readName(const char* text, char* out, int size)
{
    char kept[64];
    int n = 0;
    // Unsigned bytes make characters above 127 compare as large numbers, so the upper range test
    // below drops them. Stopping at 63 leaves room for the terminator in kept.
    for (const unsigned char* c = (const unsigned char*)text; *c && n < 63; c++)
    {
        if (c[0] == '^' && c[1] == '^')
        {
            // Together with the loop's own step this skips both carets: "a^^1b" becomes "a1b". It
            // happens before K_CleanStr, so the second caret cannot pair with the 1 and be taken
            // for a colour code.
            c++;
            continue;
        }
        if (*c < 32 || *c > 126)
            continue;
        kept[n++] = (char)*c;
    }
    kept[n] = 0;
    K_CleanStr(kept);
    K_strncpyz(out, kept, size);
}

// Called when the local client's refStatus has changed. Zero or less means the status was lost, 2
// is shown as rcon and other positive values as referee.
void announceRefereeStatus(int refStatus)
{
    if (refStatus > 0)
    {
        trap_Cvar_Set("cg_ui_voteFlags", "0");
        CG_Printf("[cgnotify]^2*** You have been authorized \"%s\" status ***\n",
                  refStatus == 2 ? "rcon" : "referee");
        CG_Printf("Type: ^3ref^7 (by itself) for a list of referee commands.\n");
    }
    else
    {
        // Without referee status the vote flags go back to the ones the server publishes in
        // configuration string 0; a referee has them set to 0 above.
        trap_Cvar_Set("cg_ui_voteFlags", Info_ValueForKey(CG_ConfigString(0), "voteFlags"));
        CG_Printf("[cgnotify]^3*** You have been stripped of your referee status! ***\n");
    }
}

// what a new skill level brings, by skill and level 1..4
const char* const cg_skillRewards[SK_NUM_SKILLS][4] = {
    {"the first Battle Sense bonus", "the second Battle Sense bonus",
     "the third Battle Sense bonus", "the fourth Battle Sense bonus"},
    {"the first Engineering bonus", "the second Engineering bonus", "the third Engineering bonus",
     "the fourth Engineering bonus"},
    {"the first First Aid bonus", "the second First Aid bonus", "the third First Aid bonus",
     "the fourth First Aid bonus"},
    {"the first Signals bonus", "the second Signals bonus", "the third Signals bonus",
     "the fourth Signals bonus"},
    {"the first Light Weapons bonus", "the second Light Weapons bonus",
     "the third Light Weapons bonus", "an upgraded sidearm"},
    {"the first Heavy Weapons bonus", "the second Heavy Weapons bonus",
     "the third Heavy Weapons bonus", "an upgraded sidearm"},
    {"the first Covert Ops bonus", "the second Covert Ops bonus", "the third Covert Ops bonus",
     "the fourth Covert Ops bonus"},
};

// These are indexes into the skill arrays and must match the Light Weapons and Heavy Weapons rows
// of cg_skillRewards.
const int kSkillLightWeapons = 4;
const int kSkillHeavyWeapons = 5;

// the deployment panel picks sidearm `number` for the player's class and sends it
void upgradeSidearm(int cls, int number)
{
    // The selected class is swapped for the two panel calls and put back afterwards, so what the
    // player has chosen in the panel is not changed by the upgrade.
    int selected = cgs.ccSelectedClass;
    cgs.ccSelectedClass = cls;
    CG_LimboPanel_SetSelectedWeaponNumForSlot(1, number);
    CG_LimboPanel_SendSetupMsg(kfalse);
    cgs.ccSelectedClass = selected;
}

void announcePromotion(const clientInfo_t* oldInfo, int rank)
{
    // The rank comes straight from server text and indexes the sound, name and icon tables below,
    // so values outside 0..NUM_RANKS-1 are dropped without a message.
    if (rank < 0 || rank >= NUM_RANKS)
        return;
    // Both this choice and the one for the names see the team from before the update, because
    // CG_NewClientInfo replaces the live record after the announcements.
    const char* const* sounds =
        oldInfo->team == TEAM_ALLIES ? rankSoundNames_Allies : rankSoundNames_Axis;
    CG_SoundPlaySoundScript(sounds[rank], nullptr, -1, ktrue);
    const char* const* names =
        cgs.clientinfo[cg.clientNum].team == TEAM_AXIS ? rankNames_Axis : rankNames_Allies;
    CG_AddPMItemBig(PM_RANK, va(CG_TranslateString("Promoted to rank %s!"), names[rank]),
                    rankicons[rank][0].shader);
}

// each skill that rose: stored at once in the live record, the level-4 sidearm of the two
// weapon skills, a popup and the reward line
void announceSkills(clientInfo_t* live, const clientInfo_t* newInfo)
{
    // Index order matters when both weapon skills reach 4 in one update. Light Weapons (4) is
    // handled first and, with Heavy Weapons still lower in the live record, picks sidearm 1; then
    // Heavy Weapons (5) finds Light Weapons already stored as 4 and picks sidearm 2.
    for (int skill = 0; skill < SK_NUM_SKILLS; skill++)
    {
        int level = newInfo->skill[skill];
        // Skills that stayed or fell are passed over silently; the live value is then replaced
        // along with the whole record at the end of CG_NewClientInfo.
        if (level <= live->skill[skill])
            continue;
        live->skill[skill] = level;
        if (skill == kSkillHeavyWeapons && level == 4)
            upgradeSidearm(newInfo->cls, live->skill[kSkillLightWeapons] == 4 ? 2 : 1);
        else if (skill == kSkillLightWeapons && level == 4)
        {
            // With Heavy Weapons already at 4, sidearm 3 is sent only if the player's current
            // second weapon choice is 2; any other choice is left alone.
            if (live->skill[kSkillHeavyWeapons] != 4)
                upgradeSidearm(newInfo->cls, 1);
            else if (cgs.ccSelectedWeapon2 == 2)
                upgradeSidearm(newInfo->cls, 3);
        }
        CG_AddPMItemBig(PM_SKILL,
                        va(CG_TranslateString("Increased %s skill to level %i!"),
                           CG_TranslateString(skillNames[skill]), level),
                        cgs.media.skillPics[skill]);
        // A skill digit can be as high as 9 but the reward table has four columns, so higher
        // levels get the popup without a reward line. The level is at least 1 here because it
        // exceeds a stored level that is not negative, which keeps level - 1 in range.
        if (level <= 4)
            CG_PriorityCenterPrint(va(CG_TranslateString("You have been rewarded with %s"),
                                      CG_TranslateString(cg_skillRewards[skill][level - 1])),
                                   384, 8, 99999);
    }
}

// Compares the live record with the freshly parsed one, so it must run before CG_NewClientInfo
// stores the new record; afterwards no difference would be left to announce.
void localClientChanged(clientInfo_t* oldInfo, clientInfo_t* newInfo)
{
    if (oldInfo->team != newInfo->team)
    {
        // An end time of exactly now plus 20000 ms was set at this same cg.time, so it is kept; an
        // older one belongs to the previous team and is cleared. The sum is done unsigned so that
        // a very large time wraps instead of overflowing a signed int.
        if (cgs.autoFireteamCreateEndTime != (int)((unsigned)cg.time + 20000u))
            cgs.autoFireteamCreateEndTime = 0;
        if (cgs.autoFireteamJoinEndTime != (int)((unsigned)cg.time + 20000u))
            cgs.autoFireteamJoinEndTime = 0;
    }
    if (newInfo->rank > oldInfo->rank)
        announcePromotion(oldInfo, newInfo->rank);
    announceSkills(oldInfo, newInfo);
    if (oldInfo->team != newInfo->team)
    {
        // Artillery requests were made by the former team, so their places and times are forgotten
        // on a team change.
        std::memset(cg.artilleryRequestPos, 0, sizeof(cg.artilleryRequestPos));
        std::memset(cg.artilleryRequestTime, 0, sizeof(cg.artilleryRequestTime));
    }
    // The cvar is written on each update of the local client, while the message below appears only
    // when the status differs.
    trap_Cvar_Set("authLevel", va("%i", newInfo->refStatus));
    if (newInfo->refStatus != oldInfo->refStatus)
        announceRefereeStatus(newInfo->refStatus);
}

// A handle of 0 means the skin did not register. Nesting the results of this helper builds the
// fallback chains for the body and head damage skins.
qhandle_t skinOrFallback(const char* name, qhandle_t fallback)
{
    qhandle_t skin = trap_R_RegisterSkin(name);
    return skin ? skin : fallback;
}

void stripExtension(const char* in, char* out, int size)
{
    K_strncpyz(out, in, size);
    // Cuts at the last dot, so "a/b.md3" becomes "a/b"; a name without a dot is copied unchanged.
    char* dot = std::strrchr(out, '.');
    if (dot)
        *dot = 0;
}

// the skin base of the first attempt that registers: the map's gear folder, the character's
// own folder, then its folder without the camouflage word
bool registerSkin(bg_character_t* character, const bg_characterDef_t* def, const char* camo,
                  char* base, int size)
{
    // the gear folder comes from a map's file: it stays a plain folder name
    char gearFolder[64];
    // K_CleanDirName edits its argument in place, so it works on a copy and gearDef keeps its
    // text.
    K_strncpyz(gearFolder, gearDef.playerSkinGroup, sizeof(gearFolder));
    K_CleanDirName(gearFolder);
    const char* folder = gearFolder[0] ? gearFolder : def->skinGroup;
    // The camouflage word is appended with no separator: folder "g", root "r", skin "s" and word
    // "_c" give "models/players/g/r_s_c". The ".skin" ending stays out of base because the damage,
    // arms and head skins are built from the same stem.
    Com_sprintf(base, size, "models/players/%s/%s_%s%s", folder, def->skinRoot, def->skin, camo);
    character->skin = trap_R_RegisterSkin(va("%s.skin", base));
    if (!character->skin)
    {
        Com_sprintf(base, size, "models/players/%s/%s_%s%s", def->skinGroup, def->skinRoot,
                    def->skin, camo);
        character->skin = trap_R_RegisterSkin(va("%s.skin", base));
    }
    // Last attempt. If it fails too, base still holds this final path, and the caller goes on to
    // use it for the damage and head skins.
    if (!character->skin)
    {
        Com_sprintf(base, size, "models/players/%s/%s_%s", def->skinGroup, def->skinRoot,
                    def->skin);
        character->skin = trap_R_RegisterSkin(va("%s.skin", base));
    }
    return character->skin != 0;
}

void registerAccessories(bg_character_t* character, const bg_characterDef_t* def,
                         const char* characterFile, const char* skinFile)
{
    for (const accessory_t& acc : cg_accessories)
    {
        char model[MAX_QPATH];
        // Emptied before the lookup and terminated after it, so model is a bounded string whatever
        // the renderer wrote.
        model[0] = 0;
        if (!trap_R_GetSkinModel(character->skin, acc.key, model))
            continue;
        model[MAX_QPATH - 1] = 0;
        character->accModels[acc.slot] = trap_R_RegisterModel(model);
        if (!character->accModels[acc.slot])
        {
            CG_Printf("^3WARNING: failed to register accessory '%s' referenced from '%s'->'%s'\n",
                      model, characterFile, skinFile);
            continue;
        }
        char stem[MAX_QPATH], name[MAX_QPATH];
        stripExtension(model, stem, sizeof(stem));
        // The accessory's skin sits beside its model and carries the character's skin name:
        // "hat.md3" with skin "s" looks for "hat_s.skin". A missing one leaves handle 0 without a
        // warning.
        Com_sprintf(name, sizeof(name), "%s_%s.skin", stem, def->skin);
        character->accSkins[acc.slot] = trap_R_RegisterSkin(name);
    }
}

void registerDamageSkins(bg_character_t* character, const char* base)
{
    // The slot for a name "pAB" is 3*A + B - 1, so p21 lands in 3*2 + 1 - 1 = 6. Slots 3 and 7 are
    // filled first because the others fall back to them: names containing a 2 use p22, the rest
    // use p11. If no file exists, all eight slots end up holding the plain body skin.
    qhandle_t* d = character->bodyDamageSkins;
    d[3] = skinOrFallback(va("%s_p11.skin", base), character->skin);
    d[7] = skinOrFallback(va("%s_p22.skin", base), d[3]);
    d[0] = skinOrFallback(va("%s_%s.skin", base, "p01"), d[3]);
    d[1] = skinOrFallback(va("%s_%s.skin", base, "p02"), d[7]);
    d[2] = skinOrFallback(va("%s_%s.skin", base, "p10"), d[3]);
    d[4] = skinOrFallback(va("%s_%s.skin", base, "p12"), d[7]);
    d[5] = skinOrFallback(va("%s_%s.skin", base, "p20"), d[7]);
    d[6] = skinOrFallback(va("%s_%s.skin", base, "p21"), d[7]);
    // The arms skins have no fallback; a handle of 0 means that the character has none for that
    // step.
    character->armsSkins[0] = trap_R_RegisterSkin(va("%s_arms.skin", base));
    character->armsSkins[1] = trap_R_RegisterSkin(va("%s_arms2.skin", base));
    character->armsSkins[2] = trap_R_RegisterSkin(va("%s_arms3.skin", base));
}

// 16 entries of first frame, count, fps, loop frames; missing tokens read 0
void readHudHeadAnimations(bg_character_t* character, const char* file, const char* characterFile)
{
    // Starts at 0 so the failure path can tell whether there is a handle to close, for example
    // when the file opened but was too long.
    fileHandle_t f = 0;
    int len = trap_FS_FOpenFile(file, &f, FS_READ);
    if (len > 99998)
        CG_Printf("File %s too long\n", file);
    // An empty, missing or oversized file leaves the character's hud head animations as they were
    // and only prints a warning.
    if (len <= 0 || len > 99998)
    {
        if (f)
            trap_FS_FCloseFile(f);
        CG_Printf("^3WARNING: failed to register hud head animations '%s' referenced from '%s'\n",
                  file, characterFile);
        return;
    }
    trap_FS_Read(bigTextBuffer, len, f);
    bigTextBuffer[len] = 0;
    trap_FS_FCloseFile(f);
    const char* p = bigTextBuffer;
    for (animation_t& anim : character->hudheadanimations)
    {
        anim.firstFrame = std::atoi(COM_Parse(&p));
        anim.numFrames = std::atoi(COM_Parse(&p));
        int fps = std::atoi(COM_Parse(&p));
        // Frame time in milliseconds: 20 fps gives 1000 / 20 = 50. A rate of 0, also the result of
        // a missing token, becomes 1000 ms and avoids a division by zero.
        anim.frameLerp = anim.initialLerp = fps ? 1000 / fps : 1000;
        anim.loopFrames = std::atoi(COM_Parse(&p));
        // The two tests keep loopFrames between 0 and the animation's length, so a loop cannot
        // reach back before the first frame.
        if (anim.loopFrames > anim.numFrames)
            anim.loopFrames = anim.numFrames;
        if (anim.loopFrames < 0)
            anim.loopFrames = 0;
    }
}

void registerHudHead(bg_character_t* character, const bg_characterDef_t* def, const char* base,
                     const char* characterFile)
{
    // A character without a head model skips the head skins and the animations as well, and this
    // is not reported.
    if (!def->hudhead[0])
        return;
    character->hudhead = trap_R_RegisterModel(def->hudhead);
    if (!character->hudhead)
        CG_Printf("^3WARNING: failed to register hud head model '%s' referenced from '%s'\n",
                  def->hudhead, characterFile);
    // A head skin next to the chosen body skin wins, so gear and camouflage variants can bring
    // their own head. The head skin named in the character file is tried only when that one is
    // missing.
    character->hudheadskin = trap_R_RegisterSkin(va("%s_head.skin", base));
    if (character->hudheadskin)
    {
        // The damage skins form a chain: the second falls back to the first, and the first to the
        // undamaged head skin.
        character->headDamageSkins[0] =
            skinOrFallback(va("%s_head1.skin", base), character->hudheadskin);
        character->headDamageSkins[1] =
            skinOrFallback(va("%s_head2.skin", base), character->headDamageSkins[0]);
    }
    else
    {
        if (def->hudheadskin[0])
        {
            character->hudheadskin = trap_R_RegisterSkin(def->hudheadskin);
            if (!character->hudheadskin)
                CG_Printf("^3WARNING: failed to register hud head skin '%s' referenced from "
                          "'%s'\n",
                          def->hudheadskin, characterFile);
        }
        // In this branch the damage skins are named after the character file's head skin, with
        // "_p1" and "_p2" in place of the "_head1" and "_head2" used above.
        char stem[MAX_QPATH];
        stripExtension(def->hudheadskin, stem, sizeof(stem));
        character->headDamageSkins[0] =
            skinOrFallback(va("%s_p1.skin", stem), character->hudheadskin);
        character->headDamageSkins[1] =
            skinOrFallback(va("%s_p2.skin", stem), character->headDamageSkins[0]);
    }
    if (!def->hudheadanims[0])
        CG_Printf("^3WARNING: no hud head animations supplied in '%s'\n", characterFile);
    else
        readHudHeadAnimations(character, def->hudheadanims, characterFile);
}

// Carries the character's mesh and the animation to pose to footOrigin.
struct footContext_t
{
    bg_character_t* character;
    animation_t* anim;
};

void footOrigin(const footContext_t& ctx, int frame, const char* tag, vec3_t out)
{
    refEntity_t re;
    // A zeroed entity with identity axes sits at the origin, so the tag comes back in the model's
    // own space and frames can be compared directly.
    std::memset(&re, 0, sizeof(re));
    re.hModel = ctx.character->mesh;
    // The old and current frames of legs and torso are all set to the same frame and model file,
    // so the pose is that exact frame with no blending.
    re.frame = re.oldframe = re.torsoFrame = re.oldTorsoFrame = frame;
    re.frameModel = re.oldframeModel = re.torsoFrameModel = re.oldTorsoFrameModel =
        ctx.anim->mdxFile;
    AxisClear(re.axis);
    AxisClear(re.torsoAxis);
    orientation_t o;
    // A mesh without foot tags is fatal here, so a mesh used with unmeasured animations must have
    // both.
    if (trap_R_LerpTag(&o, &re, tag, 0) < 0)
        CG_Error("CG_CalcMoveSpeeds: unable to find tag %s, cannot calculate movespeed", tag);
    VectorCopy(o.origin, out);
}

// the contact foot's travel per frame, for animations that give no speed of their own
void calcMoveSpeeds(bg_character_t* character)
{
    // Needs character->mesh and character->animModelInfo already set and the animation group
    // loaded, which is why CG_RegisterCharacter calls it late.
    animModelInfo_t* model = character->animModelInfo;
    for (int i = 0; i < model->numAnimations; i++)
    {
        animation_t* anim = model->animations[i];
        // A negative moveSpeed marks an animation still to be measured. The result stored below is
        // never negative, so a measured animation is not measured again.
        if (!anim || anim->moveSpeed >= 0)
            continue;
        footContext_t ctx = {character, anim};
        bool ladder = (anim->flags & ANIMFL_LADDERANIM) != 0;
        double total = 0;
        vec3_t oldLeft = {0, 0, 0}, oldRight = {0, 0, 0};
        for (int k = 0; k < anim->numFrames; k++)
        {
            vec3_t left, right;
            footOrigin(ctx, anim->firstFrame + k, "tag_footleft", left);
            footOrigin(ctx, anim->firstFrame + k, "tag_footright", right);
            // Normally the foot lower on z (2) is in contact and its travel is taken along x (0).
            // On a ladder the two axes swap: the foot with the smaller x is in contact and its
            // climb along z counts.
            int axis = ladder ? 0 : 2;
            int travel = ladder ? 2 : 0;
            bool leftContact = left[axis] < right[axis];
            const float* now = leftContact ? left : right;
            const float* before = leftContact ? oldLeft : oldRight;
            // Frame 0 has no earlier position to compare with. Later frames compare the contact
            // foot with its own previous place, even if the other foot was in contact then, so a
            // change of feet adds no false jump.
            if (k > 0)
                total += std::fabs(now[travel] - before[travel]);
            VectorCopy(left, oldLeft);
            VectorCopy(right, oldRight);
        }
        // Turns travel per frame into units per second: a total of 40 over 10 frames of 50 ms
        // gives 40 / 10 * 1000 / 50 = 80. An animation without frames or frame time gets 0 instead
        // of dividing by zero.
        anim->moveSpeed = (anim->numFrames > 0 && anim->frameLerp > 0)
                              ? (int)(total / anim->numFrames * 1000.0 / anim->frameLerp)
                              : 0;
    }
}

animModelInfo_t* findModelInfo(const bg_characterDef_t* def, bool* shared)
{
    animModelInfo_t* freeSlot = nullptr;
    // The whole table is searched for a match even after a free slot is seen, since a matching
    // record may lie behind it. Names are compared without regard to case.
    for (animModelInfo_t& m : cgs.animScriptData.modelInfo)
    {
        // A slot counts as taken only when both names are set, so filling them in is what claims
        // it.
        bool isFree = !m.animationGroup[0] || !m.animationScript[0];
        if (isFree)
        {
            if (!freeSlot)
                freeSlot = &m;
        }
        else if (!K_stricmp(m.animationGroup, def->animationGroup) &&
                 !K_stricmp(m.animationScript, def->animationScript))
        {
            *shared = true;
            return &m;
        }
    }
    *shared = false;
    // Reached only when nothing matched; a full table is fatal, while a character that can share a
    // record still loads.
    if (!freeSlot)
        CG_Error("unable to find a free modelinfo slot, cannot continue\n");
    return freeSlot;
}

// Fills an already claimed record from its script text. A false result makes CG_RegisterCharacter
// fail, unlike missing models and skins, which only give warnings.
bool loadAnimScript(animModelInfo_t* model, const char* script, const char* characterFile)
{
    fileHandle_t f = 0;
    int len = trap_FS_FOpenFile(script, &f, FS_READ);
    if (len <= 0 || len > 99998)
    {
        if (len > 99998)
            CG_Printf("File %s is too long\n", script);
        if (f)
            trap_FS_FCloseFile(f);
        CG_Printf("^3WARNING: failed to load animation files referenced from '%s'\n",
                  characterFile);
        return false;
    }
    trap_FS_Read(bigTextBuffer, len, f);
    bigTextBuffer[len] = 0;
    trap_FS_FCloseFile(f);
    BG_AnimParseAnimScript(model, &cgs.animScriptData, script, bigTextBuffer);
    return true;
}
} // namespace

// Returns kfalse only if the character file cannot be parsed or a new animation script cannot be
// loaded. A missing mesh, skin, corpse or head prints a warning, leaves a zero handle and lets
// registration go on.
kboolean CG_RegisterCharacter(const char* characterFile, bg_character_t* character)
{
    char camo[MAX_QPATH];
    K_strncpyz(camo, Info_ValueForKey(CG_ConfigString(CS_MULTI_INFO), "camo"), sizeof(camo));

    bg_characterDef_t def;
    std::memset(&def, 0, sizeof(def));
    if (!BG_ParseCharacterFile(characterFile, &def))
        return kfalse;

    character->mesh = trap_R_RegisterModel(def.mesh);
    if (!character->mesh)
        CG_Printf("^3WARNING: failed to register mesh '%s' referenced from '%s'\n", def.mesh,
                  characterFile);

    char base[MAX_QPATH];
    // Accessories are looked up through the registered skin, so without one they are skipped.
    if (registerSkin(character, &def, camo, base, sizeof(base)))
        registerAccessories(character, &def, characterFile, va("%s.skin", base));
    else
        CG_Printf("^3WARNING: failed to register skin '%s' referenced from '%s'\n", def.skin,
                  characterFile);
    registerDamageSkins(character, base);

    if (def.undressedCorpseModel[0])
    {
        character->undressedCorpseModel = trap_R_RegisterModel(def.undressedCorpseModel);
        if (!character->undressedCorpseModel)
            CG_Printf("^3WARNING: failed to register undressed corpse model '%s' referenced "
                      "from '%s'\n",
                      def.undressedCorpseModel, characterFile);
        // The corpse skin is named after its model: "body.mdm" with skin "x" looks for
        // "body_x.skin".
        char stem[MAX_QPATH];
        stripExtension(def.undressedCorpseModel, stem, sizeof(stem));
        character->undressedCorpseSkin =
            trap_R_RegisterSkin(va("%s_%s.skin", stem, def.undressedCorpseSkin));
        if (!character->undressedCorpseSkin)
            CG_Printf("^3WARNING: failed to register undressed corpse skin '%s' referenced "
                      "from '%s'\n",
                      def.undressedCorpseSkin, characterFile);
    }
    registerHudHead(character, &def, base, characterFile);

    bool shared = false;
    animModelInfo_t* model = findModelInfo(&def, &shared);
    character->animModelInfo = model;
    // A shared record is already filled and in use by another character, so clearing and loading
    // it are limited to a newly claimed slot.
    if (!shared)
    {
        std::memset(model, 0, sizeof(*model));
        K_strncpyz(model->animationGroup, def.animationGroup, sizeof(model->animationGroup));
        K_strncpyz(model->animationScript, def.animationScript, sizeof(model->animationScript));
        // Must come before calcMoveSpeeds, which walks the animations that this call puts in the
        // record.
        BG_R_RegisterAnimationGroup(def.animationGroup, model);
        CG_VKRPresentationRememberModel(model);
        calcMoveSpeeds(character);
        if (!loadAnimScript(model, def.animationScript, characterFile))
            return kfalse;
    }
    // Done for characters with a shared animation record too, unlike the per-record work above.
    CG_VKRPresentationRegister(character, &def);
    return ktrue;
}

void CG_RegisterPlayerClasses(void)
{
    static const int teams[2] = {TEAM_AXIS, TEAM_ALLIES};
    for (int team : teams)
    {
        for (int cls = 0; cls < NUM_PLAYER_CLASSES; cls++)
        {
            bg_playerclass_t* classInfo = BG_GetPlayerClassInfo(team, cls);
            bg_character_t* character = BG_GetCharacter(team, cls);
            K_strncpyz(character->characterFile, classInfo->characterFile,
                       sizeof(character->characterFile));
            // A class without a usable character stops the load with an error, whereas missing
            // icons and arrows below only print warnings.
            if (!CG_RegisterCharacter(character->characterFile, character))
                CG_Error("ERROR: CG_RegisterPlayerClasses: failed to load character file '%s' "
                         "for the %s %s\n",
                         character->characterFile, team == TEAM_AXIS ? "Axis" : "Allied",
                         BG_ClassnameForNumber(cls));
            classInfo->icon = trap_R_RegisterShaderNoMip(classInfo->iconName);
            if (!classInfo->icon)
                CG_Printf("^3WARNING: failed to load class icon '%s' for the %s %s\n",
                          classInfo->iconName, team == TEAM_AXIS ? "Axis" : "Allied",
                          BG_ClassnameForNumber(cls));
            classInfo->arrow = trap_R_RegisterShaderNoMip(classInfo->iconArrow);
            if (!classInfo->arrow)
                CG_Printf("^3WARNING: failed to load icon arrow '%s' for the %s %s\n",
                          classInfo->iconArrow, team == TEAM_AXIS ? "Axis" : "Allied",
                          BG_ClassnameForNumber(cls));
        }
    }
}

void CG_NewClientInfo(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    // The live record stays untouched while the new one is built in a local copy, so the two can
    // be compared before the replacement.
    clientInfo_t* ci = &cgs.clientinfo[clientNum];
    const char* info = CG_ConfigString(CS_PLAYERS + clientNum);
    // An empty string means the slot has no client: the record is zeroed, which also clears
    // infoValid, and nothing is announced.
    if (!info[0])
    {
        std::memset(ci, 0, sizeof(*ci));
        return;
    }

    clientInfo_t newInfo;
    std::memset(&newInfo, 0, sizeof(newInfo));
    // These values are not part of the configuration string, so they are carried over; otherwise a
    // change of name or class would reset them.
    newInfo.location[0] = ci->location[0];
    newInfo.location[1] = ci->location[1];
    newInfo.health = ci->health;
    newInfo.fireteamData = ci->fireteamData;
    newInfo.selected = ci->selected;
    newInfo.totalWeapAcc = ci->totalWeapAcc;
    newInfo.clientNum = clientNum;

    readName(Info_ValueForKey(info, "n"), newInfo.name, sizeof(newInfo.name));
    K_strncpyz(newInfo.cleanname, newInfo.name, sizeof(newInfo.cleanname));
    newInfo.botSkill = std::atoi(Info_ValueForKey(info, "skill"));
    newInfo.team = std::atoi(Info_ValueForKey(info, "t"));
    newInfo.cls = std::atoi(Info_ValueForKey(info, "c"));
    newInfo.rank = std::atoi(Info_ValueForKey(info, "r"));
    newInfo.fireteam = std::atoi(Info_ValueForKey(info, "f"));
    readDigits(Info_ValueForKey(info, "m"), newInfo.medals);
    const char* ch = Info_ValueForKey(info, "ch");
    if (ch[0])
    {
        // An index outside the table is ignored, and an unfilled entry gives null; both cases end
        // in the team and class fallback further down.
        int index = std::atoi(ch);
        if (index >= 0 && index < MAX_CHARACTERS)
            newInfo.character = cgs.gameCharacters[index];
    }
    readDigits(Info_ValueForKey(info, "s"), newInfo.skill);
    K_strncpyz(newInfo.disguiseName, Info_ValueForKey(info, "dn"), sizeof(newInfo.disguiseName));
    newInfo.disguiseRank = std::atoi(Info_ValueForKey(info, "dr"));
    newInfo.weapon = std::atoi(Info_ValueForKey(info, "w"));
    newInfo.latchedweapon = std::atoi(Info_ValueForKey(info, "lw"));
    newInfo.secondaryweapon = std::atoi(Info_ValueForKey(info, "sw"));
    newInfo.refStatus = std::atoi(Info_ValueForKey(info, "ref"));

    if (clientNum == cg.clientNum)
        localClientChanged(ci, &newInfo);

    // Entities showing this client are reset while cgs.clientinfo still holds the old record.
    for (centity_t& cent : cg_entities)
    {
        if (cent.currentState.eType == ET_PLAYER && cent.currentState.clientNum == clientNum)
            CG_ResetPlayerEntity(&cent);
    }

    newInfo.infoValid = ktrue;
    // Relies on team and cls parsed above, so it covers a missing, out-of-range or unfilled
    // character index alike.
    if (!newInfo.character)
        newInfo.character = BG_GetCharacter(newInfo.team, newInfo.cls);
    *ci = newInfo;
    // Runs after the live record is replaced, so that the sort works with the new fireteam data.
    CG_SortClientFireteam();
}

// Corpse data is tested first, so a corpse is not treated as disguised; the client's own character
// is the last resort.
bg_character_t* CG_CharacterForClientinfo(clientInfo_t* ci, centity_t* cent)
{
    if (cent && cent->currentState.eType == ET_CORPSE)
    {
        // a corpse keeps the character it died with: a character index, else team and class
        // (an index the server never filled draws the client's own)
        int index = cent->currentState.onFireStart;
        if (index < 0)
        {
            int team = cent->currentState.modelindex;
            // Team values above 3 are brought down by 4 before the lookup, so 5 is read as team 1.
            if (team > 3)
                team -= 4;
            return BG_GetCharacter(team, cent->currentState.onFireEnd);
        }
        if (index < MAX_CHARACTERS && cgs.gameCharacters[index])
            return cgs.gameCharacters[index];
    }
    else if (cent && (cent->currentState.powerups & (1 << PW_OPS_DISGUISED)))
    {
        // a disguised player shows the other team's character of the class he disguised as
        return BG_GetCharacter(ci->team == TEAM_AXIS ? TEAM_ALLIES : TEAM_AXIS,
                               (cent->currentState.powerups >> 9) & 7);
    }
    return ci->character ? ci->character : BG_GetCharacter(ci->team, ci->cls);
}

bg_playerclass_t* CG_PlayerClassForClientinfo(clientInfo_t* ci, centity_t* cent)
{
    // a corpse carries the dead player's class where its character reads it (onFireEnd);
    // its modelindex2 holds the damage bits
    if (cent && cent->currentState.eType == ET_CORPSE)
        return BG_GetPlayerClassInfo(cent->currentState.modelindex, cent->currentState.onFireEnd);
    // The disguise class is held in three bits from bit 9 up: with bits 9 and 10 set, 1536 >> 9 is
    // 3, so class 3 of the opposing team is returned.
    if (cent && (cent->currentState.powerups & (1 << PW_OPS_DISGUISED)))
        return BG_GetPlayerClassInfo(ci->team == TEAM_AXIS ? TEAM_ALLIES : TEAM_AXIS,
                                     (cent->currentState.powerups >> 9) & 7);
    return BG_GetPlayerClassInfo(ci->team, ci->cls);
}

bg_character_t* CG_CharacterForPlayerstate(playerState_t* ps)
{
    int client = ps->clientNum;
    // A client number outside the table has no client record, so the character is worked out from
    // the player state alone.
    if (client < 0 || client >= MAX_CLIENTS)
        return BG_GetCharacterForPlayerstate(ps);
    clientInfo_t* ci = &cgs.clientinfo[client];
    if (ps->powerups[PW_OPS_DISGUISED])
    {
        // Rebuilds the same three-bit class number from separate powerup entries: with the first
        // and third set, 1 | 4 gives class 5.
        int cls = (ps->powerups[PW_OPS_CLASS_1] ? 1 : 0) | (ps->powerups[PW_OPS_CLASS_2] ? 2 : 0) |
                  (ps->powerups[PW_OPS_CLASS_3] ? 4 : 0);
        return BG_GetCharacter(ci->team == TEAM_AXIS ? TEAM_ALLIES : TEAM_AXIS, cls);
    }
    // Goes by team and class only; a special character set through the "ch" key is not used here,
    // unlike in CG_CharacterForClientinfo.
    return BG_GetCharacter(ci->team, ci->cls);
}

kboolean CG_IsCrouchingAnim(animModelInfo_t* animModelInfo, int animNum)
{
    // The toggle bit is not part of the animation's index, so it is removed before the range test
    // and the table lookup.
    animNum &= ~ANIM_TOGGLEBIT;
    if (!animModelInfo || animNum < 0 || animNum >= animModelInfo->numAnimations ||
        !animModelInfo->animations[animNum])
        return kfalse;
    // One matching bit of the mask is enough: a movetype of 0x04 passes, 0x08 does not.
    return (animModelInfo->animations[animNum]->movetype & 0x64) ? ktrue : kfalse;
}
