// The damage controller: every hurt enters here. It refuses or accepts, turns a
// living player's damage into raised head, body and legs counters from which
// health is derived, tells statistics, bots and scripts, calls pain or die, and
// tells a bullet how much of it goes on through the target.
#include "ai_calls.h"
#include "g_combat.h"
#include "ai_combat.h"
#include "g_vexabot.h"

// Applies one hit to an entity and answers with the share of it that goes on behind. G_Damage and
// G_VKRPresentationDamage both lead to VKR_DamageController, the second only with a matching pose
// trace. The controller runs the refusals first, then the counters or plain health, then the
// records, then pain or death; later steps rely on values read before earlier ones change them. A
// player's health is derived from ps.holdable[2] to [4] on every hit and copied to the entity and
// to STAT_HEALTH, so health written without its counters is lost at the next hit.
static const kext_t kMinimumRetained = E(0.1f);

// Indexed by the MOD_ numbers, so the order must follow that enum. The extra last entry names
// MOD_NUM_MODS itself, which the controller uses as the cause of a reflected hit. A name left out
// would shift those after it and leave a null at the end.
const char* const modNames[MOD_NUM_MODS + 1] = {"MOD_UNKNOWN",
                                                "MOD_MACHINEGUN",
                                                "MOD_BROWNING",
                                                "MOD_MG42",
                                                "MOD_GRENADE",
                                                "MOD_ROCKET",
                                                "MOD_KNIFE",
                                                "MOD_LUGER",
                                                "MOD_COLT",
                                                "MOD_MP40",
                                                "MOD_THOMPSON",
                                                "MOD_STEN",
                                                "MOD_GARAND",
                                                "MOD_SNOOPERSCOPE",
                                                "MOD_SILENCER",
                                                "MOD_FG42",
                                                "MOD_FG42SCOPE",
                                                "MOD_PANZERFAUST",
                                                "MOD_GRENADE_LAUNCHER",
                                                "MOD_FLAMETHROWER",
                                                "MOD_GRENADE_PINEAPPLE",
                                                "MOD_CROSS",
                                                "MOD_MAPMORTAR",
                                                "MOD_MAPMORTAR_SPLASH",
                                                "MOD_KICKED",
                                                "MOD_GRABBER",
                                                "MOD_DYNAMITE",
                                                "MOD_AIRSTRIKE",
                                                "MOD_SYRINGE",
                                                "MOD_AMMO",
                                                "MOD_ARTY",
                                                "MOD_WATER",
                                                "MOD_SLIME",
                                                "MOD_LAVA",
                                                "MOD_CRUSH",
                                                "MOD_TELEFRAG",
                                                "MOD_FALLING",
                                                "MOD_SUICIDE",
                                                "MOD_TARGET_LASER",
                                                "MOD_TRIGGER_HURT",
                                                "MOD_EXPLOSIVE",
                                                "MOD_CARBINE",
                                                "MOD_KAR98",
                                                "MOD_GPG40",
                                                "MOD_M7",
                                                "MOD_LANDMINE",
                                                "MOD_SATCHEL",
                                                "MOD_TRIPMINE",
                                                "MOD_SMOKEBOMB",
                                                "MOD_MOBILE_MG42",
                                                "MOD_SILENCED_COLT",
                                                "MOD_GARAND_SCOPE",
                                                "MOD_CRUSH_CONSTRUCTION",
                                                "MOD_CRUSH_CONSTRUCTIONDEATH",
                                                "MOD_CRUSH_CONSTRUCTIONDEATH_NOATTACKER",
                                                "MOD_K43",
                                                "MOD_K43_SCOPE",
                                                "MOD_MORTAR",
                                                "MOD_AKIMBO_COLT",
                                                "MOD_AKIMBO_LUGER",
                                                "MOD_AKIMBO_SILENCEDCOLT",
                                                "MOD_AKIMBO_SILENCEDLUGER",
                                                "MOD_SMOKEGRENADE",
                                                "MOD_SWAP_PLACES",
                                                "MOD_SWITCHTEAM",
                                                "MOD_NUM_MODS"};

