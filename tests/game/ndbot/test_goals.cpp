// Map goals and game events with the recording double loaded in-process from a
// private folder, over a scripted entity table.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "bot_double.h"
#include "g_vexabot.h"
#include "sight_host.h"

namespace
{

// Runs the game's goal and event code against a recording library and checks what that library was
// told. SetUp copies the double into a temporary folder, has the game load it from there, and gets
// hold of the record kept by that same loaded copy. A test then places entities, calls GetGoals or
// a Bot_Event_ function, and reads the calls back as text or numbers through Calls and EventIds,
// in the order they were made. TearDown unloads the library before removing its file and folder.
class LoadedDouble : public WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        sight = SightHost();
        dllEntry(SightSyscall);
        level.maxclients = 8;
        level.num_entities = 300;
        g_maxclients.integer = 8;
        g_gametype.integer = 5;
        Bot_ResetHandles();
        // The marks say which clients are bots of the library. They are cleared before and after
        // each test, since a mark left behind would let events through for a client meant to be
        // human.
        for (int i = 0; i < MAX_CLIENTS; i++)
            Bot_SetVexabotMark(i, kfalse);

        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dirTemplate[] = "/tmp/bridge_goals_XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        dir = dirTemplate;
        const std::string source = DOUBLE_OK;
        file = dir + "/" + source.substr(source.rfind('/') + 1);
        {
            // The inner block closes the output stream, which flushes the copy to disk before the
            // library is loaded from it.
            std::ifstream in(source, std::ios::binary);
            std::ofstream out(file, std::ios::binary);
            out << in.rdbuf();
        }
        ASSERT_EQ(chmod(file.c_str(), 0755), 0);
        g_InterfaceFunctions = NDInterface_Create();
        ASSERT_EQ(Vexabot_LoadLibrary(VEXABOT_VERSION, "vexabot_nd", dir.c_str()), 0);
        // RTLD_NOLOAD opens nothing new: it gives a handle only if the game has already loaded
        // this very file, so the state read is that of the game's copy. The dlclose below returns
        // just this extra reference; the function pointer stays usable because the game still
        // holds its own.
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr);
        auto stateOf = reinterpret_cast<botDoubleState_t>(dlsym(handle, "BotDoubleStateOf"));
        dlclose(handle);
        ASSERT_NE(stateOf, nullptr);
        state = stateOf();
        // Calls recorded while the library was starting are dropped, so a test sees only what it
        // causes itself.
        state->calls.clear();
    }

    void TearDown() override
    {
        // The state pointer came from the library, so no test code may read it after this. The
        // file goes before the folder because rmdir removes only empty folders.
        Vexabot_FreeLibrary();
        for (int i = 0; i < MAX_CLIENTS; i++)
            Bot_SetVexabotMark(i, kfalse);
        unlink(file.c_str());
        rmdir(dir.c_str());
        g_gametype.integer = 0;
        WorldTest::TearDown();
    }

    // The id pointer is a switch and is not written to: when it is not null, the result holds the
    // call numbers as text in place of the recorded text.
    std::vector<std::string> Calls(const char* name, int* id = nullptr)
    {
        std::vector<std::string> out;
        for (const BotDoubleCall& c : state->calls)
            if (c.name == name)
                out.push_back(id ? std::to_string(c.id) : c.text);
        (void)id;
        return out;
    }

    std::vector<int> EventIds(const char* name = "SendEvent")
    {
        std::vector<int> out;
        for (const BotDoubleCall& c : state->calls)
            if (c.name == name)
                out.push_back(c.id);
        return out;
    }

    // The entity keeps the pointer to the name, not a copy, so the string must outlive it. The
    // callers pass literals.
    static gentity_t* Named(int num, const char* classname, int eType, const char* name)
    {
        gentity_t* e = AddEntity(num, classname, eType);
        e->targetname = (char*)name;
        return e;
    }

    // Gives the entity absolute bounds 20 units wide centred on x and y, and 40 high.
    static void Box(gentity_t* e, float x, float y)
    {
        VectorSet(e->r.absmin, x - 10, y - 10, 0);
        VectorSet(e->r.absmax, x + 10, y + 10, 40);
    }

    std::string dir, file;
    BotDoubleState* state = nullptr;
};

