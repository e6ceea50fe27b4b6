// Objectives: info volumes that publish each objective in two configuration
// strings and spawn the compass indicators, the indicators that follow their
// objective until it is gone, and the objective brushes players touch or use.
// At most 18 objectives: index n owns strings 769 + n and 787 + n.
#include <cstring>

#include "g_items.h"

#include "g_mover.h"
#include "g_script.h"
#include "g_trigger.h"

#define CS_OID_TRIGGERS      769
// The two blocks adjoin: 769 + 18 is 787. Raising MAX_OID_TRIGGERS without moving CS_OID_DATA
// would let the track strings run into the data strings.
#define CS_OID_DATA          787
#define MAX_OID_TRIGGERS     18
#define OID_TEAM_1           1
#define OID_TEAM_2           2
#define OID_OVERRIDE         4
#define OID_TANK             8
#define OID_NOT_IN_LMS       64
#define OID_NOT_IN_OBJECTIVE 128
#define INDICATOR_THINK_MS   100
// These two are stored in s.eType. Think_SetupObjectiveInfo accepts the whole range 63 to 66 as a
// target, and G_AllInTrigger looks for 63.
#define OBJ_TOUCH_TYPE       63
#define OBJ_USE_TYPE         65
// The OBJ_ bits are read from the spawnflags of the brushes and the OID_ bits from those of the
// info volumes, so 128 can mean one thing here and another there.
#define OBJ_TOUCH_VISIBLE    128
#define OBJ_USE_TRIGGER      32
#define OBJ_USE_TOUCHES      16
// Half sizes of the box laid around a player's origin, which makes it 80 units wide and 104 high.
#define ALL_IN_REACH_XY      40
#define ALL_IN_REACH_Z       52

// Read, change and write back: the other keys in the string survive, so an objective's data can be
// built up one key at a time.
void G_SetConfigStringValue(int num, const char* key, const char* value)
{
    char buffer[1024];
    trap_GetConfigstring(num, buffer, sizeof(buffer));
    Info_SetValueForKey(buffer, key, value);
    trap_SetConfigstring(num, buffer);
}

static void Oid_SetInt(int num, const char* key, int value)
{
    G_SetConfigStringValue(num, key, va("%i", value));
}

static kboolean Oid_EntityValid(const gentity_t* e)
{
    // The range is tested before inuse is read, so a pointer from outside the entity array is
    // never followed. Null is accepted as input and gives kfalse.
    return e && e >= g_entities && e < g_entities + MAX_GENTITIES && e->inuse ? ktrue : kfalse;
}

static int Oid_TruncCentre(const gentity_t* ent, int axis)
{
    // The midpoint of the world box on one axis, cut to an integer: absmin 100 and absmax 131 give
    // 115.5, then 115. The box must be filled in already, which is why the spawn function gets
    // here only after InitTrigger.
    kext_t centre = ((kext_t)ent->r.absmin[axis] + (kext_t)ent->r.absmax[axis]) * (kext_t)0.5;
    return VKR_TruncateNativeInteger(centre);
}

static int Oid_IndicatorTeam(int spawnflags)
{
    // Both bits give 3 and bit 1 alone gives 1. Everything else gives 2, even no bit at all, so
    // Think_SetupObjectiveInfo checks for a team bit before it asks for an explosive indicator.
    if ((spawnflags & (OID_TEAM_1 | OID_TEAM_2)) == (OID_TEAM_1 | OID_TEAM_2))
        return 3;
    return (spawnflags & OID_TEAM_1) ? 1 : 2;
}

// ---- command-map entries and indicator removal ----

static void Oid_FreeMapEntries(gentity_t* ent, int onlyList)
{
    for (int list = 0; list < 2; list++)
    {
        // A negative onlyList clears both lists; 0 or 1 clears just that one.
        if (onlyList >= 0 && list != onlyList)
            continue;
        mapEntityData_Team_t* team = G_TeamMapDataList(list);
        if (!team)
            continue;
        mapEntityData_t* data = G_FindMapEntityData(team, ent->s.number);
        if (data)
            G_FreeMapEntityData(team, data);
    }
}

