// Target entities, the invisible logic pieces of a map that act when used, the
// beam between two entities and the removal of named entities.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "g_destructibles.h"
#include "g_mover.h"
#include "g_script.h"
#include "g_script_entities.h"

// Spawn functions read an entity's map keys and install a use callback, and firing the entity
// later runs that callback with the entity that set it off. Most effects happen at once inside the
// callback; delays, lasers, smoke, rumble and beams carry on through think functions that run when
// level.time reaches nextthink. Entities that look up others by name while starting do so from a
// first think shortly after spawning, because the named entity may come later in the map. State
// lives in general entity fields whose meaning changes with the entity: wait, count, key and
// spawnflags each serve several purposes here.
#define DAMAGE_NO_KNOCKBACK  0x08
#define DAMAGE_NO_PROTECTION 0x20
#define SPEAKER_NOISE_CHARS  64

// Masking to 15 bits keeps the result in 0 to 1, both ends included, whatever the range of the
// platform's rand().
static double Target_Random(void)
{
    return (rand() & 0x7fff) / 32767.0;
}

// Spreads Target_Random evenly over -1 to 1: 0 gives -1, 0.5 gives 0 and 1 gives 1.
static double Target_Crandom(void)
{
    return 2.0 * (Target_Random() - 0.5);
}

// ---- give and powerups ----

static void Use_Target_Give(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    // Touch_Item needs a player to receive the item, so a use by a non-client does nothing.
    if (!activator || !activator->client || !ent->target)
        return;
    for (gentity_t* t = G_FindByTargetname(nullptr, ent->target); t;
         t = G_FindByTargetname(t, ent->target))
    {
        // The name may be shared with entities that are not items; these are passed over and the
        // walk goes on.
        if (!t->item)
            continue;
        trace_t trace;
        // No real contact took place, so the touch handler gets a zeroed trace instead of
        // uninitialised stack memory.
        memset(&trace, 0, sizeof(trace));
        Touch_Item(t, activator, &trace);
        // Done after the touch, so that any think time it left behind is cancelled and the item
        // stays out of the world once given.
        t->nextthink = 0;
        trap_UnlinkEntity(t);
    }
}

void SP_target_give(gentity_t* ent)
{
    ent->use = Use_Target_Give;
}

static void Use_target_remove_powerups(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)ent;
    (void)other;
    if (!activator || !activator->client)
        return;
    gclient_t* client = activator->client;
    // The flags must be looked at before the memset below, which wipes the evidence that the
    // player carried one.
    if (client->ps.powerups[PW_REDFLAG] || client->ps.powerups[PW_BLUEFLAG])
    {
        // flagParent is the entity number of the carried flag. Zero counts as no flag, and the
        // upper bound keeps the index inside g_entities.
        int parent = client->flagParent;
        if (parent > 0 && parent < MAX_GENTITIES)
            Team_ReturnFlag(&g_entities[parent]);
    }
    memset(client->ps.powerups, 0, sizeof(client->ps.powerups));
}

void SP_target_remove_powerups(gentity_t* ent)
{
    ent->use = Use_target_remove_powerups;
}

// ---- delay ----

static void Think_Target_Delay(gentity_t* ent)
{
    G_UseTargets(ent, ent->activator);
}

static void Use_Target_Delay(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    // There is one activator and one think time per entity, so a second use during the wait
    // replaces both and starts the delay again instead of queuing another firing.
    ent->activator = activator;
    ent->think = Think_Target_Delay;
    // Seconds to milliseconds, with random as a spread to both sides: wait 2 and random 0.5 give
    // between 1500 and 2500.
    const float delay = (ent->wait + ent->random * Target_Crandom()) * 1000;
    // out of the int range the time reads as the smallest int: no think
    ent->nextthink =
        VKR_TruncateNativeInteger((kext_t)level.time + (kext_t)VKR_TruncateNativeInteger(delay));
}

void SP_target_delay(gentity_t* ent)
{
    // The "delay" key wins; "wait" is read when it is absent, with one second as the default.
    if (!G_SpawnFloat("delay", "0", &ent->wait))
        G_SpawnFloat("wait", "1", &ent->wait);
    // Catches an explicit zero in either key, so a delay of 0 in the map also becomes one second.
    if (!ent->wait)
        ent->wait = 1;
    ent->use = Use_Target_Delay;
}

