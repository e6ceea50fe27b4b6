// The map's small service entities: marker points, the teleport routine, game
// models, visibility dummies, portals, coronas, dynamic lights, the item
// spawner, constructible and command-map markers and preplaced charges. Most only
// fill networked fields that the clients draw.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "g_items.h"

#include "bg_playerstate.h"
#include "g_clients.h"
#include "g_combat.h"
#include "g_mover.h"
#include "g_script.h"
#include "g_trigger.h"
#include "g_projectiles.h"

// Spawns and runs small map entities. A spawn routine reads its keys, packs them into networked
// fields, and either finishes at once or sets a think 100 to 1000 ms ahead, by which time the
// entities it looks up by name exist. After that the entities act through use, touch and think
// callbacks; a light, corona or spotlight is switched by linking and unlinking it. The grabber
// swaps its callbacks as it wakes, attacks and dies, the dynamic lights share one finish time, and
// shooters and dynamite hand over to the missile code.
#define EF_TELEPORT_BIT     0x4
#define SVF_VISDUMMY        0x4
#define SVF_VISDUMMY_MULTI  0x400
#define SVF_PORTAL          0x40
#define SVF_CAPSULE         0x200
#define CS_CONSTRUCTIBLES   29
#define CS_DLIGHTS          805
// 805 + 16 = 821, so the dynamic light strings end right where the spotlight names begin; a larger
// maximum would run into them.
#define MAX_DLIGHT_CONFIGS  16
#define CS_SPOTLIGHTS       821
#define MAX_SPOTLIGHTS      8
#define ENTITYNUM_PLACED_BY 1022

// ---- marker points ----

void SP_info_null(gentity_t* ent)
{
    if (!ent->targetname)
    {
        G_FreeEntity(ent);
        return;
    }
    // targeting entities read its position during start-up
    ent->think = G_FreeEntity;
    // A lookup by name has to fall within these 200 ms: locateCamera, for instance, runs after 100
    // and still finds the marker.
    ent->nextthink = G_WrapTime(level.time, 200);
}

static void Misc_PlaceAtOrigin(gentity_t* ent)
{
    G_SetOrigin(ent, ent->s.origin);
}

void SP_info_notnull(gentity_t* ent)
{
    Misc_PlaceAtOrigin(ent);
}

void SP_info_camp(gentity_t* ent)
{
    Misc_PlaceAtOrigin(ent);
}

void SP_misc_teleporter_dest(gentity_t* ent)
{
    (void)ent;
}

void SP_light(gentity_t* ent)
{
    // Gives the slot back at once; a map light has done its work when the map was lit, before the
    // game runs.
    G_FreeEntity(ent);
}

void SP_lightJunior(gentity_t* ent)
{
    G_FreeEntity(ent);
}

void SP_misc_model(gentity_t* ent)
{
    G_FreeEntity(ent);
}

void SP_misc_light_surface(gentity_t* ent)
{
    G_FreeEntity(ent);
}

void SP_misc_commandmap_marker(gentity_t* ent)
{
    ent->parent = nullptr;
    ent->s.eType = ET_COMMANDMAP_MARKER;
    Misc_PlaceAtOrigin(ent);
}

// ---- teleport ----

void TeleportPlayer(gentity_t* player, vec3_t origin, vec3_t angles)
{
    gclient_t* client = player->client;
    if (!client)
        return;
    VectorCopy(origin, client->ps.origin);
    client->ps.origin[2] += 1;
    // Flipped, not set: clients watch for a change of this bit to jump to the new spot instead of
    // sliding there, so two teleports in a row both show.
    client->ps.eFlags ^= EF_TELEPORT_BIT;
    SetClientViewAngle(player, angles);
    BG_PlayerStateToEntityState(&client->ps, &player->s, ktrue);
    // Linking places the entity by currentOrigin, so that is brought up to date first. A spectator
    // is not linked.
    VectorCopy(client->ps.origin, player->r.currentOrigin);
    if (client->sess.sessionTeam != TEAM_SPECTATOR)
        trap_LinkEntity(player);
    G_ResetMarkers(player);
}

// ---- grabber trap ----

static const int kGrabberAttackDurations[3] = {733, 1066, 1066};
// Milliseconds, indexed by attack frame minus 2. Each hit time must stay below the duration at the
// same index, since grabber_think_hit waits for the difference: 267, 666 and 600.
static const int kGrabberAttackHitTimes[3] = {466, 400, 466};

static void grabber_think_idle(gentity_t* ent);

void grabber_think_hit(gentity_t* ent)
{
    int anim = ent->s.frame - 2;
    G_RadiusDamage(ent->r.currentOrigin, nullptr, ent, (float)ent->damage, (float)ent->radius, ent,
                   MOD_GRABBER);
    G_AddEvent(ent, EV_GENERAL_SOUND, ent->soundPos3);
    ent->think = grabber_think_idle;
    ent->nextthink = level.time + kGrabberAttackDurations[anim] - kGrabberAttackHitTimes[anim];
}

static void grabber_think_idle(gentity_t* ent)
{
    // A frame from 2 up, including the 5 of a sleeping grabber, becomes 0 or 1. No further think
    // is set, and that is what lets grabber_close see the grabber as ready.
    if (ent->s.frame >= 2)
        ent->s.frame = rand() % 2;
}

