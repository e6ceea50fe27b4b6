// The notify and chat lines and the voice chats: line wrapping worked out by hand, the
// "chat"/"tchat"/"vchat"/"vtchat"/"vbchat" commands through the dispatcher, and voice
// chat files written here into a temporary game folder.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bg_gear.h"
#include "cg_fxlib.h"
#include "cg_local.h"
#include "cg_voicechat.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

// Sends text through the notify, team chat and voice chat code and checks the stored lines, the
// console output and the sounds started. Lines live in two rings in cgMessages whose positions
// only count up until a reset, so a line is found by its position modulo the ring's size. Voice
// chats need their file written and loaded first; a server command then looks up an id in the
// loaded list and yields a chat line, a sound and a sprite over the speaker. These lists and rings
// are globals, so the set-up clears them and gives clients 0 and 3 a name and the axis team before
// a test begins.
class ChatTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // mkdtemp fills in the X's in place, so the template has to be a writable array.
        char dir[] = "/tmp/kvr_chat_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home = dir;
        host.setRoots("", "", home);
        set("con_notifytime", "3");
        set("cg_teamChatHeight", "8");
        set("cg_teamChatTime", "8000");
        std::memset(voiceChatLists, 0, sizeof(voiceChatLists));
        std::memset(&cgVoiceChats, 0, sizeof(cgVoiceChats));
        // Deafness left over from another test would silently drop the voice chats.
        std::memset(&vkrFlash, 0, sizeof(vkrFlash));
        // The group name is part of the path, so the team files are looked for in
        // custom/test/voice.
        K_strncpyz(gearDef.playerVoiceGroup, "test", sizeof(gearDef.playerVoiceGroup));
        // the cvar changes above may have printed notify texts
        cgMessages.notifyPos = cgMessages.notifyLastPos = 0;
        // Client 3 is the usual speaker; client 0 is the one that an out-of-range speaker number
        // falls back to.
        for (int client : {0, 3})
        {
            cgs.clientinfo[client].team = TEAM_AXIS;
            K_strncpyz(cgs.clientinfo[client].name, client ? "P3" : "P0",
                       sizeof(cgs.clientinfo[client].name));
        }
    }
    void TearDown() override
    {
        std::system(("rm -rf '" + home + "'").c_str());
        HudTest::TearDown();
    }
    void set(const char* name, const char* value)
    {
        trap_Cvar_Set(name, value);
        // The client code reads its own copies of the cvars, which stay at their old values until
        // this refresh.
        CG_UpdateCvars();
    }
    void writeFile(const std::string& path, const std::string& text)
    {
        // The slash put in here means rfind finds one even for a bare name such as f.voice, which
        // then lands in the temporary folder itself.
        const std::string full = home + "/" + path;
        std::system(("mkdir -p '" + full.substr(0, full.rfind('/')) + "'").c_str());
        // Binary mode keeps the length exact, which the file size limit test depends on.
        std::ofstream(full, std::ios::binary) << text;
    }
    std::string notifyLine(int i) const { return cgMessages.notifyMsgs[i % CG_NOTIFY_LINES]; }
    std::string chatLine(int i) const { return cgMessages.teamChatMsgs[i % CG_TEAMCHAT_LINES]; }
    bool printed(const std::string& text) const
    {
        return host.consoleText().find(text) != std::string::npos;
    }
    void loadAxisChats(const std::string& text)
    {
        // This is the axis file, loaded into list 0. The allies' file is not written, so loading
        // also reports that one as missing.
        writeFile("custom/test/voice/km_terror_chat.voice", text);
        CG_LoadVoiceChats();
    }
    // the local sounds started since the test began, by name
    std::vector<std::string> localSounds() const
    {
        std::vector<std::string> names;
        for (const HostSoundCall& call : host.sounds())
            if (call.number == CG_S_STARTLOCALSOUND)
                names.push_back(call.name);
        return names;
    }
    std::string home;
};