// ---- score and print ----

static void Use_Target_Score(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    if (activator)
        AddScore(activator, ent->count);
}

void SP_target_score(gentity_t* ent)
{
    // A count of zero cannot be told from a missing one and becomes 1. Negative counts stay and
    // take points away.
    if (!ent->count)
        ent->count = 1;
    ent->use = Use_Target_Score;
}

// Picks the audience from spawnflags: bit 4 means the activator alone, bits 1 and 2 mean axis and
// allies, and neither of those two means everyone. With both team bits set, each team gets its own
// command.
static void Use_Target_Print(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    char text[MAX_STRING_CHARS];
    G_Script_CommandText(ent->message ? ent->message : "", text, sizeof(text));
    const char* command = va("cp \"%s\"", text);
    if (ent->spawnflags & 4)
    {
        if (!activator)
            G_Error("G_scripting: call to client only target_print with no activator\n");
        // An activator that is not a client cannot be sent text, so control falls through to the
        // team and everyone cases below.
        if (activator->client)
        {
            trap_SendServerCommand(activator->s.number, command);
            return;
        }
    }
    if (!(ent->spawnflags & 3))
    {
        // Client number -1 addresses every client.
        trap_SendServerCommand(-1, command);
        return;
    }
    if (ent->spawnflags & 1)
        G_TeamCommand(TEAM_AXIS, command);
    if (ent->spawnflags & 2)
        G_TeamCommand(TEAM_ALLIES, command);
}

void SP_target_print(gentity_t* ent)
{
    ent->use = Use_Target_Print;
}

// ---- speaker ----

static void Use_Target_Speaker(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    // Bits 1 and 2 mark looping speakers. A use toggles the loop by swapping loopSound between 0
    // and the sound index; bit 1 is also what makes SP_target_speaker start with the loop running.
    if (ent->spawnflags & 3)
    {
        ent->s.loopSound = ent->s.loopSound ? 0 : ent->noise_index;
        return;
    }
    // Without bit 8, or with nobody to play it on, the one-shot sound comes from the speaker
    // itself.
    if (!(ent->spawnflags & 8) || !activator)
    {
        G_AddEvent(ent, EV_GENERAL_SOUND_VOLUME, ent->noise_index);
        return;
    }
    // sounding on the activator: the event's volume is read from the entity that carries it,
    // and a player's own state holds no volume of the speaker's, so an event entity at the
    // activator carries the sound and the speaker's volume
    gentity_t* te = G_TempEntity(activator->r.currentOrigin, EV_GENERAL_SOUND_VOLUME);
    te->s.eventParm = ent->noise_index;
    te->s.onFireStart = ent->s.onFireStart;
}

// Runs as a think 50 ms after spawning, when the named dummy can be expected to exist. A missing
// key or an unknown name is a map error and ends in G_Error.
static void target_speaker_multiple(gentity_t* ent)
{
    char place[64];
    K_strncpyz(place, vtos(ent->s.origin), sizeof(place));
    if (!ent->target)
        G_Error("target_speaker missing target at pos %s", place);
    gentity_t* dummy = G_FindByTargetname(nullptr, ent->target);
    if (!dummy)
    {
        char clean[MAX_QPATH];
        G_Error("target_speaker cant find vis_dummy_multiple %s",
                G_SCRIPT_PRINTABLE(ent->target, clean));
    }
    // The dummy is passed on by number in the entity state, which is what reaches clients; a
    // pointer would mean nothing there.
    ent->s.otherEntityNum = dummy->s.number;
}

