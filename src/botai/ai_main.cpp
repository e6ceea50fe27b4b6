// The built-in bot AI's records: set-up over the host bot system, reset, shutdown, one think,
// the view smoothing and the user command built from the host's elementary actions.
#include "ai_main.h"
#include "ai_areas.h"
#include "ai_autonomy.h"
#include "ai_names.h"
#include "ai_team.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "g_bot_utils.h"
#include "g_local.h"

// Keeps one record per bot client slot and carries it through set-up, map reset, thinking, command
// building and shutdown. Set-up loads the character first, because the goal, weapon and chat
// states are loaded from files it names. A think copies the client's player state into the record
// and runs BotDeathmatchAI; BotUpdateInput then turns the actions gathered by the host into
// lastucmd. Between those calls the view angles are stored relative to the delta angles, so both
// entry points convert them to world form and back. The inuse flag guards the slots, and
// ai_numbots spreads the thinks over time.
bot_state_t botstates[MAX_BOTSTATES];
// Raised by set-up and lowered by shutdown. BotScheduleBotThink divides by it, so it should match
// the number of records in use.
int ai_numbots;
// AAS time, in seconds, that must be passed before the entity items are updated again.
float regularupdate_time;
int botTime_EmergencyGoals;
int botTime_FindGoals;
int botTime_FindEnemy;

