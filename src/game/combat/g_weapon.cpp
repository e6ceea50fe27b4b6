// Firing dispatch: one shot of a player's current weapon, the muzzle and lean
// geometry every shot shares, the knife and the small weapon queries.
#include "g_combat.h"
#include "g_vexabot.h"

#include <cmath>
#include <cstdint>

// The view axes of the shot being fired. CalcMuzzlePoints and Weapon_Knife overwrite them for each
// shooter, so read them only while that player's shot is being handled.
vec3_t forward, right, up;
// CalcMuzzlePoints fills muzzleTrace from the player state origin with its fractions kept, and
// muzzleEffect from the entity's current origin in whole units.
vec3_t muzzleTrace, muzzleEffect;

const vkr_weaponDef_t* G_WeaponDefinition(int weapon)
{
    // An out-of-range number yields entry 0, so callers can use the pointer without a null check.
    if (weapon < 0 || weapon >= VKR_WEAPON_CAPACITY)
        return &weaponDef[0];
    return &weaponDef[weapon];
}

// ---- tables ----

int G_GetWeaponDamage(int weapon)
{
    // Indexed directly by weapon number, so the order is fixed and the 66 entries must match the
    // bound of 65 below. Weapon 1, the knife, reads 50. Entry 0 is a filler, because numbers below
    // 1 return before the lookup.
    static const int damage[66] = {1,   50,  18, 18,  60,  1,  1,  18, 18,  250, 14, 1,  1,   1,
                                   18,  400, 1,  250, 1,   1,  1,  1,  140, 34,  34, 34, 250, 250,
                                   1,   300, 60, 18,  34,  15, 1,  1,  1,   18,  18, 18, 18,  1,
                                   1,   1,   1,  1,   1,   1,  1,  1,  1,   1,   18, 18, 18,  250,
                                   250, 50,  50, 30,  400, 1,  18, 1,  1,   400};
    if (weapon < 1 || weapon > 65)
        return 1;
    return damage[weapon];
}

float G_GetWeaponSpread(int weapon)
{
    // Only weapons listed here have a spread. Any other number prints a message and gets 0, so a
    // new weapon that asks for its spread needs a case.
    switch (weapon)
    {
    case 2:
    case 7:
    case 14:
    case 37:
    case 38:
    case 39:
    case 40:
    case 52:
    case 53:
    case 54:
        return 600;
    case 3:
    case 8:
        return 400;
    case 10:
    case 59:
        return 200;
    case 23:
    case 24:
    case 25:
    case 32:
        return 250;
    case 31:
    case 62:
        return 2500;
    case 33:
        return 500;
    case 57:
    case 58:
        return 700;
    default:
        G_Printf("shouldn't ever get here (weapon %d)\n", weapon);
        return 0;
    }
}

kboolean G_WeaponIsExplosive(int mod)
{
    switch (mod)
    {
    case MOD_GRENADE:
    case MOD_PANZERFAUST:
    case MOD_GRENADE_LAUNCHER:
    case MOD_GRENADE_PINEAPPLE:
    case MOD_MAPMORTAR:
    case MOD_MAPMORTAR_SPLASH:
    case MOD_DYNAMITE:
    case MOD_AIRSTRIKE:
    case MOD_ARTY:
    case MOD_CRUSH:
    case MOD_TELEFRAG:
    case MOD_EXPLOSIVE:
    case MOD_GPG40:
    case MOD_M7:
    case MOD_LANDMINE:
    case MOD_SATCHEL:
    case MOD_MORTAR:
        return ktrue;
    default:
        return kfalse;
    }
}

// Narrower than G_WeaponIsExplosive: crush and telefrag count as explosive there but have no class
// here and give -1. Dynamite and satchel get classes of their own, 2 and 1, and the rest of the
// list shares 0.
int G_GetWeaponClassForMOD(int mod)
{
    switch (mod)
    {
    case MOD_GRENADE:
    case MOD_PANZERFAUST:
    case MOD_GRENADE_LAUNCHER:
    case MOD_GRENADE_PINEAPPLE:
    case MOD_MAPMORTAR:
    case MOD_MAPMORTAR_SPLASH:
    case MOD_AIRSTRIKE:
    case MOD_ARTY:
    case MOD_EXPLOSIVE:
    case MOD_GPG40:
    case MOD_M7:
    case MOD_LANDMINE:
    case MOD_MORTAR:
        return 0;
    case MOD_DYNAMITE:
        return 2;
    case MOD_SATCHEL:
        return 1;
    default:
        return -1;
    }
}

