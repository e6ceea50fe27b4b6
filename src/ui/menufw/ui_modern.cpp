// The modern layer: the switch files that turn it on, the backdrop chosen once per game
// start (by season, weather or clock, never the previous one), the backdrop preferences
// recovered from the player's configuration, the colour theme with its ten presets, the
// focus colours and the themed replacements of the classic widget pictures.
//
// The layer is on only when "vkr2_ui/runtime.cfg" holds exactly "VKR2_MODERN_UI 1\n";
// the client module reads the same switch but chooses no backdrop.
#include <cmath>
#include <cstring>

#include "k_ext.h"
#include "ui_shared.h"
#include "ui_traps.h"

#define MODERN_SWITCH_FILE     "vkr2_ui/runtime.cfg"
// The comparison covers all 17 bytes, the newline included, so a file saved without the final
// newline or with a carriage return leaves the layer off.
#define MODERN_SWITCH_TEXT     "VKR2_MODERN_UI 1\n"
#define MODERN_CATALOG_FILE    "vkr2_ui/backgrounds/runtime.cfg"
#define MODERN_CATALOG_TEXT    "VKR2_BACKGROUNDS 1\n"
// The built-in set registers 25 widgets, 26 icons and 11 classic names, 62 in all. Registrations
// beyond this limit are silently dropped.
#define MODERN_MAX_IMAGES      80
#define MODERN_NAME_LIMIT      63
#define PREFERENCE_FILE_LIMIT  131072
#define PREFERENCE_VALUE_LIMIT 63
#define CVAR_ARCHIVE_FLAG      1

// Ages and offsets are in seconds (three hours, fourteen hours), while the sunrise and sunset
// defaults are minutes after midnight: 420 is 07:00 and 1140 is 19:00.
#define WEATHER_MAX_AGE  10800
#define UTC_OFFSET_LIMIT 50400
#define DEFAULT_SUNRISE  420
#define DEFAULT_SUNSET   1140
#define SECONDS_PER_DAY  86400

// Shared live colours: VKR_ModernThemeRefresh rewrites their first three components in place and
// leaves alpha at 1. The amber one holds the accent of the current preset, whatever its hue.
vec4_t vkrModernWhite = {0.93f, 0.96f, 0.98f, 1.0f};
vec4_t vkrModernMuted = {0.55f, 0.64f, 0.72f, 1.0f};
vec4_t vkrModernAmber = {0.96f, 0.73f, 0.27f, 1.0f};

// Kept apart from the live colours so that VKR_ModernUIReset can restore them; white and muted
// also serve as the text colours on dark themes.
static const float initialWhite[3] = {0.93f, 0.96f, 0.98f};
static const float initialMuted[3] = {0.55f, 0.64f, 0.72f};
static const float initialAmber[3] = {0.96f, 0.73f, 0.27f};

typedef struct
{
    // Handle of the picture the menus ask for; Theme_FindImage uses it as the lookup key.
    qhandle_t classic;
    // The replacement is drawn as two layers, body and then accent, each with its own ink. If
    // either handle is below 1, the classic picture is drawn instead.
    qhandle_t body;
    qhandle_t accent;
    int kind; // 0 panel, 1 track, 2 knob
} vkr_themeImage_t;

typedef struct
{
    vmCvar_t preset;
    vmCvar_t opacityPreset;
    vmCvar_t opacity;
    vmCvar_t accent[3];
    vmCvar_t background[3];
    // Set once the theme cvars are registered; until then the tick comparison in
    // VKR_ModernThemeRefresh is skipped, so the first call does the full work.
    int initialized;
    int tick;
    int imageCount;
    int imagesInitialized;
    // Result of the last refresh, as is base below. Both are zero until the first refresh and
    // again after a reset.
    float alpha;
    float base[3];
} vkr_theme_t;

// Separates "not read yet" from "read and off", so a missing switch file is looked up once rather
// than on every call.
static bool modernChecked;
static int modernEnabled;
static int modernBackgroundCatalog; // 0 unknown, -1 none, 1 present
static bool modernBackgroundReady;
static vkr_theme_t modernTheme;
static vkr_themeImage_t modernThemeImages[MODERN_MAX_IMAGES];

// accent and base colour of each preset (row 4 is the custom preset; never read)
static const float themePresets[10][6] = {
    {0.96f, 0.73f, 0.27f, 0.035f, 0.055f, 0.075f}, {0.27f, 0.76f, 0.94f, 0.025f, 0.055f, 0.075f},
    {0.98f, 0.38f, 0.36f, 0.065f, 0.03f, 0.045f},  {0.32f, 0.85f, 0.66f, 0.025f, 0.06f, 0.05f},
    {0.96f, 0.73f, 0.27f, 0.035f, 0.055f, 0.075f}, {0.72f, 0.76f, 0.8f, 0.012f, 0.015f, 0.02f},
    {0.1f, 0.12f, 0.14f, 0.65f, 0.68f, 0.71f},     {0.46f, 0.64f, 0.82f, 0.055f, 0.075f, 0.1f},
    {0.87f, 0.53f, 0.33f, 0.065f, 0.043f, 0.035f}, {0.71f, 0.58f, 0.95f, 0.048f, 0.037f, 0.075f},
};
static const float opacityPresets[3] = {1.0f, 0.85f, 0.6f};

// ---- switch files

kboolean VKR_ModernMarkerValid(const char* data, int length)
{
    // The terminating zero is not part of the file, hence the minus one. The length is tested
    // before memcmp, so shorter data is not read past its end.
    const int wanted = (int)sizeof(MODERN_SWITCH_TEXT) - 1;
    return data && length == wanted && !memcmp(data, MODERN_SWITCH_TEXT, (size_t)wanted) ? ktrue
                                                                                         : kfalse;
}

