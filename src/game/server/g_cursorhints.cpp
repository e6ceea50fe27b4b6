// Cursor hints: what the player looks at, as a hint number and a value the
// client shows as an icon and a bar.
#include <cstring>

#include "g_clients.h"

// Picks the hint number and value that a client's player state carries for whatever its view ray
// meets. G_CheckForCursorHints clears both fields, lets the construction and landmine hints answer
// first, then steps the ray past see-through entities and hands the final hit to the world, client
// or entity branch. The branch fills a hintChoice_t, which is stored if it names a hint and the
// hit is near enough. G_ForceNoHint bypasses that choice and writes to the player state at once,
// so its result stands when no choice is stored. The gun and tank tests at the end decide whether
// the entity branches offer mounting or repair.
#define MASK_HINT_TRACE   0x46000081
#define HINT_OBJ_LOCKED   49
#define HINT_NO_TARGET    50
#define ET_OBJECTIVE_USE  65
#define SEE_THROUGH_MAX   10
#define LANDMINE_SPOT_MS  500
#define GUN_MOUNT_HEIGHT  40
#define CLASS_MEDIC       1
#define CLASS_ENGINEER    2
#define CLASS_COVERTOPS   4
#define WEAPONCLASS_NONE  0
#define WEAPONCLASS_SATCH 1
#define WEAPONCLASS_DYNA  2

// the hint chosen for what the view ray hit, and how close it must be
typedef struct
{
    int hint;
    int value;
    // Compared as a square, so 96 lets through a squared distance of up to 9216.
    float dist;
} hintChoice_t;

static void G_ChooseHint(hintChoice_t* choice, int hint, int value, float dist)
{
    choice->hint = hint;
    choice->value = value;
    choice->dist = dist;
}

// a forced empty hint holds whatever the distance turns out to be
static void G_ForceNoHint(playerState_t* ps)
{
    // Written straight to the player state because an empty or too distant choice is dropped at
    // the end of G_CheckForCursorHints and could not carry this result.
    ps->serverCursorHint = HINT_FORCENONE;
}

// Larger values are cut to 255, so a gun with 400 health reports 255; smaller ones, negatives
// included, pass unchanged.
static int G_CapHintValue(int value)
{
    return value > 255 ? 255 : value;
}

static void G_HintEye(gentity_t* ent, vec3_t eye, vec3_t forward)
{
    playerState_t* ps = &ent->client->ps;
    vec3_t right;
    G_ClientViewVectors(ent, forward, right, nullptr);
    VectorCopy(ps->origin, eye);
    eye[2] += ps->viewheight;
    // leanf is a signed offset along the right vector. The trace starts at this shifted point, and
    // the distance limits are measured from it too.
    if (ps->leanf != 0)
        VectorMA(eye, ps->leanf, right, eye);
}

static kboolean G_SeeThrough(const gentity_t* hit)
{
    // Entities of these kinds would stop the ray in front of what the player is aiming at, so
    // G_CheckForCursorHints traces again from just behind them.
    return (hit->client || hit->s.eType == ET_OID_TRIGGER || hit->s.eType == ET_CORPSE ||
            hit->s.eType == ET_TRIGGER_MULTIPLE)
               ? ktrue
               : kfalse;
}

static kboolean G_ZoomKeepsHint(int hint)
{
    // G_EntityHint asks this for a zoomed view. Hints missing from the list, such as doors and
    // buttons, are dropped there instead of being shown from afar.
    return (hint == HINT_PLAYER || hint == HINT_TREASURE || hint == HINT_LADDER ||
            hint == HINT_EXIT || hint == HINT_PLYR_FRIEND || hint == HINT_PLYR_UNKNOWN)
               ? ktrue
               : kfalse;
}

static kboolean G_IsObjectiveTrigger(const gentity_t* ent)
{
    // A null entity gives kfalse, so callers can pass an entity's parent without testing it first.
    return ent && ent->s.eType == ET_OID_TRIGGER ? ktrue : kfalse;
}

