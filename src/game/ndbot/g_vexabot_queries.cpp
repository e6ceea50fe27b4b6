// What the bot library asks of the world: traces with smoke blocking, point
// contents, entity positions, bounds, owners, ammunition and identities.
#include "g_bot_utils.h"
#include "g_vexabot.h"

#include <cmath>
#include <cstring>

// Value of effect1Time that marks a smoke grenade without a cloud; such a grenade does not block
// sight.
#define SMOKE_NOT_YET 16

// ---- contents, surfaces and masks ----

int ND_BotContents(int game)
{
    // Each row turns one game bit into one bot flag, and bits without a row are dropped. For
    // example 33, which is 1 and 32 together, becomes CONT_SOLID with CONT_WATER.
    static const struct
    {
        int game;
        int bot;
    } map[] = {
        {1, CONT_SOLID}, {32, CONT_WATER},           {16, CONT_SLIME},
        {64, CONT_FOG},  {0x4000, CONT_MOVER},       {0x40000000, CONT_TRIGGER},
        {8, CONT_LAVA},  {0x40000, CONT_TELEPORTER}, {0x10000, CONT_PLYRCLIP},
    };
    int bot = 0;
    for (const auto& m : map)
        if (game & m.game)
            bot |= m.bot;
    return bot;
}

int ND_BotSurface(int game)
{
    int bot = 0;
    if (game & 2)
        bot |= SURFACE_SLICK;
    if (game & 8)
        bot |= SURFACE_LADDER;
    return bot;
}

// Translates the library's trace flags into the game's contents mask. The flags add up: solid with
// water gives 1 | 0x38, which is 0x39.
int ND_GameTraceMask(int mask)
{
    // Every bit set, so the remaining flags could add nothing.
    if (mask & TR_MASK_ALL)
        return -1;
    int game = (mask & TR_MASK_SOLID) ? 1 : 0;
    // This assigns instead of adding, which loses nothing because the value already holds the
    // solid bit. It has to stay ahead of the lines that add to the mask.
    if (mask & TR_MASK_PLAYER)
        game = 0x2010001;
    if (mask & TR_MASK_SHOT)
        game |= 0x6000001;
    if (mask & TR_MASK_OPAQUE)
        game |= 9;
    if (mask & TR_MASK_WATER)
        game |= 0x38;
    // The flood fill value already contains 0x10000, so the player clip flag matters only without
    // it.
    if (mask & (TR_MASK_FLOODFILL | TR_MASK_FLOODFILLENT))
        game |= 0x10001;
    else if (mask & TR_MASK_PLAYERCLIP)
        game |= 0x10000;
    return game;
}

// ---- traces ----

// the first smoke grenade of the cache, in cache order, whose cloud crosses the segment,
// or null
gentity_t* Bot_EntInvisibleBySmokeBomb(const vec3_t start, const vec3_t end)
{
    // Below 100 units (the square is 10000) smoke never hides anything, so two players inside one
    // cloud still see each other at close range.
    if (VectorDistanceSquared(start, end) < 10000.0f)
        return nullptr;
    gentity_t* cached[BOT_SMOKE_CACHE_SIZE];
    const int count = Bot_CachedSmokes(cached, BOT_SMOKE_CACHE_SIZE);
    for (int i = 0; i < count; i++)
    {
        gentity_t* smoke = cached[i];
        // The cache hands out bare entity pointers, so each is checked again for being a live
        // smoke grenade with a cloud.
        if (!smoke->inuse || smoke->s.eType != ET_MISSILE || smoke->s.weapon != WP_SMOKE_BOMB ||
            smoke->s.effect1Time == SMOKE_NOT_YET)
            continue;
        // The cloud grows evenly to 320 units over ten seconds and then stays: after 5000 ms the
        // radius is 160.
        float radius = 320.0f * (float)(level.time - smoke->s.effect1Time) / 10000.0f;
        if (radius > 320.0f)
            radius = 320.0f;
        vec3_t centre;
        VectorCopy(smoke->s.pos.trBase, centre);
        centre[2] += 32;
        if (DistanceFromLineSquared(centre, start, end) < radius * radius)
            return smoke;
    }
    return nullptr;
}