void SP_target_speaker(gentity_t* ent)
{
    G_SpawnFloat("wait", "0", &ent->wait);
    G_SpawnFloat("random", "0", &ent->random);
    char* noise;
    // The default text merely fills the variable; a speaker whose map entry lacks the key is
    // refused.
    if (!G_SpawnString("noise", "NOSOUND", &noise))
        G_Error("target_speaker without a noise key at %s", vtos(ent->s.origin));
    // A leading '*' switches on activator mode, so Use_Target_Speaker will play the sound at
    // whoever fired it.
    if (noise[0] == '*')
        ent->spawnflags |= 8;
    char name[SPEAKER_NOISE_CHARS];
    K_strncpyz(name, noise, sizeof(name));
    ent->noise_index = G_SoundIndex(name);

    ent->s.eType = ET_SPEAKER;
    ent->s.eventParm = ent->noise_index;
    // Wait and random travel as whole tenths of a second: 2.5 becomes 25, and anything finer is
    // cut off.
    ent->s.frame = G_TruncateToInt(ent->wait * 10);
    ent->s.clientNum = G_TruncateToInt(ent->random * 10);
    if (ent->spawnflags & 1)
        ent->s.loopSound = ent->noise_index;
    ent->use = Use_Target_Speaker;
    // Either bit has the entity sent to clients regardless of whether they could see it, so the
    // sound is not lost with distance or walls.
    if (ent->spawnflags & (4 | 32))
        ent->r.svFlags |= SVF_BROADCAST;
    VectorCopy(ent->s.origin, ent->s.pos.trBase);
    if (ent->spawnflags & 16)
    {
        ent->think = target_speaker_multiple;
        ent->nextthink = G_WrapTime(level.time, 50);
    }
    ent->s.density = (ent->spawnflags & 32) ? 1 : 0;
    ent->s.dmgFlags = G_TruncateToInt(ent->radius);
    int volume;
    G_SpawnInt("volume", "255", &volume);
    // Volume 0 is read as unset and becomes 255, so a speaker cannot be silenced through this key.
    ent->s.onFireStart = volume ? volume : 255;
    trap_LinkEntity(ent);
}

// ---- laser ----

static void target_laser_think(gentity_t* self)
{
    // With a target, the aim is worked out anew on each think, so the beam follows it. Without
    // one, movedir keeps the direction target_laser_start took from the angles.
    if (self->enemy)
    {
        vec3_t point;
        // Aims at the middle of the target's box, not its origin. On one axis, origin 10 with mins
        // -16 and maxs 48 gives 10 + 32 / 2 = 26.
        for (int i = 0; i < 3; i++)
            point[i] = (float)((kext_t)self->enemy->s.origin[i] +
                               ((kext_t)self->enemy->r.mins[i] + (kext_t)self->enemy->r.maxs[i]) /
                                   (kext_t)2);
        VectorSubtract(point, self->s.origin, self->movedir);
        VectorNormalize(self->movedir);
    }
    vec3_t end;
    // The beam reaches 2048 units from its origin if nothing stops it.
    VectorMA(self->s.origin, 2048, self->movedir, end);
    trace_t tr;
    trap_Trace(&tr, self->s.origin, nullptr, nullptr, end, self->s.number, 0x6000001);
    // Numbers from ENTITYNUM_WORLD up stand for the world or no entity at all, neither of which
    // can be hurt.
    if (tr.entityNum < ENTITYNUM_WORLD)
    {
        gentity_t* hit = &g_entities[tr.entityNum];
        G_Damage(hit, self, self->activator, self->movedir, tr.endpos, self->damage,
                 DAMAGE_NO_KNOCKBACK, MOD_TARGET_LASER);
    }
    // The beam's far end is where the trace stopped. It must be stored before the link so that the
    // linked state shows this frame's length.
    VectorCopy(tr.endpos, self->s.origin2);
    trap_LinkEntity(self);
    // Thinking again each frame also repeats the damage, so self->damage is per FRAMETIME and not
    // per second.
    self->nextthink = G_WrapTime(level.time, FRAMETIME);
}

static void target_laser_on(gentity_t* self)
{
    if (!self->activator)
        self->activator = self;
    target_laser_think(self);
}

static void target_laser_off(gentity_t* self)
{
    trap_UnlinkEntity(self);
    // Zero here is more than a stopped clock: target_laser_use reads nextthink to tell whether the
    // laser is on.
    self->nextthink = 0;
}

static void target_laser_use(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)other;
    if (self->nextthink > 0)
    {
        target_laser_off(self);
        return;
    }
    // The one who switches the laser on is credited with its damage; without one the laser credits
    // itself.
    self->activator = activator ? activator : self;
    target_laser_on(self);
}