const char* G_ModName(int mod, const char* outside)
{
    // The upper bound is inclusive because MOD_NUM_MODS has a name of its own; any number beyond
    // the table gives the caller's text.
    return (mod >= 0 && mod <= MOD_NUM_MODS) ? modNames[mod] : outside;
}

float G_BoxScale(void)
{
    return g_newbbox.integer ? 1.25f : 1.0f;
}

static kboolean G_LoadsBody(int mod)
{
    // These causes put their full damage on the body counter in G_RegionalTake, where others put
    // half.
    return (mod == MOD_GRENADE || mod == MOD_GRENADE_LAUNCHER || mod == MOD_DYNAMITE ||
            mod == MOD_SMOKEGRENADE)
               ? ktrue
               : kfalse;
}

// Pickups: the float 0.000100001 lies just above 0.0001, so undamaged counters
// give 100 and whole hundredths are not cut by one.
int G_HealthFromCounters(int head, int body, int legs)
{
    // Each factor is what a region has left of 100, widened before multiplying so the product
    // cannot overflow an int. A body counter of 20 alone gives 100 * 80 * 100 * 0.000100001, a
    // little over 80, cut to 80.
    return G_TruncInt(E(100 - head) * E(100 - body) * E(100 - legs) * E(0.000100001f));
}

// Damage: the float 0.0001 lies just below 0.0001, so a product that is a whole
// multiple of 10000 gives one less than the quotient (one point of damage: 98).
int G_DamagedHealthFromCounters(int head, int body, int legs)
{
    // The same body counter of 20 gives 79 here, and three counters at 0 would give 99.
    return G_TruncInt(E(100 - head) * E(100 - body) * E(100 - legs) * E(0.0001f));
}

int G_DeriveHealth(const playerState_t* ps, int mod)
{
    const int h = ps->holdable[2], b = ps->holdable[3], l = ps->holdable[4];
    // One region at 100 or more means death whatever the others hold. The test must come before
    // the product: body and legs both at 150 make two negative factors, and the result would be a
    // positive 24.
    if (h > 99 || b > 99 || l > 99)
    {
        // Grenades keep the depth of the kill: a body counter of 160 gives -60. At exactly 100 the
        // difference would be 0, so that case falls through to -1.
        if ((mod == MOD_GRENADE_LAUNCHER || mod == MOD_GRENADE) && b > 100)
            return 100 - b;
        return -1;
    }
    // This can still be 0 with every counter below 100: 95, 90 and 90 leave 5 * 10 * 10 * 0.0001,
    // which is cut to 0, and the controller treats that as dead.
    return G_DamagedHealthFromCounters(h, b, l);
}

static kboolean G_IsScriptMover(gentity_t* ent)
{
    return (ent->s.eType == ET_MOVER && ent->classname &&
            !K_stricmp(ent->classname, "script_mover"))
               ? ktrue
               : kfalse;
}

// Before the match (warm-up and its countdown) players are hurt as match_warmupDamage says:
// 0 or less nobody, 1 by an enemy only, 2 or more as in play. Nothing else is hurt.
static kboolean G_WarmupDamageAllowed(gentity_t* targ, gentity_t* attacker)
{
    const int state = g_gamestate.integer;
    if (!targ->client || (state != GS_WARMUP && state != GS_WARMUP_COUNTDOWN))
        return kfalse;
    if (match_warmupDamage.integer >= 2)
        return ktrue;
    // The attacker can still be null here, because the controller puts the world in his place only
    // after this test.
    return (match_warmupDamage.integer == 1 && attacker && attacker->client && attacker != targ &&
            !OnSameTeam(targ, attacker))
               ? ktrue
               : kfalse;
}

// step 1 of the controller, and the entity-kind refusals of step 7; true when refused
static kboolean G_RefusedBeforeKinds(gentity_t* targ, gentity_t* attacker)
{
    // A reflected hit passes through here again with the attacker as his own target, so with
    // match_warmupDamage at 1 it is refused before the match.
    if (!targ->takedamage || level.intermissionQueued)
        return ktrue;
    return (g_gamestate.integer != GS_PLAYING && !G_WarmupDamageAllowed(targ, attacker)) ? ktrue
                                                                                         : kfalse;
}