static bool Finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Overwrites just the fraction, the solid flags and the end point; the entity and plane of the
// trace that made contact are kept.
static void MakeStuck(trace_t& tr, const float* start)
{
    tr.fraction = 0;
    tr.startsolid = ktrue;
    tr.allsolid = ktrue;
    VectorCopy(start, tr.endpos);
}

// Refuses NaN, infinite values and boxes turned inside out before they reach the engine's trace.
static bool CapsuleArgumentsSound(const float* start, const float* end, const AABB& box)
{
    if (!Finite3(start) || !Finite3(end) || !Finite3(box.m_Mins) || !Finite3(box.m_Maxs))
        return false;
    for (int i = 0; i < 3; i++)
        if (box.m_Mins[i] > box.m_Maxs[i])
            return false;
    return true;
}

static void CapsuleTrace(trace_t& tr, const float* start, const float* end, const AABB& box,
                         int skip, int mask)
{
    if (!CapsuleArgumentsSound(start, end, box))
    {
        // Bad arguments are reported as stuck in the world, so the library takes the place as
        // blocked and not as free.
        memset(&tr, 0, sizeof(tr));
        tr.startsolid = ktrue;
        tr.allsolid = ktrue;
        tr.entityNum = ENTITYNUM_WORLD;
        return;
    }
    if (!VectorCompare(start, end))
    {
        trap_TraceCapsule(&tr, start, box.m_Mins, box.m_Maxs, end, skip, mask);
        return;
    }
    // a stationary capsule: nudged up and down to see whether it is free
    vec3_t up, down;
    VectorCopy(start, up);
    up[2] += 0.01f;
    VectorCopy(start, down);
    down[2] -= 0.01f;
    trace_t below;
    trap_TraceCapsule(&tr, start, box.m_Mins, box.m_Maxs, up, skip, mask);
    // Even a partial stop within 0.01 units means the capsule touches something, so it counts as
    // stuck.
    if (tr.startsolid || tr.allsolid || tr.fraction < 1)
    {
        MakeStuck(tr, start);
        return;
    }
    trap_TraceCapsule(&below, start, box.m_Mins, box.m_Maxs, down, skip, mask);
    if (below.startsolid || below.allsolid || below.fraction < 1)
    {
        // The downward result is copied first so that the entity and plane come from the trace
        // that touched; MakeStuck then sets the rest.
        tr = below;
        MakeStuck(tr, start);
        return;
    }
    // Both nudges were free. The end point still lies 0.01 too high from the upward trace and is
    // set back to the start.
    VectorCopy(start, tr.endpos);
}

// a walkable slope of something that is no ground for the navigation is passed
static void IgnoreFalseGround(trace_t& tr, const float* start, const float* end)
{
    // Concerns downward traces alone, those that look for a floor. Walls, steep faces and starts
    // inside something keep their result, and so does ground of kind 2.
    if (end[2] < start[2] && tr.fraction < 1 && !tr.startsolid && tr.plane.normal[2] >= 0.7f &&
        VKR_NavGroundKind(tr.entityNum) == 0)
    {
        tr.fraction = 1;
        tr.entityNum = ENTITYNUM_NONE;
        VectorCopy(end, tr.endpos);
    }
}

