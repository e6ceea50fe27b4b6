// The speaker editor and script speakers of a running client on the bundled map: the saved
// script read back by the shared reader, delete and undo, the edit boxes' rules and the
// playback of looped and one-shot speakers.
#include "client_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "cg_hud.h"
#include "cg_panelbuttons.h"
#include "cg_speakers.h"

namespace clienttest
{

namespace
{

// Each test starts a client on a simulated host, fills the shared pool of script speakers and
// drives the editor through console commands and key events, as a user would. Results are read
// from three places: the speaker in the pool, the editor's own state with its edit buffers, and
// the script file under the test's home folder. The playback tests leave the editor alone and
// count the sound calls the host recorded over a few frames. Speakers are addressed by their index
// in the pool, so start() must empty it before a test stores its own.
const int kMouse1 = 178;
const int kEnter = 13;
const int kCharFlag = 1024;
const int kTab = 9;
const int kEscape = 27;

class SpeakerEditorTest : public ClientHostTest
{
  protected:
    // With cheats on, configstring 0 is replaced after the game state is set and before the client
    // starts, so the client comes up with sv_cheats 1. The playback tests pass false, which shows
    // that speakers sound without it.
    void start(bool cheats = true)
    {
        setGameState();
        if (cheats)
            host.setConfigstring(
                0, "\\mapname\\kv_depot\\sv_maxclients\\8\\g_gametype\\5\\sv_cheats\\1");
        ASSERT_TRUE(startClient()) << host.errorText();
        for (int i = 0; i < kSnapshotEvery * 2; i++)
            ASSERT_TRUE(walkFrame(0));
        // Emptying the pool after the first frames makes the first speaker a test stores index 0.
        BG_ClearScriptSpeakerPool();
        // the panel framework's focus outlives a test
        BG_PanelButtons_SetFocusButton(nullptr);
    }
    // A file that can't be opened reads as an empty string, so "" also stands for a script that
    // was never written.
    std::string scriptText() const
    {
        std::ifstream in(home + "/sound/maps/kv_depot.sps", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The zeroed fields matter: loop and broadcast are saved as "no", wait is 0, and the speaker
    // is not activated.
    bg_speaker_t speakerAt(float x, float y, float z)
    {
        bg_speaker_t s;
        std::memset(&s, 0, sizeof(s));
        s.origin[0] = x, s.origin[1] = y, s.origin[2] = z;
        s.volume = 127;
        s.range = 1250;
        return s;
    }
    void click(float x, float y)
    {
        cgs.cursorX = x;
        cgs.cursorY = y;
        CG_KeyEvent(kMouse1, ktrue);
        CG_KeyEvent(kMouse1, kfalse);
    }
    // Characters carry the flag 1024 to set them apart from plain key codes. The closing Enter
    // makes the focused box apply its text, so an empty string still ends the edit.
    void type(const char* text)
    {
        for (const char* c = text; *c; c++)
            CG_KeyEvent(kCharFlag | *c, ktrue);
        CG_KeyEvent(kEnter, ktrue);
    }
    // opens the panel on speaker i
    void openPanel(int i)
    {
        // modifySpeaker opens the panel on the targeted speaker, so the target has to be set
        // before the command.
        cgSpeakerEditor.editSpeaker = BG_GetScriptSpeaker(i);
        ASSERT_TRUE(host.consoleCommand("modifySpeaker"));
        ASSERT_TRUE(cgSpeakerEditor.editSpeakerActive);
    }
};

} // namespace

TEST_F(SpeakerEditorTest, SavedScriptIsReadBackByTheSharedReader)
{
    start();
    ASSERT_TRUE(host.consoleCommand("editSpeakers"));
    ASSERT_TRUE(cg.editingSpeakers);
    ASSERT_TRUE(host.consoleCommand("dumpSpeaker"));
    ASSERT_EQ(BG_NumScriptSpeakers(), 1);
    // This points into the pool itself, so the changes below reach the save without storing the
    // speaker again.
    bg_speaker_t* s = BG_GetScriptSpeaker(0);
    // open ground ahead: the speaker stands at the end of the 32-unit probe
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(s->origin[i], cg.refdef.vieworg[i] + 32 * cg.refdef.viewaxis[0][i], 0.01f);
    EXPECT_EQ(s->volume, 127);
    EXPECT_EQ(s->range, 20000);

    std::strcpy(s->filename, "sound/world/generator.wav");
    std::strcpy(s->targetname, "gen1");
    s->loop = S_LT_LOOPED_ON;
    s->broadcast = S_BT_NOPVS;
    s->wait = 0;
    s->volume = 0;
    // Coordinates are saved with two decimals, so 12.345 comes back as 12.35.
    s->origin[0] = 12.345f, s->origin[1] = -7.5f, s->origin[2] = 64;
    bg_speaker_t second = speakerAt(1, 2, 3);
    ASSERT_TRUE(BG_SS_StoreSpeaker(&second));
    ASSERT_TRUE(CG_SaveSpeakersToScript());

    std::string text = scriptText();
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // file begins.
    EXPECT_EQ(text.rfind("speakerScript\n{\n\tspeakerDef {\n", 0), 0u) << text;
    EXPECT_NE(text.find("\t\tnoise \"sound/world/generator.wav\"\n\t\torigin 12.35 -7.50 64.00\n"
                        "\t\ttargetname \"gen1\"\n\t\tlooped \"on\"\n\t\tbroadcast \"nopvs\"\n"
                        "\t\trange 20000\n\t}\n"),
              std::string::npos)
        << text;
    // "no" is written too, a zero volume is left out
    EXPECT_NE(text.find("\t\torigin 1.00 2.00 3.00\n\t\tlooped \"no\"\n\t\tbroadcast \"no\"\n"
                        "\t\tvolume 127\n\t\trange 1250\n\t}\n}\n"),
              std::string::npos)
        << text;

    // Without this the two loaded speakers would join the two still in the pool, and the count of
    // 2 below would fail.
    BG_ClearScriptSpeakerPool();
    ASSERT_TRUE(BG_LoadSpeakerScript("sound/maps/kv_depot.sps"));
    ASSERT_EQ(BG_NumScriptSpeakers(), 2);
    const bg_speaker_t* r = BG_GetScriptSpeaker(0);
    EXPECT_STREQ(r->filename, "sound/world/generator.wav");
    EXPECT_STREQ(r->targetname, "gen1");
    EXPECT_NEAR(r->origin[0], 12.35f, 1e-4f);
    EXPECT_EQ(r->loop, S_LT_LOOPED_ON);
    EXPECT_EQ(r->broadcast, S_BT_NOPVS);
    EXPECT_EQ(r->volume, 127); // the reader's default for the left-out volume
    EXPECT_EQ(r->range, 20000);
}

TEST_F(SpeakerEditorTest, UndoAfterDeleteAppendsTheSpeakerAsItWasWhenOpened)
{
    start();
    ASSERT_TRUE(host.consoleCommand("editSpeakers"));
    // The waits 1000, 1001 and 1002 mark the speakers, so the checks below can tell which one sits
    // at an index after the delete.
    for (int i = 0; i < 3; i++)
    {
        bg_speaker_t s = speakerAt(100.0f * i, 0, 0);
        s.wait = 1000 + i;
        ASSERT_TRUE(BG_SS_StoreSpeaker(&s));
    }
    openPanel(1);
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_SPEAKEREDITOR);
    BG_GetScriptSpeaker(1)->wait = 5; // an edit made before the delete
    click(546 + 35, 458 + 6);         // Delete
    EXPECT_FALSE(cgSpeakerEditor.editSpeakerActive);
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_NONE);
    ASSERT_EQ(BG_NumScriptSpeakers(), 2);
    // Speaker 2 has moved down into the freed index 1.
    EXPECT_EQ(BG_GetScriptSpeaker(1)->wait, 1002);
    EXPECT_EQ(cgSpeakerEditor.undoSpeakerIndex, -1);
    EXPECT_EQ(scriptText().find("wait 1001"), std::string::npos);