kboolean IsSilencedWeapon(int weapon)
{
    return (weapon == 10 || weapon == 14 || weapon == 52) ? ktrue : kfalse;
}

kboolean AccuracyHit(gentity_t* target, gentity_t* attacker)
{
    // Only a living enemy client counts as an accuracy hit. Damageable world objects, team mates,
    // corpses and the shooter himself do not.
    if (!target || !attacker || target == attacker || !target->takedamage)
        return kfalse;
    if (!target->client || !attacker->client)
        return kfalse;
    if (target->client->ps.stats[STAT_HEALTH] < 1)
        return kfalse;
    return OnSameTeam(target, attacker) ? kfalse : ktrue;
}

void RubbleFlagCheck(gentity_t* ent, trace_t tr)
{
    (void)ent;
    (void)tr;
}

// ---- muzzle and lean ----

void AddLean(gentity_t* ent, vec3_t point)
{
    if (!ent->client)
        return;
    const float lean = ent->client->ps.leanf;
    // A NaN lean would spread into all three coordinates of the point, so it is treated like no
    // lean.
    if (lean == 0.0f || std::isnan(lean))
        return;
    vec3_t angles, rgt;
    VectorCopy(ent->client->ps.viewangles, angles);
    kext_t amount = E(lean);
    if (g_leanmode.integer >= 1)
    {
        // Lean is scaled down unevenly in this mode: 18 becomes about 10, while -33 becomes about
        // -10. The same amount also rolls the view, which tilts the right vector used for the
        // shift. With the mode off, the full lean is applied along the unrolled right vector.
        const float k = lean < 0 ? (float)(1.0 / 3.3) : (float)(1.0 / 1.8);
        amount = E(lean) * E(k);
        angles[ROLL] = (float)(E(angles[ROLL]) + amount);
    }
    AngleVectors(angles, nullptr, rgt, nullptr);
    for (int i = 0; i < 3; i++)
        point[i] = (float)(E(point[i]) + E(rgt[i]) * amount);
}

// eye height, lean, 8 down, 4 along the view, 8 up the view
static void G_MuzzleFrom(gentity_t* ent, const vec3_t origin, const vec3_t fwd, const vec3_t upv,
                         vec3_t out)
{
    VectorCopy(origin, out);
    // An entity without a client has no view height and starts from its bare origin; AddLean
    // leaves it alone as well.
    out[2] = (float)(E(out[2]) + E(ent->client ? ent->client->ps.viewheight : 0));
    AddLean(ent, out);
    out[2] = (float)(E(out[2]) - E(8));
    for (int i = 0; i < 3; i++)
        out[i] = (float)(E(out[i]) + E(fwd[i]) * E(4));
    // The 8 down is along the world's vertical and the 8 up is along the view, so they cancel only
    // when the view is level. With origin height 0, view height 40 and a level view without lean,
    // the point ends at height 40 and 4 units ahead; looking up or down moves it off that height.
    for (int i = 0; i < 3; i++)
        out[i] = (float)(E(out[i]) + E(upv[i]) * E(8));
}

void CalcMuzzlePoint(gentity_t* ent, int weapon, vec3_t fwd, vec3_t rgt, vec3_t upv,
                     vec3_t muzzlePoint)
{
    (void)weapon;
    (void)rgt;
    G_MuzzleFrom(ent, ent->r.currentOrigin, fwd, upv, muzzlePoint);
    // Whole units are applied last, after lean and offsets, so their fractions still count towards
    // the sum.
    for (int i = 0; i < 3; i++)
        muzzlePoint[i] = (float)G_TruncInt(E(muzzlePoint[i]));
}

// Must run before a weapon is dispatched, since the rocket launch reads muzzleEffect and forward
// directly. The entity needs a client, because the view angles are read without a check.
void CalcMuzzlePoints(gentity_t* ent, int weapon)
{
    AngleVectors(ent->client->ps.viewangles, forward, right, up);
    G_MuzzleFrom(ent, ent->client->ps.origin, forward, up, muzzleTrace);
    CalcMuzzlePoint(ent, weapon, forward, right, up, muzzleEffect);
}

// ---- knife ----