void G_FreeObjectiveIndicator(gentity_t* ent)
{
    // The entries are looked up by entity number, so they have to go while the entity still has
    // it.
    Oid_FreeMapEntries(ent, -1);
    G_FreeEntity(ent);
}

// ---- indicators ----

static gentity_t* Oid_Owner(const gentity_t* indicator)
{
    // The owner is kept as a number and looked up again at each think, so an objective that was
    // freed in the meantime shows up as null.
    int num = indicator->r.ownerNum;
    if (num < 0 || num >= MAX_GENTITIES || !g_entities[num].inuse)
        return nullptr;
    return &g_entities[num];
}

static void Oid_FollowParent(gentity_t* indicator)
{
    // The parent is followed without a check here; both think functions validate it first and drop
    // the indicator if it is gone.
    VectorCopy(indicator->parent->r.currentOrigin, indicator->s.pos.trBase);
}

static kboolean Oid_IsTankIndicator(const gentity_t* ent)
{
    return ent->s.eType == ET_TANK_INDICATOR || ent->s.eType == ET_TANK_INDICATOR_DEAD ? ktrue
                                                                                       : kfalse;
}

void explosive_indicator_think(gentity_t* ent)
{
    gentity_t* owner = Oid_Owner(ent);
    // Ends the indicator when its objective is gone, when an info volume has lost its target, or
    // when a constructible owner is no longer linked into the world.
    if (!owner || (owner->s.eType == ET_OID_TRIGGER && !Oid_EntityValid(owner->target_ent)) ||
        (owner->s.eType == ET_CONSTRUCTIBLE && !owner->r.linked))
    {
        G_FreeObjectiveIndicator(ent);
        return;
    }
    if (ent->s.eType == ET_EXPLOSIVE_INDICATOR && Oid_EntityValid(owner->target_ent))
    {
        switch (owner->target_ent->entstate)
        {
        case STATE_DEFAULT:
            // onFireStart is 0 while the target is dynamited and gets the number back from
            // vkrObjectiveScore afterwards. An objective numbered 3 goes 3, 0, 3; one without a
            // valid number goes -1, 0, -1.
            if (ent->s.onFireStart == 0)
                ent->s.onFireStart = ent->vkrObjectiveScore;
            break;
        case STATE_DYNAMITED:
            ent->s.onFireStart = 0;
            break;
        case STATE_INACTIVE:
            G_FreeObjectiveIndicator(ent);
            return;
        default:
            break;
        }
        // Read again at each think, so a change to the objective's team bits reaches the indicator
        // within 100 ms.
        ent->s.teamNum = Oid_IndicatorTeam(owner->spawnflags);
    }
    if (Oid_IsTankIndicator(ent))
    {
        if (!Oid_EntityValid(ent->parent))
        {
            G_FreeObjectiveIndicator(ent);
            return;
        }
        Oid_FollowParent(ent);
    }
    // A think runs once for each nextthink, so without this line the indicator would freeze and
    // never notice that its objective is gone.
    ent->nextthink = G_WrapTime(level.time, INDICATOR_THINK_MS);
    if (owner->s.eType == ET_OID_TRIGGER && Oid_EntityValid(owner->target_ent))
        ent->s.effect1Time = owner->target_ent->constructibleStats.weaponclass;
    else
        ent->s.effect1Time = owner->constructibleStats.weaponclass;
}

static void Oid_DropConstructibleIndicator(gentity_t* ent, gentity_t* owner)
{
    // For a constructible objective, count2 holds the entity number of its indicator. It is
    // cleared so that it doesn't go on naming a freed slot.
    if (owner)
        owner->count2 = 0;
    G_FreeObjectiveIndicator(ent);
}

