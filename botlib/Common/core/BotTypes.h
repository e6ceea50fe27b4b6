// Records, codes and ids that cross between the server module and the bot
// library. Both sides compile this one header; every layout is plain data.
// Sizes below are those of a 64-bit build; on 32-bit ABIs the records holding
// pointers shrink (MessageHelper 12, obUserData 16, KeyVals 3584, ND_CvarSet 8,
// ND_CvarGet 8) and the function table is 44 or 48 bytes.
#pragma once

#include <cstdint>

// Defines the vocabulary both sides share: fixed-width integers, entity handles, id enums, flag
// sets, and the records that carry traces, input, goals and messages. A MessageHelper wraps an id
// with a pointer to some payload, and a MapGoalDef carries a goal's properties as a KeyVals table
// of tagged obUserData values. Entities inside those values travel as the raw integer of a
// GameEntity. Enum values and field order are part of the binary contract, so a change needs both
// sides rebuilt; the size checks at the end catch layout changes but not renumbered enums.
typedef int8_t obint8;
typedef uint8_t obuint8;
typedef int16_t obint16;
typedef uint16_t obuint16;
typedef int32_t obint32;
typedef uint32_t obuint32;
typedef int64_t obint64;
typedef uint64_t obuint64;

// Entity handle: entity number in the low 16 bits, serial in the high 16 bits.
class GameEntity
{
  public:
    GameEntity() { Reset(); }
    explicit GameEntity(obint32 handle) { m_Handle.m_Int = handle; }
    // Index 5 with serial 2 gives 0x00020005, that is 131077. This relies on a little-endian
    // machine, where the first short is the low half of the integer.
    GameEntity(obint16 index, obint16 serial)
    {
        m_Handle.m_Short[0] = index;
        m_Handle.m_Short[1] = serial;
    }

    obint16 GetIndex() const { return m_Handle.m_Short[0]; }
    obint16 GetSerial() const { return m_Handle.m_Short[1]; }
    // Looks at the index alone, as a signed 16-bit number, so any handle whose low half has its
    // top bit set is invalid whatever its serial.
    bool IsValid() const { return GetIndex() >= 0; }
    // The low half 0xFFFF reads as index -1 and the serial as 0, so a reset handle fails IsValid.
    // Zero would not do, because index 0 is a valid entity number.
    void Reset() { m_Handle.m_Int = 0x0000FFFF; }
    obint32 AsInt() const { return m_Handle.m_Int; }
    void FromInt(obint32 handle) { m_Handle.m_Int = handle; }
    // Compares index and serial together, so a handle kept from an earlier entity does not equal
    // one for a new entity that has the same index but another serial.
    bool operator==(const GameEntity& other) const { return AsInt() == other.AsInt(); }
    bool operator!=(const GameEntity& other) const { return AsInt() != other.AsInt(); }

  private:
    union
    {
        obint32 m_Int;
        obint16 m_Short[2];
    } m_Handle;
};
static_assert(sizeof(GameEntity) == 4, "entity handles are 4 bytes");

// entries of the library's entity table
const int MAX_ENTITIES = 4096;

typedef enum eobResult
{
    Success = 0,
    OutOfPVS,
    UnableToAddBot,
    InvalidEntity,
    InvalidParameter,
    UnknownMessageType,
} obResult;

typedef enum eobBool
{
    // Non-zero, so a plain truth test takes Invalid for true. Compare with True where an
    // unanswered question must not count as yes.
    Invalid = -1,
    False = 0,
    True = 1,
} obBool;

typedef enum evexabot_error
{
    BOT_ERROR_NONE = 0,
    BOT_ERROR_CANTLOADDLL,
    BOT_ERROR_CANTGETBOTFUNCTIONS,
    BOT_ERROR_CANTINITBOT,
    BOT_ERROR_BAD_INTERFACE,
    BOT_ERROR_WRONGVERSION,
    BOT_ERROR_FILESYSTEM,
    BOT_NUM_ERRORS,
} vexabot_error;

