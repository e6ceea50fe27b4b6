// Script actions on other entities: use, kill, remove, states, damageability,
// key values, automatic spawn points, rubble, mounted guns and tanks,
// constructibles, bots and bot navigation, and the death-match spawns of
// game type 7.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "g_cmds.h"
#include "g_mover.h"
#include "g_script.h"
#include "g_script_entities.h"

// First slot a name search may return in Ents_NextNamed. Slots 0 to 63 belong to players, so a
// player whose targetname equals the script's word is passed over.
#define FIRST_NON_PLAYER 64

// Row n - 1 holds class n, so constructible_class subtracts one from its word to pick a row. The
// weapon class in a row counts from 1 and is lowered by one when an entity takes the row over.
g_constructible_stats_t g_constructible_classes[3] = {
    {0.5f, 5, 5, 350, 1, 2500},
    {1.0f, 7.5f, 7.5f, 100, 2, 5000},
    {1.5f, 10, 10, 100, 3, 7500},
};

// Reads the next word of the line and moves the caller's pointer past it. kfalse stops the parser
// from running on into the next line, so a missing word comes back as an empty string, which the
// callers test for.
static const char* Ents_Word(const char** p)
{
    return COM_ParseExt(p, kfalse);
}

// Copies the word into the caller's buffer, cut to size, so that it outlives later calls of
// Ents_Word. An empty word ends in G_Error with the caller's text, which goes through "%s" so that
// a percent sign in it is not read as a format.
static void Ents_ReadName(const char** p, char* name, int size, const char* missing)
{
    K_strncpyz(name, Ents_Word(p), size);
    if (!name[0])
        G_Error("%s", missing);
}

// the next entity from 64 on with that targetname (players are never matched)
static gentity_t* Ents_NextNamed(gentity_t* from, const char* name)
{
    // The search resumes behind the entity it is given, so a null start is replaced by slot 63 and
    // the first candidate is slot 64. Callers loop by passing the last match back in.
    if (!from)
        from = &g_entities[FIRST_NON_PLAYER - 1];
    return G_FindByTargetname(from, name);
}

// ---- using, removing and killing ----

static kboolean G_ScriptAction_AlertEntity(gentity_t* ent, char* params)
{
    (void)ent;
    if (!params || !params[0])
        G_Error("G_Scripting: alertentity without targetname\n");
    char clean[MAX_QPATH], cleanClass[MAX_QPATH];
    // Hashed once before the loop, because each step of the fast search needs the same hash along
    // with the name.
    int hash = BG_StringHashValue(params);
    gentity_t* target = G_FindByTargetnameFast(nullptr, params, hash);
    if (!target)
        G_Error("G_Scripting: alertentity cannot find targetname \"%s\"\n",
                G_SCRIPT_PRINTABLE(params, clean));
    for (; target; target = G_FindByTargetnameFast(target, params, hash))
    {
        const char* cls = target->classname ? target->classname : "";
        // an entity with an alert entry of its own (explosive brushes, fire trails) is
        // alerted through it; other entities are used
        if (!target->client && target->AIScript_AlertEntity)
        {
            target->AIScript_AlertEntity(target);
            continue;
        }
        // Clients never fall through to the use branch: one without an alert function is fatal.
        // Matches earlier in the loop have already been alerted by the time such an error is
        // raised.
        if (target->client)
        {
            if (!target->AIScript_AlertEntity)
                G_Error("G_Scripting: alertentity \"%s\" (classname = %s) doesn't have an "
                        "\"AIScript_AlertEntity\" function\n",
                        G_SCRIPT_PRINTABLE(params, clean), G_SCRIPT_PRINTABLE(cls, cleanClass));
            target->AIScript_AlertEntity(target);
            continue;
        }
        if (!target->use)
            G_Error("G_Scripting: alertentity \"%s\" (classname = %s) doesn't have a \"use\" "
                    "function\n",
                    G_SCRIPT_PRINTABLE(params, clean), G_SCRIPT_PRINTABLE(cls, cleanClass));
        G_UseEntity(target, nullptr, nullptr);
    }
    return ktrue;
}

static kboolean G_ScriptAction_RemoveEntity(gentity_t* ent, char* params)
{
    (void)params;
    // The entity is freed by its own think one FRAMETIME later, not here, so it still exists when
    // the action returns to the script code that was handed it. Whatever think was pending is
    // replaced.
    ent->think = G_FreeEntity;
    ent->nextthink = G_WrapTime(level.time, FRAMETIME);
    return ktrue;
}

