// Kill, death and hit-region logs, skill points and levels, the skill debug
// lines and log, and the end-game awards.
#include <cstring>

#include "g_clients.h"
#include "g_combat.h"
#include "g_cmds.h"
#include "g_match.h"

// Keeps each player's kill, death, team kill and hit-region counters, moves skill points up and
// down, and builds the end-game award text. A kill reaches the points through
// G_AddKillSkillPoints, which looks up the skill for the means of death and hands it to Award;
// that changes the totals first and then prints the debug line. Changed points lead to a
// recomputed level, and a new level to LevelRaised for rank and equipment. Player totals live in
// the client's session, team totals in level. The skill log has one shared handle, which must be
// opened before lines are written to it and closed at the end.
#define CS_ENDGAME_STATS    37
#define WP_MEDIC_ADRENALINE 61
#define CLASS_SOLDIER       0
#define CLASS_MEDIC         1

// Holds -1 while no log is open. G_DebugOpenSkillLog stores a handle here after a successful open,
// and both the writer and the closer test for -1 first.
static fileHandle_t skillDebugLog = -1;

// The client is named by the entity's index in g_entities, so ent must point into that array. The
// casts drop const for the trap's char* parameters.
static void PbStat(gentity_t* ent, const char* kind, const char* values)
{
    trap_PbStat((int)(ent - g_entities), (char*)kind, (char*)values);
}

// Reads ent->client without a test, so callers check it first. The values go out as team, class,
// then the counter's own number, such as a weapon or region.
static void ReportCounter(gentity_t* ent, const char* kind, int value)
{
    PbStat(ent, kind,
           va("%d %d %d", ent->client->sess.sessionTeam, ent->client->sess.playerType, value));
}

// ---- logs ----

void G_LogKill(gentity_t* killer, int weapon)
{
    if (!killer || !killer->client)
        return;
    // The mapped weapon number is used for both the counter and the report, so the two agree.
    weapon = BG_DuplicateWeapon(weapon);
    gclient_t* cl = killer->client;
    if (cl->sess.playerType == CLASS_SOLDIER)
    {
        // The kill times form a ring of ten. The marker names the next slot to write: at 9 it
        // fills slot 9, becomes 10 and is set back to 0, so the eleventh kill overwrites the
        // first.
        cl->soliderKillTimes[cl->soldierKillMarker++] = level.timeCurrent;
        if (cl->soldierKillMarker >= 10)
            cl->soldierKillMarker = 0;
    }
    // The range test guards the 64-entry index alone. A weapon outside it is not counted but is
    // still reported below.
    if (weapon >= 0 && weapon < 64)
        cl->pers.playerStats.weaponStats[weapon].kills++;
    ReportCounter(killer, "kill", weapon);
}

// The count goes to the victim, under the weapon that killed him, so killedby in a player's record
// means deaths suffered from that weapon rather than kills made with it.
void G_LogDeath(gentity_t* victim, int weapon)
{
    if (!victim || !victim->client)
        return;
    weapon = BG_DuplicateWeapon(weapon);
    if (weapon >= 0 && weapon < 64)
        victim->client->pers.playerStats.weaponStats[weapon].killedby++;
    ReportCounter(victim, "death", weapon);
}

// Adds to teamkills and leaves kills alone. A caller that wants both counters raised must also
// call G_LogKill.
void G_LogTeamKill(gentity_t* killer, int weapon)
{
    if (!killer || !killer->client)
        return;
    weapon = BG_DuplicateWeapon(weapon);
    if (weapon >= 0 && weapon < 64)
        killer->client->pers.playerStats.weaponStats[weapon].teamkills++;
    ReportCounter(killer, "tk", weapon);
}

// A region outside 0 to 3 is dropped entirely, with no report, unlike an out-of-range weapon in
// the kill and death logs.
void G_LogRegionHit(gentity_t* attacker, int region)
{
    if (!attacker || !attacker->client || region < 0 || region >= 4)
        return;
    attacker->client->pers.playerStats.hitRegions[region]++;
    ReportCounter(attacker, "hr", region);
}

