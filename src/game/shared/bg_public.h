// The numbers that cross between the modules through the host: weapons, entity
// types, trajectories, events, means of death, items, teams, states and slots.
// Every module includes this header unchanged; a value written by one module is
// read by another with the same meaning.
#pragma once

#include "host_records.h"

// ---- weapons ----

// numbers 0..63 have a definition record, ammunition slots and a bit in the
// two-word weapons set; 65 and 66 exist only as items and in a few lists
#define VKR_WEAPON_CAPACITY      64
// Both names stand for 65, so they cannot be separate cases of one switch. The number lies past
// the capacity and must not index definition records, ammunition slots or the weapons set.
#define VKR_LEGACY_PANZER_WEAPON 65
#define VKR_STATIC_SHARD_WEAPON  65

// the base numbering; code that means a concrete weapon uses the role names
// below or the numbers of the item table
typedef enum
{
    WP_NONE = 0,
    WP_KNIFE = 1,
    WP_LUGER = 2,
    WP_MP40 = 3,
    WP_GRENADE_LAUNCHER = 4,
    WP_PANZERFAUST = 5,
    WP_FLAMETHROWER = 6,
    WP_COLT = 7,
    WP_THOMPSON = 8,
    WP_GRENADE_PINEAPPLE = 9,
    WP_STEN = 10,
    WP_MEDIC_SYRINGE = 11,
    WP_AMMO = 12,
    WP_ARTY = 13,
    WP_SILENCER = 14,
    WP_DYNAMITE = 15,
    WP_SMOKETRAIL = 16,
    WP_MAPMORTAR = 17,
    // 18 is skipped, so these values do not follow from their position in the list.
    WP_MEDKIT = 19,
    WP_BINOCULARS = 20,
    WP_PLIERS = 21,
    WP_SMOKE_MARKER = 22,
    WP_KAR98 = 23,
    WP_CARBINE = 24,
    WP_GARAND = 25,
    WP_LANDMINE = 26,
    WP_SATCHEL = 27,
    WP_SATCHEL_DET = 28,
    WP_TRIPMINE = 29,
    WP_SMOKE_BOMB = 30,
    WP_MOBILE_MG42 = 31,
    WP_K43 = 32,
    WP_FG42 = 33,
    WP_DUMMY_MG42 = 34,
    WP_MORTAR = 35,
    WP_LOCKPICK = 36,
    WP_AKIMBO_COLT = 37,
    WP_AKIMBO_LUGER = 38,
    // 39..48 have no name here; the modification's weapons of those numbers are
    // named by their roles and items
    WP_MOBILE_MG42_SET = 49,
    // The end of the base numbering, not of all weapons: numbers 50 to 63 are valid too, and a
    // loop or array limited by this name would miss them. VKR_WEAPON_CAPACITY covers the full
    // range.
    WP_NUM_WEAPONS = 50
} weapon_t;

// A second set of names for the same numbers as weapon_t, not a separate range: VKR_WP_K1 and
// WP_KNIFE are both 1, VKR_WP_SH8 and WP_MP40 both 3. A stored weapon number does not tell which
// set was meant, and the numbers without a name here can still be in use.
enum
{
    VKR_WP_NONE = 0,
    VKR_WP_K1 = 1,
    VKR_WP_SH1 = 2,
    VKR_WP_SH8 = 3,
    VKR_WP_G3 = 4,
    VKR_WP_TH6 = 5,
    VKR_WP_TH19 = 6,
    VKR_WP_SH6 = 7,
    VKR_WP_TH1 = 8,
    VKR_WP_G1 = 9,
    VKR_WP_SH7 = 10,
    VKR_WP_TH20 = 13,
    VKR_WP_SH4 = 14,
    VKR_WP_DC1 = 15,
    VKR_WP_TH16 = 23,
    VKR_WP_TH10 = 24,
    VKR_WP_TH18 = 25,
    VKR_WP_G2 = 30,
    VKR_WP_TH17 = 32,
    VKR_WP_TH4 = 33,
    VKR_WP_SHA2 = 37,
    VKR_WP_SHA1 = 38,
    // 39 to 52 are tested as one range by AllowsAutoReload in the firing code, so a weapon given a
    // number in between takes on that behaviour.
    VKR_WP_SH2 = 39,
    VKR_WP_SH5 = 40,
    // 41 to 45 count as one range for continuous fire, both in the body event and in the weapon
    // animation; renumbering one of them changes how it fires.
    VKR_WP_TH3 = 41,
    VKR_WP_TH5 = 42,
    VKR_WP_TH8 = 43,
    VKR_WP_TH7 = 44,
    VKR_WP_TH2 = 45,
    VKR_WP_TH15 = 46,
    VKR_WP_TH13 = 47,
    VKR_WP_TH11 = 48,
    // Shares 49 with WP_MOBILE_MG42_SET, so code that tests either name matches both.
    VKR_WP_TH12 = 49,
    VKR_WP_TH9 = 50,
    VKR_WP_TH14 = 51,
    VKR_WP_SH3 = 52,
    VKR_WP_SHA4 = 53,
    VKR_WP_SHA3 = 54,
};

