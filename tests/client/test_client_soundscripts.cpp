// Sound scripts of the client module in the stand-in host: the script files the list names
// and the map's own, played by the sound events of a snapshot, the announcer queue, and the
// fatal errors of broken script files.
#include "client_fixture.h"

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace clienttest
{
namespace
{

// Each test writes script files into the write folder, starts the client, and then compares what
// the host recorded: sound calls, console text or the fatal error. The files must be written
// before the client starts, because the scripts are loaded during start-up. After that, events()
// puts sound events on one speaker entity, and run() walks frames and returns the sounds they
// caused. The tests of broken files stop at the failed start and check the exact error text.
const int kSpeaker = 6;
// ANNOUNCE_1 is in capitals here while the configstring says announce_1, so the queue test also
// proves that script names match whatever their case. The last two scripts stand on one line each,
// so the parser must split by words and not by lines.
const char* const kScripts = R"(// two footsteps of the fixture
beep_twice
{
	sound sound/fixture/a.wav
	sound sound/fixture/b.wav
}
ANNOUNCE_1
{
	channel announcer
	global
	sound sound/fixture/one.wav
}
announce_2 { voice sound sound/fixture/two.wav }
announce_3 { item sound sound/fixture/three.wav }
)";

class SoundScriptTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        setGameState();
        // An event's parameter counts from 320: parameter 1 reaches index 321 and plays
        // beep_twice, parameter 5 reaches 325, the name that no script has.
        host.setConfigstring(321, "beep_twice");
        host.setConfigstring(322, "announce_1");
        host.setConfigstring(323, "announce_2");
        host.setConfigstring(324, "announce_3");
        host.setConfigstring(325, "no_such_script");
    }

    void write(const std::string& name, const std::string& text)
    {
        std::string path = home + "/" + name;
        // The search starts past the slash that joins home and name, so the parents are made from
        // the top down: for sound/scripts/filelist.txt first sound, then sound/scripts. The result
        // of mkdir is ignored because the folder may exist from an earlier write.
        for (size_t at = path.find('/', home.size() + 1); at != std::string::npos;
             at = path.find('/', at + 1))
            mkdir(path.substr(0, at).c_str(), 0755);
        std::ofstream(path) << text;
    }

    // the speaker entity, near the player, with these events on its ring
    void events(std::initializer_list<std::pair<int, int>> list)
    {
        for (const auto& [event, parm] : list)
        {
            // The ring has four places and the low two bits of the sequence choose one, so a
            // single call may pass at most four events. The sequence runs on between calls, which
            // marks the same event given twice as a new one.
            speaker.events[speaker.eventSequence & 3] = event;
            speaker.eventParms[speaker.eventSequence & 3] = parm;
            speaker.eventSequence++;
        }
        snapEntities = {speaker};
    }

    std::vector<HostSoundCall> run(int frameCount = kSnapshotEvery * 3)
    {
        // The list grows while frames run, so its old length is kept instead of an iterator, which
        // growth could invalidate.
        size_t before = host.sounds().size();
        for (int i = 0; i < frameCount; i++)
            EXPECT_TRUE(walkFrame(0)) << host.errorText();
        return std::vector<HostSoundCall>(host.sounds().begin() + (long)before,
                                          host.sounds().end());
    }

    void start()
    {
        ASSERT_TRUE(startClient()) << host.errorText();
        // The speaker has no defined contents before this point, so events() may be called only
        // after start().
        std::memset(&speaker, 0, sizeof(speaker));
        speaker.number = kSpeaker;
        speaker.eType = ET_GENERAL;
        for (int k = 0; k < 3; k++)
            speaker.pos.trBase[k] = ps.origin[k];
        speaker.pos.trBase[0] += 30;
        snapEntities = {speaker};
        // These frames show the client the speaker with an empty ring before a test adds its first
        // event.
        run();
    }

    // a broken script file ends the start-up with this error
    void expectFatal(const std::string& text, const std::string& error)
    {
        write("sound/scripts/filelist.txt", "broken.sounds\n");
        write("sound/scripts/broken.sounds", text);
        EXPECT_FALSE(startClient());
        EXPECT_EQ(host.errorText(), error) << text;
    }

    entityState_t speaker;
};

TEST_F(SoundScriptTest, ScriptOfTwoSoundsPlaysOneOfThemOnTheAutoChannelAtFullVolume)
{
    write("sound/scripts/filelist.txt", "fixture.sounds\n");
    write("sound/scripts/fixture.sounds", kScripts);
    start();
    EXPECT_NE(host.consoleText().find("...loading 'sound/scripts/fixture.sounds'"),
              std::string::npos);
    // the map has no script file of its own, which is no fault
    EXPECT_NE(host.consoleText().find("...loading 'sound/scripts/kv_depot.sounds'"),
              std::string::npos);
    std::vector<std::string> heard;
    // If the pick is even, twelve rounds leave one of the two sounds unheard about once in 2048
    // runs, while twelve sounds in all prove that one event plays one sound.
    for (int i = 0; i < 12; i++)
    {
        events({{EV_GENERAL_SOUND, 1}});
        for (const HostSoundCall& c : run())
        {
            EXPECT_EQ(c.channel, 0);
            EXPECT_EQ(c.volume, 127);
            EXPECT_EQ(c.entityNum, kSpeaker);
            heard.push_back(c.name);
        }
    }
    ASSERT_EQ(heard.size(), 12u);
    int a = 0, b = 0;
    for (const std::string& name : heard)
    {
        a += name == "sound/fixture/a.wav";
        b += name == "sound/fixture/b.wav";
    }
    EXPECT_EQ(a + b, 12);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
}