typedef enum eFireMode
{
    Primary = 0,
    Secondary,
    // The count of real modes, 2, good for sizing arrays. InvalidFireMode comes after it as 3 and
    // must not be used as an index.
    Num_FireModes,
    InvalidFireMode,
} FireMode;

enum eTeamBase
{
    OB_TEAM_ALL = -2,
    OB_TEAM_SPECTATOR = -1,
    OB_TEAM_NONE = 0,
    OB_TEAM_1,
    OB_TEAM_2,
    OB_TEAM_3,
    OB_TEAM_4,
};

enum eND_Team
{
    // The two playing teams have the same numbers as OB_TEAM_1 and OB_TEAM_2, so generic and
    // base-game team values can be compared directly.
    ND_TEAM_NONE = 0,
    ND_TEAM_AXIS,
    ND_TEAM_ALLIES,
    ND_TEAM_MAX,
};

enum eND_PlayerClass
{
    ND_CLASS_UNKNOWN = 0,
    ND_CLASS_NULL = 0,
    ND_CLASS_SOLDIER,
    ND_CLASS_MEDIC,
    ND_CLASS_ENGINEER,
    ND_CLASS_FIELDOPS,
    ND_CLASS_COVERTOPS,
    ND_CLASS_MAX,
    // Any class shares the value 6 with the end marker, so a loop that runs below ND_CLASS_MAX
    // sees only real classes. The extended entity classes go on from 7.
    ND_CLASS_ANY = ND_CLASS_MAX,
    ND_CLASSEX_MG42MOUNT,
    ND_CLASSEX_DYNAMITE,
    ND_CLASSEX_MINE,
    ND_CLASSEX_SATCHEL,
    ND_CLASSEX_SMOKEBOMB,
    ND_CLASSEX_SMOKEMARKER,
    ND_CLASSEX_VEHICLE,
    ND_CLASSEX_VEHICLE_HVY,
    ND_CLASSEX_VEHICLE_NODAMAGE,
    ND_CLASSEX_BREAKABLE,
    ND_CLASSEX_CORPSE,
    ND_CLASSEX_TREASURE,
    ND_CLASSEX_GRENADE,
    ND_CLASSEX_ROCKET,
    ND_CLASSEX_MORTAR,
    ND_CLASSEX_ARTY,
    ND_CLASSEX_AIRSTRIKE,
    ND_CLASSEX_FLAMECHUNK,
    ND_CLASSEX_M7_GRENADE,
    ND_CLASSEX_GPG40_GRENADE,
    ND_CLASSEX_HEALTHCABINET,
    ND_CLASSEX_AMMOCABINET,
    ND_CLASSEX_BROKENCHAIR,
    ND_CLASSEX_WEAPON,
    // Spans 128 above the weapon base of 30, the same width as ND_WP_MAX, and ends at 158. If the
    // weapon limit grows, this range has to grow with it.
    ND_CLASSEX_WEAPON_LAST = ND_CLASSEX_WEAPON + 128,
    ND_NUM_CLASSES,
};

