// A small reader of the dynamic symbols a shared object defines (32- and 64-bit ELF).
#pragma once

#include <set>
#include <string>

struct ElfExports
{
    bool ok = false;
    std::string error;
    int elfClass = 0;              // 32 or 64
    unsigned machine = 0;          // e_machine: 62 x86_64, 183 AArch64, 40 ARM
    std::set<std::string> defined; // global and weak symbols defined by the file
};

ElfExports ReadElfExports(const std::string& path);
