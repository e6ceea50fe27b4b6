// Entity handles the bot library holds instead of pointers, the announcements
// of created and deleted entities, and the maps of teams, classes, weapons and
// names from server values to library values.
#include "g_vexabot.h"

#include "g_destructibles.h"
#include "g_script_entities.h"

#include <string.h>

// Gives the bot library handles in place of entity pointers and translates server teams, classes,
// weapons and names for it. A handle joins an entity index with the serial of its slot, and
// Bot_Event_EntityDeleted advances the serial, so an old handle stops resolving when the slot is
// reused. New entities are flagged first and announced later by Bot_AnnounceNewEntities.
// Bot_ResetHandles gives the slots their first valid serial, so it has to run before handles are
// made. Helpers for typed key/value lists complete the set.
#define BOT_ENTITY_SLOTS 1024

// State of one slot, indexed by entity number. The serial outlasts the entity and tells the next
// one in the slot from it.
typedef struct
{
    unsigned short serial; // never 0
    unsigned char isNew;   // created, not yet announced
    unsigned char used;    // announced and not deleted since
} botEntity_t;

static botEntity_t m_EntityHandles[BOT_ENTITY_SLOTS];
// Gaps are normal: a deleted smoke leaves null behind and the next one takes the first free place.
static gentity_t* g_SmokeGrenadeCache[BOT_SMOKE_CACHE_SIZE];

// the weapon numbers the library knows: 1-10, 13-15, 23-25, 30, 32, 33, 37-54
static kboolean BotKnownWeapon(int w)
{
    return (w >= 1 && w <= 10) || (w >= 13 && w <= 15) || (w >= 23 && w <= 25) || w == 30 ||
                   w == 32 || w == 33 || (w >= 37 && w <= 54)
               ? ktrue
               : kfalse;
}

void Bot_ResetHandles(void)
{
    for (botEntity_t& slot : m_EntityHandles)
    {
        slot.serial = 1;
        slot.isNew = 0;
        slot.used = 0;
    }
    // entities of the last level are gone without being freed one by one
    memset(g_SmokeGrenadeCache, 0, sizeof(g_SmokeGrenadeCache));
}

int Bot_HandleSerial(int index)
{
    // 0 stands for an index outside the table; after a reset no slot has that serial.
    return index >= 0 && index < BOT_ENTITY_SLOTS ? m_EntityHandles[index].serial : 0;
}

GameEntity HandleFromEntity(gentity_t* ent)
{
    if (!ent)
        return GameEntity(BOT_HANDLE_NONE);
    int index = (int)(ent - g_entities);
    if (index < 0 || index >= BOT_ENTITY_SLOTS)
        return GameEntity(BOT_HANDLE_NONE);
    // The serial fills the high 16 bits and the index the low 16: serial 3 and entity 70 give 3 *
    // 65536 + 70 = 196678. The shift is unsigned because serials from 0x8000 up reach the sign
    // bit.
    return GameEntity((obint32)(((unsigned)m_EntityHandles[index].serial << 16) | (unsigned)index));
}

gentity_t* EntityFromHandle(GameEntity handle)
{
    unsigned int value = (unsigned int)handle.AsInt();
    unsigned int index = value & 0xffffu;
    unsigned int serial = value >> 16;
    // Such an index cannot be an entity. It also rejects small negative handles: -1 has 0xffff in
    // its low half.
    if (index & 0x8000u)
        return nullptr;
    // A matching serial is not enough; the slot must also be in use at this moment.
    if (index < BOT_ENTITY_SLOTS && m_EntityHandles[index].serial == serial &&
        g_entities[index].inuse)
        return &g_entities[index];
    // The world resolves by index alone, even when the serial differs or the slot is not marked in
    // use.
    if (index == ENTITYNUM_WORLD)
        return &g_entities[ENTITYNUM_WORLD];
    return nullptr;
}

gentity_t* INDEXENT(int num)
{
    if (num == ENTITYNUM_WORLD)
        return &g_entities[ENTITYNUM_WORLD];
    if (num < 0 || num >= ENTITYNUM_NONE || !g_entities[num].inuse)
        return nullptr;
    return &g_entities[num];
}

