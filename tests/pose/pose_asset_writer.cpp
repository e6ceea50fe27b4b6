/*
 * Builds binary model files in memory from plain descriptions: a skeleton with frames (MDXK), a
 * weighted mesh with tags (MDMK) and a vertex-animated model (VXP3). Each Build function first
 * adds up the block sizes, allocates one zero-filled buffer and then writes fields at computed
 * offsets, so a field that is not written reads as zero. The Put helpers do not check bounds, so a
 * size formula and the writes that depend on it must change together. The Character functions
 * return ready descriptions for these builders, and the mesh refers to bones by their position in
 * the skeleton's list.
 */
#include "pose_asset_writer.h"

#include <cstring>

namespace
{
// Writes no terminator and relies on the zero-filled buffer for it. A name of width characters or
// more is cut and fills the field without a terminating zero.
void PutName(Bytes& b, size_t at, const std::string& name, size_t width = 64)
{
    for (size_t i = 0; i < name.size() && i < width; i++)
        b[at + i] = (unsigned char)name[i];
}

// Low byte first. Going through uint16_t keeps the bit pattern of a negative value: -16384 is
// 0xC000 and is stored as 00 C0.
void PutI16(Bytes& b, size_t at, int16_t v)
{
    uint16_t u = (uint16_t)v;
    b[at] = (unsigned char)(u & 0xFF);
    b[at + 1] = (unsigned char)(u >> 8);
}

void PutMagic(Bytes& b, size_t at, const char* magic)
{
    std::memcpy(&b[at], magic, 4);
}

// Angles are 16-bit with 65536 steps to a full turn, so 16384 is a quarter turn. A negative pitch
// points up.
const int16_t kUp = -16384;  // offset pitch for straight up
const int16_t kDown = 16384; // straight down
const int16_t kLeft = 16384; // yaw towards +y
} // namespace

// Shifting out one byte at a time gives little-endian output whatever the byte order of the host.
void PutU32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)(v >> (8 * i));
}

// Copies the bits of the float unchanged, where a cast would convert the value to an integer.
void PutF32(Bytes& b, size_t at, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    PutU32(b, at, u);
}

// Each byte is widened before the shift; as a plain int, a top byte of 128 or more would overflow
// when shifted by 24.
uint32_t GetU32(const Bytes& b, size_t at)
{
    return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) |
           ((uint32_t)b[at + 3] << 24);
}

// The layout is a 96-byte header, 80 bytes a bone and, for each frame, 52 bytes plus 12 a bone.
// With 20 bones and 2 frames that is 96 + 1600 + 2 * 292 = 2280 bytes.
Bytes BuildMdx(const MdxDesc& desc)
{
    uint32_t count = (uint32_t)desc.bones.size();
    size_t stride = 52 + 12 * (size_t)count;
    size_t boneBytes = 80 * (size_t)count;
    size_t frameBytes = stride * desc.frames;
    // bonesFirst swaps the two blocks without changing the total size, so a reader has to follow
    // the header offsets and cannot assume an order.
    size_t bonesOffset = desc.bonesFirst ? 96 : 96 + frameBytes;
    size_t framesOffset = desc.bonesFirst ? 96 + boneBytes : 96;
    Bytes b(96 + boneBytes + frameBytes, 0);
    PutMagic(b, 0, "MDXK");
    PutU32(b, 4, 2);
    PutName(b, 8, "test");
    PutU32(b, 72, desc.frames);
    PutU32(b, 76, count);
    PutU32(b, 80, (uint32_t)framesOffset);
    PutU32(b, 84, (uint32_t)bonesOffset);
    PutU32(b, 88, desc.torsoParent);
    PutU32(b, 92, (uint32_t)b.size());
    for (uint32_t i = 0; i < count; i++)
    {
        size_t at = bonesOffset + 80 * (size_t)i;
        const MdxBoneDesc& bone = desc.bones[i];
        PutName(b, at, bone.name);
        // A root's parent of -1 is stored as 0xFFFFFFFF.
        PutU32(b, at + 64, (uint32_t)bone.parent);
        PutF32(b, at + 68, bone.torsoWeight);
        PutF32(b, at + 72, bone.parentDistance);
        PutU32(b, at + 76, i);
    }
    for (uint32_t f = 0; f < desc.frames; f++)
    {
        size_t at = framesOffset + stride * f;
        // These 13 floats are the 52 fixed bytes of a frame. The callback receives the defaults
        // and may replace just some of them, as CharacterSkeleton does with the last three.
        float floats[13] = {-20, -20, 0, 20, 20, 70, 0, 0, 0, 40, 0, 0, 30};
        if (desc.frameFloats)
            desc.frameFloats(f, floats);
        for (int i = 0; i < 13; i++)
            PutF32(b, at + 4 * i, floats[i]);
        for (uint32_t i = 0; i < count; i++)
        {
            // Six 16-bit values make up the 12 bytes of a bone in a frame. Without a callback each
            // frame repeats the bone's resting offset angles.
            int16_t v[6] = {0, 0, 0, 0, desc.bones[i].offsetPitch, desc.bones[i].offsetYaw};
            if (desc.values)
                desc.values(f, i, v);
            for (int k = 0; k < 6; k++)
                PutI16(b, at + 52 + 12 * i + 2 * k, v[k]);
        }
    }
    return b;
}