TEST_F(LoadedDouble, GoalDumpOfAnObjectiveMap)
{
    // a bridge both teams may build, blown up with satchels
    gentity_t* bridgeToi = Named(100, "trigger_objective_info", ET_OID_TRIGGER, "bridge");
    bridgeToi->target = (char*)"bridge_build";
    gentity_t* axisBridge = Named(101, "func_constructible", ET_CONSTRUCTIBLE, "bridge_axis");
    gentity_t* alliedBridge = Named(102, "func_constructible", ET_CONSTRUCTIBLE, "bridge_allied");
    axisBridge->spawnflags = 4; // the allies build the other one
    // The two constructibles are linked through chain, one for each team. Together they make a
    // single build goal for both, team value 6.
    axisBridge->chain = alliedBridge;
    // Weapon class 2 comes out as ExplosiveType=1, and class 1 on the wall below as
    // ExplosiveType=3.
    axisBridge->constructibleStats.weaponclass = 2;
    bridgeToi->target_ent = axisBridge;
    Box(axisBridge, 500, 500);
    // a wall the allies dynamite
    gentity_t* wallToi = Named(103, "trigger_objective_info", ET_OID_TRIGGER, "wall");
    wallToi->spawnflags = 1;
    gentity_t* wall = Named(104, "func_explosive", ET_EXPLOSIVE, "wall_brush");
    wall->constructibleStats.weaponclass = 1;
    wallToi->target_ent = wall;
    // flags, a tank, cabinets, a checkpoint
    Named(105, "team_CTF_redflag", ET_ITEM, "red_flag");
    Named(106, "team_CTF_blueflag", ET_ITEM, "blue_flag");
    gentity_t* tank = Named(107, "script_mover", ET_MOVER, "tank");
    tank->spawnflags = 32;
    gentity_t* med = Named(108, "misc_cabinet_health", ET_HEALER, "cab1");
    med->damage = 5;
    // This cabinet goal takes its name from the linked entity, "medcab" and not "cab1". The supply
    // cabinet has no link and keeps its own name. The damage field becomes the rate.
    med->target_ent = Named(109, "info_notnull", ET_GENERAL, "medcab");
    gentity_t* ammo = Named(110, "misc_cabinet_supply", ET_SUPPLIER, "ammocab");
    ammo->damage = 3;
    Named(111, "team_KORV_checkpoint", ET_TRAP, "farm_flag");
    // two guns: one beside the bridge, one far off
    Box(Named(112, "misc_mg42", ET_GENERAL, "gun_bridge"), 560, 450);
    // The first gun lies 60 and 50 units from the bridge's centre and is listed under the name
    // "bridge". This one is far from everything and keeps its own name. Each gun gives a goal to
    // mount and a goal to repair.
    Box(Named(113, "misc_mg42", ET_GENERAL, "gun_far"), 2000, 0);
    // a trigger whose construction is only a decoy registers nothing
    gentity_t* fakeToi = Named(114, "trigger_objective_info", ET_OID_TRIGGER, "decoy");
    fakeToi->target_ent = Named(115, "func_constructible", ET_CONSTRUCTIBLE, "fakeobj_1");

    g_InterfaceFunctions->GetGoals();
    const std::vector<std::string> expected = {
        "build|6|bridge|Mobile=0",
        "plant|6|bridge|ExplosiveType=1",
        "plant|4|wall|ExplosiveType=3",
        "flag|4|red_flag",
        "flag|2|blue_flag",
        "mover|4|tank",
        "healthcab|6|medcab|HealRate=5",
        "ammocab|6|ammocab|AmmoRate=3",
        "checkpoint|0|farm_flag",
        "mountmg42|6|bridge",
        "repairmg42|6|bridge",
        "mountmg42|6|gun_far",
        "repairmg42|6|gun_far",
    };
    // The second field is a set of teams, 2 for axis, 4 for allies, 6 for both. The lists are
    // compared whole, so the order in which the goals are added matters as well.
    EXPECT_EQ(Calls("AddGoal"), expected);
    EXPECT_TRUE(g_GoalSubmitReady);
}

TEST_F(LoadedDouble, UsableObjectiveWithoutNameIsNamedByNumber)
{
    // With game type 2 a VKROBJECTIVE goal comes ahead of the plant goal; the dump above, under
    // type 5, has none. Only the first takes the made-up name from slot 130, and the plant goal
    // keeps an empty one.
    g_gametype.integer = 2;
    gentity_t* toi = AddEntity(130, "trigger_objective_info", ET_OID_TRIGGER);
    toi->spawnflags = 1;
    toi->target_ent = AddEntity(131, "func_explosive", ET_EXPLOSIVE);
    toi->target_ent->constructibleStats.weaponclass = 2;
    g_InterfaceFunctions->GetGoals();
    const std::vector<std::string> goals = Calls("AddGoal");
    ASSERT_FALSE(goals.empty());
    EXPECT_EQ(goals[0], "VKROBJECTIVE|6|objective_130");
    EXPECT_EQ(goals[1], "plant|4||ExplosiveType=1");
}