// Runs the library's trace in order: visibility, smoke, then the engine trace chosen by the mask.
// The two early exits fill in only the fraction and the hit entity, so a caller must not read the
// normal or end point after them.
obResult ND_TraceLine(obTraceResult& result, const float* start, const float* end, const AABB* box,
                      int mask, int user, obBool usePvs)
{
    if (!start || !end)
        return InvalidParameter;
    if (usePvs == True && !trap_InPVS(start, end))
    {
        result.m_Fraction = 0;
        result.m_HitEntity = GameEntity(BOT_HANDLE_NONE);
        return OutOfPVS;
    }
    // the library's skip number never indexes the host's table outside it
    const int skip = (user >= 0 && user < MAX_GENTITIES) ? user : ENTITYNUM_NONE;
    const int gameMask = ND_GameTraceMask(mask);

    // Smoke is tested before the world, so a cloud on the line is reported with fraction 0 even if
    // a wall stands nearer. A mask of everything skips this test.
    if ((mask & TR_MASK_SMOKEBOMB) && !(mask & TR_MASK_ALL))
    {
        if (gentity_t* smoke = Bot_EntInvisibleBySmokeBomb(start, end))
        {
            result.m_Fraction = 0;
            result.m_HitEntity = HandleFromEntity(smoke);
            return Success;
        }
    }

    trace_t tr;
    // Without a box both stay null, which makes the engine trace a point.
    const float* mins = box ? box->m_Mins : nullptr;
    const float* maxs = box ? box->m_Maxs : nullptr;
    const bool capsule = box && (mask & TR_MASK_NAVCAPSULE);
    // The flood fill flag wins over the capsule flag, and its trace ignores entities.
    if (mask & TR_MASK_FLOODFILL)
        trap_TraceNoEnts(&tr, start, mins, maxs, end, skip, gameMask);
    else if (capsule)
        CapsuleTrace(tr, start, end, *box, skip, gameMask);
    else
        trap_Trace(&tr, start, mins, maxs, end, skip, gameMask);
    if (capsule)
        IgnoreFalseGround(tr, start, end);

    result.m_Fraction = tr.fraction;
    VectorCopy(tr.plane.normal, result.m_Normal);
    VectorCopy(tr.endpos, result.m_Endpos);
    result.m_StartSolid = tr.startsolid;
    result.m_Contents = ND_BotContents(tr.contents);
    result.m_Surface = ND_BotSurface(tr.surfaceFlags);
    // The world has no handle in the result, so a hit on it shows in the fraction alone. The range
    // tests also guard the table index below.
    if (tr.entityNum == ENTITYNUM_WORLD || tr.entityNum == ENTITYNUM_NONE || tr.entityNum < 0 ||
        tr.entityNum >= MAX_GENTITIES)
        result.m_HitEntity = GameEntity(BOT_HANDLE_NONE);
    else
        result.m_HitEntity = HandleFromEntity(&g_entities[tr.entityNum]);
    return Success;
}

// A null position gives 0, the same answer as empty space.
int ND_GetPointContents(const float* pos)
{
    return pos ? ND_BotContents(trap_PointContents(pos, -1)) : 0;
}

// ---- entity state ----

static kboolean LocalSpectator(const gentity_t* e)
{
    // Slot 0 on a server that is not dedicated is the host's own player. While it spectates, its
    // position and box are taken from the player state and not from the entity.
    return ENTINDEX(e) == 0 && !g_dedicated.integer && e->client &&
                   e->client->sess.sessionTeam == TEAM_SPECTATOR
               ? ktrue
               : kfalse;
}

// The direction vectors of the angles an entity was last asked about: the bots ask about
// the same entity many times a frame, and the vectors depend on the angles alone (compared
// bit for bit). A player's view angles (orientation) have a memo of their own, so asking
// about its entity angles (bounds) evicts neither.
typedef struct
{
    vec3_t angles;
    vec3_t forward, right, up;
    kboolean valid;
} botAngleVectors_t;

// Static storage starts as zeros, so valid is false and the first question about each entity
// computes its vectors.
static botAngleVectors_t s_BotAngleVectors[MAX_GENTITIES];

static void Bot_AngleVectorsMemo(botAngleVectors_t* memos, int count, int index,
                                 const vec3_t angles, vec3_t forward, vec3_t right, vec3_t up)
{
    // An index outside the table is served without the memo.
    if (index < 0 || index >= count)
    {
        AngleVectors(angles, forward, right, up);
        return;
    }
    botAngleVectors_t& memo = memos[index];
    // Comparing bytes is stricter than comparing floats for 0 and -0, which merely costs a new
    // computation, and it lets unchanged NaN angles match, which a float comparison never would.
    if (!memo.valid || memcmp(memo.angles, angles, sizeof(vec3_t)) != 0)
    {
        memcpy(memo.angles, angles, sizeof(vec3_t));
        // All three vectors are computed even if the caller wants one, so that a later call for
        // the others can use the same entry.
        AngleVectors(angles, memo.forward, memo.right, memo.up);
        memo.valid = ktrue;
    }
    // Each output may be null, and those are skipped.
    if (forward)
        VectorCopy(memo.forward, forward);
    if (right)
        VectorCopy(memo.right, right);
    if (up)
        VectorCopy(memo.up, up);
}

