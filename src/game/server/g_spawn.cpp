// Turning the map's entity text into entities: spawn variables, the field and
// spawn tables.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_local.h"

// Turns the map's entity text into live entities. Blocks are read one at a time into
// level.spawnVars: the first goes to SP_worldspawn, and each later one fills a fresh entity
// through the field table, after which the classname picks the item or spawn function. Spawn
// functions can ask for more keys of the same block through the G_Spawn...Ext readers, which need
// level.spawning set. The next block overwrites the strings of the last, so text that must outlive
// its block is copied with G_NewString. Once the text is used up, scanner entities are added with
// no block behind them.
#define FOFS(x) ((int)offsetof(gentity_t, x))

// clang-format off
static const field_t fields[] = {
    {"classname", FOFS(classname), F_LSTRING, 0},
    {"origin", FOFS(s.origin), F_VECTOR, 0},
    {"model", FOFS(model), F_LSTRING, 0},
    {"model2", FOFS(model2), F_LSTRING, 0},
    {"spawnflags", FOFS(spawnflags), F_INT, 0},
    {"speed", FOFS(speed), F_FLOAT, 0},
    {"closespeed", FOFS(closespeed), F_FLOAT, 0},
    {"target", FOFS(target), F_LSTRING, 0},
    {"targetname", FOFS(targetname), F_LSTRING, 0},
    {"message", FOFS(message), F_LSTRING, 0},
    {"popup", FOFS(message), F_LSTRING, 0},
    {"book", FOFS(message), F_LSTRING, 0},
    {"team", FOFS(team), F_LSTRING, 0},
    {"wait", FOFS(wait), F_FLOAT, 0},
    {"random", FOFS(random), F_FLOAT, 0},
    {"count", FOFS(count), F_INT, 0},
    {"health", FOFS(health), F_INT, 0},
    {"light", 0, F_IGNORE, 0},
    {"dmg", FOFS(damage), F_INT, 0},
    {"angles", FOFS(s.angles), F_VECTOR, 0},
    {"angle", FOFS(s.angles), F_ANGLEHACK, 0},
    {"duration", FOFS(duration), F_FLOAT, 0},
    {"rotate", FOFS(rotate), F_VECTOR, 0},
    {"degrees", FOFS(angle), F_FLOAT, 0},
    {"time", FOFS(speed), F_FLOAT, 0},
    {"skin", FOFS(aiSkin), F_LSTRING, 0},
    {"_color", FOFS(dl_color), F_VECTOR, 0},
    {"color", FOFS(dl_color), F_VECTOR, 0},
    {"stylestring", FOFS(dl_stylestring), F_LSTRING, 0},
    {"shader", FOFS(dl_shader), F_LSTRING, 0},
    {"key", FOFS(key), F_INT, 0},
    {"harc", FOFS(harc), F_FLOAT, 0},
    {"varc", FOFS(varc), F_FLOAT, 0},
    {"delay", FOFS(delay), F_FLOAT, 0},
    {"radius", FOFS(radius), F_INT, 0},
    {"missionlevel", FOFS(missionLevel), F_INT, 0},
    {"start_size", FOFS(start_size), F_INT, 0},
    {"end_size", FOFS(end_size), F_INT, 0},
    {"shard", FOFS(count), F_INT, 0},
    {"spawnitem", FOFS(spawnitem), F_LSTRING, 0},
    {"track", FOFS(track), F_LSTRING, 0},
    {"scriptName", FOFS(scriptName), F_LSTRING, 0},
    {"shortname", FOFS(message), F_LSTRING, 0},
    {"constages", FOFS(constages), F_LSTRING, 0},
    {"desstages", FOFS(desstages), F_LSTRING, 0},
    {"partofstage", FOFS(partofstage), F_INT, 0},
    {"override", FOFS(spawnitem), F_LSTRING, 0},
    {"damageparent", FOFS(damageparent), F_LSTRING, 0},
    {nullptr, 0, F_IGNORE, 0},
};

