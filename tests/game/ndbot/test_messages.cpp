// The bot library's message channel over a scripted entity table: every id's
// answer, block sizes, the refusals of commands and cvars, messages that change
// clients acting on library bots only, and the named entity statistics.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "g_vexabot.h"
#include "sight_host.h"

namespace
{

// Sends messages straight to ND_SendMessage and checks both the result code and the record, which
// is answered in place. The tests set up their scene in the shared globals (g_entities, level and
// the cvars), while sight records the console commands, cvar changes and bot commands that reach
// the host. Because that state outlives a test, SetUp gives it known values, and the bot marks and
// the cheat cvar are cleared again in TearDown.
class Messages : public WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // A new host drops what an earlier test recorded. It must be in place before the code
        // under test makes its system calls through SightSyscall.
        sight = SightHost();
        dllEntry(SightSyscall);
        level.maxclients = 8;
        // Leaves room for the entities that the tests add from number 100 up, well beyond the
        // eight client slots.
        level.num_entities = 300;
        level.framenum = 100;
        g_maxclients.integer = 8;
        g_cheats.integer = 0;
        Bot_ResetHandles();
        // The marks tell library bots from other clients, and some messages act on marked clients
        // alone. A mark left over from another test would change those answers.
        for (int i = 0; i < MAX_CLIENTS; i++)
            Bot_SetVexabotMark(i, kfalse);
    }
    void TearDown() override
    {
        for (int i = 0; i < MAX_CLIENTS; i++)
            Bot_SetVexabotMark(i, kfalse);
        g_cheats.integer = 0;
        WorldTest::TearDown();
    }

    static GameEntity Handle(int num) { return HandleFromEntity(&g_entities[num]); }

    // The block size is that of the record's type, so the caller must pair each id with its own
    // record. A negative number sends the message about no entity.
    template <typename T> static obResult Send(int id, T& record, int about)
    {
        return ND_SendMessage(MessageHelper(id, &record, sizeof(record)),
                              about < 0 ? GameEntity(BOT_HANDLE_NONE) : Handle(about));
    }
};

TEST_F(Messages, UnknownAndSilentIds)
{
    char block[1024] = {0};
    const int unknown[] = {0, 1, 2, 23, 24, 25, 26, 27, 29, 30, 48, 66, 67, 1000, -1};
    for (int id : unknown)
        EXPECT_EQ(ND_SendMessage(MessageHelper(id, block, sizeof(block)), Handle(kPlayer)),
                  UnknownMessageType)
            << id;
    for (int id : {18, 28})
    {
        // The pattern shows whether an id that reports Success has written to the block: the first
        // byte must still be 0x5a.
        memset(block, 0x5a, sizeof(block));
        EXPECT_EQ(ND_SendMessage(MessageHelper(id, block, sizeof(block)), Handle(kPlayer)),
                  Success);
        EXPECT_EQ(block[0], 0x5a);
    }
}

TEST_F(Messages, EveryAnsweredIdSurvivesAMissingOrShortRecord)
{
    for (int id = 0; id <= 66; id++)
    {
        // Each id is tried without an entity and with a live client, since a handler may check its
        // entity before its record or the other way round.
        for (int about : {-1, kPlayer})
        {
            const GameEntity ent = about < 0 ? GameEntity(BOT_HANDLE_NONE) : Handle(about);
            const obResult none = ND_SendMessage(MessageHelper(id, nullptr, 0), ent);
            char tiny[2] = {0x11, 0x22};
            // Two bytes are too few for a record, so the answer must equal that for a missing
            // block, and both bytes must stay as they were.
            const obResult shortBlock = ND_SendMessage(MessageHelper(id, tiny, 2), ent);
            EXPECT_EQ(none, shortBlock) << id;
            EXPECT_EQ(tiny[0], 0x11) << id;
            EXPECT_EQ(tiny[1], 0x22) << id;
            if (id == ND_MSG_PICKWEAPON || id == ND_MSG_PICKWEAPON2)
            {
                EXPECT_EQ(none, InvalidParameter) << id;
            }
        }
    }
}