namespace
{

#define TRAVELFLAGS_ORDINARY        0x013C0FBE
#define TRAVELFLAG_AXIS             0x04000000
#define TRAVELFLAG_ALLIES           0x08000000
#define TRAVELFLAG_AXIS_DISGUISED   0x10000000
#define TRAVELFLAG_ALLIES_DISGUISED 0x02000000
#define DOOR_TEAMS_DISGUISE         4
#define EF_PRONE_BIT                0x80000
#define BINOCULARS_WEAPON           20
#define CHAT_GENDER_FEMALE          1
#define CHAT_GENDER_MALE            2
#define MAX_USERCMD_MOVE            127
#define BOT_BUTTON_GESTURE          0x08
#define BOT_WBUTTON_ZOOM            0x02
#define BOT_BUTTON_ACTIVATE         0x40
#define BOT_WBUTTON_RELOAD          0x08

// view angles between stored (relative to the delta angles) and world form
void AddDeltaAngles(bot_state_t* bs, double sign)
{
    // Delta angles are in units of 65536 to a full turn, so 16384 stands for 90 degrees. A sign of
    // 1.0 gives world angles and -1.0 undoes it, provided cur_ps.delta_angles has not changed in
    // between.
    for (int j = 0; j < 3; j++)
        bs->viewangles[j] = AngleMod((float)((double)bs->viewangles[j] +
                                             sign * bs->cur_ps.delta_angles[j] * 360.0 / 65536.0));
}

gclient_t* BotClientRecord(int client)
{
    // The range is tested before the entity array is indexed. An entity without a client also
    // gives null, so callers must test the result.
    if (client < 0 || client >= MAX_CLIENTS)
        return nullptr;
    return g_entities[client].client;
}

// a move kept within what a signed byte of the command holds
signed char CommandMoveByte(long value)
{
    // Without the clamp the cast would wrap and reverse the move: 200 would become -56. The range
    // is symmetric, so -128 is never produced.
    if (value > MAX_USERCMD_MOVE)
        return MAX_USERCMD_MOVE;
    if (value < -MAX_USERCMD_MOVE)
        return -MAX_USERCMD_MOVE;
    return (signed char)value;
}

void FreeBotWaypointLists(bot_state_t* bs)
{
    // Must run before the record is wiped, since the list heads would be lost with it.
    BotFreeWaypoints(bs->checkpoints);
    bs->checkpoints = nullptr;
    BotFreeWaypoints(bs->patrolpoints);
    bs->patrolpoints = nullptr;
}

int ChatGenderForText(const char* text)
{
    // The cast keeps toupper defined for characters with the high bit set. Only the first letter
    // decides, in either case, and any other character gives 0.
    int first = toupper((unsigned char)text[0]);
    if (first == 'F')
        return CHAT_GENDER_FEMALE;
    if (first == 'M')
        return CHAT_GENDER_MALE;
    return 0;
}

// starting values of a record that was just set up (everything else stays 0)
void SetStartingValues(bot_state_t* bs)
{
    // Zero is a valid client or entity number, so "none" has to be -1; a zeroed enemy field would
    // pass the enemy >= 0 tests and mean client 0.
    bs->enemy = -1;
    bs->altenemy = -1;
    bs->leader = -1;
    bs->leader_tagent = -1;
    bs->returnToLeader = -1;
    bs->weaponnum = -1;
    bs->movementAutonomy = -1;
    bs->commandedWeapon = -1;
    bs->scriptedWeapon = -1;
    bs->scriptAnimTime = -1;
    bs->seekCoverSpot = -1;
    for (int& spot : bs->lastSeekCoverSpots)
        spot = -1;
    bs->script.weaponAutonomy = -1;
    bs->script.movementAutonomy = -1;
    bs->isBotSelectable = ktrue;
    bs->scriptAutonomy = BSA_QUITSCRIPT;
    bs->script.flags &= ~(BSFL_CROUCH | BSFL_PRONE);
    bs->script.data = nullptr;
    bs->scriptedFieldOfView = 120;
    bs->scriptedHearingRange = 750;
    bs->closeHearingRange = 200;
    // Any team text other than "axis", in whatever case, counts as allies; BotAISetupClient uses
    // the same rule for mpTeam.
    const kboolean allies = !K_stricmp(bs->settings.team, "axis") ? kfalse : ktrue;
    bs->visionRange = allies ? 1200 : 750;
    bs->farSeeingRange = allies ? 1500 : 750;
    bs->speedCoefficient = 1.0f;
    bs->fireRate = 1.0f;
    bs->fireRateCheckTime = 0;
    bs->minFireRateCycleTime = 1500;
    bs->maxFireRateCycleTime = 2700;
    bs->coverSpotType = COVER_CHAIN_NONE;
    bs->alertState = AISTATE_RELAXED;
}

// Loads the host states of a new record; frees what was loaded and answers kfalse on failure.
kboolean LoadBotHostStates(bot_state_t* bs, int client)
{
    char file[MAX_CHARACTERISTIC_PATH];
    char name[MAX_CHARACTERISTIC_PATH];
    bs->gs = trap_BotAllocGoalState(client);
    trap_Characteristic_String(bs->character, 40, file, sizeof(file));
    // The load calls answer non-zero on failure. Each failing branch frees the states allocated so
    // far and also the character loaded by the caller, so the caller only has to wipe the record.
    // The move state is allocated later and needs no freeing here.
    if (trap_BotLoadItemWeights(bs->gs, file))
    {
        trap_BotFreeGoalState(bs->gs);
        trap_BotFreeCharacter(bs->character);
        return kfalse;
    }
    bs->ws = trap_BotAllocWeaponState();
    trap_Characteristic_String(bs->character, 3, file, sizeof(file));
    if (trap_BotLoadWeaponWeights(bs->ws, file))
    {
        trap_BotFreeGoalState(bs->gs);
        trap_BotFreeWeaponState(bs->ws);
        trap_BotFreeCharacter(bs->character);
        return kfalse;
    }
    bs->cs = trap_BotAllocChatState();
    trap_Characteristic_String(bs->character, 21, file, sizeof(file));
    trap_Characteristic_String(bs->character, 22, name, sizeof(name));
    if (trap_BotLoadChatFile(bs->cs, file, name))
    {
        trap_BotFreeChatState(bs->cs);
        trap_BotFreeGoalState(bs->gs);
        trap_BotFreeWeaponState(bs->ws);
        trap_BotFreeCharacter(bs->character);
        return kfalse;
    }
    trap_Characteristic_String(bs->character, 1, name, sizeof(name));
    trap_BotSetChatGender(bs->cs, ChatGenderForText(name));
    return ktrue;
}

// Bits are only added, so the command must be zeroed beforehand. It must also run before
// MoveLimitForBot, which reads the walking button set here.
void ButtonsFromActions(const bot_state_t* bs, const bot_input_t* bi, usercmd_t* ucmd)
{
    const int act = bi->actionflags;
    if (act & ACTION_ATTACK)
        ucmd->buttons |= BUTTON_ATTACK;
    if (act & ACTION_TALK)
        ucmd->buttons |= BUTTON_TALK;
    if (act & ACTION_GESTURE)
        ucmd->buttons |= BOT_BUTTON_GESTURE;
    if (act & ACTION_USE)
        ucmd->buttons |= BOT_BUTTON_ACTIVATE;
    if (act & ACTION_WALK)
        ucmd->buttons |= BUTTON_WALKING;
    if (act & ACTION_RELOAD)
        ucmd->wbuttons |= BOT_WBUTTON_RELOAD;
    // The prone button works as a toggle here: it is pressed only when the wanted stance differs
    // from the present one. A prone bot with ACTION_PRONE gets no press, while a prone bot with
    // neither the action nor the script flag gets one, to stand up.
    const kboolean prone = (bs->cur_ps.eFlags & EF_PRONE_BIT) ? ktrue : kfalse;
    if (act & ACTION_PRONE)
    {
        if (!prone)
            ucmd->wbuttons |= WBUTTON_PRONE;
    }
    else
    {
        const kboolean wantProne = (bs->script.flags & BSFL_PRONE) ? ktrue : kfalse;
        if (wantProne != prone)
            ucmd->wbuttons |= WBUTTON_PRONE;
    }
}

// The limit on the moves and, in the co-operative game types, the client's friction.
int MoveLimitForBot(const bot_state_t* bs, const usercmd_t* ucmd)
{
    const kboolean walking = (ucmd->buttons & BUTTON_WALKING) ? ktrue : kfalse;
    // Game types above GT_COOP return here, so neither the lower axis limits nor the friction
    // change applies to them.
    if (g_gametype.integer > GT_COOP)
        return walking ? 64 : MAX_USERCMD_MOVE;
    int limit;
    if (bs->mpTeam == TEAM_AXIS)
        limit = walking ? 24 : 80;
    else
        limit = walking ? 64 : MAX_USERCMD_MOVE;
    // Friction is written to the live client, not to the copy in cur_ps. Both branches set it, so
    // the low value used while walking does not linger once the bot stops or runs.
    if (gclient_t* cl = BotClientRecord(bs->client))
    {
        if (walking && (ucmd->forwardmove || ucmd->rightmove))
            cl->ps.friction = 0.1f;
        else
            cl->ps.friction = 1.0f;
    }
    return limit;
}

// Scales both moves together so that the direction is kept. With a limit of 64, forward 80 and
// right 127 first become 64 and 101, then the second test makes them 40 and 64. That second step
// only shrinks forward, so the first test need not be repeated.
void LimitMoves(usercmd_t* ucmd, int limit)
{
    int forward = ucmd->forwardmove;
    int right = ucmd->rightmove;
    if (forward > limit || forward < -limit)
    {
        int capped = forward > 0 ? limit : -limit;
        right = (int)((float)right * ((float)capped / (float)forward));
        forward = capped;
    }
    if (right > limit || right < -limit)
    {
        int capped = right > 0 ? limit : -limit;
        forward = (int)((float)forward * ((float)capped / (float)right));
        right = capped;
    }
    ucmd->forwardmove = CommandMoveByte(forward);
    ucmd->rightmove = CommandMoveByte(right);
}

// wraps current - ideal into -180..180 as the view smoothing does
double WrappedViewDifference(double current, double ideal)
{
    // Going from 350 to 10 gives 340, which wraps to -20, the short way round. One correction of
    // 360 is enough while the inputs are at most 540 apart.
    double diff = current - ideal;
    if (current > ideal)
    {
        if (diff > 180.0)
            diff -= 360.0;
    }
    else if (diff < -180.0)
    {
        diff += 360.0;
    }
    return diff;
}

// Sprinting has two thresholds so that it does not flicker: it starts only with sprintTime above
// 7000 and then goes on until 199 or less is left. The flag set at the bottom presses the button
// from the next call on.
void UpdateSprint(bot_state_t* bs)
{
    if (bs->lastucmd.buttons & BUTTON_WALKING)
        return;
    gclient_t* cl = BotClientRecord(bs->client);
    if (!cl)
        return;
    if (bs->flags & BFL_SPRINT)
    {
        bs->lastucmd.buttons |= BUTTON_SPRINT;
        if (cl->pmext.sprintTime <= 199)
            bs->flags &= ~BFL_SPRINT;
        return;
    }
    if (cl->pmext.sprintTime <= 7000)
        return;
    // An enemy alone is not enough; the bot must also not have fired during the last second.
    if (bs->enemy >= 0 && bs->last_fire < level.time - 1000)
        bs->flags |= BFL_SPRINT;
    // The leader >= 0 test keeps a goal entity of -1 from matching a leader of -1.
    if (bs->target_goal.entitynum == bs->leader && bs->leader >= 0)
        bs->flags |= BFL_SPRINT;
}

} // namespace