// true when the file holds exactly `text`; files longer than `maxLength` are not read
static bool Modern_FileHolds(const char* path, const char* text, int maxLength)
{
    fileHandle_t f;
    int len = trap_FS_FOpenFile(path, &f, FS_READ);
    if (!f)
    {
        return false;
    }
    bool match = false;
    // Empty and overlong files skip the read but still reach the close below. Callers must keep
    // maxLength within the 32-byte buffer; both pass 31.
    if (len >= 1 && len <= maxLength)
    {
        char buf[32];
        trap_FS_Read(buf, len, f);
        match = len == (int)strlen(text) && !memcmp(buf, text, (size_t)len);
    }
    trap_FS_FCloseFile(f);
    return match;
}

kboolean VKR_ModernBackgroundCatalogAvailable(void)
{
    if (modernBackgroundCatalog == 0)
    {
        // A failed lookup is stored as -1, not 0, so the file is opened at most once until
        // VKR_ModernUIReset.
        modernBackgroundCatalog =
            Modern_FileHolds(MODERN_CATALOG_FILE, MODERN_CATALOG_TEXT, 31) ? 1 : -1;
    }
    return modernBackgroundCatalog > 0 ? ktrue : kfalse;
}

// ---- backdrop choice

int VKR_ModernBackgroundPhase(int minute, int sunrise, int sunset, kboolean snow)
{
    // Snow overrides the time of day, so the minute and sun times are not looked at.
    if (snow)
    {
        return VKR_BACKGROUND_PHASE_WINTER;
    }
    // An impossible minute becomes noon, which falls in the day phase with the default sun times.
    if (minute < 0 || minute > 1439)
    {
        minute = 720;
    }
    // These limits keep the windows below from crossing midnight (earliest start 60 - 45 = 15,
    // latest end 1380 + 45 = 1425) and leave a gap for the day phase. If one time fails, both are
    // replaced, so they stay a matching pair. The wider type keeps a huge sunrise from
    // overflowing.
    if (!(sunset <= 1380 && (long long)sunrise + 120 < sunset && sunrise >= 60)) // any setting
    {
        sunrise = DEFAULT_SUNRISE;
        sunset = DEFAULT_SUNSET;
    }
    // Starts are inclusive and ends exclusive. With sunrise 420 and sunset 1140, morning is 375 to
    // 479, day 480 to 1079, twilight 1080 to 1184, and the remaining minutes are night.
    if (minute >= sunrise - 45 && minute < sunrise + 60)
    {
        return VKR_BACKGROUND_PHASE_MORNING;
    }
    if (minute >= sunset - 60 && minute < sunset + 45)
    {
        return VKR_BACKGROUND_PHASE_TWILIGHT;
    }
    if (minute >= sunrise + 60 && minute < sunset - 60)
    {
        return VKR_BACKGROUND_PHASE_DAY;
    }
    return VKR_BACKGROUND_PHASE_NIGHT;
}

int VKR_ModernBackgroundPick(int phase, unsigned int seed, int previous)
{
    // first backdrop number and count of each phase's run
    static const int runs[5][2] = {{4, 2}, {11, 3}, {14, 3}, {6, 5}, {1, 3}};
    // An unknown phase must be replaced before it indexes the table of runs.
    if (phase < 0 || phase > 4)
    {
        phase = VKR_BACKGROUND_PHASE_DAY;
    }
    // Sized for the longest run, the five backdrops 6 to 10.
    int candidates[5];
    int count = 0;
    for (int i = 0; i < runs[phase][1]; i++)
    {
        int number = runs[phase][0] + i;
        // Each run has at least two numbers and at most one is dropped here, so count cannot be
        // zero in the modulo below.
        if (number != previous)
        {
            candidates[count++] = number;
        }
    }
    // For row 1 with previous 12, the candidates are 11 and 13; seed 7 gives 7 % 2 = 1 and so
    // picks 13.
    return candidates[seed % (unsigned)count];
}

static bool Winter_Blank(char c)
{
    return c == ' ' || c == '\t';
}

// "1, 2 ,12": true and the set of months when every element is a month number
static bool Winter_ParseMonths(const char* months, bool inList[13])
{
    const char* p = months;
    for (;;)
    {
        while (Winter_Blank(*p))
        {
            p++;
        }
        // Every pass must find a number, so an empty list, "1,,2" and a trailing comma as in "1,"
        // are all rejected here.
        int digits = 0, value = 0;
        while (*p >= '0' && *p <= '9')
        {
            value = value * 10 + (*p - '0');
            p++;
            // The digit limit stops the loop before value can overflow. Leading zeros pass, so
            // "012" is month 12.
            if (++digits > 3)
            {
                return false;
            }
        }
        if (digits == 0 || value < 1 || value > 12)
        {
            return false;
        }
        // Months are marked as they are read, so after a false return the set may be partly filled
        // and must be ignored.
        inList[value] = true;
        while (Winter_Blank(*p))
        {
            p++;
        }
        if (*p == '\0')
        {
            return true;
        }
        if (*p != ',')
        {
            return false;
        }
        p++;
    }
}

kboolean VKR_ModernBackgroundWinter(int month, const char* country, const char* months)
{
    static const char* const northern[] = {"DE", "AT", "CH", "FR", "BE", "NL", "LU", "GB", "IE",
                                           "DK", "NO", "SE", "FI", "IS", "EE", "LV", "LT", "PL",
                                           "CZ", "SK", "HU", "RO", "BG", "UA", "BY", "RU", "CA",
                                           "US", "JP", "KR", "CN", "MN", "KZ"};
    static const char* const southern[] = {"AR", "CL", "NZ", "AU", "ZA"};
    if (month < 1 || month > 12)
    {
        return kfalse;
    }
    // An explicit month list takes priority over the country. Null, empty and "auto" fall through
    // to the country rule.
    if (months && months[0] != '\0' && K_stricmp(months, "auto"))
    {
        if (!K_stricmp(months, "none"))
        {
            return kfalse;
        }
        bool inList[13] = {};
        // A malformed list means no winter at all; it does not fall back to the country. "1, 2
        // ,12" with month 2 gives true.
        return Winter_ParseMonths(months, inList) && inList[month] ? ktrue : kfalse;
    }
    if (!country || strlen(country) != 2)
    {
        return kfalse;
    }
    // Upper-casing works in place, so it is done on a copy. This lets "nz" match "NZ", which has
    // winter in months 6 to 8.
    char code[3] = {country[0], country[1], '\0'};
    K_strupr(code);
    for (const char* c : northern)
    {
        if (!strcmp(code, c))
        {
            return month == 12 || month == 1 || month == 2 ? ktrue : kfalse;
        }
    }
    for (const char* c : southern)
    {
        if (!strcmp(code, c))
        {
            return month >= 6 && month <= 8 ? ktrue : kfalse;
        }
    }
    return kfalse;
}