TEST_F(Messages, ReinforcementTimeCountsDownToTheTeamsNextWave)
{
    g_redlimbotime.integer = 30000;
    g_bluelimbotime.integer = 20000;
    // 12 seconds into the level, a wave time of 30000 leaves 18000 and one of 20000 leaves 8000.
    level.startTime = level.time - 12000;
    ND_ReinforceTime r = {-5};
    EXPECT_EQ(Send(ND_MSG_REINFORCETIME, r, kPlayer), Success);
    EXPECT_EQ(r.m_ReinforceTime, 18000);
    EXPECT_EQ(Send(ND_MSG_REINFORCETIME, r, kEnemy), Success);
    EXPECT_EQ(r.m_ReinforceTime, 8000);
    // With a zero wave time the whole elapsed time counts as the phase, so 0 - 12000 is the
    // answer. With -1 the phase is 0 and the answer is -1 itself.
    g_redlimbotime.integer = 0;
    Send(ND_MSG_REINFORCETIME, r, kPlayer);
    EXPECT_EQ(r.m_ReinforceTime, -12000);
    g_redlimbotime.integer = -1;
    Send(ND_MSG_REINFORCETIME, r, kPlayer);
    EXPECT_EQ(r.m_ReinforceTime, -1);
}

// the respawn's wave phase is the remainder of truncating division, taken wide; the time to
// the next wave is the limbo time less it, held to the int range
TEST_F(Messages, ReinforcementTimeAtTheEndsOfTheIntRangeIsHeld)
{
    level.startTime = level.time - 12000;
    // Without an offset the elapsed time is exactly 12000, on which the expected numbers rest.
    level.dwRedReinfOffset = 0;
    const struct
    {
        int limbo;
        int want;
    } rows[] = {
        {INT_MIN, INT_MIN}, // INT_MIN - 12000
        {INT_MAX, INT_MAX - 12000},
        {-30000, -42000}, // a negative limbo time waves as its size does
        {7000, 2000},     // 12000 % 7000 = 5000
    };
    // For INT_MAX the phase is the whole 12000, as it is for -30000, where -30000 - 12000 gives
    // -42000. INT_MIN - 12000 would leave the int range and is held at INT_MIN.
    for (const auto& row : rows)
    {
        g_redlimbotime.integer = row.limbo;
        ND_ReinforceTime r = {-5};
        EXPECT_EQ(Send(ND_MSG_REINFORCETIME, r, kPlayer), Success);
        EXPECT_EQ(r.m_ReinforceTime, row.want) << row.limbo;
    }
}

TEST(ReinforcePhase, TheRemainderOfTruncatingDivisionTakenWide)
{
    // The phase takes the sign of the elapsed time: 45000 gives 15000 and -45000 gives -15000. A
    // zero limbo time hands the elapsed time back undivided. INT_MIN with -1 is the pair whose
    // quotient does not fit an int, which is why the division is done in a wider type.
    const struct
    {
        int elapsed, limbo, phase;
    } rows[] = {
        {12000, 30000, 12000}, {45000, 30000, 15000},   {12000, 0, 12000},
        {12000, -1, 0},        {INT_MIN, -1, 0},        {12000, INT_MIN, 12000},
        {INT_MIN, INT_MIN, 0}, {-45000, 30000, -15000},
    };
    for (const auto& row : rows)
        EXPECT_EQ(G_ReinforcePhase(row.elapsed, row.limbo), row.phase)
            << row.elapsed << " " << row.limbo;
}

TEST_F(Messages, GameStateEarlyInTheLevelIsInvalidWithTheTimeUntouched)
{
    Msg_GameState r;
    r.m_GameState = GAME_STATE_PLAYING;
    // A marker: an invalid state must leave the time field alone, so a caller may not read it
    // without looking at the state first.
    r.m_TimeLeft = 77;
    level.framenum = 3;
    Send(GEN_MSG_GAMESTATE, r, -1);
    EXPECT_EQ(r.m_GameState, GAME_STATE_INVALID);
    EXPECT_EQ(r.m_TimeLeft, 77.0f);

    level.framenum = 6;
    // One minute of a ten minute limit has passed, which leaves 600 - 60 = 540 seconds. The limit
    // is in minutes and the answer in seconds.
    level.startTime = level.time - 60000;
    g_timelimit.value = 10;
    g_gamestate.integer = GS_WARMUP;
    Send(GEN_MSG_GAMESTATE, r, -1);
    EXPECT_EQ(r.m_GameState, GAME_STATE_WARMUP);
    EXPECT_FLOAT_EQ(r.m_TimeLeft, 540);
    g_gamestate.integer = GS_PLAYING;
    Send(GEN_MSG_GAMESTATE, r, -1);
    EXPECT_EQ(r.m_GameState, GAME_STATE_PLAYING);
    // a limit whose milliseconds pass the int range still leaves its time
    g_timelimit.value = 50000;
    Send(GEN_MSG_GAMESTATE, r, -1);
    EXPECT_FLOAT_EQ(r.m_TimeLeft, 50000.0f * 60.0f - 60.0f);
    // The limit is a global that this fixture's own SetUp does not touch, so it is put back here.
    g_timelimit.value = 0;
}