void Weapon_Knife(gentity_t* ent)
{
    // Replaces the muzzleTrace that FireWeapon prepared with the whole-unit point based on the
    // entity's current origin, so the knife traces from a slightly different place than the value
    // it was handed.
    AngleVectors(ent->client->ps.viewangles, forward, right, up);
    CalcMuzzlePoint(ent, ent->s.weapon, forward, right, up, muzzleTrace);
    vec3_t end;
    // The knife reaches 48 units from the muzzle point, not from the player's origin.
    VectorMA(muzzleTrace, 48, forward, end);
    trace_t tr;
    trap_Trace(&tr, muzzleTrace, nullptr, nullptr, end, ent->s.number, CONTENTS_BULLET_CLEAR);
    // A fraction of 1 means the trace ran its full length without touching anything, so there is
    // neither an event nor damage.
    if ((tr.surfaceFlags & 0x10) || tr.fraction == 1.0f)
        return;

    // Entity numbers 0 to 63 raise the hit event; anything above, the world included, raises the
    // miss event even though it may still take damage below.
    gentity_t* tent =
        G_TempEntity(tr.endpos, tr.entityNum <= 63 ? EV_MISSILE_HIT : EV_MISSILE_MISS);
    tent->s.otherEntityNum = tr.entityNum;
    tent->s.eventParm = DirToByte(tr.plane.normal);
    tent->s.weapon = ent->s.weapon;
    tent->s.clientNum = ent->r.ownerNum;
    tent->s.otherEntityNum2 = BG_SurfaceFlag2Type(tr.surfaceFlags);
    tent->s.modelindex2 = tr.entityNum == ENTITYNUM_WORLD ? 1 : 0;
    if (tr.entityNum == ENTITYNUM_WORLD)
        return;

    gentity_t* target = &g_entities[tr.entityNum];
    if (!target->takedamage)
        return;
    int damage = G_GetWeaponDamage(ent->s.weapon);
    // Player type 4 cuts for 100 instead of 50 before the random part is added.
    if (ent->client->sess.playerType == 4)
        damage *= 2;
    if (target->client)
    {
        vec3_t victimForward;
        AngleVectors(target->client->ps.viewangles, victimForward, nullptr, nullptr);
        // Both vectors have unit length, so above 0.6 means the two players face within about 53
        // degrees of each other's direction, which is a stab from behind.
        if (DotProduct(victimForward, forward) > 0.6f)
        {
            // Replaces the earlier figure, doubled or not. With skill above 3 the damage becomes
            // the victim's whole health: one with 140 health takes at least 140 rather than 100.
            damage = 100;
            if (target->health >= 1 &&
                ent->client->sess.skill[SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS] > 3)
                damage = target->health;
        }
    }
    vec3_t none = {0, 0, 0};
    // The random part adds 0 to 4, so an ordinary frontal cut does 50 to 54.
    G_Damage(target, ent, ent, none, tr.endpos, damage + rand() % 5, 0, MOD_KNIFE);
}

// ---- who sees a player ----

kboolean G_PlayerCanBeSeenByOthers(gentity_t* ent)
{
    const playerState_t* ps = &ent->client->ps;
    // Three heights are tested: the bottom of the bounding box, the origin and the top. One
    // visible point is enough to be seen.
    vec3_t points[3];
    for (int i = 0; i < 3; i++)
        VectorCopy(ps->origin, points[i]);
    points[0][2] += ps->mins[2];
    points[2][2] += ps->maxs[2];
    for (int i = 0; i < level.maxclients; i++)
    {
        gentity_t* viewer = &g_entities[i];
        if (!viewer->inuse || viewer == ent || !viewer->client)
            continue;
        if (viewer->client->sess.sessionTeam == TEAM_SPECTATOR || viewer->health < 1)
            continue;
        if (viewer->client->sess.sessionTeam == ent->client->sess.sessionTeam)
            continue;
        // The frustum belongs to one viewer and depends on whether he is zoomed, so it has to be
        // set up again before that viewer's points are tested.
        if (viewer->client->ps.eFlags & EFL_ZOOMING)
            G_SetupFrustum_ForBinoculars(viewer);
        else
            G_SetupFrustum(viewer);
        for (int p = 0; p < 3; p++)
            if (G_VisibleFromBinoculars(viewer, ent, points[p]))
                return ktrue;
    }
    return kfalse;
}

// ---- dispatch ----

void G_CapClassWeaponCharge(playerState_t* ps, int charge)
{
    // Unsigned subtraction keeps the elapsed time right when the level clock wraps. With a charge
    // of 1000, a clock of 5000 and a stored time of 0, the stored time moves to 4000: a full bar
    // and no more.
    const int elapsed = (int)((uint32_t)level.time - (uint32_t)ps->classWeaponTime);
    if (elapsed > charge)
        ps->classWeaponTime = (int)((uint32_t)level.time - (uint32_t)charge);
}