// ---- entity types ----

typedef enum
{
    // Zero, so an entity state that was only cleared reads as this type.
    ET_GENERAL = 0,
    ET_PLAYER = 1,
    ET_ITEM = 2,
    ET_MISSILE = 3,
    ET_MOVER = 4,
    ET_BEAM = 5,
    ET_PORTAL = 6,
    ET_SPEAKER = 7,
    ET_PUSH_TRIGGER = 8,
    ET_TELEPORT_TRIGGER = 9,
    ET_INVISIBLE = 10,
    ET_CONCUSSIVE_TRIGGER = 11,
    ET_OID_TRIGGER = 12,
    ET_EXPLOSIVE_INDICATOR = 13,
    ET_EXPLOSIVE = 14,
    ET_EF_SPOTLIGHT = 15,
    ET_ALARMBOX = 16,
    ET_CORONA = 17,
    ET_TRAP = 18,
    ET_GAMEMODEL = 19,
    ET_FOOTLOCKER = 20,
    ET_FLAMEBARREL = 21,
    ET_FP_PARTS = 22,
    ET_FIRE_COLUMN = 23,
    ET_FIRE_COLUMN_SMOKE = 24,
    ET_RAMJET = 25,
    ET_FLAMETHROWER_CHUNK = 26,
    ET_EXPLO_PART = 27,
    ET_PROP = 28,
    ET_AI_EFFECT = 29,
    ET_CAMERA = 30,
    ET_MOVERSCALED = 31,
    ET_CONSTRUCTIBLE_INDICATOR = 32,
    ET_CONSTRUCTIBLE = 33,
    ET_CONSTRUCTIBLE_MARKER = 34,
    ET_BOMB = 35,
    ET_WAYPOINT = 36,
    ET_BEAM_2 = 37,
    ET_TANK_INDICATOR = 38,
    ET_TANK_INDICATOR_DEAD = 39,
    ET_BOTGOAL_INDICATOR = 40,
    ET_CORPSE = 41,
    ET_SMOKER = 42,
    ET_TEMPHEAD = 43,
    ET_MG42_BARREL = 44,
    ET_TEMPLEGS = 45,
    ET_TRIGGER_MULTIPLE = 46,
    ET_TRIGGER_FLAGONLY = 47,
    ET_TRIGGER_FLAGONLY_MULTIPLE = 48,
    ET_GAMEMANAGER = 49,
    ET_AAGUN = 50,
    ET_CABINET_H = 51,
    ET_CABINET_A = 52,
    ET_HEALER = 53,
    ET_SUPPLIER = 54,
    ET_LANDMINE_HINT = 55,
    ET_ATTRACTOR_HINT = 56,
    ET_SNIPER_HINT = 57,
    ET_LANDMINESPOT_HINT = 58,
    ET_COMMANDMAP_MARKER = 59,
    ET_KORV_OBJECTIVE = 60,
    // 61 is skipped, and 63 to 66 are free before the event range starts.
    ET_ENVIRONMENT = 62,
    // This must stay the highest type, because all numbers above it are events: EV_JUMP is 24, so
    // its entity has type 67 + 24 = 91. Subtracting ET_EVENTS gives the event back, and a new type
    // at 67 or higher would be taken for one.
    ET_EVENTS = 67 // an event entity has the type ET_EVENTS + its event
} entityType_t;

