// The engineer's tool on the explosive in front of him: arming and defusing
// dynamite, disarming satchel charges, arming and defusing landmines. Progress
// lives in the explosive's health, so another engineer goes on where one stopped.
#include <climits>
#include <cstring>

#include "g_destructibles.h"
#include "g_projectiles.h"
#include "g_script.h"
#include "g_local.h"
#include "g_trigger.h"

#define TOOL_REACH         64
// Health at or above this means the tool's work is finished. Arming, satchel disarming and mine
// defusing add to health call by call until they reach it.
#define TOOL_DONE          250
// Finished dynamite and satchels are set above TOOL_DONE, so the guards at the start of their
// functions turn away further tool calls during the 100 ms before Tool_FreeSoon's think frees
// them.
#define TOOL_DEFUSED       255
#define TOOL_TRACE_MASK    0x6000081
#define TOOL_DEFUSE_SKILL  6
#define TOOL_MINE_SKILL    4
#define TOOL_TEAM_MINES    10
// Length of the entity lists on the stack. Callers of Tool_Reached must hand in a list this long,
// since the radius search is given no limit of its own.
#define TOOL_ENTITY_LIMIT  1024
#define TOOL_DYNAMITE_FUSE 30000 // armed by the tool: shorter than a placed charge's

// the explosive the tool points at, or null
static gentity_t* Tool_Target(gentity_t* ent)
{
    gclient_t* client = ent->client;
    // While a defusal is active the target is the entity number stored in the client, with no
    // trace and no reach check, so where the player looks does not matter.
    if (client->vkrDefuseActive)
    {
        const int n = client->vkrDefuseEntity;
        // The range test has to come first, because the last condition indexes g_entities with the
        // same number. A slot that is no longer in use yields no target.
        if (n < 0 || n >= MAX_GENTITIES || !g_entities[n].inuse)
            return nullptr;
        return &g_entities[n];
    }
    vec3_t eye, forward, end;
    VectorCopy(client->ps.origin, eye);
    eye[2] = (float)(E(eye[2]) + E(client->ps.viewheight));
    AngleVectors(client->ps.viewangles, forward, nullptr, nullptr);
    VectorMA(eye, TOOL_REACH, forward, end);

    trace_t tr;
    // The ignore setting outlives the trace, so it is reset straight after it and ahead of the
    // early return below.
    G_TempTraceIgnorePlayersAndBodies();
    trap_Trace(&tr, eye, nullptr, nullptr, end, ent->s.number, TOOL_TRACE_MASK);
    G_ResetTempTraceIgnoreEnts();
    // A miss, a sky surface, or the world and the numbers above it give no target, so what is
    // returned below is an ordinary entity slot.
    if (tr.fraction >= 1.0f || (tr.surfaceFlags & SURF_NOIMPACT_BIT) ||
        tr.entityNum >= ENTITYNUM_WORLD || tr.entityNum < 0)
        return nullptr;
    return &g_entities[tr.entityNum];
}

static int Tool_SkillLevel(gentity_t* ent)
{
    return ent->client->sess.skill[SK_EXPLOSIVES_AND_CONSTRUCTION];
}

static void Tool_GiveSkill(gentity_t* ent, int points, const char* why)
{
    G_AddSkillPoints(ent, SK_EXPLOSIVES_AND_CONSTRUCTION, (float)points);
    G_DebugAddSkillPoints(ent, SK_EXPLOSIVES_AND_CONSTRUCTION, (float)points, why);
}

// Replacing think also cancels a pending G_ExplodeMissile, so defused dynamite does not go off.
// The entity stays usable for the rest of the current call, which Tool_DefuseDynamite needs: it
// still reads the box and the splash radius afterwards.
static void Tool_FreeSoon(gentity_t* e)
{
    e->think = G_FreeEntity;
    e->nextthink = level.time + 100;
}

// done is 1 for a defusal and 0 for a planting; G_DynamiteAtObjective writes the same 0 into its
// own popup.
static void Tool_Popup(int done, int objectiveTeam, int playerTeam)
{
    gentity_t* popup = G_PopupMessage(PM_DYNAMITE);
    popup->s.effect2Time = done;
    popup->s.effect3Time = objectiveTeam;
    popup->s.teamNum = playerTeam;
}