enum eEntityClassGeneric
{
    // Set far above ND_NUM_CLASSES, which is 159, so one int can hold a base-game or a generic
    // class without the two ranges meeting.
    ENT_CLASS_GENERIC_START = 10000,
    ENT_CLASS_GENERIC_SPECTATOR,
    ENT_CLASS_GENERIC_PLAYERSTART,
    ENT_CLASS_GENERIC_PLAYERSTART_TEAM1,
    ENT_CLASS_GENERIC_PLAYERSTART_TEAM2,
    ENT_CLASS_GENERIC_PLAYERSTART_TEAM3,
    ENT_CLASS_GENERIC_PLAYERSTART_TEAM4,
    ENT_CLASS_GENERIC_BUTTON,
    ENT_CLASS_GENERIC_HEALTH,
    ENT_CLASS_GENERIC_AMMO,
    ENT_CLASS_GENERIC_ARMOR,
    ENT_CLASS_GENERIC_LADDER,
    ENT_CLASS_GENERIC_FLAG,
    ENT_CLASS_GENERIC_FLAGCAPPOINT,
    ENT_CLASS_GENERIC_TELEPORTER,
    ENT_CLASS_GENERIC_LIFT,
    ENT_CLASS_GENERIC_MOVER,
    ENT_CLASS_GENERIC_JUMPPAD,
    ENT_CLASS_GENERIC_JUMPPAD_TARGET,
    ENT_CLASS_GENERIC_GOAL,
    ENT_CLASS_EXPLODING_BARREL,
    ENT_CLASS_GENERIC_WEAPON,
    ENT_CLASS_GENERIC_PROP,
    ENT_CLASS_GENERIC_PROP_EXPLODE,
};

typedef enum eND_Weapons
{
    ND_WP_UNKNOWN = 0,
    ND_WP_NONE = 0,
    ND_WP_KNIFE,
    ND_WP_BINOCULARS,
    ND_WP_GREN_AXIS,
    ND_WP_LUGER,
    ND_WP_AKIMBO_LUGER,
    ND_WP_MP40,
    ND_WP_GREN_ALLIES,
    ND_WP_COLT,
    ND_WP_AKIMBO_COLT,
    ND_WP_THOMPSON,
    ND_WP_PANZERFAUST,
    ND_WP_FLAMETHROWER,
    ND_WP_MORTAR,
    ND_WP_MORTAR_SET,
    ND_WP_MOBILE_MG42,
    ND_WP_MOBILE_MG42_SET,
    ND_WP_SYRINGE,
    ND_WP_MEDKIT,
    ND_WP_ADRENALINE,
    ND_WP_STEN,
    ND_WP_FG42,
    ND_WP_FG42_SCOPE,
    ND_WP_SATCHEL,
    ND_WP_SATCHEL_DET,
    ND_WP_SMOKE_GRENADE,
    ND_WP_SILENCED_LUGER,
    ND_WP_AKIMBO_SILENCED_LUGER,
    ND_WP_K43,
    ND_WP_K43_SCOPE,
    ND_WP_SILENCED_COLT,
    ND_WP_AKIMBO_SILENCED_COLT,
    ND_WP_GARAND,
    ND_WP_GARAND_SCOPE,
    ND_WP_AMMO_PACK,
    ND_WP_SMOKE_MARKER,
    ND_WP_DYNAMITE,
    ND_WP_PLIERS,
    ND_WP_LANDMINE,
    ND_WP_KAR98,
    ND_WP_GPG40,
    ND_WP_CARBINE,
    ND_WP_M7,
    ND_WP_MOUNTABLE_MG42,
    // Fixed at 128 and not counted. The last weapon named is 43, so 44 to 127 can be given out
    // without changing the limit.
    ND_WP_MAX = 128,
} ND_Weapon;

enum eND_Skills
{
    ND_SKILL_BATTLE_SENSE = 0,
    ND_SKILL_ENGINEERING,
    ND_SKILL_FIRST_AID,
    ND_SKILL_SIGNALS,
    ND_SKILL_LIGHT_WEAPONS,
    ND_SKILL_HEAVY_WEAPONS,
    ND_SKILL_COVERTOPS,
    ND_SKILLS_NUM_SKILLS,
};