static void grabber_attack(gentity_t* ent)
{
    // Picks frame 2, 3 or 4. With 3 the hit lands after 400 ms and idling resumes 666 ms later,
    // 1066 in all.
    ent->s.frame = 2 + rand() % 3;
    ent->think = grabber_think_hit;
    ent->nextthink = level.time + kGrabberAttackHitTimes[ent->s.frame - 2];
}

void grabber_pain(gentity_t* ent, gentity_t* attacker, int damage, vec3_t point)
{
    (void)attacker;
    (void)damage;
    (void)point;
    G_AddEvent(ent, EV_GENERAL_SOUND, ent->soundPos3);
}

void grabber_die(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage, int mod)
{
    (void)inflictor;
    (void)damage;
    (void)mod;
    GibEntity(ent, 0);
    if (ent->melee)
    {
        // The trigger goes with its grabber, both 100 ms from now, so neither is freed in the
        // middle of the damage call.
        ent->melee->think = G_FreeEntity;
        ent->melee->nextthink = G_WrapTime(level.time, 100);
    }
    // Further damage in the 100 ms before the entity goes can't kill it a second time.
    ent->takedamage = kfalse;
    ent->think = G_FreeEntity;
    ent->nextthink = G_WrapTime(level.time, 100);
    G_UseTargets(ent, attacker);
}

void grabber_close(gentity_t* trigger, gentity_t* other, trace_t* trace)
{
    (void)other;
    (void)trace;
    gentity_t* grabber = trigger->parent;
    // A pending think means an attack is still running, so touching again changes nothing until
    // it's over. The same test holds off a dying grabber, whose freeing is pending.
    if (grabber && G_WrapTimeSince(grabber->nextthink, level.time) <= 0)
        grabber_attack(grabber);
}

void grabber_wake(gentity_t* ent)
{
    gentity_t* trigger = ent->melee;
    if (trigger)
    {
        // The one trigger is used twice: after waking it takes the attack distance in count as its
        // box, and its touch now starts attacks. It has to be linked again for the new box to take
        // effect.
        VectorSet(trigger->r.mins, -ent->count, -ent->count, -ent->count);
        VectorSet(trigger->r.maxs, ent->count, ent->count, ent->count);
        trigger->touch = grabber_close;
        trap_LinkEntity(trigger);
    }
    // Solidity, damage and the pain and death callbacks come with waking, so a sleeping grabber
    // can't be hurt.
    ent->r.contents = CONTENTS_SOLID;
    ent->clipmask = CONTENTS_SOLID;
    ent->takedamage = ktrue;
    ent->active = ktrue;
    ent->die = grabber_die;
    ent->pain = grabber_pain;
    ent->think = grabber_think_idle;
    ent->nextthink = G_WrapTime(level.time, 100);
    trap_LinkEntity(ent);
}

void grabber_wake_touch(gentity_t* trigger, gentity_t* other, trace_t* trace)
{
    (void)other;
    (void)trace;
    if (trigger->parent && !trigger->parent->active)
        grabber_wake(trigger->parent);
}

void grabber_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    G_Printf("grabber_use: %d\n", level.time);
    // The first use wakes, later ones attack. Unlike grabber_close this doesn't wait for a running
    // attack; it starts over.
    if (!ent->active)
        grabber_wake(ent);
    else
        grabber_attack(ent);
}

void SP_misc_grabber_trap(gentity_t* ent)
{
    ent->s.eType = ET_TRAP;
    ent->s.modelindex = G_ModelIndex("models/misc/grabber/grabber.md3");
    G_SoundIndex("models/misc/grabber/grabber_wake.wav");
    G_SoundIndex("models/misc/grabber/grabber_attack.wav");
    ent->soundPos3 = G_SoundIndex("models/misc/grabber/grabber_pain.wav");
    ent->s.angles[YAW] -= 90;
    G_SetOrigin(ent, ent->s.origin);
    G_SetAngle(ent, ent->s.angles);
    if (!ent->health)
        ent->health = 100;
    if (!ent->damage)
        ent->damage = 10;
    ent->s.frame = 5;
    VectorSet(ent->r.mins, -12, -12, 0);
    VectorSet(ent->r.maxs, 12, 12, 48);
    ent->use = grabber_use;
    // Three distances: range is how far a hit reaches, adist how near a touch wakes the grabber,
    // bdist how near one sets off an attack. By default the trigger spans 64 units each way, then
    // 32 once awake.
    G_SpawnInt("range", "64", &ent->radius);
    int adist;
    G_SpawnInt("adist", "64", &adist);
    G_SpawnInt("bdist", "32", &ent->count);

    gentity_t* trigger = G_Spawn();
    trigger->classname = (char*)"grabber_wake_trigger";
    trigger->parent = ent;
    G_SetOrigin(trigger, ent->s.origin);
    VectorSet(trigger->r.mins, -adist, -adist, -adist);
    VectorSet(trigger->r.maxs, adist, adist, adist);
    trigger->r.contents = CONTENTS_TRIGGER;
    trigger->r.svFlags = SVF_NOCLIENT;
    trigger->touch = grabber_wake_touch;
    trap_LinkEntity(trigger);
    // The two point at each other: melee leads to the trigger, parent back to the grabber, and
    // grabber_die frees both.
    ent->melee = trigger;
    trap_LinkEntity(ent);
}