// the explosive's box around its origin, on whole units
static void Tool_SnappedBox(gentity_t* e, vec3_t mins, vec3_t maxs)
{
    for (int i = 0; i < 3; i++)
    {
        mins[i] = (float)G_TruncInt(E(e->r.currentOrigin[i]) + E(e->r.mins[i]));
        maxs[i] = (float)G_TruncInt(E(e->r.currentOrigin[i]) + E(e->r.maxs[i]));
    }
}

static kboolean Tool_IsObjectiveTrigger(gentity_t* hit)
{
    return ((hit->r.contents & CONTENTS_TRIGGER) && hit->s.eType == ET_OID_TRIGGER &&
            (hit->spawnflags & 3))
               ? ktrue
               : kfalse;
}

// A trigger without a target passes too, so a caller must not take a positive answer as proof that
// target_ent is set.
static kboolean Tool_TargetsExplosiveOrNothing(gentity_t* trigger)
{
    gentity_t* t = trigger->target_ent;
    return (!t || (t->classname && !strcmp(t->classname, "func_explosive"))) ? ktrue : kfalse;
}

// the objective's own team: spawnflag 1 belongs to team 1, spawnflag 2 to team 2
static kboolean Tool_OwnObjective(gentity_t* trigger, int team)
{
    return (((trigger->spawnflags & 1) && team == TEAM_AXIS) ||
            ((trigger->spawnflags & 2) && team == TEAM_ALLIES))
               ? ktrue
               : kfalse;
}

// the other team's objective; one with both spawnflags is both teams' and so the enemy's too
static kboolean Tool_EnemyObjective(gentity_t* trigger, int team)
{
    return (((trigger->spawnflags & 1) && team == TEAM_ALLIES) ||
            ((trigger->spawnflags & 2) && team == TEAM_AXIS))
               ? ktrue
               : kfalse;
}

// entities an explosion of the charge would reach, players and corpses left out
static int Tool_Reached(gentity_t* charge, int* list, kboolean hideBodies)
{
    vec3_t origin;
    VectorCopy(charge->r.currentOrigin, origin);
    // Raised 4 units off the resting place, as DynaFree does for its own radius search.
    origin[2] += 4;
    if (hideBodies)
        G_TempTraceIgnorePlayersAndBodies();
    const int count = EntsThatRadiusCanDamage(origin, (float)charge->splashRadius, list);
    if (hideBodies)
        G_ResetTempTraceIgnoreEnts();
    return count;
}

// ---- dynamite ----

static void Tool_DefuseAtObjective(gentity_t* ent, gentity_t* trigger)
{
    // Expects a trigger whose target_ent is set, which the search in Tool_DefuseDynamite checks.
    // Score and skill points go to a defender of the objective, while the script event and the
    // popup follow for either team.
    const int team = ent->client->sess.sessionTeam;
    gentity_t* brush = trigger->target_ent;
    if (Tool_OwnObjective(trigger, team))
    {
        // An objective without a score of its own counts as 10 here, whereas G_DynamiteScores
        // gives a planter nothing in that case.
        const int score = brush->vkrObjectiveScore ? brush->vkrObjectiveScore : 10;
        if (g_gametype.integer == GT_KORV_LMS)
            AddKillScore(ent, score);
        else
            AddScore(ent, score);
        Tool_GiveSkill(ent, TOOL_DEFUSE_SKILL, "defusing enemy dynamite");
    }
    level.vkrExitRulesNotBefore = level.time + 1000;
    G_Script_ScriptEvent(brush, "defused", "");
    Tool_Popup(1, trigger->s.teamNum, team);
}

