// Stand-ins for the shared definitions (items, gametype definitions, splines,
// animation and character pools, speaker scripts, tracemap, locations) until
// they land. Nothing here changes what the server skeleton does visibly.
#include "g_local.h"

// Supplies fixed data and neutral results in place of the shared definitions. Only the gametype
// lookup and the string hash compute anything; the loaders report failure, the pool and location
// calls do nothing, and the item list holds a single bad entry that bg_numItems has to match.
gitem_t bg_itemlist[] = {{nullptr, IT_BAD, 0}};
int bg_numItems = 1;

// client limits of the accepted gametypes
static const vkr_gametypeDef_t gametypeDefs[GT_MAX_GAME_TYPE] = {
    {0}, {0}, {36}, {0}, {0}, {20}, {0}, {36},
};

void BG_InitializeGametypeDef(void) {}

// Null means the gametype is out of range or has a client limit of 0. Gametype 5 yields a limit of
// 20, while 3 yields null.
const vkr_gametypeDef_t* BG_GetGametypeDef(int gametype)
{
    if (gametype < 0 || gametype >= GT_MAX_GAME_TYPE || !gametypeDefs[gametype].maxPlayers)
        return nullptr;
    return &gametypeDefs[gametype];
}

kboolean BG_MapIsOfficial(const char* mapname)
{
    (void)mapname;
    return ktrue;
}

// Sums each lower-cased character times its position plus 119, so case is ignored: "Ab" gives 97 *
// 119 + 98 * 120 = 23303. The sum is unsigned so that overflow wraps.
intptr_t BG_StringHashValue(const char* fname)
{
    if (!fname)
        return -1;
    unsigned hash = 0;
    for (int i = 0; fname[i]; i++)
    {
        int c = (signed char)fname[i];
        if (c >= 'A' && c <= 'Z')
            c += 32;
        hash += (unsigned)(i + 119) * (unsigned)c;
    }
    int result = (int)hash;
    // -1 is reserved for a null name, so a real hash of that value becomes 0.
    return result == -1 ? 0 : result;
}

// Leaves result and deltaTime untouched, so a caller must have set them beforehand.
void BG_LinearPathOrigin2(splinePath_t** pSpline, float* deltaTime, vec3_t* result,
                          kboolean backwards, float radius)
{
    (void)pSpline;
    (void)deltaTime;
    (void)result;
    (void)backwards;
    (void)radius;
}

void BG_InitLocations(vec2_t world_mins, vec2_t world_maxs)
{
    (void)world_mins;
    (void)world_maxs;
}

void BG_ClearScriptSpeakerPool(void) {}

kboolean BG_LoadSpeakerScript(const char* filename)
{
    (void)filename;
    return kfalse;
}

kboolean BG_LoadTraceMap(char* rawmapname, vec2_t world_mins, vec2_t world_maxs)
{
    (void)rawmapname;
    (void)world_mins;
    (void)world_maxs;
    return kfalse;
}

void BG_ClearAnimationPool(void) {}
void BG_ClearCharacterPool(void) {}
void BG_InitWeaponStrings(void) {}

kboolean BG_PlayerTouchesItem(playerState_t* ps, entityState_t* item, int atTime)
{
    (void)ps;
    (void)item;
    (void)atTime;
    return kfalse;
}