namespace
{
// Must agree with the layout in WriteSurface, because BuildMdm allocates and advances by this
// result. A single card on one bone with one reference takes 176 + 24 + 16 + 4 + 4 * 44 = 396
// bytes.
size_t SurfaceSize(const MdmSurfaceDesc& s)
{
    size_t n = 176 + 12 * s.triangles.size() + 4 * s.vertices.size() + 4 * s.refs.size();
    for (const MdmVertex& v : s.vertices)
        n += 24 + 20 * v.weights.size();
    return n;
}

size_t TagSize(const MdmTagDesc& t)
{
    return 128 + 4 * t.refs.size();
}

// Writes the surface at so in the order header, triangles, vertices, the table at collOff, bone
// references. The block offsets stored in its header count from the start of the surface, not of
// the file.
void WriteSurface(Bytes& b, size_t so, const MdmSurfaceDesc& s)
{
    size_t size = SurfaceSize(s);
    PutName(b, so + 4, s.name);
    PutName(b, so + 68, "shader");
    // A negative distance back to the start of the file: a surface at 100 stores -100, which is
    // 0xFFFFFF9C.
    PutU32(b, so + 140, (uint32_t)(-(int64_t)so));
    size_t triOff = 176;
    size_t vertOff = triOff + 12 * s.triangles.size();
    size_t vertBytes = 0;
    // Vertex records differ in length with their number of weights, so their bytes are summed here
    // and the writing loop below has to step from record to record.
    for (const MdmVertex& v : s.vertices)
        vertBytes += 24 + 20 * v.weights.size();
    size_t collOff = vertOff + vertBytes;
    size_t refOff = collOff + 4 * s.vertices.size();
    PutU32(b, so + 144, (uint32_t)s.vertices.size());
    PutU32(b, so + 148, (uint32_t)vertOff);
    PutU32(b, so + 152, (uint32_t)s.triangles.size());
    PutU32(b, so + 156, (uint32_t)triOff);
    PutU32(b, so + 160, (uint32_t)collOff);
    PutU32(b, so + 164, (uint32_t)s.refs.size());
    PutU32(b, so + 168, (uint32_t)refOff);
    PutU32(b, so + 172, (uint32_t)size);
    for (size_t t = 0; t < s.triangles.size(); t++)
        for (int c = 0; c < 3; c++)
            PutU32(b, so + triOff + 12 * t + 4 * c, s.triangles[t][c]);
    size_t at = so + vertOff;
    for (const MdmVertex& v : s.vertices)
    {
        PutF32(b, at, 1.0f); // normal
        // Bytes 4 to 19 of the record stay zero, which leaves the normal as (1, 0, 0).
        PutU32(b, at + 20, (uint32_t)v.weights.size());
        for (size_t w = 0; w < v.weights.size(); w++)
        {
            size_t wr = at + 24 + 20 * w;
            PutU32(b, wr, (uint32_t)v.weights[w].bone);
            PutF32(b, wr + 4, v.weights[w].weight);
            for (int i = 0; i < 3; i++)
                PutF32(b, wr + 8 + 4 * i, v.weights[w].offset[i]);
        }
        at += 24 + 20 * v.weights.size();
    }
    // An identity table: entry i holds i.
    for (size_t i = 0; i < s.vertices.size(); i++)
        PutU32(b, so + collOff + 4 * i, (uint32_t)i);
    for (size_t i = 0; i < s.refs.size(); i++)
        PutU32(b, so + refOff + 4 * i, (uint32_t)s.refs[i]);
}

void WriteTag(Bytes& b, size_t to, const MdmTagDesc& t)
{
    PutName(b, to, t.name);
    // The matrix is stored row by row: i = 5 is axis[1][2] and lands at byte 84 of the tag.
    for (int i = 0; i < 9; i++)
        PutF32(b, to + 64 + 4 * i, t.axis[i / 3][i % 3]);
    PutU32(b, to + 100, (uint32_t)t.bone);
    for (int i = 0; i < 3; i++)
        PutF32(b, to + 104 + 4 * i, t.offset[i]);
    PutU32(b, to + 116, (uint32_t)t.refs.size());
    // The references start right after the 128 fixed bytes, counted from the start of the tag.
    PutU32(b, to + 120, 128);
    PutU32(b, to + 124, (uint32_t)TagSize(t));
    for (size_t i = 0; i < t.refs.size(); i++)
        PutU32(b, to + 128 + 4 * i, (uint32_t)t.refs[i]);
}
} // namespace