// Hi names a sprite and taunt does not; the id taunt is there for the cg_noTaunt filter.
const char* const kAxisChats = "male\n"
                               "Hi {\n"
                               "  sound/chat/hi.wav \"Hi!\" sprites/hi\n"
                               "}\n"
                               "taunt {\n"
                               "  sound/chat/taunt.wav \"Ha!\"\n"
                               "}\n";

TEST_F(ChatTest, NotifyLinesWrapAt35VisibleCharactersAndCarryTheColour)
{
    // 40 characters without a blank, so the cut falls at exactly 35 and leaves 56789 for the
    // second line.
    CG_AddToNotify("0123456789012345678901234567890123456789");
    EXPECT_EQ(cgMessages.notifyPos, 2);
    EXPECT_EQ(notifyLine(0), "01234567890123456789012345678901234");
    // This reads as the colour code ^7 followed by 56789: a continued line starts with the colour
    // in force, here the default white.
    EXPECT_EQ(notifyLine(1), "^756789");
    EXPECT_EQ(cgMessages.notifyMsgTimes[1], cg.time);

    // cut at the last blank; the colour code counts for nothing and carries over
    CG_AddToNotify("^1the quick brown fox jumps over the lazy dog");
    // 34 visible characters, 36 with the colour code. If the code counted, the last "the" would no
    // longer fit and would move to the next line. The blank at the cut is dropped.
    EXPECT_EQ(notifyLine(2), "^1the quick brown fox jumps over the");
    EXPECT_EQ(notifyLine(3), "^1lazy dog");
    EXPECT_EQ(cgMessages.notifyPos, 4);
}

TEST_F(ChatTest, NotifyLineFeedsEndLinesOnlyBeforeMoreText)
{
    CG_AddToNotify("abc\n");
    // A closing line feed opens no empty line, so one call takes one slot.
    EXPECT_EQ(cgMessages.notifyPos, 1);
    EXPECT_EQ(notifyLine(0), "abc");
    CG_AddToNotify("abc\ndef");
    EXPECT_EQ(cgMessages.notifyPos, 3);
    EXPECT_EQ(notifyLine(1), "abc");
    // Text after a line feed is a continued line and gets the colour code, while the first line of
    // a call is stored as given.
    EXPECT_EQ(notifyLine(2), "^7def");
    // more than five pending: the oldest drop out
    for (int i = 0; i < 4; i++)
        CG_AddToNotify("x");
    // Four more lines bring the position from 3 to 7; with five lines kept, the oldest still
    // pending is number 2.
    EXPECT_EQ(cgMessages.notifyLastPos, cgMessages.notifyPos - CG_NOTIFY_LINES);

    set("con_notifytime", "0");
    CG_AddToNotify("gone");
    // A time of 0 stores nothing and also resets both positions, so lines already pending vanish
    // too.
    EXPECT_EQ(cgMessages.notifyPos, 0);
    EXPECT_EQ(cgMessages.notifyLastPos, 0);

    // any time above 0 keeps the lines, however long; one that is not a number does not
    const struct
    {
        const char* seconds;
        int pos;
    } times[] = {{"1e30", 1}, {"3000000", 1}, {"nan", 0}, {"-1e30", 0}};
    // 3000000 seconds are 3000000000 ms, more than an int can hold, so a plain conversion to whole
    // milliseconds would not keep such a line.
    for (const auto& t : times)
    {
        set("con_notifytime", t.seconds);
        // Zeroed after the cvar is set and not before, since the change itself may print a notify
        // text.
        cgMessages.notifyPos = cgMessages.notifyLastPos = 0;
        CG_AddToNotify("kept");
        EXPECT_EQ(cgMessages.notifyPos, t.pos) << t.seconds;
    }
}

