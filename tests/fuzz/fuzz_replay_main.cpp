// Replays files through the fuzz targets linked into this program, as a test:
//   <program> <target> <folder or file>... [<target> <folder or file>...]...
// An argument that names a target starts its list. Every file of each folder (a missing folder
// is empty) goes once through the target's entry; a crash or a sanitizer report fails the run.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "fuzz_target.h"

std::vector<FuzzTargetRow>& FuzzTargets()
{
    static std::vector<FuzzTargetRow> rows;
    return rows;
}

namespace
{
std::vector<std::string> FilesOf(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return {};
    if (!S_ISDIR(st.st_mode))
        return {path};
    std::vector<std::string> files;
    if (DIR* dir = opendir(path.c_str()))
    {
        while (dirent* e = readdir(dir))
        {
            std::string name = e->d_name;
            if (name == "." || name == ".." || name[0] == '.')
                continue;
            std::string full = path + "/" + name;
            if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                files.push_back(full);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

int Replay(fuzzEntry_t entry, const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // an exact-size copy, so that the sanitizer sees a read past the end
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    memcpy(copy.get(), bytes.data(), bytes.size());
    return entry(copy.get(), bytes.size());
}
} // namespace

namespace
{
fuzzEntry_t EntryNamed(const char* name)
{
    for (const FuzzTargetRow& row : FuzzTargets())
        if (!strcmp(row.name, name))
            return row.entry;
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !EntryNamed(argv[1]))
    {
        fprintf(stderr, "usage: %s <target> <folder or file>... [<target> ...]\ntargets:", argv[0]);
        for (const FuzzTargetRow& row : FuzzTargets())
            fprintf(stderr, " %s", row.name);
        fprintf(stderr, "\n");
        return 2;
    }
    const char* target = nullptr;
    fuzzEntry_t entry = nullptr;
    int count = 0;
    for (int i = 1; i < argc; i++)
    {
        if (fuzzEntry_t named = EntryNamed(argv[i]))
        {
            if (target)
                printf("%s: %d inputs replayed\n", target, count);
            target = argv[i];
            entry = named;
            count = 0;
            continue;
        }
        for (const std::string& file : FilesOf(argv[i]))
        {
            fprintf(stderr, "%s: %s\n", target, file.c_str());
            Replay(entry, file);
            count++;
        }
    }
    printf("%s: %d inputs replayed\n", target, count);
    return 0;
}
