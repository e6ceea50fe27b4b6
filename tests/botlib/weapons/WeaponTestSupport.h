// A stand-in world for the bot weapons: the engine answers ammunition, clip,
// charge, heat, equipped and mounted weapon and readiness per bot, records
// every bot's input and command, and weapon scripts sit in the virtual file
// tree. Bots are alive and use their own tree's aimer and weapon system.
#pragma once

#include "../core/CoreTestSupport.h"

#include "Aimer.h"
#include "IGame.h"
#include "Weapon.h"
#include "WeaponDatabase.h"
#include "WeaponSystem.h"

#include <map>
#include <utility>
#include <vector>

// Answers the library's engine queries from plain tables that a test fills in, and keeps each
// bot's inputs and commands for the test to read back. The tables are keyed by entity index, the
// recordings by client number. WeaponWorldTest writes the files, starts the library on this engine
// and takes it down again; AddBot joins a bot and Frame moves the clock before each update.
// FakeTargets feeds targets through two static hooks of WeaponTargeting, so targeting is decided
// by the test and not by what a bot senses.
class WeaponEngine : public StandInEngine
{
  public:
    // The member order matters, since tests assign it as a list: {30, 90, 0, 30} means 30 of 90
    // rounds and a clip with 0 of 30.
    struct Ammo
    {
        int ammo = 0;
        int ammoMax = 0;
        int clip = 0;
        int clipMax = 0;
    };
    // The first query for an entity index creates its entry with these defaults, so a test sets
    // only the values it cares about.
    struct BotWorld
    {
        // A weapon id without an entry gets one on lookup and reads as four zeros.
        std::map<int, Ammo> ammo; // by weapon id
        int equipped = 0;
        int mounted = 0;
        bool ready = true;
        bool charged = true;
        float heat = 0.f;
        float maxHeat = 0.f;
    };

    // per bot, by entity index
    std::map<int, BotWorld> world;
    // One answer for all bots and for whatever entity is asked about.
    bool outside = true;
    std::map<int, std::vector<ClientInput>> inputsOf;
    std::vector<std::pair<int, std::string>> commands;

    // The fire mode is ignored, so both modes of a weapon share one count. An unknown weapon is no
    // failure: it answers 0 of 0 with Success.
    obResult GetCurrentAmmo(const GameEntity ent, int weaponId, FireMode, int& cur,
                            int& max) override
    {
        const Ammo& count = world[ent.GetIndex()].ammo[weaponId];
        cur = count.ammo;
        max = count.ammoMax;
        return Success;
    }
    // The call carries no weapon id, so the clip is that of the weapon in equipped. A test that
    // wants a clip reported must set equipped as well as the ammo entry; otherwise the entry for
    // id 0 answers.
    obResult GetCurrentWeaponClip(const GameEntity ent, FireMode, int& cur, int& max) override
    {
        BotWorld& bot = world[ent.GetIndex()];
        const Ammo& count = bot.ammo[bot.equipped];
        cur = count.clip;
        max = count.clipMax;
        return Success;
    }
    obResult InterfaceSendMessage(const MessageHelper& data, const GameEntity ent) override
    {
        // The base class sees every message first. Its result is returned only for messages
        // without a case below; the others overwrite the record from the bot's table.
        const obResult recorded = StandInEngine::InterfaceSendMessage(data, ent);
        BotWorld& bot = world[ent.GetIndex()];
        switch (data.m_MessageId)
        {
        case GEN_MSG_ISALIVE:
            Write<Msg_IsAlive>(data)->m_IsAlive = True;
            return Success;
        case GEN_MSG_ISREADYTOFIRE:
            Write<Msg_ReadyToFire>(data)->m_Ready = bot.ready ? True : False;
            return Success;
        case GEN_MSG_WPCHARGED:
            Write<WeaponCharged>(data)->m_IsCharged = bot.charged ? True : False;
            return Success;
        case GEN_MSG_WPHEATLEVEL:
            Write<WeaponHeatLevel>(data)->m_CurrentHeat = bot.heat;
            Write<WeaponHeatLevel>(data)->m_MaxHeat = bot.maxHeat;
            return Success;
        case GEN_MSG_GETEQUIPPEDWEAPON:
            Write<WeaponStatus>(data)->m_WeaponId = bot.equipped;
            return Success;
        case GEN_MSG_GETMOUNTEDWEAPON:
            Write<WeaponStatus>(data)->m_WeaponId = bot.mounted;
            return Success;
        case GEN_MSG_ISOUTSIDE:
            Write<Msg_IsOutside>(data)->m_IsOutside = outside ? True : False;
            return Success;
        default:
            return recorded;
        }
    }
    // Appends after the base class has handled the input, so the back of inputsOf is the latest
    // one, which LastInput relies on.
    void UpdateBotInput(int client, const ClientInput& input) override
    {
        StandInEngine::UpdateBotInput(client, input);
        inputsOf[client].push_back(input);
    }
    void BotCommand(int client, const char* cmd) override
    {
        StandInEngine::BotCommand(client, cmd);
        // A null command is stored as an empty string, because building a std::string from a null
        // pointer is undefined.
        commands.emplace_back(client, cmd ? cmd : "");
    }