static void Bot_AngleVectorsOf(const gentity_t* e, const vec3_t angles, vec3_t forward,
                               vec3_t right, vec3_t up)
{
    // The index comes from the pointer's place in g_entities, so e has to be an element of that
    // table.
    Bot_AngleVectorsMemo(s_BotAngleVectors, MAX_GENTITIES, (int)(e - g_entities), angles, forward,
                         right, up);
}

// as AnglesToAxis of the entity's current angles
static void Bot_AxisOf(const gentity_t* e, vec3_t axis[3])
{
    vec3_t right;
    Bot_AngleVectorsOf(e, e->r.currentAngles, axis[0], right, axis[2]);
    // The second axis points left while AngleVectors gives right, hence the sign change.
    VectorNegate(right, axis[1]);
}

// Turns the middle of the local box with the entity and adds the origin. A box from 0 0 0 to 64 16
// 8 has its middle at 32 8 4; with a yaw of 90 that lies at -8 32 4 from the origin.
static void RotatedCentre(const gentity_t* e, vec3_t out)
{
    vec3_t c, axis[3];
    VectorAdd(e->r.mins, e->r.maxs, c);
    VectorScale(c, 0.5f, c);
    Bot_AxisOf(e, axis);
    VectorCopy(e->r.currentOrigin, out);
    VectorMA(out, c[0], axis[0], out);
    VectorMA(out, c[1], axis[1], out);
    VectorMA(out, c[2], axis[2], out);
}

// Players are placed at their origin, everything else at the middle of its rotated box, since the
// origin of a brush model can lie far from its visible body.
obResult ND_GetEntityPosition(const GameEntity ent, float* pos)
{
    gentity_t* e = EntityFromHandle(ent);
    if (!e || !pos)
        return InvalidEntity;
    if (e->client)
    {
        if (LocalSpectator(e))
            VectorCopy(e->client->ps.origin, pos);
        else
            VectorCopy(e->r.currentOrigin, pos);
    }
    else
        RotatedCentre(e, pos);
    return Success;
}

obResult ND_GetEntityEyePosition(const GameEntity ent, float* pos)
{
    if (ND_GetEntityPosition(ent, pos) != Success)
        return InvalidEntity;
    // The handle was resolved successfully just above, so e is not tested again. Things that are
    // not players have their eye at the box centre.
    gentity_t* e = EntityFromHandle(ent);
    if (e->client)
        pos[2] += e->client->ps.viewheight;
    return Success;
}

obResult ND_GetEntityOrientation(const GameEntity ent, float* fwd, float* right, float* up)
{
    gentity_t* e = EntityFromHandle(ent);
    if (!e)
        return InvalidEntity;
    // Players are asked for their view direction, which can differ from the angles of their
    // entity.
    if (e->client)
        G_ClientViewVectors(e, fwd, right, up);
    else
        Bot_AngleVectorsOf(e, e->r.currentAngles, fwd, right, up);
    return Success;
}

obResult ND_GetEntityVelocity(const GameEntity ent, float* velocity)
{
    gentity_t* e = EntityFromHandle(ent);
    if (!e || !velocity)
        return InvalidEntity;
    if (!e->client && e->s.eType == ET_MOVER)
    {
        // A mover's speed is measured from the distance covered since oldOrigin. The factor 50
        // fits frames of 20 ms: 2 units in a frame become 100 units a second.
        VectorSubtract(e->r.currentOrigin, e->oldOrigin, velocity);
        VectorScale(velocity, 50.0f, velocity);
    }
    else
        VectorCopy(e->s.pos.trDelta, velocity);
    return Success;
}

