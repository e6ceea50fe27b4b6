// Movement autonomy: how far a built-in bot may wander from its anchor, and the autonomy words.
#include <cmath>

#include "ai_autonomy.h"
#include "ai_script.h"

// Decides whether a point or goal lies close enough to a bot's anchor, and turns autonomy words
// into numbers and back. A test takes the anchor from BotGetMovementAutonomyPos, the radius from a
// range function, and compares the two in WithinRange; with no anchor the point is allowed. Urgent
// goals widen the radius, and the bot's leader can serve as a second centre. Both range tables are
// indexed by the level 0 to 2, the same numbers the words low, medium and high map to.
static const float movementAutonomyRange[3] = {256, 1024, 99999};
static const float movementAutonomyRangeSP[3] = {200, 350, 700};

// the limit holds only in the single-player and co-operative game types
static kboolean AutonomyLimited(void)
{
    return g_gametype.integer == 0 || g_gametype.integer == 1 ? ktrue : kfalse;
}

int BotGetMovementAutonomyLevel(bot_state_t* bs)
{
    (void)bs;
    return 2;
}

// Returns 1 with the anchor, or 0 with pos left unwritten. The bot's own position wins when it has
// an autonomy level and the script does not force its own, or while the script moves the bot to
// its target entity. Otherwise the script's position is used, unless its autonomy is -1.
int BotGetMovementAutonomyPos(bot_state_t* bs, vec3_t pos)
{
    const bot_script_t* script = &bs->script;
    if (((script->frameFlags & BSFFL_MOVETOTARGET) &&
         bs->target_goal.entitynum == script->entityNum) ||
        (bs->movementAutonomy != -1 && !(script->flags & BSFL_FORCE_AUTONOMY)))
    {
        VectorCopy(bs->movementAutonomyPos, pos);
        return 1;
    }
    if (script->movementAutonomy == -1)
        return 0;
    VectorCopy(script->movementAutonomyPos, pos);
    return 1;
}

// A bot with a leader gets the fixed follow distance in game types 2 and up; otherwise type 0 uses
// the single-player table and the rest the other one.
float BotGetRawMovementAutonomyRange(bot_state_t* bs)
{
    if (bs->leader >= 0 && g_gametype.integer >= 2)
        return BOT_FOLLOW_AUTONOMY_DIST;
    const int level = BotGetMovementAutonomyLevel(bs);
    return g_gametype.integer == 0 ? movementAutonomyRangeSP[level] : movementAutonomyRange[level];
}

float BotGetMovementAutonomyRange(bot_state_t* bs, bot_goal_t* goal)
{
    float range = BotGetRawMovementAutonomyRange(bs);
    // Urgency adds a quarter of the range plus 256 units per step: 700 with urgency 1 becomes 700
    // * 1.25 + 256 = 1131. A null goal keeps the raw range.
    if (goal && goal->urgency > 0)
        range = range * (1.0f + 0.25f * (float)goal->urgency) + 256.0f * (float)goal->urgency;
    return range;
}

float BotGetFollowAutonomyDist(void)
{
    return BOT_FOLLOW_AUTONOMY_DIST;
}

static kboolean WithinRange(const vec3_t a, const vec3_t b, float range)
{
    return DistanceSquared(a, b) <= range * range ? ktrue : kfalse;
}

static const float* LeaderOrigin(bot_state_t* bs)
{
    if (bs->leader < 0 || bs->leader >= MAX_CLIENTS)
        return nullptr;
    return g_entities[bs->leader].r.currentOrigin;
}

kboolean BotPointWithinMovementAutonomy(bot_state_t* bs, bot_goal_t* goal, vec3_t point)
{
    vec3_t anchor;
    if (!AutonomyLimited() || !BotGetMovementAutonomyPos(bs, anchor))
        return ktrue;
    const float range = BotGetMovementAutonomyRange(bs, goal);
    if (WithinRange(point, anchor, range))
        return ktrue;
    // A point too far from the anchor still passes if it is within the same range of the leader.
    const float* leader = LeaderOrigin(bs);
    return leader && WithinRange(point, leader, range) ? ktrue : kfalse;
}

kboolean BotPointWithinRawMovementAutonomy(bot_state_t* bs, vec3_t point)
{
    vec3_t anchor;
    if (!BotGetMovementAutonomyPos(bs, anchor))
        return ktrue;
    return WithinRange(point, anchor, BotGetRawMovementAutonomyRange(bs));
}

kboolean BotGoalWithinMovementAutonomy(bot_state_t* bs, bot_goal_t* goal)
{
    vec3_t anchor;
    if (!AutonomyLimited() || !BotGetMovementAutonomyPos(bs, anchor))
        return ktrue;
    // An unexpired entry for the same entity and area rejects the goal, but only while the anchor
    // equals the one stored in the entry.
    for (botIgnoreGoal_t& ignore : bs->ignoreGoals)
    {
        if (!ignore.expireTime || ignore.expireTime <= level.time)
            continue;
        if (ignore.entityNum != goal->entitynum || ignore.areanum != goal->areanum)
            continue;
        if (VectorCompare(ignore.autonomyPos, anchor))
            return kfalse;
        ignore.expireTime = 0; // the anchor moved on
    }
    return BotPointWithinMovementAutonomy(bs, goal, goal->origin);
}

