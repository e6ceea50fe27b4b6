// How fast a command may move the player (stance, buttons, aim, lean, weight
// and direction), how quickly the player slows down, and the sprint stamina.
#include <cstdlib>

#include "bg_pmove.h"
#include "bg_pmove_calls.h"
#include "bg_pmove_math.h"
#include "bg_weapondefs.h"

// Turns a movement command into a speed factor and handles the slowing, stamina and facing that go
// with it. PM_CmdScale reads the current step's state and works through PM_StanceScale and
// PM_WeightScale, while VKR_PM_CmdScale applies the same rules in double precision to values
// handed to it. PM_Sprint changes pmext->sprintTime, which the stance rule reads: below 51 the
// sprint scale gives way to a boosted run. PM_SetMovementDir compares two positions, so the step's
// move has to be done before it.
#define STAMINA_MAX 20000

// The carried weapon's definition values; numbers without a definition slot
// (64 and above) count as light and as having the aimed mode.
static const vkr_weaponDef_t* PM_WeaponDef(int weapon)
{
    return (weapon >= 0 && weapon < VKR_WEAPON_CAPACITY) ? &weaponDef[weapon] : nullptr;
}

int BG_PM_WeaponLoadoutWeight(int weapon)
{
    const vkr_weaponDef_t* def = PM_WeaponDef(weapon);
    // A weight of 0 lands in the light cases of PM_WeightScale and PM_SprintDrainRate.
    return def ? def->loadoutWeight : 0;
}

int BG_PM_WeaponNoTacMode(int weapon)
{
    const vkr_weaponDef_t* def = PM_WeaponDef(weapon);
    return def ? def->noTacMode : 0;
}

// The stance rules shared by the step's speed scale and the bot's copy.
typedef struct
{
    // walk and sprint are plain button states and may both be set; the scale functions decide
    // which one counts.
    kboolean walk, sprint, crouched, ladder, noclip, aiming, leaning;
} pmSpeedInput_t;

static kext_t PM_StanceScale(const pmSpeedInput_t* in, kext_t scale, kext_t runScale,
                             kext_t sprintScale, kext_t crouchScale, int sprintTime)
{
    kext_t t;
    // Sprinting takes precedence over aiming and leaning, which have no effect on the scale in
    // this branch. On a ladder or in a crouch the sprint button is ignored.
    if (in->sprint && !in->ladder && !in->crouched)
    {
        kext_t u = sprintTime < 51 ? scale * runScale * X(1.4f) : scale * sprintScale;
        t = in->walk ? u * 2 : u;
    }
    else if (!in->crouched)
    {
        kext_t u = scale * runScale;
        if (in->aiming || in->leaning)
        {
            u *= X(0.55f);
            if (in->walk)
            {
                // 0.55 times 1.818 is about 1, so holding walk cancels the aiming penalty and
                // leaves the 0.833 below.
                u *= X(1.818f);
            }
        }
        t = in->walk ? u * X(0.833f) : u;
    }
    else
    {
        kext_t u = scale * crouchScale;
        if (in->walk)
        {
            u *= 2;
        }
        // The 0.85 is applied once, however many of the three conditions hold. A crouched walk
        // thus comes to 2 * 0.85 = 1.7 times the crouch scale.
        t = (in->walk || in->aiming || in->leaning) ? u * X(0.85f) : u;
    }
    if (in->noclip)
    {
        t *= 3;
    }
    return t;
}

// The weapon in hand is judged first: weight 4 is neutral and 5 slows. With other weights the
// carried weight decides the bonus, 5 percent up to 3, 2.5 percent at 4 and none above.
static kext_t PM_WeightScale(kext_t t, int weaponWeight, int carriedWeight)
{
    if (weaponWeight == 4)
    {
        return t;
    }
    if (weaponWeight == 5)
    {
        return t * X(0.95f);
    }
    if (carriedWeight <= 3)
    {
        return t * X(1.05f);
    }
    if (carriedWeight == 4)
    {
        return t * X(1.025f);
    }
    return t;
}

