// Triggers: invisible volumes that fire targets, push, teleport, hurt, hand out
// health and ammunition from pools, tick on timers and score flag deliveries.
#include <climits>
#include <cmath>
#include <cstdlib>

#include "g_trigger.h"

#include "g_combat.h"
#include "g_destructibles.h"
#include "g_script.h"

// Brush volumes get their model and trigger contents from InitTrigger, then react through touch
// callbacks when something enters them, or through use callbacks when another entity fires them.
// The entity's nextthink and timestamp double as gates that limit how often a trigger acts, so
// changing either alters its behaviour and not just its timing. Health and ammunition pools share
// one set of helpers for their rate limit, player search and refill. Flag triggers score a
// delivery, inform bots and scripts, and then remove themselves or stay for the next one. The last
// functions hide players and bodies from traces and must be called as a pair.
#define TRIGGER_SVF_NOCLIENT   1
#define TRIGGER_UNLIMITED_POOL (-9999)
#define TRIGGER_MAX_SERVED     64
#define HEAL_REGEN_MS          10000
#define AMMO_REGEN_MS          60000
#define HURT_START_OFF         1
#define HURT_SILENT            4
#define HURT_NO_PROTECTION     8
#define HURT_SLOW              16
#define HURT_ONCE              32
#define FLAG_RED               1
#define FLAG_BLUE              2
#define FLAG_TAKE_OR_RETURN    4
#define DAMAGE_NO_PROTECTION   0x20

// Evenly spread over -1 to 1; the mask makes it independent of the platform's rand() range.
static float Trigger_Crandom(void)
{
    float r = (rand() & 0x7fff) / 32767.0f;
    return 2.0f * (r - 0.5f);
}

// Common setup for brush triggers. It assigns svFlags outright, so a caller that wants different
// flags must change them afterwards, as SP_trigger_teleport does.
void InitTrigger(gentity_t* self)
{
    // Zero angles mean no direction was given, and movedir is then left alone.
    if (!VectorCompare(self->s.angles, vec3_origin))
        G_SetMovedir(self->s.angles, self->movedir);
    trap_SetBrushModel(self, self->model);
    // Set after the brush model call, so that the trigger contents are what the entity ends up
    // with.
    self->r.contents = CONTENTS_TRIGGER;
    self->r.svFlags = TRIGGER_SVF_NOCLIENT;
}

// Frees the trigger 100 ms later instead of inside its own touch or use, where callers still hold
// the pointer. Clearing touch stops further contacts meanwhile.
static void Trigger_FreeLater(gentity_t* self)
{
    self->touch = nullptr;
    self->think = G_FreeEntity;
    self->nextthink = G_WrapTime(level.time, 100);
}

// ---- multiple and once ----

static void multi_wait(gentity_t* ent)
{
    ent->nextthink = 0;
}

// Shared by touch and use. The activator is stored and the script event sent on every call, even
// during the wait; the gate below holds back just the targets.
static void multi_trigger(gentity_t* ent, gentity_t* activator)
{
    ent->activator = activator;
    G_Script_ScriptEvent(ent, "activate", nullptr);
    if (ent->nextthink)
        return; // still waiting
    G_UseTargets(ent, ent->activator);
    // A positive wait rearms the trigger, while zero or a negative one makes this firing the last.
    if (ent->wait > 0)
    {
        ent->think = multi_wait;
        // Milliseconds, spread to both sides: wait 0.5 and random 0.2 give between 300 and 700.
        double delay = ((double)ent->wait + (double)ent->random * Trigger_Crandom()) * 1000.0;
        // out of the int range the time reads as the smallest int: no further think
        ent->nextthink = VKR_TruncateNativeInteger((kext_t)level.time + delay);
    }
    else
        Trigger_FreeLater(ent);
}

// Fired by another entity, so the team, bot and class filters of Touch_Multi do not apply.
static void Use_Multi(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    multi_trigger(ent, activator);
}