// ---- trajectories ----

typedef enum
{
    // Zero, so a cleared trajectory is one at rest.
    TR_STATIONARY = 0,
    TR_INTERPOLATE = 1,
    TR_LINEAR = 2,
    TR_LINEAR_STOP = 3,
    TR_LINEAR_STOP_BACK = 4,
    TR_SINE = 5,
    TR_GRAVITY = 6,
    TR_GRAVITY_LOW = 7,
    TR_GRAVITY_FLOAT = 8,
    TR_GRAVITY_PAUSED = 9,
    TR_ACCELERATE = 10,
    TR_DECCELERATE = 11,
    TR_SPLINE = 12,
    TR_LINEAR_PATH = 13,
    // 14 and 15 are further motion types without names
    VKR_TAG_LINEAR_PATH = 16
} trType_t;

// ---- events: the player state keeps an event in the low 8 bits ----

typedef enum
{
    EV_NONE = 0,
    // From here on each value follows from its position. An entry inserted in the middle shifts
    // all later events, and with them the event entity types, so modules built from different
    // lists would misread each other.
    EV_FOOTSTEP,
    EV_FOOTSTEP_METAL,
    EV_FOOTSTEP_WOOD,
    EV_FOOTSTEP_GRASS,
    EV_FOOTSTEP_GRAVEL,
    EV_FOOTSTEP_ROOF,
    EV_FOOTSTEP_SNOW,
    EV_FOOTSTEP_CARPET,
    EV_FOOTSPLASH,
    EV_FOOTWADE,
    EV_SWIM,
    EV_STEP_4,
    EV_STEP_8,
    EV_STEP_12,
    EV_STEP_16,
    EV_FALL_SHORT,
    EV_FALL_MEDIUM,
    EV_FALL_FAR,
    EV_FALL_NDIE,
    // The damage steps 10 to 50 are the adjacent values 20 to 23, but EV_VKR_FALL_DMG_75 is 142; a
    // range test over these four does not include it.
    EV_FALL_DMG_10,
    EV_FALL_DMG_15,
    EV_FALL_DMG_25,
    EV_FALL_DMG_50,
    EV_JUMP,
    EV_WATER_TOUCH,
    EV_WATER_LEAVE,
    EV_WATER_UNDER,
    EV_WATER_CLEAR,
    EV_ITEM_PICKUP,
    EV_ITEM_PICKUP_QUIET,
    EV_GLOBAL_ITEM_PICKUP,
    // Does not prove that the weapon is empty: the firing code also sends it after each smoke
    // grenade, landmine and satchel.
    EV_NOAMMO,
    EV_WEAPONSWITCHED,
    // Sent for an empty shot when the reserve still covers a shot and a reload is allowed;
    // otherwise the firing code sends EV_NOAMMO.
    EV_EMPTYCLIP,
    EV_FILL_CLIP,
    EV_MG42_FIXED,
    EV_WEAP_OVERHEAT,
    EV_CHANGE_WEAPON,
    EV_CHANGE_WEAPON_2,
    // For akimbo weapons this event and EV_FIRE_WEAPONB tell the two hands apart. Other weapons
    // use this one, or EV_FIRE_WEAPON_LASTSHOT when the shot emptied the clip.
    EV_FIRE_WEAPON,
    EV_FIRE_WEAPONB,
    EV_FIRE_WEAPON_LASTSHOT,
    EV_NOFIRE_UNDERWATER,
    EV_FIRE_WEAPON_MG42,
    EV_FIRE_WEAPON_MOUNTEDMG42,
    EV_ITEM_RESPAWN,
    EV_ITEM_POP,
    EV_PLAYER_TELEPORT_IN,
    EV_PLAYER_TELEPORT_OUT,
    EV_GRENADE_BOUNCE,
    EV_GENERAL_SOUND,
    EV_GENERAL_SOUND_VOLUME,
    EV_GLOBAL_SOUND,
    EV_GLOBAL_CLIENT_SOUND,
    EV_GLOBAL_TEAM_SOUND,
    EV_FX_SOUND,
    EV_BULLET_HIT_FLESH,
    EV_BULLET_HIT_WALL,
    EV_MISSILE_HIT,
    EV_MISSILE_MISS,
    EV_RAILTRAIL,
    EV_VENOM,
    EV_BULLET,
    EV_LOSE_HAT,
    EV_PAIN,
    EV_CROUCH_PAIN,
    EV_DEATH1,
    EV_DEATH2,
    EV_DEATH3,
    EV_OBITUARY,
    EV_STOPSTREAMINGSOUND,
    EV_POWERUP_QUAD,
    EV_POWERUP_BATTLESUIT,
    EV_POWERUP_REGEN,
    EV_GIB_PLAYER,
    EV_DEBUG_LINE,
    EV_STOPLOOPINGSOUND,
    EV_TAUNT,
    EV_SMOKE,
    EV_SPARKS,
    EV_SPARKS_ELECTRIC,
    EV_EXPLODE,
    EV_RUBBLE,
    EV_EFFECT,
    EV_MORTAREFX,
    // Marks the start of a wind-up for the satchel detonator and the set mortar, before the shot
    // itself.
    EV_SPINUP,
    EV_SNOW_ON,
    EV_SNOW_OFF,
    EV_MISSILE_MISS_SMALL,
    EV_MISSILE_MISS_LARGE,
    EV_MORTAR_IMPACT,
    EV_MORTAR_MISS,
    EV_SPIT_HIT,
    EV_SPIT_MISS,
    EV_SHARD,
    EV_JUNK,
    EV_EMITTER,
    EV_OILPARTICLES,
    EV_OILSLICK,
    EV_OILSLICKREMOVE,
    EV_MG42EFX,
    EV_FLAKGUN1,
    EV_FLAKGUN2,
    EV_FLAKGUN3,
    EV_FLAKGUN4,
    EV_EXERT1,
    EV_EXERT2,
    EV_EXERT3,
    EV_SNOWFLURRY,
    EV_CONCUSSIVE,
    EV_DUST,
    EV_RUMBLE_EFX,
    EV_GUNSPARKS,
    EV_FLAMETHROWER_EFFECT,
    EV_POPUP,
    EV_POPUPBOOK,
    EV_GIVEPAGE,
    EV_MG42BULLET_HIT_FLESH,
    EV_MG42BULLET_HIT_WALL,
    EV_SHAKE,
    EV_DISGUISE_SOUND,
    EV_BUILDDECAYED_SOUND,
    EV_FIRE_WEAPON_AAGUN,
    EV_DEBRIS,
    EV_ALERT_SPEAKER,
    EV_POPUPMESSAGE,
    EV_ARTYMESSAGE,
    EV_AIRSTRIKEMESSAGE,
    EV_MEDIC_CALL,
    // The first event after the base list, number 130. Entries added behind the last one leave the
    // existing numbers as they are.
    EV_VKR_RELOAD_CYCLE,
    EV_VKR_RELOAD_PUMP,
    EV_VKR_RELOAD_PUMP2,
    EV_VKR_RELOAD_BOLT,
    EV_VKR_FIREMODE,
    EV_VKR_TOGGLE_AIMING,
    EV_VKR_SHOTGUN,
    EV_VKR_PLANT,
    EV_VKR_DEFUSE,
    EV_VKR_OBJECTIVE_START,
    EV_VKR_OBJECTIVE_STOP,
    EV_VKR_OBJECTIVE_COMPLETE,
    EV_VKR_FALL_DMG_75,
    EV_VKR_BULLET_PIERCED_WALL,
    EV_VKR_BULLET_NEAR_MISS,
    // The sprint and walk steps are 145 and 146, away from the surface steps 1 to 8, so a test for
    // footsteps has to name them separately.
    EV_VKR_FOOTSTEP_SPRINT,
    EV_VKR_FOOTSTEP_WALK,
    EV_VKR_FENCE_TOUCH,
    // Sent when a timed throwable other than dynamite is readied with ammunition available, not
    // when it leaves the hand.
    EV_VKR_GRENADE_PRIME,
    // 149 at present. It may not grow past 256, because an event has to fit in 8 bits.
    EV_MAX_EVENTS,
} entity_event_t;

