// The bot library's open message channel: each id reads and fills its own
// record. Records are taken only when their block is large enough; messages
// that change a client act on library bots only.
#include "g_bot_utils.h"
#include "g_cmds.h"
#include "g_combat.h"
#include "g_vexabot.h"

#include <cctype>
#include <climits>
#include <cstring>

// Any one of these eFlags bits counts as manning a gun; GunArcs treats 0x8000 apart from the other
// two.
#define MOUNTED_FLAGS      (0x20 | 0x8000 | 0x400000)
// The single weapon id the bot library uses for a manned gun. MsgMountedWeapon hands it out;
// MsgWeaponLimits and MsgOverheated recognise it.
#define MOUNTED_BOT_WEAPON 127
#define GUN_HEAT_SLOT      34
#define GUN_MAX_HEALTH     350
#define PMF_IN_LIMBO       0x4000

// Built on the stack by ND_SendMessage for one call. It holds the message by reference, so a
// handler must not keep it.
struct MessageContext
{
    const MessageHelper& msg;
    gentity_t* ent; // the entity the message is about, or null
};

// The result goes back to the library unchanged. Most handlers answer Success even when they had
// nothing to fill in, so the record's own fields carry the real answer.
typedef obResult (*messageHandler_t)(MessageContext& m);

static kboolean IsClient(const gentity_t* e)
{
    return e && e->inuse && e->client ? ktrue : kfalse;
}

static kboolean IsLibraryBot(const gentity_t* e)
{
    // The index is held below MAX_CLIENTS before Bot_Interface_IsVexabot receives it.
    return IsClient(e) && ENTINDEX(e) < MAX_CLIENTS && Bot_Interface_IsVexabot(ENTINDEX(e))
               ? ktrue
               : kfalse;
}

// a handle of a record: the entity, or the world for index 1022
static gentity_t* TargetOf(GameEntity handle)
{
    return EntityFromHandle(handle);
}

static GameEntity HandleOfNumber(int num)
{
    // An out-of-range number becomes the empty handle instead of an address outside g_entities.
    return num >= 0 && num < MAX_GENTITIES ? HandleFromEntity(&g_entities[num])
                                           : GameEntity(BOT_HANDLE_NONE);
}

// ---- generic messages ----

static obResult MsgIsAlive(MessageContext& m)
{
    Msg_IsAlive* r = m.msg.Get<Msg_IsAlive>();
    // Writes True or nothing. For a dead or missing client the field keeps what the sender put
    // there, so the sender must set it beforehand.
    if (r && IsClient(m.ent) && m.ent->health > 0 && m.ent->client->ps.pm_type == PM_NORMAL)
        r->m_IsAlive = True;
    return Success;
}

static obResult MsgIsReloading(MessageContext& m)
{
    Msg_Reloading* r = m.msg.Get<Msg_Reloading>();
    if (!r)
        return Success;
    r->m_Reloading = False;
    if (IsClient(m.ent))
    {
        // Weapon states outside this list and outside the two that MsgIsReadyToFire accepts count
        // as neither reloading nor ready.
        const int state = m.ent->client->ps.weaponstate;
        if (state == 2 || state == 4 || state == 9 || state == 10 || state == 11)
            r->m_Reloading = True;
    }
    return Success;
}

static obResult MsgIsReadyToFire(MessageContext& m)
{
    Msg_ReadyToFire* r = m.msg.Get<Msg_ReadyToFire>();
    // As in MsgIsAlive, only True is written; the sender's value stands otherwise.
    if (r && IsClient(m.ent) &&
        (m.ent->client->ps.weaponstate == 0 || m.ent->client->ps.weaponstate == 7))
        r->m_Ready = True;
    return Success;
}

static obResult MsgIsAllied(MessageContext& m)
{
    Msg_IsAllied* r = m.msg.Get<Msg_IsAllied>();
    gentity_t* target = r ? TargetOf(r->m_TargetEntity) : nullptr;
    if (!r || !m.ent || !target)
        return Success;
    // The world counts as allied to everyone, so its team is not compared.
    if (ENTINDEX(target) == ENTITYNUM_WORLD)
        r->m_IsAllied = True;
    else
        r->m_IsAllied = _GetEntityTeam(m.ent) == _GetEntityTeam(target) ? True : False;
    return Success;
}

static obResult MsgIsOutside(MessageContext& m)
{
    Msg_IsOutside* r = m.msg.Get<Msg_IsOutside>();
    if (!r)
        return Success;
    vec3_t end;
    VectorCopy(r->m_Position, end);
    // Traces 4096 units straight up. The point is outside when nothing is in the way or when the
    // surface hit carries flag 16.
    end[2] += 4096;
    trace_t tr;
    trap_Trace(&tr, r->m_Position, nullptr, nullptr, end, ENTITYNUM_NONE, 1);
    r->m_IsOutside = (tr.fraction >= 1.0f || (tr.surfaceFlags & 16)) ? True : False;
    return Success;
}

static obResult MsgChangeName(MessageContext& m)
{
    Msg_ChangeName* r = m.msg.Get<Msg_ChangeName>();
    if (!r || !IsLibraryBot(m.ent))
        return Success;
    // The name in the record need not end in a zero, so it is copied into a buffer one byte longer
    // and closed there.
    char name[sizeof(r->m_NewName) + 1];
    memcpy(name, r->m_NewName, sizeof(r->m_NewName));
    name[sizeof(r->m_NewName)] = '\0';
    const int client = ENTINDEX(m.ent);
    char userinfo[MAX_INFO_STRING];
    // Read, change, store, then announce: the other userinfo keys survive because the whole string
    // is fetched first, and ClientUserinfoChanged runs once the new string is in place.
    trap_GetUserinfo(client, userinfo, sizeof(userinfo));
    Info_SetValueForKey(userinfo, "name", name);
    trap_SetUserinfo(client, userinfo);
    ClientUserinfoChanged(client);
    return Success;
}

