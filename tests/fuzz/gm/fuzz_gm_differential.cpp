// The script machine's fast paths against its general paths: the input drives the generator
// of programs (and, past a mark, changes a few operators and numbers of the program), which
// then runs with the fast paths on and off. Any difference in what the runs did is a finding.
#include <cstdio>
#include <string>

#include "../../gm/gmDifferential.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(gm_differential)
{
    gmDiffChoices choices(data, size);
    gmDiffProgram program = gmGenerateProgram(choices);
    if (size > 0 && data[0] % 2 == 1)
    {
        gmMutateProgram(program, choices);
    }
    const std::string difference = gmCompareRuns(program);
    if (!difference.empty())
    {
        fprintf(stderr, "%s\nbudget %d\n%s", program.m_text.c_str(), program.m_budget,
                difference.c_str());
    }
    KVR_FUZZ_CHECK(difference.empty());
    return 0;
}