int ENTINDEX(const gentity_t* ent)
{
    // The pointer must lie in g_entities for the difference to be an index. Null gives
    // ENTITYNUM_NONE, so callers cannot rely on a negative number.
    return ent ? (int)(ent - g_entities) : ENTITYNUM_NONE;
}

kboolean IsBot(const gentity_t* ent)
{
    return ent && (ent->r.svFlags & SVF_BOT) ? ktrue : kfalse;
}

void Bot_Queue_EntityCreated(gentity_t* pEnt)
{
    int index = ENTINDEX(pEnt);
    // pEnt is tested on its own because the number ENTINDEX gives for null may pass the range
    // check.
    if (pEnt && index >= 0 && index < BOT_ENTITY_SLOTS)
        m_EntityHandles[index].isNew = 1;
}

void Bot_MarkEntitiesNew(void)
{
    for (int i = 0; i < BOT_ENTITY_SLOTS; i++)
        if (g_entities[i].inuse)
            m_EntityHandles[i].isNew = 1;
}

// A script mover still waiting for its deferred spawn keeps its bit and is
// announced on a later frame, once it has finished spawning.
void Bot_AnnounceNewEntities(void)
{
    for (int i = 0; i < BOT_ENTITY_SLOTS; i++)
    {
        if (!m_EntityHandles[i].isNew || !g_entities[i].inuse ||
            g_entities[i].think == script_mover_spawn)
            continue;
        // Cleared before the call, so a mark set again while the event is handled is kept for the
        // next pass.
        m_EntityHandles[i].isNew = 0;
        Bot_Event_EntityCreated(&g_entities[i]);
    }
}

static void CacheSmoke(gentity_t* ent)
{
    // If the cache has no free place, the smoke is simply not recorded.
    for (gentity_t*& entry : g_SmokeGrenadeCache)
    {
        if (!entry)
        {
            entry = ent;
            return;
        }
    }
}

kboolean Bot_IsSmokeCached(const gentity_t* ent)
{
    for (gentity_t* entry : g_SmokeGrenadeCache)
        if (entry && entry == ent)
            return ktrue;
    return kfalse;
}

int Bot_CachedSmokes(gentity_t** out, int maxCount)
{
    int count = 0;
    // Gaps are skipped, so out is filled without holes; smokes beyond maxCount are left out of the
    // list and of the returned count.
    for (gentity_t* entry : g_SmokeGrenadeCache)
        if (entry && count < maxCount)
            out[count++] = entry;
    return count;
}

void Bot_Event_EntityCreated(gentity_t* ent)
{
    if (!ent)
        return;
    if (IsVexabotLoaded() && g_InterfaceFunctions)
    {
        GameEntity handle = HandleFromEntity(ent);
        int entityClass = g_InterfaceFunctions->GetEntityClass(handle);
        // Class 0 means no creation event, but the entity is still checked for being a dropped
        // flag and, below, for being smoke.
        if (entityClass != 0)
        {
            Event_EntityCreated created;
            created.m_Entity = handle;
            // Cleared first so that the category is defined even if the call sets no flag.
            created.m_EntityCategory.m_Flags = 0;
            g_InterfaceFunctions->GetEntityCategory(handle, created.m_EntityCategory);
            created.m_EntityClass = entityClass;
            Bot_SendGlobalEvent(GAME_ENTITYCREATED, &created, sizeof(created));
            m_EntityHandles[ENTINDEX(ent)].used = 1;
        }
        Bot_Util_CheckForGoalEntity(handle);
    }
    // This stands outside the loaded check, so the smoke cache is kept up even without the
    // library.
    if (ent->s.eType == ET_MISSILE && ent->s.weapon == WP_SMOKE_BOMB)
        CacheSmoke(ent);
}

void Bot_Event_EntityDeleted(gentity_t* pEnt)
{
    if (!pEnt)
        return;
    int index = ENTINDEX(pEnt);
    if (index < 0 || index >= BOT_ENTITY_SLOTS)
        return;
    if (IsVexabotLoaded())
    {
        Event_EntityDeleted deleted;
        // The handle must be built before the serial advances below, or it would not match the one
        // the library holds.
        deleted.m_Entity = HandleFromEntity(pEnt);
        Bot_SendGlobalEvent(GAME_ENTITYDELETED, &deleted, sizeof(deleted));
    }
    botEntity_t& slot = m_EntityHandles[index];
    slot.isNew = 0;
    slot.used = 0;
    // The serial wraps from 65535 to 1 and so skips 0.
    slot.serial = slot.serial == 0xffff ? 1 : (unsigned short)(slot.serial + 1);
    // A pointer left here would match the next entity placed in the same slot.
    for (gentity_t*& entry : g_SmokeGrenadeCache)
        if (entry == pEnt)
            entry = nullptr;
}