static kboolean G_ScriptAction_Kill(gentity_t* ent, char* params)
{
    const char* p = params;
    char name[MAX_QPATH];
    Ents_ReadName(&p, name, sizeof(name), "G_Scripting: kill must have a target\n");
    // The running entity's enemy and deathType are handed on with the name, so they must be set on
    // this entity, not on the target, before the script reaches the kill.
    G_KillEnts(name, nullptr, ent->enemy, ent->deathType);
    return ktrue;
}

// Puts all entities of a name, players excepted, into one state. Both words are copied first,
// since reading the second would otherwise endanger the first. The state word is checked before
// the search, so a wrong one is fatal even if no entity has the name.
static kboolean G_ScriptAction_SetState(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char name[MAX_QPATH], stateWord[MAX_QPATH];
    K_strncpyz(name, Ents_Word(&p), sizeof(name));
    K_strncpyz(stateWord, Ents_Word(&p), sizeof(stateWord));
    if (!name[0] || !stateWord[0])
        G_Error("G_Scripting: setstate must have a name and an state\n");
    // The index of a word is cast straight to entState_t, so this order has to match the enum:
    // "default" gives 0 and "locked" gives 5. A new state needs its word at the matching place and
    // a higher bound in the loop below.
    static const char* const states[] = {"default",   "invisible", "underconstruction",
                                         "dynamited", "inactive",  "locked"};
    int state = -1;
    for (int i = 0; i < 6; i++)
        if (!K_stricmp(stateWord, states[i]))
            state = i;
    char clean[MAX_QPATH];
    if (state < 0)
        G_Error("G_Scripting: setstate with invalid state '%s'\n",
                G_SCRIPT_PRINTABLE(stateWord, clean));
    kboolean found = kfalse;
    for (gentity_t* t = Ents_NextNamed(nullptr, name); t; t = Ents_NextNamed(t, name))
    {
        found = ktrue;
        G_SetEntState(t, (entState_t)state);
    }
    // A name without a match is only a warning, so the script carries on, unlike an unknown state
    // word.
    if (!found)
        G_Printf("^1Warning: setstate called and no entities found\n");
    return ktrue;
}

static kboolean G_ScriptAction_SetDamagable(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char name[MAX_QPATH];
    K_strncpyz(name, Ents_Word(&p), sizeof(name));
    const char* token = Ents_Word(&p);
    if (!name[0] || !token[0])
        G_Error("G_Scripting: setdamagable must have a name and an state\n");
    // Only the number 1 switches damage on. "0", "2" and "yes" all switch it off, because atoi
    // gives 0, 2 and 0 for them.
    kboolean on = atoi(token) == 1 ? ktrue : kfalse;
    for (gentity_t* t = Ents_NextNamed(nullptr, name); t; t = Ents_NextNamed(t, name))
        t->takedamage = on;
    return ktrue;
}

static kboolean G_ScriptAction_DisableMessage(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char name[MAX_QPATH];
    Ents_ReadName(&p, name, sizeof(name), "G_Scripting: setposition must have an targetname\n");
    // Starts from the beginning of the entity list, not from slot 64, so player slots take part in
    // this search.
    for (gentity_t* t = G_FindByTargetname(nullptr, name); t; t = G_FindByTargetname(t, name))
        t->s.aiState = 1;
    return ktrue;
}

// ---- key values at run time ----