// Searched from the top with strcmp, so a classname must match in letter case too, and the null
// row ends the search. Classnames may share a function: func_group runs SP_info_null and
// info_train_spline_control runs SP_path_corner_2. G_CallSpawn looks through bg_itemlist first, so
// a row named like an item there would not be reached.
static const spawn_t spawns[] = {
    {"info_player_start", SP_info_player_start},
    {"info_player_checkpoint", SP_info_player_checkpoint},
    {"info_player_deathmatch", SP_info_player_deathmatch},
    {"info_player_intermission", SP_info_player_intermission},
    {"info_null", SP_info_null},
    {"info_notnull", SP_info_notnull},
    {"info_notnull_big", SP_info_notnull},
    {"info_camp", SP_info_camp},
    {"func_debris", SP_func_debris},
    {"func_plat", SP_func_plat},
    {"func_button", SP_func_button},
    {"func_explosive", SP_func_explosive},
    {"func_door", SP_func_door},
    {"func_static", SP_func_static},
    {"func_leaky", SP_func_leaky},
    {"func_rotating", SP_func_rotating},
    {"func_bobbing", SP_func_bobbing},
    {"func_pendulum", SP_func_pendulum},
    {"func_train", SP_func_train},
    {"func_group", SP_info_null},
    {"func_train_rotating", SP_func_train_rotating},
    {"func_secret", SP_func_secret},
    {"func_door_rotating", SP_func_door_rotating},
    {"func_timer", SP_func_timer},
    {"func_invisible_user", SP_func_invisible_user},
    {"trigger_always", SP_trigger_always},
    {"trigger_multiple", SP_trigger_multiple},
    {"trigger_push", SP_trigger_push},
    {"trigger_teleport", SP_trigger_teleport},
    {"trigger_hurt", SP_trigger_hurt},
    {"trigger_concussive_dust", SP_trigger_concussive_dust},
    {"trigger_once", SP_trigger_once},
    {"trigger_aidoor", SP_trigger_aidoor},
    {"trigger_heal", SP_trigger_heal},
    {"trigger_ammo", SP_trigger_ammo},
    {"misc_cabinet_health", SP_misc_cabinet_health},
    {"misc_cabinet_supply", SP_misc_cabinet_supply},
    {"target_give", SP_target_give},
    {"target_remove_powerups", SP_target_remove_powerups},
    {"target_delay", SP_target_delay},
    {"target_speaker", SP_target_speaker},
    {"target_print", SP_target_print},
    {"target_laser", SP_target_laser},
    {"target_score", SP_target_score},
    {"target_teleporter", SP_target_teleporter},
    {"target_relay", SP_target_relay},
    {"target_kill", SP_target_kill},
    {"target_position", SP_target_position},
    {"target_location", SP_target_location},
    {"target_push", SP_target_push},
    {"target_script_trigger", SP_target_script_trigger},
    {"target_alarm", SP_target_alarm},
    {"target_counter", SP_target_counter},
    {"target_lock", SP_target_lock},
    {"target_effect", SP_target_effect},
    {"target_fog", SP_target_fog},
    {"target_autosave", SP_target_autosave},
    {"target_rumble", SP_target_rumble},
    {"light", SP_light},
    {"lightJunior", SP_lightJunior},
    {"path_corner", SP_path_corner},
    {"path_corner_2", SP_path_corner_2},
    {"info_train_spline_main", SP_info_train_spline_main},
    {"info_train_spline_control", SP_path_corner_2},
    {"info_limbo_camera", SP_info_limbo_camera},
    {"misc_teleporter_dest", SP_misc_teleporter_dest},
    {"misc_model", SP_misc_model},
    {"misc_gamemodel", SP_misc_gamemodel},
    {"misc_portal_surface", SP_misc_portal_surface},
    {"misc_portal_camera", SP_misc_portal_camera},
    {"misc_commandmap_marker", SP_misc_commandmap_marker},
    {"misc_vis_dummy", SP_misc_vis_dummy},
    {"misc_vis_dummy_multiple", SP_misc_vis_dummy_multiple},
    {"misc_light_surface", SP_misc_light_surface},
    {"misc_grabber_trap", SP_misc_grabber_trap},
    {"misc_spotlight", SP_misc_spotlight},
    {"misc_mg42", SP_mg42},
    {"misc_aagun", SP_aagun},
    {"misc_flak", SP_misc_flak},
    {"misc_firetrails", SP_misc_firetrails},
    {"shooter_rocket", SP_shooter_rocket},
    {"shooter_grenade", SP_shooter_grenade},
    {"shooter_mortar", SP_shooter_mortar},
    {"alarm_box", SP_alarm_box},
    {"target_smoke", SP_target_smoke},
    {"misc_spawner", SP_misc_spawner},
    {"props_box_32", SP_props_box_32},
    {"props_box_48", SP_props_box_48},
    {"props_box_64", SP_props_box_64},
    {"props_smokedust", SP_SmokeDust},
    {"props_dust", SP_Dust},
    {"props_sparks", SP_props_sparks},
    {"props_gunsparks", SP_props_gunsparks},
    {"props_bench", SP_Props_Bench},
    {"props_radio", SP_Props_Radio},
    {"props_chair", SP_Props_Chair},
    {"props_chair_hiback", SP_Props_ChairHiback},
    {"props_chair_side", SP_Props_ChairSide},
    {"props_chair_chat", SP_Props_ChairChat},
    {"props_chair_chatarm", SP_Props_ChairChatArm},
    {"props_damageinflictor", SP_Props_DamageInflictor},
    {"props_locker_tall", SP_Props_Locker_Tall},
    {"props_desklamp", SP_Props_Desklamp},
    {"props_flamebarrel", SP_Props_Flamebarrel},
    {"props_crate_64", SP_crate_64},
    {"props_flippy_table", SP_Props_Flipping_Table},
    {"props_crate_32", SP_crate_32},
    {"props_crate_32x64", SP_Props_Crate32x64},
    {"props_58x112tablew", SP_Props_58x112tablew},
    {"props_radioSEVEN", SP_Props_RadioSEVEN},
    {"props_snowGenerator", SP_props_snowGenerator},
    {"props_decoration", SP_props_decoration},
    {"props_decorBRUSH", SP_props_decorBRUSH},
    {"props_statue", SP_props_statue},
    {"props_statueBRUSH", SP_props_statueBRUSH},
    {"props_skyportal", SP_skyportal},
    {"props_footlocker", SP_props_footlocker},
    {"props_flamethrower", SP_props_flamethrower},
    {"props_decoration_scale", SP_props_decor_Scale},
    {"dlight", SP_dlight},
    {"corona", SP_corona},
    {"trigger_flagonly", SP_trigger_flagonly},
    {"trigger_flagonly_multiple", SP_trigger_flagonly_multiple},
    {"test_gas", SP_gas},
    {"trigger_objective_info", SP_trigger_objective_info},
    {"func_obj_touch", SP_func_obj_touch},
    {"func_obj_use", SP_func_obj_use},
    {"func_obj_destroy", SP_func_obj_destroy},
    {"func_obj_item", SP_func_obj_item},
    {"script_model_med", SP_script_model_med},
    {"script_mover", SP_script_mover},
    {"script_camera", SP_script_camera},
    {"script_multiplayer", SP_script_multiplayer},
    {"func_constructible", SP_func_constructible},
    {"func_brushmodel", SP_func_brushmodel},
    {"misc_beam", SP_misc_beam},
    {"misc_constructiblemarker", SP_misc_constructiblemarker},
    {"target_explosion", SP_target_explosion},
    {"misc_landmine", SP_misc_landmine},
    {"misc_dynamite", SP_misc_dynamite},
    {"target_environment", SP_target_environment},
    {"info_scanner", SP_info_scanner},
    {"team_CTF_redplayer", SP_team_CTF_redplayer},
    {"team_CTF_blueplayer", SP_team_CTF_blueplayer},
    {"team_CTF_redspawn", SP_team_CTF_redspawn},
    {"team_hostage_spawn", SP_team_hostage_spawn},
    {"team_CTF_bluespawn", SP_team_CTF_bluespawn},
    {"team_KORV_objective", SP_team_KORV_objective},
    {"team_KORV_checkpoint", SP_team_KORV_checkpoint},
    {"bot_landminespot_spot", SP_bot_landminespot_spot},
    {"bot_sniper_spot", SP_bot_sniper_spot},
    {"bot_attractor", SP_bot_attractor},
    {"bot_seek_cover_spot", SP_bot_seek_cover_spot},
    {"bot_seek_cover_sequence", SP_bot_seek_cover_sequence},
    {"bot_axis_seek_cover_spot", SP_bot_axis_seek_cover_spot},
    {"bot_jump_source", SP_bot_jump_source},
    {"bot_jump_dest", SP_bot_jump_dest},
    {"ai_marker", SP_ai_marker},
    {"bot_landmine_area", SP_bot_landmine_area},
    {nullptr, nullptr},
};
// clang-format on