// moves the class-weapon clock: a full bar first, then the fraction of the charge
static void G_ChargeRule(gentity_t* ent, const int* chargeTimes, float fraction)
{
    gclient_t* client = ent->client;
    // Teams 1 and 2 select entries 0 and 1 of the charge table; any other team falls back to entry
    // 0 rather than reading outside it.
    int team = client->sess.sessionTeam - 1;
    if (team < 0 || team > 1)
        team = 0;
    const int charge = chargeTimes[team];
    // Without the cap a long idle spell would pay for several shots. At clock 100000 with a charge
    // of 30000 and a fraction of 0.5, the time is first raised to 70000, then to 85000, which
    // leaves half a bar.
    G_CapClassWeaponCharge(&client->ps, charge);
    client->ps.classWeaponTime =
        G_TruncInt(E(client->ps.classWeaponTime) + E(fraction) * E(charge));
}

static kboolean G_KeepsDisguise(gentity_t* ent, int weapon)
{
    // Three outcomes: the first group keeps the disguise unconditionally, the second only while no
    // living enemy can see the player, and any other weapon drops it.
    switch (weapon)
    {
    case 27:
    case 28:
    case 30:
        return ktrue;
    case 1:
    case 4:
    case 9:
    case 10:
    case 14:
    case 25:
    case 32:
    case 52:
    case 53:
    case 54:
    case 57:
    case 58:
        return G_PlayerCanBeSeenByOthers(ent) ? kfalse : ktrue;
    default:
        return kfalse;
    }
}

static kboolean G_IsBulletSlot(int weapon)
{
    switch (weapon)
    {
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 13:
    case 14:
    case 23:
    case 24:
    case 25:
    case 32:
    case 33:
        return ktrue;
    default:
        // Slots 37 to 54 are taken as a block. G_DispatchWeapon asks this before its switch, so a
        // number accepted here never reaches a case there.
        return (weapon >= 37 && weapon <= 54) ? ktrue : kfalse;
    }
}

static void G_FireBulletWeapon(gentity_t* ent, int weapon)
{
    const vkr_weaponDef_t* def = G_WeaponDefinition(weapon);
    if (def->pelletCount)
        Weapon_Shotgun_Fire(ent);
    else
        Bullet_Fire(ent, 0, 0);
    if (def->unaimAfterShot)
    {
        // The aim flags share the STAT_XP word with other bits, so they are masked out one at a
        // time instead of the word being cleared.
        int* flags = &ent->client->ps.stats[STAT_XP];
        *flags &= ~AIM_ACTIVE_BIT;
        // With bit 8 set the aim request survives the shot and only the active aim ends.
        if (!(ent->client->ps.persistant[14] & 8))
            *flags &= ~AIM_REQUESTED_BIT;
    }
}

