// Debug views of the built-in AI: its state published in cvars, and the first client made
// to spectate a bot.
#include "ai_main.h"
#include "ai_autonomy.h"
#include "bg_characters.h"
#include "g_local.h"

namespace
{

// Publishes one bot's node, alert state, animations, position, movement autonomy and cover spot in
// bot_debug_ cvars, and points a spectating first client at a bot. BotDebug takes the values from
// the bot's botstates record and turns numbers into text with the two name helpers; for a client
// number without a running bot it sets placeholders instead. BotDebugViewClient works apart from
// it and writes only the spectator's session.
#define ANIM_TOGGLE_BIT      0x200
#define BOT_DEBUG_VIEW_LEVEL 10

const char* AlertStateName(int state)
{
    // The bound below relies on AISTATE_COMBAT being 3, the index of the last name; a state added
    // after it needs a name here too.
    static const char* const names[] = {"RELAXED", "QUERY", "ALERT", "COMBAT"};
    if (state < 0 || state > AISTATE_COMBAT)
        return "ERROR bad state";
    return names[state];
}

const char* AnimationName(const bg_character_t* character, int anim)
{
    // The toggle bit is not part of the index: 0x205 names animation 5, and without the mask it
    // would be looked up as 517.
    anim &= ~ANIM_TOGGLE_BIT;
    if (!character || !character->animModelInfo || anim < 0 || anim >= MAX_MODEL_ANIMATIONS)
        return "";
    const animation_t* a = character->animModelInfo->animations[anim];
    return a ? a->name : "";
}

void ClearBotDebugCvars(void)
{
    static const char* const names[] = {
        "bot_debug_curAINode", "bot_debug_alertState", "bot_debug_scriptFunc", "bot_debug_weapAut",
        "bot_debug_moveAut",   "bot_debug_cover_spot", "bot_debug_anim"};
    for (const char* name : names)
        trap_Cvar_Set(name, "NULL");
    trap_Cvar_Set("bot_debug_pos", "(--,--,--)");
}

} // namespace

void BotDebug(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_BOTSTATES || !botstates[clientNum].inuse)
    {
        ClearBotDebugCvars();
        return;
    }
    bot_state_t* bs = &botstates[clientNum];
    const char* node = bs->ainodeText ? bs->ainodeText : "";
    if (bs->leader >= 0)
        trap_Cvar_Set("bot_debug_curAINode",
                      va("%s: leader = %i tagent = %i", node, bs->leader, bs->leader_tagent));
    else
        trap_Cvar_Set("bot_debug_curAINode", node);
    trap_Cvar_Set("bot_debug_alertState", AlertStateName(bs->alertState));

    const bg_character_t* character = BG_GetCharacterForPlayerstate(&bs->cur_ps);
    trap_Cvar_Set("bot_debug_anim",
                  va("leg-%s torso-%s", AnimationName(character, bs->cur_ps.legsAnim),
                     AnimationName(character, bs->cur_ps.torsoAnim)));
    trap_Cvar_Set("bot_debug_pos", va("(%f,%f,%f)", bs->origin[0], bs->origin[1], bs->origin[2]));
    trap_Cvar_Set("bot_debug_moveAut", va("%i", BotGetMovementAutonomyLevel(bs)));

    const g_serverEntity_t* spot = GetServerEntity(bs->seekCoverSpot);
    const char* spotName = spot && spot->name ? spot->name : "";
    trap_Cvar_Set("bot_debug_cover_spot",
                  va("%i(%s)  Enemy = %i", bs->seekCoverSpot, spotName, bs->enemy));
}

void BotDebugViewClient(int client)
{
    if (trap_Cvar_VariableIntegerValue("bot_debug") != BOT_DEBUG_VIEW_LEVEL || !g_cheats.integer)
        return;
    if (level.time >= 1 && level.time <= 4999)
        return;
    gentity_t* first = &g_entities[0];
    gclient_t* cl = first->client;
    // Client 0 is redirected only while it is a connected human spectator, so a player who is in
    // the game keeps their own view.
    if (!cl || cl->pers.connected != CON_CONNECTED || (first->r.svFlags & SVF_BOT) ||
        cl->sess.sessionTeam != TEAM_SPECTATOR)
        return;
    cl->sess.spectatorClient = client;
}
