// Entities driven by the map script: script movers (with their tank form),
// script models, script cameras and the game manager.
#include <cmath>
#include <cstring>

#include "g_cmds.h"
#include "g_mover.h"
#include "g_script.h"
#include "g_script_entities.h"

// Sets up the entities that map scripts drive and answers their use, death, blocking and gun fire.
// A mover reads its keys in SP_script_mover and is finished a frame later by script_mover_spawn,
// which links it and passes the think over to script_mover_aas_blocking. That think then repeats
// for bot blocking and tank cooling. Death clears the die callback and, for a mover with flag 8, a
// later use restores it. Tank and gunner are joined through tankLink, and bits in s.density carry
// the tank, gun and scale choices.
#define SCRIPT_MOVER_TAG_ENTITY_CHARS 16

void script_linkentity(gentity_t* ent)
{
    trap_LinkEntity(ent);
}

void script_mover_set_blocking(gentity_t* ent)
{
    // The contents must equal CONTENTS_SOLID exactly, and r.linked must already be set, so call
    // this only after linking.
    if (ent->r.linked && ent->r.contents == CONTENTS_SOLID)
        G_SetAASBlockingEntity(ent, 16);
}

static gentity_t* ScriptMover_TagEntity(gentity_t* ent)
{
    // Falling back to the mover itself means the result is never null, which script_mover_spawn
    // needs because it reads the entity's number at once.
    if (!ent->tagBuffer[0])
        return ent;
    gentity_t* found = G_FindByTargetname(nullptr, ent->tagBuffer);
    return found ? found : ent;
}

void script_mover_spawn(gentity_t* ent)
{
    if (ent->spawnflags & 128)
    {
        ent->nextTrain = ScriptMover_TagEntity(ent);
        ent->s.effect3Time = ent->nextTrain->s.number;
    }
    if (ent->spawnflags & 2)
    {
        ent->clipmask = CONTENTS_SOLID;
        ent->r.contents = CONTENTS_SOLID;
    }
    else
    {
        ent->clipmask = 0;
        ent->r.contents = 0;
        ent->s.eFlags |= 2;
    }
    // Linking has to come first, since script_mover_set_blocking ignores an entity that is not
    // linked.
    script_linkentity(ent);
    script_mover_set_blocking(ent);
    ent->think = script_mover_aas_blocking;
    ent->nextthink = G_WrapTime(level.time, 200);
}

void script_mover_aas_blocking(gentity_t* ent)
{
    // The think runs every 100 ms but this block only every 500: a check at 1000 sets timestamp to
    // 1500, so the thinks at 1100 to 1400 skip it.
    if (G_WrapTimeSince(level.time, ent->timestamp) >= 0)
    {
        if (ent->s.pos.trType != TR_STATIONARY)
        {
            if (ent->AASblocking)
                G_SetAASBlockingEntity(ent, 0);
        }
        else if (!VectorCompare(ent->s.pos.trBase, ent->botAreaPos))
        {
            // botAreaPos keeps the last resting position handled, so a mover that stays put is not
            // marked again at each check.
            script_mover_set_blocking(ent);
            VectorCopy(ent->s.pos.trBase, ent->botAreaPos);
        }
        ent->timestamp = G_WrapTime(level.time, 500);
    }
    // With no gunner the tank's gun cools here by 30 per think and stops at zero, for example 45,
    // 15, 0. The weapon time drops by 100, matching the think interval.
    if ((ent->spawnflags & 128) && !ent->tankLink)
    {
        ent->mg42weapHeat = ent->mg42weapHeat > 30 ? ent->mg42weapHeat - 30 : 0;
        ent->backupWeaponTime = ent->backupWeaponTime > 100 ? ent->backupWeaponTime - 100 : 0;
    }
    ent->nextthink = G_WrapTime(level.time, 100);
}

void script_mover_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    // Without flag 8 a use brings the mover into the world; with it, a use is a rebirth.
    if (!(ent->spawnflags & 8))
    {
        script_mover_spawn(ent);
        return;
    }
    // count holds the full health read from the map, so zero means there is no health to restore.
    if (!ent->count)
        return;
    ent->health = ent->count;
    ent->s.dl_intensity = 255;
    G_Script_ScriptEvent(ent, "rebirth", "");
    // script_mover_die cleared this callback, so without setting it again the reborn mover could
    // not die a second time.
    ent->die = script_mover_die;
}

void script_mover_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
                      int mod)
{
    (void)inflictor;
    (void)attacker;
    (void)damage;
    (void)mod;
    // once per life: a resurrectable mover is reborn before it dies again
    self->die = nullptr;
    // The event runs while the entity is still whole; the gunner is put off and the entity freed
    // only afterwards.
    G_Script_ScriptEvent(self, "death", "");
    if (self->tankLink)
        G_LeaveTank(self->tankLink, ktrue);
    // A mover with flag 8 is kept, because script_mover_use needs the entity to revive it.
    if (!(self->spawnflags & 8))
        G_FreeEntity(self);
}

