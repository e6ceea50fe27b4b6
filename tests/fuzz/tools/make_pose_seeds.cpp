// Writes the pose seeds of the fuzz corpus: the synthetic character's skeleton, mesh and head
// files. Built on demand (fuzz_pose_seeds); run with the folder tests/fuzz/corpus.
#include <cstdio>
#include <string>

#include "pose_fixture.h"

static bool Write(const std::string& path, const Bytes& bytes)
{
    FILE* fp = fopen(path.c_str(), "wb");
    bool ok = fp && fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    if (fp)
        fclose(fp);
    return ok;
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::string corpus = argv[1];
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    bool ok = Write(corpus + "/pose_skeleton/body.mdx", c->mdx) &&
              Write(corpus + "/pose_mesh/body.mdm", c->mdm) &&
              Write(corpus + "/pose_head/head.md3", c->md3);
    if (!ok)
        perror("write");
    return ok ? 0 : 1;
}
