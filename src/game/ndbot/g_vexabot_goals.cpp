// The goals the bot library plans with: objectives, flags, movers, things to
// build, plant at and blow up, cabinets and mounted guns, registered when the
// library asks; dropped flags are registered as they are announced.
#include "g_bot_utils.h"
#include "g_vexabot.h"

#include <cstring>

// Hands the bot library the goals it plans with. ND_GetGoals collects the mounted guns in mg42s,
// walks the entities after the client slots and lets EntityGoals turn the recognised types into
// goals, then registers the guns last, because the walk can rename a gun or replace its entity.
// Registrations pass through Bot_Util_AddGoal, which builds a property set for the library. A mask
// has one bit per team, 2 for Axis and 4 for Allies, and names the teams a goal is meant for.
// Dropped flags, dynamite and fallen players are added outside that walk.
#define MAX_MG42S      64
#define MASK_AXIS      2
#define MASK_ALLIES    4
#define MASK_BOTH      6
#define ET_USABLE_GOAL 65 // what a usable objective's spawn function gives

// One mounted gun. name is the gun's own; when the target of a plant goal lies close by, newname
// takes that target's name, buildable is set, and ND_GetGoals uses newname instead.
struct mg42s_t
{
    gentity_t* ent;
    // Centre of the gun's bounds when it was collected. Barrels and plant targets are matched
    // against it, and it stays as it was when ent is replaced.
    float position[3];
    char name[64];
    char newname[64];
    bool buildable;
};

static mg42s_t mg42s[MAX_MG42S];
// Entries of mg42s from this count on are left over from an earlier collection or unused.
static int numofmg42s;

void Bot_Util_AddGoal(const char* type, gentity_t* ent, int team, const char* tag,
                      const char* extraKey, const obUserData_t* extraValue)
{
    if (!IsVexabotLoaded() || !g_BotFunctions.pfnAddGoal)
        return;
    MapGoalDef goal;
    goal.Props.Reset();
    goal.Props.SetString("Type", type);
    goal.Props.SetEntity("Entity", HandleFromEntity(ent));
    goal.Props.SetInt("Team", team);
    goal.Props.SetString("TagName", tag);
    goal.Props.SetInt("InterfaceGoal", 1);
    // The extra property is optional; a null key or a null value leaves it out and the goal is
    // still added.
    if (extraKey && extraValue)
        goal.Props.SetKeyVal(extraKey, *extraValue);
    g_BotFunctions.pfnAddGoal(goal);
}

static void AddGoalInt(const char* type, gentity_t* ent, int team, const char* tag, const char* key,
                       int value)
{
    obUserData_t extra;
    // The tag must agree with the union member filled below, since readers such as KV_GetInt
    // refuse a value stored under another type.
    extra.m_DataType = obUserData::dtInt;
    extra.udata.m_Int = value;
    Bot_Util_AddGoal(type, ent, team, tag, key, &extra);
}

// ---- mounted guns ----

static void BoxCentre(const gentity_t* e, float out[3])
{
    // World bounds are averaged rather than reading the origin, which is often 0 0 0 for brush
    // entities. Bounds of 100 and 140 give 120.
    for (int i = 0; i < 3; i++)
        out[i] = (e->r.absmin[i] + e->r.absmax[i]) * 0.5f;
}

static void GetMG42s(void)
{
    numofmg42s = 0;
    // Collection stops when the table is full, so guns beyond the 64th get no goals.
    for (int i = 0; i < level.num_entities && i < MAX_GENTITIES && numofmg42s < MAX_MG42S; i++)
    {
        gentity_t* e = &g_entities[i];
        if (!e->inuse || !e->classname || strcmp(e->classname, "misc_mg42"))
            continue;
        mg42s_t& gun = mg42s[numofmg42s++];
        memset(&gun, 0, sizeof(gun));
        gun.ent = e;
        BoxCentre(e, gun.position);
        const char* name = _GetEntityName(e);
        // The name is copied because _GetEntityName may return a static buffer that its next call
        // overwrites.
        K_strncpyz(gun.name, name ? name : "", sizeof(gun.name));
    }
}

static void UpdateMG42(gentity_t* barrel)
{
    for (int i = 0; i < numofmg42s; i++)
        if (mg42s[i].ent == barrel)
            return;
    float centre[3];
    BoxCentre(barrel, centre);
    for (int i = 0; i < numofmg42s; i++)
        if (mg42s[i].position[0] == centre[0] && mg42s[i].position[1] == centre[1])
            mg42s[i].ent = barrel;
}