TEST_F(SoundScriptTest, QueuedScriptsPlayOneAfterAnotherWithTheirChannels)
{
    write("sound/scripts/filelist.txt", "fixture.sounds\n");
    write("sound/scripts/fixture.sounds", kScripts);
    start();
    // All three events arrive in one snapshot, so the order of the calls comes from the queue.
    // Each script's own keyword decides its channel: announcer gives 7, voice 3 and item 4.
    events({{EV_GLOBAL_SOUND, 2}, {EV_GLOBAL_SOUND, 3}, {EV_GLOBAL_SOUND, 4}});
    std::vector<HostSoundCall> calls = run();
    struct Expected
    {
        const char* name;
        int channel;
    } expected[] = {
        {"sound/fixture/one.wav", 7}, {"sound/fixture/two.wav", 3}, {"sound/fixture/three.wav", 4}};
    ASSERT_EQ(calls.size(), 3u);
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(calls[i].name, expected[i].name);
        EXPECT_EQ(calls[i].channel, expected[i].channel);
        EXPECT_EQ(calls[i].entityNum, -1);
    }
    // an unknown script warns, and the name is tried as a sound file
    events({{EV_GENERAL_SOUND, 5}});
    for (const HostSoundCall& c : run())
        EXPECT_EQ(c.name.find("sound/fixture/"), std::string::npos) << c.name;
    EXPECT_NE(host.consoleText().find(
                  "WARNING: CG_SoundPlaySoundScript: cannot find sound script 'no_such_script'"),
              std::string::npos);
}

TEST_F(SoundScriptTest, ServerSoundThatNamesAScriptReadiesItAgain)
{
    write("sound/scripts/filelist.txt", "fixture.sounds\n");
    write("sound/scripts/fixture.sounds", kScripts);
    start();
    // This counts over the whole call log since the start, so the test compares differences and
    // not absolute numbers.
    auto registrations = [&]
    {
        int n = 0;
        for (const HostCallRecord& call : host.callLog())
            n += call.number == CG_S_REGISTERSOUND && call.text == "sound/fixture/two.wav";
        return n;
    };
    // the script's sound is registered when first played, then kept
    events({{EV_GLOBAL_SOUND, 3}});
    run();
    int first = registrations();
    EXPECT_GE(first, 1);
    events({{EV_GLOBAL_SOUND, 3}});
    run();
    EXPECT_EQ(registrations(), first);
    // the server names the script in a sound string: it is readied afresh, no handle stored
    host.setConfigstring(330, "announce_2");
    // The command makes the client fetch index 330 again. The next event still plays through index
    // 323, which names the same script, so the one extra registration shows that the script itself
    // was reset.
    host.addServerCommand("cs 330");
    run();
    events({{EV_GLOBAL_SOUND, 3}});
    run();
    EXPECT_EQ(registrations(), first + 1);
}

TEST_F(SoundScriptTest, MissingListOnlyWarns)
{
    // the bundled data has a list: an empty one in the write folder, read first, gives none
    write("sound/scripts/filelist.txt", "");
    start();
    EXPECT_NE(host.consoleText().find("WARNING: no sound files found (filelist.txt not found in "
                                      "sound/scripts)"),
              std::string::npos);
}

TEST_F(SoundScriptTest, MissingListedFileIsFatal)
{
    write("sound/scripts/filelist.txt", "gone.sounds\n");
    EXPECT_FALSE(startClient());
    EXPECT_EQ(host.errorText(), "Couldn't load sound/scripts/gone.sounds");
}

TEST_F(SoundScriptTest, SeventeenthSoundOfAScriptIsFatal)
{
    std::string text = "many\n{\n";
    for (int i = 1; i <= 17; i++)
        text += "sound sound/fixture/" + std::to_string(i) + ".wav\n";
    text += "}\n";
    expectFatal(text, "Too many sounds for soundscript many\n");
}

TEST_F(SoundScriptTest, BracesOutOfPlaceAreFatal)
{
    expectFatal("x\n{\n{\n}\n", "no concluding '}' in sound x, file sound/scripts/broken.sounds\n");
}

TEST_F(SoundScriptTest, ClosingBraceWithoutAScriptIsFatal)
{
    // No name was read before the brace, so the error has an empty name between "sound" and the
    // comma.
    expectFatal("}\n", "'}' unexpected after sound , file sound/scripts/broken.sounds\n");
}

TEST_F(SoundScriptTest, TwoNamesInARowAreFatal)
{
    expectFatal("first second\n{\n}\n",
                "'second' unexpected after sound first, file sound/scripts/broken.sounds\n");
}

TEST_F(SoundScriptTest, ScriptLeftOpenAtTheEndOfTheFileIsFatal)
{
    expectFatal("open\n{\nsound a.wav\n",
                "no concluding '}' in sound open, file sound/scripts/broken.sounds\n");
}

TEST_F(SoundScriptTest, FileOfTheBufferSizeIsTooBig)
{
    // The file is exactly as long as the stated maximum and is still refused, so the limit itself
    // is already too much.
    expectFatal(std::string(100000, ' '),
                "sound/scripts/broken.sounds is too big, make it smaller (max = 100000 bytes)\n");
}

} // namespace
} // namespace clienttest
