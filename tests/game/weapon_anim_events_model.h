// Loads the bundled human animation script into a model record, apart from the
// movement's headers (both name some of the same animation numbers).
#pragma once

struct animModelInfo_s;

namespace animFixture
{
// a fresh script data set with the bundled group and script parsed into model 0
struct animModelInfo_s* loadHumanModel();
int animationIndex(struct animModelInfo_s* model, const char* name);
int animationDuration(struct animModelInfo_s* model, const char* name);
// a client's WEAPONS (lowest bit), MOUNTED, UNDERHAND and FIRING conditions
int weaponCondition(int client);
int mountedCondition(int client);
int underhandCondition(int client);
int firingCondition(int client);
} // namespace animFixture
