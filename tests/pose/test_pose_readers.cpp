// MDX, MDM and MD3 readers and their caches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "pose_asset_writer.h"
#include "pose_fixture.h"
#include "vkr_pose_math.h"

namespace
{
// Builds the smallest valid skeleton shape: bone 0 gets parent -1 and is the one root, and bone i
// hangs from bone i - 1. Tests damage one field of this chain, so a refusal can be traced to that
// field.
MdxDesc ChainSkeleton(uint32_t bones, uint32_t frames)
{
    MdxDesc desc;
    desc.frames = frames;
    for (uint32_t i = 0; i < bones; i++)
        desc.bones.push_back({"bone" + std::to_string(i), (int32_t)i - 1, 0.0f, 1.0f, 0, 0});
    return desc;
}

// Loads into a throwaway skeleton and hands back only the status. A loaded skeleton keeps a
// pointer to the caller's bytes, so it must not outlive them; here it dies inside the call, which
// is why a temporary from BuildMdx can be passed straight in.
int LoadMdx(const Bytes& b)
{
    std::unique_ptr<vkrPoseSkeleton_t> s(new vkrPoseSkeleton_t);
    int status = VKR_PoseLoadSkeleton(s.get(), b.data(), b.size());
    // Every refused load that goes through this helper also checks that ready is 0, so a half-read
    // skeleton can't pass for a usable one.
    if (status != VKR_POSE_OK)
    {
        EXPECT_EQ(s->ready, 0u);
    }
    return status;
}

int LoadMdm(const Bytes& b)
{
    std::unique_ptr<vkrPoseMesh_t> m(new vkrPoseMesh_t);
    int status = VKR_PoseLoadMesh(m.get(), b.data(), b.size());
    if (status != VKR_POSE_OK)
    {
        EXPECT_EQ(m->ready, 0u);
    }
    return status;
}

int LoadMd3(const Bytes& b)
{
    std::unique_ptr<vkrPoseHeadMesh_t> h(new vkrPoseHeadMesh_t);
    int status = VKR_PoseLoadHead(h.get(), b.data(), b.size());
    if (status != VKR_POSE_OK)
    {
        EXPECT_EQ(h->ready, 0u);
    }
    return status;
}

// Finds a bone record by the offset stored at byte 84 of the file rather than a fixed position,
// since the writer can put the frames ahead of the bones. Records are 80 bytes apart: bone 1
// starts 80 bytes into the block, so its field at +68 lies 148 bytes in.
size_t BoneRecord(const Bytes& mdx, uint32_t bone)
{
    return GetU32(mdx, 84) + 80 * (size_t)bone;
}

// One triangle whose three vertices are each split between bones 0 and 1 with the given weights,
// plus a tag on bone 1. The weights are passed through unchecked, so a caller can ask for a sum
// other than 1. With 0.5 and 0.5 the mesh loads, and the refusal tests start from that.
MdmDesc OneSurfaceMesh(float w0, float w1)
{
    MdmDesc desc;
    MdmSurfaceDesc s;
    s.name = "u_test";
    for (int i = 0; i < 3; i++)
    {
        MdmVertex v;
        v.weights.push_back({0, w0, {0, (float)i, 0}});
        v.weights.push_back({1, w1, {0, (float)i, 0}});
        s.vertices.push_back(v);
    }
    s.triangles = {{0, 1, 2}};
    // Lists both bones the weights use; a weight on a bone missing from this list is refused as
    // bad topology.
    s.refs = {0, 1};
    desc.surfaces = {s};
    desc.tags = {AnchorTag("tag_head", 1, 0.0f)};
    return desc;
}
} // namespace

// The two lookups treat unknown numbers differently: a status outside the table, even a negative
// one, still gives printable text, while an anchor index past 6 gives a null pointer that the
// caller has to test for.
TEST(PoseStatus, TextsAndAnchors)
{
    EXPECT_STREQ(VKR_PoseStatusString(VKR_POSE_OK), "ok");
    EXPECT_STREQ(VKR_PoseStatusString(VKR_POSE_BAD_TOPOLOGY), "bad topology");
    EXPECT_STREQ(VKR_PoseStatusString(VKR_POSE_NOT_FOUND), "not found");
    EXPECT_STREQ(VKR_PoseStatusString(9), "unknown");
    EXPECT_STREQ(VKR_PoseStatusString(-1), "unknown");
    EXPECT_STREQ(VKR_PoseAnchorName(0), "tag_head");
    EXPECT_STREQ(VKR_PoseAnchorName(6), "tag_footright");
    EXPECT_EQ(VKR_PoseAnchorName(7), nullptr);
}