    ASSERT_TRUE(host.consoleCommand("undoSpeaker"));
    ASSERT_EQ(BG_NumScriptSpeakers(), 3);
    // The undo copy dates from the opening of the panel, so the wait is 1001 again and not the
    // later 5. The speaker returns at the end of the pool, not at its old index 1.
    EXPECT_EQ(BG_GetScriptSpeaker(2)->wait, 1001);
    EXPECT_EQ(BG_GetScriptSpeaker(2)->origin[0], 100.0f);
    EXPECT_EQ(cgSpeakerEditor.undoSpeakerIndex, -2);
    EXPECT_NE(scriptText().find("wait 1001"), std::string::npos);
}

TEST_F(SpeakerEditorTest, EditBoxesApplyTheirLimitsWhenLeft)
{
    start();
    ASSERT_TRUE(host.consoleCommand("editSpeakers"));
    bg_speaker_t s = speakerAt(0, 0, 0);
    s.wait = -40; // as a speaker script may carry it
    ASSERT_TRUE(BG_SS_StoreSpeaker(&s));
    openPanel(0);
    bg_speaker_t* edited = BG_GetScriptSpeaker(0);

    // The rows share one speaker and one open panel, and run in order: the first wait row needs
    // the untouched "-40", which later rows overwrite. Text over the volume limit is rewritten in
    // the box, 70000 to 65535, while the wait and range past the int range keep the typed digits
    // and only the stored value is held. Wrapped to 32 bits, 4294967297 would have become 1.
    struct Case
    {
        float y; // a point of the box
        char* box;
        const char* typed;
        int bg_speaker_t::*field;
        int value;
        const char* shown;
    } cases[] = {
        {434, cgSpeakerEditor.volumeEditBuffer, "70000", &bg_speaker_t::volume, 65535, "65535"},
        {434, cgSpeakerEditor.volumeEditBuffer, "", &bg_speaker_t::volume, 127, "127"},
        {448, cgSpeakerEditor.rangeEditBuffer, "", &bg_speaker_t::range, 1250, "1250"},
        {448, cgSpeakerEditor.rangeEditBuffer, "300", &bg_speaker_t::range, 300, "300"},
        {406, cgSpeakerEditor.waitEditBuffer, nullptr, &bg_speaker_t::wait, 0, "0"},
        // past the int range: the longest wait and range there are
        {406, cgSpeakerEditor.waitEditBuffer, "4294967297", &bg_speaker_t::wait, 2147483647,
         "4294967297"},
        {448, cgSpeakerEditor.rangeEditBuffer, "99999999999", &bg_speaker_t::range, 2147483647,
         "99999999999"},
    };
    for (const Case& c : cases)
    {
        // null: the box is left as opened ("-40")
        if (c.typed)
            c.box[0] = 0;
        // The click gives the box the focus. The buffer is emptied before it, as typed characters
        // would otherwise follow the old text.
        click(500, c.y);
        type(c.typed ? c.typed : "");
        EXPECT_EQ(edited->*c.field, c.value) << c.shown;
        EXPECT_STREQ(c.box, c.shown);
    }
}

TEST_F(SpeakerEditorTest, SwitchingOffWithThePanelOpenWritesNothing)
{
    start();
    ASSERT_TRUE(host.consoleCommand("editSpeakers"));
    bg_speaker_t s = speakerAt(0, 0, 0);
    ASSERT_TRUE(BG_SS_StoreSpeaker(&s));
    openPanel(0);
    BG_GetScriptSpeaker(0)->wait = 777;
    // The same command switches the editor off again. The changed wait stays in memory, but no
    // script file appears.
    ASSERT_TRUE(host.consoleCommand("editSpeakers"));
    EXPECT_FALSE(cg.editingSpeakers);
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_NONE);
    EXPECT_EQ(BG_GetScriptSpeaker(0)->wait, 777);
    EXPECT_EQ(scriptText(), "");
}