void constructible_indicator_think(gentity_t* ent)
{
    gentity_t* owner = Oid_Owner(ent);
    gentity_t* watched = owner && Oid_EntityValid(owner->target_ent) ? owner->target_ent : nullptr;
    // With two chained constructibles, the first is watched only while its team equals the
    // indicator's; otherwise the second is. If the chained one is no longer valid, nothing is left
    // to watch and the indicator is dropped.
    if (watched && owner->chain && watched->s.teamNum != ent->s.teamNum)
        watched = Oid_EntityValid(owner->chain) ? owner->chain : nullptr;
    if (!watched)
    {
        Oid_DropConstructibleIndicator(ent, owner);
        return;
    }
    // Both must hold for the indicator to live on: the info volume is linked, and the watched
    // constructible still has 0 in angles2[1]. This branch rearms the think and returns;
    // everything below is removal.
    if (owner->r.linked && watched->s.angles2[1] == 0)
    {
        if (Oid_IsTankIndicator(ent))
        {
            if (!Oid_EntityValid(ent->parent))
            {
                Oid_DropConstructibleIndicator(ent, owner);
                return;
            }
            Oid_FollowParent(ent);
        }
        ent->s.effect1Time = owner->constructibleStats.weaponclass;
        ent->nextthink = G_WrapTime(level.time, INDICATOR_THINK_MS);
        return;
    }
    // built, or the objective is gone from the world
    if (owner->spawnflags & OID_TANK)
        Oid_FreeMapEntries(ent, -1);
    else
        Oid_FreeMapEntries(ent, ent->s.teamNum == 1 ? 0 : 1);
    owner->count2 = 0;
    G_FreeEntity(ent);
}

// Does the part both indicator kinds share. The caller still has to set the team, the think
// function and, without a tag parent, the position, and then link the entity.
static gentity_t* Oid_SpawnIndicator(gentity_t* objective, const char* classname, int type)
{
    gentity_t* e = G_Spawn();
    e->classname = (char*)classname;
    e->s.eType = type;
    // Broadcast sends the indicator to all clients, even those who can't see that part of the map.
    e->r.svFlags = SVF_BROADCAST;
    e->s.pos.trType = TR_STATIONARY;
    // The objective's teamNum is its index n, not a team, so the indicator carries the number that
    // leads to the two configuration strings.
    e->s.modelindex2 = objective->s.teamNum;
    e->r.ownerNum = objective->s.number;
    e->parent = objective;
    e->nextthink = G_WrapTime(level.time, INDICATOR_THINK_MS);
    // An indicator attached to a tag takes over the attachment. Both callers then leave trBase
    // alone.
    if (objective->tagParent)
    {
        e->tagParent = objective->tagParent;
        K_strncpyz(e->tagName, objective->tagName, sizeof(e->tagName));
    }
    return e;
}

static void Oid_SpawnExplosiveIndicator(gentity_t* ent)
{
    int type = (ent->spawnflags & OID_TANK) ? ET_TANK_INDICATOR : ET_EXPLOSIVE_INDICATOR;
    gentity_t* e = Oid_SpawnIndicator(ent, "explosive_indicator", type);
    e->s.teamNum = Oid_IndicatorTeam(ent->spawnflags);
    // Only 1 to 5 count as a number: an objnumber of 3 stays 3, while 0 or 7 becomes -1.
    int number = ent->count2 >= 1 && ent->count2 <= 5 ? ent->count2 : -1;
    e->s.onFireStart = number;
    e->vkrObjectiveScore = number;
    e->s.effect1Time = ent->target_ent->constructibleStats.weaponclass;
    // Centre and trBase are each made whole before they are added. The constructible indicator
    // uses the centre alone.
    if (!ent->tagParent)
        for (int i = 0; i < 3; i++)
            e->s.pos.trBase[i] =
                (float)(Oid_TruncCentre(ent, i) + VKR_TruncateNativeInteger(ent->s.pos.trBase[i]));
    e->think = explosive_indicator_think;
    trap_LinkEntity(e);
    // func_obj_touch_touch refuses a brush whose parent isn't an info volume, so this link is what
    // brings a targeted touch brush to life. An objective without team bits never gets here.
    ent->target_ent->parent = ent;
}

static int Constructible_Team(const gentity_t* c)
{
    // This is bit 4 of the constructible's own spawnflags; on the info volume, the same bit is
    // OID_OVERRIDE.
    return (c->spawnflags & 4) ? 1 : 2;
}

static kboolean Constructible_StageBuilt(const gentity_t* c)
{
    return c->count2 && c->grenadeFired > 1 ? ktrue : kfalse;
}