static void CheckForMG42(gentity_t* ent, const char* name)
{
    float centre[3];
    BoxCentre(ent, centre);
    for (int i = 0; i < numofmg42s; i++)
    {
        const float dx = mg42s[i].position[0] - centre[0];
        const float dy = mg42s[i].position[1] - centre[1];
        // The reach is a square of under 100 units each way, with height ignored. For a gun at x
        // 500, a target centred at 590 qualifies and one at 600 does not. A later target in reach
        // overwrites the name of an earlier one.
        if (dx > -100 && dx < 100 && dy > -100 && dy < 100)
        {
            K_strncpyz(mg42s[i].newname, name, sizeof(mg42s[i].newname));
            mg42s[i].buildable = true;
        }
    }
}

// ---- objectives and constructions ----

static const char* NameOf(gentity_t* e)
{
    const char* name = _GetEntityName(e);
    return name ? name : "";
}

static kboolean FakeObjective(const gentity_t* c)
{
    return c && c->targetname && !strncmp(c->targetname, "fakeobj", 7) ? ktrue : kfalse;
}

// a target named "<mover>_construct" belongs to a script mover's construction
static kboolean MoverConstruction(const gentity_t* g)
{
    if (!g->targetname)
        return kfalse;
    const char* found = strstr(g->targetname, "_construct");
    if (!found)
        return kfalse;
    char prefix[MAX_QPATH];
    // Length of the part before the suffix: "tank_construct" gives 4, and the mover looked up is
    // "tank".
    const size_t len = (size_t)(found - g->targetname);
    // A prefix too long for the buffer counts as no match, since a shortened one could name a
    // different mover.
    if (len >= sizeof(prefix))
        return kfalse;
    memcpy(prefix, g->targetname, len);
    prefix[len] = '\0';
    gentity_t* mover = G_FindByTargetname(nullptr, prefix);
    return mover && mover->s.eType == ET_MOVER && mover->classname &&
                   !strcmp(mover->classname, "script_mover")
               ? ktrue
               : kfalse;
}

static void PlantGoal(gentity_t* g, int team, const char* name, int explosiveType)
{
    AddGoalInt("plant", g, team, name, "ExplosiveType", explosiveType);
    // A gun near the target takes over its name, which is why the guns are registered after the
    // entity walk.
    CheckForMG42(g, name);
}

static void ExplosiveTargetGoals(gentity_t* t, gentity_t* g, const char* name)
{
    const int weaponClass = g->constructibleStats.weaponclass;
    int type;
    if (weaponClass == 1)
        type = 3;
    else if (weaponClass == 2)
        type = 1;
    else
        return;
    // These are separate tests, so a trigger with both flags registers two plant goals, one for
    // each team.
    if (t->spawnflags & 2)
        PlantGoal(g, MASK_AXIS, name, type);
    if (t->spawnflags & 1)
        PlantGoal(g, MASK_ALLIES, name, type);
}

static void ConstructibleTargetGoals(gentity_t* g, gentity_t* axis, gentity_t* allies,
                                     const char* name)
{
    const int weaponClass = g->constructibleStats.weaponclass;
    if (weaponClass == 0 || weaponClass > 2)
    {
        // The goal goes to the opponents of the side that can build it. If both sides can, both
        // calls run and each team gets its own goal.
        if (axis)
            AddGoalInt("explode", g, MASK_ALLIES, name, "ExplosiveType", 0);
        if (allies)
            AddGoalInt("explode", g, MASK_AXIS, name, "ExplosiveType", 0);
        return;
    }
    // 0 and classes above 2 have already returned, leaving 1, 2 and negative values: 1 and -1
    // become type 3, 2 becomes type 1, and other negatives become type 2.
    const int type = (weaponClass == 1 || weaponClass == -1) ? 3 : weaponClass == 2 ? 1 : 2;
    if (axis && allies)
        PlantGoal(g, MASK_BOTH, name, type);
    else if (axis)
        PlantGoal(g, MASK_ALLIES, name, type);
    else if (allies)
        PlantGoal(g, MASK_AXIS, name, type);
}