void script_mover_blocked(gentity_t* ent, gentity_t* other)
{
    // Players and corpses are crushed and left to the damage code. Whatever reaches the end of
    // this function is freed, so a caller must not rely on the other entity afterwards.
    if (other->client || other->s.eType == ET_CORPSE)
    {
        G_Damage(other, ent, ent, nullptr, nullptr, 9999, 0, MOD_CRUSH);
        return;
    }
    // A team item goes to its own think function instead of being deleted like other items.
    if (other->s.eType == ET_ITEM && other->item && other->item->giType == IT_TEAM)
    {
        Team_DroppedFlagThink(other);
        return;
    }
    // The effect takes its position from the entity, so it has to be made before the free.
    G_TempEntity(other->s.origin, EV_ITEM_POP);
    G_FreeEntity(other);
}

// the scale of "modelscale" and "modelscale_vec"; true when any axis is not 1
static kboolean ScriptMover_ReadScale(vec3_t scale)
{
    float uniform;
    G_SpawnFloat("modelscale", "1", &uniform);
    VectorSet(scale, uniform, uniform, uniform);
    char* text;
    // The vector key wins when both are given: "modelscale" 2 with "modelscale_vec" 1 1 3 yields 1
    // 1 3.
    if (G_SpawnString("modelscale_vec", "1 1 1", &text))
        G_SpawnVector("modelscale_vec", "1 1 1", scale);
    return (scale[0] != 1 || scale[1] != 1 || scale[2] != 1) ? ktrue : kfalse;
}

static void ScriptMover_ReadHealth(gentity_t* ent)
{
    int health;
    G_SpawnInt("health", "0", &health);
    // Kept as the full health that script_mover_use restores on rebirth.
    ent->count = health;
    if (health)
    {
        ent->s.effect1Time = health;
        ent->health = health;
        ent->takedamage = ktrue;
        ent->s.dl_intensity = 255;
        char* description;
        if (G_SpawnString("description", "", &description) && description[0])
        {
            char info[MAX_INFO_STRING];
            // All named movers share this one info string, keyed by entity number. It is read
            // first and then extended, because writing a fresh string would drop the names already
            // stored.
            trap_GetConfigstring(CS_SCRIPT_MOVER_NAMES, info, sizeof(info));
            Info_SetValueForKey(info, va("%i", ent->s.number), description);
            trap_SetConfigstring(CS_SCRIPT_MOVER_NAMES, info);
        }
    }
    ent->die = script_mover_die;
}

static void ScriptMover_ReadTank(gentity_t* ent)
{
    ent->s.density |= 4;
    ent->waterlevel = 0;
    char* gun;
    G_SpawnString("gun", "", &gun);
    // mountedmg42_fire tests this bit to choose the means of death; any other gun name leaves the
    // MG42.
    if (!K_stricmp(gun, "browning"))
        ent->s.density |= 8;
    char* tagEntity;
    G_SpawnString("tagent", "", &tagEntity);
    // The copy holds at most 15 characters and a terminator. script_mover_spawn looks the name up
    // later.
    K_strncpyz(ent->tagBuffer, tagEntity, SCRIPT_MOVER_TAG_ENTITY_CHARS);
    ent->s.powerups = -1;
}

void SP_script_mover(gentity_t* ent)
{
    if (!ent->model)
        G_Error("script_mover must have a \"model\"\n");
    if (!ent->scriptName)
        G_Error("script_mover must have a \"scriptname\"\n");

    // Both end positions are the origin, so InitMover sees no distance to travel; the script does
    // the moving.
    VectorCopy(ent->s.origin, ent->pos1);
    VectorCopy(ent->s.origin, ent->pos2);
    ent->blocked = script_mover_blocked;
    trap_SetBrushModel(ent, ent->model);
    InitMover(ent);
    // This and the use callbacks below are assigned after InitMover so that they have the last
    // word over what it set.
    ent->reached = nullptr;
    ent->s.animMovetype = 0;
    if (ent->spawnflags & 256)
        ent->s.density |= 2;
    ent->s.time2 = (ent->spawnflags & 16) ? 1 : 0;
    // Flag 32 wins when both team flags are set.
    ent->s.teamNum = (ent->spawnflags & 32) ? 2 : (ent->spawnflags & 64) ? 1 : 0;
    if (ent->spawnflags & 8)
        ent->use = script_mover_use;
    // The mover stays unlinked and gets no think here; without flag 8, its first use runs
    // script_mover_spawn.
    if (ent->spawnflags & 1)
    {
        ent->use = script_mover_use;
        trap_UnlinkEntity(ent);
        return;
    }

    G_SetAngle(ent, ent->s.angles);
    ScriptMover_ReadHealth(ent);

    vec3_t scale;
    if (ScriptMover_ReadScale(scale))
    {
        // The scale travels in angles2, and density bit 1 says that it is there.
        VectorCopy(scale, ent->s.angles2);
        ent->s.density |= 1;
    }
    if (ent->model2)
    {
        char tag[MAX_QPATH];
        // A model2 of "models/a.md3" loads the tag file "models/a.tag".
        COM_StripExtension(ent->model2, tag, sizeof(tag));
        K_strcat(tag, sizeof(tag), ".tag");
        ent->tagNumber = trap_LoadTag(tag);
    }
    if (ent->spawnflags & 128)
        ScriptMover_ReadTank(ent);

    // Waiting a frame lets the targetname lookup in script_mover_spawn find entities that come
    // later in the map.
    ent->think = script_mover_spawn;
    ent->nextthink = G_WrapTime(level.time, FRAMETIME);
}