TEST(PoseSkeletonReader, LoadsTheCharacter)
{
    Bytes mdx = BuildMdx(CharacterSkeleton(4));
    std::unique_ptr<vkrPoseSkeleton_t> s(new vkrPoseSkeleton_t);
    ASSERT_EQ(VKR_PoseLoadSkeleton(s.get(), mdx.data(), mdx.size()), VKR_POSE_OK);
    EXPECT_EQ(s->ready, VKR_POSE_READY);
    EXPECT_EQ(s->boneCount, 20u);
    EXPECT_EQ(s->frameCount, 4u);
    EXPECT_EQ(s->torsoParent, (uint32_t)CB_SPINE);
    // A frame takes 52 fixed bytes and 12 for each bone, so 20 bones make 292 bytes.
    EXPECT_EQ(s->frameStride, 52u + 12u * 20u);
    EXPECT_STREQ(s->bones[CB_L_THIGH].name, "Bip01 L Thigh");
    EXPECT_EQ(s->bones[CB_L_CALF].parent, CB_L_THIGH);
    // The skeleton points into the file buffer instead of holding a copy, so mdx has to stay alive
    // and unmoved as long as s is used.
    EXPECT_EQ(s->bytes, mdx.data());
}

// Checks both sides of each limit: 128 bones and 8192 frames load, one more of either does not.
TEST(PoseSkeletonReader, CountLimits)
{
    EXPECT_EQ(LoadMdx(BuildMdx(ChainSkeleton(128, 1))), VKR_POSE_OK);
    EXPECT_EQ(LoadMdx(BuildMdx(ChainSkeleton(1, 8192))), VKR_POSE_OK);
    EXPECT_EQ(LoadMdx(BuildMdx(ChainSkeleton(129, 1))), VKR_POSE_LIMIT);
    Bytes b = BuildMdx(ChainSkeleton(1, 8192));
    // Byte 72 holds the frame count. The file still carries data for 8192 frames, so the limit
    // status, and not a range status, shows that the count is judged before the size of the frame
    // block.
    PutU32(b, 72, 8193);
    EXPECT_EQ(LoadMdx(b), VKR_POSE_LIMIT);
    PutU32(b, 72, 0);
    EXPECT_EQ(LoadMdx(b), VKR_POSE_LIMIT);
    // 128 bones by 8192 frames needs 13 MB: the 8 MiB file limit answers first
    Bytes big(8388609, 0);
    // Both the missing destination and the size are wrong here; the argument is checked first.
    EXPECT_EQ(VKR_PoseLoadSkeleton(nullptr, big.data(), big.size()), VKR_POSE_BAD_ARGUMENT);
    // The buffer is one byte over 8 MiB and all zero, so it has no valid magic either. The limit
    // status shows that the size is tested before the contents are read.
    EXPECT_EQ(LoadMdx(big), VKR_POSE_LIMIT);
}

// A skeleton needs exactly one root, parents that exist, no loops and unique bone names. Parents
// need not come before their children in the file.
TEST(PoseSkeletonReader, Topology)
{
    // The chain runs 3, 0, 1, 2 from the root, so bone 0 names a parent with a higher index. A
    // reader that assumed parents come first would wrongly refuse it.
    MdxDesc forward = ChainSkeleton(4, 1);
    forward.bones[0].parent = 3;
    forward.bones[3].parent = -1;
    forward.bones[1].parent = 0;
    forward.bones[2].parent = 1;
    EXPECT_EQ(LoadMdx(BuildMdx(forward)), VKR_POSE_OK);

    MdxDesc twoRoots = ChainSkeleton(4, 1);
    twoRoots.bones[2].parent = -1;
    EXPECT_EQ(LoadMdx(BuildMdx(twoRoots)), VKR_POSE_BAD_TOPOLOGY);
    MdxDesc self = ChainSkeleton(4, 1);
    self.bones[2].parent = 2;
    EXPECT_EQ(LoadMdx(BuildMdx(self)), VKR_POSE_BAD_TOPOLOGY);
    // Bones 2 and 3 name each other. Both parents are in range, neither bone is its own parent and
    // bone 0 is still the only root, so only following the links upward finds the loop.
    MdxDesc cycle = ChainSkeleton(4, 1);
    cycle.bones[2].parent = 3;
    cycle.bones[3].parent = 2;
    EXPECT_EQ(LoadMdx(BuildMdx(cycle)), VKR_POSE_BAD_TOPOLOGY);
    MdxDesc beyond = ChainSkeleton(4, 1);
    beyond.bones[1].parent = 4;
    EXPECT_EQ(LoadMdx(BuildMdx(beyond)), VKR_POSE_BAD_TOPOLOGY);
    MdxDesc twins = ChainSkeleton(4, 1);
    twins.bones[3].name = twins.bones[1].name;
    EXPECT_EQ(LoadMdx(BuildMdx(twins)), VKR_POSE_BAD_TOPOLOGY);
    MdxDesc torso = ChainSkeleton(4, 1);
    // With four bones the valid indices are 0 to 3, so 4 is the first one past the end.
    torso.torsoParent = 4;
    EXPECT_EQ(LoadMdx(BuildMdx(torso)), VKR_POSE_BAD_TOPOLOGY);
}

// A bone name is 1 to 63 characters long. Byte 127 and bytes above it are refused; 200 becomes
// negative where char is signed, so a plain signed comparison with 127 would let it through.
TEST(PoseSkeletonReader, NameRule)
{
    MdxDesc desc = ChainSkeleton(2, 1);
    desc.bones[1].name = std::string(63, 'a');
    EXPECT_EQ(LoadMdx(BuildMdx(desc)), VKR_POSE_OK);
    desc.bones[1].name = std::string(64, 'a');
    EXPECT_EQ(LoadMdx(BuildMdx(desc)), VKR_POSE_BAD_FORMAT);
    desc.bones[1].name = std::string("bad") + (char)127;
    EXPECT_EQ(LoadMdx(BuildMdx(desc)), VKR_POSE_BAD_FORMAT);
    desc.bones[1].name = std::string("bad") + (char)200;
    EXPECT_EQ(LoadMdx(BuildMdx(desc)), VKR_POSE_BAD_FORMAT);
    desc.bones[1].name = "";
    EXPECT_EQ(LoadMdx(BuildMdx(desc)), VKR_POSE_BAD_FORMAT);
}

