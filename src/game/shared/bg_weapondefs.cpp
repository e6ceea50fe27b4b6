// Weapon definition files and their derivation.
#include <cstddef>
#include <cstring>

#include "bg_weapondefs.h"
#include "k_math.h"
#include "k_shared.h"

// Turns a weapon definition file into a complete record in two steps. BG_ParseWeaponDef copies the
// file's keys into the record, then BG_InitializeWeaponDef picks a row of weapCharTable from class
// and caliber, fills the record from it and bounds what the file asked for. The order matters,
// since the second step reads the class, clip, scope and suppression values the first one stored.
// Records should start cleared, because the parser writes just the keys it meets. The array is
// indexed by weapon number.
vkr_weaponDef_t weaponDef[VKR_WEAPON_CAPACITY];

// Columns: 0 maxammo, 1 uses, 2 default clip, 3 startingAmmo, 4 default
// starting clip, 5 reloadTime, 6 fireDelayTime, 7 nextShotTime, 8 maxHeat,
// 9 coolRate, 10 means of death, 11-19 handling, 20 damage, 21 range,
// 22 penetration, 23-26 unused, 27 loadoutWeight.
const int weapCharTable[WEAP_CHAR_ROWS][WEAP_CHAR_COLUMNS] = {
    {0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0}, // 0 any other class
    {999, 0, 999, 0, 0, 0, 50, 500, 0, 0, 6, 0, 0, 0,
     0,   0, 0,   0, 0, 0, 0,  0,   0, 0, 0, 0, 0, 0}, // 1 K
    {45,  1,    15,   45,  15,  2200, 0,  100, 0,   0, 8, 699, 400, 800,
     200, 1000, 1000, 400, 200, 150,  54, 40,  483, 0, 0, 0,   0,   0}, // 2 P 9x19, other
    {45,  1,    15,   45,  15,  2200, 0,  100, 0,   0, 8, 699, 400, 800,
     200, 1000, 1000, 400, 200, 150,  54, 40,  483, 0, 0, 0,   0,   0}, // 3 P 40SW
    {45,  1,    15,   45,  15,  2200, 0,  100, 0,   0, 8, 699, 400, 800,
     200, 1000, 1000, 400, 200, 150,  54, 40,  483, 0, 0, 0,   0,   0}, // 4 P 45ACP
    {21,  1,    7,    21,  7,   2200, 0,  200, 0,    0, 8, 799, 600, 800,
     300, 1000, 1000, 600, 700, 500,  77, 40,  1725, 0, 0, 0,   0,   0}, // 5 P 50AE
    {45,  1,    15,   45,  15,  2700, 0,  100, 0,   0, 8, 699, 400, 1600,
     200, 1000, 1000, 400, 200, 150,  54, 40,  483, 0, 0, 0,   0,   1}, // 6 AP other
    {45,  1,    15,   45,  15,  2700, 0,  100, 0,   0, 8, 699, 400, 1600,
     200, 1000, 1000, 400, 200, 150,  54, 40,  483, 0, 0, 0,   0,   1}, // 7 AP 40SW
    {45,  1,    15,   45,  15,  2700, 0,  100, 0,   0, 8, 699, 400, 1600,
     200, 1000, 1000, 400, 200, 150,  54, 40,  483, 0, 0, 0,   0,   1}, // 8 AP 45ACP
    {45,  1,    30,   45,  30,  2200, 0,  50, 0,   0, 9, 699, 400, 800,
     500, 1000, 1000, 200, 150, 100,  40, 50, 483, 0, 0, 0,   0,   2}, // 9 MP other
    {60,  1,    30,   60,  30,  2200, 0,  50, 0,   0, 9, 699, 400, 800,
     500, 1000, 1000, 200, 150, 100,  40, 50, 483, 0, 0, 0,   0,   2}, // 10 MP 45ACP
    {90,  1,    30,   90,  30,  2300, 0,  75, 0,   0, 9, 500, 300, 200,
     400, 1000, 1000, 200, 150, 100,  45, 50, 483, 0, 0, 0,   0,   3}, // 11 SMG other
    {90,  1,    30,   90,  30,  2300, 0,  75, 0,   0, 9, 500, 300, 200,
     400, 1000, 1000, 200, 150, 100,  45, 50, 483, 0, 0, 0,   0,   3}, // 12 SMG 40SW
    {75,  1,    25,   75,  25,  2300, 0,  100, 0,   0, 9, 500, 300, 200,
     400, 1000, 1000, 200, 150, 100,  50, 50,  483, 0, 0, 0,   0,   3}, // 13 SMG 45ACP
    {90,  1,    30,   90,  30,  2300, 0,  80,  0,    0, 9, 500, 300, 100,
     400, 1000, 1000, 200, 150, 100,  45, 200, 2352, 0, 0, 0,   0,   4}, // 14 CAR other
    {90,  1,    30,   90,  30,  2300, 0,  75, 0,   0, 9, 500, 300, 200,
     400, 1000, 1000, 200, 150, 100,  45, 50, 483, 0, 0, 0,   0,   3}, // 15 CAR 545x39
    {90,  1,    30,   90,  30,  2300, 0,  80,  800,  900, 9, 500, 200, 100,
     500, 1000, 1000, 200, 150, 100,  45, 200, 2352, 0,   0, 0,   0,   4}, // 16 MBR other
    {90,  1,    30,   90,  30,  2300, 0,  100, 800,  900, 9, 500, 200, 100,
     500, 1000, 1000, 200, 180, 120,  47, 200, 2352, 0,   0, 0,   0,   4}, // 17 MBR 762x39
    {80,  1,    20,   80,  20,  2300, 0,  120, 800,  900, 9, 500, 200, 100,
     600, 1000, 1000, 200, 150, 100,  54, 400, 3788, 0,   0, 0,   0,   4}, // 18 MBR 762x51
    {32,  1,    8,    32,  8,   583, 0,   150, 500, 1200, 9, 800, 500, 100,
     500, 1000, 1000, 400, 700, 500, 150, 40,  483, 0,    0, 0,   0,   4}, // 19 SG other
    {32,  1,    6,    24,  6,   583, 0,   150, 500, 1200, 9, 800, 500, 100,
     500, 1000, 1000, 400, 800, 600, 160, 40,  483, 0,    0, 0,   0,   4}, // 20 SG 76
    {40,   1,   20,  40,  20,  2300, 0,  80,  800,  900, 9, 800, 400, 0,
     1000, 800, 800, 400, 200, 50,   45, 200, 2352, 0,   0, 0,   0,   5}, // 21 SR 556x45
    {30,   1,   10,  30,   10,  2300, 0,  150, 800,  900, 9, 800, 400, 0,
     1000, 800, 800, 1000, 400, 150,  54, 400, 3788, 0,   0, 0,   0,   5}, // 22 SR other
    {30,   1,   10,  30,   10,  2300, 0,  150, 800,  900, 9, 800, 400, 0,
     1000, 800, 800, 1000, 400, 150,  54, 400, 3788, 0,   0, 0,   0,   5}, // 23 SR 792x57
    {20,   1,   5,   20,   5,   1538, 0,  500, 800,  900, 9, 800, 400, 0,
     1000, 800, 800, 1000, 600, 450,  90, 600, 6788, 0,   0, 0,   0,   5}, // 24 SR 338LAPUA
    {20,   1,   5,   20,   5,   1538, 0,  500, 800,  900, 9, 800, 400, 0,
     1000, 800, 800, 1000, 700, 700,  90, 600, 6788, 0,   0, 0,   0,   5}, // 25 SR 50BMG
    {4, 1, 15, 0, 4, 1000, 100, 1600, 0, 0, 20, 0, 0, 0,
     0, 0, 0,  0, 0, 0,    0,   0,    0, 0, 0,  0, 0, 0}, // 26 G other
    {4, 1, 10, 0, 1, 1000, 100, 1600, 0, 0, 48, 0, 0, 0,
     0, 0, 0,  0, 0, 0,    0,   0,    0, 0, 0,  0, 0, 0}, // 27 G SMOKE
    {4, 1, 15, 0, 4, 1000, 100, 1600, 0, 0, 18, 0, 0, 0,
     0, 0, 0,  0, 0, 0,    0,   0,    0, 0, 0,  0, 0, 0}, // 28 G STUN
    {1, 0, 10, 0, 0, 1000, 100, 1600, 0, 0, 26, 0, 0, 0,
     0, 0, 0,  0, 0, 0,    0,   0,    0, 0, 0,  0, 0, 0}, // 29 DC
};

