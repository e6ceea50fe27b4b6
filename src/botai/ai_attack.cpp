// Aiming of the built-in bots and the decision to press the attack button.
#include "ai_combat.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "ai_names.h"
#include "bg_items.h"
#include "g_combat.h"
#include <cmath>

namespace
{
// Turns a bot's view towards its enemy and decides whether the attack button goes down.
// BotAimAtEnemy picks a point, adds error according to skill, and leaves the result in aimtarget
// and ideal_viewangles; BotCheckAttack then tests timing, view and line of fire against that state
// before it hands over to BotFire. Aiming therefore has to run before the attack check. Both read
// the sight and teleport times in bot_state_t, and BotFire moves the teleport time forward to
// space out shots. Without an enemy, BotUpdateViewAngles steers the view instead.
constexpr int kShotMask = 0x6000081;
// This and the next two are single bits tested against eFlags, not whole values to compare with.
constexpr int kOnMountedGun = 0x20;
constexpr int kBotProne = 0x80000;
constexpr int kBotCrouched = 0x10;

// Weapons listed here get the timed hold in BotFire, their own aim characteristics, and freedom
// from the blocked-line test in BotCheckAttack.
bool IsGrenade(int weapon)
{
    return weapon == 4 || weapon == 9;
}

// BotAimAtEnemy asks this twice, of the weapon in hand for the sway of the aim point and of the
// chosen weapon for the sway of the view, so the answers can differ during a weapon change.
bool AimScoped(int weapon)
{
    return weapon == 20 || weapon == 57 || weapon == 58 || weapon == 59;
}

// The bounds of 0 and 1 matter to callers, which use terms such as 1 - skill as an error size.
float Characteristic(const bot_state_t* bs, int index)
{
    return trap_Characteristic_BFloat(bs->character, index, 0, 1);
}

float Min(float a, float b)
{
    return a < b ? a : b;
}

void AngleInto360(float* a)
{
    *a = AngleNormalize360(*a);
}

// the enemy's speed from the host's last two sightings; none without a time between them
void EnemyVelocity(const aas_entityinfo_t& info, vec3_t velocity)
{
    if (!(info.update_time > 0))
    {
        VectorClear(velocity);
        return;
    }
    VectorSubtract(info.origin, info.lastvisorigin, velocity);
    // Distance over time gives units per second: 32 units in 0.1 s becomes 320.
    VectorScale(velocity, 1.0f / info.update_time, velocity);
}

// leads a moving target: where it will be when the projectile arrives
void LeadTarget(bot_state_t* bs, const aas_entityinfo_t& info, const vec3_t velocity, float skill,
                float speed, vec3_t aim)
{
    // aim is both input and output; it keeps the caller's point when no branch below applies. The
    // caller must have ruled out a speed of zero, since the flight time divides by it.
    const float dist = VectorDistance(bs->origin, aim);
    // Beyond 100 units, an enemy still within 32 units of the kept position is not led. Right
    // after BotAimAtEnemy refreshes that position the distance is zero, so this applies then too.
    if (dist > 100 && VectorDistanceSquared(info.origin, bs->enemyorigin) < 1024)
        return;
    if (skill > 0.8f && bs->cur_ps.weaponstate == WEAPON_READY)
    {
        aas_clientmove_t move = {};
        vec3_t origin;
        VectorCopy(info.origin, origin);
        origin[2] += 1;
        vec3_t moveVelocity, cmdmove = {0, 0, 0};
        VectorCopy(velocity, moveVelocity);
        // The frame count is the flight time in steps of 0.1 s: 900 units at speed 900 gives 10
        // frames, or one second. The zero command frames make the enemy coast on its present
        // velocity.
        trap_AAS_PredictClientMovement(&move, bs->enemy, origin, 4, kfalse, moveVelocity, cmdmove,
                                       0, (int)(dist * 10 / speed), 0.1f, 0, 0, kfalse);
        VectorCopy(move.endpos, aim);
        return;
    }
    if (skill > 0.4f && info.update_time > 0)
    {
        // the horizontal travel between the sightings over their time is the speed to lead by
        vec3_t dir;
        VectorSubtract(info.origin, info.lastvisorigin, dir);
        // Height is dropped so that a jump or fall between sightings does not tilt the lead.
        dir[2] = 0;
        const float travel = VectorNormalize(dir);
        // VectorNormalize returned the old length, so travel is in units: 20 units in 0.1 s is 200
        // a second, and a flight of 450 / 900 = 0.5 s puts the aim 100 units ahead. It starts from
        // the enemy's origin, not from the eye-level point passed in.
        VectorMA(info.origin, travel / info.update_time * (dist / speed), dir, aim);
    }
}

// splash weapons aim at the floor under an enemy standing about level with the bot
void AimAtFeet(bot_state_t* bs, const aas_entityinfo_t& info, const vec3_t raised, vec3_t aim)
{
    // Only enemies 16 or more units higher are turned away; those below the bot go on to the
    // tests.
    if (info.origin[2] >= bs->origin[2] + 16)
        return;
    bsp_trace_t trace;
    vec3_t down;
    VectorCopy(aim, down);
    down[2] = info.origin[2] - 64;
    // Looks for the floor below the aim point, passing through the enemy so that its own body is
    // not taken for ground.
    BotAI_Trace(&trace, aim, nullptr, nullptr, down, bs->enemy, kShotMask);
    vec3_t ground;
    VectorCopy(aim, ground);
    // A trace that starts inside something solid has no useful end, so a height just below the
    // enemy's origin stands in for it.
    ground[2] = trace.startsolid ? info.origin[2] - 16 : trace.endpos[2];
    vec3_t from;
    VectorCopy(raised, from);
    BotAI_Trace(&trace, from, nullptr, nullptr, ground, bs->entitynum, kShotMask);
    // The shot must come down close to the chosen floor point: within 50 units in height and, by
    // the next test, 100 units overall.
    if (fabsf(trace.endpos[2] - ground[2]) >= 50)
        return;
    if (VectorDistanceSquared(trace.endpos, ground) >= 10000)
        return;
    // An impact within 100 units of the bot's own eye is refused, as the blast could catch the
    // bot.
    if (VectorDistanceSquared(trace.endpos, from) <= 10000)
        return;
    vec3_t start, target;
    VectorCopy(trace.endpos, start);
    // Raised by one unit so that the trace does not start in the floor it has just hit.
    start[2] += 1;
    VectorCopy(info.origin, target);
    BotAI_Trace(&trace, start, nullptr, nullptr, target, bs->entitynum, kShotMask);
    if (trace.fraction >= 0.99f)
        VectorCopy(ground, aim);
}
} // namespace

