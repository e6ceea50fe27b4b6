// Constructibles: stage models, team and class set-up, built or unbuilt start,
// reset when used, staged destruction and decay of abandoned work; the stage
// brush-model registry and invisible use areas.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_combat.h"
#include "g_destructibles.h"
#include "g_items.h"
#include "g_mover.h"
#include "g_script.h"
#include "g_local.h"

// Runs structures that are built in stages, torn down in steps and reset when work on them is
// abandoned, and also registers brush models by name and runs invisible use areas.
// SP_func_constructible reads the keys and leaves the rest to func_constructiblespawn, which needs
// the named stage models to exist still. The code shares grenadeFired (the current stage, 0 when
// unbuilt), count2 (the number of stages, 0 for a single model) and s.angles2[1] (nonzero until a
// finished structure takes its first loss). func_constructible_use takes the structure away and
// func_constructible_spawn links it again, each installing the other as the next use.
#define CONSTRUCTIBLE_DECAY_MS 30000
#define CRUSH_NO_PROTECTION    0x20

static int Brushmodel_Number(const char* model)
{
    if (!model)
        return 0;
    // "*12" and "12" both give 12; a missing model or text without a number gives 0.
    return atoi(model[0] == '*' ? model + 1 : model);
}

static void Constructible_SetModelNumber(gentity_t* ent, int model)
{
    char name[16];
    snprintf(name, sizeof(name), "*%i", model);
    trap_SetBrushModel(ent, name);
}

static int Constructible_FirstStageModel(gentity_t* ent)
{
    // The listed stages come first in conbmodels and the entity's own model last, so with stages
    // its own model is the finished look, not the first one.
    return ent->count2 ? ent->conbmodels[0] : Brushmodel_Number(ent->model);
}

// a stage's model, by 1-based stage number; the own model without stages
static int Constructible_StageModel(gentity_t* ent, int stage)
{
    if (ent->count2 && stage >= 1 && stage <= ent->count2)
        return ent->conbmodels[stage - 1];
    return Brushmodel_Number(ent->model);
}

static void Constructible_ReadStats(gentity_t* ent)
{
    g_constructible_stats_t* stats = &ent->constructibleStats;
    memset(stats, 0, sizeof(*stats));
    int cls;
    G_SpawnInt("constructible_class", "0", &cls);
    char charge[32] = "1", cxp[32] = "0", dxp[32] = "0", health[32] = "100", wclass[32] = "0",
         duration[32] = "5000";
    // Classes 2 and 3 take their defaults from table entries 1 and 2; other values keep the texts
    // above. The defaults are printed to text because the spawn readers take them in that form,
    // and a key set on the entity still overrides each one.
    if (cls == 2 || cls == 3)
    {
        *stats = g_constructible_classes[cls - 1];
        snprintf(charge, sizeof(charge), "%f", stats->chargebarreq);
        snprintf(cxp, sizeof(cxp), "%f", stats->constructxpbonus);
        snprintf(dxp, sizeof(dxp), "%f", stats->destructxpbonus);
        snprintf(health, sizeof(health), "%i", stats->health);
        snprintf(wclass, sizeof(wclass), "%i", stats->weaponclass);
        snprintf(duration, sizeof(duration), "%i", stats->duration);
    }
    G_SpawnFloat("constructible_chargebarreq", charge, &stats->chargebarreq);
    G_SpawnFloat("constructible_constructxpbonus", cxp, &stats->constructxpbonus);
    G_SpawnFloat("constructible_destructxpbonus", dxp, &stats->destructxpbonus);
    G_SpawnInt("constructible_health", health, &stats->health);
    G_SpawnInt("constructible_weaponclass", wclass, &stats->weaponclass);
    G_SpawnInt("constructible_duration", duration, &stats->duration);
}

