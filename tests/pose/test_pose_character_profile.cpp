// The character profile folds the same values as a profile source built by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "bg_vkr_pose_character.h"
#include "bg_vkr_pose_presentation.h"

namespace
{
// A complete two-animation character. The constructor stores pointers to its own walk, prone and
// info members, so a copied fixture would still point into the object it was copied from; each
// test therefore builds its own. Members are zeroed first, which leaves prone.loopFrames at 0, for
// example.
struct CharacterFixture
{
    animation_t walk{}, prone{};
    animModelInfo_t info{};
    bg_character_t character{};
    bg_characterDef_t definition{};

    CharacterFixture()
    {
        std::strcpy(walk.name, "walk_forward");
        walk.firstFrame = 0;
        walk.numFrames = 20;
        walk.loopFrames = 20;
        walk.frameLerp = 50;
        walk.flags = 4;
        walk.movetype = 2;
        std::strcpy(prone.name, "prone_idle");
        prone.firstFrame = 20;
        prone.numFrames = 10;
        prone.frameLerp = 80;
        prone.initialLerp = 15;
        std::strcpy(info.animationGroup, "anims/group.aninc");
        std::strcpy(info.animationScript, "anims/script.script");
        info.animations[0] = &walk;
        info.animations[1] = &prone;
        info.numAnimations = 2;
        std::strcpy(character.characterFile, "characters/soldier.char");
        character.animModelInfo = &info;
        std::strcpy(definition.mesh, "models/body.mdm");
        std::strcpy(definition.hudhead, "models/head.md3");
    }
};

// Callback for the hand-built source: user is the array of animation pointers, and the return
// value tells whether out was filled.
int HandAnimation(void* user, int32_t index, vkrPoseProfileAnimation_t* out)
{
    const animation_t* const* list = static_cast<const animation_t* const*>(user);
    // The bound matches the two-entry list and the count of 2 given in the source below.
    if (index < 0 || index > 1)
        return 0;
    const animation_t* a = list[index];
    *out = {a->name,      a->firstFrame,  a->numFrames, a->loopFrames,
            a->frameLerp, a->initialLerp, a->flags,     a->movetype};
    return 1;
}

TEST(PoseCharacterProfile, EqualsTheProfileOfItsAssets)
{
    CharacterFixture f;
    const animation_t* list[2] = {&f.walk, &f.prone};
    // Same strings and animations as the fixture, but laid out by hand, so the character function
    // is compared with an independent reading of its fields.
    vkrPoseProfileSource_t hand = {"characters/soldier.char",
                                   "models/body.mdm",
                                   "models/head.md3",
                                   "anims/group.aninc",
                                   "anims/script.script",
                                   2,
                                   HandAnimation,
                                   list};
    uint32_t expected = BG_VKRPosePresentationProfileSource(&hand);
    // Zero is the failure value. Without this check, two failing calls would compare equal and the
    // test would pass.
    ASSERT_NE(expected, 0u);
    EXPECT_EQ(BG_VKRPosePresentationProfile(&f.character, &f.definition), expected);
}

TEST(PoseCharacterProfile, MissingPiecesGiveZero)
{
    CharacterFixture f;
    EXPECT_EQ(BG_VKRPosePresentationProfile(nullptr, &f.definition), 0u);
    EXPECT_EQ(BG_VKRPosePresentationProfile(&f.character, nullptr), 0u);

    CharacterFixture noModel;
    noModel.character.animModelInfo = nullptr;
    EXPECT_EQ(BG_VKRPosePresentationProfile(&noModel.character, &noModel.definition), 0u);

    CharacterFixture noHead;
    // The pointer to the definition stays valid here; an empty model path alone must be enough to
    // give zero.
    noHead.definition.hudhead[0] = '\0';
    EXPECT_EQ(BG_VKRPosePresentationProfile(&noHead.character, &noHead.definition), 0u);

    CharacterFixture hole;
    // numAnimations is still 2, so the null entry lies inside the counted range and cannot be
    // skipped as unused.
    hole.info.animations[1] = nullptr;
    EXPECT_EQ(BG_VKRPosePresentationProfile(&hole.character, &hole.definition), 0u);
}
} // namespace
