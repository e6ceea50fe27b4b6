// The engineer's tool at an objective: charged construction steps, stage set-up
// and completion, what stands in a stage being built, the map script's instant
// construction and the landmine state queries.
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "g_combat.h"
#include "g_destructibles.h"
#include "g_items.h"
#include "g_mover.h"
#include "g_script.h"
#include "g_local.h"

// Progress is complete at 250, a little below the 255 that a full duration adds up to, so rounding
// in the steps can't leave a stage just short.
#define CONSTRUCT_COMPLETE   250
#define CONSTRUCT_WARN_MS    5000
#define CONSTRUCT_RETRY_MS   500
#define CONTENTS_CORPSE_FLAG 0x4000000
#define ENGINEER_TRACE_LIMIT 1024

// teamNum holds both team and state: 1 and 2 are armed mines, and 8 more marks the same mine as
// triggered.
kboolean G_LandmineTriggered(gentity_t* ent)
{
    return (ent->s.teamNum == 9 || ent->s.teamNum == 10) ? ktrue : kfalse;
}

kboolean G_LandmineArmed(gentity_t* ent)
{
    return (ent->s.teamNum == 1 || ent->s.teamNum == 2) ? ktrue : kfalse;
}

kboolean G_LandmineUnarmed(gentity_t* ent)
{
    // Dropping bit 8 makes a triggered mine count as armed here: 9 becomes 1, so it is not
    // unarmed.
    const int state = ent->s.teamNum & ~8;
    return (state != 1 && state != 2) ? ktrue : kfalse;
}

team_t G_LandmineTeam(gentity_t* ent)
{
    // The remainder gives the team in each state: 1, 5 and 9 all yield 1.
    return (team_t)(ent->s.teamNum % 4);
}

kboolean G_LandmineSpotted(gentity_t* ent)
{
    return ent->s.modelindex2 ? ktrue : kfalse;
}

// Adds 25500 / duration to the progress. With a duration of 5000 a step is 5.1, so 49 steps reach
// 249.9 and the 50th finishes the stage. The unrounded sum is compared, not the float that was
// stored. The duration must not be zero.
kboolean G_VKRAdvanceConstruction(int duration, float* progress)
{
    const kext_t sum = (kext_t)*progress + (kext_t)255 / ((kext_t)duration * (kext_t)0.01f);
    *progress = (float)sum;
    return sum >= CONSTRUCT_COMPLETE ? ktrue : kfalse;
}

static int Engineer_Truncate(kext_t v)
{
    // Converting a value outside int's range is undefined, so such values give INT_MIN. The
    // negated test also catches NaN, for which both comparisons are false.
    if (!(v > (kext_t)INT_MIN - 1 && v < (kext_t)INT_MAX + 1))
        return INT_MIN;
    return (int)v;
}

// Cuts towards zero, so 10.9 becomes 10 and -10.9 becomes -10.
void G_VKRConstructionSnap(vec3_t snapPosition)
{
    for (int i = 0; i < 3; i++)
        snapPosition[i] = (float)Engineer_Truncate(snapPosition[i]);
}

void G_VKRConstructionSoundCenter(const vec3_t centerMins, const vec3_t centerMaxs,
                                  vec3_t centerResult)
{
    for (int i = 0; i < 3; i++)
        centerResult[i] = (float)(((kext_t)centerMaxs[i] + centerMins[i]) * (kext_t)0.5);
}

void G_VKRConstructionUpdateCenter(const vec3_t markerMins, const vec3_t markerMaxs,
                                   vec3_t markerPosition)
{
    markerPosition[0] = (float)(((kext_t)markerMaxs[0] + markerMins[0]) * (kext_t)0.5);
    // This axis is summed in plain float, unlike the other two, so it may round differently before
    // the snap. Bounds of -10 and 21 give 5.5, which is snapped to 5.
    markerPosition[1] = (markerMaxs[1] + markerMins[1]) * 0.5f;
    markerPosition[2] = (float)(((kext_t)markerMaxs[2] + markerMins[2]) * (kext_t)0.5);
    G_VKRConstructionSnap(markerPosition);
}