// Each case damages a fresh copy of one good file in a single way, so the expected status belongs
// to that damage alone.
TEST(PoseSkeletonReader, RefusesBrokenFiles)
{
    const Bytes good = BuildMdx(ChainSkeleton(3, 2));
    struct Case
    {
        const char* what;
        std::function<void(Bytes&)> edit;
        int status;
    };
    const float nan = std::nanf("");
    // Offsets below 96 are header fields: 80 is where the frames start, 84 where the bones start
    // and 92 the end of the file. The end offset must match the real size, so 4 bytes less is
    // refused. Not-a-number values have their own status, apart from finite values that are out of
    // range.
    const Case cases[] = {
        {"magic", [](Bytes& b) { b[0] = 'X'; }, VKR_POSE_BAD_FORMAT},
        {"version", [](Bytes& b) { PutU32(b, 4, 3); }, VKR_POSE_BAD_FORMAT},
        {"truncated", [](Bytes& b) { b.resize(b.size() - 1); }, VKR_POSE_BAD_RANGE},
        {"header only", [](Bytes& b) { b.resize(95); }, VKR_POSE_BAD_RANGE},
        {"end offset", [](Bytes& b) { PutU32(b, 92, (uint32_t)b.size() - 4); }, VKR_POSE_BAD_RANGE},
        {"frames inside header", [](Bytes& b) { PutU32(b, 80, 95); }, VKR_POSE_BAD_RANGE},
        {"frames past end", [](Bytes& b) { PutU32(b, 80, (uint32_t)b.size() + 1); },
         VKR_POSE_BAD_RANGE},
        {"blocks overlap", [](Bytes& b) { PutU32(b, 80, GetU32(b, 84)); }, VKR_POSE_BAD_RANGE},
        {"torso weight", [](Bytes& b) { PutF32(b, BoneRecord(b, 1) + 68, 1.5f); },
         VKR_POSE_BAD_RANGE},
        {"negative distance", [](Bytes& b) { PutF32(b, BoneRecord(b, 1) + 72, -1.0f); },
         VKR_POSE_BAD_RANGE},
        {"nan weight", [nan](Bytes& b) { PutF32(b, BoneRecord(b, 1) + 68, nan); },
         VKR_POSE_NONFINITE},
        {"nan frame", [nan](Bytes& b) { PutF32(b, GetU32(b, 80) + 4 * 6, nan); },
         VKR_POSE_NONFINITE},
        {"negative radius", [](Bytes& b) { PutF32(b, GetU32(b, 80) + 36, -0.5f); },
         VKR_POSE_BAD_RANGE},
    };
    for (const Case& c : cases)
    {
        Bytes b = good;
        c.edit(b);
        // The case name is printed on failure, because the line number is the same for all the
        // cases.
        EXPECT_EQ(LoadMdx(b), c.status) << c.what;
    }
    std::unique_ptr<vkrPoseSkeleton_t> s(new vkrPoseSkeleton_t);
    EXPECT_EQ(VKR_PoseLoadSkeleton(s.get(), nullptr, 100), VKR_POSE_BAD_ARGUMENT);
    // frames before the bones are as good as after
    MdxDesc framesFirst = ChainSkeleton(3, 2);
    framesFirst.bonesFirst = false;
    EXPECT_EQ(LoadMdx(BuildMdx(framesFirst)), VKR_POSE_OK);
}

TEST(PoseMeshReader, LoadsTheCharacterTags)
{
    Bytes mdm = BuildMdm(CharacterMesh());
    std::unique_ptr<vkrPoseMesh_t> m(new vkrPoseMesh_t);
    ASSERT_EQ(VKR_PoseLoadMesh(m.get(), mdm.data(), mdm.size()), VKR_POSE_OK);
    EXPECT_EQ(m->tagCount, 7u);
    // This is the highest bone index the mesh uses. A skeleton with fewer bones than that can't
    // carry the mesh.
    EXPECT_EQ(m->maxReferencedBone, (uint32_t)CB_R_FOOT);
    EXPECT_STREQ(m->tags[0].name, "tag_head");
    EXPECT_EQ(m->tags[0].bone, (uint32_t)CB_HEAD);
    EXPECT_FLOAT_EQ(m->tags[0].offset[2], 4.0f);
    MdmDesc tagsFirst = CharacterMesh();
    tagsFirst.tagsFirst = true;
    EXPECT_EQ(LoadMdm(BuildMdm(tagsFirst)), VKR_POSE_OK);
}