static void Tool_DefuseAtConstructible(gentity_t* ent, gentity_t* dynamite)
{
    int list[TOOL_ENTITY_LIMIT];
    const int count = Tool_Reached(dynamite, list, kfalse);
    gentity_t* c = nullptr;
    // The test on c ends the loop at the first match, so one defusal is credited to a single
    // constructible even when several lie within the blast.
    for (int i = 0; i < count && !c; i++)
    {
        gentity_t* hit = &g_entities[list[i]];
        if (hit->s.eType == ET_CONSTRUCTIBLE && !(hit->spawnflags & 2) &&
            hit->constructibleStats.weaponclass >= 1)
            c = hit;
    }
    if (!c)
        return;
    const int team = ent->client->sess.sessionTeam;
    if (c->s.teamNum == team)
    {
        AddScore(ent, 10);
        G_LogPrintf("Dynamite_Diffuse: %d\n", ent->s.number);
        Tool_GiveSkill(ent, TOOL_DEFUSE_SKILL, "defusing enemy dynamite");
    }
    G_Script_ScriptEvent(c, "defused", "");
    Tool_Popup(1, c->parent ? c->parent->s.teamNum : 0, team);
}

// One accepted call completes the defusal by setting health straight to 255. Armed dynamite starts
// at health 5 and passes the guard; a repeated call finds 255, which is above 247, and is refused,
// so score and events cannot be given twice.
static void Tool_DefuseDynamite(gentity_t* ent, gentity_t* dynamite)
{
    if (level.time < dynamite->timestamp || dynamite->health > TOOL_DONE - 3)
        return;
    dynamite->health = TOOL_DEFUSED;
    // The action code is 2 for a defusal, where G_DynamiteAtObjective passes 1 for a planting
    // together with the trigger's number; no trigger is known yet at this point, hence -1.
    Bot_Event_VKRObjectiveAction(ent->s.number, dynamite->s.number, 2, -1);
    Tool_FreeSoon(dynamite);

    vec3_t mins, maxs;
    Tool_SnappedBox(dynamite, mins, maxs);
    int list[TOOL_ENTITY_LIMIT];
    const int count = trap_EntitiesInBox(mins, maxs, list, TOOL_ENTITY_LIMIT);
    for (int i = 0; i < count; i++)
    {
        gentity_t* hit = &g_entities[list[i]];
        if (Tool_IsObjectiveTrigger(hit) && hit->target_ent &&
            hit->target_ent->s.eType == ET_EXPLOSIVE)
        {
            Tool_DefuseAtObjective(ent, hit);
            // Ends the search at the first objective, which also keeps Tool_DefuseAtConstructible
            // from rewarding the same defusal again.
            return;
        }
    }
    Tool_DefuseAtConstructible(ent, dynamite);
}

// friendly when a built-up constructible of the team or the team's own objective is near,
// unless an enemy objective is near as well
static kboolean Tool_NearFriendlyObjective(gentity_t* ent, gentity_t* dynamite)
{
    const int team = ent->client->sess.sessionTeam;
    kboolean friendly = kfalse;
    kboolean enemy = kfalse;
    int list[TOOL_ENTITY_LIMIT];
    int count = Tool_Reached(dynamite, list, ktrue);
    for (int i = 0; i < count; i++)
    {
        gentity_t* hit = &g_entities[list[i]];
        // A constructible whose parent has spawnflag 8 does not count as friendly, so it does not
        // stop the arming by itself.
        if (hit->s.eType == ET_CONSTRUCTIBLE && hit->s.teamNum == team && !(hit->spawnflags & 2) &&
            G_ConstructionIsPartlyBuilt(hit) && !(hit->parent && (hit->parent->spawnflags & 8)))
            friendly = ktrue;
    }
    vec3_t mins, maxs;
    Tool_SnappedBox(dynamite, mins, maxs);
    count = trap_EntitiesInBox(mins, maxs, list, TOOL_ENTITY_LIMIT);
    for (int i = 0; i < count; i++)
    {
        gentity_t* hit = &g_entities[list[i]];
        if (!Tool_IsObjectiveTrigger(hit) || !Tool_TargetsExplosiveOrNothing(hit))
            continue;
        // Both tests run on purpose. With spawnflags 3 and a player of team 1 the objective is his
        // own and the enemy's, both flags become true, and the result is kfalse: arming is
        // allowed.
        if (Tool_OwnObjective(hit, team))
            friendly = ktrue;
        if (Tool_EnemyObjective(hit, team))
            enemy = ktrue;
    }
    return (friendly && !enemy) ? ktrue : kfalse;
}