static void G_DispatchWeapon(gentity_t* ent, int weapon)
{
    gclient_t* client = ent->client;
    const int* skill = client->sess.skill;
    if (weapon == 1)
    {
        Weapon_Knife(ent);
        return;
    }
    if (G_IsBulletSlot(weapon))
    {
        G_FireBulletWeapon(ent, weapon);
        return;
    }
    switch (weapon)
    {
    case 4:
    case 9:
    case 30:
        weapon_grenadelauncher_fire(ent, weapon);
        break;
    case 15:
        // From skill 3 the shot costs 0.66 of the bar. Below that the clock is set to now, which
        // empties the bar completely. Weapons 22, 27 and 65 follow the same pattern with their own
        // skills and thresholds.
        if (skill[SK_EXPLOSIVES_AND_CONSTRUCTION] >= 3)
            G_ChargeRule(ent, level.engineerChargeTime, 0.66f);
        else
            client->ps.classWeaponTime = level.time;
        weapon_grenadelauncher_fire(ent, 15);
        break;
    case 26:
        G_ChargeRule(ent, level.engineerChargeTime,
                     BG_LandmineChargeFraction(skill[SK_EXPLOSIVES_AND_CONSTRUCTION]));
        weapon_grenadelauncher_fire(ent, 26);
        break;
    case 27:
        if (skill[SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS] >= 2)
            G_ChargeRule(ent, level.covertopsChargeTime, 0.66f);
        else
            client->ps.classWeaponTime = level.time;
        weapon_grenadelauncher_fire(ent, 27);
        break;
    case 22:
        if (skill[SK_SIGNALS] >= 2)
            G_ChargeRule(ent, level.lieutenantChargeTime, 0.66f);
        else
            client->ps.classWeaponTime = level.time;
        weapon_grenadelauncher_fire(ent, 22);
        break;
    case 55:
    case 56:
        G_ChargeRule(ent, level.engineerChargeTime, 0.5f);
        weapon_gpg40_fire(ent, weapon);
        break;
    case 60:
        G_ChargeRule(ent, level.soldierChargeTime, skill[SK_HEAVY_WEAPONS] > 0 ? 0.35f : 0.5f);
        weapon_mortar_fire(ent, 60);
        break;
    case 65:
    {
        if (skill[SK_HEAVY_WEAPONS] >= 1)
            G_ChargeRule(ent, level.soldierChargeTime, 0.66f);
        else
            client->ps.classWeaponTime = level.time;
        fire_rocket(ent, muzzleEffect, forward);
        vec3_t viewForward;
        AngleVectors(client->ps.viewangles, viewForward, nullptr, nullptr);
        // The rocket is launched before the shooter's velocity is changed. The recoil pushes him
        // 64 units per second against his view, so firing downwards lifts him.
        VectorMA(client->ps.velocity, -64, viewForward, client->ps.velocity);
        break;
    }
    case 28:
        // Ammunition changes hands only if the call reports success: weapon 28 is emptied and
        // weapon 27 gets one round in its clip. Otherwise the player keeps what he has and can try
        // again.
        if (G_ExplodeSatchels(ent))
        {
            client->ps.ammo[28] = 0;
            client->ps.ammoclip[27] = 1;
            client->ps.ammoclip[28] = 0;
            G_AddEvent(ent, EV_NOAMMO, 0);
        }
        break;
    case 29:
        G_PlaceTripmine(ent);
        break;
    case 11:
        Weapon_Syringe(ent);
        break;
    case 12:
        Weapon_MagicAmmo(ent);
        break;
    case 19:
        Weapon_Medic(ent);
        break;
    case 21:
        Weapon_Engineer(ent);
        break;
    case 61:
        client->ps.classWeaponTime = level.time;
        // The powerup stores an end time on the level clock, here 10000 milliseconds ahead, and
        // not a remaining duration.
        client->ps.powerups[PW_ADRENALINE] = level.time + 10000;
        break;
    case 31:
    case 62:
        Bullet_Fire(ent, 0, 0);
        break;
    case 57:
    case 58:
    case 59:
        (void)G_GetWeaponSpread(weapon);
        Bullet_Fire(ent, 0, 0);
        break;
    case 66:
        Weapon_FlamethrowerFire(ent);
        break;
    default:
        break;
    }
}

void FireWeapon(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (!client || client->ps.pm_type == PM_DEAD)
        return;
    // A player working a mounted weapon does not fire the one he carries.
    if (client->ps.persistant[PERS_HWEAPON_USE] && ent->active)
        return;
    const int weapon = ent->s.weapon;
    // A script that claims the shot ends it here, before the muzzle globals, disguise, counters or
    // bot event are touched.
    if (VKR_LuaWeaponFire(ent->s.number, weapon))
        return;
    CalcMuzzlePoints(ent, weapon);

    if ((client->ps.eFlags & EFL_ZOOMING) &&
        (client->ps.stats[STAT_KEYS] & (1 << INV_BINOCS_BIT)) && client->sess.playerType == 3)
    {
        // With binoculars raised, player type 3 calls artillery. Leaning blocks the call, but the
        // shot still ends here, so the weapon in hand does not fire.
        if (client->ps.leanf == 0.0f)
            Weapon_Artillery(ent);
        return;
    }
    // Decided before the dispatch, so visibility is judged from the moment of firing and not from
    // what the shot brings about.
    if (client->ps.powerups[PW_OPS_DISGUISED] && !G_KeepsDisguise(ent, weapon))
        client->ps.powerups[PW_OPS_DISGUISED] = 0;

    // Begin and End must bracket the dispatch: damage dealt inside it by an instant shot is
    // matched to the token opened here. Leaving between them would keep the token open for later
    // damage.
    g_vkrStatsShot_t shot = G_VKRWeaponStatsBegin(ent, weapon);
    G_DispatchWeapon(ent, weapon);
    G_VKRWeaponStatsEnd(ent, shot);

    // The session's attempts rise for whatever was dispatched, even a weapon number the switch
    // ignores, but only while the match is being played.
    if (g_gamestate.integer == GS_PLAYING)
        client->sess.aWeaponStats[BG_WeapStatForWeapon(ent->s.weapon)].atts++;
    Bot_Event_FireWeapon(ent->s.number, Bot_WeaponGameToBot(weapon), nullptr);
}
