// Small services the bots and several game systems share: name lookups,
// origins, the field-of-vision test, weapon charge, static entity lists,
// missile finders and the constructible predicates.
#include "g_bot_utils.h"

#include "ai_main.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

// Gives bot code and other game systems lookups over the entity and client tables. The static
// lists are built once per level, on first use or by an explicit call, by threading entities
// through botNextStaticEntity; the missile finders scan the live table instead. Both are walked by
// passing the previous result back in, with null to begin. The construction tests build on one
// another, from fully built through partly built to begun, and G_IsConstructible combines them
// with the choice of the team's own constructible.
static gentity_t* botStaticEntityList[NUM_BOTSTATICENTITY];

// The entity kind indexes this table as well as the list heads, so its order must match the
// BOTSTATICENTITY values.
static const char* const botStaticEntityStrings[NUM_BOTSTATICENTITY] = {
    "team_KORV_checkpoint", "trigger_flagonly",   "misc_mg42",        "trigger_objective_info",
    "team_CTF_redflag",     "team_CTF_blueflag",  "func_explosive",   "func_door",
    "func_door_rotating",   "func_constructible", "trigger_multiple", "trigger_flagonly_multiple",
    "bot_landmine_area",    "bot_attractor",      "bot_sniper_spot",  "bot_landminespot_spot",
};

// Formats once into a 2048-byte buffer, cutting longer text, and then picks the prefix by type.
// The text is printed through "%s", so percent signs in it are not read as formats again.
void BotAI_Print(int type, const char* fmt, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    K_vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);

    switch (type)
    {
    case 1:
        // The cvar is refreshed first so that a change made during the level takes effect at once.
        if (bot_verbose.handle)
            trap_Cvar_Update(&bot_verbose);
        if (bot_verbose.integer == 1)
            G_Printf("%s", text);
        break;
    case 2:
        G_Printf("^3Warning: %s", text);
        break;
    case 3:
        G_Printf("^1Error: %s", text);
        break;
    case 4:
        G_Printf("^1Fatal: %s", text);
        break;
    case 5:
        // No break is needed, since G_Error does not return.
        G_Error("^1Exit: %s", text);
    default:
        G_Printf("unknown print type\n");
        break;
    }
}

// ---- names ----

static int ClientSlotLimit(void)
{
    // Holds the limit between 0 and MAX_CLIENTS, so loops over it stay inside the client slots.
    if (level.maxclients < 0)
        return 0;
    return level.maxclients < MAX_CLIENTS ? level.maxclients : MAX_CLIENTS;
}

// Fills the caller's buffer and returns it, so the call can stand inside a comparison. A number
// out of range gives a placeholder text instead of a name.
char* ClientName(int client, char* name, int size)
{
    if (!name || size <= 0)
        return name;
    if (client < 0 || client >= MAX_CLIENTS)
    {
        BotAI_Print(3, "ClientName: client out of range\n");
        K_strncpyz(name, "[client out of range]", size);
        return name;
    }
    char buf[MAX_INFO_STRING];
    trap_GetConfigstring(CS_PLAYERS + client, buf, sizeof(buf));
    K_strncpyz(name, Info_ValueForKey(buf, "n"), size);
    K_CleanStr(name);
    return name;
}

// Finds the slot in use whose cleaned name equals the given one as a whole, or returns -1.
// FindClientByName is the lookup that also takes part of a name.
int ClientFromName(const char* name)
{
    if (!name)
        return -1;
    const int limit = ClientSlotLimit();
    for (int i = 0; i < limit; i++)
    {
        if (!g_entities[i].inuse)
            continue;
        char buf[MAX_INFO_STRING];
        trap_GetConfigstring(CS_PLAYERS + i, buf, sizeof(buf));
        // Cleaned before the name is taken out, so the comparison is made against plain text.
        K_CleanStr(buf);
        if (!K_stricmp(Info_ValueForKey(buf, "n"), name))
            return i;
    }
    return -1;
}

// Finds sub in str regardless of case and returns a pointer into str. An empty str gives null even
// when sub is empty too; otherwise an empty sub matches at the start.
const char* stristr(const char* str, const char* sub)
{
    if (!str || !*str)
        return nullptr;
    if (!sub || !*sub)
        return str;
    for (; *str; str++)
    {
        const char* s = str;
        const char* p = sub;
        // The casts matter because tolower is undefined for negative values, which a plain char
        // above 127 can have.
        while (*s && *p &&
               tolower(static_cast<unsigned char>(*s)) == tolower(static_cast<unsigned char>(*p)))
        {
            s++;
            p++;
        }
        // Reaching the end of sub means every character matched.
        if (!*p)
            return str;
    }
    return nullptr;
}

