// The interpreter's fast paths against its general paths: random valid programs, each run on
// a machine with the fast paths on and on one with them forced off, their transcripts
// compared. Used by the differential test and by the fuzz target of the same name.
#ifndef GMDIFFERENTIAL_H
#define GMDIFFERENTIAL_H

#include <cstddef>
#include <cstdint>
#include <string>

// The generator's decisions: from a fixed seed, or from fuzz input (its bytes first, then a
// sequence seeded from them), so that a mutated input is a mutated program.
class gmDiffChoices
{
  public:
    explicit gmDiffChoices(uint64_t a_seed);
    gmDiffChoices(const uint8_t* a_data, size_t a_size);

    // a number in [0, a_count)
    int Pick(int a_count);
    bool Chance(int a_percent) { return Pick(100) < a_percent; }

  private:
    uint64_t Next();

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_used = 0;
    uint64_t m_state = 0;
};

struct gmDiffProgram
{
    std::string m_text;
    // the machine's instruction budget for one run of a thread (0: none)
    int m_budget = 0;
    // false where the program joins runs of texts: the fast path interns only the whole
    // text, so memory figures (and the collections they start) differ by design
    bool m_compareMemory = true;
    // compiled with line instructions and kept source, as the bot library compiles
    bool m_debug = false;
};

gmDiffProgram gmGenerateProgram(gmDiffChoices& a_choices);
// A program of int operators next to locals and constants, on values picked to meet them on
// equal values, overlapping bits and the int limits.
gmDiffProgram gmGenerateOperatorProgram(gmDiffChoices& a_choices);
// A program of runs of string joins whose parts are texts, locals and int operators on
// locals, on locals that now and then hold a float, a text or null.
gmDiffProgram gmGenerateJoinProgram(gmDiffChoices& a_choices);

// Changes a few operators and numbers of a program's text (it may then fail to compile, or
// fail at run time: both runs must still agree). Its loops may then run long: it gets a
// budget when it had none.
void gmMutateProgram(gmDiffProgram& a_program, gmDiffChoices& a_choices);

// Runs a program on a new machine, frame by frame until no thread is left (or a frame
// limit), and gives what it did: its printed lines, its log (errors with line and call
// stack), the state of its threads and collector after each frame, and at the end its
// globals G0.. and the tables T0.. in their iteration order.
std::string gmRunProgram(const gmDiffProgram& a_program, bool a_fastPaths);

// Both runs of a program; empty when they agree, else the first lines where they part. The
// run with the fast paths goes to a_fastRun when given.
std::string gmCompareRuns(const gmDiffProgram& a_program, std::string* a_fastRun = nullptr);

#endif