  private:
    // When the message holds no record of type T, the write lands in a static spare, one per T, so
    // the cases above need no null check. Nothing here reads the spare.
    template <typename T> static T* Write(const MessageHelper& data)
    {
        static T spare;
        T* record = data.Get<T>();
        return record ? record : &spare;
    }
};

// What the fake targeting knows: per bot game id, the current target's record.
struct FakeTargets
{
    // A static inside the function gives the whole program one map, built on first use. Its key is
    // the game id, unlike WeaponEngine::world, which goes by entity index.
    static std::map<int, WeaponTarget>& Of()
    {
        static std::map<int, WeaponTarget> targets;
        return targets;
    }
    static GameEntity Current(Client& bot)
    {
        auto it = Of().find(bot.GetGameID());
        return it != Of().end() ? it->second.m_Entity : GameEntity();
    }
    // Succeeds only when the asked entity is the bot's current target. On false, out is left
    // untouched.
    static bool Record(Client& bot, GameEntity entity, WeaponTarget& out)
    {
        auto it = Of().find(bot.GetGameID());
        if (it == Of().end() || it->second.m_Entity != entity)
            return false;
        out = it->second;
        return true;
    }
    // The map and the hooks are static and outlive a fixture, so the map is emptied here as well
    // as in Remove: no target carries over from one test to the next.
    static void Install()
    {
        Of().clear();
        WeaponTargeting::s_CurrentTarget = Current;
        WeaponTargeting::s_Record = Record;
    }
    static void Remove()
    {
        Of().clear();
        WeaponTargeting::s_CurrentTarget = nullptr;
        WeaponTargeting::s_Record = nullptr;
    }
};

// The defaults and four weapons: a rifle firing bursts, a grenade cooked to
// reach its target, a throwing knife on button 21 and a pistol that sets only
// its name and id.
inline void WriteWeaponScripts(const LibraryFolder& folder)
{
    folder.Write("scripts/weapons/vkr/weapon_defaults.gm",
                 "this.PrimaryFire.DefaultDesirability = 0.1;\n"
                 "this.PrimaryFire.RequiresAmmo = true;\n"
                 "this.PrimaryFire.HasClip = true;\n"
                 "this.PrimaryFire.MaxAimAdjustmentTime = 0.0;\n");
    // The burst range covers distances 0 to 3000 with 5 rounds and a pause of 0.5 seconds. The two
    // pause values are equal, so the pause is exactly 500 ms and a test can check it.
    folder.Write("scripts/weapons/vkr/weapon_rifle.gm",
                 "this.Name = \"RIFLE\";\n"
                 "this.WeaponId = 10;\n"
                 "this.Custom = 5;\n"
                 "fire = this.PrimaryFire;\n"
                 "fire.WeaponType = \"instant\";\n"
                 "fire.DefaultDesirability = 0.6;\n"
                 "fire.SetDesirabilityRange(0, 3000, 0.8);\n"
                 "fire.SetBurstRange(0, 3000, 5, 0.5, 0.5);\n");
    folder.Write("scripts/weapons/vkr/weapon_grenade.gm",
                 "this.Name = \"GRENADE\";\n"
                 "this.WeaponId = 20;\n"
                 "fire = this.PrimaryFire;\n"
                 "fire.WeaponType = \"GRENADE\";\n"
                 "fire.HasClip = false;\n"
                 "fire.FireOnRelease = true;\n"
                 "fire.ChargeToIntercept = true;\n"
                 "fire.FuseTime = 4.0;\n"
                 "fire.ProjectileSpeed = 500.0;\n"
                 "fire.DefaultDesirability = 0.2;\n"
                 "fire.SetDesirabilityRange(0, 3000, 0.5);\n");
    folder.Write("scripts/weapons/vkr/weapon_knife.gm",
                 "this.Name = \"THROWKNIFE\";\n"
                 "this.WeaponId = 30;\n"
                 "fire = this.PrimaryFire;\n"
                 "fire.WeaponType = \"projectile\";\n"
                 "fire.HasClip = false;\n"
                 "fire.ShootButton = 21;\n"
                 "fire.ProjectileSpeed = 1000.0;\n"
                 "fire.SetDesirabilityRange(0, 3000, 0.3);\n");
    folder.Write("scripts/weapons/vkr/weapon_pistol.gm", "this.Name = \"PISTOL\";\n"
                                                         "this.WeaponId = 40;\n");
}

class WeaponWorldTest : public ::testing::Test
{
  protected:
    // These repeat the WeaponId values in the scripts above, so a change to one needs the same
    // change to the other.
    enum
    {
        Rifle = 10,
        Grenade = 20,
        Knife = 30,
        Pistol = 40
    };