#if !defined(BUILD_CLIENT)

static int Modern_CvarInt(const char* name)
{
    char buf[64];
    trap_Cvar_VariableStringBuffer(name, buf, sizeof(buf));
    return K_atoi(buf);
}

static const char* const phaseNames[5] = {"morning", "day", "twilight", "night", "winter"};

static void Modern_ChooseBackdrop(void)
{
    // Registered without a vmCvar_t, because the values are read by name below. The last number is
    // archived so that the next start can avoid it; the session number is not, so it ends with the
    // game run.
    trap_Cvar_Register(nullptr, "ui_backgroundLast", "0", CVAR_ARCHIVE_FLAG);
    trap_Cvar_Register(nullptr, "ui_backgroundSession", "0", 0);
    trap_Cvar_Register(nullptr, "ui_backgroundMode", "0", CVAR_ARCHIVE_FLAG);
    trap_Cvar_Register(nullptr, "ui_backgroundCountry", "DE", CVAR_ARCHIVE_FLAG);
    trap_Cvar_Register(nullptr, "ui_backgroundWinterMonths", "auto", CVAR_ARCHIVE_FLAG);

    int number = Modern_CvarInt("ui_backgroundSession");
    // A number already chosen in this run is used again, so reloading the menus does not change
    // the backdrop. Valid backdrops are 1 to 16, the numbers covered by the runs in
    // VKR_ModernBackgroundPick.
    if (number < 1 || number > 16)
    {
        ktime_t now;
        memset(&now, 0, sizeof(now));
        int clock = trap_RealTime(&now);
        int minute = now.tm_hour * 60 + now.tm_min;

        int stamp = Modern_CvarInt("ui_backgroundWeatherStamp");
        int offset = Modern_CvarInt("ui_backgroundUtcOffset");
        int sunrise = Modern_CvarInt("ui_backgroundSunrise");
        int sunset = Modern_CvarInt("ui_backgroundSunset");
        char location[96];
        trap_Cvar_VariableStringBuffer("ui_backgroundLocation", location, sizeof(location));

        // Weather data counts only if its stamp is set, not in the future and at most three hours
        // old, the offset is plausible and a location is named. Otherwise its sun times and snow
        // flag are ignored too.
        bool weather = stamp >= 1 && stamp <= clock &&
                       (long long)clock - stamp <= WEATHER_MAX_AGE && offset >= -UTC_OFFSET_LIMIT &&
                       offset <= UTC_OFFSET_LIMIT && location[0] != '\0';
        if (weather)
        {
            // One day is added before the second modulo because the offset may be negative. At
            // 3600 seconds into the UTC day with offset -7200, the sum is 82800, which is minute
            // 1380 or 23:00 local time.
            long long local =
                ((long long)clock % SECONDS_PER_DAY + offset + SECONDS_PER_DAY) % SECONDS_PER_DAY;
            minute = (int)(local / 60);
        }
        else
        {
            // Without usable weather, the minute comes from the machine's local time, so stale sun
            // times must not be mixed with it.
            sunrise = DEFAULT_SUNRISE;
            sunset = DEFAULT_SUNSET;
        }

        int mode = Modern_CvarInt("ui_backgroundMode");
        bool winter = false;
        // Mode 0 decides winter by month and country, mode 1 by reported snow. Other modes, and
        // mode 1 without fresh weather, never choose winter. Fresh weather still supplies the
        // local time and sun times in every mode.
        if (mode == 0)
        {
            char country[64], months[64];
            trap_Cvar_VariableStringBuffer("ui_backgroundCountry", country, sizeof(country));
            trap_Cvar_VariableStringBuffer("ui_backgroundWinterMonths", months, sizeof(months));
            // tm_mon counts from 0, while the winter rule expects 1 to 12.
            winter = VKR_ModernBackgroundWinter(now.tm_mon + 1, country, months) != kfalse;
        }
        else if (mode == 1 && weather)
        {
            winter = Modern_CvarInt("ui_backgroundSnow") == 1;
        }

        int phase = VKR_ModernBackgroundPhase(minute, sunrise, sunset, winter ? ktrue : kfalse);
        unsigned int seed = (unsigned int)clock ^ (unsigned int)trap_Milliseconds();
        // Passing the archived last number is what prevents the same backdrop on two starts in a
        // row.
        number = VKR_ModernBackgroundPick(phase, seed, Modern_CvarInt("ui_backgroundLast"));

        trap_Cvar_Set("ui_backgroundSession", va("%d", number));
        trap_Cvar_Set("ui_backgroundLast", va("%d", number));
        const char* source =
            mode == 0 ? "season" : (mode == 1 && weather ? "weather" : "local-clock");
        // Records phase and deciding rule together, for example "winter/season" or
        // "night/local-clock".
        trap_Cvar_Set("ui_backgroundStatus", va("%s/%s", phaseNames[phase], source));
    }
    // Two digits with a leading zero: number 7 becomes "vkr2_ui/backgrounds/b07". This part also
    // runs for a reused session number, so the remap is set up again after each reset.
    const char* picture = va("vkr2_ui/backgrounds/b%02d", number);
    trap_R_RegisterShaderNoMip(picture);
    // Menus can keep drawing the fixed name "vkr2_ui/background"; the remap makes it show the
    // chosen picture.
    trap_R_RemapShader("vkr2_ui/background", picture, "0");
}