static kboolean ndpro_ScriptAction_SetValues(gentity_t* ent, char* params)
{
    // Both counters go back to zero so that level.spawnVars holds the pairs of this action alone
    // and the token text starts again at the front of its store.
    level.numSpawnVars = 0;
    level.numSpawnVarChars = 0;
    const char* p = params;
    kboolean classChanged = kfalse;
    for (;;)
    {
        char key[MAX_STRING_CHARS], value[MAX_STRING_CHARS];
        K_strncpyz(key, COM_ParseExt(&p, kfalse), sizeof(key));
        // An empty key is the normal end of the list. A key without a value after it is fatal
        // instead, and the pairs before it have been applied by then.
        if (!key[0])
            break;
        K_strncpyz(value, COM_ParseExt(&p, kfalse), sizeof(value));
        char cleanKey[MAX_STRING_CHARS], cleanValue[MAX_STRING_CHARS];
        if (!value[0])
            G_Error("key \"%s\" has no value", G_SCRIPT_PRINTABLE(key, cleanKey));
        if (g_scriptDebug.integer)
        {
            char cleanName[MAX_QPATH];
            const char* name =
                G_SCRIPT_PRINTABLE(ent->scriptName ? ent->scriptName : "", cleanName);
            G_Printf("%d : (%s) %s: set [%s] [%s] [%s]\n", level.time, name, "vkr2", name,
                     G_SCRIPT_PRINTABLE(key, cleanKey), G_SCRIPT_PRINTABLE(value, cleanValue));
        }
        // This comparison has to come before G_ParseField, which overwrites ent->classname;
        // afterwards the two would be equal and the change would go unseen. Naming the class the
        // entity already has does not count as a change.
        if (!K_stricmp(key, "classname") && (!ent->classname || K_stricmp(value, ent->classname)))
            classChanged = ktrue;
        // Checked before the write below, as an index of MAX_SPAWN_VARS would lie one past the
        // last pair.
        if (level.numSpawnVars == MAX_SPAWN_VARS)
            G_Error("G_ParseSpawnVars: MAX_SPAWN_VARS");
        level.spawnVars[level.numSpawnVars][0] = G_AddSpawnVarToken(key);
        level.spawnVars[level.numSpawnVars][1] = G_AddSpawnVarToken(value);
        level.numSpawnVars++;
        G_ParseField(key, value, ent);
        // G_ParseField has stored the new name by now, and this passes the stored copy on to
        // G_SetTargetName, so the two calls cannot change places.
        if (!K_stricmp(key, "targetname"))
            G_SetTargetName(ent, ent->targetname);
    }
    // An origin key changes only s.origin. The trajectory base and the current origin are brought
    // in line with it here, before any linking, so that the entity is linked at the new place.
    // This happens whichever keys were given.
    VectorCopy(ent->s.origin, ent->s.pos.trBase);
    VectorCopy(ent->s.origin, ent->r.currentOrigin);
    if (classChanged)
    {
        // The spawn function of the new class runs with the pairs collected above, and the entity
        // is linked afterwards in every case. Without a class change it is linked again only if it
        // was linked before, so a hidden entity stays hidden.
        G_CallSpawn(ent);
        trap_LinkEntity(ent);
    }
    else if (ent->r.linked)
        trap_LinkEntity(ent);
    return ktrue;
}

// ---- spawn points and rubble ----

static kboolean G_ScriptAction_SetAutoSpawn(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char name[MAX_QPATH];
    Ents_ReadName(&p, name, sizeof(name), "G_Scripting: setautospawn must have a target spawn\n");
    const char* token = Ents_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: setautospawn must have a target team\n");
    int team = atoi(token);
    gentity_t* spot = nullptr;
    for (int i = 0; i < level.num_entities && !spot; i++)
    {
        gentity_t* e = &g_entities[i];
        if (e->inuse && e->message && !strcmp(e->message, name))
            spot = e;
    }
    if (!spot)
        G_Error("G_Scripting: setautospawn, couldn't find target\n");
    // A count of 0 means that no configuration string index has been given to the point. kfalse
    // reports the action as not done, where a name that matches nothing is fatal.
    if (!spot->count)
        return kfalse; // the spawn point is not set up yet
    char clean[MAX_QPATH];
    G_Printf("Setting %s autospawn to %s\n", team == 0 ? "Axis" : "Allied",
             G_SCRIPT_PRINTABLE(name, clean));
    // count holds an index into the configuration strings, and taking off the base gives the
    // number of the spawn target: CS_MULTI_SPAWNTARGETS + 3 becomes 3. Team 0 is Axis and any
    // other number counts as Allied.
    if (team == 0)
        level.axisAutoSpawn = spot->count - CS_MULTI_SPAWNTARGETS;
    else
        level.alliesAutoSpawn = spot->count - CS_MULTI_SPAWNTARGETS;
    // Has to follow the assignment above, so that the counts are worked out with the new automatic
    // spawn.
    G_UpdateSpawnCounts();
    return ktrue;
}

// Sends one debris event for each chunk whose targetname matches the whole parameter string,
// ignoring case. Several chunks may share a name and then fly together; no match is not an error.
static kboolean G_ScriptAction_SpawnRubble(gentity_t* ent, char* params)
{
    (void)ent;
    const char* name = params ? params : "";
    // only the records the map filled are chunks: an empty name matches no unused one
    for (int i = 0; i < level.numDebrisChunks && i < MAX_DEBRISCHUNKS; i++)
    {
        debrisChunk_t* chunk = &level.debrisChunks[i];
        if (K_stricmp(chunk->targetname, name))
            continue;
        gentity_t* tent = G_TempEntity(chunk->origin, EV_DEBRIS);
        // The event entity has no fields of its own for debris, so the velocity travels in
        // s.origin2 and the model in s.modelindex. Code that handles EV_DEBRIS has to read them
        // from there.
        VectorCopy(chunk->velocity, tent->s.origin2);
        tent->s.modelindex = chunk->model;
    }
    return ktrue;
}