static void Oid_LinkSecondConstructible(gentity_t* ent, gentity_t* first)
{
    // The search resumes after the first match, so it finds the next entity with the same
    // targetname, or null if the objective has a single target.
    gentity_t* second = G_FindByTargetname(first, ent->target);
    first->s.otherEntityNum2 = ent->s.teamNum;
    if (!second)
    {
        first->chain = nullptr;
        return;
    }
    char name[MAX_QPATH];
    G_SCRIPT_PRINTABLE(ent->target, name);
    if (second->s.eType != ET_CONSTRUCTIBLE)
        G_Error("'trigger_objective_info' targets multiple entities with targetname '%s', the "
                "second one isn't a 'func_constructible'\n",
                name);
    // The pair stands for one objective with a version for each team, so two for the same team
    // stop the map from loading.
    if (Constructible_Team(first) == Constructible_Team(second))
        G_Error("'trigger_objective_info' targets two 'func_constructible' entities with "
                "targetname '%s' that are constructible by the same team\n",
                name);
    second->s.otherEntityNum2 = ent->s.teamNum;
    // The objective points to the second, and the two point to each other.
    // constructible_indicator_think switches between them through the objective's chain.
    ent->chain = second;
    first->chain = second;
    second->chain = first;
    second->parent = ent;
}

static void Oid_SpawnConstructibleIndicator(gentity_t* ent, gentity_t* first)
{
    gentity_t* second = ent->chain;
    int team;
    if (second)
    {
        // A stage that is already built decides the team, the first constructible before the
        // second. If neither is built, the indicator gets 3.
        if (Constructible_StageBuilt(first))
            team = Constructible_Team(first);
        else if (Constructible_StageBuilt(second))
            team = Constructible_Team(second);
        else
            team = 3;
    }
    else
        team = Constructible_Team(first);
    int type = (ent->spawnflags & OID_TANK) ? ET_TANK_INDICATOR_DEAD : ET_CONSTRUCTIBLE_INDICATOR;
    gentity_t* e = Oid_SpawnIndicator(ent, "constructible_indicator", type);
    e->s.teamNum = team;
    e->s.effect1Time = ent->constructibleStats.weaponclass;
    if (!ent->tagParent)
        for (int i = 0; i < 3; i++)
            e->s.pos.trBase[i] = (float)Oid_TruncCentre(ent, i);
    e->think = constructible_indicator_think;
    // Overwrites the objnumber read at spawn: from here on, count2 is the indicator's entity
    // number, and 0 once it is gone.
    ent->count2 = e->s.number;
    trap_LinkEntity(e);
}

void Touch_ObjectiveInfo(gentity_t* ent, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (other->client)
        other->client->touchingTOI = ent;
}

void Think_SetupObjectiveInfo(gentity_t* ent)
{
    ent->target_ent = G_FindByTargetname(nullptr, ent->target);
    if (!ent->target_ent)
    {
        char name[MAX_QPATH];
        // G_Error doesn't return, so the code below can rely on a target.
        G_Error("'trigger_objective_info' has a missing target '%s'\n",
                G_SCRIPT_PRINTABLE(ent->target, name));
    }
    gentity_t* target = ent->target_ent;
    int type = target->s.eType;
    if (type == ET_EXPLOSIVE || type == ET_TRIGGER_FLAGONLY_MULTIPLE ||
        (type >= OBJ_TOUCH_TYPE && type <= 66))
    {
        if (ent->spawnflags & (OID_TEAM_1 | OID_TEAM_2))
            Oid_SpawnExplosiveIndicator(ent);
    }
    else if (type == ET_CONSTRUCTIBLE)
    {
        target->parent = ent;
        Oid_LinkSecondConstructible(ent, target);
        // A constructible whose angles2[1] is already set gets no indicator, by the same test that
        // would make the think function remove it.
        if (target->s.angles2[1] == 0)
            Oid_SpawnConstructibleIndicator(ent, target);
        ent->touch = Touch_ObjectiveInfo;
    }
    else if (type == ET_COMMANDMAP_MARKER)
        target->parent = ent;
    // Linked last, for every kind of target, once parent, chain and touch are in place.
    trap_LinkEntity(ent);
}