static_assert(sizeof(fields) / sizeof(fields[0]) == 49, "48 field rows and an end row");
static_assert(sizeof(spawns) / sizeof(spawns[0]) == 160, "159 spawn rows and an end row");

// Nonzero makes G_SpawnScanners create two scanners for every client slot; zero leaves two shared
// ones, and those only in GT_KORV_LMS on a map with a deathmatch spot.
vmCvar_t vkr_scannerRecipientPackets;

// Hands back a pointer, not a copy: either into the current block's text or the caller's own
// default. The result tells whether the key was in the block, whatever its value looks like.
static kboolean G_SpawnRawString(const char* key, const char* defaultString, const char** out,
                                 const char* file, int line)
{
    // Outside the spawn pass level.spawnVars describes no entity, so a late lookup is reported
    // with the caller's file and line instead of quietly giving the default.
    if (!level.spawning)
        G_Error("G_SpawnString() called while not spawning, file %s, line %i", file, line);

    for (int i = 0; i < level.numSpawnVars; i++)
    {
        // If a block repeats a key, the first one wins here. G_ParseField runs once for each pair
        // in order, so an entity field ends up with the last one.
        if (!strcmp(key, level.spawnVars[i][0]))
        {
            *out = level.spawnVars[i][1];
            return ktrue;
        }
    }
    *out = defaultString;
    return kfalse;
}