// ---- mounted guns and tanks ----

static kboolean G_ScriptAction_RepairMG42(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char name[MAX_QPATH];
    Ents_ReadName(&p, name, sizeof(name), "G_Scripting: repairmg42 must have a target\n");
    for (gentity_t* t = Ents_NextNamed(nullptr, name); t; t = Ents_NextNamed(t, name))
    {
        // A gun that still takes damage is not broken, so it is skipped and keeps the health it
        // has instead of being topped up to 350.
        if (t->takedamage || t->s.eType != ET_MG42_BARREL)
            continue;
        t->s.frame = 0;
        // With a base entity the base carries the 350 health and the barrel is set to 0; a barrel
        // without one carries the 350 itself. Entity 0 is a player slot, so only numbers above 0
        // count as a base.
        if (t->mg42BaseEnt > 0)
        {
            gentity_t* base = &g_entities[t->mg42BaseEnt];
            base->health = 350;
            base->takedamage = ktrue;
            t->health = 0;
        }
        else
            t->health = 350;
        t->takedamage = ktrue;
        t->s.eFlags &= ~0x2000;
    }
    return ktrue;
}

// "yes"/"on" allow; another word disables when it reads as 0
static kboolean Tank_Disabled(const char* params, const char* missing)
{
    // The answer is inverted, because the level fields store "disabled": "yes", "on" and "1" give
    // kfalse, while "0" and "off" give ktrue, since atoi reads both as 0. A missing word is fatal
    // with the caller's text.
    const char* p = params;
    const char* token = Ents_Word(&p);
    if (!token[0])
        G_Error("%s", missing);
    if (!K_stricmp(token, "yes") || !K_stricmp(token, "on"))
        return kfalse;
    return atoi(token) ? kfalse : ktrue;
}

static kboolean G_ScriptAction_AllowTankExit(gentity_t* ent, char* params)
{
    (void)ent;
    // The flag belongs to the level and not to one tank, so the action takes no target name and
    // applies until another call changes it.
    level.disableTankExit =
        Tank_Disabled(params, "G_Scripting: allowtankexit must have a enable value\n");
    return ktrue;
}

static kboolean G_ScriptAction_AllowTankEnter(gentity_t* ent, char* params)
{
    (void)ent;
    level.disableTankEnter =
        Tank_Disabled(params, "G_Scripting: allowtankenter must have a enable value\n");
    return ktrue;
}

// Shared by settankammo and addtankammo, which differ only in `add`. The ammunition count lives in
// s.effect1Time of the mover. Only the first entity of the name is looked at, and it is fatal if
// that one is not a mover.
static kboolean Tank_Ammo(const char* params, const char* action, kboolean add)
{
    const char* p = params;
    char name[MAX_QPATH];
    K_strncpyz(name, Ents_Word(&p), sizeof(name));
    if (!name[0])
        G_Error("G_Scripting: %s must have a target\n", action);
    gentity_t* tank = G_FindByTargetname(nullptr, name);
    char clean[MAX_QPATH];
    if (!tank)
        G_Error("G_Scripting: %s, failed to find target (%s)\n", action,
                G_SCRIPT_PRINTABLE(name, clean));
    if (tank->s.eType != ET_MOVER)
        G_Error("G_Scripting: %s, must target a mover\n", action);
    const char* token = Ents_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: %s must have an amount\n", action);
    int amount = atoi(token);
    if (!add)
    {
        tank->s.effect1Time = amount;
        return ktrue;
    }
    // The sum is formed in double, since two large int values could overflow before the conversion
    // back to int.
    tank->s.effect1Time = VKR_HoldFloatToInt((double)tank->s.effect1Time + amount);
    token = Ents_Word(&p);
    // The optional third word is an upper limit for the result: with 8 rounds, adding 5 under a
    // limit of 10 gives 13 and then 10. The limit also lowers a tank that was above it before.
    // Without the word there is no limit.
    if (token[0] && tank->s.effect1Time > atoi(token))
        tank->s.effect1Time = atoi(token);
    return ktrue;
}

static kboolean G_ScriptAction_SetTankAmmo(gentity_t* ent, char* params)
{
    (void)ent;
    return Tank_Ammo(params, "settankammo", kfalse);
}

static kboolean G_ScriptAction_AddTankAmmo(gentity_t* ent, char* params)
{
    (void)ent;
    return Tank_Ammo(params, "addtankammo", ktrue);
}

// ---- constructibles ----