// These two bits above the event number act as a small counter, so that the same event sent twice
// in a row still looks like a change. Event 40 can appear as 0x028, 0x128, 0x228 and 0x328; mask
// out EV_EVENT_BITS before comparing.
#define EV_EVENT_BIT1 0x00000100
#define EV_EVENT_BIT2 0x00000200
#define EV_EVENT_BITS (EV_EVENT_BIT1 | EV_EVENT_BIT2)

// ---- means of death ----

typedef enum
{
    // Values follow from position, so a table indexed by means of death must be changed together
    // with this list.
    MOD_UNKNOWN = 0,
    MOD_MACHINEGUN,
    MOD_BROWNING,
    MOD_MG42,
    MOD_GRENADE,
    MOD_ROCKET,
    MOD_KNIFE,
    MOD_LUGER,
    MOD_COLT,
    MOD_MP40,
    MOD_THOMPSON,
    MOD_STEN,
    MOD_GARAND,
    MOD_SNOOPERSCOPE,
    MOD_SILENCER,
    MOD_FG42,
    MOD_FG42SCOPE,
    MOD_PANZERFAUST,
    MOD_GRENADE_LAUNCHER,
    MOD_FLAMETHROWER,
    MOD_GRENADE_PINEAPPLE,
    MOD_CROSS,
    MOD_MAPMORTAR,
    MOD_MAPMORTAR_SPLASH,
    MOD_KICKED,
    MOD_GRABBER,
    MOD_DYNAMITE,
    MOD_AIRSTRIKE,
    MOD_SYRINGE,
    MOD_AMMO,
    MOD_ARTY,
    MOD_WATER,
    MOD_SLIME,
    MOD_LAVA,
    MOD_CRUSH,
    MOD_TELEFRAG,
    MOD_FALLING,
    MOD_SUICIDE,
    MOD_TARGET_LASER,
    MOD_TRIGGER_HURT,
    MOD_EXPLOSIVE,
    MOD_CARBINE,
    MOD_KAR98,
    MOD_GPG40,
    MOD_M7,
    MOD_LANDMINE,
    MOD_SATCHEL,
    MOD_TRIPMINE,
    MOD_SMOKEBOMB,
    MOD_MOBILE_MG42,
    MOD_SILENCED_COLT,
    MOD_GARAND_SCOPE,
    MOD_CRUSH_CONSTRUCTION,
    MOD_CRUSH_CONSTRUCTIONDEATH,
    MOD_CRUSH_CONSTRUCTIONDEATH_NOATTACKER,
    MOD_K43,
    MOD_K43_SCOPE,
    MOD_MORTAR,
    MOD_AKIMBO_COLT,
    MOD_AKIMBO_LUGER,
    MOD_AKIMBO_SILENCEDCOLT,
    MOD_AKIMBO_SILENCEDLUGER,
    MOD_SMOKEGRENADE,
    MOD_SWAP_PLACES,
    MOD_SWITCHTEAM,
    // The count, 65; valid means of death are 0 to 64.
    MOD_NUM_MODS,
} meansOfDeath_t;

