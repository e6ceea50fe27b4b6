// An animation script through the shared reader, on the bundled animation group, as the server
// reads a character's script (the text ends at its first zero byte, as the file read does).
#include <cstring>
#include <string>

#include "bg_animation.h"
#include "bg_characters.h"
#include "bg_weapon_anims.h"
#include "fuzz_server.h"
#include "fuzz_target.h"

namespace
{
int g_sounds;
int registerSound(const char*)
{
    return ++g_sounds;
}
} // namespace

KVR_FUZZ_TARGET(animation_script)
{
    fuzzServer::Input input;
    static animScriptData_t* scriptData = new animScriptData_t;
    static std::string text;
    text.assign(reinterpret_cast<const char*>(data), size < 99998 ? size : 99998);
    fuzzServer::run(
        []
        {
            BG_InitWeaponStrings();
            BG_ClearAnimationPool();
            memset(scriptData, 0, sizeof(*scriptData));
            scriptData->soundIndex = registerSound;
            animModelInfo_t* model = &scriptData->modelInfo[0];
            if (BG_R_RegisterAnimationGroup("animations/human/base_body.aninc", model))
                BG_AnimParseAnimScript(model, scriptData, "animations/scripts/fuzz.script",
                                       &text[0]);
        });
    return 0;
}