// the charge bar covers one construction step; spends it when asked
kboolean ReadyToConstruct(gentity_t* ent, gentity_t* constructible, kboolean updateState)
{
    const int team = ent->client->sess.sessionTeam;
    // The team is used as index team - 1 below, so other values have to leave here.
    if (team != 1 && team != 2)
        return kfalse;
    const kext_t charge = level.engineerChargeTime[team - 1];
    kext_t step = charge / ((kext_t)constructible->constructibleStats.duration * (kext_t)0.01f);
    // The debug setting halves the price and ignores both chargebarreq and the skill.
    if (g_debugConstruct.integer)
        step *= (kext_t)0.5;
    else
    {
        step *= constructible->constructibleStats.chargebarreq;
        if (ent->client->sess.skill[SK_EXPLOSIVES_AND_CONSTRUCTION] > 2)
            step *= (kext_t)0.66f;
    }
    playerState_t* ps = &ent->client->ps;
    // Limits the saved charge to one full bar. At time 100000 with a classWeaponTime of 20000 the
    // base becomes 70000, so long idling does not pay for extra steps.
    const kext_t base = (ps->classWeaponTime + charge < level.time) ? level.time - charge
                                                                    : (kext_t)ps->classWeaponTime;
    const int next = Engineer_Truncate(base + step);
    if (next > level.time)
        return kfalse;
    if (updateState)
        ps->classWeaponTime = next;
    return ktrue;
}

// trap_SetBrushModel sets the contents from the model, so clipmask, contents and the non-solid
// flag are saved first and put back. Changing the model thus does not change whether the entity is
// solid.
static void Engineer_SetStageModel(gentity_t* ent, int model)
{
    const int clipmask = ent->clipmask;
    const int contents = ent->r.contents;
    const int nonSolid = ent->s.eFlags & EFL_NONSOLID_BMODEL;
    char name[16];
    snprintf(name, sizeof(name), "*%i", model);
    trap_SetBrushModel(ent, name);
    ent->clipmask = clipmask;
    ent->r.contents = contents;
    ent->s.eFlags = (ent->s.eFlags & ~EFL_NONSOLID_BMODEL) | nonSolid;
}

static void Engineer_EnterUnderConstruction(gentity_t* ent)
{
    // The real values are saved on first entry alone. Saving them again would store the zeros
    // written below, and Engineer_RestoreSolid could never make the part solid again.
    if (ent->entstate != STATE_UNDERCONSTRUCTION)
    {
        ent->entstate = STATE_UNDERCONSTRUCTION;
        ent->s.powerups = STATE_UNDERCONSTRUCTION;
        ent->realClipmask = ent->clipmask;
        ent->realContents = ent->r.contents;
        ent->realNonSolidBModel = (ent->s.eFlags & EFL_NONSOLID_BMODEL) ? ktrue : kfalse;
    }
    ent->clipmask = 0;
    ent->r.contents = 0;
    ent->s.eFlags |= EFL_NONSOLID_BMODEL;
    trap_LinkEntity(ent);
}

// Leaves entstate alone, so a later Engineer_EnterUnderConstruction clears the solidity again
// without overwriting the saved values.
static void Engineer_RestoreSolid(gentity_t* ent)
{
    ent->clipmask = ent->realClipmask;
    ent->r.contents = ent->realContents;
    if (!ent->realNonSolidBModel)
        ent->s.eFlags &= ~EFL_NONSOLID_BMODEL;
    trap_LinkEntity(ent);
}