void G_SetPlayerHealth(gentity_t* ent, int health)
{
    ent->health = health;
    gclient_t* client = ent->client;
    if (!client)
        return;
    client->ps.stats[STAT_HEALTH] = health;
    int* counters = &client->ps.holdable[2];
    if (health <= 0)
    {
        // A hit on a corpse derives health again without touching the counters; low counters left
        // here would give the dead player positive health.
        counters[0] = counters[1] = counters[2] = 100;
        return;
    }
    // the body factor 100 - b carries the whole health, above 100 too (b below 0)
    counters[0] = counters[2] = 0;
    // For health 140 the body counter becomes -40. A fall of 10 points then adds 10 to legs and 5
    // to body, and 100 * 135 * 90 * 0.0001 leaves 121.
    counters[1] = 100 - health;
}

static kboolean G_RefusedByKind(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker, int mod)
{
    // Inflictor and attacker must not be null from here on. A refusal may still have an effect: a
    // landmine takes no damage itself, but an explosive cause sets it off if modelindex2 is set,
    // and a player who did it gains a point.
    if (targ->s.eType == ET_MISSILE && targ->methodOfDeath == MOD_LANDMINE)
    {
        if (targ->s.modelindex2 && G_WeaponIsExplosive(mod))
        {
            if (attacker->client)
                AddScore(attacker, 1);
            G_ExplodeMissile(targ);
        }
        return ktrue;
    }
    if (targ->s.eType == ET_MOVER && !targ->isProp)
    {
        // A mover without a script name is never damaged; a hit only uses it, and only while
        // moverState is 0. Props skip this whole block.
        if (!targ->scriptName)
        {
            if (targ->use && targ->moverState == 0)
                G_UseEntity(targ, inflictor, attacker);
            return ktrue;
        }
        // With spawnflag 4 only an explosive from another team gets through.
        if ((targ->spawnflags & 4) && (!G_WeaponIsExplosive(mod) ||
                                       G_GetTeamFromEntity(inflictor) == G_GetTeamFromEntity(targ)))
            return ktrue;
        return kfalse;
    }
    const int weaponClass = G_GetWeaponClassForMOD(mod);
    if (targ->s.eType == ET_EXPLOSIVE)
    {
        // An explosive with a parent refuses weapon class 2 outright. Otherwise the class must
        // reach the target's own: a target of class 1 refuses class 0 and accepts 1.
        if (targ->parent && weaponClass == 2)
            return ktrue;
        if (G_GetTeamFromEntity(inflictor) == G_GetTeamFromEntity(targ))
            return ktrue;
        return weaponClass < targ->constructibleStats.weaponclass ? ktrue : kfalse;
    }
    if (targ->s.eType == ET_CONSTRUCTIBLE)
    {
        if (G_GetTeamFromEntity(inflictor) == G_GetTeamFromEntity(targ))
            return ktrue;
        if (weaponClass < targ->constructibleStats.weaponclass)
            return ktrue;
        // Dynamite needs bit 1 of the inflictor's ndpro_misc_1 to hurt a constructible; other
        // causes are not asked for it.
        if (mod == MOD_DYNAMITE && !(inflictor->ndpro_misc_1 & 1))
            return ktrue;
    }
    return kfalse;
}

static void G_DamageVoices(gentity_t* targ, gentity_t* attacker)
{
    // Each side has its own clock, so one player's call does not silence the other. After
    // speaking, a player stays quiet for 20000 on the level clock.
    if (g_gametype.integer != GT_KORV_LMS || !attacker->client || OnSameTeam(targ, attacker))
        return;
    if (attacker->client->vkrDamageVoiceTime < level.time)
    {
        G_Voice(attacker, nullptr, 1, "Contact", kfalse);
        attacker->client->vkrDamageVoiceTime = G_WrapTime(level.time, 20000);
    }
    if (targ->client->vkrDamageVoiceTime < level.time)
    {
        G_Voice(targ, nullptr, 1, "TakingFire", kfalse);
        targ->client->vkrDamageVoiceTime = G_WrapTime(level.time, 20000);
    }
}