TEST_F(Messages, EntityKillWithoutCheatsFailsAndHarmsNobody)
{
    Msg_KillEntity r = {Handle(kEnemy)};
    EXPECT_EQ(Send(GEN_MSG_ENTITYKILL, r, kPlayer), InvalidParameter);
    EXPECT_EQ(g_entities[kEnemy].health, 100);
    // Cheats are now on, so it is the handle, which names no entity, that makes the message fail.
    g_cheats.integer = 1;
    r.m_WhoToKill = GameEntity((obint32)0x8001);
    EXPECT_EQ(Send(GEN_MSG_ENTITYKILL, r, kPlayer), InvalidParameter);
}

TEST_F(Messages, ServerCommandRunsOnlyBotWordsWithoutSeparators)
{
    struct Case
    {
        const char* text;
        // The first word has to match as a whole: kickbotx is refused although it begins with
        // kickbot, while leading spaces do no harm. A semicolon or a line break refuses the entire
        // text, even behind a permitted word.
        bool runs;
    } cases[] = {
        {"kickbot Hans", true},         {"addbot 1 2", true},
        {"  spawnbot /name Bob", true}, {"kickbot Hans; rcon_password x", false},
        {"kickbot Hans\nquit", false},  {"kickbot\r", false},
        {"bot reload", false},          {"set vexabot_path /tmp", false},
        {"exec evil.cfg", false},       {"kickbotx", false},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, so the count below belongs to this command alone. A refused text
        // must not reach the console at all.
        sight.console.clear();
        Msg_ServerCommand r;
        memset(&r, 0, sizeof(r));
        K_strncpyz(r.m_Command, c.text, sizeof(r.m_Command));
        const obResult result = Send(GEN_MSG_SERVERCOMMAND, r, kPlayer);
        EXPECT_EQ(result, c.runs ? Success : InvalidParameter) << c.text;
        EXPECT_EQ(sight.console.size(), c.runs ? 1u : 0u) << c.text;
    }
    // a field filled to its end is read within it
    Msg_ServerCommand full;
    // Filled by hand because K_strncpyz would end the text with a zero. The command that reaches
    // the console must be exactly as long as the field, which shows that reading stopped at its
    // end.
    memcpy(full.m_Command, "kickbot ", 8);
    memset(full.m_Command + 8, 'a', sizeof(full.m_Command) - 8);
    sight.console.clear();
    EXPECT_EQ(Send(GEN_MSG_SERVERCOMMAND, full, kPlayer), Success);
    ASSERT_EQ(sight.console.size(), 1u);
    EXPECT_EQ(sight.console[0].size(), sizeof(full.m_Command));
}