TEST(PoseMeshReader, WeightSums)
{
    EXPECT_EQ(LoadMdm(BuildMdm(OneSurfaceMesh(0.5f, 0.4985f))), VKR_POSE_OK);
    EXPECT_EQ(LoadMdm(BuildMdm(OneSurfaceMesh(0.5f, 0.497f))), VKR_POSE_BAD_RANGE);
    EXPECT_EQ(LoadMdm(BuildMdm(OneSurfaceMesh(0.5f, 0.503f))), VKR_POSE_BAD_RANGE);
    EXPECT_EQ(LoadMdm(BuildMdm(OneSurfaceMesh(-0.5f, 1.5f))), VKR_POSE_BAD_RANGE);
}

TEST(PoseMeshReader, TagBlockInsideSurfaceBlock)
{
    Bytes b = BuildMdm(OneSurfaceMesh(0.5f, 0.5f));
    // Proves the file loads before the edit, so the refusal below can only come from the stretched
    // surface. The surface starts at byte 100 and its end offset counts from there, hence the size
    // minus 100.
    ASSERT_EQ(LoadMdm(b), VKR_POSE_OK);
    // stretch the surface over the tag: every field is still valid on its own
    PutU32(b, 100 + 172, (uint32_t)b.size() - 100);
    EXPECT_EQ(LoadMdm(b), VKR_POSE_BAD_RANGE);
}

// These cases change the description before it is written, so the file is well formed and only its
// meaning is wrong. The damage that a description can't express is done on the bytes after the
// loop.
TEST(PoseMeshReader, RefusesBrokenSurfacesAndTags)
{
    struct Case
    {
        const char* what;
        std::function<void(MdmDesc&)> edit;
        int status;
    };
    // Neighbouring faults get different statuses: a reference to bone 128 is a range error, but a
    // tag sitting on bone 128 is a limit error, and so is a vertex with no weights. A bone that
    // exists but is missing from the reference list is a topology error.
    const Case cases[] = {
        {"tag bone not referenced", [](MdmDesc& m) { m.tags[0].refs = {0}; },
         VKR_POSE_BAD_TOPOLOGY},
        {"tag without references", [](MdmDesc& m) { m.tags[0].refs.clear(); },
         VKR_POSE_BAD_TOPOLOGY},
        {"tag reference repeated",
         [](MdmDesc& m) {
             m.tags[0].refs = {1, 1};
         },
         VKR_POSE_BAD_TOPOLOGY},
        {"tag reference 128",
         [](MdmDesc& m) {
             m.tags[0].refs = {1, 128};
         },
         VKR_POSE_BAD_RANGE},
        {"tag bone 128", [](MdmDesc& m) { m.tags[0].bone = 128; }, VKR_POSE_LIMIT},
        {"flat tag axis", [](MdmDesc& m) { std::memset(m.tags[0].axis, 0, sizeof m.tags[0].axis); },
         VKR_POSE_BAD_FORMAT},
        {"nan tag offset", [](MdmDesc& m) { m.tags[0].offset[1] = std::nanf(""); },
         VKR_POSE_NONFINITE},
        {"tag name twice", [](MdmDesc& m) { m.tags.push_back(m.tags[0]); }, VKR_POSE_BAD_FORMAT},
        {"weight bone unknown", [](MdmDesc& m) { m.surfaces[0].vertices[1].weights[0].bone = 5; },
         VKR_POSE_BAD_TOPOLOGY},
        {"reference repeated",
         [](MdmDesc& m) {
             m.surfaces[0].refs = {0, 1, 0};
         },
         VKR_POSE_BAD_TOPOLOGY},
        {"reference 128",
         [](MdmDesc& m) {
             // Skeletons stop at 128 bones, so 127 is the highest index a reference can hold.
             m.surfaces[0].refs = {0, 1, 128};
         },
         VKR_POSE_BAD_RANGE},
        {"corner out of range", [](MdmDesc& m) { m.surfaces[0].triangles[0][2] = 3; },
         VKR_POSE_BAD_RANGE},
        {"no weights", [](MdmDesc& m) { m.surfaces[0].vertices[0].weights.clear(); },
         VKR_POSE_LIMIT},
        {"surface name", [](MdmDesc& m) { m.surfaces[0].name = ""; }, VKR_POSE_BAD_FORMAT},
        {"33 surfaces",
         [](MdmDesc& m)
         {
             // Pushing a copy of the vector's own first element is allowed even when the vector
             // grows, because push_back must cope with an argument that lives inside it.
             while (m.surfaces.size() < 33)
                 m.surfaces.push_back(m.surfaces[0]);
         },
         VKR_POSE_LIMIT},
    };
    for (const Case& c : cases)
    {
        MdmDesc desc = OneSurfaceMesh(0.5f, 0.5f);
        c.edit(desc);
        EXPECT_EQ(LoadMdm(BuildMdm(desc)), c.status) << c.what;
    }
    Bytes b = BuildMdm(OneSurfaceMesh(0.5f, 0.5f));
    Bytes wrongHeader = b;
    // Byte 140 is counted from the start of the surface, which is at 100 in this file.
    PutU32(wrongHeader, 100 + 140, 0);
    EXPECT_EQ(LoadMdm(wrongHeader), VKR_POSE_BAD_FORMAT);
    Bytes nanLod = b;
    PutF32(nanLod, 72, std::nanf(""));
    EXPECT_EQ(LoadMdm(nanLod), VKR_POSE_NONFINITE);
    Bytes shortFile = b;
    // The file header is 100 bytes long, its last field being the end offset at 96, so 99 bytes
    // can't hold it.
    shortFile.resize(99);
    EXPECT_EQ(LoadMdm(shortFile), VKR_POSE_BAD_RANGE);
    Bytes cut = b;
    cut.resize(b.size() - 8);
    // The end offset is corrected to the shortened size. Without this the mismatch there would be
    // enough for a refusal, and the test would not show that the blocks inside the file are
    // checked against the end.
    PutU32(cut, 96, (uint32_t)cut.size());
    EXPECT_EQ(LoadMdm(cut), VKR_POSE_BAD_RANGE);
}