enum eND_Version
{
    ND_VERSION_0_52_beta1 = 1,
    ND_VERSION_0_52_beta2,
    ND_VERSION_0_52_beta3,
    ND_VERSION_0_52_beta4,
    ND_VERSION_0_52_beta5,
    ND_VERSION_0_52_beta6,
    // An alias for 6 and not a new step, so the next name goes on at 7.
    ND_VERSION_0_52_FINAL = ND_VERSION_0_52_beta6,
    ND_VERSION_0_53_beta1,
    ND_VERSION_0_53_beta2,
    ND_VERSION_0_6,
    ND_VERSION_0_65,
    ND_VERSION_0_7_alpha1,
    ND_VERSION_0_7_alpha2,
    ND_VERSION_0_7,
    ND_VERSION_0_71,
    ND_VERSION_0_8_alpha1,
    ND_VERSION_0_8_alpha2,
    ND_VERSION_0_8,
    // ND_VERSION_LAST is counted from this alias, so it is 18 now. A newer version must go in
    // above and this line must then point to it, or the end marker would take the new version's
    // number.
    ND_VERSION_LATEST = ND_VERSION_0_8,
    ND_VERSION_LAST,
};

typedef enum eFlagState
{
    S_FLAG_NOT_A_FLAG = 0,
    S_FLAG_AT_BASE,
    S_FLAG_DROPPED,
    S_FLAG_CARRIED,
    S_FLAG_UNAVAILABLE,
    S_FLAG_UNKNOWN,
} FlagState;

typedef enum eExplosiveState
{
    XPLO_INVALID = -1,
    // Armed is 0 and unarmed is 1, so a truth test reads the wrong way round; compare with the
    // names.
    XPLO_ARMED = 0,
    XPLO_UNARMED = 1,
} ExplosiveState;

typedef enum eConstructableState
{
    CONST_INVALID = -1,
    CONST_BUILT = 0,
    CONST_UNBUILT = 1,
    // Starts a second set of meanings over the same numbers: 0 and 1 say built or unbuilt for a
    // construction, and not destroyable or destroyable for a target.
    CONST_NOTDESTROYABLE = 0,
    CONST_DESTROYABLE = 1,
    CONST_BROKEN = 2,
} ConstructableState;

typedef enum eGameState
{
    GAME_STATE_INVALID = 0,
    GAME_STATE_INTERMISSION,
    GAME_STATE_WAITINGFORPLAYERS,
    GAME_STATE_WARMUP,
    GAME_STATE_WARMUP_COUNTDOWN,
    GAME_STATE_PLAYING,
    GAME_STATE_SUDDENDEATH,
    GAME_STATE_SCOREBOARD,
    GAME_STATE_PAUSED,
} GameState;

enum eSkeletonBone
{
    BONE_TORSO = 0,
    BONE_PELVIS,
    BONE_HEAD,
    BONE_RIGHTARM,
    BONE_LEFTARM,
    BONE_RIGHTHAND,
    BONE_LEFTHAND,
    BONE_RIGHTLEG,
    BONE_LEFTLEG,
    BONE_RIGHTFOOT,
    BONE_LEFTFOOT,
    // A far end marker, not a count: the bones named run from 0 to 10. Do not size arrays with it.
    BONE_LAST_BONE = 1000,
};

enum BlackBoard_Key
{
    bbk_All = 0,
    bbk_DelayGoal,
    bbk_IsTaken,
    bbk_RunAway,
    bbk_LastKey,
    bbk_FirstScript,
};

enum eTraceMasks
{
    // Trace masks are ready-made bits to be combined with a bitwise or, unlike the category,
    // entity flag and button enums below, which are bit numbers.
    TR_MASK_ALL = 1 << 0,
    TR_MASK_SOLID = 1 << 1,
    TR_MASK_PLAYER = 1 << 2,
    TR_MASK_SHOT = 1 << 3,
    TR_MASK_OPAQUE = 1 << 4,
    TR_MASK_WATER = 1 << 5,
    TR_MASK_SLIME = 1 << 6,
    TR_MASK_GRATE = 1 << 7,
    TR_MASK_PLAYERCLIP = 1 << 8,
    TR_MASK_SMOKEBOMB = 1 << 9,
    TR_MASK_FLOODFILL = 1 << 10,
    TR_MASK_FLOODFILLENT = 1 << 11,
    TR_MASK_NAVCAPSULE = 1 << 12,
    TR_MASK_START_USER = 1 << 24,
    // Combines bits 1, 4 and 6: 2 + 16 + 64 = 82.
    TR_MASK_VISIBLE = TR_MASK_SOLID | TR_MASK_OPAQUE | TR_MASK_SLIME,
};