// ---- items, teams, game states ----

typedef enum
{
    IT_BAD = 0,
    IT_WEAPON = 1,
    IT_AMMO = 2,
    IT_ARMOR = 3,
    IT_HEALTH = 4,
    IT_HOLDABLE = 5,
    IT_KEY = 6,
    IT_TREASURE = 7,
    IT_TEAM = 8
} itemType_t;

typedef enum
{
    TEAM_FREE = 0,
    TEAM_AXIS = 1,
    TEAM_ALLIES = 2,
    TEAM_SPECTATOR = 3,
    // Counts the free and spectator entries as well, so an array of this size can be indexed by
    // each team above.
    TEAM_NUM_TEAMS = 4
} team_t;

typedef enum
{
    // Negative, so this state must not index an array or be kept in an unsigned field. A cleared
    // value reads as GS_PLAYING instead.
    GS_INITIALIZE = -1,
    GS_PLAYING = 0,
    GS_WARMUP_COUNTDOWN = 1,
    GS_WARMUP = 2,
    GS_INTERMISSION = 3,
    GS_WAITING_FOR_PLAYERS = 4,
    GS_RESET = 5
} gamestate_t;

// ---- movement and weapon states ----

typedef enum
{
    PM_NORMAL = 0,
    PM_NOCLIP = 1,
    PM_SPECTATOR = 2,
    PM_DEAD = 3,
    PM_FREEZE = 4,
    PM_INTERMISSION = 5
} pmtype_t;

