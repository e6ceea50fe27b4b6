// Writes small MDX skeletons, MDM meshes and MD3 heads in memory for the tests,
// and the synthetic character the tests share (20 bones, "u_" and "l_"
// surfaces, a two-frame head).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef std::vector<unsigned char> Bytes;

struct MdxBoneDesc
{
    std::string name;
    int32_t parent;
    float torsoWeight;
    float parentDistance;
    int16_t offsetPitch; // offset direction, 1/65536 turn
    int16_t offsetYaw;
};

struct MdxDesc
{
    std::vector<MdxBoneDesc> bones;
    uint32_t frames = 2;
    uint32_t torsoParent = 0;
    bool bonesFirst = true;
    // six int16 values of a bone in a frame; defaults to the bone's offset direction
    std::function<void(uint32_t frame, uint32_t bone, int16_t v[6])> values;
    std::function<void(uint32_t frame, float f[13])> frameFloats;
};

struct MdmWeight
{
    int32_t bone;
    float weight;
    float offset[3];
};

struct MdmVertex
{
    std::vector<MdmWeight> weights;
};

struct MdmSurfaceDesc
{
    std::string name;
    std::vector<MdmVertex> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<int32_t> refs; // bone references
};

struct MdmTagDesc
{
    std::string name;
    int32_t bone;
    float offset[3];
    float axis[3][3];
    std::vector<int32_t> refs;
};

struct MdmDesc
{
    std::vector<MdmSurfaceDesc> surfaces;
    std::vector<MdmTagDesc> tags;
    bool tagsFirst = false;
};

struct Md3SurfaceDesc
{
    std::string name;
    // positions[frame][vertex] in 1/64 units
    std::vector<std::vector<std::array<int16_t, 3>>> positions;
    std::vector<std::array<uint32_t, 3>> triangles;
    uint32_t shaders = 1;
};

struct Md3Desc
{
    uint32_t frames = 2;
    uint32_t tags = 1;
    std::vector<Md3SurfaceDesc> surfaces;
};

Bytes BuildMdx(const MdxDesc& desc);
Bytes BuildMdm(const MdmDesc& desc);
Bytes BuildMd3(const Md3Desc& desc);

void PutU32(Bytes& b, size_t at, uint32_t v);
void PutF32(Bytes& b, size_t at, float v);
uint32_t GetU32(const Bytes& b, size_t at);

// The shared test character.
MdxDesc CharacterSkeleton(uint32_t frames);
MdmDesc CharacterMesh();
Md3Desc CharacterHead();
MdmTagDesc AnchorTag(const std::string& name, int32_t bone, float dz);

// Index of the character's bones.
enum
{
    CB_ROOT = 0,
    CB_PELVIS = 1,
    CB_SPINE = 2,
    CB_SPINE1 = 3,
    CB_NECK = 4,
    CB_HEAD = 5,
    CB_L_THIGH = 12,
    CB_L_CALF = 13,
    CB_L_FOOT = 14,
    CB_R_THIGH = 15,
    CB_R_CALF = 16,
    CB_R_FOOT = 17,
    CB_COUNT = 20
};
