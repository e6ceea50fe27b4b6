// The modern layer: switch files, backdrop choice and preferences, theme colours and the
// themed pictures, read through the stand-in host's files and cvars.
#include <climits>

#include "menu_test_support.h"

namespace
{
// The first VKR_ModernUIEnabled call also picks the backdrop, so a test has to write its switch
// files and set its cvars and clock before it calls enabled().
class MenuModernTest : public MenuHostTest
{
  protected:
    // Writes the markers of both the layer and the backdrops. Since the verdict on the first file
    // is kept, this has no effect after an enabled() call until VKR_ModernUIReset runs.
    void switchOn()
    {
        writeGameFile("vkr2_ui/runtime.cfg", "VKR2_MODERN_UI 1\n");
        writeGameFile("vkr2_ui/backgrounds/runtime.cfg", "VKR2_BACKGROUNDS 1\n");
    }
    std::string cvar(const char* name) { return host.cvars().string(name); }
    void set(const char* name, const char* value)
    {
        host.cvars().set(name, value, HOST_SET_MODULE);
    }
    // a calendar record for the host's clock
    void setClock(int seconds, int month0, int hour, int minute)
    {
        ktime_t t = {};
        t.tm_mon = month0;
        t.tm_hour = hour;
        t.tm_min = minute;
        host.setRealTime(seconds, t);
    }
    bool enabled()
    {
        // The answer leaves the guarded call through this captured variable. Starting from kfalse,
        // it reads as off if the assignment is never reached.
        kboolean on = kfalse;
        host.runGuarded([&] { on = VKR_ModernUIEnabled(); });
        return on != kfalse;
    }
};
} // namespace

