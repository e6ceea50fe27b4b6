// Compiles many mutated script texts and reports how many compiled; a crash or hang is a
// failure. Run on demand: gm_compile_fuzz [rounds] [seed]
#include "gmMachine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Takes one script text that touches much of the grammar, damages a copy with one to eight random
// edits and compiles it, round after round on a single machine. Both the number of rounds and the
// generator's seed can come from the command line. Compile errors are expected and thrown away
// with the log; the successes are counted and printed.
int main(int argc, char** argv)
{
    long rounds = argc > 1 ? atol(argv[1]) : 200000;
    gmuint32 state = argc > 2 ? (gmuint32)strtoul(argv[2], nullptr, 10) : 1u;
    // The low bits of such a generator repeat after short periods (the lowest just alternates), so
    // they are shifted out before callers take small remainders.
    auto next = [&state]()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const std::string base =
        "global f = function(a, b = 3) { local t = { 1, x = 2, [3] = 4, };\n"
        "  for (i = 0; i < a; i += 1) { if (i == b) { break; } else { t[i] = i * 0.5; } }\n"
        "  switch (a) { case 1: { return t.x; } case .q: case 2: default: { fork id { } } }\n"
        "  foreach (k and v in t) { ++t[k]; v = `s``` + \"\\n\\65\" + 'abcde' + 0x1F + 0b101; }\n"
        "  while (a and !b or ~a) { a = a - 1 << 2 >> 1; } dowhile (0) { continue; }\n"
        "  /* comment */ return a:g(b) + this.m[1].n; // end\n};\n";
    const char alphabet[] = "{}()[];:.,=+-*/%<>!&|^~\"'`\\abfxi0123456789 \n\t@#";
    gmMachine machine;
    long compiled = 0;
    for (long round = 0; round < rounds; ++round)
    {
        std::string text = base;
        int edits = 1 + (int)(next() % 8);
        // An erase can empty the text, and the next remainder by its size would divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e)
        {
            size_t at = next() % text.size();
            switch (next() % 4)
            {
            case 0:
                text.erase(at, 1 + next() % 5);
                break;
            case 1:
                // The - 1 leaves out the array's closing NUL, which would end the text early for
                // c_str().
                text.insert(at, 1, alphabet[next() % (sizeof(alphabet) - 1)]);
                break;
            case 2:
                text.insert(at, text.substr(next() % text.size(), next() % 40));
                break;
            default:
                text[at] = alphabet[next() % (sizeof(alphabet) - 1)];
                break;
            }
        }
        int errors = 0;
        if (machine.CompileStringToFunction(text.c_str(), &errors))
        {
            ++compiled;
        }
        machine.GetLog().Reset();
        if (round % 1000 == 0)
        {
            machine.CollectGarbage(true);
        }
    }
    printf("%ld of %ld mutated texts compiled\n", compiled, rounds);
    return 0;
}