namespace
{
// Stands in for the disk: file contents by name, and a count of the lookups that found a file. The
// count lets tests tell a cache hit from a second load.
struct Files
{
    std::map<std::string, Bytes> files;
    int loads = 0;
};

// Loader callback for the registries; user is the Files object. It returns 1 and lends pointers
// into the map, or returns 0 and leaves data and size untouched. Nothing is copied, so the entries
// must not be changed or removed while a registry still uses them.
int LoadFromFiles(void* user, const char* name, const unsigned char** data, size_t* size)
{
    Files* f = static_cast<Files*>(user);
    auto it = f->files.find(name);
    if (it == f->files.end())
        return 0;
    f->loads++;
    *data = it->second.data();
    *size = it->second.size();
    return 1;
}
} // namespace

// Walks one registry through a first load, a cache hit, failures and a full table. The steps build
// on each other, so the counts checked later depend on the earlier order.
TEST(PoseRegistry, CachesByNameAndKeepsToLimits)
{
    std::unique_ptr<vkrPoseRegistry_t> r(new vkrPoseRegistry_t);
    VKR_PoseRegistryInit(r.get());
    Files files;
    for (int i = 0; i < 11; i++)
        files.files["s" + std::to_string(i) + ".mdx"] = BuildMdx(ChainSkeleton(2, 1 + i));
    files.files["broken.mdx"] = Bytes(50, 0);
    const vkrPoseSkeleton_t* out = nullptr;
    // Without a loader an uncached name can't be fetched, so this is a bad argument; once the name
    // is cached, the same call below succeeds.
    EXPECT_EQ(VKR_PoseRegistrySkeleton(r.get(), "s0.mdx", nullptr, nullptr, &out),
              VKR_POSE_BAD_ARGUMENT);
    ASSERT_EQ(VKR_PoseRegistrySkeleton(r.get(), "s0.mdx", LoadFromFiles, &files, &out),
              VKR_POSE_OK);
    const vkrPoseSkeleton_t* first = out;
    EXPECT_EQ(VKR_PoseRegistrySkeleton(r.get(), "s0.mdx", nullptr, nullptr, &out), VKR_POSE_OK);
    EXPECT_EQ(out, first);
    EXPECT_EQ(files.loads, 1);
    EXPECT_EQ(VKR_PoseRegistrySkeleton(r.get(), "missing", LoadFromFiles, &files, &out),
              VKR_POSE_NOT_FOUND);
    // A failed request clears the result instead of leaving the skeleton from the previous call in
    // it.
    EXPECT_EQ(out, nullptr);
    // The loader does find this file, but its 50 bytes are shorter than the header. The failed
    // load must not take a slot, so the count stays at 1.
    EXPECT_EQ(VKR_PoseRegistrySkeleton(r.get(), "broken.mdx", LoadFromFiles, &files, &out),
              VKR_POSE_BAD_RANGE);
    EXPECT_EQ(r->skeletonCount, 1u);
    EXPECT_EQ(VKR_PoseRegistrySkeleton(r.get(), "bad\x7f", LoadFromFiles, &files, &out),
              VKR_POSE_BAD_ARGUMENT);
    // Nine more skeletons join s0 and fill the table of ten. They fit only because the failed
    // requests above used no slots.
    for (int i = 1; i < 10; i++)
        ASSERT_EQ(VKR_PoseRegistrySkeleton(r.get(), ("s" + std::to_string(i) + ".mdx").c_str(),
                                           LoadFromFiles, &files, &out),
                  VKR_POSE_OK);
    EXPECT_EQ(VKR_PoseRegistrySkeleton(r.get(), "s10.mdx", LoadFromFiles, &files, &out),
              VKR_POSE_LIMIT);
    EXPECT_EQ(r->skeletonCount, 10u);
}

TEST(PoseRegistry, MeshTable)
{
    std::unique_ptr<vkrPoseRegistry_t> r(new vkrPoseRegistry_t);
    VKR_PoseRegistryInit(r.get());
    Files files;
    Bytes mesh = BuildMdm(CharacterMesh());
    // All 17 files hold the same bytes, yet each name takes its own slot: the cache goes by name,
    // not by contents.
    for (int i = 0; i < 17; i++)
        files.files["m" + std::to_string(i)] = mesh;
    const vkrPoseMesh_t* out = nullptr;
    for (int i = 0; i < 16; i++)
        ASSERT_EQ(VKR_PoseRegistryMesh(r.get(), ("m" + std::to_string(i)).c_str(), LoadFromFiles,
                                       &files, &out),
                  VKR_POSE_OK);
    EXPECT_EQ(VKR_PoseRegistryMesh(r.get(), "m16", LoadFromFiles, &files, &out), VKR_POSE_LIMIT);
    ASSERT_EQ(VKR_PoseRegistryMesh(r.get(), "m3", nullptr, nullptr, &out), VKR_POSE_OK);
    // Slots are filled in load order, so m3 is found at index 3.
    EXPECT_EQ(out, &r->meshes[3].model);
    // The count stays at 16 although m16 exists, so the full table is noticed before the loader is
    // asked.
    EXPECT_EQ(files.loads, 16);
}