// First think of the laser. It resolves the target, installs the real use and think callbacks,
// then leaves the laser on or off by bit 1. No use callback is set before this has run.
static void target_laser_start(gentity_t* self)
{
    self->s.eType = ET_BEAM;
    if (self->target)
    {
        gentity_t* aim = G_FindByTargetname(nullptr, self->target);
        if (!aim)
        {
            char clean[MAX_QPATH];
            G_Printf("%s at %s: %s is a bad target\n", self->classname, vtos(self->s.origin),
                     G_SCRIPT_PRINTABLE(self->target, clean));
        }
        self->enemy = aim;
    }
    else
        G_SetMovedir(self->s.angles, self->movedir);
    self->use = target_laser_use;
    self->think = target_laser_think;
    if (!self->damage)
        self->damage = 1;
    if (self->spawnflags & 1)
    {
        self->activator = self;
        target_laser_on(self);
    }
    else
        target_laser_off(self);
}

void SP_target_laser(gentity_t* self)
{
    self->s.legsAnim = 1;
    VectorSet(self->s.angles2, 1, 1, 1);
    // Setup waits one frame, so a target that appears later in the map can still be found.
    self->think = target_laser_start;
    self->nextthink = G_WrapTime(level.time, FRAMETIME);
}

// ---- teleporter ----

static void target_teleporter_use(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)other;
    if (!activator || !activator->client)
        return;
    gentity_t* dest = G_PickTarget(self->target);
    if (!dest)
    {
        G_Printf("Couldn't find teleporter destination\n");
        return;
    }
    TeleportPlayer(activator, dest->s.origin, dest->s.angles);
}

void SP_target_teleporter(gentity_t* self)
{
    // A teleporter nobody can fire is reported but kept.
    if (!self->targetname)
        G_Printf("untargeted %s at %s\n", self->classname, vtos(self->s.origin));
    self->use = target_teleporter_use;
}

// ---- relay ----

static void Relay_UseRandom(gentity_t* self, gentity_t* activator)
{
    // Gathers the candidates first, because the choice must be even among those with a use
    // callback; entities that merely share the name are left out.
    gentity_t* usable[MAX_GENTITIES];
    int n = 0;
    for (gentity_t* t = G_FindByTargetname(nullptr, self->target); t;
         t = G_FindByTargetname(t, self->target))
        if (t->use && n < MAX_GENTITIES)
            usable[n++] = t;
    // The check also protects the modulo, since n is 0 when nothing usable has the name.
    if (n)
        G_UseEntity(usable[rand() % n], self, activator);
}

void target_relay_use(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)other;
    // The team filters concern players. A use by a non-client, or without an activator, passes
    // whatever the bits say.
    if (activator && activator->client)
    {
        if ((self->spawnflags & 1) && activator->client->sess.sessionTeam != TEAM_AXIS)
            return;
        if ((self->spawnflags & 2) && activator->client->sess.sessionTeam != TEAM_ALLIES)
            return;
    }
    // Bit 4 fires one randomly chosen target instead of all of them, and returns before the lock
    // test below, so a key of -1 does not hold it back.
    if (self->spawnflags & 4)
    {
        if (self->target)
            Relay_UseRandom(self, activator);
        return;
    }
    // A key of -1 means locked: an activator then gets the locked sound and the targets stay
    // unfired. Without an activator the relay fires even when locked. target_lock can set this key
    // while the game runs.
    if (!activator || self->key != -1)
    {
        G_UseTargets(self, activator);
        return;
    }
    if (self->soundPos3)
        G_Sound(activator, self->soundPos3);
}

void SP_target_relay(gentity_t* self)
{
    self->use = target_relay_use;
    // Bit 32 leaves soundPos3 unset, which makes a locked relay refuse in silence.
    if (self->spawnflags & 32)
        return;
    char* sound;
    if (G_SpawnString("lockednoise", "", &sound))
        self->soundPos3 = G_SoundIndex(sound);
    else
        self->soundPos3 = G_SoundIndex("sound/movers/doors/default_door_locked.wav");
}

// ---- kill ----

static void Kill_FreeLater(gentity_t* t)
{
    trap_UnlinkEntity(t);
    // Dropping both callbacks keeps the entity from acting during the frame it still exists.
    t->touch = nullptr;
    t->use = nullptr;
    t->think = G_FreeEntity;
    t->nextthink = G_WrapTime(level.time, FRAMETIME);
}

