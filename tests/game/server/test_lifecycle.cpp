// Level start, frames and shutdown driven through vmMain.
#include <cmath>
#include <cstdio>

#include "comma_locale.h"
#include "g_official.h"
#include "server_fixture.h"

namespace
{

// Kept at namespace scope because a think callback is a plain function pointer and cannot carry a
// counter. The count runs on from test to test, so a test that reads it sets it to 0 first.
int thinkCalls;

// Moves its entity 10 units along x and asks to be called again 100 ms later. With the 50 ms
// frames of these tests it runs every second frame, and the frame that runs it measures 10 units
// in 0.05 s, a velocity of 200.
void CountingThink(gentity_t* self)
{
    thinkCalls++;
    self->r.currentOrigin[0] += 10;
    self->nextthink = level.time + 100;
}

TEST_F(ServerTest, StartPrintsIdentityAndChecksTheManifest)
{
    StartLevel();
    // Position 0 is required, not just a match somewhere, so this fails if anything is printed
    // ahead of the banner.
    EXPECT_EQ(host.printed.find("------- Game Initialization -------\ngamename: vkr2\n"
                                "gamedate: Nov  8 2026\n"
                                "VKR2 1.0.4: client package manifest referenced\n"),
              0u);
    EXPECT_TRUE(host.Printed("-----------------------------------\n"));
}

// the three callbacks of the shared animation code that the level start installs
TEST_F(ServerTest, StartInstallsTheAnimationScriptCallbacks)
{
    StartLevel();
    EXPECT_NE(level.animScriptData.soundIndex, nullptr);
    EXPECT_NE(level.animScriptData.playSound, nullptr);
    EXPECT_NE(level.animScriptData.animationAssigned, nullptr);
}

struct ManifestCase
{
    const char* name;
    const char* content; // null: no file
    // Passed to the string constructor together with the pointer, so the file has exactly this
    // many bytes. The "empty" case is a file of 0 bytes, unlike the null case, where the file does
    // not exist.
    size_t length;
    const char* error;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ManifestCase. Failure messages then show the case name.
void PrintTo(const ManifestCase& c, std::ostream* os)
{
    *os << c.name;
}

class ManifestTest : public ServerTest, public ::testing::WithParamInterface<ManifestCase>
{
};

// Calls GAME_INIT directly, since the start is expected to end in a fatal error whose text
// ExpectFatal hands back. The empty registration list then proves the order: the manifest is
// checked before the cvars are registered.
TEST_P(ManifestTest, WrongManifestIsFatalBeforeAnythingElse)
{
    const ManifestCase& c = GetParam();
    if (c.content)
        host.files[CLIENT_MANIFEST] = std::string(c.content, c.length);
    else
        host.files.erase(CLIENT_MANIFEST);

    std::string error = ExpectFatal([] { CallVm(GAME_INIT, 1000, 1, 0); });
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(host.registrations.empty()) << "no cvar may be registered after the check fails";
}

// ManifestCase stores just the pointer from c_str(), so the string needs static storage to be
// valid when the test runs. At 32 characters the content is refused as invalid, while the short
// wrong texts of 5 and 6 characters are reported as a version mismatch.
const std::string kThirtyTwo(32, '1');

// The "lineend" case shows that the comparison is exact: the right version followed by a newline
// is still a mismatch. The last argument turns the case names into test names, so they must hold
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestTest,
    ::testing::Values(
        ManifestCase{"missing", nullptr, 0, "Missing/invalid vkr2-1.0.4.pk3 client manifest"},
        ManifestCase{"empty", "", 0, "Missing/invalid vkr2-1.0.4.pk3 client manifest"},
        ManifestCase{"thirtytwo", kThirtyTwo.c_str(), 32,
                     "Missing/invalid vkr2-1.0.4.pk3 client manifest"},
        ManifestCase{"lineend", "1.0.4\n", 6,
                     "VKR2 client package version mismatch; expected 1.0.4"},
        ManifestCase{"older", "1.0.3", 5, "VKR2 client package version mismatch; expected 1.0.4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerTest, StartSetsTheConfigurationStrings)
{
    StartLevel();
    EXPECT_EQ(host.Configstring(CS_GAME_VERSION), "VKR2 1.0.4");
    EXPECT_EQ(host.Configstring(CS_LEVEL_START_TIME), "1000");
    EXPECT_EQ(host.Configstring(CS_MUSIC), "sound/music/test.wav");
    EXPECT_EQ(host.Configstring(CS_MESSAGE), "Test Map");
    EXPECT_EQ(host.Configstring(CS_WARMUP), "");
    EXPECT_EQ(host.Configstring(CS_MULTI_INFO), "\\numspawntargets\\0");
    EXPECT_EQ(host.Configstring(CS_MULTI_MAPWINNER), "\\winner\\-1");
    EXPECT_EQ(host.Configstring(CS_AXIS_WINS), "0");
    EXPECT_EQ(host.Configstring(CS_ALLIED_WINS), "0");
    // friendly fire 2, warmup damage 1 gives 4, anti-lag 128 by default
    EXPECT_EQ(host.Configstring(CS_SERVERTOGGLES), "134");
    EXPECT_EQ(host.Configstring(CS_FILTERCAMS), "0");
    EXPECT_EQ(host.Configstring(CS_CHARGETIMES),
              "\\axs_sld\\20000\\ald_sld\\20000\\axs_mdc\\45000\\ald_mdc\\45000"
              "\\axs_eng\\30000\\ald_eng\\30000\\axs_lnt\\40000\\ald_lnt\\40000"
              "\\axs_cvo\\30000\\ald_cvo\\30000");
    for (int i = 0; i < MAX_MULTI_SPAWNTARGETS; i++)
    {
        // Requires the key itself, so a slot that was not written fails here. The next check then
        // requires that the text written to it is empty.
        ASSERT_TRUE(host.configstrings.count(CS_MULTI_SPAWNTARGETS + i));
        EXPECT_EQ(host.Configstring(CS_MULTI_SPAWNTARGETS + i), "");
    }
    // Indexes are given out in order of registration, starting at 1. A sound registered ahead of
    // these four would shift them all.
    EXPECT_EQ(host.Configstring(CS_SOUNDS + 1), "sound/misc/referee.wav");
    EXPECT_EQ(host.Configstring(CS_SOUNDS + 2), "sound/misc/vote.wav");
    EXPECT_EQ(host.Configstring(CS_SOUNDS + 3), "sound/player/gurp1.wav");
    EXPECT_EQ(host.Configstring(CS_SOUNDS + 4), "sound/player/gurp2.wav");
    EXPECT_EQ(host.Cvar("gamestate"), "2");
}

TEST_F(ServerTest, StartHandsTheHostTheArraysAndGrowsThemSlotBySlot)
{
    StartLevel();
    ASSERT_GE(host.locateCalls.size(), 1u);
    // The first call comes when just the 64 client slots are open; the later calls are checked as
    // steps from this count.
    const LocateCall& first = host.locateCalls[0];
    EXPECT_EQ(first.entities, (void*)g_entities);
    EXPECT_EQ(first.count, 64);
    EXPECT_EQ(first.entitySize, (int)sizeof(gentity_t));
    // The host knows only the player state inside each client, so it gets the address of the first
    // one and steps by the full size of gclient_t to reach the next.
    EXPECT_EQ(first.clients, (void*)&g_clients[0].ps);
    EXPECT_EQ(first.clientSize, (int)sizeof(gclient_t));

    // the body queue takes slots after the clients; each growth opens exactly one more
    // slot; freed slots are reused early in the level
    EXPECT_GE(level.num_entities, MAX_CLIENTS + BODY_QUEUE_SIZE);
    for (size_t i = 1; i < host.locateCalls.size(); i++)
        EXPECT_EQ(host.locateCalls[i].count, host.locateCalls[i - 1].count + 1);
    EXPECT_EQ(host.locateCalls.back().count, level.num_entities);

    // a slot freed during the start is reused; the next one opens a new slot
    size_t calls = host.locateCalls.size();
    int n = level.num_entities;
    G_FreeEntity(&g_entities[n - 1]);
    gentity_t* reused = G_Spawn();
    // Any slot below n will do, because the reused slot need not be the one just freed. It must be
    // the last free one, though: the following spawn is expected to open slot n, which raises the
    // reported count to n + 1.
    EXPECT_LT(reused->s.number, n);
    EXPECT_EQ(host.locateCalls.size(), calls);
    gentity_t* opened = G_Spawn();
    EXPECT_EQ(opened->s.number, n);
    ASSERT_EQ(host.locateCalls.size(), calls + 1);
    EXPECT_EQ(host.locateCalls.back().count, n + 1);

    EXPECT_EQ(level.maxclients, 20);
    // Slots are reserved for 64 clients but maxclients is 20, so entity 19 is the last one tied to
    // a client and entity 20 has none.
    EXPECT_EQ(g_entities[19].client, &g_clients[19]);
    EXPECT_EQ(g_entities[20].client, nullptr);
}

TEST_F(ServerTest, StartSpawnsTheWorldAndReportsMissingPieces)
{
    StartLevel();
    const gentity_t* world = &g_entities[ENTITYNUM_WORLD];
    EXPECT_STREQ(world->classname, "worldspawn");
    EXPECT_EQ(world->s.number, ENTITYNUM_WORLD);
    EXPECT_EQ(world->spawnflags, 8);
    // The spawnflags of worldspawn are copied here; the shutdown tests depend on the same bits
    // when they look at the game type.
    EXPECT_EQ(world->r.worldflags, 8);
    EXPECT_FALSE(level.spawning);
    EXPECT_TRUE(host.Printed("Enable spawning!\n"));
    EXPECT_TRUE(host.Printed("Disable spawning!\n"));
    // G_Find compares the string field at the given byte offset, and a null start means searching
    // from the first entity.
    const gentity_t* knife = G_Find(nullptr, (int)offsetof(gentity_t, classname), "weapon_knife");
    ASSERT_NE(knife, nullptr) << "an item class spawns through the item list";
    // the location target before it in the entity text keeps the first slot after the
    // body queue
    const gentity_t* location =
        G_Find(nullptr, (int)offsetof(gentity_t, classname), "target_location");
    ASSERT_NE(location, nullptr);
    EXPECT_GE(location->s.number, MAX_CLIENTS + BODY_QUEUE_SIZE);
    EXPECT_LT(location->s.number, knife->s.number);
    EXPECT_EQ(knife->s.origin[0], 16.0f);
    ASSERT_NE(level.gameManager, nullptr) << "the map's script_multiplayer";
    EXPECT_STREQ(level.gameManager->scriptName, "game_manager");
    EXPECT_FALSE(host.Printed("^1ERROR No 'script_multiplayer' found in map\n"));
    // A map without a tracemap is reported on the console but does not stop the start.
    EXPECT_TRUE(host.Printed("^1ERROR No tracemap found for map\n"));
    EXPECT_TRUE(host.Printed("Not logging to disk.\n"));
}

TEST_F(ServerTest, UnofficialMapOnOfficialServerQueuesTheDefaultMap)
{
    StartLevel();
    ASSERT_EQ(host.consoleCommands.size(), 1u);
    EXPECT_EQ(host.consoleCommands[0], "wait 2 ; map dev_izuzedara\n");
    EXPECT_EQ(level.framenum, 0) << "the level starts anyway";

    // Drops the command queued by the first start; without this the empty check below would fail
    // whatever the second start did.
    host.Reset();
    host.serverinfo = "\\mapname\\OBJ_Delta";
    StartLevel();
    EXPECT_TRUE(host.consoleCommands.empty());

    host.Reset();
    host.SetCvar("sv_official", "0");
    StartLevel();
    EXPECT_TRUE(host.consoleCommands.empty());
}

// The first think is due 100 ms after the start and the last at 5000 ms, which makes 50 calls in
// 100 frames. Frame 100 is itself a think frame, so the velocity measured at the end is 200 and
// not 0.
TEST_F(ServerTest, HundredFramesRunThinksAndAdvanceTheClocks)
{
    StartLevel();
    gentity_t* thinker = G_Spawn();
    thinker->think = CountingThink;
    thinker->nextthink = level.time + 100;
    thinkCalls = 0;

    RunFrames(100);

    EXPECT_EQ(level.framenum, 100);
    EXPECT_EQ(level.time, kStartTime + 5000);
    EXPECT_EQ(level.previousTime, kStartTime + 4950);
    EXPECT_EQ(level.timeCurrent, kStartTime + 5000);
    EXPECT_EQ(thinkCalls, 50);
    EXPECT_FLOAT_EQ(thinker->instantVelocity[0], 200.0f);
}

TEST_F(ServerTest, NullThinkIsFatal)
{
    StartLevel();
    gentity_t* broken = G_Spawn();
    // Due in the very next frame while think is still null, so that one frame has to raise the
    // error.
    broken->nextthink = level.time + 50;
    EXPECT_EQ(ExpectFatal([] { CallVm(GAME_RUN_FRAME, level.time + 50); }), "NULL ent->think");
}

TEST_F(ServerTest, TwoFramesAtOneLevelTimeKeepTheMeasuredVelocity)
{
    StartLevel();
    gentity_t* thinker = G_Spawn();
    thinker->think = CountingThink;
    thinker->nextthink = level.time + 50;
    RunFrames(1);
    ASSERT_FLOAT_EQ(thinker->instantVelocity[0], 200.0f);

    // Makes the think due again without any time passing. The entity moves 10 units in 0 ms, and
    // dividing by that interval would give infinity, or NaN on the axes that did not move, so the
    // earlier velocity has to stand.
    thinker->nextthink = level.time;
    CallVm(GAME_RUN_FRAME, level.time);
    for (float v : thinker->instantVelocity)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(thinker->instantVelocity[0], 200.0f);
}

TEST_F(ServerTest, EventEntityIsFreedOnlyAfterMoreThan300Ms)
{
    StartLevel();
    // The fractions show how the position is made whole: 1.9 becomes 1 and -1.9 becomes -1, which
    // is truncation toward zero. Rounding down would give -2.
    vec3_t origin = {1.9f, -1.9f, 0};
    gentity_t* te = G_TempEntity(origin, EV_GENERAL_SOUND);
    EXPECT_EQ(te->s.eType, ET_EVENTS + EV_GENERAL_SOUND);
    EXPECT_EQ(te->s.pos.trBase[0], 1.0f);
    EXPECT_EQ(te->s.pos.trBase[1], -1.0f);
    EXPECT_TRUE(te->r.linked);

    RunFrames(6); // exactly 300 ms
    EXPECT_TRUE(te->inuse);
    RunFrames(1);
    EXPECT_FALSE(te->inuse);
    EXPECT_STREQ(te->classname, "freed");
}

// With the restarted flag set, the three frames return without moving the frame counter or the
// level time.
TEST_F(ServerTest, RestartedLevelRunsNoFrame)
{
    StartLevel();
    level.restarted = ktrue;
    RunFrames(3);
    EXPECT_EQ(level.framenum, 0);
    EXPECT_EQ(level.time, kStartTime);
}

// Two normal frames bring the clock to 100 ms, then ten paused ones add 500 ms that the match
// clock must not count. The think is set 1000 ms ahead, beyond the 600 ms covered here, so it does
// not run and its nextthink shows the shift alone.
TEST_F(ServerTest, PauseHoldsTheMatchClockAndShiftsThinks)
{
    StartLevel();
    gentity_t* thinker = G_Spawn();
    thinker->think = CountingThink;
    thinker->nextthink = level.time + 1000;
    RunFrames(2);
    int matchClock = level.timeCurrent;

    level.match_pause = 1;
    RunFrames(10);
    EXPECT_EQ(level.timeCurrent, matchClock);
    EXPECT_EQ(thinker->nextthink, kStartTime + 1000 + 500);
    EXPECT_EQ(host.Configstring(CS_LEVEL_START_TIME), std::to_string(kStartTime + 450));
}

TEST_F(ServerTest, UnknownCommandsAnswerMinusOne)
{
    StartLevel();
    for (int command : {14, -1, 1000})
        EXPECT_EQ(CallVm(command), -1) << command;
}

TEST_F(ServerTest, BuiltInBotFrameIsSkippedWithTheBotLibrary)
{
    host.SetCvar("vexabot_enable", "1");
    StartLevel();
    EXPECT_TRUE(host.Printed("Vexa-bot initialization failed; check vexabot_path.\n"));
    EXPECT_EQ(CallVm(BOTAI_START_FRAME, 100), 0);
}

TEST_F(ServerTest, SnapshotCallbackSendsOrdinaryEntities)
{
    StartLevel();
    gentity_t* missile = G_Spawn();
    missile->s.eType = ET_MISSILE;
    missile->s.weapon = 3;
    // The arguments are the entity and the client who would receive it; an answer of 1 lets the
    // entity into that client's snapshot.
    EXPECT_EQ(CallVm(GAME_SNAPSHOT_CALLBACK, missile->s.number, 0), 1);
}

TEST_F(ServerTest, ShutdownClosesTheLogAndLatchesAnUnsupportedGametype)
{
    host.SetCvar("g_log", "games.log");
    StartLevel();
    CallVm(GAME_SHUTDOWN, 0);

    const std::string& log = host.files["games.log"];
    // The log stamps minutes and seconds of level time, so a start at 1000 ms reads 0:01.
    EXPECT_NE(log.find("0:01 InitGame: \\mapname\\testmap"), std::string::npos);
    EXPECT_NE(log.find("ShutdownGame:\n"), std::string::npos);
    EXPECT_NE(log.find(std::string(60, '-') + "\n"), std::string::npos);
    EXPECT_EQ(level.logFile, 0);
    EXPECT_TRUE(host.Printed("==== ShutdownGame ====\n"));
    // last man standing on a map without it (bit 8) and with objective play (bit 1 clear)
    EXPECT_EQ(host.Cvar("g_gametype"), "2");
}

TEST_F(ServerTest, ShutdownKeepsLastManStandingWhenObjectivePlayIsUnsupportedToo)
{
    // Flags 9 are bits 8 and 1 together: neither last man standing nor objective play is
    // supported. There is then nothing to fall back to, and the game type stays 5. The text must
    // be set before the start, which spawns from it.
    host.SetEntityText("{ \"classname\" \"worldspawn\" \"spawnflags\" \"9\" }");
    StartLevel();
    CallVm(GAME_SHUTDOWN, 0);
    EXPECT_EQ(host.Cvar("g_gametype"), "5");
}

TEST_F(ServerTest, VoteSurvivesTheLevelResetAndRemapsDoNot)
{
    StartLevel();
    level.voteInfo.voteTime = 4321;
    level.voteInfo.voteYes = 3;
    strcpy(level.voteInfo.voteString, "kick someone");
    AddRemap("textures/a", "textures/b", 1.5f);
    // Proves that the remap is registered, so the empty string at the end means it was cleared and
    // not that it was missing all along.
    ASSERT_STRNE(BuildShaderStateConfig(), "");
    CallVm(GAME_SHUTDOWN, 1);

    host.SetEntityText(kTestMapEntities);
    // A start time other than the first one shows that the level data was really set up again
    // around the surviving vote.
    StartLevel(9000);
    EXPECT_EQ(level.voteInfo.voteTime, 4321);
    EXPECT_EQ(level.voteInfo.voteYes, 3);
    EXPECT_STREQ(level.voteInfo.voteString, "kick someone");
    EXPECT_EQ(level.startTime, 9000);
    // No carrier is -1 because 0 is a valid client number; a level that was merely zeroed would
    // name client 0 as the carrier.
    EXPECT_EQ(level.vkrBombCarrier, -1);
    EXPECT_EQ(level.vkrVipCarrier, -1);
    EXPECT_STREQ(BuildShaderStateConfig(), "");
}

// Round 1 lies inside a match, so the 3 wins are kept and published. Round 0 begins a new match,
// so the same 3 wins are set back to 0 in both the cvar and the configuration string.
TEST_F(ServerTest, LastManStandingKeepsWinsWithinAMatch)
{
    host.SetCvar("g_currentRound", "1");
    host.SetCvar("g_axiswins", "3");
    StartLevel();
    EXPECT_EQ(host.Configstring(CS_AXIS_WINS), "3");

    host.Reset();
    host.SetCvar("g_currentRound", "0");
    host.SetCvar("g_axiswins", "3");
    StartLevel();
    EXPECT_EQ(host.Cvar("g_axiswins"), "0");
    EXPECT_EQ(host.Configstring(CS_AXIS_WINS), "0");
}

// Writes official.dat so that the pak list unmasks to the given checksums.
void WriteOfficialFile(const std::vector<int>& checksums)
{
    double masks[OFFICIAL_PAKS];
    // The masks run 1000.25, 1007.25 and so on. The quarter is exact in binary and puts a decimal
    // point into the file, which the comma locale test relies on.
    for (int i = 0; i < OFFICIAL_PAKS; i++)
        masks[i] = 1000.25 + i * 7;
    char file[OFFICIAL_FILE_SIZE + 1];
    // A failed ASSERT returns from this helper alone, and the calling test goes on without the
    // file.
    ASSERT_TRUE(
        G_WriteOfficialText(checksums.data(), (int)checksums.size(), masks, file, sizeof(file)));
    ASSERT_EQ(strlen(file), 544u);
    host.files["official.dat"] = file;
}

TEST_F(ServerTest, OfficialPakCheckAcceptsTheListedPaks)
{
    host.SetCvar("sv_pakNames", "pak0 vkr2");
    host.SetCvar("sv_paks", "123456789 987654321 ");
    WriteOfficialFile({123456789, 987654321});
    StartLevel();
    // The pak check belongs to the frame and not to the level start, so one frame has to run
    // before the flag is set.
    RunFrames(1);
    EXPECT_TRUE(level.vkrOfficialChecked);
}

TEST_F(ServerTest, OfficialPakCheckReadsItsFileTheSameUnderACommaLocale)
{
    host.SetCvar("sv_pakNames", "pak0 vkr2");
    host.SetCvar("sv_paks", "123456789 987654321 ");
    WriteOfficialFile({123456789, 987654321}); // written with decimal points
    // Switched after the file is written, so that reading it is what happens under the comma
    // locale.
    KVR_USE_COMMA_LOCALE();
    StartLevel();
    RunFrames(1); // a value read as its whole part would unmask wrong and be fatal
    EXPECT_TRUE(level.vkrOfficialChecked);
}

TEST_F(ServerTest, OfficialPakCheckRefusesOtherPaks)
{
    host.SetCvar("sv_pakNames", "pak0 evil");
    // The first checksum is on the list and the second, 5, is not: one unlisted pak is enough for
    // the refusal. The level itself still starts, and the error comes with the first frame.
    host.SetCvar("sv_paks", "123456789 5 ");
    WriteOfficialFile({123456789, 987654321});
    StartLevel();
    EXPECT_EQ(ExpectFatal([] { CallVm(GAME_RUN_FRAME, level.time + 50); }),
              "Invalid or modified paks referenced, can not run official server.\n");
    EXPECT_TRUE(host.Printed("Referenced paks: pak0 evil\n"));
}

TEST_F(ServerTest, OfficialPakCheckWaitsForThePakNamesAndNeedsItsFile)
{
    StartLevel();
    // While sv_pakNames is empty the check is put off, so two frames pass although there is no
    // official.dat. Once a name is set, the next frame looks for the file and its absence is
    // fatal.
    RunFrames(2);
    EXPECT_FALSE(level.vkrOfficialChecked);

    host.SetCvar("sv_pakNames", "pak0");
    EXPECT_EQ(ExpectFatal([] { CallVm(GAME_RUN_FRAME, level.time + 50); }),
              "Official file not found or corrupted, can not run official server.\n");
    EXPECT_TRUE(host.Printed("^1WARNING: Server failed to load official.dat\n"));
}

TEST_F(ServerTest, UnpureServerLeavesOfficialMode)
{
    host.SetCvar("sv_pure", "0");
    StartLevel();
    RunFrames(1);
    EXPECT_TRUE(host.Printed("Unpure server detected, setting sv_offical to zero.\n"));
    EXPECT_EQ(host.Cvar("sv_official"), "0");
}

// One text with the expected answers for its two uses: as a bare name in a command, and as a value
// between double quotes.
struct CommandTextCase
{
    const char* text;
    bool safeName;
    bool safeQuoted;
};

// Spaces, semicolons and slashes rule a text out as a name but are plain characters inside quotes.
// A double quote, newline or carriage return would end the quoted value, so these fail both
// checks. The empty text is no name, yet it is a valid quoted value.
TEST(CommandText, NamesAndQuotedValuesAreCheckedBeforeComposingCommands)
{
    const CommandTextCase cases[] = {
        {"oasis", true, true},
        {"dev_izuzedara-2", true, true},
        {"vstr d1", false, true},
        {"map a ; set nextmap vstr b", false, true},
        {"x\" ; quit ; \"", false, false},
        {"x\nquit", false, false},
        {"x\rquit", false, false},
        {"../etc", false, true},
        {"", false, true},
    };
    for (const CommandTextCase& c : cases)
    {
        EXPECT_EQ(G_IsSafeCommandName(c.text) != 0, c.safeName) << c.text;
        EXPECT_EQ(G_IsSafeQuotedCommandValue(c.text) != 0, c.safeQuoted) << c.text;
    }
}

} // namespace
