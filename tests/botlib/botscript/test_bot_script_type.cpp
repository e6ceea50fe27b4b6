// The Bot script type as scripts meet it: three bots joined to the library
// against the stand-in engine, scripts calling their methods between frames.
#include "../core/CoreTestSupport.h"

#include "IGame.h"
#include "SteeringSystem.h"
#include "gmBot.h"

#include "gmMachine.h"
#include "gmTableObject.h"

#include <zlib.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// a zip archive holding one stored (uncompressed) file
std::string StoredZip(const std::string& name, const std::string& data)
{
    // The ZIP format stores this checksum of the uncompressed data twice, in the local header and
    // in the central directory.
    const uint32_t crc =
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    // Writes the low byte first whatever the byte order of the machine, as the ZIP format demands.
    auto u16 = [](std::string& out, uint32_t v)
    {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>((v >> 8) & 0xff);
    };
    auto u32 = [&](std::string& out, uint32_t v)
    {
        u16(out, v & 0xffff);
        u16(out, v >> 16);
    };
    const uint32_t size = static_cast<uint32_t>(data.size());
    const uint16_t nameLength = static_cast<uint16_t>(name.size());
    std::string zip;
    // The local header. Method 0 means stored, so the compressed and the uncompressed size are the
    // same number, written twice. The name length is followed by a zero length for the extra
    // field.
    u32(zip, 0x04034b50);
    u16(zip, 10);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 0x21);
    u32(zip, crc);
    u32(zip, size);
    u32(zip, size);
    u16(zip, nameLength);
    u16(zip, 0);
    zip += name + data;
    // The central directory starts right after the file data. Its offset is taken before anything
    // is appended, because the end record needs it.
    const uint32_t central = static_cast<uint32_t>(zip.size());
    // The directory entry repeats checksum, sizes and name length. Its last field is the offset of
    // the local header, which is 0 because the only file starts the archive.
    u32(zip, 0x02014b50);
    u16(zip, 20);
    u16(zip, 10);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 0x21);
    u32(zip, crc);
    u32(zip, size);
    u32(zip, size);
    u16(zip, nameLength);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 0);
    u32(zip, 0);
    u32(zip, 0);
    zip += name;
    // Measured before the end record is added, so that it covers the directory entry and its name
    // only.
    const uint32_t centralSize = static_cast<uint32_t>(zip.size()) - central;
    // The end record, by which readers find the directory: one entry on this disk, one in total,
    // then the size and offset of the directory and an empty comment.
    u32(zip, 0x06054b50);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 1);
    u16(zip, 1);
    u32(zip, centralSize);
    u32(zip, central);
    u16(zip, 0);
    return zip;
}

// Starts the library with one waypoint map and a packed script, joins three bots and offers
// helpers to run script text, advance frames and read back globals, log lines and bot commands.
// Scripts see a bot by its client id in BotTable, while the bots vector starts at 0, so
// BotTable[1] is bots[0].
class BotScript : public CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // The map and the archive are written before Initialise, so they exist when the library
        // starts.
        folder.Write("nav/testmap.way", OneWaypointFile());
        folder.Write("nav/pack.zip",
                     StoredZip("packed.gm",
                               R"(global PackedOrder = function(bot) { bot.ExecCommand("kill"); };
                                  global PackedText = function() {
                                      doString("BotTable[1].ExecCommand(\"team r\");"); };)"));
        Initialise();
        // living bots past their spawn
        Msg_IsAlive alive = {True};
        // The answer is in place before the first bot joins, so whenever the library asks, the
        // bots are reported alive.
        engine.answers[GEN_MSG_ISALIVE] = AnswerWith(alive);
        for (int id = 1; id <= 3; ++id)
        {
            Event_SystemClientConnected joined = {id, True, 1, 1};
            BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
            bots.push_back(g_GameManager->GetGame()->GetClientByIndex(id));
            // A missing client ends SetUp here; the tests use the entries of the vector without
            // checking them.
            ASSERT_TRUE(bots.back());
        }
        Frame();
        Frame();
        // Drops what start-up and joining produced in calls, errors and the log, so a test finds
        // only the effects of its own scripts.
        engine.calls.clear();
        engine.errors.clear();
        Machine()->GetLog().Reset();
        // In debug mode a raised exception reaches the engine's error print, which is where
        // LogLines looks first.
        Machine()->SetDebugMode(true);
    }

    // the bots' idle roaming sends them along paths; scripts that steer
    // them themselves switch it off
    void StopRoaming()
    {
        // The state is switched off by name for all three bots. The two frames after it let them
        // drop the path they were on before the test steers them.
        ASSERT_TRUE(
            Run("for (i = 1; i <= 3; i += 1) { BotTable[i].SetStateEnabled(\"Roam\", 0); }"));
        Frame();
        Frame();
    }

    void Frame()
    {
        // The clock moves 50 ms before the update, so the update already sees the new time. Tests
        // that count in frames rely on this step.
        engine.gameTime += 50;
        BotUpdate();
    }

    // runs the text; false when the script raised an exception before its end
    bool Run(const std::string& text)
    {
        // The marker is set to 0 first and the appended statement sets it to 1. An exception stops
        // the thread before that statement, while the return value of ExecuteString is expected to
        // be 0 even then. A text that does not compile fails the test here.
        Machine()->GetGlobals()->Set(Machine(), "finished", gmVariable(0));
        EXPECT_EQ(Machine()->ExecuteString((text + "\nglobal finished = 1;").c_str()), 0) << text;
        return Global("finished").GetIntSafe(0) == 1;
    }

    // A global that was never set comes back as null, which tests use to tell a missing value from
    // a zero.
    gmVariable Global(const char* name) { return Machine()->GetGlobals()->Get(Machine(), name); }

    // what the machine logged: a raised exception hands its lines to the
    // engine's error print (in debug mode), the others stay in the log
    std::vector<std::string> LogLines()
    {
        // Takes the lines and empties both sources, so a second call returns only what was logged
        // since. Without this, a message from one script could satisfy the check of the next.
        std::vector<std::string> lines = engine.errors;
        engine.errors.clear();
        bool first = true;
        while (const char* entry = Machine()->GetLog().GetEntry(first))
            lines.push_back(entry);
        Machine()->GetLog().Reset();
        return lines;
    }

    std::vector<std::string> BotCommands() const
    {
        std::vector<std::string> commands;
        for (const std::string& call : engine.calls)
            if (call.rfind("BotCommand ", 0) == 0)
                commands.push_back(call.substr(11));
        return commands;
    }

    // Shared pointers held by the test. They keep a client alive after it disconnects, so tests
    // about a bot that is gone have to reset their entry first.
    std::vector<ClientPtr> bots;
};