// Skeletons and meshes draw on one total of 8 MiB. With 128 bones a frame is 52 + 12 * 128 = 1588
// bytes, so 2000 frames come to 3176000 bytes. Two such files take about 6.4 MB, and a third would
// bring the total to about 9.6 MB.
TEST(PoseRegistry, ByteBudgetIsShared)
{
    std::unique_ptr<vkrPoseRegistry_t> r(new vkrPoseRegistry_t);
    VKR_PoseRegistryInit(r.get());
    Files files;
    // about 3.2 MB each: the third crosses 8 MiB
    for (int i = 0; i < 3; i++)
        files.files["big" + std::to_string(i)] = BuildMdx(ChainSkeleton(128, 2000 + i));
    files.files["tags"] = BuildMdm(CharacterMesh());
    const vkrPoseSkeleton_t* s = nullptr;
    const vkrPoseMesh_t* m = nullptr;
    ASSERT_EQ(VKR_PoseRegistrySkeleton(r.get(), "big0", LoadFromFiles, &files, &s), VKR_POSE_OK);
    ASSERT_EQ(VKR_PoseRegistrySkeleton(r.get(), "big1", LoadFromFiles, &files, &s), VKR_POSE_OK);
    size_t borrowed = r->borrowedBytes;
    EXPECT_EQ(borrowed, files.files["big0"].size() + files.files["big1"].size());
    EXPECT_EQ(VKR_PoseRegistrySkeleton(r.get(), "big2", LoadFromFiles, &files, &s), VKR_POSE_LIMIT);
    // The refused file changes neither the count nor the byte total. A rest left behind would use
    // up the budget for later loads, such as the small mesh that still fits below.
    EXPECT_EQ(r->skeletonCount, 2u);
    EXPECT_EQ(r->borrowedBytes, borrowed);
    ASSERT_EQ(VKR_PoseRegistryMesh(r.get(), "tags", LoadFromFiles, &files, &m), VKR_POSE_OK);
    EXPECT_EQ(r->borrowedBytes, borrowed + files.files["tags"].size());
}

TEST(PoseSkinReader, CharacterRegions)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    const vkrPoseSkinMesh_t& body = c->body;
    ASSERT_EQ(body.surfaceCount, 2u);
    EXPECT_STREQ(body.surfaces[0].name, "u_body");
    EXPECT_STREQ(body.surfaces[1].name, "l_legs");
    // The surfaces share one vertex array and lie in it back to back, so the second starts where
    // the first ends.
    EXPECT_EQ(body.surfaces[1].firstVertex, body.surfaces[0].vertexCount);
    EXPECT_EQ(body.vertexCount, 28u + 20u);
    for (uint32_t t = 0; t < body.surfaces[0].triangleCount; t++)
        EXPECT_EQ(body.region[t], VKR_POSE_REGION_BODY);
    // Regions are stored per triangle for the whole body, so a triangle of the second surface is
    // reached by adding that surface's first triangle.
    uint32_t lower = body.surfaces[1].firstTriangle;
    for (uint32_t t = 0; t < 8; t++) // calf and foot cards
        EXPECT_EQ(body.region[lower + t], VKR_POSE_REGION_LEGS) << t;
    // half on the pelvis, half on a thigh: a tie is not legs
    EXPECT_EQ(body.region[lower + 8], VKR_POSE_REGION_BODY);
    EXPECT_EQ(body.region[lower + 9], VKR_POSE_REGION_BODY);
    // Corner numbers are moved from the surface's own count to the shared array: corner 0 of the
    // second surface becomes 28, after the 28 vertices of the first.
    EXPECT_EQ(body.triangle[lower][0], body.surfaces[1].firstVertex);
}