// Removes the entities with a given name, each by the route its kind needs: script movers through
// damage, constructibles through their die callback, the rest by a delayed free. A null name does
// nothing, and ignore may be null to spare nobody.
void G_KillEnts(const char* target, gentity_t* ignore, gentity_t* killer, meansOfDeath_t mod)
{
    if (!target)
        return;
    for (gentity_t* t = G_FindByTargetname(nullptr, target); t; t = G_FindByTargetname(t, target))
    {
        // every named entity stops thinking; the skipped one is otherwise left alone
        t->nextthink = 0;
        if (t == ignore)
            continue;
        if (t->s.eType == ET_MOVER && t->classname && !strcmp(t->classname, "script_mover") &&
            t->die)
        {
            // The mover dies through normal damage, so its own death handling runs; the huge
            // amount and the no-protection flag are there to make it fatal.
            G_Damage(t, killer, killer, nullptr, nullptr, 100000, DAMAGE_NO_PROTECTION,
                     MOD_TELEFRAG);
            continue;
        }
        if (t->s.eType == ET_CONSTRUCTIBLE)
        {
            // The reward is given before die runs, while the constructible's stats are still as
            // they were.
            if (killer)
                G_AddKillSkillPointsForDestruction(killer, mod, &t->constructibleStats);
            if (t->die)
                t->die(t, killer, killer, t->health, 0);
            continue;
        }
        Kill_FreeLater(t);
    }
}

static void target_kill_use(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)other;
    // Bit 1 kills the activator as well as the named entities.
    if ((self->spawnflags & 1) && activator)
        G_Damage(activator, nullptr, nullptr, nullptr, nullptr, 100000, DAMAGE_NO_PROTECTION,
                 MOD_TELEFRAG);
    // The activator is passed as the one to ignore, so a player or entity that shares the name is
    // not freed by its own action.
    G_KillEnts(self->target, activator, self, MOD_UNKNOWN);
}

void SP_target_kill(gentity_t* self)
{
    self->use = target_kill_use;
}

// ---- position, counter, lock, fog, autosave, alarm ----

void SP_target_position(gentity_t* self)
{
    G_SetOrigin(self, self->s.origin);
}

// Counts down and fires on reaching exactly zero. With count 2 the first use leaves 1, the second
// reaches 0 and fires, the third makes it -1, and later uses return early. A count of 0 at spawn
// goes straight to -1 and never fires.
static void Use_Target_Counter(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)activator;
    if (ent->count < 0)
        return;
    ent->count--;
    if (!ent->count)
        G_UseTargets(ent, other);
}

void SP_target_counter(gentity_t* ent)
{
    ent->use = Use_Target_Counter;
}

static void Use_Target_Lock(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    if (!ent->target)
        return;
    for (gentity_t* t = G_FindByTargetname(nullptr, ent->target); t;
         t = G_FindByTargetname(t, ent->target))
    {
        // Copies this entity's key onto the named ones: 0 unlocks, other values lock. The bot
        // navigation is told at the same time, so that bots' routes agree with the door's state.
        t->key = ent->key;
        G_SetAASBlockingEntity(t, t->key != 0 ? 1 : 0);
    }
}

void SP_target_lock(gentity_t* ent)
{
    ent->use = Use_Target_Lock;
}

static void Use_target_fog(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    // A config string reaches present clients and those who join later, so the last fog fired
    // stays in force. The density field carries the distance here.
    trap_SetConfigstring(CS_GLOBALFOGVARS,
                         va("%f %f %f %f %f %f %i %i", 1.0f, (float)ent->s.density, 1.0f,
                            ent->dl_color[0], ent->dl_color[1], ent->dl_color[2], ent->s.time, 0));
}

void SP_target_fog(gentity_t* ent)
{
    float distance, time;
    if (G_SpawnFloat("distance", "0", &distance) && distance >= 0)
        ent->s.density = VKR_TruncateNativeInteger(distance);
    // Seconds in the map, whole milliseconds in the state: 1.5 becomes 1500. Negative times are
    // ignored.
    if (G_SpawnFloat("time", "0.5", &time) && time >= 0)
        ent->s.time = VKR_TruncateNativeInteger((kext_t)time * 1000);
    ent->use = Use_target_fog;
}

void SP_target_autosave(gentity_t* ent)
{
    // The entity is accepted in maps but has no effect, so its slot is given back at once.
    G_FreeEntity(ent);
}

static void Use_Target_Alarm(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)activator;
    G_UseTargets(ent, other);
}

void SP_target_alarm(gentity_t* ent)
{
    ent->use = Use_Target_Alarm;
}

