/*
 * Takes the loaded character from its owner once, so the reference stays valid until exit; a
 * failed load aborts.
 */
#include "fuzz_pose.h"

#include <cstdio>
#include <cstdlib>

PoseCharacter& FuzzPoseCharacter()
{
    static PoseCharacter* character = nullptr;
    if (!character)
    {
        character = LoadCharacter().release();
        if (!character)
        {
            fprintf(stderr, "fuzz: the pose character did not load\n");
            abort();
        }
    }
    return *character;
}