#endif

kboolean VKR_ModernUIEnabled(void)
{
    if (!modernChecked)
    {
        modernChecked = true;
        modernEnabled = Modern_FileHolds(MODERN_SWITCH_FILE, MODERN_SWITCH_TEXT, 31) ? 1 : 0;
    }
#if !defined(BUILD_CLIENT)
    // The first call with the layer on also chooses the backdrop. The flag is set before the
    // catalogue test, so a missing catalogue is not tried again until a reset.
    if (modernEnabled && !modernBackgroundReady)
    {
        modernBackgroundReady = true;
        if (VKR_ModernBackgroundCatalogAvailable())
        {
            Modern_ChooseBackdrop();
        }
    }
#endif
    return modernEnabled ? ktrue : kfalse;
}

// ---- backdrop preferences from the player's configuration

#if !defined(BUILD_CLIENT)

typedef struct
{
    const char* name;
    const char* defaultValue;
} preferenceCvar_t;

// Names and defaults must match the registrations in Modern_ChooseBackdrop, which uses the same
// four cvars.
static const preferenceCvar_t preferenceCvars[4] = {
    {"ui_backgroundMode", "0"},
    {"ui_backgroundCountry", "DE"},
    {"ui_backgroundWinterMonths", "auto"},
    {"ui_backgroundLast", "0"},
};

// The extra byte holds the terminator that Preference_ReadFile adds after a file of the full size.
static char preferenceFile[PREFERENCE_FILE_LIMIT + 1];

static bool Preference_Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

static bool Preference_SpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

typedef enum
{
    LINE_SKIP,  // not a line for this name
    LINE_VALUE, // a value for this name
    LINE_STOP,  // malformed: the whole recovery stops
} preferenceLine_t;

static bool Preference_RestIsComment(const char* p, const char* end)
{
    // Used on what follows a value: only blanks or a // comment may remain. A single slash or any
    // other text makes the line malformed.
    while (p < end && Preference_Blank(*p))
    {
        p++;
    }
    return p == end || (end - p >= 2 && p[0] == '/' && p[1] == '/');
}

static preferenceLine_t Preference_ParseLine(const char* p, const char* end, const char* name,
                                             char* value)
{
    while (p < end && Preference_Blank(*p))
    {
        p++;
    }
    // Needing four characters makes the unchecked read after "set" below stay within the line.
    if (end - p < 4 || strncmp(p, "set", 3))
    {
        return LINE_SKIP;
    }
    p += 3;
    // Accepts both "set" and "seta". Another letter here, as in "sets", fails the blank test that
    // follows and the line is skipped.
    if (*p == 'a')
    {
        p++;
    }
    if (p >= end || !Preference_SpaceOrTab(*p))
    {
        return LINE_SKIP;
    }
    while (p < end && Preference_SpaceOrTab(*p))
    {
        p++;
    }
    const char* nameStart = p;
    while (p < end && !Preference_Blank(*p))
    {
        p++;
    }
    size_t nameLength = strlen(name);
    // The lengths are compared first, so a longer name that merely begins with the wanted one is
    // not taken. The comparison ignores case and is bounded because the name in the text has no
    // terminator.
    if ((size_t)(p - nameStart) != nameLength || K_stricmpn(nameStart, name, (int)nameLength))
    {
        return LINE_SKIP;
    }
    while (p < end && Preference_SpaceOrTab(*p))
    {
        p++;
    }
    // A matching name with no value is malformed, not skipped. The carriage return test covers
    // files with CRLF line ends.
    if (p == end || *p == '\r' || (end - p >= 2 && p[0] == '/' && p[1] == '/'))
    {
        return LINE_STOP;
    }
    bool quoted = *p == '"';
    if (quoted)
    {
        p++;
    }
    int length = 0;
    for (;; p++)
    {
        if (p == end)
        {
            if (quoted)
            {
                return LINE_STOP; // the quote is not closed on this line
            }
            break;
        }
        char c = *p;
        if (quoted && c == '"')
        {
            p++;
            break;
        }
        if (!quoted && Preference_Blank(c))
        {
            break;
        }
        // Control characters, backslashes and an unquoted semicolon stop the recovery, so "set
        // ui_backgroundMode 1;quit" yields no value. The cast keeps bytes above 127 from counting
        // as negative and thus as control characters.
        if ((unsigned char)c < ' ' || c == '\\' || (!quoted && c == ';'))
        {
            return LINE_STOP;
        }
        // Tested before the character is stored, so at most 63 characters are written and the
        // caller's 64-byte buffer has room for the terminator.
        if (++length > PREFERENCE_VALUE_LIMIT)
        {
            return LINE_STOP;
        }
        value[length - 1] = c;
    }
    value[length] = '\0';
    // Text stuck to a closing quote, as in "AT"x, is malformed as well.
    return Preference_RestIsComment(p, end) ? LINE_VALUE : LINE_STOP;
}

// the last value given for the name; false when a malformed line stops the recovery
static bool Preference_Scan(const char* text, int size, const char* name, char* value, bool* found)
{
    *found = false;
    const char* p = text;
    const char* textEnd = text + size;
    while (p < textEnd)
    {
        // The last line may lack a newline; it then ends at the end of the text.
        const char* lineEnd = (const char*)memchr(p, '\n', (size_t)(textEnd - p));
        if (!lineEnd)
        {
            lineEnd = textEnd;
        }
        // The parser may write part of a value before it rejects a line, so it gets its own buffer
        // and the result changes only on a complete value.
        char lineValue[PREFERENCE_VALUE_LIMIT + 1];
        preferenceLine_t kind = Preference_ParseLine(p, lineEnd, name, lineValue);
        if (kind == LINE_STOP)
        {
            return false;
        }
        if (kind == LINE_VALUE)
        {
            strcpy(value, lineValue);
            *found = true;
        }
        // After a last line without a newline, p lands one past textEnd. The spare byte of the
        // file buffer keeps that pointer valid, and the loop ends.
        p = lineEnd + 1;
    }
    return true;
}

