// What happens in the game, told to the bot library: connections, spawns,
// damage, deaths, firing, fireteams, chat, sounds and map-script announcements.
#include "g_vexabot.h"

#include <cstring>

// Turns game happenings into messages for the bot library. A typical handler checks that the
// library is loaded and that the receiving client is one of its bots, fills an event struct on the
// stack, and passes its address and size to Bot_SendEvent, or to Bot_SendGlobalEvent when no
// single bot is the receiver. Entities travel as handles made by HandleFromEntity, and a null text
// becomes a placeholder here before it is copied into a fixed buffer. A failed guard returns
// silently, so game code may report events for human players too.
static const char* KnownText(const char* text)
{
    return text ? text : "<unknown>";
}

// the library is loaded and the client is one of its bots
static kboolean BotGuard(int client)
{
    // The range test also protects callers, which index g_entities with the same number once this
    // guard has passed.
    return IsVexabotLoaded() && client >= 0 && client < MAX_CLIENTS &&
                   Bot_Interface_IsVexabot(client)
               ? ktrue
               : kfalse;
}

static kboolean FireteamGuard(int client)
{
    // BotGuard has bounded client by the time the flag is read. Fireteam events need SVF_BOT on
    // the entity as well as a bot known to the library.
    return BotGuard(client) && (g_entities[client].r.svFlags & SVF_BOT) ? ktrue : kfalse;
}

static GameEntity HandleOf(gentity_t* ent)
{
    return HandleFromEntity(ent);
}

// ---- connections and spawns ----

void Bot_Event_ClientConnected(int clientNum, int isBot)
{
    if (!IsVexabotLoaded())
        return;
    Event_SystemClientConnected connected;
    connected.m_GameId = clientNum;
    // Just the value 1 counts as a bot; another non-zero value is sent as False.
    connected.m_IsBot = isBot == 1 ? True : False;
    // -2 stays in these two fields for a client that is not a library bot. For a bot it stays in
    // the team when the session has neither Axis nor Allies, and in the class when the latched one
    // is not valid.
    connected.m_DesiredClass = -2;
    connected.m_DesiredTeam = -2;
    if (clientNum >= 0 && clientNum < MAX_CLIENTS && clientNum < level.maxclients &&
        Bot_Interface_IsVexabot(clientNum) && g_entities[clientNum].client)
    {
        const gclient_t* c = g_entities[clientNum].client;
        if (c->sess.sessionTeam == TEAM_AXIS)
            connected.m_DesiredTeam = 1;
        else if (c->sess.sessionTeam == TEAM_ALLIES)
            connected.m_DesiredTeam = 2;
        // The latched class is read here, whereas Bot_Event_Respawn reports sess.playerType.
        if (VKR_VexaClassValid(c->sess.latchPlayerType))
            connected.m_DesiredClass = Bot_PlayerClassGameToBot(c->sess.latchPlayerType);
    }
    Bot_SendGlobalEvent(GAME_CLIENTCONNECTED, &connected, sizeof(connected));
}

void Bot_Event_ClientDisConnected(int clientNum)
{
    // This comes before the loaded check, so the mark is dropped even without the library and does
    // not pass to the next client in the slot.
    if (clientNum >= 0 && clientNum < MAX_CLIENTS)
        Bot_SetVexabotMark(clientNum, kfalse);
    if (!IsVexabotLoaded())
        return;
    Event_SystemClientDisConnected disconnected;
    disconnected.m_GameId = clientNum;
    Bot_SendGlobalEvent(GAME_CLIENTDISCONNECTED, &disconnected, sizeof(disconnected));
}

void Bot_Event_Respawn(int clientNum)
{
    if (!BotGuard(clientNum) || !g_entities[clientNum].client)
        return;
    const gclient_t* c = g_entities[clientNum].client;
    // Team and class are sent before MESSAGE_SPAWN, so both have been reported when the spawn is;
    // the weapons follow last.
    Event_ChangeTeam team;
    team.m_NewTeam = Bot_TeamGameToBot(c->sess.sessionTeam);
    Bot_SendEvent(clientNum, MESSAGE_CHANGETEAM, &team, sizeof(team));
    Event_ChangeClass change;
    change.m_NewClass = Bot_PlayerClassGameToBot(c->sess.playerType);
    Bot_SendEvent(clientNum, MESSAGE_CHANGECLASS, &change, sizeof(change));
    Bot_SendEvent(clientNum, MESSAGE_SPAWN, nullptr, 0);
    ReTransmitWeapons(&g_entities[clientNum]);
}