// Looks for the wanted text anywhere in a line, so file names, line numbers or line ends around a
// message do not matter.
bool HasLine(const std::vector<std::string>& lines, const std::string& wanted)
{
    for (const std::string& line : lines)
        if (line.find(wanted) != std::string::npos)
            return true;
    return false;
}

// A script call on the bot b and the part of the error message it has to produce.
struct WrongCall
{
    const char* call;
    const char* message;
};

// a wrong kind or a missing parameter for every method that takes one
const WrongCall kWrongCalls[] = {
    {"b.GetSkills()", "expecting 1 param(s)"},
    {"b.GetSkills(\"x\")", "expecting param 0 as table, got string"},
    {"b.GetStat()", "expecting param 0 as string, got null"},
    {"b.GetStat(1)", "expecting param 0 as string, got int"},
    {"b.HasPowerUp()", "expecting 1 param(s)"},
    {"b.HasPowerUp(1, \"a\")", "expecting param 1 as int, got string"},
    {"b.HasEntityFlag(1.5)", "expecting param 0 as int, got float"},
    {"b.HasAnyEntityFlag(2, {})", "expecting param 1 as int, got table"},
    {"b.IsCarryingFlag(3)", "expecting param 0 as string, got int"},
    {"b.CanGrabItem(1.5)", "expecting param 0 gameentity or int param. got float"},
    {"b.ChangeTeam(\"axis\")", "expecting param 0 as int, got string"},
    {"b.ChangeClass(null)", "expecting param 0 as int, got null"},
    {"b.ExecCommand(5)", "expecting param 0 as string, got int"},
    {"b.Enable(\"1\")", "expecting param 0 as int, got string"},
    {"b.EnableShooting(1.0)", "expecting param 0 as int, got float"},
    {"b.GoGetAmmo()", "expecting 1 param(s)"},
    {"b.SetRoles(1, \"x\")", "expecting param 1 as int, got string"},
    {"b.ClearRoles(2.0)", "expecting param 0 as int, got float"},
    {"b.HasRole(\"a\")", "expecting param 0 as int, got string"},
    {"b.Say()", "Expected 1+ parameters"},
    {"b.SayTeam()", "Expected 1+ parameters"},
    {"b.SayVoice(\"x\")", "expecting param 0 as int, got string"},
    {"b.PlaySound(1)", "expecting param 0 as string, got int"},
    {"b.StopSound()", "expecting param 0 as string, got null"},
    {"b.ScriptEvent(\"m\", 5)", "expecting param 1 as string, got int"},
    {"b.ScriptEvent(7)", "expecting param 0 as string, got int"},
    {"b.AddScriptGoal(1)", "expecting param 0 as string, got int"},
    {"b.FindState(null)", "expecting param 0 as string, got null"},
    {"b.RemoveState(2)", "expecting param 0 as string, got int"},
    {"b.SetStateEnabled(3, 1)", "expecting param 0 as string, got int"},
    {"b.SetStateEnabled(\"FollowPath\", \"x\")", "expecting param 1 as int, got string"},
    {"b.SetStateEnabled(\"NoSuchState\", 1)", "State: NoSuchState not found."},
    {"b.MoveTowards(1)", "expecting param 0 as vec3, got int"},
    {"b.MoveTowards(Vector3(0, 0, 0), \"r\")", "expecting param 1 as float or int, got string"},
    {"b.MoveTowards(Vector3(0, 0, 0), 32, 1.0)", "expecting param 2 as int, got float"},
    {"b.PressButton(1, \"x\")", "expecting param 1 as int, got string"},
    {"b.HoldButton(1)", "expecting 2 param(s)"},
    {"b.HoldButton(1, \"x\")", "expecting param 1 as float or int"},
    {"b.HoldButton(\"a\", 1)", "expecting param 0 as int, got string"},
    {"b.ReleaseButton(null)", "expecting param 0 as int, got null"},
    {"b.IsStuck(\"x\")", "expecting param 0 as float or int, got string"},
    {"b.GetPathState(1)", "expecting param 0 as table, got int"},
    {"b.GetNearestDestination({a = 1})", "expecting param 1 as table of vectors, got int"},
    {"b.GetNearestDestination(2)", "expecting param 0 as table, got int"},
    {"b.ToLocalSpace(1)", "expecting param 0 as vec3, got int"},
    {"b.ToWorldSpace(\"a\")", "expecting param 0 as vec3, got string"},
    {"b.DistanceTo(\"x\")", "expecting param 0 gameentity or int param. got string"},
    {"b.DistanceTo(Vector3(0, 0, 0), 1.0)", "expecting param 1 as int, got float"},
    {"b.InFieldOfView(Vector3(0, 0, 0), \"x\")", "expecting param 1 as float or int, got string"},
    {"b.InFieldOfView(4)", "expecting param 0 as vec3, got int"},
    {"b.HasLineOfSightTo(Vector3(0, 0, 0), \"e\")",
     "expecting param 1 gameentity or int param. got string"},
    {"b.HasLineOfSightTo(null)", "expecting param 0 as vec3, got null"},
    {"b.IsAllied(\"x\")", "expecting param 0 gameentity or int param. got string"},
    {"b.ForceTarget({})", "expecting param 0 gameentity or int param. got table"},
    {"b.GetTargetInfo(1.5)", "expecting param 0 gameentity or int param. got float"},
    {"b.IgnoreTarget(1.5)",
     "expecting param 0 gameentity or int or string or table of strings. got float"},
    {"b.IgnoreTarget(3, \"x\")", "expecting param 1 as float or int, got string"},
    {"b.GetNearest(\"x\")", "expecting param 0 as int, got string"},
    {"b.GetNearestAlly(1, \"x\")", "expecting param 2 as int or table, got string"},
    {"b.GetNearestEnemy(1, {\"x\"})", "expecting param 2 as table of int, got table of string"},
    {"b.GetAllType(1, 2)", "expecting 3 param(s)"},
    {"b.GetAllAlly(1, 2, 3)", "expecting param 2 as table, got int"},
    {"b.GetAllEnemy(\"a\", 2, {})", "expecting param 0 as int, got string"},
    {"b.GetAllEnemy(1, 2.5, {})", "expecting param 1 as int, got float"},
    {"b.GetCurrentAmmo({}, 0, 0, 0)", "Expected 0-2(int firemode, int weaponId) parameters"},
    {"b.GetCurrentAmmo(1)", "expecting param 0 as table, got int"},
    {"b.GetCurrentAmmo({}, \"p\")", "expecting param 1 as int, got string"},
    {"b.GetWeapon(\"x\")", "expecting param 0 as int, got string"},
    {"b.HasWeapon(1.0)", "expecting param 0 as int, got float"},
    {"b.HasAmmo(1, 2, 3)", "Expected 0 or 1 or 2 parameters"},
    {"b.HasAmmo(1, \"x\")", "expecting param 1 as int, got string"},
    {"b.HasAnyWeapon(1)", "expecting param 0 as table, got int"},
    {"b.HasAnyWeapon({}, 1)", "expecting param 1 as table, got int"},
    {"b.HasAnyWeapon({}, null, \"r\")", "expecting param 2 as table, got string"},
    {"b.GetMostDesiredAmmo(1)", "expecting param 0 as table, got int"},
    {"b.IsWeaponCharged(\"x\")", "expecting param 0 as int, got string"},
    {"b.IsWeaponCharged(1, 0.5)", "expecting param 1 as int, got float"},
};