enum eContents
{
    CONT_SOLID = 1 << 0,
    CONT_WATER = 1 << 1,
    CONT_SLIME = 1 << 2,
    CONT_FOG = 1 << 3,
    CONT_MOVER = 1 << 4,
    CONT_TRIGGER = 1 << 5,
    CONT_LAVA = 1 << 6,
    CONT_LADDER = 1 << 7,
    CONT_TELEPORTER = 1 << 8,
    CONT_MOVABLE = 1 << 9,
    CONT_PLYRCLIP = 1 << 10,
    // The generic contents end at bit 10, and bits from 24 upward are left to the game. Surface
    // flags have their user range at the same place.
    CONT_START_USER = 1 << 24,
};

enum eSurfaceFlags
{
    SURFACE_SLICK = 1 << 0,
    SURFACE_LADDER = 1 << 1,
    SURFACE_START_USER = 1 << 24,
};

enum eEntityCategory
{
    // Bit numbers for a BitFlag32, so ENT_CAT_MAX and whatever a game adds after it have to stay
    // within 32. At present the base game adds only bit 20.
    ENT_CAT_PLAYER = 0,
    ENT_CAT_VEHICLE,
    ENT_CAT_PROJECTILE,
    ENT_CAT_SHOOTABLE,
    ENT_CAT_PICKUP,
    ENT_CAT_PICKUP_AMMO,
    ENT_CAT_PICKUP_WEAPON,
    ENT_CAT_PICKUP_HEALTH,
    ENT_CAT_PICKUP_ENERGY,
    ENT_CAT_PICKUP_ARMOR,
    ENT_CAT_TRIGGER,
    ENT_CAT_MOVER,
    ENT_CAT_AVOID,
    ENT_CAT_MOUNTEDWEAPON,
    ENT_CAT_MISC,
    ENT_CAT_STATIC,
    ENT_CAT_PROP,
    ENT_CAT_AUTODEFENSE,
    ENT_CAT_OBSTACLE,
    ENT_CAT_INTERNAL,
    ENT_CAT_MAX,
};

enum eND_EntityCategory
{
    ND_ENT_CAT_MINE = ENT_CAT_MAX,
    ND_ENT_CAT_MAX,
};

enum eEntityFlag
{
    // Team flags start at bit 0 while team numbers start at 1, so the flag for a team is its
    // number less one: OB_TEAM_2 goes with bit 1.
    ENT_FLAG_TEAM1 = 0,
    ENT_FLAG_TEAM2,
    ENT_FLAG_TEAM3,
    ENT_FLAG_TEAM4,
    ENT_FLAG_VISTEST,
    ENT_FLAG_DISABLED,
    ENT_FLAG_PRONED,
    ENT_FLAG_CROUCHED,
    ENT_FLAG_CARRYABLE,
    ENT_FLAG_DEAD,
    ENT_FLAG_INWATER,
    ENT_FLAG_UNDERWATER,
    ENT_FLAG_ZOOMING,
    ENT_FLAG_ONLADDER,
    ENT_FLAG_ONGROUND,
    ENT_FLAG_RELOADING,
    ENT_FLAG_ON_ICE,
    ENT_FLAG_HUMANCONTROLLED,
    ENT_FLAG_IRONSIGHT,
    ENT_FLAG_INVEHICLE,
    ENT_FLAG_FROZEN,
    ENT_FLAG_TAUNTING,
    ENT_FLAG_AIMING,
    // Game flags start at 32, past the reach of a BitFlag32, which ignores such bits. Sets that
    // hold them need a BitFlag64.
    ENT_FLAG_FIRST_USER = 32,
};

