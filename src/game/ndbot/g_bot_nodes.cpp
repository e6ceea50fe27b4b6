// The node bots' waypoint graph: the ".wps" reader, per-frame refresh of closures, actions
// and blocked links, nearest-node queries and the randomised best-first route search.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "g_bot_nodes.h"

// Turns a map's waypoint file into a table of nodes and one-way links, then answers which node is
// nearest and which chain of nodes joins two of them. VKR_InitNodes empties the table and loads
// the file, whose records pass through VKR_AddNode and VKR_ConnectNodes. VKR_UpdateNodes later
// clears the bits that shut nodes and links, and the nearest-node scan and the route search read
// those bits from the same global table. The search keeps its states and open list in static
// storage, so one search must finish before the next begins.
#define WPS_HEADER_SIZE 11
#define WPS_VERSION     2
// Upper bound on the buffer that VKR_LoadNodes allocates: 4194304 bytes. A longer file is refused
// before any memory is taken.
#define WPS_MAX_FILE    (4 * 1024 * 1024)
#define WPS_TRACE_MASK  0x10001

// A node's index here is also its number, and link targets and routes hold these indices.
vkrNode_t vkrNodes[VKR_MAX_NODES];
int16_t vkrNumNodes;

void VKR_ClearNodes(void)
{
    for (vkrNode_t& n : vkrNodes)
    {
        VectorClear(n.origin);
        n.number = -1;
        // All bits set marks an unused slot: VKR_ConnectNodes refuses to add links to it, and it
        // tests as closed for either team.
        n.flags = -1;
        n.entities[0] = n.entities[1] = n.entities[2] = ENTITYNUM_NONE;
        n.packed = 0;
        n.team = 0;
        n.moverType = 0;
        n.moverEntity = ENTITYNUM_NONE;
        n.numLinks = 0;
        for (vkrNodeLink_t& l : n.links)
        {
            l.target = -1;
            l.flags = 0;
        }
    }
    vkrNumNodes = 0;
}

// Appends at index vkrNumNodes and unpacks the packed word: bit 0 is the team, bits 2 and 3 the
// mover type, bits 7 to 15 the mover entity. For example 645 (5 * 128 + 4 + 1) gives TEAM_AXIS,
// type 1 and entity 5. A full table returns kfalse and stays unchanged.
kboolean VKR_AddNode(vec3_t origin, int flags, short entities[3], int packed)
{
    if (vkrNumNodes >= VKR_MAX_NODES)
    {
        return kfalse;
    }
    vkrNode_t* n = &vkrNodes[vkrNumNodes];
    VectorCopy(origin, n->origin);
    n->number = vkrNumNodes;
    n->flags = (int16_t)flags;
    for (int i = 0; i < 3; i++)
    {
        n->entities[i] = entities[i];
    }
    n->packed = packed;
    n->team = (packed & 1) ? TEAM_AXIS : TEAM_ALLIES;
    n->moverType = (int16_t)((packed >> 2) & 3);
    n->moverEntity = (int16_t)((packed >> 7) & 0x1ff);
    vkrNumNodes++;
    return ktrue;
}

// Adds a link in one direction only. The source node must already be in the table, but the target
// may be a node that has yet to be read, so code that follows a link checks the target's range
// itself.
kboolean VKR_ConnectNodes(int from, int to, int flags)
{
    // links of node numbers outside the table are dropped
    if (from < 0 || from >= VKR_MAX_NODES || to == -1)
    {
        return kfalse;
    }
    vkrNode_t* n = &vkrNodes[from];
    // A node holds at most twelve links; a thirteenth is dropped and the first twelve stay.
    if (n->numLinks >= VKR_MAX_NODE_LINKS || n->flags == -1)
    {
        return kfalse;
    }
    n->links[n->numLinks].target = (int16_t)to;
    n->links[n->numLinks].flags = (uint16_t)flags;
    n->numLinks++;
    return ktrue;
}

// ---- the file

typedef struct
{
    const unsigned char* data;
    int length;
    // Offset of the next unread byte; it stays between 0 and length because ReadBytes checks
    // before it advances.
    int at;
} wpsReader_t;

static bool ReadBytes(wpsReader_t* r, void* out, int size)
{
    // A read is all or nothing: when too few bytes remain, neither the output nor the position
    // changes.
    if (r->at + size > r->length)
    {
        return false;
    }
    memcpy(out, r->data + r->at, (size_t)size);
    r->at += size;
    return true;
}

