// The 32-bit name hash (FNV-1a over the text with ASCII capitals folded) and
// the registry that turns a hash back into the first text registered for it.
#include "Utils.h"

#include <cstdio>
#include <map>

namespace
{
const uint32_t FNV32_OFFSET = 0x811C9DC5u;
const uint32_t FNV32_PRIME = 0x01000193u;

// Registered texts lie end to end, each closed by a zero byte, and the map holds offsets because
// growth can move the buffer. "Foo" then "bar" get offsets 0 and 4.
std::string g_StringRepository;
std::map<uint32_t, uint32_t> g_HashIndexMap;

inline unsigned char FoldCase(unsigned char b)
{
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61). Bytes outside A to Z pass unchanged,
    // whatever the locale.
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b | 0x20) : b;
}
} // namespace

namespace Utils
{
// Null and empty text both return the start value, not 0.
uint32_t Hash32(const char* text)
{
    uint32_t h = FNV32_OFFSET;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
    {
        h ^= FoldCase(*p);
        h *= FNV32_PRIME;
    }
    return h;
}

uint32_t MakeHash32(const std::string& text, bool registerText)
{
    if (registerText)
        AddHashedString(text);
    // Empty text maps to 0 here, unlike in Hash32, so callers can use 0 for "no name".
    return text.empty() ? 0 : Hash32(text.c_str());
}

// The same loop as Hash32 in 64 bits; null and empty text return the start value.
uint64_t Hash64(const char* text)
{
    uint64_t h = 0x84222325000001B3ull;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
    {
        h ^= FoldCase(*p);
        h *= 0x00000100000001B3ull;
    }
    return h;
}

void AddHashedString(const std::string& text)
{
    const uint32_t hash = Hash32(text.c_str());
    // The first text keeps the hash: after "Foo", adding "FOO" changes nothing and HashToString
    // still returns "Foo".
    if (g_HashIndexMap.count(hash))
        return;
    g_HashIndexMap[hash] = static_cast<uint32_t>(g_StringRepository.size());
    g_StringRepository.append(text.c_str());
    g_StringRepository.push_back('\0');
}

std::string HashToString(uint32_t hash)
{
    const auto it = g_HashIndexMap.find(hash);
    if (it != g_HashIndexMap.end() && it->second < g_StringRepository.size())
        return std::string(g_StringRepository.c_str() + it->second);
    char buf[16];
    // An unknown hash comes back as lower-case hex without padding, so 255 gives "ff".
    std::snprintf(buf, sizeof(buf), "%x", hash);
    return buf;
}

uint32_t MakeId32(uint16_t hi, uint16_t lo)
{
    return (static_cast<uint32_t>(hi) << 16) | lo;
}

uint32_t MakeId32(char a, char b, char c, char d)
{
    // The first character lands in the lowest byte: 'A','B','C','D' gives 0x44434241. The unsigned
    // char casts stop a negative char from filling the upper bits.
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24);
}

uint32_t MakeId32(const char* text)
{
    // a shorter text gives zeros for the bytes past its end
    char bytes[4] = {};
    for (int i = 0; i < 4 && text && text[i]; ++i)
        bytes[i] = text[i];
    return MakeId32(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// Reverses the two-part MakeId32: 0x00010002 splits into 1 and 2.
void SplitId32(uint32_t id, uint16_t& hi, uint16_t& lo)
{
    hi = static_cast<uint16_t>(id >> 16);
    lo = static_cast<uint16_t>(id & 0xFFFF);
}
} // namespace Utils
