// A small world behind the stand-in engine for the senses and steering tests:
// entities with scripted class, team, category, flags, position and velocity,
// walls as boxes, and traces that stop on walls and entity boxes.
#pragma once

#include "../core/CoreTestSupport.h"

#include "IGame.h"

#include <algorithm>
#include <cmath>
#include <map>

// Simulates a small game world that the bot library questions through its engine interface. Tests
// script entities and wall boxes in WorldEngine, whose overrides answer queries, messages and
// traces straight from that data, so an edit shows in the next answer. SensesTest starts the
// library on this engine and reports arrivals and removals as global events, since changing the
// map alone sends none. Time passes only through Frame, which moves the engine clock and then runs
// one library update.
struct WorldEntity
{
    int entityClass = ND_CLASS_SOLDIER;
    int team = 1;
    obint32 category = 1 << ENT_CAT_PLAYER | 1 << ENT_CAT_SHOOTABLE;
    // The shifts use 1ll because the field is 64 bits wide; a plain int shift could not reach flag
    // numbers above 31.
    obint64 flags = 1ll << ENT_FLAG_ONGROUND | 1ll << ENT_FLAG_VISTEST;
    Vector3f position = Vector3f::ZERO;
    Vector3f velocity = Vector3f::ZERO;
    Vector3f forward = Vector3f(1.f, 0.f, 0.f);
    int weapon = 3;
    Controller controller = Human;
    // A dead entity no longer stops traces and answers the alive message with False, but its
    // position, flags and other data can still be read.
    bool alive = true;
    // the engine fails every question about the entity
    bool failing = false;
    // the world box around the position; traces use the player hull
    AABB box = {{-16.f, -16.f, -24.f}, {16.f, 16.f, 48.f}};
};

// An axis-aligned box in world coordinates. Each component of mins must lie below that of maxs,
// because Hit treats them as the lower and upper face. A trace stopped here reports a default
// GameEntity.
struct WorldWall
{
    Vector3f mins;
    Vector3f maxs;
};

// Answers engine queries from the scripted world. Most entity queries go through Usable and return
// InvalidEntity when the entity is absent or failing; class, team and messages go through Find and
// ignore the failing flag.
class WorldEngine : public StandInEngine
{
  public:
    // Keyed by game index. Inserting into a std::map keeps references to other entries valid, so a
    // WorldEntity& held by a test lasts until that entry is erased.
    std::map<int, WorldEntity> entities;
    std::vector<WorldWall> walls;
    // the game answers "is allied" (by team) and "is alive"
    bool answersAllied = true;
    // Counts traces without a box only; hull sweeps are left out. Nothing here resets it, so
    // compare values before and after a step.
    int sightTraces = 0;

    // The second argument is 0 for every handle, so the created and deleted events for one index
    // carry equal handles.
    static GameEntity Handle(int index) { return GameEntity(static_cast<obint16>(index), 0); }

    // Returns a pointer into the map, or null for an unknown index or an invalid handle. The
    // pointer dangles once the entry is erased.
    WorldEntity* Find(const GameEntity& entity)
    {
        auto it = entities.find(entity.GetIndex());
        return it == entities.end() || !entity.IsValid() ? nullptr : &it->second;
    }