// The layout is a 100-byte header followed by the surfaces and the tags, or the reverse with
// tagsFirst. Both blocks hold records of varying length, so the second offset depends on the
// summed size of the first.
Bytes BuildMdm(const MdmDesc& desc)
{
    size_t surfaceBytes = 0, tagBytes = 0;
    for (const MdmSurfaceDesc& s : desc.surfaces)
        surfaceBytes += SurfaceSize(s);
    for (const MdmTagDesc& t : desc.tags)
        tagBytes += TagSize(t);
    size_t surfacesOffset = desc.tagsFirst ? 100 + tagBytes : 100;
    size_t tagsOffset = desc.tagsFirst ? 100 : 100 + surfaceBytes;
    Bytes b(100 + surfaceBytes + tagBytes, 0);
    PutMagic(b, 0, "MDMK");
    PutU32(b, 4, 3);
    PutName(b, 8, "test");
    PutU32(b, 80, (uint32_t)desc.surfaces.size());
    PutU32(b, 84, (uint32_t)surfacesOffset);
    PutU32(b, 88, (uint32_t)desc.tags.size());
    PutU32(b, 92, (uint32_t)tagsOffset);
    PutU32(b, 96, (uint32_t)b.size());
    // The walk adds the same sizes that were used for the allocation, so each block ends exactly
    // where the next one or the buffer's end lies.
    size_t at = surfacesOffset;
    for (const MdmSurfaceDesc& s : desc.surfaces)
    {
        WriteSurface(b, at, s);
        at += SurfaceSize(s);
    }
    at = tagsOffset;
    for (const MdmTagDesc& t : desc.tags)
    {
        WriteTag(b, at, t);
        at += TagSize(t);
    }
    return b;
}