// Names for the columns of weapCharTable; a column moved there must be moved here too.
enum
{
    COL_MAXAMMO = 0,
    COL_USES = 1,
    COL_CLIP = 2,
    COL_STARTING_AMMO = 3,
    COL_STARTING_CLIP = 4,
    COL_RELOAD = 5,
    COL_FIRE_DELAY = 6,
    COL_NEXT_SHOT = 7,
    COL_MAX_HEAT = 8,
    COL_COOL_RATE = 9,
    COL_MOD = 10,
    // First of a block copied in one loop into handling. Columns 11 to 19 leave room for nine
    // values before the damage column.
    COL_HANDLING = 11,
    COL_DAMAGE = 20,
    COL_RANGE = 21,
    COL_PENETRATION = 22,
    COL_LOADOUT_WEIGHT = 27
};

// ---- the reader ----

typedef enum
{
    WDK_INT,
    WDK_FLOAT,
    WDK_STRING
} weaponDefKind_t;

// Describes one key: its name in the file, where its value lands in the record, how to read it and
// what to report when reading fails.
typedef struct
{
    const char* key;
    size_t offset;
    // Must agree with the type of the member at offset, since the reader casts the address on the
    // strength of this value alone.
    weaponDefKind_t kind;
    const char* error;
} weaponDefKey_t;

