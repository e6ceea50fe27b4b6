// Speaker scripts: the bundled example, each fault with its line, and the
// list operations.
#include <gtest/gtest.h>

#include <string>

#include "bg_speakers.h"
#include "bg_weapon_anims.h"
#include "script_source.h"
#include "syscall_recorder.h"

namespace
{
// Loads speaker scripts from in-memory text or the bundled data directory and checks the speakers
// that end up in the shared pool. The fixture installs the recorder and the script source and then
// empties the pool, because the pool is global and keeps speakers between loads. Tests read the
// result back by index and compare the last printed message for faults. The final test skips the
// parser and works on the pool directly.
class Speakers : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
        scriptSource::installWithDataDir({}, KVR_DATA_DIR);
        BG_ClearScriptSpeakerPool();
    }
    // Guards the empty case, since back() on an empty container is undefined.
    std::string lastPrint() const
    {
        return recorder::prints().empty() ? "" : recorder::prints().back();
    }
};

TEST_F(Speakers, ReadsTheBundledScript)
{
    ASSERT_TRUE(BG_LoadSpeakerScript("sound/maps/example.sps"));
    ASSERT_EQ(BG_NumScriptSpeakers(), 3);
    // Speakers keep the order of the script, so index 0 is the first block.
    const bg_speaker_t* s = BG_GetScriptSpeaker(0);
    EXPECT_STREQ(s->filename, "sound/world/generator_loop.wav");
    EXPECT_EQ(s->origin[1], -256.0f);
    EXPECT_STREQ(s->targetname, "generator");
    EXPECT_EQ(s->targetnamehash, (long)BG_StringHashValue("generator"));
    EXPECT_EQ(s->loop, S_LT_LOOPED_ON);
    // No separate key exists for this in the tests here; "looped on" turns it on and "looped off"
    // leaves it off.
    EXPECT_TRUE(s->activated);
    EXPECT_EQ(s->volume, 200);
    EXPECT_EQ(s->range, 900);
    s = BG_GetScriptSpeaker(1);
    EXPECT_EQ(s->loop, S_LT_LOOPED_OFF);
    EXPECT_FALSE(s->activated);
    EXPECT_EQ(s->broadcast, S_BT_GLOBAL);
    s = BG_GetScriptSpeaker(2);
    EXPECT_EQ(s->broadcast, S_BT_NOPVS);
    EXPECT_EQ(s->wait, 4000);
    EXPECT_EQ(s->random, 2000);
    EXPECT_EQ(s->targetnamehash, 0);
    // The source must be closed again after a successful load.
    EXPECT_EQ(scriptSource::openSources(), 0);
    // A missing script fails without a message, unlike a script with a fault.
    EXPECT_FALSE(BG_LoadSpeakerScript("sound/maps/none.sps"));
    EXPECT_TRUE(recorder::prints().empty());
}

TEST_F(Speakers, UnclosedBlocksAndDefaults)
{
    // The second block and the outer one are never closed; the end of the text ends both. The
    // first block is empty and so shows the defaults.
    scriptSource::install({{"a.sps", "speakerScript { speakerDef { } speakerDef { noise x"}});
    ASSERT_TRUE(BG_LoadSpeakerScript("a.sps"));
    ASSERT_EQ(BG_NumScriptSpeakers(), 2);
    const bg_speaker_t* s = BG_GetScriptSpeaker(0);
    EXPECT_EQ(s->volume, 127);
    EXPECT_EQ(s->range, 1250);
    EXPECT_EQ(s->loop, S_LT_NOT_LOOPED);
    EXPECT_EQ(s->broadcast, S_BT_LOCAL);
    EXPECT_STREQ(s->targetname, "");
    EXPECT_STREQ(BG_GetScriptSpeaker(1)->filename, "x");
}

// a key given twice keeps its last value, the activation of "looped on" included
TEST_F(Speakers, ARepeatedKeyKeepsItsLastValue)
{
    struct
    {
        const char* keys;
        speakerLoopType_t loop;
        kboolean activated;
        int volume;
    } cases[] = {
        {"looped on looped off", S_LT_LOOPED_OFF, kfalse, 127},
        {"looped on looped no", S_LT_NOT_LOOPED, kfalse, 127},
        {"looped off looped on", S_LT_LOOPED_ON, ktrue, 127},
        {"volume 5 volume 7", S_LT_NOT_LOOPED, kfalse, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys);
        // Without this, index 0 would still be the speaker of the first case.
        BG_ClearScriptSpeakerPool();
        scriptSource::install(
            {{"r.sps", std::string("speakerScript { speakerDef { ") + c.keys + " } }"}});
        ASSERT_TRUE(BG_LoadSpeakerScript("r.sps"));
        const bg_speaker_t* s = BG_GetScriptSpeaker(0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->loop, c.loop);
        EXPECT_EQ(s->activated, c.activated);
        EXPECT_EQ(s->volume, c.volume);
    }
}