// ---- the objective info volume ----

typedef struct
{
    // Compared without regard to case. The shift is applied only to objective number 2, and only
    // in GT_KORV.
    const char* map;
    vec3_t shift;
} oidMapFix_t;

static const oidMapFix_t kOidMapFixes[] = {
    {"dem_northport", {-2272, -868, 0}},
    {"dem_railhouse", {-1240, -1288, -56}},
};

static const oidMapFix_t* Oid_MapFix(void)
{
    for (const oidMapFix_t& fix : kOidMapFixes)
        if (!K_stricmp(level.rawmapname, fix.map))
            return &fix;
    return nullptr;
}

static void Oid_ApplyMapCorrection(gentity_t* ent)
{
    if (!Oid_MapFix())
        return;
    // On the maps in the table, these flag values are turned into objective numbers: 130 (128 + 2)
    // becomes team 2 with number 2, and 66 (64 + 2) becomes team 2 with number 1. This has to
    // happen after objnumber is read, which it overrides, and before the mode test, which would
    // otherwise drop the 130 volume in GT_KORV and the 66 one in GT_KORV_LMS.
    if (ent->spawnflags == 130)
    {
        ent->spawnflags = 2;
        ent->count2 = 2;
    }
    else if (ent->spawnflags == 66)
    {
        ent->spawnflags = 2;
        ent->count2 = 1;
    }
}

static int Oid_Image(const char* key)
{
    char* name;
    // 0 stands for no image, which Oid_ReadImages uses to decide whether to try the other key.
    return G_SpawnString(key, nullptr, &name) ? G_ShaderIndex(name) : 0;
}

static void Oid_ReadImages(int* team1, int* team2)
{
    char* name;
    // One shared image wins over the separate team keys, which are then not read at all.
    if (G_SpawnString("customimage", nullptr, &name))
    {
        *team1 = *team2 = G_ShaderIndex(name);
        return;
    }
    *team1 = Oid_Image("customaxisimage");
    *team2 = Oid_Image("customalliesimage");
    if (!*team2)
        *team2 = Oid_Image("customalliedimage");
}

void SP_trigger_objective_info(gentity_t* ent)
{
    // Each early return leaves the volume without an index, so the volumes that do take part are
    // numbered without gaps.
    if (g_gametype.integer == GT_VKR_BODYCOUNT)
        return;
    G_SpawnInt("objnumber", "0", &ent->count2);
    Oid_ApplyMapCorrection(ent);
    if ((g_gametype.integer == GT_KORV_LMS && (ent->spawnflags & OID_NOT_IN_LMS)) ||
        (g_gametype.integer == GT_KORV && (ent->spawnflags & OID_NOT_IN_OBJECTIVE)))
        return;
    // The track is mandatory because it becomes string 769 + n.
    if (!ent->track)
        G_Error("'trigger_objective_info' does not have a 'track' \n");
    if ((ent->spawnflags & OID_OVERRIDE) && !ent->spawnitem)
        G_Error("'trigger_objective_info' has override flag set but no override text\n");

    int objflags;
    G_SpawnInt("objflags", "0", &objflags);
    int image1, image2;
    Oid_ReadImages(&image1, &image2);

    // checked before writing: index 18 would land past the objectives' strings
    int n = level.numOidTriggers;
    if (n >= MAX_OID_TRIGGERS)
        G_Error("Exceeded maximum number of 'trigger_objective_info' entities\n");
    int cs = CS_OID_DATA + n;
    Oid_SetInt(cs, "e", ent->s.number);
    Oid_SetInt(cs, "o", objflags);
    Oid_SetInt(cs, "cix", image1);
    Oid_SetInt(cs, "cia", image2);
    Oid_SetInt(cs, "s", ent->spawnflags);
    G_SetConfigStringValue(cs, "n", ent->message ? ent->message : "");

    G_SpawnFloat("score", "0", &ent->accuracy);
    trap_SetConfigstring(CS_OID_TRIGGERS + n, ent->track);

    // The shift goes into trBase before InitTrigger and is copied to both origins after it. The
    // loop below then publishes the moved position: a trBase of (-2272, -868, 0) gives x -2272, y
    // -868, z 0.
    const oidMapFix_t* fix = g_gametype.integer == GT_KORV ? Oid_MapFix() : nullptr;
    if (fix && ent->count2 == 2)
        VectorAdd(ent->s.pos.trBase, fix->shift, ent->s.pos.trBase);
    InitTrigger(ent);
    if (fix && ent->count2 == 2)
    {
        VectorCopy(ent->s.pos.trBase, ent->r.currentOrigin);
        VectorCopy(ent->s.pos.trBase, ent->s.origin);
    }

    for (int i = 0; i < 3; i++)
    {
        // One nonzero component is enough to use the origin for all three axes: (0, 0, 64) is
        // published as it stands. Only an origin of all zeros falls back on the centre of the box.
        int v = ent->s.origin[0] || ent->s.origin[1] || ent->s.origin[2]
                    ? VKR_TruncateNativeInteger(ent->s.origin[i])
                    : Oid_TruncCentre(ent, i);
        Oid_SetInt(cs, i == 0 ? "x" : (i == 1 ? "y" : "z"), v);
    }

    // The index is stored in teamNum, where the indicators and constructibles pick it up. The
    // counter moves only now, when both strings are written.
    ent->s.teamNum = n;
    level.numOidTriggers++;
    ent->s.eType = ET_OID_TRIGGER;
    ent->r.svFlags &= ~SVF_NOCLIENT;
    // Without a target there is nothing to set up later, so the volume is linked here; the others
    // are linked by Think_SetupObjectiveInfo.
    if (!ent->target)
    {
        trap_LinkEntity(ent);
        return;
    }
    ent->think = Think_SetupObjectiveInfo;
    // The delay lets the rest of the map's entities spawn first, since the target may come later
    // in the entity list.
    ent->nextthink = G_WrapTime(level.time, 300);
}