TEST_F(ChatTest, ChatLinesUseAtMostEightLinesAndRememberTheTeam)
{
    set("cg_teamChatHeight", "12");
    cgs.clientinfo[4].team = TEAM_ALLIES;
    // Client 4 of the allies speaks only the last line, so the team stored for it must differ from
    // its neighbour's.
    for (int i = 0; i < 10; i++)
        CG_AddToTeamChat(va("line %d", i), i == 9 ? 4 : 3);
    EXPECT_EQ(cgMessages.teamChatPos, 10);
    // The height of 12 is held at 8, so after 10 lines the oldest one still shown is 10 - 8 = 2.
    EXPECT_EQ(cgMessages.teamLastChatPos, 2);
    EXPECT_EQ(chatLine(9), "line 9");
    EXPECT_EQ(cgMessages.teamChatMsgTeams[9 % 8], TEAM_ALLIES);
    EXPECT_EQ(cgMessages.teamChatMsgTeams[8 % 8], TEAM_AXIS);

    set("cg_teamChatTime", "0");
    CG_AddToTeamChat("gone", 3);
    EXPECT_EQ(cgMessages.teamChatPos, 0);
}

TEST_F(ChatTest, TextChatDropsTheEscapeCharacterAndPrintsWithoutControls)
{
    // Character 0x19 is removed from the chat line itself, while 0x07 stays in the line and is
    // left out only on the console. The hex escape ends at the t; a following letter from a to f
    // would be read as part of it.
    serverCommand("tchat \"P3: hi\x19there\x07\" 3 0");
    EXPECT_EQ(chatLine(0), "P3: hithere\x07");
    EXPECT_TRUE(printed("P3: hithere\n"));

    set("cg_teamChatsOnly", "1");
    serverCommand("chat \"everyone\" 3 0");
    // Still 1 from the team line above: the chat to everyone is neither stored nor printed.
    EXPECT_EQ(cgMessages.teamChatPos, 1);
    EXPECT_FALSE(printed("everyone"));
}

TEST_F(ChatTest, VoiceChatFilesGiveLinesIconsAndAGender)
{
    loadAxisChats("female\n"
                  "Hi {\n"
                  "  sound/chat/hi.wav \"Hi!\" sprites/hi\n"
                  "  sound/chat/hello.wav \"Hello!\"\n"
                  "}\n"
                  "Medic {\n"
                  "  sound/chat/medic.wav \"Medic!\"\n"
                  "}\n");
    const voiceChatList_t& list = voiceChatLists[0];
    EXPECT_EQ(list.gender, GENDER_FEMALE);
    ASSERT_EQ(list.numVoiceChats, 2);
    EXPECT_STREQ(list.voiceChats[0].id, "Hi");
    ASSERT_EQ(list.voiceChats[0].numSounds, 2);
    EXPECT_STREQ(list.voiceChats[0].chats[1], "Hello!");
    EXPECT_EQ(shaderName(list.voiceChats[0].sprite[0]), "sprites/hi");
    // A line without a sprite of its own gets the default one, even when another line of the same
    // chat names one.
    EXPECT_EQ(shaderName(list.voiceChats[0].sprite[1]), "sprites/voiceChat");
    EXPECT_STREQ(list.voiceChats[1].id, "Medic");
    EXPECT_STREQ(list.name, "custom/test/voice/km_terror_chat.voice");
    EXPECT_TRUE(printed("voice chat memory size = "));
    // the allies' file is missing
    EXPECT_TRUE(printed("^1voice chat file not found: custom/test/voice/km_specops_chat.voice\n"));
    // A file that exists and is already loaded as list 0 gives -1 here, just as a missing one
    // does.
    EXPECT_EQ(CG_HeadModelVoiceChats("custom/test/voice/km_terror_chat.voice"), -1);
    // a missing head model file is told in the plain form
    EXPECT_EQ(CG_HeadModelVoiceChats("custom/test/voice/head.voice"), -1);
    EXPECT_TRUE(printed("voice chat file not found: custom/test/voice/head.voice\n"));
    EXPECT_FALSE(printed("^1voice chat file not found: custom/test/voice/head.voice\n"));
}