// Sends the whole record as one server command: a kills, killedby and teamkills triple per valid
// weapon, then suicides, the four hit regions, a count, and that many pairs of player and team
// objective values.
void G_PrintAccuracyLog(gentity_t* ent)
{
    if (!ent || !ent->client)
        return;
    const playerStats_t* ps = &ent->client->pers.playerStats;
    char buffer[2048];
    int n = Com_sprintf(buffer, sizeof(buffer), "WeaponStats");
    // The triples carry no weapon number. Their position is the only key, so a reader must walk
    // the weapons in the same ascending order with the same validity test.
    for (int w = 0; w < 64; w++)
        if (BG_ValidStatWeapon(w))
            n += Com_sprintf(buffer + n, (int)sizeof(buffer) - n, " %i %i %i",
                             ps->weaponStats[w].kills, ps->weaponStats[w].killedby,
                             ps->weaponStats[w].teamkills);
    // The closing 6 announces the number of objective pairs that follow, so it has to change
    // together with the bound of the loop below.
    n += Com_sprintf(buffer + n, (int)sizeof(buffer) - n, " %i %i %i %i %i %i", ps->suicides,
                     ps->hitRegions[0], ps->hitRegions[1], ps->hitRegions[2], ps->hitRegions[3], 6);
    // Whoever is not on the axis team, a spectator included, is sent the allied objective values.
    const int* team = ent->client->sess.sessionTeam == TEAM_AXIS ? level.objectiveStatsAxis
                                                                 : level.objectiveStatsAllies;
    for (int i = 0; i < 6; i++)
        n += Com_sprintf(buffer + n, (int)sizeof(buffer) - n, " %i %i", ps->objectiveStats[i],
                         team[i]);
    trap_SendServerCommand((int)(ent - g_entities), buffer);
}

// ---- debug lines and the skill log ----