// ---- objective brushes ----

kboolean G_AllInTrigger(gentity_t* self)
{
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int num = level.sortedClients[i];
        if (num < 0 || num >= MAX_CLIENTS)
            continue;
        gentity_t* player = &g_entities[num];
        gclient_t* client = player->client;
        if (!client || client->pers.connected != CON_CONNECTED ||
            client->sess.sessionTeam == TEAM_SPECTATOR)
            continue;
        vec3_t mins, maxs;
        vec3_t reach = {ALL_IN_REACH_XY, ALL_IN_REACH_XY, ALL_IN_REACH_Z};
        VectorSubtract(client->ps.origin, reach, mins);
        VectorAdd(client->ps.origin, reach, maxs);
        // Static to keep an array of MAX_GENTITIES integers off the stack; each player's query
        // overwrites it.
        static int touched[MAX_GENTITIES];
        // A player at (100, 200, 24) is tested with the box from (60, 160, -28) to (140, 240, 76).
        int count = trap_EntitiesInBox(mins, maxs, touched, MAX_GENTITIES);
        kboolean inPlace = kfalse;
        for (int k = 0; k < count && !inPlace; k++)
        {
            if (touched[k] < 0 || touched[k] >= MAX_GENTITIES)
                continue;
            const gentity_t* e = &g_entities[touched[k]];
            // Any touch brush with the same teamNum will do, so several brushes can form one zone.
            if (e->s.eType == OBJ_TOUCH_TYPE && e->s.teamNum == self->s.teamNum)
                inPlace = ktrue;
        }
        if (inPlace)
            continue;
        int team = client->sess.sessionTeam;
        // A player outside the zone spoils the result only if the flags ask for that player: 8 for
        // hostages, 1 for axis, 2 for allies. With none of these bits, the answer is ktrue
        // wherever the players stand.
        if (((self->spawnflags & 8) && (client->ps.stats[STAT_VKR_FLAGS] & VKRF_HOSTAGE)) ||
            ((self->spawnflags & 1) && team == TEAM_AXIS) ||
            ((self->spawnflags & 2) && team == TEAM_ALLIES))
            return kfalse;
    }
    return ktrue;
}