// A smooth wave between -1 and 1, not a random number: x and y are frequencies in cycles per
// second, and the same time gives the same value to each bot. With x 0.25 and y 0.5 at one second
// it is sin(90°) * cos(180°) = -1.
float swayrand(float x, float y)
{
    const double t = (double)level.time / 1000.0;
    return (float)(sin(2 * M_PI * x * t) * cos(2 * M_PI * y * t));
}

// kfalse frees a weapon from the random pauses in BotCheckAttack. Grenades need this, because a
// pause while one is held would leave the button up.
kboolean BotThrottleWeapon(int weapon)
{
    return weapon == 4 || weapon == 9 || weapon == 65 || weapon == 66 ? kfalse : ktrue;
}

// Weapon numbers not listed count as usable on the move, so a new weapon that needs a steady
// stance must be added here.
kboolean BotMoveWhileFiring(int weapon)
{
    switch (weapon)
    {
    case 20:
    case 31:
    case 35:
    case 57:
    case 58:
    case 59:
    case 65:
        return kfalse;
    default:
        return ktrue;
    }
}

// Grows from 0 to 1 with the distance to entity 0: nothing up to 800 units, 0.5 at 1400, and 1
// from 2000 on. Bots with mpTeam 1 are exempt.
float BotNoLeaderPenalty(bot_state_t* bs)
{
    if (bs->mpTeam == 1)
        return 0;
    const float dist = VectorDistance(bs->origin, BotGetOrigin(0));
    if (dist <= 800)
        return 0;
    return (Min(dist, 2000) - 800) / 1200;
}

