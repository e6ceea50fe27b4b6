// A character file, then the animation group it names when that is the fuzzed group, as the
// server registers a class's character.
#include <cstring>

#include "bg_characters.h"
#include "fuzz_server.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(character)
{
    fuzzServer::Input input;
    static const char* const path = "characters/fuzz/fuzz.char";
    fuzzServer::writeFile(path, data, size);
    static bg_characterDef_t def;
    static animModelInfo_t model;
    memset(&def, 0, sizeof(def));
    memset(&model, 0, sizeof(model));
    fuzzServer::run(
        []
        {
            BG_ClearAnimationPool();
            if (BG_ParseCharacterFile(path, &def))
                BG_R_RegisterAnimationGroup(def.animationGroup, &model);
        });
    return 0;
}