static kboolean ObjTouch_Accepts(gentity_t* self, gentity_t* other)
{
    const playerState_t* ps = &other->client->ps;
    int flags = self->spawnflags;
    int team = other->client->sess.sessionTeam;
    // Each bit that is set adds a condition, and all of them must hold; no bits let every client
    // through. Bits 1 and 2 together match nobody, since a player has one team.
    if ((flags & 16) && !(ps->stats[STAT_XP] & VKRXP_BOMB))
        return kfalse;
    if ((flags & 8) && !(ps->stats[STAT_VKR_FLAGS] & VKRF_HOSTAGE))
        return kfalse;
    if ((flags & 4) && !(ps->stats[STAT_VKR_FLAGS] & VKRF_VIP))
        return kfalse;
    if ((flags & 1) && team != TEAM_AXIS)
        return kfalse;
    if ((flags & 2) && team != TEAM_ALLIES)
        return kfalse;
    // Asked last, because it runs a box query for the connected players, while the tests above
    // only read fields.
    if ((flags & 64) && !G_AllInTrigger(self))
        return kfalse;
    return ktrue;
}

void func_obj_touch_touch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (!other->client || !ObjTouch_Accepts(self, other))
        return;
    // eventTime lies one second after the last accepted touch, so a player standing in the brush
    // fires it about once a second and not at every contact.
    if (G_WrapTimeSince(self->eventTime, level.time) > 0 || self->entstate == STATE_INVISIBLE ||
        self->entstate == STATE_INACTIVE || self->entstate == STATE_LOCKED)
        return;
    if (!self->parent || self->parent->s.eType != ET_OID_TRIGGER)
        return;
    // Scripts get the general event first and the team's own after it, so a script can react to
    // either. A toucher on neither team raises only the general one.
    G_Script_ScriptEvent(self, "touched", "");
    int team = other->client->sess.sessionTeam;
    if (team == TEAM_AXIS)
        G_Script_ScriptEvent(self, "touched", "terrorists");
    else if (team == TEAM_ALLIES)
        G_Script_ScriptEvent(self, "touched", "specops");
    G_UseTargets(self, other);
    self->eventTime = G_WrapTime(level.time, 1000);
}

static void ObjBrush_Visible(gentity_t* ent)
{
    trap_SetBrushModel(ent, ent->model);
    // Both ends of the movement are the same point: the brush uses the mover set-up but has
    // nowhere to go.
    VectorCopy(ent->s.origin, ent->pos1);
    VectorCopy(ent->s.origin, ent->pos2);
    InitMover(ent);
}

static void ObjBrush_Finish(gentity_t* ent, int type)
{
    // Has to come after InitTrigger or InitMover, so that this type and the empty use and reached
    // handlers are what remains. The touch handler is left alone and may be set before.
    ent->s.eType = type;
    ent->use = nullptr;
    ent->reached = nullptr;
    VectorCopy(ent->s.origin, ent->s.pos.trBase);
    VectorCopy(ent->s.origin, ent->r.currentOrigin);
}

void SP_func_obj_touch(gentity_t* ent)
{
    // Invisible unless bit 128 is set; the use brush below is the reverse, visible unless bit 32
    // is set.
    if (ent->spawnflags & OBJ_TOUCH_VISIBLE)
        ObjBrush_Visible(ent);
    else
        InitTrigger(ent);
    ent->touch = func_obj_touch_touch;
    ObjBrush_Finish(ent, OBJ_TOUCH_TYPE);
    trap_LinkEntity(ent);
}

void SP_func_obj_use(gentity_t* ent)
{
    if (ent->spawnflags & OBJ_USE_TRIGGER)
        InitTrigger(ent);
    else
        ObjBrush_Visible(ent);
    // func_obj_touch_touch also reads bit 16, as the demand for VKRXP_BOMB. A use brush that
    // reacts to touch therefore does so only for a player with that flag.
    if (ent->spawnflags & OBJ_USE_TOUCHES)
        ent->touch = func_obj_touch_touch;
    ObjBrush_Finish(ent, OBJ_USE_TYPE);
    trap_LinkEntity(ent);
}

void SP_func_obj_destroy(gentity_t* ent)
{
    (void)ent;
}

void SP_func_obj_item(gentity_t* ent)
{
    (void)ent;
}