static obResult MsgEquippedWeapon(MessageContext& m)
{
    WeaponStatus* r = m.msg.Get<WeaponStatus>();
    // Anything that is not a client gets weapon 0.
    if (r)
        r->m_WeaponId = IsClient(m.ent) ? Bot_WeaponGameToBot(m.ent->client->ps.weapon) : 0;
    return Success;
}

static obResult MsgMountedWeapon(MessageContext& m)
{
    WeaponStatus* r = m.msg.Get<WeaponStatus>();
    if (r && IsClient(m.ent))
        r->m_WeaponId = (m.ent->s.eFlags & MOUNTED_FLAGS) ? MOUNTED_BOT_WEAPON : 0;
    return Success;
}

// the facing and arcs of the gun a client mans
static void GunArcs(const gentity_t* e, float facing[3], float arcs[4])
{
    // Only the forward vector is wanted, so the right and up outputs are null. The caller must
    // have checked that e has a client.
    AngleVectors(e->client->pmext.centerangles, facing, nullptr, nullptr);
    if (e->client->ps.eFlags & 0x8000)
    {
        arcs[0] = -360;
        arcs[1] = -360;
        arcs[2] = 14;
        arcs[3] = 50;
        return;
    }
    // The client stores half an arc; it is mirrored around the centre, so a harc of 45 gives a
    // range from -45 to 45.
    arcs[0] = -e->client->pmext.harc;
    arcs[1] = e->client->pmext.harc;
    arcs[2] = -e->client->pmext.varc;
    arcs[3] = e->client->pmext.varc;
}

static obResult MsgWeaponLimits(MessageContext& m)
{
    WeaponLimits* r = m.msg.Get<WeaponLimits>();
    if (!r)
        return Success;
    // Cleared first, so the limits count only if the asker mans a gun and asks about
    // MOUNTED_BOT_WEAPON. In other cases the arc fields are not written.
    r->m_Limited = False;
    if (IsClient(m.ent) && r->m_WeaponId == MOUNTED_BOT_WEAPON &&
        (m.ent->client->ps.eFlags & MOUNTED_FLAGS))
    {
        float arcs[4];
        GunArcs(m.ent, r->m_CenterFacing, arcs);
        r->m_MinYaw = arcs[0];
        r->m_MaxYaw = arcs[1];
        r->m_MinPitch = arcs[2];
        r->m_MaxPitch = arcs[3];
        r->m_Limited = True;
    }
    return Success;
}

static kboolean IsMg42Entity(const gentity_t* e)
{
    return (e->s.eType == ET_GENERAL || e->s.eType == ET_MG42_BARREL) && e->classname &&
                   !strcmp(e->classname, "misc_mg42")
               ? ktrue
               : kfalse;
}

static int GunBaseHealth(const gentity_t* gun)
{
    // Entity 0 counts as no base here, so a gun with mg42BaseEnt 0 reports its own health.
    // GunHealth further down accepts 0 as a base, so the two are not interchangeable.
    const int base = gun->mg42BaseEnt;
    if (base >= 1 && base < MAX_GENTITIES)
        return g_entities[base].health;
    return gun->health;
}

static obResult MsgHealthArmor(MessageContext& m)
{
    Msg_HealthArmor* r = m.msg.Get<Msg_HealthArmor>();
    gentity_t* e = m.ent;
    if (!r || !e)
        return Success;
    r->m_CurrentArmor = 0;
    r->m_MaxArmor = 0;
    // The order of the cases matters: the gun is recognised first by type and classname, then
    // movers and constructibles, then clients, and what remains has no known maximum and reports
    // 0.
    if (IsMg42Entity(e))
    {
        // A gun whose frame is not zero reports no health, whatever its base has left.
        r->m_CurrentHealth = e->s.frame ? 0 : GunBaseHealth(e);
        r->m_MaxHealth = GUN_MAX_HEALTH;
    }
    else if (e->s.eType == ET_MOVER || e->s.eType == ET_CONSTRUCTIBLE)
    {
        r->m_CurrentHealth = e->takedamage && e->health > 0 ? e->health : 0;
        // For these entity types count holds the full health.
        r->m_MaxHealth = e->count;
    }
    else if (e->client)
    {
        r->m_CurrentHealth = e->client->ps.stats[STAT_HEALTH];
        r->m_MaxHealth = e->client->ps.stats[STAT_MAX_HEALTH];
    }
    else
    {
        r->m_CurrentHealth = e->takedamage ? e->health : 0;
        r->m_MaxHealth = 0;
    }
    return Success;
}

static obResult MsgMaxSpeed(MessageContext& m)
{
    Msg_PlayerMaxSpeed* r = m.msg.Get<Msg_PlayerMaxSpeed>();
    // Everyone gets the same server-wide value; the entity only has to exist.
    if (r && m.ent)
        r->m_MaxSpeed = g_movespeed.value;
    return Success;
}

static obResult MsgFlagState(MessageContext& m)
{
    Msg_FlagState* r = m.msg.Get<Msg_FlagState>();
    if (!r || !m.ent)
        return Success;
    // Stays -1 unless VkrReadFlagState fills in a carrier, and then becomes the empty handle.
    int owner = -1;
    r->m_FlagState = (FlagState)VkrReadFlagState(m.ent, &owner);
    r->m_Owner = owner >= 0 ? HandleOfNumber(owner) : GameEntity(BOT_HANDLE_NONE);
    return Success;
}

static obResult MsgControllingTeam(MessageContext& m)
{
    ControllingTeam* r = m.msg.Get<ControllingTeam>();
    // Entities of any other type leave the record as it was sent.
    if (!r || !m.ent || m.ent->s.eType != ET_TRAP)
        return Success;
    switch (m.ent->count)
    {
    case 1:
        r->m_ControllingTeam = 1;
        break;
    case 2:
        r->m_ControllingTeam = 2;
        break;
    case 3:
        // A count of 3 is passed on as -1, which differs from the 0 given for all remaining
        // values.
        r->m_ControllingTeam = -1;
        break;
    default:
        r->m_ControllingTeam = 0;
        break;
    }
    return Success;
}