TEST(MenuModernMarker, OnlyTheExactSeventeenBytesSwitchItOn)
{
    struct Case
    {
        const char* text;
        int length;
        bool on;
    };
    // The length is compared as well as the bytes: the last row has the right text but passes 16,
    // so its newline is not counted and the marker is refused. A carriage return makes 18 bytes
    // and fails too.
    const Case cases[] = {
        {"VKR2_MODERN_UI 1\n", 17, true},  {"VKR2_MODERN_UI 1\r\n", 18, false},
        {"VKR2_MODERN_UI 1", 16, false},   {"VKR2_MODERN_UI 0\n", 17, false},
        {"vkr2_modern_ui 1\n", 17, false}, {"VKR2_MODERN_UI 1\n", 16, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VKR_ModernMarkerValid(c.text, c.length) != kfalse, c.on) << c.text;
    // A null text is refused even with the correct length of 17.
    EXPECT_FALSE(VKR_ModernMarkerValid(nullptr, 17));
}

TEST_F(MenuModernTest, SwitchFileIsReadOnceAfterAReset)
{
    // No switch file exists yet, so the first verdict is off, and it is this verdict that outlives
    // the write below.
    EXPECT_FALSE(enabled());
    writeGameFile("vkr2_ui/runtime.cfg", "VKR2_MODERN_UI 1\n");
    EXPECT_FALSE(enabled()); // the verdict is kept
    host.runGuarded([] { VKR_ModernUIReset(); });
    EXPECT_TRUE(enabled());

    writeGameFile("vkr2_ui/runtime.cfg", "VKR2_MODERN_UI 1\r\n");
    host.runGuarded([] { VKR_ModernUIReset(); });
    EXPECT_FALSE(enabled());
}

TEST(MenuModernBackdrop, PhaseTable)
{
    struct Case
    {
        int minute, sunrise, sunset;
        bool snow;
        int phase;
    };
    // With sunrise 420 and sunset 1140, morning starts 45 minutes before sunrise (375) and day an
    // hour after it (480). Twilight starts an hour before sunset (1080) and night 45 minutes after
    // it (1185). Each edge is tested on both sides. The rows with sunrise 300 and sunset 1000 show
    // the edges moving along: 950 is past 1000 - 60, so it is twilight. Snow turns the day minute
    // 700 into winter.
    const Case cases[] = {
        {374, 420, 1140, false, VKR_BACKGROUND_PHASE_NIGHT},
        {375, 420, 1140, false, VKR_BACKGROUND_PHASE_MORNING},
        {479, 420, 1140, false, VKR_BACKGROUND_PHASE_MORNING},
        {480, 420, 1140, false, VKR_BACKGROUND_PHASE_DAY},
        {1079, 420, 1140, false, VKR_BACKGROUND_PHASE_DAY},
        {1080, 420, 1140, false, VKR_BACKGROUND_PHASE_TWILIGHT},
        {1184, 420, 1140, false, VKR_BACKGROUND_PHASE_TWILIGHT},
        {1185, 420, 1140, false, VKR_BACKGROUND_PHASE_NIGHT},
        {700, 420, 1140, true, VKR_BACKGROUND_PHASE_WINTER},
        {-5, 420, 1140, false, VKR_BACKGROUND_PHASE_DAY},     // counts as noon
        {2000, 420, 1140, false, VKR_BACKGROUND_PHASE_DAY},   // counts as noon
        {30, 30, 1140, false, VKR_BACKGROUND_PHASE_NIGHT},    // sunrise 30 ignored
        {1390, 420, 1400, false, VKR_BACKGROUND_PHASE_NIGHT}, // sunset 1400 ignored
        {300, 300, 1000, false, VKR_BACKGROUND_PHASE_MORNING},
        {950, 300, 1000, false, VKR_BACKGROUND_PHASE_TWILIGHT},
        {400, INT_MAX, 1000, false, VKR_BACKGROUND_PHASE_MORNING}, // defaults, not a wrap
    };
    for (const Case& c : cases)
        EXPECT_EQ(VKR_ModernBackgroundPhase(c.minute, c.sunrise, c.sunset, c.snow), c.phase)
            << "minute " << c.minute << " sunrise " << c.sunrise << " sunset " << c.sunset;
}

TEST(MenuModernBackdrop, PickTable)
{
    struct Case
    {
        int phase;
        unsigned seed;
        int previous;
        int number;
    };
    // The previous number is left out, then the seed modulo the number of candidates picks one.
    // For day with 12 before, 11 and 13 remain, so seeds 0, 1 and 2 give 11, 13 and 11. With
    // previous 0 nothing is left out and seed 2 reaches 13. The largest seed is divisible by three
    // and gives 11; the arithmetic has to stay unsigned, because as -1 it would not index the
    // first candidate.
    const Case cases[] = {
        {VKR_BACKGROUND_PHASE_DAY, 0, 12, 11},
        {VKR_BACKGROUND_PHASE_DAY, 1, 12, 13},
        {VKR_BACKGROUND_PHASE_DAY, 2, 12, 11},
        {VKR_BACKGROUND_PHASE_DAY, 2, 0, 13},
        {VKR_BACKGROUND_PHASE_MORNING, 7, 4, 5},
        {VKR_BACKGROUND_PHASE_MORNING, 7, 0, 5},
        {VKR_BACKGROUND_PHASE_NIGHT, 9, 0, 10},
        {VKR_BACKGROUND_PHASE_NIGHT, 4, 10, 6},
        {VKR_BACKGROUND_PHASE_WINTER, 5, 2, 3},
        {VKR_BACKGROUND_PHASE_TWILIGHT, 0, 14, 15},
        {9, 0, 0, 11}, // an unknown phase counts as day
        {VKR_BACKGROUND_PHASE_DAY, 0xffffffffu, 0, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VKR_ModernBackgroundPick(c.phase, c.seed, c.previous), c.number)
            << "phase " << c.phase << " seed " << c.seed << " previous " << c.previous;
}

TEST(MenuModernBackdrop, WinterTable)
{
    struct Case
    {
        int month;
        const char* country;
        const char* months;
        bool winter;
    };
    // With "auto" or an empty text the country decides: July is winter for AU, January for DE, and
    // a code that is not two letters long gives no winter. An explicit list overrides the country,
    // so even a nonsense country passes when the month is listed. A malformed list is refused
    // whole and does not fall back to "auto": "1,2," is false for DE in January, though "auto"
    // would be true. Three digits are accepted in an entry ("001"), four are not.
    const Case cases[] = {
        {1, "DE", "auto", true},
        {2, "de", "", true},
        {3, "DE", "auto", false},
        {12, "US", "AUTO", true},
        {7, "AU", "auto", true},
        {1, "AU", "auto", false},
        {1, "DEU", "auto", false},
        {1, "BR", "auto", false},
        {1, "D", "auto", false},
        {1, "DE", "none", false},
        {1, "DE", "NONE", false},
        {1, " 1 , 2 ,\t12 ", " 1 , 2 ,\t12 ", true},
        {12, "XX", " 1 , 2 ,\t12 ", true},
        {3, "XX", "1,2,12", false},
        {1, "DE", "1,2,", false},
        {1, "DE", "1,13", false},
        {1, "DE", "1,,2", false},
        {1, "DE", "0001", false},
        {1, "DE", "001", true},
        {1, "DE", "1;2", false},
        {0, "DE", "auto", false},
        {13, "DE", "1,13", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VKR_ModernBackgroundWinter(c.month, c.country, c.months) != kfalse, c.winter)
            << "month " << c.month << " country " << c.country << " months '" << c.months << "'";
}

TEST_F(MenuModernTest, BackdropOfTheRunFollowsTheClockAndAvoidsTheLastOne)
{
    switchOn();
    set("ui_backgroundLast", "12");
    // Noon is minute 720, well inside the day phase, and June keeps the German-style winter months
    // out of play. The milliseconds are put to 0 so that the seed is the seconds alone.
    setClock(1000000, 5, 12, 0); // June, noon: day
    host.setMilliseconds(0);
    // This call makes the pick; the cvars and the remap below are its results.
    ASSERT_TRUE(enabled());
    // seed 1000000 over the candidates 11 and 13: an even seed picks 11
    EXPECT_EQ(cvar("ui_backgroundSession"), "11");
    EXPECT_EQ(cvar("ui_backgroundLast"), "11");
    EXPECT_EQ(cvar("ui_backgroundStatus"), "day/season");
    // Menus can keep using one fixed shader name, because the pick is applied as a single remap
    // from that name to the numbered picture.
    ASSERT_EQ(host.remaps().size(), 1u);
    EXPECT_EQ(host.remaps()[0].first, "vkr2_ui/background");
    EXPECT_EQ(host.remaps()[0].second, "vkr2_ui/backgrounds/b11");
    EXPECT_NE(host.pictureHandle("vkr2_ui/backgrounds/b11"), 0);
}

TEST_F(MenuModernTest, ASessionBackdropIsKept)
{
    // A session number other than 0 means the choice was already made, so neither the clock nor
    // the previous backdrop is consulted and the last number stays 3.
    switchOn();
    set("ui_backgroundSession", "7");
    set("ui_backgroundLast", "3");
    ASSERT_TRUE(enabled());
    EXPECT_EQ(cvar("ui_backgroundSession"), "7");
    EXPECT_EQ(cvar("ui_backgroundLast"), "3");
    ASSERT_EQ(host.remaps().size(), 1u);
    // The number is padded to two digits in the picture name, so 7 becomes b07.
    EXPECT_EQ(host.remaps()[0].second, "vkr2_ui/backgrounds/b07");
}

TEST_F(MenuModernTest, FreshWeatherDecidesTheHourAndTheSnow)
{
    switchOn();
    // 10:00 UTC plus two hours east is noon; with snow reported it is winter
    int clock = 86400 * 100 + 10 * 3600;
    // The calendar record says 03:00 in July while the seconds say 10:00 UTC, so a result taken
    // from the wrong clock can be told apart.
    setClock(clock, 6, 3, 0);
    set("ui_backgroundMode", "1");
    set("ui_backgroundWeatherStamp", std::to_string(clock - 600).c_str());
    set("ui_backgroundUtcOffset", "7200");
    set("ui_backgroundSunrise", "360");
    set("ui_backgroundSunset", "1200");
    set("ui_backgroundLocation", "Berlin");
    set("ui_backgroundSnow", "1");
    ASSERT_TRUE(enabled());
    // The report is 600 seconds old and counts as fresh. The snow flag gives the part before the
    // slash, and the part after it names the source of the decision.
    EXPECT_EQ(cvar("ui_backgroundStatus"), "winter/weather");

    // stale weather: the local clock (03:00) is night
    host.runGuarded([] { VKR_ModernUIReset(); });
    set("ui_backgroundSession", "0");
    set("ui_backgroundWeatherStamp", std::to_string(clock - 10801).c_str());
    // The session number was put back to 0 because the first run stored its pick there, and a
    // stored pick would be kept. The stamp is now 10801 seconds old, one second more than three
    // hours, which counts as stale.
    ASSERT_TRUE(enabled());
    EXPECT_EQ(cvar("ui_backgroundStatus"), "night/local-clock");
}

TEST_F(MenuModernTest, NoCatalogueMeansNoBackdrop)
{
    writeGameFile("vkr2_ui/runtime.cfg", "VKR2_MODERN_UI 1\n");
    // The carriage return makes this marker inexact. The two switches are judged separately, so
    // the layer still comes on while the backdrops stay off, and not even the session cvar is
    // created.
    writeGameFile("vkr2_ui/backgrounds/runtime.cfg", "VKR2_BACKGROUNDS 1\r\n");
    ASSERT_TRUE(enabled());
    EXPECT_TRUE(host.remaps().empty());
    EXPECT_EQ(host.cvars().find("ui_backgroundSession"), nullptr);
}

struct PreferenceCase
{
    const char* name;
    const char* config;
    const char* mode; // value of ui_backgroundMode afterwards ("" when nothing was set)
};

TEST_F(MenuModernTest, PreferenceRecoveryTable)
{
    // A malformed line for a wanted name discards the whole file, including values already read:
    // in the country row the valid mode 1 before it is lost too. The over-long value has 64
    // characters, which would need 65 bytes with its terminator. Names are matched in full, so
    // neither "setx" nor "ui_backgroundModeX" counts as a wanted line or as a malformed one.
    const PreferenceCase cases[] = {
        {"quoted value", "seta ui_backgroundMode \"1\"\n", "1"},
        {"bare value with a comment", "set ui_backgroundMode 2 // note\n", "2"},
        {"later lines win", "seta ui_backgroundMode 1\nseta ui_backgroundMode 2\n", "2"},
        {"name ignores case", "seta UI_BACKGROUNDMODE 1\r\n", "1"},
        {"bare value followed by a semicolon stops all", "seta ui_backgroundMode 1;\n", ""},
        {"missing value stops all", "seta ui_backgroundMode\n", ""},
        {"open quote stops all", "seta ui_backgroundMode \"1\n", ""},
        {"a back slash stops all", "seta ui_backgroundMode \"1\\\"\n", ""},
        {"trailing words stop all", "seta ui_backgroundMode 1 2\n", ""},
        {"over-long value stops all",
         "seta ui_backgroundMode "
         "\"1234567890123456789012345678901234567890123456789012345678901234\"\n",
         ""},
        {"a malformed line of another wanted name stops all",
         "seta ui_backgroundMode 1\nseta ui_backgroundCountry x;y\n", ""},
        {"other commands are skipped",
         "bind x \"quit\"\nsetx ui_backgroundMode 5\n"
         "seta ui_backgroundModeX 5\nseta ui_backgroundMode 1\n",
         "1"},
    };
    for (const PreferenceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row starts from a reset module, so nothing read for the row before carries over.
        host.runGuarded([] { VKR_ModernUIReset(); });
        switchOn();
        // Preferences fill empty cvars only. Without this, the value recovered by an earlier row
        // would block the next one and be mistaken for its result.
        host.cvars().set("ui_backgroundMode", "", HOST_SET_MODULE);
        // No profile is set in this test, so the file is taken from the top of the home folder;
        // the next test uses the folder of a profile.
        writeHomeFile("ndconfig.cfg", c.config);
        host.runGuarded([] { VKR_ModernBackgroundPreferencesInit(); });
        EXPECT_EQ(cvar("ui_backgroundMode"), c.mode);
    }
}

TEST_F(MenuModernTest, PreferencesComeFromTheProfileAndOnlyFillEmptyCvars)
{
    switchOn();
    set("cl_profile", "Alpha");
    set("ui_backgroundCountry", "FR");
    writeHomeFile("profiles/Alpha/ndconfig.cfg",
                  "seta ui_backgroundCountry \"US\"\nseta ui_backgroundWinterMonths \"1,2\"\n");
    host.runGuarded([] { VKR_ModernBackgroundPreferencesInit(); });
    // The file says US, but the cvar already had a value, and that wins.
    EXPECT_EQ(cvar("ui_backgroundCountry"), "FR");
    EXPECT_EQ(cvar("ui_backgroundWinterMonths"), "1,2");
    // The file has no line for the mode. The cvar did not exist before, so registering it gives
    // "0"; in the table above it existed as an empty text and stayed empty.
    EXPECT_EQ(cvar("ui_backgroundMode"), "0"); // registered default

    // a profile name that would leave the folder is not followed
    host.runGuarded([] { VKR_ModernUIReset(); });
    set("ui_backgroundWinterMonths", "");
    set("cl_profile", "../Alpha");
    // The months were emptied first, so a value here could only come from a file read through the
    // rejected profile name.
    host.runGuarded([] { VKR_ModernBackgroundPreferencesInit(); });
    EXPECT_EQ(cvar("ui_backgroundWinterMonths"), "");
}

TEST_F(MenuModernTest, ThemeColourTable)
{
    switchOn();
    ASSERT_TRUE(enabled());
    struct Case
    {
        const char* preset;
        vec4_t source;
        // In the rows below 0 stands for text, 1 for a fill and 2 for a border; the same dark
        // source gives different results for 1 and 2.
        int surface;
        vec4_t out;
    };
    // For the dark fill, 0.2 is the largest component of the source, so the factor is 1.25 and the
    // red becomes 0.025 * 1.25 = 0.03125. The border adds 0.09 to that and ends at 0.12125. The
    // source alpha is carried through, as the 0.7 of the white ink row shows.
    const Case cases[] = {
        // the classic amber becomes the preset's accent
        {"1", {0.96f, 0.73f, 0.27f, 1}, 0, {0.27f, 0.76f, 0.94f, 1}},
        // preset 0: a dark fill keeps its colour, only the alpha is multiplied (opacity 1)
        {"0", {0.1f, 0.1f, 0.1f, 0.5f}, 1, {0.1f, 0.1f, 0.1f, 0.5f}},
        // a dark fill takes the base colour scaled by 3 * 0.2 + 0.65
        {"1", {0.2f, 0.1f, 0.0f, 1}, 1, {0.025f * 1.25f, 0.055f * 1.25f, 0.075f * 1.25f, 1}},
        // a dark border also gets 0.09 added
        {"1",
         {0.2f, 0.1f, 0.0f, 1},
         2,
         {0.025f * 1.25f + 0.09f, 0.055f * 1.25f + 0.09f, 0.075f * 1.25f + 0.09f, 1}},
        // light neutral text becomes the white ink, a greyer one the muted ink
        {"1", {0.8f, 0.8f, 0.8f, 0.7f}, 0, {0.93f, 0.96f, 0.98f, 0.7f}},
        {"1", {0.6f, 0.6f, 0.6f, 1}, 0, {0.55f, 0.64f, 0.72f, 1}},
        // a light theme inks dark
        {"6", {0.8f, 0.8f, 0.8f, 1}, 0, {0.07f, 0.07f, 0.07f, 1}},
        // other colours stay
        {"1", {0.1f, 0.9f, 0.2f, 1}, 0, {0.1f, 0.9f, 0.2f, 1}},
    };
    int ms = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("preset ") + c.preset);
        set("ui_themePreset", c.preset);
        // The theme rereads its cvars at most once per 16 ms tick, so the clock has to move on or
        // the row would be coloured with the preset before it.
        host.setMilliseconds(ms += 100);
        vec4_t out;
        host.runGuarded([&] { VKR_ModernThemeColor(c.source, out, c.surface); });
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(out[i], c.out[i], 1e-6) << "component " << i;
    }
}

TEST_F(MenuModernTest, ThemeFollowsItsCvarsAtMostEverySixteenMilliseconds)
{
    switchOn();
    // 1008 is 63 * 16, the start of a tick. 1023 still divides to 63 and is skipped, while 1024
    // divides to 64 and lets the new preset in.
    host.setMilliseconds(1008);
    host.runGuarded([] { VKR_ModernThemeRefresh(); });
    set("ui_themePreset", "2");
    host.setMilliseconds(1023); // same 16 ms tick
    host.runGuarded([] { VKR_ModernThemeRefresh(); });
    EXPECT_FLOAT_EQ(vkrModernAmber[0], 0.96f);
    host.setMilliseconds(1024);
    host.runGuarded([] { VKR_ModernThemeRefresh(); });
    EXPECT_FLOAT_EQ(vkrModernAmber[0], 0.98f);

    // custom preset 4 with a value out of range and opacity preset 3
    set("ui_themePreset", "4");
    set("ui_themeAccentR", "7");
    set("ui_themeOpacityPreset", "3");
    set("ui_themeOpacity", "0.1");
    // A later tick again, so that the custom values are read. The red of 7 is then limited to 1,
    // and the opacity of 0.1 is raised to 0.25.
    host.setMilliseconds(1100);
    host.runGuarded([] { VKR_ModernThemeRefresh(); });
    EXPECT_FLOAT_EQ(vkrModernAmber[0], 1.0f);
    EXPECT_FLOAT_EQ(VKR_ModernThemeAlpha(), 0.25f);

    // The reset restores the classic amber at once, without a new tick and although the cvar still
    // holds preset 4.
    host.runGuarded([] { VKR_ModernUIReset(); });
    EXPECT_FLOAT_EQ(vkrModernAmber[0], 0.96f);
}

TEST_F(MenuModernTest, FocusColoursFollowTheBaseLuminance)
{
    vec4_t wash, edge, rim, accent;
    // Starts as true so that the false below has to come from the call itself.
    kboolean given = ktrue;
    host.runGuarded([&] { given = VKR_ModernThemeFocusColors(wash, edge, rim, accent); });
    EXPECT_FALSE(given); // the layer is off

    switchOn();
    // The call above has already fixed the verdict as off, so the switch file is noticed only
    // after this reset.
    host.runGuarded([] { VKR_ModernUIReset(); });
    struct Case
    {
        const char* preset;
        float ink;
    };
    // a dark base is inked white, the light preset 6 black (luminance about 0.41 > 0.179)
    const Case cases[] = {{"1", 1.0f}, {"6", 0.0f}};
    int ms = 0;
    for (const Case& c : cases)
    {
        set("ui_themePreset", c.preset);
        host.setMilliseconds(ms += 100);
        host.runGuarded([&] { given = VKR_ModernThemeFocusColors(wash, edge, rim, accent); });
        ASSERT_TRUE(given);
        EXPECT_FLOAT_EQ(wash[0], c.ink);
        EXPECT_FLOAT_EQ(wash[3], 0.14f);
        // The rim takes the opposite of the wash ink, which keeps the two apart on both dark and
        // light bases.
        EXPECT_FLOAT_EQ(rim[0], 1.0f - c.ink);
        EXPECT_FLOAT_EQ(accent[3], 1.0f);
    }
}

TEST_F(MenuModernTest, ThemedPicturesDrawBodyAndAccent)
{
    switchOn();
    set("ui_themePreset", "1");
    // The refusal is in place before the layer starts, so the picture fails to load whenever the
    // layer asks for it.
    host.refusePicture("vkr2_ui/icons/lock");
    ASSERT_TRUE(enabled());
    int classic = 0;
    // The themed drawing is given the handle of a classic picture and has to recognise it, so the
    // test registers the slider under its classic name.
    host.runGuarded([&] { classic = DC->registerShaderNoMip("ui/assets/slider2.tga"); });
    // Starts a new call list, so that index 0 below is the first call made by the themed picture.
    host.renderer().beginFrame();
    vec4_t white = {1, 1, 1, 1};
    host.runGuarded([&] { VKR_ModernThemePicture(10, 20, 30, 40, classic, white); });

    // body in the muted ink (a track), accent in the accent colour, then the colour back
    std::vector<HostRenderCall> d = host.renderer().frameCalls();
    // The order is colour, body, colour, accent, colour. An exact count matters here because the
    // checks below index the list.
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0].op, HOST_RENDER_SET_COLOR);
    EXPECT_FLOAT_EQ(d[0].v[0], 0.55f);
    EXPECT_EQ(host.renderer().shaderName(d[1].handle), "vkr2_ui/theme/slider_track_body");
    // 0.94 is the blue of the accent of preset 1, the same value as in the first row of the colour
    // table.
    EXPECT_FLOAT_EQ(d[2].v[2], 0.94f);
    EXPECT_EQ(host.renderer().shaderName(d[3].handle), "vkr2_ui/theme/slider_track_accent");
    EXPECT_FLOAT_EQ(d[4].v[0], 1.0f);
    // the picture lands on the screen through the menu viewport (640 x 480 here)
    EXPECT_GT(d[1].v[2], 0.0f);

    // a picture that could not be loaded is not themed
    EXPECT_EQ(host.pictureHandle("vkr2_ui/theme/icons/lock_body"), 0);
}