// the toucher filters, tested in order; the first failing one ignores the toucher
static kboolean Multi_Accepts(const gentity_t* ent, const gentity_t* other)
{
    const gclient_t* cl = other->client;
    int flags = ent->spawnflags;
    // Bit 1 takes precedence: when both team bits are set, bit 2 is not looked at and axis players
    // pass.
    if (flags & 1)
    {
        if (cl->sess.sessionTeam != TEAM_AXIS)
            return kfalse;
    }
    else if ((flags & 2) && cl->sess.sessionTeam != TEAM_ALLIES)
        return kfalse;
    kboolean bot = (other->r.svFlags & SVF_BOT) ? ktrue : kfalse;
    // Bit 4 shuts out bots and bit 8 shuts out humans; with both set nobody gets through.
    if ((flags & 4) && bot)
        return kfalse;
    if ((flags & 8) && !bot)
        return kfalse;
    // Pairs each filter bit with the class it admits. Every set bit has to match, so two class
    // bits together admit no player.
    static const struct
    {
        int bit;
        int playerClass;
    } classBits[] = {{16, 0}, {32, 3}, {64, 1}, {128, 2}, {256, 4}};
    for (const auto& c : classBits)
        if ((flags & c.bit) && cl->sess.playerType != c.playerClass)
            return kfalse;
    return ktrue;
}

static void Touch_Multi(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    // The client test must come first, as the filters read the client without checking it.
    if (!other->client || !Multi_Accepts(self, other))
        return;
    multi_trigger(self, other);
}

void SP_trigger_multiple(gentity_t* ent)
{
    G_SpawnFloat("wait", "0.5", &ent->wait);
    G_SpawnFloat("random", "0", &ent->random);
    // Keeps the shortest delay above zero: wait 0.5 with random 1 becomes random 0.4, which gives
    // 100 to 900 ms. A negative wait is exempt, since it means fire once.
    if (ent->random >= ent->wait && ent->wait >= 0)
    {
        ent->random = ent->wait - 0.1f;
        G_Printf("trigger_multiple has random >= wait\n");
    }
    ent->touch = Touch_Multi;
    ent->use = Use_Multi;
    ent->s.eType = ET_TRIGGER_MULTIPLE;
    InitTrigger(ent);
    trap_LinkEntity(ent);
}

void SP_trigger_once(gentity_t* ent)
{
    // The negative wait sends multi_trigger down its free branch after the first firing. No filter
    // defaults are read, but the spawnflags filters still apply to touches.
    ent->wait = -1;
    ent->touch = Touch_Multi;
    ent->use = Use_Multi;
    InitTrigger(ent);
    trap_LinkEntity(ent);
}

// ---- always, push placeholders ----

static void trigger_always_think(gentity_t* ent)
{
    // Fires once with itself as activator, then goes away. The 300 ms before this runs give the
    // rest of the map time to spawn.
    G_UseTargets(ent, ent);
    G_FreeEntity(ent);
}

void SP_trigger_always(gentity_t* ent)
{
    ent->nextthink = G_WrapTime(level.time, 300);
    ent->think = trigger_always_think;
}

void SP_trigger_push(gentity_t* ent)
{
    (void)ent; // stays unlinked and without callbacks
}

void SP_gas(gentity_t* ent)
{
    (void)ent;
}

// ---- target_push ----