static GameState BotGameState(int gamestate)
{
    switch (gamestate)
    {
    case GS_PLAYING:
        return GAME_STATE_PLAYING;
    case GS_WARMUP_COUNTDOWN:
        return GAME_STATE_WARMUP_COUNTDOWN;
    case GS_WARMUP:
        return GAME_STATE_WARMUP;
    case GS_INTERMISSION:
        return GAME_STATE_INTERMISSION;
    case GS_WAITING_FOR_PLAYERS:
        return GAME_STATE_WAITINGFORPLAYERS;
    // States without a counterpart in the bot library are reported as invalid.
    default:
        return GAME_STATE_INVALID;
    }
}

static obResult MsgGameState(MessageContext& m)
{
    Msg_GameState* r = m.msg.Get<Msg_GameState>();
    if (!r)
        return Success;
    // During the first frames, up to and including number 5, the state is invalid and m_TimeLeft
    // is not written.
    if (level.framenum <= 5)
    {
        r->m_GameState = GAME_STATE_INVALID;
        return Success;
    }
    // the limit's milliseconds cut to a whole number in 64 bits: a long limit stays long
    const double limit = (double)(g_timelimit.value * 60000.0f);
    // Converting a double outside the 64-bit range, or NaN, to an integer is undefined in C++. The
    // bounds of 9.0e18 lie just inside that range, and the limit == limit test fails only for NaN,
    // which becomes 0.
    const long long limitMs = limit >= 9.0e18    ? 9000000000000000000LL
                              : limit <= -9.0e18 ? -9000000000000000000LL
                              : limit == limit   ? (long long)limit
                                                 : 0;
    // With a limit of 20 minutes, a start at 5000 and the time at 65000, end is 1205000 and 1140
    // seconds are left. Past the limit the result goes negative.
    const long long end = (long long)level.startTime + limitMs;
    r->m_TimeLeft = (float)((double)(end - level.time) / 1000.0);
    r->m_GameState = BotGameState(g_gamestate.integer);
    return Success;
}

static obResult MsgEntityStat(MessageContext& m)
{
    Msg_EntityStat* r = m.msg.Get<Msg_EntityStat>();
    if (r)
        ND_EntityStat(*r, m.ent);
    return Success;
}

static obResult MsgWeaponCharged(MessageContext& m)
{
    WeaponCharged* r = m.msg.Get<WeaponCharged>();
    // A weapon counts as charged when the bot's id translates to a game weapon for this entity; a
    // translation of 0 means not charged.
    if (r && m.ent)
        r->m_IsCharged = _weaponBotToGame(r->m_Weapon, m.ent) != 0 ? True : False;
    return Success;
}

static obResult MsgHeatLevel(MessageContext& m)
{
    WeaponHeatLevel* r = m.msg.Get<WeaponHeatLevel>();
    if (r && IsClient(m.ent))
    {
        // Gives the heat of the gun slot as floats; MsgGunHeat gives the same slot as whole
        // numbers.
        r->m_CurrentHeat = (float)m.ent->client->ps.weapHeat[GUN_HEAT_SLOT];
        r->m_MaxHeat = 1500.0f;
    }
    return Success;
}

// killing from a script is a cheat; without cheats the caller learns it failed
static obResult MsgEntityKill(MessageContext& m)
{
    Msg_KillEntity* r = m.msg.Get<Msg_KillEntity>();
    if (!r)
        return Success;
    // Handles with bit 0x8000 set are turned down along with the missing cheats, before the handle
    // is resolved to an entity.
    if (!g_cheats.integer || ((unsigned)r->m_WhoToKill.AsInt() & 0x8000u))
        return InvalidParameter;
    gentity_t* target = TargetOf(r->m_WhoToKill);
    if (!target)
        return InvalidEntity;
    // The victim comes from the record and not from m.ent. No attacker is passed.
    G_Damage(target, nullptr, nullptr, nullptr, nullptr, 100000, 32, MOD_TELEFRAG);
    return Success;
}

// console words a bot script may run on the server
static kboolean AllowedServerCommand(const char* text)
{
    static const char* const words[] = {"addbot", "kickbot", "spawnbot"};
    // A semicolon or line break could start a second command behind an allowed word, so any of
    // them refuses the whole text: "addbot; quit" fails here.
    for (const char* p = text; *p; p++)
        if ((unsigned char)*p < 0x20 || *p == ';' || *p == 0x7f)
            return kfalse;
    const char* start = text;
    while (*start == ' ')
        start++;
    size_t len = 0;
    while (start[len] && start[len] != ' ')
        len++;
    // The length has to match as well as the letters, so neither "addbots" nor "add" passes for
    // "addbot". What follows the first space is left to the command itself.
    for (const char* word : words)
        if (len == strlen(word) && !K_stricmpn(start, word, (int)len))
            return ktrue;
    return kfalse;
}

static obResult MsgServerCommand(MessageContext& m)
{
    Msg_ServerCommand* r = m.msg.Get<Msg_ServerCommand>();
    if (!r)
        return Success;
    // The copy closes a text that may fill its field to the last byte. The same copy is checked
    // and then run, so both steps see identical text.
    char command[sizeof(r->m_Command) + 1];
    memcpy(command, r->m_Command, sizeof(r->m_Command));
    command[sizeof(r->m_Command)] = '\0';
    // An empty command is accepted and nothing is run.
    if (!command[0])
        return Success;
    if (!AllowedServerCommand(command))
    {
        G_Printf("^1Vexa-bot: server command refused\n");
        return InvalidParameter;
    }
    trap_SendConsoleCommand(EXEC_NOW, command);
    return Success;
}

