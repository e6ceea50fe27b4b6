// What the bots learn of objective actions: per-client plant, defuse and flag
// capture records, and which objective each planted bomb belongs to.
#include "g_vexabot.h"

#include <climits>
#include <cstring>

// One record per client slot, holding a running count and the details of the latest event of each
// kind. A count of 0 means nothing was recorded since the last clear, which is why CountUp skips 0
// when it wraps.
struct VKRObjectiveObservation
{
    int plantCount, plantTime, plantBomb, plantObjective;
    int defuseCount, defuseTime, defuseBomb;
    int flagCaptureCount, flagCaptureTime, flagCaptureTrigger, flagCaptureParent;
};

// Stored under the bomb's own entity number. Entity slots are reused, so the serials of all three
// entities are kept to tell whether they are still the same ones.
struct VKRBombBinding
{
    int objective, target;
    int bombSerial, objectiveSerial, targetSerial;
    int plantTime, team;
};

static VKRObjectiveObservation vkrObjectiveObserved[MAX_CLIENTS];
static VKRBombBinding vkrBombBindings[MAX_GENTITIES];

void VKR_ClearObjectiveRecords(void)
{
    memset(vkrObjectiveObserved, 0, sizeof(vkrObjectiveObserved));
    memset(vkrBombBindings, 0, sizeof(vkrBombBindings));
}

// counts run from the largest int back to 1, never to 0 or below
static void CountUp(int& count)
{
    count = count >= INT_MAX || count < 0 ? 1 : count + 1;
}

static kboolean NonClientSlot(int number)
{
    // Asks just for a slot beyond the clients and inside the table. LevelEntity also wants it
    // below the number of entities now in use by the level, as is needed before its contents are
    // relied on.
    return number >= MAX_CLIENTS && number < MAX_GENTITIES ? ktrue : kfalse;
}

static kboolean LevelEntity(int number)
{
    return NonClientSlot(number) && number < level.num_entities ? ktrue : kfalse;
}

static kboolean ClientRecorded(int client)
{
    return client >= 0 && client < MAX_CLIENTS && g_entities[client].client ? ktrue : kfalse;
}

// All conditions must hold together. The binding, the exact search and the nearest search share
// this test, so a change here alters which bombs each of them sees.
kboolean VkrArmedDynamite(const gentity_t* e)
{
    return e->inuse && e->s.weapon == 15 && e->methodOfDeath == 26 && e->health <= 247 &&
                   (e->s.teamNum == 1 || e->s.teamNum == 2) &&
                   (e->s.eType == ET_MISSILE || e->s.eType == ET_BOMB)
               ? ktrue
               : kfalse;
}

// Overwrites the client's previous capture; a reader notices a new one by the changed count.
void Bot_Event_VKRFlagCapture(int client, int trigger, int flag)
{
    if (!ClientRecorded(client) || !LevelEntity(trigger) || !LevelEntity(flag))
        return;
    VKRObjectiveObservation& o = vkrObjectiveObserved[client];
    CountUp(o.flagCaptureCount);
    o.flagCaptureTime = level.time;
    o.flagCaptureTrigger = trigger;
    o.flagCaptureParent = flag;
}

static void BindBomb(int bomb, int objective)
{
    if (!LevelEntity(objective))
        return;
    const gentity_t* b = &g_entities[bomb];
    const gentity_t* toi = &g_entities[objective];
    // The bomb must have been armed in this very frame, so a late or repeated call cannot tie an
    // older bomb to an objective.
    if (!VkrArmedDynamite(b) || b->s.effect1Time != level.time || VkrObjectiveOperation(toi) != 2)
        return;
    const int target = ENTINDEX(toi->target_ent);
    if (!LevelEntity(target))
        return;
    VKRBombBinding& binding = vkrBombBindings[bomb];
    binding.objective = objective;
    binding.target = target;
    binding.bombSerial = Bot_HandleSerial(bomb);
    binding.objectiveSerial = Bot_HandleSerial(objective);
    binding.targetSerial = Bot_HandleSerial(target);
    // Arming time and team are copied from the bomb, and BindingSound later compares them with its
    // current values.
    binding.plantTime = b->s.effect1Time;
    binding.team = b->s.teamNum;
}

// Action 1 is a plant and action 2 a defuse; other values change nothing.
void Bot_Event_VKRObjectiveAction(int client, int bomb, int action, int objective)
{
    if (!ClientRecorded(client) || !NonClientSlot(bomb))
        return;
    VKRObjectiveObservation& o = vkrObjectiveObserved[client];
    if (action == 2)
    {
        // The binding goes with the bomb. The zeroed record names objective 0, a client slot, so
        // BindingSound refuses it until a new plant fills it.
        memset(&vkrBombBindings[bomb], 0, sizeof(vkrBombBindings[bomb]));
        CountUp(o.defuseCount);
        o.defuseTime = level.time;
        o.defuseBomb = bomb;
    }
    else if (action == 1)
    {
        // The plant is counted for the client even when BindBomb declines to bind, so the record
        // and the binding can differ.
        BindBomb(bomb, objective);
        CountUp(o.plantCount);
        o.plantTime = level.time;
        o.plantBomb = bomb;
        o.plantObjective = objective;
    }
}