// map text never means an infinite or undefined number ("inf", "nan", "1e99"): it reads as zero
static float G_FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

static void G_FiniteVector(float* v, int count)
{
    for (int i = 0; i < count; i++)
        v[i] = G_FiniteOrZero(v[i]);
}

// The cast drops const, but the string may be the caller's literal default, so write through it
// only when the result is true. A string from the block lasts until the next G_ParseSpawnVars
// call; keep it longer by copying it.
kboolean G_SpawnStringExt(const char* key, const char* defaultString, char** out, const char* file,
                          int line)
{
    const char* value;
    kboolean present = G_SpawnRawString(key, defaultString, &value, file, line);
    *out = (char*)value;
    return present;
}

// up to `count` numbers as "%f %f %f" reads them: each after optional blanks, straight after
// the one before; the first text that is no number ends the reading
int G_ParseFloats(const char* text, float* out, int count)
{
    const char* p = text;
    int read = 0;
    while (read < count)
    {
        // K_ReadFloat moves end past the number it read. If end has not moved there was no number,
        // and stopping leaves the remaining slots of out untouched: "1 2" with a count of 3
        // returns 2 and does not write out[2].
        const char* end = p;
        float v = K_ReadFloat(p, &end);
        if (end == p)
            break;
        out[read++] = v;
        p = end;
    }
    return read;
}

// The default goes through the same conversion as map text, so it is given as a string such as
// "0". A true result says the key was there, not that its value was a number.
kboolean G_SpawnFloatExt(const char* key, const char* defaultString, float* out, const char* file,
                         int line)
{
    const char* value;
    kboolean present = G_SpawnRawString(key, defaultString, &value, file, line);
    *out = G_FiniteOrZero((float)K_atof(value));
    return present;
}

// atoi stops at the first character that is not part of a whole number: "12.7" gives 12, and text
// with no leading number gives 0.
kboolean G_SpawnIntExt(const char* key, const char* defaultString, int* out, const char* file,
                       int line)
{
    const char* value;
    kboolean present = G_SpawnRawString(key, defaultString, &value, file, line);
    *out = atoi(value);
    return present;
}

// Components the text leaves out keep what the caller had in out, apart from an infinite or
// undefined value, which becomes zero. G_ParseField differs: it starts from a zeroed vector.
kboolean G_SpawnVectorExt(const char* key, const char* defaultString, float* out, const char* file,
                          int line)
{
    const char* value;
    kboolean present = G_SpawnRawString(key, defaultString, &value, file, line);
    G_ParseFloats(value, out, 3);
    G_FiniteVector(out, 3);
    return present;
}