static obResult MsgUnknown(MessageContext&)
{
    // Tells the library that the id is not answered, unlike MsgNothing, which accepts the message
    // and leaves the record alone.
    return UnknownMessageType;
}

static obResult MsgNothing(MessageContext&)
{
    return Success;
}

// ---- game messages ----

static obResult MsgGoToLimbo(MessageContext& m)
{
    ND_GoLimbo* r = m.msg.Get<ND_GoLimbo>();
    if (!r)
        return Success;
    gentity_t* e = m.ent;
    // Only a dead bot whose health is still above GIB_HEALTH and who is not yet in limbo is moved;
    // a repeated request therefore answers False.
    if (IsLibraryBot(e) && e->client->ps.pm_type == PM_DEAD && e->health > GIB_HEALTH &&
        !(e->client->ps.pm_flags & PMF_IN_LIMBO))
    {
        limbo(e, ktrue);
        r->m_GoLimbo = True;
    }
    else
        r->m_GoLimbo = False;
    return Success;
}

static kboolean InLimbo(const gentity_t* e)
{
    // Reads the client without a check, so callers test IsClient first.
    return (e->client->ps.pm_flags & PMF_IN_LIMBO) ? ktrue : kfalse;
}

static obResult MsgIsMedicNear(MessageContext& m)
{
    ND_MedicNear* r = m.msg.Get<ND_MedicNear>();
    if (!r)
        return Success;
    // Three answers are possible: True or False for a dead player still on the field, and Invalid
    // for the living, for those in limbo and for non-clients.
    if (IsClient(m.ent) && m.ent->client->ps.pm_type == PM_DEAD && !InLimbo(m.ent))
        r->m_MedicNear = m.ent->client->ps.viewlocked == 7 ? True : False;
    else
        r->m_MedicNear = Invalid;
    return Success;
}

static obResult MsgWaitingForMedic(MessageContext& m)
{
    ND_WaitingForMedic* r = m.msg.Get<ND_WaitingForMedic>();
    if (!r)
        return Success;
    gentity_t* e = m.ent;
    if (!IsClient(e))
        r->m_WaitingForMedic = Invalid;
    else if ((e->health > 60 && e->client->ps.pm_type != PM_DEAD) || InLimbo(e))
        r->m_WaitingForMedic = e->client->ps.pm_type == PM_NORMAL ? False : Invalid;
    else
        r->m_WaitingForMedic = True;
    return Success;
}

static obResult MsgReinforceTime(MessageContext& m)
{
    ND_ReinforceTime* r = m.msg.Get<ND_ReinforceTime>();
    if (!r || !IsClient(m.ent))
        return Success;
    const int team = m.ent->client->sess.sessionTeam;
    // Spectators and other teams have no respawn time, so the record stays as sent.
    if (team != TEAM_AXIS && team != TEAM_ALLIES)
        return Success;
    const int limbo = G_TeamLimboTime(team);
    const int passed = G_ReinforceElapsed(team, level.time);
    // A limbo time of 0 or -1 is a special value and must be handled before the phase is computed
    // from it.
    if (limbo == 0)
        r->m_ReinforceTime = G_WrapTimeSince(0, passed);
    else if (limbo == -1)
        r->m_ReinforceTime = -1;
    else
    {
        // the respawn's phase; the difference held to the int range
        const long long left = (long long)limbo - G_ReinforcePhase(passed, limbo);
        // With a limbo time of 20000 and a phase of 5000, 15000 is left.
        r->m_ReinforceTime = left < INT_MIN ? INT_MIN : left > INT_MAX ? INT_MAX : (int)left;
    }
    return Success;
}

// the health of the gun's base entity, whatever its number; the gun's own without one
static int GunHealth(const gentity_t* gun)
{
    const int base = gun->mg42BaseEnt;
    return base >= 0 && base < MAX_GENTITIES ? g_entities[base].health : gun->health;
}

static obResult MsgGunHealth(MessageContext& m)
{
    ND_MG42Health* r = m.msg.Get<ND_MG42Health>();
    if (!r)
        return Success;
    gentity_t* gun = TargetOf(r->m_MG42Entity);
    // A gun that is unlinked or not in its default state answers -1, so a health of 0 or more
    // means the gun is in place.
    if (gun && gun->inuse && gun->r.linked && gun->entstate == STATE_DEFAULT)
        r->m_Health = GunHealth(gun);
    else
        r->m_Health = -1;
    return Success;
}

static obResult MsgGunHeat(MessageContext& m)
{
    ND_WeaponHeatLevel* r = m.msg.Get<ND_WeaponHeatLevel>();
    if (!r)
        return Success;
    // The gun entity only has to resolve; the heat is read from the asking client's own state, not
    // from the gun.
    if (TargetOf(r->m_Entity) && IsClient(m.ent))
    {
        r->m_Current = m.ent->client->ps.weapHeat[GUN_HEAT_SLOT];
        r->m_Max = 1500;
    }
    else
    {
        r->m_Current = -1;
        r->m_Max = -1;
    }
    return Success;
}

static obResult MsgGunMounted(MessageContext& m)
{
    ND_MG42MountedPlayer* r = m.msg.Get<ND_MG42MountedPlayer>();
    if (!r)
        return Success;
    gentity_t* gun = TargetOf(r->m_MG42Entity);
    // Only an owner number in the client range counts as a gunner. Any other owner gives the empty
    // handle.
    if (gun && gun->inuse && gun->r.ownerNum >= 0 && gun->r.ownerNum < level.maxclients)
        r->m_MountedEntity = HandleOfNumber(gun->r.ownerNum);
    else
        r->m_MountedEntity = GameEntity(BOT_HANDLE_NONE);
    return Success;
}