// Puts the stage's model in place for a moment, collects what stands in it and in its tracked
// parts, makes them non-solid again and then restores the model shown before. Blockers may be
// warned, cleared or both. constructor can be null, as when AutoBuildConstruction calls.
void HandleEntsThatBlockConstructible(gentity_t* constructor, gentity_t* constructible,
                                      kboolean handleBlockingEnts, kboolean warnBlockingPlayers)
{
    const int savedClipmask = constructible->clipmask;
    const int savedContents = constructible->r.contents;
    const int savedModel = constructible->s.modelindex;

    // Uses modelindex2, the model of the stage being built, so this must happen before
    // Engineer_FinishStage sets it to 0.
    Engineer_SetStageModel(constructible, constructible->s.modelindex2);
    trap_LinkEntity(constructible);
    G_VKRConstructionSoundCenter(constructible->r.absmin, constructible->r.absmax,
                                 constructible->s.origin2);

    int track[MAX_GENTITIES];
    int numTrack = 0;
    vec3_t mins, maxs;
    VectorCopy(constructible->r.absmin, mins);
    VectorCopy(constructible->r.absmax, maxs);
    if (constructible->track && constructible->track[0])
    {
        gentity_t* other = nullptr;
        while ((other = G_Find(other, (int)offsetof(gentity_t, track), constructible->track)) !=
               nullptr)
        {
            if (other == constructible)
                continue;
            // For a constructible with stages, just the parts that belong to the current stage are
            // taken along.
            if (constructible->count2 && other->partofstage != constructible->grenadeFired)
                continue;
            // The search box grows around each tracked part, so people standing in a distant part
            // are found as well.
            AddPointToBounds(other->r.absmin, mins, maxs);
            AddPointToBounds(other->r.absmax, mins, maxs);
            track[numTrack++] = other->s.number;
        }
    }
    int list[ENGINEER_TRACE_LIMIT];
    const int count = trap_EntitiesInBox(mins, maxs, list, ENGINEER_TRACE_LIMIT);
    if (numTrack)
    {
        // Parts made non-solid by an earlier step become solid for the test, as
        // G_TestEntityPosition could not find anyone stuck in them otherwise.
        if (constructible->entstate == STATE_UNDERCONSTRUCTION)
            Engineer_RestoreSolid(constructible);
        for (int i = 0; i < numTrack; i++)
            if (g_entities[track[i]].entstate == STATE_UNDERCONSTRUCTION)
                Engineer_RestoreSolid(&g_entities[track[i]]);
    }

    int blockers[ENGINEER_TRACE_LIMIT];
    int numBlockers = 0;
    for (int i = 0; i < count; i++)
    {
        gentity_t* check = &g_entities[list[i]];
        const kboolean candidate =
            (check->s.eType >= ET_PLAYER && check->s.eType <= ET_MISSILE) || check->physicsObject;
        if (!candidate)
            continue;
        const kboolean stuck = G_TestEntityPosition(check) ? ktrue : kfalse;
        // A corpse within the box counts even when it is not stuck; everything else must really be
        // stuck.
        if (!(check->r.contents & CONTENTS_CORPSE_FLAG) && !stuck)
            continue;
        blockers[numBlockers++] = list[i];
        // only a player stuck in the stage is told to leave; one lying dead there is not
        if (check->client && stuck && warnBlockingPlayers &&
            level.time - check->client->lastConstructibleBlockingWarnTime >= CONSTRUCT_WARN_MS)
        {
            trap_SendServerCommand(list[i], "cp \"Warning, leave the construction area...\" 1");
            check->client->lastConstructibleBlockingWarnEnt = constructible->s.number;
            check->client->lastConstructibleBlockingWarnTime = level.time;
        }
    }

    Engineer_EnterUnderConstruction(constructible);
    for (int i = 0; i < numTrack; i++)
        Engineer_EnterUnderConstruction(&g_entities[track[i]]);

    // The list was made while the parts were solid, so it can still be used after they have become
    // non-solid.
    if (handleBlockingEnts)
        for (int i = 0; i < numBlockers; i++)
            G_ConstructibleClearBlocker(&g_entities[blockers[i]], constructible, constructor,
                                        MOD_CRUSH_CONSTRUCTION, ktrue);

    if (savedModel)
    {
        char name[16];
        snprintf(name, sizeof(name), "*%i", savedModel);
        const int clipmask = constructible->clipmask;
        const int contents = constructible->r.contents;
        trap_SetBrushModel(constructible, name);
        // Setting the model back changes the contents once more, so the values from entry are
        // restored; where they were zero, the current ones stay.
        constructible->clipmask = savedClipmask ? savedClipmask : clipmask;
        constructible->r.contents = savedContents ? savedContents : contents;
    }
    else
        constructible->s.modelindex = 0;
    trap_LinkEntity(constructible);
}

// grenadeFired is the number of the current stage and count2 the number of stages. With three
// stages, the second gives "stage2" and the third "final". Without stages the answer is "final".
static const char* Engineer_StageWord(const gentity_t* c)
{
    static const char* const words[] = {"stage1", "stage2", "stage3"};
    if (!c->count2 || c->grenadeFired == c->count2)
        return "final";
    if (c->grenadeFired >= 1 && c->grenadeFired <= 3)
        return words[c->grenadeFired - 1];
    return "final";
}

static gentity_t* Engineer_FindIndicator(gentity_t* c)
{
    // Starts behind the client slots, since an indicator is never a player.
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
    {
        gentity_t* e = &g_entities[i];
        if (e->inuse && e->r.ownerNum == c->s.number &&
            (e->s.eType == ET_EXPLOSIVE_INDICATOR || e->s.eType == ET_TANK_INDICATOR ||
             e->s.eType == ET_TANK_INDICATOR_DEAD))
            return e;
    }
    return nullptr;
}

