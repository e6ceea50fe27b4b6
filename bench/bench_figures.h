// The figures a benchmark hands to `make bench`'s record: with BENCH_FIGURES naming a file,
// each figure is appended to it as one line "<benchmark> <figure> <value>", so a later run
// given the saved file prints each figure beside the one measured before (bench/compare-figures).
// Names end in their unit: "_ms" and "_x" (a ratio; lower is faster) or "_per_s" (higher is
// faster), so a reader of the comparison knows which way is better.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

inline void BenchFigure(const char* benchmark, const std::string& figure, double value)
{
    const char* path = std::getenv("BENCH_FIGURES");
    if (path == nullptr || *path == '\0')
        return;
    std::string name;
    for (char c : figure) // one word: blanks and separators become '_'
        name += std::isalnum((unsigned char)c) || c == '.' || c == '_' ? c : '_';
    if (FILE* f = std::fopen(path, "a"))
    {
        std::fprintf(f, "%s %s %.6g\n", benchmark, name.c_str(), value);
        std::fclose(f);
    }
}