static bool Preference_ProfileUsable(const char* profile)
{
    // The profile name becomes one folder in a path, so separators, colons, quotes, control
    // characters and the two dot names are refused. An empty name passes and selects the
    // configuration outside the profiles folder.
    if (strlen(profile) >= 64 || !strcmp(profile, ".") || !strcmp(profile, ".."))
    {
        return false;
    }
    for (const char* p = profile; *p; p++)
    {
        if ((unsigned char)*p < ' ' || strchr("/\\:\"", *p))
        {
            return false;
        }
    }
    return true;
}

// the whole configuration file; its length, or -1
static int Preference_ReadFile(const char* path)
{
    fileHandle_t f;
    int len = trap_FS_FOpenFile(path, &f, FS_READ);
    if (!f)
    {
        return -1;
    }
    // An oversized file is refused rather than cut, since a cut could end in the middle of a
    // setting.
    if (len < 1 || len > PREFERENCE_FILE_LIMIT)
    {
        trap_FS_FCloseFile(f);
        return -1;
    }
    trap_FS_Read(preferenceFile, len, f);
    trap_FS_FCloseFile(f);
    preferenceFile[len] = '\0';
    // A zero byte inside the contents means it is not plain text, so the whole file is refused.
    if (memchr(preferenceFile, '\0', (size_t)len))
    {
        return -1;
    }
    return len;
}

// Must run before the first VKR_ModernUIEnabled call that chooses a backdrop. That call registers
// the same cvars with their defaults, after which none looks empty here and nothing is recovered.
void VKR_ModernBackgroundPreferencesInit(void)
{
    if (!VKR_ModernBackgroundCatalogAvailable())
    {
        return;
    }
    bool wasEmpty[4];
    bool anyEmpty = false;
    for (int i = 0; i < 4; i++)
    {
        char text[64];
        trap_Cvar_VariableStringBuffer(preferenceCvars[i].name, text, sizeof(text));
        // Emptiness is noted before registering, because registration fills in the default and
        // hides whether the player had a value.
        wasEmpty[i] = text[0] == '\0';
        anyEmpty = anyEmpty || wasEmpty[i];
        trap_Cvar_Register(nullptr, preferenceCvars[i].name, preferenceCvars[i].defaultValue,
                           CVAR_ARCHIVE_FLAG);
    }
    if (!anyEmpty)
    {
        return;
    }
    char profile[128];
    trap_Cvar_VariableStringBuffer("cl_profile", profile, sizeof(profile));
    if (!Preference_ProfileUsable(profile))
    {
        return;
    }
    const char* path = profile[0] ? va("profiles/%s/ndconfig.cfg", profile) : "ndconfig.cfg";
    int size = Preference_ReadFile(path);
    if (size < 0)
    {
        return;
    }
    char values[4][PREFERENCE_VALUE_LIMIT + 1];
    bool kept[4];
    // All four names are scanned before any cvar is set, so a malformed line for one of them
    // leaves all four unchanged instead of half recovered.
    for (int i = 0; i < 4; i++)
    {
        if (!Preference_Scan(preferenceFile, size, preferenceCvars[i].name, values[i], &kept[i]))
        {
            return;
        }
    }
    for (int i = 0; i < 4; i++)
    {
        // A value that was already present wins over the one in the file.
        if (wasEmpty[i] && kept[i])
        {
            trap_Cvar_Set(preferenceCvars[i].name, values[i]);
        }
    }
}

#endif

// ---- theme

static float Theme_Clamp(float v, float lo, float hi, float fallback)
{
    // NaN would pass both comparisons below and be returned unchanged, so non-finite values are
    // replaced first.
    if (!std::isfinite(v))
    {
        return fallback;
    }
    return v < lo ? lo : (v > hi ? hi : v);
}

static int Theme_PresetIndex(const vmCvar_t* cvar, int highest)
{
    float v = cvar->value;
    if (!std::isfinite(v))
    {
        return 0;
    }
    // Clamped before the conversion, since casting an out-of-range float to int is undefined. With
    // highest 9, a value of 3.9 gives 3, -2 gives 0 and 42 gives 9.
    int i = (int)Theme_Clamp(v, 0.0f, (float)highest, 0.0f);
    return i;
}

static void Theme_Register(void)
{
    static const char* const accentNames[3] = {"ui_themeAccentR", "ui_themeAccentG",
                                               "ui_themeAccentB"};
    // The accent and background defaults equal preset 0, so an untouched custom preset looks like
    // the standard theme.
    static const char* const accentDefaults[3] = {".96", ".73", ".27"};
    static const char* const baseNames[3] = {"ui_themeBackgroundR", "ui_themeBackgroundG",
                                             "ui_themeBackgroundB"};
    static const char* const baseDefaults[3] = {".035", ".055", ".075"};
    trap_Cvar_Register(&modernTheme.preset, "ui_themePreset", "0", CVAR_ARCHIVE_FLAG);
    trap_Cvar_Register(&modernTheme.opacityPreset, "ui_themeOpacityPreset", "0", CVAR_ARCHIVE_FLAG);
    trap_Cvar_Register(&modernTheme.opacity, "ui_themeOpacity", ".85", CVAR_ARCHIVE_FLAG);
    for (int i = 0; i < 3; i++)
    {
        trap_Cvar_Register(&modernTheme.accent[i], accentNames[i], accentDefaults[i],
                           CVAR_ARCHIVE_FLAG);
        trap_Cvar_Register(&modernTheme.background[i], baseNames[i], baseDefaults[i],
                           CVAR_ARCHIVE_FLAG);
    }
}