typedef enum
{
    // The spread phase advances steadily only in this state; in states other than this one and
    // WEAPON_FIRING, PM_AdjustAimSpreadScale draws it anew on each call.
    WEAPON_READY = 0,
    WEAPON_RAISING = 1,
    WEAPON_RAISING_TORELOAD = 2,
    WEAPON_DROPPING = 3,
    WEAPON_DROPPING_TORELOAD = 4,
    WEAPON_READYING = 5,
    WEAPON_RELAXING = 6,
    // StartAttack sets this state. The spread phase is frozen here, but not in WEAPON_FIRINGALT.
    WEAPON_FIRING = 7,
    WEAPON_FIRINGALT = 8,
    WEAPON_RELOADING = 9,
    WEAPON_VKR_RELOAD_START = 10,
    WEAPON_VKR_RELOAD_END = 11,
    WEAPON_VKR_CYCLE = 12
} weaponstate_t;

typedef enum
{
    WEAP_IDLE1 = 0,
    // Also played after an empty shot when an unscoped weapon can be reloaded.
    WEAP_IDLE2,
    // An akimbo shot plays this one when akimboFire is set and WEAP_ATTACK2 when it is not; thrown
    // grenades use WEAP_ATTACK2 as well.
    WEAP_ATTACK1,
    WEAP_ATTACK2,
    // More than a picture: ShotCadence compares against it and makes the MG42 wait 2000 ms after
    // its last round.
    WEAP_ATTACK_LASTSHOT,
    WEAP_DROP,
    WEAP_RAISE,
    WEAP_RELOAD1,
    WEAP_RELOAD2,
    WEAP_RELOAD3,
    WEAP_ALTSWITCHFROM,
    WEAP_ALTSWITCHTO,
    WEAP_DROP2,
    MAX_WP_ANIMATIONS
} weapAnimNumber_t;

// ---- player-state slots ----

typedef enum
{
    STAT_HEALTH = 0,
    STAT_KEYS = 1,
    STAT_DEAD_YAW = 2,
    STAT_CLIENTS_READY = 3,
    STAT_MAX_HEALTH = 4,
    STAT_PLAYER_CLASS = 5,
    STAT_CAPTUREHOLD_RED = 6,
    // The weapon code keeps its shot seed in slot 7, so in a player state this slot is not a
    // capture counter.
    STAT_CAPTUREHOLD_BLUE = 7,
    // Holds the aim-state bits listed below, not a number of points; change it with bit operations
    // only.
    STAT_XP = 8,
    // The last named slot. The weapon code uses the next five by number: 10 pending recoil, 11
    // instability from motion, 12 instability from shots, 13 spread phase, 14 sway phase.
    STAT_VKR_FLAGS = 9
} statIndex_t;

// bits of stats[STAT_XP], the aim-state word of the movement code;
// vkrAttackButtonLatched is a bit of pm_flags
enum
{
    // Decides in the aim code between aimed and hip recoil and whether the weapon sways.
    // VKRXP_SPREAD_CROUCHED shares the word, so a new bit must differ from it too.
    vkrAimActive = 0x4,
    vkrAimRequested = 0x8,
    vkrAttackButtonLatched = 0x400,
    // Set by an empty shot of a weapon with singleReload and cleared by the next shot of a pump
    // weapon.
    vkrPumpSkip = 0x800,
    vkrAimBlocked = 0x1000,
    vkrSprintLatched = 0x4000,
    vkrAimButtonLatched = 0x8000
};