static void LogTime(char* out, int size)
{
    ktime_t t;
    memset(&t, 0, sizeof(t));
    trap_RealTime(&t);
    Com_sprintf(out, size, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
}

// Needs both an open log and g_debugSkills at 2 or more, so lowering the setting during a match
// silences the log without closing it.
static void WriteSkillLog(const char* line)
{
    if (skillDebugLog == -1 || g_debugSkills.integer < 2)
        return;
    char stamp[32];
    LogTime(stamp, sizeof(stamp));
    // Callers often pass a line that va has just built, so this relies on va keeping that earlier
    // result intact while it formats the next one.
    const char* text = va("%s : %s", stamp, line);
    trap_FS_Write(text, (int)strlen(text), skillDebugLog);
}

// Prints the stored level and points, so it must run after the points were added if the line is to
// show the new total. The colour digit is '1' plus the skill: skill 0 gives ^1 and skill 6 gives
// ^7.
void G_DebugAddSkillPoints(gentity_t* ent, skillType_t skill, float points, const char* reason)
{
    if (!g_debugSkills.integer || !ent || !ent->client || skill < 0 || skill >= SK_NUM_SKILLS)
        return;
    const clientSession_t* s = &ent->client->sess;
    trap_SendServerCommand(
        (int)(ent - g_entities),
        va("sdbg \"^%c(SK: %2i XP: %6.2f) %s: You gained %.2fXP, reason: %s.\"\n", '1' + skill,
           s->skill[skill], s->skillpoints[skill], skillNames[skill], points, reason));
    WriteSkillLog(va("^%c(SK: %2i XP: %6.2f) %s: %s gained %.2fXP, reason: %s.\n", '1' + skill,
                     s->skill[skill], s->skillpoints[skill], skillNames[skill],
                     ent->client->pers.netname, points, reason));
}

// Expects the new level to be in the session already. Unlike the points version it does not
// range-check skill, which indexes three arrays here, so the caller must have done so.
void G_DebugAddSkillLevel(gentity_t* ent, skillType_t skill)
{
    if (!g_debugSkills.integer || !ent || !ent->client)
        return;
    const clientSession_t* s = &ent->client->sess;
    trap_SendServerCommand(
        (int)(ent - g_entities),
        va("sdbg \"^%c(SK: %2i XP: %6.2f) %s: You raised your skill level to %i.\"\n", '1' + skill,
           s->skill[skill], s->skillpoints[skill], skillNames[skill], s->skill[skill]));
    WriteSkillLog(va("^%c(SK: %2i XP: %6.2f) %s: %s raised in skill level to %i.\n", '1' + skill,
                     s->skill[skill], s->skillpoints[skill], skillNames[skill],
                     ent->client->pers.netname, s->skill[skill]));
}

void G_DebugOpenSkillLog(void)
{
    if (g_debugSkills.integer < 2)
        return;
    vmCvar_t mapname;
    trap_Cvar_Register(&mapname, "mapname", "", 68);
    ktime_t t;
    memset(&t, 0, sizeof(t));
    trap_RealTime(&t);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions; month 0 is written as
    // 01. The time and map name help keep the logs of different matches apart.
    const char* name = va("skills-%d-%02d-%02d-%02d%02d%02d-%s.log", 1900 + t.tm_year, 1 + t.tm_mon,
                          t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, mapname.string);
    fileHandle_t f = 0;
    // A negative result or a zero handle both count as failure, and skillDebugLog then goes back
    // to -1 so that later writes do nothing.
    if (trap_FS_FOpenFile(name, &f, FS_APPEND_SYNC) < 0 || !f)
    {
        skillDebugLog = -1;
        return;
    }
    skillDebugLog = f;
    // Has to follow the assignment, because WriteSkillLog drops its line while the handle is still
    // -1.
    WriteSkillLog("Logfile opened.\n");
}

void G_DebugCloseSkillLog(void)
{
    if (skillDebugLog == -1)
        return;
    // Written while the handle is still valid. If g_debugSkills has dropped below 2, the line is
    // skipped but the file is closed all the same.
    WriteSkillLog("Logfile closed.\n");
    trap_FS_FCloseFile(skillDebugLog);
    // Back to -1, so that a second call returns early instead of closing the handle again.
    skillDebugLog = -1;
}

// ---- skill points ----

static kboolean PointsChange(const gentity_t* ent)
{
    // Skill points move only during play, so warmup and intermission change nothing. The null
    // tests come first because the rest reads the client.
    if (!ent || !ent->client || g_gamestate.integer != GS_PLAYING)
        return kfalse;
    team_t team = ent->client->sess.sessionTeam;
    int gt = g_gametype.integer;
    // The team test does more than exclude spectators: callers subtract TEAM_AXIS from the team to
    // index teamXP, and another team would give a wrong column. Game types 2, 5, 6 and 7 leave
    // skill points unchanged.
    return (team == TEAM_AXIS || team == TEAM_ALLIES) && gt != 2 && gt != 5 && gt != 6 && gt != 7
               ? ktrue
               : kfalse;
}

// Runs after G_SetPlayerSkill has stored the new level, since the rank, the debug line and the
// equipment tests all read it from the session.
static void LevelRaised(gentity_t* ent, skillType_t skill)
{
    gclient_t* cl = ent->client;
    clientSession_t* s = &cl->sess;
    // The rank rises only if the new level is above that of every other skill. The first skill to
    // reach 2 adds a rank; a second one reaching 2 ties with it and adds none.
    kboolean highest = ktrue;
    for (int i = 0; i < SK_NUM_SKILLS; i++)
        if (i != skill && s->skill[i] >= s->skill[skill])
            highest = kfalse;
    if (highest)
        s->rank++;
    G_DebugAddSkillLevel(ent, skill);
    // From rank 4 on, the step above is replaced by a count: 3 plus one for each skill above level
    // 3. Two such skills give rank 5, and all seven give 10, which is also the cap.
    if (s->rank >= 4)
    {
        int rank = 3;
        for (int i = 0; i < SK_NUM_SKILLS; i++)
            if (s->skill[i] > 3)
                rank++;
        s->rank = rank > 10 ? 10 : rank;
    }
    ClientUserinfoChanged((int)(ent - g_entities));
    // Applies to a player who is a medic at the moment the level is reached. The ammo and clip
    // passed are the amounts already in the player state.
    if (skill == SK_FIRST_AID && s->skill[skill] == 4 && s->playerType == CLASS_MEDIC)
        AddWeaponToPlayer(cl, (weapon_t)WP_MEDIC_ADRENALINE,
                          cl->ps.ammo[BG_FindAmmoForWeapon((weapon_t)WP_MEDIC_ADRENALINE)],
                          cl->ps.ammoclip[BG_FindClipForWeapon((weapon_t)WP_MEDIC_ADRENALINE)],
                          kfalse);
    // The key bit is set only if the weapon was really added, which is why the call sits last in
    // the condition. The test is for arriving at level 1 exactly; later levels do not repeat it.
    if (skill == SK_BATTLE_SENSE && s->skill[skill] == 1 &&
        AddWeaponToPlayer(cl, WP_BINOCULARS, 1, 0, kfalse))
        cl->ps.stats[STAT_KEYS] |= 0x40;
}

// Credits the player, the team's points in this skill and the team score with the same award, then
// lets G_SetPlayerSkill work out the level from the new total.
void G_AddSkillPoints(gentity_t* ent, skillType_t skill, float points)
{
    if (!PointsChange(ent) || skill < 0 || skill >= SK_NUM_SKILLS)
        return;
    gclient_t* cl = ent->client;
    // teamXP is indexed from the axis team as column 0, while teamScores below uses the team
    // number itself.
    int team = cl->sess.sessionTeam - TEAM_AXIS;
    level.teamXP[skill][team] += points;
    cl->sess.skillpoints[skill] += points;
    // The team score takes whole points: an award of 3.5 adds 3 here but 3.5 to teamXP and to the
    // player.
    level.teamScores[cl->sess.sessionTeam] += (int)points;
    PbStat(ent, "addskill",
           va("%d %d %d %f", cl->sess.sessionTeam, cl->sess.playerType, skill, points));
    // Must be read before G_SetPlayerSkill, which overwrites the level it is compared with.
    int oldLevel = cl->sess.skill[skill];
    G_SetPlayerSkill(cl, skill);
    if (cl->sess.skill[skill] != oldLevel)
        LevelRaised(ent, skill);
}

void G_LoseSkillPoints(gentity_t* ent, skillType_t skill, float points)
{
    if (!PointsChange(ent) || skill < 0 || skill >= SK_NUM_SKILLS)
        return;
    gclient_t* cl = ent->client;
    // Kept so that the real loss can be measured afterwards; it may be smaller than the points
    // asked for.
    float before = cl->sess.skillpoints[skill];
    int oldLevel = cl->sess.skill[skill];
    cl->sess.skillpoints[skill] -= points;
    G_SetPlayerSkill(cl, skill);
    // a level never drops
    if (cl->sess.skill[skill] != oldLevel)
    {
        // The old level is put back and the points are held at its threshold. If that threshold
        // were 20, a player with 21 points losing 3 would end at 20, not 18, and the loss would be
        // 1.
        cl->sess.skill[skill] = oldLevel;
        cl->sess.skillpoints[skill] = (float)skillLevels[oldLevel];
    }
    float lost = before - cl->sess.skillpoints[skill];
    G_Printf("%s just lost %f skill points for skill %s\n", cl->pers.netname, lost,
             skillNames[skill]);
    PbStat(ent, "loseskill",
           va("%d %d %d %f", cl->sess.sessionTeam, cl->sess.playerType, skill, lost));
    // The team gives up what the player really lost, not the amount requested. The score again
    // uses whole points, so a loss of 0.5 leaves it unchanged.
    level.teamScores[cl->sess.sessionTeam] -= (int)lost;
    level.teamXP[skill][cl->sess.sessionTeam - TEAM_AXIS] -= lost;
}

// One row linking a means of death to the skill it pays into; both the kill table and the
// destruction table are built from it.
typedef struct
{
    int mod;
    skillType_t skill;
} modSkill_t;

// A means of death that is not listed earns nothing for a kill and costs nothing for a team kill.
// The scoped rifles pay into a different skill from their unscoped forms.
static const modSkill_t killSkills[] = {
    {MOD_MACHINEGUN, SK_HEAVY_WEAPONS},
    {MOD_BROWNING, SK_HEAVY_WEAPONS},
    {MOD_MG42, SK_HEAVY_WEAPONS},
    {MOD_KNIFE, SK_LIGHT_WEAPONS},
    {MOD_LUGER, SK_LIGHT_WEAPONS},
    {MOD_COLT, SK_LIGHT_WEAPONS},
    {MOD_MP40, SK_LIGHT_WEAPONS},
    {MOD_THOMPSON, SK_LIGHT_WEAPONS},
    {MOD_STEN, SK_LIGHT_WEAPONS},
    {MOD_GARAND, SK_LIGHT_WEAPONS},
    {MOD_SILENCER, SK_LIGHT_WEAPONS},
    {MOD_FG42, SK_LIGHT_WEAPONS},
    {MOD_CARBINE, SK_LIGHT_WEAPONS},
    {MOD_KAR98, SK_LIGHT_WEAPONS},
    {MOD_SILENCED_COLT, SK_LIGHT_WEAPONS},
    {MOD_K43, SK_LIGHT_WEAPONS},
    {MOD_AKIMBO_COLT, SK_LIGHT_WEAPONS},
    {MOD_AKIMBO_LUGER, SK_LIGHT_WEAPONS},
    {MOD_AKIMBO_SILENCEDCOLT, SK_LIGHT_WEAPONS},
    {MOD_AKIMBO_SILENCEDLUGER, SK_LIGHT_WEAPONS},
    {MOD_FG42SCOPE, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS},
    {MOD_GARAND_SCOPE, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS},
    {MOD_K43_SCOPE, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS},
    {MOD_PANZERFAUST, SK_HEAVY_WEAPONS},
    {MOD_GRENADE_LAUNCHER, SK_LIGHT_WEAPONS},
    {MOD_GRENADE_PINEAPPLE, SK_LIGHT_WEAPONS},
    {MOD_SMOKEGRENADE, SK_LIGHT_WEAPONS},
    {MOD_FLAMETHROWER, SK_HEAVY_WEAPONS},
    {MOD_DYNAMITE, SK_EXPLOSIVES_AND_CONSTRUCTION},
    {MOD_LANDMINE, SK_EXPLOSIVES_AND_CONSTRUCTION},
    {MOD_AIRSTRIKE, SK_SIGNALS},
    {MOD_ARTY, SK_SIGNALS},
    {MOD_GPG40, SK_EXPLOSIVES_AND_CONSTRUCTION},
    {MOD_M7, SK_EXPLOSIVES_AND_CONSTRUCTION},
    {MOD_SATCHEL, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS},
    {MOD_MOBILE_MG42, SK_HEAVY_WEAPONS},
    {MOD_MORTAR, SK_HEAVY_WEAPONS},
};

// Returns an int rather than the enum so that -1 can stand for no skill; test for it before
// casting to skillType_t.
static int KillSkill(int mod)
{
    for (const modSkill_t& m : killSkills)
        if (m.mod == mod)
            return m.skill;
    return -1;
}

// Takes the light weapons, removes the knife and the three grenades, and adds the three scoped
// rifles. A new light weapon that fires no bullets must be excluded here too, or its kills would
// be paid by hit region.
static kboolean IsBulletKill(int mod)
{
    int skill = KillSkill(mod);
    return (skill == SK_LIGHT_WEAPONS && mod != MOD_KNIFE && mod != MOD_GRENADE_LAUNCHER &&
            mod != MOD_GRENADE_PINEAPPLE && mod != MOD_SMOKEGRENADE) ||
                   mod == MOD_FG42SCOPE || mod == MOD_GARAND_SCOPE || mod == MOD_K43_SCOPE
               ? ktrue
               : kfalse;
}

// The order matters: the debug line prints the session total, which should already include these
// points.
static void Award(gentity_t* ent, skillType_t skill, float points, const char* reason)
{
    G_AddSkillPoints(ent, skill, points);
    G_DebugAddSkillPoints(ent, skill, points, reason);
}

// Indexed by hit region, so the order must stay that of the region numbers, with the head at
// HR_HEAD.
static const char* const regionReasons[] = {"headshot kill", "armshot kill", "bodyshot kill",
                                            "legshot kill"};

// Called for non-bullet kills that have a skill, which leaves the three grenade means for the
// default. A new non-bullet entry in killSkills needs its own case, or it is described as a hand
// grenade.
static const char* FixedReason(int mod, int splash)
{
    switch (mod)
    {
    case MOD_MACHINEGUN:
    case MOD_BROWNING:
    case MOD_MG42:
        return "emplaced machinegun kill";
    case MOD_KNIFE:
        return "knife kill";
    case MOD_PANZERFAUST:
        return splash ? "panzerfaust splash damage kill" : "panzerfaust direct hit kill";
    case MOD_FLAMETHROWER:
        return "flamethrower kill";
    case MOD_DYNAMITE:
    case MOD_LANDMINE:
        return "dynamite or landmine kill";
    case MOD_AIRSTRIKE:
        return "airstrike kill";
    case MOD_ARTY:
        return "artillery kill";
    case MOD_GPG40:
    case MOD_M7:
        return "rifle grenade kill";
    case MOD_SATCHEL:
        return "satchel charge kill";
    case MOD_MOBILE_MG42:
        return "mobile mg42 kill";
    case MOD_MORTAR:
        return splash ? "mortar splash damage kill" : "mortar direct hit kill";
    default:
        return "hand grenade kill";
    }
}

void G_AddKillSkillPoints(gentity_t* attacker, int mod, int region, int splash)
{
    if (!attacker || !attacker->client)
        return;
    int skill = KillSkill(mod);
    if (skill < 0)
        return;
    if (IsBulletKill(mod))
    {
        // A region outside 0 to 3 must not index regionReasons; such a kill pays the ordinary 3
        // points with the plain reason "kill".
        kboolean known = region >= 0 && region < 4 ? ktrue : kfalse;
        float points = known && region == HR_HEAD ? 5.f : 3.f;
        Award(attacker, (skillType_t)skill, points, known ? regionReasons[region] : "kill");
        return;
    }
    // Dynamite, landmine and artillery kills pay 4, satchel charges 5 and the rest, such as an
    // airstrike or a knife, 3. Splash changes the wording of the reason, not the points.
    float points = (mod == MOD_DYNAMITE || mod == MOD_LANDMINE || mod == MOD_ARTY) ? 4.f
                   : mod == MOD_SATCHEL                                            ? 5.f
                                                                                   : 3.f;
    Award(attacker, (skillType_t)skill, points, FixedReason(mod, splash));
}

// Takes a flat 3 points whatever the region or splash: a team kill by headshot costs 3, though the
// same shot on an enemy earns 5.
void G_LoseKillSkillPoints(gentity_t* tker, meansOfDeath_t mod, int hr, kboolean splash)
{
    (void)hr;
    (void)splash;
    if (!tker || !tker->client)
        return;
    int skill = KillSkill(mod);
    if (skill >= 0)
        G_LoseSkillPoints(tker, (skillType_t)skill, 3.f);
}

void G_AddKillSkillPointsForDestruction(gentity_t* attacker, meansOfDeath_t mod,
                                        g_constructible_stats_t* constructibleStats)
{
    // Kept apart from killSkills because fewer means of death pay for destruction; bullets, for
    // instance, are not listed. The loop below does not stop at a match, so each means must appear
    // once or it would pay twice.
    static const modSkill_t destructions[] = {
        {MOD_PANZERFAUST, SK_HEAVY_WEAPONS},
        {MOD_MORTAR, SK_HEAVY_WEAPONS},
        {MOD_GRENADE_LAUNCHER, SK_LIGHT_WEAPONS},
        {MOD_GRENADE_PINEAPPLE, SK_LIGHT_WEAPONS},
        {MOD_DYNAMITE, SK_EXPLOSIVES_AND_CONSTRUCTION},
        {MOD_GPG40, SK_EXPLOSIVES_AND_CONSTRUCTION},
        {MOD_M7, SK_EXPLOSIVES_AND_CONSTRUCTION},
        {MOD_LANDMINE, SK_EXPLOSIVES_AND_CONSTRUCTION},
        {MOD_AIRSTRIKE, SK_SIGNALS},
        {MOD_ARTY, SK_SIGNALS},
        {MOD_SATCHEL, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS},
    };
    if (!constructibleStats)
        return;
    for (const modSkill_t& d : destructions)
        if (d.mod == mod)
            Award(attacker, d.skill, constructibleStats->destructxpbonus,
                  "destroying a constructible/explosive");
}

// ---- end-game awards ----

typedef kext_t (*awardValue_t)(const gclient_t* cl);

// Pairs a function that rates a client with the skill whose points decide whether the winner is
// shown.
typedef struct
{
    awardValue_t value;
    int skill; // minimum of 20 points in this skill, -1 for none
} awardDef_t;

// Measures what was earned since startskillpoints was taken, so points carried in from before do
// not help to win a skill award.
static kext_t GainedSkill(const gclient_t* cl, int skill)
{
    return (kext_t)cl->sess.skillpoints[skill] - (kext_t)cl->sess.startskillpoints[skill];
}

// The skill number is pasted into the lambda body rather than captured, since only a lambda
// without captures converts to the plain function pointer in awardDef_t.
#define SKILL_AWARD(n)                                                                             \
    {                                                                                              \
        [](const gclient_t* cl) -> kext_t { return GainedSkill(cl, n); }, n                        \
    }

// Needs one entry per skill. If SK_NUM_SKILLS grew without a new entry here, the last rows would
// hold null functions, and BestBy would call them.
static const awardDef_t skillAwards[SK_NUM_SKILLS] = {
    SKILL_AWARD(0), SKILL_AWARD(1), SKILL_AWARD(2), SKILL_AWARD(3),
    SKILL_AWARD(4), SKILL_AWARD(5), SKILL_AWARD(6),
};

// higher rank, then more medals, then a higher score
static kboolean OutranksBest(const gclient_t* cl, const gclient_t* best)
{
    if (cl->sess.rank != best->sess.rank)
        return cl->sess.rank > best->sess.rank ? ktrue : kfalse;
    if (cl->medals != best->medals)
        return cl->medals > best->medals ? ktrue : kfalse;
    // An equal score answers no, so on a complete tie BestRanked keeps the client it met first.
    return cl->ps.persistant[PERS_SCORE] > best->ps.persistant[PERS_SCORE] ? ktrue : kfalse;
}

static kext_t NewbieValue(const gclient_t* cl)
{
    int time = level.time - cl->pers.enterTime;
    // a player who entered this very frame has no rate yet
    if (time <= 0)
        return 0;
    // Score per millisecond since entering: 60 points in 600000 ms give 0.0001. Someone who joined
    // late can therefore beat a higher total.
    return (kext_t)cl->ps.persistant[PERS_SCORE] / (kext_t)time;
}

// The first eligible client is taken whatever his value, so null means that nobody was eligible,
// not that all values were zero. Later clients must be strictly better, so ties go to the one
// earlier in sortedClients.
static gclient_t* BestBy(awardValue_t value)
{
    gclient_t* best = nullptr;
    kext_t bestValue = 0;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gclient_t* cl = &level.clients[level.sortedClients[i]];
        if (cl->sess.sessionTeam == TEAM_SPECTATOR || cl->pers.connected != CON_CONNECTED)
            continue;
        kext_t v = value(cl);
        if (!best || v > bestValue)
        {
            best = cl;
            bestValue = v;
        }
    }
    return best;
}