kext_t PM_CmdScale(const usercmd_t* cmd)
{
    const playerState_t* ps = pm->ps;
    const int f = cmd->forwardmove, r = cmd->rightmove, u = cmd->upmove;
    int max = std::abs(f);
    if (std::abs(r) > max)
    {
        max = std::abs(r);
    }
    if (std::abs(u) > max)
    {
        max = std::abs(u);
    }
    // Without input there is no direction to scale, and the division by total below would be by
    // zero.
    if (!max)
    {
        return 0;
    }

    const kext_t total = X((float)kext_sqrt(X(f * f + r * r + u * u)));
    // Dividing by the length of the command keeps diagonals from being faster. With 127 forward
    // and 127 right, total is about 179.6 and scale is speed / 179.6, so scale times the command
    // vector has the length of speed again.
    const kext_t scale = X((float)(X(ps->speed) * X(max) / (X(127) * total)));

    pmSpeedInput_t in;
    in.walk = (cmd->buttons & BUTTON_WALKING) != 0;
    in.sprint = (cmd->buttons & BUTTON_SPRINT) != 0;
    in.crouched = (ps->pm_flags & PMF_CROUCHED) != 0;
    in.ladder = pml.ladder;
    in.noclip = ps->pm_type == PM_NOCLIP;
    in.aiming = (ps->stats[STAT_XP] & vkrAimActive) != 0;
    in.leaning = ps->leanf != 0;

    kext_t t = PM_StanceScale(&in, scale, X(ps->runSpeedScale), X(ps->sprintSpeedScale),
                              X(ps->crouchSpeedScale), pm->pmext->sprintTime);
    t = PM_WeightScale(t, BG_PM_WeaponLoadoutWeight(ps->weapon), ps->holdable[9]);

    const int gametype = PM_ModuleGametype();
    if (gametype == 0 || gametype == 1)
    {
        // A module move speed of 127 leaves the scale unchanged in these two game types.
        t = t * X(PM_ModuleMoveSpeed()) * X((float)(1.0 / 127));
    }

    // Aiming, leaning or crouching takes away the larger sprint divisors below, even with the
    // sprint button down.
    const kboolean careful = in.aiming || in.leaning || in.crouched;
    kext_t side, back;
    if (in.walk)
    {
        const kboolean fast = in.sprint && !careful;
        side = fast ? X(2) : X(1.25);
        back = fast ? X(2.5) : X(1.5625);
    }
    else if (careful)
    {
        side = X(1.25);
        back = X(1.5625);
    }
    else if (in.sprint)
    {
        side = X(2);
        back = X(2.5);
    }
    else
    {
        side = X(1.5);
        back = X(1.875);
    }

    kext_t fe = X(f);
    if (f < 0)
    {
        fe /= back;
    }
    kext_t se = X(r) / side;
    // The slower sideways and backward parts shrink the whole scale and do not bend the direction.
    // Running straight back gives 127 / 1.875 = 67.7, so k is about 0.53; straight forward gives
    // 1.
    kext_t k = X((float)(kext_sqrt(fe * fe + se * se + X(u) * X(u)) / total));
    return t * k;
}

// Takes its whole input from s and touches no player state. A change to the stance, weight or
// direction rules in PM_CmdScale has to be repeated here to keep the two in step.
float VKR_PM_CmdScale(const vkr_moveScale_t* s)
{
    const int f = s->forward, r = s->right, u = s->up;
    int max = std::abs(f);
    if (std::abs(r) > max)
    {
        max = std::abs(r);
    }
    if (std::abs(u) > max)
    {
        max = std::abs(u);
    }
    if (!max)
    {
        return 0.0f;
    }

    const double total = (float)std::sqrt((double)(f * f + r * r + u * u));
    const double scale = (float)((double)s->speed * max / (127.0 * total));

    const kboolean walk = (s->moveButtons & BUTTON_WALKING) != 0;
    const kboolean sprint = (s->moveButtons & BUTTON_SPRINT) != 0;
    const kboolean leaning = s->lean != 0;
    double t;
    if (sprint && !s->ladder && !s->ducked)
    {
        double v = s->sprintTime < 51 ? scale * s->runScale * (double)1.4f : scale * s->sprintScale;
        t = walk ? v * 2 : v;
    }
    else if (!s->ducked)
    {
        double v = scale * s->runScale;
        if (s->tactical || leaning)
        {
            v *= (double)0.55f;
            if (walk)
            {
                v *= (double)1.818f;
            }
        }
        t = walk ? v * (double)0.833f : v;
    }
    else
    {
        double v = scale * s->crouchScale;
        if (walk)
        {
            v *= 2;
        }
        t = (walk || s->tactical || leaning) ? v * (double)0.85f : v;
    }
    if (s->noclip)
    {
        t *= 3;
    }

    // The same order as in PM_WeightScale: the carried weight counts only if the weapon's own is
    // neither 4 nor 5.
    if (s->weaponWeight == 5)
    {
        t *= (double)0.95f;
    }
    else if (s->weaponWeight != 4)
    {
        if (s->carriedWeight <= 3)
        {
            t *= (double)1.05f;
        }
        else if (s->carriedWeight == 4)
        {
            t *= (double)1.025f;
        }
    }
    if (s->gametype == 0 || s->gametype == 1)
    {
        t = t * s->movespeed * (double)(float)(1.0 / 127);
    }

    double side, back;
    // Walk counts here only without sprint, so both buttons together reach the sprint divisors, as
    // in PM_CmdScale. The stance part above uses moveButtons, this part commandButtons.
    if ((s->commandButtons & (BUTTON_WALKING | BUTTON_SPRINT)) == BUTTON_WALKING || s->tactical ||
        leaning || s->ducked)
    {
        side = 1.25;
        back = 1.5625;
    }
    else if (s->commandButtons & BUTTON_SPRINT)
    {
        side = 2;
        back = 2.5;
    }
    else
    {
        side = 1.5;
        back = 1.875;
    }
    double fe = f;
    if (f < 0)
    {
        fe = (float)(f / back);
    }
    double se = r / side;
    double k = (float)(std::sqrt(fe * fe + se * se + (double)u * u) / total);
    return (float)(t * k);
}

