// The client identity: "cl_guid", 32 upper-case hexadecimal digits, kept when valid and
// otherwise derived from the player's key file with two passes of a seeded MD5.
#include <cstdio>
#include <cstring>

#include "ui_local.h"

#define NDKEY_BYTES      28
// The key text runs from this offset to the end of the 28 bytes, which makes 18 characters.
#define NDKEY_TEXT_START 10
#define GUID_DIGITS      32

// every component that derives or compares identities uses these values
const unsigned int vkrGuidSeeds[2] = {0x564B5201u, 0x4E444B59u};
// One multiplier for each of the four MD5 state words, so that a single seed changes each word
// differently.
const unsigned int vkrGuidMultipliers[4] = {0x9E3779B1u, 0x85EBCA77u, 0xC2B2AE3Du, 0x27D4EB2Fu};

// Selects bit by bit: where x is 1 the result takes y, where it is 0 it takes z. The second
// function is the same selection with its arguments turned round.
#define MD5_F1(x, y, z)                 (z ^ (x & (y ^ z)))
#define MD5_F2(x, y, z)                 MD5_F1(z, x, y)
#define MD5_F3(x, y, z)                 (x ^ y ^ z)
#define MD5_F4(x, y, z)                 (y ^ (x | ~z))
// One step adds the mixed bits and the data to w, rotates w left by s bits and adds x. It relies
// on 32-bit unsigned wraparound, and w must be a plain variable because it is evaluated several
// times.
#define MD5STEP(f, w, x, y, z, data, s) (w += f(x, y, z) + data, w = w << s | w >> (32 - s), w += x)