TEST_F(SpeakerEditorTest, LoopedSpeakersSoundEveryFrameAndOneShotsOnlyWhenActivated)
{
    start(false);
    bg_speaker_t looped = speakerAt(10, 20, 30);
    // The speakers are stored directly and not loaded from a script, so the test sets the sound
    // handles itself. They also tell the two speakers apart in the recorded calls.
    looped.noise = trap_S_RegisterSound("sound/world/hum.wav", kfalse);
    looped.loop = S_LT_LOOPED_ON;
    looped.activated = ktrue;
    looped.range = 900;
    looped.volume = 200;
    bg_speaker_t once = speakerAt(0, 0, 0);
    once.noise = trap_S_RegisterSound("sound/world/bell.wav", kfalse);
    once.broadcast = S_BT_GLOBAL;
    ASSERT_TRUE(BG_SS_StoreSpeaker(&looped));
    ASSERT_TRUE(BG_SS_StoreSpeaker(&once));

    auto countFor = [&](sfxHandle_t sfx, int number)
    {
        int n = 0;
        for (const HostSoundCall& call : host.sounds())
            if (call.sfx == sfx && call.number == number)
                n++;
        return n;
    };
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(walkFrame(0));
    // A looping sound is added again on every frame, hence three calls for three frames.
    EXPECT_EQ(countFor(looped.noise, CG_S_ADDREALLOOPINGSOUND), 3);
    EXPECT_EQ(countFor(once.noise, CG_S_STARTLOCALSOUND), 0);
    for (const HostSoundCall& call : host.sounds())
    {
        if (call.sfx == looped.noise)
        {
            EXPECT_EQ(call.range, 900);
        }
    }

    // Activation lasts for one playing: the speaker sounds in one of the three frames and its flag
    // is cleared again.
    CG_SetActiveOnScriptSpeaker(1);
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(walkFrame(0));
    EXPECT_EQ(countFor(once.noise, CG_S_STARTLOCALSOUND), 1);
    EXPECT_FALSE(BG_GetScriptSpeaker(1)->activated);
    // an index that names no speaker changes nothing
    CG_ToggleActiveOnScriptSpeaker(7);
    EXPECT_TRUE(BG_GetScriptSpeaker(0)->activated);
}