// whether an objective trigger's spawn flags let this team through
static kboolean G_ObjectiveTeamAllowed(const gentity_t* trigger, int team, int axisBit,
                                       int alliesBit)
{
    // The caller supplies the bit for each side because planting and using read the same flags the
    // opposite way round. With spawnflags 2, G_MayPlantAt lets Axis plant while G_ObjectiveUseHint
    // lets Allies use.
    if (team == TEAM_AXIS)
        return (trigger->spawnflags & axisBit) ? ktrue : kfalse;
    if (team == TEAM_ALLIES)
        return (trigger->spawnflags & alliesBit) ? ktrue : kfalse;
    // A player on neither side, such as a spectator, is refused whatever the flags say.
    return kfalse;
}

// an engineer at an objective that can be built here
static kboolean G_ConstructibleHint(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (client->ps.stats[STAT_PLAYER_CLASS] != CLASS_ENGINEER || !client->touchingTOI)
        return kfalse;
    // The trigger being touched decides, not the view ray, so the engineer gets this hint without
    // looking at the construction.
    gentity_t* constructible = G_IsConstructible(client->sess.sessionTeam, client->touchingTOI);
    if (!constructible)
        return kfalse;
    client->ps.serverCursorHint = HINT_CONSTRUCTIBLE;
    client->ps.serverCursorHintVal = (int)constructible->s.angles2[0];
    return ktrue;
}

static kboolean G_LandmineHint(gentity_t* ent)
{
    gclient_t* client = ent->client;
    // A spotted time of zero means that no mine is on record. The hint lasts less than 500 ms
    // after a sighting: one made at 10000 still counts at 10499 and has lapsed at 10500.
    if (client->ps.stats[STAT_PLAYER_CLASS] != CLASS_COVERTOPS || !client->landmineSpottedTime ||
        level.time - client->landmineSpottedTime >= LANDMINE_SPOT_MS)
        return kfalse;
    client->ps.serverCursorHint = HINT_LANDMINE;
    // The time can be recent while the mine pointer is null, and then the hint is shown with the
    // value 0.
    client->ps.serverCursorHintVal =
        client->landmineSpotted ? client->landmineSpotted->watertype : 0;
    return ktrue;
}

static void G_WorldHint(gentity_t* ent, const trace_t* tr, hintChoice_t* choice)
{
    playerState_t* ps = &ent->client->ps;
    kboolean onLadder = (ps->pm_flags & PMF_ON_LADDER) ? ktrue : kfalse;
    // The first match wins: water comes before a ladder, and a ladder before a ledge in reach. A
    // player already on a ladder gets neither of the last two, and PW_BREATHER takes away the
    // water hint.
    if ((tr->contents & CONTENTS_WATER) && !ps->powerups[PW_BREATHER])
        G_ChooseHint(choice, HINT_WATER, 0, 100);
    else if ((tr->surfaceFlags & SURF_LADDER) && !onLadder)
        G_ChooseHint(choice, HINT_LADDER, 0, 100);
    else if ((ps->stats[STAT_VKR_FLAGS] & VKRF_LEDGE_IN_REACH) && !onLadder)
        G_ChooseHint(choice, HINT_BAD_USER, 0, 100);
}

static void G_ClientHint(gentity_t* ent, gentity_t* other, hintChoice_t* choice)
{
    gclient_t* client = ent->client;
    if (!other->client)
        return;
    if (other->client->sess.sessionTeam == client->sess.sessionTeam)
    {
        // A team mate needs a medic and must be dead but not yet in limbo, since a player in limbo
        // has left the body behind.
        if (client->ps.stats[STAT_PLAYER_CLASS] == CLASS_MEDIC &&
            other->client->ps.pm_type == PM_DEAD && !G_IsInLimbo(other->client))
            G_ChooseHint(choice, HINT_REVIVE, 0, 48);
    }
    else if (other->client->isCivilian)
    {
        G_ChooseHint(choice, HINT_PLYR_NEUTRAL, 0, 1024);
    }
}

// the hint of a door that is closed, or none
static int G_DoorHint(gentity_t* door, gentity_t* player, kboolean rotating)
{
    // A key of -1 locks the door for both teams. With another key the team check decides, so the
    // same door can look open to one player and locked to the next.
    kboolean usable = door->key != -1 && G_AllowTeamsAllowed(door, player);
    if (rotating)
        return usable ? HINT_DOOR_ROTATING : HINT_DOOR_ROTATING_LOCKED;
    return usable ? HINT_DOOR : HINT_DOOR_LOCKED;
}