// a construction site stands for the constructible it offers
static gentity_t* BoundsEntity(gentity_t* e)
{
    if (e->s.eType != ET_CONSTRUCTIBLE)
        return e;
    // Asked through the parent where there is one. The axis constructible is preferred, then the
    // allied one, and with neither the entity stands for itself.
    gentity_t* site = e->parent ? e->parent : e;
    if (gentity_t* c = G_ConstructionForTeam(site, TEAM_AXIS))
        return c;
    if (gentity_t* c = G_ConstructionForTeam(site, TEAM_ALLIES))
        return c;
    return e;
}

static kboolean IsMg42(const gentity_t* e)
{
    return e->classname && !strcmp(e->classname, "misc_mg42") ? ktrue : kfalse;
}

static kboolean ZeroBox(const vec3_t mins, const vec3_t maxs)
{
    return VectorCompare(mins, vec3_origin) && VectorCompare(maxs, vec3_origin) ? ktrue : kfalse;
}

// A box 16 units wide from 8 below the centre to 48 above it, so a centre at height 100 gives 92
// to 148. It serves guns that have no usable box of their own.
static void GunBox(const float* centre, AABB& aabb)
{
    const vec3_t mins = {-8, -8, -8};
    const vec3_t maxs = {8, 8, 48};
    VectorAdd(centre, mins, aabb.m_Mins);
    VectorAdd(centre, maxs, aabb.m_Maxs);
}

obResult ND_GetEntityLocalAABB(const GameEntity ent, AABB& aabb)
{
    gentity_t* e = EntityFromHandle(ent);
    if (!e)
        return InvalidEntity;
    e = BoundsEntity(e);
    // Local bounds are relative to the entity, so the substitute box is built around the zero
    // vector.
    if (IsMg42(e) && ZeroBox(e->r.mins, e->r.maxs))
    {
        GunBox(vec3_origin, aabb);
        return Success;
    }
    VectorCopy(e->r.mins, aabb.m_Mins);
    VectorCopy(e->r.maxs, aabb.m_Maxs);
    return Success;
}

obResult ND_GetEntityWorldAABB(const GameEntity ent, AABB& aabb)
{
    gentity_t* e = EntityFromHandle(ent);
    if (!e)
        return InvalidEntity;
    e = BoundsEntity(e);
    if (LocalSpectator(e))
    {
        for (int i = 0; i < 3; i++)
        {
            // The box is rebuilt from the player state and widened by one unit on each side, the
            // margin that linking an entity normally gives absmin and absmax.
            aabb.m_Mins[i] = e->client->ps.origin[i] + e->client->ps.mins[i] - 1;
            aabb.m_Maxs[i] = e->client->ps.origin[i] + e->client->ps.maxs[i] + 1;
        }
    }
    else
    {
        VectorCopy(e->r.absmin, aabb.m_Mins);
        VectorCopy(e->r.absmax, aabb.m_Maxs);
    }
    // Applies to the spectator's box as well, since it comes after both branches. It raises the
    // box by 2 without changing its height.
    if (e->client)
    {
        aabb.m_Mins[2] += 2;
        aabb.m_Maxs[2] += 2;
    }
    // A gun also gets the substitute box if its origin lies outside its linked bounds, as those
    // then do not describe where it stands.
    if (IsMg42(e) && (ZeroBox(e->r.absmin, e->r.absmax) ||
                      !PointInBounds(e->r.currentOrigin, e->r.absmin, e->r.absmax)))
    {
        vec3_t pos;
        ND_GetEntityPosition(HandleFromEntity(e), pos);
        GunBox(pos, aabb);
    }
    return Success;
}