// Either output pointer may be null. BotAimAtEnemy does not take its figures from here but reads
// the characteristics itself, so a change here leaves its aim as it was.
void BotGetAimAccuracySkill(bot_state_t* bs, float* outAimAccuracy, float* outAimSkill)
{
    const float penalty = BotNoLeaderPenalty(bs);
    int skillIndex = CHARACTERISTIC_AIM_SKILL;
    if (IsGrenade(bs->weaponnum))
        skillIndex = CHARACTERISTIC_AIM_SKILL_GR;
    else if (bs->weaponnum == 65)
        skillIndex = CHARACTERISTIC_AIM_SKILL_RL;
    float skill = Min(Characteristic(bs, skillIndex), 1);
    // The full penalty halves accuracy; skill is not touched by it.
    float accuracy = (1 - 0.5f * penalty) * Min(bs->attribs[BOT_AIM_ACCURACY], 1);
    const gclient_t* self = g_entities[bs->client].client;
    const int eFlags = self ? self->ps.eFlags : 0;
    if (eFlags & kBotProne)
    {
        // Closes half the gap to 1, so 0.6 becomes 0.8 and the result cannot pass 1. Crouching
        // closes 0.3 of it, giving 0.72, and leaves skill alone.
        accuracy += (1 - accuracy) * 0.5f;
        skill += (1 - skill) * 0.5f;
    }
    else if (eFlags & kBotCrouched)
        accuracy += (1 - accuracy) * 0.3f;
    // The enemy number may be negative or belong to something that is not a player, hence the
    // range test before indexing.
    const gclient_t* enemy =
        bs->enemy >= 0 && bs->enemy < MAX_CLIENTS ? g_entities[bs->enemy].client : nullptr;
    if (enemy && (enemy->ps.eFlags & kBotProne))
        accuracy *= 0.5f;
    else if (enemy && (enemy->ps.eFlags & kBotCrouched))
        accuracy *= 0.8f;
    if (outAimAccuracy)
        *outAimAccuracy = accuracy;
    if (outAimSkill)
        *outAimSkill = skill;
}

void BotAimAtEnemySP(bot_state_t* bs)
{
    (void)bs;
}

