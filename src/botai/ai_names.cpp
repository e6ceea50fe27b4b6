// Client names, the named waypoint pool and the state predicates of the built-in bots.
#include <cctype>
#include <cstring>

#include "ai_names.h"
#include "g_items.h"

// One static array serves all bots. Records are lent out by pointer and are never allocated or
// released, only moved between the free list and the callers' lists.
static bot_waypoint_t botai_waypoints[MAX_BOT_WAYPOINTS];
// Null both when all records are lent out and before BotInitWaypoints has run, so creating a
// waypoint too early looks just like an exhausted pool.
static bot_waypoint_t* botai_freewaypoints;

#define CLIENT_OUT_OF_RANGE "[client out of range]"
#define PMF_LIMBO_FLAG      0x4000
#define ENTINFO_SHOOTING    0x80
#define ENTINFO_CHATTING    0x200

static void PlayerConfigString(int client, char* buf, int size)
{
    // Player strings lie in a row starting at CS_PLAYERS. The number is not checked here; an
    // out-of-range one would read some other config string.
    trap_GetConfigstring(CS_PLAYERS + client, buf, size);
}

// Returns the caller's own buffer so the call can sit inside an expression. A bad client number is
// reported and yields the placeholder text instead of a skin.
char* ClientSkin(int client, char* skin, int size)
{
    if (client < 0 || client >= MAX_CLIENTS)
    {
        BotAI_Print(PRT_ERROR, "ClientSkin: client out of range\n");
        K_strncpyz(skin, CLIENT_OUT_OF_RANGE, size);
        return skin;
    }
    char buf[MAX_INFO_STRING];
    PlayerConfigString(client, buf, sizeof(buf));
    K_strncpyz(skin, Info_ValueForKey(buf, "model"), size);
    return skin;
}

// removes from the first bracket through the other one, whichever comes first
static void RemoveBracketTag(char* name)
{
    char* open = strchr(name, '[');
    char* close = strchr(name, ']');
    if (!open || !close)
        return;
    // Either order counts as a tag: "[abc]joe" becomes "joe", and "a]b[c" becomes "ac".
    char* from = open < close ? open : close;
    char* to = open < close ? close : open;
    // Source and target overlap, hence memmove; the extra 1 carries the closing zero along.
    memmove(from, to + 1, strlen(to + 1) + 1);
}

// Reduces a display name to lower-case letters, digits and underscores. "[TAG] Mr Joe-1" loses its
// spaces, then the tag, then the "Mr", and the last filter turns "Joe-1" into "joe1". The order
// matters: filtering first would delete the brackets and leave the letters of the tag in the name.
char* EasyClientName(int client, char* buf, int size)
{
    char name[128];
    if (client < 0 || client >= MAX_CLIENTS)
    {
        BotAI_Print(PRT_ERROR, "ClientName: client out of range\n");
        K_strncpyz(name, CLIENT_OUT_OF_RANGE, sizeof(name));
    }
    else
    {
        char info[MAX_INFO_STRING];
        PlayerConfigString(client, info, sizeof(info));
        K_strncpyz(name, Info_ValueForKey(info, "n"), sizeof(name));
        K_CleanStr(name);
    }
    // The text is packed in place: kept never runs ahead of i, so no character is overwritten
    // before it is read.
    int kept = 0;
    for (int i = 0; name[i]; i++)
    {
        // Clears the top bit, which maps 0xE1 to 0x61, the letter a.
        char c = (char)((unsigned char)name[i] & 0x7f);
        if (c != ' ')
            name[kept++] = c;
    }
    name[kept] = '\0';
    RemoveBracketTag(name);
    // The second character is read only after the first has matched, so an empty name is not read
    // past its end.
    if ((name[0] == 'm' || name[0] == 'M') && (name[1] == 'r' || name[1] == 'R'))
        memmove(name, name + 2, strlen(name + 2) + 1);
    kept = 0;
    for (int i = 0; name[i]; i++)
    {
        // isalnum and tolower need a value in the unsigned char range; a negative char would be
        // undefined behaviour.
        unsigned char c = (unsigned char)name[i];
        if (isalnum(c) || c == '_')
            name[kept++] = (char)tolower(c);
    }
    name[kept] = '\0';
    K_strncpyz(buf, name, size);
    return buf;
}

// ---- waypoints

