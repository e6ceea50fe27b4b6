// Goal choice over a sorted candidate list: the candidates of twelve kinds are listed, sorted by
// the bot's class, checked one by one, and weighed by how many closer team mates pursue each.
#include <cmath>
#include <cstdlib>

#include "ai_areas.h"
#include "ai_autonomy.h"
#include "ai_goals.h"
#include "ai_nodes.h"
#include "ai_team.h"
#include "ai_voicechat.h"
#include "g_bot_utils.h"
#include "g_combat.h"
#include "g_projectiles.h"

// Picks a bot's next regular goal by listing candidates and comparing them. BotMP_FindGoal_New has
// BotMP_FindGoal_BuildGoalList fill a local array, drops the kinds its class does not pursue,
// sorts the rest and passes each to BotMP_FindGoal_ProcessGoal, which tests it and fills a goal.
// The best candidate so far is kept with its goal, and BotMP_FindGoal_PostProcessGoal then stores
// the winner in target_goal and enters its node. The tables are indexed by botgoalFindType_t, so a
// change to that enum has to be carried into every one of them.
const int botgoalPriorities_Standard[BFG_NUMBOTGOALTYPES] = {0,  -1, 2,  -1, -1, -1,
                                                             -1, 1,  -1, 2,  -1, -1};
// Higher numbers are preferred and -1 bars the kind for the class. An engineer puts constructing
// and both dynamite kinds (5) before repairs and mines (4), and mounting a gun (0) last.
const int botgoalPriorities_Engineer[BFG_NUMBOTGOALTYPES] = {1, 5, 3, 5, 5, 4, 4, 2, -1, 0, -1, -1};
const int botgoalPriorities_CovertOps[BFG_NUMBOTGOALTYPES] = {1,  -1, 3, -1, -1, -1,
                                                              -1, 2,  4, 0,  4,  4};
// The most closer team mates a candidate may have and still displace the current best: 2 for
// following, triggers and attractors, 1 for constructing and dynamite, 0 for the rest.
const int botgoalMaxCloser[BFG_NUMBOTGOALTYPES] = {2, 1, 2, 1, 1, 0, 0, 2, 0, 0, 0, 0};

namespace
{

// The class passed on when rival team mates are counted: 2 for engineer work, 4 for sniping, mine
// spotting and satchels, -1 for kinds not tied to one class.
constexpr int kClassOfGoalType[BFG_NUMBOTGOALTYPES] = {-1, 2, -1, 2, 2, 2, 2, -1, 4, -1, 4, 4};

typedef int (*goalSort_t)(const void*, const void*);

struct ClassGoalTable
{
    const int* priorities;
    goalSort_t sort;
};

// classes 0..4; the classes above have no table
const ClassGoalTable kClassGoalTables[] = {
    {botgoalPriorities_Standard, BotMP_FindGoals_Sort_Standard},
    {botgoalPriorities_Standard, BotMP_FindGoals_Sort_Standard},
    {botgoalPriorities_Engineer, BotMP_FindGoals_Sort_Engineer},
    {botgoalPriorities_Standard, BotMP_FindGoals_Sort_Standard},
    {botgoalPriorities_CovertOps, BotMP_FindGoals_Sort_CovertOps},
};

// A class outside the table gives null. Its candidates then get a default priority of -1, and
// BotMP_FindGoal_New ignores them all.
const ClassGoalTable* GoalTableForClass(int playerType)
{
    if (playerType < 0 ||
        playerType >= (int)(sizeof(kClassGoalTables) / sizeof(kClassGoalTables[0])))
        return nullptr;
    return &kClassGoalTables[playerType];
}

// Writes into the caller's array and keeps the team and class table at hand, so that each
// candidate starts with the same complete set of fields.
struct GoalListBuilder
{
    botgoalFind_t* goals;
    int max;
    int count;
    int team;
    const int* priorities;