// Touches only out[0] and out[1], so a two-element array is enough.
kboolean G_SpawnVector2DExt(const char* key, const char* defaultString, float* out,
                            const char* file, int line)
{
    const char* value;
    kboolean present = G_SpawnRawString(key, defaultString, &value, file, line);
    G_ParseFloats(value, out, 2);
    G_FiniteVector(out, 2);
    return present;
}

// Copies into G_Alloc memory, so the result does not depend on the block's text buffer. Escapes
// only shorten the text, which is why the input length plus its terminator is always enough room.
char* G_NewString(const char* string)
{
    int l = (int)strlen(string) + 1;
    char* newb = (char*)G_Alloc(l);
    char* new_p = newb;

    for (int i = 0; i < l; i++)
    {
        // l counts the terminator, so l - 2 is the index of the last character, and a backslash
        // standing there is copied as it is. For the four characters a, backslash, n, b, l is 5:
        // the backslash at 1 is below 3, the n after it becomes a line break, and three characters
        // and the terminator are stored. After a backslash, anything other than n is dropped and a
        // single backslash is stored.
        if (string[i] == '\\' && i < l - 2)
        {
            i++;
            *new_p++ = string[i] == 'n' ? '\n' : '\\';
        }
        else
        {
            *new_p++ = string[i];
        }
    }
    return newb;
}

// Writes one key of the block into the entity at the offset its table row gives. A key without a
// row is skipped silently; a spawn function can still read it through the G_Spawn...Ext calls.
// Keys can share a field, such as "message", "popup" and "book", and then the one later in the
// block stands.
void G_ParseField(const char* key, const char* value, gentity_t* ent)
{
    for (const field_t* f = fields; f->name; f++)
    {
        if (K_stricmp(f->name, key))
            continue;

        unsigned char* b = (unsigned char*)ent;
        switch (f->type)
        {
        // The field keeps this pointer after the block's text is overwritten, so it needs a copy
        // of its own.
        case F_LSTRING:
            *(char**)(b + f->ofs) = G_NewString(value);
            break;
        case F_VECTOR:
        {
            // components the text leaves out stay zero
            vec3_t vec = {0, 0, 0};
            // All three components are written even when the text holds fewer: "10 20" stores 10,
            // 20, 0.
            G_ParseFloats(value, vec, 3);
            G_FiniteVector(vec, 3);
            memcpy(b + f->ofs, vec, sizeof(vec));
            break;
        }
        case F_INT:
        {
            int v = atoi(value);
            memcpy(b + f->ofs, &v, sizeof(v));
            break;
        }
        case F_FLOAT:
        {
            float v = G_FiniteOrZero((float)K_atof(value));
            memcpy(b + f->ofs, &v, sizeof(v));
            break;
        }
        case F_ANGLEHACK:
        {
            // A single number is the yaw, the middle component: "90" stores 0, 90, 0. It replaces
            // the whole s.angles vector, so with both "angle" and "angles" in a block the later
            // key decides all three.
            vec3_t vec = {0, G_FiniteOrZero((float)K_atof(value)), 0};
            memcpy(b + f->ofs, vec, sizeof(vec));
            break;
        }
        // F_IGNORE rows such as "light" land here: the key is known, but nothing is stored, so
        // their offset of 0 does not matter.
        default:
            break;
        }
        return;
    }
}

// The search starts at 1, so entry 0 of the item list never matches a classname. It ends at
// bg_numItems or at the first entry without a classname, whichever comes first.
static const gitem_t* G_FindItemClass(const char* classname)
{
    for (int i = 1; i < bg_numItems && bg_itemlist[i].classname; i++)
        if (bg_itemlist[i].classname && !strcmp(bg_itemlist[i].classname, classname))
            return &bg_itemlist[i];
    return nullptr;
}

static void G_ParseAndStartScript(gentity_t* ent)
{
    G_Script_ScriptParse(ent);
    G_Script_ScriptEvent(ent, "spawn", "");
}

