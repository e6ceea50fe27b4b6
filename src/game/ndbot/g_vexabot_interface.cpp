// The engine interface the bot library calls: adding, removing and driving
// its bots, with neutral answers where the server has nothing to report.
#include "g_vexabot.h"

#include "bg_pmove.h"
#include "bg_pmove_calls.h"

#include <math.h>
#include <string.h>

// Turns the bot library's requests into engine and game calls for clients that pass
// Bot_Interface_IsVexabot. AddBot connects a client, and ChangeTeam later picks a loadout, joins
// the side and begins a newly added client. During play UpdateBotInput has
// NDInterface_BuildUserCommand translate one ClientInput into a usercmd_t: buttons and weapon
// first, then view and movement, then the climbing and ladder helpers, which may replace both. The
// entity queries mostly forward to ND_ functions. The object has no data members; what persists
// here is a per-client cache of view angles and move axes.
#define VEXABOT_GUID_PREFIX "VEXABOT"

// a signed move byte from any float: out-of-range and NaN values clamp
static signed char MoveByte(float value)
{
    // NaN is the one value that differs from itself. It would fail both range tests below and
    // reach the integer cast, whose result is undefined for it.
    if (!(value == value))
        return 0;
    if (value > 127.0f)
        return 127;
    if (value < -127.0f)
        return -127;
    // The cast cuts toward zero, so 90.7 becomes 90 and -90.7 becomes -90. The limits above keep
    // the value inside a signed byte, and -128 is never produced.
    return (signed char)(int)value;
}

// Null means the slot is not one of the library's bots. ChangeTeam and ChangeClass report that as
// InvalidEntity, while UpdateBotInput and BotCommand drop the call.
static gclient_t* LibraryBotClient(int client)
{
    if (!Bot_Interface_IsVexabot(client))
        return nullptr;
    return g_entities[client].client;
}

// A bot the library has just added enters the game through its first team change; one
// that reconnects at a level start is begun by the host after its connect, so beginning it
// here as well would run its begin twice.
static void BeginAddedBot(int client, kboolean addedNow)
{
    gclient_t* cl = LibraryBotClient(client);
    // The connection state is read again here because SetTeam runs between the moment addedNow was
    // worked out and this call. A client that is no longer connecting must not be begun a second
    // time.
    if (addedNow && cl && cl->pers.connected == CON_CONNECTING)
        ClientBegin(client);
}

// While this holds, NDInterface_BuildUserCommand keeps the present weapon in the command and
// leaves out the reload bit, so a reload in progress is neither switched away from nor requested
// again.
static kboolean WeaponReloading(int state)
{
    return state == WEAPON_RAISING_TORELOAD || state == WEAPON_DROPPING_TORELOAD ||
                   state == WEAPON_RELOADING || state == 10 || state == 11
               ? ktrue
               : kfalse;
}

static kboolean FirstWordIsKill(const char* cmd)
{
    if (K_stricmpn(cmd, "kill", 4))
        return kfalse;
    // Index 4 can be read because the match above proved four characters before it. "kill" and
    // "kill now" count, but "killer" does not, since its fifth character is a letter.
    char next = cmd[4];
    return next == 0 || next == ' ' || next == '\t' || next == '\n' || next == '\r' ? ktrue
                                                                                    : kfalse;
}

// the speed the movement code would give a full forward command
static float ForwardSpeed(gentity_t* bot)
{
    const playerState_t* ps = &bot->client->ps;
    vkr_moveScale_t scale = vkr_moveScale_t();
    scale.forward = 127;
    scale.speed = ps->speed;
    scale.sprintTime = bot->client->pmext.sprintTime;
    scale.tactical = (ps->stats[STAT_XP] & 4) ? 1 : 0;
    scale.lean = ps->leanf;
    scale.runScale = ps->runSpeedScale;
    scale.sprintScale = ps->sprintSpeedScale;
    scale.crouchScale = ps->crouchSpeedScale;
    // The weapon number is checked against 0 to 63 before the weight lookup; a number outside that
    // range counts as weight 0.
    scale.weaponWeight =
        ps->weapon >= 0 && ps->weapon <= 63 ? BG_PM_WeaponLoadoutWeight(ps->weapon) : 0;
    scale.carriedWeight = ps->holdable[9];
    scale.gametype = g_gametype.integer;
    scale.movespeed = g_movespeed.integer;
    // The scale is speed per unit of command, so multiplying by the full command of 127 gives
    // units per second. Callers invert this to find the byte for a wanted speed: 127 * wanted / s.
    return 127.0f * VKR_PM_CmdScale(&scale);
}

// Drops the vertical part of the wanted move. A false result means there is no direction to face,
// and the helpers then leave the command as the buttons made it.
static kboolean HorizontalMove(const ClientInput& input, vec3_t dir)
{
    VectorSet(dir, input.m_MoveDir[0], input.m_MoveDir[1], 0);
    return dir[0] != 0 || dir[1] != 0 ? ktrue : kfalse;
}