// the regional step of a living client; status below 0 or the damage taken
static int G_RegionalTake(gentity_t* targ, gentity_t* attacker, vec3_t dir, vec3_t point,
                          int damage, int dflags, int mod,
                          const g_vkrBulletDamageSelection_t* selection, int* status)
{
    *status = 0;
    // There are three routes: a pose trace that already chose the region, a search along the shot
    // for causes that tell regions apart, and a fixed split over legs and body. A negative take
    // becomes the status, which the controller turns into its return value.
    int take;
    if (selection)
    {
        take = VKR_ApplyPresentationDamage(targ, attacker, mod, damage, selection);
        if (take < 0)
            *status = take;
    }
    else if (IsHeadShotWeapon(mod))
    {
        // Radius damage clears the regional bullet argument, since a blast has no single line
        // through the body.
        take = VKR_ApplyBodyDamage(targ, attacker, mod, dir, point, damage,
                                   (dflags & DAMAGE_RADIUS) ? kfalse : ktrue, status);
        // A status already set by VKR_ApplyBodyDamage is kept, because -2 and other negatives end
        // differently in the controller.
        if (take < 0 && *status == 0)
            *status = take;
    }
    else
    {
        int* counters = targ->client->ps.holdable;
        // Added as unsigned so that huge damage wraps instead of overflowing a signed int, which
        // the language leaves undefined.
        counters[4] = (int)((unsigned)counters[4] + (unsigned)damage);
        // A hit of 40 on a fresh player leaves legs 40 and body 20, so health becomes 47; a cause
        // from G_LoadsBody leaves 40 and 40, and health 35. The returned take is 40 in both cases.
        const int body = G_LoadsBody(mod) ? damage : damage / 2;
        counters[3] = (int)((unsigned)counters[3] + (unsigned)body);
        return damage;
    }
    return take;
}

static void G_PainEvents(gentity_t* targ, gentity_t* attacker, int take, int mod)
{
    G_Script_ScriptEvent(targ, "pain", va("%d %d", targ->health, targ->health + take));
    const int n = targ->s.number;
    // Only bots run by scripts go further; people, other entities and library bots have had their
    // event.
    if (!targ->client || !(targ->r.svFlags & SVF_BOT) || Bot_Interface_IsVexabot(n))
        return;
    if (n <= 63)
        Bot_ScriptEvent(n, "pain", va("%d %d", targ->health, targ->health + take));
    if (n < level.maxclients)
        BotRecordPain(n, attacker->s.number, mod);
}

static void G_KillingBlow(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker, int take,
                          int dflags, int mod, kboolean wasAlive, int* outcome)
{
    // Three sound fields carry the facts of the killing hit: its cause, its region and whether it
    // was radius damage. They are written before die runs so that the callback can read them.
    targ->sound2to1 = mod;
    targ->sound1to2 = KILL_REGION_NONE;
    targ->sound2to3 = dflags & DAMAGE_RADIUS;
    if (targ->client && G_GetTeamFromEntity(targ) != G_GetTeamFromEntity(inflictor))
        G_AddKillSkillPoints(attacker, mod, KILL_REGION_NONE, dflags & DAMAGE_RADIUS);
    targ->enemy = attacker;
    targ->deathType = (meansOfDeath_t)mod;
    if (targ->die)
    {
        // This is the weapon in the attacker's hands now, which for a late projectile may differ
        // from the one that fired it.
        if (targ->client && attacker->client)
            targ->client->vkrLastKillingWeapon = attacker->client->ps.weapon;
        targ->die(targ, inflictor, attacker, take, mod);
        // The target may be gone after die. The zero outcome makes the controller return at once,
        // without touching the entity again.
        if ((G_IsScriptMover(targ) && (targ->spawnflags & 8)) || !targ->inuse)
        {
            *outcome = 0; // the die callback ended the entity
            return;
        }
    }
    const int n = targ->s.number;
    const kboolean libraryBot = (targ->client && Bot_Interface_IsVexabot(n)) ? ktrue : kfalse;
    const kboolean scriptedBot =
        (targ->client && (targ->r.svFlags & SVF_BOT) && !libraryBot) ? ktrue : kfalse;
    // Health was 0 or less on the way in, so this fails only if die raised it again.
    if (targ->health <= 0)
    {
        if (scriptedBot && wasAlive)
            Bot_ScriptEvent(n, "death", "");
        else if (!scriptedBot && targ->s.eType != ET_EXPLOSIVE &&
                 !(targ->s.eType == ET_CONSTRUCTIBLE && targ->desstages))
            G_Script_ScriptEvent(targ, "death", "");
    }
    if (scriptedBot && n < level.maxclients)
        BotRecordDeath(n, attacker->s.number);
}