static kboolean G_ScriptAction_Construct(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char name[MAX_QPATH];
    Ents_ReadName(&p, name, sizeof(name), "G_Scripting: \"construct\" must have a targetname\n");
    gentity_t* target = G_FindByTargetname(nullptr, name);
    char clean[MAX_QPATH];
    if (!target || !target->inuse || target->s.eType != ET_CONSTRUCTIBLE)
        G_Error("G_Scripting: \"construct\" could not find entity with targetname: %s\n",
                G_SCRIPT_PRINTABLE(name, clean));
    AutoBuildConstruction(target);
    return ktrue;
}

// the value word of a constructible setting
static const char* Constructible_Value(char* params, const char* missing)
{
    // Static because the pointer is returned to the caller. The next call overwrites the word, so
    // callers turn it into a number straight away and do not keep the pointer.
    static char word[MAX_TOKEN_CHARS];
    const char* p = params;
    K_strncpyz(word, Ents_Word(&p), sizeof(word));
    if (!word[0])
        G_Error("%s", missing);
    return word;
}

// Sets all the building values of an entity from one of three rows. A script that wants a class
// with single values changed must call this first, because it overwrites what the other
// constructible actions have stored.
static kboolean G_ScriptAction_ConstructibleClass(gentity_t* ent, char* params)
{
    int value = atoi(Constructible_Value(
        params, "G_Scripting: \"constructible_class\" must have a class value\n"));
    if (value < 1 || value > 3)
        G_Error("G_Scripting: \"constructible_class\" has a bad value %i\n", value);
    ent->constructibleStats = g_constructible_classes[value - 1];
    // The entity's weapon class counts from 0: class 2 copies a row with weapon class 2, which
    // becomes 1 here. constructible_weaponclass applies the same shift, so the two actions agree.
    ent->constructibleStats.weaponclass = g_constructible_classes[value - 1].weaponclass - 1;
    ent->health = ent->constructibleStats.health;
    return ktrue;
}

static kboolean G_ScriptAction_ConstructibleChargeBarReq(gentity_t* ent, char* params)
{
    float value = (float)K_atof(Constructible_Value(
        params, "G_Scripting: \"constructible_chargebarreq\" must have a fraction value\n"));
    // There is no upper bound, and values above 1 are in normal use: class 3 of the table has 1.5.
    if (value < 0)
        G_Error("G_Scripting: \"constructible_chargebarreq\" has a bad value %f\n", value);
    ent->constructibleStats.chargebarreq = value;
    return ktrue;
}

static kboolean G_ScriptAction_ConstructibleConstructXPBonus(gentity_t* ent, char* params)
{
    // Read as a whole number, so "7.5" is stored as 7. A bonus with a fraction, such as the 7.5 of
    // class 2, can come only from the class table. The same holds for the destruction bonus below.
    int value = atoi(Constructible_Value(
        params, "G_Scripting: \"constructible_constructxpbonus\" must have a xppoints value\n"));
    if (value < 0)
        G_Error("G_Scripting: \"constructible_constructxpbonus\" has a bad value %i\n", value);
    ent->constructibleStats.constructxpbonus = (float)value;
    return ktrue;
}

static kboolean G_ScriptAction_ConstructibleDestructXPBonus(gentity_t* ent, char* params)
{
    int value = atoi(Constructible_Value(
        params, "G_Scripting: \"constructible_destructxpbonus\" must have a xppoints value\n"));
    if (value < 0)
        G_Error("G_Scripting: \"constructible_destructxpbonus\" has a bad value %i\n", value);
    ent->constructibleStats.destructxpbonus = (float)value;
    return ktrue;
}

static kboolean G_ScriptAction_ConstructibleHealth(gentity_t* ent, char* params)
{
    int value = atoi(Constructible_Value(
        params, "G_Scripting: \"constructible_health\" must have a health value\n"));
    // At least 1 is required, since the value also becomes the entity's current health below and 0
    // would leave it with none.
    if (value < 1)
        G_Error("G_Scripting: \"constructible_health\" has a bad value %i\n", value);
    // Both copies are set: the one in the stats and the entity's current health. Damage taken so
    // far is therefore forgotten.
    ent->constructibleStats.health = value;
    ent->health = value;
    return ktrue;
}

static kboolean G_ScriptAction_ConstructibleWeaponclass(gentity_t* ent, char* params)
{
    int value = atoi(Constructible_Value(
        params, "G_Scripting: \"constructible_weaponclass\" must have a weapon class value\n"));
    if (value < 1 || value > 3)
        G_Error("G_Scripting: \"constructible_weaponclass\" has a bad value %i\n", value);
    // Scripts write 1 to 3, the entity stores 0 to 2, just as after constructible_class.
    ent->constructibleStats.weaponclass = value - 1;
    return ktrue;
}

