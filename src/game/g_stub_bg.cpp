// Stand-ins for the animation and character pools until they land.
#include "g_local.h"

void BG_ClearAnimationPool(void) {}
void BG_ClearCharacterPool(void) {}