// Works in stages: pick skill and accuracy, turn them into acc, choose a point to aim at, then
// bend the view away from it by an error that grows with 1 - acc. It returns without touching the
// view when there is no enemy or the reaction wait is still on.
void BotAimAtEnemy(bot_state_t* bs)
{
    if (bs->enemy < 0)
        return;
    const float now = trap_AAS_Time();
    float skill = Characteristic(bs, CHARACTERISTIC_AIM_SKILL);
    float accuracy = Characteristic(bs, CHARACTERISTIC_AIM_ACCURACY);
    if (skill > 0.95f)
    {
        // Highly skilled bots hold still for half their reaction time after sighting: 0.6 gives
        // 0.3 s. BotFire sets teleport_time into the future for some weapons, which prolongs this
        // hold.
        const float wait = now - 0.5f * Characteristic(bs, CHARACTERISTIC_REACTIONTIME);
        if (bs->enemysight_time > wait || bs->teleport_time > wait)
            return;
    }
    weaponinfo_t wi = {};
    trap_BotGetWeaponInfo(bs->ws, bs->weaponnum, &wi);
    // A mounted gun is tested first, so the weapon the bot carries has no say in its figures.
    if (g_entities[bs->entitynum].s.eFlags & kOnMountedGun)
        skill = accuracy = 0.65f;
    else if (IsGrenade(bs->weaponnum))
    {
        accuracy = Characteristic(bs, CHARACTERISTIC_AIM_ACCURACY_GR);
        skill = Characteristic(bs, CHARACTERISTIC_AIM_SKILL_GR);
    }
    else if (bs->weaponnum == 65 || bs->weaponnum == 60)
    {
        accuracy = Characteristic(bs, CHARACTERISTIC_AIM_ACCURACY_RL);
        skill = Characteristic(bs, CHARACTERISTIC_AIM_SKILL_RL);
    }
    else if (bs->weaponnum == 66)
        accuracy = Characteristic(bs, CHARACTERISTIC_AIM_ACCURACY_FT);
    else if (bs->weaponnum == 31 && (bs->cur_ps.eFlags & kBotProne))
        accuracy = Characteristic(bs, CHARACTERISTIC_AIM_ACCURACY_FT);

    aas_entityinfo_t info;
    BotEntityInfo(bs->enemy, &info);
    vec3_t velocity;
    EnemyVelocity(info, velocity);
    // The kept position and velocity stand for half a second. They are the older reference that
    // the turn test below and LeadTarget compare the current sighting with.
    if (bs->enemyposition_time < now)
    {
        VectorCopy(velocity, bs->enemyvelocity);
        VectorCopy(info.origin, bs->enemyorigin);
        bs->enemyposition_time = now + 0.5f;
    }

    float acc = accuracy > 0 ? accuracy : 0.0001f;
    // Time in sight adds up to 0.2, reached after two seconds: an accuracy of 0.6 becomes 0.8.
    acc = Min(1, Min(now - bs->enemysight_time, 2) * 0.2f * 0.5f + acc);
    // The enemy's speed shifts this by at most 0.1 either way: 0.8 becomes 0.9 against one
    // standing still and 0.7 at 200 units a second or more.
    acc = (0.5f - Min(VectorLength(bs->enemyvelocity), 200) / 200) * 0.2f + acc;
    // a turn against the kept measure; a measure just taken shows none
    if (skill < 0.96f && VectorDistanceSquared(info.origin, bs->enemyorigin) > 2304 &&
        DotProduct(bs->enemyvelocity, velocity) < 0)
        acc *= 0.45f;
    // The bonus for a standing enemy can lift the value above 1, which would make 1 - acc negative
    // and reverse the errors below.
    acc = Min(acc, 1);

    vec3_t aim;
    if (BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 360, bs->enemy, nullptr) > 0)
    {
        const gentity_t* enemyEnt = &g_entities[bs->enemy];
        vec3_t raised, target;
        VectorCopy(bs->origin, raised);
        raised[2] += (float)bs->cur_ps.viewheight;
        VectorCopy(info.origin, target);
        if (enemyEnt->client)
            target[2] += (float)enemyEnt->client->ps.viewheight - 6;
        vec3_t mins = {-4, -4, -4}, maxs = {4, 4, 4};
        bsp_trace_t trace;
        BotAI_Trace(&trace, raised, mins, maxs, target, bs->entitynum, kShotMask);
        VectorCopy(target, aim);
        // When something else stops the thick trace, aim just under the top of the enemy's bounds,
        // the part likeliest to show over cover.
        if (trace.ent != bs->enemy)
            aim[2] = enemyEnt->r.absmax[2] - 2;
        if (wi.speed)
        {
            // A zero speed skips this block. The lead comes first because AimAtFeet searches for
            // floor under the point already led to.
            LeadTarget(bs, info, velocity, skill, wi.speed, aim);
            if ((wi.proj.damagetype & DAMAGETYPE_RADIAL) && bs->weaponnum != 66)
                AimAtFeet(bs, info, raised, aim);
        }
        if (AimScoped(bs->cur_ps.weapon))
        {
            // The sway is in world units, so its angle shrinks with distance. At acc 0.8 it
            // reaches at most 4 units sideways and 2 in height.
            aim[0] += 20 * (1 - acc) * swayrand(0.47f, 0.53f);
            aim[1] += 20 * (1 - acc) * swayrand(0.44f, 0.57f);
            aim[2] += 10 * (1 - acc) * swayrand(0.52f, 0.49f);
        }
        BotAI_Trace(&trace, bs->eye, nullptr, nullptr, aim, bs->entitynum, kShotMask);
        // aimtarget is where the line from the eye really ends, while the view below still follows
        // aim itself.
        VectorCopy(trace.endpos, bs->aimtarget);
    }
    else
    {
        VectorCopy(bs->lastenemyorigin, aim);
        aim[2] += 8;
        if (skill > 0.5f && (wi.number == 4 || wi.number == 9 || wi.number == 65))
        {
            bot_goal_t goal = {};
            VectorCopy(bs->eye, goal.origin);
            goal.areanum = bs->areanum;
            VectorSet(goal.mins, -8, -8, -8);
            VectorSet(goal.maxs, 8, 8, 8);
            vec3_t target;
            // Asks for a spot on the way from the enemy's last known area to the bot where it
            // would come into view. If none is found, the last seen position stays the target.
            if (trap_BotPredictVisiblePosition(bs->lastenemyorigin, bs->lastenemyareanum, &goal,
                                               bs->tfl, target))
            {
                VectorCopy(target, aim);
                aim[2] -= 20;
            }
        }
        // An unseen enemy gets no aiming error of its own; only the closeness factor below can
        // still lower this.
        acc = 1;
        VectorCopy(aim, bs->aimtarget);
    }

    vec3_t dir;
    VectorSubtract(aim, bs->eye, dir);
    // Aim is poorer at close range: the factor is 0.6 at no distance, 0.8 at 75 units and 1 from
    // 150 on.
    acc *= 0.6f + 0.4f * Min(VectorLength(dir), 150) / 150;
    if (acc < 0.8f)
    {
        // With unit length the offsets below act as an angle, the same at any range. At acc 0.5
        // each reaches at most 0.15.
        VectorNormalize(dir);
        dir[0] += 0.3f * (1 - acc) * swayrand(0.58f, 0.37f);
        dir[1] += 0.3f * (1 - acc) * swayrand(0.54f, 0.47f);
        dir[2] += 0.3f * (1 - acc) * swayrand(0.61f, 0.38f);
    }
    vectoangles(dir, bs->ideal_viewangles);
    // The weapon's spread widens the error: a vspread of 2 at acc 0.5 allows up to 6 degrees.
    bs->ideal_viewangles[PITCH] += 6 * wi.vspread * (1 - acc) * swayrand(0.36f, 0.45f);
    bs->ideal_viewangles[YAW] += 6 * wi.hspread * (1 - acc) * swayrand(0.654f, 0.54f);
    // The offsets can push an angle below 0 or past 360, so it is wrapped again.
    AngleInto360(&bs->ideal_viewangles[PITCH]);
    AngleInto360(&bs->ideal_viewangles[YAW]);

    if (AimScoped(bs->weaponnum))
    {
        const gclient_t* self = g_entities[bs->client].client;
        const float s = self ? self->currentAimSpreadScale : 0;
        const float c = Characteristic(bs, CHARACTERISTIC_SCOPE_SWAY);
        const double t = (double)level.time / 1000.0;
        // The added 0.1 and 0.2 keep the scope drifting even when the spread scale is zero. Pitch
        // swings about every 4 seconds and yaw about every 8.
        bs->ideal_viewangles[PITCH] -= c * 0.13f * (s + 0.1f) * (float)sin(2 * M_PI * 0.24 * t);
        bs->ideal_viewangles[YAW] -= c * 0.7f * (s + 0.2f) * (float)sin(2 * M_PI * 0.12 * t);
        for (int i = 0; i < 3; i++)
            AngleInto360(&bs->ideal_viewangles[i]);
    }
    else if (bs->weaponnum == 31 && !(bs->cur_ps.eFlags & kOnMountedGun))
        bs->ideal_viewangles[PITCH] += 4;

    if (bs->cur_ps.weapon == 22)
    {
        // pitch as a signed angle: up is negative
        float pitch = bs->ideal_viewangles[PITCH];
        if (pitch > 180)
            pitch -= 360;
        // Weapon 22 is raised to at least 60 degrees up: a pitch of 350 reads as -10 and becomes
        // 300, while -75 stays.
        if (pitch > -60)
            bs->ideal_viewangles[PITCH] = AngleNormalize360(-60);
    }

    // After more than two seconds of sight, a near-perfect aim may go straight into the view
    // instead of being turned to. The closeness factor rules this out within about 131 units,
    // where 0.6 + 0.4 * 131 / 150 is still below 0.95.
    if (acc > 0.95f && !(bs->cur_ps.eFlags & kOnMountedGun) && bs->enemysight_time < now - 2)
    {
        if (bs->ideal_viewangles[PITCH] > 180)
            bs->ideal_viewangles[PITCH] -= 360;
        float diff = bs->ideal_viewangles[YAW] - bs->viewangles[YAW];
        diff = AngleNormalize180(diff);
        if (diff < 25)
        {
            VectorCopy(bs->ideal_viewangles, bs->viewangles);
            trap_EA_View(bs->client, bs->viewangles);
        }
    }
}