// The layout is a 108-byte header, 56 bytes a frame, 112 bytes for each tag in each frame, then
// the surfaces.
Bytes BuildMd3(const Md3Desc& desc)
{
    size_t frameBytes = 56 * (size_t)desc.frames;
    size_t tagBytes = 112 * (size_t)desc.frames * desc.tags;
    std::vector<size_t> sizes;
    size_t surfaceBytes = 0;
    for (const Md3SurfaceDesc& s : desc.surfaces)
    {
        // The vertex count comes from frame 0. When it is not zero, positions must hold
        // desc.frames entries with at least that many vertices each, or the writing loop reads
        // past them.
        size_t n = s.positions.empty() ? 0 : s.positions[0].size();
        // For the cube of CharacterHead, with 8 vertices, 12 triangles and 2 frames, this is 108 +
        // 144 + 64 + 128 = 444 bytes plus 68 a shader.
        size_t size =
            108 + 12 * s.triangles.size() + 68 * (size_t)s.shaders + 8 * n + 8 * n * desc.frames;
        sizes.push_back(size);
        surfaceBytes += size;
    }
    Bytes b(108 + frameBytes + tagBytes + surfaceBytes, 0);
    size_t framesOffset = 108, tagsOffset = 108 + frameBytes;
    size_t surfacesOffset = tagsOffset + tagBytes;
    PutMagic(b, 0, "VXP3");
    PutU32(b, 4, 15);
    PutName(b, 8, "head");
    PutU32(b, 76, desc.frames);
    PutU32(b, 80, desc.tags);
    PutU32(b, 84, (uint32_t)desc.surfaces.size());
    PutU32(b, 92, (uint32_t)framesOffset);
    PutU32(b, 96, (uint32_t)tagsOffset);
    PutU32(b, 100, (uint32_t)surfacesOffset);
    PutU32(b, 104, (uint32_t)b.size());
    for (uint32_t f = 0; f < desc.frames; f++)
        PutF32(b, framesOffset + 56 * f + 36, 8.0f); // radius
    // The tags of all frames lie in one run, and each carries the same name.
    for (uint32_t t = 0; t < desc.frames * desc.tags; t++)
    {
        PutName(b, tagsOffset + 112 * t, "tag_head");
        PutF32(b, tagsOffset + 112 * t + 76, 1.0f);
    }
    size_t so = surfacesOffset;
    for (size_t i = 0; i < desc.surfaces.size(); i++)
    {
        const Md3SurfaceDesc& s = desc.surfaces[i];
        size_t n = s.positions.empty() ? 0 : s.positions[0].size();
        PutMagic(b, so, "VXP3");
        PutName(b, so + 4, s.name);
        PutU32(b, so + 72, desc.frames);
        PutU32(b, so + 76, s.shaders);
        PutU32(b, so + 80, (uint32_t)n);
        PutU32(b, so + 84, (uint32_t)s.triangles.size());
        size_t triOff = 108;
        size_t shaderOff = triOff + 12 * s.triangles.size();
        // The 8 bytes a vertex reserved here are not written later and stay zero.
        size_t stOff = shaderOff + 68 * (size_t)s.shaders;
        size_t xyzOff = stOff + 8 * n;
        PutU32(b, so + 88, (uint32_t)triOff);
        PutU32(b, so + 92, (uint32_t)shaderOff);
        PutU32(b, so + 96, (uint32_t)stOff);
        PutU32(b, so + 100, (uint32_t)xyzOff);
        PutU32(b, so + 104, (uint32_t)sizes[i]);
        for (size_t t = 0; t < s.triangles.size(); t++)
            for (int c = 0; c < 3; c++)
                PutU32(b, so + triOff + 12 * t + 4 * c, s.triangles[t][c]);
        for (uint32_t k = 0; k < s.shaders; k++)
            PutName(b, so + shaderOff + 68 * k, "skin");
        // All vertices of one frame come before the next frame. With 8 vertices, vertex 2 of frame
        // 1 is record 10, at byte 80. A record is 8 bytes, of which the three coordinates fill 6.
        for (uint32_t f = 0; f < desc.frames; f++)
            for (size_t v = 0; v < n; v++)
                for (int j = 0; j < 3; j++)
                    PutI16(b, so + xyzOff + 8 * (f * n + v) + 2 * j, s.positions[f][v][j]);
        so += sizes[i];
    }
    return b;
}