static void Theme_Update(void)
{
    trap_Cvar_Update(&modernTheme.preset);
    trap_Cvar_Update(&modernTheme.opacityPreset);
    trap_Cvar_Update(&modernTheme.opacity);
    for (int i = 0; i < 3; i++)
    {
        trap_Cvar_Update(&modernTheme.accent[i]);
        trap_Cvar_Update(&modernTheme.background[i]);
    }
}

void VKR_ModernThemeRefresh(void)
{
    if (!VKR_ModernUIEnabled())
    {
        return;
    }
    // Time is cut into 16 ms steps and the work is done once per step, so this can be called for
    // every colour and picture drawn.
    int tick = trap_Milliseconds() / 16;
    if (!modernTheme.initialized)
    {
        Theme_Register();
        modernTheme.initialized = 1;
    }
    else if (tick == modernTheme.tick)
    {
        return;
    }
    modernTheme.tick = tick;
    Theme_Update();

    int preset = Theme_PresetIndex(&modernTheme.preset, 9);
    int opacityPreset = Theme_PresetIndex(&modernTheme.opacityPreset, 3);
    float accent[3], base[3];
    for (int i = 0; i < 3; i++)
    {
        // Preset 4 reads the player's own colours; a component that is not finite takes its value
        // from preset 0.
        if (preset == 4)
        {
            accent[i] = Theme_Clamp(modernTheme.accent[i].value, 0.0f, 1.0f, themePresets[0][i]);
            base[i] =
                Theme_Clamp(modernTheme.background[i].value, 0.0f, 1.0f, themePresets[0][3 + i]);
        }
        else
        {
            accent[i] = themePresets[preset][i];
            base[i] = themePresets[preset][3 + i];
        }
    }
    // Opacity choices 0 to 2 come from the table. Choice 3 uses the player's value, held to at
    // least 0.25 so that panels cannot vanish.
    modernTheme.alpha = opacityPreset == 3
                            ? Theme_Clamp(modernTheme.opacity.value, 0.25f, 1.0f, 0.85f)
                            : opacityPresets[opacityPreset];

    const float* white = initialWhite;
    const float* muted = initialMuted;
    static const float darkWhite[3] = {0.07f, 0.07f, 0.07f};
    static const float darkMuted[3] = {0.19f, 0.19f, 0.19f};
    // Picks dark text for a bright base. Preset 6 gives about 0.68 and switches to dark; preset 0
    // gives about 0.05 and keeps the light text. The other fixed presets also stay below the
    // limit.
    if (0.2126 * base[0] + 0.7152 * base[1] + 0.0722 * base[2] > 0.45)
    {
        white = darkWhite;
        muted = darkMuted;
    }
    for (int i = 0; i < 3; i++)
    {
        vkrModernAmber[i] = accent[i];
        modernTheme.base[i] = base[i];
        vkrModernWhite[i] = white[i];
        vkrModernMuted[i] = muted[i];
    }
}

float VKR_ModernThemeAlpha(void)
{
    // Gives the value of the last refresh, so call VKR_ModernThemeRefresh first; before that it is
    // 0.
    return modernTheme.alpha;
}

const float* VKR_ModernThemeBase(void)
{
    // Points at live storage, so the contents change with the next refresh that alters the theme.
    return modernTheme.base;
}

// whether colours and pictures are themed here and now
static bool Theme_Active(void)
{
    // Theming pauses while VKR_MenuViewportBackground reports true. The client build also needs an
    // active menu viewport.
    if (!VKR_ModernUIEnabled() || VKR_MenuViewportBackground())
    {
        return false;
    }
#if defined(BUILD_CLIENT)
    return VKR_ClientMenuViewportActive() != 0;
#else
    return true;
#endif
}

static bool Theme_IsAmberTone(const float* c)
{
    // Recognises yellow to orange tones by strong red, medium green and weak blue: {0.96, 0.73,
    // 0.27} passes, since 0.96 > 1.4 * 0.27 = 0.378.
    return c[0] > 0.55f && c[1] > 0.35f && c[2] < 0.55f && c[0] > 1.4f * c[2];
}

static bool Theme_PresetIsPlain(void)
{
    // Preset 0 is the look the menus are already drawn in, so colours and pictures need no
    // replacement. It reads the stored cvar copy, so a refresh must come first.
    return !std::isfinite(modernTheme.preset.value) ||
           Theme_PresetIndex(&modernTheme.preset, 9) == 0;
}

void VKR_ModernThemeColor(const float* source, vec4_t out, int surface)
{
    if (!source)
    {
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        return;
    }
    // Copying everything first means alpha is carried over and any colour no rule below matches
    // stays as given.
    memcpy(out, source, sizeof(vec4_t));
    if (!Theme_Active())
    {
        return;
    }
    VKR_ModernThemeRefresh();
    bool isSurface = surface == 1 || surface == 2;
    if (!Theme_PresetIsPlain())
    {
        float brightest = fmaxf(fmaxf(source[0], source[1]), source[2]);
        float darkest = fminf(fminf(source[0], source[1]), source[2]);
        // Comparing the pointer catches callers that pass the shared accent itself, even when the
        // preset's accent is blue or green and fails the tone test. This applies to text and
        // surfaces alike.
        if (source == vkrModernAmber || Theme_IsAmberTone(source))
        {
            memcpy(out, vkrModernAmber, 3 * sizeof(float));
        }
        else if (isSurface && brightest <= 0.4f)
        {
            // Dark surfaces take the theme's hue but keep their relative brightness. With
            // brightest 0.2, k is 1.25, so a base component of 0.025 becomes 0.03125, and surface
            // 2 lifts it by 0.09 to 0.12125.
            double k = 3.0 * brightest + 0.65;
            double add = surface == 2 ? 0.09 : 0.0;
            for (int i = 0; i < 3; i++)
            {
                double v = modernTheme.base[i] * k + add;
                out[i] = std::isfinite(v) ? (float)(v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v)) : 0.0f;
            }
        }
        else if (surface == 0)
        {
            // Only near-grey text is replaced: above 0.73 in its darkest component it becomes the
            // theme's white, otherwise muted. Coloured text, such as a red warning, keeps its own
            // colour.
            if (darkest > 0.45f && brightest - darkest < 0.2f)
            {
                memcpy(out, darkest > 0.73f ? vkrModernWhite : vkrModernMuted, 3 * sizeof(float));
            }
            return;
        }
    }
    if (isSurface)
    {
        // Applies with preset 0 as well, so opacity works independently of the colour choice. Text
        // is not faded.
        out[3] *= modernTheme.alpha;
    }
}