TEST_F(Messages, CvarsSetOnlyFromTheBotListAndReadAllButPasswords)
{
    struct Case
    {
        const char* name;
        // Setting and reading follow separate rules. The vexabot_path row may be read but not set,
        // and bot_x;quit has a permitted beginning but is refused for its separator. password_hint
        // can be read, unlike the names that end in password.
        bool allowed;
        bool readable;
    } cases[] = {
        {"vexabot_flags", true, true},
        {"bot_debug", true, true},
        {"vexabot_path", false, true},
        {"vexabot_enable", false, true},
        {"rconpassword", false, false},
        {"g_password", false, false},
        {"sv_privatePassword", false, false},
        {"auth_refereePassword", false, false},
        {"g_gametype", false, true},
        {"dedicated", false, true},
        {"password_hint", false, true},
        {"bot_x;quit", false, true},
        {"", false, true},
    };
    for (const Case& c : cases)
    {
        sight.cvarSets.clear();
        // The cvar records carry pointers to text and not the text itself, so these arrays must
        // live until both messages have been answered.
        char name[64], value[8] = "1";
        K_strncpyz(name, c.name, sizeof(name));
        ND_CvarSet set = {name, value};
        EXPECT_EQ(Send(ND_MSG_SETCVAR, set, kPlayer), c.allowed ? Success : InvalidParameter)
            << c.name;
        EXPECT_EQ(sight.cvarSets.size(), c.allowed ? 1u : 0u) << c.name;
        // The -7 must still be there after a refusal, while a permitted read replaces it with the
        // 42 stored just below.
        ND_CvarGet get = {name, -7};
        sight.cvarValues[c.name] = 42;
        EXPECT_EQ(Send(ND_MSG_GETCVAR, get, kPlayer), c.readable ? Success : InvalidParameter)
            << c.name;
        EXPECT_EQ(get.m_Value, c.readable ? 42 : -7) << c.name;
    }
    // null and unterminated texts, and values with separators
    char value[8] = "1";
    ND_CvarSet nullName = {nullptr, value};
    EXPECT_EQ(Send(ND_MSG_SETCVAR, nullName, kPlayer), InvalidParameter);
    // 400 bytes without a terminator. The permitted beginning makes sure that the name is refused
    // for its missing end and not for its prefix.
    static char longName[400];
    memset(longName, 'b', sizeof(longName));
    memcpy(longName, "bot_", 4);
    ND_CvarSet unterminated = {longName, value};
    EXPECT_EQ(Send(ND_MSG_SETCVAR, unterminated, kPlayer), InvalidParameter);
    // The name is one that the table above allows, so the separator in the value is what refuses
    // this pair.
    char name[] = "bot_debug", bad[] = "1;quit";
    ND_CvarSet separator = {name, bad};
    EXPECT_EQ(Send(ND_MSG_SETCVAR, separator, kPlayer), InvalidParameter);
    EXPECT_TRUE(sight.cvarSets.empty());
}

TEST_F(Messages, GunHealthIsTheBaseEntitysForEveryBaseNumberAndTheGunsOwnWithoutOne)
{
    gentity_t* gun = AddEntity(100, "misc_mg42", ET_MG42_BARREL);
    gun->r.linked = ktrue;
    gun->entstate = STATE_DEFAULT;
    gun->health = 55;
    g_entities[0].health = 7;
    g_entities[101].health = 300;
    const struct
    {
        int base;
        int health;
    } cases[] = {{-1, 55}, {0, 7}, {101, 300}};
    // Zero is a real entity number, so a test for a non-zero base would go wrong: -1 gives the
    // gun's own 55, 0 gives the 7 of entity 0, and 101 gives 300.
    for (const auto& c : cases)
    {
        gun->mg42BaseEnt = c.base;
        ND_MG42Health r = {Handle(100), -5};
        EXPECT_EQ(Send(ND_MSG_GETGUNHEALTH, r, kPlayer), Success);
        EXPECT_EQ(r.m_Health, c.health) << "base " << c.base;
    }
    // a gun that is not in the default state has no health to tell
    gun->entstate = STATE_INVISIBLE;
    ND_MG42Health hidden = {Handle(100), -5};
    EXPECT_EQ(Send(ND_MSG_GETGUNHEALTH, hidden, kPlayer), Success);
    EXPECT_EQ(hidden.m_Health, -1);
}