// A skeleton of 20 bones in which each parent stands before its children. The torso weight is 0
// for the root, pelvis and legs, 0.5 at the spine and 1 above it.
MdxDesc CharacterSkeleton(uint32_t frames)
{
    MdxDesc desc;
    desc.frames = frames;
    desc.torsoParent = CB_SPINE;
    // The order matters: parents are given as positions in this list, and CharacterMesh uses the
    // positions 7, 8, 10 and 11 for the upper arms and forearms.
    desc.bones = {
        {"Bip01", -1, 0.0f, 0.0f, 0, 0},
        {"Bip01 Pelvis", 0, 0.0f, 2.0f, kUp, 0},
        {"Bip01 Spine", 1, 0.5f, 8.0f, kUp, 0},
        {"Bip01 Spine1", 2, 1.0f, 8.0f, kUp, 0},
        {"Bip01 Neck", 3, 1.0f, 6.0f, kUp, 0},
        {"Bip01 Head", 4, 1.0f, 4.0f, kUp, 0},
        {"Bip01 L Clavicle", 4, 1.0f, 4.0f, 0, kLeft},
        {"Bip01 L UpperArm", 6, 1.0f, 10.0f, kDown, 0},
        {"Bip01 L Forearm", 7, 1.0f, 10.0f, kDown, 0},
        {"Bip01 R Clavicle", 4, 1.0f, 4.0f, 0, (int16_t)-kLeft},
        {"Bip01 R UpperArm", 9, 1.0f, 10.0f, kDown, 0},
        {"Bip01 R Forearm", 10, 1.0f, 10.0f, kDown, 0},
        {"Bip01 L Thigh", 1, 0.0f, 3.0f, 0, kLeft},
        {"Bip01 L Calf", 12, 0.0f, 14.0f, kDown, 0},
        {"Bip01 L Foot", 13, 0.0f, 14.0f, kDown, 0},
        {"Bip01 R Thigh", 1, 0.0f, 3.0f, 0, (int16_t)-kLeft},
        {"Bip01 R Calf", 15, 0.0f, 14.0f, kDown, 0},
        {"Bip01 R Foot", 16, 0.0f, 14.0f, kDown, 0},
        {"Bip01 L Hand", 8, 1.0f, 6.0f, kDown, 0},
        {"Bip01 R Hand", 11, 1.0f, 6.0f, kDown, 0},
    };
    // The lambda keeps its own copy of the bones, because it is called after this function has
    // returned and a reference to the local desc would dangle.
    std::vector<MdxBoneDesc> bones = desc.bones;
    // small per-frame wobble so frames and blends differ
    desc.values = [bones](uint32_t f, uint32_t b, int16_t v[6])
    {
        // The remainder becomes an int before the subtraction, since unsigned arithmetic would
        // wrap below zero. Frame 1, bone 2 gives 59 - 200 = -141. The results depend on frame and
        // bone alone, so each build is repeatable.
        v[0] = (int16_t)((int)((f * 37 + b * 11) % 400) - 200);
        v[1] = (int16_t)((int)((f * 53 + b * 29) % 600) - 300);
        v[2] = (int16_t)((int)((f * 17 + b * 5) % 300) - 150);
        v[3] = 0;
        // The wobble stays within -50 to 49 steps around the resting angle: for frame 1, bone 2 it
        // is 27 - 50 = -23, giving -16407.
        v[4] = (int16_t)(bones[b].offsetPitch + (int)((f * 13 + b * 7) % 100) - 50);
        v[5] = (int16_t)(bones[b].offsetYaw + (int)((f * 19 + b * 3) % 100) - 50);
    };
    // Both steps are exact in binary floating point, so frame 4 gives precisely 1.0 and 30.5.
    desc.frameFloats = [](uint32_t f, float fl[13])
    {
        fl[10] = 0.25f * (float)f;
        fl[11] = 0.0f;
        fl[12] = 30.0f + 0.125f * (float)f;
    };
    return desc;
}

// The tag has an identity axis, sits dz along the bone's third axis and lists that bone as its
// sole reference.
MdmTagDesc AnchorTag(const std::string& name, int32_t bone, float dz)
{
    MdmTagDesc t;
    t.name = name;
    t.bone = bone;
    t.offset[0] = 0.0f;
    t.offset[1] = 0.0f;
    t.offset[2] = dz;
    std::memset(t.axis, 0, sizeof t.axis);
    t.axis[0][0] = t.axis[1][1] = t.axis[2][2] = 1.0f;
    t.refs = {bone};
    return t;
}