// the explosive indicator of a finished stage: moved when it exists, else spawned
static void Engineer_PlaceIndicator(gentity_t* c, int markerTeam)
{
    // From the second stage on an indicator may already exist, and moving it avoids a duplicate.
    // If none is found, a new one is spawned below.
    if (c->count2 && c->grenadeFired > 1)
    {
        gentity_t* e = Engineer_FindIndicator(c);
        if (e)
        {
            // An indicator on a moving parent is tied to the same tag and follows it; otherwise it
            // is set to the centre of the finished stage.
            if (c->parent && c->parent->tagParent)
            {
                e->tagParent = c->parent->tagParent;
                K_strncpyz(e->tagName, c->parent->tagName, sizeof(e->tagName));
            }
            else
                G_VKRConstructionUpdateCenter(c->r.absmin, c->r.absmax, e->s.pos.trBase);
            trap_LinkEntity(e);
            return;
        }
    }
    G_SpawnConstructibleIndicator(c, Constructible_LastObjective(c), markerTeam);
}

static void Engineer_StopLoopSound(gentity_t* c)
{
    // With bit 8 set on the parent, the sound is cleared there and not on the constructible.
    if (c->parent && (c->parent->spawnflags & 8))
        c->parent->s.loopSound = 0;
    else
        c->s.loopSound = 0;
}

// the stage stands: solid model, built flag, state, damage, "built"
static void Engineer_FinishStage(gentity_t* c)
{
    c->s.angles2[0] = 0;
    c->s.modelindex2 = 0;
    Engineer_SetStageModel(c, c->count2
                                  ? c->conbmodels[c->grenadeFired - 1]
                                  : atoi(c->model && c->model[0] == '*' ? c->model + 1 : "0"));
    trap_LinkEntity(c);
    // The built flag is set after the last stage alone, so Engineer_ChooseConstructible keeps
    // offering the object until then.
    if (!c->count2 || c->grenadeFired == c->count2)
        c->s.angles2[1] = 1;
}

static void Engineer_AfterStage(gentity_t* c)
{
    G_SetEntState(c, STATE_DEFAULT);
    // Bit 2 in spawnflags leaves damage and health as they were.
    if (!(c->spawnflags & 2))
    {
        c->takedamage = ktrue;
        c->health = c->constructibleStats.health;
    }
    c->think = nullptr;
    c->nextthink = 0;
    // grenadeFired still names the stage just finished, so the script receives the right word.
    G_Script_ScriptEvent(c, "built", Engineer_StageWord(c));
    Engineer_StopLoopSound(c);
}

// the constructible the player's team may work on at this objective, or null
static gentity_t* Engineer_ChooseConstructible(gentity_t* ent, gentity_t* trigger)
{
    gentity_t* c = trigger->target_ent;
    if (!c)
        return nullptr;
    const int team = ent->client->sess.sessionTeam;
    // Two constructibles can share an objective. The player gets the one of his team, but not
    // while the other has progress, a finished stage or the built flag.
    if (c->s.eType == ET_CONSTRUCTIBLE && trigger->chain)
    {
        if (c->s.teamNum != team)
            c = trigger->chain;
        gentity_t* other = c->chain;
        if (other)
        {
            const float progress = other->s.angles2[0];
            // NaN differs from 0, so it is excluded explicitly and counts as not begun.
            const float built = other->s.angles2[1];
            if ((progress != 0 && !std::isnan(progress)) || (built != 0 && !std::isnan(built)) ||
                (other->count2 && other->grenadeFired))
                return nullptr;
        }
    }
    if (c->s.eType != ET_CONSTRUCTIBLE || c->s.teamNum != team)
        return nullptr;
    const float progress = c->s.angles2[0];
    const float built = c->s.angles2[1];
    if (progress >= CONSTRUCT_COMPLETE || (built != 0 && !std::isnan(built)))
        return nullptr;
    return c;
}

static void Engineer_StartStage(gentity_t* ent, gentity_t* trigger, gentity_t* c)
{
    if (c->count2)
    {
        // Raised before the model and the script word are chosen, because both depend on it: the
        // first stage goes from 0 to 1 and uses conbmodels[0].
        c->grenadeFired++;
        c->s.modelindex2 = c->conbmodels[c->grenadeFired - 1];
    }
    G_SetEntState(c, STATE_UNDERCONSTRUCTION);
    G_Script_ScriptEvent(c, "buildstart", Engineer_StageWord(c));
    c->s.frame = c->count2 ? c->grenadeFired : 1;

    vec3_t centre;
    G_VKRConstructionSoundCenter(trigger->r.absmin, trigger->r.absmax, centre);
    gentity_t* sound = G_TempEntity(centre, EV_GENERAL_SOUND);
    sound->s.eventParm = G_SoundIndex("sound/world/build.wav");

    if (trigger->chain && trigger->count2 > 0 && trigger->count2 < MAX_GENTITIES)
    {
        gentity_t* indicator = &g_entities[trigger->count2];
        indicator->s.teamNum = c->s.teamNum;
        mapEntityData_Team_t* list = G_TeamMapDataList(c->s.teamNum == 1 ? 1 : 0);
        mapEntityData_t* mEnt = G_FindMapEntityData(list, indicator->s.number);
        if (mEnt)
            G_FreeMapEntityData(list, mEnt);
    }
    // The constructible is used once, at its first stage, not again for later ones.
    if (!c->count2 || c->grenadeFired == 1)
        G_UseEntity(c, trigger, ent);
    c->think = func_constructible_underconstructionthink;
    c->nextthink = level.time + 100;
}