static void G_MoverHint(gentity_t* mover, gentity_t* player, hintChoice_t* choice)
{
    const char* cls = mover->classname ? mover->classname : "";
    // Doors give a hint in their closed rest position only; one that is moving or open matches no
    // branch and leaves the choice empty. A tank that can't be mounted falls through the name
    // tests in the same way.
    if (!strcmp(cls, "script_mover") && G_TankIsMountable(mover, player))
        G_ChooseHint(choice, HINT_ACTIVATE, 0, 96);
    else if (!strcmp(cls, "func_door_rotating") && mover->moverState == MOVER_POS1ROTATE &&
             !(mover->spawnflags & 0x80))
        G_ChooseHint(choice, G_DoorHint(mover, player, ktrue), 0, 96);
    else if (!strcmp(cls, "func_door") && mover->moverState == MOVER_POS1)
        G_ChooseHint(choice, G_DoorHint(mover, player, kfalse), 0, 96);
    else if (!strcmp(cls, "func_button"))
        G_ChooseHint(choice, HINT_BUTTON, 0, 96);
    else if (!strcmp(cls, "props_flamebarrel") || !strcmp(cls, "props_statue"))
        G_ChooseHint(choice, HINT_BREAKABLE, 0, 128);
}

// returns kfalse when the check is done with what is stored now
static kboolean G_GunHint(gentity_t* ent, gentity_t* gun, hintChoice_t* choice)
{
    // Mounting needs a gun whose frame is zero and repair needs one whose frame is not, so the two
    // tests can't both succeed for one gun.
    if (G_EmplacedGunIsMountable(gun, ent))
    {
        G_ChooseHint(choice, HINT_MG42, 0, 96);
        return ktrue;
    }
    if (ent->client->ps.stats[STAT_PLAYER_CLASS] == CLASS_ENGINEER &&
        G_EmplacedGunIsRepairable(gun, ent))
    {
        G_ChooseHint(choice, HINT_BUILD, G_CapHintValue(gun->health), 64);
        return ktrue;
    }
    // Entities of type ET_GENERAL that are no gun at all also end here, because G_TypeHint sends
    // that whole type to this method.
    G_ForceNoHint(&ent->client->ps);
    return kfalse;
}

static int G_WeaponItemHint(gentity_t* ent, int weapon)
{
    playerState_t* ps = &ent->client->ps;
    // The range test has to come before COM_BitCheck, which would otherwise index the weapon bits
    // with a number outside them.
    kboolean held = weapon >= 0 && weapon < MAX_WEAPONS && COM_BitCheck(ps->weapons, weapon);
    if (held || weapon == WP_AMMO || G_CanPickupWeapon((weapon_t)weapon, ent))
        return HINT_WEAPON;
    return HINT_NONE;
}

static int G_TeamItemHint(gentity_t* ent, gentity_t* item)
{
    int team = ent->client->sess.sessionTeam;
    const char* cls = item->classname ? item->classname : "";
    // The class name is tried first and ignores the 0x1000 flag. Below it the item's tag decides,
    // and there the flag opens the item to both teams.
    if ((!strcmp(cls, "team_CTF_redflag") && team == TEAM_ALLIES) ||
        (!strcmp(cls, "team_CTF_blueflag") && team == TEAM_AXIS))
        return HINT_POWERUP;
    kboolean anyTeam = (item->spawnflags & 0x1000) ? ktrue : kfalse;
    if (item->item->giTag == PW_BLUEFLAG && (team == TEAM_AXIS || anyTeam))
        return HINT_POWERUP;
    if (item->item->giTag == PW_REDFLAG && (team == TEAM_ALLIES || anyTeam))
        return HINT_POWERUP;
    return HINT_NONE;
}