// view along the horizontal move with the given pitch, full forward, no strafe
static void FaceMove(gentity_t* bot, const vec3_t dir, float pitch, usercmd_t* cmd)
{
    vec3_t angles;
    vectoangles(dir, angles);
    angles[PITCH] = pitch;
    SetClientViewAngle(bot, angles);
    // Takes back the aim, lean and prone bits, and below them walk and sprint, that
    // NDInterface_BuildUserCommand set earlier. Attack, use and reload bits stay.
    cmd->wbuttons &= ~(2 | 16 | 32 | 128);
    cmd->buttons &= ~(16 | 32);
    cmd->forwardmove = 127;
    cmd->rightmove = 0;
}

// True for either of two bits, 0x80000 and 0x100000. The prone toggle in
// NDInterface_BuildUserCommand looks at 0x80000 alone.
static kboolean Prone(const playerState_t* ps)
{
    return (ps->eFlags & 0x180000) ? ktrue : kfalse;
}

// Serves button flags 62 and 63, with 62 winning when both are set. It turns the view along the
// move and replaces the forward and up parts of the command; a dead bot or one with no horizontal
// move keeps its command unchanged.
static void AssistMovement(gentity_t* bot, const ClientInput& input, usercmd_t* cmd)
{
    const BitFlag64& buttons = input.m_ButtonFlags;
    playerState_t* ps = &bot->client->ps;
    vec3_t dir;
    if ((!buttons.CheckFlag(62) && !buttons.CheckFlag(63)) || ps->stats[STAT_HEALTH] < 1 ||
        !HorizontalMove(input, dir))
        return;
    FaceMove(bot, dir, 0, cmd);
    cmd->upmove = 0;
    float s = ForwardSpeed(bot);
    // 5080 is 127 * 40, so this asks for about 40 units per second. At s = 200 the sum is 25.9,
    // cut to 25, which gives about 39. At 40 or below, full forward is already no faster than
    // wanted.
    if (buttons.CheckFlag(62))
        cmd->forwardmove = MoveByte(s > 40 ? (float)(int)(5080.0f / s + 0.5f) : 127);
    else if (ps->groundEntityNum == ENTITYNUM_NONE)
        cmd->forwardmove = MoveByte(s > 160 ? (float)(int)(20320.0f / s + 0.5f) : 127);
    else
    {
        float horizontal = ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1];
        float full = horizontal + ps->velocity[2] * ps->velocity[2];
        // The limits are squared speeds: horizontal speed must lie between 36 and 44, and total
        // speed below 50. Outside that window the bot gets no forward push and does not jump. Flag
        // 62's target of 40 is the middle of the window, so a walk under that flag leads into the
        // jump.
        if ((ps->pm_flags & 0x207) || Prone(ps) || (ps->stats[STAT_XP] & 0x1000) || s < 114 ||
            horizontal < 1296 || horizontal > 1936 || full >= 2500)
            cmd->forwardmove = 0;
        else
        {
            cmd->upmove = 127;
            // With upmove at 127 the command is a slanted vector, and this byte f keeps s * f /
            // sqrt(f * f + 127 * 127) near 113, the value it has at s = 160 with full forward. For
            // s = 200 the root is 164.9 and f is 87.
            if (s > 160)
                cmd->forwardmove = MoveByte((float)(int)(14368.41f / sqrtf(s * s - 12800.0f)));
        }
    }
}

// Serves button flag 61. True means this function owns the movement for the frame, even when it
// has zeroed it, and the caller then skips LadderAssist. An upmove set earlier by the jump button
// survives only on the ground, with sprintTime above 2499 and pm_flags bit 2 clear.
static kboolean FreeClimb(gentity_t* bot, const ClientInput& input, usercmd_t* cmd)
{
    playerState_t* ps = &bot->client->ps;
    vec3_t dir;
    if (!input.m_ButtonFlags.CheckFlag(61) || ps->stats[STAT_HEALTH] < 1 || (ps->pm_flags & 1) ||
        Prone(ps) || !HorizontalMove(input, dir))
        return kfalse;
    FaceMove(bot, dir, -15, cmd);
    float s = ForwardSpeed(bot);
    // 25908 is 127 * 204, which caps the approach at about 204 units per second; s = 254 gives
    // 102. Slower bots keep the full 127 from FaceMove.
    if (s > 204)
        cmd->forwardmove = MoveByte((float)(int)(25908.0f / s));
    // Below 114 the bot stands still. In the air it keeps moving forward without a new jump, and
    // on the ground it waits until sprintTime has risen above 2499.
    if (s < 114)
        cmd->forwardmove = cmd->upmove = 0;
    else if (ps->groundEntityNum == ENTITYNUM_NONE)
        cmd->upmove = 0;
    else if (bot->client->pmext.sprintTime <= 2499)
        cmd->forwardmove = cmd->upmove = 0;
    if (ps->pm_flags & 2)
        cmd->upmove = 0;
    return ktrue;
}