void AimAtTarget(gentity_t* self)
{
    vec3_t origin;
    // Starts from the middle of the absolute box, so absmin and absmax must be set before this
    // runs.
    VectorAdd(self->r.absmin, self->r.absmax, origin);
    VectorScale(origin, 0.5f, origin);
    gentity_t* ent = G_PickTarget(self->target);
    if (!ent)
    {
        G_FreeEntity(self);
        return;
    }
    float height = ent->s.origin[2] - origin[2];
    // the arc the player will fly, at the gravity his movement applies
    float gravity = (float)G_PlayerGravity();
    // The time to fall the height difference equals the time to rise it. For a height of 200 at
    // gravity 800 that is sqrt(200 / 400), about 0.707 s.
    float time = sqrtf(fabsf(height / (0.5f * gravity)));
    // Equal heights give zero time, which would divide by zero below.
    if (!time)
    {
        G_FreeEntity(self);
        return;
    }
    VectorSubtract(ent->s.origin, origin, self->s.origin2);
    // Height is dropped before normalising, so that dist is the horizontal distance and forward
    // the speed that covers it in the rise time.
    self->s.origin2[2] = 0;
    float dist = VectorNormalize(self->s.origin2);
    float forward = dist / time;
    VectorScale(self->s.origin2, forward, self->s.origin2);
    // In the example above 0.707 x 800 gives about 566 units per second upwards. Set last, since
    // the scaling would otherwise change it.
    self->s.origin2[2] = time * gravity;
}

static void Use_target_push(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)other;
    // Acts on players in normal movement; the dead, spectating or otherwise special movement types
    // are left alone.
    if (!activator || !activator->client || activator->client->ps.pm_type != PM_NORMAL)
        return;
    // Replaces the velocity instead of adding to it, so the flight does not depend on how the
    // player arrived.
    VectorCopy(self->s.origin2, activator->client->ps.velocity);
    // The sound plays at most once per 1.5 seconds for a player, while the push itself is applied
    // on every use.
    if (G_WrapTimeSince(activator->fly_sound_debounce_time, level.time) < 0)
    {
        activator->fly_sound_debounce_time = G_WrapTime(level.time, 1500);
        G_Sound(activator, self->noise_index);
    }
}

void SP_target_push(gentity_t* self)
{
    if (!self->speed)
        self->speed = 1000;
    // Fallback push along the entity's angles at its speed. When a target is set, AimAtTarget
    // overwrites it.
    G_SetMovedir(self->s.angles, self->s.origin2);
    VectorScale(self->s.origin2, self->speed, self->s.origin2);
    self->noise_index =
        G_SoundIndex((self->spawnflags & 1) ? "sound/world/jumppad.wav" : "sound/misc/windfly.wav");
    if (self->target)
    {
        // The entity has no volume, so both corners are put at its origin and the midpoint
        // AimAtTarget takes is that origin.
        VectorCopy(self->s.origin, self->r.absmin);
        VectorCopy(self->s.origin, self->r.absmax);
        self->think = AimAtTarget;
        self->nextthink = G_WrapTime(level.time, 100);
    }
    self->use = Use_target_push;
}

// ---- teleport ----

static void trigger_teleporter_touch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (!other->client || other->client->ps.pm_type == PM_DEAD)
        return;
    gentity_t* dest = G_PickTarget(self->target);
    if (!dest)
    {
        G_Printf("Couldn't find teleporter destination\n");
        return;
    }
    TeleportPlayer(other, dest->s.origin, dest->s.angles);
}

void SP_trigger_teleport(gentity_t* self)
{
    InitTrigger(self);
    // Has to follow InitTrigger, which assigns the flag.
    self->r.svFlags &= ~TRIGGER_SVF_NOCLIENT; // clients predict teleporters
    self->s.eType = ET_TELEPORT_TRIGGER;
    self->touch = trigger_teleporter_touch;
    // The index is not kept; the call registers the sound ahead of play.
    G_SoundIndex("sound/world/jumppad.wav");
    trap_LinkEntity(self);
}

// ---- hurt ----

static void hurt_touch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    // timestamp is the next moment the trigger may hurt. It belongs to the trigger and not to the
    // one touching it, so one hit starts the pause for everybody.
    if (!other->takedamage || G_WrapTimeSince(self->timestamp, level.time) > 0)
        return;
    // Damage 5 thus comes to at most about 50 a second, or 5 a second with HURT_SLOW.
    self->timestamp = G_WrapTime(level.time, (self->spawnflags & HURT_SLOW) ? 1000 : 100);
    if (!(self->spawnflags & HURT_SILENT))
        G_Sound(other, self->noise_index);
    int dflags = (self->spawnflags & HURT_NO_PROTECTION) ? DAMAGE_NO_PROTECTION : 0;
    G_Damage(other, self, self, nullptr, nullptr, self->damage, dflags, MOD_TRIGGER_HURT);
    // Disarmed after one hit; a later use arms it again, because hurt_use toggles on whether touch
    // is set.
    if (self->spawnflags & HURT_ONCE)
        self->touch = nullptr;
}

