// The pose library: strict readers of the character pose assets (MDX skeleton,
// MDM tags and skinnable surfaces, MD3 head), name-keyed caches over borrowed
// file bytes, bone and anchor evaluation, skinning and the skinned ray test.
//
// Host-free and allocation-free. Every operation returns a vkrPoseStatus_t and
// leaves its output cleared (ready 0) on failure, so a half-read asset is never
// used. Intermediates are computed in double and stored as float.
#pragma once

#include <cstddef>
#include <cstdint>

// Success is 0 here, the reverse of the int functions in the presentation header, which return 1
// on success. Compare with VKR_POSE_OK instead of testing for truth.
typedef enum
{
    VKR_POSE_OK = 0,
    VKR_POSE_BAD_ARGUMENT = 1,
    VKR_POSE_BAD_FORMAT = 2,
    VKR_POSE_BAD_RANGE = 3,
    VKR_POSE_NONFINITE = 4,
    VKR_POSE_BAD_TOPOLOGY = 5,
    VKR_POSE_LIMIT = 6,
    VKR_POSE_INCOMPATIBLE = 7,
    VKR_POSE_NOT_FOUND = 8
} vkrPoseStatus_t;

// These limits size the arrays embedded in the structs below, since nothing is allocated; raising
// one enlarges each object and registry that contains such an array.
enum
{
    VKR_POSE_ANCHORS = 7,
    VKR_POSE_MAX_BONES = 128,
    VKR_POSE_MAX_TAGS = 128,
    VKR_POSE_MAX_FRAMES = 8192,
    VKR_POSE_MAX_CLOSURE = 32,
    VKR_POSE_MAX_SKELETONS = 10,
    VKR_POSE_MAX_MESHES = 16,
    VKR_POSE_NAME_BYTES = 64,
    VKR_POSE_TABLE_SIZE = 4096,
    VKR_POSE_MAX_ASSET_BYTES = 8388608,
    VKR_POSE_MAX_CACHE_BYTES = 8388608,
    VKR_POSE_SKIN_MAX_VERTICES = 4096,
    VKR_POSE_HEAD_MAX_VERTICES = 4096,
    VKR_POSE_SURFACE_MAX_TRIANGLES = 8192,
    VKR_POSE_SURFACE_MAX_SURFACES = 32,
    VKR_POSE_SKIN_MAX_WEIGHTS = 32768,
    VKR_POSE_SURFACE_MAX_MESHES = 16,
    VKR_POSE_SURFACE_MAX_HEADS = 4,
    // Room for a full body and a full head together: 4096 + 4096.
    VKR_POSE_SURFACE_MAX_VERTICES = 8192
};

// "VKP1" read as a little-endian word: set once an object was built successfully.
#define VKR_POSE_READY 0x564B5031u

// The values from 0 up serve as the index into regionFraction and as the bit number in hitMask, so
// renumbering them changes both.
typedef enum
{
    VKR_POSE_REGION_NONE = -1,
    VKR_POSE_REGION_HEAD = 0,
    VKR_POSE_REGION_BODY = 1,
    VKR_POSE_REGION_LEGS = 2
} vkrPoseRegion_t;

// ANALYTIC is 0, so a zeroed vkrPoseInput_t selects it.
typedef enum
{
    VKR_POSE_MATH_ANALYTIC = 0,
    VKR_POSE_MATH_OBSERVED_WINDOWS = 1
} vkrPoseMathMode_t;

// ---- assets and caches ----

typedef struct
{
    char name[VKR_POSE_NAME_BYTES];
    int32_t parent;
    float torsoWeight;
    float parentDistance;
    uint32_t flags;
} vkrPoseBone_t;

// Holds the bone table by value but only points at the frame data, so the file bytes must stay in
// place for as long as the skeleton is posed.
typedef struct
{
    const unsigned char* bytes; // borrowed: frames are decoded from it when posing
    size_t byteCount;
    size_t frameOffset;
    size_t frameStride;
    uint32_t frameCount;
    uint32_t boneCount;
    uint32_t torsoParent;
    // Holds VKR_POSE_READY after a successful load and 0 after a failed one; leftover memory is
    // far less likely to equal that word than to be merely nonzero.
    uint32_t ready;
    vkrPoseBone_t bones[VKR_POSE_MAX_BONES];
} vkrPoseSkeleton_t;

typedef struct
{
    char name[VKR_POSE_NAME_BYTES];
    uint32_t bone;
    float offset[3];
    float axis[3][3];
} vkrPoseTag_t;