// The speaker is never activated here; its nonzero wait alone makes it sound. The next time is the
// current time plus the wait, held at 2147483647. A wrapped sum would be negative, already past,
// and the speaker would sound again on the next frame.
TEST_F(SpeakerEditorTest, AWaitAtTheEndOfTheIntRangeSoundsOnceAndWaitsToTheEndOfTime)
{
    start(false);
    bg_speaker_t once = speakerAt(0, 0, 0);
    once.noise = trap_S_RegisterSound("sound/world/bell.wav", kfalse);
    once.broadcast = S_BT_GLOBAL;
    once.wait = 2147483647; // the largest wait a speaker script may give
    ASSERT_TRUE(BG_SS_StoreSpeaker(&once));
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(walkFrame(0));
    int played = 0;
    for (const HostSoundCall& call : host.sounds())
        if (call.sfx == once.noise && call.number == CG_S_STARTLOCALSOUND)
            played++;
    EXPECT_EQ(played, 1);
    EXPECT_EQ(BG_GetScriptSpeaker(0)->nextActivateTime, 2147483647);
}

TEST_F(SpeakerEditorTest, SavingRefusesAMapNameOutsideTheSpeakerFolder)
{
    start();
    // The raw map name becomes part of the script's path, so this one would lead out of
    // sound/maps.
    std::strcpy(cgs.rawmapname, "../../autoexec");
    size_t mark = host.consoleText().size();
    EXPECT_FALSE(CG_SaveSpeakersToScript());
    EXPECT_NE(host.consoleText().find("^1ERROR: failed to save speakers", mark), std::string::npos);
}