static double Theme_Linear(double c)
{
    // The standard sRGB to linear conversion, needed because luminance weights apply to linear
    // light.
    return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}

kboolean VKR_ModernThemeFocusColors(vec4_t wash, vec4_t edge, vec4_t rim, vec4_t accent)
{
    // On false the four outputs are left unwritten, so callers must use their own colours.
    if (!Theme_Active())
    {
        return kfalse;
    }
    VKR_ModernThemeRefresh();
    double luminance = 0.2126 * Theme_Linear(modernTheme.base[0]) +
                       0.7152 * Theme_Linear(modernTheme.base[1]) +
                       0.0722 * Theme_Linear(modernTheme.base[2]);
    // Black ink on a bright base, white on a dark one; the rim takes the opposite so that the edge
    // stands out on either side. Preset 6 gives black ink, the other fixed presets white.
    float ink = luminance > 0.179 ? 0.0f : 1.0f;
    for (int i = 0; i < 3; i++)
    {
        wash[i] = ink;
        edge[i] = ink;
        rim[i] = 1.0f - ink;
        accent[i] = vkrModernAmber[i];
    }
    wash[3] = 0.14f;
    edge[3] = 1.0f;
    rim[3] = 1.0f;
    accent[3] = 1.0f;
    return ktrue;
}

// ---- themed pictures

static int Theme_ImageKind(const char* target)
{
    // Tracks are tested first, because the "slider_" and "scroll_" prefixes below would also match
    // them. Icon targets start with "icons/", so "icons/check" stays kind 0.
    if (!strcmp(target, "slider_track") || !strcmp(target, "scroll_track"))
    {
        return 1;
    }
    static const char* const knobs[] = {"slider_", "scroll_", "check_", "radio_"};
    for (const char* prefix : knobs)
    {
        if (!strncmp(target, prefix, strlen(prefix)))
        {
            return 2;
        }
    }
    return 0;
}

void VKR_ThemeRegisterImage(const char* name, const char* target)
{
    if (modernTheme.imageCount >= MODERN_MAX_IMAGES || !name || !target ||
        strlen(name) > MODERN_NAME_LIMIT || strlen(target) > MODERN_NAME_LIMIT)
    {
        return;
    }
    // Larger than the name limit, so an overlong path can be measured and refused instead of being
    // cut to a wrong name.
    char body[MAX_QPATH * 2], accent[MAX_QPATH * 2];
    Com_sprintf(body, sizeof(body), "vkr2_ui/theme/%s_body", target);
    Com_sprintf(accent, sizeof(accent), "vkr2_ui/theme/%s_accent", target);
    if (strlen(body) > MODERN_NAME_LIMIT || strlen(accent) > MODERN_NAME_LIMIT)
    {
        return;
    }
    qhandle_t classic = DC->registerShaderNoMip(name);
    // Without a classic handle there is no key to find the entry by, so no slot is used. Missing
    // body or accent pictures still take one.
    if (classic < 1)
    {
        return;
    }
    vkr_themeImage_t* image = &modernThemeImages[modernTheme.imageCount++];
    image->classic = classic;
    image->body = DC->registerShaderNoMip(body);
    image->accent = DC->registerShaderNoMip(accent);
    image->kind = Theme_ImageKind(target);
}

static void Theme_RegisterPictureSet(void)
{
    static const char* const widgets[] = {"panel",
                                          "panel_header",
                                          "card",
                                          "button",
                                          "button_hover",
                                          "button_pressed",
                                          "button_disabled",
                                          "tab",
                                          "tab_hover",
                                          "tab_active",
                                          "selector",
                                          "selector_focus",
                                          "slider_track",
                                          "slider_thumb",
                                          "slider_thumb_hover",
                                          "scroll_track",
                                          "scroll_thumb",
                                          "scroll_thumb_hover",
                                          "check_off",
                                          "check_on",
                                          "check_mixed",
                                          "radio_off",
                                          "radio_on",
                                          "separator",
                                          "focus"};
    static const char* const icons[] = {
        "play",       "multiplayer",  "host",         "replays",       "settings", "profile",
        "credits",    "exit",         "graphics",     "audio",         "controls", "network",
        "chevron_up", "chevron_down", "chevron_left", "chevron_right", "close",    "check",
        "search",     "refresh",      "folder",       "download",      "lock",     "warning",
        "info",       "server"};
    // Older asset names share targets with the newer widgets, so "check" and "vkr2_ui/check_on"
    // both get the check_on replacement.
    static const char* const classic[][2] = {
        {"scrollbar", "scroll_track"},
        {"scrollbar_arrow_dwn_a", "icons/chevron_down"},
        {"scrollbar_arrow_up_a", "icons/chevron_up"},
        {"scrollbar_arrow_left", "icons/chevron_left"},
        {"scrollbar_arrow_right", "icons/chevron_right"},
        {"scrollbar_thumb", "scroll_thumb"},
        {"slider2", "slider_track"},
        {"sliderbutt_1", "slider_thumb"},
        {"check", "check_on"},
        {"check_not", "check_mixed"},
        {"check_no", "check_off"},
    };
    for (const char* w : widgets)
    {
        VKR_ThemeRegisterImage(va("vkr2_ui/%s", w), w);
    }
    for (const char* icon : icons)
    {
        char target[MAX_QPATH];
        Com_sprintf(target, sizeof(target), "icons/%s", icon);
        VKR_ThemeRegisterImage(va("vkr2_ui/icons/%s", icon), target);
    }
    for (const auto& row : classic)
    {
        VKR_ThemeRegisterImage(va("ui/assets/%s.tga", row[0]), row[1]);
    }
    modernTheme.imagesInitialized = 1;
}