// ---- smoke ----

// "delay" ms from now, held to the int range
static int Smoke_NextPuff(const gentity_t* ent)
{
    return VKR_HoldFloatToInt((double)level.time + ent->delay);
}

// Counts the life of the smoker. Each think while bit 4 is set uses up one health, and the last
// one schedules the free; health 0 at the start means no limit. Switched off, the clock keeps
// running but health is not spent.
static void smoke_think(gentity_t* ent)
{
    ent->nextthink = Smoke_NextPuff(ent);
    if (!(ent->spawnflags & 4) || !ent->health)
        return;
    ent->health--;
    if (!ent->health)
    {
        ent->think = G_FreeEntity;
        ent->nextthink = G_WrapTime(level.time, FRAMETIME);
    }
}

// Bit 4 is the on state, kept in step with the link: the smoker is linked exactly when the bit is
// set, once smoke_init has run.
static void smoke_toggle(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    if (ent->spawnflags & 4)
    {
        ent->spawnflags &= ~4;
        trap_UnlinkEntity(ent);
    }
    else
    {
        ent->spawnflags |= 4;
        trap_LinkEntity(ent);
    }
}

static void smoke_init(gentity_t* ent)
{
    gentity_t* target = ent->target ? G_FindByTargetname(nullptr, ent->target) : nullptr;
    if (target)
    {
        // origin2 holds the unit direction of the smoke, towards the target, or straight up when
        // none is named or found.
        VectorSubtract(target->s.origin, ent->s.origin, ent->s.origin2);
        VectorNormalize(ent->s.origin2);
    }
    else
        VectorSet(ent->s.origin2, 0, 0, 1);
    if (ent->spawnflags & 4)
        trap_LinkEntity(ent);
    ent->think = smoke_think;
    ent->nextthink = Smoke_NextPuff(ent);
}

static void Smoke_ReadLooks(gentity_t* ent)
{
    char* shader;
    if (G_SpawnString("shader", "", &shader))
        ent->s.modelindex2 = G_ShaderIndex(shader);
    // red + 256 x green + 65536 x blue, wrapping as unsigned: a negative part stays defined
    if (ent->dl_color[0] > 0 || ent->dl_color[1] > 0 || ent->dl_color[2] > 0)
        ent->s.effect1Time =
            (int)((unsigned)VKR_TruncateNativeInteger((kext_t)ent->dl_color[0] * 255) +
                  256u * (unsigned)VKR_TruncateNativeInteger((kext_t)ent->dl_color[1] * 255) +
                  65536u * (unsigned)VKR_TruncateNativeInteger((kext_t)ent->dl_color[2] * 255));
    float alpha;
    G_SpawnFloat("alpha", "1", &alpha);
    // Opacity as a whole number on a 0 to 255 scale: 0.5 becomes 127.
    ent->s.otherEntityNum = G_TruncateToInt(alpha * 255);
    G_SpawnInt("fadeintime", "250", &ent->s.effect3Time);
}

void SP_target_smoke(gentity_t* ent)
{
    ent->s.eType = ET_SMOKER;
    ent->r.svFlags = 0;
    G_SetOrigin(ent, ent->s.origin);
    // The default must be in place before the state copy below and before smoke_init, since a zero
    // delay would have the entity think every frame.
    if (!ent->delay)
        ent->delay = 100;
    ent->s.constantLight = G_TruncateToInt(ent->delay);
    ent->s.dl_intensity = ent->health;
    Smoke_ReadLooks(ent);
    if (!ent->duration)
        ent->duration = 2000;
    if (!ent->speed)
        ent->speed = 5000;
    // Speed is kept at least 100 above duration: a duration of 6000 with the default speed of 5000
    // raises speed to 6100.
    if (ent->speed < ent->duration + 100)
        ent->speed = ent->duration + 100;
    ent->s.time = G_TruncateToInt(ent->speed);
    ent->s.time2 = G_TruncateToInt(ent->duration);
    ent->s.angles2[0] = ent->start_size ? (float)ent->start_size : 24;
    ent->s.angles2[1] = ent->end_size ? (float)ent->end_size : 96;
    ent->s.angles2[2] = ent->wait ? ent->wait : 50;
    // Bit 2 is tested before bit 1, so with both set the value is 4; with neither it is 6.
    ent->s.density = (ent->spawnflags & 2) ? 4 : (ent->spawnflags & 1) ? 0 : 6;
    if (ent->spawnflags & 8)
        ent->s.frame = 1;
    ent->use = smoke_toggle;
    ent->think = smoke_init;
    ent->nextthink = G_WrapTime(level.time, FRAMETIME);
}