// names each ended by ';' looked up as func_brushmodel entities; returns the count
static int Constructible_ParseStages(const char* list, int* models, int limit, const char* tooMany,
                                     const char* wrongClass)
{
    int count = 0;
    const char* p = list;
    const char* end;
    // Text after the last ';' is ignored: "a;b;" gives two names, "a;b" just the first.
    while ((end = strchr(p, ';')) != nullptr)
    {
        char name[MAX_QPATH];
        int len = (int)(end - p);
        if (len >= (int)sizeof(name))
            len = (int)sizeof(name) - 1;
        memcpy(name, p, (size_t)len);
        name[len] = '\0';
        p = end + 1;
        // Tested before the lookup, so once the array is full one more name is an error even if no
        // entity bears it.
        if (count >= limit)
            G_Error(tooMany, limit - 1);
        gentity_t* stage = G_FindByTargetname(nullptr, name);
        // An unknown name is skipped without using a slot, so later stages move down by one and
        // the returned count is smaller than the list.
        if (!stage)
            continue;
        if (!stage->classname || strcmp(stage->classname, "func_brushmodel"))
            G_Error("%s", wrongClass);
        models[count++] = Brushmodel_Number(stage->model);
    }
    return count;
}

gentity_t* Constructible_LastObjective(gentity_t* ent)
{
    gentity_t* found = nullptr;
    if (!ent->targetname)
        return nullptr;
    for (int i = 0; i < level.num_entities; i++)
    {
        gentity_t* e = &g_entities[i];
        if (e->inuse && e->s.eType == ET_OID_TRIGGER && e->target &&
            !strcmp(e->target, ent->targetname))
            found = e;
    }
    return found;
}

// an objective info naming the constructible that does nothing in this game type; in
// body count none is spawned at all
static kboolean Constructible_HasIdleObjective(const gentity_t* ent)
{
    if (g_gametype.integer == GT_VKR_BODYCOUNT)
        return ktrue;
    if (!ent->targetname)
        return kfalse;
    for (int i = 0; i < level.num_entities; i++)
    {
        const gentity_t* e = &g_entities[i];
        if (e->inuse && e->s.eType != ET_OID_TRIGGER && e->classname &&
            !K_stricmp(e->classname, "trigger_objective_info") && e->target &&
            !strcmp(e->target, ent->targetname))
            return ktrue;
    }
    return kfalse;
}

gentity_t* G_SpawnConstructibleIndicator(gentity_t* c, gentity_t* parent, int markerTeam)
{
    // The objective just selects the kind of marker here; it may be null.
    gentity_t* objective = Constructible_LastObjective(c);
    gentity_t* e = G_Spawn();
    e->classname = (char*)"explosive_indicator";
    e->s.eType =
        (objective && (objective->spawnflags & 8)) ? ET_TANK_INDICATOR : ET_EXPLOSIVE_INDICATOR;
    e->r.svFlags = SVF_BROADCAST;
    e->s.teamNum = (c->spawnflags & 4) ? 1 : 2;
    e->parent = parent;
    e->s.modelindex2 = markerTeam;
    e->r.ownerNum = c->s.number;
    e->think = explosive_indicator_think;
    e->nextthink = G_WrapTime(level.time, 100);
    e->s.effect1Time = c->constructibleStats.weaponclass;
    // A caller may pass no parent although the constructible has one, so the tag is then taken
    // from the constructible's own parent.
    gentity_t* tagSource = parent ? parent : c->parent;
    if (tagSource && tagSource->tagParent)
    {
        e->tagParent = tagSource->tagParent;
        K_strncpyz(e->tagName, tagSource->tagName, sizeof(e->tagName));
    }
    else
    {
        // Without a tag the marker sits at the centre of the bounds: 0 and 64 give 32. The bounds
        // come from linking, so c must have been linked with its model before.
        for (int i = 0; i < 3; i++)
            e->s.pos.trBase[i] = (c->r.absmin[i] + c->r.absmax[i]) * 0.5f;
        G_VKRConstructionSnap(e->s.pos.trBase);
    }
    trap_LinkEntity(e);
    return e;
}