    void Add(gentity_t* ent, botgoalFindType_t type, int priority)
    {
        // Once the array is full, further candidates are dropped silently. The order of the Add
        // calls therefore decides what survives, and the mounted gun spot, added last, is the
        // first to go.
        if (count >= max || !ent)
            return;
        botgoalFind_t* g = &goals[count++];
        g->ent = ent;
        g->type = type;
        g->ignore = kfalse;
        g->priority = priority;
        g->defaultPriority = priorities ? priorities[type] : -1;
        g->numPlayers = 0;
    }
    void Add(gentity_t* ent, botgoalFindType_t type)
    {
        Add(ent, type, BotGoalPriorityForTeam(ent, team));
    }
};

gentity_t* NextStatic(gentity_t* from, int kind)
{
    return BotFindNextStaticEntity(from, kind);
}

// The kinds listed here have a priority other than -1 only in the engineer table, so only
// engineers run these lookups.
void AddEngineerGoals(bot_state_t* bs, GoalListBuilder* b)
{
    const int team = b->team;
    for (gentity_t* e = NextStatic(nullptr, BOTSTATICENTITY_OBJECTIVE_INFO); e;
         e = NextStatic(e, BOTSTATICENTITY_OBJECTIVE_INFO))
        if (!BotGoalInactiveForTeam(e, team) && G_ConstructionForTeam(e, team) &&
            BotIsConstructible(team, e->s.number))
            b->Add(e, BFG_CONSTRUCT);
    if (BotWeaponCharged(bs, WP_DYNAMITE))
    {
        int list[10];
        const int n = BotGetTargetExplosives((team_t)team, list, 10, kfalse);
        for (int i = 0; i < n && i < 10; i++)
        {
            gentity_t* e = BotNodeEntity(list[i]);
            if (!e)
                continue;
            // An objective trigger is ranked by the entity it points to, or by itself when
            // target_ent is null. Other targets are ranked by their own priority and approached by
            // blast range instead.
            if (e->s.eType == ET_OID_TRIGGER)
                b->Add(e, BFG_DESTRUCTION_EXPLOSIVE,
                       BotGoalPriorityForTeam(e->target_ent ? e->target_ent : e, team));
            else
                b->Add(e, BFG_DESTRUCTION_BUILDING);
        }
    }
    // The gun itself must be destroyed, but the candidate is the entity in its melee field, which
    // also carries the ignore time. Activity and priority are still read from the gun.
    for (gentity_t* gun = NextStatic(nullptr, BOTSTATICENTITY_MG42); gun;
         gun = NextStatic(gun, BOTSTATICENTITY_MG42))
        if (!BotGoalInactiveForTeam(gun, team) && gun->health <= 0 && gun->melee &&
            gun->melee->botIgnoreTime < level.time)
            b->Add(gun->melee, BFG_MG42_REPAIR, BotGoalPriorityForTeam(gun, team));
    // New minefields are considered only while the team has at most 9 mines.
    if (G_CountTeamLandmines((team_t)team) <= 9)
        for (gentity_t* a = NextStatic(nullptr, BOTSTATICENTITY_BOT_LANDMINE_AREA); a;
             a = NextStatic(a, BOTSTATICENTITY_BOT_LANDMINE_AREA))
            if (!BotGoalInactiveForTeam(a, team) && BotMineAreaOpen(a, team))
                b->Add(a, BFG_MINE);
}

void AddSpot(GoalListBuilder* b, int spot, botgoalFindType_t type)
{
    // The spot lookups give an entity number; one outside the entity array, such as -1, adds
    // nothing.
    if (spot >= 0 && spot < MAX_GENTITIES)
        b->Add(&g_entities[spot], type);
}

// Puts larger values first. The class table decides, and the entity's own priority separates kinds
// of equal rank, such as constructing and dynamite for engineers. Full ties return 0, and qsort
// leaves their order unspecified.
int SortByTable(const int* table, const void* a, const void* b)
{
    const botgoalFind_t* ga = (const botgoalFind_t*)a;
    const botgoalFind_t* gb = (const botgoalFind_t*)b;
    const int va = table[ga->type], vb = table[gb->type];
    if (va != vb)
        return va > vb ? -1 : 1;
    if (ga->priority != gb->priority)
        return ga->priority > gb->priority ? -1 : 1;
    return 0;
}

botMPpg_t NewOrAlready(bot_state_t* bs, const bot_goal_t* goal, botAINode_t node)
{
    return bs->target_goal.entitynum == goal->entitynum && bs->ainode == node ? BPG_ALREADYDOING
                                                                              : BPG_NEWGOAL;
}

botMPpg_t Ignore(botgoalFind_t* bg)
{
    bg->ignore = ktrue;
    return BPG_FAILED;
}

void FillExplosiveGoal(bot_state_t* bs, gentity_t* ent, const vec3_t point, int area,
                       bot_goal_t* goal)
{
    // This mark is set as soon as the goal is built, so it stays on the entity even if another
    // candidate wins.
    ent->lastHintCheckTime = level.time + 5000;
    BotClearGoal(goal);
    VectorCopy(point, goal->origin);
    goal->areanum = area;
    VectorCopy(bs->cur_ps.mins, goal->mins);
    VectorCopy(bs->cur_ps.maxs, goal->maxs);
    goal->entitynum = ent->s.number;
}

// Looks for a planting place inside the trigger's bounds: of the areas at a travel time of 1 to
// 399, the one whose centre is horizontally closest to the trigger's centre.
botMPpg_t ProcessObjectiveExplosive(bot_state_t* bs, botgoalFind_t* bg, bot_goal_t* goal)
{
    gentity_t* ent = bg->ent;
    int areas[32];
    const int n = trap_AAS_BBoxAreas(ent->r.absmin, ent->r.absmax, areas, 32);
    vec3_t centre;
    BotBoxCentre(ent->r.absmin, ent->r.absmax, centre);
    int best = 0, bestDist = 0;
    for (int i = 0; i < n && i < 32; i++)
    {
        if (!trap_AAS_AreaReachability(areas[i]))
            continue;
        const int t = BotGoalTravelTime(bs, areas[i]);
        if (t < 1 || t > 399)
            continue;
        vec3_t c;
        trap_AAS_AreaCenter(areas[i], c);
        const int d = (int)sqrtf((c[0] - centre[0]) * (c[0] - centre[0]) +
                                 (c[1] - centre[1]) * (c[1] - centre[1]));
        // Distances are cut to whole units, so areas less than a unit apart can tie; the earlier
        // one then stays.
        if (!best || d < bestDist)
        {
            best = areas[i];
            bestDist = d;
        }
    }
    if (!best)
        return Ignore(bg);
    vec3_t point;
    BotDropAreaCentre(bs, best, point);
    if (!BotGoalTravelTime(bs, best))
        return Ignore(bg);
    FillExplosiveGoal(bs, ent, point, best, goal);
    return NewOrAlready(bs, goal, AINode_MP_DynamiteTarget);
}

// Looks for a place near the target from which the charge still reaches it. The search box grows
// sideways by a fifth of the weapon's damage, so a damage of 400 adds 80 units on each side; its
// height stays unchanged.
botMPpg_t ProcessDamageTarget(bot_state_t* bs, botgoalFind_t* bg, bot_goal_t* goal, int weapon)
{
    gentity_t* ent = bg->ent;
    const float damage = (float)G_GetWeaponDamage(weapon);
    vec3_t mins, maxs, centre;
    VectorCopy(ent->r.absmin, mins);
    VectorCopy(ent->r.absmax, maxs);
    for (int i = 0; i < 2; i++)
    {
        mins[i] -= 0.2f * damage;
        maxs[i] += 0.2f * damage;
    }
    BotBoxCentre(ent->r.absmin, ent->r.absmax, centre);
    int areas[32];
    const int n = trap_AAS_BBoxAreas(mins, maxs, areas, 32);
    int choice = 0;
    vec3_t chosenPoint = {0, 0, 0};
    for (int i = 0; i < n && i < 32; i++)
    {
        if (!trap_AAS_AreaReachability(areas[i]))
            continue;
        vec3_t point, v;
        BotDropAreaCentre(bs, areas[i], point);
        VectorSubtract(point, centre, v);
        G_AdjustedDamageVec(ent, point, v);
        // The damage value doubles as the blast radius, compared in squares: 400 allows up to
        // 160000. CanDamage also rejects points from which the blast would be blocked.
        if (VectorLengthSquared(v) > damage * damage || !CanDamage(ent, point))
            continue;
        if (!BotGoalTravelTime(bs, areas[i]))
            continue;
        // The loop does not stop at a match, so the last area that passes is the one used.
        choice = areas[i];
        VectorCopy(point, chosenPoint);
    }
    if (!choice || !BotGoalTravelTime(bs, choice))
        return Ignore(bg);
    FillExplosiveGoal(bs, ent, chosenPoint, choice, goal);
    if (!BotGoalWithinMovementAutonomy(bs, goal))
        return BPG_NEWGOAL;
    return NewOrAlready(bs, goal, AINode_MP_DynamiteTarget);
}

botMPpg_t ProcessMine(bot_state_t* bs, botgoalFind_t* bg, bot_goal_t* goal)
{
    gentity_t* area = bg->ent;
    if (!BotGoalForEntity(bs, area->s.number, goal, 0))
        return Ignore(bg);
    // Asked before BotMinePoint, so a bot that is already planting does not spend tries on finding
    // another point.
    if (bs->target_goal.entitynum == area->s.number && bs->ainode == AINode_MP_PlantMine)
        return BPG_ALREADYDOING;
    if (!BotGoalTravelTime(bs, goal->areanum))
        return Ignore(bg);
    if (BotMinePoint(bs, area, goal))
        return BPG_NEWGOAL;
    return Ignore(bg);
}

botMPpg_t ProcessSpot(bot_state_t* bs, botgoalFind_t* bg, bot_goal_t* goal, botAINode_t node,
                      botAINode_t otherNode)
{
    gentity_t* spot = bg->ent;
    // The mounted gun passes two nodes, because mounting and scanning are both part of holding the
    // same spot; the other kinds pass nullptr for the second.
    if (bs->target_goal.entitynum == spot->s.number &&
        (bs->ainode == node || (otherNode && bs->ainode == otherNode)))
        return BPG_ALREADYDOING;
    BotClearGoal(goal);
    VectorCopy(spot->s.origin, goal->origin);
    goal->areanum = BotPointAreaNum(-1, goal->origin);
    VectorCopy(bs->cur_ps.mins, goal->mins);
    VectorCopy(bs->cur_ps.maxs, goal->maxs);
    goal->entitynum = spot->s.number;
    return BPG_NEWGOAL;
}

botMPpg_t ProcessTrigger(bot_state_t* bs, botgoalFind_t* bg, bot_goal_t* goal)
{
    gentity_t* trigger = bg->ent;
    if (!BotGetReachableEntityArea(bs, trigger->s.number, goal) ||
        !BotGoalWithinMovementAutonomy(bs, goal))
        return Ignore(bg);
    // The bot's box is placed at the goal and must touch the trigger there; a reachable area
    // nearby is not enough if standing in it would not set the trigger off.
    vec3_t mins, maxs;
    VectorAdd(goal->origin, bs->cur_ps.mins, mins);
    VectorAdd(goal->origin, bs->cur_ps.maxs, maxs);
    if (!trap_EntityContactCapsule(mins, maxs, trigger) || !BotGoalTravelTime(bs, goal->areanum))
        return Ignore(bg);
    // The expected node depends on the same flag test that BotMP_FindGoal_PostProcessGoal uses to
    // enter one. The two must agree, or a bot at work would be given its goal anew.
    return NewOrAlready(bs, goal,
                        BotTriggerCarriesTeamFlag(trigger, bs->sess.sessionTeam)
                            ? AINode_MP_TouchTarget
                            : AINode_MP_DefendTarget);
}

botMPpg_t ProcessConstruct(bot_state_t* bs, botgoalFind_t* bg, bot_goal_t* goal)
{
    if (!BotGetReachableEntityArea(bs, bg->ent->s.number, goal))
        return Ignore(bg);
    // Comes before the charge test, so a bot already building is not turned away when its charge
    // runs low.
    if (bs->target_goal.entitynum == bg->ent->s.number &&
        bs->ainode == AINode_MP_ConstructibleTarget)
        return BPG_ALREADYDOING;
    const int team = bs->sess.sessionTeam;
    // The charge times are stored by team number less one; a bot on neither team gets 0 instead of
    // an index outside the array.
    const int charge =
        team == TEAM_AXIS || team == TEAM_ALLIES ? level.engineerChargeTime[team - 1] : 0;
    // With a charge time of 30000 and a classWeaponTime of 100000, the goal is refused until
    // level.time reaches 115000.
    if ((float)level.time - (float)charge * 0.5f < (float)bs->cur_ps.classWeaponTime)
        return Ignore(bg); // the class weapon is not half recharged
    return BotGoalTravelTime(bs, goal->areanum) ? BPG_NEWGOAL : Ignore(bg);
}

botMPpg_t ProcessLeader(bot_state_t* bs, botgoalFind_t* bg, bot_goal_t* goal)
{
    if (BotGoalForEntity(bs, bg->ent->s.number, goal, 0))
    {
        goal->flags = 16;
        const int t = BotGoalTravelTime(bs, goal->areanum);
        if (t >= 1 && t <= 1000)
        {
            BotFindSparseDefendArea(bs, goal, ktrue);
            return NewOrAlready(bs, goal, AINode_MP_DefendTarget);
        }
    }
    // A leader that cannot be reached, or is more than 1000 away, is given up, not merely skipped
    // for this search.
    bs->leader = -1;
    return Ignore(bg);
}

} // namespace

