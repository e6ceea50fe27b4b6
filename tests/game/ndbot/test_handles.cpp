// Entity handles in this process: created, freed and reused slots as the
// double of the library sees them.
#include <sys/stat.h>

#include <fstream>

#include "bot_double.h"
#include "g_vexabot.h"
#include "g_script_entities.h"
#include "game/syscall_recorder.h"
#include "host/host_test_support.h"

// Runs the entity handle code of the game against a loaded double of the bot library and checks
// both the handle values and the events the double records. A handle packs a slot's serial into
// the upper 16 bits and its entity index into the lower 16, so a reused slot gives a different
// handle. SetUp zeroes the shared level and entity arrays, resets the handle tables, loads a
// private copy of the double and keeps a pointer to its state. The tests then spawn, free or
// announce entities and compare the recorded calls. That pointer is good only while the library
// stays loaded.
class HandleTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
        memset(&level, 0, sizeof(level));
        memset(g_entities, 0, sizeof(g_entities));
        level.num_entities = MAX_CLIENTS;
        level.gentities = g_entities;
        level.clients = g_clients;
        level.maxclients = MAX_CLIENTS;
        Bot_Interface_InitHandles();
        dir = makeTempDir();
        ASSERT_FALSE(dir.empty());
        std::string file = DOUBLE_OK;
        // The substring keeps its slash: "/a/b/x.so" gives dir + "/x.so".
        path = dir + file.substr(file.rfind('/'));
        {
            // The inner scope closes the source file, and the temporary output stream is flushed
            // and closed at the end of its statement, so the copy is complete before it is loaded.
            std::ifstream in(file, std::ios::binary);
            std::ofstream(path, std::ios::binary) << in.rdbuf();
        }
        chmod(path.c_str(), 0755);
        g_InterfaceFunctions = NDInterface_Create();
        ASSERT_EQ(Vexabot_LoadLibrary(17, "vexabot_nd", dir.c_str()), 0);
        // RTLD_NOLOAD succeeds only if this path is already loaded, so the state belongs to the
        // very instance the game calls. The extra reference is dropped below, or
        // Vexabot_FreeLibrary could not unload it.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr);
        state = reinterpret_cast<botDoubleState_t>(dlsym(handle, "BotDoubleStateOf"))();
        dlclose(handle);
        // Drops the calls made while loading, so a test sees only its own.
        state->calls.clear();
    }
    void TearDown() override
    {
        Vexabot_FreeLibrary();
        memset(g_entities, 0, sizeof(g_entities));
        ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
    }

    // the entity events the double received, as (id, handle)
    std::vector<std::pair<int, int>> entityEvents()
    {
        std::vector<std::pair<int, int>> out;
        for (const BotDoubleCall& c : state->calls)
            if (c.name == "SendGlobalEvent" &&
                (c.id == GAME_ENTITYCREATED || c.id == GAME_ENTITYDELETED))
                out.push_back({c.id, c.value});
        return out;
    }

    std::string dir, path;
    BotDoubleState* state = nullptr;
};

TEST_F(HandleTest, FreedSlotsAdvanceTheirSerialAndOldHandlesStopResolving)
{
    gentity_t* first = G_Spawn();
    int index = ENTINDEX(first);
    GameEntity oldHandle = HandleFromEntity(first);
    // The first serial is 1, not 0: index 100 would give 65536 + 100 = 65636.
    EXPECT_EQ(oldHandle.AsInt(), (1 << 16) | index);
    EXPECT_EQ(EntityFromHandle(oldHandle), first);

    G_FreeEntity(first);
    EXPECT_EQ(EntityFromHandle(oldHandle), nullptr);

    level.time += 5000; // past the reuse delay
    gentity_t* second = G_Spawn();
    // Without the same slot coming back, the serial checks below would prove nothing.
    ASSERT_EQ(second, first);
    GameEntity newHandle = HandleFromEntity(second);
    EXPECT_EQ(newHandle.AsInt(), (2 << 16) | index);
    EXPECT_EQ(EntityFromHandle(oldHandle), nullptr);
    EXPECT_EQ(EntityFromHandle(newHandle), second);

    // a player slot the library is told about, then the free of the reused slot
    gentity_t* player = &g_entities[3];
    player->inuse = ktrue;
    player->client = &g_clients[3];
    player->client->sess.sessionTeam = TEAM_AXIS;
    Bot_Event_EntityCreated(player);
    G_FreeEntity(second);

    // A deletion carries the serial the slot had before the free advanced it. The two spawns add
    // no creation events, as nothing here calls Bot_AnnounceNewEntities.
    const std::vector<std::pair<int, int>> expected = {
        {GAME_ENTITYDELETED, (1 << 16) | index},
        {GAME_ENTITYCREATED, (1 << 16) | 3},
        {GAME_ENTITYDELETED, (2 << 16) | index},
    };
    EXPECT_EQ(entityEvents(), expected);
}

TEST_F(HandleTest, SerialWrapsFromFFFFToOne)
{
    gentity_t* ent = G_Spawn();
    int index = ENTINDEX(ent);
    // TearDown frees the library again, so that call must cope with none loaded; state may not be
    // read from here on.
    Vexabot_FreeLibrary(); // serials advance with no library as well
    // Starting from serial 1, the loop makes 65534 deletions and ends on 65535.
    for (int i = 1; i < 0xffff; i++)
        Bot_Event_EntityDeleted(ent);
    EXPECT_EQ(Bot_HandleSerial(index), 0xffff);
    Bot_Event_EntityDeleted(ent);
    // The wrap skips 0.
    EXPECT_EQ(Bot_HandleSerial(index), 1);
}