namespace
{
// true when a team mate stands on the line of fire
bool TeamMateInLineOfFire(bot_state_t* bs, const weaponinfo_t& wi, vec3_t muzzle, vec3_t lineEnd,
                          vec3_t hitPoint)
{
    vec3_t forward, right, angles;
    VectorCopy(bs->viewangles, angles);
    AngleVectors(angles, forward, right, nullptr);
    VectorCopy(bs->origin, muzzle);
    muzzle[2] += (float)bs->cur_ps.viewheight;
    VectorMA(muzzle, wi.offset[0], forward, muzzle);
    VectorMA(muzzle, wi.offset[1], right, muzzle);
    muzzle[2] += wi.offset[2];
    const float range = BotWeaponRange(bs, bs->weaponnum);
    VectorMA(muzzle, range, forward, lineEnd);
    vec3_t start;
    // Starts the box 12 units behind the muzzle, so that a team mate pressed against the bot is
    // still met.
    VectorMA(muzzle, -12, forward, start);
    vec3_t mins = {-12, -12, -12}, maxs = {12, 12, 12};
    bsp_trace_t trace;
    BotAI_Trace(&trace, start, mins, maxs, lineEnd, bs->entitynum, kShotMask);
    // Filled in whatever the answer, because SplashFavoursUs measures the blast from this point.
    VectorCopy(trace.endpos, hitPoint);
    if (trace.ent >= 1 && trace.ent < MAX_CLIENTS && trace.ent != bs->enemy &&
        OnSameTeam(&g_entities[bs->client], &g_entities[trace.ent]))
        return true;
    return false;
}

// Prefers a single-use match over a multiple one; the result is null when the map has neither.
gentity_t* FirstFlagGoal()
{
    gentity_t* goal = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_FLAGONLY);
    if (!goal)
        goal = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_FLAGONLY_MULTIPLE);
    return goal;
}