// ---- spotlight ----

void use_spotlight(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    if (ent->r.linked)
    {
        trap_UnlinkEntity(ent);
        return;
    }
    // The target is looked up at each switch-on, so origin2 holds where it was then and doesn't
    // follow it afterwards.
    gentity_t* target = ent->target ? G_PickTarget(ent->target) : nullptr;
    if (target)
        VectorCopy(target->s.origin, ent->s.origin2);
    trap_LinkEntity(ent);
}

void spotlight_finish_spawning(gentity_t* ent)
{
    if (ent->spawnflags & 1)
        trap_LinkEntity(ent);
    // Uses in the first 100 ms do nothing, as the callback is set only here.
    ent->use = use_spotlight;
}

void SP_misc_spotlight(gentity_t* ent)
{
    ent->s.eType = ET_EF_SPOTLIGHT;
    ent->s.modelindex =
        G_ModelIndex(ent->model ? ent->model : "models/mapobjects/light/searchlight_pivot.md3");
    if (ent->target)
        ent->s.density = G_FindConfigstringIndex(ent->target, CS_SPOTLIGHTS, MAX_SPOTLIGHTS, ktrue);
    G_SetOrigin(ent, ent->s.origin);
    ent->think = spotlight_finish_spawning;
    ent->nextthink = G_WrapTime(level.time, 100);
}

// ---- game models ----

static void GameModel_Animate(gentity_t* ent)
{
    int frames, start, fps;
    G_SpawnInt("frames", "0", &frames);
    // Stops the game rather than go on: the random start frame below divides by frames.
    if (frames <= 0)
        G_Error("'misc_model' with ANIMATE spawnflag set has 'frames' set to 0\n");
    G_SpawnInt("start", "0", &start);
    G_SpawnInt("fps", "20", &fps);
    if (fps <= 0)
        fps = 20; // a frame time needs a positive rate
    ent->s.torsoAnim = frames;
    ent->s.frame = rand() % frames;
    ent->s.weapon = 1000 / fps;
    ent->s.legsAnim = start + 1;
    ent->s.loopSound = 0;
    ent->s.teamNum = 0;
}

static void GameModel_LoadTag(gentity_t* ent)
{
    char tagName[MAX_QPATH];
    K_strncpyz(tagName, ent->model, sizeof(tagName));
    // Cuts the extension only when the last dot belongs to the file name: models/tank.md3 becomes
    // models/tank.tag, while models/v1.2/tank keeps its folder and gets .tag added.
    char* dot = strrchr(tagName, '.');
    if (dot && !strchr(dot, '/'))
        *dot = 0;
    // Four characters and the ending zero must fit; a longer name loads no tag.
    if (strlen(tagName) + 4 < sizeof(tagName))
    {
        strcat(tagName, ".tag");
        ent->tagNumber = trap_LoadTag(tagName);
    }
}

void SP_misc_gamemodel(gentity_t* ent)
{
    // Without a name no script or target can reach the model, so it stays only when a spawnflag
    // other than 4 is set: 4 alone is freed, 5 is kept.
    if (!ent->scriptName && !ent->targetname && !(ent->spawnflags & ~4))
    {
        G_FreeEntity(ent);
        return;
    }
    ent->s.eType = ET_GAMEMODEL;
    if (ent->model)
        ent->s.modelindex = G_ModelIndex(ent->model);
    char* skin;
    if (G_SpawnString("skin", nullptr, &skin))
        ent->s.modelindex2 = G_SkinIndex(skin);
    if (ent->spawnflags & 2)
        GameModel_Animate(ent);
    if (ent->model)
        GameModel_LoadTag(ent);

    vec3_t scale;
    // modelscale_vec wins over modelscale; the single factor is read only when the vector key is
    // absent.
    if (!G_SpawnVector("modelscale_vec", "1 1 1", scale))
    {
        float s;
        G_SpawnFloat("modelscale", "1", &s);
        VectorSet(scale, s, s, s);
    }
    VectorCopy(scale, ent->s.angles2);

    float trunk, height;
    G_SpawnFloat("trunk", "0", &trunk);
    if (!G_SpawnFloat("trunkhight", "0", &height))
        height = 256;
    // Only a trunk makes the model solid here, as an upright capsule: trunk 32 gives 16 units each
    // way, 256 high unless trunkhight says otherwise.
    if (trunk)
    {
        VectorSet(ent->r.mins, -trunk / 2, -trunk / 2, 0);
        VectorSet(ent->r.maxs, trunk / 2, trunk / 2, height);
        ent->r.contents = CONTENTS_SOLID;
        ent->r.svFlags |= SVF_CAPSULE;
    }
    G_SetOrigin(ent, ent->s.origin);
    VectorCopy(ent->s.angles, ent->s.apos.trBase);
    if (ent->spawnflags & 1)
        ent->s.apos.trType = TR_INTERPOLATE;
    trap_LinkEntity(ent);
}

// ---- visibility dummies ----