static void hurt_think(gentity_t* ent)
{
    ent->nextthink = G_WrapTime(level.time, 100);
    // wait holds an end time in level milliseconds here, written by hurt_use, and not a number of
    // seconds.
    if (ent->wait < level.time)
        G_FreeEntity(ent);
}

static void hurt_use(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    // The touch callback itself is the on/off state, so there is no separate flag to keep in step.
    self->touch = self->touch ? nullptr : hurt_touch;
    // With a "life" of 3 the trigger is freed about 3000 ms after this use. Each further use,
    // including one that switches it off, starts the lifetime again.
    if (self->delay)
    {
        self->nextthink = G_WrapTime(level.time, 50);
        self->think = hurt_think;
        self->wait = level.time + self->delay * 1000;
    }
}

void SP_trigger_hurt(gentity_t* self)
{
    InitTrigger(self);
    char* sound;
    G_SpawnString("sound", "sound/player/hurt_barbwire.wav", &sound);
    self->noise_index = G_SoundIndex(sound);
    if (!self->damage)
        self->damage = 5;
    self->use = hurt_use;
    if (!(self->spawnflags & HURT_START_OFF))
        self->touch = hurt_touch;
    // "life" is kept in the delay field, in seconds; zero means no limit.
    G_SpawnFloat("life", "0", &self->delay);
}

// ---- heal and ammo pools ----

kboolean G_IsAllowedHeal(gentity_t* ent)
{
    return ent && ent->client && ent->health > 0 &&
                   ent->health < ent->client->ps.stats[STAT_MAX_HEALTH]
               ? ktrue
               : kfalse;
}

// The receiver must have a client. G_IsAllowedAmmo calls this with zero clips to ask whether
// ammunition would be accepted, and ammo_touch with the real amount.
int AddMagicAmmo(gentity_t* receiver, int numOfClips)
{
    gclient_t* cl = receiver->client;
    return BG_AddMagicAmmo(&cl->ps, cl->sess.skill, cl->sess.sessionTeam, numOfClips);
}

kboolean G_IsAllowedAmmo(gentity_t* ent)
{
    return ent && ent->client && ent->health >= 0 && AddMagicAmmo(ent, 0) ? ktrue : kfalse;
}

// The item's position in bg_itemlist, which is what pickup events carry. An item that was not
// found gives 0.
static int Trigger_ItemIndex(const gitem_t* item)
{
    return item ? (int)(item - bg_itemlist) : 0;
}

// the players in sorted-client order whose boxes touch the trigger and pass `allowed`
static int Trigger_CollectPlayers(gentity_t* self, kboolean (*allowed)(gentity_t*), gentity_t** out)
{
    int count = 0;
    // Stops at TRIGGER_MAX_SERVED, the size callers give their arrays.
    for (int i = 0; i < level.numConnectedClients && count < TRIGGER_MAX_SERVED; i++)
    {
        int num = level.sortedClients[i];
        if (num < 0 || num >= MAX_CLIENTS)
            continue;
        gentity_t* player = &g_entities[num];
        if (!player->client || !trap_EntityContactCapsule(player->r.absmin, player->r.absmax, self))
            continue;
        if (allowed(player))
            out[count++] = player;
    }
    return count;
}