static void G_ItemHint(gentity_t* ent, gentity_t* item, hintChoice_t* choice)
{
    // An entity of type ET_ITEM may have no item definition; the choice then stays empty, and the
    // helpers below can rely on item->item being set.
    if (!item->item)
        return;
    int hint = HINT_NONE;
    switch (item->item->giType)
    {
    case IT_WEAPON:
        hint = G_WeaponItemHint(ent, item->item->giTag);
        break;
    case IT_AMMO:
        hint = HINT_AMMO;
        break;
    case IT_ARMOR:
        hint = HINT_ARMOR;
        break;
    case IT_HEALTH:
        if (ent->health <= 0)
            hint = HINT_HEALTH;
        break;
    case IT_HOLDABLE:
        hint = HINT_HOLDABLE;
        break;
    case IT_KEY:
        hint = HINT_INVENTORY;
        break;
    case IT_TREASURE:
        hint = HINT_TREASURE;
        break;
    case IT_TEAM:
        hint = G_TeamItemHint(ent, item);
        break;
    default:
        break;
    }
    G_ChooseHint(choice, hint, 0, 96);
}

static void G_MissileHint(gentity_t* ent, gentity_t* hit, gentity_t* check, hintChoice_t* choice)
{
    if (check->s.teamNum == (int)ent->client->sess.sessionTeam)
        return;
    // A number in dmgFlags replaces the disarm hint. When the ray met a func_invisible_user, hit
    // and check differ and the hit's own number is zero by now, so the target's number counts.
    int hint = hit->s.dmgFlags ? hit->s.dmgFlags : check->s.dmgFlags;
    G_ChooseHint(choice, hint ? hint : HINT_DISARM, 0, 48);
}

// a bomb carrier (or anyone in the plain objective mode) at an objective it may blow up
static kboolean G_MayPlantAt(gentity_t* ent, gentity_t* explosive)
{
    gclient_t* client = ent->client;
    gentity_t* trigger = explosive->parent;
    if (!G_IsObjectiveTrigger(trigger) || !client->vkrObjectiveContact)
        return kfalse;
    kboolean carrier = (client->ps.stats[STAT_XP] & VKRXP_BOMB) ? ktrue : kfalse;
    // Outside GT_KORV the player must carry the bomb and none may be planted yet. Once one is
    // planted, even a carrier is refused; in GT_KORV neither condition matters.
    if (!(!level.vkrBombPlanted && carrier) && g_gametype.integer != GT_KORV)
        return kfalse;
    if (explosive->entstate == STATE_DYNAMITED || explosive->entstate == STATE_INACTIVE)
        return kfalse;
    return G_ObjectiveTeamAllowed(trigger, client->sess.sessionTeam, 2, 1);
}

static kboolean G_ExplosiveHint(gentity_t* ent, gentity_t* check, hintChoice_t* choice)
{
    // This flag is tested before the weapon class, so it gives the tank hint whatever the class
    // is.
    if (check->spawnflags & 0x20)
    {
        G_ChooseHint(choice, HINT_TANK, 0, 128);
        return ktrue;
    }
    switch (check->constructibleStats.weaponclass)
    {
    case WEAPONCLASS_DYNA:
        // The empty hint is forced first and the choice is made on top of it. Within 40 units the
        // choice overwrites it; farther away, or when planting isn't allowed, the forced one
        // remains.
        G_ForceNoHint(&ent->client->ps);
        if (G_MayPlantAt(ent, check))
            G_ChooseHint(
                choice, check->entstate == STATE_LOCKED ? HINT_OBJ_LOCKED : HINT_BREAKABLE_DYNAMITE,
                0, 40);
        return ktrue;
    case WEAPONCLASS_SATCH:
        G_ChooseHint(choice, HINT_SATCHELCHARGE, 0, 128);
        return ktrue;
    case WEAPONCLASS_NONE:
        G_ChooseHint(choice, HINT_BREAKABLE, check->health, 64);
        return ktrue;
    default:
        // A weapon class outside the three named ones still counts as breakable while it has
        // health left.
        if (check->health > 0)
        {
            G_ChooseHint(choice, HINT_BREAKABLE, check->health, 64);
            return ktrue;
        }
        G_ForceNoHint(&ent->client->ps);
        return kfalse;
    }
}