#define WD_FIELD(f) offsetof(vkr_weaponDef_t, f)

// Supporting another key takes one row here, and the parse loop needs no change. Members without a
// row, such as startClips, cannot be set from a file and have to come from the caller.
static const weaponDefKey_t weaponDefKeys[] = {
    {"weapClass", WD_FIELD(weapClass), WDK_STRING, "expected weapClass identifier"},
    {"caliberClass", WD_FIELD(caliberClass), WDK_STRING, "expected caliberClass identifier"},
    {"maxclip", WD_FIELD(maxclip), WDK_INT, "expected maxclip value"},
    {"semiauto", WD_FIELD(semiauto), WDK_INT, "expected semiauto value"},
    {"fullauto", WD_FIELD(fullauto), WDK_INT, "expected fullauto value"},
    {"burst", WD_FIELD(burst), WDK_INT, "expected burst value"},
    {"pump", WD_FIELD(pump), WDK_INT, "expected pump value"},
    {"bolt", WD_FIELD(bolt), WDK_INT, "expected bolt value"},
    {"singleReload", WD_FIELD(singleReload), WDK_INT, "expected singleReload value"},
    {"scoped", WD_FIELD(scoped), WDK_FLOAT, "expected scoped value"},
    {"scopeReticleType", WD_FIELD(scopeReticleType), WDK_INT, "expected scopeReticleType value"},
    {"useScopeReticleShader", WD_FIELD(useScopeReticleShader), WDK_INT,
     "expected useScopeReticleShader value"},
    {"nightVision", WD_FIELD(nightVision), WDK_INT, "expected nightVision value"},
    {"longWaveIR", WD_FIELD(longWaveIR), WDK_INT, "expected longWaveIR value"},
    {"suppressed", WD_FIELD(suppressed), WDK_INT, "expected suppressed value"},
    {"subsonic", WD_FIELD(subsonic), WDK_INT, "expected subsonic value"},
    {"jamPercentage", WD_FIELD(jamPercentage), WDK_FLOAT, "expected jamPercentage value"},
    {"grenadeTimer", WD_FIELD(grenadeTimer), WDK_INT, "expected grenadeTimer value"},
    {"noTacMode", WD_FIELD(noTacMode), WDK_INT, "expected noTacMode value"},
    {"usesKorvAnim", WD_FIELD(usesKorvAnim), WDK_INT, "expected usesKorvAnimvalue"},
    {"usesPistolAnimMod", WD_FIELD(usesPistolAnimMod), WDK_INT, "expected usesPistolAnimMod value"},
    {"usesRecoilAnimMod", WD_FIELD(usesRecoilAnimMod), WDK_INT, "expected usesRecoilAnimMod value"},
};

void VKR_PWF_ParseError(int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PC_ReportSourceError(handle, format, args);
    va_end(args);
}