// Builds the value from single bytes, low byte first, so the host's byte order does not matter.
// Bytes 34 12 (hex) give 0x1234, and FF FF gives -1.
static bool ReadInt16(wpsReader_t* r, int16_t* out)
{
    unsigned char b[2];
    if (!ReadBytes(r, b, 2))
    {
        return false;
    }
    *out = (int16_t)(uint16_t)(b[0] | (b[1] << 8));
    return true;
}

// Low byte first as well. Each byte is widened to unsigned before its shift, because shifting a
// plain int by 24 could run into the sign bit.
static bool ReadInt32(wpsReader_t* r, int32_t* out)
{
    unsigned char b[4];
    if (!ReadBytes(r, b, 4))
    {
        return false;
    }
    *out = (int32_t)((uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) |
                     ((uint32_t)b[3] << 24));
    return true;
}

static bool ReadFloat(wpsReader_t* r, float* out)
{
    int32_t bits;
    if (!ReadInt32(r, &bits))
    {
        return false;
    }
    // Copies the bit pattern rather than converting the number: 0x3F800000 becomes 1.0, not
    // 1065353216.
    memcpy(out, &bits, sizeof(*out));
    return true;
}

typedef enum
{
    WPS_RECORD_READ,
    WPS_RECORD_TRUNCATED,
    WPS_RECORD_NOT_FINITE
} wpsRecord_t;

// one node record: the file may end inside it, or its position be no finite point
static wpsRecord_t ReadNodeRecord(wpsReader_t* r)
{
    // A record is 28 fixed bytes followed by 4 bytes for each link, so a node with three links
    // takes 40 bytes.
    int16_t fileNumber, flags, entities[3], linkCount;
    vec3_t origin;
    int32_t packed;
    // The order of these calls is the file layout, and the || chain stops at the first field that
    // does not fit.
    if (!ReadInt16(r, &fileNumber) || !ReadFloat(r, &origin[0]) || !ReadFloat(r, &origin[1]) ||
        !ReadFloat(r, &origin[2]) || !ReadInt16(r, &flags) || !ReadInt16(r, &entities[0]) ||
        !ReadInt16(r, &entities[1]) || !ReadInt16(r, &entities[2]) || !ReadInt32(r, &packed) ||
        !ReadInt16(r, &linkCount))
    {
        return WPS_RECORD_TRUNCATED;
    }
    // A NaN or infinite coordinate would spoil each distance later computed from this node, so it
    // is refused before the node is added.
    if (!std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(origin[2]))
    {
        return WPS_RECORD_NOT_FINITE;
    }
    // only the low 16 bits of the packed word count
    VKR_AddNode(origin, flags, entities, packed & 0xffff);
    // A link count of zero or less reads no links.
    for (int l = 0; l < linkCount; l++)
    {
        int16_t target, linkFlags;
        if (!ReadInt16(r, &target) || !ReadInt16(r, &linkFlags))
        {
            // The node itself is already in the table here, which is why ParseNodes empties the
            // table after a failed record.
            return WPS_RECORD_TRUNCATED;
        }
        // The link goes to the slot named by the record's own number, while VKR_AddNode numbers by
        // arrival. The two agree when the records are numbered from 0 in file order.
        VKR_ConnectNodes(fileNumber, target, (uint16_t)linkFlags);
    }
    return WPS_RECORD_READ;
}

static bool ParseNodes(wpsReader_t* r, const char* filename)
{
    // The extra zero byte terminates the string even if all eleven header bytes are in use.
    char header[WPS_HEADER_SIZE + 1] = {};
    if (!ReadBytes(r, header, WPS_HEADER_SIZE) || K_stricmp(header, "velkor"))
    {
        G_Printf("^1WARNING: Incompatible or corrupt waypoint file, load aborted\n");
        return false;
    }
    int32_t version = 0;
    // A nonzero g_developer lets another version number through, but a file too short to hold one
    // still fails.
    if (!ReadInt32(r, &version) || (version != WPS_VERSION && !g_developer.integer))
    {
        G_Printf("^1WARNING: Waypoint file is wrong version, load aborted\n");
        return false;
    }
    int16_t count = 0;
    if (!ReadInt16(r, &count))
    {
        G_Printf("^1WARNING: Incompatible or corrupt waypoint file, load aborted\n");
        return false;
    }
    for (int i = 0; i < count; i++)
    {
        const wpsRecord_t read = ReadNodeRecord(r);
        if (read == WPS_RECORD_TRUNCATED)
        {
            G_Printf("^1WARNING: Waypoint file %s ends inside node %d, load aborted\n", filename,
                     i);
        }
        else if (read == WPS_RECORD_NOT_FINITE)
        {
            G_Printf("^1WARNING: Waypoint file %s has no finite position for node %d, load "
                     "aborted\n",
                     filename, i);
        }
        if (read != WPS_RECORD_READ)
        {
            // Drops the nodes read so far, so that bots do not get half a graph.
            VKR_ClearNodes();
            return false;
        }
    }
    return true;
}