static obResult MsgGunRepairable(MessageContext& m)
{
    ND_MG42MountedRepairable* r = m.msg.Get<ND_MG42MountedRepairable>();
    if (!r)
        return Success;
    gentity_t* gun = TargetOf(r->m_MG42Entity);
    if (gun && gun->inuse && m.ent)
        r->m_Repairable = G_EmplacedGunIsRepairable(gun, m.ent) == 1 ? True : False;
    else
        r->m_Repairable = False;
    return Success;
}

static obResult MsgMountedGunInfo(MessageContext& m)
{
    ND_MG42Info* r = m.msg.Get<ND_MG42Info>();
    // Fills the same arcs as MsgWeaponLimits, but has no field to say whether they apply: without
    // a manned gun the record is left unchanged.
    if (r && IsClient(m.ent) && (m.ent->client->ps.eFlags & MOUNTED_FLAGS))
    {
        float arcs[4];
        GunArcs(m.ent, r->m_CenterFacing, arcs);
        r->m_MinHorizontalArc = arcs[0];
        r->m_MaxHorizontalArc = arcs[1];
        r->m_MinVerticalArc = arcs[2];
        r->m_MaxVerticalArc = arcs[3];
    }
    return Success;
}

static obResult MsgOverheated(MessageContext& m)
{
    ND_WeaponOverheated* r = m.msg.Get<ND_WeaponOverheated>();
    if (!r || !IsClient(m.ent))
        return Success;
    // A manned gun has no entry of its own in weaponDef, so its overheating is read from two
    // entity flags instead of from heat and maximum.
    if ((int)r->m_Weapon == MOUNTED_BOT_WEAPON)
    {
        r->m_IsOverheated = (m.ent->s.eFlags & (0x800 | 0x2000)) ? True : False;
        return Success;
    }
    const int w = _weaponBotToGame(r->m_Weapon, m.ent);
    // A weapon number out of range gets a maximum of 0. The test below then stops before it
    // indexes weapHeat, and weapons without a maximum are not reported as overheated.
    const int maxHeat = w > 0 && w < MAX_WEAPONS ? weaponDef[w].maxHeat : 0;
    r->m_IsOverheated = maxHeat != 0 && m.ent->client->ps.weapHeat[w] >= maxHeat ? True : False;
    return Success;
}

static obResult PickWeapon(MessageContext& m, bool secondary)
{
    ND_SelectWeapon* r = m.msg.Get<ND_SelectWeapon>();
    // Unlike most handlers, a missing record or a wrong entity is reported as an error, since
    // these messages change the bot's loadout.
    if (!r)
        return InvalidParameter;
    if (!IsLibraryBot(m.ent))
        return InvalidEntity;
    r->m_Good = False;
    gclient_t* c = m.ent->client;
    // The class is taken from the latched session and kept; the message changes one weapon and
    // fits the other around it.
    const int playerClass = c->sess.latchPlayerType;
    int primary, second;
    if (secondary)
    {
        primary = c->sess.latchPlayerWeapon;
        second = r->m_Selection;
    }
    else
    {
        primary = r->m_Selection;
        second = c->sess.latchPlayerWeapon2;
        // The latched sidearm is kept if it goes with the new primary. Otherwise -1 lets
        // VKR_VexaSelectLoadout draw a fitting one, so changing the primary does not fail because
        // of an old sidearm.
        if (!VKR_VexaWeaponAvailable(m.ent, playerClass, second, 2, primary))
            second = -1;
    }
    // On failure the latched weapons stay as they were and m_Good is False.
    r->m_Good = VKR_VexaSelectLoadout(m.ent, playerClass, primary, second) ? True : False;
    return Success;
}

static obResult MsgPickWeapon(MessageContext& m)
{
    return PickWeapon(m, false);
}

static obResult MsgPickWeapon2(MessageContext& m)
{
    return PickWeapon(m, true);
}

int ND_BotCursorHint(int hint)
{
    // Maps the game's hint numbers to the bot library's: 2 becomes 1, 8 becomes 7 and 47 becomes
    // 46. Hints 6 and 7 both become 5, and anything outside 2 to 47 becomes 0.
    if (hint < 2 || hint > 47)
        return 0;
    if (hint == 7)
        return 5;
    return hint - 1;
}

static obResult MsgGetHint(MessageContext& m)
{
    ND_CursorHint* r = m.msg.Get<ND_CursorHint>();
    if (r && IsClient(m.ent))
    {
        r->m_Type = ND_BotCursorHint(m.ent->client->ps.serverCursorHint);
        r->m_Value = m.ent->client->ps.serverCursorHintVal;
    }
    return Success;
}

static obResult MsgChangeSpawnPoint(MessageContext& m)
{
    ND_SpawnPoint* r = m.msg.Get<ND_SpawnPoint>();
    // Moves the spawn choice of library bots only, as it changes the client's state.
    if (r && IsLibraryBot(m.ent))
        SetPlayerSpawn(m.ent, r->m_SpawnPoint, ktrue);
    return Success;
}

static obResult MsgHasFlag(MessageContext& m)
{
    ND_HasFlag* r = m.msg.Get<ND_HasFlag>();
    // Either flag counts. True is the only value written, so the sender has to start from False.
    if (r && IsClient(m.ent) && m.ent->health >= 0 &&
        (m.ent->client->ps.powerups[PW_REDFLAG] || m.ent->client->ps.powerups[PW_BLUEFLAG]))
        r->m_HasFlag = True;
    return Success;
}

static int AskerTeam(const gentity_t* asker)
{
    // Clients are judged by their session team, other entities by the team number in their state.
    return asker->client ? (int)asker->client->sess.sessionTeam : asker->s.teamNum;
}

