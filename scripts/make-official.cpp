// Writes the official pak list "official.dat" of an official server (sv_official 1): the
// checksums of the official packages, as the server lists them in sv_paks, masked as the
// server's check unmasks them.
//
//   make-official <file> <checksum>...
//
// One to 16 checksums (signed 32-bit numbers, in sv_paks order). The masks are drawn at random,
// so two files for the same list differ; the server accepts each of them. Put the file where
// the server's file system finds it (the game folder of its home or base path); the folders
// of <file> that are missing are made.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>

#include "g_official.h"

static bool ParseChecksum(const char* text, int* out)
{
    errno = 0;
    char* end = nullptr;
    const long long value = strtoll(text, &end, 10);
    if (!text[0] || *end || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    *out = (int)value;
    return true;
}

// Makes each missing folder on the way to the file (a server's write folder before its first
// run); a folder that cannot be made shows when the file is written.
static void MakeParentFolders(const char* file)
{
    const std::string path = file;
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

int main(int argc, char** argv)
{
    if (argc < 3 || argc - 2 > OFFICIAL_PAKS)
    {
        fprintf(stderr,
                "usage: make-official <file> <checksum>... (1 to %d checksums, as in "
                "the server's sv_paks)\n",
                OFFICIAL_PAKS);
        return 2;
    }
    int checksums[OFFICIAL_PAKS];
    const int count = argc - 2;
    for (int i = 0; i < count; i++)
        if (!ParseChecksum(argv[2 + i], &checksums[i]))
        {
            fprintf(stderr, "make-official: \"%s\" is no checksum (a signed 32-bit number)\n",
                    argv[2 + i]);
            return 2;
        }
    // masks of whole quarters print exactly in the file's two decimals
    std::random_device device;
    std::uniform_int_distribution<int> quarters(4000, 36000);
    double masks[OFFICIAL_PAKS];
    for (double& mask : masks)
        mask = quarters(device) / 4.0;
    char text[OFFICIAL_FILE_SIZE + 1];
    if (!G_WriteOfficialText(checksums, count, masks, text, sizeof(text)))
    {
        fprintf(stderr, "make-official: the list cannot be written\n");
        return 1;
    }
    MakeParentFolders(argv[1]);
    FILE* file = fopen(argv[1], "wb");
    if (!file || fwrite(text, 1, OFFICIAL_FILE_SIZE, file) != OFFICIAL_FILE_SIZE ||
        fclose(file) != 0)
    {
        fprintf(stderr, "make-official: cannot write %s\n", argv[1]);
        return 1;
    }
    printf("%s: %d official package%s\n", argv[1], count, count == 1 ? "" : "s");
    return 0;
}