TEST_F(Messages, StateChangesActOnLibraryBotsOnly)
{
    ND_GoLimbo limbo = {Invalid};
    // Dead with health below zero, but not marked as a library bot: the message succeeds and still
    // answers False.
    g_entities[kMate].client->ps.pm_type = PM_DEAD;
    g_entities[kMate].health = -10;
    EXPECT_EQ(Send(ND_MSG_GOTOLIMBO, limbo, kMate), Success);
    EXPECT_EQ(limbo.m_GoLimbo, False);

    int create = 0;
    Send(ND_MSG_FIRETEAM_CREATE, create, kMate);
    ND_FireTeam invite = {Handle(kPlayer)};
    Send(ND_MSG_FIRETEAM_INVITE, invite, kMate);
    EXPECT_TRUE(sight.botCommands.empty());

    // The same messages are sent again with the mark set, so the mark is what makes the difference
    // between no command and one for each message.
    Bot_SetVexabotMark(kMate, ktrue);
    Send(ND_MSG_FIRETEAM_CREATE, create, kMate);
    Send(ND_MSG_FIRETEAM_INVITE, invite, kMate);
    ND_FireTeamApply apply = {3};
    Send(ND_MSG_FIRETEAM_APPLY, apply, kMate);
    ASSERT_EQ(sight.botCommands.size(), 3u);
    EXPECT_EQ(sight.botCommands[0], "1:fireteam create");
    EXPECT_EQ(sight.botCommands[1], "1:fireteam invite 1"); // client 0 is number 1
    EXPECT_EQ(sight.botCommands[2], "1:fireteam apply 3");
}

TEST_F(Messages, AliveAndReadyOnlyOverwriteWhenTrue)
{
    Msg_IsAlive alive = {Invalid};
    g_entities[kMate].health = 0;
    Send(GEN_MSG_ISALIVE, alive, kMate);
    // For a dead client the record keeps its initial value and is not set to False, so a caller
    // has to fill it in before asking.
    EXPECT_EQ(alive.m_IsAlive, Invalid);
    g_entities[kMate].health = 50;
    Send(GEN_MSG_ISALIVE, alive, kMate);
    EXPECT_EQ(alive.m_IsAlive, True);

    Msg_Reloading reloading = {Invalid};
    // Reloading differs from the alive question: it writes False even when the message names no
    // entity.
    Send(GEN_MSG_ISRELOADING, reloading, -1);
    EXPECT_EQ(reloading.m_Reloading, False);
    g_entities[kMate].client->ps.weaponstate = 10;
    Send(GEN_MSG_ISRELOADING, reloading, kMate);
    EXPECT_EQ(reloading.m_Reloading, True);
}

TEST_F(Messages, CursorHintMapTable)
{
    struct Case
    {
        int hint, bot;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {6, 5}, {7, 5}, {8, 7}, {47, 46}, {48, 0}, {-3, 0}};
    // Hints from 2 up mostly answer one less than themselves, but 7 shares the answer 5 with 6.
    // Numbers outside the table, such as 48 and -3, give 0, as 0 and 1 do.
    for (const Case& c : cases)
        EXPECT_EQ(ND_BotCursorHint(c.hint), c.bot) << c.hint;
}

TEST_F(Messages, FireteamInfoListsMembersInJoinOrder)
{
    for (int i = 3; i < 8; i++)
        AddClient(i, TEAM_AXIS);
    // the third record of the level's table, the fourth of its team
    fireteamData_t& ft = level.fireTeams[2];
    // A join slot of -1 is empty. Filling bytes works because an integer whose bytes are all 0xff
    // is -1 at whatever width.
    memset(ft.joinOrder, -1, sizeof(ft.joinOrder));
    ft.inuse = ktrue;
    ft.ident = 4;
    // Client 5 joined first and is therefore the leader, although the player asked about has a
    // lower number. A list sorted by client number would fail here.
    ft.joinOrder[0] = 5;
    ft.joinOrder[1] = kPlayer;
    ft.joinOrder[2] = 7;
    ND_FireTeamInfo info;
    // The marker tells slots that were written as empty from slots that were not written: 3 to 7
    // lie within the eight client slots and must be cleared, while 8 keeps 0x7777.
    for (GameEntity& member : info.m_Members)
        member = GameEntity((obint32)0x7777);
    EXPECT_EQ(Send(ND_MSG_FIRETEAM_INFO, info, kPlayer), Success);
    EXPECT_EQ(info.m_InFireTeam, True);
    EXPECT_EQ(info.m_FireTeamNum, 3); // the number "fireteam apply" reads
    EXPECT_EQ(info.m_Leader.AsInt(), Handle(5).AsInt());
    EXPECT_EQ(info.m_Members[1].AsInt(), Handle(kPlayer).AsInt());
    EXPECT_EQ(info.m_Members[2].AsInt(), Handle(7).AsInt());
    for (int i = 3; i < 8; i++)
        EXPECT_EQ(info.m_Members[i].AsInt(), GameEntity(BOT_HANDLE_NONE).AsInt()) << i;
    EXPECT_EQ(info.m_Members[8].AsInt(), 0x7777); // beyond the server's slots: untouched
}