namespace
{
// A card of two triangles in the bone's y-z plane, all weight on one bone (or
// split between two).
void AddCard(MdmSurfaceDesc& s, int32_t bone, int32_t second, float halfWidth, float halfHeight)
{
    // Taken before the corners are added, so the triangles index this card's own vertices: the
    // second card on a surface starts at 4.
    uint32_t base = (uint32_t)s.vertices.size();
    const float corners[4][2] = {{-halfWidth, -halfHeight},
                                 {halfWidth, -halfHeight},
                                 {halfWidth, halfHeight},
                                 {-halfWidth, halfHeight}};
    for (const auto& c : corners)
    {
        MdmVertex v;
        // A negative second puts the full weight on one bone. Otherwise each bone gets half, with
        // the same offset applied in its own space, so the vertex lies midway between the two
        // results.
        if (second < 0)
            v.weights.push_back({bone, 1.0f, {0.0f, c[0], c[1]}});
        else
        {
            v.weights.push_back({bone, 0.5f, {0.0f, c[0], c[1]}});
            v.weights.push_back({second, 0.5f, {0.0f, c[0], c[1]}});
        }
        s.vertices.push_back(v);
    }
    // The two triangles share the diagonal from the first corner to the third and have the same
    // winding.
    s.triangles.push_back({base, base + 1, base + 2});
    s.triangles.push_back({base, base + 2, base + 3});
}
} // namespace

MdmDesc CharacterMesh()
{
    MdmDesc desc;
    MdmSurfaceDesc upper;
    upper.name = "u_body";
    for (int32_t bone : {CB_SPINE, CB_SPINE1, CB_NECK})
        AddCard(upper, bone, -1, 4.0f, 4.5f);
    for (int32_t bone : {7, 8, 10, 11})
        AddCard(upper, bone, -1, 1.5f, 5.0f);
    // The references name each bone that the surface's weights use, so a new card on another bone
    // needs an entry here too.
    upper.refs = {CB_SPINE, CB_SPINE1, CB_NECK, 7, 8, 10, 11};
    MdmSurfaceDesc lower;
    lower.name = "l_legs";
    for (int32_t bone : {CB_L_CALF, CB_L_FOOT, CB_R_CALF, CB_R_FOOT})
        AddCard(lower, bone, -1, 2.0f, 6.0f);
    AddCard(lower, CB_PELVIS, CB_L_THIGH, 3.0f, 2.0f); // half on a leg bone: body
    lower.refs = {CB_L_CALF, CB_L_FOOT, CB_R_CALF, CB_R_FOOT, CB_PELVIS, CB_L_THIGH};
    desc.surfaces = {upper, lower};
    desc.tags = {
        AnchorTag("tag_head", CB_HEAD, 4.0f),       AnchorTag("tag_chest", CB_SPINE1, 0.0f),
        AnchorTag("tag_torso", CB_SPINE, 0.0f),     AnchorTag("tag_legleft", CB_L_CALF, 0.0f),
        AnchorTag("tag_legright", CB_R_CALF, 0.0f), AnchorTag("tag_footleft", CB_L_FOOT, 0.0f),
        AnchorTag("tag_footright", CB_R_FOOT, 0.0f)};
    return desc;
}

Md3Desc CharacterHead()
{
    Md3Desc desc;
    desc.frames = 2;
    Md3SurfaceDesc s;
    s.name = "h_head";
    // a cube of half-size 4 units (256 in 1/64), frame 1 shifted by 0.5 units up
    for (uint32_t f = 0; f < 2; f++)
    {
        std::vector<std::array<int16_t, 3>> frame;
        // Bits 0, 1 and 2 of i choose the side in x, y and z. Corner 5 is (256, -256, 256) in
        // frame 0 and (256, -256, 288) in frame 1.
        for (int i = 0; i < 8; i++)
            frame.push_back({(int16_t)((i & 1) ? 256 : -256), (int16_t)((i & 2) ? 256 : -256),
                             (int16_t)(((i & 4) ? 256 : -256) + 32 * (int)f)});
        s.positions.push_back(frame);
    }
    // Each row goes round one face, clockwise seen from outside, in the order -x, +x, -y, +y, -z,
    // +z. The numbers depend on the bit order used for the corners above.
    const uint32_t quads[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                  {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& q : quads)
    {
        s.triangles.push_back({q[0], q[1], q[2]});
        s.triangles.push_back({q[0], q[2], q[3]});
    }
    desc.surfaces = {s};
    return desc;
}