static void ConstructionGoals(gentity_t* t)
{
    char name[256];
    // A local copy keeps the name intact across the calls below, as NameOf may return a shared
    // static buffer.
    K_strncpyz(name, NameOf(t), sizeof(name));
    gentity_t* axis = G_ConstructionForTeam(t, TEAM_AXIS);
    gentity_t* allies = G_ConstructionForTeam(t, TEAM_ALLIES);
    // One fake side is enough to drop the whole trigger, its build goal as well as the goals for
    // its target.
    if (FakeObjective(axis) || FakeObjective(allies))
        return;
    const int mobile = t->target && strstr(t->target, "_construct") ? 1 : 0;
    if (axis && allies)
        AddGoalInt("build", t, MASK_BOTH, name, "Mobile", mobile);
    else if (axis)
        AddGoalInt("build", t, MASK_AXIS, name, "Mobile", mobile);
    else if (allies)
        AddGoalInt("build", t, MASK_ALLIES, name, "Mobile", mobile);

    gentity_t* g = t->target_ent;
    // A construction that belongs to a script mover keeps the build goal added above but gets no
    // plant or explode goals.
    if (!g || MoverConstruction(g))
        return;
    if (g->s.eType == ET_EXPLOSIVE)
        ExplosiveTargetGoals(t, g, name);
    else if (g->s.eType == ET_CONSTRUCTIBLE)
        ConstructibleTargetGoals(g, axis, allies, name);
}

static void ObjectiveGoal(gentity_t* t)
{
    if (!(t->spawnflags & 3) || !t->target_ent || !t->target_ent->inuse)
        return;
    if (VkrObjectiveOperation(t) == 0)
        return;
    const char* name = NameOf(t);
    // An objective without a name is tagged by its entity number, for example objective_214, so
    // that unnamed ones stay distinct.
    Bot_Util_AddGoal("VKROBJECTIVE", t, MASK_BOTH, *name ? name : va("objective_%d", ENTINDEX(t)),
                     nullptr, nullptr);
}

static int MoverTeam(const gentity_t* e)
{
    // Flag 32 is tested first, so a mover with both 32 and 64 set goes to Allies; with neither it
    // serves both teams.
    if (e->spawnflags & 32)
        return MASK_ALLIES;
    if (e->spawnflags & 64)
        return MASK_AXIS;
    return MASK_BOTH;
}

static const char* CabinetName(gentity_t* e)
{
    // A cabinet with a target entity takes that entity's name, even when it is empty; otherwise it
    // uses its own.
    return NameOf(e->target_ent ? e->target_ent : e);
}

static kboolean GoalNamed(const gentity_t* e, const char* name)
{
    return e->classname && !strcmp(e->classname, name) ? ktrue : kfalse;
}

static void EntityGoals(gentity_t* e)
{
    switch (e->s.eType)
    {
    case ET_ITEM:
        // The mask is that of the team that captures the flag: red is the Axis flag, so Allies get
        // the goal.
        if (GoalNamed(e, "team_CTF_redflag"))
            Bot_Util_AddGoal("flag", e, MASK_ALLIES, _GetEntityName(e), nullptr, nullptr);
        else if (GoalNamed(e, "team_CTF_blueflag"))
            Bot_Util_AddGoal("flag", e, MASK_AXIS, _GetEntityName(e), nullptr, nullptr);
        break;
    case ET_MOVER:
        // A mover whose next think is G_FreeEntity is about to be removed, so no goal is made for
        // it.
        if (GoalNamed(e, "script_mover") && e->think != G_FreeEntity)
            Bot_Util_AddGoal("mover", e, MoverTeam(e), _GetEntityName(e), nullptr, nullptr);
        break;
    case ET_OID_TRIGGER:
        ConstructionGoals(e);
        break;
    case ET_EXPLOSIVE:
        if (GoalNamed(e, "func_explosive") && e->constructibleStats.constructxpbonus == 5.0f)
            Bot_Util_AddGoal("explosive", e, 0, _GetEntityName(e), nullptr, nullptr);
        break;
    case ET_TRAP:
        if (GoalNamed(e, "team_KORV_checkpoint"))
            Bot_Util_AddGoal("checkpoint", e, 0, _GetEntityName(e), nullptr, nullptr);
        break;
    case ET_HEALER:
        AddGoalInt("healthcab", e, MASK_BOTH, CabinetName(e), "HealRate", e->damage);
        break;
    case ET_SUPPLIER:
        AddGoalInt("ammocab", e, MASK_BOTH, CabinetName(e), "AmmoRate", e->damage);
        break;
    case ET_MG42_BARREL:
        UpdateMG42(e);
        break;
    default:
        break;
    }
}