static gentity_t* Tool_ObjectiveUnder(gentity_t* dynamite)
{
    vec3_t mins, maxs;
    Tool_SnappedBox(dynamite, mins, maxs);
    int list[TOOL_ENTITY_LIMIT];
    const int count = trap_EntitiesInBox(mins, maxs, list, TOOL_ENTITY_LIMIT);
    for (int i = 0; i < count; i++)
    {
        gentity_t* hit = &g_entities[list[i]];
        // The first match wins, unlike in Tool_NearFriendlyObjective, which weighs all the
        // triggers in the box.
        if (Tool_IsObjectiveTrigger(hit) && Tool_TargetsExplosiveOrNothing(hit))
            return hit;
    }
    return nullptr;
}

// planted at the enemy's objective: the old owner scores and the planter takes over
static void Tool_PlantAtObjective(gentity_t* ent, gentity_t* dynamite, gentity_t* trigger)
{
    const int team = ent->client->sess.sessionTeam;
    dynamite->accuracy = trigger->accuracy;
    Tool_Popup(0, trigger->s.teamNum, team);
    G_Script_ScriptEvent(trigger, "dynamited", "");
    // The previous parent has to be read before the last line overwrites it, or the score would go
    // to the wrong player. It may be null, and then nobody scores.
    gentity_t* owner = dynamite->parent;
    if (owner)
    {
        AddScore(owner, 10);
        if (owner->client)
            G_LogPrintf("Dynamite_Plant: %d\n", owner->s.number);
    }
    dynamite->parent = ent;
}

// at a built-up constructible: the planter's own removes the charge, the enemy's is told
static kboolean Tool_PlantAtConstructible(gentity_t* ent, gentity_t* dynamite)
{
    const int team = ent->client->sess.sessionTeam;
    int list[TOOL_ENTITY_LIMIT];
    const int count = Tool_Reached(dynamite, list, ktrue);
    for (int i = 0; i < count; i++)
    {
        gentity_t* c = &g_entities[list[i]];
        if (c->s.eType != ET_CONSTRUCTIBLE || (c->spawnflags & 2) ||
            !G_ConstructionIsPartlyBuilt(c))
            continue;
        // An own constructible gets this far when Tool_NearFriendlyObjective let the charge pass,
        // for instance because its parent has spawnflag 8 or because an enemy objective is near as
        // well.
        if (c->s.teamNum == team)
        {
            trap_SendServerCommand(
                ent->s.number, "cp \"You cannot arm dynamite near a friendly construction!\" 1");
            // The charge must not be touched after this. Returning ktrue makes Tool_ArmDynamite
            // leave at once, before it would use the freed entity.
            G_FreeEntity(dynamite);
            return ktrue;
        }
        // Tested after the team, so an own constructible refuses the charge whatever its weapon
        // class, while an enemy one below class 1 is passed over and the search goes on.
        if (c->constructibleStats.weaponclass < 1)
            continue;
        if (c->parent)
        {
            Tool_Popup(0, c->parent->s.teamNum, team);
            G_Script_ScriptEvent(c, "dynamited", "");
        }
        return ktrue;
    }
    return kfalse;
}