void Bot_Event_ResetWeapons(int clientNum)
{
    if (BotGuard(clientNum))
        Bot_SendEvent(clientNum, MESSAGE_RESETWEAPONS, nullptr, 0);
}

void Bot_Event_AddWeapon(int clientNum, int weaponId)
{
    // Bot_WeaponGameToBot gives 0 for a weapon the library does not know, and such a weapon is not
    // announced.
    if (!BotGuard(clientNum) || weaponId == 0)
        return;
    Event_AddWeapon add;
    add.m_WeaponId = weaponId;
    Bot_SendEvent(clientNum, MESSAGE_ADDWEAPON, &add, sizeof(add));
}

void Bot_Event_RemoveWeapon(int clientNum, int weaponId)
{
    // Removals are not reported while the player is dead; Bot_Event_Respawn calls
    // ReTransmitWeapons at the next spawn.
    if (!BotGuard(clientNum) || !g_entities[clientNum].client ||
        g_entities[clientNum].client->ps.pm_type == PM_DEAD)
        return;
    Event_RemoveWeapon removed;
    removed.m_WeaponId = weaponId;
    Bot_SendEvent(clientNum, MESSAGE_REMOVEWEAPON, &removed, sizeof(removed));
}

// ---- damage, deaths and firing ----

void Bot_Event_TakeDamage(int client, gentity_t* inflictor)
{
    if (!BotGuard(client))
        return;
    Event_TakeDamage pain;
    // A null inflictor becomes BOT_HANDLE_NONE, so damage without a source entity is still
    // reported.
    pain.m_Inflictor = HandleOf(inflictor);
    Bot_SendEvent(client, PERCEPT_FEEL_PAIN, &pain, sizeof(pain));
}

void Bot_Event_Death(int client, gentity_t* killer, const char* meansOfDeathName)
{
    if (!BotGuard(client))
        return;
    Event_Death death;
    death.m_WhoKilledMe = HandleOf(killer);
    // The copy is cut to the size of the field and terminated, so a long name is shortened instead
    // of overrunning the event.
    K_strncpyz(death.m_MeansOfDeath, KnownText(meansOfDeathName), sizeof(death.m_MeansOfDeath));
    Bot_SendEvent(client, MESSAGE_DEATH, &death, sizeof(death));
}

void Bot_Event_KilledSomeone(int client, gentity_t* victim, const char* meansOfDeathName)
{
    if (!BotGuard(client))
        return;
    Event_KilledSomeone killed;
    killed.m_WhoIKilled = HandleOf(victim);
    K_strncpyz(killed.m_MeansOfDeath, KnownText(meansOfDeathName), sizeof(killed.m_MeansOfDeath));
    Bot_SendEvent(client, MESSAGE_KILLEDSOMEONE, &killed, sizeof(killed));
}

void Bot_Event_FireWeapon(int clientNum, int botWeapon, gentity_t* projectile)
{
    if (!BotGuard(clientNum))
        return;
    Event_WeaponFire fire;
    fire.m_WeaponId = botWeapon;
    // The caller supplies no fire mode, so a shot is reported as Primary whatever the weapon.
    fire.m_FireMode = Primary;
    // A shot that makes no projectile entity can pass null and then carries BOT_HANDLE_NONE.
    fire.m_Projectile = HandleOf(projectile);
    Bot_SendEvent(clientNum, ACTION_WEAPON_FIRE, &fire, sizeof(fire));
}

// Shared path for the messages whose whole payload is one entity: healing, reviving, ammo and
// mines. The handle is sent bare, with no struct around it, so the receiver must read a
// GameEntity.
static void SendEntityEvent(int client, int id, gentity_t* who)
{
    if (!BotGuard(client))
        return;
    GameEntity handle = HandleOf(who);
    Bot_SendEvent(client, id, &handle, sizeof(handle));
}

void Bot_Event_Spectated(int client, int who)
{
    if (!BotGuard(client))
        return;
    Event_Spectated spectated;
    // The spectator goes out as the plain number given by the caller, not as an entity handle.
    spectated.m_WhoSpectatingMe = who;
    Bot_SendEvent(client, MESSAGE_SPECTATED, &spectated, sizeof(spectated));
}