void PM_Friction(void)
{
    playerState_t* ps = pm->ps;
    vec3_t vec;
    VectorCopy(ps->velocity, vec);
    float z0 = 0;
    if (pml.walking)
    {
        // On the ground only horizontal speed determines the friction.
        vec[2] = 0;
        if (pml.vkrGroundExtension)
        {
            z0 = ps->velocity[2];
        }
    }
    const kext_t speed = VKR_VectorLengthValue(vec);
    const kboolean flying = ps->pm_type == PM_NOCLIP || ps->pm_type == PM_SPECTATOR;

    // Below 1 the horizontal motion stops, while vertical speed is left alone so that a fall goes
    // on. The negated test also catches NaN.
    if (!(speed >= 1) && !flying)
    {
        ps->velocity[0] = 0;
        ps->velocity[1] = 0;
        return;
    }

    const kext_t ft = X(pml.frametime);
    kext_t drop = 0;
    if (pm->waterlevel < 2 && pml.walking && !(pml.groundTrace.surfaceFlags & SURF_SLICK) &&
        !(ps->pm_flags & PMF_KNOCKBACK_TIMER))
    {
        // Using at least half of pm_stopspeed keeps the loss from fading along with the speed, so
        // a slow player really comes to rest.
        kext_t control = speed < X(pm_stopspeed) * X(0.5) ? X(pm_stopspeed) * X(0.5) : speed;
        drop += control * X(pm_friction) * ft;
    }
    if (pm->waterlevel > 0)
    {
        float friction = pm->watertype == CONTENTS_SLIME ? pm_slagfriction : pm_waterfriction;
        // The loss grows with depth, and it adds to the other losses instead of replacing them.
        drop += speed * X(friction) * X(pm->waterlevel) * ft;
    }
    if (ps->pm_type == PM_SPECTATOR)
    {
        drop += speed * X(pm_spectatorfriction) * ft;
    }
    if (pml.ladder)
    {
        drop += speed * X(pm_ladderfriction) * ft;
    }

    kext_t factor;
    // A flying speed of 0 with no drop ends up here too, which keeps it out of the division below.
    if (flying && drop < 1 && !(speed >= 3))
    {
        factor = 0; // a free-flying player stops instead of creeping
    }
    else
    {
        kext_t left = speed - drop;
        // A loss greater than the speed stops the player and does not reverse him. With speed 200
        // and drop 24 the factor is 0.88.
        factor = (left < 0 ? X(0) : left) / speed;
    }
    for (int i = 0; i < 3; i++)
    {
        ps->velocity[i] = (float)(X(ps->velocity[i]) * factor);
    }
    // z0 is nonzero only if the player was walking on a ground extension, where downward speed is
    // put back unslowed.
    if (pml.vkrGroundExtension && z0 < 0)
    {
        ps->velocity[2] = z0;
    }
}

static void PM_SpendStamina(kext_t amount)
{
    playerState_t* ps = pm->ps;
    pmoveExt_t* pmext = pm->pmext;
    pmext->sprintTime = PM_Trunc(X(pmext->sprintTime) - amount);
    if (pmext->sprintTime < 0)
    {
        pmext->sprintTime = 0;
    }
    // A nonzero sprintExertTime marks exertion; PM_Sprint sets it back to 0 when the player
    // recovers.
    if (!ps->sprintExertTime)
    {
        ps->sprintExertTime = 1;
    }
}

static kext_t PM_SprintDrainRate(void)
{
    const playerState_t* ps = pm->ps;
    const int weight = BG_PM_WeaponLoadoutWeight(ps->weapon);
    const int cost = weight == 4 ? 3000 : (weight == 5 ? 3500 : 2500);
    const int held = ps->holdable[9];
    const int carried = held == 5 ? 3500 : (held == 4 ? 3000 : 2500);
    // A heavier carried weight adds a third of the difference: 2500 in hand and 3500 carried give
    // 2500 + 1000 * 0.33 = 2830. A lighter one changes nothing.
    if (carried > cost)
    {
        return X(cost) + X(carried - cost) * X(0.33);
    }
    return X(cost);
}