TEST_F(Speakers, FaultsWithTheirLines)
{
    struct
    {
        // Faulty text that breaks off at the fault, so the message must come from that token. A
        // minus sign is written apart from its number: "wait - 5" is read as -5.
        const char* body;
        const char* message;
    } cases[] = {
        {"speakers {", "expected 'soundScript'"},
        {"speakerScript [", "expected '{'"},
        {"speakerScript {\n speaker", "unknown token 'speaker'"},
        {"speakerScript {\n speakerDef x", "expected '{'"},
        {"speakerScript {\n speakerDef { colour", "unknown token 'colour'"},
        {"speakerScript {\n speakerDef { noise", "expected sound filename"},
        {"speakerScript {\n speakerDef { origin 1 2", "expected origin vector"},
        {"speakerScript {\n speakerDef { targetname", "expected targetname string"},
        {"speakerScript {\n speakerDef { looped", "expected loop value"},
        {"speakerScript {\n speakerDef { looped always", "unknown loop value 'always'"},
        {"speakerScript {\n speakerDef { broadcast", "expected broadcast value"},
        {"speakerScript {\n speakerDef { broadcast far", "unknown broadcast value 'far'"},
        {"speakerScript {\n speakerDef { wait", "expected wait value"},
        {"speakerScript {\n speakerDef { wait - 5", "wait value -5 is invalid"},
        {"speakerScript {\n speakerDef { random - 1", "random value -1 is invalid"},
        {"speakerScript {\n speakerDef { volume 65536", "volume value 65536 is invalid"},
        {"speakerScript {\n speakerDef { range - 2", "range value -2 is invalid"},
    };
    for (const auto& c : cases)
    {
        recorder::clear();
        scriptSource::install({{"bad.sps", c.body}});
        EXPECT_FALSE(BG_LoadSpeakerScript("bad.sps")) << c.body;
        std::string line = std::string(c.body).find('\n') != std::string::npos ? "2" : "1";
        EXPECT_EQ(lastPrint(), "^1ERROR: bad.sps, line " + line + ": " + c.message + "\n");
        // The error paths must close the source too.
        EXPECT_EQ(scriptSource::openSources(), 0);
    }
    // 65535 is the largest volume accepted; the list above refuses 65536.
    scriptSource::install({{"ok.sps", "speakerScript { speakerDef { volume 65535 } }"}});
    EXPECT_TRUE(BG_LoadSpeakerScript("ok.sps"));
}

TEST_F(Speakers, The257thSpeakerIsRefused)
{
    std::string text = "speakerScript {";
    // The pool holds 256 speakers, so empty blocks are enough to make the last one fail.
    for (int i = 0; i < 257; i++)
    {
        text += " speakerDef { }";
    }
    scriptSource::install({{"many.sps", text}});
    EXPECT_FALSE(BG_LoadSpeakerScript("many.sps"));
    // The load fails, but the speakers stored before the fault stay in the pool.
    EXPECT_EQ(BG_NumScriptSpeakers(), 256);
    EXPECT_EQ(lastPrint(), "^1ERROR: many.sps, line 1: Failed to store speaker\n");
}

TEST_F(Speakers, ListOperations)
{
    bg_speaker_t s = {};
    for (int i = 0; i < 3; i++)
    {
        // The wait value serves as a label. One variable is reused for all three stores, so the
        // pool has to copy it.
        s.wait = i;
        EXPECT_TRUE(BG_SS_StoreSpeaker(&s));
    }
    EXPECT_TRUE(BG_SS_DeleteSpeaker(0));
    EXPECT_EQ(BG_NumScriptSpeakers(), 2);
    // Deleting the first entry moves the others down, so the speaker labelled 1 is now at index 0
    // and indices held from before are stale.
    EXPECT_EQ(BG_GetScriptSpeaker(0)->wait, 1);
    EXPECT_EQ(BG_GetIndexForSpeaker(BG_GetScriptSpeaker(1)), 1);
    // Two speakers are left, so 2 is one past the end.
    EXPECT_FALSE(BG_SS_DeleteSpeaker(2));
    EXPECT_FALSE(BG_SS_DeleteSpeaker(-1));
    EXPECT_EQ(BG_GetScriptSpeaker(2), nullptr);
    EXPECT_EQ(BG_GetScriptSpeaker(-1), nullptr);
}
} // namespace