static kboolean G_ConstructionHint(gentity_t* ent, gentity_t* check, hintChoice_t* choice)
{
    // Nothing is forced here: the choice stays empty, and the cleared HINT_NONE remains in the
    // player state.
    if (!G_ConstructionIsPartlyBuilt(check) || (check->spawnflags & 2))
        return ktrue;
    if (check->s.teamNum == (int)ent->client->sess.sessionTeam)
    {
        G_ForceNoHint(&ent->client->ps);
        return kfalse;
    }
    switch (check->constructibleStats.weaponclass)
    {
    case WEAPONCLASS_DYNA:
        G_ChooseHint(choice, HINT_BREAKABLE_DYNAMITE, 0, 128);
        return ktrue;
    case WEAPONCLASS_SATCH:
        G_ChooseHint(choice, HINT_SATCHELCHARGE, 0, 128);
        return ktrue;
    case WEAPONCLASS_NONE:
        G_ChooseHint(choice, HINT_BREAKABLE, check->health, 64);
        return ktrue;
    default:
        G_ForceNoHint(&ent->client->ps);
        return kfalse;
    }
}

// a corpse whose uniform is still there for an undisguised covert ops of the other team
static void G_CorpseHint(gentity_t* ent, gentity_t* corpse, hintChoice_t* choice)
{
    gclient_t* client = ent->client;
    const int* powerups = client->ps.powerups;
    if (client->ps.stats[STAT_PLAYER_CLASS] != CLASS_COVERTOPS || powerups[PW_REDFLAG] ||
        powerups[PW_BLUEFLAG] || powerups[PW_OPS_DISGUISED])
        return;
    // The corpse's modelindex is read as its team. The player's own team and numbers above 3 give
    // no hint.
    int team = corpse->s.modelindex;
    if (team > 3 || team == (int)client->sess.sessionTeam)
        return;
    int keep = 10000;
    if (g_gametype.integer == GT_SINGLE_PLAYER)
        keep = team == TEAM_AXIS ? 20000 : 30000;
    // The match must be exact. With a timestamp of 5000 outside single player, nextthink has to be
    // 15000; a corpse rescheduled to another time gives no hint.
    if (corpse->nextthink != corpse->timestamp + keep)
        return;
    G_ChooseHint(choice, HINT_UNIFORM, G_CapHintValue(corpse->watertype), 48);
}

static void G_ObjectiveUseHint(gentity_t* ent, gentity_t* check, hintChoice_t* choice)
{
    gclient_t* client = ent->client;
    // Forced before the tests, so each early return below leaves the empty hint in place.
    G_ForceNoHint(&client->ps);
    gentity_t* trigger = check->parent;
    if (!G_IsObjectiveTrigger(trigger) || !client->vkrObjectiveContact ||
        check->entstate == STATE_INACTIVE ||
        !G_ObjectiveTeamAllowed(trigger, client->sess.sessionTeam, 1, 2))
        return;
    // The two flags are independent: an objective with both 8 and 4 set asks for the bomb and the
    // VIP flag together.
    if ((check->spawnflags & 8) && !(client->ps.stats[STAT_XP] & VKRXP_BOMB))
        return;
    if ((check->spawnflags & 4) && !(client->ps.stats[STAT_VKR_FLAGS] & VKRF_VIP))
        return;
    if (check->entstate == STATE_INVISIBLE)
        return;
    // Recorded before the distance is checked, so it can name an objective more than 40 units away
    // while the hint itself stays empty.
    client->vkrObjectiveEntity = check->s.number;
    G_ChooseHint(choice, check->entstate == STATE_LOCKED ? HINT_OBJ_LOCKED : HINT_ACTIVATE, 0, 40);
}