static void Constructible_SpawnIndicator(gentity_t* ent)
{
    gentity_t* objective = Constructible_LastObjective(ent);
    if (!ent->parent && !objective && Constructible_HasIdleObjective(ent))
    {
        // no objective in this game type: nothing to mark, the structure plays on its own
        char name[MAX_QPATH];
        G_Printf("^3WARNING: 'func_constructible' '%s' has no objective in this game type\n",
                 G_SCRIPT_PRINTABLE(ent->targetname ? ent->targetname : "", name));
        return;
    }
    // Stays null when the constructible already had a parent; just a parent found here is passed
    // on to the marker.
    gentity_t* indicatorParent = nullptr;
    if (!ent->parent)
    {
        if (!objective)
        {
            char name[MAX_QPATH];
            G_SCRIPT_PRINTABLE(ent->targetname ? ent->targetname : "", name);
            G_Error("'func_constructible' has a missing parent trigger_objective_info '%s'\n",
                    name);
        }
        // The later reset, destruction and decay code reads this parent to reach the objective and
        // its marker.
        ent->parent = objective;
        indicatorParent = objective;
    }
    // the constructible's parent, also when the indicator itself was given none
    G_SpawnConstructibleIndicator(ent, indicatorParent, ent->parent->s.teamNum);
}

static void func_constructible_use(gentity_t* self, gentity_t* other, gentity_t* activator);

static void func_constructible_spawn(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    trap_LinkEntity(self);
    self->use = func_constructible_use;
}

static void Constructible_TellNavigation(gentity_t* ent, int blocking)
{
    // Either flag, 32 or 64, keeps the structure out of navigation.
    if (!(ent->spawnflags & (32 | 64)))
        G_SetAASBlockingEntity(ent, blocking);
}

static void func_constructible_use(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    self->s.angles2[0] = 0;
    self->grenadeFired = 0;
    self->s.modelindex = 0;
    self->s.modelindex2 = Constructible_FirstStageModel(self);
    if (!(self->spawnflags & 16))
    {
        // The finished model is linked just while navigation is told, so the report is made for
        // the full shape and not for the stage that was standing.
        Constructible_SetModelNumber(self, Constructible_StageModel(self, self->count2));
        trap_LinkEntity(self);
        Constructible_TellNavigation(self, 1);
        Constructible_SetModelNumber(self, 0); // the world's model: nothing of its own
        // The saved real values are put back after the model changes, so the next build starts
        // from the structure's own contents and solidity.
        self->clipmask = self->realClipmask;
        self->r.contents = self->realContents;
        if (self->realNonSolidBModel)
            self->s.eFlags |= EFL_NONSOLID_BMODEL;
        else
            self->s.eFlags &= ~EFL_NONSOLID_BMODEL;
        trap_UnlinkEntity(self);
    }
    else
    {
        Constructible_TellNavigation(self, 0);
    }
    self->use = func_constructible_spawn;
    trap_UnlinkEntity(self);

    if (self->parent)
    {
        trap_LinkEntity(self->parent);
        // The parent's count2 is an entity index here, not a number of stages, and counts just
        // when chain is set. The range test rejects 0 and anything past the entity array before it
        // is used.
        gentity_t* indicator = (self->parent->chain && self->parent->count2 > 0 &&
                                self->parent->count2 < MAX_GENTITIES)
                                   ? &g_entities[self->parent->count2]
                                   : nullptr;
        // If the structure was not complete, its marker is simply set to team 3. Otherwise the
        // flag is cleared and the objective is set up again.
        if (!self->s.angles2[1])
        {
            if (indicator)
                indicator->s.teamNum = 3;
        }
        else
        {
            self->s.angles2[1] = 0;
            Think_SetupObjectiveInfo(self->parent);
        }
    }
    // With flag 2 takedamage is left as it was.
    if (!(self->spawnflags & 2))
        self->takedamage = kfalse;
}