static int PM_RecoveryRate(void)
{
#if defined(BUILD_SERVER)
    // On the server leadership is tested before the skill, so a player with both recovers at 1000.
    if (pm->leadership)
    {
        return 1000;
    }
#endif
    return (pm->skill && pm->skill[SK_BATTLE_SENSE] > 1) ? 1200 : 750;
}

void PM_Sprint(void)
{
    playerState_t* ps = pm->ps;
    pmoveExt_t* pmext = pm->pmext;
    const kext_t ft = X(pml.frametime);
    const kboolean moving = pm->cmd.forwardmove || pm->cmd.rightmove;
    const kboolean low = (ps->pm_flags & PMF_CROUCHED) || (ps->eFlags & EFL_PRONE);

    if ((pm->cmd.buttons & BUTTON_SPRINT) && moving && !low)
    {
        if (ps->powerups[PW_ADRENALINE])
        {
            pmext->sprintTime = STAMINA_MAX;
        }
        else if (ps->powerups[PW_NOFATIGUE])
        {
            // Both the 50 taken here and the 10 gained below are per step and do not depend on its
            // length.
            ps->powerups[PW_NOFATIGUE] -= 50;
            if (ps->powerups[PW_NOFATIGUE] < 0)
            {
                ps->powerups[PW_NOFATIGUE] = 0;
            }
            pmext->sprintTime += 10;
            if (pmext->sprintTime > STAMINA_MAX)
            {
                pmext->sprintTime = STAMINA_MAX;
            }
        }
        else
        {
            // The rate is halved here: a light loadout loses 1250 per second, so a full 20000
            // lasts about 16 seconds.
            PM_SpendStamina(PM_SprintDrainRate() * X(0.5) * ft);
            return;
        }
        // Spending nothing still marks the player as exerting himself.
        PM_SpendStamina(0);
        return;
    }

    if (ps->stats[STAT_VKR_FLAGS] & VKRF_CLIMBING)
    {
        PM_SpendStamina(X(1250) * ft);
        return;
    }

    if (ps->powerups[PW_ADRENALINE])
    {
        pmext->sprintTime = STAMINA_MAX;
    }
    else if (ps->powerups[PW_NOFATIGUE])
    {
        pmext->sprintTime += 10;
    }
    else
    {
        const kext_t gain = X(PM_RecoveryRate()) * ft;
        const kext_t hspeed = VKR_PlanarLengthValue(ps->velocity);
        // Below 5000, running upright without aiming recovers nothing; the player has to slow to
        // 120, stop, crouch, lie down or aim.
        if (hspeed <= 120 || !moving || low || (ps->stats[STAT_XP] & vkrAimActive))
        {
            pmext->sprintTime = PM_Trunc(X(pmext->sprintTime) + gain);
        }
        // Above 5000 the gain is added here for a runner too, and a second time for a player at
        // rest, so 750 per second becomes 1500.
        if (pmext->sprintTime > 5000)
        {
            pmext->sprintTime = PM_Trunc(X(pmext->sprintTime) + gain);
        }
    }
    if (pmext->sprintTime > STAMINA_MAX)
    {
        pmext->sprintTime = STAMINA_MAX;
    }
    ps->sprintExertTime = 0;
}

void PM_SetMovementDir(void)
{
    playerState_t* ps = pm->ps;
    vec3_t d;
    for (int i = 0; i < 3; i++)
    {
        d[i] = (float)(X(ps->origin[i]) - X(pml.previous_origin[i]));
    }
    const kext_t len = VKR_VectorLengthValue(d);
    // The distance test asks for more than 5 units per second, so tiny shifts do not turn the
    // body.
    if ((pm->cmd.forwardmove || pm->cmd.rightmove) && ps->groundEntityNum != ENTITYNUM_NONE &&
        len != 0 && len > X(pml.frametime) * 5)
    {
        vec3_t angles;
        vectoangles(d, angles);
        int yaw = PM_Trunc(X(AngleDelta(angles[YAW], ps->viewangles[YAW])));
        if (pm->cmd.forwardmove < 0)
        {
            // Backing up is turned by half a circle so that the body keeps facing forward:
            // straight back gives 180 + 180, normalized to 0, and a direction of -135 gives 45.
            yaw = PM_Trunc(X(AngleNormalize180((float)(yaw + 180))));
        }
        // The limit of 75 also keeps the value within a signed char.
        if (yaw > 75)
        {
            yaw = 75;
        }
        else if (yaw < -75)
        {
            yaw = -75;
        }
        ps->movementDir = (signed char)yaw;
    }
    else
    {
        ps->movementDir = 0;
    }
}