// Covers which surfaces count as body parts and when the skeleton must have both thighs. The same
// output object is used throughout, so a load after a refusal must work too.
TEST(PoseSkinReader, SurfaceNamesAndThighs)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    std::unique_ptr<vkrPoseSkinMesh_t> out(new vkrPoseSkinMesh_t);
    MdmDesc head = CharacterMesh();
    head.surfaces.resize(1);
    head.surfaces[0].name = "head";
    Bytes b = BuildMdm(head);
    EXPECT_EQ(VKR_PoseLoadSkin(out.get(), b.data(), b.size(), &c->skeleton), VKR_POSE_NOT_FOUND);
    EXPECT_EQ(out->ready, 0u);

    MdxDesc noRightThigh = CharacterSkeleton(2);
    // The bone keeps its place and parent; only the name changes. Thighs are therefore looked up
    // by name, not by index.
    noRightThigh.bones[CB_R_THIGH].name = "Bip01 R Hip";
    Bytes mdx = BuildMdx(noRightThigh);
    std::unique_ptr<vkrPoseSkeleton_t> skeleton(new vkrPoseSkeleton_t);
    ASSERT_EQ(VKR_PoseLoadSkeleton(skeleton.get(), mdx.data(), mdx.size()), VKR_POSE_OK);
    Bytes full = BuildMdm(CharacterMesh());
    EXPECT_EQ(VKR_PoseLoadSkin(out.get(), full.data(), full.size(), skeleton.get()),
              VKR_POSE_INCOMPATIBLE);
    MdmDesc upperOnly = CharacterMesh();
    // Drops the l_legs surface. With no lower surface left to sort into regions, the missing thigh
    // no longer matters, and every triangle is marked as body.
    upperOnly.surfaces.resize(1);
    Bytes upper = BuildMdm(upperOnly);
    ASSERT_EQ(VKR_PoseLoadSkin(out.get(), upper.data(), upper.size(), skeleton.get()), VKR_POSE_OK);
    for (uint32_t t = 0; t < out->triangleCount; t++)
        EXPECT_EQ(out->region[t], VKR_POSE_REGION_BODY);

    // a skeleton too small for the mesh's bones
    Bytes small = BuildMdx(ChainSkeleton(10, 1));
    ASSERT_EQ(VKR_PoseLoadSkeleton(skeleton.get(), small.data(), small.size()), VKR_POSE_OK);
    EXPECT_EQ(VKR_PoseLoadSkin(out.get(), full.data(), full.size(), skeleton.get()),
              VKR_POSE_INCOMPATIBLE);
    EXPECT_EQ(VKR_PoseLoadSkin(out.get(), full.data(), full.size(), nullptr),
              VKR_POSE_BAD_ARGUMENT);
}

// Two surfaces of 2100 vertices make 4200 together, and the limit applies to that sum. Each has
// only one triangle, so the triangle count plays no part.
TEST(PoseSkinReader, VertexBudgetAcrossSurfaces)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    MdmDesc desc;
    MdmSurfaceDesc s;
    s.name = "u_big";
    s.refs = {CB_SPINE};
    for (int i = 0; i < 2100; i++)
    {
        MdmVertex v;
        v.weights.push_back({CB_SPINE, 1.0f, {0, 0, 0}});
        s.vertices.push_back(v);
    }
    s.triangles = {{0, 1, 2}};
    desc.surfaces = {s, s};
    desc.surfaces[1].name = "u_big2";
    desc.tags = {AnchorTag("tag_head", CB_HEAD, 0)};
    Bytes b = BuildMdm(desc);
    std::unique_ptr<vkrPoseSkinMesh_t> out(new vkrPoseSkinMesh_t);
    EXPECT_EQ(VKR_PoseLoadSkin(out.get(), b.data(), b.size(), &c->skeleton), VKR_POSE_LIMIT);
}

TEST(PoseHeadReader, LoadsAndRefuses)
{
    Bytes good = BuildMd3(CharacterHead());
    std::unique_ptr<vkrPoseHeadMesh_t> h(new vkrPoseHeadMesh_t);
    ASSERT_EQ(VKR_PoseLoadHead(h.get(), good.data(), good.size()), VKR_POSE_OK);
    EXPECT_EQ(h->frameCount, 2u);
    EXPECT_EQ(h->vertexCount, 8u);
    EXPECT_EQ(h->triangleCount, 12u);

    Md3Desc shaders = CharacterHead();
    // The head takes no more than 256 shaders per surface, so 257 is one too many.
    shaders.surfaces[0].shaders = 257;
    EXPECT_EQ(LoadMd3(BuildMd3(shaders)), VKR_POSE_LIMIT);
    Md3Desc corner = CharacterHead();
    // Eight vertices are numbered 0 to 7, which makes 8 the first invalid corner.
    corner.surfaces[0].triangles[3][1] = 8;
    EXPECT_EQ(LoadMd3(BuildMd3(corner)), VKR_POSE_BAD_RANGE);

    // Byte 100 of the header tells where the surface starts. The offsets stored inside the surface
    // count from that point, so the cases below add it back to get a position in the file.
    size_t surface = GetU32(good, 100);
    struct Case
    {
        const char* what;
        std::function<void(Bytes&)> edit;
        int status;
    };
    // The header is 108 bytes and a frame 56, so two frames fill bytes 108 to 219. Tags moved to
    // 108 + 56 = 164 land on the second frame. The surface repeats the frame count, and its 3
    // contradicts the 2 in the header.
    const Case cases[] = {
        {"surface frames", [surface](Bytes& b) { PutU32(b, surface + 72, 3); }, VKR_POSE_BAD_RANGE},
        {"surface ident", [surface](Bytes& b) { b[surface] = 'Q'; }, VKR_POSE_BAD_FORMAT},
        {"version", [](Bytes& b) { PutU32(b, 4, 16); }, VKR_POSE_BAD_FORMAT},
        {"frames", [](Bytes& b) { PutU32(b, 76, 0); }, VKR_POSE_LIMIT},
        {"truncated", [](Bytes& b) { b.resize(b.size() - 2); }, VKR_POSE_BAD_RANGE},
        {"tags overlap frames", [](Bytes& b) { PutU32(b, 96, 108 + 56); }, VKR_POSE_BAD_RANGE},
        {"nan texture coordinate",
         [surface](Bytes& b) { PutF32(b, surface + GetU32(b, surface + 96), std::nanf("")); },
         VKR_POSE_NONFINITE},
        {"shader name unterminated",
         [surface](Bytes& b)
         {
             size_t at = surface + GetU32(b, surface + 92);
             // Fills the whole 64-byte name, leaving no zero byte to end it.
             std::memset(&b[at], 'a', 64);
         },
         VKR_POSE_BAD_FORMAT},
        {"blocks overlap",
         [surface](Bytes& b) { PutU32(b, surface + 96, GetU32(b, surface + 92)); },
         VKR_POSE_BAD_RANGE},
        {"negative radius", [](Bytes& b) { PutF32(b, 108 + 36, -1.0f); }, VKR_POSE_BAD_RANGE},
        {"tag name", [](Bytes& b) { b[GetU32(b, 96)] = 0; }, VKR_POSE_BAD_FORMAT},
    };
    for (const Case& c : cases)
    {
        Bytes b = good;
        c.edit(b);
        EXPECT_EQ(LoadMd3(b), c.status) << c.what;
    }
}