// whether the blast would reach fewer team mates than enemies
bool SplashFavoursUs(bot_state_t* bs, const weaponinfo_t& wi, vec3_t muzzle, vec3_t lineEnd,
                     const vec3_t hitPoint)
{
    if (BotCarryingFlag(bs->enemy))
    {
        gentity_t* flagGoal = FirstFlagGoal();
        if (flagGoal)
        {
            vec3_t centre;
            VectorAdd(flagGoal->r.absmin, flagGoal->r.absmax, centre);
            VectorScale(centre, 0.5f, centre);
            // A flag carrier within 800 units of the goal is fired at whatever the cost to team
            // mates.
            if (VectorDistanceSquared(centre, g_entities[bs->enemy].r.currentOrigin) <= 640000)
                return true;
            VectorCopy(centre, lineEnd);
        }
    }
    (void)muzzle;
    const float radius = wi.proj.radius;
    int mates = 0, enemies = 0;
    gentity_t* self = &g_entities[bs->client];
    for (int i = 0; i < level.maxclients; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (i == bs->client || !ent->inuse || !ent->client ||
            ent->client->pers.connected != CON_CONNECTED)
            continue;
        const int team = ent->client->sess.sessionTeam;
        if (team != TEAM_AXIS && team != TEAM_ALLIES)
            continue;
        if (!CanDamage(ent, lineEnd) && !CanDamage(ent, bs->origin))
            continue;
        const float* at = ent->r.currentOrigin;
        const bool nearHit = VectorDistanceSquared(at, hitPoint) <= radius * radius;
        // Dividing the square by 16 means a quarter of the radius: a blast of 200 units counts
        // players within 200 of the hit and within 50 of the bot.
        const bool nearUs = VectorDistanceSquared(at, bs->origin) <= radius * radius / 16;
        if (!nearHit && !nearUs)
            continue;
        if (OnSameTeam(self, ent))
            mates++;
        else
            enemies++;
    }
    // A tie refuses the shot, and so does an empty count, so at least one enemy must be in reach.
    return mates < enemies;
}