// Items are tried first, then the spawn table. False means nothing was spawned; the entity is
// still allocated then, and the callers here free it.
kboolean G_CallSpawn(gentity_t* ent)
{
    if (!ent->classname)
    {
        G_Printf("G_CallSpawn: NULL classname\n");
        return kfalse;
    }

    const gitem_t* item = G_FindItemClass(ent->classname);
    if (item)
    {
        // Refusing here keeps every map item out of this game type, since the caller then frees
        // the entity.
        if (g_gametype.integer == GT_VKR_BODYCOUNT)
            return kfalse;
        G_SpawnItem(ent, item);
        // An item's script is parsed and started whether or not it has a scriptName; entities from
        // the spawn table need one.
        G_ParseAndStartScript(ent);
        return ktrue;
    }

    for (const spawn_t* s = spawns; s->name; s++)
    {
        if (strcmp(s->name, ent->classname))
            continue;
        if (g_gametype.integer == GT_VKR_BODYCOUNT &&
            (!strcmp(s->name, "trigger_objective_info") || !strcmp(s->name, "misc_dynamite")))
            return kfalse;
        s->spawn(ent);
        // The script starts after the spawn function, so its "spawn" event acts on an entity that
        // is already set up.
        if (ent->scriptName)
            G_ParseAndStartScript(ent);
        return ktrue;
    }

    G_Printf("%s doesn't have a spawn function\n", ent->classname);
    return kfalse;
}

// Packs strings one after another into level.spawnVarChars, each with its terminator. The returned
// pointer holds until G_ParseSpawnVars sets the fill count back to zero.
char* G_AddSpawnVarToken(const char* string)
{
    int l = (int)strlen(string);
    // The 1 is for the terminator, and a token that fills the buffer exactly still fits. The copy
    // below relies on G_Error not returning.
    if (level.numSpawnVarChars + l + 1 > MAX_SPAWN_VARS_CHARS)
        G_Error("G_AddSpawnVarToken: MAX_SPAWN_VARS");

    char* dest = level.spawnVarChars + level.numSpawnVarChars;
    memcpy(dest, string, l + 1);
    level.numSpawnVarChars += l + 1;
    return dest;
}

// Reads one block in braces into level.spawnVars. False means the text ended before another block
// began; an end inside a block is an error. An empty block returns true with no pairs.
kboolean G_ParseSpawnVars(void)
{
    char keyname[MAX_TOKEN_CHARS];
    char com_token[MAX_TOKEN_CHARS];

    // Reset before the first token is read, so the call that finds the end of the text also leaves
    // the table empty. G_SpawnScanners runs in that state.
    level.numSpawnVars = 0;
    level.numSpawnVarChars = 0;

    if (!trap_GetEntityToken(com_token, sizeof(com_token)))
        return kfalse;
    if (com_token[0] != '{')
        G_Error("G_ParseSpawnVars: found %s when expecting {", com_token);

    for (;;)
    {
        if (!trap_GetEntityToken(keyname, sizeof(keyname)))
            G_Error("G_ParseSpawnVars: EOF without closing brace");
        if (keyname[0] == '}')
            return ktrue;

        if (!trap_GetEntityToken(com_token, sizeof(com_token)))
            G_Error("G_ParseSpawnVars: EOF without closing brace");
        // A closing brace where a value belongs means the last key has none. Only the first
        // character is tested, so no value may begin with that brace.
        if (com_token[0] == '}')
            G_Error("G_ParseSpawnVars: closing brace without data");
        // Tested before storing, because MAX_SPAWN_VARS pairs fill the table and the next index
        // would lie past its end.
        if (level.numSpawnVars == MAX_SPAWN_VARS)
            G_Error("G_ParseSpawnVars: MAX_SPAWN_VARS");

        // Both tokens sit in local buffers that the next round reuses, so the table must point at
        // copies.
        level.spawnVars[level.numSpawnVars][0] = G_AddSpawnVarToken(keyname);
        level.spawnVars[level.numSpawnVars][1] = G_AddSpawnVarToken(com_token);
        level.numSpawnVars++;
    }
}

// "allowteams" names the teams that may use the entity, in any letter case
void G_SpawnAllowTeams(gentity_t* ent)
{
    // Without the key, or with an empty value, ent->allowteams stays as it was.
    char* allowteams;
    if (!G_SpawnString("allowteams", "", &allowteams) || !allowteams[0])
        return;
    // Lowercases the block's own text in place. That is allowed because the test above has
    // returned for the literal default.
    K_strlwr(allowteams);
    // Names are found anywhere in the text, so any separator works, and each adds its own bit:
    // "axis cvops" sets 1 and 4, which makes 5.
    if (strstr(allowteams, "axis"))
        ent->allowteams |= 1;
    if (strstr(allowteams, "allies"))
        ent->allowteams |= 2;
    if (strstr(allowteams, "cvops"))
        ent->allowteams |= 4;
}