void ND_GetGoals(void)
{
    // UpdateGoalEntity sends nothing until this is set, so entity swaps are not reported before
    // goals have been requested.
    g_GoalSubmitReady = ktrue;
    // The table must be filled before the walk, because UpdateMG42 and CheckForMG42 search just
    // what is already in it.
    GetMG42s();
    for (int i = MAX_CLIENTS; i < level.num_entities && i < MAX_GENTITIES; i++)
    {
        gentity_t* e = &g_entities[i];
        if (!e->inuse)
            continue;
        // A trigger of this type can yield an objective goal here and construction goals from
        // EntityGoals as well.
        if (e->s.eType == ET_OID_TRIGGER)
            ObjectiveGoal(e);
        EntityGoals(e);
    }
    for (int i = 0; i < numofmg42s; i++)
    {
        const mg42s_t& gun = mg42s[i];
        const char* name = gun.buildable ? gun.newname : gun.name;
        Bot_Util_AddGoal("mountmg42", gun.ent, MASK_BOTH, name, nullptr, nullptr);
        Bot_Util_AddGoal("repairmg42", gun.ent, MASK_BOTH, name, nullptr, nullptr);
    }
}

// ---- dropped flags ----

void Bot_Util_CheckForGoalEntity(GameEntity handle)
{
    if (!IsVexabotLoaded())
        return;
    gentity_t* e = EntityFromHandle(handle);
    if (!e || !e->inuse || e->s.eType != ET_ITEM)
        return;
    int flagTeam, returnTeam;
    if (GoalNamed(e, "team_CTF_redflag"))
    {
        flagTeam = MASK_ALLIES;
        returnTeam = MASK_AXIS;
    }
    else if (GoalNamed(e, "team_CTF_blueflag"))
    {
        flagTeam = MASK_AXIS;
        returnTeam = MASK_ALLIES;
    }
    else
        return;
    const int other = e->s.otherEntityNum;
    gentity_t* base = e;
    // With -1 the flag lends its own name. Otherwise the base flag does, so a base named "gold"
    // gives "gold_dropped"; a number outside the array leaves just "_dropped".
    if (other != -1)
        base = (other >= 0 && other < MAX_GENTITIES) ? &g_entities[other] : nullptr;
    char tag[256];
    Com_sprintf(tag, sizeof(tag), "%s_dropped", base ? NameOf(base) : "");
    Bot_Util_AddGoal("flag", e, flagTeam, tag, nullptr, nullptr);
    // Both goals share the tag and entity but go to opposite teams: one carries the flag on, the
    // other returns it.
    Bot_Util_AddGoal("flagreturn", e, returnTeam, tag, nullptr, nullptr);
}

// ---- goals offered by game events ----

void UpdateGoalEntity(gentity_t* oldEnt, gentity_t* newEnt)
{
    if (!g_GoalSubmitReady || !IsVexabotLoaded() || !g_BotFunctions.pfnUpdateEntity)
        return;
    g_BotFunctions.pfnUpdateEntity(HandleFromEntity(oldEnt), HandleFromEntity(newEnt));
}

void DeleteMapGoal(const char* name)
{
    if (!name || !IsVexabotLoaded() || !g_BotFunctions.pfnDeleteGoal)
        return;
    g_BotFunctions.pfnDeleteGoal(name);
}

// dynamite is defused by the team that did not plant it
void Bot_AddDynamiteGoal(gentity_t* ent, int team, const char* tag)
{
    // A team other than TEAM_AXIS is taken as Allies, which gives the goal to Axis.
    Bot_Util_AddGoal("defuse", ent, team == TEAM_AXIS ? MASK_ALLIES : MASK_AXIS, tag, nullptr,
                     nullptr);
}

void Bot_AddFallenTeammateGoals(gentity_t* ent, int team)
{
    int mask;
    if (team == TEAM_AXIS)
        mask = MASK_AXIS;
    else if (team == TEAM_ALLIES)
        mask = MASK_ALLIES;
    else
        return;
    // The goal goes to the fallen player's own team; a team other than Axis or Allies has already
    // returned.
    Bot_Util_AddGoal("revive", ent, mask, _GetEntityName(ent), nullptr, nullptr);
}