int BotMP_FindGoal_ClassForGoalType(botgoalFindType_t type)
{
    return type >= 1 && type < BFG_NUMBOTGOALTYPES ? kClassOfGoalType[type] : -1;
}

// qsort hands its comparator no extra argument, so each table needs a function of its own.
int BotMP_FindGoals_Sort_Standard(const void* a, const void* b)
{
    return SortByTable(botgoalPriorities_Standard, a, b);
}

int BotMP_FindGoals_Sort_Engineer(const void* a, const void* b)
{
    return SortByTable(botgoalPriorities_Engineer, a, b);
}

int BotMP_FindGoals_Sort_CovertOps(const void* a, const void* b)
{
    return SortByTable(botgoalPriorities_CovertOps, a, b);
}

// These kinds hold a fixed position. When the bot is already there, the search ends at once and
// drops any better candidate found earlier in the loop.
kboolean BotMP_AlreadyDoing_FastOut(bot_state_t* bs, botgoalFind_t* bg)
{
    (void)bs;
    return bg->type == BFG_SNIPERSPOT || bg->type == BFG_MG42 || bg->type == BFG_SCANFORMINES
               ? ktrue
               : kfalse;
}

// Fills pGoals in a fixed order of kinds and returns the number written; sorting is left to the
// caller. A limit of zero or less comes straight back, which the caller treats as an empty list.
int BotMP_FindGoal_BuildGoalList(bot_state_t* bs, botgoalFind_t* pGoals, int maxGoals)
{
    if (maxGoals <= 0)
        return maxGoals;
    const int playerType = bs->sess.playerType;
    const ClassGoalTable* table = GoalTableForClass(playerType);
    GoalListBuilder b = {pGoals, maxGoals, 0, bs->sess.sessionTeam,
                         table ? table->priorities : nullptr};
    const int team = b.team;

    const int leader = BotGetLeader(bs, playerType == 0 ? ktrue : kfalse);
    // Only a leader that is itself a bot becomes a candidate; a human leader is not listed here.
    if (leader >= 0 && leader < MAX_CLIENTS && (g_entities[leader].r.svFlags & SVF_BOT))
        b.Add(&g_entities[leader], BFG_FOLLOW_LEADER);
    // A trigger must be linked and due to think no later than a second from now, which leaves out
    // those still waiting longer.
    for (gentity_t* t = NextStatic(nullptr, BOTSTATICENTITY_TRIGGER_MULTIPLE); t;
         t = NextStatic(t, BOTSTATICENTITY_TRIGGER_MULTIPLE))
        if (!BotGoalInactiveForTeam(t, team) && t->r.linked && t->nextthink <= level.time + 1000)
            b.Add(t, BFG_TRIGGER);
    if (playerType == 2)
        AddEngineerGoals(bs, &b);
    for (gentity_t* a = NextStatic(nullptr, BOTSTATICENTITY_BOT_ATTRACTOR); a;
         a = NextStatic(a, BOTSTATICENTITY_BOT_ATTRACTOR))
        if (!BotGoalInactiveForTeam(a, team))
            b.Add(a, BFG_ATTRACTOR);
    // The spot is listed for any bot able to snipe, but only the covert ops table gives it a
    // priority other than -1.
    if (BotCanSnipe(&g_entities[bs->client], ktrue))
        AddSpot(&b, BotBestSniperSpot(bs), BFG_SNIPERSPOT);
    if (playerType == 4)
    {
        AddSpot(&b, BotBestLandmineSpotingSpot(bs), BFG_SCANFORMINES);
        int list[10];
        const int n = BotGetTargetsForSatchelCharge((team_t)team, list, 10, kfalse);
        for (int i = 0; i < n && i < 10; i++)
            if (gentity_t* e = BotNodeEntity(list[i]))
                b.Add(e, BFG_DESTRUCTION_SATCHEL);
    }
    AddSpot(&b, BotBestMG42Spot(bs, kfalse), BFG_MG42);
    return b.count;
}