// Lets one touch through per second for the whole pool. That touch serves all players inside, so
// the others' touches in the same second are turned away without loss.
static kboolean Trigger_PoolGate(gentity_t* self, gentity_t* other)
{
    if (!other->client || G_WrapTimeSince(self->timestamp, level.time) > 0)
        return kfalse;
    self->timestamp = G_WrapTime(level.time, 1000);
    return ktrue;
}

static void heal_touch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (!Trigger_PoolGate(self, other))
        return;
    gentity_t* players[TRIGGER_MAX_SERVED];
    int count = Trigger_CollectPlayers(self, G_IsAllowedHeal, players);
    int itemIndex = Trigger_ItemIndex(BG_FindItemForClassName("item_health_cabinet"));
    for (int i = 0; i < count; i++)
    {
        gentity_t* p = players[i];
        // The smallest of what is missing, the rate and what the pool still holds: maximum 100,
        // health 85, rate 20 and pool 10 give 10.
        int amount = p->client->ps.stats[STAT_MAX_HEALTH] - p->health;
        if (amount > self->damage)
            amount = self->damage;
        if (self->health != TRIGGER_UNLIMITED_POOL && amount > self->health)
            amount = self->health;
        // Reached when an earlier player in the loop has emptied the pool.
        if (amount <= 0)
            continue;
        G_SetPlayerHealth(p, p->health + amount);
        G_AddEvent(other, EV_ITEM_PICKUP, itemIndex);
        // Charged with what was really given. The unlimited marker must never be reduced, or it
        // would turn into an ordinary negative amount.
        if (self->health != TRIGGER_UNLIMITED_POOL)
            self->health -= amount;
    }
}

// how many players a limited pool serves; a quotient past the 32-bit range serves nobody
static int Ammo_Servings(const gentity_t* self, int collected)
{
    if (self->health == TRIGGER_UNLIMITED_POOL)
        return collected;
    // Keeps a rate of zero out of the division; a limited pool then serves nobody.
    if (self->damage == 0)
        return 0;
    kext_t quotient = ((kext_t)1 / (kext_t)self->damage) * (kext_t)self->health;
    if (!(quotient >= (kext_t)INT_MIN && quotient <= (kext_t)INT_MAX))
        return 0;
    // Truncation drops a partial serving: a pool of 7 at rate 2 serves 3 players.
    int servings = VKR_TruncateNativeInteger(quotient);
    return servings < collected ? servings : collected;
}

static void ammo_touch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (!Trigger_PoolGate(self, other))
        return;
    gentity_t* players[TRIGGER_MAX_SERVED];
    int count = Ammo_Servings(self, Trigger_CollectPlayers(self, G_IsAllowedAmmo, players));
    int itemIndex = Trigger_ItemIndex(BG_FindItem("Ammo Pack"));
    for (int i = 0; i < count; i++)
    {
        // A player who took nothing is neither shown a pickup nor charged to the pool.
        if (!AddMagicAmmo(players[i], self->damage))
            continue;
        G_AddEvent(players[i], EV_ITEM_PICKUP, itemIndex);
        if (self->health != TRIGGER_UNLIMITED_POOL)
            self->health -= self->damage;
    }
}

static void Pool_Regenerate(gentity_t* self, int period)
{
    // taken wide: a pool near the int range plus its rate stays within its total
    long long pool = (long long)self->health + self->damage;
    // Caps the refill at the starting total in count: 95 plus a rate of 20 with a total of 100
    // gives 100.
    self->health = pool > self->count ? self->count : (int)pool;
    self->nextthink = G_WrapTime(level.time, period);
}

static void trigger_heal_think(gentity_t* self)
{
    Pool_Regenerate(self, HEAL_REGEN_MS);
}

static void trigger_ammo_think(gentity_t* self)
{
    Pool_Regenerate(self, AMMO_REGEN_MS);
}