// ---- script trigger ----

static void target_script_trigger_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)activator;
    // The script hears of the use before the targets fire. An empty or missing script name skips
    // the event but still fires the targets.
    if (ent->scriptName && ent->scriptName[0])
        G_Script_ScriptEvent(ent, "trigger", ent->target ? ent->target : "");
    G_UseTargets(ent, other);
}

void SP_target_script_trigger(gentity_t* ent)
{
    G_SetOrigin(ent, ent->s.origin);
    ent->s.eType = ET_GENERAL;
    ent->r.svFlags = 0;
    ent->use = target_script_trigger_use;
}

// ---- rumble ----

static void target_rumble_think(gentity_t* ent)
{
    if (!ent->count)
    {
        ent->timestamp = level.time;
        if (ent->soundPos1)
            G_AddEvent(ent, EV_GENERAL_SOUND, ent->soundPos1);
    }
    else
        ent->s.loopSound = ent->soundLoop;
    ent->count++;

    int since = level.time - ent->timestamp;
    int rampUp = G_TruncateToInt(ent->delay);
    int rampDown = G_TruncateToInt(ent->random);
    float ratio = 0;
    kboolean ramping = kfalse;
    if (since < rampUp)
    {
        // During the ramp up the strength grows evenly: 250 ms into a ramp of 1000 gives 0.25, so
        // a start_size of 8 shakes by 2. The branch cannot divide by zero, as since is below
        // rampUp.
        ratio = (float)since / rampUp;
        ramping = ktrue;
    }
    else if (since < rampUp + rampDown)
    {
        ratio = since ? (float)(rampUp + rampDown) / since : 0;
        ramping = ktrue;
    }
    // Once both ramps are over no more shake events are sent, though thinking continues until the
    // duration ends.
    if (ramping)
    {
        gentity_t* tent = G_TempEntity(ent->r.currentOrigin, EV_RUMBLE_EFX);
        tent->s.angles[0] = ent->start_size * ratio;
        tent->s.angles[1] = ent->end_size * ratio;
    }

    if (G_WrapTimeSince(level.time, ent->timestamp) > ent->duration)
    {
        if (ent->soundPos2)
        {
            G_AddEvent(ent, EV_GENERAL_SOUND, ent->soundPos2);
            ent->s.loopSound = 0;
        }
        ent->nextthink = 0;
        return;
    }
    ent->nextthink = G_WrapTime(level.time, 50);
}

static void target_rumble_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    // Makes the next think behave as the first one, with a fresh start time and start sound.
    ent->count = 0;
    // Bit 1 set means the next use starts the rumble, clear means it stops it. The bit flips with
    // each use.
    if (ent->spawnflags & 1)
    {
        ent->spawnflags &= ~1;
        ent->think = target_rumble_think;
        ent->nextthink = G_WrapTime(level.time, 50);
    }
    else
    {
        ent->spawnflags |= 1;
        ent->think = nullptr;
        ent->nextthink = 0;
    }
}

static int Rumble_Sound(const char* key)
{
    char* name;
    return (G_SpawnString(key, "", &name) && name[0]) ? G_SoundIndex(name) : 0;
}

// Reads seconds and returns milliseconds: 0.25 becomes 250. Zero or a missing key gives 1000.
static int Rumble_Seconds(const char* key)
{
    float seconds;
    G_SpawnFloat(key, "0", &seconds);
    return seconds ? G_TruncateToInt(seconds * 1000) : 1000;
}

void SP_target_rumble(gentity_t* ent)
{
    ent->soundLoop = Rumble_Sound("noise");
    ent->soundPos1 = Rumble_Sound("startnoise");
    ent->soundPos2 = Rumble_Sound("endnoise");
    float pitch, yaw;
    G_SpawnFloat("pitch", "0", &pitch);
    G_SpawnFloat("yaw", "0", &yaw);
    // Sizes are whole numbers, so 7.9 becomes 7; zero or a missing key gives 5.
    ent->start_size = pitch ? G_TruncateToInt(pitch) : 5;
    ent->end_size = yaw ? G_TruncateToInt(yaw) : 5;
    ent->delay = (float)Rumble_Seconds("rampup");
    ent->random = (float)Rumble_Seconds("rampdown");
    ent->duration = (float)Rumble_Seconds("duration");
    ent->use = target_rumble_use;
    trap_LinkEntity(ent);
}