void BotInitWaypoints(void)
{
    // Rebuilds the list without regard to records still lent out. Pointers kept from before may
    // then be handed to someone else, so drop all waypoint lists when calling this.
    botai_freewaypoints = nullptr;
    for (int i = 0; i < MAX_BOT_WAYPOINTS; i++)
    {
        // Each record is pushed on the front, so the last array element is the first to be handed
        // out.
        botai_waypoints[i].next = botai_freewaypoints;
        botai_freewaypoints = &botai_waypoints[i];
    }
}

bot_waypoint_t* BotCreateWayPoint(const char* name, vec3_t origin, int areanum)
{
    bot_waypoint_t* wp = botai_freewaypoints;
    if (!wp)
    {
        BotAI_Print(PRT_WARNING, "BotCreateWayPoint: Out of waypoints\n");
        return nullptr;
    }
    // The head has to move on before memset wipes next, or the rest of the free list would be
    // lost.
    botai_freewaypoints = wp->next;
    // Also leaves next and prev null: the new waypoint belongs to no list until the caller links
    // it.
    memset(wp, 0, sizeof(*wp));
    wp->inuse = 1;
    K_strncpyz(wp->name, name, sizeof(wp->name));
    VectorCopy(origin, wp->goal.origin);
    // Gives the goal a cube of 16 units a side centred on the origin.
    VectorSet(wp->goal.mins, -8, -8, -8);
    VectorSet(wp->goal.maxs, 8, 8, 8);
    wp->goal.areanum = areanum;
    return wp;
}

// Ignores case and returns the first match, so of two waypoints with the same name the one nearer
// the head hides the other. An empty list gives null.
bot_waypoint_t* BotFindWayPoint(bot_waypoint_t* list, const char* name)
{
    for (bot_waypoint_t* wp = list; wp; wp = wp->next)
        if (!K_stricmp(wp->name, name))
            return wp;
    return nullptr;
}

void BotFreeWaypoints(bot_waypoint_t* list)
{
    for (bot_waypoint_t* wp = list; wp;)
    {
        // Saved first because next is about to be redirected into the free list. The caller's head
        // pointer still refers to a pooled record afterwards and has to be cleared; freeing the
        // same list twice would corrupt the pool.
        bot_waypoint_t* next = wp->next;
        wp->inuse = 0;
        wp->next = botai_freewaypoints;
        botai_freewaypoints = wp;
        wp = next;
    }
}

// ---- the carried flag

gentity_t* BotDropFlag(bot_state_t* bs)
{
    gentity_t* ent = &g_entities[bs->client];
    gclient_t* client = ent->client;
    if (!client)
        return nullptr;
    const gitem_t* item = nullptr;
    if (client->ps.powerups[PW_REDFLAG])
    {
        // Maps may name the carried item differently, so "Objective" is tried when the coloured
        // flag is not found.
        item = BG_FindItem("Red Flag");
        if (!item)
            item = BG_FindItem("Objective");
        // Cleared before the launch, so a null result from this function does not mean that the
        // bot still carries the flag.
        client->ps.powerups[PW_REDFLAG] = 0;
    }
    if (client->ps.powerups[PW_BLUEFLAG])
    {
        item = BG_FindItem("Blue Flag");
        if (!item)
            item = BG_FindItem("Objective");
        client->ps.powerups[PW_BLUEFLAG] = 0;
    }
    if (!item)
        return nullptr;
    vec3_t velocity;
    // Sideways speed falls between -20 and 20 on each axis and upward speed between 10 and 20, so
    // the flag drops close to the bot.
    velocity[0] = 40.0f * (BotRandom() - 0.5f);
    velocity[1] = 40.0f * (BotRandom() - 0.5f);
    velocity[2] = 10.0f + 10.0f * BotRandom();
    gentity_t* flag = LaunchItem(item, client->ps.origin, velocity, ent->s.number);
    if (!flag)
        return nullptr;
    // The objective's data moves from the bot to the dropped flag; clearing it on the bot below
    // leaves a single holder.
    flag->s.modelindex2 = ent->s.otherEntityNum2;
    flag->message = ent->message;
    flag->botIgnoreTime = level.time + 2500;
    flag->r.ownerNum = bs->client;
    ent->s.otherEntityNum2 = 0;
    ent->message = nullptr;
    return flag;
}

// ---- predicates