// Unlike the skeleton it has no pointer to the file: the tags are held by value.
typedef struct
{
    size_t byteCount;
    uint32_t tagCount;
    uint32_t maxReferencedBone;
    uint32_t ready;
    vkrPoseTag_t tags[VKR_POSE_MAX_TAGS];
} vkrPoseMesh_t;

typedef struct
{
    char name[VKR_POSE_NAME_BYTES];
    vkrPoseSkeleton_t model;
} vkrPoseSkeletonEntry_t;

typedef struct
{
    char name[VKR_POSE_NAME_BYTES];
    vkrPoseMesh_t model;
} vkrPoseMeshEntry_t;

// Models lie inside the registry itself, so a pointer to one holds only while the registry is
// neither moved nor initialised again.
typedef struct
{
    size_t borrowedBytes;
    uint32_t skeletonCount;
    uint32_t meshCount;
    vkrPoseSkeletonEntry_t skeletons[VKR_POSE_MAX_SKELETONS];
    vkrPoseMeshEntry_t meshes[VKR_POSE_MAX_MESHES];
} vkrPoseRegistry_t;

// Returns nonzero and the file's bytes (borrowed, they must outlive the cache).
typedef int (*vkrPoseLoadBytes_t)(void* user, const char* name, const unsigned char** data,
                                  size_t* size);

// A surface is a pair of ranges in the owning mesh's shared arrays: firstTriangle 100 with
// triangleCount 20 covers 100 to 119.
typedef struct
{
    char name[VKR_POSE_NAME_BYTES];
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstTriangle;
    uint32_t triangleCount;
    size_t vertexOffset; // heads: file offset of the surface's positions
} vkrPoseSurface_t;

// Borrows two things, the file bytes and the skeleton; both must outlive the mesh.
typedef struct
{
    const unsigned char* bytes; // borrowed: vertices are read from it when skinning
    size_t byteCount;
    const vkrPoseSkeleton_t* skeleton;
    uint32_t surfaceCount;
    uint32_t vertexCount;
    uint32_t triangleCount;
    uint32_t weightCount;
    vkrPoseSurface_t surfaces[VKR_POSE_SURFACE_MAX_SURFACES];
    // One offset per vertex, because MDM vertices vary in length with their number of weights and
    // cannot be found by multiplying an index.
    size_t vertexOffset[VKR_POSE_SKIN_MAX_VERTICES];
    // 16 bits are enough for an index, as a mesh has at most 4096 vertices.
    uint16_t triangle[VKR_POSE_SURFACE_MAX_TRIANGLES][3];
    // Runs parallel to triangle, so one surface may span several regions. Being unsigned, it
    // cannot hold VKR_POSE_REGION_NONE: -1 would read back as 255.
    uint8_t region[VKR_POSE_SURFACE_MAX_TRIANGLES];
    uint32_t ready;
} vkrPoseSkinMesh_t;

// Needs no offset per vertex: MD3 positions have a fixed size, so the surface's vertexOffset is a
// sufficient base. There is no skeleton either, as MD3 animates vertices directly.
typedef struct
{
    const unsigned char* bytes; // borrowed
    size_t byteCount;
    uint32_t frameCount;
    uint32_t surfaceCount;
    uint32_t vertexCount;
    uint32_t triangleCount;
    vkrPoseSurface_t surfaces[VKR_POSE_SURFACE_MAX_SURFACES];
    uint16_t triangle[VKR_POSE_SURFACE_MAX_TRIANGLES][3];
    uint32_t ready;
} vkrPoseHeadMesh_t;

typedef struct
{
    char name[VKR_POSE_NAME_BYTES];
    vkrPoseSkinMesh_t model;
} vkrPoseSkinEntry_t;

typedef struct
{
    char name[VKR_POSE_NAME_BYTES];
    vkrPoseHeadMesh_t model;
} vkrPoseHeadEntry_t;

// With 8-byte size_t this comes to about 1.7 million bytes, mostly the 16 body meshes, so it does
// not belong on the stack.
typedef struct
{
    size_t borrowedBytes;
    uint32_t meshCount;
    uint32_t headCount;
    vkrPoseSkinEntry_t meshes[VKR_POSE_SURFACE_MAX_MESHES];
    vkrPoseHeadEntry_t heads[VKR_POSE_SURFACE_MAX_HEADS];
} vkrPoseSurfaceRegistry_t;

// ---- evaluation ----

typedef struct
{
    // VKR_PoseMathInit comes before the first evaluation; the evaluators take the table as const,
    // so one table can serve many poses.
    uint32_t ready;
    float sine[VKR_POSE_TABLE_SIZE];
} vkrPoseMath_t;