void locateMaster(gentity_t* ent)
{
    // Runs a second after spawning, when the target is in place; a dummy without a master is
    // freed.
    gentity_t* master = G_FindByTargetname(nullptr, ent->target);
    if (!master)
    {
        char name[MAX_QPATH];
        G_Printf("Couldn't find target(%s) for misc_vis_dummy at %s\n",
                 G_SCRIPT_PRINTABLE(ent->target, name), vtos(ent->r.currentOrigin));
        G_FreeEntity(ent);
        return;
    }
    ent->s.otherEntityNum = master->s.number;
}

void SP_misc_vis_dummy(gentity_t* ent)
{
    if (!ent->target)
    {
        G_Printf("No target specified for misc_vis_dummy at %s\n", vtos(ent->s.origin));
        G_FreeEntity(ent);
        return;
    }
    ent->r.svFlags |= SVF_VISDUMMY;
    G_SetOrigin(ent, ent->s.origin);
    trap_LinkEntity(ent);
    ent->think = locateMaster;
    ent->nextthink = G_WrapTime(level.time, 1000);
}

void SP_misc_vis_dummy_multiple(gentity_t* ent)
{
    if (!ent->targetname)
    {
        G_Printf("misc_vis_dummy_multiple needs a targetname at %s\n", vtos(ent->s.origin));
        G_FreeEntity(ent);
        return;
    }
    ent->r.svFlags |= SVF_VISDUMMY_MULTI;
    G_SetOrigin(ent, ent->s.origin);
    trap_LinkEntity(ent);
}

// ---- portals ----

void locateCamera(gentity_t* ent)
{
    gentity_t* camera = G_PickTarget(ent->target);
    if (!camera)
    {
        G_Printf("Couldn't find target for misc_partal_surface\n");
        G_FreeEntity(ent);
        return;
    }
    ent->r.ownerNum = camera->s.number;
    if (camera->spawnflags & 1)
        ent->s.frame = 25;
    else if (camera->spawnflags & 2)
        ent->s.frame = 75;
    ent->s.clientNum = camera->s.clientNum;
    VectorCopy(camera->s.origin, ent->s.origin2);
    // The view direction points at the camera's own target if it has one, else follows its angles.
    // It travels as one byte, the index of the nearest in a fixed set of directions, so it is
    // slightly coarse.
    vec3_t dir;
    gentity_t* aim = camera->target ? G_PickTarget(camera->target) : nullptr;
    if (aim)
    {
        VectorSubtract(aim->s.origin, camera->s.origin, dir);
        VectorNormalize(dir);
    }
    else
        G_SetMovedir(camera->s.angles, dir);
    ent->s.eventParm = DirToByte(dir);
}

void SP_misc_portal_surface(gentity_t* ent)
{
    VectorClear(ent->r.mins);
    VectorClear(ent->r.maxs);
    trap_LinkEntity(ent);
    ent->r.svFlags = SVF_PORTAL;
    ent->s.eType = ET_PORTAL;
    if (!ent->target)
    {
        // With no camera the surface looks from its own position, which makes it a mirror.
        VectorCopy(ent->s.origin, ent->s.origin2);
        return;
    }
    ent->think = locateCamera;
    ent->nextthink = G_WrapTime(level.time, 100);
}

void SP_misc_portal_camera(gentity_t* ent)
{
    VectorClear(ent->r.mins);
    VectorClear(ent->r.maxs);
    trap_LinkEntity(ent);
    float roll;
    G_SpawnFloat("roll", "0", &roll);
    // Turns degrees into 256 steps a circle: 90 becomes 64. locateCamera copies it to the surface.
    ent->s.clientNum = VKR_TruncateNativeInteger((kext_t)roll * 256 / 360);
}

// ---- corona ----

static int Misc_PackedColor(const vec3_t color)
{
    vec3_t c;
    // A color with no positive part, such as an unset one, becomes white. Red sits in the low
    // byte: 1, 0.5, 0 gives 255 + 256 * 127 = 32767.
    if (color[0] > 0 || color[1] > 0 || color[2] > 0)
        VectorCopy(color, c);
    else
        VectorSet(c, 1, 1, 1);
    int r = VKR_TruncateNativeInteger((kext_t)c[0] * 255);
    int g = VKR_TruncateNativeInteger((kext_t)c[1] * 255);
    int b = VKR_TruncateNativeInteger((kext_t)c[2] * 255);
    return (int)((unsigned)r + 256u * (unsigned)g + 65536u * (unsigned)b);
}

static int Misc_Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

void use_corona(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    if (ent->r.linked)
        trap_UnlinkEntity(ent);
    else
        trap_LinkEntity(ent);
}