// Tests one candidate and fills target_goal, which is the caller's local goal and not the bot's.
// Nothing is entered here, so a candidate can still lose to another one.
botMPpg_t BotMP_FindGoal_ProcessGoal(bot_state_t* bs, botgoalFind_t* bg, bot_goal_t* target_goal)
{
    bot_goal_t* goal = target_goal;
    switch (bg->type)
    {
    case BFG_FOLLOW_LEADER:
        return ProcessLeader(bs, bg, goal);
    case BFG_CONSTRUCT:
        return ProcessConstruct(bs, bg, goal);
    case BFG_TRIGGER:
        return ProcessTrigger(bs, bg, goal);
    case BFG_DESTRUCTION_EXPLOSIVE:
        return ProcessObjectiveExplosive(bs, bg, goal);
    case BFG_DESTRUCTION_BUILDING:
        return ProcessDamageTarget(bs, bg, goal, WP_DYNAMITE);
    case BFG_DESTRUCTION_SATCHEL:
        return ProcessDamageTarget(bs, bg, goal, WP_SATCHEL);
    case BFG_MG42_REPAIR:
        if (BotGoalForEntity(bs, bg->ent->s.number, goal, 0) &&
            BotGoalTravelTime(bs, goal->areanum) <= 499)
            return NewOrAlready(bs, goal, AINode_MP_FixMG42);
        return Ignore(bg);
    case BFG_MINE:
        return ProcessMine(bs, bg, goal);
    case BFG_ATTRACTOR:
        if (BotGoalForEntity(bs, bg->ent->s.number, goal, 3) &&
            BotGoalTravelTime(bs, goal->areanum))
        {
            BotFindSparseDefendArea(bs, goal, ktrue);
            return NewOrAlready(bs, goal, AINode_MP_DefendTarget);
        }
        return Ignore(bg);
    case BFG_SNIPERSPOT:
        return ProcessSpot(bs, bg, goal, AINode_MP_SniperSpot, nullptr);
    case BFG_MG42:
        return ProcessSpot(bs, bg, goal, AINode_MP_MG42Mount, AINode_MP_MG42Scan);
    case BFG_SCANFORMINES:
        return ProcessSpot(bs, bg, goal, AINode_MP_ScanForLandmines, nullptr);
    default:
        return BPG_FAILED;
    }
}