// returns kfalse when the check is done with what is stored now
static kboolean G_TypeHint(gentity_t* ent, gentity_t* hit, gentity_t* check, hintChoice_t* choice)
{
    switch (check->s.eType)
    {
    case ET_GENERAL:
    case ET_MG42_BARREL:
    case ET_AAGUN:
        return G_GunHint(ent, check, choice);
    case ET_ITEM:
        G_ItemHint(ent, check, choice);
        return ktrue;
    case ET_MISSILE:
    case ET_BOMB:
        G_MissileHint(ent, hit, check, choice);
        return ktrue;
    case ET_MOVER:
        G_MoverHint(check, ent, choice);
        return ktrue;
    case ET_EXPLOSIVE:
        return G_ExplosiveHint(ent, check, choice);
    case ET_ALARMBOX:
        // Only the hint is set, so the distance stays at the starting reach of 1024 units. A
        // zoomed view drops this hint afterwards.
        if (check->health > 0)
            choice->hint = HINT_ACTIVATE;
        return ktrue;
    case ET_CONSTRUCTIBLE:
        return G_ConstructionHint(ent, check, choice);
    case ET_CORPSE:
        G_CorpseHint(ent, check, choice);
        return ktrue;
    case ET_OBJECTIVE_USE:
        G_ObjectiveUseHint(ent, check, choice);
        return ktrue;
    default:
        return ktrue;
    }
}

// a map entity past the client slots; returns kfalse when nothing more is stored
static kboolean G_EntityHint(gentity_t* ent, gentity_t* hit, hintChoice_t* choice)
{
    if (hit->entstate == STATE_INVISIBLE || hit->entstate == STATE_UNDERCONSTRUCTION)
        return kfalse;

    gentity_t* check = hit;
    const char* cls = hit->classname ? hit->classname : "";
    if (hit->s.eType == ET_GENERAL && !strcmp(cls, "trigger_aidoor"))
        return kfalse;
    if (hit->s.eType == ET_GENERAL && !strcmp(cls, "func_invisible_user"))
    {
        // A non-zero dmgFlags is itself the hint number to show. It is returned before the zoom
        // filter below, as is the missing target case.
        if (hit->s.dmgFlags)
        {
            G_ChooseHint(choice, hit->s.dmgFlags, 0, 96);
            return ktrue;
        }
        // From here on the target is judged in place of the invisible entity, so a switch can show
        // the hint of the door or gun it works.
        check = hit->target ? G_FindByTargetname(nullptr, hit->target) : nullptr;
        if (!check)
        {
            G_ChooseHint(choice, HINT_NO_TARGET, 0, 8192);
            return ktrue;
        }
    }

    if (!G_TypeHint(ent, hit, check, choice))
        return kfalse;

    // The filter runs after the type has been judged. An empty choice isn't on the list either, so
    // it ends here too.
    if (ent->client->ps.eFlags & EFL_ZOOMING)
    {
        if (!G_ZoomKeepsHint(choice->hint))
            return kfalse;
        // Widened to the full zoomed reach, as the limits set by the type, such as 96 for an item,
        // would hide the hint at long range.
        choice->dist = 8192;
    }
    return ktrue;
}