// Ties seven tags to one skeleton. The tags are copies and no mesh pointer is kept, but the
// skeleton must outlive the attachment.
typedef struct
{
    const vkrPoseSkeleton_t* skeleton;
    uint32_t closureCount;
    // Parent-first order lets one forward pass pose the bones, each finding its parent already
    // done.
    uint32_t closure[VKR_POSE_MAX_CLOSURE]; // every bone after its parent
    // The inverse of closure: if closure[2] is 17, boneToClosure[17] is 2.
    int32_t boneToClosure[VKR_POSE_MAX_BONES];
    vkrPoseTag_t tags[VKR_POSE_ANCHORS];
    uint32_t ready;
} vkrPoseAttachment_t;

// The two frames may come from different skeleton objects, so a blend can cross animation files;
// PoseSkeletonsCompatible tells whether two such objects match. A backlerp of 0.25 means three
// parts current to one part old.
typedef struct
{
    const vkrPoseSkeleton_t* currentModel;
    const vkrPoseSkeleton_t* oldModel;
    uint32_t currentFrame;
    uint32_t oldFrame;
    float backlerp; // 0 shows the current frame, 1 the old one
} vkrPoseFramePair_t;

typedef struct
{
    vkrPoseFramePair_t legs;
    vkrPoseFramePair_t torso;
    float origin[3];
    float axis[3][3];      // rows: forward, left, up
    float torsoAxis[3][3]; // the torso's extra rotation
    int32_t mode;          // vkrPoseMathMode_t
} vkrPoseInput_t;

typedef struct
{
    float origin[3];
    float axis[3][3];
} vkrPoseAnchor_t;

// The same index means the same anchor in both arrays, once in model space and once in the world.
typedef struct
{
    vkrPoseAnchor_t model[VKR_POSE_ANCHORS];
    vkrPoseAnchor_t world[VKR_POSE_ANCHORS];
    uint32_t evaluatedBones;
} vkrPoseResult_t;

// The head has frames and a backlerp of its own because its MD3 animation is independent of the
// legs and torso clips.
typedef struct
{
    uint32_t currentFrame;
    uint32_t oldFrame;
    float backlerp;
    float origin[3];
    float axis[3][3];
} vkrPoseHeadInput_t;

typedef struct
{
    float mins[3];
    float maxs[3];
} vkrPoseBounds_t;

// Holds moved vertices but no triangles; those stay in body and head, so both meshes must outlive
// the skin for the ray test to work.
typedef struct
{
    const vkrPoseSkinMesh_t* body;
    const vkrPoseHeadMesh_t* head;
    uint32_t vertexCount;
    uint32_t evaluatedBones;
    // Head vertex i is at body->vertexCount + i: with 3000 body vertices, head vertex 5 is entry
    // 3005.
    float vertices[VKR_POSE_SURFACE_MAX_VERTICES][3]; // body first, then head
    vkrPoseBounds_t bounds;
    vkrPoseBounds_t bodyBounds[VKR_POSE_SURFACE_MAX_SURFACES];
    vkrPoseBounds_t headBounds[VKR_POSE_SURFACE_MAX_SURFACES];
    uint32_t ready;
} vkrPoseSkin_t;

typedef struct
{
    // Head is bit 1, body 2 and legs 4, so a ray through head and legs gives 5 even though region
    // names only the nearer one.
    uint32_t hitMask; // 1 << region for every region hit
    int32_t region;   // vkrPoseRegion_t of the nearest hit
    double fraction;
    double regionFraction[3];
    uint32_t surface;
    uint32_t triangle;
    float point[3];
    float normal[3]; // unit, facing against the ray
    uint32_t surfacesTested;
    uint32_t trianglesTested;
} vkrPoseSurfaceHit_t;

// ---- assets (vkr_pose_math_assets.cpp) ----

const char* VKR_PoseStatusString(int status);
const char* VKR_PoseAnchorName(int anchor);
int PoseValidAxis(const float axis[3][3]);
// To the compiler the parameter is a plain pointer, so the caller must see to it that all 64 bytes
// are there.
int PoseValidName(const unsigned char field[VKR_POSE_NAME_BYTES]);
vkrPoseStatus_t VKR_PoseLoadSkeleton(vkrPoseSkeleton_t* out, const unsigned char* data,
                                     size_t size);
