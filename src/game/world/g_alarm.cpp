// Alarm boxes: wall switches of one team that switch together, turn their lights
// with them and fire their script triggers while they work.
#include <cstring>

#include "g_clients.h"
#include "g_script.h"
#include "g_script_entities.h"

// Runs a wall box whose s.frame is the state that its lights and triggers follow: 0 off, 1 on, 2
// destroyed. SP_alarm_box sets the fields and callbacks and leaves the team links to a later
// think, which also brings the targets into line with the starting frame. Using or destroying a
// box changes its frame first and then calls alarmbox_updateparts, which copies the state to the
// working team mates and applies it to each box's own targets.
static void alarmbox_updateparts(gentity_t* ent, kboolean matestoo);

static void Alarm_UpdateTarget(gentity_t* ent, gentity_t* t)
{
    if (t == ent)
    {
        G_Printf("WARNING: Entity used itself.\n");
        return;
    }
    if (!t->classname)
        return;
    if (!strcmp(t->classname, "dlight"))
    {
        t->soundLoop = ent->soundLoop;
        kboolean on = ent->s.frame == 1 ? ktrue : kfalse;
        // The light is used just when its linked state disagrees with the frame, so repeated
        // updates don't flip it back.
        if (t->use && ((on && !t->r.linked) || (!on && t->r.linked)))
            t->use(t, ent, nullptr);
    }
    else if (!strcmp(t->classname, "target_script_trigger") && ent->active)
        G_UseEntity(t, ent, nullptr);
}

static void alarmbox_updateparts(gentity_t* ent, kboolean matestoo)
{
    gentity_t* master = G_TeamMaster(ent);
    if (matestoo && master)
    {
        for (gentity_t* mate = master; mate; mate = mate->teamchain)
        {
            // Destroyed mates are passed over and so keep frame 2.
            if (mate == ent || !mate->active)
                continue;
            // A dying box has frame 2 but is no longer active, so its mates get 0 and go off
            // instead of looking destroyed.
            mate->s.frame = ent->active ? ent->s.frame : 0;
            // kfalse stops the mate from updating the team in turn, which would recurse without
            // end.
            alarmbox_updateparts(mate, kfalse);
        }
    }
    if (!ent->target)
        return;
    for (gentity_t* t = G_FindByTargetname(nullptr, ent->target); t;
         t = G_FindByTargetname(t, ent->target))
        Alarm_UpdateTarget(ent, t);
}

static void alarmbox_use(gentity_t* ent, gentity_t* other, gentity_t* foo)
{
    (void)foo;
    if (!ent->active)
        return;
    ent->s.frame = ent->s.frame ? 0 : 1;
    alarmbox_updateparts(ent, ktrue);
    // a player's own switch sounds; a map event relaying a touch switches silently
    if (other && other->client)
        G_AddEvent(ent, EV_GENERAL_SOUND, ent->soundPos3);
}

static void alarmbox_die(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage,
                         int mod)
{
    (void)inflictor;
    (void)attacker;
    (void)damage;
    (void)mod;
    propExplosion(ent);
    // Cleared before the update, so the mates are switched off and this box's script triggers
    // don't fire.
    ent->active = kfalse;
    ent->s.frame = 2;
    ent->takedamage = kfalse;
    alarmbox_updateparts(ent, ktrue);
}

static void alarmbox_finishspawning(gentity_t* ent)
{
    // the head of a team leads it without naming itself
    gentity_t* master = G_TeamMaster(ent);
    // The walk starts at ent, so this box and those behind it in the chain get the master.
    for (gentity_t* mate = ent; mate; mate = mate->teamchain)
        mate->teammaster = master;
    alarmbox_updateparts(ent, ktrue);
}

void SP_alarm_box(gentity_t* ent)
{
    if (!ent->model)
    {
        G_Printf("^1alarm_box with NULL model\n");
        return;
    }
    trap_SetBrushModel(ent, ent->model);
    ent->s.modelindex2 = G_ModelIndex("models/mapobjects/electronics/alarmbox.md3");
    char* noise;
    if (G_SpawnString("noise", "0", &noise))
        ent->soundLoop = G_SoundIndex(noise);
    ent->soundPos3 = G_SoundIndex("sound/world/alarmswitch.wav");
    G_SetOrigin(ent, ent->s.origin);
    G_SetAngle(ent, ent->s.angles);
    G_Printf("Alarm: %f %f %f\n", ent->s.origin[0], ent->s.origin[1], ent->s.origin[2]);
    if (!ent->health)
        ent->health = 10;
    ent->active = ktrue;
    ent->s.eType = ET_ALARMBOX;
    ent->takedamage = ktrue;
    ent->s.frame = ent->spawnflags & 1;
    ent->die = alarmbox_die;
    ent->use = alarmbox_use;
    ent->think = alarmbox_finishspawning;
    ent->nextthink = G_WrapTime(level.time, FRAMETIME);
    trap_LinkEntity(ent);
}