// the ladder face nearest the player: 8 short capsule probes around it
static kboolean FindLadderNormal(gentity_t* bot, vec3_t normal)
{
    const playerState_t* ps = &bot->client->ps;
    float best = 1.0f;
    kboolean found = kfalse;
    for (int i = 0; i < 8; i++)
    {
        // Probes go out every 45 degrees and reach 8 units. They use the bot's own box size, so a
        // hit means its hull, not just its centre, is that close to the face.
        float angle = (float)(i * 45) * (float)(M_PI / 180.0);
        vec3_t end = {ps->origin[0] + 8 * cosf(angle), ps->origin[1] + 8 * sinf(angle),
                      ps->origin[2]};
        trace_t tr;
        trap_TraceCapsule(&tr, ps->origin, bot->r.mins, bot->r.maxs, end, ENTINDEX(bot),
                          CONTENTS_SOLID | 0x10000);
        // A probe that starts in solid gives no usable plane, so it is skipped. The hit must be on
        // the world with surface flag 8 set, and a normal with less than 0.1 of vertical part
        // means the face is within about 6 degrees of upright.
        if (tr.startsolid || tr.allsolid || tr.fraction >= 1.0f || tr.fraction >= best ||
            tr.entityNum != ENTITYNUM_WORLD || !(tr.surfaceFlags & 8) ||
            fabsf(tr.plane.normal[2]) >= 0.1f)
            continue;
        best = tr.fraction;
        VectorCopy(tr.plane.normal, normal);
        found = ktrue;
    }
    return found;
}

// Turns a wanted move on or beside a ladder into a view direction plus forward and strafe bytes. m
// is the full command size, 64 when walking and 127 otherwise. An early return leaves the command
// and view already built in place.
static void LadderAssist(gentity_t* bot, const ClientInput& input, usercmd_t* cmd, float m)
{
    playerState_t* ps = &bot->client->ps;
    const float z = input.m_MoveDir[2];
    kboolean onLadder = (ps->pm_flags & 4) ? ktrue : kfalse;
    kboolean vertical = fabsf(z) > 0.5f ? ktrue : kfalse;
    // Flag 61 belongs to FreeClimb, and a command that already jumps or crouches is left alone.
    // Away from a ladder, only a clearly vertical wish, above 0.5 either way, goes further.
    if (input.m_ButtonFlags.CheckFlag(61) || cmd->upmove || (!vertical && !onLadder) ||
        (ps->pm_flags & 1) || Prone(ps) || ps->stats[STAT_HEALTH] < 1)
        return;
    // Getting on a ladder needs firm ground and almost no horizontal command. A bot that merely
    // walks past a ladder is therefore not turned toward it.
    if (!onLadder && (ps->groundEntityNum == ENTITYNUM_NONE || abs(cmd->forwardmove) > 2 ||
                      abs(cmd->rightmove) > 2))
        return;
    vec3_t normal = {0, 0, 0};
    if (!FindLadderNormal(bot, normal))
        return;
    const float mx = input.m_MoveDir[0], my = input.m_MoveDir[1];
    // For an upright face this cross product is the part of the move that runs along the ladder,
    // its sign telling the side.
    float cross = mx * normal[1] - my * normal[0];
    float lengthSq = mx * mx + my * my;
    kboolean sideways = onLadder && fabsf(cross) > 0.5f ? ktrue : kfalse;
    // The move counts as going into the ladder when it points against the normal and within 30
    // degrees of it, since the sine may be at most 0.5. With normal (-1, 0) and move (0.8, 0.3),
    // cross squared is 0.09 against a limit of 0.1825, so it qualifies.
    kboolean into = onLadder && lengthSq > 1e-6f && mx * normal[0] + my * normal[1] < 0 &&
                            cross * cross <= 0.25f * lengthSq
                        ? ktrue
                        : kfalse;
    if (!vertical && !into && !sideways)
        return;
    vec3_t look = {-normal[0], -normal[1], 0};
    // 1.7320508 is the tangent of 60 degrees, so the view tilts about 60 degrees up or down while
    // facing the ladder. A move into the ladder looks up whatever z says, and a purely sideways
    // one stays level.
    look[2] = into || z > 0.5f ? 1.7320508f : z < -0.5f ? -1.7320508f : 0;
    vec3_t angles;
    vectoangles(look, angles);
    SetClientViewAngle(bot, angles);
    // Climbing down also uses a positive forwardmove; the downward view chosen above sets the
    // direction.
    cmd->forwardmove = vertical || into ? (signed char)m : 0;
    if (into)
        cmd->rightmove = 0;
    else
    {
        // The view has just been turned to the ladder, so the rightmove worked out for the old yaw
        // no longer fits. The wanted move is projected again on the new right axis.
        vec3_t yaw = {0, angles[YAW], 0}, right;
        AngleVectors(yaw, nullptr, right, nullptr);
        cmd->rightmove = MoveByte(DotProduct(right, input.m_MoveDir) * m);
    }
}