// Same walk and same exclusions as BestBy, but it compares two clients directly because rank,
// medals and score do not reduce to one number.
static gclient_t* BestRanked(void)
{
    gclient_t* best = nullptr;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gclient_t* cl = &level.clients[level.sortedClients[i]];
        if (cl->sess.sessionTeam == TEAM_SPECTATOR || cl->pers.connected != CON_CONNECTED)
            continue;
        if (!best || OutranksBest(cl, best))
            best = cl;
    }
    return best;
}

// Awards are told apart by position alone, so an award without a winner still writes its ";; -1 "
// entry. A winner gives his name and team number, as in ";name; 1 ".
static void AppendAward(char* buffer, int size, const gclient_t* winner)
{
    K_strcat(buffer, size,
             winner ? va(";%s; %i ", winner->pers.netname, winner->sess.sessionTeam) : ";; -1 ");
}

void G_BuildEndgameStats(void)
{
    G_CalcClientAccuracies();
    // Clears every slot, not just the connected ones, because the last award below depends on this
    // flag.
    for (int i = 0; i < level.maxclients; i++)
        level.clients[i].hasaward = kfalse;

    // The order of entries is fixed: kills, score, rank, medals, the seven skills, accuracy, team
    // kills and the newcomer, 14 in all. Inserting or moving one shifts the meaning of those after
    // it.
    char buffer[MAX_STRING_CHARS] = "";
    gclient_t* winner = BestBy([](const gclient_t* cl) -> kext_t { return cl->sess.kills; });
    AppendAward(buffer, sizeof(buffer), winner);
    if (winner)
        winner->hasaward = ktrue;
    winner = BestBy([](const gclient_t* cl) -> kext_t { return cl->ps.persistant[PERS_SCORE]; });
    AppendAward(buffer, sizeof(buffer), winner);
    if (winner)
        winner->hasaward = ktrue;
    winner = BestRanked();
    AppendAward(buffer, sizeof(buffer), winner);
    if (winner)
        winner->hasaward = ktrue;
    winner = BestBy([](const gclient_t* cl) -> kext_t { return cl->medals; });
    AppendAward(buffer, sizeof(buffer), winner);
    if (winner)
        winner->hasaward = ktrue;
    for (const awardDef_t& a : skillAwards)
    {
        winner = BestBy(a.value);
        // The leader is marked even if the 20-point test then leaves the entry empty. That test
        // reads his whole total, while the choice of winner went by the gain: 30 points in total
        // with 5 gained is enough.
        if (winner)
            winner->hasaward = ktrue;
        AppendAward(buffer, sizeof(buffer),
                    winner && winner->sess.skillpoints[a.skill] >= 20 ? winner : nullptr);
    }
    winner = BestBy([](const gclient_t* cl) -> kext_t { return cl->acc; });
    AppendAward(buffer, sizeof(buffer), winner);
    if (winner)
        winner->hasaward = ktrue;
    winner = BestBy([](const gclient_t* cl) -> kext_t { return cl->sess.team_kills; });
    if (winner)
        winner->hasaward = ktrue;
    // Shown from five team kills up; with fewer, the entry is written empty.
    AppendAward(buffer, sizeof(buffer), winner && winner->sess.team_kills > 4 ? winner : nullptr);
    winner = BestBy(NewbieValue);
    // Must come last, since hasaward has to reflect all the awards before it. A start total of 150
    // and a score of 80 leave 70, which is under 100 and passes, provided he has no medal and no
    // other award.
    kboolean newbie = winner &&
                              winner->sess.startxptotal - winner->ps.persistant[PERS_SCORE] < 100 &&
                              !winner->medals && !winner->hasaward
                          ? ktrue
                          : kfalse;
    AppendAward(buffer, sizeof(buffer), newbie ? winner : nullptr);
    trap_SetConfigstring(CS_ENDGAME_STATS, buffer);
}
