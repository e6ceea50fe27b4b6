// The server module linked into the fuzz program, bound to one stand-in host for the
// program's life: the bundled data folder to read, a fresh write folder for the files the
// targets write, quiet output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host_server.h"

namespace fuzzServer
{
// the host, its module bound on first use
HostServer& host();
// writes the bytes as a file of the write folder, which the host searches first
void writeFile(const std::string& path, const uint8_t* data, size_t size);
void removeFile(const std::string& path);
// A running level on the bundled map (started on first use, again after a level error) with
// `clients` human clients connected and in the game; false when it cannot start.
bool level(int clients);
// ends the level, so that the next level() starts a fresh one
void endLevel();

// Held through one input: the host forgets the input's records at the end, so that every
// input frees what it takes (the fuzzer then checks leaks rarely) and a long run keeps little.
struct Input
{
    ~Input() { host().clearRecords(); }
};

// Runs `fn` inside the module as a host call would: a fatal error of the module leaves it.
template <class Fn> void run(Fn fn)
{
    host().runInModule([](void* ctx) { (*static_cast<Fn*>(ctx))(); }, &fn);
}
} // namespace fuzzServer