    int GetEntityClass(const GameEntity entity) override
    {
        WorldEntity* e = Find(entity);
        return e ? e->entityClass : 0;
    }
    int GetEntityTeam(const GameEntity entity) override
    {
        WorldEntity* e = Find(entity);
        return e ? e->team : 0;
    }
    obResult GetEntityCategory(const GameEntity entity, BitFlag32& category) override
    {
        WorldEntity* e = Usable(entity);
        if (!e)
            return InvalidEntity;
        // Bits are added to what the caller passed in, not assigned, so the caller must start from
        // cleared flags to get just this entity's.
        category.m_Flags |= e->category;
        return Success;
    }
    obResult GetEntityFlags(const GameEntity entity, BitFlag64& flags) override
    {
        WorldEntity* e = Usable(entity);
        if (!e)
            return InvalidEntity;
        flags.m_Flags |= e->flags;
        return Success;
    }
    obResult GetEntityPowerups(const GameEntity entity, BitFlag64&) override
    {
        return Usable(entity) ? Success : InvalidEntity;
    }
    obResult GetEntityPosition(const GameEntity entity, float* pos) override
    {
        return Put(entity, pos, [](const WorldEntity& e) { return e.position; });
    }
    obResult GetEntityEyePosition(const GameEntity entity, float* pos) override
    {
        // The eye sits 40 above the position, so an entity at height 100 sees from 140, still
        // below the hull's top at 148.
        return Put(entity, pos,
                   [](const WorldEntity& e) { return e.position + Vector3f(0.f, 0.f, 40.f); });
    }
    obResult GetEntityVelocity(const GameEntity entity, float* velocity) override
    {
        return Put(entity, velocity, [](const WorldEntity& e) { return e.velocity; });
    }
    obResult GetEntityOrientation(const GameEntity entity, float* fwd, float* rgt,
                                  float* upv) override
    {
        WorldEntity* e = Usable(entity);
        if (!e)
            return InvalidEntity;
        const Vector3f f = e->forward;
        // Forward turned a quarter clockwise in the ground plane: (1, 0, 0) gives (0, -1, 0).
        // Height is dropped without normalising, so a pitched forward yields a right vector
        // shorter than one.
        const Vector3f r(f.Y(), -f.X(), 0.f);
        Copy(fwd, f);
        Copy(rgt, r);
        Copy(upv, Vector3f(0.f, 0.f, 1.f));
        return Success;
    }
    obResult GetEntityLocalAABB(const GameEntity entity, AABB& box) override
    {
        if (!Usable(entity))
            return InvalidEntity;
        // The shared player hull is returned here, whatever the entity's own box says; that box
        // only shapes the world box below.
        box = Hull();
        return Success;
    }
    obResult GetEntityWorldAABB(const GameEntity entity, AABB& box) override
    {
        WorldEntity* e = Usable(entity);
        if (!e)
            return InvalidEntity;
        // Shifts the entity's box by its position: with x at 100 the default box spans 84 to 116.
        box = e->box;
        for (int i = 0; i < 3; ++i)
        {
            box.m_Mins[i] += e->position[i];
            box.m_Maxs[i] += e->position[i];
        }
        return Success;
    }
    void GetPlayerInfo(obPlayerInfo& info) override
    {
        info = obPlayerInfo();
        info.m_MaxPlayers = 64;
        // Only indices 0 to 63 with a class strictly between 0 and ND_CLASS_ANY count as players.
        // Other slots keep their defaults, and the reset above drops players erased since the last
        // call.
        for (const auto& entry : entities)
            if (entry.first >= 0 && entry.first < 64 && entry.second.entityClass > 0 &&
                entry.second.entityClass < ND_CLASS_ANY)
            {
                info.m_Players[entry.first].m_Team = entry.second.team;
                info.m_Players[entry.first].m_Class = entry.second.entityClass;
                info.m_Players[entry.first].m_Controller = entry.second.controller;
            }
    }
    // Handles three messages for known entities. Others, a missing target, or an alliance question
    // while answersAllied is off fall through to the base engine.
    obResult InterfaceSendMessage(const MessageHelper& data, const GameEntity target) override
    {
        WorldEntity* e = Find(target);
        if (data.m_MessageId == GEN_MSG_ISALLIED && answersAllied && e)
        {
            Msg_IsAllied* allied = static_cast<Msg_IsAllied*>(data.m_pVoid);
            WorldEntity* other = Find(allied->m_TargetEntity);
            // An unknown other entity counts as not allied; the message itself still succeeds.
            allied->m_IsAllied = other && other->team == e->team ? True : False;
            return Success;
        }
        if (data.m_MessageId == GEN_MSG_ISALIVE && e)
        {
            static_cast<Msg_IsAlive*>(data.m_pVoid)->m_IsAlive = e->alive ? True : False;
            return Success;
        }
        if (data.m_MessageId == GEN_MSG_GETEQUIPPEDWEAPON && e)
        {
            static_cast<WeaponStatus*>(data.m_pVoid)->m_WeaponId = e->weapon;
            return Success;
        }
        return StandInEngine::InterfaceSendMessage(data, target);
    }