// ---- life of a record

int BotAISetupClient(int client, bot_settings_t* settings)
{
    if (client < 0 || client >= MAX_BOTSTATES || !settings)
        return 0;
    bot_state_t* bs = &botstates[client];
    if (bs->inuse)
    {
        BotAI_Print(4, "client %d already setup\n", client);
        return 0;
    }
    // Nothing has been written to the record yet, so a failure here leaves the slot as it was.
    bs->character = trap_BotLoadCharacter(settings->characterfile, (int)settings->skill);
    if (!bs->character)
    {
        BotAI_Print(4, "couldn't load skill %d from %s\n", (int)settings->skill,
                    settings->characterfile);
        return 0;
    }
    bs->settings = *settings;
    // The helper has already freed its handles and the character. Wiping the record removes the
    // stale numbers, so a later set-up of this slot starts from zero.
    if (!LoadBotHostStates(bs, client))
    {
        memset(bs, 0, sizeof(*bs));
        return 0;
    }

    bs->inuse = 1;
    bs->client = client;
    bs->entitynum = client;
    bs->setupcount = 4;
    bs->ms = trap_BotAllocMoveState();
    bs->walker = trap_Characteristic_BFloat(bs->character, 48, 0, 1);
    SetStartingValues(bs);

    // The team must be settled first: the class and weapon suggestions are asked for it, and
    // BotGetInitialAttributes reads it below.
    bs->mpTeam = !K_stricmp(settings->team, "axis") ? TEAM_AXIS : TEAM_ALLIES;
    bs->mpClass = BotSuggestClass(bs, bs->mpTeam);
    bs->mpWeapon = BotSuggestWeapon(bs, bs->mpTeam);
    if (gclient_t* cl = BotClientRecord(client))
    {
        cl->sess.latchPlayerType = bs->mpClass;
        cl->sess.latchPlayerWeapon = bs->mpWeapon;
        cl->sess.latchPlayerWeapon2 = 0;
    }

    // The count has to include the new bot before scheduling, because inuse is already set and the
    // offsets are shares of this count.
    ai_numbots++;
    BotScheduleBotThink();
    BotGetInitialAttributes(bs);
    return 1;
}