// The view angles of the facing a bot last asked for and the move axes of its last yaw: a
// bot keeps its facing over many frames and both depend on their input alone (compared bit
// for bit).
typedef struct
{
    vec3_t facing, view;
    float yaw;
    vec3_t forward, right;
    // These flags are needed because a zeroed entry would otherwise match a facing of (0, 0, 0) or
    // a yaw of 0 and hand out results that were never computed.
    kboolean viewValid, axesValid;
} botCommandAngles_t;

// Indexed by client number. A slot taken over by another bot needs no reset, because an entry is
// used only when its stored input matches the new one.
static botCommandAngles_t s_BotCommandAngles[MAX_CLIENTS];

static void BotFacingToView(int number, const vec3_t facing, vec3_t view)
{
    if (number < 0 || number >= MAX_CLIENTS)
    {
        vectoangles(facing, view);
        return;
    }
    botCommandAngles_t& memo = s_BotCommandAngles[number];
    // A byte compare errs on the side of recomputing: 0 and -0 count as different. An unchanged
    // NaN still matches, which a float compare would never allow.
    if (!memo.viewValid || memcmp(memo.facing, facing, sizeof(vec3_t)) != 0)
    {
        VectorCopy(facing, memo.facing);
        vectoangles(facing, memo.view);
        memo.viewValid = ktrue;
    }
    VectorCopy(memo.view, view);
}

static void BotYawAxes(int number, float yaw, vec3_t forward, vec3_t right)
{
    // Only yaw goes in, so the move axes stay level and looking up or down does not shorten the
    // forward command.
    const vec3_t angles = {0, yaw, 0};
    if (number < 0 || number >= MAX_CLIENTS)
    {
        AngleVectors(angles, forward, right, nullptr);
        return;
    }
    botCommandAngles_t& memo = s_BotCommandAngles[number];
    if (!memo.axesValid || memcmp(&memo.yaw, &yaw, sizeof(yaw)) != 0)
    {
        memo.yaw = yaw;
        AngleVectors(angles, memo.forward, memo.right, nullptr);
        memo.axesValid = ktrue;
    }
    VectorCopy(memo.forward, forward);
    VectorCopy(memo.right, right);
}

