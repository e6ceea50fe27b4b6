// Navigation flag words, link flags, query destinations and the vertical
// offsets that turn a waypoint into a point in space.
#pragma once

#include <Wm5Vector3.h>

#include <cstdint>

typedef Wm5::Vector3f Vector3f;
typedef uint64_t NavFlags;

enum eNavigatorID
{
    NAVID_NONE = 0,
    NAVID_WP = 1,
};

// planner flag numbers
enum
{
    NAV_VIEW = 0,
    NAV_FOUNDGOAL = 1,
    NAV_SAVEFAILEDPATHS = 2,
    WAYPOINT_ISDONE = 3,
    WAYPOINT_VIEW_FACING = 4,
};

inline constexpr NavFlags NavBit(int bit)
{
    return NavFlags(1) << (bit & 63);
}

const NavFlags F_NAV_TEAM1 = NavBit(0);
const NavFlags F_NAV_TEAM2 = NavBit(1);
const NavFlags F_NAV_TEAM3 = NavBit(2);
const NavFlags F_NAV_TEAM4 = NavBit(3);
const NavFlags F_NAV_TEAMONLY = NavBit(4);
const NavFlags F_NAV_CLOSED = NavBit(5);
const NavFlags F_NAV_CROUCH = NavBit(6);
const NavFlags F_NAV_DOOR = NavBit(7);
const NavFlags F_NAV_JUMPGAP = NavBit(8);
const NavFlags F_NAV_CLIMB = NavBit(9);
const NavFlags F_NAV_SNEAK = NavBit(10);
const NavFlags F_NAV_ELEVATOR = NavBit(11);
const NavFlags F_NAV_TELEPORT = NavBit(12);
const NavFlags F_NAV_SNIPE = NavBit(13);
const NavFlags F_NAV_HEALTH = NavBit(14);
const NavFlags F_NAV_ARMOR = NavBit(15);
const NavFlags F_NAV_AMMO = NavBit(16);
const NavFlags F_NAV_JUMPLOW = NavBit(18);
const NavFlags F_NAV_DYNAMIC = NavBit(19);
const NavFlags F_NAV_PRONE = NavBit(20);
const NavFlags F_NAV_INWATER = NavBit(21);
const NavFlags F_NAV_UNDERWATER = NavBit(22);
const NavFlags F_NAV_DEFEND = NavBit(24);
const NavFlags F_NAV_ATTACK = NavBit(25);
const NavFlags F_NAV_SCRIPT = NavBit(26);
const NavFlags F_NAV_JUMP = NavBit(27);
const NavFlags F_NAV_ROUTEPT = NavBit(28);
const NavFlags F_NAV_ENTITYCONNECTION = NavBit(29);
const NavFlags F_NAV_INFILTRATOR = NavBit(30);

const NavFlags F_ND_NAV_MG42SPOT = NavBit(32);
const NavFlags F_ND_NAV_MORTAR = NavBit(34);
const NavFlags F_ND_NAV_MINEAREA = NavBit(35);
const NavFlags F_ND_NAV_WALL = NavBit(37);
const NavFlags F_ND_NAV_BRIDGE = NavBit(38);
const NavFlags F_ND_NAV_SPRINT = NavBit(39);
const NavFlags F_ND_NAV_WATERBLOCKABLE = NavBit(40);
const NavFlags F_ND_NAV_CAPPOINT = NavBit(43);
const NavFlags F_ND_NAV_ARTSPOT = NavBit(45);
const NavFlags F_ND_NAV_ARTYTARGET_S = NavBit(46);
const NavFlags F_ND_NAV_ARTYTARGET_D = NavBit(47);
const NavFlags F_ND_NAV_DISGUISE = NavBit(48);
const NavFlags F_ND_NAV_FLAMETHROWER = NavBit(49);
const NavFlags F_ND_NAV_PANZER = NavBit(50);
const NavFlags F_ND_NAV_STRAFE_L = NavBit(51);
const NavFlags F_ND_NAV_STRAFE_R = NavBit(52);
const NavFlags F_ND_NAV_USERGOAL = NavBit(53);
const NavFlags F_ND_NAV_USEPATH = NavBit(54);

const NavFlags F_NAV_TEAM_ALL = F_NAV_TEAM1 | F_NAV_TEAM2 | F_NAV_TEAM3 | F_NAV_TEAM4;
// waypoints that need a special move to pass
const NavFlags NAV_SPECIAL_MOVEMENT_MASK = 0x0C041B80ull;
// segments the ordinary-ladder rule leaves alone: the special moves and water
const NavFlags NAV_ORDINARY_LADDER_SKIP_MASK = NAV_SPECIAL_MOVEMENT_MASK | F_NAV_UNDERWATER;
// the same without doors: a door route may cross a door, not a jump
const NavFlags NAV_DOOR_ROUTE_BLOCK_MASK = 0x0C041B00ull;
const NavFlags NAV_JUMP_FLAGS_MASK = 0x08040100ull;

// link flags
enum
{
    F_LNK_CLOSED = 1,
    F_LNK_CROUCH = 2,
    F_LNK_DOOR = 4,
    F_LNK_JUMPGAP = 8,
    F_LNK_CLIMB = 16,
    F_LNK_SNEAK = 32,
    F_LNK_NEAREDGE = 128,
    F_LNK_RIDE_ELEV = 256,
    F_LNK_TELEPORT = 512,
    F_LNK_NOSHORT = 1024,
    F_LNK_OUTOFRANGE = 2048,
    F_LNK_DONTSAVE = 4096,
    F_LNK_NEXT = 65536,
};

extern const float g_fTopWaypointOffset;
extern const float g_fBottomWaypointOffset;
extern const float g_fPathLevelOffset;

// how far above the ground a waypoint's path point lies (8 units)
float PathLevelRaise();

struct Destination
{
    Destination() : m_Position(0.f, 0.f, 0.f), m_Radius(0.f) {}
    Destination(const Vector3f& position, float radius) : m_Position(position), m_Radius(radius) {}
    Vector3f m_Position;
    float m_Radius;
};

// what a search needs to know about the querying bot's role
const int ROLE_INFILTRATOR = 3;