static obResult MsgConstructable(MessageContext& m)
{
    ND_ConstructionState* r = m.msg.Get<ND_ConstructionState>();
    if (!r || !m.ent || !m.ent->inuse)
        return Success;
    gentity_t* target = TargetOf(r->m_Constructable);
    if (!target || !target->inuse)
        return Success;
    const int team = AskerTeam(m.ent);
    // Asked first, because something the team can build now is unbuilt by definition. Only then is
    // the construction offered to the team looked up, and it must be fully built to answer
    // CONST_BUILT.
    if (G_IsConstructible((team_t)team, target))
    {
        r->m_State = CONST_UNBUILT;
        return Success;
    }
    gentity_t* offered = G_ConstructionForTeam(target, team);
    r->m_State = offered && G_ConstructionIsFullyBuilt(offered) ? CONST_BUILT : CONST_INVALID;
    return Success;
}

static kboolean IsObjectiveTrigger(const gentity_t* e)
{
    return e && e->s.eType == ET_OID_TRIGGER ? ktrue : kfalse;
}

static obResult MsgDynDestroyable(MessageContext& m)
{
    ND_Destroyable* r = m.msg.Get<ND_Destroyable>();
    if (!r || !m.ent || !m.ent->inuse)
        return Success;
    gentity_t* target = TargetOf(r->m_Entity);
    if (!target)
        return Success;
    const int team = AskerTeam(m.ent);
    // The script may name the objective trigger instead of the object. The trigger is swapped for
    // its target here, and one without a target has nothing to destroy.
    if (IsObjectiveTrigger(target))
    {
        if (!target->target_ent)
        {
            r->m_State = CONST_NOTDESTROYABLE;
            return Success;
        }
        target = target->target_ent;
    }
    // IsObjectiveTrigger accepts null, so an explosive without a parent falls through to the type
    // test below.
    if (target->s.eType == ET_EXPLOSIVE && IsObjectiveTrigger(target->parent))
    {
        const int flags = target->parent->spawnflags;
        // Bit 2 of the trigger's spawnflags concerns Axis and bit 1 Allies. With spawnflags 1 an
        // Axis asker gets Success and an unchanged m_State.
        if (((flags & 2) && team == TEAM_AXIS) || ((flags & 1) && team == TEAM_ALLIES))
            r->m_State = target->health < 1 ? CONST_NOTDESTROYABLE : CONST_DESTROYABLE;
        return Success;
    }
    if (target->s.eType != ET_CONSTRUCTIBLE)
        return Success;
    if (target->spawnflags & 2)
    {
        r->m_State = CONST_INVALID;
        return Success;
    }
    // Something partly built by another team can be destroyed, which settles the answer without
    // looking at the other constructions.
    if (G_ConstructionIsPartlyBuilt(target) && target->s.teamNum != team)
    {
        r->m_State = CONST_DESTROYABLE;
        return Success;
    }
    if (!IsObjectiveTrigger(target->parent))
    {
        r->m_State = CONST_NOTDESTROYABLE;
        return Success;
    }
    // Constructions that share a trigger are linked through chain. Each is tested in turn, since a
    // different one may be standing than the one asked about. If none qualifies, m_State stays as
    // sent.
    gentity_t* start = target->parent->chain;
    for (gentity_t* c = start; c; c = c->chain)
    {
        if (G_ConstructionIsPartlyBuilt(c) && c->s.teamNum != team)
        {
            r->m_State = CONST_DESTROYABLE;
            return Success;
        }
        // The list may be a ring or end in null. This stops a ring after one round, provided it
        // leads back to the first element.
        if (c->chain == start)
            break;
    }
    return Success;
}

static obResult MsgExplosiveState(MessageContext& m)
{
    ND_ExplosiveState* r = m.msg.Get<ND_ExplosiveState>();
    if (!r)
        return Success;
    gentity_t* e = TargetOf(r->m_Explosive);
    if (!e || !e->inuse || e->s.eType != ET_MISSILE)
        return Success;
    // The arming state is kept in different fields by weapon. For 15 and 26 a teamNum above 3
    // means unarmed; for 27 a health of 250 or more does, and 249 already means armed. Other
    // missiles leave m_State unchanged.
    if (e->s.weapon == 15 || e->s.weapon == 26)
        r->m_State = e->s.teamNum > 3 ? XPLO_UNARMED : XPLO_ARMED;
    else if (e->s.weapon == 27)
        r->m_State = e->health > 249 ? XPLO_UNARMED : XPLO_ARMED;
    return Success;
}

static obResult MsgCanBeGrabbed(MessageContext& m)
{
    ND_CanBeGrabbed* r = m.msg.Get<ND_CanBeGrabbed>();
    if (!r || !IsClient(m.ent))
        return Success;
    gentity_t* item = TargetOf(r->m_Entity);
    if (!item)
        return Success;
    // An index outside the item list means the entity is no item, which is answered with -1 to set
    // it apart from an item that is refused.
    if (item->s.modelindex < 1 || item->s.modelindex >= bg_numItems)
    {
        r->m_CanBeGrabbed = (obBool)-1;
        return Success;
    }
    gclient_t* c = m.ent->client;
    r->m_CanBeGrabbed =
        BG_CanItemBeGrabbed(&item->s, &c->ps, c->sess.skill, c->sess.sessionTeam) ? True : False;
    // A second look at what the general rule allowed: the asker's own team flag, with flag 0x1000
    // unset and no owner, is turned back to False so the bot does not try to take it.
    if (r->m_CanBeGrabbed == True && !(item->flags & 0x1000) && item->classname)
    {
        const char* own =
            c->sess.sessionTeam == TEAM_AXIS ? "team_CTF_redflag" : "team_CTF_blueflag";
        if (!strcmp(item->classname, own) &&
            ND_GetEntityOwner(r->m_Entity).AsInt() == GameEntity(BOT_HANDLE_NONE).AsInt())
            r->m_CanBeGrabbed = False;
    }
    return Success;
}