static bool readWeaponDefValue(int handle, const weaponDefKey_t* row, vkr_weaponDef_t* def)
{
    // The offset counts bytes, hence the cast to char pointer before adding it.
    char* field = reinterpret_cast<char*>(def) + row->offset;
    switch (row->kind)
    {
    case WDK_INT:
        return PC_Int_Parse(handle, reinterpret_cast<int*>(field)) != kfalse;
    case WDK_FLOAT:
        return PC_Float_Parse(handle, reinterpret_cast<float*>(field)) != kfalse;
    case WDK_STRING:
        // The size of weapClass bounds both string keys, so caliberClass must be no smaller than
        // weapClass.
        return PC_String_ParseNoAlloc(handle, field, sizeof(def->weapClass)) != kfalse;
    }
    // Reached for a kind outside the enumeration, which the caller then reports like a bad value.
    return false;
}

// Expects the word weaponDef, an opening brace and then key and value pairs. On kfalse the record
// may already hold values read before the error, so a caller has to go by the result or by parsed,
// not by the contents.
kboolean BG_ParseWeaponDef(const char* filename, vkr_weaponDef_t* def)
{
    int handle = trap_PC_LoadSource(filename);
    if (!handle)
    {
        return kfalse;
    }
    pc_token_t token;
    // The keyword matches in any letter case, so "WEAPONDEF" works as well.
    if (!trap_PC_ReadToken(handle, &token) || K_stricmp(token.string, "weaponDef"))
    {
        VKR_PWF_ParseError(handle, "expected 'weaponDef'");
        return kfalse;
    }
    if (!trap_PC_ReadToken(handle, &token) || strcmp(token.string, "{"))
    {
        VKR_PWF_ParseError(handle, "expected '{'");
        return kfalse;
    }
    for (;;)
    {
        // the end of the file ends the record as a closing brace does
        if (!trap_PC_ReadToken(handle, &token) || token.string[0] == '}')
        {
            // Set on this path alone, so a cleared record that failed to parse stays unmarked.
            def->parsed = 1;
            trap_PC_FreeSource(handle);
            return ktrue;
        }
        const weaponDefKey_t* row = nullptr;
        // Key names ignore letter case. A key given twice is stored twice, and the later value
        // stands.
        for (const weaponDefKey_t& k : weaponDefKeys)
        {
            if (!K_stricmp(token.string, k.key))
            {
                row = &k;
                break;
            }
        }
        // An unknown key ends the parse instead of being skipped, because the reader cannot tell
        // how many tokens belong to it.
        if (!row)
        {
            VKR_PWF_ParseError(handle, "unknown token '%s'", token.string);
            return kfalse;
        }
        if (!readWeaponDefValue(handle, row, def))
        {
            // The message goes in as an argument, so a percent sign in it would be printed and not
            // taken as a conversion.
            VKR_PWF_ParseError(handle, "%s", row->error);
            return kfalse;
        }
    }
}

// ---- the derivation ----

static bool isWord(const char* value, const char* word)
{
    return !K_stricmp(value, word);
}

// Caps the scope from above and leaves smaller values alone: with a cap of 4, a scope of 6 becomes
// 4 and 0 stays 0. The lower bound is applied at the end of BG_InitializeWeaponDef.
static void limitScope(vkr_weaponDef_t* def, float most)
{
    if (def->scoped > most)
    {
        def->scoped = most;
    }
}

// no fire-mode or scope switches: knives, grenades and charges
static void equipmentSettings(vkr_weaponDef_t* def)
{
    def->weaponCategory = 0;
    def->scoped = 0;
    def->fullauto = def->burst = def->pump = def->bolt = 0;
    def->noTacMode = 1;
}

// Shared by P and AP. semiauto keeps the file's value, but with the other modes cleared
// BG_FiremodeWeapon finds nothing to switch to.
static void pistolSettings(vkr_weaponDef_t* def)
{
    def->weaponCategory = 1;
    def->aimFov = 85;
    def->muzzleFlashKind = 1;
    def->scoped = 0;
    def->fullauto = def->burst = def->pump = def->bolt = 0;
}