TEST_F(Messages, CabinetAndSkillsAnswerInvalidEntityForOthers)
{
    ND_CabinetData cabinet = {1, 2, 3};
    // The player is a valid entity but no cabinet, so the answer is InvalidEntity and not a record
    // of zeros.
    EXPECT_EQ(Send(ND_MSG_CABINETDATA, cabinet, kPlayer), InvalidEntity);
    gentity_t* healer = AddEntity(100, "misc_cabinet_health", ET_HEALER);
    // A cabinet keeps its numbers in general entity fields: health is the current amount, count
    // the maximum and damage the rate.
    healer->health = 40;
    healer->count = 400;
    healer->damage = 5;
    EXPECT_EQ(Send(ND_MSG_CABINETDATA, cabinet, 100), Success);
    EXPECT_EQ(cabinet.m_CurrentAmount, 40);
    EXPECT_EQ(cabinet.m_MaxAmount, 400);
    EXPECT_EQ(cabinet.m_Rate, 5);
    ND_PlayerSkills skills;
    EXPECT_EQ(Send(ND_MSG_SKILLLEVEL, skills, 100), InvalidEntity);
    g_entities[kPlayer].client->sess.skill[3] = 2;
    EXPECT_EQ(Send(ND_MSG_SKILLLEVEL, skills, kPlayer), Success);
    EXPECT_EQ(skills.m_Skill[3], 2);
}

TEST_F(Messages, FlagStateThroughBaseAndDroppedItem)
{
    gentity_t* flag = AddEntity(100, "team_CTF_redflag", ET_ITEM);
    flag->s.density = 1;
    flag->r.contents = 0x40000000;
    // One record serves all the questions, which are put to the base entity 100 throughout, even
    // while the flag is elsewhere.
    Msg_FlagState r;
    Send(GEN_MSG_GETFLAGSTATE, r, 100);
    EXPECT_EQ(r.m_FlagState, S_FLAG_AT_BASE);

    // taken: the base is hidden, a dropped copy lies in the field
    flag->r.contents = 0;
    gentity_t* dropped = AddEntity(120, "team_CTF_redflag", ET_ITEM);
    dropped->flags = 0x1000;
    // Ties the dropped copy to its base, so that a question about entity 100 can find it.
    dropped->s.otherEntityNum = 100;
    dropped->s.density = 1;
    dropped->r.contents = 0x40000000;
    Send(GEN_MSG_GETFLAGSTATE, r, 100);
    EXPECT_EQ(r.m_FlagState, S_FLAG_DROPPED);
    // With the base hidden, the copy gone and no carrier yet, no place is left for the flag and it
    // counts as unavailable.
    dropped->inuse = kfalse;
    Send(GEN_MSG_GETFLAGSTATE, r, 100);
    EXPECT_EQ(r.m_FlagState, S_FLAG_UNAVAILABLE);

    // The carrier is recognised by the base number in flagParent together with the flag powerup,
    // and the answer then names that client as owner.
    g_entities[kEnemy].client->flagParent = 100;
    g_entities[kEnemy].client->ps.powerups[PW_REDFLAG] = 1;
    Send(GEN_MSG_GETFLAGSTATE, r, 100);
    EXPECT_EQ(r.m_FlagState, S_FLAG_CARRIED);
    EXPECT_EQ(r.m_Owner.AsInt(), Handle(kEnemy).AsInt());
}

// only the item rows 1 .. 92 reach the pickup rule; any other number (a brush entity's
// inline model *93 too) answers -1 and leaves the server running
TEST_F(Messages, CanBeGrabbedOnlyAsksThePickupRuleForItemRows)
{
    gentity_t* thing = AddEntity(100, "func_static", ET_GENERAL);
    const struct
    {
        int modelindex;
        int answer;
    } cases[] = {{-1, -1}, {0, -1}, {1, True}, {92, False}, {93, -1}, {94, -1}, {500, -1}};
    for (const auto& c : cases)
    {
        thing->s.modelindex = c.modelindex;
        // Starts from a value other than the expected one, so a handler that leaves the record
        // alone fails in each row.
        ND_CanBeGrabbed r = {Handle(100), c.answer == True ? False : True};
        EXPECT_NO_THROW(Send(ND_MSG_GCANBEGRABBED, r, kPlayer)) << c.modelindex;
        EXPECT_EQ(r.m_CanBeGrabbed, c.answer) << c.modelindex;
    }
}