// Gives the box as a centre, three unit axes and half sizes: a side from -16 to 16 has an extent
// of 16. For players too the axes follow the entity angles and not the view.
obResult ND_GetEntityWorldOBB(const GameEntity ent, float* center, float* axis0, float* axis1,
                              float* axis2, float* extents)
{
    gentity_t* e = EntityFromHandle(ent);
    if (!e || !center || !axis0 || !axis1 || !axis2 || !extents)
        return InvalidEntity;
    if (e->client)
        ND_GetEntityPosition(ent, center);
    else
        RotatedCentre(e, center);
    vec3_t axis[3];
    Bot_AxisOf(e, axis);
    VectorCopy(axis[0], axis0);
    VectorCopy(axis[1], axis1);
    VectorCopy(axis[2], axis2);
    VectorSubtract(e->r.maxs, e->r.mins, extents);
    VectorScale(extents, 0.5f, extents);
    return Success;
}

obResult ND_GetEntityGroundEntity(const GameEntity ent, GameEntity& moveent)
{
    gentity_t* e = EntityFromHandle(ent);
    if (!e)
        return InvalidEntity;
    const int ground = e->s.groundEntityNum;
    // Other ground numbers, 0 among them, leave moveent as it was and still return Success, so the
    // caller has to set it to a known value first.
    if (ground >= 1 && ground <= 1021)
        moveent = HandleFromEntity(&g_entities[ground]);
    return Success;
}

static kboolean IsFlagItem(const gentity_t* e)
{
    return e->s.eType == ET_ITEM && e->classname &&
                   (!strcmp(e->classname, "team_CTF_redflag") ||
                    !strcmp(e->classname, "team_CTF_blueflag"))
               ? ktrue
               : kfalse;
}

GameEntity ND_GetEntityOwner(const GameEntity ent)
{
    const GameEntity none(BOT_HANDLE_NONE);
    gentity_t* e = EntityFromHandle(ent);
    if (!e)
        return none;
    // These two types are settled here and never reach the ownerNum test: a gun belongs to whoever
    // mans it, and the rest have no owner.
    if (e->s.eType == ET_GENERAL || e->s.eType == ET_MG42_BARREL)
    {
        gentity_t* gunner = IsMg42(e) ? ND_GunGunner(e) : nullptr;
        return gunner ? HandleFromEntity(gunner) : none;
    }
    if (IsFlagItem(e))
    {
        // A negative carrier number means that nobody holds the flag.
        const int carrier = VkrFlagCarrier(e);
        return carrier >= 0 ? HandleFromEntity(&g_entities[carrier]) : none;
    }
    if (e->r.ownerNum >= 0 && e->r.ownerNum < MAX_GENTITIES)
        return HandleFromEntity(&g_entities[e->r.ownerNum]);
    return none;
}

obResult ND_GetCurrentWeaponClip(const GameEntity ent, int& curclip, int& maxclip)
{
    // Both results are cleared first, so they are defined even when the call fails.
    curclip = 0;
    maxclip = 0;
    gentity_t* e = EntityFromHandle(ent);
    if (!e || !e->client)
        return InvalidEntity;
    const int weapon = e->client->ps.weapon;
    if (weapon < 0 || weapon >= MAX_WEAPONS)
        return InvalidEntity;
    // Ammunition is stored under a clip index that weapons may share, so it need not equal the
    // weapon number.
    const int clip = BG_FindClipForWeapon(weapon);
    if (clip >= 0 && clip < MAX_WEAPONS)
        curclip = e->client->ps.ammoclip[clip];
    maxclip = weaponDef[weapon].maxclip;
    return Success;
}

obResult ND_GetCurrentAmmo(const GameEntity ent, int weaponId, int& cur, int& max)
{
    cur = 0;
    max = 0;
    gentity_t* e = EntityFromHandle(ent);
    if (!e || !e->client)
        return InvalidEntity;
    const int weapon = _weaponBotToGame(weaponId, e);
    // Asking about a weapon the player does not carry is a valid question and succeeds with 0 and
    // 0; InvalidEntity is kept for handles that are no player.
    if (weapon <= 0 || weapon >= MAX_WEAPONS || !COM_BitCheck(e->client->ps.weapons, weapon))
        return Success;
    const int clip = BG_FindClipForWeapon(weapon);
    const int ammo = BG_FindAmmoForWeapon(weapon);
    // The total joins the loaded clip and the reserve: 20 in the clip and 60 in reserve give 80.
    // The maximum below is summed the same way.
    if (clip >= 0 && clip < MAX_WEAPONS)
        cur += e->client->ps.ammoclip[clip];
    if (ammo >= 0 && ammo < MAX_WEAPONS)
        cur += e->client->ps.ammo[ammo];
    max = weaponDef[weapon].maxclip + weaponDef[weapon].maxammo;
    return Success;
}