// Later steps overwrite earlier ones, so their order sets the priority: the move direction first,
// then the movement buttons, then the assists. Besides filling cmd it changes the bot's view
// angles, pm_flags and free climb request.
void NDInterface_BuildUserCommand(gentity_t* bot, const ClientInput& input, usercmd_t* cmd)
{
    gclient_t* client = bot->client;
    playerState_t* ps = &client->ps;
    const BitFlag64& buttons = input.m_ButtonFlags;
    int number = ENTINDEX(bot);

    // Set before the early return further down, so the request follows flag 61 on each command and
    // cannot linger from an earlier one.
    client->vkrNavFreeClimbRequested = buttons.CheckFlag(61) ? ktrue : kfalse;
    // AssistMovement's 0x207 test includes this bit, so it has to be cleared before the jump check
    // or it would hold the jump back.
    ps->pm_flags &= ~0x200;

    memset(cmd, 0, sizeof(*cmd));
    cmd->serverTime = level.time;
    cmd->identClient = (byte)number;

    int weapon = _weaponBotToGame(input.m_CurrentWeapon, bot);
    kboolean reloading = WeaponReloading(ps->weaponstate);
    // The current weapon is sent when the library's weapon has no game equivalent (0) or a reload
    // is running.
    cmd->weapon = (byte)(weapon && !reloading ? weapon : ps->weapon);

    // Respawn and use share one command bit.
    if (buttons.CheckFlag(BOT_BUTTON_RESPAWN) || buttons.CheckFlag(BOT_BUTTON_USE))
        cmd->buttons |= 64;
    if (buttons.CheckFlag(BOT_BUTTON_ATTACK1))
        cmd->buttons |= 1;
    if (buttons.CheckFlag(BOT_BUTTON_WALK))
        cmd->buttons |= 16;
    else if (buttons.CheckFlag(BOT_BUTTON_SPRINT))
        cmd->buttons |= 32;

    if (buttons.CheckFlag(BOT_BUTTON_ATTACK2))
        cmd->wbuttons |= 1;
    if (buttons.CheckFlag(BOT_BUTTON_DROP))
        cmd->wbuttons |= 64;
    kboolean prone = (ps->eFlags & 0x80000) ? ktrue : kfalse;
    // The prone bit acts as a toggle, so it is pressed only when the wanted stance differs from
    // the present one. A bot that is prone and still asks for prone sends nothing; once it stops
    // asking, the bit goes out to stand it up.
    if ((buttons.CheckFlag(BOT_BUTTON_PRONE) ? ktrue : kfalse) != prone)
        cmd->wbuttons |= 128;
    if (buttons.CheckFlag(BOT_BUTTON_AIM))
        cmd->wbuttons |= 2;
    if (buttons.CheckFlag(BOT_BUTTON_LEANLEFT))
        cmd->wbuttons |= 16;
    else if (buttons.CheckFlag(BOT_BUTTON_LEANRIGHT))
        cmd->wbuttons |= 32;
    if (buttons.CheckFlag(BOT_BUTTON_RELOAD) && !reloading)
        cmd->wbuttons |= 8;

    // In these states the command carries no attack, view change or movement. Bit 64 is kept, so a
    // respawn request still goes out.
    if (ps->pm_type > PM_SPECTATOR || (ps->pm_flags & (0x4000 | 0x8000)))
    {
        cmd->buttons &= ~1;
        cmd->wbuttons &= ~1;
        return;
    }

    vec3_t facing, view;
    VectorCopy(input.m_Facing, facing);
    BotFacingToView(number, facing, view);
    SetClientViewAngle(bot, view);

    // Walking halves the command size. Because the walk bit is tested here, it must be decided
    // before this point.
    float m = (cmd->buttons & 16) ? 64.0f : 127.0f;
    vec3_t forward, right;
    BotYawAxes(number, view[YAW], forward, right);
    // Splits the world-space move into parts along the view. At yaw 90 forward is (0, 1, 0) and
    // right is (1, 0, 0), so a move of (1, 0, 0) becomes rightmove 127, or 64 when walking.
    cmd->forwardmove = MoveByte(DotProduct(forward, input.m_MoveDir) * m);
    cmd->rightmove = MoveByte(DotProduct(right, input.m_MoveDir) * m);
    signed char full = (signed char)m;
    // Movement buttons replace the projected values. When opposite buttons are both down the later
    // test wins: back over forward, left over right, crouch over jump.
    if (buttons.CheckFlag(BOT_BUTTON_FWD) || buttons.CheckFlag(BOT_BUTTON_MOVEUP))
        cmd->forwardmove = full;
    if (buttons.CheckFlag(BOT_BUTTON_BACK) || buttons.CheckFlag(BOT_BUTTON_MOVEDN))
        cmd->forwardmove = (signed char)-full;
    if (buttons.CheckFlag(BOT_BUTTON_RSTRAFE))
        cmd->rightmove = full;
    if (buttons.CheckFlag(BOT_BUTTON_LSTRAFE))
        cmd->rightmove = (signed char)-full;
    if (buttons.CheckFlag(BOT_BUTTON_JUMP))
        cmd->upmove = full;
    if (buttons.CheckFlag(BOT_BUTTON_CROUCH))
        cmd->upmove = (signed char)-full;

    // The assists run last because they replace the view and movement set above, and FreeClimb
    // must come before LadderAssist so that its result can end the chain.
    AssistMovement(bot, input, cmd);
    if (FreeClimb(bot, input, cmd))
        return;
    LadderAssist(bot, input, cmd, m);
}

class NDInterface : public IEngineInterface
{
  public:
    // Returns the client slot, or -1 on failure. Once a slot has been allocated, each failing path
    // has to free it again.
    int AddBot(const MessageHelper& data) override
    {
        const Msg_Addbot* msg = data.Get<Msg_Addbot>();
        if (!msg)
            return -1;
        int slot = trap_BotAllocateClient(0);
        if (slot < 0)
        {
            PrintError("Could not add bot!");
            PrintError("No free slots!");
            return -1;
        }
        if (slot >= MAX_CLIENTS)
        {
            trap_BotFreeClient(slot);
            return -1;
        }
        // The extra byte guarantees a terminator even when the message fills its whole name array.
        char name[sizeof(msg->m_Name) + 1];
        memcpy(name, msg->m_Name, sizeof(msg->m_Name));
        name[sizeof(msg->m_Name)] = 0;

        Bot_SetVexabotMark(slot, ktrue);
        char userinfo[MAX_INFO_STRING];
        // Info_SetValueForKey extends the string it is given, so the buffer must start as a valid
        // empty string.
        userinfo[0] = 0;
        Info_SetValueForKey(userinfo, "name", name);
        Info_SetValueForKey(userinfo, "vkr_vexabot", "1");
        Info_SetValueForKey(userinfo, "rate", "25000");
        Info_SetValueForKey(userinfo, "snaps", "20");
        Info_SetValueForKey(userinfo, "ip", "localhost");
        // The slot number makes the guid differ between bots: slot 5 starts with VEXABOT05.
        // Bot_ReservedGuid recognises the same prefix.
        Info_SetValueForKey(userinfo, "cl_guid",
                            va(VEXABOT_GUID_PREFIX "%02d%s", slot, "00000000000000000000000"));
        Info_SetValueForKey(userinfo, "cl_punkbuster", "0");
        Info_SetValueForKey(userinfo, "cl_anonymous", "0");
        // Stored before connecting, because ClientConnect receives just the slot and two flags,
        // not the userinfo itself.
        trap_SetUserinfo(slot, userinfo);

        const char* refusal = ClientConnect(slot, ktrue, ktrue);
        // Connecting can also fail without a reason string, which shows as an entity not in use.
        // Both cases undo the mark and the slot, but only the first has text to print.
        if (refusal || !g_entities[slot].inuse)
        {
            if (refusal)
                PrintError(va("Could not connect bot: %s", refusal));
            Bot_SetVexabotMark(slot, kfalse);
            trap_BotFreeClient(slot);
            return -1;
        }
        return slot;
    }

