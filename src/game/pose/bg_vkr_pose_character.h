// The presentation profile of a character's render assets and animations.
#pragma once

#include <cstdint>

#include "bg_characters.h"

// FNV-1a profile over the character file, mesh, head, animation group and script
// and every animation; 0 when a record, a name or an animation is missing.
uint32_t BG_VKRPosePresentationProfile(const bg_character_t* character,
                                       const bg_characterDef_t* definition);