// Needs a valid enemy, since it indexes the entity table with it. It returns ktrue and stamps the
// time of fire even when a grenade's button is left up.
kboolean BotFire(bot_state_t* bs, float skill)
{
    const float now = trap_AAS_Time();
    if (IsGrenade(bs->weaponnum))
    {
        // A grenade in hand with its timer running is kept by holding the button and thrown by
        // leaving it up. It is held while the timer is at least (1 - skill) * 4000 + 700: 700 at
        // skill 1, 2700 at 0.5. Below 15 health it is let go at once.
        const bool held = IsGrenade(bs->cur_ps.weapon) && bs->cur_ps.grenadeTimeLeft;
        if (!held)
            trap_EA_Attack(bs->client);
        else if (bs->inventory[INVENTORY_HEALTH] >= 15 &&
                 (float)bs->cur_ps.grenadeTimeLeft >= (1 - skill) * 4000 + 700)
            trap_EA_Attack(bs->client);
    }
    else
        trap_EA_Attack(bs->client);
    bs->last_fire = level.time;
    bs->flags ^= 2;
    g_entities[bs->enemy].botLastAttackedTime = level.time;
    g_entities[bs->enemy].botLastAttackedEnt = bs->client;
    const int w = bs->weaponnum;
    // Spaces out shots through teleport_time, which BotCheckAttack treats like a fresh teleport:
    // the full check waits until that time plus the reaction time has passed.
    if (w == 25 || w == 32 || w == 57 || w == 58)
        bs->teleport_time = now + 0.5f + 0.4f * BotRandom();
    return ktrue;
}
} // namespace