TEST_F(LoadedDouble, OnlyTheFirst64GunsGetGoals)
{
    for (int i = 0; i < 70; i++)
        Box(Named(100 + i, "misc_mg42", ET_GENERAL, "gun"), 200.0f * (float)i, 0);
    g_InterfaceFunctions->GetGoals();
    // Each gun makes two goals, so 64 guns give 128 and the last six of the 70 give none.
    EXPECT_EQ(Calls("AddGoal").size(), 128u);
}

TEST_F(LoadedDouble, DroppedFlagAnnouncedWithItsBaseName)
{
    Named(100, "team_CTF_redflag", ET_ITEM, "red_flag");
    gentity_t* dropped = AddEntity(120, "team_CTF_redflag", ET_ITEM);
    // The dropped flag has no name. This number leads to the base flag, whose name gets "_dropped"
    // added. The created event adds both goals at once without GetGoals: allies may take the flag,
    // axis may return it.
    dropped->s.otherEntityNum = 100;
    Bot_Event_EntityCreated(dropped);
    const std::vector<std::string> expected = {"flag|4|red_flag_dropped",
                                               "flagreturn|2|red_flag_dropped"};
    EXPECT_EQ(Calls("AddGoal"), expected);
}

// ---- events ----

TEST_F(LoadedDouble, RespawnSendsTeamClassSpawnThenTheWeaponList)
{
    gclient_t* c = g_entities[kMate].client;
    Bot_SetVexabotMark(kMate, ktrue);
    COM_BitSet(c->ps.weapons, 3);
    COM_BitSet(c->ps.weapons, 8);
    Bot_Event_Respawn(kMate);
    std::vector<int> expected = {MESSAGE_CHANGETEAM, MESSAGE_CHANGECLASS, MESSAGE_SPAWN,
                                 MESSAGE_RESETWEAPONS};
    // A weapon the library has no number for is not announced, so the expected list asks the same
    // translation as the game.
    for (int w : {3, 8})
        if (Bot_WeaponGameToBot(w) != 0)
            expected.push_back(MESSAGE_ADDWEAPON);
    EXPECT_EQ(EventIds(), expected);
    for (const BotDoubleCall& call : state->calls)
        EXPECT_EQ(call.value, kMate);

    // humans get nothing
    state->calls.clear();
    Bot_Event_Respawn(kPlayer);
    EXPECT_TRUE(state->calls.empty());
}

TEST_F(LoadedDouble, ConnectionEventsAndMarks)
{
    Bot_Event_ClientConnected(kPlayer, 0);
    EXPECT_EQ(EventIds("SendGlobalEvent"), std::vector<int>{GAME_CLIENTCONNECTED});
    Bot_SetVexabotMark(kMate, ktrue);
    Bot_Event_ClientDisConnected(kMate);
    // Disconnecting also clears the mark, so the next client in this slot does not start out as a
    // bot.
    EXPECT_FALSE(Bot_Interface_IsVexabot(kMate));
    EXPECT_EQ(EventIds("SendGlobalEvent"),
              (std::vector<int>{GAME_CLIENTCONNECTED, GAME_CLIENTDISCONNECTED}));
}

TEST_F(LoadedDouble, GuardsKeepEventsFromHumansAndFlaglessBots)
{
    // These calls concern an unmarked client and must leave no record at all, not even a global
    // event.
    Bot_Event_TakeDamage(kPlayer, &g_entities[kEnemy]);
    Bot_Event_Death(kPlayer, nullptr, "MOD_FALLING");
    Bot_Event_FireTeamCreated(kPlayer, 1);
    EXPECT_TRUE(state->calls.empty());

    Bot_SetVexabotMark(kMate, ktrue);
    Bot_Event_FireTeamCreated(kMate, 1); // marked but without the bot server flag
    EXPECT_TRUE(state->calls.empty());
    // Fireteam events need both the mark and this server flag. The same call as before now gets
    // through.
    g_entities[kMate].r.svFlags |= SVF_BOT;
    Bot_Event_FireTeamCreated(kMate, 1);
    Bot_Event_LeftFireTeam(kMate);
    EXPECT_EQ(EventIds(), (std::vector<int>{ND_EVENT_FIRETEAM_CREATED, ND_EVENT_FIRETEAM_LEFT}));
    state->calls.clear();
    // A death with neither a killer nor a cause is still reported.
    Bot_Event_Death(kMate, nullptr, nullptr);
    Bot_Event_ChatMessage(kMate, player, 3, "hi");
    EXPECT_EQ(EventIds(), (std::vector<int>{MESSAGE_DEATH, PERCEPT_HEAR_TEAMCHATMSG}));
}