kboolean BotCheckMovementAutonomy(bot_state_t* bs, bot_goal_t* goal)
{
    // Here ktrue means the bot or its goal is out of bounds, the reverse of the tests above. Goals
    // of urgency 3 are exempt, and goal must not be null.
    if (!AutonomyLimited() || goal->urgency == 3)
        return kfalse;
    // A goal origin of all zeros counts as no place set, so then the bot's own position decides
    // alone.
    if (BotPointWithinMovementAutonomy(bs, goal, bs->origin) &&
        (VectorCompare(goal->origin, vec3_origin) ||
         BotPointWithinMovementAutonomy(bs, goal, goal->origin)))
        return kfalse;
    return ktrue;
}

kboolean BotWithinLeaderFollowDist(bot_state_t* bs)
{
    const float* leader = LeaderOrigin(bs);
    if (!AutonomyLimited() || !leader)
        return ktrue;
    const float dist = BOT_FOLLOW_AUTONOMY_DIST;
    return DistanceSquared(bs->origin, leader) >= dist * dist ? ktrue : kfalse;
}

float sAngleBetweenVectors(vec3_t a, vec3_t b)
{
    vec3_t na, nb;
    VectorCopy(a, na);
    VectorCopy(b, nb);
    VectorNormalize(na);
    VectorNormalize(nb);
    const float dot = DotProduct(na, nb);
    // Rounding can push the dot product of unit vectors just past 1 or -1, where acosf gives NaN,
    // so both ends are handled first.
    if (dot <= -1.0f)
        return (float)M_PI;
    if (dot >= 1.0f)
        return 0.0f;
    return acosf(dot);
}

// one 75-unit step toward the player, dropped to the floor; the trace is returned
static trace_t StepTowardsPlayer(const vec3_t playerLoc, const vec3_t from, vec3_t outPos)
{
    vec3_t dir, moved, below;
    VectorSubtract(playerLoc, from, dir);
    VectorNormalize(dir);
    VectorMA(from, 75.0f, dir, moved);
    VectorCopy(moved, below);
    below[2] -= 4096.0f;
    trace_t tr;
    trap_Trace(&tr, moved, nullptr, nullptr, below, -1, 0x2010001);
    VectorCopy(tr.endpos, outPos);
    return tr;
}

void sAdjustPointTowardsPlayer(vec3_t playerLoc, vec3_t endPos, kboolean shouldLoop, vec3_t outPos)
{
    trace_t tr = StepTowardsPlayer(playerLoc, endPos, outPos);
    if (!shouldLoop)
        return;
    vec3_t up = {0, 0, 1};
    // At most ten steps are taken in all, stopping early once the floor is less than 45 degrees
    // from level.
    for (int step = 1; step < 10 && sAngleBetweenVectors(tr.plane.normal, up) >= (float)M_PI / 4;
         step++)
    {
        vec3_t from;
        VectorCopy(outPos, from);
        tr = StepTowardsPlayer(playerLoc, from, outPos);
    }
}

// ---- words

static int AutonomyForString(const char* string)
{
    if (!K_stricmp(string, "high"))
        return 2;
    if (!K_stricmp(string, "medium"))
        return 1;
    if (!K_stricmp(string, "low"))
        return 0;
    // BotGetMovementAutonomyPos reads -1 as no autonomy set.
    return -1;
}

static const char* StringForAutonomy(int value)
{
    switch (value)
    {
    case 0:
        return "LOW";
    case 1:
        return "MEDIUM";
    case 2:
        return "HIGH";
    default:
        return "(unknown)";
    }
}

int BotMovementAutonomyForString(const char* string)
{
    return AutonomyForString(string);
}

int BotWeaponAutonomyForString(const char* string)
{
    return AutonomyForString(string);
}

const char* BotStringForMovementAutonomy(int value)
{
    return StringForAutonomy(value);
}

const char* BotStringForWeaponAutonomy(int value)
{
    return StringForAutonomy(value);
}

int BotScriptAutonomyForString(const char* string)
{
    static const struct
    {
        const char* word;
        scriptAutonomy_t value;
    } words[] = {{"quitscript", BSA_QUITSCRIPT},
                 {"nochase", BSA_NOCHASE},
                 {"maintainscript", BSA_MAINTAINSCRIPT},
                 {"ignoreenemies", BSA_IGNOREENEMIES}};
    for (const auto& w : words)
        if (!K_stricmp(string, w.word))
            return w.value;
    return BSA_NOVALUE;
}