// Returns 0 for a refused or reflected hit and for a target that is no player, 1 when a living
// player is passed without harm, and otherwise a share of at least 0.1. An accepted hit normalizes
// dir in place, so the caller's vector changes.
vkr_damageResult_t VKR_DamageController(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker,
                                        vec3_t dir, vec3_t point, int damage, int dflags, int mod,
                                        const g_vkrBulletDamageSelection_t* selection)
{
    if (!targ || G_RefusedBeforeKinds(targ, attacker))
        return 0;
    // The world stands in for a missing inflictor or attacker, so the steps below can read their
    // fields without asking.
    if (!inflictor)
        inflictor = &g_entities[ENTITYNUM_WORLD];
    if (!attacker)
        attacker = &g_entities[ENTITYNUM_WORLD];
    if (targ->entstate == STATE_INVISIBLE || targ->entstate == STATE_UNDERCONSTRUCTION)
        return 0;
    // Taken before anything changes health; it later separates a killing blow from a hit on a
    // corpse.
    kboolean wasAlive = targ->health > 0 ? ktrue : kfalse;
    // Marked ahead of the refusals below, so enemies count as in combat even when spawn protection
    // or a script then stops the damage.
    if (targ->client && attacker->client && targ != attacker && !OnSameTeam(targ, attacker))
    {
        targ->client->combatState |= 1 << COMBATSTATE_DAMAGERECEIVED;
        attacker->client->combatState |= 1 << COMBATSTATE_DAMAGEDEALT;
    }
    if (mod == MOD_FLAMETHROWER && targ->waterlevel >= 3)
        return 0;
    if (G_RefusedByKind(targ, inflictor, attacker, mod))
        return 0;

    kboolean reflected = kfalse;
    if (targ->client)
    {
        // Cleared before the player refusals, so a hit they stop does not leave the take of an
        // earlier one behind.
        targ->client->vkrLastAppliedDamage = 0;
        if (targ->client->noclip)
            return 0;
        // A player spawned at 10000 is covered up to 12999 and can be hurt from 13000. Only other
        // players are held off; the world and his own weapons are not.
        if (!(dflags & DAMAGE_IGNORE_SPAWNPROT) && attacker->client && attacker != targ &&
            level.time < targ->client->vkrDamageSpawnTime + 3000)
        {
            if (g_gametype.integer != GT_KORV_LMS || !OnSameTeam(targ, attacker))
                return 0;
            // a team mate's shot at a fresh spawn comes back to him
            if (G_RefusedBeforeKinds(attacker, attacker) || attacker->entstate == STATE_INVISIBLE ||
                attacker->entstate == STATE_UNDERCONSTRUCTION)
                return 0;
            // The attacker is about to become the target, so he has to pass the same refusals as
            // any other.
            if (G_RefusedByKind(attacker, &g_entities[ENTITYNUM_WORLD], attacker, MOD_NUM_MODS))
                return 0;
            attacker->client->vkrLastAppliedDamage = 0;
            if (attacker->client->noclip)
                return 0;
            // Everything that described the first hit is replaced. Direction, point and pose
            // selection belonged to the other body and would pick a wrong region on this one.
            targ = attacker;
            inflictor = &g_entities[ENTITYNUM_WORLD];
            dir = nullptr;
            point = nullptr;
            selection = nullptr;
            damage = 1000;
            dflags = DAMAGE_IGNORE_SPAWNPROT;
            mod = MOD_NUM_MODS;
            // The earlier value spoke of the old target.
            wasAlive = targ->health > 0 ? ktrue : kfalse;
            reflected = ktrue;
        }
        // with friendly fire off team mates cannot hurt each other
        if (!reflected && !g_friendlyFire.integer && attacker->client && attacker != targ &&
            OnSameTeam(targ, attacker))
            return 0;
    }
    // Tested after the swap, so god mode also covers an attacker whose shot comes back.
    if (targ->flags & FL_GODMODE)
        return 0;
    // The script sees the damage as offered, before the minimum of 1, and a nonzero answer drops
    // the hit.
    if (VKR_LuaDamage(targ->s.number, attacker->s.number, damage, dflags, mod))
        return 0;

    // At least 1, which also keeps the division by offered at the end from being by zero.
    if (damage < 1)
        damage = 1;
    const int offered = damage;
    const int headBefore = targ->client ? targ->client->ps.holdable[2] : 0;
    int take = damage;
    // Corpses and other entities skip the counters and keep the full damage as their take.
    if (targ->client && wasAlive)
    {
        int status;
        take = G_RegionalTake(targ, attacker, dir, point, damage, dflags, mod, selection, &status);
        // Status -2 lets the bullet fly on whole, any other negative stops it. A reflected hit
        // answers 0, as the original shot ends at the team mate.
        if (status == -2)
            return reflected ? 0 : 1;
        if (status < 0)
            return 0;
        G_DamageVoices(targ, attacker);
        if (take <= 0)
            return reflected ? 0 : 1;
    }

    if (dir)
        VectorNormalize(dir);
    // targ->health still holds the value from before this hit, so a killing hit counts too while
    // hits on a corpse do not. Hurting a team mate lowers the tally.
    if (attacker->client && attacker != targ && targ->health > 0)
    {
        if (OnSameTeam(targ, attacker))
            attacker->client->ps.persistant[PERS_HITS] -= take;
        else
            attacker->client->ps.persistant[PERS_HITS] += take;
    }
    if (g_debugDamage.integer)
        G_Printf("client:%i health:%i damage:%i mod:%s\n", targ->s.number, targ->health, take,
                 G_ModName(mod, "<bad obituary>"));

    kboolean headShot = kfalse;
    if (targ->client)
    {
        gclient_t* client = targ->client;
        client->ps.persistant[PERS_ATTACKER] = attacker->s.number;
        // Summed in 64 bits so that the addition cannot overflow before it is brought back to an
        // int.
        client->damage_blood = VKR_HoldToInt((long long)client->damage_blood + take);
        if (wasAlive)
            client->vkrLastAppliedDamage = take;
        if (dir)
        {
            VectorCopy(dir, client->damage_from);
            client->damage_fromWorld = kfalse;
        }
        else
        {
            // Without a direction the player's own position fills the field, and the flag tells
            // readers not to take it for one.
            VectorCopy(targ->r.currentOrigin, client->damage_from);
            client->damage_fromWorld = ktrue;
        }
        client->lasthurt_mod = mod;
        client->lasthurt_client = attacker->s.number;
        if (wasAlive)
            Bot_Event_TakeDamage(targ->s.number, attacker);
        // Health is replaced by what the counters give, not lowered by take, so the two can
        // differ.
        targ->health = client->ps.stats[STAT_HEALTH] = G_DeriveHealth(&client->ps, mod);
        // A changed head counter is the sign of a head hit, whichever route raised it.
        headShot = client->ps.holdable[2] != headBefore ? ktrue : kfalse;
    }
    else
    {
        targ->health -= take;
    }
    // Must come before pain and die, since die may free the target.
    G_VKRWeaponStatsDamage(targ, inflictor, attacker, mod, take, wasAlive, headShot);
    // Health stops at -174 in both copies: a grenade that brings the body counter to 300 derives
    // -200, which is raised to -174.
    if (targ->health <= 0 && targ->health < -174)
    {
        targ->health = -174;
        if (targ->client)
            targ->client->ps.stats[STAT_HEALTH] = -174;
    }
    // Sends the remaining health as a part of 255, with count as the full value: 100 left of 400
    // gives 63.
    if (G_IsScriptMover(targ))
        targ->s.dl_intensity =
            G_TruncInt((kext_t)1 / E(targ->count) * E(targ->health) * (kext_t)255);

    if (targ->health > 0)
    {
        if (targ->pain)
        {
            // rotate and pos3 hand the direction and point of the hit to the pain callback; they
            // are cleared when absent so that an earlier hit's values do not linger.
            if (dir)
                VectorCopy(dir, targ->rotate);
            else
                VectorClear(targ->rotate);
            if (point)
                VectorCopy(point, targ->pos3);
            else
                VectorClear(targ->pos3);
            targ->pain(targ, attacker, take, point);
        }
        else
        {
            G_addStats(targ, inflictor, attacker, take, mod);
        }
    }
    else if (targ->client && !wasAlive)
    {
        if (targ->client->ps.pm_type == PM_DEAD)
            G_addStats(targ, inflictor, attacker, take, mod);
        // A corpse that is hit goes to limbo once pm_time has run out, except in GT_VKR_BODYCOUNT.
        if (targ->client->ps.pm_time <= 0 && g_gametype.integer != GT_VKR_BODYCOUNT)
            limbo(targ, ktrue);
        if (!targ->client->deathTime)
            targ->client->deathTime = level.time;
    }
    else
    {
        int outcome = 1;
        G_KillingBlow(targ, inflictor, attacker, take, dflags, mod, wasAlive, &outcome);
        if (!outcome)
            return 0;
    }
    // Reached after a killing blow as well, so a fatal hit sends its pain event after the death
    // event.
    G_PainEvents(targ, attacker, take, mod);

    if (!targ->client || reflected)
        return 0;
    // With 40 offered and 30 taken the share is 1 - 30/40, or 0.25. When all 40 are taken it would
    // be 0, which is raised to 0.1 because 0 is the answer for a bullet that stops.
    kext_t result = (kext_t)1 - E(take) * ((kext_t)1 / E(offered));
    if (result < kMinimumRetained)
        result = kMinimumRetained;
    return result;
}