// ---- identities ----

GameEntity ND_EntityFromID(int gameId)
{
    if (gameId < 0 || gameId >= MAX_GENTITIES)
        return GameEntity(BOT_HANDLE_NONE);
    // The world is accepted by its number alone; other slots have to be in use.
    if (gameId == ENTITYNUM_WORLD || g_entities[gameId].inuse)
        return HandleFromEntity(&g_entities[gameId]);
    return GameEntity(BOT_HANDLE_NONE);
}

GameEntity ND_EntityByName(const char* name)
{
    // Starting from null finds the first entity of that name, so later ones with the same name are
    // not reachable here.
    gentity_t* e = name ? G_FindByTargetname(nullptr, name) : nullptr;
    return e ? HandleFromEntity(e) : GameEntity(BOT_HANDLE_NONE);
}

int ND_IDFromEntity(const GameEntity ent)
{
    gentity_t* e = EntityFromHandle(ent);
    return e ? ENTINDEX(e) : -1;
}

bool ND_DoesEntityStillExist(const GameEntity& hndl)
{
    // The low 16 bits hold the entity number. A handle of -1 gives 0xffff, whose top bit is set,
    // and is refused before the lookup.
    const unsigned value = (unsigned)hndl.AsInt();
    const unsigned index = value & 0xffffu;
    if ((index & 0x8000u) || index > 1023)
        return false;
    if (index == ENTITYNUM_WORLD)
        return true;
    return EntityFromHandle(hndl) != nullptr;
}

void ND_GetMapExtents(AABB& aabb)
{
    // Without valid map coordinates the caller gets a box of zero size.
    memset(&aabb, 0, sizeof(aabb));
    if (!level.mapcoordsValid)
        return;
    for (int i = 0; i < 2; i++)
    {
        // The two corners may come in either order, so each axis is sorted: 4096 and -4096 give a
        // minimum of -4096.
        const float a = level.mapcoordsMins[i];
        const float b = level.mapcoordsMaxs[i];
        aabb.m_Mins[i] = a < b ? a : b;
        aabb.m_Maxs[i] = a < b ? b : a;
    }
    // The coordinates cover the ground plan alone, so the height is a fixed span.
    aabb.m_Mins[2] = -65535.0f;
    aabb.m_Maxs[2] = 65535.0f;
}

const char* ND_GetLogPath(void)
{
    char home[512];
    trap_Cvar_VariableStringBuffer("fs_homepath", home, sizeof(home));
    return Vexabot_FixPath(home);
}

// ---- prints ----

static void PrintCleaned(const char* colour, const char* text)
{
    if (!text)
        return;
    // colour, at most 1023 characters of text, line feed
    char line[2 + 1024 + 4];
    int n = (int)strlen(colour);
    memcpy(line, colour, (size_t)n);
    // The loop may start a tab one place short of the limit. With a two-character colour the limit
    // is 1022, so a tab at 1021 ends at 1025, and the line feed and the final zero still fit in
    // the 1030 bytes.
    const int limit = n + 1020;
    for (const char* p = text; *p && n < limit; p++)
    {
        // Taken as unsigned so that bytes from 0x80 up pass the test below and accented letters
        // are kept; as signed values they would be negative and be dropped.
        const unsigned char c = (unsigned char)*p;
        if (c == '\t')
        {
            memcpy(line + n, "    ", 4);
            n += 4;
        }
        else if (c >= 0x20 && c != 0x7f)
            line[n++] = (char)c;
    }
    line[n++] = '\n';
    line[n] = '\0';
    trap_Printf(line);
}

void ND_PrintError(const char* msg)
{
    PrintCleaned("^1", msg);
}

void ND_PrintMessage(const char* msg)
{
    PrintCleaned("^2", msg);
}