int Bot_TeamGameToBot(int team)
{
    switch (team)
    {
    case TEAM_AXIS:
        return ND_TEAM_AXIS;
    case TEAM_ALLIES:
        return ND_TEAM_ALLIES;
    case TEAM_SPECTATOR:
        return OB_TEAM_SPECTATOR;
    default:
        return ND_TEAM_NONE;
    }
}

int Bot_PlayerClassGameToBot(int playerClass)
{
    // The class is first mapped by BG_KorvClassToVKR; results other than 1 and 2 count as soldier.
    switch (BG_KorvClassToVKR(playerClass))
    {
    case 1:
        return ND_CLASS_ENGINEER;
    case 2:
        return ND_CLASS_COVERTOPS;
    default:
        return ND_CLASS_SOLDIER;
    }
}

int Bot_WeaponGameToBot(int weapon)
{
    // The range test guards the weaponDef index. Weapon numbers are the same on both sides, so the
    // work here is to turn unloaded or unknown weapons into 0.
    if (weapon < 1 || weapon > 63 || !weaponDef[weapon].parsed)
        return 0;
    return BotKnownWeapon(weapon) ? weapon : 0;
}

int _weaponBotToGame(int botWeapon, const gentity_t* bot)
{
    if (!bot || !bot->client || botWeapon < 1 || botWeapon > 63 || !BotKnownWeapon(botWeapon) ||
        !weaponDef[botWeapon].parsed)
        return 0;
    // The number is returned just when the bot has the weapon; otherwise 0.
    return COM_BitCheck(bot->client->ps.weapons, botWeapon) ? botWeapon : 0;
}

int _GetEntityTeam(gentity_t* ent)
{
    if (!ent)
        return ND_TEAM_NONE;
    int number = ENTINDEX(ent);
    // For client slots the session team decides before the entity type is looked at.
    if (number < MAX_CLIENTS && ent->client)
        return Bot_TeamGameToBot(ent->client->sess.sessionTeam);
    int team;
    switch (ent->s.eType)
    {
    case ET_GENERAL:
        // Spawn points take their team from the classname, compared without regard to case; other
        // general entities use teamNum.
        if (ent->classname && !K_stricmp(ent->classname, "team_CTF_redspawn"))
            return Bot_TeamGameToBot(TEAM_AXIS);
        if (ent->classname && !K_stricmp(ent->classname, "team_CTF_bluespawn"))
            return Bot_TeamGameToBot(TEAM_ALLIES);
        team = ent->s.teamNum;
        break;
    case ET_PLAYER:
        team = ent->client ? ent->client->sess.sessionTeam : 0;
        break;
    case ET_CORPSE:
        // A corpse keeps its team in modelindex, not in teamNum.
        team = ent->s.modelindex;
        break;
    case ET_MISSILE:
        // an unarmed (+4) or triggered (+8) mine still belongs to its owner's team
        if (ent->s.weapon == WP_LANDMINE || ent->s.weapon == WP_DYNAMITE)
            team = G_LandmineTeam(ent);
        else
            team = ent->s.teamNum;
        break;
    default:
        team = ent->s.teamNum;
        break;
    }
    return Bot_TeamGameToBot(team);
}

// characters a goal name may not carry
static kboolean NameDropped(unsigned char c)
{
    // strchr also finds the terminating zero, so c is tested first.
    return c && strchr("!#%&'()*+./:<=>[]^`|", c) ? ktrue : kfalse;
}