enum eND_EntityFlags
{
    ND_ENT_FLAG_DISGUISED = ENT_FLAG_FIRST_USER,
    ND_ENT_FLAG_MOUNTED,
    ND_ENT_FLAG_MNT_MG42,
    ND_ENT_FLAG_MNT_TANK,
    ND_ENT_FLAG_MNT_AAGUN,
    ND_ENT_FLAG_CARRYINGGOAL,
    ND_ENT_FLAG_INLIMBO,
    ND_ENT_FLAG_ISMOUNTABLE,
    ND_ENT_FLAG_POISONED,
};

enum ePowerups
{
    PWR_NONE = 0,
    PWR_INVINCIBLE,
    PWR_FIRST_USER = 8,
};

enum eButtonFlags
{
    // Bit numbers for ClientInput's m_ButtonFlags, to be given to SetFlag as they are:
    // BOT_BUTTON_JUMP is 2 and sets the value 4.
    BOT_BUTTON_ATTACK1 = 0,
    BOT_BUTTON_ATTACK2,
    BOT_BUTTON_JUMP,
    BOT_BUTTON_CROUCH,
    BOT_BUTTON_PRONE,
    BOT_BUTTON_WALK,
    BOT_BUTTON_USE,
    BOT_BUTTON_FWD,
    BOT_BUTTON_BACK,
    BOT_BUTTON_RSTRAFE,
    BOT_BUTTON_LSTRAFE,
    BOT_BUTTON_MOVEUP,
    BOT_BUTTON_MOVEDN,
    BOT_BUTTON_RELOAD,
    BOT_BUTTON_SPRINT,
    BOT_BUTTON_DROP,
    BOT_BUTTON_LEANLEFT,
    BOT_BUTTON_LEANRIGHT,
    BOT_BUTTON_AIM,
    BOT_BUTTON_RESPAWN,
    BOT_BUTTON_TAUNT,
    BOT_BUTTON_THROWKNIFE,
    BOT_BUTTON_FIRSTUSER,
};

struct BitFlag32
{
    BitFlag32() : m_Flags(0) {}
    explicit BitFlag32(obint32 flags) : m_Flags(flags) {}
    // bits outside 0..31 are none: never set, never read
    static obuint32 Bit(int bit) { return bit >= 0 && bit < 32 ? 1u << bit : 0u; }
    bool CheckFlag(int bit) const { return (static_cast<obuint32>(m_Flags) & Bit(bit)) != 0; }
    void SetFlag(int bit)
    {
        // Works in unsigned arithmetic because bit 31 does not fit a positive signed int. The
        // field itself stays signed to keep its type in the shared layout.
        m_Flags = static_cast<obint32>(static_cast<obuint32>(m_Flags) | Bit(bit));
    }
    void ClearFlag(int bit)
    {
        // For a bit out of range the mask is 0, its complement keeps everything, and the flags
        // stay as they were.
        m_Flags = static_cast<obint32>(static_cast<obuint32>(m_Flags) & ~Bit(bit));
    }
    void ClearAll() { m_Flags = 0; }
    obint32 m_Flags;
};

// The 64-bit twin of BitFlag32, needed wherever flag numbers reach 32 or more. The shift starts
// from a 64-bit one, since shifting an int that far is undefined.
struct BitFlag64
{
    BitFlag64() : m_Flags(0) {}
    explicit BitFlag64(obint64 flags) : m_Flags(flags) {}
    // bits outside 0..63 are none: never set, never read
    static obuint64 Bit(int bit) { return bit >= 0 && bit < 64 ? obuint64(1) << bit : 0u; }
    bool CheckFlag(int bit) const { return (static_cast<obuint64>(m_Flags) & Bit(bit)) != 0; }
    void SetFlag(int bit)
    {
        m_Flags = static_cast<obint64>(static_cast<obuint64>(m_Flags) | Bit(bit));
    }
    void ClearFlag(int bit)
    {
        m_Flags = static_cast<obint64>(static_cast<obuint64>(m_Flags) & ~Bit(bit));
    }
    void ClearAll() { m_Flags = 0; }
    obint64 m_Flags;
};