int BotAIShutdownClient(int client)
{
    // Shutdown answers 0 for success and non-zero for failure, the reverse of BotAISetupClient.
    if (client < 0 || client >= MAX_BOTSTATES || !botstates[client].inuse)
        return 23;
    bot_state_t* bs = &botstates[client];
    // The log is closed while its handle is still known; the wipe below clears it along with the
    // host state handles, so everything is released before that point.
    if (bs->script.logFile && (bs->script.flags & BSFL_LOGGING))
    {
        bs->script.flags &= ~BSFL_LOGGING;
        trap_FS_FCloseFile(bs->script.logFile);
        bs->script.logFile = 0;
    }
    trap_BotFreeMoveState(bs->ms);
    trap_BotFreeGoalState(bs->gs);
    trap_BotFreeChatState(bs->cs);
    trap_BotFreeWeaponState(bs->ws);
    trap_BotFreeCharacter(bs->character);
    FreeBotWaypointLists(bs);
    memset(bs, 0, sizeof(*bs));
    ai_numbots--;
    return 0;
}

void BotResetState(bot_state_t* bs)
{
    if (!bs)
        return;
    // The settings, player state, identity and host handles are saved across the wipe. The host
    // states are then reset in place instead of being allocated again, so the handles stay valid
    // for shutdown.
    const bot_settings_t settings = bs->settings;
    const playerState_t ps = bs->cur_ps;
    const int inuse = bs->inuse, client = bs->client, entitynum = bs->entitynum;
    const int character = bs->character, ms = bs->ms, gs = bs->gs, cs = bs->cs, ws = bs->ws;

    FreeBotWaypointLists(bs);
    memset(bs, 0, sizeof(*bs));

    bs->settings = settings;
    bs->cur_ps = ps;
    bs->inuse = inuse;
    bs->client = client;
    bs->entitynum = entitynum;
    bs->character = character;
    bs->ms = ms;
    bs->gs = gs;
    bs->cs = cs;
    bs->ws = ws;
    // A handle of 0 means there is no such state, and its reset is skipped.
    if (bs->ms)
        trap_BotResetMoveState(bs->ms);
    if (bs->gs)
        trap_BotResetGoalState(bs->gs);
    if (bs->ws)
        trap_BotResetWeaponState(bs->ws);
    if (bs->gs)
        trap_BotResetAvoidGoals(bs->gs);
    if (bs->ms)
        trap_BotResetAvoidReach(bs->ms);
    bs->returnToLeader = -1;
}

int BotAILoadMap(int restart)
{
    if (!restart)
    {
        vmCvar_t mapname;
        trap_Cvar_Register(&mapname, "mapname", "", CVAR_SERVERINFO | CVAR_ROM);
        trap_BotLibLoadMap(mapname.string);
    }
    else
    {
        trap_BotLibLoadMap(nullptr);
    }
    for (bot_state_t& bs : botstates)
    {
        if (!bs.inuse)
            continue;
        BotResetState(&bs);
        bs.setupcount = 4;
    }
    BotSetupDeathmatchAI();
    BotSpawnSpecialEntities();
    // level.time is in milliseconds, while the host's frame time is in seconds.
    trap_BotLibStartFrame((float)level.time / 1000);
    return 0;
}

// ---- thinking