TEST_F(BotScript, EveryMethodNamesTheWrongParameterAndRaisesAnException)
{
    for (const WrongCall& row : kWrongCalls)
    {
        const bool finished = Run(std::string("b = BotTable[1]; ") + row.call + ";");
        // Read in each round even if the script went through, so that nothing is left over for the
        // next row.
        const std::vector<std::string> lines = LogLines();
        EXPECT_FALSE(finished) << row.call;
        EXPECT_TRUE(HasLine(lines, row.message)) << row.call << " wanted: " << row.message;
    }
}

// the methods without parameters can still be called on something that is no bot
TEST_F(BotScript, MethodsCalledWithoutABotSayTheObjectIsNull)
{
    // The last three methods do take parameters. Called with 1, MoveTowards and GetSkills would
    // complain about its type, so the expected message also shows that the missing object is
    // noticed before the parameters are checked.
    const char* const methods[] = {"GetGameId",
                                   "GetGameEntity",
                                   "GetTeam",
                                   "GetClass",
                                   "GetPosition",
                                   "GetEyePosition",
                                   "GetFacing",
                                   "GetVelocity",
                                   "GetHealthPercent",
                                   "CanSnipe",
                                   "ReloadProfile",
                                   "GoGetArmor",
                                   "GoGetHealth",
                                   "ScriptMessage",
                                   "GetHighLevelGoalName",
                                   "GetMapGoalName",
                                   "ResetStuckTime",
                                   "GetTarget",
                                   "GetLastTarget",
                                   "HasTarget",
                                   "FireWeapon",
                                   "GetCurrentWeapon",
                                   "GetBestWeapon",
                                   "GetRandomWeapon",
                                   "Say",
                                   "MoveTowards",
                                   "GetSkills"};
    for (const char* method : methods)
    {
        // Storing the method in a variable detaches it from the bot, so the call f(1) has no
        // object.
        const bool finished = Run(std::string("f = BotTable[1].") + method + "; f(1);");
        EXPECT_FALSE(finished) << method;
        EXPECT_TRUE(HasLine(LogLines(), "Script Function on NULL object")) << method;
    }
}

TEST_F(BotScript, ABotThatLeftIsANullObjectToScriptsStillHoldingIt)
{
    // The first call proves that the object works while the bot is connected, and the global keeps
    // it alive in the script machine afterwards.
    ASSERT_TRUE(Run("global kept = BotTable[2]; global team = kept.GetTeam();"));
    // The test's own reference has to go before the event, or the client would outlive its
    // disconnection.
    bots[1].reset();
    Event_SystemClientDisConnected left = {2};
    BotSendGlobalEvent(MessageHelper(GAME_CLIENTDISCONNECTED, &left, sizeof(left)));
    EXPECT_FALSE(Run("kept.GetTeam();"));
    EXPECT_TRUE(HasLine(LogLines(), "Script Function on NULL object"));
}

TEST_F(BotScript, ScriptsCannotMakeBots)
{
    // Calling the type raises an exception instead of returning an object that has no client
    // behind it.
    EXPECT_FALSE(Run("made = Bot();"));
    EXPECT_TRUE(Global("made").IsNull());
}

TEST_F(BotScript, IdentityReachesScriptsFromTheBot)
{
    // The fields are set directly and read by the script without a frame in between, so nothing
    // can refresh them from the engine. Health 30 of 120 gives 0.25.
    bots[1]->m_Team = 2;
    bots[1]->m_Class = 4;
    bots[1]->m_HealthArmor.m_CurrentHealth = 30;
    bots[1]->m_HealthArmor.m_MaxHealth = 120;
    ASSERT_TRUE(Run("b = BotTable[2]; global id = b.GetGameId(); global team = b.GetTeam();"
                    " global cls = b.GetClass(); global pct = b.GetHealthPercent();"
                    " global hp = b.Health; global pos = b.GetPosition();"));
    // The argument of GetIntSafe is what comes back if the global is not an int. It is chosen to
    // differ from the expected value, so a missing answer fails instead of passing by chance.
    EXPECT_EQ(Global("id").GetIntSafe(-1), 2);
    EXPECT_EQ(Global("team").GetIntSafe(-1), 2);
    EXPECT_EQ(Global("cls").GetIntSafe(-1), 4);
    EXPECT_FLOAT_EQ(Global("pct").GetFloatSafe(), 0.25f);
    EXPECT_EQ(Global("hp").GetIntSafe(-1), 30);
    float x = 0, y = 0, z = 0;
    Global("pos").GetVector(x, y, z);
    EXPECT_EQ(x, engine.position[0]);
    EXPECT_EQ(y, engine.position[1]);
    EXPECT_EQ(z, engine.position[2]);
}

// a statistic reaches the script in every kind the server may answer with
TEST_F(BotScript, StatisticsKeepTheKindOfTheServersAnswer)
{
    // Starting from a zeroed message keeps leftover bytes out of the union, of which only three
    // flags are set. The values check a negative number and one above 32767, which a signed 16-bit
    // conversion would spoil.
    Msg_EntityStat stat = Msg_EntityStat();
    stat.m_Result.m_DataType = obUserData::dt3_4byteFlags;
    stat.m_Result.udata.m_4ByteFlags[0] = 7;
    stat.m_Result.udata.m_4ByteFlags[1] = -2;
    stat.m_Result.udata.m_4ByteFlags[2] = 40000;
    engine.answers[GEN_MSG_ENTITYSTAT] = AnswerWith(stat);
    ASSERT_TRUE(Run("global flags = BotTable[1].GetStat(\"kills\");"));
    gmTableObject* flags = Global("flags").GetTableObjectSafe();
    ASSERT_NE(flags, nullptr);
    // The script table is indexed from 0, like the array in the message.
    EXPECT_EQ(flags->Get(gmVariable(0)).GetIntSafe(0), 7);
    EXPECT_EQ(flags->Get(gmVariable(1)).GetIntSafe(0), -2);
    EXPECT_EQ(flags->Get(gmVariable(2)).GetIntSafe(0), 40000);

    // a string answer without text is the empty text, not null
    stat = Msg_EntityStat();
    stat.m_Result.m_DataType = obUserData::dtString;
    engine.answers[GEN_MSG_ENTITYSTAT] = AnswerWith(stat);
    ASSERT_TRUE(Run("global text = BotTable[1].GetStat(\"name\");"));
    ASSERT_TRUE(Global("text").IsString());
    EXPECT_STREQ(Global("text").GetCStringSafe("x"), "");

    // Without an answer from the server the method returns null. The variable holds 5 beforehand,
    // so the null must come from the call.
    engine.answers.erase(GEN_MSG_ENTITYSTAT);
    ASSERT_TRUE(Run("global none = 5; none = BotTable[1].GetStat(\"name\");"));
    EXPECT_TRUE(Global("none").IsNull());
}