// Tells whether a binding still describes the present world: same entities by serial, same arming
// time and team, and an objective that still points at the same target. The slot checks come first
// because the numbers are used as indexes below.
static kboolean BindingSound(int bomb, const VKRBombBinding& b)
{
    if (!LevelEntity(b.objective) || !LevelEntity(b.target))
        return kfalse;
    const gentity_t* dyn = &g_entities[bomb];
    if (b.bombSerial != Bot_HandleSerial(bomb) ||
        b.objectiveSerial != Bot_HandleSerial(b.objective) ||
        b.targetSerial != Bot_HandleSerial(b.target))
        return kfalse;
    if (b.plantTime != dyn->s.effect1Time || b.team != dyn->s.teamNum)
        return kfalse;
    const gentity_t* toi = &g_entities[b.objective];
    return toi->target_ent == &g_entities[b.target] && VkrObjectiveOperation(toi) == 2 ? ktrue
                                                                                       : kfalse;
}

// Returns the entity number of the one bomb bound to this objective, -1 if there is none, and -2
// if the question has no certain answer. Callers must keep the two negative values apart.
int VkrExactObjectiveBomb(const gentity_t* objective)
{
    if (!objective || VkrObjectiveOperation(objective) != 2)
        return -2;
    if (level.num_entities <= MAX_CLIENTS)
        return -1;
    const int wanted = ENTINDEX(objective);
    int found = -1;
    for (int i = MAX_CLIENTS; i < level.num_entities && i < 1024; i++)
    {
        if (!VkrArmedDynamite(&g_entities[i]))
            continue;
        const VKRBombBinding& b = vkrBombBindings[i];
        // One armed bomb without a sound binding spoils the answer for every objective, because it
        // might belong to the one asked about.
        if (!BindingSound(i, b))
            return -2;
        if (b.objective != wanted)
            continue;
        // Two bombs on the same objective are ambiguous as well, so neither is returned.
        if (found >= 0)
            return -2;
        found = i;
    }
    return found;
}

// outside the bound-bomb game type: the armed dynamite nearest the trigger's centre
int VkrNearestPlantedBomb(const gentity_t* objective)
{
    if (!objective || !level.vkrBombPlanted || level.num_entities <= MAX_CLIENTS)
        return -1;
    vec3_t centre;
    for (int k = 0; k < 3; k++)
        centre[k] = (objective->r.absmin[k] + objective->r.absmax[k]) * 0.5f;
    int nearest = -1;
    // Doubles as the search radius. A bomb at exactly 512 is not accepted, and of two at equal
    // distance the lower entity number stays.
    float best = 512.0f;
    for (int i = MAX_CLIENTS; i < level.num_entities && i < MAX_GENTITIES; i++)
    {
        const gentity_t* e = &g_entities[i];
        if (!VkrArmedDynamite(e))
            continue;
        const float d = Distance(e->r.currentOrigin, centre);
        if (d < best)
        {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

// an observation field of a client slot, or kfalse
kboolean VkrObservation(int client, const char* field, int* value)
{
    if (client < 0 || client >= MAX_CLIENTS)
        return kfalse;
    // A slot without a client is readable too and gives whatever was last recorded there, or
    // zeros.
    const VKRObjectiveObservation& o = vkrObjectiveObserved[client];
    static const struct
    {
        const char* name;
        // Each row pairs a query name with a pointer to an int member, so a new int observation
        // needs just its member and a row here.
        int VKRObjectiveObservation::*member;
    } fields[] = {
        {"vkr_bomb_plant_count", &VKRObjectiveObservation::plantCount},
        {"vkr_bomb_defuse_count", &VKRObjectiveObservation::defuseCount},
        {"vkr_last_plant_time", &VKRObjectiveObservation::plantTime},
        {"vkr_last_defuse_time", &VKRObjectiveObservation::defuseTime},
        {"vkr_last_plant_bomb", &VKRObjectiveObservation::plantBomb},
        {"vkr_last_plant_objective", &VKRObjectiveObservation::plantObjective},
        {"vkr_last_defuse_bomb", &VKRObjectiveObservation::defuseBomb},
        {"vkr_flag_capture_count", &VKRObjectiveObservation::flagCaptureCount},
        {"vkr_last_flag_capture_time", &VKRObjectiveObservation::flagCaptureTime},
        {"vkr_last_flag_capture_trigger", &VKRObjectiveObservation::flagCaptureTrigger},
        {"vkr_last_flag_capture_parent", &VKRObjectiveObservation::flagCaptureParent},
    };
    for (const auto& f : fields)
    {
        if (!strcmp(field, f.name))
        {
            *value = o.*(f.member);
            return ktrue;
        }
    }
    // An unknown name leaves the value untouched, so the caller has to test the result before
    // using it.
    return kfalse;
}