void G_CheckForCursorHints(gentity_t* ent)
{
    gclient_t* client = ent->client;
    // Returning before the fields are cleared keeps the hint and value already stored for as long
    // as the defuse is active.
    if (!client || client->vkrDefuseActive)
        return;
    playerState_t* ps = &client->ps;

    vec3_t eye, forward, end;
    G_HintEye(ent, eye, forward);
    float reach = (ps->eFlags & EFL_ZOOMING) ? 8192 : 1024;
    VectorMA(eye, reach, forward, end);
    trace_t tr;
    trap_Trace(&tr, eye, nullptr, nullptr, end, ent->s.number, MASK_HINT_TRACE);
    vec3_t seg;
    VectorSubtract(tr.endpos, eye, seg);
    float distSq = DotProduct(seg, seg);
    ps->serverCursorHint = HINT_NONE;
    ps->serverCursorHintVal = 0;

    // These overrule whatever the ray hit and also work when it hit nothing, so they must run
    // before the fraction test below.
    if (G_ConstructibleHint(ent) || G_LandmineHint(ent))
        return;
    if (tr.fraction == 1.0f)
        return;

    // The entity number is range checked before it indexes g_entities, and the world ends the
    // loop. The pass limit bounds the number of traces when many see-through entities stand in
    // line.
    for (int pass = 0; pass < SEE_THROUGH_MAX && tr.entityNum >= 0 &&
                       tr.entityNum < ENTITYNUM_WORLD && G_SeeThrough(&g_entities[tr.entityNum]);
         pass++)
    {
        vec3_t start;
        // Starts slightly behind the last hit. The end point stays the same, so stepping through
        // entities doesn't lengthen the reach.
        VectorMA(tr.endpos, 0.1f, forward, start);
        int skip = tr.entityNum;
        trap_Trace(&tr, start, nullptr, nullptr, end, skip, MASK_HINT_TRACE);
        if (tr.fraction == 1.0f)
            return;
        VectorSubtract(tr.endpos, start, seg);
        distSq += DotProduct(seg, seg);
    }

    hintChoice_t choice;
    // Starts empty with the full reach, so a branch that sets no distance of its own is limited by
    // the trace length alone.
    G_ChooseHint(&choice, HINT_NONE, 0, reach);
    if (tr.entityNum == ENTITYNUM_WORLD)
        G_WorldHint(ent, &tr, &choice);
    else if (tr.entityNum >= 0 && tr.entityNum < MAX_CLIENTS)
        G_ClientHint(ent, &g_entities[tr.entityNum], &choice);
    else if (tr.entityNum >= MAX_CLIENTS && tr.entityNum < ENTITYNUM_WORLD)
    {
        if (!G_EntityHint(ent, &g_entities[tr.entityNum], &choice))
            return;
    }

    // an empty choice never replaces a forced empty hint stored on the way
    if (choice.hint != HINT_NONE && distSq <= choice.dist * choice.dist)
    {
        ps->serverCursorHint = choice.hint;
        ps->serverCursorHintVal = choice.value;
    }
}

static kboolean G_IsEmplacedGun(const gentity_t* gun)
{
    const char* cls = gun->classname ? gun->classname : "";
    return (!K_stricmp(cls, "misc_mg42") || !K_stricmp(cls, "misc_aagun")) ? ktrue : kfalse;
}

kboolean G_EmplacedGunIsMountable(gentity_t* gun, gentity_t* other)
{
    if (!G_IsEmplacedGun(gun) || !other->client)
        return kfalse;
    playerState_t* ps = &other->client->ps;
    // The player must have both hands free for the gun: a scoped weapon or a gun already in use
    // rules it out.
    if (BG_IsScopedWeapon(ps->weapon) || (ps->pm_flags & 1) || ps->persistant[PERS_HWEAPON_USE])
        return kfalse;
    // The gun's origin must be level with the player's or less than 40 units above it. With the
    // gun at 100, a player at 70 passes, while one at 60 or at 110 is refused.
    float height = gun->r.currentOrigin[2] - other->r.currentOrigin[2];
    if (height < 0 || height >= GUN_MOUNT_HEIGHT)
        return kfalse;
    // A non-zero frame is the state G_EmplacedGunIsRepairable looks for, so such a gun must be
    // repaired before it can be mounted.
    if (gun->s.frame || gun->active || ps->grenadeTimeLeft)
        return kfalse;
    return infront(gun, other) ? kfalse : ktrue;
}

kboolean G_EmplacedGunIsRepairable(gentity_t* gun, gentity_t* other)
{
    if (!G_IsEmplacedGun(gun) || !other->client)
        return kfalse;
    playerState_t* ps = &other->client->ps;
    if (BG_IsScopedWeapon(ps->weapon) || ps->persistant[PERS_HWEAPON_USE])
        return kfalse;
    // Height, position and current user of the gun play no part here, unlike in the mount test.
    return gun->s.frame ? ktrue : kfalse;
}

kboolean G_TankIsOccupied(gentity_t* ent)
{
    return ent->tankLink ? ktrue : kfalse;
}

kboolean G_TankIsMountable(gentity_t* ent, gentity_t* other)
{
    // Needs flag 128 on the mover, entering enabled for the level, no linked occupant and at least
    // 1 health.
    if (!(ent->spawnflags & 128) || level.disableTankEnter || G_TankIsOccupied(ent) ||
        ent->health < 1)
        return kfalse;
    // Entities without a client are refused, and a player has to wait until the weapon delay has
    // run out.
    return other->client && other->client->ps.weaponDelay == 0 ? ktrue : kfalse;
}