// Resolves the linked cabinet shortly after spawning and then starts the refill. An unknown name
// stops the game with the given message, which must contain one %s for the name. Unlimited pools
// get no refill think.
static void Pool_FindCabinet(gentity_t* self, const char* failure, void (*regen)(gentity_t*))
{
    self->target_ent = G_FindByTargetname(nullptr, self->target);
    if (!self->target_ent)
        G_Error(failure, self->target);
    if (self->health != TRIGGER_UNLIMITED_POOL)
    {
        self->think = regen;
        self->nextthink = G_WrapTime(level.time, 100);
    }
}

static void trigger_heal_setup(gentity_t* self)
{
    Pool_FindCabinet(self, "trigger_heal failed to find target: %s\n", trigger_heal_think);
}

static void trigger_ammo_setup(gentity_t* self)
{
    Pool_FindCabinet(self, "trigger_ammo failed to find target: %s\n", trigger_ammo_think);
}

// Sets the pool and picks its first think: setup when a cabinet is named, otherwise the refill if
// the pool is limited, otherwise none.
static void Pool_Spawn(gentity_t* self, int total, void (*setup)(gentity_t*),
                       void (*regen)(gentity_t*), int period)
{
    // A missing, zero or negative total makes the pool unlimited.
    if (total <= 0)
        total = TRIGGER_UNLIMITED_POOL;
    // health is what is left and count the ceiling. Both must be set before the thinks run, since
    // they compare the two.
    self->health = self->count = total;
    self->target_ent = nullptr;
    if (self->target && *self->target)
    {
        self->think = setup;
        self->nextthink = G_WrapTime(level.time, 100);
    }
    else if (total != TRIGGER_UNLIMITED_POOL)
    {
        self->think = regen;
        self->nextthink = G_WrapTime(level.time, period);
    }
}

void SP_trigger_heal(gentity_t* self)
{
    int total;
    G_SpawnInt("healtotal", "0", &total);
    // The rate lands in damage and serves twice: as the most one player gets per pass and as the
    // amount refilled per period.
    G_SpawnInt("healrate", "20", &self->damage);
    InitTrigger(self);
    self->touch = heal_touch;
    self->s.eType = ET_HEALER;
    Pool_Spawn(self, total, trigger_heal_setup, trigger_heal_think, HEAL_REGEN_MS);
}

void SP_trigger_ammo(gentity_t* self)
{
    int total;
    G_SpawnInt("ammototal", "0", &total);
    G_SpawnInt("ammorate", "1", &self->damage);
    InitTrigger(self);
    self->touch = ammo_touch;
    self->s.eType = ET_SUPPLIER;
    Pool_Spawn(self, total, trigger_ammo_setup, trigger_ammo_think, AMMO_REGEN_MS);
}

static void Cabinet_Spawn(gentity_t* self, int eType)
{
    // A box 40 units wide and 60 high that stands on its origin, solid to players.
    VectorSet(self->r.mins, -20, -20, 0);
    VectorSet(self->r.maxs, 20, 20, 60);
    G_SetOrigin(self, self->s.origin);
    G_SetAngle(self, self->s.angles);
    self->s.eType = eType;
    self->clipmask = CONTENTS_SOLID;
    self->r.contents = CONTENTS_SOLID;
    trap_LinkEntity(self);
}

void SP_misc_cabinet_health(gentity_t* self)
{
    Cabinet_Spawn(self, ET_CABINET_H);
}

void SP_misc_cabinet_supply(gentity_t* self)
{
    Cabinet_Spawn(self, ET_CABINET_A);
}

// ---- timer ----

static void func_timer_think(gentity_t* self)
{
    G_UseTargets(self, self->activator);
    kext_t r = (kext_t)(rand() & 0x7fff) * ((kext_t)1 / (kext_t)32767);
    // Seconds with a spread to both sides, then milliseconds: wait 2 and random 1 give 1000 to
    // 3000.
    kext_t delay = ((kext_t)self->wait + (kext_t)self->random * ((kext_t)2 * (r - (kext_t)0.5))) *
                   (kext_t)1000;
    // past the int range: the most negative time, as every truncation gives it
    self->nextthink = VKR_TruncateNativeInteger((kext_t)level.time + delay);
}