TEST_F(BotScript, HealthPercentOfABotWithoutMaximumIsWhole)
{
    // A maximum of zero cannot be divided by; the method answers 1, full health, instead.
    bots[0]->m_HealthArmor.m_MaxHealth = 0;
    ASSERT_TRUE(Run("global pct = BotTable[1].GetHealthPercent();"));
    EXPECT_FLOAT_EQ(Global("pct").GetFloatSafe(), 1.f);
}

TEST_F(BotScript, ReadOnlyPropertiesKeepReadingTheBot)
{
    bots[0]->m_HealthArmor.m_CurrentHealth = 80;
    // Writing the property raises no exception and has no effect: the later read still gives the
    // bot's 80 and not the 5.
    ASSERT_TRUE(Run("b = BotTable[1]; b.Health = 5; global hp = b.Health;"));
    EXPECT_EQ(Global("hp").GetIntSafe(-1), 80);
}

TEST_F(BotScript, TimePropertiesAreSecondsStoredAsMilliseconds)
{
    // Scripts write seconds, as float or int, and read them back unchanged: 2.5 is kept as 2500 ms
    // and returned as 2.5.
    ASSERT_TRUE(Run("b = BotTable[1]; b.MemorySpan = 2.5; global span = b.MemorySpan;"
                    " b.ReactionTime = 1; global reaction = b.ReactionTime;"));
    EXPECT_FLOAT_EQ(Global("span").GetFloatSafe(), 2.5f);
    EXPECT_FLOAT_EQ(Global("reaction").GetFloatSafe(), 1.f);
    // A negative time is clamped to zero instead of being stored.
    ASSERT_TRUE(Run("b = BotTable[1]; b.MemorySpan = -1; global span = b.MemorySpan;"));
    EXPECT_FLOAT_EQ(Global("span").GetFloatSafe(), 0.f);
    EXPECT_FALSE(Run("BotTable[1].MemorySpan = \"x\";"));
}

TEST_F(BotScript, AutomaticFieldsWriteTheBot)
{
    // These properties write straight into the client's fields, which the test reads without
    // running a frame. BotTable[3] is bots[2].
    ASSERT_TRUE(Run("b = BotTable[3]; b.FieldOfView = 120; b.AimTolerance = 12.5; b.Team = 2;"));
    EXPECT_FLOAT_EQ(bots[2]->m_FieldOfView, 120.f);
    EXPECT_FLOAT_EQ(bots[2]->m_AimTolerance, 12.5f);
    EXPECT_EQ(bots[2]->m_Team, 2);
    // a float written to the int field is a number, never its bit pattern
    ASSERT_TRUE(Run("BotTable[3].Team = 3.0;"));
    EXPECT_EQ(bots[2]->m_Team, 3);
}

TEST_F(BotScript, RolesChangeOnlyWhenEveryParameterIsAnInt)
{
    ASSERT_TRUE(Run("global none = BotTable[1].HasRole();"));
    EXPECT_EQ(Global("none").GetIntSafe(-1), 0);
    // The first parameter is valid, yet no role may be set: all parameters are checked before the
    // mask is touched.
    EXPECT_FALSE(Run("BotTable[1].SetRoles(1, \"x\");"));
    EXPECT_EQ(bots[0]->m_RoleMask.m_Flags, 0);
    // HasRole without a number asks for any role at all. With the mask empty it answered 0 above,
    // and here it answers 1.
    ASSERT_TRUE(Run("b = BotTable[1]; b.SetRoles(1, 33); global any = b.HasRole();"
                    " global two = b.HasRole(2); global one = b.HasRole(1);"));
    // 33 & 31 is role 1 again
    EXPECT_EQ(bots[0]->m_RoleMask.m_Flags, 2);
    EXPECT_EQ(Global("any").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("two").GetIntSafe(-1), 0);
    EXPECT_EQ(Global("one").GetIntSafe(-1), 1);
    ASSERT_TRUE(Run("BotTable[1].ClearRoles(1);"));
    EXPECT_EQ(bots[0]->m_RoleMask.m_Flags, 0);
}

TEST_F(BotScript, SayJoinsTheTextsAndKeepsTheCommandClosed)
{
    ASSERT_TRUE(Run("BotTable[1].Say(\"a\", 5, \"b\");"));
    // The script text contains escaped quotes and a line break. Both are dropped, since a quote
    // would end the quoted text early, while the semicolon between the quotes is kept. The number
    // 1 is joined on without a space.
    ASSERT_TRUE(Run("BotTable[1].SayTeam(\"go \\\"now\\\"; kill\\n\", 1);"));
    ASSERT_TRUE(Run("BotTable[1].Say(\"hold; go\", 5);"));
    // the bot's command is one command: a semicolon in the text stays text
    EXPECT_EQ(BotCommands(), (std::vector<std::string>{"say \"a5b\"", "say_team \"go now; kill1\"",
                                                       "say \"hold; go5\""}));
}

// like every bound type, a bot's text form is its native object's address
TEST_F(BotScript, ABotsTextFormIsItsNativeAddress)
{
    ASSERT_TRUE(Run("global B = BotTable[1];"));
    char expected[64];
    // The expected text is made from the raw client pointer with the same %p format, so the
    // comparison holds whatever form the platform gives addresses.
    snprintf(expected, sizeof(expected), "%p", static_cast<void*>(bots[0].get()));
    char buffer[256] = "";
    const char* text = Global("B").AsString(Machine(), buffer, sizeof(buffer));
    EXPECT_STREQ(text ? text : "", expected);
}

TEST_F(BotScript, OverlongSayIsCutInsideItsQuotes)
{
    // The text is 1500 characters long and passed twice, so the joined 3000 characters exceed the
    // limit by far.
    ASSERT_TRUE(Run("t = \"\"; for (i = 0; i < 300; i += 1) { t = t + \"word \"; }"
                    " BotTable[1].Say(t, t);"));
    const std::vector<std::string> commands = BotCommands();
    ASSERT_EQ(commands.size(), 1u);
    // At most 1023 characters may remain. The closing quote has to be among them, so the text is
    // shortened before the quote is added and not after it.
    EXPECT_LE(commands[0].size(), 1023u);
    EXPECT_EQ(commands[0].substr(0, 5), "say \"");
    EXPECT_EQ(commands[0].back(), '"');
}