vkr_damageResult_t G_Damage(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker, vec3_t dir,
                            vec3_t point, int damage, int dflags, int mod)
{
    // With no selection, the region has to be found from dir and point.
    return VKR_DamageController(targ, inflictor, attacker, dir, point, damage, dflags, mod,
                                nullptr);
}

kboolean G_VKRSelectionValid(gentity_t* targ, const g_vkrBulletDamageSelection_t* selection)
{
    if (!targ || !targ->client || targ->health <= 0 || !selection)
        return kfalse;
    const g_vkrPoseTraceResult_t* trace = &selection->trace;
    if (trace->state != G_VKR_POSE_TRACE_HIT)
        return kfalse;
    // Both the question asked and the answer found must name this very player, or a trace against
    // one body could hurt another.
    if (selection->query.clientNum != targ->s.number || trace->key.clientNum != targ->s.number)
        return kfalse;
    if (trace->surface.region < 0 || trace->surface.region > 2)
        return kfalse;
    // Written as negated comparisons so that a NaN fraction fails too. A hit exactly at
    // maxFraction is already out of reach.
    if (!(trace->surface.fraction >= 0) || !(trace->surface.fraction < selection->maxFraction))
        return kfalse;
    return G_VKRPosePresentationTraceMatches(trace, &selection->query, selection->start,
                                             selection->end, selection->maxFraction);
}

vkr_damageResult_t G_VKRPresentationDamage(gentity_t* targ, gentity_t* inflictor,
                                           gentity_t* attacker, vec3_t dir, vec3_t point,
                                           int damage, int dflags, int mod,
                                           const g_vkrBulletDamageSelection_t* selection)
{
    // A stale or mismatched selection hurts nobody and lets the bullet go on whole; it does not
    // fall back to the search that G_Damage would use.
    if ((dflags & DAMAGE_RADIUS) || !G_VKRSelectionValid(targ, selection))
        return 1;
    return VKR_DamageController(targ, inflictor, attacker, dir, point, damage, dflags, mod,
                                selection);
}