// Mixes one block into buf, which carries the chaining state from block to block. The input must
// already be sixteen words in little-endian order; MD5_Block does that conversion.
void MD5Transform(unsigned int buf[4], const unsigned int in[16])
{
    unsigned int a = buf[0], b = buf[1], c = buf[2], d = buf[3];

    MD5STEP(MD5_F1, a, b, c, d, in[0] + 0xd76aa478u, 7);
    MD5STEP(MD5_F1, d, a, b, c, in[1] + 0xe8c7b756u, 12);
    MD5STEP(MD5_F1, c, d, a, b, in[2] + 0x242070dbu, 17);
    MD5STEP(MD5_F1, b, c, d, a, in[3] + 0xc1bdceeeu, 22);
    MD5STEP(MD5_F1, a, b, c, d, in[4] + 0xf57c0fafu, 7);
    MD5STEP(MD5_F1, d, a, b, c, in[5] + 0x4787c62au, 12);
    MD5STEP(MD5_F1, c, d, a, b, in[6] + 0xa8304613u, 17);
    MD5STEP(MD5_F1, b, c, d, a, in[7] + 0xfd469501u, 22);
    MD5STEP(MD5_F1, a, b, c, d, in[8] + 0x698098d8u, 7);
    MD5STEP(MD5_F1, d, a, b, c, in[9] + 0x8b44f7afu, 12);
    MD5STEP(MD5_F1, c, d, a, b, in[10] + 0xffff5bb1u, 17);
    MD5STEP(MD5_F1, b, c, d, a, in[11] + 0x895cd7beu, 22);
    MD5STEP(MD5_F1, a, b, c, d, in[12] + 0x6b901122u, 7);
    MD5STEP(MD5_F1, d, a, b, c, in[13] + 0xfd987193u, 12);
    MD5STEP(MD5_F1, c, d, a, b, in[14] + 0xa679438eu, 17);
    MD5STEP(MD5_F1, b, c, d, a, in[15] + 0x49b40821u, 22);

    // The second round walks the input in steps of 5, modulo 16: 1, 6, 11, 0 and so on.
    MD5STEP(MD5_F2, a, b, c, d, in[1] + 0xf61e2562u, 5);
    MD5STEP(MD5_F2, d, a, b, c, in[6] + 0xc040b340u, 9);
    MD5STEP(MD5_F2, c, d, a, b, in[11] + 0x265e5a51u, 14);
    MD5STEP(MD5_F2, b, c, d, a, in[0] + 0xe9b6c7aau, 20);
    MD5STEP(MD5_F2, a, b, c, d, in[5] + 0xd62f105du, 5);
    MD5STEP(MD5_F2, d, a, b, c, in[10] + 0x02441453u, 9);
    MD5STEP(MD5_F2, c, d, a, b, in[15] + 0xd8a1e681u, 14);
    MD5STEP(MD5_F2, b, c, d, a, in[4] + 0xe7d3fbc8u, 20);
    MD5STEP(MD5_F2, a, b, c, d, in[9] + 0x21e1cde6u, 5);
    MD5STEP(MD5_F2, d, a, b, c, in[14] + 0xc33707d6u, 9);
    MD5STEP(MD5_F2, c, d, a, b, in[3] + 0xf4d50d87u, 14);
    MD5STEP(MD5_F2, b, c, d, a, in[8] + 0x455a14edu, 20);
    MD5STEP(MD5_F2, a, b, c, d, in[13] + 0xa9e3e905u, 5);
    MD5STEP(MD5_F2, d, a, b, c, in[2] + 0xfcefa3f8u, 9);
    MD5STEP(MD5_F2, c, d, a, b, in[7] + 0x676f02d9u, 14);
    MD5STEP(MD5_F2, b, c, d, a, in[12] + 0x8d2a4c8au, 20);

    // The third round starts at word 5 and steps by 3: 5, 8, 11, 14, 1 and so on.
    MD5STEP(MD5_F3, a, b, c, d, in[5] + 0xfffa3942u, 4);
    MD5STEP(MD5_F3, d, a, b, c, in[8] + 0x8771f681u, 11);
    MD5STEP(MD5_F3, c, d, a, b, in[11] + 0x6d9d6122u, 16);
    MD5STEP(MD5_F3, b, c, d, a, in[14] + 0xfde5380cu, 23);
    MD5STEP(MD5_F3, a, b, c, d, in[1] + 0xa4beea44u, 4);
    MD5STEP(MD5_F3, d, a, b, c, in[4] + 0x4bdecfa9u, 11);
    MD5STEP(MD5_F3, c, d, a, b, in[7] + 0xf6bb4b60u, 16);
    MD5STEP(MD5_F3, b, c, d, a, in[10] + 0xbebfbc70u, 23);
    MD5STEP(MD5_F3, a, b, c, d, in[13] + 0x289b7ec6u, 4);
    MD5STEP(MD5_F3, d, a, b, c, in[0] + 0xeaa127fau, 11);
    MD5STEP(MD5_F3, c, d, a, b, in[3] + 0xd4ef3085u, 16);
    MD5STEP(MD5_F3, b, c, d, a, in[6] + 0x04881d05u, 23);
    MD5STEP(MD5_F3, a, b, c, d, in[9] + 0xd9d4d039u, 4);
    MD5STEP(MD5_F3, d, a, b, c, in[12] + 0xe6db99e5u, 11);
    MD5STEP(MD5_F3, c, d, a, b, in[15] + 0x1fa27cf8u, 16);
    MD5STEP(MD5_F3, b, c, d, a, in[2] + 0xc4ac5665u, 23);

    // The fourth round starts at word 0 and steps by 7: 0, 7, 14, 5 and so on.
    MD5STEP(MD5_F4, a, b, c, d, in[0] + 0xf4292244u, 6);
    MD5STEP(MD5_F4, d, a, b, c, in[7] + 0x432aff97u, 10);
    MD5STEP(MD5_F4, c, d, a, b, in[14] + 0xab9423a7u, 15);
    MD5STEP(MD5_F4, b, c, d, a, in[5] + 0xfc93a039u, 21);
    MD5STEP(MD5_F4, a, b, c, d, in[12] + 0x655b59c3u, 6);
    MD5STEP(MD5_F4, d, a, b, c, in[3] + 0x8f0ccc92u, 10);
    MD5STEP(MD5_F4, c, d, a, b, in[10] + 0xffeff47du, 15);
    MD5STEP(MD5_F4, b, c, d, a, in[1] + 0x85845dd1u, 21);
    MD5STEP(MD5_F4, a, b, c, d, in[8] + 0x6fa87e4fu, 6);
    MD5STEP(MD5_F4, d, a, b, c, in[15] + 0xfe2ce6e0u, 10);
    MD5STEP(MD5_F4, c, d, a, b, in[6] + 0xa3014314u, 15);
    MD5STEP(MD5_F4, b, c, d, a, in[13] + 0x4e0811a1u, 21);
    MD5STEP(MD5_F4, a, b, c, d, in[4] + 0xf7537e82u, 6);
    MD5STEP(MD5_F4, d, a, b, c, in[11] + 0xbd3af235u, 10);
    MD5STEP(MD5_F4, c, d, a, b, in[2] + 0x2ad7d2bbu, 15);
    MD5STEP(MD5_F4, b, c, d, a, in[9] + 0xeb86d391u, 21);

    // The block's result is added to the previous state instead of replacing it, as MD5 requires
    // for chaining.
    buf[0] += a;
    buf[1] += b;
    buf[2] += c;
    buf[3] += d;
}