static obResult MsgTeamMines(MessageContext& m)
{
    ND_TeamMines* r = m.msg.Get<ND_TeamMines>();
    if (r && IsClient(m.ent))
    {
        // Counts the mines of the whole team, not those of the asking player; the maximum reported
        // is a fixed 10.
        r->m_Current = G_CountTeamLandmines(m.ent->client->sess.sessionTeam);
        r->m_Max = 10;
    }
    return Success;
}

static obResult MsgCabinetData(MessageContext& m)
{
    ND_CabinetData* r = m.msg.Get<ND_CabinetData>();
    // The entity type is checked before the record, so a wrong entity is an error even when no
    // record came along.
    if (!m.ent || (m.ent->s.eType != ET_HEALER && m.ent->s.eType != ET_SUPPLIER))
        return InvalidEntity;
    if (r)
    {
        // Cabinets keep their stock in general entity fields: health is what is left, count the
        // full amount and damage the rate.
        r->m_CurrentAmount = m.ent->health;
        r->m_MaxAmount = m.ent->count;
        r->m_Rate = m.ent->damage;
    }
    return Success;
}

static obResult MsgSkillLevel(MessageContext& m)
{
    ND_PlayerSkills* r = m.msg.Get<ND_PlayerSkills>();
    if (!IsClient(m.ent))
        return InvalidEntity;
    // Copies seven skills, so both arrays need at least that many entries.
    if (r)
        for (int i = 0; i < 7; i++)
            r->m_Skill[i] = m.ent->client->sess.skill[i];
    return Success;
}

static void FireteamCommand(gentity_t* bot, const char* text)
{
    // The command is issued under the bot's own client number, as if the bot had typed it. It must
    // fit into 63 characters.
    char command[64];
    K_strncpyz(command, text, sizeof(command));
    trap_EA_Command(ENTINDEX(bot), command);
}

static obResult MsgFireteamPlain(MessageContext& m, const char* text)
{
    // Entities that are not library bots are passed over silently, still with Success.
    if (IsLibraryBot(m.ent))
        FireteamCommand(m.ent, text);
    return Success;
}

static obResult MsgFireteamCreate(MessageContext& m)
{
    return MsgFireteamPlain(m, "fireteam create");
}
static obResult MsgFireteamDisband(MessageContext& m)
{
    return MsgFireteamPlain(m, "fireteam disband");
}
static obResult MsgFireteamLeave(MessageContext& m)
{
    return MsgFireteamPlain(m, "fireteam leave");
}

static obResult MsgFireteamApply(MessageContext& m)
{
    ND_FireTeamApply* r = m.msg.Get<ND_FireTeamApply>();
    if (r && IsLibraryBot(m.ent))
        FireteamCommand(m.ent, va("fireteam apply %i", r->m_FireTeamNum));
    return Success;
}

// the fireteam command names client n by the number n + 1
static obResult FireteamAtTarget(MessageContext& m, const char* verb)
{
    ND_FireTeam* r = m.msg.Get<ND_FireTeam>();
    gentity_t* target = r ? TargetOf(r->m_Target) : nullptr;
    // Client 0 is therefore sent as 1 and client 5 as 6. The target only has to resolve to an
    // entity here.
    if (target && IsLibraryBot(m.ent))
        FireteamCommand(m.ent, va("fireteam %s %i", verb, ENTINDEX(target) + 1));
    return Success;
}

static obResult MsgFireteamInvite(MessageContext& m)
{
    return FireteamAtTarget(m, "invite");
}
static obResult MsgFireteamWarn(MessageContext& m)
{
    return FireteamAtTarget(m, "warn");
}
static obResult MsgFireteamKick(MessageContext& m)
{
    return FireteamAtTarget(m, "kick");
}
static obResult MsgFireteamPropose(MessageContext& m)
{
    return FireteamAtTarget(m, "propose");
}

static obResult MsgFireteamInfo(MessageContext& m)
{
    ND_FireTeamInfo* r = m.msg.Get<ND_FireTeamInfo>();
    fireteamData_t* ft = nullptr;
    // A player without a fireteam gets Success and an untouched record, so m_InFireTeam must be
    // False before the message is sent.
    if (!r || !IsClient(m.ent) || ENTINDEX(m.ent) >= MAX_CLIENTS ||
        !G_IsOnFireteam(ENTINDEX(m.ent), &ft) || !ft)
        return Success;
    // the number "fireteam apply" reads: the record's place in the level's table plus one
    r->m_FireTeamNum = (int)(ft - level.fireTeams) + 1;
    r->m_InFireTeam = True;
    // The first place in the join order is the leader's.
    r->m_Leader = HandleOfNumber(ft->joinOrder[0]);
    // Capped so that a larger g_maxclients cannot lead the loop past MAX_CLIENTS. Member fields
    // from the limit on are not written.
    int limit = g_maxclients.integer;
    if (limit > MAX_CLIENTS)
        limit = MAX_CLIENTS;
    for (int i = 0; i < limit; i++)
    {
        // A negative number marks a free place and becomes the empty handle.
        const int member = ft->joinOrder[i];
        r->m_Members[i] = member >= 0 ? HandleOfNumber(member) : GameEntity(BOT_HANDLE_NONE);
    }
    return Success;
}

static obResult MsgGameType(MessageContext& m)
{
    ND_GameType* r = m.msg.Get<ND_GameType>();
    if (r)
        r->m_GameType = g_gametype.integer;
    return Success;
}

// a text the library points at, read only within the cvar text bound
static kboolean BoundedText(const char* text, char* out, int size)
{
    if (!text)
        return kfalse;
    // Reads at most size characters and needs the closing zero among them: with a size of 4, "abc"
    // is taken and "abcd" refused. A long text is refused instead of cut, because a cut name could
    // be the name of another cvar.
    int n = 0;
    while (n < size && text[n])
        n++;
    if (n >= size)
        return kfalse;
    memcpy(out, text, (size_t)n + 1);
    return ktrue;
}

