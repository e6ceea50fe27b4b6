// An animation group file (.aninc) through the shared reader.
#include <cstring>

#include "bg_characters.h"
#include "fuzz_server.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(animation_group)
{
    fuzzServer::Input input;
    static const char* const path = "animations/fuzz/fuzz.aninc";
    fuzzServer::writeFile(path, data, size);
    static animModelInfo_t model;
    // The model and the pool outlive one input, so both are cleared before the read; being static,
    // path and model need no capture in the lambda.
    memset(&model, 0, sizeof(model));
    fuzzServer::run(
        []
        {
            BG_ClearAnimationPool();
            BG_R_RegisterAnimationGroup(path, &model);
        });
    return 0;
}