TEST_F(BotScript, ExecCommandRunsAnyClientCommandOfTheBotButNoChainOrControlCharacter)
{
    // The last two calls contain a semicolon and a line break. They are refused as a whole, not
    // cut at that character, and they raise no exception, so the script still runs to its end.
    ASSERT_TRUE(Run("b = BotTable[1]; b.ExecCommand(\"kill\"); b.ExecCommand(\"setspawnpt 2\");"
                    " b.ExecCommand(\"vote yes\"); b.ExecCommand(\"dropobj\");"
                    " b.ExecCommand(\"say_buddy hi\"); b.ExecCommand(\"team b; quit\");"
                    " b.ExecCommand(\"kill\\nquit\");"));
    EXPECT_EQ(BotCommands(), (std::vector<std::string>{"kill", "setspawnpt 2", "vote yes",
                                                       "dropobj", "say_buddy hi"}));
    EXPECT_TRUE(HasLine(LogLines(), "ExecCommand: command refused"));
}

TEST_F(BotScript, ScriptsFromMapArchivesCannotRunBotCommands)
{
    int threadId = 0;
    // Running the packed file only defines its two functions; neither has been called yet.
    ASSERT_TRUE(ScriptManager::GetInstance()->ExecuteFile(filePath("nav/packed.gm"), threadId));
    ASSERT_FALSE(Global("PackedOrder").IsNull());
    // All four calls start from the test's own script, so what counts is where the function that
    // issues the command was compiled. The two packed functions are refused, one directly and one
    // through doString. The same two ways work from the test's text.
    ASSERT_TRUE(Run(R"(PackedOrder(BotTable[1]); PackedText(); BotTable[1].ExecCommand("kill");
                       doString("BotTable[1].ExecCommand(\"class 2\");");)"));
    // only the trusted calls reached the bot: text compiled by the packed
    // script stays untrusted
    EXPECT_EQ(BotCommands(), (std::vector<std::string>{"kill", "class 2"}));
}

TEST_F(BotScript, StatesAreFoundAndDisabledByName)
{
    // The lower-case spelling finds the state too, so names are compared without regard to case.
    ASSERT_TRUE(Run("b = BotTable[1]; global has = b.FindState(\"followpath\");"
                    " global not = b.FindState(\"NoSuchState\");"
                    " b.SetStateEnabled(\"FollowPath\", 0);"));
    EXPECT_EQ(Global("has").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("not").GetIntSafe(-1), 0);
    // Found in the tree after being disabled, so SetStateEnabled marks a state and does not remove
    // it.
    State* follow = bots[0]->GetStateRoot()->FindStateRecurse(Utils::MakeHash32("FollowPath"));
    ASSERT_TRUE(follow);
    EXPECT_TRUE(follow->IsUserDisabled());
    // built-in states stay in the tree: the bot holds on to them
    ASSERT_TRUE(Run("BotTable[1].RemoveState(\"FollowPath\");"));
    EXPECT_EQ(bots[0]->GetStateRoot()->FindStateRecurse(Utils::MakeHash32("FollowPath")), follow);
}

// a state the bot holds on to, or one above such a state, stays; any other state comes out
// of the tree, and the bot runs on without it
TEST_F(BotScript, RemoveStateTakesOutEveryStateTheBotDoesNotHoldOnTo)
{
    State* root = bots[0]->GetStateRoot();
    // The removed column tells whether the state has to be gone after the call. A name that is not
    // in the tree counts as not removed, and removing it must not raise an exception.
    const struct
    {
        const char* name;
        bool removed;
    } cases[] = {
        {"LookAround", true}, {"Roam", true},  {"FollowPath", false},      {"MotorControl", false},
        {"LowLevel", false},  {"Main", false}, {"ProximityWatcher", true}, {"NoSuchState", false},
    };
    for (const auto& c : cases)
    {
        // Looked up before the removal and later used only to tell whether the state was there, as
        // the state itself may no longer exist by then.
        State* before = root->FindStateRecurse(Utils::MakeHash32(c.name));
        ASSERT_TRUE(Run(std::string("global had = BotTable[1].FindState(\"") + c.name +
                        "\"); BotTable[1].RemoveState(\"" + c.name +
                        "\"); global has = BotTable[1].FindState(\"" + c.name + "\");"));
        EXPECT_EQ(Global("had").GetIntSafe(-1), before ? 1 : 0) << c.name;
        EXPECT_EQ(Global("has").GetIntSafe(-1), before && !c.removed ? 1 : 0) << c.name;
    }
    // Two frames on the reduced tree show that no update still reaches for a state that was taken
    // out.
    Frame();
    Frame();
    EXPECT_TRUE(root->FindStateRecurse(Utils::MakeHash32("FollowPath")));
}

TEST_F(BotScript, LocalAndWorldSpaceAreInverses)
{
    // The point goes to local space and back and must return to within a thousandth. The offset
    // (3, 4, 0) gives a distance of 5, and a point straight above the bot counts as inside its
    // field of view.
    ASSERT_TRUE(Run("b = BotTable[1]; p = Vector3(40, -7, 12);"
                    " global back = b.ToWorldSpace(b.ToLocalSpace(p));"
                    " global above = b.InFieldOfView(b.GetPosition() + Vector3(0, 0, 100));"
                    " global d = b.DistanceTo(b.GetPosition() + Vector3(3, 4, 0), 1);"));
    float x = 0, y = 0, z = 0;
    Global("back").GetVector(x, y, z);
    EXPECT_NEAR(x, 40.f, 1e-3f);
    EXPECT_NEAR(y, -7.f, 1e-3f);
    EXPECT_NEAR(z, 12.f, 1e-3f);
    EXPECT_EQ(Global("above").GetIntSafe(-1), 1);
    EXPECT_FLOAT_EQ(Global("d").GetFloatSafe(), 5.f);
}

// the cone follows every change of the field of view, however often it is asked between
TEST_F(BotScript, FieldOfViewConeFollowsTheScriptProperty)
{
    Client& bot = *bots[0];
    const Vector3f eye = bot.GetEyePosition();
    const Vector3f facing = bot.GetFacingVector();
    // a point 30 degrees to the side of the facing, level with the eye
    const float c = std::cos(30.f * Wm5::Mathf::DEG_TO_RAD);
    const float s = std::sin(30.f * Wm5::Mathf::DEG_TO_RAD);
    // Rotates the facing by 30 degrees in the xy plane and sets the height to zero, so only the
    // sideways angle decides.
    const Vector3f side(facing.X() * c - facing.Y() * s, facing.X() * s + facing.Y() * c, 0.f);
    const Vector3f point = eye + side * 200.f;
    // A field of view spreads half to each side of the facing. The point at 30 degrees is
    // therefore inside 61, with 30.5 to each side, and outside 59, with 29.5. Repeating 40 and
    // returning to 90 would reveal a cone kept from an earlier setting.
    const struct
    {
        const char* set;
        bool seen;
    } steps[] = {{"90", true},  {"40", false}, {"40", false}, {"90", true},
                 {"59", false}, {"61", true},  {"0", false},  {"360", true}};
    for (const auto& step : steps)
    {
        ASSERT_TRUE(Run((std::string("BotTable[1].FieldOfView = ") + step.set + ";").c_str()));
        EXPECT_EQ(bot.InFieldOfView(point), step.seen) << step.set;
        // The second identical question has to give the same answer when nothing has changed since
        // the first.
        EXPECT_EQ(bot.InFieldOfView(point), step.seen) << step.set;
    }
}

TEST_F(BotScript, ScriptsWithoutWeaponsGetTheEmptyAnswers)
{
    // Bots here carry no weapons. The calls must still finish: the ammunition table keeps its own
    // field, the current weapon is -1, and the most desired ammunition comes back with desire 0,
    // type 0 and amount 1.
    ASSERT_TRUE(Run("b = BotTable[1]; t = {x = 1}; global got = b.GetCurrentAmmo(t, 2);"
                    " global kept = t.x; global cur = b.GetCurrentWeapon();"
                    " d = {}; b.GetMostDesiredAmmo(d); global desire = d.Desire;"
                    " global ammoType = d.AmmoType; global getAmmo = d.GetAmmo;"));
    EXPECT_EQ(Global("got").GetIntSafe(-1), 0);
    EXPECT_EQ(Global("kept").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("cur").GetIntSafe(0), -1);
    EXPECT_FLOAT_EQ(Global("desire").GetFloatSafe(-1.f), 0.f);
    EXPECT_EQ(Global("ammoType").GetIntSafe(-1), 0);
    EXPECT_EQ(Global("getAmmo").GetIntSafe(-1), 1);
}

// ---- per frame, the input each bot hands the engine -------------------------------------

TEST_F(BotScript, MoveTowardsSteersEachBotsInputTowardItsPoint)
{
    // Roaming would set targets of its own and overwrite the ones given below.
    StopRoaming();
    // bots 1 and 3 are sent east and north; bot 2 stays
    ASSERT_TRUE(Run("p = BotTable[1].GetPosition();"
                    " global arrived = BotTable[1].MoveTowards(p + Vector3(500, 0, 0), 40);"
                    " BotTable[3].MoveTowards(p + Vector3(0, 500, 0), 40, MoveMode.Walk);"
                    " global here = BotTable[2].MoveTowards(p, 40);"));
    EXPECT_EQ(Global("arrived").GetIntSafe(-1), 0);
    EXPECT_EQ(Global("here").GetIntSafe(-1), 1);
    AiState::SteeringSystem* walking = AiState::SteeringSystem::Of(bots[2].get());
    ASSERT_TRUE(walking);
    EXPECT_EQ(walking->GetMoveMode(), Client::Walk);
    Frame();
    const float* east = bots[0]->GetClientInput().m_MoveDir;
    const float* north = bots[2]->GetClientInput().m_MoveDir;
    // The direction is read from the input built for the engine, after one frame. Only the main
    // axis and the absence of sideways movement are checked, since the bot's walking or running
    // may scale the length.
    EXPECT_GT(east[0], 0.5f);
    EXPECT_NEAR(east[1], 0.f, 1e-3f);
    EXPECT_GT(north[1], 0.5f);
    EXPECT_NEAR(north[0], 0.f, 1e-3f);
}

TEST_F(BotScript, ButtonsPressedByAScriptThreadReachEveryFrame)
{
    // a thread presses jump for bot 1 each frame; bot 2 holds crouch 0.1 s;
    // bot 3 holds attack until released
    ASSERT_TRUE(Run("global presser = thread(function() { while (true) {"
                    " BotTable[1].PressButton(" +
                    std::to_string(BOT_BUTTON_TAUNT) +
                    "); yield(); } });"
                    " BotTable[2].HoldButton(" +
                    std::to_string(BOT_BUTTON_CROUCH) + ", 0.1); BotTable[3].HoldButton(" +
                    std::to_string(BOT_BUTTON_ATTACK1) + ", 0);"));
    std::vector<bool> jump, crouch, attack;
    for (int frame = 0; frame < 4; ++frame)
    {
        Frame();
        jump.push_back(bots[0]->GetClientInput().m_ButtonFlags.CheckFlag(BOT_BUTTON_TAUNT));
        crouch.push_back(bots[1]->GetClientInput().m_ButtonFlags.CheckFlag(BOT_BUTTON_CROUCH));
        attack.push_back(bots[2]->GetClientInput().m_ButtonFlags.CheckFlag(BOT_BUTTON_ATTACK1));
    }
    EXPECT_EQ(jump, (std::vector<bool>{true, true, true, true}));
    // The hold of 0.1 s starts before the first frame. That frame is 50 ms later and still has the
    // button; the second is at 100 ms, when the time is up.
    EXPECT_EQ(crouch, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(attack, (std::vector<bool>{true, true, true, true}));
    // The button pressed for bot 1 must not show up in the input of bot 2.
    EXPECT_FALSE(bots[1]->GetClientInput().m_ButtonFlags.CheckFlag(BOT_BUTTON_TAUNT));
    ASSERT_TRUE(Run("BotTable[3].ReleaseButton(" + std::to_string(BOT_BUTTON_ATTACK1) + ");"));
    Frame();
    EXPECT_FALSE(bots[2]->GetClientInput().m_ButtonFlags.CheckFlag(BOT_BUTTON_ATTACK1));
}

TEST_F(BotScript, ADisabledBotHandsTheEngineNoMovement)
{
    StopRoaming();
    // The target is set before the bot is disabled, so the zero input below comes from the
    // disabling and not from a lack of somewhere to go.
    ASSERT_TRUE(
        Run("p = BotTable[1].GetPosition(); BotTable[1].MoveTowards(p + Vector3(500, 0, 0));"
            " BotTable[1].Enable(0);"));
    Frame();
    EXPECT_EQ(bots[0]->GetClientInput().m_MoveDir[0], 0.f);
    // MoveTowards is not called again: the target outlasts the time the bot was disabled, and the
    // movement resumes towards it.
    ASSERT_TRUE(Run("BotTable[1].Enable(1);"));
    Frame();
    EXPECT_GT(bots[0]->GetClientInput().m_MoveDir[0], 0.5f);
}

TEST_F(BotScript, IsStuckOnlyWhileAPathIsFollowed)
{
    // roaming, the bot follows a path but stands still
    for (int frame = 0; frame < 4; ++frame)
        Frame();
    ASSERT_TRUE(
        Run("global stuck = BotTable[1].IsStuck(0.1); global later = BotTable[1].IsStuck(60);"));
    EXPECT_EQ(Global("stuck").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("later").GetIntSafe(-1), 0);
    // The bot goes on standing still, but without a path it no longer counts as stuck.
    StopRoaming();
    ASSERT_TRUE(Run("global stuck = BotTable[1].IsStuck(0.1);"));
    EXPECT_EQ(Global("stuck").GetIntSafe(-1), 0);
}
} // namespace

namespace
{
TEST_F(BotScript, ClearingTheProfileGivesANewObjectAndLetsTheOldOneGo)
{
    // The Note field is added by the script, so finding it missing later shows that the new object
    // did not inherit the old one's fields.
    ASSERT_TRUE(Run("global old = BotTable[1]; old.Note = 5;"));
    bots[0]->ClearProfile();
    ASSERT_TRUE(Run("global fresh = BotTable[1]; global note = fresh.Note;"
                    " global same = fresh == old; global id = fresh.GetGameId();"));
    // Both objects are held by globals at this point, so the comparison is between two live
    // objects. The new one still leads to the same client.
    EXPECT_EQ(Global("same").GetIntSafe(-1), 0);
    EXPECT_TRUE(Global("note").IsNull());
    EXPECT_EQ(Global("id").GetIntSafe(-1), 1);
    // the old object no longer reaches the bot, even after the bot is gone
    bots[0].reset();
    Event_SystemClientDisConnected left = {1};
    BotSendGlobalEvent(MessageHelper(GAME_CLIENTDISCONNECTED, &left, sizeof(left)));
    // The script still holds the old object, but it has no client behind it, so the call must end
    // in the exception for a missing object.
    EXPECT_FALSE(Run("old.GetGameId();"));
    EXPECT_TRUE(HasLine(LogLines(), "Script Function on NULL object"));
}
} // namespace

// ---- weapons and memory ---------------------------------------------------------------------

namespace
{
// Adds three weapons to bot 1 only, so that bot 2 can serve as the bot without any. The three
// differ in exactly what the ammunition methods look at.
class BotWeaponScript : public BotScript
{
  protected:
    void SetUp() override
    {
        BotScript::SetUp();
        // The weapon system belongs to the bot; the fixture only borrows the pointer.
        weapons = bots[0]->GetWeaponSystem();
        ASSERT_TRUE(weapons);
        // 3 is empty and low on ammunition, 4 needs none, 5 is loaded
        Carry(3, true, 0, 0).m_LowAmmoThreshold = 5;
        WeaponFireMode& empty = weapons->GetWeapon(3)->GetFireMode(Primary);
        // Weapon 3 has 0 rounds against a threshold of 5 and so wants ammunition. Weapon 5 gets
        // the higher priority 0.9 but holds 10 rounds against a threshold of 2, so its priority
        // should not count.
        empty.m_LowAmmoPriority = 0.7f;
        empty.m_LowAmmoGetAmmoAmount = 20;
        Carry(4, false, 0, 0);
        WeaponFireMode& loaded = Carry(5, true, 10, 2);
        loaded.m_AmmoMax = 90;
        loaded.m_ClipMax = 8;
        loaded.m_LowAmmoThreshold = 2;
        loaded.m_LowAmmoPriority = 0.9f;
    }

    // Builds a weapon with one primary mode and hands it to the weapon system. The returned
    // reference is fetched through the system by id, so later changes apply to the weapon the bot
    // really carries.
    WeaponFireMode& Carry(int id, bool needsAmmo, int ammo, int clip)
    {
        WeaponPtr weapon = std::make_shared<Weapon>();
        weapon->m_WeaponID = id;
        WeaponFireMode& primary = weapon->GetFireMode(Primary);
        primary.m_WeaponType = WeaponFireMode::InstantHit;
        primary.SetFlag(Weapon::RequiresAmmo, needsAmmo);
        primary.m_AmmoCurrent = ammo;
        primary.m_ClipCurrent = clip;
        weapons->AddWeapon(weapon);
        return weapons->GetWeapon(id)->GetFireMode(Primary);
    }

    AiState::WeaponSystem* weapons = nullptr;
};

TEST_F(BotWeaponScript, AmmunitionIsJudgedByTheCarriedWeapon)
{
    // Weapon 5 has 10 rounds and 2 in the clip. Asking for 11 fails although the two add up to 12,
    // so the clip is not counted. Weapon 4 needs no ammunition and has enough by definition, while
    // weapon 6 is not carried and has none.
    ASSERT_TRUE(Run("b = BotTable[1]; global free = b.HasAmmo(4); global empty = b.HasAmmo(3);"
                    " global tooFew = b.HasAmmo(5, 11); global enough = b.HasAmmo(5, 10);"
                    " global notCarried = b.HasAmmo(6); global has = b.HasWeapon(5);"
                    " global hasNot = b.HasWeapon(6);"));
    EXPECT_EQ(Global("free").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("empty").GetIntSafe(-1), 0);
    EXPECT_EQ(Global("tooFew").GetIntSafe(-1), 0);
    EXPECT_EQ(Global("enough").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("notCarried").GetIntSafe(-1), 0);
    EXPECT_EQ(Global("has").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("hasNot").GetIntSafe(-1), 0);
}

TEST_F(BotWeaponScript, CurrentAmmoFillsTheTableOnlyForAValidMode)
{
    // The parameters after the table are the fire mode and the weapon id. Mode 2 is not valid, so
    // the second call returns 0 and leaves the caller's value of -4 alone.
    ASSERT_TRUE(Run("b = BotTable[1]; t = {}; global ok = b.GetCurrentAmmo(t, 0, 5);"
                    " global ammo = t.CurrentAmmo; global most = t.MaxAmmo;"
                    " global clip = t.CurrentClip; global clipMax = t.MaxClip;"
                    " u = {CurrentAmmo = -4}; global bad = b.GetCurrentAmmo(u, 2, 5);"
                    " global kept = u.CurrentAmmo;"));
    EXPECT_EQ(Global("ok").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("ammo").GetIntSafe(-1), 10);
    EXPECT_EQ(Global("most").GetIntSafe(-1), 90);
    EXPECT_EQ(Global("clip").GetIntSafe(-1), 2);
    EXPECT_EQ(Global("clipMax").GetIntSafe(-1), 8);
    EXPECT_EQ(Global("bad").GetIntSafe(-1), 0);
    EXPECT_EQ(Global("kept").GetIntSafe(0), -4);
}

TEST_F(BotWeaponScript, AnyWeaponWithoutTheChargeCheckAsksTheGameNothing)
{
    // The result is the first weapon of the list that can be used: 3 is empty, so 4 is returned.
    // The third parameter receives every usable weapon as a key with the value 1, and 3 gets no
    // key.
    ASSERT_TRUE(
        Run("b = BotTable[1]; r = {}; global first = b.HasAnyWeapon({3, 4, 5},"
            " {CheckCharged = 0}, r); global r4 = r[4]; global r5 = r[5]; global r3 = r[3];"));
    EXPECT_EQ(Global("first").GetIntSafe(-1), 4);
    EXPECT_EQ(Global("r4").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("r5").GetIntSafe(-1), 1);
    EXPECT_TRUE(Global("r3").IsNull());
    EXPECT_TRUE(engine.SentWithId(GEN_MSG_WPCHARGED).empty());
    // with the check, a silent game charges nothing
    ASSERT_TRUE(Run("global charged = BotTable[1].HasAnyWeapon({3, 4, 5});"));
    EXPECT_EQ(Global("charged").GetIntSafe(-1), 0);
    EXPECT_EQ(engine.SentWithId(GEN_MSG_WPCHARGED).size(), 3u);
}

TEST_F(BotWeaponScript, TheMostDesiredAmmoIsTheLowWeaponsOwn)
{
    // Weapon 3 is the only one below its threshold, so its values come back: desire 0.7, the
    // weapon's id 3 as the type, and its own amount of 20.
    ASSERT_TRUE(Run("d = {}; BotTable[1].GetMostDesiredAmmo(d); global desire = d.Desire;"
                    " global type = d.AmmoType; global fetch = d.GetAmmo;"));
    EXPECT_FLOAT_EQ(Global("desire").GetFloatSafe(), 0.7f);
    EXPECT_EQ(Global("type").GetIntSafe(-1), 3);
    EXPECT_EQ(Global("fetch").GetIntSafe(-1), 20);
    // a threshold at the top of the int range asks for that many, not a wrapped sum
    weapons->GetWeapon(3)->GetFireMode(Primary).m_LowAmmoThreshold = INT_MAX;
    ASSERT_TRUE(Run("d = {}; BotTable[1].GetMostDesiredAmmo(d); global fetch = d.GetAmmo;"));
    EXPECT_EQ(Global("fetch").GetIntSafe(-1), INT_MAX);
}

TEST_F(BotWeaponScript, RandomWeaponIsOneCarried)
{
    // A fixed seed makes the pick repeatable, but the check accepts all three carried weapons, as
    // the sequence of rand differs between platforms.
    srand(7);
    ASSERT_TRUE(Run("global picked = BotTable[1].GetRandomWeapon();"
                    " global none = BotTable[2].GetRandomWeapon();"));
    const int picked = Global("picked").GetIntSafe(-1);
    EXPECT_TRUE(picked == 3 || picked == 4 || picked == 5) << picked;
    // Bot 2 has no weapons, and the answer is null instead of some weapon id.
    EXPECT_TRUE(Global("none").IsNull());
}

TEST_F(BotScript, IgnoredEntitiesGetARecordUntilTheTimeRunsOut)
{
    AiState::SensoryMemory* memory = gmBot::MemoryOf(bots[0].get());
    ASSERT_TRUE(memory);
    // The time is given in seconds and stored as a point in time: now plus 2500 ms. The second
    // call names the bot's own id, which must finish without an exception and without leaving a
    // record.
    ASSERT_TRUE(Run("BotTable[1].IgnoreTarget(77, 2.5); BotTable[1].IgnoreTarget(1);"));
    const MemoryRecord* record = memory->GetMemoryRecord(GameEntity(77, 0));
    ASSERT_TRUE(record);
    // Subtracting the address of record 0 gives the index of the record in the memory's array.
    // Entity 77 is no player, so its record must lie behind those reserved for players.
    EXPECT_GE(record - &memory->GetRecord(0), AiState::SensoryMemory::NumPlayerRecords);
    EXPECT_EQ(record->m_IgnoreForTargeting, IGame::GetTime() + 2500);
    // the bot itself gets no record
    EXPECT_EQ(memory->GetMemoryRecord(bots[0]->GetGameEntity()), nullptr);
}

TEST_F(BotScript, IgnoringWithAFullMemoryChangesNothing)
{
    AiState::SensoryMemory* memory = gmBot::MemoryOf(bots[0].get());
    ASSERT_TRUE(memory);
    // Fills every record outside the player range with a different entity, none of them 77, so no
    // free one is left for the call below.
    for (int i = AiState::SensoryMemory::NumPlayerRecords; i < AiState::SensoryMemory::NumRecords;
         ++i)
        memory->GetRecord(i).m_Entity = GameEntity(static_cast<obint16>(1000 + i), 0);
    // Run still has to reach its end: a full memory is no script error, the request is simply
    // dropped.
    ASSERT_TRUE(Run("BotTable[1].IgnoreTarget(77);"));
    EXPECT_EQ(memory->GetMemoryRecord(GameEntity(77, 0)), nullptr);
}

TEST_F(BotScript, GetAllEnemyEmptiesTheTableFirst)
{
    // The table starts with a named field and an entry at index 0. With no enemy found both must
    // be gone, so the method clears the whole table and not just the entries it would overwrite.
    ASSERT_TRUE(Run("t = {stale = 1}; t[0] = 9; global n = BotTable[1].GetAllEnemy(0, 0, t);"
                    " global stale = t.stale; global zero = t[0];"));
    EXPECT_EQ(Global("n").GetIntSafe(-1), 0);
    EXPECT_TRUE(Global("stale").IsNull());
    EXPECT_TRUE(Global("zero").IsNull());
}

TEST_F(BotScript, EyePositionIsAskedOncePerFrame)
{
    // a new frame marks the eye position stale
    bots[0]->SetUserFlag(Client::FL_DIRTYEYEPOS, true);
    engine.calls.clear();
    ASSERT_TRUE(Run("BotTable[1].GetEyePosition(); BotTable[1].GetEyePosition();"));
    int asked = 0;
    for (const std::string& call : engine.calls)
        asked += call == "GetEntityEyePosition";
    EXPECT_EQ(asked, 1);
}

TEST_F(BotScript, PathStateTellsWhetherAPathIsFollowed)
{
    Frame();
    // The path state is written into the caller's table. While the bot roams, active is 1.
    ASSERT_TRUE(Run("t = {}; BotTable[1].GetPathState(t); global roaming = t.active;"));
    EXPECT_EQ(Global("roaming").GetIntSafe(-1), 1);
    StopRoaming();
    // MoveTowards steers directly and follows no path, so active and waypoint are 0, yet the
    // target field still reports the steering target, 8 units along x from the bot.
    ASSERT_TRUE(Run("p = BotTable[1].GetPosition(); BotTable[1].MoveTowards(p + Vector3(8, 0, 0));"
                    " t = {}; BotTable[1].GetPathState(t); global idle = t.active;"
                    " global wp = t.waypoint; global target = t.target;"));
    EXPECT_EQ(Global("idle").GetIntSafe(-1), 0);
    EXPECT_EQ(Global("wp").GetIntSafe(-1), 0);
    float x = 0, y = 0, z = 0;
    Global("target").GetVector(x, y, z);
    EXPECT_FLOAT_EQ(x, engine.position[0] + 8.f);
}
} // namespace