void Bot_Event_Healed(int client, gentity_t* whoDoneIt)
{
    SendEntityEvent(client, MESSAGE_HEALED, whoDoneIt);
}

void Bot_Event_Revived(int client, gentity_t* whoDoneIt)
{
    SendEntityEvent(client, MESSAGE_REVIVED, whoDoneIt);
}

void Bot_Event_ReceivedAmmo(int client, gentity_t* whoDoneIt)
{
    SendEntityEvent(client, ND_EVENT_RECIEVEDAMMO, whoDoneIt);
}

void Bot_Event_PreTriggerMine(int client, gentity_t* mine)
{
    SendEntityEvent(client, ND_EVENT_PRETRIGGER_MINE, mine);
}

void Bot_Event_PostTriggerMine(int client, gentity_t* mine)
{
    SendEntityEvent(client, ND_EVENT_POSTTRIGGER_MINE, mine);
}

void Bot_Event_MortarImpact(int client, vec3_t position)
{
    // A vec3_t parameter is really a float pointer, so it can be null and is tested before
    // VectorCopy reads it.
    if (!BotGuard(client) || !position)
        return;
    Event_MortarImpact_ND impact;
    VectorCopy(position, impact.m_Position);
    Bot_SendEvent(client, ND_EVENT_MORTAR_IMPACT, &impact, sizeof(impact));
}

// ---- chat, voice and sound ----

void Bot_Event_ChatMessage(int to, gentity_t* source, int type, const char* message)
{
    if (!BotGuard(to))
        return;
    Event_ChatMessage chat;
    chat.m_WhoSaidIt = HandleOf(source);
    K_strncpyz(chat.m_Message, KnownText(message), sizeof(chat.m_Message));
    // Types 1 and 3 are heard as team chat and type 2 as private; other values, 0 included, stay
    // global.
    int id = PERCEPT_HEAR_GLOBALCHATMSG;
    if (type == 1 || type == 3)
        id = PERCEPT_HEAR_TEAMCHATMSG;
    else if (type == 2)
        id = PERCEPT_HEAR_PRIVCHATMSG;
    Bot_SendEvent(to, id, &chat, sizeof(chat));
}

void Bot_Event_VoiceMacro(int client, gentity_t* source, int type, const char* macro)
{
    if (!BotGuard(client))
        return;
    Event_VoiceMacro voice;
    voice.m_WhoSaidIt = HandleOf(source);
    K_strncpyz(voice.m_MacroString, KnownText(macro), sizeof(voice.m_MacroString));
    // Voice tells just 1 and 2 apart, so type 3, which is team chat above, goes out as global
    // here.
    int id = PERCEPT_HEAR_GLOBALVOICEMACRO;
    if (type == 1)
        id = PERCEPT_HEAR_TEAMVOICEMACRO;
    else if (type == 2)
        id = PERCEPT_HEAR_PRIVATEVOICEMACRO;
    Bot_SendEvent(client, id, &voice, sizeof(voice));
}

void Bot_Event_Sound(gentity_t* source, int soundType, const char* name)
{
    // A sound has no single receiver, so the loaded check stands alone and no client number is
    // tested.
    if (!IsVexabotLoaded())
        return;
    Event_Sound sound = Event_Sound();
    K_strncpyz(sound.m_SoundName, KnownText(name), sizeof(sound.m_SoundName));
    const GameEntity handle = HandleOf(source);
    // If no position can be found, the origin is zeroed so that it holds a defined value, and the
    // sound is still sent.
    if (ND_GetEntityPosition(handle, sound.m_Origin) != Success)
        VectorClear(sound.m_Origin);
    sound.m_Source = handle;
    sound.m_SoundType = soundType;
    Bot_SendGlobalEvent(GAME_SOUND, &sound, sizeof(sound));
}

// ---- fireteams ----

void Bot_Event_FireTeamCreated(int clientNum, int fireteamNumber)
{
    if (!FireteamGuard(clientNum))
        return;
    Event_FireTeamCreated created;
    created.m_FireTeamNum = fireteamNumber;
    Bot_SendEvent(clientNum, ND_EVENT_FIRETEAM_CREATED, &created, sizeof(created));
}