static void sniperSettings(vkr_weaponDef_t* def, const char* cal)
{
    def->muzzleFlashKind = 1;
    // The one sniper caliber that keeps a burst value from the file; the other branches clear it.
    if (isWord(cal, "556x45"))
    {
        def->characteristic = 21;
        def->weaponCategory = 3;
    }
    else if (isWord(cal, "338LAPUA") || isWord(cal, "50BMG"))
    {
        def->characteristic = isWord(cal, "338LAPUA") ? 24 : 25;
        def->burst = 0;
        def->weaponCategory = 5;
        def->unaimAfterShot = 1;
        // Clearing both here, before BG_InitializeWeaponDef tests them, keeps the suppression
        // scaling away from these two calibers: a 50BMG rifle stays at damage 90 even if its file
        // says suppressed.
        def->suppressed = def->subsonic = 0;
        def->muzzleFlashKind = 2;
    }
    else
    {
        def->characteristic = isWord(cal, "792x57") ? 23 : 22;
        def->weaponCategory = 3;
        def->burst = 0;
    }
    // bolt is left out on purpose of this reset: the file's value stands and decides whether the
    // rifle is bolt action.
    def->pump = def->fullauto = 0;
    limitScope(def, 8);
    def->sniperRules = 1;
    def->aimFov = 60;
}

// Picks the table row and forces the settings a class does not leave to the file. A class name
// that matches nothing changes nothing, so a cleared record keeps characteristic 0 and gets the
// nearly empty row 0.
static void classSettings(vkr_weaponDef_t* def)
{
    const char* wc = def->weapClass;
    const char* cal = def->caliberClass;
    if (isWord(wc, "K") || isWord(wc, "DC") || isWord(wc, "G"))
    {
        if (isWord(wc, "K"))
        {
            def->characteristic = 1;
        }
        else if (isWord(wc, "DC"))
        {
            def->characteristic = 29;
        }
        else
        {
            def->characteristic = isWord(cal, "STUN") ? 28 : (isWord(cal, "SMOKE") ? 27 : 26);
        }
        equipmentSettings(def);
    }
    else if (isWord(wc, "P"))
    {
        // Calibers not named here fall through to the class's general row, so an unlisted or
        // missing caliber on a P still gives row 2. The other classes with caliber rows work
        // alike.
        def->characteristic = isWord(cal, "40SW")    ? 3
                              : isWord(cal, "45ACP") ? 4
                              : isWord(cal, "50AE")  ? 5
                                                     : 2;
        pistolSettings(def);
    }
    else if (isWord(wc, "AP"))
    {
        def->characteristic = isWord(cal, "40SW") ? 7 : (isWord(cal, "45ACP") ? 8 : 6);
        pistolSettings(def);
    }
    else if (isWord(wc, "MP"))
    {
        def->characteristic = isWord(cal, "45ACP") ? 10 : 9;
        def->weaponCategory = 2;
        def->burst = def->pump = def->bolt = 0;
        def->scoped = 0;
        def->aimFov = 75;
        def->muzzleFlashKind = 1;
    }
    else if (isWord(wc, "SMG"))
    {
        def->characteristic = isWord(cal, "40SW") ? 12 : (isWord(cal, "45ACP") ? 13 : 11);
        def->weaponCategory = 2;
        // burst and fullauto are missing from this reset, so an SMG keeps them from its file; an
        // MP keeps fullauto but loses burst.
        def->pump = def->bolt = 0;
        def->muzzleFlashKind = 1;
        limitScope(def, 2);
        def->aimFov = 75;
    }
    else if (isWord(wc, "CAR"))
    {
        // The caliber affects the loadout as well: row 15 weighs 3 and row 14 weighs 4, so a
        // 545x39 carbine still allows a sidearm of weight 1.
        def->characteristic = isWord(cal, "545x39") ? 15 : 14;
        def->weaponCategory = 3;
        def->pump = def->bolt = 0;
        def->muzzleFlashKind = 1;
        limitScope(def, 4);
        def->aimFov = 75;
    }
    else if (isWord(wc, "MBR"))
    {
        def->characteristic = isWord(cal, "762x39") ? 17 : (isWord(cal, "762x51") ? 18 : 16);
        def->weaponCategory = 3;
        // Unlike SMG and CAR, this class keeps the file's bolt value.
        def->pump = 0;
        def->muzzleFlashKind = 1;
        limitScope(def, 4);
        def->aimFov = 60;
    }
    else if (isWord(wc, "SG"))
    {
        def->characteristic = isWord(cal, "76") ? 20 : 19;
        // Also marks the record as a shotgun for the weight rule in BG_InitializeWeaponDef, since
        // no other class sets it.
        def->pelletCount = 9;
        def->weaponCategory = 4;
        def->burst = def->bolt = 0;
        def->scoped = 0;
        def->aimFov = 75;
        def->muzzleFlashKind = 2;
    }
    else if (isWord(wc, "SR"))
    {
        sniperSettings(def, cal);
    }
}