// ---- script models ----

void script_model_med_spawn(gentity_t* ent)
{
    if (ent->spawnflags & 2)
    {
        ent->clipmask = CONTENTS_SOLID;
        ent->r.contents = CONTENTS_SOLID;
    }
    ent->s.eType = ET_GENERAL;
    ent->s.modelindex = G_ModelIndex(ent->model);
    ent->s.frame = 0;
    VectorCopy(ent->s.origin, ent->s.pos.trBase);
    ent->s.pos.trType = TR_STATIONARY;
    trap_LinkEntity(ent);
}

void script_model_med_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    script_model_med_spawn(ent);
}

void SP_script_model_med(gentity_t* ent)
{
    char clean[MAX_QPATH];
    if (!ent->model)
        G_Error("script_model_med %s must have a \"model\"\n",
                G_SCRIPT_PRINTABLE(ent->scriptName ? ent->scriptName : "", clean));
    if (!ent->scriptName)
        G_Error("script_model_med must have a \"scriptname\"\n");
    ent->s.eType = ET_GENERAL;
    ent->s.apos.trType = TR_STATIONARY;
    ent->s.apos.trTime = 0;
    ent->s.apos.trDuration = 0;
    VectorCopy(ent->s.angles, ent->s.apos.trBase);
    VectorClear(ent->s.apos.trDelta);
    // The angles are already set above, so a model held back by flag 1 needs only
    // script_model_med_spawn when it is used.
    if (ent->spawnflags & 1)
    {
        ent->use = script_model_med_use;
        trap_UnlinkEntity(ent);
        return;
    }
    script_model_med_spawn(ent);
}

// ---- cameras and the game manager ----

void SP_script_camera(gentity_t* ent)
{
    if (!ent->scriptName)
    {
        char clean[MAX_QPATH];
        G_Error("%s must have a \"scriptname\"\n",
                G_SCRIPT_PRINTABLE(ent->classname ? ent->classname : "", clean));
    }
    ent->s.eType = ET_CAMERA;
    ent->s.apos.trType = TR_STATIONARY;
    ent->s.apos.trTime = 0;
    ent->s.apos.trDuration = 0;
    VectorCopy(ent->s.angles, ent->s.apos.trBase);
    VectorClear(ent->s.apos.trDelta);
    ent->s.frame = 0;
    ent->r.svFlags |= SVF_NOCLIENT;
}

void SP_script_multiplayer(gentity_t* ent)
{
    // The fixed name replaces whatever the map gave, so scripts can count on it.
    ent->scriptName = (char*)"game_manager";
    ent->s.eType = ET_GAMEMANAGER;
    ent->r.svFlags = SVF_BROADCAST;
    // level.gameManager holds a single entity, so a second one is refused before it can replace
    // the first.
    if (level.gameManager)
        G_Error("^1ERROR: multiple script_multiplayers found^7\n");
    level.gameManager = ent;
    ent->s.otherEntityNum = 10;
    ent->s.otherEntityNum2 = 10;
    ent->s.modelindex = 0;
    ent->s.modelindex2 = 0;
    trap_LinkEntity(ent);
}

// ---- the tank's gun ----

void mountedmg42_fire(gentity_t* other)
{
    gentity_t* tank = other->tankLink;
    if (!tank || !other->client)
        return;
    vec3_t forward, right, up, muzzle;
    AngleVectors(other->client->ps.viewangles, forward, right, up);
    VectorCopy(other->r.currentOrigin, muzzle);
    muzzle[2] += other->client->ps.viewheight;
    // The muzzle lies 58 units ahead of the eye and is then cut toward zero: an eye at x 100.4
    // facing along x gives 158.4, then 158.
    VectorMA(muzzle, 58, forward, muzzle);
    for (int i = 0; i < 3; i++)
        muzzle[i] = truncf(muzzle[i]);
    // The gun changes only the means of death; the other shot arguments are the same for both.
    meansOfDeath_t mod = (tank->s.density & 8) ? MOD_BROWNING : MOD_MG42;
    Fire_Lead_Ext(other, other, 100, 20, muzzle, forward, right, up, mod);
}