void Bot_Event_JoinedFireTeam(int clientNum, gentity_t* leader)
{
    if (!FireteamGuard(clientNum))
        return;
    Event_FireTeamJoined joined;
    joined.m_TeamLeader = HandleOf(leader);
    Bot_SendEvent(clientNum, ND_EVENT_FIRETEAM_JOINED, &joined, sizeof(joined));
}

void Bot_Event_LeftFireTeam(int clientNum)
{
    if (!FireteamGuard(clientNum))
        return;
    // The message has no content, yet one zero byte is sent as its payload, unlike MESSAGE_SPAWN,
    // which passes null and size 0.
    char empty = 0;
    Bot_SendEvent(clientNum, ND_EVENT_FIRETEAM_LEFT, &empty, 1);
}

void Bot_Event_FireTeamDestroyed(int clientNum)
{
    if (!FireteamGuard(clientNum))
        return;
    char empty = 0;
    Bot_SendEvent(clientNum, ND_EVENT_FIRETEAM_DISBANDED, &empty, 1);
}

void Bot_Event_InviteFireTeam(int inviterClientNum, int inviteeClientNum)
{
    // The bounds are tested before the flag because the flag test indexes g_entities. The inviter
    // may be a human; the bot test concerns the invitee.
    if (!IsVexabotLoaded() || inviteeClientNum < 0 || inviteeClientNum >= MAX_CLIENTS ||
        !(g_entities[inviteeClientNum].r.svFlags & SVF_BOT))
        return;
    Event_FireTeamInvited invited;
    // An inviter number outside the entity array, such as -1, becomes BOT_HANDLE_NONE and the
    // invitation still goes out.
    invited.m_TeamLeader = inviterClientNum >= 0 && inviterClientNum < MAX_GENTITIES
                               ? HandleOf(&g_entities[inviterClientNum])
                               : GameEntity(BOT_HANDLE_NONE);
    Bot_SendEvent(inviteeClientNum, ND_EVENT_FIRETEAM_INVITED, &invited, sizeof(invited));
}

void Bot_Event_FireTeam_Proposal(int client, int proposed)
{
    if (!FireteamGuard(client))
        return;
    Event_FireTeamProposal proposal;
    // The range test keeps the array access valid; a number outside it sends the proposal with
    // BOT_HANDLE_NONE as invitee.
    proposal.m_Invitee = proposed >= 0 && proposed < MAX_GENTITIES ? HandleOf(&g_entities[proposed])
                                                                   : GameEntity(BOT_HANDLE_NONE);
    Bot_SendEvent(client, ND_EVENT_FIRETEAM_PROPOSAL, &proposal, sizeof(proposal));
}

void Bot_Event_FireTeam_Warn(int client, int warned)
{
    if (!FireteamGuard(client) || warned < 0 || warned >= MAX_CLIENTS)
        return;
    Event_FireTeamWarning warning;
    // client is the one giving the warning and is named in the event; the event itself goes to
    // warned.
    warning.m_WarnedBy = HandleOf(&g_entities[client]);
    Bot_SendEvent(warned, ND_EVENT_FIRETEAM_WARNED, &warning, sizeof(warning));
}

// ---- triggers and small answers ----

void Bot_Util_SendTrigger(gentity_t* ent, gentity_t* activator, const char* tagname,
                          const char* action)
{
    (void)activator;
    if (!IsVexabotLoaded() || !g_BotFunctions.pfnSendTrigger)
        return;
    TriggerInfo info = TriggerInfo();
    K_strncpyz(info.m_TagName, KnownText(tagname), sizeof(info.m_TagName));
    K_strncpyz(info.m_Action, KnownText(action), sizeof(info.m_Action));
    info.m_Entity = HandleOf(ent);
    // The activator is not passed on: the parameter is discarded and the library receives
    // BOT_HANDLE_NONE.
    info.m_Activator = GameEntity(BOT_HANDLE_NONE);
    g_BotFunctions.pfnSendTrigger(info);
}

int Bot_Util_AllowPush(int weaponId)
{
    // Weapons 45 and 49 answer 0 and the rest 1, so a number unknown here allows the push.
    return weaponId == 45 || weaponId == 49 ? 0 : 1;
}

int Bot_Util_CheckForSuicide(gentity_t* ent)
{
    (void)ent;
    return 0;
}
