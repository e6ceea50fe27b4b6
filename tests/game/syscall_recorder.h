// A stand-in for the host's system-call function: it records every call with
// the arguments before the terminator, answers with programmable results, and
// throws HostError for the fatal-error call (which must never return).
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

struct RecordedCall
{
    int number;
    std::vector<intptr_t> args;
    bool terminated; // -1337 followed the arguments the table row implies
};

struct HostError : std::runtime_error
{
    explicit HostError(const std::string& msg) : std::runtime_error(msg) {}
};

namespace recorder
{
// installs the recorder with dllEntry and clears what it holds
void install();
void clear();
const std::vector<RecordedCall>& calls();
// the texts of the print calls and the bytes of the file writes, in order
const std::vector<std::string>& prints();
const std::string& fileWrites();
// the result of every call; a handler may answer or fill outputs itself
void setResult(intptr_t value);
void setHandler(std::function<intptr_t(const RecordedCall&)> handler);
} // namespace recorder