void SP_corona(gentity_t* ent)
{
    int flags = ent->spawnflags;
    ent->s.eType = ET_CORONA;
    ent->s.dl_intensity = Misc_PackedColor(ent->dl_color);
    float scale, blend, coneHeight;
    G_SpawnFloat("scale", "1", &scale);
    ent->s.density = VKR_TruncateNativeInteger((kext_t)scale * 255);
    char* shader;
    ent->s.modelindex = G_SpawnString("coneShader", nullptr, &shader) ? G_ShaderIndex(shader) : 0;
    int value;
    G_SpawnInt("insects", "0", &value);
    ent->s.modelindex2 = Misc_Clamp(value, 0, 32);
    G_SpawnInt("type", "0", &value);
    ent->s.otherEntityNum2 = Misc_Clamp(value, 0, 255);
    G_SpawnFloat("blend", "0", &blend);
    ent->s.effect3Time = VKR_TruncateNativeInteger((kext_t)blend * 255);
    if ((flags & 8) && !(flags & 2))
        G_SpawnInt("cone_radius", "32", &ent->s.effect2Time);
    G_SpawnInt("cone_type", "0", &value);
    ent->s.effect1Time = Misc_Clamp(value, 0, 255);
    if (!(flags & 2))
    {
        G_SpawnFloat("cone_height", "1", &coneHeight);
        // In 64ths, held to 8 through 255: height 1 gives 64, height 4 would be 256 and becomes
        // 255. With flag 4 the degrees read below take this field over.
        ent->s.frame = Misc_Clamp(VKR_TruncateNativeInteger((kext_t)coneHeight * 64), 8, 255);
    }
    if (flags & 4)
        G_SpawnInt("altitude", "53", &ent->s.eventParm);
    else if (flags & 2)
        G_SpawnInt("altitude", "90", &ent->s.eventParm);
    if (flags & (4 | 2))
        G_SpawnInt("degrees", "0", &ent->s.frame);
    ent->s.dmgFlags = (flags & 16) ? 1 : 0;
    ent->s.clientNum = (flags & 4) ? 2 : ((flags & 2) ? 1 : 0);
    if (flags & (4 | 2))
        ent->r.svFlags |= SVF_BROADCAST;
    ent->use = use_corona;
    G_SetOrigin(ent, ent->s.origin);
    if (!(flags & 1))
        trap_LinkEntity(ent);
}

// ---- dynamic lights ----

static const char* const kPredefLightStyles[19] = {
    "mmnmmommommnonmmonqnmmo",
    "abcdefghijklmnopqrstuvwxyzyxwvutsrqponmlkjihgfedcba",
    "mmmmmaaaaammmmmaaaaaabcdefgabcdefg",
    "ma",
    "jklmnopqrstuvwxyzyxwvutsrqponmlkj",
    "nmonqnmomnmomomono",
    "mmmaaaabcdefgmmmmaaaammmaamm",
    "aaaaaaaazzzzzzzz",
    "mmamammmmammamamaaamammma",
    "abcdefghijklmnopqrrqponmlkjihgfedcba",
    "mmnommomhkmmomnonmmonqnmmo",
    "kmamaamakmmmaakmamakmakmmmma",
    "kmmmakakmmaaamammamkmamakmmmma",
    "mmnnoonnmmmmmmmmmnmmmmnonmmmmmmm",
    "mmmmnonmmmmnmmmmmnonmmmmmnmmmmmmm",
    "zzzzzzzzaaaaaaaa",
    "zzzzzzzzaaaaaaaaaaaaaaaa",
    "aaaaaaaazzzzzzzzaaaaaaaa",
    "aaaaaaaaaaaaaaaazzzzzzzz",
};

// every dynamic light of a level finishes at the first one's spawn time + 100
static int dlightStartKey = -1;
// Good only while dlightStartKey equals level.startTime; SP_dlight renews both together.
static int dlightFinishTime;

void shutoff_dlight(gentity_t* ent)
{
    trap_UnlinkEntity(ent);
    ent->think = nullptr;
    ent->nextthink = 0;
}

void use_dlight(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    if (ent->r.linked)
    {
        trap_UnlinkEntity(ent);
        return;
    }
    trap_LinkEntity(ent);
    if (ent->spawnflags & 4)
    {
        ent->think = shutoff_dlight;
        // A one-shot light goes out as its style's last character would start, at 100 ms a
        // character: mmmaaa has 6, so after 500 ms.
        ent->nextthink = level.time + ent->count * 100 - 100;
    }
}

void dlight_finish_spawning(gentity_t* ent)
{
    // Here health is the offset into the style, as SP_dlight stored it, not hit points.
    G_FindConfigstringIndex(va("%i %s %i %i %i", ent->s.number, ent->dl_stylestring, ent->health,
                               ent->s.loopSound, ent->dl_atten),
                            CS_DLIGHTS, MAX_DLIGHT_CONFIGS, ktrue);
    ent->think = nullptr;
    ent->nextthink = 0;
}

