// One fuzz target: a reader of outside input fed one input at a time.
//
// KVR_FUZZ_TARGET(name) opens the target's entry. Built with libFuzzer (make fuzz) it is
// LLVMFuzzerTestOneInput; in the test build every target of a replay program registers
// under its name, and the program's main feeds it each file of the folders it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

typedef int (*fuzzEntry_t)(const uint8_t* data, size_t size);

struct FuzzTargetRow
{
    const char* name;
    fuzzEntry_t entry;
};

// the targets linked into this program
std::vector<FuzzTargetRow>& FuzzTargets();

struct FuzzRegistration
{
    FuzzRegistration(const char* name, fuzzEntry_t entry)
    {
        FuzzTargets().push_back({name, entry});
    }
};

#ifdef KVR_LIBFUZZER
#define KVR_FUZZ_TARGET(name)                                                                      \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
#define KVR_FUZZ_TARGET(name)                                                                      \
    static int FuzzEntry_##name(const uint8_t* data, size_t size);                                 \
    static FuzzRegistration fuzzRegistration_##name(#name, FuzzEntry_##name);                      \
    static int FuzzEntry_##name(const uint8_t* data, size_t size)
#endif

// A broken promise of the reader (not a sanitizer report): print and abort, so the fuzzer
// keeps the input.
#define KVR_FUZZ_CHECK(cond)                                                                       \
    do                                                                                             \
    {                                                                                              \
        if (!(cond))                                                                               \
        {                                                                                          \
            fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #cond);          \
            abort();                                                                               \
        }                                                                                          \
    } while (0)

// the input as text
inline std::string FuzzText(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// the input's lines, without their line ends
inline std::vector<std::string> FuzzLines(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines;
    std::string text = FuzzText(data, size);
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