static kboolean G_ScriptAction_ConstructibleDuration(gentity_t* ent, char* params)
{
    int value = atoi(Constructible_Value(
        params, "G_Scripting: \"constructible_duration\" must have a duration value\n"));
    // 0 is accepted here, unlike in the health action, and only negative values are fatal.
    if (value < 0)
        G_Error("G_Scripting: \"constructible_duration\" has a bad value %i\n", value);
    ent->constructibleStats.duration = value;
    return ktrue;
}

// ---- bots and bot navigation ----

static kboolean G_ScriptAction_SpawnBot(gentity_t* ent, char* params)
{
    (void)ent;
    // The whole parameter string is passed on unparsed, so splitting it into words is left to
    // G_SpawnBot. A null string is replaced by an empty one.
    G_SpawnBot(params ? params : "");
    return ktrue;
}

static kboolean G_ScriptAction_RemoveBot(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    const char* name = params ? Ents_Word(&p) : "";
    if (!name[0])
        G_Error("G_ScriptAction_RemoveBot: syntax: RemoveBot <botname>\n");
    G_RemoveNamedBot(name);
    return ktrue;
}

static kboolean G_ScriptAction_BotDebugging(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    const char* token = params ? Ents_Word(&p) : "";
    if (!K_stricmp(token, "on"))
        trap_Cvar_Set("bot_debug", "1");
    else if (!K_stricmp(token, "off"))
        trap_Cvar_Set("bot_debug", "0");
    else
        G_Error("G_ScriptAction_BotDebugging: syntax: RemoveBot <ON/OFF>\n");
    return ktrue;
}

// Tells whether an entity is of a kind that setbotgoalstate may switch. Entities of other types
// that share the targetname are skipped there without a message.
kboolean G_IsValidBotStateGoal(gentity_t* ent)
{
    switch (ent->s.eType)
    {
    case ET_OID_TRIGGER:
    case ET_EXPLOSIVE:
    case ET_CONSTRUCTIBLE:
    case ET_MG42_BARREL:
    case ET_TRIGGER_MULTIPLE:
    case ET_LANDMINE_HINT:
    case ET_ATTRACTOR_HINT:
    case ET_SNIPER_HINT:
    case ET_LANDMINESPOT_HINT:
        return ktrue;
    case ET_MOVER:
        // Movers count, except those of class "func_static". A mover without a classname is
        // accepted, and the null test keeps strcmp from reading it.
        return (ent->classname && !strcmp(ent->classname, "func_static")) ? kfalse : ktrue;
    default:
        return kfalse;
    }
}

// "axis" bit 2, "allies" bit 4, "both" both; false for another word
static kboolean Bot_TeamBits(const char* word, int* bits)
{
    // *bits is written only on a match, so the caller keeps its earlier choice when the word turns
    // out to be something else. The return value tells the caller whether the word has been used
    // up.
    if (!K_stricmp(word, "axis"))
        *bits = 2;
    else if (!K_stricmp(word, "allies"))
        *bits = 4;
    else if (!K_stricmp(word, "both"))
        *bits = 6;
    else
        return kfalse;
    return ktrue;
}

// Switches goals on or off for bots of one team or both. The words after the name may come in any
// order, and a later one replaces an earlier one of its kind. The whole line is read before an
// entity is touched, so a wrong word changes nothing.
static kboolean G_ScriptAction_SetBotGoalState(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char name[MAX_QPATH];
    Ents_ReadName(&p, name, sizeof(name),
                  "G_Scripting: setbotgoalstate must have a name and an state\n");
    // Without further words the goal becomes inactive for both teams, as 6 is bit 2 and bit 4
    // together.
    int bits = 6;
    kboolean inactive = ktrue;
    for (const char* token = Ents_Word(&p); token[0]; token = Ents_Word(&p))
    {
        char clean[MAX_QPATH];
        if (Bot_TeamBits(token, &bits))
            continue;
        if (!K_stricmp(token, "active"))
            inactive = kfalse;
        else if (!K_stricmp(token, "inactive"))
            inactive = ktrue;
        else
            G_Error("G_Scripting: setbotgoalstate with invalid state '%s'\n",
                    G_SCRIPT_PRINTABLE(token, clean));
    }
    for (gentity_t* t = Ents_NextNamed(nullptr, name); t; t = Ents_NextNamed(t, name))
    {
        if (!G_IsValidBotStateGoal(t))
            continue;
        // Only the chosen team's bit changes. With "allies active" and aiInactive at 6, bit 4 is
        // cleared and 2 remains, so the goal stays inactive for the Axis.
        if (inactive)
            t->aiInactive |= bits;
        else
            t->aiInactive &= ~bits;
    }
    return ktrue;
}

