// Small shared helpers: crosshair colour, name cleaning, compact cursor hints
// and weapon states, impact-mark direction, rotation matrices, the
// anti-aircraft gun's barrels and box overlap.
#include <cstring>

#include "bg_shared_misc.h"
#if defined(BUILD_SERVER)
#include "g_print.h"
#endif

// Turns text into colours and clean names, packs cursor hints and weapon states into small codes,
// and does vector and box arithmetic. BG_setCrosshair tries the hex form first, then walks this
// table up to the null row, which must stay last. BG_CreateRotationMatrix, BG_TransposeMatrix and
// BG_RotatePoint work together on the same three-row matrices.
const colorTable_t Pelm_Colortable[] = {
    {"white", &colorWhite},       {"red", &colorRed},           {"green", &colorGreen},
    {"blue", &colorBlue},         {"yellow", &colorYellow},     {"magenta", &colorMagenta},
    {"cyan", &colorCyan},         {"orange", &colorOrange},     {"mdred", &colorMdRed},
    {"mdgreen", &colorMdGreen},   {"dkgreen", &colorDkGreen},   {"mdcyan", &colorMdCyan},
    {"mdyellow", &colorMdYellow}, {"mdorange", &colorMdOrange}, {"mdblue", &colorMdBlue},
    {"ltgrey", &colorLtGrey},     {"mdgrey", &colorMdGrey},     {"dkgrey", &colorDkGrey},
    {"black", &colorBlack},       {nullptr, nullptr},
};

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