// ---- named statistics ----

static int Stat(const char* name, int about, int initial = -99)
{
    Msg_EntityStat stat;
    memset(stat.m_StatName, 0, sizeof(stat.m_StatName));
    K_strncpyz(stat.m_StatName, name, sizeof(stat.m_StatName));
    stat.m_Result.m_DataType = obUserData::dtNone;
    stat.m_Result.udata.m_Int = initial;
    ND_SendMessage(MessageHelper(GEN_MSG_ENTITYSTAT, &stat, sizeof(stat)),
                   about < 0 ? GameEntity(BOT_HANDLE_NONE) : HandleFromEntity(&g_entities[about]));
    return stat.m_Result.udata.m_Int;
}

TEST_F(Messages, DoorGroupStateOverItsParts)
{
    gentity_t* a = AddEntity(100, "func_door", ET_MOVER);
    gentity_t* b = AddEntity(101, "func_door", ET_MOVER);
    a->r.linked = b->r.linked = ktrue;
    // Both parts share the master a, and the chain runs from a to b. A question about either part
    // is answered for the whole group.
    a->teammaster = b->teammaster = a;
    a->teamchain = b;
    // A part that is still closing outweighs one that is already closed, even though the closed
    // one comes later in the chain.
    a->moverState = MOVER_2TO1; // closing
    b->moverState = MOVER_POS1; // closed later in the chain
    EXPECT_EQ(Stat("vkr_door_state", 101), 3);
    a->moverState = MOVER_POS2;
    // The parts are due in 1500 and 900 milliseconds. The group reports the smaller number, since
    // its first part begins to close then.
    a->nextthink = level.time + 1500;
    b->moverState = MOVER_POS2;
    b->nextthink = level.time + 900;
    EXPECT_EQ(Stat("vkr_door_state", 100), 2);
    EXPECT_EQ(Stat("vkr_door_open_remaining", 100), 900);
    a->allowteams = 1;
    EXPECT_EQ(Stat("vkr_door_team", 100), 1);
    EXPECT_EQ(Stat("vkr_door_locked", 100), 0);
    // A key on one part locks the whole group, even though the question goes to the other part.
    // The state then reads -1, although both parts still stand open.
    b->key = 3;
    EXPECT_EQ(Stat("vkr_door_locked", 100), 1);
    EXPECT_EQ(Stat("vkr_door_state", 100), -1);
    EXPECT_EQ(Stat("vkr_door_state", -1), -1);
}

TEST_F(Messages, StatisticsNeedTheirEntityAndExactNames)
{
    g_entities[kPlayer].client->sess.kills = 7;
    EXPECT_EQ(Stat("kills", kPlayer), 7);
    // Names are compared with their case, so this one is unknown and the initial value comes back.
    EXPECT_EQ(Stat("Kills", kPlayer), -99);
    EXPECT_EQ(Stat("kills", -1), -99);
    // These two have an answer without an entity, whereas kills about no entity leaves the result
    // untouched.
    EXPECT_EQ(Stat("vkr_objective_operation", -1), 0);
    EXPECT_EQ(Stat("vkr_free_climb_blockers", -1), 1);
    EXPECT_EQ(Stat("vkr_carried_flag", kPlayer), -1);
    EXPECT_EQ(Stat("no_such_statistic", kPlayer), -99);
    // a name that fills its whole field is no known statistic
    Msg_EntityStat stat;
    // No terminator fits into the field, so the name must be rejected within its bounds and the
    // result left at -99.
    memset(stat.m_StatName, 'k', sizeof(stat.m_StatName));
    stat.m_Result.udata.m_Int = -99;
    ND_SendMessage(MessageHelper(GEN_MSG_ENTITYSTAT, &stat, sizeof(stat)), Handle(kPlayer));
    EXPECT_EQ(stat.m_Result.udata.m_Int, -99);
}

} // namespace