void G_ConstructibleClearBlocker(gentity_t* check, gentity_t* constructible, gentity_t* attacker,
                                 int mod, kboolean removeLandmine)
{
    // Players and corpses are damaged, not freed, so their normal death handling runs.
    if (check->client || check->s.eType == ET_CORPSE)
    {
        G_Damage(check, constructible, attacker, nullptr, nullptr, 9999, CRUSH_NO_PROTECTION, mod);
        return;
    }
    // A team item goes through its dropped-item think, because freeing it here would lose the
    // objective.
    if (check->s.eType == ET_ITEM && check->item && check->item->giType == IT_TEAM)
    {
        Team_DroppedFlagThink(check);
        return;
    }
    if (check->s.eType == ET_MISSILE && check->methodOfDeath == MOD_LANDMINE)
    {
        // The mine may be listed on either team's map, so both lists are searched. With
        // removeLandmine false the entries go but the mine itself stays.
        for (int team = 0; team < 2; team++)
        {
            mapEntityData_Team_t* list = G_TeamMapDataList(team);
            mapEntityData_t* mEnt = G_FindMapEntityData(list, check->s.number);
            if (mEnt)
                G_FreeMapEntityData(list, mEnt);
        }
        if (removeLandmine)
            G_FreeEntity(check);
        return;
    }
    G_TempEntity(check->s.origin, EV_ITEM_POP);
    G_FreeEntity(check);
}

// players, corpses, items, missiles and physics objects stuck in a new stage model
static void Constructible_ClearBlockers(gentity_t* self, gentity_t* attacker)
{
    int entityList[MAX_GENTITIES];
    int count = trap_EntitiesInBox(self->r.absmin, self->r.absmax, entityList, MAX_GENTITIES);
    for (int i = 0; i < count; i++)
    {
        gentity_t* check = &g_entities[entityList[i]];
        // The range test relies on the order of the entity types from ET_PLAYER to ET_MISSILE; a
        // type inserted between them would be cleared too.
        kboolean candidate =
            (check->s.eType >= ET_PLAYER && check->s.eType <= ET_MISSILE) || check->physicsObject;
        // The box query goes by bounds, so something standing beside the structure can be returned
        // as well. Just what is really stuck in self, by the position test, is cleared.
        if (check == self || !candidate || G_TestEntityPosition(check) != self)
            continue;
        G_ConstructibleClearBlocker(check, self, attacker, MOD_CRUSH_CONSTRUCTIONDEATH, kfalse);
    }
}

static void Constructible_AwardDestruction(gentity_t* self, gentity_t* attacker, int mod)
{
    // The stored class is one below the map key, so key 1 is met by means of death of class 0 and
    // up.
    if (G_GetWeaponClassForMOD(mod) >= self->constructibleStats.weaponclass)
        G_AddKillSkillPointsForDestruction(attacker, (meansOfDeath_t)mod,
                                           &self->constructibleStats);
}