// ktrue does not mean that a shot was fired: it also covers waiting for reaction, throttle or the
// next round. kfalse means that there is no enemy or that range, view, an obstacle or team mates
// rule the shot out.
kboolean BotCheckAttack(bot_state_t* bs)
{
    if (bs->enemy < 0)
        return kfalse;
    const int weapon = bs->weaponnum;
    if ((weapon == 57 || weapon == 58) && level.time - bs->last_fire < 800)
        return ktrue;
    if (VectorDistance(bs->origin, BotGetOrigin(bs->enemy)) > BotWeaponRange(bs, weapon))
        return kfalse;
    // If the bot has fired since the last full check, less than 250 ms ago, with the same weapon
    // at the same enemy, it goes on firing without repeating the tests.
    if (bs->last_botcheckattack_weapon == weapon && bs->last_botcheckattack_enemy == bs->enemy &&
        bs->last_botcheckattack > level.time - 250 && bs->last_botcheckattack <= bs->last_fire)
        return BotFire(bs, 0);

    bs->last_botcheckattack_enemy = bs->enemy;
    bs->last_botcheckattack_weapon = weapon;
    bs->last_botcheckattack = level.time + (rand() % 80);
    const float now = trap_AAS_Time();
    const float reaction = bs->attribs[BOT_REACTION_TIME];
    const float skill = Characteristic(bs, CHARACTERISTIC_AIM_SKILL);
    if (bs->enemysight_time > now - reaction || bs->teleport_time > now - reaction ||
        bs->weaponchange_time > now - 0.1f)
        return ktrue;

    if (BotThrottleWeapon(weapon))
    {
        if (now < bs->firethrottlewait_time)
            return ktrue;
        const float throttle = Characteristic(bs, CHARACTERISTIC_FIRETHROTTLE);
        // When the firing window has run out, a new roll picks a pause or another window. With a
        // throttle of 0.3, a roll above 0.3 sets a 0.3 s pause, otherwise 0.7 s of fire. The pause
        // takes hold from the next call, as this one carries on.
        if (now > bs->firethrottleshoot_time)
        {
            if (BotRandom() > throttle)
            {
                bs->firethrottleshoot_time = 0;
                bs->firethrottlewait_time = now + throttle;
            }
            else
            {
                bs->firethrottlewait_time = 0;
                bs->firethrottleshoot_time = now + 1 - throttle;
            }
        }
    }

    // A live grenade skips the view and obstacle tests, because a plain return would leave the
    // button up and let it go; BotFire weighs its timer instead.
    if ((IsGrenade(bs->cur_ps.weapon) && bs->cur_ps.grenadeTimeLeft) || weapon == 22)
        return BotFire(bs, skill);

    aas_entityinfo_t info;
    BotEntityInfo(bs->enemy, &info);
    vec3_t dir, angles;
    VectorSubtract(info.origin, bs->eye, dir);
    // Weapon 1 is not used beyond 256 units.
    if (weapon == 1 && VectorLengthSquared(dir) > 65536)
        return kfalse;
    // Within 100 units a small sidestep is a large angle, so the view may be further off.
    const float fov = VectorLengthSquared(dir) < 10000 ? 120.0f : 50.0f;
    vectoangles(dir, angles);
    // Tests the view the bot has now, not the one it is turning to, as the shot leaves along the
    // former.
    if (!InFieldOfVision(bs->viewangles, fov, angles))
        return kfalse;

    bsp_trace_t trace;
    // Relies on aimtarget from BotAimAtEnemy. Grenades are exempt from the result because they can
    // be thrown over an obstacle.
    BotAI_Trace(&trace, bs->eye, nullptr, nullptr, bs->aimtarget, bs->client, kShotMask);
    if (!IsGrenade(weapon) && trace.fraction < 0.99f && trace.ent != bs->enemy)
        return kfalse;

    weaponinfo_t wi = {};
    trap_BotGetWeaponInfo(bs->ws, bs->cur_ps.weapon, &wi);
    vec3_t muzzle, lineEnd, hitPoint;
    // Must run before the splash test, which uses the end and hit points filled in here.
    if (TeamMateInLineOfFire(bs, wi, muzzle, lineEnd, hitPoint))
        return kfalse;
    if ((wi.proj.damagetype & DAMAGETYPE_RADIAL) &&
        !SplashFavoursUs(bs, wi, muzzle, lineEnd, hitPoint))
        return kfalse;
    return BotFire(bs, skill);
}

void BotUpdateViewAngles(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult)
{
    // With an enemy the view belongs to BotAimAtEnemy; flag 0x20 also leaves it untouched.
    if (bs->enemy >= 0 || (bs->flags & 0x20))
        return;
    // A zero movement direction has no angles, so it falls through to the other choices like a
    // null moveresult.
    if (moveresult && !VectorCompare(moveresult->movedir, vec3_origin))
        vectoangles(moveresult->movedir, bs->ideal_viewangles);
    else
    {
        vec3_t target, dir;
        if (trap_BotMovementViewTarget(bs->ms, goal, bs->tfl, 300, target))
        {
            VectorSubtract(target, bs->origin, dir);
            vectoangles(dir, bs->ideal_viewangles);
        }
        else if (BotRandom() < bs->thinktime * 0.8f)
        {
            // The chance scales with think time, 0.08 for a think of 0.1 s, so idle glances come
            // about equally often at any think rate.
            BotRoamGoal(bs, target);
            VectorSubtract(target, bs->origin, dir);
            vectoangles(dir, bs->ideal_viewangles);
        }
    }
    // Halving on each call lets leftover roll fade out instead of snapping level.
    bs->ideal_viewangles[2] *= 0.5f;
}