void SP_dlight(gentity_t* ent)
{
    int offset, style, atten;
    G_SpawnInt("offset", "0", &offset);
    kboolean styled = G_SpawnInt("style", "0", &style);
    G_SpawnInt("atten", "0", &atten);
    char* sound;
    if (G_SpawnString("sound", nullptr, &sound))
        ent->s.loopSound = G_SoundIndex(sound);
    // The light's own style string comes first, then the numbered style if the key is given, else
    // mmmaaa. Numbers start at 1 and are clamped, so 0 gives the first entry and 25 the
    // nineteenth.
    if (!ent->dl_stylestring || !ent->dl_stylestring[0])
        ent->dl_stylestring =
            (char*)(styled ? kPredefLightStyles[Misc_Clamp(style, 1, 19) - 1] : "mmmaaa");
    // Reused as the style's length: it bounds the offset below and sets how long a one-shot light
    // burns.
    ent->count = (int)strlen(ent->dl_stylestring);
    ent->dl_atten = atten;
    ent->health = offset;

    // the brightness comes from the style string's character at the offset (kept inside it)
    char c = ent->dl_stylestring[Misc_Clamp(offset, 0, ent->count - 1)];
    // Letters count from a as 0: m is 12, 12 * 41.67 is 500, and a quarter of that, 125, goes into
    // the top byte above the color.
    int level8 = VKR_TruncateNativeInteger((kext_t)(c - 'a') * (kext_t)41.666668f) / 4;
    ent->s.constantLight =
        (int)((unsigned)Misc_PackedColor(ent->dl_color) + ((unsigned)level8 << 24));

    // The first light of a level sets the time and later ones reuse it. If it spawns at 5000, the
    // others are due at 5100 as well.
    if (dlightStartKey != level.startTime)
    {
        dlightStartKey = level.startTime;
        dlightFinishTime = G_WrapTime(level.time, 100);
    }
    ent->think = dlight_finish_spawning;
    ent->nextthink = dlightFinishTime;
    ent->use = use_dlight;
    G_SetOrigin(ent, ent->s.origin);
    if (!(ent->spawnflags & 2))
        trap_LinkEntity(ent);
}

// ---- item spawner ----

static void Spawner_Warn(const char* what, const gentity_t* ent)
{
    G_Printf("-----> WARNING <-------\n");
    G_Printf(what, vtos(ent->s.origin));
}

// each use has its own pending drop, so uses closer together than the delay each drop an item;
// the pending drop is a bare entity whose parent is the spawner
void misc_spawner_think(gentity_t* ent)
{
    // Read before the pending drop is freed. The spawner itself may have gone in the 100 ms since
    // the use, hence the inuse test.
    gentity_t* spawner = ent->parent;
    G_FreeEntity(ent);
    if (!spawner || !spawner->inuse || !spawner->spawnitem)
        return;
    const gitem_t* item = BG_FindItem(spawner->spawnitem);
    if (!item || !Drop_Item(spawner, item, 0, kfalse))
        Spawner_Warn("misc_spawner used at %s failed to drop!\n", spawner);
}

void misc_spawner_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    gentity_t* drop = G_Spawn();
    drop->classname = (char*)"misc_spawner_drop";
    drop->parent = ent;
    drop->think = misc_spawner_think;
    drop->nextthink = G_WrapTime(level.time, 100);
}

void SP_misc_spawner(gentity_t* ent)
{
    if (!ent->spawnitem)
    {
        Spawner_Warn("misc_spawner at loc %s has no spawnitem!\n", ent);
        return;
    }
    ent->use = misc_spawner_use;
    G_SetOrigin(ent, ent->s.origin);
    trap_LinkEntity(ent);
}

// ---- constructible markers and command-map markers ----

void constructiblemarker_setup(gentity_t* ent)
{
    ent->target_ent = G_FindByTargetname(nullptr, ent->target);
    if (!ent->target_ent)
    {
        char name[MAX_QPATH];
        G_Error("'misc_constructiblemarker' has a missing target '%s'\n",
                G_SCRIPT_PRINTABLE(ent->target, name));
    }
    trap_LinkEntity(ent);
}

void SP_misc_constructiblemarker(gentity_t* ent)
{
    ent->s.eType = ET_CONSTRUCTIBLE_MARKER;
    if (ent->model2)
        ent->s.modelindex2 = G_ModelIndex(ent->model2);
    char* text;
    if (G_SpawnString("skin", nullptr, &text))
        ent->s.effect1Time = G_SkinIndex(text);
    if (G_SpawnString("description", nullptr, &text))
        G_SetConfigStringValue(CS_CONSTRUCTIBLES, va("%i", ent->s.number), text);
    if (ent->model)
        trap_SetBrushModel(ent, ent->model);
    G_SetOrigin(ent, ent->s.origin);
    ent->think = constructiblemarker_setup;
    ent->nextthink = G_WrapTime(level.time, 100);
}

// ---- preplaced charges ----

static int Charge_Team(const gentity_t* ent, const char* error)
{
    // Flag 1 wins if both are set. G_Error doesn't come back, so there is no team 0.
    if (ent->spawnflags & 1)
        return 1;
    if (ent->spawnflags & 2)
        return 2;
    G_Error("%s", error);
}

// the charge tells every objective it lies in that it was dynamited; it is linked first,
// since the host searches the box the link sets
static void Dynamite_AlertObjectives(gentity_t* ent)
{
    trap_LinkEntity(ent);
    static int list[MAX_GENTITIES];
    int count = trap_EntitiesInBox(ent->r.absmin, ent->r.absmax, list, MAX_GENTITIES);
    for (int i = 0; i < count; i++)
    {
        if (list[i] < 0 || list[i] >= MAX_GENTITIES)
            continue;
        gentity_t* oid = &g_entities[list[i]];
        // The box search also returns other things, so class, contents and flags sort out the
        // objectives; one without flag 1 or 2 gets no popup and no event.
        if (!oid->classname || strcmp(oid->classname, "trigger_objective_info") ||
            !(oid->r.contents & CONTENTS_TRIGGER) || !(oid->spawnflags & 3))
            continue;
        gentity_t* popup = G_PopupMessage(PM_DYNAMITE);
        popup->s.effect2Time = 0;
        popup->s.effect3Time = oid->s.teamNum; // the objective's index: the popup names it
        popup->s.teamNum = ent->s.teamNum;
        G_Script_ScriptEvent(oid, "dynamited", "");
        if (oid->target_ent)
            G_Script_ScriptEvent(oid->target_ent, "dynamited", "");
    }
}

