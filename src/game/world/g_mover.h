// Movers: the frame that pushes what stands on or in the way of them, the binary
// and trinary state machine, trains, simple brushes, doors, plats and buttons.
#pragma once

#include "g_local.h"

// bits of gentity_t::flags used by movers
#define FL_SOFTACTIVATE 0x00000040 // quiet use: quiet sounds, rotating doors at half speed
#define FL_TOGGLE       0x00020000 // an opened mover waits to be used again
#define FL_KICKACTIVATE 0x00040000 // fast use: a rotating door opens in half the time

// a pusher with this flag stops on contact instead of pushing (riders still ride)
#define EFL_STOP_ON_CONTACT 0x10000000

#define MOVER_WAIT_FOREVER -1000.0f // a map wait of -1 after the conversion to ms

// ---- pushing and blocking ----
kboolean G_TryPushingEntity(gentity_t* check, gentity_t* pusher, vec3_t move, vec3_t amove);
void G_MoverTeam(gentity_t* ent);
void G_TestEntityDropToFloor(gentity_t* ent, float maxdrop);
void G_TestEntityMoveTowardsPos(gentity_t* ent, vec3_t pos);

// ---- state machine ----
// the longest move: its start time plus this stays a 32-bit level time for twelve days
#define MOVER_LONGEST_MOVE 0x3FFFFFFF
// a move's whole milliseconds, truncated; slower than the longest (a tiny speed) is the
// longest, and a negative or non-numeric time is 0
int G_MoveDuration(double milliseconds);
void InitMover(gentity_t* ent);
void InitMoverRotate(gentity_t* ent);
void SetMoverState(gentity_t* ent, moverState_t moverState, int time);
void MatchTeam(gentity_t* teamLeader, int moverState, int time);
void MatchTeamReverseAngleOnSlaves(gentity_t* teamLeader, int moverState, int time);
void Think_MatchTeam(gentity_t* ent);
void Reached_BinaryMover(gentity_t* ent);
void Use_TrinaryMover(gentity_t* ent, gentity_t* other, gentity_t* activator);
void Reached_TrinaryMover(gentity_t* ent);
void Blocked_Door(gentity_t* ent, gentity_t* other);
void Blocked_DoorRotate(gentity_t* ent, gentity_t* other);
void ReturnToPos1(gentity_t* ent);
void ReturnToPos1Rotate(gentity_t* ent);
void ReturnToPos2(gentity_t* ent);
void GotoPos3(gentity_t* ent);
kboolean IsBinaryMoverBlocked(gentity_t* ent, gentity_t* other, gentity_t* activator);
void G_MoverPlaySound(gentity_t* ent, int soundIndex);

// ---- trains ----
void Reached_Train(gentity_t* ent);
void Reached_Train_rotating(gentity_t* ent);
void Think_SetupTrainTargets(gentity_t* ent);
void Think_SetupTrainTargets_rotating(gentity_t* ent);
void Think_BeginMoving(gentity_t* ent);

// ---- simple brushes ----
void Use_Static(gentity_t* ent, gentity_t* other, gentity_t* activator);
void Use_Func_Rotate(gentity_t* ent, gentity_t* other, gentity_t* activator);

// ---- doors, plats, buttons ----
void G_Activate(gentity_t* ent, gentity_t* activator);
void DoorSetSounds(gentity_t* ent, int doortype, kboolean isRotating);
void Door_reverse_sounds(gentity_t* ent);

// the navigation hook of the built-in bot AI; it has nothing to block
inline void G_SetAASBlockingEntity(gentity_t* ent, int blocking)
{
    (void)ent;
    (void)blocking;
}
