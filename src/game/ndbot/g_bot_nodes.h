// The node bots' waypoint graph: nodes and links loaded per map, nearest-node queries and
// the randomised route search.
#pragma once

#include <cstdint>

#include "g_local.h"

#define VKR_MAX_NODES      1024
#define VKR_MAX_NODE_LINKS 12
#define VKR_MAX_ROUTE      256
#define VKR_NO_NODE        0xffff

// node flags
#define NF_ACTION       0x0004
#define NF_CLOSED_AXIS  0x0010
#define NF_CLOSED_ALLY  0x0020
#define NF_CAPTURE_AXIS 0x0080
#define NF_CAPTURE_ALLY 0x0100
#define NF_ROAM         0x0200
#define NF_LADDER       0x0400

// link flags
#define LF_CROUCH  0x0001
#define LF_JUMP    0x0002
#define LF_BUTTON1 0x0004
#define LF_BUTTON2 0x0008
#define LF_BLOCKED 0x0010

typedef struct
{
    int16_t target;
    uint16_t flags;
} vkrNodeLink_t;

typedef struct
{
    vec3_t origin;
    int16_t number;
    int16_t flags;
    int16_t entities[3];
    int32_t packed;
    int16_t team;
    int16_t moverType;
    int16_t moverEntity;
    int16_t numLinks;
    vkrNodeLink_t links[VKR_MAX_NODE_LINKS];
} vkrNode_t;

extern vkrNode_t vkrNodes[VKR_MAX_NODES];
extern int16_t vkrNumNodes;

kboolean VKR_InitNodes(void);
kboolean VKR_LoadNodes(const char* filename);
void VKR_ClearNodes(void);
kboolean VKR_AddNode(vec3_t origin, int flags, short entities[3], int packed);
kboolean VKR_ConnectNodes(int from, int to, int flags);
void VKR_UpdateNodes(void);
int VKR_FindClosestNodeToPoint(gentity_t* ent, vec3_t point);
int VKR_BotFindClosestNode(gentity_t* ent);
int VKR_WPCalcPath(gentity_t* ent, int start, int goal, short* route);
// the closure bit that shuts nodes to this entity's team (0 for none)
int VKR_ClosedNodeFlag(const gentity_t* ent);

// heap route search; route must hold VKR_ASTAR_MAX_ROUTE entries, goal first
#define VKR_ASTAR_MAX_ROUTE 1022
int VKR_CreatePathAStar(gentity_t* ent, int start, int goal, short* route);
int VKR_GetFCost(int goal, int node, int parent, float* costs);
int VKR_GetCost(void);

// a draw in 0..1 from the C library's generator, as all bot choices take it
float VKR_BotRandom(void);

// what the node-bot frame knows of a bot's recent nodes (stall count, last two nodes)
void VKR_BotRouteHistory(int clientNum, int* stallCount, int* lastNode, int* previousNode);