void func_constructible_explode(gentity_t* self, gentity_t* inflictor, gentity_t* attacker,
                                int damage, int mod)
{
    (void)damage;
    // One step down, with the structure still standing. With count2 3, the first loss sends
    // "final" and shows desbmodels[1], the second sends "stage2" and shows desbmodels[0]; at stage
    // 1 this branch is skipped and the whole structure goes.
    if (self->desstages && self->grenadeFired > 1)
    {
        self->s.angles2[0] = 0;
        if (self->s.angles2[1])
        {
            if (self->parent)
            {
                trap_LinkEntity(self->parent);
                self->s.angles2[1] = 0;
                Think_SetupObjectiveInfo(self->parent);
            }
            else
                self->s.angles2[1] = 0;
        }
        // The events name the stage being lost, so they must be sent before grenadeFired is
        // lowered.
        if (self->grenadeFired == self->count2)
            G_Script_ScriptEvent(self, "destroyed", "final");
        else if (self->grenadeFired == 2)
            G_Script_ScriptEvent(self, "destroyed", "stage2");
        else if (self->grenadeFired == 3)
            G_Script_ScriptEvent(self, "destroyed", "stage3");
        const int old = self->grenadeFired--;
        // Contents, clip mask and the non-solid flag are saved round the model change, so the
        // damaged stage blocks just as the former one did.
        const int clipmask = self->clipmask;
        const int contents = self->r.contents;
        const int nonSolid = self->s.eFlags & EFL_NONSOLID_BMODEL;
        if (old - 2 >= 0 && old - 2 < 3)
            Constructible_SetModelNumber(self, self->desbmodels[old - 2]);
        self->clipmask = clipmask;
        self->r.contents = contents;
        self->s.eFlags = (self->s.eFlags & ~EFL_NONSOLID_BMODEL) | nonSolid;
        // Linked before the blockers are cleared, since that search uses the bounds of the new
        // model.
        trap_LinkEntity(self);
        Constructible_ClearBlockers(self, attacker);
        Constructible_TellNavigation(self, 1);
        Constructible_AwardDestruction(self, attacker, mod);
        return;
    }

    if (!(self->spawnflags & 32))
    {
        if (self->spawnflags & 16)
        {
            if (!(self->spawnflags & 64))
                G_SetAASBlockingEntity(self, 0);
        }
        else
        {
            // As in func_constructible_use, navigation is told with the finished model in place;
            // the model of the current stage is set again afterwards.
            Constructible_SetModelNumber(self, Constructible_StageModel(self, self->count2));
            trap_LinkEntity(self);
            if (!(self->spawnflags & 64))
                G_SetAASBlockingEntity(self, 1);
            Constructible_SetModelNumber(self, Constructible_StageModel(self, self->grenadeFired));
            trap_UnlinkEntity(self);
        }
    }
    if (self->desstages)
        G_Script_ScriptEvent(self, "death", "");
    Constructible_AwardDestruction(self, attacker, mod);
    // Ends in the entity's use function, which for a standing structure resets the stage, hides it
    // and updates the objective.
    G_UseEntity(self, inflictor, attacker);
}

static void Constructible_StopLoopSound(gentity_t* ent)
{
    // With flag 8 the loop sound is held by the parent, so it must be silenced there.
    if (ent->parent && (ent->parent->spawnflags & 8))
        ent->parent->s.loopSound = 0;
    else
        ent->s.loopSound = 0;
}

void func_constructible_underconstructionthink(gentity_t* ent)
{
    // lastHintCheckTime must be refreshed while work goes on. If it stands at 60000, the check at
    // 89900 waits another 100 ms and the one at 90000 lets the work decay.
    if (level.time - ent->lastHintCheckTime < CONSTRUCTIBLE_DECAY_MS)
    {
        ent->nextthink = G_WrapTime(level.time, 100);
        return;
    }

    ent->s.angles2[0] = 0;
    if (ent->parent && (ent->parent->spawnflags & 8))
        G_TempEntity(ent->parent->r.currentOrigin, EV_BUILDDECAYED_SOUND);
    else
        G_TempEntity(ent->s.origin2, EV_BUILDDECAYED_SOUND);

    if (ent->count2)
    {
        static const char* const stageNames[] = {"stage1", "stage2", "stage3"};
        // The top stage is tested first and reported as "final": with count2 3, stage 3 sends
        // "final" and stage 2 sends "stage2".
        if (ent->grenadeFired == ent->count2)
            G_Script_ScriptEvent(ent, "decayed", "final");
        else if (ent->grenadeFired >= 1 && ent->grenadeFired <= 3)
            G_Script_ScriptEvent(ent, "decayed", stageNames[ent->grenadeFired - 1]);
        ent->s.modelindex2 = 0;
        ent->grenadeFired--;
    }
    else
    {
        G_Script_ScriptEvent(ent, "decayed", "final");
    }
    Constructible_StopLoopSound(ent);
    G_Script_ScriptEvent(ent, "failed", "");
    G_SetEntState(ent, STATE_DEFAULT);

    // Nothing is left standing, so the entity is used to reset it and its marker is set to team 3.
    // With a stage remaining, the structure keeps that stage.
    if (ent->grenadeFired <= 0)
    {
        G_UseEntity(ent, ent, ent);
        if (ent->parent && ent->parent->chain && ent->parent->count2 > 0 &&
            ent->parent->count2 < MAX_GENTITIES)
            g_entities[ent->parent->count2].s.teamNum = 3;
    }

    // Ends the polling; the think must be set again when work resumes.
    ent->think = nullptr;
    ent->nextthink = 0;
    ent->s.angles2[0] = 0;
    ent->lastHintCheckTime = level.time;
}