    // Paths, nav file and scripts are in place before BotInitialise, so that startup finds them.
    void SetUp() override
    {
        engine.botPath = folder.library().string();
        engine.logPath = (folder.path / "home").string();
        g_EngineFuncs = &engine;
        folder.Write("nav/testmap.way", OneWaypointFile());
        WriteScripts();
        // A failure here ends SetUp at once. GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_EQ(BotInitialise(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
        FakeTargets::Install();
    }

    // g_EngineFuncs is cleared last, so the engine is still reachable while the library shuts down
    // and the script machine is deleted.
    void TearDown() override
    {
        FakeTargets::Remove();
        BotShutdown();
        ScriptManager::DeleteInstance();
        g_GameManager = nullptr;
        g_EngineFuncs = nullptr;
    }

    // A derived fixture overrides this to supply other scripts. It runs inside SetUp, before the
    // library starts, when no bot exists yet.
    virtual void WriteScripts() { WriteWeaponScripts(folder); }

    // aimer and weapons are borrowed from the bot's state tree and must not be deleted or used
    // once the bot is gone. They stay null if the bot could not join.
    struct TestBot
    {
        ClientPtr client;
        AiState::Aimer* aimer = nullptr;
        AiState::WeaponSystem* weapons = nullptr;
        int id = 0;
    };

    // a connected bot, alive; its aimer and weapon system are its tree's own
    TestBot AddBot(int gameId)
    {
        Event_SystemClientConnected joined = {gameId, True, 1, 1};
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
        TestBot bot;
        bot.id = gameId;
        bot.client = g_GameManager->GetGame()->GetClientByIndex(gameId);
        // A failed join comes back with a null client, so callers check client before using the
        // rest.
        if (!bot.client)
            return bot;
        State* root = bot.client->GetStateRoot();
        // The cast yields null both when no such state is found and when it has another type.
        bot.aimer =
            dynamic_cast<AiState::Aimer*>(root->FindStateRecurse(Utils::MakeHash32("Aimer")));
        bot.weapons = bot.client->GetWeaponSystem();
        // nothing to do beside the low-level systems: no roaming
        if (State* high = root->FindStateRecurse(Utils::MakeHash32("HighLevel")))
            high->SetEnable(false);
        // a new bot starts dead; the next frame brings it to life
        Frame();
        // Together the two frames move the clock on by 100 ms, so read engine.gameTime after
        // adding a bot, not before.
        Frame();
        return bot;
    }

    // one library frame of 50 ms
    void Frame()
    {
        // The time moves before the update, so the update runs at the new time. Tests that skip
        // the frame copy engine.gameTime to IGame::m_GameMsec themselves.
        engine.gameTime += 50;
        BotUpdate();
    }

    // the buttons the bot handed the engine in its last input
    const ClientInput& LastInput(const TestBot& bot) { return engine.inputsOf[bot.id].back(); }
    // Needs at least one recorded input for the bot, as LastInput takes the back of its list.
    bool Pressed(const TestBot& bot, int button)
    {
        return LastInput(bot).m_ButtonFlags.CheckFlag(button);
    }

    // a target straight ahead of every bot (the stand-in faces +x from 1,2,3)
    WeaponTarget TargetAhead(float distance, int entityIndex = 50)
    {
        // A distance of 100 puts the target at (101, 2, 3). It counts as last seen at the current
        // engine time, so build it after the frames that should precede it.
        WeaponTarget target;
        target.m_Entity = GameEntity(static_cast<obint16>(entityIndex), 1);
        target.m_LastPosition = Vector3f(1.f + distance, 2.f, 3.f);
        target.m_DistanceTo = distance;
        target.m_EntityClass = 1;
        target.m_IsShootable = true;
        target.m_InFOV = true;
        target.m_TimeBecameVisible = -100000;
        target.m_TimeLastVisible = engine.gameTime;
        return target;
    }

    // The key for engine.world; bot.id is the key for inputsOf and FakeTargets.
    int Index(const TestBot& bot) { return bot.client->GetGameEntity().GetIndex(); }

    // the engine hands the bot a weapon
    void GiveWeapon(const TestBot& bot, int weaponId)
    {
        Event_AddWeapon added = {weaponId};
        BotSendEvent(bot.id, MessageHelper(MESSAGE_ADDWEAPON, &added, sizeof(added)));
    }
    // the engine reports a shot of the bot's weapon
    void WeaponFired(const TestBot& bot, int weaponId)
    {
        Event_WeaponFire fired = {weaponId, Primary, GameEntity()};
        BotSendEvent(bot.id, MessageHelper(ACTION_WEAPON_FIRE, &fired, sizeof(fired)));
    }

    // GoogleTest destroys the fixture after TearDown, so the folder and the engine outlive the
    // library that uses them.
    LibraryFolder folder;
    WeaponEngine engine;
};