vkrPoseStatus_t VKR_PoseLoadMesh(vkrPoseMesh_t* out, const unsigned char* data, size_t size);
// Run this before the first lookup, since lookups depend on the entry counts.
void VKR_PoseRegistryInit(vkrPoseRegistry_t* registry);
vkrPoseStatus_t VKR_PoseRegistrySkeleton(vkrPoseRegistry_t* registry, const char* name,
                                         vkrPoseLoadBytes_t load, void* user,
                                         const vkrPoseSkeleton_t** out);
vkrPoseStatus_t VKR_PoseRegistryMesh(vkrPoseRegistry_t* registry, const char* name,
                                     vkrPoseLoadBytes_t load, void* user,
                                     const vkrPoseMesh_t** out);

// ---- surfaces (vkr_pose_math_surfaces.cpp) ----

vkrPoseStatus_t VKR_PoseLoadSkin(vkrPoseSkinMesh_t* out, const unsigned char* data, size_t size,
                                 const vkrPoseSkeleton_t* skeleton);
vkrPoseStatus_t VKR_PoseLoadHead(vkrPoseHeadMesh_t* out, const unsigned char* data, size_t size);
void VKR_PoseSurfaceRegistryInit(vkrPoseSurfaceRegistry_t* registry);
// The cached mesh keeps the skeleton pointer, so a skeleton from a vkrPoseRegistry_t requires that
// registry to live as long as this one.
vkrPoseStatus_t VKR_PoseSurfaceRegistryBody(vkrPoseSurfaceRegistry_t* registry, const char* name,
                                            const vkrPoseSkeleton_t* skeleton,
                                            vkrPoseLoadBytes_t load, void* user,
                                            const vkrPoseSkinMesh_t** out);
vkrPoseStatus_t VKR_PoseSurfaceRegistryHead(vkrPoseSurfaceRegistry_t* registry, const char* name,
                                            vkrPoseLoadBytes_t load, void* user,
                                            const vkrPoseHeadMesh_t** out);
// Same bone count and torso parent and, for different objects, every bone equal
// in name, parent, torso weight and flags.
int PoseSkeletonsCompatible(const vkrPoseSkeleton_t* a, const vkrPoseSkeleton_t* b);

// ---- evaluation (vkr_pose_math_eval.cpp) ----

vkrPoseStatus_t VKR_PoseMathInit(vkrPoseMath_t* math);
// Prepare once for a mesh and skeleton pair, then call VKR_PoseEvaluate for each pose; the
// attachment is const there.
vkrPoseStatus_t VKR_PosePrepareAttachment(vkrPoseAttachment_t* out, const vkrPoseMesh_t* mesh,
                                          const vkrPoseSkeleton_t* skeleton);
vkrPoseStatus_t VKR_PoseEvaluate(const vkrPoseMath_t* math, const vkrPoseAttachment_t* attachment,
                                 const vkrPoseInput_t* input, vkrPoseResult_t* out);
vkrPoseStatus_t PoseEvaluateBones(const vkrPoseMath_t* math, const vkrPoseSkeleton_t* reference,
                                  uint32_t count, const uint32_t* closure,
                                  const int32_t* boneToClosure, const vkrPoseInput_t* input,
                                  float (*positions)[3], float (*matrices)[3][3]);
int PoseBlendDirection(const float old[3], const float current[3], double front, int fast,
                       float out[3]);

// ---- skinning and ray test (vkr_pose_math_skin.cpp) ----

vkrPoseStatus_t VKR_PoseSkinEvaluate(const vkrPoseMath_t* math, const vkrPoseSkinMesh_t* body,
                                     const vkrPoseHeadMesh_t* head, const vkrPoseInput_t* input,
                                     const vkrPoseHeadInput_t* headInput, vkrPoseSkin_t* out);
// Fractions run along from to to: with x going from 0 to 200, a hit at 0.25 lies at x = 50.
vkrPoseStatus_t VKR_PoseSkinRaycast(const vkrPoseSkin_t* skin, const float from[3],
                                    const float to[3], double maxFraction,
                                    vkrPoseSurfaceHit_t* out);
// Takes the ray as start plus t * delta, with limit as the largest t of interest; delta is the
// whole segment, not a unit direction.
int PoseRayBounds(const double start[3], const double delta[3], double limit,
                  const vkrPoseBounds_t* bounds);
// Returns nothing: a hit shows only in out, which is shared across triangles and so must be set up
// before the first call.
void PoseRayTriangle(const float a[3], const float b[3], const float c[3], const double start[3],
                     const double delta[3], double limit, int region, uint32_t surface,
                     uint32_t triangle, vkrPoseSurfaceHit_t* out);