    // A game id other than -1 selects one slot and the name is ignored. With -1 the name decides,
    // and all library bots with that name are dropped, not just the first.
    void RemoveBot(const MessageHelper& data) override
    {
        const Msg_Kickbot* msg = data.Get<Msg_Kickbot>();
        if (!msg)
            return;
        if (msg->m_GameId != -1)
        {
            if (Bot_Interface_IsVexabot(msg->m_GameId))
                trap_DropClient(msg->m_GameId, "disconnected", 0);
            else
                PrintError(va("kickbot: no bot in slot %d", msg->m_GameId));
            return;
        }
        // Both names go through the same length limit and cleaning before the compare, so a long
        // name cut on one side is cut alike on the other.
        char wanted[36];
        K_strncpyz(wanted, msg->m_Name, sizeof(wanted));
        K_CleanStr(wanted);
        int dropped = 0;
        for (int i = 0; i < g_maxclients.integer && i < MAX_CLIENTS; i++)
        {
            if (!g_entities[i].inuse || !g_entities[i].client || !Bot_Interface_IsVexabot(i))
                continue;
            char name[36];
            K_strncpyz(name, g_entities[i].client->pers.netname, sizeof(name));
            K_CleanStr(name);
            if (!K_stricmp(name, wanted))
            {
                trap_DropClient(i, "disconnected", 0);
                dropped++;
            }
        }
        if (!dropped)
            PrintError(va("kickbot: no bot named %s", wanted));
    }

    // Tries a loadout for the new side first and calls SetTeam only if one is found. On failure
    // the latched class and weapons are put back, so a refused change leaves the bot's earlier
    // choice intact.
    obResult ChangeTeam(int client, int newteam, const MessageHelper*) override
    {
        gclient_t* cl = LibraryBotClient(client);
        if (!cl)
            return InvalidEntity;
        gentity_t* bot = &g_entities[client];
        // A value that is neither allies nor axis leaves the side to PickTeam, and anything but
        // TEAM_AXIS from it counts as allies.
        const char* teamName = newteam == ND_TEAM_ALLIES       ? "allies"
                               : newteam == ND_TEAM_AXIS       ? "axis"
                               : PickTeam(client) == TEAM_AXIS ? "axis"
                                                               : "allies";
        team_t wanted = !strcmp(teamName, "axis") ? TEAM_AXIS : TEAM_ALLIES;
        team_t current = cl->sess.sessionTeam;
        kboolean initialJoin = cl->pers.connected == CON_CONNECTING ? ktrue : kfalse;
        // only a first connect leaves the begin to the library
        kboolean addedNow = initialJoin && cl->pers.initialSpawn ? ktrue : kfalse;
        if (wanted == current)
        {
            BeginAddedBot(client, addedNow);
            return Success;
        }

        int savedClass = cl->sess.latchPlayerType;
        int savedWeapons[3] = {cl->sess.latchPlayerWeapon, cl->sess.latchPlayerWeapon2,
                               cl->sess.latchPlayerWeapon3};
        // The session team is switched just for the loadout search, so that weapons are judged for
        // the side being joined. It is restored before SetTeam, which must still see the old team
        // to carry out a real change.
        cl->sess.sessionTeam = wanted;
        int playerClass = VKR_VexaClassValid(savedClass) ? savedClass : -1;
        int chosen = VKR_VexaSelectLoadout(bot, playerClass, -1, -1);
        cl->sess.sessionTeam = current;

        if (chosen)
        {
            SetTeam(bot, teamName, initialJoin, (weapon_t)-1, (weapon_t)-1, -1, kfalse);
            // Success is read from the session team, since SetTeam may turn the entry down.
            if (cl->sess.sessionTeam == wanted)
            {
                BeginAddedBot(client, addedNow);
                return Success;
            }
        }
        cl->sess.latchPlayerType = savedClass;
        cl->sess.latchPlayerWeapon = savedWeapons[0];
        cl->sess.latchPlayerWeapon2 = savedWeapons[1];
        cl->sess.latchPlayerWeapon3 = savedWeapons[2];
        // A bot already in the game just gets the failure code. A newly added one is still begun,
        // so that it does not stay stuck in the connecting state.
        if (!initialJoin)
            return InvalidParameter;
        BeginAddedBot(client, addedNow);
        PrintError(va("Bot %s (%d) could not join %s: %s; current team %d.", cl->pers.netname,
                      client, teamName, chosen ? "team entry rejected" : "no available loadout",
                      (int)cl->sess.sessionTeam));
        return InvalidParameter;
    }