// when the charge goes off: now plus the fuse from "wait", held inside the match's time limit
// when there is one; a time past the int range holds at its end
static int Dynamite_ExplodeTime(const gentity_t* ent)
{
    kext_t fuse = (kext_t)ent->wait * 1000;
    // With a limit of 10 minutes the cap is 590000 ms, counted from now. A wait of 0 means the
    // full cap when there is a limit, and no delay at all when there is none.
    if (g_timelimit.value > 0)
    {
        kext_t cap = (kext_t)g_timelimit.value * 60000 - 10000;
        if (ent->wait == 0 || fuse > cap)
            fuse = cap;
    }
    return VKR_HoldFloatToInt((double)level.time + std::trunc((double)fuse));
}

void dynamite_setup(gentity_t* ent)
{
    VectorSet(ent->r.mins, -12, -12, 0);
    VectorSet(ent->r.maxs, 12, 12, 20);
    ent->clipmask = CONTENTS_BULLET_CLEAR;
    vec3_t end = {ent->s.origin[0], ent->s.origin[1], ent->s.origin[2] - 64};
    trace_t tr;
    trap_Trace(&tr, ent->s.origin, ent->r.mins, ent->r.maxs, end, ent->s.number,
               CONTENTS_BULLET_CLEAR);
    // The charge must land on entity 1022, the number it also gets as its owner below. A start
    // inside something solid, a gap of more than 64 units or another entity underneath removes it.
    if (tr.fraction == 1 || tr.entityNum != ENTITYNUM_PLACED_BY || tr.startsolid)
    {
        G_Printf("^3WARNING: 'misc_dynamite' entity at %.2f %.2f %.2f doesn't have a surface to "
                 "settle on\n",
                 ent->s.origin[0], ent->s.origin[1], ent->s.origin[2]);
        G_FreeEntity(ent);
        return;
    }
    G_SetOrigin(ent, tr.endpos);
    ent->r.svFlags |= SVF_BROADCAST;
    ent->parent = nullptr;
    ent->r.ownerNum = ENTITYNUM_PLACED_BY;
    ent->s.eType = ET_MISSILE;
    ent->s.eFlags |= 0x0C000000;
    ent->s.weapon = 15;
    ent->classname = (char*)"dynamite";
    ent->r.contents = CONTENTS_CORPSE;
    ent->splashDamage = 400;
    ent->splashRadius = 400;
    ent->methodOfDeath = MOD_DYNAMITE;
    ent->splashMethodOfDeath = MOD_DYNAMITE;
    ent->damage = 0;
    ent->health = 0;
    ent->takedamage = kfalse;
    ent->s.effect1Time = level.time;
    ent->timestamp = G_WrapTime(level.time, 1000);
    ent->awaitingHelpTime = level.time;
    ent->think = G_ExplodeMissile;
    ent->nextthink = Dynamite_ExplodeTime(ent);
    // A networked copy of the time the charge goes off, so it has to follow the line that sets it.
    ent->s.effect3Time = ent->nextthink;
    Dynamite_AlertObjectives(ent);
}

void SP_misc_dynamite(gentity_t* ent)
{
    if (g_gamestate.integer != GS_PLAYING)
    {
        G_FreeEntity(ent);
        return;
    }
    ent->s.teamNum = Charge_Team(ent, "ERROR: misc_demolitionpack without a team\n");
    G_SpawnFloat("wait", "60", &ent->wait);
    ent->think = dynamite_setup;
    // The fuse starts at setup, not at spawning: with the default 60 seconds the charge goes off
    // 60.5 seconds from now, unless the time limit cuts that short.
    ent->nextthink = G_WrapTime(level.time, 500);
}

void landmine_setup(gentity_t* ent)
{
    VectorSet(ent->r.mins, -16, -16, 0);
    VectorSet(ent->r.maxs, 16, 16, 16);
    ent->clipmask = CONTENTS_BULLET_CLEAR;
}

void SP_misc_landmine(gentity_t* ent)
{
    ent->s.teamNum = Charge_Team(ent, "ERROR: misc_landmine without a team\n");
    ent->think = landmine_setup;
    ent->nextthink = G_WrapTime(level.time, 500);
}

// ---- airplane fire trails ----

void firetrail_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    // Switches by type, not by linking: the trail stays linked, and type 0 takes the effect away.
    ent->s.eType = ent->s.eType == ET_RAMJET ? 0 : ET_RAMJET;
    trap_LinkEntity(ent);
}

void firetrail_die(gentity_t* ent)
{
    G_FreeEntity(ent);
}

static void FireTrail_Spawn(gentity_t* ent, gentity_t* airplane, const char* classname,
                            const char* tag)
{
    gentity_t* e = G_Spawn();
    e->classname = (char*)classname;
    e->s.eType = ET_RAMJET;
    e->r.contents = 0;
    e->s.modelindex = G_ModelIndex("models/ammo/rocket/rocket.md3");
    e->tagParent = airplane;
    K_strncpyz(e->tagName, tag, sizeof(e->tagName));
    G_ProcessTagConnect(e, ktrue);
    // the trails answer to the spawner's name
    G_SetTargetName(e, ent->targetname);
    e->use = firetrail_use;
    e->AIScript_AlertEntity = firetrail_die;
    trap_LinkEntity(e);
}