static void func_constructiblespawn(gentity_t* ent)
{
    if (ent->constages)
    {
        ent->count2 = 0;
        ent->grenadeFired = 0;
        ent->count2 = Constructible_ParseStages(
            ent->constages, ent->conbmodels, 3,
            "'func_constructible' has more than %i targets in the constages key\n",
            "constages entry doesn't target a 'func_brushmodel'\n");
        // The entity's own model is appended as the last stage: two listed targets give count2 3,
        // with the own model at index 2.
        ent->conbmodels[ent->count2++] = Brushmodel_Number(ent->model);
    }
    // destruction stages need one construction stage more than they have models
    if (ent->desstages)
    {
        const int destructions = Constructible_ParseStages(
            ent->desstages, ent->desbmodels, 2,
            "'func_constructible' has more than %i targets in the desstages key\n",
            "desstages entry doesn't target a 'func_brushmodel'\n");
        // Two destruction models need count2 3, because stage 1 has no damaged model below it and
        // goes straight to full destruction.
        if (ent->count2 != destructions + 1)
            G_Error("'func_constructible' has %i entries in the desstages and %i targets in "
                    "the constages key\n",
                    destructions, ent->count2 - 1);
    }

    ent->s.angles2[0] = 0;
    ent->s.eType = ET_CONSTRUCTIBLE;
    trap_LinkEntity(ent);

    // Flag 1 starts the structure complete: the stage is the last one and the first use takes it
    // away.
    if (ent->spawnflags & 1)
    {
        ent->use = func_constructible_use;
        if (ent->count2)
        {
            ent->grenadeFired = ent->count2;
            Constructible_SetModelNumber(ent, ent->conbmodels[ent->count2 - 1]);
        }
        else
            trap_SetBrushModel(ent, ent->model);
        ent->s.angles2[1] = 1;
        // With flag 2 the set-up ends before damage is enabled and before a marker or a
        // missing-objective error can arise.
        if (ent->spawnflags & 2)
        {
            ent->die = func_constructible_explode;
            return;
        }
        ent->takedamage = ktrue;
        Constructible_SpawnIndicator(ent);
        ent->die = func_constructible_explode;
        return;
    }

    ent->use = func_constructible_spawn;
    // Unbuilt start: the finished model is linked so navigation can be told, then taken out again
    // before the first stage is set.
    Constructible_SetModelNumber(ent, Constructible_StageModel(ent, ent->count2));
    trap_LinkEntity(ent);
    if (!(ent->spawnflags & 32))
        G_SetAASBlockingEntity(ent, (ent->spawnflags & 16) ? 0 : 1);
    trap_UnlinkEntity(ent);
    const int first = Constructible_FirstStageModel(ent);
    Constructible_SetModelNumber(ent, first);
    ent->s.modelindex = 0;
    // Linking and unlinking at once leaves the structure out of the world but with bounds worked
    // out from its first stage.
    trap_LinkEntity(ent);
    ent->s.modelindex2 = first;
    trap_UnlinkEntity(ent);
    ent->die = func_constructible_explode;
}

void InitConstructible(gentity_t* ent)
{
    ent->s.angles2[0] = 0;
    ent->s.eType = ET_CONSTRUCTIBLE;
    trap_LinkEntity(ent);
}