static int ConnectedClientAt(int i)
{
    // The sorted table supplies the client number, which is checked before anyone uses it as an
    // index.
    const int client = level.sortedClients[i];
    return (client >= 0 && client < MAX_CLIENTS) ? client : -1;
}

// Makes two passes so that a full match beats a partial one: with Bobby sorted ahead of Bob,
// searching for Bob still returns Bob.
int FindClientByName(const char* name)
{
    if (!name)
        return -1;
    int count = level.numConnectedClients;
    if (count > MAX_CLIENTS)
        count = MAX_CLIENTS;
    char clientName[64];
    for (int i = 0; i < count; i++)
    {
        const int client = ConnectedClientAt(i);
        if (client >= 0 && !K_stricmp(ClientName(client, clientName, sizeof(clientName)), name))
            return client;
    }
    for (int i = 0; i < count; i++)
    {
        const int client = ConnectedClientAt(i);
        if (client >= 0 && stristr(ClientName(client, clientName, sizeof(clientName)), name))
            return client;
    }
    return -1;
}

// Compares the aiName of entities in the client slots only, so a map entity with the same name is
// not found.
gentity_t* BotFindEntityForName(const char* name)
{
    if (!name)
        return nullptr;
    const int limit = ClientSlotLimit();
    for (int i = 0; i < limit; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (ent->inuse && ent->aiName && !K_stricmp(ent->aiName, name))
            return ent;
    }
    return nullptr;
}

gentity_t* BotGetEntity(int num)
{
    // There is no range check here, so the caller must pass a valid entity number.
    return &g_entities[num];
}

float* BotGetOrigin(int num)
{
    // several results stay valid at once: each call takes the next slot
    static vec3_t origins[9];
    static int next;
    float* out = origins[next];
    // The tenth call reuses the slot of the first, so a result that must last longer has to be
    // copied.
    next = (next + 1) % 9;

    gentity_t* ent = &g_entities[num];
    // For a player the position comes from the player state rather than from the entity.
    if (ent->client && num < level.maxclients)
    {
        VectorCopy(ent->client->ps.origin, out);
        return out;
    }
    // Movers and multiple triggers go straight to the middle of their bounds. For the rest a zero
    // vector counts as unset, so the code tries currentOrigin, then s.origin, then the bounds.
    if (ent->s.eType != ET_MOVER && ent->s.eType != ET_TRIGGER_MULTIPLE)
    {
        if (!VectorCompare(ent->r.currentOrigin, vec3_origin))
        {
            VectorCopy(ent->r.currentOrigin, out);
            return out;
        }
        if (!VectorCompare(ent->s.origin, vec3_origin))
        {
            VectorCopy(ent->s.origin, out);
            return out;
        }
    }
    VectorAdd(ent->r.absmin, ent->r.absmax, out);
    VectorScale(out, 0.5f, out);
    return out;
}

// ---- visibility ----

kboolean InFieldOfVision(vec3_t viewangles, float fov, vec3_t angles)
{
    // Checks pitch and yaw only; roll plays no part.
    for (int i = 0; i < 2; i++)
    {
        const float view = AngleNormalize360(viewangles[i]);
        // Writes the normalised value back, so the caller's angles change.
        angles[i] = AngleNormalize360(angles[i]);
        // The difference is taken the short way round: a view of 350 and an angle of 10 give -340,
        // which becomes 20.
        float diff = angles[i] - view;
        if (angles[i] > view)
        {
            if (diff > 180.0f)
                diff -= 360.0f;
        }
        else if (diff < -180.0f)
            diff += 360.0f;
        // Half the field lies on each side. With a field of 90, a difference of 20 passes, and one
        // of exactly 45 still does.
        if (diff > 0 && diff > fov * 0.5f)
            return kfalse;
        if (diff < 0 && diff < -fov * 0.5f)
            return kfalse;
    }
    return ktrue;
}

// ---- weapons ----

// the weapons whose use waits for a class charge
static bool WeaponHasClassCharge(int weapon)
{
    // Must list the same numbers as the timed cases in G_WeaponCharged: a weapon absent here is
    // reported as charged before that switch is reached.
    switch (weapon)
    {
    case 12:
    case 15:
    case 19:
    case 22:
    case 26:
    case 27:
    case 30:
    case 55:
    case 56:
    case 60:
    case 61:
    case 65:
        return true;
    default:
        return false;
    }
}