void misc_firetrails_think(gentity_t* ent)
{
    gentity_t* airplane = G_FindByTargetname(nullptr, ent->target);
    if (!airplane)
    {
        char name[MAX_QPATH];
        G_Error("can't find airplane with targetname \"%s\" for firetrails",
                G_SCRIPT_PRINTABLE(ent->target, name));
    }
    FireTrail_Spawn(ent, airplane, "left_firetrail", "tag_engine1");
    FireTrail_Spawn(ent, airplane, "right_firetrail", "tag_engine2");
    // its name now belongs to the trails alone: a use or alert by name reaches only them
    G_FreeEntity(ent);
}

void SP_misc_firetrails(gentity_t* ent)
{
    ent->think = misc_firetrails_think;
    // Waiting 100 ms lets an airplane that comes later in the map spawn first.
    ent->nextthink = G_WrapTime(level.time, 100);
}

// ---- shooters ----

static float Shooter_Crandom(void)
{
    // 15 random bits mapped to -1 through 1: 0 gives -1, 32767 gives 1.
    kext_t r = (kext_t)(rand() & 32767) / 32767;
    return (float)(2 * (r - (kext_t)0.5));
}

static void Shooter_Spread(gentity_t* ent, vec3_t dir)
{
    vec3_t up, right;
    PerpendicularVector(up, dir);
    CrossProduct(up, dir, right);
    // random is already a sine here, so each offset is at most that share of a unit-length dir.
    // For the default of 1 degree it's about 0.0175.
    kext_t a = (kext_t)Shooter_Crandom() * (kext_t)ent->random;
    kext_t b = (kext_t)Shooter_Crandom() * (kext_t)ent->random;
    for (int i = 0; i < 3; i++)
        dir[i] = (float)((kext_t)dir[i] + (kext_t)up[i] * a + (kext_t)right[i] * b);
    VectorNormalize(dir);
}

// the mortar's launch velocity toward its target; false when the shooter went away
static kboolean Shooter_Aim(gentity_t* ent)
{
    if (!ent->target)
        return ktrue;
    // This call can free the shooter, so callers must stop on false, before they touch ent again.
    AimAtTarget(ent);
    return ent->inuse;
}

void Use_Shooter(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    vec3_t dir;
    // A target still in use is aimed at where it is now, so a moving one is tracked. If it's gone,
    // the shooter falls back to the direction it was built with.
    if (ent->enemy && ent->enemy->inuse)
    {
        VectorSubtract(ent->enemy->r.currentOrigin, ent->s.origin, dir);
        VectorNormalize(dir);
    }
    else
        VectorCopy(ent->movedir, dir);
    if (ent->s.weapon == 17)
    {
        if (!Shooter_Aim(ent))
            return;
        if (ent->target)
            VectorCopy(ent->s.origin2, dir);
    }
    Shooter_Spread(ent, dir);
    switch (ent->s.weapon)
    {
    case 65:
        fire_rocket(ent, ent->s.origin, dir);
        break;
    case 17:
        if (!Shooter_Aim(ent))
            return;
        // The spread left dir at length 1, so the speed is put back from origin2, which the aim
        // has just refreshed.
        if (ent->target)
            VectorScale(dir, VectorLength(ent->s.origin2), dir);
        fire_mortar(ent, ent->s.origin, dir);
        break;
    default:
        VectorScale(dir, 700, dir);
        fire_grenade(ent, ent->s.origin, dir, 4);
        break;
    }
    G_AddEvent(ent, EV_FIRE_WEAPON, 0);
}

void InitShooter_Finish(gentity_t* ent)
{
    // The pick is made once and kept; if nothing bears the name, enemy is null and Use_Shooter
    // goes by movedir.
    ent->enemy = G_PickTarget(ent->target);
    ent->think = nullptr;
    ent->nextthink = 0;
}

static void InitShooter(gentity_t* ent, int weapon)
{
    ent->use = Use_Shooter;
    ent->s.weapon = weapon;
    G_SetMovedir(ent->s.angles, ent->movedir);
    if (ent->random == 0 || ent->random != ent->random) // zero or not a number
        ent->random = 1;
    // From degrees to the sine that Shooter_Spread works with. It must run once: a second pass
    // would take the sine of a sine.
    ent->random = (float)sin(M_PI * ent->random / 180);
    G_SetOrigin(ent, ent->s.origin);
    trap_LinkEntity(ent);
    if (ent->target)
    {
        ent->think = InitShooter_Finish;
        ent->nextthink = G_WrapTime(level.time, 500);
    }
}

void SP_shooter_mortar(gentity_t* ent)
{
    InitShooter(ent, 17);
}

void SP_shooter_rocket(gentity_t* ent)
{
    InitShooter(ent, 65);
}

void SP_shooter_grenade(gentity_t* ent)
{
    // 4 has no case in Use_Shooter and takes the default branch.
    InitShooter(ent, 4);
}