// Builds one entity from the current block. The fields are filled before the spawn function runs,
// because the classname that selects it is itself one of those fields.
void G_SpawnGEntityFromSpawnVars(void)
{
    gentity_t* ent = G_Spawn();
    for (int i = 0; i < level.numSpawnVars; i++)
        G_ParseField(level.spawnVars[i][0], level.spawnVars[i][1], ent);

    int notteam;
    // "notteam" has no row in the field table, so it is read from the block. A nonzero value drops
    // the entity before any spawn function or script has run.
    G_SpawnInt("notteam", "0", &notteam);
    if (notteam)
    {
        G_FreeEntity(ent);
        return;
    }

    G_SpawnAllowTeams(ent);

    G_SetTargetName(ent, ent->targetname);

    // The field table fills only s.origin. The movement base and the current origin are matched to
    // it here, so the spawn function starts with all three equal.
    VectorCopy(ent->s.origin, ent->s.pos.trBase);
    VectorCopy(ent->s.origin, ent->r.currentOrigin);

    if (!G_CallSpawn(ent))
        G_FreeEntity(ent);
}

// Stands in for a map block: sets by hand what the scanner needs, then takes the same G_CallSpawn
// route. The fields are set first so that SP_info_scanner can see them.
static void G_SpawnScanner(const gentity_t* at, int eFlags, int svFlags, int singleClient)
{
    gentity_t* scanner = G_Spawn();
    scanner->classname = (char*)"info_scanner";
    scanner->s.eFlags = eFlags;
    scanner->r.svFlags = svFlags;
    scanner->r.singleClient = singleClient;
    // With no spot to copy from, the origin stays as G_Spawn left it.
    if (at)
        VectorCopy(at->r.currentOrigin, scanner->s.origin);
    if (!G_CallSpawn(scanner))
        G_FreeEntity(scanner);
}

static void G_SpawnScanners(void)
{
    // Takes the first deathmatch spot, and may find none. The map's entities must already be
    // spawned, or there would be nothing to search.
    gentity_t* spot = G_Find(nullptr, FOFS(classname), "info_player_deathmatch");

    if (vkr_scannerRecipientPackets.integer)
    {
        // one scanner per team for every client slot, each sent to its client only
        for (int i = 0; i < 2 * level.maxclients; i++)
            G_SpawnScanner(spot, i & 1, SVF_SINGLECLIENT, i / 2);
    }
    else if (g_gametype.integer == GT_KORV_LMS && spot)
    {
        // The second argument is the team, 0 or 1, as in the loop above, where i & 1 gives the
        // team and i / 2 the client: i = 5 is team 1 for client 2. These two are not tied to a
        // client.
        G_SpawnScanner(spot, 0, 0, 0);
        G_SpawnScanner(spot, 1, 0, 0);
    }
}

// Runs the whole spawn pass. The cvar is registered first because G_SpawnScanners reads it at the
// end.
void G_SpawnEntitiesFromString(void)
{
    trap_Cvar_Register(&vkr_scannerRecipientPackets, "vkr_scannerRecipientPackets", "1",
                       CVAR_SERVERINFO | CVAR_LATCH);
    G_Printf("Enable spawning!\n");
    level.spawning = ktrue;
    level.numSpawnVars = 0;

    // The first block must be the world's: SP_worldspawn is called for it whatever its classname
    // says, and it gets no entity from G_Spawn here.
    if (!G_ParseSpawnVars())
        G_Error("SpawnEntities: no entities");
    SP_worldspawn();

    while (G_ParseSpawnVars())
        G_SpawnGEntityFromSpawnVars();

    // Must come before level.spawning is cleared, since a spawn function that looks up a key would
    // otherwise end in G_Error. The table is empty by now, so such lookups give their defaults.
    G_SpawnScanners();

    G_Printf("Disable spawning!\n");
    level.spawning = kfalse;
}