static kboolean G_ScriptAction_SetBotGoalPriority(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char name[MAX_QPATH];
    Ents_ReadName(&p, name, sizeof(name),
                  "G_Scripting: setbotgoalpriority must have a name and a level\n");
    // Defaults: both teams and priority 0. A line with only a name therefore resets the priority
    // of both.
    int bits = 6;
    int priority = 0;
    for (const char* token = Ents_Word(&p); token[0]; token = Ents_Word(&p))
    {
        char clean[MAX_QPATH];
        if (Bot_TeamBits(token, &bits))
            continue;
        if (!K_stricmp(token, "level"))
        {
            // Takes the number along with its "level" word; otherwise the loop would meet the
            // number as a word of its own and reject it.
            token = Ents_Word(&p);
            if (!token[0])
                G_Error("G_Scripting: setbotgoalpriority has 'level' with no value\n");
            priority = atoi(token);
        }
        else
            G_Error("G_Scripting: setbotgoalpriority with invalid token '%s'\n",
                    G_SCRIPT_PRINTABLE(token, clean));
    }
    for (gentity_t* t = Ents_NextNamed(nullptr, name); t; t = Ents_NextNamed(t, name))
    {
        // Slot 0 is the Axis priority and slot 1 the Allied one. "axis level 5" sets slot 0 to 5
        // and leaves slot 1 as it was. There is no check of the entity type here.
        if (bits & 2)
            t->goalPriority[0] = priority;
        if (bits & 4)
            t->goalPriority[1] = priority;
    }
    return ktrue;
}

static kboolean G_ScriptAction_SetAASState(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char name[MAX_QPATH], state[MAX_QPATH];
    K_strncpyz(name, Ents_Word(&p), sizeof(name));
    K_strncpyz(state, Ents_Word(&p), sizeof(state));
    if (!name[0] || !state[0])
        G_Error("G_Scripting: setaasstate must have a name and a state "
                "[enabled|disabled|avoid]\n");
    // Each known word assigns the value and every other word ends in G_Error, so the loop below
    // never runs with it unset.
    int value;
    char clean[MAX_QPATH];
    if (!K_stricmp(state, "enabled"))
        value = 0;
    else if (!K_stricmp(state, "disabled"))
        value = 1;
    else if (!K_stricmp(state, "avoid"))
        value = 16;
    else
        G_Error("G_Scripting: setaasstate: invalid state: %s\n", G_SCRIPT_PRINTABLE(state, clean));
    for (gentity_t* t = G_FindByTargetname(nullptr, name); t; t = G_FindByTargetname(t, name))
    {
        // The entity is linked for the length of the call if it was not, so that
        // G_SetAASBlockingEntity meets it with its place in the world set. Afterwards the former
        // state is restored, so an unlinked entity does not turn solid or visible through this
        // action.
        kboolean linked = t->r.linked;
        if (!linked)
            trap_LinkEntity(t);
        G_SetAASBlockingEntity(t, value);
        if (!linked)
            trap_UnlinkEntity(t);
    }
    return ktrue;
}

// ---- death-match spawns of game type 7 ----

static kboolean G_ScriptAction_VKRDMSpawns(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    const char* token = params ? Ents_Word(&p) : "";
    // Compared as text, so only these exact words pass: "01" or "on" would be fatal.
    if (strcmp(token, "0") && strcmp(token, "1"))
        G_Error("vkr_dmspawns requires 0 or 1\n");
    // In any other game type the flag ends up false even for "1", so a map script may contain the
    // line without harm to other modes.
    level.vkrCustomDMSpawns =
        (g_gametype.integer == GT_VKR_BODYCOUNT && !strcmp(token, "1")) ? ktrue : kfalse;
    G_Printf("VKR GT7 custom deathmatch spawns: %s\n",
             level.vkrCustomDMSpawns ? "enabled" : "disabled");
    return ktrue;
}

// a number that uses the whole word and lies within the world's range
static kboolean DMSpawn_Number(const char* word, float* out)
{
    // `end` is left where reading stopped. If it has not moved there was no number, and if text
    // follows, as in "12abc", the word is refused instead of being read as 12.
    const char* end = word;
    double v = K_ReadNumber(word, &end);
    if (end == word || *end)
        return kfalse;
    // Written as a negated range so that a NaN fails too, since each comparison with it is false.
    // The limits themselves are allowed, and `out` stays untouched on failure.
    if (!(v >= -131072.0 && v <= 131072.0))
        return kfalse;
    *out = (float)v;
    return ktrue;
}