int BotAI(int client, float thinktime)
{
    trap_EA_ResetInput(client, nullptr);
    if (client < 0 || client >= MAX_BOTSTATES || !botstates[client].inuse)
    {
        BotAI_Print(4, "client %d hasn't been setup\n", client);
        return 19;
    }
    bot_state_t* bs = &botstates[client];
    gentity_t* ent = &g_entities[client];
    // When the entity is not in use, the player state of the previous think stays in cur_ps.
    if (ent->inuse && ent->client)
        bs->cur_ps = ent->client->ps;
    // Set-up leaves -1 here, so the first think takes over the weapon the client already holds.
    if (bs->weaponnum == -1)
        bs->weaponnum = bs->cur_ps.weapon;
    if (ent->client)
        bs->sess = ent->client->sess;
    bs->mpTeam = bs->sess.sessionTeam;

    // the host's console messages for the bot are not used
    char message[1024];
    while (trap_BotGetServerCommand(client, message, sizeof(message)))
    {
    }

    // Needs the fresh cur_ps from above, which holds the delta angles. The matching call at the
    // end takes them off again, so a return added in between would leave the stored angles in
    // world form.
    AddDeltaAngles(bs, 1.0);
    VectorCopy(bs->cur_ps.origin, bs->origin);
    VectorCopy(bs->origin, bs->eye);
    bs->eye[2] += bs->cur_ps.viewheight;
    bs->thinktime = thinktime;
    bs->tfl = BotTravelFlagsForClient(client);
    // An area of 0 means none was found. The last known area is then kept, so that
    // BotGoalTravelTime still has a start for its route.
    if (int area = BotPointAreaNum(client, bs->origin))
        bs->areanum = area;

    if (bot_profile.integer == 3)
    {
        int start = trap_Milliseconds();
        BotDeathmatchAI(bs, thinktime);
        G_Printf("Time for BotDeathmatchAI: %s: %i\n", ent->client ? ent->client->pers.netname : "",
                 trap_Milliseconds() - start);
    }
    else
    {
        BotDeathmatchAI(bs, thinktime);
    }

    // Copied after the AI has run, so a class changed during this think reaches the client's
    // session.
    if (ent->client)
        ent->client->sess.latchPlayerType = bs->mpClass;
    AddDeltaAngles(bs, -1.0);
    return 0;
}

// The order matters: angles go to world form, the smoothed view is passed to the host, and only
// then is the host's input read back with that view in it.
void BotUpdateInput(bot_state_t* bs, int time)
{
    AddDeltaAngles(bs, 1.0);
    BotChangeViewAngles(bs, (float)time / 1000);
    bot_input_t bi;
    memset(&bi, 0, sizeof(bi));
    trap_EA_GetInput(bs->client, (float)time / 1000, &bi);
    // a held attack must not also respawn
    if ((bi.actionflags & ACTION_RESPAWN) && (bs->lastucmd.buttons & BUTTON_ATTACK))
        bi.actionflags &= ~(ACTION_RESPAWN | ACTION_ATTACK);
    // This zeroes lastucmd before filling it, so the test for a held attack above has to come
    // first to see the previous command.
    BotInputToUserCommand(bs, &bi, &bs->lastucmd, bs->cur_ps.delta_angles, time);
    UpdateSprint(bs);
    // Comes after the moves were limited, so it sets the button without lowering the moves to
    // walking pace.
    if (g_entities[bs->entitynum].missionLevel > level.time + 200)
        bs->lastucmd.buttons |= BUTTON_WALKING;
    bs->lastucmd.serverTime = time;
    AddDeltaAngles(bs, -1.0);
}