// "0xRRGGBB" at the start of the text; false when six hex digits do not follow
static bool parseHexColor(const char* s, float* col)
{
    if (s[0] != '0' || (s[1] != 'x' && s[1] != 'X'))
    {
        return false;
    }
    int digits[6];
    for (int i = 0; i < 6; i++)
    {
        // The terminator is no hex digit, so a short text returns false here before anything past
        // its end is read. col is written only after all six digits pass.
        digits[i] = hexDigit(s[2 + i]);
        if (digits[i] < 0)
        {
            return false;
        }
    }
    for (int i = 0; i < 3; i++)
    {
        // Two digits make one byte: FF gives 255 / 255 = 1.0 and 80 gives 128 / 255, about 0.502.
        // Text after the sixth digit is ignored.
        col[i] = (float)(digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0f;
    }
    return true;
}

void BG_setCrosshair(const char* colString, float* col, const char* cvarName, float alpha)
{
    col[0] = col[1] = col[2] = 1.0f;
    col[3] = alpha > 1.0f ? 1.0f : (alpha < 0.0f ? 0.0f : alpha);

    if (parseHexColor(colString, col))
    {
        return;
    }
    for (const colorTable_t* row = Pelm_Colortable; row->colorname; row++)
    {
        if (!K_stricmp(colString, row->colorname))
        {
            col[0] = (*row->color)[0];
            col[1] = (*row->color)[1];
            col[2] = (*row->color)[2];
            return;
        }
    }
    // White is already in col; the cvar gets a name the table knows, so the next call with its
    // value finds a row.
    trap_Cvar_Set(cvarName, "White");
}

// dwMaxLength counts the terminator, and a size below 1 leaves pszOut unwritten. "^1Bob" gives
// "Bob" and returns 3.
int BG_cleanName(const char* pszIn, char* pszOut, int dwMaxLength, kboolean fCRLF)
{
    if (dwMaxLength < 1)
    {
        return 0;
    }
    int len = 0;
    const char* p = pszIn;
    while (*p && len < dwMaxLength - 1)
    {
        if (*p == '^')
        {
            // a caret drops itself and the character after it
            p++;
            if (*p)
            {
                p++;
            }
            continue;
        }
        unsigned char c = (unsigned char)*p++;
        if ((fCRLF && c == '\n') || (c >= 0x20 && c <= 0x7e))
        {
            pszOut[len++] = (char)c;
        }
    }
    pszOut[len] = '\0';
    return len;
}

int BG_simpleHintsCollapse(int hint, int value)
{
    switch (hint)
    {
    case HINT_DOOR_ROTATING:
    case HINT_MG42:
    case HINT_BUTTON:
        return value == 0 ? 2 : 0;
    case HINT_BREAKABLE:
        return value == 0 ? 1 : 0;
    case HINT_BREAKABLE_DYNAMITE:
        return value == 0 ? 3 : 0;
    case HINT_BUILD:
        return value >= 0 ? 1 : 0;
    case HINT_DISARM:
        return value == 0 ? 1 : 0;
    default:
        return 0;
    }
}

// Several hints share a code and the sign of value picks the result, so detail is lost: a rotating
// door collapsed to 2 comes back as HINT_MG42 or HINT_BUILD.
int BG_simpleHintsExpand(int code, int value)
{
    switch (code)
    {
    case 0:
        return value >= 0 ? HINT_DISARM : 0;
    case 1:
        return value < 0 ? HINT_BREAKABLE : HINT_BUILD;
    case 2:
        return value < 0 ? HINT_MG42 : HINT_BUILD;
    case 3:
        return value < 0 ? HINT_BREAKABLE_DYNAMITE : HINT_BUILD;
    default:
        return 0;
    }
}

int BG_simpleWeaponState(int weaponstate)
{
    switch (weaponstate)
    {
    case WEAPON_RAISING:
    case WEAPON_DROPPING:
    case WEAPON_DROPPING_TORELOAD:
        return 1;
    case WEAPON_FIRING:
    case WEAPON_FIRINGALT:
        return 2;
    case WEAPON_RELOADING:
        return 3;
    default:
        return 0;
    }
}

// Bends the reversed direction toward the normal in half-normal steps until the cosine between
// them reaches the threshold. Starting at right angles to a wall's normal, one step gives 0.447,
// past 0.3; on a floor a second step gives about 0.73, past 0.7.
void BG_GetMarkDir(const vec3_t dir, const vec3_t normal, vec3_t out)
{
    if (dir[0] < 0.001 && dir[1] < 0.001)
    {
        VectorCopy(dir, out);
        return;
    }

    vec3_t n, d;
    if (VectorLengthSquared(normal) < 1.0f)
    {
        VectorSet(n, 0, 0, 1);
    }
    else
    {
        VectorCopy(normal, n);
        VectorNormalize(n);
    }
    VectorNegate(dir, d);
    VectorNormalize(d);

    kext_t threshold = n[2] > 0.8f ? (kext_t)0.7 : (kext_t)0.3;
    int loops = 0;
    // The cap ends the case where d points exactly against n: each step only shortens d and
    // normalizing restores it, so the cosine stays at -1.
    while (loops < 10 &&
           (kext_t)d[0] * n[0] + (kext_t)d[1] * n[1] + (kext_t)d[2] * n[2] < threshold)
    {
        for (int i = 0; i < 3; i++)
        {
            d[i] = (float)((kext_t)d[i] + (kext_t)0.5 * (kext_t)n[i]);
        }
        VectorNormalize(d);
        loops++;
    }
    VectorCopy(d, out);

#if defined(BUILD_SERVER)
    if (loops == 10 && g_developer.integer)
    {
        G_Printf("BG_GetMarkDir loops: %i\n", loops);
    }
#endif
}

// The rows are forward, left and up, left being the negated right vector. BG_RotatePoint with them
// takes a world vector into the local axes: at yaw 90, (0, 1, 0) becomes (1, 0, 0).
void BG_CreateRotationMatrix(const vec3_t angles, vec3_t matrix[3])
{
    AngleVectors(angles, matrix[0], matrix[1], matrix[2]);
    VectorInverse(matrix[1]);
}

// For a rotation the transpose is the inverse. The two arrays must be distinct, since writing in
// place would overwrite elements still to be read.
void BG_TransposeMatrix(const vec3_t matrix[3], vec3_t transpose[3])
{
    for (int i = 0; i < 3; i++)
    {
        for (int j = 0; j < 3; j++)
        {
            transpose[i][j] = matrix[j][i];
        }
    }
}

void BG_RotatePoint(vec3_t point, const vec3_t matrix[3])
{
    vec3_t tvec;
    VectorCopy(point, tvec);
    for (int i = 0; i < 3; i++)
    {
        point[i] = (float)((kext_t)matrix[i][0] * tvec[0] + (kext_t)matrix[i][1] * tvec[1] +
                           (kext_t)matrix[i][2] * tvec[2]);
    }
}

// Barrels 0 and 1 sit on the right, 2 and 3 on the left, the even ones higher: barrel 3 moves 64
// forward, 20 left and 20 up. Other numbers leave origin unchanged.
void BG_AdjustAAGunMuzzleForBarrel(vec3_t origin, const vec3_t forward, const vec3_t right,
                                   const vec3_t up, int barrel)
{
    if (barrel < 0 || barrel > 3)
    {
        return;
    }
    VectorMA(origin, 64, forward, origin);
    VectorMA(origin, barrel < 2 ? 20 : -20, right, origin);
    VectorMA(origin, (barrel & 1) ? 20 : 40, up, origin);
}

kboolean BG_BBoxCollision(const vec3_t min1, const vec3_t max1, const vec3_t min2,
                          const vec3_t max2)
{
    for (int i = 0; i < 3; i++)
    {
        // One separated axis rules out an overlap; boxes that merely touch still collide.
        if (min1[i] > max2[i] || min2[i] > max1[i])
        {
            return kfalse;
        }
    }
    return ktrue;
}