// The cached body belongs to the skeleton it was loaded with. A later request may bring a
// different object, provided its bones match.
TEST(PoseSurfaceRegistry, CompatibilityAndLimits)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    std::unique_ptr<vkrPoseSurfaceRegistry_t> r(new vkrPoseSurfaceRegistry_t);
    VKR_PoseSurfaceRegistryInit(r.get());
    Files files;
    files.files["body.mdm"] = c->mdm;
    for (int i = 0; i < 5; i++)
        files.files["head" + std::to_string(i)] = c->md3;
    const vkrPoseSkinMesh_t* body = nullptr;
    ASSERT_EQ(VKR_PoseSurfaceRegistryBody(r.get(), "body.mdm", &c->skeleton, LoadFromFiles, &files,
                                          &body),
              VKR_POSE_OK);
    ASSERT_NE(body, nullptr);
    // The body holds a pointer to the caller's skeleton, so that skeleton must outlive the cached
    // entry.
    EXPECT_EQ(body->skeleton, &c->skeleton);

    // a second skeleton object with the same bones is compatible
    std::unique_ptr<vkrPoseSkeleton_t> same(new vkrPoseSkeleton_t);
    ASSERT_EQ(VKR_PoseLoadSkeleton(same.get(), c->mdx.data(), c->mdx.size()), VKR_POSE_OK);
    const vkrPoseSkinMesh_t* again = nullptr;
    // No loader is passed, so only the cached body can answer, and the skeletons must be compared
    // by their bones rather than by address.
    EXPECT_EQ(
        VKR_PoseSurfaceRegistryBody(r.get(), "body.mdm", same.get(), nullptr, nullptr, &again),
        VKR_POSE_OK);
    EXPECT_EQ(again, body);

    MdxDesc heavier = CharacterSkeleton(4);
    // A single changed weight is enough to make the skeleton incompatible, even though the names
    // and parents are the same.
    heavier.bones[CB_NECK].torsoWeight = 0.75f;
    Bytes mdx = BuildMdx(heavier);
    std::unique_ptr<vkrPoseSkeleton_t> other(new vkrPoseSkeleton_t);
    ASSERT_EQ(VKR_PoseLoadSkeleton(other.get(), mdx.data(), mdx.size()), VKR_POSE_OK);
    EXPECT_EQ(
        VKR_PoseSurfaceRegistryBody(r.get(), "body.mdm", other.get(), nullptr, nullptr, &again),
        VKR_POSE_INCOMPATIBLE);
    EXPECT_EQ(again, nullptr);

    const vkrPoseHeadMesh_t* head = nullptr;
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(VKR_PoseSurfaceRegistryHead(r.get(), ("head" + std::to_string(i)).c_str(),
                                              LoadFromFiles, &files, &head),
                  VKR_POSE_OK);
    EXPECT_EQ(VKR_PoseSurfaceRegistryHead(r.get(), "head4", LoadFromFiles, &files, &head),
              VKR_POSE_LIMIT);
    // A full table still serves the names it already holds; only new ones are refused.
    EXPECT_EQ(VKR_PoseSurfaceRegistryHead(r.get(), "head1", nullptr, nullptr, &head), VKR_POSE_OK);
    EXPECT_EQ(head, &r->heads[1].model);
    // a registry whose counts were overwritten is refused, not read past its tables
    r->headCount = 5;
    EXPECT_EQ(VKR_PoseSurfaceRegistryHead(r.get(), "head1", nullptr, nullptr, &head),
              VKR_POSE_BAD_ARGUMENT);
    // Puts the true count back after the deliberate damage, so the registry is consistent again
    // for the last check.
    r->headCount = 4;
    // Only entries that were stored count: one body and four heads. Cache hits, the incompatible
    // request and the refused fifth head add nothing.
    EXPECT_EQ(r->borrowedBytes, c->mdm.size() + 4 * c->md3.size());
}