static void func_timer_use(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)other;
    self->activator = activator;
    // A pending think means the timer is running, and this use stops it. Otherwise the timer fires
    // at once and carries on from there.
    if (self->nextthink)
    {
        self->nextthink = 0;
        return;
    }
    func_timer_think(self);
}

void SP_func_timer(gentity_t* self)
{
    G_SpawnFloat("random", "0", &self->random);
    G_SpawnFloat("wait", "1", &self->wait);
    self->use = func_timer_use;
    self->think = func_timer_think;
    // Holds random below wait, so that the next time always lies ahead of the present one.
    if (self->random >= self->wait)
    {
        self->random = self->wait - 0.1f;
        G_Printf("func_timer at %s has random >= wait\n", vtos(self->s.origin));
    }
    if (self->spawnflags & 1)
    {
        self->nextthink = G_WrapTime(level.time, 100);
        // A timer that starts by itself has nobody to credit, so it acts as its own activator
        // until someone uses it.
        self->activator = self;
    }
    self->r.svFlags = TRIGGER_SVF_NOCLIENT;
}

// ---- door hold ----

static void trigger_aidoor_stayopen(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (g_gametype.integer >= GT_KORV || !other->client || other->health <= 0)
        return;
    if (!self->target || !*self->target)
        return;
    gentity_t* door = G_FindByTargetname(nullptr, self->target);
    // While a living player stands in the trigger, a fully open door has its next think pushed
    // back again and again. wait is in milliseconds here: 2000 gives 5000 from now.
    if (door && (door->moverState == MOVER_POS2 || door->moverState == MOVER_POS2ROTATE))
        door->nextthink = level.time + (int)door->wait + 3000;
}

void SP_trigger_aidoor(gentity_t* self)
{
    if (!self->targetname)
        G_Printf("trigger_aidoor at loc %s does not have a targetname for ai_marker assignments\n",
                 vtos(self->s.origin));
    self->touch = trigger_aidoor_stayopen;
    InitTrigger(self);
    trap_LinkEntity(self);
}

// ---- flag delivery ----

static gentity_t* Flag_Entity(const gentity_t* carrier)
{
    int parent = carrier->client->flagParent;
    return (parent > 0 && parent < MAX_GENTITIES) ? &g_entities[parent] : nullptr;
}

static void Flag_TellBots(const gentity_t* self, const gentity_t* carrier)
{
    Bot_Event_VKRFlagCapture(carrier->s.number, self->s.number, carrier->client->flagParent);
}

// scores the delivery and tells the map script, with the carrier as the trigger's parent
static void Flag_Delivered(gentity_t* self, gentity_t* carrier)
{
    int score = G_TruncateToInt(self->accuracy);
    AddScore(carrier, score);
    AddKillScore(carrier, score);
    // The parent is borrowed for the script events and put back afterwards, so the carrier does
    // not stay attached to the trigger.
    gentity_t* saved = self->parent;
    self->parent = carrier;
    G_Script_ScriptEvent(self, "death", "");
    gentity_t* flag = Flag_Entity(carrier);
    if (flag)
        G_Script_ScriptEvent(flag, "trigger", "captured");
    self->parent = saved;
}

// Returns the powerup to deliver, or -1 if the player lacks it. Red is tested first, so a trigger
// with both bits accepts just the red flag.
static int Flag_HeldPowerup(const gentity_t* self, const gentity_t* other)
{
    if (self->spawnflags & FLAG_RED)
        return other->client->ps.powerups[PW_REDFLAG] ? PW_REDFLAG : -1;
    if (self->spawnflags & FLAG_BLUE)
        return other->client->ps.powerups[PW_BLUEFLAG] ? PW_BLUEFLAG : -1;
    return -1;
}