// Commits the winner. The goal is copied first because the enter functions receive only the bot.
// Each kind handled in BotMP_FindGoal_ProcessGoal needs a case here too, or the goal would be
// stored without a node to act on it.
void BotMP_FindGoal_PostProcessGoal(bot_state_t* bs, botgoalFind_t* bg, bot_goal_t* goal)
{
    bs->target_goal = *goal;
    switch (bg->type)
    {
    case BFG_FOLLOW_LEADER:
        // The leader is recorded only now, when following has actually won.
        bs->leader = goal->entitynum;
        AIEnter_MP_DefendTarget(bs);
        break;
    case BFG_ATTRACTOR:
        AIEnter_MP_DefendTarget(bs);
        break;
    case BFG_CONSTRUCT:
        AIEnter_MP_ConstructibleTarget(bs);
        break;
    case BFG_TRIGGER:
        if (BotTriggerCarriesTeamFlag(bg->ent, bs->sess.sessionTeam))
            AIEnter_MP_TouchTarget(bs);
        else
            AIEnter_MP_DefendTarget(bs);
        break;
    case BFG_DESTRUCTION_EXPLOSIVE:
    case BFG_DESTRUCTION_BUILDING:
        AIEnter_MP_DynamiteTarget(bs);
        break;
    case BFG_MG42_REPAIR:
        AIEnter_MP_FixMG42(bs);
        break;
    case BFG_MINE:
        AIEnter_MP_PlantMine(bs);
        break;
    case BFG_SNIPERSPOT:
        AIEnter_MP_SniperSpot(bs);
        break;
    case BFG_MG42:
        AIEnter_MP_MG42Mount(bs);
        break;
    case BFG_SCANFORMINES:
        AIEnter_MP_ScanForLandmines(bs);
        break;
    case BFG_DESTRUCTION_SATCHEL:
        AIEnter_MP_SatchelChargeTarget(bs);
        break;
    default:
        break;
    }
}