static kboolean ElapsedReaches(const playerState_t* ps, float needed)
{
    return (level.time - ps->classWeaponTime) >= needed ? ktrue : kfalse;
}

// Tells whether enough time has passed since the class charge was last used. Each weapon needs a
// fraction of its class's charge time, and higher skill lowers that fraction for many of them.
kboolean G_WeaponCharged(playerState_t* ps, int team, int weapon, int* skills)
{
    if (!ps || !skills)
        return kfalse;
    if (weapon == 20)
        return kfalse;
    // Comes before the team check, so weapons without a charge are ready whatever the team.
    if (!WeaponHasClassCharge(weapon))
        return ktrue;
    // the charge times exist for the two playing teams only
    if (team < 1 || team > 2)
        return kfalse;
    // Teams are numbered 1 and 2, the charge arrays 0 and 1.
    const int t = team - 1;
    const float soldier = level.soldierChargeTime[t];
    const float medic = level.medicChargeTime[t];
    const float engineer = level.engineerChargeTime[t];
    const float fieldOps = level.lieutenantChargeTime[t];
    const float covert = level.covertopsChargeTime[t];
    const int engineering = skills[SK_EXPLOSIVES_AND_CONSTRUCTION];
    const int heavy = skills[SK_HEAVY_WEAPONS];
    const int covertSkill = skills[SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS];

    switch (weapon)
    {
    case 12:
        // With a charge time of 40000 this needs 10000 at signals skill 0 and 6000 above it.
        return ElapsedReaches(ps, fieldOps * (skills[SK_SIGNALS] > 0 ? 0.15f : 0.25f));
    case 15:
        return ElapsedReaches(ps, engineering >= 3 ? engineer * 0.66f : engineer);
    case 19:
        return ElapsedReaches(ps, medic * (skills[SK_FIRST_AID] >= 2 ? 0.15f : 0.25f));
    case 22:
        return ElapsedReaches(ps, skills[SK_SIGNALS] >= 2 ? fieldOps * 0.66f : fieldOps);
    case 26:
        return ElapsedReaches(ps, engineer * BG_LandmineChargeFraction(engineering));
    case 27:
    case 30:
        return ElapsedReaches(ps, covertSkill >= 2 ? covert * 0.66f : covert);
    case 55:
    case 56:
        return ElapsedReaches(ps, engineer * 0.5f);
    case 60:
        return ElapsedReaches(ps, soldier * (heavy > 0 ? 0.33f : 0.5f));
    case 61:
        return ElapsedReaches(ps, medic);
    case 65:
        // This flag refuses the weapon however long the charge has run.
        if (ps->eFlags & 0x80000)
            return kfalse;
        return ElapsedReaches(ps, heavy > 0 ? soldier * 0.66f : soldier);
    case 20:
        return kfalse;
    default:
        return ktrue;
    }
}

// ---- static lists and finders ----

static void BuildStaticEntityLists(void)
{
    // One pass over the entities for each kind keeps every list in entity order. The class names
    // all differ, so an entity joins at most one list and a single next pointer is enough.
    memset(botStaticEntityList, 0, sizeof(botStaticEntityList));
    for (int kind = 0; kind < NUM_BOTSTATICENTITY; kind++)
    {
        gentity_t* tail = nullptr;
        for (int i = 0; i < level.num_entities && i < MAX_GENTITIES; i++)
        {
            gentity_t* ent = &g_entities[i];
            if (!ent->inuse || !ent->classname ||
                strcmp(ent->classname, botStaticEntityStrings[kind]))
                continue;
            // Clears the link left by an earlier build; otherwise the last entity could lead into
            // an old chain.
            ent->botNextStaticEntity = nullptr;
            if (tail)
                tail->botNextStaticEntity = ent;
            else
                botStaticEntityList[kind] = ent;
            tail = ent;
        }
    }
    level.initStaticEnts = ktrue;
}

// Rebuilds at once, even if the lists exist. They are a snapshot, so entities spawned after a
// build are missing until the next one.
void BotBuildStaticEntityCache(void)
{
    BuildStaticEntityLists();
}