// ---- beam ----

static void Beam_Free(gentity_t* ent, const char* what, const char* name)
{
    char clean[MAX_QPATH];
    if (name)
        G_Printf("%s at %s: %s is a bad %s\n", ent->classname, vtos(ent->s.origin),
                 G_SCRIPT_PRINTABLE(name, clean), what);
    else
        G_Printf("%s at %s: with no target\n", ent->classname, vtos(ent->s.origin));
    G_FreeEntity(ent);
}

static void misc_beam_think(gentity_t* self)
{
    gentity_t* first = self->enemy;
    gentity_t* second = self->target_ent;
    // An unlinked beam has never had its box computed, so this forces that work on the first run
    // even if both ends stand still.
    kboolean moved = self->r.linked ? kfalse : ktrue; // the first time
    // The second end is the beam itself when no "target2" was given; it then stays at the beam's
    // origin.
    if (second == self)
    {
        self->s.apos.trType = TR_STATIONARY;
        VectorCopy(self->s.origin, self->s.apos.trBase);
    }
    else
    {
        // The beam uses its angle trajectory to carry the second end's position trajectory, so
        // both ends can move on their own between updates.
        self->s.apos = second->s.pos;
        self->s.effect2Time = second->s.effect2Time;
        if (second->s.pos.trType != TR_STATIONARY)
            moved = ktrue;
    }
    self->s.pos = first->s.pos;
    self->s.effect1Time = first->s.effect2Time;
    if (first->s.pos.trType != TR_STATIONARY)
        moved = ktrue;

    // The box is rebuilt and relinked when an end can move, or the first time. Beams with two
    // fixed ends skip this work.
    if (moved)
    {
        VectorCopy(self->s.origin, self->r.currentOrigin);
        self->r.contents = CONTENTS_SOLID;
        vec3_t a, b;
        VectorCopy(first->r.currentOrigin, a);
        VectorCopy(second == self ? self->s.origin : second->r.currentOrigin, b);
        for (int i = 0; i < 3; i++)
        {
            // The box spans both ends with a margin of 4, relative to the origin. With ends at 100
            // and 40 and origin 50, mins is -14 and maxs is 54.
            self->r.mins[i] = (a[i] < b[i] ? a[i] : b[i]) - 4 - self->s.origin[i];
            self->r.maxs[i] = (a[i] > b[i] ? a[i] : b[i]) + 4 - self->s.origin[i];
        }
        trap_LinkEntity(self);
    }
    self->nextthink = G_WrapTime(level.time, FRAMETIME);
}

static void misc_beam_start(gentity_t* self)
{
    self->s.eType = ET_BEAM_2;
    if (!self->target)
    {
        Beam_Free(self, "target", nullptr);
        return;
    }
    gentity_t* first = G_FindByTargetname(nullptr, self->target);
    if (!first)
    {
        Beam_Free(self, "target", self->target);
        return;
    }
    gentity_t* second = self;
    // message holds the "target2" name, saved by SP_misc_beam.
    if (self->message)
    {
        second = G_FindByTargetname(nullptr, self->message);
        if (!second)
        {
            Beam_Free(self, "target2", self->message);
            return;
        }
    }
    // misc_beam_think uses both pointers without a check, so it is installed only after both have
    // been set.
    self->enemy = first;
    self->target_ent = second;
    self->think = misc_beam_think;
    self->nextthink = G_WrapTime(level.time, FRAMETIME);
}

void SP_misc_beam(gentity_t* self)
{
    char* text;
    if (G_SpawnString("target2", "", &text))
        self->message = G_NewString(text);
    G_SpawnString("shader", "lightningBolt", &text);
    self->s.modelindex2 = G_ShaderIndex(text);
    G_SpawnInt("scale", "1", &self->s.torsoAnim);
    G_SpawnVector("color", "1 1 1", self->s.angles2);
    self->think = misc_beam_start;
    self->nextthink = G_WrapTime(level.time, FRAMETIME);
}