typedef enum
{
    PERS_SCORE = 0,
    PERS_HITS = 1,
    PERS_RANK = 2,
    PERS_TEAM = 3,
    PERS_SPAWN_COUNT = 4,
    PERS_ATTACKER = 5,
    PERS_KILLED = 6,
    PERS_RESPAWNS_LEFT = 7,
    PERS_RESPAWNS_PENALTY = 8,
    PERS_REVIVE_COUNT = 9,
    PERS_BLEH_2 = 10,
    PERS_BLEH_3 = 11,
    // While nonzero, shots cost no carried ammunition and the displayed heat is that of the
    // mounted gun.
    PERS_HWEAPON_USE = 12,
    PERS_KORVKICK = 13
} persEnum_t;

typedef enum
{
    PW_NONE = 0,
    PW_INVULNERABLE = 1,
    PW_FIRE = 2,
    PW_ELECTRIC = 3,
    PW_BREATHER = 4,
    PW_NOFATIGUE = 5,
    PW_REDFLAG = 6,
    PW_BLUEFLAG = 7,
    PW_OPS_DISGUISED = 8,
    PW_OPS_CLASS_1 = 9,
    PW_OPS_CLASS_2 = 10,
    PW_OPS_CLASS_3 = 11,
    PW_ADRENALINE = 12,
    PW_BLACKOUT = 14,
    // 13 is skipped just before PW_BLACKOUT, so a loop over all powerups meets one slot without a
    // name.
    PW_MVCLIENTLIST = 15,
    PW_NUM_POWERUPS = 16
} powerup_t;

// The weapon code stores other values in the holdable array: slots 0 and 1 keep the two
// instability counters of the last shot, and 5 and 6 the aim offsets with 2000 as zero. Do not
// read those slots as item counts.
typedef enum
{
    HI_NONE = 0,
    HI_MEDKIT = 1,
    HI_WINE = 2,
    HI_SKULL = 3,
    HI_WATER = 4,
    HI_ELECTRIC = 5,
    HI_FIRE = 6,
    HI_STAMINA = 7,
    HI_BOOK1 = 8,
    HI_BOOK2 = 9,
    HI_BOOK3 = 10,
    HI_11 = 11,
    HI_12 = 12,
    HI_13 = 13,
    HI_14 = 14,
    HI_NUM_HOLDABLE = 15
} holdable_t;

typedef enum
{
    SK_BATTLE_SENSE = 0,
    SK_EXPLOSIVES_AND_CONSTRUCTION = 1,
    SK_FIRST_AID = 2,
    SK_SIGNALS = 3,
    SK_LIGHT_WEAPONS = 4,
    // Above level 1 it doubles weapon cooling, but only for player class 0.
    SK_HEAVY_WEAPONS = 5,
    SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS = 6,
    SK_NUM_SKILLS = 7
} skillType_t;

typedef enum
{
    WS_KNIFE = 0,
    WS_LUGER,
    WS_COLT,
    WS_MP40,
    WS_THOMPSON,
    WS_STEN,
    WS_FG42,
    WS_PANZERFAUST,
    WS_FLAMETHROWER,
    WS_GRENADE,
    WS_MORTAR,
    WS_DYNAMITE,
    WS_AIRSTRIKE,
    WS_ARTILLERY,
    WS_SYRINGE,
    WS_SMOKE,
    WS_SATCHEL,
    WS_GRENADELAUNCHER,
    WS_LANDMINE,
    WS_MG42,
    WS_GARAND,
    WS_K43,
    // The count, 22, which follows from the entries above; a new one belongs before it.
    WS_MAX
} extWeaponStats_t;