static void Tool_ArmDynamite(gentity_t* ent, gentity_t* dynamite)
{
    G_PrintClientSpammyCenterPrint(ent->s.number, "Arming dynamite...");
    // Progress per call depends on skill. From health 0 the slow rate reaches 250 in 36 calls
    // (252) and the fast one in 18 calls (252).
    dynamite->health += Tool_SkillLevel(ent) >= 2 ? 14 : 7;
    // Checked on each arming call and not just at the end, so a charge in a forbidden place is
    // removed at the first touch of the tool.
    if (Tool_NearFriendlyObjective(ent, dynamite))
    {
        G_FreeEntity(dynamite);
        trap_SendServerCommand(ent->s.number,
                               "cp \"You cannot arm dynamite near a friendly objective!\" 1");
        return;
    }
    if (dynamite->health < TOOL_DONE)
        return;

    // armed: a 30 s fuse, defusable after a second
    const int team = ent->client->sess.sessionTeam;
    // Health starts over at a low value because the same field is read by the defusing guard; left
    // at 250 or more, the charge could not be defused.
    dynamite->health = 5;
    dynamite->timestamp = level.time + 1000;
    dynamite->think = G_ExplodeMissile;
    dynamite->nextthink = level.time + TOOL_DYNAMITE_FUSE;
    dynamite->s.effect1Time = level.time;
    // Dropping from team + 4 to the plain team number is what marks the charge as armed: from now
    // on Tool_Dynamite sends the tool to defusing.
    dynamite->s.teamNum = team;

    gentity_t* trigger = Tool_ObjectiveUnder(dynamite);
    if (trigger && Tool_EnemyObjective(trigger, team))
    {
        Tool_PlantAtObjective(ent, dynamite, trigger);
        return;
    }
    if (Tool_PlantAtConstructible(ent, dynamite))
        return;
    trap_SendServerCommand(ent->s.number, "cp \"Dynamite is now armed with a 30 second timer!\" 1");
    // An existing parent keeps the charge here, in contrast to Tool_PlantAtObjective, where the
    // player who armed it takes it over.
    if (!dynamite->parent)
        dynamite->parent = ent;
}

static void Tool_Dynamite(gentity_t* ent, gentity_t* dynamite)
{
    const int team = ent->client->sess.sessionTeam;
    // Team numbers 1 and 2 mean armed, 5 and 6 mean thrown but not armed. A player of team 2 can
    // arm a charge marked 6, gets no effect on one marked 5, and can defuse an armed charge of
    // either side.
    if (dynamite->s.teamNum < 4)
        Tool_DefuseDynamite(ent, dynamite);
    else if (dynamite->s.teamNum == team + 4)
        Tool_ArmDynamite(ent, dynamite);
}

// ---- satchel charges ----

static void Tool_Satchel(gentity_t* ent, gentity_t* satchel)
{
    if (satchel->health > TOOL_DONE - 1)
        return;
    // From health 0 this takes 84 calls, ending at 252. There is no team test, so satchels of both
    // sides can be disarmed and bring the same skill points.
    satchel->health += 3;
    G_PrintClientSpammyCenterPrint(ent->s.number, "Disarming satchel charge...");
    if (satchel->health < TOOL_DONE)
        return;
    satchel->health = TOOL_DEFUSED;
    Tool_FreeSoon(satchel);
    G_PrintClientSpammyCenterPrint(ent->s.number, "Satchel charge disarmed...");
    Tool_GiveSkill(ent, TOOL_DEFUSE_SKILL, "disarming satchel charge");
}

// ---- landmines ----

static void Tool_ForgetMine(gentity_t* mine)
{
    // Both teams' map lists are searched, since the mine may be recorded in either. The lookup
    // uses the mine's entity number, so it has to run before the mine is freed.
    for (int team = 0; team < 2; team++)
    {
        mapEntityData_Team_t* list = G_TeamMapDataList(team);
        mapEntityData_t* mEnt = G_FindMapEntityData(list, mine->s.number);
        if (mEnt)
            G_FreeMapEntityData(list, mEnt);
    }
}

// a team at its mine limit gets the mine, its ammunition and part of the charge back
static void Tool_RefundMine(gentity_t* ent, gentity_t* mine)
{
    gclient_t* client = ent->client;
    const int team = client->sess.sessionTeam;
    trap_SendServerCommand(ent->s.number, "cp \"Your team has too many landmines placed...\" 1");
    G_FreeEntity(mine);
    Add_Ammo(ent, PW_LANDMINE, 1, kfalse);
    // Skill above 2 gets back 33 percent of the charge time, otherwise half. With a charge time of
    // 20000 ms, classWeaponTime moves back by 6600 or 10000 ms. The index team - 1 relies on the
    // team check in Engineer_ToolOnExplosive.
    const kext_t share = Tool_SkillLevel(ent) > 2 ? KEXT_DECIMAL(33, 100) : KEXT_DECIMAL(1, 2);
    const kext_t back =
        E(client->ps.classWeaponTime) - E(level.engineerChargeTime[team - 1]) * share;
    client->ps.classWeaponTime = G_TruncInt(back);
    client->sess.aWeaponStats[WS_LANDMINE].atts--;
}