gentity_t* BotFindNextStaticEntity(gentity_t* start, int kind)
{
    // the level's own entities settle in its first half second
    if (level.time - level.startTime < 500 || kind < 0 || kind >= NUM_BOTSTATICENTITY)
        return nullptr;
    if (!level.initStaticEnts)
        BuildStaticEntityLists();
    // Once a start is given, its own link decides the next entity, so the kind must be the same
    // through the whole walk.
    return start ? start->botNextStaticEntity : botStaticEntityList[kind];
}

gentity_t* G_FindMissile(gentity_t* start, int weapon)
{
    // The search begins one past the given entity, so passing each result back in visits every
    // match once.
    int i = start ? static_cast<int>(start - g_entities) + 1 : 0;
    if (i < 0)
        return nullptr;
    for (; i < level.num_entities && i < MAX_GENTITIES; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (ent->s.eType == ET_MISSILE && ent->s.weapon == weapon)
            return ent;
    }
    return nullptr;
}

gentity_t* G_FindDynamite(gentity_t* start)
{
    return G_FindMissile(start, 15);
}
gentity_t* G_FindSmokeBomb(gentity_t* start)
{
    return G_FindMissile(start, 30);
}
gentity_t* G_FindLandmine(gentity_t* start)
{
    return G_FindMissile(start, 26);
}
gentity_t* G_FindSatchels(gentity_t* start)
{
    return G_FindMissile(start, 27);
}

// ---- constructibles ----

kboolean G_ConstructionIsFullyBuilt(gentity_t* ent)
{
    return ent->s.angles2[1] == 1 ? ktrue : kfalse;
}

kboolean G_ConstructionIsPartlyBuilt(gentity_t* ent)
{
    if (G_ConstructionIsFullyBuilt(ent))
        return ktrue;
    // Both fields must be set; either one alone does not count as partly built.
    return (ent->count2 && ent->grenadeFired) ? ktrue : kfalse;
}

kboolean G_ConstructionBegun(gentity_t* ent)
{
    if (G_ConstructionIsPartlyBuilt(ent))
        return ktrue;
    return ent->s.angles2[0] != 0 ? ktrue : kfalse;
}

kboolean G_ConstructionIsDestroyable(gentity_t* ent)
{
    // A nonzero angles2[0] rules this out even when the construction is fully built.
    return (G_ConstructionIsPartlyBuilt(ent) && ent->s.angles2[0] == 0) ? ktrue : kfalse;
}

// the constructible of the team: the target, or its other-team alternative
static gentity_t* TeamConstructible(gentity_t* target, int team)
{
    // Flag 4 sends team 2 to the chained entity and flag 8 sends team 1 there; without the
    // matching flag a team gets the target itself. The chain may be null, so callers test the
    // result.
    if ((target->spawnflags & 4) && team == 2)
        return target->chain;
    if ((target->spawnflags & 8) && team == 1)
        return target->chain;
    return target;
}

gentity_t* G_ConstructionForTeam(gentity_t* toi, int team)
{
    gentity_t* target = toi ? toi->target_ent : nullptr;
    if (!target || target->s.eType != ET_CONSTRUCTIBLE)
        return nullptr;
    return TeamConstructible(target, team);
}

// Returns what the team can still build at this objective, or null if it is finished.
gentity_t* G_IsConstructible(team_t team, gentity_t* toi)
{
    if (!toi || toi->s.eType != ET_OID_TRIGGER)
        return nullptr;
    gentity_t* ent = G_ConstructionForTeam(toi, team);
    if (!ent || G_ConstructionIsFullyBuilt(ent))
        return nullptr;
    // The two alternatives exclude each other: once the chained one has been begun, this one is no
    // longer offered.
    if (ent->chain && G_ConstructionBegun(ent->chain))
        return nullptr;
    return ent;
}

// ---- other ----

float VKR_BotAngleDifferenceValue(kext_t a, kext_t b)
{
    // Corrects by one full turn at most, so both angles should already be normalised. For 350 and
    // 10 the difference of 340 becomes -20.
    kext_t diff = a - b;
    if (a > b)
    {
        if (diff > 180)
            diff -= 360;
    }
    else if (diff < -180)
        diff += 360;
    return static_cast<float>(diff);
}

float AngleDifference(float ang1, float ang2)
{
    return VKR_BotAngleDifferenceValue(ang1, ang2);
}

kboolean BotSinglePlayer(void)
{
    return g_gametype.integer == 0 ? ktrue : kfalse;
}

kboolean BotCoop(void)
{
    return g_gametype.integer == 1 ? ktrue : kfalse;
}