// A bot that founds a fireteam hears it was created and that it joined it; a bot taken into
// another's fireteam by application or invitation hears of no joining from the server.
TEST_F(LoadedDouble, OnlyTheFoundingBotHearsItJoinedItsFireteam)
{
    level.clients = g_clients;
    for (int n : {kPlayer, kMate})
    {
        g_entities[n].client->pers.connected = CON_CONNECTED;
        g_entities[n].r.svFlags |= SVF_BOT;
        Bot_SetVexabotMark(n, ktrue);
    }
    // Filling with -1 marks each place in the order as free; a zero would read as client 0.
    for (fireteamData_t& ft : level.fireTeams)
        memset(ft.joinOrder, -1, sizeof(ft.joinOrder));
    G_RegisterFireteam(kPlayer);
    EXPECT_EQ(EventIds(), (std::vector<int>{ND_EVENT_FIRETEAM_CREATED, ND_EVENT_FIRETEAM_JOINED}));
    state->calls.clear();
    G_AddClientToFireteam(kMate, kPlayer);
    fireteamData_t* ft = nullptr;
    ASSERT_TRUE(G_IsOnFireteam(kMate, &ft));
    // The second place shows that the bot really joined, so the empty event list below means
    // silence and not a failed join.
    EXPECT_EQ(ft->joinOrder[1], kMate);
    EXPECT_TRUE(EventIds().empty());
}

TEST_F(LoadedDouble, AnnouncementTagIsCutTo71Characters)
{
    const std::string longTag(100, 't');
    Bot_Util_SendTrigger(&g_entities[kPlayer], nullptr, longTag.c_str(), "announce");
    const std::vector<std::string> triggers = Calls("SendTrigger");
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0], std::string(71, 't') + "|announce");
}

TEST_F(LoadedDouble, PushAllowedExceptTwoWeapons)
{
    EXPECT_EQ(Bot_Util_AllowPush(45), 0);
    EXPECT_EQ(Bot_Util_AllowPush(49), 0);
    EXPECT_EQ(Bot_Util_AllowPush(46), 1);
}

// Dynamite is for the other side to defuse: axis gives 4, the allies, and any other team tried
// here gives 2. Revive goals go to the fallen player's own team, and a spectator gets none, so six
// calls leave five goals.
TEST_F(LoadedDouble, DefuseAndReviveGoalsGoToTheirTeams)
{
    gentity_t* dyna = Named(120, "dynamite", ET_MISSILE, "dyna");
    gentity_t* body = Named(121, "corpse", ET_CORPSE, "fallen");
    Bot_AddDynamiteGoal(dyna, TEAM_AXIS, "dyna_1");
    Bot_AddDynamiteGoal(dyna, TEAM_ALLIES, "dyna_2");
    Bot_AddDynamiteGoal(dyna, TEAM_SPECTATOR, "dyna_3");
    Bot_AddFallenTeammateGoals(body, TEAM_AXIS);
    Bot_AddFallenTeammateGoals(body, TEAM_ALLIES);
    Bot_AddFallenTeammateGoals(body, TEAM_SPECTATOR);
    const std::vector<std::string> expected = {
        "defuse|4|dyna_1", "defuse|2|dyna_2", "defuse|2|dyna_3",
        "revive|2|fallen", "revive|4|fallen",
    };
    EXPECT_EQ(Calls("AddGoal"), expected);
}

TEST_F(LoadedDouble, GoalEntityUpdatesWaitForTheGoalListAndDeletesPassTheName)
{
    gentity_t* before = AddEntity(140, "func_constructible", ET_CONSTRUCTIBLE);
    gentity_t* after = AddEntity(141, "func_constructible", ET_CONSTRUCTIBLE);
    // An update made before the goal list is ready is dropped and not kept for later: after the
    // flag is set, only the two later calls are recorded.
    g_GoalSubmitReady = kfalse;
    UpdateGoalEntity(before, after);
    EXPECT_TRUE(Calls("UpdateEntity").empty());
    g_GoalSubmitReady = ktrue;
    UpdateGoalEntity(before, after);
    UpdateGoalEntity(before, nullptr);
    ASSERT_EQ(Calls("UpdateEntity").size(), 2u);
    std::vector<int> olds;
    for (const BotDoubleCall& c : state->calls)
        if (c.name == "UpdateEntity")
            olds.push_back(c.value);
    EXPECT_EQ(olds[0], HandleFromEntity(before).AsInt());
    EXPECT_EQ(Calls("UpdateEntity")[0], std::to_string(HandleFromEntity(after).AsInt()));
    // An entity replaced by nothing is sent as the "none" handle, so the library still hears that
    // the old one is gone.
    EXPECT_EQ(Calls("UpdateEntity")[1], std::to_string(GameEntity(BOT_HANDLE_NONE).AsInt()));
    DeleteMapGoal("bridge");
    EXPECT_EQ(Calls("DeleteGoal"), std::vector<std::string>{"bridge"});
    g_GoalSubmitReady = kfalse;
}

} // namespace