    // walls and the boxes of entities (but the ignored one) stop a trace;
    // a hull trace widens every box by the hull
    obResult TraceLine(obTraceResult& result, const float* start, const float* end, const AABB* box,
                       int mask, int user, obBool usePvs) override
    {
        // The base engine receives the call too, but whatever it writes to result is replaced
        // below.
        StandInEngine::TraceLine(result, start, end, box, mask, user, usePvs);
        if (!box)
            ++sightTraces;
        const Vector3f from(start[0], start[1], start[2]);
        const Vector3f to(end[0], end[1], end[2]);
        result = obTraceResult();
        result.m_Fraction = 1.f;
        // A line trace has no box, so it grows the obstacles by nothing and the same slab test
        // serves both kinds of trace.
        const AABB grow = box ? *box : AABB{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
        for (const WorldWall& wall : walls)
            Hit(result, from, to, wall.mins, wall.maxs, grow, GameEntity());
        // only shots and player-blocking sweeps stop on bodies
        const bool bodies = (mask & (TR_MASK_PLAYER | TR_MASK_SHOT)) != 0;
        for (const auto& entry : entities)
        {
            if (!bodies || entry.first == user || !entry.second.alive)
                continue;
            // Bodies block with the shared hull, so changing an entity's box does not change what
            // traces hit.
            const AABB hull = Hull();
            const Vector3f p = entry.second.position;
            Hit(result, from, to, p + Vector3f(hull.m_Mins[0], hull.m_Mins[1], hull.m_Mins[2]),
                p + Vector3f(hull.m_Maxs[0], hull.m_Maxs[1], hull.m_Maxs[2]), grow,
                Handle(entry.first));
        }
        // Fraction 0.25 of a segment from x 0 to 100 ends at 25; a start inside an obstacle has
        // fraction 0 and ends where it began.
        const Vector3f reached = from + (to - from) * result.m_Fraction;
        Copy(result.m_Endpos, reached);
        return Success;
    }

    static AABB Hull() { return AABB{{-16.f, -16.f, -24.f}, {16.f, 16.f, 48.f}}; }

  private:
    WorldEntity* Usable(const GameEntity& entity)
    {
        WorldEntity* e = Find(entity);
        return e && !e->failing ? e : nullptr;
    }
    // Shared path of the vector queries: value picks the vector from the entity. On failure the
    // output array is left untouched.
    template <typename F> obResult Put(const GameEntity& entity, float* out, F value)
    {
        WorldEntity* e = Usable(entity);
        if (!e)
            return InvalidEntity;
        Copy(out, value(*e));
        return Success;
    }
    // A null output is skipped, so a caller of GetEntityOrientation may ask for only some of the
    // three axes.
    static void Copy(float* out, const Vector3f& v)
    {
        if (!out)
            return;
        out[0] = v.X();
        out[1] = v.Y();
        out[2] = v.Z();
    }
    // slab test of the segment against the box widened by the hull
    static void Hit(obTraceResult& result, const Vector3f& from, const Vector3f& to,
                    const Vector3f& mins, const Vector3f& maxs, const AABB& grow, GameEntity who)
    {
        // The part of the segment within all slabs seen so far, as fractions; each axis can only
        // narrow it.
        float enter = 0.f, leave = 1.f;
        bool inside = true;
        float normal[3] = {0.f, 0.f, 0.f};
        for (int i = 0; i < 3; ++i)
        {
            // Growing the obstacle lets the swept hull be treated as a point: a wall from 100 to
            // 120 and a hull of -16 to 16 give 84 to 136.
            const float lo = mins[i] - grow.m_Maxs[i];
            const float hi = maxs[i] - grow.m_Mins[i];
            const float d = to[i] - from[i];
            if (from[i] <= lo || from[i] >= hi)
                inside = false;
            // sliding along a face does not touch it
            if (std::fabs(d) < 1e-6f)
            {
                // Without movement on this axis there is no division by d. A start on or outside a
                // face can't enter; one strictly between them leaves the range unchanged.
                if (from[i] <= lo || from[i] >= hi)
                    return;
                continue;
            }
            // Moving from 0 to 200 through faces 84 and 136 gives 0.42 and 0.68. Moving the other
            // way yields them reversed, hence the swap.
            float t0 = (lo - from[i]) / d, t1 = (hi - from[i]) / d;
            if (t0 > t1)
                std::swap(t0, t1);
            // Equality matters for a start exactly on the near face: t0 is 0, and the normal must
            // still be recorded against the movement.
            if (t0 >= enter)
            {
                enter = t0;
                normal[0] = normal[1] = normal[2] = 0.f;
                normal[i] = d > 0.f ? -1.f : 1.f;
            }
            leave = std::min(leave, t1);
            // An empty range misses the box. A leave of 0 or less means the box lies behind, or
            // the segment starts on a face and moves away.
            if (enter > leave || leave <= 0.f)
                return;
        }
        // Strictly inside on all three axes. This overrides any earlier hit, and no later one can
        // have a smaller fraction than 0.
        if (inside)
        {
            result.m_StartSolid = 1;
            result.m_Fraction = 0.f;
            result.m_HitEntity = who;
            return;
        }
        // Keeps the nearest hit. On a tie the earlier one stays, so walls win over bodies and
        // lower indices over higher ones.
        if (enter < result.m_Fraction)
        {
            result.m_Fraction = enter;
            result.m_HitEntity = who;
            for (int i = 0; i < 3; ++i)
                result.m_Normal[i] = normal[i];
        }
    }
};

// Bots of the library in the small world; entity 1 is the first bot.
class SensesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        engine.botPath = folder.library().string();
        engine.logPath = (folder.path / "home").string();
        g_EngineFuncs = &engine;
        folder.Write("nav/testmap.way", OneWaypointFile());
        // If this fails, GoogleTest skips the test body but still calls TearDown.
        ASSERT_EQ(BotInitialise(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
    }

    // The library shuts down while the engine pointer is still set. The globals are cleared
    // afterwards because the engine dies with the fixture.
    void TearDown() override
    {
        BotShutdown();
        ScriptManager::DeleteInstance();
        g_GameManager = nullptr;
        g_EngineFuncs = nullptr;
    }

    // a bot of the library on game id `id`, standing at the position
    Client* AddBot(int id, const Vector3f& position, int team = 1)
    {
        // Creates the entity or reuses one already scripted under this id, keeping its other
        // fields. It exists before the connect event, so queries made while joining can find it.
        WorldEntity& e = engine.entities[id];
        e.position = position;
        e.team = team;
        e.controller = Bot;
        Event_SystemClientConnected joined = {id, True, ND_CLASS_SOLDIER, team};
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
        Announce(id);
        return g_GameManager->GetGame()->GetClientByIndex(id).get();
    }

    // a state of the bot's own tree, by name
    template <typename T> static T* TreeState(Client* bot, const char* name)
    {
        // Gives null for a null bot, a missing root, an unknown name or a state that is not a T,
        // so callers must check.
        State* root = bot ? bot->GetStateRoot() : nullptr;
        return root ? dynamic_cast<T*>(root->FindStateRecurse(Utils::MakeHash32(name))) : nullptr;
    }

    // the bot keeps its low-level systems but chooses nothing to do: no
    // roaming, and no glances behind it now and then
    static void NothingToDo(Client* bot)
    {
        for (const char* name : {"HighLevel", "LookAround"})
            if (State* state = TreeState<State>(bot, name))
                state->SetEnable(false);
    }

    // an entity of the world the library is told about
    WorldEntity& AddEntity(int id, const WorldEntity& entity)
    {
        // Stores a copy; later changes must go through the returned reference, not the argument.
        engine.entities[id] = entity;
        Announce(id);
        return engine.entities[id];
    }

    void Announce(int id)
    {
        // Category and class are read at this moment, so the event doesn't follow later edits. An
        // unknown id would be created here with default values.
        const WorldEntity& e = engine.entities[id];
        Event_EntityCreated created;
        created.m_Entity = WorldEngine::Handle(id);
        created.m_EntityCategory.m_Flags = e.category;
        created.m_EntityClass = e.entityClass;
        BotSendGlobalEvent(MessageHelper(GAME_ENTITYCREATED, &created, sizeof(created)));
    }

    void Remove(int id)
    {
        // Erased before the event, so a query made while the library handles the deletion already
        // finds nothing.
        engine.entities.erase(id);
        Event_EntityDeleted deleted;
        deleted.m_Entity = WorldEngine::Handle(id);
        BotSendGlobalEvent(MessageHelper(GAME_ENTITYDELETED, &deleted, sizeof(deleted)));
    }

    // one library frame of the given length
    void Frame(int ms = 50)
    {
        engine.gameTime += ms;
        BotUpdate();
    }

    LibraryFolder folder;
    WorldEngine engine;
};