    obResult ChangeClass(int client, int newclass, const MessageHelper*) override
    {
        gclient_t* cl = LibraryBotClient(client);
        if (!cl)
            return InvalidEntity;
        int gameClass;
        switch (newclass)
        {
        // Both -1 and 0 mean no particular class, passed on as -1.
        case -1:
        case 0:
            gameClass = -1;
            break;
        case ND_CLASS_SOLDIER:
            gameClass = 0;
            break;
        case ND_CLASS_ENGINEER:
            gameClass = 2;
            break;
        case ND_CLASS_COVERTOPS:
            gameClass = 4;
            break;
        default:
            return InvalidParameter;
        }
        gentity_t* bot = &g_entities[client];
        // Without a side there is no loadout to choose, so the class is only latched. ChangeTeam
        // reads it back as savedClass when the bot joins.
        if (cl->sess.sessionTeam != TEAM_AXIS && cl->sess.sessionTeam != TEAM_ALLIES)
        {
            cl->sess.latchPlayerType = gameClass;
            return Success;
        }
        // If the class is unchanged and both latched weapons are still available, the loadout is
        // kept rather than chosen anew. The second check also takes the first weapon, so the pair
        // is judged together.
        if (gameClass == cl->sess.latchPlayerType &&
            VKR_VexaWeaponAvailable(bot, gameClass, cl->sess.latchPlayerWeapon, 1, 0) &&
            VKR_VexaWeaponAvailable(bot, gameClass, cl->sess.latchPlayerWeapon2, 2,
                                    cl->sess.latchPlayerWeapon))
            return Success;
        return VKR_VexaSelectLoadout(bot, gameClass, -1, -1) ? Success : InvalidParameter;
    }

    void UpdateBotInput(int client, const ClientInput& input) override
    {
        if (!LibraryBotClient(client))
            return;
        usercmd_t cmd;
        // The command may be left uninitialised above because the builder zeroes it first.
        NDInterface_BuildUserCommand(&g_entities[client], input, &cmd);
        trap_BotUserCommand(client, &cmd);
    }

    void BotCommand(int client, const char* cmd) override
    {
        if (!LibraryBotClient(client) || !cmd)
            return;
        // Leading blanks are skipped before the test below, so " kill" is caught just like "kill".
        while (*cmd == ' ' || *cmd == '\t')
            cmd++;
        if ((g_gamestate.integer == 1 || g_gamestate.integer == 2) && FirstWordIsKill(cmd))
            return;
        // Commands longer than the buffer are cut to fit.
        char command[MAX_STRING_CHARS];
        K_strncpyz(command, cmd, sizeof(command));
        trap_EA_Command(client, command);
    }