// Adds to whatever the table already holds, so the caller clears it first, as VKR_InitNodes does.
kboolean VKR_LoadNodes(const char* filename)
{
    fileHandle_t f = 0;
    const int length = trap_FS_FOpenFile(filename, &f, FS_READ);
    if (!f || length < 0)
    {
        G_Printf("^1WARNING: Server failed to load %s\n", filename);
        return kfalse;
    }
    if (length > WPS_MAX_FILE)
    {
        G_Printf("^1WARNING: Incompatible or corrupt waypoint file, load aborted\n");
        trap_FS_FCloseFile(f);
        return kfalse;
    }
    // The extra byte keeps the request above zero for an empty file, since malloc(0) may return
    // null. Such a file then fails at the header check.
    unsigned char* data = (unsigned char*)malloc((size_t)length + 1);
    if (!data)
    {
        trap_FS_FCloseFile(f);
        return kfalse;
    }
    trap_FS_Read(data, length, f);
    // Closed before parsing, so none of the parser's early returns has to deal with the handle.
    trap_FS_FCloseFile(f);
    wpsReader_t reader = {data, length, 0};
    const bool loaded = ParseNodes(&reader, filename);
    free(data);
    return loaded ? ktrue : kfalse;
}

kboolean VKR_InitNodes(void)
{
    VKR_ClearNodes();
    char map[65];
    trap_Cvar_VariableStringBuffer("mapname", map, sizeof(map));
    const char* path = va("botroutes/%s.wps", map);
    fileHandle_t f = 0;
    // This first open only probes for the file, so that a map without waypoints gets its own
    // message; VKR_LoadNodes opens it again.
    trap_FS_FOpenFile(path, &f, FS_READ);
    if (!f)
    {
        G_Printf("Couldn't load waypoints for map %s\n", map);
        return kfalse;
    }
    trap_FS_FCloseFile(f);
    return VKR_LoadNodes(path);
}

// ---- per-frame refresh

static bool EntityHasNoSpawnflags(int number)
{
    // The range test comes first because the number indexes g_entities.
    return number >= 0 && number < MAX_GENTITIES && g_entities[number].spawnflags == 0;
}

// a closure entity: 0 and 1023 stand for none
static bool ClosureEntityHasNoSpawnflags(int number)
{
    return number != 0 && number != ENTITYNUM_NONE && EntityHasNoSpawnflags(number);
}

// Only clears bits and sets none: a node or link opened here stays open until the table is loaded
// again.
void VKR_UpdateNodes(void)
{
    for (int i = 0; i < vkrNumNodes; i++)
    {
        vkrNode_t* n = &vkrNodes[i];
        if (n->flags & (NF_CLOSED_AXIS | NF_CLOSED_ALLY))
        {
            for (int e = 0; e < 3; e++)
            {
                // One entity with no spawnflags among the three is enough, and it opens the node
                // to both teams.
                if (ClosureEntityHasNoSpawnflags(n->entities[e]))
                {
                    n->flags &= ~(NF_CLOSED_AXIS | NF_CLOSED_ALLY);
                }
            }
        }
        if ((n->flags & NF_ACTION) && n->moverType == 0 && EntityHasNoSpawnflags(n->moverEntity))
        {
            n->flags &= ~NF_ACTION;
        }
        for (int l = 0; l < n->numLinks && l < VKR_MAX_NODE_LINKS; l++)
        {
            vkrNodeLink_t* link = &n->links[l];
            // The target's range is checked here because the trace reads that node's origin.
            if (!(link->flags & LF_BLOCKED) || link->target < 0 || link->target >= VKR_MAX_NODES)
            {
                continue;
            }
            trace_t tr;
            trap_Trace(&tr, n->origin, nullptr, nullptr, vkrNodes[link->target].origin,
                       ENTITYNUM_NONE, WPS_TRACE_MASK);
            // A fraction of 1 means the trace reached the other node without hitting anything.
            if (tr.fraction == 1.0f)
            {
                link->flags &= ~LF_BLOCKED;
            }
        }
    }
}