kboolean BotIsDead(bot_state_t* bs)
{
    // Limbo and death come from the bot's stored player state; the health test below uses the live
    // entity and catches a death that state does not show yet.
    if ((bs->cur_ps.pm_flags & PMF_LIMBO_FLAG) || bs->cur_ps.pm_type == PM_DEAD)
        return ktrue;
    return g_entities[bs->client].health <= 0 ? ktrue : kfalse;
}

kboolean BotIsObserver(bot_state_t* bs)
{
    if (bs->cur_ps.pm_type == PM_SPECTATOR)
        return ktrue;
    // The movement type alone does not settle it, so the team number in the player's config string
    // is consulted as well.
    char buf[MAX_INFO_STRING];
    PlayerConfigString(bs->client, buf, sizeof(buf));
    return atoi(Info_ValueForKey(buf, "t")) == TEAM_SPECTATOR ? ktrue : kfalse;
}

kboolean BotIntermission(bot_state_t* bs)
{
    if (level.intermissiontime)
        return ktrue;
    return bs->cur_ps.pm_type == 4 || bs->cur_ps.pm_type == PM_INTERMISSION ? ktrue : kfalse;
}

static int ContentsBelow(bot_state_t* bs)
{
    vec3_t point;
    // Works on a copy, so the probe leaves the bot's origin as it was. With an origin height of
    // 100 the point tested is at 77.
    VectorCopy(bs->origin, point);
    point[2] -= 23;
    return trap_AAS_PointContents(point);
}

kboolean BotInLava(bot_state_t* bs)
{
    return (ContentsBelow(bs) & CONTENTS_LAVA) ? ktrue : kfalse;
}

kboolean BotInSlime(bot_state_t* bs)
{
    return (ContentsBelow(bs) & CONTENTS_SLIME) ? ktrue : kfalse;
}

kboolean BotIsPOW(bot_state_t* bs)
{
    return bs->isPOW ? ktrue : kfalse;
}

kboolean BotSameTeam(bot_state_t* bs, int entnum)
{
    // Guards the array access below; -1, used for "no enemy", simply gives kfalse.
    if (entnum < 0 || entnum >= MAX_GENTITIES)
        return kfalse;
    return OnSameTeam(&g_entities[bs->client], &g_entities[entnum]);
}

kboolean BotCarryingFlag(int client)
{
    if (g_gametype.integer == 0 || g_gametype.integer == 1)
        return kfalse;
    if (client < 0 || client >= MAX_CLIENTS)
        return kfalse;
    gentity_t* ent = &g_entities[client];
    // A dead carrier does not count, even while the powerup is still set.
    if (!ent->client || ent->health <= 0)
        return kfalse;
    return ent->client->ps.powerups[PW_REDFLAG] || ent->client->ps.powerups[PW_BLUEFLAG] ? ktrue
                                                                                         : kfalse;
}

kboolean EntityIsDead(aas_entityinfo_t* entinfo)
{
    // Only client slots can be dead here; other entities give kfalse whatever their health. An
    // unused client slot counts as dead.
    if (entinfo->number < 0 || entinfo->number >= MAX_CLIENTS)
        return kfalse;
    gentity_t* ent = &g_entities[entinfo->number];
    return !ent->inuse || ent->health <= 0 ? ktrue : kfalse;
}

kboolean EntityInLimbo(aas_entityinfo_t* entinfo)
{
    if (entinfo->number < 0 || entinfo->number >= MAX_GENTITIES)
        return kfalse;
    // Entities without a client pointer are not players and are never in limbo, which is why the
    // full entity range can be accepted above.
    gclient_t* client = g_entities[entinfo->number].client;
    return client && (client->ps.pm_flags & PMF_LIMBO_FLAG) ? ktrue : kfalse;
}

kboolean EntityIsShooting(aas_entityinfo_t* entinfo)
{
    return (entinfo->flags & ENTINFO_SHOOTING) ? ktrue : kfalse;
}

kboolean EntityIsChatting(aas_entityinfo_t* entinfo)
{
    return (entinfo->flags & ENTINFO_CHATTING) ? ktrue : kfalse;
}

kboolean EntityIsInvisible(aas_entityinfo_t* entinfo)
{
    (void)entinfo;
    return kfalse;
}

kboolean EntityHasQuad(aas_entityinfo_t* entinfo)
{
    (void)entinfo;
    return kfalse;
}