TEST_F(SpeakerEditorTest, TabCompletesTheNoiseAndCyclesThroughMatches)
{
    start();
    std::string dir = home + "/sound/world";
    mkdir((home + "/sound").c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    for (const char* name : {"alarm1.wav", "alarm2.wav", "alarm3.wav", "bell.wav"})
        std::ofstream(dir + "/" + name) << "x";
    ASSERT_TRUE(host.consoleCommand("editSpeakers"));
    bg_speaker_t s = speakerAt(0, 0, 0);
    std::strcpy(s.filename, "sound/world/al");
    ASSERT_TRUE(BG_SS_StoreSpeaker(&s));
    openPanel(0);
    cgs.cursorX = 500;
    cgs.cursorY = 350;
    CG_KeyEvent(kMouse1, ktrue); // the noise box takes the focus
    CG_KeyEvent(kMouse1, kfalse);
    // The fourth Tab wraps round to the first match. The search keeps the text as first typed,
    // "sound/world/al", since the completed name alone would match just one file.
    const char* expected[] = {"sound/world/alarm1.wav", "sound/world/alarm2.wav",
                              "sound/world/alarm3.wav", "sound/world/alarm1.wav"};
    for (const char* want : expected)
    {
        CG_KeyEvent(kTab, ktrue);
        EXPECT_STREQ(cgSpeakerEditor.noiseEditBuffer, want);
    }
    // a typed character starts a new search: "b" after the dot matches nothing
    CG_KeyEvent(kCharFlag | 'b', ktrue);
    // The character was added to the completed name, so the search is now for "alarm1.wavb" and
    // the text stays as it is.
    CG_KeyEvent(kTab, ktrue);
    EXPECT_STREQ(cgSpeakerEditor.noiseEditBuffer, "sound/world/alarm1.wavb");
    // a text naming only a folder is left alone
    std::strcpy(cgSpeakerEditor.noiseEditBuffer, "sound/world/");
    CG_KeyEvent(kTab, ktrue);
    EXPECT_STREQ(cgSpeakerEditor.noiseEditBuffer, "sound/world/");
    // a single match stays put
    std::strcpy(cgSpeakerEditor.noiseEditBuffer, "sound/world/be");
    // The second Tab has no other match to move to and must not change or empty the box.
    CG_KeyEvent(kTab, ktrue);
    CG_KeyEvent(kTab, ktrue);
    EXPECT_STREQ(cgSpeakerEditor.noiseEditBuffer, "sound/world/bell.wav");
}

TEST_F(SpeakerEditorTest, LoopedDropdownChoosesFromTheRowsBelowIt)
{
    start();
    ASSERT_TRUE(host.consoleCommand("editSpeakers"));
    bg_speaker_t s = speakerAt(0, 0, 0);
    ASSERT_TRUE(BG_SS_StoreSpeaker(&s));
    openPanel(0);
    // "no" is chosen: the rows list "on" (384..396) and "off" (396..408)
    cgs.cursorX = 440;
    // Pressing at 378 opens the list and the release picks the row under the cursor, so the cursor
    // moves between the two events. At 390 it is in the first row.
    cgs.cursorY = 378;
    CG_KeyEvent(kMouse1, ktrue);
    cgs.cursorY = 390;
    CG_KeyEvent(kMouse1, kfalse);
    EXPECT_EQ(BG_GetScriptSpeaker(0)->loop, S_LT_LOOPED_ON);
    EXPECT_TRUE(BG_GetScriptSpeaker(0)->activated);
    // now "on" is chosen: the first row is "no", the second "off"
    cgs.cursorY = 378;
    CG_KeyEvent(kMouse1, ktrue);
    // The list leaves out the current choice, so its rows shift with it: 400 is in the second row,
    // which is "off" now as it was before, while the first has changed from "on" to "no".
    cgs.cursorY = 400;
    CG_KeyEvent(kMouse1, kfalse);
    EXPECT_EQ(BG_GetScriptSpeaker(0)->loop, S_LT_LOOPED_OFF);
    EXPECT_FALSE(BG_GetScriptSpeaker(0)->activated);
}

TEST_F(SpeakerEditorTest, EscapeClosesThePanelAndWritesTheScript)
{
    start();
    ASSERT_TRUE(host.consoleCommand("editSpeakers"));
    bg_speaker_t s = speakerAt(4, 5, 6);
    ASSERT_TRUE(BG_SS_StoreSpeaker(&s));
    openPanel(0);
    // Escape keeps the speaker and saves, unlike switching the editor off with the panel open,
    // which writes nothing.
    CG_KeyEvent(kEscape, ktrue);
    EXPECT_FALSE(cgSpeakerEditor.editSpeakerActive);
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_NONE);
    EXPECT_NE(scriptText().find("origin 4.00 5.00 6.00"), std::string::npos);
    // the speaker stays targeted and its undo copy is kept
    EXPECT_EQ(cgSpeakerEditor.editSpeaker, BG_GetScriptSpeaker(0));
    EXPECT_EQ(cgSpeakerEditor.undoSpeakerIndex, 0);
}

} // namespace clienttest