// a 64-byte block as 16 little-endian words
static void MD5_Block(unsigned int state[4], const unsigned char* block)
{
    unsigned int words[16];
    for (int i = 0; i < 16; i++)
    {
        // Building the word from bytes gives the same value on any host byte order: 01 02 03 04
        // becomes 0x04030201. The casts come before the shifts so that a high top byte is not
        // shifted into the sign of an int.
        words[i] = (unsigned int)block[i * 4] | (unsigned int)block[i * 4 + 1] << 8 |
                   (unsigned int)block[i * 4 + 2] << 16 | (unsigned int)block[i * 4 + 3] << 24;
    }
    MD5Transform(state, words);
}

// MD5 of a zero-terminated text with a seeded starting state, written as 32 lower-case digits. The
// caller's buffer must hold 33 characters.
void SeedDigest(const char* key, unsigned int seed, char* out)
{
    unsigned int state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    for (int i = 0; i < 4; i++)
    {
        // The four constants are MD5's usual starting state; the seed shifts each of them, with
        // unsigned wraparound, so the digest differs from plain MD5 of the same text.
        state[i] += seed * vkrGuidMultipliers[i];
    }
    size_t length = strlen(key);
    const unsigned char* data = (const unsigned char*)key;
    size_t done = 0;
    // Whole blocks are hashed straight from the text; fewer than 64 bytes are left over for the
    // padded tail.
    for (; length - done >= 64; done += 64)
    {
        MD5_Block(state, data + done);
    }
    unsigned char tail[128] = {0};
    size_t rest = length - done;
    memcpy(tail, data + done, rest);
    tail[rest] = 0x80;
    // The padding needs one marker byte and eight length bytes. With 55 bytes left, 55 + 9 = 64
    // still fits one block; with 56 left the sum is 65, so a second block is used.
    size_t tailLength = rest + 1 + 8 <= 64 ? 64 : 128;
    unsigned long long bits = (unsigned long long)length * 8;
    for (int i = 0; i < 8; i++)
    {
        // The length in bits goes into the last eight bytes, lowest byte first. It counts the
        // whole text, not just the tail.
        tail[tailLength - 8 + i] = (unsigned char)(bits >> (8 * i));
    }
    for (size_t i = 0; i < tailLength; i += 64)
    {
        MD5_Block(state, tail + i);
    }
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++)
    {
        // Digest bytes leave each word lowest first: byte 5 is bits 8 to 15 of state[1].
        unsigned char byte = (unsigned char)(state[i / 4] >> (8 * (i % 4)));
        out[i * 2] = hex[byte >> 4];
        out[i * 2 + 1] = hex[byte & 15];
    }
    out[GUID_DIGITS] = '\0';
}