struct obVec3
{
    float x, y, z;
};

typedef struct AABB_t
{
    float m_Mins[3];
    float m_Maxs[3];

    // the point lies inside, bounds included
    bool Contains(const float* point) const
    {
        // One axis out of bounds is enough to fail. A box with a minimum above its maximum on some
        // axis contains no point at all.
        for (int i = 0; i < 3; ++i)
            if (point[i] < m_Mins[i] || point[i] > m_Maxs[i])
                return false;
        return true;
    }
} AABB;

union obColor
{
    // Bytes and integer share storage, so the integer value of a colour depends on byte order: on
    // a little-endian machine red is the lowest byte.
    obuint8 m_RGBA[4];
    obint32 m_RGBAi;
};

struct obTraceResult
{
    float m_Fraction;
    float m_Normal[3];
    float m_Endpos[3];
    GameEntity m_HitEntity;
    int m_StartSolid;
    int m_Contents;
    int m_Surface;
};

enum Controller
{
    Bot = 0,
    Human,
    Both,
};

struct obPlayerInfo
{
    enum
    {
        MaxPlayers = 64
    };
    struct PInfo
    {
        int m_Team;
        int m_Class;
        Controller m_Controller;
    };
    // A fixed 64 entries of 12 bytes each, 768 in all; the two ints after it make the 776 checked
    // below.
    PInfo m_Players[MaxPlayers];
    int m_MaxPlayers;
    int m_AvailableTeams;
};

typedef struct TriggerInfo_t
{
    enum
    {
        MaxNameLength = 72
    };
    char m_TagName[MaxNameLength];
    char m_Action[MaxNameLength];
    GameEntity m_Entity;
    GameEntity m_Activator;
} TriggerInfo;

struct Arguments
{
    enum
    {
        MaxArgs = 64,
        MaxArgLength = 128
    };
    // Each argument has room for 127 characters and a terminator. Only the first m_NumArgs rows
    // are meant to be read.
    char m_Args[MaxArgs][MaxArgLength];
    int m_NumArgs;
};

struct ClientInput
{
    float m_Facing[3];
    float m_MoveDir[3];
    // The floats before it fill 24 bytes, so this lands on an 8-byte boundary. The int after it
    // then leaves 4 bytes of tail padding and a size of 40 on a 64-bit build.
    BitFlag64 m_ButtonFlags;
    int m_CurrentWeapon;
};

typedef struct obUserData_t
{
    // Tells which union member is valid. The record cannot check this itself, so whoever writes
    // the union must set the tag too.
    enum DataType
    {
        dtNone = 0,
        dtVector,
        dtString,
        dtInt,
        dtFloat,
        dtEntity,
        dt3_4byteFlags,
        dt3_Strings,
        dt6_2byteFlags,
        dt12_1byteFlags,
    };
    obUserData_t() : m_DataType(dtNone)
    {
        // The three pointers are the widest member, so nulling them clears the whole union and any
        // member reads as zero after construction.
        udata.m_VoidPtrs[0] = udata.m_VoidPtrs[1] = udata.m_VoidPtrs[2] = nullptr;
    }

    DataType m_DataType;
    union
    {
        float m_Vector[3];
        // Only borrowed: copying the record copies the pointer, and nothing here frees the text.
        const char* m_String;
        int m_Int;
        float m_Float;
        int m_Entity;
        // The three flag arrays each fill 12 bytes, 3 by 4, 6 by 2 and 12 by 1, the same as the
        // vector.
        int m_4ByteFlags[3];
        char* m_CharPtrs[3];
        short m_2ByteFlags[6];
        char m_1ByteFlags[12];
        void* m_VoidPtrs[3];
    } udata;
} obUserData;