// These are not the footstep events minus one throughout: FOOTSTEP_GRAVEL is 4 and its event 5,
// but FOOTSTEP_SPLASH takes 5, so from FOOTSTEP_ROOF on both numbers are equal, 6 to 6.
typedef enum
{
    FOOTSTEP_NORMAL = 0,
    FOOTSTEP_METAL,
    FOOTSTEP_WOOD,
    FOOTSTEP_GRASS,
    FOOTSTEP_GRAVEL,
    FOOTSTEP_SPLASH,
    FOOTSTEP_ROOF,
    FOOTSTEP_SNOW,
    FOOTSTEP_CARPET,
    FOOTSTEP_TOTAL
} footstep_t;

// ---- entity flags (player state and entity state share one bit space) ----

#define EFL_DEAD             0x00000001
#define EFL_MG42_ACTIVE      0x00000020
#define EFL_NODRAW           0x00000040
#define EFL_FIRING           0x00000080
#define EFL_TALKING          0x00000200
// Treated like PERS_HWEAPON_USE when a shot is paid for and when heat is displayed.
#define EFL_TAG_CONNECTED    0x00008000
#define EFL_MOVE_ANIM        0x00010000
#define EFL_PATH_LINKED      0x00020000
// While set, the aim spread is held at its maximum of 255.
#define EFL_ZOOMING          0x00040000
// Below a speed of 30 it gives an aimed weapon the smallest recoil factor, 0.6, and the smallest
// sway.
#define EFL_PRONE            0x00080000
#define EFL_PRONE_MOVING     0x00100000
#define EFL_AAGUN_ACTIVE     0x00400000
// The movement code also tests EFL_CROUCHING in this word, so a bit that looks free between these
// values may be taken.
#define EFL_PRONE_TRANSITION 0x00800000

// ---- cursor hints ----

typedef enum
{
    HINT_NONE = 0,
    // Differs from HINT_NONE, so a test for zero does not cover it.
    HINT_FORCENONE = 1,
    HINT_PLAYER = 2,
    HINT_ACTIVATE = 3,
    HINT_DOOR = 4,
    HINT_DOOR_ROTATING = 5,
    // Each locked door hint is its unlocked one plus 2: 4 becomes 6 and 5 becomes 7.
    HINT_DOOR_LOCKED = 6,
    HINT_DOOR_ROTATING_LOCKED = 7,
    HINT_MG42 = 8,
    HINT_BREAKABLE = 9,
    HINT_BREAKABLE_DYNAMITE = 10,
    HINT_CHAIR = 11,
    HINT_ALARM = 12,
    HINT_HEALTH = 13,
    HINT_TREASURE = 14,
    HINT_KNIFE = 15,
    HINT_LADDER = 16,
    HINT_BUTTON = 17,
    HINT_WATER = 18,
    HINT_CAUTION = 19,
    HINT_DANGER = 20,
    HINT_SECRET = 21,
    HINT_QUESTION = 22,
    HINT_EXCLAMATION = 23,
    HINT_CLIPBOARD = 24,
    HINT_WEAPON = 25,
    HINT_AMMO = 26,
    HINT_ARMOR = 27,
    HINT_POWERUP = 28,
    HINT_HOLDABLE = 29,
    HINT_INVENTORY = 30,
    HINT_SCENARIC = 31,
    HINT_EXIT = 32,
    HINT_NOEXIT = 33,
    HINT_PLYR_FRIEND = 34,
    HINT_PLYR_NEUTRAL = 35,
    HINT_PLYR_ENEMY = 36,
    HINT_PLYR_UNKNOWN = 37,
    HINT_BUILD = 38,
    HINT_DISARM = 39,
    HINT_REVIVE = 40,
    HINT_DYNAMITE = 41,
    HINT_CONSTRUCTIBLE = 42,
    HINT_UNIFORM = 43,
    HINT_LANDMINE = 44,
    HINT_TANK = 45,
    HINT_SATCHELCHARGE = 46,
    HINT_LOCKPICK = 47,
    HINT_BAD_USER = 48,
    HINT_NUM_HINTS = 49,
} hintType_t;

// error levels of Com_Error
#define ERR_FATAL 0
// The levels are not consecutive; 1 has no name here. In this engine family a drop ends the
// running game but keeps the program alive, while a fatal error closes it.
#define ERR_DROP  2