// the cvars a bot script may set: the bot library's own, except what
// decides which code is loaded
kboolean ND_BotCvarAllowed(const char* name)
{
    // These two carry the allowed prefix, so they have to be turned down before it is tested.
    if (!K_stricmp(name, "vexabot_enable") || !K_stricmp(name, "vexabot_path"))
        return kfalse;
    // Only letters, digits and underscores may appear, so a name cannot carry spaces, quotes or
    // separators behind a valid prefix. An empty name passes this loop but fails the prefix test.
    for (const char* p = name; *p; p++)
        if (!isalnum((unsigned char)*p) && *p != '_')
            return kfalse;
    return !K_stricmpn(name, "vexabot_", 8) || !K_stricmpn(name, "bot_", 4) ? ktrue : kfalse;
}

// any cvar may be read but a password: its digits would reach the bot scripts and their logs
kboolean ND_BotCvarReadable(const char* name)
{
    const size_t length = strlen(name);
    const size_t word = sizeof("password") - 1;
    // Compares the last eight characters: for g_password the comparison starts at index 2 and the
    // name is refused. Shorter names cannot match and stay readable.
    return length >= word && !K_stricmp(name + length - word, "password") ? kfalse : ktrue;
}

static obResult MsgSetCvar(MessageContext& m)
{
    ND_CvarSet* r = m.msg.Get<ND_CvarSet>();
    if (!r)
        return Success;
    char name[MAX_CVAR_VALUE_STRING], value[MAX_CVAR_VALUE_STRING];
    // Both texts are copied first and then checked, so the copies that were tested are the ones
    // handed to trap_Cvar_Set.
    if (!BoundedText(r->m_Cvar, name, sizeof(name)) ||
        !BoundedText(r->m_Value, value, sizeof(value)) || !ND_BotCvarAllowed(name))
        return InvalidParameter;
    // The value may be any printable text without a semicolon; control characters such as line
    // breaks are refused as well.
    for (const char* p = value; *p; p++)
        if ((unsigned char)*p < 0x20 || *p == ';')
            return InvalidParameter;
    trap_Cvar_Set(name, value);
    return Success;
}

static obResult MsgGetCvar(MessageContext& m)
{
    ND_CvarGet* r = m.msg.Get<ND_CvarGet>();
    if (!r)
        return Success;
    char name[MAX_CVAR_VALUE_STRING];
    if (!BoundedText(r->m_Cvar, name, sizeof(name)) || !ND_BotCvarReadable(name))
        return InvalidParameter;
    // Only the integer value is returned, so a cvar that holds text cannot be read out as text.
    r->m_Value = trap_Cvar_VariableIntegerValue(name);
    return Success;
}

// The position in the table is the message id, so a handler must stand exactly where its id falls
// in the enumeration: MsgIsAlive is entry 3. Ids without an answer need MsgUnknown or MsgNothing
// to hold their place.
static const messageHandler_t messageHandlers[ND_MSG_END] = {
    MsgUnknown, // none
    MsgUnknown, // add bot
    MsgUnknown, // kick bot
    MsgIsAlive,         MsgIsReloading,      MsgIsReadyToFire,   MsgIsAllied,
    MsgIsOutside,       MsgChangeName,       MsgEquippedWeapon,  MsgMountedWeapon,
    MsgWeaponLimits,    MsgHealthArmor,      MsgMaxSpeed,        MsgFlagState,
    MsgControllingTeam, MsgGameState,        MsgEntityStat,
    MsgNothing, // team statistics: none kept
    MsgWeaponCharged,   MsgHeatLevel,        MsgEntityKill,      MsgServerCommand,
    MsgUnknown, // play sound
    MsgUnknown, // stop sound
    MsgUnknown, // script event
    MsgUnknown, // go to waypoint
    MsgUnknown, // vehicle info
    MsgNothing, // mover at
    MsgUnknown, // set loadout
    MsgUnknown, // begin of the game's own ids
    MsgGoToLimbo,       MsgIsMedicNear,      MsgWaitingForMedic, MsgReinforceTime,
    MsgGunHealth,       MsgGunHeat,          MsgGunMounted,      MsgGunRepairable,
    MsgMountedGunInfo,  MsgOverheated,       MsgPickWeapon,      MsgPickWeapon2,
    MsgGetHint,         MsgChangeSpawnPoint, MsgHasFlag,         MsgConstructable,
    MsgDynDestroyable,
    MsgUnknown, // satchel destroyable
    MsgExplosiveState,  MsgCanBeGrabbed,     MsgTeamMines,       MsgCabinetData,
    MsgSkillLevel,      MsgFireteamCreate,   MsgFireteamDisband, MsgFireteamLeave,
    MsgFireteamApply,   MsgFireteamInvite,   MsgFireteamWarn,    MsgFireteamKick,
    MsgFireteamPropose, MsgFireteamInfo,     MsgGameType,        MsgSetCvar,
    MsgGetCvar,
    MsgUnknown, // disable bot push: above the answered ids
};

// The array is sized by ND_MSG_END, so this breaks the build when an id is added or removed, as a
// reminder to shift the table too. It does not notice a missing entry, which would be a null
// pointer at the end.
static_assert(sizeof(messageHandlers) / sizeof(messageHandlers[0]) == 67, "one handler per id");

obResult ND_SendMessage(const MessageHelper& msg, const GameEntity ent)
{
    // The one entry for all messages: the id picks the handler, the handle is resolved to an
    // entity once, and the handler's result is returned.
    const int id = msg.m_MessageId;
    // The range is tested before the id is used as an index, and a null entry is treated like an
    // unknown id.
    if (id < 0 || id >= ND_MSG_END || !messageHandlers[id])
        return UnknownMessageType;
    // The entity may be null here. Each handler that reads it has to check for that itself.
    MessageContext m = {msg, EntityFromHandle(ent)};
    return messageHandlers[id](m);
}