const char* _GetEntityName(gentity_t* ent)
{
    // The result may point into one of these static buffers and lasts until a later call refills
    // it; callers that keep a name must copy it.
    static char userinfoName[1024];
    static char cleaned[256];
    if (!ent)
        return nullptr;
    if (ent->inuse && ent->client)
    {
        if (ent->client->pers.netname[0])
            return ent->client->pers.netname;
        char userinfo[MAX_INFO_STRING];
        // A client whose netname is still empty is named from its userinfo.
        trap_GetUserinfo(ENTINDEX(ent), userinfo, sizeof(userinfo));
        K_strncpyz(userinfoName, Info_ValueForKey(userinfo, "name"), sizeof(userinfoName));
        return userinfoName;
    }
    // The first pointer that is set wins, even if its text is empty; an empty track hides a filled
    // targetname.
    const char* source = ent->track        ? ent->track
                         : ent->scriptName ? ent->scriptName
                         : ent->targetname ? ent->targetname
                         : ent->message    ? ent->message
                                           : "";
    char raw[256];
    K_strncpyz(raw, source, sizeof(raw));
    K_CleanStr(raw);
    int out = 0;
    for (const char* c = raw; *c; c++)
    {
        unsigned char ch = (unsigned char)*c;
        if (NameDropped(ch))
            continue;
        // cleaned cannot overflow, since at most one character is written for each one read from
        // raw, which has the same size. "The Old-Bridge (east)" becomes "The Old_Bridge east", and
        // the return below skips the article to give "Old_Bridge east".
        cleaned[out++] = ch == '-' ? '_' : (char)ch;
    }
    cleaned[out] = 0;
    return K_stricmpn(cleaned, "the ", 4) ? cleaned : cleaned + 4;
}

void GetEntityCenter(gentity_t* ent, vec3_t out)
{
    for (int i = 0; i < 3; i++)
        out[i] = ent->r.currentOrigin[i] + (ent->r.mins[i] + ent->r.maxs[i]) * 0.5f;
}

// ---- key/value lists: the typed getters check the stored type ----

bool KV_SetFloat(KeyVals& kv, const char* key, float value)
{
    obUserData data;
    data.m_DataType = obUserData::dtFloat;
    data.udata.m_Float = value;
    return kv.SetKeyVal(key, data);
}

bool KV_SetVector(KeyVals& kv, const char* key, const float v[3])
{
    obUserData data;
    data.m_DataType = obUserData::dtVector;
    for (int i = 0; i < 3; i++)
        data.udata.m_Vector[i] = v[i];
    return kv.SetKeyVal(key, data);
}

static bool GetTyped(const KeyVals& kv, const char* key, obUserData::DataType type, obUserData& out)
{
    obUserData data;
    // A value stored under another type counts as missing and is not converted, so an int cannot
    // be read as a float. out is left untouched on failure.
    if (!kv.GetKeyVal(key, data) || data.m_DataType != type)
        return false;
    out = data;
    return true;
}

bool KV_GetInt(const KeyVals& kv, const char* key, int& out)
{
    obUserData data;
    if (!GetTyped(kv, key, obUserData::dtInt, data))
        return false;
    out = data.udata.m_Int;
    return true;
}

bool KV_GetFloat(const KeyVals& kv, const char* key, float& out)
{
    obUserData data;
    if (!GetTyped(kv, key, obUserData::dtFloat, data))
        return false;
    out = data.udata.m_Float;
    return true;
}

bool KV_GetEntity(const KeyVals& kv, const char* key, GameEntity& out)
{
    obUserData data;
    if (!GetTyped(kv, key, obUserData::dtEntity, data))
        return false;
    // The stored integer is turned back into a handle without checking that its entity still
    // exists; EntityFromHandle does that.
    out.FromInt(data.udata.m_Entity);
    return true;
}

bool KV_GetVector(const KeyVals& kv, const char* key, float out[3])
{
    obUserData data;
    if (!GetTyped(kv, key, obUserData::dtVector, data))
        return false;
    for (int i = 0; i < 3; i++)
        out[i] = data.udata.m_Vector[i];
    return true;
}

bool KV_GetString(const KeyVals& kv, const char* key, const char*& out)
{
    obUserData data;
    // A stored null string counts as failure, so on success out is not null. It receives a pointer
    // to the text, not a copy.
    if (!GetTyped(kv, key, obUserData::dtString, data) || !data.udata.m_String)
        return false;
    out = data.udata.m_String;
    return true;
}