    // ---- traces and entity queries ----
    obBool IsInPVS(const float* pos, const float* target) override
    {
        // A null position counts as not visible, and the engine is not asked.
        return pos && target && trap_InPVS(pos, target) ? True : False;
    }
    obResult TraceLine(obTraceResult& result, const float* start, const float* end, const AABB* box,
                       int mask, int user, obBool usePvs) override
    {
        return ND_TraceLine(result, start, end, box, mask, user, usePvs);
    }
    int GetPointContents(const float* pos) override { return ND_GetPointContents(pos); }
    GameEntity GetLocalGameEntity() override { return ND_EntityFromID(0); }
    GameEntity FindEntityInSphere(const float* pos, float radius, GameEntity start,
                                  int classId) override
    {
        return ND_FindEntityInSphere(pos, radius, start, classId);
    }
    int GetEntityClass(const GameEntity ent) override { return ND_GetEntityClass(ent); }
    obResult GetEntityCategory(const GameEntity ent, BitFlag32& category) override
    {
        return ND_GetEntityCategory(ent, category);
    }
    obResult GetEntityFlags(const GameEntity ent, BitFlag64& flags) override
    {
        return ND_GetEntityFlags(ent, flags);
    }
    obResult GetEntityPowerups(const GameEntity ent, BitFlag64&) override
    {
        // Success tells the caller that the entity exists; the powerup flags are left as they were
        // passed in.
        return EntityFromHandle(ent) ? Success : InvalidEntity;
    }
    obResult GetEntityEyePosition(const GameEntity ent, float* pos) override
    {
        return ND_GetEntityEyePosition(ent, pos);
    }
    obResult GetEntityBonePosition(const GameEntity ent, int, float* pos) override
    {
        // The bone number is ignored, and the entity's own position is returned for any bone.
        return ND_GetEntityPosition(ent, pos);
    }
    obResult GetEntityOrientation(const GameEntity ent, float* fwd, float* right,
                                  float* up) override
    {
        return ND_GetEntityOrientation(ent, fwd, right, up);
    }
    obResult GetEntityVelocity(const GameEntity ent, float* velocity) override
    {
        return ND_GetEntityVelocity(ent, velocity);
    }
    obResult GetEntityPosition(const GameEntity ent, float* pos) override
    {
        return ND_GetEntityPosition(ent, pos);
    }
    obResult GetEntityLocalAABB(const GameEntity ent, AABB& aabb) override
    {
        return ND_GetEntityLocalAABB(ent, aabb);
    }
    obResult GetEntityWorldAABB(const GameEntity ent, AABB& aabb) override
    {
        return ND_GetEntityWorldAABB(ent, aabb);
    }
    obResult GetEntityWorldOBB(const GameEntity ent, float* center, float* axis0, float* axis1,
                               float* axis2, float* extents) override
    {
        return ND_GetEntityWorldOBB(ent, center, axis0, axis1, axis2, extents);
    }
    obResult GetEntityGroundEntity(const GameEntity ent, GameEntity& moveent) override
    {
        return ND_GetEntityGroundEntity(ent, moveent);
    }
    GameEntity GetEntityOwner(const GameEntity ent) override { return ND_GetEntityOwner(ent); }
    int GetEntityTeam(const GameEntity ent) override
    {
        return _GetEntityTeam(EntityFromHandle(ent));
    }
    const char* GetEntityName(const GameEntity ent) override
    {
        return _GetEntityName(EntityFromHandle(ent));
    }
    obResult GetCurrentWeaponClip(const GameEntity ent, FireMode, int& curclip,
                                  int& maxclip) override
    {
        return ND_GetCurrentWeaponClip(ent, curclip, maxclip);
    }
    obResult GetCurrentAmmo(const GameEntity ent, int weaponId, FireMode, int& cur,
                            int& max) override
    {
        return ND_GetCurrentAmmo(ent, weaponId, cur, max);
    }
    int GetGameTime() override { return level.time; }
    void GetGoals() override { ND_GetGoals(); }
    void GetPlayerInfo(obPlayerInfo& info) override { ND_GetPlayerInfo(info); }
    obResult InterfaceSendMessage(const MessageHelper& data, const GameEntity ent) override
    {
        return ND_SendMessage(data, ent);
    }
    // nothing is drawn here; a dedicated server tells the library it was
    bool DebugLine(const float*, const float*, const obColor&, float) override
    {
        return g_dedicated.integer != 0;
    }
    bool DebugArrow(const float*, const float*, const obColor&, float) override
    {
        return g_dedicated.integer != 0;
    }
    bool DebugRadius(const float*, const float, const obColor&, float) override
    {
        return g_dedicated.integer != 0;
    }
    bool DebugBox(const float*, const float*, const obColor&, float) override { return false; }
    bool DebugPolygon(const obVec3*, const int, const obColor&, float, int) override
    {
        return false;
    }
    bool PrintScreenText(const float*, float, const obColor&, const char*) override
    {
        return false;
    }
    void PrintError(const char* msg) override { ND_PrintError(msg); }
    void PrintMessage(const char* msg) override { ND_PrintMessage(msg); }
    const char* GetMapName() override
    {
        // The buffer is static, so the returned pointer outlives the call, but the next call
        // overwrites its text.
        static char map[MAX_QPATH];
        K_strncpyz(map, level.rawmapname, sizeof(map));
        return map;
    }
    void GetMapExtents(AABB& aabb) override { ND_GetMapExtents(aabb); }
    GameEntity EntityFromID(const int gameId) override { return ND_EntityFromID(gameId); }
    GameEntity EntityByName(const char* name) override { return ND_EntityByName(name); }
    int IDFromEntity(const GameEntity ent) override { return ND_IDFromEntity(ent); }
    bool DoesEntityStillExist(const GameEntity& hndl) override
    {
        return ND_DoesEntityStillExist(hndl);
    }
    int GetAutoNavFeatures(AutoNavFeature*, int) override { return 0; }
    const char* GetGameName() override { return "VKR2 1.0.4"; }
    const char* GetModName() override { return "vkr2"; }
    const char* GetModVers() override { return "1.0.4"; }
    const char* GetBotPath() override { return Vexabot_GetLibraryPath(); }
    const char* GetLogPath() override { return ND_GetLogPath(); }
};

IEngineInterface* NDInterface_Create(void)
{
    // The object comes from new and belongs to the caller.
    return new NDInterface();
}

// Tests only the start of the guid, so any slot number and ending match. Bots made by AddBot match
// as well, so a true result alone does not tell them from other clients using the prefix.
kboolean Bot_ReservedGuid(const char* userinfo)
{
    const char* guid = Info_ValueForKey(userinfo, "cl_guid");
    return !K_stricmpn(guid, VEXABOT_GUID_PREFIX, (int)strlen(VEXABOT_GUID_PREFIX)) ? ktrue
                                                                                    : kfalse;
}