// the row's value scaled by a float factor in extended precision, truncated
static int scaledValue(int value, float factor)
{
    // The wider type matters: damage 50 times 0.9f is just under 45 and truncates to 44, while a
    // single-precision product would round up to 45 first.
    return VKR_TruncateNativeInteger((kext_t)value * (kext_t)factor);
}

int BG_InitializeWeaponDef(vkr_weaponDef_t* def)
{
    // Has to run first, because it chooses the characteristic that selects the row below.
    classSettings(def);

    // a characteristic outside the table (only from an uncleared record) reads row 0
    int c = def->characteristic;
    const int* row = weapCharTable[c >= 0 && c < WEAP_CHAR_ROWS ? c : 0];
    def->maxammo = row[COL_MAXAMMO];
    def->uses = row[COL_USES];
    def->startingAmmo = row[COL_STARTING_AMMO];
    def->startingClip = row[COL_STARTING_CLIP];
    def->reloadTime = row[COL_RELOAD];
    def->fireDelayTime = row[COL_FIRE_DELAY];
    def->nextShotTime = row[COL_NEXT_SHOT];
    def->maxHeat = row[COL_MAX_HEAT];
    def->coolRate = row[COL_COOL_RATE];
    def->mod = row[COL_MOD];
    for (int i = 0; i < WEAPON_HANDLING_VALUES; i++)
    {
        def->handling[i] = row[COL_HANDLING + i];
    }
    def->damage = row[COL_DAMAGE];
    def->range = row[COL_RANGE];
    def->penetration = row[COL_PENETRATION];
    def->loadoutWeight = row[COL_LOADOUT_WEIGHT];
    // Both cycle times are the same for every class, so they have no table column.
    def->pumpCycleTime = 300;
    def->boltCycleTime = 800;

    int defaultClip = row[COL_CLIP];
    // A clip of 0 means the file gave none and takes the row's default. Otherwise the file may
    // exceed the default by three at most and not go below 1: for an SMG with default 30, 40
    // becomes 33, 20 stays and -5 becomes 1.
    if (!def->maxclip)
    {
        def->maxclip = defaultClip;
    }
    else
    {
        if (def->maxclip > defaultClip + 3)
        {
            def->maxclip = defaultClip + 3;
        }
        if (def->maxclip < 1)
        {
            def->maxclip = 1;
        }
    }
    // Replaces the table's starting clip copied above, and must follow the bounds on maxclip: an
    // SMG with maxclip 20 starts with 20, not 30.
    def->startingClip = def->maxclip;

    // A negative startClips keeps the table's starting ammo. Zero is a real request for no ammo,
    // so a caller who wants the default must set a negative value in a cleared record.
    if (def->startClips >= 0)
    {
        // With singleReload, startClips counts rounds instead of clips. The product is formed in
        // long long so a large count cannot overflow before the cap: 4 clips of 30 make 120, cut
        // to an SMG's maxammo of 90.
        long long ammo = def->singleReload ? (long long)def->startClips
                                           : (long long)def->startClips * def->maxclip;
        def->startingAmmo = ammo > def->maxammo ? def->maxammo : (int)ammo;
    }

    // Uses the bounded clip, so a single-reload SG with clip 6 drops from weight 4 to 3, which
    // lets BG_SidearmAvailableForPrimary pass any sidearm. With no clip in its file, the general
    // row's 8 keeps it at 4.
    if (def->pelletCount && def->singleReload && def->maxclip <= 6)
    {
        def->loadoutWeight = 3;
    }

    // Either flag applies the reduction once; having both does not double it. For a 45ACP SMG,
    // penetration 483 becomes 289, range 50 becomes 40 and damage 50 becomes 44.
    if (def->suppressed || def->subsonic)
    {
        def->penetration = scaledValue(row[COL_PENETRATION], 0.6f);
        def->range = scaledValue(row[COL_RANGE], 0.8f);
        def->damage = scaledValue(row[COL_DAMAGE], 0.9f);
    }

    // Comes after the class caps, so any positive scope ends at 2 or more: 1.5 becomes 2. With the
    // SMG cap of 2, such a scope is exactly 2, while 0 still means no scope.
    if (def->scoped > 0 && def->scoped < 2)
    {
        def->scoped = 2;
    }
    return 1;
}