void BotInputToUserCommand(bot_state_t* bs, bot_input_t* bi, usercmd_t* ucmd, int* delta_angles,
                           int time)
{
    memset(ucmd, 0, sizeof(*ucmd));
    ucmd->serverTime = time;
    if (bi->actionflags & ACTION_DELAYEDJUMP)
    {
        bi->actionflags &= ~ACTION_DELAYEDJUMP;
        bi->actionflags |= ACTION_JUMP;
    }
    ButtonsFromActions(bs, bi, ucmd);
    if (bi->weapon == BINOCULARS_WEAPON)
        ucmd->wbuttons |= BOT_WBUTTON_ZOOM;
    ucmd->weapon = (byte)bi->weapon;

    for (int j = 0; j < 3; j++)
    {
        // Turns degrees into 16-bit units: 90 becomes 16384 and -90 wraps to 49152. The delta
        // angles are subtracted because the player movement code adds them back.
        int angle = (int)(bi->viewangles[j] * 65536 / 360) & 0xffff;
        ucmd->angles[j] = (short)(angle - delta_angles[j]);
    }

    // Pitch counts only when the wanted direction has a vertical part. Otherwise forward stays
    // level, and looking down does not shorten the forward move.
    vec3_t angles = {bi->dir[2] ? bi->viewangles[PITCH] : 0.0f, bi->viewangles[YAW], 0.0f};
    vec3_t forward, right;
    AngleVectors(angles, forward, right, nullptr);
    // Maps a speed of 400 to the full command value of 127.
    bi->speed = bi->speed * 127 / 400;
    int forwardMove = (int)(bi->speed * DotProduct(forward, bi->dir));
    int rightMove = (int)(DotProduct(right, bi->dir) * bi->speed);
    int upMove = (int)(std::fabs(forward[2]) * bi->dir[2] * bi->speed);

    const int act = bi->actionflags;
    // The action moves are added to the directional ones, so opposite actions cancel out. A sum
    // such as 100 + 127 is cut to 127 by CommandMoveByte below.
    if (act & ACTION_MOVEFORWARD)
        forwardMove += MAX_USERCMD_MOVE;
    if (act & ACTION_MOVEBACK)
        forwardMove -= MAX_USERCMD_MOVE;
    if (act & ACTION_MOVELEFT)
        rightMove -= MAX_USERCMD_MOVE;
    if (act & ACTION_MOVERIGHT)
        rightMove += MAX_USERCMD_MOVE;
    if (act & ACTION_MOVEUP)
        upMove += MAX_USERCMD_MOVE;
    if ((act & ACTION_CROUCH) || (bs->script.flags & BSFL_CROUCH))
        upMove -= MAX_USERCMD_MOVE;
    ucmd->forwardmove = CommandMoveByte(forwardMove);
    ucmd->rightmove = CommandMoveByte(rightMove);
    ucmd->upmove = CommandMoveByte(upMove);

    // Only forward and right are limited; the up move keeps its full range, so crouching is not
    // weakened while walking.
    LimitMoves(ucmd, MoveLimitForBot(bs, ucmd));
}

void BotChangeViewAngles(bot_state_t* bs, float thinktime)
{
    // Brings pitch into signed form, so 350 becomes -10.
    if (bs->ideal_viewangles[PITCH] > 180)
        bs->ideal_viewangles[PITCH] -= 360;
    float factor = 0.15f;
    float rate = 240;
    if (bs->enemy >= 0)
    {
        factor = trap_Characteristic_BFloat(bs->character, 4, 0.01f, 1);
        rate = trap_Characteristic_BFloat(bs->character, 5, 1, 1800);
    }
    // Each step is a fraction of the remaining angle, capped by the turn rate. Without an enemy,
    // 90 degrees off gives 90 * 0.15 = 13.5, but a thinktime of 0.05 allows 240 * 0.05 = 12, so
    // the view turns 12. Roll is left alone.
    const long double maxChange = (long double)rate * thinktime;
    for (int i = 0; i < 2; i++)
    {
        double diff = WrappedViewDifference(bs->viewangles[i], bs->ideal_viewangles[i]);
        long double step = std::fabs((long double)diff) * factor;
        if (step > maxChange)
            step = maxChange;
        bs->viewangles[i] =
            BotChangeViewAngle(bs->viewangles[i], bs->ideal_viewangles[i], (float)step);
    }
    if (bs->viewangles[PITCH] > 180)
        bs->viewangles[PITCH] -= 360;
    trap_EA_View(bs->client, bs->viewangles);
}

// Turns the short way and never past the ideal. From 350 towards 10 with a speed of 12, the move
// of -340 becomes 20, is cut to 12, and 362 wraps to 2. The speed must not be negative, or the
// view would turn away from the ideal.
float BotChangeViewAngle(float angle, float ideal_angle, float speed)
{
    angle = AngleMod(angle);
    ideal_angle = AngleMod(ideal_angle);
    if (angle == ideal_angle)
        return angle;
    float move = ideal_angle - angle;
    if (ideal_angle > angle)
    {
        if (move > 180.0f)
            move -= 360.0f;
    }
    else if (move < -180.0f)
    {
        move += 360.0f;
    }
    if (move > 0)
    {
        if (move > speed)
            move = speed;
    }
    else if (move < -speed)
    {
        move = -speed;
    }
    return AngleMod(angle + move);
}