// Adds one death-match spawn point from the words x, y, z and yaw. The words are checked before
// the game type, so a malformed line is fatal in all game types, while a well-formed one has an
// effect only in game type 7.
static kboolean G_ScriptAction_VKRDMSpawn(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    float v[4];
    for (int i = 0; i < 4; i++)
    {
        const char* token = params ? Ents_Word(&p) : "";
        if (!token[0])
            G_Error("vkr_dmspawn requires x y z yaw\n");
        if (!DMSpawn_Number(token, &v[i]))
            G_Error("Invalid vkr_dmspawn coordinate\n");
    }
    if (g_gametype.integer != GT_VKR_BODYCOUNT)
        return ktrue;
    vec3_t point = {v[0], v[1], v[2]};
    // A null result means that the place is accepted; otherwise it is the reason for the refusal.
    // A refused point is printed and left out, and the script goes on.
    const char* reason = VKR_NavValidateSpawn(point, nullptr, nullptr);
    if (reason)
    {
        G_Printf("Rejected GT7 spawn %s: %s\n", vtos(point), reason);
        return ktrue;
    }
    // A point less than one unit from an existing spawn is dropped, so running the script twice
    // adds nothing. An offset of 0.5 gives a squared distance of 0.25 and counts as the same
    // place. The yaw is not compared.
    for (int i = 0; i < level.num_entities; i++)
    {
        gentity_t* e = &g_entities[i];
        if (e->inuse && e->classname && !strcmp(e->classname, "info_player_deathmatch") &&
            DistanceSquared(e->s.origin, point) < 1)
            return ktrue;
    }
    gentity_t* spot = G_Spawn();
    spot->classname = (char*)"info_player_deathmatch";
    G_SetOrigin(spot, point);
    // s.origin is filled separately because the duplicate test above reads it; without it a later
    // call could miss this point.
    VectorCopy(point, spot->s.origin);
    spot->s.angles[1] = v[3];
    G_Printf("Added GT7 info_player_deathmatch %s\n", vtos(point));
    return ktrue;
}

// The handlers are static, so this table is the way to reach them from other files. The row of
// null pointers marks the end, and new actions have to go above it.
const scriptActionRow_t g_scriptEntityActions[] = {
    {"alertentity", G_ScriptAction_AlertEntity},
    {"remove", G_ScriptAction_RemoveEntity},
    {"kill", G_ScriptAction_Kill},
    {"setstate", G_ScriptAction_SetState},
    {"setdamagable", G_ScriptAction_SetDamagable},
    {"disablemessage", G_ScriptAction_DisableMessage},
    {"set", ndpro_ScriptAction_SetValues},
    {"setautospawn", G_ScriptAction_SetAutoSpawn},
    {"spawnrubble", G_ScriptAction_SpawnRubble},
    {"repairmg42", G_ScriptAction_RepairMG42},
    {"allowtankexit", G_ScriptAction_AllowTankExit},
    {"allowtankenter", G_ScriptAction_AllowTankEnter},
    {"settankammo", G_ScriptAction_SetTankAmmo},
    {"addtankammo", G_ScriptAction_AddTankAmmo},
    {"construct", G_ScriptAction_Construct},
    {"constructible_class", G_ScriptAction_ConstructibleClass},
    {"constructible_chargebarreq", G_ScriptAction_ConstructibleChargeBarReq},
    {"constructible_constructxpbonus", G_ScriptAction_ConstructibleConstructXPBonus},
    {"constructible_destructxpbonus", G_ScriptAction_ConstructibleDestructXPBonus},
    {"constructible_health", G_ScriptAction_ConstructibleHealth},
    {"constructible_weaponclass", G_ScriptAction_ConstructibleWeaponclass},
    {"constructible_duration", G_ScriptAction_ConstructibleDuration},
    {"spawnbot", G_ScriptAction_SpawnBot},
    {"removebot", G_ScriptAction_RemoveBot},
    {"botgebugging", G_ScriptAction_BotDebugging},
    {"setbotgoalstate", G_ScriptAction_SetBotGoalState},
    {"setbotgoalpriority", G_ScriptAction_SetBotGoalPriority},
    {"setaasstate", G_ScriptAction_SetAASState},
    {"vkr_dmspawns", G_ScriptAction_VKRDMSpawns},
    {"vkr_dmspawn", G_ScriptAction_VKRDMSpawn},
    {nullptr, nullptr},
};