TEST_F(ChatTest, BrokenVoiceChatFilesStopWithTheirMessages)
{
    const std::string chat = "x {\n  a.wav \"A\"\n}\n";
    const struct
    {
        std::string text;
        const char* message;
        int chats;
    } cases[] = {
        {"robot\n" + chat, "^1expected gender not found in voice chat file: f.voice\n", 0},
        {"male\nx a.wav \"A\"\n}\n", "^1expected { found a.wav in voice chat file: f.voice\n", 0},
        {"male\n" + chat + "y", "", 1},
        {"", "", 0},
    };
    for (const auto& c : cases)
    {
        writeFile("f.voice", c.text);
        // List 2 serves as scratch space, apart from the first list that the axis file fills.
        voiceChatList_t* list = &voiceChatLists[2];
        std::memset(list, 0, sizeof(*list));
        const bool ok = CG_ParseVoiceChats("f.voice", list, MAX_VOICECHATS) != kfalse;
        // Parsing succeeds exactly where no message is expected. An empty file is a success with
        // no chats, and an id at the very end without a block ends the file quietly, keeping the
        // chat before it.
        EXPECT_EQ(ok, c.message[0] == 0) << c.text;
        if (c.message[0])
        {
            EXPECT_TRUE(printed(c.message)) << c.message;
        }
        EXPECT_EQ(list->numVoiceChats, c.chats) << c.text;
    }

    // a chat stops at 32 lines: its brace is then read as the next id
    std::string full = "male\nbig {\n";
    for (int i = 0; i < 32; i++)
        full += "  s.wav \"L\"\n";
    writeFile("f.voice", full + "}\n" + chat);
    // With the brace taken as an id, the x of the chat added behind it stands where an opening
    // brace is due. Parsing fails there, but the full chat stays counted.
    EXPECT_FALSE(CG_ParseVoiceChats("f.voice", &voiceChatLists[2], MAX_VOICECHATS));
    EXPECT_EQ(voiceChatLists[2].voiceChats[0].numSounds, 32);
    EXPECT_EQ(voiceChatLists[2].numVoiceChats, 1);
    EXPECT_TRUE(printed("^1expected { found x in voice chat file: f.voice\n"));

    // 32767 bytes load, 32768 are refused
    std::string padded = "male\n" + chat;
    // Trailing blanks bring the file to the wanted size without adding a token.
    padded += std::string(32767 - padded.size(), ' ');
    writeFile("f.voice", padded);
    EXPECT_TRUE(CG_ParseVoiceChats("f.voice", &voiceChatLists[2], MAX_VOICECHATS));
    writeFile("f.voice", padded + " ");
    // The maximum named in the message is itself refused, so the largest file that loads is one
    // byte shorter.
    EXPECT_FALSE(CG_ParseVoiceChats("f.voice", &voiceChatLists[2], MAX_VOICECHATS));
    EXPECT_TRUE(printed("^1voice chat file too large: f.voice is 32768, max allowed is 32768"));
}

TEST_F(ChatTest, TeamVoiceChatsPlayWithIconTextAndLocation)
{
    loadAxisChats(kAxisChats);
    host.setCallLogging(true);
    // In order: 0 for text as well as voice, speaker 3, colour 50, the id, the position and the
    // place name. 50 is the character code of 2, hence ^2 in the line below. The id is matched
    // ignoring case.
    serverCommand("vtchat 0 3 50 hI 10 20 30 \"the yard\"");
    EXPECT_EQ(cgVoiceChats.currentClient, 3);
    EXPECT_EQ(chatLine(0), "^2P3^2 [the yard]:^7 Hi!");
    EXPECT_TRUE(printed("[skipnotify]: ^2P3^2 [the yard]:^7 Hi!\n"));
    EXPECT_EQ(localSounds(), (std::vector<std::string>{"sound/chat/hi.wav"}));
    EXPECT_EQ(shaderName(cg_entities[3].voiceChatSprite), "sprites/hi");
    EXPECT_EQ(cg_entities[3].voiceChatSpriteTime, cg.time + 3000);
    EXPECT_FLOAT_EQ(cg_entities[3].lerpOrigin[1], 20.0f);

    // without a location; a speaker outside the client table speaks as client 0
    serverCommand("vtchat 0 70 51 Hi 0 0 0 \"\"");
    // 70 falls back to client 0, whose name appears in the line. Colour 51 is the character 3, and
    // an empty place name leaves out the brackets.
    EXPECT_EQ(cgVoiceChats.currentClient, 0);
    EXPECT_EQ(chatLine(1), "^3P0:^7 Hi!");
    // everyone's chat: name and white text
    serverCommand("vchat 0 3 50 Hi");
    EXPECT_EQ(chatLine(2), "P3: ^7Hi!");
}