static const vkr_themeImage_t* Theme_FindImage(qhandle_t picture)
{
    for (int i = 0; i < modernTheme.imageCount; i++)
    {
        // The first match wins if two names were given the same handle.
        if (modernThemeImages[i].classic == picture)
        {
            return &modernThemeImages[i];
        }
    }
    return nullptr;
}

static bool Theme_Near(const float* a, const float* b)
{
    for (int i = 0; i < 3; i++)
    {
        if (fabsf(a[i] - b[i]) > 0.001f)
        {
            return false;
        }
    }
    return true;
}

static void Theme_DrawTinted(float x, float y, float w, float h, qhandle_t picture,
                             const float* ink, const float* tint, float alpha)
{
    // Ink and tint are multiplied, so a white tint shows the ink unchanged and {0.5, 0.5, 0.5}
    // halves it. The draw colour stays changed; the caller restores it.
    vec4_t c = {ink[0] * tint[0], ink[1] * tint[1], ink[2] * tint[2], alpha};
    DC->setColor(c);
    DC->drawHandlePic(x, y, w, h, picture);
}

void VKR_ModernThemePicture(float x, float y, float w, float h, qhandle_t picture,
                            const float* color)
{
    bool on = VKR_ModernUIEnabled() != kfalse;
#if defined(BUILD_CLIENT)
    if (on && !VKR_ClientMenuViewportActive())
    {
        DC->setColor(color);
        DC->drawHandlePic(x, y, w, h, picture);
        return;
    }
#endif
    // With the layer on, a missing picture only sets the colour and draws nothing.
    if (on && picture < 1)
    {
        DC->setColor(color);
        return;
    }
    if (on && VKR_MenuViewportBackground())
    {
        DC->setColor(color);
        DC->drawHandlePic(x, y, w, h, picture);
        return;
    }
    const vkr_themeImage_t* image = nullptr;
    if (on)
    {
        // Must come before the opacity and preset are read below. Pictures are registered on first
        // use, so nothing is loaded while the layer is off.
        VKR_ModernThemeRefresh();
        if (!modernTheme.imagesInitialized)
        {
            Theme_RegisterPictureSet();
        }
        image = Theme_FindImage(picture);
    }
    if (!image)
    {
        // A dark fill with no replacement is treated as a panel surface. With the layer off,
        // VKR_ModernThemeColor returns the colour unchanged, so the result is the classic one.
        if (color && color[0] <= 0.4f && color[1] <= 0.4f && color[2] <= 0.4f)
        {
            vec4_t fill;
            VKR_ModernThemeColor(color, fill, 1);
            DC->setColor(fill);
            DC->drawHandlePic(x, y, w, h, picture);
            // The caller's colour is set again after drawing, so later draws that rely on it are
            // not tinted by the theme.
            DC->setColor(color);
            return;
        }
        DC->setColor(color);
        DC->drawHandlePic(x, y, w, h, picture);
        return;
    }
    static const float opaqueWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float* given = color ? color : opaqueWhite;
    vec4_t working = {given[0], given[1], given[2], given[3] * modernTheme.alpha};
    // The classic picture is kept for preset 0 or when half of the replacement is missing; only
    // the theme's opacity is applied.
    if (Theme_PresetIsPlain() || image->body < 1 || image->accent < 1)
    {
        DC->setColor(working);
        DC->drawHandlePic(x, y, w, h, picture);
        DC->setColor(color);
        return;
    }
    static const float white[3] = {1.0f, 1.0f, 1.0f};
    const float* tint = working;
    // White, near-white and accent colours count as "no special tint". Multiplying them in would
    // colour the accent twice; other colours, such as a grey for disabled items, still dim both
    // layers.
    if (Theme_IsAmberTone(working) || Theme_Near(working, vkrModernAmber) ||
        Theme_Near(working, vkrModernWhite) ||
        (working[0] > 0.73f && working[1] > 0.73f && working[2] > 0.73f))
    {
        tint = white;
    }
    // Panels take the base colour, tracks the muted one and knobs the white one, so that controls
    // stay visible against the panel.
    const float* bodyInk = image->kind == 0   ? modernTheme.base
                           : image->kind == 1 ? (const float*)vkrModernMuted
                                              : (const float*)vkrModernWhite;
    // The body goes first, since the accent layer lies on top of it.
    Theme_DrawTinted(x, y, w, h, image->body, bodyInk, tint, working[3]);
    Theme_DrawTinted(x, y, w, h, image->accent, vkrModernAmber, tint, working[3]);
    DC->setColor(color);
}

void VKR_ModernUIReset(void)
{
    // Also clears the registration flags and the image count, so cvars and pictures are registered
    // again on next use and no old handles remain.
    memset(&modernTheme, 0, sizeof(modernTheme));
    memset(modernThemeImages, 0, sizeof(modernThemeImages));
    for (int i = 0; i < 3; i++)
    {
        // Restored here because a refresh does nothing while the layer is off, which would leave
        // the last theme's colours in place.
        vkrModernWhite[i] = initialWhite[i];
        vkrModernMuted[i] = initialMuted[i];
        vkrModernAmber[i] = initialAmber[i];
    }
    modernEnabled = 0;
    modernBackgroundCatalog = 0;
    // The switch and catalogue files are read again on the next query. The session cvar is not
    // touched, so the backdrop stays the same.
    modernChecked = false;
    modernBackgroundReady = false;
    VKR_ModernDrawReset();
}