// Key/value record of a goal definition: 32 keys with their values, and 32
// string slots the string values point into.
class KeyVals
{
  public:
    enum
    {
        MaxArgs = 32,
        MaxArgLength = 32,
        MaxStringLength = 64
    };
    KeyVals();
    void Reset();
    bool SetString(const char* key, const char* value);
    bool SetInt(const char* key, int value);
    bool SetEntity(const char* key, GameEntity value);
    bool SetKeyVal(const char* key, const obUserData& value);
    bool Set(const char* key, const obUserData& value);
    bool SetFloat(const char* key, float value);
    bool SetVector(const char* key, float x, float y, float z);
    bool SetVector(const char* key, const float v[3]);
    bool GetKeyVal(const char* key, obUserData& value) const;
    // the typed getters read the value as the asked type, whatever was stored
    bool GetInt(const char* key, int& value) const;
    bool GetFloat(const char* key, float& value) const;
    bool GetEntity(const char* key, GameEntity& value) const;
    bool GetVector(const char* key, float& x, float& y, float& z) const;
    bool GetVector(const char* key, float v[3]) const;
    bool GetString(const char* key, const char*& value) const;
    void GetKV(int index, const char*& key, obUserData& value) const;
    // slot i's key (empty when the slot is free) and value, i in 0..MaxArgs-1
    const char* GetKey(int i) const { return m_Key[i]; }
    const obUserData& GetValue(int i) const { return m_Value[i]; }

  private:
    bool StringSlotTaken(int slot) const;

    char m_Key[MaxArgs][MaxArgLength];
    // Text slots are handed out apart from keys, so the text of key 0 need not be in slot 0; the
    // value's pointer makes the link.
    char m_String[MaxArgs][MaxStringLength];
    obUserData m_Value[MaxArgs];
};

typedef struct MapGoalDef_t
{
    KeyVals Props;
} MapGoalDef;

// The envelope of every event and message.
class MessageHelper
{
  public:
    // The envelope only borrows the payload, which the sender must keep alive until the call
    // returns. The defaults make an envelope for an id without data.
    MessageHelper(int id, void* payload = nullptr, obuint32 size = 0)
        : m_MessageId(id), m_pVoid(payload), m_BlockSize(size)
    {
    }
    // the payload as T, or null when it is missing or too small for T
    template <typename T> T* Get() const
    {
        // A larger block is accepted, so a sender may use a record that has grown at its end. The
        // result is writable, which lets the receiver put its answer into the sender's record.
        return (m_pVoid && m_BlockSize >= sizeof(T)) ? static_cast<T*>(m_pVoid) : nullptr;
    }
    int GetMessageId() const { return m_MessageId; }

    int m_MessageId;
    void* m_pVoid;
    obuint32 m_BlockSize;
};
typedef MessageHelper MessageWrapper;

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
// The pointer needs 8-byte alignment, so 4 bytes of padding follow the id and 4 more follow the
// size: 8 + 8 + 8 = 24.
static_assert(sizeof(MessageHelper) == 24, "64-bit envelope");
static_assert(sizeof(obUserData) == 32, "64-bit user data");
// The key, text and value tables take 1024, 2048 and 1024 bytes.
static_assert(sizeof(MapGoalDef) == 4096, "64-bit goal record");
#endif
static_assert(sizeof(obTraceResult) == 44, "trace result");
static_assert(sizeof(obPlayerInfo) == 776, "player info");
static_assert(sizeof(TriggerInfo) == 152, "trigger record");
static_assert(sizeof(Arguments) == 8196, "argument block");
// The exact size is demanded only where pointers are 8 bytes, since a 32-bit ABI may align the
// button flags to 4 and drop the tail padding.
static_assert(sizeof(ClientInput) == 40 || sizeof(void*) == 4, "client input");
static_assert(sizeof(AABB) == 24, "box");