void SP_func_constructible(gentity_t* ent)
{
    // Flag 4 wins when both team flags are set.
    if (ent->spawnflags & 4)
        ent->s.teamNum = 1;
    else if (ent->spawnflags & 8)
        ent->s.teamNum = 2;
    else
        G_Error("'func_constructible' does not have a team that can build it\n");

    Constructible_ReadStats(ent);
    ent->health = ent->constructibleStats.health;
    // The key counts from 1 and the stored class from 0. The subtraction is done in double, so
    // even the lowest int can't overflow.
    ent->constructibleStats.weaponclass =
        VKR_HoldFloatToInt((double)ent->constructibleStats.weaponclass - 1);
    ent->s.dmgFlags = 0;
    ent->think = func_constructiblespawn;
    ent->nextthink = G_WrapTime(level.time, 200);
}

static void func_brushmodel_delete(gentity_t* ent)
{
    G_FreeEntity(ent);
}

void SP_func_brushmodel(gentity_t* ent)
{
    if (!ent->model || !ent->model[0])
        G_Error("'func_brushmodel' does not have a model\n");
    // Name and model number are copied into the level's registry because the entity is soon freed.
    // When the registry is full, further names are left out without a message.
    if (ent->targetname && level.numBrushModels < MAX_BRUSHMODELS)
    {
        brushmodelInfo_t* info = &level.brushModelInfo[level.numBrushModels++];
        K_strncpyz(info->modelname, ent->targetname, sizeof(info->modelname));
        info->model = Brushmodel_Number(ent->model);
    }
    ent->think = func_brushmodel_delete;
    // Must stay later than the 200 ms of SP_func_constructible, whose stage lists look these
    // entities up by name.
    ent->nextthink = G_WrapTime(level.time, 300);
}

void use_invisible_user(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    // wait holds the time of the last accepted use plus the delay, and that moment itself is still
    // refused: after a use at 10000 with a delay of 2000, the next one works from 12001.
    if (level.time <= ent->wait)
        return;
    ent->wait = (float)(level.time + ent->delay);

    if (other && other->client)
    {
        // Flag 1 means switched off: a player hears the refusal sound and no target is used,
        // though the wait has already started again.
        if (ent->spawnflags & 1)
        {
            G_Sound(ent, ent->soundPos1);
            return;
        }
        G_Script_ScriptEvent(ent, "activate",
                             other->client->sess.sessionTeam == 1 ? "axis" : "allies");
        G_UseTargets(ent, other);
        return;
    }

    // Uses by anything but a player flip flag 1. It is read before the flip, so flags 3 become 2
    // and fire the targets, while 2 becomes 3 in silence. Without flag 2, switching on fires
    // nothing.
    const kboolean switchingOn = (ent->spawnflags & 3) == 3 ? ktrue : kfalse;
    ent->spawnflags ^= 1;
    if (switchingOn)
    {
        G_Script_ScriptEvent(ent, "activate", "");
        G_UseTargets(ent, activator);
    }
}

void SP_func_invisible_user(gentity_t* ent)
{
    VectorCopy(ent->s.origin, ent->pos1);
    trap_SetBrushModel(ent, ent->model);
    // The origin saved in pos1 is written back after the brush model is set, and before linking,
    // which works out the bounds from it.
    VectorCopy(ent->pos1, ent->r.currentOrigin);
    trap_LinkEntity(ent);
    ent->s.pos.trType = TR_STATIONARY;
    VectorCopy(ent->pos1, ent->s.pos.trBase);
    ent->r.contents = CONTENTS_TRIGGER;
    ent->r.svFlags = SVF_NOCLIENT;
    ent->use = use_invisible_user;
    // The key is in seconds, while use_invisible_user adds the delay to level.time in
    // milliseconds.
    ent->delay *= 1000;
    char* hint;
    if (G_SpawnString("cursorhint", "0", &hint))
        ent->s.dmgFlags = G_CursorHintIndex(hint, ent->s.dmgFlags);
    // Flag 4 leaves out the refusal sound, and soundPos1 keeps its former value.
    if (!(ent->spawnflags & 4))
    {
        char* offnoise;
        G_SpawnString("offnoise", "sound/movers/doors/default_door_locked.wav", &offnoise);
        ent->soundPos1 = G_SoundIndex(offnoise);
    }
}