int BotTravelFlagsForClient(int client)
{
    gclient_t* cl = BotClientRecord(client);
    // A client that is not fully connected gets no travel flags at all.
    if (!level.clients || !cl || cl->pers.connected != CON_CONNECTED)
        return 0;
    int flags = TRAVELFLAGS_ORDINARY;
    const int team = cl->sess.sessionTeam;
    if (team == TEAM_AXIS)
        flags |= TRAVELFLAG_AXIS;
    else if (team == TEAM_ALLIES)
        flags |= TRAVELFLAG_ALLIES;
    const int teamBit = team == TEAM_AXIS ? 1 : team == TEAM_ALLIES ? 2 : 0;
    const int doors = (int)level.doorAllowTeams;
    // The extra flag needs three things together: the doors admit the bot's team, the disguise bit
    // is set, and the bot wears a disguise. A doorAllowTeams of 5 (1 + 4) satisfies the first two
    // for axis but not for allies, who need 2 + 4.
    if (teamBit && (doors & teamBit) && (doors & DOOR_TEAMS_DISGUISE) &&
        cl->ps.powerups[PW_OPS_DISGUISED])
        flags |= team == TEAM_AXIS ? TRAVELFLAG_AXIS_DISGUISED : TRAVELFLAG_ALLIES_DISGUISED;
    return flags;
}

void BotScheduleBotThink(void)
{
    int n = 0;
    for (int i = 0; i < level.numConnectedClients && i < MAX_CLIENTS; i++)
    {
        const int client = level.sortedClients[i];
        if (client < 0 || client >= MAX_BOTSTATES || !botstates[client].inuse)
            continue;
        // Spreads the thinks evenly over one interval: with a thinktime of 100 and four bots the
        // offsets are 0, 25, 50 and 75. The 64-bit product cannot overflow, and a count of 0 gives
        // 0 instead of a division by zero.
        botstates[client].botthink_residual =
            ai_numbots > 0 ? (int)((int64_t)bot_thinktime.integer * n / ai_numbots) : 0;
        n++;
    }
}

void BotGetInitialAttributes(bot_state_t* bs)
{
    // In single player the values depend on the team alone, so mpTeam must be set before the call;
    // otherwise reaction and aim come from the character.
    if (G_IsSinglePlayerGame())
    {
        const kboolean allies = bs->mpTeam == TEAM_ALLIES ? ktrue : kfalse;
        bs->attribs[BOT_REACTION_TIME] = allies ? 0.5f : 1.5f;
        bs->attribs[BOT_AIM_ACCURACY] = allies ? 0.35f : 0.2f;
        bs->attribs[BOT_WIMP_FACTOR] = 0.25f;
        return;
    }
    bs->attribs[BOT_REACTION_TIME] = trap_Characteristic_BFloat(bs->character, 6, 0, 1);
    bs->attribs[BOT_AIM_ACCURACY] = trap_Characteristic_BFloat(bs->character, 7, 0, 1);
    bs->attribs[BOT_WIMP_FACTOR] = 0.01f;
}

void BotAIRegularUpdate(void)
{
    // Lets the item update run at most about once per second of AAS time, however often this is
    // called.
    if (regularupdate_time < trap_AAS_Time())
    {
        trap_BotUpdateEntityItems();
        regularupdate_time = trap_AAS_Time() + 1;
    }
}

void BotPreProcessAI(void) {}

void BotInterbreeding(void)
{
    float ranks[MAX_BOTSTATES];
    // A kill weighs twice as much as a death, so 5 kills and 3 deaths rank as 7. Slots not in use
    // get -1.
    for (int i = 0; i < MAX_BOTSTATES; i++)
        ranks[i] = botstates[i].inuse
                       ? (float)(2 * botstates[i].num_kills - botstates[i].num_deaths)
                       : -1.0f;
    int parent1 = 0, parent2 = 0, child = 0;
    // The indices come from the host, so all three are checked before they pick records.
    if (trap_GeneticParentsAndChildSelection(MAX_BOTSTATES, ranks, &parent1, &parent2, &child) &&
        parent1 >= 0 && parent1 < MAX_BOTSTATES && parent2 >= 0 && parent2 < MAX_BOTSTATES &&
        child >= 0 && child < MAX_BOTSTATES)
    {
        trap_BotInterbreedGoalFuzzyLogic(botstates[parent1].gs, botstates[parent2].gs,
                                         botstates[child].gs);
        trap_BotMutateGoalFuzzyLogic(botstates[child].gs, 1.0f);
    }
    // Runs even when no parents were chosen, so the next round ranks only what happens from now
    // on.
    for (int i = 0; i < level.numConnectedClients && i < MAX_CLIENTS; i++)
    {
        const int client = level.sortedClients[i];
        if (client < 0 || client >= MAX_BOTSTATES || !botstates[client].inuse)
            continue;
        botstates[client].num_kills = 0;
        botstates[client].num_deaths = 0;
    }
}

// ---- queries and small functions