static void Engineer_Construct(gentity_t* ent, gentity_t* trigger, gentity_t* c)
{
    if (!ReadyToConstruct(ent, c, ktrue))
        return;
    const float progress = c->s.angles2[0];
    // Engineer_FinishStage resets the progress to 0, so each new stage passes through this branch
    // once.
    if (progress <= 0 || std::isnan(progress))
    {
        if (level.time - c->lastHintCheckTime < CONSTRUCT_RETRY_MS)
            return;
        Engineer_StartStage(ent, trigger, c);
        G_PrintClientSpammyCenterPrint(ent->s.number, "Constructing...");
    }

    if (!G_VKRAdvanceConstruction(c->constructibleStats.duration, &c->s.angles2[0]))
    {
        c->lastHintCheckTime = level.time;
        // While the stage is unfinished, players in it are warned but nothing is cleared away.
        HandleEntsThatBlockConstructible(ent, c, kfalse, ktrue);
        return;
    }

    c->s.angles2[0] = 0;
    // Blockers are cleared before the finished model is set, so nobody ends up inside it.
    HandleEntsThatBlockConstructible(ent, c, ktrue, kfalse);
    Engineer_FinishStage(c);
    AddScore(ent, (int)c->accuracy);
    G_AddSkillPoints(ent, SK_EXPLOSIVES_AND_CONSTRUCTION, c->constructibleStats.constructxpbonus);
    G_DebugAddSkillPoints(ent, SK_EXPLOSIVES_AND_CONSTRUCTION,
                          c->constructibleStats.constructxpbonus, "finishing a construction");
    Engineer_AfterStage(c);

    // Just a stage that takes damage and has a weapon class gets an indicator, as there is nothing
    // to blow up otherwise.
    if (!(c->spawnflags & 2) && c->constructibleStats.weaponclass > 0)
    {
        Engineer_PlaceIndicator(c, trigger->s.teamNum);
        G_SetAASBlockingEntity(c, (c->spawnflags & 16) ? 1 : 0);
    }
}

void Weapon_Engineer(gentity_t* ent)
{
    if (!ent->client || ent->client->ps.persistant[PERS_HWEAPON_USE])
        return;
    gentity_t* trigger = ent->client->touchingTOI;
    if (trigger && !level.warmupTime)
    {
        gentity_t* c = Engineer_ChooseConstructible(ent, trigger);
        // A chosen constructible takes up this use of the tool even if the charge is too low;
        // Engineer_ToolOnExplosive is reached when there is nothing to build.
        if (c)
        {
            Engineer_Construct(ent, trigger, c);
            return;
        }
    }
    Engineer_ToolOnExplosive(ent);
}

void AutoBuildConstruction(gentity_t* constructible)
{
    gentity_t* c = constructible;
    // built to its last stage: nothing is left to build, nobody stands in a stage, no "built"
    if (c->s.angles2[1] == 1)
        return;
    // a constructible with stages that nobody has begun builds its first stage
    if (c->count2 && c->grenadeFired < 1)
        c->grenadeFired = 1;
    HandleEntsThatBlockConstructible(nullptr, c, ktrue, kfalse);
    Engineer_FinishStage(c);
    Engineer_AfterStage(c);
    if (!(c->spawnflags & 2) && c->constructibleStats.weaponclass > 0)
    {
        const int parentTeam = c->parent ? c->parent->s.teamNum : 0;
        // The indicator gets the team opposite to the parent's: 2 for a parent of team 1, and 1 in
        // the remaining cases, also without a parent.
        Engineer_PlaceIndicator(c, parentTeam == 1 ? 2 : 1);
    }
    if (c->spawnflags & (32 | 64))
        return;
    // Bit 16 marks the area as blocking at any stage. Without it the area is opened at the last
    // stage, and earlier stages leave it unchanged.
    if (c->spawnflags & 16)
        G_SetAASBlockingEntity(c, 1);
    else if (!c->count2 || c->grenadeFired == c->count2)
        G_SetAASBlockingEntity(c, 0);
}