TEST_F(ChatTest, FilteredVoiceChatsAreDroppedSilently)
{
    loadAxisChats(kAxisChats);
    set("cg_noTaunt", "1");
    // Four commands, each stopped for its own reason: a taunt while taunts are off, an unknown id,
    // a chat to everyone under team chats only, and a deafened listener.
    serverCommand("vtchat 0 3 50 taunt 0 0 0 \"\"");
    serverCommand("vtchat 0 3 50 NoSuchChat 0 0 0 \"\"");
    set("cg_teamChatsOnly", "1");
    serverCommand("vchat 0 3 50 Hi");
    vkrFlash.deafness = 0.5f;
    serverCommand("vtchat 0 3 50 Hi 0 0 0 \"\"");
    EXPECT_EQ(cgMessages.teamChatPos, 0);
    EXPECT_TRUE(localSounds().empty());
    // Hearing is restored first, so the next command can only be dropped for being a fireteam
    // chat.
    vkrFlash.deafness = 0;
    serverCommand("vbchat 0 3 50 Hi 0 0 0 \"\"");
    EXPECT_EQ(cgMessages.teamChatPos, 0) << "a fireteam chat is not a team chat";
    // The command that deafness stopped now gets through, which shows that the filter held it
    // back; the other two settings are still on and do not touch a team Hi.
    serverCommand("vtchat 0 3 50 Hi 0 0 0 \"\"");
    EXPECT_EQ(cgMessages.teamChatPos, 1);
}

TEST_F(ChatTest, VoiceOnlyChatsSoundAtTheSpeakerWithoutText)
{
    loadAxisChats(kAxisChats);
    setSnapshot();
    cg.clientNum = 0;
    // The leading 1 asks for voice only: no chat line, just the sound at the speaker, which needs
    // the speaker's entity in the snapshot.
    serverCommand("vtchat 1 3 50 Hi 0 0 0 \"\"");
    bool atSpeaker = false;
    for (const HostSoundCall& call : host.sounds())
        atSpeaker = atSpeaker || call.number == CG_S_STARTSOUND;
    EXPECT_FALSE(atSpeaker) << "client 3 is not in the snapshot";
    cg.snap->numEntities = 1;
    cg.snap->entities[0].number = 3;
    serverCommand("vtchat 1 3 50 Hi 0 0 0 \"\"");
    // This goes over the sounds from the start again; as the first pass found none at a speaker, a
    // match must come from the second command.
    for (const HostSoundCall& call : host.sounds())
        atSpeaker = atSpeaker || (call.number == CG_S_STARTSOUND && call.entityNum == 3 &&
                                  call.name == "sound/chat/hi.wav");
    EXPECT_TRUE(atSpeaker);
    EXPECT_EQ(cgMessages.teamChatPos, 0);
}

TEST_F(ChatTest, ConsoleNotifyTextsReachTheNotifyLines)
{
    set("cg_drawNotifyText", "1");
    CG_Printf("[cgnotify]hello there\n");
    // The marker and the closing line feed are stripped for the notify line. The console gets the
    // text with [skipnotify] in its place.
    EXPECT_EQ(notifyLine(0), "hello there");
    EXPECT_TRUE(printed("[skipnotify]hello there\n"));
    set("cg_drawNotifyText", "0");
    CG_Printf("[cgnotify]quiet\n");
    // Still 1 from the first text: with the setting off, the second one reaches the console alone.
    EXPECT_EQ(cgMessages.notifyPos, 1);
    EXPECT_TRUE(printed("quiet\n"));
}

} // namespace
} // namespace hudtest