// a later candidate beats the best when few enough closer team mates pursue it and it is less
// crowded, or as crowded and preferred
static kboolean BeatsBest(const botgoalFind_t* c, const botgoalFind_t* best)
{
    // A leader already followed by 3 closer mates cannot displace the best, since the limit is 2.
    // The first usable candidate is never tested this way, as there is nothing to beat yet.
    if (c->numPlayers > botgoalMaxCloser[c->type])
        return kfalse;
    // Crowding outweighs rank: for an engineer, a minefield with no closer mates beats a
    // construction with one, although their priorities are 4 and 5.
    if (c->numPlayers != best->numPlayers)
        return c->numPlayers < best->numPlayers ? ktrue : kfalse;
    if (c->defaultPriority != best->defaultPriority)
        return c->defaultPriority > best->defaultPriority ? ktrue : kfalse;
    return c->priority > best->priority ? ktrue : kfalse;
}

int BotMP_FindGoal_New(bot_state_t* bs)
{
    if (level.time - 1600 < bs->last_findspecialgoals)
        return 0;
    // Stored before the ignore test, so a search held off by an emergency still uses up its turn.
    // The next comes 1600 to 1999 ms later, with the random part spreading the bots out.
    bs->last_findspecialgoals = level.time + rand() % 400;
    if (level.time < bs->ignore_specialgoal_time)
        return 0;

    botgoalFind_t goals[MAX_BOT_FIND_GOALS];
    const int n = BotMP_FindGoal_BuildGoalList(bs, goals, MAX_BOT_FIND_GOALS);
    if (n <= 0)
        return 0;
    // Barred kinds are listed but never processed, which spares them the route queries.
    for (int i = 0; i < n; i++)
        if (goals[i].defaultPriority == -1)
            goals[i].ignore = ktrue;
    if (const ClassGoalTable* table = GoalTableForClass(bs->cur_ps.stats[STAT_PLAYER_CLASS]))
        qsort(goals, (size_t)n, sizeof(goals[0]), table->sort);

    int best = -1;
    botMPpg_t bestResult = BPG_FAILED;
    bot_goal_t bestGoal = {};
    // The sort makes the preferred kinds set the mark first, and later ones have to beat it. An
    // exact tie therefore stays with the earlier candidate.
    for (int i = 0; i < n; i++)
    {
        botgoalFind_t* bg = &goals[i];
        if (bg->ignore)
            continue;
        bot_goal_t goal = {};
        const botMPpg_t result = BotMP_FindGoal_ProcessGoal(bs, bg, &goal);
        if (result == BPG_ALREADYDOING && BotMP_AlreadyDoing_FastOut(bs, bg))
            return 0;
        if (result != BPG_NEWGOAL && result != BPG_ALREADYDOING)
            continue;
        // Counted only after processing, because the number of closer mates depends on the area
        // chosen for the goal.
        bg->numPlayers =
            BotNumTeamMatesWithTargetAndCloser(bs, goal.entitynum, goal.areanum, nullptr, 0,
                                               BotMP_FindGoal_ClassForGoalType(bg->type));
        if (best < 0 || BeatsBest(bg, &goals[best]))
        {
            best = i;
            bestResult = result;
            bestGoal = goal;
        }
    }
    // If the best candidate is what the bot is already doing, the new goal is discarded and its
    // present one goes on undisturbed.
    if (best < 0 || bestResult == BPG_ALREADYDOING)
        return 0;
    BotMP_FindGoal_PostProcessGoal(bs, &goals[best], &bestGoal);
    return 1;
}