TEST_F(HandleTest, WorldResolvesWithAnySerialAndBadIndexesResolveToNothing)
{
    EXPECT_EQ(EntityFromHandle(GameEntity((77 << 16) | ENTITYNUM_WORLD)),
              &g_entities[ENTITYNUM_WORLD]);
    EXPECT_EQ(EntityFromHandle(GameEntity(BOT_HANDLE_NONE)), nullptr);
    // Serial 1 is what an unused slot has, so the index alone must cause the refusal. 0x8005 is
    // 32773, or negative if read as a signed 16-bit value.
    EXPECT_EQ(EntityFromHandle(GameEntity((1 << 16) | 0x8005)), nullptr);
    EXPECT_EQ(EntityFromHandle(GameEntity((1 << 16) | 2000)), nullptr);
    EXPECT_EQ(HandleFromEntity(nullptr).AsInt(), BOT_HANDLE_NONE);
    EXPECT_EQ(INDEXENT(ENTITYNUM_WORLD), &g_entities[ENTITYNUM_WORLD]);
    EXPECT_EQ(INDEXENT(5000), nullptr);
}

TEST_F(HandleTest, SmokeCacheHoldsThirtyTwoAndForgetsFreedGrenades)
{
    std::vector<gentity_t*> smokes;
    // One more than fits: the 33rd is turned away and does not push out an older one.
    for (int i = 0; i < 33; i++)
    {
        gentity_t* ent = G_Spawn();
        ent->s.eType = ET_MISSILE;
        ent->s.weapon = WP_SMOKE_BOMB;
        Bot_Event_EntityCreated(ent);
        smokes.push_back(ent);
    }
    EXPECT_TRUE(Bot_IsSmokeCached(smokes[31]));
    EXPECT_FALSE(Bot_IsSmokeCached(smokes[32]));
    G_FreeEntity(smokes[0]);
    EXPECT_FALSE(Bot_IsSmokeCached(smokes[0]));
    // a new level starts with an empty cache
    Bot_Interface_InitHandles();
    // This grenade was cached and never freed, so only the reset can have removed it.
    EXPECT_FALSE(Bot_IsSmokeCached(smokes[5]));
}

// A script mover that has not finished its deferred spawn is announced only once its
// think function has changed; other new entities go out in the same frame step.
TEST_F(HandleTest, ADeferredScriptMoverIsAnnouncedOnceItHasSpawned)
{
    gentity_t* mover = G_Spawn();
    mover->classname = (char*)"script_mover";
    mover->s.eType = ET_MOVER;
    mover->count = 1;
    mover->think = script_mover_spawn;
    gentity_t* player = &g_entities[3];
    player->inuse = ktrue;
    player->client = &g_clients[3];
    player->client->sess.sessionTeam = TEAM_AXIS;
    Bot_Queue_EntityCreated(player);

    Bot_AnnounceNewEntities();
    // Taken while the mover is still held back; the later announcement must carry this same
    // handle.
    const int moverHandle = HandleFromEntity(mover).AsInt();
    EXPECT_EQ(entityEvents(),
              (std::vector<std::pair<int, int>>{{GAME_ENTITYCREATED, (1 << 16) | 3}}));

    state->calls.clear();
    Bot_AnnounceNewEntities(); // still spawning: nothing
    EXPECT_TRUE(entityEvents().empty());

    mover->think = nullptr;
    Bot_AnnounceNewEntities();
    EXPECT_EQ(entityEvents(),
              (std::vector<std::pair<int, int>>{{GAME_ENTITYCREATED, moverHandle}}));
    state->calls.clear();
    Bot_AnnounceNewEntities(); // announced once
    EXPECT_TRUE(entityEvents().empty());
}

TEST(EntityNames, CleanedForGoalsAndPlayersUnchanged)
{
    recorder::install();
    gentity_t ent = gentity_t();
    ent.targetname = (char*)"The (main)-gate.door";
    // The leading article goes whatever its case, brackets and dots are dropped, and the hyphen
    // becomes an underscore.
    EXPECT_STREQ(_GetEntityName(&ent), "main_gatedoor");
    ent.targetname = (char*)"the bridge";
    EXPECT_STREQ(_GetEntityName(&ent), "bridge");

    gentity_t& player = g_entities[4];
    player = gentity_t();
    player.inuse = ktrue;
    player.client = &g_clients[4];
    std::strcpy(player.client->pers.netname, "^1Red.Name");
    EXPECT_STREQ(_GetEntityName(&player), "^1Red.Name");
    // The slot is in the global array, so it is emptied for later tests.
    player = gentity_t();
}

TEST(KeyValues, TypedGettersCheckTheStoredType)
{
    KeyVals kv;
    ASSERT_TRUE(KV_SetFloat(kv, "Radius", 1.0f));
    ASSERT_TRUE(kv.SetInt("Team", 2));
    // Keys ignore case, so this overwrites the 2 stored under "Team".
    ASSERT_TRUE(kv.SetInt("team", 6));
    int i = -1;
    EXPECT_FALSE(KV_GetInt(kv, "Radius", i));
    // A failed getter leaves the caller's variable as it was, and a float is not converted to an
    // int.
    EXPECT_EQ(i, -1);
    const char* text = nullptr;
    EXPECT_FALSE(KV_GetString(kv, "Team", text));
    EXPECT_TRUE(KV_GetInt(kv, "TEAM", i));
    EXPECT_EQ(i, 6);
    float f = 0;
    EXPECT_TRUE(KV_GetFloat(kv, "radius", f));
    EXPECT_EQ(f, 1.0f);
}