int BotAI_GetClientState(int clientNum, playerState_t* state)
{
    // On failure the output is left untouched, unlike BotAI_GetEntityState, which zeroes it first.
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return 0;
    gentity_t* ent = &g_entities[clientNum];
    if (!ent->inuse || !ent->client)
        return 0;
    *state = ent->client->ps;
    return 1;
}

int BotAI_GetEntityState(int entityNum, entityState_t* state)
{
    memset(state, 0, sizeof(*state));
    if (entityNum < 0 || entityNum >= MAX_GENTITIES)
        return 0;
    gentity_t* ent = &g_entities[entityNum];
    // Entities that are unlinked or marked as not sent to clients are refused, even though they
    // exist.
    if (!ent->inuse || !ent->r.linked || (ent->r.svFlags & SVF_NOCLIENT))
        return 0;
    *state = ent->s;
    return 1;
}

// Works as an iterator: the caller passes the returned value back in until it gets -1. An entity
// that BotAI_GetEntityState refuses gives a zeroed state, but the walk goes on.
int BotAI_GetSnapshotEntity(int clientNum, int sequence, entityState_t* state)
{
    int entNum = trap_BotGetSnapshotEntity(clientNum, sequence);
    if (entNum == -1)
    {
        memset(state, 0, sizeof(*state));
        return -1;
    }
    BotAI_GetEntityState(entNum, state);
    return sequence + 1;
}

void BotAI_BotInitialChat(bot_state_t* bs, const char* type, ...)
{
    (void)bs;
    (void)type;
}

int BotAI_GetNumBots(void)
{
    return ai_numbots;
}

void BotAI_SetNumBots(int numbots)
{
    ai_numbots = numbots;
}

gentity_t* BotFindEntity(gentity_t* from, int fieldofs, char* match)
{
    return G_Find(from, fieldofs, match);
}

// Matches the entity's scriptName, not the player name, and ignores case. With duplicates the
// lowest slot wins, and a null name matches nothing.
bot_state_t* FindBotByName(const char* botName)
{
    for (int i = 0; i < level.maxclients && i < MAX_BOTSTATES; i++)
    {
        const char* name = g_entities[i].scriptName;
        if (botstates[i].inuse && name && botName && !K_stricmp(name, botName))
            return &botstates[i];
    }
    return nullptr;
}

// ---- hooks from the rest of the game

void BotSpeedBonus(int clientNum)
{
    (void)clientNum;
}

void G_SetAASBlockingEntity(gentity_t* ent, int blocking)
{
    (void)ent;
    (void)blocking;
}

void BotRecordTeamDeath(int client)
{
    (void)client;
}

void BotRecordAttack(int src, int dest)
{
    // Only dest is used as an index here, so only dest is checked; src is merely stored.
    if (dest < 0 || dest >= MAX_GENTITIES)
        return;
    g_entities[dest].botLastAttackedEnt = src;
    g_entities[dest].botLastAttackedTime = level.time;
}

void BotSetIdealViewAngles(int clientNum, vec3_t angle)
{
    if (clientNum < 0 || clientNum >= MAX_BOTSTATES || !botstates[clientNum].inuse)
        return;
    // The angles must be in world form, since BotChangeViewAngles compares them with the view
    // after the delta angles were added.
    VectorCopy(angle, botstates[clientNum].ideal_viewangles);
}

void BotInitMovementAutonomyPos(gentity_t* bot)
{
    if (!bot || !bot->client)
        return;
    const int client = bot->s.number;
    if (client < 0 || client >= MAX_BOTSTATES || !botstates[client].inuse)
        return;
    VectorCopy(bot->client->ps.origin, botstates[client].movementAutonomyPos);
    VectorCopy(bot->client->ps.origin, botstates[client].script.movementAutonomyPos);
}

// ---- debugging

void GetBotAutonomies(int clientNum, int* weapAutonomy, int* moveAutonomy)
{
    (void)weapAutonomy;
    if (clientNum < 0 || clientNum >= MAX_BOTSTATES || !botstates[clientNum].inuse)
    {
        *moveAutonomy = 0;
        return;
    }
    *moveAutonomy = BotGetMovementAutonomyLevel(&botstates[clientNum]) + 1;
}

void GetBotAmmo(int clientNum, int* weapon, int* ammo, int* ammoclip)
{
    gclient_t* cl = BotClientRecord(clientNum);
    // The outputs stay unwritten when there is no client, so callers need to give them values
    // beforehand.
    if (!cl)
        return;
    *weapon = cl->ps.weapon;
    *ammo = cl->ps.ammo[BG_FindAmmoForWeapon(*weapon)];
    *ammoclip = cl->ps.ammoclip[BG_FindClipForWeapon(*weapon)];
}