static void Touch_flagonly(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (!other->client)
        return;
    int powerup = Flag_HeldPowerup(self, other);
    if (powerup < 0)
        return;
    Flag_TellBots(self, other);
    // Here the flag is taken from the player only if the bit is set; the repeating variant below
    // always takes it.
    if (self->spawnflags & FLAG_TAKE_OR_RETURN)
    {
        other->client->ps.powerups[powerup] = 0;
        other->client->speedScale = 0;
    }
    Flag_Delivered(self, other);
    // Clears touch right away, so a second contact before the free cannot score again.
    Trigger_FreeLater(self);
}

static void Touch_flagonly_multiple(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (!other->client || self->entstate == STATE_INACTIVE || self->entstate == STATE_LOCKED)
        return;
    int powerup = Flag_HeldPowerup(self, other);
    if (powerup < 0)
        return;
    // Taken before the scoring, and needed because this trigger stays: a player still inside would
    // otherwise score on every touch.
    other->client->ps.powerups[powerup] = 0;
    other->client->speedScale = 0;
    Flag_TellBots(self, other);
    Flag_Delivered(self, other);
    gentity_t* flag = Flag_Entity(other);
    // The count goes up only when the bit is set and the flag exists. The respawn happens when it
    // steps from 0 to 1, not on higher counts.
    if ((self->spawnflags & FLAG_TAKE_OR_RETURN) && flag && ++flag->s.density == 1)
        RespawnItem(flag);
}

static void Flag_Spawn(gentity_t* self, void (*touch)(gentity_t*, gentity_t*, trace_t*), int eType)
{
    char* score;
    G_SpawnString("score", "20", &score);
    // accuracy holds the points until Flag_Delivered cuts them to a whole number.
    self->accuracy = (float)K_atof(score);
    self->touch = touch;
    InitTrigger(self);
    self->s.eType = eType;
    trap_LinkEntity(self);
}

void SP_trigger_flagonly(gentity_t* self)
{
    Flag_Spawn(self, Touch_flagonly, ET_TRIGGER_FLAGONLY);
}

void SP_trigger_flagonly_multiple(gentity_t* self)
{
    Flag_Spawn(self, Touch_flagonly_multiple, ET_TRIGGER_FLAGONLY_MULTIPLE);
}

// ---- concussive dust ----

static void trigger_concussive_touch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)self;
    (void)other;
    (void)trace;
}

void SP_trigger_concussive_dust(gentity_t* self)
{
    InitTrigger(self);
    self->s.eType = ET_CONCUSSIVE_TRIGGER;
    // The callback does nothing on the server; the entity's type in its state is what marks the
    // volume.
    self->touch = trigger_concussive_touch;
    trap_LinkEntity(self);
}

// ---- players and bodies hidden from one trace ----

static void TempIgnore_Hide(gentity_t* ent)
{
    // Entities that are already unlinked are not recorded, so the reset cannot link something that
    // was out of the world before.
    if (!ent || !ent->r.linked)
        return;
    int num = (int)(ent - g_entities);
    if (num < 0 || num >= MAX_GENTITIES)
        return;
    // Just the flag is changed, without a real unlink, so the reset can restore it cheaply.
    // Nothing should link or unlink these entities in between.
    ent->r.linked = kfalse;
    level.tempTraceIgnoreEnts[num] = ktrue;
}

// Must be followed by G_ResetTempTraceIgnoreEnts as soon as the trace is done, or players and
// bodies stay marked as unlinked.
void G_TempTraceIgnorePlayersAndBodies(void)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
        TempIgnore_Hide(&g_entities[i]);
    for (int i = 0; i < BODY_QUEUE_SIZE; i++)
        TempIgnore_Hide(level.bodyQue[i]);
}

// Restores exactly the entities that were marked and clears the marks, so calling it twice does no
// harm.
void G_ResetTempTraceIgnoreEnts(void)
{
    for (int i = 0; i < MAX_GENTITIES; i++)
    {
        if (!level.tempTraceIgnoreEnts[i])
            continue;
        g_entities[i].r.linked = ktrue;
        level.tempTraceIgnoreEnts[i] = kfalse;
    }
}