static void Tool_ArmMine(gentity_t* ent, gentity_t* mine)
{
    G_PrintClientSpammyCenterPrint(ent->s.number, "Arming landmine...");
    // From health 0 a mine takes 21 calls at 12 (252) or 11 calls at 24 (264).
    mine->health += Tool_SkillLevel(ent) >= 2 ? 24 : 12;
    if (mine->health < TOOL_DONE)
        return;
    trap_SendServerCommand(ent->s.number, "cp \"Landmine armed...\" 1");
    mine->r.contents = 0;
    trap_LinkEntity(mine);
    // Defusing counts up in the same field, so it has to begin at zero again; Tool_DefuseMine
    // would refuse a mine left at 250 or more.
    mine->health = 0;
    mine->timestamp = level.time + 1000;
    // G_LandmineSnapshotCallback shows a mine with a nonzero modelindex2 to everyone, so clearing
    // it lets the mine be hidden from the enemy.
    mine->s.modelindex2 = 0;
    mine->s.teamNum = ent->client->sess.sessionTeam;
    mine->think = G_LandminePrime;
    // G_LandminePrime runs after 2 s and waits another 100 ms before the first look for players,
    // so the mine cannot trigger for about 2.1 s. Defusing is already possible after 1 s.
    mine->nextthink = level.time + 2000;
}

static void Tool_DefuseMine(gentity_t* ent, gentity_t* mine)
{
    if (level.time < mine->timestamp || mine->health > TOOL_DONE - 1)
        return;
    // From health 0 this takes 84 calls at 3 or 42 calls at 6, both ending at 252.
    mine->health += Tool_SkillLevel(ent) >= 2 ? 6 : 3;
    G_PrintClientSpammyCenterPrint(ent->s.number, "Defusing landmine");
    if (mine->health < TOOL_DONE)
        return;
    trap_SendServerCommand(ent->s.number, "cp \"Landmine defused...\" 1");
    // The mine goes to whoever defused it, whichever team laid it; skill points are given for an
    // enemy mine alone.
    Add_Ammo(ent, PW_LANDMINE, 1, kfalse);
    if (G_LandmineTeam(mine) != ent->client->sess.sessionTeam)
        Tool_GiveSkill(ent, TOOL_MINE_SKILL, "defusing an enemy landmine");
    Tool_ForgetMine(mine);
    G_FreeEntity(mine);
}

static void Tool_Landmine(gentity_t* ent, gentity_t* mine)
{
    const int team = ent->client->sess.sessionTeam;
    const kboolean own = mine->s.teamNum == team + 4 ? ktrue : kfalse;
    // own covers mines still marked team + 4, so the limit blocks arming an eleventh mine but does
    // not get in the way of defusing one that is already armed.
    if (own && G_CountTeamLandmines((team_t)team) >= TOOL_TEAM_MINES)
    {
        Tool_RefundMine(ent, mine);
        return;
    }
    if (G_LandmineUnarmed(mine))
    {
        // The other team's unarmed mine is left as it is: it can be neither armed nor defused.
        if (own)
            Tool_ArmMine(ent, mine);
        return;
    }
    Tool_DefuseMine(ent, mine);
}

void Engineer_ToolOnExplosive(gentity_t* ent)
{
    const int team = ent->client->sess.sessionTeam;
    // The functions below use the team for team + 4 marks and as an index of team - 1, so players
    // outside the two sides must be turned away here.
    if (team != TEAM_AXIS && team != TEAM_ALLIES)
        return;
    gentity_t* target = Tool_Target(ent);
    if (!target)
        return;
    switch (target->methodOfDeath)
    {
    case MOD_DYNAMITE:
        Tool_Dynamite(ent, target);
        break;
    case MOD_SATCHEL:
        Tool_Satchel(ent, target);
        break;
    case MOD_LANDMINE:
        Tool_Landmine(ent, target);
        break;
    default:
        break;
    }
}