// ---- nearest nodes

int VKR_ClosedNodeFlag(const gentity_t* ent)
{
    // A null or non-client entity has no team and gets 0, so no node counts as closed to it.
    const int team = ent && ent->client ? (int)ent->client->sess.sessionTeam : 0;
    return team == TEAM_AXIS ? NF_CLOSED_AXIS : (team == TEAM_ALLIES ? NF_CLOSED_ALLY : 0);
}

// Scans the whole table for the nearest open node with a clear trace from the point, or returns
// VKR_NO_NODE. With skipWithin 16 and nodes at 10, 40 and 30 units, the first is skipped, the
// second is traced, and the third wins if its trace is clear.
static int ClosestNode(gentity_t* ent, const vec3_t from, float box, float skipWithin)
{
    const int closed = VKR_ClosedNodeFlag(ent);
    vec3_t mins = {-box, -box, -box}, maxs = {box, box, box};
    int best = VKR_NO_NODE;
    float bestDistance = 0;
    for (int i = 0; i < vkrNumNodes; i++)
    {
        const vkrNode_t* n = &vkrNodes[i];
        if (n->number < 0 || (n->flags & closed))
        {
            continue;
        }
        const float d = Distance(from, n->origin);
        // Distance is tested before the trace, so only nodes that could beat the current best cost
        // a trace. At equal distance the lower index stays.
        if (d <= skipWithin || (best != VKR_NO_NODE && d >= bestDistance))
        {
            continue;
        }
        trace_t tr;
        trap_Trace(&tr, from, box ? mins : nullptr, box ? maxs : nullptr, n->origin,
                   ent ? ent->s.number : ENTITYNUM_NONE, WPS_TRACE_MASK);
        if (tr.fraction == 1.0f)
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int VKR_FindClosestNodeToPoint(gentity_t* ent, vec3_t point)
{
    // The limit of -1 lets a node exactly at the point, distance 0, qualify.
    return ClosestNode(ent, point, 0, -1);
}

int VKR_BotFindClosestNode(gentity_t* ent)
{
    // Sweeps a box 32 units wide and ignores nodes within 16 units, so the node the bot stands on
    // is not returned. The entity must not be null.
    return ClosestNode(ent, ent->r.currentOrigin, 16, 16);
}

// ---- route search

float VKR_BotRandom(void)
{
    // The mask keeps 15 bits, which rand always supplies, so the result runs from 0 to 1 with both
    // ends included.
    return (float)(rand() & 0x7fff) / 32767.0f;
}

typedef struct vkrWPState_s
{
    // The state this node was first reached from; MakePath follows these back to the start.
    struct vkrWPState_s* parent;
    struct vkrWPState_s* next;
    int cost;
    int estimate;
    // Set once, when the node enters the open list. It is not entered again, even if a cheaper way
    // turns up.
    bool hasParent;
} vkrWPState_t;

// route costs of nodes as far apart as the float range allows are held to the int range
static int RouteCost(double value)
{
    // Written as a negated comparison so that NaN also ends up at INT_MAX; converting it to int
    // would be undefined.
    return !(value < (double)INT_MAX) ? INT_MAX : (int)value;
}

static int RouteSum(int a, int b)
{
    const long long sum = (long long)a + b;
    return sum >= INT_MAX ? INT_MAX : (int)sum;
}

// Runs parallel to vkrNodes: the state at index i belongs to node i.
static vkrWPState_t vkrWPStates[VKR_MAX_NODES];
static vkrWPState_t* vkrWPOpen;

static int StateIndex(const vkrWPState_t* s)
{
    return (int)(s - vkrWPStates);
}

// sorted by cost + estimate; equal sums keep their arrival order
static void AddToOpenList(vkrWPState_t* s)
{
    // A node enters the list at most once, so a walk longer than twice the node count can only
    // mean a cycle.
    const int limit = (vkrNumNodes > 0 ? 2 * vkrNumNodes : 0) + 1;
    const int sum = RouteSum(s->cost, s->estimate);
    // Walks the pointers that lead to each state, so inserting at the head needs no separate case.
    vkrWPState_t** at = &vkrWPOpen;
    for (int walked = 0; *at; walked++)
    {
        if (walked > limit)
        {
            G_Printf("^3WP_AddToOpenList():- loop fucked up\n");
            vkrWPOpen = nullptr;
            return;
        }
        if (RouteSum((*at)->cost, (*at)->estimate) > sum)
        {
            break;
        }
        at = &(*at)->next;
    }
    s->next = *at;
    *at = s;
}

static int MakePath(vkrWPState_t* goal, short* route)
{
    // Unused entries stay -1, so the caller's array must hold all VKR_MAX_ROUTE entries. The route
    // is written goal first and start last.
    for (int i = 0; i < VKR_MAX_ROUTE; i++)
    {
        route[i] = -1;
    }
    int count = 0;
    for (vkrWPState_t* s = goal; s; s = s->parent)
    {
        if (count >= VKR_MAX_ROUTE)
        {
            G_Printf("WP_MakePath: route exceeds256 nodes\n");
            return -1;
        }
        if (count > 2 * vkrNumNodes)
        {
            G_Printf("^3WP_MakePath():- loop fucked up\n");
            return count;
        }
        route[count++] = (short)StateIndex(s);
    }
    return count;
}

static bool SkipLink(const vkrNodeLink_t* link, int closed, int start, const vkrWPState_t* current)
{
    const int t = link->target;
    // The range test must come first, since the target indexes both vkrNodes and vkrWPStates.
    if (t < 0 || t >= VKR_MAX_NODES || (link->flags & LF_BLOCKED) || (vkrNodes[t].flags & closed))
    {
        return true;
    }
    // The start has no parent and would pass the hasParent test, so it is excluded by name; a link
    // back to it would close a loop of parents.
    return t == start || vkrWPStates[t].hasParent ||
           (current->parent && StateIndex(current->parent) == t);
}

// Best-first search with random weights, so repeated calls can give different routes and none is
// sure to be the shortest. Returns the number of nodes including both ends, or -1 when there is no
// route or start equals goal.
int VKR_WPCalcPath(gentity_t* ent, int start, int goal, short* route)
{
    if (start == goal || start < 0 || goal < 0 || start >= VKR_MAX_NODES || goal >= VKR_MAX_NODES)
    {
        return -1;
    }
    memset(vkrWPStates, 0, sizeof(vkrWPStates));
    int stall = 0, lastNode = -1, previousNode = -1;
    if (ent && ent->client)
    {
        VKR_BotRouteHistory(ent->s.number, &stall, &lastNode, &previousNode);
    }
    const int closed = VKR_ClosedNodeFlag(ent);
    vkrWPStates[start].estimate =
        RouteCost(Distance(vkrNodes[start].origin, vkrNodes[goal].origin));
    vkrWPOpen = &vkrWPStates[start];
    for (int iteration = 0;; iteration++)
    {
        // Each node is taken from the list at most once, so a normal search ends well before twice
        // the node count.
        if (iteration >= 2 * vkrNumNodes)
        {
            G_Printf("WP_CalcPath():- loop fucked up\n");
            return -1;
        }
        vkrWPState_t* current = vkrWPOpen;
        if (!current)
        {
            return -1;
        }
        // Unlinked before its neighbours are added, because they are sorted into the same list.
        vkrWPOpen = current->next;
        const int c = StateIndex(current);
        if (c == goal)
        {
            return MakePath(current, route);
        }
        const vkrNode_t* node = &vkrNodes[c];
        for (int l = 0; l < node->numLinks && l < VKR_MAX_NODE_LINKS; l++)
        {
            const vkrNodeLink_t* link = &node->links[l];
            if (SkipLink(link, closed, start, current))
            {
                continue;
            }
            const int t = link->target;
            vkrWPState_t* next = &vkrWPStates[t];
            next->parent = current;
            next->hasParent = true;
            const float d = Distance(node->origin, vkrNodes[t].origin);
            const bool familiar = stall == 0 && (vkrNodes[t].number == lastNode ||
                                                 vkrNodes[t].number == previousNode);
            // A recently visited node costs ten times its distance while the stall count is 0;
            // others cost between half and one and a half times. At 200 units that is 2000 against
            // 100 to 300.
            float step = familiar ? d * 10 : d * (VKR_BotRandom() + 0.5f);
            if (vkrNodes[t].flags & NF_LADDER)
            {
                // A flat surcharge on top of the distance makes ladders less attractive without
                // ruling them out.
                step += 384;
            }
            next->cost = RouteSum(current->cost, RouteCost(step));
            next->estimate = RouteCost((VKR_BotRandom() + 0.5f) *
                                       Distance(vkrNodes[t].origin, vkrNodes[goal].origin));
            AddToOpenList(next);
        }
    }
}