// Returns 1 with the identity in out, or 0 with out empty when the data is null or shorter than 28
// bytes. The out buffer needs 33 characters.
int VKR_GUIDFromNDKey(const unsigned char* data, int length, char* out)
{
    out[0] = '\0';
    if (!data || length < NDKEY_BYTES)
    {
        return 0;
    }
    char key[NDKEY_BYTES - NDKEY_TEXT_START + 1];
    // Copies bytes 10 to 27 and terminates them. Because the digest measures its input with
    // strlen, a zero byte among them ends the hashed text early.
    memcpy(key, data + NDKEY_TEXT_START, NDKEY_BYTES - NDKEY_TEXT_START);
    key[sizeof(key) - 1] = '\0';
    char first[GUID_DIGITS + 1];
    SeedDigest(key, vkrGuidSeeds[0], first);
    // The second pass hashes the lower-case hexadecimal text of the first, not its raw bytes.
    // Upper-casing must therefore wait until both passes are done, or the identity would change.
    SeedDigest(first, vkrGuidSeeds[1], out);
    for (int i = 0; out[i]; i++)
    {
        if (out[i] >= 'a' && out[i] <= 'f')
        {
            out[i] = (char)(out[i] - 'a' + 'A');
        }
    }
    memset(key, 0, sizeof(key));
    memset(first, 0, sizeof(first));
    return 1;
}

// 32 hexadecimal digits, not all zeros
static bool VKR_GUIDIsValid(const char* guid)
{
    // With the length settled first, the loop below can read exactly 32 characters without meeting
    // the terminator.
    if (strlen(guid) != GUID_DIGITS)
    {
        return false;
    }
    bool allZero = true;
    for (int i = 0; i < GUID_DIGITS; i++)
    {
        char c = guid[i];
        bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hexDigit)
        {
            return false;
        }
        allZero = allZero && c == '0';
    }
    return !allZero;
}

// the key file under the folder a host cvar names, or null
static FILE* VKR_OpenNDKey(const char* folderCvar)
{
    char folder[256];
    trap_Cvar_VariableStringBuffer(folderCvar, folder, sizeof(folder));
    // With no folder the path would begin at the root of the file system, so nothing is opened.
    if (!folder[0])
    {
        return nullptr;
    }
    char path[512];
    Com_sprintf(path, sizeof(path), "%s/ndmain/ndkey", folder);
    return fopen(path, "rb");
}

void VKR_InitClientGUID(void)
{
    // The buffer is longer than an identity on purpose: an overlong value still measures more than
    // 32 characters after being cut to 63, and is refused.
    char current[64];
    trap_Cvar_VariableStringBuffer("cl_guid", current, sizeof(current));
    if (VKR_GUIDIsValid(current))
    {
        // A valid value is kept exactly as it stands, including lower-case digits; registering it
        // adds the userinfo flag.
        trap_Cvar_Register(nullptr, "cl_guid", current, UI_CVAR_USERINFO);
        return;
    }
    FILE* fp = VKR_OpenNDKey("fs_homepath");
    if (!fp)
    {
        // The base folder is tried only when the key file cannot be opened under the home folder.
        fp = VKR_OpenNDKey("fs_basepath");
    }
    if (!fp)
    {
        trap_Print("Velkor: no ndmain/ndkey found; GUID-based administration unavailable.\n");
        return;
    }
    unsigned char bytes[NDKEY_BYTES];
    // A short file gives a length below 28, which VKR_GUIDFromNDKey refuses, so the unfilled rest
    // of the array is not used.
    int length = (int)fread(bytes, 1, sizeof(bytes), fp);
    fclose(fp);
    char guid[GUID_DIGITS + 1];
    int made = VKR_GUIDFromNDKey(bytes, length, guid);
    memset(bytes, 0, sizeof(bytes)); // the key does not stay in memory
    if (!made)
    {
        trap_Print("Velkor: ndmain/ndkey is too short; no GUID generated.\n");
        return;
    }
    // The cvar is registered with its userinfo flag first and receives the derived identity
    // afterwards.
    trap_Cvar_Register(nullptr, "cl_guid", "", UI_CVAR_USERINFO);
    trap_Cvar_Set("cl_guid", guid);
    trap_Print("Velkor: cl_guid initialized from ndkey (Corwen compatible).\n");
}
